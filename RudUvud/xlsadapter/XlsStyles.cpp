/*
 * Reads and builds the font, number-format, cell-format (XF) and palette records of a binary
 * spreadsheet workbook, and converts them to and from the engine's TVovFont and TVovFormat values.
 * To build an XF record from a TVovFormat, the code calls TFontRecordList::AddFont and
 * TFormatRecordList::AddFormat; each either reuses a matching record or appends a new one, and
 * returns the number the XF stores. Reading runs the other way, through GetActualFontIndex and
 * GetFormat. Format texts for ids that have no record come from a built-in table, except ids 14
 * and 22, which are built from the locale's date settings. TXFRecordList keeps a key index that it
 * rebuilds when needed to find an identical XF, and TFormatRecordList re-sorts by id after adds
 * and inserts so it can binary-search.
 */
#include "RudUvud/xlsadapter/XlsStyles.h"

#include "RudUvud/xlsadapter/XlsStrings.h"
#include "platform/rtl/FormatSettings.h"

#include <algorithm>

using namespace zivXlsMessages;

namespace {

// Indexed by built-in format id 0..49. An empty entry has no text, except 14 and 22, which
// XlsBuiltInFormats replaces with LocaleDate before reading this table.
const char* const BuiltInTexts[50] = {
    "",                             // 0
    "0",                            // 1
    "0.00",                         // 2
    "#,##0",                        // 3
    "#,##0.00",                     // 4
    "$#,##0_);($#,##0)",            // 5
    "$#,##0_);[Red]($#,##0)",       // 6
    "$#,##0.00_);($#,##0.00)",      // 7
    "$#,##0.00_);[Red]($#,##0.00)", // 8
    "0%",                           // 9
    "0.00%",                        // 10
    "0.00E+00",                     // 11
    "# ?/?",                        // 12
    "# ?"
    "?/?"
    "?",                             // 13
    "",                              // 14: from the locale
    "DD-MMM-YY",                     // 15
    "DD-MMM",                        // 16
    "MMM-YY",                        // 17
    "h:mm AM/PM",                    // 18
    "h:mm:ss AM/PM",                 // 19
    "h:mm",                          // 20
    "h:mm:ss",                       // 21
    "",                              // 22: from the locale
    "",                              // 23
    "",                              // 24
    "",                              // 25
    "",                              // 26
    "",                              // 27
    "",                              // 28
    "",                              // 29
    "",                              // 30
    "",                              // 31
    "",                              // 32
    "",                              // 33
    "",                              // 34
    "",                              // 35
    "",                              // 36
    "#,##0 _$;-#,##0 _$",            // 37
    "#,##0 _$;[Red]-#,##0 _$",       // 38
    "#,##0.00 _$;-#,##0.00 _$",      // 39
    "#,##0.00 _$;[Red]-#,##0.00 _$", // 40
    "",                              // 41
    "",                              // 42
    "",                              // 43
    "",                              // 44
    "mm:ss",                         // 45
    "[h]:mm:ss",                     // 46
    "mm:ss.0",                       // 47
    "##0.0E+0",                      // 48
    "@",                             // 49
};

// Colour indexes 8..63 as 0xRRGGBB.
const LongWord DefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, // 8..15
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, // 16..23
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, // 24..31
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, // 32..39
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, // 40..47
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, // 48..55
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333, // 56..63
};

WideString Widen(const char* Text)
{
    return StringToWideStringNoCodePage(Text);
}

// The locale's short date as year, month and day in the order it names them first.
WideString LocaleDate(bool WithTime)
{
    // Only the first y, m or d letter of the short date format decides the order. OR-ing 0x20
    // folds upper case, so "dd.MM.yyyy" with separator '.' gives "dd.mm.YYYY".
    const AnsiString& fmt = FormatSettings.ShortDateFormat;
    const AnsiString sep(1, FormatSettings.DateSeparator);
    AnsiString date;
    for (char c : fmt) {
        const char l = static_cast<char>(c | 0x20);
        if (l == 'y')
            date = "YYYY" + sep + "mm" + sep + "dd";
        else if (l == 'm')
            date = "mm" + sep + "dd" + sep + "YYYY";
        else if (l == 'd')
            date = "dd" + sep + "mm" + sep + "YYYY";
        else
            continue;
        break;
    }
    // A format with none of the three letters falls back to month, day, year with slashes and
    // ignores the locale's separators.
    if (date.empty())
        return Widen(WithTime ? "mm/dd/YYYY hh:mm" : "mm/dd/YYYY");
    // The time uses the locale's time separator, e.g. " hh:mm" for ':'.
    if (WithTime)
        date += " hh" + AnsiString(1, FormatSettings.TimeSeparator) + "mm";
    return StringToWideStringNoCodePage(date);
}

Byte ColorByte(Integer PaletteEntry)
{
    // Turns an engine palette entry into the 7-bit colour code the records store, offset by 7.
    // Entry 1 becomes 8 and entry 57 becomes 64; a sum past 127 wraps through the mask, so entry
    // 121 gives 0.
    return static_cast<Byte>((PaletteEntry + 7) & 0x7F);
}

// A border colour as written: the fixed colours below 8 are not borders' colours, and nothing
// above the system colour exists.
LongWord BorderColor(Integer PaletteEntry)
{
    // For example, entry 0 gives code 7 and is written as 8, and entry 100 gives 107 and is
    // written as 64. GetBorderColorIndex maps a stored 8 back to entry 1.
    return std::clamp<LongWord>(ColorByte(PaletteEntry), 8, 64);
}

TVovFont DefaultFont()
{
    TVovFont f;
    f.FontName = u"Arial";
    // 200 twips is 10 points.
    f.HeightTwips = 200;
    // Set so that the +7 the font record adds when writing gives 0x7FFF.
    f.PaletteIndex = 0x7FFF - 7;
    return f;
}

} // namespace

WideString XlsBuiltInFormats(Integer Id)
{
    // The locale dates are handled before the range check because their table entries stay empty.
    if (Id == 14)
        return LocaleDate(false);
    if (Id == 22)
        return LocaleDate(true);
    // Any other id outside the table, including every user id, has no built-in text.
    if (Id < 0 || Id > 49)
        return WideString();
    return Widen(BuiltInTexts[Id]);
}

LongWord StandardPalette(Integer Index)
{
    if (Index < 0 || Index > 55)
        XlsError(ErrXlsIndexOutBounds, {Int64(Index), AnsiString("Palette index"), Int64(0), Int64(55)});
    // Swaps red and blue: index 2, 0xFF0000, comes back as 0x0000FF.
    const LongWord rgb = DefaultPalette[Index];
    // Red in the low byte, as the file stores it.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// ---- TFontRecord -------------------------------------------------------------------------------

TFontRecord::TFontRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // The reading accessors use fixed fields up to byte 14 and the name after them, so a body
    // under 16 bytes is reported as malformed.
    if (DataSize() < 16)
        XlsError(ErrWrongExcelRecord, {Int64(aId)});
}

TFontRecord::TFontRecord(const TVovFont& Font) : TBaseRecord(xlr_FONT, {})
{
    // Layout written below: height at 0, option bits at 2 (2 italic, 8 strikeout), colour at 4
    // stored as palette entry plus 7, weight at 6 (700 bold, otherwise 400), escapement at 8,
    // underline code at 10, family at 11, charset at 12, a zero at 13 and the name from 14.
    const TExcelString name(1, Font.FontName, true);
    TRecordBody d(static_cast<size_t>(14 + name.TotalSize()));
    ::SetWord(d.data(), 0, Font.HeightTwips);
    Word options = 0;
    if (Font.StyleSet & (1 << flsItalic))
        options |= 2;
    if (Font.StyleSet & (1 << flsStrikeOut))
        options |= 8;
    ::SetWord(d.data(), 2, options);
    ::SetWord(d.data(), 4, static_cast<Word>(Font.PaletteIndex + 7));
    ::SetWord(d.data(), 6, (Font.StyleSet & (1 << flsBold)) ? 700 : 400);
    Word escapement = 0;
    // Subscript wins when both bits are set, because only one escapement value is stored.
    if (Font.StyleSet & (1 << flsSubscript))
        escapement = 2;
    else if (Font.StyleSet & (1 << flsSuperscript))
        escapement = 1;
    ::SetWord(d.data(), 8, escapement);
    static const Byte underline[] = {0, 1, 2, 0x21, 0x22};
    // Underline kinds past fu_DoubleAccounting are written as 0. Underline() reads codes 1, 2,
    // 0x21 and 0x22 back and reads any other code as fu_None.
    d[10] = Font.UnderlineKind <= fu_DoubleAccounting ? underline[Font.UnderlineKind] : 0;
    d[11] = Font.FamilyCode;
    d[12] = Font.CharSetCode;
    d[13] = 0;
    name.CopyToPtr(d.data(), 14);
    SetData(std::move(d));
}

SetOfTVovFontStyle TFontRecord::Style() const
{
    SetOfTVovFontStyle s = 0;
    // Only a weight of exactly 700 reads as bold, so a stored 600 or 800 reads as not bold.
    if (Weight() == 700)
        s |= 1 << flsBold;
    if (Options() & 2)
        s |= 1 << flsItalic;
    if (Options() & 8)
        s |= 1 << flsStrikeOut;
    const Word esc = GetWord(Data(), 8);
    if (esc == 1)
        s |= 1 << flsSuperscript;
    else if (esc == 2)
        s |= 1 << flsSubscript;
    return s;
}

TVovUnderline TFontRecord::Underline() const
{
    switch (Data()[10]) {
    case 1:
        return fu_Single;
    case 2:
        return fu_Double;
    case 0x21:
        return fu_SingleAccounting;
    case 0x22:
        return fu_DoubleAccounting;
    default:
        return fu_None;
    }
}

WideString TFontRecord::Name() const
{
    // TExcelString reads through a record pointer and a position it advances; pos starts after the
    // 14 fixed bytes.
    const TBaseRecord* r = this;
    Integer pos = 14;
    return TExcelString(1, r, pos).GetValue();
}

TVovFont TFontRecord::VovFont() const
{
    TVovFont f;
    f.FontName = Name();
    f.HeightTwips = Height();
    // Undoes the +7 of the writing constructor, so a stored 8 gives entry 1.
    f.PaletteIndex = static_cast<Integer>(GetWord(Data(), 4)) - 7;
    f.StyleSet = Style();
    f.UnderlineKind = Underline();
    f.FamilyCode = Family();
    f.CharSetCode = Charset();
    return f;
}

bool TFontRecord::SameFont(const TFontRecord& Other) const
{
    // Option bits 0 and 2 repeat the weight and the underline, which other writers set and the
    // engine does not: they make no other font.
    if ((Options() & ~5) != (Other.Options() & ~5) ||
        !std::equal(Data().get(), Data() + 2, Other.Data().get()) ||
        !std::equal(Data() + 4, Data() + 14, Other.Data() + 4))
        return false;
    // Bytes compared are 0-1 (height) and 4-13 (colour, weight, escapement, underline, family,
    // charset and the byte after). A name that fails to decode makes the fonts differ instead of
    // passing the error on.
    try {
        return Name() == Other.Name();
    } catch (const EExcelException&) {
        return false;
    }
}

// ---- TFormatRecord -----------------------------------------------------------------------------

TFormatRecord::TFormatRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // A body under 5 bytes is reported as malformed; the id word is at 0 and the text starts at 2.
    if (DataSize() < 5)
        XlsError(ErrWrongExcelRecord, {Int64(aId)});
}

TFormatRecord::TFormatRecord(const WideString& Text, Word Id) : TBaseRecord(xlr_FORMAT, {})
{
    // The body is the id word followed by the text, in the TExcelString form that Value() reads
    // back from offset 2.
    const TExcelString s(2, Text);
    TRecordBody d(static_cast<size_t>(2 + s.TotalSize()));
    ::SetWord(d.data(), 0, Id);
    s.CopyToPtr(d.data(), 2);
    SetData(std::move(d));
}

WideString TFormatRecord::Value() const
{
    const TBaseRecord* r = this;
    Integer pos = 2;
    return TExcelString(2, r, pos).GetValue();
}

// ---- TXFRecord ---------------------------------------------------------------------------------

TXFRecord::TXFRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // The building constructor writes exactly 20 bytes, and the reads in this file stay within
    // them.
    if (DataSize() < 20)
        XlsError(ErrWrongExcelRecord, {Int64(aId)});
}

// Adding the font and then the number format may append records to Fonts and Formats, so building
// an XF can change both lists.
TXFRecord::TXFRecord(const TVovFormat& Format, TFormatRecordList& Formats, TFontRecordList& Fonts)
    : TBaseRecord(xlr_XF, TRecordBody(20))
{
    Byte* d = Data();
    ::SetWord(d, 0, static_cast<Word>(Fonts.AddFont(Format.FontInfo)));
    ::SetWord(d, 2, static_cast<Word>(Formats.AddFormat(Format.NumberFormat)));
    ::SetWord(d, 4, static_cast<Word>((Format.IsLocked ? 1 : 0) | (Format.IsHidden ? 2 : 0)));
    // Byte 6 holds horizontal alignment in bits 0-2, wrap in bit 3 and vertical alignment in bits
    // 4-6. Byte 7 takes the rotation unchanged.
    d[6] = static_cast<Byte>((Format.HorizontalAlign & 7) | (Format.Wrap ? 8 : 0) |
                             ((Format.VerticalAlign & 7) << 4));
    d[7] = Format.TextRotation;
    ::SetWord(d, 8, static_cast<Word>((Format.IndentLevel & 0x0F) | (Format.Shrink ? 16 : 0) | 0xFC00));
    // Word 10 holds the four 4-bit line styles in the order left, right, top, bottom. Word 12
    // holds the left and right colours in 7 bits each and the diagonal kind in bits 14-15.
    const TVovBorders& b = Format.BorderSet;
    ::SetWord(d, 10,
              static_cast<Word>((b.LeftEdge.LineStyle & 0x0F) | ((b.RightEdge.LineStyle & 0x0F) << 4) |
                                ((b.TopEdge.LineStyle & 0x0F) << 8) |
                                ((b.BottomEdge.LineStyle & 0x0F) << 12)));
    ::SetWord(d, 12,
              static_cast<Word>(BorderColor(b.LeftEdge.LineColor) |
                                (BorderColor(b.RightEdge.LineColor) << 7) | ((b.DiagonalKind & 3) << 14)));
    // A pattern kind of 0 names no pattern: it is written as no fill rather than as the
    // undefined pattern 63.
    const LongWord pattern = Format.Fill.PatternKind == 0 ? 0 : (Format.Fill.PatternKind - 1) & 0x3F;
    // The long word at 14 packs the top and bottom colours (bits 0-13), the diagonal colour
    // (14-20), the diagonal style (21-24) and the pattern (26-31); word 18 holds the fill's fore
    // and back colours. Kind 2 is stored as 1 and VovFormat adds 1 back. The diagonal and fill
    // colours are masked, not clamped like the edge colours.
    SetLongWord(d, 14,
                BorderColor(b.TopEdge.LineColor) | (BorderColor(b.BottomEdge.LineColor) << 7) |
                    (LongWord(ColorByte(b.DiagonalEdge.LineColor)) << 14) |
                    (LongWord(b.DiagonalEdge.LineStyle & 0x0F) << 21) | (pattern << 26));
    ::SetWord(d, 18,
              static_cast<Word>(ColorByte(Format.Fill.ForeColor) | (ColorByte(Format.Fill.BackColor) << 7)));
}

TVovBorderStyle TXFRecord::GetBorderStyle(Integer Pos, Integer Shift) const
{
    // Reads a 4-bit line style from one byte; Pos 10 with Shift 4 gives the right edge.
    return static_cast<TVovBorderStyle>((Data()[Pos] >> Shift) & 0x0F);
}

TVovBorderStyle TXFRecord::GetBorderStyleExt(Integer Pos, Integer Shift) const
{
    // Same read for fields that cross a byte, taken from the 32-bit word at Pos; the diagonal
    // style lies at bits 21-24 of the word at 14.
    return static_cast<TVovBorderStyle>((GetLongWord(Data(), Pos) >> Shift) & 0x0F);
}

Integer TXFRecord::GetBorderColorIndex(Integer Pos, Integer Shift) const
{
    const Integer x = (Data()[Pos] >> Shift) & 0x7F;
    // Stored codes 0 to 7 all read as entry 1; any other code has 7 taken off, so 64 gives 57.
    return x > 7 ? x - 7 : 1;
}

Integer TXFRecord::GetBorderColorIndexExt(Integer Pos, Integer Shift) const
{
    const Integer x = static_cast<Integer>((GetLongWord(Data(), Pos) >> Shift) & 0x7F);
    return x > 7 ? x - 7 : 1;
}

void TXFRecord::FillMisc(bool& Locked, bool& Hidden, Integer& ParentBits, bool& Wrap, bool& Shrink,
                         Byte& aRotation, Byte& Indent) const
{
    const Word prot = GetWord(Data(), 4);
    Locked = prot & 1;
    Hidden = prot & 2;
    // ParentBits keeps the upper 12 bits of the protection word unchanged.
    ParentBits = prot & 0xFFF0;
    Wrap = WrapText();
    Shrink = Data()[8] & 0x10;
    aRotation = Rotation();
    Indent = Data()[8] & 0x0F;
}

Integer TXFRecord::GetActualFontIndex(const TFontRecordList& Fonts) const
{
    const Integer pos = TFontRecordList::PositionOf(FontIndex());
    // PositionOf maps the stored font number to a list position. A position past the list falls
    // back to 0, which is still out of range when the list is empty; callers test against Count
    // for that.
    return pos < Fonts.Count() ? pos : 0;
}

void TXFRecord::FillUsedColors(BooleanArray& Used, const TFontRecordList& Fonts) const
{
    auto mark = [&](Integer Entry) {
        // Entries outside Used are ignored, so aCount bounds what is reported.
        if (Entry >= 0 && Entry < static_cast<Integer>(Used.size()))
            Used[static_cast<size_t>(Entry)] = true;
    };
    // An edge colour counts only when that edge has a line. Pattern 0 uses neither fill colour,
    // and pattern 1 uses only the fore colour.
    if (GetBorderStyle(10, 0) != fbs_None)
        mark(GetBorderColorIndexExt(12, 0));
    if (GetBorderStyle(10, 4) != fbs_None)
        mark(GetBorderColorIndexExt(12, 7));
    if (GetBorderStyle(11, 0) != fbs_None)
        mark(GetBorderColorIndexExt(14, 0));
    if (GetBorderStyle(11, 4) != fbs_None)
        mark(GetBorderColorIndexExt(14, 7));
    if (GetBorderStyleExt(14, 21) != fbs_None)
        mark(GetBorderColorIndexExt(14, 14));
    const Integer pattern = CellPattern();
    if (pattern != 0)
        mark(CellFgColorIndex());
    if (pattern != 0 && pattern != 1)
        mark(CellBgColorIndex());
    const Integer font = GetActualFontIndex(Fonts);
    // The font colour is the stored word minus 7, without the below-8 mapping that edges get, so
    // it can come out negative and is then skipped.
    if (font < Fonts.Count() && Fonts.Items(font))
        mark(static_cast<Integer>(GetWord(Fonts.Items(font)->Data(), 4)) - 7);
}

void TXFRecord::VovFormat(const TFontRecordList& Fonts, const TFormatRecordList& Formats,
                          TVovFormat& Result) const
{
    // A workbook without fonts (only a damaged file has none) reads the default font.
    const Integer font = GetActualFontIndex(Fonts);
    Result.FontInfo =
        font < Fonts.Count() && Fonts.Items(font) ? Fonts.Items(font)->VovFont() : DefaultFont();

    TVovBorders& b = Result.BorderSet;
    b.LeftEdge = {GetBorderStyle(10, 0), GetBorderColorIndexExt(12, 0)};
    b.RightEdge = {GetBorderStyle(10, 4), GetBorderColorIndexExt(12, 7)};
    b.TopEdge = {GetBorderStyle(11, 0), GetBorderColorIndexExt(14, 0)};
    b.BottomEdge = {GetBorderStyle(11, 4), GetBorderColorIndexExt(14, 7)};
    b.DiagonalEdge = {GetBorderStyleExt(14, 21), GetBorderColorIndexExt(14, 14)};
    b.DiagonalKind = DiagonalStyle();

    Result.NumberFormat = Formats.GetFormat(FormatIndex());
    // Adds back the 1 taken off when writing, so a raw pattern 0 reads as kind 1.
    Result.Fill.PatternKind = static_cast<TVovPatternStyle>(CellPattern() + 1);
    Result.Fill.ForeColor = CellFgColorIndex();
    Result.Fill.BackColor = CellBgColorIndex();
    Result.HorizontalAlign = HAlign();
    Result.VerticalAlign = VAlign();
    FillMisc(Result.IsLocked, Result.IsHidden, Result.ParentBits, Result.Wrap, Result.Shrink,
             Result.TextRotation, Result.IndentLevel);
}

// ---- Lists -------------------------------------------------------------------------------------

void TXFRecordList::Added(TBaseRecord* Rec)
{
    TBaseRecordList::Added(Rec);
    if (Count() == 1) { // the first record, also after Clear: nothing before it to remember
        FIndex.clear();
        FIndexValid = true;
    }
    // Only a record appended at the end can be added to the index in place. A record inserted
    // elsewhere shifts later positions, so the whole index is dropped and FindFormat rebuilds it.
    if (FIndexValid && Rec && FList.back().get() == Rec)
        FIndex[Key(*Rec)].push_back(Count() - 1);
    else
        FIndexValid = false;
}

void TXFRecordList::Removed(TBaseRecord* Rec)
{
    TBaseRecordList::Removed(Rec);
    // Positions after the removed record shift, so the index is rebuilt at the next lookup.
    FIndexValid = false;
}

bool TXFRecordList::FindFormat(const TXFRecord& XF, Integer& Index) const
{
    // The rebuild runs in position order, so each bucket lists positions ascending and the lowest
    // identical XF is found first.
    if (!FIndexValid) {
        FIndex.clear();
        for (Integer i = 0; i < Count(); ++i)
            if (Items(i))
                FIndex[Key(*Items(i))].push_back(i);
        FIndexValid = true;
    }
    const std::string key = Key(XF);
    auto it = FIndex.find(key);
    if (it != FIndex.end())
        for (Integer i : it->second) {
            // A record changed in place leaves its old bytes behind.
            const TXFRecord* r = i < Count() ? Items(i) : nullptr;
            if (r && Key(*r) == key) {
                Index = i;
                return true;
            }
        }
    // -1 means no identical XF exists.
    Index = -1;
    return false;
}

void TXFRecordList::GetUsedColors(Integer aCount, const TFontRecordList& Fonts, BooleanArray& Used) const
{
    // A negative count gives an empty array, in which nothing is marked.
    Used.assign(static_cast<size_t>(std::max<Integer>(aCount, 0)), false);
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i))
            Items(i)->FillUsedColors(Used, Fonts);
}

Integer TFontRecordList::AddFont(const TVovFont& Font)
{
    // The candidate is built first so SameFont compares the bytes the font would be written as;
    // the search is a linear scan over all fonts.
    auto rec = std::make_unique<TFontRecord>(Font);
    // A font read from a file may hold its name 8-bit while the new one is always 16-bit: the
    // two are the same font, and taking the old one keeps every save from adding another.
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i) && Items(i)->SameFont(*rec))
            return NumberOf(i);
    return NumberOf(TBaseRecordList::Add(std::move(rec)));
}

Integer TFormatRecordList::Add(std::unique_ptr<TBaseRecord> Rec)
{
    // A new or inserted id may be out of order, so Find re-sorts before its next search.
    FSorted = false;
    return TBaseRecordList::Add(std::move(Rec));
}

void TFormatRecordList::Insert(Integer Index, std::unique_ptr<TBaseRecord> Rec)
{
    FSorted = false;
    TBaseRecordList::Insert(Index, std::move(Rec));
}

void TFormatRecordList::SortList() const
{
    // Sorting reorders records inside a const method through const_cast, so positions returned
    // earlier by Find can change after any Add.
    auto& list = const_cast<decltype(FList)&>(FList);
    // Null items (none are made by the engine) go last.
    std::stable_sort(list.begin(), list.end(),
                     [](const std::unique_ptr<TBaseRecord>& a, const std::unique_ptr<TBaseRecord>& b) {
                         if (!a || !b)
                             return a && !b;
                         // The sort is stable on the id word at offset 0, so records that share an
                         // id keep their relative order and Find's first match stays the same.
                         return GetWord(a->Data(), 0) < GetWord(b->Data(), 0);
                     });
    FSorted = true;
}

void TFormatRecordList::Sort()
{
    SortList();
}

bool TFormatRecordList::Find(Integer FormatId, Integer& Index) const
{
    if (!FSorted)
        SortList();
    Integer lo = 0, hi = Count() - 1;
    // Nulls were sorted last, so trimming them leaves a searchable run from 0 to last.
    while (hi >= lo && !Items(hi))
        --hi;
    const Integer last = hi;
    // The first format of the id: a damaged file may give one id to two, and which one the id
    // reads must not change as other formats are added.
    while (hi >= lo) {
        // Lower-bound search. With ids 164, 164, 170, looking for 164 ends with lo at 0; looking
        // for 165 ends with lo at 2, where 170 fails the match.
        const Integer mid = (lo + hi) / 2;
        if (Items(mid)->FormatId() < FormatId)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // Index is the insertion point even when nothing matches.
    Index = lo;
    return lo <= last && Items(lo)->FormatId() == FormatId;
}

Integer TFormatRecordList::AddFormat(const WideString& Text)
{
    // A record is reused only if its id still reads back as this text, so where an id is shared
    // the first record of that id wins.
    for (Integer i = 0; i < Count(); ++i) {
        if (!Items(i))
            continue;
        try {
            // A damaged file may give one id to two formats: the id must read back as this text.
            if (Items(i)->Value() == Text && GetFormat(Items(i)->FormatId()) == Text)
                return Items(i)->FormatId();
        } catch (const EExcelException&) {
            // A damaged format text matches nothing.
        }
    }
    // A built-in id only where the file does not give it a text of its own (a file may give the
    // currency formats its locale's symbol, a damaged one any id any text), and never one of the
    // ids whose text is left to the reader's locale for General.
    for (Integer id = 0; id <= 49; ++id)
        if (XlsBuiltInFormats(id) == Text && (id == 0 || !Text.empty()) && GetFormat(id) == Text)
            return id;
    // Sorted so the last non-null record holds the highest id.
    if (!FSorted)
        SortList();
    Integer last = -1;
    for (Integer i = Count() - 1; i >= 0 && last < 0; --i)
        if (Items(i))
            last = Items(i)->FormatId();
    // A new id follows the highest one and is never below FirstUserFormatId.
    Integer id = std::max(last + 1, FirstUserFormatId);
    if (id > 0xFFFF) {
        // The ids run out at the top: take the first free one from 164 on.
        id = FirstUserFormatId;
        // Walks the sorted ids for the first gap: with 164, 165, 167 the id steps to 166 and stops
        // at 167. Repeated ids are passed over by the less-than test.
        for (Integer i = 0; i < Count(); ++i) {
            if (!Items(i) || Items(i)->FormatId() < id)
                continue;
            if (Items(i)->FormatId() > id)
                break;
            ++id;
        }
        // Every id up to 0xFFFF is taken.
        if (id > 0xFFFF)
            XlsError(ErrTooManyEntries, {Int64(id), Int64(0xFFFF)});
    }
    // Add marks the list unsorted; the new id is the largest unless the gap search chose it.
    Add(std::make_unique<TFormatRecord>(Text, static_cast<Word>(id)));
    return id;
}

WideString TFormatRecordList::GetFormat(Integer FormatId) const
{
    Integer i;
    // A stored record overrides the built-in text of the same id, and a text that fails to decode
    // reads as empty instead of falling back.
    if (Find(FormatId, i)) {
        try {
            return Items(i)->Value();
        } catch (const EExcelException&) {
            return WideString();
        }
    }
    return XlsBuiltInFormats(FormatId);
}

// ---- TPaletteRecord ----------------------------------------------------------------------------

TPaletteRecord::TPaletteRecord(Word aId, TRecordBody aData) : TBaseRecord(aId, std::move(aData))
{
    // Only the count word is required; GetCount limits reads to the colours the body holds.
    if (DataSize() < 2)
        XlsError(ErrWrongExcelRecord, {Int64(aId)});
}

// Builds a 56-colour palette from the default table in file byte order.
TPaletteRecord::TPaletteRecord() : TBaseRecord(xlr_PALETTE, TRecordBody(2 + 4 * 56))
{
    ::SetWord(Data(), 0, 56);
    for (Integer i = 0; i < 56; ++i)
        SetLongWord(Data(), 2 + 4 * i, StandardPalette(i));
}

Integer TPaletteRecord::GetCount() const
{
    // Takes the smaller of the stated count and what fits: a stated 56 in a 102-byte body gives
    // (102 - 2) / 4 = 25.
    return std::min<Integer>(GetWord(Data(), 0), (DataSize() - 2) / 4);
}

LongWord TPaletteRecord::GetColor(Integer Index) const
{
    // Valid indexes run from 0 to GetCount() - 1, the same bound SetColor checks before writing.
    if (Index < 0 || Index >= GetCount())
        XlsError(ErrXlsIndexOutBounds,
                 {Int64(Index), AnsiString("Palette Color Index"), Int64(0), Int64(GetCount() - 1)});
    return GetLongWord(Data(), 2 + 4 * Index);
}

void TPaletteRecord::SetColor(Integer Index, LongWord Color)
{
    if (Index < 0 || Index >= GetCount())
        XlsError(ErrTooManyEntries, {Int64(Index), Int64(GetCount() - 1)});
    SetLongWord(Data(), 2 + 4 * Index, Color);
}
