#include "RudUvud/xlsadapter/XlsNumberFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>

namespace {
std::string U8(const WideString& W)
{
    return UTF8Encode(W);
}

// A number, a format and the text the format shows the number as.
struct TShown {
    double Value;
    const char16_t* Format;
    const char* Expected;
};

void ExpectShown(std::initializer_list<TShown> Cases)
{
    for (const TShown& c : Cases) {
        Integer color = -1;
        EXPECT_EQ(U8(XlsFormatValue(TXlsVariant::FromNumber(c.Value), c.Format, color)), c.Expected)
            << U8(c.Format) << " with " << c.Value;
    }
}
} // namespace

// The runtime's default settings: comma grouping, point decimals, "/" dates, AM and PM.
TEST(NumberFormat, FormatsAndValuesTable)
{
    struct Case {
        TXlsVariant Value;
        const char16_t* Format;
        const char* Expected;
    } cases[] = {
        {TXlsVariant::FromNumber(1234.5), u"#,##0.00", "1,234.50"},
        {TXlsVariant::FromNumber(0.25), u"0%", "25%"},
        {TXlsVariant::FromNumber(0.125), u"0.0\\%", "0.1%"}, // an escaped percent does not scale
        {TXlsVariant::FromNumber(-5), u"0;(0)", "(5)"},
        {TXlsVariant::FromNumber(-5), u"0", "-5"},
        {TXlsVariant::FromNumber(0), u"0;(0)", "0"},
        {TXlsVariant::FromNumber(0), u"0;(0);\"zero\"", "zero"},
        {TXlsVariant::FromNumber(-5), u"[<0]\"neg \"0;0", "neg 5"},
        {TXlsVariant::FromNumber(50), u"[>100]\"big\";0", "50"},
        {TXlsVariant::FromNumber(-50), u"[>100]\"big\";0", "-50"},
        {TXlsVariant::FromNumber(40000), u"dd/mm/yyyy", "06/07/2009"},
        {TXlsVariant::FromNumber(40000), u"yyyy\\-mm", "2009-07"},
        {TXlsVariant::FromNumber(0.5), u"h:mm AM/PM", "12:00 PM"},
        {TXlsVariant::FromNumber(0.75), u"h:mm:ss", "18:00:00"},
        {TXlsVariant::FromNumber(40000.5), u"mm:ss", "00:00"}, // m's before seconds are minutes
        {TXlsVariant::FromNumber(40000.5), u"mm/yy", "07/09"}, // m's with no hour or seconds: the month
        {TXlsVariant::FromNumber(1.5), u"[h]:mm", "36:00"},
        {TXlsVariant::FromNumber(1.5), u"[h]", "36"}, // a section of the elapsed time alone
        {TXlsVariant::FromNumber(3.14159), u"# ?/?", "3 1/7"},
        {TXlsVariant::FromNumber(-3), u"\u00A3#,##0.00", "-\u00A33.00"},
        {TXlsVariant::FromNumber(40000), u"mmmm d, yyyy", "July 6, 2009"},
        {TXlsVariant::FromNumber(0.123456), u"[h]:mm:ss", "2:57:47"}, // to the nearest second
        {TXlsVariant::FromNumber(0.5), u"[mm]:ss", "720:00"},
        {TXlsVariant::FromNumber(3.5), u"General", "3.5"},
        {TXlsVariant::FromNumber(3.5), u"0.0G", "3.5"},
        {TXlsVariant::FromNumber(1234), u"[$\u20AC-407] #,##0", "\u20AC 1,234"},
        {TXlsVariant::FromNumber(7), u"[Red]0_);[Blue](0)", "7 "},
        {TXlsVariant::FromNumber(-7), u"0;;0", ""},
        {TXlsVariant::FromNumber(5), u"[=1]0;[=2]0;[=3]0", "###################"},
        {TXlsVariant::FromNumber(2), u"0;0;0;@", "2"},
        {TXlsVariant::FromNumber(2), u"\"x\"*-0", "x-2"},
        {TXlsVariant::FromDate(-1), u"dd/mm/yyyy", "###################"},
        {TXlsVariant::FromBoolean(true), u"0.00", "TRUE"},
        {TXlsVariant::FromBoolean(false), u"", "False"},
        {TXlsVariant(), u"0.00", ""},
        {TXlsVariant::FromString(u"abc"), u"0.00", "abc"},
        {TXlsVariant::FromString(u"abc"), u"\"<\"@\">\"", "<abc>"},
        {TXlsVariant::FromString(u"abc"), u"0;0;0;\"t:\"@", "t:abc"},
        {TXlsVariant::FromString(u"abc"), u"@ G", "abc"},
    };
    for (const Case& c : cases) {
        Integer color = -1;
        EXPECT_EQ(U8(XlsFormatValue(c.Value, c.Format, color)), c.Expected) << U8(c.Format);
    }
}

TEST(NumberFormat, ColoursTable)
{
    struct Case {
        TXlsVariant Value;
        const char16_t* Format;
        Integer Color;
    } cases[] = {
        {TXlsVariant::FromNumber(1), u"[Red]0", 0xFF},
        {TXlsVariant::FromNumber(1), u"[red]0", -1},
        {TXlsVariant::FromNumber(-1), u"0;[Blue]0", 0xFF0000},
        {TXlsVariant::FromNumber(1), u"0;[Blue]0", -1},
        {TXlsVariant::FromNumber(1), u"[Green]General", 0x8000},
        {TXlsVariant::FromString(u"t"), u"[Magenta]General", 0xFF00FF},
        {TXlsVariant::FromString(u"t"), u"[Cyan]", 0xFFFF00},
        {TXlsVariant::FromString(u"t"), u"[Yellow]0.00", -1},
        {TXlsVariant::FromString(u"t"), u"[White]@", 0xFFFFFF},
    };
    for (const Case& c : cases) {
        Integer color = -1;
        XlsFormatValue(c.Value, c.Format, color);
        EXPECT_EQ(color, c.Color) << U8(c.Format);
    }
}

TEST(NumberFormat, DateDetectionAnd1904)
{
    struct Case {
        const char16_t* Format;
        bool Date, Time;
    } cases[] = {
        {u"dd/mm/yyyy", true, false},   {u"0.00", false, false},     {u"h:mm", false, true},
        {u"h:mm AM/PM", false, true},   {u"[h]:mm:ss", false, true}, {u"[$-F800]dddd", true, false},
        {u"[$-F400]h:mm", false, true}, {u"General", false, false},  {u"mmm-yy", true, false},
    };
    for (const Case& c : cases) {
        bool d = false, t = false;
        EXPECT_EQ(HasXlsDateTime(c.Format, d, t), c.Date || c.Time) << U8(c.Format);
        EXPECT_EQ(d, c.Date) << U8(c.Format);
        EXPECT_EQ(t, c.Time) << U8(c.Format);
    }
    Integer color = -1;
    EXPECT_EQ(U8(XlsFormatValue1904(TXlsVariant::FromNumber(40000), u"dd/mm/yyyy", true, color)),
              "07/07/2013");
}

// Every row of tests/data/numfmt/numfmt.tsv (made by make-numfmt.sh: a spreadsheet program's own
// rendering of formats and values) renders the same here, but for the rows listed below. The
// runtime's settings are those of that program's en-US locale, whose long time shows two-digit
// hours ([$-F400]).
TEST(NumberFormat, MatchesAnotherSpreadsheetProgram)
{
    struct TRestore {
        AnsiString Saved;
        ~TRestore() { LongTimeFormat = Saved; }
    } restore{LongTimeFormat};
    LongTimeFormat = "hh:mm:ss AMPM";
    // "format|value" rows where that program's text is not what ours should be.
    const std::set<std::string> excluded = {
        // The file stores these as the built-in currency formats, which that program replaces
        // with its own locale's currency on loading and shows unformatted; ours shows the
        // format as written: "$1,234.50 ", "($1,234.50)".
        "\"$\"#,##0.00_);(\"$\"#,##0.00)|1234.5",
        "\"$\"#,##0.00_);(\"$\"#,##0.00)|-1234.5",
        "\"$\"#,##0.00_);(\"$\"#,##0.00)|0.0",
        "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)|1234.5",
        "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)|-1234.5",
        // Where that program and the one the file format comes from part on General and percent
        // signs, ours shows what the latter shows: every percent sign scales by a hundred
        // ("5000%%"), and General is the runtime's plain text of the value.
        "0%%|0.5",
        "General|1000000000000000.0",
        "General|1e+16",
        "General|1.2345e-05",
        "General|-1e-07",
    };
    // numfmt-more.tsv: significant digits, General's exponents, padding placeholders, literal
    // percent signs, fractions beside decimals, times close to a whole day.
    for (const char* table : {"numfmt.tsv", "numfmt-more.tsv"}) {
        SCOPED_TRACE(table);
        std::ifstream in(std::string(DRAWMERE_TEST_DATA) + "/numfmt/" + table);
        ASSERT_TRUE(in.good());
        std::string line;
        int rows = 0;
        // The first line names the columns; every other line is a row, those whose format starts with
        // "#" among them.
        ASSERT_TRUE(std::getline(in, line) && line.rfind("# format\t", 0) == 0) << line;
        while (std::getline(in, line)) {
            if (line.empty())
                continue;
            std::vector<std::string> f;
            std::stringstream ss(line);
            std::string part;
            while (std::getline(ss, part, '\t'))
                f.push_back(part);
            if (f.size() == 3)
                f.push_back(""); // shown as nothing
            ASSERT_EQ(f.size(), 4u) << line;
            ++rows;
            if (excluded.count(f[0] + "|" + f[2]))
                continue;
            const TXlsVariant value = f[1] == "s"
                                          ? TXlsVariant::FromString(UTF8Decode(f[2]))
                                          : TXlsVariant::FromNumber(std::strtod(f[2].c_str(), nullptr));
            const bool in1904 = f[1] == "n1904"; // a workbook whose dates count from 1904
            Integer color = -1;
            EXPECT_EQ(U8(XlsFormatValue1904(value, UTF8Decode(f[0]), in1904, color)), f[3])
                << f[0] << " with " << f[2] << (in1904 ? " (1904)" : "");
        }
        EXPECT_GT(rows, 0);
    }
}

// Fractions in a format's later sections and "?" decimals, as LibreOffice shows them (python3-xlwt
// writes each format and value, LibreOffice saves the cells as shown): a fraction is worked out
// the same in every section, and a "?" decimal keeps the point and pads with a blank.
TEST(NumberFormat, FractionsInLaterSectionsAndQuestionMarkDecimals)
{
    ExpectShown({
        {-0.5, u"0.0;-?/?", "-1/2"},
        {-7.5, u"0.0;-?/?", "-15/2"},
        {-7.5, u"0.0;-# ?/4", "-7 2/4"},
        {-0.3, u"0.0;-# ?/4", "- 1/4"},
        {-12345.678, u"0.0;(0 #/##)", "(12345 40/59)"},
        {-7.5, u"0.0;(0 #/##)", "(7 1/2)"},
        // The same fractions in the first section, for comparison.
        {7.5, u"?/?", "15/2"},
        {-7.5, u"# ?/4", "-7 2/4"},
        {7.5, u"0 #/##", "7 1/2"},
        {1, u"0.??", "1.  "},
        {2.5, u"0.??", "2.5 "},
        {1, u"#.?", "1. "},
        {1, u"0.0?", "1.0 "},
        {1234, u"#,##0.??", "1,234.  "},
        {-3, u"0.?", "-3. "},
        {0.01, u"0.??%", "1.  %"},
    });
}

// The fifteen significant digits a number shows and clock times that count whole seconds without rounding up,
// as LibreOffice shows them (python3-xlwt writes each format and value, LibreOffice saves the cells as
// shown).
TEST(NumberFormat, SignificantDigitsAndClockTimes)
{
    ExpectShown({
        {2 / 3.0, u"0.00000000000000000000", "0.66666666666666700000"},
        {0.1, u"0.00000000000000000000", "0.10000000000000000000"},
        {12345.6789, u"#,##0.0000000000000000", "12,345.6789000000000000"},
        {1.2345678901234567e+19, u"0", "12345678901234600000"},
        {1152921504606846976.0, u"0", "1152921504606850000"},
        // The currency formats the table's file stores as built-in ones, written out.
        {1234.5, u"\\$#,##0.00_);(\\$#,##0.00)", "$1,234.50 "},
        {-1234.5, u"\\$#,##0.00_);(\\$#,##0.00)", "($1,234.50)"},
        {0, u"\\$#,##0.00_);(\\$#,##0.00)", "$0.00 "},
        {0.99999, u"hh:mm:ss", "23:59:59"},
        {0.999995, u"hh:mm:ss", "23:59:59"},
        {0.4999943, u"hh:mm:ss", "11:59:59"},
        {1.999999999, u"hh:mm:ss", "23:59:59"},
        {0.99999999999, u"hh:mm:ss", "23:59:59"},
        {0.5316550925914352, u"hh:mm:ss", "12:45:34"},
        {0.99965, u"h:mm", "23:59"},
        {0.99999, u"h:mm AM/PM", "11:59 PM"},
        {0.999995, u"h:mm:ss AM/PM", "11:59:59 PM"},
        {0.999995, u"hh \"h\" mm", "23 h 59"},
        {0.999999999, u"mm:ss", "59:59"},
        {0.999999999, u"hh:mm:ss.00", "23:59:59.99"},
        {0.999999999, u"[h]:mm:ss", "24:00:00"},
        {0.4999999999, u"[h]:mm:ss", "12:00:00"},
        {40000.999999999, u"yyyy-mm-dd hh:mm:ss", "2009-07-07 00:00:00"},
        {40000.999999999, u"yyyy-mm-dd", "2009-07-07"},
    });
}

// Text between the digit placeholders of a number splits its digits: the last placeholders take the
// last digits and the first one takes all that are left, as LibreOffice shows them (python3-xlwt
// writes each format and value, LibreOffice saves the cells as shown).
TEST(NumberFormat, TextBetweenDigitPlaceholdersSplitsTheDigits)
{
    ExpectShown({
        {12345, u"0\" \"0", "1234 5"},
        {5, u"0\" \"0", "0 5"},
        {-12345, u"0\" \"0", "-1234 5"},
        {0, u"0\" \"0", "0 0"},
        {12345, u"0\"-\"0", "1234-5"},
        {7, u"0\"-\"0", "0-7"},
        {12345, u"00\" \"00", "123 45"},
        {3, u"00\" \"00", "00 03"},
        {12345, u"#\" \"#", "1234 5"},
        {5, u"#\" \"#", " 5"},
        {12345, u"0\\ 0", "1234 5"},
        {12345, u"0 0", "1234 5"},
        {123.45, u"0\"x\"0.0", "12x3.5"},
        {1234567, u"#,##0\" \"0", "1,234,56 7"},
        {12345, u"0\" \"0\" \"0", "123 4 5"},
        // In the decimals, with a percent, question marks, a currency, spacing and text after.
        {1.23, u"0.0\" \"0", "1.2 3"},
        {12.345, u"0.0\" \"0", "12.3 5"},
        {-1234.567, u"0\" \"0.00", "-123 4.57"},
        {1.2345, u"0\" \"0%", "12 3%"},
        {5, u"?\" \"?", "  5"},
        {12345, u"?\" \"?", "1234 5"},
        {5, u"0\" \"#", "0 5"},
        {1234567, u"#,##0 0", "1,234,56 7"},
        {12345, u"$0\" \"0", "$1234 5"},
        {12345, u"0\" \"0\" kg\"", "1234 5 kg"},
        {1234, u"00\"/\"00", "12/34"},
        {1234, u"0_)0", "123 4"},
    });
}

// An hour followed by AM/PM (or am/pm) with no minutes between them shows the half of the day, as
// LibreOffice shows it (python3-xlwt writes each format and value, LibreOffice saves the cells as
// shown); the M of AM/PM is no month or minute.
TEST(NumberFormat, AnHourBeforeAmPmWithoutMinutes)
{
    ExpectShown({
        {0.0, u"h AM/PM", "12 AM"},
        {0.5, u"h AM/PM", "12 PM"},
        {0.75, u"h AM/PM", "6 PM"},
        {0.9999999, u"h AM/PM", "11 PM"},
        {0.25, u"hh AM/PM", "06 AM"},
        {0.75, u"hh AM/PM", "06 PM"},
        {0.25, u"h am/pm", "6 AM"},
        {0.75, u"h am/pm", "6 PM"},
        {0.75, u"hh \"o'clock\" AM/PM", "06 o'clock PM"},
        {40000.75, u"d h AM/PM", "6 6 PM"},
        {0.3, u"h AM/PM", "7 AM"},
        {0.75, u"h\" \"AM/PM", "6 PM"},
        {0.75, u"hh AM/PM ss", "06 PM 00"},
        {0.75, u"AM/PM h", "PM 6"},
        {40000.75, u"m/d h AM/PM", "7/6 6 PM"},
        // Beside them, as they already show.
        {0.75, u"h:mm AM/PM", "6:00 PM"},
        {0.75, u"AM/PM", "PM"},
    });
}

// A number in scientific notation shows fifteen significant digits at most, zeros after them, as a
// fixed-point one does, as LibreOffice shows it (python3-xlwt writes each format and value,
// LibreOffice saves the cells as shown).
TEST(NumberFormat, ScientificNotationShowsFifteenSignificantDigits)
{
    ExpectShown({
        {1 / 3.0, u"0.0000000000000000E+00", "3.3333333333333300E-01"},
        {2 / 3.0, u"0.0000000000000000E+00", "6.6666666666666700E-01"},
        {0.1, u"0.0000000000000000E+00", "1.0000000000000000E-01"},
        {1 / 3.0, u"0.00000000000000000000E+00", "3.33333333333333000000E-01"},
        {1 / 3.0, u"##0.000000000000000E+0", "333.333333333333000E-3"},
        {-1 / 3.0, u"0.0000000000000000E+00", "-3.3333333333333300E-01"},
        {9.9999999999999999, u"0.0000000000000000E+00", "1.0000000000000000E+01"},
        {1e300 / 3, u"0.0000000000000000E+00", "3.3333333333333300E+299"},
        {123456789.123456789, u"0.0000000000000000E+00", "1.2345678912345700E+08"},
        {1 / 3.0, u"0.################E+00", "3.33333333333333E-01"},
        {0.125, u"0.################E+00", "1.25E-01"},
        {1 / 3.0, u"0.000000000000000#E+0", "3.333333333333330E-1"},
        {2 / 3.0, u"0.00000000000000000E-0", "6.66666666666667000E-1"},
        {2 / 3.0, u"##0.0000000000000000E+0", "666.6666666666670000E-3"},
        {12345.678901234567, u"##0.0000000000000000E+0", "12.3456789012346000E+3"},
        {1 / 3.0, u"000.00000000000000E+0", "333.33333333333300E-3"},
        // Beside them, as they already show.
        {123456.789, u"0.000000000000000000E+0", "1.234567890000000000E+5"},
        {1 / 3.0, u"0.00000000000000E+00", "3.33333333333333E-01"},
    });
}
