// Cell validation: once per edit, the edited value goes through the cell checker, OnCellValidate
// (OnCellValidateWide for wide text), undo registration, the modified marks and the change
// notifications; a refused value reaches no cell and the edit stays open on its cell with a
// balloon.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/support/DerOdoz.h"
#include "RudUvud/support/daecheck.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"
#include "platform/win/CommCtrl.h"
#include "platform/win/StdControls.h"

namespace {

std::u16string Wide(const AnsiString& S)
{
    return UTF8Decode(S);
}

// An edit that left the cell of real column RealCol in real row RealRow empty: a value a sub-group
// took out of that cell is no longer the row's own.
void UserEmptied(TGridNodeState& Nodes, TGridRowTables& Rows, Integer RealCol, Integer RealRow, Integer Total)
{
    if (Nodes.SubGroups.empty() || RealCol < 0 || RealRow < 0 || RealRow >= Total)
        return;
    Nodes.UserEmptied(Rows.ColKey(TRealCol(RealCol)), Rows.RowKey(TRealRow(RealRow), Total));
}

} // namespace

void TDidAririzEvar::InitValidate(Integer ACol, Integer ARow)
{
    TGridValidationState& V = FEdit.Validation;
    V.Cell = TGridCoord{ACol, ARow};
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) {
        V.OldText.clear();
        V.OldWideText.clear();
    } else {
        // A merged block's text is its base cell's, whichever of its cells the edit is on.
        const Integer RC = RealColIndex(ACol);
        V.OldText = BaseText(RC, ARow);
        V.OldWideText = GetWideCells(RC, ARow);
    }
    V.NotedBoolean = V.SecondBoolean;
}

void TDidAririzEvar::UpdateCell(TStoredCell At)
{
    CalcFooter(At.Col.Value());
}

void TDidAririzEvar::Click()
{
    TBaseGrid::Click();
    FEdit.Editing.EditStarted = false;
    InitValidate(Col(), Row());
}

bool TDidAririzEvar::ValidateCell(const AnsiString& NewValue)
{
    TGridValidationState& V = FEdit.Validation;
    TGridEditingState& E = FEdit.Editing;
    if (!V.Pending || V.Running)
        return true;
    V.Pending = false;
    V.Running = true;
    bool Valid = true;
    // Whatever happens, also when an event throws, the next validation is armed.
    TScopeExit Rearm([this, &V] {
        InitValidate(Col(), Row());
        V.Running = false;
    });
    Integer EC = RealColIndex(V.Cell.X), ER = V.Cell.Y;
    if (EC < 0 || ER < 0 || ER >= RowCount())
        return true;
    V.ValidatedText = NewValue;
    // Wide text comes back from a text editor as it read: no change either.
    const bool Same = V.OldText == NewValue || NarrowText(V.OldText) == NewValue;
    if (Same && !V.AlwaysValidate)
        return true;
    const bool Changed = !Same;
    const bool AdvanceOnEnter = FNavigation->AdvanceOnEnter;
    FNavigation->AdvanceOnEnter = false;
    TScopeExit Restored([this, AdvanceOnEnter] { FNavigation->AdvanceOnEnter = AdvanceOnEnter; });
    AnsiString Value = NewValue;
    TDidAririzEvarCheck* Checker = FCellChecker;
    if (Checker && Checker->AutoCorrect())
        Value = Checker->Correct(EC, ER, Value);
    // The handler may insert, remove, hide, move or sort rows and columns, or group: the edit's
    // cell is found again by its keys once it returned. Moving the cursor meanwhile arms the
    // next validation with another cell's text: the text this edit began from is taken first.
    const TEditTarget Target = EditTargetOf(EC, ER);
    const AnsiString Old = V.OldText;
    if (OnCellValidate) {
        try {
            OnCellValidate(this, EC, ER, Value, Valid);
        } catch (...) {
            HandlerRaised();
            throw;
        }
    }
    if (Same && Value == NewValue)
        Value = Old;
    Integer RR = -1;
    if (!FindEditTarget(Target, EC, RR, ER)) {
        // The handler grouped by the cell's column, which the row keeps its value of, or took the
        // cell away with its row or its column: the value has no cell left and goes with it, as
        // the cell's text did. The edit ends.
        if (Valid && Value != Old)
            StoreKeptEdit(Target, Value);
        V.ValidatedText = Value;
        return true;
    }
    if (ER < 0) {
        // The handler hid the cell's row: an accepted value goes into the hidden cell.
        if (Valid && Checker && Checker->AutoMarkError())
            Value = Checker->MarkError(EC, RR, Value);
        if (Valid && Value != Old) {
            V.Modified = true;
            StoreHiddenEdit(Target, EC, RR, Old, Value);
        }
        // A refused value keeps the hidden cell's text: no edit can stay open on a hidden row.
        V.ValidatedText = Value;
        return true;
    }
    // The value of a merged block goes into its base cell alone (the covered cells keep their
    // texts, unread), also when its row is hidden, and undo records that cell by its real row.
    const TBlockBase B = BlockBase(EC, ER);
    // Only an accepted change marks the grid and the row as modified.
    if (Valid && Value != Old) {
        V.Modified = true;
        if (FixedCols() > 0) {
            SetRowModified(ER, true);
            RepaintCell(0, ER);
        }
    }
    if (Valid)
        UpdateCell(TStoredCell{TRealCol(EC), TDisplRow(ER)});
    if (Checker && Checker->AutoMarkError())
        Value = Checker->MarkError(EC, ER, Value);
    // An edit that leaves the cell's text as it was is no step to undo.
    if (Valid && Value != Old && UndoRedo())
        UndoRedo()->RegisterRealChange(B.Col, B.Top, B.RealRow, Old, Value);
    // The value is in the cell before anyone is told it changed.
    if (Valid)
        SetBaseText(EC, ER, Value);
    if (Valid && Changed && Value.empty())
        UserEmptied(FNodes, FCore.Rows, B.Col, B.RealRow, TotalRowCount());
    if (Valid && Changed)
        CellsChanged(TRect{EC, ER, EC, ER});
    FNavigation->AdvanceOnEnter = AdvanceOnEnter;
    V.ValidatedText = Value;
    if (!Valid) {
        E.Accepted = false;
        RefuseEdit();
        V.SecondBoolean = V.NotedBoolean;
        if (!V.Quiet && (!V.InvalidEntryText.empty() || !V.InvalidEntryTitle.empty()))
            ShowRefusalBalloon();
    }
    V.OldText = BaseText(EC, ER);
    return Valid;
}

TDidAririzEvar::TEditTarget TDidAririzEvar::EditTargetOf(Integer ARealCol, Integer ARow)
{
    return TEditTarget{UndoColKey(ARealCol), UndoRowKey(ARow)};
}

bool TDidAririzEvar::FindEditTarget(const TEditTarget& T, Integer& RealCol, Integer& RealRow, Integer& Row)
{
    RealCol = T.ColKey < 0 ? -1 : UndoKeyCol(T.ColKey);
    RealRow = T.RowKey < 0 ? -1 : UndoKeyRow(T.RowKey);
    if (RealCol < 0 || RealRow < 0 || RealCol >= TotalColCount() || RealRow >= TotalRowCount())
        return false;
    Row = ShownRowOf(RealRow);
    return true;
}

void TDidAririzEvar::StoreHiddenEdit(const TEditTarget& T, Integer RealCol, Integer RealRow,
                                     const AnsiString& Old, const AnsiString& Value)
{
    if (UndoRedo())
        UndoRedo()->RegisterGridChange(this, RealCol, RealRow, Old, Value);
    PutCellByKeys(T.ColKey, T.RowKey, TGridCell{Value, nullptr}, true);
    if (Value.empty())
        UserEmptied(FNodes, FCore.Rows, RealCol, RealRow, TotalRowCount());
}

bool TDidAririzEvar::StoreKeptEdit(const TEditTarget& T, const AnsiString& Value)
{
    const Integer RR = T.RowKey < 0 ? -1 : UndoKeyRow(T.RowKey);
    AnsiString Was;
    if (!KeptCell(T.ColKey, RR, Was, false))
        return false;
    // A value the row keeps already (the handler wrote it before grouping) is no step to undo.
    if (Was == Value || DecodeWideStr(Was) == DecodeWideStr(Value))
        return true;
    AnsiString Put = Value;
    KeptCell(T.ColKey, RR, Put, true);
    FEdit.Validation.Modified = true;
    // Undo takes the kept value back while grouped, and the cell's text once ungrouped.
    if (UndoRedo())
        UndoRedo()->RegisterKeptChange(this, T.ColKey, RR, Was, Value);
    if (const Integer Shown = ShownRowOf(RR); Shown >= 0 && FixedCols() > 0) {
        SetRowModified(Shown, true);
        RepaintCell(0, Shown);
    }
    return true;
}

void TDidAririzEvar::HandlerRaised()
{
    // A value no handler accepted reaches no cell: the edit stays open with it, as with a refused
    // value, and is validated again when it next ends.
    FEdit.Editing.Accepted = false;
    FEdit.Validation.Pending = true;
}

void TDidAririzEvar::RefuseEdit()
{
    // A refused value reaches no cell: the cell keeps what it had, the edit stays open on it with
    // the refused text (the caller puts that text into the editor) and is validated again when
    // it next ends. Only when the cursor has moved away meanwhile does it come back.
    TGridValidationState& V = FEdit.Validation;
    TGridEditingState& E = FEdit.Editing;
    if (!V.Quiet && E.Active && (Col() != V.Cell.X || Row() != V.Cell.Y))
        MoveColRow(V.Cell.X, V.Cell.Y, true, true);
    V.Running = false;
    V.Pending = true;
}

void TDidAririzEvar::ShowRefusalBalloon()
{
    const TGridValidationState& V = FEdit.Validation;
    const TGridEditingState& E = FEdit.Editing;
    HWND Target = nullptr;
    if (!E.ControlShown && EditorMode() && InplaceEditor() && InplaceEditor()->HandleAllocated())
        Target = InplaceEditor()->Handle();
    else if (E.Shown && E.Shown->HandleAllocated()) {
        Target = E.Shown->Handle();
        // A combo that can be typed into shows the balloon at its edit part.
        if (auto* Cb = dynamic_cast<TCustomComboBox*>(E.Shown); Cb && Cb->Style() != csDropDownList) {
            COMBOBOXINFO Info;
            if (SendMessage(Target, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&Info)) && Info.hwndItem)
                Target = Info.hwndItem;
        }
    }
    if (!Target)
        return;
    const std::u16string Title = Wide(V.InvalidEntryTitle), Text = Wide(V.InvalidEntryText);
    EDITBALLOONTIP Tip;
    Tip.pszTitle = Title.c_str();
    Tip.pszText = Text.c_str();
    Tip.ttiIcon = static_cast<int>(FCore.InvalidEntryIcon);
    SendMessage(Target, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&Tip));
}

bool TDidAririzEvar::ValidateCellWide(const WideString& NewValue)
{
    TGridValidationState& V = FEdit.Validation;
    if (!V.Pending || V.Running)
        return true;
    V.Pending = false;
    V.Running = true;
    bool Valid = true;
    TScopeExit Rearm([this, &V] {
        InitValidate(Col(), Row());
        V.Running = false;
    });
    Integer EC = RealColIndex(V.Cell.X), ER = V.Cell.Y;
    if (EC < 0 || ER < 0 || ER >= RowCount())
        return true;
    V.ValidatedText = UTF8Encode(NewValue);
    // The value of a merged block goes into its base cell alone (the covered cells keep their
    // texts, unread), also when its row is hidden.
    if (V.OldWideText == NewValue && !V.AlwaysValidate)
        return true;
    const bool Changed = V.OldWideText != NewValue;
    UpdateCell(TStoredCell{TRealCol(EC), TDisplRow(ER)});
    WideString Value = NewValue;
    // The handler may change the rows and columns: the edit's cell is found again by its keys,
    // and undo records the text the cell held (its own, as the text editor's edit records it).
    const TEditTarget Target = EditTargetOf(EC, ER);
    const AnsiString Was = V.OldText;
    const WideString WasWide = V.OldWideText;
    if (OnCellValidateWide) {
        try {
            OnCellValidateWide(this, EC, ER, Value, Valid);
        } catch (...) {
            HandlerRaised();
            throw;
        }
    }
    // What the editor shows from now on, as the text editor does.
    V.ValidatedText = UTF8Encode(Value);
    // A value that reads as the cell read keeps the cell's own text (a plain text is not stored
    // again as wide text): the edit stores nothing, records no undo step and marks nothing.
    const AnsiString Text = Value == WasWide ? Was : EncodeWideStr(Value);
    const bool Stored = Text != Was;
    Integer RR = -1;
    if (!FindEditTarget(Target, EC, RR, ER)) {
        // Its column grouped (the row keeps the value), or its row or its column gone.
        if (Valid && Stored)
            StoreKeptEdit(Target, Text);
        return true;
    }
    if (ER < 0) {
        // The handler hid the cell's row: an accepted value goes into the hidden cell, a refused
        // one leaves it as it was (no edit can stay open on a hidden row).
        if (Valid && Stored) {
            V.Modified = true;
            StoreHiddenEdit(Target, EC, RR, Was, Text);
        }
        return true;
    }
    if (Valid) {
        // Undo records the base cell by its real row, as for the text editor.
        const TBlockBase B = BlockBase(EC, ER);
        if (UndoRedo() && Stored)
            UndoRedo()->RegisterRealChange(B.Col, B.Top, B.RealRow, Was, Text);
        SetBaseText(EC, ER, Text);
        if (Changed && Text.empty())
            UserEmptied(FNodes, FCore.Rows, B.Col, B.RealRow, TotalRowCount());
    } else {
        RefuseEdit();
        V.SecondBoolean = V.NotedBoolean;
    }
    // Only an accepted change marks the grid and the row as modified.
    if (Valid && Stored) {
        V.Modified = true;
        if (FixedCols() > 0) {
            SetRowModified(ER, true);
            RepaintCell(0, ER);
        }
    }
    if (Valid && Changed)
        CellsChanged(TRect{EC, ER, EC, ER});
    V.OldWideText = GetWideCells(EC, ER);
    return Valid;
}
