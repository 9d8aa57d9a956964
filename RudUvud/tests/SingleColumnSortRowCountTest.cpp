// Rows added or taken away through RowCount between a sort and QUnSort: the rows of a whole-row
// sort still go back to their first order, and the cells a single-column sort moved still go back
// to the rows they belong to. Rows added take the next places in the first order; rows cut at the
// end leave theirs, as removed rows do.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/SortTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class SingleColumnSortRowCountTest : public ::testing::Test {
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

TEST_F(SingleColumnSortRowCountTest, QUnSortPutsTheCellsBackOnTheirRows)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Steps;
        TextList Col1, Col2, Col3;
    };
    auto Single = [](TDidAririzEvar* G, Integer C, TSortDirection D) {
        G->SortSettings()->SingleColumn = true;
        G->Sort(C, D);
    };
    auto Whole = [](TDidAririzEvar* G, Integer C, TSortDirection D) {
        G->SortSettings()->SingleColumn = false;
        G->Sort(C, D);
    };
    auto AddRow = [](TDidAririzEvar* G) {
        G->SetRowCount(G->RowCount() + 1);
        G->SetCells(2, G->RowCount() - 1, "id5");
    };
    auto CutRow = [](TDidAririzEvar* G) { G->SetRowCount(G->RowCount() - 1); };
    const Case Cases[] = {
        {"a row added after the sort",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdAscending);
             AddRow(G);
         },
         {"c", "a", "d", "b", ""},
         {"id1", "id2", "id3", "id4", "id5"},
         {"z", "x", "y", "w", ""}},
        {"a row added between two single-column sorts",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdAscending);
             AddRow(G);
             Single(G, 3, sdAscending);
         },
         {"c", "a", "d", "b", ""},
         {"id1", "id2", "id3", "id4", "id5"},
         {"z", "x", "y", "w", ""}},
        {"a row added, then the column sorted again",
         [&](TDidAririzEvar* G) {
             Single(G, 3, sdAscending);
             AddRow(G);
             Single(G, 3, sdDescending);
         },
         {"c", "a", "d", "b", ""},
         {"id1", "id2", "id3", "id4", "id5"},
         {"z", "x", "y", "w", ""}},
        {"a row added after a whole-row sort",
         [&](TDidAririzEvar* G) {
             Whole(G, 1, sdAscending);
             AddRow(G);
         },
         {"c", "a", "d", "b", ""},
         {"id1", "id2", "id3", "id4", "id5"},
         {"z", "x", "y", "w", ""}},
        // Sorted a b c d, the row of d (id3) is cut.
        {"the last row cut after a whole-row sort",
         [&](TDidAririzEvar* G) {
             Whole(G, 1, sdAscending);
             CutRow(G);
         },
         {"c", "a", "b"},
         {"id1", "id2", "id4"},
         {"z", "x", "w"}},
        // id4 holds d, which belongs to id3, and is cut with it: a row cut by the row count waits
        // to come back, so d comes back to id3 from it, and it takes its own b aside.
        {"the last row cut after a single-column sort",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdAscending);
             CutRow(G);
         },
         {"c", "a", "d"},
         {"id1", "id2", "id3"},
         {"z", "x", "y"}},
        {"the last row cut and brought back after a single-column sort",
         [&](TDidAririzEvar* G) {
             Single(G, 1, sdAscending);
             CutRow(G);
             G->SetRowCount(G->RowCount() + 1);
         },
         {"c", "a", "d", "b"},
         {"id1", "id2", "id3", "id4"},
         {"z", "x", "y", "w"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = NewGrid();
        K.Steps(G);
        G->QUnSort();
        EXPECT_EQ(Column(G, 1), K.Col1);
        EXPECT_EQ(Column(G, 2), K.Col2);
        EXPECT_EQ(Column(G, 3), K.Col3);
        G->Free();
    }
}
