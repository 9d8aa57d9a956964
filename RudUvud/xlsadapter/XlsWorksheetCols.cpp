// A worksheet's columns, rows, merged cells and autofilter: thin rules over the column list,
// the cell store's ROW records and cells, the merged ranges and the front list.

#include "RudUvud/xlsadapter/XlsSheet.h"

#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsWorkbookGlobals.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr Word xlr_GUTS = 0x0080;
constexpr Word xlr_DEFAULTROWHEIGHT = 0x0225;
constexpr Word xlr_AUTOFILTER = 0x009E;
constexpr Word xlr_AUTOFILTERINFO = 0x009D;
constexpr Word xlr_FILTERMODE = 0x009B;
constexpr Word xlr_DEFCOLWIDTH = 0x0055;
constexpr Word xlr_DIMENSIONS = 0x0200;
constexpr Word ColHiddenBit = 0x0001;
// The built-in filter name: a single 0x0D character. GetAutoFilterRange looks it up, and
// SetAutoFilter stores the same character through "\x0D".
const WideString FilterDatabaseName(1, u'\x0D');

} // namespace

// Returns the column's entry, creating one with the default width and XF 15 when there is none.
// Find is run again after Add because Add does not return where the entry was placed.
TColInfo& TWorkSheet::ColInfoFor(Integer Col)
{
    Integer at;
    if (!FColInfoList.Find(Col, at)) {
        TColInfo c;
        c.Column = static_cast<Word>(Col);
        c.Width = static_cast<Word>(FDefColWidth);
        c.XF = 15;
        FColInfoList.Add(c);
        FColInfoList.Find(Col, at);
    }
    return FColInfoList.Items(at);
}

// Ensures the front list has a GUTS record, inserting it before the first DEFAULTROWHEIGHT record,
// or at the end when there is none. The last line relies on InsertCached having filled
// FCache.Guts, and it flags the record for recalculation whether it is new or not.
void TWorkSheet::NeedGuts()
{
    if (!FCache.Guts) {
        Integer at = FFrontList.Count();
        for (Integer i = 0; i < FFrontList.Count(); ++i)
            if (FFrontList.Items(i) && FFrontList.Items(i)->Id() == xlr_DEFAULTROWHEIGHT) {
                at = i;
                break;
            }
        InsertCached(FFrontList, at, std::make_unique<TGutsRecord>(xlr_GUTS, TRecordBody(8)));
    }
    FCache.Guts->RecalcNeeded = true;
}

// A column with no entry reports the default width. The hidden bit yields 0 only when HiddenIsZero
// is set; otherwise a hidden column reports its stored width.
Integer TWorkSheet::GetColWidth(Integer Col, bool HiddenIsZero)
{
    Integer at;
    if (!FColInfoList.Find(Col, at))
        return FDefColWidth;
    const TColInfo& c = FColInfoList.Items(at);
    if (HiddenIsZero && (c.Options & ColHiddenBit))
        return 0;
    return c.Width;
}

// Changes only the width. The hidden bit and XF of an existing entry stay, and a new entry gets XF
// 15.
void TWorkSheet::SetColWidth(Integer Col, Integer Width)
{
    Integer at;
    if (FColInfoList.Find(Col, at)) {
        FColInfoList.Items(at).Width = static_cast<Word>(Width);
        return;
    }
    TColInfo c;
    c.Column = static_cast<Word>(Col);
    c.Width = static_cast<Word>(Width);
    c.XF = 15;
    FColInfoList.Add(c);
}

// A row without a ROW record reports the sheet's default height.
Integer TWorkSheet::GetRowHeight(Integer Row, bool HiddenIsZero) const
{
    const TRowRecordList& rows = FCells.RowList();
    if (!rows.HasRow(Row))
        return FDefRowHeight;
    if (HiddenIsZero && rows.IsHidden(Row))
        return 0;
    return rows.RowHeight(Row);
}

void TWorkSheet::SetRowHeight(Integer Row, Integer Height)
{
    FCells.RowList().SetRowHeight(Row, static_cast<Word>(Height));
}

bool TWorkSheet::GetColHidden(Integer Col)
{
    Integer at;
    return FColInfoList.Find(Col, at) && (FColInfoList.Items(at).Options & ColHiddenBit);
}

// Showing a column that has no entry changes nothing and creates no entry.
void TWorkSheet::SetColHidden(Integer Col, bool Hidden)
{
    Integer at;
    if (!FColInfoList.Find(Col, at)) {
        if (Hidden)
            ColInfoFor(Col).Options |= ColHiddenBit;
        return;
    }
    TColInfo& c = FColInfoList.Items(at);
    if (Hidden) {
        c.Options |= ColHiddenBit;
    } else {
        // A column hidden by a width of 0 would stay invisible.
        if (c.Width == 0)
            c.Width = static_cast<Word>(FDefColWidth);
        c.Options &= static_cast<Word>(~ColHiddenBit);
    }
}

bool TWorkSheet::GetRowHidden(Integer Row) const
{
    const TRowRecordList& rows = FCells.RowList();
    return rows.IsHidden(Row);
}

// AddRow comes first so that Items(Row) has a record to hide.
void TWorkSheet::SetRowHidden(Integer Row, bool Hidden)
{
    TRowRecordList& rows = FCells.RowList();
    rows.AddRow(static_cast<Word>(Row));
    rows.Items(Row)->Hide(Hidden);
}

// -1 means the column has no entry, not that it uses XF 0.
Integer TWorkSheet::GetColFormat(Integer Col)
{
    Integer at;
    return FColInfoList.Find(Col, at) ? FColInfoList.Items(at).XF : -1;
}

// Besides the column entry, cells already stored in the column take the new XF.
void TWorkSheet::SetColFormat(Integer Col, Integer XF)
{
    ColInfoFor(Col).XF = static_cast<Word>(XF);
    TCellList& cells = FCells.CellList();
    for (Integer r = 0; r < cells.Count(); ++r)
        if (TCellRecord* c = cells.FindCell(r, Col))
            c->SetXF(static_cast<Word>(XF));
}

Integer TWorkSheet::GetRowFormat(Integer Row) const
{
    const TRowRecordList& rows = FCells.RowList();
    if (!rows.IsFormatted(Row))
        return -1;
    return rows.GetXF(Row);
}

// Creates the ROW record if needed; every existing cell of the row is also given the XF.
void TWorkSheet::SetRowFormat(Integer Row, Integer XF)
{
    TRowRecordList& rows = FCells.RowList();
    rows.AddRow(static_cast<Word>(Row));
    rows.Items(Row)->SetXF(static_cast<Word>(XF));
    if (TCellRecordList* cells = FCells.CellList().GetCells(Row))
        for (Integer i = 0; i < cells->Count(); ++i)
            if (TCellRecord* c = cells->Items(i))
                c->SetXF(static_cast<Word>(XF));
}

Integer TWorkSheet::GetColOutlineLevel(Integer Col)
{
    Integer at;
    return FColInfoList.Find(Col, at) ? FColInfoList.Items(at).GetColOutlineLevel() : 0;
}

// NeedGuts runs first so the GUTS record exists and is flagged whenever an outline level changes.
void TWorkSheet::SetColOulineLevel(Integer Col, Integer Level)
{
    NeedGuts();
    ColInfoFor(Col).SetColOutlineLevel(Level);
}

Integer TWorkSheet::GetRowOutlineLevel(Integer Row) const
{
    const TRowRecordList& rows = FCells.RowList();
    // The outline level is the low three bits of the row options, so 0 to 7.
    return rows.GetOptions(Row) & 7;
}

void TWorkSheet::SetRowOulineLevel(Integer Row, Integer Level)
{
    NeedGuts();
    TRowRecordList& rows = FCells.RowList();
    rows.AddRow(static_cast<Word>(Row));
    rows.Items(Row)->SetRowOutlineLevel(Level);
}

// ---- Merged cells --------------------------------------------------------------------------------

TXlsCellRange TWorkSheet::CellMergedBounds(Integer Row, Integer Col) const
{
    // The first merged list whose CheckCell accepts the cell supplies the bounds. Otherwise the
    // result is the cell alone, in {col, row, col, row} order.
    TXlsCellRange bounds{Col, Row, Col, Row};
    for (const auto& e : FRangeList.Items)
        if (auto* m = dynamic_cast<const TMergedCells*>(e.get()); m && m->CheckCell(Row, Col, bounds))
            return bounds;
    return {Col, Row, Col, Row};
}

Integer TWorkSheet::CellMergedListCount() const
{
    Integer n = 0;
    for (const auto& e : FRangeList.Items)
        if (auto* m = dynamic_cast<const TMergedCells*>(e.get()))
            n += m->MergedCount();
    return n;
}

// Index runs across all merged lists in list order. With lists of 3 and 2 ranges, Index 4 gives
// the second list's range 1. A negative or too large index gives an empty range.
TXlsCellRange TWorkSheet::CellMergedList(Integer Index) const
{
    if (Index < 0)
        return {};
    for (const auto& e : FRangeList.Items)
        if (auto* m = dynamic_cast<const TMergedCells*>(e.get())) {
            if (Index < m->MergedCount())
                return m->MergedCell(Index);
            Index -= m->MergedCount();
        }
    return {};
}

// Corners are swapped into order first, so a range given backwards works too.
void TWorkSheet::MergeCells(Integer FirstRow, Integer FirstCol, Integer LastRow, Integer LastCol)
{
    if (FirstRow > LastRow)
        std::swap(FirstRow, LastRow);
    if (FirstCol > LastCol)
        std::swap(FirstCol, LastCol);
    TMergedCells* last = nullptr;
    // PreMerge may grow the range to take in overlapping merged ranges. The pass repeats until no
    // list grows it, because a range grown by a later list may now overlap one in a list already
    // visited.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& e : FRangeList.Items)
            if (auto* m = dynamic_cast<TMergedCells*>(e.get())) {
                const Integer r1 = FirstRow, c1 = FirstCol, r2 = LastRow, c2 = LastCol;
                m->PreMerge(FirstRow, FirstCol, LastRow, LastCol);
                changed |= r1 != FirstRow || c1 != FirstCol || r2 != LastRow || c2 != LastCol;
                last = m;
            }
    }
    // A new merged list is made only when the sheet has none. Otherwise the range joins the last
    // list seen.
    if (!last) {
        auto m = std::make_unique<TMergedCells>();
        last = m.get();
        FRangeList.Add(std::move(m));
    }
    last->MergeCells(FirstRow, FirstCol, LastRow, LastCol);
}

void TWorkSheet::UnMergeCells(Integer FirstRow, Integer FirstCol, Integer LastRow, Integer LastCol)
{
    if (FirstRow > LastRow)
        std::swap(FirstRow, LastRow);
    if (FirstCol > LastCol)
        std::swap(FirstCol, LastCol);
    // Every merged list is asked to remove the range.
    for (const auto& e : FRangeList.Items)
        if (auto* m = dynamic_cast<TMergedCells*>(e.get()))
            m->UnMergeCells(FirstRow, FirstCol, LastRow, LastCol);
}

// ---- Autofilter ----------------------------------------------------------------------------------

void TWorkSheet::RemoveAutoFilter()
{
    // Walks backwards so Delete does not shift entries still to be visited. FCache forgets each
    // record before it is deleted.
    for (Integer i = FFrontList.Count() - 1; i >= 0; --i) {
        TBaseRecord* r = FFrontList.Items(i);
        if (r && (r->Id() == xlr_AUTOFILTER || r->Id() == xlr_AUTOFILTERINFO || r->Id() == xlr_FILTERMODE)) {
            FCache.Forget(r);
            FFrontList.Delete(i);
        }
    }
    // Cleared even if no AUTOFILTERINFO record was found, so GetAutoFilterRange then reports none.
    FCache.AutoFilterInfo = nullptr;
}

void TWorkSheet::SetAutoFilter(Integer SheetIndex, Integer Row, Integer FirstCol, Integer LastCol,
                               TFormulaContext* Cells)
{
    // An empty column span removes the filter instead of setting one.
    if (LastCol < FirstCol) {
        RemoveAutoFilter();
        return;
    }
    // AUTOFILTERINFO goes before the first DEFCOLWIDTH or DIMENSIONS record, or at the end when
    // neither is present.
    if (!FCache.AutoFilterInfo) {
        Integer at = FFrontList.Count();
        for (Integer i = 0; i < FFrontList.Count(); ++i)
            if (FFrontList.Items(i) && (FFrontList.Items(i)->Id() == xlr_DEFCOLWIDTH ||
                                        FFrontList.Items(i)->Id() == xlr_DIMENSIONS)) {
                at = i;
                break;
            }
        InsertCached(FFrontList, at,
                     std::make_unique<TAutoFilterInfoRecord>(xlr_AUTOFILTERINFO, TRecordBody(2)));
    }
    // One drop-down per column: columns 2 to 5 give 4.
    FCache.AutoFilterInfo->Set_DropDownCount(static_cast<Word>(std::abs(LastCol - FirstCol + 1)));
    // Without the workbook globals only the record is kept and no name is written.
    if (!FWorkbookGlobals)
        return;
    // Row and columns are 0-based here but 1-based in the formula: Row 4 appears as "5" at both
    // ends.
    const std::string row = std::to_string(Row + 1);
    TXlsNamedRange range;
    range.RangeName = "\x0D";
    range.LocalSheet = SheetIndex;
    range.NameOptions = 0x0021; // hidden, built in
    range.RefersTo =
        "=$" + EncodeColumn(FirstCol + 1) + "$" + row + ":$" + EncodeColumn(LastCol + 1) + "$" + row;
    // AddName replaces the sheet's existing name of the same text, so calling again moves the one
    // filter range.
    FWorkbookGlobals->AddName(range, Cells);
}

// Needs both the AUTOFILTERINFO record and the sheet's filter name; otherwise all four bounds are
// -1.
TXlsCellRange TWorkSheet::GetAutoFilterRange(Integer SheetIndex) const
{
    const TXlsCellRange none{-1, -1, -1, -1};
    if (!FCache.AutoFilterInfo || !FWorkbookGlobals)
        return none;
    const TNameRecord* name = FWorkbookGlobals->GetName(SheetIndex, FilterDatabaseName);
    if (!name)
        return none;
    return {name->GetC1(), name->GetR1(), name->GetC2(), name->GetR2()};
}

bool TWorkSheet::HasAutoFilter(Integer SheetIndex, Integer Row, Integer Col) const
{
    const TXlsCellRange r = GetAutoFilterRange(SheetIndex);
    // The FirstRow >= 0 test rejects the all -1 result for a sheet without a filter.
    return r.FirstRow >= 0 && Row >= r.FirstRow && Row <= r.LastRow && Col >= r.FirstCol && Col <= r.LastCol;
}
