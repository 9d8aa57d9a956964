/*
 * Loads a worksheet, chart or other sheet section of a BIFF record stream, keeps its records,
 * edits them when rows or columns are inserted, copied or deleted, and writes them back out. While
 * loading, each record goes to the container for its kind: cells, rows, notes, drawing,
 * hyperlinks, range lists and page breaks. Records not taken by any container go to a front list
 * until WINDOW2 and to a window list from then on. TSheetRecordCache holds non-owning pointers to
 * single settings records, so it must be refilled through FixCachePointers whenever the lists are
 * copied or rebuilt. Each edit has a Check method that works on copies and raises before the
 * matching edit method changes anything. Data validations (DV records) have no container of their
 * own and are rewritten here byte by byte.
 */
#include "RudUvud/xlsadapter/XlsSheet.h"

#include "RudUvud/xlsadapter/XlsCondFormats.h"
#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsSST.h"
#include "RudUvud/xlsadapter/XlsTemplate.h"
#include "RudUvud/xlsadapter/XlsTokenArray.h"
#include "RudUvud/xlsadapter/XlsWorkbookGlobals.h"

using namespace zivXlsMessages;

namespace {

// Record ids matched against each record header during loading and editing.
constexpr Word xlr_WINDOW2 = 0x023E;
constexpr Word xlr_DEFCOLWIDTH = 0x0055;
constexpr Word xlr_STANDARDWIDTH = 0x0099;
constexpr Word xlr_DEFAULTROWHEIGHT = 0x0225;
constexpr Word xlr_DIMENSIONS = 0x0200;
constexpr Word xlr_ROW = 0x0208;
constexpr Word xlr_BOF = 0x0809;
constexpr Word xlr_CODENAME = 0x01BA;

// Sets Ptr only when Rec's dynamic type is T, so a record of the expected id but another class
// leaves the slot as it was.
template <class T> void Slot(T*& Ptr, TBaseRecord* Rec)
{
    if (auto* r = dynamic_cast<T*>(Rec))
        Ptr = r;
}

// Casts without checking the type, so the caller must already know that Rec holds a T; Rec is left
// empty.
template <class T> std::unique_ptr<T> Cast(std::unique_ptr<TBaseRecord>& Rec)
{
    return std::unique_ptr<T>(static_cast<T*>(Rec.release()));
}

// Copies through the record's own CopyTo, then narrows the result back to T.
template <class T> std::unique_ptr<T> CopyOf(const T& Rec)
{
    std::unique_ptr<TBaseRecord> copy = Rec.CopyTo();
    return Cast<T>(copy);
}

// ---- Data validation ----------------------------------------------------------------------------

constexpr Word xlr_DVAL = 0x01B2;
// DVAL counts a sheet's validations; each DV record holds one validation's texts, formulas and
// ranges.
constexpr Word xlr_DV = 0x01BE;

// Where a DV record keeps its two formulas' tokens and its cell ranges: after the option word, four
// strings (titles and texts), each formula as a size word, two unused bytes and its tokens, then
// the range count and 8 bytes a range. False for a record that does not hold them.
struct TDVParts {
    // Start and end offsets in the record data of each formula's tokens, end exclusive; a formula
    // with no tokens has start equal to end.
    Integer Formula[2][2] = {{0, 0}, {0, 0}};
    // Ranges is the offset of the first 8-byte range, just after the range-count word; Count is
    // that count.
    Integer Ranges = 0, Count = 0;
};

// Walks the record from the front and checks every length against Size before using it, so a short
// or malformed record yields false rather than offsets past its end.
bool ReadDV(const Byte* D, Integer Size, TDVParts& P)
{
    // The first four bytes are the option word.
    Integer pos = 4;
    for (int i = 0; i < 4; ++i) {
        Integer n = 0;
        if (!FmReadString(D, pos, Size, true, n, nullptr))
            return false;
        pos += n;
    }
    for (auto& f : P.Formula) {
        if (pos + 4 > Size)
            return false;
        // The size word is followed by two unused bytes, so the tokens start 4 bytes after it.
        const Integer cce = GetWord(D, pos);
        pos += 4;
        // The check is written as a subtraction so that a large cce cannot overflow pos + cce.
        if (cce > Size - pos)
            return false;
        f[0] = pos;
        f[1] = pos + cce;
        pos += cce;
    }
    if (pos + 2 > Size)
        return false;
    P.Count = GetWord(D, pos);
    P.Ranges = pos + 2;
    // Makes sure every range the count promises fits in the data. For example, Size 40 and Ranges
    // 30 leave 10 bytes, room for one range, so any count above 1 fails.
    return P.Count <= (Size - P.Ranges) / 8;
}

// The DV records of List after rows (columns) RowCount (ColCount) were inserted at RowPos (ColPos)
// on their sheet, deleted for a negative count: the ranges move (a range whose first row or column
// goes is dropped) and so do the formulas, a list's source among them. Index and the new record,
// null for a validation left without cells. Computed on copies: it raises, for a formula the
// fix-up cannot handle, before anything changes.
std::vector<std::pair<Integer, std::unique_ptr<TBaseRecord>>>
MovedValidations(const TBaseRecordList& List, Integer RowPos, Integer RowCount, Integer ColPos,
                 Integer ColCount, const TSheetInfo& SheetInfo)
{
    // One entry for each readable DV record, in list order: its index and its replacement.
    std::vector<std::pair<Integer, std::unique_ptr<TBaseRecord>>> out;
    // Validation formulas are read as if they sat on the sheet being edited, so FormulaSheet is
    // set to InsSheet on a local copy of the caller's info.
    TSheetInfo info = SheetInfo;
    info.FormulaSheet = info.InsSheet;
    for (Integer i = 0; i < List.Count(); ++i) {
        const TBaseRecord* r = List.Items(i);
        if (!r || r->Id() != xlr_DV || r->Continue())
            continue;
        // The record's bytes are copied, so the token fix-ups below only ever write to d and the
        // list is unchanged if they raise.
        ByteArray d(r->Data().get(), r->Data().get() + r->DataSize());
        TDVParts p;
        if (!ReadDV(d.data(), static_cast<Integer>(d.size()), p))
            continue; // kept as read

        ByteArray ranges;
        Integer kept = 0;
        // The relative references of the formulas (ptgRefN, ptgAreaN) count from the first cell
        // of the first range, which moves with its range (or is the next range's when it goes).
        Integer baseRow = -1, baseCol = -1, newBaseRow = -1, newBaseCol = -1;
        // Each range is rows r1..r2 and columns c1..c2, stored as four little-endian words.
        for (Integer k = 0; k < p.Count; ++k) {
            const Integer at = p.Ranges + 8 * k;
            Integer r1 = GetWord(d.data(), at), r2 = GetWord(d.data(), at + 2);
            Integer c1 = GetWord(d.data(), at + 4), c2 = GetWord(d.data(), at + 6);
            // The anchor is the first stored range's top-left cell, even when that range is
            // dropped below.
            if (k == 0) {
                baseRow = r1;
                baseCol = c1;
            }
            // A reversed range counts as not kept. ArrangeRange moves the range in place and
            // returns false when its first row or column falls in the deleted block.
            bool ok = r1 <= r2 && c1 <= c2;
            if (ok && RowCount != 0)
                ok = UXlsTokenArray_ArrangeRange(r1, r2, RowPos, RowCount, 65535);
            if (ok && ColCount != 0)
                ok = UXlsTokenArray_ArrangeRange(c1, c2, ColPos, ColCount, 255);
            if (!ok)
                continue;
            // The first kept range gives the new anchor, which may be a later range's corner when
            // the first range was dropped.
            if (kept == 0) {
                newBaseRow = r1;
                newBaseCol = c1;
            }
            // Each kept range is written back in the stored order, low byte first.
            for (Integer v : {r1, r2, c1, c2}) {
                ranges.push_back(static_cast<Byte>(v & 0xFF));
                ranges.push_back(static_cast<Byte>(v >> 8));
            }
            ++kept;
        }
        for (const auto& f : p.Formula)
            if (f[1] > f[0]) {
                // Kept formulas are moved relative to the anchor's old and new cells. A validation
                // with no cells left is dropped, but its formulas still pass through the plain
                // fix-up, which raises for tokens it cannot handle, so such a record still blocks
                // the edit.
                if (kept > 0)
                    UXlsTokenArray_ArrangeAnchoredTokens(d.data(), f[0], f[1], RowPos, RowCount, ColPos,
                                                         ColCount, info, baseRow, baseCol, newBaseRow,
                                                         newBaseCol);
                else
                    UXlsTokenArray_ArrangeInsertRowsAndCols(d.data(), f[0], f[1], RowPos, RowCount, 0, ColPos,
                                                            ColCount, 0, info, true);
            }
        // The new body is the old bytes up to the ranges, including the count word just before
        // them, then the kept ranges, then whatever followed the old ranges.
        ByteArray moved(d.begin(), d.begin() + p.Ranges);
        SetWord(moved.data(), p.Ranges - 2, static_cast<Word>(kept));
        moved.insert(moved.end(), ranges.begin(), ranges.end());
        moved.insert(moved.end(), d.begin() + p.Ranges + 8 * p.Count, d.end());
        // A null record marks a validation to delete; ApplyValidations relies on that.
        out.emplace_back(i, kept > 0 ? std::make_unique<TBaseRecord>(r->Id(), TRecordBody(moved)) : nullptr);
    }
    return out;
}

// Puts the moved validations in place; the DVAL record before them counts the ones left.
void ApplyValidations(TBaseRecordList& List,
                      std::vector<std::pair<Integer, std::unique_ptr<TBaseRecord>>> Moved)
{
    // Counts the deleted DV records in this list so that the DVAL count can be lowered by as many.
    Integer gone = 0;
    // Goes from the highest index down, so deleting one entry does not shift the index of an entry
    // still to come. With deletions at 3 and 7, handling 3 first would move the record at 7 to
    // index 6.
    for (auto it = Moved.rbegin(); it != Moved.rend(); ++it) {
        if (it->second) {
            List.SetItems(it->first, std::move(it->second));
        } else {
            List.Delete(it->first);
            ++gone;
        }
    }
    if (gone == 0)
        return;
    // Every DVAL record in the list that is long enough is lowered by the same number.
    for (Integer i = 0; i < List.Count(); ++i)
        if (TBaseRecord* r = List.Items(i); r && r->Id() == xlr_DVAL && r->DataSize() >= 18) {
            // The count is the 32-bit value at offset 14, kept at 0 when it would go below zero;
            // for example, 2 minus 3 gone gives 0.
            const LongWord count = GetLongWord(r->Data().get(), 14);
            SetLongWord(r->Data().get(), 14, count >= LongWord(gone) ? count - LongWord(gone) : 0);
        }
}

// A sheet keeps its validations (DVAL and DV records) in front of its window records or after
// them, as the writer put them: both lists are moved, every change worked out before any is made.
void MoveValidations(TBaseRecordList& Front, TBaseRecordList& Back, Integer RowPos, Integer RowCount,
                     Integer ColPos, Integer ColCount, const TSheetInfo& SheetInfo)
{
    // Both results are computed before either is applied, so a raise for the back list leaves the
    // front list untouched as well.
    auto front = MovedValidations(Front, RowPos, RowCount, ColPos, ColCount, SheetInfo);
    auto back = MovedValidations(Back, RowPos, RowCount, ColPos, ColCount, SheetInfo);
    ApplyValidations(Front, std::move(front));
    ApplyValidations(Back, std::move(back));
}

// After Count copies of rows (columns) First..Last went in at Dest, each validation of those cells
// also covers their copies: its ranges' parts in the rows copied are added at every copy, and its
// formulas, relative to its first cell, read for a copy as for the cell it was copied from. A
// record that would outgrow a record's size keeps its ranges.
void CopyValidations(TBaseRecordList& List, Integer First, Integer Last, Integer Dest, Integer Count,
                     bool Cols)
{
    // n is the number of rows or columns in one copied block.
    const Integer n = Last - First + 1;
    if (n <= 0 || Count <= 0)
        return;
    // The rows copied have moved when the copies went in before them.
    const Integer src1 = First >= Dest ? First + n * Count : First, src2 = src1 + n - 1;
    // Ranges are already shifted by MoveValidations. Example: rows 5..6 copied 3 times at 2 give n
    // 2; since 5 is at least 2 the sources now sit at 11..12, and a range over rows 4..12 meets
    // them at 11..12, giving new ranges 2..3, 4..5 and 6..7.
    for (Integer i = 0; i < List.Count(); ++i) {
        TBaseRecord* r = List.Items(i);
        if (!r || r->Id() != xlr_DV || r->Continue())
            continue;
        const Byte* d = r->Data().get();
        TDVParts p;
        if (!ReadDV(d, r->DataSize(), p))
            continue;
        ByteArray added;
        Integer extra = 0;
        // Only the copied axis is changed; v is one range's four words, and a1/a2 refer to its
        // rows or its columns.
        for (Integer k = 0; k < p.Count; ++k) {
            const Integer at = p.Ranges + 8 * k;
            Integer v[4] = {GetWord(d, at), GetWord(d, at + 2), GetWord(d, at + 4), GetWord(d, at + 6)};
            Integer& a1 = v[Cols ? 2 : 0];
            Integer& a2 = v[Cols ? 3 : 1];
            // lo..hi is the part of the range inside the source block; an empty overlap adds
            // nothing.
            const Integer lo = std::max(a1, src1), hi = std::min(a2, src2);
            if (lo > hi)
                continue;
            for (Integer c = 0; c < Count; ++c) {
                Integer w[4] = {v[0], v[1], v[2], v[3]};
                // The offset within the source block carries over into each copy, so a range
                // covering only the block's second row lands on the second row of every copy.
                w[Cols ? 2 : 0] = Dest + c * n + (lo - src1);
                w[Cols ? 3 : 1] = Dest + c * n + (hi - src1);
                // A copy whose end would pass the last row or column is left out, while the other
                // copies are still added.
                if (w[Cols ? 3 : 1] > (Cols ? 255 : 65535))
                    continue;
                for (Integer x : w) {
                    added.push_back(static_cast<Byte>(x & 0xFF));
                    added.push_back(static_cast<Byte>(x >> 8));
                }
                ++extra;
            }
        }
        // Nothing changes when no copy was added, when the count would not fit its 16-bit word, or
        // when the grown record would pass 8224 bytes of data.
        if (extra == 0 || p.Count + extra > 0xFFFF || r->DataSize() + 8 * extra > 8224)
            continue;
        // The old body up to the end of its ranges, with the count word raised, then the new
        // ranges, then the old remainder.
        ByteArray copied(d, d + p.Ranges + 8 * p.Count);
        SetWord(copied.data(), p.Ranges - 2, static_cast<Word>(p.Count + extra));
        copied.insert(copied.end(), added.begin(), added.end());
        copied.insert(copied.end(), d + p.Ranges + 8 * p.Count, d + r->DataSize());
        // The formulas are left as they were: they are relative to the first cell, so each copy
        // reads them the way its source cell does.
        List.SetItems(i, std::make_unique<TBaseRecord>(r->Id(), TRecordBody(copied)));
    }
}

// Runs the same computation as MoveValidations and throws the result away, so its only effect is
// to raise when a formula cannot be moved.
void CheckValidations(const TBaseRecordList& Front, const TBaseRecordList& Back, Integer RowPos,
                      Integer RowCount, Integer ColPos, Integer ColCount, const TSheetInfo& SheetInfo)
{
    (void)MovedValidations(Front, RowPos, RowCount, ColPos, ColCount, SheetInfo);
    (void)MovedValidations(Back, RowPos, RowCount, ColPos, ColCount, SheetInfo);
}

} // namespace

// Visits each non-empty formula of each readable DV record in both lists. Fn receives the record's
// own data, so token changes it makes are kept.
void TWorkSheet::ForEachValidationFormula(
    const std::function<void(Byte* Data, Integer Start, Integer End)>& Fn)
{
    // Validations can sit in either list, depending on where the writer put them.
    for (TBaseRecordList* list : {&FFrontList, &FWindowList})
        for (Integer i = 0; i < list->Count(); ++i) {
            TBaseRecord* r = list->Items(i);
            TDVParts p;
            if (!r || r->Id() != xlr_DV || r->Continue() || !ReadDV(r->Data().get(), r->DataSize(), p))
                continue;
            for (const auto& f : p.Formula)
                if (f[1] > f[0])
                    Fn(r->Data().get(), f[0], f[1]);
        }
}

// Records the record under the slot for its id. A later record of the same id replaces an earlier
// one, so the last one read wins.
void TSheetRecordCache::Take(TBaseRecord* Rec)
{
    if (!Rec)
        return;
    // Unknown ids are ignored, and so is a null record.
    switch (Rec->Id()) {
    case 0x023E:
        Slot(Window2, Rec);
        break;
    case 0x00A0:
        Slot(Zoom, Rec);
        break;
    case 0x0015:
        Slot(PageFooter, Rec);
        break;
    case 0x0014:
        Slot(PageHeader, Rec);
        break;
    case 0x002B:
        Slot(PrintGridLines, Rec);
        break;
    case 0x0026:
        Slot(LeftMargin, Rec);
        break;
    case 0x0027:
        Slot(RightMargin, Rec);
        break;
    case 0x0028:
        Slot(TopMargin, Rec);
        break;
    case 0x0029:
        Slot(BottomMargin, Rec);
        break;
    case 0x00A1:
        Slot(Setup, Rec);
        break;
    case 0x004D:
        Slot(Pls, Rec);
        break;
    case 0x0081:
        Slot(WsBool, Rec);
        break;
    case 0x0083:
        Slot(HCenter, Rec);
        break;
    case 0x0084:
        Slot(VCenter, Rec);
        break;
    case 0x0041:
        Slot(Pane, Rec);
        break;
    case 0x0080:
        Slot(Guts, Rec);
        break;
    case 0x000F:
        Slot(RefMode, Rec);
        break;
    case 0x009D:
        Slot(AutoFilterInfo, Rec);
        break;
    default:
        break;
    }
}

// Clears every slot that points to Rec, so the cache holds no pointer to a record that is being
// removed. The slots do not own their records.
void TSheetRecordCache::Forget(const TBaseRecord* Rec)
{
    if (Window2 == Rec)
        Window2 = nullptr;
    if (PageHeader == Rec)
        PageHeader = nullptr;
    if (PageFooter == Rec)
        PageFooter = nullptr;
    if (PrintGridLines == Rec)
        PrintGridLines = nullptr;
    if (LeftMargin == Rec)
        LeftMargin = nullptr;
    if (RightMargin == Rec)
        RightMargin = nullptr;
    if (TopMargin == Rec)
        TopMargin = nullptr;
    if (BottomMargin == Rec)
        BottomMargin = nullptr;
    if (Setup == Rec)
        Setup = nullptr;
    if (Pls == Rec)
        Pls = nullptr;
    if (WsBool == Rec)
        WsBool = nullptr;
    if (HCenter == Rec)
        HCenter = nullptr;
    if (VCenter == Rec)
        VCenter = nullptr;
    if (Zoom == Rec)
        Zoom = nullptr;
    if (Guts == Rec)
        Guts = nullptr;
    if (Pane == Rec)
        Pane = nullptr;
    if (AutoFilterInfo == Rec)
        AutoFilterInfo = nullptr;
    if (RefMode == Rec)
        RefMode = nullptr;
}

// ---- TSheet --------------------------------------------------------------------------------------

void TSheet::Clear()
{
    // The cache is cleared along with the records, since its pointers would point into records
    // that no longer exist.
    TBaseSection::Clear();
    FCache.Clear();
}

// The code name record is kept outside the record lists, so its size is added separately.
Int64 TSheet::TotalSize()
{
    return TBaseSection::TotalSize() + (FCodeName ? FCodeName->TotalSize() : 0);
}

// The code name is written for a range save too, so it counts in full here.
Int64 TSheet::TotalRangeSize(Integer SheetIndex, const TXlsCellRange& CellRange)
{
    return TBaseSection::TotalRangeSize(SheetIndex, CellRange) + (FCodeName ? FCodeName->TotalSize() : 0);
}

// Makes an empty sheet sharing the same workbook globals and copies only the BOF and EOF records.
// Each subclass's DoCopyTo static_casts the result to its own type and copies its lists.
std::unique_ptr<TSheet> TSheet::DoCopyTo() const
{
    std::unique_ptr<TSheet> copy = Create(FWorkbookGlobals);
    if (FBOF)
        copy->FBOF = CopyOf(*FBOF);
    if (FEOF)
        copy->FEOF = CopyOf(*FEOF);
    return copy;
}

// ---- TWorkSheet ----------------------------------------------------------------------------------

TWorkSheet::TWorkSheet(TWorkbookGlobals* aWorkbookGlobals)
    : TSheet(aWorkbookGlobals), FDrawing(aWorkbookGlobals ? &aWorkbookGlobals->DrawingGroup() : nullptr)
{
    // Records outside the containers go to the front list until WINDOW2.
    FPrintList = &FFrontList;
}

// Starts as a copy of the built-in template's sheet, with label cells linked to SST.
TWorkSheet::TWorkSheet(TWorkbookGlobals* aWorkbookGlobals, TSST* SST) : TWorkSheet(aWorkbookGlobals)
{
    LoadFromTemplate(SST);
}

// The template document holds a globals section before the sheet. Records are read and discarded
// until the globals' EOF, the next record must be a BOF, and the sheet is loaded from there.
void TWorkSheet::LoadFromTemplate(TSST* SST)
{
    TXlsTemplateDocument doc;
    TOle2File& f = doc.File();
    TRecordHeader header;
    // Reads the first header, since LoadRecords expects the current header to be filled in.
    ReadRecordHeader(f, header);
    // The template's globals section is passed over.
    for (;;) {
        // Reaching the end of the stream before the globals' EOF means the template is unusable.
        if (f.NextEof(3))
            XlsError(ErrExcelInvalid);
        const Word id = header.Id;
        // Loaded only to move the stream on; the record is dropped. The id is saved first because
        // LoadRecords moves on to the next header.
        std::unique_ptr<TBaseRecord> r = LoadRecords(f, header);
        if (id == xlr_EOF)
            break;
    }
    std::unique_ptr<TBaseRecord> r = LoadRecords(f, header);
    // The sheet section must start with a BOF.
    if (!dynamic_cast<TBOFRecord*>(r.get()))
        XlsError(ErrExcelInvalid);
    LoadFromStream(f, header, Cast<TBOFRecord>(r), SST);
}

// Puts the sheet back to the template's contents while keeping its selected state.
void TWorkSheet::ClearValues()
{
    // The template's window is a selected one: the sheet stays as selected as it was.
    const bool selected = GetSelected();
    // Clear drops the cache and every list before the template is loaded in their place.
    Clear();
    LoadFromTemplate(FWorkbookGlobals ? &FWorkbookGlobals->SST() : nullptr);
    SetSelected(selected);
}

std::unique_ptr<TSheet> TWorkSheet::DoCopyTo() const
{
    std::unique_ptr<TSheet> result = TSheet::DoCopyTo();
    // TSheet::DoCopyTo calls Create, and this cast relies on it producing a TWorkSheet.
    auto& c = static_cast<TWorkSheet&>(*result);
    c.FFrontList.CopyFrom(&FFrontList);
    c.FWindowList.CopyFrom(&FWindowList);
    c.FHPageBreaks.CopyFrom(FHPageBreaks);
    c.FVPageBreaks.CopyFrom(FVPageBreaks);
    // Columns and rows first: the copied drawing places its shapes on the copy's sizes, which
    // are the source's.
    c.FColInfoList.CopyFrom(FColInfoList);
    c.FCells.CopyFrom(FCells);
    c.FDrawing.CopyFrom(FDrawing, c.EscherSheet());
    c.FRangeList.CopyFrom(FRangeList);
    c.FNotes.CopyFrom(FNotes);
    c.FHLinks.CopyFrom(FHLinks);
    // The copied notes still borrow the source's boxes: they take the copies, which keep the
    // object ids.
    c.FNotes.FixDwgIds(c.FDrawing);
    c.FDefColWidth = FDefColWidth;
    c.FDefRowHeight = FDefRowHeight;
    // The copied lists hold new records, so the cache is rebuilt to point at the copy's records
    // rather than the source's.
    c.FixCachePointers();
    return result;
}

// Copies rows FirstRow..LastRow RowCount times, inserting them at DestRow, and likewise for
// columns. The total inserted is the count times the block size; for example, rows 5..6 copied 3
// times insert 6 rows.
void TWorkSheet::InsertAndCopyRowsAndCols(Integer FirstRow, Integer LastRow, Integer DestRow,
                                          Integer RowCount, Integer FirstCol, Integer LastCol,
                                          Integer DestCol, Integer ColCount, const TSheetInfo& SheetInfo,
                                          bool OnlyFormulas)
{
    // Validations are moved first, while the cell table still has its old rows. They are given the
    // copies afterwards, reading the moved sources.
    if (RowCount > 0) {
        // Validations move with the cells.
        MoveValidations(FFrontList, FWindowList, DestRow, RowCount * (LastRow - FirstRow + 1), 0, 0,
                        SheetInfo);
        // The cell table, the notes and the page breaks take 16-bit positions.
        const auto w = [](Integer V) { return static_cast<Word>(V); };
        FCells.InsertAndCopyRows(w(FirstRow), w(LastRow), w(DestRow), w(RowCount), SheetInfo, OnlyFormulas);
        // CopyValidations works on the already moved DV records, as the src1 shift in it expects.
        for (TBaseRecordList* list : {&FFrontList, &FWindowList})
            CopyValidations(*list, FirstRow, LastRow, DestRow, RowCount, false);
        // Merged ranges and conditional formats are copied along with their rows.
        FRangeList.InsertAndCopyRowsOrCols(FirstRow, LastRow, DestRow, RowCount, SheetInfo, false);
        // Comments are copied with their rows whether or not only formulas are.
        FNotes.InsertAndCopyRows(w(FirstRow), w(LastRow), w(DestRow), w(RowCount), SheetInfo, false);
        FHPageBreaks.InsertRows(DestRow, RowCount * (LastRow - FirstRow + 1));
        // Hyperlinks over the whole width of the copied rows are copied, with their columns left
        // unchanged.
        FHLinks.InsertAndCopyRange({0, FirstRow, 255, LastRow}, DestRow, 0, RowCount, 0, SheetInfo);
    }
    // Columns go through the same steps as rows, with the axis flags swapped.
    if (ColCount > 0) {
        MoveValidations(FFrontList, FWindowList, 0, 0, DestCol, ColCount * (LastCol - FirstCol + 1),
                        SheetInfo);
        const auto w = [](Integer V) { return static_cast<Word>(V); };
        FCells.InsertAndCopyCols(w(FirstCol), w(LastCol), w(DestCol), w(ColCount), SheetInfo, OnlyFormulas);
        for (TBaseRecordList* list : {&FFrontList, &FWindowList})
            CopyValidations(*list, FirstCol, LastCol, DestCol, ColCount, true);
        FRangeList.InsertAndCopyRowsOrCols(FirstCol, LastCol, DestCol, ColCount, SheetInfo, true);
        FNotes.InsertAndCopyCols(w(FirstCol), w(LastCol), w(DestCol), w(ColCount), SheetInfo, false);
        FVPageBreaks.InsertCols(DestCol, ColCount * (LastCol - FirstCol + 1));
        FHLinks.InsertAndCopyRange({FirstCol, 0, LastCol, 65535}, 0, DestCol, 0, ColCount, SheetInfo);
    }
    // The drawing is handled last, once both axes are done, so it sees the final rows and columns.
    FDrawing.InsertAndCopyRowsAndCols(FirstRow, LastRow, DestRow, RowCount, FirstCol, LastCol, DestCol,
                                      ColCount, SheetInfo, EscherSheet());
}

// Deletes RowCount rows at Row and ColCount columns at Col. Rows are done before columns, and each
// part runs through every container, validations first.
void TWorkSheet::DeleteRowsAndCols(Word Row, Word RowCount, Word Col, Word ColCount,
                                   const TSheetInfo& SheetInfo)
{
    if (RowCount != 0) {
        // A negative count is a deletion; a validation range whose first row is deleted is
        // dropped.
        MoveValidations(FFrontList, FWindowList, Row, -Integer(RowCount), 0, 0, SheetInfo);
        FCells.DeleteRows(Row, RowCount, SheetInfo);
        FDrawing.DeleteRows(Row, RowCount, SheetInfo, EscherSheet());
        FRangeList.DeleteRowsOrCols(Row, RowCount, SheetInfo, false);
        FNotes.DeleteRows(Row, RowCount, SheetInfo);
        FHPageBreaks.DeleteRows(Row, RowCount);
        // The deleted rows over the full width, 0..255; the hyperlink list is told to delete along
        // rows.
        FHLinks.DeleteRange({0, Row, 255, Row + RowCount - 1}, 1, 0, SheetInfo);
    }
    if (ColCount != 0) {
        MoveValidations(FFrontList, FWindowList, 0, 0, Col, -Integer(ColCount), SheetInfo);
        FCells.DeleteCols(Col, ColCount, SheetInfo);
        FDrawing.DeleteCols(Col, ColCount, SheetInfo, EscherSheet());
        FRangeList.DeleteRowsOrCols(Col, ColCount, SheetInfo, true);
        FNotes.DeleteCols(Col, ColCount, SheetInfo);
        FVPageBreaks.DeleteCols(Col, ColCount);
        FHLinks.DeleteRange({Col, 0, Col + ColCount - 1, 65535}, 0, 1, SheetInfo);
    }
}

// Raises for any problem the matching InsertAndCopyRowsAndCols would hit, before anything on the
// sheet changes. The lists it tries edits on are local copies, so the sheet itself is never
// changed.
void TWorkSheet::CheckInsertAndCopyRowsAndCols(Integer FirstRow, Integer LastRow, Integer DestRow,
                                               Integer RowCount, Integer FirstCol, Integer LastCol,
                                               Integer DestCol, Integer ColCount, const TSheetInfo& SheetInfo)
{
    // Cells, ROW records and notes pushed off the sheet's end: refused, as a spreadsheet refuses
    // to push cells off the sheet.
    TCellList& cells = FCells.CellList();
    const TRowRecordList& rowRecords = FCells.RowList();
    // A row counts as used for notes only when its note list exists and is not empty.
    auto noteRow = [&](Integer Row) {
        const TNoteRecordList* notes = Row < FNotes.Count() ? FNotes.GetNotes(Row) : nullptr;
        return notes && notes->Count() > 0;
    };
    // A merged range's cells go as far as its last row and column: the range is never cut.
    Integer mergedRow = -1, mergedCol = -1;
    // Merged ranges are counted as used up to their last row and column, even where no cell record
    // lies.
    for (const auto& e : FRangeList.Items)
        if (const auto* m = dynamic_cast<const TMergedCells*>(e.get()))
            for (const TExcelRange& r : m->Ranges().Items) {
                mergedRow = std::max<Integer>(mergedRow, r.R2);
                mergedCol = std::max<Integer>(mergedCol, r.C2);
            }
    if (RowCount > 0) {
        // Computed in Int64 so that a large count times a long block cannot overflow.
        const Int64 added = Int64(RowCount) * (LastRow - FirstRow + 1);
        Integer last = -1;
        // Scans down from the highest index any of the three tables holds and stops at the first
        // row with a cell, a ROW record or a note.
        for (Integer r = std::max({cells.Count(), rowRecords.Count(), FNotes.Count()}) - 1;
             r >= 0 && last < 0; --r)
            if ((r < cells.Count() && cells.CellCount(r) > 0) || rowRecords.HasRow(r) || noteRow(r))
                last = r;
        last = std::max(last, mergedRow);
        // Only content at or below DestRow is pushed down. Example: last 65530 with 10 rows added
        // reaches 65540, past 65535, and raises; content entirely above DestRow never raises.
        if (last >= DestRow && last + added > 65535)
            XlsError(ErrTooManyEntries, {last + added, Int64(65535)});
    }
    if (ColCount > 0) {
        const Int64 added = Int64(ColCount) * (LastCol - FirstCol + 1);
        Integer last = mergedCol;
        // For columns, the last used column is the widest cell span on any row, a note's column,
        // or a merged range's right edge.
        for (Integer r = 0; r < cells.Count(); ++r) {
            Integer first, lastHere;
            if (cells.CellCount(r) > 0 && cells.ColumnSpan(r, first, lastHere))
                last = std::max(last, lastHere);
        }
        for (Integer r = 0; r < FNotes.Count(); ++r)
            if (const TNoteRecordList* notes = FNotes.GetNotes(r))
                for (Integer i = 0; i < notes->Count(); ++i)
                    if (notes->Items(i))
                        last = std::max<Integer>(last, notes->Items(i)->GetColumn());
        if (last >= DestCol && last + added > 255)
            XlsError(ErrTooManyEntries, {last + added, Int64(255)});
    }
    // Comments and shapes copied with their cells need the drawing to number the copies.
    bool commentsCopied = false;
    // Stops at the first note in a copied row or column; the drawing check is told whether any
    // exists.
    for (Integer r = 0; r < FNotes.Count() && !commentsCopied; ++r)
        if (const TNoteRecordList* notes = FNotes.GetNotes(r))
            for (Integer i = 0; i < notes->Count() && !commentsCopied; ++i)
                if (const TNoteRecord* n = notes->Items(i))
                    commentsCopied =
                        (RowCount > 0 && r >= FirstRow && r <= LastRow) ||
                        (ColCount > 0 && n->GetColumn() >= FirstCol && n->GetColumn() <= LastCol);
    FDrawing.CheckCopyRowsAndCols(FirstRow, LastRow, RowCount, FirstCol, LastCol, ColCount, commentsCopied);
    // Validations whose formulas the fix-up cannot handle refuse the edit here.
    if (RowCount > 0)
        CheckValidations(FFrontList, FWindowList, DestRow, RowCount * (LastRow - FirstRow + 1), 0, 0,
                         SheetInfo);
    if (ColCount > 0)
        CheckValidations(FFrontList, FWindowList, 0, 0, DestCol, ColCount * (LastCol - FirstCol + 1),
                         SheetInfo);
    // The remaining containers are edited on copies. Any error they raise comes up here, and the
    // copies are thrown away afterwards.
    THPageBreakList hBreaks;
    TVPageBreakList vBreaks;
    TRangeList ranges;
    THLinkList links;
    hBreaks.CopyFrom(FHPageBreaks);
    vBreaks.CopyFrom(FVPageBreaks);
    ranges.CopyFrom(FRangeList);
    links.CopyFrom(FHLinks);
    if (RowCount > 0) {
        ranges.InsertAndCopyRowsOrCols(FirstRow, LastRow, DestRow, RowCount, SheetInfo, false);
        hBreaks.InsertRows(DestRow, RowCount * (LastRow - FirstRow + 1));
        links.InsertAndCopyRange({0, FirstRow, 255, LastRow}, DestRow, 0, RowCount, 0, SheetInfo);
    }
    if (ColCount > 0) {
        ranges.InsertAndCopyRowsOrCols(FirstCol, LastCol, DestCol, ColCount, SheetInfo, true);
        vBreaks.InsertCols(DestCol, ColCount * (LastCol - FirstCol + 1));
        links.InsertAndCopyRange({FirstCol, 0, LastCol, 65535}, 0, DestCol, 0, ColCount, SheetInfo);
    }
}

// Raises for any problem the matching DeleteRowsAndCols would hit, before anything changes; the
// lists edited here are copies.
void TWorkSheet::CheckDeleteRowsAndCols(Word Row, Word RowCount, Word Col, Word ColCount,
                                        const TSheetInfo& SheetInfo)
{
    // A damaged file's comment right of the last column moves left but stays off the sheet: its
    // move is refused, and so is the edit, before anything changes.
    if (ColCount != 0)
        for (Integer r = 0; r < FNotes.Count(); ++r)
            if (const TNoteRecordList* notes = FNotes.GetNotes(r))
                for (Integer i = 0; i < notes->Count(); ++i)
                    if (const TNoteRecord* n = notes->Items(i);
                        n && n->GetColumn() >= Col + ColCount && n->GetColumn() - ColCount > 255)
                        XlsError(ErrTooManyEntries, {Int64(n->GetColumn() - ColCount), Int64(255)});
    // Validation formulas are tried on copies of their records.
    if (RowCount != 0)
        CheckValidations(FFrontList, FWindowList, Row, -Integer(RowCount), 0, 0, SheetInfo);
    if (ColCount != 0)
        CheckValidations(FFrontList, FWindowList, 0, 0, Col, -Integer(ColCount), SheetInfo);
    // The formulas that stay move their references; one that cannot (a damaged pointer to an array
    // or shared formula in the deleted rows or columns) refuses the edit here, not halfway.
    FCells.CellList().ForEachFormula([&](const TFormulaRecord& F) {
        // A formula in a deleted row or column goes with its cell, so its tokens are not checked.
        const Integer r = F.GetRow(), c = F.GetColumn();
        if ((RowCount != 0 && r >= Row && r < Row + RowCount) ||
            (ColCount != 0 && c >= Col && c < Col + ColCount))
            return;
        // The tokens are copied into a scratch buffer, up to End, so the fix-up writes there and
        // not into the record.
        const auto walk = [&](const Byte* Data, Integer Start, Integer End) {
            ByteArray tokens(Data, Data + End);
            try {
                if (RowCount != 0)
                    UXlsTokenArray_ArrangeInsertRowsAndCols(tokens.data(), Start, End, Row,
                                                            -Integer(RowCount), 0, 0, 0, 0, SheetInfo, true);
                if (ColCount != 0)
                    UXlsTokenArray_ArrangeInsertRowsAndCols(tokens.data(), Start, End, 0, 0, 0, Col,
                                                            -Integer(ColCount), 0, SheetInfo, true);
            } catch (const ETokenException& e) {
                // The error gives the formula's 1-based row and column and the id of the token
                // that could not be moved.
                XlsError(ErrBadFormula, {Int64(r + 1), Int64(c + 1), Int64(e.TokenId)});
            }
        };
        // A formula's tokens start at offset 22 of its data.
        walk(F.Data().get(), 22, 22 + F.TokenSize());
        // The attached array record's tokens start at offset 14, and their length is the word at
        // offset 12.
        if (const TArrayRecord* a = F.AttachedArray())
            walk(a->Data().get(), 14, 14 + GetWord(a->Data().get(), 12));
    });
    TRangeList ranges;
    THLinkList links;
    ranges.CopyFrom(FRangeList);
    links.CopyFrom(FHLinks);
    if (RowCount != 0) {
        ranges.DeleteRowsOrCols(Row, RowCount, SheetInfo, false);
        links.DeleteRange({0, Row, 255, Row + RowCount - 1}, 1, 0, SheetInfo);
    }
    if (ColCount != 0) {
        ranges.DeleteRowsOrCols(Col, ColCount, SheetInfo, true);
        links.DeleteRange({Col, 0, Col + ColCount - 1, 65535}, 0, 1, SheetInfo);
    }
}

// Moves references after rows or columns were inserted or deleted on another sheet. Cells, drawing
// and validation formulas follow, and no cell on this sheet moves.
void TWorkSheet::ArrangeInsertRowsAndCols(Integer RowPos, Integer RowCount, Integer ColPos, Integer ColCount,
                                          const TSheetInfo& SheetInfo)
{
    FCells.ArrangeInsertRowsAndCols(RowPos, RowCount, ColPos, ColCount, SheetInfo);
    FDrawing.ArrangeInsertRowsAndCols(RowPos, RowCount, ColPos, ColCount, SheetInfo, EscherSheet());
    // Rows and columns edited on another sheet: the validations stay on their cells here, while
    // their formulas' references into the edited sheet (a list's source among them) move.
    ForEachValidationFormula([&](Byte* Data, Integer Start, Integer End) {
        // Unlike CheckDeleteRowsAndCols, a token that cannot be moved here reports the file as
        // invalid.
        try {
            UXlsTokenArray_ArrangeInsertRowsAndCols(Data, Start, End, RowPos, RowCount, 0, ColPos, ColCount,
                                                    0, SheetInfo, true);
        } catch (const ETokenException&) {
            XlsError(ErrExcelInvalid);
        }
    });
}

// Points the formulas of a newly copied sheet at the copy: cells, drawing, validation formulas and
// conditional formats.
void TWorkSheet::ArrangeCopySheet(const TSheetInfo& SheetInfo)
{
    FCells.ArrangeInsertSheet(SheetInfo);
    FDrawing.ArrangeCopySheet(SheetInfo);
    // The copy's validations and conditional formats use the copy's local names and 3-D
    // references to it, as its cells' formulas do. (Their tokens were read through before the copy.)
    const auto copied = [&](Byte* Data, Integer Start, Integer End) {
        try {
            UXlsTokenArray_ArrangeInsertSheets(Data, Start, End, SheetInfo);
        } catch (const ETokenException&) {
            XlsError(ErrExcelInvalid);
        }
    };
    ForEachValidationFormula(copied);
    for (const auto& e : FRangeList.Items)
        if (auto* cf = dynamic_cast<TCondFmt*>(e.get()))
            for (Integer i = 0; i < cf->CFs().Count(); ++i)
                if (TCFRecord* r = cf->CFs().Items(i)) {
                    // A CF record's formulas are the last bytes of its data, formula 2 after
                    // formula 1. Example: 30 bytes of data, formula 2 of 5 and formula 1 of 7 give
                    // formula 1 at 18..25 and formula 2 at 25..30.
                    const Integer end2 = r->DataSize(), start2 = end2 - r->Formula2Size(),
                                  start1 = start2 - r->Formula1Size();
                    if (start2 > start1)
                        copied(r->Data().get(), start1, start2);
                    if (end2 > start2)
                        copied(r->Data().get(), start2, end2);
                }
}

// Both lists are searched, front first, so the pictures come in that order.
std::vector<TLoosePicture> TWorkSheet::LoosePictures() const
{
    std::vector<TLoosePicture> pictures;
    FindLoosePictures(FFrontList, pictures);
    FindLoosePictures(FWindowList, pictures);
    return pictures;
}

void TWorkSheet::Clear()
{
    // TSheet::Clear also drops the BOF, EOF and cache, besides the sheet's own containers below.
    TSheet::Clear();
    FRangeList.Items.clear();
    FCells.Clear();
    // A note removes its box from the drawing when it goes.
    FNotes.Clear();
    FDrawing.Clear();
    FHLinks.Clear();
    // A drawing that failed to load blocks the next load only until Clear resets this flag.
    FDrawingDropped = false;
    FColInfoList.Clear();
    FHPageBreaks.Clear();
    FVPageBreaks.Clear();
    FFrontList.Clear();
    FWindowList.Clear();
}

// Refills the cache from both lists; where both hold a record of the same id, the window list's
// one is taken last and stays.
void TWorkSheet::FixCachePointers()
{
    TSheet::FixCachePointers();
    for (Integer i = 0; i < FFrontList.Count(); ++i)
        FCache.Take(FFrontList.Items(i));
    for (Integer i = 0; i < FWindowList.Count(); ++i)
        FCache.Take(FWindowList.Items(i));
}

void TWorkSheet::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                                std::unique_ptr<TBOFRecord> First, TSST* SST)
{
    Clear();
    // Records outside the containers go to the front list until WINDOW2 is read.
    TBaseRecordList* current = &FFrontList;
    TShrFmlaRecordList shrFmlas;
    // The formula that a following STRING gets its value from, or that a SHRFMLA is anchored to.
    TFormulaRecord* lastFormula = nullptr;
    // Owns a formula dropped for being right of the last column, so that lastFormula still points
    // at a live record.
    std::unique_ptr<TBaseRecord> outsideFormula; // see below
    // The default width comes from DEFCOLWIDTH or STANDARDWIDTH, depending on which of the two
    // were read and in what order.
    bool standardWidth = false;
    Integer defWidthChars = 8;
    ByteArray body(16); // the data of the cell records read without a record object
    // Each pass handles one record, reading the header of the next before it ends; the loop ends
    // only at EOF, or by raising.
    for (;;) {
        const Word id = RecordHeader.Id;
        std::unique_ptr<TBaseRecord> r;
        // The plain value cells that make up nearly all of a large sheet go to the cell table
        // as their bytes, no record object made, unless a CONTINUE or the like follows them.
        // MULRK and MULBLANK runs go in as their cells the same way.
        // ROW records the same way, into a record made directly.
        const bool run = (id == xlr_MULRK || id == xlr_MULBLANK) && RecordHeader.Size >= 6;
        // Only these fixed sizes take the direct path; any other size goes through LoadRecords.
        const bool row = id == xlr_ROW && RecordHeader.Size == 16;
        // A plain value cell takes the direct path only when its size is exactly its type's body
        // size.
        if (run || row || (TPlainCell::BodySize(id) != 0 && RecordHeader.Size == TPlainCell::BodySize(id))) {
            const Word size = RecordHeader.Size;
            // Read where the document holds it when it can be (it stays valid while the record
            // header after it is read, as that header is the next bytes).
            const Byte* data = DataStream.ReadInPlace(size);
            // When the bytes cannot be read in place, they are copied into body, which grows to
            // the largest size seen and is reused for later records.
            if (!data) {
                if (body.size() < size)
                    body.resize(size);
                DataStream.ReadMem(body.data(), size);
                data = body.data();
            }
            // The next header is read before the record is stored, because a CONTINUE-like tail
            // after it means a record object is needed after all.
            ReadRecordHeader(DataStream, RecordHeader);
            if (!IsRecordTail(RecordHeader.Id)) {
                if (row)
                    FCells.AddPackedRow(data);
                else if (run)
                    FCells.AddRun(id, data, size);
                else
                    FCells.AddPlainCell(id, data, SST);
                // The direct path skips all checks below, including the cache and the column
                // limit, since the cell table takes these records as bytes.
                continue;
            }
            // With a tail, a real record is built from the bytes already read and its tail is
            // added, then it goes on to the checks below like any other.
            r = CreateRecordById(id, TRecordBody(data, data + size));
            LoadRecordTail(DataStream, RecordHeader, *r);
        } else {
            r = LoadRecords(DataStream, RecordHeader);
        }
        // The other cell records of these ids go straight to the cell table too: their ids
        // always make these classes, so the class tests below are not needed.
        if (IsPlainValueCellId(id)) {
            // The cast is sound because these ids always create cell records. A cell right of the
            // last column is dropped before a label would register with SST.
            if (static_cast<TCellRecord&>(*r).GetColumn() > XlsWholeSheet.LastCol)
                continue; // see TCells::AddCell; dropped before its label takes a shared string
            if (id == xlr_LABELSST)
                static_cast<TLabelSSTRecord&>(*r).AttachToSST(SST);
            const Integer row = static_cast<TCellRecord&>(*r).GetRow();
            FCells.AddCell(Cast<TCellRecord>(r), row);
            continue;
        }
        // MULRK and MULBLANK records that came through LoadRecords are split into their cells
        // here, and the run record itself is not kept.
        if (id == xlr_MULRK || id == xlr_MULBLANK) {
            FCells.AddMultipleCells(static_cast<TMultipleValueRecord&>(*r));
            continue;
        }
        if (id == xlr_ROW) {
            FCells.AddRow(Cast<TRowRecord>(r));
            continue;
        }
        // WINDOW2 is switched to before it is stored, so it goes into the window list itself.
        if (id == xlr_WINDOW2)
            current = &FWindowList;
        if (auto* cell = dynamic_cast<TCellRecord*>(r.get());
            cell && cell->GetColumn() > XlsWholeSheet.LastCol) {
            // A cell right of the last column is not loaded (see TCells::AddCell). A formula
            // there is still what a following STRING or SHRFMLA belongs to: it is kept aside
            // until the next formula comes.
            if (auto* f = dynamic_cast<TFormulaRecord*>(cell)) {
                // Only formulas are kept aside; other cells right of the last column are dropped
                // outright.
                lastFormula = f;
                outsideFormula = std::move(r);
            }
            continue;
        }
        // Every record stored from here on is offered to the cache, which ignores ids it has no
        // slot for.
        FCache.Take(r.get());
        if (auto* f = dynamic_cast<TFormulaRecord*>(r.get()))
            lastFormula = f;
        // DEFCOLWIDTH counts characters and is scaled by DefColWidthAdapt. It is ignored only when
        // a STANDARDWIDTH was taken and the count is 8. For example, STANDARDWIDTH 2500 then
        // DEFCOLWIDTH 8 leaves 2500, while DEFCOLWIDTH 10 sets 10 times the factor.
        if (id == xlr_DEFCOLWIDTH) {
            const Word chars = GetWord(r->Data(), 0);
            if (!(standardWidth && chars == 8)) {
                FDefColWidth = DefColWidthAdapt * chars;
                defWidthChars = chars;
            }
        } else if (id == xlr_STANDARDWIDTH) {
            // STANDARDWIDTH is taken as is, but only while the last DEFCOLWIDTH applied, if any,
            // counted 8 characters.
            if (defWidthChars == 8) {
                FDefColWidth = GetWord(r->Data(), 0);
                standardWidth = true;
            }
        } else if (id == xlr_DEFAULTROWHEIGHT) {
            FDefRowHeight = static_cast<TDefRowHeightRecord&>(*r).Height();
        }
        if (auto* label = dynamic_cast<TLabelSSTRecord*>(r.get()))
            label->AttachToSST(SST);
        // A BOF inside the sheet means a nested section, which is not accepted.
        if (id == xlr_BOF)
            XlsError(ErrExcelInvalid);

        if (dynamic_cast<TDrawingRecord*>(r.get())) {
            // The drawing reads its own following records through the same header. If it fails,
            // the drawing is dropped for the rest of this load.
            if (!FDrawingDropped) {
                try {
                    FDrawing.LoadFromStream(DataStream, RecordHeader, std::move(r), SST);
                } catch (const EExcelException&) {
                    // The drawing has emptied itself; what it did not take of its records is
                    // dropped below.
                    FDrawingDropped = true;
                }
            }
        } else if (FDrawingDropped && (id == xlr_OBJ || id == xlr_TXO)) {
            // the shapes of a drawing that could not be read
        } else if (dynamic_cast<TIgnoreRecord*>(r.get())) {
            // not kept
        } else if (id == xlr_DIMENSIONS) {
            // The file's dimensions give the space reserved up front for cells and rows; the row
            // count is capped at 65536.
            FFileDimensions = static_cast<TDimensionsRecord&>(*r).Dim();
            FCells.CellList().ReserveFor(FFileDimensions);
            FCells.RowList().Reserve(
                static_cast<Integer>(std::min<LongWord>(FFileDimensions.LastRow, 65536)));
        } else if (auto* note = dynamic_cast<TNoteRecord*>(r.get())) {
            const Integer row = note->GetRow();
            FNotes.AddRecord(Cast<TNoteRecord>(r), row);
        } else if (id == xlr_HLINK) {
            FHLinks.Add(std::move(r));
        } else if (auto* ci = dynamic_cast<TColInfoRecord*>(r.get())) {
            FColInfoList.AddRecord(*ci);
        } else if (auto* cell = dynamic_cast<TCellRecord*>(r.get())) {
            const Integer row = cell->GetRow();
            FCells.AddCell(Cast<TCellRecord>(r), row);
        } else if (auto* mul = dynamic_cast<TMultipleValueRecord*>(r.get())) {
            FCells.AddMultipleCells(*mul);
        } else if (id == xlr_ROW) {
            FCells.AddRow(Cast<TRowRecord>(r));
        } else if (id == xlr_MERGEDCELLS) {
            // Each MERGEDCELLS record becomes its own merged range entry in the range list.
            auto merged = std::make_unique<TMergedCells>();
            merged->LoadFromRecord(*r);
            FRangeList.Add(std::move(merged));
        } else if (id == xlr_CONDFMT) {
            auto condFmt = std::make_unique<TCondFmt>();
            condFmt->LoadFromStream(DataStream, RecordHeader, std::move(r));
            FRangeList.Add(std::move(condFmt));
        } else if (id == xlr_SHRFMLA) {
            // A SHRFMLA must follow a formula; one before any formula means the file is invalid.
            if (!lastFormula)
                XlsError(ErrExcelInvalid);
            auto* shr = static_cast<TShrFmlaRecord*>(r.get());
            // The key packs the anchor's row in the low 16 bits and its column above them. Row 10,
            // column 3 gives 10 + 3 × 65536 = 196618.
            shr->AnchorKey = lastFormula->GetRow() + (LongWord(lastFormula->GetColumn()) << 16);
            shrFmlas.Add(std::move(r));
        } else if (id == xlr_HORIZONTALPAGEBREAKS || id == xlr_VERTICALPAGEBREAKS) {
            if (auto* pb = dynamic_cast<TPageBreakRecord*>(r.get())) {
                if (id == xlr_HORIZONTALPAGEBREAKS)
                    FHPageBreaks.AddRecord(*pb);
                else
                    FVPageBreaks.AddRecord(*pb);
            }
        } else if (id == xlr_STRING) {
            if (!lastFormula)
                XlsError(ErrExcelInvalid);
            // The STRING record's text becomes the value of the last formula read, including one
            // kept aside for its column.
            lastFormula->SetFormulaValue(TXlsVariant::FromString(static_cast<TStringRecord&>(*r).Value()));
        } else if (id == xlr_EOF) {
            FEOF = Cast<TEOFRecord>(r);
            break;
        } else if (id == xlr_CODENAME) {
            FCodeName = Cast<TCodeNameRecord>(r);
        } else {
            // Anything not handled above is stored as it is, keeping its order in the file.
            current->Add(std::move(r));
        }
    }
    // Notes are linked to the drawing's boxes only now, when both have been read in full.
    FNotes.FixDwgIds(FDrawing);
    // Shared formulas can only be resolved once every SHRFMLA is read; shrFmlas is local and goes
    // away when this method ends.
    FCells.CellList().FixFormulas(&shrFmlas);
    FDrawing.SaveObjectCoords(EscherSheet());
    // Row records are brought into line with the cells once all of them are loaded.
    FCells.FixRows();
    // The BOF is set last, after Clear at the start would have dropped it.
    FBOF = std::move(First);
}

// Writes the sheet in this fixed order: BOF, front list, page breaks, column info, cells, drawing
// and notes, window list, ranges, hyperlinks, code name, EOF. With Range set, each container
// writes only what lies in the range, and the drawing is left out.
void TWorkSheet::SaveParts(TOle2File& DataStream, const TXlsCellRange* Range)
{
    // A sheet that never finished loading has no BOF or EOF, and is refused.
    if (!FBOF || !FEOF)
        XlsError(ErrSectionNotLoaded);
    FBOF->SaveToStream(DataStream);
    // A GUTS record marked stale is recomputed from the row and column outline levels before it is
    // written, then marked current.
    if (FCache.Guts && FCache.Guts->RecalcNeeded) {
        FCells.RowList().CalcGuts(FCache.Guts);
        FColInfoList.CalcGuts(FCache.Guts);
        FCache.Guts->RecalcNeeded = false;
    }
    FFrontList.SaveToStream(DataStream);
    if (Range) {
        FHPageBreaks.SaveRangeToStream(DataStream, *Range);
        FVPageBreaks.SaveRangeToStream(DataStream, *Range);
        FColInfoList.SaveRangeToStream(DataStream, *Range);
        FCells.SaveRangeToStream(DataStream, *Range);
        FNotes.SaveRangeToStream(DataStream, *Range);
    } else {
        FHPageBreaks.SaveToStream(DataStream);
        FVPageBreaks.SaveToStream(DataStream);
        FColInfoList.SaveToStream(DataStream);
        FCells.SaveToStream(DataStream);
        // The drawing goes between the cells and the notes.
        FDrawing.SaveToStream(DataStream);
        FNotes.SaveToStream(DataStream);
    }
    // The window list follows the cell data, with WINDOW2 first since it opened that list when the
    // sheet was loaded.
    FWindowList.SaveToStream(DataStream);
    if (Range) {
        FRangeList.SaveRangeToStream(DataStream, *Range);
        FHLinks.SaveRangeToStream(DataStream, *Range);
    } else {
        FRangeList.SaveToStream(DataStream);
        FHLinks.SaveToStream(DataStream);
    }
    // The code name is written last before the EOF, whichever of the two lists it came between in
    // the file.
    if (FCodeName)
        FCodeName->SaveToStream(DataStream);
    FEOF->SaveToStream(DataStream);
}

// Writes the whole sheet.
void TWorkSheet::SaveToStream(TOle2File& DataStream)
{
    SaveParts(DataStream, nullptr);
}

// SheetIndex is not used; only the range limits what is written.
void TWorkSheet::SaveRangeToStream(TOle2File& DataStream, Integer SheetIndex, const TXlsCellRange& CellRange)
{
    SaveParts(DataStream, &CellRange);
}

// Sums every part that SaveParts writes for a whole-sheet save.
Int64 TWorkSheet::TotalSize()
{
    return TSheet::TotalSize() + FFrontList.GetTotalSize() + FHPageBreaks.TotalSize() +
           FVPageBreaks.TotalSize() + FColInfoList.TotalSize() + FCells.TotalSize() + FDrawing.TotalSize() +
           FNotes.TotalSize() + FWindowList.GetTotalSize() + FRangeList.TotalSize() + FHLinks.TotalSize();
}

// Leaves out the drawing, as SaveParts does for a range save; the two lists are counted in full
// because they are always written whole.
Int64 TWorkSheet::TotalRangeSize(Integer SheetIndex, const TXlsCellRange& CellRange)
{
    return TSheet::TotalRangeSize(SheetIndex, CellRange) + FFrontList.GetTotalSize() +
           FHPageBreaks.TotalRangeSize(CellRange) + FVPageBreaks.TotalRangeSize(CellRange) +
           FColInfoList.TotalRangeSize(CellRange) + FCells.TotalRangeSize(CellRange, false) +
           FNotes.TotalRangeSize(CellRange, false) + FWindowList.GetTotalSize() +
           FRangeList.TotalRangeSize(CellRange) + FHLinks.TotalRangeSize(CellRange);
}

// With Recalc, the cell table recomputes its sizes before the total is taken.
Int64 TWorkSheet::FixTotalSize(bool Recalc)
{
    if (Recalc)
        FCells.FixTotalSize(true);
    return TotalSize();
}

// ---- TVovChart -----------------------------------------------------------------------------------

TVovChart::TVovChart(TWorkbookGlobals* aWorkbookGlobals) : TSheet(aWorkbookGlobals)
{
    // A chart keeps every record except BOF, EOF, code name and dimensions in one list.
    FPrintList = &FChartRecords;
}

void TVovChart::Clear()
{
    TSheet::Clear();
    FChartRecords.Clear();
    // Data found after the EOF is dropped too.
    FTrailingData.reset();
}

// Refills the cache the way LoadFromStream fills it, counting nesting so that settings records
// inside a chart block are not taken.
void TVovChart::FixCachePointers()
{
    TSheet::FixCachePointers();
    // As when loading, only the records outside every BEGIN..END block count.
    Integer depth = 0;
    for (Integer i = 0; i < FChartRecords.Count(); ++i) {
        TBaseRecord* r = FChartRecords.Items(i);
        if (!r)
            continue;
        // A BEGIN record itself is taken at the level outside it, since depth is raised after
        // Take, as in loading.
        if (depth == 0)
            FCache.Take(r);
        // An END without a matching BEGIN leaves depth at zero rather than below it.
        if (r->Id() == xlr_CHARTBEGIN)
            ++depth;
        else if (r->Id() == xlr_CHARTEND && depth > 0)
            --depth;
    }
}

void TVovChart::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                               std::unique_ptr<TBOFRecord> First, TSST* SST)
{
    Clear();
    // The BEGIN..END levels are counted rather than recursed into, so that no file can nest them
    // deeper than the stack allows.
    Integer depth = 0;
    // One record per pass; the loop ends at an EOF, at an END with no open BEGIN, or by raising.
    for (;;) {
        const Word id = RecordHeader.Id;
        std::unique_ptr<TBaseRecord> r = LoadRecords(DataStream, RecordHeader);
        // The check uses the depth before this record is handled, so a BEGIN or END is cached at
        // its outer level.
        if (depth == 0)
            FCache.Take(r.get());
        if (id == xlr_BOF)
            XlsError(ErrExcelInvalid);
        if (auto* label = dynamic_cast<TLabelSSTRecord*>(r.get())) {
            label->AttachToSST(SST);
            FChartRecords.Add(std::move(r));
        } else if (dynamic_cast<TIgnoreRecord*>(r.get())) {
            // not kept
        } else if (id == xlr_DIMENSIONS) {
            if (auto* dim = dynamic_cast<TDimensionsRecord*>(r.get()))
                FFileDimensions = dim->Dim();
        } else if (id == xlr_EOF) {
            // An EOF ends the chart at any level: what followed it would belong to the next
            // section.
            FEOF = Cast<TEOFRecord>(r);
            // The EOF's CONTINUE data is taken off it and kept apart from the EOF record.
            FTrailingData = FEOF->ReleaseContinue();
            break;
        } else if (id == xlr_CODENAME) {
            FCodeName = Cast<TCodeNameRecord>(r);
        } else if (id == xlr_CHARTBEGIN) {
            FChartRecords.Add(std::move(r));
            // Nesting deeper than MaxNesting raises instead of growing without limit.
            if (++depth > MaxNesting)
                XlsError(ErrExcelInvalid);
        } else if (id == xlr_CHARTEND) {
            FChartRecords.Add(std::move(r));
            // An END at depth zero closes the chart; the END is stored, and loading stops there.
            if (depth == 0)
                break;
            --depth;
        } else {
            FChartRecords.Add(std::move(r));
        }
    }
    FBOF = std::move(First);
}

// Writes BOF, the given list, the code name if any, then EOF; both BOF and EOF must be loaded.
void TSheet::SaveRecordsBetweenBofAndEof(TOle2File& DataStream, TBaseRecordList& Records)
{
    if (!FBOF || !FEOF)
        XlsError(ErrSectionNotLoaded);
    FBOF->SaveToStream(DataStream);
    Records.SaveToStream(DataStream);
    if (FCodeName)
        FCodeName->SaveToStream(DataStream);
    FEOF->SaveToStream(DataStream);
}

// The chart's records are written as they were loaded, in file order.
void TVovChart::SaveToStream(TOle2File& DataStream)
{
    SaveRecordsBetweenBofAndEof(DataStream, FChartRecords);
}

// The code name is counted by TSheet::TotalSize.
Int64 TVovChart::TotalSize()
{
    return TSheet::TotalSize() + FChartRecords.GetTotalSize();
}

std::unique_ptr<TSheet> TVovChart::DoCopyTo() const
{
    std::unique_ptr<TSheet> result = TSheet::DoCopyTo();
    auto& c = static_cast<TVovChart&>(*result);
    c.FChartRecords.CopyFrom(&FChartRecords);
    // Records are copied in order, so the depth count in FixCachePointers gives the same result as
    // for the source.
    c.FixCachePointers();
    return result;
}

void TVovChart::SetPageHeaderFooter(TPageHeaderFooterRecord* Rec, const WideString& Text)
{
    // Rec must not be null; the text is written straight into the given record.
    Rec->SetText(Text);
}

void TVovChart::AddZoomRecord()
{
    // The new record is appended at the end of the chart list, built with 100 as its value.
    InsertCached(FChartRecords, FChartRecords.Count(), std::make_unique<TSCLRecord>(100));
}

// ---- TVovUnsupportedSheet ------------------------------------------------------------------------

std::unique_ptr<TSheet> TVovUnsupportedSheet::DoCopyTo() const
{
    // The result's type depends on Create, which this cast takes to be TVovUnsupportedSheet.
    std::unique_ptr<TSheet> result = TSheet::DoCopyTo();
    auto& c = static_cast<TVovUnsupportedSheet&>(*result);
    c.FSheetRecords.CopyFrom(&FSheetRecords);
    // The copied list holds new records, so the cache must be refilled to point at them.
    c.FixCachePointers();
    return result;
}

TVovUnsupportedSheet::TVovUnsupportedSheet(TWorkbookGlobals* aWorkbookGlobals) : TSheet(aWorkbookGlobals)
{
    // Every record kept for this sheet goes to a single list.
    FPrintList = &FSheetRecords;
}

void TVovUnsupportedSheet::Clear()
{
    TSheet::Clear();
    FSheetRecords.Clear();
}

// Every record in the list is offered to the cache, with no nesting rule as in charts.
void TVovUnsupportedSheet::FixCachePointers()
{
    TSheet::FixCachePointers();
    for (Integer i = 0; i < FSheetRecords.Count(); ++i)
        FCache.Take(FSheetRecords.Items(i));
}

void TVovUnsupportedSheet::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                                          std::unique_ptr<TBOFRecord> First, TSST* SST)
{
    Clear();
    for (;;) {
        const Word id = RecordHeader.Id;
        std::unique_ptr<TBaseRecord> r = LoadRecords(DataStream, RecordHeader);
        // Cached before the id checks below, so a record can be cached even when it is then not
        // kept in the list.
        FCache.Take(r.get());
        if (auto* label = dynamic_cast<TLabelSSTRecord*>(r.get()))
            label->AttachToSST(SST);
        if (id == xlr_BOF)
            XlsError(ErrExcelInvalid);
        if (dynamic_cast<TIgnoreRecord*>(r.get())) {
            // not kept
        } else if (id == xlr_DIMENSIONS) {
            if (auto* dim = dynamic_cast<TDimensionsRecord*>(r.get()))
                FFileDimensions = dim->Dim();
        } else if (id == xlr_EOF) {
            FEOF = Cast<TEOFRecord>(r);
            break;
        } else if (id == xlr_CODENAME) {
            FCodeName = Cast<TCodeNameRecord>(r);
        } else {
            FSheetRecords.Add(std::move(r));
        }
    }
    FBOF = std::move(First);
}

// Writes the records as they were loaded, between BOF and EOF.
void TVovUnsupportedSheet::SaveToStream(TOle2File& DataStream)
{
    SaveRecordsBetweenBofAndEof(DataStream, FSheetRecords);
}

// The code name is counted by TSheet::TotalSize.
Int64 TVovUnsupportedSheet::TotalSize()
{
    return TSheet::TotalSize() + FSheetRecords.GetTotalSize();
}
