// Rows removed from a grouped and sub-grouped grid until a group or a sub-group has none left: a
// group left without a row loses its header (and its summary) at once, as grouping anew would
// make none, and a read back shows the same grid.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GroupedEmptiedGroupsTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }

    // Columns: the row's name, its group value, its sub-group value, a figure. Grouped by the
    // second column and sub-grouped by the third:
    //   1 A, 2 x, 3 r1, 4 y, 5 r2, 6 B, 7 x, 8 r3, 9 r4, 10 y, 11 r5, 12 C, 13 z, 14 r6
    // (a summary after each group with Summary on).
    TDidAririzEvar* Grid(bool Summary, bool Sub = true, Integer HiddenRow = -1)
    {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 4, 7);
        const char* Rows[][4] = {{"r1", "A", "x", "1"}, {"r2", "A", "y", "2"}, {"r3", "B", "x", "3"},
                                 {"r4", "B", "x", "4"}, {"r5", "B", "y", "5"}, {"r6", "C", "z", "6"}};
        for (Integer R = 0; R < 6; ++R)
            for (Integer C = 0; C < 4; ++C)
                G->SetCells(C, R + 1, Rows[R][C]);
        G->Grouping()->Summary = Summary;
        // Grouped by the values as they stand (a read back groups again in the same way).
        G->SortSettings()->AutoSortForGrouping = false;
        if (HiddenRow >= 0)
            G->HideRow(HiddenRow);
        G->Group(1);
        if (Sub)
            G->SubGroup(1);
        return G;
    }

    // Every shown row, its cells joined.
    static std::string Shown(TDidAririzEvar* G)
    {
        std::string S;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            for (Integer C = 0; C < G->ColCount(); ++C)
                S += G->Cells(C, R) + "|";
            S += "\n";
        }
        return S;
    }

    static void ReadBack(TDidAririzEvar* G)
    {
        TStringStream Out("");
        G->SaveToBinStream(&Out);
        TStringStream In(Out.DataString());
        G->LoadFromBinStream(&In);
    }

    TForm* Form = nullptr;
};

} // namespace

// Removing the last rows of a group or a sub-group takes its header (and a group's summary) away at
// once: the grid shows what a read back (grouping anew) shows.
TEST_F(GroupedEmptiedGroupsTest, AGroupLeftWithoutARowLosesItsHeader)
{
    const struct {
        const char* Name;
        bool Sub;
        const char* First; // the first row removed, by name
        Integer Count;
        Integer Gone; // rows gone besides those removed (summaries not counted)
        Integer Summaries;
    } Cases[] = {
        {"the only row of a group", false, "r6", 1, 1, 1},
        {"every row of a group", false, "r1", 2, 1, 1},
        {"the only row of a sub-group", true, "r2", 1, 1, 0},
        {"the only row of a group and its sub-group", true, "r6", 1, 2, 1},
        {"the rows of one sub-group of several", true, "r3", 2, 1, 0},
        {"the first row of a group of two", false, "r3", 1, 0, 0},
    };
    for (const auto& C : Cases)
        for (const bool Summary : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (Summary ? ", with summaries" : ""));
            TDidAririzEvar* G = Grid(Summary, C.Sub);
            Integer At = 1;
            while (At < G->RowCount() && G->Cells(0, At) != C.First)
                ++At;
            const Integer Rows = G->RowCount();
            G->RemoveRows(At, C.Count);
            EXPECT_EQ(G->RowCount(), Rows - C.Count - C.Gone - (Summary ? C.Summaries : 0)) << Shown(G);
            const std::string Now = Shown(G);
            ReadBack(G);
            EXPECT_EQ(Shown(G), Now);
            G->Free();
        }
}
