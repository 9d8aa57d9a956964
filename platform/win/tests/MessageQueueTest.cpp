// Sent and posted messages, their order, other threads, the quit message, timers on the clock
// and registered message names.

#include "WindowTestSupport.h"

#include "platform/rtl/Threads.h"

#include <atomic>
#include <thread>

using namespace wintest;

namespace {

class MessageQueueTest : public WindowTest {};

// Collects, in log order, the WParam of each logged message of kind msg. The WParam tells the
// tests which post or timer arrived.
std::vector<WPARAM> UserParams(UINT msg = WM_USER)
{
    std::vector<WPARAM> out;
    for (const Entry& e : Log())
        if (e.Msg == msg)
            out.push_back(e.WParam);
    return out;
}

TEST_F(MessageQueueTest, PostedMessagesArriveInOrderAfterSentOnesWhichRunAtOnce)
{
    HWND h = Top(0, 0, 10, 10, WS_POPUP);
    PostMessage(h, WM_USER, 1, 0);
    PostMessage(h, WM_USER, 2, 0);
    // The send runs the procedure at once, bypassing the queue, so 3 is logged before the earlier
    // posts, which come only when Pump delivers them.
    EXPECT_EQ(SendMessage(h, WM_USER, 3, 0), 0);
    EXPECT_EQ(UserParams(), (std::vector<WPARAM>{3}));
    Pump();
    EXPECT_EQ(UserParams(), (std::vector<WPARAM>{3, 1, 2}));
}

TEST_F(MessageQueueTest, MessagesPostedToAWindowThatIsDestroyedAreDropped)
{
    HWND a = Top(0, 0, 10, 10, WS_POPUP);
    HWND b = Top(0, 0, 10, 10, WS_POPUP);
    PostMessage(a, WM_USER, 1, 0);
    PostMessage(b, WM_USER, 2, 0);
    DestroyWindow(a);
    EXPECT_FALSE(PostMessage(a, WM_USER, 3, 0));
    HWND c = Top(0, 0, 10, 10, WS_POPUP); // a new window never inherits them
    // Clearing the log drops whatever was logged before, so only what Pump delivers afterwards is
    // checked: b's message alone, none of a's.
    Log().clear();
    Pump();
    EXPECT_EQ(UserParams(), (std::vector<WPARAM>{2}));
    EXPECT_NE(c, a);
}

TEST_F(MessageQueueTest, PostsFromAnotherThreadKeepTheirOrder)
{
    HWND h = Top(0, 0, 10, 10, WS_POPUP);
    constexpr int count = 2000;
    std::thread worker([h] {
        for (int i = 0; i < count; ++i)
            PostMessage(h, WM_USER, WPARAM(i), 0);
    });
    std::vector<WPARAM> received;
    // Returning false lets the default handling run; the handler only records the order in which
    // the posts arrive.
    CurrentHandler() = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (m == WM_USER)
            received.push_back(w);
        return false;
    };
    // GetMessage waits for the worker's messages.
    MSG m;
    // The loop stops at count so that it does not block in GetMessage after the last post.
    while (int(received.size()) < count && GetMessage(&m, nullptr, 0, 0))
        DispatchMessage(&m);
    worker.join();
    ASSERT_EQ(int(received.size()), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(received[std::size_t(i)], WPARAM(i));
}

TEST_F(MessageQueueTest, SendFromAnotherThreadRunsOnTheUserInterfaceThreadAndReturnsTheResult)
{
    HWND h = Top(0, 0, 10, 10, WS_POPUP);
    TThreadID handledOn = 0;
    CurrentHandler() = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT& r) {
        if (m != WM_USER)
            return false;
        handledOn = GetCurrentThreadId();
        r = LRESULT(w * 2);
        return true;
    };
    std::atomic<LRESULT> result{0};
    std::thread worker([&] { result = SendMessage(h, WM_USER, 21, 0); });
    MSG m;
    // The worker's SendMessage waits for this thread, so the loop keeps pumping until the result,
    // 21 * 2 = 42, is stored.
    while (result == 0) {
        if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        else
            std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(handledOn, MainThreadID);
}

TEST_F(MessageQueueTest, SynchronizedCallsRunFromTheMessageLoop)
{
    std::atomic<bool> done{false};
    TThreadID ranOn = 0;
    std::thread worker([&] {
        // Synchronize runs the call on the main thread from inside the loop below, and the worker
        // goes on only after it has run.
        TThread::Synchronize(nullptr, [&] { ranOn = GetCurrentThreadId(); });
        done = true;
        PostQuitMessage(0); // wakes the loop below
    });
    MSG m;
    while (!done && GetMessage(&m, nullptr, 0, 0))
        DispatchMessage(&m);
    worker.join();
    EXPECT_EQ(ranOn, MainThreadID);
}

TEST_F(MessageQueueTest, QuitEndsGetMessageWithItsExitCode)
{
    PostQuitMessage(7);
    MSG m;
    // GetMessage returns false on WM_QUIT but still fills m with it.
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, WPARAM(7));
}

TEST_F(MessageQueueTest, TimersFireOnTheVirtualClockOnlyWhenNothingElseWaits)
{
    HWND h = Top(0, 0, 10, 10, WS_POPUP);
    SetTimer(h, 111, 500, nullptr);
    SetTimer(h, 999, 100, nullptr);
    Pump();
    EXPECT_TRUE(UserParams(WM_TIMER).empty());
    Advance(100);
    PostMessage(h, WM_USER, 1, 0);
    Pump();
    // The posted message comes first; the timer only when the queue is empty.
    EXPECT_EQ(Trace({{h, "h"}}, {WM_USER, WM_TIMER}), (std::vector<std::string>{"h:WM_USER", "h:WM_TIMER"}));
    // At 100 ms only timer 999 is due; timer 111 is due at 500.
    EXPECT_EQ(UserParams(WM_TIMER), (std::vector<WPARAM>{999}));
    // Late by several periods, a timer fires once.
    Log().clear();
    // At 1100 ms, 999 is many periods late and 111 is one due, but each is delivered once.
    Advance(1000);
    Pump();
    EXPECT_EQ(UserParams(WM_TIMER), (std::vector<WPARAM>{999, 111}));
    KillTimer(h, 999);
    Log().clear();
    // 111 last fired at 1100, so it is due again at 1600.
    Advance(500);
    Pump();
    EXPECT_EQ(UserParams(WM_TIMER), (std::vector<WPARAM>{111}));
    // Setting a timer again restarts it.
    Log().clear();
    // 111 last fired at 1600 and would be due at 2100. Set again at 2000, it becomes due at 2500
    // instead, so at 2400 nothing fires.
    Advance(400);
    SetTimer(h, 111, 500, nullptr);
    Advance(400);
    Pump();
    EXPECT_TRUE(UserParams(WM_TIMER).empty());
    // A destroyed window's timers go with it.
    DestroyWindow(h);
    Advance(1000);
    // Pump returns 0 here, so no timer of the destroyed window comes through.
    EXPECT_EQ(Pump(), 0);
}

// A timer whose every tick takes longer than its period is due again at once, for ever; the
// desktop's input waiting meanwhile is still collected and handled before the next tick.
TEST_F(MessageQueueTest, InputIsNeverStarvedByATimerSlowerThanItsPeriod)
{
    HWND h = Top(0, 0, 10, 10, WS_POPUP);
    int ticks = 0;
    CurrentHandler() = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_TIMER) {
            ++ticks;
            // Each tick moves the clock past the next due time, so the timer is always due again
            // as soon as a tick ends.
            Advance(25); // a pan step slower than its 10 ms period
        }
        return false;
    };
    SetTimer(h, 1, 10, nullptr);
    Advance(10);
    // Input the backend has waiting, whose action posts the button release.
    Backend_->Ready.push_back([h] { PostMessage(h, WM_MBUTTONUP, 0, 0); });
    bool released = false;
    MSG m;
    // At most 20 messages are taken, so a starved release fails the test instead of looping for
    // ever.
    for (int i = 0; i < 20 && !released; ++i) {
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        released = m.message == WM_MBUTTONUP;
        DispatchMessage(&m);
    }
    EXPECT_TRUE(released) << "the button release never came through the ticks";
    EXPECT_EQ(ticks, 0) << "input ready before the first tick comes before it";
    // With nothing waiting, the timer ticks as before.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
        DispatchMessage(&m);
    }
    EXPECT_EQ(ticks, 3);
    // The handler captures ticks, a local, by reference, so it is cleared before the test ends.
    CurrentHandler() = nullptr;
}

// A global counter, since the callback has no user value to count through.
int CallbackCount = 0;
void CountingTimer(HWND, UINT, UINT_PTR, DWORD)
{
    ++CallbackCount;
}

TEST_F(MessageQueueTest, TimerCallbacksRunInsteadOfTheWindowProcedure)
{
    HWND h = Top(0, 0, 10, 10, WS_POPUP);
    CallbackCount = 0;
    SetTimer(h, 1, 20, CountingTimer);
    // A timer with no window gets its id from SetTimer, and the id is nonzero.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 20, CountingTimer);
    EXPECT_NE(threadTimer, 0u);
    Advance(20);
    Pump();
    // Both the window's timer and the thread's timer run the callback, and neither reaches the
    // window procedure as WM_TIMER.
    EXPECT_EQ(CallbackCount, 2);
    EXPECT_TRUE(UserParams(WM_TIMER).empty());
    KillTimer(nullptr, threadTimer);
}

TEST_F(MessageQueueTest, RegisteredMessagesAreSharedByNameWithoutCase)
{
    UINT a = RegisterWindowMessage("GridEditDone");
    // Registered messages are numbered from 0xC000 up, and an empty name gets 0.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("GRIDEDITDONE"), a);
    EXPECT_NE(RegisterWindowMessage("MSH_SCROLL_LINES_MSG"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(MessageQueueTest, PaintComesAfterPostedMessagesAndAProcedureThatIgnoresItIsNotAskedForever)
{
    HWND h = Top(0, 0, 10, 10);
    Pump();
    Log().clear();
    // Claiming WM_PAINT without validating leaves the window invalid. Pump returning under 10
    // shows it is not asked again and again.
    CurrentHandler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT&) { return m == WM_PAINT; };
    InvalidateRect(h, nullptr, FALSE);
    PostMessage(h, WM_USER, 0, 0);
    EXPECT_LT(Pump(), 10);
    EXPECT_EQ(Trace({{h, "h"}}, {WM_USER, WM_PAINT}), (std::vector<std::string>{"h:WM_USER", "h:WM_PAINT"}));
}

} // namespace
