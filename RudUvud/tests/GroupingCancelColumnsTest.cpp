// Grouping calls a program's handler cancels late, once the grouped column has left the grid or
// come back: what the grid keeps by column (a filter condition's column, the sort column) is left
// on the cells it was set on, as the cells themselves are.

#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class GroupingCancelColumnsTest : public gridtest::GroupedGridFixture {};

// The footer figure's handler cancels at its last call (the call counted on a twin first): the
// filter condition and the sort column set on the column titled "h4" stay on it.
TEST_F(GroupingCancelColumnsTest, LateCancelKeepsFilterAndSortOnTheirColumn)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Before, Call;
    };
    const Case Cases[] = {
        {"Group", [](TDidAririzEvar*) {}, [](TDidAririzEvar* G) { G->Group(2); }},
        {"UnGroup", [](TDidAririzEvar* G) { G->Group(2); }, [](TDidAririzEvar* G) { G->UnGroup(); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        Integer H4 = -1;
        std::string Cells;
        auto Prepare = [&] {
            TDidAririzEvar* G = MakeGrid();
            FooterByProgram(G);
            K.Before(G);
            H4 = -1;
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (G->Cells(C, 0) == "h4")
                    H4 = C;
            G->SortSettings()->Column = H4;
            TFilterData* F = G->Filter()->Add();
            F->Column = static_cast<SmallInt>(H4);
            F->Condition = "4.3";
            Cells = AllCells(G);
            return G;
        };
        CancelAtLastFooterCalc(Prepare, K.Call, [&](TDidAririzEvar* G) {
            ASSERT_GE(H4, 1);
            ASSERT_EQ(AllCells(G), Cells) << "the cancel left the cells as they were";
            EXPECT_EQ(G->Filter()->Items(0)->Column, H4) << "the filter moved to another column";
            EXPECT_EQ(G->SortSettings()->Column, H4) << "the sort column moved to another column";
        });
    }
}

} // namespace
