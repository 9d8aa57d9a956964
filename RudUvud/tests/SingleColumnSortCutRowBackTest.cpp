// Rows cut at the end through RowCount after a single-column sort, QUnSort while they are cut, and
// the rows brought back through RowCount: each row comes back with its own cells, and no two rows
// end up holding each other's cells of the sorted column.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/SortTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SingleColumnSortCutRowBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings();
        Form = gridtest::NewForm();
    }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

using sorttest::Column;
using sorttest::TextList;

} // namespace

TEST_F(SingleColumnSortCutRowBackTest, RowsBroughtBackHoldTheirOwnCells)
{
    // Column 1 c a d b, column 2 each row's id, column 3 z x y w; this is the first order.
    for (const Integer Cut : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << Cut << " row(s) cut");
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
        // Column 1 alone sorted a b c d: the last rows hold cells of other rows.
        G->SortSettings()->SingleColumn = true;
        G->Sort(1, sdAscending);
        G->SetRowCount(G->RowCount() - Cut);
        G->QUnSort();
        G->SetRowCount(G->RowCount() + Cut);
        EXPECT_EQ(Column(G, 2), (TextList{"id1", "id2", "id3", "id4"}));
        EXPECT_EQ(Column(G, 1), (TextList{"c", "a", "d", "b"}));
        EXPECT_EQ(Column(G, 3), (TextList{"z", "x", "y", "w"}));
        // A second QUnSort finds every cell home already.
        G->QUnSort();
        EXPECT_EQ(Column(G, 1), (TextList{"c", "a", "d", "b"}));
        G->Free();
    }
}
