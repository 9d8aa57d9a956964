// Grouping calls a program's handler cancels late, once the rows have changed: the grid's view
// (its top row) and the range the user selected are as they were before the call, as its cells
// are.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class GroupingCancelViewTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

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
        int Calls = 0;
        for (const bool Cancel : {false, true}) {
            TDidAririzEvar* G = gridtest::TitledGrid(Form, 6, 60, [](Integer C, Integer R) {
                if (C == 2)
                    return std::string(1, static_cast<char>('A' + (R * 7) % 3));
                if (C == 3)
                    return std::string(R % 4 < 2 ? "x" : "y");
                return std::to_string(C) + "." + std::to_string(R);
            });
            G->FloatingFooter()->SetVisible(true);
            G->SetFixedFooters(1);
            G->GetCellProperties(1, G->RowCount() - 1)->SetCalcType(acCUSTOM);
            G->Grouping()->Summary = true;
            K.Before(G);
            G->SetOptions(G->Options() + TGridOptions{goRangeSelect});
            G->SetTopRow(30);
            G->SetSelection(TGridRect{1, 33, 3, 36});
            const std::string Was = View(G);
            int N = 0;
            G->OnFooterCalc = [&](TObject*, Integer, Integer, AnsiString&) {
                if (++N == Calls && Cancel)
                    Abort();
            };
            if (!Cancel) {
                K.Call(G);
                Calls = N;
                G->OnFooterCalc = nullptr;
                G->Free();
                ASSERT_GE(Calls, 2);
                continue;
            }
            EXPECT_THROW(K.Call(G), EAbort);
            G->OnFooterCalc = nullptr;
            EXPECT_EQ(View(G), Was);
            G->Free();
        }
    }
}

} // namespace
