/*
 * Holds the format strings for spreadsheet-reading errors, a small printf-like formatter that
 * fills them, and helpers for record bytes. The helpers bump counters stored in record data and
 * measure and read length-prefixed strings. XlsFormat puts its arguments, in order, into %s, %d
 * and %x placeholders, and XlsError formats a message and throws it as EExcelException. IncWord,
 * IncByte and IncMax check the new count against 0..Max and raise ErrTooManyEntries through
 * XlsError, while IncMaxMin clamps and IncLongWord does no check. GetSimpleString checks the
 * string header, optional fields and character bytes against DataSize before decoding, and takes
 * the total byte size from GetStrLen. The last functions convert between wide and 8-bit strings
 * one character at a time, with no code page.
 */
#include "RudUvud/xlsadapter/XlsMessages.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace zivXlsMessages {
// The strings in this namespace are patterns for XlsFormat. Their placeholders must match the
// count and order of the arguments passed, and only %s, %d and %x, each optionally with a decimal
// width, are substituted.
const char* const ErrFileIsNotXLS = "The file \"%s\" is invalid";
const char* const ErrCantReadFile = "Can't read file \"%s\"";
const char* const ErrExcelInvalid = "Error reading Excel records. File invalid";
const char* const ErrCantWriteOutput = "Can't create output file \"%s\"";
const char* const ErrCantWrite = "Error writing output file";
const char* const ErrFileNotFound = "Can't find file \"%s\"";
const char* const ErrStreamNotFound = "Can't open Stream \"%s\"";
const char* const ErrExtRefsNotSupported =
    "External references to another workbook are not supported by Tabrix";
const char* const ErrWrongExcelRecord = "Record with ID 0x%x is invalid";
const char* const ErrBadToken = "Error reading formula, Token Id: 0x%2x is not supported";
const char* const ErrBadFormula = "Formula at Row %d, column %d is not supported. Token Id: 0x%2x";
const char* const ErrBadName = "Error in Worksheet name: \"%s\". Token Id: 0x%2x";
const char* const ErrBadCF = "Bad Conditional format. Token Id: 0x%2x";
const char* const ErrBadChartFormula = "Error in Chart formula. Token Id: 0x%2x";
const char* const Err3DRef = "Found a reference to another worksheet on a formula that does not support it";
const char* const ErrReadingRecord = "Error reading record";
const char* const ErrInvalidVersion = "Template file is saved with an invalid Excel version";
const char* const ErrTooManyEntries = "Too many entries for this kind of record (%d out of a maximum of %d)";
const char* const ErrRecordNotSupported = "Template contains an unsopported record: %4x";
const char* const ErrSectionNotLoaded = "A section of the workbook is not loaded";
const char* const ErrInvalidContinue = "Trying to add more than one CONTINUE record to the same record";
const char* const ErrStringTooLarge = "String too large";
const char* const ErrInvalidDrawing = "The file has an usupported drawing record";
const char* const ErrInvalidCF = "Invalid conditional format record";
const char* const ErrDuplicatedSheetName = "Sheet name already exists: %s";
const char* const ErrDupRow = "Duplicated ROW record";
const char* const ErrRowMissing = "Missing ROW Record for row %d";
const char* const ErrBadCopyRows = "Ivalid arguments to call InsertAndCopyRows";
const char* const ErrArrayPart = "Cannot change part of an array";
const char* const ErrInvalidSheetNo = "Sheet number \"%d\" invalid. Must be between %d and %d";
const char* const ErrBadRowCount = "Number of ROW record is not the same that the cell count";
const char* const ErrEscherNotLoaded = "Escher record is not fully loaded";
const char* const ErrLoadingEscher = "Error loading Escher record";
const char* const ErrBStroreDuplicated = "Error loading Escher record. Duplicated BStore";
const char* const ErrDgDuplicated = "Error loading Escher record. Duplicated Dg";
const char* const ErrDggDuplicated = "Error loading Escher record. Duplicated Dgg";
const char* const ErrsolverDuplicated = "Error loading Escher record. Duplicated Solver container";
const char* const ErrChangingEscher = "Error processing Escher record";
const char* const ErrInternal = "Tabrix: Logical Error";
const char* const ErrCantCopyPictFmla = "Can't copy OLE objects embedded on a sheet";
const char* const ErrInvalidErrStr = "Invalid cell error code: \"%s\"";
const char* const ErrInvalidCellValue = "Invalid cell value: \"%s\"";
const char* const ErrCantWriteToFile = "Can't write to file \"%s\". Check it is not in use by another user";
const char* const ErrShrFmlaNotFound = "Can't find Shared Formula";
const char* const ErrInvalidStrLenLength = "StrLenLength should be 1 or 2";
const char* const ErrInvalidStringRecord = "Invalid String record";
const char* const ErrNotImplemented = "This file has a not implemented kind of record: %s";
const char* const BaseSheetName = "Sheet";
const char* const ErrNoDataSet = "No dataset assigned";
const char* const ErrReportNotFound = "Report not found: %s";
const char* const ErrTooManyPageBreaks = "Too many manual Page breaks for this sheet";
const char* const ErrInvalidRow = "Invalid Row (%d)";
const char* const ErrInvalidCol = "Invalid Column (%d)";
const char* const ErrXlsIndexOutBounds = "The index \"%d\" of the property \"%s\" is not in the range %d-%d";
const char* const ErrFileIsPasswordProtected = "File is password protected";
const char* const ErrNotAString = "String expected";
const char* const ErrUnexpectedEof = "Unexpected end of formula: \"%s\"";
const char* const ErrUnexpectedChar = "Unexpected char \"%s\" at pos %d on formula: \"%s\"";
const char* const ErrUnterminatedString = "Unterminated string on formula: \"%s\"";
const char* const ErrMissingParen = "Missing closing parentheses on formula: \"%s\"";
const char* const ErrFormulaTooLong = "Formula too long: \"%s\"";
const char* const ErrUnexpectedId = "Unexpected Identifier: \"%s\" on formula \"%s\"";
const char* const ErrFunctionNotFound = "Function not found: \"%s\" on formula \"%s\"";
const char* const ErrInvalidNumberOfParams =
    "Invalid number of parameters to function \"%s\": Expected %d and found %d";
const char* const ErrFormulaInvalid = "Formula can't be evaluated: \"%s\"";
const char* const ErrFormulaStart = "Formula must start with \"=\": \"%s\"";
const char* const ErrHiddenSheetSelected = "To save this file, you must select a visible sheet";
const char* const ErrNoSheetVisible = "There are not visible sheets on the file";
const char* const ErrCantDeleteSheetWithMacros = "Can't delete a sheet on a file containing macros";
const char* const ErrHideSelectedSheet = "The selected sheet can't be hidden: select another sheet first";
const char* const ErrSelectHiddenSheet = "A hidden sheet can't be selected: show it first";
const char* const ErrDeletedNameInUse =
    "Can't delete the sheet: its name \"%s\" is used by a formula on another sheet or by another name";
const char* const ErrInvalidSheet = "Invalid sheet: %s";
const char* const ErrInvalidNamedRange = "Invalid named range: \"%s\"";
const char* const WorkbookStrS = "Workbook";
const char* const ErrInvalidStream = "Invalid OLE Stream operation on stream: \"%s\"";
const char* const ErrEofReached = "End of stream reached with %d bytes left to read";
const char* const ErrInvalidPropertySector = "Tabrix can't read the properties of this file.";
const char* const ErrCantFindFile = "Can't find the file \"%s\"";
const char* const ErrNoOpenFile = "There is no open file";
const char* const ErrNewStreamIO = "New Stream IO Error";
const char* const ErrCantDeleteRoot = "Can't delete root";
const char* const ErrMarginRecord = "Error in Margin Record";
const char* const ErrSetupRecord = "Error in Setup Record";
// The xlerr_ strings are cell error texts with no placeholders, not format patterns.
const char* const xlerr_Null = "#NULL!";
const char* const xlerr_Div0 = "#DIV/0!";
const char* const xlerr_Value = "#VALUE!";
const char* const xlerr_Ref = "#REF!";
const char* const xlerr_Name = "#NAME?";
const char* const xlerr_Num = "#NUM!";
const char* const xlerr_NA = "#N/A";
} // namespace zivXlsMessages

// Walks Fmt one character at a time, copying literal text and replacing each recognized
// placeholder with the next argument. Arguments are used in order whatever the conversion letter.
// Extra arguments are ignored, and a placeholder with no argument left adds nothing to the output.
AnsiString XlsFormat(const char* Fmt, std::initializer_list<TXlsMsgArg> Args)
{
    AnsiString out;
    auto next = Args.begin();
    for (const char* p = Fmt; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // "%%" adds one percent sign and skips the second one.
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Reads an optional decimal width after '%'. For example, with "0x%2x" q moves past '2',
        // leaving width 2 and conv 'x'.
        const char* q = p + 1;
        int width = 0;
        while (*q >= '0' && *q <= '9')
            width = width * 10 + (*q++ - '0');
        char conv = *q;
        // Any other conversion, including a '%' at the end of the string, copies the '%' as text.
        // Scanning then goes on from the next character, so the text after it is kept.
        if (conv != 's' && conv != 'd' && conv != 'x') {
            out += *p;
            continue;
        }
        // p now points at the conversion letter, and the loop's ++p moves past it.
        p = q;
        if (next == Args.end())
            continue;
        const TXlsMsgArg& arg = *next++;
        AnsiString piece;
        // A string argument is inserted unchanged whatever the letter, so a string passed to %d
        // still prints as text.
        if (const AnsiString* s = std::get_if<AnsiString>(&arg)) {
            piece = *s;
        } else {
            // Integers print in hex for 'x' and in decimal for 's' or 'd'. A negative value under
            // 'x' prints its 64-bit two's complement, so -1 gives ffffffffffffffff.
            Int64 v = std::get<Int64>(arg);
            char buf[32];
            if (conv == 'x')
                std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
            else
                std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
            piece = buf;
        }
        // The width only adds leading spaces and never cuts. With %2x, 5 becomes " 5", while 0x1A3
        // stays "1a3".
        if (static_cast<int>(piece.size()) < width)
            piece.insert(0, width - piece.size(), ' ');
        out += piece;
    }
    return out;
}

// Never returns normally: it always throws EExcelException carrying the formatted text.
void XlsError(const char* Fmt, std::initializer_list<TXlsMsgArg> Args)
{
    throw EExcelException(XlsFormat(Fmt, Args));
}

// Adds Delta to the 16-bit value at Data+Pos, working in Int64 so a negative or too large result
// is caught before it is narrowed to Word. On failure the data is left as it was and the message
// shows the attempted count and Max. For example, 65535 plus 1 with Max 65535 gives 65536 and
// throws.
void IncWord(Byte* Data, Integer Pos, Integer Delta, Integer Max)
{
    Int64 n = static_cast<Int64>(GetWord(Data, Pos)) + Delta;
    if (n < 0 || n > Max)
        XlsError(zivXlsMessages::ErrTooManyEntries, {n, static_cast<Int64>(Max)});
    SetWord(Data, Pos, static_cast<Word>(n));
}

// Same check for the single byte at Data[Pos]. For example, 250 with Delta 10 and Max 255 gives
// 260 and throws without writing.
void IncByte(Byte* Data, Integer Pos, Integer Delta, Integer Max)
{
    Int64 n = static_cast<Int64>(Data[Pos]) + Delta;
    if (n < 0 || n > Max)
        XlsError(zivXlsMessages::ErrTooManyEntries, {n, static_cast<Int64>(Max)});
    Data[Pos] = static_cast<Byte>(n);
}

// In-place form for a Word variable. A result below zero throws as well, so a decrement past zero
// is rejected.
void IncMax(Word& Value, Integer Delta, Integer Max)
{
    Int64 n = static_cast<Int64>(Value) + Delta;
    if (n < 0 || n > Max)
        XlsError(zivXlsMessages::ErrTooManyEntries, {n, static_cast<Int64>(Max)});
    Value = static_cast<Word>(n);
}

// Clamps to Max and then to Min instead of throwing. The Min test runs last, so it wins when Min >
// Max. For example, Value 10, Delta -20, Min 0 stores 0.
void IncMaxMin(Word& Value, Integer Delta, Integer Max, Integer Min)
{
    Int64 n = static_cast<Int64>(Value) + Delta;
    if (n > Max)
        n = Max;
    if (n < Min)
        n = Min;
    Value = static_cast<Word>(n);
}

// Adds Delta to the 32-bit value at Data+Pos with no range check. The Int64 sum is narrowed
// straight to LongWord.
void IncLongWord(Byte* Data, Integer Pos, Int64 Delta)
{
    SetLongWord(Data, Pos, static_cast<LongWord>(GetLongWord(Data, Pos) + Delta));
}

// Returns the total bytes the string takes up, adding its parts in order. These are the length
// prefix (1 or 2 bytes, absent when LenGiven) and the option byte, then 2 bytes for a run count if
// bit 0x08 is set and 4 for a far-east size if bit 0x04 is set. Next come the characters, 2 bytes
// each if bit 0x01 is set, and finally 4 bytes per run plus the far-east size. For example, Len16
// with count 3, options 0x09 and 2 runs gives 2+1+2+6+8 = 19. It does no bounds checking itself.
Int64 GetStrLen(bool Len16, const Byte* Data, Integer Pos, bool LenGiven, Word Len)
{
    Int64 size = 0;
    Int64 count = Len;
    if (!LenGiven) {
        count = Len16 ? GetWord(Data, Pos) : Data[Pos];
        size = Len16 ? 2 : 1;
    }
    // When LenGiven is true, size is still 0, so the option byte sits at Pos itself.
    Byte options = Data[Pos + size];
    size += 1;
    Int64 runs = 0, farEast = 0;
    if (options & 0x08) {
        runs = GetWord(Data, Pos + size);
        size += 2;
    }
    if (options & 0x04) {
        farEast = GetLongWord(Data, Pos + size);
        size += 4;
    }
    size += (options & 0x01) ? count * 2 : count;
    return size + runs * 4 + farEast;
}

void GetSimpleString(bool Len16, const Byte* Data, Integer Pos, Integer DataSize, bool LenGiven, Word Len,
                     WideString& WideStr, Int64& StSize)
{
    // The header is the length prefix plus the option byte. Each stage is checked against DataSize
    // before it is read, and a short buffer throws ErrReadingRecord instead of reading past the
    // end.
    Int64 headerNeeded = (LenGiven ? 0 : (Len16 ? 2 : 1)) + 1;
    if (Pos < 0 || Pos + headerNeeded > DataSize)
        XlsError(zivXlsMessages::ErrReadingRecord);
    Byte options = Data[Pos + headerNeeded - 1];
    Int64 extra = ((options & 0x08) ? 2 : 0) + ((options & 0x04) ? 4 : 0);
    if (Pos + headerNeeded + extra > DataSize)
        XlsError(zivXlsMessages::ErrReadingRecord);
    StSize = GetStrLen(Len16, Data, Pos, LenGiven, Len);
    // The character count is read again here because GetStrLen returns only the total size.
    Int64 count = LenGiven ? Len : (Len16 ? GetWord(Data, Pos) : Data[Pos]);
    // chars is the offset of the first character byte, after the header and the optional run and
    // far-east fields.
    Int64 chars = Pos + headerNeeded + extra;
    Int64 charBytes = (options & 0x01) ? count * 2 : count;
    if (chars + charBytes > DataSize)
        XlsError(zivXlsMessages::ErrReadingRecord);
    // Bit 0x01 selects 16-bit characters. Otherwise each byte is widened as it is, mapping to
    // U+0000..U+00FF.
    WideStr.assign(static_cast<size_t>(count), u'\0');
    for (Int64 i = 0; i < count; ++i)
        WideStr[i] = (options & 0x01)
                         ? static_cast<WideChar>(GetWord(Data, static_cast<Integer>(chars + 2 * i)))
                         : static_cast<WideChar>(Data[chars + i]);
}

bool IsWide(const WideString& W)
{
    // Returns true if any character is above 255, meaning it can't be stored one byte per
    // character without loss. An empty string gives false.
    for (WideChar c : W)
        if (c > 255)
            return true;
    return false;
}

// Keeps only the low byte of each character, so characters above 255 change; for example, U+0141
// becomes 0x41. IsWide tells beforehand whether this loses data.
AnsiString WideStringToStringNoCodePage(const WideString& W)
{
    AnsiString s(W.size(), '\0');
    for (size_t i = 0; i < W.size(); ++i)
        s[i] = static_cast<char>(static_cast<Byte>(W[i]));
    return s;
}

// Turns each byte into the character with the same value, so a round trip through
// WideStringToStringNoCodePage gives back the same string when IsWide is false.
WideString StringToWideStringNoCodePage(const AnsiString& S)
{
    WideString w(S.size(), u'\0');
    for (size_t i = 0; i < S.size(); ++i)
        w[i] = static_cast<WideChar>(static_cast<Byte>(S[i]));
    return w;
}

// Writes one byte per character from Data+Pos, using '?' for any character above 255. Data needs
// W.size() bytes free from Pos, and no length or option byte is written.
void CompressBestUnicode(const WideString& W, Byte* Data, Integer Pos)
{
    for (size_t i = 0; i < W.size(); ++i)
        Data[Pos + i] = W[i] > 255 ? static_cast<Byte>('?') : static_cast<Byte>(W[i]);
}
