/*
 * Reads, edits and writes a workbook's external reference tables. These are the SUPBOOK records,
 * each holding the EXTERNNAME records that follow it, and the EXTERNSHEET entries that tie a
 * formula's sheet reference to a SUPBOOK and a first and last sheet. TReferences owns both lists
 * and keeps the index of the local SUPBOOK, or -1 when there is none. Names attach to the last
 * SUPBOOK added, so a SUPBOOK must be added before its names. Sheet insertion and deletion are
 * first tried on a copy by CheckInsertSheets, then applied to the EXTERNSHEET entries and then to
 * the local SUPBOOK's sheet count.
 */
#include "RudUvud/xlsadapter/XlsReferences.h"

#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsTokenArray.h"

using namespace zivXlsMessages;

namespace {

// Reports the valid range as 0..Count-1, so an empty list reports an upper bound of -1.
[[noreturn]] void OutOfRange(Integer Index, const char* Property, Integer Count)
{
    XlsError(ErrXlsIndexOutBounds, {Int64(Index), AnsiString(Property), Int64(0), Int64(Count - 1)});
}

} // namespace

// ---- TExternNameRecord -----------------------------------------------------------------------

TExternNameRecord::TExternNameRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // Needs the 8 fixed bytes plus the characters; bit 0 of byte 7 makes each character 2 bytes,
    // so a 5-character wide name needs 8 + 10 = 18 bytes.
    if (DataSize() < 8 || 8 + NameLength() * ((Data()[7] & 1) ? 2 : 1) > DataSize())
        XlsError(ErrWrongExcelRecord, {Int64(aId)});
}

WideString TExternNameRecord::Name() const
{
    WideString s;
    // Narrow names store one byte per character, and each byte is widened to a char16_t.
    const bool wide = Data()[7] & 1;
    for (Integer i = 0; i < NameLength(); ++i)
        s += wide ? static_cast<char16_t>(GetWord(Data(), 8 + 2 * i)) : static_cast<char16_t>(Data()[8 + i]);
    return s;
}

// ---- TSupBookRecord --------------------------------------------------------------------------

TSupBookRecord::TSupBookRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // Needs at least the sheet count word and the word after it.
    if (DataSize() < 4)
        XlsError(ErrWrongExcelRecord, {Int64(aId)});
}

TSupBookRecord::TSupBookRecord(Integer SheetCount) : TBaseRecord(xlr_SUPBOOK, ByteArray(4, 0))
{
    SetWord(Data(), 0, static_cast<Word>(SheetCount));
    // 0x0401 is the marker IsLocal looks for, so a SUPBOOK built here counts as this workbook's.
    SetWord(Data(), 2, 0x0401);
}

TSupBookRecord::~TSupBookRecord() = default;

bool TSupBookRecord::IsLocal() const
{
    // Only a record of exactly 4 bytes qualifies, because a SUPBOOK for another workbook carries
    // its path and sheet names after the count.
    return DataSize() == 4 && GetWord(Data(), 2) == 0x0401;
}

bool TSupBookRecord::IsAddIn() const
{
    return DataSize() == 4 && GetWord(Data(), 2) == 0x3A01;
}

bool TSupBookRecord::StoredString(Integer Index, WideString& Text) const
{
    // Strings start after the sheet count: string 0 is the path and string i+1 is sheet i. Strings
    // before Index are read only to learn their size, and the result is false as soon as any of
    // them does not fit.
    Integer pos = 2;
    for (Integer i = 0; i <= Index; ++i) {
        Integer size = 0;
        if (!FmReadString(Data(), pos, DataSize(), true, size, i == Index ? &Text : nullptr))
            return false;
        pos += size;
    }
    return true;
}

WideString TSupBookRecord::BookName() const
{
    if (IsLocal() || IsAddIn())
        return WideString();
    WideString path;
    if (!StoredString(0, path) || path.empty())
        return WideString();
    // A path starting with 0x00 or 0x02 names no file; a path that does not start with 0x01 is
    // returned unchanged.
    if (path[0] == 0x00 || path[0] == 0x02)
        return WideString();
    if (path[0] != 0x01)
        return path;
    WideString out;
    // Decodes the encoded path: 0x01 followed by a character gives "X:\" for that character, or
    // two backslashes when the character is 0x40; 0x02 and 0x03 give a backslash and 0x04 gives
    // "..\". For example, 01 01 'C' 'a' '.' 'x' 'l' 's' gives "C:\a.xls". A final 0x01 with
    // nothing after it is copied as it is.
    for (size_t i = 1; i < path.size(); ++i) {
        const char16_t c = path[i];
        if (c == 0x01 && i + 1 < path.size()) {
            ++i;
            if (path[i] == 0x40)
                out += u"\\\\";
            else
                out += WideString(1, path[i]) + u":\\";
        } else if (c == 0x02 || c == 0x03) {
            out += u'\\';
        } else if (c == 0x04) {
            out += u"..\\";
        } else {
            out += c;
        }
    }
    return out;
}

WideString TSupBookRecord::SheetName(Integer Index, const TReferenceGlobals& Globals) const
{
    // The index is checked against the stored sheet count before either branch.
    if (Index < 0 || Index >= SheetCount())
        return WideString();
    if (IsLocal()) {
        // For this workbook the names come from the sheet list in Globals; a null list gives an
        // empty name.
        if (!Globals.Sheets || Index >= Globals.Sheets->Count())
            return WideString();
        return Globals.Sheets->GetSheetName(Index);
    }
    WideString name;
    // Sheet Index is stored string Index+1, because string 0 is the path; add-in SUPBOOKs store no
    // sheet names.
    if (IsAddIn() || !StoredString(Index + 1, name))
        return WideString();
    return name;
}

void TSupBookRecord::InsertSheets(Integer Count)
{
    // Only the local SUPBOOK may change its count; Count is negative when sheets are deleted.
    if (!IsLocal())
        XlsError(ErrExcelInvalid);
    IncWord(Data(), 0, Count, 65000);
}

void TSupBookRecord::AddExternName(std::unique_ptr<TExternNameRecord> Name)
{
    // The SUPBOOK writes its external names after it and counts them in its size.
    TSizeChange change(*this);
    FExternNames.Add(std::move(Name));
}

std::unique_ptr<TBaseRecord> TSupBookRecord::DoCopyTo() const
{
    auto copy = std::make_unique<TSupBookRecord>(FId, FData);
    CopyContinueTo(*copy);
    copy->FExternNames.CopyFrom(&FExternNames);
    return copy;
}

void TSupBookRecord::SaveToStream(TOle2File& Workbook)
{
    TBaseRecord::SaveToStream(Workbook);
    FExternNames.SaveToStream(Workbook);
}

Int64 TSupBookRecord::TotalSize() const
{
    // Includes the EXTERNNAME records, because SaveToStream writes them right after this record.
    return TBaseRecord::TotalSize() + FExternNames.ComputedTotalSize();
}

Int64 TSupBookRecord::TotalSizeNoHeaders() const
{
    Int64 size = TBaseRecord::TotalSizeNoHeaders();
    // Null entries in the name list are skipped.
    for (Integer i = 0; i < FExternNames.Count(); ++i)
        if (FExternNames.Items(i))
            size += FExternNames.Items(i)->TotalSizeNoHeaders();
    return size;
}

// ---- EXTERNSHEET -----------------------------------------------------------------------------

TExternSheetRecord::TExternSheetRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // Needs at least the entry count word.
    if (DataSize() < 2)
        XlsError(ErrWrongExcelRecord, {Int64(aId)});
}

Integer TExternRefList::Add(const TExternRef& Ref)
{
    FItems.push_back(Ref);
    // The returned index is the sheet reference that formulas store.
    return Count() - 1;
}

void TExternRefList::Load(const TBaseRecord& Rec)
{
    const TBaseRecord* r = &Rec;
    Integer pos = 0;
    Byte b[6];
    // Reads the count word, then 6 bytes per entry (SUPBOOK, first sheet, last sheet). The entries
    // are appended to the ones already held.
    ReadMem(r, pos, 2, b);
    const Integer count = GetWord(b, 0);
    for (Integer i = 0; i < count; ++i) {
        ReadMem(r, pos, 6, b);
        FItems.push_back({GetWord(b, 0), GetWord(b, 2), GetWord(b, 4)});
    }
}

void TExternRefList::InsertSheets(Integer BeforeSheet, Integer SheetCount, Integer LocalSupBook)
{
    // Worked out on a copy: a sheet number out of range changes nothing.
    FItems = Moved(BeforeSheet, SheetCount, LocalSupBook);
}

std::vector<TExternRef> TExternRefList::Moved(Integer BeforeSheet, Integer SheetCount,
                                              Integer LocalSupBook) const
{
    // Only entries of the local SUPBOOK move. With LocalSupBook -1 no Word value can match, so
    // nothing changes.
    std::vector<TExternRef> items = FItems;
    for (TExternRef& e : items) {
        if (e.SupBook != LocalSupBook)
            continue;
        // A negative SheetCount deletes -SheetCount sheets starting at BeforeSheet. For example,
        // BeforeSheet 2 and SheetCount -2 delete sheets 2 and 3, with gone = 4. A range 1..3 loses
        // its last end, so it becomes 1..1. A range 3..5 has its first end moved to 4 and is then
        // shifted like sheet 5.
        if (SheetCount < 0 && e.FirstSheet < 0xFFFE && e.LastSheet < 0xFFFE) {
            // Deleted sheets at an end of a 3-D range take that end in to the nearest sheet that
            // stays; only a range wholly deleted becomes an error.
            const Integer gone = BeforeSheet - SheetCount; // the first sheet after the deleted ones
            const bool firstGone = e.FirstSheet >= BeforeSheet && e.FirstSheet < gone;
            const bool lastGone = e.LastSheet >= BeforeSheet && e.LastSheet < gone;
            if (firstGone && lastGone) {
                e.FirstSheet = e.LastSheet = 0xFFFF;
                continue;
            }
            if (firstGone)
                e.FirstSheet = static_cast<Word>(gone);
            if (lastGone && BeforeSheet > 0)
                e.LastSheet = static_cast<Word>(BeforeSheet - 1);
        }
        // For an insertion, BeforeSheet - SheetCount is below BeforeSheet, so the first test never
        // matches and only the shift applies. For a deletion, any end still inside the deleted
        // span becomes 0xFFFF. The markers 0xFFFE and 0xFFFF are never shifted.
        for (Word* v : {&e.FirstSheet, &e.LastSheet}) {
            if (*v >= BeforeSheet && *v < BeforeSheet - SheetCount)
                *v = 0xFFFF;
            if (*v < 0xFFFE && *v >= BeforeSheet)
                IncMax(*v, SheetCount, 65000);
        }
    }
    return items;
}

void TExternRefList::SaveToStream(TOle2File& Workbook) const
{
    if (FItems.empty())
        return;
    // 1370 entries of 6 bytes make 8220 bytes per record. The first record also carries the 2-byte
    // total count, which holds only the low 16 bits of the size.
    constexpr size_t PerRecord = 1370;
    for (size_t start = 0; start < FItems.size(); start += PerRecord) {
        const size_t n = std::min(PerRecord, FItems.size() - start);
        ByteArray data;
        data.reserve(2 + 6 * n);
        if (start == 0) {
            data.push_back(static_cast<Byte>(FItems.size() & 0xFF));
            data.push_back(static_cast<Byte>((FItems.size() >> 8) & 0xFF));
        }
        for (size_t i = start; i < start + n; ++i)
            for (Word w : {FItems[i].SupBook, FItems[i].FirstSheet, FItems[i].LastSheet}) {
                data.push_back(static_cast<Byte>(w & 0xFF));
                data.push_back(static_cast<Byte>(w >> 8));
            }
        // The first chunk is written as EXTERNSHEET and each later chunk as CONTINUE.
        Workbook.WriteHeader(start == 0 ? xlr_EXTERNSHEET : xlr_CONTINUE, static_cast<Word>(data.size()));
        Workbook.WriteMem(data.data(), static_cast<Integer>(data.size()));
    }
}

Int64 TExternRefList::TotalSize() const
{
    if (FItems.empty())
        return 0;
    const Int64 c = static_cast<Int64>(FItems.size());
    // Counts 4 header bytes, the 2-byte count, 6 bytes per entry, and 4 more for each CONTINUE.
    // For 1371 entries this gives 6 + 8226 + 4 = 8236, which is (4 + 8222) + (4 + 6).
    return 6 + 6 * c + 4 * ((6 * c - 1) / 8220);
}

// ---- TReferences -----------------------------------------------------------------------------

void TReferences::Clear()
{
    FSupBooks.Clear();
    FExternRefs.Clear();
    FLocalSupBook = -1;
}

TSupBookRecord* TReferences::SupBook(Integer Index) const
{
    if (Index < 0 || Index >= FSupBooks.Count())
        OutOfRange(Index, "idx", FSupBooks.Count());
    return static_cast<TSupBookRecord*>(FSupBooks.Items(Index));
}

void TReferences::AddSupBook(std::unique_ptr<TSupBookRecord> SupBook)
{
    // IsLocal is read before the move empties SupBook. If several local SUPBOOKs are added, the
    // last one added is the one kept.
    const bool local = SupBook->IsLocal();
    const Integer index = FSupBooks.Add(std::move(SupBook));
    if (local)
        FLocalSupBook = index;
}

void TReferences::AddExternName(std::unique_ptr<TExternNameRecord> Name)
{
    // Names go to the most recently added SUPBOOK, so the loader must add each SUPBOOK before its
    // EXTERNNAMEs.
    if (FSupBooks.Count() == 0)
        XlsError(ErrExcelInvalid);
    SupBook(FSupBooks.Count() - 1)->AddExternName(std::move(Name));
}

void TReferences::AddExternRef(const TBaseRecord& ExternSheet)
{
    FExternRefs.Load(ExternSheet);
}

const TExternRef& TReferences::Ref(Integer SheetRef) const
{
    if (SheetRef < 0 || SheetRef >= FExternRefs.Count())
        OutOfRange(SheetRef, "Sheet Reference", FExternRefs.Count());
    return FExternRefs.Items(SheetRef);
}

Integer TReferences::GetSheet(Integer SheetRef) const
{
    // Gives -1 for sheet ranges, for other workbooks, and for entries with a marker.
    const TExternRef& r = Ref(SheetRef);
    // 0xFFFF marks a deleted sheet, 0xFFFE the workbook itself: no sheet.
    if (r.SupBook == FLocalSupBook && r.FirstSheet == r.LastSheet && r.FirstSheet < 0xFFFE)
        return r.FirstSheet;
    return -1;
}

Word TReferences::SetSheet(Integer Sheet)
{
    // An existing single-sheet entry for this workbook is reused, so repeated calls return the
    // same reference.
    for (Integer i = 0; i < FExternRefs.Count(); ++i) {
        const TExternRef& r = FExternRefs.Items(i);
        if (r.SupBook == FLocalSupBook && r.FirstSheet == Sheet && r.LastSheet == Sheet)
            return static_cast<Word>(i);
    }
    return static_cast<Word>(FExternRefs.Add(
        {static_cast<Word>(FLocalSupBook), static_cast<Word>(Sheet), static_cast<Word>(Sheet)}));
}

Word TReferences::AddSheet(Integer SheetCount, Integer FirstSheet, Integer LastSheet)
{
    // Creates the local SUPBOOK with SheetCount sheets when there is none, so that FLocalSupBook
    // is set before the entry is built.
    if (FLocalSupBook < 0)
        AddSupBook(std::make_unique<TSupBookRecord>(SheetCount));
    for (Integer i = 0; i < FExternRefs.Count(); ++i) {
        const TExternRef& r = FExternRefs.Items(i);
        if (r.SupBook == FLocalSupBook && r.FirstSheet == FirstSheet && r.LastSheet == LastSheet)
            return static_cast<Word>(i);
    }
    return static_cast<Word>(FExternRefs.Add(
        {static_cast<Word>(FLocalSupBook), static_cast<Word>(FirstSheet), static_cast<Word>(LastSheet)}));
}

void TReferences::DropSince(Integer Mark)
{
    // Mark stores the entry count times 2, plus 1 if a local SUPBOOK existed. For example, Mark 6
    // means 3 entries and no local SUPBOOK; a local SUPBOOK that is now last was therefore added
    // since, and is deleted.
    FExternRefs.Truncate(Mark / 2);
    // AddSheet adds the SUPBOOK of this workbook last, when there was none.
    if (!(Mark & 1) && FLocalSupBook >= 0 && FLocalSupBook == FSupBooks.Count() - 1) {
        FSupBooks.Delete(FLocalSupBook);
        FLocalSupBook = -1;
    }
}

WideString TReferences::GetSheetName(Integer SheetRef, const TReferenceGlobals& Globals) const
{
    const TExternRef& r = Ref(SheetRef);
    // A reference into a deleted sheet of this workbook refers to nothing.
    if (r.SupBook == FLocalSupBook && (r.FirstSheet == 0xFFFF || r.LastSheet == 0xFFFF))
        return u"#REF!";
    const TSupBookRecord* s = SupBook(r.SupBook);
    // A range gives "First:Last", for example "Sheet1:Sheet3".
    WideString sheets = s->SheetName(r.FirstSheet, Globals);
    if (r.FirstSheet != r.LastSheet)
        sheets += u":" + s->SheetName(r.LastSheet, Globals);
    WideString book;
    if (r.SupBook != FLocalSupBook) {
        book = s->BookName();
        if (!sheets.empty()) {
            // The file name is bracketed after the last backslash or colon. For example,
            // "C:\d\a.xls" with "Sheet1" gives "C:\d\[a.xls]Sheet1" and then
            // "'C:\d\[a.xls]Sheet1'!". With no sheet names the book name stays unbracketed.
            const size_t cut = book.find_last_of(u"\\:");
            book.insert(cut == WideString::npos ? 0 : cut + 1, u"[");
            book += u"]";
        }
    }
    const WideString text = book + sheets;
    // An empty result gets neither quotes nor "!".
    if (text.empty())
        return text;
    // An apostrophe inside the quotes is doubled, as formula text writes it, so that the text
    // can be entered again.
    WideString quoted = u"'";
    for (WideChar c : text) {
        quoted += c;
        if (c == u'\'')
            quoted += c;
    }
    return quoted + u"'!";
}

WideString TReferences::GetName(Integer SheetRef, Integer NameIndex, const TReferenceGlobals& Globals) const
{
    // A negative SheetRef means a name of this workbook.
    const Integer supBook = SheetRef < 0 ? FLocalSupBook : Ref(SheetRef).SupBook;
    if (supBook == FLocalSupBook) {
        // A null name list counts as empty, so any index raises out of range. A null entry also
        // raises.
        const Integer count = Globals.Names ? Globals.Names->Count() : 0;
        if (NameIndex < 0 || NameIndex >= count || !Globals.Names->Items(NameIndex))
            OutOfRange(NameIndex, "Name Index", count);
        return Globals.Names->Items(NameIndex)->FormulaName();
    }
    // Names of other workbooks and add-ins come from that SUPBOOK's EXTERNNAME records.
    const TExternNameRecordList& names = SupBook(supBook)->ExternNames();
    if (NameIndex < 0 || NameIndex >= names.Count() || !names.Items(NameIndex))
        OutOfRange(NameIndex, "Name Index", names.Count());
    return names.Items(NameIndex)->Name();
}

void TReferences::CheckInsertSheets(Integer BeforeSheet, Integer SheetCount) const
{
    if (const TSupBookRecord* local = FLocalSupBook >= 0 ? SupBook(FLocalSupBook) : nullptr) {
        if (!local->IsLocal())
            XlsError(ErrExcelInvalid);
        // The sum is taken in Int64 so that a deletion below 0 or an insertion past 65000 is
        // caught before anything changes.
        const Int64 count = Int64(GetWord(local->Data(), 0)) + SheetCount;
        if (count < 0 || count > 65000)
            XlsError(ErrTooManyEntries, {count, Int64(65000)});
    }
    (void)FExternRefs.Moved(BeforeSheet, SheetCount, FLocalSupBook);
}

void TReferences::InsertSheets(Integer BeforeSheet, Integer SheetCount)
{
    // Checked first: a count out of range changes nothing.
    CheckInsertSheets(BeforeSheet, SheetCount);
    // Entries are moved first, then the local SUPBOOK's count, which only changes when a local
    // SUPBOOK exists.
    FExternRefs.InsertSheets(BeforeSheet, SheetCount, FLocalSupBook);
    if (FLocalSupBook >= 0)
        SupBook(FLocalSupBook)->InsertSheets(SheetCount);
}

Int64 TReferences::TotalSize() const
{
    Int64 size = 0;
    // Each SUPBOOK's size includes its names; null entries are skipped.
    for (Integer i = 0; i < FSupBooks.Count(); ++i)
        if (FSupBooks.Items(i))
            size += FSupBooks.Items(i)->TotalSize();
    return size + FExternRefs.TotalSize();
}

void TReferences::SaveToStream(TOle2File& Workbook)
{
    // SUPBOOK records, with their names, are written before the EXTERNSHEET entries.
    FSupBooks.SaveToStream(Workbook);
    FExternRefs.SaveToStream(Workbook);
}
