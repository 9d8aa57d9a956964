// The list-view look draws its fixed cells as header items of the theme: normal, hot under the
// pointer and pressed; without a theme as raised faces in a white frame; a flat grid not at all.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/win/Colors.h"
#include "platform/win/UxTheme.h"

#include <gtest/gtest.h>

namespace {

// The built-in theme's header faces.
constexpr COLORREF Normal = RGB(255, 255, 255), Hot = RGB(229, 241, 251), Pressed = RGB(204, 228, 247);

class ListViewHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 4, 6);
        G->SetBounds(0, 0, 500, 200);
        G->SetDefaultColWidth(100);
        G->SetDefaultRowHeight(24);
        G->SetFixedColor(clYellow);
        G->SetColor(clAqua);
        G->SetLook(glListView);
        SetBuiltInThemeActive(true);
        Repaint();
    }
    void TearDown() override
    {
        SetBuiltInThemeActive(false);
        Form->Free();
    }
    void Repaint()
    {
        G->Invalidate();
        uitest::PumpUntilIdle();
    }
    // The middle of a cell (the cells hold no text).
    COLORREF Mid(Integer C, Integer R)
    {
        const TRect Rc = G->CellRect(C, R);
        return uitest::PixelAt(G->Handle(), (Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2);
    }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

TEST_F(ListViewHeader, HeaderItemsFollowThePointer)
{
    EXPECT_EQ(Mid(2, 0), Normal);
    EXPECT_EQ(Mid(0, 3), Normal) << "the fixed column too";
    EXPECT_EQ(Mid(2, 3), ColorToRGB(clAqua)) << "data cells are not headers";
    const TRect Rc = G->CellRect(2, 0);
    uitest::MoveMouse(G->Handle(), Rc.Left + 10, Rc.Top + 5);
    uitest::PumpUntilIdle();
    EXPECT_EQ(Mid(2, 0), Hot);
    EXPECT_EQ(Mid(3, 0), Normal);
    // Held down (fixed cells drawn as buttons) the item shows pressed, and comes up again.
    G->SetFixedAsButtons(true);
    uitest::MouseDown(G->Handle(), Rc.Left + 10, Rc.Top + 5);
    uitest::PumpUntilIdle();
    EXPECT_EQ(Mid(2, 0), Pressed);
    uitest::MouseUp(G->Handle(), Rc.Left + 10, Rc.Top + 5);
    uitest::PumpUntilIdle();
    EXPECT_EQ(Mid(2, 0), Hot);
    // Leaving the grid leaves no item lit.
    G->Perform(CM_MOUSELEAVE, 0, 0);
    uitest::PumpUntilIdle();
    EXPECT_EQ(Mid(2, 0), Normal);
}

TEST_F(ListViewHeader, WithoutThemeRaisedFacesAndFlatGridsNone)
{
    SetBuiltInThemeActive(false);
    Repaint();
    const TRect Rc = G->CellRect(2, 0);
    const Integer MidY = (Rc.Top + Rc.Bottom) / 2;
    EXPECT_EQ(Mid(2, 0), ColorToRGB(clBtnFace));
    EXPECT_EQ(uitest::PixelAt(G->Handle(), Rc.Left, MidY), RGB(255, 255, 255)) << "white frame";
    // A flat grid draws no header items, with or without a theme.
    G->SetFlat(true);
    Repaint();
    const COLORREF Flat = Mid(2, 0);
    EXPECT_NE(Flat, Normal);
    EXPECT_NE(Flat, ColorToRGB(clBtnFace));
    SetBuiltInThemeActive(true);
    Repaint();
    EXPECT_EQ(Mid(2, 0), Flat);
}

} // namespace
