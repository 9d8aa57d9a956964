// Members of TDidAririzEvar declared by the drag start, the enhanced moving feedback and the drag
// image (exchange/DragStart.cpp, edit/MoveFeedback.cpp). Included only inside the class body in
// core/RudUvud.h.

public:
// ======== Drag start, moving feedback and drag image (exchange/DragStart.cpp) ========
// A new, not yet shown form owned by the grid showing the picture of the cells of Area.
TForm* SelectionToForm(const TGridRect& Area);
// The drag image form while a drag or an enhanced move shows one.
TForm* DragImageForm() const
{
    return FDragImageForm;
}
// The selection a cell drag of this grid started from (Top -1 while none runs).
const TGridRect& DragSourceRect() const
{
    return FDragSourceRect;
}

// While a row or column is dragged by its header, a floating button or picture follows the mouse
// and arrows show where it lands.
bool EnhRowColMove() const;
void SetEnhRowColMove(bool Value);

// Asked on every move of an enhanced column or row move with the column or row under the mouse;
// Allow false shows the no-drop cursor (the move goes on).
TMovingEvent OnColumnMoving;
TMovingEvent OnRowMoving;

protected:
// The press on selected cells that arms an OLE drag; true when the press is over.
bool ArmOleDrag(Integer ACol, Integer ARow, Integer X, Integer Y, TMouseButton Button, TShiftState Shift);
// The release of an armed drag that stayed a click; true when the release is over.
bool ArmedDragClick(Integer ACol, Integer ARow, Integer X, Integer Y, TShiftState Shift);
// Starts the OLE drag of the cell or header under (X, Y).
void OleDragStart(Integer ACol, Integer ARow, Integer X, Integer Y);
// The floating button, picture and arrows of an enhanced move under way.
void EnhancedMoving(Integer ACol, Integer ARow, Integer X, Integer Y);
// The release that ends an enhanced move; true when it moved or ended one.
bool EnhancedMoveEnd(Integer ACol, Integer ARow);
void FreeDragImageForm();
Integer FMoveTargetCol = -1;
Integer FMoveTargetRow = -1;
