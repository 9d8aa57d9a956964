#pragma once

#include "RudUvud/xlsadapter/BaseRecordLists.h"
#include "RudUvud/xlsadapter/SettingRecords.h"
#include "RudUvud/xlsadapter/XlsCellRecords.h"
#include "RudUvud/xlsadapter/XlsColInfo.h"
#include "RudUvud/xlsadapter/XlsHeldCells.h"

#include <functional>
#include <memory>
#include <vector>

// A worksheet's cell table: rows by number, and in each row its records by column.
//
// Layout. Item r of a TBaseRowColList is the record list of row r (null when the row was never
// given a record; rows past the last used one have no item at all). A row list holds at most one
// record per column and finds a column by binary search; appending during a load costs nothing
// and the row sorts itself on its first search. A cell is therefore found with one index and one
// binary search, and loading a sheet costs no per-cell search. The plain value cells a file
// brings stay packed in their row (8 bytes a cell) until a caller needs the row's
// records: GetItems, RowList, Find and FindCell hand out unpacked rows; StoredItems and
// StoredCells hand rows out as kept, for the members that read, size and write packed cells.
// A cell list holds the packed cells of most rows outside any row list (THeldCells): such a row
// has no item until something asks for its list, which then is made from its cells (packed).
//
// Editing. Rows and columns are inserted, deleted and copied as whole structures: every record
// moves with ArrangeInsertRowsAndCols (formulas move their references too), copies are deep.
// Row and column numbers run 0..65535 and 0..255; callers check them before calling.
//
// Writing. TCells writes DIMENSIONS, then the rows in blocks of 32: the block's ROW records,
// then the block's cells with neighbouring RK and BLANK cells joined into MULRK and MULBLANK. The
// sizes agree byte for byte with what is written, so offsets can be placed before writing.

class TShrFmlaRecordList;
class TFormulaRecord;

class TBaseRowColList : public TObject {
public:
    using TRowListFactory = std::function<std::unique_ptr<TBaseRowColRecordList>()>;
    explicit TBaseRowColList(TRowListFactory aFactory);

    // Number of row items (one past the last row that has, or had, a row list).
    Integer Count() const { return static_cast<Integer>(FRows.size()); }
    // The row list of a row, or null when the row has none; unpacked.
    TBaseRowColRecordList* GetItems(Integer aRow) const;
    // The row list of a row, created (with the rows before it) when missing; unpacked.
    TBaseRowColRecordList* RowList(Integer aRow);
    // The row list as it is kept, packed items and all: only for code that handles those.
    TBaseRowColRecordList* StoredItems(Integer aRow) const
    {
        if (aRow < 0 || aRow >= Count())
            return nullptr;
        if (TBaseRowColRecordList* row = FRows[static_cast<size_t>(aRow)].get())
            return row;
        return const_cast<TBaseRowColList*>(this)->LetOut(aRow);
    }
    void SetItems(Integer aRow, std::unique_ptr<TBaseRowColRecordList> List);
    // Sizes the table for the used range a file states, before its records are added: room for
    // its rows, and row lists made with room for its columns (at most 16, so that a wide but
    // sparse range cannot make every row large). Only capacity changes; a range that is wrong
    // costs nothing but spare room.
    virtual void ReserveFor(const TDimensionsRec& Dim);
    void Clear()
    {
        DropHeldFrom(0);
        FRows.clear();
    }
    // Drops the row items from aCount on, with their records; nothing else moves.
    void TrimTo(Integer aCount)
    {
        if (aCount >= 0 && aCount < Count()) {
            DropHeldFrom(aCount);
            FRows.resize(static_cast<size_t>(aCount));
        }
    }

    // Appends Rec to its row's list (unsorted until the row is next searched).
    void AddRecord(std::unique_ptr<TBaseRowColRecord> Rec, Integer aRow);
    // The record at (row, column), or null.
    TBaseRowColRecord* Find(Integer aRow, Integer aCol) const;
    // Appends deep copies of Source's rows and records.
    void CopyFrom(const TBaseRowColList& Source);

    void DeleteRows(Word aRow, Word aCount, const TSheetInfo& SheetInfo);
    void DeleteCols(Word aCol, Word aCount, const TSheetInfo& SheetInfo);
    // Inserts aCount copies of rows FirstRow..LastRow at DestRow, moving what is at or below
    // DestRow down. With OnlyFormulas only the formula cells are copied.
    void InsertAndCopyRows(Word FirstRow, Word LastRow, Word DestRow, Word aCount,
                           const TSheetInfo& SheetInfo, bool OnlyFormulas);
    virtual void InsertAndCopyCols(Word FirstCol, Word LastCol, Word DestCol, Word aCount,
                                   const TSheetInfo& SheetInfo, bool OnlyFormulas);
    // Shifts for an insertion (counts above 0) or deletion (below 0); every row list, row 0 first.
    virtual void ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos,
                                          Integer aColCount, const TSheetInfo& SheetInfo);

    void SaveToStream(TOle2File& DataStream);
    void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange);
    Int64 TotalSize() const;
    Int64 TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc) const;

protected:
    std::vector<std::unique_ptr<TBaseRowColRecordList>,
                TLargeAllocator<std::unique_ptr<TBaseRowColRecordList>>>
        FRows;
    TRowListFactory FFactory;
    Integer FColsHint = 0; // room a new row list is made with
    static bool IsFormula(const TBaseRecord* Rec);
    // The row list as kept, created when missing with room for FColsHint items (packed ones when
    // Packed), or for as many as the row above holds.
    TBaseRowColRecordList* StoredRow(Integer aRow, bool Packed);
    virtual void ReserveRow(TBaseRowColRecordList& Row, bool Packed, const TBaseRowColRecordList* Above);
    // For a list that holds rows' items outside their row lists (TCellList): the row's list made
    // from what it holds for it (null when it holds nothing for the row; the row's item is null
    // and within Count); every such row's list made; what it holds for rows aFirst on dropped;
    // and the size of what it holds for a row in a range, written when DataStream is given.
    virtual TBaseRowColRecordList* LetOut(Integer aRow) { return nullptr; }
    virtual void LetAllOut() {}
    virtual void DropHeldFrom(Integer aFirst) {}
    virtual Int64 SaveHeld(TOle2File* DataStream, Integer aRow, const TXlsCellRange& CellRange) const
    {
        return 0;
    }
};

// The cell lists of a sheet: each row a TCellRecordList.
class TCellList : public TBaseRowColList {
public:
    TCellList();
    // The sheet's column information (not owned): it shifts with inserted columns and copied
    // columns take their widths and formats along. Deleting columns leaves it in place.
    TColInfoList* ColInfo = nullptr;
    void InsertAndCopyCols(Word FirstCol, Word LastCol, Word DestCol, Word aCount,
                           const TSheetInfo& SheetInfo, bool OnlyFormulas) override;
    void ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos, Integer aColCount,
                                  const TSheetInfo& SheetInfo) override;
    void ReserveFor(const TDimensionsRec& Dim) override;
    TCellRecordList* GetCells(Integer aRow) const { return static_cast<TCellRecordList*>(GetItems(aRow)); }
    // A row's cells as kept, packed or not (null when the row has no list): for the members of
    // TCellRecordList that handle both. A held row gets its list.
    TCellRecordList* StoredCells(Integer aRow) const
    {
        return static_cast<TCellRecordList*>(StoredItems(aRow));
    }
    // The row's list for adding cells that may stay packed, created when missing.
    TCellRecordList* PackingRow(Integer aRow)
    {
        // Most cells of a file go to a row that is already there.
        if (TCellRecordList* row = ListOf(aRow))
            return row;
        return static_cast<TCellRecordList*>(StoredRow(aRow, true));
    }

    // The members below work on held rows and rows with lists alike, and leave held rows held.
    // Cells of the row, packed or not.
    Integer CellCount(Integer aRow) const
    {
        if (FHeld.Holds(aRow))
            return FHeld.CellCount(aRow);
        const TCellRecordList* row = ListOf(aRow);
        return row ? row->CellCount() : 0;
    }
    // The same once the row is sorted, as the cells' indexes count them.
    Integer SortedCellCount(Integer aRow)
    {
        if (FHeld.Holds(aRow))
            return static_cast<Integer>(FHeld.SortedSpan(aRow).Count);
        TCellRecordList* row = ListOf(aRow);
        return row ? row->SortedCellCount() : 0;
    }
    // The row's packed cells, sorted by column; Found false (and no cells) for a row of records
    // or none.
    TPackedSpan PackedRow(Integer aRow, bool& Found)
    {
        // Returned, not copied out: the span goes straight to the caller's reads.
        Found = true;
        if (FHeld.Holds(aRow))
            return FHeld.SortedSpan(aRow);
        return ListedPackedRow(aRow, Found);
    }
    // True when a cell for the column would go in packed: the row is packed, or has no cells,
    // and has no cell of that column.
    bool CanPackAt(Integer aRow, Integer aCol);
    // Adds a plain cell whose label (if it is one) holds the reference the cell keeps, packed
    // (see TCellRecordList::PackPlain); false when the row cannot take it packed.
    bool PackPlain(Word aRow, const TPlainCell& Cell, TSST* SST);
    // As the members of TCellRecordList of these names, for row aRow.
    Integer ColumnAt(Integer aRow, Integer Index);
    bool FindColumn(Integer aRow, Integer aCol, Integer& Index);
    bool ColumnSpan(Integer aRow, Integer& First, Integer& Last);
    // Writes the row's cells in the range.
    void SaveRow(TOle2File& DataStream, Integer aRow, const TXlsCellRange& CellRange);
    // Cells read from a file (see TCells::AddCell, AddPlainCell and AddRun). AddRun adds the
    // aCount items of a MULRK or MULBLANK run packed, or returns false with nothing added.
    void AddCell(std::unique_ptr<TCellRecord> Cell, Integer aRow);
    void AddPlain(Word aId, const Byte* Data, TSST* SST);
    bool AddRun(Word aRow, Word aId, Word aFirst, const Byte* Items, Integer aCount);
    TCellRecord* FindCell(Integer aRow, Integer aCol) const
    {
        return static_cast<TCellRecord*>(Find(aRow, aCol));
    }
    // Mixes the tokens of the shared formulas into the cells that point at them.
    void FixFormulas(TShrFmlaRecordList* ShrFmlas);
    void FixFormulaTokens(TFormulaRecord* Formula, TShrFmlaRecordList* ShrFmlas);
    // After a sheet copy: references to the source sheet point at the copy.
    void ArrangeInsertSheet(const TSheetInfo& SheetInfo);
    // The ranges of the sheet's array formulas (Arrays) and data tables (Tables).
    std::vector<TXlsCellRange> AnchoredRanges(bool Arrays, bool Tables) const;
    std::vector<TXlsCellRange> ArrayRanges() const { return AnchoredRanges(true, false); }
    // The sheet's data tables: the range of their results and their input cells (an absent one
    // is left out).
    struct TTableExtent {
        TXlsCellRange Range;
        std::vector<TXlsCellRange> Inputs;
    };
    std::vector<TTableExtent> Tables() const;
    // The range of the array formula or data table the formula cell at the position belongs to:
    // the one it anchors or the one whose anchor it points at. False for any other cell.
    bool BlockAt(Integer aRow, Integer aCol, TXlsCellRange& Range) const;
    // Calls Fn with every formula cell.
    void ForEachFormula(const std::function<void(const TFormulaRecord&)>& Fn) const;
    // Clears the stored result of every formula for which Stale is true; true when there was one.
    bool ClearStaleResults(const std::function<bool(const TFormulaRecord&)>& Stale);
    Int64 FixTotalSize(bool NeedsRecalc);

protected:
    void ReserveRow(TBaseRowColRecordList& Row, bool Packed, const TBaseRowColRecordList* Above) override;
    TBaseRowColRecordList* LetOut(Integer aRow) override;
    void LetAllOut() override;
    void DropHeldFrom(Integer aFirst) override { FHeld.DropFrom(aFirst); }
    Int64 SaveHeld(TOle2File* DataStream, Integer aRow, const TXlsCellRange& CellRange) const override;

private:
    THeldCells FHeld;
    TPackedSpan ListedPackedRow(Integer aRow, bool& Found);
    // The row's list as kept, null for a held row or none.
    TCellRecordList* ListOf(Integer aRow) const
    {
        return aRow >= 0 && aRow < Count()
                   ? static_cast<TCellRecordList*>(FRows[static_cast<size_t>(aRow)].get())
                   : nullptr;
    }
    // Makes the row's item (null) when it is past the last one.
    void Extend(Integer aRow)
    {
        if (aRow >= Count())
            FRows.resize(static_cast<size_t>(aRow) + 1);
    }
    // True when a cell for the row goes to the held cells: the row has no list and they take it.
    bool Holding(Integer aRow) const { return !ListOf(aRow) && FHeld.Takes(aRow); }
};

// A sheet's cells and ROW records, owned together.
class TCells : public TObject {
public:
    // ColInfo is the sheet's column information (not owned), or null.
    explicit TCells(TColInfoList* ColInfo = nullptr);

    TCellList& CellList() { return FCellList; }
    const TCellList& CellList() const { return FCellList; }
    TRowRecordList& RowList() { return FRowList; }
    const TRowRecordList& RowList() const { return FRowList; }

    void Clear();
    void CopyFrom(const TCells& Source);
    // Adds a cell read from a file; plain value cells are kept packed where the row allows. A cell
    // right of the sheet's last column (255) is dropped: it could never be reached or saved, and
    // a label of it would hold a shared string no saved cell uses.
    void AddCell(std::unique_ptr<TCellRecord> Cell, Integer aRow);
    // The same for a plain value cell given by its record data (see TCellRecordList::AddPlain).
    void AddPlainCell(Word aId, const Byte* Data, TSST* SST);
    // Splits a MULRK or MULBLANK into single cells; the part of a run beyond column 255 is dropped.
    void AddMultipleCells(TMultipleValueRecord& Rec);
    // The same from the run record's id and data (at least 6 bytes, or "Record with ID 0x%x is
    // invalid").
    void AddRun(Word aId, const Byte* Data, Word Size);
    // A second ROW record for one row raises "Duplicated ROW record".
    void AddRow(std::unique_ptr<TRowRecord> Rec);
    // The same for the 16 data bytes of a ROW record with nothing attached (kept packed).
    void AddPackedRow(const Byte* Data) { FRowList.AddPacked(Data); }

    void DeleteRows(Word aRow, Word aCount, const TSheetInfo& SheetInfo);
    void DeleteCols(Word aCol, Word aCount, const TSheetInfo& SheetInfo);
    void InsertAndCopyRows(Word FirstRow, Word LastRow, Word DestRow, Word aCount,
                           const TSheetInfo& SheetInfo, bool OnlyFormulas);
    void InsertAndCopyCols(Word FirstCol, Word LastCol, Word DestCol, Word aCount,
                           const TSheetInfo& SheetInfo, bool OnlyFormulas);
    void ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos, Integer aColCount,
                                  const TSheetInfo& SheetInfo);
    void ArrangeInsertSheet(const TSheetInfo& SheetInfo) { FCellList.ArrangeInsertSheet(SheetInfo); }

    // Every ROW record's first and last-plus-one column from its row's cells (0 and 0 when empty).
    void ArrangeCols();
    // After loading: every row with cells, and the last row of the cell list, has a ROW record.
    void FixRows();
    // Rows from the first ROW record to the last; columns from 0 to the widest row.
    void CalcUsedRange(TXlsCellRange& Range) const;
    void WriteDimensions(TOle2File& DataStream, const TXlsCellRange& Range) const;
    static Int64 DimensionsSize() { return 18; }

    void SaveToStream(TOle2File& DataStream);
    void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange);
    Int64 TotalSize() const;
    Int64 FixTotalSize(bool NeedsRecalc);
    Int64 TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc);

private:
    TRowRecordList FRowList;
    TCellList FCellList;
    void SaveRows(TOle2File& DataStream, const TXlsCellRange& Dim, const TXlsCellRange& Rows);
};
