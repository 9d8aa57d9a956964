// Input of the grid: the message switch, keyboard navigation, mouse selection, sizing and moving
// of rows and columns, the auto-scroll timer and the scroll bars.

#include "platform/forms/Grids.h"

#include <algorithm>

// ---- Messages ------------------------------------------------------------------------------------

void TCustomGrid::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_HSCROLL:
        // An lParam of 0 means the message comes from the window's own scroll bars rather than
        // from a scroll bar control.
        if (Message.LParam == 0) {
            WMHScroll(Message);
            return;
        }
        break;
    case WM_VSCROLL:
        if (Message.LParam == 0) {
            WMVScroll(Message);
            return;
        }
        break;
    case WM_GETDLGCODE:
        WMGetDlgCode(Message);
        return;
    case WM_SETCURSOR:
        // wParam is the window under the cursor; only the grid's own window gets the sizing
        // cursors, not the editor.
        if (reinterpret_cast<HWND>(Message.WParam) == FHandle) {
            WMSetCursor(Message);
            return;
        }
        break;
    case WM_TIMER:
        WMTimer(Message);
        return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        WMCancelMode(Message);
        return;
    case WM_SETFOCUS:
        WMSetFocus(Message);
        return;
    case WM_KILLFOCUS:
        WMKillFocus(Message);
        return;
    case WM_SIZE:
        // The base handling runs first, so the new size is in place before the scroll range and
        // editor are updated.
        TCustomControl::WndProc(Message);
        WMSize(Message);
        return;
    case WM_CHAR:
        WMChar(Message);
        return;
    case CM_WANTSPECIALKEY:
        CMWantSpecialKey(Message);
        return;
    case CM_FONTCHANGED:
        CMFontChanged(Message);
        return;
    case WM_ERASEBKGND:
        // Paint covers every pixel of the client area.
        Message.Result = 1;
        return;
    default:
        break;
    }
    TCustomControl::WndProc(Message);
}

void TCustomGrid::WMHScroll(TMessage& Message)
{
    // The low word is the scroll code; the high word is the thumb position, read as signed 16-bit.
    ModifyScrollBar(SB_HORZ, LOWORD(Message.WParam), static_cast<SmallInt>(HIWORD(Message.WParam)));
    Message.Result = 0;
}

void TCustomGrid::WMVScroll(TMessage& Message)
{
    ModifyScrollBar(SB_VERT, LOWORD(Message.WParam), static_cast<SmallInt>(HIWORD(Message.WParam)));
    Message.Result = 0;
}

void TCustomGrid::WMGetDlgCode(TMessage& Message)
{
    // Arrows are always wanted; Tab and typed characters only when single cells are selected.
    Message.Result = DLGC_WANTARROWS;
    if (!FOptions.Contains(goRowSelect)) {
        if (FOptions.Contains(goTabs))
            Message.Result |= DLGC_WANTTAB;
        if (FOptions.Contains(goEditing))
            Message.Result |= DLGC_WANTCHARS;
    }
}

void TCustomGrid::WMSetCursor(TMessage& Message)
{
    TGridState State = gsNormal;
    // Over the client area in the normal state, the cursor is tested against the sizing zones;
    // during a drag FGridState alone picks the cursor, so it keeps the split shape off the line.
    if (LOWORD(Message.LParam) == HTCLIENT && FGridState == gsNormal) {
        POINT P{};
        GetCursorPos(&P);
        const TPoint C = ScreenToClient(TPoint{P.X, P.Y});
        TGridDrawInfo Info;
        CalcDrawInfo(Info);
        Integer Index = 0, Pos = 0, Ofs = 0;
        CalcSizingState(C.X, C.Y, State, Index, Pos, Ofs, Info);
    }
    TCursor Cur = crDefault;
    if (State == gsRowSizing || FGridState == gsRowSizing)
        Cur = crVSplit;
    else if (State == gsColSizing || FGridState == gsColSizing)
        Cur = crHSplit;
    // Without Screen, or away from any line, the message goes to the default handling.
    if (Cur != crDefault && Screen) {
        ::SetCursor(Screen->Cursors(Cur));
        Message.Result = 1;
        return;
    }
    TCustomControl::WndProc(Message);
}

void TCustomGrid::StartScrollTimer()
{
    if (HandleAllocated() && IsWindow(FHandle)) {
        // A 60 ms tick; FTimerActive records that KillTimer is needed.
        SetTimer(FHandle, GridScrollTimerId, 60, nullptr);
        FTimerActive = true;
    }
}

void TCustomGrid::StopScrollTimer()
{
    if (FTimerActive && HandleAllocated() && IsWindow(FHandle))
        KillTimer(FHandle, GridScrollTimerId);
    // The flag is cleared even when the window is already gone.
    FTimerActive = false;
}

// While the mouse selects or moves outside the cells, each tick scrolls one cell towards it.
// Other timers of the window (a grid built on this one runs its own) are not the grid's: they go
// on to the control's handling.
void TCustomGrid::WMTimer(TMessage& Message)
{
    if (Message.WParam != GridScrollTimerId) {
        TCustomControl::WndProc(Message);
        return;
    }
    // Ticks in other states do nothing; the timer is not stopped here.
    if (FGridState != gsSelecting && FGridState != gsRowMoving && FGridState != gsColMoving)
        return;
    POINT P{};
    GetCursorPos(&P);
    const TPoint Pt = ScreenToClient(TPoint{P.X, P.Y});
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    const TGridCoord CellHit = CalcCoordFromPoint(Pt.X, Pt.Y, Info);
    switch (FGridState) {
    case gsColMoving:
        MoveAndScroll(Pt.X, CellHit.X, Info, Info.Horz, SB_HORZ);
        break;
    case gsRowMoving:
        MoveAndScroll(Pt.Y, CellHit.Y, Info, Info.Vert, SB_VERT);
        break;
    case gsSelecting: {
        TGridCoord NewAnchor = FAnchor;
        // The anchor moves one cell per tick and stops at the first scrollable or last cell: with
        // FFixedCols 1 and anchor column 1, it no longer moves left.
        if (Pt.X < Info.Horz.FixedBoundary) {
            if (FAnchor.X > FFixedCols)
                --NewAnchor.X;
        } else if (Pt.X > Info.Horz.FullVisBoundary) {
            if (FAnchor.X < FColCount - 1)
                ++NewAnchor.X;
        }
        if (Pt.Y < Info.Vert.FixedBoundary) {
            if (FAnchor.Y > FFixedRows)
                --NewAnchor.Y;
        } else if (Pt.Y > Info.Vert.FullVisBoundary) {
            if (FAnchor.Y < FRowCount - 1)
                ++NewAnchor.Y;
        }
        // An unchanged anchor at a grid edge is not moved again.
        if (!(NewAnchor == FAnchor))
            MoveAnchor(NewAnchor);
        break;
    }
    default:
        break;
    }
}

void TCustomGrid::WMCancelMode(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    // DrawSizingLine and DrawMove toggle their marks, so one more call erases what is still on
    // screen; no size or position is applied.
    if (FGridState == gsRowSizing || FGridState == gsColSizing) {
        TGridDrawInfo Info;
        CalcDrawInfo(Info);
        DrawSizingLine(Info);
    } else if ((FGridState == gsRowMoving || FGridState == gsColMoving) && FMoveDrawn) {
        DrawMove();
    }
    StopScrollTimer();
    FMoveDrawn = false;
    FGridState = gsNormal;
}

void TCustomGrid::WMSetFocus(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    // wParam is the window losing the focus; when that is the editor, as when Hide hands the focus
    // back, the repaint and UpdateEdit are skipped.
    if (!FInplaceEdit || !FInplaceEdit->HandleAllocated() ||
        reinterpret_cast<HWND>(Message.WParam) != FInplaceEdit->FHandle) {
        InvalidateRect(Selection());
        InvalidateCell(FCurrent.X, FCurrent.Y);
        UpdateEdit();
    }
}

void TCustomGrid::WMKillFocus(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    InvalidateRect(Selection());
    InvalidateCell(FCurrent.X, FCurrent.Y);
    // wParam is the window gaining the focus; focus going into the editor keeps it, anywhere else
    // HideEdit writes back and hides while FEditorMode stays set, so WMSetFocus reopens the editor
    // on return.
    if (FInplaceEdit &&
        (!FInplaceEdit->HandleAllocated() || reinterpret_cast<HWND>(Message.WParam) != FInplaceEdit->FHandle))
        HideEdit();
}

void TCustomGrid::WMSize(TMessage&)
{
    // A resize changes how many cells fit, so the scroll range is recalculated and the editor is
    // moved to its cell's new rectangle.
    UpdateScrollRange();
    InvalidateGrid();
    UpdateEdit();
}

void TCustomGrid::Resize()
{
    TCustomControl::Resize();
}

// Typing a character with goEditing opens the editor with that character. The character goes
// the control's usual way first (dialog characters, the form's key preview, KeyPress and
// OnKeyPress may change or eat it); what is left is typed into the editor.
void TCustomGrid::WMChar(TMessage& Message)
{
    const WideChar Ch = static_cast<WideChar>(Message.WParam);
    // Without goEditing, and for control characters other than Backspace or for DEL (127), the
    // character takes the normal route.
    if (!FOptions.Contains(goEditing) || !((Ch == 8 || Ch >= 32) && Ch != 127)) {
        TCustomControl::WndProc(Message);
        return;
    }
    // A non-zero result from CN_CHAR ends the character here.
    if (Perform(CN_CHAR, Message.WParam, Message.LParam) != 0)
        return;
    Message.Result = 0;
    if (DoKeyPress(Message))
        return;
    // wParam is read again because KeyPress or OnKeyPress may have changed it, for example 'a' to
    // 'A', or turned it into a control character that must not open the editor.
    const WideChar Left = static_cast<WideChar>(Message.WParam);
    if ((Left == 8 || Left >= 32) && Left != 127)
        EditorRequested(TEditorRequest::Char, Left);
}

// Special keys follow the dialog codes: Enter and Esc reach the grid only when the form does not
// take them as dialog keys (a default or cancel button).
void TCustomGrid::CMWantSpecialKey(TMessage& Message)
{
    TCustomControl::WndProc(Message);
}

void TCustomGrid::CMFontChanged(TMessage& Message)
{
    // The editor is given the grid's font before the base handling runs.
    if (FInplaceEdit)
        FInplaceEdit->Font()->Assign(Font());
    TCustomControl::WndProc(Message);
}

void TCustomGrid::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // CS_DBLCLKS is needed for Windows to send the double clicks MouseDown sees as ssDouble; the
    // class style is assigned, replacing what the base set.
    Params.Style |= WS_TABSTOP;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        Params.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        Params.Style |= WS_HSCROLL;
    Params.WindowClass.style = CS_DBLCLKS;
    if (FBorderStyle == bsSingle) {
        // A sunken edge with Ctl3D, otherwise a flat border.
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

void TCustomGrid::CreateWnd()
{
    TCustomControl::CreateWnd();
    // The scroll range can be set only once the window exists.
    UpdateScrollRange();
}

void TCustomGrid::DoEnter()
{
    TCustomControl::DoEnter();
}

void TCustomGrid::DoExit()
{
    TCustomControl::DoExit();
    // Leaving the grid closes the editor and keeps what was typed; with goAlwaysShowEditor
    // WMKillFocus still writes back through HideEdit.
    if (!FOptions.Contains(goAlwaysShowEditor))
        EditorEndRequested(true);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    bool Result = TCustomControl::DoMouseWheelDown(Shift, MousePos);
    // If no handler took the wheel, the grid goes one row down, stopping at the last row, and
    // reports it handled even there.
    if (!Result) {
        if (FCurrent.Y < FRowCount - 1)
            SetRow(FCurrent.Y + 1);
        Result = true;
    }
    return Result;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    bool Result = TCustomControl::DoMouseWheelUp(Shift, MousePos);
    if (!Result) {
        // One row up, stopping at the first row that is not fixed.
        if (FCurrent.Y > FFixedRows)
            SetRow(FCurrent.Y - 1);
        Result = true;
    }
    return Result;
}

// ---- Keyboard ------------------------------------------------------------------------------------

bool TCustomGrid::CanGridAcceptKey(Word, TShiftState)
{
    // Every key is accepted here; a refused key is zeroed in KeyDown before any navigation.
    return true;
}

void TCustomGrid::KeyDown(Word& Key, TShiftState Shift)
{
    // The base handling fires OnKeyDown, which may zero the key.
    TCustomControl::KeyDown(Key, Shift);
    if (!CanGridAcceptKey(Key, Shift))
        Key = 0;
    if (Key == 0)
        return;

    // Esc while editing goes back to the text of the cell.
    if (Key == VK_ESCAPE) {
        if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible()) {
            // The editor is reloaded from the cell and Modified cleared, so a later hide writes
            // nothing; the editor stays open.
            FInplaceEdit->UpdateContents();
            FInplaceEdit->SetModified(false);
            FInplaceEdit->SelectAll();
        }
        return;
    }

    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    // A page is the distance to the last fully visible cell, at least 1: with FTopLeft.Y 5 and
    // LastFullVisibleCell 14, PageHeight is 9.
    const Integer PageWidth = std::max(1, Info.Horz.LastFullVisibleCell - FTopLeft.X);
    const Integer PageHeight = std::max(1, Info.Vert.LastFullVisibleCell - FTopLeft.Y);
    const bool RowSelect = FOptions.Contains(goRowSelect);
    TGridCoord NewTopLeft = FTopLeft;
    TGridCoord NewCurrent = FCurrent;

    // With Ctrl, Up and Down scroll without moving the current cell, Left and Right jump a page,
    // PgUp and PgDn go to the top or bottom visible row, and Home and End go to the corners.
    if (Shift.Contains(ssCtrl)) {
        switch (Key) {
        case VK_UP:
            --NewTopLeft.Y;
            break;
        case VK_DOWN:
            ++NewTopLeft.Y;
            break;
        case VK_LEFT:
            if (!RowSelect) {
                NewCurrent.X -= PageWidth;
                NewTopLeft.X -= PageWidth;
            }
            break;
        case VK_RIGHT:
            if (!RowSelect) {
                NewCurrent.X += PageWidth;
                NewTopLeft.X += PageWidth;
            }
            break;
        case VK_PRIOR:
            NewCurrent.Y = FTopLeft.Y;
            break;
        case VK_NEXT:
            NewCurrent.Y = Info.Vert.LastFullVisibleCell;
            break;
        case VK_HOME:
            NewCurrent.X = FFixedCols;
            NewCurrent.Y = FFixedRows;
            break;
        case VK_END:
            NewCurrent.X = FColCount - 1;
            NewCurrent.Y = FRowCount - 1;
            break;
        default:
            break;
        }
    } else {
        switch (Key) {
        case VK_UP:
            --NewCurrent.Y;
            break;
        case VK_DOWN:
            ++NewCurrent.Y;
            break;
        case VK_LEFT:
            // With row select the whole row is current, so Left and Right scroll instead.
            if (RowSelect)
                --NewTopLeft.X;
            else
                --NewCurrent.X;
            break;
        case VK_RIGHT:
            if (RowSelect)
                ++NewTopLeft.X;
            else
                ++NewCurrent.X;
            break;
        case VK_NEXT:
            NewCurrent.Y += PageHeight;
            NewTopLeft.Y += PageHeight;
            break;
        case VK_PRIOR:
            NewCurrent.Y -= PageHeight;
            NewTopLeft.Y -= PageHeight;
            break;
        case VK_HOME:
            if (RowSelect)
                NewTopLeft.X = FFixedCols;
            else
                NewCurrent.X = FFixedCols;
            break;
        case VK_END:
            if (RowSelect)
                NewTopLeft.X = CalcMaxTopLeft({FColCount - 1, 0}, Info).X;
            else
                NewCurrent.X = FColCount - 1;
            break;
        case VK_TAB:
            // Tab wraps: with 5 columns and 1 fixed, Shift+Tab from column 1 goes to column 4 of
            // the previous row, and from the first row to the last row.
            if (!Shift.Contains(ssAlt) && !RowSelect && FOptions.Contains(goTabs)) {
                if (Shift.Contains(ssShift)) {
                    if (--NewCurrent.X < FFixedCols) {
                        NewCurrent.X = FColCount - 1;
                        if (--NewCurrent.Y < FFixedRows)
                            NewCurrent.Y = FRowCount - 1;
                    }
                    // Shift is cleared so MoveCurrent below gets the same flag as a plain Tab.
                    Shift = TShiftState{};
                } else if (++NewCurrent.X >= FColCount) {
                    NewCurrent.X = FFixedCols;
                    if (++NewCurrent.Y >= FRowCount)
                        NewCurrent.Y = FFixedRows;
                }
            }
            break;
        case VK_F2:
            // F2 opens the editor; NewCurrent is unchanged, so nothing moves below.
            EditorRequested(TEditorRequest::F2, 0);
            break;
        default:
            break;
        }
    }
    const TGridCoord Max = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, Info);
    // The upper bound is raised to the fixed count when no cell scrolls, because std::clamp needs
    // low at most high: FColCount 1 with FFixedCols 1 gives 1 for both bounds.
    NewTopLeft.X = std::clamp(NewTopLeft.X, FFixedCols, std::max(FFixedCols, Max.X));
    NewTopLeft.Y = std::clamp(NewTopLeft.Y, FFixedRows, std::max(FFixedRows, Max.Y));
    NewCurrent.X = std::clamp(NewCurrent.X, FFixedCols, std::max(FFixedCols, FColCount - 1));
    NewCurrent.Y = std::clamp(NewCurrent.Y, FFixedRows, std::max(FFixedRows, FRowCount - 1));
    // The current cell moves first: when SelectCell refuses it, the view stays too (a page key
    // must not scroll to a page whose cell was refused).
    const bool CellMoves = !(NewCurrent == FCurrent);
    // When MoveCurrent reports failure, the key has no further effect.
    if (CellMoves && !MoveCurrent(NewCurrent.X, NewCurrent.Y, !Shift.Contains(ssShift), false))
        return;
    if (!(NewTopLeft == FTopLeft))
        MoveTopLeft(NewTopLeft.X, NewTopLeft.Y);
    if (CellMoves) {
        // After the view moves, ClampInView brings the new cell into view; then the editor follows
        // it.
        ClampInView(FCurrent);
        UpdateEdit();
        Click();
    }
}

void TCustomGrid::KeyPress(WideChar& Key)
{
    TCustomControl::KeyPress(Key);
    // Enter opens the editor, or closes it and keeps what was typed.
    if (Key == u'\r' && !FOptions.Contains(goAlwaysShowEditor)) {
        if (FEditorMode)
            EditorEndRequested(false);
        else
            EditorRequested(TEditorRequest::Enter, 0);
        Key = 0;
    }
}

void TCustomGrid::KeyUp(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyUp(Key, Shift);
}

// ---- Mouse ---------------------------------------------------------------------------------------

void TCustomGrid::CalcSizingState(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                                  Integer& SizingOfs, TGridDrawInfo& FixedInfo)
{
    State = gsNormal;
    Index = -1;
    // The sizing zone around each line is at least 7 pixels wide, centred on the line.
    auto AxisState = [&](const TGridAxis& Sizes, const TGridAxisDrawInfo& Axis, Integer Pos,
                         TGridState NewState) {
        // With a 1-pixel line, Range is 7 and Back 3, so a line at 100 hits for positions 97 to
        // 104.
        Integer Range = Axis.EffectiveLineWidth, Back = 0;
        if (Range < 7) {
            Range = 7;
            Back = (Range - Axis.EffectiveLineWidth) / 2;
        }
        Integer Line = 0;
        auto Test = [&](Integer I) {
            Line += Sizes.Size(I);
            // Lines beyond the drawn grid cannot be grabbed.
            if (Line > Axis.GridBoundary)
                return true;
            if (Pos >= Line - Back && Pos <= Line - Back + Range) {
                State = NewState;
                SizingPos = Line;
                // SizingOfs keeps the distance between the mouse and the line, so the line does
                // not jump when the drag starts.
                SizingOfs = Line - Pos;
                Index = I;
                return true;
            }
            Line += Axis.EffectiveLineWidth;
            return false;
        };
        // Fixed cells are tested first, then scrolled cells from FirstGridCell, so cells scrolled
        // out of view are skipped.
        for (Integer I = 0; I < Axis.FixedCellCount; ++I)
            if (Test(I))
                return;
        for (Integer I = Axis.FirstGridCell; I < Axis.GridCellCount; ++I)
            if (Test(I))
                return;
    };
    if (!FOptions.Contains(goColSizing) && !FOptions.Contains(goRowSizing))
        return;
    // Columns are sized by grabbing lines in the fixed rows, rows by grabbing lines in the fixed
    // columns.
    if (X > FixedInfo.Horz.FixedBoundary && FOptions.Contains(goColSizing)) {
        if (Y >= FixedInfo.Vert.FixedBoundary)
            return;
        AxisState(FCols, FixedInfo.Horz, X, gsColSizing);
    } else if (Y > FixedInfo.Vert.FixedBoundary && FOptions.Contains(goRowSizing)) {
        if (X >= FixedInfo.Horz.FixedBoundary)
            return;
        AxisState(FRows, FixedInfo.Vert, Y, gsRowSizing);
    }
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // A click takes the focus unless the editor has it; if the grid still does not become the
    // active control, capture is released and the click ignored.
    if (!ComponentState().Contains(csDesigning) && (CanFocus() || !GetParentForm(this))) {
        if (!Focused() &&
            !(FInplaceEdit && FInplaceEdit->HandleAllocated() && GetFocus() == FInplaceEdit->FHandle))
            SetFocus();
        if (!IsActiveControl()) {
            SetMouseCapture(false);
            return;
        }
    }
    if (Button == mbLeft && Shift.Contains(ssDouble)) {
        // The double click itself was announced by the control's message handling.
    } else if (Button == mbLeft) {
        TGridDrawInfo Info;
        CalcDrawInfo(Info);
        // A press near a sizing line starts sizing instead of selecting.
        CalcSizingState(X, Y, FGridState, FSizingIndex, FSizingPos, FSizingOfs, Info);
        if (FGridState != gsNormal) {
            DrawSizingLine(Info);
            TCustomControl::MouseDown(Button, Shift, X, Y);
            return;
        }
        const TGridCoord CellHit = CalcCoordFromPoint(X, Y, Info);
        if (CellHit.X >= FFixedCols && CellHit.Y >= FFixedRows) {
            // With goEditing a click on the current cell requests the editor and a click elsewhere
            // moves there, with no drag selection; without it a drag selection starts, and Shift
            // extends it through the anchor.
            if (FOptions.Contains(goEditing)) {
                if (CellHit == FCurrent)
                    EditorRequested(TEditorRequest::Click, 0);
                else {
                    MoveCurrent(CellHit.X, CellHit.Y, true, true);
                    UpdateEdit();
                }
                Click();
            } else {
                FGridState = gsSelecting;
                StartScrollTimer();
                if (Shift.Contains(ssShift))
                    MoveAnchor(CellHit);
                else
                    MoveCurrent(CellHit.X, CellHit.Y, true, true);
            }
        } else if (FOptions.Contains(goRowMoving) && CellHit.X >= 0 && CellHit.X < FFixedCols &&
                   CellHit.Y >= FFixedRows) {
            // Dragging in a fixed column moves that row; FMovePos follows the mouse, and Update
            // paints pending areas first so they do not cover the toggled mark.
            FMoveIndex = CellHit.Y;
            FMovePos = FMoveIndex;
            FGridState = gsRowMoving;
            Update();
            DrawMove();
            FMoveDrawn = true;
            StartScrollTimer();
        } else if (FOptions.Contains(goColMoving) && CellHit.Y >= 0 && CellHit.Y < FFixedRows &&
                   CellHit.X >= FFixedCols) {
            FMoveIndex = CellHit.X;
            FMovePos = FMoveIndex;
            FGridState = gsColMoving;
            Update();
            DrawMove();
            FMoveDrawn = true;
            StartScrollTimer();
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MoveAndScroll(Integer Mouse, Integer CellHit, TGridDrawInfo& DrawInfo,
                                TGridAxisDrawInfo& Axis, int ScrollBar)
{
    // Nothing happens on the same cell, or at the first or last movable cell when the mouse is
    // past it.
    if (CellHit == FMovePos || (FMovePos == Axis.FixedCellCount && Mouse < Axis.FixedBoundary) ||
        (FMovePos == Axis.GridCellCount - 1 && Mouse > Axis.GridBoundary))
        return;
    // The old mark is erased before any scroll, which would move it.
    if (FMoveDrawn)
        DrawMove();
    // Beyond the fixed area the view scrolls back one line unless the first cell is already
    // reached; past the visible cells it scrolls only once the mark is on the last fully visible
    // cell.
    if (Mouse < Axis.FixedBoundary) {
        if (FMovePos > Axis.FixedCellCount) {
            ModifyScrollBar(ScrollBar, SB_LINEUP, 0);
            Update();
            CalcDrawInfo(DrawInfo);
        }
        CellHit = Axis.FirstGridCell;
    } else if (Mouse >= Axis.FullVisBoundary) {
        if (FMovePos == Axis.LastFullVisibleCell && FMovePos < Axis.GridCellCount - 1) {
            ModifyScrollBar(ScrollBar, SB_LINEDOWN, 0);
            Update();
            CalcDrawInfo(DrawInfo);
        }
        CellHit = Axis.LastFullVisibleCell;
    } else if (CellHit < 0) {
        // Off every cell the mark stays where it is.
        CellHit = FMovePos;
    }
    // Only scrollable cells become the target.
    if (CellHit >= Axis.FixedCellCount && CellHit < Axis.GridCellCount)
        FMovePos = CellHit;
    DrawMove();
    FMoveDrawn = true;
}

void TCustomGrid::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    switch (FGridState) {
    case gsSelecting:
    case gsColMoving:
    case gsRowMoving: {
        const TGridCoord CellHit = CalcCoordFromPoint(X, Y, Info);
        if (FGridState == gsSelecting) {
            if (CellHit.X >= FFixedCols && CellHit.Y >= FFixedRows &&
                CellHit.X <= Info.Horz.LastFullVisibleCell + 1 &&
                CellHit.Y <= Info.Vert.LastFullVisibleCell + 1 && !(CellHit == FAnchor))
                MoveAnchor(CellHit);
        } else if (FGridState == gsColMoving) {
            MoveAndScroll(X, CellHit.X, Info, Info.Horz, SB_HORZ);
        } else {
            MoveAndScroll(Y, CellHit.Y, Info, Info.Vert, SB_VERT);
        }
        break;
    }
    case gsRowSizing:
    case gsColSizing:
        DrawSizingLine(Info); // off at the old place
        // The mouse position plus the offset kept from the press.
        FSizingPos = (FGridState == gsRowSizing ? Y : X) + FSizingOfs;
        DrawSizingLine(Info); // on at the new one
        break;
    default:
        break;
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // Whatever happens below, the grid leaves its mouse state.
    struct Reset {
        TCustomGrid* G;
        // The destructor resets the state on every path, including exceptions thrown below.
        ~Reset()
        {
            G->FGridState = gsNormal;
            G->FMoveDrawn = false;
        }
    } ResetState{this};

    switch (FGridState) {
    case gsSelecting:
        // A last MouseMove brings the anchor to the release point.
        MouseMove(Shift, X, Y);
        StopScrollTimer();
        UpdateEdit();
        Click();
        break;
    case gsRowSizing:
    case gsColSizing: {
        TGridDrawInfo Info;
        CalcDrawInfo(Info);
        // Erases the last sizing line.
        DrawSizingLine(Info);
        const bool Cols = FGridState == gsColSizing;
        const TGridAxis& Sizes = Cols ? FCols : FRows;
        const TGridAxisDrawInfo& Axis = Cols ? Info.Horz : Info.Vert;
        // Start of the item being sized, where the line started from.
        Int64 Start;
        // A fixed item starts at its own offset; a scrolled one is shifted by the fixed area:
        // FixedBoundary 65, Offset of the item 400 and of FirstGridCell 260 give Start 205, and
        // FSizingPos 280 gives NewSize 75.
        if (FSizingIndex < Axis.FixedCellCount)
            Start = Sizes.Offset(FSizingIndex);
        else
            Start = Int64(Axis.FixedBoundary) + Sizes.Offset(FSizingIndex) - Sizes.Offset(Axis.FirstGridCell);
        const Integer NewSize = static_cast<Integer>(FSizingPos - Start);
        // Sizes of 1 or less are ignored and the old size stays.
        if (NewSize > 1 && FSizingIndex >= 0) {
            if (Cols)
                SetColWidths(FSizingIndex, NewSize);
            else
                SetRowHeights(FSizingIndex, NewSize);
        }
        break;
    }
    case gsColMoving:
    case gsRowMoving: {
        if (FMoveDrawn)
            DrawMove();
        StopScrollTimer();
        const bool Cols = FGridState == gsColMoving;
        // The state is normal before the move, so anything reached from MoveColumn or MoveRow sees
        // no drag in progress.
        FGridState = gsNormal;
        if (FMoveIndex != FMovePos) {
            if (Cols)
                MoveColumn(FMoveIndex, FMovePos);
            else
                MoveRow(FMoveIndex, FMovePos);
        }
        UpdateEdit();
        break;
    }
    default:
        UpdateEdit();
        break;
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}
