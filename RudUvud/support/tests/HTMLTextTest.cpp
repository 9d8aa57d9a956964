/*
 * Tests the mini-HTML text helpers and the daecheck cell checkers: stripping markup to plain text,
 * marking search matches with a tag and taking the marks out again, escaping text to entities and
 * back, reading and rewriting CONTROL form tags, capitalising sentences, and mapping positions
 * between stripped text and its HTML. Most tests run a table of inputs through one function and
 * compare the result with the expected string, streaming the input so a failure names its case.
 * The global HTMLStrip and HiLight and their daecheck counterparts behave differently on the same
 * markup, and the tests pin those differences.
 */
#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/daecheck.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// HTMLStrip turns BR and HR tags in any letter case into CRLF and removes other tags. It leaves
// entities such as &amp; encoded and keeps a '>' that stands outside a tag.
TEST(HTMLText, StripGivesThePlainText)
{
    struct Case {
        const char* S;
        const char* Plain;
    } Cases[] = {
        {"<B>bold</B> word<br>next", "bold word\r\nnext"},
        {"a<HR>b<Br>c", "a\r\nb\r\nc"},
        {"text<b", "text<b"}, // a '<' without '>' stays with the rest
        {"1 > 0 <I>x</I>", "1 > 0 x"},
        {"&amp; <FONT color=\"clred\"><B>n</B></FONT>", "&amp; n"},
        {"", ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(HTMLStrip(C.S), C.Plain) << C.S;
}

// HiLight matches against the visible text, so a match may span tags. "bold" inside B is wrapped
// with the mark outside both tags, and "ol" lands inside them. DoCase true compares case exactly,
// so "ABC" finds nothing in "Abc abc". False folds case, including letters such as Ä and ä. When a
// match is marked in markup that holds a stray '>', tags are dropped and the '>' comes out as
// &gt;.
TEST(HTMLText, HighlightAndBack)
{
    struct Case {
        const char* S;
        const char* H;
        bool DoCase;
        const char* Marked;
    } Cases[] = {
        {"<B>bold</B>", "ol", true, "<B>b<hi>ol</hi>d</B>"},
        {"<B>bold</B>", "bold", true, "<hi><B>bold</B></hi>"}, // closed at the very end
        {"aa", "a", true, "<hi>a</hi><hi>a</hi>"},             // a match right after the previous one too
        {"abab", "AB", false, "<hi>ab</hi><hi>ab</hi>"},
        {"aXa", "a", true, "<hi>a</hi>X<hi>a</hi>"},
        {"Abc abc", "ABC", false, "<hi>Abc</hi> <hi>abc</hi>"},
        {"Abc abc", "ABC", true, "Abc abc"},
        {"Ärger ärger", "ÄRGER", false, "<hi>Ärger</hi> <hi>ärger</hi>"},
        {"a > b <B>bold</B>", "b", true, "a &gt; <hi>b</hi> <hi>b</hi>old"}, // markup dropped, escaped
        {"text", "", false, "text"},                                         // nothing to find: unchanged
        {"end", "nd", true, "e<hi>nd</hi>"},
    };
    for (const Case& C : Cases) {
        // The mark is given as a bare tag name, here "hi", and comes out as <hi>...</hi>.
        const AnsiString Marked = HiLight(C.S, C.H, "hi", C.DoCase);
        EXPECT_EQ(Marked, C.Marked) << C.S << " / " << C.H;
    }
    // UnHiLight removes the mark's tags whatever their case ("HI" against "hi") and decodes &gt;
    // back to '>'.
    EXPECT_EQ(UnHiLight("<B>b<HI>ol</hi>d</B>", "hi"), "<B>bold</B>");
    EXPECT_EQ(UnHiLight("a &gt; <e>b</E>", "e"), "a > b");
}

// FixMarkup escapes '&', quotes, angle brackets and named letters such as ø.
// HTMLDecodeControlValue must undo it for every corpus string, including ones that already look
// like entities: "&amp;" must come back as "&amp;", not "&".
TEST(HTMLText, EscapingRoundTripsThroughControlValues)
{
    EXPECT_EQ(FixMarkup("&"), "&amp;");
    EXPECT_EQ(FixMarkup("ø Ø \"<>\""), "&oslash; &Oslash; &quot;&lt;&gt;&quot;");
    EXPECT_EQ(FixMarkup("*amp;"), "*amp;"); // a literal marker is text like any other
    // Each space becomes its own &nbsp;, so two spaces give two entities.
    EXPECT_EQ(FixNonBreaking("a b  c"), "a&nbsp;b&nbsp;&nbsp;c");
    const char* Corpus[] = {
        "plain",
        "&",
        "&amp;",
        "&lt;",
        "*amp;",
        "\"quoted\" <tag> & more",
        "éèëêóòöôíìïîúùüûáàäâ ÉÈËÊÓÒÖÔÍÌÏÎÚÙÜÛÁÀÄÂ çÇøØåÅ©®€«»",
        "&eacute; literally",
        "中文 & ü",
    };
    for (const char* S : Corpus)
        EXPECT_EQ(HTMLDecodeControlValue(FixMarkup(S)), S) << S;
}

// The form mixes CONTROL and control tag case. GetNextControlID walks the controls in order but
// skips the button and the radio, so "city" follows both "name" and "b". An empty ID gives the
// first control. The last ID and an unknown ID give "".
TEST(HTMLText, FormControls)
{
    const AnsiString Form =
        "Name <CONTROL TYPE=\"EDIT\" ID=\"name\" VALUE=\"Ann &amp; Bo\" WIDTH=\"80\" MAXLEN=\"12x\">"
        " ok <control type=\"button\" ID=\"b\" VALUE=\"OK\" WIDTH=\"40\">"
        "<CONTROL TYPE=\"RADIO\" ID=\"r1\" VALUE=\"TRUE\" WIDTH=\"16\">"
        "<CONTROL TYPE=\"COMBO\" ID=\"city\" VALUE=\"x\" WIDTH=\"60\" PROP=\"a,b\" EXTRA=\"1\"> end";
    EXPECT_TRUE(HasHTMLControl(Form));
    EXPECT_FALSE(HasHTMLControl("<B>none</B>"));
    struct Case {
        const char* ID;
        const char* Next;
    } Next[] = {{"", "name"}, {"name", "city"}, {"b", "city"}, {"city", ""}, {"unknown", ""}};
    for (const Case& C : Next)
        EXPECT_EQ(GetNextControlID(Form, C.ID), C.Next) << C.ID;

    // GetControlValue decodes entities in VALUE ("&amp;" to "&"). On a miss it returns false and
    // leaves Value as it was.
    AnsiString Value = "kept";
    EXPECT_TRUE(GetControlValue(Form, "name", Value));
    EXPECT_EQ(Value, "Ann & Bo");
    EXPECT_FALSE(GetControlValue(Form, "NAME", Value)); // IDs compare exactly
    EXPECT_EQ(Value, "Ann & Bo");
    EXPECT_EQ(GetControlProp(Form, "city"), "a,b");
    // MAXLEN "12x" yields its leading 12. A control without MAXLEN gives 0.
    EXPECT_EQ(GetControlMaxLen(Form, "name"), 12);
    EXPECT_EQ(GetControlMaxLen(Form, "city"), 0);

    // SetControlValue rebuilds the whole tag in the fixed order ID, VALUE, WIDTH, TYPE, PROP. The
    // new value is escaped, the EXTRA attribute is dropped, and text before and after the tag
    // stays.
    AnsiString S = Form;
    EXPECT_TRUE(SetControlValue(S, "city", "<\"new\">"));
    EXPECT_NE(S.find("<CONTROL ID=\"city\" VALUE=\"&lt;&quot;new&quot;&gt;\" WIDTH=\"60\" TYPE=\"COMBO\" "
                     "PROP=\"a,b\"> end"),
              AnsiString::npos);
    EXPECT_TRUE(GetControlValue(S, "city", Value));
    EXPECT_EQ(Value, "<\"new\">");
    EXPECT_EQ(S.substr(0, 5), "Name ");
    AnsiString Unchanged = Form;
    // An unknown ID returns false and leaves the string exactly as passed.
    EXPECT_FALSE(SetControlValue(Unchanged, "nobody", "v"));
    EXPECT_EQ(Unchanged, Form);

    // ClearRadioControls sets each radio's VALUE to "FALSE".
    const AnsiString Cleared = ClearRadioControls(Form);
    EXPECT_TRUE(GetControlValue(Cleared, "r1", Value));
    EXPECT_EQ(Value, "FALSE");
}

// The base check has every option off, and its Correct and MarkError return the text unchanged.
// TCapitalCheck upper-cases the first letter of the text and of a word after ".", "?" or "!"
// followed by one space. A leading digit ("1st") is left alone.
TEST(CellChecker, BaseAndCapitalCheck)
{
    TDidAririzEvarCheck Base(nullptr);
    EXPECT_FALSE(Base.GotoCell() || Base.AutoCorrect() || Base.AutoMarkError() || Base.UseCorrect() ||
                 Base.UseMarkError());
    EXPECT_EQ(Base.Correct(1, 2, "as is. yes"), "as is. yes");
    EXPECT_EQ(Base.MarkError(1, 2, "as is"), "as is");

    TCapitalCheck Capital(nullptr);
    struct Case {
        const char* S;
        const char* Corrected;
    } Cases[] = {
        {"one. two", "One. Two"},
        {"one.  two", "One.  two"}, // two spaces: only the first sentence
        {"what? yes! no", "What? Yes! No"},
        {"1st place", "1st place"},
        {"élan. b", "élan. B"}, // only a to z are upper-cased
        {"", ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Capital.Correct(0, 0, C.S), C.Corrected) << C.S;

    // ReplaceOnce replaces only the first occurrence. A pattern that is absent leaves the string
    // as is.
    EXPECT_EQ(ReplaceOnce("a-b-c", "-", "+"), "a+b-c");
    EXPECT_EQ(ReplaceOnce("abc", "x", "+"), "abc");
    // daecheck::HiLight leaves tags where they stand, so a match ending inside B closes its mark
    // before </B>. The empty search text changes nothing.
    EXPECT_EQ(daecheck::HiLight("<B>word</B> word", "WORD", "e", false), "<e><B>word</e></B> <e>word</e>");
    EXPECT_EQ(daecheck::HiLight("abc", "", "e", false), "abc");
}

// CheckVarPos returns the 1-based position of the first match and also stores it in P, or 0 in
// both on a miss.
TEST(CellChecker, PositionRoutines)
{
    using namespace daecheck;
    Integer P = -1;
    EXPECT_EQ(CheckVarPos("bc", "abcbc", P), 2);
    EXPECT_EQ(P, 2);
    EXPECT_EQ(CheckVarPos("x", "abc", P), 0);
    EXPECT_EQ(P, 0);

    // Unlike HTMLStrip, an unclosed '<' drops the rest. A tag runs from its first '<' to the next
    // '>', so "a<b<c>d" leaves "ad".
    struct StripCase {
        const char* S;
        const char* Visible;
    } Strips[] = {
        {"<B>bold</B> word<br>next", "bold word\r\nnext"},
        {"a<HR>b<Br>c", "a\r\nb\r\nc"},
        {"&amp; <I>x</I>", "&amp; x"}, // entities are not decoded
        {"1 > 0 <I>x</I>", "1 > 0 x"}, // a '>' outside a tag is text, kept once
        {"a<b<c>d", "ad"},
        {"text<b", "text"}, // an unclosed '<' drops the rest
        {"", ""},
    };
    for (const StripCase& C : Strips)
        EXPECT_EQ(CheckStripHTML(C.S), C.Visible) << C.S;

    // CheckPosFrom searches from the character after Offset. In "abab", Offset 0 finds 1, Offset 1
    // finds 3, and Offset 3 finds nothing. An offset past the end or an empty SubStr gives 0, and
    // the result is always copied into P.
    struct FromCase {
        const char* SubStr;
        const char* S;
        Integer Offset;
        bool CaseSensitive;
        Integer Found;
    } Froms[] = {
        {"ab", "abab", 0, true, 1}, {"ab", "abab", 1, true, 3}, {"ab", "abab", 3, true, 0},
        {"AB", "xab", 0, false, 2}, {"AB", "xab", 0, true, 0},  {"ab", "abab", 9, true, 0},
        {"", "abc", 0, true, 0},
    };
    for (const FromCase& C : Froms) {
        P = -1;
        EXPECT_EQ(CheckPosFrom(C.SubStr, C.S, C.Offset, P, C.CaseSensitive), C.Found)
            << C.SubStr << " in " << C.S << " after " << C.Offset;
        EXPECT_EQ(P, C.Found);
    }

    // Every visible character of the stripped text maps back onto the HTML text: the visible
    // text from there on is the same (a line break's two characters share its tag).
    const char* Texts[] = {"<B>word</B> w", "a<BR>b<i>c</i>", "x > y<b>z", "a<p title=\"<BR>\">b", "ab<c"};
    for (const char* S : Texts) {
        const AnsiString Visible = CheckStripHTML(S), Html = S;
        for (Integer N = 1; N <= Integer(Visible.size()); ++N) {
            // CheckHTMLPos maps the N-th visible character (1-based) to a 1-based index into the
            // HTML.
            const Integer At = CheckHTMLPos(Html, N);
            ASSERT_GT(At, 0) << S << " #" << N;
            // For the '\n' of a CRLF pair, the expected suffix starts at its '\r', since both
            // characters come from one BR tag.
            const Integer From = Visible[N - 1] == '\n' && N > 1 && Visible[N - 2] == '\r' ? N - 1 : N;
            EXPECT_EQ(CheckStripHTML(Html.substr(At - 1)), Visible.substr(From - 1)) << S << " #" << N;
        }
        // One past the last visible character: only tags, or nothing, follow.
        const Integer End = CheckHTMLPos(Html, Integer(Visible.size()) + 1);
        ASSERT_GT(End, 0) << S;
        EXPECT_EQ(CheckStripHTML(Html.substr(End - 1)), "") << S;
        // Two past the last visible character there is no position, so 0.
        EXPECT_EQ(CheckHTMLPos(Html, Integer(Visible.size()) + 2), 0) << S;
    }
    EXPECT_EQ(CheckHTMLPos("ab<B>c", 3), 3); // a tag right before the character: its '<'
    // Plain text with no tags maps one past its end to length plus one.
    EXPECT_EQ(CheckHTMLPos("ab", 3), 3);
}

// Matches do not overlap: "aa" in "aaaa" marks two pairs. BR tags are skipped when matching, and
// "lt" inside "&lt;" is found because entities are not decoded.
TEST(CellChecker, HiLightMarksEveryMatch)
{
    struct Case {
        const char* S;
        const char* H;
        bool DoCase;
        const char* Marked;
    } Cases[] = {
        {"<B>word</B> word", "WORD", false, "<e><B>word</e></B> <e>word</e>"},
        {"<B>word</B> word", "WORD", true, "<B>word</B> word"},
        {"aaaa", "aa", true, "<e>aa</e><e>aa</e>"},
        {"abab", "ab", true, "<e>ab</e><e>ab</e>"},
        {"one<BR>two one", "one", true, "<e>one</e><BR>two <e>one</e>"},
        {"a<BR>b", "b", true, "a<BR><e>b</e>"},
        {"1 &lt; 2", "lt", true, "1 &<e>lt</e>; 2"}, // entities are searched as they stand
        {"abc", "", true, "abc"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(daecheck::HiLight(C.S, C.H, "e", C.DoCase), C.Marked) << C.S << " / " << C.H;
}

} // namespace
