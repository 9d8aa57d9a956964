// Grouping calls a program's handler cancels late, once the rows have changed: the grid's view
// (its top row) and the range the user selected are as they were before the call, as its cells
// are.

#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class GroupingCancelViewTest : public gridtest::GroupedGridFixture {};

std::string View(TDidAririzEvar* G)
{
    const TGridRect S = G->Selection();
    return "top row " + std::to_string(G->TopRow()) + ", selected " + std::to_string(S.Left) + "," +
           std::to_string(S.Top) + " to " + std::to_string(S.Right) + "," + std::to_string(S.Bottom);
}

// Sixty rows scrolled to row 30, a range selected on rows 33..36; the footer figure's handler
// cancels at its last call (counted on a twin first).
TEST_F(GroupingCancelViewTest, LateCancelKeepsTopRowAndSelectedRange)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Before, Call;
    };
    const Case Cases[] = {
        {"Group", [](TDidAririzEvar*) {}, [](TDidAririzEvar* G) { G->Group(2); }},
        {"UnGroup", [](TDidAririzEvar* G) { G->Group(2); }, [](TDidAririzEvar* G) { G->UnGroup(); }},
        {"SubGroup", [](TDidAririzEvar* G) { G->Group(2); }, [](TDidAririzEvar* G) { G->SubGroup(2); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        std::string Was;
        auto Prepare = [&] {
            TDidAririzEvar* G = gridtest::TitledGrid(Form, 6, 60, [](Integer C, Integer R) {
                if (C == 2)
                    return std::string(1, static_cast<char>('A' + (R * 7) % 3));
                if (C == 3)
                    return std::string(R % 4 < 2 ? "x" : "y");
                return std::to_string(C) + "." + std::to_string(R);
            });
            FooterByProgram(G);
            G->Grouping()->Summary = true;
            K.Before(G);
            G->SetOptions(G->Options() + TGridOptions{goRangeSelect});
            G->SetTopRow(30);
            G->SetSelection(TGridRect{1, 33, 3, 36});
            Was = View(G);
            return G;
        };
        CancelAtLastFooterCalc(Prepare, K.Call, [&](TDidAririzEvar* G) { EXPECT_EQ(View(G), Was); });
    }
}

} // namespace
