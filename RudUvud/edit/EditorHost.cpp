// The in-place editor host: choosing the kind of the current cell (CanEditShow), opening an edit
// from the keyboard, a mouse press or a selection, letting the kind show its editor over the
// cell, and ending the edit: validated and written back into the cell it was opened on, or
// cancelled with nothing written.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridScrollState.h"
#include "RudUvud/edit/EditLink.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/edit/InplaceText.h"
#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdoz.h"

#include "platform/forms/Mask.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Guards.h"
#include "platform/win/CommCtrl.h"

#include <array>
#include <cstdlib>

// ---- Starting an edit -------------------------------------------------------------------------------

bool TDidAririzEvar::OpenEditor(TEditOpenedBy By)
{
    TGridEditingState& E = FEdit.Editing;
    // An edit whose text editor the platform grid has closed meanwhile (Enter, Esc, focus
    // lost) is over: the next one chooses its kind afresh.
    if (E.Active && !E.Shown && !EditorMode())
        E.Active = false;
    E.OpenedBy = By;
    ++E.Opened;
    ShowInplaceEdit();
    return E.Active;
}

void TDidAririzEvar::ShowInplaceEdit()
{
    if (!HasStaticEdit(RealColIndex(Col()), Row())) {
        if (Row() < TopRow() && Row() >= FixedRows())
            SetTopRow(Row());
        if (Col() < LeftCol() && Col() >= FixedCols())
            SetLeftCol(Col());
    }
    // The platform grid's ShowEditor asks CanEditShow, which chooses the kind and shows a
    // control for the kinds that have one.
    ShowEditor();
}

bool TDidAririzEvar::CanEditShow()
{
    TGridEditingState& E = FEdit.Editing;
    if (FEdit.Validation.Running)
        return false;
    bool Result = TBaseGrid::CanEditShow();
    if (ComponentState().Contains(csDesigning))
        return Result;
    // The editing of a merged block is the editing of its base cell, from whichever of its cells
    // it starts (the text editor stands on the current cell and writes through to the base).
    const TPoint D = ShownBaseCell(Col(), Row());
    if (E.Active && E.Kind && E.Kind->TextEditor() && EditorMode() && !(E.Cell == TGridCoord{Col(), Row()})) {
        // The platform grid is moving its editor to the new current cell: the edit of the old
        // one ends here, validated (a refused text is dropped); the platform writes the text back
        // as it hides the editor there.
        {
            TGridValidationState& V = FEdit.Validation;
            V.Quiet = true;
            TScopeExit Loud([&V] { V.Quiet = false; });
            if (!ValidateEdit())
                DiscardEdit();
        }
        E.Active = false;
        E.Cancelled = false;
        DoneEditing(TStoredCell{TRealCol(E.RealCol), TDisplRow(E.Cell.Y)});
    }
    if (E.Active && !E.Shown && !EditorMode() && !(E.Cell == TGridCoord{Col(), Row()}) &&
        !(E.Cell == TGridCoord{D.X, D.Y}))
        E.Active = false; // the edit of another cell ended without the host
    const Integer RC = RealColIndex(D.X);
    if (Result && !E.Active && HasStaticEdit(RC, D.Y))
        return false;
    if (Result && !E.Active) {
        E.Cache = GetCurrentDisplCell();
        E.Type = FCore.DefaultEditor;
        GetCellEditor(RC, D.Y, E.Type);
        E.Kind = &GridEditorKind(E.Type);
        if (!E.Kind->Opens())
            return false;
        E.Active = true;
        E.Cancelled = false;
        E.RefusedHeld = false;
        E.Loaded.clear();
        E.Cell = E.Kind->TextEditor() ? TGridCoord{Col(), Row()} : TGridCoord{D.X, D.Y};
        E.RealCol = RealColIndex(E.Cell.X);
        E.RawCache = BaseText(RC, D.Y);
        if (!(FEdit.Validation.Cell == E.Cell))
            InitValidate(E.Cell.X, E.Cell.Y);
        if (!E.Kind->TextEditor()) {
            ShowEditControl(TDisplCell{TDisplCol(D.X), TDisplRow(D.Y)});
            E.EditStarted = true;
            return false;
        }
    }
    if (Result) {
        E.EditStarted = true;
        FEdit.Validation.Pending = true;
    }
    return Result && (!E.Active || !E.Kind || E.Kind->TextEditor());
}

void TDidAririzEvar::DoGetEditorProp(Integer ACol, Integer ARow, TEditLink* AEditLink)
{
    if (OnGetEditorProp)
        OnGetEditorProp(this, ACol, ARow, AEditLink);
}

// ---- Showing a control --------------------------------------------------------------------------------

// The colour and font of a cell of the current row, resolved into the grid's canvas as painting
// resolves them.
void TDidAririzEvar::CellLook(Integer ACol)
{
    TGridDrawState State;
    TColor ColorTo = clNone, Mirror = clNone, MirrorTo = clNone;
    TAlignment HA = taLeftJustify;
    TVAlignment VA = vtaTop;
    bool WW = false;
    TCellGradientDirection GD = GradientVertical;
    GetVisualProperties(ACol, Row(), State, false, false, true, Canvas()->Brush(), ColorTo, Mirror, MirrorTo,
                        Canvas()->Font(), HA, VA, WW, GD);
}

void TDidAririzEvar::ShowEditControl(TDisplCell At)
{
    const Integer ACol = At.Col.Value(), ARow = At.Row.Value();
    TGridEditingState& E = FEdit.Editing;
    TGridValidationState& V = FEdit.Validation;
    const TGridEditorKind* Kind = E.Kind;
    if (!Kind)
        return;
    TEditorPlace P;
    P.Col = ACol;
    P.Row = ARow;
    P.RealCol = RealCol(At.Col).Value();
    P.Rect = CellRect(ACol, ARow);
    if (UseRightToLeftAlignment())
        ++P.Rect.Left;
    P.Cell = TRect{P.Rect.Left, P.Rect.Top, P.Rect.Right - 1, P.Rect.Bottom - 1};
    CellLook(ACol);
    P.Color = Canvas()->Brush()->Color();
    P.Text = GetEditText(ACol, ARow);
    P.Start = E.StartChar;
    P.FlatLook = Look() == glSoft || (Look() >= glZIV && Look() <= glOffice2007);
    TScopeExit Cleared([&E] { E.StartChar = 0; });
    FGridState = gsNormal;
    E.Shown = nullptr;
    E.Accepted = true;
    // A custom editor without its link, or a kind whose control does not exist, leaves the edit
    // open with nothing shown until the next HideInplaceEdit; nothing is written back and no end
    // is reported.
    if (!Kind->Ready(*this))
        return;
    // The control's own key handling asks the kind that shows it.
    if (auto* Of = dynamic_cast<TGridEditorOf*>(Kind->Control(*this)))
        Of->SetShownKind(Kind);
    V.Pending = true;
    E.ControlShown = true;
    E.DonePending = true;
    E.AwaitsChoice = false;
    E.Shown = Kind->Show(*this, P);
    // The value the edit starts from: an edit that leaves it so writes nothing back.
    E.Loaded = Kind->HasValue() ? Kind->Loaded(*this, E.Shown, P) : AnsiString();
}

// ---- Writing back ---------------------------------------------------------------------------------------

void TDidAririzEvar::HideEditControl(Integer /*ACol*/, Integer /*ARow*/)
{
    TGridEditingState& E = FEdit.Editing;
    E.ControlShown = false;
    E.Hiding = true;
    E.StartChar = 0;
    TScopeExit Done([&E] {
        E.Hiding = false;
        E.DonePending = false;
        E.Cancelled = false;
    });
    TWinControl* C = E.Shown;
    const TGridEditorKind* Kind = E.Kind;
    // The value goes back only while the edit is open, only when the user changed it, and only
    // into the cell it was opened on: a control hidden again later writes nothing anywhere.
    const Integer RC = E.RealCol, R = E.Cell.Y;
    const bool Ready = Kind && !Kind->TextEditor() && (C || Kind->Ready(*this));
    const bool Write = E.Active && !E.Cancelled && Ready && Kind->HasValue() && ControlChanged(C) &&
                       RC >= 0 && RC < TotalColCount() && R >= 0 && R < RowCount();
    const bool Report = Ready && E.DonePending && E.Active;
    E.Active = false;
    E.Shown = nullptr;
    if (Write)
        Kind->WriteBack(*this, C, RC, R);
    // The focus never stays in a hidden editor of the grid's (keys would go nowhere): it comes
    // to the grid. (A custom editor's popup form hands the focus on itself.) A masked control
    // (the time picker) checks its text when the focus leaves it and raises when a required
    // place is blank; what it held is written back or dropped by now, so it has nothing left to
    // check, and its refusal would only reach the user as an error box after the edit ended.
    if (auto* Masked = dynamic_cast<TCustomMaskEdit*>(C))
        Masked->SetModified(false);
    const HWND Focus = ::GetFocus();
    const bool HadFocus = C && C->Parent() == this && C->HandleAllocated() && Focus &&
                          (Focus == C->Handle() || IsChild(C->Handle(), Focus));
    if (Ready)
        Kind->Hide(*this, C);
    if (HadFocus && CanFocus())
        SetFocus();
    if (Report)
        DoneEditing(TStoredCell{TRealCol(RC), TDisplRow(R)});
}

void TDidAririzEvar::SplitUnit(const AnsiString& Text, TVadUnitEditBtn* Editor)
{
    // The number goes to the value, everything else to the unit.
    AnsiString Value, Unit;
    for (char Ch : Text)
        if (CheckSignedNum(Ch) || Ch == ThousandSeparator || Ch == DecimalSeparator)
            Value += Ch;
        else
            Unit += Ch;
    Editor->SetUnitID(Unit);
    Editor->SetText(Value);
}

AnsiString TDidAririzEvar::EllipsClick(const AnsiString& Text)
{
    AnsiString S = Text;
    if (OnEllipsClick)
        OnEllipsClick(this, RealColIndex(Col()), Row(), S);
    return S;
}

void TDidAririzEvar::SetEditWideText(const WideString& Value)
{
    FEdit.Editing.WideText = Value;
}

Integer TDidAririzEvar::MouseWheelMessage() const
{
    return FScroll.WheelMsg;
}

void TDidAririzEvar::ClearCaretClick()
{
    FEdit.Input.CaretClick = false;
}

void TDidAririzEvar::UpdateEditingCell(Integer ACol, Integer ARow, const AnsiString& Value)
{
    SetEditText(DisplColIndex(ACol), ARow, Value);
    // The base grid's setter: a merged block's value goes into its base cell, also in a hidden row.
    SetCellEx(ACol, ARow, Value);
}

void TDidAririzEvar::CommitEditor()
{
    TGridEditingState& E = FEdit.Editing;
    if (E.Active && EditorMode() && E.Kind && E.Kind->TextEditor())
        CommitEdit();
}

void TDidAririzEvar::RestoreCache()
{
    // Nothing an edit does reaches its cell before the edit ends; what did (a button's click)
    // goes back to the text the cell had when the edit began.
    const TGridEditingState& E = FEdit.Editing;
    const Integer RC = E.RealCol >= 0 ? E.RealCol : RealColIndex(Col());
    const Integer R = E.Cell.Y >= 0 ? E.Cell.Y : Row();
    if (R < 0 || R >= RowCount() || RC < 0 || RC >= TotalColCount())
        return;
    if (BaseText(RC, R) != E.RawCache)
        SetBaseText(RC, R, E.RawCache);
    RepaintCell(DisplColIndex(RC), R);
}

// ---- Ending an edit -------------------------------------------------------------------------------------

bool TDidAririzEvar::EditChanged()
{
    const TGridEditingState& E = FEdit.Editing;
    if (!E.Active || !E.Kind || !E.Kind->HasValue())
        return false;
    if (E.Kind->TextEditor())
        return EditorMode() && InplaceEditor() && InplaceEditor()->Modified();
    if (!E.Kind->Ready(*this))
        return false;
    return ControlChanged(E.Shown);
}

bool TDidAririzEvar::ControlChanged(TWinControl* C)
{
    // A list the user chose nothing in holds no value of the user's, whatever it shows, and one
    // whose choice names no item of its list any more holds none either.
    const TGridEditingState& E = FEdit.Editing;
    return !E.AwaitsChoice && E.Kind->NamesValue(*this, C) && E.Kind->Read(*this, C) != E.Loaded;
}

bool TDidAririzEvar::TypedText(TStoredCell At, AnsiString& S)
{
    const Integer ACol = At.Col.Value(), ARow = At.Row.Value();
    const TGridEditingState& E = FEdit.Editing;
    if (!E.Active || !E.Kind || !E.Kind->TextEditor() || !EditorMode() || !InplaceEditor() ||
        !InplaceEditor()->Modified())
        return false;
    const TPoint B = BaseCell(E.RealCol, E.Cell.Y);
    if (!(ACol == B.X && ARow == B.Y) && !(ACol == E.RealCol && ARow == E.Cell.Y))
        return false;
    S = InplaceEditor()->Text();
    return true;
}

bool TDidAririzEvar::ValidateEdit()
{
    TGridEditingState& E = FEdit.Editing;
    TGridValidationState& V = FEdit.Validation;
    if (!E.Active || !E.Kind || !V.Pending || V.Running)
        return true;
    // Nothing reaches the cell during the edit, so the cell's text is the edit's old text.
    if (!(V.Cell == E.Cell))
        InitValidate(E.Cell.X, E.Cell.Y);
    const TGridEditorKind& Kind = *E.Kind;
    if (!EditChanged()) {
        // An unchanged value is validated only when every end is to be (the cell's own text).
        if (!V.AlwaysValidate || !Kind.HasValue()) {
            V.Pending = false;
            return true;
        }
        return Kind.Wide() ? ValidateCellWide(V.OldWideText) : ValidateCell(V.OldText);
    }
    const AnsiString Value = Kind.Read(*this, E.Shown);
    if (!(Kind.Wide() ? ValidateCellWide(UTF8Decode(Value)) : ValidateCell(Value)))
        return false;
    // A value the validation changed is what the editor goes back with (and writes back when
    // it closes): the text editor's text too, which the platform grid writes back when it hides
    // the editor, however the edit ends.
    if (V.ValidatedText != Value && E.Shown) {
        Kind.Load(*this, E.Shown, V.ValidatedText);
        EditorShowsStored();
    } else if (V.ValidatedText != Value && Kind.TextEditor() && EditorMode() && InplaceEditor())
        InplaceEditor()->SetText(NarrowText(V.ValidatedText));
    return true;
}

void TDidAririzEvar::EditorItemChosen()
{
    TGridEditingState& E = FEdit.Editing;
    if (E.Active)
        E.AwaitsChoice = false;
}

void TDidAririzEvar::EditorShowsStored()
{
    // The cell holds the validated value already: what the control makes of it (a spin or a
    // list cannot show every text) is written back only when the user changes it.
    TGridEditingState& E = FEdit.Editing;
    if (E.Active && E.Kind && E.Kind->HasValue() && E.Shown)
        E.Loaded = E.Kind->Read(*this, E.Shown);
}

bool TDidAririzEvar::CommitEdit(bool HoldRefusal)
{
    TGridEditingState& E = FEdit.Editing;
    if (!E.Active)
        return true;
    if (FEdit.Validation.Running)
        return false;
    // A value refused a moment ago by the same way of ending (the loss of the focus, heard by
    // the control and its edit part) is not asked about again while it stays the same.
    if (E.RefusedHeld && E.Kind && E.Kind->Read(*this, E.Shown) == E.Refused) {
        // Still refused: a user's way of ending it takes the focus back to the editor.
        if (!HoldRefusal)
            FocusRefusedEditor();
        return false;
    }
    bool Accepted = false;
    try {
        Accepted = ValidateEdit();
    } catch (...) {
        // A handler that raised refused the value as far as this way of ending goes.
        E.Refused = E.Kind ? E.Kind->Read(*this, E.Shown) : AnsiString();
        E.RefusedHeld = HoldRefusal;
        throw;
    }
    if (!Accepted) {
        E.Refused = E.Kind ? E.Kind->Read(*this, E.Shown) : AnsiString();
        E.RefusedHeld = HoldRefusal;
        if (!HoldRefusal)
            FocusRefusedEditor();
        return false;
    }
    HideInplaceEdit();
    return true;
}

void TDidAririzEvar::FocusRefusedEditor()
{
    // The edit stays where it is; the focus, when the grid took it, goes back to the editor.
    const TGridEditingState& E = FEdit.Editing;
    TWinControl* Editor = E.Shown ? E.Shown : (EditorMode() ? InplaceEditor() : nullptr);
    if (Editor && Editor->HandleAllocated() && HandleAllocated() && ::GetFocus() == Handle() &&
        Editor->CanFocus())
        Editor->SetFocus();
}

void TDidAririzEvar::DiscardEdit()
{
    TGridEditingState& E = FEdit.Editing;
    if (!E.Active)
        return;
    E.Cancelled = true;
    FEdit.Validation.Pending = false;
    if (E.Kind && E.Kind->TextEditor() && InplaceEditor())
        InplaceEditor()->SetModified(false);
}

void TDidAririzEvar::CloseEditor()
{
    // The program's own call asks about the value again, even one refused a moment ago by the
    // focus leaving the editor.
    FEdit.Editing.RefusedHeld = false;
    if (FEdit.Editing.Active)
        CommitEdit();
    else if (EditorMode())
        HideEditor();
}

void TDidAririzEvar::CancelEdit()
{
    DiscardEdit();
    HideInplaceEdit();
}

void TDidAririzEvar::HideInplaceEdit()
{
    TGridEditingState& E = FEdit.Editing;
    TGridValidationState& V = FEdit.Validation;
    if (!E.Active) {
        // A control still showing after its edit ended (a kind whose control never took the
        // edit) goes without writing anything.
        if (E.Shown) {
            E.Shown->SetEnabled(false);
            E.Shown->SetVisible(false);
            E.Shown = nullptr;
        }
        return;
    }
    // An edit ended while its own validation runs (the validation handler changes the rows or
    // the columns) is stored by that validation, into its cell wherever the change puts it:
    // hiding the editor writes nothing back, where the cell stands before the change or after.
    if (V.Running)
        E.Cancelled = true;
    // An edit the program ends (a change of the rows, the columns or the options) goes through
    // validation like one the user ends; a refused value cannot keep the edit open here and is
    // dropped, the cell keeping what it had.
    if (V.Pending && !V.Running && !E.Cancelled) {
        V.Quiet = true;
        TScopeExit Loud([&V] { V.Quiet = false; });
        if (!ValidateEdit())
            DiscardEdit();
    }
    if (EditorMode())
        HideEditor();
    HideEditControl(Col(), Row());
    E.Active = false;
    E.Cancelled = false;
}

bool TDidAririzEvar::EditAllowsLeaving(TDisplCell To)
{
    const Integer ACol = To.Col.Value(), ARow = To.Row.Value();
    TGridEditingState& E = FEdit.Editing;
    if (!E.Active || FEdit.Validation.Running || !E.Kind)
        return true;
    const TPoint Dest = ShownBaseCell(ACol, ARow), From = ShownBaseCell(E.Cell.X, E.Cell.Y);
    if (Dest.X == From.X && Dest.Y == From.Y)
        return true;
    // A value refused a moment ago (a control's loss of the focus to the grid, which the press
    // that moves here caused) and not changed since is not asked about again.
    const bool Held = E.RefusedHeld;
    E.RefusedHeld = false;
    if (Held && E.Kind->Read(*this, E.Shown) == E.Refused) {
        FocusRefusedEditor();
        return false;
    }
    // The text editor moves with the cursor (the platform grid hides it at the old cell, which
    // writes the validated text back, and shows it at the new one); a control's edit ends here.
    if (E.Kind->TextEditor() && EditorMode()) {
        if (ValidateEdit())
            return true;
        FocusRefusedEditor();
        return false;
    }
    return CommitEdit();
}

void TDidAririzEvar::EditorRequested(TEditorRequest How, WideChar Ch)
{
    // The user's requests are the host's: a click on the current cell and a typed character
    // count as openings of its own (F2 and Enter reach here after the grid's own key handling,
    // which opens through OpenEditor where it opens at all). A request that finds the edit of the
    // current cell open opens nothing more.
    TGridEditingState& E = FEdit.Editing;
    if (E.Active && !E.Shown && !EditorMode())
        E.Active = false;
    const TPoint D = ShownBaseCell(Col(), Row());
    const bool Open = E.Active && (E.Cell == TGridCoord{Col(), Row()} || E.Cell == TGridCoord{D.X, D.Y});
    if (!Open && (How == TEditorRequest::Click || How == TEditorRequest::Char)) {
        E.OpenedBy = How == TEditorRequest::Click ? TEditOpenedBy::Mouse : TEditOpenedBy::Keyboard;
        ++E.Opened;
    }
    TBaseGrid::EditorRequested(How, Ch);
}

void TDidAririzEvar::EditorEndRequested(bool Leaving)
{
    // The editor hears of the focus leaving for another control itself and ends the edit there;
    // while the focus is in another program the edit stays open.
    if (!FEdit.Editing.Active)
        TBaseGrid::EditorEndRequested(Leaving);
    else if (!Leaving)
        CommitEdit();
}

void TDidAririzEvar::EditorHidden(Integer ACol, Integer ARow)
{
    // The text editor's edit is over once the platform grid has hidden it, whichever way.
    TGridEditingState& E = FEdit.Editing;
    if (!E.Active || !E.Kind || !E.Kind->TextEditor() || !(E.Cell == TGridCoord{ACol, ARow}))
        return;
    E.Active = false;
    FEdit.Validation.Pending = false;
    E.Cancelled = false;
    DoneEditing(TStoredCell{TRealCol(E.RealCol), TDisplRow(ARow)});
}

void TDidAririzEvar::HideCellEdit()
{
    HideEditControl(Col(), Row());
}

void TDidAririzEvar::ShowCellEdit()
{
    TMessage M{WM_KEYDOWN, VK_F2, 0, 0};
    WndProc(M);
}

void TDidAririzEvar::DoneEditing(TStoredCell At)
{
    const Integer ACol = At.Col.Value(), ARow = At.Row.Value();
    if (OnEditingDone)
        OnEditingDone(this);
    FEdit.Editing.Active = false;
    if (HandleAllocated())
        PostMessage(Handle(), GridEditDoneMessage(), static_cast<WPARAM>(ACol), static_cast<LPARAM>(ARow));
}

bool TDidAririzEvar::DoneInplaceEdit(Word Key, TShiftState Shift)
{
    TGridEditingState& E = FEdit.Editing;
    E.DoneInProgress = true;
    TScopeExit Over([&E] { E.DoneInProgress = false; });
    // A key is the user's: what was typed is validated, never dropped (HideInplaceEdit is the
    // program's way, which cannot keep a refused value open).
    if (E.Active && !CommitEdit())
        return false;
    HideInplaceEdit();
    if (FNavigation->AppendOnArrowDown && Key == VK_DOWN && IsOnLastRow())
        AppendLastRow();
    if (Key == VK_TAB || (Key >= VK_LEFT && Key <= VK_DOWN))
        TBaseGrid::KeyDown(Key, Shift);
    const bool AlwaysEdit = FNavigation->AlwaysEdit;
    FNavigation->AlwaysEdit = false;
    TScopeExit Restored([this, AlwaysEdit] { FNavigation->AlwaysEdit = AlwaysEdit; });
    if (CanFocus())
        SetFocus();
    if (Key == VK_RETURN)
        AdvanceEdit(Col(), Row(), false, true, true, false, false);
    return true;
}

bool TDidAririzEvar::EditWndProc(TMessage& Message)
{
    if (Message.Msg == 0 || Message.Msg != GridEditDoneMessage())
        return false;
    if (OnEditCellDone)
        OnEditCellDone(this, static_cast<Integer>(Message.WParam), static_cast<Integer>(Message.LParam));
    if (FMouseActions->EditOnDblClickOnly()) {
        HideInplaceEdit();
        FEdit.Editing.Active = false;
        SetOptions(Options() - TGridOptions{goEditing});
    }
    return true;
}

TInplaceEdit* TDidAririzEvar::GetInplaceEditor() const
{
    return InplaceEditor();
}

TInplaceEdit* TDidAririzEvar::CreateEditor()
{
    return New<TRizAdiriruVava>(this);
}

AnsiString TDidAririzEvar::GetEditMask(Integer ACol, Integer ARow)
{
    AnsiString Value = FEdit.Editing.EditMask;
    if (OnGetEditMask)
        OnGetEditMask(this, ACol, ARow, Value);
    return Value;
}

AnsiString TDidAririzEvar::GetEditText(Integer ACol, Integer ARow)
{
    // The base cell's text, also when its row is hidden; wide text as it reads (its stored form
    // holds zero bytes no text control keeps).
    const AnsiString Text = NarrowText(BaseEditText(RealColIndex(ACol), ARow));
    // Only a text the grid shows as mini-HTML loses its tags: in a plain text "<" and ">" are
    // the user's characters, which an edit must give back unchanged.
    if (FEdit.Text.EditWithTags || TextType(Text, FCore.EnableHTML) != ttHTML)
        return Text;
    return HTMLStrip(Text);
}

void TDidAririzEvar::SetEditText(Integer ACol, Integer ARow, const AnsiString& Value)
{
    // The platform grid hands the text editor's text back when it hides the editor, also on its
    // own (a change of the grid's size or options): a text not yet validated is validated first,
    // and a refused one goes nowhere.
    TGridEditingState& E = FEdit.Editing;
    TGridValidationState& V = FEdit.Validation;
    if (E.Active && E.Kind && E.Kind->TextEditor() && E.Cell == TGridCoord{ACol, ARow} && !E.Hiding) {
        if (E.Cancelled)
            return;
        if (V.Pending && !V.Running) {
            V.Quiet = true;
            TScopeExit Loud([&V] { V.Quiet = false; });
            if (!ValidateCell(Value))
                return;
            if (V.ValidatedText != Value) {
                SetBaseEditText(RealColIndex(ACol), ARow, V.ValidatedText);
                return;
            }
        }
    }
    // Wide text given back as the editor showed it stays as it was.
    const AnsiString Was = BaseText(RealColIndex(ACol), ARow);
    if (Value != Was && Value == NarrowText(Was))
        return;
    SetBaseEditText(RealColIndex(ACol), ARow, Value);
}

void TDidAririzEvar::EditProgress(const AnsiString&, TPoint, Integer)
{
    // Nothing here listens; a grid of a derived class may.
    FEdit.Text.ProgressUnheard = true;
}

Integer TDidAririzEvar::GetEditLimit()
{
    return MaxEditLength();
}

bool TDidAririzEvar::ShouldHandleTab()
{
    return Options().Contains(goTabs) || OnCellValidate || OnCellValidateWide;
}

// ---- Date pickers -----------------------------------------------------------------------------------

void TDidAririzEvar::DatePickerChange(TObject*)
{
    TGridDatePicker* D = EditorControl<TGridDatePicker>(false);
    if (OnEditChange && D)
        OnEditChange(this, Col(), Row(), D->Kind() == dtkTime ? TimeToStr(D->Time()) : DateToStr(D->Date()));
}

void TDidAririzEvar::DatePickerCloseUp(TObject*)
{
    if (OnDatePickerCloseUp)
        OnDatePickerCloseUp(this, Row(), Col());
    if (FMouseActions->DirectDateClose)
        HideInplaceEdit();
}

void TDidAririzEvar::DatePickerDropDown(TObject*)
{
    TGridDatePicker* D = EditorControl<TGridDatePicker>(false);
    if (D && D->HandleAllocated()) {
        if (HWND Cal = reinterpret_cast<HWND>(SendMessage(D->Handle(), DTM_GETMONTHCAL, 0, 0))) {
            LONG Style = GetWindowLong(Cal, GWL_STYLE);
            if (!D->ShowToday)
                Style |= MCS_NOTODAY;
            if (!D->ShowTodayCircle)
                Style |= MCS_NOTODAYCIRCLE;
            if (D->Weeknumbers)
                Style |= MCS_WEEKNUMBERS;
            SetWindowLong(Cal, GWL_STYLE, Style);
            RECT R{};
            SendMessage(Cal, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&R));
            MoveWindow(Cal, 0, 0, R.Right - R.Left + 2, R.Bottom - R.Top + 2, TRUE);
        }
    }
    if (OnDatePickerDropDown)
        OnDatePickerDropDown(this, Row(), Col());
}

bool TDidAririzEvar::SubclassProc(TMessage& Message)
{
    if (Message.Msg != WM_GETDLGCODE || !Options().Contains(goTabs))
        return false;
    Message.Result = DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTARROWS;
    return true;
}
