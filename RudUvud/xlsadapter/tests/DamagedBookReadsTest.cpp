// Reads and refused edits on damaged workbooks change nothing: the workbook saves the same as before
// the call. Fixture: a LibreOffice-made book from data/chart-edits/ with a few bytes of its records
// changed by a seeded mutation (one row then holds two cell records for the same cells).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace xlstest;

namespace {

std::string Saved(TXLSFile& F)
{
    TMemoryStream M;
    F.Save(false, "", nullptr, nullptr, &M);
    return std::string(static_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size()));
}

void Open(TXLSFile& F, const std::string& Doc)
{
    TMemoryStream M;
    M.Write(Doc.data(), static_cast<Integer>(Doc.size()));
    M.Seek(0, soBeginning);
    F.LoadFromStream(&M);
    F.SetActiveSheet(1);
}

std::string FirstRows(TXLSFile& F)
{
    std::ostringstream Out;
    for (Integer r = 1; r <= 3; ++r)
        for (Integer c = 1; c <= 4; ++c)
            Out << F.GetCellValue(r, c).Number << (c == 4 ? "\n" : " ");
    return Out.str();
}

std::string FirstRowsOf(const std::string& Doc)
{
    TXLSFile F(nullptr);
    F.Connect();
    Open(F, Doc);
    return FirstRows(F);
}

} // namespace

TEST(DamagedBookReads, ReadingCellsOfARowWrittenTwiceLeavesTheSaveAsItWas)
{
    std::ifstream In(std::string(DRAWMERE_TEST_DATA) + "/chart-edits/lo-charts-delcols.xls",
                     std::ios::binary);
    std::string Doc((std::istreambuf_iterator<char>(In)), {});
    ASSERT_GT(Doc.size(), 4531u);
    // Bytes changed by the mutation (seed 7): one moves a row's cells onto the first row.
    const std::pair<size_t, char> Changes[] = {{977, 0}, {3703, 0}, {4226, char(0xFF)}, {4530, 0}};
    for (const auto& [At, Byte] : Changes)
        Doc[At] = Byte;
    TXLSFile F(nullptr);
    F.Connect();
    Open(F, Doc);
    const std::string Before = Saved(F);
    ASSERT_TRUE(Saved(F) == Before); // a save alone changes nothing
    const std::string Values = FirstRows(F);
    const std::string After = Saved(F);
    EXPECT_TRUE(After == Before) << "reading the cells changed the saved workbook";
    EXPECT_EQ(FirstRowsOf(Before), Values);
    EXPECT_EQ(FirstRowsOf(After), Values);
    // A formula refused (no such sheet) changes nothing either.
    EXPECT_NE(MessageOf([&] { F.SetCellFormula(1, 1, u"=SUM(A2:B3)+Sheet1!A1"); }), "(no error)");
    EXPECT_EQ(FirstRows(F), Values);
    EXPECT_TRUE(Saved(F) == After) << "the refused formula changed the saved workbook";
}

// A row whose cells a damaged file holds out of column order (mutation seed 11 moves a formula to
// column 131): a column insert refused for cells pushed off the sheet changes nothing either.
TEST(DamagedBookReads, AColumnInsertRefusedOnARowOutOfOrderLeavesTheSaveAsItWas)
{
    std::ifstream In(std::string(DRAWMERE_TEST_DATA) + "/formula-books/lo-formula-book.xls",
                     std::ios::binary);
    std::string Doc((std::istreambuf_iterator<char>(In)), {});
    ASSERT_GT(Doc.size(), 6828u);
    Doc[4131] = char(0x82);
    Doc[6827] = char(0x40);
    TXLSFile F(nullptr);
    F.Connect();
    Open(F, Doc);
    const std::string Before = Saved(F);
    ASSERT_TRUE(Saved(F) == Before); // a save alone changes nothing
    EXPECT_NE(MessageOf([&] { F.InsertAndCopyCols(250, 250, 2, 200, false); }), "(no error)");
    EXPECT_TRUE(Saved(F) == Before) << "the refused insert changed the saved workbook";
}
