// RTF cells: loading a cell into a rich edit and back, and painting a cell's RTF through the
// grid's hidden rich edit.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/edit/GridPaintState.h"

#include "platform/rtl/Streams.h"
#include "platform/win/Gdi.h"
#include "platform/win/RichEdit.h"

#include <cmath>

namespace {

// The grid's own rich edits are created without a parent; they take the grid as their parent at
// their first use, since a rich edit loads, saves and formats through its window.
void Parented(TCustomRichEdit* RichEdit, TWinControl* Grid)
{
    // Only a rich edit that this grid owns and that has no parent yet is given the grid as parent;
    // any other rich edit is left as it is.
    if (!RichEdit->Parent() && RichEdit->Owner() == Grid)
        RichEdit->SetParent(Grid);
}

} // namespace

void TDidAririzEvar::CellToRich(Integer ACol, Integer ARow, TCustomRichEdit* RichEdit)
{
    if (!RichEdit)
        return;
    Parented(RichEdit, this);
    const AnsiString S = GetCellEx(ACol, ARow);
    // An empty cell clears the control instead of loading an empty stream.
    if (S.empty()) {
        RichEdit->Lines()->Clear();
        return;
    }
    TStringStream Stream(S);
    // The load reads from the stream's start, so the position is reset after the stream is filled.
    Stream.SetPosition(0);
    RichEdit->LoadFromStream(&Stream);
}

AnsiString TDidAririzEvar::RichToString(TCustomRichEdit* RichEdit)
{
    if (!RichEdit)
        return AnsiString();
    Parented(RichEdit, this);
    TStringStream Stream;
    RichEdit->SaveToStream(&Stream);
    return Stream.DataString();
}

void TDidAririzEvar::RichToCell(Integer ACol, Integer ARow, TCustomRichEdit* RichEdit)
{
    // A null rich edit makes RichToString return an empty string, so the cell is then cleared.
    SetCellEx(ACol, ARow, RichToString(RichEdit));
}

void TDidAririzEvar::RTFPaint(Integer ACol, Integer ARow, TRect ARect, TCanvas* Canvas)
{
    // Nothing is painted at design time, without a canvas or measuring edit, or before the grid
    // has a window.
    if (ComponentState().Contains(csDesigning) || !Canvas || !FRichMeasure)
        return;
    if (!HandleAllocated())
        return;
    // The shared measuring edit is loaded afresh for every painted cell.
    CellToRich(ACol, ARow, FRichMeasure);
    HDC DC = Canvas->Handle();

    // Selected cells take the selection's text colour (on screen only).
    const TGridRect Sel = Selection();
    // The focused current cell counts as unselected unless goDrawFocusSelected is set.
    const bool Current =
        ACol == Col() && ARow == Row() && Focused() && !Options().Contains(goDrawFocusSelected);
    bool Selected = ACol >= Sel.Left && ACol <= Sel.Right && ARow >= Sel.Top && ARow <= Sel.Bottom &&
                    !Current && !MouseActions()->DisjunctRowSelect();
    if (MouseActions()->DisjunctRowSelect() && RowMarkShown(TDisplRow(ARow)))
        Selected = true;
    if (MouseActions()->DisjunctColSelect() && GetColSelect(ACol))
        Selected = true;
    // Only a DC in MM_TEXT mode takes the selection colour, which recolours the first 65535
    // characters.
    if (Selected && !FPaint.SelectionRTFKeep && ::GetMapMode(DC) == MM_TEXT &&
        SelectionTextColor() != clNone) {
        FRichMeasure->SetSelStart(0);
        FRichMeasure->SetSelLength(65535);
        FRichMeasure->SelAttributes()->SetColor(SelectionTextColor());
    }

    // The rich edit lays out in twips (1440 per inch): at 96 dpi, a 96-pixel cell with no margin
    // gives 1440.
    POINT Corners[2] = {{ARect.Left, ARect.Top}, {ARect.Right, ARect.Bottom}};
    ::LPtoDP(DC, Corners, 2);
    const double ResX = ::GetDeviceCaps(DC, LOGPIXELSX), ResY = ::GetDeviceCaps(DC, LOGPIXELSY);
    POINT Margin{FPaint.XYOffset.X, FPaint.XYOffset.Y};
    ::DPtoLP(DC, &Margin, 1);
    // The margin is given at 96 dpi and scaled to the device: an offset of 2 at 192 dpi becomes 4.
    const double MX = Margin.X * ResX / 96.0, MY = Margin.Y * ResY / 96.0;
    const double W = Corners[1].X - Corners[0].X, H = Corners[1].Y - Corners[0].Y;
    FORMATRANGE FR;
    FR.hdc = DC;
    FR.hdcTarget = DC;
    FR.rc.Left = static_cast<LONG>(std::lround((Corners[0].X + MX) / ResX * 1440));
    FR.rc.Top = static_cast<LONG>(std::lround((Corners[0].Y + MY) / ResY * 1440));
    FR.rc.Right = FR.rc.Left + static_cast<LONG>(std::lround((W - 2 * MX) / ResX * 1440));
    FR.rc.Bottom = FR.rc.Top + static_cast<LONG>(std::lround((H - 2 * MY) / ResY * 1440));
    FR.rcPage = FR.rc;
    FR.chrg.cpMin = 0;
    // The range 0 to -1 formats the whole text.
    FR.chrg.cpMax = -1;

    // The rectangle is in device terms, so the DC is switched to MM_TEXT while rendering and
    // restored afterwards.
    const int OldMode = ::SetMapMode(DC, MM_TEXT);
    FRichMeasure->Perform(EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&FR));
    // A null FORMATRANGE frees the formatting information the control cached.
    FRichMeasure->Perform(EM_FORMATRANGE, 0, 0);
    ::SetMapMode(DC, OldMode);
}
