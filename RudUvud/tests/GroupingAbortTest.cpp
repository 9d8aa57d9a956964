// Grouping calls cancelled by a program's handler at any point: for every handler the calls
// reach (changed-cells listener, footer figures, sort formats and comparisons, row changes) and
// for each of its calls in turn, a cancel there leaves the whole grid as it was before the call,
// and the same call made again without the cancel still works. Grids are made from a product of
// options: summaries, sorting before grouping, hidden rows (by hand, by a filter), a hidden
// column, merged blocks, the program's nodes (expanded, contracted), merged and coloured group
// rows, a group contracted or a column moved before the call.
//
// GROUPING_ABORT_ALL=1 runs every grid of the product; CI runs an even spread of them.
// GROUPING_ABORT_SLICE=k/n runs only the k-th (from 0) of n even slices of what would run, so
// that n processes share a full run; GROUPING_ABORT_FROM=<grid> starts a run at that grid.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/edit/EditorHost.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace grouping_abort {

constexpr Integer Cols = 6;
constexpr Integer DataRows = 10; // the last is the footer row

// Column 0 holds the row's id, column 2 values in runs out of order (grouped), column 3 values
// in pairs (sub-grouped), column 5 numbers, the others texts of their own.
std::string Initial(Integer C, Integer R)
{
    static const char* Group[] = {"B", "B", "A", "C", "C", "A", "B", "A", "C", "A"};
    if (C == 0)
        return "r" + std::to_string(R);
    if (C == 2)
        return Group[(R - 1) % 10];
    if (C == 3)
        return "s" + std::to_string(R / 3);
    if (C == 5)
        return std::to_string(R * 7 % 11);
    return "c" + std::to_string(C) + "r" + std::to_string(R);
}

struct TOptions {
    bool Summary = false;
    bool Sorted = false;  // AutoSortForGrouping
    Integer HideRow = 0;  // 0 none, 1 a row by hand, 2 a row by a filter
    bool HideCol = false; // column 4 hidden
    Integer Merge = 0;    // 0 none, 1 a block over the grouped column, 2 a block beside it
    Integer Node = 0;     // 0 none, 1 a program's node over data rows, 2 the same contracted
    bool Merged = false;  // header and summary rows merged and coloured
    Integer While = 0;    // before a call on a grouped grid: 1 the first group contracted, 2 the
                          // last column moved to the front

    static constexpr Integer Count = 2 * 2 * 3 * 2 * 3 * 3 * 2 * 3;
    static TOptions Of(Integer N)
    {
        TOptions O;
        O.Summary = N % 2;
        N /= 2;
        O.Sorted = N % 2;
        N /= 2;
        O.HideRow = N % 3;
        N /= 3;
        O.HideCol = N % 2;
        N /= 2;
        O.Merge = N % 3;
        N /= 3;
        O.Node = N % 3;
        N /= 3;
        O.Merged = N % 2;
        N /= 2;
        O.While = N % 3;
        return O;
    }
    std::string Name() const
    {
        return std::string(Summary ? "summary " : "") + (Sorted ? "sorted " : "") +
               (HideRow == 1   ? "row hidden "
                : HideRow == 2 ? "row filtered "
                               : "") +
               (HideCol ? "column hidden " : "") +
               (Merge == 1   ? "block over the column "
                : Merge == 2 ? "block beside it "
                             : "") +
               (Node == 1   ? "program's node "
                : Node == 2 ? "contracted program's node "
                            : "") +
               (Merged ? "merged group rows " : "") +
               (While == 1   ? "a group contracted "
                : While == 2 ? "a column moved while grouped "
                             : "");
    }
};

// The handlers a grouping call reaches, each counting its calls and cancelling at the AbortAt-th
// of them (never at 0).
enum THandler { hCellsChanged, hFooter, hFormat, hCompare, hCellChanging, hRowUpdate, hCount };
const char* const HandlerNames[hCount] = {"OnCellsChanged",  "OnFooterCalc",   "OnGetFormat",
                                          "OnCustomCompare", "OnCellChanging", "OnRowUpdate"};

struct THandlers {
    std::array<Integer, hCount> Calls{};
    std::array<Integer, hCount> AbortAt{};
    void Hit(THandler H)
    {
        if (++Calls[H] == AbortAt[H])
            Abort();
    }
    void Install(TDidAririzEvar* G)
    {
        G->OnCellsChanged = [this](TObject*, const TRect&) { Hit(hCellsChanged); };
        G->OnFooterCalc = [this](TObject*, Integer, Integer, AnsiString& Value) {
            Hit(hFooter);
            Value = "f";
        };
        G->OnGetFormat = [this](TObject*, Integer, TSortStyle& Style, AnsiString&, AnsiString&) {
            Hit(hFormat);
            Style = ssCustom;
        };
        G->OnCustomCompare = [this](TObject*, const AnsiString& A, const AnsiString& B, Integer& R) {
            Hit(hCompare);
            R = A < B ? -1 : A > B ? 1 : 0;
        };
        G->OnCellChanging = [this](TObject*, Integer, Integer, Integer, Integer, bool&) {
            Hit(hCellChanging);
        };
        G->OnRowUpdate = [this](TObject*, Integer, Integer) { Hit(hRowUpdate); };
    }
    static void Remove(TDidAririzEvar* G)
    {
        G->OnCellsChanged = nullptr;
        G->OnFooterCalc = nullptr;
        G->OnGetFormat = nullptr;
        G->OnCustomCompare = nullptr;
        G->OnCellChanging = nullptr;
        G->OnRowUpdate = nullptr;
    }
};

// The whole grid a cancelled call must leave as it found: counts, fixed rows, columns and
// footers, grouping and sub-groups, the current cell, the selected range and the view, the undo
// list, what is kept by column (the sort column and index, each filter condition's column, the
// column order), every real cell by real row (which holds the row order), hidden rows and
// columns, and per shown row its node (span and state) or summary mark and each cell's base
// cell, check box and comment.
std::string State(TDidAririzEvar* G)
{
    const TGridRect Sel = G->Selection();
    std::string Kept = " view " + std::to_string(G->LeftCol()) + "," + std::to_string(G->TopRow()) +
                       " selected " + std::to_string(Sel.Left) + "," + std::to_string(Sel.Top) + ".." +
                       std::to_string(Sel.Right) + "," + std::to_string(Sel.Bottom) + " sort " +
                       std::to_string(G->SortSettings()->Column) +
                       (G->SortSettings()->Direction == sdAscending ? "a" : "d") + " index " +
                       std::string(G->SortSettings()->SortIndexes.SaveToString()) + " filters";
    for (Integer K = 0; K < G->Filter()->Count(); ++K)
        Kept += " " + std::to_string(G->Filter()->Items(K)->Column) + ":" +
                std::string(G->Filter()->Items(K)->Condition);
    Kept += " order";
    for (Integer C = 0; C <= G->TotalColCount(); ++C)
        Kept += " " + std::to_string(G->ColumnAtPosition(C));
    std::string S = "rows " + std::to_string(G->RowCount()) + "/" + std::to_string(G->TotalRowCount()) +
                    " cols " + std::to_string(G->ColCount()) + "/" + std::to_string(G->TotalColCount()) +
                    " fixed " + std::to_string(G->FixedRows()) + "," + std::to_string(G->FixedCols()) + "," +
                    std::to_string(G->FixedFooters()) + " group " + std::to_string(G->GroupColumn()) +
                    " subs";
    for (Integer C : G->SubGroupColumns())
        S += " " + std::to_string(C);
    S += " at " + std::to_string(G->Col()) + "," + std::to_string(G->Row());
    if (TRudUvudUndoRedo* U = G->UndoRedo())
        S += " undo " + std::to_string(U->Level()) + "/" + std::to_string(U->Items()->Count());
    S += Kept + "\ncells";
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        S += "\n" + std::string(G->IsHiddenRow(R) ? "h" : "-");
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            S += "|" + G->GetCellsEx(C, R);
    }
    S += "\nhidden cols ";
    for (Integer C = 0; C < G->TotalColCount(); ++C)
        S += G->IsHiddenColumn(C) ? "h" : "-";
    S += "\nshape";
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S += "\n";
        if (G->IsNode(R))
            S += std::string(G->GetNodeState(G->RealRowIndex(R)) ? "+" : "N") +
                 std::to_string(G->GetNodeSpan(R));
        else
            S += G->IsSummary(R) ? "S" : "-";
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const TPoint B = G->BaseCell(C, R);
            AnsiString Note;
            S += " " + std::to_string(B.X) + "," + std::to_string(B.Y) + (G->HasCheckBox(C, R) ? "c" : "") +
                 (G->IsComment(C, R, Note) ? "n" + Note : "");
        }
    }
    return S;
}

// Each user row's cells by its id and the column's title, hidden rows too: what grouping and
// ungrouping keep whatever order the rows and columns stand in. The footer row holds the figures
// worked out last. A cell a block covers is read as its own text: the sort made for grouping
// leaves a block on its rows, as any sort does, and the rows it brings there join the block.
std::map<std::string, std::string> UserRows(TDidAririzEvar* G)
{
    std::map<std::string, Integer> Titles;
    for (Integer C = 1; C < G->TotalColCount(); ++C)
        Titles[G->GetCellsEx(C, 0)] = C;
    std::map<std::string, std::string> M;
    for (Integer R = 1; R < G->TotalRowCount() - G->FixedFooters(); ++R) {
        std::string Cells;
        for (const auto& [Title, C] : Titles)
            Cells += Title + "=" + G->GetRealRowCell(C, R) + "|";
        M[G->GetRealRowCell(0, R)] += Cells;
    }
    return M;
}

// Whether the case numbered N falls in this process's slice (every case without a slice).
bool InSlice(Integer N)
{
    const char* S = std::getenv("GROUPING_ABORT_SLICE");
    int K = 0, Of = 1;
    if (!S || std::sscanf(S, "%d/%d", &K, &Of) != 2 || Of <= 1)
        return true;
    return N % Of == K;
}

class GroupingAbortTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }

    TDidAririzEvar* MakeGrid(const TOptions& O)
    {
        TDidAririzEvar* G = gridtest::TitledGrid(Form, Cols, DataRows, Initial);
        // A few rows and columns in view: the view scrolls.
        G->SetBounds(0, 0, 200, 110);
        G->SetOptions(G->Options() + TGridOptions{goRangeSelect});
        G->Grouping()->Summary = O.Summary;
        // A sort column and index set on columns right of the grouped one (no sort made).
        G->SortSettings()->Column = 4;
        G->SortSettings()->Direction = sdDescending;
        G->SortSettings()->SortIndexes.AddIndex(5, true);
        if (O.Merged) {
            TGrouping* L = G->Grouping();
            L->MergeHeader = true;
            L->MergeSummary = true;
            L->HeaderColor = clYellow;
            L->SummaryColor = clAqua;
        }
        G->SortSettings()->AutoSortForGrouping = O.Sorted;
        // The last row is the footer, its column 1 worked out by the program.
        G->FloatingFooter()->SetVisible(true);
        G->SetFixedFooters(1);
        G->GetCellProperties(1, G->RowCount() - 1)->SetCalcType(acCUSTOM);
        // Records with graphics in the grouped and the sub-grouped column.
        G->AddCheckBox(2, 3, true, false);
        G->AddComment(3, 5, "note");
        Undo = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(Undo);
        if (O.Merge == 1)
            G->MergeCells(2, 4, 1, 2);
        else if (O.Merge == 2)
            G->MergeCells(4, 2, 2, 1);
        if (O.Node > 0) {
            G->AddNode(6, 3);
            if (O.Node == 2)
                G->ContractNode(6);
        }
        if (O.HideRow == 1) {
            G->HideRow(2);
        } else if (O.HideRow == 2) {
            TFilterData* F = G->Filter()->Add();
            F->Column = 4;
            F->Condition = "!c4r3";
            G->ApplyFilter();
        }
        if (O.HideCol)
            G->HideColumn(4);
        return G;
    }
    // What the grouped grid goes through before the call.
    static void WhileGrouped(TDidAririzEvar* G, const TOptions& O)
    {
        if (G->GroupColumn() == -1)
            return;
        if (O.While == 1) {
            for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
                if (G->IsNode(R)) {
                    G->ContractNode(G->RealRowIndex(R));
                    break;
                }
        } else if (O.While == 2) {
            G->MoveColumn(G->ColCount() - 1, 1);
        }
    }
    // The view scrolled and a range selected before the call.
    static void InView(TDidAririzEvar* G)
    {
        G->SetTopRow(std::min<Integer>(3, G->RowCount() - 1));
        G->SetLeftCol(std::min<Integer>(2, G->ColCount() - 1));
        const Integer Bottom = std::min<Integer>(5, G->RowCount() - 1);
        G->SetSelection(
            TGridRect{std::min<Integer>(3, G->ColCount() - 1), Bottom, 1, std::min<Integer>(3, Bottom)});
    }
    TForm* Form = nullptr;
    TRudUvudUndoRedo* Undo = nullptr;
};

// The calls: the grid is brought to Before's state, then Call is made; Finish (made after the
// call went through) brings the grid back to the state before Before.
struct TCall {
    const char* Name;
    std::function<void(TDidAririzEvar*)> Before, Call, Finish;
};

const TCall Calls[] = {
    {"Group", [](TDidAririzEvar*) {}, [](TDidAririzEvar* G) { G->Group(2); },
     [](TDidAririzEvar* G) { G->UnGroup(); }},
    {"Group anew", [](TDidAririzEvar* G) { G->Group(3); }, [](TDidAririzEvar* G) { G->Group(2); },
     [](TDidAririzEvar* G) { G->UnGroup(); }},
    {"UnGroup", [](TDidAririzEvar* G) { G->Group(2); }, [](TDidAririzEvar* G) { G->UnGroup(); },
     [](TDidAririzEvar*) {}},
    {"SubGroup", [](TDidAririzEvar* G) { G->Group(2); }, [](TDidAririzEvar* G) { G->SubGroup(2); },
     [](TDidAririzEvar* G) {
         G->SubUnGroup(2);
         G->UnGroup();
     }},
    {"SubUnGroup",
     [](TDidAririzEvar* G) {
         G->Group(2);
         G->SubGroup(2);
     },
     [](TDidAririzEvar* G) { G->SubUnGroup(2); }, [](TDidAririzEvar* G) { G->UnGroup(); }},
};

// The call made on G with handler H cancelling at its At-th call: the cancel reaches the
// caller, and the grid is as it was before the call (Before, its State).
void CallCancelled(TDidAririzEvar* G, const TCall& K, THandler H, Integer At, const std::string& Before)
{
    THandlers Cancel;
    Cancel.AbortAt[H] = At;
    Cancel.Install(G);
    bool Cancelled = false;
    try {
        K.Call(G);
    } catch (const EAbort&) {
        Cancelled = true;
    }
    THandlers::Remove(G);
    ASSERT_TRUE(Cancelled) << "the handler was not reached again";
    ASSERT_EQ(State(G), Before) << "a cancelled call changed the grid";
}

TEST_F(GroupingAbortTest, ACancelAtAnyHandlerCallLeavesTheGridAsItWas)
{
    const bool All = std::getenv("GROUPING_ABORT_ALL") != nullptr;
    // CI: six grids spread over the product that still meet every value of every option.
    const Integer Step = All ? 1 : 247;
    const Integer From =
        std::getenv("GROUPING_ABORT_FROM") ? std::atoi(std::getenv("GROUPING_ABORT_FROM")) : 0;
    for (Integer N = 0; N < TOptions::Count; N += Step) {
        if (N < From || !InSlice(N / Step))
            continue;
        const TOptions O = TOptions::Of(N);
        if (All)
            std::fprintf(stderr, "grid %d of %d\n", static_cast<int>(N), static_cast<int>(TOptions::Count));
        // A failed check ends the call's case; the other calls and grids still run.
        for (const TCall& K : Calls)
            [&] {
                SCOPED_TRACE(::testing::Message() << "grid " << N << ": " << O.Name() << "| " << K.Name);
                // How often each handler is reached by the call.
                THandlers Count;
                {
                    TDidAririzEvar* G = MakeGrid(O);
                    K.Before(G);
                    WhileGrouped(G, O);
                    InView(G);
                    Count.Install(G);
                    K.Call(G);
                    THandlers::Remove(G);
                    G->Free();
                }
                for (Integer H = 0; H < hCount; ++H)
                    for (Integer At = 1; At <= Count.Calls[H]; ++At) {
                        SCOPED_TRACE(::testing::Message() << HandlerNames[H] << " cancels at call " << At
                                                          << " of " << Count.Calls[H]);
                        TDidAririzEvar* G = MakeGrid(O);
                        const std::map<std::string, std::string> Own = UserRows(G);
                        K.Before(G);
                        WhileGrouped(G, O);
                        InView(G);
                        ASSERT_NO_FATAL_FAILURE(CallCancelled(G, K, THandler(H), At, State(G)));
                        // The same call goes through now, and every row keeps its own cells.
                        K.Call(G);
                        K.Finish(G);
                        ASSERT_EQ(G->GroupColumn(), -1);
                        ASSERT_EQ(UserRows(G), Own);
                        G->Free();
                    }
            }();
    }
}

// An edit left open when a grouping call starts: the call ends it, and a cancel from any handler
// at any of its calls takes that back with the rest. The grid is as it was (the cell keeps its
// old text, the undo list its items) and the edit is open again on its cell, in its kind, with
// the text the user typed: Enter then stores what it would have stored without the call.
TEST_F(GroupingAbortTest, ACancelledCallOpensTheEditItEndedAgainWithItsText)
{
    // CI: one of the two grids for each kind and call, a cancel at the first and the last call
    // of each handler; GROUPING_ABORT_ALL=1: both grids, a cancel at every call.
    const bool All = std::getenv("GROUPING_ABORT_ALL") != nullptr;
    const TEditorType Kinds[] = {edNormal, edUniEdit, edSpinEdit, edComboEdit};
    TOptions Plain, Sorted;
    Sorted.Sorted = true;
    Sorted.Summary = true;
    Sorted.HideRow = 1;
    Integer Case = 0, Sliced = 0;
    for (const TOptions& O : {Plain, Sorted})
        for (const TEditorType Kind : Kinds)
            for (const TCall& K : Calls)
                [&] {
                    if (!All && (Case++ + (&O == &Plain ? 0 : 1)) % 2)
                        return;
                    if (!InSlice(Sliced++))
                        return;
                    SCOPED_TRACE(::testing::Message() << O.Name() << "| kind " << Kind << " | " << K.Name);
                    // The grid brought to the call, an edit typed into column 1 of the first data row.
                    auto Prepare = [&](const std::string& Typed) {
                        TDidAririzEvar* G = MakeGrid(O);
                        G->SetOptions(G->Options() + TGridOptions{goEditing});
                        G->OnGetEditorType = [Kind](TObject*, Integer, Integer, TEditorType& E) { E = Kind; };
                        K.Before(G);
                        Integer D = G->FixedRows();
                        while (D < G->RowCount() && (G->IsNode(D) || G->IsSummary(D)))
                            ++D;
                        G->SetFocus();
                        G->GotoCell(1, D);
                        EXPECT_EQ(G->Row(), D);
                        const std::string Before = State(G);
                        uitest::PressKey(VK_F2);
                        EXPECT_TRUE(G->Editing().Active);
                        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
                        uitest::TypeText(Typed);
                        return std::make_pair(G, Before);
                    };
                    auto EditText = [](TDidAririzEvar* G) {
                        const TGridEditingState& E = G->Editing();
                        return E.Active && E.Kind ? std::string(E.Kind->Read(*G, E.Shown))
                                                  : std::string("(closed)");
                    };
                    // What Enter stores without the call.
                    std::string Stored;
                    {
                        auto [G, Before] = Prepare("77");
                        uitest::PressKey(VK_RETURN);
                        uitest::PumpUntilIdle();
                        ASSERT_FALSE(G->Editing().Active);
                        Stored = State(G);
                        ASSERT_NE(Stored, Before) << "Enter stored nothing";
                        G->Free();
                    }
                    THandlers Count;
                    {
                        auto [G, Before] = Prepare("77");
                        Count.Install(G);
                        K.Call(G);
                        THandlers::Remove(G);
                        EXPECT_FALSE(G->Editing().Active) << "the call left the edit open";
                        G->Free();
                    }
                    for (Integer H = 0; H < hCount; ++H)
                        for (Integer At = 1; At <= Count.Calls[H]; ++At) {
                            if (!All && At != 1 && At != Count.Calls[H])
                                continue;
                            SCOPED_TRACE(::testing::Message() << HandlerNames[H] << " cancels at call " << At
                                                              << " of " << Count.Calls[H]);
                            auto [G, Before] = Prepare("77");
                            const std::string Typed = EditText(G);
                            ASSERT_NO_FATAL_FAILURE(CallCancelled(G, K, THandler(H), At, Before));
                            ASSERT_TRUE(G->Editing().Active) << "the edit was not opened again";
                            ASSERT_EQ(EditText(G), Typed) << "the typed text is lost";
                            uitest::PressKey(VK_RETURN);
                            uitest::PumpUntilIdle();
                            ASSERT_FALSE(G->Editing().Active);
                            ASSERT_EQ(State(G), Stored) << "Enter after the cancel stored something else";
                            G->Free();
                        }
                }();
}

} // namespace grouping_abort
