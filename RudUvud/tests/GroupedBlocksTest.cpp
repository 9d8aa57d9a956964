// Merged blocks of a grouped grid: a change made while grouped leaves the blocks, once the grid is
// ungrouped, as the same change leaves them on a grid that was never grouped.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class GroupedBlocksTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }

    // Titles "h0".."h5", eight rows: column 1 holds the row's id "r<n>", column 4 a value of its
    // own per row (each row is a group of its own), the others "<col>.<row>". A block covers
    // columns 2..3 of rows 5..6.
    TDidAririzEvar* MakeGrid()
    {
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 6, 8, [](Integer C, Integer R) {
            if (C == 1)
                return "r" + std::to_string(R);
            if (C == 4)
                return std::to_string(R);
            return std::to_string(C) + "." + std::to_string(R);
        });
        G->MergeCells(2, 5, 2, 2);
        return G;
    }
    // Every covered cell, by its column's title and its row's id, with the base cell covering it;
    // then the text every cell reads, by title and id (columns may stand in another order).
    static std::string Blocks(TDidAririzEvar* G)
    {
        std::string S, Texts;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            // (the ids move with their column: found by title)
            Integer IdCol = 0;
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (G->Cells(C, 0) == "h1")
                    IdCol = C;
            const std::string Row = G->Cells(IdCol, R);
            for (const char* T : {"h0", "h1", "h2", "h3", "h4", "h5"})
                for (Integer C = 0; C < G->ColCount(); ++C) {
                    if (G->Cells(C, 0) != T)
                        continue;
                    const TPoint B = G->BaseCell(C, R);
                    if (B.X != C || B.Y != R)
                        S += std::string(T) + "/" + Row + " in " + std::string(G->Cells(B.X, 0)) + "/" +
                             std::string(G->Cells(IdCol, B.Y)) + "; ";
                    Texts += std::string(T) + "/" + Row + "=" + std::string(G->GetCellsEx(C, R)) + " ";
                }
        }
        return S + "\n" + Texts;
    }
    TForm* Form = nullptr;
};

} // namespace

// Columns swapped while the grid is grouped by column 4, one of them in the block: once ungrouped
// the block covers what the same swap leaves it covering on a grid never grouped, and no cell
// reads another column's text.
TEST_F(GroupedBlocksTest, ColumnsSwappedWhileGroupedLeaveTheBlockAsOnAPlainGrid)
{
    struct Case {
        const char* Name;
        Integer A, B; // real columns of the grid before grouping
    };
    const Case Cases[] = {
        {"the block's two columns", 2, 3},
        {"the ids and the block's first column", 1, 2},
        {"the block's last column and the ids", 3, 1},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* Plain = MakeGrid();
        Plain->SwapColumns(K.A, K.B);
        TDidAririzEvar* G = MakeGrid();
        G->Group(4);
        // Column 4 is out of the grid while grouped: columns 0..3 keep their real indices.
        G->SwapColumns(K.A, K.B);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        EXPECT_EQ(Blocks(G), Blocks(Plain));
        Plain->Free();
        G->Free();
    }
}

// Columns swapped while the grid is grouped by column 4, across its place or not: once ungrouped
// the columns stand in the order the same swap leaves on a grid never grouped (the grouped
// column keeps its place; the columns around it are the ones that came there).
TEST_F(GroupedBlocksTest, ColumnsSwappedWhileGroupedLeaveTheGroupedColumnOnItsPlace)
{
    struct Case {
        const char* Name;
        Integer A, B;           // real columns while grouped
        Integer PlainA, PlainB; // the same columns on the grid never grouped
    };
    const Case Cases[] = {
        {"the column before it and the one after it", 3, 4, 3, 5},
        {"the ids and the column after it", 1, 4, 1, 5},
        {"two columns before it", 2, 3, 2, 3},
    };
    auto Titles = [](TDidAririzEvar* G) {
        std::string S;
        for (Integer C = 0; C < G->ColCount(); ++C)
            S += std::string(G->Cells(C, 0)) + " ";
        return S;
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* Plain = MakeGrid();
        Plain->SwapColumns(K.PlainA, K.PlainB);
        TDidAririzEvar* G = MakeGrid();
        G->Group(4);
        G->SwapColumns(K.A, K.B);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        EXPECT_EQ(Titles(G), Titles(Plain));
        Plain->Free();
        G->Free();
    }
}

// Group and UnGroup by column 2 on a grid with hidden columns beside a block over columns 3..4:
// once every column is shown again the block covers its own two columns, as on a grid never
// grouped.
TEST_F(GroupedBlocksTest, GroupingWithHiddenColumnsLeavesTheBlockItsOwnColumns)
{
    struct Case {
        const char* Name;
        std::vector<Integer> Hidden; // real columns
    };
    const Case Cases[] = {
        {"the block's last column and the one after it", {4, 5}},
        {"the block's last column", {4}},
        {"the column after the block", {5}},
        {"the block's first column", {3}},
    };
    auto Make = [this] {
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 6, 12, [](Integer C, Integer R) {
            if (C == 1)
                return "r" + std::to_string(R);
            if (C == 2)
                return std::string(1, static_cast<char>('A' + (R * 7) % 3));
            return std::to_string(C) + "." + std::to_string(R);
        });
        G->MergeCells(3, 6, 2, 2);
        return G;
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* Plain = Make();
        TDidAririzEvar* G = Make();
        for (Integer C : K.Hidden) {
            Plain->HideColumn(C);
            G->HideColumn(C);
        }
        G->Group(2);
        ASSERT_EQ(G->GroupColumn(), 2);
        G->UnGroup();
        Plain->UnHideColumnsAll();
        G->UnHideColumnsAll();
        EXPECT_EQ(Blocks(G), Blocks(Plain));
        Plain->Free();
        G->Free();
    }
}

// Group and UnGroup by column 2 while rows of a block over columns 4..5 are hidden: the header
// Group opens between two of its hidden rows leaves the block whole, and once the rows are shown
// and the grid ungrouped it covers its own rows, as on a grid never grouped.
TEST_F(GroupedBlocksTest, GroupingBetweenHiddenRowsOfABlockLeavesItWhole)
{
    struct Case {
        const char* Name;
        std::vector<Integer> Hidden; // display rows before grouping
        bool Filter;                 // hidden by a filter on the ids, not by hand
    };
    const Case Cases[] = {
        {"both rows of the block", {5, 6}, false},
        {"its first row", {5}, false},
        {"its last row", {6}, false},
        {"every row but r3, by a filter", {}, true},
    };
    auto Make = [this] {
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 6, 12, [](Integer C, Integer R) {
            if (C == 1)
                return "r" + std::to_string(R);
            if (C == 2)
                return std::string(1, static_cast<char>('A' + (R * 7) % 3));
            return std::to_string(C) + "." + std::to_string(R);
        });
        G->MergeCells(4, 5, 2, 2); // rows r5 (C) and r6 (A): two groups
        return G;
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* Plain = Make();
        TDidAririzEvar* G = Make();
        if (K.Filter) {
            TFilterData* F = G->Filter()->Add();
            F->Column = 1;
            F->Condition = "*3*";
            G->ApplyFilter();
        } else
            G->HideRowList(K.Hidden);
        G->Group(2);
        ASSERT_EQ(G->GroupColumn(), 2);
        G->RemoveAllFilters();
        G->UnHideRowsAll();
        G->UnGroup();
        EXPECT_EQ(Blocks(G), Blocks(Plain));
        Plain->Free();
        G->Free();
    }
}

// A block that begins or ends at the grouped column is split at Group and made whole at UnGroup
// by the columns it reached: columns swapped while grouped leave it, once ungrouped, on the
// places the same swap leaves it on a grid never grouped (blocks stay on their places).
TEST_F(GroupedBlocksTest, ColumnsSwappedWhileGroupedLeaveABlockAtTheGroupedColumnOnItsPlaces)
{
    struct Case {
        const char* Name;
        Integer BlockCol;       // the block covers this column and the next one, rows 5..6
        Integer A, B;           // real columns swapped while grouped by column 4
        Integer PlainA, PlainB; // the same columns on the grid never grouped
    };
    const Case Cases[] = {
        {"ending at it, its first column and the ids", 3, 3, 1, 3, 1},
        {"ending at it, its first column and the one before", 3, 2, 3, 2, 3},
        {"beginning at it, its last column and the ids", 4, 4, 1, 5, 1},
        {"beginning at it, its last column and the one before it", 4, 3, 4, 3, 5},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto Make = [this, &K] {
            TDidAririzEvar* G = gridtest::TitledGrid(Form, 6, 8, [](Integer C, Integer R) {
                if (C == 1)
                    return "r" + std::to_string(R);
                if (C == 4) // rows 5 and 6 in one group
                    return std::to_string(R == 6 ? 5 : R);
                return std::to_string(C) + "." + std::to_string(R);
            });
            G->MergeCells(K.BlockCol, 5, 2, 2);
            return G;
        };
        TDidAririzEvar* Plain = Make();
        Plain->SwapColumns(K.PlainA, K.PlainB);
        TDidAririzEvar* G = Make();
        G->Group(4);
        ASSERT_EQ(G->GroupColumn(), 4);
        G->SwapColumns(K.A, K.B);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        EXPECT_EQ(Blocks(G), Blocks(Plain));
        Plain->Free();
        G->Free();
    }
}

// A block that begins or ends at the grouped column, and a column inserted between its first and
// last columns while grouped: once ungrouped it covers the new column too, as the same insert
// leaves it on a grid never grouped.
TEST_F(GroupedBlocksTest, ColumnInsertedWhileGroupedInsideABlockAtTheGroupedColumnJoinsIt)
{
    struct Case {
        const char* Name;
        Integer BlockCol, BlockCols; // the block's first column and its width, rows 5..6
        Integer At, PlainAt;         // the column inserted while grouped by column 4, and on the plain grid
    };
    const Case Cases[] = {
        {"ending at it", 2, 3, 3, 3},
        {"beginning at it", 4, 2, 4, 5},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto Make = [this, &K] {
            TDidAririzEvar* G = gridtest::TitledGrid(Form, 6, 8, [](Integer C, Integer R) {
                if (C == 1)
                    return "r" + std::to_string(R);
                if (C == 4) // rows 5 and 6 in one group
                    return std::to_string(R == 6 ? 5 : R);
                return std::to_string(C) + "." + std::to_string(R);
            });
            G->MergeCells(K.BlockCol, 5, K.BlockCols, 2);
            return G;
        };
        TDidAririzEvar* Plain = Make();
        Plain->InsertCols(K.PlainAt, 1);
        Plain->SetCells(K.PlainAt, 0, "h5"); // (titled as the column the blocks are read by)
        TDidAririzEvar* G = Make();
        G->Group(4);
        ASSERT_EQ(G->GroupColumn(), 4);
        G->InsertCols(K.At, 1);
        G->SetCells(K.At, 0, "h5");
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        EXPECT_EQ(Blocks(G), Blocks(Plain));
        Plain->Free();
        G->Free();
    }
}

// A block that begins or ends at the grouped column over rows of two groups (a header opens
// inside it): once ungrouped it covers its columns and rows again, those removed while grouped
// left out, as the same change leaves it on a grid never grouped.
TEST_F(GroupedBlocksTest, BlockAtTheGroupedColumnOverTwoGroupsIsWholeAgain)
{
    struct Case {
        const char* Name;
        Integer BlockCol, BlockCols; // the block's first column and its width, rows 5..6
        const char* Removed;         // the title of a column removed while grouped by column 4
    };
    const Case Cases[] = {
        {"beginning at it", 4, 2, ""},
        {"ending at it", 2, 3, ""},
        {"beginning at it, its next column removed", 4, 2, "h5"},
        {"ending at it, its first column removed", 2, 3, "h2"},
        {"ending at it, its middle column removed", 2, 3, "h3"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto Make = [this, &K] {
            TDidAririzEvar* G = gridtest::TitledGrid(Form, 7, 8, [](Integer C, Integer R) {
                if (C == 1)
                    return "r" + std::to_string(R);
                return std::to_string(C) + "." + std::to_string(R);
            });
            G->MergeCells(K.BlockCol, 5, K.BlockCols, 2);
            return G;
        };
        auto ColOf = [](TDidAririzEvar* G, const std::string& Title) {
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (G->Cells(C, 0) == Title)
                    return C;
            return Integer(-1);
        };
        TDidAririzEvar* Plain = Make();
        TDidAririzEvar* G = Make();
        G->Group(4);
        ASSERT_EQ(G->GroupColumn(), 4);
        if (*K.Removed) {
            Plain->RemoveCols(ColOf(Plain, K.Removed), 1);
            G->RemoveCols(ColOf(G, K.Removed), 1);
        }
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        EXPECT_EQ(Blocks(G), Blocks(Plain));
        Plain->Free();
        G->Free();
    }
}

// A block in the grouped column, or beginning or ending there, over rows of two or more groups,
// with the rows sorted for grouping (sorted already or moved by the sort): once ungrouped it
// covers what the same sort leaves it covering on a grid never grouped, and every cell reads as
// there.
TEST_F(GroupedBlocksTest, BlockOverGroupsTheGroupingSortOrderedIsWholeAgain)
{
    struct Case {
        const char* Name;
        const char* Values;           // column 4 of rows 1..8
        Integer Col, Row, Cols, Rows; // the block, as MergeCells takes it
    };
    const Case Cases[] = {
        {"inside the column, two groups", "AABBBCCC", 4, 2, 1, 3},
        {"inside the column, three groups", "AABBBCCC", 4, 2, 1, 5},
        {"beginning at the column", "AABBBCCC", 4, 4, 2, 3},
        {"ending at the column", "AABBBCCC", 3, 2, 2, 2},
        {"inside the column, rows the sort moves", "BACABCBA", 4, 3, 1, 3},
        {"ending at the column, rows the sort moves", "BACABCBA", 2, 2, 3, 4},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto Make = [this, &K] {
            TDidAririzEvar* G = gridtest::TitledGrid(Form, 6, 8, [&K](Integer C, Integer R) {
                if (C == 1)
                    return "r" + std::to_string(R);
                if (C == 4)
                    return std::string(1, K.Values[R - 1]);
                return std::to_string(C) + "." + std::to_string(R);
            });
            G->MergeCells(K.Col, K.Row, K.Cols, K.Rows);
            return G;
        };
        TDidAririzEvar* Plain = Make();
        Plain->SortSettings()->Column = 4;
        Plain->QSort();
        TDidAririzEvar* G = Make();
        G->SortSettings()->AutoSortForGrouping = true;
        G->Group(4);
        ASSERT_EQ(G->GroupColumn(), 4);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        EXPECT_EQ(Blocks(G), Blocks(Plain));
        Plain->Free();
        G->Free();
    }
}

// A row removed while grouped from a block over two groups (the rows 5 and 6 of the block over
// columns 2..3, a group header opened between them): the block keeps the row left and no more,
// as on a grid never grouped. The row left hidden by then, no block over one cell stays at
// UnGroup, and group figures written into the block's columns go into no user's cell.
TEST_F(GroupedBlocksTest, RowRemovedWhileGroupedFromABlockOverTwoGroupsLeavesNoBlockOverTheHeader)
{
    struct Case {
        const char* Name;
        const char* Removed; // the id of the row removed while grouped
        const char* Left;    // the block's row left, hidden after the removal
        bool Figures;        // group sums written into column 2 then
    };
    const Case Cases[] = {
        {"its last row", "r6", "r5", false},
        {"its first row", "r5", "r6", false},
        {"its last row, then figures", "r6", "r5", true},
        {"its first row, then figures", "r5", "r6", true},
    };
    auto RowOf = [](TDidAririzEvar* G, const std::string& Id) {
        for (Integer R = 1; R < G->TotalRowCount(); ++R)
            if (G->GetCellsEx(1, R) == Id)
                return R;
        return Integer(-1);
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* Plain = MakeGrid();
        Plain->RemoveRows(RowOf(Plain, K.Removed), 1);
        TDidAririzEvar* G = MakeGrid();
        G->Group(4);
        ASSERT_EQ(G->GroupColumn(), 4);
        G->RemoveRows(G->DisplRowIndex(RowOf(G, K.Removed)), 1);
        G->HideRow(RowOf(G, K.Left));
        if (K.Figures)
            G->GroupCalc(2, 1);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        G->UnHideRowsAll();
        EXPECT_EQ(Blocks(G), Blocks(Plain));
        // (A block over one cell reads as no block: its base's spans tell.)
        const Integer Left = RowOf(G, K.Left);
        EXPECT_EQ(G->BlockBase(2, Left).SpanY, 0);
        Plain->Free();
        G->Free();
    }
}

// Group figures written while grouped by column 4 into a column of the block over rows 5..6 (a
// group header opened between them, the block's first row hidden): the header is the first
// shown cell of the block, yet its text is the hidden row's. No figure goes into it: once
// ungrouped every cell reads as on a grid never grouped.
TEST_F(GroupedBlocksTest, FiguresGoIntoNoCellOfABlockWhoseFirstRowIsHidden)
{
    for (const Integer Kind : {1, 4, 5}) {
        SCOPED_TRACE(Kind);
        TDidAririzEvar* Plain = MakeGrid();
        TDidAririzEvar* G = MakeGrid();
        G->Group(4);
        ASSERT_EQ(G->GroupColumn(), 4);
        for (Integer R = 1; R < G->TotalRowCount(); ++R)
            if (G->GetCellsEx(1, R) == "r5")
                G->HideRow(R);
        for (const Integer C : {2, 3})
            G->GroupCalc(C, Kind);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        G->UnHideRowsAll();
        EXPECT_EQ(Blocks(G), Blocks(Plain));
        Plain->Free();
        G->Free();
    }
}

// A block that begins or ends at the grouped column, and its other column moved away from the
// grouped column's place while grouped: the grouped column comes back on its place by the count
// of columns before it, out of the block, and the block covers no column that stands between.
TEST_F(GroupedBlocksTest, BlockColumnMovedAwayWhileGroupedCoversNoColumnBetween)
{
    struct Case {
        const char* Name;
        Integer BlockCol, Rows; // the block covers this column and the next one, from row 5
        Integer From, To;       // display columns moved while grouped by column 4
    };
    const Case Cases[] = {
        {"beginning at it, its last column moved before it", 4, 1, 4, 2},
        {"ending at it, its first column moved to the front", 3, 1, 3, 1},
        // Two rows tall, the rest of the block is a block of its own while grouped, which the
        // move takes along whole; on the plain grid the moved column leaves the block, which
        // stays on the grouped column.
        {"beginning at it, two rows tall, its last column moved before it", 4, 2, 4, 2},
        {"ending at it, two rows tall, its first column moved to the front", 3, 2, 3, 1},
        {"ending at it, two rows tall, its first column moved to the end", 3, 2, 3, 4},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto Make = [this, &K] {
            TDidAririzEvar* G = gridtest::TitledGrid(Form, 6, 8, [](Integer C, Integer R) {
                if (C == 1)
                    return "r" + std::to_string(R);
                if (C == 4) // rows 5 and 6 in one group
                    return std::to_string(R == 6 ? 5 : R);
                return std::to_string(C) + "." + std::to_string(R);
            });
            G->MergeCells(K.BlockCol, 5, 2, K.Rows);
            return G;
        };
        // The plain grid: the same move, then the grouped column back on its place.
        TDidAririzEvar* Plain = Make();
        auto Title = [](TDidAririzEvar* G, const std::string& T) {
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (G->Cells(C, 0) == T)
                    return C;
            return Integer(-1);
        };
        TDidAririzEvar* G = Make();
        G->Group(4);
        ASSERT_EQ(G->GroupColumn(), 4);
        const std::string Moved = G->Cells(K.From, 0), Before = G->Cells(K.To, 0);
        G->MoveColumn(K.From, K.To);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        Plain->MoveColumn(Title(Plain, Moved), Title(Plain, Before));
        Plain->MoveColumn(Title(Plain, "h4"), 4);
        EXPECT_EQ(Blocks(G), Blocks(Plain));
        Plain->Free();
        G->Free();
    }
}
