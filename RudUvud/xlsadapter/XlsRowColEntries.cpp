/*
 * Keeps a worksheet's records indexed by row and, within a row, by column, and carries out row and
 * column edits and sized writes over them. TBaseRowColList owns one record list per row slot, each
 * made by its factory. It shifts, deletes and copies whole rows and columns, renumbering records
 * through ArrangeInsertRowsAndCols. TCellList adds cells held packed outside any row list: LetOut
 * turns a held row into a list when one is asked for, and LetAllOut runs before rows or columns
 * are deleted, inserted or copied, so held cells move with their rows. TCells pairs the cell list
 * with the ROW record list and writes DIMENSIONS, then rows in blocks of 32, while its size
 * members add up the same parts.
 */
#include "RudUvud/xlsadapter/XlsRowColEntries.h"

#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsTokenArray.h"

#include <algorithm>
#include <cstring>

// ---- TBaseRowColList ---------------------------------------------------------------------------

TBaseRowColList::TBaseRowColList(TRowListFactory aFactory) : FFactory(std::move(aFactory)) {}

// Goes through StoredItems, so a held row is first let out into a list, then unpacks it; null only
// for a row out of range or with nothing stored or held.
TBaseRowColRecordList* TBaseRowColList::GetItems(Integer aRow) const
{
    TBaseRowColRecordList* row = StoredItems(aRow);
    if (row)
        row->Unpack();
    return row;
}

// Unlike GetItems this never returns null: StoredRow grows the table and makes the list, asking
// for unpacked room since the list is unpacked at once.
TBaseRowColRecordList* TBaseRowColList::RowList(Integer aRow)
{
    TBaseRowColRecordList* row = StoredRow(aRow, false);
    row->Unpack();
    return row;
}

TBaseRowColRecordList* TBaseRowColList::StoredRow(Integer aRow, bool Packed)
{
    // Rows past the end get null items, so every row up to aRow has a slot.
    if (aRow >= Count())
        FRows.resize(static_cast<size_t>(aRow) + 1);
    auto& slot = FRows[static_cast<size_t>(aRow)];
    // LetOut puts a held row's list into this same slot, leaving it non-null; only a row with
    // nothing held gets a fresh list from the factory.
    if (!slot && !LetOut(aRow)) {
        slot = FFactory();
        const TBaseRowColRecordList* above = aRow > 0 ? FRows[static_cast<size_t>(aRow) - 1].get() : nullptr;
        // Room is reserved only when there is a hint or a listed row above to size from; the first
        // row of a table with no hint starts empty.
        if (FColsHint > 0 || above)
            ReserveRow(*slot, Packed, above);
    }
    return slot.get();
}

void TBaseRowColList::ReserveRow(TBaseRowColRecordList& Row, bool Packed, const TBaseRowColRecordList* Above)
{
    // The base list uses only the hint; TCellList also uses Packed and the row above.
    Row.Reserve(FColsHint);
}

void TBaseRowColList::ReserveFor(const TDimensionsRec& Dim)
{
    // Capped at 65536, so a stated range larger than a sheet reserves no more slots than a sheet
    // can have rows.
    const LongWord rows = std::min<LongWord>(Dim.LastRow, 65536);
    if (rows > FRows.size())
        FRows.reserve(rows);
    // Example: FirstCol 2 and LastCol 40 give 38 columns and a hint of 16; a LastCol not above
    // FirstCol gives 0, so rows start empty.
    const Integer cols = Dim.LastCol > Dim.FirstCol ? Dim.LastCol - Dim.FirstCol : 0;
    FColsHint = std::min<Integer>(cols, 16);
}

void TBaseRowColList::SetItems(Integer aRow, std::unique_ptr<TBaseRowColRecordList> List)
{
    if (aRow >= Count())
        FRows.resize(static_cast<size_t>(aRow) + 1);
    else
        LetOut(aRow); // and then dropped with the list it gets
    // Whatever the slot held, a list or the list just let out, is destroyed as the unique_ptr is
    // replaced.
    FRows[static_cast<size_t>(aRow)] = std::move(List);
}

void TBaseRowColList::AddRecord(std::unique_ptr<TBaseRowColRecord> Rec, Integer aRow)
{
    // The row is created if missing and unpacked, so Rec joins records rather than packed cells.
    RowList(aRow)->Add(std::move(Rec));
}

TBaseRowColRecord* TBaseRowColList::Find(Integer aRow, Integer aCol) const
{
    TBaseRowColRecordList* row = GetItems(aRow);
    Integer index;
    // Null both when the row has no list and when the column is not in it.
    if (!row || !row->Find(aCol, index))
        return nullptr;
    return row->Items(index);
}

void TBaseRowColList::CopyFrom(const TBaseRowColList& Source)
{
    // Only FRows is walked below, so Source's held rows must be lists first; this changes only how
    // Source stores its cells, hence the cast.
    const_cast<TBaseRowColList&>(Source).LetAllOut();
    for (const auto& row : Source.FRows) {
        // An empty slot stays empty in the copy, so the copy keeps Source's gaps.
        if (!row) {
            FRows.emplace_back();
            continue;
        }
        auto copy = FFactory();
        // The factory makes a list of this table's row type; CopyItemsFrom fills it from Source's
        // row.
        copy->CopyItemsFrom(*row);
        FRows.push_back(std::move(copy));
    }
}

bool TBaseRowColList::IsFormula(const TBaseRecord* Rec)
{
    // A dynamic_cast, so any record type derived from TFormulaRecord counts.
    return dynamic_cast<const TFormulaRecord*>(Rec) != nullptr;
}

void TBaseRowColList::ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos,
                                               Integer aColCount, const TSheetInfo& SheetInfo)
{
    // Rows without lists are skipped; held cells are not touched here, which is why the editing
    // members let them out first.
    for (auto& row : FRows)
        if (row)
            row->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

void TBaseRowColList::DeleteRows(Word aRow, Word aCount, const TSheetInfo& SheetInfo)
{
    // Held cells are looked up by row number and would not move with the vector erase, so they
    // become lists first.
    LetAllOut();
    if (aRow < Count()) {
        const size_t first = aRow;
        // Clipped to the table: deleting 10 rows from row 95 of a 100-slot table erases slots 95
        // to 99.
        const size_t last = std::min<size_t>(FRows.size(), first + aCount);
        FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(first),
                    FRows.begin() + static_cast<std::ptrdiff_t>(last));
    }
    // Runs even when nothing was erased, so records past the band still get their row numbers and
    // references moved up by aCount.
    ArrangeInsertRowsAndCols(aRow, -static_cast<Integer>(aCount), 0, 0, SheetInfo);
}

void TBaseRowColList::DeleteCols(Word aCol, Word aCount, const TSheetInfo& SheetInfo)
{
    LetAllOut();
    for (auto& row : FRows) {
        if (!row)
            continue;
        // Unpacked so that packed cells in the band are items Delete can remove.
        row->Unpack();
        // Every record in the band goes, a damaged file's second record of a column among them:
        // one left would be moved off the sheet's left edge.
        for (Integer i = row->Count() - 1; i >= 0; --i)
            if (const auto* r = row->Items(i); r && r->GetColumn() >= aCol && r->GetColumn() < aCol + aCount)
                row->Delete(i);
    }
    // Records right of the band then move left by aCount, with their references.
    ArrangeInsertRowsAndCols(0, 0, aCol, -static_cast<Integer>(aCount), SheetInfo);
}

void TBaseRowColList::InsertAndCopyRows(Word FirstRow, Word LastRow, Word DestRow, Word aCount,
                                        const TSheetInfo& SheetInfo, bool OnlyFormulas)
{
    // A reversed band copies nothing and shifts nothing.
    if (LastRow < FirstRow)
        return;
    LetAllOut();
    const Integer block = LastRow - FirstRow + 1;
    // Room first: records at or below DestRow get row numbers aCount*block higher before any copy
    // is made. Example: rows 5..6 copied twice to row 2 move everything from row 2 down by 4.
    ArrangeInsertRowsAndCols(DestRow, aCount * block, 0, 0, SheetInfo);
    Integer position = DestRow;
    Integer shift = 0;
    for (Integer k = 0; k < aCount; ++k)
        for (Integer r = FirstRow; r <= LastRow; ++r) {
            // Each target row gets a list, empty when the source row has none, so a slot is still
            // inserted and later rows keep their new numbers.
            auto list = FFactory();
            // The source is read at r + shift, because when the source lies at or below DestRow
            // each insert pushes it one slot down. Example: rows 5..6 once to row 2: row 5 is read
            // from slot 5 and inserted at 2, then row 6 is read from slot 7.
            if (TBaseRowColRecordList* source = GetItems(r + shift)) {
                for (Integer i = 0; i < source->Count(); ++i) {
                    TBaseRowColRecord* rec = source->Items(i);
                    if (rec && (!OnlyFormulas || IsFormula(rec)))
                        list->Add(rec->CopyTo());
                }
                for (Integer i = 0; i < list->Count(); ++i)
                    if (TBaseRowColRecord* rec = list->Items(i))
                        rec->ArrangeCopyRowsAndCols(position - rec->GetRow(), 0);
            }
            // A target past the end first gets null slots up to it, so the insert position is
            // valid.
            if (Count() < position)
                FRows.resize(static_cast<size_t>(position));
            FRows.insert(FRows.begin() + position, std::move(list));
            ++position;
            if (FirstRow >= DestRow)
                ++shift;
        }
}

void TBaseRowColList::InsertAndCopyCols(Word FirstCol, Word LastCol, Word DestCol, Word aCount,
                                        const TSheetInfo& SheetInfo, bool OnlyFormulas)
{
    if (LastCol < FirstCol)
        return;
    LetAllOut();
    const Integer block = LastCol - FirstCol + 1;
    // Records at or right of DestCol move right by aCount*block before any copy is made.
    ArrangeInsertRowsAndCols(0, 0, DestCol, aCount * block, SheetInfo);
    // After that shift a source band at or right of DestCol sits aCount*block columns further
    // right. Example: columns 5..6 copied once to column 2 are read at 7 and 8.
    const Integer sourceOffset = FirstCol < DestCol ? 0 : aCount * block;
    Integer target = DestCol;
    for (Integer k = 0; k < aCount; ++k)
        for (Integer c = FirstCol; c <= LastCol; ++c, ++target)
            for (auto& row : FRows) {
                if (!row)
                    continue;
                row->Unpack();
                Integer index;
                // A row with nothing in the source column is left as it is.
                if (!row->Find(c + sourceOffset, index))
                    continue;
                TBaseRowColRecord* rec = row->Items(index);
                if (OnlyFormulas && !IsFormula(rec))
                    continue;
                std::unique_ptr<TBaseRecord> copy = rec->CopyTo();
                auto* cell = static_cast<TBaseRowColRecord*>(copy.get());
                // The copy's column becomes target whatever its own number was; its row is
                // unchanged.
                cell->ArrangeCopyRowsAndCols(0, target - cell->GetColumn());
                // Find's result is ignored; the index it leaves for target is used as the place to
                // insert the copy.
                row->Find(target, index);
                row->Insert(index, std::move(copy));
            }
}

void TBaseRowColList::SaveToStream(TOle2File& DataStream)
{
    // Row order is kept: a slot without a list writes whatever the held cells hold for the row,
    // which for the base table is nothing.
    for (Integer r = 0; r < Count(); ++r)
        if (TBaseRowColRecordList* row = FRows[static_cast<size_t>(r)].get())
            row->SaveToStream(DataStream);
        else
            SaveHeld(&DataStream, r, XlsWholeSheet);
}

void TBaseRowColList::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange)
{
    // Clipped to the table's slots and to row 0; an empty table writes nothing.
    const Integer last = std::min(CellRange.LastRow, Count() - 1);
    for (Integer r = std::max(CellRange.FirstRow, 0); r <= last; ++r)
        if (TBaseRowColRecordList* row = FRows[static_cast<size_t>(r)].get())
            row->SaveRangeToStream(DataStream, CellRange);
        else
            SaveHeld(&DataStream, r, CellRange);
}

Int64 TBaseRowColList::TotalSize() const
{
    // Walks the same rows and sources as SaveToStream, with SaveHeld given no stream so it only
    // sizes.
    Int64 size = 0;
    for (Integer r = 0; r < Count(); ++r)
        if (const TBaseRowColRecordList* row = FRows[static_cast<size_t>(r)].get())
            size += row->GetTotalSize();
        else
            size += SaveHeld(nullptr, r, XlsWholeSheet);
    return size;
}

Int64 TBaseRowColList::TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc) const
{
    Int64 size = 0;
    // Clipped as in SaveRangeToStream, so the size matches what that writes.
    const Integer last = std::min(CellRange.LastRow, Count() - 1);
    for (Integer r = std::max(CellRange.FirstRow, 0); r <= last; ++r)
        if (TBaseRowColRecordList* row = FRows[static_cast<size_t>(r)].get())
            size += row->TotalRangeSize(CellRange, NeedsRecalc);
        else
            size += SaveHeld(nullptr, r, CellRange);
    return size;
}

// ---- TCellList ---------------------------------------------------------------------------------

TCellList::TCellList() : TBaseRowColList([] { return std::make_unique<TCellRecordList>(); }) {}

void TCellList::ReserveRow(TBaseRowColRecordList& Row, bool Packed, const TBaseRowColRecordList* Above)
{
    // Rows of a large sheet are mostly alike: a row gets the room the row above took, so that
    // its cells go in without growing it (and what is reserved is what the row above really holds).
    Integer hint = FColsHint;
    // Example: a hint of 16 and a row above holding 40 cells reserve 40; a row above holding more
    // than 256 cells still reserves at most 256.
    if (Above)
        hint = std::max(hint, std::min<Integer>(static_cast<const TCellRecordList*>(Above)->CellCount(),
                                                XlsWholeSheet.LastCol + 1));
    // A row made for packed cells reserves packed room, any other row room for records.
    if (Packed)
        static_cast<TCellRecordList&>(Row).ReservePacked(hint);
    else
        Row.Reserve(hint);
}

void TCellList::ReserveFor(const TDimensionsRec& Dim)
{
    TBaseRowColList::ReserveFor(Dim);
    const LongWord rows = std::min<LongWord>(Dim.LastRow, 65536);
    // Held cells get the same capped row count but the uncapped column width; only the row lists'
    // hint is capped at 16.
    FHeld.Reserve(static_cast<Integer>(rows), Dim.LastCol > Dim.FirstCol ? Dim.LastCol - Dim.FirstCol : 0);
}

TBaseRowColRecordList* TCellList::LetOut(Integer aRow)
{
    // Null for a row with nothing held; the slot stays as it was.
    if (!FHeld.Holds(aRow))
        return nullptr;
    auto list = std::make_unique<TCellRecordList>();
    FHeld.MoveOut(aRow, *list);
    // aRow must already be within Count: the slot is indexed without growing FRows.
    auto& slot = FRows[static_cast<size_t>(aRow)];
    slot = std::move(list);
    return slot.get();
}

void TCellList::LetAllOut()
{
    // Stops as soon as nothing is held, so a table with no held cells costs one check.
    for (Integer r = 0; r < Count() && !FHeld.Empty(); ++r)
        LetOut(r);
}

Int64 TCellList::SaveHeld(TOle2File* DataStream, Integer aRow, const TXlsCellRange& CellRange) const
{
    // In column order, as a lookup sorts the row (see TCellRecordList::SaveAndCalcRange).
    return FHeld.Holds(aRow) ? const_cast<THeldCells&>(FHeld).SortedSpan(aRow).Save(DataStream, CellRange)
                             : 0;
}

TPackedSpan TCellList::ListedPackedRow(Integer aRow, bool& Found)
{
    TCellRecordList* row = ListOf(aRow);
    // A row of records, or no row, gives Found false and an empty span.
    Found = row && row->Packed();
    return Found ? row->SortedSpan() : TPackedSpan{};
}

bool TCellList::CanPackAt(Integer aRow, Integer aCol)
{
    // For a held row, a negative Find means the column is free.
    if (FHeld.Holds(aRow))
        return FHeld.SortedSpan(aRow).Find(aCol) < 0;
    TCellRecordList* row = ListOf(aRow);
    // A listed row takes a packed cell only when it is packed and lacks the column, or when it is
    // empty; a row with neither list nor held cells always can.
    return !row || (row->Packed() ? !row->HasPacked(aCol) : row->Count() == 0);
}

bool TCellList::PackPlain(Word aRow, const TPlainCell& Cell, TSST* SST)
{
    if (Holding(aRow)) {
        // Gives the row a null slot within Count before the held cells take it, as LetOut later
        // indexes that slot.
        Extend(aRow);
        if (FHeld.Append(aRow, Cell, SST, false))
            return true;
    }
    // When the held cells refuse the cell, it goes to the row's own list, made packed if missing.
    return PackingRow(aRow)->PackPlain(aRow, Cell, SST);
}

Integer TCellList::ColumnAt(Integer aRow, Integer Index)
{
    if (FHeld.Holds(aRow)) {
        const TPackedSpan span = FHeld.SortedSpan(aRow);
        // -1 for an index outside the sorted span or for a row with no list.
        return Index >= 0 && static_cast<size_t>(Index) < span.Count ? span.Cells[Index].Col : -1;
    }
    TCellRecordList* row = ListOf(aRow);
    return row ? row->ColumnAt(Index) : -1;
}

bool TCellList::FindColumn(Integer aRow, Integer aCol, Integer& Index)
{
    if (FHeld.Holds(aRow)) {
        const TPackedSpan span = FHeld.SortedSpan(aRow);
        // Index is where aCol is or would go in the sorted span; true only on an exact column
        // match.
        Index = span.LowerBound(aCol);
        return static_cast<size_t>(Index) < span.Count && span.Cells[Index].Col == aCol;
    }
    TCellRecordList* row = ListOf(aRow);
    // With no list Index is 0, the place a first cell would go.
    Index = 0;
    return row && row->FindColumn(aCol, Index);
}

bool TCellList::ColumnSpan(Integer aRow, Integer& First, Integer& Last)
{
    if (FHeld.Holds(aRow)) {
        const TPackedSpan span = FHeld.SortedSpan(aRow);
        // First and last come from the two ends of the column-sorted span.
        First = span.Cells[0].Col;
        Last = span.Cells[span.Count - 1].Col;
        return true;
    }
    TCellRecordList* row = ListOf(aRow);
    return row && row->ColumnSpan(First, Last);
}

void TCellList::SaveRow(TOle2File& DataStream, Integer aRow, const TXlsCellRange& CellRange)
{
    // A listed row writes itself; any other row writes whatever is held for it, which may be
    // nothing.
    if (TCellRecordList* row = ListOf(aRow))
        row->SaveRangeToStream(DataStream, CellRange);
    else
        SaveHeld(&DataStream, aRow, CellRange);
}

void TCellList::AddCell(std::unique_ptr<TCellRecord> Cell, Integer aRow)
{
    // Only a cell whose own row is aRow and that PlainOf turns into a plain value can go to the
    // held cells; the rest go to the row's list.
    if (Holding(aRow) && Cell->GetRow() == aRow) {
        TPlainCell plain;
        TSST* sst;
        if (TCellRecordList::PlainOf(*Cell, plain, sst)) {
            Extend(aRow);
            if (FHeld.Append(aRow, plain, sst, true))
                return;
        }
    }
    TCellRecordList* row = PackingRow(aRow);
    // A cell the list cannot keep packed is stored as its record.
    if (!row->TryPack(*Cell))
        row->Add(std::move(Cell));
}

void TCellList::AddPlain(Word aId, const Byte* Data, TSST* SST)
{
    // The row is the first word of the record data.
    const Word row = GetWord(Data, 0);
    if (Holding(row)) {
        const TPlainCell cell = TCellRecordList::PlainFromFile(aId, Data, SST);
        Extend(row);
        if (FHeld.Append(row, cell, SST, true))
            return;
    }
    // Reached when the row has a list or the held cells refuse the cell.
    PackingRow(row)->AddPlain(aId, Data, SST);
}

bool TCellList::AddRun(Word aRow, Word aId, Word aFirst, const Byte* Items, Integer aCount)
{
    Extend(aRow); // the row is there even when the run adds nothing, as a list of its own would be
    if (Holding(aRow) && FHeld.AppendRun(aRow, aId, aFirst, Items, aCount))
        return true;
    return PackingRow(aRow)->AddPackedRun(aRow, aId, aFirst, Items, aCount);
}

void TCellList::InsertAndCopyCols(Word FirstCol, Word LastCol, Word DestCol, Word aCount,
                                  const TSheetInfo& SheetInfo, bool OnlyFormulas)
{
    TBaseRowColList::InsertAndCopyCols(FirstCol, LastCol, DestCol, aCount, SheetInfo, OnlyFormulas);
    // Column information is copied only for a real copy: a positive count and a non-reversed band.
    if (ColInfo && aCount > 0 && LastCol >= FirstCol) {
        // The same offset the base member reads sources with, since ArrangeInsertRowsAndCols,
        // called from it, has already shifted the column information too. Example: columns 5..6
        // copied once to 2 are read at 7..8.
        const Integer offset = FirstCol < DestCol ? 0 : aCount * (LastCol - FirstCol + 1);
        ColInfo->CopyCols(FirstCol + offset, LastCol + offset, SheetInfo, aCount, DestCol);
    }
}

void TCellList::ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos,
                                         Integer aColCount, const TSheetInfo& SheetInfo)
{
    // Held cells have no references to move: they move only with their own sheet's rows and
    // columns, as their lists.
    if (SheetInfo.InsSheet >= 0 && SheetInfo.InsSheet == SheetInfo.FormulaSheet)
        LetAllOut();
    // Otherwise held cells stay held, as the base loop visits only lists.
    TBaseRowColList::ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
    if (ColInfo && aColCount > 0)
        ColInfo->ArrangeInsertCols(aColPos, aColCount, SheetInfo);
}

void TCellList::FixFormulaTokens(TFormulaRecord* Formula, TShrFmlaRecordList* ShrFmlas)
{
    LongWord key;
    Integer index;
    // Nothing changes without a shared formula list, for a formula that points at no shared one,
    // or for a key not found.
    if (!ShrFmlas || !Formula->IsExp(key) || !ShrFmlas->Find(key, index))
        return;
    const TShrFmlaRecord* shared = ShrFmlas->Items(index);
    // The formula's size may change here; FixFormulas passes the change to its row.
    Formula->MixShared(shared->Data(), shared->DataSize());
}

void TCellList::FixFormulas(TShrFmlaRecordList* ShrFmlas)
{
    for (auto& row : FRows) {
        if (!row)
            continue;
        for (Integer i = 0; i < row->Count(); ++i) {
            TBaseRecord* rec = row->Items(i);
            // Plain value cells are skipped by id before the dynamic_cast.
            if (IsPlainValueCellId(rec->Id()))
                continue;
            if (auto* f = dynamic_cast<TFormulaRecord*>(rec)) {
                const Int64 before = f->TotalSize();
                FixFormulaTokens(f, ShrFmlas);
                // The row is told how much the formula grew or shrank, so its size total keeps
                // agreeing with what is written.
                row->AdaptSize(f->TotalSize() - before);
            }
        }
    }
}

void TCellList::ArrangeInsertSheet(const TSheetInfo& SheetInfo)
{
    for (auto& row : FRows) {
        if (!row)
            continue;
        for (Integer i = 0; i < row->Count(); ++i)
            if (auto* f = dynamic_cast<TFormulaRecord*>(row->Items(i))) {
                try {
                    // The formula's tokens begin at byte 22 of its data and run TokenSize bytes;
                    // an attached array's begin at byte 14, their length being the word at byte
                    // 12.
                    UXlsTokenArray_ArrangeInsertSheets(f->Data(), 22, 22 + f->TokenSize(), SheetInfo);
                    // An array formula's own tokens too: they name the copy's names as its cell's do.
                    if (TArrayRecord* a = f->AttachedArray())
                        UXlsTokenArray_ArrangeInsertSheets(a->Data(), 14, 14 + GetWord(a->Data(), 12),
                                                           SheetInfo);
                } catch (const ETokenException& e) {
                    // Reported with the cell's 1-based row and column and the token's id.
                    XlsError(zivXlsMessages::ErrBadFormula,
                             {Int64(f->GetRow() + 1), Int64(f->GetColumn() + 1), Int64(e.TokenId)});
                }
            }
    }
}

std::vector<TXlsCellRange> TCellList::AnchoredRanges(bool Arrays, bool Tables) const
{
    std::vector<TXlsCellRange> ranges;
    for (const auto& row : FRows) {
        if (!row)
            continue;
        for (Integer i = 0; i < row->Count(); ++i) {
            TBaseRecord* rec = row->Items(i);
            if (IsPlainValueCellId(rec->Id()))
                continue;
            const auto* f = dynamic_cast<TFormulaRecord*>(rec);
            // A cell counts when its kind is asked for and AnchoredRange gives its range; a cell
            // that only points at an anchor adds nothing here.
            TXlsCellRange r;
            if (f && ((Arrays && f->AttachedArray()) || (Tables && f->AttachedTable())) &&
                f->AnchoredRange(r))
                ranges.push_back(r);
        }
    }
    return ranges;
}

std::vector<TCellList::TTableExtent> TCellList::Tables() const
{
    std::vector<TTableExtent> tables;
    for (const auto& row : FRows) {
        if (!row)
            continue;
        for (Integer i = 0; i < row->Count(); ++i) {
            TBaseRecord* rec = row->Items(i);
            if (IsPlainValueCellId(rec->Id()))
                continue;
            const auto* f = dynamic_cast<TFormulaRecord*>(rec);
            const TTableRecord* t = f ? f->AttachedTable() : nullptr;
            TTableExtent e;
            // A table without an anchored range is left out entirely, inputs and all.
            if (!t || !f->AnchoredRange(e.Range))
                continue;
            for (Integer p : {8, 12}) {
                // Each input is a row word followed by a column byte, at offsets 8 and 12 of the
                // table data; row 0xFFFF or column 255 marks it absent, and a present one becomes
                // a one-cell range.
                const Integer r = GetWord(t->Data(), p), c = t->Data()[p + 2];
                if (r != 0xFFFF && c != 255)
                    e.Inputs.push_back({c, r, c, r});
            }
            tables.push_back(std::move(e));
        }
    }
    return tables;
}

bool TCellList::BlockAt(Integer aRow, Integer aCol, TXlsCellRange& Range) const
{
    // Only a formula cell can belong to a block.
    const auto* f = dynamic_cast<const TFormulaRecord*>(FindCell(aRow, aCol));
    if (!f)
        return false;
    // A cell that anchors a block answers with that block.
    if (f->AnchoredRange(Range))
        return true;
    LongWord key;
    if (!f->PointsAtAnchor(key))
        return false;
    // The key's low 16 bits are the anchor's row and the bits above its column: key 0x00030005 is
    // row 5, column 3.
    const auto* anchor = dynamic_cast<const TFormulaRecord*>(FindCell(key & 0xFFFF, key >> 16));
    // An anchor that is missing, not a formula, the cell itself, or without a range of its own
    // gives false.
    if (!anchor || anchor == f || !anchor->AnchoredRange(Range))
        return false;
    // A damaged range that leaves out a cell pointing into it still holds that cell.
    Range.FirstRow = std::min(Range.FirstRow, aRow);
    Range.LastRow = std::max(Range.LastRow, aRow);
    Range.FirstCol = std::min(Range.FirstCol, aCol);
    Range.LastCol = std::max(Range.LastCol, aCol);
    return true;
}

void TCellList::ForEachFormula(const std::function<void(const TFormulaRecord&)>& Fn) const
{
    for (const auto& row : FRows) {
        if (!row)
            continue;
        for (Integer i = 0; i < row->Count(); ++i) {
            TBaseRecord* rec = row->Items(i);
            if (IsPlainValueCellId(rec->Id()))
                continue;
            if (const auto* f = dynamic_cast<const TFormulaRecord*>(rec))
                Fn(*f);
        }
    }
}

bool TCellList::ClearStaleResults(const std::function<bool(const TFormulaRecord&)>& Stale)
{
    bool any = false;
    for (auto& row : FRows) {
        if (!row)
            continue;
        for (Integer i = 0; i < row->Count(); ++i) {
            TBaseRecord* rec = row->Items(i);
            if (IsPlainValueCellId(rec->Id()))
                continue;
            if (auto* f = dynamic_cast<TFormulaRecord*>(rec); f && Stale(*f)) {
                // The loop goes on after a match, so every stale formula is cleared.
                f->ClearResult();
                any = true;
            }
        }
    }
    return any;
}

Int64 TCellList::FixTotalSize(bool NeedsRecalc)
{
    // Sizes the whole sheet, with NeedsRecalc passed to every listed row.
    return TotalRangeSize(XlsWholeSheet, NeedsRecalc);
}

// ---- TCells ------------------------------------------------------------------------------------

TCells::TCells(TColInfoList* ColInfo)
{
    // The cell list shifts and copies this column information with column edits.
    FCellList.ColInfo = ColInfo;
}

void TCells::Clear()
{
    FRowList.Clear();
    FCellList.Clear();
}

void TCells::CopyFrom(const TCells& Source)
{
    // Both parts append deep copies of Source's.
    FRowList.CopyFrom(&Source.FRowList);
    FCellList.CopyFrom(Source.FCellList);
}

void TCells::AddCell(std::unique_ptr<TCellRecord> Cell, Integer aRow)
{
    if (Cell->GetColumn() > XlsWholeSheet.LastCol)
        return;
    FCellList.AddCell(std::move(Cell), aRow);
}

void TCells::AddPlainCell(Word aId, const Byte* Data, TSST* SST)
{
    // The column is the word at byte 2 of the record data.
    if (GetWord(Data, 2) > XlsWholeSheet.LastCol)
        return; // before its shared string is looked at, let alone referenced
    FCellList.AddPlain(aId, Data, SST);
}

void TCells::AddMultipleCells(TMultipleValueRecord& Rec)
{
    // Runs go through AddRun so their cells are not made into records one by one; any other
    // multiple-value record is split into cells, each added at its own row.
    if (Rec.Id() == xlr_MULRK || Rec.Id() == xlr_MULBLANK) {
        AddRun(Rec.Id(), Rec.Data(), Rec.DataSize());
        return;
    }
    while (!Rec.Eof()) {
        std::unique_ptr<TCellRecord> cell = Rec.ExtractOneRecord();
        const Integer row = cell->GetRow();
        AddCell(std::move(cell), row);
    }
}

void TCells::AddRun(Word aId, const Byte* Data, Word Size)
{
    // The cells go in as the single RK or BLANK records the run stands for, without a record
    // object made for each. The last column at the end of the run is not read: the run's length
    // says where it ends.
    if (Size < 6)
        XlsError(zivXlsMessages::ErrWrongExcelRecord, {static_cast<Int64>(aId)});
    const bool rk = aId == xlr_MULRK;
    const Word row = GetWord(Data, 0), first = GetWord(Data, 2);
    if (first > XlsWholeSheet.LastCol)
        return; // not even an empty row list, which would be saved with a ROW record of its own
    const Integer each = rk ? 6 : 2;
    // Items are 6 bytes for RK and 2 for BLANK, after the 4-byte row and first column and before
    // the trailing column word, and the run is cut at column 255. Example: a 24-byte MULRK holds
    // (24 - 5) / 6 = 3 items; starting at column 254 only 2 are kept.
    const Integer count =
        std::min<Integer>((Size - 4 - 1) / each, XlsWholeSheet.LastCol + 1 - static_cast<Integer>(first));
    // Packed when the cell list takes the whole run; otherwise each item goes in through AddPlain
    // as a single cell's data.
    if (FCellList.AddRun(row, rk ? xlr_RK : xlr_BLANK, first, Data + 4, count))
        return;
    // Room for a row word, a column word and one item of at most 6 bytes.
    Byte body[10];
    SetWord(body, 0, row);
    // The column is counted wide: a run that starts near the top of the column word must not wrap
    // round into the sheet's first columns.
    for (Integer pos = 0; each * pos + 4 + each < Size && first + pos <= XlsWholeSheet.LastCol; ++pos) {
        // The loop bound stops before the trailing column word: for a 24-byte MULRK pos runs 0 to
        // 2. No shared string table is passed, as RK and BLANK cells hold no string.
        SetWord(body, 2, static_cast<Word>(first + pos));
        std::memcpy(body + 4, Data + 4 + each * pos, static_cast<size_t>(each));
        FCellList.AddPlain(rk ? xlr_RK : xlr_BLANK, body, nullptr);
    }
}

void TCells::AddRow(std::unique_ptr<TRowRecord> Rec)
{
    // Only the row list changes; cells are not touched.
    FRowList.AddRecord(std::move(Rec));
}

void TCells::DeleteRows(Word aRow, Word aCount, const TSheetInfo& SheetInfo)
{
    // ROW records and cells are removed and renumbered alike, ROW records first.
    FRowList.DeleteRows(aRow, aCount, SheetInfo);
    FCellList.DeleteRows(aRow, aCount, SheetInfo);
}

void TCells::DeleteCols(Word aCol, Word aCount, const TSheetInfo& SheetInfo)
{
    // Only cells lose columns; ArrangeCols then recomputes every ROW record's column bounds from
    // what is left.
    FCellList.DeleteCols(aCol, aCount, SheetInfo);
    ArrangeCols();
}

void TCells::InsertAndCopyRows(Word FirstRow, Word LastRow, Word DestRow, Word aCount,
                               const TSheetInfo& SheetInfo, bool OnlyFormulas)
{
    // ROW records are copied whole; OnlyFormulas limits only the cell copy.
    FRowList.InsertAndCopyRows(FirstRow, LastRow, DestRow, aCount, SheetInfo);
    FCellList.InsertAndCopyRows(FirstRow, LastRow, DestRow, aCount, SheetInfo, OnlyFormulas);
}

void TCells::InsertAndCopyCols(Word FirstCol, Word LastCol, Word DestCol, Word aCount,
                               const TSheetInfo& SheetInfo, bool OnlyFormulas)
{
    // Only cells are copied; ROW records then get their column bounds recomputed.
    FCellList.InsertAndCopyCols(FirstCol, LastCol, DestCol, aCount, SheetInfo, OnlyFormulas);
    ArrangeCols();
}

void TCells::ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos, Integer aColCount,
                                      const TSheetInfo& SheetInfo)
{
    FRowList.ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
    FCellList.ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

void TCells::ArrangeCols()
{
    for (Integer r = 0; r < FRowList.Count(); ++r) {
        // A row without a ROW record is skipped; no record is made here.
        if (!FRowList.HasRow(r))
            continue;
        Integer first, last;
        // Example: cells at columns 2 and 7 give columns 2 and 8; a row without cells gets 0 and
        // 0.
        if (!FCellList.ColumnSpan(r, first, last))
            FRowList.SetCols(r, 0, 0);
        else
            FRowList.SetCols(r, static_cast<Word>(first), static_cast<Word>(last + 1));
    }
}

void TCells::FixRows()
{
    // Every row with cells gets a ROW record, wherever it lies, with its columns taken from its
    // cells: a default record with columns 0 and 0 would hide the row's cells from the used range.
    bool added = false;
    for (Integer r = 0; r < FCellList.Count(); ++r) {
        const bool lastRow = r == FCellList.Count() - 1;
        // CellCount counts held and listed cells alike, so held rows are not let out to be
        // checked.
        if ((lastRow || FCellList.CellCount(r) > 0) && !FRowList.HasRow(r)) {
            FRowList.AddRow(static_cast<Word>(r));
            added = true;
        }
    }
    if (added)
        ArrangeCols();
}

void TCells::CalcUsedRange(TXlsCellRange& Range) const
{
    // With no ROW record first is the row count, so the column loop does nothing and LastCol stays
    // 0.
    Integer first = FRowList.Count();
    for (Integer r = 0; r < FRowList.Count(); ++r)
        if (FRowList.HasRow(r)) {
            first = r;
            break;
        }
    Integer lastCol = 0;
    for (Integer r = first; r < FRowList.Count(); ++r)
        lastCol = std::max<Integer>(lastCol, FRowList.GetMaxCol(r)); // 0 for a row without a record
    // A ROW record read from a file may claim columns past the last one; its writer clamps them.
    lastCol = std::min<Integer>(lastCol, 256);
    Range.FirstRow = first;
    Range.LastRow = FRowList.Count() - 1;
    Range.FirstCol = 0;
    // GetMaxCol is one past the last column: a widest value of 8 gives LastCol 7; a value of 0
    // stays 0.
    Range.LastCol = lastCol > 0 ? lastCol - 1 : lastCol;
}

void TCells::WriteDimensions(TOle2File& DataStream, const TXlsCellRange& Range) const
{
    // 14 data bytes: first row and last row plus one as 32-bit values, first column, last column
    // plus one and a zero word; with the 4-byte header that is DimensionsSize's 18.
    DataStream.WriteHeader(0x0200, 14);
    // A negative row, such as an empty range's LastRow of -1 gives, is written as 0.
    DataStream.Write32(static_cast<LongWord>(std::max(Range.FirstRow, 0)));
    DataStream.Write32(static_cast<LongWord>(std::max(Range.LastRow + 1, 0)));
    DataStream.Write16(static_cast<Word>(Range.FirstCol));
    DataStream.Write16(static_cast<Word>(Range.LastCol + 1));
    DataStream.Write16(0);
}

void TCells::SaveRows(TOle2File& DataStream, const TXlsCellRange& Dim, const TXlsCellRange& Rows)
{
    WriteDimensions(DataStream, Dim);
    // Rows run to the longer of the two lists, so rows with cells past the last ROW record, or ROW
    // records past the last cells, are still written.
    const Integer last = std::min(Rows.LastRow, std::max(FRowList.Count(), FCellList.Count()) - 1);
    // Each block is 32 rows, or fewer at the end: first its ROW records, then its cells.
    for (Integer start = std::max(Rows.FirstRow, 0); start <= last; start += 32) {
        const Integer end = std::min(start + 31, last);
        for (Integer r = start; r <= end; ++r)
            if (FRowList.HasRow(r))
                FRowList.SaveRowRange(DataStream, r, Rows.FirstCol, Rows.LastCol);
        // Every row in the block goes to the cell list, held or listed, with or without a ROW
        // record.
        for (Integer r = start; r <= end; ++r)
            FCellList.SaveRow(DataStream, r, Rows);
    }
}

void TCells::SaveToStream(TOle2File& DataStream)
{
    TXlsCellRange used;
    // DIMENSIONS gets the used range, while rows and cells are written for the whole sheet.
    CalcUsedRange(used);
    SaveRows(DataStream, used, XlsWholeSheet);
}

void TCells::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange)
{
    // The same range serves as DIMENSIONS and as the filter for rows and cells.
    SaveRows(DataStream, CellRange, CellRange);
}

Int64 TCells::TotalSize() const
{
    // Adds up the parts SaveToStream writes; DIMENSIONS is always 18 bytes.
    return FRowList.GetTotalSize() + DimensionsSize() + FCellList.TotalSize();
}

Int64 TCells::FixTotalSize(bool NeedsRecalc)
{
    // As TotalSize, except that the cells are sized through FixTotalSize with NeedsRecalc.
    return FRowList.GetTotalSize() + DimensionsSize() + FCellList.FixTotalSize(NeedsRecalc);
}

Int64 TCells::TotalRangeSize(const TXlsCellRange& CellRange, bool NeedsRecalc)
{
    return FRowList.TotalRangeSize(CellRange, NeedsRecalc) + DimensionsSize() +
           FCellList.TotalRangeSize(CellRange, NeedsRecalc);
}
