#include "RudUvud/xlsadapter/XlsNumberFormat.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const WideString Overflow = u"###################";

WideString W(const AnsiString& S)
{
    return UTF8Decode(S);
}

AnsiString A(const WideString& S)
{
    return UTF8Encode(S);
}

WideChar Up(WideChar C)
{
    return (C >= u'a' && C <= u'z') ? static_cast<WideChar>(C - 32) : C;
}

// Sections split at ";" outside quotes and escapes; at most four.
std::vector<WideString> SplitSections(const WideString& F)
{
    std::vector<WideString> out;
    WideString cur;
    bool inQuote = false;
    for (size_t i = 0; i < F.size(); ++i) {
        const WideChar c = F[i];
        if (c == u'"') {
            inQuote = !inQuote;
            cur += c;
        } else if (c == u'\\' && !inQuote) {
            cur += c;
            if (i + 1 < F.size())
                cur += F[++i];
        } else if (c == u';' && !inQuote) {
            out.push_back(cur);
            cur.clear();
            if (out.size() == 4)
                return out;
        } else
            cur += c;
    }
    out.push_back(cur);
    return out;
}

// The condition of a section, such as [<0] or [>=100], evaluated for X.
TResultCondition ReadCondition(const WideString& S, double X)
{
    TResultCondition r;
    bool inQuote = false;
    for (size_t i = 0; i < S.size(); ++i) {
        const WideChar c = S[i];
        if (c == u'"')
            inQuote = !inQuote;
        if (inQuote)
            continue;
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c != u'[' || i + 2 >= S.size())
            continue;
        size_t p = i + 1;
        WideString op;
        if (S[p] == u'<' || S[p] == u'=' || S[p] == u'>') {
            op += S[p++];
            if (p < S.size() && op != u"=" && (S[p] == u'=' || (op == u"<" && S[p] == u'>')))
                op += S[p++];
        }
        if (op.empty())
            continue;
        const size_t close = S.find(u']', p);
        if (close == WideString::npos)
            continue;
        Extended n;
        if (!TryStrToFloatInvariant(A(S.substr(p, close - p)), n))
            continue;
        bool met;
        if (op == u"<") {
            met = X < n;
            r.DropSign = n <= 0;
            r.DropSignOther = true;
        } else if (op == u"<=") {
            met = X <= n;
            r.DropSign = n <= 0;
            r.DropSignOther = true;
        } else if (op == u"<>") {
            met = X != n;
            r.DropSign = false;
            r.DropSignOther = true;
        } else if (op == u"=") {
            met = X == n;
            r.DropSign = true;
            r.DropSignOther = false;
        } else if (op == u">") {
            met = X > n;
            r.DropSign = false;
            r.DropSignOther = n <= 0;
        } else {
            met = X >= n;
            r.DropSign = false;
            r.DropSignOther = n <= 0;
        }
        r.HasCondition = true;
        r.NotMet = !met;
        return r;
    }
    return r;
}

// The section for X and whether its sign is dropped; -1 when no section is left for it.
Integer ChooseSection(const std::vector<WideString>& Sections, double X, bool& DropSign)
{
    const Integer n = static_cast<Integer>(Sections.size());
    TResultConditionArray cond(4);
    for (Integer i = 0; i < n; ++i)
        cond[i] = ReadCondition(Sections[i], X);
    for (Integer i = 0; i < n; ++i)
        if (cond[i].HasCondition && !cond[i].NotMet) {
            DropSign = cond[i].DropSign;
            return i;
        }
    DropSign = false;
    if (!cond[0].HasCondition && (X > 0 || n == 1 || (X == 0 && n <= 2)))
        return 0;
    if (cond[1].HasCondition || (X >= 0 && n > 2))
        return cond[2].HasCondition ? 3 : 2;
    DropSign = true;
    if (n == 2 && cond[0].HasCondition)
        DropSign = cond[0].DropSignOther;
    return 1;
}

struct TColorName {
    const char16_t* Name;
    Integer Color;
};
const TColorName ColorNames[] = {{u"Black", 0},        {u"Cyan", 0xFFFF00},    {u"Blue", 0xFF0000},
                                 {u"Green", 0x8000},   {u"Magenta", 0xFF00FF}, {u"Red", 0xFF},
                                 {u"White", 0xFFFFFF}, {u"Yellow", 0xFFFF}};

// A leading [Colour] (exact case): its length with the brackets, 0 when there is none.
size_t LeadingColor(const WideString& S, Integer& Color)
{
    if (S.empty() || S[0] != u'[')
        return 0;
    const size_t close = S.find(u']');
    if (close == WideString::npos)
        return 0;
    const WideString name = S.substr(1, close - 1);
    for (const TColorName& c : ColorNames)
        if (name == c.Name) {
            Color = c.Color;
            return close + 1;
        }
    return 0;
}

bool IsDateCode(WideChar C)
{
    switch (Up(C)) {
    case u'.':
    case u'/':
    case u':':
    case u'\\':
    case u'A':
    case u'C':
    case u'D':
    case u'H':
    case u'M':
    case u'N':
    case u'P':
    case u'Q':
    case u'S':
    case u'T':
    case u'W':
    case u'Y':
        return true;
    default:
        return false;
    }
}

bool IsNumberCode(WideChar C)
{
    return WideString(u"#%*+,-.0?Ee\\").find(C) != WideString::npos;
}

bool IsLiteral(WideChar C)
{
    // Currency signs and every other character beyond ASCII stand for themselves (\u00A3, \u20AC).
    return C >= 0x80 || WideString(u" !$&'()<=>^{}~").find(C) != WideString::npos;
}

// A character the runtime's number formatter would take as a code, given as a literal.
AnsiString QuotedForNumber(WideChar C)
{
    if (C == u'"')
        return "'\"'";
    return "\"" + A(WideString(1, C)) + "\"";
}

// Brackets other than a leading colour: [$symbol-locale] writes its symbol, every other bracket
// (conditions, colours later on, unsupported codes) is skipped. False when S[Pos] opens none.
bool SkipBracket(const WideString& S, size_t& Pos, WideString& Out)
{
    if (S[Pos] != u'[')
        return false;
    size_t p = Pos + 1;
    if (p < S.size() && S[p] == u'$') {
        ++p;
        while (p < S.size() && S[p] != u'-' && S[p] != u']')
            Out += S[p++];
    }
    const size_t close = S.find(u']', p);
    Pos = close == WideString::npos ? S.size() : close + 1;
    return true;
}

// Literal characters, escapes, fills, spacing and quoted text. False when S[Pos] is none of them.
bool Literal(const WideString& S, size_t& Pos, WideString& Out)
{
    const WideChar c = S[Pos];
    if (IsLiteral(c)) {
        Out += c;
        ++Pos;
    } else if (c == u'\\' || c == u'*') {
        // A fill repeats its character across the cell in a spreadsheet; here it is written once.
        if (Pos + 1 < S.size())
            Out += S[Pos + 1];
        Pos += 2;
    } else if (c == u'_') {
        Out += u' ';
        Pos += 2;
    } else if (c == u'"') {
        const size_t close = S.find(u'"', Pos + 1);
        const size_t end = close == WideString::npos ? S.size() : close;
        Out += S.substr(Pos + 1, end - Pos - 1);
        Pos = end + 1;
    } else
        return false;
    if (Pos > S.size())
        Pos = S.size();
    return true;
}

// What a section shows, from its codes outside quotes, escapes and brackets: a date or time (y, m,
// d, h or s codes, or an elapsed [h], [m] or [s]), an elapsed time, a fraction of a second (ss.0).
struct TSectionKind {
    bool Date = false;
    bool Elapsed = false;
    bool SecondFraction = false;
    Integer FractionDigits = 0;
    // A fraction straight after elapsed seconds ([ss].00): other spreadsheet programs refuse
    // such a format and show the value as it is, and so does this renderer.
    bool ElapsedSecondsFraction = false;
    // A day, month or year code: the section shows a calendar date, not only a time of day.
    bool Calendar = false;
};

// The first letter of S from From on, upper case, outside quotes; 0 when there is none.
WideChar NextLetter(const WideString& S, size_t From)
{
    bool quoted = false;
    for (size_t i = From; i < S.size(); ++i) {
        const WideChar u = Up(S[i]);
        if (S[i] == u'"')
            quoted = !quoted;
        else if (!quoted && u >= u'A' && u <= u'Z')
            return u;
    }
    return 0;
}

TSectionKind KindOf(const WideString& S)
{
    TSectionKind k;
    bool quoted = false;
    WideChar lastLetter = 0; // the last code letter before S[i]
    for (size_t i = 0; i < S.size(); ++i) {
        const WideChar c = S[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        const WideChar u = Up(c);
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            // [h], [mm], [ss]: the letter repeated up to the bracket. Colours ([Magenta]),
            // conditions and locales are no time.
            size_t p = i + 1;
            const WideChar letter = p < S.size() ? Up(S[p]) : 0;
            while (p < S.size() && Up(S[p]) == letter)
                ++p;
            if ((letter == u'H' || letter == u'M' || letter == u'S') && p < S.size() && S[p] == u']') {
                k.Date = k.Elapsed = true;
                if (letter == u'S' && p + 2 < S.size() && S[p + 1] == u'.' && S[p + 2] == u'0')
                    k.ElapsedSecondsFraction = true;
            }
            const size_t close = S.find(u']', i);
            if (close == WideString::npos)
                break;
            i = close;
        }
        if (u == u'A' && WideUpperCase98(S.substr(i, 5)) == u"AM/PM") {
            i += 4; // the marker's M is no month
            continue;
        }
        if (u >= u'A' && u <= u'Z' && u != u'M')
            lastLetter = u;
        if (u == u'Y' || u == u'D') {
            k.Date = k.Calendar = true;
        } else if (u == u'M') {
            // Minutes after an hour or before seconds, a month otherwise.
            k.Date = true;
            size_t q = i;
            while (q + 1 < S.size() && Up(S[q + 1]) == u'M')
                ++q;
            if (lastLetter != u'H' && NextLetter(S, q + 1) != u'S')
                k.Calendar = true;
            lastLetter = u'M';
            i = q;
        } else if (u == u'H') {
            k.Date = true;
        } else if (u == u'S') {
            k.Date = true;
            if (i + 2 < S.size() && S[i + 1] == u'.' && S[i + 2] == u'0') {
                k.SecondFraction = true;
                Integer n = 0;
                for (size_t p = i + 2; p < S.size() && S[p] == u'0'; ++p)
                    ++n;
                k.FractionDigits = std::max(k.FractionDigits, std::min<Integer>(n, 3));
            }
        }
    }
    return k;
}

// The fraction that best approaches X (0 <= X) with a denominator of at most MaxDen, or with the
// denominator Fixed when it is above 0; the smaller denominator wins a tie.
void NearestFraction(double X, Integer MaxDen, Integer Fixed, long long& Num, long long& Den)
{
    if (Fixed > 0) {
        Den = Fixed;
        Num = std::llround(X * Fixed);
        return;
    }
    Num = std::llround(X);
    Den = 1;
    double best = std::fabs(X - static_cast<double>(Num));
    for (Integer d = 2; d <= MaxDen && best > 0; ++d) {
        const long long n = std::llround(X * d);
        const double err = std::fabs(X - static_cast<double>(n) / d);
        if (err < best - 1e-12) {
            best = err;
            Num = n;
            Den = d;
        }
    }
}

// Digits for the placeholders of Pattern (0 pads with zeros, ? with spaces, # with nothing): on
// the left of the number, or on its right (Right) as a denominator's are.
WideString PadDigits(long long N, const WideString& Pattern, bool Right, bool ShowZero)
{
    WideString digits = N == 0 && !ShowZero ? WideString() : W(std::to_string(N));
    WideString pad;
    for (size_t i = digits.size(); i < Pattern.size(); ++i) {
        const WideChar p = Pattern[Pattern.size() - 1 - i];
        pad += p == u'0' ? u'0' : p == u'?' ? u' ' : WideChar(0);
    }
    pad.erase(std::remove(pad.begin(), pad.end(), WideChar(0)), pad.end());
    if (Right) {
        for (WideChar& c : pad)
            if (c == u'0')
                c = u' ';
        return digits + pad;
    }
    return pad + digits;
}

double PowerOfTen(Integer N)
{
    return std::pow(10.0, static_cast<double>(N));
}

// V scaled by 10^Scale and rounded, halves away from zero, at Decimals places as the digits of the
// scaled number stand (7.5 thousandths at three places is 0.008, not the 0.007 that the binary
// value of 0.0075 would give); Decimals -1 only scales.
double Scaled(double V, Integer Scale, Integer Decimals)
{
    const double plain = Scale >= 0 ? V * PowerOfTen(Scale) : V / PowerOfTen(-Scale);
    if (Decimals < 0)
        return plain;
    const Integer n = Scale + Decimals;
    double r = n >= 0 ? V * PowerOfTen(n) : V / PowerOfTen(-n);
    if (!std::isfinite(r) || std::fabs(r) >= 1e15)
        return plain;
    // Rounded as the decimal number of 15 significant digits the value stands for: 1.005 is held a
    // hair below, as 1.00499999999999989..., and still shows as 1.01 under 0.00.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.15g", r);
    r = std::round(std::strtod(digits, nullptr));
    return r == 0 ? 0.0 : r / PowerOfTen(Decimals);
}

// The digit places after the decimal point of a runtime number format (quoted text skipped).
Integer ShownDecimals(const AnsiString& Fmt)
{
    Integer n = 0;
    bool quoted = false, after = false;
    for (char c : Fmt) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '.')
            after = true;
        else if (after && (c == '0' || c == '#'))
            ++n;
    }
    return n;
}

// The 15 significant digits of A (> 0) and the power of ten of the first: the shortest decimal
// that reads back as A, rounded half up at the fifteenth digit (2.890044423876645 gives
// 289004442387665, where its binary value, a hair below, would give ...664).
void FifteenDigits(double A, AnsiString& Digits, int& Power)
{
    char buf[40];
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, A);
        if (std::strtod(buf, nullptr) == A)
            break;
    }
    Digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            Digits += *p;
    Power = *p == 'e' ? std::atoi(p + 1) : 0;
    if (Digits.size() > 15) {
        const bool up = Digits[15] >= '5';
        Digits.resize(15);
        size_t i = 15;
        while (up && i > 0) {
            if (Digits[i - 1] != '9') {
                ++Digits[i - 1];
                break;
            }
            Digits[--i] = '0';
        }
        if (up && i == 0) {
            Digits.insert(0, 1, '1');
            Digits.pop_back();
            ++Power;
        }
    }
}

// A number shows at most 15 significant digits, those of V rounded to 15, and zeros after them:
// 1/3 under twenty decimals is 0.33333333333333300000, 2^60 under 0 is 1152921504606850000.
// Text is V written in full by the runtime's formatter, with its grouping and literals.
void KeepSignificantDigits(AnsiString& Text, double V)
{
    if (V == 0 || !std::isfinite(V))
        return;
    size_t count = 0;
    for (char c : Text)
        if (c >= '0' && c <= '9' && (count > 0 || c != '0'))
            ++count;
    if (count <= 15)
        return;
    // The 15 digits and the power of ten of the first.
    AnsiString digits;
    int power;
    FifteenDigits(std::fabs(V), digits, power);
    // The power of ten of the text's first significant digit must be the same; a rounding that
    // carried into a new digit leaves the text as it is.
    const size_t point = Text.find('.');
    int textPower = 0;
    bool found = false;
    for (size_t i = 0; i < Text.size() && !found; ++i) {
        const char c = Text[i];
        if (c < '0' || c > '9')
            continue;
        const bool beforePoint = point == AnsiString::npos || i < point;
        if (c != '0') {
            found = true;
            if (beforePoint) {
                size_t rest = 0;
                for (size_t j = i + 1; j < Text.size() && (point == AnsiString::npos || j < point); ++j)
                    rest += Text[j] >= '0' && Text[j] <= '9' ? 1 : 0;
                textPower = static_cast<int>(rest);
            } else {
                size_t zeros = 0;
                for (size_t j = point + 1; j < i; ++j)
                    zeros += Text[j] >= '0' && Text[j] <= '9' ? 1 : 0;
                textPower = -static_cast<int>(zeros) - 1;
            }
        }
    }
    if (!found || textPower != power)
        return;
    size_t n = 0;
    for (char& c : Text) {
        if (c < '0' || c > '9' || (n == 0 && c == '0'))
            continue;
        c = n < digits.size() ? digits[n] : '0';
        ++n;
    }
}

// A mantissa format whose integer part has no zero placeholder gets one for its last "#".
AnsiString WithIntegerDigit(AnsiString Fmt)
{
    bool quoted = false;
    size_t lastHash = AnsiString::npos;
    for (size_t i = 0; i < Fmt.size(); ++i) {
        const char c = Fmt[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '.')
            break;
        else if (c == '0')
            return Fmt;
        else if (c == '#')
            lastHash = i;
    }
    if (lastHash != AnsiString::npos)
        Fmt[lastHash] = '0';
    return Fmt;
}

bool IsPlaceholder(WideChar C)
{
    return C == u'0' || C == u'#' || C == u'?';
}

// A scientific mantissa shows at most 15 significant digits, zeros after them, as a fixed-point
// number does: the decimal placeholders of Mantissa (a runtime number format) past the fifteenth
// are dropped, and the count of zeros they show is returned, to go after the digits written.
size_t FifteenDigitMantissa(AnsiString& Mantissa)
{
    std::vector<size_t> places; // the placeholders, in order
    size_t point = AnsiString::npos;
    bool quoted = false;
    for (size_t i = 0; i < Mantissa.size(); ++i) {
        const char c = Mantissa[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '.' && point == AnsiString::npos)
            point = i;
        else if (c == '0' || c == '#')
            places.push_back(i);
    }
    if (places.size() <= 15 || point == AnsiString::npos || places[15] < point)
        return 0;
    // A zero placeholder dropped shows a zero, and so do the placeholders before it.
    size_t zeros = 0;
    for (size_t k = 15; k < places.size(); ++k)
        if (Mantissa[places[k]] == '0')
            zeros = k - 14;
    if (zeros > 0)
        for (size_t k = 0; k < 15; ++k)
            if (places[k] > point)
                Mantissa[places[k]] = '0';
    for (size_t k = places.size(); k-- > 15;)
        Mantissa.erase(places[k], 1);
    return zeros;
}

// Where the exponent of Text (a number written in scientific notation) starts: at its E or e
// followed by a sign, after the first digit; the end of Text when there is none.
size_t ExponentAt(const AnsiString& Text)
{
    const size_t first = Text.find_first_of("0123456789");
    for (size_t i = first == AnsiString::npos ? Text.size() : first; i + 1 < Text.size(); ++i)
        if ((Text[i] == 'E' || Text[i] == 'e') && (Text[i + 1] == '+' || Text[i + 1] == '-'))
            return i;
    return Text.size();
}

bool IsAMPMAt(const WideString& S, size_t P)
{
    return P + 2 < S.size() && S[P] == u'/' && Up(S[P + 1]) == u'P' && Up(S[P + 2]) == u'M';
}

// A serial date (days since the base date, which is 1 January 1904 in a workbook whose dates count
// from 1904) as the runtime's date formatter takes it. A date before the base counts back from it:
// -1.5 is noon two days before, as the calendar runs; the runtime's dates before its base keep the
// time apart from the day.
double RuntimeDate(double X, bool Is1904)
{
    if (Is1904)
        X += 1462;
    if (X >= 0)
        return X;
    const double day = std::floor(X);
    const double time = X - day;
    return time == 0 ? day : day - time;
}

class TSectionRenderer {
public:
    TSectionRenderer(const WideString& S, double X, bool DropSign, bool Is1904)
        : S(S), X(X), Drop(DropSign && X < 0), Kind(KindOf(S))
    {
        const double scale = std::pow(10.0, static_cast<double>(Kind.FractionDigits));
        if (Kind.Elapsed) {
            // An elapsed time keeps its sign in front and counts its absolute value (-0.0049
            // days under [h]:mm are -0:07), rounded to the nearest second or to the section's
            // digits of a second, carrying into the whole seconds (3599.99 seconds are 1:00:00.0
            // under [h]:mm:ss.0).
            FElapsedMinus = this->X < 0 && !Drop;
            const double units = std::round(std::fabs(this->X) * 86400 * scale);
            const double whole = std::floor(units / scale);
            const double fraction = units - whole * scale; // beyond 2^53 units it is noise
            if (Kind.SecondFraction && fraction >= 0 && fraction < scale)
                FSecondFraction = static_cast<long long>(fraction);
            this->X = whole / 86400;
        } else if (Kind.SecondFraction && X >= 0) {
            // On a clock a fraction of a second is rounded to its digits but never carries into
            // the whole seconds, which count as they are (59.96 seconds show as 59.9 under ss.0).
            const double seconds = X * 86400;
            const double whole = std::floor(seconds);
            FSecondFraction =
                std::min(std::llround((seconds - whole) * scale), static_cast<long long>(scale) - 1);
            this->X = whole / 86400;
        } else if (Kind.Date && !Kind.Calendar && X >= 0) {
            // A time of day without a date counts whole seconds as a clock does: the second not
            // yet complete is not rounded up, so 0.999999999 of a day is 23:59:59, not 00:00:00.
            // A hair below a whole second (a nanosecond's rounding) is that second.
            const double seconds = std::round(X * 86400 * 1e9) / 1e9;
            this->X = std::floor(seconds) / 86400;
        }
        FDate = RuntimeDate(this->X, Is1904);
    }

    bool HasDate = false, HasTime = false;

    // False when the section holds something the renderer does not understand.
    bool Render(Integer& Color, WideString& Out)
    {
        size_t pos = LeadingColor(S, Color);
        if (Kind.ElapsedSecondsFraction)
            return false;
        // The sign of a number a section shows with its own sign leads the whole text ("-\u00A33.00"),
        // and so does an elapsed time's.
        const size_t signAt = Out.size();
        bool sign = false;
        if ((!Kind.Date && !Drop && X < 0) || FElapsedMinus) {
            Out += u'-';
            Drop = sign = true;
        }
        bool zero = false;
        if (Fraction(pos, Out, zero)) {
            // A fraction that rounds to nothing shows no sign.
            if (sign && zero && !FElapsedMinus)
                Out.erase(signAt, 1);
            return true;
        }
        bool afterElapsedHours = false;
        // m's after an hour are minutes even when a literal or the AM/PM marker stands between
        // them ("hh A/P mm").
        bool minutes = false;
        while (pos < S.size()) {
            const size_t start = pos;
            minutes = minutes || afterElapsedHours;
            afterElapsedHours = false;
            // A comma, minus or plus between date codes is text ("mmmm d, yyyy", "yyyy-mm-dd").
            if (Kind.Date && (S[pos] == u',' || S[pos] == u'-' || S[pos] == u'+')) {
                Out += S[pos];
                ++pos;
                continue;
            }
            if (Currency(pos, Out) || Elapsed(pos, Out, afterElapsedHours) || SkipBracket(S, pos, Out) ||
                Literal(S, pos, Out) || DateRun(pos, Out, minutes) || NumberRun(pos, Out)) {
                if (pos == start)
                    return false;
                continue;
            }
            return false;
        }
        // A number that shows as nothing but zeros has no sign ("0.00" for -1 under 0.00,).
        if (sign && !Kind.Date && FNumberRuns > 0 && !FNonZeroShown)
            Out.erase(signAt, 1);
        return true;
    }

private:
    const WideString& S;
    double X;
    bool Drop;
    TSectionKind Kind;
    long long FSecondFraction = 0;
    bool FElapsedMinus = false;
    // The value as the runtime's date formatter takes it (see RuntimeDate).
    double FDate = 0;
    // Number runs written, and whether any showed a digit other than 0.
    Integer FNumberRuns = 0;
    bool FNonZeroShown = false;

    void NumberShown(const AnsiString& Text)
    {
        ++FNumberRuns;
        if (Text.find_first_of("123456789") != AnsiString::npos)
            FNonZeroShown = true;
    }

    // A fraction section: [text] [whole-number placeholders, spaces] numerator placeholders "/"
    // denominator placeholders or digits [text]. False (Out unchanged) when the section is no
    // fraction; true when it was written.
    bool Fraction(size_t From, WideString& Out, bool& Zero)
    {
        if (Kind.Date)
            return false;
        // The slash outside quotes, escapes and brackets, with placeholders on its left.
        size_t slash = WideString::npos;
        bool quoted = false;
        for (size_t i = From; i < S.size(); ++i) {
            const WideChar c = S[i];
            if (c == u'"')
                quoted = !quoted;
            else if (quoted)
                continue;
            else if (c == u'\\' || c == u'_' || c == u'*')
                ++i;
            else if (c == u'[') {
                const size_t close = S.find(u']', i);
                i = close == WideString::npos ? S.size() : close;
            } else if (c == u'/') {
                slash = i;
                break;
            }
        }
        if (slash == WideString::npos || slash == From || !IsPlaceholder(S[slash - 1]))
            return false;
        size_t numStart = slash;
        while (numStart > From && IsPlaceholder(S[numStart - 1]))
            --numStart;
        size_t denEnd = slash + 1;
        while (denEnd < S.size() && (IsPlaceholder(S[denEnd]) || (S[denEnd] >= u'0' && S[denEnd] <= u'9')))
            ++denEnd;
        if (denEnd == slash + 1)
            return false;
        const WideString numPattern = S.substr(numStart, slash - numStart);
        const WideString denPattern = S.substr(slash + 1, denEnd - slash - 1);
        // The whole-number part: placeholders, then the spaces that part it from the numerator.
        size_t gapStart = numStart;
        while (gapStart > From && S[gapStart - 1] == u' ')
            --gapStart;
        size_t wholeStart = gapStart;
        while (gapStart < numStart && wholeStart > From && IsPlaceholder(S[wholeStart - 1]))
            --wholeStart;
        // Decimals beside a fraction ("0.0 ?/?"): the number shows with its decimals alone, as
        // other spreadsheet programs show it.
        if (wholeStart > From && S[wholeStart - 1] == u'.') {
            const WideString number = S.substr(0, gapStart); // the renderer keeps a reference
            TSectionRenderer decimals(number, X, true, false);
            Integer color = -1;
            WideString text;
            if (!decimals.Render(color, text))
                return false;
            Zero = text.find_first_of(u"123456789") == WideString::npos;
            Out += text;
            return true;
        }
        const bool hasWhole = wholeStart < gapStart;
        const WideString wholePattern = S.substr(wholeStart, gapStart - wholeStart);
        const WideString gap = hasWhole ? S.substr(gapStart, numStart - gapStart) : WideString();

        // Denominators of up to five digits; beyond them (and for numbers too large to show as
        // a fraction) the section is not taken as one.
        const double x = std::fabs(X);
        if (denPattern.size() > 5 || numPattern.size() > 15 || !(x < 1e12))
            return false;
        Integer fixed = 0;
        if (denPattern.find_first_not_of(u"0123456789") == WideString::npos)
            fixed = std::atoi(A(denPattern).c_str());
        if (denPattern.find_first_of(u"123456789") != WideString::npos && fixed <= 0)
            return false;
        double whole = hasWhole ? std::floor(x) : 0;
        long long num = 0, den = 1;
        const Integer maxDen =
            static_cast<Integer>(std::pow(10.0, static_cast<double>(denPattern.size()))) - 1;
        NearestFraction(x - whole, maxDen, fixed, num, den);
        if (hasWhole && num == den) {
            whole += 1;
            num = 0;
        }

        Zero = static_cast<long long>(whole) == 0 && num == 0;
        WideString text;
        size_t pos = From;
        // Around the fraction a sign is text too, as a later section writes its own ("-# ?/4").
        const auto sign = [&](size_t& At, WideString& To) {
            if (S[At] != u'-' && S[At] != u'+')
                return false;
            To += S[At++];
            return true;
        };
        while (pos < wholeStart)
            if (!SkipBracket(S, pos, text) && !Literal(S, pos, text) && !sign(pos, text))
                return false;
        const long long w = static_cast<long long>(whole);
        if (hasWhole)
            text += PadDigits(w, wholePattern, false, w != 0 || num == 0);
        if (hasWhole && num == 0) {
            // No fraction: its place is kept blank, the denominator's digits included.
            text +=
                WideString(gap.size() + numPattern.size() + 1 + (fixed > 0 ? 0 : denPattern.size()), u' ');
        } else {
            text += gap;
            text += PadDigits(num, numPattern, false, true);
            text += u'/';
            text += fixed > 0 ? W(std::to_string(den)) : PadDigits(den, denPattern, true, true);
        }
        pos = denEnd;
        while (pos < S.size())
            if (!SkipBracket(S, pos, text) && !Literal(S, pos, text) && !sign(pos, text))
                return false;
        Out += text;
        return true;
    }

    bool Currency(size_t& Pos, WideString& Out)
    {
        if (S[Pos] != u'[' || Pos + 1 >= S.size() || S[Pos + 1] != u'$' || S.size() - Pos < 4)
            return false;
        return SkipBracket(S, Pos, Out);
    }

    bool Elapsed(size_t& Pos, WideString& Out, bool& Hours)
    {
        if (S[Pos] != u'[' || Pos + 1 >= S.size())
            return false;
        const WideChar letter = Up(S[Pos + 1]);
        if (letter != u'H' && letter != u'M' && letter != u'S')
            return false;
        size_t p = Pos + 1;
        while (p < S.size() && Up(S[p]) == letter)
            ++p;
        if (p >= S.size() || S[p] != u']')
            return false;
        // X holds whole seconds (the sign is written apart): hours and minutes are whole parts
        // of them.
        const double unit = letter == u'H' ? 3600 : letter == u'M' ? 60 : 1;
        const double v = std::floor(std::round(X * 86400) / unit);
        const Integer digits = static_cast<Integer>(p - Pos - 1);
        Out += W(FormatFloat(AnsiString(static_cast<size_t>(digits), '0'), v));
        HasTime = true;
        Hours = letter == u'H';
        Pos = p + 1;
        return true;
    }

    // Whether the section shows AM/PM or A/P anywhere outside quotes: its hours count to 12.
    bool TwelveHour() const
    {
        bool quoted = false;
        for (size_t i = 0; i < S.size(); ++i) {
            const WideChar c = S[i];
            if (c == u'"')
                quoted = !quoted;
            else if (quoted)
                continue;
            else if (c == u'\\')
                ++i;
            else if (Up(c) == u'A' && i + 2 < S.size() && S[i + 2] == u'/' && Up(S[i + 1]) == u'M' &&
                     IsAMPMAt(S, i + 2))
                return true;
            else if (Up(c) == u'A' && i + 2 < S.size() && S[i + 1] == u'/' && Up(S[i + 2]) == u'P')
                return true;
        }
        return false;
    }

    // Whether the m's at P are followed, past a separator, by seconds: then they are minutes
    // (mm:ss), as after an hour.
    bool SecondsFollow(size_t P) const
    {
        while (P < S.size() && Up(S[P]) == u'M')
            ++P;
        while (P < S.size() && (S[P] == u':' || S[P] == u' ' || S[P] == u'.'))
            ++P;
        return P < S.size() && Up(S[P]) == u'S';
    }

    bool DateRun(size_t& Pos, WideString& Out, bool& MinuteState)
    {
        if (!IsDateCode(S[Pos]))
            return false;
        WideString fmt;
        size_t p = Pos;
        // A point and zeros after seconds (ss.00) show the fraction of the second.
        const auto secondFraction = [&](size_t i) {
            return S[i] == u'.' && i + 1 < S.size() && S[i + 1] == u'0' && !fmt.empty() &&
                   Up(fmt.back()) == u'S';
        };
        while (p < S.size() && (IsDateCode(S[p]) || secondFraction(p))) {
            if (secondFraction(p)) {
                size_t n = 0;
                for (++p; p < S.size() && S[p] == u'0'; ++p)
                    ++n;
                n = std::min<size_t>(n, 3);
                const double scale = std::pow(10.0, static_cast<double>(n));
                const double seconds = std::fabs(FDate) * 86400;
                // Truncated, as the whole seconds before it are; a positive value's fraction
                // was rounded to the section's digits.
                auto part = static_cast<long long>((seconds - std::floor(seconds)) * scale + 1e-6);
                if (X >= 0 && static_cast<Integer>(n) == Kind.FractionDigits)
                    part = FSecondFraction;
                AnsiString digits = std::to_string(part);
                digits.insert(0, n - std::min(n, digits.size()), '0');
                fmt += u"\".";
                fmt += W(digits);
                fmt += u'"';
                continue;
            }
            WideChar c = S[p];
            const bool escaped = c == u'\\';
            if (c == u'\\') {
                if (p + 1 >= S.size()) {
                    // A trailing escape: the run ends unwritten.
                    Pos = S.size();
                    return true;
                }
                c = S[++p];
            }
            const WideChar u = Up(c);
            if (u == u'A' && !escaped && p + 2 < S.size() && S[p + 1] == u'/' && Up(S[p + 2]) == u'P') {
                // The one-letter marker shows in lower case whichever case the format gives.
                fmt += u"a/p";
                HasTime = true;
                p += 3;
                continue;
            }
            if (c == u'/' && fmt.size() >= 2 && Up(fmt[fmt.size() - 2]) == u'A' && Up(fmt.back()) == u'M' &&
                IsAMPMAt(S, p)) {
                fmt += u"PM";
                HasTime = true;
                p += 3;
                continue;
            }
            if (u == u'H' && TwelveHour()) {
                // The runtime only turns to a 12-hour clock when the marker is in the same run,
                // and a space or a literal usually parts them: the hour is written here instead.
                size_t n = 0;
                while (p < S.size() && Up(S[p]) == u'H') {
                    ++n;
                    ++p;
                }
                const Integer h24 = std::atoi(TryFormatDateTime1904("h", FDate, false).c_str());
                const Integer h12 = h24 % 12 == 0 ? 12 : h24 % 12;
                AnsiString digits = std::to_string(h12);
                if (n >= 2 && digits.size() < 2)
                    digits = "0" + digits;
                fmt += u'"';
                fmt += W(digits);
                fmt += u'"';
                MinuteState = true;
                HasTime = true;
                continue;
            }
            if (u == u'H') {
                MinuteState = true;
                HasTime = true;
                fmt += c;
            } else if (u == u'M' && !fmt.empty() && Up(fmt.back()) == u'A' && IsAMPMAt(S, p + 1)) {
                // The M of an AM/PM marker, after an hour as well: no month and no minute.
                fmt += c;
            } else if (u == u'M' && (MinuteState || SecondsFollow(p))) {
                while (p < S.size() && Up(S[p]) == u'M') {
                    fmt += u'n';
                    ++p;
                }
                MinuteState = false;
                HasTime = true;
                continue;
            } else if (u == u'M') {
                HasDate = true;
                size_t run = 0;
                while (p + run < S.size() && Up(S[p + run]) == u'M')
                    ++run;
                if (run == 5) {
                    // mmmmm: the first letter of the month's name.
                    const WideString name = W(TryFormatDateTime1904("mmmm", FDate, false));
                    fmt += u'"';
                    fmt += name.substr(0, 1);
                    fmt += u'"';
                    p += run;
                    continue;
                }
                fmt += c;
            } else {
                if (u == u'C' || u == u'D' || u == u'Y')
                    HasDate = true;
                if (u == u'N' || u == u'S')
                    HasTime = true;
                fmt += c;
            }
            ++p;
        }
        Out += W(TryFormatDateTime1904(A(fmt), FDate, false));
        Pos = p;
        return true;
    }

    // A run of number codes. Commas between digit placeholders group thousands; a comma after
    // the last placeholder of the integer or the decimal part divides by a thousand. An exponent
    // after more than one integer placeholder is a multiple of their count (##0.0E+0).
    bool NumberRun(size_t& Pos, WideString& Out)
    {
        if (!IsNumberCode(S[Pos]))
            return false;
        struct TCode {
            WideChar C;
            bool Escaped;
        };
        std::vector<TCode> codes;
        size_t p = Pos;
        while (p < S.size() && (IsNumberCode(S[p]) || TextBetweenPlaceholders(p, codes))) {
            if (!IsNumberCode(S[p]))
                continue;
            WideChar c = S[p];
            bool escaped = false;
            if (c == u'\\') {
                if (++p >= S.size())
                    break;
                c = S[p];
                escaped = true;
            }
            if (c == u'*' && !escaped) {
                if (++p < S.size())
                    codes.push_back({S[p], true});
            } else
                codes.push_back({c, escaped});
            ++p;
        }
        Pos = p;
        const auto placeholder = [&](size_t i) { return !codes[i].Escaped && IsPlaceholder(codes[i].C); };
        double v = Drop ? std::fabs(X) : X;
        Integer scale = 0; // powers of ten from percent signs and scaling commas
        AnsiString fmt;
        size_t exponent = codes.size();
        for (size_t i = 0; i < codes.size(); ++i) {
            const TCode& code = codes[i];
            if (!code.Escaped && (code.C == u'E' || code.C == u'e') && i + 1 < codes.size() &&
                (codes[i + 1].C == u'+' || codes[i + 1].C == u'-')) {
                exponent = i;
                break;
            }
            if (code.Escaped)
                fmt += QuotedForNumber(code.C);
            else if (code.C == u'%') {
                scale += 2;
                fmt += '%';
            } else if (code.C == u',') {
                size_t next = i + 1;
                while (next < codes.size() && !codes[next].Escaped && codes[next].C == u',')
                    ++next;
                if (next < codes.size() && placeholder(next))
                    fmt += ',';
                else
                    scale -= 3;
            } else if (code.C == u'?')
                fmt += '#';
            else
                fmt += static_cast<char>(code.C);
        }
        const bool scientific = exponent < codes.size();
        v = Scaled(v, scale, scientific ? -1 : ShownDecimals(fmt));
        // A zero shows one digit before the point of its mantissa, placeholders or not.
        if (scientific && v == 0)
            fmt = WithIntegerDigit(fmt);
        if (scientific && Engineering(codes, exponent, fmt, v, Out))
            return true;
        const size_t zerosAfter = scientific ? FifteenDigitMantissa(fmt) : 0;
        for (size_t i = exponent; i < codes.size(); ++i)
            fmt +=
                codes[i].Escaped ? QuotedForNumber(codes[i].C) : AnsiString(1, static_cast<char>(codes[i].C));
        AnsiString text = FormatFloat(fmt, v);
        if (!scientific)
            KeepSignificantDigits(text, v);
        else if (zerosAfter > 0)
            text.insert(ExponentAt(text), zerosAfter, '0');
        PadQuestionMarks(codes, exponent, text);
        NumberShown(text);
        Out += W(text);
        return true;
    }

    // Text at P (spaces, quoted text, a spacing) between two placeholders of one number, as in
    // 0" "0 or #,##0 0: it joins the number's codes (appended to Codes as escaped characters,
    // P moved past it), whose digits then run on across it, the last placeholders taking the
    // last digits. False, nothing changed, for text before or after the number.
    template <typename TCodes> bool TextBetweenPlaceholders(size_t& P, TCodes& Codes) const
    {
        if (Kind.Date || std::none_of(Codes.begin(), Codes.end(),
                                      [](const auto& C) { return !C.Escaped && IsPlaceholder(C.C); }))
            return false;
        WideString text;
        size_t q = P;
        while (q < S.size() && !IsNumberCode(S[q])) {
            if (S[q] == u'[' || S[q] == u'@' || (!IsLiteral(S[q]) && S[q] != u'"' && S[q] != u'_'))
                return false;
            Literal(S, q, text);
        }
        // The codes that follow hold a placeholder before any further text.
        bool placeholder = false;
        for (size_t r = q; r < S.size() && IsNumberCode(S[r]) && !placeholder; ++r) {
            if (S[r] == u'\\' || S[r] == u'*' ||
                ((S[r] == u'E' || S[r] == u'e') && r + 1 < S.size() &&
                 (S[r + 1] == u'+' || S[r + 1] == u'-')))
                break;
            placeholder = IsPlaceholder(S[r]);
        }
        if (!placeholder || q == P)
            return false;
        for (WideChar c : text)
            Codes.push_back({c, true});
        P = q;
        return true;
    }

    // "?" holds a digit's place with a space where "#" shows nothing (both are "#" to the runtime's
    // formatter): a leading integer "?" the number's digits do not reach, and a decimal "?" past the
    // decimals shown, whose point then stays ("1.  " for 1 under 0.??).
    template <typename TCodes> static void PadQuestionMarks(const TCodes& Codes, size_t End, AnsiString& Text)
    {
        std::vector<WideChar> whole, decimals;
        bool point = false;
        for (size_t i = 0; i < End; ++i) {
            if (Codes[i].Escaped)
                continue;
            if (Codes[i].C == u'.' && !point)
                point = true;
            else if (IsPlaceholder(Codes[i].C))
                (point ? decimals : whole).push_back(Codes[i].C);
        }
        const auto question = [](WideChar C) { return C == u'?'; };
        if (std::none_of(whole.begin(), whole.end(), question) &&
            std::none_of(decimals.begin(), decimals.end(), question))
            return;
        const auto digit = [&](size_t At) { return At < Text.size() && Text[At] >= '0' && Text[At] <= '9'; };
        const size_t first = Text.find_first_of("0123456789.");
        if (first == AnsiString::npos)
            return;
        size_t intEnd = first, wholeDigits = 0;
        for (; digit(intEnd) || (intEnd < Text.size() && Text[intEnd] == ','); ++intEnd)
            wholeDigits += digit(intEnd) ? 1 : 0;
        const bool hasPoint = intEnd < Text.size() && Text[intEnd] == '.';
        size_t decEnd = hasPoint ? intEnd + 1 : intEnd;
        while (digit(decEnd))
            ++decEnd;
        const size_t shown = hasPoint ? decEnd - intEnd - 1 : 0;
        AnsiString tail;
        for (size_t k = shown; k < decimals.size(); ++k)
            if (decimals[k] == u'?')
                tail += ' ';
        if (!tail.empty())
            Text.insert(decEnd, hasPoint ? tail : "." + tail);
        size_t lead = 0;
        while (lead < whole.size() && whole[lead] == u'?')
            ++lead;
        if (wholeDigits < whole.size())
            Text.insert(first, std::min(lead, whole.size() - wholeDigits), ' ');
    }

    // Scientific notation whose mantissa has more than one integer placeholder: the exponent is a
    // multiple of their count and the mantissa keeps up to that many integer digits. Mantissa is
    // the mantissa's format; false (nothing written) for any other exponent.
    template <typename TCodes>
    bool Engineering(const TCodes& Codes, size_t At, const AnsiString& Mantissa, double V, WideString& Out)
    {
        const size_t point = Mantissa.find('.');
        const AnsiString whole = Mantissa.substr(0, point);
        const Integer step = static_cast<Integer>(
            std::count_if(whole.begin(), whole.end(), [](char c) { return c == '0' || c == '#'; }));
        if (step < 2 || Mantissa.find_first_of("\"'%") != AnsiString::npos)
            return false;
        const AnsiString frac = point == AnsiString::npos ? AnsiString() : Mantissa.substr(point + 1);
        const Integer decimals = static_cast<Integer>(
            std::count_if(frac.begin(), frac.end(), [](char c) { return c == '0' || c == '#'; }));
        Integer digits = 0;
        for (size_t i = At + 2; i < Codes.size(); ++i) {
            if (Codes[i].Escaped || !IsPlaceholder(Codes[i].C))
                return false;
            ++digits;
        }
        if (!std::isfinite(V))
            return false;
        const auto floorDiv = [](Integer A, Integer B) { return A >= 0 ? A / B : -((-A + B - 1) / B); };
        Integer e = 0;
        if (V != 0)
            e = floorDiv(static_cast<Integer>(std::floor(std::log10(std::fabs(V)))), step) * step;
        double m = V / std::pow(10.0, e);
        const double scale = std::pow(10.0, decimals);
        if (std::round(std::fabs(m) * scale) / scale >= std::pow(10.0, step)) {
            e += step;
            m = V / std::pow(10.0, e);
        } else if (V != 0 && std::round(std::fabs(m) * scale) / scale < 1 && std::fabs(m) < 1) {
            e -= step;
            m = V / std::pow(10.0, e);
        }
        AnsiString exp = std::to_string(std::abs(e));
        if (static_cast<Integer>(exp.size()) < digits)
            exp.insert(0, static_cast<size_t>(digits) - exp.size(), '0');
        const char sign = e < 0 ? '-' : Codes[At + 1].C == u'+' ? '+' : 0;
        AnsiString text = FormatFloat(Mantissa, m);
        KeepSignificantDigits(text, m);
        NumberShown(text);
        text += static_cast<char>(Codes[At].C);
        if (sign)
            text += sign;
        Out += W(text + exp);
        return true;
    }
};

WideString PlainText(const TXlsVariant& Value, bool Drop)
{
    TXlsVariant v = Value;
    if (Drop && v.Number < 0)
        v.Number = -v.Number;
    return VariantToString(v);
}

WideString RenderNumber(const TXlsVariant& Value, const WideString& Format, bool Is1904, Integer& Color,
                        bool& HasDate, bool& HasTime)
{
    const double x = Value.Number;
    const std::vector<WideString> sections = SplitSections(Format);
    bool drop = false;
    const Integer chosen = ChooseSection(sections, x, drop);
    if (chosen >= static_cast<Integer>(sections.size()))
        return Overflow;
    const WideString& s = sections[chosen];
    const WideString upper = WideUpperCase98(s);
    if (upper.find(u"[$-F800]") != WideString::npos) {
        HasDate = true;
        return W(TryFormatDateTime1904(LongDateFormat, RuntimeDate(x, Is1904), false));
    }
    if (upper.find(u"[$-F400]") != WideString::npos) {
        HasTime = true;
        return W(TryFormatDateTime1904(LongTimeFormat, RuntimeDate(x, Is1904), false));
    }
    if (Value.VarType == xvDate && x < 0)
        return Overflow;
    TSectionRenderer r(s, x, drop, Is1904);
    WideString out;
    Integer color = Color;
    const bool ok = r.Render(color, out);
    HasDate = r.HasDate;
    HasTime = r.HasTime;
    if (!ok)
        out = PlainText(Value, drop && x < 0);
    Color = color;
    return out;
}

WideString RenderText(const WideString& Text, const WideString& Format, Integer& Color)
{
    const std::vector<WideString> sections = SplitSections(Format);
    const WideString* s = nullptr;
    if (sections.size() >= 4)
        s = &sections[3];
    else if (sections[0].find(u'@') != WideString::npos)
        s = &sections[0];
    else {
        Integer color = Color;
        const size_t n = LeadingColor(sections[0], color);
        if (n > 0) {
            const WideString rest = WideUpperCase98(sections[0].substr(n));
            if (rest.empty() || rest == u"GENERAL")
                Color = color;
        }
        return Text;
    }
    WideString out;
    Integer color = Color;
    size_t pos = LeadingColor(*s, color);
    while (pos < s->size()) {
        const size_t start = pos;
        if ((*s)[pos] == u'@') {
            out += Text;
            ++pos;
        } else if (!SkipBracket(*s, pos, out) && !Literal(*s, pos, out))
            return Text;
        if (pos == start)
            return Text;
    }
    Color = color;
    return out;
}

WideString FormatValue(const TXlsVariant& Value, const WideString& Format, bool Is1904, Integer& Color,
                       bool& HasDate, bool& HasTime)
{
    HasDate = HasTime = false;
    if (Value.IsEmpty())
        return WideString();
    if (Format.empty())
        return VariantToString(Value);
    switch (Value.VarType) {
    case xvBoolean:
        return Value.Boolean ? u"TRUE" : u"FALSE";
    case xvString:
        return RenderText(Value.Text, Format, Color);
    case xvNumber:
    case xvDate:
        return RenderNumber(Value, Format, Is1904, Color, HasDate, HasTime);
    default:
        return VariantToString(Value);
    }
}

} // namespace

WideString XlsFormatValue(const TXlsVariant& Value, const WideString& Format, Integer& Color)
{
    return XlsFormatValue1904(Value, Format, false, Color);
}

WideString XlsFormatValue1904(const TXlsVariant& Value, const WideString& Format, bool Is1904, Integer& Color)
{
    bool d, t;
    return FormatValue(Value, Format, Is1904, Color, d, t);
}

bool HasXlsDateTime(const WideString& Format, bool& HasDate, bool& HasTime)
{
    Integer color = -1;
    FormatValue(TXlsVariant::FromNumber(10), Format, false, color, HasDate, HasTime);
    return HasDate || HasTime;
}
