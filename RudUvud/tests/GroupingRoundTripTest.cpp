// A grid grouped and ungrouped again is the grid it was: what it shows, paints and writes out
// matches a twin grid that was never grouped.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class GroupingRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    // Titles "h0".."h3"; column 1 holds the row's id, column 2 a group value (A, B, C).
    TDidAririzEvar* MakeGrid()
    {
        return gridtest::TitledGrid(Form, 4, 6, [](Integer C, Integer R) {
            if (C == 1)
                return "r" + std::to_string(R);
            if (C == 2)
                return std::string(1, static_cast<char>('A' + R % 3));
            return std::to_string(C) + "." + std::to_string(R);
        });
    }
    TForm* Form = nullptr;
};

} // namespace

// The fixed column's cells of the data rows export as they did before grouping (no wrap), after
// any kind of grouping is taken back.
TEST_F(GroupingRoundTripTest, UnGroupedGridWritesTheHtmlOfANeverGroupedTwin)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> RoundTrip;
    };
    const Case Cases[] = {
        {"group",
         [](TDidAririzEvar* G) {
             G->Group(2);
             G->UnGroup();
         }},
        {"sub-group",
         [](TDidAririzEvar* G) {
             G->Group(2);
             G->SubGroup(2);
             G->UnGroup();
         }},
        {"contracted",
         [](TDidAririzEvar* G) {
             G->Group(2);
             G->ContractAll();
             G->UnGroup();
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        TDidAririzEvar* Twin = MakeGrid();
        K.RoundTrip(G);
        ASSERT_EQ(G->GroupColumn(), -1);
        AnsiString Got, Want;
        G->SaveToHTMLString("", Got);
        Twin->SaveToHTMLString("", Want);
        EXPECT_EQ(Got, Want);
        for (Integer R = 1; R < Twin->RowCount(); ++R)
            EXPECT_EQ(G->HasCellProperties(0, R), Twin->HasCellProperties(0, R)) << "row " << R;
        G->Free();
        Twin->Free();
    }
}
