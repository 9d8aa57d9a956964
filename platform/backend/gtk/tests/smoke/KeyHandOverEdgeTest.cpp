// Where keys typed around the window manager's handing on of the focus go, for windows the
// manager never focuses, windows made popups (or made managed) after they were made, and a
// panel's tray that holds a window of the program's.

#include "KeyWatchFixture.h"

#include "platform/backend/gtk/KeyMapWatch.h"
#include "platform/testing/Commands.h"
#include "platform/testing/XDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using keywatch::Conn;
using keywatch::Eventually;
using keywatch::Shown;

class KeyHandOverEdge : public keywatch::KeyWatchTest {
protected:
    // The presses X was given since last asked; those the program's connection was given are read
    // as the program reads them, with the strays handed on before them counted in Strays.
    int Presses(Display* X, int* Strays = nullptr)
    {
        XSync(X, False);
        int Keys = 0;
        while (XPending(X)) {
            XEvent E;
            XNextEvent(X, &E);
            if (E.type != KeyPress)
                continue;
            ++Keys;
            if (X == Program && Watch) {
                std::vector<KeyMapWatch::Stray> Before;
                Watch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, Before);
                for (const KeyMapWatch::Stray& S : Before)
                    if (Strays && S.Keycode == Keycode && S.Press)
                        ++*Strays;
            }
        }
        return Keys;
    }

    // Types the key and says where it went once the record has it: "program" (a stray handed on
    // to the program), "<name>" for each of Others that was given it, "nobody" for none.
    std::string TypedTo(const std::vector<std::pair<std::string, Display*>>& Others)
    {
        for (const auto& O : Others)
            Presses(O.second);
        const std::uint64_t Before = Watch->Mark();
        Type();
        if (!Eventually([&] { return Watch->Mark() >= Before + 2; }))
            return "not recorded";
        int Strays = 0;
        std::string Given;
        for (const auto& O : Others)
            if (Presses(O.second, &Strays))
                Given += "+" + O.first;
        for (const KeyMapWatch::Stray& S : Watch->Strays(Watch->Mark()))
            Strays += S.Keycode == Keycode && S.Press;
        std::string Where;
        for (int I = 0; I < Strays; ++I)
            Where += "+program";
        Where += Given;
        return Where.empty() ? "nobody" : Where.substr(1);
    }

    // How the program changes a window while its main window has the focus.
    struct Change {
        const char* Name;
        std::function<Window()> Make; // makes the window
        bool Shows;                   // the program shows it (else it was shown, and is hidden)
        bool Destroys = false;        // hidden by destroying it
        bool Passed = false;          // the manager passes it over: no frame
    };

    // The program's main window has the focus; the program makes the change C, the manager does
    // its part on the screen and leaves the focus on the main window. A person then chooses
    // another desktop, and the manager takes the focus off the main window to none: where the
    // key typed there goes.
    std::string TypedOnAnotherDesktopAfter(const Change& C)
    {
        Window MainFrame = None, Frame = None;
        const Window Main = Framed(MainFrame);
        const Window W = C.Make();
        XSync(Program, False);
        if (!C.Shows)
            Framed(Frame, W);
        GiveFocus(Main);
        Afresh();
        GiveFocus(Main);
        if (C.Shows) {
            XMapWindow(Program, W);
            XSync(Program, False);
            if (!C.Passed) {
                // The manager frames it, and leaves the focus where it is.
                Frame = FrameOf(W);
            }
        } else {
            if (C.Destroys)
                XDestroyWindow(Program, W);
            else
                XUnmapWindow(Program, W);
            XSync(Program, False);
            XUnmapWindow(Manager, Frame);
            XSync(Manager, False);
        }
        // A person's desktop switch.
        GiveFocus(None, RevertToNone);
        const std::string Where = TypedTo({});
        if (!C.Destroys)
            XDestroyWindow(Program, W);
        XDestroyWindow(Program, Main);
        XSync(Program, False);
        if (Frame)
            XDestroyWindow(Manager, Frame);
        XDestroyWindow(Manager, MainFrame);
        XSync(Manager, False);
        Afresh();
        return Where;
    }

    Window Plain() { return XCreateSimpleWindow(Program, DefaultRootWindow(Program), 0, 0, 40, 40, 0, 0, 0); }
};

// The program shows a window the manager never gives the focus (one that takes none, one asked
// to be shown without it; as a popup is): the manager has nothing to hand on, and a key a person
// types on another desktop right after is nobody's.
TEST_F(KeyHandOverEdge, AWindowShownThatTheManagerNeverFocusesHandsNothingOn)
{
    const Atom UserTime = XInternAtom(Program, "_NET_WM_USER_TIME", False);
    const Change Changes[] = {
        {"a window that takes no focus shown",
         [&] {
             const Window W = Plain();
             XWMHints Hints{};
             Hints.flags = InputHint;
             Hints.input = False;
             XSetWMHints(Program, W, &Hints);
             return W;
         },
         true},
        {"a window asked to be shown without the focus shown",
         [&] {
             const Window W = Plain();
             const long Zero = 0;
             XChangeProperty(Program, W, UserTime, XA_CARDINAL, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*>(&Zero), 1);
             return W;
         },
         true},
        {"a popup shown",
         [&] {
             XSetWindowAttributes A{};
             A.override_redirect = True;
             return XCreateWindow(Program, DefaultRootWindow(Program), 0, 0, 20, 20, 0, CopyFromParent,
                                  InputOutput, CopyFromParent, CWOverrideRedirect, &A);
         },
         true, false, true},
    };
    for (const Change& C : Changes) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(TypedOnAnotherDesktopAfter(C), "nobody") << "a key typed on another desktop was taken";
    }
}

// The program hides or destroys a window that does not have the focus (nor a window inside it)
// while its main window keeps it: the focus stays where it is, the manager has nothing to hand
// on, and a key a person types on another desktop right after is nobody's.
TEST_F(KeyHandOverEdge, AWindowWithoutTheFocusHiddenHandsNothingOn)
{
    const Change Changes[] = {
        {"a window without the focus hidden", [&] { return Plain(); }, false},
        {"a window without the focus destroyed", [&] { return Plain(); }, false, true},
    };
    for (const Change& C : Changes) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(TypedOnAnotherDesktopAfter(C), "nobody") << "a key typed on another desktop was taken";
    }
}

// A window's override-redirect changed after it was made (before it is shown) decides whether
// the window manager sees it. Made a popup, the manager passes it over and has nothing to hand
// on: a key a person types on another desktop right after it is shown is nobody's. No longer a
// popup, it is framed and the manager hands the focus on to it through no window: the key typed
// meanwhile is the program's.
TEST_F(KeyHandOverEdge, AWindowMadeAPopupOrNoLongerOneAfterItWasMadeIsTakenAsItIsNow)
{
    const Window Root = DefaultRootWindow(Program);
    EXPECT_EQ(TypedOnAnotherDesktopAfter({"a window made a popup after it was made shown",
                                          [&] {
                                              const Window W = Plain();
                                              XSetWindowAttributes A{};
                                              A.override_redirect = True;
                                              XChangeWindowAttributes(Program, W, CWOverrideRedirect, &A);
                                              return W;
                                          },
                                          true, false, true}),
              "nobody")
        << "a key typed on another desktop after a popup was shown was taken";
    Window MainFrame = None;
    const Window Main = Framed(MainFrame);
    XSetWindowAttributes A{};
    A.override_redirect = True;
    const Window W = XCreateWindow(Program, Root, 0, 0, 40, 40, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect, &A);
    A.override_redirect = False;
    XChangeWindowAttributes(Program, W, CWOverrideRedirect, &A);
    XSync(Program, False);
    GiveFocus(Main);
    Afresh();
    GiveFocus(Main);
    XMapWindow(Program, W);
    XSync(Program, False);
    Window Frame = Shown(Manager, Root);
    XReparentWindow(Manager, W, Frame, 0, 0);
    GiveFocus(None, RevertToNone);
    EXPECT_EQ(TypedTo({}), "program") << "a key typed while the manager handed the focus on was lost";
    XDestroyWindow(Program, W);
    XDestroyWindow(Program, Main);
    XSync(Program, False);
    XDestroyWindow(Manager, Frame);
    XDestroyWindow(Manager, MainFrame);
    XSync(Manager, False);
}

// A panel's tray holds the program's own icon window (as embedders do). The tray is no window
// manager, and its window no frame: a key typed with the focus in the tray is the tray's alone,
// and its taking the focus off the program's window to none, right after the program showed a
// window, leaves the key typed then to nobody.
TEST_F(KeyHandOverEdge, APanelTrayHoldingTheProgramsIconIsNoWindowManager)
{
    const Window Root = DefaultRootWindow(Program);
    Conn Panel(uitest::OpenDisplay(), XCloseDisplay), Other(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Panel && Other);
    const Window Tray = Shown(Panel.get(), Root);
    XSelectInput(Panel.get(), Tray, KeyPressMask);
    const Window Theirs = Shown(Other.get(), Root);
    XSelectInput(Other.get(), Theirs, KeyPressMask);
    const Window Icon = XCreateSimpleWindow(Program, Root, 0, 0, 16, 16, 0, 0, 0);
    XSync(Program, False);
    XReparentWindow(Panel.get(), Icon, Tray, 0, 0);
    XMapWindow(Panel.get(), Icon);
    XSync(Panel.get(), False);
    const std::vector<std::pair<std::string, Display*>> Others{{"tray", Panel.get()}, {"other", Other.get()}};
    struct Case {
        const char* Name;
        bool FromOurs;   // from the program's window (else from another program's)
        bool ShowsFirst; // the program shows a window first
        bool ToTray;     // the tray takes the focus to its window (else to none)
        const char* Want;
    };
    const Case Cases[] = {
        {"the tray takes the focus from another program's window", false, false, true, "tray"},
        {"the tray takes the focus from the program's window", true, false, true, "tray"},
        {"the tray takes the focus from the program's window as it shows one", true, true, true, "tray"},
        {"the tray takes the focus off the program's window to none as it shows one", true, true, false,
         "nobody"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Window Frame = None;
        const Window Main = Framed(Frame);
        const Window Second = XCreateSimpleWindow(Program, Root, 0, 0, 40, 40, 0, 0, 0);
        XSync(Program, False);
        GiveFocus(Main);
        Afresh();
        GiveFocus(C.FromOurs ? Main : Theirs);
        if (C.ShowsFirst) {
            XMapWindow(Program, Second);
            XSync(Program, False);
        }
        XSetInputFocus(Panel.get(), C.ToTray ? Tray : None, RevertToNone, CurrentTime);
        XSync(Panel.get(), False);
        EXPECT_EQ(TypedTo(Others), C.Want);
        XDestroyWindow(Program, Second);
        XDestroyWindow(Program, Main);
        XSync(Program, False);
        XDestroyWindow(Manager, Frame);
        XSync(Manager, False);
        Afresh();
    }
    XDestroyWindow(Program, Icon);
    XSync(Program, False);
}

// A window manager that shows the program's windows where they are, without frames of its own,
// and names its own window on the root. Whenever it named that window (before the program's key
// record started, after, or taking over from a manager that ended), its moving the focus off the
// program's main window to none as it hands the focus on to a window just shown is the manager's:
// the key typed meanwhile is the program's.
TEST_F(KeyHandOverEdge, AManagerWithoutFramesHandsTheFocusOnWheneverItStarted)
{
    const Window Root = DefaultRootWindow(Program);
    const Atom Check = XInternAtom(Program, "_NET_SUPPORTING_WM_CHECK", False);
    const auto Name = [&](Display* X) {
        const Window Own = Shown(X, Root);
        XChangeProperty(X, Own, Check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&Own), 1);
        XChangeProperty(X, Root, Check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&Own), 1);
        XSync(X, False);
        return Own;
    };
    enum class When { Before, After, TakingOver };
    const std::pair<const char*, When> Cases[] = {
        {"named before the record started", When::Before},
        {"named after the record started", When::After},
        {"named taking over from a manager that ended", When::TakingOver},
    };
    for (const auto& [What, At] : Cases) {
        SCOPED_TRACE(What);
        Conn Wm(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(Wm);
        if (At == When::TakingOver) {
            Conn Earlier(uitest::OpenDisplay(), XCloseDisplay);
            ASSERT_TRUE(Earlier);
            Name(Earlier.get());
            Watch.reset();
            ASSERT_TRUE(Started());
            Afresh();
            XDeleteProperty(Earlier.get(), Root, Check);
            XSync(Earlier.get(), False);
        }
        if (At == When::Before) {
            Name(Wm.get());
            Watch.reset();
            ASSERT_TRUE(Started());
        } else {
            Name(Wm.get());
        }
        Afresh();
        const Window Main = Shown(Program, Root);
        const Window Dialog = XCreateSimpleWindow(Program, Root, 0, 0, 40, 40, 0, 0, 0);
        XSync(Program, False);
        XSetInputFocus(Wm.get(), Main, RevertToParent, CurrentTime);
        XSync(Wm.get(), False);
        XMapWindow(Program, Dialog);
        XSync(Program, False);
        XSetInputFocus(Wm.get(), None, RevertToNone, CurrentTime);
        XSync(Wm.get(), False);
        EXPECT_EQ(TypedTo({}), "program") << "a key typed while the manager handed the focus on was lost";
        XSetInputFocus(Wm.get(), Dialog, RevertToParent, CurrentTime);
        XSync(Wm.get(), False);
        XDeleteProperty(Wm.get(), Root, Check);
        XSync(Wm.get(), False);
        XDestroyWindow(Program, Dialog);
        XDestroyWindow(Program, Main);
        XSync(Program, False);
        Wm.reset();
        Afresh();
    }
}

// The program shows a dialog, and the window manager, slow on a busy desktop, frames it and hands
// the focus on to it in a few moves while a person types on. A key that reaches the main window
// between the manager's moves (it still has the focus) is the main window's; the manager goes on
// handing the focus on through none, and the key typed then is the program's, for the dialog.
TEST_F(KeyHandOverEdge, AKeyTypedIntoTheMainWindowBetweenTheManagersMovesEndsNoHandOver)
{
    const Window Root = DefaultRootWindow(Program);
    // The manager's moves after framing the dialog; each "key" a key typed then.
    const std::pair<const char*, std::vector<std::string>> Cases[] = {
        {"framed, key, none, key", {"key", "none", "key"}},
        {"framed, none, key, main, key, none, key", {"none", "key", "main", "key", "none", "key"}},
        {"framed, main, key, none, key", {"main", "key", "none", "key"}},
    };
    for (const auto& [Moves, Steps] : Cases) {
        SCOPED_TRACE(Moves);
        Window MainFrame = None;
        const Window Main = Framed(MainFrame);
        XSelectInput(Program, Main, KeyPressMask);
        const Window Dialog = XCreateSimpleWindow(Program, Root, 0, 0, 40, 40, 0, 0, 0);
        XSync(Program, False);
        GiveFocus(Main);
        Afresh();
        GiveFocus(Main);
        XMapWindow(Program, Dialog);
        XSync(Program, False);
        const Window Frame = FrameOf(Dialog);
        Window Focus = Main;
        std::string Got, Want;
        for (const std::string& Step : Steps) {
            if (Step == "key") {
                Got += " " + TypedTo({{"main", Program}});
                Want += Focus == Main ? " main" : " program";
                continue;
            }
            Focus = Step == "main" ? Main : None;
            XSetInputFocus(Manager, Focus, Focus ? RevertToParent : RevertToNone, CurrentTime);
            XSync(Manager, False);
        }
        GiveFocus(Dialog);
        EXPECT_EQ(Got, Want) << "a key typed while the manager handed the focus on was lost";
        XDestroyWindow(Program, Dialog);
        XDestroyWindow(Program, Main);
        XSync(Program, False);
        XDestroyWindow(Manager, Frame);
        XDestroyWindow(Manager, MainFrame);
        XSync(Manager, False);
        Afresh();
    }
}

// The program shows a dialog, and the window manager frames it but never gives it the focus (one
// set to focus no new window): the focus stays on the main window. Once the person clicks (on the
// dialog, or on the desktop's background), what the manager does next answers the click, not the
// dialog: a desktop switch then leaves the key typed there to nobody. Before the click, the key
// typed into no window is the program's (a slow manager may yet focus the dialog).
TEST_F(KeyHandOverEdge, APersonsClickEndsAHandOverTheManagerNeverFinishes)
{
    const Window Root = DefaultRootWindow(Program);
    const std::pair<const char*, int> Cases[] = {{"a click on the dialog", 5},
                                                 {"a click on the desktop's background", 900}};
    for (const auto& [What, At] : Cases) {
        SCOPED_TRACE(What);
        Window MainFrame = None;
        const Window Main = Framed(MainFrame);
        const Window Dialog = Plain();
        XSync(Program, False);
        GiveFocus(Main);
        Afresh();
        GiveFocus(Main);
        XMapWindow(Program, Dialog);
        XSync(Program, False);
        const Window Frame = FrameOf(Dialog);
        // The manager moves the focus through none and back to the main window.
        GiveFocus(None, RevertToNone);
        EXPECT_EQ(TypedTo({}), "program") << "a key typed while the manager handed the focus on was lost";
        GiveFocus(Main);
        XWarpPointer(Manager, None, Root, 0, 0, 0, 0, At, At);
        XTestFakeButtonEvent(Manager, 1, True, CurrentTime);
        XTestFakeButtonEvent(Manager, 1, False, CurrentTime);
        XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 900, 700);
        XSync(Manager, False);
        // A person's desktop switch.
        GiveFocus(None, RevertToNone);
        EXPECT_EQ(TypedTo({}), "nobody") << "a key typed on another desktop was taken";
        XDestroyWindow(Program, Dialog);
        XDestroyWindow(Program, Main);
        XSync(Program, False);
        XDestroyWindow(Manager, Frame);
        XDestroyWindow(Manager, MainFrame);
        XSync(Manager, False);
        Afresh();
    }
}

} // namespace

namespace {

// A window manager ends (restarted, or replaced by another) while the program's main window has
// the focus, and takes the focus off that window first (to none, to follow the pointer, or to its
// own window) before it takes the window out of its frame and ends; the next manager names itself,
// frames the window anew and gives it the focus back. Every key typed after the old manager took
// the window out of its frame, until the new one focuses it, is the program's: no person moved the
// focus, and no other window could take those keys. Typed after the program's window that gave the
// focus up left its frame, they wait for the window given the focus next (here the program's, by
// the new manager), and come then, in order, before the key typed into it.
TEST_F(KeyHandOverEdge, KeysTypedWhileAManagerEndsAfterTakingTheFocusOffAreThePrograms)
{
    const Window Root = DefaultRootWindow(Program);
    const Atom Check = XInternAtom(Program, "_NET_SUPPORTING_WM_CHECK", False);
    const auto Name = [&](Display* X) {
        const Window Own = Shown(X, Root);
        XChangeProperty(X, Own, Check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&Own), 1);
        XChangeProperty(X, Root, Check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&Own), 1);
        XSync(X, False);
        return Own;
    };
    // Where the old manager puts the focus before it takes the main window out of its frame.
    const struct {
        const char* What;
        int To; // 0: none, 1: follow the pointer, 2: its own window
    } Cases[] = {{"to none", 0}, {"to follow the pointer", 1}, {"to its own window", 2}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        Conn Old(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(Old);
        const Window OldOwn = Name(Old.get());
        const Window OldFrame = Shown(Old.get(), Root);
        const Window Main = Plain();
        XSelectInput(Program, Main, KeyPressMask);
        XSync(Program, False);
        XReparentWindow(Old.get(), Main, OldFrame, 0, 0);
        XSync(Old.get(), False);
        XMapWindow(Program, Main);
        XSync(Program, False);
        XSetInputFocus(Old.get(), Main, RevertToParent, CurrentTime);
        XSync(Old.get(), False);
        Afresh();
        XSetInputFocus(Old.get(), Main, RevertToParent, CurrentTime);
        XSync(Old.get(), False);
        ASSERT_EQ(TypedTo({{"main", Program}}), "main");
        // The old manager's end.
        XSetInputFocus(Old.get(),
                       C.To == 0   ? None
                       : C.To == 1 ? PointerRoot
                                   : OldOwn,
                       RevertToNone, CurrentTime);
        XSync(Old.get(), False);
        XReparentWindow(Old.get(), Main, Root, 0, 0);
        XSync(Old.get(), False);
        std::string Got = TypedTo({{"main", Program}});
        XDeleteProperty(Old.get(), Root, Check);
        Old.reset();
        xcb_connection_t* X = XGetXCBConnection(Program);
        ASSERT_TRUE(Eventually([&] {
            xcb_generic_error_t* E = nullptr;
            std::free(
                xcb_get_window_attributes_reply(X, xcb_get_window_attributes(X, xcb_window_t(OldOwn)), &E));
            const bool Ended = E != nullptr;
            std::free(E);
            return Ended;
        }));
        Got += " " + TypedTo({{"main", Program}});
        // The new manager.
        Conn New(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(New);
        const Window NewOwn = Name(New.get());
        Got += " " + TypedTo({{"main", Program}});
        const Window NewFrame = Shown(New.get(), Root);
        XReparentWindow(New.get(), Main, NewFrame, 0, 0);
        XSync(New.get(), False);
        Got += " " + TypedTo({{"main", Program}});
        XSetInputFocus(New.get(), Main, RevertToParent, CurrentTime);
        XSync(New.get(), False);
        Got += " " + TypedTo({{"main", Program}});
        EXPECT_EQ(Got, "nobody nobody nobody nobody program+program+program+program+main")
            << "keys typed while the window manager ended and the next one started were lost";
        XDeleteProperty(New.get(), Root, Check);
        XDestroyWindow(Program, Main);
        XSync(Program, False);
        XDestroyWindow(New.get(), NewFrame);
        XDestroyWindow(New.get(), NewOwn);
        XSync(New.get(), False);
        Afresh();
    }
}

// A person's move is nobody's to take back. A window manager that takes the focus off the
// program's main window to none as it ends, a person clicking the desktop's background before it
// goes on (its end then answers the click); and a manager that started anew and framed the main
// window, never giving any window the focus (the program focused its window itself), taking the
// focus off it to none later (a person choosing another desktop): the key typed then goes to
// nobody, as the next manager has given no window the focus.
TEST_F(KeyHandOverEdge, AManagersMoveAfterAClickOrAfterItsStartIsAPersons)
{
    const Window Root = DefaultRootWindow(Program);
    const Atom Check = XInternAtom(Program, "_NET_SUPPORTING_WM_CHECK", False);
    const auto Name = [&](Display* X) {
        const Window Own = Shown(X, Root);
        XChangeProperty(X, Root, Check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&Own), 1);
        XSync(X, False);
        return Own;
    };
    // The main window of the program's in a frame of a manager that has named itself, the focus on
    // it (given by the manager, or by the program itself).
    const auto Framed = [&](Display* Wm, Window Main, Window& Frame, bool ByManager) {
        XSync(Program, False);
        Frame = Shown(Wm, Root);
        XReparentWindow(Wm, Main, Frame, 0, 0);
        XSync(Wm, False);
        XMapWindow(Program, Main);
        XSync(Program, False);
        Display* By = ByManager ? Wm : Program;
        XSetInputFocus(By, Main, RevertToParent, CurrentTime);
        XSync(By, False);
    };
    const auto Click = [&] {
        XTestFakeButtonEvent(Manager, 1, True, CurrentTime);
        XTestFakeButtonEvent(Manager, 1, False, CurrentTime);
        XSync(Manager, False);
    };
    {
        SCOPED_TRACE("a click while the manager ends");
        Conn Old(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(Old);
        const Window OldOwn = Name(Old.get());
        const Window Main = Plain();
        XSelectInput(Program, Main, KeyPressMask);
        Window Frame = None;
        Framed(Old.get(), Main, Frame, true);
        Afresh();
        XSetInputFocus(Old.get(), Main, RevertToParent, CurrentTime);
        XSync(Old.get(), False);
        ASSERT_EQ(TypedTo({{"main", Program}}), "main");
        XSetInputFocus(Old.get(), None, RevertToNone, CurrentTime);
        XSync(Old.get(), False);
        Click();
        std::string Got = TypedTo({{"main", Program}});
        XReparentWindow(Old.get(), Main, Root, 0, 0);
        XSync(Old.get(), False);
        Got += " " + TypedTo({{"main", Program}});
        XDeleteProperty(Old.get(), Root, Check);
        Old.reset();
        xcb_connection_t* X = XGetXCBConnection(Program);
        ASSERT_TRUE(Eventually([&] {
            xcb_generic_error_t* E = nullptr;
            std::free(
                xcb_get_window_attributes_reply(X, xcb_get_window_attributes(X, xcb_window_t(OldOwn)), &E));
            const bool Ended = E != nullptr;
            std::free(E);
            return Ended;
        }));
        Got += " " + TypedTo({{"main", Program}});
        EXPECT_EQ(Got, "nobody nobody nobody") << "a key typed after the person's click was taken";
        XDestroyWindow(Program, Main);
        XSync(Program, False);
        Afresh();
    }
    {
        SCOPED_TRACE("a manager started anew that focuses no window");
        Conn New(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(New);
        const Window Main = Plain();
        XSelectInput(Program, Main, KeyPressMask);
        XSync(Program, False);
        const Window Own = Name(New.get());
        Window Frame = None;
        Framed(New.get(), Main, Frame, false);
        std::string Got = TypedTo({{"main", Program}});
        XSetInputFocus(New.get(), None, RevertToNone, CurrentTime);
        XSync(New.get(), False);
        Got += " " + TypedTo({{"main", Program}});
        EXPECT_EQ(Got, "main nobody") << "a key typed on another desktop was taken";
        XDeleteProperty(New.get(), Root, Check);
        XDestroyWindow(Program, Main);
        XSync(Program, False);
        XDestroyWindow(New.get(), Frame);
        XDestroyWindow(New.get(), Own);
        XSync(New.get(), False);
        Afresh();
    }
}

// The focus set to follow the pointer, which rests on a window of the program's: the keys typed
// reach that window, each press and release as GDK gives them, and a release given so is never
// handed on again as a stray, before the next press nor once the record has come to it.
TEST_F(KeyHandOverEdge, AReleaseTheWindowUnderThePointerWasGivenIsNotHandedOnAgain)
{
    const Window Root = DefaultRootWindow(Program);
    const Window W = XCreateSimpleWindow(Program, Root, 0, 0, 200, 200, 0, 0, 0);
    XSelectInput(Program, W, KeyPressMask | KeyReleaseMask);
    XMapWindow(Program, W);
    XSync(Program, False);
    XSetInputFocus(Program, W, RevertToParent, CurrentTime);
    XSync(Program, False);
    XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 100, 100);
    GiveFocus(PointerRoot, RevertToPointerRoot);
    std::string Got;
    const auto Handed = [&](const std::vector<KeyMapWatch::Stray>& Strays) {
        for (const KeyMapWatch::Stray& S : Strays)
            if (S.Keycode == Keycode)
                Got += S.Press ? " stray press" : " stray release";
    };
    for (int Key = 0; Key < 2; ++Key) {
        Type();
        for (int Events = 0; Events < 2; ++Events) {
            XEvent E;
            ASSERT_TRUE(Eventually([&] {
                return XCheckWindowEvent(Program, W, KeyPressMask | KeyReleaseMask, &E);
            })) << "the window under the pointer got no key";
            const std::uint32_t Time = std::uint32_t(E.xkey.time);
            if (E.type == KeyPress) {
                std::vector<KeyMapWatch::Stray> Before;
                Watch->Pressed(E.xkey.keycode, Time, XK_a, 0, Before);
                Handed(Before);
                Got += " press";
            } else {
                Watch->Released(E.xkey.keycode, Time);
                Got += " release";
            }
        }
    }
    Handed(Watch->Strays(Watch->Mark()));
    EXPECT_EQ(Got, " press release press release") << "a key was handed on twice";
    XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 900, 700);
    XSync(Manager, False);
    XDestroyWindow(Program, W);
    XSync(Program, False);
    Afresh();
}

} // namespace

namespace {

// The program shows a dialog over its main window and the window manager hands the focus on to it
// through no window, a person having turned the mouse wheel over the main window (or tilted it)
// before the manager came to it:
// no window manager answers a wheel over a window with a move of the focus, so the hand-over goes
// on, and the key typed into no window after it is the program's, for the dialog.
TEST_F(KeyHandOverEdge, AWheelTurnedOverTheProgramEndsNoHandOver)
{
    const Window Root = DefaultRootWindow(Program);
    const std::pair<const char*, unsigned> Cases[] = {
        {"wheel up", 4}, {"wheel down", 5}, {"wheel left", 6}, {"wheel right", 7}};
    for (const auto& [What, Button] : Cases) {
        SCOPED_TRACE(What);
        Window MainFrame = None;
        const Window Main = Framed(MainFrame);
        XSelectInput(Program, Main, ButtonPressMask | ButtonReleaseMask);
        const Window Dialog = Plain();
        XSync(Program, False);
        GiveFocus(Main);
        Afresh();
        GiveFocus(Main);
        XMapWindow(Program, Dialog);
        XSync(Program, False);
        const Window Frame = FrameOf(Dialog);
        // The wheel over the main window (its frame at the top left corner).
        XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 5, 5);
        XTestFakeButtonEvent(Manager, Button, True, CurrentTime);
        XTestFakeButtonEvent(Manager, Button, False, CurrentTime);
        XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 900, 700);
        XSync(Manager, False);
        GiveFocus(None, RevertToNone);
        EXPECT_EQ(TypedTo({}), "program") << "a key typed while the manager handed the focus on was lost";
        GiveFocus(Dialog);
        XDestroyWindow(Program, Dialog);
        XDestroyWindow(Program, Main);
        XSync(Program, False);
        XDestroyWindow(Manager, Frame);
        XDestroyWindow(Manager, MainFrame);
        XSync(Manager, False);
        Afresh();
    }
}

} // namespace

namespace {

// A person chooses another desktop (the manager takes the focus off the program's main window to
// none), and the program then hides one of its windows there, which the manager takes out of its
// frame as it does for any window a program hides: the manager is not ending, and the keys typed
// on the other desktop stay nobody's.
TEST_F(KeyHandOverEdge, AWindowTheProgramHidesTakenOutOfItsFrameEndsNoManager)
{
    const Window Root = DefaultRootWindow(Program);
    const std::pair<const char*, bool> Cases[] = {{"another window", false}, {"the main window", true}};
    for (const auto& [What, HidesMain] : Cases) {
        SCOPED_TRACE(What);
        Window MainFrame = None, OtherFrame = None;
        const Window Main = Framed(MainFrame);
        const Window Other = Framed(OtherFrame);
        // Both have had the focus: the manager hands nothing on.
        XSetInputFocus(Manager, Other, RevertToParent, CurrentTime);
        GiveFocus(Main);
        Afresh();
        GiveFocus(Main);
        // The desktop switch.
        GiveFocus(None, RevertToNone);
        std::string Got = TypedTo({});
        const Window Hidden = HidesMain ? Main : Other;
        XUnmapWindow(Program, Hidden);
        XSync(Program, False);
        XReparentWindow(Manager, Hidden, Root, 0, 0);
        XSync(Manager, False);
        XDestroyWindow(Manager, HidesMain ? MainFrame : OtherFrame);
        XSync(Manager, False);
        Got += " " + TypedTo({});
        EXPECT_EQ(Got, "nobody nobody") << "keys typed on another desktop were taken as the program's";
        XDestroyWindow(Program, Main);
        XDestroyWindow(Program, Other);
        XSync(Program, False);
        XDestroyWindow(Manager, HidesMain ? OtherFrame : MainFrame);
        XSync(Manager, False);
        Afresh();
    }
}

} // namespace
