// A sheet copied keeps what each of its formulas' names means: a formula that uses the workbook's
// name where its sheet has a local name of the same text still uses the workbook's name in the copy.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "NameTestSupport.h"
#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace xlstest;

TEST(SheetCopyNameScope, AWorkbookNameUsedBesideALocalTwinStaysTheWorkbooksInTheCopy)
{
    struct TCase {
        const char* Case;
        std::u16string Written; // on sheet Data, which has its own Rate
    };
    const TCase Cases[] = {
        {"workbook name alone", u"=!Rate*2"},
        {"workbook name beside the local one", u"=!Rate+Rate"},
        {"workbook name in a function", u"=SUM(!Rate)"},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Case);
        TXLSFile F(nullptr);
        F.Connect();
        F.NewFile(2);
        F.SetActiveSheet(1);
        F.SetActiveSheetName(u"Vals");
        F.SetActiveSheet(2);
        F.SetActiveSheetName(u"Data");
        ASSERT_EQ(MessageOf([&] {
                      AddName(F, "Rate", "=Vals!$A$1", 0);
                      AddName(F, "Rate", "=Vals!$A$2", 2);
                  }),
                  "(no error)");
        ASSERT_EQ(MessageOf([&] { F.SetCellFormula(1, 1, c.Written); }), "(no error)");
        const WideString Before = F.GetCellFormula(1, 1);
        ASSERT_EQ(UTF8Encode(Before), UTF8Encode(c.Written));
        // Data copied in front of Vals: the copy is sheet 1, Data sheet 3.
        ASSERT_EQ(MessageOf([&] { F.InsertAndCopySheets(2, 1, 1); }), "(no error)");
        F.SetActiveSheet(3);
        EXPECT_EQ(UTF8Encode(F.GetCellFormula(1, 1)), UTF8Encode(c.Written)) << "the source";
        F.SetActiveSheet(1);
        EXPECT_EQ(UTF8Encode(F.GetCellFormula(1, 1)), UTF8Encode(c.Written)) << "the copy";
    }
}
