/*
 * Converts between TDateTime values, calendar fields, text and a packed 32-bit file date. A
 * TDateTime's whole part counts days and its fraction is the time of day. Encoding counts days
 * from 1 January 0001 and subtracts DateDelta; decoding adds DateDelta back and runs CivilFromDay,
 * after ToStamp rounds the fraction to milliseconds. TDateFormatter expands format codes into
 * text, taking names and separators from a TFormatSettings. The scanners read numbers in the day,
 * month and year order of ShortDateFormat, and times with an optional AM/PM. Now reads the system
 * clock unless SetNowFunction installed another, and the two-digit-year window takes its current
 * year from Now.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// Row 1 is for leap years; DaysInAMonth picks the row with IsLeapYear.
constexpr Word MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
// Exclusive bounds of 1 January 0001 .. 31 December 9999. Negative values carry the time as a
// positive fraction subtracted from the day, so any time on 1 January 0001 lies above -693594.
constexpr double MinDateTime = -693594.0;
constexpr double MaxDateTime = 2958466.0;

std::function<TDateTime()>& Clock()
{
    // An empty function means Now reads the system clock. SetNowFunction fills it or empties it.
    static std::function<TDateTime()> Function;
    return Function;
}

// Day number (TDateTime whole part) and milliseconds of the day. The time is the absolute fraction
// rounded to the millisecond; a fraction that rounds up to a whole day moves to the next day.
struct TStamp {
    Int64 Day = 0;
    Int64 MSec = 0;
};

TStamp ToStamp(TDateTime Value)
{
    TStamp S;
    // trunc goes toward zero and the fraction is taken as an absolute value. So -1.25 gives Day -1
    // and MSec 21600000, which is 06:00.
    const double Whole = std::trunc(Value);
    S.Day = static_cast<Int64>(Whole);
    S.MSec = std::llround(std::fabs(Value - Whole) * MSecsPerDay);
    if (S.MSec >= MSecsPerDay) {
        S.MSec = 0;
        ++S.Day;
    }
    return S;
}

bool InRange(TDateTime Value)
{
    // Both bounds are exclusive. A NaN fails both comparisons, so it counts as out of range.
    return Value > MinDateTime && Value < MaxDateTime;
}

// Days since 1 January 0001 (day 1) -> year, month, day.
void CivilFromDay(Int64 DayNumber, Word& Year, Word& Month, Word& Day)
{
    // Days since 1970-01-01 in the proleptic Gregorian calendar, then the usual era arithmetic.
    Int64 Z = DayNumber - 719163 + 719468;
    // Years run from 1 March, so February ends each year and the leap day comes last. Era is a
    // 400-year cycle of 146097 days, found by floor division so that a negative Z also works.
    const Int64 Era = (Z >= 0 ? Z : Z - 146096) / 146097;
    const Int64 Doe = Z - Era * 146097;
    const Int64 Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const Int64 Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    const Int64 Mp = (5 * Doy + 2) / 153;
    const Int64 D = Doy - (153 * Mp + 2) / 5 + 1;
    const Int64 M = Mp < 10 ? Mp + 3 : Mp - 9;
    // Months 1 and 2 belong to the next year. Worked example: day number 719163 gives Z 719468,
    // Era 4, Doe 135080, Yoe 369, Doy 306, Mp 10, D 1, M 1 and Y 1970, which is 1 January 1970.
    const Int64 Y = Yoe + Era * 400 + (M <= 2 ? 1 : 0);
    Year = static_cast<Word>(Y);
    Month = static_cast<Word>(M);
    Day = static_cast<Word>(D);
}

// ---- Formatting ----------------------------------------------------------------------------------

char Upper(char C)
{
    // Only ASCII a to z are converted; every other byte comes back unchanged.
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C;
}

bool StartsWithNoCase(const AnsiString& S, std::size_t At, const char* Word)
{
    // Word must already be upper case, since only the characters of S are converted.
    for (std::size_t K = 0; Word[K]; ++K)
        if (At + K >= S.size() || Upper(S[At + K]) != Word[K])
            return false;
    return true;
}

AnsiString Pad2(Integer V)
{
    // Only values below 10 gain a zero, so 7 gives "07" and 123 stays "123".
    return (V < 10 ? "0" : "") + std::to_string(V);
}

// The four-digit year: years before 1000 keep their leading zeros, so that the text reads back as
// the same year and not as one of a two-digit window.
AnsiString Pad4(Integer V)
{
    AnsiString Digits = std::to_string(V);
    // For example, 987 gives "0987".
    return Digits.size() < 4 ? AnsiString(4 - Digits.size(), '0') + Digits : Digits;
}

class TDateFormatter {
public:
    TDateFormatter(TDateTime Value, const TFormatSettings& Settings) : FSettings(Settings)
    {
        // When the value is out of range or NaN, every field stays zero. Numbers then print as 0,
        // and the >= 1 checks skip month and day names.
        if (InRange(Value)) {
            const TStamp S = ToStamp(Value);
            CivilFromDay(S.Day + DateDelta, FYear, FMonth, FDay);
            // The result runs from 1 for Sunday to 7 for Saturday. Day number 1, 1 January 0001,
            // was a Monday and gives 2. In range, the sum is at least 1, so % never sees a
            // negative number.
            FDayOfWeek = static_cast<Word>((S.Day + DateDelta) % 7 + 1);
            FHour = static_cast<Word>(S.MSec / 3600000);
            FMin = static_cast<Word>(S.MSec / 60000 % 60);
            FSec = static_cast<Word>(S.MSec / 1000 % 60);
            FMSec = static_cast<Word>(S.MSec % 1000);
            // Only a nonzero time makes the "c" code add the long time.
            FHasTime = S.MSec != 0;
        }
    }

    // Nested formats (c, ddddd, t ...) may name others; two levels are enough for every setting and
    // stop a setting that names itself.
    void Append(const AnsiString& Format, int Level)
    {
        if (Level > 2)
            return;
        char LastToken = ' ';
        std::size_t I = 0;
        while (I < Format.size()) {
            const char C = Format[I];
            const char Token = Upper(C);
            // Quoted text is copied without its quotes. A quote with no partner copies the rest of
            // the format.
            if (Token == '"' || Token == '\'') {
                const auto End = Format.find(C, I + 1);
                const std::size_t Stop = End == AnsiString::npos ? Format.size() : End;
                FOut.append(Format, I + 1, Stop - I - 1);
                I = Stop == Format.size() ? Stop : Stop + 1;
                continue;
            }
            // A code takes its whole run of letters ("nnn" is "nn", "ddddddd" is "dddddd"); Count is
            // the run clipped to the longest form, Run what is consumed.
            std::size_t Run = 1;
            while (I + Run < Format.size() && Upper(Format[I + Run]) == Token)
                ++Run;
            std::size_t Count = Run;
            switch (Token) {
            case 'Y':
                // One or two y give the year modulo 100, padded to two digits. Three or more give
                // the Pad4 year.
                FOut += Count <= 2 ? Pad2(FYear % 100) : Pad4(FYear);
                break;
            case 'M':
                // Right after an hour code, m and mm mean minutes. LastToken ignores separators
                // and quoted text, so "h:mm" counts. mmm and longer always mean month names.
                if (Count <= 2 && LastToken == 'H') {
                    FOut += Count == 1 ? std::to_string(FMin) : Pad2(FMin);
                } else {
                    // mmm takes ShortMonthNames; four or more m take LongMonthNames.
                    Count = std::min<std::size_t>(Count, 4);
                    if (Count == 1)
                        FOut += std::to_string(FMonth);
                    else if (Count == 2)
                        FOut += Pad2(FMonth);
                    else if (FMonth >= 1)
                        FOut +=
                            (Count == 3 ? FSettings.ShortMonthNames : FSettings.LongMonthNames)[FMonth - 1];
                }
                break;
            case 'D':
                // d and dd give numbers, ddd and dddd short and long weekday names. ddddd expands
                // ShortDateFormat, and six or more d expand LongDateFormat one level deeper.
                Count = std::min<std::size_t>(Count, 6);
                switch (Count) {
                case 1:
                    FOut += std::to_string(FDay);
                    break;
                case 2:
                    FOut += Pad2(FDay);
                    break;
                case 3:
                case 4:
                    if (FDayOfWeek >= 1)
                        FOut +=
                            (Count == 3 ? FSettings.ShortDayNames : FSettings.LongDayNames)[FDayOfWeek - 1];
                    break;
                case 5:
                    Append(FSettings.ShortDateFormat, Level + 1);
                    break;
                default:
                    Append(FSettings.LongDateFormat, Level + 1);
                    break;
                }
                break;
            case 'H': {
                Count = std::min<std::size_t>(Count, 2);
                Word H = FHour;
                // The AM/PM choice is looked up after the whole run. With "am/pm" later in the
                // format, 15:00 gives 3 and 00:30 gives 12.
                if (TwelveHourClock(Format, I + Run)) {
                    H = static_cast<Word>(H % 12);
                    if (H == 0)
                        H = 12;
                }
                FOut += Count == 1 ? std::to_string(H) : Pad2(H);
                break;
            }
            case 'N':
                Count = std::min<std::size_t>(Count, 2);
                FOut += Count == 1 ? std::to_string(FMin) : Pad2(FMin);
                break;
            case 'S':
                Count = std::min<std::size_t>(Count, 2);
                FOut += Count == 1 ? std::to_string(FSec) : Pad2(FSec);
                break;
            case 'Z':
                // zzz and longer pad to three digits, so 5 gives "005". z and zz print the bare
                // number.
                if (Count >= 3) {
                    FOut += (FMSec < 10 ? "00" : (FMSec < 100 ? "0" : "")) + std::to_string(FMSec);
                } else {
                    FOut += std::to_string(FMSec);
                }
                break;
            case 'T':
                Count = std::min<std::size_t>(Count, 2);
                // t expands ShortTimeFormat; tt and longer expand LongTimeFormat.
                Append(Count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, Level + 1);
                break;
            case 'C':
                // Each c is its own code, so "cc" writes the date and time twice.
                Run = 1;
                Append(FSettings.ShortDateFormat, Level + 1);
                if (FHasTime) {
                    FOut.push_back(' ');
                    Append(FSettings.LongTimeFormat, Level + 1);
                }
                break;
            case 'A':
                // The AM/PM handler decides how many characters are used, overriding the letter
                // run. "ampm" consumes 4 characters, while a lone "a" consumes 1.
                Run = AmPm(Format, I);
                break;
            case '/':
                Run = 1;
                // A zero separator in the settings writes nothing.
                if (FSettings.DateSeparator != '\0')
                    FOut.push_back(FSettings.DateSeparator);
                break;
            case ':':
                Run = 1;
                if (FSettings.TimeSeparator != '\0')
                    FOut.push_back(FSettings.TimeSeparator);
                break;
            default:
                // Other characters are copied as they stand, with their case kept. This includes
                // letters with no meaning here, such as x.
                FOut.append(Format, I, Run);
                break;
            }
            if (Token >= 'A' && Token <= 'Z')
                LastToken = Token;
            I += Run;
        }
    }

    const AnsiString& Result() const { return FOut; }

private:
    // True when the hour at From is on a 12-hour clock: the next 'a' after it (outside quotes and
    // before another hour) starts an AM/PM specifier.
    static bool TwelveHourClock(const AnsiString& Format, std::size_t From)
    {
        // Quote holds the open quote character. Everything up to the matching quote is skipped.
        char Quote = 0;
        for (std::size_t I = From; I < Format.size(); ++I) {
            const char C = Format[I];
            if (Quote) {
                if (C == Quote)
                    Quote = 0;
                continue;
            }
            if (C == '"' || C == '\'')
                Quote = C;
            else if (C == 'h' || C == 'H')
                return false;
            else if (C == 'a' || C == 'A')
                return StartsWithNoCase(Format, I, "AM/PM") || StartsWithNoCase(Format, I, "A/P") ||
                       StartsWithNoCase(Format, I, "AMPM");
        }
        return false;
    }

    // Writes an AM/PM specifier at Format[I]; returns the characters used.
    std::size_t AmPm(const AnsiString& Format, std::size_t I)
    {
        const bool Pm = FHour >= 12;
        if (StartsWithNoCase(Format, I, "AM/PM")) {
            // The case of the letter being printed decides. With "AM/pm", 09:00 gives "AM" and
            // 15:00 gives "pm".
            const bool Lower = Format[I + (Pm ? 3 : 0)] >= 'a';
            FOut += Pm ? (Lower ? "pm" : "PM") : (Lower ? "am" : "AM");
            return 5;
        }
        if (StartsWithNoCase(Format, I, "A/P")) {
            // The A or the P is copied from the format itself, keeping its case.
            const char C = Format[I + (Pm ? 2 : 0)];
            FOut.push_back(C);
            return 3;
        }
        if (StartsWithNoCase(Format, I, "AMPM")) {
            FOut += Pm ? FSettings.TimePMString : FSettings.TimeAMString;
            return 4;
        }
        // When no specifier matches, the letter is copied and only it is consumed.
        FOut.push_back(Format[I]);
        return 1;
    }

    // This is a reference, so the settings must outlive the formatter. FormatDateTime keeps both
    // within one call.
    const TFormatSettings& FSettings;
    AnsiString FOut;
    Word FYear = 0, FMonth = 0, FDay = 0, FDayOfWeek = 0;
    Word FHour = 0, FMin = 0, FSec = 0, FMSec = 0;
    bool FHasTime = false;
};

// ---- Reading -------------------------------------------------------------------------------------

void SkipBlanks(const AnsiString& S, std::size_t& I)
{
    // Only spaces count as blanks; tabs do not.
    while (I < S.size() && S[I] == ' ')
        ++I;
}

// Up to four digits; Digits receives how many were read.
bool ScanNumber(const AnsiString& S, std::size_t& I, Word& Value, Integer& Digits)
{
    SkipBlanks(S, I);
    Digits = 0;
    Integer V = 0;
    while (I < S.size() && S[I] >= '0' && S[I] <= '9') {
        // A fifth digit fails the whole scan rather than ending the number, so 12345 is rejected.
        // Any accepted value fits in a Word.
        if (Digits == 4)
            return false;
        V = V * 10 + (S[I] - '0');
        ++Digits;
        ++I;
    }
    Value = static_cast<Word>(V);
    return Digits > 0;
}

bool ScanChar(const AnsiString& S, std::size_t& I, char C)
{
    // Blanks before the character are skipped, so "1 / 2" reads like "1/2".
    SkipBlanks(S, I);
    if (I < S.size() && S[I] == C) {
        ++I;
        return true;
    }
    return false;
}

bool ScanWord(const AnsiString& S, std::size_t& I, const AnsiString& Word)
{
    // An empty word never matches, so an empty TimeAMString cannot match every text. No blanks are
    // skipped, and the word only has to be a prefix of what follows.
    if (Word.empty() || I + Word.size() > S.size())
        return false;
    for (std::size_t K = 0; K < Word.size(); ++K)
        if (Upper(S[I + K]) != Upper(Word[K]))
            return false;
    I += Word.size();
    return true;
}

enum TDateOrder { doMDY, doDMY, doYMD };

TDateOrder DateOrder(const AnsiString& Format)
{
    // The first of d, m or y in the format decides. "dd/mm/yyyy" gives doDMY and "yyyy-mm-dd"
    // gives doYMD. A format with none of them falls back to doMDY.
    for (char C : Format) {
        switch (Upper(C)) {
        case 'D':
            return doDMY;
        case 'Y':
            return doYMD;
        case 'M':
            return doMDY;
        default:
            break;
        }
    }
    return doMDY;
}

Word CurrentYear()
{
    Word Y, M, D;
    // This goes through Now, so a clock set by SetNowFunction also moves the default year and the
    // two-digit window.
    DecodeDate(Now(), Y, M, D);
    return Y;
}

bool ScanDate(const AnsiString& S, std::size_t& I, TDateTime& Value, const TFormatSettings& Settings)
{
    const TDateOrder Order = DateOrder(Settings.ShortDateFormat);
    Word N1, N2, N3 = 0;
    Integer L1, L2, L3 = 0;
    // A separator and a second number are both needed, so a lone number is not a date.
    if (!ScanNumber(S, I, N1, L1) || !ScanChar(S, I, Settings.DateSeparator) || !ScanNumber(S, I, N2, L2))
        return false;
    Word Y, M, D;
    Integer YearDigits;
    // Without a third number, the year is the current one and only the order of day and month
    // matters. In that case doYMD reads the month first.
    if (ScanChar(S, I, Settings.DateSeparator)) {
        if (!ScanNumber(S, I, N3, L3))
            return false;
        switch (Order) {
        case doMDY:
            Y = N3, YearDigits = L3, M = N1, D = N2;
            break;
        case doDMY:
            Y = N3, YearDigits = L3, D = N1, M = N2;
            break;
        default:
            Y = N1, YearDigits = L1, M = N2, D = N3;
            break;
        }
    } else {
        Y = CurrentYear();
        YearDigits = 4;
        if (Order == doDMY)
            D = N1, M = N2;
        else
            M = N1, D = N2;
    }
    // The digit count decides, not the value: "05" is windowed but "0005" is the year 5.
    if (YearDigits <= 2) {
        const Integer Window = Settings.TwoDigitYearCenturyWindow;
        const Integer Base = static_cast<Integer>(CurrentYear()) - Window;
        // Worked example: with a current year of 2040 and a window of 50, Base is 1990. Then 95
        // stays 1995, while 20 gives 1920, which is below Base and becomes 2020. With a window of
        // 0, every two-digit year falls in the current century.
        Integer Full = Y + Base / 100 * 100;
        if (Window > 0 && Full < Base)
            Full += 100;
        Y = static_cast<Word>(Full);
    }
    // A day or month that does not exist, such as day 31 of April, fails here.
    return TryEncodeDate(Y, M, D, Value);
}

bool ScanTime(const AnsiString& S, std::size_t& I, TDateTime& Value, const TFormatSettings& Settings)
{
    SkipBlanks(S, I);
    Integer BaseHour = -1;
    // The settings strings are tried before the literal AM and PM. Each match is a prefix match
    // with no blanks skipped.
    auto ScanAmPm = [&] {
        if (ScanWord(S, I, Settings.TimeAMString) || ScanWord(S, I, "AM"))
            BaseHour = 0;
        else if (ScanWord(S, I, Settings.TimePMString) || ScanWord(S, I, "PM"))
            BaseHour = 12;
    };
    // An AM/PM mark may come first. If none is found here, it is looked for again after the
    // numbers.
    ScanAmPm();
    Word Hour, Min = 0, Sec = 0, MSec = 0;
    Integer L;
    if (!ScanNumber(S, I, Hour, L))
        return false;
    if (ScanChar(S, I, Settings.TimeSeparator)) {
        if (!ScanNumber(S, I, Min, L))
            return false;
        if (ScanChar(S, I, Settings.TimeSeparator)) {
            if (!ScanNumber(S, I, Sec, L))
                return false;
            // Milliseconds follow a literal '.', whatever the separators are. A dot with no digits
            // after it fails.
            if (ScanChar(S, I, '.') && !ScanNumber(S, I, MSec, L))
                return false;
        }
    }
    if (BaseHour < 0) {
        SkipBlanks(S, I);
        ScanAmPm();
    }
    if (BaseHour >= 0) {
        // With AM/PM, the hour must be 1 to 12. 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
        if (Hour == 0 || Hour > 12)
            return false;
        Hour = static_cast<Word>(Hour % 12 + BaseHour);
    }
    return TryEncodeTime(Hour, Min, Sec, MSec, Value);
}

bool AtEnd(const AnsiString& S, std::size_t I)
{
    SkipBlanks(S, I);
    return I == S.size();
}

// A run of 1..MaxDigits digits at S[I] (no blanks before it); Digits receives how many.
bool PlainDigits(const AnsiString& S, std::size_t& I, Integer MaxDigits, Word& Value, Integer& Digits)
{
    Integer V = 0;
    Digits = 0;
    while (I < S.size() && S[I] >= '0' && S[I] <= '9') {
        if (Digits == MaxDigits)
            return false;
        V = V * 10 + (S[I] - '0');
        ++Digits;
        ++I;
    }
    Value = static_cast<Word>(V);
    return Digits > 0;
}

bool IsPlainSeparator(char C)
{
    return C != ' ' && !(C >= '0' && C <= '9');
}

} // namespace

bool IsLeapYear(Word Year)
{
    // This is the Gregorian rule: 1900 is not a leap year, but 2000 is.
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

Word DaysInAMonth(Word Year, Word Month)
{
    // A bad month gives 0, which makes TryEncodeDate reject any day.
    if (Month < 1 || Month > 12)
        return 0;
    return MonthDays[IsLeapYear(Year) ? 1 : 0][Month - 1];
}

bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date)
{
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month))
        return false;
    // Days before each month.
    static constexpr Word Before[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                           {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
    const Integer DayOfYear = Before[IsLeapYear(Year) ? 1 : 0][Month - 1] + Day;
    const Integer I = Year - 1;
    // 1 January 0001 has I 0 and DayOfYear 1, so it encodes as 1 - DateDelta. Adding DateDelta
    // back gives CivilFromDay day number 1.
    Date = static_cast<TDateTime>(I * 365 + I / 4 - I / 100 + I / 400 + DayOfYear - DateDelta);
    return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day)
{
    TDateTime Result = 0;
    if (!TryEncodeDate(Year, Month, Day, Result))
        throw EConvertError(SDateEncodeError);
    return Result;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time)
{
    if (Hour > 23 || Min > 59 || Sec > 59 || MSec > 999)
        return false;
    // The time is a fraction of MSecsPerDay; 06:00, for example, is 21600000 over it.
    Time = (Hour * 3600000.0 + Min * 60000.0 + Sec * 1000.0 + MSec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec)
{
    TDateTime Result = 0;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, Result))
        throw EConvertError(STimeEncodeError);
    return Result;
}

void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day)
{
    // All zeros signal failure: out of range, NaN, or a year outside 1 to 9999.
    Year = Month = Day = 0;
    if (!InRange(Date))
        return;
    const TStamp S = ToStamp(Date);
    CivilFromDay(S.Day + DateDelta, Year, Month, Day);
    if (Year < 1 || Year > 9999)
        Year = Month = Day = 0;
}

void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec)
{
    Hour = Min = Sec = MSec = 0;
    if (!std::isfinite(Time))
        return;
    // The fraction's sign is dropped. A fraction that rounds to a whole day wraps to 00:00 rather
    // than moving the day. Only NaN and infinities give all zeros.
    const Int64 Ms = std::llround(std::fabs(Time - std::trunc(Time)) * MSecsPerDay) % MSecsPerDay;
    Hour = static_cast<Word>(Ms / 3600000);
    Min = static_cast<Word>(Ms / 60000 % 60);
    Sec = static_cast<Word>(Ms / 1000 % 60);
    MSec = static_cast<Word>(Ms % 1000);
}

Word DayOfWeek(TDateTime Date)
{
    // Out of range gives 0; otherwise the numbering matches TDateFormatter, with 1 for Sunday.
    if (!InRange(Date))
        return 0;
    return static_cast<Word>((ToStamp(Date).Day + DateDelta) % 7 + 1);
}

TDateTime IncMonth(TDateTime Date, Integer NumberOfMonths)
{
    Word Y, M, D;
    DecodeDate(Date, Y, M, D);
    // A date out of range comes back unchanged.
    if (Y == 0)
        return Date;
    // This counts months since year 0. 12 means January of year 1, and the upper bound lies past
    // December 9999.
    Int64 Months = static_cast<Int64>(Y) * 12 + (M - 1) + NumberOfMonths;
    if (Months < 12 || Months >= 10000LL * 12)
        throw EConvertError(SDateEncodeError);
    const Word NewY = static_cast<Word>(Months / 12);
    const Word NewM = static_cast<Word>(Months % 12 + 1);
    // The day is clipped, so 31 January plus one month gives 28 or 29 February.
    const Word NewD = std::min(D, DaysInAMonth(NewY, NewM));
    const TDateTime NewDate = EncodeDate(NewY, NewM, NewD);
    const double TimePart = std::fabs(Date - std::trunc(Date));
    // The time is added for a non-negative date and subtracted for a negative one, the same rule
    // ToStamp reads.
    return NewDate >= 0 ? NewDate + TimePart : NewDate - TimePart;
}

void SetNowFunction(std::function<TDateTime()> ClockFunction)
{
    // Passing an empty function restores the system clock.
    Clock() = std::move(ClockFunction);
}

TDateTime Now()
{
    if (Clock())
        return Clock()();
    const auto Point = std::chrono::system_clock::now();
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(Point);
    std::tm Local{};
    localtime_r(&Seconds, &Local);
    // The milliseconds come from the same time point as the seconds. A negative remainder, which
    // happens only before the epoch, is taken as 0.
    const auto Ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Point.time_since_epoch()).count() % 1000;
    // tm_sec can be 60 during a leap second, which EncodeTime would reject, so it is held at 59.
    return EncodeDate(static_cast<Word>(Local.tm_year + 1900), static_cast<Word>(Local.tm_mon + 1),
                      static_cast<Word>(Local.tm_mday)) +
           EncodeTime(static_cast<Word>(Local.tm_hour), static_cast<Word>(Local.tm_min),
                      static_cast<Word>(std::min(Local.tm_sec, 59)), static_cast<Word>(Ms < 0 ? 0 : Ms));
}

TDateTime Date()
{
    return std::trunc(Now());
}
TDateTime Time()
{
    const TDateTime N = Now();
    return N - std::trunc(N);
}

AnsiString FormatDateTime(const AnsiString& Format, TDateTime DateTime, const TFormatSettings& Settings)
{
    TDateFormatter F(DateTime, Settings);
    // An empty format means c: the short date, then the long time when there is one.
    F.Append(Format.empty() ? AnsiString("c") : Format, 0);
    return F.Result();
}

AnsiString FormatDateTime(const AnsiString& Format, TDateTime DateTime)
{
    return FormatDateTime(Format, DateTime, FormatSettings);
}

AnsiString DateToStr(TDateTime Date)
{
    return FormatDateTime("ddddd", Date);
}
AnsiString TimeToStr(TDateTime Time)
{
    return FormatDateTime("tt", Time);
}
AnsiString DateTimeToStr(TDateTime DateTime)
{
    return FormatDateTime("c", DateTime);
}

bool TryStrToDate(const AnsiString& S, TDateTime& Value, const TFormatSettings& Settings)
{
    std::size_t I = 0;
    TDateTime V = 0;
    // Value is written only on success. Trailing spaces are allowed; anything else fails.
    if (!ScanDate(S, I, V, Settings) || !AtEnd(S, I))
        return false;
    Value = V;
    return true;
}

bool TryStrToTime(const AnsiString& S, TDateTime& Value, const TFormatSettings& Settings)
{
    std::size_t I = 0;
    TDateTime V = 0;
    if (!ScanTime(S, I, V, Settings) || !AtEnd(S, I))
        return false;
    Value = V;
    return true;
}

bool TryStrToDateTime(const AnsiString& S, TDateTime& Value, const TFormatSettings& Settings)
{
    std::size_t I = 0;
    TDateTime D = 0;
    // A failed date scan starts again from the beginning as a time, so "10:30" reads as a time. A
    // date followed by text that is not a time fails without that retry.
    if (ScanDate(S, I, D, Settings)) {
        if (AtEnd(S, I)) {
            Value = D;
            return true;
        }
        TDateTime T = 0;
        if (ScanTime(S, I, T, Settings) && AtEnd(S, I)) {
            // The time is combined with the date by the same sign rule that IncMonth uses.
            Value = D >= 0 ? D + T : D - T;
            return true;
        }
        return false;
    }
    return TryStrToTime(S, Value, Settings);
}

bool TryStrToPlainDateTime(const AnsiString& S, TDateTime& Value, const TFormatSettings& Settings)
{
    // The texts ScanDate and ScanTime read with no blank to skip, no year to complete and no AM/PM
    // to look for. Separators that are blanks or digits would make those scanners read a text
    // differently, and so would AM/PM strings that start with a digit.
    const char Sep = Settings.DateSeparator;
    if (!IsPlainSeparator(Sep))
        return false;
    std::size_t I = 0;
    Word N1, N2, N3;
    Integer L1, L2, L3;
    // The date is three runs of one to four digits, split by the date separator, with no blanks
    // between them.
    if (!PlainDigits(S, I, 4, N1, L1) || I == S.size() || S[I++] != Sep || !PlainDigits(S, I, 4, N2, L2) ||
        I == S.size() || S[I++] != Sep || !PlainDigits(S, I, 4, N3, L3))
        return false;
    Word Y, M, D;
    switch (DateOrder(Settings.ShortDateFormat)) {
    case doMDY:
        Y = N3, M = N1, D = N2;
        break;
    case doDMY:
        Y = N3, M = N2, D = N1;
        break;
    default:
        Y = N1, M = N2, D = N3;
        // For doYMD the year is the first number, so its digit count takes the place of L3 in the
        // check below.
        L3 = L1;
        break;
    }
    TDateTime Date = 0;
    // At least three year digits are required, so no two-digit window applies. In doMDY order,
    // "1/2/05" fails while "1/2/2005" is read.
    if (L3 < 3 || !TryEncodeDate(Y, M, D, Date))
        return false;
    SkipBlanks(S, I);
    if (I == S.size()) {
        Value = Date;
        return true;
    }
    // Then a time "h:mm" or "h:mm:ss" after the blanks, and blanks at most.
    const char TimeSep = Settings.TimeSeparator;
    auto DigitFirst = [](const AnsiString& W) { return !W.empty() && W[0] >= '0' && W[0] <= '9'; };
    if (!IsPlainSeparator(TimeSep) || DigitFirst(Settings.TimeAMString) || DigitFirst(Settings.TimePMString))
        return false;
    Word Hour, Min, Sec = 0;
    Integer L;
    // Hour and minutes take one or two digits each. There is no AM/PM and no milliseconds.
    if (!PlainDigits(S, I, 2, Hour, L) || I == S.size() || S[I++] != TimeSep || !PlainDigits(S, I, 2, Min, L))
        return false;
    // The seconds are optional, but a separator after the minutes must be followed by digits.
    if (I < S.size() && S[I] == TimeSep && !PlainDigits(S, ++I, 2, Sec, L))
        return false;
    TDateTime Time = 0;
    if (!AtEnd(S, I) || !TryEncodeTime(Hour, Min, Sec, 0, Time))
        return false;
    Value = Date >= 0 ? Date + Time : Date - Time;
    return true;
}

bool TryStrToDate(const AnsiString& S, TDateTime& Value)
{
    return TryStrToDate(S, Value, FormatSettings);
}
bool TryStrToTime(const AnsiString& S, TDateTime& Value)
{
    return TryStrToTime(S, Value, FormatSettings);
}
bool TryStrToDateTime(const AnsiString& S, TDateTime& Value)
{
    return TryStrToDateTime(S, Value, FormatSettings);
}

TDateTime StrToDate(const AnsiString& S)
{
    TDateTime V = 0;
    if (!TryStrToDate(S, V))
        ConvertErrorFmt(SInvalidDate, S);
    return V;
}

TDateTime StrToTime(const AnsiString& S)
{
    TDateTime V = 0;
    if (!TryStrToTime(S, V))
        ConvertErrorFmt(SInvalidTime, S);
    return V;
}

TDateTime StrToDateTime(const AnsiString& S)
{
    TDateTime V = 0;
    if (!TryStrToDateTime(S, V))
        ConvertErrorFmt(SInvalidDateTime, S);
    return V;
}

Integer DateTimeToFileDate(TDateTime DateTime)
{
    Word Y, M, D, H, N, S, Ms;
    DecodeDate(DateTime, Y, M, D);
    // The packed year has 7 bits counting from 1980. So years outside 1980 to 2107 give 0, and so
    // do invalid dates, which decode as year 0.
    if (Y < 1980 || Y > 2107)
        return 0;
    DecodeTime(DateTime, H, N, S, Ms);
    // From high bits to low, the fields are: the year minus 1980 in 7 bits, month in 4, day in 5,
    // hour in 5, minute in 6, and seconds halved in 5. Odd seconds round down. 1 January 1980 at
    // 00:00:00 packs to 0x00210000.
    const std::uint32_t Packed =
        (static_cast<std::uint32_t>(Y - 1980) << 25) | (static_cast<std::uint32_t>(M) << 21) |
        (static_cast<std::uint32_t>(D) << 16) | (static_cast<std::uint32_t>(H) << 11) |
        (static_cast<std::uint32_t>(N) << 5) | (S / 2u);
    return static_cast<Integer>(Packed);
}

TDateTime FileDateToDateTime(Integer FileDate)
{
    const auto Packed = static_cast<std::uint32_t>(FileDate);
    const auto High = static_cast<Word>(Packed >> 16);
    const auto Low = static_cast<Word>(Packed & 0xFFFF);
    // The high half holds the date and the low half the time. Fields that do not form a valid date
    // or time make EncodeDate or EncodeTime throw EConvertError. A zero FileDate, with its month
    // of 0, is one such case.
    return EncodeDate(static_cast<Word>((High >> 9) + 1980), static_cast<Word>((High >> 5) & 15),
                      static_cast<Word>(High & 31)) +
           EncodeTime(static_cast<Word>(Low >> 11), static_cast<Word>((Low >> 5) & 63),
                      static_cast<Word>((Low & 31) * 2), 0);
}
