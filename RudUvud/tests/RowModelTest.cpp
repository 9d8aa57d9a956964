// Random sequences of row and column operations against a plain model of the grid: inserting,
// removing, hiding, showing, moving and swapping rows, filters in levels, sorting, hiding,
// inserting, removing, moving and swapping columns, grouping and ungrouping with nodes contracted
// and expanded in between, merged blocks (edited from any of their shown cells, beside hidden
// columns, with rows of theirs hidden by hand, by a filter or by a contracted node, their first
// row too), disjunct row marks and cells, undo and redo of cell changes (while grouped, a row
// given back another value of the grouped or a sub-grouped column goes under the header of that
// value), edits opened, typed, committed, refused and cancelled with a change of the rows or
// columns in between, handlers that cancel (Abort) a filter, a sort or a grouping, and a grouped
// grid saved and read straight back into itself (native file and stream, CSV), pick lists left by
// Enter, Tab, Esc or GotoCell on a text they lack (the cell takes only an item the user chose), and
// rows inserted and removed at a group's edges, read back at once now and then (a group left
// without a row loses its header).
// After each step every row's texts (hidden ones too), its mark, its selected cells and the row count are the
// model's, redrawing is on, every covered cell's record lies in the block of the first cell it
// names (hidden rows and columns too) and the grid counts exactly the blocks that stand.
//
// A bounded number of seeds and steps runs by default; GRID_MODEL_SEEDS=<n>,
// GRID_MODEL_STEPS=<n> and GRID_MODEL_ROWS=<n> run more (for a long run under the sanitizers or
// at scale in an optimised build). GRID_MODEL_GROUPED=1 adds grouped sessions (every operation
// inside a grouping and its sub-groups, cancels from the changed-cells listener) and the editor
// kinds besides the text editor, the wide ones among them. GRID_MODEL_DUMP=1 prints the rows of
// the model and the grid when a check fails.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/edit/EditorHost.h"
#include "RudUvud/edit/GridEditors.h"
#include "RudUvud/support/DerOdoz.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "platform/forms/Clipbrd.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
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
    // While grouped: 1 for a row Group made (a header or a summary, with its group's value),
    // 2 for a row a sub-group made; and each data row's cell of the grouped column (none for a
    // row inserted while grouped, which takes its group's value), selected or not.
    Integer Made = 0;
    // A row Group made hidden with its group, whose rows were all hidden: it is shown again with
    // the first row of the group shown.
    bool GroupHid = false;
    bool Summary = false; // a summary row Group made
    std::string GroupVal;
    bool HasKept = false;
    std::string Kept;
    bool KeptSel = false;
    // A header grouping made: the identity of the column holding its text and the text it was
    // given. A text changed since is its group's new value once the grouping ends.
    Integer TextColId = -1;
    std::string HeadText;
};

// The undo steps of the grouped column while it is out of the grid.
constexpr Integer KeptCol = -100;

bool IsId(const std::string& T)
{
    return T.rfind("id", 0) == 0;
}

struct TUndoStep {
    Integer Id;
    Integer Col;
    std::string Orig, Value;
    // The identity of the column written: a header gone with its grouping stands for its rows'
    // value even once the column its text was written in is gone.
    Integer ColId = -1;
    // Undone and not redone since: an undo that reaches it again changes nothing.
    bool Undone = false;
};

class RowModel {
public:
    RowModel(TDidAririzEvar* AG, TRudUvudUndoRedo* AU, unsigned Seed, bool Persistent, Integer RowCount = 31,
             bool Grouped = false)
        : G(AG), U(AU), Rng(Seed), ListRng(Seed + 7919), ReadRng(Seed + 104729), FPersistent(Persistent)
    {
        FSessions = FSessions || Grouped;
        G->SetColCount(5);
        G->SetRowCount(RowCount);
        G->SetFixedRows(1);
        G->SetFixedCols(1);
        G->MouseActions()->SetDisjunctRowSelect(true);
        G->MouseActions()->SetDisjunctCellSelect(true);
        G->MouseActions()->RowSelectPersistent = Persistent;
        G->SortSettings()->Column = 1;
        for (Integer C = 0; C < 5; ++C) {
            FColHidden.push_back(false);
            ColIds.push_back(NextColId++);
        }
        G->SortSettings()->AutoSortForGrouping = false;
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        // "13" is refused wherever it is typed.
        G->OnCellValidate = [](TObject*, Integer, Integer, AnsiString& Value, bool& Valid) {
            Valid = Value != "13";
        };
        G->OnCellValidateWide = [](TObject*, Integer, Integer, WideString& Value, bool& Valid) {
            Valid = Value != u"13";
        };
        G->OnGetEditorType = [this](TObject*, Integer, Integer, TEditorType& E) { E = FKind; };
        // The pick lists' items (no cell holds one before a list editor writes it).
        G->AddComboString("apple");
        G->AddComboString("pear");
        G->OnGetEditorProp = [this](TObject*, Integer, Integer, TEditLink*) {
            if (FKind != edUniComboList && FKind != edUniComboEdit)
                return;
            TWideStrings* Items = G->EditorControl<TGridUniCombo>()->Items();
            Items->Clear();
            Items->Add(u"apple");
            Items->Add(u"pear");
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
        const Integer K = Pick(FSessions ? 31 : 28);
        return K == 24   ? Edit()
               : K == 25 ? MergedEdit()
               : K <= 27 ? (K >= 26 ? MergedOverHiddenRows() : Do(K))
                         : GroupedSession();
    }

    // The step of kind Kind.
    std::string Do(Integer Kind)
    {
        const Integer Shown = ShownCount();
        const Integer Data = Shown - 1;
        switch (Kind) {
        case 0: { // insert rows
            Integer D = 1 + Pick(Data + 1);
            const Integer N = 1 + Pick(3);
            // While grouped, a third of the inserts go to a group's edges: the first row under a
            // header, and the row just above a summary.
            if (FGrouped && Pick(3) == 0) {
                std::vector<Integer> Edges;
                for (Integer E = 1; E < Shown; ++E) {
                    const TModelRow& Above = Rows[static_cast<size_t>(RealOf(E - 1))];
                    const Integer Below = E + 1 < Shown ? RealOf(E + 1) : -1;
                    if ((Above.Made == 1 && !Above.Summary) ||
                        (Below >= 0 && Rows[static_cast<size_t>(Below)].Summary))
                        Edges.push_back(E);
                }
                if (!Edges.empty())
                    D = Edges[static_cast<size_t>(Pick(static_cast<Integer>(Edges.size())))];
            }
            // Rows opened at the end go before a footer row.
            Integer At = D < Shown || FooterId >= 0 ? RealOf(D) : static_cast<Integer>(Rows.size());
            // While grouped they go before a group hidden whole (its header hidden with it) after
            // the shown row above (the fixed row too), unless that is a summary: shown at the
            // display row asked for, in that row's group (in none after the fixed row).
            if (!Rows[static_cast<size_t>(RealOf(D - 1))].Summary)
                for (Integer R = RealOf(D - 1) + 1; R < At; ++R)
                    if (Rows[static_cast<size_t>(R)].GroupHid) {
                        At = R;
                        break;
                    }
            G->InsertRows(D, N);
            for (Integer K = 0; K < N; ++K) {
                TModelRow M;
                M.Id = NextId++;
                M.Texts.assign(Rows[0].Texts.size(), "");
                M.Texts[0] = Text(M.Id, 0);
                G->SetCellsEx(0, At + K, M.Texts[0]);
                Rows.insert(Rows.begin() + At + K, M);
            }
            // Rows opened after a group whose rows are all hidden show its header again.
            GroupRowsFollow();
            return "insert " + std::to_string(D) + "+" + std::to_string(N);
        }
        case 1: { // remove rows
            if (Data < 4)
                return "none";
            const Integer D = 1 + Pick(Data), N = std::min<Integer>(1 + Pick(2), Shown - D);
            std::vector<Integer> Real;
            for (Integer K = 0; K < N; ++K)
                Real.push_back(RealOf(D + K));
            for (Integer R : Real)
                if (Rows[R].Made)
                    return "none";
            // The rows grouping made right above them, by id: a group (or sub-group) left without
            // a row loses its header (and its summary) at once.
            std::vector<Integer> Heads;
            if (FGrouped)
                for (Integer R : Real)
                    for (Integer J = R - 1; J >= 1 && Rows[J].Made; --J)
                        Heads.push_back(Rows[J].Id);
            G->RemoveRows(D, N);
            for (auto It = Real.rbegin(); It != Real.rend(); ++It)
                Rows.erase(Rows.begin() + *It);
            const Integer Dropped = DropEmptyGroups(Heads);
            return "remove " + std::to_string(D) + "+" + std::to_string(N) +
                   (Dropped ? ", " + std::to_string(Dropped) + " empty group rows gone" : "");
        }
        case 2:
        case 3: { // hide by hand (a footer row of a grouped session stays shown)
            const Integer R = 1 + Pick(static_cast<Integer>(Rows.size()) - (FooterId >= 0 ? 2 : 1));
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
            GroupRowsFollow();
            return "show " + std::to_string(R);
        }
        case 5: { // move a row
            if (Data < 2)
                return "none";
            const Integer F = 1 + Pick(Data), T = 1 + Pick(Data);
            const Integer RF = RealOf(F), RT = RealOf(T);
            // While grouped a row moves inside its own group: a move over a row grouping made
            // (hidden or not), or of one, is refused and changes nothing.
            bool Across = false;
            for (Integer R = std::min(RF, RT); R <= std::max(RF, RT); ++R)
                Across = Across || Rows[R].Made != 0;
            if (Across) {
                bool Refused = false;
                try {
                    G->MoveRow(F, T);
                } catch (const ERudUvudError&) {
                    Refused = true;
                }
                if (!Refused)
                    FFault = "a move across groups went through";
                return "move " + std::to_string(F) + ">" + std::to_string(T) + " refused";
            }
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
            // A fixed footer row is no row a filter looks at.
            for (size_t R = 1; R < Rows.size(); ++R)
                if (!Rows[R].Hidden && Rows[R].Id != FooterId &&
                    Rows[R].Texts[0].find(Cond.substr(1, 1)) == std::string::npos) {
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
                GroupRowsFollow();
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
            return Fault.empty() ? Name : Fail(Name + ": " + Fault);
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
            if (M.Made)
                return "none";
            const std::string V = "e" + std::to_string(NextEdit++);
            U->RegisterChange(RC, D, G->Cells(RC, D), V);
            G->SetCells(RC, D, V);
            // Undone steps stay in the list before the new one (see TRudUvudUndoRedo).
            Steps.push_back({M.Id, RC, Own(M, RC), V, ColIds[RC]});
            Level = static_cast<Integer>(Steps.size());
            M.Texts[RC] = V;
            return "edit " + std::to_string(RC) + "," + std::to_string(D) + "=" + V + " of " + M.Texts[0];
        }
        case 13: { // undo or redo
            if (Pick(2) && Level > 0) {
                NoteNodes();
                U->Undo();
                --Level;
                Undo(Steps[Level]);
                return "undo";
            }
            if (Level < static_cast<Integer>(Steps.size())) {
                NoteNodes();
                U->Redo();
                Redo(Steps[Level]);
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
            ColIds.insert(ColIds.begin() + Real, NextColId++);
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
            ColIds.erase(ColIds.begin() + Real);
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
            if (Rows[RealOf(A)].Made || Rows[RealOf(B)].Made)
                return "none";
            // While grouped, rows of two groups (a row grouping made between them, hidden or
            // not) are refused and the grid stays as it was.
            bool Across = false;
            for (Integer K = std::min(RealOf(A), RealOf(B)); K <= std::max(RealOf(A), RealOf(B)); ++K)
                Across = Across || Rows[K].Made != 0;
            if (Across) {
                const std::string Name =
                    "swap rows of two groups " + std::to_string(A) + "," + std::to_string(B);
                try {
                    G->SwapRows(A, B);
                } catch (const ERudUvudError&) {
                    return Name + " refused";
                }
                return Fail(Name + ": not refused");
            }
            G->SwapRows(A, B);
            std::swap(Rows[RealOf(A)], Rows[RealOf(B)]);
            return "swap rows " + std::to_string(A) + "," + std::to_string(B);
        }
        case 18: { // swap two real columns: their texts, undo steps and selected cells
            const Integer Total = static_cast<Integer>(FColHidden.size());
            const Integer A = 1 + Pick(Total - 1), B = 1 + Pick(Total - 1);
            if (A == B)
                return "none";
            const Integer Place = AnchorIndex() + 1;
            G->SwapColumns(A, B);
            ColumnsEdited([A, B](Integer I) { return I == A ? B : I == B ? A : I; });
            // The grouped column keeps its place, as on a grid never grouped: the columns that
            // come into the places before it stand before it.
            for (Integer& Id : Anchors)
                Id = Id == ColIds[A] ? ColIds[B] : Id == ColIds[B] ? ColIds[A] : Id;
            std::swap(ColIds[A], ColIds[B]);
            KeepGroupedPlace(Place);
            for (TModelRow& M : Rows)
                std::swap(M.Texts[A], M.Texts[B]);
            return "swap columns " + std::to_string(A) + "," + std::to_string(B);
        }
        case 19: { // move a shown column
            if (G->ColCount() < 3)
                return "none";
            const Integer F = 1 + Pick(G->ColCount() - 1), T = 1 + Pick(G->ColCount() - 1);
            const Integer RF = G->RealColIndex(F), RT = G->RealColIndex(T);
            const Integer Place = AnchorIndex() + 1;
            G->MoveColumn(F, T);
            ColumnsEdited([RF, RT](Integer I) { return MovedIndex(I, RF, RT); });
            MoveItem(FColHidden, RF, RT);
            MoveItem(ColIds, RF, RT);
            KeepGroupedPlace(Place);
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
                return Fail("filter not cancelled");
            if (G->FilterActive())
                return Fail("a cancelled filter is active");
            G->SetFilterActive(false); // nothing to take away
            return "filter cancelled";
        }
        case 23: { // merge a block and split it again
            if (Data < 2 || G->ColCount() < 3)
                return "none";
            const Integer C = 1 + Pick(G->ColCount() - 2), D = 1 + Pick(Data - 1);
            if (Rows[RealOf(D)].Made || Rows[RealOf(D + 1)].Made)
                return "none";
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
        if (Rows[RealOf(D)].Made)
            return "none";
        // Every editor kind that takes a number as typed, the wide ones too.
        const TEditorType Kinds[] = {edNormal,    edNumeric, edSpinEdit,    edEditBtn,
                                     edComboEdit, edUniEdit, edUniComboEdit};
        FKind =
            FSessions ? Kinds[Pick(static_cast<Integer>(std::size(Kinds)) - (FGrouped ? 0 : 2))] : edNormal;
        struct TKindBack {
            TEditorType& K;
            ~TKindBack() { K = edNormal; }
        } KindBack{FKind};
        const bool Refused = Pick(4) == 0;
        const std::string Typed = Refused     ? "13"
                                  : FSessions ? std::to_string(100 + NextEdit++)
                                              : "t" + std::to_string(NextEdit++);
        G->SetFocus();
        G->GotoCell(C, D);
        if (G->Col() != C || G->Row() != D)
            return Fail("edit: could not go to " + std::to_string(C) + "," + std::to_string(D));
        uitest::PressKey(VK_F2);
        if (!G->Editing().Active)
            return Fail("edit " + std::to_string(C) + "," + std::to_string(D) + " kind " +
                        std::to_string(FKind) + " width " + std::to_string(G->ColWidths(C)) +
                        ": F2 opened no editor");
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText(Typed);
        // A wide editor keeps its text in the cell in the grid's wide form.
        const bool Wide = FKind == edUniEdit || FKind == edUniComboEdit;
        const std::string V = Wide ? EncodeWideStr(WideString(Typed.begin(), Typed.end())) : Typed;
        TModelRow& M = Rows[RealOf(D)];
        const Integer Id = M.Id;
        auto Accept = [&] {
            if (Refused || M.Texts[RC] == V)
                return;
            Steps.push_back({Id, RC, Own(M, RC), V, ColIds[RC]});
            Level = static_cast<Integer>(Steps.size());
            M.Texts[RC] = V;
        };
        const std::string What = "edit " + std::to_string(RC) + "," + std::to_string(D) + "=" + V + " kind " +
                                 std::to_string(FKind);
        switch (Pick(3)) {
        case 0:
            uitest::PressKey(VK_RETURN);
            uitest::PumpUntilIdle();
            if (G->Editing().Active != Refused)
                return Fail(What + ": Enter " + (Refused ? "ended a refused edit" : "left the edit open"));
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
            const Integer Changes[] = {0, 1, 2, 5, 6, 8, 14, 15, 16, 17, 18, 19, 20, 23};
            // While grouped, grouping again is the session's own step.
            const Integer Count = static_cast<Integer>(std::size(Changes)) - (FGrouped ? 2 : 0);
            const Integer Kind = FGrouped && Pick(Count + 1) == Count ? 23 : Changes[Pick(Count)];
            const std::string Change = Do(Kind);
            // A refused change leaves the grid as it was, the open edit too.
            const bool RefusedValue = Refused;
            const std::string Refused = " refused";
            if (Change == "none" ||
                (Change.size() > Refused.size() &&
                 Change.compare(Change.size() - Refused.size(), Refused.size(), Refused) == 0)) {
                uitest::PressKey(VK_ESCAPE);
                uitest::PumpUntilIdle();
                for (TModelRow& R : Rows)
                    if (R.Id == Id)
                        R.Texts[RC] = Was;
                Steps.resize(WasSteps);
                Level = WasLevel;
                return What + (Change == "none" ? "" : " then " + Change) + " cancelled";
            }
            // A grouping a handler cancelled leaves the grid as it was, and the edit it ended
            // open again with the text typed: the value lands only when the edit ends.
            const std::string Cancelled = " cancelled";
            if (Change.rfind("group ", 0) == 0 && Change.size() > Cancelled.size() &&
                Change.compare(Change.size() - Cancelled.size(), Cancelled.size(), Cancelled) == 0) {
                for (TModelRow& R : Rows)
                    if (R.Id == Id)
                        R.Texts[RC] = Was;
                Steps.resize(WasSteps);
                Level = WasLevel;
                const TGridEditingState& E = G->Editing();
                if (!E.Active || !E.Kind)
                    return Fail(What + " then " + Change + ": the edit was not opened again");
                if (std::string(E.Kind->Read(*G, E.Shown)) != Typed)
                    return Fail(What + " then " + Change + ": the typed text is lost");
                if (const std::string F = Check(); !F.empty())
                    return Fail(What + " then " + Change + ": " + F);
                uitest::PressKey(VK_RETURN);
                uitest::PumpUntilIdle();
                if (G->Editing().Active != RefusedValue)
                    return Fail(What + " then " + Change + ": Enter " +
                                (RefusedValue ? "ended a refused edit" : "left the edit open"));
                uitest::PressKey(VK_ESCAPE);
                uitest::PumpUntilIdle();
                for (TModelRow& R : Rows)
                    if (R.Id == Id)
                        if (!RefusedValue && R.Texts[RC] != V) {
                            Steps.push_back({Id, RC, Own(R, RC), V, ColIds[RC]});
                            Level = static_cast<Integer>(Steps.size());
                            R.Texts[RC] = V;
                        }
                return What + " then " + Change + ", entered";
            }
            if (G->Editing().Active)
                return Fail(What + " then " + Change + ": the edit stays open");
            uitest::PressKey(VK_ESCAPE);
            uitest::PumpUntilIdle();
            return What + " then " + Change;
        }
        }
    }

    // A pick list (8-bit or wide) opened on a cell whose text it lacks (it selects its first
    // item itself), now and then typed into (a character that finds an item picks it, one that
    // finds none picks nothing), or an edit combo left untouched, then left by Enter, Tab, Esc or
    // GotoCell (a click on another cell, which changes the marks, is in the edit tests): the cell
    // takes only the item the user chose, and only when it reads otherwise than the cell (wide
    // text or not); Esc keeps its text.
    std::string ListEdit()
    {
        const Integer Data = ShownCount() - 1;
        if (Data < 2 || G->ColCount() < 2)
            return "none";
        const Integer D = 1 + ListPick(Data), C = 1 + ListPick(G->ColCount() - 1);
        const Integer RC = G->RealColIndex(C);
        if (Rows[RealOf(D)].Made || G->IsMergedCell(C, D))
            return "none";
        // The edit combos (8-bit and wide) too, left untouched: a text outside their list stays.
        const TEditorType ListKinds[] = {edComboList, edUniComboList, edComboEdit, edUniComboEdit};
        FKind = ListKinds[ListPick(4)];
        const bool Pick = FKind == edComboList || FKind == edUniComboList;
        struct TKindBack {
            TEditorType& K;
            ~TKindBack() { K = edNormal; }
        } KindBack{FKind};
        const char* Typings[] = {"", "a", "p", "z", "za"};
        const char* Chosen[] = {"", "apple", "pear", "", "apple"};
        const Integer T = Pick ? ListPick(5) : 0;
        const char* Ways[] = {"Enter", "Tab", "Esc", "GotoCell"};
        const Integer W = ListPick(4);
        G->SetFocus();
        G->GotoCell(C, D);
        uitest::PressKey(VK_F2);
        const std::string What = "list " + std::to_string(RC) + "," + std::to_string(D) + " kind " +
                                 std::to_string(FKind) + " typed '" + Typings[T] + "' " + Ways[W];
        if (!G->Editing().Active)
            return Fail(What + ": F2 opened no editor");
        uitest::TypeText(Typings[T]);
        // Another shown row, in another shown column where there is one.
        const Integer OD = D == Data ? 1 : D + 1, OC = G->ColCount() > 2 && C == 1 ? 2 : 1;
        switch (W) {
        case 0:
            uitest::PressKey(VK_RETURN);
            break;
        case 1:
            uitest::PressKey(VK_TAB);
            break;
        case 2:
            uitest::PressKey(VK_ESCAPE);
            break;
        default:
            G->GotoCell(OC, OD);
            break;
        }
        uitest::PumpUntilIdle();
        if (G->Editing().Active) {
            uitest::PressKey(VK_ESCAPE);
            uitest::PumpUntilIdle();
        }
        const std::string Item = Chosen[T];
        TModelRow& M = Rows[RealOf(D)];
        // An item that reads as the cell reads (wide text or not) changes nothing: the cell keeps
        // its own text.
        if (W != 2 && !Item.empty() && NarrowText(M.Texts[RC]) != Item) {
            const std::string V =
                FKind == edUniComboList ? EncodeWideStr(WideString(Item.begin(), Item.end())) : Item;
            {
                Steps.push_back({M.Id, RC, Own(M, RC), V, ColIds[RC]});
                Level = static_cast<Integer>(Steps.size());
                M.Texts[RC] = V;
            }
        }
        return What;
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
        // Two rows only where the two shown rows are neighbours among the real ones and, while
        // grouped, data rows (a block over a row grouping made is not made).
        const Integer NRows =
            RealOf(D + 1) == RealOf(D) + 1 && !Rows[RealOf(D)].Made && !Rows[RealOf(D + 1)].Made ? 2 : 1;
        G->MergeCells(RC, D, 2, NRows);
        // Undo may move a grouped row from above the block to below it: the block is found again
        // by its first row.
        const Integer BlockId = Rows[RealOf(D)].Id;
        const auto BlockRow = [&] {
            Integer R = 0;
            while (R < static_cast<Integer>(Rows.size()) && Rows[R].Id != BlockId)
                ++R;
            return DisplOf(R);
        };
        const Integer LastCol = G->DisplColIndex(RC + 2) - 1;
        const Integer AtC = C + Pick(LastCol - C + 1), AtR = D + Pick(NRows);
        const bool Refused = Pick(4) == 0;
        const std::string V = Refused ? "13" : "m" + std::to_string(NextEdit++);
        const std::string What = "merged edit " + std::to_string(RC) + "," + std::to_string(D) + " from " +
                                 std::to_string(AtC) + "," + std::to_string(AtR) + "=" + V;
        G->SetFocus();
        G->GotoCell(AtC, AtR);
        uitest::PressKey(VK_F2);
        // A row grouping made takes a text in its header's text column only: any other would go
        // with the row when the grouping ends.
        const TModelRow& At = Rows[RealOf(D)];
        if (At.Made && !(At.TextColId >= 0 && IndexOfCol(At.TextColId) == RC)) {
            const bool Opened = G->Editing().Active;
            uitest::PressKey(VK_ESCAPE);
            uitest::PumpUntilIdle();
            G->SplitCells(RC, D);
            if (Opened)
                return Fail(What + ": an edit opened outside the text column of a row grouping made");
            return What + " refused in a row grouping made";
        }
        if (!G->Editing().Active) {
            G->SplitCells(RC, D);
            return Fail(What + ": F2 opened no editor");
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
            return Fail(What + (Refused ? ": a refused value ended the edit" : ": Enter left the edit open"));
        }
        if (!Refused && M.Texts[RC] != V) {
            Steps.push_back({M.Id, RC, Own(M, RC), V, ColIds[RC]});
            Level = static_cast<Integer>(Steps.size());
            M.Texts[RC] = V;
        }
        std::string Name = What;
        if (Pick(2) && Level > 0) {
            NoteNodes();
            U->Undo();
            --Level;
            Undo(Steps[Level]);
            Name += ", undone";
        }
        G->SplitCells(RC, BlockRow());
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
            GroupRowsFollow();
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
            // A text editor shows wide text as it reads.
            if (G->InplaceEditor() && G->InplaceEditor()->Text() != NarrowText(Rows[Base].Texts[RC]))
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
                Steps.push_back({M.Id, RC, Own(M, RC), V, ColIds[RC]});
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
                NoteNodes();
                U->Undo();
                --Level;
                Undo(Steps[Level]);
                What += std::string(", undone ") + When;
            } else if (Pick(2) && Level < static_cast<Integer>(Steps.size())) {
                NoteNodes();
                U->Redo();
                Redo(Steps[Level]);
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
                    return "selected cell " + std::to_string(C) + " of " + M.Texts[0] +
                           (M.Cells.count(C) ? " (not in the grid)" : " (not in the model)");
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
        return BlocksHold();
    }

    // The cell's record by real column and real row, hidden rows too (nullptr: none).
    const TCellProperties* RecordOf(Integer C, Integer R) const
    {
        if (G->BlockRowHidden(R)) {
            const TGridCell* H = G->BlockHiddenCell(C, R);
            return H ? G->AsRecord(H->Object) : nullptr;
        }
        return G->AsRecord(G->Objects(C, G->BlockShownRow(R)));
    }

    // Every covered cell's record names a first cell whose block reaches it, and the grid's
    // block count is the number of blocks standing.
    std::string BlocksHold() const
    {
        auto IsBlockBase = [](const TCellProperties* B) {
            return B->IsBaseCell() && B->CellSpanX() >= 0 && B->CellSpanY() >= 0 &&
                   B->CellSpanX() + B->CellSpanY() > 0;
        };
        Integer Blocks = 0;
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            for (Integer R = 0; R < G->TotalRowCount(); ++R) {
                const TCellProperties* CP = RecordOf(C, R);
                if (!CP)
                    continue;
                Blocks += IsBlockBase(CP);
                const Integer X = CP->CellSpanX(), Y = CP->CellSpanY();
                if (CP->IsBaseCell() || X < 0 || Y < 0)
                    continue;
                const TCellProperties* B = RecordOf(C - X, R - Y);
                if (!B || !IsBlockBase(B) || B->CellSpanX() < X || B->CellSpanY() < Y)
                    return "covered cell " + std::to_string(C) + "," + std::to_string(R) +
                           " (real) outside any block";
            }
        if (G->MergeCount() != Blocks)
            return "merge count " + std::to_string(G->MergeCount()) + " with " + std::to_string(Blocks) +
                   " blocks";
        return "";
    }

    // ---- Grouped sessions -------------------------------------------------------------------

    // A session inside a grouping: Group by a shown column (now and then cancelled by a listener
    // of the changed cells, now and then sorting the rows by it first, hidden ones too: one group
    // per value), then edits in every editor kind, hides, filters, sorts by the program and by a
    // header click and the sort taken back, row and column edits, undo and redo, nodes the
    // program adds on data rows, sub-groups made and taken away (now and then cancelled, now and
    // then under a hidden header), nodes contracted, a merged block beside the grouped column's
    // place, an UnGroup now and then cancelled, then UnGroup: every row has its own texts again,
    // the grouped column its own cells, in its own place. After each step inside, the data rows
    // hold their texts and the rows grouping made stand where they stood.
    std::string GroupedSession()
    {
        if (G->ColCount() < 3 || ShownCount() < 3)
            return "none";
        Integer C = 1 + Pick(G->ColCount() - 1);
        // Often the column of the last session again: the steps recorded then (a header's text
        // among them) are undone and redone with that column out of the grid once more.
        if (const Integer K = IndexOfCol(LastGroupedColId); K > 0 && !FColHidden[K] && Pick(2))
            C = G->DisplColIndex(K);
        const Integer RC = G->RealColIndex(C);
        TGrouping* Look = G->Grouping();
        Look->Summary = Pick(2);
        Look->MergeHeader = Pick(2);
        Look->MergeSummary = Look->Summary && Pick(2);
        std::string Name = "session: group " + std::to_string(C);
        // Now and then the last row is a fixed footer while grouped: never a header, a summary or
        // a row of a group, it stays the last row with its own texts. A node the program left on
        // that row (put there in a session that ended with the row hidden, where no node can be
        // removed) stays the program's: such a row is no footer.
        FooterId = -1;
        FooterLeft = -1;
        if (Pick(3) == 0 && !Rows.back().Hidden && !Rows.back().Made && Rows.size() > 3 &&
            !G->IsNode(DisplOf(static_cast<Integer>(Rows.size()) - 1))) {
            FooterId = Rows.back().Id;
            G->SetFixedFooters(1);
            Name += " footer " + Rows.back().Texts[0];
        }
        // Now and then Group sorts the rows by the column first, hidden ones too.
        const bool Sorted = Pick(3) == 0;
        G->SortSettings()->AutoSortForGrouping = Sorted;
        if (Sorted)
            Name += " sorted";
        // Each value makes one group then, unless the program's nodes or merged blocks keep
        // their rows in place.
        const bool OneGroupPerValue = Sorted && !G->HasNodes() && G->MergeCount() == 0;
        if (Pick(5) == 0) {
            Integer Left = 1 + Pick(3);
            const bool Cancelled = Cancelling(Left, [&] { G->Group(C); });
            G->SortSettings()->AutoSortForGrouping = false;
            if (!Cancelled && G->GroupColumn() == -1)
                return Fail(Name + ": not grouped");
            if (Cancelled) {
                if (G->GroupColumn() != -1)
                    return Fail(Name + " cancelled: still grouped");
                if (const std::string F = FooterStays(); !F.empty())
                    return Fail(Name + " cancelled: " + F);
                G->SetFixedFooters(0);
                FooterId = -1;
                const std::string F = Check();
                return F.empty() ? Name + " cancelled" : Fail(Name + " cancelled: " + F);
            }
        } else {
            G->Group(C);
        }
        G->SortSettings()->AutoSortForGrouping = false;
        if (G->GroupColumn() != C)
            return Fail(Name + ": did not group");
        if (Sorted)
            if (const std::string F = FollowRealOrder(); !F.empty())
                return Fail(Name + ": " + F);
        if (const std::string F = EnterGrouped(RC); !F.empty())
            return Fail(Name + ": " + F);
        if (const std::string F = FooterStays(); !F.empty())
            return Fail(Name + ": " + F);
        if (OneGroupPerValue) {
            std::set<std::string> Values;
            for (const TModelRow& M : Rows)
                if (M.Made == 1 && !M.Summary && !Values.insert(M.GroupVal).second)
                    return Fail(Name + ": two groups of '" + M.GroupVal + "'");
        }
        for (Integer K = 1 + Pick(10); K > 0; --K) {
            Name += "; " + GroupedStep();
            if (!FFault.empty())
                return Name; // the session's steps up to the failing one
            if (const std::string F = CheckGrouped(); !F.empty())
                return Fail(Name + ": " + F);
            if (const std::string F = FooterStays(); !F.empty())
                return Fail(Name + ": " + F);
        }
        // A merged block beside the place the column comes back to, kept over the UnGroup.
        Integer BlockRow = -1, BlockCol = -1;
        if (Pick(3) == 0) {
            const Integer Anchor = AnchorIndex();
            const Integer Data = ShownCount() - 1;
            if (Anchor >= 1 && Anchor + 1 < static_cast<Integer>(FColHidden.size()) && Data >= 2) {
                const Integer D = 1 + Pick(Data - 1);
                if (!Rows[RealOf(D)].Made && !Rows[RealOf(D + 1)].Made) {
                    G->MergeCells(Anchor, D, 2, 2);
                    BlockRow = Rows[RealOf(D)].Id;
                    BlockCol = ColIds[Anchor];
                    Name += "; merge " + std::to_string(Anchor) + "," + std::to_string(D);
                }
            }
        }
        // Nodes contracted and expanded.
        for (Integer K = Pick(3); K > 0; --K) {
            std::vector<Integer> Nodes;
            for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
                if (G->IsNode(R))
                    Nodes.push_back(R);
            const Integer N =
                Nodes.empty() ? -1 : G->RealRowIndex(Nodes[Pick(static_cast<Integer>(Nodes.size()))]);
            switch (Pick(3)) {
            case 0:
                G->ContractAll();
                Name += "; contract all";
                break;
            case 1:
                if (N >= 0)
                    G->ContractNode(N);
                Name += "; contract " + std::to_string(N);
                break;
            default:
                G->ExpandAll();
                Name += "; expand all";
                break;
            }
            for (Integer R = 0; R < static_cast<Integer>(Rows.size()); ++R) {
                const bool H = G->IsHiddenRow(R);
                if (H && !Rows[R].Hidden) {
                    Rows[R].Hidden = true;
                    Rows[R].Level = -1;
                } else if (!H && Rows[R].Hidden && Rows[R].Level == -1) {
                    Rows[R].Hidden = false;
                }
            }
            GroupRowsFollow();
            if (const std::string F = CheckGrouped(); !F.empty())
                return Fail(Name + ": " + F);
        }
        if (Pick(4) == 0 && Subs.empty()) {
            Integer Left = 1 + Pick(3);
            const bool Cancelled = Cancelling(Left, [&] { G->UnGroup(); });
            Name += Cancelled ? "; ungroup cancelled" : "; ungroup";
            if (Cancelled) {
                // Grouped again by the same column: every data row as it was, the grouped column's
                // cells kept; the rows grouping made are made anew (shown).
                if (G->GroupColumn() != C)
                    return Fail(Name + ": the grouping is gone");
                if (const std::string F = RegroupedAfterCancel(); !F.empty())
                    return Fail(Name + ": " + F);
                G->UnGroup();
            }
        } else {
            G->UnGroup();
            Name += "; ungroup";
        }
        if (G->GroupColumn() != -1)
            return Fail(Name + ": still grouped");
        LeaveGrouped();
        if (const std::string F = FooterStays(); !F.empty())
            return Fail(Name + ": " + F);
        if (FooterId >= 0)
            G->SetFixedFooters(0);
        FooterId = -1;
        if (BlockRow >= 0) {
            // Split again: every cell under it holds its own text (the check after the step).
            for (Integer R = 0; R < static_cast<Integer>(Rows.size()); ++R)
                if (Rows[R].Id == BlockRow && !Rows[R].Hidden)
                    for (Integer K = 0; K < static_cast<Integer>(ColIds.size()); ++K)
                        if (ColIds[K] == BlockCol)
                            G->SplitCells(K, DisplOf(R));
        }
        // The nodes the program added go again.
        for (Integer R = 0; R < static_cast<Integer>(Rows.size()); ++R)
            if (std::count(UserNodes.begin(), UserNodes.end(), Rows[R].Id) && !Rows[R].Hidden)
                G->RemoveNode(R);
        UserNodes.clear();
        return Name;
    }

    // The footer row of a grouped session (when there is one) is the last row still, a fixed
    // footer, shown, and no row grouping made.
    std::string FooterStays() const
    {
        if (FooterId < 0)
            return "";
        if (G->FixedFooters() != 1)
            return "the footer row is no fixed footer";
        if (Rows.back().Id != FooterId || Rows.back().Made)
            return "the footer row is not the last row";
        if (G->IsHiddenRow(G->TotalRowCount() - 1) || G->IsNode(G->RowCount() - 1) ||
            G->IsSummary(G->RowCount() - 1))
            return "the footer row is hidden or made a row of grouping";
        return "";
    }

    // The columns, and each real row's texts and selected cells in the model and in the grid
    // (GRID_MODEL_DUMP=1 prints them when a check fails).
    void Dump()
    {
        fprintf(stderr, "cols:");
        for (size_t K = 0; K < ColIds.size(); ++K)
            fprintf(stderr, " %d%s", ColIds[K], FColHidden[K] ? "h" : "");
        fprintf(stderr, "\n");
        for (Integer R = 0; R < static_cast<Integer>(Rows.size()); ++R) {
            fprintf(stderr, "%2d %s model:", R, G->IsHiddenRow(R) ? "H" : " ");
            for (auto& T : Rows[R].Texts)
                fprintf(stderr, " %s", T.c_str());
            fprintf(stderr, " sel:");
            for (Integer C : Rows[R].Cells)
                fprintf(stderr, " %d", C);
            if (!Rows[R].Hidden) {
                fprintf(stderr, " gridsel:");
                for (Integer C = 0; C < static_cast<Integer>(Rows[R].Texts.size()); ++C)
                    if (!FColHidden[C] && G->GetSelectedCells(G->DisplColIndex(C), G->DisplRowIndex(R)))
                        fprintf(stderr, " %d", C);
            }
            fprintf(stderr, " | grid:");
            for (Integer C = 0; C < static_cast<Integer>(Rows[R].Texts.size()); ++C)
                fprintf(stderr, " %s", G->GetCellsEx(C, R).c_str());
            fprintf(stderr, "\n");
        }
    }
    // Runs Call with a handler that cancels at its Left-th call: the listener of the changed cells,
    // or (when the call sorts) the sort's format handler, or its comparison (the format making
    // the column's style the program's own); returns whether the call was cancelled.
    template <class F> bool Cancelling(Integer& Left, F Call)
    {
        const Integer Kind = Pick(3);
        auto Hit = [&Left] {
            if (--Left == 0)
                Abort();
        };
        if (Kind == 0)
            G->OnCellsChanged = [Hit](TObject*, const TRect&) { Hit(); };
        else
            G->OnGetFormat = [Hit, Kind](TObject*, Integer, TSortStyle& Style, AnsiString&, AnsiString&) {
                if (Kind == 1)
                    Hit();
                else
                    Style = ssCustom;
            };
        if (Kind == 2)
            G->OnCustomCompare = [Hit](TObject*, const AnsiString& A, const AnsiString& B, Integer& R) {
                Hit();
                R = A < B ? -1 : A > B ? 1 : 0;
            };
        bool Cancelled = false;
        try {
            Call();
        } catch (const EAbort&) {
            Cancelled = true;
        }
        G->OnCellsChanged = nullptr;
        G->OnGetFormat = nullptr;
        G->OnCustomCompare = nullptr;
        return Cancelled;
    }

    // The model follows Group: the grouped column goes out of the rows' texts into what each
    // row keeps, and the rows Group made take their places among the rows.
    std::string EnterGrouped(Integer RC)
    {
        FGrouped = true;
        GroupedColId = LastGroupedColId = ColIds[RC];
        Anchors.assign(ColIds.rend() - RC, ColIds.rend());
        // The header texts stand in the first shown column after column 0, or the second when the
        // grouped column is the first.
        Integer TextColId = -1;
        {
            const Integer Want = std::count(FColHidden.begin(), FColHidden.begin() + RC, false) == 1 ? 2 : 1;
            for (Integer K = 0, Shown = 0; K < static_cast<Integer>(FColHidden.size()); ++K)
                if (!FColHidden[K] && Shown++ == Want)
                    TextColId = ColIds[K];
        }
        for (TModelRow& M : Rows) {
            M.HasKept = true;
            M.Kept = M.Texts[RC];
            M.KeptSel = M.Cells.count(RC) != 0;
            M.Texts.erase(M.Texts.begin() + RC);
        }
        ColumnsEdited([RC](Integer I) { return I == RC ? KeptCol : I > RC ? I - 1 : I; });
        FColHidden.erase(FColHidden.begin() + RC);
        ColIds.erase(ColIds.begin() + RC);
        std::string Fault;
        Rows = FollowNewRows(1, Fault);
        if (!Fault.empty())
            return Fault;
        // A group whose rows are all hidden has its header and summary hidden with them, in the
        // hide level of its first row (right after its header).
        bool Header = false;
        size_t Head = 0;
        for (size_t R = 0; R < Rows.size(); ++R) {
            if (Rows[R].Made != 1)
                continue;
            Header = !(G->Grouping()->Summary && Header);
            Rows[R].Summary = !Header;
            if (Header)
                Head = R;
            if (Rows[R].Hidden && Head + 1 < Rows.size()) {
                Rows[R].GroupHid = true;
                Rows[R].Level = Rows[Head + 1].Level;
            }
        }
        GroupValues();
        NoteHeaders(1, TextColId, [&](size_t R) { return Rows[R].GroupVal; });
        return CheckGrouped();
    }

    // The headers of kind Kind not noted yet: their text column and the text they show.
    template <class TValue> void NoteHeaders(Integer Kind, Integer TextColId, TValue Value)
    {
        const Integer K = IndexOfCol(TextColId);
        for (size_t R = 0; R < Rows.size(); ++R)
            // A header has its group's rows after it (a sub-group's summary at the end has none).
            if (TModelRow& M = Rows[R]; M.Made == Kind && M.TextColId < 0 && !M.Summary && K >= 0 &&
                                        R + 1 < Rows.size() && !Rows[R + 1].Made) {
                M.TextColId = TextColId;
                M.HeadText = M.Texts[K] = Value(R);
            }
    }

    Integer IndexOfCol(Integer Id) const
    {
        for (Integer K = 0; K < static_cast<Integer>(ColIds.size()); ++K)
            if (ColIds[K] == Id)
                return K;
        return -1;
    }

    // The text a header of grouping shows now, when changed since it was made.
    bool Renamed(const TModelRow& M, std::string& Now) const
    {
        const Integer K = IndexOfCol(M.TextColId);
        if (M.TextColId < 0 || K < 0 || M.Texts[K] == M.HeadText)
            return false;
        Now = M.Texts[K];
        return true;
    }

    // The rows Group hid with their groups come back once a row of their group is shown: a
    // header's group is the rows after it up to the next row Group made, a summary's the rows
    // before it.
    void GroupRowsFollow()
    {
        for (size_t R = 0; R < Rows.size(); ++R) {
            TModelRow& M = Rows[R];
            if (!M.GroupHid)
                continue;
            if (!M.Hidden) {
                M.GroupHid = false;
                continue;
            }
            // A footer row is in no group.
            const size_t Step = M.Summary ? static_cast<size_t>(-1) : 1;
            for (size_t N = R + Step; N < Rows.size() && Rows[N].Made != 1 && Rows[N].Id != FooterId;
                 N += Step)
                if (!Rows[N].Hidden) {
                    M.Hidden = false;
                    M.GroupHid = false;
                    break;
                }
        }
    }

    // After a cancelled UnGroup: the grid is as it was, the rows Group made in their places
    // (hidden where they were hidden); a row inserted while grouped keeps the value it took.
    std::string RegroupedAfterCancel()
    {
        std::string Value;
        for (TModelRow& M : Rows) {
            if (M.Made) {
                Value = M.Summary ? std::string() : M.GroupVal;
                continue;
            }
            if (!M.HasKept) {
                M.HasKept = true;
                M.Kept = Value;
            }
        }
        const Integer Pos = AnchorIndex() + 1;
        Anchors.assign(ColIds.rend() - Pos, ColIds.rend());
        std::string Fault;
        Rows = FollowNewRows(1, Fault);
        if (!Fault.empty())
            return Fault;
        return CheckGrouped();
    }

    // A header holds its group's value: that of the row after it (the group's first row, hidden
    // or shown); a summary that of the header before it.
    void GroupValues()
    {
        std::string Last;
        for (size_t R = 0; R < Rows.size(); ++R) {
            if (Rows[R].Made != 1)
                continue;
            if (Rows[R].Summary) {
                Rows[R].GroupVal = Last;
                continue;
            }
            for (size_t N = R + 1; N < Rows.size(); ++N)
                if (!Rows[N].Made) {
                    Rows[R].GroupVal = Last = Rows[N].Kept;
                    break;
                }
        }
    }

    // The model's rows with the rows the grid opened since (rows whose first cell is no row id)
    // among them as rows made by kind Kind; the other rows must be the model's, in its order.
    std::vector<TModelRow> FollowNewRows(Integer Kind, std::string& Fault)
    {
        std::vector<TModelRow> Now;
        size_t I = 0;
        for (Integer R = 0; R < G->TotalRowCount(); ++R) {
            const std::string T = G->GetCellsEx(0, R);
            if (I < Rows.size() && (Rows[I].Made ? !IsId(T) : T == Rows[I].Texts[0])) {
                Now.push_back(Rows[I++]);
                continue;
            }
            if (IsId(T)) {
                Fault = "real row " + std::to_string(R) + " is " + T + ", not " +
                        (I < Rows.size() ? Rows[I].Texts[0] : std::string("past the end"));
                return Rows;
            }
            TModelRow M;
            M.Id = NextId++;
            M.Made = Kind;
            M.Texts.assign(FColHidden.size(), "");
            M.Hidden = G->IsHiddenRow(R);
            Now.push_back(M);
        }
        if (I != Rows.size())
            Fault = "rows lost from " + Rows[I].Texts[0];
        return Now;
    }

    // While grouped, columns moved or exchanged move around the grouped column's place: it keeps
    // as many real columns before it.
    void KeepGroupedPlace(Integer Place)
    {
        if (FGrouped)
            Anchors.assign(ColIds.rend() - Place, ColIds.rend());
    }

    // The nearest column of those before the grouped column that is still there.
    Integer AnchorIndex() const
    {
        for (Integer Id : Anchors)
            for (Integer K = 0; K < static_cast<Integer>(ColIds.size()); ++K)
                if (ColIds[K] == Id)
                    return K;
        return -1;
    }

    // The model follows SubUnGroup of sub-group Index: the rows it made go, each row it emptied
    // gets its own value back unless something was written there since.
    void LeaveSub(size_t Index)
    {
        TSub S = Subs[Index];
        // A sub-header's text changed since goes to the rows of its sub-group that held the old
        // (the rows hidden when it was made, which it did not empty, too); a row added inside it
        // while it stood takes its text.
        std::map<Integer, std::string> Give;
        const Integer VK = IndexOfCol(S.ColId);
        for (size_t R = 0; R < Rows.size(); ++R) {
            const TModelRow& H = Rows[R];
            if (!std::count(S.Rows.begin(), S.Rows.end(), H.Id) || H.TextColId < 0 || H.Summary)
                continue;
            const Integer K = IndexOfCol(H.TextColId);
            if (K < 0 || VK < 0)
                continue;
            const std::string& Text = H.Texts[K];
            const bool Changed = Text != H.HeadText;
            TStandIn* In = Named(H.Id) ? &(StandIns[H.Id] = {H.TextColId, S.ColId, {}, Text}) : nullptr;
            for (size_t N = R + 1; N < Rows.size() && !Rows[N].Made; ++N) {
                const TModelRow& M = Rows[N];
                if (In)
                    In->Ids.push_back(M.Id);
                if (const auto It = S.Emptied.find(M.Id); It != S.Emptied.end()) {
                    if (Changed && It->second == H.HeadText)
                        It->second = Text;
                } else if (const auto B = S.Before.find(M.Id); B != S.Before.end()) {
                    if (Changed && B->second == H.HeadText && M.Texts[VK] == H.HeadText)
                        Give[M.Id] = Text;
                } else if (M.Texts[VK].empty()) {
                    Give[M.Id] = Text;
                }
            }
        }
        Subs.erase(Subs.begin() + static_cast<std::ptrdiff_t>(Index));
        std::vector<TModelRow> Now;
        for (TModelRow& M : Rows)
            if (!std::count(S.Rows.begin(), S.Rows.end(), M.Id))
                Now.push_back(M);
        Rows = Now;
        for (Integer K = 0; K < static_cast<Integer>(ColIds.size()); ++K)
            if (ColIds[K] == S.ColId)
                for (TModelRow& M : Rows)
                    if (const auto It = S.Emptied.find(M.Id); It != S.Emptied.end() && M.Texts[K].empty())
                        M.Texts[K] = It->second;
        if (VK >= 0)
            for (TModelRow& M : Rows)
                if (const auto It = Give.find(M.Id); It != Give.end())
                    M.Texts[VK] = It->second;
    }

    // A header (of a group or a sub-group) whose next row, hidden or shown, is no row of its group
    // goes, innermost first, a group's summary with it; a hidden one stays. Returns the rows gone.
    Integer DropEmptyGroups(const std::vector<Integer>& HeadIds)
    {
        auto IndexOf = [&](Integer Id) {
            for (size_t R = 0; R < Rows.size(); ++R)
                if (Rows[R].Id == Id)
                    return static_cast<Integer>(R);
            return Integer(-1);
        };
        // A sub-group's summary (a row it made that heads nothing) closes it as a summary does.
        auto Closes = [&](const TModelRow& M) { return M.Summary || (M.Made == 2 && M.TextColId < 0); };
        std::vector<std::pair<Integer, Integer>> Heads; // depth, id
        for (Integer Id : HeadIds)
            if (const Integer R = IndexOf(Id);
                R >= 0 && !Closes(Rows[R]) && std::find_if(Heads.begin(), Heads.end(), [Id](const auto& H) {
                                                  return H.second == Id;
                                              }) == Heads.end())
                Heads.emplace_back(DepthOf(Rows[R]), Id);
        std::sort(Heads.rbegin(), Heads.rend());
        Integer Gone = 0;
        for (const auto& [Depth, Id] : Heads) {
            const Integer R = IndexOf(Id);
            const size_t Next = static_cast<size_t>(R) + 1;
            const bool AtEnd = Next >= Rows.size() || Rows[Next].Id == FooterId;
            if (!AtEnd && (!Rows[Next].Made || (!Closes(Rows[Next]) && DepthOf(Rows[Next]) > Depth)))
                continue;
            const bool Summary = !AtEnd && Depth == 0 && Rows[Next].Summary;
            if (Rows[R].Hidden || (Summary && Rows[Next].Hidden))
                continue;
            Rows.erase(Rows.begin() + R, Rows.begin() + R + (Summary ? 2 : 1));
            Gone += Summary ? 2 : 1;
        }
        return Gone;
    }

    // The model follows UnGroup: the sub-groups go, newest first; every data row gets its own
    // cell of the grouped column back (a row inserted while grouped its group's value, one
    // inserted after a summary, in no group, an empty cell), the
    // rows Group made go, and the column comes back right after the nearest column of those that
    // stood before it (taken anew when columns move around its place).
    void LeaveGrouped()
    {
        while (!Subs.empty())
            LeaveSub(Subs.size() - 1);
        const Integer Pos = AnchorIndex() + 1;
        // The selected cells and undo steps of the columns from Pos on move one right (before
        // the rows are copied below).
        ColumnsEdited([Pos](Integer I) { return I >= Pos ? I + 1 : I; });
        std::vector<TModelRow> Now;
        std::string Value, Was, Text;
        bool Changed = false;
        TStandIn* In = nullptr;
        for (TModelRow& M : Rows) {
            if (M.Made) {
                if (M.Made == 1) {
                    Value = M.Summary ? std::string() : M.GroupVal;
                    Changed = !M.Summary && Renamed(M, Text);
                    if (Changed) {
                        Was = Value;
                        Value = Text;
                    }
                    In = !M.Summary && M.TextColId >= 0 && Named(M.Id)
                             ? &(StandIns[M.Id] = {M.TextColId, GroupedColId, {}, Value})
                             : nullptr;
                }
                continue;
            }
            if (In && M.Id != FooterId)
                In->Ids.push_back(M.Id);
            // A footer row is in no group: it gets its own cell back.
            const std::string V =
                M.HasKept && (M.Id == FooterId || !(Changed && M.Kept == Was)) ? M.Kept : Value;
            M.Texts.insert(M.Texts.begin() + Pos, V);
            if (M.Hidden && M.Level == -1)
                M.Hidden = false;
            Now.push_back(M);
        }
        for (TModelRow& M : Now) {
            if (M.KeptSel && M.HasKept)
                M.Cells.insert(Pos);
            M.HasKept = M.KeptSel = false;
            M.Kept.clear();
        }
        for (TUndoStep& S : Steps)
            if (S.Col == KeptCol)
                S.Col = Pos;
        Rows = Now;
        FColHidden.insert(FColHidden.begin() + Pos, false);
        ColIds.insert(ColIds.begin() + Pos, GroupedColId);
        FGrouped = false;
    }

    // The grid saved and read straight back into itself: a native file (0), a native stream (1)
    // or CSV (2).
    std::string ReadBack(Integer How)
    {
        const std::string Path = ::testing::TempDir() + "row-model-read-back";
        std::string Name;
        switch (How) {
        case 0:
            G->SaveToFile(Path);
            G->LoadFromFile(Path);
            Name = "native file read back";
            break;
        case 1: {
            TMemoryStream S;
            G->SaveToStream(&S);
            S.SetPosition(0);
            G->LoadFromStream(&S);
            Name = "native stream read back";
            break;
        }
        default:
            G->SaveToCSV(Path);
            G->LoadFromCSV(Path);
            Name = "CSV read back";
        }
        return Name;
    }

    // One step inside a grouped session; now and then a pick list edited first (its choices drawn
    // apart, so that the steps of a seed stay those it had without it).
    std::string GroupedStep()
    {
        if (ListRng() % 8 == 0) {
            const std::string Name = ListEdit();
            if (!FFault.empty())
                return Name;
            return Name + "; " + GroupedStepOf();
        }
        return GroupedStepOf();
    }
    std::string GroupedStepOf()
    {
        const Integer Data = ShownCount() - 1;
        switch (Pick(21)) {
        case 0:
        case 1:
            return Edit();
        case 20: { // saved and read straight back: every row keeps its texts, hidden ones too
            std::string Name = ReadBack(Pick(3));
            // Half the time the last change is undone right after: it finds its own row and
            // cell in what was read (a choice of its own, so that the other steps stay as drawn).
            if (ReadRng() % 2 == 0 && Level > 0) {
                if (const std::string F = CheckGrouped(); !F.empty())
                    return Fail(Name + ": " + F);
                NoteNodes();
                U->Undo();
                --Level;
                Undo(Steps[Level]);
                Name += "; undo";
            }
            return Name;
        }
        case 17: { // the program takes the sort back: inside the groups, as it sorts
            G->QUnSort();
            const std::string Fault = FollowShownOrder();
            return Fault.empty() ? "unsort" : Fail("unsort: " + Fault);
        }
        case 2: { // hide any row by hand, or a list of them
            if (Pick(2)) {
                const Integer R = 1 + Pick(static_cast<Integer>(Rows.size()) - (FooterId >= 0 ? 2 : 1));
                G->HideRow(R);
                if (!Rows[R].Hidden) {
                    Rows[R].Hidden = true;
                    Rows[R].Level = -2;
                }
                return "hide " + std::to_string(R);
            }
            if (Data < 3 || Levels >= 3)
                return "none";
            std::set<Integer> Displ;
            for (Integer K = 1 + Pick(3); K > 0; --K)
                Displ.insert(1 + Pick(Data));
            const std::vector<Integer> Real = [&] {
                std::vector<Integer> V;
                for (Integer D : Displ)
                    V.push_back(RealOf(D));
                return V;
            }();
            G->HideRowList(std::vector<Integer>(Displ.begin(), Displ.end()));
            for (Integer R : Real) {
                Rows[R].Hidden = true;
                Rows[R].Level = Levels;
            }
            ++Levels;
            return "hide list";
        }
        case 3:
            return Do(4);
        case 4:
            return Do(Pick(2) ? 6 : 7);
        case 5:
            return Do(8);
        case 6: { // a header click sorts inside the groups
            if (Data < 2)
                return "none";
            const Integer RC = 1 + Pick(static_cast<Integer>(FColHidden.size()) - 1);
            if (FColHidden[RC])
                return "none";
            G->HeaderClickSort(RC, TShiftState{});
            const std::string Fault = FollowShownOrder();
            return Fault.empty() ? "header click " + std::to_string(RC)
                                 : Fail("header click " + std::to_string(RC) + ": " + Fault);
        }
        case 7: { // rows inserted, removed, moved or swapped; an insert or a removal now and then
                  // read back at once (a choice of its own, so that the other steps stay as drawn)
            const Integer Kinds[] = {0, 1, 5, 17};
            const Integer Kind = Kinds[Pick(4)];
            std::string Name = Do(Kind);
            if (Kind <= 1 && Name != "none" && FFault.empty() && ReadRng() % 3 == 0) {
                if (const std::string F = CheckGrouped(); !F.empty())
                    return Fail(Name + ": " + F);
                Name += "; " + ReadBack(static_cast<Integer>(ReadRng() % 3));
            }
            return Name;
        }
        case 8: { // columns hidden, inserted, removed, swapped or moved
            const Integer Kinds[] = {14, 15, 16, 18, 19};
            return Do(Kinds[Pick(5)]);
        }
        case 9:
            return Do(12);
        case 10:
        case 11:
            return Do(13);
        case 12: { // a node the program puts on a data row
            if (Data < 1 || !Subs.empty())
                return "none";
            const Integer D = 1 + Pick(Data);
            const Integer R = RealOf(D);
            if (Rows[R].Made || G->IsNode(D))
                return "none";
            G->AddNode(R, 1);
            UserNodes.push_back(Rows[R].Id);
            return "node on " + Rows[R].Texts[0];
        }
        case 13:
            return Pick(2) ? Do(22) : Do(23);
        case 14:
            return MergedEdit();
        case 15: { // the program writes a group header's text, a step undo keeps
            std::vector<Integer> Heads;
            for (Integer R = 0; R < static_cast<Integer>(Rows.size()); ++R)
                if (const Integer K = IndexOfCol(Rows[R].TextColId);
                    Rows[R].Made == 1 && !Rows[R].Summary && !Rows[R].Hidden && K >= 0 && !FColHidden[K])
                    Heads.push_back(R);
            if (Heads.empty())
                return "none";
            TModelRow& M = Rows[Heads[Pick(static_cast<Integer>(Heads.size()))]];
            const Integer K = IndexOfCol(M.TextColId);
            const Integer At = DisplOf(static_cast<Integer>(&M - Rows.data()));
            const std::string V = "h" + std::to_string(NextEdit++);
            U->RegisterChange(K, At, G->Cells(K, At), V);
            G->SetCells(K, At, V);
            Steps.push_back({M.Id, K, M.Texts[K], V, M.TextColId});
            Level = static_cast<Integer>(Steps.size());
            M.Texts[K] = V;
            return "header " + std::to_string(K) + "," + std::to_string(At) + "=" + V;
        }
        case 16: { // a value pasted into a data row's cell, one undo step
            if (Data < 1)
                return "none";
            const Integer D = 1 + Pick(Data), C = 1 + Pick(G->ColCount() - 1);
            const Integer RC = G->RealColIndex(C);
            TModelRow& M = Rows[RealOf(D)];
            if (M.Made || G->IsMergedCell(C, D))
                return "none";
            const std::string V = "q" + std::to_string(NextEdit++);
            Clipboard()->SetAsText(V);
            G->Navigation()->AllowClipboardAlways = true;
            G->SetSelection(TGridRect{C, D, C, D});
            G->PasteSelectionFromClipboard();
            G->Navigation()->AllowClipboardAlways = false;
            Steps.push_back({M.Id, RC, Own(M, RC), V, ColIds[RC]});
            Level = static_cast<Integer>(Steps.size());
            M.Texts[RC] = V;
            return "paste " + std::to_string(RC) + "," + std::to_string(D) + "=" + V + " of " + M.Texts[0];
        }
        case 19: { // the last row made a fixed footer, or a footer no more, sub-grouped or not
            if (FooterId >= 0) {
                // The row stands in the last group again: a header or summary hidden with all
                // the other rows of that group comes back when the row is shown. A row that left
                // a group when it was made the footer joins it again: the node reaches over it,
                // and a contracted one hides it.
                const Integer Last = static_cast<Integer>(Rows.size()) - 1;
                G->SetFixedFooters(0);
                FooterId = -1;
                GroupRowsFollow();
                if (FooterLeft >= 0) {
                    Integer H = 0;
                    while (H < Last && Rows[H].Id != FooterLeft)
                        ++H;
                    FooterLeft = -1;
                    if (H >= Last || Rows[H].Hidden || !Rows[H].Made || !G->IsNode(DisplOf(H)))
                        return "no footer";
                    if (H + G->GetNodeSpan(DisplOf(H)) <= Last)
                        return Fail("no footer: the row is outside the group it left");
                    if (!FooterKeptShown && G->GetNodeState(DisplOf(H))) {
                        Rows.back().Hidden = true;
                        Rows.back().Level = -1;
                    }
                }
                return "no footer";
            }
            const Integer Last = static_cast<Integer>(Rows.size()) - 1;
            // A last row hidden under a contracted group alone is shown as the footer.
            const bool Contracted = Last >= 0 && Rows.back().Hidden && Rows.back().Level == -1;
            if (Last < 3 || Rows.back().Made || (Rows.back().Hidden && !Contracted) ||
                (!Contracted && G->IsNode(DisplOf(Last))))
                return "none";
            // The group whose node (its nearest shown header's) reaches over the row.
            FooterLeft = -1;
            for (Integer H = Last - 1; H > 0; --H) {
                if (Rows[H].Made && Rows[H].Summary)
                    break;
                if (Rows[H].Made && !Rows[H].Hidden) {
                    if (G->IsNode(DisplOf(H)) && H + G->GetNodeSpan(DisplOf(H)) > Last) {
                        FooterLeft = Rows[H].Id;
                        FooterKeptShown = !Contracted && G->GetNodeState(DisplOf(H));
                    }
                    break;
                }
            }
            G->SetFixedFooters(1);
            FooterId = Rows.back().Id;
            if (Contracted) {
                Rows.back().Hidden = false;
                Rows.back().Level = -2;
            }
            return "footer " + Rows.back().Texts[0];
        }
        default:
            return SubStep();
        }
    }

    // A sub-group made on a shown column or the newest taken away, now and then cancelled.
    std::string SubStep()
    {
        if (!Subs.empty() && Pick(2)) {
            Integer K = -1;
            for (Integer I = 0; I < static_cast<Integer>(ColIds.size()); ++I)
                if (ColIds[I] == Subs.back().ColId)
                    K = I;
            if (K < 0 || FColHidden[K])
                return "none";
            const Integer C = G->DisplColIndex(K);
            const std::string Name = "sub-ungroup " + std::to_string(C);
            if (Pick(3) == 0) {
                Integer Left = 1 + Pick(2);
                // Told before anything changes: a cancel leaves the sub-group as it stands.
                if (Cancelling(Left, [&] { G->SubUnGroup(C); }))
                    return Name + " cancelled";
            } else {
                G->SubUnGroup(C);
            }
            LeaveSub(Subs.size() - 1);
            return Name;
        }
        if (Subs.size() >= 2 || !UserNodes.empty() || G->ColCount() < 3)
            return "none";
        const Integer C = 1 + Pick(G->ColCount() - 1);
        const Integer RC = G->RealColIndex(C);
        std::string Name = "sub-group " + std::to_string(C);
        // Now and then a group's header is hidden by hand first, often the first group's: the
        // sub-groups are made under it all the same, none reaching over it.
        if (Pick(3) == 0) {
            std::vector<Integer> Heads;
            for (Integer R = 1; R < static_cast<Integer>(Rows.size()); ++R)
                if (Rows[R].Made == 1 && !Rows[R].Summary && !Rows[R].Hidden)
                    Heads.push_back(R);
            if (!Heads.empty()) {
                const Integer R = Pick(2) ? Heads.front() : Heads[Pick(static_cast<Integer>(Heads.size()))];
                // Now and then the row above too: the rows around the header may be of one
                // sub-group value.
                for (Integer H = Pick(2) && R > 1 && !Rows[R - 1].Made ? R - 1 : R; H <= R; ++H) {
                    G->HideRow(H);
                    if (!Rows[H].Hidden) {
                        Rows[H].Hidden = true;
                        Rows[H].Level = -2;
                    }
                }
                Name = "hide header " + std::to_string(R) + "; " + Name;
            }
        }
        // Now and then a block merged over two data rows stands while the sub-group is made, often
        // over the column and the one its headers are written to (a header may open inside it);
        // split again after, every row keeps its texts.
        std::string BlockId;
        Integer BlockCol = -1;
        if (Pick(3) == 0) {
            const Integer Data = ShownCount() - 1,
                          BC = Pick(2) ? C : 1 + Pick(std::max<Integer>(G->ColCount() - 2, 1));
            const Integer D = 1 + Pick(std::max<Integer>(Data - 1, 1));
            if (Data >= 2 && BC + 1 < G->ColCount() && !Rows[RealOf(D)].Made && !Rows[RealOf(D + 1)].Made &&
                RealOf(D + 1) == RealOf(D) + 1) {
                BlockCol = G->RealColIndex(BC);
                BlockId = Rows[RealOf(D)].Texts[0];
                G->MergeCells(BlockCol, D, 2, 2);
                Name += " over a block at " + std::to_string(BlockCol) + "," + std::to_string(D);
            }
        }
        const auto SplitBlock = [&] {
            for (Integer D = 1; !BlockId.empty() && D < G->RowCount(); ++D)
                if (G->GetCellsEx(0, G->RealRowIndex(D)) == BlockId) {
                    if (G->IsMergedCell(BlockCol, D))
                        G->SplitCells(BlockCol, D);
                    break;
                }
        };
        if (Pick(4) == 0) {
            Integer Left = 1 + Pick(2);
            if (Cancelling(Left, [&] { G->SubGroup(C); })) {
                SplitBlock();
                return Name + " cancelled";
            }
        } else {
            G->SubGroup(C);
        }
        SplitBlock();
        return FollowSubGroup(RC, Name);
    }

    // The model follows SubGroup on real column RC: the rows it made join, the cells it emptied
    // are kept.
    std::string FollowSubGroup(Integer RC, const std::string& Name)
    {
        std::string Fault;
        const std::vector<Integer> Before = [&] {
            std::vector<Integer> V;
            for (const TModelRow& M : Rows)
                V.push_back(M.Id);
            return V;
        }();
        Rows = FollowNewRows(2, Fault);
        if (!Fault.empty())
            return Fail(Name + ": " + Fault);
        TSub S;
        S.ColId = ColIds[RC];
        // The sub-headers' texts stand in the next shown column, or in the column itself when it
        // is the last shown one.
        Integer TextCol = RC;
        for (Integer K = static_cast<Integer>(FColHidden.size()) - 1; K > RC; --K)
            if (!FColHidden[K])
                TextCol = K;
        NoteHeaders(2, ColIds[TextCol],
                    [&](size_t R) { return G->GetCellsEx(TextCol, static_cast<Integer>(R)); });
        for (Integer R = 0; R < static_cast<Integer>(Rows.size()); ++R) {
            TModelRow& M = Rows[R];
            if (!std::count(Before.begin(), Before.end(), M.Id)) {
                S.Rows.push_back(M.Id);
                continue;
            }
            if (M.Made)
                continue;
            S.Before[M.Id] = M.Texts[RC];
            const std::string Now = G->GetCellsEx(RC, R);
            // A shown row's value an older sub-group of the column keeps passes to this one: from
            // then on only this one gives it back.
            if (Now.empty() && !G->IsHiddenRow(R))
                for (TSub& O : Subs)
                    if (O.ColId == S.ColId)
                        if (const auto It = O.Emptied.find(M.Id); It != O.Emptied.end()) {
                            if (M.Texts[RC].empty())
                                S.Emptied[M.Id] = It->second;
                            O.Emptied.erase(It);
                        }
            if (Now == M.Texts[RC])
                continue;
            if (!Now.empty())
                return Fail(Name + ": " + M.Texts[0] + " holds '" + Now + "'");
            S.Emptied[M.Id] = M.Texts[RC];
            M.Texts[RC].clear();
        }
        // Every shown data row stands under a sub-header of its own sub-group: the nearest row
        // above it that is no data row is one this call made, never a title row, nor a group's
        // header or an older sub-group's row, shown or hidden.
        for (Integer R = 1; R < static_cast<Integer>(Rows.size()); ++R) {
            if (Rows[R].Made || Rows[R].Hidden || Rows[R].Id == FooterId)
                continue;
            Integer Up = R - 1;
            while (Up > 0 && !Rows[Up].Made)
                --Up;
            if (Up == 0 || !std::count(S.Rows.begin(), S.Rows.end(), Rows[Up].Id) || Rows[Up].Summary)
                return Fail(Name + ": " + Rows[R].Texts[0] + " has no sub-header");
        }
        Subs.push_back(S);
        return Name;
    }

    // The grid against the model while grouped: the data rows' texts (hidden ones too), the
    // rows grouping made where they stand, hidden states, counts, redrawing on, no edit open.
    std::string CheckGrouped()
    {
        if (!FFault.empty())
            return FFault;
        if (G->GroupColumn() == -1)
            return "not grouped";
        if (G->Editing().Active)
            return "an edit is open";
        if (G->UpdateLockCount() != 0)
            return "redrawing left off";
        if (G->TotalRowCount() != static_cast<Integer>(Rows.size()))
            return "total rows " + std::to_string(G->TotalRowCount()) + " != " + std::to_string(Rows.size());
        if (G->RowCount() != (ShownCount() + (FooterId >= 0 ? 1 : 0)))
            return "row count " + std::to_string(G->RowCount()) +
                   " != " + std::to_string((ShownCount() + (FooterId >= 0 ? 1 : 0)));
        Integer Visible = 0;
        for (bool H : FColHidden)
            Visible += !H;
        if (G->ColCount() != Visible)
            return "column count " + std::to_string(G->ColCount()) + " != " + std::to_string(Visible);
        for (Integer R = 0; R < static_cast<Integer>(Rows.size()); ++R) {
            const TModelRow& M = Rows[R];
            if (G->IsHiddenRow(R) != M.Hidden)
                return "hidden state of real row " + std::to_string(R);
            const std::string T = G->GetCellsEx(0, R);
            if (M.Made) {
                if (IsId(T))
                    return "real row " + std::to_string(R) + " is " + T + ", not a group row";
                // A group's header shows its group's value, or the text it was given since.
                if (const Integer K = IndexOfCol(M.TextColId); M.Made == 1 && !M.Summary && K >= 0) {
                    const std::string Has = M.Hidden ? G->GetCellsEx(K, R) : G->Cells(K, G->DisplRowIndex(R));
                    if (Has != M.Texts[K])
                        return "header text " + std::to_string(K) + " of real row " + std::to_string(R) +
                               " '" + Has + "' != '" + M.Texts[K] + "'";
                }
                continue;
            }
            for (Integer C = 0; C < static_cast<Integer>(M.Texts.size()); ++C) {
                const std::string Has = M.Hidden ? G->GetCellsEx(C, R) : G->Cells(C, G->DisplRowIndex(R));
                if (Has != M.Texts[C])
                    return "text " + std::to_string(C) + " of real row " + std::to_string(R) + " (" +
                           M.Texts[0] + ") '" + Has + "' != '" + M.Texts[C] + "'";
                if (!M.Hidden && !FColHidden[C] &&
                    G->GetSelectedCells(G->DisplColIndex(C), G->DisplRowIndex(R)) != (M.Cells.count(C) != 0))
                    return "selected cell " + std::to_string(C) + " of " + M.Texts[0];
            }
        }
        return BlocksHold();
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
    // A check of a step that does not hold: the run ends at this step.
    std::string Fail(std::string What)
    {
        if (FFault.empty())
            FFault = What;
        return What;
    }
    Integer Pick(Integer N) { return N <= 0 ? 0 : static_cast<Integer>(Rng() % static_cast<unsigned>(N)); }
    Integer ListPick(Integer N)
    {
        return N <= 0 ? 0 : static_cast<Integer>(ListRng() % static_cast<unsigned>(N));
    }
    // The rows shown, a footer row of a grouped session left out: no step picks it.
    Integer ShownCount() const
    {
        Integer N = 0;
        for (const TModelRow& M : Rows)
            N += !M.Hidden && M.Id != FooterId;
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
    // The rows below the title row, hidden ones too, take the order the grid gives them (a sort
    // that moves hidden rows as well); the grid's rows without a row id (rows Group made) are left
    // to the caller.
    std::string FollowRealOrder()
    {
        std::map<std::string, TModelRow> ById;
        for (size_t R = 1; R < Rows.size(); ++R)
            ById[Rows[R].Texts[0]] = Rows[R];
        std::vector<TModelRow> Now(Rows.begin(), Rows.begin() + 1);
        for (Integer R = 1; R < G->TotalRowCount(); ++R) {
            const std::string T = G->GetCellsEx(0, R);
            if (!IsId(T))
                continue;
            const auto It = ById.find(T);
            if (It == ById.end())
                return "unknown row '" + T + "' at real row " + std::to_string(R);
            if (It->second.Hidden != G->IsHiddenRow(R))
                return "hidden state of " + T + " changed by the sort";
            Now.push_back(It->second);
            ById.erase(It);
        }
        if (!ById.empty())
            return "row " + ById.begin()->first + " lost by the sort";
        Rows = Now;
        return "";
    }
    // The shown rows take the places of the shown rows in the order the grid gives (a sort);
    // rows grouping made keep their places.
    std::string FollowShownOrder()
    {
        std::map<std::string, TModelRow> ById;
        std::vector<Integer> Slots;
        for (size_t R = 1; R < Rows.size(); ++R)
            if (!Rows[R].Hidden) {
                if (!Rows[R].Made)
                    ById[Rows[R].Texts[0]] = Rows[R];
                Slots.push_back(static_cast<Integer>(R));
            }
        for (Integer D = 1; D < G->RowCount() && D - 1 < static_cast<Integer>(Slots.size()); ++D) {
            TModelRow& Slot = Rows[Slots[D - 1]];
            const std::string T = G->Cells(0, D);
            if (Slot.Made) {
                if (IsId(T))
                    return "row " + T + " took the place of a group row at " + std::to_string(D);
                continue;
            }
            const auto It = ById.find(T);
            if (It == ById.end())
                return "unknown row '" + T + "' at " + std::to_string(D);
            Slot = It->second;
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
        // The sort before grouping compares rows of a grid without nodes; with the program's
        // nodes it sorts inside them only, and may have no rows to compare.
        if (Pick(4) == 0 && !G->HasNodes()) {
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
                return Fail("group not cancelled");
            if (G->GroupColumn() != -1 || G->ColCount() != Cols || G->RowCount() != Count)
                return Fail("a cancelled group changed the grid");
            return "group " + std::to_string(C) + " cancelled";
        }
        G->Group(C);
        if (G->GroupColumn() != C || G->ColCount() != Cols - 1)
            return Fail("group " + std::to_string(C) + " did not group");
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
    // A step of a row gone: a header of grouping a step names stands, once gone, for the rows of
    // its group that still hold the value it stood for.
    bool Named(Integer Id) const
    {
        for (const TUndoStep& S : Steps)
            if (S.Id == Id)
                return true;
        return false;
    }
    void ApplyStandIn(const TUndoStep& S, bool Undo)
    {
        const auto It = StandIns.find(S.Id);
        if (It == StandIns.end())
            return;
        if (S.ColId != It->second.TextColId)
            return;
        TStandIn& In = It->second;
        const std::string& V = Undo ? S.Orig : S.Value;
        const Integer VK = IndexOfCol(In.ValueColId);
        for (Integer Id : In.Ids)
            for (size_t R = 0; R < Rows.size(); ++R)
                if (TModelRow& M = Rows[R]; M.Id == Id && !M.Made) {
                    if (VK < 0) {
                        if (In.ValueColId == GroupedColId && M.HasKept && M.Kept == In.Current) {
                            M.Kept = V;
                            HeaderFollows(JoinsItsGroup(R));
                        }
                        break;
                    }
                    const std::string* E = EmptiedOf(M, VK);
                    const std::string Own = M.Texts[VK].empty() && E ? *E : M.Texts[VK];
                    if (Own == In.Current)
                        WriteUndone(R, VK, V);
                    break;
                }
        In.Current = V;
    }

    // The grouped column's value of row R changed while grouped: when every data row of its group
    // (those holding a value of their own, a footer row left out) holds one value, the group's header shows
    // it, unless its text was changed since it was made.
    void HeaderFollows(size_t R)
    {
        size_t First = R;
        while (First > 0 && Rows[First - 1].Made != 1)
            --First;
        if (First == 0 || Rows[R].Id == FooterId)
            return;
        TModelRow& Head = Rows[First - 1];
        const Integer K = IndexOfCol(Head.TextColId);
        if (Head.Summary || K < 0 || Head.Texts[K] != Head.HeadText)
            return;
        const std::string V = Rows[R].Kept;
        // The footer row below the last group is no row of it.
        for (size_t N = First; N < Rows.size() && Rows[N].Made != 1 && Rows[N].Id != FooterId; ++N)
            if (!Rows[N].Made && Rows[N].HasKept && Rows[N].Kept != V)
                return;
        Head.GroupVal = V;
        Head.HeadText = Head.Texts[K] = V;
    }

    // Undo of a step: what it changed is taken back once; an undo that reaches it again (a newer
    // step was done after it was undone) leaves the cells to what other steps wrote since.
    void Undo(TUndoStep& S)
    {
        if (S.Undone)
            return;
        S.Undone = true;
        Apply(S, true);
    }
    // Redo of a step: done over the cell as it is now, which its next undo gives back (a row gone,
    // or a column out of the grid, keeps what was recorded).
    void Redo(TUndoStep& S)
    {
        S.Undone = false;
        for (const TModelRow& M : Rows)
            if (M.Id == S.Id) {
                if (S.Col >= 0 && S.Col < static_cast<Integer>(M.Texts.size()))
                    S.Orig = Own(M, S.Col);
                else if (S.Col == KeptCol && M.HasKept)
                    S.Orig = M.Kept;
            }
        Apply(S, false);
    }

    void Apply(const TUndoStep& S, bool Undo)
    {
        if (std::none_of(Rows.begin(), Rows.end(), [&](const TModelRow& M) { return M.Id == S.Id; }))
            ApplyStandIn(S, Undo);
        for (size_t R = 0; R < Rows.size(); ++R)
            if (TModelRow& M = Rows[R]; M.Id == S.Id) {
                // A change of the grouped column while grouped is made in the row's own cell.
                if (S.Col == KeptCol && M.HasKept) {
                    M.Kept = Undo ? S.Orig : S.Value;
                    // Placed first: the header follows the value of a row that stays.
                    HeaderFollows(JoinsItsGroup(R));
                } else if (S.Col >= 0) {
                    WriteUndone(R, S.Col, Undo ? S.Orig : S.Value);
                }
                break; // the row may have moved
            }
    }

    // Undo or redo writes V as row R's own value of column RC. A sub-grouped column's emptied
    // cell stays empty for the row's own value; given another value, which a sub-header of it
    // takes the row under (JoinsItsGroup), the cell stays empty too, the sub-group keeping that
    // value; else the value is the row's own, shown in the cell (WriteOwn).
    void WriteUndone(size_t R, Integer RC, const std::string& V)
    {
        TModelRow& M = Rows[R];
        bool Keeps = false;
        if (const size_t Head = V.empty() ? NoRow : PlaceableHead(R); Head != NoRow)
            for (size_t I = Subs.size(); I-- > 0;)
                if (Subs[I].ColId == ColIds[RC])
                    if (const auto It = Subs[I].Emptied.find(M.Id); It != Subs[I].Emptied.end()) {
                        std::vector<std::string> Own = SubOwnValues(M);
                        Own[I] = V;
                        if (It->second != V && PlaceOf(Head, KeptOrGroupValue(R, Head), Own).size() > I + 1) {
                            It->second = V;
                            Keeps = true;
                        }
                        break;
                    }
        M.Texts[RC] = Keeps ? std::string() : WriteOwn(M, RC, V);
        if (EmptiedOf(M, RC))
            JoinsItsGroup(R);
    }

    // ---- Rows undo and redo place while grouped ----------------------------------------------

    // Before an undo or redo: the shown rows that carry a node, of those the contracted ones, and
    // the shown rows of blocks merged over several rows (by id), as the grid has them before it
    // places a row.
    void NoteNodes()
    {
        NodeRows.clear();
        ContractedRows.clear();
        BlockRows.clear();
        for (size_t R = 0; R < Rows.size(); ++R) {
            const Integer D = DisplOf(static_cast<Integer>(R));
            if (Rows[R].Hidden)
                continue;
            if (G->IsNode(D)) {
                NodeRows.insert(Rows[R].Id);
                if (G->GetNodeState(D))
                    ContractedRows.insert(Rows[R].Id);
            }
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (G->IsMergedCell(C, D) && G->BlockBase(C, D).SpanY > 0)
                    BlockRows.insert(Rows[R].Id);
        }
    }
    std::set<Integer> NodeRows, ContractedRows, BlockRows;

    static constexpr size_t NoRow = static_cast<size_t>(-1);

    // The end of the rows of the groups: the footer row stands in none.
    size_t GroupsEnd() const { return FooterId >= 0 ? Rows.size() - 1 : Rows.size(); }

    // 0 for a row Group made, I + 1 for a row sub-group I made, -1 for a data row.
    Integer DepthOf(const TModelRow& M) const
    {
        if (M.Made == 1)
            return 0;
        for (size_t I = 0; I < Subs.size() && M.Made; ++I)
            if (std::count(Subs[I].Rows.begin(), Subs[I].Rows.end(), M.Id))
                return static_cast<Integer>(I) + 1;
        return -1;
    }

    // The header of row R's group when undo and redo may place the row: a shown data row of a
    // group (none past a summary), carrying no node, in no block merged over several rows.
    size_t PlaceableHead(size_t R) const
    {
        const TModelRow& M = Rows[R];
        if (!FGrouped || R == 0 || R >= GroupsEnd() || M.Made || M.Hidden || NodeRows.count(M.Id) ||
            BlockRows.count(M.Id))
            return NoRow;
        size_t First = R;
        while (First > 0 && Rows[First - 1].Made != 1)
            --First;
        return First == 0 || Rows[First - 1].Summary ? NoRow : First - 1;
    }

    // Row R's value of the grouped column: its own, or its group's for a row added while grouped.
    std::string KeptOrGroupValue(size_t R, size_t Head) const
    {
        return Rows[R].HasKept ? Rows[R].Kept : Rows[Head].GroupVal;
    }

    // Row M's values of the sub-grouped columns, oldest sub-group first.
    std::vector<std::string> SubOwnValues(const TModelRow& M) const
    {
        std::vector<std::string> Own;
        for (const TSub& S : Subs) {
            const Integer VK = IndexOfCol(S.ColId);
            const auto It = S.Emptied.find(M.Id);
            Own.push_back(It != S.Emptied.end() ? It->second : VK >= 0 ? M.Texts[VK] : std::string());
        }
        return Own;
    }

    // Whether row M is a header grouping made whose text is still Value.
    bool ShowsStill(const TModelRow& M, const std::string& Value) const
    {
        if (M.TextColId < 0)
            return false;
        const Integer K = IndexOfCol(M.TextColId);
        return M.HeadText == Value && K >= 0 && M.Texts[K] == Value;
    }

    // The first shown header of sub-group I with text Own, showing it still, among the rows of
    // header P (up to the next row grouping made at P's depth or above).
    size_t SubHeaderIn(size_t I, size_t P, const std::string& Own) const
    {
        const Integer Depth = DepthOf(Rows[P]);
        for (size_t N = P + 1; N < GroupsEnd(); ++N) {
            const Integer D = DepthOf(Rows[N]);
            if (D >= 0 && D <= Depth)
                break;
            if (D == static_cast<Integer>(I) + 1 && !Rows[N].Hidden && ShowsStill(Rows[N], Own))
                return N;
        }
        return NoRow;
    }

    // Where a row of group header Head with values Value (grouped column) and Own (sub-grouped
    // columns) goes: its own group's header when of Value, else the first shown header of Value
    // showing it still where more of its sub-headers are found; then those sub-headers. Empty
    // when the row stays: no such header, or a hidden or contracted one on the way.
    std::vector<size_t> PlaceOf(size_t Head, const std::string& Value,
                                const std::vector<std::string>& Own) const
    {
        const auto PathIn = [&](size_t H) {
            std::vector<size_t> Path{H};
            for (size_t I = 0; I < Own.size(); ++I) {
                const size_t Sub = SubHeaderIn(I, Path.back(), Own[I]);
                if (Sub == NoRow)
                    break;
                Path.push_back(Sub);
            }
            return Path;
        };
        std::vector<size_t> Path;
        if (Rows[Head].GroupVal == Value)
            Path = PathIn(Head);
        for (size_t N = 1; N < GroupsEnd() && Path.size() <= Own.size(); ++N) {
            const TModelRow& H = Rows[N];
            if (N != Head && H.Made == 1 && !H.Summary && !H.Hidden && H.GroupVal == Value &&
                (H.TextColId < 0 || ShowsStill(H, Value)))
                if (std::vector<size_t> P = PathIn(N); P.size() > Path.size())
                    Path = P;
        }
        for (const size_t P : Path)
            if (Rows[P].Hidden || ContractedRows.count(Rows[P].Id))
                return {};
        return Path;
    }

    // Undo or redo gave row R another value of the grouped column or of a sub-grouped one: the
    // row goes right after the innermost header of its place (PlaceOf), unless it stands there
    // already (the nearest row grouping made above it is that header). Returns the row's index.
    size_t JoinsItsGroup(size_t R)
    {
        const size_t Head = PlaceableHead(R);
        if (Head == NoRow)
            return R;
        const std::vector<size_t> Path = PlaceOf(Head, KeptOrGroupValue(R, Head), SubOwnValues(Rows[R]));
        if (Path.empty())
            return R;
        size_t Above = R - 1;
        while (Above > 0 && !Rows[Above].Made)
            --Above;
        const size_t T = Path.back();
        if (Above == T)
            return R;
        // Moved as a shown row moves: down, right after the header; up, before the first shown row
        // after it (a hidden row grouping made before that one would take it into another group:
        // it stays).
        size_t To = T;
        if (R > T) {
            To = T + 1;
            for (; To < R && Rows[To].Hidden; ++To)
                if (Rows[To].Made)
                    return R;
        }
        if (To == R)
            return R;
        const TModelRow M = Rows[R];
        Rows.erase(Rows.begin() + static_cast<std::ptrdiff_t>(R));
        Rows.insert(Rows.begin() + static_cast<std::ptrdiff_t>(To), M);
        return To;
    }

    // Undo or redo writes V as row M's own value of column RC: the cell stays empty for the
    // value a sub-group keeps; any other value (an empty one too) is the row's own from then on,
    // which no sub-group gives back over it. Returns the text the cell shows.
    std::string WriteOwn(const TModelRow& M, Integer RC, const std::string& V)
    {
        bool Kept = false;
        for (TSub& S : Subs)
            if (S.ColId == ColIds[RC])
                if (const auto It = S.Emptied.find(M.Id); It != S.Emptied.end()) {
                    if (It->second == V && !V.empty())
                        Kept = true;
                    else
                        S.Emptied.erase(It);
                }
        return Kept ? std::string() : V;
    }

    // The value a sub-group in force emptied in row M's cell of column RC (nullptr when none did).
    const std::string* EmptiedOf(const TModelRow& M, Integer RC) const
    {
        if (RC < 0 || RC >= static_cast<Integer>(ColIds.size()))
            return nullptr;
        for (auto S = Subs.rbegin(); S != Subs.rend(); ++S)
            if (S->ColId == ColIds[RC])
                if (const auto It = S->Emptied.find(M.Id); It != S->Emptied.end())
                    return &It->second;
        return nullptr;
    }

    // Row M's own value in column RC, which a change of the cell takes back to: what a sub-group in
    // force emptied there while the cell shows nothing.
    std::string Own(const TModelRow& M, Integer RC) const
    {
        const std::string* E = M.Texts[RC].empty() ? EmptiedOf(M, RC) : nullptr;
        return E ? *E : M.Texts[RC];
    }

    TDidAririzEvar* G;
    TRudUvudUndoRedo* U;
    std::mt19937 Rng;
    std::mt19937 ListRng; // the pick-list edits' own choices
    std::mt19937 ReadRng; // whether a read back is undone at once
    bool FPersistent;
    std::vector<TModelRow> Rows;
    std::vector<bool> FColHidden;
    // An identity per real column (in the order of FColHidden), so that the grouped column's
    // place is found again however the columns changed while grouped.
    std::vector<Integer> ColIds;
    Integer NextColId = 0;
    TEditorType FKind = edNormal;
    // Grouped sessions and the editor kinds besides the text editor (GRID_MODEL_GROUPED=1).
    bool FSessions = std::getenv("GRID_MODEL_GROUPED") != nullptr;
    // A grouped session: the grouped column's identity, those of the columns before it at
    // Group (the nearest first), the sub-groups in force (their column, the rows they made and
    // the cells they emptied, by row id) and the rows the program put nodes on.
    bool FGrouped = false;
    Integer GroupedColId = -1, LastGroupedColId = -1;
    std::vector<Integer> Anchors;
    struct TSub {
        Integer ColId = -1;
        std::vector<Integer> Rows;
        std::map<Integer, std::string> Emptied;
        std::map<Integer, std::string> Before; // each data row's value when it was made
    };
    std::vector<TSub> Subs;
    // Headers of grouping gone that a step names, by id: the column of their text, the column of
    // the value they stood for, the rows they stood for and that value now.
    struct TStandIn {
        Integer TextColId = -1, ValueColId = -1;
        std::vector<Integer> Ids;
        std::string Current;
    };
    std::map<Integer, TStandIn> StandIns;
    std::vector<Integer> UserNodes;
    Integer FooterId = -1; // the footer row of a grouped session, by id
    // The header (by id) whose group the footer row left when it was made the footer
    // while grouped (-1: none), which it joins again once it is a footer no more.
    Integer FooterLeft = -1;
    bool FooterKeptShown = false; // shown in that group, contracted, when made the footer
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

// Runs the model over Seeds seeds from First; Grouped adds grouped sessions and every editor kind.
void RunModel(int First, int Seeds, int Steps, Integer RowCount, bool Grouped)
{
    for (int Seed = First; Seed < First + Seeds; ++Seed) {
        TForm* Form = gridtest::NewForm();
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 5, RowCount);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        RowModel M(G, U, static_cast<unsigned>(Seed), Seed % 2 == 1, RowCount, Grouped);
        std::vector<std::string> Done;
        for (int Step = 0; Step < Steps; ++Step) {
            Done.push_back(M.Step());
            const std::string Fault = M.Check();
            if (!Fault.empty() && std::getenv("GRID_MODEL_DUMP"))
                M.Dump();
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

TEST(RowModel, RandomOperationsMatchTheModel)
{
    RunModel(FromEnv("GRID_MODEL_FIRST_SEED", 1) - 1, FromEnv("GRID_MODEL_SEEDS", 6),
             FromEnv("GRID_MODEL_STEPS", 300), FromEnv("GRID_MODEL_ROWS", 31), false);
}

// Grouped sessions in every run, at the sizes of the run above (GRID_MODEL_GROUPED=1 adds them to
// that run too).
TEST(RowModel, GroupedSessionsMatchTheModel)
{
    RunModel(FromEnv("GRID_MODEL_FIRST_SEED", 1) - 1, FromEnv("GRID_MODEL_SEEDS", 6),
             FromEnv("GRID_MODEL_STEPS", 300), FromEnv("GRID_MODEL_ROWS", 31), true);
}

} // namespace
