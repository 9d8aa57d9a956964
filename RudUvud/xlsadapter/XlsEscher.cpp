/*
 * Builds, copies and writes the in-memory tree of Escher drawing records that workbook and sheet
 * drawings are stored as. Loading goes through TEscherReader: a container reads 8-byte headers,
 * creates each child through CreateEscherRecord and feeds it bytes until it reports Loaded, so one
 * record may be finished across several BIFF records. Saving makes two passes over the same tree.
 * SplitRecords plans in a TBreakList where BIFF record boundaries fall, then SaveToStream writes
 * headers and bodies through WriteSplit, which starts a new BIFF record at each planned cut. The
 * children lists own their records, while the look-up caches hold plain pointers that records add
 * and remove themselves from.
 */
#include "RudUvud/xlsadapter/XlsEscher.h"

#include "RudUvud/xlsadapter/XlsEscherShapes.h"

#include <algorithm>
#include <cstring>

using namespace zivXlsMessages;

// ---------------------------------------------------------------------------------------------
// Header, reader

TEscherRecordHeader TEscherRecordHeader::FromBytes(const Byte* B)
{
    // Reads the three fields at fixed offsets 0, 2 and 4, so B must hold at least 8 bytes.
    TEscherRecordHeader h;
    h.VerInst = GetWord(B, 0);
    h.RecType = GetWord(B, 2);
    h.Length = GetLongWord(B, 4);
    return h;
}

void TEscherRecordHeader::ToBytes(Byte* B) const
{
    // Writes the same offsets FromBytes reads, so a header read and written back gives the same 8
    // bytes.
    SetWord(B, 0, VerInst);
    SetWord(B, 2, RecType);
    SetLongWord(B, 4, Length);
}

TEscherReader::TEscherReader(const TBaseRecord* aRecord, Integer aPosition)
    : Record(aRecord), Position(aPosition)
{
    // Left starts as the record's size without headers minus the start position. A null record
    // gives 0, so UsedUp is true at once.
    Left = aRecord ? aRecord->TotalSizeNoHeaders() - aPosition : 0;
}

void TEscherReader::Read(void* Buffer, Integer Count)
{
    // Left drops by the full Count after ReadMem, so it reaches zero or below once the bytes run
    // out, which is what UsedUp tests.
    ReadMem(Record, Position, Count, Buffer);
    Left -= Count;
}

Word ClientDataRecordId(TClientDataClass Class)
{
    // Only the two client data kinds map to a BIFF id; cdcNone and any other value give 0.
    switch (Class) {
    case cdcObj:
        return 0x005D;
    case cdcTXO:
        return 0x01B6;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Look-up lists

void TEscherRecordCache::Remove(TEscherRecord* Rec)
{
    // The most recent records are the likeliest to go: search from the end.
    for (size_t i = FList.size(); i-- > 0;)
        if (FList[i] == Rec) {
            // Only the first match found from the end is erased, so a record added twice keeps one
            // entry.
            FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// Compares pointers, not record contents; -1 when the record is not cached.
Integer TEscherRecordCache::IndexOf(const TEscherRecord* Rec) const
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i] == Rec)
            return static_cast<Integer>(i);
    return -1;
}

void TEscherRecordCache::ArrangeInsertRowsAndCols(Integer RowPos, Integer RowCount, Integer ColPos,
                                                  Integer ColCount, const TSheetInfo& SheetInfo,
                                                  bool ForceMove, TEscherSheet* Sheet)
{
    // Forwards the change to every cached record in list order.
    for (TEscherRecord* r : FList)
        r->ArrangeInsertRowsAndCols(RowPos, RowCount, ColPos, ColCount, SheetInfo, ForceMove, Sheet);
}

TEscherClientAnchorRecord* TEscherAnchorCache::Anchor(Integer Index) const
{
    // Items uses at(), so a bad index throws; the unchecked cast relies on the cache holding only
    // anchor records.
    return static_cast<TEscherClientAnchorRecord*>(Items(Index));
}

TEscherClientDataRecord* TEscherObjCache::Obj(Integer Index) const
{
    return static_cast<TEscherClientDataRecord*>(Items(Index));
}

void TEscherObjCache::ArrangeCopySheet(const TSheetInfo& SheetInfo)
{
    // Records without client data are skipped.
    for (TEscherRecord* r : FList)
        if (TBaseClientData* d = static_cast<TEscherClientDataRecord*>(r)->ClientData())
            d->ArrangeCopySheet(SheetInfo);
}

void TEscherShapeCache::Add(TEscherRecord* Rec)
{
    TEscherRecordCache::Add(Rec);
    // Any add clears the sorted flag, so the next Find sorts again before searching.
    FIsSorted = false;
}

TEscherSPRecord* TEscherShapeCache::Shape(Integer Index) const
{
    return static_cast<TEscherSPRecord*>(Items(Index));
}

void TEscherShapeCache::Sort()
{
    // stable_sort keeps shapes with equal ids in the order they were added.
    std::stable_sort(FList.begin(), FList.end(), [](TEscherRecord* a, TEscherRecord* b) {
        return static_cast<TEscherSPRecord*>(a)->ShapeId() < static_cast<TEscherSPRecord*>(b)->ShapeId();
    });
    FIsSorted = true;
}

bool TEscherShapeCache::Find(LongWord ShapeId, Integer& Index)
{
    if (!FIsSorted)
        Sort();
    // Binary search over the sorted ids. Example: ids 3, 7, 9 searched for 8: mid 1 gives 7 < 8,
    // so lo = 2; mid 2 gives 9 > 8, so hi = 1; the loop ends with Index = 2, where 8 would be
    // inserted.
    Integer lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        Integer mid = (lo + hi) / 2;
        LongWord id = Shape(mid)->ShapeId();
        if (id < ShapeId)
            lo = mid + 1;
        else if (id > ShapeId)
            hi = mid - 1;
        else {
            Index = mid;
            return true;
        }
    }
    Index = lo;
    return false;
}

TEscherOPTRecord* TEscherOPTCache::Opt(Integer Index) const
{
    return static_cast<TEscherOPTRecord*>(Items(Index));
}

void TEscherDwgCache::CreateLists()
{
    // HasLists tests only AnchorList, so records start registering in these caches only after this
    // call.
    AnchorList = std::make_unique<TEscherAnchorCache>();
    ShapeList = std::make_unique<TEscherShapeCache>();
    ObjList = std::make_unique<TEscherObjCache>();
    BlipList = std::make_unique<TEscherOPTCache>();
}

void TEscherDwgCache::FreeLists()
{
    // After this HasLists is false, so client data records freed later skip their removal from
    // ObjList.
    AnchorList.reset();
    ObjList.reset();
    ShapeList.reset();
    BlipList.reset();
}

// ---------------------------------------------------------------------------------------------
// Record list

Integer TEscherRecordList::IndexOf(const TEscherRecord* Rec) const
{
    // Identity search by pointer; -1 when absent.
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == Rec)
            return static_cast<Integer>(i);
    return -1;
}

Integer TEscherRecordList::Add(std::unique_ptr<TEscherRecord> Rec)
{
    // Appending makes the sorted flag false; the result is the new record's index.
    FList.push_back(std::move(Rec));
    FIsSorted = false;
    return Count() - 1;
}

void TEscherRecordList::Insert(Integer Index, std::unique_ptr<TEscherRecord> Rec)
{
    // Index may equal Count, which appends; the error reports 0..Count as the valid range.
    if (Index < 0 || Index > Count())
        XlsError(ErrXlsIndexOutBounds, {Int64(Index), AnsiString("Escher record"), Int64(0), Int64(Count())});
    FList.insert(FList.begin() + Index, std::move(Rec));
}

std::unique_ptr<TEscherRecord> TEscherRecordList::Extract(Integer Index)
{
    // Only existing slots, 0..Count-1, can be extracted.
    if (Index < 0 || Index >= Count())
        XlsError(ErrXlsIndexOutBounds,
                 {Int64(Index), AnsiString("Escher record"), Int64(0), Int64(Count() - 1)});
    // Ownership moves out first, so the erased slot holds an empty pointer.
    std::unique_ptr<TEscherRecord> r = std::move(FList[static_cast<size_t>(Index)]);
    FList.erase(FList.begin() + Index);
    return r;
}

void TEscherRecordList::Delete(Integer Index)
{
    // Out of the list first: the record's destructor may reach back into this list.
    std::unique_ptr<TEscherRecord> r = Extract(Index);
    r.reset();
}

void TEscherRecordList::Clear()
{
    // Each record leaves the vector before it is freed, last first, so a destructor reaching into
    // this list sees it without that record.
    while (!FList.empty()) {
        std::unique_ptr<TEscherRecord> r = std::move(FList.back());
        FList.pop_back();
        r.reset();
    }
}

void TEscherRecordList::Sort()
{
    // Orders by CompareRec; equal records keep their relative order.
    std::stable_sort(FList.begin(), FList.end(),
                     [](const std::unique_ptr<TEscherRecord>& a, const std::unique_ptr<TEscherRecord>& b) {
                         return a->CompareRec(*b) < 0;
                     });
    FIsSorted = true;
}

bool TEscherRecordList::Find(const TEscherRecord& Rec, Integer& Index)
{
    if (!FIsSorted)
        Sort();
    // Same binary search as the shape cache, using CompareRec; on a miss Index is the insertion
    // point lo.
    Integer lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        Integer mid = (lo + hi) / 2;
        Integer c = FList[static_cast<size_t>(mid)]->CompareRec(Rec);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid - 1;
        else {
            Index = mid;
            return true;
        }
    }
    Index = lo;
    return false;
}

void TEscherRecordList::SaveToStream(TOle2File& DataStream, TBreakList* BreakList)
{
    // Writes children in list order, the same order SplitRecords walked when planning the cuts.
    for (auto& r : FList)
        r->SaveToStream(DataStream, BreakList);
}

Int64 TEscherRecordList::TotalSizeNoSplit() const
{
    // Sums each child's 8-byte header plus body, with no BIFF record headers counted.
    Int64 n = 0;
    for (auto& r : FList)
        n += r->TotalSizeNoSplit();
    return n;
}

void TEscherRecordList::CopyFrom(const TEscherRecordList* Source, TEscherDwgCache* DrawingCaches,
                                 Integer RowOffset, Integer ColOffset, TEscherSheet* Sheet)
{
    if (!Source)
        return;
    // Each copy is appended after the existing items, so copying into a non-empty list keeps what
    // was there.
    for (auto& r : Source->FList)
        Add(TEscherRecord::CopyTo(r.get(), DrawingCaches, RowOffset, ColOffset, Sheet));
}

// ---------------------------------------------------------------------------------------------
// Record

TEscherRecord::TEscherRecord(const TEscherRecordHeader& Header, TEscherDwgGroupCache* aGroupCaches,
                             TEscherDwgCache* aDrawingCaches, TEscherContainerRecord* aParentContainer)
    : FParentContainer(aParentContainer), FDrawingCaches(aDrawingCaches), FGroupCaches(aGroupCaches),
      FVerInst(Header.VerInst), FRecType(Header.RecType), FDataLength(static_cast<Integer>(Header.Length))
{
    // FDataLength is signed, and a length above 2^31 - 1 would turn negative in the cast above, so
    // such a header is refused.
    if (Header.Length > 0x7FFFFFFFu)
        XlsError(ErrLoadingEscher);
}

TEscherRecordHeader TEscherRecord::Header() const
{
    TEscherRecordHeader h;
    h.VerInst = FVerInst;
    h.RecType = FRecType;
    // Length comes from the current size, not FDataLength. Example: a data record with a 20-byte
    // body has TotalSizeNoSplit 28 and writes Length 20; a container writes the sum of its current
    // children.
    h.Length = static_cast<LongWord>(TotalSizeNoSplit() - 8);
    return h;
}

Integer TEscherRecord::Depth() const
{
    Integer d = 0;
    // Counts parent links: a root gives 0, a child of the root gives 1.
    for (const TEscherRecord* p = FParentContainer; p; p = p->FParentContainer)
        ++d;
    return d;
}

bool TEscherRecord::Loaded() const
{
    // More bytes loaded than declared is an internal error, not a complete record.
    if (FLoadedLength > FDataLength)
        XlsError(ErrInternal);
    return FLoadedLength == FDataLength;
}

bool TEscherRecord::WaitingClientData(TClientDataClass& ClientClass) const
{
    // Plain records never wait for client data.
    ClientClass = cdcNone;
    return false;
}

void TEscherRecord::AssignClientData(std::unique_ptr<TBaseClientData> ClientData)
{
    // Only client data records take client data, and containers forward it, so reaching this base
    // version is a loading error.
    XlsError(ErrLoadingEscher);
}

Integer TEscherRecord::CompareRec(const TEscherRecord& Other) const
{
    // Orders by type first, then VerInst, then declared body length.
    if (FRecType != Other.FRecType)
        return FRecType < Other.FRecType ? -1 : 1;
    if (FVerInst != Other.FVerInst)
        return FVerInst < Other.FVerInst ? -1 : 1;
    if (FDataLength != Other.FDataLength)
        return FDataLength < Other.FDataLength ? -1 : 1;
    return 0;
}

TEscherContainerRecord* TEscherRecord::ParentForCopy() const
{
    if (!FParentContainer)
        return nullptr;
    // Children of a container copied in this pass land under its copy; a shape-level record
    // copied on its own stays beside its source (the caller appends it).
    if (FParentContainer->FCopyTarget)
        return static_cast<TEscherContainerRecord*>(FParentContainer->FCopyTarget);
    return FParentContainer;
}

std::unique_ptr<TEscherRecord> TEscherRecord::DoCopyTo(TEscherDwgCache* aDrawingCaches, Integer RowOffset,
                                                       Integer ColOffset, TEscherSheet* Sheet)
{
    TEscherRecordHeader h;
    h.VerInst = FVerInst;
    h.RecType = FRecType;
    h.Length = static_cast<LongWord>(FDataLength);
    // Create is the virtual constructor, so the copy has this record's class; its parent comes
    // from ParentForCopy.
    std::unique_ptr<TEscherRecord> copy = Create(h, FGroupCaches, aDrawingCaches, ParentForCopy());
    // Storing the copy here lets children copied next find their new parent through ParentForCopy,
    // and lets CopyDwg return it.
    FCopyTarget = copy.get();
    // The copy counts as loaded as far as the source; derived classes copy body and children.
    copy->FLoadedLength = FLoadedLength;
    return copy;
}

std::unique_ptr<TEscherRecord> TEscherRecord::CopyTo(TEscherRecord* Rec, TEscherDwgCache* aDrawingCaches,
                                                     Integer RowOffset, Integer ColOffset,
                                                     TEscherSheet* Sheet)
{
    if (!Rec)
        return nullptr;
    return Rec->DoCopyTo(aDrawingCaches, RowOffset, ColOffset, Sheet);
}

TEscherSpgrContainerRecord* TEscherRecord::Patriarch() const
{
    // Without drawing caches there is no patriarch.
    return FDrawingCaches ? FDrawingCaches->PatriarchRecord : nullptr;
}

TEscherRecord* TEscherRecord::FindRoot()
{
    if (!FDrawingCaches)
        return this;
    TEscherRecord* patriarch = Patriarch();
    // Climbs until the parent is the patriarch. Example: patriarch > shape container S > client
    // data C; from C, C's parent S is not the patriarch, but S's parent is, so S is returned.
    for (TEscherRecord* r = this; r; r = r->FParentContainer)
        if (r->FParentContainer && static_cast<TEscherRecord*>(r->FParentContainer) == patriarch)
            return r;
    return nullptr;
}

TEscherRecord* TEscherRecord::CopyDwg(Integer RowOffset, Integer ColOffset, TEscherSheet* Sheet)
{
    // Both the patriarch and the shape-level root must exist; a record outside the patriarch's
    // subtree raises an error.
    TEscherSpgrContainerRecord* patriarch = Patriarch();
    TEscherRecord* root = FindRoot();
    if (!patriarch || !root)
        XlsError(ErrLoadingEscher);
    // Copies the whole shape-level record in the same drawing, so every record under it gets a
    // copy target, this one included.
    std::unique_ptr<TEscherRecord> copy = root->DoCopyTo(FDrawingCaches, RowOffset, ColOffset, Sheet);
    patriarch->Children().Add(std::move(copy));
    // FCopyTarget was set on this record during the recursive copy above, so it points at this
    // record's copy.
    return FCopyTarget;
}

void TEscherRecord::SaveToStream(TOle2File& DataStream, TBreakList* BreakList)
{
    // An incomplete record cannot be written, since its length would not match its bytes.
    if (!Loaded())
        XlsError(ErrEscherNotLoaded);
    Byte head[8];
    Header().ToBytes(head);
    // The 8 header bytes go through WriteSplit, so they may straddle a BIFF record boundary.
    WriteSplit(DataStream, BreakList, head, 8);
}

void TEscherRecord::SplitRecords(Int64& PieceUsed, Int64& TotalBytes, Integer& PendingRecordId,
                                 TBreakList* BreakList)
{
    // A pending BIFF record id is entered into the break list with the Escher bytes used so far,
    // its 4-byte BIFF header is counted, and the piece restarts at zero.
    if (PendingRecordId > 0) {
        if (BreakList)
            BreakList->Add(static_cast<LongWord>(PendingRecordId), static_cast<LongWord>(PieceUsed));
        TotalBytes += 4;
        PieceUsed = 0;
        PendingRecordId = -1;
    }
    // The record's own 8-byte header then counts toward the current piece.
    IncNextPos(PieceUsed, 8, TotalBytes, BreakList);
}

void TEscherRecord::IncNextPos(Int64& PieceUsed, Int64 Size, Int64& TotalBytes, TBreakList* BreakList)
{
    // On entry the current piece must fit in one BIFF record.
    if (PieceUsed > EscherMaxPiece)
        XlsError(ErrInternal);
    PieceUsed += Size;
    TotalBytes += Size;
    // Example: PieceUsed 8200 plus 100 bytes gives 8300 > 8224, so PieceUsed becomes 76,
    // TotalBytes gains 100 + 4, and a CONTINUE entry with a full 8224-byte piece is added. A piece
    // of exactly 8224 is not cut.
    while (PieceUsed > EscherMaxPiece) {
        PieceUsed -= EscherMaxPiece;
        TotalBytes += 4;
        if (BreakList)
            BreakList->Add(xlr_CONTINUE, EscherMaxPiece);
    }
}

void TEscherRecord::CheckSplit(TOle2File& DataStream, TBreakList* BreakList)
{
    // AcumSize is the stream position where the next planned BIFF record starts; a stream already
    // past it means writes and plan disagree.
    Int64 at = BreakList->AcumSize();
    Int64 pos = DataStream.Get_Position();
    if (at < pos)
        XlsError(ErrInternal);
    // At the planned cut exactly, the next BIFF record header goes out before any more Escher
    // bytes.
    if (at == pos)
        WriteNewRecord(DataStream, BreakList);
}

void TEscherRecord::WriteNewRecord(TOle2File& DataStream, TBreakList* BreakList)
{
    LongWord id = BreakList->CurrentId();
    LongWord size = BreakList->CurrentSize();
    // The header holds the size as a Word; the check keeps it within one piece.
    if (size > static_cast<LongWord>(EscherMaxPiece))
        XlsError(ErrInternal);
    DataStream.WriteHeader(static_cast<Word>(id), static_cast<Word>(size));
    // Moves the break list to its next planned record.
    BreakList->IncCurrent();
}

void TEscherRecord::WriteSplit(TOle2File& DataStream, TBreakList* BreakList, const Byte* Bytes, Int64 Count)
{
    // Each turn writes only up to the next planned cut. Example: 10 bytes with 6 bytes of room
    // write 6; the next turn finds the cut, writes a BIFF header and continues with the remaining
    // 4.
    while (Count > 0) {
        CheckSplit(DataStream, BreakList);
        Int64 room = BreakList->AcumSize() - DataStream.Get_Position();
        Int64 n = std::min(room, Count);
        // No room after CheckSplit means the plan has no bytes left for this data.
        if (n <= 0)
            XlsError(ErrInternal);
        DataStream.WriteMem(Bytes, static_cast<Integer>(n));
        Bytes += n;
        Count -= n;
    }
}

// ---------------------------------------------------------------------------------------------
// Data record

TEscherDataRecord::TEscherDataRecord(const TEscherRecordHeader& Header, TEscherDwgGroupCache* aGroupCaches,
                                     TEscherDwgCache* aDrawingCaches,
                                     TEscherContainerRecord* aParentContainer)
    : TEscherRecord(Header, aGroupCaches, aDrawingCaches, aParentContainer)
{
}

std::unique_ptr<TEscherRecord> TEscherDataRecord::Create(const TEscherRecordHeader& Header,
                                                         TEscherDwgGroupCache* aGroupCaches,
                                                         TEscherDwgCache* aDrawingCaches,
                                                         TEscherContainerRecord* aParentContainer) const
{
    // Creates a plain data record, used when copying records whose class has no override.
    return std::make_unique<TEscherDataRecord>(Header, aGroupCaches, aDrawingCaches, aParentContainer);
}

void TEscherDataRecord::InitBody(ByteArray Body)
{
    // Body, declared length and loaded length become equal, so the record is complete at once.
    FData = std::move(Body);
    FDataLength = static_cast<Integer>(FData.size());
    FLoadedLength = FDataLength;
}

void TEscherDataRecord::SetBody(ByteArray Body)
{
    InitBody(std::move(Body));
}

std::unique_ptr<TEscherRecord> TEscherDataRecord::DoCopyTo(TEscherDwgCache* aDrawingCaches, Integer RowOffset,
                                                           Integer ColOffset, TEscherSheet* Sheet)
{
    std::unique_ptr<TEscherRecord> copy =
        TEscherRecord::DoCopyTo(aDrawingCaches, RowOffset, ColOffset, Sheet);
    // The base copied header and loaded length; the body bytes are copied here.
    static_cast<TEscherDataRecord*>(copy.get())->FData = FData;
    return copy;
}

void TEscherDataRecord::Load(TEscherReader& Reader)
{
    // An empty body needs no bytes and is already complete, since both lengths are 0.
    if (FDataLength == 0)
        return;
    // A body still expecting bytes from an exhausted reader cannot be loaded.
    if (Reader.Left <= 0)
        XlsError(ErrLoadingEscher);
    // The body grows as its bytes arrive, so a length no stream can satisfy costs nothing.
    Int64 n = std::min<Int64>(Reader.Left, Int64(FDataLength) - FLoadedLength);
    // Example: a 10000-byte body with 3000 bytes left in the BIFF record grows to 3000 and loads
    // 3000; the next Load with the following record reads up to the remaining 7000.
    FData.resize(static_cast<size_t>(FLoadedLength + n));
    Reader.Read(FData.data() + FLoadedLength, static_cast<Integer>(n));
    FLoadedLength += static_cast<Integer>(n);
}

void TEscherDataRecord::SaveToStream(TOle2File& DataStream, TBreakList* BreakList)
{
    TEscherRecord::SaveToStream(DataStream, BreakList);
    // Once loaded, FData.size() equals FDataLength, matching the Length Header wrote.
    WriteSplit(DataStream, BreakList, FData.data(), static_cast<Int64>(FData.size()));
}

void TEscherDataRecord::SplitRecords(Int64& PieceUsed, Int64& TotalBytes, Integer& PendingRecordId,
                                     TBreakList* BreakList)
{
    TEscherRecord::SplitRecords(PieceUsed, TotalBytes, PendingRecordId, BreakList);
    // Plans the header first, then the body bytes, mirroring the write order.
    IncNextPos(PieceUsed, FDataLength, TotalBytes, BreakList);
}

Integer TEscherDataRecord::CompareRec(const TEscherRecord& Other) const
{
    // Only when type, VerInst and length all match do the bodies decide.
    Integer c = TEscherRecord::CompareRec(Other);
    if (c != 0)
        return c;
    // Against a record that is not a data record the bodies are not compared, so they count as
    // equal.
    auto* o = dynamic_cast<const TEscherDataRecord*>(&Other);
    if (!o)
        return 0;
    size_t n = std::min(FData.size(), o->FData.size());
    // memcmp runs only over the shorter body and only when it is non-empty.
    Integer m = n ? std::memcmp(FData.data(), o->FData.data(), n) : 0;
    return m < 0 ? -1 : m > 0 ? 1 : 0;
}

Byte TEscherDataRecord::BodyByte(Integer Pos) const
{
    // Reads past the body give 0. Example: on a 6-byte body BodyWord(4) reads bytes 4-5, while
    // BodyLongWord(4) needs 8 bytes and gives 0.
    return Pos >= 0 && static_cast<size_t>(Pos) < FData.size() ? FData[static_cast<size_t>(Pos)] : 0;
}

Word TEscherDataRecord::BodyWord(Integer Pos) const
{
    return Pos >= 0 && static_cast<size_t>(Pos) + 2 <= FData.size() ? GetWord(FData.data(), Pos) : 0;
}

LongWord TEscherDataRecord::BodyLongWord(Integer Pos) const
{
    return Pos >= 0 && static_cast<size_t>(Pos) + 4 <= FData.size() ? GetLongWord(FData.data(), Pos) : 0;
}

void TEscherDataRecord::SetBodyWord(Integer Pos, Word Value)
{
    // Writes that would pass the body end are dropped without an error.
    if (Pos >= 0 && static_cast<size_t>(Pos) + 2 <= FData.size())
        SetWord(FData.data(), Pos, Value);
}

void TEscherDataRecord::SetBodyLongWord(Integer Pos, LongWord Value)
{
    if (Pos >= 0 && static_cast<size_t>(Pos) + 4 <= FData.size())
        SetLongWord(FData.data(), Pos, Value);
}

// ---------------------------------------------------------------------------------------------
// Container

TEscherContainerRecord::TEscherContainerRecord(const TEscherRecordHeader& Header,
                                               TEscherDwgGroupCache* aGroupCaches,
                                               TEscherDwgCache* aDrawingCaches,
                                               TEscherContainerRecord* aParentContainer)
    : TEscherRecord(Header, aGroupCaches, aDrawingCaches, aParentContainer)
{
}

// A length of 0 with nothing loaded makes the new container complete at once; its written size
// then follows its children.
TEscherContainerRecord::TEscherContainerRecord(Word aVerInst, Word aRecType,
                                               TEscherDwgGroupCache* aGroupCaches,
                                               TEscherDwgCache* aDrawingCaches,
                                               TEscherContainerRecord* aParentContainer)
    : TEscherRecord(TEscherRecordHeader{aVerInst, aRecType, 0}, aGroupCaches, aDrawingCaches,
                    aParentContainer)
{
}

TEscherContainerRecord::~TEscherContainerRecord()
{
    // Children are freed here, last first, while the container is still whole.
    FChildren.Clear();
}

std::unique_ptr<TEscherRecord> TEscherContainerRecord::Create(const TEscherRecordHeader& Header,
                                                              TEscherDwgGroupCache* aGroupCaches,
                                                              TEscherDwgCache* aDrawingCaches,
                                                              TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherContainerRecord>(Header, aGroupCaches, aDrawingCaches, aParentContainer);
}

std::unique_ptr<TEscherRecord> TEscherContainerRecord::DoCopyTo(TEscherDwgCache* aDrawingCaches,
                                                                Integer RowOffset, Integer ColOffset,
                                                                TEscherSheet* Sheet)
{
    std::unique_ptr<TEscherRecord> copy =
        TEscherRecord::DoCopyTo(aDrawingCaches, RowOffset, ColOffset, Sheet);
    // The base call has already set FCopyTarget to this copy, so the children copied next get the
    // copy as their parent through ParentForCopy.
    auto* c = static_cast<TEscherContainerRecord*>(copy.get());
    c->FChildren.CopyFrom(&FChildren, aDrawingCaches, RowOffset, ColOffset, Sheet);
    return copy;
}

void TEscherContainerRecord::LoadFrom(const TBaseRecord*& Record, Integer& Position)
{
    // Wraps the caller's position in a reader and writes it back, so the caller continues after
    // the bytes this load used.
    TEscherReader reader(Record, Position);
    Load(reader);
    Record = reader.Record;
    Position = reader.Position;
}

void TEscherContainerRecord::Load(TEscherReader& Reader)
{
    // A negative byte count means the BIFF data is invalid.
    if (Reader.Left < 0)
        XlsError(ErrExcelInvalid);
    // Stops when complete or when the BIFF record runs out; a later Load with the next record
    // resumes here.
    while (!Loaded() && !Reader.UsedUp()) {
        // A new child header is read only when there is no child yet or the last one is complete;
        // otherwise the unfinished last child takes the bytes.
        if (FChildren.Count() == 0 || FChildren.Items(FChildren.Count() - 1)->Loaded()) {
            Byte head[8];
            Reader.Read(head, 8);
            TEscherRecordHeader h = TEscherRecordHeader::FromBytes(head);
            // The factory picks the record class and gets this container as parent.
            FChildren.Add(CreateEscherRecord(h, FGroupCaches, FDrawingCaches, this));
        }
        TEscherRecord* last = FChildren.Items(FChildren.Count() - 1);
        last->Load(Reader);
        if (last->Loaded()) {
            // Completed children add their full size. Example: a container declaring 36 bytes with
            // two children of 8 + 10 bytes reaches 18, then 36, and is Loaded.
            FLoadedLength += static_cast<Integer>(last->TotalSizeNoSplit());
            // AfterCreate runs only once the child is complete.
            last->AfterCreate();
        }
    }
}

void TEscherContainerRecord::SaveToStream(TOle2File& DataStream, TBreakList* BreakList)
{
    TEscherRecord::SaveToStream(DataStream, BreakList);
    // Header first, then the children in order.
    FChildren.SaveToStream(DataStream, BreakList);
}

bool TEscherContainerRecord::WaitingClientData(TClientDataClass& ClientClass) const
{
    ClientClass = cdcNone;
    if (FChildren.Count() == 0)
        return false;
    // Only the last child can be waiting, since the loader adds children in order; an empty
    // container waits for nothing.
    return FChildren.Items(FChildren.Count() - 1)->WaitingClientData(ClientClass);
}

void TEscherContainerRecord::AssignClientData(std::unique_ptr<TBaseClientData> ClientData)
{
    // Client data goes to the last child; an empty container raises the loading error.
    LastRecord()->AssignClientData(std::move(ClientData));
}

TEscherRecord* TEscherContainerRecord::LastRecord() const
{
    if (FChildren.Count() == 0)
        XlsError(ErrLoadingEscher);
    return FChildren.Items(FChildren.Count() - 1);
}

void TEscherContainerRecord::SplitRecords(Int64& PieceUsed, Int64& TotalBytes, Integer& PendingRecordId,
                                          TBreakList* BreakList)
{
    TEscherRecord::SplitRecords(PieceUsed, TotalBytes, PendingRecordId, BreakList);
    // Plans its own header, then each child in list order, matching SaveToStream.
    for (Integer i = 0; i < FChildren.Count(); ++i)
        FChildren.Items(i)->SplitRecords(PieceUsed, TotalBytes, PendingRecordId, BreakList);
}

void TEscherContainerRecord::ArrangeInsertRowsAndCols(Integer RowPos, Integer RowCount, Integer ColPos,
                                                      Integer ColCount, const TSheetInfo& SheetInfo,
                                                      bool ForceMove, TEscherSheet* Sheet)
{
    // Only children with their own handling act; plain records ignore the change.
    for (Integer i = 0; i < FChildren.Count(); ++i)
        FChildren.Items(i)->ArrangeInsertRowsAndCols(RowPos, RowCount, ColPos, ColCount, SheetInfo, ForceMove,
                                                     Sheet);
}

void TEscherContainerRecord::ClearCopiedTo()
{
    TEscherRecord::ClearCopiedTo();
    // Clears the targets through the whole subtree, so a later copy does not attach children to an
    // earlier copy through ParentForCopy.
    for (Integer i = 0; i < FChildren.Count(); ++i)
        FChildren.Items(i)->ClearCopiedTo();
}

// ---------------------------------------------------------------------------------------------
// Client data

TEscherClientDataRecord::TEscherClientDataRecord(const TEscherRecordHeader& Header,
                                                 TEscherDwgGroupCache* aGroupCaches,
                                                 TEscherDwgCache* aDrawingCaches,
                                                 TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(Header, aGroupCaches, aDrawingCaches, aParentContainer)
{
    // Registers in ObjList only when the drawing has lists; the drawing group's records stay out.
    Register();
}

TEscherClientDataRecord::TEscherClientDataRecord(TEscherDwgGroupCache* aGroupCaches,
                                                 TEscherDwgCache* aDrawingCaches,
                                                 TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(TEscherRecordHeader{0x0000, 0xF011, 0}, aGroupCaches, aDrawingCaches,
                        aParentContainer)
{
    Register();
}

void TEscherClientDataRecord::Register()
{
    // Registration ignores Destroying; only the destructor checks it.
    if (InSheet())
        FDrawingCaches->ObjList->Add(this);
}

TEscherClientDataRecord::~TEscherClientDataRecord()
{
    // Clears the outside link so it does not keep pointing at this record once freed.
    if (FHolder)
        *FHolder = nullptr;
    // List upkeep is skipped during teardown or without lists, and when ObjList itself is gone.
    if (SheetUpkeep() && FDrawingCaches->ObjList)
        FDrawingCaches->ObjList->Remove(this);
}

std::unique_ptr<TEscherRecord> TEscherClientDataRecord::Create(const TEscherRecordHeader& Header,
                                                               TEscherDwgGroupCache* aGroupCaches,
                                                               TEscherDwgCache* aDrawingCaches,
                                                               TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherClientDataRecord>(Header, aGroupCaches, aDrawingCaches, aParentContainer);
}

std::unique_ptr<TEscherRecord> TEscherClientDataRecord::DoCopyTo(TEscherDwgCache* aDrawingCaches,
                                                                 Integer RowOffset, Integer ColOffset,
                                                                 TEscherSheet* Sheet)
{
    std::unique_ptr<TEscherRecord> copy =
        TEscherDataRecord::DoCopyTo(aDrawingCaches, RowOffset, ColOffset, Sheet);
    auto* c = static_cast<TEscherClientDataRecord*>(copy.get());
    if (FClientData) {
        // A deep copy of the client data; AssignClientData raises the target drawing's LastObjId
        // to its id.
        c->AssignClientData(FClientData->CopyTo());
        // A copy within the same sheet needs an object id of its own.
        if (aDrawingCaches == FDrawingCaches && aDrawingCaches)
            c->FClientData->ArrangeId(aDrawingCaches->LastObjId);
    }
    // Runs even without client data, where it does nothing.
    c->ArrangeCopyRowsAndCols(RowOffset, ColOffset);
    return copy;
}

void TEscherClientDataRecord::SaveToStream(TOle2File& DataStream, TBreakList* BreakList)
{
    TEscherDataRecord::SaveToStream(DataStream, BreakList);
    if (FClientData) {
        // Client data goes out as whole BIFF records after the Escher body; AddToZeroPos gets the
        // bytes they took so the break list can account for them.
        Int64 before = DataStream.Get_Position();
        FClientData->SaveToStream(DataStream);
        BreakList->AddToZeroPos(DataStream.Get_Position() - before);
    }
}

bool TEscherClientDataRecord::WaitingClientData(TClientDataClass& ClientClass) const
{
    // A complete record without client data waits for the kind ClientClass names: OBJ here, TXO
    // for text boxes.
    if (Loaded() && !FClientData) {
        ClientClass = this->ClientClass();
        return true;
    }
    ClientClass = cdcNone;
    return false;
}

void TEscherClientDataRecord::AssignClientData(std::unique_ptr<TBaseClientData> ClientData)
{
    FClientData = std::move(ClientData);
    // LastObjId only rises, to the highest id assigned; null client data leaves it unchanged.
    if (FClientData && FDrawingCaches && FClientData->GetId() > FDrawingCaches->LastObjId)
        FDrawingCaches->LastObjId = FClientData->GetId();
}

void TEscherClientDataRecord::SplitRecords(Int64& PieceUsed, Int64& TotalBytes, Integer& PendingRecordId,
                                           TBreakList* BreakList)
{
    TEscherDataRecord::SplitRecords(PieceUsed, TotalBytes, PendingRecordId, BreakList);
    if (FClientData) {
        // Its records are written whole between the pieces; the Escher bytes after them always
        // start a new MSODRAWING record.
        TotalBytes += FClientData->TotalSize();
        // The next record's SplitRecords then enters this id in the break list and restarts the
        // piece count.
        PendingRecordId = xlr_MSODRAWING;
    }
}

void TEscherClientDataRecord::ArrangeInsertRowsAndCols(Integer RowPos, Integer RowCount, Integer ColPos,
                                                       Integer ColCount, const TSheetInfo& SheetInfo,
                                                       bool ForceMove, TEscherSheet* Sheet)
{
    // Only the client data is changed; the Escher body is left as it is.
    if (FClientData)
        FClientData->ArrangeInsertRowsAndCols(RowPos, RowCount, ColPos, ColCount, SheetInfo);
}

void TEscherClientDataRecord::ArrangeCopyRowsAndCols(Integer RowOffset, Integer ColOffset)
{
    if (FClientData)
        FClientData->ArrangeCopyRowsAndCols(RowOffset, ColOffset);
}

TEscherClientTextBoxRecord::TEscherClientTextBoxRecord(TEscherDwgGroupCache* aGroupCaches,
                                                       TEscherDwgCache* aDrawingCaches,
                                                       TEscherContainerRecord* aParentContainer)
    : TEscherClientDataRecord(TEscherRecordHeader{0x0000, 0xF00D, 0}, aGroupCaches, aDrawingCaches,
                              aParentContainer)
{
}

std::unique_ptr<TEscherRecord>
TEscherClientTextBoxRecord::Create(const TEscherRecordHeader& Header, TEscherDwgGroupCache* aGroupCaches,
                                   TEscherDwgCache* aDrawingCaches,
                                   TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherClientTextBoxRecord>(Header, aGroupCaches, aDrawingCaches,
                                                        aParentContainer);
}

// ---------------------------------------------------------------------------------------------
// Whole streams

std::unique_ptr<TEscherContainerRecord>
CreateEscherRoot(TEscherReader& Reader, TEscherDwgGroupCache* GroupCaches, TEscherDwgCache* DrawingCaches)
{
    Byte head[8];
    // The header is read whole, and the root is a container with no parent whatever type it names;
    // its body loads later through Load or LoadFrom.
    Reader.Read(head, 8);
    TEscherRecordHeader h = TEscherRecordHeader::FromBytes(head);
    return std::make_unique<TEscherContainerRecord>(h, GroupCaches, DrawingCaches, nullptr);
}

Int64 EscherStreamSize(TEscherRecord* Root, Word RecordId)
{
    if (!Root)
        return 0;
    Int64 piece = 0, total = 0;
    // The same walk as the save, without a break list. Example: a root holding one 20-byte data
    // record counts the 4-byte BIFF header, 8 root bytes and 28 child bytes, 40 in all.
    Integer pending = RecordId;
    Root->SplitRecords(piece, total, pending, nullptr);
    return total;
}

void EscherSaveStream(TEscherRecord* Root, Word RecordId, TOle2File& DataStream)
{
    if (!Root)
        return;
    // The break list starts counting at the stream's current position.
    TBreakList breaks(DataStream.Get_Position());
    Int64 piece = 0, total = 0;
    Integer pending = RecordId;
    Root->SplitRecords(piece, total, pending, &breaks);
    // The final entry closes the last piece with the Escher bytes it used.
    breaks.Add(0, static_cast<LongWord>(piece));
    // The write follows the plan just built, cutting BIFF records where it says.
    Root->SaveToStream(DataStream, &breaks);
}
