/*
 * Tests for the popup form and drop-down button of TDadOrorUdur. The fixture gives the popup a
 * fixed height of 100 and hides its header and footer, so the popup holds only its centre control.
 * Drop opens it after moving the test clock on, and each test reads back positions, hit codes or
 * painted pixels. Closing from outside restores the last text only when FCancelOnDeactivate is
 * set.
 */
#include "dropdowns/DropDownForm.h"

#include "dropdowns/DadOrorUdur.h"

#include "dropdowns/tests/FormFixture.h"
#include "platform/forms/ExtCtrlsPanels.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

using uitest::PumpUntilIdle;

namespace {

class DropDownFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = droptest::StartForm(400, 300);
        Edit = droptest::Place<TDadOrorUdur>(Form, 20, 20, 200, 21);
        // A known height, with no header or footer, leaves nothing but the border between the
        // popup's edge and its centre control.
        Edit->SetDropDownHeight(100);
        Edit->DropDownHeader()->SetVisible(false);
        Edit->DropDownFooter()->SetVisible(false);
        Form->Show();
        Edit->SetFocus();
        PumpUntilIdle();
    }
    void TearDown() override { droptest::FreeForms(); }
    void Drop()
    {
        // The clock moves on before every opening, because several tests reopen the popup just
        // after closing it.
        uitest::AdvanceTime(300);
        Edit->ShowDropDown();
        PumpUntilIdle();
    }

    TForm* Form = nullptr;
    TDadOrorUdur* Edit = nullptr;
};

TEST_F(DropDownFormTest, ClosingFromOutsideCancelsOnlyWhenAsked)
{
    Edit->SetText("accepted");
    for (bool Cancel : {true, false}) {
        SCOPED_TRACE(Cancel);
        Edit->DropDownForm()->FCancelOnDeactivate = Cancel;
        Drop();
        uitest::PressKey(VK_END);
        uitest::TypeText("+");
        // A press at this screen point, outside every window of the program, deactivates the
        // popup.
        uitest::ClickAt(POINT{900, 700});
        EXPECT_FALSE(Edit->DroppedDown());
        // With the flag set, the typed "+" is dropped and "accepted" comes back. Without it,
        // "accepted+" stays.
        EXPECT_EQ(Edit->Text(), Cancel ? "accepted" : "accepted+");
    }
}

TEST_F(DropDownFormTest, BorderWidthInsetsTheCentreControl)
{
    auto* Centre = New<TPanel>(Edit);
    Centre->SetBounds(0, 0, 150, 80);
    Edit->SetControl(Centre);
    for (int Width : {0, 3}) {
        SCOPED_TRACE(Width);
        Edit->SetDropDownBorderWidth(Width);
        Drop();
        EXPECT_EQ(Centre->Left(), Width);
        EXPECT_EQ(Centre->Top(), Width);
        // With a border width of 3, the control sits at (3, 3) and is 6 pixels narrower than the
        // popup's client area.
        EXPECT_EQ(Centre->Width(), Edit->DropDownForm()->ClientWidth() - 2 * Width);
        Edit->HideDropDown(false);
    }
}

TEST_F(DropDownFormTest, EndColourAloneLeavesTheBackgroundUnfilled)
{
    Edit->SetDropDownBorderWidth(0);
    Edit->SetDropDownColor(0x0000FF);
    Edit->SetDropDownColorTo(0x00FF00);
    Drop();
    HWND P = Edit->DropDownForm()->Handle();
    EXPECT_EQ(uitest::PixelAt(P, 0, 50), 0x0000FFu); // left to right
    EXPECT_NE(uitest::PixelAt(P, 190, 50), 0x0000FFu);
    Edit->HideDropDown(false);
    Edit->SetDropDownColor(clNone);
    // With the start colour "none", the end colour alone paints neither end.
    Drop();
    EXPECT_NE(uitest::PixelAt(P, 0, 50), 0x0000FFu);
    EXPECT_NE(uitest::PixelAt(P, 190, 50), 0x00FF00u);
}

TEST_F(DropDownFormTest, HitTestAndButtonWidth)
{
    TDropDownForm* P = Edit->DropDownForm();
    P->SetBounds(300, 300, 100, 80);
    // Adds the popup's origin (300, 300) to turn client offsets into the screen coordinates that
    // WM_NCHITTEST takes.
    auto Hit = [&](int X, int Y) { return P->Perform(WM_NCHITTEST, 0, MAKELPARAM(300 + X, 300 + Y)); };
    // The point (91, 71) is 9 pixels from the right and bottom edges of the 100 x 80 popup. It
    // counts as the sizing corner only once FSizeable is set. At 89, 11 pixels from the right, it
    // does not.
    EXPECT_NE(Hit(91, 71), HTBOTTOMRIGHT);
    P->FSizeable = true;
    EXPECT_EQ(Hit(91, 71), HTBOTTOMRIGHT);
    EXPECT_NE(Hit(89, 71), HTBOTTOMRIGHT);
    // The button keeps its forced width whatever width it is given; the height follows.
    TDropDownEditButton* B = Edit->DropDownButton();
    B->SetBounds(0, 0, 40, 12);
    EXPECT_EQ(B->Width(), 17);
    EXPECT_EQ(B->Height(), 12);
    Edit->SetButtonWidth(20);
    EXPECT_EQ(B->Width(), 20);
    EXPECT_EQ(B->Button()->Width(), 20);
}

TEST_F(DropDownFormTest, TheButtonIsPaintedWithItsArrow)
{
    TDropDownEditButton* B = Edit->DropDownButton();
    PumpUntilIdle();
    int Dark = 0;
    for (int Y = 0; Y < B->Height(); ++Y)
        for (int X = 0; X < B->Width(); ++X)
            Dark += uitest::PixelAt(B->Handle(), X, Y) == 0x000000u;
    // The arrow's rows narrow by two each, giving 16 black pixels in all.
    EXPECT_EQ(Dark, 7 + 5 + 3 + 1); // the 7 x 4 arrow
    // The unthemed drop-down look's highlight lines.
    EXPECT_EQ(uitest::PixelAt(B->Handle(), 5, 1), 0xFFFFFFu);
}

} // namespace
