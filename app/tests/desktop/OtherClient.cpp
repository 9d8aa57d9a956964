// Another client of the test's X server, on connections of its own: it types through the
// server's test input as a person at the keyboard would, shows a window of its own over the
// program's and takes it away, grabs the keyboard for a moment and loads keyboard layouts. Kept
// apart from the program's headers, whose names clash with Xlib's.

#include "OtherClient.h"

#include "platform/testing/XDisplay.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <poll.h>
#include <signal.h>

namespace otherclient {

namespace {

struct Connection {
    ::Display* D = uitest::OpenDisplay();
    ~Connection()
    {
        if (D)
            XCloseDisplay(D);
    }
};

// Presses and releases each key, the pause between two keys drawn from Delays, each marker
// followed by Marked; every key has reached the server when this returns. False when Marked was.
bool TypeOn(::Display* D, const std::vector<Tap>& Keys, const std::function<int()>& Delays,
            const std::function<bool()>& Marked = nullptr)
{
    bool First = true;
    for (const Tap& K : Keys) {
        if (!First)
            if (const int Ms = Delays(); Ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
        First = false;
        if (K.Layout) {
            // Loaded by name, as a layout switcher does.
            std::string Symbols = "pc";
            std::string Layouts = K.Layout;
            for (int N = 1; !Layouts.empty(); ++N) {
                const size_t Comma = Layouts.find(',');
                Symbols += "+" + Layouts.substr(0, Comma) + (N > 1 ? ":" + std::to_string(N) : "");
                Layouts = Comma == std::string::npos ? "" : Layouts.substr(Comma + 1);
            }
            Symbols += "+inet(evdev)";
            XkbComponentNamesRec Names{};
            Names.keycodes = const_cast<char*>("evdev+aliases(qwerty)");
            Names.types = const_cast<char*>("complete");
            Names.compat = const_cast<char*>("complete");
            Names.symbols = Symbols.data();
            if (XkbDescPtr Loaded = XkbGetKeyboardByName(D, XkbUseCoreKbd, &Names, XkbGBN_AllComponentsMask,
                                                         XkbGBN_AllComponentsMask, True))
                XkbFreeKeyboard(Loaded, XkbAllComponentsMask, True);
            XSync(D, False);
            // A failure shows in the keys read after.
            WindowManagerCaughtUp();
            continue;
        }
        if (K.Group >= 0) {
            XkbLockGroup(D, XkbUseCoreKbd, unsigned(K.Group));
            XSync(D, False);
            continue;
        }
        const KeyCode Code =
            K.Keycode ? KeyCode(K.Keycode) : XKeysymToKeycode(D, XStringToKeysym(K.Name.c_str()));
        if (!Code)
            continue;
        XTestFakeKeyEvent(D, Code, True, CurrentTime);
        XTestFakeKeyEvent(D, Code, False, CurrentTime);
        XSync(D, False);
        if (K.Marker && (!Marked || !Marked()))
            return false;
    }
    return true;
}

// Waits (two minutes at most) until Check holds.
template <typename F> bool Await(F Check)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!Check()) {
        if (std::chrono::steady_clock::now() > End)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

std::vector<Tap> Letters(const std::string& Text)
{
    std::vector<Tap> Keys;
    for (char C : Text) {
        Tap K;
        K.Name = std::string(1, C);
        Keys.push_back(K);
    }
    return Keys;
}

bool Type(const std::vector<Tap>& Keys, const std::function<int()>& Delays,
          const std::function<bool()>& Marked)
{
    Connection Keyboard;
    return Keyboard.D && TypeOn(Keyboard.D, Keys, Delays, Marked);
}

std::string WindowOver(Away How, const std::vector<Tap>& Into, const std::vector<Tap>& After,
                       const std::function<int()>& Delays, const Showing& WhileShowing,
                       const std::function<bool(bool)>& Hold)
{
    Connection Keyboard;
    auto Window = std::make_unique<Connection>();
    if (!Keyboard.D || !Window->D)
        return "no connection to the X server";
    ::Display* D = Window->D;
    ::Window Before = None;
    int BeforeRevert = 0;
    XGetInputFocus(D, &Before, &BeforeRevert);
    const ::Window W = XCreateSimpleWindow(D, DefaultRootWindow(D), 100, 100, 300, 200, 0, 0, 0xffffff);
    XStoreName(D, W, "Intruder");
    XSelectInput(D, W, KeyPressMask | KeyReleaseMask | FocusChangeMask | PropertyChangeMask);
    // Shown as the user's latest doing (the server's time now, read from a property change), as a
    // program a person starts is: a window manager that keeps the focus on the window the user
    // typed into last (the program's, telling of keys it is still reading) gives it this one.
    const Atom UserTime = XInternAtom(D, "_NET_WM_USER_TIME", False);
    XChangeProperty(D, W, UserTime, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
    XEvent Changed;
    do
        XWindowEvent(D, W, PropertyChangeMask, &Changed);
    while (Changed.xproperty.atom != UserTime);
    const long Now = long(Changed.xproperty.time);
    XChangeProperty(D, W, UserTime, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Now), 1);
    XMapWindow(D, W);
    XSync(D, False);
    if (WhileShowing) {
        // Made the user's latest doing anew on its asking.
        const auto UsersDoing = [&] {
            XChangeProperty(D, W, UserTime, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
            do
                XWindowEvent(D, W, PropertyChangeMask, &Changed);
            while (Changed.xproperty.atom != UserTime);
            const long Later = long(Changed.xproperty.time);
            XChangeProperty(D, W, UserTime, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&Later), 1);
            XSync(D, False);
        };
        if (std::string Why = WhileShowing(UsersDoing); !Why.empty())
            return Why;
    }
    if (WhileShowing) {
        // Let go on while both windows waited, the window manager may give this one the focus and
        // then another as it comes to what was asked meanwhile: the keys are typed once it has
        // done with both, wherever it left the focus.
        if (std::string Why = WindowManagerCaughtUp(); !Why.empty())
            return Why;
    } else if (!Await([&] {
                   ::Window F = None;
                   int Revert = 0;
                   XGetInputFocus(D, &F, &Revert);
                   return F == W;
               })) {
        // The window manager gives the focus to a window as it maps it.
        return "the window manager gave the other window no focus";
    }
    if (How == Away::DestroyAroundFocus || How == Away::UnmapAroundFocus) {
        const ::Window Inner = XCreateSimpleWindow(D, W, 10, 10, 200, 100, 0, 0, 0xeeeeee);
        XSelectInput(D, Inner, KeyPressMask | KeyReleaseMask | FocusChangeMask);
        XMapWindow(D, Inner);
        XSync(D, False);
        XSetInputFocus(D, Inner, RevertToParent, CurrentTime);
        XSync(D, False);
        if (!Await([&] {
                ::Window F = None;
                int Revert = 0;
                XGetInputFocus(D, &F, &Revert);
                return F == Inner;
            }))
            return "the other window's inner window took no focus";
    }
    TypeOn(Keyboard.D, Into, Delays);
    if (Hold && How != Away::Iconify && !Hold(true))
        return "the window manager could not be stopped";
    switch (How) {
    case Away::Iconify:
        XIconifyWindow(D, W, DefaultScreen(D));
        XSync(D, False);
        // Keys typed until the window manager hides the window still go to it.
        if (!Await([&] {
                XWindowAttributes A;
                return XGetWindowAttributes(D, W, &A) && A.map_state != IsViewable;
            }))
            return "the window manager did not iconify the other window";
        // Stopped once it has done with the iconify (the focus handed on): not halfway.
        if (Hold)
            if (std::string Why = WindowManagerCaughtUp(); !Why.empty())
                return Why;
        if (Hold && !Hold(true))
            return "the window manager could not be stopped";
        break;
    case Away::GiveUpThenDestroy:
    case Away::PointerRootThenDestroy:
        XSetInputFocus(D, How == Away::GiveUpThenDestroy ? None : PointerRoot, RevertToNone, CurrentTime);
        XDestroyWindow(D, W);
        XSync(D, False);
        break;
    case Away::Destroy:
    case Away::DestroyAroundFocus:
        XDestroyWindow(D, W);
        XSync(D, False);
        break;
    case Away::Unmap:
    case Away::UnmapAroundFocus:
        XUnmapWindow(D, W);
        XSync(D, False);
        break;
    case Away::GiveBack: {
        // The window that had the focus may have gone meanwhile: the server refuses then, and the
        // keys after stay with this window's program, as a person's would.
        const XErrorHandler Was = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        XSetInputFocus(D, Before, RevertToParent, CurrentTime);
        XSync(D, False);
        XSetErrorHandler(Was);
        break;
    }
    case Away::Disconnect:
        // The server takes the window away as the connection closes: no request says so.
        Window.reset();
        // The connection is closed once the server has seen the other one's end.
        XSync(Keyboard.D, False);
        break;
    }
    TypeOn(Keyboard.D, After, Delays);
    if (Hold && !Hold(false))
        return "the window manager could not go on";
    if (How == Away::GiveBack) {
        XDestroyWindow(D, W);
        XSync(D, False);
    }
    return "";
}

namespace {

int RefusedCode = 0;

int NoteRefusal(::Display*, XErrorEvent* E)
{
    RefusedCode = E->error_code;
    return 0;
}

} // namespace

std::string NoWindowManager()
{
    Connection Desktop;
    ::Display* D = Desktop.D;
    if (!D)
        return "no connection to the X server";
    const Window Root = DefaultRootWindow(D);
    // Only one client at a time may redirect the root's windows: a window manager does.
    XSync(D, False);
    RefusedCode = 0;
    XErrorHandler Was = XSetErrorHandler(NoteRefusal);
    XSelectInput(D, Root, SubstructureRedirectMask);
    XSync(D, False);
    XSelectInput(D, Root, NoEventMask);
    XSync(D, False);
    XSetErrorHandler(Was);
    if (RefusedCode)
        return "a window manager runs";
    XSetInputFocus(D, PointerRoot, RevertToPointerRoot, CurrentTime);
    XWarpPointer(D, None, Root, 0, 0, 0, 0, DisplayWidth(D, DefaultScreen(D)) / 2,
                 DisplayHeight(D, DefaultScreen(D)) / 2);
    XSync(D, False);
    return "";
}

std::string FocusOnTheDesktop(bool FollowsThePointer, int X, int Y)
{
    Connection Desktop;
    ::Display* D = Desktop.D;
    if (!D)
        return "no connection to the X server";
    const Window Root = DefaultRootWindow(D);
    XSetInputFocus(D, FollowsThePointer ? PointerRoot : Root, RevertToPointerRoot, CurrentTime);
    XWarpPointer(D, None, Root, 0, 0, 0, 0, X, Y);
    XSync(D, False);
    Window Focus = None;
    int Revert = 0;
    XGetInputFocus(D, &Focus, &Revert);
    if (Focus != (FollowsThePointer ? Window(PointerRoot) : Root))
        return "the focus is elsewhere";
    return "";
}

std::string WindowManagerCaughtUp(const std::function<bool()>& Working)
{
    Connection Asker;
    ::Display* D = Asker.D;
    if (!D)
        return "no connection to the X server";
    const Window Root = DefaultRootWindow(D);
    const Atom Request = XInternAtom(D, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom Extents = XInternAtom(D, "_NET_FRAME_EXTENTS", False);
    // A window manager holds the selection of its screen.
    const std::string Selection = "WM_S" + std::to_string(DefaultScreen(D));
    if (XGetSelectionOwner(D, XInternAtom(D, Selection.c_str(), False)) == None)
        return "";
    const Window W = XCreateSimpleWindow(D, Root, 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(D, W, PropertyChangeMask);
    XEvent Ask{};
    Ask.xclient.type = ClientMessage;
    Ask.xclient.window = W;
    Ask.xclient.message_type = Request;
    Ask.xclient.format = 32;
    XSendEvent(D, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &Ask);
    XSync(D, False);
    auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        while (XPending(D)) {
            XEvent E;
            XNextEvent(D, &E);
            if (E.type == PropertyNotify && E.xproperty.window == W && E.xproperty.atom == Extents) {
                XDestroyWindow(D, W);
                XSync(D, False);
                return "";
            }
        }
        auto Now = std::chrono::steady_clock::now();
        if (Now > End && Working && Working()) {
            End = Now + std::chrono::minutes(2);
        } else if (Now > End) {
            return Working ? "the window manager did no work for two minutes and did not answer"
                           : "the window manager did not answer in two minutes";
        }
        pollfd Wait{ConnectionNumber(D), POLLIN, 0};
        poll(&Wait, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(End - Now).count()) + 1);
    }
}

std::string WindowManagerServes()
{
    Connection Asker;
    if (!Asker.D)
        return "no connection to the X server";
    bool Served = false;
    uitest::WaitForTheManagersLoop(Asker.D, [&](const auto& Answered) { Served = Await(Answered); });
    return Served ? "" : "the window manager did not serve a request in two minutes";
}

namespace {

// Whether the process is stopped by a signal now (its state, as the kernel tells it); true for
// one that is gone, which holds nothing either.
bool StoppedNow(int Pid)
{
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Line;
    if (!std::getline(Stat, Line))
        return true;
    const size_t Name = Line.rfind(')');
    return Name == std::string::npos || Name + 2 >= Line.size() || Line[Name + 2] == 'T' ||
           Line[Name + 2] == 't' || Line[Name + 2] == 'Z';
}

} // namespace

bool StopOffTheServer(int Pid)
{
    // Opened while the window manager runs: a new client is not taken on during another's grab.
    Connection Asker;
    if (!Asker.D)
        return false;
    XSync(Asker.D, False);
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    auto Patience = std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < End) {
        if (kill(Pid, SIGSTOP) != 0)
            return false;
        // A signal is taken in its own time: until the process has stopped it may still grab.
        while (!StoppedNow(Pid)) {
            if (std::chrono::steady_clock::now() > End) {
                kill(Pid, SIGCONT);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        bool Answered = true;
        for (int Ask = 0; Ask < 2 && Answered; ++Ask) {
            auto Answer = std::async(std::launch::async, [D = Asker.D] { XSync(D, False); });
            if (Answer.wait_for(Patience) != std::future_status::ready) {
                // Held, or only slow: the window manager goes on until the answer is in.
                Answered = false;
                kill(Pid, SIGCONT);
                Answer.wait();
            }
        }
        if (Answered)
            return true;
        Patience = std::min(Patience * 2, std::chrono::milliseconds(5000));
    }
    return false;
}

bool ServedWhileStopped(const std::function<bool()>& Stop, const std::function<void()>& Go)
{
    Connection Shower, Asker;
    if (!Shower.D || !Asker.D)
        return false;
    XSync(Asker.D, False);
    const ::Window W =
        XCreateSimpleWindow(Shower.D, DefaultRootWindow(Shower.D), 50, 50, 200, 100, 0, 0, 0xffffff);
    XMapWindow(Shower.D, W);
    XFlush(Shower.D);
    const bool Stopped = Stop();
    auto Answer = std::async(std::launch::async, [D = Asker.D] { XSync(D, False); });
    const bool Answered = Answer.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    Go();
    Answer.wait();
    return Stopped && Answered;
}

KeyMapChanges::KeyMapChanges() : D(uitest::OpenDisplay())
{
    int Opcode = 0, Error = 0, Major = XkbMajorVersion, Minor = XkbMinorVersion;
    if (D && XkbQueryExtension(D, &Opcode, &EventBase, &Error, &Major, &Minor)) {
        const unsigned Mask = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
        XkbSelectEvents(D, XkbUseCoreKbd, Mask, Mask);
    }
    if (D)
        XSync(D, False);
}

KeyMapChanges::~KeyMapChanges()
{
    if (D)
        XCloseDisplay(D);
}

bool KeyMapChanges::Changed()
{
    // Without a connection to watch with, every call may have changed it.
    if (!D)
        return true;
    XSync(D, False);
    bool Any = false;
    while (XPending(D)) {
        XEvent E;
        XNextEvent(D, &E);
        Any = Any || E.type == MappingNotify || (EventBase && E.type == EventBase);
    }
    return Any;
}

bool ThenWindowManagerCaughtUp(const std::function<bool()>& Act, std::string* Why,
                               const std::function<bool()>& Working)
{
    KeyMapChanges Map;
    const bool Done = Act();
    if (!Map.Changed())
        return Done;
    const std::string Late = WindowManagerCaughtUp(Working);
    if (Why)
        *Why = Late;
    return Done && Late.empty();
}

SpareKeys::SpareKeys() : D(uitest::OpenDisplay()) {}

SpareKeys::~SpareKeys()
{
    if (!D)
        return;
    if (!Used.empty())
        ThenWindowManagerCaughtUp([this] {
            KeySym Empty[2] = {NoSymbol, NoSymbol};
            for (const unsigned Code : Used)
                XChangeKeyboardMapping(D, int(Code), 2, Empty, 1);
            XSync(D, False);
            return true;
        });
    XCloseDisplay(D);
}

std::string SpareKeys::Plan(const std::string& Text, const std::vector<std::string>& Symbols,
                            std::vector<unsigned long>& Wanted, std::vector<unsigned>& Spare) const
{
    if (!D)
        return "no connection to the X server";
    int Min = 0, Max = 0, Per = 0;
    XDisplayKeycodes(D, &Min, &Max);
    KeySym* Syms = XGetKeyboardMapping(D, KeyCode(Min), Max - Min + 1, &Per);
    if (!Syms)
        return "the key map could not be read";
    const std::vector<KeySym> Map(Syms, Syms + (Max - Min + 1) * Per);
    XFree(Syms);
    const auto Typed = [&](KeySym S) { return std::find(Map.begin(), Map.end(), S) != Map.end(); };
    // Key code 8 stands for no key in XKB's key names.
    for (int Code = std::max(Min, 9); Code <= Max; ++Code)
        if (std::all_of(Map.begin() + (Code - Min) * Per, Map.begin() + (Code - Min + 1) * Per,
                        [](KeySym S) { return S == NoSymbol; }))
            Spare.push_back(unsigned(Code));
    // Each character by the symbol a typing tool looks for: Latin-1 by its code, the rest as
    // Unicode symbols.
    for (size_t I = 0; I < Text.size();) {
        const unsigned char Lead = static_cast<unsigned char>(Text[I]);
        const int Length = Lead < 0x80 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
        unsigned long C = Length == 1 ? Lead : Lead & (0x3F >> (Length - 1));
        for (int K = 1; K < Length && I + size_t(K) < Text.size(); ++K)
            C = (C << 6) | (static_cast<unsigned char>(Text[I + size_t(K)]) & 0x3F);
        I += size_t(Length);
        const KeySym S = C < 0x100 ? KeySym(C) : KeySym(0x01000000 | C);
        if (C >= 0x20 && !Typed(S) && std::find(Wanted.begin(), Wanted.end(), S) == Wanted.end())
            Wanted.push_back(S);
    }
    for (const std::string& Name : Symbols) {
        const KeySym S = XStringToKeysym(Name.c_str());
        if (S == NoSymbol)
            return "no symbol is named " + Name;
        if (!Typed(S) && std::find(Wanted.begin(), Wanted.end(), S) == Wanted.end())
            Wanted.push_back(S);
    }
    if (Wanted.size() > Spare.size())
        return std::to_string(Wanted.size()) + " characters off the key map, " +
               std::to_string(Spare.size()) + " spare key codes";
    return "";
}

bool SpareKeys::Fits(const std::string& Text) const
{
    std::vector<unsigned long> Wanted;
    std::vector<unsigned> Spare;
    return Plan(Text, {}, Wanted, Spare).empty();
}

std::string SpareKeys::Map(const std::string& Text, const std::vector<std::string>& Symbols)
{
    std::vector<unsigned long> Wanted;
    std::vector<unsigned> Spare;
    if (std::string Why = Plan(Text, Symbols, Wanted, Spare); !Why.empty())
        return Why;
    for (size_t I = 0; I < Wanted.size(); ++I) {
        KeySym Both[2] = {Wanted[I], Wanted[I]};
        XChangeKeyboardMapping(D, int(Spare[I]), 2, Both, 1);
        Used.push_back(Spare[I]);
    }
    XSync(D, False);
    return "";
}

bool KeysNeverRepeat()
{
    Connection Keyboard;
    if (!Keyboard.D)
        return false;
    XKeyboardControl Control{};
    Control.auto_repeat_mode = AutoRepeatModeOff;
    XChangeKeyboardControl(Keyboard.D, KBAutoRepeatMode, &Control);
    XSync(Keyboard.D, False);
    return true;
}

std::string GrabFor(int Milliseconds, const std::vector<Tap>& During, const std::vector<Tap>& After,
                    const std::function<int()>& Delays, const std::vector<Tap>& First)
{
    Connection Keyboard, Grabber;
    if (!Keyboard.D || !Grabber.D)
        return "no connection to the X server";
    ::Display* G = Grabber.D;
    TypeOn(Keyboard.D, First, Delays);
    if (!Await([&] {
            return XGrabKeyboard(G, DefaultRootWindow(G), False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                   GrabSuccess;
        }))
        return "the keyboard could not be grabbed";
    XSync(G, False);
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    TypeOn(Keyboard.D, During, Delays);
    std::this_thread::sleep_until(Until);
    XUngrabKeyboard(G, CurrentTime);
    XSync(G, False);
    TypeOn(Keyboard.D, After, Delays);
    return "";
}

std::string FocusLeaves(unsigned long W, const std::function<bool()>& Press)
{
    Connection Watcher;
    if (!Watcher.D)
        return "no connection to the X server";
    // A window gone meanwhile is refused: no focus leaves it then.
    const XErrorHandler Was = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    XSelectInput(Watcher.D, W, FocusChangeMask);
    XSync(Watcher.D, False);
    XSetErrorHandler(Was);
    if (!Press())
        return "the keys could not be sent";
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        while (XPending(Watcher.D)) {
            XEvent E;
            XNextEvent(Watcher.D, &E);
            if (E.type == FocusOut && E.xfocus.window == W && E.xfocus.mode != NotifyGrab &&
                E.xfocus.mode != NotifyUngrab && E.xfocus.detail != NotifyInferior &&
                E.xfocus.detail != NotifyPointer)
                return "";
        }
        if (std::chrono::steady_clock::now() > End)
            return "the focus did not leave the window in two minutes";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

RootShortcut::RootShortcut(const std::string& Name) : D(uitest::OpenDisplay())
{
    if (!D)
        return;
    const KeyCode Code = XKeysymToKeycode(D, XStringToKeysym(Name.c_str()));
    if (!Code)
        return;
    // With and without Num Lock, as desktops grab their keys.
    for (const unsigned Extra : {0u, unsigned(Mod2Mask)})
        XGrabKey(D, Code, Mod4Mask | Extra, DefaultRootWindow(D), True, GrabModeAsync, GrabModeAsync);
    XSync(D, False);
    Done = true;
}

RootShortcut::~RootShortcut()
{
    if (D)
        XCloseDisplay(D);
}

} // namespace otherclient
