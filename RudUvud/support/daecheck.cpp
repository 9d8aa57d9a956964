#include "RudUvud/support/daecheck.h"

#include "platform/rtl/Strings.h"

#include <algorithm>

AnsiString TDidAririzEvarCheck::MarkError(Integer, Integer, const AnsiString& S)
{
    return S;
}

AnsiString TDidAririzEvarCheck::Correct(Integer, Integer, const AnsiString& S)
{
    return S;
}

AnsiString TCapitalCheck::Correct(Integer, Integer, const AnsiString& S)
{
    AnsiString Result = S;
    char BeforePrevious = '.', Previous = ' ';
    for (char& C : Result) {
        const char Original = C;
        if (Previous == ' ' && (BeforePrevious == '.' || BeforePrevious == '!' || BeforePrevious == '?') &&
            C >= 'a' && C <= 'z')
            C = char(C - 'a' + 'A');
        BeforePrevious = Previous;
        Previous = Original;
    }
    return Result;
}

AnsiString ReplaceOnce(const AnsiString& S, const AnsiString& OldPattern, const AnsiString& NewPattern)
{
    if (OldPattern.empty())
        return S;
    const std::size_t At = S.find(OldPattern);
    if (At == AnsiString::npos)
        return S;
    AnsiString Result = S;
    Result.replace(At, OldPattern.size(), NewPattern);
    return Result;
}

namespace {

bool IsBreakTag(const AnsiString& S, std::size_t At)
{
    const AnsiString Tag = UpperCase(S.substr(At, 4));
    return Tag == "<BR>" || Tag == "<HR>";
}

AnsiString AsciiUpper(AnsiString S)
{
    for (char& C : S)
        if (C >= 'a' && C <= 'z')
            C = char(C - 'a' + 'A');
    return S;
}

} // namespace

namespace daecheck {

Integer CheckVarPos(const AnsiString& SubStr, const AnsiString& S, Integer& P)
{
    P = Pos(SubStr, S);
    return P;
}

AnsiString CheckStripHTML(const AnsiString& S)
{
    AnsiString Rest = StringReplace(S, "<BR>", "\r\n", {rfReplaceAll, rfIgnoreCase});
    Rest = StringReplace(Rest, "<HR>", "\r\n", {rfReplaceAll, rfIgnoreCase});
    AnsiString Result;
    Integer Open = 0;
    while (CheckVarPos("<", Rest, Open) > 0) {
        Result.append(Rest, 0, static_cast<std::size_t>(Open - 1));
        // The tag ends at the first '>' after its '<': a '>' before it is text, already kept.
        // A '<' that is never closed takes the rest with it, as CheckHTMLPos counts it.
        const std::size_t Close = Rest.find('>', static_cast<std::size_t>(Open));
        if (Close == AnsiString::npos)
            return Result;
        Rest.erase(0, Close + 1);
    }
    return Result + Rest;
}

Integer CheckPosFrom(const AnsiString& SubStr, const AnsiString& S, Integer Offset, Integer& P,
                     bool CaseSensitive)
{
    const AnsiString Tail = Offset <= 0 ? S : Offset < Integer(S.size()) ? S.substr(std::size_t(Offset)) : "";
    const Integer Found = CaseSensitive ? Pos(SubStr, Tail) : Pos(AsciiUpper(SubStr), AsciiUpper(Tail));
    P = Found > 0 ? std::max(Offset, 0) + Found : 0;
    return P;
}

Integer CheckHTMLPos(const AnsiString& S, Integer N)
{
    Integer Visible = 1;
    bool InTag = false;
    for (std::size_t I = 0; I < S.size(); ++I) {
        // A line break outside a tag is the two characters CheckStripHTML puts in its place; inside
        // a tag CheckStripHTML has turned it into text of that tag.
        if (S[I] == '<' && IsBreakTag(S, I)) {
            if (!InTag) {
                if (N == Visible || N == Visible + 1)
                    return Integer(I) + 1;
                Visible += 2;
            }
            I += 3;
            continue;
        }
        if (S[I] == '<')
            InTag = true;
        if (Visible == N)
            return Integer(I) + 1;
        if (!InTag)
            ++Visible;
        if (S[I] == '>')
            InTag = false;
    }
    return Visible == N ? Integer(S.size()) + 1 : 0;
}

AnsiString HiLight(const AnsiString& S, const AnsiString& H, const AnsiString& Tag, bool DoCase)
{
    const AnsiString Visible = CheckStripHTML(S);
    const AnsiString Open = "<" + Tag + ">", Close = "</" + Tag + ">";
    const Integer Length = Integer(H.size());
    AnsiString Result = S;
    // Each search starts at the first character after the previous match, so that a match that
    // follows it directly is found too.
    Integer Last = 0, P = 0;
    while (CheckPosFrom(H, Visible, Last, P, DoCase) > 0) {
        Last = P + Length - 1;
        Integer At = CheckHTMLPos(Result, P);
        if (At == 0)
            break;
        // A match right after the previous one opens after that one's closing tag.
        if (Result.compare(std::size_t(At - 1), Close.size(), Close) == 0)
            At += Integer(Close.size());
        Result.insert(std::size_t(At - 1), Open);
        const Integer End = CheckHTMLPos(Result, P + Length);
        if (End == 0)
            break;
        Result.insert(std::size_t(End - 1), Close);
    }
    return Result;
}

} // namespace daecheck
