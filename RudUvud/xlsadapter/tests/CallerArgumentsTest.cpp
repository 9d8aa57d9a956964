// A caller's row, column, count, sheet or index outside what the file can hold gets an error and
// changes nothing: it is never wrapped into the file's 16-bit fields (row 70000 read as 4464, a
// count of -1 as 65535) and never leaves part of the change behind.

#include "RudUvud/xlsadapter/XlsFile.h"

#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <utility>
#include <vector>

using namespace xlstest;

namespace {

ByteArray SavedWorkbook(TXLSFile& F)
{
    TMemoryStream M;
    F.Save(false, "", nullptr, nullptr, &M);
    const Byte* P = static_cast<const Byte*>(M.Memory());
    return ByteArray(P, P + M.Size());
}

// A picture's corners, rows and columns from 1, the offsets 0.
TImageProperties Corners(Integer Row1, Integer Col1, Integer Row2, Integer Col2)
{
    TImageProperties P;
    P.StartRow = Row1;
    P.StartCol = Col1;
    P.EndRow = Row2;
    P.EndCol = Col2;
    return P;
}

// A text for the rich-text runs: three characters.
TXlsCellValue RichText()
{
    TXlsCellValue V;
    V.CellValue = TXlsVariant::FromString(u"abc");
    return V;
}

} // namespace

TEST(CallerArguments, OutsideTheFileAreRefusedWithNothingChanged)
{
    using TCall = std::function<void(TXLSFile&)>;
    struct TCase {
        const char* Name;
        TCall Setup; // made before the state compared
        TCall Call;
    };
    const TCall None = [](TXLSFile&) {};
    const TCall Link = [](TXLSFile& F) {
        THyperLink L;
        L.Address = u"https://example.org/";
        F.AddHyperLink({1, 1, 1, 1}, L);
    };
    const TCall Name = [](TXLSFile& F) {
        TXlsNamedRange N;
        N.RangeName = "Here";
        N.RefersTo = "=Sheet1!A1:B2";
        N.LocalSheet = 0;
        F.AddRange(N);
    };
    const TCall Picture = [](TXLSFile& F) {
        F.AddImage(Fixture("drawings/blue.png"), xli_Png, Corners(2, 2, 4, 3));
    };
    const TCase Cases[] = {
        // Rows and columns deleted: each of these took rows or columns other than the ones named.
        {"rows deleted at row 70000", None, [](TXLSFile& F) { F.DeleteRows(70000, 1); }},
        {"rows deleted at row 0", None, [](TXLSFile& F) { F.DeleteRows(0, 1); }},
        {"-1 rows deleted", None, [](TXLSFile& F) { F.DeleteRows(1, -1); }},
        {"70000 rows deleted", None, [](TXLSFile& F) { F.DeleteRows(1, 70000); }},
        {"-1 columns deleted", None, [](TXLSFile& F) { F.DeleteCols(1, -1); }},
        {"columns deleted at column 300", None, [](TXLSFile& F) { F.DeleteCols(300, 1); }},
        // Settings written into 16-bit fields.
        {"panes frozen at row 70000", None, [](TXLSFile& F) { F.FreezePanes(70000, 1); }},
        {"panes frozen at column 300", None, [](TXLSFile& F) { F.FreezePanes(1, 300); }},
        {"70000 pages across", None, [](TXLSFile& F) { F.SetPrintNumberOfHorizontalPages(70000); }},
        {"sheet 99 selected", None, [](TXLSFile& F) { F.SelectSheet(99); }},
        {"sheet 0 selected", None, [](TXLSFile& F) { F.SelectSheet(0); }},
        {"link moved to row 70000", Link,
         [](TXLSFile& F) {
             F.SetHyperLinkCellRange(1, {1, 70000, 1, 70000});
         }},
        {"name's first row 70000", Name, [](TXLSFile& F) { F.SetRangeR1(1, 70000); }},
        {"name's last column 300", Name, [](TXLSFile& F) { F.SetRangeC2(1, 300); }},
        {"name's first row after its last", Name, [](TXLSFile& F) { F.SetRangeR1(1, 3); }},
        // A value written to a sheet that is not there is dropped, and the write reports success.
        {"value written on sheet 9 of 2", None,
         [](TXLSFile& F) {
             F.SetActiveSheet(9);
             F.SetCellValue(1, 1, TXlsVariant::FromNumber(5));
         }},
        // Taken as index 0: the workbook's default format or font is overwritten.
        {"format 99999 set", None, [](TXLSFile& F) { F.SetFormatList(99999, F.GetFormatList(16)); }},
        {"font 9999 set", None,
         [](TXLSFile& F) {
             TVovFont Big = F.GetFontList(0);
             Big.HeightTwips = 720;
             Big.FontName = u"Courier New";
             F.SetFontList(9999, Big);
         }},
        // Wrapped into 16 bits, or taken reversed.
        {"split at 70000 twips", None, [](TXLSFile& F) { F.SplitWindow(70000, 70000); }},
        {"cells merged from row 3 up to row 1", None, [](TXLSFile& F) { F.MergeCells(3, 1, 1, 2); }},
        // Taken without a word though nothing was done.
        {"cells merged to row 70000", None, [](TXLSFile& F) { F.MergeCells(1, 1, 70000, 2); }},
        {"column 300 hidden", None, [](TXLSFile& F) { F.SetColumnHidden(300, true); }},
        {"split at -1", None, [](TXLSFile& F) { F.SplitWindow(-1, -1); }},
        {"-1 sheets deleted", None, [](TXLSFile& F) { F.DeleteSheet(-1); }},
        {"-1 sheets inserted", None, [](TXLSFile& F) { F.InsertAndCopySheets(-1, 1, -1); }},
        {"page break at row 70000 deleted", None, [](TXLSFile& F) { F.DeleteHPageBreak(70000); }},
        // Refused, but only after part of the change was made.
        {"autofilter at row 70000", None, [](TXLSFile& F) { F.SetAutoFilter(70000, 1, 2); }},
        {"autofilter to column 300", None, [](TXLSFile& F) { F.SetAutoFilter(1, 1, 300); }},
        {"comment at row 70000", None,
         [](TXLSFile& F) { F.SetCellComment(70000, 1, u"x", TImageProperties{}); }},
        // Taken as something else without a word: a workbook name, a zoom of 400%.
        {"name local to sheet -5", None,
         [](TXLSFile& F) {
             TXlsNamedRange N;
             N.RangeName = "There";
             N.RefersTo = "=Sheet1!A1";
             N.LocalSheet = -5;
             F.AddRange(N);
         }},
        {"zoom 1000%", None, [](TXLSFile& F) { F.SetSheetZoom(1000); }},
        // A picture's corners are written into the anchor's 16-bit fields as they come.
        {"picture added at row 70000", None,
         [](TXLSFile& F) { F.AddImage(Fixture("drawings/blue.png"), xli_Png, Corners(70000, 1, 70001, 2)); }},
        {"picture added at column 300", None,
         [](TXLSFile& F) { F.AddImage(Fixture("drawings/blue.png"), xli_Png, Corners(1, 300, 2, 301)); }},
        {"picture moved to row 70000", Picture,
         [](TXLSFile& F) { F.AssignPictureProperties(0, 0, Corners(70000, 1, 70001, 2)); }},
        {"picture moved to column 300", Picture,
         [](TXLSFile& F) { F.AssignPictureProperties(0, 0, Corners(1, 300, 2, 301)); }},
        // Fewer sheets deleted than asked for, without a word.
        {"2 sheets deleted from the last one",
         [](TXLSFile& F) {
             F.InsertAndCopySheets(0, 3, 1);
             F.SetActiveSheet(3);
         },
         [](TXLSFile& F) {
             F.SetActiveSheet(3);
             F.DeleteSheet(2);
         }},
        {"left margin of -1 inch", None,
         [](TXLSFile& F) {
             TXlsMargins M = F.GetMargins();
             M.MarginLeft = -1;
             F.SetMargins(M);
         }},
        {"comment's box at row 70000", None,
         [](TXLSFile& F) { F.SetCellComment(1, 1, u"x", Corners(70000, 1, 70001, 2)); }},
        {"picture replaced, placed at column 300", Picture,
         [](TXLSFile& F) {
             F.AssignPicture(0, 0, Fixture("drawings/blue.png"), xli_Png, Corners(1, 300, 2, 301));
         }},
        {"picture's last row before its first", Picture,
         [](TXLSFile& F) { F.AssignPictureProperties(0, 0, Corners(9, 1, 2, 2)); }},
        // Rich text written with runs that no reader takes: font 9999 of the few there are, the
        // font after the last, a run that starts past the text's last character (runs count from 1).
        {"run in font 9999", None,
         [](TXLSFile& F) {
             F.AssignCellValueX2(2, 2, RichText(), {{1, 9999}});
         }},
        {"run in the font after the last", None,
         [](TXLSFile& F) {
             F.AssignCellValueX2(2, 2, RichText(), {{1, static_cast<Word>(F.FontListCount() + 1)}});
         }},
        {"run starting past the text", None,
         [](TXLSFile& F) {
             F.AssignCellValueX2(2, 2, RichText(), {{1, 0}, {4, 0}});
         }},
        // A formula refused after a 3-D reference: the reference's sheet entry (and the SUPBOOK of
        // this workbook, the book having none) stays behind. The sheet named is one that is there.
        {"formula naming a sheet, then no name", None,
         [](TXLSFile& F) { F.SetCellFormula(2, 2, u"=SUM(Sheet1!A1:B2)-Nowhere"); }},
        {"name naming a sheet, then no name", None,
         [](TXLSFile& F) {
             TXlsNamedRange N;
             N.RangeName = "Total";
             N.RefersTo = "=Sheet1!A1+Nowhere";
             N.LocalSheet = 0;
             F.AddRange(N);
         }},
        {"run of the grid's form starting past the text", None,
         [](TXLSFile& F) {
             F.AssignCellDataX2(2, 1, RichText(), {{3, 0}});
         }},
        // Runs out of order, or two at one start: a reader takes each run to end where the next
        // begins, and formats other characters than the runs name.
        {"runs out of order", None,
         [](TXLSFile& F) {
             F.AssignCellValueX2(2, 2, RichText(), {{3, 0}, {2, 0}});
         }},
        {"two runs at one start", None,
         [](TXLSFile& F) {
             F.AssignCellValueX2(2, 2, RichText(), {{2, 0}, {2, 0}});
         }},
        {"runs of the grid's form out of order", None,
         [](TXLSFile& F) {
             F.AssignCellDataX2(2, 1, RichText(), {{2, 0}, {0, 0}});
         }},
        // Typed text refused by the cell: the number format it would take is not added first.
        {"typed number at row 70000", None,
         [](TXLSFile& F) { F.SetCellString(70000, 1, u"1.5e3", u"", u""); }},
        {"typed percentage at column 300", None,
         [](TXLSFile& F) { F.SetCellString(1, 300, u"12%", u"", u""); }},
    };
    std::vector<TCase> All(std::begin(Cases), std::end(Cases));
    // Every write to the active sheet, with the active sheet past the last one (3 of 2): refused
    // as a cell value written there is, not reported done with nothing written.
    const std::pair<const char*, TCall> Setters[] = {
        {"cell value", [](TXLSFile& F) { F.SetCellValue(1, 1, TXlsVariant::FromNumber(5)); }},
        {"rich text",
         [](TXLSFile& F) {
             F.AssignCellValueX2(1, 1, RichText(), {{2, 0}});
         }},
        {"formula", [](TXLSFile& F) { F.SetCellFormula(1, 2, u"=A1*2"); }},
        {"cell format", [](TXLSFile& F) { F.SetCellFormat(1, 1, 15); }},
        {"column width", [](TXLSFile& F) { F.SetColumnWidth(1, 5000); }},
        {"row height", [](TXLSFile& F) { F.SetRowHeight(1, 600); }},
        {"row hidden", [](TXLSFile& F) { F.SetRowHidden(1, true); }},
        {"column hidden", [](TXLSFile& F) { F.SetColumnHidden(1, true); }},
        {"row format", [](TXLSFile& F) { F.SetRowFormat(1, 15); }},
        {"column format", [](TXLSFile& F) { F.SetColumnFormat(1, 15); }},
        {"automatic row height", [](TXLSFile& F) { F.SetAutoRowHeight(1, false); }},
        {"row outline", [](TXLSFile& F) { F.SetRowOutlineLevel(1, 2, 1); }},
        {"cells merged", [](TXLSFile& F) { F.MergeCells(1, 1, 2, 2); }},
        {"page header", [](TXLSFile& F) { F.SetPageHeader(u"head"); }},
        {"grid lines", [](TXLSFile& F) { F.SetShowGridLines(false); }},
        {"zoom", [](TXLSFile& F) { F.SetSheetZoom(150); }},
        {"print scale", [](TXLSFile& F) { F.SetPrintScale(50); }},
        {"panes frozen", [](TXLSFile& F) { F.FreezePanes(2, 2); }},
        {"page break", [](TXLSFile& F) { F.InsertHPageBreak(5); }},
        {"autofilter", [](TXLSFile& F) { F.SetAutoFilter(1, 1, 2); }},
        {"comment", [](TXLSFile& F) { F.SetCellComment(1, 1, u"x", TImageProperties{}); }},
        {"picture",
         [](TXLSFile& F) { F.AddImage(Fixture("drawings/blue.png"), xli_Png, Corners(2, 2, 4, 3)); }},
        {"link",
         [](TXLSFile& F) {
             THyperLink L;
             L.Address = u"https://example.org/";
             F.AddHyperLink({1, 1, 1, 1}, L);
         }},
        {"name",
         [](TXLSFile& F) {
             TXlsNamedRange N;
             N.RangeName = "Here";
             N.RefersTo = "=Sheet1!A1:B2";
             N.LocalSheet = 0;
             F.AddRange(N);
         }},
        {"code name", [](TXLSFile& F) { F.SetActiveSheetCodeName(u"Third"); }},
        {"sheet cleared", [](TXLSFile& F) { F.ClearSheet(); }},
        {"typed number", [](TXLSFile& F) { F.SetCellString(1, 1, u"1.5e3", u"", u""); }},
        {"typed percentage", [](TXLSFile& F) { F.SetCellString(2, 1, u"12%", u"", u""); }},
        {"typed text", [](TXLSFile& F) { F.SetCellString(2, 1, u"words", u"", u""); }},
        {"block pasted",
         [](TXLSFile& F) {
             TXLSFile Source(nullptr);
             Source.Connect();
             Source.NewFile(1);
             Source.SetActiveSheet(1);
             Source.SetCellValue(1, 1, TXlsVariant::FromNumber(42));
             Source.SetCellValue(2, 2, TXlsVariant::FromNumber(43));
             TMemoryStream M;
             Source.SaveAsXls(&M);
             M.Seek(0, soBeginning);
             F.PasteFromBiff8(&M, 1, 1);
         }},
    };
    // Past the last sheet, and before the first.
    for (const Integer Active : {3, 0, -1})
        for (const auto& Setter : Setters)
            All.push_back({Setter.first, None, [Active, Write = Setter.second](TXLSFile& F) {
                               F.SetActiveSheet(Active);
                               Write(F);
                           }});
    for (const TCase& c : All) {
        TXLSFile F(nullptr);
        F.Connect();
        F.NewFile(2);
        F.SetActiveSheet(1);
        // 4464 is 70000 wrapped into 16 bits, 44 is 300 wrapped into 8.
        for (Integer Row : {1, 4463, 4464, 65536})
            F.SetCellValue(Row, 1, TXlsVariant::FromNumber(Row));
        F.SetCellValue(1, 45, TXlsVariant::FromNumber(45));
        c.Setup(F);
        const ByteArray Before = SavedWorkbook(F);
        bool Refused = false;
        try {
            c.Call(F);
        } catch (const EExcelException&) {
            Refused = true;
        }
        EXPECT_TRUE(Refused) << c.Name << ": taken without an error"
                             << " (active sheet " << F.GetActiveSheet() << ")";
        F.SetActiveSheet(1);
        EXPECT_EQ(SavedWorkbook(F), Before) << c.Name << ": the workbook changed";
    }
}
