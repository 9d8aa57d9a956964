// A grouping call that a display text handler cancels leaves nothing behind: the node graphics
// the call had made for its headers are freed when the grid goes back as it was.

#include "RudUvud/tests/GroupedGridFixture.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GROUPING_LEAK_CHECK 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

#ifdef GROUPING_LEAK_CHECK
// The font library keeps its patterns for the life of the process: not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

class GroupingCancelLeakTest : public gridtest::GroupedGridFixture {};

} // namespace

TEST_F(GroupingCancelLeakTest, CancelFromTheDisplayTextHandlerFreesTheNewHeaders)
{
#ifndef GROUPING_LEAK_CHECK
    GTEST_SKIP() << "needs the leak checker";
#else
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "leaks before the test";
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Call;
    };
    const Case Cases[] = {
        {"SubGroup", [](TDidAririzEvar* G) { G->SubGroup(3); }},
        {"grouping anew", [](TDidAririzEvar* G) { G->Group(3); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // How often the call asks the handler; then a grid for each of those asks to cancel at.
        int Calls = 0;
        {
            TDidAririzEvar* G = GroupedIdGrid(5, 9);
            G->OnGetDisplText = [&Calls](TObject*, Integer, Integer, AnsiString&) { ++Calls; };
            K.Call(G);
            G->OnGetDisplText = nullptr;
            G->Free();
        }
        ASSERT_GT(Calls, 0);
        for (int At = 1; At <= Calls; ++At) {
            TDidAririzEvar* G = GroupedIdGrid(5, 9);
            int N = 0;
            G->OnGetDisplText = [&N, At](TObject*, Integer, Integer, AnsiString&) {
                if (++N == At)
                    Abort();
            };
            try {
                K.Call(G);
            } catch (const EAbort&) {
            }
            G->OnGetDisplText = nullptr;
            G->Free();
        }
    }
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a cancelled call left objects behind";
#endif
}
