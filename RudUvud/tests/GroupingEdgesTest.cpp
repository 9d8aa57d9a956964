// Grouping at its edges: sort columns, grids with few or fixed right columns, hide lists,
// cancelled changes, sub-groups after column changes and merged blocks through UnGroup.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GridTestSupport.h"
#include "platform/forms/Clipbrd.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

class GroupingEdgesTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    // A fixed header row "hC"; row R holds "rR" in column 0 and Data[R-1] from column 1 on.
    void MakeGrid(const std::vector<std::vector<std::string>>& Data, Integer Cols)
    {
        G = gridtest::NewShownGrid(Form, Cols, static_cast<Integer>(Data.size()) + 1);
        G->SetFixedRows(1);
        G->SortSettings()->AutoSortForGrouping = false;
        for (Integer C = 0; C < Cols; ++C)
            G->SetCells(C, 0, "h" + std::to_string(C));
        for (size_t R = 0; R < Data.size(); ++R) {
            G->SetCells(0, static_cast<Integer>(R) + 1, "r" + std::to_string(R + 1));
            for (size_t C = 0; C < Data[R].size(); ++C)
                G->SetCells(static_cast<Integer>(C) + 1, static_cast<Integer>(R) + 1, Data[R][C]);
        }
    }
    // Every real cell, rows shown or hidden, as "text|text|..." per row.
    std::vector<std::string> Cells()
    {
        std::vector<std::string> V;
        for (Integer R = 0; R < G->TotalRowCount(); ++R) {
            std::string Line;
            for (Integer C = 0; C < G->TotalColCount(); ++C)
                Line += (C ? "|" : "") + G->GetCellsEx(C, R);
            V.push_back(Line);
        }
        return V;
    }
    // The node rows' texts in column 1 (the group headers).
    std::vector<std::string> Headers()
    {
        std::vector<std::string> V;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
            if (G->IsNode(R))
                V.push_back(G->Cells(1, R));
        return V;
    }
    // Another grid of 5 columns and 7 rows, "xC.R" in each cell, copied into T whole (Assign) or
    // its cells alone (AssignCells).
    void CopyIn(TDidAririzEvar* T, bool Whole)
    {
        TDidAririzEvar* Source = gridtest::NewShownGrid(Form, 5, 7);
        Source->SetFixedRows(1);
        for (Integer R = 0; R < Source->RowCount(); ++R)
            for (Integer C = 0; C < Source->ColCount(); ++C)
                Source->SetCells(C, R, "x" + std::to_string(C) + "." + std::to_string(R));
        if (Whole)
            T->Assign(Source);
        else
            T->AssignCells(Source);
        Source->Free();
    }
    static std::string FileText(const std::string& F)
    {
        std::ifstream In(F, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }
    static void WriteText(const std::string& F, const std::string& Text)
    {
        std::ofstream(F, std::ios::binary) << Text;
    }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

} // namespace

// The sort column the program set before grouping stays on its column while grouped and after:
// a sort by the program then orders each group by that column's texts.
TEST_F(GroupingEdgesTest, SortColumnSetBeforeGroupStaysOnItsColumn)
{
    MakeGrid({{"a", "G", "z", "1"}, {"b", "G", "y", "3"}, {"c", "G", "x", "2"}}, 5);
    G->SortSettings()->Column = 3; // titled "h3"
    G->SortSettings()->Direction = sdAscending;
    G->Group(2);
    EXPECT_EQ(G->GetCellsEx(G->SortSettings()->Column, 0), "h3");
    G->QSort();
    std::vector<std::string> Ids;
    for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
        if (!G->IsNode(R))
            Ids.push_back(G->Cells(0, R));
    EXPECT_EQ(Ids, (std::vector<std::string>{"r3", "r2", "r1"}));
    G->UnGroup();
    EXPECT_EQ(G->GetCellsEx(G->SortSettings()->Column, 0), "h3");
}

// A grid of the node column and one more: grouping by that column leaves no column for the
// header texts, and must neither fail nor lose the column's texts.
TEST_F(GroupingEdgesTest, GroupingTheOnlyColumnAfterTheNodeColumn)
{
    MakeGrid({{"A"}, {"A"}, {"B"}}, 2);
    const auto Before = Cells();
    try {
        G->Group(1);
    } catch (const std::exception& E) {
        ADD_FAILURE() << "Group threw " << E.what();
    }
    try {
        G->UnGroup();
    } catch (const std::exception& E) {
        ADD_FAILURE() << "UnGroup threw " << E.what();
    }
    EXPECT_EQ(G->GroupColumn(), -1);
    EXPECT_EQ(Cells(), Before);
}

// Rows hidden as one list while grouped, headers among them, come back whole at UnGroup.
TEST_F(GroupingEdgesTest, HideRowListWhileGroupedKeepsEveryCell)
{
    MakeGrid({{"a", "A", "1"}, {"b", "A", "2"}, {"c", "B", "3"}, {"d", "B", "4"}, {"e", "C", "5"}}, 4);
    const auto Before = Cells();
    G->Grouping()->Summary = true;
    G->Group(2);
    G->HideRowList({1, 2, 5, 9});
    G->HideRowList({3});
    G->UnGroup();
    G->UnHideRowsAll();
    EXPECT_EQ(Cells(), Before);
}

// A block merged while grouped over the columns on both sides of the grouped column's place:
// UnGroup leaves the same grid whether the block's first row or column, or all its rows, are
// hidden at that moment or not.
TEST_F(GroupingEdgesTest, BlockAcrossTheGroupedColumnsPlaceIsTheSameWithItsFirstRowOrColumnHidden)
{
    struct Case {
        const char* Name;
        bool HideRow, HideCol, HideAllRows;
    };
    const Case Cases[] = {{"first row hidden", true, false, false},
                          {"first column hidden", false, true, false},
                          {"both hidden", true, true, false},
                          {"all its rows hidden", false, false, true},
                          {"all its rows and first column hidden", false, true, true}};
    auto Picture = [this] {
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        std::string S = std::to_string(G->RowCount()) + "x" + std::to_string(G->ColCount());
        for (Integer R = 0; R < G->RowCount(); ++R) {
            S += "\n";
            for (Integer C = 0; C < G->ColCount(); ++C) {
                const TPoint B = G->BaseCell(C, R);
                S += " " + G->GetCellsEx(G->RealColIndex(C), G->RealRowIndex(R)) + "@" + std::to_string(B.X) +
                     "," + std::to_string(B.Y);
            }
        }
        return S;
    };
    const std::vector<std::vector<std::string>> Data = {{"a1", "A", "x1", "y1"},
                                                        {"a2", "A", "x2", "y2"},
                                                        {"a3", "A", "x3", "y3"},
                                                        {"b1", "B", "x4", "y4"},
                                                        {"b2", "B", "x5", "y5"}};
    auto Run = [&](bool HideRow, bool HideCol, bool HideAllRows) {
        MakeGrid(Data, 5);
        G->Group(2);
        G->MergeCells(1, 2, 2, 2); // h1 and h3 of the rows of a1 and a2
        if (HideRow)
            G->HideRow(2);
        if (HideAllRows)
            G->HideRowList({2, 3});
        if (HideCol)
            G->HideColumn(1);
        G->UnGroup();
        const std::string P = Picture();
        G->Free();
        return P;
    };
    const std::string Want = Run(false, false, false);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Run(C.HideRow, C.HideCol, C.HideAllRows), Want);
    }
}

namespace {

// Counts, grouping, every real cell, hidden rows and columns, per shown row its node span or
// summary mark and each cell's base cell.
std::string WholeState(TDidAririzEvar* G)
{
    std::string S = std::to_string(G->RowCount()) + "/" + std::to_string(G->TotalRowCount()) + " " +
                    std::to_string(G->ColCount()) + "/" + std::to_string(G->TotalColCount()) + " g" +
                    std::to_string(G->GroupColumn());
    for (Integer C : G->SubGroupColumns())
        S += " s" + std::to_string(C);
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        S += "\n" + std::string(G->IsHiddenRow(R) ? "h" : "-");
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            S += "|" + G->GetCellsEx(C, R);
    }
    S += "\ncols ";
    for (Integer C = 0; C < G->TotalColCount(); ++C)
        S += G->IsHiddenColumn(C) ? "h" : "-";
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S += "\n" + (G->IsNode(R)      ? "N" + std::to_string(G->GetNodeSpan(R))
                     : G->IsSummary(R) ? std::string("S")
                                       : std::string("-"));
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const TPoint B = G->BaseCell(C, R);
            S += " " + std::to_string(B.X) + "," + std::to_string(B.Y);
        }
    }
    return S;
}

// A selection paste that fills or continues what the clipboard holds (one value filling the
// selection, a number series, a pattern) over a grouped grid writes no row grouping made, as a
// plain paste does not: every pasted text the grid shows is still there after UnGroup, and the
// group headers keep their texts while grouped.
TEST_F(GroupingEdgesTest, SmartPasteOverAGroupedGridWritesNoRowGroupingMade)
{
    struct Case {
        const char* Name;
        const char* Clip;
    };
    const Case Cases[] = {
        {"one value filling", "p1"}, {"a number series", "10\r\n20"}, {"a pattern", "pa\r\npb"}};
    const std::vector<std::vector<std::string>> Data = {
        {"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "3"}, {"b2", "B", "4"}, {"c1", "C", "5"}};
    for (const Case& K : Cases)
        for (bool Summary : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (Summary ? " with summaries" : ""));
            MakeGrid(Data, 4);
            G->SetOptions(G->Options() + TGridOptions{goEditing});
            G->Navigation()->AllowSmartClipboard = true;
            G->Grouping()->Summary = Summary;
            G->Group(2);
            // The rows grouping made are those without a row's own label.
            std::vector<std::string> Made;
            for (Integer R = 0; R < G->RowCount(); ++R)
                Made.push_back(G->Cells(0, R).rfind("r", 0) != 0 ? std::string(G->Cells(1, R)) : "-");
            Clipboard()->SetAsText(K.Clip);
            // Column 1 from the first row of data (below the first group's header) to the last.
            G->SetSelection(TGridRect{1, 2, 1, G->RowCount() - 1});
            G->PasteSelectionFromClipboard();
            std::vector<std::string> MadeAfter;
            std::multiset<std::string> Shown;
            for (Integer R = 0; R < G->RowCount(); ++R) {
                const bool ByGrouping = G->Cells(0, R).rfind("r", 0) != 0;
                MadeAfter.push_back(ByGrouping ? std::string(G->Cells(1, R)) : "-");
                if (!ByGrouping && !G->Cells(1, R).empty())
                    Shown.insert(G->Cells(1, R));
            }
            std::string Dump;
            for (Integer R = 0; R < G->RowCount(); ++R) {
                for (Integer C = 0; C < G->ColCount(); ++C)
                    Dump += std::string(G->Cells(C, R)) + "|";
                Dump += "\n";
            }
            EXPECT_EQ(MadeAfter, Made) << "a row grouping made took a pasted value\n" << Dump;
            G->UnGroup();
            std::multiset<std::string> After;
            for (Integer R = 1; R < G->RowCount(); ++R)
                if (!G->Cells(1, R).empty())
                    After.insert(G->Cells(1, R));
            EXPECT_EQ(After, Shown) << "pasted texts the grid showed are gone after UnGroup";
            EXPECT_EQ(G->RowCount(), 6);
            G->Free();
        }
}

} // namespace

// A change made to a grouped grid that the program's listener cancels leaves the whole grid as it
// was; whether cancelled or not, UnGroup then gives every user text back.
TEST_F(GroupingEdgesTest, CancelledChangeOfAGroupedGridLeavesItAsItWas)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Case Cases[] = {
        {"QSort",
         [](TDidAririzEvar* G) {
             G->SortSettings()->Column = 2;
             G->QSort();
         }},
        {"Sort", [](TDidAririzEvar* G) { G->Sort(3, sdDescending); }},
        {"header click", [](TDidAririzEvar* G) { G->HeaderClickSort(2, TShiftState{}); }},
        {"HideRow", [](TDidAririzEvar* G) { G->HideRow(2); }},
        {"HideRowList",
         [](TDidAririzEvar* G) {
             G->HideRowList({1, 3});
         }},
        {"MoveRow", [](TDidAririzEvar* G) { G->MoveRow(2, 4); }},
        {"MoveColumn", [](TDidAririzEvar* G) { G->MoveColumn(1, 3); }},
        {"InsertCols", [](TDidAririzEvar* G) { G->InsertCols(2, 1); }},
        {"HideColumn", [](TDidAririzEvar* G) { G->HideColumn(1); }},
        {"MergeCells", [](TDidAririzEvar* G) { G->MergeCells(1, 2, 2, 2); }},
        {"ContractAll", [](TDidAririzEvar* G) { G->ContractAll(); }},
        {"ContractNode", [](TDidAririzEvar* G) { G->ContractNode(1); }},
        {"RemoveAllNodes", [](TDidAririzEvar* G) { G->RemoveAllNodes(); }},
        {"AddNode", [](TDidAririzEvar* G) { G->AddNode(G->RealRowIndex(2), 2); }},
        {"filter",
         [](TDidAririzEvar* G) {
             TFilterData* F = G->Filter()->Add();
             F->Column = 0;
             F->Condition = "*1*";
             G->ApplyFilter();
         }},
        {"SubGroup", [](TDidAririzEvar* G) { G->SubGroup(3); }},
    };
    const std::vector<std::vector<std::string>> Data = {{"a1", "A", "s1", "1"}, {"a2", "A", "s1", "2"},
                                                        {"a3", "A", "s2", "3"}, {"b1", "B", "s1", "4"},
                                                        {"b2", "B", "s2", "5"}, {"c1", "C", "s3", "6"}};
    for (const Case& K : Cases) {
        for (int At = 1; At <= 3; ++At) {
            SCOPED_TRACE(std::string(K.Name) + " cancelled at notice " + std::to_string(At));
            MakeGrid(Data, 5);
            const auto Before = Cells();
            G->Grouping()->Summary = true;
            G->Group(2);
            const std::string Grouped = WholeState(G);
            int Seen = 0;
            G->OnCellsChanged = [&Seen, At](TObject*, const TRect&) {
                if (++Seen == At)
                    Abort();
            };
            bool Aborted = false;
            try {
                K.Do(G);
            } catch (const EAbort&) {
                Aborted = true;
            } catch (const std::exception& E) {
                ADD_FAILURE() << "threw " << E.what();
            }
            G->OnCellsChanged = nullptr;
            EXPECT_EQ(G->UpdateLockCount(), 0);
            if (Aborted)
                EXPECT_EQ(WholeState(G), Grouped);
            G->Filter()->Clear();
            G->ApplyFilter();
            G->UnHideColumnsAll();
            G->UnGroup();
            G->UnHideRowsAll();
            for (Integer R = 0; R < G->RowCount(); ++R)
                for (Integer C = 0; C < G->ColCount(); ++C)
                    if (G->IsMergedCell(C, R) && G->IsBaseCell(C, R))
                        G->SplitCells(C, R);
            // Rows inserted are left out: every user row keeps its texts.
            std::vector<std::string> After;
            for (const std::string& L : Cells())
                if (L.rfind("r", 0) == 0 || L.rfind("h", 0) == 0)
                    After.push_back(L);
            std::sort(After.begin(), After.end());
            auto Want = Before;
            std::sort(Want.begin(), Want.end());
            // Column changes reorder the lines; their texts are checked elsewhere.
            if (std::string(K.Name) != "InsertCols" && std::string(K.Name) != "MoveColumn")
                EXPECT_EQ(After, Want);
            G->Free();
            if (!Aborted)
                break; // later notices go the same way
        }
    }
}

// Beside a fixed column on the right: grouping the last normal column, or the fixed column
// itself, and ungrouping gives back every text and the fixed column in its place.
TEST_F(GroupingEdgesTest, GroupingBesideAFixedRightColumnKeepsEveryCell)
{
    for (Integer Col : {3, 4}) {
        SCOPED_TRACE("Group(" + std::to_string(Col) + ")");
        MakeGrid({{"a", "x", "A", "f1"}, {"b", "y", "A", "f2"}, {"c", "z", "B", "f3"}}, 5);
        G->SetFixedRightCols(1);
        const auto Before = Cells();
        try {
            G->Group(Col);
            G->UnGroup();
        } catch (const std::exception& E) {
            ADD_FAILURE() << "threw " << E.what();
        }
        EXPECT_EQ(G->GroupColumn(), -1);
        EXPECT_EQ(G->FixedRightCols(), 1);
        EXPECT_EQ(Cells(), Before);
        G->Free();
    }
}

// A sub-grouped column hidden, or a column before it hidden, moved or removed: SubUnGroup of the
// column the grid names and UnGroup give every row its own texts back.
TEST_F(GroupingEdgesTest, SubUnGroupAfterColumnsChangeKeepsEveryCell)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
        bool Removes;
    };
    const Case Cases[] = {
        {"sub-grouped column hidden", [](TDidAririzEvar* G) { G->HideColumn(2); }, false},
        {"column before it hidden", [](TDidAririzEvar* G) { G->HideColumn(1); }, false},
        {"column before it removed", [](TDidAririzEvar* G) { G->RemoveCols(1, 1); }, true},
        {"moved to the end", [](TDidAririzEvar* G) { G->MoveColumn(2, 3); }, false},
        {"column inserted before it", [](TDidAririzEvar* G) { G->InsertCols(1, 1); }, false},
    };
    const std::vector<std::vector<std::string>> Data = {{"a1", "A", "s1", "1"}, {"a2", "A", "s1", "2"},
                                                        {"a3", "A", "s2", "3"}, {"b1", "B", "s1", "4"},
                                                        {"b2", "B", "s2", "5"}, {"c1", "C", "s3", "6"}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid(Data, 5);
        G->Group(2);
        G->SubGroup(2); // "h3"
        K.Do(G);
        try {
            for (Integer C : G->SubGroupColumns())
                G->SubUnGroup(C);
            EXPECT_TRUE(G->SubGroupColumns().empty());
            G->UnGroup();
        } catch (const std::exception& E) {
            ADD_FAILURE() << "threw " << E.what();
        }
        G->UnHideColumnsAll();
        G->UnHideRowsAll();
        EXPECT_EQ(G->GroupColumn(), -1);
        // Every user row keeps its texts under their titles.
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Id = G->Cells(0, R);
            if (Id.empty())
                continue;
            const size_t N = static_cast<size_t>(std::stoi(Id.substr(1))) - 1;
            for (Integer C = 1; C < G->ColCount(); ++C) {
                const std::string T = G->Cells(C, 0);
                if (T.size() < 2 || T[0] != 'h')
                    continue;
                const size_t Field = static_cast<size_t>(std::stoi(T.substr(1))) - 1;
                EXPECT_EQ(G->Cells(C, R), Data[N][Field]) << Id << " " << T;
            }
        }
        Integer Users = 0;
        for (Integer R = 1; R < G->RowCount(); ++R)
            Users += G->Cells(0, R).empty() ? 0 : 1;
        EXPECT_EQ(Users, 6);
        G->Free();
    }
}

// Seeded: a block merged while grouped, some rows and columns hidden, a column change, UnGroup:
// everything shown again, the grid is the one the same calls leave with nothing hidden.
TEST_F(GroupingEdgesTest, SeededBlocksAndHidesAcrossUnGroup)
{
    const char* Env = std::getenv("GROUPING_EDGES_SEEDS");
    const int Seeds = Env ? std::atoi(Env) : 60;
    // Cells whose base cell's block does not cover them: a block that is no rectangle.
    std::string Broken;
    auto Picture = [this, &Broken] {
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        std::string S = std::to_string(G->RowCount()) + "x" + std::to_string(G->ColCount());
        for (Integer R = 0; R < G->RowCount(); ++R) {
            S += "\n";
            for (Integer C = 0; C < G->ColCount(); ++C) {
                const TPoint B = G->BaseCell(C, R);
                const TGridRect F = G->FullCell(B.X, B.Y);
                if (C < F.Left || C > F.Right || R < F.Top || R > F.Bottom)
                    Broken += " " + std::to_string(C) + "," + std::to_string(R);
                S += " " + G->Cells(C, R) + "@" + G->Cells(0, B.Y) + "/" + G->Cells(B.X, 0);
            }
        }
        return S;
    };
    const std::vector<std::vector<std::string>> Data = {
        {"a1", "A", "x1", "y1", "z1"}, {"a2", "A", "x2", "y2", "z2"}, {"a3", "A", "x3", "y3", "z3"},
        {"b1", "B", "x4", "y4", "z4"}, {"b2", "B", "x5", "y5", "z5"}, {"c1", "C", "x6", "y6", "z6"}};
    // Seeds past the default count that once found a fault run as well.
    std::vector<int> SeedList;
    for (int Seed = 1; Seed <= Seeds; ++Seed)
        SeedList.push_back(Seed);
    for (int Seed : {558, 805})
        if (Seed > Seeds)
            SeedList.push_back(Seed);
    for (const int Seed : SeedList) {
        std::mt19937 Rnd(static_cast<unsigned>(Seed));
        auto Any = [&Rnd](Integer From, Integer To) {
            return std::uniform_int_distribution<Integer>(From, To - 1)(Rnd);
        };
        const Integer BC = Any(1, 4), BR = Any(1, 8), BW = Any(2, 4), BH = Any(2, 4), FirstOp = Any(0, 4),
                      OpCol = Any(1, 5);
        std::vector<Integer> HideRows, HideCols;
        for (Integer R = 1; R < 10; ++R)
            if (Any(0, 4) == 0)
                HideRows.push_back(R);
        for (Integer C = 1; C < 5; ++C)
            if (Any(0, 4) == 0)
                HideCols.push_back(C);
        // A change of a hidden column has no display place, and a column inserted after a hidden
        // column stands before it (its place follows the shown column before it), and a move to
        // the first normal column's place has none when that column is hidden, unlike with
        // nothing hidden: those changes are left out.
        const auto HiddenCol = [&HideCols](Integer C) {
            return std::find(HideCols.begin(), HideCols.end(), C) != HideCols.end();
        };
        const Integer Op =
            HiddenCol(OpCol) || (FirstOp == 1 && HiddenCol(OpCol - 1)) || (FirstOp == 3 && HiddenCol(1))
                ? 0
                : FirstOp;
        std::string Trail = "seed " + std::to_string(Seed) + ": Group(2) MergeCells(" + std::to_string(BC) +
                            "," + std::to_string(BR) + "," + std::to_string(BW) + "," + std::to_string(BH) +
                            ") hide rows";
        for (Integer R : HideRows)
            Trail += " " + std::to_string(R);
        Trail += " cols";
        for (Integer C : HideCols)
            Trail += " " + std::to_string(C);
        Trail += " op " + std::to_string(Op) + " at " + std::to_string(OpCol);
        auto Run = [&](bool Hide) {
            MakeGrid(Data, 7);
            G->Group(2);
            if (BC + BW <= G->ColCount() && BR + BH <= G->RowCount())
                G->MergeCells(BC, BR, BW, BH);
            // By title, so that the change means the same with columns hidden.
            const std::string Title = G->Cells(OpCol, 0);
            if (Hide) {
                for (auto It = HideRows.rbegin(); It != HideRows.rend(); ++It)
                    if (*It < G->RowCount())
                        G->HideRow(*It);
                for (auto It = HideCols.rbegin(); It != HideCols.rend(); ++It)
                    G->HideColumn(*It);
            }
            Integer At = -1;
            for (Integer C = 0; C < G->TotalColCount(); ++C)
                if (G->Cells(C, 0) == Title)
                    At = C;
            // Cells names the real column; inserts, removes and moves name the display column.
            At = At > 0 ? G->DisplColIndex(At) : -1;
            if (At > 0) {
                if (Op == 1)
                    G->InsertCols(At, 1);
                else if (Op == 2 && G->TotalColCount() > 3)
                    G->RemoveCols(At, 1);
                else if (Op == 3)
                    G->MoveColumn(At, 1);
            }
            G->UnGroup();
            const std::string P = Picture();
            G->Free();
            return P;
        };
        Broken.clear();
        const std::string Want = Run(false);
        const std::string Got = Run(true);
        if (!Broken.empty())
            ADD_FAILURE() << Trail << "\ncells outside their block:" << Broken;
        if (Got != Want) {
            ADD_FAILURE() << Trail << "\nwith nothing hidden:\n" << Want << "\nwith hides:\n" << Got;
            if (!std::getenv("GROUPING_EDGES_ALL")) // every failing seed, not only the first
                return;
        }
    }
}

// A column moved onto its own place changes nothing: a block ending at it, its rows shown or all
// hidden, keeps every column.
TEST_F(GroupingEdgesTest, ColumnMovedOntoItsOwnPlaceKeepsItsBlock)
{
    for (const bool HideRows : {false, true}) {
        SCOPED_TRACE(HideRows ? "block's rows hidden" : "block's rows shown");
        MakeGrid({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}}, 4);
        G->MergeCells(1, 1, 3, 2);
        if (HideRows)
            G->HideRowList({1, 2});
        G->MoveColumn(3, 3);
        G->UnHideRowsAll();
        EXPECT_EQ(G->FullCell(3, 2).Left, 1);
        EXPECT_EQ(G->FullCell(3, 2).Top, 1);
        EXPECT_EQ(G->FullCell(1, 1).Right, 3);
        G->Free();
    }
}

// Cells of the grouped column keep what they hold besides their text: a check box and its
// state, a comment and a cell colour are there again after UnGroup, in a row hidden while
// grouped too.
TEST_F(GroupingEdgesTest, GroupedColumnsCellKindsComeBackAtUnGroup)
{
    for (Integer Hidden : {0, 1, 3}) {
        SCOPED_TRACE("row hidden at Group: " + std::to_string(Hidden));
        MakeGrid({{"a", "A", "1"}, {"b", "A", "2"}, {"c", "B", "3"}, {"d", "B", "4"}}, 4);
        G->AddCheckBox(2, 1, true, false);
        G->AddCheckBox(2, 3, false, false);
        G->AddComment(2, 2, "kept note");
        G->SetColors(2, 4, clRed);
        if (Hidden)
            G->HideRow(Hidden);
        G->Group(2);
        G->UnGroup();
        if (Hidden)
            G->UnHideRow(Hidden);
        ASSERT_EQ(G->Cells(2, 0), "h2");
        bool State = false;
        EXPECT_TRUE(G->HasCheckBox(2, 1));
        EXPECT_TRUE(G->GetCheckBoxState(2, 1, State) && State);
        EXPECT_TRUE(G->HasCheckBox(2, 3));
        AnsiString Note;
        EXPECT_TRUE(G->IsComment(2, 2, Note));
        EXPECT_EQ(Note, "kept note");
        EXPECT_EQ(G->GetColors(2, 4), clRed);
        // The same cells of a column beside the grouped one keep theirs.
        EXPECT_EQ(G->Cells(1, 1), "a");
        EXPECT_EQ(G->Cells(2, 1), "A");
        EXPECT_FALSE(G->HasCheckBox(1, 1));
        G->Free();
    }
}

// A program handler that cancels (Abort) on the row change at the end of SubGroup, or of
// grouping a grouped grid anew, leaves the grid as it was before the call: grouped and
// sub-grouped as before, its groups contracted.
TEST_F(GroupingEdgesTest, CancelOnTheRowChangeOfSubGroupOrGroupingAnewLeavesTheGrid)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Case Cases[] = {
        {"SubGroup", [](TDidAririzEvar* G) { G->SubGroup(2); }},
        {"Group anew", [](TDidAririzEvar* G) { G->Group(3); }},
    };
    const std::vector<std::vector<std::string>> Data = {{"a1", "A", "s1", "1"}, {"a2", "A", "s1", "2"},
                                                        {"a3", "A", "s2", "3"}, {"b1", "B", "s1", "4"},
                                                        {"b2", "B", "s2", "5"}, {"c1", "C", "s3", "6"}};
    for (const Case& K : Cases)
        for (int Handler = 0; Handler < 3; ++Handler) {
            SCOPED_TRACE(std::string(K.Name) + (Handler == 0   ? " OnRowChanging"
                                                : Handler == 1 ? " OnSelectCell"
                                                               : " OnCellChanging"));
            MakeGrid(Data, 5);
            G->Grouping()->Summary = true;
            G->Group(2);
            G->ContractAll();
            G->SetRow(G->RowCount() - 1);
            const std::string Was = WholeState(G);
            if (Handler == 0)
                G->OnRowChanging = [](TObject*, Integer, Integer, bool&) { Abort(); };
            else if (Handler == 1)
                G->OnSelectCell = [](TObject*, Integer, Integer, bool&) { Abort(); };
            else
                G->OnCellChanging = [](TObject*, Integer, Integer, Integer, Integer, bool&) { Abort(); };
            bool Aborted = false;
            try {
                K.Do(G);
            } catch (const EAbort&) {
                Aborted = true;
            }
            G->OnRowChanging = nullptr;
            G->OnSelectCell = nullptr;
            G->OnCellChanging = nullptr;
            EXPECT_EQ(G->UpdateLockCount(), 0);
            if (Aborted)
                EXPECT_EQ(WholeState(G), Was);
            else
                EXPECT_NE(WholeState(G), Was);
            G->Free();
        }
}

// A sort of a grouped grid that a compare handler cancels (Abort) leaves every group as it was,
// as the same sort of a grid that is not grouped does.
TEST_F(GroupingEdgesTest, CancelledSortOfAGroupedGridLeavesEveryGroup)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Case Cases[] = {
        {"QSort",
         [](TDidAririzEvar* G) {
             G->SortSettings()->Column = 3;
             G->QSort();
         }},
        {"Sort", [](TDidAririzEvar* G) { G->Sort(3, sdAscending); }},
        {"header click", [](TDidAririzEvar* G) { G->HeaderClickSort(3, TShiftState{}); }},
    };
    const std::vector<std::vector<std::string>> Data = {{"a1", "A", "s1", "3"}, {"a2", "A", "s1", "1"},
                                                        {"a3", "A", "s2", "2"}, {"b1", "B", "s1", "9"},
                                                        {"b2", "B", "s2", "7"}, {"c1", "C", "s3", "8"}};
    for (const Case& K : Cases)
        for (int At = 1; At <= 8; ++At) {
            SCOPED_TRACE(std::string(K.Name) + " cancelled at comparison " + std::to_string(At));
            MakeGrid(Data, 5);
            G->Grouping()->Summary = true;
            G->Group(2);
            const std::string Was = WholeState(G);
            int Seen = 0;
            G->OnGetFormat = [](TObject*, Integer, TSortStyle& S, AnsiString&, AnsiString&) { S = ssCustom; };
            G->OnCustomCompare = [&Seen, At](TObject*, const AnsiString& A, const AnsiString& B, Integer& R) {
                if (++Seen == At)
                    Abort();
                R = A < B ? -1 : A > B ? 1 : 0;
            };
            bool Aborted = false;
            try {
                K.Do(G);
            } catch (const EAbort&) {
                Aborted = true;
            }
            G->OnCustomCompare = nullptr;
            G->OnGetFormat = nullptr;
            EXPECT_EQ(G->UpdateLockCount(), 0);
            if (Aborted)
                EXPECT_EQ(WholeState(G), Was);
            G->Free();
            if (!Aborted)
                break;
        }
}

// A filter condition stays on its column across Group and UnGroup, as the sort column does:
// applied again, it shows the same rows as before.
TEST_F(GroupingEdgesTest, FilterConditionStaysOnItsColumnAcrossGrouping)
{
    const std::vector<std::vector<std::string>> Data = {{"a1", "A", "s1", "3"}, {"a2", "A", "s1", "1"},
                                                        {"a3", "A", "s2", "2"}, {"b1", "B", "s1", "9"},
                                                        {"b2", "B", "s2", "7"}, {"c1", "C", "s3", "8"}};
    for (bool SetWhileGrouped : {false, true}) {
        SCOPED_TRACE(SetWhileGrouped ? "set while grouped, applied after UnGroup"
                                     : "set before Group, applied while grouped");
        MakeGrid(Data, 5);
        auto ShownIds = [&] {
            std::vector<std::string> V;
            for (Integer R = 1; R < G->RowCount(); ++R)
                if (!G->Cells(0, R).empty())
                    V.push_back(G->Cells(0, R));
            return V;
        };
        if (SetWhileGrouped)
            G->Group(2);
        const Integer Col = SetWhileGrouped ? 2 : 3; // "h3" either way
        ASSERT_EQ(G->Cells(Col, 0), "h3");
        TFilterData* F = G->Filter()->Add();
        F->Column = static_cast<SmallInt>(Col);
        F->Condition = "s1";
        G->ApplyFilter();
        ASSERT_EQ(ShownIds(), (std::vector<std::string>{"r1", "r2", "r4"}));
        if (SetWhileGrouped)
            G->UnGroup();
        else
            G->Group(2);
        EXPECT_EQ(G->Cells(G->Filter()->Items(0)->Column, 0), "h3");
        G->ApplyFilter();
        EXPECT_EQ(ShownIds(), (std::vector<std::string>{"r1", "r2", "r4"}));
        G->Free();
    }
}

// A filter condition set while grouped stays on its column's cells when columns are swapped, as
// the sort column does: after grouping anew, or ungrouped, it is applied to the same cells.
TEST_F(GroupingEdgesTest, FilterConditionFollowsSwappedColumnsWhileGrouped)
{
    const std::vector<std::vector<std::string>> Data = {{"a1", "A", "s1", "3"}, {"a2", "A", "s1", "1"},
                                                        {"a3", "A", "s2", "2"}, {"b1", "B", "s1", "9"},
                                                        {"b2", "B", "s2", "7"}, {"c1", "C", "s3", "8"}};
    for (const bool Anew : {true, false})
        for (const Integer Other : {1, 3}) { // swapped with "h1" before it, or "h4" after it
            SCOPED_TRACE(std::string(Anew ? "grouped anew" : "ungrouped") + ", swapped with real column " +
                         std::to_string(Other));
            MakeGrid(Data, 5);
            G->Group(2);
            ASSERT_EQ(G->Cells(2, 0), "h3");
            TFilterData* F = G->Filter()->Add();
            F->Column = 2;
            F->Condition = "s1";
            G->SortSettings()->Column = 2;
            G->SwapColumns(2, Other);
            EXPECT_EQ(G->Cells(G->SortSettings()->Column, 0), "h3");
            if (Anew)
                G->Group(2);
            else
                G->UnGroup();
            ASSERT_EQ(G->Cells(G->Filter()->Items(0)->Column, 0), "h3") << "the filter is on another column";
            G->ApplyFilter();
            std::vector<std::string> Shown;
            for (Integer R = 1; R < G->RowCount(); ++R)
                if (!G->Cells(0, R).empty())
                    Shown.push_back(G->Cells(0, R));
            EXPECT_EQ(Shown, (std::vector<std::string>{"r1", "r2", "r4"}));
            G->Free();
        }
}

// The figures of a group whose rows are sub-grouped go by its data rows only: the sub-group
// header rows are neither counted nor taken into the average.
TEST_F(GroupingEdgesTest, GroupFiguresOfASubGroupedGridCountDataRowsOnly)
{
    for (bool Summary : {false, true}) {
        SCOPED_TRACE(Summary ? "with summaries" : "without summaries");
        MakeGrid({{"a1", "A", "10", "1"},
                  {"a2", "A", "10", "2"},
                  {"a3", "A", "20", "3"},
                  {"b1", "B", "10", "4"},
                  {"b2", "B", "30", "5"}},
                 5);
        G->Grouping()->Summary = Summary;
        G->Group(2);
        G->SubGroup(2); // "h3": its cells empty, the sub-headers' texts in "h4"
        ASSERT_EQ(G->Cells(2, 0), "h3");
        G->GroupCount(2);
        G->GroupAvg(3);
        // Only the figures stand in column 2 now: in each group's summary row, else its header row.
        std::vector<std::string> Counts, Avgs;
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (!G->Cells(2, R).empty()) {
                Counts.push_back(G->Cells(2, R));
                Avgs.push_back(G->Cells(3, R));
            }
        EXPECT_EQ(Counts, (std::vector<std::string>{"3", "2"}));
        EXPECT_EQ(Avgs, (std::vector<std::string>{"2.00", "4.50"}));
        G->Free();
    }
}

// A file or stream read into a grid while it is grouped lands in the grid's own rows and columns:
// UnGroup afterwards leaves the grid as the same reading leaves the grid never grouped, neither
// removing rows of the file (taken for the header rows Group made) nor adding a column to it.
TEST_F(GroupingEdgesTest, ReadingIntoAGroupedGridKeepsWhatWasReadAtUnGroup)
{
    using TIo = std::function<void(TDidAririzEvar*, const std::string&)>;
    struct Case {
        const char* Name;
        TIo Save, Load;
        bool Replaces; // the reading gives back exactly what was written
    };
    const Case Cases[] = {
        {"bin file", [](TDidAririzEvar* G, const std::string& F) { G->SaveToBinFile(F); },
         [](TDidAririzEvar* G, const std::string& F) { G->LoadFromBinFile(F); }, true},
        {"CSV file", [](TDidAririzEvar* G, const std::string& F) { G->SaveToCSV(F); },
         [](TDidAririzEvar* G, const std::string& F) { G->LoadFromCSV(F); }, true},
        {"CSV file inserted", [](TDidAririzEvar* G, const std::string& F) { G->SaveToCSV(F); },
         [](TDidAririzEvar* G, const std::string& F) { G->InsertFromCSV(F); }, false},
        {"XML file", [](TDidAririzEvar* G, const std::string& F) { G->SaveToXML(F, "list", "rec", nullptr); },
         [](TDidAririzEvar* G, const std::string& F) { G->LoadFromXML(F); }, false},
        {"native text file", [](TDidAririzEvar* G, const std::string& F) { G->SaveToFile(F); },
         [](TDidAririzEvar* G, const std::string& F) { G->LoadFromFile(F); }, false},
        {"fixed-width file",
         [](TDidAririzEvar* G, const std::string& F) {
             std::vector<Integer> W{4, 4, 4, 4};
             G->SaveToFixed(F, W);
         },
         [](TDidAririzEvar* G, const std::string& F) {
             std::vector<Integer> P{1, 5, 9, 13, 17};
             G->LoadFromFixed(F, P);
         },
         false},
        {"native text stream", [](TDidAririzEvar* G, const std::string& F) { G->SaveToFile(F); },
         [](TDidAririzEvar* G, const std::string& F) {
             TStringStream S(FileText(F));
             G->LoadFromStream(&S);
         },
         false},
        {"block stream read whole",
         [](TDidAririzEvar* G, const std::string& F) {
             TStringStream S("");
             G->SaveRectToBinStream(TRect{1, 1, 3, 4}, &S);
             WriteText(F, S.DataString());
         },
         [](TDidAririzEvar* G, const std::string& F) {
             TStringStream S(FileText(F));
             G->LoadFromBinStream(&S);
         },
         false},
        {"another grid assigned", nullptr, [this](TDidAririzEvar* G, const std::string&) { CopyIn(G, true); },
         false},
        {"another grid's cells assigned", nullptr,
         [this](TDidAririzEvar* G, const std::string&) { CopyIn(G, false); }, false},
    };
    const std::vector<std::vector<std::string>> Data = {{"a1", "A", "s1", "1"}, {"a2", "A", "s1", "2"},
                                                        {"a3", "A", "s2", "3"}, {"b1", "B", "s1", "4"},
                                                        {"b2", "B", "s2", "5"}, {"c1", "C", "s3", "6"}};
    const uitest::TempFolder Folder("grouped-read");
    for (const Case& K : Cases)
        for (bool Summary : {false, true})
            for (bool Sub : {false, true}) {
                SCOPED_TRACE(std::string(K.Name) + (Summary ? " with summaries" : "") +
                             (Sub ? ", sub-grouped" : ""));
                const std::string File = Folder.File("grid." + std::to_string(Summary));
                // What the reading makes of the grid never grouped.
                MakeGrid(Data, 5);
                if (K.Save)
                    K.Save(G, File);
                const auto Read = Cells();
                K.Load(G, File);
                const auto Want = Cells();
                G->Free();
                if (K.Replaces)
                    EXPECT_EQ(Want, Read);
                MakeGrid(Data, 5);
                G->Grouping()->Summary = Summary;
                G->Group(2);
                if (Sub)
                    G->SubGroup(2); // by the "s" column, now at 2
                try {
                    K.Load(G, File);
                    G->UnGroup();
                } catch (const std::exception& E) {
                    ADD_FAILURE() << "threw " << E.what();
                }
                EXPECT_EQ(G->GroupColumn(), -1);
                EXPECT_EQ(Cells(), Want);
                std::remove(File.c_str());
                G->Free();
            }
}

// Another grid copied into a grouped grid (whole, or its cells alone) lands in the grid's own rows
// and columns: UnGroup afterwards leaves the copy as it came, neither removing copied rows (taken
// for the header rows Group made) nor putting the grouped column's old texts back into it.
TEST_F(GroupingEdgesTest, GridCopiedIntoAGroupedGridStaysACopyAtUnGroup)
{
    struct Case {
        const char* Name;
        bool Whole; // Assign (the source's size and settings too), else AssignCells
    };
    const Case Cases[] = {{"Assign", true}, {"AssignCells", false}};
    const std::vector<std::vector<std::string>> Data = {
        {"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "3"}, {"b2", "B", "4"}, {"c1", "C", "5"}};
    for (const Case& K : Cases)
        for (bool Summary : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (Summary ? " with summaries" : ""));
            MakeGrid(Data, 4);
            const Integer Cols = G->ColCount(), Rows = G->RowCount();
            G->Grouping()->Summary = Summary;
            G->Group(2);
            // The whole copy takes the grouped grid's size, so that no row or column count
            // changes while grouped; the cells alone come in the size of the grid never grouped.
            TDidAririzEvar* Source = K.Whole ? gridtest::NewShownGrid(Form, G->ColCount(), G->RowCount())
                                             : gridtest::NewShownGrid(Form, Cols, Rows);
            Source->SetFixedRows(1);
            for (Integer R = 0; R < Source->RowCount(); ++R)
                for (Integer C = 0; C < Source->ColCount(); ++C)
                    Source->SetCells(C, R, "x" + std::to_string(C) + "." + std::to_string(R));
            try {
                if (K.Whole)
                    G->Assign(Source);
                else
                    G->AssignCells(Source);
                G->UnGroup();
            } catch (const std::exception& E) {
                ADD_FAILURE() << "threw " << E.what();
            }
            EXPECT_EQ(G->GroupColumn(), -1);
            EXPECT_EQ(G->RowCount(), Source->RowCount());
            EXPECT_EQ(G->ColCount(), Source->ColCount());
            std::vector<std::string> Got, Want;
            for (Integer R = 0; R < Source->RowCount(); ++R)
                for (Integer C = 0; C < Source->ColCount(); ++C) {
                    Want.push_back(Source->Cells(C, R));
                    Got.push_back(R < G->RowCount() && C < G->ColCount() ? G->Cells(C, R) : "(none)");
                }
            EXPECT_EQ(Got, Want);
            Source->Free();
            G->Free();
        }
}

// A block of cells streamed, pasted or read into a grouped or sub-grouped grid writes no row
// grouping made (a group's header or summary, a sub-group's row), as a drop does not: every
// streamed or pasted text the grid shows is still there after UnGroup, which takes those rows
// away, and no row is left over.
TEST_F(GroupingEdgesTest, CellStreamPlacedOnAGroupedGridWritesNoRowGroupingMade)
{
    enum THow { hLoadAtPoint, hLoadWhole, hPasteText, hPasteCells };
    struct Case {
        const char* Name;
        bool Merged; // the streamed block holds a merged block down its first column
        THow How;
    };
    const Case Cases[] = {{"placed over a header", false, hLoadAtPoint},
                          {"placed with a merged block", true, hLoadAtPoint},
                          {"a block stream read whole", false, hLoadWhole},
                          {"text pasted over a header", false, hPasteText},
                          {"cells pasted over a header", false, hPasteCells},
                          {"cells pasted with a merged block", true, hPasteCells}};
    const std::vector<std::vector<std::string>> Data = {
        {"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "3"}, {"b2", "B", "4"}, {"c1", "C", "5"}};
    for (const Case& K : Cases)
        for (bool Summary : {false, true})
            for (bool Sub : {false, true}) {
                SCOPED_TRACE(std::string(K.Name) + (Summary ? " with summaries" : "") +
                             (Sub ? ", sub-grouped" : ""));
                // Four rows of two columns, "pCR" each.
                TDidAririzEvar* Source = gridtest::NewShownGrid(Form, 3, 5);
                for (Integer R = 0; R < 5; ++R)
                    for (Integer C = 0; C < 3; ++C)
                        Source->SetCells(C, R, "p" + std::to_string(C) + std::to_string(R));
                if (K.Merged)
                    Source->MergeCells(1, 1, 1, 4);
                TStringStream Stream("");
                Source->SaveRectToBinStream(TRect{1, 1, 2, 4}, &Stream);
                Source->Navigation()->AllowFmtClipboard = K.How == hPasteCells;
                Source->SetSelection(TGridRect{1, 1, 2, 4});
                Source->CopySelectionToClipboard();
                Source->Free();
                MakeGrid(Data, 4);
                G->SetOptions(G->Options() + TGridOptions{goEditing});
                G->Navigation()->AllowFmtClipboard = K.How == hPasteCells;
                G->Grouping()->Summary = Summary;
                G->Group(2);
                if (Sub)
                    G->SubGroup(2); // every row a sub-group of its own
                Integer At = -1;
                for (Integer R = 0; R < G->RowCount(); ++R)
                    if (G->Cells(0, R) == "r2")
                        At = R;
                ASSERT_GE(At, 0);
                Stream.SetPosition(0);
                try {
                    if (K.How == hLoadAtPoint) {
                        G->LoadAtPointFromBinStream(TPoint{1, At}, &Stream);
                    } else if (K.How == hLoadWhole) {
                        G->LoadFromBinStream(&Stream);
                    } else {
                        G->SetSelection(TGridRect{1, At, 1, At});
                        G->PasteSelectionFromClipboard();
                    }
                } catch (const ERudUvudError&) {
                    // Refused whole: nothing to check beyond the texts below.
                }
                auto Streamed = [this] {
                    std::multiset<std::string> S;
                    for (Integer R = 0; R < G->RowCount(); ++R)
                        for (Integer C = 0; C < G->ColCount(); ++C)
                            if (G->Cells(C, R).rfind("p", 0) == 0)
                                S.insert(G->Cells(C, R));
                    return S;
                };
                const auto Shown = Streamed();
                EXPECT_FALSE(Shown.empty());
                G->UnGroup();
                EXPECT_EQ(Streamed(), Shown) << "streamed texts the grid showed are gone after UnGroup";
                EXPECT_EQ(G->RowCount(), 6);
                G->Free();
            }
}

// Clearing the cells of a grouped grid clears the rows' cells of the grouped column too: UnGroup
// brings back no text that was cleared.
TEST_F(GroupingEdgesTest, CellsClearedWhileGroupedStayClearedAfterUnGroup)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
        std::vector<std::string> Want;
    };
    const Case Cases[] = {
        {"Clear", [](TDidAririzEvar* G) { G->Clear(); }, {"|||", "|||", "|||", "|||"}},
        {"ClearNormalCells",
         [](TDidAririzEvar* G) { G->ClearNormalCells(); },
         {"h0|h1|h2|h3", "r1|||", "r2|||", "r3|||"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid({{"a", "A", "1"}, {"b", "A", "2"}, {"c", "B", "3"}}, 4);
        G->SetFixedCols(1);
        G->Group(2);
        K.Do(G);
        G->UnGroup();
        EXPECT_EQ(Cells(), K.Want);
        G->Free();
    }
}

// With more than one fixed row at the top or more than one footer row, the grouped column's
// cells in every one of them come back at UnGroup, not only in the first title row and the last
// footer row.
TEST_F(GroupingEdgesTest, GroupedColumnsCellsInEveryFixedRowComeBack)
{
    struct Case {
        const char* Name;
        Integer Top, Footers;
    };
    const Case Cases[] = {
        {"two title rows", 2, 0},
        {"two footer rows", 1, 2},
        {"two of each", 2, 2},
        {"three title rows", 3, 1},
    };
    for (const Case& K : Cases)
        for (bool Summary : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (Summary ? " with summaries" : ""));
            // Row 1 holds a second title line, rows 6 and 7 footer texts where they are fixed.
            MakeGrid({{"t1", "T", "t3", "t4"},
                      {"a1", "A", "s1", "1"},
                      {"a2", "A", "s1", "2"},
                      {"b1", "B", "s2", "3"},
                      {"b2", "B", "s2", "4"},
                      {"f1", "F", "f3", "f4"},
                      {"g1", "G", "g3", "g4"}},
                     5);
            G->SetFixedRows(K.Top);
            G->SetFixedFooters(K.Footers);
            const auto Before = Cells();
            G->Grouping()->Summary = Summary;
            G->Group(2);
            ASSERT_EQ(G->GroupColumn(), 2);
            G->UnGroup();
            EXPECT_EQ(Cells(), Before);
            G->Free();
        }
}

// Title rows or footer rows fixed while grouped or sub-grouped may take in rows grouping made (the
// first group's header, the last one's header or summary, sub-group rows): UnGroup and SubUnGroup
// still take away every row they made, leave the user's rows only, each with its own texts, and
// the fixed rows and footers only the user's rows they held.
TEST_F(GroupingEdgesTest, FootersFixedWhileGroupedLeaveNoRowGroupingMadeAtUnGroup)
{
    struct Case {
        const char* Name;
        Integer Titles, Footers;
        bool Summary, Sub;
        Integer WantFooters;
    };
    const Case Cases[] = {
        {"the last summary fixed", 1, 1, true, false, 0},
        {"the last header fixed", 1, 2, false, false, 1},
        {"the last header and summary fixed", 1, 3, true, false, 1},
        {"the first header a title", 2, 0, false, false, 0},
        {"the last sub-group rows fixed", 1, 3, false, true, 1},
        {"the last sub-group and group summaries fixed", 1, 3, true, true, 1},
        {"the first header and sub-header titles", 3, 1, true, true, 0},
    };
    for (const Case& K : Cases)
        for (bool SubFirst : {false, true}) {
            if (SubFirst && !K.Sub)
                continue;
            SCOPED_TRACE(std::string(K.Name) + (SubFirst ? ", SubUnGroup first" : ""));
            MakeGrid({{"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "3"}, {"c1", "C", "4"}}, 4);
            const auto Before = Cells();
            G->Grouping()->Summary = K.Summary;
            G->Group(2);
            if (K.Sub)
                G->SubGroup(2); // every row a sub-group of its own
            G->SetFixedRows(K.Titles);
            G->SetFixedFooters(K.Footers);
            if (SubFirst) {
                G->SubUnGroup(2);
                EXPECT_TRUE(G->SubGroupColumns().empty());
            }
            G->UnGroup();
            EXPECT_EQ(G->GroupColumn(), -1);
            EXPECT_EQ(Cells(), Before);
            EXPECT_EQ(G->FixedRows(), 1);
            EXPECT_EQ(G->FixedFooters(), K.WantFooters);
            G->Free();
        }
}

// A row the program adds at the end of a grouped grid takes the last group's value, also when it
// is made a fixed footer before UnGroup: a footer row stands in no group, yet the value it took
// as a row of that group is its own (it was emptied, as a row in no group).
TEST_F(GroupingEdgesTest, RowAddedWhileGroupedAndMadeAFooterKeepsItsGroupsValue)
{
    for (bool Footer : {false, true}) {
        SCOPED_TRACE(Footer ? "made a footer" : "a data row");
        MakeGrid({{"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "3"}, {"c1", "C", "4"}}, 4);
        G->Group(2);
        G->InsertRows(G->RowCount(), 1);
        G->SetCells(0, G->RowCount() - 1, "r5");
        G->SetCells(1, G->RowCount() - 1, "c2");
        if (Footer)
            G->SetFixedFooters(1);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        ASSERT_EQ(G->Cells(0, G->RowCount() - 1), "r5");
        EXPECT_EQ(G->Cells(2, G->RowCount() - 1), "C");
        G->Free();
    }
}

// RemoveDuplicates by a sub-grouped column goes by the rows' own values, which the sub-group
// only shows in its sub-headers: no row is taken for a duplicate because its cell shows empty,
// and every value keeps a row.
TEST_F(GroupingEdgesTest, RemoveDuplicatesBySubGroupedColumnKeepsEveryValue)
{
    for (bool Summary : {false, true}) {
        SCOPED_TRACE(Summary ? "with summaries" : "without summaries");
        MakeGrid({{"a1", "A", "s1", "1"},
                  {"a2", "A", "s1", "2"},
                  {"a3", "A", "s2", "3"},
                  {"b1", "B", "s1", "4"},
                  {"b2", "B", "s2", "5"},
                  {"b3", "B", "s3", "6"}},
                 5);
        G->Grouping()->Summary = Summary;
        G->Group(2);
        G->SubGroup(2); // "h3"
        ASSERT_EQ(G->Cells(2, 0), "h3");
        G->RemoveDuplicates(2, true);
        for (Integer C : G->SubGroupColumns())
            G->SubUnGroup(C);
        G->UnGroup();
        std::set<std::string> Values;
        Integer Rows = 0;
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (!G->Cells(0, R).empty()) {
                ++Rows;
                Values.insert(G->Cells(3, R));
            }
        EXPECT_EQ(Values, (std::set<std::string>{"s1", "s2", "s3"}));
        EXPECT_GE(Rows, 3);
        G->Free();
    }
}

// A grid streamed out while a group is contracted or a row inside a group is hidden reads back
// with nodes that span the rows written: contracting every node of the grid read shows the same
// node rows as contracting those of the grid written, no node swallowing the next group. A grouped
// grid is written plain, so the grid read is grouped the same way before the two are compared.
TEST_F(GroupingEdgesTest, StreamedGroupsWithHiddenRowsKeepTheirOwnSpans)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
        std::function<void(TDidAririzEvar*)> Regroup = [](TDidAririzEvar*) {};
    };
    auto GroupAgain = [](TDidAririzEvar* X) { X->Group(2); };
    const Case Cases[] = {
        {"grouped, first group contracted",
         [](TDidAririzEvar* G) {
             G->Group(2);
             G->ContractNode(1);
         },
         GroupAgain},
        {"grouped, a row of the first group hidden",
         [](TDidAririzEvar* G) {
             G->Group(2);
             G->HideRow(2);
         },
         GroupAgain},
        {"grouped with summaries, first group contracted",
         [](TDidAririzEvar* G) {
             G->Grouping()->Summary = true;
             G->Group(2);
             G->ContractNode(1);
         },
         [](TDidAririzEvar* X) {
             X->Grouping()->Summary = true;
             X->Group(2);
         }},
        {"program's nodes, first one contracted",
         [](TDidAririzEvar* G) {
             G->AddNode(1, 3);
             G->AddNode(4, 3);
             G->ContractNode(1);
         }},
    };
    const std::vector<std::vector<std::string>> Data = {{"a1", "A", "s1", "3"}, {"a2", "A", "s1", "1"},
                                                        {"a3", "A", "s2", "2"}, {"b1", "B", "s1", "9"},
                                                        {"b2", "B", "s2", "7"}, {"c1", "C", "s3", "8"}};
    // The node rows shown once every node is contracted: "first cell|second cell".
    auto NodeRows = [](TDidAririzEvar* X) {
        X->ContractAll();
        std::vector<std::string> V;
        for (Integer R = X->FixedRows(); R < X->RowCount(); ++R)
            if (X->IsNode(R))
                V.push_back(X->Cells(0, R) + "|" + X->Cells(1, R));
        return V;
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid(Data, 5);
        K.Do(G);
        TStringStream S;
        G->SaveToBinStream(&S);
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 2, 2);
        S.SetPosition(0);
        B->LoadFromBinStream(&S);
        K.Regroup(B);
        EXPECT_EQ(NodeRows(B), NodeRows(G));
        B->Free();
        G->Free();
    }
}

// Rows cut off by a smaller row count and brought back by a larger one while grouped: after
// UnGroup a row keeps its own value of the grouped column (or comes back empty as a new row), and
// no header row Group made stays behind as a data row.
TEST_F(GroupingEdgesTest, RowCountShrunkAndGrownWhileGroupedKeepsEachRowsValue)
{
    const std::vector<std::vector<std::string>> Data = {{"a1", "A", "s1", "3"}, {"a2", "A", "s1", "1"},
                                                        {"a3", "A", "s2", "2"}, {"b1", "B", "s1", "9"},
                                                        {"b2", "B", "s2", "7"}, {"c1", "C", "s3", "8"}};
    for (bool Sub : {false, true})
        for (Integer Keep : {3, 5}) {
            SCOPED_TRACE(std::string(Sub ? "sub-grouped" : "grouped") + ", row count " +
                         std::to_string(Keep));
            MakeGrid(Data, 5);
            G->Group(2);
            if (Sub)
                G->SubGroup(2);
            const Integer N = G->RowCount();
            G->SetRowCount(Keep);
            G->SetRowCount(N);
            try {
                for (Integer C : G->SubGroupColumns())
                    G->SubUnGroup(C);
                G->UnGroup();
            } catch (const std::exception& E) {
                ADD_FAILURE() << "threw " << E.what();
            }
            ASSERT_EQ(G->Cells(2, 0), "h2");
            for (Integer R = 1; R < G->RowCount(); ++R) {
                const std::string Id = G->Cells(0, R);
                if (Id.empty()) {
                    for (Integer C = 1; C < G->ColCount(); ++C)
                        EXPECT_EQ(G->Cells(C, R), "") << "row " << R << " holds no user row";
                    continue;
                }
                const auto& Row = Data[static_cast<size_t>(std::stoi(Id.substr(1))) - 1];
                EXPECT_EQ(G->Cells(2, R), Row[1]) << Id;
                EXPECT_EQ(G->Cells(3, R), Row[2]) << Id;
            }
            G->Free();
        }
}

// A row of a group hidden by hand or by a filter: each group's figures go over its own shown rows
// (the count over all its data rows) and never reach into the next group, whose figures stay its
// own; with summaries a hidden summary row still takes its group's figure.
TEST_F(GroupingEdgesTest, GroupFiguresWithHiddenRowsStayInTheirGroup)
{
    struct Case {
        const char* Name;
        bool Summary;
        std::function<void(TDidAririzEvar*)> Hide;
    };
    const auto HideA2 = [](TDidAririzEvar* G) { G->HideRow(3); }; // header, a1, a2
    const auto FilterA2 = [](TDidAririzEvar* G) {
        TFilterData* F = G->Filter()->Add();
        F->Column = 0;
        F->Condition = "!r2"; // every row but a2 (the rows grouping made hold no id)
        G->ApplyFilter();
    };
    const Case Cases[] = {{"hidden by hand", false, HideA2},
                          {"hidden by hand, summaries", true, HideA2},
                          {"filtered", false, FilterA2},
                          {"filtered, summaries", true, FilterA2}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid({{"a1", "A", "1"}, {"a2", "A", "2"}, {"a3", "A", "4"}, {"b1", "B", "8"}, {"b2", "B", "16"}},
                 4);
        G->Grouping()->Summary = K.Summary;
        G->Group(2);
        K.Hide(G);
        ASSERT_EQ(G->NumHiddenRows(), 1);
        // The row of each group's figure: its summary row, else its header row.
        auto Figures = [&] {
            std::vector<std::string> V;
            for (Integer R = 0; R < G->TotalRowCount(); ++R) {
                const Integer D = G->IsHiddenRow(R) ? -1 : G->DisplRowIndex(R);
                const bool Target = K.Summary ? D >= 0 && G->IsSummary(D) : D >= 0 && G->IsNode(D);
                if (Target)
                    V.push_back(G->GetCellsEx(2, R));
            }
            return V;
        };
        G->GroupSum(2);
        EXPECT_EQ(Figures(), (std::vector<std::string>{"5.00", "24.00"}));
        G->GroupAvg(2);
        EXPECT_EQ(Figures(), (std::vector<std::string>{"2.50", "12.00"}));
        G->GroupMax(2);
        EXPECT_EQ(Figures(), (std::vector<std::string>{"4.00", "16.00"}));
        G->GroupMin(2);
        EXPECT_EQ(Figures(), (std::vector<std::string>{"1.00", "8.00"}));
        G->GroupCount(2);
        EXPECT_EQ(Figures(), (std::vector<std::string>{"3", "2"}));
        std::vector<std::string> Ranges;
        G->OnGroupCalc = [&](TObject*, Integer, Integer From, Integer To, Double& Res) {
            Ranges.push_back(G->Cells(1, From) + ".." + G->Cells(1, To));
            Res = 0;
        };
        G->GroupCustomCalc(2);
        EXPECT_EQ(Ranges, (std::vector<std::string>{"a1..a3", "b1..b2"}));
        G->OnGroupCalc = nullptr;
        G->Free();
    }
}

// A node the program put on a data row of a grouped grid covers its own rows through a row moved
// inside the group: the moved row leaves the node's span when it lands outside it and joins it
// when it lands between the node's row and the last row it covers; contracting the node then
// hides exactly the rows it covers.
TEST_F(GroupingEdgesTest, ProgramNodeSpanFollowsARowMovedInsideTheGroup)
{
    // Display rows while grouped: 1 the header of A, 2 r1 .. 6 r5.
    struct Case {
        const char* Name;
        Integer Node, Span, From, To;
        std::vector<std::string> Hidden; // ids the contracted node hides
    };
    const Case Cases[] = {
        {"a covered row moves out below the next row", 2, 2, 3, 4, {}},
        {"a row moves in between the node and its rows", 2, 2, 5, 3, {"r4", "r2"}},
        {"a covered row moves inside the span", 2, 3, 3, 4, {"r3", "r2"}},
        {"a row from above the node moves in below it", 4, 2, 2, 4, {"r1", "r4"}},
        {"a row from below moves to right after the span", 2, 2, 6, 4, {"r2"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid({{"a1", "A"}, {"a2", "A"}, {"a3", "A"}, {"a4", "A"}, {"a5", "A"}}, 3);
        G->Group(2);
        ASSERT_EQ(G->RowCount(), 7);
        G->AddNode(K.Node, K.Span);
        const std::string NodeId = G->Cells(0, K.Node);
        G->MoveRow(K.From, K.To);
        Integer Node = -1;
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (G->Cells(0, R) == NodeId)
                Node = R;
        ASSERT_TRUE(G->IsNode(Node));
        G->ContractNode(G->RealRowIndex(Node));
        std::vector<std::string> Hidden;
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            if (G->IsHiddenRow(R))
                Hidden.push_back(G->GetCellsEx(0, R));
        EXPECT_EQ(Hidden, K.Hidden);
        G->ExpandNode(G->RealRowIndex(Node));
        // Each row's node level counts the nodes covering it: the group's header and the node.
        for (Integer R = 2; R < G->RowCount(); ++R) {
            const bool Covered = R > Node && R <= Node + static_cast<Integer>(K.Hidden.size());
            EXPECT_EQ(G->GetCellProperties(0, R)->NodeLevel(), R == Node || Covered ? 2 : 1)
                << G->Cells(0, R);
        }
        G->UnGroup();
        for (Integer R = 1; R < G->RowCount(); ++R)
            EXPECT_EQ(G->Cells(2, R), "A") << G->Cells(0, R);
        G->Free();
    }
}

// Cells of a block merged over the grouped column (its base cell in the column, before it or
// after it) keep their looks through Group and UnGroup: every cell's colour, gradient end and
// font colour, the block's and those of the cells under it, are those of the same grid never
// grouped, with the block in place and once split again.
TEST_F(GroupingEdgesTest, LooksOfABlockOverTheGroupedColumnComeBackAtUnGroup)
{
    struct Case {
        const char* Name;
        Integer Col, Row, Cols, Rows; // the block
    };
    const Case Cases[] = {
        {"base cell in the grouped column", 2, 2, 2, 2},
        {"base cell before the grouped column", 1, 1, 2, 1},
        {"block across the grouped column", 1, 3, 3, 2},
    };
    auto Looks = [](TDidAririzEvar* G) {
        std::vector<std::string> V;
        for (Integer R = 1; R < G->RowCount(); ++R)
            for (Integer C = 1; C < G->ColCount(); ++C)
                V.push_back(std::to_string(C) + "," + std::to_string(R) + ": " +
                            std::to_string(G->GetColors(C, R)) + " " + std::to_string(G->GetColorsTo(C, R)) +
                            " " + std::to_string(G->GetFontColors(C, R)));
        return V;
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        std::vector<std::string> Want[2], Have[2];
        for (bool Grouped : {false, true}) {
            MakeGrid({{"a", "A", "x"}, {"b", "A", "y"}, {"c", "A", "z"}, {"d", "B", "w"}, {"e", "B", "v"}},
                     5);
            Integer N = 0;
            for (Integer R = 1; R < G->RowCount(); ++R)
                for (Integer C = 1; C < G->ColCount(); ++C) {
                    G->SetColors(C, R, static_cast<TColor>(0x100 + ++N));
                    G->SetColorsTo(C, R, static_cast<TColor>(0x200 + N));
                    G->SetFontColors(C, R, static_cast<TColor>(0x300 + N));
                }
            G->MergeCells(K.Col, K.Row, K.Cols, K.Rows);
            if (Grouped) {
                G->Group(2);
                G->UnGroup();
            }
            auto& Into = Grouped ? Have : Want;
            Into[0] = Looks(G);
            G->SplitCells(K.Col, K.Row);
            Into[1] = Looks(G);
            G->Free();
        }
        EXPECT_EQ(Have[0], Want[0]);
        EXPECT_EQ(Have[1], Want[1]);
    }
}

// A cell of the grouped column gets its look back at UnGroup whatever stands over its place by
// then: a block merged while grouped over the columns on both sides of the place (the cell comes
// back inside it, with its colour and its check box), or a block the cell stood in at Group; its
// row shown or hidden at UnGroup.
TEST_F(GroupingEdgesTest, GroupedColumnsCellLookComesBackUnderABlockOrInAHiddenRow)
{
    struct Case {
        const char* Name;
        bool BlockBefore;   // b's cell of h2 in a block over h2..h3 of rows b and c at Group
        bool BlockWhile;    // a block over h1 and h3 of rows b and c merged while grouped
        bool SplitWhile;    // the block of Group's time split while grouped
        bool HideAtUnGroup; // row b hidden at UnGroup
    };
    const Case Cases[] = {
        {"a block over the place, shown", false, true, false, false},
        {"a block over the place, hidden", false, true, false, true},
        {"in a block at Group, hidden", true, false, false, true},
        {"in a block at Group split while grouped, hidden", true, false, true, true},
        {"in a block at Group, a block over the place too, hidden", true, true, false, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid({{"a", "A", "x"}, {"b", "A", "y"}, {"c", "A", "z"}, {"d", "B", "w"}}, 4);
        G->SetColors(2, 2, clRed);
        if (!K.BlockBefore)
            G->AddCheckBox(2, 2, true, false);
        if (K.BlockBefore)
            G->MergeCells(2, 2, 2, 2);
        G->Group(2);
        // Display rows: 1 header A, 2 a, 3 b, 4 c, 5 header B, 6 d; columns 0, h1, h3.
        ASSERT_EQ(G->Cells(0, 3), "r2");
        if (K.SplitWhile)
            G->SplitCells(2, 3);
        if (K.BlockWhile) {
            if (K.BlockBefore)
                G->SplitCells(2, 3);
            G->MergeCells(1, 3, 2, 2);
            ASSERT_TRUE(G->IsMergedCell(1, 3));
        }
        if (K.HideAtUnGroup)
            G->HideRow(3);
        G->UnGroup();
        G->UnHideRowsAll();
        ASSERT_EQ(G->Cells(2, 0), "h2");
        for (Integer R = 1; R < G->RowCount(); ++R)
            for (Integer C = 1; C < G->ColCount(); ++C)
                if (G->IsMergedCell(C, R) && G->IsBaseCell(C, R))
                    G->SplitCells(C, R);
        ASSERT_EQ(G->Cells(0, 2), "r2");
        EXPECT_EQ(G->Cells(2, 2), "A");
        EXPECT_EQ(G->GetColors(2, 2), clRed);
        if (!K.BlockBefore) {
            bool State = false;
            EXPECT_TRUE(G->HasCheckBox(2, 2));
            EXPECT_TRUE(G->GetCheckBoxState(2, 2, State) && State);
        }
        EXPECT_NE(G->GetColors(2, 3), clRed) << "c's cell keeps its own look";
        G->Free();
    }
}

// A grouped (or sub-grouped) grid copied into another, whole or its cells alone, is refused
// before anything changes: its cells hold the rows grouping made and lack the grouped column,
// not the user's data. Both grids stay as they were; ungrouped, the same grid copies whole.
TEST_F(GroupingEdgesTest, GroupedGridIsNotCopiedIntoAnother)
{
    for (bool Whole : {false, true})
        for (bool Sub : {false, true}) {
            SCOPED_TRACE(std::string(Whole ? "Assign" : "AssignCells") + (Sub ? ", sub-grouped" : ""));
            MakeGrid({{"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "3"}}, 4);
            TDidAririzEvar* Source = G;
            const std::vector<std::string> Own = Cells();
            Source->Group(2);
            if (Sub)
                Source->SubGroup(2);
            const std::vector<std::string> SourceGrouped = Cells();
            MakeGrid({{"t1", "T", "9"}, {"t2", "T", "8"}, {"t3", "U", "7"}}, 4);
            const std::vector<std::string> Target = Cells();
            EXPECT_THROW(Whole ? G->Assign(Source) : G->AssignCells(Source), ERudUvudError);
            EXPECT_EQ(Cells(), Target);
            TDidAririzEvar* T = G;
            G = Source;
            EXPECT_EQ(Cells(), SourceGrouped);
            Source->UnGroup();
            EXPECT_EQ(Cells(), Own);
            Whole ? T->Assign(Source) : T->AssignCells(Source);
            G = T;
            EXPECT_EQ(Cells(), Own);
            Source->Free();
            T->Free();
        }
}

// The text of a group's or a sub-group's header, changed while grouped by any path that writes a
// cell (a typed edit, Replace, the program, a data check box, undo and redo), is the group's new
// value: the rows of that group that held the old one hold it once the grouping ends. A figure
// written over a group header's text is no such change: the rows keep their own values.
TEST_F(GroupingEdgesTest, HeaderTextChangedWhileGroupedComesBackInItsRows)
{
    enum THow { hTyped, hReplaced, hProgram, hCheckBox, hUndone, hRedone, hFigure };
    // Where the header is: a group's (0), a sub-group's by a middle column, its text in the
    // column after (1), a sub-group's by the last column, its text in that column (2).
    struct Place {
        const char* Name;
        Integer SubCol, TextCol, OwnCol; // OwnCol: where the rows' value is once ungrouped
        const char* Old;
    };
    const Place Places[] = {{"group header", -1, 1, 2, "B"},
                            {"sub-group header", 2, 3, 3, "z"},
                            {"sub-group header by the last column", 3, 3, 4, "s"}};
    struct Case {
        const char* Name;
        THow How;
        bool Taken; // the rows end with the header's new text (else with their old value)
    };
    const Case Cases[] = {
        {"typed", hTyped, true},
        {"replaced", hReplaced, true},
        {"by the program", hProgram, true},
        {"check box", hCheckBox, true},
        {"typed, undone", hUndone, false},
        {"typed, undone, redone", hRedone, true},
        {"figure", hFigure, false},
    };
    for (const bool Merge : {false, true})
        for (const Place& P : Places)
            for (const Case& K : Cases) {
                if (K.How == hFigure && P.SubCol >= 0)
                    continue; // figures go into group rows only
                SCOPED_TRACE(std::string(P.Name) + ", " + K.Name + (Merge ? ", merged headers" : ""));
                // Column 2 is grouped; "x".."z" and "p".."s" are then columns 2 and 3.
                MakeGrid(
                    {{"a", "A", "x", "p"}, {"b", "A", "y", "q"}, {"c", "B", "z", "s"}, {"d", "B", "z", "s"}},
                    5);
                G->SetOptions(G->Options() + TGridOptions{goEditing});
                G->Grouping()->MergeHeader = Merge;
                auto* U = New<TRudUvudUndoRedo>(Form);
                G->SetUndoRedo(U);
                G->Group(2);
                if (P.SubCol >= 0)
                    G->SubGroup(P.SubCol);
                Integer At = -1;
                for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
                    if (G->IsNode(R) && G->Cells(P.TextCol, R) == P.Old)
                        At = R;
                ASSERT_GE(At, 0);
                auto Type = [&] {
                    G->SetFocus();
                    G->GotoCell(P.TextCol, At);
                    ASSERT_EQ(G->Row(), At);
                    uitest::PressKey(VK_F2);
                    ASSERT_TRUE(G->Editing().Active);
                    SendMessage(GetFocus(), EM_SETSEL, 0, -1);
                    uitest::TypeText("Q");
                    uitest::PressKey(VK_RETURN);
                    uitest::PumpUntilIdle();
                };
                std::string New = "Q";
                switch (K.How) {
                case hTyped:
                    Type();
                    break;
                case hReplaced:
                    G->Replace(P.Old, "Q", TFindParams{fnMatchFull});
                    break;
                case hProgram:
                    G->SetCells(P.TextCol, At, "Q");
                    break;
                case hCheckBox:
                    G->AddCheckBox(P.TextCol, At, false, true);
                    G->ToggleCheckBox(P.TextCol, At);
                    New = G->Cells(P.TextCol, At);
                    ASSERT_NE(New, P.Old);
                    break;
                case hUndone:
                case hRedone:
                    Type();
                    ASSERT_TRUE(U->CanUndo());
                    U->Undo();
                    if (K.How == hRedone)
                        U->Redo();
                    break;
                case hFigure:
                    G->GroupSum(1);
                    New = G->Cells(P.TextCol, At);
                    ASSERT_NE(New, P.Old);
                    break;
                }
                if (HasFatalFailure())
                    return;
                ASSERT_EQ(G->Cells(P.TextCol, At), K.How == hUndone ? P.Old : New);
                if (P.SubCol >= 0)
                    G->SubUnGroup(P.SubCol);
                G->UnGroup();
                // Rows 3 and 4 ("c" and "d") make up the group whose header changed.
                const std::string Want = K.Taken ? New : P.Old;
                EXPECT_EQ(G->Cells(P.OwnCol, 3), Want);
                EXPECT_EQ(G->Cells(P.OwnCol, 4), Want);
                // The other group's rows keep theirs.
                EXPECT_EQ(G->Cells(P.OwnCol, 1), P.SubCol < 0 ? "A" : P.SubCol == 2 ? "x" : "p");
                G->SetUndoRedo(nullptr);
                G->Free();
                U->Free();
            }
}

// A sub-group's header shows the value its rows share, whichever column is sub-grouped: by the
// last column too, whose rows' cells are emptied while the sub-group stands.
TEST_F(GroupingEdgesTest, SubGroupHeadersShowTheirValueByAnyColumn)
{
    const std::vector<std::vector<std::string>> Data = {
        {"a", "A", "x", "p"}, {"b", "A", "y", "p"}, {"c", "B", "y", "q"}};
    for (const Integer Cols : {5, 4}) {
        // Grouped by column 2, the grid shows Cols - 1 columns; the sub-grouped one is the last
        // but one (5) or the last (4).
        SCOPED_TRACE(Cols);
        std::vector<std::vector<std::string>> D = Data;
        for (auto& Row : D)
            Row.resize(static_cast<size_t>(Cols) - 1);
        MakeGrid(D, Cols);
        G->Group(2);
        const Integer SubCol = 2; // "x", "y"
        G->SubGroup(SubCol);
        std::vector<std::string> Shown;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R) {
            if (!G->IsNode(R) || G->GetNodeLevel(R) < 2)
                continue; // group headers and data rows
            std::string Line;
            for (Integer C = 1; C < G->ColCount(); ++C)
                Line += G->Cells(C, R);
            Shown.push_back(Line);
        }
        EXPECT_EQ(Shown, (std::vector<std::string>{"x", "y", "y"}));
        G->SubUnGroup(SubCol);
        G->UnGroup();
        EXPECT_EQ(Cells(), (std::vector<std::string>{Cols == 5 ? "h0|h1|h2|h3|h4" : "h0|h1|h2|h3",
                                                     Cols == 5 ? "r1|a|A|x|p" : "r1|a|A|x",
                                                     Cols == 5 ? "r2|b|A|y|p" : "r2|b|A|y",
                                                     Cols == 5 ? "r3|c|B|y|q" : "r3|c|B|y"}));
        G->Free();
    }
}

// A group's or sub-group's header text typed while grouped is given to the group's rows when the
// grouping ends; undoing that typing afterwards (or redoing it once undone) reaches those rows:
// the step is not spent on a header row that is gone while the rows keep the other text.
TEST_F(GroupingEdgesTest, HeaderTextChangeUndoneOrRedoneAfterTheGroupingEnds)
{
    enum TAfter { aUnGroup, aGroupAgain, aSubUnGroup, aSubUnGroupAndUnGroup };
    struct Case {
        const char* Name;
        bool Sub;       // the header of a sub-group by column h3 (else of the group by h2)
        bool UndoFirst; // undone while grouped, redone after (else undone after)
        TAfter After;
        const char* Want; // the rows' value of the column after the undo or redo
    };
    const Case Cases[] = {
        {"group header, undone after UnGroup", false, false, aUnGroup, "B"},
        {"group header, undone after grouping again", false, false, aGroupAgain, "B"},
        {"group header, undone while grouped, redone after UnGroup", false, true, aUnGroup, "Q"},
        {"group header, undone while grouped, redone after grouping again", false, true, aGroupAgain, "Q"},
        {"sub-group header, undone after SubUnGroup", true, false, aSubUnGroup, "z"},
        {"sub-group header, undone after SubUnGroup and UnGroup", true, false, aSubUnGroupAndUnGroup, "z"},
        {"sub-group header, undone while grouped, redone after SubUnGroup", true, true, aSubUnGroup, "Q"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid({{"a", "A", "x", "p"}, {"b", "A", "y", "q"}, {"c", "B", "z", "s"}, {"d", "B", "z", "s"}}, 5);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->Group(2);
        if (K.Sub)
            G->SubGroup(2); // by h3, its header text in the column after (h4's place)
        // Grouped: display columns 0 h0, 1 h1, 2 h3, 3 h4; a group header shows its text in
        // column 1, a sub-group header in column 3.
        const Integer TextCol = K.Sub ? 3 : 1;
        const std::string Old = K.Sub ? "z" : "B";
        Integer At = -1;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
            if (G->IsNode(R) && G->Cells(TextCol, R) == Old)
                At = R;
        ASSERT_GE(At, 0);
        G->SetFocus();
        G->GotoCell(TextCol, At);
        uitest::PressKey(VK_F2);
        ASSERT_TRUE(G->Editing().Active);
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText("Q");
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        ASSERT_EQ(G->Cells(TextCol, At), "Q");
        if (K.UndoFirst)
            U->Undo();
        switch (K.After) {
        case aUnGroup:
            G->UnGroup();
            break;
        case aGroupAgain:
            G->UnGroup();
            G->Group(2);
            break;
        case aSubUnGroup:
            G->SubUnGroup(2);
            break;
        case aSubUnGroupAndUnGroup:
            G->SubUnGroup(2);
            G->UnGroup();
            break;
        }
        if (K.UndoFirst)
            U->Redo();
        else
            U->Undo();
        // Grouped again: the header over rows c and d shows the value they hold now.
        if (K.After == aGroupAgain)
            for (Integer R = G->FixedRows(); R + 1 < G->RowCount(); ++R)
                if (G->IsNode(R) && G->Cells(0, R + 1) == "r3")
                    EXPECT_EQ(G->Cells(1, R), K.Want) << "the header over c and d";
        if (G->GroupColumn() != -1) {
            G->SubUnGroup(2);
            G->UnGroup();
        }
        // Rows 3 and 4 ("c" and "d") make up the group whose header was typed; h2 is column 2
        // and h3 column 3 again.
        const Integer OwnCol = K.Sub ? 3 : 2;
        EXPECT_EQ(G->Cells(OwnCol, 3), K.Want);
        EXPECT_EQ(G->Cells(OwnCol, 4), K.Want);
        EXPECT_EQ(G->Cells(OwnCol, 1), K.Sub ? "x" : "A");
        G->SetUndoRedo(nullptr);
        G->Free();
        U->Free();
    }
}

// A sub-group's header text changed while it stands is given at SubUnGroup to every row of the
// sub-group that held the old value, as a group's is at UnGroup: a row of it hidden (by hand or
// by a filter) when the sub-group was made, shown again or not, takes the new text too.
TEST_F(GroupingEdgesTest, SubGroupHeaderTextReachesItsHiddenRows)
{
    enum THide { hByHand, hByFilter };
    struct Case {
        const char* Name;
        bool Sub; // the header of a sub-group by h3 (else of the group by h2, hidden before Group)
        THide Hide;
        bool ShownFirst; // shown again before the grouping ends
    };
    const Case Cases[] = {
        {"group, row hidden by hand", false, hByHand, false},
        {"sub-group, row hidden by hand", true, hByHand, false},
        {"sub-group, row hidden by hand, shown again first", true, hByHand, true},
        {"sub-group, row hidden by a filter", true, hByFilter, false},
        {"sub-group, row hidden by a filter, shown again first", true, hByFilter, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // r3, r4 and r5 share "B" in h2 and "z" in h3; r4 is hidden.
        MakeGrid({{"a", "A", "x", "1"},
                  {"b", "A", "y", "2"},
                  {"c", "B", "z", "3"},
                  {"d", "B", "z", "4"},
                  {"e", "B", "z", "5"}},
                 5);
        auto Hide = [&] {
            if (K.Hide == hByHand) {
                for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
                    if (G->Cells(0, R) == "r4")
                        G->HideRow(R);
            } else {
                TFilterData* F = G->Filter()->Add();
                F->Column = 0;
                F->Condition = "!r4";
                G->ApplyFilter();
            }
        };
        auto Show = [&] {
            if (K.Hide == hByHand)
                G->UnHideRowsAll();
            else
                G->RemoveLastFilter();
        };
        if (!K.Sub)
            Hide();
        G->Group(2);
        if (K.Sub) {
            Hide();
            G->SubGroup(2); // by h3; a sub-header shows its text in the column after
        }
        const Integer TextCol = K.Sub ? 3 : 1;
        const std::string Old = K.Sub ? "z" : "B";
        Integer At = -1;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
            if (G->IsNode(R) && G->Cells(TextCol, R) == Old)
                At = R;
        ASSERT_GE(At, 0);
        G->SetCells(TextCol, At, "Q");
        if (K.ShownFirst)
            Show();
        if (K.Sub)
            G->SubUnGroup(2);
        G->UnGroup();
        if (!K.ShownFirst)
            Show();
        ASSERT_EQ(G->RowCount(), 6);
        const Integer OwnCol = K.Sub ? 3 : 2;
        for (Integer R = 3; R <= 5; ++R)
            EXPECT_EQ(G->Cells(OwnCol, R), "Q") << "row " << G->Cells(0, R);
        EXPECT_EQ(G->Cells(OwnCol, 1), K.Sub ? "x" : "A");
        G->Free();
    }
}

// A row the program inserts inside a sub-group while it stands takes the sub-group's value of
// its column at SubUnGroup, as a row inserted inside a group takes the group's value at UnGroup.
TEST_F(GroupingEdgesTest, RowInsertedInsideASubGroupTakesItsValue)
{
    struct Case {
        const char* Name;
        bool Sub;           // a sub-group by h3 stands (else the group by h2 alone)
        const char* Before; // the id of the row the new one is inserted above
        bool SubUnGroupFirst;
    };
    const Case Cases[] = {
        {"group", false, "r4", false},
        {"sub-group, inside it", true, "r4", true},
        {"sub-group, inside it, ended by UnGroup", true, "r4", false},
        {"sub-group, inside it, above its last row", true, "r5", true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // r3, r4 and r5 share "B" in h2 and "z" in h3.
        MakeGrid({{"a", "A", "x", "1"},
                  {"b", "A", "y", "2"},
                  {"c", "B", "z", "3"},
                  {"d", "B", "z", "4"},
                  {"e", "B", "z", "5"}},
                 5);
        G->Group(2);
        if (K.Sub)
            G->SubGroup(2);
        Integer At = -1;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
            if (G->Cells(0, R) == K.Before)
                At = R;
        ASSERT_GE(At, 0);
        G->InsertRows(At, 1);
        G->SetCells(0, At, "new");
        if (K.Sub && K.SubUnGroupFirst)
            G->SubUnGroup(2);
        G->UnGroup();
        Integer New = -1;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
            if (G->Cells(0, R) == "new")
                New = R;
        ASSERT_GE(New, 0);
        EXPECT_EQ(G->Cells(2, New), "B");
        EXPECT_EQ(G->Cells(3, New), K.Sub ? "z" : "");
        G->Free();
    }
}

// A paste into a grouped grid, generated: tab-separated text or the grid's own cell format,
// written over the cells or opening a row for each line, at any cell (over group and sub-group
// headers and summaries, next to hidden rows, in the column that stands at the grouped column's
// place). A row grouping made takes no field; every other field lands in the data row and column
// it is aimed at. After UnGroup every prior cell and every pasted field is where it belongs, and
// each row the paste opened holds the value of the group (and sub-group) it stands in.
// GROUPED_PASTE_CASES sets the number of cases, GROUPED_PASTE_SEED the first.
TEST_F(GroupingEdgesTest, PasteIntoAGroupedGridConservesEveryCell)
{
    const char* E = std::getenv("GROUPED_PASTE_CASES");
    const int Count = E ? std::atoi(E) : 120;
    const char* F = std::getenv("GROUPED_PASTE_SEED");
    const int First = F ? std::atoi(F) : 1;
    constexpr Integer Cols = 6, DataRows = 12;
    // Besides the generated seeds, one that met a group whose rows are all hidden: rows opened
    // after it show its header again, above the row the first line is meant for.
    std::vector<int> Seeds;
    for (int Seed = First; Seed < First + Count; ++Seed)
        Seeds.push_back(Seed);
    if (!E && !F)
        Seeds.push_back(1284);
    for (const int Seed : Seeds) {
        std::mt19937 Rnd(static_cast<unsigned>(Seed));
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rnd() % static_cast<unsigned>(N)); };
        // Runs of equal values of several lengths in columns 1 to 3, values of their own after.
        std::vector<std::vector<std::string>> Data;
        for (Integer R = 0; R < DataRows; ++R)
            Data.push_back({"a" + std::to_string(R / 3), "b" + std::to_string(R / 2),
                            "c" + std::to_string(R / 4), "d" + std::to_string(R), "e" + std::to_string(R)});
        MakeGrid(Data, Cols);
        TDidAririzEvar* Source = nullptr;
        TNavigation& Nav = *G->Navigation();
        Nav.AllowClipboardAlways = true;
        Nav.AllowSmartClipboard = false;
        Nav.AllowClipboardRowGrow = false;
        Nav.AllowClipboardColGrow = false;
        const bool Stream = Pick(2), Insert = Pick(2);
        Nav.AllowFmtClipboard = Stream;
        Nav.ClipboardPasteAction = Insert ? paInsert : paReplace;
        G->Grouping()->Summary = Pick(2);
        G->Grouping()->MergeHeader = Pick(2);
        std::string Trail = "seed " + std::to_string(Seed) + (Stream ? ": cells" : ": text") +
                            (Insert ? " inserted" : " over") + (G->Grouping()->Summary ? ", summaries" : "") +
                            (G->Grouping()->MergeHeader ? ", merged headers" : "");
        auto HideSome = [&] {
            for (Integer K = Pick(3); K > 0 && G->RowCount() > 3; --K) {
                const Integer D = 1 + Pick(G->RowCount() - 1);
                Trail += ", hide " + std::to_string(D);
                G->HideRow(D);
            }
        };
        HideSome();
        const Integer GC = 1 + Pick(3);
        G->Group(GC);
        Trail += ", group " + std::to_string(GC);
        ASSERT_EQ(G->GroupColumn(), GC) << Trail;
        std::set<Integer> GroupKeys, SubKeys; // the rows Group made, and those SubGroup made
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            if (G->GetCellsEx(0, R).empty())
                GroupKeys.insert(G->UndoRealRowKey(R));
        Integer SubTextCol = -1, SC = -1;
        if (Pick(3) == 0) {
            SC = 1 + Pick(G->ColCount() - 1);
            G->SubGroup(SC);
            SubTextCol = SC + 1 < G->ColCount() ? SC + 1 : SC;
            Trail += ", sub-group " + std::to_string(SC);
            for (Integer R = 0; R < G->TotalRowCount(); ++R)
                if (G->GetCellsEx(0, R).empty() && !GroupKeys.count(G->UndoRealRowKey(R)))
                    SubKeys.insert(G->UndoRealRowKey(R));
        }
        HideSome();
        // The grid before the paste: each real row's id ("" for a row grouping made), its group's
        // value and its sub-group's as a row opened right below it would take them, and each
        // column's title (the grouped column is out: its title comes back with it).
        const std::string GroupTitle = "h" + std::to_string(GC);
        const std::string SubTitle = SC >= 0 ? G->GetCellsEx(SC, 0) : "";
        std::vector<std::string> Ids, GroupOf, SubOf;
        {
            std::string Group, Sub;
            for (Integer R = 0; R < G->TotalRowCount(); ++R) {
                const Integer Key = G->UndoRealRowKey(R);
                Ids.push_back(G->GetCellsEx(0, R));
                if (GroupKeys.count(Key)) {
                    Group = G->GetCellsEx(1, R); // a header's value, or a summary's ""
                    Sub.clear();
                } else if (SubKeys.count(Key)) {
                    Sub = G->GetCellsEx(SubTextCol, R);
                }
                GroupOf.push_back(Group);
                SubOf.push_back(Sub);
            }
        }
        std::vector<std::string> Titles;
        for (Integer C = 0; C < G->ColCount(); ++C)
            Titles.push_back(G->GetCellsEx(C, 0));
        // The block and where it goes.
        const Integer H = 1 + Pick(3), W = 1 + Pick(3);
        // A cell picked in a merged header pastes at the block's first cell.
        const Integer PickC = 1 + Pick(G->ColCount() - 1), PickR = 1 + Pick(G->RowCount() - 1);
        G->SetSelection(TGridRect{PickC, PickR, PickC, PickR});
        G->CorrectSelection();
        const Integer At = G->Selection().Top, AtC = G->Selection().Left;
        auto Field = [&](Integer I, Integer J) { return "p" + std::to_string(I) + std::to_string(J); };
        Trail += ", paste " + std::to_string(H) + "x" + std::to_string(W) + " at " + std::to_string(AtC) +
                 "," + std::to_string(At);
        if (Stream) {
            Source = gridtest::NewShownGrid(Form, W + 1, H + 1);
            Source->Navigation()->AllowFmtClipboard = true;
            for (Integer I = 0; I < H; ++I)
                for (Integer J = 0; J < W; ++J)
                    Source->SetCells(J + 1, I + 1, Field(I, J));
            Source->SetSelection(TGridRect{1, 1, W, H});
            Source->CopySelectionToClipboard();
        } else {
            std::string Text;
            for (Integer I = 0; I < H; ++I) {
                for (Integer J = 0; J < W; ++J)
                    Text += (J ? "\t" : "") + Field(I, J);
                Text += "\r\n";
            }
            Clipboard()->SetAsText(Text);
        }
        // What the model says: by row id (or by the place of a row opened), column title -> text.
        std::map<std::string, std::map<std::string, std::string>> Want;
        // Rows opened at a display row go right before its real row, but before a group hidden
        // whole (its header hidden) after the shown row above: they are shown where asked.
        Integer AtReal = At < G->RowCount() ? G->RealRowIndex(At) : G->TotalRowCount();
        if (Insert && At > G->FixedRows())
            for (Integer R = G->RealRowIndex(At - 1) + 1; R < AtReal; ++R)
                if (G->IsHiddenRow(R) &&
                    (GroupKeys.count(G->UndoRealRowKey(R)) || SubKeys.count(G->UndoRealRowKey(R)))) {
                    AtReal = R;
                    break;
                }
        struct TOpened {
            std::map<std::string, std::string> Texts;
        };
        std::vector<TOpened> Opened;
        if (Insert) {
            for (Integer I = 0; I < H; ++I) {
                TOpened O;
                for (Integer J = 0; J < W && AtC + J < G->ColCount(); ++J)
                    O.Texts[Titles[static_cast<size_t>(AtC + J)]] = Field(I, J);
                // It stands in the group (and sub-group) of the row above it.
                O.Texts.emplace(GroupTitle, GroupOf[static_cast<size_t>(AtReal - 1)]);
                if (SC >= 0)
                    O.Texts.emplace(SubTitle, SubOf[static_cast<size_t>(AtReal - 1)]);
                Opened.push_back(O);
            }
        } else {
            for (Integer I = 0; I < H && At + I < G->RowCount(); ++I) {
                const std::string& Id = Ids[static_cast<size_t>(G->RealRowIndex(At + I))];
                if (Id.empty())
                    continue; // a row grouping made takes no field
                for (Integer J = 0; J < W && AtC + J < G->ColCount(); ++J)
                    Want[Id][Titles[static_cast<size_t>(AtC + J)]] = Field(I, J);
            }
        }
        G->PasteSelectionFromClipboard();
        if (Source)
            Source->Free();
        // While grouped, no row grouping made holds a pasted field.
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            if (const Integer Key = G->UndoRealRowKey(R); GroupKeys.count(Key) || SubKeys.count(Key))
                for (Integer C = 0; C < G->TotalColCount(); ++C)
                    ASSERT_NE(G->GetCellsEx(C, R).rfind("p", 0), 0u)
                        << Trail << ": a row grouping made at real row " << R << " took a field";
        if (SC >= 0)
            G->SubUnGroup(SC);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1) << Trail;
        // Every row in its order, the opened ones before the row they were opened above.
        std::vector<std::string> Order;
        for (size_t R = 0; R < Ids.size(); ++R) {
            if (Insert && static_cast<Integer>(R) == AtReal)
                for (size_t K = 0; K < Opened.size(); ++K)
                    Order.push_back("");
            if (R > 0 && Ids[R].empty())
                continue;
            Order.push_back(Ids[R]);
        }
        std::vector<std::string> Has;
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            Has.push_back(G->GetCellsEx(0, R));
        ASSERT_EQ(Has, Order) << Trail;
        std::map<std::string, Integer> ColOf;
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            ColOf[G->GetCellsEx(C, 0)] = C;
        ASSERT_EQ(ColOf.size(), static_cast<size_t>(Cols)) << Trail;
        size_t NextOpened = 0;
        for (Integer R = 1; R < G->TotalRowCount(); ++R) {
            const std::string Id = G->GetCellsEx(0, R);
            for (Integer C = 1; C < Cols; ++C) {
                const std::string Title = "h" + std::to_string(C);
                std::string Expect;
                if (Id.empty()) {
                    const auto& T = Opened[NextOpened].Texts;
                    const auto It = T.find(Title);
                    Expect = It == T.end() ? "" : It->second;
                } else {
                    const auto It = Want[Id].find(Title);
                    Expect = It != Want[Id].end() ? It->second
                                                  : Data[static_cast<size_t>(std::stoi(Id.substr(1)) - 1)]
                                                        [static_cast<size_t>(C - 1)];
                }
                EXPECT_EQ(G->GetCellsEx(ColOf[Title], R), Expect)
                    << Trail << ": " << Title << " of real row " << R << " '" << Id << "'";
            }
            if (Id.empty())
                ++NextOpened;
        }
        G->Free();
        if (HasFailure())
            return;
    }
}

// A grid freed while grouped (and sub-grouped) frees with it what the grouping keeps of the
// grouped column's cells: their records (a check box, a colour) and the looks of cells in merged
// blocks. The sanitizers' leak check of the run holds the test.
TEST_F(GroupingEdgesTest, GridFreedWhileGroupedKeepsNothingBehind)
{
    for (const bool Sub : {false, true}) {
        MakeGrid({{"a", "A", "x"}, {"b", "A", "y"}, {"c", "B", "z"}, {"d", "B", "z"}}, 4);
        G->AddCheckBox(2, 1, true, false);
        G->SetColors(2, 3, clRed);
        G->MergeCells(1, 2, 2, 2); // over the grouped column's cells of rows 2 and 3
        G->Group(2);
        ASSERT_EQ(G->GroupColumn(), 2);
        if (Sub)
            G->SubGroup(2);
        G->Free();
    }
}
