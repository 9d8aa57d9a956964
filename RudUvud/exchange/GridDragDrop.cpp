// OLE drag and drop settings, the grid's drop source and drop target.

#include "RudUvud/exchange/DragDropSettings.h"

#include "RudUvud/core/RudUvud.h"

void TDragDropSettings::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TDragDropSettings*>(Source);
    if (!S)
        return;
    FOleDropRTF = S->FOleDropRTF;
    OleAcceptText = S->OleAcceptText;
    OleEntireRows = S->OleEntireRows;
    OleDropSource = S->OleDropSource;
    OleRemoveRows = S->OleRemoveRows;
    OleAcceptFiles = S->OleAcceptFiles;
    OleAcceptURLs = S->OleAcceptURLs;
    FOleDropTarget = S->FOleDropTarget;
    OleInsertRows = S->OleInsertRows;
    OleCopyAlways = S->OleCopyAlways;
    OleColumnDragDrop = S->OleColumnDragDrop;
    FShowCells = S->FShowCells;
}

void TDragDropSettings::SetOleDropRTF(bool Value)
{
    FOleDropRTF = Value;
    SetRTFAware(Value);
}

void TDragDropSettings::SetOleDropTarget(bool Value)
{
    FOleDropTarget = Value;
}
