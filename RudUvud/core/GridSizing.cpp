// Column sizing and stretching: one column stretched to the client width, all columns or rows
// sized in proportion with the one the mouse sizes, the end-of-sizing events and the width hook,
// the sizing zone, the grid's answers to whether a cell is fixed, editable or a password cell,
// and the item list of the grid's combo editor.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridScrollState.h"
#include "RudUvud/core/GridSizingState.h"
#include "RudUvud/edit/GridEditState.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <cstdlib>

namespace {

// Nearest integer, ties to even.
Integer RoundSizeEven(double V)
{
    return static_cast<Integer>(std::nearbyint(V));
}

} // namespace

// ---- Stretching ------------------------------------------------------------------------------------

void TDidAririzEvar::StretchColumn(Integer ACol)
{
    // Nothing is sized while the component is loading or being destroyed, or once the application
    // is terminating.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) ||
        (Application && Application->Terminated()))
        return;
    // Any negative index (the published StretchColumn may hold one) means the last column.
    if (ACol < 0)
        ACol = ColCount() - 1;
    // With no columns, ACol has just become -1, so it gets past this check and the count test
    // below returns instead of throwing.
    if (ACol >= ColCount())
        throw Exception("Stretch column index out of range");
    // The FStretching test stops a stretch from starting while another one runs.
    if (ColCount() == 0 || !FColumnSize->Stretch() || FSizing.FStretching)
        return;
    // The guard clears FStretching when the scope ends, including when SetColWidths throws, so a
    // failed stretch does not block every later one.
    struct Guard {
        bool& Flag;
        ~Guard() { Flag = false; }
    } Running{FSizing.FStretching};
    FSizing.FStretching = true;
    if (ColCount() == 1) {
        // A single column takes the whole client area.
        SetColWidths(0, ClientRect().Right);
    } else {
        // The other columns' widths from the size table's running sums (grid lines not counted).
        const Int64 Others = ColAxis().Offset(ColCount()) - ColAxis().Extent(ACol);
        // When the other columns already fill the client width, the stretched column falls back to
        // the default width, but only while the grid is not scrolled horizontally.
        if (ClientWidth() > Others)
            SetColWidths(ACol, static_cast<Integer>(ClientWidth() - Others - 1));
        else if (LeftCol() == FixedCols())
            SetColWidths(ACol, DefaultColWidth());
    }
    FSizing.FStretching = false;
    if (FFloatingFooter->Visible())
        FFooterPanel->SetAlign(alBottom);
}

void TDidAririzEvar::StretchRightColumn()
{
    StretchColumn(ColCount() - 1);
}

bool TDidAririzEvar::Stretching() const
{
    return FSizing.FStretching;
}

// ---- Size changes ----------------------------------------------------------------------------------

void TDidAririzEvar::SizeChanged(Integer OldColCount, Integer OldRowCount)
{
    if (!Parent() || ComponentState().Contains(csLoading) || ComponentState().Contains(csReading) ||
        (Application && Application->Terminated()))
        return;
    // The stretch comes before the base handler so that the scroll bars below are worked out from
    // the stretched widths.
    if (FColumnSize->Stretch())
        StretchColumn(FColumnSize->StretchColumn);
    TBaseGrid::SizeChanged(OldColCount, OldRowCount);
    // Each scroll bar is shown only when the visible and fixed rows or columns together are fewer
    // than the count.
    FlatShowScrollBar(SB_VERT, VisibleRowCount() + FixedRows() < RowCount());
    UpdateVScrollBar();
    FlatShowScrollBar(SB_HORZ, VisibleColCount() + FixedCols() < ColCount());
    UpdateHScrollBar();
}

void TDidAririzEvar::ColWidthsChanged()
{
    // The stretch is skipped while a stretch is already running.
    if (!FSizing.FStretching)
        StretchColumn(FColumnSize->StretchColumn);
    if (ComponentState().Contains(csDesigning)) {
        FScrollHintWindow->ReleaseHandle();
        FScroll.FScrollHintShown = false;
    }
    TBaseGrid::ColWidthsChanged();
    FSizing.FColWidthsChanged = true;
    const Integer SC = FSizing.FSizingCell.X;
    // The proportional scaling, the end event and the width hook below run only for a mouse drag
    // of a column that still exists.
    const bool Sizing = FSizing.FColSizing && SC >= 0 && SC < ColCount();
    // All columns follow the one the mouse sizes, in proportion.
    if (Sizing && FMouseActions->AllColumnSize && FSizing.FSizingStartSize.X > 0) {
        // FColSizing is cleared during the loop, so any ColWidthsChanged reached from these
        // SetColWidths calls finds Sizing false and does not scale again. It is restored
        // afterwards for the steps that follow.
        FSizing.FColSizing = false;
        // For example, with a start width of 100 dragged to 150, Ratio is 1.5. A column of 61
        // becomes 91.5, which rounds to even as 92. Fixed columns are not scaled, because the loop
        // starts at FixedCols.
        const double Ratio = static_cast<double>(ColWidths(SC)) / FSizing.FSizingStartSize.X;
        for (Integer K = FixedCols(); K < ColCount(); ++K)
            if (K != SC)
                SetColWidths(K, RoundSizeEven(ColWidths(K) * Ratio));
        FSizing.FColSizing = true;
    }
    if (Sizing && FSizing.FColSizing && OnEndColumnSize)
        OnEndColumnSize(this, SC);
    if (Sizing && FSizing.FColSizing) {
        // OnUpdateColumnSize may change W. If it does, FColSizing is cleared before the width is
        // applied, so the nested change does not fire the end event or the hook again.
        Integer W = ColWidths(SC);
        UpdateColSize(SC, W);
        if (W != ColWidths(SC)) {
            FSizing.FColSizing = false;
            SetColWidths(SC, W);
        }
    }
    // The sizing cell is reset only while the drag flag is still set, which is not the case after
    // the hook has changed the width.
    if (FSizing.FColSizing)
        FSizing.FSizingCell = TGridCoord{-1, -1};
    // A shown editor is moved and resized onto the current cell's new rectangle.
    if (TWinControl* E = FEdit.Editing.Shown) {
        const TRect R = CellRect(Col(), Row());
        E->SetLeft(R.Left);
        E->SetWidth(R.Right - R.Left);
        E->SetHeight(R.Bottom - R.Top);
        E->SetTop(R.Top);
    }
    // The flag is cleared on every call, so a later width change without a new drag skips the
    // sizing steps.
    FSizing.FColSizing = false;
    if (CurrentCellHasCheckBox())
        CloseEditor();
    CellControlsUpdate();
    if (FColumnSize->Stretch() && FScroll.ScrollProportional)
        UpdateVScroller();
}

void TDidAririzEvar::RowHeightsChanged()
{
    if (ComponentState().Contains(csDesigning)) {
        FScrollHintWindow->ReleaseHandle();
        FScroll.FScrollHintShown = false;
    }
    TBaseGrid::RowHeightsChanged();
    const Integer SR = FSizing.FSizingCell.Y;
    // Rows follow the same path as columns, except that there is no width hook.
    const bool Sizing = FSizing.FRowSizing && SR >= 0 && SR < RowCount();
    // All rows follow the one the mouse sizes, in proportion (each row once: the rows one by one
    // is what the user asked for).
    if (Sizing && FMouseActions->AllRowSize && FSizing.FSizingStartSize.Y > 0) {
        // The same re-entrance guard as for columns: nested height changes find Sizing false and
        // do not scale again.
        FSizing.FRowSizing = false;
        const double Ratio = static_cast<double>(RowHeights(SR)) / FSizing.FSizingStartSize.Y;
        for (Integer K = FixedRows(); K < RowCount(); ++K)
            if (K != SR)
                SetRowHeights(K, RoundSizeEven(RowHeights(K) * Ratio));
        FSizing.FRowSizing = true;
    }
    if (Sizing && FSizing.FRowSizing && OnEndRowSize)
        OnEndRowSize(this, SR);
    if (FSizing.FRowSizing)
        FSizing.FSizingCell = TGridCoord{-1, -1};
    FSizing.FRowSizing = false;
    if (CurrentCellHasCheckBox())
        CloseEditor();
    CellControlsUpdate();
}

void TDidAririzEvar::UpdateColSize(Integer ACol, Integer& AWidth)
{
    if (OnUpdateColumnSize)
        OnUpdateColumnSize(this, ACol, AWidth);
}

void TDidAririzEvar::UpdateAutoColSize(Integer ACol, Integer& AWidth)
{
    if (OnUpdateColumnSize)
        OnUpdateColumnSize(this, ACol, AWidth);
}

// ---- Mouse sizing ----------------------------------------------------------------------------------

void TDidAririzEvar::RecordSizingStart(const TGridCoord& Cell, Integer Width, Integer Height)
{
    // FSizingStartSize is the divisor of the proportional ratio. A zero width or height there
    // turns proportional sizing off for that axis.
    FSizing.FSizingCell = Cell;
    FSizing.FSizingStartSize = TPoint{Width, Height};
    // The flag is set again by ColWidthsChanged, so ColWidthsChangedInPress reports whether a
    // width changed since this call.
    FSizing.FColWidthsChanged = false;
}

bool TDidAririzEvar::ColSizing() const
{
    return FSizing.FColSizing;
}

bool TDidAririzEvar::RowSizing() const
{
    return FSizing.FRowSizing;
}

TGridCoord TDidAririzEvar::SizingCell() const
{
    return FSizing.FSizingCell;
}

bool TDidAririzEvar::ColWidthsChangedInPress() const
{
    return FSizing.FColWidthsChanged;
}

void TDidAririzEvar::ScreenToCell(const TPoint& P, Integer& ACol, Integer& ARow)
{
    // The screen point is turned into client coordinates before the hit test.
    const TPoint C = ScreenToClient(P);
    MouseToCell(C.X, C.Y, ACol, ARow);
}

bool TDidAririzEvar::InSizeZone(Integer X, Integer Y)
{
    Integer ACol = -1, ARow = -1;
    MouseToCell(X, Y, ACol, ARow);
    // A point outside every cell is never in a sizing zone.
    if (ACol < 0 || ARow < 0)
        return false;
    const TRect R = CellRect(ACol, ARow);
    bool Result = false;
    // The column test covers the fixed rows and also the first row after them (<=). A point within
    // 3 pixels of either edge counts: X=103 with R.Right=100 gives 3, which is in the zone.
    if (ARow <= FixedRows() && Options().Contains(goColSizing))
        Result = std::abs(X - R.Left) < 4 || std::abs(X - R.Right) < 4;
    // When both tests apply, as in a fixed corner cell with both options set, this row-edge result
    // replaces the column-edge result.
    if (ACol <= FixedCols() && Options().Contains(goRowSizing))
        Result = std::abs(Y - R.Top) < 4 || std::abs(Y - R.Bottom) < 4;
    return Result;
}

// ---- Editability -----------------------------------------------------------------------------------

bool TDidAririzEvar::IsEditable(TRealCol ACol, TDisplRow ARow)
{
    // Editing is refused only when goEditing, RangeSelectAndEdit and EditingSuspended are all off.
    if (!Options().Contains(goEditing) && !FMouseActions->RangeSelectAndEdit && !FCore.EditingSuspended)
        return false;
    // Both queries are asked about the base cell, so every cell of a merged range answers like its
    // base cell.
    const TPoint B = BaseCell(ACol.Value(), ARow.Value());
    bool CanEdit = true;
    // The cell starts as editable, and the read-only hook can only clear CanEdit.
    GetCellReadOnly(TStoredCell{TRealCol(B.X), TDisplRow(B.Y)}, CanEdit);
    // The read-only query takes the real column, the fixed one the column as shown.
    bool Fixed = false;
    GetCellFixed(DisplCol(TRealCol(B.X)).Value(), B.Y, Fixed);
    return CanEdit && !Fixed;
}

bool TDidAririzEvar::IsPassword(Integer ACol, Integer ARow)
{
    bool P = false;
    // A cell is not a password cell unless the hook says so.
    GetCellPassword(ACol, ARow, P);
    return P;
}

// ---- Combo editor items ----------------------------------------------------------------------------

void TDidAririzEvar::ClearComboString()
{
    FSizing.ComboItems.Clear();
}

void TDidAririzEvar::AddComboString(const AnsiString& S)
{
    FSizing.ComboItems.Add(S);
}

void TDidAririzEvar::AddComboStringObject(const AnsiString& S, TObject* AObject)
{
    // The object is attached to the index that Add returned.
    const Integer I = FSizing.ComboItems.Add(S);
    FSizing.ComboItems.SetObjects(I, AObject);
}

bool TDidAririzEvar::RemoveComboString(const AnsiString& S)
{
    // Only the first matching item is removed. A missing string leaves the list unchanged and
    // returns false.
    const Integer I = FSizing.ComboItems.IndexOf(S);
    if (I < 0)
        return false;
    FSizing.ComboItems.Delete(I);
    return true;
}

bool TDidAririzEvar::SetComboSelectionString(const AnsiString& S)
{
    const Integer I = FSizing.ComboItems.IndexOf(S);
    // When the string is not in the list, the selection stays as it was.
    if (I < 0)
        return false;
    FSizing.FComboSelection = I;
    return true;
}

void TDidAririzEvar::SetComboSelection(Integer Index)
{
    // The index is stored as given.
    FSizing.FComboSelection = Index;
}

Integer TDidAririzEvar::GetComboCount()
{
    return FSizing.ComboItems.Count();
}

Integer TDidAririzEvar::ComboSelection() const
{
    return FSizing.FComboSelection;
}

TStringList* TDidAririzEvar::ComboItems()
{
    // The pointer refers to the grid's own list, so changes made through it are the editor's
    // items.
    return &FSizing.ComboItems;
}

// ---- Other hooks -----------------------------------------------------------------------------------

void TDidAririzEvar::WideEllipsClick(TObject* Sender)
{
    // The handler runs only when a wide edit-button editor exists and a handler is assigned.
    TGridUniEditBtn* B = EditorControl<TGridUniEditBtn>(false);
    if (!OnWideEllipsClick || !B)
        return;
    const WideString Old = B->Text();
    WideString S = Old;
    OnWideEllipsClick(Sender, Col(), Row(), S);
    // The text is written back only when the handler changed its copy.
    if (S != Old)
        B->SetText(S);
}

TColor TDidAririzEvar::ArrowColor()
{
    // The color comes from the first TArrowWindow among the owned controls, and is clNone when
    // there is none.
    for (TControl* C : FOwnedControls)
        if (auto* A = dynamic_cast<TArrowWindow*>(C))
            return A->Color();
    return clNone;
}

void TDidAririzEvar::SetArrowColor(TColor Value)
{
    // Every owned TArrowWindow gets the new color.
    for (TControl* C : FOwnedControls)
        if (auto* A = dynamic_cast<TArrowWindow*>(C))
            A->SetColor(Value);
}

void TDidAririzEvar::OnMouseActionsChanged() {}
void TDidAririzEvar::OnNavigationChanged() {}
