// Panels, shapes, images, status bars, track bars, up-downs, tab sets and buttons with glyphs:
// driven as a person would, and a form holding every control saved as PNG to look at.

#include "FormsTestSupport.h"

#include <limits>

#include "platform/forms/Buttons.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrlsPanels.h"
#include "platform/forms/Mask.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Tabs.h"

using uitest::Click;
using uitest::PixelAt;
using uitest::PressKey;
using uitest::PumpUntilIdle;

namespace {

class GalleryTest : public FormsTest {
protected:
    TForm* Form = nullptr;
    void SetUp() override
    {
        FormsTest::SetUp();
        Form = MakeForm("Gallery", 560, 420);
        Form->Show();
        PumpUntilIdle();
    }
};

TEST_F(GalleryTest, PanelInsetsItsChildrenByItsBevelsAndBorder)
{
    auto* P = Add<TPanel>(Form, "Panel", 10, 10, 200, 100);
    P->SetBevelInner(bvLowered);
    P->SetBevelWidth(2);
    P->SetBorderWidth(3);
    auto* Inner = Add<TPanel>(P, "Inner", 0, 0, 10, 10);
    // Aligned to the client, the inner panel fills whatever the outer panel leaves inside its
    // insets, in the panel's own coordinates.
    Inner->SetAlign(alClient);
    // The expected box is inset 7 on every side of the 200 by 100 panel (193 = 200 - 7, 93 = 100 -
    // 7), which the test counts as the border width 3 with a 2-pixel bevel on either side of it.
    EXPECT_EQ(Inner->BoundsRect(), (TRect{7, 7, 193, 93}));
    // A shape fills with its brush.
    auto* S = Add<TShape>(Form, "Shape", 250, 10, 60, 40);
    S->Brush()->SetColor(clRed);
    PumpUntilIdle();
    // Coordinates are in the form's client area: (280, 30) is the middle of the shape's box from
    // (250, 10) to (310, 50), well inside any outline, so it shows the brush colour.
    EXPECT_EQ(PixelAt(Form->Handle(), 280, 30), RGB(255, 0, 0));
    // A paint box paints through OnPaint.
    auto* Box = Add<TPaintBox>(Form, "Box", 320, 10, 40, 40);
    int Paints = 0;
    // The handler counts its calls and fills the box in blue; the box's canvas starts at its own
    // corner, so (0, 0, 40, 40) is the whole box, not a part of the form.
    Box->OnPaint = [&](TObject*) {
        ++Paints;
        Box->Canvas()->Brush()->SetColor(clBlue);
        Box->Canvas()->FillRect(TRect{0, 0, 40, 40});
    };
    // Invalidating and then pumping makes the paint run now; (340, 30) is the box's middle in form
    // coordinates, 320 + 20 and 10 + 20.
    Box->Invalidate();
    PumpUntilIdle();
    EXPECT_GT(Paints, 0);
    EXPECT_EQ(PixelAt(Form->Handle(), 340, 30), RGB(0, 0, 255));
}

TEST_F(GalleryTest, TrackBarMovesWithKeysClicksAndDrags)
{
    auto* T = Add<TTrackBar>(Form, "Track", 10, 10, 200, 45);
    T->SetMax(20);
    T->SetPageSize(5);
    int Changes = 0;
    T->OnChange = [&](TObject*) { ++Changes; };
    T->SetFocus();
    // With Max 20 and PageSize 5, Right steps to 1 and Page Down adds a page to reach 6, which is
    // what the next line checks.
    PressKey(VK_RIGHT);
    PressKey(VK_NEXT);
    EXPECT_EQ(T->Position(), 6);
    PressKey(VK_END);
    EXPECT_EQ(T->Position(), 20);
    TRect Thumb = T->ThumbRect();
    Click(T->Handle(), 12, Thumb.Top + 5); // beside the thumb: a page towards the click
    // At 20 the thumb sits at the right end, so x 12 lies left of it and the click takes one page
    // off: 20 - 5 = 15.
    EXPECT_EQ(T->Position(), 15);
    // Right, Page Down, End and the click each moved the position, so OnChange ran four times.
    EXPECT_EQ(Changes, 4);
    Thumb = T->ThumbRect();
    // Dragging the thumb to x 14, near the channel's left end, maps back to Min, which is 0.
    uitest::Drag(T->Handle(), Thumb.Left + 5, Thumb.Top + 5, 14, Thumb.Top + 5);
    EXPECT_EQ(T->Position(), 0);
    // A position past Max is clamped to Max, not refused.
    T->SetPosition(99);
    EXPECT_EQ(T->Position(), 20);
}

// The ticks a track bar shows in its tick row (the black runs of that pixel row) and whether
// both ends carry one.
struct TickRow {
    // Runs counts separate black stretches along the row; First and Last read the single pixels at
    // its two ends.
    int Runs = 0;
    bool First = false, Last = false;
};

// For a bar at (10, 10) that is 200 wide: the thumb's bottom is at 10 + 4 + 20 = 34, so Y = 37 is
// three rows under it. From = 10 + 13 = 23 and To = 10 + 200 - 19 + 5 = 196, the thumb's middle at
// Min and at Max.
TickRow TicksOf(TForm* Form, TTrackBar* T)
{
    // The channel spans 8 pixels in from either side; the thumb is 11 long and 20 deep from 4.
    const int Y = T->Top() + 4 + 20 + 3, From = T->Left() + 8 + 5;
    const int To = T->Left() + T->Width() - 8 - 11 + 5;
    TickRow Row;
    bool InRun = false;
    for (int X = From; X <= To; ++X) {
        const bool Black = PixelAt(Form->Handle(), X, Y) == RGB(0, 0, 0);
        // Adding the bool counts a run only on a step from non-black to black, so ticks whose
        // pixels touch count as one run.
        Row.Runs += Black && !InRun;
        InRun = Black;
    }
    Row.First = PixelAt(Form->Handle(), From, Y) == RGB(0, 0, 0);
    Row.Last = PixelAt(Form->Handle(), To, Y) == RGB(0, 0, 0);
    return Row;
}

TEST_F(GalleryTest, TrackBarDrawsAtMostATickEveryFewPixelsAtAnyRange)
{
    auto* T = Add<TTrackBar>(Form, "Track", 10, 10, 200, 45);
    // The pixels the thumb's left edge can travel: the 200-pixel bar less 8 at each end and the
    // thumb's 11, so 200 - 16 - 11 = 173.
    constexpr int kTravel = 200 - 16 - 11;
    const int Lo = std::numeric_limits<int>::min(), Hi = std::numeric_limits<int>::max();
    // For the fixed counts, 0..20 every 1 gives 21 ticks, and every 3 gives 0, 3, ..., 18 plus the
    // end at 20, which is eight. The other ranges are too dense for a tick per value, and some
    // span the whole int type, so Max - Min does not fit an int.
    struct Case {
        int Min, Max, Frequency, Ticks; // Ticks 0: one every 3 pixels or more
    } const Cases[] = {
        {0, 20, 1, 21}, {0, 20, 3, 8},  {5, 5, 1, 1},   {0, 1000000, 1, 0}, {0, 10000000, 7, 0},
        {0, Hi, 1, 0},  {Lo, Hi, 1, 0}, {Lo, 0, Hi, 2}, {Lo, Hi, Hi, 3},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.Min << ".." << C.Max << " every " << C.Frequency);
        // Dropping Min to the lowest int first keeps each new Max at or above the current Min,
        // whatever the previous case left, before Min takes its own value.
        T->SetMin(Lo);
        T->SetMax(C.Max);
        T->SetMin(C.Min);
        T->SetFrequency(C.Frequency);
        // Placing the position at Max puts the thumb at its right end for the channel check below.
        T->SetPosition(C.Max);
        PumpUntilIdle();
        const TickRow Row = TicksOf(Form, T);
        // The Min end always carries a tick; the Max end carries one too unless both bounds are
        // the same value.
        EXPECT_TRUE(Row.First);
        EXPECT_EQ(Row.Last, C.Min != C.Max);
        if (C.Ticks)
            EXPECT_EQ(Row.Runs, C.Ticks);
        else {
            // A dense range only has to land between half of and all of one tick per three pixels,
            // which over 173 pixels is between 28 and 59 runs.
            EXPECT_GE(Row.Runs, kTravel / 3 / 2);
            EXPECT_LE(Row.Runs, kTravel / 3 + 2);
        }
        // The thumb stays on the channel at both ends, and the keys stop at them.
        EXPECT_LE(T->ThumbRect().Right, 200 - 8);
        // Page Down and Right at Max, then Home, Page Up and Left at Min, must leave the position
        // on the bound, even where one more step would pass the int limits.
        T->SetFocus();
        PressKey(VK_NEXT);
        PressKey(VK_RIGHT);
        EXPECT_EQ(T->Position(), C.Max);
        PressKey(VK_HOME);
        PressKey(VK_PRIOR);
        PressKey(VK_LEFT);
        EXPECT_EQ(T->Position(), C.Min);
        // At Min the thumb's left edge is where the channel starts, 8 pixels in.
        EXPECT_EQ(T->ThumbRect().Left, 8);
        Form->SetFocus();
    }
}

TEST_F(GalleryTest, UpDownStepsItsAssociateAndRepeatsWhileHeld)
{
    auto* E = Add<TEdit>(Form, "Count", 10, 10, 80, 21);
    // The up-down is placed at (0, 0); associating it moves it.
    auto* U = Add<TUpDown>(Form, "Spin", 0, 0, 17, 21);
    U->SetMax(2000);
    U->SetIncrement(500);
    U->SetAssociate(E);
    // The edit ends at 10 + 80 = 90, so the up-down's left edge goes there, and its position 0 is
    // written into the edit at once.
    EXPECT_EQ(U->Left(), 90); // beside the edit
    EXPECT_EQ(E->Text(), "0");
    std::vector<TUDBtnType> Buttons;
    U->OnClick = [&](TObject*, TUDBtnType B) { Buttons.push_back(B); };
    // A click at y 4 is in the upper half of the 21-pixel-high control and steps up. Three steps
    // of 500 from 0 give 1500, shown with a thousands separator.
    Click(U->Handle(), 8, 4);
    Click(U->Handle(), 8, 4);
    Click(U->Handle(), 8, 4);
    EXPECT_EQ(E->Text(), "1,500");
    // A click at y 17 is in the lower half and steps down by 500 to 1000; the log holds btNext for
    // each step up and btPrev for the step down.
    Click(U->Handle(), 8, 17);
    EXPECT_EQ(U->Position(), 1000);
    EXPECT_EQ(Buttons, (std::vector<TUDBtnType>{btNext, btNext, btNext, btPrev}));
    // The text typed into the associate is where the next step starts.
    E->SetText("20");
    // The step starts from the edit's 20, not from the 1000 held before: 20 + 500 = 520, shown
    // with no separator below a thousand.
    Click(U->Handle(), 8, 4);
    EXPECT_EQ(E->Text(), "520");
    // Refused changes leave the position; wrapping goes round.
    U->OnChanging = [](TObject*, bool& Allow) { Allow = false; };
    Click(U->Handle(), 8, 4);
    EXPECT_EQ(U->Position(), 520);
    U->OnChanging = nullptr;
    U->SetWrap(true);
    // With Wrap on, a step up from Max 2000 goes round to the minimum, 0.
    U->SetPosition(2000);
    Click(U->Handle(), 8, 4);
    EXPECT_EQ(U->Position(), 0);
    // Held down, it repeats.
    U->SetWrap(false);
    // Held down for 1000 of test time, the button repeats. From 0 it takes at least four steps of
    // 500 to reach 2000, and without Wrap it stops at Max.
    uitest::MouseDown(U->Handle(), 8, 4);
    uitest::AdvanceTime(1000);
    uitest::MouseUp(U->Handle(), 8, 4);
    EXPECT_GE(U->Position(), 2000); // capped at Max
}

TEST_F(GalleryTest, TabSetSelectsTheClickedTabUnlessRefused)
{
    auto* T = Add<TTabSet>(Form, "Sheets", 10, 10, 300, 21);
    T->Tabs()->Add("一等獎");
    T->Tabs()->Add("Second");
    T->Tabs()->Add("Third");
    T->SetTabIndex(0);
    int Clicks = 0;
    T->OnClick = [&](TObject*) { ++Clicks; };
    // ItemRect gives a tab's box; clicking its middle, 8 pixels down, selects that tab and fires
    // OnClick once.
    TRect R = T->ItemRect(1);
    Click(T->Handle(), (R.Left + R.Right) / 2, 8);
    EXPECT_EQ(T->TabIndex(), 1);
    EXPECT_EQ(Clicks, 1);
    // OnChange gets the tab about to be chosen and may refuse it; only tab 2 is refused here, so
    // the click on it leaves index 1.
    T->OnChange = [](TObject*, Integer NewTab, bool& Allow) { Allow = NewTab != 2; };
    R = T->ItemRect(2);
    Click(T->Handle(), (R.Left + R.Right) / 2, 8);
    EXPECT_EQ(T->TabIndex(), 1);
    // Deleting tab 2 and then the selected tab 1 leaves only tab 0, and the index falls back to
    // it.
    T->Tabs()->Delete(2);
    T->Tabs()->Delete(1);
    EXPECT_EQ(T->TabIndex(), 0);
}

TEST_F(GalleryTest, TabSetBackgroundCanBeDithered)
{
    auto* T = Add<TTabSet>(Form, "Dithered", 10, 10, 300, 21);
    T->SetBackgroundColor(0x0000FF);
    T->SetDitherBackground(true);
    uitest::PumpUntilIdle();
    // Past the last tab: neighbouring pixels alternate between the colour and white.
    EXPECT_NE(PixelAt(T->Handle(), 250, 10), PixelAt(T->Handle(), 251, 10));
    // (250, 10) matching its diagonal neighbour (251, 11) while it differs from (251, 10) is the
    // checkerboard pattern.
    EXPECT_EQ(PixelAt(T->Handle(), 250, 10), PixelAt(T->Handle(), 251, 11));
    // Without dithering, both neighbouring pixels show the background colour itself.
    T->SetDitherBackground(false);
    uitest::PumpUntilIdle();
    EXPECT_EQ(PixelAt(T->Handle(), 250, 10), COLORREF(0x0000FF));
    EXPECT_EQ(PixelAt(T->Handle(), 251, 10), COLORREF(0x0000FF));
}

TEST_F(GalleryTest, SpeedButtonsOfAGroupLatchOneAtATime)
{
    auto* A = Add<TSpeedButton>(Form, "A", 10, 10, 23, 22);
    auto* B = Add<TSpeedButton>(Form, "B", 40, 10, 23, 22);
    auto* Plain = Add<TSpeedButton>(Form, "Plain", 70, 10, 23, 22);
    // Buttons that share a nonzero group index latch: one stays down, and clicking another
    // releases it. Plain keeps group 0 and only clicks.
    A->SetGroupIndex(1);
    B->SetGroupIndex(1);
    int Clicks = 0;
    Plain->OnClick = [&](TObject*) { ++Clicks; };
    // The clicks go through the form's window at points inside each button: x 20, 50 and 80 fall
    // in A, B and Plain.
    Click(Form->Handle(), 20, 20);
    EXPECT_TRUE(A->Down());
    Click(Form->Handle(), 50, 20);
    EXPECT_TRUE(B->Down());
    EXPECT_FALSE(A->Down());
    Click(Form->Handle(), 50, 20); // no way back up without AllowAllUp
    EXPECT_TRUE(B->Down());
    // With AllowAllUp, clicking the down button releases it and leaves none down; setting the flag
    // on B sets it for A as well.
    B->SetAllowAllUp(true);
    Click(Form->Handle(), 50, 20);
    EXPECT_FALSE(B->Down());
    EXPECT_TRUE(A->AllowAllUp()); // shared by the group
    // Plain's click fires OnClick, but a button in group 0 does not stay down.
    Click(Form->Handle(), 80, 20);
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(Plain->Down());

    auto* Ok = Add<TBitBtn>(Form, "Ok", 10, 50, 75, 25);
    // Kind bkOK supplies the caption and makes the button the form's default; clicking it sets the
    // form's ModalResult to mrOk.
    Ok->SetKind(bkOK);
    EXPECT_EQ(Ok->Caption(), "OK");
    EXPECT_TRUE(Ok->Default());
    Click(Ok->Handle(), 30, 12);
    EXPECT_EQ(Form->ModalResult(), mrOk);
}

TEST_F(GalleryTest, AFormWithEveryControl)
{
    Form->SetColor(clBtnFace);
    // The status bar is created at the top but ends up aligned to the bottom, which the last two
    // checks confirm.
    auto* Status = Add<TStatusBar>(Form, "Status", 0, 0, 100, 19);
    Status->Panels()->Add()->SetText("就緒 Ready");
    // The first panel is widened to 120 after it is added; the second keeps its default width.
    Status->Panels()->Items(0)->SetWidth(120);
    Status->Panels()->Add()->SetText("3 prizes");
    auto* L = Add<TLabel>(Form, "Label", 10, 12, 80, 17);
    L->SetCaption("獎品 &Prize:");
    auto* E = Add<TEdit>(Form, "Edit", 90, 10, 150, 21);
    E->SetText("頭獎 — a car");
    auto* M = Add<TMaskEdit>(Form, "Mask", 250, 10, 80, 21);
    M->SetEditMask("!90:00;1;_");
    M->SetText("9:30");
    auto* Memo = Add<TMemo>(Form, "Memo", 10, 40, 160, 60);
    Memo->Lines()->Add("第一行");
    Memo->Lines()->Add("second line");
    auto* Btn = Add<TButton>(Form, "Button", 180, 40, 75, 25);
    Btn->SetCaption("抽獎");
    auto* Bit = Add<TBitBtn>(Form, "BitBtn", 260, 40, 75, 25);
    Bit->SetKind(bkCancel);
    auto* Speed = Add<TSpeedButton>(Form, "Speed", 340, 40, 60, 25);
    Speed->SetCaption("Speed");
    auto* Check = Add<TCheckBox>(Form, "Check", 180, 75, 120, 17);
    Check->SetCaption("Include 已抽");
    Check->SetChecked(true);
    auto* Radio = Add<TRadioButton>(Form, "Radio", 300, 75, 100, 17);
    Radio->SetCaption("Radio");
    Radio->SetChecked(true);
    auto* Group = Add<TGroupBox>(Form, "Group", 10, 110, 160, 80);
    Group->SetCaption("Group 群組");
    auto* InGroup = Add<TCheckBox>(Group, "InGroup", 10, 20, 120, 17);
    InGroup->SetCaption("Inside");
    auto* Combo = Add<TComboBox>(Form, "Combo", 180, 100, 150, 21);
    Combo->Items()->Add("一等獎");
    Combo->Items()->Add("二等獎");
    Combo->SetItemIndex(0);
    auto* List = Add<TListBox>(Form, "List", 340, 100, 150, 80);
    for (const char* S : {"Apple", "香蕉", "Cherry"})
        List->Items()->Add(S);
    List->SetItemIndex(1);
    auto* Scroll = Add<TScrollBar>(Form, "Scroll", 180, 130, 150, 17);
    Scroll->SetPageSize(10);
    Scroll->SetPosition(30);
    auto* Panel = Add<TPanel>(Form, "Panel", 10, 200, 160, 40);
    Panel->SetCaption("Panel 面板");
    auto* Bevel = Add<TBevel>(Form, "Bevel", 180, 200, 60, 40);
    auto* Shape = Add<TShape>(Form, "Shape", 250, 200, 40, 40);
    Shape->SetShape(stCircle);
    Shape->Brush()->SetColor(clYellow);
    // The bitmap is 32 by 32 and filled green inside the 40-pixel image; (310, 210) in the form is
    // 10 pixels into the image, so it lies on the bitmap.
    auto* Image = Add<TImage>(Form, "Image", 300, 200, 40, 40);
    Image->Picture()->Bitmap()->SetWidth(32);
    Image->Picture()->Bitmap()->SetHeight(32);
    Image->Picture()->Bitmap()->Canvas()->Brush()->SetColor(clGreen);
    Image->Picture()->Bitmap()->Canvas()->FillRect(TRect{0, 0, 32, 32});
    Image->Invalidate();
    auto* Track = Add<TTrackBar>(Form, "Track", 350, 190, 150, 45);
    Track->SetPosition(4);
    auto* Spin = Add<TEdit>(Form, "SpinEdit", 10, 250, 60, 21);
    // As in the up-down test, associating moves Up beside Spin, to 10 + 60 = 70.
    auto* Up = Add<TUpDown>(Form, "Up", 0, 0, 17, 21);
    Up->SetAssociate(Spin);
    Up->SetPosition(7);
    auto* Tabs = Add<TTabSet>(Form, "Tabs", 100, 250, 300, 21);
    Tabs->Tabs()->Add("Sheet1");
    Tabs->Tabs()->Add("工作表2");
    Tabs->SetTabIndex(0);
    auto* Paint = Add<TPaintBox>(Form, "Paint", 420, 250, 40, 30);
    // The handler captures the control pointer by value, so it does not depend on this test's
    // stack frame.
    Paint->OnPaint = [Paint](TObject*) {
        Paint->Canvas()->Brush()->SetColor(clNavy);
        Paint->Canvas()->Ellipse(0, 0, 40, 30);
    };
    // Focus is put on the edit so that the saved picture shows a focused control.
    E->SetFocus();
    PumpUntilIdle();
    // The form's window is written to control_gallery.png for a person to look at; the test only
    // requires the write to succeed.
    EXPECT_TRUE(uitest::SaveWindowPng(Form->Handle(), "control_gallery.png"));
    (void)Bevel;
    // A few fixed points of the look: the image's pixels, the shape's fill, the status bar's
    // face.
    EXPECT_EQ(PixelAt(Form->Handle(), 310, 210), RGB(0, 128, 0));
    // (270, 220) is the centre of the shape's box from (250, 200) to (290, 240), so the circle's
    // yellow fill shows there.
    EXPECT_EQ(PixelAt(Form->Handle(), 270, 220), RGB(255, 255, 0));
    EXPECT_EQ(Status->Align(), alBottom);
    // Bottom alignment puts the bar flush with the foot of the client area.
    EXPECT_EQ(Status->Top(), Form->ClientHeight() - Status->Height());
}

} // namespace
