// A footer row set on a grouped grid whose last group is contracted: the footer is the grid's last
// data row, shown below the groups, and not the last group's header.

#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GroupedContractedFooterTest : public gridtest::GroupedGridFixture {};

// Grouped by column 2 (A, A, B, B, B, C, C, C), sub-grouped or not, every group contracted:
// SetFixedFooters(1) makes the last row of the data ("1.8") the footer, shown; group C keeps
// its header, contracted, above it.
TEST_F(GroupedContractedFooterTest, FooterIsTheLastDataRowNotAHeader)
{
    for (const bool Sub : {false, true}) {
        SCOPED_TRACE(Sub ? "sub-grouped" : "grouped");
        TDidAririzEvar* G = MakeGrid();
        G->Group(2);
        if (Sub)
            G->SubGroup(2);
        G->ContractAll();
        G->SetFixedFooters(1);
        const Integer Last = G->RowCount() - 1;
        EXPECT_FALSE(G->IsNode(Last)) << "the footer row is a group header";
        EXPECT_EQ(G->Cells(1, Last), "1.8");
        EXPECT_TRUE(G->IsNode(Last - 1));
        G->Free();
    }
}

} // namespace
