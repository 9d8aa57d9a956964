/*
 * Reads, writes and edits conditional formats: a CONDFMT record (CF count, flag word, enclosing
 * range, ranges) followed by its CF rule records. Loading copies the CONDFMT fields, then pulls
 * the announced number of CF records from the stream. Saving writes one CONDFMT per group of
 * ranges the range list needs, and every CF record follows each of them. Row and column edits move
 * the ranges and keep the enclosing range as their bounding box. They also shift the rules'
 * relative references by as much as the enclosing range's first cell moved, because those
 * references count from that cell.
 */
#include "RudUvud/xlsadapter/XlsCondFormats.h"

#include "RudUvud/xlsadapter/XlsTokenArray.h"

#include <algorithm>
#include <utility>

using namespace zivXlsMessages;

namespace {
// Bounds V to [Min, Max] and narrows it to Word; for example Clamp(70000, 0, 65535) gives 65535.
// When Min is above Max the result is Min.
Word Clamp(Integer V, Integer Min, Integer Max)
{
    return static_cast<Word>(std::max(Min, std::min(V, Max)));
}
} // namespace

TCondFmtRecord::TCondFmtRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // 12 bytes of fixed fields plus the range count word at offset 12.
    if (DataSize() < 14)
        XlsError(ErrWrongExcelRecord, {Int64(aId)});
}

TCFRecord::TCFRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // The two formulas take the last bytes after the 6 fixed ones. For example, DataSize 20 leaves
    // 14 bytes, so formula sizes 10 and 5 (15 in all) are refused.
    if (DataSize() < 6 || Formula1Size() + Formula2Size() > DataSize() - 6)
        XlsError(ErrWrongExcelRecord, {Int64(aId)});
}

void TCFRecord::ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos,
                                         Integer aColCount, const TSheetInfo& SheetInfo, Integer BaseRow,
                                         Integer BaseCol, Integer NewBaseRow, Integer NewBaseCol)
{
    // The offsets count back from the end. For example, DataSize 30, Formula2Size 4 and
    // Formula1Size 8 give start1 18, start2 26 and end2 30.
    const Integer end2 = DataSize(), start2 = end2 - Formula2Size(), start1 = start2 - Formula1Size();
    try {
        // An empty formula (End equal to Start) is skipped.
        for (const auto& [Start, End] : {std::pair{start1, start2}, std::pair{start2, end2}})
            if (End > Start)
                UXlsTokenArray_ArrangeAnchoredTokens(Data(), Start, End, aRowPos, aRowCount, aColPos,
                                                     aColCount, SheetInfo, BaseRow, BaseCol, NewBaseRow,
                                                     NewBaseCol);
    } catch (const ETokenException& e) {
        // Any token the fix-up rejects becomes a format error that carries the token id.
        XlsError(ErrBadCF, {Int64(e.TokenId)});
    }
}

// ---- TCondFmt ----------------------------------------------------------------------------------

void TCondFmt::Clear()
{
    FRangeValuesList.Items.clear();
    FCFs.Clear();
    FFlags = 0;
    FEnclosing = {};
}

void TCondFmt::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecHeader,
                              std::unique_ptr<TBaseRecord> Rec)
{
    Clear();
    const Byte* d = Rec->Data();
    const Integer cfCount = GetWord(d, 0);
    FFlags = GetWord(d, 2);
    FEnclosing = {GetWord(d, 4), GetWord(d, 6), GetWord(d, 8), GetWord(d, 10)};
    // The range count and ranges start right after the 12 bytes of fixed fields.
    FRangeValuesList.Load(*Rec, 12);
    // All the CONDFMT record's fields are copied by now, so it is freed before the CF records are
    // read.
    Rec.reset();
    // Each LoadRecords call reads the record whose header RecHeader holds, with its CONTINUEs, and
    // leaves the next header there; exactly cfCount records are taken.
    for (Integer i = 0; i < cfCount; ++i) {
        std::unique_ptr<TBaseRecord> cf = LoadRecords(DataStream, RecHeader);
        // A record of another kind in the announced count stops the load before it is added.
        if (!dynamic_cast<TCFRecord*>(cf.get()))
            XlsError(ErrInvalidCF);
        FCFs.Add(std::move(cf));
    }
}

std::unique_ptr<TRangeEntry> TCondFmt::DoCopyTo() const
{
    auto copy = std::make_unique<TCondFmt>();
    copy->FRangeValuesList.Items = FRangeValuesList.Items;
    copy->FFlags = FFlags;
    copy->FEnclosing = FEnclosing;
    copy->FCFs.CopyFrom(&FCFs);
    return copy;
}

void TCondFmt::SaveRecords(TOle2File& DataStream, const TXlsCellRange* CellRange)
{
    // n is the number of ranges to write: the ones that touch CellRange, or all of them.
    const Integer n = CellRange ? FRangeValuesList.CountRangeRecords(*CellRange) : FRangeValuesList.Count();
    // A part of the sheet holds only the formats with cells in it; the whole sheet holds every
    // format with rules, one read without cells too (as one CONDFMT with no range).
    if (n == 0 && (CellRange || FCFs.Count() == 0))
        return;
    // One CONDFMT record for each group of ranges the list splits n into. Every group repeats the
    // full set of CF records, so the rules are written once per CONDFMT.
    for (Integer k = 0; k < FRangeValuesList.RepeatCountR(n); ++k) {
        DataStream.WriteHeader(xlr_CONDFMT, static_cast<Word>(FRangeValuesList.RecordSizeR(n, k)));
        // The count written comes from the current CF list, not from the value read.
        DataStream.Write16(static_cast<Word>(FCFs.Count()));
        DataStream.Write16(FFlags);
        DataStream.Write16(FEnclosing.R1);
        DataStream.Write16(FEnclosing.R2);
        DataStream.Write16(FEnclosing.C1);
        DataStream.Write16(FEnclosing.C2);
        FRangeValuesList.SaveToStreamR(DataStream, k, CellRange);
        FCFs.SaveToStream(DataStream);
    }
}

void TCondFmt::SaveToStream(TOle2File& DataStream)
{
    SaveRecords(DataStream, nullptr);
}

void TCondFmt::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange)
{
    SaveRecords(DataStream, &CellRange);
}

Int64 TCondFmt::SizeFor(Integer RangeCount, bool Whole) const
{
    // Follows the skip rule of SaveRecords: a part with no ranges writes nothing, and the whole
    // sheet with no ranges writes only if there are rules.
    if (RangeCount == 0 && (!Whole || FCFs.Count() == 0))
        return 0;
    // The CF block is counted once per CONDFMT record. For example, 2 records and 40 bytes of CF
    // records add 80.
    return FRangeValuesList.TotalSizeR(RangeCount) +
           Int64(FRangeValuesList.RepeatCountR(RangeCount)) * FCFs.ComputedTotalSize();
}

Int64 TCondFmt::TotalSize() const
{
    return SizeFor(FRangeValuesList.Count(), true);
}

Int64 TCondFmt::TotalRangeSize(const TXlsCellRange& CellRange) const
{
    return SizeFor(FRangeValuesList.CountRangeRecords(CellRange), false);
}

void TCondFmt::ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos,
                                        Integer aColCount, const TSheetInfo& SheetInfo)
{
    // Ranges are moved only when the enclosing range reaches the edit position in rows or columns.
    if (FEnclosing.R2 >= aRowPos || FEnclosing.C2 >= aColPos)
        FRangeValuesList.ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount);
    // The formulas' relative references count from the enclosing range's first cell.
    const Integer baseRow = FEnclosing.R1, baseCol = FEnclosing.C1;
    TExcelRange& e = FEnclosing;
    // Example: rows 5..10 with 3 rows inserted at 7 become 5..13, and with 3 inserted at 3 they
    // become 8..13. A deletion of 2 rows at 3 (count -2) gives R1 = Clamp(3, 3, 65535) = 3 and R2
    // = 8; the clamp keeps R1 from falling below the edit position.
    if (e.R2 >= aRowPos) {
        if (e.R1 >= aRowPos)
            e.R1 = Clamp(e.R1 + aRowCount, aRowPos, 65535);
        e.R2 = Clamp(e.R2 + aRowCount, e.R1, 65535);
    }
    if (e.C2 >= aColPos) {
        if (e.C1 >= aColPos)
            e.C1 = Clamp(e.C1 + aColCount, aColPos, 255);
        e.C2 = Clamp(e.C2 + aColCount, e.C1, 255);
    }
    // Each rule gets the old and the new first cell, so its relative references keep naming the
    // same cells.
    for (Integer i = 0; i < FCFs.Count(); ++i)
        if (FCFs.Items(i))
            FCFs.Items(i)->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo,
                                                    baseRow, baseCol, e.R1, e.C1);
}

void TCondFmt::DeleteRowsOrCols(Integer First, Integer aCount, const TSheetInfo& SheetInfo, bool Columns)
{
    // The rules' relative references count from the enclosing range's first cell. They are moved
    // from the first cell that stays, so that from each cell left a rule names what it named (its
    // own cell stays its own cell), where a first cell deleted would have made them #REF!.
    const Integer end = First + aCount;
    // The new first cell is worked out from the ranges as they are before the base class deletes
    // anything.
    bool stays = false;
    Integer r1 = 0, c1 = 0;
    for (const TExcelRange& r : FRangeValuesList.Items) {
        Integer s = Columns ? r.C1 : r.R1;
        const Integer e = Columns ? r.C2 : r.R2;
        // A range that lies wholly inside the deleted span goes away and does not count.
        if (s >= First && e < end)
            continue;
        // A range that starts inside the span now starts at the first line after it. For example,
        // deleting rows 4..6 (end 7) turns a range over rows 5..9 into one that starts at row 7.
        if (s >= First && s < end)
            s = end;
        const Integer row = Columns ? Integer(r.R1) : s, col = Columns ? s : Integer(r.C1);
        // The smallest row and the smallest column over all ranges that stay. These can come from
        // different ranges.
        r1 = stays ? std::min(r1, row) : row;
        c1 = stays ? std::min(c1, col) : col;
        stays = true;
    }
    // When no range stays, the enclosing range is left as it is.
    if (stays) {
        FEnclosing.R1 = static_cast<Word>(r1);
        FEnclosing.C1 = static_cast<Word>(c1);
    }
    TRangeEntry::DeleteRowsOrCols(First, aCount, SheetInfo, Columns);
    const std::vector<TExcelRange>& items = FRangeValuesList.Items;
    // With no ranges left, the enclosing range and the rules stay as they are.
    if (items.empty())
        return;
    // The bounding box of the ranges after the deletion.
    TExcelRange box = items.front();
    for (const TExcelRange& r : items)
        box = {std::min(box.R1, r.R1), std::max(box.R2, r.R2), std::min(box.C1, r.C1),
               std::max(box.C2, r.C2)};
    // The rules' relative references count from the enclosing range's first cell: they keep the
    // cells they name when it moves.
    if (box.R1 != FEnclosing.R1 || box.C1 != FEnclosing.C1)
        for (Integer i = 0; i < FCFs.Count(); ++i)
            if (FCFs.Items(i))
                FCFs.Items(i)->ArrangeInsertRowsAndCols(0x10000, 0, 0x100, 0, SheetInfo, FEnclosing.R1,
                                                        FEnclosing.C1, box.R1, box.C1);
    FEnclosing = box;
}

void TCondFmt::InsertAndCopyRowsOrCols(Integer First, Integer Last, Integer Dest, Integer aCount,
                                       const TSheetInfo& SheetInfo, bool Columns)
{
    // Overlap is tested against the enclosing range before the insertion moves it.
    const Integer es = Columns ? FEnclosing.C1 : FEnclosing.R1, ee = Columns ? FEnclosing.C2 : FEnclosing.R2;
    const bool overlapped = es <= Last && ee >= First;
    // The total number of lines inserted. For example, copying rows 2..4 three times inserts 9.
    const Integer n = aCount * (Last - First + 1);
    if (Columns)
        ArrangeInsertRowsAndCols(0, 0, Dest, n, SheetInfo);
    else
        ArrangeInsertRowsAndCols(Dest, n, 0, 0, SheetInfo);
    // Only a format whose enclosing span meets the source block gets copied ranges.
    if (overlapped)
        CopyRanges(First, Last, Dest, aCount, Columns);
}

// After the shift: the parts of the ranges inside the copied block follow it into each copy, and a
// range that ends (or starts) right at the inserted copies grows over them.
void TCondFmt::CopyRanges(Integer First, Integer Last, Integer Dest, Integer aCount, bool Columns)
{
    // h is the block height, e the number of lines inserted and max the last valid index on this
    // axis.
    const Integer h = Last - First + 1, e = aCount * h, max = Columns ? 255 : 65535;
    Integer f = First, g = Last;
    // A source at or after Dest was pushed down by the insertion. For example, First 10, Last 12,
    // Dest 5 and aCount 2 give e 6, so f is 16 and g is 18.
    if (First >= Dest) {
        f += e;
        g += e;
    }
    // References to the start and end of a range on the axis being copied, so one piece of code
    // serves rows and columns.
    auto span = [Columns](TExcelRange& r) -> std::pair<Word&, Word&> {
        return Columns ? std::pair<Word&, Word&>(r.C1, r.C2) : std::pair<Word&, Word&>(r.R1, r.R2);
    };
    Word& encFirst = Columns ? FEnclosing.C1 : FEnclosing.R1;
    Word& encLast = Columns ? FEnclosing.C2 : FEnclosing.R2;
    auto widen = [&](Integer s, Integer t) {
        encFirst = static_cast<Word>(std::min<Integer>(encFirst, s));
        encLast = static_cast<Word>(std::max<Integer>(encLast, t));
    };
    std::vector<TExcelRange>& items = FRangeValuesList.Items;
    // Only the ranges that were there before are visited; the copies appended below are not copied
    // again.
    const size_t before = items.size();
    for (size_t i = 0; i < before; ++i) {
        auto [s1, t1] = span(items[i]);
        const Integer s = s1, t = t1;
        // Ranges that do not meet the shifted source block are left alone.
        if (s > g || t < f)
            continue;
        if (First < Dest) {
            // A range that reaches Dest or beyond was already stretched over the copies by the
            // insertion.
            if (t > Dest - 1)
                continue;
            // A range that ends right before the copies and covers the block's start grows over
            // them. For example, First 2, Last 4, Dest 5 and aCount 2 (e 6) turn 1..4 into 1..10.
            // If it would pass max, it is left as it is.
            if (t == Dest - 1 && s <= f) {
                if (t + e <= max) {
                    t1 = static_cast<Word>(t + e);
                    widen(s, t + e);
                }
                continue;
            }
        } else {
            // A range that starts before the end of the copies began at or above Dest and was
            // already stretched.
            if (s < Dest + e)
                continue;
            // A range that starts right after the copies and reaches the block's end grows back
            // over them. For example, First and Dest 5, Last 7 and one copy give e 3, and 8..12
            // becomes 5..12.
            if (s == Dest + e && t >= g) {
                s1 = static_cast<Word>(s - e);
                widen(s - e, t);
                continue;
            }
        }
        // Taken by value because push_back below can reallocate items, which would leave s1, t1
        // and items[i] pointing at freed memory.
        const TExcelRange src = items[i];
        auto add = [&](Integer ns, Integer nt) {
            // A copy that would fall outside the sheet or end before it starts is dropped.
            if (ns < 0 || nt > max || nt < ns)
                return;
            TExcelRange copy = src;
            auto [cs, ct] = span(copy);
            cs = static_cast<Word>(ns);
            ct = static_cast<Word>(nt);
            items.push_back(copy);
            widen(ns, nt);
        };
        // A range over the whole block becomes one range over all copies, for example Dest 5 and e
        // 6 give 5..10. A partial range gets one clipped piece per copy: with f 2, g 4, h 3, range
        // 3..6 and Dest 5, the pieces are 6..7 and 9..10.
        if (s <= f && t >= g)
            add(Dest, Dest + e - 1);
        else
            for (Integer k = 0; k < aCount; ++k)
                add(Dest + k * h + (s > f ? s - f : 0), Dest + (k + 1) * h - 1 - (t < g ? g - t : 0));
    }
}
