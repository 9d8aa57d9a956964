/*
 * Keeps lists of cell rectangles (first and last row, first and last column) and carries them
 * through sheet edits and saving. TRangeValuesList loads them from a record as a count word
 * followed by 8-byte entries. It writes them back split over as many records as its per-record
 * limit needs, and shifts, deletes and copies them as rows or columns are inserted, deleted or
 * copied. TRangeEntry applies each edit to its list, and TMergedCells is the entry kind saved as
 * MERGEDCELLS records. TRangeList passes every edit, save and size query on to each entry it
 * holds.
 */
#include "RudUvud/xlsadapter/XlsRangeRecords.h"

#include <algorithm>

using namespace zivXlsMessages;

namespace {
// Bounds V to Min..Max; when Min is above Max, Min wins.
Word Clamp(Integer V, Integer Min, Integer Max)
{
    return static_cast<Word>(std::max(Min, std::min(V, Max)));
}
} // namespace

// ---- TRangeValuesList --------------------------------------------------------------------------

void TRangeValuesList::Load(const TBaseRecord& Rec, Integer Pos)
{
    const TBaseRecord* r = &Rec;
    Byte b[8];
    // A count word, then that many 8-byte entries of first row, last row, first column and last
    // column, appended to Items.
    ReadMem(r, Pos, 2, b);
    const Integer n = GetWord(b, 0);
    for (Integer i = 0; i < n; ++i) {
        ReadMem(r, Pos, 8, b);
        Items.push_back({GetWord(b, 0), GetWord(b, 2), GetWord(b, 4), GetWord(b, 6)});
    }
}

bool TRangeValuesList::Inside(const TExcelRange& R, const TXlsCellRange& C)
{
    return R.R1 >= C.FirstRow && R.R2 <= C.LastRow && R.C1 >= C.FirstCol && R.C2 <= C.LastCol;
}

Integer TRangeValuesList::CountRangeRecords(const TXlsCellRange& CellRange) const
{
    return static_cast<Integer>(std::count_if(Items.begin(), Items.end(),
                                              [&](const TExcelRange& R) { return Inside(R, CellRange); }));
}

void TRangeValuesList::SaveToStreamR(TOle2File& DataStream, Integer K, const TXlsCellRange* CellRange) const
{
    // Writes record K's part: the count it holds, then those ranges. With a CellRange only ranges
    // wholly inside count, and the skip of RangesPerRecord * K counts those alone.
    const Integer total = CellRange ? CountRangeRecords(*CellRange) : Count();
    const Integer n = RangesInRecord(total, K);
    DataStream.Write16(static_cast<Word>(n));
    Integer skip = RangesPerRecord * K, written = 0;
    for (const TExcelRange& r : Items) {
        if (written == n)
            break;
        if (CellRange && !Inside(r, *CellRange))
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        DataStream.Write16(r.R1);
        DataStream.Write16(r.R2);
        DataStream.Write16(r.C1);
        DataStream.Write16(r.C2);
        ++written;
    }
}

void TRangeValuesList::ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos,
                                                Integer aColCount)
{
    // Rows (columns) deleted from a range's last one on leave it ending at the row before them:
    // the rows above them stay, however many rows past the range go.
    for (TExcelRange& r : Items) {
        // Each edge at or after the position moves by the count, which is negative on delete. A
        // start may not fall before the position, and an end may not fall before the moved start
        // or the row before the position. Rows 5 to 10 with 10 rows deleted at 8 become 5 to 7;
        // rows 9 to 12 with 2 deleted at 8 become 8 to 10; inserting 2 rows at 8 makes 5 to 10
        // into 5 to 12.
        if (r.R1 >= aRowPos)
            r.R1 = Clamp(r.R1 + aRowCount, aRowPos, 65535);
        if (r.R2 >= aRowPos)
            r.R2 = Clamp(r.R2 + aRowCount, std::max<Integer>(r.R1, aRowPos - 1), 65535);
        if (r.C1 >= aColPos)
            r.C1 = Clamp(r.C1 + aColCount, aColPos, 255);
        if (r.C2 >= aColPos)
            r.C2 = Clamp(r.C2 + aColCount, std::max<Integer>(r.C1, aColPos - 1), 255);
    }
}

void TRangeValuesList::DeleteRows(Integer First, Integer aCount, bool Columns, bool KeepSingleCells)
{
    // Removes ranges wholly in the band First to First + aCount - 1. With KeepSingleCells false it
    // also removes a one-column range (one-row, for columns) that starts in the band and ends on
    // the first row past it: deleting rows 3 and 4 would leave such a range over rows 3 to 5 as
    // one cell.
    const Integer end = First + aCount;
    std::erase_if(Items, [&](const TExcelRange& r) {
        const Integer s = Columns ? r.C1 : r.R1, e = Columns ? r.C2 : r.R2;
        const bool narrow = Columns ? r.R1 == r.R2 : r.C1 == r.C2;
        if (s >= First && e < end)
            return true;
        return !KeepSingleCells && s >= First && e == end && narrow;
    });
}

void TRangeValuesList::CopyRowsExclusive(Integer First, Integer Last, Integer Dest, Integer aCount,
                                         bool Columns)
{
    // h is the band's height. When the band is at or after Dest, the insert done before this has
    // already pushed it down by aCount * h, so f and g follow it there.
    const Integer h = Last - First + 1;
    Integer f = First, g = Last;
    if (First >= Dest) {
        f += aCount * h;
        g += aCount * h;
    }
    const Integer max = Columns ? 255 : 65535;
    const size_t before = Items.size();
    // Only ranges present before copying are scanned, so copies are not copied again; a range is
    // copied only if it lies wholly in the band.
    for (size_t i = 0; i < before; ++i) {
        const TExcelRange src = Items[i];
        const Integer s = Columns ? src.C1 : src.R1, e = Columns ? src.C2 : src.R2;
        if (s < f || e > g)
            continue;
        for (Integer k = 0; k < aCount; ++k) {
            // Copy k lands at Dest + k * h, keeping its offset in the band: rows 2 to 3 (h 2)
            // copied twice to 10 give 10 to 11 and 12 to 13. A copy past the last row or column is
            // reported as too many entries.
            const Integer ns = Dest + k * h + (s - f), ne = ns + (e - s);
            if (ns < 0 || ne > max)
                XlsError(ErrTooManyEntries, {Int64(ne), Int64(max)});
            TExcelRange copy = src;
            (Columns ? copy.C1 : copy.R1) = static_cast<Word>(ns);
            (Columns ? copy.C2 : copy.R2) = static_cast<Word>(ne);
            Items.push_back(copy);
        }
    }
}

void TRangeValuesList::AddNewRange(Integer FirstRow, Integer FirstCol, Integer LastRow, Integer LastCol)
{
    // Invalid rectangles and single cells are not added.
    if (FirstRow < 0 || LastRow < FirstRow || LastRow > 65535 || FirstCol < 0 || LastCol < FirstCol ||
        LastCol > 255 || (FirstRow == LastRow && FirstCol == LastCol))
        return;
    Items.push_back({static_cast<Word>(FirstRow), static_cast<Word>(LastRow), static_cast<Word>(FirstCol),
                     static_cast<Word>(LastCol)});
}

void TRangeValuesList::PreAddNewRange(Integer& FirstRow, Integer& FirstCol, Integer& LastRow,
                                      Integer& LastCol)
{
    if (FirstRow < 0 || LastRow < FirstRow || LastRow > 65535 || FirstCol < 0 || LastCol < FirstCol ||
        LastCol > 255 || (FirstRow == LastRow && FirstCol == LastCol))
        return;
    // Each stored range overlapping the rectangle is folded into it and removed, going from the
    // end so erase moves no range not yet seen. A new 2..4 by 1..1 over a stored 3..6 by 0..2
    // becomes 2..6 by 0..2.
    for (Integer i = Count() - 1; i >= 0; --i) {
        const TExcelRange r = Items[static_cast<size_t>(i)];
        if (r.R1 > LastRow || r.R2 < FirstRow || r.C1 > LastCol || r.C2 < FirstCol)
            continue;
        FirstRow = std::min<Integer>(FirstRow, r.R1);
        LastRow = std::max<Integer>(LastRow, r.R2);
        FirstCol = std::min<Integer>(FirstCol, r.C1);
        LastCol = std::max<Integer>(LastCol, r.C2);
        Items.erase(Items.begin() + i);
    }
}

// ---- TRangeEntry -------------------------------------------------------------------------------

void TRangeEntry::ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos,
                                           Integer aColCount, const TSheetInfo& SheetInfo)
{
    FRangeValuesList.ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount);
}

void TRangeEntry::InsertAndCopyRowsOrCols(Integer First, Integer Last, Integer Dest, Integer aCount,
                                          const TSheetInfo& SheetInfo, bool Columns)
{
    // The destination is first opened by the band's height times aCount, then the copies are
    // placed in it.
    const Integer n = aCount * (Last - First + 1);
    if (Columns)
        ArrangeInsertRowsAndCols(0, 0, Dest, n, SheetInfo);
    else
        ArrangeInsertRowsAndCols(Dest, n, 0, 0, SheetInfo);
    FRangeValuesList.CopyRowsExclusive(First, Last, Dest, aCount, Columns);
}

void TRangeEntry::DeleteRowsOrCols(Integer First, Integer aCount, const TSheetInfo& SheetInfo, bool Columns)
{
    // Ranges inside the deleted band go first, then the rest shift back by aCount; single cells
    // are kept here.
    FRangeValuesList.DeleteRows(First, aCount, Columns, true);
    if (Columns)
        ArrangeInsertRowsAndCols(0, 0, First, -aCount, SheetInfo);
    else
        ArrangeInsertRowsAndCols(First, -aCount, 0, 0, SheetInfo);
}

// ---- TMergedCells ------------------------------------------------------------------------------

void TMergedCells::LoadFromRecord(const TBaseRecord& Rec)
{
    Clear();
    FRangeValuesList.Load(Rec, 0);
}

void TMergedCells::MergeCells(Integer FirstRow, Integer FirstCol, Integer LastRow, Integer LastCol)
{
    FRangeValuesList.AddNewRange(FirstRow, FirstCol, LastRow, LastCol);
}

void TMergedCells::PreMerge(Integer& FirstRow, Integer& FirstCol, Integer& LastRow, Integer& LastCol)
{
    FRangeValuesList.PreAddNewRange(FirstRow, FirstCol, LastRow, LastCol);
}

void TMergedCells::UnMergeCells(Integer FirstRow, Integer FirstCol, Integer LastRow, Integer LastCol)
{
    // Only a range with exactly these bounds is removed; one that merely overlaps stays.
    const TExcelRange area{static_cast<Word>(FirstRow), static_cast<Word>(LastRow),
                           static_cast<Word>(FirstCol), static_cast<Word>(LastCol)};
    std::erase(FRangeValuesList.Items, area);
}

bool TMergedCells::CheckCell(Integer aRow, Integer aCol, TXlsCellRange& CellBounds) const
{
    // Returns the first merge in list order that holds the cell.
    for (Integer i = 0; i < MergedCount(); ++i) {
        const TExcelRange& r = FRangeValuesList.Items[static_cast<size_t>(i)];
        if (aRow >= r.R1 && aRow <= r.R2 && aCol >= r.C1 && aCol <= r.C2) {
            CellBounds = MergedCell(i);
            return true;
        }
    }
    return false;
}

TXlsCellRange TMergedCells::MergedCell(Integer Index) const
{
    const TExcelRange& r = FRangeValuesList.Items.at(static_cast<size_t>(Index));
    return {r.C1, r.R1, r.C2, r.R2};
}

std::unique_ptr<TRangeEntry> TMergedCells::DoCopyTo() const
{
    auto copy = std::make_unique<TMergedCells>();
    copy->FRangeValuesList.Items = FRangeValuesList.Items;
    return copy;
}

void TMergedCells::SaveToStream(TOle2File& DataStream)
{
    const Integer n = MergedCount();
    if (n == 0)
        return;
    // The merges are split over RepeatCountR(n) records, each with its own header and size.
    for (Integer k = 0; k < FRangeValuesList.RepeatCountR(n); ++k) {
        DataStream.WriteHeader(xlr_MERGEDCELLS, static_cast<Word>(FRangeValuesList.RecordSizeR(n, k)));
        FRangeValuesList.SaveToStreamR(DataStream, k);
    }
}

void TMergedCells::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange)
{
    // Only merges wholly inside CellRange are saved; with none, nothing is written.
    const Integer n = FRangeValuesList.CountRangeRecords(CellRange);
    if (n == 0)
        return;
    for (Integer k = 0; k < FRangeValuesList.RepeatCountR(n); ++k) {
        DataStream.WriteHeader(xlr_MERGEDCELLS, static_cast<Word>(FRangeValuesList.RecordSizeR(n, k)));
        FRangeValuesList.SaveToStreamR(DataStream, k, &CellRange);
    }
}

Int64 TMergedCells::TotalSize() const
{
    return MergedCount() == 0 ? 0 : FRangeValuesList.TotalSizeR(MergedCount());
}

Int64 TMergedCells::TotalRangeSize(const TXlsCellRange& CellRange) const
{
    const Integer n = FRangeValuesList.CountRangeRecords(CellRange);
    return n == 0 ? 0 : FRangeValuesList.TotalSizeR(n);
}

void TMergedCells::DeleteRowsOrCols(Integer First, Integer aCount, const TSheetInfo& SheetInfo, bool Columns)
{
    // Unlike TRangeEntry, a one-column merge ending just past the band goes too, and after the
    // shift any merge left as one cell is dropped.
    FRangeValuesList.DeleteRows(First, aCount, Columns, false);
    if (Columns)
        ArrangeInsertRowsAndCols(0, 0, First, -aCount, SheetInfo);
    else
        ArrangeInsertRowsAndCols(First, -aCount, 0, 0, SheetInfo);
    // A merge cut down to one cell is no merge at all.
    std::erase_if(FRangeValuesList.Items, [](const TExcelRange& r) { return r.R1 == r.R2 && r.C1 == r.C2; });
}

// ---- TRangeList --------------------------------------------------------------------------------

void TRangeList::CopyFrom(const TRangeList& Source)
{
    // Appends a copy of each source entry; entries already here stay.
    for (const auto& e : Source.Items)
        Items.push_back(e->DoCopyTo());
}

void TRangeList::ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos,
                                          Integer aColCount, const TSheetInfo& SheetInfo)
{
    for (auto& e : Items)
        e->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

void TRangeList::DeleteRowsOrCols(Integer First, Integer aCount, const TSheetInfo& SheetInfo, bool Columns)
{
    // An entry whose last cells the edit deletes goes with them (a conditional format takes its
    // rules along); one that had no cells before the edit stays as it was read.
    std::erase_if(Items, [&](const std::unique_ptr<TRangeEntry>& e) {
        const bool had = e->Ranges().Count() > 0;
        e->DeleteRowsOrCols(First, aCount, SheetInfo, Columns);
        return had && e->Ranges().Count() == 0;
    });
}

void TRangeList::InsertAndCopyRowsOrCols(Integer First, Integer Last, Integer Dest, Integer aCount,
                                         const TSheetInfo& SheetInfo, bool Columns)
{
    for (auto& e : Items)
        e->InsertAndCopyRowsOrCols(First, Last, Dest, aCount, SheetInfo, Columns);
}

void TRangeList::SaveToStream(TOle2File& DataStream)
{
    for (auto& e : Items)
        e->SaveToStream(DataStream);
}

void TRangeList::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange)
{
    for (auto& e : Items)
        e->SaveRangeToStream(DataStream, CellRange);
}

Int64 TRangeList::TotalSize() const
{
    Int64 size = 0;
    for (const auto& e : Items)
        size += e->TotalSize();
    return size;
}

Int64 TRangeList::TotalRangeSize(const TXlsCellRange& CellRange) const
{
    Int64 size = 0;
    for (const auto& e : Items)
        size += e->TotalRangeSize(CellRange);
    return size;
}
