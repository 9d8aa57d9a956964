// Printing and preview entry points: a range of display cells printed on the platform printer,
// one page of it drawn on any canvas, or its first page drawn on a canvas; and the text
// measuring routines other parts of the grid use (text margins, line counts, where rotated text
// starts).

#include "RudUvud/exchange/PrintJob.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridGraphicState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/exchange/GridExchangeState.h"
#include "RudUvud/support/DerOdoz.h"

#include "platform/forms/Printers.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Gdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

// The canvas's map mode, put back when the scope ends.
class TKeepMapMode {
public:
    // Takes the device context and its current map mode at construction; the destructor puts that
    // mode back on the same handle, so the canvas must keep this handle for the guard's whole
    // lifetime.
    explicit TKeepMapMode(TCanvas* Canvas) : FDC(Canvas->Handle()), FMode(::GetMapMode(FDC)) {}
    ~TKeepMapMode() { ::SetMapMode(FDC, FMode); }
    TKeepMapMode(const TKeepMapMode&) = delete;
    TKeepMapMode& operator=(const TKeepMapMode&) = delete;

private:
    HDC FDC;
    int FMode;
};

// The cell extents of one print or preview call, measured once and shared by its counting and
// drawing passes; dropped when the call ends, so the next call measures the cells as they are
// then.
class TCallMeasures {
public:
    // Points St.Measures at this call's own extents and keeps the previous pointer. A TPrintJob
    // built while this guard lives uses these shared extents instead of its own, so the counting
    // and drawing passes measure each cell once.
    explicit TCallMeasures(TGridPrintState& St) : FSt(St), FWas(St.Measures) { St.Measures = &FOwn; }
    // Puts back the previous pointer, which may be null. Without this, St.Measures would point at
    // a destroyed member once the call ends.
    ~TCallMeasures() { FSt.Measures = FWas; }
    TCallMeasures(const TCallMeasures&) = delete;
    TCallMeasures& operator=(const TCallMeasures&) = delete;
    // The owner may change cells when it chooses the pages: they are measured again.
    void Forget() { FOwn = TPrintMeasures{}; }

private:
    TGridPrintState& FSt;
    TPrintMeasures* FWas;
    TPrintMeasures FOwn;
};

// Covers every display cell, from (0,0) to the last column and row. With no columns or rows the
// right or bottom edge is -1.
TGridRect WholeGrid(TDidAririzEvar* G)
{
    return TGridRect{0, 0, G->GetColCountEx() - 1, G->GetRowCountEx() - 1};
}

} // namespace

// HORZRES and VERTRES are device pixels and LOGPIXELSX/Y are pixels per inch, so 254 / dpi *
// pixels gives 0.1 mm. For example, 4800 pixels at 600 dpi is 8 inches, which rounds to 2032.
TRect PrintableArea(HDC DC)
{
    return TRect{
        0, 0, Integer(std::lround(254.0 / ::GetDeviceCaps(DC, LOGPIXELSX) * ::GetDeviceCaps(DC, HORZRES))),
        Integer(std::lround(254.0 / ::GetDeviceCaps(DC, LOGPIXELSY) * ::GetDeviceCaps(DC, VERTRES)))};
}

void TDidAririzEvar::Print()
{
    PrivatePrintRect(WholeGrid(this), false);
}

void TDidAririzEvar::PrintSelection()
{
    PrivatePrintRect(GetSelectionEx(), false);
}

void TDidAririzEvar::PrintRect(const TGridRect& GridRect)
{
    PrivatePrintRect(GridRect, false);
}

void TDidAririzEvar::PrintSelectedRows()
{
    // Passes the whole grid with SelectedOnly set, so the page builder's selection filter decides
    // which cells are printed.
    PrivatePrintRect(WholeGrid(this), true);
}

void TDidAririzEvar::PrintSelectedCols()
{
    PrivatePrintRect(WholeGrid(this), true);
}

void TDidAririzEvar::PrintPreview(TCanvas* Canvas, const TRect& Rect)
{
    PrivatePrintPreviewRect(Canvas, Rect, WholeGrid(this), false);
}

void TDidAririzEvar::PrintPreviewRect(TCanvas* Canvas, const TRect& Rect, const TGridRect& GridRect)
{
    PrivatePrintPreviewRect(Canvas, Rect, GridRect, false);
}

void TDidAririzEvar::PrintPreviewSelection(TCanvas* Canvas, const TRect& Rect)
{
    PrivatePrintPreviewRect(Canvas, Rect, GetSelectionEx(), false);
}

void TDidAririzEvar::PrintPreviewSelectedRows(TCanvas* Canvas, const TRect& Rect)
{
    PrivatePrintPreviewRect(Canvas, Rect, WholeGrid(this), true);
}

void TDidAririzEvar::PrintPreviewSelectedCols(TCanvas* Canvas, const TRect& Rect)
{
    PrivatePrintPreviewRect(Canvas, Rect, WholeGrid(this), true);
}

// Sets both ends of the page range to one page, which makes a one-page range.
void TDidAririzEvar::SetPreviewPage(Integer PageNr)
{
    FXchg.Print.PageFrom = PageNr;
    FXchg.Print.PageTo = PageNr;
}

void TDidAririzEvar::PrintDraw(TCanvas* Canvas, const TRect& Rect)
{
    PrintDrawRect(Canvas, Rect, WholeGrid(this));
}

// Draws on the canvas with a fixed range of one page and a total of 1. There is no counting pass,
// no OnPrintStart, no export notifications and no TCallMeasures, so the job measures the cells
// with its own extents.
void TDidAririzEvar::PrintDrawRect(TCanvas* Canvas, const TRect& Rect, const TGridRect& GridRect)
{
    TGridPrintState& St = FXchg.Print;
    St.PrintRange = GridRect;
    St.PageRect = Rect;
    St.PageFrom = St.PageTo = St.PageCount = 1;
    TKeepMapMode Keep(Canvas);
    ::SetMapMode(Canvas->Handle(), MM_LOMETRIC);
    BuildPages(Canvas, prPrint, 1, false);
}

// Counts pages in a first printer document, then lets OnPrintStart pick a range, then prints.
// Start and done notifications bracket the whole call, even when nothing is chosen.
void TDidAririzEvar::PrivatePrintRect(const TGridRect& GridRect, bool SelectedOnly)
{
    TGridPrintState& St = FXchg.Print;
    ExportNotification(esExportStart, -1);
    St.PrintRange = GridRect;
    TCallMeasures Measures(St);
    TPrinter* P = Printer();
    if (!FPrintSettings->UseDefaultOrientation)
        P->SetOrientation(FPrintSettings->Orientation == RudUvudPrint::poLandscape ? poLandscape
                                                                                   : poPortrait);
    // The printable area is read after the orientation is set, so a landscape page gets the
    // swapped extents.
    St.PageRect = PrintableArea(P->Handle());
    P->SetTitle(FPrintSettings->JobName);
    P->BeginDoc();
    TCanvas* C = P->Canvas();
    // Without a counting pass the page range and total run to INT_MAX, and the drawing pass goes
    // until the page builder runs out of rows.
    Integer Pages = INT_MAX;
    if (!St.SkipPageCount) {
        // A counting pass that fails leaves no job behind.
        TScopeExit AbortJob([P] { P->Abort(); });
        TKeepMapMode Keep(C);
        ::SetMapMode(C->Handle(), MM_LOMETRIC);
        Pages = BuildPages(C, prCalcPrint, -1, SelectedOnly);
        AbortJob.Dismiss();
    }
    St.PageFrom = 1;
    St.PageTo = Pages;
    St.PageCount = Pages;
    if (OnPrintStart) {
        // The counting document is aborted before the handler runs, so the chosen pages go into a
        // fresh document begun below. The handler narrows St.PageFrom and St.PageTo through its
        // reference parameters.
        P->Abort();
        OnPrintStart(this, Pages, St.PageFrom, St.PageTo);
        Measures.Forget();
        // A 0 at either end, or an end before the start, means no pages. For example, From 3 and
        // To 2 returns here without printing.
        if (St.PageFrom == 0 || St.PageTo == 0 || St.PageTo < St.PageFrom) {
            // Nothing chosen: nothing printed, and the start is still answered by a done.
            ExportNotification(esExportDone, -1);
            return;
        }
        P->BeginDoc();
        C = P->Canvas();
    }
    // From here on, PageCount holds the last page to print rather than the counted total.
    St.PageCount = St.PageTo;
    {
        // The job ends with the pages printed, or with those printed before an error.
        TScopeExit EndJob([P] { P->EndDoc(); });
        TKeepMapMode Keep(C);
        ::SetMapMode(C->Handle(), MM_LOMETRIC);
        // The counted total goes in as the job's total, so page numbers still show all pages when
        // only some are printed.
        BuildPages(C, prPrint, Pages, SelectedOnly);
    }
    ExportNotification(esExportDone, -1);
}

void TDidAririzEvar::PrivatePrintPreviewRect(TCanvas* Canvas, const TRect& Rect, const TGridRect& GridRect,
                                             bool SelectedOnly)
{
    TGridPrintState& St = FXchg.Print;
    ExportNotification(esExportStart, -1);
    St.PrintRange = GridRect;
    TCallMeasures Measures(St);
    // The done notification goes out on every exit, exceptions included. Because it is declared
    // after Measures and before Keep, it runs after the map mode is restored and before the
    // measures pointer is put back.
    struct TDone {
        TDidAririzEvar* G;
        ~TDone() { G->ExportNotification(esExportDone, -1); }
    } Done{this};
    // The canvas gets its map mode back whether pages were chosen or not.
    TKeepMapMode Keep(Canvas);
    ::SetMapMode(Canvas->Handle(), MM_LOMETRIC);
    St.PageRect = Rect;
    // When counting is skipped the preview assumes one page, and St.PageCount keeps its earlier
    // value.
    Integer Pages = 1;
    if (!St.SkipPageCount) {
        Pages = BuildPages(Canvas, prCalcPreview, -1, SelectedOnly);
        St.PageCount = Pages;
    }
    // The range chosen in OnPrintStart lives only in these locals and is checked below; it is not
    // written into St.
    Integer From = 1, To = Pages;
    if (OnPrintStart) {
        OnPrintStart(this, Pages, From, To);
        Measures.Forget();
    }
    if (From > 0 && To > 0 && To >= From) {
        St.PageRect = Rect;
        BuildPages(Canvas, prPreview, Pages, SelectedOnly);
    }
}

Integer TDidAririzEvar::PrintPageCount() const
{
    return FXchg.Print.PageCount;
}

bool TDidAririzEvar::SkipPageCount() const
{
    return FXchg.Print.SkipPageCount;
}

void TDidAririzEvar::SetSkipPageCount(bool V)
{
    FXchg.Print.SkipPageCount = V;
}

bool TDidAririzEvar::PrintRotateByOrientation() const
{
    return FXchg.Print.RotateByOrientation;
}

void TDidAririzEvar::SetPrintRotateByOrientation(bool V)
{
    FXchg.Print.RotateByOrientation = V;
}

const std::vector<Integer>& TDidAririzEvar::PrintLayoutWidths() const
{
    return FXchg.Print.ColWidths;
}

const std::vector<Integer>& TDidAririzEvar::PrintLayoutPositions() const
{
    return FXchg.Print.ColPos;
}

// ---- Text measuring ---------------------------------------------------------------------------

Integer TDidAririzEvar::XOffsetSize()
{
    // When XYOffsetTopLeft is set the margin lies on one side only; otherwise it lies on both
    // sides. For example, an offset X of 2 gives 2 or 4.
    return FGraph.XYOffsetTopLeft ? XYOffset().X : 2 * XYOffset().X;
}

Integer TDidAririzEvar::YOffsetSize()
{
    return FGraph.XYOffsetTopLeft ? XYOffset().Y : 2 * XYOffset().Y;
}

Integer TDidAririzEvar::MaxLinesInGrid()
{
    // Without multiline cells, or on an empty grid, every row counts as one line.
    if (!Multilinecells() || GetColCountEx() < 1 || GetRowCountEx() < 1)
        return 1;
    Integer Most = 1;
    // Scans every cell, reading each display column through RemapCol. The result is never below 1.
    for (Integer C = 0; C < GetColCountEx(); ++C)
        for (Integer R = 0; R < GetRowCountEx(); ++R)
            Most = std::max(Most, LinesInText(GetCellEx(RemapCol(C), R), true));
    return Most;
}

Integer TDidAririzEvar::MaxLinesInRow(Integer ARow)
{
    if (!Multilinecells() || GetColCountEx() < 1)
        return 1;
    Integer Most = 1;
    for (Integer C = 0; C < GetColCountEx(); ++C)
        Most = std::max(Most, LinesInText(GetCellEx(RemapCol(C), ARow), true));
    return Most;
}

void TDidAririzEvar::CalcTextPos(TRect& Rect, Integer Angle, const AnsiString& Text, TAlignment HAlign,
                                 TVAlignment VAlign)
{
    TCanvas* C = MeasureCanvas();
    const HDC DC = C->Handle();
    SIZE E{};
    {
        TSelectObject Sel(DC, C->Font()->Handle());
        ::GetTextExtentPoint32(DC, Text.c_str(), static_cast<int>(Text.size()), &E);
    }
    // Text is placed 2 units inside each edge of the cell.
    Rect = TRect{Rect.Left + 2, Rect.Top + 2, Rect.Right - 2, Rect.Bottom - 2};
    const double A = Angle * std::numbers::pi / 180.0;
    // Each projection is truncated toward zero and made positive. At 90 degrees with a 100 by 20
    // extent, Wc is 0, Hs is 20, Vw is 100 and Vh is 0.
    auto T = [](double V) { return std::abs(static_cast<Integer>(std::trunc(V))); };
    RotatedTextOrigin(Rect, HAlign, VAlign, Angle, T(std::cos(A) * E.cx), T(std::sin(A) * E.cy),
                      T(std::sin(A) * E.cx), T(std::cos(A) * E.cy));
}
