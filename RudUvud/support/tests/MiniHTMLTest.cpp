/*
 * Tests the reading layer of the mini-HTML. HTMLPrepare decodes entities, field marks and line
 * ends before layout, and THTMLReader then cuts the prepared markup into text runs and tags,
 * optionally word by word. HTMLTagKind classifies the tags, and helpers read attribute values,
 * numbers, font sizes and colours. Cut drives a reader to its end so that whole token sequences
 * can be compared. The Peek, Consume, Position and SetPosition calls show how a layout pass looks
 * ahead and rewinds.
 */
#include "RudUvud/support/Daehtmle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// HTMLPrepare decodes entities regardless of case, in a single pass, and turns field marks <#name>
// into #name. Line ends (CRLF, CR, LF) become <BR> outside a tag and a blank inside one. The cases
// show a trailing lone LF vanishing, while a trailing CR still gives <BR>.
TEST(MiniHTML, PreparationReplacesEntitiesFieldMarksAndLineBreaks)
{
    struct Case {
        std::string Text, Expected;
    } Cases[] = {
        {"a &amp; b &AMP; c &Amp;", "a & b & c &"},
        {"&quot;x&quot;", "\"x\""},
        {"&permil;&euro;&copy;&reg;&trade;&sect;&para;", "\u2030\u20AC\u00A9\u00AE\u2122\u00A7\u00B6"},
        {"&amp;amp;", "&amp;"},         // one pass: what a replacement makes is not read again
        {"&amp;lt;", "&lt;"},           // left for the run entities
        {"& &am; &amp", "& &am; &amp"}, // incomplete entities stay
        {"&nbsp;&lt;", "&nbsp;&lt;"},   // run entities are not touched here
        {"<#name> and <#x>", "#name and #x"},
        {"<#a<#b>>c", "#a#bc"},
        {"<<#a>b", "#ab"},   // the '<' before the mark forms a mark again
        {"<#x", "#x"},       // no '>' to remove
        {"a>b<#c", "a>b#c"}, // a '>' before the mark stays
        {"line1\r\nline2\rline3\n", "line1<BR>line2<BR>line3"},
        // A line end inside a tag is blank space, also inside a quoted value that holds a '>'.
        {"<A HREF=\"x\r\ny\">a\r\nb</A>", "<A HREF=\"x y\">a<BR>b</A>"},
        {"<FONT\rcolor='>'\nsize=2>t\r", "<FONT color='>' size=2>t<BR>"},
        {"a < b\r\nc", "a < b<BR>c"}, // no '>' follows: no tag
        {"", ""},
        {"plain", "plain"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(HTMLPrepare(C.Text), C.Expected) << C.Text;

    // HTMLRunEntities decodes only lowercase &nbsp;, &lt; and &gt;; &LT; and &amp; are left as
    // they are.
    EXPECT_EQ(HTMLRunEntities("a&nbsp;b &lt;B&gt; &LT; &amp;"), "a b <B> &LT; &amp;");
}

// Records the kind and text of every token until AtEnd, passing WordWrap through to each Next.
std::vector<std::pair<THTMLTokenKind, std::string>> Cut(const std::string& Markup, bool WordWrap)
{
    THTMLReader Reader(Markup);
    std::vector<std::pair<THTMLTokenKind, std::string>> Tokens;
    while (!Reader.AtEnd()) {
        THTMLToken T = Reader.Next(WordWrap);
        Tokens.emplace_back(T.Kind, T.Text);
    }
    return Tokens;
}

TEST(MiniHTML, CuttingIntoRunsAndTags)
{
    using V = std::vector<std::pair<THTMLTokenKind, std::string>>;
    // With WordWrap, a text run ends after each space: "two " then "words", and the space before
    // "x" is a run of its own. Without it, runs stay whole between tags.
    EXPECT_EQ(Cut("two words<B>bold</B> x", true), (V{{tkText, "two "},
                                                      {tkText, "words"},
                                                      {tkTag, "<B>"},
                                                      {tkText, "bold"},
                                                      {tkTag, "</B>"},
                                                      {tkText, " "},
                                                      {tkText, "x"}}));
    EXPECT_EQ(Cut("two words<B>bold</B> x", false),
              (V{{tkText, "two words"}, {tkTag, "<B>"}, {tkText, "bold"}, {tkTag, "</B>"}, {tkText, " x"}}));
    // A tag without '>' takes the rest; a final '<' with one character is dropped.
    EXPECT_EQ(Cut("a<FONT face=x", false), (V{{tkText, "a"}, {tkTag, "<FONT face=x"}}));
    EXPECT_EQ(Cut("text<b", false), (V{{tkText, "text"}, {tkEnd, ""}}));
    EXPECT_EQ(Cut("<", true), (V{{tkEnd, ""}}));
    // "<>" alone gives only tkEnd, yet followed by text it is a tag.
    EXPECT_EQ(Cut("<>", true), (V{{tkEnd, ""}}));
    EXPECT_EQ(Cut("<>x", true), (V{{tkTag, "<>"}, {tkText, "x"}}));
    EXPECT_EQ(Cut("", true), V{});

    // Peek does not move; a layout pass can go back to a saved position.
    THTMLReader Reader("ab cd");
    // Peek returns the next token without moving. Consume then advances past it, and SetPosition
    // rewinds to a saved Position so the same token reads again.
    THTMLToken First = Reader.Peek(true);
    EXPECT_EQ(Reader.Peek(true).Text, First.Text);
    Reader.Consume(First);
    const std::size_t Saved = Reader.Position();
    EXPECT_EQ(Reader.Next(true).Text, "cd");
    EXPECT_TRUE(Reader.AtEnd());
    Reader.SetPosition(Saved);
    EXPECT_EQ(Reader.Next(true).Text, "cd");
}

// Recognition ignores case and accepts "<br/>". </BL> and </BODY> share htEndColor, and </SUB> and
// </SUP> share htEndSUBSUP. A name followed by more letters (BX, HX) is unknown. SUB with an
// attribute is unknown, while A, BODY, IND, IMG and R keep their kind with attributes.
TEST(MiniHTML, TagRecognition)
{
    struct Case {
        const char* Tag;
        THTMLTag Expected;
    } Cases[] = {
        {"<A HREF=\"x\">", htA},
        {"<a>", htA},
        {"<B>", htB},
        {"<b>", htB},
        {"<BR>", htBR},
        {"<br/>", htBR},
        {"<BL>", htBL},
        {"<BODY BGCOLOR=\"#FF0000\">", htBODY},
        {"<BX>", htUnknown},
        {"<CONTROL>", htCONTROL},
        {"<E>", htE},
        {"<FONT>", htFONT},
        {"<HI>", htHI},
        {"<HR>", htHR},
        {"<HX>", htUnknown},
        {"<I>", htI},
        {"<IND x=\"5\">", htIND},
        {"<IMG SRC=\"a\">", htIMG},
        {"<IX>", htUnknown},
        {"<LI>", htLI},
        {"<P>", htP},
        {"<R a=\"45\">", htR},
        {"<S>", htS},
        {"<SHAD>", htSHAD},
        {"<SUB>", htSUB},
        {"<sup>", htSUP},
        {"<SUB x>", htUnknown},
        {"<SX>", htUnknown},
        {"<U>", htU},
        {"<UL>", htUL},
        {"<Z>", htZ},
        {"<Q>", htUnknown},
        {"</A>", htEndA},
        {"</B>", htEndB},
        {"</BL>", htEndColor},
        {"</BODY>", htEndColor},
        {"</E>", htEndE},
        {"</FONT>", htEndFONT},
        {"</HI>", htEndHI},
        {"</I>", htEndI},
        {"</LI>", htEndLI},
        {"</P>", htEndP},
        {"</R>", htEndR},
        {"</SUB>", htEndSUBSUP},
        {"</sup>", htEndSUBSUP},
        {"</SHAD>", htEndSHAD},
        {"</S>", htEndS},
        {"</U>", htEndU},
        {"</UL>", htEndUL},
        {"</Z>", htEndZ},
        {"</>", htUnknown},
        {"</Q>", htUnknown},
        {"</B", htUnknown},
        {"", htUnknown},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(HTMLTagKind(C.Tag), C.Expected) << C.Tag;
}

TEST(MiniHTML, AttributeValues)
{
    // With false, HTMLAttribute upper-cases the value; with true it keeps the case. Spaces around
    // '=' and before the asked name are allowed.
    const std::string Font = "<FONT face=\"Arial\" color=\"clRed\" bgcolor=\"#00ff00\" size=\"3\">";
    EXPECT_EQ(HTMLAttribute(Font, "FACE", false), "ARIAL");
    EXPECT_EQ(HTMLAttribute(Font, " COLOR", false), "CLRED");
    EXPECT_EQ(HTMLAttribute(Font, "BGCOLOR", false), "#00FF00");
    EXPECT_EQ(HTMLAttribute(Font, "SIZE", false), "3");
    EXPECT_EQ(HTMLAttribute(Font, "MISSING", false), "");
    const std::string Anchor = "<A href = \"http://Example.com/A\" TITLE=\"Go There\">";
    EXPECT_EQ(HTMLAttribute(Anchor, "HREF", true), "http://Example.com/A");
    EXPECT_EQ(HTMLAttribute(Anchor, "TITLE", true), "Go There");
    // Unquoted values are empty; a name inside another value is not taken for the attribute.
    EXPECT_EQ(HTMLAttribute("<FONT FACE=Arial COLOR=\"clred\">", "FACE", false), "");
    // The name is matched as an attribute, not as text inside another attribute's quoted value.
    EXPECT_EQ(HTMLAttribute("<A TITLE=\"HREF\" HREF=\"u\">", "HREF", true), "u");
    // An unterminated quote takes the value up to the end of the tag text or the first '>'.
    EXPECT_EQ(HTMLAttribute("<A HREF=\"open", "HREF", true), "open");
    EXPECT_EQ(HTMLAttribute("<A HREF=\"open>", "HREF", true), "open");
    EXPECT_EQ(HTMLAttribute("<IND x=\"40\">", "X", false), "40");

    // Unlike HTMLAttribute, an unquoted SIZE is read, ending at the next space.
    EXPECT_EQ(HTMLFontSizeValue("<FONT SIZE=\"3\">"), "3");
    EXPECT_EQ(HTMLFontSizeValue("<FONT size=3>"), "3");
    EXPECT_EQ(HTMLFontSizeValue("<FONT SIZE=20 FACE=\"X\">"), "20");
    EXPECT_EQ(HTMLFontSizeValue("<FONT>"), "");

    // HTMLReadNumber returns true only if the whole text is a number: decimal, 0x or $ hex, with
    // leading space allowed. Trailing junk keeps the leading value but returns false. Value is
    // always written, so "" and "abc" give 0. "$FFFFFFFF" wraps to -1, and an over-long decimal
    // keeps its first nine digits.
    struct Num {
        const char* Text;
        Integer Value;
        bool Whole;
    } Numbers[] = {
        {"12", 12, true},
        {"-7", -7, true},
        {"0x1F", 31, true},
        {"$1f", 31, true},
        {"12abc", 12, false},
        {"", 0, false},
        {"abc", 0, false},
        {" 5", 5, true},
        {"$FFFFFFFF", -1, true},
        {"99999999999", 999999999, false},
        {"-2147483648", -2147483647 - 1, true},
    };
    for (const Num& N : Numbers) {
        Integer Value = -99;
        EXPECT_EQ(HTMLReadNumber(N.Text, Value), N.Whole) << N.Text;
        EXPECT_EQ(Value, N.Value) << N.Text;
    }
}

// HTMLFontSize maps the sizes 1 to 5 onto 8 to 16 in steps of 2. Other positive values stay as
// given up to a ceiling, with 100000 becoming 1638. Zero and negatives give 1.
TEST(MiniHTML, FontSizesAndColours)
{
    struct Size {
        Integer In, Out;
    } Sizes[] = {{1, 8},   {2, 10}, {3, 12}, {4, 14}, {5, 16},
                 {20, 20}, {6, 6},  {0, 1},  {-4, 1}, {100000, 1638}};
    for (const Size& S : Sizes)
        EXPECT_EQ(HTMLFontSize(S.In), S.Out) << S.In;

    // HTMLReadColor swaps #RRGGBB into TColor's byte order, so #FF0000 is 0x0000FF. It reads "cl"
    // names in any case, with system colours as 0x80000000-flagged values. A pair that is short or
    // not hexadecimal counts 0. With Body set, '#' may follow other text. A name without "cl" or
    // an empty value returns false and leaves Color alone.
    struct Colour {
        const char* Value;
        bool Body;
        bool Read;
        TColor Expected;
    } Colours[] = {
        {"#FF0000", false, true, 0x0000FF},
        {"#ff0000", false, true, 0x0000FF},
        {"#0080FF", false, true, 0xFF8000},
        {"CLRED", false, true, 0x0000FF},
        {"clRed", false, true, 0x0000FF},
        {"clbtnface", false, true, 0x8000000F},
        {"CLINFOBK", false, true, 0x80000018},
        {"clnosuch", false, true, 0}, // unknown names are black
        {"#F", false, true, 0},       // short pairs count 0
        {"#FFF", false, true, 0x0000FF},
        {"#GG00ZZ", false, true, 0},    // not hexadecimal: 0, never spills into other bytes
        {"red#00FF00", false, true, 0}, // '#' must come first for FONT and P
        {"red#00FF00", true, true, 0x00FF00},
        {"CLBLUE", true, true, 0xFF0000},
        {"BLUE", true, false, 0x123},
        {"", false, false, 0x123},
    };
    for (const Colour& C : Colours) {
        // Color starts at 0x123 so a case that must not write it can be told apart.
        TColor Color = 0x123;
        EXPECT_EQ(HTMLReadColor(C.Value, C.Body, Color), C.Read) << C.Value;
        EXPECT_EQ(Color, C.Expected) << C.Value;
    }
}

} // namespace
