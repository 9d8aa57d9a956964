// The key protocol and focus handling the grid's editor controls share: Esc restores the text
// the cell had, Enter, Tab and the vertical arrows commit and validate (a refusal keeps the
// editor open on the cell), Tab walks on, and losing the focus ends the edit. The protocol's
// steps are the editor kind's (TGridEditorKind::KeyDown and the answers it asks); a kind changes
// the steps it differs in.

#include "RudUvud/edit/GridEditors.h"

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/edit/GridEditState.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <cstdlib>

namespace grideditors {

TDidAririzEvar* GridOfOwner(TComponent* AOwner)
{
    auto* G = dynamic_cast<TDidAririzEvar*>(AOwner);
    if (!G)
        throw EInvalidCast("Invalid class typecast");
    return G;
}

bool ListState(TWinControl* Control)
{
    auto* Cb = dynamic_cast<TCustomComboBox*>(Control);
    return Cb && (Cb->Style() == csDropDownList || Cb->DroppedDown());
}

void SelectEnd(TWinControl* Control)
{
    if (Control->HandleAllocated()) {
        const Integer L = GetWindowTextLength(Control->Handle());
        SendMessage(Control->Handle(), EM_SETSEL, L, L);
    }
}

void FocusGrid(TDidAririzEvar* G)
{
    if (G->CanFocus())
        G->SetFocus();
}

void RestoreEdit(TDidAririzEvar* G, TWinControl* Control)
{
    G->DiscardEdit();
    if (const TGridEditorKind* Kind = G->Editing().Kind)
        Kind->Restore(*G, Control);
}

bool ClaimsChar(const TGridEditorOf& Control, WPARAM Ch)
{
    const TGridEditorKind* Kind = Control.ShownKind();
    return Kind && Kind->ClaimsChar(Ch);
}

bool WantsKey(TDidAririzEvar* G, const TGridEditorOf& Control, WPARAM Key)
{
    const TGridEditorKind* Kind = Control.ShownKind();
    return G && Kind && Kind->WantsKey(*G, Key);
}

bool EditorKeyDown(TDidAririzEvar* G, TWinControl* Control, Word& Key, TShiftState Shift)
{
    if (!G || !G->Editing().Active)
        return false;
    // The keys the protocol takes are the kind's to say (the others are the control's own).
    const TGridEditorKind* Kind = G->Editing().Kind;
    if (!Kind || G->Editing().Shown != Control || !Kind->KeepsKey(Control, Key, Shift))
        return false;
    if (Key == VK_TAB && !Kind->TakesTab(*G))
        return false;
    if (Shift.Contains(ssAlt) || (Shift.Contains(ssCtrl) && Key != VK_TAB))
        return false;
    return Kind->KeyDown(*G, Control, Key, Shift);
}

void EditorExit(TDidAririzEvar* G, TWinControl* Control)
{
    // The focus going elsewhere ends the edit validated; a refused value keeps it open (and takes
    // the focus back from the grid).
    if (!G || !G->Editing().Active)
        return;
    const HWND To = GetFocus();
    if (Control && Control->HandleAllocated() && To &&
        (To == Control->Handle() || IsChild(Control->Handle(), To)))
        return;
    G->CommitEdit(true);
}

namespace {

using ComboEditHook = TComboEditHook;

TShiftState KeyShift()
{
    TShiftState Shift;
    if (GetKeyState(VK_SHIFT) < 0)
        Shift.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0)
        Shift.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0)
        Shift.Include(ssAlt);
    return Shift;
}

const char* const HookProperty = "GridComboEditHook";

LRESULT Call(const ComboEditHook* H, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    return H->Unicode ? CallWindowProcW(H->Old, Wnd, Msg, WParam, LParam)
                      : CallWindowProc(H->Old, Wnd, Msg, WParam, LParam);
}

LRESULT ComboEditProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    auto* H = static_cast<ComboEditHook*>(GetProp(Wnd, HookProperty));
    if (!H)
        return DefWindowProc(Wnd, Msg, WParam, LParam);
    switch (Msg) {
    case WM_NCDESTROY: {
        RemoveProp(Wnd, HookProperty);
        const ComboEditHook Kept = *H;
        H->Old = nullptr;
        return Call(&Kept, Wnd, Msg, WParam, LParam);
    }
    case WM_KEYDOWN: {
        Word Key = static_cast<Word>(WParam);
        if (EditorKeyDown(H->Grid, H->Combo, Key, KeyShift()) && Key == 0)
            return 0;
        break;
    }
    case WM_KEYUP: {
        const LRESULT R = Call(H, Wnd, Msg, WParam, LParam);
        Word Key = static_cast<Word>(WParam);
        if (H->Keys)
            H->Keys->EditKeyUp(Key, KeyShift());
        return R;
    }
    case WM_CHAR: {
        // The combo sees the character first; Enter, Tab and Esc are the protocol's, never typed.
        WideChar Ch = static_cast<WideChar>(WParam);
        // (The wide combo's edit part hands its other characters to the combo itself.)
        if (H->Keys && (!H->Unicode || Ch == 13 || Ch == 9 || Ch == 27))
            H->Keys->EditKeyPress(Ch);
        if (Ch == 0 || Ch == 13 || Ch == 9 || Ch == 27)
            return 0;
        WParam = Ch;
        break;
    }
    case WM_KILLFOCUS: {
        const LRESULT R = Call(H, Wnd, Msg, WParam, LParam);
        const HWND To = reinterpret_cast<HWND>(WParam);
        TWinControl* Combo = H->Combo;
        if (Combo->HandleAllocated() && To != Combo->Handle() && !IsChild(Combo->Handle(), To)) {
            if (H->Keys)
                H->Keys->EditExit();
            else
                EditorExit(H->Grid, Combo);
        }
        return R;
    }
    default:
        break;
    }
    return Call(H, Wnd, Msg, WParam, LParam);
}

} // namespace

void HookComboEdit(TComboEditHook& Hook, TDidAririzEvar* G, TWinControl* Combo, HWND Edit,
                   TComboEditKeys* Keys)
{
    if (!Edit || GetProp(Edit, HookProperty))
        return;
    const bool Unicode = IsWindowUnicode(Edit);
    Hook = TComboEditHook{G, Combo, Keys, reinterpret_cast<WNDPROC>(GetWindowLongPtr(Edit, GWLP_WNDPROC)),
                          Unicode};
    SetProp(Edit, HookProperty, &Hook);
    if (Unicode)
        SetWindowLongPtrW(Edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc));
    else
        SetWindowLongPtr(Edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc));
}

void CaretAtEnd(TDidAririzEvar* G, HWND Edit)
{
    if (!G || !Edit || G->Navigation()->EditSelectAll)
        return;
    const Integer L = GetWindowTextLength(Edit);
    SendMessage(Edit, EM_SETSEL, L, L);
}

void CaretAtClick(TDidAririzEvar* G, TWinControl* Control, HWND Edit)
{
    if (!G || !Edit || !G->InputState().CaretClick || !G->MouseActions()->CaretPositioning)
        return;
    POINT P{};
    GetCursorPos(&P);
    ::ScreenToClient(Control->Handle(), &P);
    if (P.X < 0 || P.Y < 0 || P.X > Control->Width() || P.Y > Control->Height())
        return;
    if (Edit != Control->Handle())
        MapWindowPoints(Control->Handle(), Edit, &P, 1);
    const LRESULT R = SendMessage(Edit, EM_CHARFROMPOS, 0, MAKELPARAM(P.X, P.Y));
    if (R == -1)
        return;
    SendMessage(Edit, EM_SETSEL, LOWORD(R), LOWORD(R));
    G->ClearCaretClick();
}

Integer LookupComplete(TDidAririzEvar* G, TStrings* Items, AnsiString& Text, Integer& SelFrom, Integer& SelTo)
{
    if (!Items || SelFrom <= 0)
        return -1;
    const AnsiString Typed = Text.substr(0, SelFrom);
    const bool Case = G->LookupCaseSensitive();
    const AnsiString P = Case ? Typed : AnsiUpperCase(Typed);
    for (Integer I = 0; I < Items->Count(); ++I) {
        const AnsiString Item = Items->Strings(I);
        if (Item.size() < P.size() || (Case ? Item : AnsiUpperCase(Item)).compare(0, P.size(), P) != 0)
            continue;
        // What was typed keeps its case; the rest of the item (at most 255 characters) follows.
        AnsiString Rest = Item.substr(Typed.size());
        const WideString W = UTF8Decode(Rest);
        if (W.size() > 255)
            Rest = UTF8Encode(W.substr(0, 255));
        Text = Typed + Rest;
        SelTo = static_cast<Integer>(Text.size());
        return I;
    }
    return -1;
}

void EditorChange(TDidAririzEvar* G, TControl* Control)
{
    if (G && G->OnEditChange && G->Editing().Active)
        G->OnEditChange(G, G->Col(), G->Row(), Control->Text());
}

} // namespace grideditors

// ---- The text protocol every kind with an editor control shares ---------------------------------

using grideditors::FocusGrid;

bool TGridEditorKind::TakesTab(TDidAririzEvar& G) const
{
    return G.Options().Contains(goTabs);
}

bool TGridEditorKind::WantsKey(TDidAririzEvar& G, WPARAM Key) const
{
    if (Key == VK_RETURN || Key == VK_ESCAPE)
        return true;
    return Key == VK_TAB && TakesTab(G);
}

bool TGridEditorKind::ClaimsChar(WPARAM Ch) const
{
    return Ch == 9 || Ch == 27 || Ch == 13;
}

bool TGridEditorKind::KeyDown(TDidAririzEvar& G, TWinControl* C, Word& Key, TShiftState Shift) const
{
    const TNavigation& Nav = *G.Navigation();
    const Word K = Key;
    // 1. Restore.
    if (K == VK_ESCAPE) {
        grideditors::RestoreEdit(&G, C);
        Key = 0;
        EndOnEsc(G, Shift);
        return true;
    }
    // 2. Commit and validate.
    if (CommitsOn(K) && !CommitKey(G, C, Key))
        return true;
    // 3. Advance.
    if (K == VK_RETURN && AdvancesOnEnter() && Nav.AdvanceOnEnter) {
        Key = 0;
        if (!G.CommitEdit())
            return true;
        FocusGrid(&G);
        G.AdvanceEdit(G.Col(), G.Row(), false, true, true, false, true);
        return true;
    }
    // 4. Tab.
    bool TabPosted = false;
    if (K == VK_TAB) {
        if (G.Options().Contains(goTabs)) {
            Key = 0;
            if (!G.CommitEdit())
                return true;
            FocusGrid(&G);
            G.TabEdit(GetKeyState(VK_SHIFT) < 0);
            return true;
        }
        if (G.HandleAllocated()) {
            PostMessage(G.Handle(), WM_KEYDOWN, VK_TAB, 0);
            TabPosted = true;
        }
    }
    // 5. End.
    return EndOnKey(G, C, K, Key, Shift, TabPosted);
}

void TGridEditorKind::EndOnEsc(TDidAririzEvar& G, TShiftState Shift) const
{
    G.DoneInplaceEdit(0, Shift);
}

bool TGridEditorKind::EndOnKey(TDidAririzEvar& G, TWinControl*, Word K, Word& Key, TShiftState Shift,
                               bool TabPosted) const
{
    Key = 0;
    G.DoneInplaceEdit(TabPosted ? Word(0) : K, Shift); // refused: the edit stays open with what was typed
    return true;
}

bool TGridEditorKind::CommitKey(TDidAririzEvar& G, TWinControl* C, Word& Key) const
{
    // A value left as it was is not validated again (nor written back).
    if (!G.EditChanged())
        return G.ValidateEdit();
    const AnsiString Value = Committed(G, C);
    const bool Valid = G.ValidateCell(Value);
    // A refused value stays in view until it is changed; the cell keeps what it had.
    ShowCommitted(G, C, G.ValidatedText());
    // A value the validation changed is in the cell already: what the control makes of it (a
    // spin or a list cannot show every text) is written back only when the user changes it.
    if (Valid && G.ValidatedText() != Value)
        G.EditorShowsStored();
    if (!Valid) {
        ShowRefused(C, Key);
        C->Invalidate();
    }
    return Valid;
}

void TGridEditorKind::ShowRefused(TWinControl*, Word& Key) const
{
    Key = 0;
}

TGridDatePicker::TGridDatePicker(TComponent* AOwner) : TGridEditorControl(AOwner)
{
    TDidAririzEvar* G = FGrid;
    OnChange = [G](TObject* Sender) { G->DatePickerChange(Sender); };
    OnCloseUp = [G](TObject* Sender) { G->DatePickerCloseUp(Sender); };
    OnDropDown = [G](TObject* Sender) { G->DatePickerDropDown(Sender); };
}
