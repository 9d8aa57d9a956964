// Swapping two columns carries each column's cells, width, sort and filter to the other place;
// the user's mark on a column goes with it too.

#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SwappedColumnMarkTest : public gridtest::GroupedGridFixture {};

} // namespace

TEST_F(SwappedColumnMarkTest, TheMarkGoesWithTheColumnsCells)
{
    TDidAririzEvar* G = IdGrid(6, 6);
    G->MouseActions()->SetDisjunctColSelect(true);
    G->SetColWidths(4, 91);
    G->SortSettings()->Column = 4;
    G->SetColSelect(4, true);
    G->SwapColumns(4, 5);
    // The cells of h4, its width and its sort are at column 5 now.
    ASSERT_EQ(G->Cells(5, 0), "h4");
    ASSERT_EQ(G->ColWidths(5), 91);
    ASSERT_EQ(G->SortSettings()->Column, 5);
    EXPECT_TRUE(G->GetColSelect(5)) << "h4's mark stayed behind";
    EXPECT_FALSE(G->GetColSelect(4)) << "h5 took a mark the user never gave it";
    // The program removes the marked columns: h4 goes, h5 and its cells stay.
    G->RemoveSelectedCols();
    std::string Titles;
    for (Integer C = 0; C < G->ColCount(); ++C)
        Titles += G->Cells(C, 0) + " ";
    EXPECT_EQ(Titles, "h0 h1 h2 h3 h5 ");
}

TEST_F(SwappedColumnMarkTest, AHiddenColumnsMarkGoesWithItsCells)
{
    // h4 marked and hidden, then swapped with h5: h4's cells stand at h5's place, shown and
    // marked; shown again, h5 comes back unmarked.
    TDidAririzEvar* G = IdGrid(6, 6);
    G->MouseActions()->SetDisjunctColSelect(true);
    G->SetColSelect(4, true);
    G->HideColumn(4);
    ASSERT_FALSE(G->GetColSelect(4)); // h5, shown at display column 4
    G->SwapColumns(4, 5);
    EXPECT_TRUE(G->GetColSelect(4)) << "the mark stayed with the hidden column";
    G->UnHideColumn(4);
    std::string Marked;
    for (Integer C = 0; C < G->ColCount(); ++C)
        if (G->GetColSelect(C))
            Marked += G->Cells(C, 0) + " ";
    EXPECT_EQ(Marked, "h4 ");
}
