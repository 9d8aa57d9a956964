// Rows removed from a grouped grid beside hidden runs (rows a filter, a hide by hand or a
// contracted group hides, hidden columns beside the grouped one): a removal takes the shown row
// asked for and nothing hidden around it, over random grid states and every display row.
//
// GRID_READBACK_SEEDS=<n> runs more states than the default.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/RandomGridStates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class GroupedRemoveRowsTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    static int Seeds()
    {
        const char* E = std::getenv("GRID_READBACK_SEEDS");
        return E ? std::max(1, std::atoi(E)) : 12;
    }
    // A grid in state S, grouped whatever S drew.
    TDidAririzEvar* Grouped(gridstates::TState S)
    {
        if (S.Grouping == 0)
            S.Grouping = 1;
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, gridstates::Cols, gridstates::DataRows + 1);
        gridstates::Lay(G, S);
        return G;
    }
    TForm* Form = nullptr;
};

// Every shown cell of display row D, joined.
std::string ShownRow(TDidAririzEvar* G, Integer D)
{
    std::string S;
    for (Integer C = 1; C < G->ColCount(); ++C)
        S += G->Cells(C, D) + "|";
    return S;
}

} // namespace

TEST_F(GroupedRemoveRowsTest, RemovedRowsAreTheShownOnesAsked)
{
    int Failed = 0;
    for (int Seed = 1; Seed <= Seeds() && Failed < 5; ++Seed) {
        const gridstates::TState S = gridstates::Draw(static_cast<unsigned>(Seed));
        const Integer Shown = Grouped(S)->RowCount();
        for (Integer D = 1; D < Shown; ++D) {
            SCOPED_TRACE("seed " + std::to_string(Seed) + ", at " + std::to_string(D) + ": " + S.Describe());
            TDidAririzEvar* G = Grouped(S);
            const Integer Rows = G->RowCount(), Total = G->TotalRowCount(), Hidden = G->NumHiddenRows();
            const std::string After = D + 1 < Rows ? ShownRow(G, D + 1) : std::string();
            G->RemoveRows(D, 1);
            const bool Ok = G->RowCount() == Rows - 1 && G->TotalRowCount() == Total - 1 &&
                            G->NumHiddenRows() == Hidden && (D + 1 >= Rows || ShownRow(G, D) == After);
            EXPECT_EQ(G->RowCount(), Rows - 1);
            EXPECT_EQ(G->TotalRowCount(), Total - 1) << "a hidden row went with it";
            EXPECT_EQ(G->NumHiddenRows(), Hidden);
            if (D + 1 < Rows)
                EXPECT_EQ(ShownRow(G, D), After) << "the next shown row does not take its place";
            Failed += !Ok;
            G->Free();
        }
    }
}
