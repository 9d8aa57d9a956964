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

// Waits until the window manager serves requests, through Wait(Answered), which waits until
// Answered() holds, asking it again and again (a GTK program pumps its events between two looks).
// A window manager names itself on the root as it starts, before it serves any request, and the
// requests that came while it was starting (openbox reads them with its own as it starts) wait
// until more come: a window shown then stays off the screen, and a click falls on the desktop. A
// request made now for the frame a window would get, sent again until the manager answers it,
// shows it serving.
template <typename W> void WaitForTheManagersLoop(::Display* X, W&& Wait)
{
    const ::Window Root = DefaultRootWindow(X);
    const ::Window Probe = XCreateSimpleWindow(X, Root, 0, 0, 1, 1, 0, 0, 0);
    const Atom Extents = XInternAtom(X, "_NET_FRAME_EXTENTS", False);
    XEvent Ask{};
    Ask.xclient.type = ClientMessage;
    Ask.xclient.window = Probe;
    Ask.xclient.message_type = XInternAtom(X, "_NET_REQUEST_FRAME_EXTENTS", False);
    Ask.xclient.format = 32;
    const auto Answered = [&] {
        Atom Type = None;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Value = nullptr;
        XGetWindowProperty(X, Probe, Extents, 0, 4, False, AnyPropertyType, &Type, &Format, &Count, &After,
                           &Value);
        if (Value)
            XFree(Value);
        if (Type != None)
            return true;
        XSendEvent(X, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &Ask);
        XFlush(X);
        return false;
    };
    Wait(Answered);
    XDestroyWindow(X, Probe);
    XFlush(X);
}

// Whether the X server shows the window: under a window manager it maps a window only once the
// manager has put it up. (GDK takes a window it has shown for mapped as it asks the server to map
// it: the manager may not even have read the request then.)
inline bool OnScreen(::Display* X, ::Window W)
{
    XWindowAttributes A{};
    return XGetWindowAttributes(X, W, &A) && A.map_state == IsViewable;
}

} // namespace uitest
