// Packed plain value cells: the cells of a row kept as TPlainCell entries until something needs
// their records (see TCellRecordList in BaseRecordLists.h).

#include "RudUvud/xlsadapter/BaseRecordLists.h"
#include "RudUvud/xlsadapter/XlsCellRecords.h"

#include <algorithm>

using namespace zivXlsMessages;

// ---- TPlainCell ----------------------------------------------------------------------------------

Word TPlainCell::BodySize(Word aId)
{
    // Each body is row, column and XF words (6 bytes) plus the value: an 8-byte double for NUMBER,
    // a 4-byte RK or string-table index for RK and LABELSST, two flag bytes for BOOLERR, nothing
    // for BLANK. Zero marks an id with no plain form, which Fits and PlainOf reject.
    switch (aId) {
    case xlr_NUMBER:
        return 14;
    case xlr_RK:
    case xlr_LABELSST:
        return 10;
    case xlr_BOOLERR:
        return 8;
    case xlr_BLANK:
        return 6;
    default:
        return 0;
    }
}

// Lays the body out at Out in the BodySize layout and returns its length, so Out must hold 14
// bytes for a NUMBER. The row is passed in because the cell does not keep it.
Word TPlainCell::Body(Word aRow, const TSST* SST, Byte* Out) const
{
    SetWord(Out, 0, aRow);
    SetWord(Out, 2, Col);
    SetWord(Out, 4, XF);
    switch (Id) {
    case xlr_NUMBER:
        SetDouble(Out, 6, Number);
        break;
    case xlr_RK:
        SetLongWord(Out, 6, RK);
        break;
    case xlr_LABELSST:
        // The index is that of the last save, as a record's would be; loading wrote none yet.
        SetLongWord(Out, 6, SST ? SST->EntrySaveIndex(Entry) : 0);
        break;
    case xlr_BOOLERR:
        Out[6] = Flags[0];
        Out[7] = Flags[1];
        break;
    default:
        break;
    }
    return BodySize(Id);
}

TXlsVariant TPlainCell::Value(const TSST* SST) const
{
    // A LABELSST cell read without a string table gives an empty string; a cell of any other id
    // gives an empty variant.
    switch (Id) {
    case xlr_NUMBER:
        return TXlsVariant::FromNumber(Number);
    case xlr_RK:
        return TXlsVariant::FromNumber(DecodeRK(RK));
    case xlr_LABELSST:
        return TXlsVariant::FromString(SST ? SST->EntryText(Entry) : WideString());
    case xlr_BOOLERR:
        // For BOOLERR a nonzero second flag marks an error whose code is the first flag; otherwise
        // the first flag is the boolean.
        if (Flags[1] != 0)
            return TXlsVariant::FromString(TBoolErrRecord::ErrcodeToString(Flags[0]));
        return TXlsVariant::FromBoolean(Flags[0] != 0);
    default:
        return TXlsVariant();
    }
}

// Reads column, XF and value from a body in the BodySize layout. The row word at offset 0 is left
// to the caller, and a LABELSST index is not resolved here: PlainFromFile and PlainOf set Entry.
TPlainCell TPlainCell::FromBody(Word aId, const Byte* Data)
{
    TPlainCell c;
    c.Id = aId;
    c.Col = GetWord(Data, 2);
    c.XF = GetWord(Data, 4);
    switch (aId) {
    case xlr_NUMBER:
        c.Number = GetDouble(Data, 6);
        break;
    case xlr_RK:
        c.RK = GetLongWord(Data, 6);
        break;
    case xlr_BOOLERR:
        c.Flags[0] = Data[6];
        c.Flags[1] = Data[7];
        break;
    default:
        break;
    }
    return c;
}

// ---- Packed cells ---------------------------------------------------------------------------------

namespace {

// The record ids of the packed kinds, by kind.
constexpr Word PackedIds[] = {xlr_BLANK, xlr_RK, xlr_NUMBER, xlr_LABELSST, xlr_BOOLERR};

// Expanded looks the record id up in PackedIds by the kind returned here, so for the five packed
// ids the two must give each other back; any other id becomes pkBlank.
Byte PackedKind(Word aId)
{
    switch (aId) {
    case xlr_RK:
        return pkRK;
    case xlr_NUMBER:
        return pkNumber;
    case xlr_LABELSST:
        return pkLabel;
    case xlr_BOOLERR:
        return pkBoolErr;
    default:
        return pkBlank;
    }
}

} // namespace

// ---- TPackedSpan -------------------------------------------------------------------------------------

TPackedCell PackedOf(const TPlainCell& Cell, LongWord NumberIndex)
{
    // A packed cell keeps its column in one byte and its value in a LongWord. A NUMBER's double
    // does not fit there, so the caller passes the index its value gets in the list's numbers.
    TPackedCell p{static_cast<Byte>(Cell.Col), PackedKind(Cell.Id), Cell.XF, 0};
    switch (p.Kind) {
    case pkRK:
        p.Value = Cell.RK;
        break;
    case pkNumber:
        p.Value = NumberIndex;
        break;
    case pkLabel:
        p.Value = static_cast<LongWord>(Cell.Entry);
        break;
    case pkBoolErr:
        // The error flag goes in the second byte and the code or boolean in the first: error code
        // 7 with flag 1 packs to 0x0107.
        p.Value = Cell.Flags[0] | (LongWord(Cell.Flags[1]) << 8);
        break;
    default:
        break;
    }
    return p;
}

// Sorts by column and returns how many cells remain; callers shrink the array to that count. A row
// already strictly increasing returns at once, and otherwise the stable sort keeps cells of one
// column in the order they were read.
size_t SortPackedCells(TPackedCell* Cells, size_t Count, TSST* SST)
{
    const auto notBefore = [](const TPackedCell& a, const TPackedCell& b) { return a.Col >= b.Col; };
    if (std::adjacent_find(Cells, Cells + Count, notBefore) == Cells + Count)
        return Count; // in order, each column once
    std::stable_sort(Cells, Cells + Count,
                     [](const TPackedCell& a, const TPackedCell& b) { return a.Col < b.Col; });
    // Of a column's cells the last one read stands; the others go with their labels' references.
    size_t kept = 0;
    for (size_t i = 0; i < Count; ++i) {
        // Only the last cell of each run of equal columns is kept. Columns 3, 1, 3 sort to 1, 3a,
        // 3b; 1 and 3b stay and 2 is returned.
        if (i + 1 < Count && Cells[i + 1].Col == Cells[i].Col) {
            if (Cells[i].Kind == pkLabel && SST)
                SST->DecRef(Cells[i].Value);
            continue;
        }
        Cells[kept++] = Cells[i];
    }
    return kept;
}

// The inverse of PackedOf: a number is fetched from the span's Numbers by the index the packed
// cell holds.
TPlainCell TPackedSpan::Expanded(const TPackedCell& Cell) const
{
    TPlainCell c;
    c.Col = Cell.Col;
    c.XF = Cell.XF;
    c.Id = PackedIds[Cell.Kind];
    switch (Cell.Kind) {
    case pkRK:
        c.RK = Cell.Value;
        break;
    case pkNumber:
        c.Number = Numbers[Cell.Value];
        break;
    case pkLabel:
        c.Entry = Cell.Value;
        break;
    case pkBoolErr:
        c.Flags[0] = static_cast<Byte>(Cell.Value);
        c.Flags[1] = static_cast<Byte>(Cell.Value >> 8);
        break;
    default:
        break;
    }
    return c;
}

Integer TPackedSpan::LowerBound(Integer aCol) const
{
    // A row filled from its first column on holds column c at index c: found with no search.
    if (aCol >= 0 && static_cast<size_t>(aCol) < Count && Cells[aCol].Col == aCol &&
        (aCol == 0 || Cells[aCol - 1].Col < aCol))
        return aCol;
    // Otherwise a binary search, which needs the cells sorted by column; the result is Count when
    // every column lies below aCol.
    const TPackedCell* it = std::lower_bound(Cells, Cells + Count, aCol,
                                             [](const TPackedCell& c, Integer col) { return c.Col < col; });
    return static_cast<Integer>(it - Cells);
}

Integer TPackedSpan::Find(Integer aCol) const
{
    const Integer at = LowerBound(aCol);
    // LowerBound never returns a negative index, so the size_t cast only compares it with Count;
    // -1 means the row has no cell on aCol.
    return static_cast<size_t>(at) < Count && Cells[at].Col == aCol ? at : -1;
}

void TPackedSpan::Read(Integer aCol, TXlsVariant& Value) const
{
    // Value is filled in place so its Text buffer can be reused. Number and Boolean are reset
    // first, and Text is cleared on every path except a label read from the table and an error,
    // which return early.
    const Integer at = Find(aCol);
    Value.Number = 0;
    Value.Boolean = false;
    if (at < 0) {
        Value.VarType = xvEmpty;
        Value.Text.clear();
        return;
    }
    const TPackedCell& c = Cells[at];
    switch (c.Kind) {
    case pkRK:
        Value.VarType = xvNumber;
        Value.Number = DecodeRK(c.Value);
        break;
    case pkNumber:
        Value.VarType = xvNumber;
        Value.Number = Numbers[c.Value];
        break;
    case pkLabel:
        Value.VarType = xvString;
        if (SST) {
            SST->EntryTextTo(c.Value, Value.Text);
            return;
        }
        break;
    case pkBoolErr:
        // A nonzero high byte is the error flag PackedOf stored; the low byte is then the error
        // code.
        if (c.Value >> 8) {
            Value.VarType = xvString;
            Value.Text = TBoolErrRecord::ErrcodeToString(static_cast<Byte>(c.Value));
            return;
        }
        Value.VarType = xvBoolean;
        Value.Boolean = (c.Value & 0xFF) != 0;
        break;
    default:
        Value.VarType = xvEmpty;
        break;
    }
    Value.Text.clear();
}

// Writes the row's cells inside CellRange and returns their byte count, headers included; with a
// null stream it only adds the sizes up. Single cells go out as their own records, runs as MULRK
// or MULBLANK.
Int64 TPackedSpan::Save(TOle2File* DataStream, const TXlsCellRange& CellRange) const
{
    if (Count == 0 || Row < CellRange.FirstRow || Row > CellRange.LastRow)
        return 0;
    const size_t n = Count;
    auto usable = [&](size_t i) {
        return Cells[i].Col >= CellRange.FirstCol && Cells[i].Col <= CellRange.LastCol;
    };
    // RK and BLANK cells join the next one when it is of their kind, in the next column and in
    // the range: the runs a record row would write as MULRK and MULBLANK.
    auto joins = [&](size_t i) {
        const TPackedCell& c = Cells[i];
        if (i + 1 >= n || (c.Kind != pkRK && c.Kind != pkBlank))
            return false;
        const TPackedCell& next = Cells[i + 1];
        // The next cell sits at c.Col + 1 and c is already in range, so only the range's last
        // column needs checking.
        return next.Kind == c.Kind && next.Col == c.Col + 1 && next.Col <= CellRange.LastCol;
    };
    Int64 size = 0;
    // The largest body, a NUMBER's, takes 14 of the 16 data bytes.
    Byte body[4 + 16]; // header and data of a single cell
    size_t i = 0;
    while (i < n) {
        if (!usable(i)) {
            ++i;
            continue;
        }
        const TPackedCell& cell = Cells[i];
        if (!joins(i)) {
            const TPlainCell c = Expanded(cell);
            const Word bytes = c.Body(Row, SST, body + 4);
            if (DataStream) {
                SetWord(body, 0, c.Id);
                SetWord(body, 2, bytes);
                DataStream->WriteMem(body, 4 + bytes);
            }
            size += 4 + bytes;
            ++i;
            continue;
        }
        const bool rk = cell.Kind == pkRK;
        const Int64 each = rk ? 6 : 2; // XF and RK, or XF
        // The run covers cells i to last inclusive, with last moving on while its cell still joins
        // the next.
        size_t last = i + 1;
        while (joins(last))
            ++last;
        // The record is a header, then row and first column, then each cell's part, then the last
        // column word. Three RK cells in columns 2 to 4 give 4 + 4 + 6 * 3 + 2 = 28 bytes with a
        // body size of 24; three blanks give 16.
        const Int64 runSize = 4 + 4 + each * static_cast<Int64>(last - i + 1) + 2;
        if (DataStream) {
            // The whole record goes out in one write.
            Byte run[4 + 4 + 6 * 256 + 2];
            SetWord(run, 0, rk ? xlr_MULRK : xlr_MULBLANK);
            SetWord(run, 2, static_cast<Word>(runSize - 4));
            SetWord(run, 4, Row);
            SetWord(run, 6, cell.Col);
            Byte* p = run + 8;
            for (size_t k = i; k <= last; ++k) {
                SetWord(p, 0, Cells[k].XF);
                if (rk)
                    SetLongWord(p, 2, Cells[k].Value);
                p += each;
            }
            SetWord(p, 0, Cells[last].Col);
            DataStream->WriteMem(run, static_cast<Integer>(runSize));
        }
        size += runSize;
        i = last + 1;
    }
    return size;
}

// ---- TCellRecordList: the packed form --------------------------------------------------------------

bool TCellRecordList::Fits(const TPlainCell& Cell)
{
    // A cell packs only if its column is within the sheet and its id has a plain body. A label's
    // entry must also fit the LongWord a packed cell keeps its value in.
    return Cell.Col <= XlsWholeSheet.LastCol && TPlainCell::BodySize(Cell.Id) != 0 &&
           (Cell.Id != xlr_LABELSST || (Cell.Entry >= 0 && Cell.Entry <= Int64(0xFFFFFFFF)));
}

void TCellRecordList::Append(const TPlainCell& Cell) noexcept
{
    // AddPlain, TryPack and PackPlain call MakeRoom before this noexcept append. A number's value
    // goes to FNumbers and the packed cell keeps its index: with two numbers stored, the new one
    // gets index 2.
    if (Cell.Id == xlr_NUMBER) {
        FPlain.push_back(PackedOf(Cell, static_cast<LongWord>(FNumbers.size())));
        FNumbers.push_back(Cell.Number);
        return;
    }
    FPlain.push_back(PackedOf(Cell, 0));
}

TCellRecordList::~TCellRecordList()
{
    ReleaseEntries();
}

void TCellRecordList::ReleaseEntries() noexcept
{
    // Gives back the string-table reference each packed label holds; with no linked table there is
    // nothing to release.
    TSST* sst = SST();
    if (!sst)
        return;
    for (const TPackedCell& c : FPlain)
        if (c.Kind == pkLabel)
            sst->DecRef(c.Value);
}

Integer TCellRecordList::Add(std::unique_ptr<TBaseRecord> Rec)
{
    // Unpack comes first, so the new record joins records rather than packed cells.
    Unpack();
    return TBaseRowColRecordList::Add(std::move(Rec));
}

void TCellRecordList::Insert(Integer Index, std::unique_ptr<TBaseRecord> Rec)
{
    Unpack();
    TBaseRowColRecordList::Insert(Index, std::move(Rec));
}

TPlainCell TCellRecordList::PlainFromFile(Word aId, const Byte* Data, TSST* SST)
{
    TPlainCell c = TPlainCell::FromBody(aId, Data);
    if (aId == xlr_LABELSST) {
        const LongWord index = GetLongWord(Data, 6);
        // A LABELSST body holds a string-table index at offset 6. A missing table, or an index at
        // or past its Count, is reported as an invalid file; otherwise Entry becomes what GetItems
        // returns for it.
        if (!SST || index >= static_cast<LongWord>(SST->Count()))
            XlsError(ErrExcelInvalid);
        c.Entry = SST->GetItems(static_cast<Integer>(index));
    }
    return c;
}

void TCellRecordList::AddPlain(Word aId, const Byte* Data, TSST* SST)
{
    const TPlainCell c = PlainFromFile(aId, Data, SST);
    const bool label = aId == xlr_LABELSST;
    const Word row = GetWord(Data, 0);
    // A cell packs when the list is packed on this row, or is still empty. A label from a table
    // other than the linked one, or a cell Fits rejects, goes in as a record built from its
    // BodySize bytes.
    const bool packable = FPacked ? row == FRow : Count() == 0;
    if (!packable || (label && FSST && *FSST != SST) || !Fits(c)) {
        Unpack();
        std::unique_ptr<TBaseRecord> rec =
            CreateRecordById(aId, TRecordBody(Data, Data + TPlainCell::BodySize(aId)));
        if (aId == xlr_LABELSST)
            static_cast<TLabelSSTRecord&>(*rec).AttachToSST(SST);
        TBaseRowColRecordList::Add(std::move(rec));
        return;
    }
    // This is taken before the append: the row stays sorted only if it was sorted and this column
    // is past the last one. With last column 4, a cell in 6 keeps it sorted; one in 4 or 2 does
    // not.
    const bool inOrder = FPlain.empty() || (FSorted && FPlain.back().Col < c.Col);
    if (label && !FSST)
        FSST = SST->Link();
    MakeRoom(aId == xlr_NUMBER);
    if (label)
        SST->IncRef(c.Entry);
    Append(c); // cannot fail now: a reference is never left without its cell
    if (!FPacked) {
        FPacked = true;
        FRow = row;
    }
    FSorted = inOrder;
}

bool TCellRecordList::AddPackedRun(Word aRow, Word aId, Word aFirst, const Byte* Items, Integer aCount)
{
    // The run is refused when it is empty, when the list is packed on another row or already holds
    // records, or when its last column aFirst + aCount - 1 is past the sheet's last column.
    if (aCount <= 0 || (FPacked ? aRow != FRow : Count() != 0) || aFirst + aCount - 1 > XlsWholeSheet.LastCol)
        return false;
    const bool inOrder = FPlain.empty() || (FSorted && FPlain.back().Col < aFirst);
    const size_t have = FPlain.size(), want = have + static_cast<size_t>(aCount);
    // Growth at least doubles the capacity, so a row built from many runs does not reallocate for
    // each one.
    if (want > FPlain.capacity())
        FPlain.reserve(std::max(want, 2 * have));
    FPlain.resize(want);
    PackRun(aId, aFirst, Items, aCount, FPlain.data() + have);
    if (!FPacked) {
        FPacked = true;
        FRow = aRow;
    }
    FSorted = inOrder;
    return true;
}

// An RK item is 6 bytes, an XF word and an RK LongWord; any other id is read as blanks of 2 bytes,
// an XF word each. Item i goes to column aFirst + i.
void PackRun(Word aId, Word aFirst, const Byte* Items, Integer aCount, TPackedCell* Out)
{
    if (aId == xlr_RK) {
        for (Integer i = 0; i < aCount; ++i)
            Out[i] = TPackedCell{static_cast<Byte>(aFirst + i), pkRK, GetWord(Items, 6 * i),
                                 GetLongWord(Items, 6 * i + 2)};
    } else {
        for (Integer i = 0; i < aCount; ++i)
            Out[i] = TPackedCell{static_cast<Byte>(aFirst + i), pkBlank, GetWord(Items, 2 * i), 0};
    }
}

bool TCellRecordList::PlainOf(TCellRecord& Rec, TPlainCell& Cell, TSST*& SST)
{
    const Word id = Rec.Id();
    SST = nullptr;
    // Only a record of a plain id whose data is exactly its BodySize and that has no continuation
    // can pack. SST is cleared first, so a non-label cell reports no table.
    if (TPlainCell::BodySize(id) == 0 || Rec.DataSize() != TPlainCell::BodySize(id) || Rec.Continue())
        return false;
    Cell = TPlainCell::FromBody(id, Rec.Data());
    if (id == xlr_LABELSST) {
        auto& label = static_cast<TLabelSSTRecord&>(Rec);
        SST = label.SST();
        // A label must be on a table and point at an entry; that Pointer becomes the cell's Entry.
        if (!SST || label.Pointer() < 0)
            return false;
        Cell.Entry = label.Pointer();
    }
    return Fits(Cell);
}

bool TCellRecordList::TryPack(TCellRecord& Rec)
{
    // False leaves the list unchanged: the record is on another row than the packed one, the list
    // holds records, or the record cannot pack.
    if (FPacked ? Rec.GetRow() != FRow : Count() != 0)
        return false;
    TPlainCell c;
    TSST* sst;
    if (!PlainOf(Rec, c, sst) || (sst && FSST && *FSST != sst))
        return false;
    // Cells written left to right keep the row sorted.
    const bool inOrder = FPlain.empty() || (FSorted && FPlain.back().Col < c.Col);
    if (sst && !FSST)
        FSST = sst->Link();
    MakeRoom(c.Id == xlr_NUMBER);
    if (sst)
        sst->IncRef(c.Entry);
    Append(c);
    if (!FPacked) {
        FPacked = true;
        FRow = Rec.GetRow();
    }
    FSorted = inOrder;
    return true;
}

bool TCellRecordList::PackPlain(Word aRow, const TPlainCell& Cell, TSST* SST)
{
    if (FPacked ? aRow != FRow : Count() != 0)
        return false;
    if (Cell.Id == xlr_LABELSST && (!SST || (FSST && *FSST != SST)))
        return false;
    if (!Fits(Cell))
        return false;
    // Cells written left to right keep the row sorted.
    const bool inOrder = FPlain.empty() || (FSorted && FPlain.back().Col < Cell.Col);
    MakeRoom(Cell.Id == xlr_NUMBER);
    if (Cell.Id == xlr_LABELSST && !FSST)
        FSST = SST->Link();
    Append(Cell);
    if (!FPacked) {
        FPacked = true;
        FRow = aRow;
    }
    FSorted = inOrder;
    return true;
}

void TCellRecordList::AdoptPacked(Word aRow, const TPackedSpan& Span, bool Sorted, const TSST::TLink& Link)
{
    // Everything that can fail comes first: should it, the cells stay where they were.
    FPlain.reserve(Span.Count);
    // Numbers are counted so FNumbers can be reserved before any cell is copied.
    size_t numbers = 0;
    for (size_t i = 0; i < Span.Count; ++i)
        numbers += Span.Cells[i].Kind == pkNumber;
    if (numbers > 0)
        FNumbers.Reserve(numbers);
    // An existing link is kept; Link is taken only when the list has none.
    if (!FSST && Link)
        FSST = Link;
    for (size_t i = 0; i < Span.Count; ++i) {
        TPackedCell c = Span.Cells[i];
        // Values are copied into this list's FNumbers, so each index is rewritten to its new
        // place: a cell pointing at Span.Numbers[5] in an empty list gets index 0.
        if (c.Kind == pkNumber) {
            const double v = Span.Numbers[c.Value];
            c.Value = static_cast<LongWord>(FNumbers.size());
            FNumbers.push_back(v);
        }
        FPlain.push_back(c);
    }
    FPacked = true;
    FRow = aRow;
    FSorted = Sorted;
}

void TCellRecordList::DoUnpack()
{
    // The records are all made before the row changes: should making one fail, the row stays
    // packed as it was.
    std::vector<std::unique_ptr<TBaseRecord>> made;
    made.reserve(FPlain.size());
    const TPackedSpan span = Span();
    Byte body[16];
    for (const TPackedCell& p : FPlain) {
        const TPlainCell c = span.Expanded(p);
        const Word size = c.Body(FRow, span.SST, body);
        std::unique_ptr<TBaseRecord> rec = CreateRecordById(c.Id, TRecordBody(body, body + size));
        // A label record shares the list's string-table link and the cell's entry.
        if (c.Id == xlr_LABELSST)
            static_cast<TLabelSSTRecord&>(*rec).ShareEntry(FSST, c.Entry);
        made.push_back(std::move(rec));
    }
    FList.reserve(FList.size() + made.size());
    // The packed references are given back only here, after every record exists.
    ReleaseEntries();
    FPlain.clear();
    FPlain.shrink_to_fit();
    FNumbers.clear();
    FPacked = false;
    // FSorted is saved across the adds and restored, so the records keep the order state the
    // packed cells had.
    const bool sorted = FSorted;
    for (auto& rec : made)
        TBaseRecordList::Add(std::move(rec));
    FSorted = sorted;
}

void TCellRecordList::CopyItemsFrom(const TBaseRowColRecordList& Source)
{
    const auto* src = dynamic_cast<const TCellRecordList*>(&Source);
    // Packed arrays are copied directly only from a packed cell list into an empty, unpacked one.
    // Any other case unpacks the source and copies its records.
    if (!src || !src->FPacked || FPacked || Count() != 0) {
        const_cast<TBaseRowColRecordList&>(Source).Unpack();
        CopyFrom(&Source);
        return;
    }
    FPlain = src->FPlain;
    FNumbers = src->FNumbers;
    FSST = src->FSST;
    FRow = src->FRow;
    FSorted = src->FSorted;
    FPacked = true;
    // Each copied label takes its own reference, so each list gives back its own when released.
    if (TSST* sst = SST())
        for (const TPackedCell& c : FPlain)
            if (c.Kind == pkLabel)
                sst->IncRef(c.Value);
}

void TCellRecordList::MakeRoom(bool Number)
{
    // Capacity doubles when full, starting at 4: a full row of 4 cells is reserved to 8.
    if (FPlain.size() == FPlain.capacity())
        FPlain.reserve(std::max<size_t>(4, 2 * FPlain.size()));
    if (Number)
        FNumbers.MakeRoom();
}

void TCellRecordList::SortPacked()
{
    if (FSorted)
        return;
    FPlain.resize(SortPackedCells(FPlain.data(), FPlain.size(), SST()));
    FSorted = true;
}

Integer TCellRecordList::FindPackedIndex(Integer aCol)
{
    SortPacked();
    return Span().Find(aCol);
}

Integer TCellRecordList::SortedCellCount()
{
    // Sorting drops the earlier of two cells a damaged file gave one column: counted before, the
    // row would list a cell that is not there.
    if (FPacked)
        SortPacked();
    else if (!FSorted)
        Sort();
    return CellCount();
}

Integer TCellRecordList::ColumnAt(Integer Index)
{
    // The index is checked against the sorted count, which drops duplicate columns. An empty
    // record slot gives -1.
    if (Index < 0 || Index >= SortedCellCount())
        return -1;
    if (FPacked)
        return FPlain[static_cast<size_t>(Index)].Col;
    return Items(Index) ? Items(Index)->GetColumn() : -1;
}

bool TCellRecordList::FindColumn(Integer aCol, Integer& Index)
{
    if (!FPacked)
        return Find(aCol, Index);
    SortPacked();
    const TPackedSpan span = Span();
    // Index is the lower bound even when the column is absent, the place a cell of that column
    // would go.
    Index = span.LowerBound(aCol);
    return static_cast<size_t>(Index) < span.Count && span.Cells[Index].Col == aCol;
}

bool TCellRecordList::ColumnSpan(Integer& First, Integer& Last)
{
    if (FPacked) {
        SortPacked();
        if (FPlain.empty())
            return false;
        First = FPlain.front().Col;
        Last = FPlain.back().Col;
        return true;
    }
    Integer index;
    Find(0, index); // sorts the row
    // Trailing empty slots are skipped to find the last cell.
    Integer last = Count() - 1;
    while (last >= 0 && !Items(last))
        --last;
    if (last < 0)
        return false;
    First = Items(0)->GetColumn();
    Last = Items(last)->GetColumn();
    return true;
}

void TCellRecordList::ArrangePacked(Integer aRowPos, Integer aRowCount, Integer aColPos, Integer aColCount,
                                    const TSheetInfo& SheetInfo)
{
    // Cells move only for an insert on this same sheet; a negative InsSheet or an empty row leaves
    // them as they are.
    if (SheetInfo.InsSheet < 0 || SheetInfo.InsSheet != SheetInfo.FormulaSheet || FPlain.empty())
        return;
    // The moves and their limits are those of the records' own.
    Byte pos[4];
    // The scratch holds the row at offset 0 and a column at 2, as a cell body does, so IncWord
    // shifts them with a record's limits: 65535 for rows, 255 for columns. The row moves only when
    // at or after aRowPos.
    SetWord(pos, 0, FRow);
    if (FRow >= aRowPos)
        IncWord(pos, 0, aRowCount, 65535);
    FRow = GetWord(pos, 0);
    for (TPackedCell& c : FPlain) {
        if (c.Col < aColPos)
            continue;
        SetWord(pos, 2, c.Col);
        IncWord(pos, 2, aColCount, 255);
        c.Col = static_cast<Byte>(GetWord(pos, 2));
    }
}
