// Scroll bars and scrolling: the bars the grid offers, the flat bars of the common controls, the
// proportional thumbs, scroll hints, the scroll messages (with the cell scroll bar and the search
// footer), drag scrolling, and the small look setters kept with this code.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridScrollState.h"
#include "RudUvud/edit/GridPaintState.h"

#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/Conversions.h"
#include "platform/win/CommCtrl.h"
#include "platform/win/UxTheme.h"

#include <cmath>

namespace {

// The module holding the flat scroll bar functions. It is only looked up by handle and never
// loaded here, so while the process has not loaded it, every flat bar call below finds no function
// and does nothing.
constexpr const char* CommonControlsModule = "comctl32.dll";

// A function of the common controls module, looked up at call time; null when the module or
// the function is missing.
template <class F> F* CommonControlsFunction(const char* Name)
{
    // GetModuleHandle takes no reference and loads nothing, so each call looks the module and the
    // function up afresh.
    HMODULE M = ::GetModuleHandle(CommonControlsModule);
    return M ? reinterpret_cast<F*>(::GetProcAddress(M, Name)) : nullptr;
}

// True for the two styles that show a horizontal bar; HasVertical below is its mirror, and ssBoth
// counts for both.
bool HasHorizontal(TScrollStyle S)
{
    return S == ssHorizontal || S == ssBoth;
}

bool HasVertical(TScrollStyle S)
{
    return S == ssVertical || S == ssBoth;
}

// Nearest integer, ties to even.
Integer RoundEven(double V)
{
    // nearbyint uses the current rounding mode, which by default rounds to nearest with ties to
    // even: 2.5 gives 2, 3.5 gives 4, 63.5 gives 64.
    return static_cast<Integer>(std::nearbyint(V));
}

} // namespace

// ---- Properties ------------------------------------------------------------------------------------

TScrollStyle TDidAririzEvar::GetScrollBarsEx() const
{
    return FScroll.ScrollBars;
}

// The style is kept here as well, because the flat bar code (FlatShowScrollBar, UpdateVScrollBar,
// UpdateHScrollBar, UpdateHScroller) reads it from FScroll, not from the base grid.
void TDidAririzEvar::SetScrollBarsEx(TScrollStyle Value)
{
    FScroll.ScrollBars = Value;
    TBaseGrid::SetScrollBars(Value);
}

void TDidAririzEvar::SetScrollType(TScrollType Value)
{
    if (FScroll.ScrollType != Value) {
        FScroll.ScrollType = Value;
        // Flat and Encarta both need the common controls' flat bars; every other type takes them
        // down again.
        if (Value == ssFlat || Value == ssEncarta) {
            FlatInit();
            FlatUpdate();
        } else {
            FlatDone();
        }
    }
    // Runs even when the type did not change; after FlatDone the flag is false, so
    // FlatSetScrollProp returns at once and this has no effect.
    UpdateType();
}

TColor TDidAririzEvar::ScrollColor() const
{
    return FScroll.ScrollColor;
}

void TDidAririzEvar::SetScrollColor(TColor Value)
{
    // Setting clNone leaves the bars with the last colour they were given, because UpdateColor
    // skips that value.
    FScroll.ScrollColor = Value;
    UpdateColor();
}

void TDidAririzEvar::SetScrollWidth(Integer Value)
{
    // One width serves both bars: the vertical bar's width and the horizontal bar's height.
    FScroll.ScrollWidth = Value;
    UpdateWidth();
}

bool TDidAririzEvar::ScrollProportional() const
{
    return FScroll.ScrollProportional;
}

void TDidAririzEvar::SetScrollProportional(bool Value)
{
    const bool Was = FScroll.ScrollProportional;
    FScroll.ScrollProportional = Value;
    // Switched off, the window bars lose the page the proportional thumbs gave them.
    if (Was && !Value && HandleAllocated()) {
        // A page of 0 on both window bars takes away the proportional thumb; UpdateScrollRange
        // then sets the ranges again.
        SCROLLINFO Si;
        Si.fMask = SIF_PAGE;
        Si.nPage = 0;
        ::SetScrollInfo(Handle(), SB_VERT, &Si, TRUE);
        ::SetScrollInfo(Handle(), SB_HORZ, &Si, TRUE);
        UpdateScrollRange();
    }
}

bool TDidAririzEvar::ScrollSynch() const
{
    return FScroll.ScrollSynch;
}

void TDidAririzEvar::SetScrollSynch(bool Value)
{
    // When set, WMHScroll and WMVScroll move the view while the thumb is still being dragged, not
    // only when it is let go.
    FScroll.ScrollSynch = Value;
}

TScrollHintType TDidAririzEvar::ScrollHints() const
{
    return FScroll.ScrollHints;
}

void TDidAririzEvar::SetScrollHints(TScrollHintType Value)
{
    // WMHScroll and WMVScroll read this to decide for which bar ShowScrollHint runs.
    FScroll.ScrollHints = Value;
}

TColor TDidAririzEvar::HintColor() const
{
    return FCore.HintColor;
}

void TDidAririzEvar::SetHintColor(TColor Value)
{
    // Not applied to the hint window here; ShowScrollHint gives it the colour each time it shows.
    FCore.HintColor = Value;
}

void TDidAririzEvar::SetDragScrollOptions(TDragScrollOptions* Value)
{
    // The grid keeps its own options object; Assign copies margins, delays and Active into it, and
    // a source of any other type leaves it as it was.
    FDragScrollOptions->Assign(Value);
}

bool TDidAririzEvar::FlatSBInit() const
{
    // True only after InitializeFlatSB was found and called; every flat setter checks it first.
    return FScroll.FFlatSBInit;
}

bool TDidAririzEvar::ScrollHintShown() const
{
    return FScroll.FScrollHintShown;
}

void TDidAririzEvar::SetZooming(bool Value)
{
    // While set, UpdateVScroller and UpdateHScroller leave both bars as they are.
    FScroll.FZooming = Value;
}

// ---- Flat scroll bars ------------------------------------------------------------------------------

void TDidAririzEvar::FlatInit()
{
    if (!HandleAllocated())
        return;
    // Without the module loaded, the flag keeps whatever it held before.
    if (!::GetModuleHandle(CommonControlsModule))
        return;
    auto* Init = CommonControlsFunction<BOOL(HWND)>("InitializeFlatSB");
    // The flag records that the function was found, not what it returned.
    FScroll.FFlatSBInit = Init != nullptr;
    if (Init)
        Init(Handle());
}

void TDidAririzEvar::FlatDone()
{
    // Cleared before the handle check, so the flat setters stop even when there is no window to
    // uninitialize.
    FScroll.FFlatSBInit = false;
    if (!HandleAllocated())
        return;
    if (auto* Done = CommonControlsFunction<HRESULT(HWND)>("UninitializeFlatSB"))
        Done(Handle());
}

Integer TDidAririzEvar::FlatSetScrollInfo(int Bar, SCROLLINFO& ScrollInfo, bool Redraw)
{
    // This does not check FFlatSBInit: it returns 0 when the function or the handle is missing,
    // else the function's result. UpdateVScrollBar and UpdateHScrollBar check the flag before
    // calling it.
    auto* Set = CommonControlsFunction<int(HWND, int, SCROLLINFO*, BOOL)>("FlatSB_SetScrollInfo");
    if (!Set || !HandleAllocated())
        return 0;
    return Set(Handle(), Bar, &ScrollInfo, Redraw ? TRUE : FALSE);
}

void TDidAririzEvar::FlatSetScrollProp(Integer Index, Integer NewValue, bool Redraw)
{
    if (!FScroll.FFlatSBInit || !HandleAllocated())
        return;
    if (auto* Set = CommonControlsFunction<BOOL(HWND, UINT, LONG_PTR, BOOL)>("FlatSB_SetScrollProp"))
        Set(Handle(), static_cast<UINT>(Index), static_cast<LONG_PTR>(NewValue), Redraw ? TRUE : FALSE);
}

void TDidAririzEvar::FlatShowScrollBar(int Bar, bool Show)
{
    if (!FScroll.FFlatSBInit || !HandleAllocated())
        return;
    // A bar that ScrollBars does not include is left as it is, neither shown nor hidden.
    if (Bar == SB_HORZ && !HasHorizontal(FScroll.ScrollBars))
        return;
    if (Bar == SB_VERT && !HasVertical(FScroll.ScrollBars))
        return;
    if (auto* ShowBar = CommonControlsFunction<BOOL(HWND, int, BOOL)>("FlatSB_ShowScrollBar"))
        ShowBar(Handle(), Bar, Show ? TRUE : FALSE);
}

void TDidAririzEvar::UpdateType()
{
    // Flat and Encarta map to their own flat bar modes; every other type maps to the regular mode.
    // The same mode goes to both bars.
    const Integer Mode = FScroll.ScrollType == ssFlat      ? FSB_FLAT_MODE
                         : FScroll.ScrollType == ssEncarta ? FSB_ENCARTA_MODE
                                                           : FSB_REGULAR_MODE;
    FlatSetScrollProp(WSB_PROP_VSTYLE, Mode, true);
    FlatSetScrollProp(WSB_PROP_HSTYLE, Mode, true);
}

void TDidAririzEvar::UpdateColor()
{
    // clNone means no colour of its own: the bars keep their background.
    if (FScroll.ScrollColor == clNone)
        return;
    FlatSetScrollProp(WSB_PROP_VBKGCOLOR, static_cast<Integer>(FScroll.ScrollColor), true);
    FlatSetScrollProp(WSB_PROP_HBKGCOLOR, static_cast<Integer>(FScroll.ScrollColor), true);
}

void TDidAririzEvar::UpdateWidth()
{
    FlatSetScrollProp(WSB_PROP_CXVSCROLL, FScroll.ScrollWidth, true);
    FlatSetScrollProp(WSB_PROP_CYHSCROLL, FScroll.ScrollWidth, true);
}

void TDidAririzEvar::FlatUpdate()
{
    UpdateType();
    UpdateColor();
    UpdateWidth();
    // The vertical bar shows only when rows lie beyond the view. Example: 20 rows, 1 fixed and 15
    // visible give 16 < 20, so the bar is shown and synced; with 19 visible it is hidden.
    if (VisibleRowCount() + FixedRows() < RowCount()) {
        FlatShowScrollBar(SB_VERT, true);
        UpdateVScrollBar();
    } else {
        FlatShowScrollBar(SB_VERT, false);
    }
    if (VisibleColCount() + FixedCols() < ColCount()) {
        FlatShowScrollBar(SB_HORZ, true);
        UpdateHScrollBar();
    } else {
        FlatShowScrollBar(SB_HORZ, false);
    }
}

void TDidAririzEvar::UpdateVScrollBar()
{
    if (!HasVertical(FScroll.ScrollBars) || !FScroll.FFlatSBInit || !HandleAllocated())
        return;
    SCROLLINFO Si;
    // The flat bar is given the window bar's range, page and position, so it mirrors whatever the
    // base grid or the proportional thumbs last set there.
    Si.fMask = SIF_ALL;
    ::GetScrollInfo(Handle(), SB_VERT, &Si);
    FlatSetScrollInfo(SB_VERT, Si, true);
}

void TDidAririzEvar::UpdateHScrollBar()
{
    if (!HasHorizontal(FScroll.ScrollBars) || !FScroll.FFlatSBInit || !HandleAllocated())
        return;
    SCROLLINFO Si;
    Si.fMask = SIF_ALL;
    ::GetScrollInfo(Handle(), SB_HORZ, &Si);
    FlatSetScrollInfo(SB_HORZ, Si, true);
}

// ---- Proportional thumbs ---------------------------------------------------------------------------
//
// The thumb of a bar on the 0..127 scale is as long as the share of the scrollable extent that
// the client shows: with Ratio = shown / total, the range is (Ratio + 127) / (1 - Ratio) and the
// page is the range less 126, so that the positions stay 0..127. The sums of row heights and
// column widths come from the size tables' running sums.

void TDidAririzEvar::UpdateVScroller()
{
    // Skipped while loading or designing, when thumbs are not proportional, while zooming, or
    // without a window.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning) ||
        !FScroll.ScrollProportional || FScroll.FZooming || !HandleAllocated())
        return;
    SCROLLINFO Si{};
    Si.cbSize = sizeof(SCROLLINFO);
    Si.fMask = SIF_ALL;
    ::GetScrollInfo(Handle(), SB_VERT, &Si);
    const Int64 L = GridLineWidth();
    const TGridAxis& Rows = RowAxis();
    const Int64 FR = FixedRows(), RC = RowCount(), Top = TopRow();
    // The fixed rows' height with their lines: one line on top, plus each fixed row's height and
    // one line. Example: L = 1 and two fixed rows of 20 give 1 + 40 + 2 = 43.
    const Int64 FixedH = L + Rows.Offset(static_cast<Integer>(FR)) + FR * L;
    const Int64 Total =
        L + Rows.Offset(static_cast<Integer>(RC)) - Rows.Offset(static_cast<Integer>(FR)) + (RC - FR) * L;
    const Int64 Above =
        L + Rows.Offset(static_cast<Integer>(Top)) - Rows.Offset(static_cast<Integer>(FR)) + (Top - FR) * L;
    // No scrollable rows and no grid lines: nothing to divide by.
    if (Total == 0)
        return;
    const float Ratio = static_cast<float>(Height() - FixedH) / static_cast<float>(Total);
    // With nearly everything shown, the thumb is left as the window bar had it.
    if (Ratio >= 0.9999f)
        return;
    // Example: Ratio 0.5 gives Max = 127.5 / 0.5 = 255 and a page of 129, so positions run 0..127
    // and the thumb fills about half the bar.
    const float Max = (Ratio + 127.0f) / (1.0f - Ratio);
    // When the rows fit in the client height, the thumb goes to the end, 127.
    const float Pos =
        Total > Height() ? static_cast<float>(Above) / static_cast<float>(Total - Height()) * 128.0f : 127.0f;
    Si.nMax = static_cast<int>(std::trunc(Max));
    Si.nPage = static_cast<UINT>(Si.nMax - 126);
    Si.nPos = static_cast<int>(std::trunc(Pos));
    ::SetScrollInfo(Handle(), SB_VERT, &Si, TRUE);
    UpdateVScrollBar();
}

void TDidAririzEvar::UpdateHScroller()
{
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning) ||
        !FScroll.ScrollProportional || FScroll.FZooming || !HandleAllocated())
        return;
    SCROLLINFO Si{};
    Si.cbSize = sizeof(SCROLLINFO);
    Si.fMask = SIF_ALL;
    ::GetScrollInfo(Handle(), SB_HORZ, &Si);
    const Int64 L = GridLineWidth();
    const TGridAxis& Cols = ColAxis();
    const Int64 FC = FixedCols(), CC = ColCount(), Left = LeftCol();
    const Int64 FixedW = L + Cols.Offset(static_cast<Integer>(FC)) + FC * L;
    const Int64 Total =
        L + Cols.Offset(static_cast<Integer>(CC)) - Cols.Offset(static_cast<Integer>(FC)) + (CC - FC) * L;
    const Int64 LeftW =
        L + Cols.Offset(static_cast<Integer>(Left)) - Cols.Offset(static_cast<Integer>(FC)) + (Left - FC) * L;
    // The width of every column, fixed ones included, without grid lines; used only to decide
    // whether the horizontal bar is hidden.
    const Int64 AllW = Cols.Offset(static_cast<Integer>(CC));
    // No scrollable columns and no grid lines: nothing to divide by.
    if (Total == 0)
        return;
    const float Ratio = static_cast<float>(Width() - FixedW) / static_cast<float>(Total);
    if (Ratio >= 0.9999f)
        return;
    const float Max = (Ratio + 127.0f) / (1.0f - Ratio);
    Si.nMax = static_cast<int>(std::trunc(Max));
    Si.nPage = static_cast<UINT>(Si.nMax - 126);
    // When the columns fit the width, the position stays the one read from the window bar.
    if (Total > Width())
        Si.nPos = static_cast<int>(
            std::trunc(static_cast<float>(LeftW) / static_cast<float>(Total - Width()) * 128.0f));
    ::SetScrollInfo(Handle(), SB_HORZ, &Si, TRUE);
    UpdateHScrollBar();
    const TScrollBarAlways A = FScroll.ScrollBarAlways;
    // Unless ScrollBarAlways asks for the horizontal bar, it is hidden when all columns fit the
    // width or ScrollBars has no horizontal bar.
    if (A != saHorz && A != saBoth && (AllW < Width() || !HasHorizontal(FScroll.ScrollBars)))
        ::ShowScrollBar(Handle(), SB_HORZ, FALSE);
}

// ---- Scroll messages -------------------------------------------------------------------------------

Integer TDidAririzEvar::ScrollPosToCell(Integer Pos, bool Horizontal)
{
    // Maps a 0..127 bar position to a cell, from the first scrollable one up to the last left
    // column or top row that still fills the view. Example: 100 rows, 20 visible, 1 fixed:
    // MulDiv(64, 79, 127) rounds 39.81 to 40, giving row 41; 127 gives row 80.
    if (Horizontal)
        return MulDiv(Pos, ColCount() - VisibleColCount() - FixedCols(), 127) + FixedCols();
    return MulDiv(Pos, RowCount() - VisibleRowCount() - FixedRows(), 127) + FixedRows();
}

void TDidAririzEvar::ShowScrollHint(TMessage& Message, bool Horizontal)
{
    const int Code = LOWORD(Message.WParam);
    // The end of any scroll takes the hint down; only thumb tracking shows or moves it.
    if (Code == SB_ENDSCROLL) {
        FScrollHintWindow->ReleaseHandle();
        FScroll.FScrollHintShown = false;
    }
    if (Code != SB_THUMBTRACK)
        return;
    // The position is read as a signed 16-bit value before it is mapped.
    const Integer N = ScrollPosToCell(static_cast<SmallInt>(HIWORD(Message.WParam)), Horizontal);
    AnsiString Text = AnsiString(Horizontal ? "Col : " : "Row : ") + IntToStr(N);
    // The handler may change Text, which is measured after it returns.
    if (OnScrollHint)
        OnScrollHint(this, N, Text);
    // The rectangle is measured with a maximum width of 100, then moved to the cursor, 10 pixels
    // to its right.
    TRect R = FScrollHintWindow->CalcHintRect(100, Text, nullptr);
    FScrollHintWindow->SetCaption(Text);
    FScrollHintWindow->SetColor(FCore.HintColor);
    POINT P{};
    ::GetCursorPos(&P);
    R.Left += P.X + 10;
    R.Right += P.X + 10;
    R.Top += P.Y;
    R.Bottom += P.Y;
    FScrollHintWindow->ActivateHint(R, Text);
    FScroll.FScrollHintShown = true;
}

bool TDidAririzEvar::CurrentCellHasCheckBox()
{
    // The check box cell types: after a scroll, WMHScroll and WMVScroll close the editor on any of
    // them.
    switch (GetCellType(Col(), Row())) {
    case ctCheckBox:
    case ctDataCheckBox:
    case ctVirtCheckBox:
    case ctRowCheckBox:
        return true;
    default:
        return false;
    }
}

void TDidAririzEvar::WMHScroll(TMessage& Message)
{
    // The hint is shown from the bar's own position, before it is rescaled for the flat bar.
    if (FScroll.ScrollHints == shHorizontal || FScroll.ScrollHints == shBoth)
        ShowScrollHint(Message, true);
    const int Code = LOWORD(Message.WParam);
    Integer Pos = static_cast<SmallInt>(HIWORD(Message.WParam));
    if (Code == SB_THUMBPOSITION && FScroll.FFlatSBInit && ColCount() > 0) {
        // The flat bar's thumb takes the share of the shown columns; its position is brought
        // back to the 0..127 scale. With every column shown there is no scale to bring it to.
        const Integer A = RoundEven(VisibleColCount() * 128.0 / ColCount());
        if (A < 128) {
            Pos = RoundEven(Pos * 127.0 / (128 - A));
            // WParam is rewritten too, so the base grid scrolls to the rescaled position.
            Message.WParam = MAKEWPARAM(Code, static_cast<WORD>(Pos));
        }
    }
    const Integer NewLeft = ScrollPosToCell(Pos, true);
    if (Code == SB_THUMBTRACK && FScroll.ScrollSynch)
        SetLeftCol(NewLeft);
    // With no fixed columns and the current column at or before the new left column, the pending
    // edit is committed before the base grid scrolls.
    if (FixedCols() == 0 && Col() <= NewLeft)
        CommitEdit();
    TBaseGrid::WndProc(Message);
    // Right to left with merged cells: the whole grid is repainted once the scroll ends.
    if (BiDiMode() == bdRightToLeft && Code == SB_ENDSCROLL && MergeCount() > 0)
        Invalidate();
    // The base grid has moved its window bars; the flat bars are given the new state.
    UpdateHScrollBar();
    UpdateVScrollBar();
    if (CurrentCellHasCheckBox())
        CloseEditor();
}

void TDidAririzEvar::WMVScroll(TMessage& Message)
{
    // At design time the base grid handles the message alone: no hints, no footer rules.
    if (ComponentState().Contains(csDesigning)) {
        TBaseGrid::WndProc(Message);
        return;
    }
    const int Code = LOWORD(Message.WParam);
    const Integer Pos = static_cast<SmallInt>(HIWORD(Message.WParam));
    // A message from the cell scroll bar carries its handle in LParam.
    if (FCellScrollBar && FCellScrollBar->HandleAllocated() &&
        reinterpret_cast<HWND>(Message.LParam) == FCellScrollBar->Handle()) {
        // The cell scroll bar: its position moves here, the cell it serves is repainted.
        TScrollBar* SB = FCellScrollBar;
        const Integer Old = SB->Position();
        switch (Code) {
        case SB_LINEUP:
            // A line moves the position by 1, a page by 10, and tracking sets the thumb's
            // position; every other code leaves it.
            SB->SetPosition(Old - 1);
            break;
        case SB_LINEDOWN:
            SB->SetPosition(Old + 1);
            break;
        case SB_PAGEUP:
            SB->SetPosition(Old - 10);
            break;
        case SB_PAGEDOWN:
            SB->SetPosition(Old + 10);
            break;
        case SB_THUMBTRACK:
            SB->SetPosition(Pos);
            break;
        default:
            break;
        }
        const TGridCoord C = FScroll.FCellScrollBarCell;
        // Result 1 and the early return keep the message from the base grid, so the grid itself
        // does not scroll.
        Message.Result = 1;
        // Only a changed position repaints, and only for a cell with no negative coordinate.
        if (SB->Position() != Old && C.X >= 0 && C.Y >= 0)
            RepaintRect(TRect{C.X, C.Y, C.X, C.Y});
        // The handler is called even when the position did not change.
        if (OnScrollCell)
            OnScrollCell(this, C.X, C.Y, SB->Position(), SB->Min(), SB->Max());
        return;
    }
    if (FScroll.ScrollHints == shVertical || FScroll.ScrollHints == shBoth)
        ShowScrollHint(Message, false);
    if (Code == SB_THUMBTRACK && FScroll.ScrollSynch)
        SetTopRow(ScrollPosToCell(Pos, false));
    const bool Footer = FSearchFooter->Visible();
    // With the search footer shown and the last row already above its panel, scrolling down stops
    // here, before the base grid sees the message.
    if ((Code == SB_ENDSCROLL || Code == SB_LINEDOWN) && Footer && IsScrolledToLastRow()) {
        // The last row shows above the search panel: no further down.
        Message.Result = 1;
        return;
    }
    TBaseGrid::WndProc(Message);
    // At the bottom position after a line up with the footer shown, the view goes one more row up.
    if (Code == SB_LINEUP && Footer && RowCount() - VisibleRowCount() == TopRow())
        SetTopRow(TopRow() - 1);
    // Once the top row has reached RowCount − VisibleRowCount, ScrollToLastRow moves on until the
    // last row clears the panel.
    if ((Code == SB_ENDSCROLL || Code == SB_LINEDOWN) && Footer && RowCount() - VisibleRowCount() == TopRow())
        ScrollToLastRow();
    UpdateVScrollBar();
    UpdateHScrollBar();
    if (CurrentCellHasCheckBox())
        CloseEditor();
}

void TDidAririzEvar::WMGetDlgCode(TMessage& Message)
{
    TBaseGrid::WMGetDlgCode(Message);
    // With AutoGotoWhenSorted on, or the grid not editable, the grid asks for WM_CHAR messages as
    // well.
    if (FNavigation->AutoGotoWhenSorted || !Options().Contains(goEditing))
        Message.Result |= DLGC_WANTCHARS;
}

bool TDidAririzEvar::ScrollWndProc(TMessage& Message)
{
    // Returns true when the message is fully handled here; false lets the caller pass it on.
    switch (Message.Msg) {
    case WM_HSCROLL:
        // A non-zero LParam comes from a child scroll bar control, which handles its own messages.
        if (Message.LParam != 0)
            return false;
        WMHScroll(Message);
        return true;
    case WM_VSCROLL:
        // The window's bar and the cell scroll bar; other child bars are their controls' own.
        if (Message.LParam != 0 && !(FCellScrollBar && FCellScrollBar->HandleAllocated() &&
                                     reinterpret_cast<HWND>(Message.LParam) == FCellScrollBar->Handle()))
            return false;
        WMVScroll(Message);
        return true;
    case WM_GETDLGCODE:
        WMGetDlgCode(Message);
        return true;
    case WM_PAINT:
        // The platform grid puts its own thumbs back whenever the view moves; the proportional
        // ones are put again before each paint.
        UpdateVScroller();
        UpdateHScroller();
        // False, so the paint goes on as usual after the thumbs are set.
        return false;
    default:
        return false;
    }
}

// ---- Search footer ----------------------------------------------------------------------------------

bool TDidAririzEvar::LastRowInView()
{
    // The platform grid's rectangle is empty for a cell out of view (the grid's own one places
    // such a cell at the origin).
    const TRect P = TStringGrid::CellRect(Col(), RowCount() - 1);
    // A non-empty rectangle means the last row is in view.
    return P.Bottom > P.Top;
}

bool TDidAririzEvar::IsScrolledToLastRow()
{
    if (!FSearchFooter->Visible())
        return false;
    // More than one row below the view means not at the end. Example: 100 rows, top row 70, 20
    // visible: 90 < 99.
    if (TopRow() + VisibleRowCount() < RowCount() - 1)
        return false;
    // A last row out of view is not above the panel.
    if (!LastRowInView())
        return false;
    const TRect R = CellRect(Col(), RowCount() - 1);
    // The last row's bottom must lie above the panel's top, with 2 pixels of slack.
    return R.Bottom < ClientRect().Bottom - FSearchPanel->Height() + 2;
}

void TDidAririzEvar::ScrollToLastRow()
{
    if (!FSearchFooter->Visible())
        return;
    for (;;) {
        const TRect R = CellRect(Col(), RowCount() - 1);
        // Stops once the last row is in view and its bottom clears the panel, with the same 2
        // pixels of slack.
        if (LastRowInView() && ClientRect().Bottom - FSearchPanel->Height() + 2 >= R.Bottom)
            break;
        // Guards against a current row or top row past the last row.
        if (Row() > RowCount() - 1 || TopRow() >= RowCount())
            break;
        const Integer Old = TopRow();
        SetTopRow(Old + 1);
        // The platform grid goes no further than the last row.
        if (TopRow() == Old)
            break;
    }
}

// ---- Drag scrolling ----------------------------------------------------------------------------------

TTimer* TDidAririzEvar::DragScrollTimer() const
{
    return FScroll.FDragScrollTimer;
}

TDragScrollDirection TDidAririzEvar::DragScrollDir() const
{
    return FScroll.FDragScrollDir;
}

void TDidAririzEvar::FreeDragTimer()
{
    // Does nothing when no timer runs, so every drag path can call it.
    if (TTimer* T = FScroll.FDragScrollTimer) {
        FScroll.FDragScrollTimer = nullptr;
        T->SetEnabled(false);
        T->Free();
    }
}

void TDidAririzEvar::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept)
{
    const TDragScrollOptions& O = *FDragScrollOptions;
    // Inactive drag scrolling: a timer left from earlier is freed, and the base grid handles the
    // drag.
    if (!O.Active) {
        FreeDragTimer();
        TBaseGrid::DragOver(Source, X, Y, State, Accept);
        return;
    }
    // Whether a direction was set before this call.
    const bool WasEmpty = FScroll.FDragScrollDir.Empty();
    // The direction is worked out afresh on every call from the pointer's position.
    FScroll.FDragScrollDir = TDragScrollDirection{};
    if (State == dsDragLeave) {
        FreeDragTimer();
    } else {
        TDragScrollDirection& D = FScroll.FDragScrollDir;
        // Example: height 300 and a bottom margin of 20: Y = 285 scrolls down. Up or down and left
        // or right can combine into a diagonal.
        if (Y < O.Margins.TopMargin)
            D += dsdUp;
        else if (Y > Height() - O.Margins.BottomMargin)
            D += dsdDown;
        if (X < O.Margins.LeftMargin)
            D += dsdLeft;
        else if (X > Width() - O.Margins.RightMargin)
            D += dsdRight;
        // No direction frees the timer; the first direction starts one.
        if (D.Empty()) {
            FreeDragTimer();
        } else if (!FScroll.FDragScrollTimer) {
            // The grid owns the timer, so it never outlives the grid.
            TTimer* T = New<TTimer>(this);
            // The first tick waits for the initial delay; DragTimerProc switches to the repeat
            // delay from then on.
            T->SetInterval(static_cast<Cardinal>(O.Delays.InitialDelay));
            T->OnTimer = [this](TObject* Sender) { DragTimerProc(Sender); };
            T->SetEnabled(true);
            FScroll.FDragScrollTimer = T;
        } else if (!WasEmpty) {
            FScroll.FDragScrollTimer->SetInterval(static_cast<Cardinal>(O.Delays.InitialDelay));
        }
    }
    TBaseGrid::DragOver(Source, X, Y, State, Accept);
}

void TDidAririzEvar::DragTimerProc(TObject*)
{
    TTimer* T = FScroll.FDragScrollTimer;
    if (!FDragScrollOptions->Active) {
        // Called from the timer's own event: it is stopped now and freed with the grid or by
        // the next drag.
        if (T) {
            T->SetEnabled(false);
            FScroll.FDragScrollTimer = nullptr;
        }
        return;
    }
    if (T)
        T->SetInterval(static_cast<Cardinal>(FDragScrollOptions->Delays.RepeatDelay));
    TDragScrollDirection Dir = FScroll.FDragScrollDir;
    if (OnDragScroll) {
        bool CanScroll = true;
        // The handler sees the position and direction and can stop this tick's scroll.
        OnDragScroll(this, TopRow(), LeftCol(), Dir, CanScroll);
        if (!CanScroll)
            return;
    }
    // Each tick moves at most one row and one column per direction, never above the first
    // scrollable row, before the first scrollable column, or past the last row or column that
    // still fills the view.
    if (Dir.Contains(dsdUp) && TopRow() > FixedRows())
        SetTopRow(TopRow() - 1);
    if (Dir.Contains(dsdDown) && TopRow() + VisibleRowCount() < RowCount())
        SetTopRow(TopRow() + 1);
    if (Dir.Contains(dsdLeft) && LeftCol() > FixedCols())
        SetLeftCol(LeftCol() - 1);
    if (Dir.Contains(dsdRight) && VisibleColCount() + LeftCol() < ColCount())
        SetLeftCol(LeftCol() + 1);
}

// ---- Cell scroll bar -----------------------------------------------------------------------------------

TGridCoord TDidAririzEvar::CellScrollBarCell() const
{
    return FScroll.FCellScrollBarCell;
}

void TDidAririzEvar::SetCellScrollBarCell(Integer ACol, Integer ARow)
{
    // Stored only; WMVScroll repaints this cell and passes it to OnScrollCell.
    FScroll.FCellScrollBarCell = TGridCoord{ACol, ARow};
}

// ---- Look setters ------------------------------------------------------------------------------------

bool TDidAririzEvar::ShowDesignHelper() const
{
    return FCore.ShowDesignHelper;
}

void TDidAririzEvar::SetShowDesignHelper(bool Value)
{
    // Repaints only when the value changes.
    if (FCore.ShowDesignHelper != Value) {
        FCore.ShowDesignHelper = Value;
        Invalidate();
    }
}

void TDidAririzEvar::SetShowModified(TShowModified* Value)
{
    // The grid keeps its own object; the value's settings are copied into it.
    FShowModified->Assign(Value);
}

void TDidAririzEvar::SetBalloon(TBalloonSettings* Value)
{
    FBalloon->Assign(Value);
}

void TDidAririzEvar::SetProgressAppearance(TGridProgressAppearance* Value)
{
    FProgressAppearance->Assign(Value);
}

void TDidAririzEvar::SetBackGround(TBackGround* Value)
{
    FBackGround->Assign(Value);
    Invalidate();
}

bool TDidAririzEvar::AutoThemeAdapt() const
{
    return FSearchFooter->AutoThemeAdapt();
}

void TDidAririzEvar::SetAutoThemeAdapt(bool Value)
{
    FSearchFooter->SetAutoThemeAdapt(Value);
    // Only switching it on adapts the colours at once; switching it off leaves them as they are.
    if (Value) {
        ThemeAdapt();
        Invalidate();
    }
}

TColor TDidAririzEvar::ActiveCellColorTo() const
{
    return FCore.ActiveCellColorTo;
}

void TDidAririzEvar::SetActiveCellColorTo(TColor Value)
{
    FCore.ActiveCellColorTo = Value;
    Invalidate();
}

void TDidAririzEvar::SetActiveCellFont(TFont* Value)
{
    FActiveCellFont->Assign(Value);
    Invalidate();
}

TPoint TDidAririzEvar::XYOffset() const
{
    return FPaint.XYOffset;
}

void TDidAririzEvar::SetXYOffset(TPoint Value)
{
    FPaint.XYOffset = Value;
    Invalidate();
}

void TDidAririzEvar::UpdateXYOffset(Integer X, Integer Y)
{
    // Unlike SetXYOffset, this stores the offset without repainting.
    FPaint.XYOffset = TPoint{X, Y};
}

// ---- Drag scroll options -------------------------------------------------------------------------------

void TDragScrollDelays::Assign(TPersistent* Source)
{
    // A source of any other type leaves the delays unchanged.
    if (auto* S = dynamic_cast<TDragScrollDelays*>(Source)) {
        InitialDelay = S->InitialDelay;
        RepeatDelay = S->RepeatDelay;
    }
}

void TDragScrollMargins::Assign(TPersistent* Source)
{
    if (auto* S = dynamic_cast<TDragScrollMargins*>(Source)) {
        TopMargin = S->TopMargin;
        BottomMargin = S->BottomMargin;
        LeftMargin = S->LeftMargin;
        RightMargin = S->RightMargin;
    }
}

void TDragScrollOptions::Assign(TPersistent* Source)
{
    if (auto* S = dynamic_cast<TDragScrollOptions*>(Source)) {
        // Margins and delays are copied through their own Assign, so a source whose type matches
        // copies every field.
        Margins.Assign(&S->Margins);
        Delays.Assign(&S->Delays);
        Active = S->Active;
    }
}
