/*
 * Builds and maintains the typed records of a drawing stream. CreateEscherRecord picks a record
 * class from the header's type and container flag. Each typed record registers on construction,
 * either in its parent shape container or in the sheet and workbook caches (anchor, shape and blip
 * lists; drawing, drawing-group and picture-store pointers), and unregisters in its destructor.
 * Anchors convert between cell-plus-offset corners and sheet positions, so shapes can follow
 * inserted or deleted rows and columns. The drawing and drawing-group records hand out shape ids
 * in slots of 1024, and option records keep counted references to picture-store entries whose
 * store positions they write back on save.
 */
#include "RudUvud/xlsadapter/XlsEscherShapes.h"

#include "RudUvud/xlsadapter/XlsEscherGraphToBSE.h"
#include "RudUvud/xlsadapter/XlsEscherRules.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zivXlsMessages;

namespace {

// Creation function stored in the class table. It builds a T from the four shared construction
// arguments, so every branch of CreateEscherRecord fills the same function-pointer type.
template <class T>
std::unique_ptr<TEscherRecord> Make(const TEscherRecordHeader& H, TEscherDwgGroupCache* G, TEscherDwgCache* D,
                                    TEscherContainerRecord* P)
{
    return std::make_unique<T>(H, G, D, P);
}

// The shape container a part is created in; a part anywhere else is refused like the class check
// of a typed list would refuse it.
TEscherSpContainerRecord* ShapeContainerOf(TEscherContainerRecord* Parent)
{
    auto* sp = dynamic_cast<TEscherSpContainerRecord*>(Parent);
    // A null parent is accepted and yields null. Only a non-null parent of another class raises
    // ErrLoadingEscher.
    if (Parent && !sp)
        XlsError(ErrLoadingEscher);
    return sp;
}

// std::nearbyint rounds in the current rounding mode. In the default mode halves go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
Int64 RoundEven(double V)
{
    return static_cast<Int64>(std::nearbyint(V));
}

// Packs each LongWord as 4 bytes one after another through SetLongWord, so two words give an
// 8-byte body and four give 16.
ByteArray Bytes16(std::initializer_list<LongWord> Words)
{
    ByteArray b(Words.size() * 4);
    Integer p = 0;
    for (LongWord w : Words) {
        SetLongWord(b.data(), p, w);
        p += 4;
    }
    return b;
}

// Property table entries (property word, value) followed by complex data.
ByteArray PropTable(std::initializer_list<std::pair<Word, LongWord>> Props)
{
    // Six bytes per entry: the 2-byte property word at p and its 4-byte value at p + 2. Three
    // entries fill 18 bytes.
    ByteArray b(Props.size() * 6);
    Integer p = 0;
    for (auto& [w, v] : Props) {
        SetWord(b.data(), p, w);
        SetLongWord(b.data(), p + 2, v);
        p += 6;
    }
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The class table

std::unique_ptr<TEscherRecord> CreateEscherRecord(const TEscherRecordHeader& Header,
                                                  TEscherDwgGroupCache* GroupCaches,
                                                  TEscherDwgCache* DrawingCaches,
                                                  TEscherContainerRecord* ParentContainer)
{
    // A length no container can hold is refused before anything is built from it.
    if (Header.Length > 0x7FFFFFFFu)
        XlsError(ErrLoadingEscher);
    // The record plus 8 more bytes must fit in what the parent has not yet loaded. For a parent of
    // length 100 with 60 bytes loaded, room is 100 - 60 - 8 = 32, so a length of 33 is refused.
    if (ParentContainer) {
        Int64 room = Int64(ParentContainer->DataLength()) - ParentContainer->LoadedLength() - 8;
        if (Int64(Header.Length) > room)
            XlsError(ErrLoadingEscher);
        // A new container sits one level below its parent. Nesting that would reach EscherMaxDepth
        // is refused, which caps how deep containers can be stacked.
        if (Header.IsContainer() && ParentContainer->Depth() + 1 >= EscherMaxDepth)
            XlsError(ErrLoadingEscher);
    }
    using G = TEscherDwgGroupCache;
    using D = TEscherDwgCache;
    using P = TEscherContainerRecord;
    // Each branch of both switches sets this, and both switches end in a default, so make is never
    // null when it is called.
    std::unique_ptr<TEscherRecord> (*make)(const TEscherRecordHeader&, G*, D*, P*) = nullptr;
    // The container flag chooses which table applies, so a type number means different classes
    // depending on that flag. Unknown types fall back to the plain container or the plain data
    // record.
    if (Header.IsContainer()) {
        switch (Header.RecType) {
        case 0xF001:
            make = Make<TEscherBStoreRecord>;
            break;
        case 0xF003:
            make = Make<TEscherSpgrContainerRecord>;
            break;
        case 0xF004:
            make = Make<TEscherSpContainerRecord>;
            break;
        case 0xF005:
            make = Make<TEscherSolverContainerRecord>;
            break;
        default:
            make = Make<TEscherContainerRecord>;
        }
    } else {
        switch (Header.RecType) {
        case 0xF006:
            make = Make<TEscherDggRecord>;
            break;
        case 0xF007:
            make = Make<TEscherBSERecord>;
            break;
        case 0xF008:
            make = Make<TEscherDgRecord>;
            break;
        case 0xF00A:
            make = Make<TEscherSPRecord>;
            break;
        case 0xF00B:
            make = Make<TEscherOPTRecord>;
            break;
        case 0xF00D:
            make = Make<TEscherClientTextBoxRecord>;
            break;
        case 0xF010:
            make = Make<TEscherClientAnchorRecord>;
            break;
        case 0xF011:
            make = Make<TEscherClientDataRecord>;
            break;
        case 0xF012:
            make = Make<TEscherConnectorRuleRecord>;
            break;
        case 0xF013:
            make = Make<TEscherAlignRuleRecord>;
            break;
        case 0xF014:
            make = Make<TEscherArcRuleRecord>;
            break;
        case 0xF017:
            make = Make<TEscherCalloutRuleRecord>;
            break;
        case 0xF11E:
            make = Make<TEscherSplitMenuRecord>;
            break;
        default:
            make = Make<TEscherDataRecord>;
        }
    }
    // The new record is returned as a unique_ptr, so the caller owns it.
    return make(Header, GroupCaches, DrawingCaches, ParentContainer);
}

// ---------------------------------------------------------------------------------------------
// Cell arithmetic

Int64 EscherColPos(const TEscherSheet& Sheet, Integer Col, Integer Offset)
{
    // Sums the widths of every column before Col, then adds Offset as a fraction of Col's own
    // width in 1024ths. With all widths 100, Col 2 and Offset 512 give 200 + 50 = 250. The cost
    // grows linearly with Col.
    Int64 x = 0;
    for (Integer i = 0; i < Col; ++i)
        x += Sheet.GetColWidth(i);
    return x + RoundEven(double(Offset) * Sheet.GetColWidth(Col) / 1024.0);
}

// Rows use 255ths of the row height instead of 1024ths. With heights of 20, Row 3 and Offset 127
// give 60 + round(9.96) = 70.
Int64 EscherRowPos(const TEscherSheet& Sheet, Integer Row, Integer Offset)
{
    Int64 y = 0;
    for (Integer i = 0; i < Row; ++i)
        y += Sheet.GetRowHeight(i);
    return y + RoundEven(double(Offset) * Sheet.GetRowHeight(Row) / 255.0);
}

namespace {
// Inverse of the position functions. It walks cells from 0 while the running start is at or before
// Pos and keeps the last such cell. The distance past that cell's start then becomes a fraction of
// its size in Units.
template <class TSize>
void CellOfPos(Int64 Pos, Integer Last, Integer Units, TSize Size, Word& Cell, Word& Offset)
{
    Int64 start = 0, cellStart = 0;
    Integer cell = 0;
    // The walk also stops after Last, so a position beyond the sheet lands in cell Last with its
    // offset clamped. Example with widths of 100 and Pos 250: cells 0, 1 and 2 start at 0, 100 and
    // 200; cell 3 would start at 300, so the result is cell 2 with a remainder of 50.
    for (Integer i = 0; i <= Last && start <= Pos; ++i) {
        cell = i;
        cellStart = start;
        start += Size(i);
    }
    Integer w = Size(cell);
    // A zero-size cell gives offset 0 instead of dividing by zero. Continuing the example, 50 /
    // 100 * 1024 = 512. A Pos exactly on a boundary, such as 200, picks cell 2 with offset 0.
    Int64 off = w > 0 ? RoundEven(double(Pos - cellStart) / w * Units) : 0;
    Cell = static_cast<Word>(cell);
    // The cell never exceeds Last, so it fits a Word for both callers. The offset is clamped to
    // 0..Units.
    Offset = static_cast<Word>(std::clamp<Int64>(off, 0, Units));
}
} // namespace

// Columns run 0..255, with offsets in 1024ths of the column width, the same units EscherColPos
// reads.
void EscherColOfPos(const TEscherSheet& Sheet, Int64 X, Word& Col, Word& Offset)
{
    CellOfPos(
        X, 255, 1024, [&](Integer i) { return Sheet.GetColWidth(i); }, Col, Offset);
}

// Rows run 0..65535, with offsets in 255ths of the row height, the same units EscherRowPos reads.
void EscherRowOfPos(const TEscherSheet& Sheet, Int64 Y, Word& Row, Word& Offset)
{
    CellOfPos(
        Y, 65535, 255, [&](Integer i) { return Sheet.GetRowHeight(i); }, Row, Offset);
}

// ---------------------------------------------------------------------------------------------
// Anchor

TEscherClientAnchorRecord::TEscherClientAnchorRecord(const TEscherRecordHeader& Header,
                                                     TEscherDwgGroupCache* aGroupCaches,
                                                     TEscherDwgCache* aDrawingCaches,
                                                     TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(Header, aGroupCaches, aDrawingCaches, aParentContainer)
{
    Register();
}

TEscherClientAnchorRecord::TEscherClientAnchorRecord(const TClientAnchor& Anchor,
                                                     TEscherDwgGroupCache* aGroupCaches,
                                                     TEscherDwgCache* aDrawingCaches,
                                                     TEscherContainerRecord* aParentContainer,
                                                     TEscherSheet* Sheet)
    : TEscherDataRecord(TEscherRecordHeader{0x0000, 0xF010, 18}, aGroupCaches, aDrawingCaches,
                        aParentContainer)
{
    // An 18-byte body holds nine Words and matches the header length. It must exist before
    // PutAnchor writes into it.
    InitBody(ByteArray(18));
    PutAnchor(Anchor);
    // Caches the corners' sheet positions so RestoreObjectCoords can rebuild them after cell sizes
    // change. Without a Sheet nothing is cached.
    SaveObjectCoords(Sheet);
    Register();
}

// Makes this record the parent shape container's anchor, replacing any earlier anchor link there.
// When the drawing belongs to a sheet, it also adds the record to the drawing's anchor list. A
// parent of another class raises ErrLoadingEscher through ShapeContainerOf.
void TEscherClientAnchorRecord::Register()
{
    TEscherSpContainerRecord* sp = ShapeContainerOf(FParentContainer);
    if (sp)
        sp->AnchorRec = this;
    if (InSheet())
        FDrawingCaches->AnchorList->Add(this);
}

// Undoes Register. The record leaves the anchor list only when SheetUpkeep holds. The container's
// link is cleared only if it still names this record, so an anchor that was replaced does not
// clear its successor.
TEscherClientAnchorRecord::~TEscherClientAnchorRecord()
{
    if (SheetUpkeep())
        FDrawingCaches->AnchorList->Remove(this);
    if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(FParentContainer))
        if (sp->AnchorRec == this)
            sp->AnchorRec = nullptr;
}

std::unique_ptr<TEscherRecord>
TEscherClientAnchorRecord::Create(const TEscherRecordHeader& Header, TEscherDwgGroupCache* aGroupCaches,
                                  TEscherDwgCache* aDrawingCaches,
                                  TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherClientAnchorRecord>(Header, aGroupCaches, aDrawingCaches,
                                                       aParentContainer);
}

// Reads nine Words at even body offsets 0..16 in the field order of TClientAnchor. PutAnchor
// writes the same layout back.
TClientAnchor TEscherClientAnchorRecord::GetAnchor() const
{
    TClientAnchor a;
    a.AnchorFlags = BodyWord(0);
    a.StartCol = BodyWord(2);
    a.StartColOffset = BodyWord(4);
    a.StartRow = BodyWord(6);
    a.StartRowOffset = BodyWord(8);
    a.EndCol = BodyWord(10);
    a.EndColOffset = BodyWord(12);
    a.EndRow = BodyWord(14);
    a.EndRowOffset = BodyWord(16);
    return a;
}

void TEscherClientAnchorRecord::PutAnchor(const TClientAnchor& A)
{
    SetBodyWord(0, A.AnchorFlags);
    SetBodyWord(2, A.StartCol);
    SetBodyWord(4, A.StartColOffset);
    SetBodyWord(6, A.StartRow);
    SetBodyWord(8, A.StartRowOffset);
    SetBodyWord(10, A.EndCol);
    SetBodyWord(12, A.EndColOffset);
    SetBodyWord(14, A.EndRow);
    SetBodyWord(16, A.EndRowOffset);
}

// Writing new corners also refreshes the cached rectangle, so a later RestoreObjectCoords starts
// from the new placement.
void TEscherClientAnchorRecord::SetAnchor(const TClientAnchor& Anchor, TEscherSheet* Sheet)
{
    PutAnchor(Anchor);
    SaveObjectCoords(Sheet);
}

// Copies through the base class, then shifts both corners by the row and column offsets. The sums
// are stored as Word. The offsets within the cells are kept.
std::unique_ptr<TEscherRecord> TEscherClientAnchorRecord::DoCopyTo(TEscherDwgCache* aDrawingCaches,
                                                                   Integer RowOffset, Integer ColOffset,
                                                                   TEscherSheet* Sheet)
{
    std::unique_ptr<TEscherRecord> copy =
        TEscherDataRecord::DoCopyTo(aDrawingCaches, RowOffset, ColOffset, Sheet);
    auto* c = static_cast<TEscherClientAnchorRecord*>(copy.get());
    TClientAnchor a = GetAnchor();
    a.StartRow = static_cast<Word>(a.StartRow + RowOffset);
    a.EndRow = static_cast<Word>(a.EndRow + RowOffset);
    a.StartCol = static_cast<Word>(a.StartCol + ColOffset);
    a.EndCol = static_cast<Word>(a.EndCol + ColOffset);
    c->PutAnchor(a);
    // The saved rectangle is copied as it is, not recomputed, so the copy keeps the source's
    // cached sheet positions.
    c->SavedRect = SavedRect;
    return copy;
}

// Only anchors whose low two flag bits are nonzero cache positions. Kind 0 anchors are moved cell
// by cell in ArrangeInsertRowsAndCols and never read the cache.
void TEscherClientAnchorRecord::SaveObjectCoords(TEscherSheet* Sheet)
{
    TClientAnchor a = GetAnchor();
    if (!Sheet || (a.AnchorFlags & 3) == 0)
        return;
    SavedRect.LeftPos = static_cast<Integer>(EscherColPos(*Sheet, a.StartCol, a.StartColOffset));
    SavedRect.TopPos = static_cast<Integer>(EscherRowPos(*Sheet, a.StartRow, a.StartRowOffset));
    SavedRect.RightPos = static_cast<Integer>(EscherColPos(*Sheet, a.EndCol, a.EndColOffset));
    SavedRect.BottomPos = static_cast<Integer>(EscherRowPos(*Sheet, a.EndRow, a.EndRowOffset));
}

// Rebuilds corners from the cached rectangle after cell sizes changed. Kind 3 puts all four
// corners back at their saved sheet positions. Kinds 1 and 2 keep the current start corner and
// move the end corner to the start plus the saved width and height.
void TEscherClientAnchorRecord::RestoreObjectCoords(TEscherSheet* Sheet)
{
    TClientAnchor a = GetAnchor();
    Integer kind = a.AnchorFlags & 3;
    if (!Sheet || kind == 0)
        return;
    if (kind == 3) {
        EscherColOfPos(*Sheet, SavedRect.LeftPos, a.StartCol, a.StartColOffset);
        EscherColOfPos(*Sheet, SavedRect.RightPos, a.EndCol, a.EndColOffset);
        EscherRowOfPos(*Sheet, SavedRect.TopPos, a.StartRow, a.StartRowOffset);
        EscherRowOfPos(*Sheet, SavedRect.BottomPos, a.EndRow, a.EndRowOffset);
    } else {
        Int64 x = EscherColPos(*Sheet, a.StartCol, a.StartColOffset);
        Int64 y = EscherRowPos(*Sheet, a.StartRow, a.StartRowOffset);
        // Example: saved Left 100 and Right 350, with the start corner now at x 200. The end
        // corner is looked up at 200 + 250 = 450, so the width stays 250.
        EscherColOfPos(*Sheet, x + SavedRect.RightPos - SavedRect.LeftPos, a.EndCol, a.EndColOffset);
        EscherRowOfPos(*Sheet, y + SavedRect.BottomPos - SavedRect.TopPos, a.EndRow, a.EndRowOffset);
    }
    PutAnchor(a);
}

// Shifts the anchor for Count rows or columns at Pos; a negative count removes cells. It acts only
// when the change is on this drawing's own sheet.
void TEscherClientAnchorRecord::ArrangeInsertRowsAndCols(Integer RowPos, Integer RowCount, Integer ColPos,
                                                         Integer ColCount, const TSheetInfo& SheetInfo,
                                                         bool ForceMove, TEscherSheet* Sheet)
{
    if (SheetInfo.InsSheet != SheetInfo.FormulaSheet)
        return;
    TClientAnchor a = GetAnchor();
    // kind is the low two flag bits, and ForceMove forces kind 2. Kinds 0, 1 and 2 move corners in
    // cells here; kind 3 only restores saved sheet positions.
    Integer kind = ForceMove ? 2 : (a.AnchorFlags & 3);
    if (kind == 0) {
        // Kind 0: each corner moves on its own, and corners before Pos stay. Deleting 3 rows at
        // Pos 10 turns a corner at row 11 into 8, which is before Pos, so it becomes row 10 with
        // offset 0. A corner at row 15 becomes row 12 and keeps its offset.
        auto move = [](Word& Cell, Word& Offset, Integer Pos, Integer Count, Integer Max) {
            if (Cell < Pos)
                return;
            Integer moved = Cell + Count;
            if (moved < Pos)
                Offset = 0; // the cell was deleted: the corner goes to the start of the next one
            Cell = static_cast<Word>(std::clamp(moved, Pos, Max));
        };
        move(a.StartRow, a.StartRowOffset, RowPos, RowCount, 65535);
        move(a.EndRow, a.EndRowOffset, RowPos, RowCount, 65535);
        move(a.StartCol, a.StartColOffset, ColPos, ColCount, 255);
        move(a.EndCol, a.EndColOffset, ColPos, ColCount, 255);
        PutAnchor(a);
    } else if (kind == 1 || kind == 2) {
        // Kinds 1 and 2: the start moves like a kind-0 corner but keeps its offset. The end moves
        // by the same delta and never lands before the new start. An anchor that starts before Pos
        // is left unchanged here even if its end lies after Pos. Afterwards RestoreObjectCoords
        // recomputes the end from the saved size.
        auto move = [](Word& Start, Word& End, Integer Pos, Integer Count, Integer Max) {
            if (Start < Pos)
                return;
            Integer start = std::clamp(Start + Count, Pos, Max);
            Integer delta = start - Start;
            End = static_cast<Word>(std::clamp(End + delta, start, Max));
            Start = static_cast<Word>(start);
        };
        move(a.StartRow, a.EndRow, RowPos, RowCount, 65535);
        move(a.StartCol, a.EndCol, ColPos, ColCount, 255);
        PutAnchor(a);
        RestoreObjectCoords(Sheet);
    } else
        RestoreObjectCoords(Sheet);
}

// True only for kind 0 or kind 2 anchors lying completely inside FirstRow..LastRow and
// FirstCol..LastCol. Kinds 1 and 3 always give false.
bool TEscherClientAnchorRecord::AllowCopy(Integer FirstRow, Integer LastRow, Integer FirstCol,
                                          Integer LastCol) const
{
    TClientAnchor a = GetAnchor();
    Integer kind = a.AnchorFlags & 3;
    return (kind == 0 || kind == 2) && a.StartRow >= FirstRow && a.EndRow <= LastRow &&
           a.StartCol >= FirstCol && a.EndCol <= LastCol;
}

// Stricter than AllowCopy: only kind 0 anchors fully inside the range give true.
bool TEscherClientAnchorRecord::AllowDelete(Integer FirstRow, Integer LastRow, Integer FirstCol,
                                            Integer LastCol) const
{
    TClientAnchor a = GetAnchor();
    return (a.AnchorFlags & 3) == 0 && a.StartRow >= FirstRow && a.EndRow <= LastRow &&
           a.StartCol >= FirstCol && a.EndCol <= LastCol;
}

// ---------------------------------------------------------------------------------------------
// Shape

TEscherSPRecord::TEscherSPRecord(const TEscherRecordHeader& Header, TEscherDwgGroupCache* aGroupCaches,
                                 TEscherDwgCache* aDrawingCaches, TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(Header, aGroupCaches, aDrawingCaches, aParentContainer)
{
    Register();
}

// Builds a new shape record whose 8-byte body holds ShapeId, then Flags.
TEscherSPRecord::TEscherSPRecord(Word aVerInst, LongWord ShapeId, LongWord Flags,
                                 TEscherDwgGroupCache* aGroupCaches, TEscherDwgCache* aDrawingCaches,
                                 TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(TEscherRecordHeader{aVerInst, 0xF00A, 8}, aGroupCaches, aDrawingCaches,
                        aParentContainer)
{
    InitBody(Bytes16({ShapeId, Flags}));
    Register();
}

// Links this record as the container's shape record and, for a sheet drawing, adds it to the
// drawing's shape list.
void TEscherSPRecord::Register()
{
    TEscherSpContainerRecord* sp = ShapeContainerOf(FParentContainer);
    if (sp)
        sp->ShapeRec = this;
    if (InSheet())
        FDrawingCaches->ShapeList->Add(this);
}

// While the sheet's caches are kept, a removed shape lowers the drawing's shape count. Through
// DecShapeCount it also lowers the group's saved shape total. The solver record then drops its
// references to the shape, and the shape leaves the shape list.
TEscherSPRecord::~TEscherSPRecord()
{
    if (SheetUpkeep()) {
        if (FDrawingCaches->DgRecord)
            FDrawingCaches->DgRecord->DecShapeCount();
        if (FDrawingCaches->SolverRecord)
            FDrawingCaches->SolverRecord->DeleteRef(this);
        FDrawingCaches->ShapeList->Remove(this);
    }
    if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(FParentContainer))
        if (sp->ShapeRec == this)
            sp->ShapeRec = nullptr;
}

std::unique_ptr<TEscherRecord> TEscherSPRecord::Create(const TEscherRecordHeader& Header,
                                                       TEscherDwgGroupCache* aGroupCaches,
                                                       TEscherDwgCache* aDrawingCaches,
                                                       TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherSPRecord>(Header, aGroupCaches, aDrawingCaches, aParentContainer);
}

// A copied shape needs a fresh id from the target drawing, so a target without a drawing record is
// refused before anything is copied. IncMaxShapeId also raises that drawing's shape count.
std::unique_ptr<TEscherRecord> TEscherSPRecord::DoCopyTo(TEscherDwgCache* aDrawingCaches, Integer RowOffset,
                                                         Integer ColOffset, TEscherSheet* Sheet)
{
    if (!aDrawingCaches || !aDrawingCaches->DgRecord)
        XlsError(ErrLoadingEscher);
    std::unique_ptr<TEscherRecord> copy =
        TEscherDataRecord::DoCopyTo(aDrawingCaches, RowOffset, ColOffset, Sheet);
    static_cast<TEscherSPRecord*>(copy.get())->SetShapeId(aDrawingCaches->DgRecord->IncMaxShapeId());
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Shape and group containers

TEscherSpContainerRecord::TEscherSpContainerRecord(TEscherDwgGroupCache* aGroupCaches,
                                                   TEscherDwgCache* aDrawingCaches,
                                                   TEscherContainerRecord* aParentContainer)
    : TEscherContainerRecord(0x000F, 0xF004, aGroupCaches, aDrawingCaches, aParentContainer)
{
}

TEscherSpContainerRecord::~TEscherSpContainerRecord()
{
    // The parts clear their links while this container is still whole.
    FChildren.Clear();
}

std::unique_ptr<TEscherRecord>
TEscherSpContainerRecord::Create(const TEscherRecordHeader& Header, TEscherDwgGroupCache* aGroupCaches,
                                 TEscherDwgCache* aDrawingCaches,
                                 TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherSpContainerRecord>(Header, aGroupCaches, aDrawingCaches, aParentContainer);
}

TEscherSpgrContainerRecord::TEscherSpgrContainerRecord(const TEscherRecordHeader& Header,
                                                       TEscherDwgGroupCache* aGroupCaches,
                                                       TEscherDwgCache* aDrawingCaches,
                                                       TEscherContainerRecord* aParentContainer)
    : TEscherContainerRecord(Header, aGroupCaches, aDrawingCaches, aParentContainer)
{
    Register();
}

TEscherSpgrContainerRecord::TEscherSpgrContainerRecord(TEscherDwgGroupCache* aGroupCaches,
                                                       TEscherDwgCache* aDrawingCaches,
                                                       TEscherContainerRecord* aParentContainer)
    : TEscherContainerRecord(0x000F, 0xF003, aGroupCaches, aDrawingCaches, aParentContainer)
{
    Register();
}

// The first group container built in a sheet drawing becomes the patriarch. Later ones, nested
// groups included, leave the link as it is.
void TEscherSpgrContainerRecord::Register()
{
    if (InSheet() && !FDrawingCaches->PatriarchRecord)
        FDrawingCaches->PatriarchRecord = this;
}

// Children are cleared first, while this container may still be the patriarch. The link is then
// dropped only if it still names this container.
TEscherSpgrContainerRecord::~TEscherSpgrContainerRecord()
{
    FChildren.Clear();
    if (FDrawingCaches && FDrawingCaches->PatriarchRecord == this)
        FDrawingCaches->PatriarchRecord = nullptr;
}

std::unique_ptr<TEscherRecord>
TEscherSpgrContainerRecord::Create(const TEscherRecordHeader& Header, TEscherDwgGroupCache* aGroupCaches,
                                   TEscherDwgCache* aDrawingCaches,
                                   TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherSpgrContainerRecord>(Header, aGroupCaches, aDrawingCaches,
                                                        aParentContainer);
}

// ---------------------------------------------------------------------------------------------
// Drawing record

TEscherDgRecord::TEscherDgRecord(const TEscherRecordHeader& Header, TEscherDwgGroupCache* aGroupCaches,
                                 TEscherDwgCache* aDrawingCaches, TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(Header, aGroupCaches, aDrawingCaches, aParentContainer)
{
    Register();
}

// The drawing id goes into the header's instance bits, shifted left by 4. The body holds the shape
// count followed by FirstShapeId + 1.
TEscherDgRecord::TEscherDgRecord(LongWord ShapeCount, Word DrawingId, LongWord FirstShapeId,
                                 TEscherDwgGroupCache* aGroupCaches, TEscherDwgCache* aDrawingCaches,
                                 TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(TEscherRecordHeader{static_cast<Word>(DrawingId << 4), 0xF008, 8}, aGroupCaches,
                        aDrawingCaches, aParentContainer)
{
    InitBody(Bytes16({ShapeCount, FirstShapeId + 1}));
    Register();
}

// A sheet drawing may have only one drawing record; a second one raises ErrDgDuplicated. Records
// outside a sheet register nowhere.
void TEscherDgRecord::Register()
{
    if (!InSheet())
        return;
    if (FDrawingCaches->DgRecord)
        XlsError(ErrDgDuplicated);
    FDrawingCaches->DgRecord = this;
}

TEscherDgRecord::~TEscherDgRecord()
{
    // The clusters go back to the drawing group even when the whole drawing is torn down.
    if (FGroupCaches && FGroupCaches->DggRecord && InSheet())
        FGroupCaches->DggRecord->DestroyClusters(DrawingId());
    if (FDrawingCaches && FDrawingCaches->DgRecord == this)
        FDrawingCaches->DgRecord = nullptr;
}

std::unique_ptr<TEscherRecord> TEscherDgRecord::Create(const TEscherRecordHeader& Header,
                                                       TEscherDwgGroupCache* aGroupCaches,
                                                       TEscherDwgCache* aDrawingCaches,
                                                       TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherDgRecord>(Header, aGroupCaches, aDrawingCaches, aParentContainer);
}

// The copy is a new drawing. It reserves a fresh drawing id and cluster slot from the group before
// the base copy runs. It keeps the source's version bits and starts with a count of 0 and first +
// 1 as its second value. Example: id 3 gives VerInst 0x30 combined with the version.
std::unique_ptr<TEscherRecord> TEscherDgRecord::DoCopyTo(TEscherDwgCache* aDrawingCaches, Integer RowOffset,
                                                         Integer ColOffset, TEscherSheet* Sheet)
{
    if (!FGroupCaches || !FGroupCaches->DggRecord)
        XlsError(ErrLoadingEscher);
    Word id = 0;
    LongWord first = 0;
    FGroupCaches->DggRecord->GetNewDgIdAndCluster(id, first);
    std::unique_ptr<TEscherRecord> copy =
        TEscherDataRecord::DoCopyTo(aDrawingCaches, RowOffset, ColOffset, Sheet);
    auto* c = static_cast<TEscherDgRecord*>(copy.get());
    c->SetVerInst(static_cast<Word>((id << 4) | Version()));
    c->SetBodyLongWord(0, 0);
    c->SetBodyLongWord(4, first + 1);
    return copy;
}

bool TEscherDgRecord::CanNumberShapes() const
{
    return FGroupCaches && FGroupCaches->DggRecord;
}

// Counts one more shape, then asks the drawing group for the next id after LastShapeId. The id is
// stored as the second body value and returned.
LongWord TEscherDgRecord::IncMaxShapeId()
{
    if (!FGroupCaches || !FGroupCaches->DggRecord)
        XlsError(ErrLoadingEscher);
    SetBodyLongWord(0, ShapesInDrawing() + 1);
    Int64 id = FGroupCaches->DggRecord->AddImage(DrawingId(), LastShapeId());
    SetBodyLongWord(4, static_cast<LongWord>(id));
    return static_cast<LongWord>(id);
}

// The count never drops below 0. The drawing group's saved shape total is lowered as well.
void TEscherDgRecord::DecShapeCount()
{
    if (ShapesInDrawing() > 0)
        SetBodyLongWord(0, ShapesInDrawing() - 1);
    if (FGroupCaches && FGroupCaches->DggRecord)
        FGroupCaches->DggRecord->RemoveImage(DrawingId());
}

// ---------------------------------------------------------------------------------------------
// Drawing-group record

TEscherDggRecord::TEscherDggRecord(const TEscherRecordHeader& Header, TEscherDwgGroupCache* aGroupCaches,
                                   TEscherDwgCache* aDrawingCaches, TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(Header, aGroupCaches, aDrawingCaches, aParentContainer)
{
    Register();
}

// A fresh drawing-group body of four LongWords, 2, 1, 0 and 0. The 1 at offset 4 is the stored
// slot count, which GetNewCluster keeps one above the slot total, so no cluster slots exist yet.
TEscherDggRecord::TEscherDggRecord(TEscherDwgGroupCache* aGroupCaches, TEscherDwgCache* aDrawingCaches,
                                   TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(TEscherRecordHeader{0x0000, 0xF006, 16}, aGroupCaches, aDrawingCaches,
                        aParentContainer)
{
    InitBody(Bytes16({2, 1, 0, 0}));
    Register();
}

void TEscherDggRecord::Register()
{
    // Only the drawing group's own record serves the workbook: one in a sheet stream stays a
    // record of that sheet, so that nothing outlives it by pointing into it.
    if (!FGroupCaches || InSheet())
        return;
    if (FGroupCaches->DggRecord)
        XlsError(ErrDggDuplicated);
    FGroupCaches->DggRecord = this;
}

TEscherDggRecord::~TEscherDggRecord()
{
    if (FGroupCaches && FGroupCaches->DggRecord == this)
        FGroupCaches->DggRecord = nullptr;
}

std::unique_ptr<TEscherRecord> TEscherDggRecord::Create(const TEscherRecordHeader& Header,
                                                        TEscherDwgGroupCache* aGroupCaches,
                                                        TEscherDwgCache* aDrawingCaches,
                                                        TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherDggRecord>(Header, aGroupCaches, aDrawingCaches, aParentContainer);
}

// Cluster slots are 8-byte pairs after a 16-byte head. The stored count minus one is clamped to
// the pairs the body really holds: a stored 5 with a 40-byte body gives min(4, 3) = 3.
Integer TEscherDggRecord::SlotCount() const
{
    Int64 stored = Int64(ClusterSlots()) - 1;
    Int64 room = FData.size() >= 16 ? Int64(FData.size() - 16) / 8 : 0;
    return static_cast<Integer>(std::clamp<Int64>(stored, 0, room));
}

// Finds or appends an 8-byte slot holding a drawing id and ids used. For a new drawing it scans
// every slot for the highest drawing id and the first slot whose drawing is 0; the new id is that
// highest id + 1. For an existing drawing it scans backward and stops at that drawing's last slot,
// so only the highest free slot after it can be reused.
void TEscherDggRecord::GetNewCluster(Word& DrawingId, bool NewDrawing, Int64 UsedIds, LongWord& FirstShapeId)
{
    Integer slots = SlotCount();
    Integer free = -1;
    if (NewDrawing) {
        LongWord highest = 0;
        for (Integer k = 0; k < slots; ++k) {
            highest = std::max(highest, ClusterDrawing(k));
            if (free < 0 && ClusterDrawing(k) == 0)
                free = k;
        }
        DrawingId = static_cast<Word>(std::max<LongWord>(highest + 1, 1));
    } else {
        for (Integer k = slots - 1; k >= 0; --k) {
            if (ClusterDrawing(k) == DrawingId)
                break;
            if (free < 0 && ClusterDrawing(k) == 0)
                free = k;
        }
    }
    // Without a free slot the body grows by one slot after those SlotCount counts, and the stored
    // count becomes slots + 2.
    if (free < 0) {
        // A stored slot count beyond the body is cut back to the slots that exist.
        FData.resize(16 + 8 * size_t(slots) + 8, 0);
        FDataLength = static_cast<Integer>(FData.size());
        FLoadedLength = FDataLength;
        SetBodyLongWord(4, static_cast<LongWord>(slots + 2));
        free = slots;
    }
    SetBodyLongWord(16 + 8 * free, DrawingId);
    SetBodyLongWord(20 + 8 * free, static_cast<LongWord>(UsedIds));
    // Each slot owns a block of 1024 shape ids: slot 0 starts at 1024 and slot 2 at 3072.
    FirstShapeId = static_cast<LongWord>((free + 1) * 1024);
}

// A new drawing takes a slot with 0 ids used and raises the saved drawing count.
void TEscherDggRecord::GetNewDgIdAndCluster(Word& DrawingId, LongWord& FirstShapeId)
{
    GetNewCluster(DrawingId, true, 0, FirstShapeId);
    SetSavedDrawings(SavedDrawings() + 1);
}

void TEscherDggRecord::AddNewCluster(Word DrawingId, Int64 UsedIds, LongWord& FirstShapeId)
{
    GetNewCluster(DrawingId, false, UsedIds, FirstShapeId);
}

// Frees every slot of the drawing by zeroing its drawing id, so GetNewCluster can reuse them.
// Their ids-used values are left in the body.
void TEscherDggRecord::DestroyClusters(Word DrawingId)
{
    Integer slots = SlotCount();
    for (Integer k = 0; k < slots; ++k)
        if (ClusterDrawing(k) == DrawingId)
            SetBodyLongWord(16 + 8 * k, 0);
    if (SavedDrawings() > 0)
        SetSavedDrawings(SavedDrawings() - 1);
}

// The slot of LastShapeId is LastShapeId / 1024 - 1. If that slot belongs to the drawing and has
// used fewer than 1024 ids, the id is the slot's start plus its used count. Otherwise a new slot
// is taken with 1 id used, and its first id is returned. Example: LastShapeId 2049 gives slot 1,
// and with 5 used the id is 2048 + 5 = 2053.
Int64 TEscherDggRecord::AddImage(Word DrawingId, LongWord LastShapeId)
{
    Int64 k = Int64(LastShapeId / 1024) - 1;
    Int64 id;
    if (k >= 0 && k < SlotCount() && ClusterDrawing(static_cast<Integer>(k)) == DrawingId &&
        ClusterIdsUsed(static_cast<Integer>(k)) < 1024) {
        LongWord used = ClusterIdsUsed(static_cast<Integer>(k));
        id = (k + 1) * 1024 + used;
        SetBodyLongWord(static_cast<Integer>(20 + 8 * k), used + 1);
    } else {
        LongWord first = 0;
        AddNewCluster(DrawingId, 1, first);
        id = first;
    }
    // Every new id raises the saved shape total. The value at offset 0 is raised to id + 1
    // whenever the new id reaches it.
    SetBodyLongWord(8, SavedShapes() + 1);
    if (id + 1 > Int64(ShapeIdLimit()))
        SetBodyLongWord(0, static_cast<LongWord>(id + 1));
    return id;
}

// Lowers only the saved shape total, never below 0. Cluster slots keep their used counts.
void TEscherDggRecord::RemoveImage(Word DrawingId)
{
    if (SavedShapes() > 0)
        SetBodyLongWord(8, SavedShapes() - 1);
}

// ---------------------------------------------------------------------------------------------
// Picture store and entries

TEscherBSERecord::TEscherBSERecord(const TEscherRecordHeader& Header, TEscherDwgGroupCache* aGroupCaches,
                                   TEscherDwgCache* aDrawingCaches, TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(Header, aGroupCaches, aDrawingCaches, aParentContainer)
{
}

std::unique_ptr<TEscherRecord> TEscherBSERecord::Create(const TEscherRecordHeader& Header,
                                                        TEscherDwgGroupCache* aGroupCaches,
                                                        TEscherDwgCache* aDrawingCaches,
                                                        TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherBSERecord>(Header, aGroupCaches, aDrawingCaches, aParentContainer);
}

// The reference count restarts at 0 and is written to body offset 24, replacing the loaded value.
// References are then counted again through AddRef.
void TEscherBSERecord::AfterCreate()
{
    FRefs = 0;
    StoreRefs();
}

void TEscherBSERecord::StoreRefs()
{
    SetBodyLongWord(24, FRefs);
}

// Orders entries by body length, then byte by byte over body bytes 2 to 17. The rest of the body
// is not compared, and a record of another class with the same length falls back to the base
// comparison.
Integer TEscherBSERecord::CompareRec(const TEscherRecord& Other) const
{
    if (FDataLength != Other.DataLength())
        return FDataLength < Other.DataLength() ? -1 : 1;
    auto* o = dynamic_cast<const TEscherBSERecord*>(&Other);
    if (!o)
        return TEscherRecord::CompareRec(Other);
    for (Integer i = 2; i < 18; ++i) {
        Byte a = BodyByte(i), b = o->BodyByte(i);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

void TEscherBSERecord::AddRef()
{
    ++FRefs;
    StoreRefs();
}

// The count stops at 0. At zero the entry removes itself from the workbook picture store unless
// KeepEntries is set or it is not in the store. Callers must not touch the entry after a Release
// that may reach zero.
void TEscherBSERecord::Release()
{
    if (FRefs > 0)
        --FRefs;
    StoreRefs();
    if (FRefs == 0 && FGroupCaches && FGroupCaches->BStoreRecord && !FGroupCaches->KeepEntries) {
        TEscherRecordList& entries = FGroupCaches->BStoreRecord->Children();
        Integer i = entries.IndexOf(this);
        if (i >= 0)
            entries.Delete(i); // frees this entry: nothing may follow
    }
}

// Rebuilds the body from 36 head bytes, an 8-byte picture header and the picture, so the declared
// length must equal the picture size + 44. The reference count is then read from offset 24 of the
// copied head.
void TEscherBSERecord::CopyFromData(const Byte* Head, const Byte* PictureHeader, const ByteArray& Picture)
{
    if (Int64(FDataLength) != Int64(Picture.size()) + 44)
        XlsError(ErrInternal);
    FData.assign(Head, Head + 36);
    FData.insert(FData.end(), PictureHeader, PictureHeader + 8);
    FData.insert(FData.end(), Picture.begin(), Picture.end());
    FLoadedLength = FDataLength;
    FRefs = BodyLongWord(24);
}

// Maps the picture type to an image type, then writes the bytes after 36 head bytes, 8 header
// bytes and a prefix. The prefix is 17 bytes for jpeg, png and bmp and 16 for the rest. Example: a
// 100-byte png body writes 100 - 61 = 39 bytes.
void TEscherBSERecord::SaveGraphicToStream(TStream& Stream, TXlsImgTypes& ImgType) const
{
    switch (PictureType()) {
    case 2:
        ImgType = xli_Emf;
        break;
    case 3:
        ImgType = xli_Wmf;
        break;
    case 5:
        ImgType = xli_Jpeg;
        break;
    case 6:
        ImgType = xli_Png;
        break;
    case 7:
        ImgType = xli_Bmp;
        break;
    default:
        ImgType = xli_Unknown;
    }
    Int64 start = 36 + 8 + ((ImgType == xli_Jpeg || ImgType == xli_Png || ImgType == xli_Bmp) ? 17 : 16);
    // An entry too short to hold its picture record refuses rather than reading outside the body.
    if (Int64(FData.size()) < start)
        XlsError(ErrChangingEscher);
    // Bitmap data gets a 14-byte file header in front whose first two bytes are 'B' and 'M' and
    // whose remaining bytes are zero.
    if (ImgType == xli_Bmp) {
        Byte fileHeader[14] = {'B', 'M'};
        Stream.WriteBuffer(fileHeader, 14);
    }
    Int64 n = Int64(FData.size()) - start;
    if (n > 0)
        Stream.WriteBuffer(FData.data() + start, static_cast<Integer>(n));
}

TEscherBStoreRecord::TEscherBStoreRecord(const TEscherRecordHeader& Header,
                                         TEscherDwgGroupCache* aGroupCaches, TEscherDwgCache* aDrawingCaches,
                                         TEscherContainerRecord* aParentContainer)
    : TEscherContainerRecord(Header, aGroupCaches, aDrawingCaches, aParentContainer)
{
    Register();
}

TEscherBStoreRecord::TEscherBStoreRecord(TEscherDwgGroupCache* aGroupCaches, TEscherDwgCache* aDrawingCaches,
                                         TEscherContainerRecord* aParentContainer)
    : TEscherContainerRecord(0x002F, 0xF001, aGroupCaches, aDrawingCaches, aParentContainer)
{
    Register();
}

void TEscherBStoreRecord::Register()
{
    // Only the drawing group's own record serves the workbook: one in a sheet stream stays a
    // record of that sheet, so that nothing outlives it by pointing into it.
    if (!FGroupCaches || InSheet())
        return;
    if (FGroupCaches->BStoreRecord)
        XlsError(ErrBStroreDuplicated);
    FGroupCaches->BStoreRecord = this;
}

// The workbook link is dropped before the entries are destroyed. Any Release reached during
// teardown therefore finds no store and deletes nothing.
TEscherBStoreRecord::~TEscherBStoreRecord()
{
    if (FGroupCaches && FGroupCaches->BStoreRecord == this)
        FGroupCaches->BStoreRecord = nullptr;
    FChildren.Clear();
}

std::unique_ptr<TEscherRecord> TEscherBStoreRecord::Create(const TEscherRecordHeader& Header,
                                                           TEscherDwgGroupCache* aGroupCaches,
                                                           TEscherDwgCache* aDrawingCaches,
                                                           TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherBStoreRecord>(Header, aGroupCaches, aDrawingCaches, aParentContainer);
}

// Store positions are 1-based child indexes, refreshed just before saving so option records write
// current numbers. Children of other classes keep their index slot but get no position.
void TEscherBStoreRecord::NumberEntries()
{
    for (Integer i = 0; i < FChildren.Count(); ++i)
        if (auto* e = dynamic_cast<TEscherBSERecord*>(FChildren.Items(i)))
            e->StorePosition = static_cast<LongWord>(i + 1);
}

void TEscherBStoreRecord::SaveToStream(TOle2File& DataStream, TBreakList* BreakList)
{
    NumberEntries();
    TEscherContainerRecord::SaveToStream(DataStream, BreakList);
}

// Returns the entry at a 1-based position. It returns null for 0, for a position past the end, or
// when the child there is of another class.
TEscherBSERecord* TEscherBStoreRecord::Entry(LongWord Position) const
{
    if (Position < 1 || Position > static_cast<LongWord>(FChildren.Count()))
        return nullptr;
    return dynamic_cast<TEscherBSERecord*>(FChildren.Items(static_cast<Integer>(Position - 1)));
}

// ---------------------------------------------------------------------------------------------
// Shape options

TEscherOPTRecord::TEscherOPTRecord(const TEscherRecordHeader& Header, TEscherDwgGroupCache* aGroupCaches,
                                   TEscherDwgCache* aDrawingCaches, TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(Header, aGroupCaches, aDrawingCaches, aParentContainer)
{
    Register();
}

// A picture option record. The picture is stored first, then a four-entry property table is built.
// Its first value is the 1-based store position, and its second is the name size in bytes: 2 per
// character plus 2 for the closing zero, so 'Pic' gives 8. The name follows as UTF-16, low byte
// first, then two zero bytes.
TEscherOPTRecord::TEscherOPTRecord(const ByteArray& Bytes, TXlsImgTypes ImgType, const WideString& Name,
                                   TEscherDwgGroupCache* aGroupCaches, TEscherDwgCache* aDrawingCaches,
                                   TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(TEscherRecordHeader{0x0043, 0xF00B, 0}, aGroupCaches, aDrawingCaches,
                        aParentContainer)
{
    // Register runs before AddImg, so the container's option link is set even while the picture is
    // being added.
    Register();
    // The picture first: a refused picture leaves nothing behind.
    Integer position = AddImg(Bytes, ImgType);
    // AddImg counted a reference that AfterCreate counts again from the body.
    TEscherBSERecord* entry = BlipRefs.back();
    // Both lists are emptied so AfterCreate can rebuild them from the property table without a
    // duplicate reference.
    BlipRefs.clear();
    BlipOffsets.clear();
    LongWord nameBytes = static_cast<LongWord>(2 * Name.size() + 2);
    ByteArray body = PropTable({{0x4104, static_cast<LongWord>(position + 1)},
                                {0xC105, nameBytes},
                                {0x01BF, 0x00010000},
                                {0x03BF, 0x00080000}});
    for (WideChar c : Name) {
        body.push_back(static_cast<Byte>(c & 0xFF));
        body.push_back(static_cast<Byte>(c >> 8));
    }
    body.push_back(0);
    body.push_back(0);
    InitBody(std::move(body));
    // The guard drops the extra reference once AfterCreate has run, leaving one count. It also
    // runs if AfterCreate raises.
    TScopeExit Uncount([entry] { entry->Release(); });
    AfterCreate();
}

TEscherOPTRecord::TEscherOPTRecord(TEscherDwgGroupCache* aGroupCaches, TEscherDwgCache* aDrawingCaches,
                                   TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(TEscherRecordHeader{0x0033, 0xF00B, 0}, aGroupCaches, aDrawingCaches,
                        aParentContainer)
{
    InitBody(PropTable({{0x00BF, 0x00080008}, {0x0181, 0x08000009}, {0x01C0, 0x08000040}}));
    Register();
}

// The unnamed Integer parameters only select this fixed default option set over the other
// constructors.
TEscherOPTRecord::TEscherOPTRecord(TEscherDwgGroupCache* aGroupCaches, TEscherDwgCache* aDrawingCaches,
                                   TEscherContainerRecord* aParentContainer, Integer)
    : TEscherDataRecord(TEscherRecordHeader{0x0093, 0xF00B, 0}, aGroupCaches, aDrawingCaches,
                        aParentContainer)
{
    InitBody(PropTable({{0x0080, 0},
                        {0x00BF, 0x00080008},
                        {0x0158, 0},
                        {0x0181, 0x08000050},
                        {0x0183, 0x08000050},
                        {0x01BF, 0x00110010},
                        {0x0201, 0},
                        {0x023F, 0x00030003},
                        {0x03BF, 0x000A0002}}));
    Register();
}

// A second fixed default option set, chosen by the two unnamed Integer parameters.
TEscherOPTRecord::TEscherOPTRecord(TEscherDwgGroupCache* aGroupCaches, TEscherDwgCache* aDrawingCaches,
                                   TEscherContainerRecord* aParentContainer, Integer, Integer)
    : TEscherDataRecord(TEscherRecordHeader{0x0043, 0xF00B, 0}, aGroupCaches, aDrawingCaches,
                        aParentContainer)
{
    InitBody(
        PropTable({{0x007F, 0x01040104}, {0x00BF, 0x00080008}, {0x01FF, 0x00080000}, {0x03BF, 0x00020000}}));
    Register();
}

void TEscherOPTRecord::Register()
{
    // Options also stand outside shapes: the drawing group holds the workbook's default options.
    if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(FParentContainer))
        sp->OptRec = this;
}

// BlipRefs is swapped out before any Release, so this record holds no pointers to entries those
// releases may destroy.
void TEscherOPTRecord::ReleaseRefs()
{
    std::vector<TEscherBSERecord*> refs;
    refs.swap(BlipRefs);
    BlipOffsets.clear();
    for (TEscherBSERecord* e : refs)
        e->Release();
}

// Only records holding picture references were put on the blip list, so only those leave it and
// release their entries. The container link is cleared only if it still names this record.
TEscherOPTRecord::~TEscherOPTRecord()
{
    if (SheetUpkeep() && !BlipRefs.empty()) {
        FDrawingCaches->BlipList->Remove(this);
        ReleaseRefs();
    }
    if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(FParentContainer))
        if (sp->OptRec == this)
            sp->OptRec = nullptr;
}

std::unique_ptr<TEscherRecord> TEscherOPTRecord::Create(const TEscherRecordHeader& Header,
                                                        TEscherDwgGroupCache* aGroupCaches,
                                                        TEscherDwgCache* aDrawingCaches,
                                                        TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherOPTRecord>(Header, aGroupCaches, aDrawingCaches, aParentContainer);
}

// Walks Instance() property entries of 6 bytes each. A simple entry with bit 0x4000 refers to a
// picture: a nonzero value is resolved in the workbook store and counted, and its value offset is
// kept for SaveToStream. The first such reference adds this record to the drawing's blip list.
// Complex data lies after the table in entry order, and complexPos steps through it.
void TEscherOPTRecord::AfterCreate()
{
    if (!InSheet())
        return; // the drawing group's options stay bytes
    Integer n = Instance();
    // A table longer than the body is refused before any entry is read; an instance of 4 needs 24
    // bytes.
    if (Int64(n) * 6 > Int64(FData.size()))
        XlsError(ErrLoadingEscher);
    Int64 complexPos = Int64(n) * 6;
    for (Integer i = 0; i < n; ++i) {
        Integer at = i * 6;
        Word prop = BodyWord(at);
        LongWord value = BodyLongWord(at + 2);
        bool complex = (prop & 0x8000) != 0;
        if (!complex && (prop & 0x4000)) {
            // A 1-based store position; 0 is "no picture".
            if (value != 0) {
                TEscherBStoreRecord* store = FGroupCaches ? FGroupCaches->BStoreRecord : nullptr;
                if (!store)
                    XlsError(ErrLoadingEscher); // a picture reference without a picture store
                TEscherBSERecord* entry = store->Entry(value);
                if (!entry)
                    XlsError(ErrLoadingEscher);
                entry->AddRef();
                BlipRefs.push_back(entry);
                BlipOffsets.push_back(static_cast<LongWord>(at + 2));
                if (BlipRefs.size() == 1)
                    FDrawingCaches->BlipList->Add(this);
            }
        }
        if ((prop & 0x3FFF) == 0x0380 && complex) {
            // The shape name: value / 2 - 1 UTF-16 characters, without the closing zero, kept
            // inside the body.
            Int64 chars = Int64(value / 2) - 1;
            // The name is cut to the 2-byte characters left after complexPos, and a negative count
            // gives an empty name. Example: value 8 gives 3 characters.
            Int64 fits = (Int64(FData.size()) - complexPos) / 2;
            chars = std::clamp<Int64>(chars, 0, std::max<Int64>(fits, 0));
            ShapeNameText.clear();
            for (Int64 c = 0; c < chars; ++c)
                ShapeNameText.push_back(
                    static_cast<WideChar>(BodyWord(static_cast<Integer>(complexPos + 2 * c))));
        }
        if (complex)
            complexPos += value;
    }
}

// Writes each referenced entry's current StorePosition at its saved offset before the bytes go
// out. Those positions come from NumberEntries, which the store's SaveToStream runs. The two lists
// must have the same length.
void TEscherOPTRecord::SaveToStream(TOle2File& DataStream, TBreakList* BreakList)
{
    if (BlipRefs.size() != BlipOffsets.size())
        XlsError(ErrInternal);
    for (size_t i = 0; i < BlipRefs.size(); ++i)
        SetBodyLongWord(static_cast<Integer>(BlipOffsets[i]), BlipRefs[i]->StorePosition);
    TEscherDataRecord::SaveToStream(DataStream, BreakList);
}

// The copy shares the same store entries, each gaining one reference, and keeps the same offsets
// and name. It joins the target blip list only when it has pictures and this record belongs to a
// sheet.
std::unique_ptr<TEscherRecord> TEscherOPTRecord::DoCopyTo(TEscherDwgCache* aDrawingCaches, Integer RowOffset,
                                                          Integer ColOffset, TEscherSheet* Sheet)
{
    std::unique_ptr<TEscherRecord> copy =
        TEscherDataRecord::DoCopyTo(aDrawingCaches, RowOffset, ColOffset, Sheet);
    auto* c = static_cast<TEscherOPTRecord*>(copy.get());
    for (TEscherBSERecord* e : BlipRefs) {
        e->AddRef();
        c->BlipRefs.push_back(e);
    }
    c->BlipOffsets = BlipOffsets;
    c->ShapeNameText = ShapeNameText;
    if (!BlipRefs.empty() && InSheet() && aDrawingCaches && aDrawingCaches->BlipList)
        aDrawingCaches->BlipList->Add(c);
    return copy;
}

// If an equal entry already exists it is returned and NewEntry is destroyed when the function
// returns. Otherwise NewEntry is inserted at the index Find left and returned. A store must exist;
// AddImg and ReplaceImg check first.
TEscherBSERecord* TEscherOPTRecord::StoreEntry(std::unique_ptr<TEscherRecord> NewEntry)
{
    TEscherBStoreRecord* store = FGroupCaches->BStoreRecord;
    Integer index = 0;
    if (store->Children().Find(*NewEntry, index))
        return static_cast<TEscherBSERecord*>(store->Children().Items(index));
    auto* entry = static_cast<TEscherBSERecord*>(NewEntry.get());
    store->Children().Insert(index, std::move(NewEntry));
    return entry;
}

// Counts one reference and records offset 2, the value field of the first table entry, where
// SaveToStream writes the store position. Returns the 0-based index, which the constructor turns
// into a 1-based position.
Integer TEscherOPTRecord::AddImg(const ByteArray& Bytes, TXlsImgTypes ImgType)
{
    if (!FGroupCaches || !FGroupCaches->BStoreRecord)
        XlsError("BStore can't be nil");
    TEscherBSERecord* entry = StoreEntry(ConvertGraphicToBSE(Bytes, ImgType, FGroupCaches, FDrawingCaches));
    entry->AddRef();
    BlipRefs.push_back(entry);
    BlipOffsets.push_back(2);
    return FGroupCaches->BStoreRecord->Children().IndexOf(entry);
}

// Only an option record with exactly one picture can swap it. The new graphic may match an
// existing entry, which is then shared.
void TEscherOPTRecord::ReplaceImg(const ByteArray& Bytes, TXlsImgTypes ImgType)
{
    if (!FGroupCaches || !FGroupCaches->BStoreRecord)
        XlsError(ErrInternal);
    if (BlipRefs.size() != 1)
        XlsError(ErrChangingEscher);
    ChangeRef(StoreEntry(ConvertGraphicToBSE(Bytes, ImgType, FGroupCaches, FDrawingCaches)));
}

// Release comes last because it may delete the old entry; the new entry is counted and linked
// before that happens.
void TEscherOPTRecord::ChangeRef(TEscherBSERecord* Entry)
{
    if (BlipRefs.size() != 1)
        XlsError(ErrChangingEscher);
    TEscherBSERecord* old = BlipRefs[0];
    if (old == Entry)
        return;
    Entry->AddRef();
    BlipRefs[0] = Entry;
    old->Release();
}

void TEscherOPTRecord::GetImageFromStream(TStream& Stream, TXlsImgTypes& ImgType) const
{
    if (BlipRefs.size() != 1)
        XlsError(ErrChangingEscher);
    BlipRefs[0]->SaveGraphicToStream(Stream, ImgType);
}

Word TEscherOPTRecord::Row()
{
    return GetAnchor().StartRow;
}

// Reads the anchor of the shape container FindRoot returns. Without one a default TClientAnchor is
// returned, so Row then gives its default StartRow.
TClientAnchor TEscherOPTRecord::GetAnchor()
{
    auto* sp = dynamic_cast<TEscherSpContainerRecord*>(FindRoot());
    if (sp && sp->AnchorRec)
        return sp->AnchorRec->GetAnchor();
    return TClientAnchor();
}

void TEscherOPTRecord::SetAnchor(const TClientAnchor& Anchor, TEscherSheet* Sheet)
{
    auto* sp = dynamic_cast<TEscherSpContainerRecord*>(FindRoot());
    if (sp && sp->AnchorRec)
        sp->AnchorRec->SetAnchor(Anchor, Sheet);
}

// ---------------------------------------------------------------------------------------------
// Fixed records

TEscherSplitMenuRecord::TEscherSplitMenuRecord(TEscherDwgGroupCache* aGroupCaches,
                                               TEscherDwgCache* aDrawingCaches,
                                               TEscherContainerRecord* aParentContainer)
    : TEscherDataRecord(TEscherRecordHeader{0x0040, 0xF11E, 0}, aGroupCaches, aDrawingCaches,
                        aParentContainer)
{
    // The body is four fixed LongWords, 16 bytes in all.
    InitBody(Bytes16({0x0800000D, 0x0800000C, 0x08000017, 0x100000F7}));
}

std::unique_ptr<TEscherRecord> TEscherSplitMenuRecord::Create(const TEscherRecordHeader& Header,
                                                              TEscherDwgGroupCache* aGroupCaches,
                                                              TEscherDwgCache* aDrawingCaches,
                                                              TEscherContainerRecord* aParentContainer) const
{
    return std::make_unique<TEscherSplitMenuRecord>(Header, aGroupCaches, aDrawingCaches, aParentContainer);
}

// Returns a plain data record with a 16-byte zeroed body matching the header length of 16.
std::unique_ptr<TEscherDataRecord> NewEscherGroupCoords(TEscherDwgGroupCache* GroupCaches,
                                                        TEscherDwgCache* DrawingCaches,
                                                        TEscherContainerRecord* ParentContainer)
{
    auto r = std::make_unique<TEscherDataRecord>(TEscherRecordHeader{0x0001, 0xF009, 16}, GroupCaches,
                                                 DrawingCaches, ParentContainer);
    r->SetBody(ByteArray(16));
    return r;
}
