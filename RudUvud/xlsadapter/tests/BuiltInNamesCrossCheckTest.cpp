// Formulas that use built-in names (a print area, print titles, a filter range, criteria) read with
// the names' texts, as LibreOffice shows them, and those texts write back as the same names: a save
// reads in LibreOffice with the same formulas. Fixture: data/builtin-names/ (make-fixtures.sh).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "platform/rtl/Strings.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

using namespace xlstest;

TEST(BuiltInNames, FormulasReadAndWriteTheNamesLibreOfficeShows)
{
    struct TCase {
        Integer Sheet, Row, Col;
        const char* Formula;
    };
    const TCase Cases[] = {
        {1, 1, 5, "=SUM(Excel_BuiltIn_Print_Titles)*2"}, {1, 2, 5, "=ROWS(Excel_BuiltIn__FilterDatabase)"},
        {1, 3, 5, "=SUM(Excel_BuiltIn_Print_Area)"},     {1, 4, 5, "=Excel_BuiltIn_Criteria*2"},
        {2, 1, 1, "=Excel_BuiltIn_Criteria+1"},
    };
    TXLSFile F(nullptr);
    F.Connect();
    F.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/builtin-names/lo-builtin-names.xls");
    std::string Expected;
    for (const TCase& C : Cases) {
        F.SetActiveSheet(C.Sheet);
        EXPECT_EQ(UTF8Encode(F.GetCellFormula(C.Row, C.Col)), C.Formula);
        // Written back into its cell and into the one two columns right.
        EXPECT_EQ(MessageOf([&] { F.SetCellFormula(C.Row, C.Col, UTF8Decode(C.Formula)); }), "(no error)")
            << C.Formula;
        EXPECT_EQ(MessageOf([&] { F.SetCellFormula(C.Row, C.Col + 2, UTF8Decode(C.Formula)); }), "(no error)")
            << C.Formula;
        EXPECT_EQ(UTF8Encode(F.GetCellFormula(C.Row, C.Col + 2)), C.Formula);
        for (Integer Col : {C.Col, C.Col + 2})
            Expected += std::string(C.Sheet == 1 ? "A" : "B") + " " + char('A' + Col - 1) +
                        std::to_string(C.Row) + " of:" + C.Formula + "\n";
    }
    TempDir Dir;
    F.Save(false, Dir.File("written.xls"), nullptr);
    ASSERT_TRUE(ConvertInOffice(Dir, "written.xls", "fods"));
    EXPECT_EQ(Python(OdfReader + R"PY(
for t in odf_tables(sys.argv[1]):
    for name, cell in sorted(odf_cells(t), key=lambda c: (int(c[0][1:]), c[0][0])):
        if cell.get(T + 'formula'):
            print(t.get(T + 'name'), name, cell.get(T + 'formula'))
)PY",
                     Dir.File("written.fods")),
              Expected);
}
