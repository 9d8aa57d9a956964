// The desktop tests' waits end a wait for what never comes with the test's failure, naming what
// it waited for and where, and end as soon as what they wait for holds.

#include "platform/testing/DesktopPump.h"
#include "platform/testing/Harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DesktopPumpTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::Start(); }
    void TearDown() override { ResetWindowLayer(); }
};

TEST_F(DesktopPumpTest, AWaitForWhatNeverComesGivesUpNamingItAndWhere)
{
    using namespace std::chrono_literals;
    for (const std::string what : {"the drop on our window", ""}) {
        SCOPED_TRACE(what);
        try {
            desktoptest::PumpUntilThrough(
                desktoptest::DispatchQueued, [] { return false; }, what, "Some.cpp", 42, 50ms);
            ADD_FAILURE() << "the wait did not give up";
        } catch (const desktoptest::WaitGaveUp& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("Some.cpp:42: gave up waiting for ", 0), 0u) << message;
            if (!what.empty())
                EXPECT_NE(message.find(what), std::string::npos) << message;
        }
    }
}

TEST_F(DesktopPumpTest, AWaitEndsOnceWhatItWaitsForComesThroughTheQueue)
{
    // What is waited for comes with a posted message: the wait hands it over and ends.
    static bool seen = false;
    seen = false;
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 1)
            seen = true;
        return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "PumpTarget";
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "PumpTarget", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    PostMessage(h, WM_USER + 1, 0, 0);
    EXPECT_NO_THROW(desktoptest::PumpUntil([] { return seen; }, "the posted message"));
    EXPECT_TRUE(seen);
}

} // namespace
