#include "RudUvud/support/PictureContainer.h"
#include "RudUvud/support/WinMetafile.h"

#include "platform/forms/Graphics.h"
#include "platform/rtl/Streams.h"
#include "platform/testing/Harness.h"
#include "platform/win/RegionBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& B, int V)
{
    B.push_back(std::uint8_t(V));
    B.push_back(std::uint8_t(V >> 8));
}
void Put32(Bytes& B, std::int64_t V)
{
    for (int I = 0; I < 4; ++I)
        B.push_back(std::uint8_t(V >> (8 * I)));
}
// A WMF record: size in words, function, parameters (as stored, last first).
void Wmf(Bytes& B, int Fn, const std::vector<int>& Params)
{
    Put32(B, 3 + std::int64_t(Params.size()));
    Put16(B, Fn);
    for (int P : Params)
        Put16(B, P);
}
// A placeable WMF of Units x Units at 1440 units an inch: a red-filled rectangle over the
// top-left quarter, then a blue line along the bottom.
Bytes SampleWmf(int Units)
{
    Bytes B;
    Put32(B, 0x9AC6CDD7);
    Put16(B, 0);
    for (int V : {0, 0, Units, Units, 1440})
        Put16(B, V);
    Put32(B, 0);
    Put16(B, 0); // checksum (not checked)
    Put16(B, 1);
    Put16(B, 9);
    Put16(B, 0x0300);
    Put32(B, 0); // size (not used)
    Put16(B, 2);
    Put32(B, 0);
    Put16(B, 0);
    Wmf(B, 0x020B, {0, 0});                 // window origin
    Wmf(B, 0x020C, {Units, Units});         // window extent
    Wmf(B, 0x02FC, {0, 0x00FF, 0x0000, 0}); // red solid brush: style, colour (2 words), hatch
    Wmf(B, 0x012D, {0});
    Wmf(B, 0x02FA, {5, 0, 0, 0, 0}); // null pen
    Wmf(B, 0x012D, {1});
    Wmf(B, 0x041B, {Units / 2, Units / 2, 0, 0}); // rectangle bottom, right, top, left
    Wmf(B, 0x02FA, {0, 45, 0, 0, 0x00FF});        // blue pen, 3 px wide
    Wmf(B, 0x012D, {2});
    Wmf(B, 0x0214, {Units - 30, 0}); // moveto y, x
    Wmf(B, 0x0213, {Units - 30, Units});
    Wmf(B, 0x0000, {});
    return B;
}

void Emf(Bytes& B, std::uint32_t Type, const std::vector<std::int64_t>& Params)
{
    Put32(B, Type);
    Put32(B, 8 + 4 * std::int64_t(Params.size()));
    for (auto P : Params)
        Put32(B, P);
}
// An EMF of 20 x 20 pixels: a green triangle (POLYGON16) without outline.
Bytes SampleEmf()
{
    Bytes B;
    Put32(B, 1);
    Put32(B, 88);
    for (int V : {0, 0, 19, 19})
        Put32(B, V); // bounds
    for (int V : {0, 0, 529, 529})
        Put32(B, V); // frame (0.01 mm)
    Put32(B, 0x464D4520);
    while (B.size() < 88)
        B.push_back(0);
    Emf(B, 39, {1, 0, 0x00FF00, 0}); // brush slot 1, green
    Emf(B, 37, {1});
    Emf(B, 37, {0x80000008}); // stock NULL_PEN
    Bytes Poly;
    Put32(Poly, 86);
    Put32(Poly, 8 + 16 + 4 + 3 * 4);
    for (int V : {0, 0, 19, 19, 3})
        Put32(Poly, V);
    for (int V : {0, 0, 19, 0, 0, 19}) // (0,0) (19,0) (0,19)
        Put16(Poly, V);
    B.insert(B.end(), Poly.begin(), Poly.end());
    Emf(B, 14, {0, 0, 0});
    return B;
}

std::unique_ptr<TBitmap> Play(const Bytes& B)
{
    HBITMAP H = PlayWinMetafile(B.data(), B.size());
    if (!H)
        return nullptr;
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetHandle(H);
    return Bitmap;
}

TEST(WinMetafile, PlaceableWmfAndEmfPlayOntoBitmaps)
{
    uitest::Start();
    auto W = Play(SampleWmf(480)); // a third of an inch: 32 pixels
    ASSERT_TRUE(W);
    EXPECT_EQ(W->Width(), 32);
    EXPECT_EQ(W->Height(), 32);
    EXPECT_EQ(W->Canvas()->Pixels(8, 8), TColor(0x0000FF)) << "the red rectangle";
    EXPECT_EQ(W->Canvas()->Pixels(24, 8), TColor(0xFFFFFF)) << "outside it";
    EXPECT_EQ(W->Canvas()->Pixels(16, 30), TColor(0xFF0000)) << "the blue line near the bottom";

    auto E = Play(SampleEmf());
    ASSERT_TRUE(E);
    EXPECT_EQ(E->Width(), 20);
    EXPECT_EQ(E->Canvas()->Pixels(3, 3), TColor(0x00FF00));
    EXPECT_EQ(E->Canvas()->Pixels(17, 17), TColor(0xFFFFFF));

    // Through a picture named by markup.
    THTMLPicture P;
    TMemoryStream S;
    const Bytes Wb = SampleWmf(480);
    S.WriteBuffer(Wb.data(), Integer(Wb.size()));
    S.Seek(0, soBeginning);
    P.LoadFromStream(&S);
    EXPECT_FALSE(P.Empty());
    EXPECT_EQ(P.Width(), 32);
}

TEST(WinMetafile, HostileBytesStayInsideAndFailQuietly)
{
    uitest::Start();
    const Bytes Good = SampleWmf(480);
    // Every truncation plays what is whole, or nothing.
    for (std::size_t N = 0; N < Good.size(); ++N) {
        HBITMAP H = PlayWinMetafile(Good.data(), N);
        if (H)
            DeleteObject(H);
    }
    const Bytes GoodEmf = SampleEmf();
    for (std::size_t N = 0; N < GoodEmf.size(); ++N) {
        HBITMAP H = PlayWinMetafile(GoodEmf.data(), N);
        if (H)
            DeleteObject(H);
    }
    // A huge size is refused instead of allocated.
    Bytes Wide = SampleWmf(480);
    Wide[14] = 1; // one unit an inch: 46080 pixels a side
    Wide[15] = 0;
    EXPECT_FALSE(Play(Wide));
    Bytes Huge = SampleEmf();
    Huge[16] = 0xFF;
    Huge[17] = 0xFF;
    Huge[18] = 0xFF;
    EXPECT_FALSE(Play(Huge));
    // A polygon claiming more points than its record holds is skipped.
    Bytes Lying = SampleEmf();
    Lying[88 + 3 * 0 + 16 + 12 + 8 + 16] = 0xFF; // the POLYGON16 count
    auto L = Play(Lying);
    ASSERT_TRUE(L);
    EXPECT_EQ(L->Canvas()->Pixels(3, 3), TColor(0xFFFFFF));
    // A record length past the end stops the picture.
    Bytes Long = SampleWmf(480);
    Long[22 + 18] = 0xFF;
    Long[22 + 19] = 0xFF;
    auto G = Play(Long);
    ASSERT_TRUE(G);
    EXPECT_EQ(G->Canvas()->Pixels(8, 8), TColor(0xFFFFFF));
}

// A placeable WMF of Side x Side pixels (96 units an inch); Records adds the drawing.
template <class TRecords> Bytes FrameWmf(int Side, const TRecords& Records)
{
    Bytes B;
    Put32(B, 0x9AC6CDD7);
    Put16(B, 0);
    for (int V : {0, 0, Side, Side, 96})
        Put16(B, V);
    Put32(B, 0);
    Put16(B, 0);
    Put16(B, 1);
    Put16(B, 9);
    Put16(B, 0x0300);
    Put32(B, 0);
    Put16(B, 1);
    Put32(B, 0);
    Put16(B, 0);
    Wmf(B, 0x020B, {0, 0});
    Wmf(B, 0x020C, {Side, Side});
    Wmf(B, 0x02FA, {0, 1, 0, 0, 0}); // a solid pen of one pixel
    Wmf(B, 0x012D, {0});
    Records(B);
    Wmf(B, 0x0000, {});
    return B;
}

// Pricing stops once the part's budget is spent: a small cell of a drawing of many long
// polylines is refused after the few of them the budget affords (each priced at a unit a point
// and more), however many follow.
TEST(WinMetafile, PricingStopsOnceTheBudgetIsSpent)
{
    uitest::Start();
    const std::int64_t Affordable = WinMetafileBudget(16, 16).Work / 20000;
    for (int Polylines : {40, 400}) {
        SCOPED_TRACE(Polylines);
        const Bytes File = FrameWmf(2048, [Polylines](Bytes& B) {
            std::vector<int> Points{20000};
            for (int I = 0; I < 20000; ++I) {
                Points.push_back(I % 2048);
                Points.push_back(I / 2048 * 64 % 2048);
            }
            for (int I = 0; I < Polylines; ++I)
                Wmf(B, 0x0325, Points);
        });
        EXPECT_THROW(PlayWinMetafilePart(File.data(), File.size(), 16, 16, RECT{0, 0, 16, 16}),
                     EInvalidGraphic);
        EXPECT_LE(WinMetafileRecordsPriced(), Affordable + 5);
    }
    // A picture within its budget is priced whole.
    const Bytes Fits = SampleWmf(480);
    HBITMAP Played = PlayWinMetafile(Fits.data(), Fits.size());
    ASSERT_NE(Played, nullptr);
    DeleteObject(Played);
    EXPECT_EQ(WinMetafileRecordsPriced(), 12);
}

// A drawing of lines, rectangles and ellipses across a 100-pixel frame.
Bytes Shapes()
{
    return FrameWmf(100, [](Bytes& B) {
        for (int I = 0; I < 12; ++I) {
            Wmf(B, 0x0214, {I * 3, 0});                             // moveto y, x
            Wmf(B, 0x0213, {100 - I * 5, 100 - I * 7});             // lineto y, x
            Wmf(B, 0x041B, {20 + I * 6, 30 + I * 5, I * 4, I * 3}); // rectangle b, r, t, l
            Wmf(B, 0x0418, {90 - I, 95 - I * 2, 5 + I * 2, 7 + I}); // ellipse b, r, t, l
        }
    });
}

// The pixels of a bitmap, row by row.
std::vector<COLORREF> PixelsOf(HBITMAP Bitmap, int W, int H)
{
    HDC Dc = CreateCompatibleDC(nullptr);
    HGDIOBJ Old = SelectObject(Dc, Bitmap);
    std::vector<COLORREF> Pixels;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Pixels.push_back(GetPixel(Dc, X, Y));
    SelectObject(Dc, Old);
    DeleteDC(Dc);
    return Pixels;
}

// A thin polyline is drawn as a line, its pixels painted as it steps on them: the region work of a
// zigzag of long strokes does not grow with the pixels it paints, in a whole picture or a part
// (of as many strokes as the part's budget affords).
TEST(WinMetafile, ThinPolylinesAreDrawnAsLines)
{
    uitest::Start();
    constexpr int Side = 512, Vertices = 40;
    const Bytes File = FrameWmf(Side, [](Bytes& B) {
        std::vector<int> Points{Vertices};
        for (int I = 0; I < Vertices; ++I) {
            Points.push_back(I * (Side - 1) / (Vertices - 1));
            Points.push_back(I % 2 ? Side - 1 : 0);
        }
        Wmf(B, 0x0325, Points);
    });
    for (const RECT Part : {RECT{0, 0, Side, Side}, RECT{100, 50, 300, 400}}) {
        SCOPED_TRACE(Part.Left);
        const std::int64_t Before = gdi::Region::Work();
        HBITMAP Bits = PlayWinMetafilePart(File.data(), File.size(), Side, Side, Part);
        const std::int64_t Work = gdi::Region::Work() - Before;
        ASSERT_NE(Bits, nullptr);
        const int W = Part.Right - Part.Left, H = Part.Bottom - Part.Top;
        const std::vector<COLORREF> Pixels = PixelsOf(Bits, W, H);
        DeleteObject(Bits);
        // Each stroke crosses every row of the part: some 2 x 50 strokes' pixels in each row.
        const auto Inked = std::count(Pixels.begin(), Pixels.end(), RGB(0, 0, 0));
        EXPECT_GT(Inked, std::int64_t(H) * Vertices * W / Side / 2);
        EXPECT_LT(Work, 1000) << "a region of the line's pixels";
    }
}

// A part of the picture stretched to W x H is exactly those pixels of the whole picture
// stretched so, at sizes that map the frame's units to fractions of pixels: a cell painted a
// part at a time shows no seam.
TEST(WinMetafile, APartIsThatPartOfTheWhole)
{
    uitest::Start();
    const Bytes File = Shapes();
    for (int W : {100, 137, 333})
        for (int H : {100, 151, 301}) {
            HBITMAP Whole = PlayWinMetafilePart(File.data(), File.size(), W, H, RECT{0, 0, W, H});
            ASSERT_NE(Whole, nullptr);
            const std::vector<COLORREF> WholePixels = PixelsOf(Whole, W, H);
            DeleteObject(Whole);
            for (int PL : {1, W / 3, W / 2 + 1})
                for (int PT : {1, H / 4 + 1, H / 2}) {
                    SCOPED_TRACE(testing::Message() << W << "x" << H << " part at " << PL << "," << PT);
                    const RECT Part{PL, PT, std::min(W, PL + 40), std::min(H, PT + 40)};
                    HBITMAP Bits = PlayWinMetafilePart(File.data(), File.size(), W, H, Part);
                    ASSERT_NE(Bits, nullptr);
                    const int PW = Part.Right - Part.Left, PH = Part.Bottom - Part.Top;
                    const std::vector<COLORREF> PartPixels = PixelsOf(Bits, PW, PH);
                    DeleteObject(Bits);
                    int Differ = 0;
                    for (int Y = 0; Y < PH; ++Y)
                        for (int X = 0; X < PW; ++X)
                            Differ += PartPixels[std::size_t(Y * PW + X)] !=
                                      WholePixels[std::size_t((Part.Top + Y) * W + Part.Left + X)];
                    EXPECT_EQ(Differ, 0);
                }
        }
}

// The same through a grid cell: painted whole, and painted in two halves (its canvas clipped
// to each, as a window repaints what was uncovered).
TEST(WinMetafile, ACellPaintedInTwoHalvesShowsTheWholePicture)
{
    uitest::Start();
    const Bytes File = Shapes();
    const int W = 333, H = 151;
    THTMLPicture Picture;
    TMemoryStream S;
    S.WriteBuffer(File.data(), Integer(File.size()));
    S.Seek(0, soBeginning);
    Picture.LoadFromStream(&S);
    Picture.SetStretch(true);
    TBitmap Whole, Halves;
    Whole.SetSize(W, H);
    Halves.SetSize(W, H);
    Picture.Draw(Whole.Canvas(), TRect{0, 0, W, H});
    for (int Half = 0; Half < 2; ++Half) {
        HDC Dc = Halves.Canvas()->Handle();
        const int Saved = SaveDC(Dc);
        IntersectClipRect(Dc, 0, Half ? H / 2 : 0, W, Half ? H : H / 2);
        Picture.Draw(Halves.Canvas(), TRect{0, 0, W, H});
        RestoreDC(Dc, Saved);
    }
    int Differ = 0;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            Differ += Whole.Canvas()->Pixels(X, Y) != Halves.Canvas()->Pixels(X, Y);
    EXPECT_EQ(Differ, 0);
}

} // namespace
