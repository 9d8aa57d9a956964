/*
 * Implements the runtime string routines for UTF-8 AnsiString and UTF-16 WideString, with one
 * template in the anonymous namespace serving both string types wherever the logic is the same.
 * Positional routines turn 1-based indexes into 0-based offsets and clamp them, so out-of-range
 * arguments give an empty result or do nothing rather than throw. Text is decoded by ReadUtf8Char
 * and NextWideChar and encoded by AppendUtf8 and AppendWide; conversions turn bad input into
 * U+FFFD, while the case-mapping and case-folding helpers copy unreadable input through unchanged.
 * Case-insensitive replacement searches an upper-cased copy whose per-unit Origin table maps each
 * match back to offsets in the caller's text.
 */
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Returned for every unreadable sequence, and also a real character, so callers that must tell the
// two apart check the source bytes or units.
constexpr char32_t ReplacementChar = 0xFFFD;

// Example: Copy("hello", 0, 3) moves First to 1 and takes "hel"; Copy("hello", 4, 10) clips N to 5
// - 4 + 1 = 2 and gives "lo". The arithmetic is done in Int64.
template <class S> S CopyImpl(const S& Text, Integer Index, Integer Count)
{
    const Int64 Size = static_cast<Int64>(Text.size());
    Int64 First = Index < 1 ? 1 : Index;
    if (Count < 1 || First > Size)
        return S();
    Int64 N = std::min<Int64>(Count, Size - First + 1);
    return Text.substr(static_cast<std::size_t>(First - 1), static_cast<std::size_t>(N));
}

template <class S> Integer PosImpl(const S& Substr, const S& Text)
{
    // Without this check std::find would match an empty Substr at offset 0 and the result would be
    // 1.
    if (Substr.empty())
        return 0;
    const auto At = Text.find(Substr);
    return At == S::npos ? 0 : static_cast<Integer>(At + 1);
}

template <class S> void DeleteImpl(S& Text, Integer Index, Integer Count)
{
    const Int64 Size = static_cast<Int64>(Text.size());
    // Unlike Copy, an Index below 1 is not moved to the start: the call leaves Text unchanged.
    if (Index < 1 || Index > Size || Count < 1)
        return;
    const Int64 N = std::min<Int64>(Count, Size - Index + 1);
    Text.erase(static_cast<std::size_t>(Index - 1), static_cast<std::size_t>(N));
}

template <class S> void InsertImpl(const S& Source, S& Text, Integer Index)
{
    // Index is clamped to 1..size+1, so an Index of 0 prepends and a very large one appends.
    Int64 At = Index < 1 ? 1 : Index;
    if (At > static_cast<Int64>(Text.size()))
        At = static_cast<Int64>(Text.size()) + 1;
    Text.insert(static_cast<std::size_t>(At - 1), Source);
}

template <class S> S TrimImpl(const S& Text, bool Left, bool Right)
{
    std::size_t First = 0;
    std::size_t Last = Text.size();
    // Unsigned compare, so UTF-8 lead bytes (>= 0x80) are never taken for control characters.
    auto Blank = [](auto C) { return static_cast<std::make_unsigned_t<decltype(C)>>(C) <= ' '; };
    if (Left)
        while (First < Last && Blank(Text[First]))
            ++First;
    if (Right)
        while (Last > First && Blank(Text[Last - 1]))
            --Last;
    return Text.substr(First, Last - First);
}

// Takes Text by value and edits that copy. Bytes of multi-byte UTF-8 characters are at least 0x80,
// so they lie outside both ranges and are kept.
template <class S> S AsciiCase(S Text, bool Upper)
{
    for (auto& C : Text) {
        if (Upper && C >= 'a' && C <= 'z')
            C = static_cast<typename S::value_type>(C - 'a' + 'A');
        else if (!Upper && C >= 'A' && C <= 'Z')
            C = static_cast<typename S::value_type>(C - 'A' + 'a');
    }
    return Text;
}

// Example: U+1F600 less 0x10000 is 0xF600, whose top ten bits 0x3D give high unit 0xD83D and low
// ten bits 0x200 give low unit 0xDE00. Surrogate code points and values above U+10FFFF are written
// as U+FFFD.
void AppendWide(WideString& S, char32_t C)
{
    if (C >= 0x10000 && C <= 0x10FFFF) {
        C -= 0x10000;
        S.push_back(static_cast<char16_t>(0xD800 + (C >> 10)));
        S.push_back(static_cast<char16_t>(0xDC00 + (C & 0x3FF)));
    } else if (C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) {
        S.push_back(static_cast<char16_t>(ReplacementChar));
    } else {
        S.push_back(static_cast<char16_t>(C));
    }
}

// Maps every valid UTF-8 character through Map; invalid bytes are copied unchanged so that the
// routine never alters what it cannot read.
template <class F> AnsiString MapUtf8(const AnsiString& S, F Map)
{
    AnsiString Result;
    Result.reserve(S.size());
    std::size_t I = 0;
    while (I < S.size()) {
        const unsigned char B = static_cast<unsigned char>(S[I]);
        if (B < 0x80) {
            // An ASCII byte goes through Map and is cast back to char; the callers' mappings keep
            // ASCII within ASCII.
            Result.push_back(static_cast<char>(Map(B)));
            ++I;
            continue;
        }
        const std::size_t Start = I;
        const char32_t C = NextUtf8Char(S, I);
        if (C == ReplacementChar && !(I - Start == 3 && S.compare(Start, 3, "\xEF\xBF\xBD") == 0))
            Result.append(S, Start, I - Start);
        else
            AppendUtf8(Result, Map(C));
    }
    return Result;
}

// Reduces any magnitude (such as the int from std::string::compare) to -1, 0 or 1.
int Sign(Int64 V)
{
    return V < 0 ? -1 : (V > 0 ? 1 : 0);
}

// Upper-cases S with the locale mapping and records, for every unit of the result, the offset of
// the character of S it came from (plus one entry for the end). Case mapping may change a
// character's encoded length, so matches found in the folded text are mapped back through it.
struct TFolded8 {
    AnsiString Text;
    std::vector<std::size_t> Origin;
};

// Example: a two-byte character at offset 5 whose upper-case form takes three bytes adds three
// Origin entries of value 5. The final entry equal to S.size() lets a match that ends at the end
// of the text map back.
TFolded8 FoldUtf8(const AnsiString& S)
{
    TFolded8 R;
    R.Text.reserve(S.size());
    R.Origin.reserve(S.size() + 1);
    std::size_t I = 0;
    while (I < S.size()) {
        const std::size_t Start = I;
        const std::size_t Before = R.Text.size();
        const char32_t C = NextUtf8Char(S, I);
        if (C == ReplacementChar && !(I - Start == 3 && S.compare(Start, 3, "\xEF\xBF\xBD") == 0))
            R.Text.append(S, Start, I - Start); // an invalid byte stays as it is
        else
            AppendUtf8(R.Text, UnicodeUpper(C));
        // One Origin entry per unit just appended, each holding the offset where the source
        // character began.
        R.Origin.insert(R.Origin.end(), R.Text.size() - Before, Start);
    }
    R.Origin.push_back(S.size());
    return R;
}

// The UTF-16 counterpart of TFolded8, where Text and the offsets in Origin count UTF-16 units.
struct TFolded16 {
    WideString Text;
    std::vector<std::size_t> Origin;
};

TFolded16 FoldUtf16(const WideString& S)
{
    TFolded16 R;
    R.Text.reserve(S.size());
    R.Origin.reserve(S.size() + 1);
    std::size_t I = 0;
    while (I < S.size()) {
        const std::size_t Start = I;
        const std::size_t Before = R.Text.size();
        const char32_t C = NextWideChar(S, I);
        // A decoded U+FFFD with some other unit at Start can only be a lone surrogate, which
        // NextWideChar consumed as one unit.
        if (C == ReplacementChar && S[Start] != 0xFFFD)
            R.Text.append(S, Start, I - Start); // a lone surrogate stays as it is
        else
            AppendWide(R.Text, UnicodeUpper(C));
        R.Origin.insert(R.Origin.end(), R.Text.size() - Before, Start);
    }
    R.Origin.push_back(S.size());
    return R;
}

template <class S, class Folded>
S ReplaceImpl(const S& Text, const S& OldPattern, const S& NewPattern, TReplaceFlags Flags, Folded Fold)
{
    if (OldPattern.empty())
        return Text;
    const bool IgnoreCase = Flags.Contains(rfIgnoreCase);
    // Without rfIgnoreCase this pairs a copy of Text with an empty Origin, which Original then
    // never reads, since it returns At as it is.
    auto FoldedText = IgnoreCase ? Fold(Text) : decltype(Fold(Text)){Text, {}};
    // The pattern is folded the same way as the text, so both sides are compared in upper case.
    const S Pattern = IgnoreCase ? Fold(OldPattern).Text : OldPattern;
    auto Original = [&](std::size_t At) { return IgnoreCase ? FoldedText.Origin[At] : At; };
    S Result;
    std::size_t From = 0;   // in the folded text
    std::size_t Copied = 0; // in the original text
    for (;;) {
        // From is in folded units; the search restarts after the previous match, so matches never
        // overlap and are replaced left to right.
        const auto At = FoldedText.Text.find(Pattern, From);
        if (At == S::npos)
            break;
        // Origin maps the match start back to the caller's text, so the unmatched stretch is
        // copied from the original and its case is kept.
        Result.append(Text, Copied, Original(At) - Copied);
        Result.append(NewPattern);
        From = At + Pattern.size();
        // Copied moves to the original offset of the unit just past the match, or to Text.size()
        // through the final Origin entry when the match ends the text.
        Copied = Original(From);
        if (!Flags.Contains(rfReplaceAll))
            break;
    }
    // Everything after the last replacement, or all of Text when nothing matched, is copied
    // unchanged.
    Result.append(Text, Copied, S::npos);
    return Result;
}

} // namespace
// ---- Case tables ---------------------------------------------------------------------------------

// ---- Length, Copy, Pos, Delete, Insert ---------------------------------------------------------

AnsiString Copy(const AnsiString& S, Integer Index, Integer Count)
{
    return CopyImpl(S, Index, Count);
}
WideString Copy(const WideString& S, Integer Index, Integer Count)
{
    return CopyImpl(S, Index, Count);
}
Integer Pos(const AnsiString& Substr, const AnsiString& S)
{
    return PosImpl(Substr, S);
}
Integer Pos(const WideString& Substr, const WideString& S)
{
    return PosImpl(Substr, S);
}
Integer Pos(char C, const AnsiString& S)
{
    // A one-character pattern is never empty, so the result is 0 only when C does not occur.
    return PosImpl(AnsiString(1, C), S);
}
Integer Pos(WideChar C, const WideString& S)
{
    return PosImpl(WideString(1, C), S);
}
Integer AnsiPos(const AnsiString& Substr, const AnsiString& S)
{
    // The same byte search as Pos.
    return PosImpl(Substr, S);
}
void Delete(AnsiString& S, Integer Index, Integer Count)
{
    DeleteImpl(S, Index, Count);
}
void Delete(WideString& S, Integer Index, Integer Count)
{
    DeleteImpl(S, Index, Count);
}
void Insert(const AnsiString& Source, AnsiString& S, Integer Index)
{
    InsertImpl(Source, S, Index);
}
void Insert(const WideString& Source, WideString& S, Integer Index)
{
    InsertImpl(Source, S, Index);
}

Integer LastDelimiter(const AnsiString& Delimiters, const AnsiString& S)
{
    // Delimiters is treated as a set of single bytes.
    const auto At = S.find_last_of(Delimiters);
    return At == AnsiString::npos ? 0 : static_cast<Integer>(At + 1);
}

AnsiString StringOfChar(char Ch, Integer Count)
{
    // A Count of zero or below gives an empty string.
    return Count > 0 ? AnsiString(Count, Ch) : AnsiString();
}
WideString StringOfChar(WideChar Ch, Integer Count)
{
    return Count > 0 ? WideString(Count, Ch) : WideString();
}

// ---- Trimming, case, replacing ------------------------------------------------------------------

AnsiString Trim(const AnsiString& S)
{
    return TrimImpl(S, true, true);
}
AnsiString TrimLeft(const AnsiString& S)
{
    return TrimImpl(S, true, false);
}
AnsiString TrimRight(const AnsiString& S)
{
    return TrimImpl(S, false, true);
}
WideString Trim(const WideString& S)
{
    return TrimImpl(S, true, true);
}
WideString TrimLeft(const WideString& S)
{
    return TrimImpl(S, true, false);
}
WideString TrimRight(const WideString& S)
{
    return TrimImpl(S, false, true);
}

AnsiString UpperCase(const AnsiString& S)
{
    return AsciiCase(S, true);
}
AnsiString LowerCase(const AnsiString& S)
{
    return AsciiCase(S, false);
}
WideString UpperCase(const WideString& S)
{
    return AsciiCase(S, true);
}
WideString LowerCase(const WideString& S)
{
    return AsciiCase(S, false);
}

AnsiString AnsiUpperCase(const AnsiString& S)
{
    // Full mapping ("ß" -> "SS") for readable text; text with invalid bytes is mapped character
    // by character so that the bytes it cannot read stay as they are.
    if (IsValidUtf8(S))
        return WideToAnsi(WideUpperCase(AnsiToWide(S)));
    // Reached only for text with invalid bytes: MapUtf8 maps one character to one and copies the
    // unreadable bytes as they are.
    return MapUtf8(S, UnicodeUpper);
}
AnsiString AnsiLowerCase(const AnsiString& S)
{
    if (IsValidUtf8(S))
        return WideToAnsi(WideLowerCase(AnsiToWide(S)));
    return MapUtf8(S, UnicodeLower);
}

AnsiString StringReplace(const AnsiString& S, const AnsiString& OldPattern, const AnsiString& NewPattern,
                         TReplaceFlags Flags)
{
    return ReplaceImpl(S, OldPattern, NewPattern, Flags, FoldUtf8);
}

WideString StringReplace(const WideString& S, const WideString& OldPattern, const WideString& NewPattern,
                         TReplaceFlags Flags)
{
    return ReplaceImpl(S, OldPattern, NewPattern, Flags, FoldUtf16);
}

AnsiString AnsiQuotedStr(const AnsiString& S, char Quote)
{
    AnsiString Result(1, Quote);
    for (char C : S) {
        Result.push_back(C);
        // Each Quote inside S is doubled; example with quote ': a'b becomes 'a''b'.
        if (C == Quote)
            Result.push_back(C);
    }
    Result.push_back(Quote);
    return Result;
}

AnsiString QuotedStr(const AnsiString& S)
{
    return AnsiQuotedStr(S, '\'');
}

AnsiString AdjustLineBreaks(const AnsiString& S)
{
    AnsiString Result;
    // The extra eighth of capacity leaves room for CR or LF to grow into CR LF.
    Result.reserve(S.size() + S.size() / 8);
    for (std::size_t I = 0; I < S.size(); ++I) {
        const char C = S[I];
        if (C == '\r' || C == '\n') {
            // A CR directly followed by LF is read as one break; LF CR counts as two. Example:
            // "a\rb\n" becomes "a\r\nb\r\n".
            if (C == '\r' && I + 1 < S.size() && S[I + 1] == '\n')
                ++I;
            Result += "\r\n";
        } else {
            Result.push_back(C);
        }
    }
    return Result;
}

// ---- Comparison ---------------------------------------------------------------------------------

Integer CompareStr(const AnsiString& S1, const AnsiString& S2)
{
    return Sign(S1.compare(S2));
}

Integer CompareText(const AnsiString& S1, const AnsiString& S2)
{
    const std::size_t N = std::min(S1.size(), S2.size());
    for (std::size_t I = 0; I < N; ++I) {
        // Bytes compare unsigned, so UTF-8 bytes sort after ASCII.
        unsigned char A = static_cast<unsigned char>(S1[I]);
        unsigned char B = static_cast<unsigned char>(S2[I]);
        // Folding is to upper case, so 'a' (as 0x41) sorts before '_' (0x5F).
        if (A >= 'a' && A <= 'z')
            A -= 32;
        if (B >= 'a' && B <= 'z')
            B -= 32;
        if (A != B)
            return A < B ? -1 : 1;
    }
    // On a common prefix the shorter string comes first; equal lengths give 0.
    return Sign(static_cast<Int64>(S1.size()) - static_cast<Int64>(S2.size()));
}

bool SameStr(const AnsiString& S1, const AnsiString& S2)
{
    return S1 == S2;
}
bool SameText(const AnsiString& S1, const AnsiString& S2)
{
    return CompareText(S1, S2) == 0;
}
bool AnsiSameStr(const AnsiString& S1, const AnsiString& S2)
{
    return S1 == S2;
}
bool AnsiSameText(const AnsiString& S1, const AnsiString& S2)
{
    return AnsiCompareText(S1, S2) == 0;
}
bool WideSameStr(const WideString& S1, const WideString& S2)
{
    return S1 == S2;
}
bool WideSameText(const WideString& S1, const WideString& S2)
{
    return WideCompareText(S1, S2) == 0;
}

// ---- Zero-terminated strings --------------------------------------------------------------------

Cardinal StrLen(const char* Str)
{
    return Str ? static_cast<Cardinal>(std::strlen(Str)) : 0;
}
AnsiString StrPas(const char* Str)
{
    return Str ? AnsiString(Str) : AnsiString();
}

// No null check on Dest: the caller supplies a buffer of at least Source.size() + 1 bytes.
char* StrPCopy(char* Dest, const AnsiString& Source)
{
    std::memcpy(Dest, Source.data(), Source.size());
    Dest[Source.size()] = '\0';
    return Dest;
}

Integer StrComp(const char* Str1, const char* Str2)
{
    // The largest Cardinal as MaxLen, so the comparison is bounded only by the terminators.
    return StrLComp(Str1, Str2, 0xFFFFFFFFu);
}

namespace {
Integer StrLCompFolded(const char* Str1, const char* Str2, Cardinal MaxLen, bool Fold)
{
    // Null pointers read as empty strings.
    Str1 = Str1 ? Str1 : "";
    Str2 = Str2 ? Str2 : "";
    for (Cardinal I = 0; I < MaxLen; ++I) {
        unsigned char A = static_cast<unsigned char>(Str1[I]);
        unsigned char B = static_cast<unsigned char>(Str2[I]);
        if (Fold) {
            if (A >= 'a' && A <= 'z')
                A -= 32;
            if (B >= 'a' && B <= 'z')
                B -= 32;
        }
        if (A != B)
            return A < B ? -1 : 1;
        // Both bytes are equal here, so a zero means both strings ended together. A MaxLen of 0
        // compares nothing and returns 0.
        if (A == 0)
            return 0;
    }
    return 0;
}
} // namespace

Integer StrLComp(const char* Str1, const char* Str2, Cardinal MaxLen)
{
    return StrLCompFolded(Str1, Str2, MaxLen, false);
}

Integer StrLIComp(const char* Str1, const char* Str2, Cardinal MaxLen)
{
    return StrLCompFolded(Str1, Str2, MaxLen, true);
}

Integer AnsiStrLIComp(const char* Str1, const char* Str2, Cardinal MaxLen)
{
    // Only the first MaxLen bytes count; a character cut at the limit reads as U+FFFD on both sides.
    const AnsiString A(Str1 ? Str1 : "", std::min<std::size_t>(StrLen(Str1), MaxLen));
    const AnsiString B(Str2 ? Str2 : "", std::min<std::size_t>(StrLen(Str2), MaxLen));
    return AnsiCompareText(A, B);
}

// ---- UTF-8 and UTF-16 ---------------------------------------------------------------------------

bool ReadUtf8Char(const AnsiString& S, std::size_t& Index, char32_t& C)
{
    const std::size_t Size = S.size();
    // Index must be below S.size(); Size is only checked for the continuation bytes.
    const unsigned char B0 = static_cast<unsigned char>(S[Index]);
    C = ReplacementChar;
    if (B0 < 0x80) {
        ++Index;
        C = B0;
        return true;
    }
    std::size_t Need;
    char32_t Value;
    char32_t Min;
    // Lead bytes C0 and C1 could only begin overlong two-byte forms, so they fall through to the
    // invalid branch, as do continuation bytes and F5 and above.
    if (B0 >= 0xC2 && B0 <= 0xDF) {
        Need = 1, Value = B0 & 0x1F, Min = 0x80;
    } else if (B0 >= 0xE0 && B0 <= 0xEF) {
        Need = 2, Value = B0 & 0x0F, Min = 0x800;
    } else if (B0 >= 0xF0 && B0 <= 0xF4) {
        Need = 3, Value = B0 & 0x07, Min = 0x10000;
    } else {
        ++Index;
        return false;
    }
    for (std::size_t K = 1; K <= Need; ++K) {
        // A sequence cut off by the end of S is invalid; Index still moves by one byte so the
        // caller makes progress.
        if (Index + K >= Size) {
            ++Index;
            return false;
        }
        const unsigned char B = static_cast<unsigned char>(S[Index + K]);
        // Every continuation byte must have the form 10xxxxxx.
        if ((B & 0xC0) != 0x80) {
            ++Index;
            return false;
        }
        // Example: E2 82 AC starts Value at 0x2, gives 0x82 after the second byte and 0x20AC after
        // the third.
        Value = (Value << 6) | (B & 0x3F);
    }
    // Min rejects overlong three- and four-byte forms, and the other tests reject values above
    // U+10FFFF and surrogates.
    if (Value < Min || Value > 0x10FFFF || (Value >= 0xD800 && Value <= 0xDFFF)) {
        ++Index;
        return false;
    }
    // Only on success does Index skip the whole sequence; every failure above moves it by one byte
    // so the next bytes are read again.
    Index += Need + 1;
    C = Value;
    return true;
}

char32_t NextUtf8Char(const AnsiString& S, std::size_t& Index)
{
    char32_t C;
    // The bool is dropped: an invalid byte and a real U+FFFD both come back as U+FFFD.
    ReadUtf8Char(S, Index, C);
    return C;
}

bool IsValidUtf8(const AnsiString& S)
{
    std::size_t I = 0;
    char32_t C;
    // Stops at the first byte that begins no well-formed character; an empty string is valid.
    while (I < S.size())
        if (!ReadUtf8Char(S, I, C))
            return false;
    return true;
}

void AppendUtf8(AnsiString& S, char32_t C)
{
    if (C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
        C = ReplacementChar;
    // The byte count follows the value: below 0x80 one, below 0x800 two, below 0x10000 three,
    // otherwise four.
    if (C < 0x80) {
        S.push_back(static_cast<char>(C));
    } else if (C < 0x800) {
        S.push_back(static_cast<char>(0xC0 | (C >> 6)));
        S.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    } else if (C < 0x10000) {
        S.push_back(static_cast<char>(0xE0 | (C >> 12)));
        S.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
        S.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    } else {
        S.push_back(static_cast<char>(0xF0 | (C >> 18)));
        S.push_back(static_cast<char>(0x80 | ((C >> 12) & 0x3F)));
        S.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
        S.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    }
}

char32_t NextWideChar(std::u16string_view S, std::size_t& Index)
{
    // Index must be below S.size(); it is advanced before the surrogate tests, so a lone surrogate
    // uses up one unit.
    const char16_t C = S[Index++];
    if (C >= 0xD800 && C <= 0xDBFF) {
        // A high surrogate combines only with a low surrogate that follows it directly; otherwise
        // only the high unit is consumed.
        if (Index < S.size() && S[Index] >= 0xDC00 && S[Index] <= 0xDFFF) {
            const char16_t Low = S[Index++];
            return 0x10000 + ((static_cast<char32_t>(C) - 0xD800) << 10) + (Low - 0xDC00);
        }
        return ReplacementChar;
    }
    if (C >= 0xDC00 && C <= 0xDFFF)
        return ReplacementChar;
    return C;
}

WideString AnsiToWide(const AnsiString& S)
{
    WideString Result;
    Result.reserve(S.size());
    std::size_t I = 0;
    while (I < S.size()) {
        // A run of ASCII goes across unit by unit: long texts are mostly that.
        std::size_t J = I;
        while (J < S.size() && static_cast<unsigned char>(S[J]) < 0x80)
            ++J;
        if (J > I) {
            const std::size_t At = Result.size();
            Result.resize(At + (J - I));
            std::copy(S.begin() + std::ptrdiff_t(I), S.begin() + std::ptrdiff_t(J),
                      Result.begin() + std::ptrdiff_t(At));
            I = J;
            continue;
        }
        // A non-ASCII byte is decoded here; invalid UTF-8 arrives as U+FFFD and is stored as that
        // unit.
        AppendWide(Result, NextUtf8Char(S, I));
    }
    return Result;
}

WideString AnsiToWide(const char* S, std::size_t Length)
{
    // Reads exactly Length bytes; a null pointer gives an empty string.
    return S ? AnsiToWide(AnsiString(S, Length)) : WideString();
}

AnsiString WideToAnsi(const WideString& S)
{
    AnsiString Result;
    // Room for one and a half bytes per unit; the string grows further if needed.
    Result.reserve(S.size() * 3 / 2);
    std::size_t I = 0;
    while (I < S.size()) {
        // A run of ASCII goes across unit by unit: long texts are mostly that.
        std::size_t J = I;
        while (J < S.size() && S[J] < 0x80)
            ++J;
        if (J > I) {
            const std::size_t At = Result.size();
            Result.resize(At + (J - I));
            for (std::size_t K = I; K < J; ++K)
                Result[At + (K - I)] = static_cast<char>(S[K]);
            I = J;
            continue;
        }
        // Lone surrogates come back as U+FFFD and are written as its three-byte form.
        AppendUtf8(Result, NextWideChar(S, I));
    }
    return Result;
}

AnsiString WideToAnsi(const WideChar* S, std::size_t Length)
{
    return S ? WideToAnsi(WideString(S, Length)) : AnsiString();
}

AnsiString WideCharToString(const WideChar* S)
{
    // WideString(S) reads up to the first zero unit.
    return S ? WideToAnsi(WideString(S)) : AnsiString();
}

// ---- Character classification ---------------------------------------------------------------

bool IsDigit(char32_t C)
{
    // ASCII digits plus four further ranges of ten consecutive code points each.
    return (C >= '0' && C <= '9') || (C >= 0xFF10 && C <= 0xFF19) || (C >= 0x660 && C <= 0x669) ||
           (C >= 0x6F0 && C <= 0x6F9) || (C >= 0x966 && C <= 0x96F);
}

bool IsUpper(char32_t C)
{
    // A character counts as upper case exactly when UnicodeLower changes it.
    return UnicodeLower(C) != C;
}
bool IsLower(char32_t C)
{
    // The three code points listed count as lower case whatever UnicodeUpper returns for them.
    return UnicodeUpper(C) != C || C == 0xDF || C == 0x138 || C == 0x149;
}

bool IsLetter(char32_t C)
{
    // ASCII has a fast path: only the 52 Latin letters count.
    if (C < 0x80)
        return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
    // Any cased letter qualifies; the table below covers only letters without case.
    if (IsUpper(C) || IsLower(C))
        return true;
    struct Range {
        char32_t First, Last;
    };
    // Letters without case: ordinal indicators, Latin extensions, Hebrew and Arabic letters, Thai,
    // Hangul jamo and syllables, kana, CJK ideographs and their extensions, full-width and
    // half-width kana.
    static constexpr Range Ranges[] = {
        {0xAA, 0xAA},     {0xBA, 0xBA},     {0x180, 0x24F},     {0x250, 0x2AF},     {0x5D0, 0x5EA},
        {0x620, 0x64A},   {0xE01, 0xE30},   {0x1100, 0x11FF},   {0x3005, 0x3006},   {0x3041, 0x3096},
        {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF},   {0x3105, 0x312F},   {0x3131, 0x318E},
        {0x31A0, 0x31BF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
        {0xFF66, 0xFF9F}, {0xFFA0, 0xFFDC}, {0x20000, 0x2FA1F}, {0x30000, 0x3134F},
    };
    for (const Range& R : Ranges)
        if (C >= R.First && C <= R.Last)
            return true;
    return false;
}

bool IsLetterOrDigit(char32_t C)
{
    return IsLetter(C) || IsDigit(C);
}

bool IsWhiteSpace(char32_t C)
{
    // 0x09..0x0D spans tab, line feed, vertical tab, form feed and carriage return.
    return C == ' ' || (C >= 0x09 && C <= 0x0D) || C == 0x85 || C == 0xA0 || C == 0x1680 ||
           (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F || C == 0x205F ||
           C == 0x3000;
}
