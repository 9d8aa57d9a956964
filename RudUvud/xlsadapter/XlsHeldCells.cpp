// The packed cells of a sheet held in one array (see XlsHeldCells.h).

#include "RudUvud/xlsadapter/XlsHeldCells.h"

#include "RudUvud/xlsadapter/XlsCellRecords.h"

#include <algorithm>

THeldCells::~THeldCells()
{
    // Clear gives back every held row's label references before the cell block is freed.
    Clear();
    LargeFree(FCells, FCapacity * sizeof(TPackedCell));
}

void THeldCells::Sort(Integer aRow)
{
    TSpan& s = FSpans[static_cast<size_t>(aRow)];
    // The cells a damaged file gave a column twice shorten the span; their slots stay unused,
    // unless the row ends the array and can take more cells there.
    const size_t kept = SortPackedCells(FCells + s.First, s.Count, FSST ? *FSST : nullptr);
    // Only the row whose span ends the array gives slots back: a last row of 5 cells with one
    // column given twice keeps 4, and FCount drops by 1 so the next cell reuses the slot.
    if (aRow == FLastRow && s.First + s.Count == FCount)
        FCount = s.First + kept;
    s.Count = static_cast<Word>(kept);
    s.Sorted = true;
}

void THeldCells::Reserve(Integer aRows, Integer aCols)
{
    // At most 65536 rows and 256 columns are reserved: 1000 rows of 20 columns ask for 20000
    // cells. The block only grows, and the FCount cells in use are kept.
    const size_t rows = static_cast<size_t>(std::clamp<Integer>(aRows, 0, 65536));
    if (rows > FSpans.capacity())
        FSpans.reserve(rows);
    // A claim larger than the file only costs address space: pages are made as cells fill them.
    const size_t cells = rows * static_cast<size_t>(std::clamp<Integer>(aCols, 0, 256));
    if (cells > FCapacity) {
        FCells =
            static_cast<TPackedCell*>(LargeGrow(FCells, FCapacity * sizeof(TPackedCell),
                                                cells * sizeof(TPackedCell), FCount * sizeof(TPackedCell)));
        FCapacity = cells;
    }
}

bool THeldCells::MakeRoom(Integer aRow, size_t n)
{
    const size_t row = static_cast<size_t>(aRow);
    const size_t have = row < FSpans.size() ? FSpans[row].Count : 0;
    // A span counts its cells in a Word, so a row never holds more than 65535.
    if (have + n > 0xFFFF)
        return false;
    if (FCount + n > FCapacity) {
        // The block at least doubles and holds at least 1024 cells: with 3000 of 3000 used, one
        // more cell makes room for 6000.
        const size_t capacity = std::max({FCount + n, 2 * FCapacity, size_t(1024)});
        FCells = static_cast<TPackedCell*>(LargeGrow(FCells, FCapacity * sizeof(TPackedCell),
                                                     capacity * sizeof(TPackedCell),
                                                     FCount * sizeof(TPackedCell)));
        FCapacity = capacity;
    }
    if (row >= FSpans.size())
        FSpans.resize(row + 1);
    return true;
}

bool THeldCells::Append(Integer aRow, const TPlainCell& Cell, TSST* SST, bool AddRef)
{
    const bool label = Cell.Id == xlr_LABELSST;
    // A label is refused without a table, or when its table is not the one the held labels already
    // point into.
    if (!TCellRecordList::Fits(Cell) || (label && (!SST || (FSST && *FSST != SST))))
        return false;
    if (!MakeRoom(aRow, 1))
        return false;
    const bool number = Cell.Id == xlr_NUMBER;
    // The number store grows before any reference is taken, so the push_back below finds room.
    if (number && FNumbers.size() == FNumbers.capacity())
        FNumbers.reserve(std::max<size_t>(16, 2 * FNumbers.size()));
    if (label && !FSST)
        FSST = SST->Link();
    if (label && AddRef)
        SST->IncRef(Cell.Entry);
    // Nothing fails from here on: a reference is never left without its cell.
    TSpan& s = FSpans[static_cast<size_t>(aRow)];
    // The first cell opens the row's span at the end of the array and makes it the last row.
    if (s.Count == 0) {
        s = TSpan{static_cast<LongWord>(FCount), 0, true};
        FLastRow = aRow;
        ++FHeld;
    } else if (FCells[FCount - 1].Col >= Cell.Col) {
        // Takes makes the previous cell this row's last; a column at or before it marks the row
        // for sorting.
        s.Sorted = false;
    }
    // PackedOf gets the index the value will take in FNumbers.
    FCells[FCount++] = PackedOf(Cell, static_cast<LongWord>(FNumbers.size()));
    if (number)
        FNumbers.push_back(Cell.Number);
    ++s.Count;
    return true;
}

bool THeldCells::AppendRun(Integer aRow, Word aId, Word aFirst, const Byte* Items, Integer aCount)
{
    // The run's last column, aFirst + aCount - 1, must not pass XlsWholeSheet.LastCol.
    if (aCount <= 0 || aFirst + aCount - 1 > XlsWholeSheet.LastCol)
        return false;
    if (!MakeRoom(aRow, static_cast<size_t>(aCount)))
        return false;
    TSpan& s = FSpans[static_cast<size_t>(aRow)];
    if (s.Count == 0) {
        s = TSpan{static_cast<LongWord>(FCount), 0, true};
        FLastRow = aRow;
        ++FHeld;
    } else if (FCells[FCount - 1].Col >= aFirst) {
        // Only the run's first column is compared; the run's own columns rise from aFirst.
        s.Sorted = false;
    }
    PackRun(aId, aFirst, Items, aCount, FCells + FCount);
    FCount += static_cast<size_t>(aCount);
    s.Count = static_cast<Word>(s.Count + aCount);
    return true;
}

void THeldCells::MoveOut(Integer aRow, TCellRecordList& Into)
{
    // The row list takes over the cells' label references, so the row is forgotten without
    // Release.
    Into.AdoptPacked(static_cast<Word>(aRow), Span(aRow), FSpans[static_cast<size_t>(aRow)].Sorted, FSST);
    Forget(aRow);
}

void THeldCells::Release(const TSpan& Span) noexcept
{
    // Without a table no label is held, so nothing is released.
    TSST* sst = FSST ? *FSST : nullptr;
    if (!sst)
        return;
    for (const TPackedCell* c = FCells + Span.First; c != FCells + Span.First + Span.Count; ++c)
        if (c->Kind == pkLabel)
            sst->DecRef(c->Value);
}

void THeldCells::Forget(Integer aRow) noexcept
{
    // The span's slots stay in the array unused until every held row is gone.
    FSpans[static_cast<size_t>(aRow)].Count = 0;
    if (aRow == FLastRow)
        FLastRow = -1;
    if (--FHeld > 0)
        return;
    // The last held row is gone: the memory goes with it.
    LargeFree(FCells, FCapacity * sizeof(TPackedCell));
    FCells = nullptr;
    FCount = FCapacity = 0;
    FSpans = {};
    FNumbers = {};
    FSST.reset();
}

void THeldCells::DropFrom(Integer aFirst)
{
    // A negative aFirst counts from row 0.
    for (size_t r = static_cast<size_t>(std::max<Integer>(aFirst, 0)); r < FSpans.size(); ++r)
        if (FSpans[r].Count > 0) {
            Release(FSpans[r]);
            Forget(static_cast<Integer>(r)); // may empty FSpans, which ends the loop
        }
}
