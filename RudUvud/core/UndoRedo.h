#pragma once

// TRudUvudUndoRedo: records the changes of cell texts a grid reports to it and undoes and redoes
// them. A form places it and hands it to a grid (TBaseGrid::SetUndoRedo), which links the two;
// the grid then registers its own changes (accepted edits, toggled check boxes). Texts are
// recorded, and merged blocks a change makes or splits (RegisterBlock); cell properties,
// graphics, inserted rows are not, but for the look of a cell a paste or a drop wrote (its
// property record and graphic, RegisterLook), the rows and columns a paste or drop opened
// (RegisterOpened) and a grid changed as a whole by a dropped file (RegisterImage). Several
// changes between StartSequence and StopSequence are undone and redone as one step.
//
// The items are kept oldest first; items 0 .. level - 1 are done (can be undone), items
// level .. count - 1 were undone (can be redone). Sequence markers count as items.
//
// Items record the cell that changed: keys of its real column and of its row that the grid keeps
// with them, so that an undo or redo writes that cell whatever rows or columns were hidden,
// filtered, sorted, moved, inserted or removed since (a hidden cell is written where it is kept;
// the change of a removed row or column is left out). Row() and Col() are the display row and
// the real column at the time of the change.
//
// An item may name a grid other than the linked one (RegisterGridChange): a move by drag records
// the cells it emptied in its source grid in the step of the drop, so that one undo takes back
// both. Such an item is written into its own grid, and left out once that grid is freed. A row
// the move removed is an item too (RegisterRowRemoval): undo puts the row back with its texts and
// its own key at its real row, redo removes it again.

#include "RudUvud/core/GridTypes.h"

#include "platform/rtl/Collections.h"
#include "platform/rtl/Components.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TBaseGrid;
class TUndoGridImage;

// (Sender, Grid, Col, Row, OrigValue, NewValue): OrigValue is the text the cell holds now,
// NewValue the text about to be written; Row is the cell's display row now (its real row while
// it is hidden).
using TRudUvudUndoRedoEvent = std::function<void(TObject* Sender, TBaseGrid* Grid, Integer Col, Integer Row,
                                                 const AnsiString& OrigValue, const AnsiString& NewValue)>;

// One recorded change, or a sequence marker (Row and Col -1, empty texts, one flag set).
class TUndoRedoItem : public TCollectionItem {
public:
    explicit TUndoRedoItem(TCollection* Collection) : TCollectionItem(Collection) {}

    Integer Row() const { return FRow; }
    void SetRow(Integer Value) { FRow = Value; }
    // The grid's key of the changed row (see TBaseGrid::UndoRowKey); -1: Row() is used.
    Integer RowKey() const { return FRowKey; }
    void SetRowKey(Integer Value) { FRowKey = Value; }
    Integer Col() const { return FCol; }
    void SetCol(Integer Value) { FCol = Value; }
    // The grid's key of the changed column (see TBaseGrid::UndoColKey); -1: Col() is used.
    Integer ColKey() const { return FColKey; }
    void SetColKey(Integer Value) { FColKey = Value; }
    // The text after the change.
    const AnsiString& Value() const { return FValue; }
    void SetValue(const AnsiString& Value) { FValue = Value; }
    // The text before the change.
    const AnsiString& OrigValue() const { return FOrigValue; }
    void SetOrigValue(const AnsiString& Value) { FOrigValue = Value; }
    bool SequenceStart() const { return FSequenceStart; }
    void SetSequenceStart(bool Value) { FSequenceStart = Value; }
    bool SequenceStop() const { return FSequenceStop; }
    void SetSequenceStop(bool Value) { FSequenceStop = Value; }
    // The grid of the change when it is not the linked one; nullptr: the linked grid, or (with
    // OtherGrid()) a grid freed since.
    TBaseGrid* Grid() const { return FGrid; }
    bool OtherGrid() const { return FOtherGrid; }
    void SetGrid(TBaseGrid* Value)
    {
        FGrid = Value;
        FOtherGrid = Value != nullptr;
    }
    void GridFreed() { FGrid = nullptr; }
    // A removed row: its texts by real column (Row() is where it was shown; RowKey() the row's own
    // key, which undo gives back to the row it puts back, so that the steps before and after find
    // it). RowOut(): the row is removed now (done, or redone).
    bool RemovedRow() const { return FRemovedRow; }
    const std::vector<AnsiString>& RowTexts() const { return FRowTexts; }
    void SetRemovedRow(std::vector<AnsiString> Texts)
    {
        FRemovedRow = true;
        FRowOut = true;
        FRowTexts = std::move(Texts);
    }
    bool RowOut() const { return FRowOut; }
    void SetRowOut(bool Value) { FRowOut = Value; }
    // A merged block the change made (Merged()) or split: its base cell by ColKey() and RowKey()
    // (of its real row), BlockCols() real columns by BlockRows() real rows, the keys of those
    // columns in BlockColKeys(). Undo splits a block made and merges a split one again; redo does
    // it again, over the block's columns as columns inserted and removed since reshaped it: from
    // the first of its columns still there to the last (a column inserted between them joins it).
    bool Block() const { return FBlockCols > 0; }
    const std::vector<Integer>& BlockColKeys() const { return FBlockColKeys; }
    void SetBlockColKeys(std::vector<Integer> Keys) { FBlockColKeys = std::move(Keys); }
    // The keys of the block's real rows: it is put back over those still there, from the first
    // to the last, as the grid's row inserts and removals reshape blocks.
    const std::vector<Integer>& BlockRowKeys() const { return FBlockRowKeys; }
    void SetBlockRowKeys(std::vector<Integer> Keys) { FBlockRowKeys = std::move(Keys); }
    bool Merged() const { return FMerged; }
    Integer BlockCols() const { return FBlockCols; }
    Integer BlockRows() const { return FBlockRows; }
    void SetBlock(Integer Cols, Integer Rows, bool Merged)
    {
        FBlockCols = Cols;
        FBlockRows = Rows;
        FMerged = Merged;
    }
    // A value the grid keeps apart for the cell while it shows another text there (RegisterKeptChange):
    // written where the grid keeps it while it does.
    bool Kept() const { return FKept; }
    void SetKept(bool Value) { FKept = Value; }
    // Undone, and not redone since: an undo that reaches the change again leaves it.
    bool Undone() const { return FUndone; }
    void SetUndone(bool Value) { FUndone = Value; }
    // The look of the cell (its property record and graphic, as the grid writes them down; empty:
    // no record) before the change in OrigValue() and after it in Value(), instead of its text.
    bool Look() const { return FLook; }
    void SetLook(const AnsiString& Before, const AnsiString& After)
    {
        FLook = true;
        FOrigValue = Before;
        FValue = After;
    }

    // Rows and columns a paste or a drop opened: the rows by (display row, key) and the columns by
    // (display column, key) as they stood after it. Undo removes those rows and columns, found by
    // their keys wherever they went since, after the rest of the step; redo opens them again (with
    // their keys) before the rest.
    bool Opened() const { return FOpened; }
    const std::vector<std::pair<Integer, Integer>>& OpenedRows() const { return FOpenedRows; }
    const std::vector<std::pair<Integer, Integer>>& OpenedCols() const { return FOpenedCols; }
    const TOpenedFixed& OpenedFixed() const { return FOpenedFixed; }
    void SetOpened(std::vector<std::pair<Integer, Integer>> Rows,
                   std::vector<std::pair<Integer, Integer>> Cols, const TOpenedFixed& Fixed)
    {
        FOpened = true;
        FOpenedRows = std::move(Rows);
        FOpenedCols = std::move(Cols);
        FOpenedFixed = Fixed;
    }
    // The whole grid before the change in ImageBefore() and after it in ImageAfter() (a file a drop
    // loaded), instead of a cell.
    bool Image() const { return FImageBefore != nullptr; }
    const std::shared_ptr<const TUndoGridImage>& ImageBefore() const { return FImageBefore; }
    const std::shared_ptr<const TUndoGridImage>& ImageAfter() const { return FImageAfter; }
    void SetImages(std::shared_ptr<const TUndoGridImage> Before, std::shared_ptr<const TUndoGridImage> After)
    {
        FImageBefore = std::move(Before);
        FImageAfter = std::move(After);
    }

private:
    Integer FRow = 0;
    Integer FRowKey = -1;
    Integer FCol = 0;
    Integer FColKey = -1;
    AnsiString FValue;
    AnsiString FOrigValue;
    bool FSequenceStart = false;
    bool FSequenceStop = false;
    TBaseGrid* FGrid = nullptr;
    bool FOtherGrid = false;
    bool FRemovedRow = false;
    bool FRowOut = false;
    std::vector<AnsiString> FRowTexts;
    Integer FBlockCols = 0;
    Integer FBlockRows = 0;
    bool FMerged = false;
    std::vector<Integer> FBlockColKeys, FBlockRowKeys;
    bool FLook = false;
    bool FKept = false;
    bool FUndone = false;
    std::shared_ptr<const TUndoGridImage> FImageBefore, FImageAfter;
    bool FOpened = false;
    std::vector<std::pair<Integer, Integer>> FOpenedRows, FOpenedCols;
    TOpenedFixed FOpenedFixed;
};

class TUndoRedoCollection : public TCollection {
public:
    TUndoRedoCollection() : TCollection(ItemClassOf<TUndoRedoItem>()) {}
    TUndoRedoItem* Items(Integer Index) const
    {
        return static_cast<TUndoRedoItem*>(TCollection::Items(Index));
    }
};

class TRudUvudUndoRedo : public TComponent {
public:
    explicit TRudUvudUndoRedo(TComponent* AOwner);
    ~TRudUvudUndoRedo() override;

    // Appends one change and makes every item done; when MaxLevel is reached whole older steps
    // (a change, or a sequence with its markers) go first, oldest first. The step being recorded
    // never goes, nor a part of it: a sequence longer than MaxLevel is kept whole, and the older
    // steps go when it is done. Items that were
    // undone stay in the list before the new one: they cannot be redone now; an undo that
    // reaches them again changes nothing (what they changed is undone already, and the cells may
    // hold other steps' texts since), and a redo after it does them again. A redo does a change
    // over the cell as it is then: its next undo gives back what the cell held before the redo.
    virtual void RegisterChange(Integer ACol, Integer ARow, const AnsiString& OrigValue,
                                const AnsiString& NewValue);
    // The same for a cell named by its real row, which may be hidden (a merged block's base in a
    // hidden row): registered through RegisterChange at display row ARow, where the change shows,
    // and found again by its real row.
    void RegisterRealChange(Integer ACol, Integer ARow, Integer ARealRow, const AnsiString& OrigValue,
                            const AnsiString& NewValue);
    // A change of a cell of AGrid named by its real row, which may be another grid than the
    // linked one: undo and redo write it into AGrid. Registered as one change of its own, or as
    // part of the open sequence.
    void RegisterGridChange(TBaseGrid* AGrid, Integer ACol, Integer ARealRow, const AnsiString& OrigValue,
                            const AnsiString& NewValue);
    // A change of a cell of AGrid in the column of key AColKey, which may be out of the grid for a
    // while (grouped), or whose value the grid keeps apart while the cell shows another text
    // (sub-grouped): undo and redo write it where the grid keeps it while it does, else into the
    // cell.
    void RegisterKeptChange(TBaseGrid* AGrid, Integer AColKey, Integer ARealRow, const AnsiString& OrigValue,
                            const AnsiString& NewValue);
    // AGrid merged (Merged) or split the block whose base cell is at real column ACol and real
    // row ARealRow, NCols real columns by NRows real rows: undo takes the change back with the
    // texts of its step, redo makes it again.
    void RegisterBlock(TBaseGrid* AGrid, Integer ACol, Integer ARealRow, Integer NCols, Integer NRows,
                       bool Merged);
    // The look of a cell of AGrid named by its real row changed from Before to After (see
    // TUndoRedoItem::Look): undo puts Before back, redo After.
    void RegisterLook(TBaseGrid* AGrid, Integer ACol, Integer ARealRow, const AnsiString& Before,
                      const AnsiString& After);
    // AGrid changed as a whole (a file a drop loaded) from the image Before to After, both written
    // down by the grid itself: undo gives it Before back, redo After.
    void RegisterImage(TBaseGrid* AGrid, std::shared_ptr<const TUndoGridImage> Before,
                       std::shared_ptr<const TUndoGridImage> After);
    // A paste or drop of AGrid opened Rows (display row and key each, as they are now) and Cols
    // (real column and key each), its fixed columns and rows before and after being Fixed (see
    // TUndoRedoItem::Opened). Nothing when it opened none.
    void RegisterOpened(TBaseGrid* AGrid, std::vector<std::pair<Integer, Integer>> Rows,
                        std::vector<std::pair<Integer, Integer>> Cols, const TOpenedFixed& Fixed);
    // AGrid inserted the columns of keys ColKeys: each joins the blocks that recorded changes of
    // AGrid merge or split again when it stands between their first and last columns, as it
    // joined those blocks in the grid.
    void ColsInserted(TBaseGrid* AGrid, const std::vector<Integer>& ColKeys);
    // The shown real row ARealRow of AGrid, holding Texts (by real column), is about to be removed.
    void RegisterRowRemoval(TBaseGrid* AGrid, Integer ARealRow, std::vector<AnsiString> Texts);
    // Open and close a sequence: the changes between them are undone and redone as one step.
    virtual void StartSequence();
    virtual void StopSequence();
    // Opens again the sequence that ends the list, when nothing came after it (Count() items then,
    // all done): the next changes up to StopSequence join that step. False, with nothing changed,
    // when the list does not end so.
    bool ReopenSequence(Integer Count);
    // Makes everything registered after the first Count items (all done) one step: the steps and
    // single changes among them are undone and redone together. Nothing changes when items were
    // undone since, or when nothing came after them.
    void JoinSince(Integer Count);

    // Undoes the last done change or sequence / redoes the next undone one; nothing without a grid.
    void Undo();
    void Redo();
    bool CanUndo() const { return FLevel > 0 && FLevel <= FItems->Count(); }
    bool CanRedo() const { return FLevel < FItems->Count(); }
    // Frees every item and sets the level to 0.
    void Reset();

    // When above 0, the largest number of items kept (but for one step longer than that, kept
    // whole); 0 = no limit.
    Integer MaxLevel() const { return FMaxLevel; }
    void SetMaxLevel(Integer Value) { FMaxLevel = Value; }

    TBaseGrid* Grid() const { return FGrid; }
    // The number of done items (see above).
    Integer Level() const { return FLevel; }
    // The items from Count on (Count = the number of items now, nothing being undone) are
    // recorded as one step, however many sequences they come in: the limit drops none of them
    // until JoinHeld joins them (see JoinSince) and ends the hold. A hold that ends with nothing
    // registered after Count (only empty sequences) leaves the undo level as it was.
    void HoldSince(Integer Count)
    {
        FHold = Count;
        FHoldLevel = FLevel;
    }
    void JoinHeld();
    // Whether a hold is taken (HoldSince) and not joined yet.
    bool Holding() const { return FHold >= 0; }
    // The item count the hold was taken at (-1 without a hold).
    Integer HeldSince() const { return FHold; }
    TUndoRedoCollection* Items() const { return FItems.get(); }

    TRudUvudUndoRedoEvent OnUndo;
    TRudUvudUndoRedoEvent OnRedo;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TBaseGrid;
    // A grouping call a handler cancels takes back what it recorded.
    friend class TGroupingChange;
    // Set by the grid's SetUndoRedo only.
    void LinkGrid(TBaseGrid* AGrid) { FGrid = AGrid; }

    TUndoRedoItem* AddItem();
    // A new item for a cell of AGrid, found again by its row and column keys.
    TUndoRedoItem* AddCellItem(TBaseGrid* AGrid, Integer ACol, Integer ARealRow);
    void AddMarker(bool Start);
    // Drops the oldest step (a change, or a whole sequence with its markers), but never the
    // step being recorded nor the last step left; false when nothing went.
    bool DropOldest();
    Integer OldestStepLength() const;
    bool DropStep(bool KeepLast);
    void MakeRoom();
    // Write the item's old / new text; return the display row written, -1 when none is shown.
    Integer UndoItem(TUndoRedoItem* I);
    Integer RedoItem(TUndoRedoItem* I);
    Integer WriteItem(TUndoRedoItem* I, const AnsiString& Text, const TRudUvudUndoRedoEvent& Event);
    bool ReadItem(TUndoRedoItem* I, AnsiString& Text);
    void WriteStandIn(TBaseGrid* G, TUndoRedoItem* I, const AnsiString& Text,
                      const TRudUvudUndoRedoEvent& Event);
    void PlaceRemovedRow(TUndoRedoItem* I, bool Back);
    TBaseGrid* CellNow(TUndoRedoItem* I, Integer& Col, Integer& Real);
    void PlaceBlock(TUndoRedoItem* I, bool Merged);
    void PlaceLook(TUndoRedoItem* I, const AnsiString& Look);
    void PlaceImage(TUndoRedoItem* I, const TUndoGridImage& Image);
    Integer WriteOtherGrid(TUndoRedoItem* I, const AnsiString& Text, const TRudUvudUndoRedoEvent& Event);
    void FocusCell(Integer ACol, Integer ARow);

    std::unique_ptr<TUndoRedoCollection> FItems;
    std::uint64_t FRegistered = 0; // changes RegisterChange has added
    TBaseGrid* FGrid = nullptr;
    Integer FLevel = 0;
    Integer FMaxLevel = 0;
    Integer FHold = -1;
    Integer FHoldLevel = 0; // the level when the hold was taken
};
