// Data validation rules that refer to defined names and to cells relative to the validated cells,
// in a workbook LibreOffice wrote: a sheet deleted before the names' sheet, and rows and columns
// inserted around the validated cells, leave every rule naming the same names and the same cells
// (those that moved, moved), as LibreOffice reads each save. Fixture: data/validation-names/
// (make-fixtures.sh).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace xlstest;

namespace {

// What LibreOffice reads of each sheet's validation and conditional formats: "valid SHEET CELL
// CONDITION BASE" for every validated cell, "format RANGE" and "condition VALUE" lines.
const std::string ValidationRulesInOffice = OdfReader + R"PY(
C = '{urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0}'
root = ET.parse(sys.argv[1]).getroot()
rules = {v.get(T + 'name'): (v.get(T + 'condition'), v.get(T + 'base-cell-address'))
         for v in root.iter(T + 'content-validation')}
for t in odf_tables(sys.argv[1]):
    for name, cell in odf_cells(t):
        v = cell.get(T + 'content-validation-name')
        if v:
            print('valid', t.get(T + 'name'), name, rules[v][0], rules[v][1])
    for f in t.iter(C + 'conditional-format'):
        print('format', f.get(C + 'target-range-address'))
        for c in f.iter(C + 'condition'):
            print('condition', c.get(C + 'value'))
)PY";

struct TValidationCase {
    const char* Name;
    std::function<void(TXLSFile&)> Edit;
    const char* Expected;
};

const char* const RulesAsMade = "valid B A1 of:cell-content-is-in-list(Prices) B.A1\n"
                                "valid B A2 of:cell-content-is-in-list(Prices) B.A1\n"
                                "valid B B2 of:is-true-formula([.A2]<Rate) B.B2\n"
                                "valid B B3 of:is-true-formula([.A2]<Rate) B.B2\n"
                                "valid B D3 of:is-true-formula([.C1]>0) B.D3\n"
                                "valid B D4 of:is-true-formula([.C1]>0) B.D3\n"
                                "format B.C1:B.C3\n"
                                "condition formula-is([.C1]>Rate)\n";

// Each case edits the fixture and saves it; one LibreOffice run reads all the saves.
void ExpectRulesInOffice(const std::vector<TValidationCase>& Cases,
                         const char* Fixture = "lo-validation-names.xls")
{
    TempDir Dir;
    std::string Files;
    for (size_t i = 0; i < Cases.size(); ++i) {
        TXLSFile F(nullptr);
        F.Connect();
        F.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/validation-names/" + Fixture);
        Cases[i].Edit(F);
        F.Save(false, Dir.File("edit" + std::to_string(i) + ".xls"), nullptr);
        Files += " edit" + std::to_string(i) + ".xls";
    }
    ASSERT_TRUE(ConvertInOffice(Dir, Files, "fods"));
    for (size_t i = 0; i < Cases.size(); ++i)
        EXPECT_EQ(Python(ValidationRulesInOffice, Dir.File("edit" + std::to_string(i) + ".fods")),
                  Cases[i].Expected)
            << Cases[i].Name;
}

} // namespace

TEST(ValidationEdits, RulesKeepTheirNamesWhenAnEarlierSheetGoes)
{
    ExpectRulesInOffice({
        {"as made", [](TXLSFile&) {}, RulesAsMade},
        // The print area and the name local to A go with it; Prices and Rate move up the list.
        {"sheet A deleted",
         [](TXLSFile& F) {
             F.SetActiveSheet(1);
             F.DeleteSheet(1);
         },
         "valid B A1 of:cell-content-is-in-list(Prices) B.A1\n"
         "valid B A2 of:cell-content-is-in-list(Prices) B.A1\n"
         "valid B B2 of:is-true-formula([.A2]<Rate) B.B2\n"
         "valid B B3 of:is-true-formula([.A2]<Rate) B.B2\n"
         "valid B D3 of:is-true-formula([.C1]>0) B.D3\n"
         "valid B D4 of:is-true-formula([.C1]>0) B.D3\n"
         "format B.C1:B.C3\n"
         "condition formula-is([.C1]>Rate)\n"},
    });
}

TEST(ValidationEdits, RulesRelativeReferencesKeepTheirCellsThroughRowAndColumnInserts)
{
    ExpectRulesInOffice({
        // Column A stays where it is while the validated cells move right.
        {"column inserted at B on B",
         [](TXLSFile& F) {
             F.SetActiveSheet(2);
             F.InsertAndCopyCols(200, 200, 2, 1, false);
         },
         "valid B A1 of:cell-content-is-in-list(Prices) B.A1\n"
         "valid B A2 of:cell-content-is-in-list(Prices) B.A1\n"
         "valid B C2 of:is-true-formula([.A2]<Rate) B.C2\n"
         "valid B C3 of:is-true-formula([.A2]<Rate) B.C2\n"
         "valid B E3 of:is-true-formula([.D1]>0) B.E3\n"
         "valid B E4 of:is-true-formula([.D1]>0) B.E3\n"
         "format B.D1:B.D3\n"
         "condition formula-is([.D1]>Rate)\n"},
        // Row 1 stays where it is while D3:D4 move down.
        {"row inserted at 2 on B",
         [](TXLSFile& F) {
             F.SetActiveSheet(2);
             F.InsertAndCopyRows(60, 60, 2, 1, false);
         },
         "valid B A1 of:cell-content-is-in-list(Prices) B.A1\n"
         "valid B A2 of:cell-content-is-in-list(Prices) B.A1\n"
         "valid B A3 of:cell-content-is-in-list(Prices) B.A1\n"
         "valid B B3 of:is-true-formula([.A3]<Rate) B.B3\n"
         "valid B B4 of:is-true-formula([.A3]<Rate) B.B3\n"
         "valid B D4 of:is-true-formula([.C1]>0) B.D4\n"
         "valid B D5 of:is-true-formula([.C1]>0) B.D4\n"
         "format B.C1:B.C4\n"
         "condition formula-is([.C1]>Rate)\n"},
    });
}

// A rule on sheet B whose list and whose formula read cells of sheet A: rows and columns edited on
// A move those references as they move A's cells, while the rule stays on B's cells.
TEST(ValidationEdits, RulesFollowTheCellsTheyReadOnAnotherSheet)
{
    ExpectRulesInOffice(
        {
            {"as made", [](TXLSFile&) {},
             "valid B A1 of:cell-content-is-in-list([$A.$A$2:.$A$5]) B.A1\n"
             "valid B B1 of:is-true-formula([.C1]<[$A.$B$3]) B.B1\n"},
            {"row 1 deleted on A",
             [](TXLSFile& F) {
                 F.SetActiveSheet(1);
                 F.DeleteRows(1, 1);
             },
             "valid B A1 of:cell-content-is-in-list([$A.$A$1:.$A$4]) B.A1\n"
             "valid B B1 of:is-true-formula([.C1]<[$A.$B$2]) B.B1\n"},
            {"two rows inserted at 3 on A",
             [](TXLSFile& F) {
                 F.SetActiveSheet(1);
                 F.InsertAndCopyRows(60, 60, 3, 2, false);
             },
             "valid B A1 of:cell-content-is-in-list([$A.$A$2:.$A$7]) B.A1\n"
             "valid B B1 of:is-true-formula([.C1]<[$A.$B$5]) B.B1\n"},
            {"column inserted at A on A",
             [](TXLSFile& F) {
                 F.SetActiveSheet(1);
                 F.InsertAndCopyCols(200, 200, 1, 1, false);
             },
             "valid B A1 of:cell-content-is-in-list([$A.$B$2:.$B$5]) B.A1\n"
             "valid B B1 of:is-true-formula([.C1]<[$A.$C$3]) B.B1\n"},
            {"column A deleted on B: the rule on B's cells moves, the list on A stays",
             [](TXLSFile& F) {
                 F.SetActiveSheet(2);
                 F.DeleteCols(1, 1);
             },
             "valid B A1 of:is-true-formula([.B1]<[$A.$B$3]) B.A1\n"},
        },
        "lo-validation-other-sheet.xls");
}

// Rows and columns copied take their cells' validation with them, as they take the cells'
// conditional formats: the copies accept what the originals accept.
TEST(ValidationEdits, CopiedRowsAndColumnsKeepTheirCellsValidation)
{
    // "SHEET CELL RULE" for every validated cell, RULE "list" or "formula".
    const std::string ValidatedCells = OdfReader + R"PY(
root = ET.parse(sys.argv[1]).getroot()
kinds = {v.get(T + 'name'): 'list' if 'in-list' in v.get(T + 'condition') else 'formula'
         for v in root.iter(T + 'content-validation')}
for t in odf_tables(sys.argv[1]):
    for name, cell in odf_cells(t):
        v = cell.get(T + 'content-validation-name')
        if v:
            print(t.get(T + 'name'), name, kinds[v])
)PY";
    struct TCase {
        const char* Name;
        std::function<void(TXLSFile&)> Edit;
        const char* Expected;
    };
    const TCase Cases[] = {
        {"rows 2 and 3 copied to row 10", [](TXLSFile& F) { F.InsertAndCopyRows(2, 3, 10, 1, false); },
         "B A1 list\nB A2 list\nB B2 formula\nB B3 formula\nB D3 formula\nB D4 formula\n"
         "B A10 list\nB B10 formula\nB B11 formula\nB D11 formula\n"},
        {"column B copied to column H", [](TXLSFile& F) { F.InsertAndCopyCols(2, 2, 8, 1, false); },
         "B A1 list\nB A2 list\nB B2 formula\nB H2 formula\nB B3 formula\nB D3 formula\nB H3 formula\n"
         "B D4 formula\n"},
    };
    TempDir Dir;
    std::string Files;
    for (size_t i = 0; i < std::size(Cases); ++i) {
        TXLSFile F(nullptr);
        F.Connect();
        F.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/validation-names/lo-validation-names.xls");
        F.SetActiveSheet(2);
        Cases[i].Edit(F);
        F.Save(false, Dir.File("copy" + std::to_string(i) + ".xls"), nullptr);
        Files += " copy" + std::to_string(i) + ".xls";
    }
    ASSERT_TRUE(ConvertInOffice(Dir, Files, "fods"));
    for (size_t i = 0; i < std::size(Cases); ++i)
        EXPECT_EQ(Python(ValidatedCells, Dir.File("copy" + std::to_string(i) + ".fods")), Cases[i].Expected)
            << Cases[i].Name;
}
