#pragma once

// A connection to the X server of a desktop test.
//
// Header only, like Commands.h: only tests that link Xlib themselves include it.

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace uitest {

// A connection to the X server named by Name (nullptr: by DISPLAY), or nullptr when there is
// none. A busy server with other clients connecting refuses a connection now and then for a
// moment (its queue of connections waiting to be taken is full) and lets the next one in: a
// refused connection is tried again, with a pause growing from a millisecond to a tenth of a
// second, for thirty seconds in all before the server is taken as not there. A test that needs
// the server fails then; it never passes as skipped.
inline ::Display* OpenDisplay(const char* Name = nullptr)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto Pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::Display* D = XOpenDisplay(Name))
            return D;
        if (std::chrono::steady_clock::now() + Pause > End)
            return nullptr;
        std::this_thread::sleep_for(Pause);
        Pause = std::min(Pause * 2, std::chrono::milliseconds(100));
    }
}

} // namespace uitest
