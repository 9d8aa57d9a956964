// A grid that saves its cells and reads them back, into itself or into a grid set up the same
// way, has every text in its own cell again and keeps its shape: right fixed columns, fixed rows
// and columns and hidden columns stay what they were.

#include "RudUvud/tests/ExchangeTestGrid.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using exchangetest::Text;
using TFormat = exchangetest::TSaveLoadFormat;

// Each save and load pair of the grid, through a file of this run or a stream.
std::vector<TFormat> Formats()
{
    return exchangetest::SaveLoadFormats();
}

// Fixed columns and rows, and whether the fixed cells are written and read.
struct TSetup {
    Integer FixedCols, FixedRows;
    bool IncludeFixed;
};

class ExchangePlaces : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }

    // 6 columns by 5 rows; every cell holds "c<real col>r<row>".
    TDidAririzEvar* Filled(const TSetup& U);

    static std::string Raised(const TFormat& F, TDidAririzEvar* A, TDidAririzEvar* B)
    {
        try {
            F.Run(A, B);
        } catch (const Exception& E) {
            return E.Message();
        }
        return "";
    }

    TDidAririzEvar* FilledGrid()
    {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 6, 5);
        for (Integer C = 0; C < 6; ++C)
            for (Integer R = 0; R < 5; ++R)
                G->SetCells(C, R, Text(C, R));
        return G;
    }

    // What differs from the filled grid: its size, then each cell that does not hold its own text.
    static std::string Changes(TDidAririzEvar* G, Integer Cols)
    {
        std::string Out;
        if (G->ColCount() != Cols || G->RowCount() != 5)
            Out += " the grid is " + std::to_string(G->ColCount()) + " x " + std::to_string(G->RowCount()) +
                   ", was " + std::to_string(Cols) + " x 5;";
        for (Integer C = 0; C < 6; ++C)
            for (Integer R = 0; R < 5; ++R)
                if (R < G->RowCount() && C < G->ColCount() + G->NumHiddenColumns() &&
                    G->Cells(C, R) != Text(C, R))
                    Out += " real column " + std::to_string(C) + ", row " + std::to_string(R) + " holds \"" +
                           std::string(G->Cells(C, R)) + "\";";
        return Out;
    }

    TForm* Form = nullptr;
};

TDidAririzEvar* ExchangePlaces::Filled(const TSetup& U)
{
    TDidAririzEvar* G = FilledGrid();
    G->SetFixedCols(U.FixedCols);
    G->SetFixedRows(U.FixedRows);
    G->SetIncludeFixedCells(U.IncludeFixed);
    return G;
}

const TSetup Setups[] = {{1, 1, false}, {2, 2, false}, {1, 1, true}, {0, 0, false}};

std::string Describe(const TFormat& F, const TSetup& U)
{
    return std::string(F.Name) + ", fixed cols " + std::to_string(U.FixedCols) + ", fixed rows " +
           std::to_string(U.FixedRows) + (U.IncludeFixed ? ", fixed cells written" : "");
}

// The last column is fixed on the right; it is not written, and the grid that reads its own file
// back keeps it with its texts, and every other text in its cell.
TEST_F(ExchangePlaces, ReadingItsOwnFileBackKeepsTheRightFixedColumn)
{
    for (const TFormat& F : Formats())
        for (const TSetup& U : Setups) {
            SCOPED_TRACE(Describe(F, U));
            TDidAririzEvar* G = Filled(U);
            G->SetFixedRightCols(1);
            EXPECT_EQ(Raised(F, G, G), "");
            EXPECT_EQ(Changes(G, 6), "");
            G->Free();
        }
}

// Hidden columns written with the others go back to their own real columns; reading them adds no
// shown column and empties no hidden one.
TEST_F(ExchangePlaces, ReadingItsOwnFileWithHiddenColumnsKeepsEveryColumn)
{
    for (const TFormat& F : Formats())
        for (const TSetup& U : Setups) {
            SCOPED_TRACE(Describe(F, U));
            TDidAririzEvar* G = Filled(U);
            G->HideColumn(2);
            G->SetIncludeHiddenColumns(true);
            EXPECT_EQ(Raised(F, G, G), "");
            EXPECT_EQ(G->NumHiddenColumns(), 1);
            EXPECT_EQ(Changes(G, 5), "");
            G->Free();
        }
}

// A file written without the fixed cells holds none: reading it into a grid set up the same way
// leaves the target's fixed rows and columns (its column titles and row labels) as they were.
TEST_F(ExchangePlaces, AFileWithoutFixedCellsLeavesTheTargetsFixedCells)
{
    for (const TFormat& F : Formats())
        for (const TSetup& U : Setups) {
            if (U.IncludeFixed || (U.FixedCols == 0 && U.FixedRows == 0))
                continue;
            SCOPED_TRACE(Describe(F, U));
            TDidAririzEvar* A = Filled(U);
            TDidAririzEvar* B = Filled(U);
            for (Integer C = U.FixedCols; C < 6; ++C)
                for (Integer R = U.FixedRows; R < 5; ++R)
                    B->SetCells(C, R, "");
            EXPECT_EQ(Raised(F, A, B), "");
            EXPECT_EQ(Changes(B, 6), "");
            A->Free();
            B->Free();
        }
}

} // namespace
