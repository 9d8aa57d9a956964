// Single-column sorts mixed with other sorts and with row changes: QUnSort brings the rows back to
// their first order, each row with its own cells, and every column sorted alone back to the rows
// its cells belong to.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/SortTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class SingleColumnSortMixedUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings();
        Form = gridtest::NewForm();
    }
    void TearDown() override { Form->Free(); }
    // Column 1 c a d b, column 2 each row's id, column 3 z x y w; this is the first order.
    TDidAririzEvar* NewGrid()
    {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 4, 5);
        G->SetFixedRows(1);
        const char* K1[] = {"c", "a", "d", "b"};
        const char* K3[] = {"z", "x", "y", "w"};
        for (Integer R = 1; R <= 4; ++R) {
            G->SetCells(1, R, K1[R - 1]);
            G->SetCells(2, R, "id" + std::to_string(R));
            G->SetCells(3, R, K3[R - 1]);
        }
        G->InitSortXRef();
        return G;
    }
    TForm* Form = nullptr;
};

using sorttest::Column;
using sorttest::TextList;

} // namespace

TEST_F(SingleColumnSortMixedUndoTest, QUnSortKeepsRowsWholeAndInTheirFirstOrder)
{
    const TextList Keys{"c", "a", "d", "b"}, Ids{"id1", "id2", "id3", "id4"}, Z{"z", "x", "y", "w"};
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Steps;
        // Columns 1, 2 and 3 once QUnSort (and what follows it in Steps) is done.
        TextList Col1, Col2, Col3;
        std::function<void(TDidAririzEvar*)> After = nullptr;
    };
    auto Single = [](TDidAririzEvar* G, Integer C, TSortDirection D) {
        G->SortSettings()->SingleColumn = true;
        G->Sort(C, D);
    };
    auto Rows = [](TDidAririzEvar* G, Integer C, TSortDirection D) {
        G->SortSettings()->SingleColumn = false;
        G->Sort(C, D);
    };
    const Case Cases[] = {
        {"two single-column sorts",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdAscending);
             Single(G, 3, sdAscending);
         },
         Keys, Ids, Z},
        {"a single-column sort, then a row sort",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdDescending);
             Rows(G, 3, sdAscending);
         },
         Keys, Ids, Z},
        {"a single-column sort, then undone as rows",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdDescending);
             G->SortSettings()->SingleColumn = false;
         },
         Keys, Ids, Z},
        {"one column sorted twice",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdAscending);
             Single(G, 1, sdDescending);
         },
         Keys, Ids, Z},
        // A row opened between the sorts comes last in the first order, with its own cells.
        {"a row inserted between the sorts",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdAscending);
             G->InsertRows(2, 1);
             G->SetCells(1, 2, "e");
             G->SetCells(2, 2, "id5");
             G->SetCells(3, 2, "v");
             Rows(G, 3, sdAscending);
         },
         {"c", "a", "d", "b", "e"},
         {"id1", "id2", "id3", "id4", "id5"},
         {"z", "x", "y", "w", "v"}},
        // Row 2, holding "b" of row 4, goes with what it shows; row 2's own "a" is left without a
        // row and takes the place row 4's cell left.
        {"a row removed between the sorts",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdAscending);
             G->RemoveRows(2, 1);
             Rows(G, 3, sdAscending);
         },
         {"c", "d", "a"},
         {"id1", "id3", "id4"},
         {"z", "y", "w"}},
        {"a row moved between the sorts",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdDescending);
             G->MoveRow(1, 4);
             Single(G, 3, sdAscending);
         },
         Keys, Ids, Z},
        {"a row hidden while undone",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdAscending);
             Rows(G, 3, sdDescending);
             G->HideRow(2);
         },
         Keys, Ids, Z, [](TDidAririzEvar* G) { G->UnHideRowsAll(); }},
        {"the sorted column moved",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdAscending);
             G->MoveColumn(1, 3);
         },
         Ids, Z, Keys},
        // Grouped, the rows go back inside their groups only (here groups of one row each, put in
        // the order of column 3 descending), and stay there once ungrouped; the cells go back to
        // their rows at once.
        {"undone while grouped",
         [&](TDidAririzEvar* G) {
             Single(G, 2, sdDescending);
             G->SortSettings()->SingleColumn = false;
             G->Group(3);
         },
         {"c", "d", "a", "b"},
         {"id1", "id3", "id2", "id4"},
         {"z", "y", "x", "w"},
         [](TDidAririzEvar* G) { G->UnGroup(); }},
        // The order at InitSortXRef is the first order from then on, the sorted column's too.
        {"a new first order taken after the sort",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdAscending);
             G->InitSortXRef();
             Rows(G, 3, sdAscending);
         },
         {"a", "b", "c", "d"},
         Ids,
         Z},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = NewGrid();
        K.Steps(G);
        G->QUnSort();
        if (K.After)
            K.After(G);
        EXPECT_EQ(Column(G, 1), K.Col1);
        EXPECT_EQ(Column(G, 2), K.Col2);
        EXPECT_EQ(Column(G, 3), K.Col3);
        G->Free();
    }
}
