// Reads and refused edits on damaged workbooks change nothing: the workbook saves the same as before
// the call. Fixture: a LibreOffice-made book from data/chart-edits/ with a few bytes of its records
// changed by a seeded mutation (one row then holds two cell records for the same cells).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace xlstest;

namespace {

std::string FirstRows(TXLSFile& F)
{
    std::ostringstream Out;
    for (Integer r = 1; r <= 3; ++r)
        for (Integer c = 1; c <= 4; ++c)
            Out << F.GetCellValue(r, c).Number << (c == 4 ? "\n" : " ");
    return Out.str();
}

std::string FirstRowsOf(const ByteArray& Doc)
{
    TXLSFile F(nullptr);
    OpenBytes(F, Doc, 1);
    return FirstRows(F);
}

} // namespace

TEST(DamagedBookReads, ReadingCellsOfARowWrittenTwiceLeavesTheSaveAsItWas)
{
    ByteArray Doc = Fixture("chart-edits/lo-charts-delcols.xls");
    ASSERT_GT(Doc.size(), 4531u);
    // Bytes changed by the mutation (seed 7): one moves a row's cells onto the first row.
    const std::pair<size_t, Byte> Changes[] = {{977, 0}, {3703, 0}, {4226, 0xFF}, {4530, 0}};
    for (const auto& [At, Byte] : Changes)
        Doc[At] = Byte;
    TXLSFile F(nullptr);
    OpenBytes(F, Doc, 1);
    const ByteArray Before = SaveToBytes(F);
    ASSERT_TRUE(SaveToBytes(F) == Before); // a save alone changes nothing
    const std::string Values = FirstRows(F);
    const ByteArray After = SaveToBytes(F);
    EXPECT_TRUE(After == Before) << "reading the cells changed the saved workbook";
    EXPECT_EQ(FirstRowsOf(Before), Values);
    EXPECT_EQ(FirstRowsOf(After), Values);
    // A formula refused (no such sheet) changes nothing either.
    EXPECT_NE(MessageOf([&] { F.SetCellFormula(1, 1, u"=SUM(A2:B3)+Sheet1!A1"); }), "(no error)");
    EXPECT_EQ(FirstRows(F), Values);
    EXPECT_TRUE(SaveToBytes(F) == After) << "the refused formula changed the saved workbook";
}

// A row whose cells a damaged file holds out of column order (mutation seed 11 moves a formula to
// column 131): a column insert refused for cells pushed off the sheet changes nothing either.
TEST(DamagedBookReads, AColumnInsertRefusedOnARowOutOfOrderLeavesTheSaveAsItWas)
{
    ByteArray Doc = Fixture("formula-books/lo-formula-book.xls");
    ASSERT_GT(Doc.size(), 6828u);
    Doc[4131] = 0x82;
    Doc[6827] = 0x40;
    TXLSFile F(nullptr);
    OpenBytes(F, Doc, 1);
    const ByteArray Before = SaveToBytes(F);
    ASSERT_TRUE(SaveToBytes(F) == Before); // a save alone changes nothing
    EXPECT_NE(MessageOf([&] { F.InsertAndCopyCols(250, 250, 2, 200, false); }), "(no error)");
    EXPECT_TRUE(SaveToBytes(F) == Before) << "the refused insert changed the saved workbook";
}
