/*
 * Checks the GDI text layer against fixed expectations: face names resolve to installed families,
 * metrics and extents come out as whole pixels, byte and UTF-16 strings measure alike, Chinese
 * text and emoji draw real ink, and alignment, escapement, clipping, advances and path capture put
 * text where GDI rules say. Most tests select a font into a small Canvas through Selected, draw,
 * and then read pixels back through Ink, InkBox and Snapshot, clearing to white between drawings.
 * The measuring tests use CreateMeasuringDC at a chosen resolution and must select the old object
 * back before deleting their fonts and DCs. The expected numbers belong to the pinned font map, so
 * any change to that map shows up here as a failure.
 */
#include "Canvas.h"
#include "platform/win/TextInternal.h"

#include <cstring>

namespace {

// The escapement is also passed as the orientation, so a rotated font turns both the baseline and
// each glyph. A width of 0 lets the mapper derive the width from the height, and a negative height
// asks for the character height rather than the cell height.
HFONT MakeFont(int height, const char* face, int escapement = 0, int weight = FW_NORMAL)
{
    return CreateFont(height, 0, escapement, escapement, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

// Uses the byte entry point, so the count is in bytes: each multi-byte UTF-8 character counts once
// per byte. The result of the call is not checked, so a failed call returns the zero-initialised
// size.
SIZE Extent(HDC dc, const std::string& s)
{
    SIZE size{};
    GetTextExtentPoint32(dc, s.data(), int(s.size()), &size);
    return size;
}

// Each face the program asks for must resolve to its expected family; streaming the face name
// identifies the failing case.
TEST(Text, FontMapResolvesTheFamiliesTheProgramAsksFor)
{
    struct Case {
        const char* face;
        const char* family;
    };
    const Case cases[] = {{"Tahoma", "Liberation Sans"},      {"MS Sans Serif", "Liberation Sans"},
                          {"Courier New", "Liberation Mono"}, {"Times New Roman", "Liberation Serif"},
                          {"細明體", "AR PL UMing TW"},       {"新細明體", "AR PL UMing TW"}};
    for (const Case& k : cases)
        EXPECT_EQ(ResolveFontFamily(k.face), k.family) << k.face;
}

// On a bitmap DC the metrics and the width of a sample string must be integral and equal the
// recorded values, and the CreateFont height-sign rule must hold. For Tahoma at -11, a tmHeight of
// 13 less an internal leading of 2 gives the 11 asked for; for Arial at +16, the cell height is 16
// itself.
TEST(Text, MetricsOnABitmapAreWholeHintedPixels)
{
    struct Case {
        const char* face;
        int height;
        int tmHeight, ascent, internalLeading, helloWidth;
    };
    // Measured once on the pinned font map; any change in layout shows here.
    const Case cases[] = {
        {"Tahoma", -11, 13, 10, 2, 58},
        {"Arial", -12, 14, 11, 2, 67},
        {"細明體", -12, 13, 11, 1, 72},
        {"Arial", 16, 16, 13, 2, 77},
    };
    // Nothing is drawn here, so a 4 by 4 canvas is enough to carry the DC.
    Canvas c(4, 4);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.face << " " << k.height);
        Selected font(c.Dc, MakeFont(k.height, k.face));
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(c.Dc, &tm));
        EXPECT_EQ(tm.tmHeight, k.tmHeight);
        EXPECT_EQ(tm.tmAscent, k.ascent);
        EXPECT_EQ(tm.tmInternalLeading, k.internalLeading);
        // Hinted ascent and descent must add up exactly to the cell, with no rounding pixel left
        // over.
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        SIZE s = Extent(c.Dc, "Hello, World");
        EXPECT_EQ(s.cx, k.helloWidth);
        // The extent's height is the full cell height, not the height of the ink.
        EXPECT_EQ(s.cy, tm.tmHeight);
        if (k.height < 0) // a negative height is the character height
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -k.height);
        else // a positive one the cell height
            EXPECT_EQ(tm.tmHeight, k.height);
    }
}

// The same text measured through the byte entry point and through the UTF-16 entry point must give
// equal sizes, which holds only if the byte form is read as UTF-8 before measuring.
TEST(Text, WideAndUtf8FormsMeasureTheSame)
{
    Canvas c(4, 4);
    Selected font(c.Dc, MakeFont(-12, "細明體"));
    SIZE a = Extent(c.Dc, "中獎名單 Abc"), w{};
    std::u16string wide = u"中獎名單 Abc";
    GetTextExtentPoint32W(c.Dc, wide.data(), int(wide.size()), &w);
    EXPECT_EQ(a, w);
    EXPECT_EQ(Extent(c.Dc, "中獎名單").cx, 48); // four full-width characters of 12 pixels
    // GetCharWidth32 fills one width for each code from 'A' through 'C', three entries; the first
    // and last must match the extents of single characters.
    INT widths[3];
    ASSERT_TRUE(GetCharWidth32(c.Dc, 'A', 'C', widths));
    EXPECT_EQ(widths[0], Extent(c.Dc, "A").cx);
    EXPECT_EQ(widths[2], Extent(c.Dc, "C").cx);
}

// Each of four Chinese characters must lay out with no unknown glyph and draw a distinct glyph
// that starts at the origin and fits within 22 pixels for a 20-pixel font.
TEST(Text, TraditionalChineseRendersWithRealGlyphs)
{
    Canvas c(120, 30);
    Selected font(c.Dc, MakeFont(-20, "細明體"));
    // Taken from the DC after the font is selected, so the unknown-glyph check runs on the face
    // selected above.
    auto tf = gdi::FontFor(*c.Dc);
    const char* chars[] = {"中", "獎", "名", "單"};
    std::vector<std::vector<COLORREF>> shots;
    for (const char* ch : chars) {
        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(gdi::NewLayout(*tf, ch).get()), 0) << ch;
        // Clearing before each character means Ink and InkBox see only that character's pixels.
        c.Fill(RGB(255, 255, 255));
        TextOut(c.Dc, 5, 5, ch, int(std::strlen(ch)));
        // A real glyph has strokes, and each character looks different from the others.
        EXPECT_GT(c.Ink(), 40) << ch;
        RECT box = c.InkBox();
        EXPECT_GE(box.Left, 5);
        EXPECT_LE(box.Right, 5 + 22);
        shots.push_back(c.Snapshot());
    }
    // Every pair is compared, so a fallback that draws the same substitute box for each character
    // fails.
    for (size_t i = 0; i < shots.size(); ++i)
        for (size_t j = i + 1; j < shots.size(); ++j)
            EXPECT_FALSE(shots[i] == shots[j]) << chars[i] << " " << chars[j];
}

// Emoji come from the pinned faces, in Latin and Chinese families alike (a printer's page takes
// its faces from the same map): a pictograph no text face has (🎁, 🚀) and a smiley (😀) each lay out with no
// unknown glyph and draw a real glyph of the text's size.
TEST(Text, EmojiRenderWithRealGlyphs)
{
    // Runs once with a Latin face and once with a Chinese face, because emoji must come through
    // whichever family is selected.
    for (const char* family : {"Arial", "細明體"}) {
        Canvas c(120, 40);
        Selected font(c.Dc, MakeFont(-24, family));
        auto tf = gdi::FontFor(*c.Dc);
        std::vector<std::vector<COLORREF>> shots;
        // For a 24-pixel font the bounds allow the glyph box up to 36 pixels wide and 32 tall,
        // measured from the origin at (5, 5).
        for (const char* text : {"🎁", "🚀", "😀"}) {
            EXPECT_EQ(pango_layout_get_unknown_glyphs_count(gdi::NewLayout(*tf, text).get()), 0)
                << family << " " << text;
            c.Fill(RGB(255, 255, 255));
            TextOut(c.Dc, 5, 5, text, int(std::strlen(text)));
            EXPECT_GT(c.Ink(), 40) << family << " " << text;
            const RECT box = c.InkBox();
            EXPECT_GE(box.Left, 5) << family << " " << text;
            EXPECT_LE(box.Right, 5 + 36) << family << " " << text;
            EXPECT_LE(box.Bottom, 5 + 32) << family << " " << text;
            shots.push_back(c.Snapshot());
        }
        // Only the first two shots are compared, so the two pictographs cannot share one
        // substitute glyph; the smiley is checked only for ink and size.
        EXPECT_FALSE(shots[0] == shots[1]) << family;
    }
}

// The same 12-point text on 96 and 600 dpi measuring DCs must scale by the resolution ratio within
// 0.02. That holds only if advances on the fine DC are not snapped to coarse pixels. Twelve points
// is 16 pixels at 96 dpi and 100 pixels at 600 dpi.
TEST(Text, UnhintedMetricsScaleWithTheResolution)
{
    HDC screenLike = CreateMeasuringDC(96, 96), printer = CreateMeasuringDC(600, 600);
    // Twelve points at both resolutions.
    HFONT small = MakeFont(-16, "Arial"), big = MakeFont(-100, "Arial");
    // The previously selected objects are kept so they can be put back before the fonts are
    // deleted.
    HGDIOBJ o1 = SelectObject(screenLike, small), o2 = SelectObject(printer, big);
    const std::string text = "Prize list printed at any resolution";
    SIZE a = Extent(screenLike, text), b = Extent(printer, text);
    double ratio = double(b.cx) / a.cx;
    EXPECT_NEAR(ratio, 600.0 / 96.0, 0.02);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 600);
    // The originals are selected back first, because a font still selected into a DC must not be
    // deleted.
    SelectObject(screenLike, o1);
    SelectObject(printer, o2);
    DeleteObject(small);
    DeleteObject(big);
    DeleteDC(screenLike);
    DeleteDC(printer);
}

// Short ASCII texts are measured by shaping alone: the widths are those of the laid-out text,
// kerning and all, on hinted and unhinted fonts, upright, bold and italic.
TEST(Text, ShapedWidthsEqualLaidOutWidths)
{
    // The texts cover kerning pairs, leading and trailing blanks, ligature-prone letters, digits
    // and punctuation: the places where summed advances could drift from a full layout.
    const char* texts[] = {"AVAVA To Wa Ty",
                           "  leading blanks",
                           "Prize number 1234",
                           "46378",
                           "HEADA0",
                           "x",
                           "fi fl ffi -- ...",
                           "Page 7/193",
                           "(x) [y] {z} #$%&*+",
                           "trailing blank ",
                           "-- ... !?",
                           "1,234.50",
                           "Winner 7102",
                           "((a))"};
    struct Face {
        const char* face;
        int height, weight;
        BYTE italic;
    };
    const Face faces[] = {{"Arial", -12, FW_NORMAL, 0},
                          {"Arial", -95, FW_BOLD, 0},
                          {"Times New Roman", -37, FW_NORMAL, 1},
                          {"Courier New", -50, FW_NORMAL, 0},
                          {"細明體", -16, FW_NORMAL, 0}};
    Canvas screen(4, 4);
    HDC printer = CreateMeasuringDC(600, 600);
    // Running on both the bitmap DC and the 600 dpi DC covers hinted and unhinted fonts; the
    // failure message reports which one through tf->Hinted.
    for (HDC dc : {screen.Dc, printer})
        for (const Face& f : faces) {
            // CreateFont is called directly because MakeFont takes no italic flag.
            HFONT font =
                CreateFont(f.height, 0, 0, 0, f.weight, f.italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, f.face);
            HGDIOBJ was = SelectObject(dc, font);
            auto tf = gdi::FontFor(*dc);
            for (const char* t : texts)
                EXPECT_EQ(gdi::TextWidth(*tf, t), gdi::LayoutWidth(*tf, gdi::NewLayout(*tf, t).get()))
                    << f.face << " " << f.height << (tf->Hinted ? " hinted: " : " unhinted: ") << t;
            SelectObject(dc, was);
            DeleteObject(font);
        }
    DeleteDC(printer);
}

// With an opaque black background, the filled area is the whole text cell, so InkBox must equal
// the cell implied by the alignment flags around the reference point (100, 40).
TEST(Text, AlignmentPutsTheReferencePointOnTheRightCorner)
{
    Canvas c(200, 60);
    Selected font(c.Dc, MakeFont(-16, "Arial"));
    TEXTMETRIC tm;
    GetTextMetrics(c.Dc, &tm);
    SIZE s = Extent(c.Dc, "Hg");
    struct Case {
        UINT align;
        RECT cell; // where the text cell must be for a reference point at (100, 40)
    };
    // For centring, the left edge is 100 - cx/2 and the right edge adds cx to that, so an odd
    // width loses its extra pixel on the right. TA_BASELINE puts the ascent above the point and
    // the descent below it.
    const Case cases[] = {
        {TA_LEFT | TA_TOP, {100, 40, 100 + s.cx, 40 + tm.tmHeight}},
        {TA_RIGHT | TA_BOTTOM, {100 - s.cx, 40 - tm.tmHeight, 100, 40}},
        {TA_CENTER | TA_BASELINE,
         {100 - s.cx / 2, 40 - tm.tmAscent, 100 - s.cx / 2 + s.cx, 40 + tm.tmDescent}},
    };
    SetBkMode(c.Dc, OPAQUE);
    SetBkColor(c.Dc, 0); // the opaque box shows the text cell exactly
    for (const Case& k : cases) {
        SCOPED_TRACE(k.align);
        c.Fill(RGB(255, 255, 255));
        SetTextAlign(c.Dc, k.align);
        TextOut(c.Dc, 100, 40, "Hg", 2);
        EXPECT_EQ(c.InkBox(), k.cell);
    }
}

// An escapement of 900 is 90 degrees. The text must run upwards from (30, 100), so its box is
// taller than it is wide, ends at most one pixel below the point, and stays within 20 pixels to
// the right.
TEST(Text, EscapementRotatesCounterClockwiseAroundTheReferencePoint)
{
    Canvas c(80, 120);
    Selected font(c.Dc, MakeFont(-16, "Arial", 900));
    TextOut(c.Dc, 30, 100, "Winner", 6);
    RECT box = c.InkBox();
    EXPECT_GT(box.Bottom - box.Top, box.Right - box.Left); // runs upwards
    EXPECT_LE(box.Bottom, 101);
    EXPECT_GE(box.Left, 29);
    EXPECT_LE(box.Right, 30 + 20);
}

// Covers three ExtTextOut uses: clipping to a rectangle, filling an opaque rectangle with no text,
// and placing characters by an advance array.
TEST(Text, ExtTextOutClipsFillsAndPlacesCharactersByAdvances)
{
    Canvas c(120, 40);
    Selected font(c.Dc, MakeFont(-16, "Arial"));
    SetBkMode(c.Dc, TRANSPARENT);
    RECT clip{10, 5, 30, 25};
    // The clip starts at the reference point, so all ink must fall within x 10 to 30 even though
    // the text is wider.
    ExtTextOut(c.Dc, 10, 5, ETO_CLIPPED, &clip, "Clipped text", 12, nullptr);
    RECT box = c.InkBox();
    EXPECT_GE(box.Left, 10);
    EXPECT_LE(box.Right, 30);

    c.Fill(RGB(255, 255, 255));
    SetBkColor(c.Dc, RGB(255, 0, 0));
    RECT opaque{2, 2, 50, 20};
    // An empty string with ETO_OPAQUE still fills the rectangle with the background colour. Its
    // area of 48 by 18 pixels equals the total ink, so nothing outside the rectangle is touched.
    ExtTextOut(c.Dc, 0, 0, ETO_OPAQUE, &opaque, "", 0, nullptr);
    EXPECT_EQ(c.CountNot(RGB(255, 0, 0), opaque), 0);
    EXPECT_EQ(c.Ink(), 48 * 18);

    c.Fill(RGB(255, 255, 255));
    // The first advance puts the second character 60 pixels after the first; with only two
    // characters, the last entry places nothing that is checked.
    const INT dx[] = {60, 0};
    ExtTextOut(c.Dc, 5, 5, 0, nullptr, "II", 2, dx);
    // Two strokes, the second 60 pixels after the first.
    RECT first = {0, 0, 40, 40}, second = {60, 0, 120, 40};
    EXPECT_GT(c.Ink(first), 0);
    EXPECT_GT(c.Ink(second), 0);
    // The band between the strokes must stay blank, which shows the natural advance was not used.
    EXPECT_EQ(c.Ink({40, 0, 60, 40}), 0);
}

} // namespace

namespace {

// Text drawn between BeginPath and EndPath draws nothing but becomes glyph outlines. The region
// built from them must match the box of the drawn text within a pixel and leave a hole inside the
// O.
TEST(Text, TextInAPathBecomesGlyphOutlines)
{
    Canvas c(120, 40);
    Selected font(c.Dc, CreateFont(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    SetBkMode(c.Dc, TRANSPARENT);
    TextOut(c.Dc, 10, 5, "OK", 2);
    RECT drawn = c.InkBox();
    int ink = c.Ink();
    // The canvas is cleared so that the path drawing below can be shown to add no ink.
    c.Fill(RGB(255, 255, 255));
    BeginPath(c.Dc);
    TextOut(c.Dc, 10, 5, "OK", 2);
    EndPath(c.Dc);
    // Nothing reaches the bitmap while the path is being recorded.
    EXPECT_EQ(c.Ink(), 0);
    HRGN rgn = PathToRegion(c.Dc);
    RECT box;
    // COMPLEXREGION means more than one rectangle, so the outlines were not reduced to a single
    // box.
    ASSERT_EQ(GetRgnBox(rgn, &box), COMPLEXREGION);
    EXPECT_NEAR(box.Left, drawn.Left, 1);
    EXPECT_NEAR(box.Right, drawn.Right, 1);
    EXPECT_NEAR(box.Bottom, drawn.Bottom, 1);
    // A point a quarter of the way across, at half the height, lies in the counter of the O; the
    // region must leave it out, so the inner contour survives.
    EXPECT_FALSE(
        PtInRegion(rgn, (drawn.Left + drawn.Right) / 4, (drawn.Top + drawn.Bottom) / 2)); // inside the "O"
    FillRgn(c.Dc, rgn, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Anti-aliased text touches more pixels than the hard-edged region covers.
    EXPECT_GT(c.Ink(), ink / 2);
    // Filling the region may cover fewer pixels than the anti-aliased text did, but never more,
    // and still at least half as many.
    EXPECT_LE(c.Ink(), ink);
    DeleteObject(rgn);
}

} // namespace
