/*
 * Maps the adapter's 1-based rows and columns onto the workbook's 0-based cell store and global
 * lists. Reads go through Cells() and return empty or default values when there is no cell store.
 * Writes go through WrittenCells(), and the value writes and SetCellFormula then report the
 * 0-based cell to CellsChanged. The Data accessors take their column as an offset from
 * FFirstColumn, which SetBounds sets from a defined name, while the Value accessors take sheet
 * columns. SetCellString parses typed text into a number, boolean, date or string and picks a
 * number format for it. WriteCell then stores the value, adding that format to the XF list.
 */
#include "RudUvud/xlsadapter/XlsFile.h"

#include "RudUvud/xlsadapter/XlsCellValues.h"
#include "RudUvud/xlsadapter/XlsFileArgs.h"
#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsMessages.h"
#include "RudUvud/xlsadapter/XlsWorkbook.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cctype>

// The xls file's cells: values, formulas, formats, enumeration, typed text, and the workbook's
// palette, font and format lists.

// ---- Values and formulas -----------------------------------------------------------------------

TXlsVariant TXLSFile::GetCellValue(Integer Row, Integer Col)
{
    TXlsVariant V;
    // Without a cell store V stays default-built. Otherwise the 1-based row and column are passed
    // on as 0-based.
    if (auto C = Cells())
        C->GetVariant(Row - 1, Col - 1, V);
    return V;
}

// Col is a sheet column from 1, and subtracting FFirstColumn + 1 gives the offset that
// AssignCellDataX2 adds FFirstColumn back to. With FFirstColumn 2 and Col 3, the offset is 3 - 2 -
// 1 = 0, and column 2 + 0 = 2 is written, which is the 0-based form of column 3.
void TXLSFile::SetCellValue(Integer Row, Integer Col, const TXlsVariant& Value)
{
    AssignCellData(Row, Col - FFirstColumn - 1, Value);
}

// Uses the same column conversion as SetCellValue, so Col is a sheet column from 1.
TXlsCellValue TXLSFile::GetCellValueX(Integer Row, Integer Col)
{
    return GetCellDataX(Row, Col - FFirstColumn - 1);
}

void TXLSFile::SetCellValueX(Integer Row, Integer Col, const TXlsCellValue& Value)
{
    AssignCellDataX(Row, Col - FFirstColumn - 1, Value);
}

TXlsVariant TXLSFile::GetCellData(Integer Row, Integer Col)
{
    return GetCellDataX(Row, Col).CellValue;
}

TXlsCellValue TXLSFile::GetCellDataX(Integer Row, Integer Col)
{
    TXlsCellValue V;
    // The runs are fetched and then dropped; only the value is returned.
    TRTFRunList Runs;
    GetCellDataX2(Row, Col, V, Runs);
    return V;
}

// Row counts from 1, but Col is an offset from FFirstColumn counting from 0, so Col 0 reads the
// first column of the bounds. Value and Runs are reset first, so without a cell store both come
// back empty. Run starts are left as the workbook counts them, from 0.
void TXLSFile::GetCellDataX2(Integer Row, Integer Col, TXlsCellValue& Value, TRTFRunList& Runs)
{
    Value = TXlsCellValue();
    Runs.clear();
    if (auto C = Cells())
        C->GetValueX2(Row - 1, FFirstColumn + Col, Value, Runs);
}

// Wraps the bare variant in a cell value whose other fields stay default, with no text runs.
void TXLSFile::AssignCellData(Integer Row, Integer Col, const TXlsVariant& Value)
{
    TXlsCellValue V;
    V.CellValue = Value;
    AssignCellDataX2(Row, Col, V, TRTFRunList());
}

void TXLSFile::AssignCellDataX(Integer Row, Integer Col, const TXlsCellValue& Value)
{
    AssignCellDataX2(Row, Col, Value, TRTFRunList());
}

// Col is taken as in GetCellDataX2. Nothing is written when WrittenCells() gives null. After a
// write, CellsChanged gets the same 0-based row and column.
void TXLSFile::AssignCellDataX2(Integer Row, Integer Col, const TXlsCellValue& Value, const TRTFRunList& Runs)
{
    auto C = WrittenCells();
    if (!C)
        return;
    C->SetValueX2(Row - 1, FFirstColumn + Col, Value, Runs, Is1904());
    CellsChanged(Row - 1, FFirstColumn + Col);
}

void TXLSFile::AssignBlockData(Integer Row, Integer Col, const TXlsVariant& Value)
{
    AssignCellData(Row, Col, Value);
}

// No block is staged here, since AssignBlockData already wrote each cell at once, so preparing and
// pasting have nothing to do.
void TXLSFile::PrepareBlockData(Integer, Integer, Integer, Integer) {}

void TXLSFile::PasteBlockData() {}

// Takes sheet columns from 1, not offsets from FFirstColumn. Run starts come back counting from 1,
// so a run the workbook starts at character 0 is reported at 1.
void TXLSFile::GetCellValueX2(Integer Row, Integer Col, TXlsCellValue& Value, TRTFRunList& Runs)
{
    Value = TXlsCellValue();
    Runs.clear();
    auto C = Cells();
    if (!C)
        return;
    C->GetValueX2(Row - 1, Col - 1, Value, Runs);
    for (TRTFRun& R : Runs)
        ++R.StartChar;
}

void TXLSFile::AssignCellValueX2(Integer Row, Integer Col, const TXlsCellValue& Value,
                                 const TRTFRunList& Runs)
{
    auto C = WrittenCells();
    if (!C)
        return;
    // Run starts count from 1 here, from 0 in the workbook.
    TRTFRunList R = Runs;
    // A start of 0 stays 0 instead of going below zero in the Word field.
    for (TRTFRun& Run : R)
        Run.StartChar = static_cast<Word>(Run.StartChar > 0 ? Run.StartChar - 1 : 0);
    C->SetValueX2(Row - 1, Col - 1, Value, R, Is1904());
    CellsChanged(Row - 1, Col - 1);
}

WideString TXLSFile::GetCellFormula(Integer Row, Integer Col)
{
    auto C = Cells();
    // Returns an empty string when there is no cell store.
    return C ? C->GetFormula(Row - 1, Col - 1) : WideString();
}

void TXLSFile::SetCellFormula(Integer Row, Integer Col, const WideString& Formula)
{
    auto C = WrittenCells();
    if (!C)
        return;
    C->SetFormula(Row - 1, Col - 1, Formula);
    CellsChanged(Row - 1, Col - 1);
}

void TXLSFile::SetCellFormulaX(Integer Row, Integer Col, const WideString& Formula, const TXlsVariant& Value)
{
    if (auto C = WrittenCells())
        C->AssignFormulaX(Row - 1, Col - 1, Formula, Value, Is1904());
}

// Returns -1 when there is no cell store; otherwise it returns the XF index stored for the cell.
Integer TXLSFile::GetCellFormat(Integer Row, Integer Col)
{
    auto C = Cells();
    return C ? C->GetValue(Row - 1, Col - 1).XFIndex : -1;
}

void TXLSFile::SetCellFormat(Integer Row, Integer Col, Integer XF)
{
    // Row, column and XF are each checked here, with the same message CheckRow and CheckCol give,
    // before any cell is touched. The XF is checked against the list's current size, so with 20
    // XFs, XF 20 is refused with the range 0-19.
    if (Row < 1 || Row > 65536)
        XlsError(zivXlsMessages::ErrXlsIndexOutBounds,
                 {Int64(Row), AnsiString("Row"), Int64(1), Int64(65536)});
    if (Col < 1 || Col > 256)
        XlsError(zivXlsMessages::ErrXlsIndexOutBounds,
                 {Int64(Col), AnsiString("Column"), Int64(1), Int64(256)});
    if (const Integer Count = Book().Globals().XFList().Count(); XF < 0 || XF >= Count)
        XlsError(zivXlsMessages::ErrXlsIndexOutBounds,
                 {Int64(XF), AnsiString("XF"), Int64(0), Int64(Count - 1)});
    if (auto C = WrittenCells())
        C->SetFormat(Row - 1, Col - 1, XF);
}

// ---- Enumeration -------------------------------------------------------------------------------

Integer TXLSFile::CellCount(Integer Row)
{
    // Returns the width of the current bounds, FLastColumn - FFirstColumn + 1, for any row within
    // the cell list, whatever that row holds. Bounds 0 to 4 give 5. It returns 0 past the list or
    // without a worksheet.
    TWorkSheet* WS = WorkSheet();
    if (!WS || Row < 1 || Row > WS->Cells().CellList().Count())
        return 0;
    return FLastColumn - FFirstColumn + 1;
}

// Returns the number of entries in the row list, or 0 without a worksheet.
Integer TXLSFile::MaxRow()
{
    TWorkSheet* WS = WorkSheet();
    return WS ? WS->Cells().RowList().Count() : 0;
}

Integer TXLSFile::MaxCol()
{
    TWorkSheet* WS = WorkSheet();
    if (!WS)
        return 0;
    const TRowRecordList& Rows = WS->Cells().RowList();
    // The widest row wins, and an empty row list gives 0.
    Integer Result = 0;
    for (Integer i = 0; i < Rows.Count(); ++i)
        Result = std::max<Integer>(Result, Rows.GetMaxCol(i)); // 0 for a row without a record
    return Result;
}

// A row counts as empty without a worksheet, below 1, beyond the cell list, or when the row list
// holds no record for it.
bool TXLSFile::IsEmptyRow(Integer Row)
{
    TWorkSheet* WS = WorkSheet();
    if (!WS || Row < 1)
        return true;
    TCells& C = WS->Cells();
    return !(Row <= C.CellList().Count() && C.RowList().HasRow(Row - 1));
}

// Counts the cells row Row holds in sorted order. The positions ColByIndex accepts run from 1 to
// this count.
Integer TXLSFile::ColIndexCount(Integer Row)
{
    TWorkSheet* WS = WorkSheet();
    if (!WS || Row < 1)
        return 0;
    return WS->Cells().CellList().SortedCellCount(Row - 1);
}

// Turns a 1-based position among the row's sorted cells into a 1-based sheet column. It returns 0
// when the position is outside 1..ColIndexCount.
Integer TXLSFile::ColByIndex(Integer Row, Integer ColIndex)
{
    TWorkSheet* WS = WorkSheet();
    if (!WS || Row < 1)
        return 0;
    TCellList& L = WS->Cells().CellList();
    if (ColIndex < 1 || ColIndex > L.SortedCellCount(Row - 1))
        return 0;
    return L.ColumnAt(Row - 1, ColIndex - 1) + 1;
}

Integer TXLSFile::ColIndex(Integer Row, Integer Col)
{
    TWorkSheet* WS = WorkSheet();
    if (!WS || Row < 1)
        return 0;
    TCellList& L = WS->Cells().CellList();
    if (L.SortedCellCount(Row - 1) == 0)
        return 0;
    // The result is whatever FindColumn leaves in Index, plus 1, whether or not the column was
    // found.
    Integer Index = 0;
    L.FindColumn(Row - 1, Col, Index);
    return Index + 1;
}

void TXLSFile::SetBounds(const WideString& RangeName)
{
    // A name by the text GetRangeName gives: a built-in one by its Excel_BuiltIn_ text, before a
    // user's name spelled the same.
    TNameRecordList& Names = Book().Globals().Names();
    // The first match in the built-in pass wins. With no match, FFirstColumn and FLastColumn keep
    // what they held. Only the columns are taken from the name, not its rows.
    for (const bool BuiltIn : {true, false})
        for (Integer i = 0; i < Names.Count(); ++i) {
            const TNameRecord* N = Names.Items(i);
            if (N && N->IsBuiltIn() == BuiltIn && WideSameText(N->FormulaName(), RangeName)) {
                FFirstColumn = N->GetC1();
                FLastColumn = N->GetC2();
                return;
            }
        }
}

Integer TXLSFile::GetFirstColumn()
{
    // FFirstColumn is stored from 0, and callers see it from 1.
    return FFirstColumn + 1;
}

// ---- Marked rows -------------------------------------------------------------------------------

void TXLSFile::DeleteMarkedRows(const WideString& Mark)
{
    TWorkSheet* WS = WrittenWorkSheet();
    if (!WS)
        return;
    // This is set whenever a writable worksheet exists, even when no row matches Mark.
    FInvalidateFormulas = true;
    // Walks up from the last row, so a deletion only shifts rows already visited. Walking down
    // would skip the row after each deleted one.
    for (Integer Row = WS->Cells().CellList().Count(); Row >= 1; --Row) {
        try {
            // Compares the text of column 1 with Mark, whole and case-sensitive.
            if (VariantToString(GetCellValue(Row, 1)) == Mark)
                DeleteRows(Row, 1);
        } catch (const Exception&) {
            // One row that cannot go does not stop the others.
        }
    }
}

void TXLSFile::MakePageBreaks(const WideString& Mark)
{
    TWorkSheet* WS = WrittenWorkSheet();
    if (!WS)
        return;
    // Walks bottom-up like DeleteMarkedRows, but no row is removed. Only the marker in column 1 is
    // cleared, and a horizontal page break is inserted at the row's 0-based index.
    for (Integer Row = WS->Cells().CellList().Count(); Row >= 1; --Row) {
        try {
            if (VariantToString(GetCellValue(Row, 1)) == Mark) {
                auto C = WrittenCells();
                TXlsCellValue Empty;
                C->SetValueX2(Row - 1, 0, Empty, TRTFRunList(), Is1904());
                CellsChanged(Row - 1, 0);
                WS->InsertHPageBreak(Row - 1);
            }
        } catch (const Exception&) {
        }
    }
}

// ---- Palette, fonts and formats ----------------------------------------------------------------

TColor TXLSFile::GetColorPalette(TColorPaletteRange Index)
{
    // Palette indexes count from 1 for callers and from 0 in the workbook.
    return static_cast<TColor>(Book().Globals().GetColorPalette(Index - 1));
}

void TXLSFile::SetColorPalette(TColorPaletteRange Index, TColor Value)
{
    Book().Globals().SetColorPalette(Index - 1, static_cast<LongWord>(Value));
}

BooleanArray TXLSFile::GetUsedPaletteColors()
{
    TWorkbookGlobals& G = Book().Globals();
    // Holds 57 flags, one per palette slot GetUsedColors is asked about. All stay false until
    // GetUsedColors marks one from the XF and font lists.
    BooleanArray Used(57, false);
    G.XFList().GetUsedColors(57, G.FontList(), Used);
    return Used;
}

namespace {
// The list position of a font index of the interface: 4 reads font 0, indexes above 4 skip it,
// anything outside the list is font 0.
Integer FontPosition(Integer Index, Integer Count)
{
    // With 10 fonts, index 3 reads position 3, index 4 reads 0 and index 6 reads 5. Index 11
    // (position 10) and index -1 both fall back to 0.
    Integer P = Index == 4 ? 0 : Index > 4 ? Index - 1 : Index;
    return P < 0 || P >= Count ? 0 : P;
}
} // namespace

Integer TXLSFile::FontListCount()
{
    // The count is one more than the stored fonts because of the extra interface index 4, which
    // reads font 0. So 10 fonts give indexes 0 to 10.
    return Book().Globals().FontList().Count() + 1;
}

TVovFont TXLSFile::GetFontList(Integer Index)
{
    TFontRecordList& Fonts = Book().Globals().FontList();
    // An empty list has no font 0 to fall back on, so a default font is returned.
    if (Fonts.Count() == 0)
        return TVovFont();
    return Fonts.Items(FontPosition(Index, Fonts.Count()))->VovFont();
}

void TXLSFile::SetFontList(Integer Index, const TVovFont& Value)
{
    TFontRecordList& Fonts = Book().Globals().FontList();
    // An index past the list would replace font 0.
    CheckArg(Index, "FontIndex", 0, Fonts.Count());
    // Index 4 is only an alias of font 0 and is never written. With no fonts there is no position
    // to write to.
    if (Index == 4 || Fonts.Count() == 0)
        return;
    Fonts.SetItems(FontPosition(Index, Fonts.Count()), std::make_unique<TFontRecord>(Value));
}

Integer TXLSFile::AddFont(const TVovFont& Font)
{
    return Book().Globals().FontList().AddFont(Font);
}

Integer TXLSFile::FormatListCount()
{
    return Book().Globals().XFList().Count();
}

TVovFormat TXLSFile::GetFormatList(Integer Index)
{
    TWorkbookGlobals& G = Book().Globals();
    TVovFormat Result;
    // An empty XF list gives a default format. An index outside the list, such as the -1
    // GetCellFormat gives without a cell store, reads XF 0.
    if (G.XFList().Count() == 0)
        return Result;
    if (Index < 0 || Index >= G.XFList().Count())
        Index = 0;
    G.XFList().Items(Index)->VovFormat(G.FontList(), G.FormatList(), Result);
    return Result;
}

void TXLSFile::SetFormatList(Integer Index, const TVovFormat& Value)
{
    TWorkbookGlobals& G = Book().Globals();
    // With no XFs, nothing is checked or written.
    if (G.XFList().Count() == 0)
        return;
    // An index past the list would replace XF 0.
    CheckArg(Index, "XF", 0, G.XFList().Count() - 1);
    G.XFList().SetItems(Index, std::make_unique<TXFRecord>(Value, G.FormatList(), G.FontList()));
}

Integer TXLSFile::AddFormat(const TVovFormat& Format)
{
    TWorkbookGlobals& G = Book().Globals();
    auto XF = std::make_unique<TXFRecord>(Format, G.FormatList(), G.FontList());
    Integer Index = 0;
    // An XF equal to an existing one is not added again; the existing index is returned. This way
    // repeated writes with one format do not grow the list.
    if (G.XFList().FindFormat(*XF, Index))
        return Index;
    return G.XFList().Add(std::move(XF));
}

// ---- Typed text --------------------------------------------------------------------------------

namespace {
bool StartsWith(const AnsiString& S, const AnsiString& P)
{
    return !P.empty() && S.size() >= P.size() && S.compare(0, P.size(), P) == 0;
}

bool EndsWith(const AnsiString& S, const AnsiString& P)
{
    return !P.empty() && S.size() >= P.size() && S.compare(S.size() - P.size(), P.size(), P) == 0;
}

// Takes the thousands separators out of T only where they stand in a number such as 1,234,567.
AnsiString RemoveThousands(const AnsiString& T)
{
    // With ',' as ThousandSeparator and '.' as DecimalSeparator, "1,234,567.5" has ',' both 4 and
    // 8 places from the end of "1,234,567", so it becomes "1234567.5". "12,34" has '2' 4 places
    // from the end, so it stays as it is.
    const char Sep = ThousandSeparator;
    const std::size_t D = T.find(DecimalSeparator);
    const AnsiString IntPart = D == AnsiString::npos ? T : T.substr(0, D);
    // A separator after the decimal separator, or one leading the text, means the text is not a
    // grouped number, so T is returned unchanged.
    if (D != AnsiString::npos && T.find(Sep, D + 1) != AnsiString::npos)
        return T;
    if (!T.empty() && T[0] == Sep)
        return T;
    // Every fourth character from the end of the integer part must be a separator, or a '-' where
    // a sign stands before a full group, as in "-123,456".
    for (std::size_t Place = 4; Place <= IntPart.size(); Place += 4) {
        const char C = IntPart[IntPart.size() - Place];
        if (C != Sep && C != '-')
            return T;
    }
    AnsiString Out;
    for (std::size_t i = 0; i < T.size(); ++i)
        if (T[i] != Sep)
            Out += T[i];
    return Out;
}

// The number format of a currency amount after the locale's currency formats.
WideString CurrencyNumberFormat(bool HasDecimals)
{
    const AnsiString C = CurrencyString;
    AnsiString N = "###,###";
    if (HasDecimals)
        N += "." + AnsiString(CurrencyDecimals, '0');
    AnsiString P;
    // CurrencyFormat places the symbol before or after the amount, with a space in case 2 and the
    // default. NegCurrFormat picks the negative section's sign or parentheses; 0 and anything
    // above 15 fall to the bracketed default.
    switch (CurrencyFormat) {
    case 0:
        P = C + N;
        break;
    case 1:
        P = N + C;
        break;
    case 2:
        P = C + "\\ " + N;
        break;
    default:
        P = N + "\\ " + C;
        break;
    }
    AnsiString Neg;
    switch (NegCurrFormat) {
    case 1:
        Neg = ";[Red]-" + C + N;
        break;
    case 2:
        Neg = ";[Red]" + C + "-" + N;
        break;
    case 3:
        Neg = ";[Red]" + C + N + "-";
        break;
    case 4:
        // The "_)" pads the positive section by the width of ')' so it lines up with the bracketed
        // negative.
        Neg = "_);[Red]\\(" + N + C + "\\)";
        break;
    case 5:
        Neg = ";[Red]-" + N + C;
        break;
    case 6:
        Neg = ";[Red]" + N + "-" + C;
        break;
    case 7:
        Neg = ";[Red]" + N + C + "-";
        break;
    case 8:
        Neg = ";[Red]-" + N + "\\ " + C;
        break;
    case 9:
        Neg = ";[Red]-" + C + "\\ " + N;
        break;
    case 10:
        Neg = ";[Red]" + N + "\\ " + C + "-";
        break;
    case 11:
        Neg = ";[Red]" + C + "\\ " + N + "-";
        break;
    case 12:
        Neg = ";[Red]" + C + "\\ -" + N;
        break;
    case 13:
        Neg = ";[Red]" + N + "-\\ " + C;
        break;
    case 14:
        Neg = "_);[Red]\\(" + C + "\\ " + N + "\\)";
        break;
    case 15:
        Neg = "_);[Red]\\(" + N + "\\ " + C + "\\)";
        break;
    default:
        Neg = "_);[Red]\\(" + C + N + "\\)";
        break;
    }
    return AnsiToWide(P + Neg);
}
} // namespace

void TXLSFile::WriteCell(Integer Row, Integer Col, const TXlsVariant& Value, TVovFormat* Format)
{
    // Without a format, the value goes through SetCellValue alone and no XF is added.
    if (!Format) {
        SetCellValue(Row, Col, Value);
        return;
    }
    // The cell is checked before the format goes into the workbook: a refused write adds none.
    auto C = WrittenCells();
    if (!C)
        return;
    C->CheckWritable(Row - 1, Col - 1);
    TXlsCellValue V;
    V.CellValue = Value;
    // AddFormat may return an existing XF equal to Format instead of a new one.
    V.XFIndex = AddFormat(*Format);
    // SetCellValueX converts Col to the same 0-based column CheckWritable was given as Col - 1.
    SetCellValueX(Row, Col, V);
}

void TXLSFile::SetCellString(Integer Row, Integer Col, const WideString& Text, const WideString& DateFormat,
                             const WideString& TimeFormat)
{
    SetCellStringWith(Row, Col, Text, nullptr, DateFormat, TimeFormat);
}

void TXLSFile::SetCellString(Integer Row, Integer Col, const WideString& Text, TVovFormat& Format,
                             const WideString& DateFormat, const WideString& TimeFormat)
{
    SetCellStringWith(Row, Col, Text, &Format, DateFormat, TimeFormat);
}

void TXLSFile::SetCellStringWith(Integer Row, Integer Col, const WideString& Text, TVovFormat* Given,
                                 const WideString& DateFormat, const WideString& TimeFormat)
{
    // Parsing works on the trimmed text; only the final string case stores Text as given.
    const WideString S = Trim(Text);
    AnsiString T = WideToAnsi(S);

    // Marks: an exponent form is only noted; then a percentage or else a currency amount.
    AnsiString Lower = T;
    for (char& C : Lower)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    // This is noted for an 'e' anywhere after the first character, as in "1.5e3". It only matters
    // if the text then parses as a number.
    const std::size_t E = Lower.find('e');
    const bool IsExp = E != AnsiString::npos && E > 0;
    bool IsPercent = false, IsCurrency = false;
    // A lone "%" is taken by this branch and leaves T empty, so it is not read as a number.
    if (!T.empty() && T[0] == '%') {
        IsPercent = true;
        T.erase(0, 1);
    } else if (T.size() > 1 && T.back() == '%') {
        IsPercent = true;
        T.pop_back();
    } else if (StartsWith(T, CurrencyString)) {
        // An empty currency string marks nothing (a locale without one would make every number
        // a currency amount).
        IsCurrency = true;
        T.erase(0, CurrencyString.size());
    } else if (EndsWith(T, CurrencyString)) {
        IsCurrency = true;
        T.erase(T.size() - CurrencyString.size());
    }
    // Thousands separators are removed only after the marks are stripped, so with CurrencyString
    // "$", "$1,234" becomes "1234".
    T = RemoveThousands(T);

    Extended Number = 0;
    // A text that parses as a number is never tried as a boolean or a date.
    if (!T.empty() && TryStrToFloat(T, Number)) {
        // "12.5%" stores 0.125 with format "0.00%", and "50%" stores 0.5 with "0%".
        if (IsPercent)
            Number /= 100;
        // Starts from the given format or the cell's current one, so only its number format
        // changes. A plain number keeps the base number format.
        TVovFormat Fmt = Given ? *Given : GetFormatList(GetCellFormat(Row, Col));
        const std::size_t Dec = T.find(DecimalSeparator);
        // A decimal separator at position 0, as in ".5%", does not count as decimals.
        const bool HasDecimals = Dec != AnsiString::npos && Dec > 0;
        if (IsExp)
            Fmt.NumberFormat = u"0.00E+00";
        else if (IsPercent)
            Fmt.NumberFormat = HasDecimals ? u"0.00%" : u"0%";
        else if (IsCurrency)
            Fmt.NumberFormat = CurrencyNumberFormat(HasDecimals);
        WriteCell(Row, Col, TXlsVariant::FromNumber(Number), &Fmt);
        return;
    }

    const WideString Upper = WideUpperCase(S);
    // The match is case-insensitive, so "true" and "False" both become booleans, written with the
    // given format or none.
    if (Upper == u"TRUE" || Upper == u"FALSE") {
        WriteCell(Row, Col, TXlsVariant::FromBoolean(Upper == u"TRUE"), Given);
        return;
    }

    TDateTime When = 0;
    WideString DateText;
    bool HasDate = false, HasTime = false;
    // DateFormat and TimeFormat steer the parse. The DateText it returns becomes the cell's number
    // format.
    if (VovTryStrToDateTime(S, When, DateText, HasDate, HasTime, DateFormat, TimeFormat)) {
        TVovFormat Fmt = Given ? *Given : GetFormatList(GetCellFormat(Row, Col));
        Fmt.NumberFormat = DateText;
        WriteCell(Row, Col, TXlsVariant::FromDate(When), &Fmt);
        return;
    }
    // Anything else stays text and is stored untrimmed.
    WriteCell(Row, Col, TXlsVariant::FromString(Text), Given);
}
