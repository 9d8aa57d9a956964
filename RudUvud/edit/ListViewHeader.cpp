// The fixed cells of the list-view look: drawn as the platform's list-view header items (hot
// under the pointer, pressed while a fixed cell is held down), or as plain raised-face cells
// where no theme draws headers. The hot cell is the one the mouse moves record (edit/MouseMove.cpp).

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/edit/GridEditState.h"

void TDidAririzEvar::PaintListViewHeader(TGridCellPaint& P)
{
    const bool InFixed = IsFixed(P.ACol, P.ARow) || P.ACol < FixedCols() || P.ARow < FixedRows();
    if (FCore.Look != glListView || FCore.Flat || !InFixed)
        return;
    // Part and state numbers of the theme class "header".
    constexpr int HeaderItem = 1, HeaderItemRight = 3;
    constexpr int HeaderNormal = 1, HeaderHot = 2, HeaderPressed = 3;
    TCanvas* C = P.Canvas;
    const TGridInputState& In = FEdit.Input;
    const bool Over = !P.Printing && FEdit.Move.HotCell.X == P.ACol && FEdit.Move.HotCell.Y == P.ARow;
    const int Part = Over ? HeaderItem : HeaderItemRight;
    const int State = Over && In.FixedPressed ? HeaderPressed : Over ? HeaderHot : HeaderNormal;
    TRect R = P.Rect;
    const TColor Brush = C->Brush()->Color();
    if (FCore.IsXP &&
        DrawThemedPart(C, u"header", Part, State, TRect{R.Left, R.Top, R.Right, R.Bottom + 1})) {
        ++P.Rect.Bottom;
        C->Pen()->SetColor(clWhite);
        C->MoveTo(R.Left, R.Top);
        C->LineTo(R.Right, R.Top);
    } else {
        // Without a theme: a raised face with a white frame.
        C->Brush()->SetColor(clBtnFace);
        C->Pen()->SetColor(clWhite);
        C->Rectangle(R);
    }
    C->Brush()->SetColor(Brush);
}
