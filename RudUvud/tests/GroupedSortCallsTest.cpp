// The program's sort calls on a grouped grid order the rows inside their groups: the group header
// rows keep their places and every data row stays under the header of its own value.

#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

class GroupedSortCallsTest : public gridtest::GroupedGridFixture {};

} // namespace

TEST_F(GroupedSortCallsTest, RangeSortsKeepEveryRowUnderItsGroupHeader)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Sort;
    };
    const Case Cases[] = {
        {"QuickSort",
         [](TDidAririzEvar* G) {
             G->SortSettings()->Direction = sdDescending;
             G->QuickSort(G->RealColIndex(3), G->FixedRows(), G->RowCount() - 1);
         }},
        {"QuickSortIndexed",
         [](TDidAririzEvar* G) {
             G->SortSettings()->SortIndexes.AddIndex(3, false);
             G->QuickSortIndexed(G->FixedRows(), G->RowCount() - 1);
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = GroupedIdGrid(5, 6);
        ASSERT_TRUE(G->IsNode(1));
        K.Sort(G);
        // Display column 1 holds the ids, and a header's text.
        EXPECT_TRUE(G->IsNode(1)) << "a data row came before the first group header";
        std::string Header;
        int Under = 0;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Text = G->Cells(1, R);
            if (G->IsNode(R)) {
                Header = Text;
                continue;
            }
            EXPECT_EQ(Header, Value[Text]) << "row " << Text << " at display row " << R;
            ++Under;
        }
        EXPECT_EQ(Under, 6);
        G->Free();
    }
}

// A range the program sorts may reach the fixed rows and the footer (the last rows shown, other
// rows hidden): the data rows inside it are sorted, the title row stays the first and the footer
// the last, grouped or not.
TEST_F(GroupedSortCallsTest, RangeSortsLeaveTheFixedRowsAndTheFooterInPlace)
{
    struct Case {
        const char* Name;
        bool Indexed, Grouped;
    };
    const Case Cases[] = {
        {"QuickSort", false, false},
        {"QuickSortIndexed", true, false},
        {"QuickSort grouped", false, true},
        {"QuickSortIndexed grouped", true, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = IdGrid(5, 6);
        G->SetFixedFooters(1);
        G->HideRow(2);
        if (K.Grouped) {
            G->SortSettings()->AutoSortForGrouping = true;
            G->Group(2);
            ASSERT_NE(G->GroupColumn(), -1);
        }
        const std::string Title = G->Cells(1, 0);
        G->SortSettings()->Direction = sdDescending;
        G->SortSettings()->SortIndexes.AddIndex(3, false);
        if (K.Indexed)
            G->QuickSortIndexed(0, G->RowCount() - 1);
        else
            G->QuickSort(G->RealColIndex(3), 0, G->RowCount() - 1);
        EXPECT_EQ(G->Cells(1, 0), Title);
        EXPECT_EQ(G->Cells(1, G->RowCount() - 1), "r6");
        if (K.Grouped) {
            G->UnGroup();
            ASSERT_EQ(G->GroupColumn(), -1);
        }
        G->UnHideRowsAll();
        EXPECT_EQ(G->Cells(1, G->RowCount() - 1), "r6");
        if (!K.Grouped) {
            // The data rows were sorted all the same: descending by column 3, r2 hidden in place.
            std::string Order;
            for (Integer R = 1; R < G->RowCount(); ++R)
                Order += G->Cells(1, R) + " ";
            EXPECT_EQ(Order, "r5 r2 r4 r3 r1 r6 ");
        }
        G->Free();
    }
}

// Group sorts the rows by the grouped column for its own sake (AutoSortForGrouping): the sort the
// program set before (its column and direction, and the columns of a multi-column sort) is the
// program's again once ungrouped, also after grouping anew by another column.
TEST_F(GroupedSortCallsTest, GroupingSortLeavesTheProgramsSortSettings)
{
    for (const bool Anew : {false, true}) {
        SCOPED_TRACE(Anew ? "grouped anew" : "grouped once");
        TDidAririzEvar* G = IdGrid(5, 6);
        TSortSettings* S = G->SortSettings();
        S->AutoSortForGrouping = true;
        S->Column = 4;
        S->Direction = sdDescending;
        S->SortIndexes.AddIndex(4, false);
        S->SortIndexes.AddIndex(3, true);
        const std::string Index = S->SortIndexes.SaveToString();
        if (Anew)
            G->Group(3);
        G->Group(2);
        ASSERT_NE(G->GroupColumn(), -1);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        EXPECT_EQ(S->Column, 4);
        EXPECT_EQ(S->Direction, sdDescending);
        EXPECT_EQ(std::string(S->SortIndexes.SaveToString()), Index) << "the multi-column sort is lost";
        G->Free();
    }
}

// The program's sort with the footer row hidden (by hand): the footer stays the last row, and
// every shown data row is sorted, the last one too; grouped or not.
TEST_F(GroupedSortCallsTest, SortWithTheFooterHiddenLeavesTheFooterLast)
{
    for (const bool Grouped : {false, true}) {
        SCOPED_TRACE(Grouped ? "grouped" : "not grouped");
        // Six data rows r1..r6 and the footer r7; column 3 holds "3.<n>".
        TDidAririzEvar* G = IdGrid(5, 7);
        G->SetFixedFooters(1);
        if (Grouped) {
            G->SortSettings()->AutoSortForGrouping = true;
            G->Group(2);
            ASSERT_NE(G->GroupColumn(), -1);
        }
        G->HideRow(G->TotalRowCount() - 1);
        ASSERT_EQ(G->GetCellsEx(1, G->TotalRowCount() - 1), "r7");
        // Column 3 stands at 2 while grouped by column 2.
        G->Sort(Grouped ? 2 : 3, sdDescending);
        G->UnHideRowsAll();
        EXPECT_EQ(G->GetCellsEx(1, G->TotalRowCount() - 1), "r7") << "the footer is no longer the last row";
        EXPECT_EQ(G->FixedFooters(), 1);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        EXPECT_EQ(G->Cells(1, G->RowCount() - 1), "r7");
        // The data rows, in order: descending by id, inside each group while grouped.
        std::string Order;
        for (Integer R = 1; R < G->RowCount() - 1; ++R)
            Order += G->Cells(1, R) + " ";
        EXPECT_EQ(Order, Grouped ? "r6 r3 r4 r1 r5 r2 " : "r6 r5 r4 r3 r2 r1 ");
        G->Free();
    }
}
