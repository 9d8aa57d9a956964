#include "RudUvud/support/Daehtmle.h"

#include "RudUvud/support/DerOdoz.h"

#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <limits>

bool IsWinXP = true;

namespace {

// Only ASCII letters change, so the bytes of UTF-8 sequences pass through untouched.
char AsciiUpper(char Ch)
{
    return (Ch >= 'a' && Ch <= 'z') ? static_cast<char>(Ch - 'a' + 'A') : Ch;
}

bool StartsWithNoCase(const AnsiString& S, std::size_t At, const char* Prefix)
{
    const std::size_t N = std::strlen(Prefix);
    // Written as a subtraction so that At + N cannot overflow; an At past the end never matches.
    if (At > S.size() || S.size() - At < N)
        return false;
    for (std::size_t I = 0; I < N; ++I)
        if (AsciiUpper(S[At + I]) != AsciiUpper(Prefix[I]))
            return false;
    return true;
}

// The entities of the preparation. The 8-bit text is UTF-8, so each becomes the UTF-8 form of its
// character rather than a single code page byte.
struct TEntity {
    const char* Name;
    const char* Text;
};
// Looked up in this order, case-insensitively, so "&AMP;" is replaced just as "&amp;" is.
const TEntity PreparedEntities[] = {
    {"&amp;", "&"},         {"&quot;", "\""},      {"&sect;", "\u00A7"},
    {"&permil;", "\u2030"}, {"&reg;", "\u00AE"},   {"&copy;", "\u00A9"},
    {"&para;", "\u00B6"},   {"&trade;", "\u2122"}, {"&euro;", "\u20AC"},
};

AnsiString ReplaceEntities(const AnsiString& S)
{
    AnsiString Result;
    Result.reserve(S.size());
    // Scanning resumes after each replacement, so "&amp;quot;" becomes the literal "&quot;" and is
    // not replaced a second time. An '&' that starts no known entity is copied as it is.
    for (std::size_t I = 0; I < S.size();) {
        bool Replaced = false;
        if (S[I] == '&') {
            for (const TEntity& E : PreparedEntities) {
                if (StartsWithNoCase(S, I, E.Name)) {
                    Result += E.Text;
                    I += std::strlen(E.Name);
                    Replaced = true;
                    break;
                }
            }
        }
        if (!Replaced)
            Result += S[I++];
    }
    return Result;
}

// Every "<#" loses its '<' and the first '>' after it goes, in one pass. A '<' left right before a
// '#' (also one that a removed '>' brought together with it) forms a new field mark, so it goes as
// well and owes one more '>'.
AnsiString RemoveFieldMarks(const AnsiString& S)
{
    // Example: "x<#f>y" gives "x#fy". "<<#a>>" gives "#a", because the '#' pops both '<' and so
    // owes two '>'.
    AnsiString Result;
    Result.reserve(S.size());
    std::size_t OwedCloses = 0;
    for (char Ch : S) {
        if (Ch == '#') {
            while (!Result.empty() && Result.back() == '<') {
                Result.pop_back();
                ++OwedCloses;
            }
            Result += Ch;
        } else if (Ch == '>' && OwedCloses > 0) {
            --OwedCloses;
        } else {
            Result += Ch;
        }
    }
    return Result;
}

// The values have red in the low byte: "clred" is 0x0000FF and "clblue" is 0xFF0000.
const struct {
    const char* Name;
    TColor Color;
} LiteralColors[] =
    {
        {"clred", 0x0000FF},  {"clblack", 0x000000},  {"clblue", 0xFF0000},    {"clgreen", 0x008000},
        {"claqua", 0xFFFF00}, {"clyellow", 0x00FFFF}, {"clfuchsia", 0xFF00FF}, {"clwhite", 0xFFFFFF},
        {"cllime", 0x00FF00}, {"clsilver", 0xC0C0C0}, {"clgray", 0x808080},    {"clolive", 0x008080},
        {"clnavy", 0x800000}, {"clpurple", 0x800080}, {"clteal", 0x808000},    {"clmaroon", 0x000080},
},
  SystemColors[] = {
      {"clbackground", 0x80000001},
      {"clactivecaption", 0x80000002},
      {"clinactivecaption", 0x80000003},
      {"clmenu", 0x80000004},
      {"clwindow", 0x80000005},
      {"clwindowframe", 0x80000006},
      {"clmenutext", 0x80000007},
      {"clwindowtext", 0x80000008},
      {"clcaptiontext", 0x80000009},
      {"clactiveborder", 0x8000000A},
      {"clinactiveborder", 0x8000000B},
      {"clappworkspace", 0x8000000C},
      {"clhighlight", 0x8000000D},
      {"clhighlighttext", 0x8000000E},
      {"clbtnface", 0x8000000F},
      {"clbtnshadow", 0x80000010},
      {"clgraytext", 0x80000011},
      {"clbtntext", 0x80000012},
      {"clinactivecaptiontext", 0x80000013},
      {"clbtnhighlight", 0x80000014},
      {"cl3ddkshadow", 0x80000015},
      {"cl3dlight", 0x80000016},
      {"clinfotext", 0x80000017},
      {"clinfobk", 0x80000018},
};

int HexDigit(char Ch)
{
    if (Ch >= '0' && Ch <= '9')
        return Ch - '0';
    if (Ch >= 'A' && Ch <= 'F')
        return Ch - 'A' + 10;
    if (Ch >= 'a' && Ch <= 'f')
        return Ch - 'a' + 10;
    return -1;
}

// A pair that runs past the end or holds a non-hex digit gives 0, so a short or malformed colour
// leaves the bytes it lacks at zero.
unsigned HexPair(const AnsiString& Digits, std::size_t At)
{
    if (At + 2 > Digits.size())
        return 0;
    int Hi = HexDigit(Digits[At]), Lo = HexDigit(Digits[At + 1]);
    if (Hi < 0 || Lo < 0)
        return 0;
    return unsigned(Hi * 16 + Lo);
}

} // namespace

// ---- Preparing -----------------------------------------------------------------------------------

AnsiString HTMLPrepare(const AnsiString& S)
{
    // Entities go first, so an "&amp;" can never be turned into part of a field mark; each step is
    // skipped when its marker is absent.
    AnsiString Result = S.find('&') != AnsiString::npos ? ReplaceEntities(S) : S;
    if (Result.find("<#") != AnsiString::npos)
        Result = RemoveFieldMarks(Result);
    if (Result.find_first_of("\r\n") != AnsiString::npos) {
        // A line end between tags is a break; inside a tag (an attribute written over two
        // lines) it is blank space, so the tag stays one tag.
        AnsiString Lines;
        Lines.reserve(Result.size() + 16);
        bool InTag = false;
        char Quote = 0;
        for (std::size_t I = 0; I < Result.size(); ++I) {
            const char Ch = Result[I];
            // A '<' only opens a tag if some '>' follows it, so a stray '<' near the end cannot
            // swallow the line ends after it.
            if (!InTag && Ch == '<' && Result.find('>', I + 1) != AnsiString::npos) {
                InTag = true;
                Quote = 0;
            } else if (InTag && Quote == 0 && Ch == '>') {
                InTag = false;
            } else if (InTag && (Ch == '"' || Ch == '\'')) {
                // Inside quotes a '>' does not close the tag; a quote of the other kind inside
                // quotes is kept as text.
                Quote = Quote == 0 ? Ch : (Quote == Ch ? 0 : Quote);
            }
            if (InTag && (Ch == '\r' || Ch == '\n')) {
                // A CR LF pair inside a tag gives one space: the CR adds it, and an LF right after
                // a CR adds nothing. Example: "<A\r\nHREF>" becomes "<A HREF>".
                if (Ch == '\r' || I == 0 || Result[I - 1] != '\r')
                    Lines += ' ';
            } else if (Ch == '\r') {
                Lines += "<BR>";
            } else if (Ch != '\n') {
                Lines += Ch;
            }
        }
        Result = std::move(Lines);
    }
    return Result;
}

AnsiString HTMLRunEntities(const AnsiString& Run)
{
    // Only these three entities are read here, and they must be written in lower case.
    if (Run.find('&') == AnsiString::npos)
        return Run;
    AnsiString Result;
    Result.reserve(Run.size());
    for (std::size_t I = 0; I < Run.size();) {
        if (Run.compare(I, 6, "&nbsp;") == 0) {
            Result += ' ';
            I += 6;
        } else if (Run.compare(I, 4, "&lt;") == 0) {
            Result += '<';
            I += 4;
        } else if (Run.compare(I, 4, "&gt;") == 0) {
            Result += '>';
            I += 4;
        } else {
            Result += Run[I++];
        }
    }
    return Result;
}

// ---- Cutting into runs and tags -------------------------------------------------------------------

THTMLToken THTMLReader::Peek(bool WordWrap) const
{
    THTMLToken Token;
    // At the end the token keeps its default values and a length of zero, so Consume does not
    // move.
    if (AtEnd())
        return Token;
    const std::size_t Remaining = FText.size() - FPos;
    if (FText[FPos] == '<') {
        if (Remaining <= 2) {
            Token.Length = Remaining; // a lone "<x" at the end is dropped
            return Token;
        }
        // A tag with no '>' runs to the end of the text.
        const std::size_t Close = FText.find('>', FPos);
        const std::size_t End = Close == AnsiString::npos ? FText.size() : Close + 1;
        Token.Kind = tkTag;
        Token.Length = End - FPos;
        Token.Text = FText.substr(FPos, Token.Length);
        return Token;
    }
    const std::size_t Tag = FText.find('<', FPos);
    std::size_t End = Tag == AnsiString::npos ? FText.size() : Tag;
    // With word wrap a run ends just after its first space, so each word keeps its trailing space
    // and a line can break between tokens.
    if (WordWrap) {
        const std::size_t Space = FText.find(' ', FPos);
        if (Space != AnsiString::npos && Space < End)
            End = Space + 1;
    }
    Token.Kind = tkText;
    Token.Length = End - FPos;
    Token.Text = FText.substr(FPos, Token.Length);
    return Token;
}

void THTMLReader::Consume(const THTMLToken& Token)
{
    FPos += Token.Length;
    // Clamped so that a token taken from another position cannot move the reader past the end.
    if (FPos > FText.size())
        FPos = FText.size();
}

THTMLToken THTMLReader::Next(bool WordWrap)
{
    THTMLToken Token = Peek(WordWrap);
    Consume(Token);
    return Token;
}

// ---- Tags -----------------------------------------------------------------------------------------

THTMLTag HTMLTagKind(const AnsiString& Tag)
{
    auto At = [&](std::size_t I) { return I < Tag.size() ? AsciiUpper(Tag[I]) : '\0'; };
    if (At(0) != '<')
        return htUnknown;
    // Closing tags of three characters or fewer, such as "</>", fall through to the opening switch
    // and come out as htUnknown.
    if (At(1) == '/' && Tag.size() > 3) {
        switch (At(2)) {
        case 'A':
            return htEndA;
        case 'B':
            // Any "</B" not followed at once by '>' counts as the end of a colour, for example
            // "</BL>".
            return At(3) == '>' ? htEndB : htEndColor;
        case 'E':
            return htEndE;
        case 'F':
            return htEndFONT;
        case 'H':
            return htEndHI;
        case 'I':
            return htEndI;
        case 'L':
            return htEndLI;
        case 'P':
            return htEndP;
        case 'R':
            return htEndR;
        case 'S':
            // "</SU..." ends SUB or SUP and "</SH..." ends SHAD; every other "</S" ends S.
            return At(3) == 'U' ? htEndSUBSUP : (At(3) == 'H' ? htEndSHAD : htEndS);
        case 'U':
            return At(3) == '>' ? htEndU : htEndUL;
        case 'Z':
            return htEndZ;
        default:
            return htUnknown;
        }
    }
    switch (At(1)) {
    case 'A':
        return htA;
    case 'B':
        switch (At(2)) {
        case '>':
            return htB;
        case 'R':
            return htBR;
        case 'L':
            return htBL;
        case 'O':
            return htBODY;
        default:
            return htUnknown;
        }
    case 'C':
        return htCONTROL;
    case 'E':
        return htE;
    case 'F':
        return htFONT;
    case 'H':
        return At(2) == 'I' ? htHI : (At(2) == 'R' ? htHR : htUnknown);
    case 'I':
        switch (At(2)) {
        case '>':
            return htI;
        case 'N':
            return htIND;
        case 'M':
            return htIMG;
        default:
            return htUnknown;
        }
    case 'L':
        return htLI;
    case 'P':
        return htP;
    case 'R':
        return htR;
    case 'S':
        if (At(2) == '>')
            return htS;
        if (At(2) == 'H')
            return htSHAD;
        // SUB and SUP must be spelled out in full, including the '>', while the other letters are
        // classified by one or two characters only.
        if (StartsWithNoCase(Tag, 0, "<SUB>"))
            return htSUB;
        if (StartsWithNoCase(Tag, 0, "<SUP>"))
            return htSUP;
        return htUnknown;
    case 'U':
        // Any "<U" not followed at once by '>' is taken as UL.
        return At(2) == '>' ? htU : htUL;
    case 'Z':
        return htZ;
    default:
        return htUnknown;
    }
}

// ---- Attribute values -----------------------------------------------------------------------------

namespace {

// Position just after "Name =" in the upper-cased tag, or npos.
std::size_t FindAttributeValue(const AnsiString& Upper, const AnsiString& Name)
{
    if (Name.empty())
        return AnsiString::npos;
    // The name is matched anywhere in the tag, even inside a longer word or a value; the first hit
    // that is followed by '=' wins.
    for (std::size_t At = Upper.find(Name); At != AnsiString::npos; At = Upper.find(Name, At + 1)) {
        std::size_t I = At + Name.size();
        while (I < Upper.size() && Upper[I] == ' ')
            ++I;
        if (I < Upper.size() && Upper[I] == '=') {
            ++I;
            while (I < Upper.size() && Upper[I] == ' ')
                ++I;
            return I;
        }
    }
    return AnsiString::npos;
}

} // namespace

namespace {

bool NamesFilePicture(const AnsiString& Tag)
{
    const THTMLTag Kind = HTMLTagKind(Tag);
    // The picture check ignores case and looks at the whole tag, attribute values included.
    return (Kind == htIMG || Kind == htBODY) && UpperCase(Tag).find("FILE://") != AnsiString::npos;
}

// S without its tags that name a picture file, S cut into tags as the renderer cuts prepared text.
AnsiString WithoutFilePictureTags(const AnsiString& S)
{
    AnsiString Result;
    std::size_t I = 0;
    while (I < S.size()) {
        const std::size_t Open = S.find('<', I);
        if (Open == AnsiString::npos) {
            Result.append(S, I, AnsiString::npos);
            break;
        }
        Result.append(S, I, Open - I);
        const std::size_t Close = S.find('>', Open);
        // The tag is cut the same way THTMLReader::Peek cuts it, running to the first '>' or to
        // the end.
        const std::size_t End = Close == AnsiString::npos ? S.size() : Close + 1;
        const AnsiString Tag = S.substr(Open, End - Open);
        if (!NamesFilePicture(Tag))
            Result += Tag;
        I = End;
    }
    return Result;
}

// Whether the renderer, reading Markup once it is prepared, meets a tag that names a picture file.
// Preparing may join what the written text keeps apart: a field mark takes the next '>' out
// wherever it is, and a line end in a tag without its '>' goes.
bool RendersFilePicture(const AnsiString& Markup)
{
    // The check runs on the prepared text, since that is what the renderer is given.
    THTMLReader Reader(HTMLPrepare(Markup));
    while (!Reader.AtEnd()) {
        const THTMLToken Token = Reader.Next(false);
        if (Token.Kind == tkTag && NamesFilePicture(Token.Text))
            return true;
    }
    return false;
}

// Markup that prepares to Prepared (text HTMLPrepare made, which holds no field mark and no line
// end): the '&' of every entity the preparation replaces is written as "&amp;".
AnsiString MarkupOfPrepared(const AnsiString& Prepared)
{
    AnsiString Result;
    Result.reserve(Prepared.size());
    for (std::size_t I = 0; I < Prepared.size(); ++I) {
        bool Entity = false;
        if (Prepared[I] == '&')
            for (const TEntity& E : PreparedEntities)
                Entity = Entity || StartsWithNoCase(Prepared, I, E.Name);
        // Only an '&' that would start a replaced entity is escaped. Example: a prepared "&copy;"
        // becomes "&amp;copy;", which preparing turns back into "&copy;".
        Result += Entity ? AnsiString("&amp;") : AnsiString(1, Prepared[I]);
    }
    return Result;
}

bool IsWideText(const AnsiString& S)
{
    return S.size() >= 2 && S[0] == '|' && S[1] == '\\';
}

} // namespace

AnsiString HTMLWithoutFilePictures(const AnsiString& S)
{
    if (IsWideText(S)) {
        // Wide text is handled in its 8-bit form and encoded again only when something was
        // removed, so text with no picture keeps its exact encoding.
        const AnsiString Plain = WideToAnsi(DecodeWideStr(S));
        const AnsiString Kept = HTMLWithoutFilePictures(Plain);
        return Kept == Plain ? S : EncodeWideStr(AnsiToWide(Kept));
    }
    // Text without tags, or without a rendered picture, comes back as the very same string.
    if (S.find('<') == AnsiString::npos || !RendersFilePicture(S))
        return S;
    // Mostly the tags as written name the file: the text keeps its field marks and line ends.
    const AnsiString Kept = WithoutFilePictureTags(S);
    if (!RendersFilePicture(Kept))
        return Kept;
    // Else the file is named only once the text is prepared: the cell takes the prepared text
    // without those tags, written so that preparing it again gives it back.
    AnsiString Prepared = WithoutFilePictureTags(HTMLPrepare(S));
    AnsiString Result = MarkupOfPrepared(Prepared);
    if (RendersFilePicture(Result)) {
        // Not reached for text HTMLPrepare made; the cell then keeps no tag at all.
        Prepared.erase(std::remove(Prepared.begin(), Prepared.end(), '<'), Prepared.end());
        Result = MarkupOfPrepared(Prepared);
    }
    return Result;
}

AnsiString HTMLAttribute(const AnsiString& Tag, const AnsiString& Name, bool AsWritten)
{
    const AnsiString Upper = UpperCase(Tag);
    const std::size_t At = FindAttributeValue(Upper, UpperCase(Name));
    // Only quoted values are read; a bare value gives the empty string.
    if (At == AnsiString::npos || At >= Upper.size() || Upper[At] != '"')
        return AnsiString();
    const std::size_t Start = At + 1;
    std::size_t End = Upper.find('"', Start);
    if (End == AnsiString::npos) {
        // No closing quote: up to the end of the tag.
        End = Upper.size();
        if (End > Start && Upper[End - 1] == '>')
            --End;
    }
    // The positions come from the upper-cased copy and are used on Tag as well, to give the value
    // as written.
    return (AsWritten ? Tag : Upper).substr(Start, End - Start);
}

AnsiString HTMLFontSizeValue(const AnsiString& Tag)
{
    const AnsiString Upper = UpperCase(Tag);
    const std::size_t At = FindAttributeValue(Upper, "SIZE");
    if (At == AnsiString::npos || At >= Upper.size())
        return AnsiString();
    // A quoted size is returned upper-cased; a bare one runs to the first space or '>'.
    if (Upper[At] == '"')
        return HTMLAttribute(Tag, "SIZE", false);
    std::size_t End = At;
    while (End < Upper.size() && Upper[End] != ' ' && Upper[End] != '>')
        ++End;
    return Upper.substr(At, End - At);
}

bool HTMLReadNumber(const AnsiString& Value, Integer& Number)
{
    std::size_t I = 0;
    const std::size_t N = Value.size();
    // The accepted forms are leading spaces, an optional sign, then decimal digits, "$" with hex
    // digits, or "0x" with hex digits.
    while (I < N && Value[I] == ' ')
        ++I;
    bool Negative = false;
    if (I < N && (Value[I] == '+' || Value[I] == '-'))
        Negative = Value[I++] == '-';
    int Base = 10;
    if (I < N && Value[I] == '$') {
        Base = 16;
        ++I;
    } else if (I + 1 < N && Value[I] == '0' && (Value[I + 1] == 'x' || Value[I + 1] == 'X')) {
        Base = 16;
        I += 2;
    }
    // Accumulated as a magnitude; hexadecimal may use all 32 bits.
    const std::uint64_t Limit = Base == 16 ? 0xFFFFFFFFull : (Negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t Magnitude = 0;
    std::size_t Digits = 0;
    while (I < N) {
        int D = HexDigit(Value[I]);
        if (D < 0 || D >= Base)
            break;
        const std::uint64_t Next = Magnitude * unsigned(Base) + unsigned(D);
        if (Next > Limit)
            break;
        Magnitude = Next;
        ++Digits;
        ++I;
    }
    const std::uint32_t Bits = static_cast<std::uint32_t>(Magnitude);
    Integer Read = static_cast<Integer>(Bits);
    if (Negative)
        Read = static_cast<Integer>(0u - Bits);
    // Number is set even when the result is false. The result is true only if at least one digit
    // was read and nothing follows, so " 12 " with a trailing space fails.
    Number = Read;
    return Digits > 0 && I == N;
}

Integer HTMLFontSize(Integer Size)
{
    // Sizes 1 to 5 map to points; any other value is itself taken in points, limited to the range
    // 1 to 1638, so 0 gives 1 and 6 gives 6.
    switch (Size) {
    case 1:
        return 8;
    case 2:
        return 10;
    case 3:
        return 12;
    case 4:
        return 14;
    case 5:
        return 16;
    default:
        return Size < 1 ? 1 : (Size > 1638 ? 1638 : Size);
    }
}

TColor HTMLColorName(const AnsiString& Name)
{
    const AnsiString Lower = LowerCase(Name);
    for (const auto& C : LiteralColors)
        if (Lower == C.Name)
            return C.Color;
    for (const auto& C : SystemColors)
        if (Lower == C.Name)
            return C.Color;
    // An unknown name gives 0, which is the same value as "clblack".
    return 0;
}

TColor HTMLHexColor(const AnsiString& Digits)
{
    // The digits are read as RRGGBB and stored with red in the low byte, so "FF0000" gives
    // 0x0000FF, the value of "clred".
    return HexPair(Digits, 0) | (HexPair(Digits, 2) << 8) | (HexPair(Digits, 4) << 16);
}

bool HTMLReadColor(const AnsiString& Value, bool BodyRule, TColor& Color)
{
    if (Value.empty())
        return false;
    // For a body, a '#' anywhere in the value starts the hex digits, and a value without '#' must
    // contain "CL" somewhere. A name that then is not in the tables still returns true, with 0.
    if (BodyRule) {
        const std::size_t Hash = Value.find('#');
        if (Hash != AnsiString::npos) {
            Color = HTMLHexColor(Value.substr(Hash + 1));
            return true;
        }
        if (UpperCase(Value).find("CL") == AnsiString::npos)
            return false;
        Color = HTMLColorName(Value);
        return true;
    }
    // Elsewhere any value that is not empty is accepted: a leading '#' means hex, and anything
    // else is looked up as a name.
    Color = Value[0] == '#' ? HTMLHexColor(Value.substr(1)) : HTMLColorName(Value);
    return true;
}
