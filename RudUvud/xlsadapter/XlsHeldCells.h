#pragma once

#include "RudUvud/xlsadapter/BaseRecordLists.h"

#include <vector>

// The packed cells of a sheet's rows held outside any row list: the cells of all rows in one
// array, each row's cells one after the other, found through the row's span. A large sheet read
// from a file (or written row after row) then costs its cells' 8 bytes and 8 bytes a row, where a
// row list of its own took an object of 96 bytes and a block for its cells.
//
// Cells go in at the end of the array only: a row takes more cells while its cells are the last
// ones. Anything else a row needs (a cell out of turn, a record, an edit of its list) is done
// after TCellList lets the row out into a row list of its own (MoveOut), which leaves its cells
// here unused. A held row with no cells does not exist: rows are held from their first cell on.
class THeldCells {
public:
    THeldCells() = default;
    ~THeldCells();
    THeldCells(const THeldCells&) = delete;
    THeldCells& operator=(const THeldCells&) = delete;

    bool Holds(Integer aRow) const
    {
        return aRow >= 0 && static_cast<size_t>(aRow) < FSpans.size() &&
               FSpans[static_cast<size_t>(aRow)].Count > 0;
    }
    bool Empty() const { return FHeld == 0; }
    Integer CellCount(Integer aRow) const
    {
        return Holds(aRow) ? FSpans[static_cast<size_t>(aRow)].Count : 0;
    }
    // The row's cells as they lie (the row must be held): the order a save writes them in.
    TPackedSpan Span(Integer aRow) const
    {
        const TSpan& s = FSpans[static_cast<size_t>(aRow)];
        return {FCells + s.First, s.Count, FNumbers.data(), FSST ? *FSST : nullptr, static_cast<Word>(aRow)};
    }
    // The same sorted by column first, for looking a column up.
    TPackedSpan SortedSpan(Integer aRow)
    {
        if (!FSpans[static_cast<size_t>(aRow)].Sorted)
            Sort(aRow);
        return Span(aRow);
    }
    // Room for about aRows rows of aCols cells, from a file's own statement of its used range.
    void Reserve(Integer aRows, Integer aCols);
    // True when a cell for the row goes in here: the row is not held, or its cells are the last.
    bool Takes(Integer aRow) const
    {
        return aRow >= 0 && aRow <= 65535 && (aRow == FLastRow || !Holds(aRow));
    }
    // Appends Cell to row aRow (Takes is true); false, with nothing changed, when the cell has no
    // packed form here (see TCellRecordList::Fits; a label of another table). A label's reference
    // passes to the row: taken anew when AddRef, else the one the caller holds.
    bool Append(Integer aRow, const TPlainCell& Cell, TSST* SST, bool AddRef);
    // The same for the aCount items of a MULRK (aId xlr_RK) or MULBLANK run from column aFirst on;
    // false when they do not fit the sheet's columns.
    bool AppendRun(Integer aRow, Word aId, Word aFirst, const Byte* Items, Integer aCount);
    // Moves the held row's cells into Into (an empty row list), which takes over their references.
    void MoveOut(Integer aRow, TCellRecordList& Into);
    // Drops the cells of rows aFirst on, releasing their references.
    void DropFrom(Integer aFirst);
    void Clear() { DropFrom(0); }

private:
    struct TSpan {
        LongWord First = 0;
        Word Count = 0;
        bool Sorted = true;
    };
    static_assert(sizeof(TSpan) == 8);
    // The cells: a large block (see LargeAllocate), grown by moving its pages.
    TPackedCell* FCells = nullptr;
    size_t FCount = 0, FCapacity = 0;
    std::vector<TSpan, TLargeAllocator<TSpan>> FSpans;
    std::vector<double> FNumbers; // the values of NUMBER cells, by their index
    TSST::TLink FSST;             // the table labels point into, from the first label on
    Integer FLastRow = -1;        // the row whose cells end the array, -1 for none
    Integer FHeld = 0;            // rows held
    // Room for n more cells in the array and the row's span (the row must be Takes).
    bool MakeRoom(Integer aRow, size_t n);
    void Release(const TSpan& Span) noexcept;
    void Sort(Integer aRow);
    void Forget(Integer aRow) noexcept;
};
