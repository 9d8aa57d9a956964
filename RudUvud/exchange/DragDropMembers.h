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
// of this grid runs). A drop inside the same grid that opens rows at or above it moves it down.
TForm* FDragImageForm = nullptr;
TGridRect FDragSourceRect{-1, -1, -1, -1};

// What a cell drag of this grid carries, kept while its drag loop runs. A move empties exactly the
// carried cells whose data landed, found where they are after the drop's own row inserts, and never
// a cell the drop of the same drag wrote into this grid.
struct TCellDragRecord {
    // The dragged rows (display rows, ascending) and columns (real, in display order); a drop of
    // this grid that opens rows at or above a dragged row moves it down.
    std::vector<TDisplRow> Rows;
    std::vector<TRealCol> Cols;
    // Per row and column (row by row): whether the payload carries the cell's own text. A cell
    // covered by a merged block travels as its base cell's text; its own stored text stays.
    std::vector<char> Carried;
    // The cell whose text is offered in the RTF slot.
    TStoredCell RTFCell;
    // What a drop of this program took: nothing heard (another program's target: every carried
    // cell counts as landed), the block, or only the RTF slot's cell.
    enum TTaken { dtUnknown, dtBlock, dtRTFCell } Taken = dtUnknown;
    // The keys of the dragged rows (see UndoRowKey), one per entry of Rows, and of the RTF
    // slot's row: a move finds them by key, wherever a handler of the drop sorted or moved them.
    std::vector<Integer> RowKeys;
    Integer RTFRowKey = -1;
    // Cells the drop wrote into this grid itself (real column, display row after its inserts),
    // and the keys of their rows.
    std::vector<TStoredCell> Landed;
    std::vector<Integer> LandedKeys;
    // Whether the cells' properties travelled with their texts (the drop took the cell stream):
    // only then does the move empty the source cells' properties as well.
    bool PropsTaken = false;
    // The undo of the drop's target holding the drop as its last step (of UndoCount items), when
    // the target has one: the cells a move empties join that step.
    TRudUvudUndoRedo* Undo = nullptr;
    Integer UndoCount = 0;
};
std::unique_ptr<TCellDragRecord> FCellDrag;
// Starts and ends the record of a cell drag of the selection (the drop target of this program finds
// it while the drag loop runs).
void BeginCellDrag(TStoredCell RTFCell);
// The selection as the cells a drag carries: with OleEntireRows in a row-select grid whole rows
// from column 0 (where they land), and without the right fixed columns (a row selection reaches
// into them; their texts are no data and neither travel nor leave).
TGridRect CarriedSelection();
void EndCellDrag();
// After a move: empties the carried cells that landed, or with OleRemoveRows in a row-select grid
// removes the dragged rows whose every text outside the fixed columns travelled and landed (a row
// that keeps a text of its own, say in a hidden column, or took some of the drop, is emptied cell
// by cell instead). Protected cells (read-only, refused by OnCanEditCell, fixed) keep their texts.
void ApplyCellMove();

// One planned cell of a drop: its place relative to the drop's top left, its text and, for a cell
// stream, the carried cell.
struct TDropCell {
    Integer DX = 0, DY = 0;
    AnsiString Text;
    TStreamCell* Carried = nullptr;
};
// How a drop lands.
struct TDropWay {
    bool InsertRows = false;  // the rows open first, at the drop row
    bool EntireRows = false;  // a fixed column may take a field (OleEntireRows in a row-select grid)
    bool NoMerged = false;    // no cell of a merged block may take one (cells with properties)
    bool PasteEvents = false; // the clipboard's before- and after-paste events are asked per field
    TCellDragRecord::TTaken Taken = TCellDragRecord::dtBlock;
};
// The one way every dropped payload lands: the cells planned at the display cell At, W by H of them
// at most, are checked first (bounds, growth, read-only, fixed,
// OnCanEditCell, merged blocks, the paste events; in rows the drop opens too), and then either all
// of them are written or none and the grid is as it was (rows opened for the drop are taken back).
// Answers whether it landed; Area receives the block it wrote.
bool LandDrop(std::vector<TDropCell>& Cells, Integer W, Integer H, TDisplCell At, const TDropWay& Way,
              TGridRect& Area);
// Loads a dropped file (CSV, or xls with Csv off) as LoadFromCSV and LoadFromXLS load it, unless
// that changes the text of a protected cell (IsProtectedCell, with the fixed cells the file's
// under IncludeFixedCells; in a hidden row a read-only record or a fixed column): by another text
// or by taking its row or column away. Then the grid is given back as it was and the answer is
// false. A file that lands is one undo step, which gives back the grid as it was.
bool LandFile(const AnsiString& FileName, bool Csv);
// Whether the cell's data must stay whatever a drop or move does: a read-only record, a refusal
// of OnCanEditCell, a fixed cell (unless FixedToo is off) or a row grouping made. Asked also when
// the grid is not in editing mode.
bool IsProtectedCell(TRealCol ACol, TDisplRow ARow, bool FixedToo = true);
// Whether grouping keeps a value of the row's own outside its shown cells (its text of the grouped
// column, or of a sub-group's column): a move that removed the row would lose it.
bool RowKeepsValues(TDisplRow ARow);
// The drop target (one reference held by the grid) and whether the window is registered.
TGridDropTarget* FOleDropTargetObject = nullptr;
bool FOleDropTargetRegistered = false;
