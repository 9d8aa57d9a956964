// Edits checked whole before they change anything, on workbooks LibreOffice wrote: a write into
// part of an array formula or a data table, a row edit that would cut a data table or lose its
// input cell, and row and column edits near the sheet's end or past a damaged hyperlink are
// refused with the workbook as it was (xlrd reads the same cells from its save as from the
// original, as a spreadsheet refusing the edit leaves them); edits that take such a block whole
// go on, and the save reopens. Results that an edit makes stale (a name's range changed, a row
// hidden under a subtotal) are cleared for the reader to recalculate, and results of newer
// functions are kept through unrelated edits. Fixtures: data/edit-checks/ (make-fixtures.sh).

#include "RudUvud/xlsadapter/XlsFile.h"
#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsSheet.h"
#include "RudUvud/xlsadapter/XlsWorkbook.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace xlstest;

namespace {

std::string FixturePath(const std::string& Name)
{
    return std::string(DRAWMERE_TEST_DATA) + "/edit-checks/" + Name;
}

std::unique_ptr<TXLSFile> OpenBytes(const ByteArray& Doc)
{
    auto F = std::make_unique<TXLSFile>(nullptr);
    F->Connect();
    TMemoryStream M;
    M.Write(Doc.data(), static_cast<Integer>(Doc.size()));
    M.Seek(0, soBeginning);
    F->LoadFromStream(&M);
    return F;
}

std::unique_ptr<TXLSFile> Open(const std::string& Name)
{
    return OpenBytes(Fixture("edit-checks/" + Name));
}

// The cells LibreOffice shows once it has read (and recalculated) a file: "sheet cell formula
// value" from its flat ODF conversion.
const std::string OfficeCells = OdfReader + R"PY(
for t in odf_tables(sys.argv[1]):
    for name, cell in odf_cells(t):
        f = cell.get(T + 'formula')
        if f:
            print(t.get(T + 'name'), name, f, cell.get(O + 'value'))
)PY";

std::string OfficeRead(const TempDir& Dir, const std::string& Name)
{
    EXPECT_TRUE(ConvertInOffice(Dir, Name + ".xls", "fods"));
    return Python(OfficeCells, Dir.File(Name + ".fods"));
}

struct TCase {
    const char* Name;
    Integer Sheet;
    std::function<void(TXLSFile&)> Edit;
};

// Each edit refused with Message, the workbook saving to what xlrd reads from the original.
void ExpectRefused(const std::string& Fixture, const TCase* Cases, size_t Count, const std::string& Message)
{
    TempDir Dir;
    const std::string Before = Python(XlrdCells, FixturePath(Fixture));
    for (size_t i = 0; i < Count; ++i) {
        const TCase& c = Cases[i];
        auto F = Open(Fixture);
        F->SetActiveSheet(c.Sheet);
        EXPECT_EQ(MessageOf([&] { c.Edit(*F); }), Message) << c.Name;
        const std::string After = Dir.File("after" + std::to_string(i) + ".xls");
        F->Save(false, After, nullptr);
        EXPECT_EQ(Python(XlrdCells, After), Before) << c.Name;
    }
}

// A one-cell block of the Arrays sheet: the first sheet (A1 1, B1 10) of lo-blocks.xls as a
// "Biff8" block of 4 columns and 2 rows.
ByteArray ArraysBlock()
{
    return Fixture("edit-checks/lo-blocks.xls");
}

void Paste(TXLSFile& F, const ByteArray& Block, Integer Row, Integer Col)
{
    TMemoryStream M;
    M.Write(Block.data(), static_cast<Integer>(Block.size()));
    M.Seek(0, soBeginning);
    F.PasteFromBiff8(&M, Row, Col);
}

} // namespace

// A number, a text, a formula or an empty value written over one cell of the array B1:B2 or of
// the data table B3:B5 (the anchor or any other cell), and a block pasted over part of the array:
// refused, nothing changed.
TEST(EditChecks, AWriteIntoPartOfAnArrayOrDataTableChangesNothing)
{
    const TCase cases[] = {
        {"number over the array's anchor", 1,
         [](TXLSFile& F) { F.SetCellValue(1, 2, TXlsVariant::FromNumber(5)); }},
        {"number over the array's second cell", 1,
         [](TXLSFile& F) { F.SetCellValue(2, 2, TXlsVariant::FromNumber(5)); }},
        {"text inside the array", 1,
         [](TXLSFile& F) { F.SetCellValue(2, 2, TXlsVariant::FromString(u"x")); }},
        {"empty value inside the array", 1, [](TXLSFile& F) { F.SetCellValue(2, 2, TXlsVariant()); }},
        {"formula inside the array", 1, [](TXLSFile& F) { F.SetCellFormula(1, 2, u"=A1+1"); }},
        {"block pasted over half the array", 1, [](TXLSFile& F) { Paste(F, ArraysBlock(), 2, 1); }},
        {"number over the table's anchor", 2,
         [](TXLSFile& F) { F.SetCellValue(3, 2, TXlsVariant::FromNumber(5)); }},
        {"formula inside the table", 2, [](TXLSFile& F) { F.SetCellFormula(4, 2, u"=1"); }},
        {"text inside the table", 2,
         [](TXLSFile& F) { F.SetCellValue(5, 2, TXlsVariant::FromString(u"x")); }},
    };
    ExpectRefused("lo-blocks.xls", cases, std::size(cases), "Cannot change part of an array");
}

// Writes that replace a block whole go on: a number over the one-cell array D1, and a block pasted
// over B1:E2 that holds the array B1:B2 and D1 whole. The save reopens, and xlrd and LibreOffice
// read the written values where the arrays were.
TEST(EditChecks, AWriteOverAWholeArrayReplacesIt)
{
    auto F = Open("lo-blocks.xls");
    F->SetCellValue(1, 4, TXlsVariant::FromNumber(7));
    EXPECT_EQ(F->GetCellFormula(1, 4), u"");
    auto G = Open("lo-blocks.xls");
    Paste(*G, ArraysBlock(), 1, 2);
    EXPECT_EQ(G->GetCellFormula(1, 2), u"");
    EXPECT_EQ(G->GetCellValue(1, 2), TXlsVariant::FromNumber(1));
    EXPECT_EQ(G->GetCellValue(2, 2), TXlsVariant::FromNumber(2));

    TempDir Dir;
    F->Save(false, Dir.File("one.xls"), nullptr);
    G->Save(false, Dir.File("pasted.xls"), nullptr);
    const std::string One = Python(XlrdCells, Dir.File("one.xls"));
    EXPECT_NE(One.find("Arrays D1 2 7.0\n"), std::string::npos) << One;
    EXPECT_NE(One.find("Arrays B2 2 20.0\n"), std::string::npos) << One;
    const std::string Pasted = Python(XlrdCells, Dir.File("pasted.xls"));
    for (const char* Expected : {"Arrays B1 2 1.0\n", "Arrays C1 2 10.0\n", "Arrays D1 1 'keep'\n",
                                 "Arrays E1 2 3.0\n", "Arrays B2 2 2.0\n", "Arrays C2 2 20.0\n"})
        EXPECT_NE(Pasted.find(Expected), std::string::npos) << Expected << Pasted;
    // LibreOffice finds no array formula left on the sheet, the table's as before.
    const std::string Office = OfficeRead(Dir, "pasted");
    EXPECT_EQ(Office.find("Arrays"), std::string::npos) << Office;
    EXPECT_NE(Office.find("Table B3 of:=MULTIPLE.OPERATIONS([.B$2];[.$A$1];[.$A3]) 10"), std::string::npos)
        << Office;
}

// Row and column edits through the data table B3:B5 (input cell A1): deleting the input cell's
// row (never leaving an input cell of IV65536), a row inside the table, its first column, rows
// inserted or copied inside it: refused, nothing changed.
TEST(EditChecks, RowEditsThatCutADataTableChangeNothing)
{
    const TCase cases[] = {
        {"input cell's row deleted", 2, [](TXLSFile& F) { F.DeleteRows(1, 1); }},
        {"row inside the table deleted", 2, [](TXLSFile& F) { F.DeleteRows(4, 1); }},
        {"first row of the table deleted with the rows above", 2, [](TXLSFile& F) { F.DeleteRows(2, 2); }},
        {"input cell's column deleted", 2, [](TXLSFile& F) { F.DeleteCols(1, 1); }},
        {"rows inserted inside the table", 2, [](TXLSFile& F) { F.InsertAndCopyRows(20, 20, 4, 2, false); }},
        {"half the table copied", 2, [](TXLSFile& F) { F.InsertAndCopyRows(4, 5, 10, 1, false); }},
    };
    ExpectRefused("lo-blocks.xls", cases, std::size(cases), "Cannot change part of an array");
}

// Rows inserted above the data table move it with its input cell; the table's rows deleted whole
// take it away. LibreOffice reads the moved table over the moved input cell, with its results.
TEST(EditChecks, RowEditsThatTakeADataTableWholeGoOn)
{
    TempDir Dir;
    auto F = Open("lo-blocks.xls");
    F->SetActiveSheet(2);
    F->InsertAndCopyRows(20, 20, 1, 1, false);
    EXPECT_EQ(F->GetCellFormula(4, 2), u"{=TABLE($A$2,)}");
    F->Save(false, Dir.File("moved.xls"), nullptr);
    const std::string Office = OfficeRead(Dir, "moved");
    EXPECT_NE(Office.find("Table B4 of:=MULTIPLE.OPERATIONS([.B$3];[.$A$2];[.$A4]) 10"), std::string::npos)
        << Office;
    EXPECT_NE(Office.find("Table B6 of:=MULTIPLE.OPERATIONS([.B$3];[.$A$2];[.$A6]) 30"), std::string::npos)
        << Office;

    auto G = Open("lo-blocks.xls");
    G->SetActiveSheet(2);
    G->DeleteRows(3, 3);
    G->Save(false, Dir.File("gone.xls"), nullptr);
    const std::string Cells = Python(XlrdCells, Dir.File("gone.xls"));
    EXPECT_NE(Cells.find("Table A1 2 2.0\n"), std::string::npos) << Cells;
    EXPECT_EQ(Cells.find("Table A3"), std::string::npos) << Cells;
    EXPECT_EQ(Cells.find("Table B3"), std::string::npos) << Cells;
}

namespace {

ByteArray SavedBytes(TXLSFile& F)
{
    TMemoryStream M;
    F.SaveAsXls(&M);
    const Byte* P = static_cast<const Byte*>(M.Memory());
    return ByteArray(P, P + M.Size());
}

// The data tables of the sheet numbered Sheet (from 0) as "A1:B2" texts, each checked to start at
// the formula that carries its TABLE record.
std::vector<std::string> TableRanges(TXLSFile& F, Integer Sheet)
{
    std::vector<std::string> Out;
    const TCellList& List = F.GetTWorkbook()->GetWorkSheets(Sheet).Cells().CellList();
    for (const auto& T : List.Tables()) {
        const TXlsCellRange& R = T.Range;
        const auto* Anchor = dynamic_cast<const TFormulaRecord*>(List.FindCell(R.FirstRow, R.FirstCol));
        EXPECT_TRUE(Anchor && Anchor->AttachedTable()) << "a table does not start at its formula";
        EXPECT_LE(R.FirstRow, R.LastRow);
        EXPECT_LE(R.FirstCol, R.LastCol);
        Out.push_back(std::to_string(R.FirstCol) + "," + std::to_string(R.FirstRow) + ":" +
                      std::to_string(R.LastCol) + "," + std::to_string(R.LastRow));
    }
    return Out;
}

} // namespace

// A damaged file's TABLE record whose range does not start at the formula that carries it (the data
// table B3:B5 of lo-blocks.xls, its formula at B3, with the range stored otherwise) is read, as an
// array formula's range is, as starting at that formula and keeping the rows and columns it had
// past it. Every row and column edit is then refused with nothing changed or moves the table
// whole, and the save reads back the same table.
TEST(EditChecks, ADamagedDataTableRangeStartsAtItsFormula)
{
    const ByteArray Doc = Fixture("edit-checks/lo-blocks.xls");
    std::vector<TRec> Recs = Split(ReadStream(Doc, u"Workbook"));
    size_t Table = Recs.size();
    for (size_t i = 0; i < Recs.size(); ++i)
        if (Recs[i].Id == 0x0236)
            Table = i;
    ASSERT_LT(Table, Recs.size());
    ASSERT_EQ(GetWord(Recs[Table].Data.data(), 0), 2); // B3:B5
    ASSERT_EQ(GetWord(Recs[Table].Data.data(), 2), 4);
    ASSERT_EQ(Recs[Table].Data[4], 1);
    ASSERT_EQ(Recs[Table].Data[5], 1);
    const struct {
        const char* What;
        Word R1, R2;
        Byte C1, C2;
        const char* Read; // "column,row:column,row" from 0
    } Damaged[] = {
        {"as stored", 2, 4, 1, 1, "1,2:1,4"},
        {"starting above the formula", 0, 4, 1, 1, "1,2:1,4"},
        {"starting left of the formula", 2, 4, 0, 1, "1,2:1,4"},
        {"starting below the formula", 3, 4, 1, 1, "1,2:1,4"},
        {"away from the formula", 9, 12, 5, 7, "1,2:7,12"},
        {"last row before the first", 4, 2, 1, 1, "1,2:1,2"},
        {"last column before the first", 2, 4, 3, 0, "1,2:1,4"},
        {"down to the last row", 2, 65535, 1, 1, "1,2:1,65535"},
    };
    const struct {
        const char* What;
        std::function<void(TXLSFile&)> Edit;
    } Edits[] = {
        {"row 1 deleted", [](TXLSFile& F) { F.DeleteRows(1, 1); }},
        {"row 2 deleted", [](TXLSFile& F) { F.DeleteRows(2, 1); }},
        {"rows 2-3 deleted", [](TXLSFile& F) { F.DeleteRows(2, 2); }},
        {"row 4 deleted", [](TXLSFile& F) { F.DeleteRows(4, 1); }},
        {"rows 3-5 deleted", [](TXLSFile& F) { F.DeleteRows(3, 3); }},
        {"row 8 deleted", [](TXLSFile& F) { F.DeleteRows(8, 1); }},
        {"row inserted at 2", [](TXLSFile& F) { F.InsertAndCopyRows(20, 20, 2, 1, false); }},
        {"row inserted at 4", [](TXLSFile& F) { F.InsertAndCopyRows(20, 20, 4, 1, false); }},
        {"rows 3-5 copied below", [](TXLSFile& F) { F.InsertAndCopyRows(3, 5, 30, 1, false); }},
        {"column A deleted", [](TXLSFile& F) { F.DeleteCols(1, 1); }},
        {"column B deleted", [](TXLSFile& F) { F.DeleteCols(2, 1); }},
        {"column C deleted", [](TXLSFile& F) { F.DeleteCols(3, 1); }},
        {"column inserted at B", [](TXLSFile& F) { F.InsertAndCopyCols(20, 20, 2, 1, false); }},
        {"column inserted at C", [](TXLSFile& F) { F.InsertAndCopyCols(20, 20, 3, 1, false); }},
    };
    for (const auto& D : Damaged) {
        SCOPED_TRACE(D.What);
        std::vector<TRec> Patched = Recs;
        Byte* P = Patched[Table].Data.data();
        SetWord(P, 0, D.R1);
        SetWord(P, 2, D.R2);
        P[4] = D.C1;
        P[5] = D.C2;
        const ByteArray Book = WithWorkbookStream(Doc, Join(Patched));
        {
            auto F = OpenBytes(Book);
            EXPECT_EQ(TableRanges(*F, 1), std::vector<std::string>{D.Read});
        }
        for (const auto& E : Edits) {
            SCOPED_TRACE(E.What);
            auto F = OpenBytes(Book);
            F->SetActiveSheet(2);
            const ByteArray Before = SavedBytes(*F);
            const std::string Message = MessageOf([&] { E.Edit(*F); });
            if (Message != "(no error)") {
                EXPECT_EQ(SavedBytes(*F), Before) << "refused with " << Message << ", but changed";
                continue;
            }
            const std::vector<std::string> Edited = TableRanges(*F, 1);
            auto G = OpenBytes(SavedBytes(*F));
            EXPECT_EQ(TableRanges(*G, 1), Edited);
        }
    }
}

// Rows inserted that would push the row break at 65530 (or columns the column break at IQ) past the
// sheet's end are refused before any cell moves.
TEST(EditChecks, InsertsPastTheSheetsEndChangeNothing)
{
    const TCase rows[] = {
        {"ten rows inserted", 1, [](TXLSFile& F) { F.InsertAndCopyRows(60000, 60000, 1, 10, false); }},
    };
    ExpectRefused("lo-edges.xls", rows, std::size(rows),
                  "Too many entries for this kind of record (65539 out of a maximum of 65535)");
    const TCase cols[] = {
        {"ten columns inserted", 1, [](TXLSFile& F) { F.InsertAndCopyCols(200, 200, 1, 10, false); }},
    };
    ExpectRefused("lo-edges.xls", cols, std::size(cols),
                  "Too many entries for this kind of record (260 out of a maximum of 255)");
}

// The same for a cell near the sheet's end: rows or columns inserted that would push it off the
// sheet are refused before anything moves, as spreadsheets refuse them.
TEST(EditChecks, InsertsThatWouldPushCellsOffTheSheetChangeNothing)
{
    TempDir Dir;
    auto F = Open("lo-blocks.xls");
    F->SetCellValue(65530, 1, TXlsVariant::FromNumber(5));
    F->SetActiveSheet(2);
    F->SetCellValue(1, 250, TXlsVariant::FromNumber(6));
    F->Save(false, Dir.File("before.xls"), nullptr);
    F->SetActiveSheet(1);
    EXPECT_EQ(MessageOf([&] { F->InsertAndCopyRows(60000, 60000, 3, 10, false); }),
              "Too many entries for this kind of record (65539 out of a maximum of 65535)");
    F->SetActiveSheet(2);
    EXPECT_EQ(MessageOf([&] { F->InsertAndCopyCols(200, 200, 5, 10, false); }),
              "Too many entries for this kind of record (259 out of a maximum of 255)");
    F->Save(false, Dir.File("after.xls"), nullptr);
    EXPECT_EQ(Python(XlrdCells, Dir.File("after.xls")), Python(XlrdCells, Dir.File("before.xls")));
}

// The hyperlink of A1 damaged (its last column 300): row and column edits go on, the link as it
// was read; the save reopens (no duplicated ROW record) and xlrd reads the moved cells.
TEST(EditChecks, ADamagedHyperlinkDoesNotStopRowAndColumnEdits)
{
    const ByteArray Doc = Fixture("edit-checks/lo-edges.xls");
    ByteArray Stream = ReadStream(Doc, u"Workbook");
    bool Found = false;
    for (size_t p = 0; p + 4 <= Stream.size(); p += 4 + GetWord(Stream.data(), static_cast<Integer>(p + 2)))
        if (GetWord(Stream.data(), static_cast<Integer>(p)) == 0x01B8) {
            SetWord(Stream.data(), static_cast<Integer>(p + 4 + 6), 300);
            Found = true;
        }
    ASSERT_TRUE(Found);
    TOle2MemoryStream In(Doc), Out;
    {
        TOle2File File(&In);
        File.PrepareForWrite(&Out, u"Workbook", {});
        File.WriteMem(Stream.data(), static_cast<Integer>(Stream.size()));
        File.FinishStream();
    }
    auto F = OpenBytes(Out.Bytes());
    F->DeleteRows(2, 1);
    F->InsertAndCopyRows(20, 20, 1, 1, false);
    F->DeleteCols(3, 1);
    TempDir Dir;
    F->Save(false, Dir.File("edited.xls"), nullptr);
    auto G = std::make_unique<TXLSFile>(nullptr);
    G->Connect();
    G->OpenFile(Dir.File("edited.xls"));
    EXPECT_EQ(G->GetCellValue(2, 1), TXlsVariant::FromString(u"link"));
    EXPECT_EQ(G->GetCellValue(3, 1), TXlsVariant::FromNumber(3));
}

// Results made stale without a cell written: the range of Data shrunk to F1:F2 clears SUM(Data)
// and {=SUM(Data*2)}, Total moved to H1 clears Total*2, and row 3 hidden clears
// SUBTOTAL(109,A1:A5); everything else keeps its result. LibreOffice computes the new results.
TEST(EditChecks, ResultsStaleThroughNamesAndHiddenRowsAreCleared)
{
    auto F = Open("lo-stale.xls");
    ASSERT_EQ(F->GetRangeName(1), u"Data");
    ASSERT_EQ(F->GetRangeName(2), u"Total");
    F->SetRangeR2(1, 2);
    // The last column first: a range's first column never passes its last.
    F->SetRangeC2(2, 8);
    F->SetRangeC1(2, 8);
    F->SetRowHidden(3, true);
    TempDir Dir;
    F->Save(false, Dir.File("stale.xls"), nullptr);
    EXPECT_EQ(Python(XlrdCells, Dir.File("stale.xls")), "Stale A1 2 1.0\n"
                                                        "Stale C1 2 7.0\n"
                                                        "Stale E1 2 820.0\n"
                                                        "Stale F1 2 50.0\n"
                                                        "Stale G1 1 ''\n"
                                                        "Stale H1 2 5.0\n"
                                                        "Stale A2 2 2.0\n"
                                                        "Stale C2 2 2.0\n"
                                                        "Stale E2 1 ''\n"
                                                        "Stale F2 2 40.0\n"
                                                        "Stale A3 2 3.0\n"
                                                        "Stale E3 1 ''\n"
                                                        "Stale F3 2 47.5\n"
                                                        "Stale A4 2 4.0\n"
                                                        "Stale A5 2 5.0\n"
                                                        "Stale A6 1 ''\n");
    const std::string Office = OfficeRead(Dir, "stale");
    for (const char* Expected : {"Stale G1 of:=SUM(Data*2) 180\n", "Stale E2 of:=Total*2 10\n",
                                 "Stale E3 of:=SUM(Data) 90\n", "Stale A6 of:=SUBTOTAL(109;[.A1:.A5]) 12\n"})
        EXPECT_NE(Office.find(Expected), std::string::npos) << Expected << Office;
}

// IFERROR, which the file format stores as a call through the name "_xlfn.IFERROR", keeps its
// results when a cell it does not read changes.
TEST(EditChecks, NewerFunctionsKeepTheirResultsThroughUnrelatedEdits)
{
    auto F = Open("lo-stale.xls");
    F->SetCellValue(10, 10, TXlsVariant::FromNumber(1));
    TempDir Dir;
    F->Save(false, Dir.File("kept.xls"), nullptr);
    const std::string Cells = Python(XlrdCells, Dir.File("kept.xls"));
    for (const char* Expected :
         {"Stale C1 2 7.0\n", "Stale C2 2 2.0\n", "Stale A6 2 15.0\n", "Stale E3 2 137.5\n"})
        EXPECT_NE(Cells.find(Expected), std::string::npos) << Expected << Cells;
}

// Deleting the first sheet of SUM(S1:S3!A1) leaves SUM(S2:S3!A1), as LibreOffice does; deleting
// the last leaves S1:S2.
TEST(EditChecks, DeletingAnEndSheetOfA3DReferenceShrinksIt)
{
    auto F = Open("lo-3d.xls");
    F->SetActiveSheet(1);
    F->DeleteSheet(1);
    F->SetActiveSheet(3);
    EXPECT_EQ(F->GetCellFormula(1, 1), u"=SUM('S2:S3'!A1:A1)");
    TempDir Dir;
    F->Save(false, Dir.File("first.xls"), nullptr);
    const std::string Office = OfficeRead(Dir, "first");
    EXPECT_NE(Office.find("Sum A1 of:=SUM([$S2.A1:$S3.A1]) 5\n"), std::string::npos) << Office;

    auto G = Open("lo-3d.xls");
    G->SetActiveSheet(3);
    G->DeleteSheet(1);
    G->SetActiveSheet(3);
    EXPECT_EQ(G->GetCellFormula(1, 1), u"=SUM('S1:S2'!A1:A1)");
    G->Save(false, Dir.File("last.xls"), nullptr);
    const std::string Last = OfficeRead(Dir, "last");
    EXPECT_NE(Last.find("Sum A1 of:=SUM([$S1.A1:$S2.A1]) 3\n"), std::string::npos) << Last;
}
