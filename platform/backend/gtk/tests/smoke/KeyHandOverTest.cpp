// Who moved the focus off the program's window to no window, as the key record judges it: a key
// typed then is the program's only while the window manager hands the focus on between the
// program's own windows; a person's move (another program's request, or one the program's own
// focus request has already answered) leaves the key to nobody.
// The cases below are faults still open in the record's judgement, kept here disabled until they
// are mended: each names what the record gets wrong.

#include "platform/backend/gtk/KeyMapWatch.h"
#include "platform/testing/Commands.h"
#include "platform/testing/XDisplay.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Conn = std::unique_ptr<Display, int (*)(Display*)>;

bool Eventually(const std::function<bool()>& Done)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > End)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

Window Shown(Display* X, Window Parent)
{
    const Window W = XCreateSimpleWindow(X, Parent, 0, 0, 60, 60, 0, 0, 0);
    XMapWindow(X, W);
    XSync(X, False);
    return W;
}

class KeyHandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            return uitest::SkipMissing("no X display");
        Program = uitest::OpenDisplay();
        Manager = Program ? uitest::OpenDisplay() : nullptr;
        ASSERT_TRUE(Program && Manager);
        Keycode = XKeysymToKeycode(Manager, XK_a);
        ASSERT_TRUE(Started());
        // The pointer where no window is.
        XWarpPointer(Manager, None, DefaultRootWindow(Manager), 0, 0, 0, 0, 900, 700);
        XSync(Manager, False);
        Afresh();
    }
    // Starts the record and waits until it runs: a key typed with the focus given up by one of
    // ours comes back as a stray.
    bool Started()
    {
        Watch.reset();
        Strayed = 0;
        Watch = KeyMapWatch::Start(DisplayString(Program), [this] { ++Strayed; });
        if (!Watch)
            return false;
        const xcb_setup_t* Setup = xcb_get_setup(XGetXCBConnection(Program));
        Watch->Ours(Setup->resource_id_base, Setup->resource_id_mask);
        const Window Probe = Shown(Program, DefaultRootWindow(Program));
        const bool Ran = Eventually([&] {
            XSetInputFocus(Program, Probe, RevertToParent, CurrentTime);
            XSync(Program, False);
            XSetInputFocus(Program, None, RevertToNone, CurrentTime);
            XSync(Program, False);
            Type();
            const auto Start = std::chrono::steady_clock::now();
            while (!Strayed && std::chrono::steady_clock::now() - Start < std::chrono::milliseconds(500))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return Strayed > 0;
        });
        XDestroyWindow(Program, Probe);
        XSync(Program, False);
        return Ran;
    }

    void TearDown() override
    {
        Watch.reset();
        if (Program)
            XCloseDisplay(Program);
        if (Manager)
            XCloseDisplay(Manager);
    }

    void Type()
    {
        XTestFakeKeyEvent(Manager, Keycode, True, CurrentTime);
        XTestFakeKeyEvent(Manager, Keycode, False, CurrentTime);
        XSync(Manager, False);
    }

    // Types the key and waits until the record has it: the strays then waiting ("down"/"up").
    std::vector<std::string> TypedAndRecorded()
    {
        const std::uint64_t Before = Watch->Mark();
        Type();
        std::vector<std::string> Keys;
        if (!Eventually([&] { return Watch->Mark() >= Before + 2; }))
            return {"not recorded"};
        for (const KeyMapWatch::Stray& S : Watch->Strays(Watch->Mark()))
            if (S.Keycode == Keycode)
                Keys.push_back(S.Press ? "down" : "up");
        return Keys;
    }

    void Afresh()
    {
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XSync(Manager, False);
        Watch->Strays(Watch->Mark());
        Strayed = 0;
    }

    // A window of the program's in a frame of the manager's, shown, the focus on it as the manager
    // gives it.
    Window Framed(Window& Frame)
    {
        Frame = Shown(Manager, DefaultRootWindow(Manager));
        const Window W = XCreateSimpleWindow(Program, DefaultRootWindow(Program), 0, 0, 50, 50, 0, 0, 0);
        XSync(Program, False);
        XReparentWindow(Manager, W, Frame, 0, 0);
        XSync(Manager, False);
        XMapWindow(Program, W);
        XSync(Program, False);
        XSetInputFocus(Manager, W, RevertToParent, CurrentTime);
        XSync(Manager, False);
        return W;
    }

    Display* Program = nullptr;
    Display* Manager = nullptr;
    std::unique_ptr<KeyMapWatch> Watch;
    std::atomic<int> Strayed{0};
    KeyCode Keycode = 0;
};

// The program closes a window and gives the focus to another of its own windows itself; a moment
// later a person chooses another desktop, and the window manager takes the focus off the program's
// window to none. The window manager handed nothing on (the program had already placed the focus),
// so the key typed on the other desktop is nobody's.
TEST_F(KeyHandOver, DISABLED_AFocusTheProgramPlacedItselfEndsTheHandOver)
{
    const Window Root = DefaultRootWindow(Program);
    Window FrameA = None, FrameB = None;
    const Window A = Framed(FrameA);
    const Window B = Framed(FrameB);
    const Window Dialog = Shown(Program, Root);
    XSetInputFocus(Manager, A, RevertToParent, CurrentTime);
    XSync(Manager, False);
    Afresh();
    XSetInputFocus(Manager, A, RevertToParent, CurrentTime);
    XSync(Manager, False);
    // The program closes its dialog and focuses B itself.
    XDestroyWindow(Program, Dialog);
    XSync(Program, False);
    XSetInputFocus(Program, B, RevertToParent, CurrentTime);
    XSync(Program, False);
    // A person's desktop switch.
    XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
    XSync(Manager, False);
    EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "a key typed on another desktop was taken";
    XDestroyWindow(Program, A);
    XDestroyWindow(Program, B);
    XSync(Program, False);
    XDestroyWindow(Manager, FrameA);
    XDestroyWindow(Manager, FrameB);
    XSync(Manager, False);
}

// A program that holds another program's window inside one of its own (a panel's tray holding an
// icon, as embedders do) is no window manager: its taking the focus off the program's window to
// none, right after the program showed or closed a window, is another program's move, and the key
// typed then is nobody's, as it is for any other program.
TEST_F(KeyHandOver, DISABLED_AnEmbedderTakingTheFocusOffIsNoWindowManager)
{
    const Window Root = DefaultRootWindow(Program);
    Conn Panel(uitest::OpenDisplay(), XCloseDisplay);
    Conn Icon(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Panel && Icon);
    const Window Tray = Shown(Panel.get(), Root);
    const Window Item = XCreateSimpleWindow(Icon.get(), Root, 0, 0, 16, 16, 0, 0, 0);
    XSync(Icon.get(), False);
    XReparentWindow(Panel.get(), Item, Tray, 0, 0);
    XMapWindow(Panel.get(), Item);
    XSync(Panel.get(), False);
    for (const bool Showing : {false, true}) {
        SCOPED_TRACE(Showing ? "after the program showed a window" : "after the program closed a window");
        Window Frame = None;
        const Window Ours = Framed(Frame);
        const Window Second = XCreateSimpleWindow(Program, Root, 0, 0, 40, 40, 0, 0, 0);
        if (!Showing)
            XMapWindow(Program, Second);
        XSync(Program, False);
        XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
        XSync(Manager, False);
        Afresh();
        XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
        XSync(Manager, False);
        if (Showing)
            XMapWindow(Program, Second);
        else
            XUnmapWindow(Program, Second);
        XSync(Program, False);
        XSetInputFocus(Panel.get(), None, RevertToNone, CurrentTime);
        XSync(Panel.get(), False);
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{})
            << "another program's move was taken as a hand-over";
        XDestroyWindow(Program, Second);
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        XDestroyWindow(Manager, Frame);
        XSync(Manager, False);
        Afresh();
    }
}

} // namespace

namespace {

// A window manager that named its own window ends (a restart, a session switching managers), and
// the next program connecting is given its connection's place on the server, and with it the
// same window ids. A person clicks that program's window, just after the program showed one of
// its own: the key typed then reaches that program's window, and is never the program's too.
TEST_F(KeyHandOver, DISABLED_AProgramInTheEndedManagersPlaceIsNoWindowManager)
{
    const Window Root = DefaultRootWindow(Program);
    const Atom Check = XInternAtom(Program, "_NET_SUPPORTING_WM_CHECK", False);
    const unsigned long Mask = xcb_get_setup(XGetXCBConnection(Program))->resource_id_mask;
    Window Own = None;
    {
        Conn Wm(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(Wm);
        Own = Shown(Wm.get(), Root);
        XChangeProperty(Wm.get(), Root, Check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&Own), 1);
        XChangeProperty(Wm.get(), Own, Check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&Own), 1);
        XSync(Wm.get(), False);
        // The manager keeps the focus on its own window while no window is shown.
        XSetInputFocus(Wm.get(), Own, RevertToPointerRoot, CurrentTime);
        XSync(Wm.get(), False);
        const std::uint64_t Before = Watch->Mark();
        Type();
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Before + 2; }));
        XDeleteProperty(Wm.get(), Root, Check);
        XSync(Wm.get(), False);
    }
    // The next connections until one takes the ended manager's place.
    std::vector<Conn> Others;
    Display* Other = nullptr;
    for (int I = 0; I < 64 && !Other; ++I) {
        Others.emplace_back(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(Others.back());
        if ((xcb_get_setup(XGetXCBConnection(Others.back().get()))->resource_id_base & ~Mask) ==
            (Own & ~Mask))
            Other = Others.back().get();
    }
    ASSERT_TRUE(Other) << "no connection took the ended manager's place";
    const Window Theirs = XCreateSimpleWindow(Other, Root, 0, 0, 80, 80, 0, 0, 0);
    XSelectInput(Other, Theirs, KeyPressMask);
    XMapWindow(Other, Theirs);
    XSync(Other, False);
    ASSERT_EQ(Theirs, Own) << "the window ids were not taken again";
    // The program's window shown and focused; a person then clicks the other program's window.
    const Window Ours = Shown(Program, Root);
    XSetInputFocus(Program, Ours, RevertToParent, CurrentTime);
    XSync(Program, False);
    Afresh();
    XSetInputFocus(Program, Ours, RevertToParent, CurrentTime);
    XSync(Program, False);
    const Window Dialog = Shown(Program, Root);
    XSetInputFocus(Other, Theirs, RevertToParent, CurrentTime);
    XSync(Other, False);
    EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{})
        << "a key typed into another program's window was taken";
    XEvent E;
    EXPECT_TRUE(Eventually([&] { return XCheckTypedWindowEvent(Other, Theirs, KeyPress, &E); }))
        << "the other program's window got no key";
    XDestroyWindow(Program, Dialog);
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
}

} // namespace

namespace {

// The program asks for a window to be shown, hidden or destroyed where nothing changes on the
// screen (a window shown already, one hidden already, one inside a hidden window, one never
// shown destroyed: toolkits do all of these as they go): the window manager sees nothing and has
// nothing to hand on. A person choosing another desktop right after it moves the focus off the
// program's window to none, and the key typed then is nobody's.
TEST_F(KeyHandOver, DISABLED_ARequestThatChangesNothingOnTheScreenStartsNoHandOver)
{
    const Window Root = DefaultRootWindow(Program);
    struct Case {
        const char* Name;
        std::function<void(Display* P, Window Ours, Window Hidden, Window Inside)> Do;
        bool Destroys = false;
    };
    const Case Cases[] = {
        {"the program shows its focused window, shown already",
         [](Display* P, Window Ours, Window, Window) { XMapWindow(P, Ours); }},
        {"the program hides a window hidden already",
         [](Display* P, Window, Window Hidden, Window) { XUnmapWindow(P, Hidden); }},
        {"the program shows a window inside a hidden one",
         [](Display* P, Window, Window, Window Inside) { XMapWindow(P, Inside); }},
        {"the program destroys a window never shown",
         [](Display* P, Window, Window Hidden, Window) { XDestroyWindow(P, Hidden); }, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Window Frame = None;
        const Window Ours = Framed(Frame);
        const Window Hidden = XCreateSimpleWindow(Program, Root, 0, 0, 40, 40, 0, 0, 0);
        const Window Inside = XCreateSimpleWindow(Program, Hidden, 0, 0, 10, 10, 0, 0, 0);
        XSync(Program, False);
        Afresh();
        XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
        XSync(Manager, False);
        C.Do(Program, Ours, Hidden, Inside);
        XSync(Program, False);
        // A person's desktop switch.
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XSync(Manager, False);
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{})
            << "a key typed on another desktop was taken";
        if (!C.Destroys)
            XDestroyWindow(Program, Hidden);
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        XDestroyWindow(Manager, Frame);
        XSync(Manager, False);
        Afresh();
    }
}

} // namespace

namespace {

int MasterKeyboard(Display* X)
{
    int Count = 0, Keyboard = 0;
    if (XIDeviceInfo* Devices = XIQueryDevice(X, XIAllMasterDevices, &Count)) {
        for (int I = 0; I < Count; ++I)
            if (Devices[I].use == XIMasterKeyboard)
                Keyboard = Devices[I].deviceid;
        XIFreeDeviceInfo(Devices);
    }
    return Keyboard;
}

// A shortcut program grabbed a key on the root through the newer input extension before the
// program started; a second shortcut program asks for the same key's grab afterwards, and the
// server refuses it (its answer names the modifiers refused). The first lets the key go: no
// program grabs it any more, and the key typed with the focus left on the frame of the program's
// window that went reaches no window: it is the program's.
TEST_F(KeyHandOver, DISABLED_AKeyGrabRefusedForAGrabHeldBeforeTheStartTakesNoKey)
{
    const Window Root = DefaultRootWindow(Manager);
    static unsigned char Bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(Bits, XI_KeyPress);
    XISetMask(Bits, XI_KeyRelease);
    XIEventMask Mask{XIAllMasterDevices, int(sizeof Bits), Bits};
    Conn First(uitest::OpenDisplay(), XCloseDisplay), Second(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(First && Second);
    const int Id = MasterKeyboard(First.get());
    ASSERT_TRUE(Id);
    XIGrabModifiers Any[] = {{int(XIAnyModifier), 0}};
    ASSERT_EQ(
        XIGrabKeycode(First.get(), Id, Keycode, Root, XIGrabModeAsync, XIGrabModeAsync, False, &Mask, 1, Any),
        0)
        << "the first grab was refused";
    XSync(First.get(), False);
    // The program (and its record) starts now.
    ASSERT_TRUE(Started());
    XIGrabModifiers Again[] = {{int(XIAnyModifier), 0}};
    ASSERT_NE(XIGrabKeycode(Second.get(), Id, Keycode, Root, XIGrabModeAsync, XIGrabModeAsync, False, &Mask,
                            1, Again),
              0)
        << "the server took the second grab";
    XSync(Second.get(), False);
    XIGrabModifiers Release[] = {{int(XIAnyModifier), 0}};
    XIUngrabKeycode(First.get(), Id, Keycode, Root, 1, Release);
    XSync(First.get(), False);
    Window Frame = None;
    const Window Ours = Framed(Frame);
    Afresh();
    XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
    XSync(Manager, False);
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
    EXPECT_EQ(TypedAndRecorded(), (std::vector<std::string>{"down", "up"}))
        << "the key was taken for the refused grab";
    XDestroyWindow(Manager, Frame);
    XSync(Manager, False);
}

} // namespace

namespace {

// A person chooses another desktop (the window manager takes the focus off the program's window
// to none, with none of the program's windows showing or going) and comes back: the manager gives
// the focus back through the frame of the program's window, as it does before it focuses the window
// itself. The person is back at the program: the key typed then is the program's.
TEST_F(KeyHandOver, DISABLED_AKeyTypedAfterThePersonCameBackToTheProgramsFrameIsTheProgramsStray)
{
    Window Frame = None;
    const Window Ours = Framed(Frame);
    Afresh();
    XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
    XSync(Manager, False);
    // Away to another desktop: the key typed there is nobody's.
    XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
    XSync(Manager, False);
    ASSERT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "a key typed on another desktop was taken";
    // Back: the frame first.
    XSetInputFocus(Manager, Frame, RevertToPointerRoot, CurrentTime);
    XSync(Manager, False);
    EXPECT_EQ(TypedAndRecorded(), (std::vector<std::string>{"down", "up"}))
        << "a key typed back at the program was lost";
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
    XDestroyWindow(Manager, Frame);
    XSync(Manager, False);
}

} // namespace
