/*
 * Exercises TCellValues, the layer that reads and writes single cells of a sheet. Each test builds
 * a TSheet, writes through Set, SetFormula or AssignFormulaX, then checks the stored records
 * directly through TCells and TRowRecordList as well as reading them back through GetValue. The
 * cases cover bounds errors, which record each kind of value lands in, how the XF index is chosen,
 * when empty writes remove cells and trailing rows, formula text, and row and column autofit. The
 * last test splices the written cells into a real workbook and has python's xlrd read it.
 */
#include "RudUvud/xlsadapter/XlsCellValues.h"
#include "RudUvud/xlsadapter/XlsFormula.h"
#include "platform/rtl/Strings.h"

#include "XlsTestSupport.h"
#include "platform/testing/Commands.h"

#include <gtest/gtest.h>

using namespace xlstest;

namespace {

// One sheet of a workbook with three sheets, the style lists of a new workbook (16 XFs, XF 15 the
// default cell format) and a shared string table.
struct TSheet {
    // Declared before Cells, which is given its address, so it is constructed first and destroyed
    // last.
    TColInfoList ColInfo;
    TCells Cells{&ColInfo};
    TSST SST;
    TBoundSheetRecordList Sheets;
    TNameRecordList Names;
    TReferences Refs;
    TFontRecordList Fonts;
    TFormatRecordList Formats;
    TXFRecordList XF;
    // Built last in the constructor, once every list whose address goes into TCellGlobals exists.
    std::unique_ptr<TCellValues> V;

    TSheet()
    {
        // Three bound sheets give formula text names to resolve: FormulasAsText refers to Sheet2
        // and 'My Sheet' and looks up SHEET1.
        for (const char* n : {"Sheet1", "Sheet2", "My Sheet"})
            Sheets.Add(std::make_unique<TBoundSheetRecord>(0, UTF8Decode(n)));
        TVovFormat f;
        f.FontInfo.FontName = u"Arial";
        f.FontInfo.HeightTwips = 200;
        // Sixteen identical XFs make index 15, the default format the tests expect on plain cells,
        // a real entry of the list.
        for (int i = 0; i < 16; ++i)
            XF.Add(std::make_unique<TXFRecord>(f, Formats, Fonts));
        // TCellGlobals carries only pointers; the lists themselves stay owned by this TSheet.
        TCellGlobals g;
        g.SST = &SST;
        g.References = &Refs;
        g.Workbook = {&Sheets, &Names};
        g.XF = &XF;
        g.Fonts = &Fonts;
        g.Formats = &Formats;
        V = std::make_unique<TCellValues>(Cells, &ColInfo, g);
    }
    // A new XF of that format; its index.
    Integer AddXF(const TVovFormat& F) { return XF.Add(std::make_unique<TXFRecord>(F, Formats, Fonts)); }
    // An XFIndex of -1 means no format given: the cell then keeps its own XF or takes the row's,
    // the column's or 15. The empty {} passed on is the rich-text run list.
    void Set(Integer Row, Integer Col, const TXlsVariant& Value, Integer XFIndex = -1, bool Is1904 = false)
    {
        TXlsCellValue v;
        v.CellValue = Value;
        v.XFIndex = XFIndex;
        V->SetValueX2(Row, Col, v, {}, Is1904);
    }
    // Reads the cell store directly, bypassing TCellValues, so tests can check record ids and XFs;
    // it gives null where no record exists.
    TCellRecord* Cell(Integer Row, Integer Col) { return Cells.CellList().FindCell(Row, Col); }
    // The used range comes from the records in the cell store, so trimmed trailing rows show here.
    Integer LastRow()
    {
        TXlsCellRange r;
        Cells.CalcUsedRange(r);
        return r.LastRow;
    }
};

// Gives back the message of an EExcelException thrown by Fn, or "(no error)", so that one
// EXPECT_EQ can compare error texts; other exception types pass through.
std::string ErrorOf(const std::function<void()>& Fn)
{
    try {
        Fn();
    } catch (const EExcelException& e) {
        return e.Message();
    }
    return "(no error)";
}

} // namespace

TEST(CellValues, RowsAndColumnsOutsideTheSheetAreRefused)
{
    TSheet s;
    // Rows run 0..65535 and columns 0..255, so 65536 and 256 are the first values out of range;
    // the message repeats the value as given.
    EXPECT_EQ(ErrorOf([&] { s.V->GetValue(65536, 0); }), "Invalid Row (65536)");
    EXPECT_EQ(ErrorOf([&] { s.V->GetValue(-1, 0); }), "Invalid Row (-1)");
    EXPECT_EQ(ErrorOf([&] { s.V->GetValue(0, 256); }), "Invalid Column (256)");
    EXPECT_EQ(ErrorOf([&] { s.Set(0, 256, TXlsVariant::FromNumber(1)); }), "Invalid Column (256)");
    EXPECT_EQ(ErrorOf([&] { s.V->SetFormula(70000, 0, u"=1"); }), "Invalid Row (70000)");
    EXPECT_EQ(s.Cells.RowList().Count(), 0); // checked before anything changed
    // A cell that is in range but was never written reads as empty, with XFIndex -1 rather than 15
    // and no formula flag.
    const TXlsCellValue empty = s.V->GetValue(3, 3);
    EXPECT_TRUE(empty.CellValue.IsEmpty());
    EXPECT_EQ(empty.XFIndex, -1);
    EXPECT_FALSE(empty.HoldsFormula);
}

// Each kind of value is stored in the record that holds it and reads back as written.
TEST(CellValues, ValuesChooseTheirRecords)
{
    TSheet s;
    struct Case {
        TXlsVariant Value;
        Word Id;
    } cases[] = {
        {TXlsVariant::FromNumber(42), xlr_RK},
        {TXlsVariant::FromNumber(0.07), xlr_NUMBER},
        {TXlsVariant::FromNumber(-12.5), xlr_RK},
        {TXlsVariant::FromNumber(1e300), xlr_NUMBER},
        {TXlsVariant::FromDate(45000.5), xlr_RK},
        {TXlsVariant::FromString(u"Prize \u96fb\u8996"), 0x00FD},
        {TXlsVariant::FromBoolean(true), xlr_BOOLERR},
    };
    // Each case goes in its own column of row 2, so col ends at 7, the number of cases.
    Integer col = 0;
    for (const Case& c : cases) {
        s.Set(2, col, c.Value);
        TCellRecord* rec = s.Cell(2, col);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->Id(), c.Id) << col;
        // With no XF given and no row or column format, every record gets the default 15.
        EXPECT_EQ(rec->GetXF(), 15);
        const TXlsCellValue back = s.V->GetValue(2, col);
        EXPECT_EQ(back.XFIndex, 15);
        // For a date only the stored serial number is compared, not the variant as a whole.
        if (c.Value.VarType == xvDate)
            EXPECT_EQ(back.CellValue.Number, c.Value.Number);
        else
            EXPECT_EQ(back.CellValue, c.Value) << col;
        ++col;
    }
    TRowRecord* row = s.Cells.RowList().Items(2);
    EXPECT_EQ(row->GetMinCol(), 0);
    // MaxCol is one past the last used column: 6 + 1 = 7.
    EXPECT_EQ(row->GetMaxCol(), col);

    // Rich text keeps its runs (font 5 is the list's fifth font).
    for (Integer h = 220; s.Fonts.Count() < 5; h += 20) {
        TVovFont Font;
        Font.FontName = u"Arial";
        Font.HeightTwips = h;
        s.Fonts.AddFont(Font);
    }
    TXlsCellValue v;
    v.CellValue = TXlsVariant::FromString(u"Bold start");
    s.V->SetValueX2(3, 0, v, {{0, 5}, {4, 0}}, false);
    TRTFRunList runs;
    // The run list given to SetValueX2 must come back unchanged, together with the text.
    s.V->GetValueX2(3, 0, v, runs);
    EXPECT_EQ(v.CellValue.Text, u"Bold start");
    EXPECT_EQ(runs, (TRTFRunList{{0, 5}, {4, 0}}));

    // A date written for the 1904 system is stored as a day of that system.
    s.Set(4, 0, TXlsVariant::FromDate(40000), -1, true);
    // The 1904 system counts from a day 1462 days later, so 40000 is stored as 38538; GetValue
    // returns the stored serial, not the value given.
    EXPECT_EQ(s.V->GetValue(4, 0).CellValue.Number, 40000 - 1462);
    // A given XF is kept; writing again without one keeps the cell's.
    s.Set(5, 0, TXlsVariant::FromNumber(1), 17);
    s.Set(5, 0, TXlsVariant::FromNumber(2));
    EXPECT_EQ(s.Cell(5, 0)->GetXF(), 17);
}

TEST(CellValues, EmptyValuesLeaveABlankOnlyWhereTheFormatDiffers)
{
    TSheet s;
    s.Set(1, 1, TXlsVariant::FromNumber(5), 20);
    s.Set(1, 2, TXlsVariant::FromNumber(6));
    s.Set(1, 3, TXlsVariant::FromNumber(7));
    // Clearing a cell whose XF (20) differs from the default leaves a BLANK that keeps 20, so the
    // format survives.
    s.Set(1, 1, TXlsVariant());
    ASSERT_NE(s.Cell(1, 1), nullptr);
    EXPECT_EQ(s.Cell(1, 1)->Id(), xlr_BLANK);
    EXPECT_EQ(s.Cell(1, 1)->GetXF(), 20);
    // An empty string counts as empty too; cell (1,3) had the default format, so its record goes.
    s.Set(1, 3, TXlsVariant::FromString(u""));
    EXPECT_EQ(s.Cell(1, 3), nullptr);
    // Column 2 is now the last cell of row 1, giving 2 + 1 = 3.
    EXPECT_EQ(s.Cells.RowList().Items(1)->GetMaxCol(), 3); // the ROW record follows its cells

    // SetFormat: the default XF on an empty cell makes nothing, another XF a BLANK, and an
    // existing cell changes in place.
    s.V->SetFormat(6, 0, 15);
    EXPECT_EQ(s.Cell(6, 0), nullptr);
    EXPECT_FALSE(s.Cells.RowList().HasRow(6));
    // 21 differs from 15, so the same call now creates a BLANK.
    s.V->SetFormat(6, 0, 21);
    EXPECT_EQ(s.Cell(6, 0)->Id(), xlr_BLANK);
    // On an existing cell only the XF changes; the value 6 stays.
    s.V->SetFormat(1, 2, 22);
    EXPECT_EQ(s.Cell(1, 2)->GetXF(), 22);
    EXPECT_EQ(s.V->GetValue(1, 2).CellValue.Number, 6);
}

TEST(CellValues, DefaultFormatComesFromTheRowThenTheColumn)
{
    TSheet s;
    // Gives column 4 the format 30, as the DefaultXF checks below show.
    s.ColInfo.Add({4, 3000, 30, 0});
    s.Cells.RowList().AddRow(8);
    s.Cells.RowList().Items(8)->SetXF(40);
    // Row 8's own XF, 40, wins over column 4's 30; row 7 has none, so the column's applies; column
    // 5 has neither, so 15.
    EXPECT_EQ(s.V->DefaultXF(8, 4), 40);
    EXPECT_EQ(s.V->DefaultXF(7, 4), 30);
    EXPECT_EQ(s.V->DefaultXF(7, 5), 15);
    s.Set(7, 4, TXlsVariant::FromNumber(1));
    // A value written without an XF takes the default just looked up, here the column's 30.
    EXPECT_EQ(s.Cell(7, 4)->GetXF(), 30);
    // An empty value in a formatted column with the column's format makes nothing.
    s.Set(9, 4, TXlsVariant(), 30);
    EXPECT_EQ(s.Cell(9, 4), nullptr);
}

TEST(CellValues, ClearingTheLastCellsTrimsTrailingRows)
{
    TSheet s;
    for (int r = 0; r <= 10; ++r)
        s.Set(r, 0, TXlsVariant::FromNumber(r));
    EXPECT_EQ(s.LastRow(), 10);
    s.Set(100, 2, TXlsVariant::FromNumber(1));
    EXPECT_EQ(s.LastRow(), 100);
    // Clearing the only cell of row 100 drops that row and the empty rows above it down to row 10,
    // leaving 11 rows and 11 cells.
    s.Set(100, 2, TXlsVariant());
    EXPECT_EQ(s.LastRow(), 10);
    EXPECT_EQ(s.Cells.RowList().Count(), 11);
    EXPECT_EQ(s.Cells.CellList().Count(), 11);

    // A row with a height of its own stays.
    s.Set(50, 0, TXlsVariant::FromNumber(1));
    // Row 50 is given its own height of 600 before its only cell is cleared.
    s.Cells.RowList().SetRowHeight(50, 600);
    s.Set(50, 0, TXlsVariant());
    EXPECT_EQ(s.LastRow(), 50);
    // Writing nothing to an empty row far down leaves no row behind.
    s.Set(70, 0, TXlsVariant());
    EXPECT_EQ(s.LastRow(), 50);
}

TEST(CellValues, FormulasAsText)
{
    TSheet s;
    // The formula is stored with the default XF 15. GetFormula returns the text with its leading
    // '=', and an empty string for a cell without a formula.
    s.V->SetFormula(0, 0, u"=A2+B3*2");
    TXlsCellValue v = s.V->GetValue(0, 0);
    EXPECT_TRUE(v.HoldsFormula);
    EXPECT_EQ(v.XFIndex, 15);
    EXPECT_EQ(s.V->GetFormula(0, 0), u"=A2+B3*2");
    EXPECT_EQ(s.V->GetFormula(0, 1), u"");

    // AssignFormulaX stores the formula together with a result, and GetValue returns that result.
    s.V->AssignFormulaX(1, 0, u"=SUM('My Sheet'!A1:B2)", TXlsVariant::FromNumber(12), false);
    EXPECT_EQ(s.V->GetFormula(1, 0), u"=SUM('My Sheet'!A1:B2)");
    EXPECT_EQ(s.V->GetValue(1, 0).CellValue.Number, 12);
    // Sheet names are found without case.
    s.V->SetFormula(2, 0, u"=sheet2!C3");
    // The name is written back in the sheet's own case, inside quotes.
    EXPECT_EQ(s.V->GetFormula(2, 0), u"='Sheet2'!C3");
    EXPECT_EQ(s.V->FindSheet(u"SHEET1"), 0);
    EXPECT_EQ(s.V->FindSheet(u"Sheet9"), -1);

    // A formula the encoder refuses leaves the cell as it was.
    s.Set(3, 0, TXlsVariant::FromNumber(7), 19);
    // Only that some error was raised is checked; its text is left open.
    EXPECT_NE(ErrorOf([&] { s.V->SetFormula(3, 0, u"=SUM(("); }), "(no error)");
    EXPECT_EQ(s.V->GetValue(3, 0).CellValue.Number, 7);
    // A formula takes the existing cell's format; an empty formula removes the cell.
    s.V->SetFormula(3, 0, u"=1");
    EXPECT_EQ(s.Cell(3, 0)->GetXF(), 19);
    s.V->SetFormula(3, 0, u"");
    EXPECT_EQ(s.Cell(3, 0), nullptr);
}

TEST(CellValues, ArrayAndTableLookups)
{
    TSheet s;
    s.Set(0, 0, TXlsVariant::FromNumber(1));
    s.V->SetFormula(1, 0, u"=A1");
    // Bad rows and columns fail with the bounds message. A cell in range without an array formula,
    // whether empty (9,0) or holding a number (0,0), fails with "Can't find Shared Formula".
    EXPECT_EQ(ErrorOf([&] { s.V->ArrayFormula(70000, 0); }), "Invalid Row (70000)");
    EXPECT_EQ(ErrorOf([&] { s.V->ArrayFormula(9, 0); }), "Can't find Shared Formula");
    EXPECT_EQ(ErrorOf([&] { s.V->ArrayFormula(0, 300); }), "Invalid Column (300)");
    EXPECT_EQ(ErrorOf([&] { s.V->ArrayFormula(0, 0); }), "Can't find Shared Formula");
    // The message counts from 1: row index 1 is "Row 2" and column 0 is "column 1".
    EXPECT_EQ(ErrorOf([&] { s.V->TableFormula(1, 0); }),
              "Formula at Row 2, column 1 is not supported. Token Id: 0x 1");
}

TEST(CellValues, RowAutofit)
{
    TSheet s;
    TVovFormat big;
    big.FontInfo.FontName = u"Arial";
    big.FontInfo.HeightTwips = 400;
    // bigXF has a 400-twip Arial font; wrapXF goes back to 200 twips with wrapping on.
    const Integer bigXF = s.AddXF(big);
    TVovFormat wrapped = big;
    wrapped.FontInfo.HeightTwips = 200;
    wrapped.Wrap = true;
    const Integer wrapXF = s.AddXF(wrapped);

    s.Set(0, 0, TXlsVariant::FromNumber(1));
    s.Set(1, 0, TXlsVariant::FromNumber(1));
    s.Set(1, 1, TXlsVariant::FromString(u"Big"), bigXF);
    s.Set(2, 0, TXlsVariant::FromString(u"one\ntwo\nthree"), wrapXF);
    s.Set(3, 0, TXlsVariant::FromNumber(1));
    s.Cells.RowList().SetRowHeight(3, 900); // manual height: left alone

    s.V->RecalcRowHeights(0, 10, false, true, 1);
    TRowRecordList& rows = s.Cells.RowList();
    EXPECT_EQ(rows.RowHeight(0), 255); // Arial 10
    EXPECT_EQ(rows.RowHeight(1), 510);
    EXPECT_EQ(rows.RowHeight(2), 3 * 255);
    EXPECT_EQ(rows.RowHeight(3), 900);
    EXPECT_TRUE(rows.IsAutoRowHeight(0));

    // At scale 0.5, 255 * 0.5 = 127.5 comes out as 128 and 510 gives 255. With the fourth argument
    // false the rows are no longer marked automatic.
    s.V->RecalcRowHeights(0, 1, false, false, 0.5);
    EXPECT_EQ(rows.RowHeight(0), 128);
    EXPECT_EQ(rows.RowHeight(1), 255);
    EXPECT_FALSE(rows.IsAutoRowHeight(0));
    s.V->RecalcRowHeights(0, 3, true, true, -1); // every row, the measured height kept
    EXPECT_EQ(rows.RowHeight(0), 255);
    EXPECT_EQ(rows.RowHeight(3), 255);
}

TEST(CellValues, ColumnAutofit)
{
    TSheet s;
    s.Set(0, 0, TXlsVariant::FromString(u"A fairly long prize name"));
    s.Set(1, 0, TXlsVariant::FromNumber(5));
    s.Set(0, 1, TXlsVariant::FromNumber(123456789));
    s.Set(0, 2, TXlsVariant::FromString(u"text only"));
    // Autofits columns 0..3 at scale 1. The long text makes column 0 wider than column 1's
    // nine-digit number, which still needs more than 9 * 256.
    s.V->RecalcColWidths(0, 3, false, 1);
    Integer i;
    ASSERT_TRUE(s.ColInfo.Find(0, i));
    const Integer wide = s.ColInfo.Items(i).Width;
    ASSERT_TRUE(s.ColInfo.Find(1, i));
    const Integer narrow = s.ColInfo.Items(i).Width;
    EXPECT_GT(wide, narrow);
    EXPECT_GT(narrow, 9 * 256);
    EXPECT_FALSE(s.ColInfo.Find(3, i)); // an empty column gets no width

    TSheet t;
    t.Set(0, 2, TXlsVariant::FromString(u"text only"));
    t.V->RecalcColWidths(2, 2, true, 1);
    EXPECT_FALSE(t.ColInfo.Find(2, i));
    // With the third argument true the text-only column got no width. With false and scale 2 it
    // gets 2 * (9 * 256 + 128) = 4864.
    t.V->RecalcColWidths(2, 2, false, 2);
    ASSERT_TRUE(t.ColInfo.Find(2, i));
    EXPECT_EQ(t.ColInfo.Items(i).Width, 2 * (9 * 256 + 128));
}

// Cells written through the cell interface, put in place of a python3-xlwt sheet's cells, read in
// xlrd with the values and formats written.
TEST(CellValues, WrittenCellsReadInXlrd)
{
    const ByteArray doc = Fixture("xlwt-cells.xls");
    const ByteArray stream = ReadStream(doc, u"Workbook");
    // The sheet's cells run from its DIMENSIONS to its WINDOW2.
    Int64 dims = -1, window = -1;
    int bofs = 0;
    // Steps from record to record by the 4-byte header, whose length word at offset 2 gives the
    // body size. It counts 0x0809 records and stops at WINDOW2 after the second one.
    for (size_t at = 0; at + 4 <= stream.size();
         at += 4 + GetWord(stream.data(), static_cast<Integer>(at) + 2)) {
        const Word id = GetWord(stream.data(), static_cast<Integer>(at));
        bofs += id == 0x0809;
        if (bofs == 2 && id == 0x0200)
            dims = static_cast<Int64>(at);
        if (bofs == 2 && id == 0x023E) {
            window = static_cast<Int64>(at);
            break;
        }
    }
    // Both records must be found, in that order, or the splice offsets below would mean nothing.
    ASSERT_GT(window, dims);
    ASSERT_GE(dims, 0);

    TSheet s;
    s.Set(0, 0, TXlsVariant::FromNumber(42));
    s.Set(0, 1, TXlsVariant::FromNumber(0.07), 17);
    s.Set(1, 0, TXlsVariant::FromBoolean(false));
    // An empty value with XF 18 leaves a BLANK, which xlrd reads as an empty string with type 6.
    s.Set(1, 3, TXlsVariant(), 18);
    s.Set(2, 2, TXlsVariant::FromDate(45000), 19);
    s.V->AssignFormulaX(3, 0, u"=A1*2", TXlsVariant::FromNumber(84), false);
    s.Set(40, 5, TXlsVariant::FromNumber(-1.5));
    s.Set(41, 5, TXlsVariant::FromNumber(9));
    // Clearing row 41's only cell drops that row, so xlrd counts 41 rows (0..40) and 6 columns
    // (0..5).
    s.Set(41, 5, TXlsVariant());
    // Only the cell store is written; its byte count must equal TotalSize, since the splice uses
    // it as it stands.
    ByteArray cells = WriteWorkbook([&](TOle2File& f) { s.Cells.SaveToStream(f); });
    EXPECT_EQ(static_cast<Int64>(cells.size()), s.Cells.TotalSize());
    // Keeps the stream up to DIMENSIONS, puts the engine's records in, then the rest from WINDOW2
    // on, so that every other record of the sheet is unchanged.
    ByteArray spliced(stream.begin(), stream.begin() + dims);
    spliced.insert(spliced.end(), cells.begin(), cells.end());
    spliced.insert(spliced.end(), stream.begin() + window, stream.end());

    // The xlrd check runs only where python3 with xlrd is installed; otherwise the test reports
    // itself skipped.
    if (!HavePython("xlrd"))
        return uitest::SkipMissing("python3-xlrd is not installed");
    TempDir dir;
    SaveFile(dir.File("out.xls"), WithWorkbookStream(doc, spliced));
    const std::string script = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = book.sheet_by_index(0)
print(sh.nrows, sh.ncols)
for r in range(sh.nrows):
    for c in range(sh.ncols):
        cell = sh.cell(r, c)
        if cell.ctype != xlrd.XL_CELL_EMPTY:
            print(r, c, cell.ctype, repr(cell.value), cell.xf_index)
)";
    std::string output;
    ASSERT_EQ(RunPython(script, dir.File("out.xls"), output), 0) << output;
    // Each line gives row, column, xlrd ctype (2 number, 3 date, 4 boolean, 6 blank), value and XF
    // index. The formula cell shows its stored result, 84.0.
    EXPECT_EQ(output, "41 6\n"
                      "0 0 2 42.0 15\n"
                      "0 1 2 0.07 17\n"
                      "1 0 4 0 15\n"
                      "1 3 6 '' 18\n"
                      "2 2 3 45000.0 19\n"
                      "3 0 2 84.0 15\n"
                      "40 5 2 -1.5 15\n");
}
