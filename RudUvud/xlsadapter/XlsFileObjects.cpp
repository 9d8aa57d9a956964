/*
 * Gives 1-based access to a sheet's pictures, cell comments and hyperlinks and to the workbook's
 * defined names. Rows and columns are converted to the workbook's 0-based form on the way in and
 * back on the way out. Pictures are numbered sheet-wide, the drawing's own first and the loose
 * pictures after them, or per row through FRowPictures. BeginSheet builds FRowPictures when it is
 * missing, and anchor, add and delete changes reset it. The hyperlink and name accessors refuse an
 * index outside 1 to the list's count, and changed name bounds go through NameChanged, which marks
 * the name and sets FInvalidateFormulas.
 */
#include "RudUvud/xlsadapter/XlsFile.h"

#include "RudUvud/xlsadapter/XlsCellValues.h"
#include "RudUvud/xlsadapter/XlsFileArgs.h"
#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsMessages.h"
#include "RudUvud/xlsadapter/XlsWorkbook.h"
#include "platform/rtl/Guards.h"

#include <optional>

// The xls file's pictures, comments, hyperlinks and defined names.

using namespace zivXlsMessages;

namespace {
// Caller corners count rows and columns from 1, and the drawing counts them from 0. Offsets inside
// cells are left as given.
TImageProperties EngineCorners(const TImageProperties& P)
{
    TImageProperties R = P;
    R.StartCol -= 1;
    R.StartRow -= 1;
    R.EndCol -= 1;
    R.EndRow -= 1;
    return R;
}

void CheckIndex(Integer Index, const char* Property, Integer Low, Integer High)
{
    if (Index < Low || Index > High)
        XlsError(ErrXlsIndexOutBounds, {Int64(Index), AnsiString(Property), Int64(Low), Int64(High)});
}

// A picture's or a comment box's corners as a caller gives them (rows and columns from 1): inside
// the sheet, the last row and column not before the first.
void CheckCorners(const TImageProperties& P)
{
    // StartRow 5 with EndRow 3 is refused and reported against the range 5-65536.
    CheckIndex(P.StartRow, "StartRow", 1, 65536);
    CheckIndex(P.EndRow, "EndRow", P.StartRow, 65536);
    CheckIndex(P.StartCol, "StartCol", 1, 256);
    CheckIndex(P.EndCol, "EndCol", P.StartCol, 256);
}

// Picture N when it is one of the pictures kept outside the drawing, which count after the
// drawing's own.
std::optional<TLoosePicture> LoosePicture(const TWorkSheet& WS, Integer N)
{
    // With 3 drawing pictures and 2 loose ones, N 3 and 4 are the loose ones and N 5 gives
    // nothing.
    const std::vector<TLoosePicture> loose = WS.LoosePictures();
    const Integer k = N - WS.Drawing().DrawingCount();
    if (k < 0 || k >= static_cast<Integer>(loose.size()))
        return std::nullopt;
    return loose[static_cast<size_t>(k)];
}
} // namespace

// ---- Pictures ----------------------------------------------------------------------------------

Integer TXLSFile::PictureIndex(Integer Row, Integer Index) const
{
    // A Row of 0 or below means Index is already sheet-wide, so it is used as given and unchecked.
    if (Row <= 0)
        return Index;
    // FRowPictures is built on demand by BeginSheet; the cast lets this const lookup build it.
    if (!FRowPictures)
        const_cast<TXLSFile*>(this)->BeginSheet();
    const TCommentRowPos& Pos = FRowPictures->GetItems(Row);
    // The per-row index runs from 0 to that row's picture count less 1. The sheet-wide index
    // stored for it is returned.
    CheckIndex(Index, "ImageIndex", 0, Pos.Count() - 1);
    return Pos.GetItems(Index);
}

Integer TXLSFile::GetPicturesCount(Integer Row)
{
    TWorkSheet* WS = WorkSheet();
    if (!WS)
        return 0;
    // The sheet-wide count includes the loose pictures that follow the drawing's own.
    if (Row <= 0)
        return WS->Drawing().DrawingCount() + static_cast<Integer>(WS->LoosePictures().size());
    if (!FRowPictures)
        BeginSheet();
    return FRowPictures->GetItems(Row).Count();
}

WideString TXLSFile::GetPictureName(Integer Row, Integer Index)
{
    TWorkSheet* WS = WorkSheet();
    if (!WS)
        return WideString();
    const Integer N = PictureIndex(Row, Index);
    if (N >= WS->Drawing().DrawingCount() && LoosePicture(*WS, N))
        return WideString(); // kept without a name
    return WS->Drawing().GetDrawingName(N);
}

void TXLSFile::GetPicture(Integer Row, Integer Index, TStream* Stream, TXlsImgTypes& ImgType,
                          TClientAnchor& Anchor)
{
    // The anchor is reset first, so without a worksheet it comes back default.
    Anchor = TClientAnchor();
    TWorkSheet* WS = WorkSheet();
    if (!WS)
        return;
    const Integer N = PictureIndex(Row, Index);
    const std::optional<TLoosePicture> loose =
        N >= WS->Drawing().DrawingCount() ? LoosePicture(*WS, N) : std::nullopt;
    if (loose) {
        // A null Stream skips the image data and ImgType, and only the anchor is filled.
        if (Stream)
            GetLoosePicture(*loose, *Stream, ImgType);
        Anchor = LoosePictureAnchor(*loose);
    } else {
        if (Stream)
            WS->Drawing().GetDrawingFromStream(N, *Stream, ImgType);
        Anchor = WS->Drawing().GetAnchor(N);
    }
    // Converts back to caller rows and columns from 1; offsets are not changed.
    Anchor.StartCol = static_cast<Word>(Anchor.StartCol + 1);
    Anchor.StartRow = static_cast<Word>(Anchor.StartRow + 1);
    Anchor.EndCol = static_cast<Word>(Anchor.EndCol + 1);
    Anchor.EndRow = static_cast<Word>(Anchor.EndRow + 1);
}

void TXLSFile::AssignPicture(Integer Row, Integer Index, const ByteArray& Data, TXlsImgTypes ImgType)
{
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->Drawing().AssignDrawing(PictureIndex(Row, Index), Data, ImgType);
}

void TXLSFile::AssignPicture(Integer Row, Integer Index, const ByteArray& Data, TXlsImgTypes ImgType,
                             const TImageProperties& Props, TVovAnchorType Anchor)
{
    // The corners are checked before the data is replaced, so a refused call changes nothing.
    CheckCorners(Props);
    AssignPicture(Row, Index, Data, ImgType);
    AssignPictureProperties(Row, Index, Props, Anchor);
}

void TXLSFile::AssignPictureProperties(Integer Row, Integer Index, const TImageProperties& Props,
                                       TVovAnchorType Anchor)
{
    CheckCorners(Props);
    TWorkSheet* WS = WrittenWorkSheet();
    if (!WS)
        return;
    TClientAnchor A;
    // Move-and-don't-resize is stored as flag 2 and don't-move-and-don't-resize as 3. Any other
    // anchor type is stored as 0.
    A.AnchorFlags = Anchor == at_MoveAndDontResize ? 2 : Anchor == at_DontMoveAndDontResize ? 3 : 0;
    A.StartCol = static_cast<Word>(Props.StartCol - 1);
    A.StartColOffset = static_cast<Word>(Props.StartColOffset);
    A.StartRow = static_cast<Word>(Props.StartRow - 1);
    A.StartRowOffset = static_cast<Word>(Props.StartRowOffset);
    A.EndCol = static_cast<Word>(Props.EndCol - 1);
    A.EndColOffset = static_cast<Word>(Props.EndColOffset);
    A.EndRow = static_cast<Word>(Props.EndRow - 1);
    A.EndRowOffset = static_cast<Word>(Props.EndRowOffset);
    WS->Drawing().SetAnchor(PictureIndex(Row, Index), A, WS->EscherSheet());
    // The per-row table is dropped after the anchor changes, so the next per-row lookup rebuilds
    // it through BeginSheet.
    FRowPictures.reset();
}

void TXLSFile::AddImage(const ByteArray& Data, TXlsImgTypes ImgType, const TImageProperties& Props,
                        TVovAnchorType Anchor)
{
    CheckCorners(Props);
    TWorkSheet* WS = WrittenWorkSheet();
    if (!WS)
        return;
    // The workbook's drawing group is ensured before the sheet's drawing gets a picture, as
    // SetCellComment does before adding a comment.
    Book().Globals().DrawingGroup().EnsureDwgGroup();
    WS->Drawing().AddImage(Data, ImgType, EngineCorners(Props), Anchor, WS->EscherSheet());
    FRowPictures.reset();
}

void TXLSFile::ClearImage(Integer Index)
{
    TWorkSheet* WS = WrittenWorkSheet();
    if (!WS)
        return;
    // Index counts from 0 over the drawing's own pictures only, so loose pictures cannot be
    // reached here.
    CheckIndex(Index, "ImageIndex", 0, WS->Drawing().DrawingCount() - 1);
    WS->Drawing().ClearImage(Index);
}

void TXLSFile::DeleteImage(Integer Index)
{
    TWorkSheet* WS = WrittenWorkSheet();
    if (!WS)
        return;
    CheckIndex(Index, "ImageIndex", 0, WS->Drawing().DrawingCount() - 1);
    WS->Drawing().DeleteImage(Index);
    // The per-row table holds sheet-wide indexes, which a deletion can leave stale, so it is
    // dropped.
    FRowPictures.reset();
}

// ---- Comments ----------------------------------------------------------------------------------

namespace {
TNoteRecordList* NotesOf(TWorkSheet* WS, Integer Row)
{
    // There are no comments without a worksheet, or for a row below 1 or past the notes list.
    if (!WS || Row < 1 || Row > WS->Notes().Count())
        return nullptr;
    TNoteRecordList* L = WS->Notes().GetNotes(Row - 1);
    // The list is sorted on first use, so indexes and Find work on its sorted order.
    if (L && !L->Sorted())
        L->Sort();
    return L;
}
} // namespace

Integer TXLSFile::GetCommentsCount(Integer Row)
{
    TNoteRecordList* L = NotesOf(WorkSheet(), Row);
    return L ? L->Count() : 0;
}

WideString TXLSFile::GetCommentText(Integer Row, Integer Index)
{
    TNoteRecordList* L = NotesOf(WorkSheet(), Row);
    if (!L || Index < 0 || Index >= L->Count())
        return WideString();
    return L->Items(Index)->GetText();
}

Integer TXLSFile::GetCommentColumn(Integer Row, Integer Index)
{
    TNoteRecordList* L = NotesOf(WorkSheet(), Row);
    // Returns 1 when the comment does not exist, the same as for a comment in the first column.
    if (!L || Index < 0 || Index >= L->Count())
        return 1;
    return L->Items(Index)->GetColumn() + 1;
}

void TXLSFile::AssignComment(Integer Row, Integer Index, const WideString& Comment)
{
    TNoteRecordList* L = NotesOf(WrittenWorkSheet(), Row);
    if (!L || Index < 0 || Index >= L->Count())
        return;
    // Empty text deletes the comment, so later comments of the row move down one index.
    if (Comment.empty())
        L->Delete(Index);
    else
        L->Items(Index)->SetText(Comment);
}

WideString TXLSFile::GetCellComment(Integer Row, Integer Col)
{
    TNoteRecordList* L = NotesOf(WorkSheet(), Row);
    Integer Index = 0;
    if (!L || !L->Find(Col - 1, Index))
        return WideString();
    return L->Items(Index)->GetText();
}

void TXLSFile::SetCellComment(Integer Row, Integer Col, const WideString& Comment,
                              const TImageProperties& Props)
{
    CheckRow(Row);
    CheckCol(Col);
    TWorkSheet* WS = WrittenWorkSheet();
    if (!WS)
        return;
    TNoteRecordList* L = NotesOf(WS, Row);
    Integer Index = 0;
    // An existing comment at the cell is updated, or deleted for empty text, and Props is then
    // ignored.
    if (L && L->Find(Col - 1, Index)) {
        if (Comment.empty())
            L->Delete(Index);
        else
            L->Items(Index)->SetText(Comment);
        return;
    }
    // Empty text with no comment there does nothing. Corners are checked only when a new comment
    // box is made.
    if (Comment.empty())
        return;
    CheckCorners(Props);
    Book().Globals().DrawingGroup().EnsureDwgGroup();
    WS->Notes().AddNewComment(Row - 1, Col - 1, Comment, WS->Drawing(), EngineCorners(Props),
                              WS->EscherSheet());
}

// ---- Hyperlinks --------------------------------------------------------------------------------

namespace {
THLinkRecord& LinkAt(TWorkSheet* WS, Integer Index)
{
    // Without a worksheet Count is 0, so any index fails the check's range 1-0 before WS is used.
    const Integer Count = WS ? WS->HLinks().Count() : 0;
    CheckIndex(Index, "HyperLinkIndex", 1, Count);
    return *WS->HLinks().GetItems(Index - 1);
}
} // namespace

Integer TXLSFile::HyperLinkCount()
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->HLinks().Count() : 0;
}

THyperLink TXLSFile::GetHyperLink(Integer Index)
{
    return LinkAt(WorkSheet(), Index).GetProperties();
}

void TXLSFile::SetHyperLink(Integer Index, const THyperLink& Value)
{
    LinkAt(WrittenWorkSheet(), Index).SetProperties(Value);
}

TXlsCellRange TXLSFile::GetHyperLinkCellRange(Integer Index)
{
    // Stored ranges count from 0, and shifting by 1 gives caller rows and columns.
    return OffsetRange(LinkAt(WorkSheet(), Index).GetCellRange(), 1, 1);
}

void TXLSFile::SetHyperLinkCellRange(Integer Index, const TXlsCellRange& Range)
{
    CheckCellRange(Range.FirstRow, Range.FirstCol, Range.LastRow, Range.LastCol);
    LinkAt(WrittenWorkSheet(), Index).SetCellRange(OffsetRange(Range, -1, -1));
}

void TXLSFile::AddHyperLink(const TXlsCellRange& Range, const THyperLink& Value)
{
    // Refused before anything changes: a link past the sheet would be written wrapped.
    CheckCellRange(Range.FirstRow, Range.FirstCol, Range.LastRow, Range.LastCol);
    if (TWorkSheet* WS = WrittenWorkSheet())
        WS->HLinks().Add(std::make_unique<THLinkRecord>(OffsetRange(Range, -1, -1), Value));
}

void TXLSFile::DeleteHyperLink(Integer Index)
{
    TWorkSheet* WS = WrittenWorkSheet();
    // Called only for its index check.
    LinkAt(WS, Index);
    WS->HLinks().Delete(Index - 1);
}

// ---- Defined names -----------------------------------------------------------------------------

namespace {
TNameRecord& NameAt(TWorkbook& B, Integer Index)
{
    TNameRecordList& Names = B.Globals().Names();
    CheckIndex(Index, "RangeIndex", 1, Names.Count());
    return *Names.Items(Index - 1);
}

// Name Index when it is a range of a sheet of the workbook, whose rows and columns can be set; a
// name of a deleted sheet (#REF!) or of no range is refused.
TNameRecord& RangeNameAt(TWorkbook& B, Integer Index)
{
    TNameRecord& N = NameAt(B, Index);
    TReferences& Refs = B.Globals().References();
    // A sheet below 0 from RefersToSheet marks a name that is no sheet's range. It is reported
    // with the name in UTF-8.
    if (N.RefersToSheet([&Refs](Word Ref) { return Refs.GetSheet(Ref); }) < 0)
        XlsError(ErrInvalidNamedRange, {UTF8Encode(N.Name())});
    return N;
}
} // namespace

void TXLSFile::NameChanged(Integer Index)
{
    // Names count from 1 for callers and from 0 in the workbook.
    Book().MarkNameChanged(Index - 1);
    FInvalidateFormulas = true;
}

Integer TXLSFile::GetExcelNameCount()
{
    return Book().Globals().Names().Count();
}

WideString TXLSFile::GetRangeName(Integer Index)
{
    // A built-in name as formula text names it, not its stored one-character code.
    return NameAt(Book(), Index).FormulaName();
}

Integer TXLSFile::GetRangeR1(Integer Index)
{
    return NameAt(Book(), Index).GetR1() + 1;
}

Integer TXLSFile::GetRangeR2(Integer Index)
{
    return NameAt(Book(), Index).GetR2() + 1;
}

Integer TXLSFile::GetRangeC1(Integer Index)
{
    return NameAt(Book(), Index).GetC1() + 1;
}

Integer TXLSFile::GetRangeC2(Integer Index)
{
    return NameAt(Book(), Index).GetC2() + 1;
}

// The check reads the stored last row, so with R2 stored as 9, Value may run from 1 to 10. Value
// is stored less 1.
void TXLSFile::SetRangeR1(Integer Index, Integer Value)
{
    // The range keeps its first row and column before its last.
    CheckArg(Value, "Row", 1, RangeNameAt(Book(), Index).GetR2() + 1);
    NameAt(Book(), Index).SetR1(Value - 1);
    NameChanged(Index);
}

void TXLSFile::SetRangeR2(Integer Index, Integer Value)
{
    // The range keeps its first row and column before its last.
    CheckArg(Value, "Row", RangeNameAt(Book(), Index).GetR1() + 1, 65536);
    NameAt(Book(), Index).SetR2(Value - 1);
    NameChanged(Index);
}

void TXLSFile::SetRangeC1(Integer Index, Integer Value)
{
    // The range keeps its first row and column before its last.
    CheckArg(Value, "Column", 1, RangeNameAt(Book(), Index).GetC2() + 1);
    NameAt(Book(), Index).SetC1(Value - 1);
    NameChanged(Index);
}

// The first column sets the floor, so with C1 stored as 2, Value may run from 3 to 256.
void TXLSFile::SetRangeC2(Integer Index, Integer Value)
{
    // The range keeps its first row and column before its last.
    CheckArg(Value, "Column", RangeNameAt(Book(), Index).GetC1() + 1, 256);
    NameAt(Book(), Index).SetC2(Value - 1);
    NameChanged(Index);
}

Integer TXLSFile::GetRangeSheet(Integer Index)
{
    TWorkbook& B = Book();
    TReferences& Refs = B.Globals().References();
    // For a name of no sheet, RefersToSheet's negative value comes back plus 1, so -1 gives 0.
    return NameAt(B, Index).RefersToSheet([&Refs](Word Ref) { return Refs.GetSheet(Ref); }) + 1;
}

void TXLSFile::AddRange(TXlsNamedRange& Range)
{
    WrittenSheet();
    // LocalSheet runs from 0 to the sheet count. It is held less 1 while the name is added, and
    // Restore puts it back on any exit, so the caller's value is unchanged even when adding fails.
    CheckIndex(Range.LocalSheet, "LocalSheet", 0, SheetCount());
    const Integer Saved = Range.LocalSheet;
    Range.LocalSheet = Saved - 1;
    TScopeExit Restore([&Range, Saved] { Range.LocalSheet = Saved; });
    Book().CheckFormulaTokens();
    // A name's formula reads the workbook's lists (sheets, names, references) and no cell: with a
    // chart sheet active it is read over an empty cell store, and means what it would with any
    // worksheet active.
    if (auto C = WrittenCells()) {
        Book().Globals().AddName(Range, C);
        return;
    }
    TCells None;
    TCellValues Context(None, nullptr, CellGlobals());
    Book().Globals().AddName(Range, &Context);
}
