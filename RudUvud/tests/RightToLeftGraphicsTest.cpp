// Check boxes and pictures in right-to-left display: on a canvas laid out right to left they are
// drawn unmirrored at the mirrored place; in the floating footer, which hands its cells over
// mirrored, they stay inside their cell.

#include "RudUvud/tests/GraphicTestSupport.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "platform/win/Colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class RightToLeftGraphics : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 12);
        G->SetBounds(0, 0, 500, 300);
        G->SetDefaultColWidth(90);
        uitest::PumpUntilIdle();
        // A checked Borland-style box draws its mark in the look's colour.
        G->ControlLook()->ControlStyle = RudUvudLook::csBorland;
        G->ControlLook()->Color = clRed;
        G->ControlLook()->CheckAlwaysActive = true;
        G->AddCheckBox(2, 4, true, false);
    }
    void TearDown() override { Form->Free(); }
    // The leftmost and rightmost column holding a red pixel, (-1, -1) when none does.
    template <class PixelFn> static std::pair<Integer, Integer> RedSpan(Integer W, Integer H, PixelFn Px)
    {
        Integer Lo = -1, Hi = -1;
        for (Integer Y = 0; Y < H; ++Y)
            for (Integer X = 0; X < W; ++X)
                if (Px(X, Y) == RGB(255, 0, 0)) {
                    Lo = Lo < 0 ? X : std::min(Lo, X);
                    Hi = std::max(Hi, X);
                }
        return {Lo, Hi};
    }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

TEST_F(RightToLeftGraphics, RightToLeftCanvasDrawsBoxesAndPicturesAtTheMirroredPlace)
{
    const Integer W = G->ClientWidth();
    const TRect Cell{10, 5, 110, 30};
    struct Case {
        TBiDiMode Mode;
        DWORD Layout;
        Integer Left, Right; // where the mark must lie
    };
    // A red picture in the next cell, drawn at the cell's left.
    const std::unique_ptr<TPicture> Red(graphictest::SolidPicture(12, 12, clRed));
    G->AddPicture(3, 4, Red.get(), false, noStretch, 0, haLeft, vaTop);
    for (const Integer Column : {2, 3})
        for (const Case& K :
             {Case{bdLeftToRight, 0, Cell.Left, Cell.Right}, Case{bdRightToLeft, 0, Cell.Left, Cell.Right},
              Case{bdRightToLeft, LAYOUT_RTL, W - Cell.Right, W - Cell.Left}}) {
            SCOPED_TRACE(Column * 100 + int(K.Mode) * 10 + int(K.Layout));
            G->SetBiDiMode(K.Mode);
            TBitmap Bmp;
            Bmp.SetWidth(W);
            Bmp.SetHeight(40);
            Bmp.Canvas()->Brush()->SetColor(clWhite);
            Bmp.Canvas()->FillRect(TRect{0, 0, W, 40});
            const HDC DC = Bmp.Canvas()->Handle();
            ::SetLayout(DC, K.Layout);
            G->DrawGridCell(Bmp.Canvas(), Column, 4, Cell, TGridDrawState{});
            EXPECT_EQ(::GetLayout(DC), K.Layout) << "the canvas keeps its orientation";
            const auto Span =
                RedSpan(W, 40, [&](Integer X, Integer Y) { return ColorToRGB(Bmp.Canvas()->Pixels(X, Y)); });
            ASSERT_GE(Span.first, 0) << "the mark is drawn";
            EXPECT_GE(Span.first, K.Left);
            EXPECT_LT(Span.second, K.Right);
        }
}

TEST_F(RightToLeftGraphics, FooterPreviewKeepsTheBoxInItsMirroredCell)
{
    G->FocusCell(2, 4);
    TFloatingFooter* FF = G->FloatingFooter();
    TFooterPanel* P = G->FooterPanel();
    FF->SetFooterStyle(fsColumnPreview);
    FF->SetColumn(2);
    FF->SetVisible(true);
    G->SetBiDiMode(bdRightToLeft);
    // Where the footer puts the cell: the rectangle it hands over, mirrored.
    TRect Given{};
    G->OnFooterPaint = [&](TObject*, Integer, TCanvas*, TRect R) { Given = R; };
    P->Invalidate();
    uitest::PumpUntilIdle();
    ASSERT_GT(Given.Left, Given.Right);
    G->OnFooterPaint = nullptr;
    G->Invalidate();
    P->Invalidate();
    uitest::PumpUntilIdle();
    const auto Span = RedSpan(P->ClientWidth(), P->ClientHeight(),
                              [&](Integer X, Integer Y) { return uitest::PixelAt(P->Handle(), X, Y); });
    ASSERT_GE(Span.first, 0) << "the mark is drawn";
    EXPECT_GE(Span.first, Given.Right);
    EXPECT_LT(Span.second, Given.Left);
}

} // namespace
