// Cells changed by a click instead of an editor: check boxes (state in the graphic, in the cell
// text or in the row selection), radio buttons grouped per column, and radio groups.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"

#include "platform/rtl/Guards.h"

namespace {

// The four kinds that count as check boxes; radio buttons and radio groups are not among them, so
// callers test those apart.
bool IsCheckKind(TCellType T)
{
    return T == ctCheckBox || T == ctDataCheckBox || T == ctVirtCheckBox || T == ctRowCheckBox;
}

// The kinds whose checked state is the cell text itself: checked means the text equals
// GetCheckTrue for that cell, anything else reads as unchecked.
bool IsTextCheckKind(TCellType T)
{
    return T == ctDataCheckBox || T == ctVirtCheckBox;
}

} // namespace

// Maps the grid's vertical text alignment onto a control's alignment; every value other than
// centre or bottom gives top.
TCellVAlign TDidAririzEvar::ControlVAlign() const
{
    switch (VAlignment()) {
    case vtaCenter:
        return vaCenter;
    case vtaBottom:
        return vaBottom;
    default:
        return vaTop;
    }
}

// With no hidden rows the display and real rows coincide and the graphic is looked up directly.
// Otherwise ARow is turned into a real row unless RealRow says it already is one. The graphic is
// then taken from the record GetAllGraphicsObject answers there, falling back to GetCellGraphic at
// that real row.
TCellGraphic* TDidAririzEvar::CheckGraphicAt(Integer ACol, Integer ARow, bool RealRow)
{
    if (NumHiddenRows() == 0)
        return GetCellGraphic(ACol, ARow);
    const Integer R = RealRow ? ARow : RealRowIndex(ARow);
    if (auto* CP = dynamic_cast<TCellProperties*>(GetAllGraphicsObject(ACol, R)))
        return dynamic_cast<TCellGraphic*>(CP->GraphicObject());
    return GetCellGraphic(ACol, R);
}

// Calls from code (FromClick false) and looks marked always active skip the read-only check.
// Editable starts true, so a read-only handler that leaves it untouched lets the click through.
bool TDidAririzEvar::ClickMayToggle(Integer ACol, Integer ARow, bool FromClick, bool AlwaysActive)
{
    if (!FromClick || AlwaysActive)
        return true;
    bool Editable = true;
    GetCellReadOnly(TStoredCell{TRealCol(ACol), TDisplRow(ARow)}, Editable);
    return Editable;
}

// ---- Check boxes ----------------------------------------------------------------------------------

void TDidAririzEvar::AddCheckBox(Integer ACol, Integer ARow, bool State, bool Data)
{
    // The limits add the hidden columns and rows because ACol and ARow may address cells that are
    // not shown.
    if (ACol >= ColCount() + NumHiddenColumns() || ARow >= RowCount() + NumHiddenRows())
        throw Exception("Invalid cell");
    TCellGraphic* G = CreateCellGraphic(ACol, ARow);
    G->SetCheckBox(State, Data, true, haBeforeText, ControlVAlign());
    // A data check box keeps its state in the cell text. Text that is already the check-true or
    // check-false text is kept as it is; any other text, such as "x" with State true, is replaced
    // by the check-true text.
    if (Data) {
        const AnsiString S = GetCellEx(ACol, ARow);
        if (S != FCore.FCheckTrue && S != FCore.FCheckFalse)
            SetCellEx(ACol, ARow, State ? FCore.FCheckTrue : FCore.FCheckFalse);
    }
}

void TDidAririzEvar::RemoveCheckBox(Integer ACol, Integer ARow)
{
    // Only plain and data check boxes are removed; virtual and row check boxes keep their graphic.
    // ACol is real, so the repaint turns it back into a display column.
    const TCellType T = GetCellType(ACol, ARow);
    if (T != ctCheckBox && T != ctDataCheckBox)
        return;
    FreeCellGraphic(ACol, ARow);
    RepaintCell(RemapColInv(ACol), ARow);
}

void TDidAririzEvar::AddCheckBoxColumn(Integer ACol, bool State, bool Data)
{
    // With CheckAllCheck set, the fixed rows get a check box too, starting from row 0.
    for (Integer R = FMouseActions->CheckAllCheck ? 0 : FixedRows(); R < RowCount(); ++R)
        AddCheckBox(ACol, R, State, Data);
}

void TDidAririzEvar::RemoveCheckBoxColumn(Integer ACol)
{
    for (Integer R = FMouseActions->CheckAllCheck ? 0 : FixedRows(); R < RowCount(); ++R)
        if (HasCheckBox(ACol, R))
            RemoveCheckBox(ACol, R);
}

bool TDidAririzEvar::HasCheckBox(Integer ACol, Integer ARow)
{
    // Inside a merged block the first cell of the block decides, so every cell of the block
    // answers alike.
    const TPoint B = BaseCell(ACol, ARow);
    return IsCheckKind(GetCellType(B.X, B.Y));
}

bool TDidAririzEvar::HasDataCheckBox(Integer ACol, Integer ARow)
{
    const TPoint B = BaseCell(ACol, ARow);
    const TCellType T = GetCellType(B.X, B.Y);
    // Row check boxes count here as data check boxes too, since their state lives outside the
    // graphic.
    return IsTextCheckKind(T) || T == ctRowCheckBox;
}

namespace {

// The row check box of real row R shows the row's mark, kept by real or by display row: a hidden
// row keeps one only where marks are kept by real row.
bool RowCheckMark(TDidAririzEvar& G, TRealRow R)
{
    // A shown row reads its mark through its display row; a hidden row has one only when marks
    // persist by real row.
    if (!G.IsHiddenRow(R.Value()))
        return G.RowSelectedShown(G.DisplRow(R));
    return G.MouseActions()->RowSelectPersistent && G.GetRowSelect(R.Value());
}

void SetRowCheckMark(TDidAririzEvar& G, TRealRow R, bool Value)
{
    if (!G.IsHiddenRow(R.Value()))
        G.MarkShownRow(G.DisplRow(R), Value);
    else if (G.MouseActions()->RowSelectPersistent)
        G.SetRowSelect(R.Value(), Value);
}

} // namespace

// Returns false and leaves State untouched when the cell has no check graphic or another kind. A
// row check box counts only in column 0. With hidden rows ARow is taken as a real row and the
// record's graphic is read; text kinds there go through GetCellsEx, while the paths without a
// record use GetCellEx.
bool TDidAririzEvar::GetCheckBoxState(Integer ACol, Integer ARow, bool& State)
{
    if (NumHiddenRows() > 0) {
        if (auto* CP = dynamic_cast<TCellProperties*>(GetAllGraphicsObject(ACol, ARow))) {
            auto* G = dynamic_cast<TCellGraphic*>(CP->GraphicObject());
            if (!G)
                return false;
            if (G->CellType == ctCheckBox) {
                State = G->CellBoolean;
                return true;
            }
            if (IsTextCheckKind(G->CellType)) {
                State = GetCellsEx(ACol, ARow) == GetCheckTrue(ACol, ARow);
                return true;
            }
            if (G->CellType == ctRowCheckBox && ACol == 0) {
                State = RowCheckMark(*this, TRealRow(ARow));
                return true;
            }
            return false;
        }
        TCellGraphic* G = GetCellGraphic(ACol, ARow);
        if (!G)
            return false;
        if (G->CellType == ctRowCheckBox && ACol == 0) {
            State = RowCheckMark(*this, TRealRow(ARow));
            return true;
        }
        if (IsTextCheckKind(G->CellType)) {
            State = GetCellEx(ACol, ARow) == GetCheckTrue(ACol, ARow);
            return true;
        }
        return false;
    }
    TCellGraphic* G = GetCellGraphic(ACol, ARow);
    if (!G)
        return false;
    if (G->CellType == ctCheckBox) {
        State = G->CellBoolean;
        return true;
    }
    if (IsTextCheckKind(G->CellType)) {
        State = GetCellEx(ACol, ARow) == GetCheckTrue(ACol, ARow);
        return true;
    }
    if (G->CellType == ctRowCheckBox && ACol == 0) {
        State = RowCheckMark(*this, TRealRow(ARow));
        return true;
    }
    return false;
}

// A cell with no check box reads as unchecked, since State starts false and is then left alone.
bool TDidAririzEvar::IsChecked(Integer ACol, Integer ARow)
{
    bool State = false;
    GetCheckBoxState(ACol, ARow, State);
    return State;
}

// ARow is a real row here: the graphic is found by real row and the repaint goes to its display
// row. No change event is raised.
bool TDidAririzEvar::SetCheckBoxState(Integer ACol, Integer ARow, bool State)
{
    TCellGraphic* G = CheckGraphicAt(ACol, ARow, true);
    if (!G)
        return false;
    if (G->CellType == ctCheckBox) {
        G->CellBoolean = State;
        RepaintCell(ACol, DisplRowIndex(ARow));
        return true;
    }
    if (IsTextCheckKind(G->CellType)) {
        SetCellsEx(ACol, ARow, State ? GetCheckTrue(ACol, ARow) : GetCheckFalse(ACol, ARow));
        return true;
    }
    if (G->CellType == ctRowCheckBox && ACol == 0) {
        SetRowCheckMark(*this, TRealRow(ARow), State);
        return true;
    }
    return false;
}

// ARow is a display row here. The change event fires only when the state really changes, so
// setting a box to the state it already has is silent.
bool TDidAririzEvar::SetCheckBoxStateInt(Integer ACol, Integer ARow, bool State)
{
    TCellGraphic* G = CheckGraphicAt(ACol, ARow, false);
    if (!G)
        return false;
    if (G->CellType == ctCheckBox) {
        if (G->CellBoolean != State) {
            G->CellBoolean = State;
            DoCheckBoxChange(ACol, ARow, State);
            RepaintCell(RemapColInv(ACol), ARow);
        }
        return true;
    }
    if (IsTextCheckKind(G->CellType)) {
        const bool Was = GetCheckTrue(ACol, ARow) == GetCellEx(ACol, ARow);
        SetCellEx(ACol, ARow, State ? GetCheckTrue(ACol, ARow) : GetCheckFalse(ACol, ARow));
        if (Was != State)
            DoCheckBoxChange(ACol, ARow, State);
        return true;
    }
    if (G->CellType == ctRowCheckBox && ACol == 0) {
        // The row check box marks the shown row directly, without turning it into a real row.
        if (RowSelectedShown(TDisplRow(ARow)) != State) {
            MarkShownRow(TDisplRow(ARow), State);
            DoCheckBoxChange(ACol, ARow, State);
        }
        return true;
    }
    return false;
}

// Plain check boxes flip their boolean; text kinds flip between the check-true and check-false
// texts, and any text other than check-true counts as unchecked, so it becomes checked.
bool TDidAririzEvar::ToggleCheck(Integer ACol, Integer ARow, bool FromClick)
{
    TCellGraphic* G = GetCellGraphic(ACol, ARow);
    if (!G || !IsCheckKind(G->CellType))
        return false;
    if (!ClickMayToggle(ACol, ARow, FromClick, FControlLook->CheckAlwaysActive))
        return false;
    bool New;
    if (G->CellType == ctCheckBox) {
        G->CellBoolean = !G->CellBoolean;
        New = G->CellBoolean;
    } else if (GetCellEx(ACol, ARow) == GetCheckTrue(ACol, ARow)) {
        SetCellEx(ACol, ARow, GetCheckFalse(ACol, ARow));
        New = false;
    } else {
        SetCellEx(ACol, ARow, GetCheckTrue(ACol, ARow));
        New = true;
    }
    RepaintCell(RemapColInv(ACol), ARow);
    DoCheckBoxChange(ACol, ARow, New);
    // Named as this grid's change: the undo may be shared with other grids.
    if (TRudUvudUndoRedo* U = UndoRedo()) {
        // The undo entry records the real row with the old and new check texts, even for a plain
        // check box whose state is the boolean.
        const Integer RR = RealRow(TDisplRow(ARow)).Value();
        if (New)
            U->RegisterGridChange(this, ACol, RR, GetCheckFalse(ACol, ARow), GetCheckTrue(ACol, ARow));
        else
            U->RegisterGridChange(this, ACol, RR, GetCheckTrue(ACol, ARow), GetCheckFalse(ACol, ARow));
    }
    return true;
}

bool TDidAririzEvar::ToggleCheckBox(Integer ACol, Integer ARow)
{
    return ToggleCheck(ACol, ARow, false);
}

// Fixed rows are always skipped here, whatever CheckAllCheck says. When columns are hidden, the
// column is also repainted as a whole.
void TDidAririzEvar::CheckAll(Integer ACol)
{
    for (Integer R = FixedRows(); R < RowCount(); ++R)
        SetCheckBoxStateInt(ACol, R, true);
    if (NumHiddenColumns() > 0)
        RepaintCol(DisplColIndex(ACol));
}

void TDidAririzEvar::UnCheckAll(Integer ACol)
{
    for (Integer R = FixedRows(); R < RowCount(); ++R)
        SetCheckBoxStateInt(ACol, R, false);
}

// Without precise checking, any point in a cell with a check box or radio button counts as a hit.
// Otherwise the box square of CheckSize is placed as drawn: for example, with a cell top of 100, a
// bottom of 120 and a size of 15, centred gives Top = 100 + (20 - 15) / 2 = 102.
bool TDidAririzEvar::IsInCheckBox(Integer ACol, Integer ARow, Integer X, Integer Y)
{
    TCellGraphic* G = GetCellGraphic(ACol, ARow);
    if (!G || (!IsCheckKind(G->CellType) && G->CellType != ctRadioButton))
        return false;
    if (!FMouseActions->PreciseCheckBoxCheck)
        return true;
    const Integer S = FControlLook->CheckSize;
    const TRect R = CellRect(DisplColIndex(ACol), ARow);
    Integer Top;
    switch (G->CellVAlign) {
    case vaBottom:
        Top = R.Bottom - 2 - S;
        break;
    case vaCenter:
        Top = R.Top + (R.Bottom - R.Top - S) / 2;
        break;
    default:
        Top = R.Top + 2;
        break;
    }
    TAlignment HAlign = taLeftJustify;
    TVAlignment VAlign = vtaTop;
    GetCellAlignment(ACol, ARow, HAlign, VAlign);
    Integer Left;
    switch (HAlign) {
    // Right aligned, the box sits before the text, so it is moved left by the width of any text in
    // the cell.
    case taRightJustify:
        Left = R.Right - 2 - S;
        if (!GetCellEx(ACol, ARow).empty())
            Left -= GetCellTextSize(ACol, ARow, false, false).X;
        break;
    case taCenter:
        Left = R.Left + (R.Right - R.Left - S) / 2;
        break;
    default:
        Left = R.Left + 2;
        break;
    }
    return X >= Left && X < Left + S && Y >= Top && Y < Top + S;
}

// The handler is called only when one is assigned.
void TDidAririzEvar::DoCheckBoxChange(Integer ACol, Integer ARow, bool State)
{
    if (OnCheckBoxChange)
        OnCheckBoxChange(this, ACol, ARow, State);
}

// Rows are walked bottom-up so that removing one never shifts a row not yet visited; the update
// bracket batches the work of the removals.
void TDidAririzEvar::RemoveCheckedRows(Integer ACol, bool State)
{
    const TUpdateBracket Update(this);
    for (Integer R = RowCount() - 1; R >= FixedRows(); --R)
        if (IsChecked(ACol, R) == State)
            RemoveRows(R, 1);
}

// ---- Radio buttons --------------------------------------------------------------------------------

void TDidAririzEvar::AddRadioButton(Integer ACol, Integer ARow, bool State)
{
    if (ACol >= ColCount() + NumHiddenColumns() || ARow >= RowCount() + NumHiddenRows())
        throw Exception("Invalid cell");
    // The cell bounds are checked as in AddCheckBox; the button's state lives only in the graphic,
    // never in the cell text.
    CreateCellGraphic(ACol, ARow)->SetRadioButton(State, true, haBeforeText, ControlVAlign());
}

void TDidAririzEvar::RemoveRadioButton(Integer ACol, Integer ARow)
{
    if (GetCellType(ACol, ARow) != ctRadioButton)
        return;
    FreeCellGraphic(ACol, ARow);
    RepaintCell(RemapColInv(ACol), ARow);
}

void TDidAririzEvar::AddRadioButtonColumn(Integer ACol)
{
    for (Integer R = FixedRows(); R < RowCount(); ++R)
        AddRadioButton(ACol, R, false);
}

void TDidAririzEvar::RemoveRadioButtonColumn(Integer ACol)
{
    for (Integer R = FixedRows(); R < RowCount(); ++R)
        if (HasRadioButton(ACol, R))
            RemoveRadioButton(ACol, R);
}

bool TDidAririzEvar::HasRadioButton(Integer ACol, Integer ARow)
{
    const TPoint B = BaseCell(ACol, ARow);
    return GetCellType(B.X, B.Y) == ctRadioButton;
}

bool TDidAririzEvar::IsRadioButtonChecked(Integer ACol, Integer ARow)
{
    const TPoint B = BaseCell(ACol, ARow);
    TCellGraphic* G = GetCellGraphic(B.X, B.Y);
    return G && G->CellType == ctRadioButton && G->CellBoolean;
}

bool TDidAririzEvar::SetRadioButtonState(Integer ACol, Integer ARow, bool State)
{
    const TPoint B = BaseCell(ACol, ARow);
    TCellGraphic* G = GetCellGraphic(B.X, B.Y);
    if (!G || G->CellType != ctRadioButton)
        return false;
    if (G->CellBoolean != State) {
        G->CellBoolean = State;
        RepaintCell(RemapColInv(ACol), ARow);
    }
    return true;
}

// Checks row ARow and clears every other non-fixed row of the column; an ARow outside that range
// clears them all. Cells without a radio button are left alone.
void TDidAririzEvar::SetRadioButtonColumnIndex(Integer ACol, Integer ARow)
{
    for (Integer R = FixedRows(); R < RowCount(); ++R)
        SetRadioButtonState(ACol, R, R == ARow);
}

// The first non-fixed row whose radio button is checked, or -1 when none is.
Integer TDidAririzEvar::GetRadioButtonColumnIndex(Integer ACol)
{
    for (Integer R = FixedRows(); R < RowCount(); ++R)
        if (IsRadioButtonChecked(ACol, R))
            return R;
    return -1;
}

// A checked button stays checked on a click. Checking one clears the others in the same column,
// fixed rows included, since the loop starts at row 0.
bool TDidAririzEvar::ToggleRadioButton(Integer ACol, Integer ARow, bool FromClick)
{
    TCellGraphic* G = GetCellGraphic(ACol, ARow);
    if (!G || G->CellType != ctRadioButton)
        return false;
    if (!ClickMayToggle(ACol, ARow, FromClick, FControlLook->CheckAlwaysActive))
        return false;
    if (G->CellBoolean)
        return true;
    G->CellBoolean = true;
    RepaintCell(RemapColInv(ACol), ARow);
    for (Integer R = 0; R < RowCount(); ++R) {
        if (R == ARow)
            continue;
        TCellGraphic* O = GetCellGraphic(ACol, R);
        if (O && O->CellType == ctRadioButton && O->CellBoolean) {
            O->CellBoolean = false;
            RepaintCell(RemapColInv(ACol), R);
        }
    }
    return true;
}

// Moves the group to its next item, wrapping to the first. With no stored index the position comes
// from the text: with items a, b, c and text "c", IndexOf gives 2, Next becomes 3 and wraps to 0,
// so the text becomes "a". Text not among the items gives -1 + 1 = 0.
bool TDidAririzEvar::ToggleRadio(Integer ACol, Integer ARow, bool FromClick)
{
    TCellGraphic* G = GetCellGraphic(ACol, ARow);
    if (!G || G->CellType != ctRadio)
        return false;
    if (!ClickMayToggle(ACol, ARow, FromClick, FControlLook->RadioAlwaysActive))
        return false;
    TStrings* Items = GetRadioStrings(ACol, ARow);
    // A group without items has nothing to move to.
    if (!Items || Items->Count() == 0)
        return false;
    Integer Next = G->CellIndex >= 0 ? G->CellIndex + 1 : Items->IndexOf(GetCellEx(ACol, ARow)) + 1;
    if (Next >= Items->Count())
        Next = 0;
    // A stored index moves along with the text; a negative index stays negative, so the position
    // keeps coming from the text.
    if (G->CellIndex >= 0)
        G->CellIndex = Next;
    SetCellEx(ACol, ARow, Items->Strings(Next));
    return false;
}

// The kinds whose value is kept in the cell data rather than in the graphic.
bool TDidAririzEvar::HasDataCell(Integer ACol, Integer ARow)
{
    const TPoint B = BaseCell(ACol, ARow);
    switch (GetCellType(B.X, B.Y)) {
    case ctDataCheckBox:
    case ctDataImage:
    case ctVirtCheckBox:
    case ctRowCheckBox:
        return true;
    default:
        return false;
    }
}

// ---- Click and key --------------------------------------------------------------------------------

bool TDidAririzEvar::ToggleCellByInput(Integer ACol, Integer ARow, const TPoint* At)
{
    // ACol is a display column and is turned into a real one. At is null for key input, which
    // skips the hit test on the box.
    const Integer RC = RealColIndex(ACol);
    const TCellType T = GetCellType(RC, ARow);
    // The row check box of column 0 follows the row marks, which the selection handling keeps.
    if (T == ctRowCheckBox)
        return false;
    if (IsCheckKind(T)) {
        if (At && !IsInCheckBox(RC, ARow, At->X, At->Y))
            return false;
        // The click event fires only when the toggle was allowed. The input is still reported as
        // handled when a read-only cell refused it, so callers treat it as consumed.
        if (ToggleCheck(RC, ARow, true) && OnCheckBoxClick)
            OnCheckBoxClick(this, RC, ARow, IsChecked(RC, NumHiddenRows() > 0 ? RealRowIndex(ARow) : ARow));
        return true;
    }
    if (T == ctRadioButton) {
        if (At && !IsInCheckBox(RC, ARow, At->X, At->Y))
            return false;
        if (ToggleRadioButton(RC, ARow, true) && OnRadioButtonClick)
            OnRadioButtonClick(this, RC, ARow);
        return true;
    }
    if (T == ctRadio) {
        // A click chose its item as the button went down (HandleRadioClick).
        if (At)
            return true;
        // For key input the group moves to its next item here, and the event then reports the
        // index read back afterwards.
        ToggleRadio(RC, ARow, true);
        Integer Idx = -1;
        GetRadioIdx(RC, ARow, Idx);
        if (OnRadioClick)
            OnRadioClick(this, RC, ARow, Idx);
        return true;
    }
    return false;
}
