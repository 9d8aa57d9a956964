/*
 * Builds, loads, saves and edits a sheet's drawing and the workbook's drawing group, each held as
 * a tree of Escher records read from MSODRAWING or MSODRAWINGGROUP records. Loading feeds record
 * bytes to the root container until it reports itself loaded, and reads the next BIFF record
 * whenever the current one is used up. It pauses to read a shape's OBJ or TXO record whenever the
 * tree waits for client data. The drawing's caches (shape, anchor, object and picture lists, plus
 * the drawing record, patriarch and solver pointers) are the way the image, shape and row/column
 * methods reach the tree. New shapes are built detached and added to the patriarch only once
 * complete. Row, column and copy edits move the anchors and client data, except for comment boxes,
 * which follow their comments.
 */
#include "RudUvud/xlsadapter/XlsDrawing.h"

#include "RudUvud/xlsadapter/XlsClientData.h"
#include "RudUvud/xlsadapter/XlsEscherRules.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <set>

using namespace zivXlsMessages;

namespace {

const char* const ErrNoDrawingGroup = "DrawingGroup can't be nil";
const char* const ErrIndexOutOfRange = "Index out of range";

// True when the BIFF record in hand (with its CONTINUE chain) has no bytes left at Pos.
bool UsedUp(const TBaseRecord* Rec, Integer Pos)
{
    // The size counts the record with its CONTINUE chain. For example, 100 bytes with Pos at 100
    // are used up; a null record counts as used up too.
    return !Rec || Rec->TotalSizeNoHeaders() - Pos <= 0;
}

Word PlacementKind(TVovAnchorType AnchorType)
{
    // Maps the anchor type to client anchor flags: 2 for move-but-don't-resize, 3 for neither, and
    // 0 for any other type.
    switch (AnchorType) {
    case at_MoveAndDontResize:
        return 2;
    case at_DontMoveAndDontResize:
        return 3;
    default:
        return 0;
    }
}

TClientAnchor AnchorOf(const TImageProperties& P, Word Kind)
{
    // Each Integer position and offset is narrowed to Word; out-of-range values wrap.
    TClientAnchor a;
    a.AnchorFlags = Kind;
    a.StartCol = static_cast<Word>(P.StartCol);
    a.StartColOffset = static_cast<Word>(P.StartColOffset);
    a.StartRow = static_cast<Word>(P.StartRow);
    a.StartRowOffset = static_cast<Word>(P.StartRowOffset);
    a.EndCol = static_cast<Word>(P.EndCol);
    a.EndColOffset = static_cast<Word>(P.EndColOffset);
    a.EndRow = static_cast<Word>(P.EndRow);
    a.EndRowOffset = static_cast<Word>(P.EndRowOffset);
    return a;
}

// Calls Visit for Rec and every record below it, depth first.
template <class TVisit> void ForEachRecord(const TEscherRecord* Rec, const TVisit& Visit)
{
    // Visits a container before its children; null children are skipped.
    Visit(Rec);
    if (auto* c = dynamic_cast<const TEscherContainerRecord*>(Rec))
        for (Integer i = 0; i < c->Children().Count(); ++i)
            if (const TEscherRecord* child = c->Children().Items(i))
                ForEachRecord(child, Visit);
}

const ZIvObj* CommentObject(const TEscherRecord* Rec)
{
    // Matches only a client data record whose OBJ has the comment object type.
    auto* cd = dynamic_cast<const TEscherClientDataRecord*>(Rec);
    auto* obj = cd ? dynamic_cast<const ZIvObj*>(cd->ClientData()) : nullptr;
    return obj && obj->ObjType() == ObjTypeComment ? obj : nullptr;
}

// The shape holding Rec left to its comment.
bool InCommentShape(TEscherRecord* Rec)
{
    return HoldsCommentObject(Rec->FindRoot());
}

} // namespace

bool HoldsCommentObject(const TEscherRecord* Shape)
{
    // Searches the shape and all its descendants; a null shape holds none.
    bool found = false;
    if (Shape)
        ForEachRecord(Shape, [&](const TEscherRecord* R) { found = found || CommentObject(R); });
    return found;
}

bool IsCommentBox(const TEscherRecord* Shape)
{
    auto* shape = dynamic_cast<const TEscherContainerRecord*>(Shape);
    if (!shape)
        return false;
    // Text box records are skipped; every other client data record counts.
    Integer clientData = 0;
    bool comment = false, other = false;
    ForEachRecord(shape, [&](const TEscherRecord* R) {
        if (dynamic_cast<const TEscherClientTextBoxRecord*>(R))
            return; // the comment's text
        if (auto* cd = dynamic_cast<const TEscherClientDataRecord*>(R)) {
            ++clientData;
            const ZIvObj* obj = CommentObject(cd);
            // With exactly one client data record allowed below, this is that record's verdict.
            // Its OBJ must be a comment sitting directly in the shape, not in a nested group.
            comment = obj && cd->ParentContainer() == shape;
            other = other || (obj && obj->Get_IsAutoFilter());
        } else if (auto* opt = dynamic_cast<const TEscherOPTRecord*>(R))
            other = other || !opt->BlipRefs.empty();
    });
    // For example, a group with two client data records, or a shape with picture references, is
    // not a comment box.
    return clientData == 1 && comment && !other;
}

const ByteArray& BlankPicture()
{
    // A 1x1 bitmap built once on first use and then shared; it is what empty picture bytes are
    // replaced with.
    static const ByteArray blank = [] {
        ByteArray b(54, 0);
        SetLongWord(b.data(), 0, 40);    // header size
        SetLongWord(b.data(), 4, 1);     // width
        SetLongWord(b.data(), 8, 1);     // height
        SetWord(b.data(), 12, 1);        // planes
        SetWord(b.data(), 14, 1);        // bits per pixel
        SetLongWord(b.data(), 24, 2834); // pixels per metre
        SetLongWord(b.data(), 28, 2834);
        // The pixel bits stay zero, so the one pixel takes the first palette colour.
        b[40] = b[41] = b[42] = 0xFF; // white, then black
        return b;
    }();
    return blank;
}

// ---- TDrawingGroup ---------------------------------------------------------------------------

TDrawingGroup::~TDrawingGroup()
{
    FGroupContainer.reset();
}

void TDrawingGroup::Clear()
{
    FGroupContainer.reset();
}

void TDrawingGroup::AddDwg()
{
    // A group without a DGG record has no drawing count to raise.
    if (FGroupCaches.DggRecord)
        FGroupCaches.DggRecord->SetSavedDrawings(FGroupCaches.DggRecord->SavedDrawings() + 1);
}

void TDrawingGroup::EnsureDwgGroup()
{
    // Only the parts that are missing are created: the root, then DGG, BStore, options and split
    // menu records, each appended in that order after any existing children.
    if (!FGroupContainer)
        FGroupContainer =
            std::make_unique<TEscherContainerRecord>(0x000F, 0xF000, &FGroupCaches, &FEmptyCaches, nullptr);
    TEscherContainerRecord* root = FGroupContainer.get();
    if (!root->FindRec<TEscherDggRecord>())
        root->Children().Add(std::make_unique<TEscherDggRecord>(&FGroupCaches, &FEmptyCaches, root));
    if (!root->FindRec<TEscherBStoreRecord>())
        root->Children().Add(std::make_unique<TEscherBStoreRecord>(&FGroupCaches, &FEmptyCaches, root));
    if (!root->FindRec<TEscherOPTRecord>())
        root->Children().Add(std::make_unique<TEscherOPTRecord>(&FGroupCaches, &FEmptyCaches, root));
    if (!root->FindRec<TEscherSplitMenuRecord>())
        root->Children().Add(std::make_unique<TEscherSplitMenuRecord>(&FGroupCaches, &FEmptyCaches, root));
}

void TDrawingGroup::LoadFromStream(TOle2File& Stream, TRecordHeader& Header,
                                   std::unique_ptr<TBaseRecord> FirstRecord)
{
    // A second drawing group record in one stream is refused.
    if (FGroupContainer)
        XlsError(ErrExcelInvalid);
    // On any exception the partly read tree is dropped; Dismiss keeps it once loading succeeds.
    TScopeExit Discard([this] { FGroupContainer.reset(); });
    std::unique_ptr<TBaseRecord> hand = std::move(FirstRecord);
    TEscherReader reader(hand.get(), 0);
    FGroupContainer = CreateEscherRoot(reader, &FGroupCaches, &FEmptyCaches);
    const TBaseRecord* rec = reader.Record;
    Integer pos = reader.Position;
    // LoadFrom consumes bytes at pos. When the current record is used up, the next record must be
    // another MSODRAWINGGROUP; LoadRecords reads it with its CONTINUEs, and replacing hand frees
    // the previous one.
    while (!FGroupContainer->Loaded()) {
        if (UsedUp(rec, pos)) {
            if (Header.Id != xlr_MSODRAWINGGROUP)
                XlsError(ErrExcelInvalid);
            hand = LoadRecords(Stream, Header);
            rec = hand.get();
            pos = 0;
        }
        FGroupContainer->LoadFrom(rec, pos);
    }
    Discard.Dismiss();
}

void TDrawingGroup::SaveToStream(TOle2File& Stream)
{
    // The group tree is written as MSODRAWINGGROUP records; TotalSize sizes the same layout.
    EscherSaveStream(FGroupContainer.get(), xlr_MSODRAWINGGROUP, Stream);
}

Int64 TDrawingGroup::TotalSize() const
{
    return EscherStreamSize(FGroupContainer.get(), xlr_MSODRAWINGGROUP);
}

// ---- TDrawing: life, loading and saving ------------------------------------------------------

TDrawing::TDrawing(TDrawingGroup* aGroup) : FGroup(aGroup) {}

TDrawing::~TDrawing()
{
    // The records skip their list upkeep; the drawing record still gives its clusters back.
    FCaches.Destroying = true;
    FDrawingContainer.reset();
    FCaches.FreeLists();
}

void TDrawing::ResetCaches()
{
    // Only the single-record pointers and the object id counter are reset; the lists are left to
    // CreateLists and FreeLists.
    FCaches.LastObjId = 0;
    FCaches.DgRecord = nullptr;
    FCaches.PatriarchRecord = nullptr;
    FCaches.SolverRecord = nullptr;
}

void TDrawing::Clear()
{
    // Destroying is cleared so the records keep their lists up to date as they go. The lists are
    // freed only after the tree.
    FCaches.Destroying = false;
    FDrawingContainer.reset();
    FCaches.FreeLists();
    ResetCaches();
}

void TDrawing::LoadFromStream(TOle2File& Stream, TRecordHeader& Header,
                              std::unique_ptr<TBaseRecord> FirstRecord, TSST* SST)
{
    // A sheet drawing shares the group's record cache, so it cannot load without a group.
    if (!FGroup)
        XlsError(ErrNoDrawingGroup);
    if (FDrawingContainer)
        XlsError(ErrExcelInvalid);
    // On failure the half-read drawing is cleared while the group cache's KeepEntries flag is set,
    // and the flag is reset after.
    TScopeExit Discard([this] {
        TEscherDwgGroupCache* group = FGroup->GetRecordCache();
        group->KeepEntries = true;
        Clear();
        group->KeepEntries = false;
    });
    LoadStream(Stream, Header, std::move(FirstRecord), SST);
    Discard.Dismiss();
}

void TDrawing::LoadStream(TOle2File& Stream, TRecordHeader& Header, std::unique_ptr<TBaseRecord> FirstRecord,
                          TSST* SST)
{
    ResetCaches();
    // Fresh lists are ready before any record of the new tree is created.
    FCaches.CreateLists();
    std::unique_ptr<TBaseRecord> hand = std::move(FirstRecord);
    TEscherReader reader(hand.get(), 0);
    FDrawingContainer = CreateEscherRoot(reader, FGroup->GetRecordCache(), &FCaches);
    TEscherContainerRecord* root = FDrawingContainer.get();
    const TBaseRecord* rec = reader.Record;
    Integer pos = reader.Position;

    for (;;) {
        TClientDataClass wanted = cdcNone;
        // WaitingClientData reports whether the tree ends with a client data or text box record
        // still without its OBJ or TXO, and which of the two it needs.
        const bool waiting = root->WaitingClientData(wanted);
        // Done only when the tree is complete and no client data is pending.
        if (root->Loaded() && !waiting)
            break;
        if (!waiting) {
            if (UsedUp(rec, pos)) {
                if (Header.Id != xlr_MSODRAWING)
                    XlsError(ErrExcelInvalid);
                hand = LoadRecords(Stream, Header);
                rec = hand.get();
                pos = 0;
            }
            root->LoadFrom(rec, pos);
            continue;
        }

        // A shape's OBJ or TXO: always right after the MSODRAWING record that ends with its
        // client data record.
        if (!UsedUp(rec, pos))
            XlsError(ErrExcelInvalid);
        // The record in Header must be the OBJ or TXO kind the tree asked for.
        if (Header.Id != ClientDataRecordId(wanted))
            XlsError(ErrInvalidDrawing);
        std::unique_ptr<TBaseRecord> first = LoadRecords(Stream, Header);
        std::unique_ptr<TContinueRecord> trailing;
        // An OBJ is read into a ZIvObj; otherwise a TXO is read into a TTXO.
        if (wanted == cdcObj) {
            auto obj = std::make_unique<ZIvObj>();
            obj->LoadFromStream(Stream, Header, std::move(first), SST);
            // CONTINUE records after the OBJ or TXO carry further drawing bytes; they are taken
            // off before the client data is handed to the tree.
            trailing = obj->TakeTrailingData();
            root->AssignClientData(std::move(obj));
        } else {
            auto txo = std::make_unique<TTXO>();
            txo->LoadFromStream(Stream, Header, std::move(first), SST);
            trailing = txo->TakeTrailingData();
            root->AssignClientData(std::move(txo));
        }
        // CONTINUE records after the client data hold the stream's next bytes.
        if (trailing) {
            hand = std::move(trailing);
            rec = hand.get();
            pos = 0;
            // The trailing bytes are fed at once, in the same iteration.
            root->LoadFrom(rec, pos);
        }
    }
    // Bytes past the end of the root in its last MSODRAWING record belong to nothing, and a
    // client data record followed by more drawing bytes in the same record never got its OBJ or
    // TXO: neither could be written back.
    if (!UsedUp(rec, pos))
        XlsError(ErrExcelInvalid);
    // Every client data record must have received its OBJ or TXO; one without it could not be
    // written back.
    for (Integer i = 0; i < FCaches.ObjList->Count(); ++i)
        if (!FCaches.ObjList->Obj(i)->ClientData())
            XlsError(ErrExcelInvalid);

    // The shape list is sorted and the solver record's pointers are fixed only once the whole tree
    // is in place.
    FCaches.ShapeList->Sort();
    if (FCaches.SolverRecord)
        FCaches.SolverRecord->FixPointers();
}

void TDrawing::SaveToStream(TOle2File& Stream)
{
    EscherSaveStream(FDrawingContainer.get(), xlr_MSODRAWING, Stream);
}

Int64 TDrawing::TotalSize() const
{
    // Sized the same way SaveToStream writes: as MSODRAWING records.
    return EscherStreamSize(FDrawingContainer.get(), xlr_MSODRAWING);
}

void TDrawing::CopyFrom(const TDrawing& Source, TEscherSheet* Sheet)
{
    Clear();
    // Lists are created when the source has them, even if the source has no tree.
    if (Source.FCaches.HasLists())
        FCaches.CreateLists();
    if (!Source.FDrawingContainer)
        return;
    if (!FGroup)
        XlsError(ErrNoDrawingGroup);
    // Copied records go into this drawing's caches, so a source tree without lists still needs
    // them here.
    if (!FCaches.HasLists())
        FCaches.CreateLists();
    TScopeExit Discard([this] { Clear(); });
    TEscherContainerRecord* src = Source.FDrawingContainer.get();
    // The source's copied-to marks are cleared before the tree is copied.
    src->ClearCopiedTo();
    std::unique_ptr<TEscherRecord> copy = TEscherRecord::CopyTo(src, &FCaches, 0, 0, Sheet);
    FDrawingContainer.reset(static_cast<TEscherContainerRecord*>(copy.release()));
    FCaches.ShapeList->Sort();
    // The copy keeps the larger of the two rule ids.
    if (FCaches.SolverRecord && Source.FCaches.SolverRecord)
        FCaches.SolverRecord->LastRuleId =
            std::max(FCaches.SolverRecord->LastRuleId, Source.FCaches.SolverRecord->LastRuleId);
    // The copy counts as one more drawing in the group.
    FGroup->AddDwg();
    Discard.Dismiss();
}

// ---- TDrawing: building shapes ---------------------------------------------------------------

void TDrawing::CreateBasicDrawingInfo()
{
    if (!FGroup)
        XlsError(ErrNoDrawingGroup);
    TEscherDwgGroupCache* group = FGroup->GetRecordCache();
    // The DGG record hands out the drawing id and shape id cluster below; without it nothing can
    // be numbered.
    if (!group->DggRecord)
        XlsError(ErrLoadingEscher);
    Clear();
    FCaches.CreateLists();
    // A failure part way clears the half-built drawing.
    TScopeExit Discard([this] { Clear(); });
    FDrawingContainer = std::make_unique<TEscherContainerRecord>(0x000F, 0xF002, group, &FCaches, nullptr);
    TEscherContainerRecord* root = FDrawingContainer.get();
    // The new drawing is counted before its id is requested.
    FGroup->AddDwg();
    Word dgId = 0;
    LongWord firstShapeId = 0;
    group->DggRecord->GetNewDgIdAndCluster(dgId, firstShapeId);
    root->Children().Add(std::make_unique<TEscherDgRecord>(0, dgId, firstShapeId, group, &FCaches, root));
    auto patriarch = std::make_unique<TEscherSpgrContainerRecord>(group, &FCaches, root);
    TEscherSpgrContainerRecord* p = patriarch.get();
    root->Children().Add(std::move(patriarch));
    // The patriarch's own shape: group coordinates plus an SP record, which takes its id from the
    // drawing record in the caches.
    auto shape = std::make_unique<TEscherSpContainerRecord>(group, &FCaches, p);
    TEscherSpContainerRecord* s = shape.get();
    s->Children().Add(NewEscherGroupCoords(group, &FCaches, s));
    s->Children().Add(std::make_unique<TEscherSPRecord>(0x0002, FCaches.DgRecord->IncMaxShapeId(), 0x0005,
                                                        group, &FCaches, s));
    p->Children().Add(std::move(shape));
    Discard.Dismiss();
}

TEscherSpgrContainerRecord* TDrawing::RequirePatriarch() const
{
    if (!FCaches.PatriarchRecord)
        XlsError(ErrLoadingEscher);
    return FCaches.PatriarchRecord;
}

std::unique_ptr<TEscherSpContainerRecord> TDrawing::NewShape(Word VerInst)
{
    // Built with the patriarch as its parent and appended by the caller once complete, so a
    // failure part way frees what was built and leaves the drawing as it was.
    TEscherSpgrContainerRecord* p = RequirePatriarch();
    // A loaded drawing may lack the drawing record that hands out shape ids.
    if (!FCaches.DgRecord)
        XlsError(ErrLoadingEscher);
    TEscherDwgGroupCache* group = FGroup->GetRecordCache();
    auto s = std::make_unique<TEscherSpContainerRecord>(group, &FCaches, p);
    // The SP record takes the next shape id from the drawing record.
    s->Children().Add(std::make_unique<TEscherSPRecord>(VerInst, FCaches.DgRecord->IncMaxShapeId(), 0x0A00,
                                                        group, &FCaches, s.get()));
    return s;
}

TEscherClientDataRecord* TDrawing::AddClientData(TEscherSpContainerRecord* Shape,
                                                 std::unique_ptr<TBaseClientData> Data)
{
    // The returned record is owned by Shape once it has been added.
    auto cd = std::make_unique<TEscherClientDataRecord>(FGroup->GetRecordCache(), &FCaches, Shape);
    TEscherClientDataRecord* r = cd.get();
    r->AssignClientData(std::move(Data));
    Shape->Children().Add(std::move(cd));
    return r;
}

void TDrawing::AddImage(const ByteArray& Bytes, TXlsImgTypes ImgType, const TImageProperties& Props,
                        TVovAnchorType AnchorType, TEscherSheet* Sheet)
{
    // Empty bytes put the blank bitmap in place of a picture.
    const bool blank = Bytes.empty();
    // A drawing without a tree or lists is first given the basic drawing skeleton.
    if (!FDrawingContainer || !FCaches.HasLists())
        CreateBasicDrawingInfo();
    TEscherSpgrContainerRecord* p = RequirePatriarch();
    TEscherDwgGroupCache* group = FGroup->GetRecordCache();
    auto s(NewShape(0x04B2));
    s->Children().Add(std::make_unique<TEscherOPTRecord>(blank ? BlankPicture() : Bytes,
                                                         blank ? xli_Bmp : ImgType, Props.PictureName, group,
                                                         &FCaches, s.get()));
    s->Children().Add(std::make_unique<TEscherClientAnchorRecord>(AnchorOf(Props, PlacementKind(AnchorType)),
                                                                  group, &FCaches, s.get(), Sheet));
    // The OBJ takes the next object id through LastObjId.
    AddClientData(s.get(), ZIvObj::CreateEmptyImg(FCaches.LastObjId));
    p->Children().Add(std::move(s));
}

TEscherClientDataRecord* TDrawing::AddNewComment(const TImageProperties& Props, TEscherSheet* Sheet)
{
    if (!FGroup)
        XlsError(ErrNoDrawingGroup);
    // The group's DGG must exist before CreateBasicDrawingInfo asks it for ids.
    FGroup->EnsureDwgGroup();
    if (!FDrawingContainer || !FCaches.HasLists())
        CreateBasicDrawingInfo();
    TEscherSpgrContainerRecord* p = RequirePatriarch();
    TEscherDwgGroupCache* group = FGroup->GetRecordCache();
    auto s(NewShape(0x0CA2));
    s->Children().Add(std::make_unique<TEscherOPTRecord>(group, &FCaches, s.get(), 0));
    s->Children().Add(
        std::make_unique<TEscherClientAnchorRecord>(AnchorOf(Props, 3), group, &FCaches, s.get(), Sheet));
    // The returned record is the comment's client data, which holds its OBJ.
    TEscherClientDataRecord* result = AddClientData(s.get(), ZIvObj::CreateEmptyNote(FCaches.LastObjId));
    auto box = std::make_unique<TEscherClientTextBoxRecord>(group, &FCaches, s.get());
    // The comment box starts with empty text.
    box->AssignClientData(std::make_unique<TTXO>(0));
    s->Children().Add(std::move(box));
    p->Children().Add(std::move(s));
    return result;
}

void TDrawing::AddAutoFilter(Integer Row, Integer Col, TEscherSheet* Sheet)
{
    if (!FGroup)
        XlsError(ErrNoDrawingGroup);
    FGroup->EnsureDwgGroup();
    if (!FDrawingContainer || !FCaches.HasLists())
        CreateBasicDrawingInfo();
    TEscherSpgrContainerRecord* p = RequirePatriarch();
    TEscherDwgGroupCache* group = FGroup->GetRecordCache();
    auto s(NewShape(0x0C92));
    s->Children().Add(std::make_unique<TEscherOPTRecord>(group, &FCaches, s.get(), 0, 0));
    // The anchor covers one cell, from (Row, Col) to (Row + 1, Col + 1) with zero offsets.
    TClientAnchor a;
    a.AnchorFlags = 1;
    a.StartCol = static_cast<Word>(Col);
    a.StartRow = static_cast<Word>(Row);
    a.EndCol = static_cast<Word>(Col + 1);
    a.EndRow = static_cast<Word>(Row + 1);
    s->Children().Add(std::make_unique<TEscherClientAnchorRecord>(a, group, &FCaches, s.get(), Sheet));
    AddClientData(s.get(), ZIvObj::CreateEmptyAutoFilter(FCaches.LastObjId));
    p->Children().Add(std::move(s));
}

void TDrawing::AddAutoFilter(Integer Row, Integer FirstCol, Integer LastCol, TEscherSheet* Sheet)
{
    // One arrow per column, both ends included; for example columns 2..4 get 3 arrows.
    for (Integer c = FirstCol; c <= LastCol; ++c)
        AddAutoFilter(Row, c, Sheet);
}

void TDrawing::RemoveShape(TEscherRecord* Rec)
{
    TEscherSpgrContainerRecord* p = RequirePatriarch();
    // Rec may lie deep inside a shape; its root shape is the one removed.
    TEscherRecord* root = Rec ? Rec->FindRoot() : nullptr;
    if (!root)
        XlsError(ErrLoadingEscher);
    // Only a shape that sits directly in the patriarch can be removed; deleting it frees the shape
    // with all its records.
    const Integer i = p->Children().IndexOf(root);
    if (i < 0)
        XlsError(ErrLoadingEscher);
    p->Children().Delete(i);
}

void TDrawing::CheckRemoveAutoFilter() const
{
    // Raises the same error RemoveAutoFilter would, without removing anything; a drawing without
    // lists passes.
    if (FCaches.HasLists())
        RequirePatriarch();
}

void TDrawing::RemoveAutoFilter()
{
    if (!FCaches.HasLists())
        return;
    RequirePatriarch();
    // Goes backwards because each removal shrinks the object list.
    for (Integer i = FCaches.ObjList->Count() - 1; i >= 0; --i) {
        // A removal can take more than one list entry, so the index can already be past the end.
        if (i >= FCaches.ObjList->Count())
            continue;
        TEscherClientDataRecord* r = FCaches.ObjList->Obj(i);
        auto* obj = dynamic_cast<ZIvObj*>(r->ClientData());
        if (obj && obj->Get_IsAutoFilter())
            RemoveShape(r);
    }
}

// ---- TDrawing: images ------------------------------------------------------------------------

Integer TDrawing::DrawingCount() const
{
    // Counts the shapes listed as pictures; 0 when the drawing has no lists.
    return FCaches.BlipList ? FCaches.BlipList->Count() : 0;
}

TEscherOPTRecord* TDrawing::Image(Integer N) const
{
    // Every image method below goes through this check.
    if (N < 0 || N >= DrawingCount())
        XlsError(ErrIndexOutOfRange);
    return FCaches.BlipList->Opt(N);
}

TClientAnchor TDrawing::GetAnchor(Integer N) const
{
    return Image(N)->GetAnchor();
}

void TDrawing::SetAnchor(Integer N, const TClientAnchor& Anchor, TEscherSheet* Sheet)
{
    Image(N)->SetAnchor(Anchor, Sheet);
}

void TDrawing::GetDrawingFromStream(Integer N, TStream& Stream, TXlsImgTypes& ImgType) const
{
    Image(N)->GetImageFromStream(Stream, ImgType);
}

WideString TDrawing::GetDrawingName(Integer N) const
{
    return Image(N)->GetShapeName();
}

Integer TDrawing::GetDrawingRow(Integer N) const
{
    return Image(N)->Row();
}

void TDrawing::AssignDrawing(Integer N, const ByteArray& Bytes, TXlsImgTypes ImgType)
{
    // Empty bytes put the blank bitmap in place of the picture.
    if (Bytes.empty())
        ClearImage(N);
    else
        Image(N)->ReplaceImg(Bytes, ImgType);
}

void TDrawing::ClearImage(Integer N)
{
    Image(N)->ReplaceImg(BlankPicture(), xli_Bmp);
}

void TDrawing::DeleteImage(Integer N)
{
    // A drawing without lists has no images to delete; an index out of range still raises through
    // Image.
    if (!FCaches.BlipList)
        return;
    RemoveShape(Image(N));
}

TEscherClientDataRecord* TDrawing::FindObjId(Word Id) const
{
    if (!FCaches.ObjList)
        return nullptr;
    // Returns the first client data record with the id, or null.
    for (Integer i = 0; i < FCaches.ObjList->Count(); ++i)
        if (TEscherClientDataRecord* r = FCaches.ObjList->Obj(i); r->ObjId() == Id)
            return r;
    return nullptr;
}

// ---- TDrawing: rows, columns and sheets ------------------------------------------------------

void TDrawing::ArrangeInsertRowsAndCols(Integer RowPos, Integer RowCount, Integer ColPos, Integer ColCount,
                                        const TSheetInfo& SheetInfo, TEscherSheet* Sheet)
{
    if (!FCaches.HasLists())
        return;
    // Comment boxes are left to their comments, which move them with their cells: as shapes
    // fixed on the sheet they would otherwise go back to where they were.
    if (SheetInfo.InsSheet >= 0 && SheetInfo.InsSheet == SheetInfo.FormulaSheet)
        for (Integer i = 0; i < FCaches.AnchorList->Count(); ++i) {
            TEscherClientAnchorRecord* a = FCaches.AnchorList->Anchor(i);
            if (!InCommentShape(a))
                a->ArrangeInsertRowsAndCols(RowPos, RowCount, ColPos, ColCount, SheetInfo, false, Sheet);
        }
    // Each OBJ or TXO adjusts its own formulas.
    for (Integer i = 0; i < FCaches.ObjList->Count(); ++i)
        if (TBaseClientData* d = FCaches.ObjList->Obj(i)->ClientData())
            d->ArrangeInsertRowsAndCols(RowPos, RowCount, ColPos, ColCount, SheetInfo);
}

void TDrawing::DeleteRows(Integer Row, Integer Count, const TSheetInfo& SheetInfo, TEscherSheet* Sheet)
{
    if (!FCaches.HasLists())
        return;
    // The shapes to go are collected first: removing one takes its anchor out of the list.
    std::vector<TEscherRecord*> gone;
    // AllowDelete is asked over the deleted rows and every column.
    for (Integer i = FCaches.AnchorList->Count() - 1; i >= 0; --i) {
        TEscherClientAnchorRecord* a = FCaches.AnchorList->Anchor(i);
        // A comment's box belongs to its NOTE, which frees it when the NOTE goes.
        if (!InCommentShape(a) && a->AllowDelete(Row, Row + Count - 1, 0, 256))
            gone.push_back(a->FindRoot());
    }
    if (!gone.empty()) {
        TEscherSpgrContainerRecord* p = RequirePatriarch();
        // The set removes repeated roots, since a shape can hold more than one anchor.
        for (TEscherRecord* root : std::set<TEscherRecord*>(gone.begin(), gone.end()))
            if (Integer i = root ? p->Children().IndexOf(root) : -1; i >= 0)
                p->Children().Delete(i);
    }
    // The remaining shapes move up: deleting 3 rows at 10 passes RowPos 10 and RowCount -3.
    ArrangeInsertRowsAndCols(Row, -Count, 0, 0, SheetInfo, Sheet);
}

void TDrawing::DeleteCols(Integer Col, Integer Count, const TSheetInfo& SheetInfo, TEscherSheet* Sheet)
{
    if (!FCaches.HasLists())
        return;
    std::vector<TEscherRecord*> gone;
    for (Integer i = FCaches.AnchorList->Count() - 1; i >= 0; --i) {
        TEscherClientAnchorRecord* a = FCaches.AnchorList->Anchor(i);
        // AllowDelete is asked over every row and the deleted columns.
        if (!InCommentShape(a) && a->AllowDelete(0, 65536, Col, Col + Count - 1))
            gone.push_back(a->FindRoot());
    }
    if (!gone.empty()) {
        TEscherSpgrContainerRecord* p = RequirePatriarch();
        for (TEscherRecord* root : std::set<TEscherRecord*>(gone.begin(), gone.end()))
            if (Integer i = root ? p->Children().IndexOf(root) : -1; i >= 0)
                p->Children().Delete(i);
    }
    ArrangeInsertRowsAndCols(0, 0, Col, -Count, SheetInfo, Sheet);
}

void TDrawing::CheckCopyRowsAndCols(Integer FirstRow, Integer LastRow, Integer RowCount, Integer FirstCol,
                                    Integer LastCol, Integer ColCount, bool CommentsCopied) const
{
    // Nothing to check without a drawing, or when the drawing record can still number new shapes.
    if (!FDrawingContainer || !FCaches.HasLists() || !FCaches.DgRecord || FCaches.DgRecord->CanNumberShapes())
        return;
    // Comments copied with cells need new shapes too.
    bool copied = CommentsCopied && (RowCount > 0 || ColCount > 0);
    for (Integer i = 0; i < FCaches.AnchorList->Count() && !copied; ++i) {
        TEscherClientAnchorRecord* a = FCaches.AnchorList->Anchor(i);
        if (InCommentShape(a))
            continue;
        copied = (RowCount > 0 && a->AllowCopy(FirstRow, LastRow, 0, 256)) ||
                 (ColCount > 0 && a->AllowCopy(0, 65536, FirstCol, LastCol));
    }
    // A copy that would need new shapes which cannot be numbered is refused before anything
    // changes.
    if (copied)
        XlsError(ErrLoadingEscher);
}

void TDrawing::InsertAndCopyRowsAndCols(Integer FirstRow, Integer LastRow, Integer DestRow, Integer RowCount,
                                        Integer FirstCol, Integer LastCol, Integer DestCol, Integer ColCount,
                                        const TSheetInfo& SheetInfo, TEscherSheet* Sheet)
{
    if (!FDrawingContainer || !FCaches.HasLists())
        return;
    const Integer h = LastRow - FirstRow + 1, w = LastCol - FirstCol + 1;
    Integer srcFirstRow = FirstRow, srcLastRow = LastRow, srcFirstCol = FirstCol, srcLastCol = LastCol;
    // A source at or after the destination is pushed on by the insertion. For example, rows 10..11
    // copied twice to row 4 give h 2, and the source becomes rows 14..15.
    if (DestRow <= FirstRow) {
        srcFirstRow += h * RowCount;
        srcLastRow += h * RowCount;
    }
    if (DestCol <= FirstCol) {
        srcFirstCol += w * ColCount;
        srcLastCol += w * ColCount;
    }
    // The space for all copies is made first, so the shifted source positions above hold.
    ArrangeInsertRowsAndCols(DestRow, h * RowCount, DestCol, w * ColCount, SheetInfo, Sheet);

    auto pass = [&](bool Rows, Integer K) {
        FDrawingContainer->ClearCopiedTo();
        // Taken as a snapshot because CopyDwg adds anchors to the list, and copies made in this
        // pass must not be copied again.
        std::vector<TEscherClientAnchorRecord*> anchors;
        for (Integer i = 0; i < FCaches.AnchorList->Count(); ++i)
            anchors.push_back(FCaches.AnchorList->Anchor(i));
        for (TEscherClientAnchorRecord* a : anchors) {
            // Comment boxes are copied by the comments copied with their cells.
            if (InCommentShape(a))
                continue;
            if (Rows && a->AllowCopy(srcFirstRow, srcLastRow, 0, 256))
                a->CopyDwg(DestRow + K * h - srcFirstRow, 0, Sheet);
            else if (!Rows && a->AllowCopy(0, 65536, srcFirstCol, srcLastCol))
                a->CopyDwg(0, DestCol + K * w - srcFirstCol, Sheet);
        }
        // Solver rules are adjusted after each pass of copies.
        if (FCaches.SolverRecord)
            FCaches.SolverRecord->ArrangeCopyRowsAndCols(Sheet);
    };
    // All row copies are made first, then all column copies.
    for (Integer k = 0; k < RowCount; ++k)
        pass(true, k);
    for (Integer k = 0; k < ColCount; ++k)
        pass(false, k);
}

void TDrawing::ArrangeCopySheet(const TSheetInfo& SheetInfo)
{
    // Only the OBJ and TXO client data turn to the copied sheet; anchors stay as they are.
    if (FCaches.ObjList)
        FCaches.ObjList->ArrangeCopySheet(SheetInfo);
}

void TDrawing::SaveObjectCoords(TEscherSheet* Sheet)
{
    // A drawing without a patriarch or an anchor list has no coordinates to save.
    if (!FCaches.PatriarchRecord || !FCaches.AnchorList)
        return;
    for (Integer i = FCaches.AnchorList->Count() - 1; i >= 0; --i)
        FCaches.AnchorList->Anchor(i)->SaveObjectCoords(Sheet);
}

void TDrawing::RestoreObjectCoords(TEscherSheet* Sheet)
{
    if (!FCaches.PatriarchRecord || !FCaches.AnchorList)
        return;
    // Goes through the anchors back to front, as SaveObjectCoords does.
    for (Integer i = FCaches.AnchorList->Count() - 1; i >= 0; --i)
        FCaches.AnchorList->Anchor(i)->RestoreObjectCoords(Sheet);
}
