/*
 * Parses, moves and saves the records that carry formulas and defined names. TFormulaRecord holds
 * a cell's formula tokens and cached result, and can own an attached TABLE or ARRAY record; it
 * re-anchors that record to its own cell, shifts it with its tokens, and saves it right after
 * itself, followed by a STRING record for a text result. TNameRecord builds defined names from
 * text, reads the bounds of a 3D reference, and can widen one into an area. TNameRecordList
 * deletes, copies and renumbers names as sheets come and go. TShrFmlaRecordList sorts shared
 * formulas by AnchorKey for binary search, and FormulaRecordCreator picks the class that parses
 * each record id.
 */
#include "RudUvud/xlsadapter/XlsFormula.h"

#include "RudUvud/xlsadapter/BaseRecordLists.h"
#include "RudUvud/xlsadapter/XlsEncodeFormula.h"
#include "RudUvud/xlsadapter/XlsFormulaMessages.h"
#include "RudUvud/xlsadapter/XlsFormulaTokens.h"
#include "RudUvud/xlsadapter/XlsReferences.h"
#include "RudUvud/xlsadapter/XlsStrings.h"
#include "RudUvud/xlsadapter/XlsTokenArray.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <set>

using namespace zivXlsMessages;

namespace {

// Raises the wrong-record error carrying the record id; it never returns.
[[noreturn]] void Invalid(Word Id)
{
    XlsError(ErrWrongExcelRecord, {Int64(Id)});
}

// The sheet info of copies: no sheet is being changed.
const TSheetInfo& CopySheetInfo()
{
    // A single static instance, built on first use and shared by every caller.
    static const TSheetInfo info{-1, -1, {}, {}, nullptr, {}};
    return info;
}

} // namespace

// ---- TTableRecord ----------------------------------------------------------------------------

TTableRecord::TTableRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // A TABLE body needs 16 bytes: rows at offsets 0 and 2, columns at 4 and 5, a word at 6, and
    // input cells at 8 and 12. The two low bits of the word at 6 are then set on every table.
    if (DataSize() < 16)
        Invalid(aId);
    ::SetWord(Data(), 6, static_cast<Word>(GetWord(Data(), 6) | 0x0003));
}

void TTableRecord::IncRowToMax(Integer Pos, Integer Delta)
{
    // 0xFFFF marks no row and is left alone; any other value grows by Delta, with 65535 passed to
    // IncWord as the limit.
    if (GetWord(Data(), Pos) != 0xFFFF)
        IncWord(Data(), Pos, Delta, 65535);
}

void TTableRecord::IncColToMax(Integer Pos, Integer Delta)
{
    // A column byte of 255 is never moved; other values grow by Delta, with 255 passed as the
    // limit.
    if (Data()[Pos] != 255)
        IncByte(Data(), Pos, Delta, 255);
}

void TTableRecord::MoveInputCell(Integer Pos, Integer RowPos, Integer RowCount, Integer ColPos,
                                 Integer ColCount, bool Always)
{
    // An input cell is a row word followed by a column byte; 0xFFFF and 255 mark an absent row or
    // column.
    Integer row = GetWord(Data(), Pos);
    Integer col = Data()[Pos + 2];
    // With Always false, only positions at or after the insert point move: with RowPos 5 and
    // RowCount 3, row 10 becomes 13 and row 4 stays.
    if (row != 0xFFFF && (Always || row >= RowPos))
        row += RowCount;
    if (col != 255 && (Always || col >= ColPos))
        col += ColCount;
    // A coordinate pushed out of range, such as row 65534 plus 3, sets both the word at Pos and
    // the word at Pos + 2 to 0xFFFF instead of storing the new cell.
    if ((row != 0xFFFF && (row < 0 || row > 65535)) || (col != 255 && (col < 0 || col > 255))) {
        ::SetWord(Data(), Pos, 0xFFFF);
        ::SetWord(Data(), Pos + 2, 0xFFFF);
        return;
    }
    ::SetWord(Data(), Pos, static_cast<Word>(row));
    Data()[Pos + 2] = static_cast<Byte>(col);
}

void TTableRecord::ArrangeInsertRowsAndCols(Integer RowPos, Integer RowCount, Integer ColPos,
                                            Integer ColCount)
{
    // The first and last rows at 0 and 2 move only when they are at or after RowPos; the columns
    // at 4 and 5 follow the same rule.
    for (Integer p : {0, 2})
        if (GetWord(Data(), p) >= RowPos)
            IncRowToMax(p, RowCount);
    for (Integer p : {4, 5})
        if (Data()[p] >= ColPos)
            IncColToMax(p, ColCount);
    // Both input cells, at 8 and 12, move under the same at-or-after rule.
    MoveInputCell(8, RowPos, RowCount, ColPos, ColCount, false);
    MoveInputCell(12, RowPos, RowCount, ColPos, ColCount, false);
}

void TTableRecord::ArrangeCopyRowsAndCols(Integer RowOffset, Integer ColOffset)
{
    // A copy shifts every position by the offset wherever it lies, which is why Always is true
    // below.
    IncRowToMax(0, RowOffset);
    IncRowToMax(2, RowOffset);
    IncColToMax(4, ColOffset);
    IncColToMax(5, ColOffset);
    MoveInputCell(8, 0, RowOffset, 0, ColOffset, true);
    MoveInputCell(12, 0, RowOffset, 0, ColOffset, true);
}

// Re-anchors the range at Row, Col, the cell of the formula that owns it. The last row and column
// are raised if needed so they never come before the first: stored rows 2 to 4 with Row 6 become 6
// to 6.
void TTableRecord::StartAt(Integer Row, Integer Col)
{
    ::SetWord(Data(), 2, static_cast<Word>(std::max<Integer>(GetWord(Data(), 2), Row)));
    ::SetWord(Data(), 0, static_cast<Word>(Row));
    Data()[5] = static_cast<Byte>(std::max<Integer>(Data()[5], Col));
    Data()[4] = static_cast<Byte>(Col);
}

// ---- TArrayRecord ----------------------------------------------------------------------------

TArrayRecord::TArrayRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // The token length word at offset 12 must fit in the body after the 14-byte header.
    if (DataSize() < 14 || 14 + GetWord(Data(), 12) > DataSize())
        Invalid(aId);
}

void TArrayRecord::ArrangeTokens(Integer RowPos, Integer RowCount, Integer RowOffset, Integer ColPos,
                                 Integer ColCount, Integer ColOffset, const TSheetInfo& SheetInfo)
{
    // The tokens run from offset 14 up to 14 plus the length word at 12.
    UXlsTokenArray_ArrangeInsertRowsAndCols(Data(), 14, 14 + GetWord(Data(), 12), RowPos, RowCount, RowOffset,
                                            ColPos, ColCount, ColOffset, SheetInfo, true);
}

void TArrayRecord::ArrangeInsertRowsAndCols(Integer RowPos, Integer RowCount, Integer ColPos,
                                            Integer ColCount, const TSheetInfo& SheetInfo)
{
    // The bounds move only when the formula lives on the sheet being changed; the tokens are
    // arranged either way.
    if (SheetInfo.FormulaSheet == SheetInfo.InsSheet) {
        // The range follows its cells: the rule of an area reference. A range that loses its
        // first row or column loses its anchor cell too, and with it this record.
        Integer r1 = GetWord(Data(), 0), r2 = GetWord(Data(), 2), c1 = Data()[4], c2 = Data()[5];
        // New bounds are written only if both the row and the column range survive; otherwise the
        // old range stays.
        if (UXlsTokenArray_ArrangeRange(r1, r2, RowPos, RowCount, 0xFFFF) &&
            UXlsTokenArray_ArrangeRange(c1, c2, ColPos, ColCount, 0xFF)) {
            ::SetWord(Data(), 0, static_cast<Word>(r1));
            ::SetWord(Data(), 2, static_cast<Word>(r2));
            Data()[4] = static_cast<Byte>(c1);
            Data()[5] = static_cast<Byte>(c2);
        }
    }
    ArrangeTokens(RowPos, RowCount, 0, ColPos, ColCount, 0, SheetInfo);
}

void TArrayRecord::StartAt(Integer Row, Integer Col)
{
    ::SetWord(Data(), 2, static_cast<Word>(std::max<Integer>(GetWord(Data(), 2), Row)));
    ::SetWord(Data(), 0, static_cast<Word>(Row));
    Data()[5] = static_cast<Byte>(std::max<Integer>(Data()[5], Col));
    Data()[4] = static_cast<Byte>(Col);
}

void TArrayRecord::ArrangeCopyRowsAndCols(Integer RowOffset, Integer ColOffset, const TSheetInfo& SheetInfo)
{
    // The range is the copied cells' range: past the sheet's end it ends at the last row (column).
    const Integer r1 = GetWord(Data(), 0) + RowOffset, r2 = GetWord(Data(), 2) + RowOffset;
    const Integer c1 = Data()[4] + ColOffset, c2 = Data()[5] + ColOffset;
    // Only a first row or column out of range is an error. A last one past the end is clamped:
    // rows 65530 to 65535 moved by 10 fail, while rows 100 to 65535 moved by 10 become 110 to
    // 65535.
    if (r1 < 0 || r1 > 0xFFFF || c1 < 0 || c1 > 0xFF)
        throw ETokenException(ptgExp);
    ::SetWord(Data(), 0, static_cast<Word>(r1));
    ::SetWord(Data(), 2, static_cast<Word>(std::clamp<Integer>(r2, r1, 0xFFFF)));
    Data()[4] = static_cast<Byte>(c1);
    Data()[5] = static_cast<Byte>(std::clamp<Integer>(c2, c1, 0xFF));
    // Tokens are shifted by the offsets alone, with no insertion point.
    ArrangeTokens(0, 0, RowOffset, 0, 0, ColOffset, SheetInfo);
}

// ---- TFormulaRecord --------------------------------------------------------------------------

TFormulaRecord::TFormulaRecord(Word aId, TRecordBody aData) : TCellRecord(aId, std::move(aData))
{
    // The token length is checked first, since reading the result relies on the same fixed 22-byte
    // layout.
    CheckTokens();
    ReadResult();
}

// Builds a zeroed body of at least 22 bytes and runs it through the parsing constructor before the
// fields below are filled in; at that point the zero bytes read as the number 0.
TFormulaRecord::TFormulaRecord(Word aId, Word aDataSize, Word aRow, Word aCol, Word aXF,
                               const TXlsVariant& Value, bool Is1904)
    : TFormulaRecord(aId, ByteArray(std::max<Word>(aDataSize, 22), 0))
{
    SetRow(aRow);
    SetColumn(aCol);
    SetXF(aXF);
    switch (Value.VarType) {
    case xvEmpty:
        // No result yet: "no value" rather than a number 0 that readers would show.
        Data()[6] = 3;
        ::SetWord(Data(), 12, 0xFFFF);
        FCachedResult = TXlsVariant();
        break;
    case xvNumber:
    case xvDate: {
        double v = Value.Number;
        // A date in a 1904 workbook is stored 1462 lower, so 45000 becomes 43538.
        if (Value.VarType == xvDate && Is1904)
            v -= 1462;
        SetDouble(Data(), 6, v);
        FCachedResult = TXlsVariant::FromNumber(v);
        break;
    }
    case xvString:
        // A text result is marked by 0 at offset 6 and 0xFFFF at 12. The text itself is kept only
        // in FCachedResult until SaveStringRecord writes it.
        Data()[6] = 0;
        ::SetWord(Data(), 12, 0xFFFF);
        FCachedResult = Value;
        break;
    case xvBoolean:
        Data()[6] = 1;
        Data()[7] = 0;
        Data()[8] = Value.Boolean ? 1 : 0;
        ::SetWord(Data(), 12, 0xFFFF);
        FCachedResult = Value;
        break;
    }
}

TFormulaRecord::~TFormulaRecord() = default;

void TFormulaRecord::CheckTokens() const
{
    if (DataSize() < 22 || 22 + GetWord(Data(), 20) > DataSize())
        Invalid(FId);
}

void TFormulaRecord::ReadResult()
{
    FCachedResult = TXlsVariant();
    // 0xFFFF at offset 12 means the eight bytes from offset 6 are not a number; byte 6 then tells
    // which kind they are: 0 text, 1 boolean, 2 error. A text result starts empty here, since its
    // text is saved in a separate STRING record.
    if (GetWord(Data(), 12) == 0xFFFF) {
        switch (Data()[6]) {
        case 0:
            FCachedResult = TXlsVariant::FromString(WideString());
            break;
        case 1:
            FCachedResult = TXlsVariant::FromBoolean(Data()[8] == 1);
            break;
        case 2:
            // An error code becomes its text by matching it in FmErrorCodes; an unknown code
            // leaves the result empty.
            for (const TFmErrorCode& e : FmErrorCodes())
                if (e.Code == Data()[8])
                    FCachedResult = TXlsVariant::FromString(FmWide(*e.Text));
            break;
        default:
            break;
        }
    } else {
        FCachedResult = TXlsVariant::FromNumber(GetDouble(Data(), 6));
    }
    // Bit 0x02 of byte 14 is set on every formula read or built.
    Data()[14] |= 0x02;
}

std::unique_ptr<TBaseRecord> TFormulaRecord::Create(Word aId, TRecordBody aData) const
{
    return std::make_unique<TFormulaRecord>(aId, std::move(aData));
}

std::unique_ptr<TBaseRecord> TFormulaRecord::DoCopyTo() const
{
    auto copy = std::make_unique<TFormulaRecord>(FId, FData);
    CopyContinueTo(*copy);
    copy->FCachedResult = FCachedResult;
    // The attached records are copied whole, CONTINUE records included.
    if (FAttachedTable)
        copy->FAttachedTable.reset(static_cast<TTableRecord*>(FAttachedTable->CopyTo().release()));
    if (FAttachedArray)
        copy->FAttachedArray.reset(static_cast<TArrayRecord*>(FAttachedArray->CopyTo().release()));
    // The copy gets the same bytes and attached records but then drops its result, so it starts
    // with no value and saves no STRING record.
    copy->ClearResult();
    return copy;
}

void TFormulaRecord::ClearResult()
{
    TSizeChange change(*this); // a text result's STRING record goes with it
    // Bytes 6 to 13 become type 3 with 0xFFFF at offset 12, the same no-value form the constructor
    // writes for an empty value; bytes 16 to 19 are zeroed too.
    std::memset(Data() + 6, 0, 8);
    Data()[6] = 3;
    ::SetWord(Data(), 12, 0xFFFF);
    std::memset(Data() + 16, 0, 4);
    FCachedResult = TXlsVariant();
}

TXlsVariant TFormulaRecord::GetValue() const
{
    return FCachedResult;
}

bool TFormulaRecord::AcceptsAttached(Word NextId) const
{
    // Only a TABLE or ARRAY record that follows a formula is taken as attached.
    return NextId == xlr_TABLE || NextId == xlr_ARRAY;
}

void TFormulaRecord::AttachRecord(std::unique_ptr<TBaseRecord> Rec)
{
    if (!Rec)
        return;
    // The factory may hand over a plain record: its data goes into the class it must be, and its
    // CONTINUE records go with it (a long array formula runs on in them).
    if (Rec->Id() == xlr_TABLE) {
        if (!dynamic_cast<TTableRecord*>(Rec.get())) {
            auto table = std::make_unique<TTableRecord>(
                Rec->Id(), ByteArray(Rec->Data().get(), Rec->Data() + Rec->DataSize()));
            table->AddContinue(Rec->ReleaseContinue());
            Rec = std::move(table);
        }
        // The record is re-anchored at this formula's own cell before this record takes ownership
        // of it.
        static_cast<TTableRecord*>(Rec.get())->StartAt(GetRow(), GetColumn());
        SetTableRecord(std::unique_ptr<TTableRecord>(static_cast<TTableRecord*>(Rec.release())));
    } else if (Rec->Id() == xlr_ARRAY) {
        if (!dynamic_cast<TArrayRecord*>(Rec.get())) {
            auto array = std::make_unique<TArrayRecord>(
                Rec->Id(), ByteArray(Rec->Data().get(), Rec->Data() + Rec->DataSize()));
            array->AddContinue(Rec->ReleaseContinue());
            Rec = std::move(array);
        }
        static_cast<TArrayRecord*>(Rec.get())->StartAt(GetRow(), GetColumn());
        SetArrayRecord(std::unique_ptr<TArrayRecord>(static_cast<TArrayRecord*>(Rec.release())));
    } else {
        // Any other id is an error.
        XlsError(ErrExcelInvalid);
    }
}

void TFormulaRecord::SetTableRecord(std::unique_ptr<TTableRecord> Rec)
{
    // The swap happens inside TSizeChange because TotalSize counts the attached records.
    TSizeChange change(*this);
    FAttachedTable = std::move(Rec);
}

void TFormulaRecord::SetArrayRecord(std::unique_ptr<TArrayRecord> Rec)
{
    TSizeChange change(*this);
    FAttachedArray = std::move(Rec);
}

bool TFormulaRecord::IsExp(LongWord& Key) const
{
    // Matches only a formula whose tokens are a single 5-byte token, for 27 bytes in all (22 plus
    // 5). Key puts the word at 23 in the low half and the word at 25 in the high half: 4 and 2
    // give 131076.
    if (DataSize() != 27 || GetWord(Data(), 20) != 5 || Data()[22] != ptgExp)
        return false;
    Key = static_cast<LongWord>(GetWord(Data(), 23)) + 65536u * GetWord(Data(), 25);
    return true;
}

bool TFormulaRecord::PointsAtAnchor(LongWord& Key) const
{
    // Same test as IsExp, except that a ptgTbl token matches too.
    if (DataSize() != 27 || GetWord(Data(), 20) != 5 || (Data()[22] != ptgExp && Data()[22] != ptgTbl))
        return false;
    Key = static_cast<LongWord>(GetWord(Data(), 23)) + 65536u * GetWord(Data(), 25);
    return true;
}

bool TFormulaRecord::AnchoredRange(TXlsCellRange& Range) const
{
    // An attached array takes precedence over a table.
    const TBaseRecord* r = FAttachedArray ? static_cast<const TBaseRecord*>(FAttachedArray.get())
                                          : static_cast<const TBaseRecord*>(FAttachedTable.get());
    if (!r || r->DataSize() < 6)
        return false;
    // Both record kinds keep rows at 0 and 2 and columns at 4 and 5; the range is returned
    // zero-based in FirstCol, FirstRow, LastCol, LastRow order.
    Range = {r->Data()[4], GetWord(r->Data(), 0), r->Data()[5], GetWord(r->Data(), 2)};
    return true;
}

void TFormulaRecord::MixShared(const Byte* SharedData, Integer SharedDataSize)
{
    // The shared body keeps its token length at offset 8, followed by the tokens. The new body
    // keeps this record's first 20 bytes and appends the shared bytes from offset 8, so the length
    // lands at 20 and the tokens at 22; a shared body of 30 bytes gives 42.
    if (SharedDataSize < 10 || 10 + GetWord(SharedData, 8) > SharedDataSize || SharedDataSize + 12 > 0xFFFF)
        Invalid(xlr_SHRFMLA);
    ByteArray data(static_cast<size_t>(SharedDataSize + 12), 0);
    std::memcpy(data.data(), Data(), 20);
    std::memcpy(data.data() + 20, SharedData + 8, static_cast<size_t>(SharedDataSize - 8));
    SetData(std::move(data));
    // The copied shared tokens are then rewritten relative to this formula's row and column.
    ArrangeSharedTokens();
}

void TFormulaRecord::ArrangeSharedTokens()
{
    try {
        UXlsTokenArray_ArrangeSharedFormulas(Data(), 22, 22 + TokenSize(), GetRow(), GetColumn());
    } catch (const ETokenException& e) {
        // A token error becomes a bad-formula error that names the one-based cell and the token.
        XlsError(ErrBadFormula, {Int64(GetRow() + 1), Int64(GetColumn() + 1), Int64(e.TokenId)});
    }
}

void TFormulaRecord::ArrangeTokensInsertRowsAndCols(Integer RowPos, Integer RowCount, Integer RowOffset,
                                                    Integer ColPos, Integer ColCount, Integer ColOffset,
                                                    const TSheetInfo& SheetInfo)
{
    try {
        UXlsTokenArray_ArrangeInsertRowsAndCols(Data(), 22, 22 + TokenSize(), RowPos, RowCount, RowOffset,
                                                ColPos, ColCount, ColOffset, SheetInfo, true);
    } catch (const ETokenException& e) {
        RaiseBadFormula(e);
    }
}

void TFormulaRecord::RaiseBadFormula(const ETokenException& E) const
{
    XlsError(ErrBadFormula, {Int64(GetRow() + 1), Int64(GetColumn() + 1), Int64(E.TokenId)});
}

void TFormulaRecord::ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos,
                                              Integer aColCount, const TSheetInfo& SheetInfo)
{
    TCellRecord::ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
    ArrangeTokensInsertRowsAndCols(aRowPos, aRowCount, 0, aColPos, aColCount, 0, SheetInfo);
    // Table coordinates move only when the formula is on the sheet being changed; the array record
    // makes that check itself.
    if (FAttachedTable && SheetInfo.FormulaSheet == SheetInfo.InsSheet)
        FAttachedTable->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount);
    if (FAttachedArray) {
        try {
            FAttachedArray->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
        } catch (const ETokenException& e) {
            RaiseBadFormula(e);
        }
    }
}

void TFormulaRecord::ArrangeCopyRowsAndCols(Integer RowOffset, Integer ColOffset)
{
    // Tokens, table and array are shifted first, and the cell's own position is moved last.
    ArrangeTokensInsertRowsAndCols(0, 0, RowOffset, 0, 0, ColOffset, CopySheetInfo());
    if (FAttachedTable)
        FAttachedTable->ArrangeCopyRowsAndCols(RowOffset, ColOffset);
    if (FAttachedArray) {
        try {
            FAttachedArray->ArrangeCopyRowsAndCols(RowOffset, ColOffset, CopySheetInfo());
        } catch (const ETokenException& e) {
            RaiseBadFormula(e);
        }
    }
    TCellRecord::ArrangeCopyRowsAndCols(RowOffset, ColOffset);
}

Int64 TFormulaRecord::SaveStringRecord(TOle2File* Workbook, bool WithHeaders) const
{
    // Only a text result has a STRING record; a number whose first byte happens to be 0 has none.
    if (Data()[6] != 0 || GetWord(Data(), 12) != 0xFFFF || FCachedResult.VarType != xvString)
        return 0;
    TExcelString str(2, FCachedResult.Text);
    ByteArray bytes;
    str.SaveToBytes(bytes);
    const Int64 total = static_cast<Int64>(bytes.size());
    // Byte 2 of the saved text is its option byte; bit 0 marks 16-bit characters, which is what
    // the surrogate check below looks at.
    const Byte option = bytes[2];
    // A 16-bit text is never cut between the two halves of a surrogate pair: readers decode
    // each record's piece on its own. Pieces end on whole characters (they start at byte 3).
    auto piece = [&](Int64 Pos, Int64 Room) {
        // Room is 8219 for the first piece and 8218 for later ones, because each CONTINUE repeats
        // the option byte. A piece that would end on a high surrogate is cut two bytes short.
        Int64 n = std::min<Int64>(total - Pos, Room);
        if ((option & 1) && Pos + n < total && n >= 4) {
            const Word last = GetWord(bytes.data(), static_cast<Integer>(Pos + n - 2));
            if (last >= 0xD800 && last <= 0xDBFF)
                n -= 2;
        }
        return n;
    };
    Int64 written = 0;
    // For a 10,000-byte text: a STRING of 8219 bytes, then a CONTINUE of 1781 bytes plus the
    // option byte, for 10,009 bytes in all with headers.
    Int64 first = piece(0, 8219);
    // With a null Workbook nothing is written and only the size is counted, which TotalSize and
    // TotalSizeNoHeaders rely on.
    if (Workbook) {
        Workbook->WriteHeader(xlr_STRING, static_cast<Word>(first));
        Workbook->WriteMem(bytes.data(), static_cast<Integer>(first));
    }
    written += first + (WithHeaders ? 4 : 0);
    Int64 pos = first;
    while (pos < total) {
        const Int64 n = piece(pos, 8218);
        if (Workbook) {
            Workbook->WriteHeader(xlr_CONTINUE, static_cast<Word>(n + 1));
            Workbook->WriteMem(&option, 1);
            Workbook->WriteMem(bytes.data() + pos, static_cast<Integer>(n));
        }
        written += n + 1 + (WithHeaders ? 4 : 0);
        pos += n;
    }
    return written;
}

void TFormulaRecord::SaveToStream(TOle2File& Workbook)
{
    // Order on disk: the formula, then its ARRAY, then its TABLE, then the STRING record.
    TCellRecord::SaveToStream(Workbook);
    if (FAttachedArray)
        FAttachedArray->SaveToStream(Workbook);
    if (FAttachedTable)
        FAttachedTable->SaveToStream(Workbook);
    SaveStringRecord(&Workbook, true);
}

Int64 TFormulaRecord::TotalSize() const
{
    Int64 size = TCellRecord::TotalSize();
    if (FAttachedTable)
        size += FAttachedTable->TotalSize();
    if (FAttachedArray)
        size += FAttachedArray->TotalSize();
    // The STRING record's size is added with headers here and without them in TotalSizeNoHeaders.
    return size + SaveStringRecord(nullptr, true);
}

Int64 TFormulaRecord::TotalSizeNoHeaders() const
{
    Int64 size = TCellRecord::TotalSizeNoHeaders();
    if (FAttachedTable)
        size += FAttachedTable->TotalSizeNoHeaders();
    if (FAttachedArray)
        size += FAttachedArray->TotalSizeNoHeaders();
    return size + SaveStringRecord(nullptr, false);
}

// ---- TNameRecord -----------------------------------------------------------------------------

TNameRecord::TNameRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    CheckLayout();
}

void TNameRecord::CheckLayout() const
{
    // 15 bytes cover the fixed fields and the name's option byte at offset 14.
    if (DataSize() < 15)
        Invalid(FId);
    if (static_cast<Integer>(DataSize()) < TokenStart() + TokenSize())
        Invalid(FId);
}

Integer TNameRecord::NameSize() const
{
    // One option byte, plus one or two bytes per character depending on bit 0 of byte 14: a wide
    // name of 5 characters takes 11 bytes.
    return 1 + NameLength() * ((Data()[14] & 1) ? 2 : 1);
}

WideString TNameRecord::Name() const
{
    WideString s;
    const bool wide = Data()[14] & 1;
    for (Integer i = 0; i < NameLength(); ++i)
        s +=
            wide ? static_cast<char16_t>(GetWord(Data(), 15 + 2 * i)) : static_cast<char16_t>(Data()[15 + i]);
    return s;
}

namespace {

const char* const BuiltInNames[] = {
    "Consolidate_Area", "Auto_Open",       "Auto_Close",   "Extract",         "Database",
    "Criteria",         "Print_Area",      "Print_Titles", "Recorder",        "Data_Form",
    "Auto_Activate",    "Auto_Deactivate", "Sheet_Title",  "_FilterDatabase",
};

} // namespace

bool TNameRecord::IsBuiltIn() const
{
    // A name is built-in when bit 0x20 of the options is set and it is one character that indexes
    // BuiltInNames; character 6, for example, is Print_Area.
    return (GetWord(Data(), 0) & 0x20) && NameLength() == 1 && Name()[0] < std::size(BuiltInNames);
}

const WideString& TNameRecord::BuiltInPrefix()
{
    static const WideString prefix = u"Excel_BuiltIn_";
    return prefix;
}

WideString TNameRecord::FormulaName() const
{
    // A built-in name's text is the shared prefix joined to its table entry.
    if (IsBuiltIn())
        return BuiltInPrefix() + UTF8Decode(BuiltInNames[Name()[0]]);
    return Name();
}

TNameRecord::TNameRecord(const TXlsNamedRange& Range, TFormulaContext* Cells,
                         const WideString& LocalSheetName)
    : TBaseRecord(xlr_NAME, {})
{
    ByteArray tokens;
    WideString refersTo = UTF8Decode(Range.RefersTo);
    const auto notBlank = [](char16_t c) { return c > u' '; };
    // A RefersTo made only of blanks or control characters gives a name with no tokens.
    const bool empty = std::find_if(refersTo.begin(), refersTo.end(), notBlank) == refersTo.end();
    if (!empty) {
        // A name local to a sheet is parsed in that sheet's scope, and any other in the book's
        // scope.
        TParseString ps(refersTo, Cells, true, LocalSheetName, fmRef,
                        Range.LocalSheet >= 0 ? Range.LocalSheet : TFormulaContext::ScopeOfBook);
        ps.Parse();
        tokens = ps.Tokens();
    }
    TExcelString name(1, UTF8Decode(Range.RangeName));
    ByteArray nameBytes;
    name.SaveToBytes(nameBytes, false);
    // The body is 14 bytes of fixed fields, then the name from offset 14, then the tokens.
    ByteArray data(14 + nameBytes.size() + tokens.size(), 0);
    // The whole body must fit a 16-bit size.
    if (data.size() > 0xFFFF)
        XlsError(ErrInternal);
    ::SetWord(data.data(), 0, static_cast<Word>(Range.NameOptions & 0xFFFF));
    // Byte 3 holds the name's character count and word 4 the token length.
    data[3] = static_cast<Byte>(name.CharCount());
    ::SetWord(data.data(), 4, static_cast<Word>(tokens.size()));
    // A local name stores its sheet one-based in the words at 6 and 8; a book-level name leaves
    // them 0.
    if (Range.LocalSheet >= 0) {
        ::SetWord(data.data(), 6, static_cast<Word>(Range.LocalSheet + 1));
        ::SetWord(data.data(), 8, static_cast<Word>(Range.LocalSheet + 1));
    }
    std::copy(nameBytes.begin(), nameBytes.end(), data.begin() + 14);
    std::copy(tokens.begin(), tokens.end(), data.begin() + 14 + static_cast<long>(nameBytes.size()));
    SetData(std::move(data));
}

namespace {

// Whether Raw is the token Base (a reference-class id) in any class.
bool IsToken(Byte Raw, Byte Base)
{
    // For a token below ptgEnd, compares its base with the class bits removed, so every class form
    // of the token matches.
    return Raw < ptgEnd && PtgBase(Raw) == Base;
}

} // namespace

Byte TNameRecord::FirstToken() const
{
    // Reads 0 when there are no tokens, which matches no reference token.
    return TokenSize() > 0 ? Data()[TokenStart()] : 0;
}

Integer TNameRecord::GetR1() const
{
    const Byte t = FirstToken();
    // Both 3D forms keep the first row at token offset 3. A single reference has one row and one
    // column byte at 5, so R1 and R2 read the same word, and C1 and C2 read the same byte.
    if (IsToken(t, ptgArea3d) || IsToken(t, ptgRef3d))
        return GetWord(Data(), TokenStart() + 3);
    // A name that is not a 3D reference reads -1 for every bound.
    return -1;
}

Integer TNameRecord::GetR2() const
{
    const Byte t = FirstToken();
    if (IsToken(t, ptgArea3d))
        return GetWord(Data(), TokenStart() + 5);
    if (IsToken(t, ptgRef3d))
        return GetWord(Data(), TokenStart() + 3);
    return -1;
}

Integer TNameRecord::GetC1() const
{
    const Byte t = FirstToken();
    if (IsToken(t, ptgArea3d))
        return Data()[TokenStart() + 7];
    if (IsToken(t, ptgRef3d))
        return Data()[TokenStart() + 5];
    return -1;
}

Integer TNameRecord::GetC2() const
{
    const Byte t = FirstToken();
    if (IsToken(t, ptgArea3d))
        return Data()[TokenStart() + 9];
    if (IsToken(t, ptgRef3d))
        return Data()[TokenStart() + 5];
    return -1;
}

Integer TNameRecord::RefersToSheet(const TGetSheet& GetSheet) const
{
    const Byte t = FirstToken();
    const bool is3d = IsToken(t, ptgArea3d) || IsToken(t, ptgRef3d);
    if (!is3d || !GetSheet)
        return -1;
    // The word right after the token byte is handed to GetSheet, which returns the sheet.
    return GetSheet(GetWord(Data(), TokenStart() + 1));
}

void TNameRecord::ChangeRefToArea()
{
    const Byte t = FirstToken();
    // Only a 3D single reference is widened; any other name keeps its tokens.
    if (!IsToken(t, ptgRef3d))
        return;
    const Integer start = TokenStart();
    // The area form is 4 bytes longer. Bytes up to start + 7 are kept, the rest shift by 4, and
    // the row and column are each written twice: row 9, column 3 becomes rows 9 to 9 and columns 3
    // to 3.
    ByteArray data(FData.size() + 4, 0);
    std::copy(FData.begin(), FData.begin() + start + 7, data.begin());
    std::copy(FData.begin() + start + 7, FData.end(), data.begin() + start + 11);
    // The token keeps its class bits while becoming an area.
    data[static_cast<size_t>(start)] = PtgWithClass(ptgArea3d, t & ptgClassMask);
    const Word row = GetWord(FData.data(), start + 3);
    const Word col = GetWord(FData.data(), start + 5);
    ::SetWord(data.data(), start + 3, row);
    ::SetWord(data.data(), start + 5, row);
    ::SetWord(data.data(), start + 7, col);
    ::SetWord(data.data(), start + 9, col);
    ::SetWord(data.data(), 4, static_cast<Word>(TokenSize() + 4));
    SetData(std::move(data));
}

void TNameRecord::SetArea(Integer Off, Integer Value, bool IsCol)
{
    if (TokenSize() == 0)
        return;
    // Setting one bound of a single reference first turns it into an area, so the other three
    // bounds keep the old cell.
    ChangeRefToArea();
    const Byte t = FirstToken();
    if (!IsToken(t, ptgArea3d))
        return;
    // Columns are written as a byte and rows as a word.
    if (IsCol)
        Data()[TokenStart() + Off] = static_cast<Byte>(Value);
    else
        ::SetWord(Data(), TokenStart() + Off, static_cast<Word>(Value));
}

void TNameRecord::SetR1(Integer Value)
{
    SetArea(3, Value, false);
}
void TNameRecord::SetR2(Integer Value)
{
    SetArea(5, Value, false);
}
void TNameRecord::SetC1(Integer Value)
{
    SetArea(7, Value, true);
}
void TNameRecord::SetC2(Integer Value)
{
    SetArea(9, Value, true);
}

void TNameRecord::ArrangeTokensInsertRowsAndCols(Integer RowPos, Integer RowCount, Integer RowOffset,
                                                 Integer ColPos, Integer ColCount, Integer ColOffset,
                                                 const TSheetInfo& SheetInfo)
{
    try {
        UXlsTokenArray_ArrangeInsertRowsAndCols(Data(), TokenStart(), TokenStart() + TokenSize(), RowPos,
                                                RowCount, RowOffset, ColPos, ColCount, ColOffset, SheetInfo,
                                                true);
    } catch (const ETokenException& e) {
        XlsError(ErrBadName, {UTF8Encode(FormulaName()), Int64(e.TokenId)});
    }
}

void TNameRecord::ArrangeInsertRowsAndCols(Integer RowPos, Integer RowCount, Integer ColPos, Integer ColCount,
                                           const TSheetInfo& SheetInfo)
{
    ArrangeTokensInsertRowsAndCols(RowPos, RowCount, 0, ColPos, ColCount, 0, SheetInfo);
}

// Shifts the sheet word at 8 by SheetCount when the name's sheet is at or after SheetPos; a
// negative count is a delete.
void TNameRecord::ArrangeInsertSheets(Integer SheetPos, Integer SheetCount)
{
    // Sheets deleted only lower the number: a damaged file's name local to a sheet past the list
    // moves down with the others rather than failing a delete halfway.
    if (RangeSheet() >= SheetPos)
        IncWord(Data(), 8, SheetCount, SheetCount < 0 ? 0xFFFF : 65001);
}

void TNameRecord::ArrangeCopySheet(const TSheetInfo& SheetInfo)
{
    try {
        // After its tokens are moved, the copy is made local to InsSheet, stored one-based in the
        // word at 8.
        UXlsTokenArray_ArrangeInsertSheets(Data(), TokenStart(), TokenStart() + TokenSize(), SheetInfo);
    } catch (const ETokenException& e) {
        XlsError(ErrBadName, {UTF8Encode(FormulaName()), Int64(e.TokenId)});
    }
    ::SetWord(Data(), 8, static_cast<Word>(SheetInfo.InsSheet + 1));
}

// ---- TShrFmlaRecord --------------------------------------------------------------------------

TShrFmlaRecord::TShrFmlaRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // The token length word at offset 8 must fit in the body after the 10-byte header.
    if (DataSize() < 10 || 10 + GetWord(Data(), 8) > DataSize())
        Invalid(aId);
}

std::unique_ptr<TBaseRecord> TShrFmlaRecord::DoCopyTo() const
{
    auto copy = std::make_unique<TShrFmlaRecord>(FId, FData);
    CopyContinueTo(*copy);
    // AnchorKey goes with the copy, so the copy sorts and is found like the original.
    copy->AnchorKey = AnchorKey;
    return copy;
}

// ---- Lists -----------------------------------------------------------------------------------

TNameRecord* TNameRecordList::Items(Integer Index) const
{
    // Items that are not names come back null, and the loops here skip them.
    return dynamic_cast<TNameRecord*>(TBaseRecordList::Items(Index));
}

void TNameRecordList::ArrangeInsertRowsAndCols(Integer aRowPos, Integer aRowCount, Integer aColPos,
                                               Integer aColCount, const TSheetInfo& SheetInfo)
{
    for (Integer i = 0; i < Count(); ++i)
        if (TNameRecord* n = Items(i))
            n->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

void TNameRecordList::DeleteSheets(Integer FirstSheet, Integer SheetCount)
{
    // Walks backwards so that Delete(i) does not shift entries still to be visited. Names local to
    // a deleted sheet go; the others are renumbered, so deleting 2 sheets from FirstSheet 2 lowers
    // a name on sheet 5 by 2.
    for (Integer i = Count() - 1; i >= 0; --i) {
        TNameRecord* n = Items(i);
        if (!n)
            continue;
        const Integer sheet = n->RangeSheet();
        if (sheet >= FirstSheet && sheet < FirstSheet + SheetCount) {
            Delete(i);
        } else {
            n->ArrangeInsertSheets(FirstSheet, -SheetCount);
        }
    }
}

void TNameRecordList::InsertSheets(Integer CopyFrom, Integer BeforeSheet, Integer SheetCount,
                                   const TSheetInfo& SheetInfo)
{
    TSheetInfo info = SheetInfo;
    // Only names present before the insert are walked; copies are appended after them.
    const Integer existing = Count();
    // A workbook name that refers to the source is copied as the copy's own name, unless the
    // source has its own name of that text: the copy would have two names of one text.
    std::set<WideString> ownTexts;
    // Texts are compared upper-cased, so Total and TOTAL count as one text.
    for (Integer i = 0; i < existing; ++i)
        if (const TNameRecord* n = Items(i); n && CopyFrom >= 0 && n->RangeSheet() == CopyFrom)
            ownTexts.insert(WideUpperCase98(n->Name()));
    for (Integer i = 0; i < existing; ++i) {
        TNameRecord* n = Items(i);
        if (!n)
            continue;
        const bool own = CopyFrom >= 0 && n->RangeSheet() == CopyFrom;
        // A blank sheet (no source) takes no name along, whatever sheet a name refers to.
        const bool global = CopyFrom >= 0 && n->RangeSheet() == -1 &&
                            n->RefersToSheet(SheetInfo.GetSheet) == SheetInfo.FormulaSheet &&
                            !ownTexts.count(WideUpperCase98(n->Name()));
        if (own || global) {
            // One copy is made for each inserted sheet, local to BeforeSheet + k.
            for (Integer k = 0; k < SheetCount; ++k) {
                std::unique_ptr<TBaseRecord> copy = n->CopyTo();
                info.InsSheet = BeforeSheet + k;
                static_cast<TNameRecord*>(copy.get())->ArrangeCopySheet(info);
                Add(std::move(copy));
            }
        }
        // Each original is renumbered only after its copies were made, so the copies are built
        // from the old numbering.
        n->ArrangeInsertSheets(BeforeSheet, SheetCount);
    }
    // A copied name that uses another name of the sheet uses that one's copy, which may have been
    // made after it: a second walk once every copy is there (and every original has its sheet's
    // new place, the source's among them).
    info.Names = this;
    for (Integer i = existing; i < Count(); ++i)
        if (TNameRecord* n = Items(i)) {
            // Each copy is arranged against its own sheet.
            info.InsSheet = n->RangeSheet();
            try {
                UXlsTokenArray_ArrangeInsertSheets(n->Data(), n->TokenStart(),
                                                   n->TokenStart() + n->TokenSize(), info);
            } catch (const ETokenException& e) {
                XlsError(ErrBadName, {UTF8Encode(n->FormulaName()), Int64(e.TokenId)});
            }
        }
}

TShrFmlaRecord* TShrFmlaRecordList::Items(Integer Index) const
{
    return dynamic_cast<TShrFmlaRecord*>(TBaseRecordList::Items(Index));
}

void TShrFmlaRecordList::Sort()
{
    // The stable sort keeps records with equal keys in their order; an entry that is not a shared
    // formula sorts as key 0.
    std::stable_sort(FList.begin(), FList.end(), [](const auto& a, const auto& b) {
        const auto* x = dynamic_cast<const TShrFmlaRecord*>(a.get());
        const auto* y = dynamic_cast<const TShrFmlaRecord*>(b.get());
        return (x ? x->AnchorKey : 0) < (y ? y->AnchorKey : 0);
    });
    FSorted = true;
}

bool TShrFmlaRecordList::Find(LongWord aKey, Integer& Index)
{
    // The list is sorted on the first search, not when records are added.
    if (!FSorted)
        Sort();
    Integer lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const Integer mid = (lo + hi) / 2;
        const TShrFmlaRecord* r = Items(mid);
        const LongWord key = r ? r->AnchorKey : 0;
        if (key == aKey) {
            Index = mid;
            return true;
        }
        if (key < aKey)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // On a miss, Index is where aKey would be inserted: searching keys 10, 20, 30 for 25 gives 2.
    Index = lo;
    return false;
}

// ---- Factory ---------------------------------------------------------------------------------

namespace {
// Each creator builds the class for its record id from the body.
template <class T> std::unique_ptr<TBaseRecord> MakeRec(Word Id, TRecordBody Data)
{
    return std::make_unique<T>(Id, std::move(Data));
}
} // namespace

TXlsRecordCreator FormulaRecordCreator(Word Id)
{
    switch (Id) {
    case xlr_FORMULA:
        return MakeRec<TFormulaRecord>;
    case xlr_NAME:
        return MakeRec<TNameRecord>;
    case xlr_SHRFMLA:
        return MakeRec<TShrFmlaRecord>;
    case xlr_TABLE:
        return MakeRec<TTableRecord>;
    case xlr_ARRAY:
        return MakeRec<TArrayRecord>;
    case xlr_SUPBOOK:
        return MakeRec<TSupBookRecord>;
    case xlr_EXTERNNAME:
    case xlr_EXTERNNAME2:
        return MakeRec<TExternNameRecord>;
    case xlr_EXTERNSHEET:
        return MakeRec<TExternSheetRecord>;
    default:
        // Ids outside this set get no creator.
        return nullptr;
    }
}
