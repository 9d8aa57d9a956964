// Random sequences of row and column operations against a plain model of the grid: inserting,
// removing, hiding, showing and moving rows, filters in levels, sorting, hiding, inserting and
// removing columns, disjunct row marks and cells, and undo and redo of cell changes. After each
// step every shown row's texts, its mark, its selected cells and the row count are the model's.
//
// A bounded number of steps runs by default; GRID_MODEL_SEEDS=<n> runs n seeds (for a long run
// under the sanitizers).

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct TModelRow {
    Integer Id = 0;
    std::vector<std::string> Texts; // by real column
    bool Hidden = false;
    Integer Level = -2; // hide level: -2 by hand, 0 on filters
    bool Marked = false;
    std::set<Integer> Cells; // selected real columns
};

struct TUndoStep {
    Integer Id;
    Integer Col;
    std::string Orig, Value;
};

class RowModel {
public:
    RowModel(TDidAririzEvar* AG, TRudUvudUndoRedo* AU, unsigned Seed, bool Persistent)
        : G(AG), U(AU), Rng(Seed), FPersistent(Persistent)
    {
        G->SetColCount(5);
        G->SetRowCount(31);
        G->SetFixedRows(1);
        G->SetFixedCols(1);
        G->MouseActions()->SetDisjunctRowSelect(true);
        G->MouseActions()->SetDisjunctCellSelect(true);
        G->MouseActions()->RowSelectPersistent = Persistent;
        G->SortSettings()->Column = 1;
        for (Integer C = 0; C < 5; ++C)
            FColHidden.push_back(false);
        for (Integer R = 0; R < 31; ++R) {
            TModelRow M;
            M.Id = NextId++;
            for (Integer C = 0; C < 5; ++C) {
                M.Texts.push_back(Text(M.Id, C));
                G->SetCells(C, R, M.Texts.back());
            }
            Rows.push_back(M);
        }
    }

    // One random step; returns its name.
    std::string Step()
    {
        const Integer Shown = ShownCount();
        const Integer Data = Shown - 1;
        switch (Pick(17)) {
        case 0: { // insert rows
            const Integer D = 1 + Pick(Data + 1), N = 1 + Pick(3);
            const Integer At = D < Shown ? RealOf(D) : static_cast<Integer>(Rows.size());
            G->InsertRows(D, N);
            for (Integer K = 0; K < N; ++K) {
                TModelRow M;
                M.Id = NextId++;
                M.Texts.assign(Rows[0].Texts.size(), "");
                M.Texts[0] = Text(M.Id, 0);
                G->SetCells(0, D + K, M.Texts[0]);
                Rows.insert(Rows.begin() + At + K, M);
            }
            return "insert " + std::to_string(D) + "+" + std::to_string(N);
        }
        case 1: { // remove rows
            if (Data < 4)
                return "none";
            const Integer D = 1 + Pick(Data), N = std::min<Integer>(1 + Pick(2), Shown - D);
            std::vector<Integer> Real;
            for (Integer K = 0; K < N; ++K)
                Real.push_back(RealOf(D + K));
            G->RemoveRows(D, N);
            for (auto It = Real.rbegin(); It != Real.rend(); ++It)
                Rows.erase(Rows.begin() + *It);
            return "remove " + std::to_string(D) + "+" + std::to_string(N);
        }
        case 2:
        case 3: { // hide by hand
            const Integer R = 1 + Pick(static_cast<Integer>(Rows.size()) - 1);
            G->HideRow(R);
            if (!Rows[R].Hidden) {
                Rows[R].Hidden = true;
                Rows[R].Level = -2;
            }
            return "hide " + std::to_string(R);
        }
        case 4: { // show by hand
            const Integer R = 1 + Pick(static_cast<Integer>(Rows.size()) - 1);
            G->UnHideRow(R);
            Rows[R].Hidden = false;
            return "show " + std::to_string(R);
        }
        case 5: { // move a row
            if (Data < 2)
                return "none";
            const Integer F = 1 + Pick(Data), T = 1 + Pick(Data);
            const Integer RF = RealOf(F), RT = RealOf(T);
            G->MoveRow(F, T);
            TModelRow M = Rows[RF];
            Rows.erase(Rows.begin() + RF);
            Rows.insert(Rows.begin() + RT, M);
            return "move " + std::to_string(F) + ">" + std::to_string(T);
        }
        case 6: { // a filter level
            if (Levels >= 3)
                return "none";
            const std::string Cond = "*" + std::to_string(Pick(4)) + "*";
            G->Filter()->Clear();
            TFilterData* F = G->Filter()->Add();
            F->Column = 0;
            F->Condition = Cond;
            G->ApplyFilter();
            for (size_t R = 1; R < Rows.size(); ++R)
                if (!Rows[R].Hidden && Rows[R].Texts[0].find(Cond.substr(1, 1)) == std::string::npos) {
                    Rows[R].Hidden = true;
                    Rows[R].Level = Levels;
                }
            ++Levels;
            return "filter " + Cond;
        }
        case 7: { // take the last filter away
            G->RemoveLastFilter();
            if (Levels > 0) {
                --Levels;
                for (TModelRow& M : Rows)
                    if (M.Hidden && M.Level == Levels)
                        M.Hidden = false;
            }
            return "unfilter";
        }
        case 8: { // sort the shown rows
            if (Data < 2)
                return "none";
            G->SortSettings()->Column = 1 + Pick(static_cast<Integer>(Rows[0].Texts.size()) - 1);
            G->SortSettings()->Direction = Pick(2) ? sdAscending : sdDescending;
            G->QSort();
            // The shown rows take the places of the shown rows in the order the grid gives.
            std::map<std::string, TModelRow> ById;
            std::vector<Integer> Slots;
            for (size_t R = 1; R < Rows.size(); ++R)
                if (!Rows[R].Hidden) {
                    ById[Rows[R].Texts[0]] = Rows[R];
                    Slots.push_back(static_cast<Integer>(R));
                }
            for (Integer D = 1; D < G->RowCount() && D - 1 < static_cast<Integer>(Slots.size()); ++D) {
                const auto It = ById.find(G->Cells(0, D));
                if (It == ById.end())
                    return "sort: unknown row " + G->Cells(0, D);
                Rows[Slots[D - 1]] = It->second;
                ById.erase(It);
            }
            return "sort";
        }
        case 9: { // mark or unmark a shown row
            if (Data < 1)
                return "none";
            const Integer D = 1 + Pick(Data);
            const bool V = Pick(2);
            G->SetRowSelect(FPersistent ? G->RealRowIndex(D) : D, V);
            Rows[RealOf(D)].Marked = V;
            return "mark " + std::to_string(D);
        }
        case 10: { // clear the marks
            if (Pick(3))
                return "none";
            G->ClearRowSelect();
            for (TModelRow& M : Rows)
                M.Marked = false;
            return "clear marks";
        }
        case 11: { // select or unselect a cell
            if (Data < 1)
                return "none";
            const Integer D = 1 + Pick(Data), C = Pick(G->ColCount());
            const Integer RC = G->RealColIndex(C);
            const bool V = Pick(3) != 0;
            G->SetSelectedCells(RC, D, V);
            if (V)
                Rows[RealOf(D)].Cells.insert(RC);
            else
                Rows[RealOf(D)].Cells.erase(RC);
            return "cell " + std::to_string(RC) + "," + std::to_string(D);
        }
        case 12: { // an undoable change
            if (Data < 1)
                return "none";
            const Integer D = 1 + Pick(Data), RC = 1 + Pick(static_cast<Integer>(Rows[0].Texts.size()) - 1);
            TModelRow& M = Rows[RealOf(D)];
            const std::string V = "e" + std::to_string(NextEdit++);
            U->RegisterChange(RC, D, G->Cells(RC, D), V);
            G->SetCells(RC, D, V);
            // Undone steps stay in the list before the new one (see TRudUvudUndoRedo).
            Steps.push_back({M.Id, RC, M.Texts[RC], V});
            Level = static_cast<Integer>(Steps.size());
            M.Texts[RC] = V;
            return "edit " + std::to_string(RC) + "," + std::to_string(D) + "=" + V + " of " + M.Texts[0];
        }
        case 13: { // undo or redo
            if (Pick(2) && Level > 0) {
                U->Undo();
                --Level;
                Apply(Steps[Level], true);
                return "undo";
            }
            if (Level < static_cast<Integer>(Steps.size())) {
                U->Redo();
                Apply(Steps[Level], false);
                ++Level;
                return "redo";
            }
            return "none";
        }
        case 14: { // hide or show a column
            const Integer Real = 1 + Pick(static_cast<Integer>(FColHidden.size()) - 1);
            if (FColHidden[Real]) {
                G->UnHideColumn(Real);
                FColHidden[Real] = false;
            } else if (G->ColCount() > 2) {
                G->HideColumn(Real);
                FColHidden[Real] = true;
            }
            return "column hide/show " + std::to_string(Real);
        }
        case 15: { // insert a column
            if (FColHidden.size() >= 8)
                return "none";
            const Integer C = 1 + Pick(G->ColCount());
            // A new column follows the display column before it, ahead of hidden ones there.
            const Integer Real = G->RealColIndex(C - 1) + 1;
            ColumnsEdited(Real, [Real](Integer I) { return I >= Real ? I + 1 : I; });
            G->InsertCols(C, 1);
            FColHidden.insert(FColHidden.begin() + Real, false);
            for (TModelRow& M : Rows)
                M.Texts.insert(M.Texts.begin() + Real, "");
            return "insert column " + std::to_string(C);
        }
        case 16: { // remove a column
            if (G->ColCount() <= 3)
                return "none";
            const Integer C = 1 + Pick(G->ColCount() - 1);
            const Integer Real = G->RealColIndex(C);
            ColumnsEdited(Real, [Real](Integer I) { return I == Real ? -1 : I > Real ? I - 1 : I; });
            G->RemoveCols(C, 1);
            FColHidden.erase(FColHidden.begin() + Real);
            for (TModelRow& M : Rows)
                M.Texts.erase(M.Texts.begin() + Real);
            return "remove column " + std::to_string(C);
        }
        }
        return "none";
    }

    // The grid against the model; an empty text when they agree.
    std::string Check()
    {
        std::vector<const TModelRow*> Shown;
        for (const TModelRow& M : Rows)
            if (!M.Hidden)
                Shown.push_back(&M);
        if (G->RowCount() != static_cast<Integer>(Shown.size()))
            return "row count " + std::to_string(G->RowCount()) + " != " + std::to_string(Shown.size());
        if (G->TotalRowCount() != static_cast<Integer>(Rows.size()))
            return "total rows " + std::to_string(G->TotalRowCount());
        Integer Visible = 0;
        for (bool H : FColHidden)
            Visible += !H;
        if (G->ColCount() != Visible)
            return "column count";
        for (Integer D = 0; D < static_cast<Integer>(Shown.size()); ++D) {
            const TModelRow& M = *Shown[D];
            for (Integer C = 0; C < static_cast<Integer>(M.Texts.size()); ++C)
                if (G->Cells(C, D) != M.Texts[C])
                    return "cell " + std::to_string(C) + "," + std::to_string(D) + " of " + M.Texts[0] +
                           " '" + G->Cells(C, D) + "' != '" + M.Texts[C] + "'";
            if (D > 0 && G->GetRowSelect(FPersistent ? G->RealRowIndex(D) : D) != M.Marked)
                return "mark of " + M.Texts[0];
            // What painting reads.
            if (D > 0 && G->RowMarkShown(D) != M.Marked)
                return "shown mark of " + M.Texts[0];
            for (Integer C = 0; C < static_cast<Integer>(M.Texts.size()); ++C)
                if (G->GetSelectedCells(C, D) != (M.Cells.count(C) != 0))
                    return "selected cell " + std::to_string(C) + " of " + M.Texts[0];
        }
        for (Integer R = 0; R < static_cast<Integer>(Rows.size()); ++R) {
            if (G->IsHiddenRow(R) != Rows[R].Hidden)
                return "hidden state of real row " + std::to_string(R);
            // Hidden rows keep their texts too.
            for (Integer C = 0; C < static_cast<Integer>(Rows[R].Texts.size()); ++C)
                if (G->GetCellsEx(C, R) != Rows[R].Texts[C])
                    return "text " + std::to_string(C) + " of real row " + std::to_string(R) + " (" +
                           Rows[R].Texts[0] + ") '" + G->GetCellsEx(C, R) + "' != '" + Rows[R].Texts[C] + "'";
        }
        Integer Marks = 0;
        for (const TModelRow& M : Rows)
            Marks += M.Marked && (FPersistent || !M.Hidden);
        if (G->GetSelectedRowCount() != Marks)
            return "marked row count " + std::to_string(G->GetSelectedRowCount()) +
                   " != " + std::to_string(Marks);
        return "";
    }

    // Every row shown, every filter and column back: the grid is the model in full.
    void ShowAll()
    {
        while (Levels > 0) {
            G->RemoveLastFilter();
            --Levels;
        }
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        for (TModelRow& M : Rows)
            M.Hidden = false;
        std::fill(FColHidden.begin(), FColHidden.end(), false);
    }

private:
    static std::string Text(Integer Id, Integer C)
    {
        return C == 0 ? "id" + std::to_string(Id)
                      : std::to_string((Id * 7 + C * 3) % 5) + "c" + std::to_string(C);
    }
    Integer Pick(Integer N) { return N <= 0 ? 0 : static_cast<Integer>(Rng() % static_cast<unsigned>(N)); }
    Integer ShownCount() const
    {
        Integer N = 0;
        for (const TModelRow& M : Rows)
            N += !M.Hidden;
        return N;
    }
    // The real row of display row D.
    Integer RealOf(Integer D) const
    {
        for (Integer R = 0; R < static_cast<Integer>(Rows.size()); ++R)
            if (!Rows[R].Hidden && D-- == 0)
                return R;
        return -1;
    }
    // Real columns about to be inserted or removed: Map gives each real column's new number (-1:
    // removed). Undo steps follow their columns (a removed column's step writes nothing). Selected
    // cells are kept by display column: they follow when no column is hidden (display and real
    // columns then agree), else they start over.
    template <class F> void ColumnsEdited(Integer, F Map)
    {
        for (TUndoStep& S : Steps)
            if (S.Col >= 0)
                S.Col = Map(S.Col);
        if (std::find(FColHidden.begin(), FColHidden.end(), true) == FColHidden.end()) {
            for (TModelRow& M : Rows) {
                std::set<Integer> Now;
                for (Integer C : M.Cells)
                    if (Map(C) >= 0)
                        Now.insert(Map(C));
                M.Cells = Now;
            }
            return;
        }
        G->ClearSelectedCells();
        for (TModelRow& M : Rows)
            M.Cells.clear();
    }
    void Apply(const TUndoStep& S, bool Undo)
    {
        if (S.Col < 0)
            return;
        for (TModelRow& M : Rows)
            if (M.Id == S.Id)
                M.Texts[S.Col] = Undo ? S.Orig : S.Value;
    }

    TDidAririzEvar* G;
    TRudUvudUndoRedo* U;
    std::mt19937 Rng;
    bool FPersistent;
    std::vector<TModelRow> Rows;
    std::vector<bool> FColHidden;
    Integer NextId = 0, NextEdit = 0, Levels = 0;
    std::vector<TUndoStep> Steps;
    Integer Level = 0;
};

TEST(RowModel, RandomOperationsMatchTheModel)
{
    const char* Env = std::getenv("GRID_MODEL_SEEDS");
    const int Seeds = Env ? std::max(1, std::atoi(Env)) : 6;
    for (int Seed = 0; Seed < Seeds; ++Seed) {
        TForm* Form = gridtest::NewForm();
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 5, 31);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        RowModel M(G, U, static_cast<unsigned>(Seed), Seed % 2 == 1);
        std::vector<std::string> Done;
        for (int Step = 0; Step < 300; ++Step) {
            Done.push_back(M.Step());
            const std::string Fault = M.Check();
            if (!Fault.empty()) {
                std::string Trail;
                for (size_t K = Done.size() > 400 ? Done.size() - 400 : 0; K < Done.size(); ++K)
                    Trail += Done[K] + "; ";
                FAIL() << "seed " << Seed << " step " << Step << ": " << Fault << " after " << Trail;
            }
        }
        M.ShowAll();
        const std::string Fault = M.Check();
        EXPECT_TRUE(Fault.empty()) << "seed " << Seed << " all shown: " << Fault;
        Form->Free();
    }
}

} // namespace
