// The custom editor link (see EditLink.h) and the grid's side of its show.

#include "RudUvud/edit/EditLink.h"

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/edit/GridEditState.h"

#include "platform/forms/Forms.h"

TEditLink::TEditLink(TComponent* AOwner) : TComponent(AOwner) {}

// The field is cleared and OnDeactivate detached before the form is freed, so FormExit cannot run
// on this link while it is being destroyed, and Notification finds nothing left to forget.
TEditLink::~TEditLink()
{
    if (FPopupForm) {
        TForm* F = FPopupForm;
        FPopupForm = nullptr;
        F->OnDeactivate = nullptr;
        F->Free();
    }
}

void TEditLink::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // FreeNotification in Show registers this link, so a popup form freed elsewhere is forgotten
    // here and the next popup show makes a new one.
    if (Operation == opRemove && AComponent == FPopupForm)
        FPopupForm = nullptr;
}

// Runs in a fixed order: the editor is created and placed first, then it gets the cell's look, the
// descendant's properties, the OnGetEditorProp changes and the text, then the focus. The text is
// read through the display column of RealCol.
void TEditLink::Show(TDidAririzEvar* G, const TRect& R, Integer RealCol, Integer ARow, TColor CellColor,
                     TFont* CellFont)
{
    TGridEditingState& E = G->FEdit.Editing;
    E.Active = true;
    FGrid = G;
    FEditCell = TPoint{RealCol, ARow};
    if (EditStyle == esPopup) {
        // The popup takes the cell's width; for example, a cell from 40 to 160 gives PopupWidth
        // 120.
        if (AutoPopupWidth)
            PopupWidth = R.Right - R.Left;
        if (!FPopupForm) {
            // Component names must be unique within Application, so a form left under that name by
            // another link is freed before this one takes it.
            if (TComponent* Stray = Application->FindComponent("gridform"))
                Stray->Free();
            FPopupForm = New<TForm>(Application);
            FPopupForm->SetName("gridform");
            FPopupForm->FreeNotification(this);
        }
        TPoint P{PopupLeft, PopupTop};
        // A -1 in either coordinate puts the popup at the cell's top-left corner, converted to
        // screen coordinates.
        if (PopupLeft == -1 || PopupTop == -1)
            P = G->ClientToScreen(TPoint{R.Left, R.Top});
        FPopupForm->SetBounds(P.X, P.Y, 0, 0);
        FPopupForm->OnDeactivate = [this](TObject* Sender) { FormExit(Sender); };
        FPopupForm->SetFormStyle(fsStayOnTop);
        FPopupForm->SetBorderStyle(bsNone);
        FPopupForm->Show();
        FPopupForm->SetWidth(PopupWidth);
        FPopupForm->SetHeight(PopupHeight);
        // Inside the popup, the control fills the form from its own origin rather than from the
        // cell's rectangle.
        CreateEditor(FPopupForm);
        SetRect(TRect{0, 0, PopupWidth, PopupHeight});
    } else {
        CreateEditor(G);
        SetRect(R);
    }
    SetVisible(true);
    SetCellProps(CellColor, CellFont);
    SetProperties();
    // This comes after SetProperties, so the application's handler has the last word on the
    // editor's settings.
    G->DoGetEditorProp(RealCol, ARow, this);
    SetEditorValue(G->GetEditText(G->DisplColIndex(RealCol), ARow));
    const WideChar Start = E.StartChar;
    SetFocus(true);
    E.DonePending = true;
    TWinControl* C = GetEditControl();
    // The key that opened the edit is posted rather than sent. It is queued behind the focus
    // change, so the control receives it as a typed character.
    if (Start != 0 && C && C->HandleAllocated())
        PostMessage(C->Handle(), WM_CHAR, Start, 0);
    E.Shown = C;
}

void TEditLink::ForcedFocusToGrid()
{
    // The flag is raised only while the grid takes the focus back. FormExit, fired by the popup
    // losing activation, then knows that the edit has already ended through the grid.
    FForcedExit = true;
    if (FGrid->CanFocus())
        FGrid->SetFocus();
    FForcedExit = false;
}

void TEditLink::EditKeyDown(TObject*, Word& Key, TShiftState Shift)
{
    if (!FGrid)
        return;
    // Tab always ends the edit. Each other listed key ends it unless its Want flag keeps the key
    // for the control, and keys not listed are never handled here.
    switch (Key) {
    case VK_TAB:
        break;
    case VK_RETURN:
        if (WantKeyReturn)
            return;
        break;
    case VK_ESCAPE:
        if (WantKeyEscape)
            return;
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (WantKeyPriorNext)
            return;
        break;
    case VK_END:
        if (WantKeyHomeEnd)
            return;
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (WantKeyLeftRight)
            return;
        break;
    case VK_UP:
    case VK_DOWN:
        if (WantKeyUpDown)
            return;
        break;
    default:
        return;
    }
    TDidAririzEvar* G = FGrid;
    if (Key == VK_ESCAPE) {
        G->CancelEdit();
    } else if (!G->CommitEdit()) {
        // The value was refused: the editor stays open on the cell with it.
        Key = 0;
        return;
    }
    ForcedFocusToGrid();
    if (Key == VK_RETURN) {
        // Forward is the opposite of Shift, so Shift+Enter advances backwards.
        G->AdvanceEdit(G->Col(), G->Row(), false, true, !Shift.Contains(ssShift), false, true);
        Key = 0;
        return;
    }
    if (Key == VK_ESCAPE) {
        Key = 0;
        return;
    }
    // VK_LEFT to VK_DOWN is the four arrows. Page keys and End end the edit without moving the
    // cursor.
    if (Key == VK_TAB || (Key >= VK_LEFT && Key <= VK_DOWN))
        G->TBaseGrid::KeyDown(Key, Shift);
    // The control is disabled before the second focus move, so it cannot take the focus back.
    if (TWinControl* C = GetEditControl())
        C->SetEnabled(false);
    ForcedFocusToGrid();
}

void TEditLink::SetFocus(bool Value)
{
    TWinControl* C = GetEditControl();
    if (!C)
        return;
    if (Value) {
        if (!C->Visible())
            C->SetVisible(true);
        if (!C->Enabled())
            C->SetEnabled(true);
    }
    // In place, the grid answers the control's dialog-code query so that Tab and the arrows
    // reach it with goTabs; installed once, so that the kept procedure is always the control's.
    if (EditStyle == esInplace && FSubclassed != C) {
        RestoreWinProc();
        FSubclassed = C;
        FKeptProc = C->WindowProc();
        TDidAririzEvar* G = FGrid;
        TWndMethod Kept = FKeptProc;
        // The grid's SubclassProc sees each message first. Anything it does not answer, or every
        // message once there is no grid, goes to the procedure the control had.
        C->SetWindowProc([G, Kept](TMessage& M) {
            if (!G || !G->SubclassProc(M))
                Kept(M);
        });
    }
    if (Value) {
        if (C->CanFocus())
            C->SetFocus();
    } else if (FGrid && FGrid->CanFocus()) {
        FGrid->SetFocus();
    }
}

void TEditLink::SetRect(const TRect& R)
{
    TWinControl* C = GetEditControl();
    if (!C || !FGrid)
        return;
    const Integer L = FGrid->GridLineWidth();
    // The control is narrowed by the grid line width so the cell's grid lines stay visible; for
    // example, a 100 x 20 cell with 1-pixel lines gives a 99 x 19 control.
    C->SetBounds(R.Left, R.Top, R.Right - R.Left - L, R.Bottom - R.Top - L);
}

void TEditLink::SetVisible(bool Value)
{
    if (TWinControl* C = GetEditControl())
        C->SetVisible(Value);
}

void TEditLink::RestoreWinProc()
{
    TWinControl* C = FSubclassed;
    if (!C)
        return;
    // Putting back the kept procedure and clearing FSubclassed lets SetFocus install the grid's
    // procedure again on the next show.
    C->SetWindowProc(FKeptProc);
    FSubclassed = nullptr;
    FKeptProc = nullptr;
    if (C->HandleAllocated())
        ShowWindow(C->Handle(), SW_HIDE);
}

void TEditLink::HideEditor()
{
    // The value goes back through the grid, validated; a refused one keeps the editor open.
    if (FGrid && FGrid->Editing().Active && !FGrid->CommitEdit())
        return;
    RestoreWinProc();
}

void TEditLink::EditExit(TObject*)
{
    HideEditor();
    if (EditStyle == esPopup && FPopupForm) {
        DestroyEditor();
        // The form is only hidden, so later popup shows reuse it.
        FPopupForm->Hide();
    }
}

void TEditLink::FormExit(TObject* Sender)
{
    if (!FGrid)
        return;
    if (TInplaceEdit* T = FGrid->InplaceEditor())
        T->SetText(GetEditorValue());
    // The grid took the focus back itself: the edit has ended through the grid already.
    if (FForcedExit)
        return;
    EditExit(Sender);
    FGrid->FEdit.Editing.PopupClosed = true;
}

AnsiString TEditLink::GetCellValue()
{
    // A merged block's value is its base cell's, also in a hidden row.
    return FGrid ? FGrid->GetCellEx(FGrid->RealColIndex(FGrid->Col()), FGrid->Row()) : AnsiString();
}

// The value goes to the cell the edit was opened on.
void TEditLink::SetCellValue(const AnsiString& S)
{
    // The write is skipped when no edit is active or the recorded row is outside the grid; the
    // column is not range-checked here.
    if (FGrid && FGrid->Editing().Active && FEditCell.X >= 0 && FEditCell.Y >= 0 &&
        FEditCell.Y < FGrid->RowCount())
        FGrid->UpdateEditingCell(FEditCell.X, FEditCell.Y, S);
}

TWinControl* TEditLink::GetParent()
{
    if (EditStyle == esPopup)
        return FPopupForm;
    return FGrid;
}
