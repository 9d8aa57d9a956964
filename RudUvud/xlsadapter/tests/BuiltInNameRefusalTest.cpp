// A sheet delete refused because a formula elsewhere uses one of the sheet's names says which
// name: a built-in one by the text formulas give it, not by its one-character code.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace xlstest;

TEST(BuiltInNameRefusal, ARefusedSheetDeleteNamesTheBuiltInNameByItsText)
{
    TXLSFile F(nullptr);
    F.Connect();
    F.NewFile(2);
    F.SetActiveSheet(1);
    F.SetActiveSheetName(u"Data");
    F.SetActiveSheet(2);
    F.SetActiveSheetName(u"Vals");
    TXlsNamedRange N;
    N.RangeName = "\x06"; // a print area
    N.RefersTo = "=Data!$A$1:$C$9";
    N.LocalSheet = 1;
    ASSERT_EQ(MessageOf([&] { F.AddRange(N); }), "(no error)");
    ASSERT_EQ(MessageOf([&] { F.SetCellFormula(1, 1, u"=ROWS(Data!Excel_BuiltIn_Print_Area)"); }),
              "(no error)");
    F.SetActiveSheet(1);
    const std::string Message = MessageOf([&] { F.DeleteSheet(1); });
    EXPECT_NE(Message, "(no error)");
    EXPECT_NE(Message.find("\"Excel_BuiltIn_Print_Area\""), std::string::npos) << Message;
    EXPECT_EQ(Message.find('\x06'), std::string::npos) << "a control character in the message";
}
