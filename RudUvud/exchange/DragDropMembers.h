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
