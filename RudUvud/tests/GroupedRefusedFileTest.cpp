// A file or stream a grouped grid refuses to read (wider than the grid may grow, or naming a
// column it does not have) leaves the grid as it was: still grouped, with its header rows and
// every row in its group.

#include "RudUvud/exchange/CellStream.h"
#include "RudUvud/exchange/ImportLimits.h"
#include "RudUvud/tests/GroupedGridFixture.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

class GroupedRefusedFileTest : public gridtest::GroupedGridFixture {
protected:
    static std::string WriteFile(const std::string& Name, const std::string& Text)
    {
        const std::string Path = ::testing::TempDir() + Name;
        FILE* F = std::fopen(Path.c_str(), "wb");
        EXPECT_NE(F, nullptr);
        if (F) {
            std::fwrite(Text.data(), 1, Text.size(), F);
            std::fclose(F);
        }
        return Path;
    }
};

} // namespace

TEST_F(GroupedRefusedFileTest, AFileRefusedLeavesTheGridGrouped)
{
    // One line of 16,401 fields: more columns than a grid may have.
    std::string Line = "a";
    for (int I = 0; I < 16400; ++I)
        Line += ",x";
    const std::string Csv = WriteFile("grouped-refused-wide.csv", Line + "\r\nb,c\r\n");
    const std::string Fixed = WriteFile("grouped-refused-wide.txt", "abcdefgh\r\n");
    // The grid's own line format: a size line of 20,000 columns, and a width for a column the
    // grid does not have.
    const std::string NativeWide = "20000,2\r\n1,1,a\r\n";
    const std::string NativeWidth = "5,9\r\ncw 99,40\r\n1,1,a\r\n";
    const std::string Native = WriteFile("grouped-refused-wide.grid", NativeWide);
    // A block of cells one column wider than a grid may be: it parses, and is refused only when
    // it is to land.
    DeclareCellStreamClasses();
    TStringStream WideBlock;
    {
        TGridPropIO P(nullptr);
        P.ColCount = importlimits::MaxCols + 1;
        P.RowCount = 1;
        P.FullGrid = false;
        WideBlock.WriteComponent(&P);
        for (Integer C = 0; C < P.ColCount; ++C) {
            TGridCellIO Cell(nullptr);
            Cell.Col = static_cast<Word>(C);
            Cell.Row = 0;
            Cell.Cell = "x";
            WideBlock.WriteComponent(&Cell);
        }
    }
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Read;
    };
    const Case Cases[] = {
        {"LoadFromCSV", [&](TDidAririzEvar* G) { G->LoadFromCSV(Csv); }},
        {"InsertFromCSV", [&](TDidAririzEvar* G) { G->InsertFromCSV(Csv); }},
        {"LoadFromFixed",
         [&](TDidAririzEvar* G) {
             std::vector<Integer> Positions;
             for (Integer P = 1; P <= 16400; ++P)
                 Positions.push_back(P);
             G->LoadFromFixed(Fixed, Positions);
         }},
        {"LoadFromFile", [&](TDidAririzEvar* G) { G->LoadFromFile(Native); }},
        {"LoadFromStream, too wide",
         [&](TDidAririzEvar* G) {
             TStringStream S(NativeWide);
             G->LoadFromStream(&S);
         }},
        {"LoadFromStream, a width of no column",
         [&](TDidAririzEvar* G) {
             TStringStream S(NativeWidth);
             G->LoadFromStream(&S);
         }},
        {"LoadFromBinStream, a block too wide",
         [&](TDidAririzEvar* G) {
             WideBlock.SetPosition(0);
             G->LoadFromBinStream(&WideBlock);
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        G->Group(2);
        const std::string Was = AllCells(G);
        const Integer Rows = G->RowCount(), Cols = G->ColCount();
        EXPECT_ANY_THROW(K.Read(G));
        EXPECT_EQ(G->GroupColumn(), 2) << "the refused file ungrouped the grid";
        EXPECT_EQ(G->RowCount(), Rows);
        EXPECT_EQ(G->ColCount(), Cols);
        EXPECT_EQ(AllCells(G), Was);
        G->Free();
    }
}
