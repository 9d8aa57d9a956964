// Rows removed from a grouped grid beside hidden runs (rows a filter, a hide by hand or a
// contracted group hides, hidden columns beside the grouped one): a removal takes the shown row
// asked for and nothing hidden around it, over random grid states and every display row; the
// header of a group it leaves without a row goes with it (and its summary), as grouping anew
// would make none.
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
            std::string Shown;
            for (Integer R = 1; R < G->RowCount(); ++R)
                Shown += ShownRow(G, R) + (G->IsNode(R) ? " node " + std::to_string(G->GetNodeSpan(R)) : "") +
                         "\n";
            Integer Heads = 0;
            while (D - Heads - 1 >= 1 && G->IsNode(D - Heads - 1))
                ++Heads;
            G->RemoveRows(D, 1);
            // A group (or sub-group) the row was the last of loses its header and its summary
            // too: the grid then shows what grouping it anew shows.
            const Integer Dropped = Rows - 1 - G->RowCount();
            bool Ok =
                Dropped >= 0 && G->TotalRowCount() == Total - 1 - Dropped && G->NumHiddenRows() == Hidden;
            EXPECT_EQ(G->TotalRowCount(), Total - 1 - Dropped) << "a hidden row went with it";
            EXPECT_EQ(G->NumHiddenRows(), Hidden);
            if (Dropped == 0) {
                Ok = Ok && (D + 1 >= Rows || ShownRow(G, D) == After);
                if (D + 1 < Rows)
                    EXPECT_EQ(ShownRow(G, D), After) << "the next shown row does not take its place";
            } else {
                // Only headers right above the row (and a group's summary) went.
                EXPECT_LE(Dropped, Heads + 1) << "rows other than the emptied group's went";
                Ok = Ok && Dropped <= Heads + 1;
            }
            // No header of grouping (no row name in column 0) is left without a row; the
            // program's nodes may be.
            for (Integer R = 1; R < G->RowCount(); ++R)
                if (G->IsNode(R) && G->Cells(0, R).empty() && G->GetNodeSpan(R) <= 1) {
                    ADD_FAILURE() << "the header at " << R << " has no row left:\n" << Shown;
                    Ok = false;
                }
            Failed += !Ok;
            G->Free();
        }
    }
}
