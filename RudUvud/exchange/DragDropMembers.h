// Members of TDidAririzEvar declared by OLE drag and drop and the drag feedback
// (exchange/DragDropSettings.h). Included only inside the class body in core/RudUvud.h.

public:
// ======== OLE drag and drop (exchange/GridDragDrop.cpp) ========
TDragDropSettings* DragDropSettings() const
{
    return FDragDropSettings.get();
}
void SetDragDropSettings(TDragDropSettings* Value)
{
    FDragDropSettings->Assign(Value);
}

TOleDropEvent OnOleDrop;
TOleDropURLEvent OnOleDropURL;
TOleDropFileEvent OnOleDropFile;
TOleDropColEvent OnOleDropCol;
TOleDroppedEvent OnOleDropped;
TOleDragOverEvent OnOleDragOver;
TOleDragEvent OnOleDrag;
TOleDragStartEvent OnOleDragStart;
TOleDragStopEvent OnOleDragStop;

// The arrow window of a direction and the floating move button (made hidden by the constructor;
// nullptr for a grid being designed).
TArrowWindow* ArrowWindow(TArrowDirection Direction) const;
TPopupButton* MoveButton() const;
// Whether the grid's window is registered as drop target.
bool OleDropTargetRegistered() const
{
    return FOleDropTargetRegistered;
}

protected:
friend class TDragDropSettings;
friend class TGridDropTarget;
friend class TGridDropSource;
// Registers the window as drop target (when the window exists and OleDropTarget is on), or
// revokes the registration; the target copies the accept switches of DragDropSettings.
void RegisterOleDropTarget();
void RevokeOleDropTarget();
void DragDropLoaded();
// Revokes the registration and lets go of the drop target (the grid goes).
void ReleaseOleDropTarget();
// The drag state shared by the drag start and the drop target: the translucent picture of the
// dragged cells (nullptr: none) and the selection a cell drag started from (Top -1: no cell drag
// of this grid runs). A drop inside the same grid that inserts rows above it moves it down.
TForm* FDragImageForm = nullptr;
TGridRect FDragSourceRect{-1, -1, -1, -1};
// The area the last drop of a drag of this grid's own cells wrote into this grid (Top -1:
// none); a move clears only the dragged cells outside it. The drag start sets FDragSourceRect
// and puts both back to Top -1 when its drag has ended.
TGridRect FDragDropArea{-1, -1, -1, -1};
// After a move: empties the cells of FDragSourceRect, except those the drop of the same drag
// wrote into this grid (FDragDropArea).
void ClearDragSourceCells();
// The drop target (one reference held by the grid) and whether the window is registered.
TGridDropTarget* FOleDropTargetObject = nullptr;
bool FOleDropTargetRegistered = false;
