// The grid's picker editors and its drop-down date-time editor: their key protocol, and the
// grid's side of them (the colour and image selection events, the header and footer buttons of
// the pickers' popups). Their editor kinds, which fill them from the cell and write their values
// back, are in edit/EditorKinds.cpp.

#include "RudUvud/edit/GridEditorsPicker.h"

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/edit/GridEditState.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

namespace grideditors {

namespace {

void PickerFocusGrid(TDidAririzEvar* G)
{
    if (G->CanFocus())
        G->SetFocus();
}

// Sets and validates the cell; false when validation refused (the refused value is then shown).
bool CommitPicker(TDidAririzEvar* G, TDizEveverAvivIzar* Picker, const TGridEditorKind& Kind, Word& Key)
{
    // A value left as it was is not validated again (nor written back).
    if (!G->EditChanged())
        return G->ValidateEdit();
    // The value as the kind validates it (a colour's text, an image's index).
    if (!G->ValidateCell(Kind.Read(*G, Picker))) {
        Kind.Load(*G, Picker, G->ValidatedText());
        if (Key == VK_TAB) {
            const Integer L = static_cast<Integer>(Picker->Text().size());
            Picker->SetSelStart(L);
            Picker->SetSelLength(0);
        } else {
            Picker->SelectAll();
        }
        Picker->Invalidate();
        Key = 0;
        return false;
    }
    Kind.Load(*G, Picker, G->ValidatedText());
    return true;
}

void SetCancelled(TDizEveverAvivIzar* Picker, bool Value)
{
    if (auto* C = dynamic_cast<TGridPickerCancel*>(Picker))
        C->SetCancelled(Value);
}

} // namespace

namespace {

// The kind of the edit the picker shows, if it does.
const TGridEditorKind* KindOf(TDidAririzEvar* G, TDizEveverAvivIzar* Picker)
{
    const TGridEditingState& E = G->Editing();
    const auto* Of = dynamic_cast<const TGridEditorOf*>(Picker);
    return E.Active && E.Kind && Of && Of->ShownKind() == E.Kind ? E.Kind : nullptr;
}

} // namespace

bool PickerWantsKey(TDidAririzEvar* G, TDizEveverAvivIzar* Picker, WPARAM Key)
{
    if (!G)
        return false;
    const TGridEditorKind* Kind = KindOf(G, Picker);
    if (Kind && Kind->ClaimsEnterAndEsc() && (Key == VK_RETURN || Key == VK_ESCAPE))
        return true;
    return Key == VK_TAB && G->ShouldHandleTab();
}

void PickerFocused(TDidAririzEvar* G, TDizEveverAvivIzar* Picker)
{
    const TGridEditorKind* Kind = G ? KindOf(G, Picker) : nullptr;
    if (Kind && Kind->CaretAtClick() && Picker->HandleAllocated())
        CaretAtClick(G, Picker, Picker->Handle());
}

void PickerExit(TDidAririzEvar* G, TDizEveverAvivIzar* Picker)
{
    if (!G)
        return;
    TDropDownForm* Popup = Picker->DropDownForm();
    const HWND F = GetFocus();
    if (Picker->DroppedDown() && Popup && Popup->HandleAllocated() && F &&
        (F == Popup->Handle() || IsChild(Popup->Handle(), F)))
        return;
    EditorExit(G, Picker);
}

void EditorKeyPress(TDidAririzEvar* G, TObject* Sender, WideChar& Key)
{
    if (G && G->OnKeyPress)
        G->OnKeyPress(Sender, Key);
}

bool PickerKeyDown(TDidAririzEvar* G, TDizEveverAvivIzar* Picker, Word& Key, TShiftState Shift)
{
    if (!G || !G->Editing().Active)
        return false;
    // 1. The keys the protocol handles, as the picker's kind says (the colour picker leaves the
    // arrows and pages to its open popup; Alt+Down opens the popup).
    const TGridEditorKind* Kind = KindOf(G, Picker);
    if (!Kind || !Kind->KeepsKey(Picker, Key, Shift))
        return false;
    if (Key == VK_TAB && !G->ShouldHandleTab())
        return false;
    const TNavigation& Nav = *G->Navigation();

    // 2. Esc: the cell's text back, and the edit ends writing nothing. The popup closes without
    // taking its choice.
    if (Key == VK_ESCAPE) {
        if (Picker->DroppedDown())
            Picker->HideDropDown(true);
        Kind->Restore(*G, Picker);
        SetCancelled(Picker, true);
        Key = 0;
        G->CancelEdit();
        PickerFocusGrid(G);
        return true;
    }
    // Enter and Tab take the popup's choice first: the popup does not outlive the edit.
    if ((Key == VK_RETURN || Key == VK_TAB) && Picker->DroppedDown())
        Picker->HideDropDown(false);

    // 3. Commit keys.
    if (Kind->CommitsOn(Key)) {
        Kind->Committing(*G, Picker, Key);
        if (!CommitPicker(G, Picker, *Kind, Key))
            return true;
    }
    // 4. Tab.
    bool TabPosted = false;
    if (Key == VK_TAB) {
        if (!CommitPicker(G, Picker, *Kind, Key))
            return true;
        if (G->Options().Contains(goTabs)) {
            Key = 0;
            if (!G->CommitEdit())
                return true;
            PickerFocusGrid(G);
            G->TabEdit(GetKeyState(VK_SHIFT) < 0);
            return true;
        }
        if (G->HandleAllocated()) {
            PostMessage(G->Handle(), WM_KEYDOWN, VK_TAB, 0);
            TabPosted = true;
        }
    }
    // 5. An open popup ends with the edit and keeps the grid where it is; a closed one lets End
    // move the caret.
    Word Ending = TabPosted ? Word(0) : Key;
    if (Picker->DroppedDown()) {
        if (!G->CommitEdit()) {
            Key = 0;
            return true;
        }
        Picker->HideDropDown(true);
        if (Ending == VK_PRIOR || Ending == VK_NEXT || Ending == VK_UP || Ending == VK_DOWN)
            Ending = 0;
    } else if (Key == VK_END) {
        return false;
    }
    // 6. The end, and with automatic advance the next cell's editor.
    Key = 0;
    if (!G->DoneInplaceEdit(Ending, Shift))
        return true; // refused: the edit stays open with the value
    if (Nav.AdvanceOnEnter && Nav.AdvanceAutoEdit)
        G->ShowInplaceEdit();
    return true;
}

} // namespace grideditors

// ---- The members -----------------------------------------------------------------------------------

void TGridTrackbarDropDown::AfterConstruction()
{
    TGridPickerEditor::AfterConstruction();
    SetEditorEnabled(true);
}

void TGridCalculatorDropDown::AfterConstruction()
{
    TGridPickerEditor::AfterConstruction();
    SetEditorEnabled(true);
}

void TGridTimepickerDropDown::AfterConstruction()
{
    TGridPickerEditor::AfterConstruction();
    // The time's edit part is not typed into: the focused time shows as plain text.
    SetFocusHighlight(false);
}

void TGridColorDropDown::AfterConstruction()
{
    TGridPickerEditor::AfterConstruction();
    AddDefaultColors();
    TDidAririzEvar* G = FGrid;
    OnSelect = [G](TObject* Sender) { G->DoColorSelect(Sender); };
}

void TGridImageDropDown::AfterConstruction()
{
    TGridPickerEditor::AfterConstruction();
    TDidAririzEvar* G = FGrid;
    OnSelect = [G](TObject* Sender) { G->DoImageSelect(Sender); };
}

TGridDateTimePicker::TGridDateTimePicker(TComponent* AOwner)
    : TDidAzadEzazAredav(AOwner), FGrid(dynamic_cast<TDidAririzEvar*>(AOwner))
{
    if (TDidAririzEvar* G = FGrid) {
        OnCloseUp = [G](TObject* Sender) { G->DatePickerCloseUp(Sender); };
        OnChange = [G](TObject* Sender) { G->DateTimePickerChange(Sender); };
    }
}

void TGridDateTimePicker::KeyDown(Word& Key, TShiftState Shift)
{
    TDidAririzEvar* G = FGrid;
    // Tab leaves the cell as in every editor: with goTabs on to the next cell's edit.
    if (Key == VK_TAB && grideditors::EditorKeyDown(G, this, Key, Shift))
        return;
    if (!G || !G->Editing().Active || !(Key == VK_ESCAPE || Key == VK_RETURN)) {
        TDidAzadEzazAredav::KeyDown(Key, Shift);
        return;
    }
    const Word K = Key;
    Key = 0;
    if (K == VK_ESCAPE) {
        SetDateTimeEx(G->Editing().DateTimeStart);
        G->CancelEdit();
    } else if (!G->CommitEdit()) {
        return; // refused: the edit stays open with the value
    }
    if (G->CanFocus())
        G->SetFocus();
    if (K == VK_RETURN)
        G->AdvanceEdit(G->Col(), G->Row(), false, true, true, false, true);
}

void TGridDateTimePicker::WndProc(TMessage& Message)
{
    // The keys the edit takes are not the form's, in the time part either (which asks this).
    TDidAririzEvar* G = FGrid;
    if (Message.Msg == CM_WANTSPECIALKEY && G && G->Editing().Active && G->Editing().Shown == this &&
        G->Editing().Kind && G->Editing().Kind->WantsKey(*G, Message.WParam)) {
        Message.Result = 1;
        return;
    }
    TDidAzadEzazAredav::WndProc(Message);
}

// ---- The grid's side --------------------------------------------------------------------------------

void TDidAririzEvar::DoColorSelect(TObject*)
{
    TGridColorDropDown* C = EditorControl<TGridColorDropDown>(false);
    if (OnColorSelect && C && !C->Cancelled())
        OnColorSelect(this, Col(), Row(), C->SelectedColor(), C->GetSelectedColorText());
}

void TDidAririzEvar::DoImageSelect(TObject*)
{
    TGridImageDropDown* I = EditorControl<TGridImageDropDown>(false);
    if (OnImageSelect && I && !I->Cancelled())
        OnImageSelect(this, Col(), Row(), I->ItemIndex());
}

void TDidAririzEvar::DateTimePickerChange(TObject*)
{
    TGridDateTimePicker* D = EditorControl<TGridDateTimePicker>(false);
    if (OnDateTimeChange && D)
        OnDateTimeChange(this, Col(), Row(), D->GetDateTimeEx());
}

void TDidAririzEvar::DoHeaderButtonClick(TObject*, Integer ButtonIndex)
{
    if (OnDropDownHeaderButtonClick)
        OnDropDownHeaderButtonClick(this, Col(), Row(), ButtonIndex);
}

void TDidAririzEvar::DoFooterButtonClick(TObject*, Integer ButtonIndex)
{
    if (OnDropDownFooterButtonClick)
        OnDropDownFooterButtonClick(this, Col(), Row(), ButtonIndex);
}
