/*
 * Gives typed, in-place access to the settings records that the record factory builds by id. Each
 * constructor taking loaded data first calls RequireSize with the bytes its accessors read, so
 * later getters and setters can use fixed offsets without checking again. A few records change
 * their data on the way out: WINDOW1 and DEFCOLWIDTH adjust values inside SaveToStream, and ROW
 * clamps its columns only for the time SaveRangeToStream writes it.
 */
#include "RudUvud/xlsadapter/SettingRecords.h"

#include "platform/rtl/Guards.h"

#include <algorithm>
#include <cmath>

using namespace zivXlsMessages;

namespace {
// Raises ErrWrongExcelRecord with the id when the data is shorter than Min; data of exactly Min
// bytes or longer passes.
void RequireSize(Word Id, Integer Size, Integer Min)
{
    if (Size < Min)
        XlsError(ErrWrongExcelRecord, {static_cast<Int64>(Id)});
}
} // namespace

// ---- ROW ------------------------------------------------------------------------------------

TRowRecord::TRowRecord(Word aId, TRecordBody aData) : TBaseRowColRecord(aId, std::move(aData))
{
    // Each row built from data has the word at offset 8 zeroed, whether it was loaded or copied.
    RequireSize(aId, DataSize(), 16);
    ::SetWord(Data(), 8, 0);
}

TRowRecord::TRowRecord(Word aRow) : TBaseRowColRecord(0x0208, TRecordBody(16))
{
    DefaultData(aRow, Data().get());
}

void TRowRecord::DefaultData(Word aRow, Byte* Out)
{
    // Zeroing all 16 bytes first leaves the column words at 2 and 4 and the words at 8 and 10 at
    // 0.
    std::fill(Out, Out + 16, Byte(0));
    ::SetWord(Out, 0, aRow);
    ::SetWord(Out, HeightAt, 255);
    ::SetWord(Out, OptionsAt, 0x0100);
    ::SetWord(Out, XFAt, 15);
}

Word TRowRecord::GetXF() const
{
    // With options 0x0180 and XF word 0x3017, bit 0x80 is set, so the result is 0x3017 & 0x0FFF =
    // 23. With options 0x0100 the result is 15, whatever the XF word holds.
    return XFOf(GetOptions(), GetWord(Data(), XFAt));
}

void TRowRecord::SetXF(Word XF)
{
    // The formatted bit is set so that GetXF reads the word back. The XF word is stored whole, and
    // GetXF masks it to 12 bits when it reads it.
    SetOptions(GetOptions() | FormattedBit | 0x100);
    ::SetWord(Data(), XFAt, XF);
}

void TRowRecord::SaveRangeToStream(TOle2File& DataStream, Integer FirstCol, Integer LastCol)
{
    const Word minCol = GetMinCol(), maxCol = GetMaxCol();
    // The row keeps its own columns once the range is written.
    TScopeExit Restore([this, minCol, maxCol] {
        SetMinCol(minCol);
        SetMaxCol(maxCol);
    });
    if (minCol < FirstCol)
        SetMinCol(static_cast<Word>(FirstCol));
    // MaxCol lies one past the last column, so it is compared with LastCol + 1. With columns 0..20
    // and a range of 5..9, the record is written with 5 and 10, and the scope exit then puts back
    // 0 and 20.
    if (maxCol > LastCol + 1)
        SetMaxCol(static_cast<Word>(LastCol + 1));
    SaveToStream(DataStream);
}

// ---- DIMENSIONS, STRING ------------------------------------------------------------------------

TDimensionsRecord::TDimensionsRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 14);
}

TDimensionsRec TDimensionsRecord::Dim() const
{
    // Two 32-bit rows at offsets 0 and 4 and three words at 8, 10 and 12 make up the 14 bytes the
    // constructor requires.
    return {GetLongWord(Data(), 0), GetLongWord(Data(), 4), GetWord(Data(), 8), GetWord(Data(), 10),
            GetWord(Data(), 12)};
}

void TDimensionsRecord::SetDim(const TDimensionsRec& D)
{
    ::SetLongWord(Data(), 0, D.FirstRow);
    ::SetLongWord(Data(), 4, D.LastRow);
    ::SetWord(Data(), 8, D.FirstCol);
    ::SetWord(Data(), 10, D.LastCol);
    ::SetWord(Data(), 12, D.Extra);
}

TStringRecord::TStringRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 3);
}

WideString TStringRecord::Value() const
{
    const TBaseRecord* r = this;
    Integer pos = 0;
    return TExcelString(2, r, pos).GetValue();
}

// ---- Windows and zoom ---------------------------------------------------------------------------

TWindow1Record::TWindow1Record(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 18);
}

void TWindow1Record::SetActiveSheet(Word Value)
{
    ::SetWord(Data(), 10, Value);
    ::SetWord(Data(), 12, 0);
    ::SetWord(Data(), 14, 1);
}

void TWindow1Record::SaveToStream(TOle2File& Workbook)
{
    if (GetWord(Data(), 4) == 0)
        ::SetWord(Data(), 4, 1);
    if (GetWord(Data(), 6) == 0)
        ::SetWord(Data(), 6, 1);
    TBaseRecord::SaveToStream(Workbook);
}

TWindow2Record::TWindow2Record(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 10);
}

std::unique_ptr<TBaseRecord> TWindow2Record::DoCopyTo() const
{
    auto copy = TBaseRecord::DoCopyTo();
    // The copy is made through the base class first and only then unselected. SetSelected works on
    // the mask 0x600, while GetSelected reads only 0x200.
    static_cast<TWindow2Record&>(*copy).SetSelected(false);
    return copy;
}

void TWindow2Record::SetBit(Word Bit, bool Value)
{
    ::SetWord(Data(), 0, Value ? (Options() | Bit) : (Options() & ~Bit));
}

void TWindow2Record::SetSelected(bool Value)
{
    SetBit(0x600, Value);
}

Integer TWindow2Record::GetSheetZoom() const
{
    // The 10-byte chart sheet form ends before offset 12, so it has no zoom word.
    return DataSize() >= 14 ? GetWord(Data(), 12) : 0;
}

void TWindow2Record::SetSheetZoom(Integer Value)
{
    if (DataSize() < 14)
        return;
    ::SetWord(Data(), 12, static_cast<Word>(std::clamp(Value, 10, 400)));
}

TSCLRecord::TSCLRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 4);
}

TSCLRecord::TSCLRecord(Integer aZoom) : TBaseRecord(0x00A0, ByteArray(4, 0))
{
    SetZoom(aZoom);
}

Integer TSCLRecord::GetZoom() const
{
    Word den = GetWord(Data(), 2);
    // A zero denominator would divide by zero, so it reads as 100 percent.
    if (den == 0)
        return 100;
    // A numerator of 3 over 4 gives 75. A numerator of 1 over 8 gives 12.5, which nearbyint in the
    // default rounding mode turns into 12.
    return static_cast<Integer>(std::nearbyint(GetWord(Data(), 0) * 100.0 / den));
}

// The zoom is always stored over a denominator of 100. A value of 150 becomes 150/100, and a value
// of 5 is clamped to 10/100.
void TSCLRecord::SetZoom(Integer Value)
{
    ::SetWord(Data(), 0, static_cast<Word>(std::clamp(Value, 10, 400)));
    ::SetWord(Data(), 2, 100);
}

// ---- Widths and heights ------------------------------------------------------------------------

TDefColWidthRecord::TDefColWidthRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 2);
}

void TDefColWidthRecord::SaveToStream(TOle2File& Workbook)
{
    if (Width() >= 256)
        SetWidth(255);
    TBaseRecord::SaveToStream(Workbook);
}

TStandardWidthRecord::TStandardWidthRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 2);
}

TDefRowHeightRecord::TDefRowHeightRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 4);
}

// ---- Header and footer ----------------------------------------------------------------------------

TPageHeaderFooterRecord::TPageHeaderFooterRecord(Word aId, TRecordBody aData)
    : TBaseRecord(aId, std::move(aData))
{
    // No data means no text; any data must hold a whole string.
    if (DataSize() > 0) {
        // TExcelString uses r and pos as a cursor. If r no longer points at this record
        // afterwards, the string ran past this record's own data, and the record is refused.
        const TBaseRecord* r = this;
        Integer pos = 0;
        TExcelString s(2, r, pos);
        if (r != this)
            XlsError(ErrWrongExcelRecord, {static_cast<Int64>(aId)});
    }
}

WideString TPageHeaderFooterRecord::GetText() const
{
    if (DataSize() == 0)
        return WideString();
    const TBaseRecord* r = this;
    Integer pos = 0;
    return TExcelString(2, r, pos).GetValue();
}

void TPageHeaderFooterRecord::SetText(const WideString& Text)
{
    // The whole body is replaced by the saved string, so the data size follows the length of the
    // text.
    ByteArray d;
    TExcelString(2, Text).SaveToBytes(d);
    SetData(std::move(d));
}

TWordRecord::TWordRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 2);
}

// ---- Margins, page setup, printer data ---------------------------------------------------------

TMarginRecord::TMarginRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 8);
}

void TMarginRecord::SetValue(double Value)
{
    // The constructor accepts 8 or more bytes, but writing needs exactly 8.
    if (DataSize() != 8)
        XlsError(ErrMarginRecord);
    ::SetDouble(Data(), 0, Value);
}

TSetupRecord::TSetupRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 34);
}

// Clearing options bit 4 marks the printer fields as valid, so the value just written is read back
// instead of the defaults. For example, options 0x0044 become 0x0040.
void TSetupRecord::SetValid(Integer Pos, Word V)
{
    ::SetWord(Data(), 10, GetWord(Data(), 10) & ~4);
    ::SetWord(Data(), Pos, V);
}

TSetupRec TSetupRecord::GetValue() const
{
    const Byte* d = Data();
    return {GetWord(d, 0),  GetWord(d, 2),  GetWord(d, 4),    GetWord(d, 6),    GetWord(d, 8), GetWord(d, 10),
            GetWord(d, 12), GetWord(d, 14), GetDouble(d, 16), GetDouble(d, 24), GetWord(d, 32)};
}

void TSetupRecord::SetValue(const TSetupRec& V)
{
    // The constructor accepts longer data, but writing the whole structure needs exactly 34 bytes.
    if (DataSize() != 34)
        XlsError(ErrSetupRecord);
    Byte* d = Data();
    ::SetWord(d, 0, V.PaperSize);
    ::SetWord(d, 2, V.Scale);
    ::SetWord(d, 4, V.PageStart);
    ::SetWord(d, 6, V.FitWidth);
    ::SetWord(d, 8, V.FitHeight);
    ::SetWord(d, 10, V.GrBit);
    ::SetWord(d, 12, V.Resolution);
    ::SetWord(d, 14, V.VResolution);
    ::SetDouble(d, 16, V.HeaderMargin);
    ::SetDouble(d, 24, V.FooterMargin);
    ::SetWord(d, 32, V.Copies);
}

TPlsRecord::TPlsRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    RequireSize(aId, DataSize(), 2);
}

TPlsRecord::TPlsRecord(const TPrinterDriverSettings& Settings) : TBaseRecord(0x004D, ByteArray(2, 0))
{
    SetPrinterDriverSettings(Settings);
}

TPrinterDriverSettings TPlsRecord::GetPrinterDriverSettings() const
{
    TPrinterDriverSettings s;
    s.Environment = GetWord(Data(), 0);
    // DriverData holds everything after the environment word; a body of 2 bytes gives empty driver
    // data.
    s.DriverData.assign(Data() + 2, Data() + DataSize());
    return s;
}

void TPlsRecord::SetPrinterDriverSettings(const TPrinterDriverSettings& Settings)
{
    // The environment word plus the driver data must fit in a record body of at most 0xFFFF bytes.
    if (Settings.DriverData.size() + 2 > 0xFFFF)
        XlsError(ErrTooManyEntries, {static_cast<Int64>(Settings.DriverData.size() + 2), Int64(0xFFFF)});
    // The body is reallocated only when its length changes; otherwise it is overwritten in place.
    if (Settings.DriverData.size() + 2 != DataSize())
        SetData(ByteArray(Settings.DriverData.size() + 2, 0));
    ::SetWord(Data(), 0, Settings.Environment);
    std::copy(Settings.DriverData.begin(), Settings.DriverData.end(), Data() + 2);
}
