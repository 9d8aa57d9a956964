// Cells the program swaps on a grouped grid: a user's value never goes into a row that grouping
// made, so every value the data rows held is still in a data row once the grid is ungrouped.

#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class GroupedCellSwapTest : public gridtest::GroupedGridFixture {
protected:
    // Every text of the data rows, in order.
    static std::vector<std::string> DataTexts(TDidAririzEvar* G)
    {
        std::vector<std::string> Texts;
        for (Integer R = G->FixedRows(); R < G->TotalRowCount(); ++R)
            for (Integer C = 0; C < G->TotalColCount(); ++C)
                Texts.push_back(G->GetCellsEx(C, R));
        std::sort(Texts.begin(), Texts.end());
        return Texts;
    }
};

} // namespace

TEST_F(GroupedCellSwapTest, SwappingWithAGroupHeaderCellLosesNoValue)
{
    // Grouped by column 2: header A at display row 1 over r3 and r6, header B at 4 over r1 and
    // r4, header C at 7 over r2 and r5; display column 2 is real column 3, "3.<n>".
    struct Case {
        const char* Name;
        TGridCoord A, B;
    };
    const Case Cases[] = {
        {"data cell with its header's cell", {2, 2}, {2, 1}},
        {"header's cell with a data cell", {2, 1}, {2, 3}},
        {"data cell with another group's header cell", {3, 2}, {3, 4}},
        {"last column of a data row with the last header", {3, 8}, {3, 7}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = GroupedIdGrid(5, 6);
        G->UnGroup();
        const std::vector<std::string> Before = DataTexts(G);
        G->Group(2);
        ASSERT_TRUE(G->IsNode(1) && G->IsNode(4) && G->IsNode(7));
        try {
            G->SwapCells(K.A, K.B);
        } catch (...) {
            // Refusing the swap keeps every value too.
        }
        G->UnGroup();
        EXPECT_EQ(G->RowCount(), 7);
        EXPECT_EQ(DataTexts(G), Before);
        G->Free();
    }
}
