// A merged block over rows that a sort moves together stays over those rows.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SortMergedBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings();
        Form = gridtest::NewForm();
    }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

TEST_F(SortMergedBlockTest, BlockFollowsTheRowsItCovers)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Keys; // column 1 of rows 1..4
        Integer BlockRow;              // the block covers column 3 of this row and the next
        TSortDirection Dir;
        Integer RowAfter; // the row the block's first row holds after the sort
    };
    const Case Cases[] = {
        {"moving down", {"c", "c", "a", "b"}, 1, sdAscending, 3},
        {"moving up", {"d", "a", "c", "c"}, 3, sdAscending, 2},
        {"descending", {"a", "b", "c", "c"}, 3, sdDescending, 1},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        G = gridtest::NewShownGrid(Form, 4, 5);
        G->SetFixedRows(1);
        // Rows that tie on the sort column keep their order (with Full the ids would order them).
        G->SortSettings()->Full = false;
        for (Integer R = 1; R <= 4; ++R) {
            G->SetCells(1, R, K.Keys[static_cast<size_t>(R - 1)]);
            G->SetCells(2, R, "id" + std::to_string(R));
            G->SetCells(3, R, "c" + std::to_string(R));
        }
        G->MergeCells(3, K.BlockRow, 1, 2);
        const std::string Top = "id" + std::to_string(K.BlockRow),
                          Next = "id" + std::to_string(K.BlockRow + 1);
        G->Sort(1, K.Dir);
        EXPECT_EQ(G->Cells(2, K.RowAfter), Top);
        EXPECT_EQ(G->Cells(2, K.RowAfter + 1), Next);
        for (Integer R = 1; R <= 4; ++R) {
            const bool Inside = R == K.RowAfter || R == K.RowAfter + 1;
            EXPECT_EQ(G->IsMergedCell(3, R), Inside) << "row " << R << " (" << G->Cells(2, R) << ")";
            if (Inside)
                EXPECT_EQ(G->BaseCell(3, R).Y, K.RowAfter) << "row " << R;
            // Every row keeps its own cell.
            EXPECT_EQ(G->Cells(3, R), "c" + std::string(G->Cells(2, R)).substr(2)) << "row " << R;
        }
        G->Free();
        G = nullptr;
    }
}

} // namespace
