/*
 * Checks the date and time routines against fixed values, where a date-time is a double counting
 * days from 30 December 1899 as zero, with the time of day as its fraction. Every test runs under
 * default format settings and under a clock that SetUp fixes at 15 June 2026 09:30, so readings
 * that fill in the current year, or place a two-digit year in a century, give the same answer on
 * each run. TearDown releases the clock and resets the settings, which several tests change
 * through the global DateSeparator, TimeSeparator, ShortDateFormat and FormatSettings. Encoding is
 * checked against decoding, formatting against reading, and the quick plain-date reader against
 * the general one. Failures go through both the Try routines, which must leave their output
 * untouched, and the throwing routines, whose EConvertError messages are compared word for word.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Sample has a value in every field down to milliseconds, an afternoon hour and one-digit minutes
// and seconds, so each format code has something distinct to print or pad.
class DateTimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Tests assign the global settings directly, so each test starts from the defaults rather
        // than from what the previous test left.
        SetDefaultFormatSettings();
        // Reading dates of two numbers or two-digit years depends on today's year.
        SetNowFunction([] { return EncodeDate(2026, 6, 15) + EncodeTime(9, 30, 0, 0); });
    }
    void TearDown() override
    {
        // Passing nullptr returns Now, Date and Time to the system clock, which
        // ClockCanBeFixedAndRestored relies on.
        SetNowFunction(nullptr);
        SetDefaultFormatSettings();
    }

    // Thursday, 10 December 2026, 13:05:09.007
    const TDateTime Sample = EncodeDate(2026, 12, 10) + EncodeTime(13, 5, 9, 7);
};

TEST_F(DateTimeTest, EncodeDateCountsDaysFromTheEpoch)
{
    struct Case {
        Word Y, M, D;
        double Value;
    };
    // 31 December 1899 is 1 and 1 January 1900 is 2; days before the epoch are negative, down to
    // -693593 for 1 January of year 1.
    const Case Cases[] = {{1899, 12, 30, 0},     {1900, 1, 1, 2},    {2000, 1, 1, 36526},
                          {2026, 12, 10, 46366}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
                          {1899, 12, 29, -1}};
    for (const Case& C : Cases)
        EXPECT_EQ(EncodeDate(C.Y, C.M, C.D), C.Value) << C.Y << "-" << C.M << "-" << C.D;

    struct Bad {
        Word Y, M, D;
    };
    // Each is refused: 29 February in a common year (1900 included, a century not divisible by
    // 400), a day past its month's end, and a year, month or day outside its range.
    for (const Bad& B : {Bad{2023, 2, 29}, Bad{1900, 2, 29}, Bad{2024, 2, 30}, Bad{2024, 4, 31}, Bad{0, 1, 1},
                         Bad{10000, 1, 1}, Bad{2024, 13, 1}, Bad{2024, 0, 1}, Bad{2024, 1, 0}}) {
        // Preset to 7 so the next check proves that a failing TryEncodeDate leaves its output
        // alone.
        TDateTime D = 7;
        EXPECT_FALSE(TryEncodeDate(B.Y, B.M, B.D, D));
        EXPECT_EQ(D, 7);
        try {
            EncodeDate(B.Y, B.M, B.D);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "Invalid argument to date encode");
        }
    }
    // The Gregorian rule holds back to year 1: divisible by 4, except centuries not divisible by
    // 400.
    for (Word Y : {1600, 2000, 2024, 4})
        EXPECT_TRUE(IsLeapYear(Y)) << Y;
    for (Word Y : {1700, 1900, 2023, 2100})
        EXPECT_FALSE(IsLeapYear(Y)) << Y;
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    // A month outside 1..12 gives 0 days rather than an error.
    EXPECT_EQ(DaysInAMonth(2024, 13), 0);
}

TEST_F(DateTimeTest, DecodeDateInvertsEncodeDateEveryDay)
{
    for (Word Y : {1, 4, 100, 1582, 1899, 1900, 1999, 2000, 2024, 2100, 9999}) {
        for (Word M = 1; M <= 12; ++M) {
            for (Word D = 1; D <= DaysInAMonth(Y, M); ++D) {
                Word Y2, M2, D2;
                // Before the epoch the time of day is subtracted: -1.25 is 29 December 1899, 06:00.
                const TDateTime Day = EncodeDate(Y, M, D);
                // The 0.75 keeps the value within the same day in both directions: day -1 (29
                // December 1899) minus 0.75 is -1.75, that day at 18:00, while adding would give
                // -0.25, which is 30 December at 06:00.
                DecodeDate(Day >= 0 ? Day + 0.75 : Day - 0.75, Y2, M2, D2);
                ASSERT_TRUE(Y2 == Y && M2 == M && D2 == D) << Y << "-" << M << "-" << D;
            }
        }
    }
    // Out of range decodes as zeros instead of garbage.
    Word Y, M, D;
    // One day before 1 January 1 and one day after 31 December 9999 (2958465), then a huge value
    // and NaN.
    for (double Bad : {-693594.0, 2958466.0, 1e300, std::nan("")}) {
        DecodeDate(Bad, Y, M, D);
        EXPECT_TRUE(Y == 0 && M == 0 && D == 0) << Bad;
    }
}

TEST_F(DateTimeTest, TimesAndNegativeDates)
{
    // The time is the fraction of 24 hours: 12:00 is 0.5, 06:00 is 0.25.
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    Word H, N, S, Ms;
    DecodeTime(EncodeTime(23, 59, 59, 999), H, N, S, Ms);
    EXPECT_TRUE(H == 23 && N == 59 && S == 59 && Ms == 999);
    // Each field one past its largest value is refused with the time message.
    for (auto T : {std::array<Word, 4>{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}}) {
        try {
            EncodeTime(T[0], T[1], T[2], T[3]);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "Invalid argument to time encode");
        }
    }
    // Before the epoch the fraction still counts forward from midnight.
    Word Y, M, D;
    // -1.25 is day -1 (29 December 1899) with fraction 0.25 (06:00), and both decoders must agree
    // on that split.
    DecodeDate(-1.25, Y, M, D);
    DecodeTime(-1.25, H, N, S, Ms);
    EXPECT_TRUE(Y == 1899 && M == 12 && D == 29 && H == 6 && N == 0);
    // A time a hair below midnight rounds to the next day in every routine alike.
    const TDateTime AlmostNextDay = EncodeDate(1900, 1, 1) - 1e-10;
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", AlmostNextDay), "1900-01-01 00:00:00.000");
    DecodeTime(AlmostNextDay, H, N, S, Ms);
    EXPECT_TRUE(H == 0 && N == 0 && S == 0 && Ms == 0);
}

TEST_F(DateTimeTest, DayOfWeekAndIncMonth)
{
    // DayOfWeek counts 1 for Sunday through 7 for Saturday; day 0 is a Saturday.
    EXPECT_EQ(DayOfWeek(0), 7);                       // Saturday
    EXPECT_EQ(DayOfWeek(Sample), 5);                  // Thursday
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);     // Monday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 25)), 1); // Sunday

    struct Case {
        Word Y, M, D;
        Integer Months;
        Word Y2, M2, D2;
    };
    // A month too short for the day clamps to its last day: 31 January 2024 plus one month is 29
    // February 2024, and 31 March minus one lands on 29 February too; -13 months from January 2024
    // gives December 2022.
    const Case Cases[] = {
        {2024, 1, 31, 1, 2024, 2, 29},  {2023, 1, 31, 1, 2023, 2, 28},    {2024, 3, 31, -1, 2024, 2, 29},
        {2024, 12, 15, 1, 2025, 1, 15}, {2024, 1, 15, -13, 2022, 12, 15}, {2024, 5, 5, 0, 2024, 5, 5},
    };
    for (const Case& C : Cases) {
        // The added 0.25 (06:00) checks that the time of day survives the shift.
        const TDateTime R = IncMonth(EncodeDate(C.Y, C.M, C.D) + 0.25, C.Months);
        EXPECT_EQ(R, EncodeDate(C.Y2, C.M2, C.D2) + 0.25)
            << C.Y << "-" << C.M << "-" << C.D << " " << C.Months;
    }
    // A result past December 9999 is refused rather than wrapped.
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST_F(DateTimeTest, FormatDateTimeCodes)
{
    struct Case {
        const char* Format;
        const char* Text;
    };
    // Expected texts follow the default settings: month-first short dates, 12-hour times with
    // AM/PM for c, t and tt, and English day and month names.
    const Case Cases[] = {
        {"yyyy-mm-dd", "2026-12-10"},
        {"d/m/yy", "10/12/26"},
        {"dd/mm/yyyy", "10/12/2026"},
        {"hh:nn", "13:05"},
        {"h:nn", "13:05"},
        {"hh:mm", "13:05"}, // m right after an hour is minutes
        {"h:m:s", "13:5:9"},
        {"hh:nn:ss.zzz", "13:05:09.007"},
        {"z", "7"},
        {"nnn yyyyy", "05 2026"}, // a run takes its longest form
        {"ddd dddd", "Thu Thursday"},
        {"mmm MMMM", "Dec December"},
        {"ddddd", "12/10/2026"},
        {"dddddd", "Thursday, December 10, 2026"},
        {"c", "12/10/2026 1:05:09 PM"},
        {"t", "1:05 PM"},
        {"tt", "1:05:09 PM"},
        {"h:nn am/pm", "1:05 pm"},
        {"h:nn AM/PM", "1:05 PM"},
        {"h a/p", "1 p"},
        {"h A/P", "1 P"},
        {"hh ampm", "01 PM"},
        {"'Today is' dddd", "Today is Thursday"},
        {"\"m\"m", "m12"},
        {"yyyy\xE5\xB9\xB4m\xE6\x9C\x88"
         "d\xE6\x97\xA5",
         "2026\xE5\xB9\xB4"
         "12\xE6\x9C\x88"
         "10\xE6\x97\xA5"},
        {"x 'open", "x open"}, // an unclosed quote runs to the end
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FormatDateTime(C.Format, Sample), C.Text) << C.Format;

    // At exact midnight the c code prints the date alone.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2026, 12, 10)), "12/10/2026"); // midnight: no time
    // On the 12-hour clock midnight and noon both show as 12, told apart by AM and PM.
    EXPECT_EQ(FormatDateTime("tt", 0), "12:00:00 AM");
    EXPECT_EQ(FormatDateTime("tt", 0.5), "12:00:00 PM");
    EXPECT_EQ(FormatDateTime("yy", EncodeDate(2005, 1, 1)), "05");
    // A four-digit year keeps its zeros, and the text reads back as the same date.
    for (Word Year : {1, 99, 999}) {
        const TDateTime Early = EncodeDate(Year, 1, 2);
        // Years 1, 99 and 999 pad to four digits: 1 prints as 0001.
        EXPECT_EQ(FormatDateTime("yyyy", Early),
                  AnsiString(4 - std::to_string(Year).size(), '0') + std::to_string(Year));
        // Reading back works because four typed digits are taken as written, never moved into the
        // current century.
        EXPECT_EQ(StrToDate(DateToStr(Early)), Early) << DateToStr(Early);
    }
    EXPECT_EQ(DateToStr(Sample), "12/10/2026");
    EXPECT_EQ(TimeToStr(Sample), "1:05:09 PM");
    EXPECT_EQ(DateTimeToStr(Sample), "12/10/2026 1:05:09 PM");

    // In a format, '/' prints as DateSeparator and ':' as TimeSeparator, so here they come out as
    // '-' and '.'.
    DateSeparator = '-';
    TimeSeparator = '.';
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", Sample), "2026-12-10 13.05");
    // A setting that names itself ends instead of recursing forever.
    ShortDateFormat = "ddddd|";
    // ShortDateFormat containing ddddd would expand itself again; the check asks only that some
    // text comes back.
    EXPECT_FALSE(FormatDateTime("ddddd", Sample).empty());
}

TEST_F(DateTimeTest, ReadingDates)
{
    struct Case {
        const char* ShortFormat;
        const char* Text;
        Word Y, M, D; // Y = 0: invalid
    };
    // With today in 2026, a missing year becomes 2026 and a two-digit year is placed within fifty
    // years of it: 75 is 2075, 49 years on, while 76 falls to 1976.
    const Case Cases[] = {
        {"M/d/yyyy", "12/10/2026", 2026, 12, 10},
        {"M/d/yyyy", " 1/2/2026 ", 2026, 1, 2},
        {"M/d/yyyy", "12/10", 2026, 12, 10}, // the current year
        {"M/d/yyyy", "1/2/26", 2026, 1, 2},
        {"M/d/yyyy", "1/2/75", 2075, 1, 2}, // within fifty years of today
        {"M/d/yyyy", "1/2/76", 1976, 1, 2},
        {"M/d/yyyy", "1/2/0026", 26, 1, 2}, // four digits typed: taken as written
        {"M/d/yyyy", "2/29/2024", 2024, 2, 29},
        {"d/M/yyyy", "10/12/2026", 2026, 12, 10},
        {"yyyy/M/d", "2026/12/10", 2026, 12, 10},
        {"yyyy/M/d", "12/10", 2026, 12, 10},
        {"M/d/yyyy", "2/29/2023", 0, 0, 0},
        {"M/d/yyyy", "13/1/2026", 0, 0, 0},
        {"M/d/yyyy", "12-10-2026", 0, 0, 0},
        {"M/d/yyyy", "12/10/2026 x", 0, 0, 0},
        {"M/d/yyyy", "12/10/20266", 0, 0, 0},
        {"M/d/yyyy", "12", 0, 0, 0},
        {"M/d/yyyy", "", 0, 0, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.ShortFormat << " " << C.Text);
        // The global ShortDateFormat decides which number is the day, the month and the year for
        // this case.
        ShortDateFormat = C.ShortFormat;
        // Preset to -5 so failing cases can prove the output is untouched.
        TDateTime V = -5;
        EXPECT_EQ(TryStrToDate(C.Text, V), C.Y != 0);
        if (C.Y != 0) {
            EXPECT_EQ(V, EncodeDate(C.Y, C.M, C.D));
        } else {
            EXPECT_EQ(V, -5);
            try {
                StrToDate(C.Text);
                ADD_FAILURE() << "no exception";
            } catch (const EConvertError& E) {
                // The message quotes the text as given, even when it is empty.
                EXPECT_EQ(E.Message(), "'" + AnsiString(C.Text) + "' is not a valid date");
            }
        }
    }
}

TEST_F(DateTimeTest, ReadingTimesAndDateTimes)
{
    struct Case {
        const char* Text;
        bool Ok;
        Word H, N, S, Ms;
    };
    // With AM or PM the hour must be 1..12, 12 AM meaning midnight and 12 PM noon; the marker may
    // come first, and a lone number is an hour.
    const Case Cases[] = {
        {"13:05", true, 13, 5, 0, 0},
        {"1:05:09 PM", true, 13, 5, 9, 0},
        {"12:00 AM", true, 0, 0, 0, 0},
        {"12:30 pm", true, 12, 30, 0, 0},
        {"23:59:59.999", true, 23, 59, 59, 999},
        {"10", true, 10, 0, 0, 0},
        {"AM 9:15", true, 9, 15, 0, 0},
        {"13:00 PM", false, 0, 0, 0, 0},
        {"0:10 AM", false, 0, 0, 0, 0},
        {"24:00", false, 0, 0, 0, 0},
        {"1:60", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
        {"1:05 XM", false, 0, 0, 0, 0},
        {"1:", false, 0, 0, 0, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        TDateTime V = -5;
        EXPECT_EQ(TryStrToTime(C.Text, V), C.Ok);
        if (C.Ok) {
            EXPECT_EQ(V, EncodeTime(C.H, C.N, C.S, C.Ms));
        } else {
            EXPECT_EQ(V, -5);
        }
    }
    try {
        StrToTime("24:00");
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "'24:00' is not a valid time");
    }

    EXPECT_EQ(StrToDateTime("12/10/2026 13:05"), EncodeDate(2026, 12, 10) + EncodeTime(13, 5, 0, 0));
    EXPECT_EQ(StrToDateTime("12/10/2026"), EncodeDate(2026, 12, 10));
    EXPECT_EQ(StrToDateTime("1:05 PM"), EncodeTime(13, 5, 0, 0));
    // Date -1 plus time 0.25 gives -1.25, not -0.75: before the epoch the fraction moves away from
    // zero.
    EXPECT_EQ(StrToDateTime("12/29/1899 6:00"), -1.25); // before the epoch the time still adds forward
    try {
        StrToDateTime("12/10/2026 25:00");
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "'12/10/2026 25:00' is not a valid date and time");
    }
    // The round trip through the default texts.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(EncodeDate(2026, 12, 10) + EncodeTime(13, 5, 9, 0))),
              EncodeDate(2026, 12, 10) + EncodeTime(13, 5, 9, 0));
}

// The quick reading of plain dates answers only where the general one gives the same value, and
// declines (leaving the value alone) wherever the general one reads a text its own way or not at all.
TEST_F(DateTimeTest, PlainDatesReadQuicklyAsTheGeneralReadingReadsThem)
{
    struct Case {
        const char* ShortFormat;
        char DateSep, TimeSep;
        const char* Text;
        bool Quick; // read by TryStrToPlainDateTime
    };
    const Case Cases[] = {
        {"dd/mm/yyyy", '/', ':', "10/12/2026", true},
        {"dd/mm/yyyy", '/', ':', "1/2/2026", true},
        {"dd/mm/yyyy", '/', ':', "01/02/0999", true},     // three digits or four are taken as written
        {"dd/mm/yyyy", '/', ':', "0010/0012/2026", true}, // leading zeros, up to four digits
        {"dd/mm/yyyy", '/', ':', "29/02/2024", true},
        {"dd/mm/yyyy", '/', ':', "29/02/2000", true},
        {"dd/mm/yyyy", '/', ':', "31/12/9999", true},
        {"dd/mm/yyyy", '/', ':', "1/1/0001", true},
        {"dd/mm/yyyy", '/', ':', "10/12/2026   ", true},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 13:05", true},
        {"dd/mm/yyyy", '/', ':', "10/12/2026  3:05:09  ", true},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 23:59:59", true},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 0:0", true},
        {"dd/mm/yyyy", '/', ':', "29/12/1899 06:00", true}, // before the epoch: the time counts forward
        {"dd/mm/yyyy", '/', ':', "15/03/1600 18:30", true},
        {"M/d/yyyy", '/', ':', "12/10/2026", true},
        {"yyyy/M/d", '/', ':', "2026/12/10", true},
        {"yyyy-mm-dd", '-', ':', "2026-12-10 13:05", true},
        {"dd.mm.yyyy", '.', '.', "10.12.2026 13.05.09", true},
        {"dd/mm/yyyy", '/', '/', "10/12/2026 13/05", true},
        // Left to the general reading: two-digit years and dates of two numbers (today's year),
        // blanks before a number or a separator, AM/PM, milliseconds, long numbers.
        {"dd/mm/yyyy", '/', ':', "10/12/26", false},
        {"yyyy/M/d", '/', ':', "26/12/10", false},
        {"dd/mm/yyyy", '/', ':', "10/12", false},
        {"dd/mm/yyyy", '/', ':', " 10/12/2026", false},
        {"dd/mm/yyyy", '/', ':', "10 /12/2026", false},
        {"dd/mm/yyyy", '/', ':', "10/ 12/2026", false},
        {"dd/mm/yyyy", '/', ':', "10/12/ 2026", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 1:05 PM", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 PM 1:05", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 13:05:09.500", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 13", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 13 :05", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 013:05", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 13:005", false},
        {"dd/mm/yyyy", '/', ':', "00010/12/2026", false},
        {"dd/mm/yyyy", '/', ':', "10/12/20266", false},
        // Not dates at all, or not valid ones: the general reading refuses them.
        {"dd/mm/yyyy", '/', ':', "31/02/2026", false},
        {"dd/mm/yyyy", '/', ':', "29/02/2023", false},
        {"dd/mm/yyyy", '/', ':', "29/02/1900", false},
        {"dd/mm/yyyy", '/', ':', "31/04/2026", false},
        {"dd/mm/yyyy", '/', ':', "0/12/2026", false},
        {"dd/mm/yyyy", '/', ':', "10/13/2026", false},
        {"dd/mm/yyyy", '/', ':', "10/12/0000", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 24:00", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 13:60", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 13:05:60", false},
        {"dd/mm/yyyy", '/', ':', "10-12-2026", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026x", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026T13:05", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 x", false},
        {"dd/mm/yyyy", '/', ':', "10/12/2026 13:", false},
        {"dd/mm/yyyy", '/', ':', "10//2026", false},
        {"dd/mm/yyyy", '/', ':', "/12/2026", false},
        {"dd/mm/yyyy", '/', ':', "", false},
        {"dd/mm/yyyy", '/', ':', "   ", false},
        {"dd/mm/yyyy", '/', ':', "abc", false},
        {"dd/mm/yyyy", '/', ':', "13:05", false},
        // Separators the general reading treats otherwise: a blank (skipped before it is looked
        // for) and a digit.
        {"dd mm yyyy", ' ', ':', "10 12 2026", false},
        {"dd0mm0yyyy", '0', ':', "1001202026", false},
        {"dd/mm/yyyy", '/', ' ', "10/12/2026 13 05", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.ShortFormat << " '" << C.Text << "'");
        // Reset on each case, since every case assigns separators that would otherwise carry into
        // the next.
        SetDefaultFormatSettings();
        TFormatSettings& F = FormatSettings;
        F.ShortDateFormat = C.ShortFormat;
        F.DateSeparator = C.DateSep;
        F.TimeSeparator = C.TimeSep;
        TDateTime Quick = -5, General = -7;
        // The general reading writes its own variable first, so a quick success can be compared
        // with it; when the quick one declines, what the general one did is not checked.
        const bool GeneralRead = TryStrToDateTime(C.Text, General, F);
        EXPECT_EQ(TryStrToPlainDateTime(C.Text, Quick, F), C.Quick);
        if (C.Quick) {
            EXPECT_TRUE(GeneralRead);
            EXPECT_EQ(Quick, General);
        } else {
            // A decline must leave the quick output at its preset -5.
            EXPECT_EQ(Quick, -5);
        }
    }

    // AM/PM strings that start with a digit could be read before an hour: times are declined.
    SetDefaultFormatSettings();
    FormatSettings.ShortDateFormat = "dd/mm/yyyy";
    FormatSettings.TimeAMString = "1AM";
    TDateTime V = -5;
    EXPECT_FALSE(TryStrToPlainDateTime("10/12/2026 1AM 1:05", V, FormatSettings));
    EXPECT_FALSE(TryStrToPlainDateTime("10/12/2026 1:05", V, FormatSettings));
    // With no time part the AM string never comes into play, so the plain date is still read.
    EXPECT_TRUE(TryStrToPlainDateTime("10/12/2026", V, FormatSettings));

    // Every day of leap and common years, the impossible days after them, with a time and
    // without, in each order of the fields.
    SetDefaultFormatSettings();
    for (const char* Format : {"d/m/yyyy", "m/d/yyyy", "yyyy/m/d"}) {
        FormatSettings.ShortDateFormat = Format;
        for (Word Y : {1, 1899, 1900, 2000, 2023, 2024, 9999})
            for (Word M = 1; M <= 12; ++M)
                for (Word D = 1; D <= 31; ++D) {
                    // A, B and C are the numbers in text order: D, M, Y for d/m/yyyy; M, D, Y for
                    // m/d/yyyy; Y, M, D for yyyy/m/d.
                    const Word A = Format[0] == 'd' ? D : (Format[0] == 'm' ? M : Y);
                    const Word B = Format[0] == 'd' ? M : (Format[0] == 'm' ? D : M);
                    const Word C = Format[0] == 'y' ? D : Y;
                    char Date[32], Time[48];
                    // The year is always zero-padded to four digits, so year 1 prints as 0001 and
                    // is taken as written rather than as a two-digit year; day and month mix
                    // padded and unpadded forms.
                    std::snprintf(Date, sizeof Date, Format[0] == 'y' ? "%04u/%u/%02u" : "%u/%02u/%04u", A, B,
                                  C);
                    // The hour, minute and second come from the day and month so they stay in
                    // range and vary: for 31 December the hour is 217 % 24 = 1, the minute (156 +
                    // 31) % 60 = 7 and the second 31, giving 1:07:31.
                    std::snprintf(Time, sizeof Time, "%s %u:%02u:%u", Date, (D * 7u) % 24, (M * 13u + D) % 60,
                                  D % 60);
                    for (const char* Text :
                         {static_cast<const char*>(Date), static_cast<const char*>(Time)}) {
                        TDateTime Quick = -5, General = -7;
                        const bool Read = TryStrToPlainDateTime(Text, Quick, FormatSettings);
                        // Days past a month's end, such as 30 February or 31 April, must be
                        // refused, and every real day must be read.
                        ASSERT_EQ(Read, D <= DaysInAMonth(Y, M)) << Format << " " << Text;
                        // Here the general reader gets no settings argument, and it must still
                        // agree with the quick one on every text.
                        ASSERT_EQ(TryStrToDateTime(Text, General), Read) << Format << " " << Text;
                        if (Read)
                            ASSERT_EQ(Quick, General) << Format << " " << Text;
                    }
                }
    }
}

TEST_F(DateTimeTest, DosDateTimePacking)
{
    const TDateTime T = EncodeDate(2026, 12, 10) + EncodeTime(13, 5, 9, 0);
    EXPECT_EQ(DateTimeToFileDate(T), 1569351844);
    // Two-second resolution: 9 seconds come back as 8.
    EXPECT_EQ(FileDateToDateTime(1569351844), EncodeDate(2026, 12, 10) + EncodeTime(13, 5, 8, 0));
    // Dates before 1980 and after 2107 pack as 0, while 31 December 2107 survives a round trip
    // unchanged.
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), 0);
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(2108, 1, 1)), 0);
    EXPECT_EQ(FileDateToDateTime(DateTimeToFileDate(EncodeDate(2107, 12, 31))), EncodeDate(2107, 12, 31));
    // Packed values from a damaged archive name impossible dates: an error, not a wrong date.
    EXPECT_THROW(FileDateToDateTime(0), EConvertError);                                       // month 0
    EXPECT_THROW(FileDateToDateTime(static_cast<Integer>(0x00210000u | 30u)), EConvertError); // 60 seconds
}

TEST_F(DateTimeTest, ClockCanBeFixedAndRestored)
{
    // The clock fixed in SetUp drives Now, Date and Time alike; Time is compared within 1e-9 days,
    // well under a millisecond.
    EXPECT_EQ(Now(), EncodeDate(2026, 6, 15) + EncodeTime(9, 30, 0, 0));
    EXPECT_EQ(Date(), EncodeDate(2026, 6, 15));
    EXPECT_NEAR(Time(), EncodeTime(9, 30, 0, 0), 1e-9);
    SetNowFunction(nullptr);
    // With TZ set to UTC, local time matches the count that std::time gives, so the expected value
    // can be built from it.
    setenv("TZ", "UTC", 1);
    tzset();
    const double Expected = static_cast<double>(std::time(nullptr)) / SecsPerDay + 25569.0;
    // A five-second window, in days, allows for the clock moving between the two readings.
    EXPECT_NEAR(Now(), Expected, 5.0 / SecsPerDay);
}

} // namespace
