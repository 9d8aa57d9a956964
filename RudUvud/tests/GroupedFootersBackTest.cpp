// Footer rows set and taken away again while a grid is grouped: the rows that were footers are
// data rows of their group once more, and go with it when it is contracted.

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

} // namespace
