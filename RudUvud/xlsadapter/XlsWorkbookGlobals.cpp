/*
 * Holds the workbook globals section: reading its records into typed lists, keeping the sheet
 * directory and the defined names in step with sheet edits, and writing the records back.
 * LoadFromStream sorts each record by id into the names, XF, FONT, FORMAT, BOUNDSHEET, reference,
 * SST and drawing-group holders, or else into FOtherRecords. It also keeps non-owning pointers to
 * the WINDOW1, 1904, BOOKBOOL, PRECISION and PALETTE records for the setters. Sheet inserts and
 * deletes update references, then the directory, then names. SaveParts writes the parts in a fixed
 * order, and TotalSize and TotalRangeSize add up the same parts so the workbook can predict sheet
 * offsets before anything is written.
 */
#include "RudUvud/xlsadapter/XlsWorkbookGlobals.h"

#include "RudUvud/xlsadapter/XlsFormula.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

using namespace zivXlsMessages;

namespace {

constexpr Word xlr_BOF = 0x0809;
constexpr Word xlr_OBPROJ = 0x00D3;
constexpr Word xlr_BOUNDSHEET = 0x0085;
constexpr Word xlr_SST = 0x00FC;
constexpr Word xlr_TEMPLATE = 0x0060;
constexpr Word xlr_COUNTRY = 0x008C;

// Takes ownership with no type check, leaving Rec empty: use it only where the record id already
// fixes the dynamic type.
template <class T> std::unique_ptr<T> Cast(std::unique_ptr<TBaseRecord>& Rec)
{
    return std::unique_ptr<T>(static_cast<T*>(Rec.release()));
}

bool IsLetter(char16_t C)
{
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}
bool IsDigit(char16_t C)
{
    return C >= u'0' && C <= u'9';
}

// Also true when From is at or past the end of S.
bool AllDigits(const WideString& S, size_t From)
{
    for (size_t i = From; i < S.size(); ++i)
        if (!IsDigit(S[i]))
            return false;
    return true;
}

// Refused anywhere in a name: every code point up to '/', ':' to '>', '@', square brackets,
// braces, '~', and 0x7F to 0xBF except 0xB5.
bool Forbidden(char16_t C)
{
    return C <= 0x002F || (C >= 0x003A && C <= 0x003E) || C == 0x0040 || C == u'[' || C == u']' ||
           C == u'{' || C == u'}' || C == u'~' || (C >= 0x007F && C <= 0x00BF && C != 0x00B5);
}

} // namespace

// ---- TBoundSheetList -------------------------------------------------------------------------------

void TBoundSheetList::Add(std::unique_ptr<TBoundSheetRecord> Rec)
{
    FSheetNames.Add(Rec->GetSheetName());
    FBoundSheets.Add(std::move(Rec));
}

void TBoundSheetList::InsertSheet(Integer BeforeSheet, Word OptionFlags, const WideString& Name)
{
    // AddUniqueName may hand back a different name than asked for when Name is taken; the record
    // is given that one.
    auto rec = std::make_unique<TBoundSheetRecord>(OptionFlags, WideString());
    const WideString full = FSheetNames.AddUniqueName(Name);
    // If the insert throws, the reserved name is released so the name list and the records stay in
    // step; Dismiss keeps it once the insert succeeded.
    TScopeExit Unname([this, &full] { FSheetNames.DeleteSheet(full); });
    rec->SetSheetName(full);
    FBoundSheets.Insert(BeforeSheet, std::move(rec));
    Unname.Dismiss();
}

void TBoundSheetList::DeleteSheet(Integer Index)
{
    // The name to drop is read from the record before the record goes.
    FSheetNames.DeleteSheet(FBoundSheets.GetSheetName(Index));
    FBoundSheets.Delete(Index);
}

void TBoundSheetList::Clear()
{
    FSheetNames.Clear();
    FBoundSheets.Clear();
}

// ---- TWorkbookGlobals ------------------------------------------------------------------------------

TWorkbookGlobals::TWorkbookGlobals() = default;
TWorkbookGlobals::~TWorkbookGlobals() = default;

void TWorkbookGlobals::Clear()
{
    TBaseSection::Clear();
    FSST.Clear();
    FReferences.Clear();
    FBoundSheets.Clear();
    FOtherRecords.Clear();
    FNames.Clear();
    FDrawingGroup.Clear();
    FXFList.Clear();
    FFontList.Clear();
    FFormatList.Clear();
    // These point into FOtherRecords, which Clear has just emptied, so they must not be left
    // dangling.
    FWindow1 = nullptr;
    F1904 = nullptr;
    FBookBool = nullptr;
    FPrecision = nullptr;
    FPalette = nullptr;
    FHasMacro = false;
    FIsXltTemplate = false;
    FCodeName.clear();
}

void TWorkbookGlobals::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                                      std::unique_ptr<TBOFRecord> First, TSST* SST)
{
    Clear();
    // Runs until the EOF record; each pass takes one record (or a group, for the drawing group)
    // and advances RecordHeader.
    for (;;) {
        const Word id = RecordHeader.Id;
        // The shared strings are read where the document holds them: their records go as soon
        // as the table has taken the strings in.
        std::unique_ptr<TBaseRecord> r = LoadRecords(DataStream, RecordHeader, id == xlr_SST);
        // The style lists are written where their first record was read.
        if (id == xlr_XF && FXFList.Count() == 0)
            FOtherRecords.Add(std::make_unique<TSubListRecord>(&FXFList));
        // The Count() == 0 tests run before the record joins its list, so the placeholder lands at
        // the position of the first XF, FONT or FORMAT read.
        if (id == xlr_FONT && FFontList.Count() == 0)
            FOtherRecords.Add(std::make_unique<TSubListRecord>(&FFontList));
        if (id == xlr_FORMAT && FFormatList.Count() == 0)
            FOtherRecords.Add(std::make_unique<TSubListRecord>(&FFormatList));
        if (auto* palette = dynamic_cast<TPaletteRecord*>(r.get()))
            FPalette = palette;
        // A new PALETTE goes after the XF records, or before the last STYLE record.
        if (id == xlr_XF || id == xlr_STYLE)
            FPaletteIndex = FOtherRecords.Count();
        if (id == xlr_OBPROJ)
            FHasMacro = true;
        if (auto* code = dynamic_cast<TCodeNameRecord*>(r.get()))
            FCodeName = code->GetSheetName();
        // A BOF before the globals' EOF means the section is damaged.
        if (id == xlr_BOF)
            XlsError(ErrExcelInvalid);

        if (dynamic_cast<TIgnoreRecord*>(r.get())) {
            // not kept
        } else if (id == xlr_BOUNDSHEET) {
            FBoundSheets.Add(Cast<TBoundSheetRecord>(r));
        } else if (id == xlr_NAME) {
            FNames.Add(std::move(r));
        } else if (id == xlr_XF) {
            FXFList.Add(std::move(r));
        } else if (id == xlr_FONT) {
            FFontList.Add(std::move(r));
        } else if (id == xlr_FORMAT) {
            FFormatList.Add(std::move(r));
        } else if (id == xlr_EOF) {
            FEOF = Cast<TEOFRecord>(r);
            break;
        } else if (id == xlr_SST) {
            FSST.Load(static_cast<TSSTRecord&>(*r));
        } else if (auto* sup = dynamic_cast<TSupBookRecord*>(r.get())) {
            // Ownership moves from r to the reference list under the record's dynamic type.
            r.release();
            FReferences.AddSupBook(std::unique_ptr<TSupBookRecord>(sup));
        } else if (auto* ext = dynamic_cast<TExternNameRecord*>(r.get())) {
            r.release();
            FReferences.AddExternName(std::unique_ptr<TExternNameRecord>(ext));
        } else if (id == xlr_EXTERNSHEET) {
            FReferences.AddExternRef(*r);
        } else if (id == xlr_MSODRAWINGGROUP) {
            FDrawingGroup.LoadFromStream(DataStream, RecordHeader, std::move(r));
        } else if (id == xlr_TEMPLATE) {
            FIsXltTemplate = true;
        } else {
            // These records stay owned by FOtherRecords; only pointers are kept for the setters.
            if (auto* w = dynamic_cast<TWindow1Record*>(r.get()))
                FWindow1 = w;
            else if (auto* d = dynamic_cast<T1904Record*>(r.get()))
                F1904 = d;
            else if (auto* b = dynamic_cast<TBookBoolRecord*>(r.get()))
                FBookBool = b;
            else if (auto* p = dynamic_cast<TPrecisionRecord*>(r.get()))
                FPrecision = p;
            FOtherRecords.Add(std::move(r));
        }
    }
    // FBOF is only set after a complete load; SaveParts refuses to write without both FBOF and
    // FEOF.
    FBOF = std::move(First);
}

void TWorkbookGlobals::CheckSheetIndex(Integer SheetIndex) const
{
    // Valid indexes run from 0 to GetSheetCount() - 1.
    if (SheetIndex < 0 || SheetIndex >= GetSheetCount())
        XlsError(ErrInvalidSheetNo, {Int64(SheetIndex), Int64(0), Int64(GetSheetCount() - 1)});
}

void TWorkbookGlobals::SaveParts(TOle2File& DataStream, Integer SheetIndex)
{
    if (!FBOF || !FEOF)
        XlsError(ErrSectionNotLoaded);
    // Formats are written in the order of their ids, which reading one puts them in: whether a
    // format was read before the save does not change the file.
    FFormatList.Sort();
    // A non-negative index writes a one-sheet directory; -1 writes every sheet.
    if (SheetIndex >= 0)
        CheckSheetIndex(SheetIndex);
    // This order must match what TotalSize and TotalRangeSize add up, or the predicted sheet
    // offsets will be wrong.
    FBOF->SaveToStream(DataStream);
    if (FIsXltTemplate)
        TTemplateRecord::SaveNewRecord(DataStream);
    FOtherRecords.SaveToStream(DataStream);
    if (SheetIndex >= 0)
        FBoundSheets.SaveRangeToStream(DataStream, SheetIndex);
    else
        FBoundSheets.SaveToStream(DataStream);
    FReferences.SaveToStream(DataStream);
    FNames.SaveToStream(DataStream);
    // A range save leaves the drawing group out, as TotalRangeSize does.
    if (SheetIndex < 0)
        FDrawingGroup.SaveToStream(DataStream);
    FSST.SaveToStream(DataStream);
    FEOF->SaveToStream(DataStream);
}

void TWorkbookGlobals::SaveToStream(TOle2File& DataStream)
{
    SaveParts(DataStream, -1);
}

void TWorkbookGlobals::SaveRangeToStream(TOle2File& DataStream, Integer SheetIndex,
                                         const TXlsCellRange& CellRange)
{
    // A negative index would otherwise make SaveParts write the whole directory; CheckSheetIndex
    // raises for it instead.
    if (SheetIndex < 0)
        CheckSheetIndex(SheetIndex);
    SaveParts(DataStream, SheetIndex);
}

Int64 TWorkbookGlobals::TotalSize()
{
    // The template record's size counts only when the flag is set, just as SaveParts writes it
    // only then.
    return TBaseSection::TotalSize() + TTemplateRecord::GetSize(FIsXltTemplate) + FSST.TotalSize() +
           FReferences.TotalSize() + FBoundSheets.TotalSize() + FOtherRecords.GetTotalSize() +
           FNames.GetTotalSize() + FDrawingGroup.TotalSize() + FXFList.GetTotalSize() +
           FFontList.GetTotalSize() + FFormatList.GetTotalSize();
}

Int64 TWorkbookGlobals::TotalRangeSize(Integer SheetIndex, const TXlsCellRange& CellRange)
{
    CheckSheetIndex(SheetIndex);
    return TBaseSection::TotalSize() + TTemplateRecord::GetSize(FIsXltTemplate) + FSST.TotalSize() +
           FReferences.TotalSize() + FBoundSheets.TotalRangeSize(SheetIndex) + FOtherRecords.GetTotalSize() +
           FNames.GetTotalSize() + FXFList.GetTotalSize() + FFontList.GetTotalSize() +
           FFormatList.GetTotalSize();
}

// ---- Sheet directory -------------------------------------------------------------------------------

void TWorkbookGlobals::SetSheetName(Integer Index, const WideString& Name)
{
    const WideString valid = TSheetNameList::MakeValidSheetName(Name);
    // A sheet without a name cannot be written: readers refuse the file.
    if (valid.empty())
        XlsError(ErrInvalidSheet, {UTF8Encode(Name)});
    const WideString old = GetSheetName(Index);
    // The name list and the BOUNDSHEET record are both renamed so lookups by name keep finding the
    // sheet.
    FBoundSheets.SheetNames().Rename(old, valid);
    FBoundSheets.BoundSheets().SetSheetName(Index, valid);
}

TSheetInfo TWorkbookGlobals::MakeSheetInfo(Integer InsSheet, Integer FormulaSheet)
{
    TSheetInfo info;
    info.InsSheet = InsSheet;
    info.FormulaSheet = FormulaSheet;
    // The lambdas capture this: the TSheetInfo must not outlive these globals.
    info.GetSheet = [this](Word Ref) { return FReferences.GetSheet(Ref); };
    info.SetSheet = [this](Integer Sheet) { return FReferences.SetSheet(Sheet); };
    info.IsLocalRef = [this](Integer SheetRef) { return FReferences.IsLocalRef(SheetRef); };
    return info;
}

void TWorkbookGlobals::InsertSheets(Integer CopyFrom, Integer BeforeSheet, Word OptionFlags,
                                    const WideString& Name, Integer SheetCount)
{
    // All limits are checked before anything changes, so a refused insert leaves the workbook as
    // it was.
    CheckInsertSheets(BeforeSheet, SheetCount);
    FReferences.InsertSheets(BeforeSheet, SheetCount);
    for (Integer i = 0; i < SheetCount; ++i)
        FBoundSheets.InsertSheet(BeforeSheet, OptionFlags, Name);
    // The copied sheet moves when the new ones go before it: CopyFrom 2, BeforeSheet 1, SheetCount
    // 3 gives 5; CopyFrom -1 stays -1 whenever BeforeSheet is 0 or more.
    const Integer source = CopyFrom < BeforeSheet ? CopyFrom : CopyFrom + SheetCount;
    FNames.InsertSheets(CopyFrom, BeforeSheet, SheetCount, MakeSheetInfo(-1, source));
}

void TWorkbookGlobals::CheckInsertSheets(Integer BeforeSheet, Integer SheetCount) const
{
    for (Integer i = 0; i < FNames.Count(); ++i)
        if (const TNameRecord* n = FNames.Items(i); n && n->RangeSheet() >= BeforeSheet) {
            const Int64 moved = Int64(GetWord(n->Data(), 8)) + SheetCount;
            if (moved > 65001)
                XlsError(ErrTooManyEntries, {moved, Int64(65001)});
        }
    FReferences.CheckInsertSheets(BeforeSheet, SheetCount);
}

void TWorkbookGlobals::DeleteSheets(Integer Sheet, Integer SheetCount)
{
    if (FHasMacro)
        XlsError(ErrCantDeleteSheetWithMacros);
    // A negative count makes the reference list shift the sheets after the deleted ones down.
    FReferences.InsertSheets(Sheet, -SheetCount);
    for (Integer i = 0; i < SheetCount; ++i)
        FBoundSheets.DeleteSheet(Sheet);
    FNames.DeleteSheets(Sheet, SheetCount);
}

// ---- Workbook settings -----------------------------------------------------------------------------

void TWorkbookGlobals::SetActiveSheet(Integer Index)
{
    // Without a WINDOW1 record the setting is silently not applied; the same holds for the setters
    // below.
    if (FWindow1)
        FWindow1->SetActiveSheet(static_cast<Word>(Index));
}

void TWorkbookGlobals::SetFirstSheetVisible(Integer Index)
{
    if (FWindow1)
        FWindow1->SetFirstSheetVisible(static_cast<Word>(Index));
}

void TWorkbookGlobals::SetIs1904(bool Value)
{
    if (F1904)
        F1904->SetIs1904(Value);
}

void TWorkbookGlobals::SetPrecisionAsDisplayed(bool Value)
{
    if (FPrecision)
        FPrecision->SetPrecisionAsDisplayed(Value);
}

void TWorkbookGlobals::SetSaveExternalLinkValues(bool Value)
{
    if (FBookBool)
        FBookBool->SetSaveExternalLinkValues(Value);
}

LongWord TWorkbookGlobals::GetColorPalette(Integer Index) const
{
    // Without a PALETTE record, colours come from the standard palette.
    return FPalette ? FPalette->GetColor(Index) : StandardPalette(Index);
}

void TWorkbookGlobals::SetColorPalette(Integer Index, LongWord Color)
{
    if (!FPalette) {
        StandardPalette(Index); // an index out of range is refused before anything changes
        auto palette = std::make_unique<TPaletteRecord>();
        FPalette = palette.get();
        // Clamped so a stale index past the end of the list still inserts at a valid place.
        FOtherRecords.Insert(std::clamp(FPaletteIndex, 0, FOtherRecords.Count()), std::move(palette));
    }
    FPalette->SetColor(Index, Color);
}

// ---- Defined names ---------------------------------------------------------------------------------

bool TWorkbookGlobals::IsValidRangeName(const WideString& Name, LongWord& OptionFlags)
{
    // Example: "B12" and "AB12" are refused as cell references, "ABC1" and "_x" pass, and "1abc"
    // fails because its first character is below 'A'.
    if (Name.size() < 1 || Name.size() > 254)
        return false;
    if (Name == u"R" || Name == u"r")
        return false;
    // Checked before Forbidden, which would refuse these control characters.
    if (Name.size() == 1 && Name[0] <= 0x0D) {
        OptionFlags |= 0x20; // a built-in name
        return true;
    }
    for (char16_t c : Name)
        if (Forbidden(c))
            return false;
    if (Name[0] < u'A')
        return false;
    if (!IsLetter(Name[0]))
        return true;
    // Names that read as cell references (B12, AB12) are refused.
    if (Name.size() == 1)
        return true;
    if (!IsLetter(Name[1]))
        return !AllDigits(Name, 1);
    if (Name.size() == 2)
        return true;
    return !AllDigits(Name, 2);
}

void TWorkbookGlobals::AddName(TXlsNamedRange& Range, TFormulaContext* Cells)
{
    const WideString name = UTF8Decode(Range.RangeName);
    const bool valid = IsValidRangeName(name, Range.NameOptions);
    const WideString upper = WideUpperCase98(name);
    const WideString localSheet = Range.LocalSheet >= 0 && Range.LocalSheet < GetSheetCount()
                                      ? GetSheetName(Range.LocalSheet)
                                      : (GetSheetCount() > 0 ? GetSheetName(0) : WideString());
    for (Integer i = 0; i < FNames.Count(); ++i) {
        TNameRecord* n = FNames.Items(i);
        // Any negative LocalSheet counts as -1, the global scope; the match ignores case.
        if (n && n->RangeSheet() == std::max(Range.LocalSheet, -1) && WideUpperCase98(n->Name()) == upper) {
            // A name already present is replaced even when its text would fail validation, and
            // without the COUNTRY check below.
            FNames.SetItems(i, std::make_unique<TNameRecord>(Range, Cells, localSheet));
            return;
        }
    }
    if (!valid)
        XlsError(ErrInvalidNamedRange, {Range.RangeName});
    FNames.Add(std::make_unique<TNameRecord>(Range, Cells, localSheet));
    CheckInternalNames(Range.NameOptions);
}

TNameRecord* TWorkbookGlobals::GetName(Integer Sheet, const WideString& Name) const
{
    const WideString upper = WideUpperCase98(Name);
    // Searches from the end, so the last name with that scope and text wins.
    for (Integer i = FNames.Count() - 1; i >= 0; --i) {
        TNameRecord* n = FNames.Items(i);
        if (n && n->RangeSheet() == Sheet && WideUpperCase98(n->Name()) == upper)
            return n;
    }
    return nullptr;
}

void TWorkbookGlobals::CheckInternalNames(LongWord OptionFlags)
{
    // Adding a built-in name drops the COUNTRY record.
    if (OptionFlags & 0x20)
        DeleteCountry();
}

void TWorkbookGlobals::DeleteCountry()
{
    // Only the last COUNTRY record is removed.
    for (Integer i = FOtherRecords.Count() - 1; i >= 0; --i)
        if (FOtherRecords.Items(i) && FOtherRecords.Items(i)->Id() == xlr_COUNTRY) {
            FOtherRecords.Delete(i);
            return;
        }
}

// ---- Rows and columns ------------------------------------------------------------------------------

void TWorkbookGlobals::InsertAndCopyRowsAndCols(Integer FirstRow, Integer LastRow, Integer DestRow,
                                                Integer RowCount, Integer FirstCol, Integer LastCol,
                                                Integer DestCol, Integer ColCount,
                                                const TSheetInfo& SheetInfo)
{
    // Rows inserted are copies times rows copied: rows 3..5 copied twice shift names by 6 rows
    // from DestRow.
    FNames.ArrangeInsertRowsAndCols(DestRow, RowCount * (LastRow - FirstRow + 1), DestCol,
                                    ColCount * (LastCol - FirstCol + 1), SheetInfo);
}

void TWorkbookGlobals::DeleteRowsAndCols(Integer Row, Integer RowCount, Integer Col, Integer ColCount,
                                         const TSheetInfo& SheetInfo)
{
    // Negative counts make the same arrangement shift names up and left.
    FNames.ArrangeInsertRowsAndCols(Row, -RowCount, Col, -ColCount, SheetInfo);
}
