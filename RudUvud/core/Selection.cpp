// Cell selection rules (the grid's SelectCell) and the selection interface: the selection
// rectangle, disjunct row and column selections, modified rows and the repaint routines.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridSelectionState.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/support/DerOdoz.h"
#include "platform/win/Messages.h"
#include "platform/win/Windows.h"

#include <algorithm>

// ---- SelectCell ---------------------------------------------------------------------------------------

void TDidAririzEvar::DoCellChanging(Integer ACol, Integer ARow, bool& Allow)
{
    // Each handler runs only when its own coordinate changes, and all three share one Allow, so
    // any of them can veto the move; a later handler receives Allow as the earlier ones left it.
    // OnCellChanging takes rows before columns: old row, old column, new row, new column.
    if (ARow != Row() && OnRowChanging)
        OnRowChanging(this, Row(), ARow, Allow);
    if (ACol != Col() && OnColChanging)
        OnColChanging(this, Col(), ACol, Allow);
    if ((ACol != Col() || ARow != Row()) && OnCellChanging)
        OnCellChanging(this, Row(), Col(), ARow, ACol, Allow);
}

// Answers whether the platform grid may move the cursor to (ACol, ARow). The decision is made in
// step 11, but the indicator, header, active-row, rectangle and OnRowUpdate work after it runs
// whether the move was allowed or not.
bool TDidAririzEvar::SelectCell(Integer ACol, Integer ARow)
{
    // The row indicator is painted in column 0, so it counts only when it is set and at least one
    // fixed column exists.
    const bool Indicator = !FRowIndicator->Empty() && FixedCols() > 0;
    // 1.
    if (FSel.QuietSelect) {
        // A quiet select skips every rule, event and validation below and always allows the move;
        // only the indicator cells of the old and new rows are refreshed.
        if (Indicator) {
            RepaintCell(0, Row());
            RepaintCell(0, ARow);
        }
        return true;
    }
    // 2.
    if (!Parent())
        return true;
    bool Allow = true;
    bool Result = false;
    // The footer and search checks compare the target cell's bottom with this client bottom less
    // the panel height, with 2 pixels of slack: with a client bottom of 400 and a footer 20 high,
    // a cell ending below 382 scrolls the grid one row.
    const TRect Client = ClientRect();
    // 3. The floating footer keeps its row visible and the last row out of reach.
    if (FFloatingFooter->Visible()) {
        const Integer FH = FFloatingFooter->Height();
        // The preview styles only repaint the footer panel and scroll; the other styles also keep
        // the target row among the visible rows and refuse the last row, which lies under the
        // footer.
        if (FFloatingFooter->FooterStyle() == fsColumnPreview ||
            FFloatingFooter->FooterStyle() == fsCustomPreview) {
            FFooterPanel->Invalidate();
            if (CellRect(ACol, ARow).Bottom > Client.Bottom - FH + 2 && ARow < RowCount())
                SetTopRow(TopRow() + 1);
        } else {
            // Example: with 1 fixed row, 10 visible rows and ARow 25, the top row becomes max(25 -
            // 10 + 1, 1) = 16.
            if (ARow >= TopRow() + VisibleRowCount())
                SetTopRow(std::max(ARow - VisibleRowCount() + FixedRows(), FixedRows()));
            if (CellRect(ACol, ARow).Bottom > Client.Bottom - FH + 2 && ARow < RowCount() - 1)
                SetTopRow(TopRow() + 1);
            // The last row is refused before any event or repaint runs.
            if (ARow == RowCount() - 1)
                return false;
        }
    }
    // 4.
    if (FSearchFooter->Visible()) {
        // Scrolls one row at a time until the target cell clears the search panel; Guard caps the
        // loop at RowCount turns, so it ends even if SetTopRow stops moving the grid.
        const Integer SH = FSearchPanel->Height();
        Integer Guard = RowCount();
        while (CellRect(ACol, ARow).Bottom > Client.Bottom - SH + 2 && ARow <= RowCount() - 1 &&
               TopRow() < RowCount() - 1 && Guard-- > 0)
            SetTopRow(TopRow() + 1);
    }
    // 5.
    if (ACol < 0 || ARow < 0)
        return false;
    // An edit ends before the cursor leaves its cell (whichever way: a click, a key, the wheel, a
    // scroll, a call), its value validated; a refused value keeps the cursor and the edit where
    // they are, and nothing is written.
    if (!EditAllowsLeaving(TDisplCell{TDisplCol(ACol), TDisplRow(ARow)}))
        return false;
    // 6. A covered cell hands the focus to its block's base cell.
    if (IsMergedNonBaseCell(RealColIndex(ACol), ARow) && !Options().Contains(goRangeSelect)) {
        // When range selection is off, a covered cell of a merged block redirects the cursor to
        // the block's base cell, and this call answers false because the move it was asked for has
        // been replaced.
        const TPoint B = ShownBaseCell(ACol, ARow);
        if (B.X != ACol || B.Y != ARow) {
            MoveColRow(B.X, B.Y, true, true);
            RepaintCell(B.X, B.Y);
            // The editor opens at the base cell, but the combo test uses the covered cell's
            // coordinates that were asked for.
            if (FMouseActions->DirectEdit || (FControlLook->DropDownAlwaysVisible && HasCombo(ACol, ARow)))
                OpenEditor(TEditOpenedBy::Selection);
            return false;
        }
    }
    // 7.
    if (ACol == 0 && FCore.FNodeCount > 0 && !Options().Contains(goRowSelect))
        return false;
    // 8.
    const Integer OldSelLeft = Selection().Left, OldSelTop = Selection().Top;
    // Captured before the base SelectCell moves the cursor; the repaints after the decision need
    // the old position.
    const Integer OldCol = Col(), OldRow = Row();
    const Integer RealCol = RealColIndex(ACol);
    // Text of the target cell, written to the edit cache at the end unless a refused validation
    // restores the saved cache.
    AnsiString CellText = GetCellEx(RealCol, ARow);
    // Chooses the branch in step 11: validation runs here only while an edit is active and its
    // editor does not hold the focus.
    const bool EditorFocused =
        InplaceEditor() && InplaceEditor()->HandleAllocated() && ::GetFocus() == InplaceEditor()->Handle();
    // 9. and 10. Editing follows the cell: goEditing goes off over cells that may not be edited
    // (FEditingSuspended remembers it) and comes back at the next editable one.
    if (HasStaticEdit(RealCol, ARow)) {
        // CanEdit starts true and GetCellReadOnly may clear it for a read-only cell.
        bool CanEdit = true;
        GetCellReadOnly(TStoredCell{TRealCol(RealCol), TDisplRow(ARow)}, CanEdit);
        // Set only if not already set: it records that editing was on (goEditing or
        // range-select-and-edit) over a read-only cell. goEditing itself is left unchanged here.
        if (!FCore.EditingSuspended)
            FCore.EditingSuspended =
                !CanEdit && (Options().Contains(goEditing) || FMouseActions->RangeSelectAndEdit);
        // FSkipInvalidate is raised before each SetOptions call in this method.
        if (!Options().Contains(goEditing) && !Options().Contains(goRowSelect) && CanEdit) {
            FCore.FSkipInvalidate = true;
            SetOptions(Options() + TGridOptions{goEditing});
        }
    } else {
        // Starts from goEditing or a suspended edit, so a cell reached after read-only cells can
        // turn editing back on.
        bool CanEdit = Options().Contains(goEditing) || FCore.EditingSuspended;
        GetCellReadOnly(TStoredCell{TRealCol(RealCol), TDisplRow(ARow)}, CanEdit);
        // With direct editing, the editor type comes from the default and then the per-cell hook;
        // edNone means the cell has no editor, so it cannot be edited.
        if (CanEdit && FMouseActions->DirectEdit) {
            FEdit.Editing.Type = FCore.DefaultEditor;
            GetCellEditor(RealCol, ARow, FEdit.Editing.Type);
            if (FEdit.Editing.Type == edNone)
                CanEdit = false;
        }
        // With edit-on-double-click-only, selecting a cell never turns editing on.
        if (FMouseActions->EditOnDblClickOnly())
            CanEdit = false;
        if (CanEdit) {
            FCore.EditingSuspended = false;
            if (!Options().Contains(goEditing)) {
                FCore.FSkipInvalidate = true;
                if (!FEdit.Editing.Active)
                    InitValidate(ACol, ARow);
                // With range-select-and-edit, row selection is dropped before goEditing is added.
                if (Options().Contains(goRowSelect) && FMouseActions->RangeSelectAndEdit)
                    SetOptions(Options() - TGridOptions{goRowSelect});
                SetOptions(Options() + TGridOptions{goEditing});
            }
            // After the editor is hidden the target text is read again, so the cache reflects the
            // store as it is after the editor closed.
            if (FEdit.Editing.Active) {
                HideInplaceEdit();
                CellText = GetCellEx(RealCol, ARow);
            }
        } else {
            if (FEdit.Editing.Active) {
                HideInplaceEdit();
                CellText = GetCellEx(RealCol, ARow);
            }
            // Turning goEditing off sets EditingSuspended, and the next editable cell uses it to
            // turn editing back on.
            if (Options().Contains(goEditing)) {
                FCore.EditingSuspended = true;
                FCore.FSkipInvalidate = true;
                SetOptions(Options() - TGridOptions{goEditing});
            }
        }
    }
    // 11. Decision.
    if (FEdit.Editing.Active && !EditorFocused) {
        // The cache as it was before this move; if the move is refused, it becomes the cache
        // again.
        const AnsiString Saved = FEdit.Editing.Cache;
        // The wide or ANSI check is picked by IsWideCell for the target column and Row(), which is
        // still the current row because the cursor has not moved yet.
        if (IsWideCell(RealCol, Row()))
            Result = ValidateCellWide(FEdit.Editing.WideText);
        else
            Result = ValidateCell(GetCurrentCell());
        // The changing events run even after a failed validation, and their veto also refuses the
        // move.
        DoCellChanging(ACol, ARow, Allow);
        if (!Allow)
            Result = false;
        // The base SelectCell runs only when the value passed validation and no handler vetoed the
        // move.
        if (Result)
            Result = TBaseGrid::SelectCell(ACol, ARow);
        if (!Result)
            CellText = Saved;
    } else {
        DoCellChanging(ACol, ARow, Allow);
        // Without an unfocused active edit, a fixed cell is refused outright; otherwise the events
        // decide, then the base grid.
        Result = !IsFixed(ACol, ARow) && Allow ? TBaseGrid::SelectCell(ACol, ARow) : false;
    }
    // 12.-16. run whatever the decision.
    if (Indicator) {
        // The old and new indicator cells are repainted even when the move was refused.
        RepaintCell(0, OldRow);
        RepaintCell(0, ARow);
    }
    // The header cells of the old and new positions are refreshed so the active-cell marking
    // follows the cursor.
    if (FCore.ActiveCellShow) {
        UpdateActiveCells(OldCol, OldRow, ACol, ARow);
        // The second call runs only when the old selection's top-left corner differs from the old
        // cursor in both column and row.
        if (OldSelLeft != OldCol && OldSelTop != OldRow)
            UpdateActiveCells(OldSelLeft, OldSelTop, ACol, ARow);
    }
    if (ActiveRowShow()) {
        // The target row and the row at the old selection's top are repainted.
        RepaintRow(ARow);
        RepaintRow(OldSelTop);
    }
    if (FSel.SelectionRectangle) {
        const TGridRect S = Selection();
        RepaintRect(TRect{S.Left, S.Top, S.Right, S.Bottom});
    }
    // Fires only when a handler is assigned and the grid is not loading. FLastUpdateRow then moves
    // on, so moving within row 5 raises nothing, and moving to row 6 reports (5, 6) once.
    if (!ComponentState().Contains(csLoading) && FCore.FLastUpdateRow != ARow && OnRowUpdate) {
        OnRowUpdate(this, FCore.FLastUpdateRow, ARow);
        FCore.FLastUpdateRow = ARow;
    }
    // 17.
    FEdit.Editing.Cache = CellText;
    return Result;
}

// Repaints the header cells in the last fixed row and the last fixed column, for the old and the
// new cell. With FixedRows 2, column headers in row 1 are repainted; without fixed rows or
// columns, that side is skipped.
void TDidAririzEvar::UpdateActiveCells(Integer OldCol, Integer OldRow, Integer NewCol, Integer NewRow)
{
    if (FixedRows() > 0)
        RepaintCell(OldCol, FixedRows() - 1);
    if (FixedCols() > 0)
        RepaintCell(FixedCols() - 1, OldRow);
    if (FixedRows() > 0)
        RepaintCell(NewCol, FixedRows() - 1);
    if (FixedCols() > 0)
        RepaintCell(FixedCols() - 1, NewRow);
}

// ---- Selection rectangle ---------------------------------------------------------------------------

void TDidAririzEvar::SetSelectionEx(const TGridRect& Value)
{
    // With active-cell headers on, all of row 0 and column 0 are invalidated, not just the
    // affected header cells.
    SetSelection(Value);
    if (FCore.ActiveCellShow) {
        InvalidateRow(0);
        InvalidateCol(0);
    }
}

// Collapses the selection to the one cell through SetSelection; MoveColRow is not used, unlike
// GotoCell.
void TDidAririzEvar::FocusCell(Integer ACol, Integer ARow)
{
    SetSelection(TGridRect{ACol, ARow, ACol, ARow});
}

void TDidAririzEvar::GotoCell(Integer ACol, Integer ARow)
{
    MoveColRow(ACol, ARow, true, true);
}

void TDidAririzEvar::SelectRange(Integer FromCol, Integer ToCol, Integer FromRow, Integer ToRow)
{
    // Row, then column, then the rectangle, so the rectangle is set last.
    SetRow(ToRow);
    SetCol(ToCol);
    SetSelection(TGridRect{FromCol, FromRow, ToCol, ToRow});
}

void TDidAririzEvar::SelectRows(Integer RowIndex, Integer RCount)
{
    if (!FMouseActions->DisjunctRowSelect()) {
        // Without disjunct selection, the rows become one rectangle from the first non-fixed
        // column to the last: RowIndex 5 and RCount 3 select rows 5 to 7. With disjunct selection,
        // each row is marked on its own and rows past RowCount are skipped.
        SetSelection(TGridRect{FixedCols(), RowIndex, ColCount() - 1, RowIndex + RCount - 1});
        return;
    }
    for (Integer R = RowIndex; R < RowIndex + RCount; ++R)
        if (R < RowCount())
            MarkShownRow(TDisplRow(R), true);
}

void TDidAririzEvar::UnSelectRows(Integer RowIndex, Integer RCount)
{
    // Without disjunct row selection there are no marks to remove, so nothing happens.
    if (!FMouseActions->DisjunctRowSelect())
        return;
    for (Integer R = RowIndex; R < RowIndex + RCount; ++R)
        if (R < RowCount())
            MarkShownRow(TDisplRow(R), false);
}

void TDidAririzEvar::SelectCols(Integer ColIndex, Integer CCount)
{
    if (!FMouseActions->DisjunctColSelect()) {
        // Without disjunct selection, the columns span every non-fixed row; with it, each column
        // in range is marked and columns past ColCount are skipped.
        SetSelection(TGridRect{ColIndex, FixedRows(), ColIndex + CCount - 1, RowCount() - 1});
        return;
    }
    for (Integer C = ColIndex; C < ColIndex + CCount; ++C)
        if (C < ColCount())
            SetColSelect(C, true);
}

void TDidAririzEvar::UnSelectCols(Integer ColIndex, Integer CCount)
{
    if (!FMouseActions->DisjunctColSelect())
        return;
    for (Integer C = ColIndex; C < ColIndex + CCount; ++C)
        if (C < ColCount())
            SetColSelect(C, false);
}

// ---- Disjunct selections ------------------------------------------------------------------------------

bool TDidAririzEvar::RowMarkShown(TDisplRow R) const
{
    // Persistent marks are stored by real row so they stay with their row while rows are hidden;
    // otherwise the display row indexes the marks.
    return FCore.Rows.Marks().Get(FMouseActions->RowSelectPersistent ? RealRow(R).Value() : R.Value());
}

bool TDidAririzEvar::RowSelectedShown(TDisplRow R)
{
    if (FMouseActions->DisjunctRowSelect())
        return RowMarkShown(R);
    return GetRowSelect(R.Value());
}

void TDidAririzEvar::MarkShownRow(TDisplRow R, bool Value)
{
    SetRowSelect(FMouseActions->RowSelectPersistent ? RealRow(R).Value() : R.Value(), Value);
}

bool TDidAririzEvar::GetRowSelect(Integer ARow)
{
    // Accepts real indices up to the total row count including hidden rows and throws outside it.
    // In disjunct mode the index reads the marks directly, with no display-to-real translation.
    if (ARow >= RowCount() + NumHiddenRows() || ARow < 0)
        throw ERudUvudError("Invalid row accessed");
    if (FMouseActions->DisjunctRowSelect())
        return FCore.Rows.Marks().Get(ARow);
    const TGridRect S = Selection();
    // The selection rows are put in order first: a Top of 8 and a Bottom of 3 test rows 3 to 8.
    const Integer T = std::min(S.Top, S.Bottom), B = std::max(S.Top, S.Bottom);
    return T <= ARow && ARow <= B;
}

void TDidAririzEvar::SetRowSelect(Integer ARow, bool Value)
{
    if (ARow >= RowCount() + NumHiddenRows() || ARow < 0)
        throw ERudUvudError("Invalid row accessed");
    // A vetoing OnRowDisjunctSelect leaves the mark unchanged and skips both the repaint and
    // OnRowDisjunctSelected.
    bool Allow = true;
    if (OnRowDisjunctSelect)
        OnRowDisjunctSelect(this, ARow, Value, Allow);
    if (!Allow)
        return;
    // A repaint happens only when SetMark answers true.
    if (FMouseActions->RowSelectPersistent) {
        // A hidden row's mark has nothing on the screen; a shown one is repainted where it shows.
        if (FCore.Rows.SetMark(TRealRow(ARow), Value) && !IsHiddenRow(ARow))
            RepaintRow(DisplRow(TRealRow(ARow)).Value());
    } else if (FCore.Rows.SetMark(TDisplRow(ARow), Value)) {
        RepaintRow(ARow);
    }
    // Raised after every unvetoed call, whether or not the mark changed.
    if (OnRowDisjunctSelected)
        OnRowDisjunctSelected(this, ARow);
}

bool TDidAririzEvar::GetColSelect(Integer ACol)
{
    // Only display columns are accepted; the marks are looked up by that index.
    if (ACol >= ColCount() || ACol < 0)
        throw ERudUvudError("Invalid column accessed");
    return FCore.Rows.ColMarks().Get(ACol);
}

void TDidAririzEvar::SetColSelect(Integer ACol, bool Value)
{
    if (ACol >= ColCount() || ACol < 0)
        throw ERudUvudError("Invalid column accessed");
    // Column marks raise no events and cannot be vetoed; the column is repainted only when
    // SetColMark answers true.
    if (FCore.Rows.SetColMark(TDisplCol(ACol), Value))
        RepaintCol(ACol);
}

Integer TDidAririzEvar::GetRowSelectCount()
{
    // Disjunct mode counts the marks below the total row count. Otherwise the count is the
    // rectangle's height: Top 6 and Bottom 2 give |2 - 6| + 1 = 5.
    if (FMouseActions->DisjunctRowSelect())
        return FCore.Rows.Marks().CountBelow(RowCount() + NumHiddenRows());
    const TGridRect S = Selection();
    return std::abs(S.Bottom - S.Top) + 1;
}

Integer TDidAririzEvar::GetColSelectCount()
{
    // Unlike the row count, this uses Right - Left + 1 with no absolute value.
    if (FMouseActions->DisjunctColSelect())
        return FCore.Rows.ColMarks().Count();
    const TGridRect S = Selection();
    return S.Right - S.Left + 1;
}

void TDidAririzEvar::ClearRowSelect()
{
    // ClearMarks answers the rows whose marks it cleared, and each is repainted; no events are
    // raised.
    for (Integer R : FCore.Rows.ClearMarks())
        RepaintRow(R);
}

void TDidAririzEvar::ClearColSelect()
{
    for (Integer C : FCore.Rows.ClearColMarks())
        RepaintCol(C);
}

void TDidAririzEvar::SelectToRowSelect(bool All)
{
    // With All false, rows inside the selection are marked and the others are left as they are;
    // with All true, the rows outside are unmarked as well. Each change goes through SetRowSelect
    // and its events.
    const TGridRect S = Selection();
    const Integer T = std::min(S.Top, S.Bottom), B = std::max(S.Top, S.Bottom);
    // Repaints and events per row are cheap; the whole grid is repainted once instead of row by
    // row when many rows change at once.
    for (Integer R = FixedRows(); R < RowCount(); ++R) {
        const bool Inside = R >= T && R <= B;
        if (Inside || All)
            MarkShownRow(TDisplRow(R), Inside);
    }
}

void TDidAririzEvar::SelectToColSelect(bool All)
{
    const TGridRect S = Selection();
    const Integer L = std::min(S.Left, S.Right), R = std::max(S.Left, S.Right);
    // The same for columns, through SetColSelect, which raises no events.
    for (Integer C = FixedCols(); C < ColCount(); ++C) {
        const bool Inside = C >= L && C <= R;
        if (Inside || All)
            SetColSelect(C, Inside);
    }
}

bool TDidAririzEvar::GetRowModified(Integer ARow) const
{
    // No bounds check here; the index goes straight to the modified table.
    return FCore.Rows.Modified().Get(ARow);
}

void TDidAririzEvar::SetRowModified(Integer ARow, bool Value)
{
    // Negative rows are ignored; cell 0 of the row is repainted after the flag changes.
    if (ARow < 0)
        return;
    FCore.Rows.SetModified(TDisplRow(ARow), Value);
    RepaintCell(0, ARow);
}

// ---- Repaint routines ---------------------------------------------------------------------------------

void TDidAririzEvar::RepaintRow(Integer ARow)
{
    // Without a window handle there is nothing to invalidate.
    if (!HandleAllocated() || ARow < 0)
        return;
    // A row out of view has nothing on the screen to repaint (selecting all rows of a long grid
    // then costs nothing per hidden-away row).
    if (ARow >= FixedRows() && (ARow < TopRow() || ARow > TopRow() + VisibleRowCount()))
        return;
    // The last column in view may be the grid's last: a cell past it has no rectangle.
    const Integer Last = std::min(LeftCol() + VisibleColCount(), ColCount() - 1);
    // One rectangle from column 0 to Last, taking its height from column 0's cell.
    const TRect A = CellRect(0, ARow), B = CellRect(Last, ARow);
    InvalidateRectOf(TRect{A.Left, A.Top, B.Right, A.Bottom}, false);
}

void TDidAririzEvar::RepaintCol(Integer ACol)
{
    if (!HandleAllocated() || ACol < 0)
        return;
    // Covers the rows from TopRow down to the last visible row; the fixed rows above are not
    // included.
    const Integer Last = std::min(TopRow() + VisibleRowCount(), RowCount() - 1);
    const TRect A = CellRect(ACol, TopRow()), B = CellRect(ACol, Last);
    InvalidateRectOf(TRect{A.Left, A.Top, A.Right, B.Bottom}, false);
}

void TDidAririzEvar::RepaintRect(const TRect& R)
{
    if (R.Left < 0 || R.Top < 0 || R.Right < 0 || R.Bottom < 0 || !HandleAllocated())
        return;
    // If either corner's cell rectangle is empty, the whole grid is invalidated instead.
    const TRect A = CellRect(R.Left, R.Top), B = CellRect(R.Right, R.Bottom);
    if (A.Right <= A.Left || A.Bottom <= A.Top || B.Right <= B.Left || B.Bottom <= B.Top) {
        Invalidate();
        return;
    }
    // The union of the two corner cells, so a rectangle with reversed corners is handled too.
    InvalidateRectOf(TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                           std::max(A.Bottom, B.Bottom)},
                     true);
}

void TDidAririzEvar::SwapCells(const TGridCoord& A, const TGridCoord& B)
{
    // While grouped, a row grouping made (a group's header or summary, a sub-group's row) holds no
    // value of a row's: a value exchanged into it would be gone with the row at UnGroup, and its
    // text taken into a data row. Refused whole, as rows are by SwapRows: exchanging one half only
    // would lose the other cell's value.
    auto Made = [this](const TGridCoord& C) {
        // A row outside 0 .. RowCount - 1 does not count as one made by grouping.
        return C.Y >= 0 && C.Y < RowCount() && GroupMadeRow(RealRowIndex(C.Y));
    };
    if (Made(A) || Made(B))
        throw ERudUvudError("A cell of a row grouping made cannot be exchanged");
    // A's text and object pointer are saved before A takes B's, then B takes the saved ones.
    const AnsiString T = Cells(A.X, A.Y);
    TObject* O = Objects(A.X, A.Y);
    SetCells(A.X, A.Y, Cells(B.X, B.Y));
    SetObjects(A.X, A.Y, Objects(B.X, B.Y));
    SetCells(B.X, B.Y, T);
    SetObjects(B.X, B.Y, O);
}

// ---- Look properties ---------------------------------------------------------------------------------

void TDidAririzEvar::SetSelectionColor(TColor V)
{
    // An unchanged value returns early without a repaint; each of the look setters below works the
    // same way.
    if (FSel.SelectionColor == V)
        return;
    FSel.SelectionColor = V;
    Invalidate();
}

void TDidAririzEvar::SetSelectionColorTo(TColor V)
{
    if (FSel.SelectionColorTo == V)
        return;
    FSel.SelectionColorTo = V;
    Invalidate();
}

void TDidAririzEvar::SetSelectionMirrorColor(TColor V)
{
    if (FSel.SelectionMirrorColor == V)
        return;
    FSel.SelectionMirrorColor = V;
    Invalidate();
}

void TDidAririzEvar::SetSelectionMirrorColorTo(TColor V)
{
    if (FSel.SelectionMirrorColorTo == V)
        return;
    FSel.SelectionMirrorColorTo = V;
    Invalidate();
}

void TDidAririzEvar::SetSelectionTextColor(TColor V)
{
    if (FSel.SelectionTextColor == V)
        return;
    FSel.SelectionTextColor = V;
    Invalidate();
}

void TDidAririzEvar::SetSelectionRectangle(bool V)
{
    if (FSel.SelectionRectangle == V)
        return;
    FSel.SelectionRectangle = V;
    Invalidate();
}

void TDidAririzEvar::SetSelectionResizer(bool V)
{
    if (FSel.SelectionResizer == V)
        return;
    FSel.SelectionResizer = V;
    Invalidate();
}

void TDidAririzEvar::SetVAlignment(TVAlignment V)
{
    FCore.VAlignment = V;
    FCore.VAlignFlag = V == vtaCenter ? 4 : V == vtaBottom ? 8 : 0;
    // While an update is in progress (UpdateCount above 0), the new alignment is stored but the
    // repaint is skipped.
    if (FPaint.UpdateCount == 0)
        Invalidate();
}

void TDidAririzEvar::SetAutoSize(bool V)
{
    // Turning auto-size on sizes the columns at once unless the grid is loading; turning it off
    // leaves the widths as they are.
    FCore.AutoSize = V;
    if (V && !ComponentState().Contains(csLoading))
        AutoSizeColumns(false, 10);
}

void TDidAririzEvar::SetFlat(bool V)
{
    FCore.Flat = V;
    // While loading, the new value is only stored.
    if (!ComponentState().Contains(csLoading))
        Invalidate();
}

// ---- Notifications ---------------------------------------------------------------------------------

void TDidAririzEvar::WMNotify(TMessage& Message)
{
    // The balloon tool tip asks the grid for its text (exchange/WindowProc.cpp); the date
    // pickers' notifications go back to the pickers through the platform's handling.
    if (BalloonNotify(Message))
        return;
    // Anything the balloon does not handle goes to the base window procedure.
    TBaseGrid::WndProc(Message);
}
