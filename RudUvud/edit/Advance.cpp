// Advancing after an edit: the walk to the next editable cell in the navigation direction, with
// wrapping and appending a row or a column at the end, and the grid's key press that starts it
// for Enter.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/exchange/SortSettings.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace {

// What a step of the walk did.
enum class TStep { Moved, Appended, Stop };

} // namespace

// Without AdvanceOnEnter only a forced call goes on. The walk moves from (ACol, ARow) one cell at
// a time and stops at the first cell GetCellReadOnly leaves editable. OnAutoAdvance and then
// OnCellChanging may veto the move, and a veto puts the cursor back on the start cell. Afterwards
// the inplace editor may be shown.
void TDidAririzEvar::AdvanceEdit(Integer ACol, Integer ARow, bool Force, bool AutoEdit, bool Forward,
                                 bool Recursing, bool ShowEditorAfter)
{
    TGridEditingState& E = FEdit.Editing;
    TNavigation& Nav = *FNavigation;
    if (!Nav.AdvanceOnEnter && !Force)
        return;
    // With RangeSelectAndEdit the grid turns goEditing on for good here, so that the cell it lands
    // on can be edited.
    if (FMouseActions->RangeSelectAndEdit && !Options().Contains(goEditing))
        SetOptions(Options() + TGridOptions{goEditing});
    // A recursive call keeps the first start, so both events report where the whole advance began.
    if (!Recursing)
        E.AdvanceStart = TGridCoord{ACol, ARow};
    E.StartChar = 0;
    // Rows wrap to FixedColsVis: with no fixed columns but nodes present this is column 1, which
    // leaves column 0 and its node glyphs out.
    const Integer FirstCol = FixedColsVis();
    // The last row above the footers, e.g. RowCount 10 with 1 footer gives 8; backward steps wrap
    // to it.
    const Integer LastRow = [this] { return RowCount() - FixedFooters() - 1; }();

    // One step from (NC, NR) in the navigation direction.
    auto Step = [&](Integer& NC, Integer& NR) {
        // A merged cell is stepped over whole: a span of 2 at column 3 makes the next column 6; a
        // negative span counts as 0.
        const TPoint S = CellSpan(RealColIndex(NC), NR);
        const Integer SX = std::max<Integer>(0, S.X);
        const bool LeftRight = Nav.AdvanceDirection() == adLeftRight;
        if (Forward && LeftRight) {
            // E.g. with ColCount 8 and no visible right fixed column, columns up to 6 step right;
            // column 7 goes on to the next row's FirstCol.
            if (NC + SX < ColCount() - NumFixedRightVis() - 1) {
                NC += SX + 1;
            } else if (NR + 1 != RowCount() - FixedFooters()) {
                ++NR;
                NC = FirstCol;
            } else if (Nav.AdvanceInsert()) {
                bool Allow = true;
                // The handler may refuse the new row, which ends the whole advance with the cursor
                // untouched.
                QueryAddRow(Allow);
                NC = FirstCol;
                if (!Allow)
                    return TStep::Stop;
                AddRow();
                ++NR;
                // The appended row is the last one above the footers, and it is the index
                // OnAutoAddRow receives.
                const Integer NewRow = RowCount() - FixedFooters() - 1;
                if (OnAutoAddRow)
                    OnAutoAddRow(this, NewRow);
                // A row without an editable cell is taken back: else every Enter would add one.
                bool Any = false;
                for (Integer C = FixedCols(); C < ColCount() && !Any; ++C)
                    Any = IsEditable(RealCol(TDisplCol(C)), TDisplRow(NewRow));
                if (!Any) {
                    RemoveRows(TDisplRow(NewRow), 1);
                    return TStep::Stop;
                }
                return TStep::Appended;
            } else {
                // At the very last cell without AdvanceInsert the walk wraps to the first data
                // row.
                NR = FixedRows();
                NC = FirstCol;
            }
        } else if (Forward) {
            // Top to bottom: at the last row above the footers the walk moves to the next column's
            // first data row, and past the last column it wraps to FirstCol.
            if (NR + 1 == RowCount() - FixedFooters()) {
                // True unless NC is the last column before the right fixed ones; only there may a
                // column be appended.
                if (ColCount() != FixedRightCols() + NC + 1) {
                    NR = FixedRows();
                    if (++NC >= ColCount())
                        NC = FirstCol;
                } else if (Nav.AdvanceInsert()) {
                    // The new column lands before the right fixed columns, and its index is what
                    // OnAutoInsertCol receives.
                    SetColCount(ColCount() + 1);
                    NC += SX + 1;
                    NR = FixedRows();
                    if (OnAutoInsertCol)
                        OnAutoInsertCol(this, ColCount() - FixedRightCols() - 1);
                    Invalidate();
                    return TStep::Appended;
                } else {
                    NR = FixedRows();
                    NC = FirstCol;
                }
                Invalidate();
            } else {
                ++NR;
            }
        } else if (LeftRight) {
            if (NC > FirstCol) {
                --NC;
            } else {
                // Backward left to right: from FirstCol the walk goes to the previous row's last
                // non-fixed column; from the first data row it goes to LastRow.
                NR = NR > FixedRows() ? NR - 1 : LastRow;
                NC = ColCount() - FixedRightCols() - 1;
            }
        } else {
            if (NR > FixedRows()) {
                --NR;
            } else {
                // Backward top to bottom: from the first data row the walk goes to the previous
                // column's LastRow, and from FirstCol to the last non-fixed column.
                NC = NC > FirstCol ? NC - 1 : ColCount() - FixedRightCols() - 1;
                NR = LastRow;
            }
        }
        return TStep::Moved;
    };

    // The walk skips cells that may not be edited; it ends when it comes back to where it began
    // or has passed every cell, with the cursor left where it was.
    Integer NC = ACol, NR = ARow;
    bool Found = false;
    // The bound is every cell plus two, so a grid with no editable cell still ends; a 5 x 4 grid
    // allows 22 steps.
    const Int64 Limit = static_cast<Int64>(ColCount()) * RowCount() + 2;
    for (Int64 I = 0; I < Limit; ++I) {
        const TStep R = Step(NC, NR);
        if (R == TStep::Stop)
            return;
        bool Editable = true;
        // Editable starts true; GetCellReadOnly clears it for a cell that may not be edited.
        GetCellReadOnly(TStoredCell{RealCol(TDisplCol(NC)), TDisplRow(NR)}, Editable);
        if (Editable) {
            Found = true;
            break;
        }
        // Only a plain move can come back to the start; an appended row or column is a new cell.
        if (R == TStep::Moved && NC == ACol && NR == ARow)
            break;
    }
    if (!Found)
        return;

    bool Allow = true;
    if (OnAutoAdvance)
        OnAutoAdvance(this, E.AdvanceStart.Y, E.AdvanceStart.X, NR, NC, Allow);
    if (Allow && OnCellChanging)
        OnCellChanging(this, E.AdvanceStart.Y, E.AdvanceStart.X, NR, NC, Allow);
    {
        // Advancing is set while the cursor moves and is cleared by the scope guard even when
        // SetCol or SetRow throws.
        E.Advancing = true;
        TScopeExit Done([&E] { E.Advancing = false; });
        if (Allow && NC >= 0 && NC < ColCount() && NR >= 0 && NR < RowCount()) {
            SetCol(NC);
            SetRow(NR);
        } else {
            // A refused move, or one that ended outside the grid, reselects the start cell.
            SelectCell(ACol, ARow);
        }
    }
    if (ShowEditorAfter) {
        const Integer RC = RealColIndex(Col());
        if ((AutoEdit && Nav.AdvanceAutoEdit) || HasStaticEdit(RC, Row())) {
            // The editor is never shown on a cell that may not be edited, even one with a static
            // editor.
            if (!IsEditable(TRealCol(RC), TDisplRow(Row())))
                return;
            ShowInplaceEdit();
        }
    }
    // With disjunct row selection only the row just reached stays marked.
    if (FMouseActions->DisjunctRowSelect()) {
        ClearRowSelect();
        MarkShownRow(TDisplRow(Row()), true);
    }
}

void TDidAririzEvar::KeyPress(WideChar& Key)
{
    auto Fire = [&] {
        if (OnKeyPress)
            OnKeyPress(this, Key);
    };
    // Escape drops a pending validation by restoring the cached value before the handler sees the
    // key.
    if (Key == 27) {
        if (Options().Contains(goEditing) && FEdit.Validation.Pending)
            RestoreCache();
        Fire();
        return;
    }
    const Integer RC = RealColIndex(Col());
    // Enter on a read-only cell without AdvanceOnEnter is swallowed after the handler sees it.
    if (Key == 13 && !FNavigation->AdvanceOnEnter && !IsEditable(TRealCol(RC), TDisplRow(Row()))) {
        Fire();
        Key = 0;
        return;
    }
    const bool GridFocused = HandleAllocated() && ::GetFocus() == Handle();
    // Enter advances here only when focus is off the grid itself (e.g. in the editor) or the cell
    // has a static editor; the editor reopens after the advance when it was active.
    if (Key == 13 && (!GridFocused || HasStaticEdit(RC, Row()))) {
        AdvanceEdit(Col(), Row(), false, false, true, false, FEdit.Editing.Active);
        // Clearing Key keeps the base grid from acting on Enter a second time.
        if (!FNavigation->AdvanceAutoEdit) {
            Fire();
            Key = 0;
            return;
        }
        // A static editor on the new cell is opened only with AdvanceOnEnter, and the base
        // KeyPress is skipped.
        if (HasStaticEdit(RealColIndex(Col()), Row())) {
            Fire();
            if (FNavigation->AdvanceOnEnter)
                ShowInplaceEdit();
            return;
        }
    }
    // Type-ahead only runs while the grid is not editing.
    if (!Options().Contains(goEditing) && FNavigation->AutoGotoWhenSorted)
        TypeAhead(Key);
    TBaseGrid::KeyPress(Key);
}

void TDidAririzEvar::TypeAhead(WideChar Key)
{
    AnsiString& Buffer = FPaint.LookupBuffer;
    WideChar& High = FEdit.Input.LookupHighSurrogate;
    // A high surrogate is only kept here; the low half that follows completes the character.
    if (Key >= 0xD800 && Key <= 0xDBFF) {
        High = Key; // the character is complete with its second half
        return;
    }
    AnsiString Typed;
    if (Key >= 0xDC00 && Key <= 0xDFFF) {
        // A low surrogate with no stored high half is dropped.
        if (High == 0)
            return;
        Typed = UTF8Encode(WideString{High, Key});
    } else if (Key != 8) {
        Typed = UTF8Encode(WideString(1, Key));
    }
    High = 0;
    if (FNavigation->AutoGotoIncremental) {
        if (Key == 8) {
            // Backspace takes the last character (all its bytes) off the lookup text.
            while (!Buffer.empty() && (static_cast<unsigned char>(Buffer.back()) & 0xC0) == 0x80)
                Buffer.pop_back();
            if (!Buffer.empty())
                Buffer.pop_back();
        } else {
            Buffer += Typed;
        }
        FPaint.LookupTicks = 0;
    } else {
        // Without incremental lookup, the buffer holds only the key just typed.
        Buffer = Typed;
    }
    const Integer Found = Buffer.empty() ? -1 : Search(AnsiUpperCase(Buffer));
    // A failed lookup clears the buffer, so the next key starts a new search.
    if (Found < 0)
        Buffer.clear();
    else
        SetRow(Found);
}

// The search runs in the first non-fixed column, or in the sort column when sorting is shown. It
// returns the first data row whose stripped, upper-cased text starts with S, or -1; a grid with
// fewer than 2 rows is never searched.
Integer TDidAririzEvar::Search(const AnsiString& S)
{
    if (RowCount() < 2)
        return -1;
    Integer Column = FixedCols();
    if (FSortSettings->Show) {
        if (!FSortSettings->IndexShow)
            Column = FSortSettings->Column;
        else if (FSortSettings->SortIndexes.Count() > 0)
            Column = FSortSettings->SortIndexes.GetSortColumns(0);
    }
    if (Column < 0 || Column >= TotalColCount())
        return -1;
    for (Integer R = FixedRows(); R < RowCount(); ++R) {
        const AnsiString T = AnsiUpperCase(GetStrippedCell(Column, R));
        // A prefix test: a cell text shorter than S never matches.
        if (T.compare(0, S.size(), S) == 0)
            return R;
    }
    return -1;
}

Integer TDidAririzEvar::FixedColsVis()
{
    return FixedCols() == 0 && HasNodes() ? 1 : FixedCols();
}

// The right fixed columns are counted from the last real column, hidden ones included, skipping
// those that are hidden. E.g. ColCount 10 with 2 hidden and 3 right fixed checks real columns 11,
// 10 and 9.
Integer TDidAririzEvar::NumFixedRightVis() const
{
    if (NumHiddenColumns() == 0)
        return FixedRightCols();
    Integer N = 0;
    const Integer Last = ColCount() + NumHiddenColumns() - 1;
    for (Integer I = 0; I < FixedRightCols(); ++I)
        if (Last - I >= 0 && !IsHiddenColumn(Last - I))
            ++N;
    return N;
}
