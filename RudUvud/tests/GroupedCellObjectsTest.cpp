// The objects a program hangs on the cells of the column a grid is grouped by stay with their
// rows: rows hidden and shown again while grouped give every row its own object back at UnGroup.

#include "RudUvud/tests/GroupedGridFixture.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

class GroupedCellObjectsTest : public gridtest::GroupedGridFixture {};

TEST_F(GroupedCellObjectsTest, GroupedColumnsObjectsFollowRowsHiddenAndShownWhileGrouped)
{
    struct TCase {
        const char* Name;
        std::function<void(TDidAririzEvar*)> HideAndShow; // on the grouped grid (display rows)
    };
    const TCase Cases[] = {
        {"one row hidden and shown",
         [](TDidAririzEvar* G) {
             G->HideRow(3);
             G->UnHideRowsAll();
         }},
        {"two rows hidden, all shown",
         [](TDidAririzEvar* G) {
             G->HideRow(3);
             G->HideRow(3);
             G->UnHideRowsAll();
         }},
        {"a row and the next group's header hidden, all shown",
         [](TDidAririzEvar* G) {
             G->HideRow(3);
             G->HideRow(4);
             G->UnHideRowsAll();
         }},
        {"the last group's header hidden, then a row of the first group, all shown",
         [](TDidAririzEvar* G) {
             G->HideRow(9);
             G->HideRow(4);
             G->UnHideRowsAll();
         }},
        {"a header hidden and shown",
         [](TDidAririzEvar* G) {
             G->HideRow(5);
             G->UnHideRow(5);
         }},
        {"a row of another group hidden and shown",
         [](TDidAririzEvar* G) {
             G->HideRow(6);
             G->UnHideRow(6);
         }},
    };
    static TObject Tag[10];
    for (const TCase& K : Cases) {
        // Nine rows in groups A (r3 r6 r9), B (r1 r4 r7) and C (r2 r5 r8), each with its own
        // object in the grouped column and in another.
        TDidAririzEvar* G = IdGrid(5, 9);
        std::map<std::string, TObject*> Want;
        for (Integer R = 1; R <= 9; ++R) {
            G->SetObjects(2, R, &Tag[R]);
            G->SetObjects(4, R, &Tag[R]);
            Want["r" + std::to_string(R)] = &Tag[R];
        }
        G->SortSettings()->AutoSortForGrouping = true;
        G->Group(2);
        ASSERT_EQ(G->Cells(1, 1), "A") << K.Name;
        K.HideAndShow(G);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1) << K.Name;
        std::map<std::string, TObject*> Grouped, Other;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            Grouped[G->Cells(1, R)] = G->Objects(2, R);
            Other[G->Cells(1, R)] = G->Objects(4, R);
        }
        EXPECT_EQ(Other, Want) << K.Name << ": another column's objects";
        for (const auto& [Id, Obj] : Want)
            EXPECT_EQ(Grouped[Id], Obj)
                << K.Name << ": " << Id << " holds "
                << (Grouped[Id] ? "the object of r" + std::to_string(Grouped[Id] - Tag)
                                : std::string("no object"));
        G->Free();
    }
}

// A block across the grouped column keeps that column's cells in it while grouped: an object the
// program hung on such a cell (held by the cell's record) comes back with its row at UnGroup, the
// row shown or hidden at Group.
TEST_F(GroupedCellObjectsTest, ObjectsOfCellsInABlockAcrossTheGroupedColumnComeBack)
{
    static TObject Tag;
    for (const bool Hidden : {false, true}) {
        SCOPED_TRACE(Hidden ? "row hidden" : "row shown");
        TDidAririzEvar* G = IdGrid(6, 9, true);
        // Columns 2..4 of r4 and r5 in one block, r5's cell of column 3 holding the object.
        G->MergeCells(2, 4, 3, 2);
        G->SetObjectsEx(3, 5, &Tag);
        ASSERT_EQ(G->AsRecord(G->Objects(3, 5))->CellObject(), &Tag);
        if (Hidden)
            G->HideRow(5);
        G->Group(3);
        ASSERT_EQ(G->GroupColumn(), 3);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        G->UnHideRowsAll();
        Integer Row = -1;
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (G->Cells(1, R) == "r5")
                Row = R;
        ASSERT_GE(Row, 0);
        const TCellProperties* CP = G->AsRecord(G->Objects(3, Row));
        EXPECT_TRUE(CP && CP->CellObject() == &Tag) << "r5's object in column 3 is gone";
        G->Free();
    }
}

// A check box on a cell of the grouped column inside a block is the row's own as well: it comes
// back with its state at UnGroup, and a cancelled UnGroup leaves it where it was.
TEST_F(GroupedCellObjectsTest, CheckBoxOfACellInABlockAcrossTheGroupedColumnComesBack)
{
    for (const bool Cancel : {false, true}) {
        SCOPED_TRACE(Cancel ? "an UnGroup cancelled first" : "ungrouped at once");
        TDidAririzEvar* G = IdGrid(6, 9, true);
        G->MergeCells(2, 4, 3, 2);
        G->AddCheckBox(3, 5, true, false);
        G->Group(3);
        ASSERT_EQ(G->GroupColumn(), 3);
        if (Cancel) {
            G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
            EXPECT_THROW(G->UnGroup(), EAbort);
            G->OnCellsChanged = nullptr;
            ASSERT_EQ(G->GroupColumn(), 3);
        }
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        Integer Row = -1;
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (G->Cells(1, R) == "r5")
                Row = R;
        ASSERT_GE(Row, 0);
        bool State = false;
        EXPECT_TRUE(G->GetCheckBoxState(3, Row, State)) << "r5's check box in column 3 is gone";
        EXPECT_TRUE(State);
        G->Free();
    }
}

} // namespace
