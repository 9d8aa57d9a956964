// What drawing costs in work and memory, counted, never timed: the region work of thin lines and
// of clips of many rectangles, the memory of saved states sharing a clip, what a picture may draw
// outside its frame, and how often a printed page's clip is built.

#include "Canvas.h"
#include "platform/testing/Commands.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/Metafile.h"
#include "platform/win/MetafilePrice.h"
#include "platform/win/Printing.h"
#include "platform/win/RegionBands.h"
#include "platform/win/TextInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAWING_WORK_ASAN 1
#endif
#endif
#ifdef DRAWING_WORK_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {

std::size_t AllocatedBytes()
{
#ifdef DRAWING_WORK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Region work done by f.
template <class F> std::int64_t RegionWork(F&& f)
{
    const std::int64_t before = gdi::Region::Work();
    f();
    return gdi::Region::Work() - before;
}

// A comb across size x size pixels: a zigzag polygon of `teeth` teeth, every row crossing each
// tooth at its own place, so the region has about teeth spans in each of its rows.
HRGN Comb(int size, int teeth)
{
    std::vector<POINT> pts;
    for (int i = 0; i < teeth; ++i) {
        pts.push_back({LONG(i * size / teeth), 0});
        pts.push_back({LONG(i * size / teeth + size / 2), LONG(size)});
    }
    pts.push_back({LONG(size), 0});
    pts.push_back({LONG(size), LONG(-1)});
    pts.push_back({0, LONG(-1)});
    return CreatePolygonRgn(pts.data(), int(pts.size()), ALTERNATE);
}

// A staircase of n one-pixel rows, each a rectangle of its own: n bands.
HRGN Staircase(int n)
{
    const POINT pts[] = {{0, 0}, {4, 0}, {LONG(4 + n), LONG(n)}, {LONG(n), LONG(n)}};
    return CreatePolygonRgn(pts, 4, ALTERNATE);
}

int RegionRects(HRGN rgn)
{
    return GetRegionRects(rgn, nullptr, 0);
}

int Changed(const Canvas& c, COLORREF background)
{
    int n = 0;
    for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x)
            n += c.At(x, y) != background;
    return n;
}

} // namespace

// Saving a DC's state keeps its clip without copying it, however many rectangles it has; a clip
// changed after a save is a clip of its own, and each restore brings back the one saved.
TEST(DrawingWork, SavedStatesShareTheirClipUntilItChanges)
{
    Canvas c(400, 400);
    HRGN comb = Comb(400, 100);
    const int rects = RegionRects(comb);
    ASSERT_GT(rects, 10000);
    SelectClipRgn(c.Dc, comb);
    const std::size_t before = AllocatedBytes();
    constexpr int levels = 300;
    for (int i = 0; i < levels; ++i)
        SaveDC(c.Dc);
    const std::size_t grown = AllocatedBytes() - before;
    // One copy of the clip takes 8 bytes a rectangle at the least.
    EXPECT_LT(grown, std::size_t(rects) * 8) << "the saved states copied the clip";

    // Changes between saves, each undone by its restore.
    HRGN got = CreateRectRgn(0, 0, 0, 0), expected = CreateRectRgn(0, 0, 0, 0);
    std::vector<HRGN> saved;
    auto keep = [&] {
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        GetClipRgn(c.Dc, r);
        saved.push_back(r);
        return SaveDC(c.Dc);
    };
    const int first = keep();
    OffsetClipRgn(c.Dc, 3, 1);
    keep();
    ExcludeClipRect(c.Dc, 10, 10, 200, 200);
    keep();
    IntersectClipRect(c.Dc, 50, 0, 300, 400);
    keep();
    HRGN ellipse = CreateEllipticRgn(0, 0, 300, 300);
    ExtSelectClipRgn(c.Dc, ellipse, RGN_XOR);
    for (int i = int(saved.size()) - 1; i >= 0; --i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(RestoreDC(c.Dc, -1));
        ASSERT_EQ(GetClipRgn(c.Dc, got), 1);
        EXPECT_TRUE(EqualRgn(got, saved[size_t(i)]));
    }
    EXPECT_EQ(first, levels + 1);
    GetClipRgn(c.Dc, got);
    CombineRgn(expected, comb, nullptr, RGN_COPY);
    EXPECT_TRUE(EqualRgn(got, expected));
    for (HRGN r : saved)
        DeleteObject(r);
    for (HRGN r : {got, expected, ellipse, comb})
        DeleteObject(r);
}

// A recorded clip of many rectangles is built again on playback in about n log n region work, not
// a union a rectangle at a time (n squared); pricing a picture does no clip work at all; filling a
// region of many rectangles costs as little.
TEST(DrawingWork, ClipsOfManyRectanglesCostTheirRectanglesNotTheirSquare)
{
    constexpr int n = 3000;
    HRGN stairs = Staircase(n);
    ASSERT_EQ(RegionRects(stairs), n);
    const RECT frame{0, 0, (n + 8) * 2540 / 96, (n + 8) * 2540 / 96};
    HDC rec = CreateEnhMetaFile(nullptr, nullptr, &frame, nullptr);
    SelectClipRgn(rec, stairs);
    const RECT all{0, 0, n + 8, n + 8};
    FillRect(rec, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HENHMETAFILE mf = CloseEnhMetaFile(rec);
    ASSERT_NE(mf, nullptr);

    HENHMETAFILE copy = CopyEnhMetaFile(mf, nullptr);
    EXPECT_LT(RegionWork([&] { KeepAffordedRecords(copy, n + 8, n + 8); }), 100)
        << "pricing worked on the clip";
    DeleteEnhMetaFile(copy);

    Canvas c(n + 8, n + 8);
    const RECT target{0, 0, n + 8, n + 8};
    const std::int64_t played = RegionWork([&] { ASSERT_TRUE(PlayEnhMetaFile(c.Dc, mf, &target)); });
    EXPECT_LT(played, 64 * n);
    // The clip is the staircase: its rows are black, beside them white.
    for (int y : {0, 1, n / 2, n - 1}) {
        EXPECT_EQ(c.At(y + 1, y), RGB(0, 0, 0)) << y;
        EXPECT_EQ(c.At(y + 6, y), RGB(255, 255, 255)) << y;
        if (y >= 2)
            EXPECT_EQ(c.At(y - 2, y), RGB(255, 255, 255)) << y;
    }

    Canvas filled(n + 8, n + 8);
    SetMapMode(filled.Dc, MM_ANISOTROPIC);
    SetWindowExtEx(filled.Dc, 2, 2, nullptr);
    SetViewportExtEx(filled.Dc, 1, 1, nullptr);
    EXPECT_LT(
        RegionWork([&] { FillRgn(filled.Dc, stairs, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }),
        64 * n);
    EXPECT_EQ(filled.At(n / 4 + 1, n / 4), RGB(0, 0, 0));
    DeleteEnhMetaFile(mf);
    DeleteObject(stairs);
}

// What a picture draws lands inside the rectangle it is played into, whatever its records reach
// for: shapes, lines and text past its bounds, a clip removed or wider than the picture.
TEST(DrawingWork, NothingIsDrawnOutsideThePicturesFrame)
{
    const RECT picture{0, 0, 100 * 2540 / 96, 100 * 2540 / 96};
    HDC rec = CreateEnhMetaFile(nullptr, nullptr, &picture, nullptr);
    HPEN wide = CreatePen(PS_SOLID, 9, RGB(200, 0, 0));
    HGDIOBJ oldPen = SelectObject(rec, wide);
    Rectangle(rec, -40, -40, 140, 60);
    Ellipse(rec, 50, 50, 190, 170);
    SelectObject(rec, GetStockObject(BLACK_PEN));
    MoveToEx(rec, -500, 30, nullptr);
    LineTo(rec, 600, 80);
    SelectClipRgn(rec, nullptr);
    const RECT wider{-100, -100, 300, 300};
    FillRect(rec, &wider, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    HRGN big = CreateRectRgn(-200, 40, 400, 60);
    SelectClipRgn(rec, big);
    PatBlt(rec, -300, 0, 900, 100, BLACKNESS);
    SetBkMode(rec, OPAQUE);
    TextOut(rec, 90, 90, "outside the picture", 19);
    SelectObject(rec, oldPen);
    HENHMETAFILE mf = CloseEnhMetaFile(rec);
    ASSERT_NE(mf, nullptr);
    for (RECT target : {RECT{60, 50, 160, 150}, RECT{10, 120, 60, 170}, RECT{100, 0, 290, 290}}) {
        SCOPED_TRACE(std::to_string(target.Left) + ", " + std::to_string(target.Top));
        Canvas c(300, 300, RGB(0, 255, 0));
        ASSERT_TRUE(PlayEnhMetaFile(c.Dc, mf, &target));
        int inside = 0;
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x) {
                const bool in = x >= target.Left && x < target.Right && y >= target.Top && y < target.Bottom;
                if (in)
                    inside += c.At(x, y) != RGB(0, 255, 0);
                else
                    ASSERT_EQ(c.At(x, y), RGB(0, 255, 0)) << "drawn outside the frame at " << x << ", " << y;
            }
        EXPECT_GT(inside, (target.Right - target.Left) * (target.Bottom - target.Top) / 2);
    }
    DeleteEnhMetaFile(mf);
    DeleteObject(big);
    DeleteObject(wide);
}

// A thin line paints each pixel it steps on once, inside the clip only, without building a region
// of one band a pixel: a zigzag of a thousand long strokes costs no region work for its pixels.
TEST(DrawingWork, ThinLinesPaintThePixelsTheyStepOnOnce)
{
    constexpr COLORREF paper = RGB(250, 240, 100);
    struct Case {
        int Style, Rop;
    };
    for (Case k : {Case{PS_SOLID, R2_COPYPEN}, Case{PS_SOLID, R2_XORPEN}, Case{PS_SOLID, R2_NOT},
                   Case{PS_DOT, R2_XORPEN}, Case{PS_DASH, R2_MERGEPEN}, Case{PS_SOLID, R2_MASKPENNOT}}) {
        SCOPED_TRACE(std::to_string(k.Style) + " " + std::to_string(k.Rop));
        Canvas c(300, 300, paper);
        HPEN pen = CreatePen(k.Style, 1, RGB(200, 30, 60));
        HGDIOBJ old = SelectObject(c.Dc, pen);
        SetROP2(c.Dc, k.Rop);
        SetBkMode(c.Dc, TRANSPARENT);
        // There and back along one row: the pixels both ways share are painted once.
        const POINT back[] = {{20, 10}, {220, 10}, {20, 10}};
        Polyline(c.Dc, back, 3);
        const int painted = Changed(c, paper);
        if (k.Style == PS_SOLID && k.Rop != R2_MASKPENNOT)
            EXPECT_EQ(painted, 201); // 20..220: the way back ends on the first pixel, left out
        // Once or twice painted: the same either way for every raster operation.
        Canvas once(300, 300, paper);
        SelectObject(once.Dc, pen);
        SetROP2(once.Dc, k.Rop);
        SetBkMode(once.Dc, TRANSPARENT);
        const POINT there[] = {{20, 10}, {220, 10}, {221, 10}};
        Polyline(once.Dc, there, 3);
        for (int x = 15; x < 230; ++x)
            if (k.Style == PS_SOLID)
                EXPECT_EQ(c.At(x, 10), once.At(x, 10)) << x;

        // The zigzag inside an elliptic clip: its work does not grow with its pixels.
        Canvas z(300, 300, paper);
        SelectObject(z.Dc, pen);
        SetROP2(z.Dc, k.Rop);
        HRGN ellipse = CreateEllipticRgn(20, 20, 280, 280);
        SelectClipRgn(z.Dc, ellipse);
        std::vector<POINT> pts;
        for (int i = 0; i < 1000; ++i)
            pts.push_back({LONG(i * 299 / 999), LONG(i % 2 ? 299 : 0)});
        EXPECT_LT(RegionWork([&] { Polyline(z.Dc, pts.data(), int(pts.size())); }), 5000);
        EXPECT_GT(Changed(z, paper), 20000);
        for (POINT p : {POINT{0, 0}, POINT{299, 299}, POINT{25, 25}, POINT{150, 5}})
            EXPECT_EQ(z.At(p.X, p.Y), paper) << p.X << ", " << p.Y;
        SelectObject(c.Dc, old);
        SelectObject(once.Dc, old);
        SelectObject(z.Dc, old);
        DeleteObject(ellipse);
        DeleteObject(pen);
    }
}

// Under a clip of thousands of rectangles, a small shape or a short thin line visits only the part
// of the clip it touches: two hundred of each cost far less than one look at the whole clip each.
TEST(DrawingWork, SmallDrawingsUnderAComplexClipVisitOnlyWhatTheyTouch)
{
    Canvas c(400, 400);
    HRGN comb = Comb(400, 100);
    const int rects = RegionRects(comb);
    SelectClipRgn(c.Dc, comb);
    SelectObject(c.Dc, GetStockObject(BLACK_BRUSH));
    const std::int64_t lines = RegionWork([&] {
        for (int i = 0; i < 200; ++i) {
            MoveToEx(c.Dc, i * 2, i * 2, nullptr);
            LineTo(c.Dc, i * 2 + 8, i * 2 + 3);
        }
    });
    EXPECT_LT(lines, rects) << "each line looked at the whole clip";
    const std::int64_t ellipses = RegionWork([&] {
        for (int i = 0; i < 200; ++i)
            Ellipse(c.Dc, i * 2, i * 2, i * 2 + 10, i * 2 + 10);
    });
    EXPECT_LT(ellipses, 2 * rects) << "each shape looked at the whole clip";
    EXPECT_GT(Changed(c, RGB(255, 255, 255)), 1000);
    SelectClipRgn(c.Dc, nullptr);
    DeleteObject(comb);
}

// A polygon's fill takes the pixels whose centres have an odd number of its edges' crossings at
// or left of them on their row (ALTERNATE), whether its edges keep their order from row to row (a
// zigzag) or cross each other everywhere (a star of many points): the scan keeps the crossings in
// order from row to row and sorts afresh where too many change places.
TEST(DrawingWork, PolygonFillsTakeThePixelsOfOddCrossings)
{
    constexpr int side = 160;
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        std::vector<POINT> pts;
        const int n = kind == 0 ? 301 : 400;
        for (int i = 0; i < n; ++i) {
            if (kind == 0) { // zigzag
                pts.push_back({LONG(i * (side - 1) / (n - 1)), LONG(i % 2 ? side - 1 : 0)});
            } else { // a star: each point joined to one far round the circle
                const double a =
                    2 * 3.14159265358979 * double((std::int64_t(i) * (kind == 1 ? 151 : 199)) % n) / n;
                pts.push_back({LONG(std::lround(side / 2 + (side / 2 - 1) * std::cos(a))),
                               LONG(std::lround(side / 2 + (side / 2 - 1) * std::sin(a)))});
            }
        }
        Canvas c(side, side);
        SelectObject(c.Dc, GetStockObject(NULL_PEN));
        SelectObject(c.Dc, GetStockObject(BLACK_BRUSH));
        SetPolyFillMode(c.Dc, ALTERNATE);
        Polygon(c.Dc, pts.data(), int(pts.size()));
        int wrong = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                int crossings = 0;
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    POINT a = pts[i], b = pts[(i + 1) % pts.size()];
                    if (a.Y == b.Y)
                        continue;
                    if (a.Y > b.Y)
                        std::swap(a, b);
                    if (y < a.Y || y >= b.Y)
                        continue;
                    const double cx = a.X + double(y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
                    crossings += cx <= x;
                }
                wrong += (crossings % 2 == 1) != (c.At(x, y) == RGB(0, 0, 0));
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A dashed line's pattern runs along the whole line: what shows inside a clip is what shows of
// the line drawn unclipped, however far outside the line starts.
TEST(DrawingWork, DashesDoNotDependOnTheClip)
{
    // The user style's entries are long and uneven, so that a stretch out of sight ends inside
    // an entry, on its last pixel and past a whole period.
    const DWORD user[] = {700, 13, 1, 1000, 29};
    LOGBRUSH ink{BS_SOLID, RGB(0, 0, 0), 0};
    for (int style : {PS_DASH, PS_DOT, PS_DASHDOTDOT, PS_USERSTYLE}) {
        SCOPED_TRACE(style);
        Canvas whole(400, 100), clipped(400, 100);
        HPEN pen = style == PS_USERSTYLE ? ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &ink, 5, user)
                                         : CreatePen(style, 1, RGB(0, 0, 0));
        for (Canvas* c : {&whole, &clipped}) {
            HGDIOBJ old = SelectObject(c->Dc, pen);
            if (c == &clipped)
                IntersectClipRect(c->Dc, 150, 0, 250, 100);
            MoveToEx(c->Dc, -3001, 50, nullptr);
            LineTo(c->Dc, 3000, 52);
            SelectObject(c->Dc, old);
        }
        for (int x = 150; x < 250; ++x)
            for (int y = 49; y < 54; ++y)
                ASSERT_EQ(whole.At(x, y), clipped.At(x, y)) << x << ", " << y;
        DeleteObject(pen);
    }
}

// What drawing text does is counted where it is done (pictures' prices are checked against it):
// a font realised once however often it is drawn with, a glyph's pixels growing with the square of
// its size and none for text out of sight, and every character of a long text DrawText wraps
// into a small box looked through though few of them are drawn.
TEST(DrawingWork, TextWorkIsCountedWhereItIsDone)
{
    Canvas c(300, 300);
    gdi::TextWork& done = gdi::TextWorkDone();
    done.CountGlyphs = true;
    auto glyphW = [&](int size, int x, std::int64_t& realised) {
        // A width of its own: a font never drawn with before.
        HFONT font = CreateFont(-size, 7000 + size, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(c.Dc, font);
        const gdi::TextWork before = done;
        TextOut(c.Dc, x, 10, "W", 1);
        TextOut(c.Dc, x, 10, "W", 1);
        realised = done.FontsRealised - before.FontsRealised;
        const std::int64_t pixels = done.GlyphPixels - before.GlyphPixels;
        SelectObject(c.Dc, old);
        DeleteObject(font);
        return pixels / 2;
    };
    std::int64_t realised = 0;
    const std::int64_t small = glyphW(20, 10, realised);
    EXPECT_EQ(realised, 1);
    const std::int64_t large = glyphW(80, 10, realised);
    EXPECT_EQ(realised, 1);
    EXPECT_GT(small, 20 * 20 / 4);
    EXPECT_GT(large, small * 9);
    EXPECT_LT(large, small * 25);
    EXPECT_EQ(glyphW(80, -1000, realised), 0) << "text out of sight counted as drawn";

    std::string text;
    while (text.size() < 10000)
        text += "draw" + std::to_string(text.size() % 97) + " ";
    RECT box{10, 10, 14, 14};
    const gdi::TextWork before = done;
    DrawText(c.Dc, text.c_str(), int(text.size()), &box, DT_WORDBREAK);
    EXPECT_GE(done.CharsLaidOut - before.CharsLaidOut, std::int64_t(text.size()));
    EXPECT_LT(done.GlyphPixels - before.GlyphPixels, small * 40) << "lines out of the box drawn";
    done.CountGlyphs = false;
}

// A line cut short with an ellipsis is measured once, in the order of its characters, whichever
// way it runs: Hebrew, whose letters stand right to left on the screen, costs what Latin does,
// however long the line.
TEST(DrawingWork, AnEllipsisCostsTheLengthOfTheLineInEitherDirection)
{
    Canvas c(300, 60);
    gdi::TextWork& done = gdi::TextWorkDone();
    const std::string hebrew = "\xD7\x90\xD7\x91\xD7\x92\xD7\x93 "; // four letters and a space
    const std::string latin = "abcd ";
    for (const std::string* word : {&latin, &hebrew})
        for (int words : {100, 400}) {
            std::string text;
            for (int i = 0; i < words; ++i)
                text += *word;
            RECT box{10, 10, 210, 40};
            const gdi::TextWork before = done;
            DrawText(c.Dc, text.c_str(), int(text.size()), &box,
                     DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            const std::int64_t work =
                done.CharsLaidOut - before.CharsLaidOut + done.LayoutChars - before.LayoutChars;
            EXPECT_LT(work, std::int64_t(text.size()) * 12) << words << " words of " << *word;
        }
}

// A printed page gives cairo its clip once for each change of the clip, not for every shape: two
// hundred shapes under a clip of thousands of rectangles cost one clip's work. What each shape
// shows is still cut by the clip in force when it was drawn.
TEST(DrawingWork, APrintedPageSetsItsClipOncePerChange)
{
    uitest::TempFolder dir{"drawmere-print-clip"};
    ConfigurePrinters(
        "[Test PDF]\nFolder=" + dir.Path().string() + "\nResolution=100\nPaper=A4\nMargins=0,0,0,0\n", false);
    ClearPrintJobLog();
    HDC dc = CreateDCA(nullptr, "Test PDF", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = "Clips";
    ASSERT_GT(StartDocA(dc, &doc), 0);
    StartPage(dc);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    SelectObject(dc, black);
    SelectObject(dc, GetStockObject(NULL_PEN));
    HRGN comb = Comb(400, 40); // teeth and gaps some pixels wide
    const int rects = RegionRects(comb);
    SelectClipRgn(dc, comb);
    const std::int64_t combed = RegionWork([&] {
        for (int i = 0; i < 200; ++i)
            Rectangle(dc, 0, 0, 400, 400);
    });
    EXPECT_LT(combed, 4 * rects) << "the clip was built again for each shape";
    // Each clip after: a band on the left, then (saved and restored around) a band at the bottom.
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, 0, 0, 100, 800);
    Ellipse(dc, -50, 450, 150, 650);
    SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, 0, 700, 400, 750);
    Rectangle(dc, 0, 650, 400, 800);
    RestoreDC(dc, -1);
    Rectangle(dc, 0, 790, 400, 800);
    EndPage(dc);
    ASSERT_GT(EndDoc(dc), 0) << GetPrintError(dc);
    DeleteDC(dc);
    DeleteObject(comb);
    ResetPrinterConfiguration();
    if (uitest::CommandOutput("command -v pdftoppm").find("pdftoppm") == std::string::npos)
        return uitest::SkipMissing("pdftoppm (poppler-utils) is not installed");
    const std::string ppm =
        uitest::CommandOutput("pdftoppm -r 100 -gray -aa no -aaVector no -x 0 -y 0 -W 400 -H 800 '" +
                              PrintJobLog().back().File + "'");
    int w = 0, h = 0, max = 0, used = 0;
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used), 3);
    ASSERT_EQ(w, 400);
    ASSERT_EQ(h, 800);
    auto ink = [&](int x, int y) { return std::uint8_t(ppm[size_t(used) + 1 + size_t(y) * w + x]) < 128; };
    // The comb: teeth and gaps in the top rows.
    int teeth = 0;
    for (int x = 1; x < 399; ++x)
        teeth += ink(x, 100) && !ink(x - 1, 100);
    EXPECT_GT(teeth, 15); // none unclipped
    EXPECT_TRUE(ink(50, 550)) << "the ellipse inside the left band";
    EXPECT_FALSE(ink(140, 550)) << "the ellipse past the left band";
    EXPECT_TRUE(ink(300, 720)) << "the bottom band";
    EXPECT_FALSE(ink(300, 680)) << "above the bottom band";
    EXPECT_TRUE(ink(50, 795)) << "the restored clip";
    EXPECT_FALSE(ink(300, 795)) << "past the restored clip";
}
