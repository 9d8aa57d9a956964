// Footer rows set and taken away again while a grid is grouped: the rows that were footers are
// data rows of their group once more, and go with it when it is contracted.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GroupedFootersBackTest : public gridtest::GroupedGridFixture {};

// Grouped by column 2 (A, A, B, B, B, C, C, C), with and without summaries: one to three footer
// rows are set and taken away; contracting every group then shows the same rows as before (the
// headers and summaries alone) and every group's node covers its rows again.
TEST_F(GroupedFootersBackTest, RowsThatWereFootersRejoinTheirGroup)
{
    for (const bool Summary : {false, true})
        for (Integer Footers = 1; Footers <= 3; ++Footers) {
            SCOPED_TRACE(std::string(Summary ? "summaries, " : "") + std::to_string(Footers) +
                         " footer rows");
            TDidAririzEvar* G = MakeGrid();
            G->Grouping()->Summary = Summary;
            G->Group(2);
            auto Spans = [G] {
                std::string S;
                for (Integer R = 0; R < G->RowCount(); ++R)
                    if (G->IsNode(R))
                        S += G->Cells(1, R) + ":" + std::to_string(G->GetNodeSpan(R)) + " ";
                return S;
            };
            const std::string Grouped = AllCells(G), WasSpans = Spans();
            G->ContractAll();
            const Integer Contracted = G->RowCount();
            G->ExpandAll();
            G->SetFixedFooters(Footers);
            G->SetFixedFooters(0);
            ASSERT_EQ(AllCells(G), Grouped);
            EXPECT_EQ(Spans(), WasSpans);
            G->ContractAll();
            EXPECT_EQ(G->RowCount(), Contracted) << "rows that were footers stay shown outside every group";
            G->Free();
        }
}

// A sub-group made while the last row is a footer, which then becomes a data row again: the row
// stood in the grid when the sub-group was made and keeps its own (empty) cell of the sub-grouped
// column when the sub-group goes, rather than taking the text of the sub-header it now stands
// under. UnGroup leaves it so too.
TEST_F(GroupedFootersBackTest, FormerFooterKeepsItsOwnCellOverSubUnGroup)
{
    for (const bool UnGroupAll : {false, true}) {
        SCOPED_TRACE(UnGroupAll ? "UnGroup" : "SubUnGroup");
        TDidAririzEvar* G = MakeGrid();
        G->SetCells(3, 8, "");
        G->Group(2);
        G->SetFixedFooters(1);
        G->SubGroup(2); // column 3 of the grid, shown at 2 while grouped
        G->SetFixedFooters(0);
        if (UnGroupAll) {
            G->UnGroup();
        } else {
            G->SubUnGroup(2);
            G->UnGroup();
        }
        ASSERT_EQ(G->RowCount(), 9);
        for (Integer R = 1; R < 8; ++R)
            EXPECT_EQ(G->Cells(3, R), "3." + std::to_string(R)) << "row " << R;
        EXPECT_EQ(G->Cells(3, 8), "") << "the former footer row took a sub-header's text";
        EXPECT_EQ(G->Cells(2, 8), "C");
        G->Free();
    }
}

// A row added at the end inside the last sub-group, then made the footer: it was a row of that
// sub-group and takes its value when the sub-group goes (as a row added in a group and made a
// footer takes the group's value at UnGroup).
TEST_F(GroupedFootersBackTest, RowAddedInASubGroupAndMadeAFooterTakesItsValue)
{
    for (const bool UnGroupAll : {false, true}) {
        SCOPED_TRACE(UnGroupAll ? "UnGroup" : "SubUnGroup");
        TDidAririzEvar* G = MakeGrid();
        G->Group(2);
        G->SubGroup(2); // column 3 of the grid
        G->InsertRows(G->RowCount(), 1);
        G->SetCells(1, G->RowCount() - 1, "new");
        G->SetFixedFooters(1);
        if (!UnGroupAll)
            G->SubUnGroup(2);
        G->UnGroup();
        ASSERT_EQ(G->RowCount(), 10);
        ASSERT_EQ(G->Cells(1, 9), "new");
        EXPECT_EQ(G->Cells(2, 9), "C");
        EXPECT_EQ(G->Cells(3, 9), "3.8") << "the footer row lost the sub-group's value";
        EXPECT_EQ(G->Cells(3, 8), "3.8");
        G->Free();
    }
}

// The last row alone in its group (D) is made the footer, and a change of its grouped cell made
// before Group is undone: the footer row is in no group, so the header of the group it left keeps
// its text; the row gets its own value back at UnGroup, a footer or a data row again.
TEST_F(GroupedFootersBackTest, UndoInAFooterRowLeavesTheHeaderAboveIt)
{
    for (const bool Rejoin : {false, true}) {
        SCOPED_TRACE(Rejoin ? "a footer no more before UnGroup" : "a footer at UnGroup");
        TDidAririzEvar* G = MakeGrid();
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        U->RegisterChange(2, 8, G->Cells(2, 8), "D");
        G->SetCells(2, 8, "D");
        G->Group(2);
        G->SetFixedFooters(1);
        const Integer Head = G->RowCount() - 2;
        ASSERT_TRUE(G->IsNode(Head));
        ASSERT_EQ(G->Cells(1, Head), "D");
        U->Undo();
        EXPECT_EQ(G->Cells(1, Head), "D") << "the header followed the footer row's value";
        if (Rejoin)
            G->SetFixedFooters(0);
        G->UnGroup();
        EXPECT_EQ(G->RowCount(), 9);
        EXPECT_EQ(G->Cells(2, 8), "C");
        EXPECT_EQ(G->Cells(1, 8), "1.8");
        G->Free();
    }
}

} // namespace
