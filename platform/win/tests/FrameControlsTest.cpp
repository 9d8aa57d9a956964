/*
 * Tests the edge, frame-control and gradient drawing routines by drawing onto a Canvas and reading
 * pixels back against the system colours. Most canvases start filled with RGB(1, 2, 3), so any
 * pixel still holding that colour was left untouched. Each test builds its own canvases and checks
 * fixed pixel positions, ink counts or adjusted rectangles.
 */
#include "Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace {

TEST(FrameControls, EdgesUseTheThreeDimensionalColours)
{
    const COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    struct Case {
        UINT edge;
        COLORREF topLeftOuter, bottomRightOuter, topLeftInner, bottomRightInner;
    };
    // Each row gives the colours of the outer ring (top-left side, bottom-right side) and then of
    // the inner ring for one edge style.
    const Case cases[] = {{EDGE_RAISED, light, dark, hi, shadow},
                          {EDGE_SUNKEN, shadow, hi, dark, light},
                          {EDGE_ETCHED, shadow, hi, hi, shadow}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.edge);
        Canvas c(8, 7, RGB(1, 2, 3));
        // The rectangle is smaller than the 8 × 7 canvas, so pixel (6, 5) lies outside it and must
        // keep the fill colour.
        RECT r{0, 0, 6, 5};
        ASSERT_TRUE(DrawEdge(c.Dc, &r, k.edge, BF_RECT | BF_MIDDLE | BF_ADJUST));
        // BF_ADJUST shrinks the rectangle by both rings, one pixel each per side: {0, 0, 6, 5}
        // becomes {2, 2, 4, 3}.
        EXPECT_EQ(r, (RECT{2, 2, 4, 3}));
        EXPECT_EQ(c.At(0, 0), k.topLeftOuter);
        EXPECT_EQ(c.At(0, 3), k.topLeftOuter);
        EXPECT_EQ(c.At(5, 0), k.bottomRightOuter); // corners go to the bottom and right sides
        EXPECT_EQ(c.At(0, 4), k.bottomRightOuter);
        // (1, 1) is the top-left corner of the inner ring, and (4, 2) lies on its right side at x
        // = 6 − 2.
        EXPECT_EQ(c.At(1, 1), k.topLeftInner);
        EXPECT_EQ(c.At(4, 2), k.bottomRightInner);
        // BF_MIDDLE fills what is left inside the rings with the button face colour.
        EXPECT_EQ(c.At(2, 2), GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(c.At(6, 5), RGB(1, 2, 3));
    }
    Canvas c(6, 6, RGB(1, 2, 3));
    RECT r{0, 0, 6, 6};
    // Only the outer ring is drawn, and only on the top and left, so the top row takes the shadow
    // colour.
    DrawEdge(c.Dc, &r, BDR_SUNKENOUTER, BF_TOP | BF_LEFT | BF_FLAT);
    EXPECT_EQ(c.At(3, 0), shadow);
    EXPECT_EQ(c.At(5, 3), RGB(1, 2, 3)); // no right side asked for
}

// A check box drawn where one unit is several device pixels (a printer page in screen pixels):
// the tick keeps its proportions, seven ninths of the box inside the edges, not seven pixels.
TEST(FrameControls, CheckMarksScaleWithTheBox)
{
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    for (int dpi : {96, 300, 600}) {
        SCOPED_TRACE(dpi);
        // The canvas is the box in device pixels plus two spare pixels; at 300 dpi, 13 × 300 / 96
        // = 40 in integer maths, so side = 42.
        const int side = 13 * dpi / 96 + 2;
        Canvas c(side, side, RGB(1, 2, 3));
        // The anisotropic mapping makes 96 logical units span dpi device pixels, so the 13-unit
        // box covers about 13 × dpi / 96 pixels.
        SetMapMode(c.Dc, MM_ANISOTROPIC);
        SetWindowExtEx(c.Dc, 96, 96, nullptr);
        SetViewportExtEx(c.Dc, dpi, dpi, nullptr);
        RECT box{0, 0, 13, 13};
        DrawFrameControl(c.Dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
        // The bounds start inverted so the first ink pixel sets them; if nothing is inked, right
        // stays below left and the assertion after the scan fails.
        int left = side, right = -1, top = side, bottom = -1, ink = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (c.At(x, y) == text) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    ++ink;
                }
        // At 300 dpi, inner = 40.625 − 4 = 36.625, so the tick must span at least 36.625 × 7 / 9 −
        // 1 ≈ 27.5 pixels each way.
        const double inner = (13.0 * dpi / 96) - 4; // less the two-pixel sunken edge
        ASSERT_GE(right, left);
        EXPECT_GE(right - left + 1, inner * 7 / 9 - 1);
        EXPECT_GE(bottom - top + 1, inner * 7 / 9 - 1);
        // At 300 dpi the ink count must lie between about 268 and 670 pixels, a fifth and a half
        // of the inner area.
        EXPECT_GE(ink, inner * inner / 5) << "a tick, not a speck";
        EXPECT_LE(ink, inner * inner / 2);
    }
}

TEST(FrameControls, FrameControlsDrawCheckBoxesRadiosAndArrows)
{
    const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_BTNTEXT);
    Canvas c(13, 13, RGB(1, 2, 3));
    RECT box{0, 0, 13, 13};
    DrawFrameControl(c.Dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK);
    EXPECT_EQ(c.At(6, 6), window);
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
    // {2, 2, 11, 11} is the 9 × 9 interior inside the two-pixel edge, 81 pixels, all
    // window-coloured when unchecked.
    EXPECT_EQ(c.CountNot(window, {2, 2, 11, 11}), 0);
    DrawFrameControl(c.Dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    int tick = c.CountNot(window, {2, 2, 11, 11});
    EXPECT_EQ(tick, 21); // a seven-column tick, three pixels thick
    // Every non-window pixel of the tick is text-coloured, so 81 − 21 = 60 interior pixels are not
    // text.
    EXPECT_EQ(c.CountNot(text, {2, 2, 11, 11}), 81 - 21);
    // Inactive: the tick turns gray and the interior takes the button face colour instead of the
    // window colour.
    DrawFrameControl(c.Dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE);
    EXPECT_EQ(c.At(6, 6), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(c.At(3, 9), GetSysColor(COLOR_BTNFACE));

    // The canvas is refilled so corners the round radio does not cover show the fill colour.
    c.Fill(RGB(1, 2, 3));
    DrawFrameControl(c.Dc, &box, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    EXPECT_EQ(c.At(6, 6), text);
    EXPECT_EQ(c.At(0, 0), RGB(1, 2, 3)); // round: the corners stay
    EXPECT_EQ(c.At(3, 6), window);

    Canvas arrow(17, 17, RGB(1, 2, 3));
    RECT button{0, 0, 17, 17};
    DrawFrameControl(arrow.Dc, &button, DFC_SCROLL, DFCS_SCROLLDOWN);
    // A downward triangle: wide rows above narrow ones.
    int widest = 0, first = -1, last = -1;
    for (int y = 0; y < 17; ++y) {
        // The number of text-coloured pixels in row y is 17 minus those that are not text.
        int n = 17 - arrow.CountNot(text, {0, y, 17, y + 1});
        if (n > 0) {
            if (first < 0)
                first = y;
            last = y;
            widest = std::max(widest, n);
        }
    }
    ASSERT_GE(first, 0);
    // The first inked row is the widest and the last is a single pixel, the tip of a downward
    // triangle.
    EXPECT_EQ(17 - arrow.CountNot(text, {0, first, 17, first + 1}), widest);
    EXPECT_EQ(17 - arrow.CountNot(text, {0, last, 17, last + 1}), 1);
    EXPECT_EQ(arrow.At(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(arrow.At(3, 3), GetSysColor(COLOR_BTNFACE));
    RECT adjust{0, 0, 13, 13};
    // DFCS_ADJUSTRECT shrinks the rectangle by the two-pixel edge: {0, 0, 13, 13} becomes {2, 2,
    // 11, 11}.
    DrawFrameControl(c.Dc, &adjust, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    EXPECT_EQ(adjust, (RECT{2, 2, 11, 11}));
}

TEST(FrameControls, GradientsRunBetweenTheVertexColours)
{
    Canvas c(100, 20);
    // TRIVERTEX channels are 16-bit, so 0xFF00 is full intensity: red at the top-left, blue at
    // (100, 20).
    TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {100, 20, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT g{0, 1};
    ASSERT_TRUE(GradientFill(c.Dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(c.At(0, 5), RGB(255, 0, 0));
    // Halfway along, x = 50, red and blue should each be near 255 / 2 ≈ 127.
    COLORREF mid = c.At(50, 5);
    EXPECT_NEAR(GetRValue(mid), 127, 2);
    EXPECT_NEAR(GetBValue(mid), 127, 2);
    EXPECT_GE(GetBValue(c.At(99, 5)), 250);
    ASSERT_TRUE(GradientFill(c.Dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(c.At(70, 0), RGB(255, 0, 0));
    EXPECT_GE(GetBValue(c.At(70, 19)), 240);
    // Index 7 is past the two vertices given, so the fill is refused.
    GRADIENT_RECT bad{0, 7};
    EXPECT_FALSE(GradientFill(c.Dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));

    Canvas t(40, 40);
    // Red at the top-left, green at the top-right, blue at the bottom-left; the opposite corner
    // (39, 39) lies outside the triangle.
    TRIVERTEX tv[3] = {{0, 0, 0xFF00, 0, 0, 0}, {39, 0, 0, 0xFF00, 0, 0}, {0, 39, 0, 0, 0xFF00, 0}};
    GRADIENT_TRIANGLE tri{0, 1, 2};
    ASSERT_TRUE(GradientFill(t.Dc, tv, 3, &tri, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_EQ(t.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(t.At(39, 39), RGB(255, 255, 255)); // outside the triangle
    // (36, 1) is close to the green vertex, so green dominates there.
    COLORREF near = t.At(36, 1);
    EXPECT_GT(GetGValue(near), 200);
}

} // namespace
