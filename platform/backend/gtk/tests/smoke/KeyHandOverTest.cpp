// Who moved the focus off the program's window to no window, as the key record judges it: a key
// typed then is the program's only while the window manager hands the focus on between the
// program's own windows; a person's move (another program's request, or one the program's own
// focus request has already answered) leaves the key to nobody.

#include "KeyWatchFixture.h"

#include "platform/backend/gtk/KeyMapWatch.h"
#include "platform/testing/Commands.h"
#include "platform/testing/XDisplay.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using keywatch::Conn;
using keywatch::Eventually;
using keywatch::Shown;

class KeyHandOver : public keywatch::KeyWatchTest {
protected:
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

    // Types the key into the program's window W, which has the focus, and reads it as the program
    // does: the strays handed on before it ("down"/"up"), or "not given" when W got no key.
    std::vector<std::string> TypedInto(Window W)
    {
        XSelectInput(Program, W, KeyPressMask);
        XSync(Program, False);
        Type();
        std::vector<std::string> Keys;
        XEvent E;
        if (!Eventually([&] { return XCheckTypedWindowEvent(Program, W, KeyPress, &E); }))
            return {"not given"};
        std::vector<KeyMapWatch::Stray> Before;
        if (Watch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, Before) != XK_a)
            Keys.push_back("misread");
        for (const KeyMapWatch::Stray& S : Before)
            if (S.Keycode == Keycode)
                Keys.push_back(S.Press ? "down" : "up");
        return Keys;
    }

    // A window of the program's in a frame of the manager's, shown, the focus on it as the manager
    // gives it.
    Window Framed(Window& Frame)
    {
        const Window W = KeyWatchTest::Framed(Frame);
        GiveFocus(W);
        return W;
    }
};

// The program closes a window and gives the focus to another of its own windows itself; a moment
// later a person chooses another desktop, and the window manager takes the focus off the program's
// window to none. The window manager handed nothing on (the program had already placed the focus),
// so the key typed on the other desktop is nobody's.
TEST_F(KeyHandOver, AFocusTheProgramPlacedItselfEndsTheHandOver)
{
    const Window Root = DefaultRootWindow(Program);
    Window FrameA = None, FrameB = None;
    const Window A = Framed(FrameA);
    const Window B = Framed(FrameB);
    const Window Dialog = Shown(Program, Root);
    GiveFocus(A);
    Afresh();
    GiveFocus(A);
    // The program closes its dialog and focuses B itself.
    XDestroyWindow(Program, Dialog);
    XSync(Program, False);
    XSetInputFocus(Program, B, RevertToParent, CurrentTime);
    XSync(Program, False);
    // A person's desktop switch.
    GiveFocus(None, RevertToNone);
    EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "a key typed on another desktop was taken";
    XDestroyWindow(Program, A);
    XDestroyWindow(Program, B);
    XSync(Program, False);
    XDestroyWindow(Manager, FrameA);
    XDestroyWindow(Manager, FrameB);
    XSync(Manager, False);
}

// The program shows two windows of its own, and the window manager gives neither the focus: the
// handing on ends all the same once the program places the focus itself (on one of them, or on
// none while the manager gives it back to the main window), once the manager gives it to another
// program's window (and back), or keeps it on the main window. A person's desktop switch then
// leaves the key typed there to nobody.
TEST_F(KeyHandOver, TheHandOverOfWindowsShownEndsWithoutTheirFocus)
{
    const Window Root = DefaultRootWindow(Program);
    Conn Other(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Other);
    const Window Theirs = Shown(Other.get(), Root);
    XSync(Other.get(), False);
    struct Case {
        const char* Name;
        std::function<void(Window Main, Window First)> Do;
    };
    const Case Cases[] = {
        {"the program focuses one of them itself",
         [&](Window, Window First) {
             XSetInputFocus(Program, First, RevertToParent, CurrentTime);
             XSync(Program, False);
         }},
        {"the program gives the focus up itself, the manager gives it to the main window",
         [&](Window Main, Window) {
             XSetInputFocus(Program, None, RevertToNone, CurrentTime);
             XSync(Program, False);
             GiveFocus(Main);
         }},
        {"the manager gives the focus to another program's window, then to the main window",
         [&](Window Main, Window) {
             GiveFocus(Theirs, RevertToNone);
             GiveFocus(Main);
         }},
        {"the manager keeps the focus on the main window", [&](Window Main, Window) { GiveFocus(Main); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Window Frame = None;
        const Window Main = Framed(Frame);
        Afresh();
        GiveFocus(Main);
        const Window First = Shown(Program, Root);
        const Window Second = Shown(Program, Root);
        C.Do(Main, First);
        // A person's desktop switch.
        GiveFocus(None, RevertToNone);
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{})
            << "a key typed on another desktop was taken";
        XDestroyWindow(Program, First);
        XDestroyWindow(Program, Second);
        XDestroyWindow(Program, Main);
        XSync(Program, False);
        XDestroyWindow(Manager, Frame);
        XSync(Manager, False);
        Afresh();
    }
}

// A program that holds another program's window inside one of its own (a panel's tray holding an
// icon, as embedders do) is no window manager: its taking the focus off the program's window to
// none, right after the program showed or closed a window, is another program's move, and the key
// typed then is nobody's, as it is for any other program.
TEST_F(KeyHandOver, AnEmbedderTakingTheFocusOffIsNoWindowManager)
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
        GiveFocus(Ours);
        Afresh();
        GiveFocus(Ours);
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
TEST_F(KeyHandOver, AProgramInTheEndedManagersPlaceIsNoWindowManager)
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
TEST_F(KeyHandOver, ARequestThatChangesNothingOnTheScreenStartsNoHandOver)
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
        GiveFocus(Ours);
        C.Do(Program, Ours, Hidden, Inside);
        XSync(Program, False);
        // A person's desktop switch.
        GiveFocus(None, RevertToNone);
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
TEST_F(KeyHandOver, AKeyGrabRefusedForAGrabHeldBeforeTheStartTakesNoKey)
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
    GiveFocus(Ours);
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
    // The key waits for the window given the focus next: the program's.
    EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{});
    const Window Next = Shown(Program, Root);
    XSelectInput(Program, Next, KeyPressMask);
    XSync(Program, False);
    XSetInputFocus(Manager, Next, RevertToParent, CurrentTime);
    XSync(Manager, False);
    EXPECT_EQ(TypedInto(Next), (std::vector<std::string>{"down", "up"}))
        << "the key was taken for the refused grab";
    XDestroyWindow(Program, Next);
    XDestroyWindow(Manager, Frame);
    XSync(Manager, False);
}

} // namespace

namespace {

// A person chooses another desktop (the window manager takes the focus off the program's window
// to none, with none of the program's windows showing or going) and comes back: the manager gives
// the focus back through the frame of the program's window, as it does before it focuses the window
// itself. The person is back at the program: the key typed then is the program's.
TEST_F(KeyHandOver, AKeyTypedAfterThePersonCameBackToTheProgramsFrameIsTheProgramsStray)
{
    Window Frame = None;
    const Window Ours = Framed(Frame);
    Afresh();
    GiveFocus(Ours);
    // Away to another desktop: the key typed there is nobody's.
    GiveFocus(None, RevertToNone);
    ASSERT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "a key typed on another desktop was taken";
    // Back: the frame first.
    GiveFocus(Frame, RevertToPointerRoot);
    EXPECT_EQ(TypedAndRecorded(), (std::vector<std::string>{"down", "up"}))
        << "a key typed back at the program was lost";
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
    XDestroyWindow(Manager, Frame);
    XSync(Manager, False);
}

} // namespace

namespace {

// The server's time now, as a change of a property of W (which X is told of) stamps it.
std::uint32_t ServerTime(Display* X, Window W)
{
    const Atom Stamp = XInternAtom(X, "DRAWMERE_TEST_STAMP", False);
    XSelectInput(X, W, PropertyChangeMask);
    XChangeProperty(X, W, Stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent E;
    do
        XWindowEvent(X, W, PropertyChangeMask, &E);
    while (E.xproperty.atom != Stamp);
    return std::uint32_t(E.xproperty.time);
}

// The program shows a dialog over its main window, and the window manager hands the focus on to
// it, however late and by whatever way: the keys typed into no window meanwhile are the
// program's, each once. Once the dialog has the focus, a person choosing another desktop leaves
// the key typed there to nobody.
TEST_F(KeyHandOver, KeysTypedWhileTheManagerHandsTheFocusOnAreTheProgramsHoweverLateAndHoweverItGoes)
{
    struct Shape {
        const char* Name;
        bool Late; // the manager starts more than five seconds of server time after the show
        // The manager's moves before the dialog: 0 for none, 1 for the main window.
        std::vector<int> Moves;
    };
    const Shape Shapes[] = {
        {"through no window", false, {0}},
        {"through no window, long after the show", true, {0}},
        {"through no window, back to the main window and through no window again", false, {0, 1, 0}},
    };
    for (const Shape& S : Shapes) {
        SCOPED_TRACE(S.Name);
        Window MainFrame = None, DialogFrame = None;
        const Window Main = Framed(MainFrame);
        Afresh();
        GiveFocus(Main);
        // The dialog, put into its frame and shown.
        DialogFrame = Shown(Manager, DefaultRootWindow(Manager));
        const Window Dialog = XCreateSimpleWindow(Program, DefaultRootWindow(Program), 0, 0, 50, 50, 0, 0, 0);
        XSelectInput(Program, Dialog, KeyPressMask);
        XSync(Program, False);
        XReparentWindow(Manager, Dialog, DialogFrame, 0, 0);
        XSync(Manager, False);
        XMapWindow(Program, Dialog);
        XSync(Program, False);
        if (S.Late) {
            const std::uint32_t Shown = ServerTime(Program, Main);
            while (std::int32_t(ServerTime(Program, Main) - Shown) <= 5000)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (const int To : S.Moves) {
            GiveFocus(To ? Main : None);
            if (!To)
                EXPECT_EQ(TypedAndRecorded(), (std::vector<std::string>{"down", "up"}))
                    << "a key typed while the manager handed the focus on was lost";
        }
        GiveFocus(Dialog);
        EXPECT_EQ(TypedInto(Dialog), std::vector<std::string>{}) << "the dialog's key was not read once";
        GiveFocus(None, RevertToNone);
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{})
            << "a key typed on another desktop was taken";
        XDestroyWindow(Program, Dialog);
        XDestroyWindow(Program, Main);
        XSync(Program, False);
        XDestroyWindow(Manager, DialogFrame);
        XDestroyWindow(Manager, MainFrame);
        XSync(Manager, False);
        Afresh();
    }
}

} // namespace

namespace {

// Where a key typed went, as the server sent it and the record judged it.
enum class Dest { Ours, Other, Tray, Stray, Nobody };

const char* Named(Dest D)
{
    switch (D) {
    case Dest::Ours:
        return "the program's focused window";
    case Dest::Other:
        return "another program's window";
    case Dest::Tray:
        return "the tray";
    case Dest::Stray:
        return "the program, as a stray";
    default:
        return "nobody";
    }
}

// What has the focus: none, the manager's own window, a frame or a window of the program's (I:
// which), another program's window, a panel's tray; the root, following the pointer (set so, or
// reverted there from a window of ours taken off it), with no window under the pointer.
enum class On { Nothing, Manager, Frame, Ours, Other, Tray, Pointer, Root };

struct Target {
    On Kind;
    int I = 0;
    bool operator==(const Target& T) const
    {
        return Kind == T.Kind && (I == T.I || (Kind != On::Frame && Kind != On::Ours));
    }
};

// Who asks for a focus.
enum class By { Program, Manager, Other, Panel };

// The rule the record follows, kept apart from it: keys typed into no window after the focus was
// last on a program's window of ours are the program's, unless a person took the focus off ours
// (another program's request, or the window manager's while it hands nothing on between our
// windows). The manager hands the focus on from the moment the program shows a window (until the
// focus reaches it) or hides or destroys the one with the focus (until the focus reaches one of
// ours), and stops once the program or any other program but the manager places the focus, the
// manager gives it to another program's window, keeps it on the window of ours that has it before
// doing anything of the change, or, once a window it handed the focus on to has had it, keeps it
// there or a key reaches that window, or a person clicks. A manager starting anew (restarted)
// hands the focus on from the moment it takes it off ours until it reaches one of ours: it frames
// our windows after that move, and has started once it frames one. A manager that took the focus
// off ours to no window and then takes a shown window of ours out of its frame, or ends, made that
// move as it ended (the focus is to come back), unless a person clicked since. Keys typed after
// the window of ours that had the focus (or gave it up to no window) went wait for the window given
// the focus next: the program's strays when it is one of ours, nobody's when another program's.
struct Model {
    static constexpr int Count = 3;
    Target Focus{On::Other};
    bool Shown[Count] = {};
    // Windows that asked not to be focused, and windows made popups after they were made (which
    // the manager passes over).
    bool NoFocus[Count] = {}, Passed[Count] = {};
    bool LastOurs = false, Left = false;
    // Left by the manager's own move.
    bool LeftByManager = false;
    std::set<int> Awaited;
    bool Hiding = false, Reached = false, Acted = false;
    // The manager named itself anew and has given no window the focus yet.
    bool Starting = false;
    // A window of ours that had the focus went (keys wait), the window of ours that gave the focus
    // up to no window (-1: none), the keys waiting, and those since handed on (before the next key).
    bool Bereft = false;
    int GivenUp = -1;
    int Waiting = 0, Owed = 0;

    bool Handing() const { return Hiding || !Awaited.empty(); }
    // A person clicks: what the manager does next answers the click, and a move it made before
    // (the focus taken off ours to none) is the person's whatever the manager does next, ending
    // too.
    void Clicked()
    {
        HandedOn();
        Starting = false;
        LeftByManager = false;
    }
    void HandedOn()
    {
        Awaited.clear();
        Hiding = false;
        Reached = Acted = false;
    }
    // A focus that a window of ours moved to it gave up: on no window, following the pointer.
    static bool GivenUpTo(const Target& T)
    {
        return T.Kind == On::Nothing || T.Kind == On::Manager || T.Kind == On::Frame || T.Kind == On::Pointer;
    }
    // Window I, or the window that held it, goes (hidden, destroyed, taken out of its frame): the
    // keys typed from now on wait, when it gave the focus up.
    void GivenUpGone(int I)
    {
        if (GivenUp == I && GivenUpTo(Focus)) {
            Bereft = true;
            GivenUp = -1;
        }
    }
    static bool Nobodys(const Target& T)
    {
        return T.Kind == On::Nothing || T.Kind == On::Manager || T.Kind == On::Frame ||
               T.Kind == On::Pointer || T.Kind == On::Root;
    }

    void Focused(By Who, const Target& T)
    {
        const bool ByManager = Who == By::Manager;
        const bool WasHanding = Handing();
        const bool Starts = ByManager && Starting;
        if (!ByManager || (T == Focus && T.Kind == On::Ours && (Reached || !Acted)))
            HandedOn();
        else
            Acted = true;
        if (T == Focus)
            return;
        const Target Was = Focus;
        Focus = T;
        GivenUp = Was.Kind == On::Ours && GivenUpTo(T) ? Was.I : -1;
        if (T.Kind == On::Ours || T.Kind == On::Other || T.Kind == On::Tray) {
            if (T.Kind == On::Ours)
                Owed += Waiting;
            Waiting = 0;
            Bereft = false;
        }
        if (T.Kind == On::Ours)
            LastOurs = true;
        else if (!Nobodys(T))
            LastOurs = false;
        if (Who != By::Program && Was.Kind == On::Ours && Nobodys(T)) {
            Left = !(ByManager && (WasHanding || Starts));
            LeftByManager = Left && ByManager;
            if (Starts)
                Hiding = true;
        } else if (Who == By::Program || !Nobodys(T))
            Left = false;
        if (Who != By::Program && Was.Kind != On::Ours && T.Kind == On::Frame) {
            Left = false;
            LastOurs = true;
        }
        if (T.Kind == On::Ours) {
            if (Awaited.erase(T.I) || Hiding)
                Reached = true;
            Hiding = false;
        } else if (!Nobodys(T)) {
            HandedOn();
        }
        if (ByManager && !Nobodys(T))
            Starting = false;
    }
    void Show(int I)
    {
        if (Shown[I])
            return;
        Shown[I] = true;
        if (Passed[I] || NoFocus[I])
            return;
        Awaited.insert(I);
        Reached = Acted = false;
    }
    // Hidden or destroyed: the focus on it reverts to its frame. Only with the focus on it (or
    // on its frame) is there a focus to hand on.
    void Hide(int I)
    {
        GivenUpGone(I);
        if (!Shown[I])
            return;
        Shown[I] = false;
        Awaited.erase(I);
        if ((Focus.Kind != On::Ours && Focus.Kind != On::Frame) || Focus.I != I)
            return;
        if (!Passed[I]) {
            Hiding = true;
            Reached = Acted = false;
        }
        if (Focus.Kind == On::Ours) {
            Focus = Target{On::Frame, I};
            Bereft = true;
        }
    }
    // The manager puts window I into a frame, or takes it out (shown, it is hidden and shown
    // again meanwhile): the focus on it reverts to the window it was in (the root, or the frame).
    void Reframed(int I, bool Into)
    {
        ManagerWorked();
        // Framing our windows anew, a starting manager has taken the focus off them if it was to.
        if (Into)
            Starting = false;
        if (!Into && Shown[I])
            Ending();
        if (Focus.Kind == On::Ours && Focus.I == I && Shown[I]) {
            Focus = Into ? Target{On::Root} : Target{On::Frame, I};
            Bereft = true;
        } else {
            GivenUpGone(I);
        }
    }
    void Ending()
    {
        if (Left && LeftByManager) {
            Left = LeftByManager = false;
            Hiding = true;
        }
    }
    // The manager ends: its windows go, and the focus on one of them reverts to none.
    void ManagerEnded()
    {
        Ending();
        LeftByManager = false;
        if (Focus.Kind == On::Frame || Focus.Kind == On::Manager)
            Focus = Target{On::Nothing};
    }
    // The manager shows, hides, moves or destroys a window.
    void ManagerWorked()
    {
        if (Handing())
            Acted = true;
    }
    Dest Typed()
    {
        switch (Focus.Kind) {
        case On::Ours:
            if (Reached)
                HandedOn();
            return Dest::Ours;
        case On::Other:
            return Dest::Other;
        case On::Tray:
            return Dest::Tray;
        default:
            if (LastOurs && !Left && Bereft) {
                ++Waiting;
                return Dest::Nobody;
            }
            return LastOurs && !Left ? Dest::Stray : Dest::Nobody;
        }
    }
};

// Shows, hides and destroys of the program's windows in frames (and of windows the manager never
// sees: a popup, a window inside another), focus moves by the window manager, the program, another
// program and a panel's tray, in random order with keys between: each key reaches exactly where
// the rule says. KEY_HANDOVER_RUNS sets the number of runs (each of its own seed, from
// KEY_HANDOVER_SEED on), KEY_HANDOVER_STEPS their length.
TEST_F(KeyHandOver, EveryKeyReachesWhereTheHandOverRuleSendsIt)
{
    const Window Root = DefaultRootWindow(Program);
    const auto Number = [](const char* Name, unsigned Default) {
        const char* V = std::getenv(Name);
        return V ? unsigned(std::strtoul(V, nullptr, 10)) : Default;
    };
    const unsigned Runs = Number("KEY_HANDOVER_RUNS", 4), Steps = Number("KEY_HANDOVER_STEPS", 300);
    const unsigned Seed = Number("KEY_HANDOVER_SEED", 1);
    Conn Other(uitest::OpenDisplay(), XCloseDisplay), Panel(uitest::OpenDisplay(), XCloseDisplay),
        Icon(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Other && Panel && Icon);
    // The window manager, on a connection of its own (it ends as it restarts), names its own window.
    Conn Wm(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Wm);
    const Atom Check = XInternAtom(Wm.get(), "_NET_SUPPORTING_WM_CHECK", False);
    const auto NamesItself = [&] {
        const Window W = Shown(Wm.get(), Root);
        XChangeProperty(Wm.get(), Root, Check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&W), 1);
        XSync(Wm.get(), False);
        return W;
    };
    Window Own = NamesItself();
    const Window Theirs = Shown(Other.get(), Root);
    XSelectInput(Other.get(), Theirs, KeyPressMask);
    XSync(Other.get(), False);
    const Window Tray = Shown(Panel.get(), Root);
    XSelectInput(Panel.get(), Tray, KeyPressMask);
    // The tray holds another program's icon and the program's own.
    const Window Item = XCreateSimpleWindow(Icon.get(), Root, 0, 0, 16, 16, 0, 0, 0);
    XSync(Icon.get(), False);
    const Window OurItem = XCreateSimpleWindow(Program, Root, 0, 0, 16, 16, 0, 0, 0);
    XSync(Program, False);
    for (const Window In : {Item, OurItem}) {
        XReparentWindow(Panel.get(), In, Tray, 0, 0);
        XMapWindow(Panel.get(), In);
    }
    XSync(Panel.get(), False);
    // A popup of the program's, which the manager passes over.
    XSetWindowAttributes Passed{};
    Passed.override_redirect = True;
    const Window Popup = XCreateWindow(Program, Root, 0, 0, 20, 20, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect, &Passed);
    XSync(Program, False);

    Window Frames[Model::Count] = {}, Wins[Model::Count] = {}, Inner[Model::Count] = {};
    const auto Make = [&](int I) {
        Wins[I] = XCreateSimpleWindow(Program, Root, 0, 0, 50, 50, 0, 0, 0);
        XSelectInput(Program, Wins[I], KeyPressMask);
        Inner[I] = XCreateSimpleWindow(Program, Wins[I], 0, 0, 10, 10, 0, 0, 0);
        XSync(Program, False);
        XReparentWindow(Wm.get(), Wins[I], Frames[I], 0, 0);
        XSync(Wm.get(), False);
    };
    for (int I = 0; I < Model::Count; ++I) {
        Frames[I] = Shown(Wm.get(), Root);
        Make(I);
    }
    // The key presses X was given; those of the program's are read as the program reads them,
    // with no stray before them (each was taken after its own key).
    const auto Drain = [&](Display* X) {
        XSync(X, False);
        int Keys = 0;
        while (XPending(X)) {
            XEvent E;
            XNextEvent(X, &E);
            if (E.type != KeyPress)
                continue;
            ++Keys;
            std::vector<KeyMapWatch::Stray> Before;
            if (X == Program)
                EXPECT_EQ(Watch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, Before),
                          unsigned(XK_a));
            EXPECT_TRUE(Before.empty()) << "a stray came late";
        }
        return Keys;
    };
    const auto WindowOf = [&](const Target& T) {
        switch (T.Kind) {
        case On::Manager:
            return Own;
        case On::Frame:
            return Frames[T.I];
        case On::Ours:
            return Wins[T.I];
        case On::Other:
            return Theirs;
        case On::Tray:
            return Tray;
        case On::Pointer:
            return Window(PointerRoot);
        case On::Root:
            return Root;
        default:
            return Window(None);
        }
    };

    for (unsigned Run = 0; Run < Runs; ++Run) {
        std::mt19937 Random(Seed + Run);
        SCOPED_TRACE("seed " + std::to_string(Seed + Run));
        const auto Pick = [&](int N) { return int(Random() % unsigned(N)); };
        Model M;
        // Every window of ours hidden, one the manager focuses, the focus on another program's
        // window.
        for (int I = 0; I < Model::Count; ++I) {
            XUnmapWindow(Program, Wins[I]);
            XWMHints Hints{};
            Hints.flags = InputHint;
            Hints.input = True;
            XSetWMHints(Program, Wins[I], &Hints);
            XSetWindowAttributes A{};
            A.override_redirect = False;
            XChangeWindowAttributes(Program, Wins[I], CWOverrideRedirect, &A);
        }
        XUnmapWindow(Program, Popup);
        XSync(Program, False);
        XSetInputFocus(Wm.get(), Theirs, RevertToNone, CurrentTime);
        XSync(Wm.get(), False);
        TypedAndRecorded();
        Drain(Program);
        Drain(Other.get());
        Drain(Panel.get());
        std::string Trail;
        // A key typed: it reaches where the rule says, once.
        const auto Key = [&] {
            Window Focus = None;
            int Revert = 0;
            XGetInputFocus(Manager, &Focus, &Revert);
            ASSERT_EQ(Focus, WindowOf(M.Focus)) << "the model lost the focus after:" << Trail;
            // The keys that waited for the window of ours now focused come first.
            const int Owed = std::exchange(M.Owed, 0);
            const Dest Want = M.Typed();
            std::vector<std::string> Strays = TypedAndRecorded();
            ASSERT_GE(Strays.size(), std::size_t(2 * Owed)) << "a key that waited was lost after:" << Trail;
            for (int K = 0; K < Owed; ++K)
                ASSERT_EQ(std::vector<std::string>(Strays.begin() + 2 * K, Strays.begin() + 2 * K + 2),
                          (std::vector<std::string>{"down", "up"}))
                    << Trail;
            Strays.erase(Strays.begin(), Strays.begin() + 2 * Owed);
            const int ToOurs = Drain(Program), ToOther = Drain(Other.get()), ToTray = Drain(Panel.get());
            const Dest Got = !Strays.empty() ? Dest::Stray
                             : ToOurs        ? Dest::Ours
                             : ToOther       ? Dest::Other
                             : ToTray        ? Dest::Tray
                                             : Dest::Nobody;
            ASSERT_EQ(ToOurs + ToOther + ToTray + (Strays.empty() ? 0 : 1), Got == Dest::Nobody ? 0 : 1)
                << "a key went to more than one place after:" << Trail;
            if (Got == Dest::Stray)
                ASSERT_EQ(Strays, (std::vector<std::string>{"down", "up"})) << Trail;
            ASSERT_EQ(std::string(Named(Got)), std::string(Named(Want))) << "after:" << Trail;
        };
        // One action (Roll: which, out of a hundred; I: the window of ours it concerns); Burst: the
        // manager's focus goes to another program's window more seldom. False when not possible now.
        const auto Act = [&](int Roll, int I, bool Burst) {
            std::string Did;
            if (Roll < 30) {
                Key();
                Did = "key";
            } else if (Roll < 42) {
                XMapWindow(Program, Wins[I]);
                XSync(Program, False);
                M.Show(I);
                Did = "program shows " + std::to_string(I);
            } else if (Roll < 52) {
                XUnmapWindow(Program, Wins[I]);
                XSync(Program, False);
                M.Hide(I);
                Did = "program hides " + std::to_string(I);
            } else if (Roll < 55) {
                XDestroyWindow(Program, Wins[I]);
                XSync(Program, False);
                M.Hide(I);
                if (M.GivenUp == I)
                    M.GivenUp = -1;
                Make(I);
                M.ManagerWorked();
                M.NoFocus[I] = M.Passed[I] = false;
                Did = "program destroys " + std::to_string(I);
            } else if (Roll < 58) {
                // Windows the manager never sees: a popup, a window inside one of ours.
                const Window W = Roll < 57 ? Popup : Inner[I];
                if (Roll == 55 || (Roll == 57 && Pick(2)))
                    XMapWindow(Program, W);
                else
                    XUnmapWindow(Program, W);
                XSync(Program, False);
                Did = "program shows or hides a popup or inner window";
            } else if (Roll < 59) {
                XMapWindow(Wm.get(), Frames[I]);
                XSync(Wm.get(), False);
                M.ManagerWorked();
                Did = "manager maps frame " + std::to_string(I);
            } else if (Roll < 60) {
                // The program asks the manager not to focus a window (or to again), or makes it a
                // popup (or no longer one).
                const int How = Pick(4);
                if (How < 2) {
                    XWMHints Hints{};
                    Hints.flags = InputHint;
                    Hints.input = How == 0 ? False : True;
                    XSetWMHints(Program, Wins[I], &Hints);
                    M.NoFocus[I] = How == 0;
                } else {
                    XSetWindowAttributes A{};
                    A.override_redirect = How == 2 ? True : False;
                    XChangeWindowAttributes(Program, Wins[I], CWOverrideRedirect, &A);
                    M.Passed[I] = How == 2;
                }
                XSync(Program, False);
                Did = "program sets window " + std::to_string(I) + " kind " + std::to_string(How);
            } else if (Roll < 82) {
                // The manager's focus.
                // While it hands on, seldom another program's window, and now and then the window
                // of ours that has the focus again.
                const int Kind = Burst ? std::string("001122444443")[std::size_t(Pick(12))] - '0' : Pick(5);
                if (Burst && M.Focus.Kind == On::Ours && Pick(2))
                    I = M.Focus.I;
                const Target T = Kind == 0   ? Target{On::Nothing}
                                 : Kind == 1 ? Target{On::Manager}
                                 : Kind == 2 ? Target{On::Frame, I}
                                 : Kind == 3 ? Target{On::Other}
                                             : Target{On::Ours, I};
                if (T.Kind == On::Ours && !M.Shown[I])
                    return false;
                XSetInputFocus(Wm.get(), WindowOf(T), T.Kind == On::Ours ? RevertToParent : RevertToNone,
                               CurrentTime);
                XSync(Wm.get(), False);
                M.Focused(By::Manager, T);
                Did = "manager focuses " + std::to_string(int(T.Kind)) + "/" + std::to_string(T.I);
            } else if (Roll < 91) {
                // The program's own.
                const bool ToNone = Pick(4) == 0;
                if (!ToNone && !M.Shown[I])
                    return false;
                XSetInputFocus(Program, ToNone ? None : Wins[I], ToNone ? RevertToNone : RevertToParent,
                               CurrentTime);
                XSync(Program, False);
                M.Focused(By::Program, ToNone ? Target{On::Nothing} : Target{On::Ours, I});
                Did = ToNone ? "program focuses none" : "program focuses " + std::to_string(I);
            } else if (Roll < 96) {
                const bool ToNone = Pick(2);
                XSetInputFocus(Other.get(), ToNone ? None : Theirs, RevertToNone, CurrentTime);
                XSync(Other.get(), False);
                M.Focused(By::Other, ToNone ? Target{On::Nothing} : Target{On::Other});
                Did = ToNone ? "other program focuses none" : "other program focuses its window";
            } else {
                const bool ToNone = Pick(2);
                XSetInputFocus(Panel.get(), ToNone ? None : Tray, RevertToNone, CurrentTime);
                XSync(Panel.get(), False);
                M.Focused(By::Panel, ToNone ? Target{On::Nothing} : Target{On::Tray});
                Did = ToNone ? "tray focuses none" : "tray focuses itself";
            }
            Trail += "\n  " + Did;
            return true;
        };
        // The window manager restarts, keys typed between its moves: it takes our windows out of
        // its frames (the focus on one reverts to its frame), may set the focus to follow the
        // pointer, and ends (its frames go, and the focus on one); the program may focus a window of
        // its own meanwhile. The new one names itself, may take the focus to its own window, frames
        // every window of ours anew (the focus on one reverts to the root) and gives the focus to
        // one that shows, or to none of them.
        const auto Restart = [&] {
            const auto Now = [&] {
                if (Pick(2))
                    Act(0, 0, true);
            };
            // It may first take the focus off our windows, to none, to follow the pointer or to
            // its own window.
            if (const int To = Pick(6); To < 3) {
                const Target T = To == 0   ? Target{On::Nothing}
                                 : To == 1 ? Target{On::Pointer}
                                           : Target{On::Manager};
                XSetInputFocus(Wm.get(), WindowOf(T), RevertToNone, CurrentTime);
                XSync(Wm.get(), False);
                M.Focused(By::Manager, T);
                Trail += "\n  manager focuses " + std::to_string(int(T.Kind));
                Now();
                // A person clicks the desktop's background before the manager goes on.
                if (Pick(3) == 0) {
                    XTestFakeButtonEvent(Manager, 1, True, CurrentTime);
                    XTestFakeButtonEvent(Manager, 1, False, CurrentTime);
                    XSync(Manager, False);
                    M.Clicked();
                    Trail += "\n  a person clicks";
                    Now();
                }
            }
            std::vector<int> Order(Model::Count);
            std::iota(Order.begin(), Order.end(), 0);
            std::shuffle(Order.begin(), Order.end(), Random);
            for (const int I : Order) {
                XReparentWindow(Wm.get(), Wins[I], Root, 0, 0);
                XSync(Wm.get(), False);
                M.Reframed(I, false);
                Now();
            }
            if (Pick(2)) {
                XSetInputFocus(Wm.get(), PointerRoot, RevertToNone, CurrentTime);
                XSync(Wm.get(), False);
                M.Focused(By::Manager, Target{On::Pointer});
                Now();
            }
            const Window Gone = Own;
            Wm.reset(uitest::OpenDisplay());
            // On once the server has taken the old manager's end (its windows gone).
            xcb_connection_t* C = XGetXCBConnection(Program);
            if (!Wm || !Eventually([&] {
                    xcb_generic_error_t* E = nullptr;
                    std::free(xcb_get_window_attributes_reply(
                        C, xcb_get_window_attributes(C, xcb_window_t(Gone)), &E));
                    const bool Ended = E != nullptr;
                    std::free(E);
                    return Ended;
                }))
                return false;
            M.ManagerEnded();
            Trail += "\n  manager ends";
            Now();
            if (const int I = Pick(Model::Count); Pick(2) && M.Shown[I]) {
                XSetInputFocus(Program, Wins[I], RevertToParent, CurrentTime);
                XSync(Program, False);
                M.Focused(By::Program, Target{On::Ours, I});
                Trail += "\n  program focuses " + std::to_string(I);
                Now();
            }
            Own = NamesItself();
            M.Starting = true;
            Trail += "\n  manager starts";
            Now();
            if (Pick(3)) {
                XSetInputFocus(Wm.get(), Own, RevertToNone, CurrentTime);
                XSync(Wm.get(), False);
                M.Focused(By::Manager, Target{On::Manager});
                Trail += "\n  manager focuses its own window";
                Now();
            }
            std::shuffle(Order.begin(), Order.end(), Random);
            for (const int I : Order) {
                Frames[I] = Shown(Wm.get(), Root);
                M.ManagerWorked();
                XReparentWindow(Wm.get(), Wins[I], Frames[I], 0, 0);
                XSync(Wm.get(), False);
                M.Reframed(I, true);
                Trail += "\n  manager frames " + std::to_string(I);
                Now();
            }
            if (const int I = Pick(Model::Count); Pick(5) && M.Shown[I]) {
                XSetInputFocus(Wm.get(), Wins[I], RevertToParent, CurrentTime);
                XSync(Wm.get(), False);
                M.Focused(By::Manager, Target{On::Ours, I});
                Trail += "\n  manager focuses " + std::to_string(I);
                Now();
            }
            return true;
        };
        for (unsigned Step = 0; Step < Steps && !HasFatalFailure(); ++Step) {
            const int I = Pick(Model::Count);
            if (Pick(30) == 0) {
                Trail += "\n  manager restarts:";
                ASSERT_TRUE(Restart());
                continue;
            }
            if (Pick(5) >= 2) {
                Act(Pick(100), I, false);
                continue;
            }
            // The program shows, hides or destroys a window or two (or a popup), and the manager
            // hands the focus on in a few moves, keys typed between.
            for (int Change = 0, Changes = 1 + Pick(2); Change < Changes; ++Change)
                Act(Pick(4) ? 30 + Pick(25) : 55, Pick(Model::Count), true);
            for (int Move = 0, Moves = 1 + Pick(4); Move < Moves && !HasFatalFailure(); ++Move) {
                // Now and then a person clicks the desktop's background: what the manager does
                // next answers the click.
                if (Pick(12) == 0) {
                    XTestFakeButtonEvent(Manager, 1, True, CurrentTime);
                    XTestFakeButtonEvent(Manager, 1, False, CurrentTime);
                    XSync(Manager, False);
                    M.Clicked();
                    Trail += "\n  a person clicks";
                } else if (Pick(12) == 0) {
                    // A turn or tilt of the wheel is no click.
                    const unsigned Button = 4 + unsigned(Pick(4));
                    XTestFakeButtonEvent(Manager, Button, True, CurrentTime);
                    XTestFakeButtonEvent(Manager, Button, False, CurrentTime);
                    XSync(Manager, False);
                    Trail += "\n  a person turns the wheel " + std::to_string(Button);
                }
                // Now and then the manager shows a frame, or the program, another program or the
                // tray moves the focus in between.
                const int Roll = Pick(10);
                Act(Roll == 0   ? 58 + Pick(2)
                    : Roll == 1 ? 82 + Pick(9)
                    : Roll == 2 ? 91 + Pick(9)
                                : 60 + Pick(22),
                    Pick(Model::Count), true);
                if (Pick(2))
                    Act(0, 0, true);
            }
        }
    }
    XDeleteProperty(Wm.get(), Root, Check);
    for (int I = 0; I < Model::Count; ++I) {
        XDestroyWindow(Program, Wins[I]);
        XDestroyWindow(Wm.get(), Frames[I]);
    }
    XDestroyWindow(Program, Popup);
    XDestroyWindow(Program, OurItem);
    XDestroyWindow(Wm.get(), Own);
    XSync(Program, False);
    XSync(Wm.get(), False);
}

} // namespace
