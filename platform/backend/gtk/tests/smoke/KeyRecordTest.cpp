// The server's record of the keys on a real X server (Xvfb): a key typed after the window that
// held the focus was taken away, before the focus is set anew, went to no program's window, and
// the record hands it on as a stray, whichever way the window went (when the window was another
// program's, once the focus goes to one of ours); a key is named by the keyboard layout it was
// typed in, also one replaced at once. A focus request the server refuses moves nothing: keys
// typed while another program's window has the focus stay its own.

#include "platform/backend/gtk/KeyMapWatch.h"
#include "platform/testing/Commands.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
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

// Waits (two minutes at most) until Done says so, asking again every few milliseconds.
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

Window MappedWindow(Display* X, Window Parent)
{
    const Window W = XCreateSimpleWindow(X, Parent, 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(X, W);
    return W;
}

// The program's connection and a window manager's, each with its own windows, and the record
// watching them with the program's windows named as ours.
class KeyRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        Program = XOpenDisplay(nullptr);
        Manager = XOpenDisplay(nullptr);
        if (!Program || !Manager)
            GTEST_SKIP() << "no X server";
        Watch = KeyMapWatch::Start(DisplayString(Program), [this] { ++Strayed; });
        ASSERT_TRUE(Watch) << "the X server has no record extension";
        const xcb_setup_t* Setup = xcb_get_setup(XGetXCBConnection(Program));
        Watch->Ours(Setup->resource_id_base, Setup->resource_id_mask);
        Keycode = XKeysymToKeycode(Manager, XK_a);
        // The record starts on a thread of its own: it runs once a key typed with the focus
        // taken from one of ours to none comes back as a stray.
        const Window Probe = MappedWindow(Program, DefaultRootWindow(Program));
        XSync(Program, False);
        ASSERT_TRUE(Eventually([&] {
            XSetInputFocus(Program, Probe, RevertToParent, CurrentTime);
            XSync(Program, False);
            XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
            Type();
            const auto Start = std::chrono::steady_clock::now();
            while (!Strayed && std::chrono::steady_clock::now() - Start < std::chrono::milliseconds(500))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return Strayed > 0;
        }));
        Taken();
        XDestroyWindow(Program, Probe);
        XSync(Program, False);
    }
    void TearDown() override
    {
        Watch.reset();
        if (Program)
            XCloseDisplay(Program);
        if (Manager)
            XCloseDisplay(Manager);
    }

    // A press and release of the key "a" through the server's test input.
    void Type()
    {
        XTestFakeKeyEvent(Manager, Keycode, True, CurrentTime);
        XTestFakeKeyEvent(Manager, Keycode, False, CurrentTime);
        XSync(Manager, False);
    }

    // Types the key and waits until the record has both its events: the strays then waiting, as
    // "down"/"up" of the key typed (none when the key went to another program's window).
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
        Strayed = 0;
        return Keys;
    }

    // The strays waiting, as "down"/"up" of the key typed, once the record has told of one.
    std::vector<std::string> Taken()
    {
        std::vector<std::string> Keys;
        if (!Eventually([&] { return Strayed > 0; }))
            return Keys;
        // Both events of the key are recorded by the time its release is. With no GDK here, no
        // key recorded by now can still come to a window of ours.
        Eventually([&] {
            for (const KeyMapWatch::Stray& S : Watch->Strays(Watch->Mark()))
                if (S.Keycode == Keycode)
                    Keys.push_back(S.Press ? "down" : "up");
            return Keys.size() >= 2 && Keys.back() == "up";
        });
        Strayed = 0;
        return Keys;
    }

    Display* Program = nullptr;
    Display* Manager = nullptr;
    std::unique_ptr<KeyMapWatch> Watch;
    std::atomic<int> Strayed{0};
    KeyCode Keycode = 0;
};

} // namespace

TEST_F(KeyRecord, AKeyTypedAfterTheFocusedWindowWentIsAStray)
{
    struct Way {
        const char* Name;
        std::function<void(Display* Program, Display* Manager, Window Frame, Window Ours)> Take;
    };
    const Way Ways[] = {
        {"the program hides its window", [](Display* P, Display*, Window, Window W) { XUnmapWindow(P, W); }},
        {"the program destroys its window",
         [](Display* P, Display*, Window, Window W) { XDestroyWindow(P, W); }},
        {"the manager hides its frame", [](Display*, Display* M, Window F, Window) { XUnmapWindow(M, F); }},
        {"the manager hides what its frame holds",
         [](Display*, Display* M, Window F, Window) { XUnmapSubwindows(M, F); }},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        // A window of the program in a frame of the window manager's, the focus on it as the
        // program sets it (back to the frame when the window goes).
        const Window Frame = MappedWindow(Manager, DefaultRootWindow(Manager));
        XSync(Manager, False);
        const Window Ours = XCreateSimpleWindow(Program, DefaultRootWindow(Program), 0, 0, 50, 50, 0, 0, 0);
        XSync(Program, False);
        XReparentWindow(Manager, Ours, Frame, 0, 0);
        XSync(Manager, False);
        XMapWindow(Program, Ours);
        XSync(Program, False);
        XSetInputFocus(Program, Ours, RevertToParent, CurrentTime);
        XSync(Program, False);
        W.Take(Program, Manager, Frame, Ours);
        XSync(Program, False);
        XSync(Manager, False);
        Type();
        EXPECT_EQ(Taken(), (std::vector<std::string>{"down", "up"}));
        XDestroyWindow(Manager, Frame);
        XSync(Manager, False);
    }
}

// Another program's window has the focus and goes: the server moves the focus as it was set to
// (to none, or to the pointer's root), and a key typed before the window manager sets it anew
// reached no window. It waits for the window given the focus next: the program's stray when that
// window is one of the program's, never when it is another program's. The same when the focus was
// on a window inside the one that goes, when the program gave the focus up as it closed, and when
// the window was in a frame the window manager takes away after it.
TEST_F(KeyRecord, AKeyTypedAfterAnotherProgramsFocusedWindowWentWaitsForTheNextWindow)
{
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    struct Way {
        const char* Name;
        // W the other program's window, Frame the manager's around it (None: none).
        std::function<void(Other& O, Window W, Display* Manager, Window Frame)> Take;
        bool Inner = false;  // the focus on a window inside W
        bool Framed = false; // W in a frame of the manager's
    };
    const Way Ways[] = {
        {"the other program destroys its window",
         [](Other& O, Window W, Display*, Window) { XDestroyWindow(O.get(), W); }},
        {"the other program hides its window",
         [](Other& O, Window W, Display*, Window) { XUnmapWindow(O.get(), W); }},
        {"the other program ends", [](Other& O, Window, Display*, Window) { O.reset(); }},
        {"the other program destroys the window around its focus",
         [](Other& O, Window W, Display*, Window) { XDestroyWindow(O.get(), W); }, true},
        {"the other program hides the window around its focus",
         [](Other& O, Window W, Display*, Window) { XUnmapWindow(O.get(), W); }, true},
        {"the other program gives the focus up to none and destroys its window",
         [](Other& O, Window W, Display*, Window) {
             XSetInputFocus(O.get(), None, RevertToNone, CurrentTime);
             XDestroyWindow(O.get(), W);
         }},
        {"the other program sets the focus to follow the pointer and destroys its window",
         [](Other& O, Window W, Display*, Window) {
             XSetInputFocus(O.get(), PointerRoot, RevertToNone, CurrentTime);
             XDestroyWindow(O.get(), W);
         }},
        {"the other program destroys its window, then the manager its frame",
         [](Other& O, Window W, Display* M, Window F) {
             XDestroyWindow(O.get(), W);
             XSync(O.get(), False);
             XUnmapWindow(M, F);
             XDestroyWindow(M, F);
         },
         true, true},
    };
    for (const Way& W : Ways) {
        for (const int Revert : {RevertToNone, RevertToPointerRoot}) {
            for (const bool ToOurs : {true, false}) {
                SCOPED_TRACE(std::string(W.Name) +
                             (Revert == RevertToNone ? ", to none" : ", to the pointer") +
                             (ToOurs ? ", then to ours" : ", then to another program's"));
                Other O(XOpenDisplay(nullptr), XCloseDisplay);
                ASSERT_TRUE(O);
                const Window Frame = W.Framed ? MappedWindow(Manager, DefaultRootWindow(Manager)) : None;
                XSync(Manager, False);
                const Window Gone = MappedWindow(O.get(), DefaultRootWindow(O.get()));
                XSync(O.get(), False);
                if (W.Framed)
                    XReparentWindow(Manager, Gone, Frame, 0, 0);
                const Window Focused = W.Inner ? MappedWindow(O.get(), Gone) : Gone;
                const Window Ours = MappedWindow(Program, DefaultRootWindow(Program));
                const Window Third = MappedWindow(Manager, DefaultRootWindow(Manager));
                XSync(O.get(), False);
                XSync(Program, False);
                XSync(Manager, False);
                // Framed, the focus goes back to the frame when the window goes.
                XSetInputFocus(Manager, Focused, W.Framed ? RevertToParent : Revert, CurrentTime);
                XSync(Manager, False);
                W.Take(O, Gone, Manager, Frame);
                if (O)
                    XSync(O.get(), False);
                XSync(Manager, False);
                // The server has moved the focus (for a connection closed, once it has seen the end).
                ASSERT_TRUE(Eventually([&] {
                    Window Focus = None;
                    int Reverts = 0;
                    XGetInputFocus(Manager, &Focus, &Reverts);
                    return Focus != Focused;
                }));
                EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{})
                    << "taken before a window had the focus";
                if (ToOurs) {
                    XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
                    XSync(Manager, False);
                    EXPECT_EQ(Taken(), (std::vector<std::string>{"down", "up"}));
                } else {
                    XSetInputFocus(Manager, Third, RevertToParent, CurrentTime);
                    XSync(Manager, False);
                    EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{});
                }
                XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
                XDestroyWindow(Program, Ours);
                XDestroyWindow(Manager, Third);
                XSync(Program, False);
                XSync(Manager, False);
            }
        }
    }
}

// The server's time now, read from the time of a property change on W.
Time ServerTime(Display* X, Window W)
{
    XSelectInput(X, W, PropertyChangeMask);
    const Atom Name = XInternAtom(X, "KEY_RECORD_CLOCK", False);
    XChangeProperty(X, W, Name, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent E;
    do
        XWindowEvent(X, W, PropertyChangeMask, &E);
    while (E.xproperty.atom != Name);
    return E.xproperty.time;
}

// The program asks for the focus while another program's window has it, and the server refuses:
// the focus stays on the other window, then goes to none. A key typed then reached no window of
// ours since the focus last was on another program's, and is not ours to take.
TEST_F(KeyRecord, AFocusRequestTheServerRefusedMovesNothing)
{
    struct Way {
        const char* Name;
        std::function<void(Display* Program, Window Ours, Time Now)> Ask;
    };
    const Way Ways[] = {
        {"a time before the focus last changed",
         [](Display* P, Window W, Time Now) { XSetInputFocus(P, W, RevertToParent, Now - 100000); }},
        {"a time past the server's clock",
         [](Display* P, Window W, Time Now) { XSetInputFocus(P, W, RevertToParent, Now + 100000); }},
        {"a window not on the screen",
         [](Display* P, Window W, Time) {
             XUnmapWindow(P, W);
             XSetInputFocus(P, W, RevertToParent, CurrentTime);
         }},
        {"a window gone",
         [](Display* P, Window W, Time) {
             XDestroyWindow(P, W);
             XSetInputFocus(P, W, RevertToParent, CurrentTime);
         }},
    };
    // The refusals come back as errors to the program's connection: expected here.
    const XErrorHandler Before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        const Window Other = MappedWindow(Manager, DefaultRootWindow(Manager));
        const Window Ours = MappedWindow(Program, DefaultRootWindow(Program));
        XSync(Manager, False);
        XSync(Program, False);
        // The focus on the program's window, then on the other program's.
        XSetInputFocus(Program, Ours, RevertToParent, CurrentTime);
        XSync(Program, False);
        XSetInputFocus(Manager, Other, RevertToParent, CurrentTime);
        XSync(Manager, False);
        W.Ask(Program, Ours, ServerTime(Program, Ours));
        XSync(Program, False);
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XSync(Manager, False);
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{});
        XDestroyWindow(Manager, Other);
        XDestroyWindow(Program, Ours);
        XSync(Manager, False);
        XSync(Program, False);
    }
    XSetErrorHandler(Before);
}

// A key is named by the keyboard layout it was typed in, with the group and the modifiers of
// its press, whatever GDK read for it later (by a layout loaded since).
TEST_F(KeyRecord, AKeyIsNamedByTheLayoutItWasTypedIn)
{
    if (!uitest::HaveCommand("setxkbmap"))
        return uitest::SkipMissing("setxkbmap not found (scripts/install-deps installs x11-xkb-utils)");
    struct Case {
        const char* Layout;
        unsigned Keycode; // the key's place: the US keyboard's z, semicolon, g
        unsigned State;   // the modifiers and the group of the press
        KeySym Named;
    };
    constexpr unsigned Second = 1u << 13; // the second group of the layouts loaded together
    const Case Cases[] = {
        {"de", 52, 0, XK_y},
        {"de", 52, ShiftMask, XK_Y},
        {"de", 47, 0, XK_odiaeresis},
        {"us,ru", 42, Second, XK_Cyrillic_pe},
        {"us,ru", 42, Second | ShiftMask, XK_Cyrillic_PE},
        {"us,ru", 42, 0, XK_g},
        {"us", 52, 0, XK_z},
    };
    // The program's window, with the focus, sees each key's time as the program does.
    const Window Ours = MappedWindow(Program, DefaultRootWindow(Program));
    XSelectInput(Program, Ours, KeyPressMask);
    XSync(Program, False);
    ASSERT_TRUE(Eventually([&] {
        XSetInputFocus(Program, Ours, RevertToParent, CurrentTime);
        XSync(Program, False);
        Window Focus = None;
        int Revert = 0;
        XGetInputFocus(Program, &Focus, &Revert);
        return Focus == Ours;
    }));
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Layout) + " key " + std::to_string(C.Keycode));
        ASSERT_TRUE(uitest::CommandOutput(std::string("setxkbmap ") + C.Layout + " && echo set") == "set\n");
        // GDK came to the key late, reading the US symbol of its place, or none at all.
        for (const unsigned Late : {unsigned(XK_z), 0u}) {
            XTestFakeKeyEvent(Manager, C.Keycode, True, CurrentTime);
            XTestFakeKeyEvent(Manager, C.Keycode, False, CurrentTime);
            XSync(Manager, False);
            XEvent E;
            do
                XNextEvent(Program, &E);
            while (E.type != KeyPress || E.xkey.keycode != C.Keycode);
            std::vector<KeyMapWatch::Stray> Before;
            EXPECT_EQ(Watch->Pressed(C.Keycode, std::uint32_t(E.xkey.time), Late, C.State, Before), C.Named)
                << "read as " << Late;
            EXPECT_TRUE(Before.empty());
        }
    }
    EXPECT_TRUE(uitest::CommandOutput("setxkbmap us && echo set") == "set\n");
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
}

// A layout loaded by name and replaced by the next one at once, a key typed in between: the key
// is named by the layout it was typed in, which was never the server's for long enough to be read
// from it.
TEST_F(KeyRecord, AKeyTypedInALayoutReplacedAtOnceIsNamedByIt)
{
    const Window Ours = MappedWindow(Program, DefaultRootWindow(Program));
    XSelectInput(Program, Ours, KeyPressMask);
    XSync(Program, False);
    ASSERT_TRUE(Eventually([&] {
        XSetInputFocus(Program, Ours, RevertToParent, CurrentTime);
        XSync(Program, False);
        Window Focus = None;
        int Revert = 0;
        XGetInputFocus(Program, &Focus, &Revert);
        return Focus == Ours;
    }));
    const auto Load = [this](const char* Symbols) {
        XkbComponentNamesRec Names{};
        Names.keycodes = const_cast<char*>("evdev+aliases(qwerty)");
        Names.types = const_cast<char*>("complete");
        Names.compat = const_cast<char*>("complete");
        Names.symbols = const_cast<char*>(Symbols);
        XkbDescPtr Loaded = XkbGetKeyboardByName(Manager, XkbUseCoreKbd, &Names, XkbGBN_AllComponentsMask,
                                                 XkbGBN_AllComponentsMask, True);
        if (Loaded)
            XkbFreeKeyboard(Loaded, XkbAllComponentsMask, True);
        return Loaded != nullptr;
    };
    // Key code 29: the y of the us layout, the z of the de one.
    constexpr unsigned Keycode29 = 29;
    for (int Round = 0; Round < 3; ++Round) {
        SCOPED_TRACE("round " + std::to_string(Round));
        ASSERT_TRUE(Load("pc+de+inet(evdev)"));
        XTestFakeKeyEvent(Manager, Keycode29, True, CurrentTime);
        XTestFakeKeyEvent(Manager, Keycode29, False, CurrentTime);
        ASSERT_TRUE(Load("pc+us+inet(evdev)"));
        XSync(Manager, False);
        XEvent E;
        do
            XNextEvent(Program, &E);
        while (E.type != KeyPress || E.xkey.keycode != Keycode29);
        std::vector<KeyMapWatch::Stray> Before;
        // GDK came to the key after the us layout was back, and read its y.
        EXPECT_EQ(Watch->Pressed(Keycode29, std::uint32_t(E.xkey.time), XK_y, 0, Before), unsigned(XK_z));
    }
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
}
