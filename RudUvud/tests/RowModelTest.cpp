// Random sequences of row and column operations against a plain model of the grid: inserting,
// removing, hiding, showing, moving and swapping rows, filters in levels, sorting, hiding,
// inserting, removing, moving and swapping columns, grouping and ungrouping with nodes contracted
// and expanded in between, merged blocks (edited from any of their shown cells, beside hidden
// columns, with rows of theirs hidden by hand, by a filter or by a contracted node, their first
// row too), disjunct row marks and
// cells, undo and redo of cell changes, edits opened, typed, committed, refused and cancelled with a change
// of the rows or columns in between, and handlers that cancel (Abort) a filter, a sort or a grouping. After
// each step every row's texts (hidden ones too), its mark, its selected cells and the row count are the
// model's, and redrawing is on.
//
// A bounded number of seeds and steps runs by default; GRID_MODEL_SEEDS=<n>,
// GRID_MODEL_STEPS=<n> and GRID_MODEL_ROWS=<n> run more (for a long run under the sanitizers or
// at scale in an optimised build).

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win/StdControls.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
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
    RowModel(TDidAririzEvar* AG, TRudUvudUndoRedo* AU, unsigned Seed, bool Persistent, Integer RowCount = 31)
        : G(AG), U(AU), Rng(Seed), FPersistent(Persistent)
    {
        G->SetColCount(5);
        G->SetRowCount(RowCount);
        G->SetFixedRows(1);
        G->SetFixedCols(1);
        G->MouseActions()->SetDisjunctRowSelect(true);
        G->MouseActions()->SetDisjunctCellSelect(true);
        G->MouseActions()->RowSelectPersistent = Persistent;
        G->SortSettings()->Column = 1;
        for (Integer C = 0; C < 5; ++C)
            FColHidden.push_back(false);
        G->SortSettings()->AutoSortForGrouping = false;
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        // "13" is refused wherever it is typed.
        G->OnCellValidate = [](TObject*, Integer, Integer, AnsiString& Value, bool& Valid) {
            Valid = Value != "13";
        };
        for (Integer R = 0; R < RowCount; ++R) {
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
        const Integer K = Pick(28);
        return K == 24 ? Edit() : K == 25 ? MergedEdit() : K >= 26 ? MergedOverHiddenRows() : Do(K);
    }

    // The step of kind Kind.
    std::string Do(Integer Kind)
    {
        const Integer Shown = ShownCount();
        const Integer Data = Shown - 1;
        switch (Kind) {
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
            // Now and then a comparison handler cancels the sort part way: the rows stand in
            // some order of theirs then, each whole.
            std::string Name = "sort";
            if (Pick(4) == 0) {
                Integer Left = 1 + Pick(Data * 4);
                G->OnRawCompare = [&Left](TObject*, Integer, Integer, Integer, Integer& Res) {
                    if (--Left == 0)
                        Abort();
                    Res = 0;
                };
                try {
                    G->QSort();
                } catch (const EAbort&) {
                    Name = "sort cancelled";
                }
                G->OnRawCompare = nullptr;
            } else {
                G->QSort();
            }
            const std::string Fault = FollowShownOrder();
            return Fault.empty() ? Name : Name + ": " + Fault;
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
            G->SetSelectedCells(C, D, V);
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
            } else {
                return "none";
            }
            return "column hide/show " + std::to_string(Real);
        }
        case 15: { // insert a column
            if (FColHidden.size() >= 8)
                return "none";
            const Integer C = 1 + Pick(G->ColCount());
            // A new column follows the display column before it, ahead of hidden ones there.
            const Integer Real = G->RealColIndex(C - 1) + 1;
            ColumnsEdited([Real](Integer I) { return I >= Real ? I + 1 : I; });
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
            ColumnsEdited([Real](Integer I) { return I == Real ? -1 : I > Real ? I - 1 : I; });
            G->RemoveCols(C, 1);
            FColHidden.erase(FColHidden.begin() + Real);
            for (TModelRow& M : Rows)
                M.Texts.erase(M.Texts.begin() + Real);
            return "remove column " + std::to_string(C);
        }
        case 17: { // swap two shown rows: everything of theirs goes along
            if (Data < 2)
                return "none";
            const Integer A = 1 + Pick(Data), B = 1 + Pick(Data);
            if (A == B)
                return "none";
            G->SwapRows(A, B);
            std::swap(Rows[RealOf(A)], Rows[RealOf(B)]);
            return "swap rows " + std::to_string(A) + "," + std::to_string(B);
        }
        case 18: { // swap two real columns: their texts, undo steps and selected cells
            const Integer Total = static_cast<Integer>(FColHidden.size());
            const Integer A = 1 + Pick(Total - 1), B = 1 + Pick(Total - 1);
            if (A == B)
                return "none";
            G->SwapColumns(A, B);
            ColumnsEdited([A, B](Integer I) { return I == A ? B : I == B ? A : I; });
            for (TModelRow& M : Rows)
                std::swap(M.Texts[A], M.Texts[B]);
            return "swap columns " + std::to_string(A) + "," + std::to_string(B);
        }
        case 19: { // move a shown column
            if (G->ColCount() < 3)
                return "none";
            const Integer F = 1 + Pick(G->ColCount() - 1), T = 1 + Pick(G->ColCount() - 1);
            const Integer RF = G->RealColIndex(F), RT = G->RealColIndex(T);
            G->MoveColumn(F, T);
            ColumnsEdited([RF, RT](Integer I) { return MovedIndex(I, RF, RT); });
            MoveItem(FColHidden, RF, RT);
            for (TModelRow& M : Rows)
                MoveItem(M.Texts, RF, RT);
            return "move column " + std::to_string(F) + ">" + std::to_string(T);
        }
        case 20:
        case 21: // group by a shown column, nodes contracted and expanded, ungroup: the inverse
            return GroupAndBack();
        case 22: { // a filter whose handler cancels: nothing changes, the filter is not active
            if (Data < 1 || G->FilterActive())
                return "none";
            if (G->Filter()->Count() == 0) {
                TFilterData* F = G->Filter()->Add();
                F->Column = 0;
                F->Condition = "*1*";
            }
            Integer Left = 1 + Pick(Data);
            G->OnCustomFilter = [&Left](TObject*, Integer, bool&) {
                if (--Left == 0)
                    Abort();
            };
            bool Cancelled = false;
            try {
                G->SetFilterActive(true);
            } catch (const EAbort&) {
                Cancelled = true;
            }
            G->OnCustomFilter = nullptr;
            if (!Cancelled)
                return "filter not cancelled";
            if (G->FilterActive())
                return "a cancelled filter is active";
            G->SetFilterActive(false); // nothing to take away
            return "filter cancelled";
        }
        case 23: { // merge a block and split it again
            if (Data < 2 || G->ColCount() < 3)
                return "none";
            const Integer C = 1 + Pick(G->ColCount() - 2), D = 1 + Pick(Data - 1);
            G->MergeCells(C, D, 2, 2);
            G->SplitCells(C, D);
            return "merge and split " + std::to_string(C) + "," + std::to_string(D);
        }
        }
        return "none";
    }

    // An edit opened on a shown cell, a value typed (now and then one the validator refuses),
    // then ended: Enter, Esc, or a change of the rows or columns made by the program (which ends
    // the edit on its own cell, an accepted value written there, a refused one dropped).
    std::string Edit()
    {
        const Integer Data = ShownCount() - 1;
        if (Data < 1 || G->ColCount() < 2)
            return "none";
        const Integer D = 1 + Pick(Data), C = 1 + Pick(G->ColCount() - 1);
        const Integer RC = G->RealColIndex(C);
        const bool Refused = Pick(4) == 0;
        const std::string V = Refused ? "13" : "t" + std::to_string(NextEdit++);
        G->SetFocus();
        G->GotoCell(C, D);
        if (G->Col() != C || G->Row() != D)
            return "edit: could not go to " + std::to_string(C) + "," + std::to_string(D);
        uitest::PressKey(VK_F2);
        if (!G->Editing().Active)
            return "edit: F2 opened no editor";
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText(V);
        TModelRow& M = Rows[RealOf(D)];
        const Integer Id = M.Id;
        auto Accept = [&] {
            if (Refused || M.Texts[RC] == V)
                return;
            Steps.push_back({Id, RC, M.Texts[RC], V});
            Level = static_cast<Integer>(Steps.size());
            M.Texts[RC] = V;
        };
        const std::string What = "edit " + std::to_string(RC) + "," + std::to_string(D) + "=" + V;
        switch (Pick(3)) {
        case 0:
            uitest::PressKey(VK_RETURN);
            uitest::PumpUntilIdle();
            if (G->Editing().Active != Refused)
                return What + ": Enter " + (Refused ? "ended a refused edit" : "left the edit open");
            uitest::PressKey(VK_ESCAPE);
            uitest::PumpUntilIdle();
            Accept();
            return What + " entered";
        case 1:
            uitest::PressKey(VK_ESCAPE);
            uitest::PumpUntilIdle();
            return What + " cancelled";
        default: {
            // The value lands before the change: the model takes it first (and gives it back
            // when no change came, the edit then cancelled).
            const std::string Was = M.Texts[RC];
            const size_t WasSteps = Steps.size();
            const Integer WasLevel = Level;
            Accept();
            const Integer Kinds[] = {0, 1, 2, 5, 6, 8, 14, 15, 16, 17, 18, 19, 20, 23};
            const std::string Change = Do(Kinds[Pick(static_cast<Integer>(std::size(Kinds)))]);
            if (Change == "none") {
                uitest::PressKey(VK_ESCAPE);
                uitest::PumpUntilIdle();
                for (TModelRow& R : Rows)
                    if (R.Id == Id)
                        R.Texts[RC] = Was;
                Steps.resize(WasSteps);
                Level = WasLevel;
                return What + " cancelled";
            }
            if (G->Editing().Active)
                return What + " then " + Change + ": the edit stays open";
            uitest::PressKey(VK_ESCAPE);
            uitest::PumpUntilIdle();
            return What + " then " + Change;
        }
        }
    }

    // A block merged over two real columns (the second may be hidden, hidden columns may stand
    // before it), edited from one of its shown cells, now and then undone, then split: the value
    // goes into the base cell alone, and undo writes that cell back.
    std::string MergedEdit()
    {
        const Integer Data = ShownCount() - 1;
        if (Data < 2 || G->ColCount() < 3)
            return "none";
        const Integer C = 1 + Pick(G->ColCount() - 2), D = 1 + Pick(Data - 1);
        const Integer RC = G->RealColIndex(C);
        if (RC + 1 >= static_cast<Integer>(FColHidden.size()))
            return "none";
        // Two rows only where the two shown rows are neighbours among the real ones.
        const Integer NRows = RealOf(D + 1) == RealOf(D) + 1 ? 2 : 1;
        G->MergeCells(RC, D, 2, NRows);
        const Integer LastCol = G->DisplColIndex(RC + 2) - 1;
        const Integer AtC = C + Pick(LastCol - C + 1), AtR = D + Pick(NRows);
        const bool Refused = Pick(4) == 0;
        const std::string V = Refused ? "13" : "m" + std::to_string(NextEdit++);
        const std::string What = "merged edit " + std::to_string(RC) + "," + std::to_string(D) + " from " +
                                 std::to_string(AtC) + "," + std::to_string(AtR) + "=" + V;
        G->SetFocus();
        G->GotoCell(AtC, AtR);
        uitest::PressKey(VK_F2);
        if (!G->Editing().Active) {
            G->SplitCells(RC, D);
            return What + ": F2 opened no editor";
        }
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText(V);
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        const bool Open = G->Editing().Active;
        uitest::PressKey(VK_ESCAPE);
        uitest::PumpUntilIdle();
        TModelRow& M = Rows[RealOf(D)];
        if (Open != Refused) {
            G->SplitCells(RC, D);
            return What + (Refused ? ": a refused value ended the edit" : ": Enter left the edit open");
        }
        if (!Refused && M.Texts[RC] != V) {
            Steps.push_back({M.Id, RC, M.Texts[RC], V});
            Level = static_cast<Integer>(Steps.size());
            M.Texts[RC] = V;
        }
        std::string Name = What;
        if (Pick(2) && Level > 0) {
            U->Undo();
            --Level;
            Apply(Steps[Level], true);
            Name += ", undone";
        }
        G->SplitCells(RC, D);
        return Name;
    }

    // A block merged over two real columns and a few shown rows (rows hidden between them are in
    // it too), then rows of it hidden by hand, by a filter or by a contracted node on the row
    // above, its first row now and then among
    // them: the keyboard stops only at its first shown row and leaves it at its far side, every
    // shown cell of it reads the base cell's text, an edit from any of them (committed or refused)
    // goes into the base cell alone, hidden or not, and undo and redo find that cell before and
    // after its row is shown again. Split again while rows are hidden or after.
    std::string MergedOverHiddenRows()
    {
        const Integer Data = ShownCount() - 1;
        if (Data < 4 || G->ColCount() < 3 || Levels >= 3)
            return "none";
        const Integer C = 1 + Pick(G->ColCount() - 2), D = 1 + Pick(Data - 1);
        const Integer RC = G->RealColIndex(C);
        if (RC + 1 >= static_cast<Integer>(FColHidden.size()))
            return "none";
        const Integer NRows = std::min<Integer>(2 + Pick(3), Data + 1 - D);
        const Integer Base = RealOf(D), Last = RealOf(D + NRows - 1);
        G->MergeCells(RC, D, 2, NRows);
        std::string What =
            "merge " + std::to_string(RC) + ",real " + std::to_string(Base) + ".." + std::to_string(Last);
        // Rows of the block hidden: by hand (the first one every other time) or by a filter.
        std::vector<Integer> ByHand, ByNode;
        bool Filtered = false, Noded = false;
        const Integer How = Pick(4);
        if (How == 0) {
            What += ", " + Do(6);
            Filtered = Levels > 0;
        } else if (How == 1 && Base > 1 && !Rows[Base - 1].Hidden) {
            // A node on the row above, contracted: the rows it covers go (read back from the grid).
            const Integer Span = 2 + Pick(Last - Base + 1);
            G->AddNode(Base - 1, Span);
            G->ContractNode(Base - 1);
            Noded = true;
            for (Integer R = 0; R < static_cast<Integer>(Rows.size()); ++R)
                if (!Rows[R].Hidden && G->IsHiddenRow(R)) {
                    Rows[R].Hidden = true;
                    Rows[R].Level = -1;
                    ByNode.push_back(R);
                }
            What += ", node " + std::to_string(Base - 1) + "+" + std::to_string(Span) + " contracted";
        } else {
            for (Integer R = Base; R <= Last; ++R)
                if (!Rows[R].Hidden && ((R == Base && Pick(2)) || (R != Base && Pick(3) == 0)))
                    ByHand.push_back(R);
            for (Integer R : ByHand) {
                G->HideRow(R);
                Rows[R].Hidden = true;
                Rows[R].Level = -2;
                What += ", hide " + std::to_string(R);
            }
        }
        const auto Restore = [&] {
            if (Filtered)
                Do(7);
            if (Noded) {
                Noded = false;
                G->ExpandNode(Base - 1);
                G->RemoveNode(Base - 1);
                for (Integer R : ByNode)
                    Rows[R].Hidden = false;
                ByNode.clear();
            }
            for (Integer R : ByHand) {
                G->UnHideRow(R);
                Rows[R].Hidden = false;
            }
            ByHand.clear();
            Filtered = false;
        };
        // The shown part of the block: its display rows.
        std::vector<Integer> Shown;
        for (Integer R = Base; R <= Last; ++R)
            if (!Rows[R].Hidden)
                Shown.push_back(DisplOf(R));
        const Integer LastCol = G->DisplColIndex(RC + 2) - 1;
        const std::string Fault = [&]() -> std::string {
            if (Shown.empty())
                return ""; // wholly hidden: nothing to reach
            const Integer Top = Shown.front(), Bottom = Shown.back();
            // Every shown cell of the block reads the base cell's text and names the same block.
            for (Integer R : Shown)
                for (Integer K = C; K <= LastCol; ++K) {
                    if (G->GetCellEx(G->RealColIndex(K), R) != Rows[Base].Texts[RC])
                        return "shown cell " + std::to_string(K) + "," + std::to_string(R) + " reads '" +
                               G->GetCellEx(G->RealColIndex(K), R) + "'";
                    const TGridRect B = G->ShownBlock(K, R);
                    if (B.Left != C || B.Top != Top || B.Right != LastCol || B.Bottom != Bottom)
                        return "shown block of " + std::to_string(K) + "," + std::to_string(R) + " is " +
                               std::to_string(B.Left) + "," + std::to_string(B.Top) + ".." +
                               std::to_string(B.Right) + "," + std::to_string(B.Bottom);
                }
            G->SetFocus();
            // The keyboard stops at the block's first shown cell only.
            if (Top > 1) {
                G->GotoCell(C, Top - 1);
                uitest::PressKey(VK_DOWN);
                if (G->Col() != C || G->Row() != Top)
                    return "Down into the block went to " + std::to_string(G->Col()) + "," +
                           std::to_string(G->Row());
                uitest::PressKey(VK_DOWN);
                // A block at the grid's end keeps the cursor on its first shown cell.
                const Integer After = Bottom + 1 < G->RowCount() ? Bottom + 1 : Top;
                if (G->Row() != After)
                    return "Down out of the block (shown rows " + std::to_string(Top) + ".." +
                           std::to_string(Bottom) + ") went to row " + std::to_string(G->Row());
                if (After != Top) {
                    uitest::PressKey(VK_UP);
                    if (G->Col() != C || G->Row() != Top)
                        return "Up into the block went to " + std::to_string(G->Col()) + "," +
                               std::to_string(G->Row());
                }
                // From the block's first shown cell, Right leaves it at its far side.
                uitest::PressKey(VK_RIGHT);
                const Integer Beside = LastCol + 1 < G->ColCount() ? LastCol + 1 : C;
                if (G->Col() != Beside || G->Row() != Top)
                    return "Right out of the block went to " + std::to_string(G->Col()) + "," +
                           std::to_string(G->Row());
                // A move key leaves the current row alone marked.
                for (TModelRow& M : Rows)
                    M.Marked = false;
                Rows[RealOf(G->Row())].Marked = true;
            }
            const Integer AtC = C + Pick(LastCol - C + 1),
                          AtR = Shown[static_cast<size_t>(Pick(static_cast<Integer>(Shown.size())))];
            const bool Refused = Pick(4) == 0;
            const std::string V = Refused ? "13" : "h" + std::to_string(NextEdit++);
            What += ", edit from " + std::to_string(AtC) + "," + std::to_string(AtR) + "=" + V;
            G->GotoCell(AtC, AtR);
            uitest::PressKey(VK_F2);
            if (!G->Editing().Active)
                return "F2 opened no editor";
            if (G->InplaceEditor() && G->InplaceEditor()->Text() != Rows[Base].Texts[RC])
                return "the editor opened with '" + G->InplaceEditor()->Text() + "'";
            SendMessage(GetFocus(), EM_SETSEL, 0, -1);
            uitest::TypeText(V);
            uitest::PressKey(VK_RETURN);
            uitest::PumpUntilIdle();
            const bool Open = G->Editing().Active;
            uitest::PressKey(VK_ESCAPE);
            uitest::PumpUntilIdle();
            if (Open != Refused)
                return Refused ? "a refused value ended the edit" : "Enter left the edit open";
            TModelRow& M = Rows[Base];
            if (!Refused && M.Texts[RC] != V) {
                Steps.push_back({M.Id, RC, M.Texts[RC], V});
                Level = static_cast<Integer>(Steps.size());
                M.Texts[RC] = V;
            }
            return "";
        }();
        if (!Fault.empty()) {
            Restore();
            G->SplitCells(RC, DisplOf(Base));
            FFault = What + ": " + Fault;
            return FFault;
        }
        // Undo or redo while the rows are hidden, after they are shown again, or both.
        const auto UndoOrRedo = [&](const char* When) {
            if (Pick(2) && Level > 0) {
                U->Undo();
                --Level;
                Apply(Steps[Level], true);
                What += std::string(", undone ") + When;
            } else if (Pick(2) && Level < static_cast<Integer>(Steps.size())) {
                U->Redo();
                Apply(Steps[Level], false);
                ++Level;
                What += std::string(", redone ") + When;
            }
        };
        UndoOrRedo("hidden");
        if (Pick(3) == 0) {
            // Split while rows of the block are hidden.
            const Integer At =
                Shown.empty() ? -1 : Shown[static_cast<size_t>(Pick(static_cast<Integer>(Shown.size())))];
            if (At >= 0) {
                G->SplitCells(G->RealColIndex(C), At);
                Restore();
                UndoOrRedo("shown");
                return What + ", split hidden";
            }
        }
        Restore();
        UndoOrRedo("shown");
        G->SplitCells(RC, DisplOf(Base));
        return What;
    }

    // The grid against the model; an empty text when they agree.
    std::string Check()
    {
        if (!FFault.empty())
            return FFault;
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
                if (!FColHidden[C] && G->GetSelectedCells(G->DisplColIndex(C), D) != (M.Cells.count(C) != 0))
                    return "selected cell " + std::to_string(C) + " of " + M.Texts[0];
        }
        if (G->UpdateLockCount() != 0)
            return "redrawing left off";
        if (G->GroupColumn() != -1)
            return "still grouped";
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
    // The display row of real row R (shown).
    Integer DisplOf(Integer R) const
    {
        Integer D = 0;
        for (Integer K = 0; K < R; ++K)
            D += !Rows[K].Hidden;
        return D;
    }
    // Real columns about to be inserted, removed, moved or exchanged: Map gives each real
    // column's new number (-1: removed). Undo steps and selected cells follow their columns (a
    // removed column's step writes nothing, its selected cells go).
    template <class F> void ColumnsEdited(F Map)
    {
        for (TUndoStep& S : Steps)
            if (S.Col >= 0)
                S.Col = Map(S.Col);
        for (TModelRow& M : Rows) {
            std::set<Integer> Now;
            for (Integer C : M.Cells)
                if (Map(C) >= 0)
                    Now.insert(Map(C));
            M.Cells = Now;
        }
    }
    // The shown rows take the places of the shown rows in the order the grid gives (a sort).
    std::string FollowShownOrder()
    {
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
                return "unknown row " + G->Cells(0, D);
            Rows[Slots[D - 1]] = It->second;
            ById.erase(It);
        }
        return "";
    }
    // Group by a shown column (now and then cancelled by a format handler while it sorts), nodes
    // contracted and expanded, then UnGroup: every row, hidden or shown, comes back as it was.
    std::string GroupAndBack()
    {
        if (G->ColCount() < 3 || ShownCount() < 2)
            return "none";
        const Integer C = 1 + Pick(G->ColCount() - 1);
        TGrouping* Look = G->Grouping();
        Look->Summary = Pick(2);
        Look->MergeHeader = Pick(2);
        Look->MergeSummary = Look->Summary && Pick(2);
        const Integer Cols = G->ColCount(), Count = G->RowCount();
        if (Pick(4) == 0) {
            G->SortSettings()->AutoSortForGrouping = true;
            G->OnGetFormat = [](TObject*, Integer, TSortStyle&, AnsiString&, AnsiString&) { Abort(); };
            bool Cancelled = false;
            try {
                G->Group(C);
            } catch (const EAbort&) {
                Cancelled = true;
            }
            G->OnGetFormat = nullptr;
            G->SortSettings()->AutoSortForGrouping = false;
            if (!Cancelled)
                return "group not cancelled";
            if (G->GroupColumn() != -1 || G->ColCount() != Cols || G->RowCount() != Count)
                return "a cancelled group changed the grid";
            return "group " + std::to_string(C) + " cancelled";
        }
        G->Group(C);
        if (G->GroupColumn() != C || G->ColCount() != Cols - 1)
            return "group " + std::to_string(C) + " did not group";
        std::string Name = "group " + std::to_string(C);
        for (Integer K = Pick(4); K > 0; --K) {
            // A node row picked among the shown rows.
            std::vector<Integer> Nodes;
            for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
                if (G->IsNode(R))
                    Nodes.push_back(R);
            const Integer N =
                Nodes.empty() ? -1 : G->RealRowIndex(Nodes[Pick(static_cast<Integer>(Nodes.size()))]);
            switch (Pick(4)) {
            case 0:
                G->ContractAll();
                Name += ", contract all";
                break;
            case 1:
                G->ExpandAll();
                Name += ", expand all";
                break;
            case 2:
                if (N >= 0)
                    G->ContractNode(N);
                Name += ", contract " + std::to_string(N);
                break;
            default:
                if (N >= 0)
                    G->ExpandNode(N);
                Name += ", expand " + std::to_string(N);
                break;
            }
        }
        G->UnGroup();
        return Name + ", ungroup";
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
    std::string FFault; // what a step itself found wrong
};

int FromEnv(const char* Name, int Default)
{
    const char* Env = std::getenv(Name);
    return Env ? std::max(1, std::atoi(Env)) : Default;
}

TEST(RowModel, RandomOperationsMatchTheModel)
{
    const int Seeds = FromEnv("GRID_MODEL_SEEDS", 6);
    const int Steps = FromEnv("GRID_MODEL_STEPS", 300);
    const Integer RowCount = FromEnv("GRID_MODEL_ROWS", 31);
    const int First = FromEnv("GRID_MODEL_FIRST_SEED", 1) - 1;
    for (int Seed = First; Seed < First + Seeds; ++Seed) {
        TForm* Form = gridtest::NewForm();
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 5, RowCount);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        RowModel M(G, U, static_cast<unsigned>(Seed), Seed % 2 == 1, RowCount);
        std::vector<std::string> Done;
        for (int Step = 0; Step < Steps; ++Step) {
            Done.push_back(M.Step());
            const std::string Fault = M.Check();
            if (!Fault.empty()) {
                std::string Trail;
                for (size_t K = Done.size() > 60 ? Done.size() - 60 : 0; K < Done.size(); ++K)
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
