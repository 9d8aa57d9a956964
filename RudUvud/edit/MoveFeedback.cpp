// The enhanced moving of rows and columns: while a header is dragged, the floating move button
// (or the translucent picture of the moved cells) follows the mouse, arrows mark where the row
// or column will land, the view scrolls at the edges, and the cursor tells whether the place is
// allowed. The release moves the row or column there.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/edit/GridPaintState.h"

#include "platform/forms/Forms.h"

namespace {

void PlaceArrow(TArrowWindow* A, Integer X, Integer Y, bool Visible)
{
    if (!A)
        return;
    A->SetBounds(X, Y, A->Width(), A->Height());
    A->SetVisible(Visible);
}

} // namespace

void TDidAririzEvar::EnhancedMoving(Integer ACol, Integer ARow, Integer X, Integer Y)
{
    TGridInputState& In = FEdit.Input;
    const bool Cols = GridState() == gsColMoving;
    const Integer M = In.MovingIndex;
    const bool ShowCells = DragDropSettings()->ShowCells();
    TPopupButton* B = MoveButton();
    bool Allow = true;

    // 1. The picture and the button of the moved column or row.
    if (Cols && M >= FixedCols() && ARow >= 0) {
        if (!FDragImageForm && ShowCells) {
            FDragImageForm = SelectionToForm(TGridRect{M, 0, M, TopRow() + VisibleRowCount() - FixedRows()});
            FDragImageForm->Show();
        }
        if (B) {
            B->SetCaption(Cells(RemapCol(M), 0));
            B->SetBounds(B->Left(), B->Top(), ColWidths(M), RowHeights(ARow));
            B->Repaint();
        }
    } else if (!Cols && M >= FixedRows() && ACol >= 0) {
        if (!FDragImageForm && ShowCells) {
            FDragImageForm = SelectionToForm(TGridRect{0, M, VisibleColCount() + LeftCol() - FixedCols(), M});
            FDragImageForm->Show();
        }
        if (B) {
            B->SetCaption(Cells(0, M));
            B->SetBounds(B->Left(), B->Top(), ColWidths(ACol), RowHeights(M));
            B->Repaint();
        }
    }

    // 2. Picture or button follow the mouse, held where the header was grabbed.
    const TPoint P = ClientToScreen(TPoint{X - In.HeaderGrab.X, Y - In.HeaderGrab.Y});
    if (ShowCells) {
        if (FDragImageForm) {
            const Integer Left =
                BiDiMode() == bdRightToLeft ? P.X + ColWidths(0) - FDragImageForm->Width() : P.X;
            FDragImageForm->SetBounds(Left, P.Y, FDragImageForm->Width(), FDragImageForm->Height());
        }
    } else if (B) {
        B->SetBounds(P.X, P.Y, B->Width(), B->Height());
    }

    if (Cols) {
        // 3. The arrows above and below the column border the column lands at.
        const Integer T = FMoveTargetCol;
        if (T >= FixedCols() && ACol >= 0) {
            const TRect R = CellRect(T, 0);
            const TPoint TL = ClientToScreen(TPoint{R.Left, R.Top});
            const TPoint BR = ClientToScreen(TPoint{R.Right, R.Bottom});
            const Integer AX = T < M ? TL.X - 5 : TL.X + ColWidths(T) - 5;
            const bool Shown = T - LeftCol() < VisibleColCount();
            PlaceArrow(ArrowWindow(arrUp), AX, BR.Y, Shown);
            PlaceArrow(ArrowWindow(arrDown), AX, TL.Y - 8, Shown);
        }
        FMoveTargetCol = ACol;
        FMoveTargetRow = 0;
        if (OnColumnMoving)
            OnColumnMoving(this, FMoveTargetCol, Allow);
    } else {
        // 4. The arrows left and right of the row border the row lands at; not on a footer
        // that stays last.
        const Integer U = FMoveTargetRow;
        const bool FooterRow = FloatingFooter()->Visible() &&
                               FloatingFooter()->FooterStyle() == fsFixedLastRow && U == RowCount() - 1;
        if (!FooterRow && U >= FixedRows() && U - TopRow() < VisibleRowCount() && ARow >= 0) {
            const TRect R = CellRect(0, U);
            const TPoint TL = ClientToScreen(TPoint{R.Left, R.Top});
            const TPoint BR = ClientToScreen(TPoint{R.Right, R.Bottom});
            const Integer AY = U < M ? TL.Y - 5 : TL.Y + RowHeights(U) - 5;
            PlaceArrow(ArrowWindow(arrLeft), TL.X - 10, AY, true);
            PlaceArrow(ArrowWindow(arrRight), BR.X, AY, true);
        }
        FMoveTargetCol = 0;
        FMoveTargetRow = ARow;
        if (OnRowMoving)
            OnRowMoving(this, FMoveTargetRow, Allow);
        // While grouped a row lands inside its own group only.
        if (M >= 0 && M < RowCount() && ARow >= FixedRows() && ARow < RowCount() && !RowsOfOneGroup(M, ARow))
            Allow = false;
    }

    // 5. Scrolling at the edges, only when not everything fits.
    if (Cols && VisibleColCount() < ColCount() - FixedCols()) {
        Integer FixedWidth = 0;
        for (Integer C = 0; C < FixedCols(); ++C)
            FixedWidth += ColWidths(C);
        if (X < FixedWidth && LeftCol() > FixedCols()) {
            SetLeftCol(LeftCol() - 1);
            Repaint();
        } else if (X > Width() && LeftCol() + VisibleColCount() < ColCount()) {
            SetLeftCol(LeftCol() + 1);
            Repaint();
        }
    } else if (!Cols && VisibleRowCount() < RowCount() - FixedRows()) {
        Integer FixedHeight = 0;
        for (Integer R = 0; R < FixedRows(); ++R)
            FixedHeight += RowHeights(R);
        if (Y < FixedHeight && TopRow() > FixedRows()) {
            SetTopRow(TopRow() - 1);
            Repaint();
        } else if (Y > Height() && TopRow() + VisibleRowCount() < RowCount()) {
            SetTopRow(TopRow() + 1);
            Repaint();
        }
    }

    // 6. The button comes up (shown only without the picture).
    if (B && !B->Visible()) {
        const TColor Grad[4] = {FPaint.ZIVGradFrom, FPaint.ZIVGradTo, FPaint.ZIVGradMirrorFrom,
                                FPaint.ZIVGradMirrorTo};
        const TGridLook L = Look();
        B->SetGradFrom(L == glZIV || L == glXP || L == glVista ? Grad[0] : clNone);
        B->SetGradTo(L == glZIV || L == glXP || L == glVista ? Grad[1] : clNone);
        B->SetGradMirrorFrom(L == glVista ? Grad[2] : clNone);
        B->SetGradMirrorTo(L == glVista ? Grad[3] : clNone);
        B->SetVisible(!ShowCells);
        B->SetImages(GridImages());
        if (Parent() && Parent()->CanFocus())
            Parent()->SetFocus();
    }
    if (B && !B->Enabled())
        B->SetEnabled(true);

    // 7.
    Screen->SetCursor(Allow ? crDrag : crNoDrop);
}

bool TDidAririzEvar::EnhancedMoveEnd(Integer ACol, Integer ARow)
{
    if (!ComponentState().Contains(csDesigning))
        for (TArrowDirection D : {arrUp, arrDown, arrLeft, arrRight})
            if (TArrowWindow* A = ArrowWindow(D))
                A->SetVisible(false);
    const TCursor Cur = Screen->Cursor();
    const bool Moving = GridState() == gsColMoving || GridState() == gsRowMoving;
    if (!((Cur == crDrag || Cur == crNoDrop) && Moving && FCore.EnhRowColMove))
        return false;
    TGridInputState& In = FEdit.Input;
    if (TPopupButton* B = MoveButton()) {
        B->SetEnabled(false);
        B->SetVisible(false);
    }
    FreeDragImageForm();
    const bool Dropped = Cur != crNoDrop;
    Screen->SetCursor(crDefault);
    const Integer M = In.MovingIndex;
    const bool Cols = GridState() == gsColMoving;
    if (Dropped) {
        if (Cols && M >= 0 && ACol >= FixedCols() && ACol != M)
            MoveColumn(M, ACol);
        else if (!Cols && M >= 0 && ARow >= FixedRows() && ARow != M && RowsOfOneGroup(M, ARow))
            MoveRow(M, ARow);
    } else if (Cols) {
        RepaintRow(0);
    } else {
        RepaintCol(0);
    }
    if (HandleAllocated())
        KillTimer(Handle(), 1);
    FGridState = gsNormal;
    In.Moved = true;
    FMoveTargetCol = -1;
    FMoveTargetRow = -1;
    return true;
}
