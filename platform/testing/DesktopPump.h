#pragma once

// Waiting on the desktop backend in the desktop tests (on a real X server): the events of the
// desktop are pumped until a condition holds, or for a while.
//
// How soon the X server, xdotool and other programs deliver depends on the machine's load, so
// the bound of a wait is far above anything a loaded machine needs (WaitLimit, minutes): it ends
// only a wait for something that will never come. Such a wait throws WaitGaveUp, naming what it
// waited for and where: the test fails there with that message and the test program goes on
// with its other tests, rather than hanging until a time limit ends the whole program with no
// word of where. Every 30 seconds a long wait says where it is and what it waits for.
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
#include <stdexcept>
#include <string>

namespace desktoptest {

// How long a wait goes on before it gives up.
inline constexpr std::chrono::seconds WaitLimit{300};

// A wait that gave up: what it waited for and where, as its message.
class WaitGaveUp : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Hands every message queued on the window layer to its window.
inline void DispatchQueued()
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Runs Dispatch and waits for the desktop's events until done() holds; throws WaitGaveUp when it
// does not hold within limit.
template <class Dispatch, class Done>
void PumpUntilThrough(Dispatch dispatch, Done done, const std::string& what, const char* file, int line,
                      std::chrono::milliseconds limit = WaitLimit)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto note = start + std::chrono::seconds(30);
    const std::string waited = what.empty() ? "a condition" : what;
    while (!done()) {
        dispatch();
        if (done())
            break;
        Backend().WaitForEvents(20);
        const auto now = Clock::now();
        if (now - start > limit) {
            const auto waitedFor = std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
            throw WaitGaveUp(std::string(file) + ":" + std::to_string(line) + ": gave up waiting for " +
                             waited + " after " + std::to_string(waitedFor) + " s");
        }
        if (now > note) {
            std::fprintf(stderr, "%s:%d: still waiting for %s\n", file, line, waited.c_str());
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

// Pumps the desktop's events until done() holds (throws WaitGaveUp when it does not hold within
// WaitLimit).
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
