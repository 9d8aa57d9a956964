/*
 * Keeps a workbook's records in owning lists whose running total of written size must match what
 * saving writes, and specialises them for the cells of one row, a sheet's ROW records and its
 * BOUNDSHEET records. Every add, replace and removal goes through Added and Removed, which move
 * the total and the record's owner link together; a record resized in place reports the change
 * with AdaptSize. Row-and-column lists are sorted by column lazily, on the first Find or save
 * after an Add or Insert. A row list may hold packed cells, and the ROW list may hold rows as raw
 * 16-byte bodies beside null slots; operations that move or rewrite items unpack these into
 * records first.
 */
#include "RudUvud/xlsadapter/BaseRecordLists.h"

#include <algorithm>
#include <cstring>

using namespace zivXlsMessages;

// ---- TBaseRecordList ---------------------------------------------------------------------------

TBaseRecordList::~TBaseRecordList()
{
    // Each held record's owner link is cleared before FList frees the records, so no record is
    // left pointing back at this list while the two are torn down.
    for (auto& r : FList)
        if (r && r->FOwner == this)
            r->FOwner = nullptr;
}

void TBaseRecordList::Added(TBaseRecord* Rec)
{
    // A null item counts for nothing and has no owner; the list still holds its slot.
    if (Rec) {
        FTotalSize += Rec->TotalSize();
        Rec->FOwner = this;
    }
}

void TBaseRecordList::Removed(TBaseRecord* Rec)
{
    // The record's size is taken out while it is still alive; its owner link is dropped only if it
    // still names this list, so a record claimed by another list keeps that link.
    if (Rec) {
        FTotalSize -= Rec->TotalSize();
        if (Rec->FOwner == this)
            Rec->FOwner = nullptr;
    }
}

void TBaseRecordList::SetItems(Integer Index, std::unique_ptr<TBaseRecord> Rec)
{
    // at() throws std::out_of_range for an index outside 0..Count()-1, before anything changes.
    auto& slot = FList.at(static_cast<size_t>(Index));
    Removed(slot.get());
    slot = std::move(Rec);
    Added(slot.get());
}

// The item goes at the end, so its index is the new Count() - 1.
Integer TBaseRecordList::Add(std::unique_ptr<TBaseRecord> Rec)
{
    FList.push_back(std::move(Rec));
    Added(FList.back().get());
    return Count() - 1;
}

void TBaseRecordList::Insert(Integer Index, std::unique_ptr<TBaseRecord> Rec)
{
    // Index may equal Count(), which appends; anything further raises ErrInternal.
    if (Index < 0 || Index > Count())
        XlsError(ErrInternal);
    auto it = FList.insert(FList.begin() + Index, std::move(Rec));
    Added(it->get());
}

void TBaseRecordList::Delete(Integer Index)
{
    // The extracted record is freed when r goes out of scope at the closing brace.
    std::unique_ptr<TBaseRecord> r = Extract(Index);
}

std::unique_ptr<TBaseRecord> TBaseRecordList::Extract(Integer Index)
{
    if (Index < 0 || Index >= Count())
        XlsError(ErrInternal);
    // The record is moved out before the slot is erased, and Removed runs after, so the total
    // drops by its size and the returned record has no owner.
    std::unique_ptr<TBaseRecord> r = std::move(FList[static_cast<size_t>(Index)]);
    FList.erase(FList.begin() + Index);
    Removed(r.get());
    return r;
}

void TBaseRecordList::Clear()
{
    // Links go first because FList.clear() frees the records; the total is reset rather than
    // walked down.
    for (auto& r : FList)
        if (r && r->FOwner == this)
            r->FOwner = nullptr;
    FList.clear();
    FTotalSize = 0;
}

void TBaseRecordList::SaveToStream(TOle2File& DataStream)
{
    // What is written must be what the running total predicted: sheet offsets were placed by it
    // before anything was written. A list standing in for another list writes that list, which
    // its own total counts.
    const Int64 start = DataStream.Get_Position();
    // others counts the bytes written by sub-list records. Example: the stream is at 100, the
    // records write 60 bytes and a sub-list record wrote 20 of them, so 60 - 20 = 40 must equal
    // GetTotalSize().
    Int64 others = 0;
    for (auto& r : FList) {
        if (!r)
            continue;
        const Int64 at = DataStream.Get_Position();
        r->SaveToStream(DataStream);
        if (dynamic_cast<TSubListRecord*>(r.get()))
            others += DataStream.Get_Position() - at;
    }
    if (DataStream.Get_Position() - start - others != GetTotalSize())
        XlsError(ErrInternal);
}

void TBaseRecordList::CopyFrom(const TBaseRecordList* Source)
{
    if (!Source)
        return;
    // Copy first, then append: copying a list into itself takes only the original items.
    std::vector<std::unique_ptr<TBaseRecord>> copies;
    for (const auto& r : Source->FList)
        copies.push_back(r ? r->CopyTo() : nullptr);
    // Add is virtual, so a row-and-column list also marks itself unsorted here.
    for (auto& c : copies)
        Add(std::move(c));
}

Int64 TBaseRecordList::ComputedTotalSize() const
{
    Int64 size = 0;
    for (const auto& r : FList)
        if (r)
            size += r->TotalSize();
    return size;
}

// ---- TBaseRowColRecordList ----------------------------------------------------------------------

Integer TBaseRowColRecordList::Add(std::unique_ptr<TBaseRecord> Rec)
{
    // A new item may break column order, so the next Find or save sorts again.
    FSorted = false;
    return TBaseRecordList::Add(std::move(Rec));
}

void TBaseRowColRecordList::Insert(Integer Index, std::unique_ptr<TBaseRecord> Rec)
{
    FSorted = false;
    TBaseRecordList::Insert(Index, std::move(Rec));
}

void TBaseRowColRecordList::Sort()
{
    // Null items go last. A row loaded from a file is nearly always in order already: a stable
    // sort would leave it as it is, so the check alone does.
    const auto before = [](const auto& a, const auto& b) {
        // A record sorts before a null; two nulls compare equal, so stable_sort keeps their order.
        if (!a || !b)
            return a && !b;
        return static_cast<TBaseRowColRecord*>(a.get())->GetColumn() <
               static_cast<TBaseRowColRecord*>(b.get())->GetColumn();
    };
    // Walking backwards keeps the indices still to visit valid. Example: columns 1,3,3,3 delete
    // index 2, then index 1, leaving 1,3 with the last 3's record.
    if (!std::is_sorted(FList.begin(), FList.end(), before))
        std::stable_sort(FList.begin(), FList.end(), before);
    // A damaged file may give a cell two records: the later one stands, as other readers take
    // it, and the earlier one goes, so that an edit of the cell replaces all the cell had.
    if (OneRecordPerColumn())
        for (Integer i = Count() - 2; i >= 0; --i)
            if (Items(i) && Items(i + 1) && Items(i)->GetColumn() == Items(i + 1)->GetColumn())
                Delete(i);
    FSorted = true;
}

bool TBaseRowColRecordList::Find(Integer aCol, Integer& Index)
{
    if (!FSorted)
        Sort();
    // A lower-bound binary search. Example: columns 2,5,9 give Index 1 and true for aCol 5, and
    // Index 2 and false for aCol 6.
    Integer lo = 0, hi = Count() - 1;
    // Nulls sit at the end after sorting: search only the records.
    while (hi >= 0 && !FList[hi])
        --hi;
    // With no records at all last is -1, so the result is false with Index 0 and Items(lo) is
    // never read.
    const Integer last = hi;
    while (lo <= hi) {
        Integer mid = (lo + hi) / 2;
        if (Items(mid)->GetColumn() < aCol)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    Index = lo;
    return lo <= last && Items(lo)->GetColumn() == aCol;
}

void TBaseRowColRecordList::ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos,
                                                     Integer aColCount, const TSheetInfo& SheetInfo)
{
    // Packed items are arranged first; TRowRecordList's ArrangePacked unpacks, so the loop below
    // then reaches every row as a record.
    if (FPacked)
        ArrangePacked(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i))
            Items(i)->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

void TBaseRowColRecordList::ArrangeCopyRowsAndCols(Integer RowOffset, Integer ColOffset)
{
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i))
            Items(i)->ArrangeCopyRowsAndCols(RowOffset, ColOffset);
}

// All four bounds are inclusive.
bool TBaseRowColRecordList::InRange(const TBaseRowColRecord* R, const TXlsCellRange& Range)
{
    return R->GetRow() >= Range.FirstRow && R->GetRow() <= Range.LastRow &&
           R->GetColumn() >= Range.FirstCol && R->GetColumn() <= Range.LastCol;
}

// Each record is written on its own here, with no joining of runs.
void TBaseRowColRecordList::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange)
{
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i) && InRange(Items(i), CellRange))
            Items(i)->SaveToStream(DataStream);
}

Int64 TBaseRowColRecordList::TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc)
{
    Int64 size = 0;
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i) && InRange(Items(i), CellRange))
            size += Items(i)->FixTotalSize(NeedsRecalc);
    return size;
}

// ---- TCellRecordList ------------------------------------------------------------------------------

Int64 TCellRecordList::SaveAndCalcRange(TOle2File* DataStream, const TXlsCellRange& CellRange,
                                        bool NeedsRecalc)
{
    // A row is written in column order, as a lookup sorts it: a row a damaged file held out of
    // order then saves the same before and after its cells are read.
    if (FPacked) {
        // Packed cells are sorted before writing so that both forms write a row in the same column
        // order.
        SortPacked();
        return Span().Save(DataStream, CellRange);
    }
    if (!FSorted)
        Sort();
    Int64 size = 0;
    // Sorting puts nulls last, so a null first item means the row holds no records and sizes to 0.
    if (Count() == 0 || !Items(0))
        return 0;
    // Every record of the list lies in one row, so the first record's row decides for the whole
    // list.
    Integer row = Items(0)->GetRow();
    if (row < CellRange.FirstRow || row > CellRange.LastRow)
        return 0;
    // A null item or a column outside the range is passed over.
    auto usable = [&](Integer i) {
        return i < Count() && Items(i) && Items(i)->GetColumn() >= CellRange.FirstCol &&
               Items(i)->GetColumn() <= CellRange.LastCol;
    };
    auto next = [&](Integer i) -> TCellRecord* { return i + 1 < Count() ? Items(i + 1) : nullptr; };
    Integer i = 0;
    while (i < Count()) {
        if (!usable(i)) {
            ++i;
            continue;
        }
        TCellRecord* cell = Items(i);
        // A cell that does not join the next one is written and sized as a record of its own.
        if (!cell->CanJoinNext(next(i), CellRange.LastCol)) {
            if (DataStream)
                cell->SaveToStream(*DataStream);
            size += cell->FixTotalSize(NeedsRecalc);
            ++i;
            continue;
        }
        // A run: the first cell, the cells that still join their next, and the one that ends it.
        Integer last = i + 1;
        Int64 runSize = cell->TotalSizeFirst();
        // Example: RK cells in columns 2, 3 and 4 that join give TotalSizeFirst for 2,
        // TotalSizeMid for 3 and TotalSizeLast for 4, written as one record with that summed size,
        // and i moves on past column 4.
        while (Items(last)->CanJoinNext(next(last), CellRange.LastCol)) {
            runSize += Items(last)->TotalSizeMid();
            ++last;
        }
        runSize += Items(last)->TotalSizeLast();
        if (DataStream) {
            cell->SaveFirstMul(*DataStream, static_cast<Word>(runSize));
            for (Integer k = i + 1; k < last; ++k)
                Items(k)->SaveMidMul(*DataStream);
            Items(last)->SaveLastMul(*DataStream);
        }
        size += runSize;
        i = last + 1;
    }
    return size;
}

Int64 TCellRecordList::GetTotalSize() const
{
    // The size is walked, not kept, because runs depend on neighbours; the call may sort the row,
    // hence the const_cast.
    return const_cast<TCellRecordList*>(this)->SaveAndCalcRange(nullptr, XlsWholeSheet, false);
}

void TCellRecordList::SaveToStream(TOle2File& DataStream)
{
    SaveAndCalcRange(&DataStream, XlsWholeSheet, false);
}

void TCellRecordList::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange)
{
    SaveAndCalcRange(&DataStream, CellRange, false);
}

Int64 TCellRecordList::TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc)
{
    return SaveAndCalcRange(nullptr, CellRange, NeedsRecalc);
}

// ---- TRowRecordList -----------------------------------------------------------------------------

namespace {
// Four bytes of record header and 16 of data, the 20 bytes SaveRowRange writes for a packed row.
constexpr Word RowRecordId = 0x0208;
constexpr Int64 PackedRowSize = 4 + 16; // header and data
} // namespace

Integer TRowRecordList::AddRecord(std::unique_ptr<TRowRecord> aRecord)
{
    Integer row = aRecord->GetRow();
    if (HasRow(row))
        XlsError(ErrDupRow);
    // Appending at index Count() needs no padding.
    if (row == Count()) { // rows come in order in most files
        TBaseRecordList::Add(std::move(aRecord));
        return row;
    }
    // For a row past the end the list is padded with nulls; a row below Count() has an empty slot
    // that SetItems fills.
    if (Count() < row)
        FList.resize(static_cast<size_t>(row) + 1); // null items, which count for nothing
    SetItems(row, std::move(aRecord));
    return row;
}

Integer TRowRecordList::AddPacked(const Byte* Data)
{
    // The first data word is the row number.
    const Word row = GetWord(Data, 0);
    if (HasRow(row))
        XlsError(ErrDupRow);
    const size_t at = row;
    if (FBodies.size() <= at)
        FBodies.resize(at + 1); // rows without bytes are not held
    if (FList.size() <= at)
        FList.resize(at + 1);
    TRowBody& body = FBodies[at];
    std::memcpy(body.Bytes, Data, sizeof body.Bytes);
    // Byte 8 marks the body as held; the null FList slot stands for it.
    body.Bytes[8] = 1;
    body.Bytes[9] = 0;
    FPacked = true;
    // A packed row never passes through Added, so its fixed 20 bytes go into the total by hand.
    AdaptSize(PackedRowSize);
    return row;
}

TRowRecord* TRowRecordList::Materialize(Integer aRow)
{
    TRowBody& body = FBodies[static_cast<size_t>(aRow)];
    auto rec =
        std::make_unique<TRowRecord>(RowRecordId, TRecordBody(body.Bytes, body.Bytes + sizeof body.Bytes));
    // The held marker is cleared once the record has been made from the bytes, so IsPacked turns
    // false for this row. The packed size leaves the total here, and the base SetItems then adds
    // the record's own size through Added.
    body.Bytes[8] = 0;
    AdaptSize(-PackedRowSize);
    TBaseRecordList::SetItems(aRow, std::move(rec));
    return static_cast<TRowRecord*>(FList[static_cast<size_t>(aRow)].get());
}

void TRowRecordList::DoUnpack()
{
    for (size_t r = 0; r < FBodies.size(); ++r)
        if (FBodies[r].Held())
            Materialize(static_cast<Integer>(r));
    // Every held row is now a record, so the body array is dropped altogether.
    FBodies = {};
    FPacked = false;
}

Word TRowRecordList::Field(Integer aRow, Integer Offset) const
{
    // Packed bytes are read in place, so reading a field never turns a row into a record.
    if (IsPacked(aRow))
        return GetWord(FBodies[static_cast<size_t>(aRow)].Bytes, Offset);
    if (!HasRow(aRow))
        return 0;
    return GetWord(FList[static_cast<size_t>(aRow)]->Data(), Offset);
}

void TRowRecordList::SetCols(Integer aRow, Word MinCol, Word MaxCol)
{
    // A packed row's size stays 20 bytes, so writing the columns into its bytes leaves the total
    // as it is.
    if (IsPacked(aRow)) {
        Byte* bytes = FBodies[static_cast<size_t>(aRow)].Bytes;
        SetWord(bytes, TRowRecord::MinColAt, MinCol);
        SetWord(bytes, TRowRecord::MaxColAt, MaxCol);
        return;
    }
    TRowRecord* rec = GetItems(aRow);
    rec->SetMinCol(MinCol);
    rec->SetMaxCol(MaxCol);
}

void TRowRecordList::SaveRowRange(TOle2File& DataStream, Integer aRow, Integer FirstCol, Integer LastCol)
{
    if (!IsPacked(aRow)) {
        GetItems(aRow)->SaveRangeToStream(DataStream, FirstCol, LastCol);
        return;
    }
    // As TRowRecord::SaveRangeToStream writes it: the columns clamped to the range.
    Byte bytes[16];
    std::memcpy(bytes, FBodies[static_cast<size_t>(aRow)].Bytes, sizeof bytes);
    // The copy is written with the held marker cleared. Example: MinCol 0 and MaxCol 10 with
    // columns 2..5 write 2 and 6, the upper bound being one past LastCol.
    SetWord(bytes, 8, 0);
    if (GetWord(bytes, TRowRecord::MinColAt) < FirstCol)
        SetWord(bytes, TRowRecord::MinColAt, static_cast<Word>(FirstCol));
    if (GetWord(bytes, TRowRecord::MaxColAt) > LastCol + 1)
        SetWord(bytes, TRowRecord::MaxColAt, static_cast<Word>(LastCol + 1));
    DataStream.WriteHeader(RowRecordId, sizeof bytes);
    DataStream.WriteMem(bytes, sizeof bytes);
}

TRowRecord* TRowRecordList::GetItems(Integer aRow) const
{
    // The missing row's number goes into the message.
    if (!HasRow(aRow))
        XlsError(ErrRowMissing, {static_cast<Int64>(aRow)});
    return Items(aRow);
}

void TRowRecordList::AddRow(Word aRow)
{
    // Kept packed like a loaded row until a caller takes its record.
    if (!HasRow(aRow)) {
        Byte data[16];
        TRowRecord::DefaultData(aRow, data);
        AddPacked(data);
    }
}

Word TRowRecordList::RowHeight(Integer aRow) const
{
    // A row with no record reads a height of 0.
    return Field(aRow, TRowRecord::HeightAt);
}

void TRowRecordList::SetRowHeight(Integer aRow, Word Height)
{
    // Items hands out a record, so setting a height turns a packed row into a record.
    AddRow(static_cast<Word>(aRow));
    Items(aRow)->SetHeight(Height);
    Items(aRow)->ManualHeight();
}

void TRowRecordList::AutoRowHeight(Integer aRow, bool Value)
{
    // A row without a record is left without one.
    if (!HasRow(aRow))
        return;
    if (Value)
        Items(aRow)->AutoHeight();
    else
        Items(aRow)->ManualHeight();
}

bool TRowRecordList::IsAutoRowHeight(Integer aRow) const
{
    // A row with no record reads options of 0, so it counts as auto height.
    return !(GetOptions(aRow) & TRowRecord::ManualHeightBit);
}

void TRowRecordList::CalcGuts(TGutsRecord* Guts) const
{
    Integer level = 0;
    // The low three option bits hold a row's outline level; the deepest level over all rows is
    // kept, read without making records.
    for (Integer i = 0; i < Count(); ++i)
        if (HasRow(i))
            level = std::max<Integer>(level, GetOptions(i) & 7);
    Guts->SetRowLevel(level);
}

Int64 TRowRecordList::TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc)
{
    Int64 size = 0;
    // The last row is clamped to the list, so an empty list sums nothing.
    Integer last = std::min<Integer>(CellRange.LastRow, Count() - 1);
    for (Integer r = std::max<Integer>(CellRange.FirstRow, 0); r <= last; ++r)
        if (IsPacked(r))
            size += PackedRowSize;
        else if (TBaseRowColRecord* rec = TBaseRowColRecordList::Items(r))
            size += rec->FixTotalSize(NeedsRecalc);
    return size;
}

void TRowRecordList::DeleteRows(Word aRow, Word aCount, const TSheetInfo& SheetInfo)
{
    // Unpacking first turns every row into a record and drops the body array, so deleting cannot
    // leave it out of step with FList.
    Unpack();
    // Rows are deleted from the last down so the lower indices stay put. Example: aRow 5, aCount 3
    // deletes 7, 6 and 5; the records after them are then told of a shift of -3. With aRow past
    // the end nothing is deleted.
    Integer last = std::min<Integer>(aRow + aCount, Count()) - 1;
    for (Integer r = last; r >= aRow; --r)
        Delete(r);
    for (Integer r = aRow; r < Count(); ++r)
        if (Items(r))
            Items(r)->ArrangeInsertRowsAndCols(aRow, -static_cast<Integer>(aCount), 0, 0, SheetInfo);
}

void TRowRecordList::InsertAndCopyRows(Word FirstRow, Word LastRow, Word DestRow, Word aCount,
                                       const TSheetInfo& SheetInfo)
{
    if (LastRow < FirstRow)
        return;
    Unpack();
    const Integer block = LastRow - FirstRow + 1;
    // The rows at and after DestRow are shifted before the copies go in, so the copies themselves
    // are not shifted.
    for (Integer r = DestRow; r < Count(); ++r)
        if (Items(r))
            Items(r)->ArrangeInsertRowsAndCols(DestRow, aCount * block, 0, 0, SheetInfo);
    Integer insertAt = DestRow;
    Integer inserted = 0;
    for (Integer k = 0; k < aCount; ++k) {
        for (Integer src = FirstRow; src <= LastRow; ++src) {
            // When the source block lies at or after DestRow, each insertion pushes it down by
            // one. Example: rows 10..11 copied to 5 twice take rows 10 and 12, then 12 and 14.
            Integer place = src + (FirstRow >= DestRow ? inserted : 0);
            std::unique_ptr<TBaseRecord> copy;
            // A source row with no record is copied as a null slot.
            if (place < Count() && Items(place)) {
                copy = Items(place)->CopyTo();
                static_cast<TRowRecord*>(copy.get())->SetRow(static_cast<Word>(insertAt));
            }
            // A destination past the end is reached by padding with nulls.
            while (Count() < insertAt)
                TBaseRecordList::Add(nullptr);
            TBaseRowColRecordList::Insert(insertAt, std::move(copy));
            ++insertAt;
            ++inserted;
        }
    }
}

void TRowRecordList::Reserve(Integer aCount)
{
    TBaseRecordList::Reserve(aCount);
    // Bodies are only resized as packed rows arrive, so reserving here only saves reallocations.
    FBodies.reserve(static_cast<size_t>(std::max<Integer>(aCount, 0)));
}

void TRowRecordList::SetItems(Integer Index, std::unique_ptr<TBaseRecord> Rec)
{
    // A packed row's slot is null, so the base Removed takes nothing out; its 20 bytes are removed
    // here instead.
    if (IsPacked(Index)) {
        FBodies[static_cast<size_t>(Index)].Bytes[8] = 0;
        AdaptSize(-PackedRowSize);
    }
    TBaseRecordList::SetItems(Index, std::move(Rec));
}

void TRowRecordList::Insert(Integer Index, std::unique_ptr<TBaseRecord> Rec)
{
    // The body array is indexed by row and would not move with an inserted item, so the list is
    // unpacked first.
    Unpack();
    TBaseRowColRecordList::Insert(Index, std::move(Rec));
}

void TRowRecordList::Delete(Integer Index)
{
    std::unique_ptr<TBaseRecord> r = Extract(Index);
}

std::unique_ptr<TBaseRecord> TRowRecordList::Extract(Integer Index)
{
    // A packed row becomes a record first, so the base Extract takes the record's size out and the
    // caller gets a real record.
    if (IsPacked(Index))
        Materialize(Index);
    std::unique_ptr<TBaseRecord> r = TBaseRecordList::Extract(Index);
    // The packed rows after it move up with the records.
    if (static_cast<size_t>(Index) < FBodies.size())
        FBodies.erase(FBodies.begin() + Index);
    return r;
}

void TRowRecordList::Clear()
{
    TBaseRecordList::Clear();
    // The base Clear reset the total to 0, which covers the packed rows' 20 bytes each.
    FBodies = {};
    FPacked = false;
}

void TRowRecordList::SaveToStream(TOle2File& DataStream)
{
    // Every row is written as a record, so the base check sees sizes that match the running total.
    Unpack();
    TBaseRowColRecordList::SaveToStream(DataStream);
}

void TRowRecordList::CopyFrom(const TRowRecordList* Source)
{
    if (!Source)
        return;
    // Copy first, then append: copying a list into itself takes only the original items.
    const Integer count = Source->Count();
    std::vector<std::unique_ptr<TBaseRecord>> copies(static_cast<size_t>(count));
    // Packed rows are copied as their bytes; the bodies of unpacked rows stay all-zero, which is
    // not held.
    std::vector<TRowBody> bodies(static_cast<size_t>(count), TRowBody{});
    for (Integer r = 0; r < count; ++r)
        if (Source->IsPacked(r))
            bodies[static_cast<size_t>(r)] = Source->FBodies[static_cast<size_t>(r)];
        else if (const TBaseRecord* rec = Source->TBaseRecordList::Items(r))
            copies[static_cast<size_t>(r)] = rec->CopyTo();
    const size_t base = FList.size();
    for (Integer r = 0; r < count; ++r) {
        const TRowBody& body = bodies[static_cast<size_t>(r)];
        // Rows that are not held are appended as records or nulls through Added.
        if (!body.Held()) {
            TBaseRecordList::Add(std::move(copies[static_cast<size_t>(r)]));
            continue;
        }
        const size_t at = base + static_cast<size_t>(r);
        // A gap before this row is filled with zero bodies, which are not held.
        if (FBodies.size() <= at)
            FBodies.resize(at + 1);
        FList.push_back(nullptr);
        FBodies[at] = body;
        FPacked = true;
        // A packed row bypasses Added, so its size is added by hand.
        AdaptSize(PackedRowSize);
    }
}

Int64 TRowRecordList::ComputedTotalSize() const
{
    // Packed rows have null slots, so the base sum counts only the records; the packed bodies add
    // 20 bytes each.
    Int64 size = TBaseRecordList::ComputedTotalSize();
    for (const TRowBody& body : FBodies)
        if (body.Held())
            size += PackedRowSize;
    return size;
}

// ---- TBoundSheetRecordList -------------------------------------------------------------------------

void TBoundSheetRecordList::SetSheetName(Integer Index, const WideString& Name)
{
    Items(Index)->SetSheetName(Name); // the record reports its new size to this list
}

TXlsSheetVisible TBoundSheetRecordList::GetSheetVisible(Integer Index) const
{
    // Only the low two option bits are read: 1 is hidden, 2 very hidden, and 0 or 3 visible.
    switch (Items(Index)->GetOptionFlags() & 3) {
    case 1:
        return sv_Hidden;
    case 2:
        return sv_VeryHidden;
    default:
        return sv_Visible;
    }
}

void TBoundSheetRecordList::SetSheetVisible(Integer Index, TXlsSheetVisible Value)
{
    Word v = Value == sv_Hidden ? 1 : (Value == sv_VeryHidden ? 2 : 0);
    // The other option bits are kept; only the low two are replaced.
    Items(Index)->SetOptionFlags(static_cast<Word>((Items(Index)->GetOptionFlags() & ~3) | v));
}
