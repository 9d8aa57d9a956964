#pragma once

// Waiting on the desktop backend in the desktop tests (on a real X server): the events of the
// desktop are pumped until a condition holds, or for a while.
//
// There is no deadline: how soon the X server, xdotool and other programs deliver depends on the
// machine's load, so a limit would fail a correct program on a busy machine. A wait that never
// ends is a hang, which CTest's time limit ends; every 30 seconds the wait says where it is and,
// when given, what it waits for.
//
// PumpUntil and PumpFor hand the queued messages to the window layer directly (tests of the
// window layer and of single controls); DesktopAppPump.h has the same through the application's
// loop.
//
// Header only, like Commands.h, so that a desktop test can use it without linking the headless
// harness of this folder.

#include "platform/win/Backend.h"
#include "platform/win/Windows.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace desktoptest {

// Hands every message queued on the window layer to its window.
inline void DispatchQueued()
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Runs Dispatch and waits for the desktop's events until done() holds.
template <class Dispatch, class Done>
void PumpUntilThrough(Dispatch dispatch, Done done, const std::string& what, const char* file, int line)
{
    using Clock = std::chrono::steady_clock;
    auto note = Clock::now() + std::chrono::seconds(30);
    while (!done()) {
        dispatch();
        if (done())
            break;
        Backend().WaitForEvents(20);
        if (Clock::now() > note) {
            std::fprintf(stderr, "%s:%d: still waiting%s%s\n", file, line, what.empty() ? "" : " for ",
                         what.c_str());
            note += std::chrono::seconds(30);
        }
    }
}

// Runs Dispatch and waits for the desktop's events for ms milliseconds.
template <class Dispatch> void PumpForThrough(Dispatch dispatch, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        dispatch();
        Backend().WaitForEvents(20);
    }
}

// Pumps the desktop's events until done() holds.
template <class Done>
void PumpUntil(Done done, const std::string& what = {}, const char* file = __builtin_FILE(),
               int line = __builtin_LINE())
{
    PumpUntilThrough(DispatchQueued, done, what, file, line);
}

// Pumps the desktop's events for ms milliseconds.
inline void PumpFor(int ms)
{
    PumpForThrough(DispatchQueued, ms);
}

} // namespace desktoptest
