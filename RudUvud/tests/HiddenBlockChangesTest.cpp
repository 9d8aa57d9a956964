// Merged blocks with hidden rows or columns in them, their first ones too, through row and column
// changes and grouping: hiding is only a view, so a change made while rows or columns are hidden
// and shown again after leaves the same grid as the change made with everything shown.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace hiddenblock {

constexpr Integer Cols = 7;
constexpr Integer DataRows = 10;

std::string Text(Integer C, Integer R)
{
    if (C == 0)
        return "id" + std::to_string(R);
    if (C == 1) // runs of equal values for grouping
        return "g" + std::to_string((R - 1) / 3);
    return "r" + std::to_string(R) + "c" + std::to_string(C);
}

TDidAririzEvar* MakeGrid(TForm* Form)
{
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, Cols, DataRows + 1);
    G->SetFixedRows(1);
    G->SortSettings()->AutoSortForGrouping = false;
    for (Integer C = 0; C < Cols; ++C)
        G->SetCells(C, 0, "h" + std::to_string(C));
    for (Integer R = 1; R <= DataRows; ++R)
        for (Integer C = 0; C < Cols; ++C)
            G->SetCells(C, R, Text(C, R));
    return G;
}

// A change whose row or column is hidden is left out.
struct NotShown {};

// Display row of the row whose id is Id.
Integer RowOf(TDidAririzEvar* G, const std::string& Id)
{
    for (Integer R = 0; R < G->RowCount(); ++R)
        if (G->GetCellsEx(0, G->RealRowIndex(R)) == Id)
            return R;
    throw NotShown{};
}

// Display column whose title is Title.
Integer ColOf(TDidAririzEvar* G, const std::string& Title)
{
    for (Integer C = 0; C < G->ColCount(); ++C)
        if (G->GetCellsEx(G->RealColIndex(C), 0) == Title)
            return C;
    throw NotShown{};
}

// Everything shown: per row each cell's own text and the row and column title of its base cell.
std::string Picture(TDidAririzEvar* G)
{
    G->UnHideRowsAll();
    G->UnHideColumnsAll();
    std::string S = "rows " + std::to_string(G->RowCount()) + " cols " + std::to_string(G->ColCount()) +
                    " group " + std::to_string(G->GroupColumn());
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S += "\n" + G->Cells(0, R) + ":";
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const TPoint B = G->BaseCell(C, R);
            S += " " + G->GetCellsEx(G->RealColIndex(C), G->RealRowIndex(R));
            if (B.X != C || B.Y != R)
                S += "<" + G->Cells(0, B.Y) + "/" + G->Cells(B.X, 0) + ">";
        }
    }
    // Split, every cell shows its own text.
    for (Integer R = 0; R < G->RowCount(); ++R)
        for (Integer C = 0; C < G->ColCount(); ++C)
            if (G->IsMergedCell(C, R) && G->IsBaseCell(C, R))
                G->SplitCells(C, R);
    S += "\nsplit";
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S += "\n";
        for (Integer C = 0; C < G->ColCount(); ++C)
            S += " " + G->Cells(C, R);
    }
    return S;
}

struct Hide {
    std::vector<std::string> Rows, Titles;
};

void Apply(TDidAririzEvar* G, const Hide& H)
{
    for (const std::string& Id : H.Rows)
        G->HideRow(RowOf(G, Id));
    for (const std::string& T : H.Titles)
        G->HideColumn(ColOf(G, T));
}

using Change = std::function<void(TDidAririzEvar*)>;

struct Named {
    const char* Name;
    Change Do;
};

// Changes addressed by row id and column title so they mean the same with rows hidden.
const std::vector<Named>& Changes()
{
    static const std::vector<Named> V = {
        {"remove a column of the block", [](TDidAririzEvar* G) { G->RemoveCols(ColOf(G, "h4"), 1); }},
        {"remove the column after the block", [](TDidAririzEvar* G) { G->RemoveCols(ColOf(G, "h5"), 1); }},
        {"insert a column inside the block", [](TDidAririzEvar* G) { G->InsertCols(ColOf(G, "h4"), 1); }},
        {"move a column of the block out",
         [](TDidAririzEvar* G) { G->MoveColumn(ColOf(G, "h4"), ColOf(G, "h6")); }},
        {"move a column into the block",
         [](TDidAririzEvar* G) { G->MoveColumn(ColOf(G, "h6"), ColOf(G, "h4")); }},
        {"swap a block column with an outside one",
         [](TDidAririzEvar* G) {
             G->SwapColumns(G->RealColIndex(ColOf(G, "h4")), G->RealColIndex(ColOf(G, "h6")));
         }},
        {"remove a row of the block", [](TDidAririzEvar* G) { G->RemoveRows(RowOf(G, "id4"), 1); }},
        {"remove the row below the block", [](TDidAririzEvar* G) { G->RemoveRows(RowOf(G, "id6"), 1); }},
        {"insert a row inside the block", [](TDidAririzEvar* G) { G->InsertRows(RowOf(G, "id4"), 1); }},
        {"insert a row at the block's last row",
         [](TDidAririzEvar* G) { G->InsertRows(RowOf(G, "id5"), 1); }},
        {"move a row of the block down out",
         [](TDidAririzEvar* G) { G->MoveRow(RowOf(G, "id4"), RowOf(G, "id8")); }},
        {"move a row into the block",
         [](TDidAririzEvar* G) { G->MoveRow(RowOf(G, "id8"), RowOf(G, "id4")); }},
        {"move the block's last row up",
         [](TDidAririzEvar* G) { G->MoveRow(RowOf(G, "id5"), RowOf(G, "id1")); }},
        {"swap a block row with an outside one",
         [](TDidAririzEvar* G) { G->SwapRows(RowOf(G, "id4"), RowOf(G, "id8")); }},
        {"group and ungroup",
         [](TDidAririzEvar* G) {
             G->Group(1);
             G->UnGroup();
         }},
        {"group, subgroup, subungroup, ungroup",
         [](TDidAririzEvar* G) {
             G->Group(1);
             G->SubGroup(ColOf(G, "h6"));
             G->SubUnGroup(G->SubGroupColumns().front());
             G->UnGroup();
         }},
    };
    return V;
}

class HiddenBlockChangesTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

} // namespace hiddenblock

namespace hiddenblock {

// Everything shown: per row the row and column title of each cell's base cell.
std::string Shape(TDidAririzEvar* G)
{
    G->UnHideRowsAll();
    G->UnHideColumnsAll();
    std::string S;
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S += "\n" + G->Cells(0, R) + ":";
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const TPoint B = G->BaseCell(C, R);
            S += " " + G->Cells(0, B.Y) + "/" + G->Cells(B.X, 0);
        }
    }
    return S;
}

// A column inserted inside a merged block (h2-h4 over id3-id5) next to a column of the block
// that is hidden: once shown again every cell of the block, the new column's too, lies in the
// one block.
TEST_F(HiddenBlockChangesTest, ColumnInsertedBesideAHiddenColumnOfABlockStaysInTheBlock)
{
    struct Case {
        const char* Name;
        const char* Hidden;
        const char* At; // the new column opens at this column's place
    };
    const Case Cases[] = {
        {"a middle column hidden, inserted at the next one", "h3", "h4"},
        {"the last column hidden, inserted at the middle one", "h4", "h3"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid(Form);
        G->MergeCells(2, 3, 3, 3);
        G->HideColumn(ColOf(G, K.Hidden));
        G->InsertCols(ColOf(G, K.At), 1);
        const std::string S = Shape(G);
        ASSERT_EQ(G->ColCount(), Cols + 1);
        std::string Bad;
        for (Integer R = RowOf(G, "id3"); R <= RowOf(G, "id5"); ++R)
            for (Integer C = 2; C <= 5; ++C)
                if (G->BaseCell(C, R).X != 2 || G->BaseCell(C, R).Y != RowOf(G, "id3"))
                    Bad += " " + std::to_string(C) + "," + G->Cells(0, R);
        EXPECT_EQ(Bad, "") << "cells out of the block; base cells by row and column title:" << S;
        G->Free();
    }
}

} // namespace hiddenblock

namespace hiddenblock {

// A merged block, rows or columns hidden in it or not, through Group by h1 and UnGroup: once all
// is shown again every block holds exactly the cells it held.
TEST_F(HiddenBlockChangesTest, GroupAndUnGroupKeepAMergedBlocksCells)
{
    struct Case {
        const char* Name;
        const char* Top; // the block's first row, three columns wide from h2
        Integer Rows;
        Hide H; // hidden before Group
    };
    const Case Cases[] = {
        {"inside one group", "id4", 2, {}},
        {"over two groups", "id3", 2, {}},
        {"over two groups, three rows", "id3", 3, {}},
        {"inside one group, its first row hidden", "id4", 2, {{"id4"}, {}}},
        {"inside one group, its last row hidden", "id4", 2, {{"id5"}, {}}},
        {"inside one group, its first column hidden", "id4", 2, {{}, {"h2"}}},
        {"inside one group, its middle column hidden", "id4", 2, {{}, {"h3"}}},
        {"inside one group, a column after it hidden", "id4", 2, {{}, {"h5"}}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid(Form);
        G->MergeCells(2, RowOf(G, K.Top), 3, K.Rows);
        const std::string Before = Shape(G);
        Apply(G, K.H);
        G->Group(ColOf(G, "h1"));
        G->UnGroup();
        EXPECT_EQ(Shape(G), Before);
        G->Free();
    }
}

} // namespace hiddenblock

namespace hiddenblock {

// A merged block over two data rows of one group: while grouped by h1 it covers both rows, and
// after a SubGroup and SubUnGroup (nothing else between) it covers both still.
TEST_F(HiddenBlockChangesTest, GroupedGridKeepsAMergedBlocksRows)
{
    struct Case {
        const char* Name;
        const char* First; // the block's first column, three columns wide over id4 and id5
        const char* Sub;   // column sub-grouped and sub-ungrouped, "" none
        Hide H;            // hidden before
    };
    const Case Cases[] = {
        {"over the column that takes the header texts", "h2", "", {}},
        {"beside that column", "h3", "", {}},
        {"its first column hidden", "h3", "", {{}, {"h3"}}},
        {"sub-grouped by a column after it", "h3", "h6", {}},
        {"sub-grouped by a column of it", "h2", "h3", {}},
        {"its first column hidden, sub-grouped", "h3", "h6", {{}, {"h3"}}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid(Form);
        G->MergeCells(ColOf(G, K.First), RowOf(G, "id4"), 3, 2);
        Apply(G, K.H);
        G->Group(ColOf(G, "h1"));
        if (*K.Sub) {
            G->SubGroup(ColOf(G, K.Sub));
            G->SubUnGroup(G->SubGroupColumns().front());
        }
        const std::string S = Shape(G);
        const Integer Top = RowOf(G, "id4"), Left = ColOf(G, K.First);
        std::string Bad;
        for (Integer R = Top; R <= RowOf(G, "id5"); ++R)
            for (Integer C = Left; C < Left + 3; ++C)
                if (G->BaseCell(C, R).X != Left || G->BaseCell(C, R).Y != Top)
                    Bad += " " + G->Cells(C, 0) + "," + G->Cells(0, R);
        EXPECT_EQ(Bad, "") << "cells out of the block; base cells by row and column title:" << S;
        G->Free();
    }
}

} // namespace hiddenblock
