// TDateTimePicker on a form: the value both ways, typing, and the drop-down events.

#include "FormsTestSupport.h"

#include "platform/forms/ComCtrls.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/CommCtrl.h"

using uitest::PressKey;
using uitest::PumpUntilIdle;
using uitest::TypeText;

namespace {

class DateTimePickerTest : public FormsTest {
protected:
    TForm* Form = nullptr;
    void SetUp() override
    {
        FormsTest::SetUp();
        Form = MakeForm("Dates", 400, 300);
        Form->Show();
        PumpUntilIdle();
    }
};

} // namespace

TEST_F(DateTimePickerTest, ValueFollowsTheKeyboardAndTheCalendarEventsFire)
{
    auto* P = Add<TDateTimePicker>(Form, "Drawn", 10, 10, 180, 22);
    P->SetFormat("yyyy-MM-dd");
    P->SetDateTime(EncodeDate(2024, 3, 9) + EncodeTime(10, 30, 0, 0));
    int Changes = 0, Drops = 0, Closes = 0;
    P->OnChange = [&](TObject*) { ++Changes; };
    P->OnDropDown = [&](TObject*) { ++Drops; };
    P->OnCloseUp = [&](TObject*) { ++Closes; };
    P->SetFocus();
    PressKey(VK_RIGHT);
    PressKey(VK_RIGHT);
    TypeText(u"21");
    PumpUntilIdle();
    EXPECT_EQ(P->Date(), EncodeDate(2024, 3, 21));
    EXPECT_NEAR(P->Time(), EncodeTime(10, 30, 0, 0), 1e-6); // the time of day is kept
    EXPECT_EQ(Changes, 2);

    PressKey(VK_F4);
    PumpUntilIdle();
    EXPECT_TRUE(P->DroppedDown());
    EXPECT_EQ(Drops, 1);
    PressKey(VK_RIGHT); // the calendar moves its selection by a day
    PressKey(VK_RETURN);
    PumpUntilIdle();
    EXPECT_FALSE(P->DroppedDown());
    EXPECT_EQ(Closes, 1);
    EXPECT_EQ(P->Date(), EncodeDate(2024, 3, 22));

    // A time picker with its check box.
    auto* T = Add<TDateTimePicker>(Form, "At", 10, 50, 120, 22);
    T->SetKind(dtkTime);
    T->SetShowCheckbox(true);
    T->SetTime(EncodeTime(8, 15, 0, 0));
    T->SetFocus();
    PressKey(VK_UP);
    PumpUntilIdle();
    EXPECT_NEAR(T->Time(), EncodeTime(9, 15, 0, 0), 1e-6);
    TypeText(u" ");
    PumpUntilIdle();
    EXPECT_FALSE(T->Checked());
}

// A value the window refuses (outside the range it was given, or outside the days it can show)
// leaves the picker as it was: what DateTime answers is what the window shows, and no change is
// reported.
TEST_F(DateTimePickerTest, RefusedValueLeavesThePickerAsItWas)
{
    auto* P = Add<TDateTimePicker>(Form, "Drawn", 10, 10, 180, 22);
    P->SetFormat("yyyy-MM-dd");
    P->SetDateTime(EncodeDate(2024, 6, 1));
    SYSTEMTIME Range[2] = {};
    Range[0].wYear = 2024, Range[0].wMonth = 1, Range[0].wDay = 1;
    Range[1].wYear = 2024, Range[1].wMonth = 12, Range[1].wDay = 31;
    ASSERT_TRUE(P->Perform(DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(Range)));
    int Changes = 0;
    P->OnChange = [&](TObject*) { ++Changes; };
    for (TDateTime Refused :
         {EncodeDate(2030, 5, 5), EncodeDate(2023, 12, 31), TDateTime(1e7), TDateTime(-700000)}) {
        P->SetDateTime(Refused);
        EXPECT_EQ(P->DateTime(), EncodeDate(2024, 6, 1)) << Refused;
        SYSTEMTIME Shown = {};
        P->Perform(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&Shown));
        EXPECT_EQ(Shown.wYear * 10000 + Shown.wMonth * 100 + Shown.wDay, 20240601) << Refused;
    }
    EXPECT_EQ(Changes, 0);
    P->SetDateTime(EncodeDate(2024, 12, 31));
    EXPECT_EQ(P->DateTime(), EncodeDate(2024, 12, 31));
    EXPECT_EQ(Changes, 1);
}

// The range given to the window stays when the window is made anew (a new kind of date, a check
// box); a date with a time of day is taken on the range's last day.
TEST_F(DateTimePickerTest, RangeOutlivesTheWindowAndHoldsWholeDays)
{
    auto* P = Add<TDateTimePicker>(Form, "Ranged", 10, 10, 180, 22);
    P->SetFormat("yyyy-MM-dd");
    P->SetDateTime(EncodeDate(2024, 6, 1) + EncodeTime(14, 30, 0, 0));
    SYSTEMTIME Range[2] = {};
    Range[0].wYear = 2024, Range[0].wMonth = 1, Range[0].wDay = 1;
    Range[1].wYear = 2024, Range[1].wMonth = 12, Range[1].wDay = 31;
    ASSERT_TRUE(P->Perform(DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(Range)));
    P->SetDate(EncodeDate(2024, 12, 31));
    EXPECT_EQ(P->DateTime(), EncodeDate(2024, 12, 31) + EncodeTime(14, 30, 0, 0));
    for (int Step = 0; Step < 2; ++Step) {
        if (Step == 0)
            P->SetDateMode(dmUpDown);
        else
            P->SetShowCheckbox(true);
        SYSTEMTIME Got[2] = {};
        EXPECT_EQ(P->Perform(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(Got)), LRESULT(GDTR_MIN | GDTR_MAX));
        EXPECT_EQ(Got[1].wYear * 10000 + Got[1].wMonth * 100 + Got[1].wDay, 20241231);
        P->SetDate(EncodeDate(2025, 1, 1));
        EXPECT_EQ(P->Date(), EncodeDate(2024, 12, 31)) << "refused: past the range";
    }
}
