/*
 * Reads and writes the HLINK record of a sheet and the QUICKTIP record that can follow it, and
 * keeps the sheet's list of links in step with row and column edits. A link body is a 32-byte
 * fixed part followed by optional parts whose presence the option flags tell; GetProperties walks
 * them with TLinkReader, which stays failed after its first read past the data, and SetProperties
 * rebuilds the whole body with the Put helpers. The tip is held as FHint: attached after reading,
 * given the link's range when saved, and counted in the sizes. THLinkList sorts links by first row
 * and column before saving, copies them with cell blocks, and moves or drops them through
 * ArrangeInsertRange and MovedCoord.
 */
#include "RudUvud/xlsadapter/XlsHyperLink.h"

#include <algorithm>
#include <cstring>

using namespace zivXlsMessages;

namespace {

// Class ids as they stand in the record (the first three fields little-endian).
const Byte StdLinkGuid[16] = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                              0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
const Byte URLMonikerGuid[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
const Byte FileMonikerGuid[16] = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Flag bits of the option word; hlDescription and hlGuidOrTime are two bits each, and
// hlDescription counts only when both are set.
constexpr Word hlHasMoniker = 0x0001;
constexpr Word hlAbsolute = 0x0002;
constexpr Word hlDescription = 0x0014;
constexpr Word hlLocation = 0x0008;
constexpr Word hlGuidOrTime = 0x0060;
constexpr Word hlFrame = 0x0080;
constexpr Word hlMonikerAsString = 0x0100;

// The fixed part of a link body; the optional parts are read and written from here on.
constexpr Integer HeadSize = 32;

// Reads the optional parts of a link body. Every read is checked against the end of the
// data; once one fails the reader stays failed and every later read gives nothing, so a
// damaged count can neither allocate by its value nor reach past the record.
class TLinkReader {
public:
    // Reading starts at HeadSize, past the fixed part.
    TLinkReader(const Byte* Data, Integer Size) : FData(Data), FSize(Size) {}

    bool Ok() const { return FOk; }
    // Nothing is left once a read has failed.
    Integer Left() const { return FOk ? FSize - FPos : 0; }

    bool Skip(Int64 N)
    {
        // A negative or overlong skip fails the reader, and the result is false.
        if (!FOk || N < 0 || N > FSize - FPos)
            return FOk = false;
        FPos += static_cast<Integer>(N);
        return true;
    }
    // Reads give 0 on failure; the caller tests Ok.
    LongWord Long()
    {
        if (!FOk || FSize - FPos < 4) {
            FOk = false;
            return 0;
        }
        LongWord v = GetLongWord(FData, FPos);
        FPos += 4;
        return v;
    }
    Word Short()
    {
        if (!FOk || FSize - FPos < 2) {
            FOk = false;
            return 0;
        }
        Word v = GetWord(FData, FPos);
        FPos += 2;
        return v;
    }
    bool Matches(const Byte (&Guid)[16]) const
    {
        // Only compares; the caller skips the 16 bytes itself.
        return FOk && FSize - FPos >= 16 && std::memcmp(FData + FPos, Guid, 16) == 0;
    }
    // Chars UTF-16 characters, the text cut at its first zero; ByteLen bytes are passed over.
    WideString Wide(Int64 Chars, Int64 ByteLen)
    {
        // ByteLen must hold the characters and fit in what is left; the position moves by ByteLen
        // even when a zero cut the text short.
        if (!FOk || Chars < 0 || ByteLen < 2 * Chars || ByteLen > FSize - FPos) {
            FOk = false;
            return {};
        }
        WideString s;
        for (Int64 i = 0; i < Chars; ++i) {
            char16_t c = GetWord(FData, FPos + static_cast<Integer>(2 * i));
            if (c == 0)
                break;
            s.push_back(c);
        }
        FPos += static_cast<Integer>(ByteLen);
        return s;
    }
    // Count (with the terminating zero) then the characters.
    WideString Counted()
    {
        // A count of 0 gives empty text and reads nothing; 6 gives 5 characters over 12 bytes.
        const Int64 n = Long();
        if (!FOk)
            return {};
        if (n == 0)
            return {};
        return Wide(n - 1, 2 * n);
    }
    // Byte length (2 x characters + 2) then the characters.
    WideString URL()
    {
        const Int64 len = Long();
        if (!FOk)
            return {};
        // A length of 22 gives 10 characters over 22 bytes; a length below 2 gives none.
        return Wide(std::max<Int64>(0, (len - 2) / 2), len);
    }
    WideString FileMoniker()
    {
        // The moniker is a word of levels up, each shown as "..\" before the path, then an 8-bit
        // path with its length.
        const Word up = Short();
        WideString path;
        for (Word i = 0; i < up && FOk; ++i)
            path += u"..\\";
        const Int64 a = Long();
        // a counts the 8-bit path with its ending zero, so a - 1 bytes are widened one by one.
        if (!FOk || a > Left())
            return FOk = false, path;
        WideString shortPath;
        for (Int64 i = 0; i + 1 < a; ++i)
            shortPath.push_back(static_cast<char16_t>(FData[FPos + i]));
        Skip(a);
        Skip(24); // 0xFFFF, 0xDEAD and 20 reserved bytes
        const LongWord u = Long();
        if (!FOk)
            return path + shortPath;
        if (u == 0)
            return path + shortPath;
        // A long of 0 means no UTF-16 path follows; otherwise its byte length, a word, and the
        // path, which then takes the 8-bit path's place after the levels.
        const Int64 b = Long();
        Short(); // key value
        if (!FOk || b < 0 || b > Left())
            return FOk = false, path + shortPath;
        // b bytes give b / 2 characters.
        return path + Wide(b / 2, b);
    }

private:
    const Byte* FData;
    Integer FSize;
    Integer FPos = HeadSize;
    bool FOk = true;
};

// Writes little-endian, low byte first.
void PutLong(ByteArray& B, LongWord V)
{
    for (int i = 0; i < 4; ++i)
        B.push_back(static_cast<Byte>(V >> (8 * i)));
}
void PutShort(ByteArray& B, Word V)
{
    B.push_back(static_cast<Byte>(V));
    B.push_back(static_cast<Byte>(V >> 8));
}
void PutChars(ByteArray& B, const WideString& S)
{
    for (char16_t c : S)
        PutShort(B, c);
}
// The count includes the ending zero written after the characters, the form Counted reads.
void PutCounted(ByteArray& B, const WideString& S)
{
    PutLong(B, static_cast<LongWord>(S.size() + 1));
    PutChars(B, S);
    PutShort(B, 0);
}
void PutGuid(ByteArray& B, const Byte (&Guid)[16])
{
    B.insert(B.end(), Guid, Guid + 16);
}

void PutFileMoniker(ByteArray& B, WideString Address)
{
    // Each leading "..\\" is one level up; the count is a 16-bit field, so levels beyond it stay
    // in the path, which names the same file. One erase keeps a long run of them linear.
    Word up = 0;
    size_t at = 0;
    // "..\..\a.xls" gives 2 levels and the path "a.xls".
    while (up < 0xFFFF && Address.compare(at, 3, u"..\\") == 0) {
        at += 3;
        ++up;
    }
    Address.erase(0, at);
    PutShort(B, up);
    PutLong(B, static_cast<LongWord>(Address.size() + 1));
    bool wide = false;
    for (char16_t c : Address) {
        wide = wide || c > 0xFF;
        // Any character above 0xFF is written as "?" here and makes the UTF-16 copy be written as
        // well.
        B.push_back(c > 0xFF ? Byte('?') : static_cast<Byte>(c));
    }
    B.push_back(0);
    PutLong(B, 0xDEADFFFF);
    B.insert(B.end(), 20, 0);
    // With 8-bit characters only, the zero long tells the reader no UTF-16 path follows.
    if (!wide) {
        PutLong(B, 0);
        return;
    }
    // The long counts what follows it: the byte-length long, the word and the characters, 4 + 2 +
    // 2 x length bytes.
    PutLong(B, static_cast<LongWord>(2 * Address.size() + 6));
    PutLong(B, static_cast<LongWord>(2 * Address.size()));
    PutShort(B, 3);
    PutChars(B, Address);
}

// Moves one coordinate for Count copies of a block of Size rows (or columns) inserted at Pos,
// or for the block deleted there when Count is negative. A coordinate inside a deleted block goes
// to its edge (a first row to the row after the block, a last row to the row before it), so a
// link that reached into deleted rows keeps what is left of it.
Integer MovedCoord(Integer V, Integer Pos, Integer Count, Integer Size, bool IsFirst)
{
    // Inserting 2 copies of 3 rows at 10 moves 12 to 18; deleting 3 rows at 10 moves 14 to 11,
    // while 11 goes to 10 as a first row and to 9 as a last.
    if (V < Pos)
        return V;
    const Integer shift = Count * Size;
    if (shift >= 0 || V >= Pos - shift)
        return V + shift;
    return IsFirst ? Pos : Pos - 1;
}

void CheckCoord(Integer V, Integer Max)
{
    // Only the upper bound is checked; the caller handles coordinates below 0.
    if (V > Max)
        XlsError(ErrTooManyEntries, {static_cast<Int64>(V), static_cast<Int64>(Max)});
}

} // namespace

// ---- TScreenTipRecord ------------------------------------------------------------------------

TScreenTipRecord::TScreenTipRecord(const WideString& Text) : TBaseRecord(xlr_QUICKTIP, ByteArray(12, 0))
{
    // The 12 zero bytes are the fixed part SetText keeps.
    SetText(Text);
}

WideString TScreenTipRecord::GetText() const
{
    WideString s;
    // Ten fixed bytes and at least the ending zero are needed; the text runs from offset 10 to its
    // first zero or the data's end.
    if (DataSize() < 12)
        return s;
    for (Integer p = 10; p + 1 < DataSize(); p += 2) {
        char16_t c = GetWord(Data(), p);
        if (c == 0)
            break;
        s.push_back(c);
    }
    return s;
}

void TScreenTipRecord::SetText(const WideString& Text)
{
    // Two bytes a character, plus the 10 fixed bytes and the ending zero.
    if (2 * Text.size() + 12 > xlr_BIFF8MaxData)
        XlsError(ErrStringTooLarge);
    ByteArray b(10, 0);
    // Keeps the current body's fixed bytes, then writes the record's own id into its first word.
    std::memcpy(b.data(), Data(), std::min<size_t>(10, DataSize()));
    ::SetWord(b.data(), 0, xlr_QUICKTIP);
    PutChars(b, Text);
    PutShort(b, 0);
    SetData(b);
}

// ---- THLinkRecord ----------------------------------------------------------------------------

THLinkRecord::THLinkRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // A body shorter than the fixed part is rejected, so GetProperties may always start at
    // HeadSize.
    if (DataSize() < HeadSize)
        XlsError(ErrWrongExcelRecord, {static_cast<Int64>(aId)});
}

THLinkRecord::THLinkRecord(const TXlsCellRange& Range, const THyperLink& Link)
    : TBaseRecord(xlr_HLINK, ByteArray(HeadSize, 0))
{
    SetCellRange(Range);
    // A new link gets StdLinkGuid at 8 and the long 2 at 24; SetProperties writes the flags and
    // the optional parts.
    std::memcpy(Data() + 8, StdLinkGuid, 16);
    ::SetLongWord(Data(), 24, 2);
    SetProperties(Link);
}

TXlsCellRange THLinkRecord::GetCellRange() const
{
    TXlsCellRange r;
    r.FirstRow = GetFirstRow();
    r.LastRow = GetLastRow();
    r.FirstCol = GetFirstCol();
    r.LastCol = GetLastCol();
    return r;
}

void THLinkRecord::SetCellRange(const TXlsCellRange& Range)
{
    SetFirstRow(static_cast<Word>(Range.FirstRow));
    SetLastRow(static_cast<Word>(Range.LastRow));
    SetFirstCol(static_cast<Word>(Range.FirstCol));
    SetLastCol(static_cast<Word>(Range.LastCol));
}

void THLinkRecord::Offset(Integer DeltaRow, Integer DeltaCol)
{
    // All four checked before any is written, so a failed move leaves the link whole. A
    // coordinate of a damaged link already past the last column stays as it was read.
    const Integer fr = GetFirstRow() + DeltaRow, lr = GetLastRow() + DeltaRow;
    const Integer fc = GetFirstCol() > 255 ? GetFirstCol() : GetFirstCol() + DeltaCol;
    const Integer lc = GetLastCol() > 255 ? GetLastCol() : GetLastCol() + DeltaCol;
    for (Integer r : {fr, lr})
        if (r < 0 || r > 65535)
            XlsError(ErrTooManyEntries, {static_cast<Int64>(r), Int64(65535)});
    // A kept column is checked as 0 so it passes the range test.
    for (Integer c : {GetFirstCol() > 255 ? 0 : fc, GetLastCol() > 255 ? 0 : lc})
        if (c < 0 || c > 255)
            XlsError(ErrTooManyEntries, {static_cast<Int64>(c), Int64(255)});
    SetCellRange({fc, fr, lc, lr});
}

THyperLink THLinkRecord::GetProperties() const
{
    THyperLink link;
    const Word flags = GetOptionFlags();
    TLinkReader rd(Data(), DataSize());

    // The optional parts lie in the order description, frame, moniker, location, each read only
    // when its flag is set; a read past the data leaves that part and the later ones empty.
    if ((flags & hlDescription) == hlDescription)
        link.DisplayText = rd.Counted();
    if (flags & hlFrame)
        link.FrameName = rd.Counted();

    const bool plainMoniker = (flags & hlHasMoniker) && !(flags & (hlGuidOrTime | hlMonikerAsString));
    bool known = true;
    // A URL needs the moniker and absolute flags, none of the class-id, time or string flags, and
    // the URL class id at the read position.
    if (plainMoniker && (flags & hlAbsolute) && rd.Matches(URLMonikerGuid)) {
        link.Kind = hl_URL;
        rd.Skip(16);
        link.Address = rd.URL();
    } else if (plainMoniker && rd.Matches(FileMonikerGuid)) {
        link.Kind = hl_LocalFile;
        rd.Skip(16);
        link.Address = rd.FileMoniker();
    } else if ((flags & (hlHasMoniker | hlAbsolute | hlMonikerAsString)) ==
                   (hlHasMoniker | hlAbsolute | hlMonikerAsString) &&
               !(flags & hlGuidOrTime)) {
        // The address is a counted string with no class id before it.
        link.Kind = hl_UNC;
        link.Address = rd.Counted();
    } else {
        link.Kind = hl_CurrentWorkbook;
        // A moniker of another kind (composite, item) stands before the location and its length
        // is not known here: the location is left unread rather than guessed.
        known = !(flags & hlHasMoniker);
    }

    if ((flags & hlLocation) && known)
        link.Location = rd.Counted();
    if (FHint)
        link.ScreenTip = FHint->GetText();
    return link;
}

void THLinkRecord::SetProperties(const THyperLink& Link)
{
    // The body is rebuilt from the fixed part, so every optional part of the old body is dropped.
    ByteArray b(Data().get(), Data() + HeadSize);
    Word flags = 0;
    if (!Link.DisplayText.empty()) {
        flags |= hlDescription;
        PutCounted(b, Link.DisplayText);
    }
    if (!Link.FrameName.empty()) {
        flags |= hlFrame;
        PutCounted(b, Link.FrameName);
    }
    switch (Link.Kind) {
    case hl_URL:
        // 0x0163 is hlHasMoniker, hlAbsolute, hlGuidOrTime and hlMonikerAsString together; a URL
        // then sets the first two.
        flags = static_cast<Word>((flags & ~0x0163) | 0x0003);
        PutGuid(b, URLMonikerGuid);
        // The byte length includes the ending zero, the form URL reads.
        PutLong(b, static_cast<LongWord>(2 * Link.Address.size() + 2));
        PutChars(b, Link.Address);
        PutShort(b, 0);
        break;
    case hl_LocalFile:
        // Among those bits a file link has only hlHasMoniker.
        flags = static_cast<Word>((flags & ~0x0161) | 0x0001);
        PutGuid(b, FileMonikerGuid);
        PutFileMoniker(b, Link.Address);
        break;
    case hl_UNC:
        // 0x0103 sets hlHasMoniker, hlAbsolute and hlMonikerAsString, the combination
        // GetProperties reads as a path string.
        flags = static_cast<Word>((flags & ~0x0163) | 0x0103);
        PutCounted(b, Link.Address);
        break;
    case hl_CurrentWorkbook:
        // A link into this workbook has no moniker; only its location, if any, follows.
        flags = static_cast<Word>(flags & ~0x0163);
        break;
    }
    if (!Link.Location.empty()) {
        flags |= hlLocation;
        PutCounted(b, Link.Location);
    }
    ::SetLongWord(b.data(), 28, flags);
    // Checked before the tip or the body changes, so a link too large keeps what it had.
    if (b.size() > xlr_BIFF8MaxData)
        XlsError(ErrStringTooLarge);

    // The tip first: it is the step that may still fail, and the body is only replaced after it.
    TSizeChange change(*this);
    if (Link.ScreenTip.empty())
        FHint.reset();
    else if (FHint)
        FHint->SetText(Link.ScreenTip);
    else
        FHint = std::make_unique<TScreenTipRecord>(Link.ScreenTip);
    // The rebuilt body replaces whatever the record carried, CONTINUE records included.
    ReleaseContinue();
    FData = TRecordBody(b);
}

void THLinkRecord::AddHint(std::unique_ptr<TScreenTipRecord> Tip)
{
    TSizeChange change(*this);
    FHint = std::move(Tip);
}

void THLinkRecord::AttachRecord(std::unique_ptr<TBaseRecord> Rec)
{
    if (!Rec)
        return;
    if (auto* tip = dynamic_cast<TScreenTipRecord*>(Rec.get())) {
        // Already a tip: released first so the pointer has one owner at a time.
        Rec.release();
        AddHint(std::unique_ptr<TScreenTipRecord>(tip));
        return;
    }
    // Any other record is made a tip from its id and data, and its CONTINUE records move with it.
    auto tip = std::make_unique<TScreenTipRecord>(Rec->Id(),
                                                  TRecordBody(Rec->Data(), Rec->Data() + Rec->DataSize()));
    tip->AddContinue(Rec->ReleaseContinue());
    AddHint(std::move(tip));
}

void THLinkRecord::ArrangeInsertRange(const TXlsCellRange& Range, Integer RowCount, Integer ColCount,
                                      const TSheetInfo& SheetInfo)
{
    // Only edits on the link's own sheet move it.
    if (SheetInfo.InsSheet < 0 || SheetInfo.InsSheet != SheetInfo.FormulaSheet)
        return;
    Integer fr = GetFirstRow(), lr = GetLastRow(), fc = GetFirstCol(), lc = GetLastCol();
    // Rows move only for a link whose columns lie within the edited columns; the column test then
    // uses the moved rows.
    if (RowCount != 0 && fc >= Range.FirstCol && lc <= Range.LastCol) {
        const Integer h = Range.LastRow - Range.FirstRow + 1;
        fr = MovedCoord(fr, Range.FirstRow, RowCount, h, true);
        lr = MovedCoord(lr, Range.FirstRow, RowCount, h, false);
    }
    if (ColCount != 0 && fr >= Range.FirstRow && lr <= Range.LastRow) {
        const Integer w = Range.LastCol - Range.FirstCol + 1;
        fc = MovedCoord(fc, Range.FirstCol, ColCount, w, true);
        lc = MovedCoord(lc, Range.FirstCol, ColCount, w, false);
    }
    // A coordinate of a damaged link already past the last row (column) stays as it was read;
    // only one the edit would push off the sheet fails.
    const auto keep = [](Integer& V, Integer Old, Integer Max) {
        if (Old > Max)
            V = Old;
        else
            CheckCoord(V, Max);
    };
    keep(fr, GetFirstRow(), 65535);
    keep(lr, GetLastRow(), 65535);
    keep(fc, GetFirstCol(), 255);
    keep(lc, GetLastCol(), 255);
    // A link wholly inside deleted rows ends with its last row before its first; the list
    // removes it. Stored coordinates never go below 0.
    SetCellRange({std::max(fc, 0), std::max(fr, 0), std::max(lc, 0), std::max(lr, 0)});
    // With first row 1 and last row 0 the link reads as empty and DeleteRange removes it: a link
    // on row 0 alone, with rows 0 to 2 deleted, gets -1 as its last row.
    if (lr < 0 || lc < 0) {
        // Row (column) 0 itself was deleted: mark the link empty the only way a word can.
        if (lr < 0)
            SetFirstRow(1);
        if (lc < 0)
            SetFirstCol(1);
    }
}

bool THLinkRecord::Overlaps(const TXlsCellRange& Range) const
{
    return GetFirstRow() <= Range.LastRow && GetLastRow() >= Range.FirstRow &&
           GetFirstCol() <= Range.LastCol && GetLastCol() >= Range.FirstCol;
}

bool THLinkRecord::InsideRange(const TXlsCellRange& Range) const
{
    return GetFirstRow() >= Range.FirstRow && GetLastRow() <= Range.LastRow &&
           GetFirstCol() >= Range.FirstCol && GetLastCol() <= Range.LastCol;
}

void THLinkRecord::SaveToStream(TOle2File& Workbook)
{
    TBaseRecord::SaveToStream(Workbook);
    // The tip is written right after the link, with the link's range copied into it.
    if (!FHint)
        return;
    FHint->SetFirstRow(GetFirstRow());
    FHint->SetLastRow(GetLastRow());
    FHint->SetFirstCol(GetFirstCol());
    FHint->SetLastCol(GetLastCol());
    FHint->SaveToStream(Workbook);
}

void THLinkRecord::SaveRangeToStream(TOle2File& Workbook, const TXlsCellRange& Range)
{
    // A link is written whole when it touches the range at all.
    if (Overlaps(Range))
        SaveToStream(Workbook);
}

Int64 THLinkRecord::TotalSize() const
{
    return TBaseRecord::TotalSize() + (FHint ? FHint->TotalSize() : 0);
}

Int64 THLinkRecord::TotalSizeNoHeaders() const
{
    return TBaseRecord::TotalSizeNoHeaders() + (FHint ? FHint->TotalSizeNoHeaders() : 0);
}

Int64 THLinkRecord::TotalRangeSize(const TXlsCellRange& Range) const
{
    return Overlaps(Range) ? TotalSize() : 0;
}

std::unique_ptr<TBaseRecord> THLinkRecord::DoCopyTo() const
{
    // The copy carries the body, its CONTINUE records and a copy of the tip.
    auto copy = std::make_unique<THLinkRecord>(FId, FData);
    CopyContinueTo(*copy);
    if (FHint) {
        std::unique_ptr<TBaseRecord> tip = FHint->CopyTo();
        copy->FHint.reset(static_cast<TScreenTipRecord*>(tip.release()));
    }
    return copy;
}

// ---- THLinkList ------------------------------------------------------------------------------

Integer THLinkList::Add(std::unique_ptr<TBaseRecord> Rec)
{
    // Any addition leaves the list to be sorted again before the next save.
    FSorted = false;
    return TBaseRecordList::Add(std::move(Rec));
}

void THLinkList::Insert(Integer Index, std::unique_ptr<TBaseRecord> Rec)
{
    FSorted = false;
    TBaseRecordList::Insert(Index, std::move(Rec));
}

void THLinkList::Sort()
{
    // Links are saved by first row, then first column; the sort is stable, so equal starts keep
    // their order.
    std::stable_sort(FList.begin(), FList.end(), [](const auto& A, const auto& B) {
        const auto* a = static_cast<const THLinkRecord*>(A.get());
        const auto* b = static_cast<const THLinkRecord*>(B.get());
        // Null entries go last.
        if (!a || !b)
            return a && !b;
        if (a->GetFirstRow() != b->GetFirstRow())
            return a->GetFirstRow() < b->GetFirstRow();
        return a->GetFirstCol() < b->GetFirstCol();
    });
    FSorted = true;
}

void THLinkList::SaveToStream(TOle2File& DataStream)
{
    if (!FSorted)
        Sort();
    TBaseRecordList::SaveToStream(DataStream);
}

void THLinkList::SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& Range)
{
    if (!FSorted)
        Sort();
    for (Integer i = 0; i < Count(); ++i)
        if (THLinkRecord* r = GetItems(i))
            r->SaveRangeToStream(DataStream, Range);
}

Int64 THLinkList::TotalRangeSize(const TXlsCellRange& Range) const
{
    Int64 n = 0;
    for (Integer i = 0; i < Count(); ++i)
        if (const THLinkRecord* r = GetItems(i))
            n += r->TotalRangeSize(Range);
    return n;
}

void THLinkList::CopyFrom(const THLinkList& List)
{
    for (Integer i = 0; i < List.Count(); ++i)
        if (const THLinkRecord* r = List.GetItems(i))
            Add(r->CopyTo());
}

void THLinkList::CopyObjectsFrom(const THLinkList& List, const TXlsCellRange& Range, Integer RowOffset,
                                 Integer ColOffset)
{
    for (Integer i = 0; i < List.Count(); ++i) {
        const THLinkRecord* r = List.GetItems(i);
        // Only links wholly inside the range are copied, moved by the offsets.
        if (!r || !r->InsideRange(Range))
            continue;
        std::unique_ptr<TBaseRecord> copy = r->CopyTo();
        static_cast<THLinkRecord*>(copy.get())->Offset(RowOffset, ColOffset);
        Add(std::move(copy));
    }
}

void THLinkList::InsertAndCopyRange(const TXlsCellRange& SourceRange, Integer DestRow, Integer DestCol,
                                    Integer RowCount, Integer ColCount, const TSheetInfo& SheetInfo)
{
    const Integer h = SourceRange.LastRow - SourceRange.FirstRow + 1;
    const Integer w = SourceRange.LastCol - SourceRange.FirstCol + 1;
    const TXlsCellRange dest = {DestCol, DestRow, DestCol + w - 1, DestRow + h - 1};
    // Existing links move first, as for an insertion at the destination.
    for (Integer i = 0; i < Count(); ++i)
        if (THLinkRecord* r = GetItems(i))
            r->ArrangeInsertRange(dest, RowCount, ColCount, SheetInfo);

    // When the destination is at or before the source, the source has itself moved: source rows 5
    // to 6 with 2 copies inserted at row 3 are found at rows 9 to 10.
    const Integer top = SourceRange.FirstRow + (DestRow <= SourceRange.FirstRow ? RowCount * h : 0);
    const Integer left = SourceRange.FirstCol + (DestCol <= SourceRange.FirstCol ? ColCount * w : 0);
    // Nothing is copied when nothing was inserted.
    if (RowCount <= 0 && ColCount <= 0)
        return;
    const TXlsCellRange block = {left, top, left + w - 1, top + h - 1};
    const Integer before = Count();
    // Only links there before copying are visited, so no copy is copied again.
    for (Integer i = 0; i < before; ++i) {
        const THLinkRecord* r = GetItems(i);
        if (!r || !r->InsideRange(block))
            continue;
        for (Integer k = 0; k < RowCount; ++k) {
            std::unique_ptr<TBaseRecord> copy = r->CopyTo();
            // Copy k goes to the k-th inserted block, DestRow + k x h.
            static_cast<THLinkRecord*>(copy.get())->Offset(DestRow + k * h - top, DestCol - left);
            Add(std::move(copy));
        }
        for (Integer k = 0; k < ColCount; ++k) {
            std::unique_ptr<TBaseRecord> copy = r->CopyTo();
            static_cast<THLinkRecord*>(copy.get())->Offset(DestRow - top, DestCol + k * w - left);
            Add(std::move(copy));
        }
    }
}

void THLinkList::DeleteRange(const TXlsCellRange& Range, Integer RowFactor, Integer ColFactor,
                             const TSheetInfo& SheetInfo)
{
    const Integer h = Range.LastRow - Range.FirstRow + 1;
    const Integer w = Range.LastCol - Range.FirstCol + 1;
    // The deleted area spans every copy: rows 10 to 12 with RowFactor 2 reach row 15.
    const TXlsCellRange gone = {Range.FirstCol, Range.FirstRow,
                                Range.LastCol + w * std::max(ColFactor - 1, 0),
                                Range.LastRow + h * std::max(RowFactor - 1, 0)};
    // Backwards, so deleting an entry does not shift the ones still to visit.
    for (Integer i = Count() - 1; i >= 0; --i) {
        THLinkRecord* r = GetItems(i);
        if (!r)
            continue;
        if (r->InsideRange(gone)) {
            Delete(i);
            continue;
        }
        // Other links move up or left by the deleted rows and columns; one left with its last row
        // or column before its first is removed.
        r->ArrangeInsertRange(Range, -RowFactor, -ColFactor, SheetInfo);
        if (r->GetLastRow() < r->GetFirstRow() || r->GetLastCol() < r->GetFirstCol())
            Delete(i);
    }
}
