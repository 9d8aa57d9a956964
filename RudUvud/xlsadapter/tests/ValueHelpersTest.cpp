/*
 * Checks small value and message helpers, each against fixed inputs and their expected outputs.
 * The date and time tests first call SetDefaultFormatSettings, so the global locale they parse and
 * format with is the default one, with '/' and ':' as separators. The message tests check both the
 * formatted text and the exact wording carried by thrown EExcelException objects.
 */
#include "RudUvud/xlsadapter/VovMessages.h"
#include "RudUvud/xlsadapter/XlsMessages.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

TEST(ValueHelpers, EncodeColumnGivesColumnLetters)
{
    // Column numbers start at 1 and have no zero digit: 27 is "AA", 702 = 26*26+26 is "ZZ", and
    // 703 rolls over to "AAA".
    const std::pair<Integer, const char*> cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},  {52, "AZ"},
                                                     {53, "BA"}, {256, "IV"}, {702, "ZZ"}, {703, "AAA"}};
    for (auto [col, letters] : cases)
        EXPECT_EQ(EncodeColumn(col), letters) << col;
}

TEST(ValueHelpers, PosExFindsFromOffsetAndGivesMinusOneWhenAbsent)
{
    // Positions are 1-based: "b" is first found as the second character, and a search starting at
    // 3 finds the one at 4.
    EXPECT_EQ(PosEx(u"b", u"abcb"), 2);
    EXPECT_EQ(PosEx(u"b", u"abcb", 3), 4);
    EXPECT_EQ(PosEx(u"x", u"abcb"), -1);
    EXPECT_EQ(PosEx(u"cb", u"abcb", 4), -1); // beyond the last possible start
}

TEST(ValueHelpers, StringReplaceSkipQuotesIgnoresCaseOutsideQuotesOnly)
{
    EXPECT_EQ(StringReplaceSkipQuotes(u"h:mm ampm", u"AMPM", u"AM/PM"), u"h:mm AM/PM");
    // Text inside double quotes is kept as is, while "AmPm" outside them matches "AMPM" regardless
    // of case.
    EXPECT_EQ(StringReplaceSkipQuotes(u"h:mm \"ampm\" AmPm", u"AMPM", u"AM/PM"), u"h:mm \"ampm\" AM/PM");
}

TEST(ValueHelpers, WideUpperCaseCoversLettersBeyondAscii)
{
    EXPECT_EQ(WideUpperCase98(u"abc\u00e9\u03b1z1"), u"ABC\u00c9\u0391Z1");
}

TEST(ValueHelpers, TryStrToFloatInvariantNeedsTheWholeText)
{
    Extended v;
    // An exponent is accepted: -1.5 * 10^3 = -1500.
    EXPECT_TRUE(TryStrToFloatInvariant("-1.5e3", v));
    EXPECT_EQ(v, -1500);
    // A comma is not a decimal separator in the invariant form, so "1,5" fails instead of reading
    // as 1.
    EXPECT_FALSE(TryStrToFloatInvariant("1,5", v));
    EXPECT_FALSE(TryStrToFloatInvariant("12abc", v));
    EXPECT_FALSE(TryStrToFloatInvariant("", v));
}

TEST(ValueHelpers, OffsetRangeMovesBothEnds)
{
    TXlsCellRange r = OffsetRange({2, 3, 4, 5}, -1, -1);
    // Both offsets apply to both corners, so each of the four fields drops by one here.
    EXPECT_EQ(r, (TXlsCellRange{1, 2, 3, 4}));
}

TEST(XlsMessages, FormatFillsPlaceholdersInOrder)
{
    EXPECT_EQ(XlsFormat(zivXlsMessages::ErrWrongExcelRecord, {Int64(0x208)}),
              "Record with ID 0x208 is invalid");
    EXPECT_EQ(XlsFormat(zivXlsMessages::ErrBadToken, {Int64(7)}),
              "Error reading formula, Token Id: 0x 7 is not supported");
    // An empty string fills its placeholder with nothing, which leaves the quotes empty.
    EXPECT_EQ(XlsFormat(zivXlsMessages::ErrFileIsNotXLS, {AnsiString()}), "The file \"\" is invalid");
    // Missing arguments leave their placeholders out rather than reading garbage.
    EXPECT_EQ(XlsFormat("%d and %s"), " and ");
}

TEST(XlsMessages, IncWordRaisesPastItsLimits)
{
    // Both bytes 0xFF make the word 65535, already the maximum, so adding one must throw and leave
    // the data untouched.
    Byte d[2] = {0xFF, 0xFF};
    try {
        IncWord(d, 0, 1, 65535);
        FAIL();
    } catch (const EExcelException& e) {
        EXPECT_STREQ(e.what(), "Too many entries for this kind of record (65536 out of a maximum of 65535)");
    }
    EXPECT_EQ(GetWord(d, 0), 65535); // unchanged
    Word w = 3;
    // The result is clamped: 3 + (-10) = -7 falls below the minimum 1, giving 1; then 1 + 500 goes
    // past 100, giving 100.
    IncMaxMin(w, -10, 100, 1);
    EXPECT_EQ(w, 1);
    IncMaxMin(w, 500, 100, 1);
    EXPECT_EQ(w, 100);
}

TEST(XlsMessages, SimpleStringIsBoundedByTheData)
{
    // count 3, 16-bit, "a\u4e2dc"
    const Byte d[] = {3, 0, 1, 'a', 0, 0x2d, 0x4e, 'c', 0};
    WideString s;
    Int64 size;
    // The data holds a count word of 3, a flag byte of 1 for two-byte characters, then three
    // two-byte characters: 2 + 1 + 6 = 9 bytes, which is the size returned.
    GetSimpleString(true, d, 0, sizeof d, false, 0, s, size);
    EXPECT_EQ(s, u"a\u4e2dc");
    EXPECT_EQ(size, 9);
    // A limit one byte short cuts the last character in half, so the read must throw.
    EXPECT_THROW(GetSimpleString(true, d, 0, sizeof d - 1, false, 0, s, size), EExcelException);
}

TEST(ValueHelpers, TypedTextIsRecognisedAsDateOrTimeByTheLocale)
{
    SetDefaultFormatSettings(); // M/d/yyyy, '/', ':', h:mm AMPM
    const struct {
        const char16_t* Text;
        bool Result, HasDate, HasTime;
        const char16_t* Format;
    } cases[] = {
        {u"3/4/2010", true, true, false, u"M/d/yyyy"},
        {u" 3/4/2010 ", true, true, false, u"M/d/yyyy"},
        {u"10:30", true, false, true, u"h:mm AM/PM"},
        {u"3/4/2010 10:30", true, true, true, u"M/d/yyyy h:mm AM/PM"},
        {u"1.5", false, false, false, u""},
        {u"10.30", false, false, false, u""},
        {u"1.2.3", false, false, false, u""},
        {u"5", false, false, false, u""},
        {u"Bicycle", false, false, false, u""},
        {u"", false, false, false, u""},
    };
    // Each case checks the result, both flags and the format built from the locale's date and time
    // parts; dotted text and bare numbers are neither dates nor times.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)));
        TDateTime v;
        WideString fmt;
        bool hasDate, hasTime;
        EXPECT_EQ(VovTryStrToDateTime(c.Text, v, fmt, hasDate, hasTime), c.Result);
        EXPECT_EQ(hasDate, c.HasDate);
        EXPECT_EQ(hasTime, c.HasTime);
        EXPECT_EQ(fmt, c.Format);
    }
    // Given formats replace the locale's; "ampm" in them becomes "AM/PM".
    TDateTime v;
    WideString fmt;
    bool d, t;
    EXPECT_TRUE(VovTryStrToDateTime(u"3/4/2010 10:30", v, fmt, d, t, u"dd/mm/yyyy", u"hh:mm ampm"));
    EXPECT_EQ(fmt, u"dd/mm/yyyy hh:mm AM/PM");
}

TEST(ValueHelpers, DatesFormatInEitherDateSystemAndNeverRaise)
{
    SetDefaultFormatSettings();
    // Serial 0 in the 1904 system is 1904-01-01, and serial 2 in the 1900 system also lands on a
    // first of January.
    EXPECT_EQ(TryFormatDateTime1904("yyyy-mm-dd", 0, true), "1904-01-01");
    EXPECT_EQ(TryFormatDateTime1904("yyyy-mm-dd", 2, false), "1900-01-01");
    // A value far outside the date range yields "##" instead of throwing.
    EXPECT_EQ(TryFormatDateTime("yyyy", 1e300), "##");
    EXPECT_EQ(VariantToString(TXlsVariant::FromBoolean(true)), u"True");
    EXPECT_EQ(VariantToString(TXlsVariant::FromNumber(2.5)), u"2.5");
    EXPECT_EQ(VariantToString(TXlsVariant()), u"");
}
