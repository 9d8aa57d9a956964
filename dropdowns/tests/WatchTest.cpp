/*
 * Tests TVadWatch, a clock face placed at 180 by 180 on a shown form. The tests cover the face
 * geometry, mapping a point to a minute or hour, key and click editing with carry, animated
 * changes on the virtual clock, and painting. HM decodes the current time to hours and minutes.
 * Most tests turn animation off first so that setters take effect at once. The OnChange events are
 * counted in Changes.
 */
#include "dropdowns/RurEradOvuvurOdivEdoz.h"

#include "dropdowns/tests/FormFixture.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testing/Harness.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

using uitest::PumpUntilIdle;

namespace {

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        // FrameDelay is static and shared by every watch, so each test resets it before creating
        // its own.
        TVadWatch::FrameDelay() = nullptr;
        Form = New<TForm>(Application);
        Form->SetBounds(100, 100, 300, 300);
        W = droptest::Place<TVadWatch>(Form, 0, 0, 180, 180);
        W->OnChange = [this](TObject*) { ++Changes; };
        Form->Show();
        PumpUntilIdle();
    }
    void TearDown() override { droptest::FreeForms(); }
    std::pair<int, int> HM()
    {
        Word H, M, S, MS;
        DecodeTime(W->Time(), H, M, S, MS);
        return {H, M};
    }

    TForm* Form = nullptr;
    TVadWatch* W = nullptr;
    int Changes = 0;
};

TEST_F(WatchTest, DefaultFaceGeometry)
{
    // The 180 by 180 control insets the face by 10, giving 10 to 170 with centre (90, 90) and
    // radius 80. The inner rect is inset 4 more.
    EXPECT_EQ(W->GetWatchRect(), (TRect{10, 10, 170, 170}));
    EXPECT_EQ(W->GetCenterPoint(), (TPoint{90, 90}));
    EXPECT_DOUBLE_EQ(W->GetRadius(), 80.0);
    EXPECT_EQ(W->GetInnerRect(), (TRect{14, 14, 166, 166}));
}

TEST_F(WatchTest, PositionsGiveMinutesAndHours)
{
    struct Case {
        int X, Y, Minute, HourAM;
    } Cases[] = {
        {90, 20, 0, 0},  {90, 85, 0, 0}, {160, 90, 15, 3}, {90, 160, 30, 6},
        {20, 90, 45, 9}, {88, 20, 0, 0}, {85, 20, 59, 0},  {150, 55, 10, 2},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(W->GetXYToMinute(C.X, C.Y), C.Minute) << C.X << "," << C.Y;
        EXPECT_EQ(W->GetXYToHour(C.X, C.Y), C.HourAM) << C.X << "," << C.Y;
    }
    // In the afternoon the same positions give the hours of the afternoon; twelve o'clock is 12.
    W->SetAnimation(false);
    W->SetTime(EncodeTime(15, 0, 0, 0));
    EXPECT_FALSE(W->IsAM());
    // In the afternoon the twelve position maps to 12 rather than 0, and three o'clock maps to 15.
    EXPECT_EQ(W->GetXYToHour(85, 20), 12);
    EXPECT_EQ(W->GetXYToHour(160, 90), 15);
}

TEST_F(WatchTest, KeysStepTheTimeWithCarry)
{
    W->SetAnimation(false);
    W->SetTime(EncodeTime(10, 59, 0, 0));
    // Minutes carry into hours and wrap at midnight: Right takes 10:59 to 11:00 and Left takes
    // 0:00 to 23:59. Prior and Next step the hour with a wrap, and 'a' moves 23:59 into the
    // morning.
    W->HandleKey(VK_RIGHT);
    EXPECT_EQ(HM(), std::make_pair(11, 0));
    W->SetTime(EncodeTime(0, 0, 0, 0));
    W->HandleKey(VK_LEFT);
    EXPECT_EQ(HM(), std::make_pair(23, 59));
    W->HandleKey(VK_PRIOR);
    EXPECT_EQ(HM(), std::make_pair(0, 59));
    W->HandleKey(VK_NEXT);
    EXPECT_EQ(HM(), std::make_pair(23, 59));
    W->HandleKey('a');
    EXPECT_EQ(HM(), std::make_pair(11, 59));
    W->HandleKey(VK_END); // from beyond the half hour, End moves on to the next full hour
    EXPECT_EQ(HM(), std::make_pair(12, 0));
    EXPECT_THROW(W->SetMinute(60), Exception);
}

TEST_F(WatchTest, ClicksSetMinuteHourAndHalfDay)
{
    W->SetAnimation(false);
    W->SetTime(EncodeTime(9, 20, 0, 0));
    Changes = 0;
    // x = 175 lies beyond the face rect's right edge of 170 and sets the minute. (150, 90) lies
    // inside the face and sets the hour.
    uitest::Click(W->Handle(), 175, 90); // margin, 3 o'clock: minute 15
    EXPECT_EQ(HM(), std::make_pair(9, 15));
    uitest::Click(W->Handle(), 150, 90); // face: hour 3
    EXPECT_EQ(HM(), std::make_pair(3, 15));
    // Every completed change notifies, also without animation.
    EXPECT_EQ(Changes, 2);
    const TRect Box = W->GetAMPMRect();
    // A click at the centre of the AM/PM box moves 3:15 to 15:15.
    uitest::Click(W->Handle(), (Box.Left + Box.Right) / 2, (Box.Top + Box.Bottom) / 2);
    EXPECT_EQ(HM(), std::make_pair(15, 15));
    EXPECT_FALSE(W->IsAM());
}

TEST_F(WatchTest, AnimationStepsOnTheVirtualClock)
{
    W->SetTime(EncodeTime(1, 0, 0, 0));
    // With factor 2, each step from 1 toward 9 covers half of what remains: 1 to 5, 5 to 7, 7 to
    // 8, then 8 to 9 as the one-hour minimum. Only the finished change raises OnChange.
    W->SetAnimationFactor(2);
    W->SetHour(9);
    EXPECT_EQ(HM().first, 1); // nothing moves before the timer runs
    std::vector<int> Hours;
    for (int I = 0; I < 1000 && HM().first != 9; ++I) {
        uitest::AdvanceTime(1);
        if (HM().first != (Hours.empty() ? 1 : Hours.back()))
            Hours.push_back(HM().first);
    }
    // Each step covers half of the rest, at least one hour.
    EXPECT_EQ(Hours, (std::vector<int>{5, 7, 8, 9}));
    EXPECT_EQ(Changes, 1);
    // A minute animation through 0 carries the hour.
    W->SetAnimationFactor(0); // counts as 1
    W->SetTime(EncodeTime(9, 50, 0, 0));
    // Animating from 9:50 to minute 0 passes through 0 and so carries the hour to 10.
    W->SetMinute(0);
    uitest::AdvanceTime(500);
    EXPECT_EQ(HM(), std::make_pair(10, 0));
    W->SetHour(30); // ignored
    uitest::AdvanceTime(500);
    EXPECT_EQ(HM(), std::make_pair(10, 0));
}

TEST_F(WatchTest, FaceIsDrawn)
{
    W->Invalidate();
    PumpUntilIdle();
    EXPECT_EQ(uitest::PixelAt(W->Handle(), 40, 130), static_cast<COLORREF>(0xFFFFFF));
    // x = 10 is the left edge of the face rect, where the black border is drawn.
    EXPECT_EQ(uitest::PixelAt(W->Handle(), 10, 90), static_cast<COLORREF>(0)); // the border
}

} // namespace
