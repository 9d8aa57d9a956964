/*
 * Reads and writes the cell values of one sheet held in a TCells pair: a row list of row records
 * and a cell list that keeps each row either as packed plain cells or as separate records.
 * SetValueX2 checks the position and any rich-text runs, chooses the XF, and tries PackValue
 * first; otherwise it builds a record and hands it to PlaceRecord. PlaceRecord keeps each row
 * record's column span current and calls TrimTrailingRows to drop empty rows at the end.
 * TCellValues also acts as the formula context that resolves sheet and name text, and it autofits
 * rows and columns through a TCellMeasurer. Autofit reads formats through FFormatCache, which each
 * recalc clears first.
 */
#include "RudUvud/xlsadapter/XlsCellValues.h"

#include "RudUvud/xlsadapter/XlsEncodeFormula.h"
#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsNumberFormat.h"
#include "platform/rtl/Guards.h"

#include <algorithm>
#include <cmath>

using namespace zivXlsMessages;

namespace {

// The format used when an XF cannot be read or the workbook's lists are missing: Arial at 200
// twips, locked, with the palette index kept as written.
TVovFormat DefaultFormat()
{
    TVovFormat f;
    f.FontInfo.FontName = u"Arial";
    f.FontInfo.HeightTwips = 200;
    f.FontInfo.PaletteIndex = 0x7FFF - 7;
    f.IsLocked = true;
    return f;
}

// Scales Size by Adjustment unless Adjustment is 1 or negative, then caps the result at 32767. For
// example, 300 with 1.5 gives 450, and 300 with -1 stays 300. There is no lower bound here, so
// RecalcRowHeights clamps at 0 itself.
Integer Adjusted(Integer Size, Extended Adjustment)
{
    if (Adjustment != 1 && Adjustment >= 0)
        Size = static_cast<Integer>(std::lround(Adjustment * Size));
    return std::min<Integer>(Size, 32767);
}

} // namespace

// ---- TCellMeasurer -----------------------------------------------------------------------------

Integer TCellMeasurer::CellHeight(const WideString& Text, const TVovFormat& Format)
{
    // The font height is floored at 20 twips, so a zero or damaged height still yields a visible
    // line.
    const Integer height = std::max<Integer>(Format.FontInfo.HeightTwips, 20);
    // A line is 1.275 times the font's height, rounded up to whole pixels of 15 twips.
    const Integer pixels = (height * 85 + 999) / 1000;
    // Lines are counted only when the format wraps: each '\n' adds one line. Unwrapped text is one
    // line however many breaks it holds.
    const Integer lines =
        Format.Wrap ? 1 + static_cast<Integer>(std::count(Text.begin(), Text.end(), u'\n')) : 1;
    // For a 200-twip font, (200*85+999)/1000 = 17 pixels, so one line is 255 twips and two wrapped
    // lines are 510.
    return lines * pixels * 15;
}

// The width comes from the longest line, scaled by the cell font's height against the default
// font's height, in 256ths of a character. Ten characters at 200 twips with a base of 200 give
// 2560+128 = 2688. The same text at 400 twips gives 5248.
Integer TCellMeasurer::CellWidth(const WideString& Text, const TVovFormat& Format, Integer DefaultFontHeight)
{
    Integer longest = 0, run = 0;
    // Both '\r' and '\n' end a line, so "\r\n" counts as a single break. Characters are counted as
    // UTF-16 units.
    for (char16_t c : Text) {
        if (c == u'\n' || c == u'\r')
            run = 0;
        else
            longest = std::max(longest, ++run);
    }
    // Empty text, or text made only of line breaks, measures 0. A column whose cells all measure 0
    // keeps its width in FitColumn.
    if (longest == 0)
        return 0;
    const Int64 base = DefaultFontHeight > 0 ? DefaultFontHeight : 200;
    const Int64 height = Format.FontInfo.HeightTwips > 0 ? Format.FontInfo.HeightTwips : base;
    // Half a digit of margin, as a spreadsheet leaves beside the text.
    return static_cast<Integer>(std::min<Int64>((longest * height * 256 + base - 1) / base + 128, 65535));
}

// ---- TCellValues -------------------------------------------------------------------------------

TCellValues::TCellValues(TCells& Cells, TColInfoList* ColInfo, const TCellGlobals& Globals)
    : FCells(Cells), FColInfo(ColInfo), FGlobals(Globals)
{
}

// The limits are 65536 rows and 256 columns; anything outside them is refused before any lookup
// happens.
void TCellValues::CheckRowCol(Integer Row, Integer Col)
{
    if (Row < 0 || Row > 65535)
        XlsError(ErrInvalidRow, {Int64(Row)});
    if (Col < 0 || Col > 255)
        XlsError(ErrInvalidCol, {Int64(Col)});
}

// A cell inside a block is refused unless the block is exactly that one cell, because writing it
// alone would split the block.
void TCellValues::CheckNotPartOfBlock(Integer Row, Integer Col) const
{
    TXlsCellRange r;
    if (FCells.CellList().BlockAt(Row, Col, r) && !(r == TXlsCellRange{Col, Row, Col, Row}))
        XlsError(ErrArrayPart);
}

// Where a packed cell could go, the block check is skipped, just as it is in SetValueX2.
void TCellValues::CheckWritable(Integer Row, Integer Col) const
{
    CheckRowCol(Row, Col);
    if (!FCells.CellList().CanPackAt(Row, Col))
        CheckNotPartOfBlock(Row, Col);
}

// Deletes every cell of each block that lies wholly inside Area. A block that crosses the edge of
// Area is refused. All checks run before any deletion, so a refused clear leaves the sheet
// unchanged.
void TCellValues::ClearWholeBlocks(const TXlsCellRange& Area)
{
    TCellList& cells = FCells.CellList();
    auto inside = [&](const TXlsCellRange& r) {
        return r.FirstRow >= Area.FirstRow && r.LastRow <= Area.LastRow && r.FirstCol >= Area.FirstCol &&
               r.LastCol <= Area.LastCol;
    };
    auto meets = [&](const TXlsCellRange& r) {
        return r.FirstRow <= Area.LastRow && r.LastRow >= Area.FirstRow && r.FirstCol <= Area.LastCol &&
               r.LastCol >= Area.FirstCol;
    };
    // Every formula cell of a block, whatever range its anchor claims.
    std::vector<std::pair<Integer, Integer>> doomed;
    // Rows past the end of the cell list hold no cells, so the scan stops there.
    const Integer lastRow = std::min(Area.LastRow, cells.Count() - 1);
    for (const TXlsCellRange& r : cells.AnchoredRanges(true, true))
        if (meets(r) && !inside(r))
            XlsError(ErrArrayPart);
    // Packed rows are skipped: every packed cell is a blank, number, truth value or shared string,
    // never part of a block.
    for (Integer row = std::max(Area.FirstRow, 0); row <= lastRow; ++row) {
        if (cells.CellCount(row) == 0)
            continue;
        bool packed;
        cells.PackedRow(row, packed);
        if (packed)
            continue;
        const TCellRecordList* list = cells.GetCells(row);
        for (Integer i = 0; list && i < list->Count(); ++i) {
            const Integer col = list->Items(i)->GetColumn();
            TXlsCellRange r;
            if (col < Area.FirstCol || col > Area.LastCol || !cells.BlockAt(row, col, r))
                continue;
            if (!inside(r))
                XlsError(ErrArrayPart);
            // Positions are collected first and deleted afterwards, because deleting inside the
            // loop would shift the row list being walked.
            doomed.emplace_back(row, col);
        }
    }
    for (auto [row, col] : doomed)
        PlaceRecord(row, col, true, nullptr);
}

// The row's own format wins, then the column's format, and XF 15 otherwise.
Integer TCellValues::DefaultXF(Integer Row, Integer Col) const
{
    const TRowRecordList& rows = FCells.RowList();
    if (rows.IsFormatted(Row))
        return rows.GetXF(Row);
    Integer index;
    if (FColInfo && FColInfo->Find(Col, index))
        return FColInfo->Items(index).XF;
    return 15;
}

// Fills the value, XF and runs. A missing cell leaves a default TXlsCellValue with no runs.
void TCellValues::GetValueX2(Integer Row, Integer Col, TXlsCellValue& Value, TRTFRunList& Runs) const
{
    CheckRowCol(Row, Col);
    Runs.clear();
    Value = TXlsCellValue();
    // A packed row is read as it is kept.
    bool packed;
    const TPackedSpan span = FCells.CellList().PackedRow(Row, packed);
    if (packed) {
        const Integer at = span.Find(Col);
        // A column not present in the packed row reads as an empty cell.
        if (at < 0)
            return;
        const TPlainCell cell = span.Expanded(span.Cells[at]);
        Value.XFIndex = cell.XF;
        Value.CellValue = cell.Value(span.SST);
        // Only shared-string cells carry runs, and they take them from the shared-string table
        // entry.
        if (cell.Id == xlr_LABELSST && span.SST)
            Runs = span.SST->EntryRuns(cell.Entry);
        return;
    }
    TCellRecord* rec = FCells.CellList().FindCell(Row, Col);
    if (!rec)
        return;
    Value.XFIndex = rec->GetXF();
    // Value cells, nearly every cell of a large sheet, are told by their id; only other records
    // are asked for their class.
    const Word id = rec->Id();
    const bool plain = IsPlainValueCellId(id);
    Value.HoldsFormula = !plain && dynamic_cast<TFormulaRecord*>(rec) != nullptr;
    // A LABELSST id allows a static_cast. Any other plain id holds no shared string, and only the
    // remaining record types pay for a dynamic_cast.
    auto* sst = id == xlr_LABELSST ? static_cast<TLabelSSTRecord*>(rec)
                : plain            ? nullptr
                                   : dynamic_cast<TLabelSSTRecord*>(rec);
    if (sst) {
        TRichString rs = sst->GetAsRichString();
        Value.CellValue = TXlsVariant::FromString(rs.Text);
        Runs = std::move(rs.Runs);
    } else if (plain) {
        Value.CellValue = rec->GetValue();
    } else if (auto* rstr = dynamic_cast<TRStringRecord*>(rec)) {
        TRichString rs = rstr->GetAsRichString();
        Value.CellValue = TXlsVariant::FromString(rs.Text);
        Runs = std::move(rs.Runs);
    } else {
        Value.CellValue = rec->GetValue();
    }
}

// Packed rows are read straight from the span without building runs. Every other row goes through
// GetValueX2.
void TCellValues::GetVariant(Integer Row, Integer Col, TXlsVariant& Value) const
{
    CheckRowCol(Row, Col);
    bool packed;
    const TPackedSpan span = FCells.CellList().PackedRow(Row, packed);
    if (packed) {
        span.Read(Col, Value);
        return;
    }
    TXlsCellValue v;
    TRTFRunList runs;
    GetValueX2(Row, Col, v, runs);
    Value = std::move(v.CellValue);
}

// Same read as GetValueX2, with the runs discarded.
TXlsCellValue TCellValues::GetValue(Integer Row, Integer Col) const
{
    TXlsCellValue v;
    TRTFRunList runs;
    GetValueX2(Row, Col, v, runs);
    return v;
}

void TCellValues::SetValueX2(Integer Row, Integer Col, const TXlsCellValue& Value, const TRTFRunList& Runs,
                             bool Is1904)
{
    CheckRowCol(Row, Col);
    // A run names a font of the list by its number (4 reads as font 0, 5 and on are the fifth
    // font and on) and starts inside the text, after the run before it (the file's runs ascend:
    // a reader takes each run to end where the next starts); any other would be written as it
    // is and format nothing, the wrong characters or fail the reader, so it is refused before
    // anything changes.
    if (Value.CellValue.VarType == xvString && !Value.CellValue.Text.empty()) {
        // When reporting the upper bound, fewer than 5 fonts give a highest number of Fonts-1.
        // From 5 fonts on, number 4 is skipped, so 6 fonts allow numbers up to 6.
        const Integer Fonts = FGlobals.Fonts ? FGlobals.Fonts->Count() : 0;
        const Integer Length = static_cast<Integer>(Value.CellValue.Text.size());
        Integer First = 0;
        for (const TRTFRun& Run : Runs) {
            if (TFontRecordList::PositionOf(Run.FontRef) >= Fonts)
                XlsError(ErrXlsIndexOutBounds, {Int64(Run.FontRef), AnsiString("Font"), Int64(0),
                                                Int64(Fonts < 5 ? Fonts - 1 : Fonts)});
            // Starts must rise strictly. With text of length 5, runs at 0 and 3 pass; a second run
            // at 3 fails, and a run at 5 fails.
            if (Run.StartChar < First || Run.StartChar >= Length)
                XlsError(ErrXlsIndexOutBounds,
                         {Int64(Run.StartChar), AnsiString("StartChar"), Int64(First), Int64(Length - 1)});
            First = Run.StartChar + 1;
        }
    }
    // A new cell of a row whose cells are packed (or that has none) is found without turning
    // the row's cells into records, and is packed in turn below.
    const bool packable = FCells.CellList().CanPackAt(Row, Col);
    if (!packable)
        CheckNotPartOfBlock(Row, Col);
    // The row record is made before DefaultXF reads it. This happens after every check, so a
    // refused value changes nothing.
    FCells.RowList().AddRow(static_cast<Word>(Row));
    const Integer def = DefaultXF(Row, Col);
    TCellRecord* old = packable ? nullptr : FCells.CellList().FindCell(Row, Col);
    Integer xf = def;
    if (old)
        xf = old->GetXF();
    // A negative XFIndex keeps the old cell's XF, or the default XF where there is no old cell.
    if (Value.XFIndex >= 0)
        xf = Value.XFIndex;
    const Word r = static_cast<Word>(Row), c = static_cast<Word>(Col), x = static_cast<Word>(xf);

    TXlsVariant v = Value.CellValue;
    // An empty string is stored as an empty cell, so it takes no shared-string entry.
    if (v.VarType == xvString && v.Text.empty())
        v = TXlsVariant();
    // In the 1904 date system the stored serial is 1462 days lower; TryFormatDateTime1904 adds
    // those days back when showing the value.
    if (v.VarType == xvDate && Is1904)
        v.Number -= 1462;

    // When PackValue declines, the value falls through to a separate record.
    if (packable && PackValue(Row, Col, x, v, Runs, xf != def))
        return;
    std::unique_ptr<TCellRecord> rec;
    switch (v.VarType) {
    // An empty value in the default format makes no record at all, so PlaceRecord only removes an
    // old record.
    case xvEmpty:
        if (xf != def)
            rec = std::make_unique<TBlankRecord>(r, c, x);
        break;
    case xvNumber:
    case xvDate:
        // A number that RK form holds exactly gets the smaller RK record; any other number gets a
        // full number record.
        if (IsRK(v.Number))
            rec = std::make_unique<TRKRecord>(r, c, x);
        else
            rec = std::make_unique<TNumberRecord>(r, c, x);
        rec->SetValue(v);
        break;
    case xvString: {
        auto label = std::make_unique<TLabelSSTRecord>(r, c, x, FGlobals.SST);
        label->SetAsRichString({v.Text, Runs});
        rec = std::move(label);
        break;
    }
    case xvBoolean:
        rec = std::make_unique<TBoolErrRecord>(r, c, x);
        rec->SetValue(v);
        break;
    }
    PlaceRecord(Row, Col, old != nullptr, std::move(rec));
}

// Returns false when the cell cannot be packed: an empty value in the default format, no
// shared-string table, or PackPlain refusing. The caller then builds a record instead.
bool TCellValues::PackValue(Integer Row, Integer Col, Word XF, const TXlsVariant& V, const TRTFRunList& Runs,
                            bool Formatted)
{
    // The cell a record would be, made without the record: writing a whole sheet cell by cell
    // then costs 8 bytes a cell (16 for a number no RK holds) and no allocation.
    TPlainCell cell;
    cell.Col = static_cast<Word>(Col);
    cell.XF = XF;
    TSST* sst = nullptr;
    switch (V.VarType) {
    case xvEmpty:
        if (!Formatted)
            return false;
        cell.Id = xlr_BLANK;
        break;
    case xvNumber:
    case xvDate:
        if (EncodeRK(V.Number, cell.RK)) {
            cell.Id = xlr_RK;
        } else {
            cell.Id = xlr_NUMBER;
            cell.Number = V.Number;
        }
        break;
    case xvBoolean:
        cell.Id = xlr_BOOLERR;
        cell.Flags[0] = V.Boolean ? 1 : 0;
        cell.Flags[1] = 0;
        break;
    case xvString:
        sst = FGlobals.SST;
        if (!sst)
            return false;
        cell.Id = xlr_LABELSST;
        // AddString gives the entry's index, and the entry's reference is released by unref unless
        // the packed cell keeps it.
        cell.Entry = sst->GetItems(sst->AddString(V.Text, Runs));
        break;
    default:
        return false;
    }
    // The string's reference goes back unless the packed cell takes it, on every way out.
    TScopeExit unref([&] {
        if (sst)
            sst->DecRef(cell.Entry);
    });
    if (!FCells.CellList().PackPlain(static_cast<Word>(Row), cell, sst))
        return false;
    unref.Dismiss();
    // The row's record, kept packed when it is: the columns widened to take the cell.
    TRowRecordList& rows = FCells.RowList();
    const Word minCol = rows.GetMinCol(Row), maxCol = rows.GetMaxCol(Row);
    // The maximum column is one past the last. A row spanning columns 2 to 5 (max 6) that gets
    // column 8 becomes 2 to 9.
    if (maxCol < Col + 1 || minCol > Col)
        rows.SetCols(Row, static_cast<Word>(std::min<Integer>(minCol, Col)),
                     static_cast<Word>(std::max<Integer>(maxCol, Col + 1)));
    // Made is true here, so rows up to Row stay even while the new cell is the only content.
    TrimTrailingRows(Row, true);
    return true;
}

// Removes the old record when Existed, then inserts NewRec if one is given. With a null NewRec
// this is a deletion, which shrinks the row's column span or drops the row record.
void TCellValues::PlaceRecord(Integer Row, Integer Col, bool Existed, std::unique_ptr<TCellRecord> NewRec)
{
    TRowRecordList& rows = FCells.RowList();
    TCellList& cells = FCells.CellList();
    TCellRecordList* list = cells.GetCells(Row);
    Integer index;
    if (Existed && list && list->Find(Col, index))
        list->Delete(index);

    // The span is rebuilt from the first and last remaining records, since the list is kept in
    // column order. A modified row keeps its record with an empty span; an unmodified one loses
    // it.
    if (Existed && !NewRec && rows.HasRow(Row)) {
        TRowRecord* rr = rows.Items(Row);
        if (list && list->Count() > 0) {
            rr->SetMinCol(list->Items(0)->GetColumn());
            rr->SetMaxCol(static_cast<Word>(list->Items(list->Count() - 1)->GetColumn() + 1));
        } else if (rr->IsModified()) {
            rr->SetMinCol(0);
            rr->SetMaxCol(0);
        } else {
            rows.SetItems(Row, nullptr);
        }
    }

    // When a record is about to go in, rows up to Row must survive the trim, or its row would
    // vanish first.
    TrimTrailingRows(Row, NewRec != nullptr);

    if (!NewRec)
        return;
    rows.AddRow(static_cast<Word>(Row));
    TRowRecord* rr = rows.Items(Row);
    if (rr->GetMaxCol() < Col + 1)
        rr->SetMaxCol(static_cast<Word>(Col + 1));
    if (rr->GetMinCol() > Col)
        rr->SetMinCol(static_cast<Word>(Col));
    list = cells.GetCells(Row);
    if (list) {
        // The index Find leaves is where the new record is inserted, keeping the list in column
        // order.
        list->Find(Col, index);
        list->Insert(index, std::move(NewRec));
    } else {
        cells.AddRecord(std::move(NewRec), Row);
    }
}

// Walks down from the last row, removing each row that has no cells and no modified row record. It
// stops at the first row that has either, or at Row when Made is true.
void TCellValues::TrimTrailingRows(Integer Row, bool Made)
{
    TRowRecordList& rows = FCells.RowList();
    TCellList& cells = FCells.CellList();
    for (Integer r = std::max(rows.Count(), cells.Count()) - 1; r >= 0; --r) {
        if (Made && r <= Row)
            break;
        const TRowRecord* rr = r < rows.Count() ? rows.Items(r) : nullptr;
        if (rr && rr->IsModified())
            break;
        if (cells.CellCount(r) > 0)
            break;
        if (r < rows.Count())
            rows.Delete(r);
        cells.TrimTo(r);
    }
}

// An existing record just takes the new XF. Otherwise an empty value with that XF is written: a
// blank cell if XF differs from the default, nothing at all if it equals it.
void TCellValues::SetFormat(Integer Row, Integer Col, Integer XF)
{
    CheckRowCol(Row, Col);
    if (FCells.RowList().HasRow(Row)) {
        if (TCellRecord* rec = FCells.CellList().FindCell(Row, Col)) {
            rec->SetXF(static_cast<Word>(XF));
            return;
        }
    }
    TXlsCellValue v;
    v.XFIndex = XF;
    SetValueX2(Row, Col, v, {}, false);
}

// A cell that is not a formula, or that is missing, gives empty text.
WideString TCellValues::GetFormula(Integer Row, Integer Col)
{
    CheckRowCol(Row, Col);
    auto* f = dynamic_cast<TFormulaRecord*>(FCells.CellList().FindCell(Row, Col));
    if (!f)
        return WideString();
    return RPNToString(f->Data(), f->DataSize(), 22, this);
}

void TCellValues::SetFormula(Integer Row, Integer Col, const WideString& Formula)
{
    AssignFormulaX(Row, Col, Formula, TXlsVariant(), false);
}

void TCellValues::AssignFormulaX(Integer Row, Integer Col, const WideString& Formula,
                                 const TXlsVariant& Value, bool Is1904)
{
    CheckRowCol(Row, Col);
    // Unlike SetValueX2, formula cells are never packed, so the block check always applies here.
    CheckNotPartOfBlock(Row, Col);
    // Nothing changes before the formula is encoded: placing the cell makes its row.
    TCellRecord* old = FCells.CellList().FindCell(Row, Col);
    const Integer xf = old ? old->GetXF() : DefaultXF(Row, Col);
    std::unique_ptr<TCellRecord> rec;
    // An empty formula leaves rec null, so PlaceRecord deletes any cell there.
    if (!Formula.empty()) {
        TParseString ps(Formula, this, fmValue);
        ps.Parse();
        const Integer size = ps.TotalSize();
        // The parsed tokens are copied after a 20-byte head, and head plus tokens must fit the
        // record's 16-bit length.
        if (size + 20 > 0xFFFF)
            XlsError(ErrFormulaTooLong);
        auto f = std::make_unique<TFormulaRecord>(xlr_FORMULA, static_cast<Word>(size + 20),
                                                  static_cast<Word>(Row), static_cast<Word>(Col),
                                                  static_cast<Word>(xf), Value, Is1904);
        ps.CopyToPtr(f->Data(), 20);
        rec = std::move(f);
    }
    PlaceRecord(Row, Col, old != nullptr, std::move(rec));
}

// ---- The formula context -----------------------------------------------------------------------

ByteArray TCellValues::AttachedFormula(Integer Row, Integer Col, bool Table)
{
    CheckRowCol(Row, Col);
    // A row that holds no cell holds no formula either: the same error as a row without one at
    // Col, so that a damaged pointer reads the same whether or not a save wrote its row.
    auto* f = FCells.CellList().GetCells(Row)
                  ? dynamic_cast<TFormulaRecord*>(FCells.CellList().FindCell(Row, Col))
                  : nullptr;
    if (!f)
        XlsError(ErrShrFmlaNotFound);
    const TBaseRecord* attached = Table ? static_cast<const TBaseRecord*>(f->AttachedTable())
                                        : static_cast<const TBaseRecord*>(f->AttachedArray());
    if (!attached)
        XlsError(ErrBadFormula, {Int64(Row + 1), Int64(Col + 1), Int64(1)});
    // The attached record's bytes are copied out, so the caller holds no pointer into the record.
    return ByteArray(attached->Data().get(), attached->Data() + attached->DataSize());
}

ByteArray TCellValues::ArrayFormula(Integer Row, Integer Col)
{
    return AttachedFormula(Row, Col, false);
}

ByteArray TCellValues::TableFormula(Integer Row, Integer Col)
{
    return AttachedFormula(Row, Col, true);
}

namespace {

// Text between single quotes, a quote inside doubled, as formula text writes sheet names.
WideString Quoted(const WideString& Text)
{
    // For example, O'Brien becomes 'O''Brien'.
    WideString quoted = u"'";
    for (const WideChar c : Text) {
        quoted += c;
        if (c == u'\'')
            quoted += c;
    }
    return quoted + u"'";
}

// A user's name spelled as a built-in name reads: written quoted, it keeps apart from the
// built-in one.
bool SpelledBuiltIn(const WideString& Name)
{
    // The check ignores case: any name starting with the built-in prefix in any case counts.
    const WideString& prefix = TNameRecord::BuiltInPrefix();
    return Name.size() >= prefix.size() &&
           WideUpperCase98(Name.substr(0, prefix.size())) == WideUpperCase98(prefix);
}

} // namespace

WideString TCellValues::GetName(Integer ExternSheet, Integer NameIndex)
{
    if (!FGlobals.References)
        return WideString();
    const WideString name = FGlobals.References->GetName(ExternSheet, NameIndex, FGlobals.Workbook);
    const TNameRecordList* names = FGlobals.Workbook.Names;
    const TBoundSheetRecordList* sheets = FGlobals.Workbook.Sheets;
    // Only a workbook's own names (ExternSheet below 0) are qualified, and only when names, sheets
    // and the current sheet are all known.
    if (ExternSheet >= 0 || !names || !sheets || !FGlobals.SheetNumber)
        return name;
    // The first of these texts that reads back as this very name: the name as it is (the sheet's
    // own or the workbook's); with its scope in front, as a 3-D reference ("'Sheet'!Rate", and
    // "!Rate" for the workbook's where the sheet has its own); and the same quoted after the "!",
    // for a text that would read as a reference, a number, a truth value or a built-in name, or
    // that another name of its scope has in other case.
    const TNameRecord* n = names->Items(NameIndex); // GetName checked the index
    const Integer local = n->RangeSheet();
    // A scope sheet that is missing leaves the name unqualified.
    if (local >= sheets->Count() || (local >= 0 && !sheets->Items(local)))
        return name;
    const bool spelled = !n->IsBuiltIn() && SpelledBuiltIn(name);
    // The bare name is used only when it reads as a name and resolves from the formula's scope
    // back to this very index.
    if (!spelled && NameReadsBare(name, false) && FindName(ScopeOfFormula, name, false) == NameIndex)
        return name;
    const WideString scope = (local >= 0 ? Quoted(sheets->GetSheetName(local)) : WideString()) + u"!";
    if (!spelled && NameReadsBare(name, true) && FindName(local, name, false) == NameIndex)
        return scope + name;
    if (n->IsBuiltIn())
        return scope + name; // as near as text comes: another built-in name of its kind there
    return scope + Quoted(name);
}

WideString TCellValues::GetNameX(Integer ExternSheet, Integer NameIndex)
{
    const TReferences* refs = FGlobals.References;
    // An extern sheet entry pointing at the local supbook names one of this workbook's own names,
    // so it is printed as GetName prints it.
    if (refs && ExternSheet >= 0 && ExternSheet < refs->ExternRefs().Count() &&
        refs->ExternRefs().Items(ExternSheet).SupBook == refs->LocalSupBook())
        return GetName(-1, NameIndex);
    return TFormulaContext::GetNameX(ExternSheet, NameIndex);
}

WideString TCellValues::GetSheetName(Integer ExternSheet)
{
    return FGlobals.References ? FGlobals.References->GetSheetName(ExternSheet, FGlobals.Workbook)
                               : WideString();
}

Integer TCellValues::FindSheet(const WideString& Name)
{
    const TBoundSheetRecordList* sheets = FGlobals.Workbook.Sheets;
    if (!sheets)
        return -1;
    // Sheet names match ignoring case; empty slots are skipped, and -1 means no sheet has the
    // name.
    const WideString wanted = WideUpperCase98(Name);
    for (Integer i = 0; i < sheets->Count(); ++i)
        if (sheets->Items(i) && WideUpperCase98(sheets->GetSheetName(i)) == wanted)
            return i;
    return -1;
}

Integer TCellValues::FindName(Integer Scope, const WideString& Name, bool Literal)
{
    const TNameRecordList* names = FGlobals.Workbook.Names;
    if (!names)
        return -1;
    const WideString wanted = WideUpperCase98(Name);
    // Quoted text means the name of exactly that text first, then one that differs in case.
    if (Literal && Scope != ScopeOfFormula)
        for (Integer i = 0; i < names->Count(); ++i)
            if (const TNameRecord* n = names->Items(i);
                n && n->RangeSheet() == Scope && !n->IsBuiltIn() && n->Name() == Name)
                return i;
    const auto matches = [&](const TNameRecord& n) {
        if (Literal)
            return !n.IsBuiltIn() && WideUpperCase98(n.Name()) == wanted;
        // Plain text means a built-in name by its Excel_BuiltIn_ text, never a user's name that
        // is spelled so (written quoted).
        return (n.IsBuiltIn() || !SpelledBuiltIn(n.Name())) && WideUpperCase98(n.FormulaName()) == wanted;
    };
    // Sheet numbers count from 1 while name scopes count from 0 with -1 for the workbook, so -2
    // matches no name when the current sheet is unknown. A formula on sheet 3 looks first at scope
    // 2.
    const Integer here = FGlobals.SheetNumber ? *FGlobals.SheetNumber - 1 : -2;
    const Integer first = Scope == ScopeOfFormula ? here : Scope;
    Integer global = -1;
    for (Integer i = 0; i < names->Count(); ++i) {
        const TNameRecord* n = names->Items(i);
        if (!n || !matches(*n))
            continue;
        if (n->RangeSheet() == first)
            return i;
        // A sheet's own name beats a workbook-level name. The first workbook-level match is kept
        // only as a fallback for the formula's own scope.
        if (Scope == ScopeOfFormula && n->RangeSheet() == -1 && global < 0)
            global = i;
    }
    return global;
}

Word TCellValues::AddExternSheet(Integer FirstSheet, Integer LastSheet)
{
    // Sheets can only be added when both references and the sheet list exist.
    if (!FGlobals.References || !FGlobals.Workbook.Sheets)
        XlsError(ErrInternal);
    return FGlobals.References->AddSheet(FGlobals.Workbook.Sheets->Count(), FirstSheet, LastSheet);
}

Integer TCellValues::ExternSheetMark()
{
    // With no references, -1 is returned as the mark, and DropExternSheets then does nothing.
    return FGlobals.References ? FGlobals.References->Mark() : -1;
}

void TCellValues::DropExternSheets(Integer Mark)
{
    if (FGlobals.References)
        FGlobals.References->DropSince(Mark);
}

// ---- Autofit -----------------------------------------------------------------------------------

const TVovFormat& TCellValues::FormatOf(Integer XF)
{
    // Results are cached per XF and sized to the XF list. Each recalc clears the cache first, so
    // changed XFs are read again.
    static const TVovFormat fallback = DefaultFormat();
    const TXFRecordList* list = FGlobals.XF;
    if (!list || XF < 0 || XF >= list->Count() || !list->Items(XF) || !FGlobals.Fonts || !FGlobals.Formats)
        return fallback;
    if (FFormatCache.size() < static_cast<size_t>(list->Count()))
        FFormatCache.resize(static_cast<size_t>(list->Count()));
    std::optional<TVovFormat>& slot = FFormatCache[static_cast<size_t>(XF)];
    if (!slot) {
        TVovFormat f;
        try {
            list->Items(XF)->VovFormat(*FGlobals.Fonts, *FGlobals.Formats, f);
        } catch (const EExcelException&) {
            // A format that cannot be read is cached as the default, so it is not read again
            // within the same recalc.
            f = DefaultFormat(); // a damaged font name
        }
        slot = std::move(f);
    }
    return *slot;
}

WideString TCellValues::DisplayText(const TXlsCellValue& Value)
{
    Integer color = 0;
    // The colour the number format selects plays no part in measuring, so it is discarded.
    return XlsFormatValue1904(Value.CellValue, FormatOf(Value.XFIndex).NumberFormat, FGlobals.Is1904, color);
}

void TCellValues::RecalcRowHeights(Integer FirstRow, Integer LastRow, bool AllRows, bool KeepAutomatic,
                                   Extended Adjustment, TCellMeasurer* Measurer)
{
    TCellMeasurer estimate;
    TCellMeasurer& m = Measurer ? *Measurer : estimate;
    FFormatCache.clear();
    TRowRecordList& rows = FCells.RowList();
    const Integer last = std::min(LastRow, rows.Count() - 1);
    // Rows without a record are skipped, as are rows not set to automatic height unless AllRows is
    // true.
    for (Integer r = std::max(FirstRow, 0); r <= last; ++r) {
        TRowRecord* rr = rows.Items(r);
        if (!rr || (!AllRows && !rr->IsAutoHeight()))
            continue;
        // An empty cell still needs the height of the row's own font, which is the starting point.
        Integer height = m.CellHeight(WideString(), FormatOf(rr->GetXF()));
        if (const TCellRecordList* list = FCells.CellList().GetCells(r)) {
            for (Integer i = 0; i < list->Count(); ++i) {
                if (!list->Items(i))
                    continue;
                TXlsCellValue v;
                TRTFRunList runs;
                GetValueX2(r, list->Items(i)->GetColumn(), v, runs);
                height = std::max(height, m.CellHeight(DisplayText(v), FormatOf(v.XFIndex)));
            }
        }
        // The row takes the tallest measured cell, adjusted and clamped at 0. It is marked manual
        // unless KeepAutomatic is set.
        rr->SetHeight(static_cast<Word>(std::max<Integer>(Adjusted(height, Adjustment), 0)));
        if (!KeepAutomatic)
            rr->ManualHeight();
    }
}

void TCellValues::RecalcColWidths(Integer FirstCol, Integer LastCol, bool SkipStrings, Extended Adjustment,
                                  TCellMeasurer* Measurer)
{
    TCellMeasurer estimate;
    FFormatCache.clear();
    // Columns are clamped to 0..255. Out-of-range bounds are trimmed, not refused.
    for (Integer c = std::max(FirstCol, 0); c <= std::min(LastCol, 255); ++c)
        FitColumn(c, Measurer ? *Measurer : estimate, SkipStrings, Adjustment);
}

void TCellValues::AutofitColumn(Integer Col, TCellMeasurer& Measurer, bool SkipStrings, Extended Adjustment)
{
    // Row 0 is passed only so that CheckRowCol validates Col.
    CheckRowCol(0, Col);
    FFormatCache.clear();
    FitColumn(Col, Measurer, SkipStrings, Adjustment);
}

void TCellValues::FitColumn(Integer Col, TCellMeasurer& Measurer, bool SkipStrings, Extended Adjustment)
{
    const TFontRecordList* fonts = FGlobals.Fonts;
    // The default height comes from the first font, or 200 twips when there is none.
    const Integer defaultHeight =
        fonts && fonts->Count() > 0 && fonts->Items(0) ? fonts->Items(0)->Height() : 200;
    const TCellList& cells = FCells.CellList();
    Integer width = 0;
    for (Integer r = cells.Count() - 1; r >= 0; --r) {
        TCellRecord* rec = cells.FindCell(r, Col);
        // SkipStrings skips only shared-string cells; rich-string and formula cells are still
        // measured.
        if (!rec || (SkipStrings && dynamic_cast<TLabelSSTRecord*>(rec)))
            continue;
        TXlsCellValue v;
        TRTFRunList runs;
        GetValueX2(r, Col, v, runs);
        width = std::max(width, Measurer.CellWidth(DisplayText(v), FormatOf(v.XFIndex), defaultHeight));
    }
    width = Adjusted(width, Adjustment);
    // A width of 0, meaning nothing measured, leaves the column as it was.
    if (width > 0)
        SetColumnWidth(Col, width);
}

void TCellValues::SetColumnWidth(Integer Col, Integer Width)
{
    // Without a column list the width cannot be stored, so nothing happens.
    if (!FColInfo)
        return;
    Integer index;
    // A column without an entry gets a new one with XF 15.
    if (FColInfo->Find(Col, index))
        FColInfo->Items(index).Width = static_cast<Word>(Width);
    else
        FColInfo->Add({static_cast<Word>(Col), static_cast<Word>(Width), 15, 0});
}
