// Cell graphics on screen: the graphic's size and placement in its cell, the drawing of every
// kind (pictures, images, check boxes, radio buttons, bars, gauges, shapes, ratings, comment
// marks, buttons, node glyphs, rotated text, objects that draw themselves), the check box and
// radio button drawers in their seven styles, and the background picture and gradient of the
// area outside the cells.
//
// Painting never raises: a number that does not read as one counts as 0, a missing picture or
// resource draws nothing.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridSelectionState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/support/DerOdozDraw.h"
#include "RudUvud/support/VadXPVS.h"

#include "platform/forms/ImgList.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Colors.h"
#include "platform/win/Gdi.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using RudUvudLook::csBorland;
using RudUvudLook::csClassic;
using RudUvudLook::csFlat;
using RudUvudLook::csGlyph;
using RudUvudLook::csTheme;
using RudUvudLook::csWinXP;
using RudUvudLook::csZIV;

namespace {

constexpr Integer GlyphSize = 16; // radio items of the bitmap, theme and Borland styles

// These four kinds share the check-box placement and the unmirrored drawing on right-to-left
// canvases.
bool IsCheckKind(TCellType T)
{
    return T == ctCheckBox || T == ctDataCheckBox || T == ctVirtCheckBox || T == ctRowCheckBox;
}

// A bitmap resource drawn at (X, Y) with its corner colour transparent; nothing when missing.
void DrawResource(TCanvas* C, Integer X, Integer Y, const char* Name)
{
    TBitmap B;
    try {
        // A resource that fails to load is skipped silently, as painting must not raise.
        B.LoadFromResourceName(nullptr, Name);
    } catch (const Exception&) {
        return;
    }
    B.SetTransparent(true);
    B.SetTransparentMode(tmAuto);
    C->Draw(X, Y, &B);
}

void DrawGlyph(TCanvas* C, Integer X, Integer Y, TBitmap* B)
{
    if (!B || B->Empty())
        return;
    // This switches the caller's bitmap itself to transparent drawing, not a copy.
    B->SetTransparent(true);
    B->SetTransparentMode(tmAuto);
    C->Draw(X, Y, B);
}

// A part of a theme class; false when no theme draws it.
bool DrawThemed(TCanvas* C, HWND Wnd, const char16_t* Class, int Part, int State, const TRect& R)
{
    themeapi::TThemeLoader& Theme = VadXPVS();
    // The result is false when theming is off, when the theme functions could not be loaded, or
    // when the class has no theme data; the handle is closed after each draw.
    if (!Theme.ThemeActive() || !Theme.OpenThemeData || !Theme.DrawThemeBackground)
        return false;
    HTHEME Data = Theme.OpenThemeData(Wnd, Class);
    if (!Data)
        return false;
    RECT Rc{R.Left, R.Top, R.Right, R.Bottom};
    Theme.DrawThemeBackground(Data, C->Handle(), Part, State, &Rc, nullptr);
    Theme.CloseThemeData(Data);
    return true;
}

void FrameControl(TCanvas* C, const TRect& R, UINT State)
{
    RECT Rc{R.Left, R.Top, R.Right, R.Bottom};
    ::DrawFrameControl(C->Handle(), &Rc, DFC_BUTTON, State);
}

void Line(TCanvas* C, Integer X1, Integer Y1, Integer X2, Integer Y2)
{
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
}

TColor Inverse(TColor C)
{
    // The system colour is resolved first, then every RGB bit is flipped: 0x0000FF becomes
    // 0xFFFF00.
    return static_cast<TColor>(ColorToRGB(C) ^ 0xFFFFFF);
}

// Where rotated text starts so that the turned text box lies inside R by the alignments.
TPoint RotatedTextStart(const TRect& R, Integer Angle, Integer W, Integer H, TAlignment HAlign,
                        TVAlignment VAlign)
{
    // The corners of the turned W x H text box give its bounding box. At 90° with W 40 and H 10
    // the box is 10 x 40 with MinY -40, so left/bottom alignment starts the text at (R.Left,
    // R.Bottom) and it runs upwards.
    const double A = Angle * 3.14159265358979323846 / 180.0;
    // Along the text and down from it, in screen coordinates (y grows downwards).
    const double UX = std::cos(A), UY = -std::sin(A), DX = std::sin(A), DY = std::cos(A);
    const double Xs[4] = {0, W * UX, H * DX, W * UX + H * DX};
    const double Ys[4] = {0, W * UY, H * DY, W * UY + H * DY};
    const double MinX = *std::min_element(Xs, Xs + 4), MaxX = *std::max_element(Xs, Xs + 4);
    const double MinY = *std::min_element(Ys, Ys + 4), MaxY = *std::max_element(Ys, Ys + 4);
    const double BoxW = MaxX - MinX, BoxH = MaxY - MinY;
    double Left = R.Left;
    if (HAlign == taRightJustify)
        Left = R.Right - BoxW;
    else if (HAlign == taCenter)
        Left = R.Left + (R.Right - R.Left - BoxW) / 2;
    // With no vertical alignment given, the box sits on the bottom edge.
    double Top = R.Bottom - BoxH;
    if (VAlign == vtaTop)
        Top = R.Top;
    else if (VAlign == vtaCenter)
        Top = R.Top + (R.Bottom - R.Top - BoxH) / 2;
    // The start point is the box corner less the corner's offset from the text origin.
    return TPoint{static_cast<Integer>(std::lround(Left - MinX)),
                  static_cast<Integer>(std::lround(Top - MinY))};
}

} // namespace

bool TDidAririzEvar::DrawThemedPart(TCanvas* C, const char16_t* Class, int Part, int State, const TRect& R)
{
    // Without a window the theme is opened with a null window handle.
    return DrawThemed(C, HandleAllocated() ? Handle() : nullptr, Class, Part, State, R);
}

// ---- Details and placement -------------------------------------------------------------------------

TCellGraphic* TDidAririzEvar::GetGraphicDetails(Integer ACol, Integer ARow, Integer& Width, Integer& Height,
                                                bool& ShowText, TCellHAlign& HAlign, TCellVAlign& VAlign)
{
    // For a cell with no graphic, the outputs stay at size 0, text shown, left/top, and the result
    // is null.
    Width = Height = 0;
    ShowText = true;
    HAlign = haLeft;
    VAlign = vaTop;
    TCellGraphic* G = GetCellGraphic(ACol, ARow);
    if (!G)
        return nullptr;
    TCustomImageList* Images = FPaint.GridImages;
    const TControlLook& CL = *FControlLook;
    auto Size = [&](Integer W, Integer H) {
        Width = W;
        Height = H;
    };
    switch (G->CellType) {
    case ctBitmap:
        if (TBitmap* B = G->Bitmap())
            Size(B->Width(), B->Height());
        break;
    case ctIcon:
        if (TIcon* I = G->Icon())
            Size(I->Width(), I->Height());
        break;
    case ctImageList:
    case ctDataImage:
        if (Images)
            Size(Images->Width(), Images->Height());
        // A data image shows no text, since its cell text is the image index.
        ShowText = G->CellType == ctImageList;
        break;
    case ctCheckBox:
        Size(CL.CheckSize, CL.CheckSize);
        break;
    case ctDataCheckBox:
    case ctVirtCheckBox:
    case ctRowCheckBox:
        Size(CL.CheckSize, CL.CheckSize);
        ShowText = false;
        break;
    case ctRotated:
    case ctRadio:
    case ctProgress:
    case ctRangeIndicator:
    case ctXPProgress:
        ShowText = false;
        break;
    case ctImages:
        if (Images && G->IntList()) {
            // CellBoolean lays the images side by side: 3 images 16 pixels wide make 48 x 16,
            // otherwise 16 x 48.
            const Integer N = G->IntList()->Count();
            if (G->CellBoolean)
                Size(N * Images->Width(), Images->Height());
            else
                Size(Images->Width(), N * Images->Height());
        }
        break;
    case ctPicture:
    case ctFilePicture: {
        // The picture is sized to the cell's column width, looked up at the column RemapColInv
        // gives, and to its row height.
        const TPoint P = G->GetPictureSize(ColWidths(RemapColInv(ACol)), RowHeights(ARow), true);
        Size(P.X, P.Y);
        break;
    }
    case ctButton:
    case ctBitButton:
        Size(ButtonWidth(G->CellIndex), ButtonHeight(G->CellIndex));
        break;
    case ctProgressPie:
        Size(20, 20);
        break;
    case ctInterface:
        if (ICellGraphic* I = G->Interface())
            Size(I->GetWidth(), I->GetHeight());
        break;
    case ctRadioButton:
        Size(CL.RadioSize + 4, CL.RadioSize + 4);
        break;
    case ctShape: {
        // A shape is a square as tall as the row less twice the vertical offset: row height 20
        // with offset 2 gives 16 x 16.
        const Integer S = RowHeights(ARow) - 2 * FPaint.XYOffset.Y;
        Size(S, S);
        break;
    }
    case ctRating:
        // Each rating star takes 18 pixels: CellAngle 5 gives 90 x 16.
        Size(G->CellAngle * 18, 16);
        ShowText = false;
        break;
    default:
        break;
    }
    // The graphic's own alignment is reported for every kind, including those with no size.
    HAlign = G->CellHAlign;
    VAlign = G->CellVAlign;
    return G;
}

TRect TDidAririzEvar::GraphicPlace(const TCellGraphic& G, TRect R, Integer W, Integer H, Integer TextWidth,
                                   TAlignment TextHAlign, TVAlignment TextVAlign)
{
    const TCellType Kind = G.CellType;
    // Nodes, bars, ranges and gauges keep the whole cell; the others are inset by the cell offset
    // less one.
    if (Kind != ctNode && Kind != ctProgress && Kind != ctRangeIndicator && Kind != ctXPProgress) {
        const Integer DX = FPaint.XYOffset.X - 1, DY = FPaint.XYOffset.Y - 1;
        R = TRect{R.Left + DX, R.Top + DY, R.Right - DX, R.Bottom - DY};
    }
    // The text width plus a 2-pixel gap, or 0 for a cell without text.
    const Integer T = TextWidth > 0 ? TextWidth + 2 : 0;
    const Integer RW = R.Right - R.Left, RH = R.Bottom - R.Top;
    TRect P{R.Left + 1, R.Top + 1, 0, 0};
    bool FullWidth = false;
    switch (G.CellHAlign) {
    case haRight:
        P.Left = R.Right - 1 - W;
        break;
    case haCenter:
        if (W < RW)
            P.Left = R.Left + (RW - W) / 2;
        break;
    case haBeforeText:
        // Before right-aligned text the graphic ends where the text begins; before centred text it
        // is centred with the text, but never left of R.Left + 1.
        if (TextHAlign == taRightJustify)
            P.Left = std::max(R.Left + 1, R.Right - T - W);
        else if (TextHAlign == taCenter)
            P.Left = std::max(R.Left + 1, R.Left + (RW - T - W) / 2);
        break;
    case haAfterText:
        // After left-aligned text the graphic starts at the text's end; after right-aligned text
        // it goes to the right edge.
        if (TextHAlign == taLeftJustify)
            P.Left = R.Left + T;
        else if (TextHAlign == taRightJustify)
            P.Left = R.Right - 1 - W;
        else
            P.Left = std::max(R.Left + 1, R.Left + T + (RW - T - W) / 2);
        break;
    case haFull:
        P.Left = R.Left;
        P.Right = R.Right;
        FullWidth = true;
        break;
    default:
        break;
    }
    if (!FullWidth)
        P.Right = P.Left + W;
    TCellVAlign V = G.CellVAlign;
    // A check box or radio button whose text has a vertical alignment other than the grid's own
    // takes that alignment.
    if ((IsCheckKind(Kind) || Kind == ctRadioButton) && TextVAlign != FCore.VAlignment)
        V = TextVAlign == vtaCenter ? vaCenter : TextVAlign == vtaBottom ? vaBottom : vaTop;
    switch (V) {
    case vaBottom:
        P.Top = R.Bottom - 1 - H;
        P.Bottom = R.Bottom - 1;
        break;
    case vaCenter:
        // E.g. a cell 20 high and a graphic 13 high put the graphic 3 pixels down.
        P.Top = H < RH ? R.Top + (RH - H) / 2 : R.Top + 1;
        P.Bottom = P.Top + H;
        break;
    case vaUnderText:
        P.Top = R.Bottom - H;
        P.Bottom = R.Bottom;
        break;
    case vaFull:
        P.Top = R.Top;
        P.Bottom = R.Bottom;
        break;
    default:
        P.Bottom = P.Top + H;
        break;
    }
    // Check boxes and radio buttons follow the text's alignment instead.
    if (IsCheckKind(Kind) || Kind == ctRadioButton) {
        // Only ctCheckBox and ctRadioButton sit beside their text; the data, virtual and row check
        // boxes have none and are placed alone. Centred beside text 42 wide in a 100-pixel cell, a
        // 13-pixel box starts at R.Left + 29 - 13 = R.Left + 16.
        const bool BesideText = Kind == ctCheckBox || Kind == ctRadioButton;
        if (TextHAlign == taRightJustify)
            P.Left = BesideText ? R.Right - T - W - 1 : R.Right - W - 1;
        else if (TextHAlign == taCenter)
            P.Left = BesideText && T >= 1 ? R.Left + std::max<Integer>(0, RW - T) / 2 - W
                                          : R.Left + std::max<Integer>(0, RW - W) / 2;
        else
            P.Left = R.Left + 1;
        // Whatever the alignment, the box never starts left of the cell's inner edge.
        P.Left = std::max(P.Left, R.Left + 1);
        P.Right = P.Left + W;
    }
    return P;
}

bool TDidAririzEvar::CellShowsSelected(const TGridCellPaint& P)
{
    if (P.State.Contains(gdSelected) && ShowSelection() && !FMouseActions->DisjunctRowSelect())
        return true;
    // With row selection, a marked row shows as selected in every non-fixed column, even without
    // gdSelected.
    return Options().Contains(goRowSelect) && P.ACol >= FixedCols() && RowMarkShown(P.ARow);
}

Double TDidAririzEvar::PaintFloat(Integer ACol, Integer ARow)
{
    Double V = 0.0;
    try {
        // An empty cell counts as 0 without being parsed; text that does not parse as a number is
        // 0 as well.
        V = GetCellEx(ACol, ARow).empty() ? 0.0 : Floats(ACol, ARow);
    } catch (const std::exception&) {
        return 0.0;
    }
    // The text may hold any number: it is painted as one within the integers (no number as none),
    // so that every bar, gauge and range converts it to pixels and percentages.
    if (std::isnan(V))
        return 0.0;
    return std::clamp<Double>(V, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max());
}

// ---- The paint steps ------------------------------------------------------------------------------

void TDidAririzEvar::PaintBackgroundGraphic(TGridCellPaint& P)
{
    TCellGraphic* G = P.Graphic;
    // Only an interface graphic that draws as a background paints here, and never on paper; it
    // gets the cell grown by one pixel on each side.
    if (P.Printing || !G || G->CellType != ctInterface)
        return;
    ICellGraphic* I = G->Interface();
    if (!I || !I->IsBackground())
        return;
    const TRect R{P.Rect.Left - 1, P.Rect.Top - 1, P.Rect.Right + 1, P.Rect.Bottom + 1};
    I->Draw(P.Canvas, R, P.RC, P.ARow, P.State.Contains(gdSelected), this);
}

void TDidAririzEvar::PaintCellGraphic(TGridCellPaint& P)
{
    TCellGraphic* G = P.Graphic;
    if (!G)
        return;
    TCanvas* C = P.Canvas;
    const TControlLook& CL = *FControlLook;
    const Integer RC = P.RC, ARow = P.ARow;
    TRect Frame = P.Frame;
    // The floating footer hands its cells over mirrored (right-to-left display): the graphic is
    // placed in the cell put in order again, as the text is.
    if (FFooterPainting && Frame.Left > Frame.Right)
        Frame = TRect{Frame.Right - 2, Frame.Top, Frame.Left + 2, Frame.Bottom};
    TRect R = Frame;
    const TCellType Kind = G->CellType;
    if (Kind != ctNode && Kind != ctProgress && Kind != ctRangeIndicator && Kind != ctXPProgress) {
        const Integer DX = FPaint.XYOffset.X - 1, DY = FPaint.XYOffset.Y - 1;
        R = TRect{R.Left + DX, R.Top + DY, R.Right - DX, R.Bottom - DY};
    }
    // The place is worked out from the frame itself, since GraphicPlace applies the same inset on
    // its own.
    TRect Pl = GraphicPlace(*G, Frame, P.GraphicWidth, P.GraphicHeight, P.TextWidth, P.HAlign, P.VAlign);
    // On paper rotated text is text and is always printed; the graphics only when asked for, each
    // in the form a printer takes.
    if (P.Printing && Kind != ctRotated) {
        if (PrintSettings()->PrintGraphics)
            PaintPrintedGraphic(P, *G, R, Pl);
        return;
    }
    auto Enabled = [&] {
        bool CanEdit = true;
        GetCellReadOnly(TStoredCell{TRealCol(RC), TDisplRow(ARow)}, CanEdit);
        return CanEdit;
    };
    const TColor SavedBrush = C->Brush()->Color();
    TCustomImageList* Images = FPaint.GridImages;
    // On a canvas laid out right to left, boxes and pictures are drawn unmirrored at their
    // mirrored place: the place mirrored against the client width, the canvas left to right
    // while they draw.
    const HDC DC = C->Handle();
    const DWORD Layout = ::GetLayout(DC);
    // Only check boxes, bitmaps, icons and pictures are unmirrored, and only when the DC really
    // has a right-to-left layout.
    const bool Unmirror = UseRightToLeftAlignment() && Layout != DWORD(GDI_ERROR) && (Layout & LAYOUT_RTL) &&
                          (IsCheckKind(Kind) || Kind == ctBitmap || Kind == ctIcon || Kind == ctPicture ||
                           Kind == ctFilePicture);
    if (Unmirror) {
        const Integer W = ClientWidth();
        // With a client width of 300, a place from 10 to 26 moves to 274 to 290.
        Pl = TRect{W - Pl.Right, Pl.Top, W - Pl.Left, Pl.Bottom};
        ::SetLayout(DC, Layout & ~DWORD(LAYOUT_RTL));
    }
    // The layout comes back at every exit from the switch, breaks included.
    TScopeExit Oriented([&] {
        if (Unmirror)
            ::SetLayout(DC, Layout);
    });
    switch (Kind) {
    case ctBitmap: {
        TBitmap* B = G->Bitmap();
        if (!B || B->Empty())
            break;
        if (G->CellTransparent) {
            // The picture's corner colour becomes the cell's (or the selection's) colour.
            TBitmap Tmp;
            Tmp.SetWidth(B->Width());
            Tmp.SetHeight(B->Height());
            const TColor Fill = CellShowsSelected(P) && FSel.SelectionColor != clNone ? FSel.SelectionColor
                                                                                      : C->Brush()->Color();
            Tmp.Canvas()->Brush()->SetColor(Fill);
            const TRect All{0, 0, B->Width(), B->Height()};
            Tmp.Canvas()->FillRect(All);
            // The bitmap's bottom-left pixel gives the colour that BrushCopy replaces with the
            // fill colour.
            Tmp.Canvas()->BrushCopy(All, B, All, B->Canvas()->Pixels(0, B->Height() - 1));
            C->CopyRect(TRect{Pl.Left, Pl.Top, Pl.Left + B->Width(), Pl.Top + B->Height()}, Tmp.Canvas(),
                        All);
        } else {
            C->Draw(Pl.Left, Pl.Top, B);
        }
        break;
    }
    case ctIcon:
        if (TIcon* I = G->Icon())
            C->Draw(Pl.Left, Pl.Top, I);
        break;
    case ctImageList:
        if (Images && G->CellIndex >= 0 && G->CellIndex < Images->Count())
            Images->Draw(C, Pl.Left, Pl.Top, G->CellIndex, true);
        break;
    case ctDataImage:
        if (Images) {
            Int64 Index = 0;
            try {
                // The cell's number offsets CellIndex: a cell of "2" with CellIndex 3 draws image
                // 5; a cell that is not a number draws nothing.
                Index = GetCellEx(RC, ARow).empty() ? 0 : Ints(RC, ARow);
            } catch (const std::exception&) {
                break;
            }
            Index += G->CellIndex;
            // Below zero draws nothing as well as beyond the list.
            if (Index >= 0 && Index < Images->Count())
                Images->Draw(C, Pl.Left, Pl.Top, static_cast<Integer>(Index), true);
        }
        break;
    case ctImages:
        if (Images && G->IntList()) {
            Integer X = Pl.Left, Y = Pl.Top;
            TIntList* L = G->IntList();
            for (Integer I = 0; I < L->Count(); ++I) {
                const Integer Index = L->Items(I);
                if (Index >= 0 && Index < Images->Count())
                    Images->Draw(C, X, Y, Index, true);
                // An index outside the list is skipped, but its slot is still left empty, so later
                // images keep their places.
                if (G->CellBoolean)
                    X += Images->Width();
                else
                    Y += Images->Height();
            }
        }
        break;
    case ctPicture:
        if (TPicture* Pic = G->Picture(); Pic && Pic->Graphic()) {
            // A non-zero CellAngle stretches the picture into the place; otherwise it is drawn at
            // its own size.
            if (G->CellAngle != 0)
                C->StretchDraw(Pl, Pic->Graphic());
            else
                C->Draw(Pl.Left, Pl.Top, Pic->Graphic());
        }
        break;
    case ctFilePicture:
        if (TFilePicture* FP = G->FilePicture())
            FP->DrawPicture(C, Pl);
        break;
    case ctCheckBox:
    case ctRowCheckBox:
        DrawCheckOn(C, Pl, G->CellBoolean, Enabled(), CL.ControlStyle);
        break;
    case ctDataCheckBox:
    case ctVirtCheckBox:
        // A data or virtual check box is checked when the cell text equals the check-true text for
        // that cell.
        DrawCheckOn(C, Pl, GetCellEx(RC, ARow) == GetCheckTrue(RC, ARow), Enabled(), CL.ControlStyle);
        break;
    case ctRadioButton: {
        // The radio button is moved right by the horizontal offset and cut to RadioSize square.
        Pl.Left += FPaint.XYOffset.X;
        Pl.Right = Pl.Left + CL.RadioSize;
        Pl.Bottom = Pl.Top + CL.RadioSize;
        // As a single item it is checked with index 0, or left unchecked with -1.
        DrawRadio(C, Pl, 1, G->CellBoolean ? 0 : -1, false, !Enabled(), nullptr, false, RC, ARow,
                  CL.ControlStyle, 1.0, false);
        break;
    }
    case ctRadio: {
        TStrings* Items = G->Strings();
        // ctRadio draws one item per string, CellIndex is the checked one, and CellBoolean lays
        // them out in a row.
        DrawRadio(C, R, Items ? Items->Count() : 0, G->CellIndex, G->CellBoolean, !Enabled(), Items,
                  P.State.Contains(gdSelected), RC, ARow, CL.ControlStyle, 1.0, false);
        break;
    }
    case ctRotated: {
        const AnsiString S = Cells(RC, ARow);
        if (S.empty())
            break;
        LOGFONT LF{};
        ::GetObject(C->Font()->Handle(), sizeof(LF), &LF);
        // Escapement is in tenths of a degree: CellAngle 45 gives 450.
        LF.lfEscapement = LF.lfOrientation = G->CellAngle * 10;
        HFONT Rotated = ::CreateFontIndirect(&LF);
        const HDC DC = C->Handle();
        // SaveDC and RestoreDC undo the clip, alignment and background mode set for the rotated
        // text.
        const int Saved = ::SaveDC(DC);
        // The extent is measured with the canvas font before the rotated one is selected, so it is
        // the text's unturned size.
        const TPoint Ext{C->TextWidth(S), C->TextHeight(S)};
        HGDIOBJ Old = ::SelectObject(DC, Rotated);
        ::SetTextAlign(DC, 0);
        ::SetBkMode(DC, TRANSPARENT);
        const TRect Clip{R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2};
        ::IntersectClipRect(DC, Clip.Left, Clip.Top, Clip.Right, Clip.Bottom);
        const TPoint At = RotatedTextStart(Clip, G->CellAngle, Ext.X, Ext.Y, P.HAlign, P.VAlign);
        ::TextOut(DC, At.X, At.Y, S.c_str(), static_cast<int>(S.size()));
        ::SelectObject(DC, Old);
        ::RestoreDC(DC, Saved);
        ::DeleteObject(Rotated);
        // A rotated header still gets its sort indicator, 10 pixels in from the right of the
        // place.
        if (!P.Printing && SortIndicatorShown(RC, ARow))
            DrawSortIndicator(C, RC, Pl.Right - 10, Pl.Top + 8);
        break;
    }
    case ctNode:
        DrawNodeGlyph(C, P, *G, Frame);
        break;
    case ctProgress: {
        const Double V = PaintFloat(RC, ARow);
        // The themed bar is used only in the XP or theme style with ProgressXP; when the theme
        // cannot draw, the plain bar below is used.
        if ((CL.ControlStyle == csWinXP || CL.ControlStyle == csTheme) && FCore.IsXP && CL.ProgressXP) {
            TRect B{R.Left + CL.ProgressMarginX, R.Top + CL.ProgressMarginY, R.Right - CL.ProgressMarginX,
                    R.Bottom - CL.ProgressMarginY};
            if (DrawThemed(C, HandleAllocated() ? Handle() : nullptr, u"Progress", 1, 0, B)) {
                B = TRect{B.Left + 2, B.Top + 2, B.Right - 2, B.Bottom - 2};
                const Double Clamped = std::clamp(V, 0.0, 100.0);
                // The value is clamped to 0-100: 40 in an inner width of 100 fills 40 pixels.
                B.Right = B.Left + static_cast<Integer>(std::nearbyint(Clamped * (B.Right - B.Left) / 100));
                DrawThemed(C, HandleAllocated() ? Handle() : nullptr, u"Progress", 3, 1, B);
                break;
            }
        }
        const TRect B{R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2};
        TColor C1 = G->GraphicColor(), C2 = Inverse(C1), C3 = G->GraphicExtraColor(), C4 = Inverse(C3);
        // CellBoolean replaces the inverted colours with explicit ones taken from CellIndex and
        // CellAngle.
        if (G->CellBoolean) {
            C2 = static_cast<TColor>(G->CellIndex);
            C4 = static_cast<TColor>(G->CellAngle);
        }
        DrawProgressLin(C, B, C1, C2, C3, C4, V, CL.ProgressMarginX, CL.ProgressMarginY, G->CellErrFrom,
                        G->CellErrLen, G->CellText, CL.ProgressBorderColor, false);
        break;
    }
    case ctProgressPie:
        DrawProgressPie(C, TRect{Pl.Left, Pl.Top, Pl.Left + 20, Pl.Top + 20}, G->GraphicColor(), G->CellAngle,
                        false);
        break;
    case ctRangeIndicator: {
        const TRect B{R.Left + CL.ProgressMarginX, R.Top + CL.ProgressMarginY, R.Right - CL.ProgressMarginX,
                      R.Bottom - CL.ProgressMarginY};
        DrawRangeIndicator(C, B, static_cast<Integer>(PaintFloat(RC, ARow)), G->CellIndex, G->CellBoolean,
                           G->GraphicColor(), G->GraphicExtraColor());
        break;
    }
    case ctXPProgress: {
        const TGridProgressAppearance& A = *FProgressAppearance;
        TGaugeSettings S;
        S.Level0Color = A.Level0Color();
        S.Level0ColorTo = A.Level0ColorTo();
        S.Level1Color = A.Level1Color();
        S.Level1ColorTo = A.Level1ColorTo();
        S.Level2Color = A.Level2Color();
        S.Level2ColorTo = A.Level2ColorTo();
        S.Level3Color = A.Level3Color();
        S.Level3ColorTo = A.Level3ColorTo();
        S.Level1Perc = A.Level1Perc();
        S.Level2Perc = A.Level2Perc();
        S.ShowBorder = A.ShowBorder();
        S.BorderColor = A.BorderColor();
        S.Stacked = A.Stacked();
        S.ShowPercentage = A.ShowPercentage();
        S.CompletionSmooth = A.CompletionSmooth();
        S.ShowGradient = A.ShowGradient();
        S.Steps = A.Steps();
        S.Font = Font();
        S.CompleteFontColor = A.CompleteFontColor();
        S.BackgroundColor = A.UnCompleteColor() == clNone ? C->Brush()->Color() : A.UnCompleteColor();
        const TRect B{R.Left + CL.ProgressMarginX, R.Top + CL.ProgressMarginY,
                      R.Right - CL.ProgressMarginX - 1, R.Bottom - CL.ProgressMarginY - 1};
        // The gauge uses the whole part of the value; CellErrFrom and CellErrLen hold its minimum
        // and maximum.
        const Double V = std::trunc(PaintFloat(RC, ARow));
        const Double Min = G->CellErrFrom, Max = G->CellErrLen;
        // A gauge without a range shows empty or full rather than dividing by zero.
        Integer Percent = V >= Max ? 100 : 0;
        if (Max != Min)
            Percent = static_cast<Integer>(
                std::nearbyint(std::clamp(std::fabs(V - Min) / (Max - Min) * 100, -1.0, 101.0)));
        DrawGauge(C, B, Percent, S);
        break;
    }
    case ctComment:
        // A triangle is drawn in the cell's top-right corner, in the graphic's own colour from
        // CellIndex unless that is clNone.
        if (CL.CommentColor != clNone) {
            const TColor Own = static_cast<TColor>(G->CellIndex);
            const TColor Mark = Own == clNone ? CL.CommentColor : Own;
            const Integer X = R.Right + FPaint.XYOffset.X, Y = R.Top - FPaint.XYOffset.Y;
            C->Brush()->SetColor(Mark);
            C->Pen()->SetColor(Mark);
            C->Polygon({TPoint{X - 8, Y + 1}, TPoint{X - 3, Y + 1}, TPoint{X - 3, Y + 6}});
            C->Brush()->SetColor(Color());
        }
        break;
    case ctButton:
    case ctBitButton:
        DrawCellButton(C, P, *G, Pl);
        break;
    case ctInterface:
        if (ICellGraphic* I = G->Interface(); I && !I->IsBackground())
            I->Draw(C, TRect{R.Left - 1, R.Top - 1, R.Right, R.Bottom}, RC, ARow,
                    P.State.Contains(gdSelected), this);
        break;
    case ctShape:
        // CellAngle picks the shape and CellIndex its colour; the size is one less than the place
        // each way.
        DrawShape(C, Pl.Left, Pl.Top, Pl.Right - Pl.Left - 1, Pl.Bottom - Pl.Top - 1,
                  static_cast<TCellShape>(G->CellAngle), static_cast<TColor>(G->CellIndex),
                  G->GraphicColor());
        break;
    case ctRating: {
        // The value cut to a multiple of one half.
        const Double V = std::trunc(PaintFloat(RC, ARow) * 2) / 2;
        const TColor Full = static_cast<TColor>(G->CellIndex), Empty = G->GraphicColor();
        // E.g. value 3.7 is cut to 3.5: stars 1-3 are full, star 4 is empty with a half star laid
        // over it, and star 5 is empty.
        for (Integer I = 1; I <= G->CellAngle; ++I) {
            const Integer X = Pl.Left + (I - 1) * 18;
            DrawShape(C, X, Pl.Top, 16, 16, csStar, I <= V ? Full : Empty, I <= V ? Full : Empty);
            if (I > V && I - 1 < V)
                DrawShape(C, X, Pl.Top, 16, 16, csHalfStar, Full, Full);
        }
        break;
    }
    default:
        break;
    }
    // The brush colour is restored, undoing any change made by the graphics that set one.
    C->Brush()->SetColor(SavedBrush);
}

void TDidAririzEvar::DrawNodeGlyph(TCanvas* C, TGridCellPaint& P, TCellGraphic& G, TRect R)
{
    const TCellNode& N = *FCellNode;
    const Integer Indent = N.NodeIndent(), ARow = P.ARow;
    const bool Contracted = G.CellBoolean;
    // The tree line runs half an indent into the row's node indent, plus 2.
    const Integer X = NodeIndent(ARow) - Indent + Indent / 2 + 2;
    const Integer Mid = R.Top + (R.Bottom - R.Top) / 2;
    // 1. The tree's own lines around the glyph.
    if (N.ShowTree() && ARow >= FixedRows()) {
        C->Pen()->SetColor(N.TreeColor());
        C->Pen()->SetWidth(1);
        // A line goes down from the glyph when the next row is indented, unless this node is
        // contracted and the next row sits shallower.
        if (ARow + 1 < RowCount() && NodeIndent(ARow + 1) > 0 &&
            !(Contracted && NodeIndent(ARow + 1) < NodeIndent(ARow)))
            Line(C, X, Mid, X, R.Bottom);
        // The stub above the glyph joins a previous row that is at the same depth or deeper.
        if (ARow > 0 && NodeIndent(ARow - 1) >= NodeIndent(ARow))
            Line(C, X, R.Top, X, R.Top + 6);
    }
    const TGridLook Lk = FCore.Look;
    if (P.ACol < FixedCols() && !FCore.Flat &&
        (Lk == glSoft || Lk == glZIV || Lk == glXP || Lk == glListView))
        ++R.Left;
    // 2.
    R.Left = NodeIndent(ARow) - Indent / 2 - 4;
    // Back is the colour the node bitmaps are made transparent against: the cell's, the grid's or
    // fixed colour when it has none, or the selection colour.
    TColor Back = C->Brush()->Color();
    if (Back == clNone)
        Back = FixedCols() == 0 ? Color() : FixedColor();
    if (CellShowsSelected(P))
        Back = FSel.SelectionColor;
    // 3.
    if (N.NodeType() == cn3D) {
        // The 3D style fills the node area and frames it in white, then also draws the 8 x 8 box
        // below.
        C->Brush()->SetColor(N.Color());
        C->FillRect(R);
        C->Brush()->SetColor(clWhite);
        C->FrameRect(R);
    }
    // 4.
    auto Transparent = [&](TBitmap* B, Integer X0, Integer Y0) {
        TRect D{X0, Y0, X0 + B->Width(), Y0 + B->Height()};
        DrawBitmapTransp(C, B, Back, D);
    };
    if (N.NodeType() == cnLeaf || N.NodeType() == cnXP) {
        const bool Leaf = N.NodeType() == cnLeaf;
        TBitmap B;
        try {
            B.LoadFromResourceName(nullptr, Leaf ? (Contracted ? "DAELEAFCLOSE" : "DAELEAFOPEN")
                                                 : (Contracted ? "XPNODEC" : "XPNODEO"));
        } catch (const Exception&) {
            return;
        }
        // The leaf bitmaps are centred as 12 pixels high and the XP ones as 10, the XP ones 4
        // pixels further right.
        if (Leaf)
            Transparent(&B, R.Left, R.Top + (R.Bottom - R.Top - 12) / 2);
        else
            Transparent(&B, R.Left + 4, R.Top + (R.Bottom - R.Top - 10) / 2);
        return;
    }
    TBitmap* Expand = N.ExpandGlyph();
    TBitmap* Contract = N.ContractGlyph();
    // The glyph style is used only when both glyphs are set; otherwise it falls back to the box.
    if (N.NodeType() == cnGlyph && Expand && Contract && !Expand->Empty() && !Contract->Empty()) {
        Transparent(Contracted ? Contract : Expand, R.Left,
                    R.Top + (R.Bottom - R.Top - Contract->Height()) / 2);
        return;
    }
    // 5. An 8 x 8 box.
    const Integer L = R.Left + 4, T = R.Top + (R.Bottom - R.Top - 8) / 2;
    if (N.NodeType() == cnFlat) {
        C->Pen()->SetColor(N.NodeColor());
        C->Brush()->SetColor(N.Color());
        // A 9 x 9 box with a minus sign, which gets a vertical stroke and becomes a plus when the
        // node is contracted.
        C->Rectangle(TRect{L, T, L + 9, T + 9});
        Line(C, L + 2, T + 4, L + 7, T + 4);
        if (Contracted)
            Line(C, L + 4, T + 2, L + 4, T + 7);
    } else {
        // Other node types draw a soft edge, raised for a contracted node and sunken for an
        // expanded one.
        RECT E{L, T, L + 9, T + 9};
        ::DrawEdge(C->Handle(), &E, Contracted ? EDGE_RAISED : EDGE_SUNKEN, BF_RECT | BF_SOFT);
    }
}

void TDidAririzEvar::DrawCellButton(TCanvas* C, TGridCellPaint& P, TCellGraphic& G, TRect Place)
{
    const TControlLook& CL = *FControlLook;
    // 1. Where the button is, for the mouse.
    const TRect Cell = CellRect(P.ACol, P.ARow);
    const auto DX = static_cast<std::uint32_t>(std::max<Integer>(0, Place.Left - Cell.Left));
    const auto DY = static_cast<std::uint32_t>(std::max<Integer>(0, Place.Top - Cell.Top));
    // The offset is packed into CellValue with X in the low 16 bits and Y above: DX 5 and DY 3
    // give 196613.
    G.CellValue = static_cast<Double>((DX & 0xFFFFu) | (DY << 16));
    const TColor SavedBack = C->Brush()->Color();
    C->Brush()->SetColor(clBtnFace);
    // 2.
    bool Enabled = true;
    // With NoDisabledButtonLook, buttons on read-only cells still look enabled.
    if (!CL.NoDisabledButtonLook)
        GetCellReadOnly(TStoredCell{TRealCol(P.RC), TDisplRow(P.ARow)}, Enabled);
    // 3.
    const bool Pushed = G.CellBoolean;
    // Theme state 4 is disabled, 3 pushed and 1 normal; without a theme the classic push button
    // frame is drawn.
    const bool Themed = FCore.IsXP && DrawThemed(C, HandleAllocated() ? Handle() : nullptr, u"button", 1,
                                                 !Enabled ? 4
                                                 : Pushed ? 3
                                                          : 1,
                                                 Place);
    if (!Themed)
        FrameControl(C, Place,
                     DFCS_BUTTONPUSH | (CL.FlatButton ? DFCS_FLAT : 0) | (Pushed ? DFCS_PUSHED : 0) |
                         (Enabled ? 0 : DFCS_INACTIVE));
    // The content is inset 3 pixels when the button is pushed and 2 otherwise.
    const Integer In = Pushed ? 3 : 2;
    Place = TRect{Place.Left + In, Place.Top + In, Place.Right - In, Place.Bottom - In};
    // 4.
    if (G.CellType == ctBitButton)
        if (TBitmap* Glyph = G.Bitmap(); Glyph && !Glyph->Empty()) {
            DrawGlyph(C, Place.Left + 1, Place.Top + 1, Glyph);
            // The caption starts after the glyph and a 2-pixel gap.
            Place.Left += Glyph->Width() + 2;
        }
    // 5.
    const HDC DC = C->Handle();
    ::SetBkMode(DC, TRANSPARENT);
    C->Font()->SetColor(Enabled ? clBtnText : clGrayText);
    RECT Rc{Place.Left + 1, Place.Top, Place.Right + 1, Place.Bottom};
    UINT Flags = DT_CENTER | DT_END_ELLIPSIS;
    // Text with a carriage return wraps over several lines; otherwise it is one line centred
    // vertically.
    Flags |= G.CellText.find('\r') != AnsiString::npos ? DT_WORDBREAK : DT_VCENTER | DT_SINGLELINE;
    ::DrawText(DC, G.CellText.c_str(), static_cast<int>(G.CellText.size()), &Rc, Flags);
    C->Brush()->SetColor(SavedBack);
}

// ---- Check boxes and radio buttons ----------------------------------------------------------------

void TDidAririzEvar::DrawCheck(const TRect& R, bool Checked, bool Enabled, RudUvudLook::TControlStyle Style)
{
    DrawCheckOn(Canvas(), R, Checked, Enabled, Style);
}

void TDidAririzEvar::DrawCheckOn(TCanvas* C, const TRect& R, bool Checked, bool Enabled,
                                 RudUvudLook::TControlStyle Style)
{
    const TControlLook& CL = *FControlLook;
    // Either look setting keeps a disabled box drawn as active.
    const bool Active = Enabled || CL.NoDisabledCheckRadioLook || CL.CheckAlwaysActive;
    // The theme style needs both common controls 6 and XP; otherwise the classic box is drawn.
    if (Style == csTheme && !(FCore.IsComCtl6 && FCore.IsXP))
        Style = csClassic;
    const Integer S = CL.CheckSize;
    switch (Style) {
    case csWinXP:
        // Each bitmap style picks one of four resources by checked and active.
        DrawResource(C, R.Left, R.Top,
                     Checked ? (Active ? "DAECHK05" : "DAECHK07") : (Active ? "DAECHK06" : "DAECHK08"));
        return;
    case csZIV:
        DrawResource(C, R.Left, R.Top,
                     Checked ? (Active ? "DAECHK01" : "DAECHK03") : (Active ? "DAECHK02" : "DAECHK04"));
        return;
    case csGlyph:
        DrawGlyph(C, R.Left, R.Top, Checked ? CL.CheckedGlyph() : CL.UnCheckedGlyph());
        return;
    case csTheme:
        if (DrawThemed(C, HandleAllocated() ? Handle() : nullptr, u"button", 3,
                       Checked ? (Active ? 5 : 8) : (Active ? 1 : 4),
                       TRect{R.Left, R.Top, R.Left + S, R.Top + S}))
            return;
        break; // no theme after all: the classic box
    case csBorland: {
        const TColor OldBrush = C->Brush()->Color();
        C->Brush()->SetColor(Active ? clBtnFace : clBtnShadow);
        C->Pen()->SetColor(clBtnFace);
        C->Rectangle(R);
        C->Pen()->SetColor(clBtnHighlight);
        Line(C, R.Left, R.Bottom - 1, R.Left, R.Top);
        Line(C, R.Left, R.Top, R.Right - 1, R.Top);
        C->Pen()->SetColor(clBtnShadow);
        Line(C, R.Right - 1, R.Top, R.Right - 1, R.Bottom - 1);
        Line(C, R.Right - 1, R.Bottom - 1, R.Left, R.Bottom - 1);
        if (Checked) {
            // The check mark is two double strokes, drawn in the look's colour or in grey when
            // inactive.
            C->Pen()->SetColor(Active ? CL.Color : clGray);
            const TRect M{R.Left, R.Top - 1, R.Right, R.Bottom - 1};
            Line(C, M.Left + 2, M.Top + S / 2 + 1, M.Left + 2, M.Bottom - 1);
            Line(C, M.Left + 3, M.Top + S / 2, M.Left + 3, M.Bottom - 2);
            Line(C, M.Left + 2, M.Bottom - 1, M.Right - 2, M.Top + 3);
            Line(C, M.Left + 3, M.Bottom - 1, M.Right - 1, M.Top + 3);
        }
        C->Brush()->SetColor(OldBrush);
        return;
    }
    default:
        break;
    }
    // csClassic and csFlat: the frame control, centred in the rectangle.
    const Integer L = R.Left + (R.Right - R.Left - S) / 2, T = R.Top + (R.Bottom - R.Top - S) / 2;
    FrameControl(C, TRect{L, T, L + S, T + S},
                 DFCS_BUTTONCHECK | (Style == csFlat ? DFCS_FLAT : 0) | (Checked ? DFCS_CHECKED : 0) |
                     (Active ? 0 : DFCS_INACTIVE));
}

// Count items are drawn. Index is the 0-based checked item; with -1 the item whose caption equals
// the cell text is checked. Upward stacks vertical items above R.Top instead of below it.
void TDidAririzEvar::DrawRadio(TCanvas* C, const TRect& R, Integer Count, Integer Index, bool Horizontal,
                               bool Disabled, TStrings* Items, bool Selected, Integer ACol, Integer ARow,
                               RudUvudLook::TControlStyle Style, Double Scale, bool Upward)
{
    const TControlLook& CL = *FControlLook;
    const bool Enabled = !(Disabled && !CL.NoDisabledCheckRadioLook && !CL.RadioAlwaysActive);
    const HDC DC = C->Handle();
    ::SetBkMode(DC, TRANSPARENT);
    // Unlike check boxes, the theme radio needs only XP, not common controls 6.
    if (Style == csTheme && !FCore.IsXP)
        Style = csClassic;
    const bool FrameStyle = Style == csClassic || Style == csFlat;
    const bool BitmapStyle = Style == csWinXP || Style == csZIV || Style == csGlyph;
    const AnsiString CellText = Index == -1 ? Cells(ACol, ARow) : AnsiString();
    if (Selected && ShowSelection() && FSel.SelectionTextColor != clNone)
        C->Font()->SetColor(FSel.SelectionTextColor);
    const Integer TextH = C->TextHeight("gh");
    const bool HasCaptions = Items && Items->Count() > 0;
    const Integer RSize = CL.RadioSize;
    // Frame styles scale RadioSize, with 2 more for flat: 13 at scale 1 gives 15. The other styles
    // use a fixed 16.
    const Integer S =
        FrameStyle ? static_cast<Integer>((RSize + (Style == csFlat ? 2 : 0)) * Scale) : GlyphSize;
    const Integer Step = FrameStyle ? RSize : GlyphSize;
    const Integer LineH = FrameStyle ? TextH : std::max<Integer>(GlyphSize, TextH);
    Integer CaptionWidths = 0;
    for (Integer I = 1; I <= Count; ++I) {
        const AnsiString Caption = Items && I - 1 < Items->Count() ? Items->Strings(I - 1) : AnsiString();
        const bool On = Index == -1 ? (Caption == CellText) : I == Index + 1;
        Integer X, Y, CX, CY;
        if (Horizontal) {
            // Horizontal items step by Step plus the caption widths before them: with Step 13 and
            // captions 8 wide, item 3 starts at R.Left + 2 + 26 + 16.
            X = R.Left + 2 + (I - 1) * Step + CaptionWidths;
            Y = R.Top + (R.Bottom - R.Top - S) / 2;
            CX = FrameStyle ? X + static_cast<Integer>(Scale * RSize) : X + GlyphSize;
            CY = R.Top + (R.Bottom - R.Top - TextH) / 2;
            CaptionWidths += C->TextWidth(Caption);
        } else {
            const Integer Offset = (I - 1) * LineH + 2;
            Y = Upward ? R.Top - Offset - S : R.Top + Offset;
            // Items without captions are centred in the cell horizontally.
            X = HasCaptions ? R.Left + 2 : R.Left + (R.Right - R.Left - S) / 2;
            CX = FrameStyle ? R.Left + static_cast<Integer>(Scale * (RSize + 4)) + 2
                            : R.Left + (BitmapStyle ? 18 : 20);
            CY = Y + (BitmapStyle ? 1 : 0);
        }
        switch (Style) {
        case csClassic:
        case csFlat:
            // The flat flag follows the look's control style rather than the Style passed in.
            FrameControl(C, TRect{X, Y, X + S, Y + S},
                         DFCS_BUTTONRADIO | (CL.ControlStyle == csFlat ? DFCS_FLAT : 0) |
                             (Enabled ? 0 : DFCS_INACTIVE) | (On ? DFCS_CHECKED : 0));
            break;
        case csBorland: {
            const TColor OldBrush = C->Brush()->Color();
            C->Brush()->SetColor(clBtnFace);
            C->Pen()->SetColor(clBtnFace);
            C->Polygon(
                {TPoint{X + 2, Y + 8}, TPoint{X + 8, Y + 2}, TPoint{X + 14, Y + 8}, TPoint{X + 8, Y + 14}});
            C->Pen()->SetColor(On ? clGray : clWhite);
            Line(C, X + 2, Y + 8, X + 8, Y + 14);
            C->Pen()->SetColor(On ? clWhite : clGray);
            Line(C, X + 8, Y + 2, X + 14, Y + 8);
            if (On) {
                C->Brush()->SetColor(CL.Color);
                C->Pen()->SetColor(CL.Color);
                C->Polygon({TPoint{X + 6, Y + 8}, TPoint{X + 8, Y + 6}, TPoint{X + 10, Y + 8},
                            TPoint{X + 8, Y + 10}});
            }
            C->Brush()->SetColor(OldBrush);
            break;
        }
        case csTheme:
            // When no theme draws the item, a classic 16-pixel radio frame is drawn instead.
            if (!DrawThemed(C, HandleAllocated() ? Handle() : nullptr, u"button", 2,
                            On ? (Enabled ? 5 : 8) : (Enabled ? 1 : 4), TRect{X, Y, X + 16, Y + 16}))
                FrameControl(C, TRect{X, Y, X + 16, Y + 16},
                             DFCS_BUTTONRADIO | (Enabled ? 0 : DFCS_INACTIVE) | (On ? DFCS_CHECKED : 0));
            break;
        case csWinXP:
            DrawResource(C, X, Y,
                         On ? (Enabled ? "DAERAD05" : "DAERAD07") : (Enabled ? "DAERAD06" : "DAERAD08"));
            break;
        case csZIV:
            DrawResource(C, X, Y,
                         On ? (Enabled ? "DAERAD01" : "DAERAD03") : (Enabled ? "DAERAD02" : "DAERAD04"));
            break;
        case csGlyph:
            DrawGlyph(C, X, Y, On ? CL.RadioOnGlyph() : CL.RadioOffGlyph());
            break;
        }
        if (!Caption.empty()) {
            // The canvas's own drawing above may have made the background opaque again.
            ::SetBkMode(DC, TRANSPARENT);
            ::TextOut(DC, CX, CY, Caption.c_str(), static_cast<int>(Caption.size()));
        }
    }
}

// ---- Background ----------------------------------------------------------------------------------

void TDidAririzEvar::DrawWallPaperFixed(const TRect& R)
{
    // The picture sits at the background's Left and Top; only its overlap with R is copied, and no
    // overlap draws nothing.
    TBitmap* B = FBackGround->Bitmap();
    if (!B || B->Empty())
        return;
    const TRect Pic{FBackGround->Left, FBackGround->Top, FBackGround->Left + B->Width(),
                    FBackGround->Top + B->Height()};
    const TRect O{std::max(Pic.Left, R.Left), std::max(Pic.Top, R.Top), std::min(Pic.Right, R.Right),
                  std::min(Pic.Bottom, R.Bottom)};
    if (O.Left >= O.Right || O.Top >= O.Bottom)
        return;
    ::SetBkMode(Canvas()->Handle(), TRANSPARENT);
    Canvas()->CopyRect(O, B->Canvas(),
                       TRect{O.Left - Pic.Left, O.Top - Pic.Top, O.Right - Pic.Left, O.Bottom - Pic.Top});
}

void TDidAririzEvar::DrawWallPaperTile(const TRect& R)
{
    TBitmap* B = FBackGround->Bitmap();
    if (!B || B->Empty())
        return;
    const Integer W = B->Width(), H = B->Height();
    // Tiling starts one pixel above and left of R; the last row and column of tiles are cut to R.
    for (Integer Y = R.Top - 1; Y < R.Bottom; Y += H)
        for (Integer X = R.Left - 1; X < R.Right; X += W) {
            const Integer CW = std::min(W, R.Right - X), CH = std::min(H, R.Bottom - Y);
            Canvas()->CopyRect(TRect{X, Y, X + CW, Y + CH}, B->Canvas(), TRect{0, 0, CW, CH});
        }
}

void TDidAririzEvar::PaintBackground()
{
    const TBackGround& BG = *FBackGround;
    TBitmap* B = BG.Bitmap();
    const bool Gradient = BG.Display == bdGradientHorz || BG.Display == bdGradientVert;
    // 1. and 2.
    const Integer LastCol = ColCount() - 1, LastRow = RowCount() - 1;
    // The background shows only when the last row or the last column is in view; a gradient
    // without ColorTo draws nothing.
    const bool RowsFit = TopRow() + VisibleRowCount() >= RowCount();
    const bool ColsFit = LeftCol() + VisibleColCount() >= ColCount();
    if (!RowsFit && !ColsFit)
        return;
    if (Gradient && BG.ColorTo == clNone)
        return;
    // 3. The area right of the last column and below the last row.
    const TRect Client = ClientRect();
    const Integer GW = GridLineWidth();
    // The cells of the last column and of the last row mark where the grid ends on screen.
    const TRect LastC = CellRect(LastCol, 0), LastR = CellRect(0, LastRow);
    HRGN Region = nullptr;
    auto Add = [&](const TRect& A) {
        HRGN Part = ::CreateRectRgn(A.Left, A.Top, A.Right, A.Bottom);
        if (!Region) {
            Region = Part;
            return;
        }
        ::CombineRgn(Region, Region, Part, RGN_OR);
        ::DeleteObject(Part);
    };
    // The strip right of the last column and the strip below the last row form the clip region;
    // with neither there is nothing to paint.
    if (LastC.Right > LastC.Left && LastC.Right + GW < Client.Right)
        Add(TRect{LastC.Right + GW, 0, Client.Right, Client.Bottom});
    if (LastR.Bottom > LastR.Top && LastR.Bottom + GW < Client.Bottom)
        Add(TRect{0, LastR.Bottom + GW, Client.Right, Client.Bottom});
    if (!Region)
        return;
    // 4.
    TRect PR = Client;
    // The painted area stops above a visible search footer, 32 pixels, and above the floating
    // footer.
    if (FSearchFooter->Visible())
        PR.Bottom -= 32;
    if (FFloatingFooter->Visible())
        PR.Bottom -= FFloatingFooter->Height();
    // 5.
    const HDC DC = Canvas()->Handle();
    ::SelectClipRgn(DC, Region);
    // Without a bitmap only a gradient is drawn. A bitmap not shown as tiles is placed once; tiles
    // are drawn unless the cells are bcFixed, and with bcNormal they start at the first non-fixed
    // cell.
    if (!B || B->Empty()) {
        if (Gradient)
            DrawGradient(Canvas(), BG.Color, BG.ColorTo, 128, PR, BG.Display == bdGradientHorz);
    } else if (BG.Display != bdTile) {
        DrawWallPaperFixed(PR);
    } else if (BG.Cells != bcFixed) {
        TRect T = PR;
        if (BG.Cells == bcNormal) {
            const TRect First = CellRect(FixedCols(), FixedRows());
            T.Left = First.Left;
            T.Top = First.Top;
        }
        T.Left += FPaint.XYOffset.X;
        T.Top += FPaint.XYOffset.Y;
        DrawWallPaperTile(T);
    }
    // 6.
    ::SelectClipRgn(DC, nullptr);
    ::DeleteObject(Region);
}
