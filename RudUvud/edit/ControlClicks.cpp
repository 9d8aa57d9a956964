// Clicks on what a cell shows besides its text: choosing the item of a radio group under the
// pointer, the release reports of check boxes and radio groups, and the selection resize grip
// (a drag of the black square at the selection's corner fills the grown selection with the
// block it started from).

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridSelectionState.h"
#include "RudUvud/edit/GridEditState.h"

#include <algorithm>

using RudUvudLook::csFlat;

// ---- Radio groups ---------------------------------------------------------------------------------

void TDidAririzEvar::HandleRadioClick(TStoredCell At, Integer X, Integer Y)
{
    const Integer ACol = At.Col.Value(), ARow = At.Row.Value();
    // Captions measure as they are painted: in the cell's own font.
    TCanvas* C = Canvas();
    C->Font()->Assign(Font());
    GetCellColor(DisplCol(At.Col).Value(), ARow, TGridDrawState{}, C->Brush(), C->Font());
    const TPoint B = BaseCell(ACol, ARow);
    TCellGraphic* G = GetCellGraphic(B.X, B.Y);
    if (!G || G->CellType != ctRadio)
        return;
    TStrings* Items = G->Strings();
    const Integer DC = RemapColInv(B.X);
    // The pressed group becomes the current cell (a fixed one stays where it is).
    if (!IsFixed(DC, B.Y) && (Col() != DC || Row() != B.Y))
        FocusCell(DC, B.Y);
    if (!Items)
        return;
    const Integer Glyph = FControlLook->ControlStyle > csFlat ? 16 : FControlLook->RadioSize;
    Integer Chosen = -1;
    if (G->CellBoolean) {
        Integer End = 0;
        for (Integer I = 0; I < Items->Count() && Chosen < 0; ++I) {
            const Integer Start = End;
            End += C->TextWidth(Items->Strings(I)) + Glyph;
            if (X > Start && X < End)
                Chosen = I;
        }
    } else {
        const Integer Line = std::max<Integer>(Glyph, C->TextHeight("gh"));
        if (Y >= 0 && Y / Line < Items->Count())
            Chosen = Y / Line;
    }
    if (Chosen < 0)
        return;
    // The text names the choice in both kinds of group (as the space key leaves it), so that
    // the value read back is the item shown.
    SetCellEx(B.X, B.Y, Items->Strings(Chosen));
    if (G->CellIndex == -1)
        RepaintCell(DC, B.Y);
    else
        SetRadioIdx(B.X, B.Y, Chosen);
    if (OnRadioClick)
        OnRadioClick(this, DC, B.Y, Chosen);
}

void TDidAririzEvar::ReportControlMouseUp(TDisplCell At)
{
    const Integer ACol = At.Col.Value(), ARow = At.Row.Value();
    if (ACol < FixedCols() && !SortSettings()->FixedCols)
        return;
    const Integer RC = RealCol(At.Col).Value();
    if (HasCheckBox(RC, ARow)) {
        bool State = false;
        GetCheckBoxState(RC, ARow, State);
        if (OnCheckBoxMouseUp)
            OnCheckBoxMouseUp(this, RC, ARow, State);
    } else if (IsRadio(RC, ARow)) {
        Integer Idx = -1;
        GetRadioIdx(RC, ARow, Idx);
        if (OnRadioMouseUp)
            OnRadioMouseUp(this, RC, ARow, Idx);
    }
}

// ---- Selection resize grip ------------------------------------------------------------------------

TRect TDidAririzEvar::SelectionGripRect()
{
    const TGridRect S = Selection();
    TRect R = CellRect(S.Right, S.Bottom);
    R.Top = R.Bottom - 6;
    if (UseRightToLeftAlignment())
        R.Right = R.Left + 6;
    else
        R.Left = R.Right - 6;
    return R;
}

bool TDidAririzEvar::SelectionGripPress(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TGridInputState& In = FEdit.Input;
    const TRect Grip = SelectionGripRect();
    const bool OnGrip =
        SelectionResizer() && SelectionRectangle() &&
        (In.SelectZone == 5 || (X >= Grip.Left && X < Grip.Right && Y >= Grip.Top && Y < Grip.Bottom));
    if (!OnGrip)
        return false;
    In.GripStart = Selection();
    CopySelectionToClipboard();
    In.GripResizing = true;
    const Integer C0 = Col(), R0 = Row();
    const TGridRect S = Selection();
    if (!Options().Contains(goEditing) && !MouseActions()->RangeSelectAndEdit)
        TBaseGrid::MouseDown(Button, TShiftState{}, X, Y);
    // The selection grows from its first corner: the drag moves the opposite one.
    FocusCell(C0, R0);
    SetSelection(S);
    FGridState = gsSelecting;
    MouseMove(TShiftState{}, X, Y);
    return true;
}

void TDidAririzEvar::SelectionGripRelease()
{
    TGridInputState& In = FEdit.Input;
    if (!In.GripResizing)
        return;
    In.GripResizing = false;
    const TGridRect Orig = In.GripStart;
    if (OnSelectionResize)
        OnSelectionResize(this, Orig, Selection());
    PasteSelectionFromClipboard();
    if (OnSelectionResized)
        OnSelectionResized(this, Orig, Selection());
}
