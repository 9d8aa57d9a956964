/*
 * Maps the one-based row and column numbers callers use onto the zero-based indexes of the active
 * sheet, covering sizes, hidden state, formats, outline levels, merged ranges, page setup, panes,
 * page breaks and the autofilter. Reads go through WorkSheet() or Sheet() and return a fixed
 * default when there is no such sheet. Writes go through WrittenWorkSheet(), WrittenSheet() or
 * WrittenCells() and do nothing when those return null. Where a setter checks its arguments, it
 * does so before fetching the sheet, so a bad argument raises an error even when there is no
 * writable worksheet. Changes that move row or column boundaries end with RestoreObjectSizes.
 */
#include "RudUvud/xlsadapter/XlsFile.h"

#include "RudUvud/xlsadapter/XlsCellValues.h"
#include "RudUvud/xlsadapter/XlsFileArgs.h"
#include "RudUvud/xlsadapter/XlsMessages.h"
#include "RudUvud/xlsadapter/XlsWorkbook.h"

// The xls file's rows, columns, merged cells, page setup, panes, page breaks, outline levels,
// automatic sizes and autofilter, on the active sheet.

void TXLSFile::RestoreObjectSizes()
{
    // Asks the written sheet to restore its objects' coordinates after row or column sizes change;
    // with no written sheet it does nothing.
    if (TSheet* S = WrittenSheet())
        S->RestoreObjectCoords();
}

// ---- Sizes and hidden rows and columns ---------------------------------------------------------

Integer TXLSFile::GetColumnWidth(Integer Col)
{
    // Col is one-based, so column 1 reads index 0; with no worksheet the width is 0.
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetColWidth(Col - 1) : 0;
}

Integer TXLSFile::GetColumnWidthHiddenIsZero(Integer Col)
{
    TWorkSheet* WS = WorkSheet();
    // Differs from GetColumnWidth only by passing true as the second argument of GetColWidth.
    return WS ? WS->GetColWidth(Col - 1, true) : 0;
}

Integer TXLSFile::GetRowHeight(Integer Row)
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetRowHeight(Row - 1) : 0;
}

Integer TXLSFile::GetRowHeightHiddenIsZero(Integer Row)
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetRowHeight(Row - 1, true) : 0;
}

void TXLSFile::SetColumnWidth(Integer Col, Integer Value)
{
    CheckCol(Col);
    // Widths run from 0 to 65535. The check comes before the sheet lookup, so 70000 fails even
    // when no worksheet can be written.
    CheckArg(Value, "Width", 0, 65535);
    if (TWorkSheet* WS = WrittenWorkSheet()) {
        WS->SetColWidth(Col - 1, Value);
        // Objects on the sheet are brought back to their coordinates after the width changes.
        RestoreObjectSizes();
    }
}

void TXLSFile::SetRowHeight(Integer Row, Integer Value)
{
    CheckRow(Row);
    // Heights are limited to 0 to 32767, half the range allowed for widths.
    CheckArg(Value, "Height", 0, 32767);
    if (TWorkSheet* WS = WrittenWorkSheet()) {
        WS->SetRowHeight(Row - 1, Value);
        RestoreObjectSizes();
    }
}

bool TXLSFile::GetRowHidden(Integer Row)
{
    TWorkSheet* WS = WorkSheet();
    return WS && WS->GetRowHidden(Row - 1);
}

bool TXLSFile::GetColumnHidden(Integer Col)
{
    TWorkSheet* WS = WorkSheet();
    // Columns outside 1 to 256 read as not hidden without reaching the worksheet, so column 0 or
    // 257 gives false.
    return WS && Col >= 1 && Col <= 256 && WS->GetColHidden(Col - 1);
}

void TXLSFile::SetRowHidden(Integer Row, bool Value)
{
    CheckRow(Row);
    if (TWorkSheet* WS = WrittenWorkSheet()) {
        // The state is read before and after the change rather than compared with Value. That way,
        // setting a row to the state it already has does not mark formulas for recalculation.
        const bool Was = GetRowHidden(Row);
        WS->SetRowHidden(Row - 1, Value);
        // A subtotal that skips hidden rows reads the row now.
        if (Was != GetRowHidden(Row)) {
            // Only a real change marks the row and sets FInvalidateFormulas.
            WS->MarkRowHiddenChanged(Row - 1);
            FInvalidateFormulas = true;
        }
        RestoreObjectSizes();
    }
}

void TXLSFile::SetColumnHidden(Integer Col, bool Value)
{
    CheckCol(Col);
    TWorkSheet* WS = WrittenWorkSheet();
    if (!WS)
        return;
    // Unlike SetRowHidden, hiding a column neither marks anything nor sets FInvalidateFormulas.
    WS->SetColHidden(Col - 1, Value);
    RestoreObjectSizes();
}

Integer TXLSFile::GetDefaultColWidth()
{
    TWorkSheet* WS = WorkSheet();
    // With no worksheet, the default width is 10 here and the default height is 255 below.
    return WS ? WS->DefColWidth() : 10;
}

Integer TXLSFile::GetDefaultRowHeight()
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->DefRowHeight() : 255;
}

bool TXLSFile::GetAutoRowHeight(Integer Row)
{
    TWorkSheet* WS = WorkSheet();
    // With no worksheet, every row reports its height as automatic.
    return !WS || WS->Cells().RowList().IsAutoRowHeight(Row - 1);
}

void TXLSFile::SetAutoRowHeight(Integer Row, bool Value)
{
    CheckRow(Row);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->Cells().RowList().AutoRowHeight(Row - 1, Value);
}

// ---- Row and column formats --------------------------------------------------------------------

Integer TXLSFile::GetColumnFormat(Integer Col)
{
    TWorkSheet* WS = WorkSheet();
    // With no worksheet a column format reads -1, while a row format reads 0.
    return WS ? WS->GetColFormat(Col - 1) : -1;
}

Integer TXLSFile::GetRowFormat(Integer Row)
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetRowFormat(Row - 1) : 0;
}

void TXLSFile::SetColumnFormat(Integer Col, Integer XF)
{
    CheckCol(Col);
    // XF must index an existing entry of the workbook's XF list; with 5 entries the accepted range
    // is 0 to 4.
    CheckArg(XF, "XF", 0, Book().Globals().XFList().Count() - 1);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetColFormat(Col - 1, XF);
}

void TXLSFile::SetRowFormat(Integer Row, Integer XF)
{
    CheckRow(Row);
    CheckArg(XF, "XF", 0, Book().Globals().XFList().Count() - 1);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetRowFormat(Row - 1, XF);
}

// ---- Outline levels ----------------------------------------------------------------------------

Integer TXLSFile::GetRowOutlineLevel(Integer Row)
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetRowOutlineLevel(Row - 1) : 0;
}

void TXLSFile::SetRowOutlineLevel(Integer FirstRow, Integer LastRow, Integer Level)
{
    // Levels run 0 to 7. Rows are checked only when FirstRow is not after LastRow; otherwise the
    // loop below runs zero times, so a reversed pair is accepted and changes nothing.
    CheckArg(Level, "Level", 0, 7);
    if (FirstRow <= LastRow) {
        CheckRow(FirstRow);
        CheckRow(LastRow);
    }
    // Each row of the inclusive range is set one at a time; FirstRow 3 to LastRow 5 sets indexes
    // 2, 3 and 4.
    if (TWorkSheet* WS = WrittenWorkSheet())
        for (Integer Row = FirstRow; Row <= LastRow; ++Row)
            WS->SetRowOulineLevel(Row - 1, Level);
}

Integer TXLSFile::GetColOutlineLevel(Integer Col)
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetColOutlineLevel(Col - 1) : 0;
}

void TXLSFile::SetColOutlineLevel(Integer FirstCol, Integer LastCol, Integer Level)
{
    // Same rules as for rows: a reversed pair skips the column checks and sets nothing.
    CheckArg(Level, "Level", 0, 7);
    if (FirstCol <= LastCol) {
        CheckCol(FirstCol);
        CheckCol(LastCol);
    }
    if (TWorkSheet* WS = WrittenWorkSheet())
        for (Integer Col = FirstCol; Col <= LastCol; ++Col)
            WS->SetColOulineLevel(Col - 1, Level);
}

// ---- Inserting and deleting rows and columns ---------------------------------------------------

// ---- Automatic sizes ---------------------------------------------------------------------------

void TXLSFile::AutofitRow(Integer FirstRow, Integer LastRow, bool AutofitNotAutofittingRows,
                          bool KeepHeightAutomatic, Extended Adjustment)
{
    // The bounds go to the cell list zero-based; objects are restored afterwards so they follow
    // the recalculated heights.
    if (auto C = WrittenCells()) {
        C->RecalcRowHeights(FirstRow - 1, LastRow - 1, AutofitNotAutofittingRows, KeepHeightAutomatic,
                            Adjustment);
        RestoreObjectSizes();
    }
}

void TXLSFile::AutofitCol(Integer FirstCol, Integer LastCol, bool IgnoreStrings, Extended Adjustment)
{
    if (auto C = WrittenCells()) {
        // Column widths are recalculated from the cells in the zero-based range, and then objects
        // are restored.
        C->RecalcColWidths(FirstCol - 1, LastCol - 1, IgnoreStrings, Adjustment);
        RestoreObjectSizes();
    }
}

void TXLSFile::AutofitRowsOnWorkbook(bool AutofitNotAutofittingRows, bool KeepSizesAutomatic,
                                     Extended Adjustment)
{
    // FActiveSheet is switched to each sheet from 1 to SheetCount so that Cells() and
    // RestoreObjectSizes act on that sheet; it is put back once the loop ends.
    const Integer Saved = FActiveSheet;
    TWorkbook& B = Book();
    for (Integer i = 1; i <= B.SheetCount(); ++i) {
        FActiveSheet = i;
        if (auto C = Cells()) {
            // Index 0 to 65535 spans every row of a sheet.
            C->RecalcRowHeights(0, 65535, AutofitNotAutofittingRows, KeepSizesAutomatic, Adjustment);
            RestoreObjectSizes();
        }
    }
    FActiveSheet = Saved;
}

// ---- Merged cells ------------------------------------------------------------------------------

namespace {
// Turns a zero-based range from the worksheet into one-based numbers: {0,0,2,1} becomes {1,1,3,2},
// in FirstCol, FirstRow, LastCol, LastRow order.
TXlsCellRange PlusOne(const TXlsCellRange& R)
{
    return {R.FirstCol + 1, R.FirstRow + 1, R.LastCol + 1, R.LastRow + 1};
}
} // namespace

TXlsCellRange TXLSFile::GetCellMergedBounds(Integer Row, Integer Col)
{
    TWorkSheet* WS = WorkSheet();
    // With no worksheet, a cell is its own one-cell range, given back as passed.
    if (!WS)
        return {Col, Row, Col, Row};
    return PlusOne(WS->CellMergedBounds(Row - 1, Col - 1));
}

TXlsCellRange TXLSFile::GetCellMergedList(Integer Index)
{
    TWorkSheet* WS = WorkSheet();
    // Index goes through unchanged; only the returned range is made one-based. With no worksheet
    // the range is default-constructed.
    return WS ? PlusOne(WS->CellMergedList(Index)) : TXlsCellRange();
}

Integer TXLSFile::CellMergedListCount()
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->CellMergedListCount() : 0;
}

void TXLSFile::MergeCells(Integer FirstRow, Integer FirstCol, Integer LastRow, Integer LastCol)
{
    // The whole range is checked before the worksheet is fetched.
    CheckCellRange(FirstRow, FirstCol, LastRow, LastCol);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->MergeCells(FirstRow - 1, FirstCol - 1, LastRow - 1, LastCol - 1);
}

void TXLSFile::UnMergeCells(Integer FirstRow, Integer FirstCol, Integer LastRow, Integer LastCol)
{
    CheckCellRange(FirstRow, FirstCol, LastRow, LastCol);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->UnMergeCells(FirstRow - 1, FirstCol - 1, LastRow - 1, LastCol - 1);
}

// ---- Page setup --------------------------------------------------------------------------------

WideString TXLSFile::GetPageHeader()
{
    TSheet* S = Sheet();
    return S ? S->GetPageHeader() : WideString();
}

WideString TXLSFile::GetPageFooter()
{
    TSheet* S = Sheet();
    return S ? S->GetPageFooter() : WideString();
}

void TXLSFile::SetPageHeader(const WideString& Value)
{
    if (TSheet* S = WrittenSheet())
        S->SetPageHeader(Value);
}

void TXLSFile::SetPageFooter(const WideString& Value)
{
    if (TSheet* S = WrittenSheet())
        S->SetPageFooter(Value);
}

bool TXLSFile::GetShowGridLines()
{
    TWorkSheet* WS = WorkSheet();
    // Shown grid lines, grid headers and printed grid lines all read true when there is no
    // worksheet.
    return !WS || WS->GetShowGridLines();
}

void TXLSFile::SetShowGridLines(bool Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetShowGridLines(Value);
}

bool TXLSFile::GetShowGridHeaders()
{
    TWorkSheet* WS = WorkSheet();
    return !WS || WS->GetShowGridHeaders();
}

void TXLSFile::SetShowGridHeaders(bool Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetShowGridHeaders(Value);
}

bool TXLSFile::GetPrintGridLines()
{
    TWorkSheet* WS = WorkSheet();
    return !WS || WS->GetPrintGridLines();
}

void TXLSFile::SetPrintGridLines(bool Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintGridLines(Value);
}

Integer TXLSFile::GetSheetZoom()
{
    TSheet* S = Sheet();
    // With no sheet, the zoom reads 100.
    return S ? S->GetSheetZoom() : 100;
}

void TXLSFile::SetSheetZoom(Integer Value)
{
    // The zooms a sheet's window can show.
    if (Value < 10 || Value > 400)
        XlsError(zivXlsMessages::ErrXlsIndexOutBounds,
                 {Int64(Value), AnsiString("Zoom"), Int64(10), Int64(400)});
    // The range check above raises before the sheet lookup; 10 and 400 are both accepted.
    if (TSheet* S = WrittenSheet())
        S->SetSheetZoom(Value);
}

TXlsMargins TXLSFile::GetMargins()
{
    TSheet* S = Sheet();
    return S ? S->GetMargins() : TXlsMargins();
}

void TXLSFile::SetMargins(const TXlsMargins& Value)
{
    // Margins are inches from the paper's edges: one below 0 (or of 100 and more) is refused.
    for (const Extended V : {Value.MarginLeft, Value.MarginTop, Value.MarginRight, Value.MarginBottom,
                             Value.MarginHeader, Value.MarginFooter})
        if (!(V >= 0 && V < 100))
            XlsError(zivXlsMessages::ErrXlsIndexOutBounds,
                     {Int64(V >= 100 ? 100 : -1), AnsiString("Margin"), Int64(0), Int64(99)});
    // All six margins must pass before any is stored, so one value of 100.5 fails the whole call.
    // The error reports 100 for a value that is too large, and -1 for a negative value or a NaN,
    // which fails both comparisons.
    if (TSheet* S = WrittenSheet())
        S->SetMargins(Value);
}

Integer TXLSFile::GetPrintNumberOfHorizontalPages()
{
    TWorkSheet* WS = WorkSheet();
    // With no worksheet, page counts default to 1 and the scale to 100.
    return WS ? WS->GetPrintNumberOfHorizontalPages() : 1;
}

Integer TXLSFile::GetPrintNumberOfVerticalPages()
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetPrintNumberOfVerticalPages() : 1;
}

Integer TXLSFile::GetPrintScale()
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetPrintScale() : 100;
}

Byte TXLSFile::GetPrintOptions()
{
    TWorkSheet* WS = WorkSheet();
    // The worksheet's options are cast down to a Byte.
    return WS ? static_cast<Byte>(WS->GetPrintOptions()) : 0;
}

bool TXLSFile::GetPrintToFit()
{
    TWorkSheet* WS = WorkSheet();
    return WS && WS->GetPrintToFit();
}

void TXLSFile::SetPrintNumberOfHorizontalPages(Integer Value)
{
    // Page counts are accepted from 0 to 65535.
    CheckArg(Value, "Pages", 0, 65535);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintNumberOfHorizontalPages(Value);
}

void TXLSFile::SetPrintNumberOfVerticalPages(Integer Value)
{
    CheckArg(Value, "Pages", 0, 65535);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintNumberOfVerticalPages(Value);
}

void TXLSFile::SetPrintScale(Integer Value)
{
    // Scale, options, fit flag, copies, paper size and resolutions are passed to the worksheet as
    // given.
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintScale(Value);
}

void TXLSFile::SetPrintOptions(Byte Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintOptions(Value);
}

void TXLSFile::SetPrintToFit(bool Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintToFit(Value);
}

bool TXLSFile::GetPrintHCentered()
{
    TWorkSheet* WS = WorkSheet();
    return WS && WS->GetPrintHCentered();
}

bool TXLSFile::GetPrintVCentered()
{
    TWorkSheet* WS = WorkSheet();
    return WS && WS->GetPrintVCentered();
}

void TXLSFile::SetPrintHCentered(bool Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintHCentered(Value);
}

void TXLSFile::SetPrintVCentered(bool Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintVCentered(Value);
}

Integer TXLSFile::GetPrintCopies()
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetPrintCopies() : 1;
}

TPrinterDriverSettings TXLSFile::GetPrinterDriverSettings()
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetPrinterDriverSettings() : TPrinterDriverSettings();
}

Integer TXLSFile::GetPrintPaperSize()
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetPrintPaperSize() : 0;
}

Integer TXLSFile::GetPrintXResolution()
{
    TWorkSheet* WS = WorkSheet();
    // With no worksheet, both resolutions read 600.
    return WS ? WS->GetPrintXResolution() : 600;
}

Integer TXLSFile::GetPrintYResolution()
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->GetPrintYResolution() : 600;
}

void TXLSFile::SetPrintCopies(Integer Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintCopies(Value);
}

void TXLSFile::SetPrinterDriverSettings(const TPrinterDriverSettings& Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrinterDriverSettings(Value);
}

void TXLSFile::SetPrintPaperSize(Integer Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintPaperSize(Value);
}

void TXLSFile::SetPrintXResolution(Integer Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintXResolution(Value);
}

void TXLSFile::SetPrintYResolution(Integer Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetPrintYResolution(Value);
}

bool TXLSFile::GetOutlineSummaryColsRightOfDetail()
{
    TWorkSheet* WS = WorkSheet();
    // With no worksheet, summary columns right of detail and rows below detail read true, while
    // automatic styles read false.
    return !WS || WS->GetOutlineSummaryColsRightOfDetail();
}

bool TXLSFile::GetOutlineSummaryRowsBelowDetail()
{
    TWorkSheet* WS = WorkSheet();
    return !WS || WS->GetOutlineSummaryRowsBelowDetail();
}

bool TXLSFile::GetOutlineAutomaticStyles()
{
    TWorkSheet* WS = WorkSheet();
    return WS && WS->GetOutlineAutomaticStyles();
}

void TXLSFile::SetOutlineSummaryColsRightOfDetail(bool Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetOutlineSummaryColsRightOfDetail(Value);
}

void TXLSFile::SetOutlineSummaryRowsBelowDetail(bool Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetOutlineSummaryRowsBelowDetail(Value);
}

void TXLSFile::SetOutlineAutomaticStyles(bool Value)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->SetOutlineAutomaticStyles(Value);
}

// ---- Panes -------------------------------------------------------------------------------------

void TXLSFile::FreezePanes(Integer Row, Integer Col)
{
    // Both numbers are checked as cell positions and passed zero-based.
    CheckRow(Row);
    CheckCol(Col);
    if (TSheet* S = WrittenSheet())
        S->FreezePanes(Row - 1, Col - 1);
}

void TXLSFile::GetFrozenPanes(Integer& Row, Integer& Col)
{
    // Both outputs start at 0 and are raised by one after the sheet fills them: the sheet works
    // zero-based and the caller sees one-based numbers. With no sheet the result is 1, 1.
    Row = Col = 0;
    if (TSheet* S = Sheet())
        S->GetFrozenPanes(Row, Col);
    ++Row;
    ++Col;
}

void TXLSFile::SplitWindow(Integer XOffset, Integer YOffset)
{
    // The file keeps each offset in 16 bits.
    CheckArg(XOffset, "XOffset", 0, 65535);
    CheckArg(YOffset, "YOffset", 0, 65535);
    if (TSheet* S = WrittenSheet())
        S->SplitWindow(XOffset, YOffset);
}

void TXLSFile::GetSplitWindow(Integer& XOffset, Integer& YOffset)
{
    // Offsets are returned as the sheet gives them, with no shift by one; with no sheet both are
    // 0.
    XOffset = YOffset = 0;
    if (TSheet* S = Sheet())
        S->GetSplitWindow(XOffset, YOffset);
}

// ---- Page breaks -------------------------------------------------------------------------------

void TXLSFile::InsertHPageBreak(Integer Row)
{
    // Page breaks take Row and Col as given, with no one-based conversion, and accept 0. Rows run
    // 0 to 65535 and columns 0 to 255.
    CheckArg(Row, "Row", 0, 65535);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->InsertHPageBreak(Row);
}

void TXLSFile::InsertVPageBreak(Integer Col)
{
    CheckArg(Col, "Column", 0, 255);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->InsertVPageBreak(Col);
}

void TXLSFile::DeleteHPageBreak(Integer Row)
{
    CheckArg(Row, "Row", 0, 65535);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->DeleteHPageBreak(Row);
}

void TXLSFile::DeleteVPageBreak(Integer Col)
{
    CheckArg(Col, "Column", 0, 255);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->DeleteVPageBreak(Col);
}

bool TXLSFile::HasHPageBreak(Integer Row)
{
    TWorkSheet* WS = WorkSheet();
    // The row goes to the worksheet unchanged; with no worksheet the answer is false.
    return WS && WS->HasHPageBreak(Row);
}

bool TXLSFile::HasVPageBreak(Integer Col)
{
    TWorkSheet* WS = WorkSheet();
    return WS && WS->HasVPageBreak(Col);
}

// ---- Autofilter --------------------------------------------------------------------------------

void TXLSFile::SetAutoFilter(Integer Row, Integer Col1, Integer Col2)
{
    // Row and Col1 are checked as cell positions, but Col2 may be anything from 0 to 256, so a
    // Col2 below Col1 passes.
    CheckRow(Row);
    CheckCol(Col1);
    CheckArg(Col2, "Column", 0, 256);
    TWorkSheet* WS = WrittenWorkSheet();
    if (!WS)
        return;
    // The written cells are fetched before any change and handed to the worksheet's filter.
    auto C = WrittenCells();
    // The filter adds a name of the sheet: refused first where a damaged formula names one past
    // the list.
    Book().CheckFormulaTokens();
    // So is a sheet whose drawing cannot take its old arrows out.
    WS->Drawing().CheckRemoveAutoFilter();
    // The sheet index, row and columns all go in zero-based.
    WS->SetAutoFilter(FActiveSheet - 1, Row - 1, Col1 - 1, Col2 - 1, C);
    // The drop-down arrows are shapes of the sheet's drawing.
    WS->Drawing().RemoveAutoFilter();
    // Old arrows were removed above before any are added, so calling this twice leaves one set.
    // With Col2 below Col1 (for example Col1 3, Col2 2) the filter is still set, but no arrows are
    // added.
    if (Col2 >= Col1) {
        // The workbook's drawing group is made to exist before a shape goes into the sheet's
        // drawing.
        Book().Globals().DrawingGroup().EnsureDwgGroup();
        WS->Drawing().AddAutoFilter(Row - 1, Col1 - 1, Col2 - 1, WS->EscherSheet());
    }
}

void TXLSFile::RemoveAutoFilter()
{
    if (TWorkSheet* WS = WrittenWorkSheet()) {
        // Both the filter and its arrow shapes are removed.
        WS->RemoveAutoFilter();
        WS->Drawing().RemoveAutoFilter();
    }
}

bool TXLSFile::HasAutoFilter()
{
    TWorkSheet* WS = WorkSheet();
    return WS && WS->HasAutoFilter();
}

bool TXLSFile::HasAutoFilter(Integer Row, Integer Col)
{
    TWorkSheet* WS = WorkSheet();
    // Row and Col become zero-based, and the sheet is passed as FActiveSheet - 1.
    return WS && WS->HasAutoFilter(FActiveSheet - 1, Row - 1, Col - 1);
}

TXlsCellRange TXLSFile::GetAutoFilterRange()
{
    TWorkSheet* WS = WorkSheet();
    // With no worksheet, each bound reads -1 rather than a converted value.
    if (!WS)
        return {-1, -1, -1, -1};
    const TXlsCellRange R = WS->GetAutoFilterRange(FActiveSheet - 1);
    // The worksheet's zero-based range is made one-based with PlusOne.
    return PlusOne(R);
}
