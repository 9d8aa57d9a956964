// A defined name's formula names other names: a name local to a sheet means that sheet's own name
// of the text, else the workbook's; a workbook name means the workbook's. Whichever sheet is
// active while the name is added, LibreOffice then computes what the book means.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "NameTestSupport.h"
#include "XlsFileBytes.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

using namespace xlstest;

namespace {

// Each sheet's C1 as LibreOffice computed it: "sheet value" lines.
const char* const OfficeC1 = R"PY(
for t in odf_tables(sys.argv[1]):
    cells = dict(odf_cells(t))
    c = cells.get('C1')
    print(t.get(T + 'name'), c.get(O + 'value') if c is not None else None)
)PY";

} // namespace

// Sheets One, Two and Three hold 10, 100 and 1000 in A1, and One holds 7 in B1. Loc is a workbook
// name of One!B1 and a name of One's and of Two's own A1 (Three has none). Q, defined as =Loc*2
// in every scope while each sheet in turn is active, is 2 x the Loc of its own scope: 14 for the
// workbook's, 20 on One, 200 on Two, 14 on Three (the workbook's Loc). =Q stands in C1 of Q's
// sheet (One for the workbook's).
TEST(LocalNameScope, ANamesFormulaReadsTheNamesOfItsOwnScopeWhateverSheetIsActive)
{
    const std::map<Integer, std::string> Expected = {{0, "14"}, {1, "20"}, {2, "200"}, {3, "14"}};
    TempDir Dir;
    std::string Files;
    for (Integer Scope = 0; Scope <= 3; ++Scope)
        for (Integer Active = 1; Active <= 3; ++Active) {
            TXLSFile F(nullptr);
            NewBookOfSheets(F, {u"One", u"Two", u"Three"});
            for (Integer s = 1; s <= 3; ++s) {
                F.SetActiveSheet(s);
                F.SetCellValue(1, 1, TXlsVariant::FromNumber(s == 1 ? 10 : s == 2 ? 100 : 1000));
            }
            F.SetActiveSheet(1);
            F.SetCellValue(1, 2, TXlsVariant::FromNumber(7));
            AddName(F, "Loc", "=One!$B$1", 0);
            AddName(F, "Loc", "=One!$A$1", 1);
            AddName(F, "Loc", "=Two!$A$1", 2);
            F.SetActiveSheet(Active);
            AddName(F, "Q", "=Loc*2", Scope);
            F.SetActiveSheet(Scope == 0 ? 1 : Scope);
            F.SetCellFormula(1, 3, u"=Q");
            const std::string File =
                "scope" + std::to_string(Scope) + "-active" + std::to_string(Active) + ".xls";
            SaveFile(Dir.File(File), SaveToBytes(F));
            Files += " " + File;
        }
    ASSERT_TRUE(ConvertInOffice(Dir, Files, "fods"));
    for (Integer Scope = 0; Scope <= 3; ++Scope)
        for (Integer Active = 1; Active <= 3; ++Active) {
            SCOPED_TRACE("Q of scope " + std::to_string(Scope) + " added on sheet " + std::to_string(Active));
            const std::string Shown =
                Python(OdfReader + OfficeC1, Dir.File("scope" + std::to_string(Scope) + "-active" +
                                                      std::to_string(Active) + ".fods"));
            const char* const Sheets[] = {"One", "Two", "Three"};
            const std::string Where = Sheets[Scope == 0 ? 0 : Scope - 1];
            std::istringstream Lines(Shown);
            std::string Sheet, Value, Got;
            while (Lines >> Sheet >> Value)
                if (Sheet == Where)
                    Got = Value;
            EXPECT_EQ(Got, Expected.at(Scope)) << "LibreOffice showed\n" << Shown;
        }
}
