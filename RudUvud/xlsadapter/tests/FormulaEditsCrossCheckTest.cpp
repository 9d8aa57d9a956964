// Formulas through edits of the file interface, read back by other programs: array formulas move
// whole with the rows and columns under them (LibreOffice reads their ranges and references), and
// a save keeps the stored result of every formula whose inputs did not change while the others
// read as empty, never as an error (xlrd reads the results). Fixtures: data/formula-edits/
// (make-fixtures.sh).

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace xlstest;

namespace {

std::unique_ptr<TXLSFile> Open(const std::string& Name)
{
    auto F = std::make_unique<TXLSFile>(nullptr);
    F->Connect();
    F->OpenFile(std::string(DRAWMERE_TEST_DATA) + "/formula-edits/" + Name);
    return F;
}

// The formulas LibreOffice reads from a file converted to flat ODF: "cell formula rows×cols" with
// the size of an array formula's range.
const std::string OfficeFormulas = OdfReader + R"PY(
for t in odf_tables(sys.argv[1]):
    for name, cell in odf_cells(t):
        f = cell.get(T + 'formula')
        if f:
            rows = cell.get(T + 'number-matrix-rows-spanned')
            cols = cell.get(T + 'number-matrix-columns-spanned')
            size = ' %sx%s' % (rows, cols) if rows else ''
            print('%s %s%s' % (name, f, size))
)PY";

std::string OfficeRead(const TempDir& Dir, const std::string& Name)
{
    EXPECT_TRUE(ConvertInOffice(Dir, Name + ".xls", "fods"));
    return Python(OfficeFormulas, Dir.File(Name + ".fods"));
}

} // namespace

// Rows inserted above and deleted inside, a column inserted before and one deleted between the two
// arrays, and a column holding an array copied: every array formula keeps its range over its own
// cells and its references over the values it was made from.
TEST(FormulaEdits, ArrayFormulasMoveWholeWithRowsAndColumns)
{
    auto F = Open("lo-arrays.xls");
    EXPECT_EQ(F->GetCellFormula(1, 2), u"{=A1:A3*10}");
    F->InsertAndCopyRows(20, 20, 1, 2, false); // two empty rows above: A3:A5, {B3:B5}, {D3:E3}
    F->InsertAndCopyCols(20, 20, 1, 1, false); // an empty column before: B3:B5, {C3:C5}, {E3:F3}
    F->DeleteRows(1, 1);                       // B2:B4, {C2:C4}, {E2:F2}
    F->DeleteCols(4, 1);                       // the empty column D: {D2:E2}
    F->InsertAndCopyCols(3, 3, 7, 1, false);   // column C copied to G: {G2:G4} over F2:F4
    EXPECT_EQ(F->GetCellFormula(2, 3), u"{=B2:B4*10}");
    EXPECT_EQ(F->GetCellFormula(4, 3), u"{=B2:B4*10}");
    EXPECT_EQ(F->GetCellFormula(2, 4), u"{=TRANSPOSE(B2:B3)}");
    EXPECT_EQ(F->GetCellFormula(2, 7), u"{=F2:F4*10}");
    EXPECT_EQ(F->GetCellFormula(2, 2), u"");

    TempDir Dir;
    F->Save(false, Dir.File("moved.xls"), nullptr);
    // A row deleted inside the first array shrinks it with its references.
    F->DeleteRows(3, 1);
    EXPECT_EQ(F->GetCellFormula(2, 3), u"{=B2:B3*10}");
    EXPECT_EQ(F->GetCellFormula(3, 3), u"{=B2:B3*10}");
    EXPECT_EQ(F->GetCellFormula(2, 4), u"{=TRANSPOSE(B2:B2)}");
    F->Save(false, Dir.File("shrunk.xls"), nullptr);

    // xlrd finds the values and the formula cells where they went.
    const std::string Cells = Python(XlrdCells, Dir.File("moved.xls"));
    for (const char* Expected : {"Arrays B2 2 1.0\n", "Arrays B4 2 3.0\n", "Arrays C4 1 ''\n",
                                 "Arrays E2 1 ''\n", "Arrays G4 1 ''\n"})
        EXPECT_NE(Cells.find(Expected), std::string::npos) << Expected << Cells;
    EXPECT_EQ(Cells.find("Arrays A"), std::string::npos) << Cells;

    EXPECT_EQ(OfficeRead(Dir, "moved"), "C2 of:=[.B2:.B4]*10 3x1\n"
                                        "D2 of:=TRANSPOSE([.B2:.B3]) 1x2\n"
                                        "G2 of:=[.F2:.F4]*10 3x1\n");
    EXPECT_EQ(OfficeRead(Dir, "shrunk"), "C2 of:=[.B2:.B3]*10 2x1\n"
                                         "D2 of:=TRANSPOSE([.B2:.B2]) 1x2\n"
                                         "G2 of:=[.F2:.F3]*10 2x1\n");
}

// One!A1 changes: One!B1 (=A1*3) and everything that reads it, directly or through Two!C1, lose
// their results; =1+2 and Two!B1 (=A1+1 on an unchanged cell) keep theirs. A new formula has no
// result yet. No result reads as an error.
TEST(FormulaEdits, ASaveKeepsTheResultsOfFormulasWhoseInputsDidNotChange)
{
    auto F = Open("lo-results.xls");
    F->SetCellValue(1, 1, TXlsVariant::FromNumber(4));
    F->SetCellFormula(2, 1, u"=1+2");
    TempDir Dir;
    F->Save(false, Dir.File("edited.xls"), nullptr);

    // The engine reads what it wrote.
    auto G = std::make_unique<TXLSFile>(nullptr);
    G->Connect();
    G->OpenFile(Dir.File("edited.xls"));
    EXPECT_EQ(G->GetCellValue(1, 2), TXlsVariant::Empty());
    EXPECT_EQ(G->GetCellValue(1, 3), TXlsVariant::FromNumber(3));
    EXPECT_EQ(G->GetCellValue(2, 1), TXlsVariant::Empty());
    G->SetActiveSheet(2);
    EXPECT_EQ(G->GetCellValue(1, 2), TXlsVariant::FromNumber(6));
    EXPECT_EQ(G->GetCellValue(1, 3), TXlsVariant::Empty());

    EXPECT_EQ(Python(XlrdCells, Dir.File("edited.xls")), "One A1 2 4.0\n"
                                                         "One B1 1 ''\n"
                                                         "One C1 2 3.0\n"
                                                         "One A2 1 ''\n"
                                                         "Two A1 2 5.0\n"
                                                         "Two B1 2 6.0\n"
                                                         "Two C1 1 ''\n"
                                                         "Three A1 1 ''\n"
                                                         "Three B1 2 6.0\n");
}

// Results reached through array formulas and defined names: an edit of a cell none of them
// reads keeps every result; an edit of a cell an array reads clears that array's results (all
// its cells), one of a named range's cells the result of the formula that uses the name, and
// nothing else.
TEST(FormulaEdits, ResultsThroughArraysAndNamesGoOnlyWhenWhatTheyReadChanged)
{
    TempDir Dir;
    auto F = Open("lo-cached.xls");
    F->SetCellValue(10, 8, TXlsVariant::FromString(u"note"));
    F->Save(false, Dir.File("unrelated.xls"), nullptr);
    EXPECT_EQ(Python(XlrdCells, Dir.File("unrelated.xls")), "Cached A1 2 1.0\n"
                                                            "Cached B1 2 4.0\n"
                                                            "Cached C1 2 32.0\n"
                                                            "Cached D1 2 10.0\n"
                                                            "Cached E1 2 820.0\n"
                                                            "Cached F1 2 50.0\n"
                                                            "Cached A2 2 2.0\n"
                                                            "Cached B2 2 5.0\n"
                                                            "Cached D2 2 20.0\n"
                                                            "Cached E2 2 1640.0\n"
                                                            "Cached F2 2 40.0\n"
                                                            "Cached A3 2 3.0\n"
                                                            "Cached B3 2 6.0\n"
                                                            "Cached E3 2 137.5\n"
                                                            "Cached F3 2 47.5\n"
                                                            "Cached H10 1 'note'\n");

    auto G = Open("lo-cached.xls");
    G->SetCellValue(2, 1, TXlsVariant::FromNumber(7)); // A2: both arrays read it
    G->SetCellValue(3, 6, TXlsVariant::FromNumber(0)); // F3: in Data
    G->Save(false, Dir.File("inputs.xls"), nullptr);
    EXPECT_EQ(Python(XlrdCells, Dir.File("inputs.xls")), "Cached A1 2 1.0\n"
                                                         "Cached B1 2 4.0\n"
                                                         "Cached C1 1 ''\n"
                                                         "Cached D1 1 ''\n"
                                                         "Cached E1 2 820.0\n"
                                                         "Cached F1 2 50.0\n"
                                                         "Cached A2 2 7.0\n"
                                                         "Cached B2 2 5.0\n"
                                                         "Cached D2 1 ''\n"
                                                         "Cached E2 2 1640.0\n"
                                                         "Cached F2 2 40.0\n"
                                                         "Cached A3 2 3.0\n"
                                                         "Cached B3 2 6.0\n"
                                                         "Cached E3 1 ''\n"
                                                         "Cached F3 2 0.0\n");
}

// Row and column edits that would cut an array formula apart (delete its first row or column but
// not all of it, insert rows or columns inside it, copy part of it) are refused before anything
// changes: the workbook saves as it was read, and xlrd reads the same cells from both.
TEST(FormulaEdits, AnEditThatWouldCutAnArrayChangesNothing)
{
    struct Case {
        const char* Name;
        Integer Sheet;
        std::function<void(TXLSFile&)> Edit;
    } cases[] = {
        {"first row of B1:B2 deleted", 1, [](TXLSFile& F) { F.DeleteRows(1, 1); }},
        {"row 3 copied inside B1:B2", 1, [](TXLSFile& F) { F.InsertAndCopyRows(3, 3, 2, 1, false); }},
        {"empty rows inserted inside B1:B2", 1,
         [](TXLSFile& F) { F.InsertAndCopyRows(20, 20, 2, 2, false); }},
        {"row 2, half of B1:B2, copied", 1, [](TXLSFile& F) { F.InsertAndCopyRows(2, 3, 6, 1, false); }},
        {"first column of A2:B2 deleted", 2, [](TXLSFile& F) { F.DeleteCols(1, 1); }},
        {"column D copied inside A2:B2", 2, [](TXLSFile& F) { F.InsertAndCopyCols(4, 4, 2, 1, false); }},
        {"column B, half of A2:B2, copied", 2, [](TXLSFile& F) { F.InsertAndCopyCols(2, 2, 6, 1, true); }},
    };
    TempDir Dir;
    const std::string Before =
        Python(XlrdCells, std::string(DRAWMERE_TEST_DATA) + "/formula-edits/lo-cuts.xls");
    int Saved = 0;
    for (const Case& c : cases) {
        auto F = Open("lo-cuts.xls");
        F->SetActiveSheet(c.Sheet);
        try {
            c.Edit(*F);
            ADD_FAILURE() << c.Name << ": done";
        } catch (const EExcelException& E) {
            EXPECT_STREQ(E.what(), "Cannot change part of an array") << c.Name;
        }
        EXPECT_EQ(F->GetCellFormula(1, 2), c.Sheet == 1 ? u"{=A1:A2*10}" : u"") << c.Name;
        const std::string After = Dir.File("after" + std::to_string(++Saved) + ".xls");
        F->Save(false, After, nullptr);
        EXPECT_EQ(Python(XlrdCells, After), Before) << c.Name;
    }
}

// Edits that keep every array whole go on: a row deleted through the rows of ordinary formulas
// that LibreOffice stored as shared formulas moves the rows below it up with their formulas, and
// the second row of an array deleted shrinks the array.
TEST(FormulaEdits, EditsThatKeepArraysWholeMoveFormulasAlong)
{
    auto F = Open("lo-cuts.xls");
    F->SetActiveSheet(3);
    F->DeleteRows(2, 1);
    const char16_t* const Expected[3][4] = {
        {u"=A1+1", u"=A1*2", u"=B1+C1", u"=SUM($A$1:A1)"},
        {u"=A2+1", u"=A2*2", u"=B2+C2", u"=SUM($A$1:A2)"},
        {u"=A3+1", u"=A3*2", u"=B3+C3", u"=SUM($A$1:A3)"},
    };
    for (Integer Row = 1; Row <= 3; ++Row)
        for (Integer Col = 2; Col <= 5; ++Col)
            EXPECT_EQ(F->GetCellFormula(Row, Col), Expected[Row - 1][Col - 2]) << Row << "," << Col;
    F->SetActiveSheet(1);
    F->DeleteRows(2, 1);
    EXPECT_EQ(F->GetCellFormula(1, 2), u"{=A1:A1*10}");
    EXPECT_EQ(F->GetCellValue(2, 1), TXlsVariant::FromString(u"keep A3"));
    EXPECT_EQ(F->GetCellValue(1, 3), TXlsVariant::FromString(u"keep C1"));

    TempDir Dir;
    F->Save(false, Dir.File("edited.xls"), nullptr);
    const std::string Cells = Python(XlrdCells, Dir.File("edited.xls"));
    for (const char* Expected : {"Cut A2 1 'keep A3'\n", "Cut C1 1 'keep C1'\n", "Rows A2 2 3.0\n",
                                 "Rows A3 2 4.0\n", "Rows E3 1 ''\n"})
        EXPECT_NE(Cells.find(Expected), std::string::npos) << Expected << Cells;
}
