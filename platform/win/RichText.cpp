// The rich edit document and its RTF reader and writer.

#include "platform/win/RichText.h"
#include "platform/win/RtfWriter.h"

#include "platform/win/GdiInternal.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace richtext {

namespace {
// Adapters that hand a string's data and its length as an int to the gdi converters.
std::u16string Utf8ToUtf16(const std::string& s)
{
    return gdi::Utf8ToUtf16(s.data(), int(s.size()));
}
std::string Utf16ToUtf8(const std::u16string& s)
{
    return gdi::Utf16ToUtf8(s.data(), int(s.size()));
}
} // namespace

// ---- Document ------------------------------------------------------------------------------

namespace {
// Folds v into h using h's own shifted bits, so the same values mixed in a different order give a
// different hash.
void Mix(std::size_t& h, std::size_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
}
} // namespace

// Starts from the face name's hash and mixes the remaining fields in a fixed order, so two formats
// that swap values between fields hash differently.
std::size_t FormatHash::operator()(const CharFormat& f) const
{
    std::size_t h = std::hash<std::string>()(f.Face);
    for (std::size_t v : {std::size_t(f.Size), std::size_t(f.Effects), std::size_t(f.Color),
                          std::size_t(f.Offset), std::size_t(f.Charset)})
        Mix(h, v);
    return h;
}

// Starts from the alignment, then mixes the margins and each tab stop in order, so tab lists that
// differ in length or order hash differently.
std::size_t FormatHash::operator()(const ParaFormat& f) const
{
    std::size_t h = std::size_t(f.Alignment);
    for (std::size_t v : {std::size_t(f.Left), std::size_t(f.Right), std::size_t(f.First)})
        Mix(h, v);
    for (int t : f.Tabs)
        Mix(h, std::size_t(t));
    return h;
}

// An empty document still holds one unit, the final paragraph mark. Its char and para indexes are
// 0, the default formats that open both tables and are already in both lookup maps. ParaEnd and
// ParaStart compute Units.size() - 1, so they rely on Units never being empty.
Document::Document()
    : Units(u"\r"), CharIdx{0}, ParaIdx{0}, CharFormats{CharFormat{}},
      ParaFormats{ParaFormat{}}, CharIndex{{CharFormat{}, 0}}, ParaIndex{{ParaFormat{}, 0}}
{
}

// Returns the index of f in CharFormats and appends f the first time it is seen. try_emplace
// proposes the next free index, so an existing entry keeps its old index and the table holds no
// duplicates. Example: with 3 formats, a new one gets 3, and interning it again returns 3.
std::uint32_t Document::Intern(const CharFormat& f)
{
    auto [at, added] = CharIndex.try_emplace(f, std::uint32_t(CharFormats.size()));
    if (added)
        CharFormats.push_back(f);
    return at->second;
}

// Same scheme as the CharFormat overload, for the paragraph table.
std::uint32_t Document::Intern(const ParaFormat& f)
{
    auto [at, added] = ParaIndex.try_emplace(f, std::uint32_t(ParaFormats.size()));
    if (added)
        ParaFormats.push_back(f);
    return at->second;
}

// Finds the '\r' that closes the paragraph holding i. An i past the end is clamped to the last
// unit, and when no mark follows, the last unit is returned. Example: for "ab\rc\r", ParaEnd(1) is
// 2 and ParaEnd(3) is 4.
std::size_t Document::ParaEnd(std::size_t i) const
{
    i = std::min(i, Units.size() - 1);
    std::size_t e = Units.find(u'\r', i);
    return e == std::u16string::npos ? Units.size() - 1 : e;
}

// The search begins at i - 1, so a mark at i counts as part of the paragraph it ends. Example: for
// "ab\rc\r", ParaStart(2) is 0 and ParaStart(3) is 3.
std::size_t Document::ParaStart(std::size_t i) const
{
    i = std::min(i, Units.size() - 1);
    if (i == 0)
        return 0;
    std::size_t b = Units.rfind(u'\r', i - 1);
    return b == std::u16string::npos ? 0 : b + 1;
}

// Every new unit gets charIndex and the paragraph format of the paragraph the edit starts in. A
// '\r' inside text therefore starts paragraphs that copy that format. Units, CharIdx and ParaIdx
// are edited over the same range by the same count, so the three stay parallel.
void Document::Replace(std::size_t from, std::size_t to, const std::u16string& text, std::uint32_t charIndex)
{
    from = std::min(from, Length());
    to = std::clamp(to, from, Length());
    // Read before the edit, because the mark at ParaEnd(from) may lie inside the range being
    // removed.
    std::uint32_t para = ParaIdx[ParaEnd(from)];
    Units.replace(from, to - from, text);
    CharIdx.erase(CharIdx.begin() + std::ptrdiff_t(from), CharIdx.begin() + std::ptrdiff_t(to));
    CharIdx.insert(CharIdx.begin() + std::ptrdiff_t(from), text.size(), charIndex);
    ParaIdx.erase(ParaIdx.begin() + std::ptrdiff_t(from), ParaIdx.begin() + std::ptrdiff_t(to));
    ParaIdx.insert(ParaIdx.begin() + std::ptrdiff_t(from), text.size(), para);
}

// Copies the first count units of other. Their formats are re-interned into this document's
// tables, because other's indexes mean nothing here.
void Document::Replace(std::size_t from, std::size_t to, const Document& other, std::size_t count)
{
    from = std::min(from, Length());
    to = std::clamp(to, from, Length());
    count = std::min(count, other.Units.size());
    std::uint32_t para = ParaIdx[ParaEnd(from)];
    std::vector<std::uint32_t> chars(count), paras(count);
    // These maps cache other's index against this document's index, so each distinct format of
    // other is interned once, however many units use it.
    std::map<std::uint32_t, std::uint32_t> cmap, pmap;
    // Units up to the last mark taken keep their paragraph's format; the tail after it does not.
    const std::size_t marks = count == 0 ? 0 : other.Units.rfind(u'\r', count - 1) + 1; // npos + 1 is 0
    // Example: other is "ab\rcd\r" and count is 5. Then marks is 3, so a, b and the mark keep
    // other's paragraph format, while c and d take para.
    for (std::size_t i = 0; i < count; ++i) {
        auto c = cmap.find(other.CharIdx[i]);
        if (c == cmap.end())
            c = cmap.emplace(other.CharIdx[i], Intern(other.CharFormats[other.CharIdx[i]])).first;
        chars[i] = c->second;
        if (i < marks) {
            auto p = pmap.find(other.ParaIdx[i]);
            if (p == pmap.end())
                p = pmap.emplace(other.ParaIdx[i], Intern(other.ParaFormats[other.ParaIdx[i]])).first;
            paras[i] = p->second;
        } else {
            paras[i] = para; // the inserted tail joins the paragraph it lands in
        }
    }
    // Takes count units of other, starting at its first unit.
    Units.replace(from, to - from, other.Units, 0, count);
    CharIdx.erase(CharIdx.begin() + std::ptrdiff_t(from), CharIdx.begin() + std::ptrdiff_t(to));
    CharIdx.insert(CharIdx.begin() + std::ptrdiff_t(from), chars.begin(), chars.end());
    ParaIdx.erase(ParaIdx.begin() + std::ptrdiff_t(from), ParaIdx.begin() + std::ptrdiff_t(to));
    ParaIdx.insert(ParaIdx.begin() + std::ptrdiff_t(from), paras.begin(), paras.end());
}

// Sets one format on the units from from up to to. The end is clamped to the length; from is not.
// A range with from >= to changes nothing, yet f is still interned and stays in CharFormats.
void Document::SetChar(std::size_t from, std::size_t to, const CharFormat& f)
{
    to = std::min(to, Units.size());
    std::uint32_t idx = Intern(f);
    for (std::size_t i = from; i < to; ++i)
        CharIdx[i] = idx;
}

// Widens the range to whole paragraphs, from the start of the paragraph holding from to the mark
// ending the paragraph holding to - 1. For an empty range only the paragraph of from is changed.
// Example: on "ab\rcd\r", SetPara(4, 4) sets units 3 to 5, and SetPara(1, 4) sets units 0 to 5.
void Document::SetPara(std::size_t from, std::size_t to, const ParaFormat& f)
{
    std::uint32_t idx = Intern(f);
    std::size_t a = ParaStart(from), b = ParaEnd(std::max(from, to == 0 ? 0 : to - 1));
    if (to > from && to <= Units.size() && to > 0 && Units[to - 1] == u'\r')
        b = to - 1;
    for (std::size_t i = a; i <= b && i < Units.size(); ++i)
        ParaIdx[i] = idx;
}

// Inserts before the final mark, so the final mark stays the last unit. Paragraph index 0 is a
// placeholder until EndParagraph or FinishLast sets it.
void Document::Append(const std::u16string& text, std::uint32_t charIndex)
{
    std::size_t at = Units.size() - 1;
    Units.insert(at, text);
    CharIdx.insert(CharIdx.begin() + std::ptrdiff_t(at), text.size(), charIndex);
    ParaIdx.insert(ParaIdx.begin() + std::ptrdiff_t(at), text.size(), 0);
}

// Appends a mark, then gives the paragraph format to every unit from OpenPara up to and including
// the new mark. Only the final mark is left out. OpenPara then points at the unit after the new
// mark. Example: after appending "ab" to "\r", this gives "ab\r\r", sets units 0 to 2, and sets
// OpenPara to 3.
void Document::EndParagraph(std::uint32_t charIndex, const ParaFormat& para)
{
    Append(u"\r", charIndex);
    std::uint32_t p = Intern(para);
    for (std::size_t i = OpenPara; i + 1 < Units.size(); ++i)
        ParaIdx[i] = p;
    OpenPara = Units.size() - 1;
}

// Sets the format of the last paragraph, from its start through the final mark, and the final
// mark's char format.
void Document::FinishLast(const ParaFormat& para, std::uint32_t charIndex)
{
    std::uint32_t p = Intern(para);
    for (std::size_t i = ParaStart(Units.size() - 1); i < Units.size(); ++i)
        ParaIdx[i] = p;
    CharIdx.back() = charIndex;
}

// Compares format values rather than indexes, since two documents can intern the same formats in
// different orders. The text is compared first, so both index arrays have the same length in the
// loop.
bool Document::SameAs(const Document& other) const
{
    if (Units != other.Units)
        return false;
    for (std::size_t i = 0; i < Units.size(); ++i)
        if (!(CharAt(i) == other.CharAt(i)) ||
            !(ParaFormats[ParaIdx[i]] == other.ParaFormats[other.ParaIdx[i]]))
            return false;
    return true;
}

// ---- Code pages ----------------------------------------------------------------------------

int CodePageOfCharset(int charset)
{
    // Maps an RTF \fcharset number to a Windows code page. 0 means none is known, and callers then
    // use the ANSI code page.
    switch (charset) {
    case 0:
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

// Code page 65001 takes the UTF-8 path, 10000 is opened in iconv as MACINTOSH, and any other
// positive page as "CP" followed by its number. If the page is 0 or iconv can't open it, each byte
// becomes the code unit of the same value.
std::u16string DecodeCodePage(const std::string& bytes, int codePage)
{
    std::u16string out;
    if (bytes.empty())
        return out;
    if (codePage == 65001)
        return Utf8ToUtf16(bytes);
    std::string name = codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
    iconv_t cd = codePage > 0 ? iconv_open("UTF-16LE", name.c_str()) : iconv_t(-1);
    if (cd == iconv_t(-1)) {
        for (unsigned char c : bytes)
            out.push_back(char16_t(c));
        return out;
    }
    // Allows four output bytes per input byte plus slack. Each pass of the loop drains what iconv
    // wrote before calling it again.
    std::vector<char> buf(bytes.size() * 4 + 8);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* o = buf.data();
        std::size_t oLeft = buf.size();
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // The output is UTF-16LE, so each pair of bytes, low byte first, makes one code unit.
        for (char* p = buf.data(); p + 1 < o; p += 2)
            out.push_back(char16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8)));
        // E2BIG only means the buffer filled, and the loop runs again with it emptied. Any other
        // failure skips one input byte.
        if (r == std::size_t(-1) && errno != E2BIG) {
            // An undefined or cut byte: shown as a replacement character, then go on.
            out.push_back(u'\uFFFD');
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

// ---- Reader --------------------------------------------------------------------------------

long long ReadControlParam(const char*& at, const char* end, bool& has)
{
    // Reads an optional '-' and then digits. Only the first 10 digits count; later ones are
    // consumed. The value is capped at 0x7FFFFFFF. A '-' with no digits is consumed and gives 0
    // with has false. Example: "-123456789012" gives -1234567890.
    has = false;
    bool neg = false;
    if (at != end && *at == '-') {
        neg = true;
        ++at;
    }
    long long v = 0;
    int digits = 0;
    while (at != end && *at >= '0' && *at <= '9') {
        if (digits < 10)
            v = v * 10 + (*at - '0');
        ++digits;
        ++at;
    }
    if (digits == 0)
        return 0;
    has = true;
    v = std::min(v, 0x7FFFFFFFLL);
    return neg ? -v : v;
}

namespace {

constexpr int kMaxDepth = 256; // groups deeper than this keep their parent's state
// Caps the tab stops kept for one paragraph by \tx and \tb.
constexpr int kMaxTabs = 64;

// ShapeInstruction: the starred instruction of a drawing shape, read only for its picture.
enum class Dest { Text, FontTable, FontName, ColorTable, Skip, FieldResult, ShapeInstruction };

// The character classes of \loch, \hich and \dbch; \af after \dbch names the font of double-byte
// (East Asian) characters.
enum class CharClass { Low, High, Double };

// The state saved at each '{' and restored at the matching '}'.
struct State {
    CharFormat Char;
    // The \f number in force, -1 until one is given. It chooses the code page for escaped bytes.
    int FontNumber = -1;
    // The font given by \af while the class is Double; -1 when none is given.
    int DoubleByteFont = -1;
    CharClass Class = CharClass::Low;
    ParaFormat Para;
    Dest Destination = Dest::Text;
    int UnicodeSkip = 1;
    // Set inside a \shp group, so the shape's picture gets a single placeholder.
    bool InShape = false;
    // Inside a nested table row's properties ({\*\nesttableprops}): the destination whose text
    // the row's end (\nestrow) belongs to; Skip elsewhere.
    Dest NestRowIn = Dest::Skip;
};

// Characters an East Asian font shows: CJK scripts, symbols and punctuation, Hangul, full-width
// forms and the supplementary ideographs (as surrogates).
bool DoubleByte(char16_t c)
{
    // Tests single UTF-16 units. Both halves of a surrogate pair fall in the counted range, so a
    // pair stays in one run.
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// One font-table entry: the name, and the \fcharset read with it.
struct Font {
    std::string Name;
    int Charset = 0;
};

// Reads RTF in a single pass. Run scans bytes; braces push and pop State; backslashes go through
// ControlWord to Word or Symbol. Text collects in Text, and escaped bytes in Bytes, until Flush
// appends it to Doc under the current format.
class Reader {
public:
    // Src is held by reference, so the string must outlive the Reader. defaults is the starting
    // char format.
    Reader(const std::string& s, const CharFormat& defaults) : Src(s) { Cur.Char = defaults; }

    ReadResult Run()
    {
        ReadResult r;
        // The input must begin with "{\rtf".
        if (Src.compare(0, 5, "{\\rtf") != 0) {
            r.Status = ReadStatus::NotRtf;
            return r;
        }
        // Stops at the end of input or when the outermost group closes; bytes after the final
        // brace are ignored.
        while (Pos < Src.size() && !Done) {
            char c = Src[Pos];
            if (c == '{') {
                ++Pos;
                // Flushing before Push and Pop gives text already read the format of the group it
                // was read in, before Cur changes.
                Flush();
                Push();
            } else if (c == '}') {
                ++Pos;
                Flush();
                Pop();
            } else if (c == '\\') {
                ControlWord();
            } else if (c == '\r' || c == '\n') {
                // Raw line ends carry no meaning; only control words make paragraphs.
                ++Pos;
            } else {
                ++Pos;
                if (Pending > 0) {
                    --Pending; // a character standing in for a \u value
                    continue;
                }
                Byte(c);
            }
        }
        Flush();
        // Unclosed groups, or input ending inside an escape, give Truncated, but the document read
        // so far is still returned.
        if (Depth > 0 || Broken)
            r.Status = ReadStatus::Truncated;
        // A last \par with nothing after it is the document's own final mark.
        const std::u16string& t = Doc.Text();
        // Example: the text "ab\r\r" after a last \par loses the unit before the final mark,
        // leaving "ab\r". The final mark then takes that \par's paragraph and char formats.
        if (LastWasPar && t.size() >= 2 && t[t.size() - 2] == u'\r') {
            Doc.Replace(t.size() - 2, t.size() - 1, u"", 0);
            r.EndedWithPar = true;
            Doc.FinishLast(LastPara, LastParChar);
        } else {
            // Otherwise the final mark takes the state in force at the end of input.
            Doc.FinishLast(Cur.Para, Doc.Intern(Cur.Char));
        }
        r.Doc = std::move(Doc);
        return r;
    }

private:
    // Depth keeps counting past kMaxDepth so braces still match, but only groups within the limit
    // save their state.
    void Push()
    {
        if (Depth < kMaxDepth)
            Stack.push_back(Cur);
        ++Depth;
        // SkipStar marks a \* seen since the last '{'; a new group starts unmarked.
        SkipStar = false;
    }

    void Pop()
    {
        if (Depth == 0) {
            Done = true; // the closing brace of the document
            return;
        }
        // A font entry whose group closes without a ';' is still recorded.
        if (Cur.Destination == Dest::FontName || Cur.Destination == Dest::FontTable)
            EndFont();
        --Depth;
        if (Depth < kMaxDepth && !Stack.empty()) {
            Cur = Stack.back();
            Stack.pop_back();
        }
        if (Depth == 0)
            Done = true;
    }

    // Moves Pos past the parameter.
    long long ReadParam(bool& has)
    {
        const char* at = Src.data() + Pos;
        long long v = ReadControlParam(at, Src.data() + Src.size(), has);
        Pos = std::size_t(at - Src.data());
        return v;
    }

    // Pos starts at the backslash. A non-letter makes a control symbol. Letters make a control
    // word, followed by an optional parameter and one space that belongs to the word.
    void ControlWord()
    {
        ++Pos; // the backslash
        // A backslash as the last byte marks the input as cut short.
        if (Pos >= Src.size()) {
            Broken = true;
            return;
        }
        char c = Src[Pos];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            ++Pos;
            Symbol(c);
            return;
        }
        std::size_t start = Pos;
        while (Pos < Src.size() &&
               ((Src[Pos] >= 'a' && Src[Pos] <= 'z') || (Src[Pos] >= 'A' && Src[Pos] <= 'Z')))
            ++Pos;
        // A control word has at most 32 letters; a longer one is no word this reader knows, and
        // none of its letters is text.
        std::string word = Pos - start <= 32 ? Src.substr(start, Pos - start) : std::string();
        bool has = false;
        long long p = ReadParam(has);
        if (Pos < Src.size() && Src[Pos] == ' ')
            ++Pos;
        Word(word, p, has);
    }

    // Escaped braces and backslashes are literal text, and they count against Pending like any
    // other character.
    void Symbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            if (Pending > 0) {
                --Pending;
                return;
            }
            Byte(c);
            return;
        case '\'': {
            // Two more bytes are needed; fewer means the input ends inside the escape.
            if (Pos + 2 > Src.size()) {
                Broken = true;
                Pos = Src.size();
                return;
            }
            auto hex = [](char h) -> int {
                if (h >= '0' && h <= '9')
                    return h - '0';
                if (h >= 'a' && h <= 'f')
                    return h - 'a' + 10;
                if (h >= 'A' && h <= 'F')
                    return h - 'A' + 10;
                return -1;
            };
            int hi = hex(Src[Pos]), lo = hex(Src[Pos + 1]);
            if (hi < 0 || lo < 0)
                return; // not an escape: the characters are read as text
            Pos += 2;
            if (Pending > 0) {
                --Pending;
                return;
            }
            // Escaped bytes are kept raw and decoded together by FlushBytes, so a two-byte
            // character written as two escapes decodes as one.
            Bytes.push_back(char(hi * 16 + lo));
            return;
        }
        case '*':
            // Destinations marked so are skipped, but for a shape's instruction (see Word).
            SkipStar = true;
            // Text read so far goes to the old destination. StarredIn lets \shpinst and
            // \nesttableprops tell text from other destinations.
            Flush();
            StarredIn = Cur.Destination;
            Cur.Destination = Dest::Skip;
            return;
        case '~':
            Emit(u"\u00A0");
            return;
        case '_':
            Emit(u"\u2011");
            return;
        case '-':
            return; // optional hyphen
        // A backslash followed by a raw CR or LF.
        case '\r':
        case '\n':
            Par();
            return; // a backslash before a line end is a paragraph mark
        case '\t':
            Emit(u"\t");
            return;
        default:
            return;
        }
    }

    // Handles a plain byte of the input, read outside any escape.
    void Byte(char c)
    {
        if (c == ';' && (Cur.Destination == Dest::FontTable || Cur.Destination == Dest::FontName)) {
            // Only a plain ';' ends a font's name; an escaped one is part of it.
            FlushBytes();
            EndFont();
            return;
        }
        // Once escaped bytes are pending, plain ASCII joins them, so the whole run decodes in one
        // call. A byte of 0x80 or above is code-page text.
        if (static_cast<unsigned char>(c) >= 0x80 || !Bytes.empty()) {
            Bytes.push_back(c);
            return;
        }
        if (c == '\t') {
            Emit(u"\t");
            return;
        }
        if (Cur.Destination == Dest::FontTable || Cur.Destination == Dest::FontName) {
            FontText(std::u16string(1, char16_t(c)));
            return;
        }
        // Each ';' closes one entry, and an entry with no \red, \green or \blue is CLR_INVALID.
        // Example: "{\colortbl;\red255\green0\blue0;}" gives CLR_INVALID then RGB(255,0,0), so
        // \cf1 is red.
        if (Cur.Destination == Dest::ColorTable) {
            if (c == ';') {
                Colors.push_back(ColorSet ? RGB(Red, Green, Blue) : CLR_INVALID);
                Red = Green = Blue = 0;
                ColorSet = false;
            }
            return;
        }
        if (Cur.Destination != Dest::Text && Cur.Destination != Dest::FieldResult)
            return;
        char16_t u = char16_t(static_cast<unsigned char>(c));
        // Raw control bytes are dropped.
        if (u < 0x20)
            return;
        AddText(std::u16string(1, u));
    }

    // Text of the document: a cell ended before it is first closed by a tab.
    void AddText(const std::u16string& s)
    {
        if (s.empty())
            return;
        // Example: "a\cell\cell b\cell\row" gives "a\t\tb". The tab for the last cell never comes,
        // because Par clears CellEnded.
        if (CellEnded) {
            Text += u'\t';
            CellEnded = false;
        }
        Text += s;
    }

    // A number of 0 or more takes its charset from the font table. An unknown font, charset 0, or
    // a charset with no code page falls back to AnsiCodePage, which \ansicpg sets.
    int CodePageOfFont(int number, int charset) const
    {
        if (number >= 0) {
            auto f = Fonts.find(number);
            if (f == Fonts.end())
                return AnsiCodePage;
            charset = f->second.Charset;
        }
        int cp = CodePageOfCharset(charset);
        return charset != 0 && cp ? cp : AnsiCodePage;
    }

    // Escaped bytes are in the code page of the font they are shown in (in the font table: of the
    // font being named).
    int CurrentCodePage() const
    {
        if (Cur.Destination == Dest::FontTable || Cur.Destination == Dest::FontName)
            return CodePageOfFont(-1, FontCharset);
        if (Cur.Class == CharClass::Double && Cur.DoubleByteFont >= 0)
            return CodePageOfFont(Cur.DoubleByteFont, 0);
        return CodePageOfFont(Cur.FontNumber, 0);
    }

    // Turns the escaped bytes collected so far into text.
    void FlushBytes()
    {
        if (Bytes.empty())
            return;
        std::string b;
        // Swapping empties Bytes before the decode.
        b.swap(Bytes);
        std::u16string u = DecodeCodePage(b, CurrentCodePage());
        // Control characters have control words of their own; raw ones are dropped.
        u.erase(std::remove_if(u.begin(), u.end(), [](char16_t c) { return c < 0x20 && c != u'\t'; }),
                u.end());
        if (Cur.Destination == Dest::FontTable || Cur.Destination == Dest::FontName)
            FontText(u);
        else if (Cur.Destination == Dest::Text || Cur.Destination == Dest::FieldResult)
            AddText(u);
    }

    // Decodes pending bytes, then appends Text to Doc under the format in force now.
    // Format-changing control words flush first, so each run gets the format it was read under.
    void Flush()
    {
        FlushBytes();
        if (Text.empty())
            return;
        std::uint32_t format = Doc.Intern(Cur.Char);
        auto f = Cur.DoubleByteFont >= 0 ? Fonts.find(Cur.DoubleByteFont) : Fonts.end();
        if (f == Fonts.end() || f->second.Name.empty()) {
            Doc.Append(Text, format);
        } else {
            // East Asian characters in the font \dbch\af named, the others in the current one.
            CharFormat wide = Cur.Char;
            wide.Face = f->second.Name;
            wide.Charset = f->second.Charset;
            std::uint32_t wideFormat = Doc.Intern(wide);
            // Splits Text into runs by DoubleByte. Example: "a漢b" becomes three appends: "a" in
            // format, "漢" in wideFormat, and "b" in format.
            for (std::size_t at = 0; at < Text.size();) {
                bool dbcs = DoubleByte(Text[at]);
                std::size_t end = at;
                while (end < Text.size() && DoubleByte(Text[end]) == dbcs)
                    ++end;
                Doc.Append(Text.substr(at, end - at), dbcs ? wideFormat : format);
                at = end;
            }
        }
        Text.clear();
        // Text after a \par means that \par is not the document's final mark.
        LastWasPar = false;
    }

    // Adds text made by control words and symbols to the current destination.
    void Emit(const std::u16string& s)
    {
        FlushBytes();
        if (Cur.Destination == Dest::FontTable || Cur.Destination == Dest::FontName) {
            FontText(s);
            return;
        }
        if (Cur.Destination != Dest::Text && Cur.Destination != Dest::FieldResult)
            return;
        AddText(s);
    }

    // A \par in any destination other than text or a field result is ignored.
    void Par()
    {
        if (Cur.Destination != Dest::Text && Cur.Destination != Dest::FieldResult)
            return;
        // A row's end adds no tab for its last cell.
        CellEnded = false;
        Flush();
        // The mark takes the current char format, and the paragraph takes Cur.Para.
        std::uint32_t c = Doc.Intern(Cur.Char);
        Doc.EndParagraph(c, Cur.Para);
        LastWasPar = true;
        // Kept so Run can give these formats to the final mark if the document ends with this
        // \par.
        LastPara = Cur.Para;
        LastParChar = c;
    }

    void FontText(const std::u16string& s)
    {
        // Font names are capped at 256 units.
        for (char16_t ch : s) {
            if (FontName.size() < 256)
                FontName.push_back(ch);
        }
    }

    // Stores the font under its number with trailing spaces trimmed. A new number is only added
    // while there are fewer than 4096 fonts, but known numbers can be redefined. The name and
    // charset are then reset for the next entry.
    void EndFont()
    {
        if (FontNumberInTable >= 0) {
            Font f;
            std::u16string n = FontName;
            while (!n.empty() && n.back() == u' ')
                n.pop_back();
            f.Name = Utf16ToUtf8(n);
            f.Charset = FontCharset;
            if (Fonts.size() < 4096 || Fonts.count(FontNumberInTable))
                Fonts[FontNumberInTable] = f;
        }
        FontNumberInTable = -1;
        FontName.clear();
        FontCharset = 0;
    }

    // A number missing from the table sets only FontNumber. A font with an empty name keeps the
    // face but still sets the charset.
    void ApplyFont(long long n)
    {
        Cur.FontNumber = int(n);
        auto f = Fonts.find(n);
        if (f != Fonts.end()) {
            if (!f->second.Name.empty())
                Cur.Char.Face = f->second.Name;
            Cur.Char.Charset = f->second.Charset;
        }
    }

    // Size is in twentieths of a point: \fs24, which is in half points, becomes 240. \plain also
    // clears the double-byte font and class, and applies the \deff font.
    void ResetChar()
    {
        Cur.Char.Effects = EffectAutoColor;
        Cur.Char.Color = 0;
        Cur.Char.Size = 240; // 12 points: the size RTF text has until \fs says otherwise
        Cur.Char.Offset = 0;
        Cur.DoubleByteFont = -1;
        Cur.Class = CharClass::Low;
        ApplyFont(DefaultFont);
    }

    void SetEffect(DWORD e, bool on)
    {
        if (on)
            Cur.Char.Effects |= e;
        else
            Cur.Char.Effects &= ~e;
    }

    void Word(const std::string& w, long long param, bool has)
    {
        const int p = int(param);
        // Control words that change the format end the text run before them.
        if (w == "u") {
            FlushBytes();
            // A signed 16-bit value; one beyond that range stands for no character there is.
            char16_t u =
                param < -32768 || param > 65535 ? u'\uFFFD' : char16_t(param < 0 ? param + 65536 : param);
            // Control characters other than the tab have their own control words.
            if (u >= 0x20 || u == u'\t')
                Emit(std::u16string(1, u));
            Pending = Cur.UnicodeSkip;
            return;
        }
        // Any other control word cancels the skip count still left.
        Pending = 0;
        if (w == "par" || w == "sect" || w == "page") {
            Par();
            return;
        }
        if (w == "line") {
            // U+000B is a line break inside the paragraph.
            Emit(u"\u000B");
            return;
        }
        if (w == "tab") {
            Emit(u"\t");
            return;
        }
        // Table cells: a tab between the cells of a row, each row a paragraph of its own. A table
        // inside a cell reads the same way, its rows paragraphs within the outer cell.
        if (w == "cell" || w == "nestcell") {
            if (Cur.Destination == Dest::Text || Cur.Destination == Dest::FieldResult) {
                FlushBytes();
                // With nothing between two \cell words, the first tab is written now, so an empty
                // cell still gets its tab.
                if (CellEnded)
                    Text += u'\t';
                CellEnded = true;
            }
            return;
        }
        if (w == "row") {
            Par();
            return;
        }
        // A nested table's row ends inside the group of the row's properties, a destination
        // marked to be skipped by readers that know nothing of nested tables: the row ends in
        // the text that group stands in (those readers take {\nonesttables} instead, skipped here).
        if (w == "nesttableprops" && Cur.Destination == Dest::Skip && SkipStar &&
            (StarredIn == Dest::Text || StarredIn == Dest::FieldResult)) {
            // Remembers which text destination the nested row's properties stand in.
            Cur.NestRowIn = StarredIn;
            return;
        }
        if (w == "nestrow") {
            // Ends the paragraph in the text outside the skipped group, then goes back to
            // skipping.
            if (Cur.Destination == Dest::Skip && Cur.NestRowIn != Dest::Skip) {
                Cur.Destination = Cur.NestRowIn;
                Par();
                Cur.Destination = Dest::Skip;
            } else {
                Par();
            }
            return;
        }
        // Built once, then shared by every Reader.
        static const std::map<std::string, char16_t> symbols = {
            {"emdash", u'\u2014'},    {"endash", u'\u2013'},    {"lquote", u'\u2018'}, {"rquote", u'\u2019'},
            {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'}, {"bullet", u'\u2022'}, {"emspace", u'\u2003'},
            {"enspace", u'\u2002'},   {"qmspace", u'\u2005'}};
        if (auto s = symbols.find(w); s != symbols.end()) {
            Emit(std::u16string(1, s->second));
            return;
        }
        Flush();
        // Inside the color table only \red, \green and \blue count, each clamped to 0 to 255.
        if (Cur.Destination == Dest::ColorTable) {
            if (w == "red")
                Red = BYTE(std::clamp(p, 0, 255)), ColorSet = true;
            else if (w == "green")
                Green = BYTE(std::clamp(p, 0, 255)), ColorSet = true;
            else if (w == "blue")
                Blue = BYTE(std::clamp(p, 0, 255)), ColorSet = true;
            return;
        }
        // In the font table, \f starts a new entry and first closes any open one. Picture, panose
        // and alternate-name groups are skipped until their group closes.
        if (Cur.Destination == Dest::FontTable || Cur.Destination == Dest::FontName) {
            if (w == "f") {
                EndFont();
                FontNumberInTable = p;
                Cur.Destination = Dest::FontName;
            } else if (w == "fcharset") {
                FontCharset = p;
            } else if (w == "pict" || w == "panose" || w == "falt") {
                Cur.Destination = Dest::Skip;
            }
            return;
        }
        if (w == "fonttbl") {
            Cur.Destination = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            Cur.Destination = Dest::ColorTable;
            // A second color table replaces the first.
            Colors.clear();
            return;
        }
        // Groups whose contents are not document text.
        if (w == "stylesheet" || w == "info" || w == "header" || w == "footer" || w == "headerl" ||
            w == "headerr" || w == "footerl" || w == "footerr" || w == "footnote" || w == "fldinst" ||
            w == "object" || w == "xe" || w == "tc" || w == "listtable" || w == "listoverridetable" ||
            w == "themedata" || w == "colorschememapping" || w == "latentstyles" || w == "datastore" ||
            w == "generator" || w == "filetbl" || w == "revtbl" || w == "rsidtbl" || w == "nonesttables") {
            Cur.Destination = Dest::Skip;
            return;
        }
        // A starred \shpinst in text inside a shape is read only to find its picture.
        if (w == "shpinst" && Cur.Destination == Dest::Skip && SkipStar && Cur.InShape &&
            (StarredIn == Dest::Text || StarredIn == Dest::FieldResult)) {
            Cur.Destination = Dest::ShapeInstruction;
            return;
        }
        // Starts a shape that has no placeholder yet.
        if (w == "shp" && (Cur.Destination == Dest::Text || Cur.Destination == Dest::FieldResult)) {
            Cur.InShape = true;
            ShapePictured = false;
            return;
        }
        if (w == "pict") {
            // Pictures are not kept: one placeholder character stands for each. A shape's picture
            // is in its instruction and again in its result for older readers: one placeholder.
            bool text = Cur.Destination == Dest::Text || Cur.Destination == Dest::FieldResult;
            // The first picture of a shape adds U+FFFC, and any later picture of the same shape
            // adds nothing. A picture outside a shape always adds one.
            if ((text || Cur.Destination == Dest::ShapeInstruction) && !(Cur.InShape && ShapePictured)) {
                AddText(u"\uFFFC");
                ShapePictured = Cur.InShape;
            }
            // The picture data is skipped until its group closes.
            Cur.Destination = Dest::Skip;
            return;
        }
        if (w == "fldrslt") {
            // Only a field result inside text is shown; field instructions are skipped.
            if (Cur.Destination == Dest::Text)
                Cur.Destination = Dest::FieldResult;
            return;
        }
        if (w == "bin") {
            // \bin is followed by n raw bytes, which are skipped unread, clamped to the end of
            // input.
            std::size_t n = has && p > 0 ? std::size_t(p) : 0;
            Pos = std::min(Src.size(), Pos + n);
            return;
        }
        // Formatting words in skipped groups and shape instructions have no effect.
        if (Cur.Destination == Dest::Skip || Cur.Destination == Dest::ShapeInstruction)
            return;
        if (w == "ansicpg") {
            if (p > 0)
                AnsiCodePage = p;
        } else if (w == "deff") {
            DefaultFont = p;
        } else if (w == "uc") {
            // Clamped to 0 to 16.
            Cur.UnicodeSkip = std::clamp(p, 0, 16);
        } else if (w == "plain") {
            ResetChar();
        } else if (w == "f") {
            ApplyFont(p);
        } else if (w == "loch" || w == "rtlch") {
            Cur.Class = CharClass::Low;
        } else if (w == "hich") {
            Cur.Class = CharClass::High;
        } else if (w == "dbch") {
            Cur.Class = CharClass::Double;
        } else if (w == "af") {
            // \af only counts after \dbch.
            if (Cur.Class == CharClass::Double)
                Cur.DoubleByteFont = p;
        } else if (w == "fs") {
            // Example: \fs24 gives 240. \fs0 and \fs with no number are ignored.
            if (has && p > 0)
                Cur.Char.Size = std::clamp(p, 1, 3276) * 10;
        } else if (w == "b") {
            // \b or \b1 turns bold on, and \b0 turns it off; the words that follow use the same
            // rule.
            SetEffect(EffectBold, !has || p != 0);
        } else if (w == "i") {
            SetEffect(EffectItalic, !has || p != 0);
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth" || w == "uldash") {
            SetEffect(EffectUnderline, !has || p != 0);
        } else if (w == "ulnone") {
            SetEffect(EffectUnderline, false);
        } else if (w == "strike" || w == "striked") {
            SetEffect(EffectStrike, !has || p != 0);
        } else if (w == "cf") {
            // Index 0, an index out of range, or an entry with no color values gives auto color.
            if (p > 0 && std::size_t(p) < Colors.size() && Colors[std::size_t(p)] != CLR_INVALID) {
                Cur.Char.Color = Colors[std::size_t(p)];
                Cur.Char.Effects &= ~EffectAutoColor;
            } else {
                Cur.Char.Color = 0;
                Cur.Char.Effects |= EffectAutoColor;
            }
        } else if (w == "up") {
            Cur.Char.Offset = std::clamp(has ? p : 6, -32760, 32760) * 10;
        } else if (w == "dn") {
            Cur.Char.Offset = -std::clamp(has ? p : 6, -32760, 32760) * 10;
        } else if (w == "super") {
            // A third of the size. Example: a size of 240 gives an offset of 80.
            Cur.Char.Offset = Cur.Char.Size / 3;
        } else if (w == "sub") {
            Cur.Char.Offset = -Cur.Char.Size / 3;
        } else if (w == "nosupersub") {
            Cur.Char.Offset = 0;
        } else if (w == "pard") {
            // Resets alignment, margins and tab stops together.
            Cur.Para = ParaFormat{};
        } else if (w == "ql") {
            Cur.Para.Alignment = Align::Left;
        } else if (w == "qc") {
            Cur.Para.Alignment = Align::Center;
        } else if (w == "qr") {
            Cur.Para.Alignment = Align::Right;
        } else if (w == "qj") {
            Cur.Para.Alignment = Align::Justify;
        } else if (w == "li") {
            // Margins are in twips, clamped to plus or minus 31680.
            Cur.Para.Left = std::clamp(p, -31680, 31680);
        } else if (w == "ri") {
            Cur.Para.Right = std::clamp(p, -31680, 31680);
        } else if (w == "fi") {
            Cur.Para.First = std::clamp(p, -31680, 31680);
        } else if (w == "tx" || w == "tb") {
            // Tab stops are kept sorted and without duplicates. Only positive ones are taken, and
            // at most kMaxTabs of them.
            if (int(Cur.Para.Tabs.size()) < kMaxTabs && p > 0) {
                Cur.Para.Tabs.push_back(std::min(p, 31680));
                std::sort(Cur.Para.Tabs.begin(), Cur.Para.Tabs.end());
                Cur.Para.Tabs.erase(std::unique(Cur.Para.Tabs.begin(), Cur.Para.Tabs.end()),
                                    Cur.Para.Tabs.end());
            }
        }
    }

    // Must outlive the Reader.
    const std::string& Src;
    std::size_t Pos = 0;
    bool Done = false;
    bool Broken = false;
    // Counts open groups, including groups past kMaxDepth that saved no state.
    int Depth = 0;
    bool SkipStar = false;
    Dest StarredIn = Dest::Text; // the destination a \* group was marked in
    bool CellEnded = false;      // a \cell whose tab is still to come
    bool ShapePictured = false;  // the shape being read has its placeholder
    State Cur;
    std::vector<State> Stack;
    Document Doc;
    // Text read since the last Flush, already decoded.
    std::u16string Text;
    // Escaped bytes waiting for FlushBytes to decode them.
    std::string Bytes;
    int Pending = 0; // characters still to skip after a \u
    // Used until \ansicpg sets it, and whenever a font gives no code page.
    int AnsiCodePage = 1252;
    int DefaultFont = 0;
    std::map<int, Font> Fonts;
    // The number of the font-table entry being read, -1 when there is none.
    int FontNumberInTable = -1;
    std::u16string FontName;
    int FontCharset = 0;
    // Looked up by \cf; index 0 is the first entry read.
    std::vector<COLORREF> Colors;
    BYTE Red = 0, Green = 0, Blue = 0;
    bool ColorSet = false;
    bool LastWasPar = false;
    ParaFormat LastPara;
    std::uint32_t LastParChar = 0;
};

} // namespace

// Each call uses a Reader of its own, and the returned result holds the document.
ReadResult ReadRtf(const std::string& rtf, const CharFormat& defaults)
{
    Reader r(rtf, defaults);
    return r.Run();
}

// ---- Writer --------------------------------------------------------------------------------

std::string WriteRtf(const Document& doc, std::size_t from, std::size_t to)
{
    // to is clamped to the length, and from to to.
    const std::u16string& t = doc.Text();
    to = std::min(to, t.size());
    from = std::min(from, to);

    // The first pass collects the fonts and colors of the range so the writer can be built with
    // its tables, and the second pass writes. Colors are numbered from 1, since the reader takes
    // \cf0 as auto color.
    std::vector<RtfFont> fonts;
    std::vector<COLORREF> colors;
    auto faceIndex = [&](const CharFormat& f) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i].Face == f.Face && fonts[i].Charset == f.Charset)
                return int(i);
        fonts.push_back({f.Face, f.Charset});
        return int(fonts.size() - 1);
    };
    auto colorIndex = [&](COLORREF c) {
        for (std::size_t i = 0; i < colors.size(); ++i)
            if (colors[i] == c)
                return int(i + 1);
        colors.push_back(c);
        return int(colors.size());
    };
    for (std::size_t i = from; i < to; ++i) {
        const CharFormat& f = doc.CharAt(i);
        faceIndex(f);
        if (!(f.Effects & EffectAutoColor))
            colorIndex(f.Color);
    }
    // An empty range still gets the font of from, so the table has at least one entry.
    if (fonts.empty())
        faceIndex(doc.CharAt(from));

    RtfWriter out(fonts, colors);
    bool paraOpen = false;
    const CharFormat* last = nullptr;
    for (std::size_t i = from; i < to; ++i) {
        if (!paraOpen) {
            // A paragraph opens at the start of the range and after each mark.
            out.BeginParagraph(doc.ParaAt(i));
            paraOpen = true;
        }
        const CharFormat& f = doc.CharAt(i);
        // Format words are written only when the format changes. \plain resets everything first,
        // so only the effects that are set are written.
        if (!last || !(f == *last)) {
            out.Word("\\plain");
            out.Number("f", faceIndex(f));
            // Twentieths of a point are rounded to half points. Example: 245 gives (245 + 5) / 10
            // = 25.
            out.Number("fs", (f.Size + 5) / 10);
            if (f.Effects & EffectBold)
                out.Word("\\b");
            if (f.Effects & EffectItalic)
                out.Word("\\i");
            if (f.Effects & EffectUnderline)
                out.Word("\\ul");
            if (f.Effects & EffectStrike)
                out.Word("\\strike");
            if (!(f.Effects & EffectAutoColor))
                out.Number("cf", colorIndex(f.Color));
            if (f.Offset > 0)
                out.Number("up", (f.Offset + 5) / 10);
            else if (f.Offset < 0)
                out.Number("dn", (-f.Offset + 5) / 10);
            out.Space();
            last = &f;
        }
        // A mark closes the paragraph; a range ending mid-paragraph leaves it open.
        if (t[i] == u'\r') {
            out.EndParagraph();
            paraOpen = false;
        } else {
            // Each unit is passed on its own.
            out.Text(std::u16string_view(&t[i], 1));
        }
    }
    return out.Finish();
}

} // namespace richtext
