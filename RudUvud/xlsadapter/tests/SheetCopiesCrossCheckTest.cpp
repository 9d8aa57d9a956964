// A sheet copied takes its local names along, and the copy's cells, validation and conditional
// formats use the copy's names: the original sheet can then go, and LibreOffice reads the copy's
// rules and formula with the names they had. Fixture: data/sheet-copies/ (make-fixtures.sh).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

using namespace xlstest;

namespace {

// "TABLE CELL formula|valid|format TEXT" lines of what LibreOffice reads.
const std::string RulesAndFormulas = OdfReader + R"PY(
C = '{urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0}'
root = ET.parse(sys.argv[1]).getroot()
rules = {v.get(T + 'name'): v.get(T + 'condition') for v in root.iter(T + 'content-validation')}
for t in odf_tables(sys.argv[1]):
    for name, cell in odf_cells(t):
        if cell.get(T + 'formula'):
            print(t.get(T + 'name'), name, 'formula', cell.get(T + 'formula'))
        if cell.get(T + 'content-validation-name'):
            print(t.get(T + 'name'), name, 'valid', rules[cell.get(T + 'content-validation-name')])
    for f in t.iter(C + 'conditional-format'):
        for c in f.iter(C + 'condition'):
            print(t.get(T + 'name'), f.get(C + 'target-range-address'), 'format', c.get(C + 'value'))
)PY";

// Copies sheet A of the fixture to go before sheet Before, names the copy Copy, deletes A and saves
// the book as Dir's copied.fods through the other spreadsheet program.
void CopyADeleteItAndSave(const char* Fixture, Integer Before, TempDir& Dir)
{
    TXLSFile F(nullptr);
    F.Connect();
    F.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/sheet-copies/" + Fixture);
    F.InsertAndCopySheets(1, Before, 1);
    F.SetActiveSheet(Before);
    F.SetActiveSheetName(u"Copy");
    const Integer Original = Before == 1 ? 2 : 1;
    F.SetActiveSheet(Original);
    ASSERT_EQ(UTF8Encode(F.GetActiveSheetName()), "A");
    EXPECT_EQ(MessageOf([&] { F.DeleteSheet(1); }), "(no error)");
    F.Save(false, Dir.File("copied.xls"), nullptr);
    ASSERT_TRUE(ConvertInOffice(Dir, "copied.xls", "fods"));
}

} // namespace

TEST(SheetCopies, ACopysRulesUseTheCopysLocalNames)
{
    // The copy of A goes before A and after B.
    for (Integer Before : {1, 3}) {
        SCOPED_TRACE("copy inserted before sheet " + std::to_string(Before));
        TempDir Dir;
        ASSERT_NO_FATAL_FAILURE(CopyADeleteItAndSave("lo-local-rules.xls", Before, Dir));
        EXPECT_EQ(Python(RulesAndFormulas, Dir.File("copied.fods")),
                  "Copy A1 valid of:is-true-formula([.A1]<Lim)\n"
                  "Copy B1 formula of:=[.A1]+Lim\n"
                  "Copy A2 valid of:is-true-formula([.A1]<Lim)\n"
                  "Copy A3 valid of:is-true-formula([.A1]<Lim)\n"
                  "Copy Copy.A1:Copy.A3 format formula-is([.A1]>Lim)\n");
    }
}

// A local name used by another local name of the sheet: the copy's Big uses the copy's Lim, whatever
// the order the names are copied in.
TEST(SheetCopies, ACopysNamesUseTheCopysNames)
{
    for (Integer Before : {1, 3}) {
        SCOPED_TRACE("copy inserted before sheet " + std::to_string(Before));
        TempDir Dir;
        ASSERT_NO_FATAL_FAILURE(CopyADeleteItAndSave("lo-local-names.xls", Before, Dir));
        EXPECT_EQ(Python(OdfReader + R"PY(
for t in odf_tables(sys.argv[1]):
    for name, cell in odf_cells(t):
        if cell.get(T + 'formula'):
            print(t.get(T + 'name'), name, 'formula', cell.get(T + 'formula'))
    for n in t.iter(T + 'named-expression'):
        print(t.get(T + 'name'), n.get(T + 'name'), n.get(T + 'expression'))
    for n in t.iter(T + 'named-range'):
        print(t.get(T + 'name'), n.get(T + 'name'), n.get(T + 'cell-range-address'))
)PY",
                         Dir.File("copied.fods")),
                  "Copy A1 formula of:=Big+1\n"
                  "Copy Big Lim*2\n"
                  "Copy Lim $Copy.$F$1\n");
    }
}
