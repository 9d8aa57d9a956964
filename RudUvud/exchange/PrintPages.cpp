// The print page builder: a range of display cells laid out on pages in MM_LOMETRIC (0.1 mm,
// y upward from the page's top edge), in column strips of as many columns as a page is wide,
// with repeated fixed rows and columns, fitting to the page width, header and footer blocks and
// page borders. The counting passes run the same layout as the drawing passes and draw nothing,
// so both reach the same page breaks.

#include "RudUvud/exchange/PrintJob.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/exchange/GridExchangeState.h"
#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdoz.h"

#include "platform/forms/Printers.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/Gdi.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

bool TopPosition(TPrintPosition P)
{
    return P == ppTopLeft || P == ppTopRight || P == ppTopCenter;
}

bool BottomPosition(TPrintPosition P)
{
    return P == ppBottomLeft || P == ppBottomRight || P == ppBottomCenter;
}

bool LeftPosition(TPrintPosition P)
{
    return P == ppTopLeft || P == ppBottomLeft;
}

// Where an item of a position goes in that position's text: in front at the left positions,
// appended at the others, always with a separating space.
void AddItem(TPrintPosition P, const AnsiString& Item, AnsiString (&Texts)[7])
{
    // Items at ppNone get no slot. Texts is indexed by position, and every item is joined with a
    // space, even to an empty text. Time "12:00" and then date "d" at ppTopLeft give "12:00 " and
    // then "d 12:00 ".
    if (P == ppNone)
        return;
    AnsiString& T = Texts[P];
    T = LeftPosition(P) ? Item + " " + T : T + " " + Item;
}

// Joined with one space only when both sides are not empty.
AnsiString JoinWithSpace(const AnsiString& A, const AnsiString& B)
{
    if (A.empty())
        return B;
    if (B.empty())
        return A;
    return A + " " + B;
}

void PageLine(TCanvas* C, Integer X1, Integer Y1, Integer X2, Integer Y2)
{
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
}

} // namespace

// Converts points to 0.1 mm: Size × 254 / 72, scaled by the current FontScale and truncated. The
// result is negated, so GDI reads it as a character height. 10 pt at scale 1.0 gives 35.27,
// truncated to 35, returned as -35.
Integer TDidAririzEvar::MapFontHeight(Integer Size)
{
    return -static_cast<Integer>(std::trunc(Size * 254.0 / 72.0 * FXchg.Print.FontScale));
}

// Converts back from 0.1 mm to points, without FontScale and with truncation, so a round trip can
// lose a point: 35 × 72 / 254 = 9.92 gives 9.
Integer TDidAririzEvar::MapFontSize(Integer Height)
{
    return static_cast<Integer>(std::trunc(Height * 72.0 / 254.0));
}

// With SelectedOnly set, a column prints when it is fixed and KeepFixedInSelection is on, or when
// it is marked (disjunct selection), or when it lies in the selection rectangle's column span.
bool TDidAririzEvar::PrintedCol(TPrintJob& J, Integer ACol)
{
    if (!J.SelectedOnly)
        return true;
    if (ACol < J.FC && FPrintSettings->KeepFixedInSelection)
        return true;
    if (FMouseActions->DisjunctColSelect())
        return GetColSelect(ACol);
    const TGridRect S = GetSelectionEx();
    return ACol >= S.Left && ACol <= S.Right;
}

// Same rule as PrintedCol for rows; with disjunct row selection, the shown row mark decides.
bool TDidAririzEvar::PrintedRow(TPrintJob& J, Integer ARow)
{
    if (!J.SelectedOnly)
        return true;
    if (ARow < J.FR && FPrintSettings->KeepFixedInSelection)
        return true;
    if (FMouseActions->DisjunctRowSelect())
        return RowMarkShown(TDisplRow(ARow));
    const TGridRect S = GetSelectionEx();
    return ARow >= S.Top && ARow <= S.Bottom;
}

void TDidAririzEvar::PrintHeaderFooterHeights(TPrintJob& J)
{
    const TPrintSettings& PS = *FPrintSettings;
    const TPrintPosition Items[] = {PS.Time, PS.Date, PS.PageNr, PS.Title};
    const Integer Lines = PS.TitleLines()->Count();
    if (std::none_of(std::begin(Items), std::end(Items), TopPosition)) {
        J.HeaderHeight = PS.HeaderSize;
    } else {
        J.HeaderHeight = J.S8 + J.HeaderTextHeight + PS.HeaderSize;
        if (Lines > 0 && TopPosition(PS.Title))
            J.HeaderHeight += (Lines - 1) * J.HeaderTextHeight;
    }
    if (std::none_of(std::begin(Items), std::end(Items), BottomPosition)) {
        J.FooterHeight = J.S8 + J.FooterTextHeight + PS.FooterSize;
    } else {
        J.FooterHeight = 2 * (J.S8 + J.FooterTextHeight) + PS.FooterSize;
        if (Lines > 0 && BottomPosition(PS.Title))
            J.FooterHeight += (Lines - 1) * J.FooterTextHeight;
    }
}

void TDidAririzEvar::PrintHeaderFooter(TPrintJob& J)
{
    TGridPrintState& St = FXchg.Print;
    const Integer Page = J.PageCounter + 1;
    // Counting passes and pages outside PageFrom..PageTo draw nothing here. Page is 1-based.
    if (!J.Drawing() || Page < St.PageFrom || Page > St.PageTo)
        return;
    const TPrintSettings& PS = *FPrintSettings;
    TCanvas* C = J.Canvas;
    // FontScale takes the fit scale, so MapFontHeight sizes the header and footer fonts as the
    // fitted cells are sized.
    St.FontScale = J.FitScale;
    AnsiString Texts[7];
    bool TitleOnTop = true;
    const TDateTime At = Now();
    AddItem(PS.Time, FormatDateTime("hh:nn", At), Texts);
    AddItem(PS.Date, FormatDateTime(PS.DateFormat, At), Texts);
    AnsiString Number;
    // With column strips, the number is page-in-strip and strip, so the second page of the third
    // strip reads "2-3". MoreStrips is set by BuildPages when a strip ends before the range's last
    // column.
    if (J.MoreStrips) {
        Number = IntToStr(J.PageInStrip + 1) + "-" + IntToStr(J.Strip);
    } else if (!PS.PageNumSep.empty() && J.Total > 1) {
        // The total is added in 64 bits: without a counting pass it is the largest integer.
        const std::int64_t Total = std::int64_t(J.Total) + PS.MaxPagesOffset;
        // The number gets its own offset and the total gets MaxPagesOffset. Page 3 of Total 10,
        // with MaxPagesOffset 2 and separator "/", reads "3/12".
        Number = IntToStr(Page + PS.PageNumberOffset) + PS.PageNumSep + AnsiString(std::to_string(Total));
    } else {
        Number = IntToStr(Page + PS.PageNumberOffset);
    }
    // Prefix and suffix are always joined with spaces, so empty ones leave spaces around the
    // number.
    AddItem(PS.PageNr, PS.PagePrefix + " " + Number + " " + PS.PageSuffix, Texts);
    AnsiString HTMLTitle;
    TStringList* TL = PS.TitleLines();
    // TitleText wins. Otherwise HTML title lines are joined into one block drawn apart. Otherwise
    // the first plain line goes into the title position's text, and the remaining lines are drawn
    // below it.
    if (!PS.TitleText.empty()) {
        AddItem(PS.Title, PS.TitleText, Texts);
    } else if (TextType(TL->Text(), FCore.EnableHTML) == ttHTML) {
        for (Integer I = 0; I < TL->Count(); ++I)
            HTMLTitle += TL->Strings(I);
        // TitleOnTop is false only for an HTML title that is not at the top.
        TitleOnTop = TopPosition(PS.Title);
    } else if (TL->Count() > 0 && PS.Title != ppNone) {
        AnsiString& T = Texts[PS.Title];
        // JoinWithSpace keeps an empty position text from getting a stray space.
        T = LeftPosition(PS.Title) ? JoinWithSpace(TL->Strings(0), T) : JoinWithSpace(T, TL->Strings(0));
    }
    // The canvas font and brush are saved here and restored at the end. The clear brush keeps the
    // texts from painting a background over the page.
    KeepFont(J.Font2, C->Font());
    J.Brush2.Assign(C->Brush());
    C->Brush()->SetStyle(bsClear);
    // Left items start at LeftSize; right items end 20 units plus RightSize before the page's
    // right edge. With PageWidth 2000, a text 300 wide and RightSize 100, a right item starts at
    // 1580 and a centred one at 850.
    auto XOf = [&](TPrintPosition P, const AnsiString& S) -> Integer {
        const Integer W = C->TextWidth(S);
        if (P == ppTopLeft || P == ppBottomLeft)
            return PS.LeftSize;
        if (P == ppTopRight || P == ppBottomRight)
            return J.PageWidth - W - 20 - PS.RightSize;
        // Centred on the page; a text wider than the page starts at its left edge.
        return std::max<Integer>(0, (J.PageWidth - W) / 2);
    };
    // Measuring returns the block's height from YS. Drawing converts the rectangle to device units
    // while the mode is still MM_LOMETRIC, draws in MM_TEXT at F's point size, and then restores
    // both the mapping mode and the font size.
    auto HTMLBlock = [&](TRect R, TFont* F, bool Measure) {
        AnsiString A, S, FA, H, CI, CV, CT;
        Integer XS = 0, YS = 0, HL = 0, ML = 0;
        TRect MR{}, CR{};
        if (Measure) {
            // The measuring call gets an empty rectangle; only the height it reports in YS is
            // used.
            HTMLDrawEx(C, HTMLTitle, TRect{0, 0, 0, 0}, FPaint.GridImages, 0, 0, -1, 0, 1, false, true, true,
                       false, true, false, true, false, J.ResRatio, FCore.URLColor, clNone, clNone, clGray, A,
                       S, FA, H, XS, YS, HL, ML, MR, CR, CI, CV, CT, FPictureCache.get(), nullptr, nullptr);
            return YS;
        }
        // The corners are converted before the mode switch, since LPtoDP maps through the current
        // mapping mode.
        POINT P[2] = {{R.Left, R.Top}, {R.Right, R.Bottom}};
        ::LPtoDP(J.DC(), P, 2);
        const int Mode = ::GetMapMode(J.DC());
        const Integer Size = C->Font()->Size();
        ::SetMapMode(J.DC(), MM_TEXT);
        C->Font()->SetSize(F->Size());
        HTMLDrawEx(C, HTMLTitle, TRect{P[0].X, P[0].Y, P[1].X, P[1].Y}, FPaint.GridImages, 0, 0, -1, 0, 1,
                   false, false, true, false, true, false, true, false, J.ResRatio, FCore.URLColor, clNone,
                   clNone, clGray, A, S, FA, H, XS, YS, HL, ML, MR, CR, CI, CV, CT, FPictureCache.get(),
                   nullptr, nullptr);
        ::SetMapMode(J.DC(), Mode);
        C->Font()->SetSize(Size);
        return YS;
    };
    // Header.
    C->Font()->Assign(PS.HeaderFont());
    C->Font()->SetHeight(MapFontHeight(PS.HeaderFont()->Size()));
    // Y runs negative downward from the page's top edge, so the header line sits HeaderSize below
    // it.
    const Integer HY = -PS.HeaderSize;
    for (TPrintPosition P : {ppTopLeft, ppTopRight, ppTopCenter})
        if (!Texts[P].empty())
            C->TextOut(XOf(P, Texts[P]), HY, Texts[P]);
    // Plain title lines after the first go one "gh" height further down each, so Offset is
    // subtracted from Y.
    if (TopPosition(PS.Title) && TL->Count() > 1 && HTMLTitle.empty()) {
        Integer Offset = 0;
        for (Integer I = 1; I < TL->Count(); ++I) {
            Offset += C->TextHeight("gh");
            C->TextOut(XOf(PS.Title, TL->Strings(I)), HY - Offset, TL->Strings(I));
        }
    }
    // The HTML header is measured first, so its rectangle runs from HY down by its own height.
    if (!HTMLTitle.empty() && TitleOnTop) {
        const Integer H = HTMLBlock(TRect{}, PS.HeaderFont(), true);
        HTMLBlock(TRect{PS.LeftSize, HY, J.PageWidth, HY - H}, PS.HeaderFont(), false);
    }
    // Footer.
    C->Font()->Assign(PS.FooterFont());
    C->Font()->SetHeight(MapFontHeight(PS.FooterFont()->Size()));
    // PageBottom is negative. The footer line stands above it by the text height, S8 and
    // FooterSize, and extra title lines go down from there.
    const Integer FY = J.PageBottom + J.FooterTextHeight + J.S8 + PS.FooterSize;
    for (TPrintPosition P : {ppBottomLeft, ppBottomRight, ppBottomCenter})
        if (!Texts[P].empty())
            C->TextOut(XOf(P, Texts[P]), FY, Texts[P]);
    if (BottomPosition(PS.Title) && TL->Count() > 1 && HTMLTitle.empty()) {
        Integer Offset = 0;
        for (Integer I = 1; I < TL->Count(); ++I) {
            Offset += C->TextHeight("gh");
            C->TextOut(XOf(PS.Title, TL->Strings(I)), FY - Offset, TL->Strings(I));
        }
    }
    // The HTML footer is not measured: it takes the band between PageBottom + FooterSize and
    // PageBottom.
    if (!HTMLTitle.empty() && BottomPosition(PS.Title))
        HTMLBlock(TRect{PS.LeftSize, J.PageBottom + PS.FooterSize, J.PageWidth, J.PageBottom},
                  PS.FooterFont(), false);
    RestoreFont(C->Font(), J.Font2);
    C->Brush()->Assign(&J.Brush2);
}

// Pending lines are flushed first. Nothing more happens when the next page, which is PageCounter +
// 2 in 1-based terms, lies outside PageFrom..PageTo.
void TDidAririzEvar::PrintNewPage(TPrintJob& J)
{
    FlushPrintLines(J);
    TGridPrintState& St = FXchg.Print;
    const Integer Next = J.PageCounter + 2;
    if (Next < St.PageFrom || Next > St.PageTo)
        return;
    TPrinter* P = Printer();
    // The printer advances only when the page just ended was itself printed and the canvas is the
    // printer's. Pages before PageFrom never reach the printer.
    if (J.Method == prPrint && J.PageCounter + 1 >= St.PageFrom && P->Printing() && J.Canvas == P->Canvas())
        P->NewPage();
    ::SetMapMode(J.DC(), MM_LOMETRIC);
    if (J.Drawing() && OnPrintPage)
        OnPrintPage(this, J.Canvas, Next, J.PageWidth, J.PageBottom);
}

// The frame runs from the top of the header zone, including title spacing, down to half an S8
// below the last row. It spans from the repeated fixed columns (or the strip's first column) to
// the strip's right edge.
void TDidAririzEvar::PrintPageBorders(TPrintJob& J)
{
    FlushPrintLines(J);
    TGridPrintState& St = FXchg.Print;
    const Integer Page = J.PageCounter + 1;
    if (!J.Drawing() || Page < St.PageFrom || Page > St.PageTo)
        return;
    const TPrintBorders B = FPrintSettings->Borders;
    TCanvas* C = J.Canvas;
    const Integer Top = -J.HeaderHeight - FPrintSettings->TitleSpacing;
    const Integer Bottom = J.Y + J.S8 / 2;
    const Integer Left = J.RepeatCols ? J.Pos[0] : J.Pos[static_cast<std::size_t>(J.FirstCol)];
    const Integer Right = J.Pos[static_cast<std::size_t>(J.LastCol + 1)];
    // The around variants draw a closed rectangle; the other variants add only a bottom line or
    // fixed-column lines.
    if (B == pbAround || B == pbAroundVertical || B == pbAroundHorizontal) {
        C->MoveTo(Left, Top);
        C->LineTo(Right, Top);
        C->LineTo(Right, Bottom);
        C->LineTo(Left, Bottom);
        C->LineTo(Left, Top);
    }
    if (B == pbDouble || B == pbHorizontal || B == pbAroundHorizontal)
        PageLine(C, Left, Bottom, Right, Bottom);
    // Vertical lines are drawn only at the left edges of the repeated fixed columns.
    if ((B == pbDouble || B == pbVertical || B == pbAroundVertical) && J.RepeatCols)
        for (Integer K = 0; K < J.FC; ++K)
            PageLine(C, J.Pos[static_cast<std::size_t>(K)], Top, J.Pos[static_cast<std::size_t>(K)], Bottom);
}

// Lays out the range and returns the page count. With a counting method, J.Drawing() is false, so
// the same breaks are computed without output.
Integer TDidAririzEvar::BuildPages(TCanvas* Canvas, TPrintMethod Method, Integer Total, bool SelectedOnly)
{
    TGridPrintState& St = FXchg.Print;
    const TPrintSettings& PS = *FPrintSettings;
    TPrintJob J(St);
    J.Canvas = Canvas;
    J.Method = Method;
    J.Total = Total;
    J.SelectedOnly = SelectedOnly;
    J.FR = GetFixedRowsEx();
    J.FC = GetFixedColsEx();
    // FixedRowAlways and FixedColAlways make one fixed row or column count even when the grid has
    // none.
    if (J.FR == 0 && FCore.FixedRowAlways)
        J.FR = 1;
    if (J.FC == 0 && FCore.FixedColAlways)
        J.FC = 1;
    const TGridRect Range = St.PrintRange;
    const HDC DC = Canvas->Handle();
    // 1. The resolution ratio between the canvas and the grid's window.
    ::SetMapMode(DC, MM_TEXT);
    try {
        // ResRatio is the canvas dpi over the window dpi, so 600 against 96 gives 6.25. Without a
        // window handle, or with a zero window dpi, ResRatio keeps its initial value.
        if (HandleAllocated()) {
            TWindowDC W(Handle(), ::GetDC(Handle()));
            const int WP = ::GetDeviceCaps(W.get(), LOGPIXELSX);
            if (WP > 0)
                J.ResRatio = double(::GetDeviceCaps(DC, LOGPIXELSX)) / WP;
        }
    } catch (const std::exception&) {
        J.ResRatio = 1.0;
    }
    ::SetMapMode(DC, MM_LOMETRIC);
    // Measurements are made at scale 1; only the fit passes change it.
    St.FontScale = 1.0;
    // 2. The pen of the page borders.
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Pen()->SetStyle(PS.BorderStyle);
    // In 0.1 mm units, double borders get a 1 mm pen and all others a 0.2 mm pen.
    Canvas->Pen()->SetWidth(PS.Borders == pbDouble ? 10 : 2);
    // 3. Text metrics (measured as every text of the layout, see TPrintJob).
    TCanvas* M = &J.Measure;
    M->Font()->Assign(PS.HeaderFont());
    M->Font()->SetHeight(MapFontHeight(PS.HeaderFont()->Size()));
    // "gh" takes in both ascender and descender, so it gives a full line height.
    J.HeaderTextHeight = M->TextHeight("gh");
    M->Font()->Assign(PS.FooterFont());
    M->Font()->SetHeight(MapFontHeight(PS.FooterFont()->Size()));
    J.FooterTextHeight = M->TextHeight("gh");
    Canvas->Font()->Assign(PS.Font());
    M->Font()->Assign(PS.Font());
    J.CacheRow = -1;
    J.FontSize = PS.Font()->Size();
    Canvas->Font()->SetHeight(MapFontHeight(J.FontSize));
    M->Font()->SetHeight(MapFontHeight(J.FontSize));
    // S8 is an eighth of the cell font's line height, used as small padding: 40 gives 5.
    J.S8 = static_cast<Integer>(static_cast<std::uint16_t>(M->TextHeight("gh")) >> 3);
    // 4. The page.
    if (Method == prPrint && ::GetDeviceCaps(DC, TECHNOLOGY) == DT_RASPRINTER) {
        // On a printer the page is its printable area, as in the counting pass: the sheet
        // beyond it (the unprintable margins) holds nothing, and both passes break alike.
        const TRect R = PrintableArea(DC);
        J.PageWidth = R.Right - R.Left;
        // Y runs upward, so the bottom comes out negative: with Top 0 and Bottom 2970, the page
        // ends at y -2970.
        J.PageBottom = -R.Bottom - R.Top;
    } else if (Method == prPrint) {
        const TRect R = Canvas->ClipRect();
        J.PageWidth = R.Right - R.Left;
        // In MM_LOMETRIC the clip rectangle's lower edge is the smaller, negative value.
        J.PageBottom = std::min(R.Bottom, R.Top);
    } else if (Method == prCalcPrint) {
        J.PageWidth = St.PageRect.Right - St.PageRect.Left;
        J.PageBottom = -St.PageRect.Bottom - St.PageRect.Top;
    } else {
        // The preview rectangle arrives in device pixels. It is stored back in 0.1 mm, where
        // Bottom is negative, so PageBottom comes out negative.
        POINT P[2] = {{St.PageRect.Left, St.PageRect.Top}, {St.PageRect.Right, St.PageRect.Bottom}};
        ::DPtoLP(DC, P, 2);
        St.PageRect = TRect{P[0].X, P[0].Y, P[1].X, P[1].Y};
        J.PageWidth = St.PageRect.Right - St.PageRect.Left;
        J.PageBottom = St.PageRect.Bottom - St.PageRect.Top;
    }
    // The screen dpi is at least 1, so the division below is always defined. PixelFactor turns
    // screen pixels into 0.1 mm: 96 dpi gives 2.6458.
    J.ScreenDpi = std::max(1, ::GetDeviceCaps(MeasureCanvas()->Handle(), LOGPIXELSX));
    J.PixelFactor = 254.0 / J.ScreenDpi;
    // 5. Column widths. The tables reach one past the range and over the fixed columns.
    J.LeftMargin = PS.LeftSize;
    J.Spacing = PS.UseFixedWidth ? 0 : PS.ColumnSpacing + 20;
    J.FitScale = 1.0;
    // Pos needs an entry at LastCol + 1, and repeated fixed columns index from 0. Right 9 with FC
    // 1 gives 11 entries.
    const std::size_t TableSize = static_cast<std::size_t>(std::max({Range.Right, J.FC, 0}) + 2);
    J.Widths.assign(TableSize, 0);
    J.Pos.assign(TableSize, 0);
    CalcPrintColumnWidths(J);
    Integer TotalWidth = 0;
    // Unprinted columns add neither width nor spacing.
    for (Integer C = Range.Left; C <= Range.Right; ++C)
        if (PrintedCol(J, C))
            TotalWidth += J.Widths[static_cast<std::size_t>(C)] + J.Spacing;
    // 6. Fit to the page width.
    if (PS.FitToPage != fpNever) {
        // SpacingTotal counts every column of the range, printed or not.
        const Integer SpacingTotal = (Range.Right - Range.Left + 1) * J.Spacing;
        double Scale = 1.0;
        // Scale is the room left for texts over their width. PageWidth 2000, both margins 100,
        // SpacingTotal 100 and TotalWidth 2500 give 1700 / 2400 = 0.708. When no text width
        // remains, Scale stays 1.
        if (TotalWidth != SpacingTotal)
            Scale =
                double(J.PageWidth - PS.RightSize - PS.LeftSize - SpacingTotal) / (TotalWidth - SpacingTotal);
        if (PS.FitToPage == fpShrink && Scale > 1.0)
            Scale = 1.0;
        if (PS.FitToPage == fpGrow && Scale < 1.0)
            Scale = 1.0;
        // The handler may change the proposed scale, or refuse it, which keeps 1.0.
        if (PS.FitToPage == fpCustom && Scale != 1.0) {
            bool Allow = true;
            if (OnFitToPage)
                OnFitToPage(this, Scale, Allow);
            if (!Allow)
                Scale = 1.0;
        }
        J.FitScale = Scale;
        if (Scale != 1.0 && !PS.NoAutoSize && !PS.UseFixedWidth) {
            // The texts are measured again at the size they print at (fonts do not scale
            // exactly); while they are wider than the page, the scale comes down to fit them.
            const Integer Room = J.PageWidth - PS.RightSize - PS.LeftSize - SpacingTotal;
            // At most eight measuring passes run. Each pass shrinks the scale by at least 1%: Room
            // 1700 and Measured 1760 multiply it by 0.966.
            for (int Pass = 0; Pass < 8; ++Pass) {
                St.FontScale = Scale;
                CalcPrintColumnWidths(J);
                St.FontScale = 1.0;
                J.FitScale = Scale;
                Integer Measured = 0;
                for (Integer C = Range.Left; C <= Range.Right; ++C)
                    if (PrintedCol(J, C))
                        Measured += J.Widths[static_cast<std::size_t>(C)];
                // A custom scale is used as the handler gave it, after one measurement.
                if (PS.FitToPage == fpCustom || Measured <= Room || Room <= 0 || Measured <= 0)
                    break;
                Scale *= std::min(0.99, double(Room) / Measured);
            }
        } else if (Scale != 1.0) {
            // Without remeasuring, the widths are scaled and truncated, spacing excluded.
            for (Integer& W : J.Widths)
                W = static_cast<Integer>(std::trunc(W * Scale));
        }
    }
    // Grown by the fit, the header and footer texts print taller than at their own size (they
    // take the fit scale): their zones are as tall as the texts print, so that the title stays
    // above the cells and the page number below them and on the paper.
    if (J.FitScale > 1.0) {
        // Header and footer heights only grow here, taken as the larger of the two measurements.
        St.FontScale = J.FitScale;
        M->Font()->Assign(PS.HeaderFont());
        M->Font()->SetHeight(MapFontHeight(PS.HeaderFont()->Size()));
        J.HeaderTextHeight = std::max(J.HeaderTextHeight, M->TextHeight("gh"));
        M->Font()->Assign(PS.FooterFont());
        M->Font()->SetHeight(MapFontHeight(PS.FooterFont()->Size()));
        J.FooterTextHeight = std::max(J.FooterTextHeight, M->TextHeight("gh"));
        St.FontScale = 1.0;
        M->Font()->Assign(PS.Font());
        M->Font()->SetHeight(MapFontHeight(J.FontSize));
    }
    // 7.
    if (OnPrintSetColumnWidth)
        for (Integer C = Range.Left; C <= Range.Right; ++C)
            OnPrintSetColumnWidth(this, C, J.Widths[static_cast<std::size_t>(C)]);
    // 8.
    J.FirstCol = J.LastCol = Range.Left;
    J.PageCounter = 0;
    J.Strip = 0;
    J.LastBreakRow = -1;
    // New-row export is chosen when the range starts at or before the fixed rows' end and reaches
    // the last row above the fixed footers; otherwise selected-row export is used.
    J.RowExport = (J.FR >= Range.Top && Range.Bottom >= GetRowCountEx() - 1 - FCore.FixedFooters)
                      ? esExportNewRow
                      : esExportSelRow;
    const Integer Limit = J.PageWidth - PS.RightSize;
    auto W = [&](Integer C) { return J.Widths[static_cast<std::size_t>(C)]; };
    auto Pos = [&](Integer C) -> Integer& { return J.Pos[static_cast<std::size_t>(C)]; };
    // 9. Column strips.
    while (J.LastCol <= Range.Right && !J.Cancel) {
        J.FirstCol = J.LastCol;
        J.PageInStrip = 0;
        ++J.Strip;
        // Fixed columns repeat only when they are not already at the strip's start. With FC 1 and
        // Range.Left 0, the first strip starting at 0 repeats nothing, while a strip starting at
        // column 6 does.
        J.RepeatCols = J.FC > 0 && PS.RepeatFixedCols && (Range.Left < J.FirstCol || J.FC < Range.Left);
        J.RepeatWidth = 0;
        if (J.RepeatCols)
            for (Integer C = 0; C < J.FC; ++C)
                J.RepeatWidth += W(C) + J.Spacing;
        Integer X = J.RepeatWidth;
        // A column is taken while it still ends within Limit. With Limit 1900, widths 600 and
        // spacing 20, X reaches 620, 1240 and 1860, then 2480 fails, and the step back leaves
        // LastCol at 2.
        while (X <= Limit && J.LastCol <= Range.Right) {
            X += W(J.LastCol) + J.Spacing;
            if (X <= Limit)
                ++J.LastCol;
        }
        if (X > Limit) {
            X -= W(J.LastCol) + J.Spacing;
            --J.LastCol;
        }
        if (J.LastCol <= J.FirstCol)
            J.LastCol = J.FirstCol + 1;
        // When every column fits, LastCol ran one past the range's end and is brought back to it.
        J.LastCol = std::min(J.LastCol, Range.Right);
        if (J.LastCol < Range.Right)
            J.MoreStrips = true;
        const Integer Start = PS.Centered ? 0 : J.LeftMargin;
        Pos(J.FirstCol) = Start;
        Pos(0) = Start;
        // Unprinted columns get zero width, so the printed ones close up.
        for (Integer C = J.FirstCol; C <= J.LastCol; ++C)
            Pos(C + 1) = Pos(C) + (PrintedCol(J, C) ? W(C) + J.Spacing : 0);
        if (J.RepeatCols)
            for (Integer C = 1; C < J.FC; ++C)
                Pos(C) = Pos(C - 1) + W(C - 1) + J.Spacing;
        if (PS.Centered && X < J.PageWidth) {
            // Half the free width shifts every column: with PageWidth 2000 and X 1860, the shift
            // is 70.
            const Integer D = static_cast<Integer>(static_cast<std::uint32_t>(J.PageWidth - X) >> 1);
            for (Integer C = J.FirstCol; C <= J.LastCol + 1; ++C)
                Pos(C) += D;
            if (J.RepeatCols)
                for (Integer C = 0; C < J.FC; ++C)
                    Pos(C) += D;
        }
        // The strip's own columns move right past the repeated fixed columns.
        for (Integer C = J.FirstCol; C <= J.LastCol + 1; ++C)
            Pos(C) += J.RepeatWidth;
        PrintHeaderFooterHeights(J);
        J.Y = -J.HeaderHeight;
        if (J.Drawing() && OnPrintPage)
            OnPrintPage(this, Canvas, J.PageCounter + 1, J.PageWidth, J.PageBottom);
        // 10. The rows of the strip.
        J.Row = Range.Top;
        while (J.Row <= Range.Bottom && !J.Cancel) {
            ExportNotification(J.RowExport, J.Row);
            // Slots at zero marks a fresh page: it draws the header and footer and adds title
            // spacing. Fixed rows repeat unless this is the first page and the range already
            // starts among them. The whole block of fixed rows counts as one slot.
            if (J.Slots == 0) {
                J.Y = -J.HeaderHeight;
                PrintHeaderFooter(J);
                J.Y -= PS.TitleSpacing;
                if (J.Row > 0 && PS.RepeatFixedRows && J.FR > 0 && (J.PageCounter > 0 || Range.Top >= J.FR)) {
                    for (Integer R = 0; R < J.FR; ++R) {
                        // The fixed-column part shares the row's line; only the strip part's
                        // returned height moves Y down.
                        if (J.RepeatCols)
                            PrintCellRow(J, J.Y, 0, J.FC - 1, R);
                        J.Y -= PrintCellRow(J, J.Y, J.FirstCol, J.LastCol, R);
                    }
                    ++J.Slots;
                }
            }
            // An unprinted row takes no space but still counts a slot.
            if (PrintedRow(J, J.Row)) {
                if (J.RepeatCols)
                    PrintCellRow(J, J.Y, 0, J.FC - 1, J.Row);
                J.Y -= PrintCellRow(J, J.Y, J.FirstCol, J.LastCol, J.Row);
            }
            ++J.Row;
            ++J.Slots;
            bool NewPage = false;
            if (OnPrintNewPage)
                OnPrintNewPage(this, J.Row, NewPage);
            // Full means the next row would reach into the footer zone. Y -2620, Next 60,
            // PageBottom -2800 and FooterHeight 140 give -2680 < -2660, so the page is full.
            const Integer Next = J.Row <= Range.Bottom ? CalcPrintRowHeight(J, J.Row) : 0;
            const bool Full = J.Y - Next < J.PageBottom + J.FooterHeight;
            // Page-done handlers and the cancel query run on drawing passes at every page end,
            // including the range's last row.
            if (J.Drawing() && (Full || J.Row > Range.Bottom || NewPage)) {
                FlushPrintLines(J);
                if (OnPrintPageDone)
                    OnPrintPageDone(this, Canvas, J.Row, J.Y, J.PageCounter + 1, J.PageWidth, J.PageBottom);
                if (OnPrintCancel)
                    OnPrintCancel(this, J.PageCounter + 1, J.Cancel);
            }
            // A cancelled job begins no further page.
            if (((Full && J.Row <= Range.Bottom) || NewPage) && !J.Cancel) {
                PrintPageBorders(J);
                J.Slots = 0;
                J.LastBreakRow = J.Row;
                PrintNewPage(J);
                // Once the page count passes PageFrom, SkipPageCount ends the strip's row loop
                // early.
                if (St.SkipPageCount && St.PageFrom < J.PageCounter)
                    J.Row = Range.Bottom + 1;
                ++J.PageCounter;
                ++J.PageInStrip;
                PrintHeaderFooterHeights(J);
            }
        }
        // The strip's last page gets its frame unless a break at this very row already drew it.
        if (J.LastBreakRow != J.Row)
            PrintPageBorders(J);
        J.LastCol = J.LastCol + 1;
        // A cancelled job begins no further page.
        if (J.LastCol <= Range.Right && !J.Cancel)
            PrintNewPage(J);
        // The next strip starts with a fresh page, so its first row draws the header again.
        J.Slots = 0;
        // Each strip's last page is counted here, so PageCounter ends as the number of pages laid
        // out.
        ++J.PageCounter;
    }
    // 11.
    FlushPrintLines(J);
    St.FontScale = 1.0;
    // Readers of the printed column widths and offsets see the first 512 columns of the layout.
    std::array<Integer, 513>& TW = PrintColWidths();
    std::array<Integer, 513>& TP = PrintColOffsets();
    TW.fill(0);
    TP.fill(0);
    // Longer tables are cut at 513 entries; shorter ones leave the rest at zero.
    std::copy_n(J.Widths.begin(), std::min(J.Widths.size(), TW.size()), TW.begin());
    std::copy_n(J.Pos.begin(), std::min(J.Pos.size(), TP.size()), TP.begin());
    return J.PageCounter;
}
