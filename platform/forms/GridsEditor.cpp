// The in-place editor and the grid's side of its protocol: the editor is made on first need,
// loaded from the current cell when shown there, and writes back through SetEditText only when
// it is hidden (Enter, moving to another cell, leaving the grid) and its text was modified, so
// that Esc can go back to the cell's text.

#include "platform/forms/Grids.h"
#include "platform/rtl/Guards.h"
#include "platform/win/StdControls.h"

#include <algorithm>

// ---- The grid's side ----------------------------------------------------------------------------

bool TCustomGrid::CanEditShow()
{
    return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && FEditorMode &&
           !ComponentState().Contains(csDesigning) && HandleAllocated() && IsWindow(FHandle) &&
           (FOptions.Contains(goAlwaysShowEditor) || IsActiveControl());
}

bool TCustomGrid::CanEditModify()
{
    // FCanEditModify is set by UpdateEdit's Load from the editor: an editor whose MaxLength reads
    // -1 after loading makes the cell read-only. Then KeyDown, KeyPress and WndProc drop every key
    // or message that would change the text.
    return FCanEditModify;
}

bool TCustomGrid::CanEditAcceptKey(WideChar)
{
    // Every character is accepted here; for a printable character refused by this, the editor's
    // KeyPress drops the key and beeps.
    return true;
}

TInplaceEdit* TCustomGrid::CreateEditor()
{
    // UpdateEdit calls this only when no editor exists yet, then sets its grid and parent and
    // makes its window.
    return New<TInplaceEdit>(this);
}

AnsiString TCustomGrid::GetEditText(Integer, Integer)
{
    // UpdateContents reads the editor's text from this for the current cell; an empty string is
    // the default.
    return AnsiString();
}

// UpdateText calls this with the editor's text only when that text was modified; by default the
// text is discarded.
void TCustomGrid::SetEditText(Integer, Integer, const AnsiString&) {}

AnsiString TCustomGrid::GetEditMask(Integer, Integer)
{
    // UpdateContents sets the mask from this before it sets the text.
    return AnsiString();
}

Integer TCustomGrid::GetEditLimit()
{
    // The limit becomes the editor's MaxLength; a MaxLength of -1 makes FCanEditModify false.
    return 0;
}

void TCustomGrid::SetEditorMode(bool Value)
{
    if (!Value) {
        // Turning the mode off writes back modified text through HideEdit before hiding.
        HideEditor();
        return;
    }
    ShowEditor();
    // Load leaves the whole text selected; Deselect collapses that selection, so F2 keeps the text
    // instead of letting the next key replace it.
    if (FInplaceEdit && FEditorMode)
        FInplaceEdit->Deselect();
}

void TCustomGrid::ShowEditor()
{
    // With editing off or whole rows selected, FEditorMode is left as it was and nothing is shown.
    if (!FOptions.Contains(goEditing) || FOptions.Contains(goRowSelect))
        return;
    // The flag must be set before UpdateEdit, because CanEditShow requires FEditorMode.
    FEditorMode = true;
    UpdateEdit();
}

void TCustomGrid::HideEditor()
{
    FEditorMode = false;
    HideEdit();
}

void TCustomGrid::ShowEditorChar(WideChar Ch)
{
    ShowEditor();
    // CanEditShow can refuse, for instance when the grid is not the active control; the character
    // is then not typed anywhere.
    if (FInplaceEdit && FInplaceEdit->HandleAllocated() && FInplaceEdit->Visible()) {
        // The flag tells the editor's WndProc and KeyPress that the grid's KeyPress has already
        // seen this character; the guard clears it even if Perform throws.
        FCharToEditor = true;
        TScopeExit Sent([this] { FCharToEditor = false; });
        FInplaceEdit->Perform(WM_CHAR, Ch, 0);
    }
}

void TCustomGrid::InvalidateEditor()
{
    // With -1 the stored cell differs from FCurrent, so UpdateEdit reloads the editor; HideEdit
    // inside it finds -1 and writes nothing, so pending edits are dropped.
    FInplaceCol = -1;
    FInplaceRow = -1;
    UpdateEdit();
}

void TCustomGrid::UpdateText()
{
    // Text is written only when the editor belongs to a cell and was modified.
    if (FInplaceEdit && FInplaceCol != -1 && FInplaceRow != -1 && FInplaceEdit->HandleAllocated() &&
        FInplaceEdit->Modified()) {
        const Integer C = FInplaceCol, R = FInplaceRow;
        const AnsiString Text = FInplaceEdit->Text();
        // Modified is cleared before SetEditText, so a nested UpdateText reached from SetEditText
        // finds nothing to write.
        FInplaceEdit->SetModified(false);
        SetEditText(C, R, Text);
    }
}

void TCustomGrid::HideEdit()
{
    if (!FInplaceEdit)
        return;
    // The cell is copied before the guard resets it to -1, so EditorHidden still gets the cell
    // that was shown.
    const Integer C = FInplaceCol, R = FInplaceRow;
    const bool Shown = C != -1 && R != -1 && FInplaceEdit->Visible();
    {
        // The guard runs after UpdateText, while the cell is still known, and runs even if
        // SetEditText throws, so the editor is never left visible for a stale cell.
        TScopeExit Hidden([this] {
            FInplaceCol = -1;
            FInplaceRow = -1;
            FInplaceEdit->Hide();
        });
        UpdateText();
    }
    if (Shown)
        EditorHidden(C, R);
}

void TCustomGrid::EditorRequested(TEditorRequest How, WideChar Ch)
{
    // F2 goes through SetEditorMode so the caret ends up without a selection; Char types the
    // character; Enter and Click only show the editor.
    switch (How) {
    case TEditorRequest::F2:
        SetEditorMode(true);
        break;
    case TEditorRequest::Char:
        ShowEditorChar(Ch);
        break;
    default:
        ShowEditor();
        break;
    }
}

void TCustomGrid::EditorEndRequested(bool)
{
    // The flag is ignored: Enter and leaving the grid both keep what was typed.
    HideEditor();
}

void TCustomGrid::UpdateEdit()
{
    if (!CanEditShow())
        return;
    // Load ties the editor to the current cell, reads its mask, text and limit, and selects
    // everything so that typing replaces the text.
    auto Load = [this] {
        FInplaceCol = FCurrent.X;
        FInplaceRow = FCurrent.Y;
        FInplaceEdit->UpdateContents();
        FCanEditModify = FInplaceEdit->MaxLength() != -1;
        FInplaceEdit->SelectAll();
    };
    if (!FInplaceEdit) {
        FInplaceEdit = CreateEditor();
        FInplaceEdit->SetGrid(this);
        FInplaceEdit->SetParent(this);
        // The window exists before Load, so text and selection go into a real edit control.
        FInplaceEdit->HandleNeeded();
        Load();
    } else if (FCurrent.X != FInplaceCol || FCurrent.Y != FInplaceRow) {
        // On another cell, HideEdit first writes back the old cell's modified text.
        HideEdit();
        Load();
    }
    // Checked again because SetEditText and EditorHidden above may change the grid; for an
    // unchanged cell this only moves the editor, for example after a scroll or resize.
    if (CanEditShow())
        FInplaceEdit->Move(CellRect(FCurrent.X, FCurrent.Y));
}

// ---- TInplaceEdit --------------------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner)
{
    // Hidden and out of the tab order; the grid shows it and moves the focus to it.
    FVisible = false;
    FTabStop = false;
    FParentCtl3D = false;
    FCtl3D = false;
    FControlStyle.Exclude(csSetCaption);
    // The cell gives the size; the editor has no frame of its own.
    SetAutoSize(false);
    SetBorderStyle(bsNone);
    // FGrid stays null for any other owner, and the key handlers then behave as a plain masked
    // edit.
    if (auto* G = dynamic_cast<TCustomGrid*>(AOwner))
        FGrid = G;
}

void TInplaceEdit::CreateParams(TCreateParams& Params)
{
    TCustomMaskEdit::CreateParams(Params);
    // EM_SETRECTNP in BoundsChanged works only on a multiline edit control.
    Params.Style |= ES_MULTILINE;
    Params.Style &= ~(WS_BORDER | WS_TABSTOP);
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TInplaceEdit::Deselect()
{
    if (HandleAllocated())
        SendMessage(FHandle, EM_SETSEL, 0x7FFFFFFF, -1);
}

void TInplaceEdit::UpdateContents()
{
    if (!FGrid)
        return;
    // The text is cleared before the new mask is set, so the previous cell's text is never fitted
    // to this cell's mask; Modified is cleared after all SetText calls.
    SetText(AnsiString());
    SetEditMask(FGrid->GetEditMask(FGrid->Col(), FGrid->Row()));
    SetText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
    SetMaxLength(FGrid->GetEditLimit());
    SetModified(false);
}

bool TInplaceEdit::PosEqual(const TRect& Rect) const
{
    return BoundsRect() == Rect;
}

void TInplaceEdit::Move(const TRect& Loc)
{
    // Move repaints the editor; UpdateLoc only repositions it.
    InternalMove(Loc, true);
}

void TInplaceEdit::UpdateLoc(const TRect& Loc)
{
    InternalMove(Loc, false);
}

void TInplaceEdit::InternalMove(const TRect& Loc, bool Redraw)
{
    // An empty or inverted rectangle, such as Left 100 and Right 100 for a cell scrolled out,
    // hides the editor.
    if (Loc.Right <= Loc.Left || Loc.Bottom <= Loc.Top) {
        Hide();
        return;
    }
    HandleNeeded();
    SetBounds(Loc.Left, Loc.Top, Loc.Width(), Loc.Height());
    if (!FVisible)
        SetVisible(true);
    BringToFront();
    BoundsChanged();
    if (Redraw)
        Invalidate();
    // When the grid has the focus, it passes to the editor so typing lands in the text.
    if (FGrid && FGrid->HandleAllocated() && GetFocus() == FGrid->FHandle)
        ::SetFocus(FHandle);
}

void TInplaceEdit::BoundsChanged()
{
    if (!HandleAllocated())
        return;
    // The text is inset 2 pixels on the left, top and right: a 64 by 20 editor gives {2,2,62,20};
    // std::max keeps Right at least Left when the width is below 4.
    RECT R{2, 2, std::max(2, FWidth - 2), FHeight};
    SendMessage(FHandle, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&R));
    // EM_SETRECTNP does not redraw, and the caret is scrolled back into the new rectangle.
    SendMessage(FHandle, EM_SCROLLCARET, 0, 0);
}

void TInplaceEdit::Hide()
{
    if (!FVisible)
        return;
    // Focus is tested before hiding, because the hidden window loses it; it is then handed to the
    // grid so the keyboard stays there.
    const bool HadFocus = HandleAllocated() && GetFocus() == FHandle;
    Invalidate();
    SetVisible(false);
    if (HadFocus && FGrid && FGrid->HandleAllocated())
        ::SetFocus(FGrid->FHandle);
}

void TInplaceEdit::SetFocus()
{
    if (HandleAllocated() && IsWindowVisible(FHandle))
        ::SetFocus(FHandle);
}

void TInplaceEdit::Invalidate()
{
    TCustomMaskEdit::Invalidate();
    // The grid paints the cell under the editor, so that area of the grid is invalidated too.
    if (FGrid && FGrid->HandleAllocated() && IsWindow(FGrid->FHandle)) {
        RECT R{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
        ::InvalidateRect(FGrid->FHandle, &R, FALSE);
    }
}

// Keys that move between cells go to the grid; the others edit the text.
void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift)
{
    if (!FGrid) {
        TCustomMaskEdit::KeyDown(Key, Shift);
        return;
    }
    // The grid runs its navigation, and the zeroed key keeps the edit control from acting on it.
    auto SendToParent = [&] {
        FGrid->KeyDown(Key, Shift);
        Key = 0;
    };
    auto ParentEvent = [&] {
        if (FGrid->OnKeyDown)
            FGrid->OnKeyDown(FGrid, Key, Shift);
    };
    // With goAlwaysShowEditor, arrows and Home/End leave the cell once the caret is already at
    // that end of the text.
    const bool ForwardMovement = FGrid->Options().Contains(goAlwaysShowEditor);
    auto Selection = [&](DWORD& Start, DWORD& End) {
        SendMessage(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    };
    auto TextLen = [&] { return static_cast<DWORD>(GetWindowTextLength(FHandle)); };
    auto LeftSide = [&] {
        DWORD S = 0, E = 0;
        Selection(S, E);
        // For "abc": selection 0..0 or 0..3 counts as the left side, 1..1 does not.
        return S == 0 && (E == 0 || E == TextLen());
    };
    auto RightSide = [&] {
        DWORD S = 0, E = 0;
        Selection(S, E);
        const DWORD L = TextLen();
        // For "abc": caret 3..3 or selection 0..3 counts as the right side.
        return (S == 0 || S == L) && E == L;
    };
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
        SendToParent();
        break;
    case VK_INSERT:
        // Plain Insert goes to the grid; Shift+Insert pastes, so it is dropped on a read-only
        // cell.
        if (Shift.Empty())
            SendToParent();
        else if (Shift == TShiftState{ssShift} && !FGrid->CanEditModify())
            Key = 0;
        break;
    case VK_LEFT:
    case VK_HOME:
        if (ForwardMovement && LeftSide())
            SendToParent();
        break;
    case VK_RIGHT:
    case VK_END:
        if (ForwardMovement && RightSide())
            SendToParent();
        break;
    case VK_F2:
        ParentEvent();
        // If OnKeyDown left F2 unchanged, the selection collapses and the masked edit's handling
        // is skipped.
        if (Key == VK_F2) {
            Deselect();
            return;
        }
        break;
    case VK_TAB:
        // The grid moves on Tab only with goTabs; Alt+Tab stays with the editor.
        if (!Shift.Contains(ssAlt))
            SendToParent();
        break;
    case VK_DELETE:
        // Ctrl+Delete goes to the grid; plain Delete is dropped on a read-only cell.
        if (Shift.Contains(ssCtrl))
            SendToParent();
        else if (!FGrid->CanEditModify())
            Key = 0;
        break;
    default:
        break;
    }
    if (Key != 0) {
        // Keys the editor keeps reach the grid's OnKeyDown, which may zero them.
        ParentEvent();
        // The masked edit's own keys (Delete blanks a position of the mask), then OnKeyDown.
        if (Key != 0)
            TCustomMaskEdit::KeyDown(Key, Shift);
    }
}

void TInplaceEdit::KeyPress(WideChar& Key)
{
    if (!FGrid) {
        TCustomMaskEdit::KeyPress(Key);
        return;
    }
    // A character that opened the editor has been through the grid's key press already.
    if (!FGrid->FCharToEditor)
        FGrid->KeyPress(Key);
    // A refused printable character is dropped with a beep.
    if (Key >= 32 && !FGrid->CanEditAcceptKey(Key)) {
        Key = 0;
        MessageBeep(0);
    }
    switch (Key) {
    // Tab and Esc were handled as keys in KeyDown; the characters are eaten so they are not typed.
    case 9:
    case 27:
        Key = 0;
        break;
    // Without goAlwaysShowEditor the grid's KeyPress above has already eaten Enter, so this toggle
    // between all selected and no selection runs only with that option; Enter is eaten so the
    // multiline edit adds no line break.
    case u'\r': {
        DWORD S = 0, E = 0;
        SendMessage(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
        if (S == 0 && E == static_cast<DWORD>(GetWindowTextLength(FHandle)))
            Deselect();
        else
            SelectAll();
        Key = 0;
        break;
    }
    case 8:
    // Backspace, Ctrl+V and Ctrl+X change the text, so they are dropped on a read-only cell.
    case 22:
    case 24:
        if (!FGrid->CanEditModify())
            Key = 0;
        break;
    default:
        if (Key >= 32 && !FGrid->CanEditModify())
            Key = 0;
        break;
    }
    // OnKeyPress, then the mask: a character the mask refuses at the caret is dropped.
    if (Key != 0)
        TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::KeyUp(Word& Key, TShiftState Shift)
{
    // Key releases are reported to the grid.
    if (FGrid)
        FGrid->KeyUp(Key, Shift);
}

void TInplaceEdit::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CHAR:
        // The character that opened the editor: the form and the grid have seen it, the
        // editor's own key press (mask, editability) and the window's typing remain.
        if (FGrid && FGrid->FCharToEditor) {
            WideChar Key = static_cast<WideChar>(Message.WParam);
            // KeyPress can change or eat the character; the flag is cleared right away so later
            // typing takes the normal route through TCustomMaskEdit::WndProc.
            KeyPress(Key);
            FGrid->FCharToEditor = false;
            if (Key == 0)
                return;
            Message.WParam = Key;
            // DefaultHandler types the character without running KeyPress a second time.
            DefaultHandler(Message);
            return;
        }
        break;
    case WM_GETDLGCODE:
        TCustomMaskEdit::WndProc(Message);
        // Arrows always stay in the editor; Tab stays only with goTabs, where it moves to the next
        // cell.
        Message.Result |= DLGC_WANTARROWS;
        if (FGrid && FGrid->Options().Contains(goTabs))
            Message.Result |= DLGC_WANTTAB;
        return;
    case WM_SETFOCUS:
        // The form sees the grid as its focused control while the editor has the focus.
        if (TCustomForm* Form = GetParentForm(this))
            if (FGrid && !Form->SetFocusedControl(FGrid))
                return;
        DefaultHandler(Message);
        return;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
        // Paste, cut, clear and undo are dropped on a read-only cell.
        if (FGrid && !FGrid->CanEditModify())
            return;
        break;
    default:
        break;
    }
    TCustomMaskEdit::WndProc(Message);
}
