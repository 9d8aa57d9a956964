// Grouping calls of the program on grids a user changed while grouped: every cell the user holds
// comes back as it was once the grid is ungrouped.

#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GroupingCallsTest : public gridtest::GroupedGridFixture {};

// Group figures written while a group's header row is hidden go into no sub-group header below
// it: a sub-group header holds the value its rows get back at SubUnGroup, so a figure written
// there replaces the user's values of the sub-grouped column in every row of the sub-group.
// (With the header shown the figures land on it and every cell comes back.)
TEST_F(GroupingCallsTest, GroupFiguresUnderAHiddenHeaderLeaveTheSubGroupedColumn)
{
    for (Integer Header : {1, 4, 8})
        for (Integer Kind = 1; Kind <= 5; ++Kind) {
            SCOPED_TRACE("header at " + std::to_string(Header) + " hidden, figure kind " +
                         std::to_string(Kind));
            TDidAririzEvar* G = MakeGrid();
            const std::string Before = AllCells(G);
            G->Group(2); // headers A, B, C at display rows 1, 4 and 8; "h3" shown at 2
            ASSERT_EQ(G->Cells(1, Header), std::string(1, Header == 1 ? 'A' : Header == 4 ? 'B' : 'C'));
            ASSERT_EQ(G->Cells(2, 0), "h3");
            G->HideRow(Header);
            G->SubGroup(2); // each sub-group header holds its value in the next column, 3
            G->GroupCalc(3, Kind);
            G->SubUnGroup(2);
            G->UnGroup();
            G->UnHideRowsAll();
            EXPECT_EQ(AllCells(G), Before);
            G->Free();
        }
}

// A footer row the user hides while the grid is grouped with summary rows stays the grid's
// footer: UnGroup keeps the fixed footer count, and the row stays out of the groups of the next
// Group.
TEST_F(GroupingCallsTest, FooterHiddenWhileGroupedWithSummariesStaysTheFooter)
{
    for (bool Summary : {false, true}) {
        SCOPED_TRACE(Summary ? "with summaries" : "without summaries");
        TDidAririzEvar* G = MakeGrid(); // row 8 ("0.8", "C", ...) is the footer
        G->SetFixedFooters(1);
        G->Grouping()->Summary = Summary;
        const std::string Before = AllCells(G);
        G->Group(2);
        ASSERT_EQ(G->Cells(1, G->RowCount() - 1), "1.8");
        G->HideRow(G->RowCount() - 1);
        EXPECT_EQ(G->FixedFooters(), 1);
        G->UnGroup();
        G->UnHideRowsAll();
        EXPECT_EQ(G->FixedFooters(), 1);
        EXPECT_EQ(AllCells(G), Before);
        G->Group(2);
        EXPECT_EQ(G->Cells(1, G->RowCount() - 1), "1.8");
        G->UnGroup();
        G->Free();
    }
}

// Group figures written on a grid the program took the group nodes from (RemoveAllNodes) before
// sub-grouping it go into no sub-group header: the sub-grouped column keeps each row's own value
// at SubUnGroup.
TEST_F(GroupingCallsTest, GroupFiguresAfterRemoveAllNodesLeaveTheSubGroupedColumn)
{
    for (Integer Kind = 1; Kind <= 5; ++Kind) {
        SCOPED_TRACE("figure kind " + std::to_string(Kind));
        TDidAririzEvar* G = MakeGrid();
        const std::string Before = AllCells(G);
        G->Group(2);
        ASSERT_EQ(G->Cells(2, 0), "h3");
        G->RemoveAllNodes();
        G->SubGroup(2); // each sub-group header holds its value in column 3
        G->GroupCalc(3, Kind);
        G->SubUnGroup(2);
        G->UnGroup();
        EXPECT_EQ(AllCells(G), Before);
        G->Free();
    }
}

// Grouping anew while a filter hides every data row is all or nothing: with no shown row to
// group by the new column, the grid stays grouped as it was, its rows and cells untouched.
TEST_F(GroupingCallsTest, GroupingAnewWithEveryRowFilteredLeavesTheGroups)
{
    for (Integer Col : {1, 2, 3}) {
        SCOPED_TRACE("grouping anew by " + std::to_string(Col));
        TDidAririzEvar* G = MakeGrid();
        const std::string Before = AllCells(G);
        G->Group(2);
        TFilterData* F = G->Filter()->Add();
        F->Column = 3;
        F->Condition = "nothing";
        G->ApplyFilter();
        ASSERT_EQ(G->RowCount(), 1);
        const std::string Grouped = AllCells(G);
        const Integer Total = G->TotalRowCount();
        G->Group(Col);
        EXPECT_EQ(G->GroupColumn(), 2);
        EXPECT_EQ(G->TotalRowCount(), Total);
        EXPECT_EQ(AllCells(G), Grouped);
        G->RemoveAllFilters();
        G->UnGroup();
        EXPECT_EQ(AllCells(G), Before);
        G->Free();
    }
}

// A node the program puts on a row that holds one already (a group's header among them) takes its
// place: the rows the old one covered keep no level of it, and once the nodes are gone no cell of
// the fixed column keeps a record.
TEST_F(GroupingCallsTest, NodeAddedOverANodeTakesItsPlace)
{
    for (bool Grouped : {false, true}) {
        SCOPED_TRACE(Grouped ? "on a group header" : "on a node of the program's");
        TDidAririzEvar* G = MakeGrid();
        const std::string Before = AllCells(G);
        if (Grouped)
            G->Group(2); // the header of A at row 1 covers its two rows
        else
            G->AddNode(1, 3);
        G->AddNode(1, 2);
        EXPECT_EQ(G->GetNodeLevel(1), 1);
        if (Grouped)
            G->UnGroup();
        G->RemoveAllNodes();
        for (Integer R = 0; R < G->RowCount(); ++R)
            EXPECT_FALSE(G->HasCellProperties(0, R)) << "row " << R;
        EXPECT_EQ(AllCells(G), Before);
        G->Free();
    }
}

} // namespace
