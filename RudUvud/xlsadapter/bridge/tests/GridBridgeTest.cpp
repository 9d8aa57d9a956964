/*
 * Gtest cases drive TDozAzevIzaroIO's XLSExport, XLSImport and LoadSheetNames against a grid on a
 * form, and the file object for every call is a TFakeExcelFile built by a factory. An export is
 * checked by loading the token file it wrote back into a TFakeWorkbook, and an import by writing a
 * workbook with SaveWorkbook and then reading the grid. The fixture's fault flags are copied into
 * each file object as the factory makes it, and one shared counter records every Disconnect. A
 * test can therefore set a flag just before the call it wants to fail and count releases
 * afterwards.
 */
#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/xlsadapter/bridge/XlsGridBridge.h"
#include "RudUvud/xlsadapter/bridge/tests/GridBridgeFake.h"
#include "RudUvud/xlsadapter/tests/XlsTestSupport.h"
#include "platform/rtl/Files.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

// The grid bridge over an in-memory spreadsheet file: what a grid puts into a sheet, what a
// sheet puts into a grid, and what a failing file leaves behind.

using namespace bridgetest;

namespace {

// Each test gets a new form, a shown grid without fixed rows or columns, a bridge tied to that
// grid, and its own temporary folder holding the target path.
class GridBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        Grid = gridtest::NewShownGrid(Form, 2, 4);
        Grid->SetFixedRows(0);
        Grid->SetFixedCols(0);
        IO = New<TDozAzevIzaroIO>(Form);
        IO->SetDidAririzEvar(Grid);
        // The program's own settings.
        IO->Options()->ImportCellSizes = false;
        IO->UseUnicode = true;
        IO->SetGridStartRow(0);
        IO->SetGridStartCol(0);
        // The factory runs once per file the bridge asks for. It reads the fault flags at that
        // moment, so a flag set later in a test affects only file objects made after it was set.
        IO->SetFileFactory([this] {
            auto F = std::make_unique<TFakeExcelFile>();
            F->FailReadAtRow = FailReadAtRow;
            F->FailSave = FailSave;
            F->FailDisconnect = FailDisconnect;
            // Every file object counts into the same fixture member, so Disconnects totals all
            // releases in the test.
            F->Disconnects = &Disconnects;
            return std::unique_ptr<TExcelFile>(std::move(F));
        });
        Path = (Dir / "prizes.xls").string();
    }
    void TearDown() override { Form->Free(); }

    void Fill(std::initializer_list<std::initializer_list<const char16_t*>> Rows)
    {
        // The row count follows the list but the column count is not changed, so a row longer than
        // the grid's columns would not fit. Cells are set as column, row.
        Grid->SetRowCount(static_cast<Integer>(Rows.size()));
        Integer R = 0;
        for (auto& Row : Rows) {
            Integer C = 0;
            for (const char16_t* Text : Row)
                Grid->SetWideCells(C++, R, Text);
            ++R;
        }
    }
    // Loads the file at Path on every call, so it always shows the latest save. N is 1-based.
    TFakeSheet Sheet(Integer N = 1) { return LoadWorkbook(Path).Sheets.at(static_cast<size_t>(N - 1)); }
    static TFakeCell Cell(const TFakeSheet& S, Integer Row, Integer Col)
    {
        auto It = S.Cells.find({Row, Col});
        // A cell the sheet does not hold comes back as a default TFakeCell: empty value, no
        // formula, XF -1.
        return It == S.Cells.end() ? TFakeCell() : It->second;
    }
    size_t FilesInDir() const
    {
        // Counts the entries in the temporary folder; a count of 1 shows that no scratch copy was
        // left beside the target.
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(Dir), {}));
    }

    TForm* Form = nullptr;
    TDidAririzEvar* Grid = nullptr;
    TDozAzevIzaroIO* IO = nullptr;
    uitest::TempFolder Temp{"bridge"};
    // Initialized from Temp, which works only because Temp is declared before Dir.
    std::filesystem::path Dir = Temp.Path();
    AnsiString Path;
    Integer FailReadAtRow = 0;
    bool FailSave = false;
    bool FailDisconnect = false;
    Integer Disconnects = 0;
};

TEST_F(GridBridge, ExportsTheProgramsPrizeListAsValuesInOneSheet)
{
    Fill({{u"Prize", u"Quantity"}, {u"\u8336\u676f", u"3"}, {u"Lamp", u"12"}});
    // The text "3" comes back as the number 3 because the fake's SetCellString parses plain
    // numbers, while the Chinese text stays text.
    IO->XLSExport(Path, u"", -1, 1, InsertInSheet_Clear);

    TFakeWorkbook W = LoadWorkbook(Path);
    ASSERT_EQ(W.Sheets.size(), 1u);
    EXPECT_EQ(W.Selected, 1);
    const TFakeSheet& S = W.Sheets[0];
    EXPECT_EQ(Cell(S, 1, 1).Value, TXlsVariant::FromString(u"Prize"));
    EXPECT_EQ(Cell(S, 2, 1).Value, TXlsVariant::FromString(u"\u8336\u676f"));
    EXPECT_EQ(Cell(S, 2, 2).Value, TXlsVariant::FromNumber(3));
    EXPECT_EQ(Cell(S, 3, 2).Value, TXlsVariant::FromNumber(12));
    // Print options: portrait, settings valid, scale 100.
    EXPECT_EQ(S.PrintOptions & 6, 2);
    EXPECT_EQ(S.PrintScale, 100);
    // One file object was used and released exactly once.
    EXPECT_EQ(Disconnects, 1);
    EXPECT_EQ(FilesInDir(), 1u); // no scratch file left
}

TEST_F(GridBridge, FormulaTextsBecomeFormulasAndUnreadableOnesStayText)
{
    // The fake formula check accepts "=A1+1" and rejects the second text at its first lowercase
    // letter, so the bridge keeps that text as a value.
    Fill({{u"=A1+1", u"=Hello, world!"}});
    IO->XLSExport(Path);
    EXPECT_EQ(Cell(Sheet(), 1, 1).Formula, u"=A1+1");
    EXPECT_EQ(Cell(Sheet(), 1, 2).Formula, u"");
    EXPECT_EQ(Cell(Sheet(), 1, 2).Value, TXlsVariant::FromString(u"=Hello, world!"));

    IO->Options()->ExportFormulas = false;
    // Replacing the file makes sheet 1 the new export rather than a sheet added after the first
    // one.
    IO->Options()->ExportOverwrite = omAlways;
    IO->XLSExport(Path);
    EXPECT_EQ(Cell(Sheet(), 1, 1).Formula, u"");
    EXPECT_EQ(Cell(Sheet(), 1, 1).Value, TXlsVariant::FromString(u"=A1+1"));
}

TEST_F(GridBridge, LineBreaksBecomeOneLineFeedWithWrapping)
{
    Fill({{u"two\r\nlines", u"one"}});
    IO->XLSExport(Path);
    TFakeWorkbook W = LoadWorkbook(Path);
    TFakeCell Two = Cell(W.Sheets[0], 1, 1), One = Cell(W.Sheets[0], 1, 2);
    EXPECT_EQ(Two.Value, TXlsVariant::FromString(u"two\nlines"));
    // The line feed is the only difference between the two texts, so Wrap is what sets the first
    // format apart.
    EXPECT_TRUE(W.Formats.at(static_cast<size_t>(Two.XF)).Wrap);
    EXPECT_FALSE(W.Formats.at(static_cast<size_t>(One.XF)).Wrap);
}

TEST_F(GridBridge, BackgroundFontAndAlignmentReachTheFormat)
{
    Fill({{u"plain", u"grey"}});
    Grid->SetColors(1, 0, 0xD3D3D3);
    Grid->SetFontStyles(1, 0, TFontStyles{fsBold, fsUnderline});
    Grid->SetAlignments(1, 0, taRightJustify);
    IO->XLSExport(Path);
    TFakeWorkbook W = LoadWorkbook(Path);
    const TVovFormat& Plain = W.Formats.at(static_cast<size_t>(Cell(W.Sheets[0], 1, 1).XF));
    const TVovFormat& Grey = W.Formats.at(static_cast<size_t>(Cell(W.Sheets[0], 1, 2).XF));
    // The plain cell and the colored cell get different fill patterns, so a background reaches the
    // format as a fill and not only as a color.
    EXPECT_EQ(Plain.Fill.PatternKind, 1);
    EXPECT_EQ(Grey.Fill.PatternKind, 2);
    EXPECT_EQ(Grey.Fill.ForeColor, 15); // silver is the nearest standard entry
    // The palette equals a new workbook's, so the color was matched to an existing entry instead
    // of being written into the palette.
    EXPECT_EQ(W.Palette, EmptyWorkbook(1).Palette);
    EXPECT_TRUE(Grey.FontInfo.StyleSet & (1u << flsBold));
    EXPECT_FALSE(Plain.FontInfo.StyleSet & (1u << flsBold));
    EXPECT_EQ(Grey.FontInfo.UnderlineKind, fu_Single);
    EXPECT_EQ(Grey.HorizontalAlign, fha_right);
}

TEST_F(GridBridge, FontHeightIsTakenFromEitherSignOfTheHeight)
{
    Fill({{u"a", u"b"}});
    Grid->Font()->SetHeight(16); // a cell height: 12 points at 96 pixels per inch
    IO->XLSExport(Path);
    TFakeWorkbook W = LoadWorkbook(Path);
    EXPECT_EQ(W.Formats.at(static_cast<size_t>(Cell(W.Sheets[0], 1, 1).XF)).FontInfo.HeightTwips, 240);
}

TEST_F(GridBridge, WholePointSizesKeepTheirSize)
{
    // Sizes whose pixel heights at 96 pixels per inch are not whole points (16 pt is 21 pixels,
    // 15.75 pt) must still come back as the size the grid was given.
    const Integer Sizes[] = {8, 9, 10, 11, 16, 20, 72};
    Grid->SetColCount(7);
    Fill({{u"a", u"b", u"c", u"d", u"e", u"f", u"g"}});
    for (Integer i = 0; i < 7; ++i)
        Grid->SetFontSizes(i, 0, Sizes[i]);
    IO->XLSExport(Path);
    TFakeWorkbook W = LoadWorkbook(Path);
    for (Integer i = 0; i < 7; ++i)
        EXPECT_EQ(W.Formats.at(static_cast<size_t>(Cell(W.Sheets[0], 1, i + 1).XF)).FontInfo.HeightTwips,
                  Sizes[i] * 20)
            << Sizes[i];
}

TEST_F(GridBridge, MergedBlockBecomesOneRangeWithTheFormatOnEveryCell)
{
    Grid->SetColCount(4);
    Grid->SetRowCount(3);
    Grid->SetWideCells(0, 0, u"block");
    // A grid block starting at column 0, row 0 and spanning 3 columns by 2 rows becomes sheet
    // range {FirstCol 1, FirstRow 1, LastCol 3, LastRow 2}.
    Grid->MergeCells(0, 0, 3, 2);
    IO->XLSExport(Path);
    TFakeSheet S = Sheet();
    ASSERT_EQ(S.Merges.size(), 1u);
    EXPECT_EQ(S.Merges[0], (TXlsCellRange{1, 1, 3, 2}));
    EXPECT_EQ(Cell(S, 1, 1).Value, TXlsVariant::FromString(u"block"));
    Integer XF = Cell(S, 1, 1).XF;
    // The five cells with no text also exist in the sheet, holding only the shared XF.
    for (Integer r = 1; r <= 2; ++r)
        for (Integer c = 1; c <= 3; ++c)
            EXPECT_EQ(Cell(S, r, c).XF, XF) << r << "," << c;
}

TEST_F(GridBridge, BottomBorderCarriesToTheTopOfTheCellBelow)
{
    Fill({{u"a", u"b"}, {u"c", u"d"}});
    // Only the top-left cell reports a border: a red pen on its bottom edge.
    Grid->OnGetCellBorder = [](TObject*, Integer ARow, Integer ACol, TPen* Pen, TCellBorders& Borders) {
        if (ARow == 0 && ACol == 0) {
            Pen->SetColor(0x0000FF);
            Borders.Include(cbBottom);
        }
    };
    IO->XLSExport(Path);
    TFakeWorkbook W = LoadWorkbook(Path);
    auto Fmt = [&](Integer R, Integer C) {
        return W.Formats.at(static_cast<size_t>(Cell(W.Sheets[0], R, C).XF));
    };
    // 3 is the palette entry whose stored value equals the pen color in a new workbook's palette.
    // The same edge shows up as the top of the cell below, and the cell beside it gets none.
    EXPECT_EQ(Fmt(1, 1).BorderSet.BottomEdge, (TVovOneBorder{fbs_Thin, 3}));
    EXPECT_EQ(Fmt(2, 1).BorderSet.TopEdge, (TVovOneBorder{fbs_Thin, 3}));
    EXPECT_EQ(Fmt(2, 2).BorderSet.TopEdge.LineStyle, fbs_None);
}

TEST_F(GridBridge, ExistingFileGainsASheetPerExportOrIsReplaced)
{
    Fill({{u"a", u"1"}});
    // With the default overwrite mode each export to an existing file adds a sheet, so three
    // exports give three sheets and the third holds the data.
    IO->XLSExport(Path);
    IO->XLSExport(Path);
    IO->XLSExport(Path);
    EXPECT_EQ(LoadWorkbook(Path).Sheets.size(), 3u);
    EXPECT_EQ(Cell(Sheet(3), 1, 1).Value, TXlsVariant::FromString(u"a"));

    // A named sheet that exists is cleared and refilled, not added again.
    IO->XLSExport(Path, u"SHEET2");
    EXPECT_EQ(LoadWorkbook(Path).Sheets.size(), 3u);
    EXPECT_EQ(Sheet(2).Name, u"SHEET2");

    IO->Options()->ExportOverwrite = omAlways;
    IO->XLSExport(Path);
    EXPECT_EQ(LoadWorkbook(Path).Sheets.size(), 1u);
}

TEST_F(GridBridge, FailingSaveLeavesTheFormerFileAsItWas)
{
    Fill({{u"old", u"1"}});
    IO->XLSExport(Path);
    std::ifstream In(Path);
    std::string Before((std::istreambuf_iterator<char>(In)), {});
    In.close();

    Fill({{u"new", u"2"}});
    FailSave = true;
    // The grid now holds "new". In both modes the failed save must leave the file byte for byte as
    // it was and leave no second file in the folder.
    for (TOverwriteMode Mode : {omNever, omAlways}) {
        IO->Options()->ExportOverwrite = Mode;
        EXPECT_THROW(IO->XLSExport(Path), EExcelException);
        std::ifstream Again(Path);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(Again)), {}), Before);
        EXPECT_EQ(FilesInDir(), 1u);
    }
    EXPECT_EQ(Cell(Sheet(), 1, 1).Value, TXlsVariant::FromString(u"old"));
}

TEST_F(GridBridge, HiddenColumnIsLeftOutOrExportedHidden)
{
    Grid->SetColCount(3);
    Fill({{u"a", u"b", u"c"}});
    Grid->SetColWidths(2, 90); // a width of its own right of the hidden column
    // The hidden middle column is left out, so "c" moves to sheet column 2 and sheet column 3
    // stays empty.
    Grid->HideColumn(1);
    IO->XLSExport(Path);
    TFakeSheet S = Sheet();
    EXPECT_EQ(Cell(S, 1, 1).Value, TXlsVariant::FromString(u"a"));
    EXPECT_EQ(Cell(S, 1, 2).Value, TXlsVariant::FromString(u"c"));
    EXPECT_TRUE(Cell(S, 1, 3).Value.IsEmpty());
    EXPECT_TRUE(S.HiddenCols.empty());
    EXPECT_EQ(Grid->ColCount(), 2); // the export's temporary columns are gone again
    // Column 2 holds "c", so its width must differ from column 1's default width to show that "c"
    // kept its own width after the shift.
    const Integer Width = S.ColWidths[2];
    EXPECT_NE(Width, S.ColWidths[1]);

    // With hidden columns exported, "b" stays in column 2, which is marked hidden, and "c" stays
    // in column 3 with the width it had before.
    IO->Options()->ExportHiddenColumns = true;
    IO->Options()->ExportOverwrite = omAlways;
    IO->XLSExport(Path);
    S = Sheet();
    EXPECT_EQ(Cell(S, 1, 2).Value, TXlsVariant::FromString(u"b"));
    EXPECT_EQ(Cell(S, 1, 3).Value, TXlsVariant::FromString(u"c"));
    EXPECT_EQ(S.HiddenCols, std::set<Integer>{2});
    EXPECT_EQ(S.ColWidths[3], Width) << "the last column keeps its own width";
    EXPECT_EQ(Grid->ColCount(), 2);
}

// A contracted node's rows are exported too, hidden in the sheet under their outline level, and
// every row keeps its own level; the grid's nodes are as contracted as before.
TEST_F(GridBridge, ContractedNodesExportEveryRowWithItsLevel)
{
    Grid->SetColCount(2);
    Grid->SetRowCount(7);
    for (Integer R = 0; R < 7; ++R)
        Grid->SetCells(1, R, "r" + std::to_string(R));
    IO->Options()->ExportCellProperties = true;
    // Rows 1 to 4 under the node at 1, rows 2 and 3 under a node inside it at 2; then 5 and 6
    // under the node at 5.
    Grid->AddNode(1, 4);
    Grid->AddNode(2, 2);
    Grid->AddNode(5, 2);
    Grid->ContractNode(2);
    Grid->ContractNode(5);
    // Contracting hides grid rows 3 and 6, leaving 5 rows shown.
    ASSERT_EQ(Grid->RowCount(), 5);
    IO->XLSExport(Path);
    TFakeSheet S = Sheet();
    // All seven texts reach the sheet, including the two from hidden rows.
    for (Integer R = 0; R < 7; ++R)
        EXPECT_EQ(Cell(S, R + 1, 2).Value, TXlsVariant::FromString(AnsiToWide("r" + std::to_string(R)))) << R;
    EXPECT_EQ(S.RowLevels, (std::map<Integer, Integer>{{3, 1}, {4, 2}, {5, 1}, {7, 1}}));
    // The rows hidden by contraction, grid rows 3 and 6, become hidden sheet rows 4 and 7.
    EXPECT_EQ(S.HiddenRows, (std::set<Integer>{4, 7}));
    // The grid shows what it showed.
    EXPECT_EQ(Grid->RowCount(), 5);
    // Node states are read by shown row. With rows 3 and 6 hidden, shown row 4 is the node added
    // at row 5.
    EXPECT_TRUE(Grid->GetNodeState(2));
    EXPECT_TRUE(Grid->GetNodeState(4));
    EXPECT_FALSE(Grid->GetNodeState(1));
}

TEST_F(GridBridge, SizesPrintSettingsAndTheOpenRequest)
{
    Fill({{u"a", u"b"}, {u"c", u"d"}});
    Grid->SetFixedRows(1);
    Grid->SetFixedCols(1);
    Grid->SetRowHeights(1, 32);
    Grid->SetColWidths(0, 100);
    Grid->PrintSettings()->Orientation = RudUvudPrint::poLandscape;
    Grid->PrintSettings()->RepeatFixedRows = true;
    Grid->PrintSettings()->RepeatFixedCols = true;
    IO->Options()->ExportShowInExcel = true;
    IO->XLSExport(Path);
    TFakeSheet S = Sheet();
    const TPoint Off = Grid->XYOffset();
    // Grid row 1 is sheet row 2. Its pixel height less the grid's offset, times 15, gives the
    // stored height.
    EXPECT_EQ(S.RowHeights.at(2), (32 - Off.Y) * 15);
    // The column width is the pixel width less the offset, times 256/7, rounded to the nearest
    // whole value.
    EXPECT_EQ(S.ColWidths.at(1), static_cast<Integer>(std::nearbyint((100 - Off.X) * 256.0 / 7.0)));
    EXPECT_EQ(S.PrintOptions & 6, 0); // landscape, settings valid
    // Repeating fixed rows and columns when printing becomes one sheet-local named range that
    // covers the first row and the first column.
    ASSERT_EQ(S.Names.size(), 1u);
    EXPECT_EQ(S.Names[0].RangeName, AnsiString(1, '\x07'));
    EXPECT_EQ(S.Names[0].RefersTo, "=$A$1:$IV$1, $A$1:$A$65536");
    EXPECT_EQ(S.Names[0].LocalSheet, 1);
    // ExportShowInExcel asks the shell to open the saved file; uitest records the request instead
    // of opening anything.
    ASSERT_FALSE(uitest::ShellOpens().empty());
    EXPECT_EQ(uitest::ShellOpens().back().Target, Path);
}

TEST_F(GridBridge, NoGridIsReported)
{
    // Without a grid, both directions fail with EExcelException, and the export message names the
    // missing component.
    IO->SetDidAririzEvar(nullptr);
    try {
        IO->XLSExport(Path);
        FAIL();
    } catch (const EExcelException& E) {
        EXPECT_EQ(E.Message(), "There is no DidAririzEvar assigned to this component");
    }
    EXPECT_THROW(IO->XLSImport(Path), EExcelException);
}

// ---- Import ----

class GridBridgeImport : public GridBridge {
protected:
    // A workbook with a header row, a Chinese name, a two-line text, a percentage and a
    // formula with its cached result.
    void WriteFile(Integer Sheets = 1)
    {
        W = EmptyWorkbook(Sheets);
        // A copy of format 15 with "0%" is appended at index 16, which is why the cell holding 0.5
        // uses XF 16.
        TVovFormat Pct = W.Formats[15];
        Pct.NumberFormat = u"0%";
        W.Formats.push_back(Pct);
        TFakeSheet& S = W.Sheets[0];
        S.Name = u"Prizes";
        S.Cells[{1, 1}] = {TXlsVariant::FromString(u"Prize"), u"", -1};
        S.Cells[{1, 2}] = {TXlsVariant::FromString(u"Quantity"), u"", -1};
        S.Cells[{2, 1}] = {TXlsVariant::FromString(u"\u8336\u676f"), u"", -1};
        S.Cells[{2, 2}] = {TXlsVariant::FromNumber(3), u"", -1};
        S.Cells[{3, 1}] = {TXlsVariant::FromString(u"two\nlines"), u"", -1};
        S.Cells[{3, 2}] = {TXlsVariant::FromNumber(0.5), u"", 16};
        // The cached result 7 is stored next to the formula, because the fake's own SetCellFormula
        // would store 0.
        S.Cells[{4, 1}] = {TXlsVariant::FromNumber(7), u"=B2+4", -1};
        SaveWorkbook(W, Path);
    }
    TFakeWorkbook W;
};

TEST_F(GridBridgeImport, ProgramSettingsPutSheetRowOneInGridRowZero)
{
    WriteFile();
    // The grid starts wider than the sheet; the import narrows it to the sheet's two columns.
    Grid->SetColCount(12);
    IO->XLSImport(Path);
    EXPECT_EQ(Grid->RowCount(), 4);
    EXPECT_EQ(Grid->ColCount(), 2);
    EXPECT_EQ(Grid->GetWideCells(0, 0), u"Prize");
    EXPECT_EQ(Grid->GetWideCells(0, 1), u"\u8336\u676f");
    EXPECT_EQ(Grid->GetWideCells(1, 1), u"3");
    // The sheet's line feed comes back as CR LF in the grid.
    EXPECT_EQ(Grid->GetWideCells(0, 2), u"two\r\nlines");
    // 0.5 under the "0%" format reads as "50%", so the number format is applied on import.
    EXPECT_EQ(Grid->GetWideCells(1, 2), u"50%");
    EXPECT_EQ(Grid->GetWideCells(0, 3), u"7"); // the cached result, not the formula
    EXPECT_EQ(IO->GetSheetNamesCount(), 1);
    EXPECT_EQ(IO->GetSheetNames(0), u"Prizes");
    // Importing also uses exactly one file object and releases it once.
    EXPECT_EQ(Disconnects, 1);
}

TEST_F(GridBridgeImport, EightBitPathKeepsChineseNamesAndTrimsLines)
{
    WriteFile();
    IO->UseUnicode = false;
    IO->XLSImport(Path);
    // With UseUnicode off, the 8-bit text must equal WideToAnsi of the original, and the two-line
    // text still gets CR LF.
    EXPECT_EQ(Grid->Cells(0, 1), WideToAnsi(u"\u8336\u676f"));
    EXPECT_EQ(Grid->Cells(0, 2), "two\r\nlines");
}

TEST_F(GridBridgeImport, FormulaTextOnlyWithCellPropertiesAndFormulas)
{
    WriteFile();
    IO->Options()->ImportCellProperties = true;
    // The formula text replaces the cached result only when ImportCellProperties and
    // ImportFormulas are both on; with ImportFormulas off the cached 7 returns.
    IO->XLSImport(Path);
    EXPECT_EQ(Grid->GetWideCells(0, 3), u"=B2+4");
    IO->Options()->ImportFormulas = false;
    IO->XLSImport(Path);
    EXPECT_EQ(Grid->GetWideCells(0, 3), u"7");
}

TEST_F(GridBridgeImport, MergedBlockGivesOneGridMergeAndItsFirstValue)
{
    WriteFile();
    W.Sheets[0].Cells[{2, 2}].Value = TXlsVariant::FromString(u"hidden by the block");
    // The merge covers sheet columns 1-2 and rows 2-3, which is grid columns 0-1 and rows 1-2. The
    // hidden cell's text must not reach the grid.
    W.Sheets[0].Merges.push_back({1, 2, 2, 3});
    SaveWorkbook(W, Path);
    IO->XLSImport(Path);
    EXPECT_EQ(Grid->GetWideCells(0, 1), u"\u8336\u676f");
    EXPECT_EQ(Grid->Cells(1, 1), "");
    auto* P = dynamic_cast<TCellProperties*>(Grid->GetGridObject(0, 1));
    ASSERT_NE(P, nullptr);
    // For the 2-by-2 block the grid stores spans of 1 in each direction, one cell beyond the
    // first.
    EXPECT_EQ(P->CellSpanX(), 1);
    EXPECT_EQ(P->CellSpanY(), 1);
}

TEST_F(GridBridgeImport, SheetChoiceByNameAndNumber)
{
    WriteFile(3);
    W.Sheets[2].Name = u"Second List";
    W.Sheets[2].Cells[{1, 1}] = {TXlsVariant::FromString(u"other"), u"", -1};
    SaveWorkbook(W, Path);

    // A sheet is found by name regardless of case, and by a 1-based number.
    IO->XLSImport(Path, u"second LIST");
    EXPECT_EQ(Grid->GetWideCells(0, 0), u"other");
    IO->XLSImport(Path, 1);
    EXPECT_EQ(Grid->GetWideCells(0, 0), u"Prize");
    EXPECT_EQ(IO->GetSheetNamesCount(), 3);

    struct Case {
        std::function<void()> Run;
        const char* Message;
    } Cases[] = {
        {[&] { IO->XLSImport(Path, u"Nowhere"); }, "Invalid sheet name: \"Nowhere\""},
        {[&] { IO->XLSImport(Path, u""); }, "Invalid sheet name: \"\""},
        {[&] { IO->XLSImport(Path, 4); },
         "The index \"4\" of the property \"ActiveSheet\" is not in the range 1-3"},
        {[&] { IO->XLSImport((Dir / "list.csv").string()); },
         "The index \"1\" of the property \"ActiveSheet\" is not in the range 1-0"},
    };
    // Each failing case must raise its own message and leave the grid as the last good import left
    // it, with "Prize" at the top left.
    for (auto& C : Cases) {
        try {
            C.Run();
            ADD_FAILURE() << C.Message;
        } catch (const EExcelException& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
        EXPECT_EQ(Grid->GetWideCells(0, 0), u"Prize") << C.Message;
    }
}

TEST_F(GridBridgeImport, CellPropertiesAndSizesComeWithTheirOptions)
{
    WriteFile();
    TVovFormat Red = W.Formats[15];
    Red.FontInfo.PaletteIndex = 3; // red
    Red.FontInfo.StyleSet = 1u << flsBold;
    Red.FontInfo.HeightTwips = 240;
    // Fill is set to pattern 2 with foreground 6 and background 0. The cell at sheet row 1, column
    // 1 uses this format, at XF 17.
    Red.Fill = {2, 6, 0}; // solid yellow
    Red.HorizontalAlign = fha_center;
    W.Formats.push_back(Red);
    W.Sheets[0].Cells[{1, 1}].XF = 17;
    // 600 / 15 gives 40 pixels, and 3657 * 7 / 256 is about 99.996, which rounds to 100. Both
    // readings then add the grid's offset, the reverse of the export's arithmetic.
    W.Sheets[0].RowHeights[2] = 600;
    W.Sheets[0].ColWidths[1] = 3657;
    SaveWorkbook(W, Path);
    IO->Options()->ImportCellProperties = true;
    IO->Options()->ImportCellSizes = true;
    IO->XLSImport(Path);
    EXPECT_EQ(Grid->GetFontColors(0, 0), 0x0000FFu);
    EXPECT_TRUE(Grid->GetFontStyles(0, 0).Contains(fsBold));
    EXPECT_EQ(Grid->GetFontSizes(0, 0), 12);
    EXPECT_EQ(Grid->GetColors(0, 0), 0x00FFFFu);
    // The cell beside it has no format of its own and comes in with a white background.
    EXPECT_EQ(Grid->GetColors(1, 0), 0xFFFFFFu);
    const TPoint Off = Grid->XYOffset();
    EXPECT_EQ(Grid->RowHeights(1), 40 + Off.Y);
    EXPECT_EQ(Grid->ColWidths(0), 100 + Off.X);
}

TEST_F(GridBridgeImport, SheetNamesWithoutImporting)
{
    WriteFile(2);
    Fill({{u"keep", u"me"}});
    // Only names are read. The texts put into the grid beforehand stay, and the second sheet keeps
    // EmptyWorkbook's name.
    IO->LoadSheetNames(Path);
    ASSERT_EQ(IO->GetSheetNamesCount(), 2);
    EXPECT_EQ(IO->GetSheetNames(0), u"Prizes");
    EXPECT_EQ(IO->GetSheetNames(1), u"Sheet2");
    EXPECT_EQ(Grid->GetWideCells(0, 0), u"keep");
}

TEST_F(GridBridgeImport, BadFileChangesNothingInTheGrid)
{
    WriteFile();
    Fill({{u"keep", u"me"}, {u"as", u"is"}});
    // This file's first word is not FAKEXLS, so loading it fails before any row is read.
    std::ofstream(Dir / "broken.xls") << "not a workbook";
    EXPECT_THROW(IO->XLSImport((Dir / "broken.xls").string()), EExcelException);
    // Reads of rows 1 and 2 succeed and the first read of row 3 fails, so the failure comes in the
    // middle of the import.
    FailReadAtRow = 3; // the sheet breaks after two rows have been read
    EXPECT_THROW(IO->XLSImport(Path), EExcelException);

    EXPECT_EQ(Grid->RowCount(), 2);
    EXPECT_EQ(Grid->GetWideCells(0, 0), u"keep");
    EXPECT_EQ(Grid->GetWideCells(1, 1), u"is");
    // Both failed imports still released their file objects.
    EXPECT_EQ(Disconnects, 2);
}

// A file object that fails as it is let go: the failure reaches the caller of an export or an
// import that went well, and does not hide the failure of one that did not.
TEST_F(GridBridgeImport, AFileThatCannotBeLetGoFailsTheCallButHidesNoEarlierFailure)
{
    const std::string LetGo = "The file could not be let go";
    WriteFile();
    FailDisconnect = true;
    using xlstest::MessageOf;
    // Each successful call here fails only at release. The import still fills the grid before that
    // failure reaches the caller.
    EXPECT_EQ(MessageOf([&] { IO->XLSImport(Path); }), LetGo);
    EXPECT_EQ(Grid->GetWideCells(0, 0), u"Prize");
    EXPECT_EQ(MessageOf([&] { IO->LoadSheetNames(Path); }), LetGo);
    EXPECT_EQ(MessageOf([&] { IO->XLSExport(Path, u"", -1, 1, InsertInSheet_Clear); }), LetGo);
    // Now the read fails and the release fails after it. The message must come from the read:
    // neither the release message nor the "(no error)" that MessageOf gives when nothing is
    // thrown.
    FailReadAtRow = 2;
    const std::string Read = MessageOf([&] { IO->XLSImport(Path); });
    EXPECT_NE(Read, LetGo);
    EXPECT_NE(Read, "(no error)");
    // Four calls, four releases: import, sheet names, export and the failing import.
    EXPECT_EQ(Disconnects, 4);
}

TEST_F(GridBridgeImport, ExportedGridComesBackTheSame)
{
    Fill({{u"Prize", u"Quantity"}, {u"\u8336\u676f", u"3"}, {u"two\r\nlines", u"12"}});
    IO->XLSExport(Path);
    // One empty row is left in the grid, so row count and texts afterwards can only have come from
    // the file.
    Fill({{u"", u""}});
    IO->XLSImport(Path);
    EXPECT_EQ(Grid->RowCount(), 3);
    EXPECT_EQ(Grid->GetWideCells(0, 1), u"\u8336\u676f");
    EXPECT_EQ(Grid->GetWideCells(1, 1), u"3");
    EXPECT_EQ(Grid->GetWideCells(0, 2), u"two\r\nlines");
    EXPECT_EQ(Grid->GetWideCells(1, 2), u"12");
}

// A sheet imported into a grouped grid lands in the grid's own rows and columns, as into the grid
// never grouped: UnGroup afterwards neither removes imported rows (taken for the rows grouping
// made) nor puts the grouped column's old texts back among them.
TEST_F(GridBridgeImport, SheetImportedIntoAGroupedGridStaysAsImportedAtUnGroup)
{
    // The same grid runs through both passes. UnGroup at the end of the first pass restores a
    // plain grid, and the sizes set again below start the second pass from the same shape.
    for (const bool Summary : {false, true}) {
        SCOPED_TRACE(Summary ? "with summaries" : "headers only");
        const char* Groups[] = {"A", "A", "B", "B", "B"};
        Grid->SetColCount(3);
        Grid->SetRowCount(5);
        // Without automatic sorting, grouping keeps the rows in the order they were filled.
        Grid->SortSettings()->AutoSortForGrouping = false;
        for (Integer R = 0; R < 5; ++R) {
            Grid->SetCells(0, R, "n" + std::to_string(R));
            Grid->SetCells(1, R, Groups[R]);
            Grid->SetCells(2, R, "id" + std::to_string(R));
        }
        Grid->Grouping()->Summary = Summary;
        Grid->Group(1);
        ASSERT_EQ(Grid->GroupColumn(), 1);
        // A sheet of the grouped grid's size: the import changes no row or column count.
        const Integer Rows = Grid->RowCount(), Cols = Grid->ColCount();
        auto Text = [](Integer C, Integer R) { return "x" + std::to_string(C) + "." + std::to_string(R); };
        // The sheet has exactly the grouped grid's rows and columns, and each cell text names its
        // column and row, so any moved or replaced cell shows in the comparison.
        W = EmptyWorkbook(1);
        for (Integer R = 0; R < Rows; ++R)
            for (Integer C = 0; C < Cols; ++C)
                W.Sheets[0].Cells[{R + 1, C + 1}] = {TXlsVariant::FromString(AnsiToWide(Text(C, R))), u"",
                                                     -1};
        SaveWorkbook(W, Path);
        IO->XLSImport(Path);
        Grid->UnGroup();
        EXPECT_EQ(Grid->GroupColumn(), -1);
        EXPECT_EQ(Grid->RowCount(), Rows);
        EXPECT_EQ(Grid->ColCount(), Cols);
        std::vector<std::string> Got, Want;
        for (Integer R = 0; R < Rows; ++R)
            for (Integer C = 0; C < Cols; ++C) {
                Want.push_back(Text(C, R));
                // A position that UnGroup removed reads "(none)", so a change in size and a change
                // in text both make the vectors differ.
                Got.push_back(R < Grid->RowCount() && C < Grid->ColCount()
                                  ? WideToAnsi(Grid->GetWideCells(C, R))
                                  : "(none)");
            }
        EXPECT_EQ(Got, Want);
    }
}

} // namespace
