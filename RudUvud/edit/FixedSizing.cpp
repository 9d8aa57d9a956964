// Sizing the fixed columns and rows by their borders, anywhere along the border: the platform
// grid sizes only the scrolling columns and rows from the headers. While the button is held a
// dotted XOR line follows the pointer, so that nothing is repainted until the release.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridOptions.h"
#include "RudUvud/edit/GridEditState.h"

#include "platform/forms/Forms.h"

#include <cstdlib>

bool TDidAririzEvar::FixedColSizing() const
{
    return FEdit.Move.FixedColSizing;
}

bool TDidAririzEvar::FixedRowSizing() const
{
    return FEdit.Move.FixedRowSizing;
}

void TDidAririzEvar::FixedSizingMove(Integer ACol, Integer ARow, Integer X, Integer Y)
{
    TGridMouseMoveState& M = FEdit.Move;
    const TMouseActions& MA = *MouseActions();
    const bool Near = ACol >= 0 && ARow >= 0 && !ComponentState().Contains(csDesigning);
    // The right border of fixed column i lies after the widths of columns 0 … i and one pixel of
    // grid line for each column before it.
    M.FixedColCandidate = false;
    Integer Sum = 0;
    for (Integer I = 0; I < FixedCols(); ++I) {
        Sum += ColWidths(I);
        if (std::abs(Sum + I - X) < 3 && Near) {
            M.FixedSizeCol = I;
            M.FixedColCandidate = MA.SizeFixedCol;
        }
    }
    if (M.FixedColSizing) {
        DrawSizingLine(M.FixedLineX);
        M.FixedLineX = X;
        DrawSizingLine(X);
    }
    M.FixedRowCandidate = false;
    Sum = 0;
    for (Integer I = 0; I < FixedRows(); ++I) {
        Sum += RowHeights(I);
        if (std::abs(Sum + I - Y) < 3 && Near) {
            M.FixedSizeRow = I;
            M.FixedRowCandidate = MA.SizeFixedRow;
        }
    }
    if (M.FixedRowSizing) {
        DrawSizingLineR(M.FixedLineY);
        M.FixedLineY = Y;
        DrawSizingLineR(Y);
    }
}

bool TDidAririzEvar::FixedSizingPress(Integer X, Integer Y)
{
    TGridMouseMoveState& M = FEdit.Move;
    if (M.FixedColCandidate) {
        M.FixedColSizing = true;
        M.FixedLineX = X;
        DrawSizingLine(X);
        return true;
    }
    if (M.FixedRowCandidate) {
        M.FixedRowSizing = true;
        M.FixedLineY = Y;
        DrawSizingLineR(Y);
        return true;
    }
    return false;
}

void TDidAririzEvar::FixedSizingRelease(Integer X, Integer Y)
{
    TGridMouseMoveState& M = FEdit.Move;
    // The new size is measured from the column's left edge, after the grid lines of the columns
    // before it as the border is found. A size of one pixel or less (the border let go left of
    // the column's own left edge) leaves the size as it was, as the platform grid's sizing does.
    if (M.FixedColSizing) {
        M.FixedColSizing = false;
        M.FixedColCandidate = false;
        DrawSizingLine(M.FixedLineX);
        const Integer C = M.FixedSizeCol;
        if (C >= 0 && C < ColCount()) {
            Integer Left = 0;
            for (Integer I = 0; I < C; ++I)
                Left += ColWidths(I) + 1;
            Integer W = X - Left;
            if (W <= 1)
                W = ColWidths(C);
            SetColWidths(C, W);
            if (OnEndColumnSize)
                OnEndColumnSize(this, C);
            if (OnUpdateColumnSize) {
                Integer Updated = W;
                OnUpdateColumnSize(this, C, Updated);
                if (Updated != W)
                    SetColWidths(C, Updated);
            }
        }
    }
    if (M.FixedRowSizing) {
        M.FixedRowSizing = false;
        M.FixedRowCandidate = false;
        DrawSizingLineR(M.FixedLineY);
        const Integer R = M.FixedSizeRow;
        if (R >= 0 && R < RowCount()) {
            Integer Top = 0;
            for (Integer I = 0; I < R; ++I)
                Top += RowHeights(I) + 1;
            const Integer H = Y - Top;
            SetRowHeights(R, H > 1 ? H : RowHeights(R));
            if (OnEndRowSize)
                OnEndRowSize(this, R);
        }
    }
}

bool TDidAririzEvar::FixedSizingCursor()
{
    const TGridMouseMoveState& M = FEdit.Move;
    bool Set = false;
    if (M.FixedColCandidate || M.FixedColSizing) {
        ::SetCursor(Screen->Cursors(crHSplit));
        Set = true;
    }
    if (M.FixedRowCandidate || M.FixedRowSizing) {
        ::SetCursor(Screen->Cursors(crVSplit));
        Set = true;
    }
    return Set;
}
