// A damaged workbook whose cells B2, B3 and B16385 point at a shared formula kept at B1, where
// there is none (data/crashes/shared-formula-pointers-to-a-blank-cell.bin, the workbook stream of
// an input the edit fuzz target found). A formula written into B1 is a write into that one cell:
// the cells pointing there read as they did before, and nothing else changes.

#include "RudUvud/xlsadapter/XlsFile.h"
#include "platform/rtl/Strings.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace xlstest;

TEST(DamagedFormulaPointers, AFormulaWrittenWhereTheyPointLeavesThemAsTheyRead)
{
    const ByteArray Doc = WithWorkbookStream(Fixture("xlwt-small.xls"),
                                             Fixture("crashes/shared-formula-pointers-to-a-blank-cell.bin"));
    TXLSFile F(nullptr);
    F.Connect();
    TMemoryStream M;
    M.Write(Doc.data(), static_cast<Integer>(Doc.size()));
    M.Seek(0, soBeginning);
    F.LoadFromStream(&M);
    F.SetActiveSheet(1);
    // A cell reads as its formula's text, or as the error reading it raises.
    const auto Read = [&](Integer Row) {
        std::string Text;
        const std::string Error = MessageOf([&] { Text = UTF8Encode(F.GetCellFormula(Row, 2)); });
        return Error == "(no error)" ? Text : "error: " + Error;
    };
    const Integer Rows[] = {2, 3, 16385};
    std::vector<std::string> Before;
    for (Integer Row : Rows)
        Before.push_back(Read(Row));
    ASSERT_EQ(F.GetCellFormula(1, 2), u"");
    F.SetCellFormula(1, 2, u"=A1+SUM(A1:B3)*2");
    EXPECT_EQ(F.GetCellFormula(1, 2), u"=A1+SUM(A1:B3)*2");
    for (size_t i = 0; i < std::size(Rows); ++i)
        EXPECT_EQ(Read(Rows[i]), Before[i]) << "B" << Rows[i];
}
