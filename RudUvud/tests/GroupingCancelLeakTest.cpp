// A grouping call that a handler cancels (the display text handler, the changed-cells handler)
// leaves nothing behind: the node graphics the call had made for its headers are freed when the
// grid goes back as it was.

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

TEST_F(GroupingCancelLeakTest, CancelFromAHandlerFreesTheNewHeaders)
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
    // A handler called with a counter it may cancel at: the display text handler, and the
    // changed-cells handler (reached by the writes around a node graphic stored in an empty cell).
    auto SetHandler = [](TDidAririzEvar* G, bool Display, std::function<void()> Hit) {
        if (Display)
            G->OnGetDisplText = [Hit](TObject*, Integer, Integer, AnsiString&) { Hit(); };
        else
            G->OnCellsChanged = [Hit](TObject*, const TRect&) { Hit(); };
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        int AllCalls = 0;
        for (const bool Display : {true, false}) {
            SCOPED_TRACE(Display ? "display text" : "cells changed");
            // How often the call asks the handler; then a grid for each of those asks to cancel at.
            int Calls = 0;
            {
                TDidAririzEvar* G = GroupedIdGrid(5, 9);
                SetHandler(G, Display, [&Calls] { ++Calls; });
                K.Call(G);
                G->OnGetDisplText = nullptr;
                G->OnCellsChanged = nullptr;
                G->Free();
            }
            AllCalls += Calls;
            for (int At = 1; At <= Calls; ++At) {
                TDidAririzEvar* G = GroupedIdGrid(5, 9);
                int N = 0;
                SetHandler(G, Display, [&N, At] {
                    if (++N == At)
                        Abort();
                });
                try {
                    K.Call(G);
                } catch (const EAbort&) {
                }
                G->OnGetDisplText = nullptr;
                G->OnCellsChanged = nullptr;
                G->Free();
            }
        }
        ASSERT_GT(AllCalls, 0);
    }
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a cancelled call left objects behind";
#endif
}
