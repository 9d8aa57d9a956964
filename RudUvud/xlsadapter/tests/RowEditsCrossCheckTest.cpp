// Data validation and conditional formats follow row and column edits as the cells do, in a
// workbook LibreOffice wrote: the validated cells and the list they offer move, a conditional
// format's cells move and its relative references keep pointing at the same cells (those that
// moved, moved). LibreOffice reads each save as the edit says. Fixture: data/row-edits/
// (make-fixtures.sh).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

using namespace xlstest;

namespace {

// What LibreOffice reads of the sheet's validation and conditional formats: "valid CELL
// CONDITION" for every validated cell, "format RANGE" and "condition VALUE" lines.
const std::string OfficeRules = OdfReader + R"PY(
C = '{urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0}'
root = ET.parse(sys.argv[1]).getroot()
rules = {v.get(T + 'name'): v.get(T + 'condition') for v in root.iter(T + 'content-validation')}
for t in odf_tables(sys.argv[1]):
    for name, cell in odf_cells(t):
        v = cell.get(T + 'content-validation-name')
        if v:
            print('valid', name, rules[v])
    for f in t.iter(C + 'conditional-format'):
        print('format', f.get(C + 'target-range-address'))
        for c in f.iter(C + 'condition'):
            print('condition', c.get(C + 'value'))
)PY";

} // namespace

TEST(RowEdits, ValidationAndConditionalFormatsFollowRowsAndColumns)
{
    struct TCase {
        const char* Name;
        std::function<void(TXLSFile&)> Edit;
        const char* Expected;
    };
    const TCase Cases[] = {
        {"as made", [](TXLSFile&) {},
         "valid B2 of:cell-content-is-in-list([.$E$1:.$E$3])\n"
         "valid B3 of:cell-content-is-in-list([.$E$1:.$E$3])\n"
         "format Data.C2:Data.C3\n"
         "condition formula-is([.$A2]>5)\n"
         "condition formula-is([.A2]<[.C$1]+[.B2])\n"},
        {"column inserted at B", [](TXLSFile& F) { F.InsertAndCopyCols(200, 200, 2, 1, false); },
         "valid C2 of:cell-content-is-in-list([.$F$1:.$F$3])\n"
         "valid C3 of:cell-content-is-in-list([.$F$1:.$F$3])\n"
         "format Data.D2:Data.D3\n"
         "condition formula-is([.$A2]>5)\n"
         "condition formula-is([.A2]<[.D$1]+[.C2])\n"},
        {"row inserted at 1", [](TXLSFile& F) { F.InsertAndCopyRows(60, 60, 1, 1, false); },
         "valid B3 of:cell-content-is-in-list([.$E$2:.$E$4])\n"
         "valid B4 of:cell-content-is-in-list([.$E$2:.$E$4])\n"
         "format Data.C3:Data.C4\n"
         "condition formula-is([.$A3]>5)\n"
         "condition formula-is([.A3]<[.C$2]+[.B3])\n"},
        {"column D deleted", [](TXLSFile& F) { F.DeleteCols(4, 1); },
         "valid B2 of:cell-content-is-in-list([.$D$1:.$D$3])\n"
         "valid B3 of:cell-content-is-in-list([.$D$1:.$D$3])\n"
         "format Data.C2:Data.C3\n"
         "condition formula-is([.$A2]>5)\n"
         "condition formula-is([.A2]<[.C$1]+[.B2])\n"},
        {"column A deleted", [](TXLSFile& F) { F.DeleteCols(1, 1); },
         "valid A2 of:cell-content-is-in-list([.$D$1:.$D$3])\n"
         "valid A3 of:cell-content-is-in-list([.$D$1:.$D$3])\n"
         "format Data.B2:Data.B3\n"
         "condition formula-is([#REF!]>5)\n"
         "condition formula-is([#REF!]<[.B$1]+[.A2])\n"},
    };
    TempDir Dir;
    std::string Files;
    const size_t Count = std::size(Cases);
    for (size_t i = 0; i < Count; ++i) {
        TXLSFile F(nullptr);
        F.Connect();
        F.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/row-edits/lo-validation.xls");
        F.SetActiveSheet(1);
        Cases[i].Edit(F);
        F.Save(false, Dir.File("edit" + std::to_string(i) + ".xls"), nullptr);
        Files += " edit" + std::to_string(i) + ".xls";
    }
    // One LibreOffice run reads them all.
    ASSERT_TRUE(ConvertInOffice(Dir, Files, "fods"));
    for (size_t i = 0; i < Count; ++i)
        EXPECT_EQ(Python(OfficeRules, Dir.File("edit" + std::to_string(i) + ".fods")), Cases[i].Expected)
            << Cases[i].Name;
}
