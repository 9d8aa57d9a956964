#pragma once

// OLE drag and drop settings of the string grid and the grid's overrides of the grid support
// library's drop source and drop target (exchange/GridDragDrop.cpp).

#include "RudUvud/core/GridIndex.h"
#include "RudUvud/core/GridTypes.h"
#include "RudUvud/support/VadDD.h"
#include "RudUvud/support/VadObj.h"

#include "platform/rtl/Persistent.h"

#include <functional>
#include <memory>
#include <vector>

class TDidAririzEvar;
class TForm;

// Asked before dropped data lands (ARow and ACol -1 for a whole file); Allow false refuses it.
using TOleDropEvent =
    std::function<void(TObject* Sender, Integer ARow, Integer ACol, const AnsiString& Data, bool& Allow)>;
using TOleDropURLEvent =
    std::function<void(TObject* Sender, Integer ARow, Integer ACol, const AnsiString& URL, bool& Allow)>;
using TOleDropFileEvent =
    std::function<void(TObject* Sender, Integer ARow, Integer ACol, const AnsiString& FileName, bool& Allow)>;
using TOleDropColEvent = std::function<void(TObject* Sender, Integer ARow, Integer ACol, Integer DropCol)>;
using TOleDroppedEvent = std::function<void(TObject* Sender, const TGridRect& ARect)>;
using TOleDragOverEvent = std::function<void(TObject* Sender, Integer ARow, Integer ACol, bool& Allow)>;
// Asked before cells leave the grid by drag; Allow false turns the press into a selection.
using TOleDragEvent =
    std::function<void(TObject* Sender, Integer ARow, Integer ACol, const AnsiString& Data, bool& Allow)>;
using TOleDragStartEvent = std::function<void(TObject* Sender, Integer ARow, Integer ACol)>;
using TOleDragStopEvent = std::function<void(TObject* Sender, Integer OLEEffect)>;

class TDragDropSettings : public TPersistent {
public:
    explicit TDragDropSettings(TDidAririzEvar* AGrid = nullptr) : FGrid(AGrid) {}
    // Copies the twelve switches from another TDragDropSettings without running a setter (the
    // drop target registration and the RTF switch stay); other sources are ignored.
    void Assign(TPersistent* Source) override;

    // "Rich Text Format" offered and accepted; one switch for the whole program.
    bool OleDropRTF() const { return FOleDropRTF; }
    void SetOleDropRTF(bool Value);
    bool OleAcceptText = true;
    // In a row-select grid, dropped text lands in column 0 instead of the first non-fixed column.
    bool OleEntireRows = false;
    bool OleDropSource = false;
    // After a move out of a row-select grid the dragged rows are removed.
    bool OleRemoveRows = false;
    bool OleAcceptFiles = true;
    bool OleAcceptURLs = true;
    // The grid registers itself as drop target.
    bool OleDropTarget() const { return FOleDropTarget; }
    void SetOleDropTarget(bool Value);
    // Dropped text is inserted as new rows.
    bool OleInsertRows = false;
    // A move never clears the dragged cells.
    bool OleCopyAlways = false;
    // A header cell drag starts a column drag.
    bool OleColumnDragDrop = false;
    // A translucent picture of the dragged cells follows the mouse (else the floating move button).
    bool ShowCells() const { return FShowCells; }
    void SetShowCells(bool Value) { FShowCells = Value; }

private:
    TDidAririzEvar* FGrid;
    bool FOleDropRTF = false;
    bool FOleDropTarget = false;
    bool FShowCells = true;
};

// The grid's drop source: moves the drag picture or the move button with the cursor.
class TGridDropSource : public TDAEDropSource {
public:
    explicit TGridDropSource(TDidAririzEvar* AGrid) : FGrid(AGrid) {}
    // The last copy or move effect the target answered.
    Integer LastEffect() const { return FLastEffect; }

    // The drop: the drag picture goes (with ShowCells).
    void DragDropStop() override;
    // Keeps a copy or move effect as the last effect.
    void CurrentEffect(DWORD Effect) override;
    // The drag picture, or the move button without ShowCells, follows the cursor.
    void QueryDrag() override;

protected:
    TDidAririzEvar* FGrid;
    Integer FLastEffect = 0;
};

// The grid's drop target: text, cells, columns, RTF, files and URLs dropped on the grid.
class TGridDropTarget : public TDAEDropTarget {
public:
    explicit TGridDropTarget(TDidAririzEvar* AGrid) : FGrid(AGrid) {}
    // The grid goes: later calls take nothing.
    void DetachGrid() { FGrid = nullptr; }

    // A drag enters: the accept switches are taken from the grid's DragDropSettings first, so
    // that a switch changed at run time counts.
    HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
    // A drag that offers files (a file manager's, which offers their paths as text besides) is
    // a file drop alone while the grid accepts files: nothing else it offers lands, and the
    // drag-over shows copy only for a file the drop would load.
    HRESULT Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;

    // Tab- and line-separated text at the cell under Pt (inserted as rows with OleInsertRows);
    // the pasted area becomes the selection.
    bool DropText(TPoint Pt, const AnsiString& S) override;
    // The grid's cell stream, cells with their properties, at the cell under Pt.
    bool DropStream(TPoint Pt, TMemoryStream* MS) override;
    // A column header dropped on a header: only OnOleDropCol; the grid moves nothing.
    bool DropCol(TPoint Pt, Integer Col) override;
    bool DropRTF(TPoint Pt, const AnsiString& S) override;
    // One .csv or .xls file is loaded into the grid; a list of several files is ignored.
    bool DropFiles(TPoint Pt, TStrings* Files) override;
    bool DropURL(TPoint Pt, const AnsiString& S) override;
    // Automatic scrolling at the edges, the area rules, OnOleDragOver and the arrow feedback.
    void DragMouseMove(TPoint Pt, bool& Allow, TDropFormats DropFormats) override;
    void DragMouseLeave() override;

protected:
    TDidAririzEvar* FGrid;

private:
    // The entered drag offers files the grid accepts (FFileDrop), and they are files a drop loads.
    bool FFileDrop = false, FFilesLoad = false;
    // Whether data of the formats may land on the cell (ACol, ARow).
    bool AreaAllows(Integer ACol, Integer ARow, bool Column) const;
    // Text, RTF or a URL put in the cell under Pt as it stands, after Ask allows it.
    template <class AskEvent>
    bool DropInCell(TPoint Pt, const AnsiString& S, const AskEvent& Ask, bool RTFSlot);
    void HideFeedback(bool WithMoveButton);
};
