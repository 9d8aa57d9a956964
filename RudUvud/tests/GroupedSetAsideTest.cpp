// Rows a smaller count sets aside while a grid is grouped, and undo of cells they hold: once the
// count is back and the grouping ends, every cell is the user's own.

#include "RudUvud/tests/GroupedGridFixture.h"

#include "RudUvud/core/UndoRedo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class GroupedSetAsideTest : public gridtest::GroupedGridFixture {};

// A cell of the column about to be grouped is cleared (one undo step), the grid is grouped by that
// column and a smaller row count sets the cell's row aside. Undo then must reach the row's kept
// value of the grouped column, as it does when the row stays or the grid is not grouped: once the
// rows are back and the grid ungrouped, the grid is as it was before the clear.
TEST_F(GroupedSetAsideTest, UndoReachesTheGroupedCellOfARowSetAsideWhileGrouped)
{
    struct Case {
        Integer Row;       // the cleared cell's row in column 2
        Integer Keep;      // the smaller row count while grouped
        bool UnGroupFirst; // UnGroup before the rows come back
    };
    const Case Cases[] = {
        {7, 3, false},
        {7, 4, false},
        {4, 2, false},
        {7, 3, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(::testing::Message() << "row " << K.Row << ", count " << K.Keep
                                          << (K.UnGroupFirst ? ", ungrouped before growing" : ""));
        TDidAririzEvar* G = MakeGrid();
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        const std::string Before = AllCells(G);
        const Integer Rows = G->RowCount();
        G->ClearRect(2, K.Row, 2, K.Row);
        ASSERT_EQ(G->Cells(2, K.Row), "");
        ASSERT_TRUE(U->CanUndo());
        G->Group(2);
        ASSERT_EQ(G->GroupColumn(), 2);
        const Integer Grouped = G->RowCount();
        G->SetRowCount(K.Keep);
        U->Undo();
        if (K.UnGroupFirst) {
            G->UnGroup();
            G->SetRowCount(Rows);
        } else {
            G->SetRowCount(Grouped);
            G->UnGroup();
        }
        EXPECT_EQ(G->RowCount(), Rows);
        EXPECT_EQ(AllCells(G), Before) << "the cleared cell stays empty after its undo";
        G->Free();
        U->Free();
    }
}

// Rows a smaller count set aside before Group come back while the grid is grouped: each keeps its
// own value of the grouped column, an empty one too, and UnGroup gives it back as a never-grouped
// twin that only shrank and grew has it. Here rows 4..8 go aside; row Row holds Value in column 2.
TEST_F(GroupedSetAsideTest, ARowSetAsideBeforeGroupKeepsItsGroupedValueWhenItComesBackGrouped)
{
    struct Case {
        Integer Row;
        const char* Value;
        bool Sorted; // AutoSortForGrouping
    };
    const Case Cases[] = {
        {7, "", false}, {7, "", true}, {5, "", false}, {8, "", false}, {7, "Z", false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(::testing::Message() << "row " << K.Row << " holding \"" << K.Value << "\""
                                          << (K.Sorted ? ", sorted grouping" : ""));
        TDidAririzEvar* G = MakeGrid();
        TDidAririzEvar* Twin = MakeGrid();
        for (TDidAririzEvar* X : {G, Twin}) {
            X->SortSettings()->AutoSortForGrouping = K.Sorted;
            X->SetCells(2, K.Row, K.Value);
            X->SetRowCount(4);
        }
        G->Group(2);
        ASSERT_EQ(G->GroupColumn(), 2);
        G->SetRowCount(G->RowCount() + 5); // the five rows set aside come back
        G->UnGroup();
        Twin->SetRowCount(9);
        EXPECT_EQ(AllCells(G), AllCells(Twin));
        G->Free();
        Twin->Free();
    }
}

// A row cleared whole while grouped (its grouped value goes with its cells, one undo step), then
// set aside by a smaller row count: undo while it is aside gives back its cells, the grouped
// value too, as it does when the row stays shown.
TEST_F(GroupedSetAsideTest, UndoOfARowClearedWhileGroupedReachesItWhileItIsSetAside)
{
    struct Case {
        const char* Id; // the cleared row, by its column-0 text
        Integer Keep;   // the smaller row count
    };
    const Case Cases[] = {
        {"0.8", 3}, {"0.3", 3}, {"0.6", 5}, {"0.8", 0}, // 0: the row count stays (the step that holds)
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(::testing::Message() << "row " << K.Id << ", count " << K.Keep);
        TDidAririzEvar* G = MakeGrid();
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        const std::string Before = AllCells(G);
        G->Group(2);
        const Integer Grouped = G->RowCount();
        Integer Row = -1;
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (G->Cells(0, R) == K.Id)
                Row = R;
        ASSERT_GT(Row, 0);
        G->ClearRows(Row, 1);
        ASSERT_TRUE(U->CanUndo());
        if (K.Keep)
            G->SetRowCount(K.Keep);
        U->Undo();
        G->SetRowCount(Grouped);
        G->UnGroup();
        EXPECT_EQ(AllCells(G), Before);
        G->Free();
        U->Free();
    }
}

// The same for a sub-grouped column: rows set aside before SubGroup come back while the grid is
// sub-grouped, and SubUnGroup gives each its own value of that column, an empty one too, as a
// never-grouped twin that only shrank and grew has it. Column 3 of row Row is emptied first.
TEST_F(GroupedSetAsideTest, ARowSetAsideBeforeSubGroupKeepsItsValueWhenItComesBackSubGrouped)
{
    struct Case {
        Integer Row;
        bool AsideBeforeGroup; // else set aside once grouped, before SubGroup
    };
    const Case Cases[] = {
        {7, true},
        {5, true},
        {7, false},
        {8, false},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(::testing::Message()
                     << "row " << K.Row
                     << (K.AsideBeforeGroup ? ", set aside before Group" : ", set aside grouped"));
        TDidAririzEvar* G = MakeGrid();
        TDidAririzEvar* Twin = MakeGrid();
        for (TDidAririzEvar* X : {G, Twin}) {
            X->SetCells(3, K.Row, "");
            X->SetRowCount(4);
        }
        Twin->SetRowCount(9);
        const Integer Aside = 5;
        if (K.AsideBeforeGroup) {
            G->Group(2);
        } else {
            G->SetRowCount(9);
            G->Group(2);
            G->SetRowCount(G->RowCount() - Aside);
        }
        ASSERT_EQ(G->Cells(2, 0), "h3");
        G->SubGroup(2); // column h3
        ASSERT_EQ(G->SubGroupColumns().size(), 1u);
        const Integer Before = G->RowCount();
        G->SetRowCount(Before + Aside); // the rows set aside come back
        G->SubUnGroup(G->SubGroupColumns().front());
        G->UnGroup();
        EXPECT_EQ(G->RowCount(), 9);
        EXPECT_EQ(AllCells(G), AllCells(Twin));
        G->Free();
        Twin->Free();
    }
}

// Grouping by the last shown column of a grid narrowed to two columns (the others set aside by a
// smaller count, or hidden): a row hidden before Group and shown again while grouped keeps its
// value of the grouped column at UnGroup, as it does in the full-width grid. Column 1 holds
// "1.<row>", the last two rows share "q".
TEST_F(GroupedSetAsideTest, ARowShownWhileGroupedByTheLastShownColumnKeepsItsValue)
{
    struct Case {
        const char* Name;
        Integer Hidden; // the row hidden before Group
        std::function<void(TDidAririzEvar*)> Narrow, Widen;
    };
    const auto Aside = [](TDidAririzEvar* G) { G->SetColCount(2); };
    const auto Back = [](TDidAririzEvar* G) { G->SetColCount(5); };
    const auto Hide = [](TDidAririzEvar* G) { G->HideColumns(2, 4); };
    const auto Show = [](TDidAririzEvar* G) { G->UnHideColumnsAll(); };
    const auto Nothing = [](TDidAririzEvar*) {};
    const Case Cases[] = {
        {"columns set aside", 4, Aside, Back},
        {"columns set aside", 2, Aside, Back},
        {"columns hidden", 4, Hide, Show},
        {"full width (holds)", 4, Nothing, Nothing},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(::testing::Message() << K.Name << ", row " << K.Hidden << " hidden");
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 5, 8, [](Integer C, Integer R) {
            if (C == 1 && R >= 7)
                return std::string("q");
            return std::to_string(C) + "." + std::to_string(R);
        });
        const std::string Before = AllCells(G);
        G->HideRow(K.Hidden);
        K.Narrow(G);
        G->Group(1);
        ASSERT_EQ(G->GroupColumn(), 1);
        G->UnHideRowsAll();
        G->UnGroup();
        K.Widen(G);
        EXPECT_EQ(AllCells(G), Before);
        G->Free();
    }
}

// Undo and redo while sub-grouped reach the sub-grouped column: a cell of column 3 is cleared (one
// undo step) before or after the grid is grouped by column 2 and sub-grouped by column 3, undone
// and maybe redone while sub-grouped; after SubUnGroup and UnGroup the cell holds what the last
// undo or redo left, as in a never-grouped twin that only cleared, undid and redid.
// Remains: a redone clear while sub-grouped writes "" and SubUnGroup gives the kept value back.
TEST_F(GroupedSetAsideTest, UndoAndRedoWhileSubGroupedReachTheSubGroupedColumn)
{
    struct Case {
        const char* Name;
        bool ClearWhileGrouped;   // else before Group
        bool UndoWhileSubGrouped; // else before SubGroup
        bool Redo;                // redo while sub-grouped after the undo
    };
    const Case Cases[] = {
        {"cleared, grouped, undone, sub-grouped, redone", false, false, true},
        {"cleared, grouped, sub-grouped, undone, redone", false, true, true},
        {"cleared, grouped, sub-grouped, undone", false, true, false},
        {"grouped, cleared, undone, sub-grouped, redone", true, false, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        TDidAririzEvar* Twin = MakeGrid();
        auto* U = New<TRudUvudUndoRedo>(Form);
        auto* UTwin = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        Twin->SetUndoRedo(UTwin);
        // The twin: the same cell cleared, undone and maybe redone, never grouped.
        Twin->ClearRect(3, 4, 3, 4);
        UTwin->Undo();
        if (K.Redo)
            UTwin->Redo();
        const std::string Want = AllCells(Twin);
        if (!K.ClearWhileGrouped)
            G->ClearRect(3, 4, 3, 4);
        G->Group(2);
        ASSERT_EQ(G->Cells(2, 0), "h3") << "column 3 shows as display column 2";
        if (K.ClearWhileGrouped) {
            // Row "0.4", under the header of group B.
            Integer Row = -1;
            for (Integer R = 1; R < G->RowCount(); ++R)
                if (G->Cells(0, R) == "0.4")
                    Row = R;
            ASSERT_GT(Row, 0);
            G->ClearRect(2, Row, 2, Row); // column h3 while column 2 is out
            ASSERT_EQ(G->Cells(2, Row), "");
        }
        if (!K.UndoWhileSubGrouped)
            U->Undo();
        G->SubGroup(2);
        ASSERT_EQ(G->SubGroupColumns().size(), 1u);
        if (K.UndoWhileSubGrouped)
            U->Undo();
        if (K.Redo)
            U->Redo();
        G->SubUnGroup(G->SubGroupColumns().front());
        G->UnGroup();
        EXPECT_EQ(AllCells(G), Want);
        G->Free();
        Twin->Free();
        U->Free();
        UTwin->Free();
    }
}

// The same with the row set aside before Group: a cell of the column about to be grouped is
// cleared, a smaller row count sets its row aside, the grid is grouped by that column and the
// clear undone while grouped. Once ungrouped and the rows back, the cell holds its old value.
TEST_F(GroupedSetAsideTest, UndoWhileGroupedReachesTheGroupedCellOfARowSetAsideBeforeGroup)
{
    struct Case {
        Integer Row, Keep;
    };
    const Case Cases[] = {{7, 4}, {5, 3}, {8, 2}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(::testing::Message() << "row " << K.Row << ", count " << K.Keep);
        TDidAririzEvar* G = MakeGrid();
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        const std::string Before = AllCells(G);
        G->ClearRect(2, K.Row, 2, K.Row);
        G->SetRowCount(K.Keep);
        G->Group(2);
        ASSERT_EQ(G->GroupColumn(), 2);
        ASSERT_TRUE(U->CanUndo());
        U->Undo();
        G->UnGroup();
        G->SetRowCount(9);
        EXPECT_EQ(AllCells(G), Before);
        G->Free();
        U->Free();
    }
}

// A clear of column 3 undone before SubGroup and redone while a smaller row count sets the row
// aside: the redone clear is the row's own value, which SubUnGroup must not write over with the
// value the sub-group kept, whether the row is back by then or not.
TEST_F(GroupedSetAsideTest, RedoWhileSubGroupedReachesARowSetAside)
{
    struct Case {
        Integer Keep;       // the smaller row count while sub-grouped
        bool BackBeforeSub; // the rows come back before SubUnGroup
    };
    const Case Cases[] = {{2, true}, {2, false}, {4, true}, {4, false}};
    for (const Case& K : Cases) {
        SCOPED_TRACE(::testing::Message()
                     << "count " << K.Keep << (K.BackBeforeSub ? ", back" : ", aside") << " at SubUnGroup");
        TDidAririzEvar* G = MakeGrid();
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->ClearRect(3, 4, 3, 4);
        const std::string Want = AllCells(G);
        U->Undo();
        ASSERT_EQ(G->Cells(3, 4), "3.4");
        G->Group(2);
        G->SubGroup(2);
        ASSERT_EQ(G->SubGroupColumns().size(), 1u);
        const Integer Rows = G->RowCount();
        G->SetRowCount(K.Keep);
        U->Redo();
        if (K.BackBeforeSub)
            G->SetRowCount(Rows);
        G->SubUnGroup(G->SubGroupColumns().front());
        G->UnGroup();
        G->SetRowCount(9);
        EXPECT_EQ(AllCells(G), Want);
        G->Free();
        U->Free();
    }
}

} // namespace
