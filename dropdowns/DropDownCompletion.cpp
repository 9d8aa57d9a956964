#include "dropdowns/DropDownCompletion.h"

#include "platform/rtl/Strings.h"

#include <algorithm>
#include <vector>

namespace DadOrorUdur {

namespace {

// A byte that starts no well-formed character stands for itself, apart from every code point.
constexpr char32_t InvalidByteBase = 0x110000;

// Appends the upper-case form of the character of S at Index (one or more code points: "ß" gives
// "SS") and moves Index past it.
void AppendUpperChar(const AnsiString& S, std::size_t& Index, std::vector<char32_t>& Out)
{
    const unsigned char First = static_cast<unsigned char>(S[Index]);
    if (First < 0x80) {
        ++Index;
        Out.push_back(First >= 'a' && First <= 'z' ? char32_t(First - 'a' + 'A') : char32_t(First));
        return;
    }
    const std::size_t Start = Index;
    char32_t C = 0;
    if (!ReadUtf8Char(S, Index, C)) {
        Out.push_back(InvalidByteBase + static_cast<unsigned char>(S[Start]));
        return;
    }
    const AnsiString Upper = AnsiUpperCase(S.substr(Start, Index - Start));
    for (std::size_t I = 0; I < Upper.size();)
        Out.push_back(NextUtf8Char(Upper, I));
}

// The start of the character that holds byte Index of S (Index itself when it starts one; the
// text's end for an Index past it).
std::size_t CharStart(const AnsiString& S, std::size_t Index)
{
    if (Index >= S.size())
        return S.size();
    std::size_t Boundary = 0;
    for (std::size_t I = 0; I <= Index && I < S.size();) {
        Boundary = I;
        char32_t C = 0;
        ReadUtf8Char(S, I, C);
    }
    return Boundary;
}

// The number of bytes of the value the typed text (upper-cased, Key) stands for: the value's
// upper-cased characters must give Key exactly, ending at one of the value's characters'
// boundaries. npos when the value does not start so.
std::size_t MatchedLength(const std::vector<char32_t>& Key, const AnsiString& Value,
                          std::vector<char32_t>& Buffer)
{
    Buffer.clear();
    std::size_t Index = 0;
    while (Buffer.size() < Key.size()) {
        if (Index >= Value.size())
            return AnsiString::npos;
        const std::size_t From = Buffer.size();
        AppendUpperChar(Value, Index, Buffer);
        const std::size_t To = std::min(Buffer.size(), Key.size());
        if (!std::equal(Buffer.begin() + From, Buffer.begin() + To, Key.begin() + From))
            return AnsiString::npos;
    }
    // Part of a character's upper case left over: the typed text ends inside that character.
    return Buffer.size() == Key.size() ? Index : AnsiString::npos;
}

} // namespace

Integer CompleteFromList(const AnsiString& Current, std::size_t Caret, Integer Count,
                         const std::function<AnsiString(Integer)>& ValueAt, AnsiString& Completed)
{
    const AnsiString Typed = Current.substr(0, CharStart(Current, std::min(Caret, Current.size())));
    if (Typed.empty())
        return -1;
    std::vector<char32_t> Key;
    for (std::size_t I = 0; I < Typed.size();)
        AppendUpperChar(Typed, I, Key);
    std::vector<char32_t> Buffer;
    for (Integer I = 0; I < Count; ++I) {
        const AnsiString Value = ValueAt(I);
        const std::size_t Length = MatchedLength(Key, Value, Buffer);
        if (Length == AnsiString::npos)
            continue;
        // The typed text as typed, then the rest of the value, cut at a character's start.
        const AnsiString Rest = Value.substr(Length);
        Completed = Typed + Rest.substr(0, CharStart(Rest, 255));
        return I;
    }
    return -1;
}

bool IsTypeAheadKey(Word Key)
{
    return Key == ' ' || (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z');
}

} // namespace DadOrorUdur
