#pragma once

// What the tests of the key record on a real X server (Xvfb) share: the program's connection and
// a window manager's, each with its own windows, the record watching them with the program's
// windows named as ours, and the key "a" typed through the server's test input.

#include "platform/backend/gtk/KeyMapWatch.h"
#include "platform/testing/Commands.h"
#include "platform/testing/XDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace keywatch {

using Conn = std::unique_ptr<Display, int (*)(Display*)>;

// Waits (two minutes at most) until Done says so, asking again every few milliseconds.
inline bool Eventually(const std::function<bool()>& Done)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > End)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A window of X's inside Parent, shown.
inline Window Shown(Display* X, Window Parent)
{
    const Window W = XCreateSimpleWindow(X, Parent, 0, 0, 60, 60, 0, 0, 0);
    XMapWindow(X, W);
    XSync(X, False);
    return W;
}

class KeyWatchTest : public ::testing::Test {
protected:
    // The two connections, the record started and running, the pointer where no window is, the
    // focus on none.
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            return uitest::SkipMissing("no X display");
        ASSERT_TRUE(Connect()) << "the X server of DISPLAY takes no connection";
        ASSERT_TRUE(Started()) << "the record hears no key";
        XWarpPointer(Manager, None, DefaultRootWindow(Manager), 0, 0, 0, 0, 900, 700);
        XSync(Manager, False);
        Afresh();
    }

    // Opens the program's connection and the manager's, and stops the server repeating keys until
    // the test ends: a server kept from running longer than the repeat delay between a press and
    // its release (a busy machine) would add presses of its own to the keys the test typed, and
    // the presses the test then takes would be those of earlier keys.
    bool Connect()
    {
        Program = uitest::OpenDisplay();
        Manager = Program ? uitest::OpenDisplay() : nullptr;
        if (Manager) {
            Keycode = XKeysymToKeycode(Manager, XK_a);
            XAutoRepeatOff(Manager);
            XSync(Manager, False);
        }
        return Program && Manager;
    }

    // Starts the record anew and waits until it runs.
    bool Started()
    {
        Watch.reset();
        Strayed = 0;
        Watch = KeyMapWatch::Start(DisplayString(Program), [this] { ++Strayed; });
        return Watch && Runs(*Watch, Strayed);
    }

    // Whether the record W, told of strays through Count, runs (it starts on a thread of its
    // own): the program's windows named as ours, a key typed with the focus given up by one of
    // ours to none comes back as a stray.
    bool Runs(KeyMapWatch& W, std::atomic<int>& Count)
    {
        const xcb_setup_t* Setup = xcb_get_setup(XGetXCBConnection(Program));
        W.Ours(Setup->resource_id_base, Setup->resource_id_mask);
        const Window Probe = Shown(Program, DefaultRootWindow(Program));
        const bool Ran = Eventually([&] {
            XSetInputFocus(Program, Probe, RevertToParent, CurrentTime);
            XSync(Program, False);
            XSetInputFocus(Program, None, RevertToNone, CurrentTime);
            XSync(Program, False);
            Type();
            const auto Start = std::chrono::steady_clock::now();
            while (!Count && std::chrono::steady_clock::now() - Start < std::chrono::milliseconds(500))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return Count > 0;
        });
        // The probe no longer the window that gave the focus up as it goes (keys typed after
        // would wait for the next window given the focus): the focus left on none.
        XSetInputFocus(Program, PointerRoot, RevertToNone, CurrentTime);
        XSetInputFocus(Program, None, RevertToNone, CurrentTime);
        XDestroyWindow(Program, Probe);
        XSync(Program, False);
        return Ran;
    }

    // The record of a second program on the connection D, told of strays through Count, once it
    // runs (it has recorded a key typed for it); nullptr when it does not start or run. The keys
    // typed for the start go where the focus is: the caller gives it to neither program first.
    std::unique_ptr<KeyMapWatch> SecondRecord(Display* D, std::atomic<int>& Count)
    {
        std::unique_ptr<KeyMapWatch> W = KeyMapWatch::Start(DisplayString(D), [&Count] { ++Count; });
        if (!W)
            return nullptr;
        const xcb_setup_t* Setup = xcb_get_setup(XGetXCBConnection(D));
        W->Ours(Setup->resource_id_base, Setup->resource_id_mask);
        const bool Ran = Eventually([&] {
            const std::uint64_t Before = W->Mark();
            Type();
            const auto Start = std::chrono::steady_clock::now();
            while (W->Mark() < Before + 2 &&
                   std::chrono::steady_clock::now() - Start < std::chrono::milliseconds(500))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return W->Mark() >= Before + 2;
        });
        return Ran ? std::move(W) : nullptr;
    }

    void TearDown() override
    {
        Watch.reset();
        if (Program)
            XCloseDisplay(Program);
        if (Manager) {
            XAutoRepeatOn(Manager);
            XCloseDisplay(Manager);
        }
    }

    // A press and release of the key "a" through the server's test input.
    void Type()
    {
        XTestFakeKeyEvent(Manager, Keycode, True, CurrentTime);
        XTestFakeKeyEvent(Manager, Keycode, False, CurrentTime);
        XSync(Manager, False);
    }

    // The manager gives the focus to W (or takes it to none).
    void GiveFocus(Window W, int Revert = RevertToParent)
    {
        XSetInputFocus(Manager, W, Revert, CurrentTime);
        XSync(Manager, False);
    }

    // The manager puts the program's window W into a new frame of its own, shown: the frame.
    Window FrameOf(Window W)
    {
        const Window Frame = Shown(Manager, DefaultRootWindow(Manager));
        XReparentWindow(Manager, W, Frame, 0, 0);
        XSync(Manager, False);
        return Frame;
    }

    // A window of the program's (W, or a new one) put into a new frame of the manager's and
    // shown.
    Window Framed(Window& Frame, Window W = None)
    {
        Frame = Shown(Manager, DefaultRootWindow(Manager));
        if (!W)
            W = XCreateSimpleWindow(Program, DefaultRootWindow(Program), 0, 0, 50, 50, 0, 0, 0);
        XSync(Program, False);
        XReparentWindow(Manager, W, Frame, 0, 0);
        XSync(Manager, False);
        XMapWindow(Program, W);
        XSync(Program, False);
        return W;
    }

    // The focus on none, the strays left dropped: the next case starts afresh.
    void Afresh()
    {
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XSync(Manager, False);
        Watch->Strays(Watch->Mark());
        Strayed = 0;
    }

    Display* Program = nullptr;
    Display* Manager = nullptr;
    std::unique_ptr<KeyMapWatch> Watch;
    std::atomic<int> Strayed{0};
    KeyCode Keycode = 0;
};

} // namespace keywatch
