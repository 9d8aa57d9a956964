/*
 * Multimedia timers are checked against the test clock: each tick of CountTick adds one to Fired,
 * which SetUp resets, and uitest::AdvanceTime decides when ticks fall due. A nonzero user value
 * makes the callback spin until KillComing is set, so the second test can kill a timer while its
 * callback is still under way. That test switches timers to real time, and TearDown switches them
 * back.
 */
#include "platform/win/MMSystem.h"

#include "platform/testing/Harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> Fired{0};
std::atomic<bool> InCallback{false};
std::atomic<bool> KillComing{false};

void CountTick(UINT, UINT, DWORD_PTR User, DWORD_PTR, DWORD_PTR)
{
    ++Fired;
    if (User) {
        // A slow callback: the kill must wait for it. It stays under way until the test has seen
        // it and is about to kill the timer, however late the test's thread gets to run.
        InCallback = true;
        while (!KillComing)
            std::this_thread::yield();
        // The pause after the kill is signalled means that, had timeTimeKill not waited,
        // InCallback would still be true when the test checks it.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        InCallback = false;
    }
}

class MMSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        Fired = 0;
    }
    void TearDown() override { SetMultimediaTimersRealTime(false); }
};

TEST_F(MMSystemTest, TimersFollowTheVirtualClock)
{
    TIMECAPS Caps{};
    ASSERT_EQ(TIMERR_NOERROR, timeGetDevCaps(&Caps, sizeof Caps));
    EXPECT_EQ(1u, Caps.wPeriodMin);
    // A delay of zero is refused with id 0.
    EXPECT_EQ(0u, timeSetEvent(0, 0, CountTick, 0, TIME_ONESHOT));
    UINT OneShot = timeSetEvent(50, 5, CountTick, 0, TIME_ONESHOT);
    ASSERT_NE(0u, OneShot);
    uitest::AdvanceTime(49);
    EXPECT_EQ(0, Fired);
    uitest::AdvanceTime(1);
    EXPECT_EQ(1, Fired);
    uitest::AdvanceTime(200);
    EXPECT_EQ(1, Fired);
    // After it has fired, a one-shot timer is gone, so killing it fails.
    EXPECT_EQ(TIMERR_NOCANDO, timeKillEvent(OneShot));

    UINT Periodic = timeSetEvent(10, 1, CountTick, 0, TIME_PERIODIC);
    uitest::AdvanceTime(100);
    // One tick from the one-shot plus ten from a 10 ms period over 100 ms gives 11.
    EXPECT_EQ(11, Fired);
    EXPECT_EQ(TIMERR_NOERROR, timeKillEvent(Periodic));
    uitest::AdvanceTime(100);
    EXPECT_EQ(11, Fired);
}

TEST_F(MMSystemTest, KillWaitsForACallbackUnderWay)
{
    SetMultimediaTimersRealTime(true);
    KillComing = false;
    UINT Id = timeSetEvent(1, 1, CountTick, 1, TIME_ONESHOT);
    while (!InCallback)
        std::this_thread::yield();
    KillComing = true;
    timeKillEvent(Id);
    // timeKillEvent returns only after the callback has finished, which leaves InCallback false.
    EXPECT_FALSE(InCallback);
    EXPECT_EQ(1, Fired);
}

} // namespace
