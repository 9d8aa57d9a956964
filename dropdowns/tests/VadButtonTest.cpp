/*
 * Tests TVadButton placed on the popup of a TDadOrorUdur: which modal results close the popup and
 * whether as cancelled, Enter and drag-out behaviour, grouped buttons, auto-sizing and hot
 * painting, plus the bounds checks of TDbgList. SetUp builds a shown, focused form whose edit
 * records each close in DropUps. Drop opens the popup; PopupButton then puts a button on it that
 * is linked back to the edit. PopupButton needs the popup form, so each test calls Drop before it.
 */
#include "dropdowns/VadButton.h"

#include "dropdowns/DadOrorUdur.h"

#include "dropdowns/tests/FormFixture.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

using uitest::PumpUntilIdle;

namespace {

class VadButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = droptest::StartForm(400, 300);
        Edit = droptest::Place<TDadOrorUdur>(Form, 20, 20, 200, 21);
        Edit->SetDropDownHeight(120);
        Edit->SetDropDownWidth(200);
        // Each close appends its Cancelled flag, so a vector holding one entry proves exactly one
        // close happened.
        Edit->OnDropUp = [this](TObject*, bool Cancelled) { DropUps.push_back(Cancelled); };
        Form->Show();
        Edit->SetFocus();
        PumpUntilIdle();
    }
    void TearDown() override { droptest::FreeForms(); }

    // A button on the open popup, closing it through the dropdown.
    TVadButton* PopupButton(TModalResult Result, Integer X = 10)
    {
        // The button is owned by and parented to the popup form, so it exists only while that form
        // does.
        auto* B = New<TVadButton>(Edit->DropDownForm());
        B->SetParent(Edit->DropDownForm());
        B->SetBounds(X, 50, 60, 22); // between the header and the footer
        B->SetAppearance(Edit->ButtonAppearance());
        // This link to the edit is what lets a button with a modal result close the popup through
        // the dropdown.
        B->SetDadOrorUdur(Edit);
        B->SetModalResult(Result);
        B->OnClick = [this](TObject*) { ++Clicks; };
        return B;
    }
    void Drop()
    {
        // The loop in ModalResultsCloseThePopup reopens the popup right after the last case closed
        // it, so the virtual clock is moved on before every opening.
        uitest::AdvanceTime(300);
        Edit->ShowDropDown();
        PumpUntilIdle();
    }

    TForm* Form = nullptr;
    TDadOrorUdur* Edit = nullptr;
    std::vector<bool> DropUps;
    int Clicks = 0;
};

TEST_F(VadButtonTest, ModalResultsCloseThePopup)
{
    struct Case {
        TModalResult Result;
        bool Closes;
        bool Cancelled;
    };
    // mrOk and mrYes close accepted, mrCancel and mrNo close cancelled, and mrRetry and mrNone
    // leave the popup open.
    const Case Cases[] = {{mrOk, true, false},  {mrCancel, true, true},  {mrNo, true, true},
                          {mrYes, true, false}, {mrRetry, false, false}, {mrNone, false, false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Result);
        Drop();
        ASSERT_TRUE(Edit->DroppedDown());
        TVadButton* B = PopupButton(C.Result);
        PumpUntilIdle();
        // Resetting after the pump means only the click below is counted, not anything caused by
        // creating the button.
        DropUps.clear();
        Clicks = 0;
        // The point (20, 10) lies inside the 60 by 22 button.
        uitest::Click(B->Handle(), 20, 10);
        EXPECT_EQ(Clicks, 1); // the button's event comes after the closing
        EXPECT_EQ(Edit->DroppedDown(), !C.Closes);
        if (C.Closes)
            EXPECT_EQ(DropUps, std::vector<bool>{C.Cancelled});
        // The popup form takes the button's modal result in every case, including those that leave
        // it open.
        EXPECT_EQ(Edit->DropDownForm()->ModalResult(), C.Result);
        // Any popup still open is closed so that the next case's Drop starts from a closed state.
        if (Edit->DroppedDown())
            Edit->HideDropDown(false);
        B->Free();
        PumpUntilIdle();
    }
}

TEST_F(VadButtonTest, EnterClicksWithoutTheEvent)
{
    Drop();
    TVadButton* B = PopupButton(mrOk);
    PumpUntilIdle();
    // Enter closes the popup accepted but does not raise OnClick, so Clicks stays 0.
    SendMessage(B->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    PumpUntilIdle();
    EXPECT_FALSE(Edit->DroppedDown());
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(DropUps, std::vector<bool>{false});
}

TEST_F(VadButtonTest, PressDragOutAndReleaseOutsideDoesNotClick)
{
    Drop();
    TVadButton* B = PopupButton(mrNone);
    PumpUntilIdle();
    uitest::MoveMouse(B->Handle(), 20, 10);
    EXPECT_TRUE(B->MouseInside());
    uitest::MouseDown(B->Handle(), 20, 10);
    EXPECT_EQ(B->State(), absDown);
    // The point (120, 40) is outside the 60 by 22 button, so the pressed state falls back to up.
    // The release there gives no click and leaves the popup open.
    uitest::MoveMouse(B->Handle(), 120, 40);
    EXPECT_FALSE(B->MouseInside());
    EXPECT_EQ(B->State(), absUp);
    uitest::MouseUp(B->Handle(), 120, 40);
    EXPECT_EQ(Clicks, 0);
    EXPECT_TRUE(Edit->DroppedDown());
}

TEST_F(VadButtonTest, GroupedButtonsAreExclusive)
{
    Drop();
    TVadButton* A = PopupButton(mrNone, 10);
    TVadButton* B = PopupButton(mrNone, 80);
    A->SetGroupIndex(1);
    B->SetGroupIndex(1);
    PumpUntilIdle();
    uitest::Click(A->Handle(), 10, 10);
    EXPECT_TRUE(A->Down());
    uitest::Click(B->Handle(), 10, 10);
    EXPECT_TRUE(B->Down());
    EXPECT_FALSE(A->Down());
    // A down button stays down unless the group allows all up.
    uitest::Click(B->Handle(), 10, 10);
    EXPECT_TRUE(B->Down());
    B->SetAllowAllUp(true);
    // AllowAllUp set on B is read back as true on A, so the setting belongs to the group.
    EXPECT_TRUE(A->AllowAllUp()); // handed on to the group
    uitest::Click(B->Handle(), 10, 10);
    EXPECT_FALSE(B->Down());
    // Without a group a plain button never stays down.
    auto* C = PopupButton(mrNone, 150);
    // C has no group index set, so setting Down has no effect.
    C->SetDown(true);
    EXPECT_FALSE(C->Down());
}

TEST_F(VadButtonTest, SizesToItsCaptionAndPaintsHot)
{
    auto* B = New<TVadButton>(Form);
    B->SetParent(Form);
    B->SetAppearance(Edit->ButtonAppearance());
    B->SetCaption("OK");
    // Auto-size adds 8 to the caption's width and 4 to its height. For example, a 15 by 13 text
    // gives a 23 by 17 button.
    B->SetAutoSizeEx();
    TCanvas* C = B->Canvas();
    // The canvas takes the appearance's font so that GetTextSize measures with the same font the
    // button uses.
    C->Font()->Assign(Edit->ButtonAppearance()->Font());
    const TSize Text = DadOrorUdur::GetTextSize(C, "OK");
    EXPECT_EQ(B->Width(), Text.cx + 8);
    EXPECT_EQ(B->Height(), Text.cy + 4);

    B->SetCaption("");
    B->SetBounds(10, 200, 40, 20);
    PumpUntilIdle();
    // Normal: no colour of its own, the form shows through.
    EXPECT_EQ(uitest::PixelAt(B->Handle(), 20, 10), uitest::PixelAt(Form->Handle(), 5, 195));
    uitest::MoveMouse(B->Handle(), 20, 10);
    PumpUntilIdle();
    EXPECT_EQ(uitest::PixelAt(B->Handle(), 20, 10), Edit->ButtonAppearance()->ColorHot());
    // Column 0 of the button is its border, painted in the hot border colour.
    EXPECT_EQ(uitest::PixelAt(B->Handle(), 0, 10), Edit->ButtonAppearance()->BorderColorHot());
    uitest::MoveMouse(Form->Handle(), 300, 10);
    // The clock is moved on before MouseInside is checked after the pointer has left.
    uitest::AdvanceTime(20);
    EXPECT_FALSE(B->MouseInside());
}

TEST(DbgList, ChecksTheUpperBound)
{
    // With one item, reading or writing index 1 throws, and the read and write messages differ.
    // AssignList replaces the items in the other list's order.
    TDbgList L;
    int A = 1, B = 2;
    L.Add(&A);
    EXPECT_EQ(L.GetItemsEx(0), &A);
    try {
        L.GetItemsEx(1);
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Index out of bounds in list read access");
    }
    try {
        L.SetItemsEx(1, &B);
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Index out of bounds in list write access");
    }
    TList Other;
    Other.Add(&B);
    Other.Add(&A);
    L.AssignList(&Other);
    EXPECT_EQ(L.Count(), 2);
    EXPECT_EQ(L.ItemsEx(0), &B);
}

} // namespace
