// The server's record of the keys on a real X server (Xvfb): a key typed after the window that
// held the focus was taken away, before the focus is set anew, went to no program's window, and
// the record hands it on as a stray, whichever way the window went (when the window was another
// program's, once the focus goes to one of ours); a key is named by the keyboard layout it was
// typed in, also one replaced at once. A focus request the server refuses moves nothing: keys
// typed while another program's window has the focus stay its own.

#include "KeyWatchFixture.h"

#include "platform/backend/gtk/KeyMapWatch.h"
#include "platform/testing/Commands.h"
#include "platform/testing/XDisplay.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using keywatch::Eventually;

Window MappedWindow(Display* X, Window Parent)
{
    const Window W = XCreateSimpleWindow(X, Parent, 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(X, W);
    return W;
}

// Count windows of X's, each inside the one before (the first on the root), shown, and the focus
// on the innermost as X sets it (back to the window around it when it goes); outermost first.
std::vector<Window> NestedWithFocus(Display* X, int Count)
{
    std::vector<Window> Windows;
    for (int I = 0; I < Count; ++I)
        Windows.push_back(MappedWindow(X, I ? Windows.back() : DefaultRootWindow(X)));
    XSync(X, False);
    XSetInputFocus(X, Windows.back(), RevertToParent, CurrentTime);
    XSync(X, False);
    return Windows;
}

// A window of Owner's put into a frame of Manager's (Frame), shown, the focus on it as Owner sets
// it (back to the frame when the window goes).
Window FramedWithFocus(Display* Owner, Display* Manager, Window& Frame)
{
    Frame = MappedWindow(Manager, DefaultRootWindow(Manager));
    XSync(Manager, False);
    const Window W = XCreateSimpleWindow(Owner, DefaultRootWindow(Owner), 0, 0, 50, 50, 0, 0, 0);
    XSync(Owner, False);
    XReparentWindow(Manager, W, Frame, 0, 0);
    XSync(Manager, False);
    XMapWindow(Owner, W);
    XSync(Owner, False);
    XSetInputFocus(Owner, W, RevertToParent, CurrentTime);
    XSync(Owner, False);
    return W;
}

// What a record's reading of the layout meets: run once, after the first request of the reading,
// on the record's thread (nullptr: nothing).
std::atomic<std::function<void()>*> WhileReading{nullptr};

int AfterReadingRequest(Display*)
{
    if (std::function<void()>* Run = WhileReading.exchange(nullptr))
        (*Run)();
    return 0;
}

// Which program holds the server (the base of its ids; 0: none), as a record of the requests that
// grab and let go the server shows it.
class ServerHolder {
public:
    explicit ServerHolder(const char* Name) : Control(XOpenDisplay(Name)), Data(XOpenDisplay(Name))
    {
        XRecordRange* Range = Control && Data ? XRecordAllocRange() : nullptr;
        if (!Range)
            return;
        Range->core_requests.first = X_GrabServer;
        Range->core_requests.last = X_UngrabServer;
        XRecordClientSpec All = XRecordAllClients;
        Context = XRecordCreateContext(Control, 0, &All, 1, &Range, 1);
        XFree(Range);
        XSync(Control, False);
        if (!Context)
            return;
        Thread = std::thread(
            [this] { XRecordEnableContext(Data, Context, Heard, reinterpret_cast<XPointer>(this)); });
        std::unique_lock<std::mutex> Lock(Mutex);
        Changed.wait(Lock, [&] { return Started; });
    }
    ~ServerHolder()
    {
        if (Thread.joinable()) {
            XRecordDisableContext(Control, Context);
            XSync(Control, False);
            Thread.join();
        }
        if (Context)
            XRecordFreeContext(Control, Context);
        for (Display* D : {Control, Data})
            if (D)
                XCloseDisplay(D);
    }
    ServerHolder(const ServerHolder&) = delete;
    ServerHolder& operator=(const ServerHolder&) = delete;

    bool Running() const { return Thread.joinable(); }

    // Waits until Done says so or the program of Base holds the server (true then).
    bool HeldByOrUntil(unsigned long Base, const std::function<bool()>& Done)
    {
        std::unique_lock<std::mutex> Lock(Mutex);
        Changed.wait(Lock, [&] { return Holder == Base || Done(); });
        return Holder == Base;
    }
    void Notify()
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Changed.notify_all();
    }

private:
    static void Heard(XPointer Self, XRecordInterceptData* D)
    {
        auto* H = reinterpret_cast<ServerHolder*>(Self);
        {
            std::lock_guard<std::mutex> Lock(H->Mutex);
            if (D->category == XRecordStartOfData)
                H->Started = true;
            else if (D->category == XRecordFromClient && D->data_len > 0)
                H->Holder = D->data[0] == X_GrabServer ? D->id_base : 0;
            H->Changed.notify_all();
        }
        XRecordFreeData(D);
    }

    Display* Control;
    Display* Data;
    XRecordContext Context = 0;
    std::thread Thread;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Started = false;
    unsigned long Holder = 0;
};

// The program's connection and a window manager's, each with its own windows, and the record
// watching them with the program's windows named as ours.
class KeyRecord : public keywatch::KeyWatchTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            return uitest::SkipMissing("no X display");
        ASSERT_TRUE(Connect()) << "the X server of DISPLAY takes no connection";
        Watch = KeyMapWatch::Start(DisplayString(Program), [this] { ++Strayed; });
        ASSERT_TRUE(Watch) << "the X server has no record extension";
        ASSERT_TRUE(Runs(*Watch, Strayed));
        Taken();
    }

    // A window of the program's, shown and given the focus, whose connection sees each key's
    // time as the program does.
    Window FocusedWindowOfOurs()
    {
        const Window Ours = MappedWindow(Program, DefaultRootWindow(Program));
        XSelectInput(Program, Ours, KeyPressMask);
        XSync(Program, False);
        EXPECT_TRUE(Eventually([&] {
            XSetInputFocus(Program, Ours, RevertToParent, CurrentTime);
            XSync(Program, False);
            Window Focus = None;
            int Revert = 0;
            XGetInputFocus(Program, &Focus, &Revert);
            return Focus == Ours;
        }));
        return Ours;
    }

    // Loads a keyboard layout by its names, as layout switchers do (Symbols: the symbols' names).
    bool LoadLayout(const char* Symbols)
    {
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
    }

    // A keyboard layout compiled by its names, not loaded: what a compiler sends the server (Symbols:
    // the symbols' names; nullptr when the server makes nothing of them).
    XkbDescPtr Compiled(const char* Symbols)
    {
        XkbComponentNamesRec Names{};
        Names.keycodes = const_cast<char*>("evdev+aliases(qwerty)");
        Names.types = const_cast<char*>("complete");
        Names.compat = const_cast<char*>("complete");
        Names.symbols = const_cast<char*>(Symbols);
        return XkbGetKeyboardByName(Manager, XkbUseCoreKbd, &Names, XkbGBN_AllComponentsMask,
                                    XkbGBN_AllComponentsMask, False);
    }

    // Installs Layout whole through the keyboard extension's map request, as a compiler does (not
    // waiting for the server).
    bool Install(XkbDescPtr Layout)
    {
        return XkbSetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, Layout);
    }

    // Rounds times: First installed and key code 29 typed, then Second and 29 typed again (sent,
    // not waited for).
    void TypedInTurns(XkbDescPtr First, XkbDescPtr Second, int Rounds)
    {
        for (int Round = 0; Round < Rounds; ++Round)
            for (XkbDescPtr Layout : {First, Second}) {
                Install(Layout);
                XTestFakeKeyEvent(Manager, 29, True, CurrentTime);
                XTestFakeKeyEvent(Manager, 29, False, CurrentTime);
            }
    }

    // The names the record gives the next Presses presses of key code 29, GDK having read each
    // after the US layout was back (its y); the strays handed on before them are added to Strays.
    std::vector<unsigned> NamedPressesOf29(int Presses, std::size_t& Strays)
    {
        std::vector<unsigned> Named;
        for (int I = 0; I < Presses; ++I) {
            XKeyEvent E;
            do
                E = NextPress();
            while (E.keycode != 29);
            std::vector<KeyMapWatch::Stray> Before;
            Named.push_back(Watch->Pressed(29, std::uint32_t(E.time), XK_y, E.state, Before));
            Strays += Before.size();
        }
        return Named;
    }

    // Starts the record anew, with Send run on a thread of its own once the record's first reading
    // of the layout has made its first request (on the third connection a record opens), that
    // request sent to the server first when Sent (else it may still wait in the connection's
    // buffer): the reading goes on once the server has made what Send asks, or holds still for
    // the reading. Returns once Send is done.
    void RestartedWhileReading(const std::function<void()>& Send, bool Sent)
    {
        ServerHolder Holder(DisplayString(Program));
        ASSERT_TRUE(Holder.Running()) << "the server records nothing";
        struct State {
            std::mutex Mutex;
            std::condition_variable Changed;
            bool Ready = false, Made = false, Read = false;
            Display* Reader = nullptr;
            std::thread Sender;
        };
        const auto At = std::make_shared<State>();
        ReadingHook = [At, &Holder, &Send, Sent] {
            {
                std::unique_lock<std::mutex> Lock(At->Mutex);
                if (!At->Changed.wait_for(Lock, std::chrono::minutes(2), [&] { return At->Ready; }))
                    return;
            }
            xcb_connection_t* C = XGetXCBConnection(At->Reader);
            if (Sent)
                std::free(xcb_get_atom_name_reply(C, xcb_get_atom_name(C, XA_PRIMARY), nullptr));
            At->Sender = std::thread([At, &Holder, &Send] {
                Send();
                {
                    std::lock_guard<std::mutex> Lock(At->Mutex);
                    At->Made = true;
                }
                Holder.Notify();
            });
            Holder.HeldByOrUntil(xcb_get_setup(C)->resource_id_base, [&] {
                std::lock_guard<std::mutex> Lock(At->Mutex);
                return At->Made;
            });
            std::lock_guard<std::mutex> Lock(At->Mutex);
            At->Read = true;
            At->Changed.notify_all();
        };
        int Opened = 0;
        const KeyMapWatch::Connector Connect = [&](const char* Name) -> Display* {
            Display* D = XOpenDisplay(Name);
            if (D && ++Opened == 3) {
                At->Reader = D;
                WhileReading = &ReadingHook;
                XSetAfterFunction(D, AfterReadingRequest);
            }
            return D;
        };
        Watch.reset();
        Watch = KeyMapWatch::Start(
            DisplayString(Program), [this] { ++Strayed; }, Connect);
        ASSERT_TRUE(Watch);
        const xcb_setup_t* Setup = xcb_get_setup(XGetXCBConnection(Program));
        Watch->Ours(Setup->resource_id_base, Setup->resource_id_mask);
        bool Read = false;
        {
            std::unique_lock<std::mutex> Lock(At->Mutex);
            At->Ready = true;
            At->Changed.notify_all();
            Read = At->Changed.wait_for(Lock, std::chrono::minutes(2), [&] { return At->Read; });
        }
        WhileReading = nullptr;
        if (At->Sender.joinable())
            At->Sender.join();
        ASSERT_TRUE(Read) << "the record read no layout";
    }

    // Run by the record's first reading of the layout (RestartedWhileReading).
    std::function<void()> ReadingHook;

    // The next key press the program's connection receives.
    XKeyEvent NextPress()
    {
        XEvent E;
        do
            XNextEvent(Program, &E);
        while (E.type != KeyPress);
        return E.xkey;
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

    // Types the key into the program's window Ours (which has the focus and takes key presses) as
    // the program is given it: the strays handed on before it, as "down"/"up" of the key typed.
    std::vector<std::string> TypedIntoOurs(Window Ours)
    {
        Type();
        XEvent E;
        do
            XNextEvent(Program, &E);
        while (E.type != KeyPress || E.xkey.window != Ours);
        std::vector<KeyMapWatch::Stray> Before;
        std::vector<std::string> Keys;
        if (Watch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, Before) != XK_a)
            Keys.push_back("misread");
        for (const KeyMapWatch::Stray& S : Before)
            if (S.Keycode == Keycode)
                Keys.push_back(S.Press ? "down" : "up");
        return Keys;
    }

    // The focus moved from another program's window that went: a key typed now reached no
    // window, and the program's window given the focus next takes it first when Waits (else it
    // was another program's), before the key typed into it.
    void TypedThenOursFocused(bool Waits)
    {
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "taken before a window had the focus";
        const Window Ours = MappedWindow(Program, DefaultRootWindow(Program));
        XSelectInput(Program, Ours, KeyPressMask);
        XSync(Program, False);
        XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
        XSync(Manager, False);
        EXPECT_EQ(TypedIntoOurs(Ours),
                  (Waits ? std::vector<std::string>{"down", "up"} : std::vector<std::string>{}));
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        XSync(Manager, False);
    }

    // The pointer on the root, and the program's window in a frame of the manager's gone with the
    // focus on it: the focus reverts to the frame, on which keys reach no program (they wait for
    // the window given the focus next). The frame.
    Window FocusLeftOnAFrame()
    {
        XWarpPointer(Manager, None, DefaultRootWindow(Manager), 0, 0, 0, 0, 600, 500);
        XSync(Manager, False);
        Window Frame = None;
        const Window Ours = FramedWithFocus(Program, Manager, Frame);
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        return Frame;
    }

    // The key typed now, as "down"/"up" of the strays: handed on at once, or once the manager
    // gives the focus to a new window of the program's (typed after the program's window that
    // had the focus went, the key waits for the window focused next), before the key then typed
    // into that window.
    std::vector<std::string> TypedTillOursFocused()
    {
        std::vector<std::string> Keys = TypedAndRecorded();
        for (const KeyMapWatch::Stray& S : StraysOnceOursFocused())
            if (S.Keycode == Keycode)
                Keys.push_back(S.Press ? "down" : "up");
        return Keys;
    }

    // The strays handed on once the manager gives the focus to a new window of the program's
    // (keys typed after the program's window that had the focus went wait for it), before the key
    // then typed into that window.
    std::vector<KeyMapWatch::Stray> StraysOnceOursFocused()
    {
        const Window Next = MappedWindow(Program, DefaultRootWindow(Program));
        XSelectInput(Program, Next, KeyPressMask);
        XSync(Program, False);
        XSetInputFocus(Manager, Next, RevertToParent, CurrentTime);
        XSync(Manager, False);
        Type();
        XEvent E;
        do
            XNextEvent(Program, &E);
        while (E.type != KeyPress || E.xkey.window != Next);
        std::vector<KeyMapWatch::Stray> Before;
        Watch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, Before);
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XDestroyWindow(Program, Next);
        XSync(Program, False);
        XSync(Manager, False);
        Strayed = 0;
        return Before;
    }

    // After a case: the focus on none, Frame gone, the strays left dropped.
    void EndCase(Window Frame)
    {
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XDestroyWindow(Manager, Frame);
        XSync(Manager, False);
        Watch->Strays(Watch->Mark());
    }

    // With the focus moved to the root by the server (a window around the focused one went),
    // keys typed wait for the program's window focused next.
    void OnRootThenOursFocused()
    {
        Window Focus = None;
        int Revert = 0;
        XGetInputFocus(Manager, &Focus, &Revert);
        ASSERT_EQ(Focus, DefaultRootWindow(Manager)) << "the server moved the focus elsewhere";
        TypedThenOursFocused(true);
    }

    // The pointer on the root, where no window is.
    void PointerAway()
    {
        XWarpPointer(Manager, None, DefaultRootWindow(Manager), 0, 0, 0, 0, 600, 500);
        XSync(Manager, False);
    }

    // The focus on none and the strays left taken: the next case starts afresh.
    void Afresh()
    {
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XSync(Manager, False);
        Watch->Strays(Watch->Mark());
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
};

} // namespace

namespace {

// The id of the server's master keyboard, through the input extension.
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

// The input extension's mask of key presses and releases, of every master device.
XIEventMask KeyEventsMask()
{
    static unsigned char Bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(Bits, XI_KeyPress);
    XISetMask(Bits, XI_KeyRelease);
    return XIEventMask{XIAllMasterDevices, int(sizeof Bits), Bits};
}

// The key presses X has been sent (core or through the input extension) and not yet read.
int PressesSent(Display* X)
{
    XSync(X, False);
    int Given = 0;
    while (XPending(X)) {
        XEvent E;
        XNextEvent(X, &E);
        Given += E.type == KeyPress || (E.type == GenericEvent && E.xcookie.evtype == XI_KeyPress);
    }
    return Given;
}

// The keyboard grabbed on W through the input extension, as toolkits' popups grab it.
bool GrabMasterKeyboard(Display* X, Window W)
{
    unsigned char Bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(Bits, XI_KeyPress);
    XISetMask(Bits, XI_KeyRelease);
    XIEventMask Mask{XIAllMasterDevices, int(sizeof Bits), Bits};
    return XIGrabDevice(X, MasterKeyboard(X), W, CurrentTime, None, XIGrabModeAsync, XIGrabModeAsync, False,
                        &Mask) == Success;
}

// The test input's own keyboard, which the older input extension grabs apart from the others.
XDevice* TestKeyboard(Display* X)
{
    int Count = 0;
    XDevice* Opened = nullptr;
    if (XDeviceInfo* Devices = XListInputDevices(X, &Count)) {
        for (int I = 0; I < Count && !Opened; ++I)
            if (Devices[I].use == IsXExtensionKeyboard &&
                std::string(Devices[I].name).find("XTEST") != std::string::npos)
                Opened = XOpenDevice(X, Devices[I].id);
        XFreeDeviceList(Devices);
    }
    return Opened;
}

// The test input's keyboard opened (nullptr: none), with the event classes of its key presses
// and releases in Classes.
XDevice* TestKeyboardKeys(Display* X, XEventClass (&Classes)[2])
{
    XDevice* Device = TestKeyboard(X);
    int Type = 0;
    if (Device) {
        DeviceKeyPress(Device, Type, Classes[0]);
        DeviceKeyRelease(Device, Type, Classes[1]);
    }
    return Device;
}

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
    const Window Root = DefaultRootWindow(Manager);
    for (const Way& W : Ways) {
        for (const bool ToOurs : {true, false}) {
            SCOPED_TRACE(std::string(W.Name) +
                         (ToOurs ? ", then another of ours focused" : ", then another program's focused"));
            // A window of the program in a frame of the window manager's, the focus on it as the
            // program sets it (back to the frame when the window goes).
            Window Frame = None;
            const Window Ours = FramedWithFocus(Program, Manager, Frame);
            Display* const Owner = ToOurs ? Program : Manager;
            const Window Next = MappedWindow(Owner, Root);
            XSync(Owner, False);
            W.Take(Program, Manager, Frame, Ours);
            XSync(Program, False);
            XSync(Manager, False);
            // The key waits for the window given the focus next: the program's when that window
            // is one of its own; another program's window is that program's to take it.
            EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{})
                << "taken before a window had the focus";
            XSetInputFocus(Manager, Next, RevertToParent, CurrentTime);
            XSync(Manager, False);
            if (ToOurs)
                EXPECT_EQ(Taken(), (std::vector<std::string>{"down", "up"}));
            else
                EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{});
            XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
            XDestroyWindow(Owner, Next);
            XSync(Owner, False);
            EndCase(Frame);
        }
    }
}

// The program's focused window taken off the screen with no window given the focus after it (the
// program closed it while its other windows were away, or the manager hid it as the desktop was
// shown or another desktop chosen), and shown and focused again, before or after the wait is over.
// The keys typed while it was away wait for the window given the focus next: that window, come
// back, takes them first; with none given it, they are the program's once the wait is over,
// though nothing else happens on the desktop to settle them. Either way they come once.
TEST_F(KeyRecord, KeysTypedWhileTheFocusedWindowIsAwayComeOnceItIsBackOrTheWaitIsOver)
{
    struct Way {
        const char* Name;
        bool ByManager; // the manager hides its frame (else the program its window)
        bool Back;      // shown and focused again while the keys wait
    };
    const Way Ways[] = {
        {"the program hides its window, nothing focused after", false, false},
        {"the manager hides its frame, nothing focused after", true, false},
        {"the manager hides its frame and shows it again", true, true},
    };
    const auto Named = [&](const std::vector<KeyMapWatch::Stray>& Strays, std::vector<std::string>& Keys) {
        for (const KeyMapWatch::Stray& S : Strays)
            if (S.Keycode == Keycode)
                Keys.push_back(S.Press ? "down" : "up");
    };
    const std::vector<std::string> Both = {"down", "up", "down", "up"};
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        PointerAway();
        Afresh();
        Window Frame = None;
        const Window Ours = FramedWithFocus(Program, Manager, Frame);
        XSelectInput(Program, Ours, KeyPressMask);
        XSync(Program, False);
        W.ByManager ? XUnmapWindow(Manager, Frame) : XUnmapWindow(Program, Ours);
        XSync(Program, False);
        XSync(Manager, False);
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "taken before a window had the focus";
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "taken before a window had the focus";
        std::vector<std::string> Keys;
        if (!W.Back) {
            // Nothing else happens on the desktop: the record settles them by itself (a minute at
            // most here, far past the wait).
            const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (Keys.size() < Both.size() && std::chrono::steady_clock::now() < End) {
                Named(Watch->Strays(Watch->Mark()), Keys);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_EQ(Keys, Both)
                << "the keys typed while no window had the focus did not come by themselves";
            Keys.clear();
        }
        // The window back and focused: a key typed into it comes after the waiting ones (unless
        // handed on already), which come once.
        W.ByManager ? XMapWindow(Manager, Frame) : XMapWindow(Program, Ours);
        XSync(Program, False);
        XSync(Manager, False);
        XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
        XSync(Manager, False);
        EXPECT_EQ(TypedIntoOurs(Ours), W.Back ? Both : std::vector<std::string>{});
        EXPECT_EQ(TypedIntoOurs(Ours), std::vector<std::string>{}) << "a key came twice";
        Named(Watch->Strays(Watch->Mark()), Keys);
        EXPECT_EQ(Keys, std::vector<std::string>{}) << "a key came twice";
        EndCase(Frame);
        Strayed = 0;
    }
}

// The focus taken off the program's window in the window manager's frame to no window (none, the
// root, the pointer's root, or the frame) while the program shows and hides nothing, as a person
// moves it (another desktop chosen): a key typed then reached no window and is nobody's, also
// right after the program hid or destroyed a window of its own without the focus (the focus stays
// where it was: the manager has nothing to hand on). The same move right after the program showed
// a window is the manager handing the focus on between the program's windows, and so is the
// program giving the focus up
// itself, or the manager hiding the window or moving it into another frame: the key is the
// program's stray (taken from under the focus, the window leaves it to the window focused next,
// here the program's again). Once the program's window has the focus again, the key typed into it
// comes alone (after that stray).
TEST_F(KeyRecord, AKeyTypedAfterTheFocusLeftOursForNoWindowIsAStrayOnlyWhileOursShowOrGo)
{
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    PointerAway();
    const Window Root = DefaultRootWindow(Manager);
    enum class Before { Nothing, Shown, Hidden, Destroyed };
    struct Way {
        const char* Name;
        // Moves the focus off Ours, in the manager's Frame, by the manager M or another program O.
        std::function<void(Display* P, Display* M, Display* O, Window Frame, Window Ours)> Move;
        bool HandsOn = false; // the manager's doing with the window, never a person's
    };
    const Way Ways[] = {
        {"another program sets the focus to none",
         [](Display*, Display*, Display* O, Window, Window) {
             XSetInputFocus(O, None, RevertToNone, CurrentTime);
         }},
        {"another program sets the focus to the root",
         [](Display*, Display*, Display* O, Window, Window) {
             XSetInputFocus(O, DefaultRootWindow(O), RevertToParent, CurrentTime);
         }},
        {"another program sets the focus to follow the pointer",
         [](Display*, Display*, Display* O, Window, Window) {
             XSetInputFocus(O, PointerRoot, RevertToNone, CurrentTime);
         }},
        {"the manager sets the focus to none",
         [](Display*, Display* M, Display*, Window, Window) {
             XSetInputFocus(M, None, RevertToNone, CurrentTime);
         }},
        {"the manager sets the focus on its frame",
         [](Display*, Display* M, Display*, Window F, Window) {
             XSetInputFocus(M, F, RevertToNone, CurrentTime);
         }},
        // Hidden by the manager as it shows the desktop, and as it ends or restarts: the keys
        // typed then are kept.
        {"the manager hides its frame",
         [](Display*, Display* M, Display*, Window F, Window) { XUnmapWindow(M, F); }, true},
        {"the manager hides the program's window",
         [](Display*, Display* M, Display*, Window, Window W) { XUnmapWindow(M, W); }, true},
        // As when it frames the window anew: the server hides the window for the move, and the
        // focus reverts to the frame it leaves.
        {"the manager moves the program's window into another frame",
         [](Display*, Display* M, Display*, Window, Window W) {
             XReparentWindow(M, W, MappedWindow(M, DefaultRootWindow(M)), 0, 0);
         },
         true},
    };
    for (const Way& W : Ways) {
        for (const Before B : {Before::Nothing, Before::Shown, Before::Hidden, Before::Destroyed}) {
            const bool ByOther = std::string(W.Name).rfind("another", 0) == 0;
            SCOPED_TRACE(std::string(W.Name) + (B == Before::Nothing ? ", the program doing nothing"
                                                : B == Before::Shown ? ", after the program showed a window"
                                                : B == Before::Hidden
                                                    ? ", after the program hid a window"
                                                    : ", after the program destroyed a window"));
            Other O(uitest::OpenDisplay(), XCloseDisplay);
            ASSERT_TRUE(O);
            Window Frame = None;
            const Window Ours = FramedWithFocus(Program, Manager, Frame);
            XSelectInput(Program, Ours, KeyPressMask);
            // Another window of the program's, shown or not yet.
            const Window Second = XCreateSimpleWindow(Program, Root, 0, 0, 50, 50, 0, 0, 0);
            if (B != Before::Shown)
                XMapWindow(Program, Second);
            XSync(Program, False);
            // The manager gives the program's window the focus, as it does once it shows.
            XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
            XSync(Manager, False);
            Watch->Strays(Watch->Mark());
            Strayed = 0;
            if (B == Before::Shown)
                XMapWindow(Program, Second);
            else if (B == Before::Hidden)
                XUnmapWindow(Program, Second);
            else if (B == Before::Destroyed)
                XDestroyWindow(Program, Second);
            XSync(Program, False);
            W.Move(Program, Manager, O.get(), Frame, Ours);
            XSync(O.get(), False);
            XSync(Manager, False);
            // Only the manager hands the focus on, and only to a window shown (the one hidden or
            // destroyed had no focus to hand on); another program's move is a person's. With the
            // program's window taken from under the focus, the key waits for the window focused
            // next: here the program's again, before the key typed into it.
            const bool Strays = (B == Before::Shown || W.HandsOn) && !ByOther;
            const bool Waits = W.HandsOn;
            EXPECT_EQ(TypedAndRecorded(), (Strays && !Waits ? std::vector<std::string>{"down", "up"}
                                                            : std::vector<std::string>{}));
            XMapWindow(Manager, Frame);
            XMapWindow(Program, Ours);
            XSync(Program, False);
            XSync(Manager, False);
            XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
            XSync(Manager, False);
            EXPECT_EQ(TypedIntoOurs(Ours), (Strays && Waits ? std::vector<std::string>{"down", "up"}
                                                            : std::vector<std::string>{}));
            if (B != Before::Destroyed)
                XDestroyWindow(Program, Second);
            XDestroyWindow(Program, Ours);
            XSync(Program, False);
            EndCase(Frame);
        }
    }
    // The program giving the focus up itself.
    Window Frame = None;
    const Window Ours = FramedWithFocus(Program, Manager, Frame);
    XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
    XSync(Manager, False);
    Watch->Strays(Watch->Mark());
    Strayed = 0;
    XSetInputFocus(Program, None, RevertToNone, CurrentTime);
    XSync(Program, False);
    EXPECT_EQ(TypedAndRecorded(), (std::vector<std::string>{"down", "up"}));
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
    EndCase(Frame);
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
                Other O(uitest::OpenDisplay(), XCloseDisplay);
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
    // Sets the focus of the program's connection on W with the time given, through the core
    // request, the input extension's or the older input extension's.
    using Set = std::function<void(Display * P, Window W, Time At)>;
    struct Through {
        const char* Name;
        Set Focus;
    };
    const Through Requests[] = {
        {"the core request", [](Display* P, Window W, Time At) { XSetInputFocus(P, W, RevertToParent, At); }},
        {"the input extension's",
         [](Display* P, Window W, Time At) { XISetFocus(P, MasterKeyboard(P), W, At); }},
        {"the older input extension's",
         [](Display* P, Window W, Time At) {
             XDevice Keyboard{};
             Keyboard.device_id = XID(MasterKeyboard(P));
             XSetDeviceFocus(P, &Keyboard, W, RevertToParent, At);
         }},
    };
    struct Way {
        const char* Name;
        std::function<void(Display* Program, Window Ours, Time Now, const Set& Focus)> Ask;
    };
    const Way Ways[] = {
        {"a time before the focus last changed",
         [](Display* P, Window W, Time Now, const Set& Focus) { Focus(P, W, Now - 100000); }},
        {"a time past the server's clock",
         [](Display* P, Window W, Time Now, const Set& Focus) { Focus(P, W, Now + 100000); }},
        {"a window not on the screen",
         [](Display* P, Window W, Time, const Set& Focus) {
             XUnmapWindow(P, W);
             Focus(P, W, CurrentTime);
         }},
        {"a window gone",
         [](Display* P, Window W, Time, const Set& Focus) {
             XDestroyWindow(P, W);
             Focus(P, W, CurrentTime);
         }},
    };
    // The refusals come back as errors to the program's connection: expected here.
    const XErrorHandler Before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    for (const Through& R : Requests) {
        for (const Way& W : Ways) {
            SCOPED_TRACE(std::string(W.Name) + ", through " + R.Name);
            const Window Other = MappedWindow(Manager, DefaultRootWindow(Manager));
            const Window Ours = MappedWindow(Program, DefaultRootWindow(Program));
            XSync(Manager, False);
            XSync(Program, False);
            // The focus on the program's window, then on the other program's.
            XSetInputFocus(Program, Ours, RevertToParent, CurrentTime);
            XSync(Program, False);
            XSetInputFocus(Manager, Other, RevertToParent, CurrentTime);
            XSync(Manager, False);
            W.Ask(Program, Ours, ServerTime(Program, Ours), R.Focus);
            XSync(Program, False);
            XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
            XSync(Manager, False);
            EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{});
            XDestroyWindow(Manager, Other);
            XDestroyWindow(Program, Ours);
            XSync(Manager, False);
            XSync(Program, False);
        }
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
    const Window Ours = FocusedWindowOfOurs();
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Layout) + " key " + std::to_string(C.Keycode));
        // GDK came to the key late, once the US layout was loaded, reading the US symbol of its
        // place, or none at all.
        for (const unsigned Late : {unsigned(XK_z), 0u}) {
            ASSERT_TRUE(uitest::CommandOutput(std::string("setxkbmap ") + C.Layout + " && echo set") ==
                        "set\n");
            XTestFakeKeyEvent(Manager, C.Keycode, True, CurrentTime);
            XTestFakeKeyEvent(Manager, C.Keycode, False, CurrentTime);
            XSync(Manager, False);
            ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
            XKeyEvent E;
            do
                E = NextPress();
            while (E.keycode != C.Keycode);
            std::vector<KeyMapWatch::Stray> Before;
            EXPECT_EQ(Watch->Pressed(C.Keycode, std::uint32_t(E.time), Late, C.State, Before), C.Named)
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
    const Window Ours = FocusedWindowOfOurs();
    // Key code 29: the y of the us layout, the z of the de one.
    constexpr unsigned Keycode29 = 29;
    for (int Round = 0; Round < 3; ++Round) {
        SCOPED_TRACE("round " + std::to_string(Round));
        ASSERT_TRUE(LoadLayout("pc+de+inet(evdev)"));
        XTestFakeKeyEvent(Manager, Keycode29, True, CurrentTime);
        XTestFakeKeyEvent(Manager, Keycode29, False, CurrentTime);
        ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
        XSync(Manager, False);
        XKeyEvent E;
        do
            E = NextPress();
        while (E.keycode != Keycode29);
        std::vector<KeyMapWatch::Stray> Before;
        // GDK came to the key after the us layout was back, and read its y.
        EXPECT_EQ(Watch->Pressed(Keycode29, std::uint32_t(E.time), XK_y, 0, Before), unsigned(XK_z));
    }
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
}

// A typing tool or a user switching keyboard layouts in bursts, keys typed between the switches
// and characters sent through a spare key code (given the character's symbols for the press and
// mapped back), all before the program reads a single key: every key is named by the layout it
// was typed in, a remapped one by the symbols it was given (a capital given alone at every level), each
// with the group and the modifiers of its press (Shift, Caps Lock, the second group); also those
// typed while a window manager moved the focus (strays, handed on before the next key). Layouts are
// also installed whole through the keyboard extension's map request (all of the map, or its types,
// symbols and modifiers, as a compiler sends them), and characters given to the spare key code
// through it (a symbol alone, a letter's two cases, two groups; with a key type of their own now
// and then, appended to the types or changed in place). The names expected are the server's own:
// read with each layout loaded (and the spare key mapped) alone beforehand, or, once the keyboard
// extension has changed the map, read from the server as it has the map at each press.
// KEY_RECORD_BURSTS sets the number of bursts (1), KEY_RECORD_SEED the first one's seed.
TEST_F(KeyRecord, KeysTypedInBurstsOfLayoutSwitchesAreNamedByTheirOwnLayouts)
{
    const char* const Layouts[] = {
        "pc+us+inet(evdev)", "pc+de+inet(evdev)", "pc+fr+inet(evdev)",      "pc+ru+inet(evdev)",
        "pc+gr+inet(evdev)", "pc+cz+inet(evdev)", "pc+us+ru:2+inet(evdev)", "pc+se+inet(evdev)",
        "pc+ua+inet(evdev)", "pc+il+inet(evdev)", "pc+de+gr:2+inet(evdev)",
    };
    // Letters, a digit and punctuation on the US keyboard's q, y, a, semicolon, z, 1, [ and comma.
    const unsigned Keycodes[] = {24, 29, 38, 47, 52, 10, 34, 59};
    constexpr unsigned Second = 1u << 13;
    const unsigned States[] = {0,
                               ShiftMask,
                               LockMask,
                               ShiftMask | LockMask,
                               Second,
                               Second | ShiftMask,
                               Second | LockMask,
                               Mod5Mask,
                               Mod5Mask | ShiftMask};
    // The symbols tools give a spare key code: one symbol twice, a letter's two cases, a small and
    // a capital letter alone (as xdotool gives every character), two groups' letters, a character
    // beyond the keyboard's, an emoji alone.
    const std::vector<std::vector<KeySym>> Remaps = {
        {XK_adiaeresis, XK_adiaeresis},
        {XK_eacute, XK_Eacute},
        {XK_oslash},
        {XK_Agrave},
        {XK_Cyrillic_ze, XK_Cyrillic_ZE, XK_Greek_alpha, XK_Greek_ALPHA},
        {0x10030ab, 0x10030ab},
        {0x101f600},
    };
    const std::size_t Layers = std::size(Layouts), Codes = std::size(Keycodes), Modes = std::size(States);

    // What the server names key code Keycode with each state, in the layout it has now.
    const auto Read = [&](unsigned Keycode, std::vector<KeySym>& Into) {
        XkbDescPtr Map = XkbGetMap(Manager, XkbAllClientInfoMask, XkbUseCoreKbd);
        ASSERT_TRUE(Map);
        for (const unsigned State : States) {
            KeySym Symbol = NoSymbol;
            unsigned Consumed = 0;
            XkbTranslateKeyCode(Map, KeyCode(Keycode), State, &Consumed, &Symbol);
            Into.push_back(Symbol);
        }
        XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
    };
    // The spare key code: the last without symbols in the US layout, and so in every other.
    unsigned Spare = 255;
    ASSERT_TRUE(LoadLayout(Layouts[0]));
    while (Spare > 8 && XkbKeycodeToKeysym(Manager, KeyCode(Spare), 0, 0) != NoSymbol)
        --Spare;
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    const auto Remap = [&](const std::vector<KeySym>& Symbols) {
        XChangeKeyboardMapping(Manager, int(Spare), int(Symbols.size()), const_cast<KeySym*>(Symbols.data()),
                               1);
    };
    const std::vector<KeySym> Back(2, NoSymbol);
    // A capital given alone is the character sent, at every level (the server would make a
    // letter's two cases of it, and name it small pressed without Shift); any other symbol given
    // alone is read as the server makes its key.
    const auto CapitalAlone = [](const std::vector<KeySym>& R) {
        KeySym Lower = NoSymbol, Upper = NoSymbol;
        if (R.size() == 1)
            XConvertCase(R[0], &Lower, &Upper);
        return R.size() == 1 && Lower != Upper && R[0] == Upper;
    };
    std::vector<std::vector<KeySym>> Named(Layers);    // [layout][keycode * Modes + state]
    std::vector<std::vector<KeySym>> Remapped(Layers); // [layout][remap * Modes + state]
    for (std::size_t L = 0; L < Layers; ++L) {
        ASSERT_TRUE(LoadLayout(Layouts[L])) << Layouts[L];
        for (const unsigned K : Keycodes)
            Read(K, Named[L]);
        std::vector<KeySym> Unmapped;
        Read(Spare, Unmapped);
        ASSERT_EQ(std::count(Unmapped.begin(), Unmapped.end(), NoSymbol), std::ptrdiff_t(Modes))
            << "key code " << Spare << " is not spare in " << Layouts[L];
        for (const std::vector<KeySym>& R : Remaps) {
            if (CapitalAlone(R)) {
                Remapped[L].insert(Remapped[L].end(), Modes, R[0]);
                continue;
            }
            Remap(R);
            XSync(Manager, False);
            Read(Spare, Remapped[L]);
            Remap(Back);
        }
    }

    // The layouts as a compiler makes them, to be installed whole through the map request.
    std::vector<std::unique_ptr<XkbDescRec, void (*)(XkbDescPtr)>> Compiled;
    for (const char* L : Layouts) {
        XkbComponentNamesRec Names{};
        Names.keycodes = const_cast<char*>("evdev+aliases(qwerty)");
        Names.types = const_cast<char*>("complete");
        Names.compat = const_cast<char*>("complete");
        Names.symbols = const_cast<char*>(L);
        Compiled.emplace_back(XkbGetKeyboardByName(Manager, XkbUseCoreKbd, &Names, XkbGBN_AllComponentsMask,
                                                   XkbGBN_AllComponentsMask, False),
                              [](XkbDescPtr D) { XkbFreeKeyboard(D, XkbAllComponentsMask, True); });
        ASSERT_TRUE(Compiled.back()) << L;
    }
    // The parts of the map a compiler installs: all, or the types, symbols and modifiers.
    const unsigned Installs[] = {XkbAllMapComponentsMask,
                                 XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask};
    // Gives the spare key code Symbols (one group or two of Levels levels each, of key type Type)
    // through the keyboard extension, or none (empty). With Own, the key takes a type of its own
    // (Shift or Caps Lock the last level): appended to the types (all types and all keys sent, as
    // the list grows), or, when it was appended before, changed in place (two levels become three,
    // three two); each group's symbols cut or filled up to its levels.
    const Atom OwnName = XInternAtom(Manager, "KEY_RECORD_OWN", False);
    int OwnType = -1;
    bool SpareOwn = false; // the spare key code has the type of its own
    int OwnLevels = 0;
    // Other symbols for the spare key code, sent with a key type that is not there: the server
    // refuses them, and the key keeps its own.
    const auto Refuse = [&] {
        XkbDescPtr Map = XkbGetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        ASSERT_TRUE(Map);
        ASSERT_GT(XkbKeyNumSyms(Map, Spare), 0);
        XkbKeySymsPtr(Map, Spare)[0] = XK_Greek_omega;
        Map->map->key_sym_map[Spare].kt_index[0] = std::uint8_t(Map->map->num_types + 3);
        XkbMapChangesRec Changes{};
        Changes.changed = XkbKeySymsMask;
        Changes.first_key_sym = KeyCode(Spare);
        Changes.num_key_syms = 1;
        const XErrorHandler Before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XkbChangeMap(Manager, Map, &Changes);
        XSync(Manager, False);
        XSetErrorHandler(Before);
        XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
    };
    // The spare key code's own type of three levels changed in place alone to two, the key keeping
    // its symbols but those of the level gone. (Widened in place, a type leaves the keys that have
    // it garbled on the server.)
    const auto Retype = [&] {
        XkbDescPtr Map = XkbGetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        ASSERT_TRUE(Map);
        ASSERT_LT(OwnType, Map->map->num_types);
        XkbKeyTypeRec& T = Map->map->types[OwnType];
        // Only the type is sent: the keys of this copy need not follow.
        ASSERT_EQ(T.num_levels, 3);
        const int Width = 2;
        T.num_levels = std::uint8_t(Width);
        OwnLevels = Width;
        T.map[0] = XkbKTMapEntryRec{True, 1, {ShiftMask, ShiftMask, 0}};
        T.map[1] = XkbKTMapEntryRec{True, std::uint8_t(Width - 1), {LockMask, LockMask, 0}};
        XkbMapChangesRec Changes{};
        Changes.changed = XkbKeyTypesMask;
        Changes.first_type = std::uint8_t(OwnType);
        Changes.num_types = 1;
        ASSERT_TRUE(XkbChangeMap(Manager, Map, &Changes));
        XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
    };
    const auto Give = [&](const std::vector<KeySym>& Symbols, int Levels, int Type, bool Own) {
        XkbDescPtr Map = XkbGetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        ASSERT_TRUE(Map);
        XkbMapChangesRec Changes{};
        const int Groups = Symbols.empty() ? 0 : int(Symbols.size()) / Levels;
        int Width = Levels;
        bool Whole = false;
        if (Own) {
            if (OwnType >= 0 && OwnType < Map->map->num_types) {
                // No key has the type now (the spare key code was given nothing since).
                Width = Map->map->types[OwnType].num_levels == 2 ? 3 : 2;
                Map->map->types[OwnType].num_levels = std::uint8_t(Width);
            } else {
                XkbKeyTypePtr Added = XkbAddKeyType(Map, OwnName, 2, False, 2);
                ASSERT_TRUE(Added);
                OwnType = int(Added - Map->map->types);
                Width = 2;
                Whole = true;
            }
            XkbKeyTypeRec& T = Map->map->types[OwnType];
            T.mods = XkbModsRec{ShiftMask | LockMask, ShiftMask | LockMask, 0};
            T.map[0] = XkbKTMapEntryRec{True, 1, {ShiftMask, ShiftMask, 0}};
            T.map[1] = XkbKTMapEntryRec{True, std::uint8_t(Width - 1), {LockMask, LockMask, 0}};
            Changes.changed |= XkbKeyTypesMask;
            Changes.first_type = std::uint8_t(OwnType);
            Changes.num_types = 1;
            Type = OwnType;
            OwnLevels = Width;
        }
        int Types[XkbNumKbdGroups] = {Type, Type};
        ASSERT_EQ(XkbChangeTypesOfKey(Map, int(Spare), Groups,
                                      Groups == 2 ? XkbGroup1Mask | XkbGroup2Mask : XkbGroup1Mask, Types,
                                      &Changes),
                  Success);
        if (Groups) {
            ASSERT_EQ(XkbKeyGroupsWidth(Map, Spare), Width);
            KeySym* To = XkbResizeKeySyms(Map, int(Spare), Groups * Width);
            ASSERT_TRUE(To);
            for (int G = 0; G < Groups; ++G)
                for (int L = 0; L < Width; ++L)
                    To[G * Width + L] = L < Levels ? Symbols[std::size_t(G * Levels + L)] : NoSymbol;
        }
        Changes.changed |= XkbKeySymsMask;
        Changes.first_key_sym = KeyCode(Spare);
        Changes.num_key_syms = 1;
        SpareOwn = Own;
        ASSERT_TRUE(Whole ? XkbSetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask, Map)
                          : XkbChangeMap(Manager, Map, &Changes));
        XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
    };
    // Characters given through the keyboard extension: the symbols, the levels of a group, the
    // key type.
    struct Given {
        std::vector<KeySym> Symbols;
        int Levels;
        int Type;
    };
    const Given Gifts[] = {
        {{0x10030ab}, 1, XkbOneLevelIndex},
        {{0x101f600}, 1, XkbOneLevelIndex},
        {{XK_eacute, XK_Eacute}, 2, XkbAlphabeticIndex},
        {{XK_oslash, XK_Ooblique}, 2, XkbTwoLevelIndex},
        {{XK_Cyrillic_ze, XK_Cyrillic_ZE, XK_Greek_alpha, XK_Greek_ALPHA}, 2, XkbAlphabeticIndex},
        {{XK_udiaeresis, XK_Udiaeresis, XK_ssharp}, 3, XkbAlphabeticIndex}, // with a type of its own
    };

    const Window Ours = FocusedWindowOfOurs();
    const char* Scale = std::getenv("KEY_RECORD_BURSTS");
    const char* Seeded = std::getenv("KEY_RECORD_SEED");
    const int Bursts = Scale ? std::atoi(Scale) : 1;
    const unsigned First = Seeded ? unsigned(std::strtoul(Seeded, nullptr, 10)) : 102u;
    for (int Burst = 0; Burst < Bursts; ++Burst) {
        const unsigned Seed = First + unsigned(Burst);
        SCOPED_TRACE("seed " + std::to_string(Seed));
        std::mt19937 Random(Seed);
        const auto Pick = [&](std::size_t N) { return std::size_t(Random() % N); };
        struct Typed {
            std::size_t Layout;
            std::size_t Key; // in Keycodes, or the spare key code's remap in Remaps
            bool Remapped;
            std::size_t State; // in States
            bool Stray;        // typed with the focus on no window, its state the press's (none)
            bool Live = false; // named as the server read it at its press (the map changed through
            KeySym Read = 0;   // the keyboard extension): no symbol leaves GDK's reading
        };
        std::vector<Typed> Keys;
        std::size_t Current = Pick(Layers);
        ASSERT_TRUE(LoadLayout(Layouts[Current]));
        // The map has been changed through the keyboard extension since a layout was loaded by
        // name: each key is named by the server's reading of the map at its press.
        bool Extended = false;
        const auto ReadNow = [&](unsigned Keycode, unsigned State) {
            XkbDescPtr Map = XkbGetMap(Manager, XkbAllClientInfoMask, XkbUseCoreKbd);
            KeySym Symbol = NoSymbol;
            unsigned Consumed = 0;
            if (Map)
                XkbTranslateKeyCode(Map, KeyCode(Keycode), State, &Consumed, &Symbol);
            XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
            return Symbol;
        };
        const auto Press = [&](unsigned Keycode) {
            XTestFakeKeyEvent(Manager, Keycode, True, CurrentTime);
            XTestFakeKeyEvent(Manager, Keycode, False, CurrentTime);
        };
        const auto Type = [&](bool Stray) {
            const std::size_t What = Pick(6);
            Typed T{Current, What == 0 ? Pick(Remaps.size()) : Pick(Codes), What == 0,
                    Stray ? 0 : Pick(Modes), Stray};
            const unsigned Keycode = T.Remapped ? Spare : Keycodes[T.Key];
            if (T.Remapped)
                Remap(Remaps[T.Key]);
            T.Live = Extended;
            if (Extended)
                T.Read = T.Remapped && CapitalAlone(Remaps[T.Key]) ? Remaps[T.Key][0]
                                                                   : ReadNow(Keycode, States[T.State]);
            Press(Keycode);
            if (T.Remapped)
                Remap(Back);
            Keys.push_back(T);
        };
        // A character given to the spare key code through the keyboard extension, typed (now and
        // then again after its own type changed, or after other symbols the server refused), and
        // the key code given nothing again.
        const auto TypeGiven = [&](bool Stray) {
            const Given& G = Gifts[Pick(std::size(Gifts))];
            Give(G.Symbols, G.Levels, G.Type, G.Levels > 2 || Pick(4) == 0);
            Extended = true;
            for (bool Again = true; Again;) {
                Typed T{Current, 0, true, Stray ? 0 : Pick(Modes), Stray, true};
                T.Read = ReadNow(Spare, States[T.State]);
                Press(Spare);
                Keys.push_back(T);
                const bool Retyped = SpareOwn && OwnType >= 0 && OwnLevels == 3 && Pick(2) == 0;
                const bool Refused = !Retyped && Pick(5) == 0;
                if (Retyped)
                    Retype();
                if (Refused)
                    Refuse();
                Again = Retyped || Refused;
            }
            Give({}, 1, XkbOneLevelIndex, false);
        };
        // More keys than the server sends events in a few hundred, many switches between them,
        // now and then a few while a window manager moves the focus (it is on no window).
        int Switches = 0;
        while (Keys.size() < 300 || Switches < 30) {
            const std::size_t What = Pick(10);
            if (What < 2) {
                Current = Pick(Layers);
                ASSERT_TRUE(LoadLayout(Layouts[Current]));
                Extended = false;
                OwnType = -1;
                ++Switches;
            } else if (What == 2) {
                // Given up by the program's window itself, after the keys typed before: the keys
                // typed into no window then are its strays.
                XSync(Manager, False);
                XSetInputFocus(Program, None, RevertToNone, CurrentTime);
                XSync(Program, False);
                for (std::size_t N = 1 + Pick(3); N > 0; --N)
                    Pick(4) ? Type(true) : TypeGiven(true);
                XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
            } else if (What == 3) {
                Current = Pick(Layers);
                ASSERT_TRUE(XkbSetMap(Manager, Installs[Pick(std::size(Installs))], Compiled[Current].get()));
                Extended = true;
                OwnType = -1;
                ++Switches;
            } else if (What == 4) {
                TypeGiven(false);
            } else {
                Type(false);
            }
        }
        Type(false);
        // The US layout loaded after the last key, before the program comes to them.
        ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
        XSync(Manager, False);
        const auto Say = [&](std::size_t I) {
            const Typed& T = Keys[I];
            return "key " + std::to_string(I) + " of " + std::to_string(Keys.size()) +
                   (T.Stray ? " (a stray" : " (") + " key code " +
                   std::to_string(T.Remapped ? Spare : Keycodes[T.Key]) + ", state " +
                   std::to_string(States[T.State]) + ") in " + Layouts[T.Layout] +
                   (T.Remapped ? " remapped as " + std::to_string(T.Key) : std::string());
        };
        // The program comes to the keys only now; GDK reads each by the last layout (here as the
        // US keyboard's z), or reads no symbol at all. The strays come with the next key.
        int Wrong = 0;
        std::vector<std::size_t> Strays;
        for (std::size_t I = 0; I < Keys.size(); ++I) {
            const Typed& T = Keys[I];
            const auto Name = [&](const Typed& K) {
                return K.Live ? K.Read : (K.Remapped ? Remapped : Named)[K.Layout][K.Key * Modes + K.State];
            };
            if (T.Stray) {
                Strays.push_back(I);
                continue;
            }
            const unsigned Keycode = T.Remapped ? Spare : Keycodes[T.Key];
            const XKeyEvent E = NextPress();
            ASSERT_EQ(E.keycode, Keycode) << Say(I) << (I && Keys[I - 1].Stray ? ", after a stray" : "");
            std::vector<KeyMapWatch::Stray> Before;
            const unsigned Late = I % 2 ? 0u : unsigned(XK_z);
            const unsigned Got =
                Watch->Pressed(Keycode, std::uint32_t(E.time), Late, States[T.State], Before);
            // A key without a symbol at its press keeps GDK's reading.
            const unsigned Want = Name(T) ? unsigned(Name(T)) : Late;
            if (Got != Want && ++Wrong <= 10)
                ADD_FAILURE() << Say(I) << ": named " << std::hex << Got << ", typed " << Want;
            std::vector<KeyMapWatch::Stray> Pressed;
            for (const KeyMapWatch::Stray& S : Before)
                if (S.Press)
                    Pressed.push_back(S);
            ASSERT_EQ(Pressed.size(), Strays.size()) << "strays before " << Say(I);
            for (std::size_t J = 0; J < Strays.size(); ++J) {
                const Typed& S = Keys[Strays[J]];
                EXPECT_EQ(Pressed[J].Keycode, S.Remapped ? Spare : Keycodes[S.Key]);
                if (Pressed[J].Symbol != Name(S) && ++Wrong <= 10)
                    ADD_FAILURE() << Say(Strays[J]) << ": named " << std::hex << Pressed[J].Symbol
                                  << ", typed " << Name(S);
            }
            Strays.clear();
        }
        EXPECT_EQ(Wrong, 0) << "keys named wrong of " << Keys.size();
    }
    ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
}

// A typing tool or an on-screen keyboard that gives a spare key code its character through the
// keyboard extension (one group, one level, the character's symbol) rather than the core request,
// presses and releases it and takes the symbol away again, character after character, before the
// program reads a single key: each press is named by the symbol the key code had for it.
TEST_F(KeyRecord, AKeyGivenItsSymbolThroughTheKeyboardExtensionIsNamedByIt)
{
    ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
    unsigned Spare = 255;
    while (Spare > 8 && XkbKeycodeToKeysym(Manager, KeyCode(Spare), 0, 0) != NoSymbol)
        --Spare;
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    // Gives key code Spare the one symbol Symbol, or none (NoSymbol), through the extension.
    const auto Give = [&](KeySym Symbol) {
        XkbDescPtr Map = XkbGetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        ASSERT_TRUE(Map);
        XkbMapChangesRec Changes{};
        int Types[XkbNumKbdGroups] = {XkbOneLevelIndex};
        ASSERT_EQ(XkbChangeTypesOfKey(Map, int(Spare), Symbol ? 1 : 0, XkbGroup1Mask, Types, &Changes),
                  Success);
        if (Symbol) {
            ASSERT_TRUE(XkbResizeKeySyms(Map, int(Spare), 1));
            XkbKeySymsPtr(Map, Spare)[0] = Symbol;
        }
        Changes.changed |= XkbKeySymsMask;
        Changes.first_key_sym = KeyCode(Spare);
        Changes.num_key_syms = 1;
        ASSERT_TRUE(XkbChangeMap(Manager, Map, &Changes));
        XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
    };
    // Camera カメラ 😀, as a tool sends the characters no key has.
    const KeySym Typed[] = {0x10030ab, 0x10030e1, 0x10030e9, 0x101f600, XK_eacute, 0x10030ab};
    const Window Ours = FocusedWindowOfOurs();
    // The server gives the key code the symbol so (as its own reading of the map says).
    for (const KeySym Symbol : {Typed[0], KeySym(NoSymbol)}) {
        Give(Symbol);
        XkbDescPtr Now = XkbGetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        ASSERT_TRUE(Now);
        const KeySym Has = XkbKeyNumSyms(Now, Spare) ? XkbKeySymsPtr(Now, Spare)[0] : NoSymbol;
        XkbFreeKeyboard(Now, XkbAllComponentsMask, True);
        ASSERT_EQ(Has, Symbol);
    }
    // A key the program is given between: the character given above was never pressed (the
    // record would take the first press for one of it left out, typed before that key).
    Type();
    const XKeyEvent Between = NextPress();
    std::vector<KeyMapWatch::Stray> Strays;
    EXPECT_EQ(Watch->Pressed(Between.keycode, std::uint32_t(Between.time), XK_a, Between.state, Strays),
              unsigned(XK_a));
    for (const KeySym Symbol : Typed) {
        Give(Symbol);
        XTestFakeKeyEvent(Manager, Spare, True, CurrentTime);
        XTestFakeKeyEvent(Manager, Spare, False, CurrentTime);
        Give(NoSymbol);
    }
    XSync(Manager, False);
    std::vector<unsigned> Named;
    for (std::size_t I = 0; I < std::size(Typed); ++I) {
        XKeyEvent E;
        do
            E = NextPress();
        while (E.keycode != Spare);
        std::vector<KeyMapWatch::Stray> Before;
        // GDK came to the key after its symbol was taken away again, and read none.
        Named.push_back(Watch->Pressed(Spare, std::uint32_t(E.time), 0, E.state, Before));
    }
    EXPECT_EQ(Named, std::vector<unsigned>(std::begin(Typed), std::end(Typed)));
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
}

// Keyboard layouts installed whole through the keyboard extension's map request (as xkbcomp
// installs a compiled layout), one replacing the other at once with a key typed in each: every
// key is named by the layout it was typed in.
TEST_F(KeyRecord, KeysTypedInLayoutsInstalledWholeAreNamedByThem)
{
    XkbDescPtr German = Compiled("pc+de+inet(evdev)");
    XkbDescPtr American = Compiled("pc+us+inet(evdev)");
    ASSERT_TRUE(German && American);
    // Installed, the German layout names key code 29 z (the US one, y).
    ASSERT_TRUE(Install(German));
    XSync(Manager, False);
    ASSERT_EQ(XkbKeycodeToKeysym(Manager, 29, 0, 0), KeySym(XK_z));
    ASSERT_TRUE(Install(American));
    XSync(Manager, False);

    const Window Ours = FocusedWindowOfOurs();
    constexpr int Rounds = 6;
    TypedInTurns(German, American, Rounds);
    XSync(Manager, False);
    std::vector<unsigned> Typed;
    for (int I = 0; I < 2 * Rounds; ++I)
        Typed.push_back(I % 2 ? XK_y : XK_z);
    std::size_t Strays = 0;
    EXPECT_EQ(NamedPressesOf29(2 * Rounds, Strays), Typed);
    XkbFreeKeyboard(German, XkbAllComponentsMask, True);
    XkbFreeKeyboard(American, XkbAllComponentsMask, True);
    ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
}

// The same, with the layouts installed as the record begins to read the layout the server has (a
// busy machine lets a compiler's installs fall there): the record may not know the layout they
// were made from. Every key is still named by the layout it was typed in.
TEST_F(KeyRecord, KeysTypedInLayoutsInstalledWholeWhileTheLayoutIsReadAreNamedByThem)
{
    XkbDescPtr German = Compiled("pc+de+inet(evdev)");
    XkbDescPtr American = Compiled("pc+us+inet(evdev)");
    ASSERT_TRUE(German && American);
    ASSERT_TRUE(Install(American));
    XSync(Manager, False);
    const Window Ours = FocusedWindowOfOurs();

    constexpr int Rounds = 6;
    const auto Installs = [&] {
        TypedInTurns(German, American, Rounds);
        XSync(Manager, False);
    };
    ASSERT_NO_FATAL_FAILURE(RestartedWhileReading(Installs, false));
    std::vector<unsigned> Want;
    for (int I = 0; I < 2 * Rounds; ++I)
        Want.push_back(I % 2 ? XK_y : XK_z);
    std::size_t Strays = 0;
    EXPECT_EQ(NamedPressesOf29(2 * Rounds, Strays), Want);
    EXPECT_EQ(Strays, 0u);
    XkbFreeKeyboard(German, XkbAllComponentsMask, True);
    XkbFreeKeyboard(American, XkbAllComponentsMask, True);
    ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
}

// The compatibility map changed under the German layout, whose AltGr key (108) is given an action
// of its own that sets Mod5, and which types the euro sign with e (26) while LevelThree stands for
// Mod5: the server works the keys' actions out anew from the new map (when asked), which gives
// keys other virtual modifiers and LevelThree other real ones. AltGr+e typed then, the layout
// loaded anew at once, is named as the server typed it. A change of names alone changes nothing
// typed.
TEST_F(KeyRecord, AKeyTypedAfterTheCompatibilityMapChangedIsNamedAsTheServerTypedIt)
{
    constexpr KeyCode AltGr = 108, E = 26;
    const auto German = [&] { ASSERT_TRUE(LoadLayout("pc+de+inet(evdev)")); };
    // AltGr sets Mod5 through an action of its own, whatever the compatibility map says.
    const auto AltGrSetsMod5 = [&] {
        XkbDescPtr Map = XkbGetMap(
            Manager, XkbAllClientInfoMask | XkbKeyActionsMask | XkbExplicitComponentsMask, XkbUseCoreKbd);
        ASSERT_TRUE(Map);
        XkbAction* Actions = XkbResizeKeyActions(Map, AltGr, XkbKeyNumSyms(Map, AltGr));
        ASSERT_TRUE(Actions);
        for (int I = 0; I < XkbKeyNumSyms(Map, AltGr); ++I) {
            Actions[I] = XkbAction{};
            Actions[I].mods.type = XkbSA_SetMods;
            Actions[I].mods.flags = XkbSA_ClearLocks;
            Actions[I].mods.mask = Actions[I].mods.real_mods = Mod5Mask;
        }
        Map->server->c_explicit[AltGr] |= XkbExplicitInterpretMask;
        XkbMapChangesRec Changes{};
        Changes.changed = XkbKeyActionsMask | XkbExplicitComponentsMask;
        Changes.first_key_act = Changes.first_key_explicit = AltGr;
        Changes.num_key_acts = Changes.num_key_explicit = 1;
        ASSERT_TRUE(XkbChangeMap(Manager, Map, &Changes));
        XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
    };
    // The virtual modifier the Level3 keys' interpretation gives them (LevelThree).
    const auto LevelThree = [&] {
        int Found = XkbNoModifier;
        if (XkbDescPtr Map = XkbGetMap(Manager, 0, XkbUseCoreKbd)) {
            if (XkbGetCompatMap(Manager, XkbSymInterpMask, Map) == Success)
                for (int I = 0; I < Map->compat->num_si; ++I)
                    if (Map->compat->sym_interpret[I].sym == XK_ISO_Level3_Shift &&
                        Map->compat->sym_interpret[I].virtual_mod != XkbNoModifier)
                        Found = Map->compat->sym_interpret[I].virtual_mod;
            XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
        }
        return Found;
    };
    // A compatibility map with an interpretation of each symbol of Bound to the virtual modifier
    // given (XkbNoModifier: none) before all the others, sent with Recompute as asked.
    const auto Interpret = [&](std::vector<std::pair<KeySym, int>> Bound, bool Recompute) {
        XkbDescPtr Map = XkbGetMap(Manager, 0, XkbUseCoreKbd);
        ASSERT_TRUE(Map);
        ASSERT_EQ(XkbGetCompatMap(Manager, XkbSymInterpMask, Map), Success);
        const int Had = Map->compat->num_si;
        ASSERT_EQ(XkbAllocCompatMap(Map, XkbSymInterpMask, Had + int(Bound.size())), Success);
        XkbSymInterpretPtr List = Map->compat->sym_interpret;
        std::move_backward(List, List + Had, List + Had + Bound.size());
        for (std::size_t I = 0; I < Bound.size(); ++I) {
            List[I] = XkbSymInterpretRec{};
            List[I].sym = Bound[I].first;
            List[I].match = XkbSI_AnyOfOrNone;
            List[I].mods = 0xff;
            List[I].virtual_mod = static_cast<unsigned char>(Bound[I].second);
            List[I].act.type = XkbSA_SetMods;
            List[I].act.data[0] = XkbSA_UseModMapMods | XkbSA_ClearLocks;
        }
        Map->compat->num_si = static_cast<unsigned short>(Had + int(Bound.size()));
        ASSERT_TRUE(XkbSetCompatMap(Manager, XkbSymInterpMask, Map, Recompute));
        XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
    };
    German();
    const int Three = LevelThree();
    ASSERT_NE(Three, XkbNoModifier);
    struct Case {
        const char* What;
        bool OwnAction; // AltGr sets Mod5 by an action of its own
        std::function<void()> Change;
        KeySym Typed; // as the server types AltGr+e then
    };
    const std::vector<Case> Cases = {
        {"the Level3 keys unbound, the Super key bound to LevelThree", true,
         [&] {
             Interpret({{XK_ISO_Level3_Shift, XkbNoModifier}, {XK_Super_L, Three}}, true);
         },
         XK_e},
        {"the Super key bound to LevelThree as well", true,
         [&] {
             Interpret({{XK_Super_L, Three}}, true);
         },
         XK_e},
        {"the same map without the actions worked out anew", true,
         [&] {
             Interpret({{XK_ISO_Level3_Shift, XkbNoModifier}, {XK_Super_L, Three}}, false);
         },
         XK_EuroSign},
        {"AltGr's action worked out anew too (it sets no modifier then)", false,
         [&] {
             Interpret({{XK_ISO_Level3_Shift, XkbNoModifier}, {XK_Super_L, Three}}, true);
         },
         XK_e},
        {"the Super key given the Level3 symbol through the map request", true,
         [&] {
             XkbDescPtr Map = XkbGetMap(Manager, XkbAllClientInfoMask, XkbUseCoreKbd);
             ASSERT_TRUE(Map);
             constexpr KeyCode Super = 133;
             ASSERT_EQ(XkbKeycodeToKeysym(Manager, Super, 0, 0), KeySym(XK_Super_L));
             XkbMapChangesRec Changes{};
             int Types[XkbNumKbdGroups] = {XkbOneLevelIndex};
             ASSERT_EQ(XkbChangeTypesOfKey(Map, Super, 1, XkbGroup1Mask, Types, &Changes), Success);
             ASSERT_TRUE(XkbResizeKeySyms(Map, Super, 1));
             XkbKeySymsPtr(Map, Super)[0] = XK_ISO_Level3_Shift;
             Changes.changed |= XkbKeySymsMask;
             Changes.first_key_sym = Super;
             Changes.num_key_syms = 1;
             ASSERT_TRUE(XkbChangeMap(Manager, Map, &Changes));
             XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
         },
         XK_e},
        {"the names of the virtual modifiers and types changed", true,
         [&] {
             XkbDescPtr Map = XkbGetMap(Manager, XkbKeyTypesMask, XkbUseCoreKbd);
             ASSERT_TRUE(Map);
             ASSERT_EQ(XkbGetNames(Manager, XkbVirtualModNamesMask | XkbKeyTypeNamesMask, Map), Success);
             Map->names->vmods[Three] = XInternAtom(Manager, "Renamed", False);
             Map->map->types[0].name = XInternAtom(Manager, "RENAMED_TYPE", False);
             ASSERT_TRUE(XkbSetNames(Manager, XkbVirtualModNamesMask | XkbKeyTypeNamesMask, 0,
                                     Map->map->num_types, Map));
             XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
         },
         XK_EuroSign},
    };
    const Window Ours = FocusedWindowOfOurs();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        German();
        if (C.OwnAction)
            AltGrSetsMod5();
        C.Change();
        XSync(Manager, False);
        // What the server types with each state: its own key types, as it resolved them.
        XkbDescPtr Server = XkbGetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        ASSERT_TRUE(Server);
        XTestFakeKeyEvent(Manager, AltGr, True, CurrentTime);
        XTestFakeKeyEvent(Manager, E, True, CurrentTime);
        XTestFakeKeyEvent(Manager, E, False, CurrentTime);
        XTestFakeKeyEvent(Manager, AltGr, False, CurrentTime);
        // Loaded anew at once: the record cannot read the changed layout from the server.
        German();
        XSync(Manager, False);
        XKeyEvent Press;
        do
            Press = NextPress();
        while (Press.keycode != E);
        KeySym Typed = NoSymbol;
        unsigned Consumed = 0;
        ASSERT_TRUE(XkbTranslateKeyCode(Server, E, Press.state, &Consumed, &Typed));
        XkbFreeKeyboard(Server, XkbAllComponentsMask, True);
        EXPECT_EQ(Typed, C.Typed) << "the server typed " << XKeysymToString(Typed);
        std::vector<KeyMapWatch::Stray> Before;
        // GDK came to the key after the layout was loaded anew, and read what it reads now.
        EXPECT_EQ(Watch->Pressed(E, std::uint32_t(Press.time), 0, Press.state, Before), unsigned(Typed))
            << "state " << std::hex << Press.state;
    }
    ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
}

// The program's window in a frame of the window manager's goes with the focus, which the server
// moves to the frame: keys typed then reached no window and are the program's strays. Unless a
// grab of the keyboard took them: another program's grab (of the keyboard, of the test input's
// keyboard, of the master keyboard, of the key on the root window as desktop shortcuts grab it)
// keeps them, also when they would have waited for the next window after another program's window
// went; the program's own grab (a popup of its own) had them given to it, read once, never again
// as strays.
TEST_F(KeyRecord, AKeyAGrabTookGoesToTheGrabOnly)
{
    struct Grab {
        const char* Name;
        bool Ours;
        // Grabs the keyboard for the window W of the connection X (nullptr: could not); the
        // returned function lets it go.
        std::function<std::function<void()>(Display* X, Window W, KeyCode Key)> Take;
    };
    using Take = std::function<std::function<void()>(Display * X, Window W, KeyCode Key)>;
    const Take Keyboard = [](Display* X, Window W, KeyCode) -> std::function<void()> {
        if (XGrabKeyboard(X, W, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
            return nullptr;
        return [X] { XUngrabKeyboard(X, CurrentTime); };
    };
    const Take Master = [](Display* X, Window W, KeyCode) -> std::function<void()> {
        if (!GrabMasterKeyboard(X, W))
            return nullptr;
        return [X] { XIUngrabDevice(X, MasterKeyboard(X), CurrentTime); };
    };
    const Grab Grabs[] = {
        {"another program grabs the keyboard", false, Keyboard},
        {"another program grabs the master keyboard", false, Master},
        {"another program grabs the test input's keyboard", false,
         [](Display* X, Window W, KeyCode) -> std::function<void()> {
             XDevice* Device = TestKeyboard(X);
             if (!Device)
                 return nullptr;
             XEventClass Classes[2];
             int Type = 0;
             DeviceKeyPress(Device, Type, Classes[0]);
             DeviceKeyRelease(Device, Type, Classes[1]);
             if (XGrabDevice(X, Device, W, False, 2, Classes, GrabModeAsync, GrabModeAsync, CurrentTime) !=
                 GrabSuccess) {
                 XCloseDevice(X, Device);
                 return nullptr;
             }
             return [X, Device] {
                 XUngrabDevice(X, Device, CurrentTime);
                 XCloseDevice(X, Device);
             };
         }},
        {"another program grabs the key on the root window", false,
         [](Display* X, Window, KeyCode Key) -> std::function<void()> {
             const Window Root = DefaultRootWindow(X);
             XGrabKey(X, Key, AnyModifier, Root, False, GrabModeAsync, GrabModeAsync);
             return [X, Key, Root] { XUngrabKey(X, Key, AnyModifier, Root); };
         }},
        {"the program grabs the keyboard", true, Keyboard},
        {"the program grabs the master keyboard", true, Master},
    };
    for (const Grab& G : Grabs) {
        for (const bool Waiting : {false, true}) {
            SCOPED_TRACE(std::string(G.Name) +
                         (Waiting ? ", another program's window gone" : ", the program's window gone"));
            using Other = std::unique_ptr<Display, int (*)(Display*)>;
            Other O(uitest::OpenDisplay(), XCloseDisplay);
            ASSERT_TRUE(O);
            Display* Grabber = G.Ours ? Program : O.get();
            const Window Popup = MappedWindow(Grabber, DefaultRootWindow(Grabber));
            XSelectInput(Grabber, Popup, KeyPressMask | KeyReleaseMask);
            // The window that goes with the focus: the program's or another program's, in the frame.
            Display* Owner = Waiting ? O.get() : Program;
            Window Frame = None;
            const Window Gone = FramedWithFocus(Owner, Manager, Frame);
            XDestroyWindow(Owner, Gone);
            XSync(Owner, False);
            XSync(Grabber, False);
            std::function<void()> Release;
            ASSERT_TRUE(Eventually([&] {
                Release = G.Take(Grabber, Popup, Keycode);
                XSync(Grabber, False);
                return bool(Release);
            }));
            EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "taken as a stray";
            if (G.Ours) {
                // Given to the program (as a core event, or as the input extension's): read as any
                // key it is given, nothing before it.
                unsigned Code = 0;
                std::uint32_t Time = 0;
                while (!Code) {
                    XEvent E;
                    XNextEvent(Program, &E);
                    if (E.type == KeyPress) {
                        Code = E.xkey.keycode;
                        Time = std::uint32_t(E.xkey.time);
                    } else if (E.type == GenericEvent && XGetEventData(Program, &E.xcookie)) {
                        if (E.xcookie.evtype == XI_KeyPress) {
                            const auto* Key = static_cast<const XIDeviceEvent*>(E.xcookie.data);
                            Code = unsigned(Key->detail);
                            Time = std::uint32_t(Key->time);
                        }
                        XFreeEventData(Program, &E.xcookie);
                    }
                }
                std::vector<KeyMapWatch::Stray> Before;
                EXPECT_EQ(Watch->Pressed(Code, Time, XK_a, 0, Before), unsigned(XK_a));
                EXPECT_TRUE(Before.empty());
            }
            Release();
            XSync(Grabber, False);
            // The focus given to one of ours: keys that waited would be the program's now.
            const Window Ours = MappedWindow(Program, DefaultRootWindow(Program));
            XSelectInput(Program, Ours, KeyPressMask);
            XSync(Program, False);
            XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
            XSync(Manager, False);
            EXPECT_EQ(TypedIntoOurs(Ours), std::vector<std::string>{})
                << "taken once the program had the focus";
            XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
            XDestroyWindow(Program, Ours);
            XDestroyWindow(Grabber, Popup);
            XDestroyWindow(Manager, Frame);
            XSync(Program, False);
            XSync(O.get(), False);
            XSync(Manager, False);
        }
    }
}

// The focus moved, or not, by requests the record must follow as the server does: a focus set
// through the input extension moves as the core one does; one set where it is already moves
// nothing; keys sent to another program's window under the pointer are its own.
TEST_F(KeyRecord, TheFocusIsFollowedAsTheServerMovesIt)
{
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    // The pointer away from every window: the server sends the keys that follow it nowhere.
    const Window Root = DefaultRootWindow(Manager);
    XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 600, 500);
    XSync(Manager, False);
    struct Way {
        const char* Name;
        // Moves the focus (or not) with the program's window Ours, another program's connection O
        // and its window Theirs; the keys typed after are the program's strays when Strays.
        std::function<void(Display* Program, Display* Manager, Other& O, Window Ours, Window Theirs)> Move;
        bool Strays;
    };
    const Way Ways[] = {
        {"the program's window goes with the focus reverting to the pointer, which is set again",
         [](Display* P, Display* M, Other&, Window Ours, Window) {
             XSetInputFocus(P, Ours, RevertToPointerRoot, CurrentTime);
             XSync(P, False);
             XDestroyWindow(P, Ours);
             XSync(P, False);
             XSetInputFocus(M, PointerRoot, RevertToPointerRoot, CurrentTime);
         },
         true},
        {"the program's window goes with the focus reverting to its parent, the root",
         [](Display* P, Display*, Other&, Window Ours, Window) {
             XSetInputFocus(P, Ours, RevertToParent, CurrentTime);
             XSync(P, False);
             XDestroyWindow(P, Ours);
         },
         true},
        {"another program sets the focus on its window through the input extension",
         [](Display* P, Display* M, Other& O, Window Ours, Window Theirs) {
             XSetInputFocus(P, Ours, RevertToParent, CurrentTime);
             XSync(P, False);
             XSetInputFocus(M, None, RevertToNone, CurrentTime);
             XSync(M, False);
             XISetFocus(O.get(), MasterKeyboard(O.get()), Theirs, CurrentTime);
         },
         false},
        {"another program gives its focus up to the pointer, which rests on a third's window, and "
         "destroys its window",
         [](Display* P, Display* M, Other& O, Window Ours, Window Theirs) {
             XSetInputFocus(P, Ours, RevertToParent, CurrentTime);
             XSync(P, False);
             const Window Third = MappedWindow(M, DefaultRootWindow(M));
             XSelectInput(M, Third, KeyPressMask | KeyReleaseMask);
             XSync(M, False);
             XWarpPointer(M, None, Third, 0, 0, 0, 0, 10, 10);
             XSync(M, False);
             XSetInputFocus(O.get(), Theirs, RevertToParent, CurrentTime);
             XSetInputFocus(O.get(), PointerRoot, RevertToNone, CurrentTime);
             XDestroyWindow(O.get(), Theirs);
         },
         false},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        Other O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        const Window Ours = MappedWindow(Program, Root);
        const Window Theirs = MappedWindow(O.get(), DefaultRootWindow(O.get()));
        XSync(Program, False);
        XSync(O.get(), False);
        W.Move(Program, Manager, O, Ours, Theirs);
        XSync(Program, False);
        XSync(O.get(), False);
        XSync(Manager, False);
        std::vector<std::string> Took = TypedAndRecorded();
        // A window of the program's given the focus takes no key that went elsewhere; a key
        // typed after the program's own window went with the focus waits for it.
        const Window Next = MappedWindow(Program, Root);
        XSelectInput(Program, Next, KeyPressMask);
        XSync(Program, False);
        XSetInputFocus(Manager, Next, RevertToParent, CurrentTime);
        XSync(Manager, False);
        const std::vector<std::string> Then = TypedIntoOurs(Next);
        Took.insert(Took.end(), Then.begin(), Then.end());
        EXPECT_EQ(Took, (W.Strays ? std::vector<std::string>{"down", "up"} : std::vector<std::string>{}));
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XDestroyWindow(Program, Next);
        XSync(Program, False);
        XSync(Manager, False);
        XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 600, 500);
        XSync(Manager, False);
    }
}

// A key the window under the pointer decides holds the server still until the record has read up
// to a mark, for a bound at most (here none: let go at once, before the mark is read). The server
// goes on meanwhile, and the program's window under the pointer is hidden before the record looks
// at the windows: the key, which the program was given (its connection here, as GDK), is never
// handed on as a stray too.
TEST_F(KeyRecord, AKeyPlacedAfterTheServerWasLetGoIsGivenOnce)
{
    std::atomic<int> Count{0};
    std::unique_ptr<KeyMapWatch> Bounded = KeyMapWatch::Start(
        DisplayString(Program), [&] { ++Count; }, nullptr, std::chrono::milliseconds(0));
    ASSERT_TRUE(Bounded && Runs(*Bounded, Count)) << "the record hears no key";
    const Window Root = DefaultRootWindow(Program);
    const Window Under = MappedWindow(Program, Root);
    XSelectInput(Program, Under, KeyPressMask);
    const Window Focused = XCreateSimpleWindow(Program, Root, 300, 300, 50, 50, 0, 0, 0);
    XMapWindow(Program, Focused);
    XSync(Program, False);
    XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 50, 50);
    XSync(Manager, False);
    // The focus goes with the program's other window, to follow the pointer.
    XSetInputFocus(Program, Focused, RevertToPointerRoot, CurrentTime);
    XDestroyWindow(Program, Focused);
    XSync(Program, False);
    // The keys typed to see the record run are its strays: dropped.
    Bounded->Strays(Bounded->Mark());
    for (int Round = 0; Round < 20; ++Round) {
        SCOPED_TRACE("round " + std::to_string(Round));
        const std::uint64_t Before = Bounded->Mark();
        Type();
        // Hidden once the record has the press (and has held the server for it, and let it go).
        const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (Bounded->Mark() == Before && std::chrono::steady_clock::now() < End)
            std::this_thread::yield();
        XUnmapWindow(Program, Under);
        XSync(Program, False);
        XEvent E;
        ASSERT_TRUE(Eventually([&] { return XCheckTypedWindowEvent(Program, Under, KeyPress, &E); }))
            << "the window under the pointer was given no key";
        std::vector<KeyMapWatch::Stray> Strays;
        Bounded->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, Strays);
        ASSERT_TRUE(Eventually([&] { return Bounded->Mark() >= Before + 2; }))
            << "the release was not recorded";
        for (const KeyMapWatch::Stray& S : Bounded->Strays(Bounded->Mark()))
            Strays.push_back(S);
        EXPECT_EQ(std::count_if(Strays.begin(), Strays.end(),
                                [&](const KeyMapWatch::Stray& S) { return S.Keycode == Keycode && S.Press; }),
                  0)
            << "the press given to the program was handed on too";
        XMapWindow(Program, Under);
        XSync(Program, False);
    }
    XDestroyWindow(Program, Under);
    XSync(Program, False);
}

// Keys typed after another program's focused window went wait for the window that takes the
// focus next, but not for ever: given to one of the program's more than five seconds of server
// time later, they are nobody's; those typed less than that before are still the program's.
// Typed after the program's own focused window went, they are the program's after the bound.
TEST_F(KeyRecord, KeysTypedIntoNoWindowWaitFiveSecondsAtMost)
{
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    const Window Root = DefaultRootWindow(Manager);
    const Window Ours = MappedWindow(Program, Root);
    XSelectInput(Program, Ours, KeyPressMask);
    XSync(Program, False);
    Other O(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(O);
    const Window Theirs = MappedWindow(O.get(), DefaultRootWindow(O.get()));
    XSync(O.get(), False);
    XSetInputFocus(O.get(), Theirs, RevertToNone, CurrentTime);
    XSync(O.get(), False);
    XDestroyWindow(O.get(), Theirs);
    XSync(O.get(), False);
    const Time Typed = ServerTime(Manager, Root);
    EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "taken before a window had the focus";
    // Waits on the server's clock.
    ASSERT_TRUE(Eventually([&] { return ServerTime(Manager, Root) - Typed > 6000; }));
    // The server may carry out a request that came after the test input's key before the key
    // itself: the focus moves once the record has the key.
    const std::uint64_t Before = Watch->Mark();
    Type();
    ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Before + 2; }));
    XSetInputFocus(Manager, Ours, RevertToParent, CurrentTime);
    XSync(Manager, False);
    // Only the key typed just now is the program's.
    EXPECT_EQ(TypedIntoOurs(Ours), (std::vector<std::string>{"down", "up"}));
    XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
    XSync(Manager, False);
    // After the program's own focused window went, a key no window was given the focus for
    // within the bound is the program's: handed on once the record hears of a later time.
    const Window Gone = FocusedWindowOfOurs();
    XDestroyWindow(Program, Gone);
    XSync(Program, False);
    const Time Then = ServerTime(Manager, Root);
    EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "taken before the bound";
    ASSERT_TRUE(Eventually([&] { return ServerTime(Manager, Root) - Then > 6000; }));
    EXPECT_EQ(TypedAndRecorded(), (std::vector<std::string>{"down", "up"}));
    // The key typed just now waits still: another program's window focused takes it.
    const Window Theirs2 = MappedWindow(Manager, Root);
    XSync(Manager, False);
    XSetInputFocus(Manager, Theirs2, RevertToParent, CurrentTime);
    XSync(Manager, False);
    EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{});
    XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
    XDestroyWindow(Manager, Theirs2);
    XSync(Manager, False);
}

// The focus on a frame of the window manager's with the pointer over the program's window inside
// it: the server gives the keys to the program's window, which reads them as any key it is
// given. They are not strays as well, or each would be typed twice. With the pointer on the frame
// beside the program's window, the keys reach no program: they are the program's strays.
TEST_F(KeyRecord, AKeyTheServerGaveOurWindowInsideTheFocusedFrameIsReadOnce)
{
    struct Way {
        const char* Name;
        // Sets the focus on Frame, around the program's window Ours, the way named.
        std::function<void(Display* Program, Display* Manager, Window Frame, Window Ours)> Focus;
    };
    const Way Ways[] = {
        {"the window manager focuses the frame after the program's window had the focus",
         [](Display*, Display* M, Window Frame, Window) {
             XSetInputFocus(M, Frame, RevertToPointerRoot, CurrentTime);
         }},
        {"the window manager focuses the frame through the input extension",
         [](Display*, Display* M, Window Frame, Window) {
             XISetFocus(M, MasterKeyboard(M), Frame, CurrentTime);
         }},
        {"the window manager takes the focus to none, then gives it to the frame",
         [](Display*, Display* M, Window Frame, Window) {
             XSetInputFocus(M, None, RevertToNone, CurrentTime);
             XSync(M, False);
             XSetInputFocus(M, Frame, RevertToPointerRoot, CurrentTime);
         }},
    };
    for (const Way& W : Ways) {
        // The pointer on the program's window inside the frame, or on the frame beside it (whose
        // keys reach no program: the program's strays).
        for (const bool OnOurs : {true, false}) {
            SCOPED_TRACE(std::string(W.Name) +
                         (OnOurs ? ", the pointer on ours" : ", the pointer on the frame"));
            Window Frame = None;
            const Window Ours = FramedWithFocus(Program, Manager, Frame);
            XSelectInput(Program, Ours, KeyPressMask);
            // The manager hands the focus on as the program shows another window.
            const Window Next =
                XCreateSimpleWindow(Program, DefaultRootWindow(Program), 300, 300, 50, 50, 0, 0, 0);
            XMapWindow(Program, Next);
            XSync(Program, False);
            if (OnOurs)
                XWarpPointer(Manager, None, Ours, 0, 0, 0, 0, 10, 10);
            else
                XWarpPointer(Manager, None, Frame, 0, 0, 0, 0, 80, 80);
            XSync(Manager, False);
            W.Focus(Program, Manager, Frame, Ours);
            XSync(Manager, False);
            const std::uint64_t Before = Watch->Mark();
            Type();
            ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Before + 2; }));
            // What the program's connection was given.
            bool Given = false;
            XEvent E;
            const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(OnOurs ? 2 : 0);
            do {
                while (!Given && XPending(Program)) {
                    XNextEvent(Program, &E);
                    Given = E.type == KeyPress && E.xkey.window == Ours;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } while (!Given && std::chrono::steady_clock::now() < Until);
            ASSERT_EQ(Given, OnOurs) << "the server gave the key elsewhere";
            std::vector<std::string> Strays;
            for (const KeyMapWatch::Stray& S : Watch->Strays(Watch->Mark()))
                if (S.Keycode == Keycode)
                    Strays.push_back(S.Press ? "down" : "up");
            EXPECT_EQ(Strays, (OnOurs ? std::vector<std::string>{} : std::vector<std::string>{"down", "up"}))
                << "given to the program's window and taken as a stray too, or lost";
            if (Given) {
                // Read as the program reads the keys it is given: nothing before it.
                std::vector<KeyMapWatch::Stray> Before;
                EXPECT_EQ(Watch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, Before),
                          unsigned(XK_a));
                EXPECT_TRUE(Before.empty());
            }
            Strayed = 0;
            XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
            XDestroyWindow(Program, Next);
            XDestroyWindow(Program, Ours);
            XDestroyWindow(Manager, Frame);
            XSync(Program, False);
            XSync(Manager, False);
            Watch->Strays(Watch->Mark());
            XWarpPointer(Manager, None, DefaultRootWindow(Manager), 0, 0, 0, 0, 600, 500);
            XSync(Manager, False);
        }
    }
}

// Desktop shortcuts grabbed through the input extension (the newer one's grab of the master
// keyboard or of every master, the older one's of one keyboard behind it), as a key's grab on the
// root window that its press starts: a key typed after the program's window went with the focus
// goes to that grab only, and is never the program's stray; once the grab is let go, it is.
TEST_F(KeyRecord, AKeyAShortcutGrabbedThroughTheInputExtensionTookIsNoStray)
{
    using Take = std::function<std::function<void()>(Display * X, KeyCode Key)>;
    struct Grab {
        const char* Name;
        Take Take;
    };
    // The key grabbed on the root window through the newer extension for the device Device names.
    const auto Newer = [](std::function<int(Display*)> Device) -> Take {
        return [Device](Display* X, KeyCode Key) -> std::function<void()> {
            unsigned char Bits[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(Bits, XI_KeyPress);
            XISetMask(Bits, XI_KeyRelease);
            XIEventMask Mask{XIAllMasterDevices, int(sizeof Bits), Bits};
            XIGrabModifiers Modifiers{int(XIAnyModifier), 0};
            const Window Root = DefaultRootWindow(X);
            const int Id = Device(X);
            if (Id < 0 ||
                XIGrabKeycode(X, Id, Key, Root, XIGrabModeAsync, XIGrabModeAsync, False, &Mask, 1,
                              &Modifiers) != 0 ||
                Modifiers.status != 0)
                return nullptr;
            return [X, Id, Key, Root] {
                XIGrabModifiers Any{int(XIAnyModifier), 0};
                XIUngrabKeycode(X, Id, Key, Root, 1, &Any);
            };
        };
    };
    const Grab Grabs[] = {
        {"the master keyboard's key grabbed on the root window", Newer(MasterKeyboard)},
        {"every master device's key grabbed on the root window",
         Newer([](Display*) { return int(XIAllMasterDevices); })},
        {"the test input's keyboard's key grabbed on the root window",
         [](Display* X, KeyCode Key) -> std::function<void()> {
             XDevice* Device = TestKeyboard(X);
             if (!Device)
                 return nullptr;
             XEventClass Classes[2];
             int Type = 0;
             DeviceKeyPress(Device, Type, Classes[0]);
             DeviceKeyRelease(Device, Type, Classes[1]);
             const Window Root = DefaultRootWindow(X);
             if (XGrabDeviceKey(X, Device, Key, AnyModifier, nullptr, Root, False, 2, Classes, GrabModeAsync,
                                GrabModeAsync) != Success) {
                 XCloseDevice(X, Device);
                 return nullptr;
             }
             return [X, Device, Key, Root] {
                 XUngrabDeviceKey(X, Device, Key, AnyModifier, nullptr, Root);
                 XCloseDevice(X, Device);
             };
         }},
    };
    for (const Grab& G : Grabs) {
        SCOPED_TRACE(G.Name);
        using Other = std::unique_ptr<Display, int (*)(Display*)>;
        Other O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        const std::function<void()> Release = G.Take(O.get(), Keycode);
        XSync(O.get(), False);
        ASSERT_TRUE(Release);
        Window Frame = None;
        const Window Gone = FramedWithFocus(Program, Manager, Frame);
        XDestroyWindow(Program, Gone);
        XSync(Program, False);
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "taken as a stray";
        XSync(O.get(), False);
        EXPECT_GT(XPending(O.get()), 0) << "the grab was not given the key";
        Release();
        XSync(O.get(), False);
        // Let go, the grab takes no key: the next is the program's stray (once the program's
        // next window has the focus).
        EXPECT_EQ(TypedTillOursFocused(), (std::vector<std::string>{"down", "up"}))
            << "taken by a grab let go";
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XDestroyWindow(Manager, Frame);
        XSync(Manager, False);
        Watch->Strays(Watch->Mark());
    }
}

// A key's grab stays with its window while the window is hidden and shown again (only its
// destruction or its client's end lets it go): the window manager's grab on a frame it hid and
// showed again takes the key typed with the focus on that frame, after the program's window in
// it went, and the key is never the program's stray.
TEST_F(KeyRecord, AKeyGrabOnAWindowHiddenAndShownAgainStillTakesItsKey)
{
    struct Way {
        const char* Name;
        std::function<void(Display* M, Window Frame)> Hide;
    };
    const Way Ways[] = {
        {"the frame hidden and shown",
         [](Display* M, Window Frame) {
             XUnmapWindow(M, Frame);
             XSync(M, False);
             XMapWindow(M, Frame);
         }},
        {"the frame hidden with the windows around it and shown",
         [](Display* M, Window Frame) {
             XUnmapSubwindows(M, DefaultRootWindow(M));
             XSync(M, False);
             XMapWindow(M, Frame);
         }},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        Window Frame = None;
        const Window Gone = FramedWithFocus(Program, Manager, Frame);
        XGrabKey(Manager, Keycode, AnyModifier, Frame, False, GrabModeAsync, GrabModeAsync);
        XSync(Manager, False);
        W.Hide(Manager, Frame);
        XSync(Manager, False);
        XSetInputFocus(Program, Gone, RevertToParent, CurrentTime);
        XSync(Program, False);
        XDestroyWindow(Program, Gone);
        XSync(Program, False);
        // The server moved the focus to the frame, whose grab takes the key.
        Window Focus = None;
        int Revert = 0;
        XGetInputFocus(Manager, &Focus, &Revert);
        ASSERT_EQ(Focus, Frame);
        XSelectInput(Manager, Frame, KeyPressMask);
        XSync(Manager, False);
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "taken as a stray";
        XSync(Manager, False);
        bool Given = false;
        while (XPending(Manager)) {
            XEvent E;
            XNextEvent(Manager, &E);
            Given = Given || E.type == KeyPress;
        }
        EXPECT_TRUE(Given) << "the grab was not given the key";
        XUngrabKey(Manager, AnyKey, AnyModifier, Frame);
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XDestroyWindow(Manager, Frame);
        XSync(Manager, False);
        Watch->Strays(Watch->Mark());
    }
}

// Another program moves the keyboard's focus to its window through the older input extension's
// request, naming the master keyboard: the keys typed after go to its window and are never the
// program's strays.
TEST_F(KeyRecord, AFocusSetThroughTheOlderInputExtensionIsFollowed)
{
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    const Window Root = DefaultRootWindow(Manager);
    XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 600, 500);
    XSync(Manager, False);
    Other O(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(O);
    const Window Ours = MappedWindow(Program, Root);
    const Window Theirs = MappedWindow(O.get(), DefaultRootWindow(O.get()));
    XSelectInput(O.get(), Theirs, KeyPressMask);
    XSync(Program, False);
    XSync(O.get(), False);
    XSetInputFocus(Program, Ours, RevertToParent, CurrentTime);
    XSync(Program, False);
    XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
    XSync(Manager, False);
    XDevice Keyboard{};
    Keyboard.device_id = XID(MasterKeyboard(O.get()));
    XSetDeviceFocus(O.get(), &Keyboard, Theirs, RevertToParent, CurrentTime);
    XSync(O.get(), False);
    Window Focus = None;
    int Revert = 0;
    XGetInputFocus(Manager, &Focus, &Revert);
    ASSERT_EQ(Focus, Theirs) << "the server did not move the focus";
    EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "taken as a stray";
    XSync(O.get(), False);
    bool Given = false;
    while (XPending(O.get())) {
        XEvent E;
        XNextEvent(O.get(), &E);
        Given = Given || (E.type == KeyPress && E.xkey.window == Theirs);
    }
    EXPECT_TRUE(Given) << "the other program's window was not given the key";
    XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
    XDestroyWindow(Program, Ours);
    XDestroyWindow(O.get(), Theirs);
    XSync(Program, False);
    XSync(O.get(), False);
    XSync(Manager, False);
}

// A key grab that freezes the keyboard (as window managers grab their shortcuts) and gives back a
// key it does not want: the server sends the key on where it would have gone, here to the frame
// that took the focus when the program's window in it went, and the key is the program's stray.
// The same through either input extension; a grab that lets the keyboard go on keeps the key.
TEST_F(KeyRecord, AKeyAGrabGaveBackGoesWhereItWouldHaveGone)
{
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    struct Way {
        const char* Name;
        // Grabs the key on the root window, freezing the keyboard (nullptr: could not); the
        // returned function lets the grab go.
        std::function<std::function<void()>(Display* X, KeyCode Key)> Grab;
        // Lets the keyboard go on after the grab's key came.
        std::function<void(Display* X)> Allow;
        bool Back; // the key given back
    };
    using Grab = std::function<std::function<void()>(Display * X, KeyCode Key)>;
    const Grab Core = [](Display* X, KeyCode Key) -> std::function<void()> {
        const Window R = DefaultRootWindow(X);
        XGrabKey(X, Key, AnyModifier, R, False, GrabModeAsync, GrabModeSync);
        return [X, R] { XUngrabKey(X, AnyKey, AnyModifier, R); };
    };
    const Grab Newer = [](Display* X, KeyCode Key) -> std::function<void()> {
        unsigned char Bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(Bits, XI_KeyPress);
        XISetMask(Bits, XI_KeyRelease);
        XIEventMask Mask{XIAllMasterDevices, int(sizeof Bits), Bits};
        XIGrabModifiers Modifiers{int(XIAnyModifier), 0};
        const Window R = DefaultRootWindow(X);
        const int Id = MasterKeyboard(X);
        if (XIGrabKeycode(X, Id, Key, R, XIGrabModeSync, XIGrabModeAsync, False, &Mask, 1, &Modifiers) != 0 ||
            Modifiers.status != 0)
            return nullptr;
        return [X, Id, Key, R] {
            XIGrabModifiers Any{int(XIAnyModifier), 0};
            XIUngrabKeycode(X, Id, Key, R, 1, &Any);
        };
    };
    const Way Ways[] = {
        {"the core grab gives the key back", Core,
         [](Display* X) { XAllowEvents(X, ReplayKeyboard, CurrentTime); }, true},
        {"the core grab lets the keyboard go on", Core,
         [](Display* X) { XAllowEvents(X, AsyncKeyboard, CurrentTime); }, false},
        {"the input extension's grab gives the key back", Newer,
         [](Display* X) { XIAllowEvents(X, MasterKeyboard(X), XIReplayDevice, CurrentTime); }, true},
        {"the input extension's grab lets the keyboard go on", Newer,
         [](Display* X) { XIAllowEvents(X, MasterKeyboard(X), XIAsyncDevice, CurrentTime); }, false},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        Other O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        const std::function<void()> Release = W.Grab(O.get(), Keycode);
        ASSERT_TRUE(Release);
        XSync(O.get(), False);
        Window Frame = None;
        const Window Gone = FramedWithFocus(Program, Manager, Frame);
        XSelectInput(Manager, Frame, KeyPressMask);
        XDestroyWindow(Program, Gone);
        XSync(Program, False);
        XSync(Manager, False);
        const std::uint64_t Before = Watch->Mark();
        Type();
        // The grab's key (the only event the other program selected).
        XEvent E;
        XNextEvent(O.get(), &E);
        W.Allow(O.get());
        XSync(O.get(), False);
        // The frame, which has the focus, is given the key now.
        while (W.Back && (E.type != KeyPress || E.xkey.window != Frame))
            XNextEvent(Manager, &E);
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Before + 2; }));
        Release();
        XSync(O.get(), False);
        // Given back, the key reached no window: a stray once the record has come to the request
        // that gave it back (it tells of it) and the program's next window has the focus.
        if (W.Back) {
            std::vector<std::string> Keys;
            for (const KeyMapWatch::Stray& S : StraysOnceOursFocused())
                if (S.Keycode == Keycode)
                    Keys.push_back(S.Press ? "down" : "up");
            EXPECT_EQ(Keys, (std::vector<std::string>{"down", "up"}));
        }
        // The next key, typed once the grab is let go, is a stray alone: the grab kept its key.
        EXPECT_EQ(TypedTillOursFocused(), (std::vector<std::string>{"down", "up"}));
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XDestroyWindow(Manager, Frame);
        XSync(Manager, False);
        Watch->Strays(Watch->Mark());
    }
}

// The focus follows the pointer (the program's focused window went, set to revert so), and the
// pointer rests on a window of the program's inside a frame of the window manager's that grabs
// the key: the key goes to that grab, not to the program, and is never its stray. The same with
// the focus on the frame (the program's window in it went) and the pointer on a window of the
// window manager's inside the frame that grabs the key.
TEST_F(KeyRecord, AKeyAFrameUnderThePointerGrabbedIsNotOurs)
{
    for (const bool FocusOnFrame : {false, true}) {
        SCOPED_TRACE(FocusOnFrame ? "the focus on the frame" : "the focus follows the pointer");
        Window Frame = None;
        const Window Under = FramedWithFocus(Program, Manager, Frame);
        // The window that grabs the key and takes it: the frame, or a window of the manager's
        // inside it beside the program's.
        Window Grabber = Frame;
        if (FocusOnFrame) {
            Grabber = XCreateSimpleWindow(Manager, Frame, 60, 60, 30, 30, 0, 0, 0);
            XMapWindow(Manager, Grabber);
        }
        XGrabKey(Manager, Keycode, AnyModifier, Grabber, False, GrabModeAsync, GrabModeAsync);
        XSelectInput(Manager, Grabber, KeyPressMask);
        XSync(Manager, False);
        XWarpPointer(Manager, None, FocusOnFrame ? Grabber : Under, 0, 0, 0, 0, 10, 10);
        XSync(Manager, False);
        if (FocusOnFrame) {
            // The program's window in the frame goes: the focus reverts to the frame.
            XDestroyWindow(Program, Under);
        } else {
            const Window Gone =
                XCreateSimpleWindow(Program, DefaultRootWindow(Program), 600, 600, 50, 50, 0, 0, 0);
            XMapWindow(Program, Gone);
            XSync(Program, False);
            XSetInputFocus(Program, Gone, RevertToPointerRoot, CurrentTime);
            XSync(Program, False);
            XDestroyWindow(Program, Gone);
        }
        XSync(Program, False);
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "taken as a stray";
        XSync(Manager, False);
        bool Given = false;
        while (XPending(Manager)) {
            XEvent E;
            XNextEvent(Manager, &E);
            Given = Given || (E.type == KeyPress && E.xkey.window == Grabber);
        }
        EXPECT_TRUE(Given) << "the grab was not given the key";
        XUngrabKey(Manager, AnyKey, AnyModifier, Grabber);
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        if (!FocusOnFrame)
            XDestroyWindow(Program, Under);
        XDestroyWindow(Manager, Frame);
        XSync(Program, False);
        XWarpPointer(Manager, None, DefaultRootWindow(Manager), 0, 0, 0, 0, 600, 500);
        XSync(Manager, False);
        Watch->Strays(Watch->Mark());
    }
}

// Another program whose window inside its own windows has the focus ends (or takes its outer
// window away): the server moves the focus out of its windows, to none of any program's, and
// the keys typed then wait for the next window given the focus, here one of the program's. When
// it takes away only a window between, the focus reverts to its outer window, which takes them.
TEST_F(KeyRecord, KeysTypedAfterAnotherProgramsFocusedInnerWindowWentWaitForTheNextWindow)
{
    const Window Root = DefaultRootWindow(Manager);
    XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 600, 500);
    XSync(Manager, False);
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    struct Way {
        const char* Name;
        // Takes the other program's windows away (Outer around Middle around the focused one).
        std::function<void(Other& O, Window Outer, Window Middle)> Take;
        bool Waits; // the keys wait for the next window (else the outer window takes them)
    };
    const Way Ways[] = {
        {"the other program ends", [](Other& O, Window, Window) { O.reset(); }, true},
        {"the other program destroys its outer window",
         [](Other& O, Window Outer, Window) { XDestroyWindow(O.get(), Outer); }, true},
        {"the other program hides its outer window",
         [](Other& O, Window Outer, Window) { XUnmapWindow(O.get(), Outer); }, true},
        {"the other program destroys the window between",
         [](Other& O, Window, Window Middle) { XDestroyWindow(O.get(), Middle); }, false},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        Other O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        const std::vector<Window> Nested = NestedWithFocus(O.get(), 3);
        const Window Outer = Nested[0], Middle = Nested[1], Inner = Nested[2];
        W.Take(O, Outer, Middle);
        if (O)
            XSync(O.get(), False);
        // The server has moved the focus (for a connection closed, once it has seen the end).
        Window Focus = None;
        ASSERT_TRUE(Eventually([&] {
            int Revert = 0;
            XGetInputFocus(Manager, &Focus, &Revert);
            return Focus != Inner;
        }));
        ASSERT_EQ(Focus, W.Waits ? Root : Outer) << "the server moved the focus elsewhere";
        TypedThenOursFocused(W.Waits);
        O.reset();
        Watch->Strays(Watch->Mark());
    }
}

// A press GDK gives before the record has read it, of the same key in the same millisecond as a
// key waiting for the next window (a typing tool is that fast), is not taken for the waiting key:
// that one stays, and is a stray once a window of ours has the focus.
TEST_F(KeyRecord, APressOfTheSameKeyInTheSameMillisecondLeavesTheKeyWaitingForTheNextWindow)
{
    const Window Root = DefaultRootWindow(Manager);
    XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 600, 500);
    XSync(Manager, False);
    // The time of each key as the server made it, heard on a connection of its own.
    std::unique_ptr<Display, int (*)(Display*)> Spy(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Spy);
    int Opcode = 0, Event = 0, Error = 0;
    ASSERT_TRUE(XQueryExtension(Spy.get(), "XInputExtension", &Opcode, &Event, &Error));
    unsigned char Bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(Bits, XI_RawKeyPress);
    XIEventMask Mask{XIAllMasterDevices, int(sizeof Bits), Bits};
    XISelectEvents(Spy.get(), DefaultRootWindow(Spy.get()), &Mask, 1);
    XSync(Spy.get(), False);
    std::unique_ptr<Display, int (*)(Display*)> O(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(O);
    XDestroyWindow(O.get(), NestedWithFocus(O.get(), 2)[0]);
    XSync(O.get(), False);
    ASSERT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "taken before a window had the focus";
    Time Typed = 0;
    while (!Typed) {
        XEvent E;
        XNextEvent(Spy.get(), &E);
        if (XGetEventData(Spy.get(), &E.xcookie)) {
            if (E.xcookie.extension == Opcode && E.xcookie.evtype == XI_RawKeyPress)
                Typed = static_cast<XIRawEvent*>(E.xcookie.data)->time;
            XFreeEventData(Spy.get(), &E.xcookie);
        }
    }
    std::vector<KeyMapWatch::Stray> Before;
    EXPECT_EQ(Watch->Pressed(Keycode, std::uint32_t(Typed), XK_a, 0, Before), unsigned(XK_a));
    EXPECT_TRUE(Before.empty());
    FocusedWindowOfOurs();
    ASSERT_TRUE(Eventually([&] { return Strayed > 0; }));
    std::vector<std::string> Keys;
    for (const KeyMapWatch::Stray& S : Watch->Strays(Watch->Mark()))
        if (S.Keycode == Keycode)
            Keys.push_back(S.Press ? "down" : "up");
    EXPECT_EQ(Keys, (std::vector<std::string>{"down", "up"}));
}

// The state of thread Thread of this process, as the kernel has it ('S': waiting).
char ThreadState(pid_t Thread)
{
    std::FILE* F = std::fopen(("/proc/self/task/" + std::to_string(Thread) + "/stat").c_str(), "r");
    if (!F)
        return 0;
    char Line[512] = {};
    const std::size_t Read = std::fread(Line, 1, sizeof Line - 1, F);
    std::fclose(F);
    const char* Name = std::strrchr(Line, ')');
    return Read && Name && Name[1] == ' ' ? Name[2] : 0;
}

// Two presses of the same key in the same millisecond (a typing tool is that fast), the first
// typed into no window as the focus followed the pointer over none, the second into the
// program's window given the focus between them. GDK gives the second before the record has
// come to either (the server held by another program meanwhile): the first, which the window
// under the pointer decides, is not taken for it once the record has it; it is a stray, handed
// on before the second.
TEST_F(KeyRecord, APressOfTheSameKeyInTheSameMillisecondAsOneBeingPlacedIsNotTakenForIt)
{
    const Window Root = DefaultRootWindow(Manager);
    XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 600, 500);
    XSync(Manager, False);
    std::unique_ptr<Display, int (*)(Display*)> O(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(O);
    const pid_t Caller = pid_t(syscall(SYS_gettid));
    bool Same = false;
    for (int Try = 0; Try < 50 && !Same; ++Try) {
        // A window of ours had the focus and went: the focus follows the pointer, over no window.
        const Window Gone = FocusedWindowOfOurs();
        XSetInputFocus(Program, Gone, RevertToPointerRoot, CurrentTime);
        XDestroyWindow(Program, Gone);
        const Window Ours = MappedWindow(Program, Root);
        XSelectInput(Program, Ours, KeyPressMask);
        XSync(Program, False);
        const std::uint64_t Start = Watch->Mark();
        XGrabServer(O.get());
        XTestFakeKeyEvent(O.get(), Keycode, True, CurrentTime);
        XTestFakeKeyEvent(O.get(), Keycode, False, CurrentTime);
        XSetInputFocus(O.get(), Ours, RevertToParent, CurrentTime);
        XTestFakeKeyEvent(O.get(), Keycode, True, CurrentTime);
        XTestFakeKeyEvent(O.get(), Keycode, False, CurrentTime);
        XSync(O.get(), False);
        const XKeyEvent E = NextPress();
        // The server lets go once the program waits for the record.
        std::atomic<bool> Asking{false};
        std::thread LetGo([&] {
            Eventually([&] { return Asking && ThreadState(Caller) == 'S'; });
            XUngrabServer(O.get());
            XSync(O.get(), False);
        });
        std::vector<KeyMapWatch::Stray> Before;
        Asking = true;
        const unsigned Named = Watch->Pressed(Keycode, std::uint32_t(E.time), XK_a, 0, Before);
        LetGo.join();
        EXPECT_EQ(Named, unsigned(XK_a));
        // Every stray, handed on before the second press or after it.
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Start + 4 && !Watch->Unsure(); }));
        std::vector<KeyMapWatch::Stray> After = Watch->Strays(Watch->Mark());
        Before.insert(Before.end(), After.begin(), After.end());
        std::vector<std::string> Keys;
        std::uint32_t First = 0;
        for (const KeyMapWatch::Stray& S : Before)
            if (S.Keycode == Keycode) {
                Keys.push_back(S.Press ? "down" : "up");
                if (S.Press)
                    First = S.Time;
            }
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        Strayed = 0;
        // Only presses in the same millisecond tell.
        if (Keys.size() == 2 && First != std::uint32_t(E.time))
            continue;
        Same = true;
        EXPECT_EQ(Keys, (std::vector<std::string>{"down", "up"})) << "the first press at " << First;
    }
    EXPECT_TRUE(Same) << "no two presses fell in the same millisecond";
}

// The same while a busy program makes many windows of its own (a browser's tabs and menus over a
// day), at once or made and destroyed again and again: the record still knows the windows around
// the one with the focus, and the keys typed after another program's outer window went wait for
// the program's window given the focus next.
TEST_F(KeyRecord, KeysTypedAfterAFocusedInnerWindowWentWaitAlsoAfterManyWindowsWereMade)
{
    const Window Root = DefaultRootWindow(Manager);
    XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 600, 500);
    XSync(Manager, False);
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    // Makes Count windows inside Holder, a window of X's. Every thousand windows the record is
    // let catch up (a key typed into the other program's window comes back from it): a server
    // with far more of the record to send than the record has read may stop answering.
    const auto Make = [&](Display* X, Window Holder, int Count) {
        for (int I = 0; I < Count; ++I) {
            XCreateSimpleWindow(X, Holder, 0, 0, 1, 1, 0, 0, 0);
            if (I % 1000 == 999) {
                XSync(X, False);
                ASSERT_EQ(TypedAndRecorded(), std::vector<std::string>{});
            }
        }
    };
    const auto Many = [&](Display* X, int Count) {
        const Window Holder = XCreateSimpleWindow(X, DefaultRootWindow(X), 0, 0, 10, 10, 0, 0, 0);
        Make(X, Holder, Count);
        return Holder;
    };
    struct Way {
        const char* Name;
        std::function<void(Display* Busy)> Make;
    };
    const Way Ways[] = {
        {"twenty thousand windows on the server at once", [&](Display* X) { Many(X, 20000); }},
        {"windows made inside one destroyed, again and again",
         [&](Display* X) {
             for (int Round = 0; Round < 3; ++Round)
                 XDestroyWindow(X, Many(X, 7000));
         }},
        {"windows made inside one and destroyed with the request for those inside, again and again",
         [&](Display* X) {
             const Window Holder = Many(X, 0);
             for (int Round = 0; Round < 3; ++Round) {
                 Make(X, Holder, 7000);
                 XDestroySubwindows(X, Holder);
             }
         }},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        Other O(uitest::OpenDisplay(), XCloseDisplay), Busy(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O && Busy);
        const Window Outer = NestedWithFocus(O.get(), 2)[0];
        W.Make(Busy.get());
        XSync(Busy.get(), False);
        XDestroyWindow(O.get(), Outer);
        XSync(O.get(), False);
        OnRootThenOursFocused();
        Watch->Strays(Watch->Mark());
    }
}

// Another program running a key record of its own (platform_gtk_record_peer) for as long as this
// lives: two records on one server.
class OtherRecord {
public:
    explicit OtherRecord(const std::string& DisplayName)
    {
        int Ready[2] = {-1, -1}, Done[2] = {-1, -1};
        if (pipe2(Ready, O_CLOEXEC) != 0 || pipe2(Done, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, Done[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&Actions, Ready[1], STDOUT_FILENO);
        char* const Argv[] = {const_cast<char*>(DRAWMERE_RECORD_PEER), const_cast<char*>(DisplayName.c_str()),
                              nullptr};
        if (posix_spawn(&Child, DRAWMERE_RECORD_PEER, &Actions, nullptr, Argv, environ) != 0)
            Child = -1;
        posix_spawn_file_actions_destroy(&Actions);
        close(Ready[1]);
        close(Done[0]);
        Stop = Done[1];
        char Byte = 0;
        Running = Child > 0 && read(Ready[0], &Byte, 1) == 1 && Byte == 1;
        close(Ready[0]);
    }
    ~OtherRecord()
    {
        if (Stop >= 0)
            close(Stop);
        if (Child > 0)
            waitpid(Child, nullptr, 0);
    }
    OtherRecord(const OtherRecord&) = delete;
    OtherRecord& operator=(const OtherRecord&) = delete;

    bool Running = false;

private:
    pid_t Child = -1;
    int Stop = -1;
};

// A key's grab the server refuses (another program holds that grab already, as two shortcut
// programs asking for the same key do) takes nothing, through the core request and through either
// input extension (the older one sends an error back, the newer one names the modifiers it could
// not grab): once the program that held it lets it go, the key typed while the focus is on none
// of any program's windows is the program's. The same with another program's record running (the
// newer extension's answer, naming the modifiers refused, is written in pieces).
TEST_F(KeyRecord, AKeyGrabTheServerRefusedTakesNoKey)
{
    const Window Root = DefaultRootWindow(Manager);
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    // Grabs the key on the root window; true when the server granted it. The returned function
    // lets it go.
    using Grab = std::function<bool(Display * X, std::function<void()> & Release)>;
    static int Refused = 0;
    const auto Checked = [](Display* X, const std::function<void()>& Request) {
        Refused = 0;
        XSync(X, False);
        const auto Was = XSetErrorHandler([](Display*, XErrorEvent* E) {
            Refused += E->error_code == BadAccess;
            return 0;
        });
        Request();
        XSync(X, False);
        XSetErrorHandler(Was);
        return Refused == 0;
    };
    const KeyCode Key = Keycode;
    const Grab Core = [&](Display* X, std::function<void()>& Release) {
        Release = [X, Key, Root] { XUngrabKey(X, Key, AnyModifier, Root); };
        return Checked(X, [&] { XGrabKey(X, Key, AnyModifier, Root, False, GrabModeAsync, GrabModeAsync); });
    };
    const Grab Older = [&](Display* X, std::function<void()>& Release) {
        XEventClass Classes[2];
        XDevice* Device = TestKeyboardKeys(X, Classes);
        if (!Device)
            return false;
        Release = [X, Device, Key, Root] {
            XUngrabDeviceKey(X, Device, Key, AnyModifier, nullptr, Root);
            XCloseDevice(X, Device);
        };
        return Checked(X, [&] {
            XGrabDeviceKey(X, Device, Key, AnyModifier, nullptr, Root, False, 2, Classes, GrabModeAsync,
                           GrabModeAsync);
        });
    };
    const Grab Newer = [&](Display* X, std::function<void()>& Release) {
        XIEventMask Mask = KeyEventsMask();
        // Two combinations: the one another program holds is refused, the other granted.
        XIGrabModifiers Modifiers[] = {{int(XIAnyModifier), 0}, {int(Mod4Mask), 0}};
        const int Id = MasterKeyboard(X);
        Release = [X, Id, Key, Root] {
            XIGrabModifiers Any[] = {{int(XIAnyModifier), 0}, {int(Mod4Mask), 0}};
            XIUngrabKeycode(X, Id, Key, Root, 2, Any);
        };
        const int Failed =
            XIGrabKeycode(X, Id, Key, Root, XIGrabModeAsync, XIGrabModeAsync, False, &Mask, 2, Modifiers);
        return Failed == 0;
    };
    const std::pair<const char*, Grab> Ways[] = {{"the core request", Core},
                                                 {"the older input extension", Older},
                                                 {"the newer input extension", Newer}};
    for (const bool WithOther : {false, true})
        for (const auto& [Name, Take] : Ways) {
            SCOPED_TRACE(std::string(Name) + (WithOther ? ", another program's record running" : ""));
            std::optional<OtherRecord> Theirs;
            if (WithOther) {
                // Started first: the server serves the records in the order they started.
                Watch.reset();
                Theirs.emplace(DisplayString(Program));
                ASSERT_TRUE(Theirs->Running) << "the other program's record did not start";
                Watch = KeyMapWatch::Start(DisplayString(Program), [this] { ++Strayed; });
                ASSERT_TRUE(Watch && Runs(*Watch, Strayed));
                Taken();
            }
            Other First(uitest::OpenDisplay(), XCloseDisplay), Second(uitest::OpenDisplay(), XCloseDisplay);
            ASSERT_TRUE(First && Second);
            std::function<void()> LetGo, Unused;
            ASSERT_TRUE(Take(First.get(), LetGo)) << "the first grab was refused";
            ASSERT_FALSE(Take(Second.get(), Unused)) << "the server took the second grab";
            if (Unused)
                Unused();
            LetGo();
            XSync(First.get(), False);
            const Window Frame = FocusLeftOnAFrame();
            EXPECT_EQ(TypedTillOursFocused(), (std::vector<std::string>{"down", "up"}));
            EndCase(Frame);
        }
}

// Another program's grab of the whole keyboard that freezes it (synchronous, through the core
// request or the input extension's grab of the master keyboard) holds the keys typed meanwhile.
// Let go without letting the keyboard go on, it leaves them to go where they go then: here, with
// the focus on the frame of the program's window that went, to none, so they are the program's.
// Let go on first, they are the grab's; let go on for one key (the press), the keyboard freezes
// again after it, and the release held then is the program's once the grab ends; that press given
// back goes where it would have gone without the grab. A keyboard frozen from the grab's start has
// no key to give back.
TEST_F(KeyRecord, KeysAFrozenGrabOfTheKeyboardHeldGoWhereTheyGoOnceItEnds)
{
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    enum class Go { On, OneKey, Back };
    struct Api {
        const char* Name;
        std::function<bool(Display* X, Window W)> Grab;
        std::function<void(Display* X, Go How)> Allow;
        std::function<void(Display* X)> LetGo;
    };
    const Api Apis[] = {
        {"the core grab",
         [](Display* X, Window W) {
             return XGrabKeyboard(X, W, False, GrabModeAsync, GrabModeSync, CurrentTime) == GrabSuccess;
         },
         [](Display* X, Go How) {
             XAllowEvents(X,
                          How == Go::On       ? AsyncKeyboard
                          : How == Go::OneKey ? SyncKeyboard
                                              : ReplayKeyboard,
                          CurrentTime);
         },
         [](Display* X) { XUngrabKeyboard(X, CurrentTime); }},
        {"the input extension's grab of the master keyboard",
         [&](Display* X, Window W) {
             XIEventMask Mask = KeyEventsMask();
             return XIGrabDevice(X, MasterKeyboard(X), W, CurrentTime, None, XIGrabModeSync, XIGrabModeAsync,
                                 False, &Mask) == Success;
         },
         [](Display* X, Go How) {
             XIAllowEvents(X, MasterKeyboard(X),
                           How == Go::On       ? XIAsyncDevice
                           : How == Go::OneKey ? XISyncDevice
                                               : XIReplayDevice,
                           CurrentTime);
         },
         [](Display* X) { XIUngrabDevice(X, MasterKeyboard(X), CurrentTime); }},
    };
    struct Way {
        const char* Name;
        std::vector<Go> Steps; // before the grab is let go
        int Given;             // presses the grab is sent
        std::vector<std::string> Strays;
    };
    const Way Ways[] = {
        {"let go at once", {}, 0, {"down", "up"}},
        {"let go on first", {Go::On}, 1, {}},
        {"let go on for one key", {Go::OneKey}, 1, {"up"}},
        {"let go on for one key, given back", {Go::OneKey, Go::Back}, 1, {"down", "up"}},
        {"given back with no key sent, then let go on", {Go::Back, Go::On}, 1, {}},
    };
    for (const Api& A : Apis) {
        for (const Way& W : Ways) {
            SCOPED_TRACE(std::string(A.Name) + ", " + W.Name);
            Other O(uitest::OpenDisplay(), XCloseDisplay);
            ASSERT_TRUE(O);
            const Window Popup = MappedWindow(O.get(), DefaultRootWindow(O.get()));
            XSelectInput(O.get(), Popup, KeyPressMask | KeyReleaseMask);
            XSync(O.get(), False);
            const Window Frame = FocusLeftOnAFrame();
            ASSERT_TRUE(Eventually([&] {
                const bool Took = A.Grab(O.get(), Popup);
                XSync(O.get(), False);
                return Took;
            }));
            const std::uint64_t Before = Watch->Mark();
            Type();
            ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Before + 2; }))
                << "the key was not recorded";
            for (const Go How : W.Steps) {
                A.Allow(O.get(), How);
                XSync(O.get(), False);
            }
            A.LetGo(O.get());
            // The server has sent what it sends the grab by the time it answers.
            EXPECT_EQ(PressesSent(O.get()), W.Given) << "the server sent the key elsewhere";
            // The next key, typed with the grab gone, is a stray after the ones held (once the
            // program's next window has the focus).
            std::vector<std::string> Keys = W.Strays;
            Keys.insert(Keys.end(), {"down", "up"});
            EXPECT_EQ(TypedTillOursFocused(), Keys);
            EndCase(Frame);
        }
    }
}

// A key's grab of any key, or with any modifiers, from which its program then lets go one key, or
// one combination of modifiers (through the core requests or the input extension's), no longer
// takes that one, and still takes the rest: the key typed without modifiers while the focus is on
// none of any program's windows is the program's unless a grab still takes it.
TEST_F(KeyRecord, AKeyLetGoFromAGrabOfAnyKeyOrAnyModifiersIsNotTaken)
{
    const Window Root = DefaultRootWindow(Manager);
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    // Key and modifiers, or any (-1).
    constexpr int Any = -1;
    struct Api {
        const char* Name;
        std::function<void(Display*X, int Key, int Modifiers)> Grab, LetGo;
    };
    const auto Modifiers = [](int M) { return XIGrabModifiers{M == Any ? int(XIAnyModifier) : M, 0}; };
    const Api Apis[] = {
        {"the core requests",
         [&](Display* X, int Key, int M) {
             XGrabKey(X, Key == Any ? AnyKey : Key, M == Any ? AnyModifier : unsigned(M), Root, False,
                      GrabModeAsync, GrabModeAsync);
         },
         [&](Display* X, int Key, int M) {
             XUngrabKey(X, Key == Any ? AnyKey : Key, M == Any ? AnyModifier : unsigned(M), Root);
         }},
        {"the input extension's requests",
         [&](Display* X, int Key, int M) {
             XIGrabModifiers Mods = Modifiers(M);
             XIEventMask Mask = KeyEventsMask();
             XIGrabKeycode(X, MasterKeyboard(X), Key == Any ? int(XIAnyKeycode) : Key, Root, XIGrabModeAsync,
                           XIGrabModeAsync, False, &Mask, 1, &Mods);
         },
         [&](Display* X, int Key, int M) {
             XIGrabModifiers Mods = Modifiers(M);
             XIUngrabKeycode(X, MasterKeyboard(X), Key == Any ? int(XIAnyKeycode) : Key, Root, 1, &Mods);
         }},
    };
    const int Typed = Keycode, Another = Keycode + 1;
    struct Way {
        const char* Name;
        int GrabKey, GrabModifiers, LetGoKey, LetGoModifiers;
        bool Taken; // the grab still takes the key typed
    };
    const Way Ways[] = {
        {"any key with any modifiers, the key let go", Any, Any, Typed, Any, false},
        {"any key with any modifiers, no modifiers let go", Any, Any, Any, 0, false},
        {"any key with any modifiers, the key without modifiers let go", Any, Any, Typed, 0, false},
        {"any key with any modifiers, the key with Shift let go", Any, Any, Typed, ShiftMask, true},
        {"any key with any modifiers, another key let go", Any, Any, Another, Any, true},
        {"any key without modifiers, the key let go", Any, 0, Typed, 0, false},
        {"the key with any modifiers, no modifiers let go", Typed, Any, Typed, 0, false},
        {"the key with any modifiers, Shift let go", Typed, Any, Typed, ShiftMask, true},
    };
    for (const Api& A : Apis) {
        for (const Way& W : Ways) {
            // One key with one combination let go from the input extension's grab of any key with
            // any modifiers ends the X server itself (it fails to split the grab).
            if (&A != Apis && W.GrabKey == Any && W.GrabModifiers == Any && W.LetGoKey != Any &&
                W.LetGoModifiers != Any)
                continue;
            SCOPED_TRACE(std::string(A.Name) + ", " + W.Name);
            Other O(uitest::OpenDisplay(), XCloseDisplay);
            ASSERT_TRUE(O);
            A.Grab(O.get(), W.GrabKey, W.GrabModifiers);
            A.LetGo(O.get(), W.LetGoKey, W.LetGoModifiers);
            XSync(O.get(), False);
            const Window Frame = FocusLeftOnAFrame();
            // A key no grab takes waits for the program's window given the focus next (the grab
            // would take a key typed into that window too).
            if (W.Taken)
                EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{});
            else
                EXPECT_EQ(TypedTillOursFocused(), (std::vector<std::string>{"down", "up"}));
            EXPECT_EQ(PressesSent(O.get()), W.Taken ? 1 : 0) << "the server sent the key elsewhere";
            EndCase(Frame);
        }
    }
}

// A change of the key map through the core request that the server refuses (key codes past the
// last one, or from before the first: a broken or hostile program) changes nothing: the keys it
// named are read as before.
TEST_F(KeyRecord, AKeyMapChangeTheServerRefusedChangesNoKey)
{
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    Other O(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(O);
    int Min = 0, Max = 0;
    XDisplayKeycodes(O.get(), &Min, &Max);
    ASSERT_LE(int(Keycode) + 30, Max + 1);
    struct Way {
        const char* Name;
        int First, Count; // the key codes named, one symbol each
    };
    const Way Ways[] = {
        {"from the key typed on, past the last key code", Keycode, Max + 10 - int(Keycode)},
        {"from before the first key code up to the key typed", Min - 1, int(Keycode) - Min + 2},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        std::vector<KeySym> Symbols(std::size_t(W.Count), XK_q);
        static int Refused = 0;
        Refused = 0;
        const auto Was = XSetErrorHandler([](Display*, XErrorEvent* E) {
            Refused += E->error_code == BadValue;
            return 0;
        });
        XChangeKeyboardMapping(O.get(), W.First, 1, Symbols.data(), W.Count);
        XSync(O.get(), False);
        XSetErrorHandler(Was);
        ASSERT_EQ(Refused, 1) << "the server took the change";
        ASSERT_EQ(XkbKeycodeToKeysym(O.get(), Keycode, 0, 0), KeySym(XK_a));
        const Window Ours = FocusedWindowOfOurs();
        Type();
        const XKeyEvent E = NextPress();
        std::vector<KeyMapWatch::Stray> Before;
        EXPECT_EQ(Watch->Pressed(E.keycode, std::uint32_t(E.time), XK_a, E.state, Before), unsigned(XK_a));
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
    }
}

// A typing tool's character reaches the program while another program holds the server for a
// few seconds (a window manager moving an outline, a screen grabber), before the record could
// read where the key went (it asks the server which windows are under the pointer, or which
// window is the window manager's, and waits for the answer): the press is still named by the
// symbol the tool gave its key code, once the record comes to it, however long the server was
// held.
TEST_F(KeyRecord, ACharacterReadWhileAnotherProgramHoldsTheServerIsNamedByItsSymbol)
{
    const Window Root = DefaultRootWindow(Manager);
    unsigned Spare = 255;
    while (Spare > 8 && XkbKeycodeToKeysym(Manager, KeyCode(Spare), 0, 0) != NoSymbol)
        --Spare;
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    struct Way {
        const char* Name;
        bool Framed; // the program's window in a frame, the focus on the frame (else on the window)
    };
    const Way Ways[] = {
        {"the focus on the frame, the pointer on the program's window in it", true},
        {"the focus set to another program's window, then to the program's", false},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        Other O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        const Window Theirs = MappedWindow(O.get(), DefaultRootWindow(O.get()));
        XSync(O.get(), False);
        Window Frame = None;
        const Window Ours = W.Framed ? FramedWithFocus(Program, Manager, Frame)
                                     : MappedWindow(Program, DefaultRootWindow(Program));
        XSelectInput(Program, Ours, KeyPressMask);
        if (W.Framed) {
            // The server sends the keys to the window under the pointer inside the frame.
            XSetInputFocus(Manager, Frame, RevertToPointerRoot, CurrentTime);
            XWarpPointer(Manager, None, Ours, 0, 0, 0, 0, 10, 10);
        }
        XSync(Program, False);
        XSync(Manager, False);
        const KeySym Ka = 0x10030ab, Nothing = NoSymbol;
        const std::uint64_t Before = Watch->Mark();
        XGrabServer(O.get());
        if (!W.Framed) {
            XSetInputFocus(O.get(), Theirs, RevertToParent, CurrentTime);
            XSetInputFocus(O.get(), Ours, RevertToParent, CurrentTime);
        }
        KeySym Given = Ka;
        XChangeKeyboardMapping(O.get(), int(Spare), 1, &Given, 1);
        XTestFakeKeyEvent(O.get(), Spare, True, CurrentTime);
        XTestFakeKeyEvent(O.get(), Spare, False, CurrentTime);
        Given = Nothing;
        XChangeKeyboardMapping(O.get(), int(Spare), 1, &Given, 1);
        XSync(O.get(), False);
        XKeyEvent E;
        do
            E = NextPress();
        while (E.keycode != Spare);
        // GDK read no symbol: the map was changed back by the time it came to the key.
        std::vector<KeyMapWatch::Stray> Strays;
        std::atomic<unsigned> Named{0};
        std::thread Reads([&] { Named = Watch->Pressed(Spare, std::uint32_t(E.time), 0, E.state, Strays); });
        // The server held for three seconds, while the program reads the key.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        XUngrabServer(O.get());
        XSync(O.get(), False);
        Reads.join();
        EXPECT_EQ(Named, unsigned(Ka));
        EXPECT_TRUE(Eventually([&] { return Watch->Mark() >= Before + 2; }));
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        if (Frame)
            XDestroyWindow(Manager, Frame);
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 600, 500);
        XSync(Manager, False);
        Watch->Strays(Watch->Mark());
    }
}

// With the focus following the pointer after the program's window went, a key goes to the window
// under the pointer as the key was typed: one that another program shows (or takes away) there
// just after the key, before the record has come to it (a busy machine, here the server held by
// another program meanwhile), changes nothing. A key that reached no window is the program's; one
// that reached another program's window is never the program's as well.
TEST_F(KeyRecord, AWindowShownOrHiddenUnderThePointerAfterAKeyChangesNotWhereItWent)
{
    const Window Root = DefaultRootWindow(Manager);
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    enum class After { Shown, Hidden, ShownAndHidden };
    struct Way {
        const char* Name;
        After Change;
        bool ThereAtTheKey; // another program's window was under the pointer as the key was typed
    };
    const Way Ways[] = {
        {"another program's window shown under the pointer just after the key", After::Shown, false},
        {"another program's window under the pointer hidden just after the key", After::Hidden, true},
        {"another program's window shown and hidden again just after the key", After::ShownAndHidden, false},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        Other O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        const Window Theirs =
            XCreateSimpleWindow(O.get(), DefaultRootWindow(O.get()), 500, 400, 200, 200, 0, 0, 0);
        XSelectInput(O.get(), Theirs, KeyPressMask | KeyReleaseMask);
        if (W.ThereAtTheKey)
            XMapWindow(O.get(), Theirs);
        XSync(O.get(), False);
        XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 600, 500);
        XSync(Manager, False);
        // The program's window has the focus and goes: the focus follows the pointer.
        const Window Ours = FocusedWindowOfOurs();
        XSetInputFocus(Program, Ours, RevertToPointerRoot, CurrentTime);
        XSync(Program, False);
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        // The key typed, and the other window shown or hidden, while the server serves no one else.
        const std::uint64_t Before = Watch->Mark();
        XGrabServer(O.get());
        XTestFakeKeyEvent(O.get(), Keycode, True, CurrentTime);
        XTestFakeKeyEvent(O.get(), Keycode, False, CurrentTime);
        XSync(O.get(), False);
        if (W.Change == After::Shown || W.Change == After::ShownAndHidden)
            XMapWindow(O.get(), Theirs);
        if (W.Change == After::Hidden || W.Change == After::ShownAndHidden)
            XUnmapWindow(O.get(), Theirs);
        XSync(O.get(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        XUngrabServer(O.get());
        XSync(O.get(), False);
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Before + 2; })) << "the key was not recorded";
        std::vector<std::string> Keys;
        for (const KeyMapWatch::Stray& S : Watch->Strays(Watch->Mark()))
            if (S.Keycode == Keycode)
                Keys.push_back(S.Press ? "down" : "up");
        // A key that reached no window waits for the program's window given the focus next.
        for (const KeyMapWatch::Stray& S : StraysOnceOursFocused())
            if (S.Keycode == Keycode)
                Keys.push_back(S.Press ? "down" : "up");
        EXPECT_EQ(Keys,
                  (W.ThereAtTheKey ? std::vector<std::string>{} : std::vector<std::string>{"down", "up"}));
        // The other program was given the key when its window was there.
        int Given = 0;
        while (XPending(O.get())) {
            XEvent E;
            XNextEvent(O.get(), &E);
            Given += E.type == KeyPress;
        }
        EXPECT_EQ(Given, W.ThereAtTheKey ? 1 : 0) << "the server sent the key elsewhere";
        Strayed = 0;
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XSync(Manager, False);
    }
}

// Another program that holds a third program's window inside one of its own (as terminals in
// tabs, panels holding icons and other embedders do) is no window manager: with the focus on its
// window, keys typed are its own, never the program's, wherever the pointer rests.
TEST_F(KeyRecord, KeysTypedIntoAnotherProgramsWindowHoldingAThirdsAreNotOurs)
{
    const Window Root = DefaultRootWindow(Manager);
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    const struct {
        const char* Name;
        int X, Y; // where the pointer rests
    } Places[] = {{"the pointer away from every window", 600, 500},
                  {"the pointer on the embedder's own part", 110, 180}};
    for (const auto& At : Places) {
        SCOPED_TRACE(At.Name);
        Other Embedder(uitest::OpenDisplay(), XCloseDisplay), Embedded(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(Embedder && Embedded);
        XWarpPointer(Manager, None, Root, 0, 0, 0, 0, At.X, At.Y);
        XSync(Manager, False);
        FocusedWindowOfOurs();
        const Window Holder = XCreateSimpleWindow(Embedder.get(), DefaultRootWindow(Embedder.get()), 100, 100,
                                                  100, 100, 0, 0, 0);
        XSelectInput(Embedder.get(), Holder, KeyPressMask | KeyReleaseMask);
        XMapWindow(Embedder.get(), Holder);
        const Window Plug =
            XCreateSimpleWindow(Embedded.get(), DefaultRootWindow(Embedded.get()), 0, 0, 100, 50, 0, 0, 0);
        XSync(Embedded.get(), False);
        XReparentWindow(Embedder.get(), Plug, Holder, 0, 0);
        XMapWindow(Embedder.get(), Plug);
        XSync(Embedder.get(), False);
        XSetInputFocus(Embedder.get(), Holder, RevertToParent, CurrentTime);
        XSync(Embedder.get(), False);
        EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{}) << "a key the other program took is ours";
        int Given = 0;
        while (XPending(Embedder.get())) {
            XEvent E;
            XNextEvent(Embedder.get(), &E);
            Given += E.type == KeyPress;
        }
        EXPECT_EQ(Given, 1) << "the server sent the key elsewhere";
        Afresh();
    }
}

// A window manager that lets the focus follow the pointer sets it so itself between two of the
// program's windows (as the program shows another): a key typed with the pointer on no window
// reached no program, as when the server moved the focus so from the program's window that went,
// and is the program's. Typed after the window that had the focus or gave it up went, it waits
// for the window the manager gives the focus next (another program's would take it); set on the
// root, or on none first, the focus was given up by no window that went.
TEST_F(KeyRecord, AKeyTypedWithTheFocusSetToFollowThePointerOntoNoWindowIsAStray)
{
    const Window Root = DefaultRootWindow(Manager);
    PointerAway();
    struct Way {
        const char* Name;
        int Revert;                       // how the program sets the focus on its window
        std::vector<unsigned long> Focus; // where the manager then sets the focus, in turn
        bool Waits;                       // the key waits for the next window given the focus
    };
    const Way Ways[] = {
        {"the server moves the focus to the pointer as the program's window goes",
         RevertToPointerRoot,
         {},
         true},
        {"the manager sets the focus to the pointer from the program's window",
         RevertToNone,
         {PointerRoot},
         true},
        {"the manager sets the focus to the root from the program's window", RevertToNone, {Root}, false},
        {"the manager sets the focus to none and then to the pointer",
         RevertToNone,
         {None, PointerRoot},
         false},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        // In a frame of the manager's, which hands the focus on as the window shows.
        Window Frame = None;
        const Window Ours = FramedWithFocus(Program, Manager, Frame);
        XSetInputFocus(Program, Ours, W.Revert, CurrentTime);
        XSync(Program, False);
        const Window Next = MappedWindow(Program, Root);
        XSync(Program, False);
        for (const unsigned long To : W.Focus) {
            XSetInputFocus(Manager, To, RevertToPointerRoot, CurrentTime);
            XSync(Manager, False);
        }
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        XSync(Manager, False);
        if (W.Waits) {
            EXPECT_EQ(TypedAndRecorded(), std::vector<std::string>{})
                << "taken before a window had the focus";
            XSetInputFocus(Manager, Next, RevertToParent, CurrentTime);
            XSync(Manager, False);
            EXPECT_EQ(Taken(), (std::vector<std::string>{"down", "up"}));
        } else {
            EXPECT_EQ(TypedAndRecorded(), (std::vector<std::string>{"down", "up"}));
        }
        XDestroyWindow(Program, Next);
        XSync(Program, False);
        EndCase(Frame);
    }
}

// Windows another program made before the record started (a program, and the window manager's
// frames around its windows, older than ours) are known as well: when the window around its
// focused one goes, the keys typed until the focus is set anew wait for the next window, here the
// program's.
TEST_F(KeyRecord, KeysTypedAfterAnOlderProgramsFocusedWindowWentWaitForTheNextWindow)
{
    PointerAway();
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    for (const bool Older : {false, true}) {
        SCOPED_TRACE(Older ? "the windows made before the record started" : "the windows made after");
        Other O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        std::vector<Window> Nested;
        if (Older)
            Nested = NestedWithFocus(O.get(), 2);
        // The record started anew: it runs once it records a key.
        Watch.reset();
        Watch = KeyMapWatch::Start(DisplayString(Program), [this] { ++Strayed; });
        ASSERT_TRUE(Watch);
        const xcb_setup_t* Setup = xcb_get_setup(XGetXCBConnection(Program));
        Watch->Ours(Setup->resource_id_base, Setup->resource_id_mask);
        ASSERT_TRUE(Eventually([&] {
            const std::uint64_t Before = Watch->Mark();
            Type();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return Watch->Mark() >= Before + 2;
        }));
        if (!Older)
            Nested = NestedWithFocus(O.get(), 2);
        // The focus set on the inner window again, now that the record runs.
        XSetInputFocus(O.get(), Nested[1], RevertToParent, CurrentTime);
        XSync(O.get(), False);
        Watch->Strays(Watch->Mark());
        Strayed = 0;
        XUnmapWindow(O.get(), Nested[0]);
        XSync(O.get(), False);
        OnRootThenOursFocused();
    }
}

// The window manager ends (a crash, a restart) while the program's window in its frame has the
// focus: the server puts the window back on the root (the manager kept it in its save set) and
// moves the focus as it was set to, off the program's window. A key typed before anyone sets the
// focus anew reached no program's window: it is the program's.
TEST_F(KeyRecord, AKeyTypedAfterTheWindowManagerEndedIsAStray)
{
    PointerAway();
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    for (const int Revert : {RevertToParent, RevertToNone, RevertToPointerRoot}) {
        SCOPED_TRACE(Revert == RevertToParent ? "the focus reverting to the parent"
                     : Revert == RevertToNone ? "the focus reverting to none"
                                              : "the focus reverting to the pointer");
        Other Wm(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(Wm);
        Window Frame = None;
        const Window Ours = FramedWithFocus(Program, Wm.get(), Frame);
        XAddToSaveSet(Wm.get(), Ours);
        XSync(Wm.get(), False);
        XSetInputFocus(Program, Ours, Revert, CurrentTime);
        XSync(Program, False);
        Wm.reset();
        Window Focus = Ours;
        ASSERT_TRUE(Eventually([&] {
            int Was = 0;
            XGetInputFocus(Manager, &Focus, &Was);
            return Focus != Ours;
        }));
        EXPECT_EQ(TypedAndRecorded(), (std::vector<std::string>{"down", "up"}));
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        Afresh();
    }
}

// The window manager hides another program's focused window (as it does switching desktops) and
// gives the focus to no program's window (to none, or to its own window), in either order: the
// keys typed after both reached no window and wait for the window given the focus next, here the
// program's, whichever order the manager chose.
TEST_F(KeyRecord, KeysTypedAfterTheManagerHidAnotherProgramsFocusedWindowWaitWhateverItsOrder)
{
    const Window Root = DefaultRootWindow(Manager);
    PointerAway();
    // The manager's own window, named on the root as window managers name it.
    XSetWindowAttributes Attributes{};
    Attributes.override_redirect = True;
    const Window Own = XCreateWindow(Manager, Root, -100, -100, 1, 1, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect, &Attributes);
    XMapWindow(Manager, Own);
    const Atom Check = XInternAtom(Manager, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(Manager, Root, Check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Own), 1);
    XChangeProperty(Manager, Own, Check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Own), 1);
    XSync(Manager, False);
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    struct Way {
        const char* Name;
        bool HideFirst;
        bool ToOwn; // the focus given to the manager's own window (else to none)
    };
    const Way Ways[] = {
        {"hidden, then the focus on the manager's window", true, true},
        {"the focus on the manager's window, then hidden", false, true},
        {"hidden, then the focus on none", true, false},
        {"the focus on none, then hidden", false, false},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        Other O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        Window Frame = None;
        FramedWithFocus(O.get(), Manager, Frame);
        const auto Hide = [&] { XUnmapWindow(Manager, Frame); };
        const auto Unfocus = [&] {
            XSetInputFocus(Manager, W.ToOwn ? Own : None, RevertToPointerRoot, CurrentTime);
        };
        if (W.HideFirst) {
            Hide();
            Unfocus();
        } else {
            Unfocus();
            Hide();
        }
        XSync(Manager, False);
        TypedThenOursFocused(true);
        XDestroyWindow(Manager, Frame);
        XSync(Manager, False);
        Watch->Strays(Watch->Mark());
    }
    XDeleteProperty(Manager, Root, Check);
    XDestroyWindow(Manager, Own);
    XSync(Manager, False);
}

// A typing tool's character that the program stops waiting for before the record has it (the
// record behind, here held up while another program holds the server, and the program no longer
// waiting after a press the record never had): the character still reaches the program, once.
// GDK read no symbol (the map was changed back by then): the press is handed on as a stray, named
// by the symbol the tool gave, when the record comes to it. GDK read it: it is not handed on again.
TEST_F(KeyRecord, ACharacterThePressStoppedWaitingForStillReachesTheProgramOnce)
{
    unsigned Spare = 255;
    while (Spare > 8 && XkbKeycodeToKeysym(Manager, KeyCode(Spare), 0, 0) != NoSymbol)
        --Spare;
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    const KeySym Ka = 0x10030ab;
    for (const bool GdkRead : {false, true}) {
        SCOPED_TRACE(GdkRead ? "GDK read the symbol" : "GDK read no symbol");
        Other O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        const Window Theirs = MappedWindow(O.get(), DefaultRootWindow(O.get()));
        XSync(O.get(), False);
        const Window Ours = FocusedWindowOfOurs();
        Watch->Strays(Watch->Mark());
        // A press the record never has, typed (as its time says) after every key recorded: the
        // program waits for it until the record shows its mark, then, while the record records
        // nothing, for two seconds at most for one whose mark the server has not answered.
        std::vector<KeyMapWatch::Stray> Before;
        EXPECT_EQ(Watch->Pressed(Keycode, 0x40000000, XK_a, 0, Before), unsigned(XK_a));
        const std::uint64_t Mark = Watch->Mark();
        // The record is held up at the focus set to another program's window while the server is
        // held: it asks the server which window is the window manager's.
        XGrabServer(O.get());
        XSetInputFocus(O.get(), Theirs, RevertToParent, CurrentTime);
        XSetInputFocus(O.get(), Ours, RevertToParent, CurrentTime);
        KeySym Given = Ka;
        XChangeKeyboardMapping(O.get(), int(Spare), 1, &Given, 1);
        XTestFakeKeyEvent(O.get(), Spare, True, CurrentTime);
        XTestFakeKeyEvent(O.get(), Spare, False, CurrentTime);
        Given = NoSymbol;
        XChangeKeyboardMapping(O.get(), int(Spare), 1, &Given, 1);
        XSync(O.get(), False);
        XKeyEvent E;
        do
            E = NextPress();
        while (E.keycode != Spare);
        const unsigned Named =
            Watch->Pressed(Spare, std::uint32_t(E.time), GdkRead ? Ka : 0, E.state, Before);
        XUngrabServer(O.get());
        XSync(O.get(), False);
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Mark + 2; })) << "the key was not recorded";
        int Reached = Named == Ka;
        std::vector<KeyMapWatch::Stray> Strays;
        for (const KeyMapWatch::Stray& S : Before)
            Strays.push_back(S);
        Eventually([&] {
            for (const KeyMapWatch::Stray& S : Watch->Strays(Watch->Mark()))
                Strays.push_back(S);
            return GdkRead || !Strays.empty();
        });
        for (const KeyMapWatch::Stray& S : Strays)
            if (S.Press && S.Keycode == Spare)
                Reached += S.Symbol == Ka ? 1 : 100;
        EXPECT_EQ(Reached, 1) << "returned " << Named << ", " << Strays.size() << " strays";
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        Afresh();
        Strayed = 0;
    }
}

// The server leaves a key out of the record now and then when the record's connection is backed
// up, never a request. A typing tool gives a spare key code each character for its press alone:
// a press the record never has (typed, as its time says, after the change that gave the character,
// a key recorded after it) is named by the character in force then, in order for the same
// character twice, whether GDK read no symbol or the next character's, and also when the record
// holds the next character's press in the same millisecond.
TEST_F(KeyRecord, ACharacterWhosePressTheRecordLeftOutIsNamedByTheChangeInForce)
{
    unsigned Spare = 255;
    while (Spare > 8 && XkbKeycodeToKeysym(Manager, KeyCode(Spare), 0, 0) != NoSymbol)
        --Spare;
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    const std::vector<KeySym> Text = {0x10030ab, 0x10030e1, 0x10030e9, 0x10030e1};
    enum class Case { NoneRead, NextRead, LastRecorded };
    for (const Case C : {Case::NoneRead, Case::NextRead, Case::LastRecorded}) {
        SCOPED_TRACE(C == Case::NoneRead   ? "GDK read no symbol"
                     : C == Case::NextRead ? "GDK read the next character"
                                           : "the record has the last press alone");
        Other Tool(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(Tool);
        const Window Clock =
            XCreateSimpleWindow(Tool.get(), DefaultRootWindow(Tool.get()), 0, 0, 1, 1, 0, 0, 0);
        const Window Ours = FocusedWindowOfOurs();
        Watch->Strays(Watch->Mark());
        const std::uint64_t Mark = Watch->Mark();
        // Each character given to the spare key code and taken back, the time of its press (the
        // server's clock between the two) kept for a press the record has not got; or the last
        // one pressed.
        std::vector<std::uint32_t> Times;
        for (std::size_t I = 0; I < Text.size(); ++I) {
            KeySym Given = Text[I];
            XChangeKeyboardMapping(Tool.get(), int(Spare), 1, &Given, 1);
            if (C == Case::LastRecorded && I + 1 == Text.size()) {
                XTestFakeKeyEvent(Tool.get(), Spare, True, CurrentTime);
                XTestFakeKeyEvent(Tool.get(), Spare, False, CurrentTime);
            } else {
                Times.push_back(std::uint32_t(ServerTime(Tool.get(), Clock)));
            }
            Given = NoSymbol;
            XChangeKeyboardMapping(Tool.get(), int(Spare), 1, &Given, 1);
            XSync(Tool.get(), False);
        }
        // A key the record has, typed after them.
        Type();
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Mark + (C == Case::LastRecorded ? 4 : 2); }))
            << "the keys were not recorded";
        // The last character's press, in the same millisecond as those before it.
        if (C == Case::LastRecorded) {
            const XKeyEvent E = NextPress();
            ASSERT_EQ(E.keycode, Spare);
            Times.assign(Text.size(), std::uint32_t(E.time));
        }
        std::vector<KeySym> Read;
        std::vector<KeyMapWatch::Stray> Before;
        for (std::size_t I = 0; I < Text.size(); ++I) {
            const unsigned Gdk = C == Case::NextRead && I + 1 < Text.size() ? unsigned(Text[I + 1]) : 0u;
            Read.push_back(Watch->Pressed(Spare, Times[I], Gdk, 0, Before));
        }
        const XKeyEvent E = NextPress();
        EXPECT_EQ(Watch->Pressed(E.keycode, std::uint32_t(E.time), XK_a, E.state, Before), unsigned(XK_a));
        EXPECT_EQ(Read, Text);
        EXPECT_TRUE(Before.empty()) << Before.size() << " strays";
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        Afresh();
        Strayed = 0;
    }
}

// A window manager that gives no window the focus as it maps (the focus left on its own window)
// and started before the program: a key typed while the focus is still on the manager's window
// reached no program and is the program's; one typed while another program's window has had the
// focus since before the start is that program's.
TEST_F(KeyRecord, AKeyTypedIntoTheWindowManagersWindowFocusedBeforeTheStartIsAStray)
{
    const Window Root = DefaultRootWindow(Manager);
    PointerAway();
    const Window Own = MappedWindow(Manager, Root);
    const Atom Check = XInternAtom(Manager, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(Manager, Root, Check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Own), 1);
    XChangeProperty(Manager, Own, Check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Own), 1);
    XSync(Manager, False);
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    for (const bool OnManagers : {true, false}) {
        SCOPED_TRACE(OnManagers ? "the focus on the manager's window"
                                : "the focus on another program's window");
        Other O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        const Window Theirs = MappedWindow(O.get(), DefaultRootWindow(O.get()));
        XSelectInput(O.get(), Theirs, KeyPressMask);
        XSync(O.get(), False);
        XSetInputFocus(Manager, OnManagers ? Own : Theirs, RevertToPointerRoot, CurrentTime);
        XSync(Manager, False);
        // The record started anew, with the focus there: it runs once it records a key.
        Watch.reset();
        Watch = KeyMapWatch::Start(DisplayString(Program), [this] { ++Strayed; });
        ASSERT_TRUE(Watch);
        const xcb_setup_t* Setup = xcb_get_setup(XGetXCBConnection(Program));
        Watch->Ours(Setup->resource_id_base, Setup->resource_id_mask);
        ASSERT_TRUE(Eventually([&] {
            const std::uint64_t Before = Watch->Mark();
            Type();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return Watch->Mark() >= Before + 2;
        }));
        // The keys typed while the record started are left.
        Watch->Strays(Watch->Mark());
        PressesSent(O.get());
        EXPECT_EQ(TypedAndRecorded(),
                  (OnManagers ? std::vector<std::string>{"down", "up"} : std::vector<std::string>{}));
        EXPECT_EQ(PressesSent(O.get()) > 0, !OnManagers) << "the server sent the key elsewhere";
        Afresh();
    }
    XDeleteProperty(Manager, Root, Check);
    XDestroyWindow(Manager, Own);
    XSync(Manager, False);
}

// Another program moves a modifier key to another modifier through the core request that sets
// the modifier map (as xmodmap's "clear" and "add" do): the virtual modifiers the key types use
// stand for the new real modifier, and a key typed with it held (or locked) is named as the
// server types it.
TEST_F(KeyRecord, AKeyTypedAfterTheModifierMapChangedIsNamedAsTheServerTypedIt)
{
    struct Case {
        const char* Name;
        const char* Layout;
        KeySym Moved;      // the symbol of the modifier key moved
        unsigned From, To; // the real modifier it set, and the one it sets now
        KeyCode Held, Key; // the modifier key held (0: the new modifier locked), the key typed
    };
    const Case Cases[] = {
        {"AltGr moved from Mod5 to Mod3, AltGr+q", "pc+de+inet(evdev)", XK_ISO_Level3_Shift, Mod5MapIndex,
         Mod3MapIndex, 108, 24},
        {"AltGr moved from Mod5 to Mod4, AltGr+e", "pc+de+inet(evdev)", XK_ISO_Level3_Shift, Mod5MapIndex,
         Mod4MapIndex, 108, 26},
        {"Num Lock moved from Mod2 to Mod3, keypad 1 with it locked", "pc+us+inet(evdev)", XK_Num_Lock,
         Mod2MapIndex, Mod3MapIndex, 0, 87},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_TRUE(LoadLayout(C.Layout));
        XSync(Manager, False);
        // The modifier map with every key of the symbol moved from one modifier to the other.
        XModifierKeymap* Mods = XGetModifierMapping(Manager);
        ASSERT_TRUE(Mods);
        const int Per = Mods->max_keypermod;
        for (int K = 0; K < Per; ++K) {
            KeyCode& Code = Mods->modifiermap[C.From * Per + K];
            if (Code && XkbKeycodeToKeysym(Manager, Code, 0, 0) == C.Moved) {
                Mods = XInsertModifiermapEntry(Mods, Code, int(C.To));
                Mods->modifiermap[C.From * Mods->max_keypermod + K] = 0;
            }
        }
        ASSERT_EQ(XSetModifierMapping(Manager, Mods), MappingSuccess);
        XFreeModifiermap(Mods);
        XSync(Manager, False);
        const Window Ours = FocusedWindowOfOurs();
        const unsigned Real = 1u << C.To;
        if (!C.Held)
            XkbLockModifiers(Manager, XkbUseCoreKbd, Real, Real);
        else
            XTestFakeKeyEvent(Manager, C.Held, True, CurrentTime);
        XTestFakeKeyEvent(Manager, C.Key, True, CurrentTime);
        XTestFakeKeyEvent(Manager, C.Key, False, CurrentTime);
        if (C.Held)
            XTestFakeKeyEvent(Manager, C.Held, False, CurrentTime);
        XSync(Manager, False);
        XKeyEvent E;
        do
            E = NextPress();
        while (E.keycode != C.Key);
        // The server's own reading of the key, with the modifiers of its press.
        XkbDescPtr Map = XkbGetMap(Manager, XkbAllClientInfoMask, XkbUseCoreKbd);
        ASSERT_TRUE(Map);
        KeySym Server = NoSymbol;
        unsigned Consumed = 0;
        XkbTranslateKeyCode(Map, KeyCode(E.keycode), E.state, &Consumed, &Server);
        XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
        EXPECT_TRUE(E.state & Real) << "the key was typed without the modifier moved";
        std::vector<KeyMapWatch::Stray> Before;
        EXPECT_EQ(Watch->Pressed(E.keycode, std::uint32_t(E.time), unsigned(Server), E.state, Before),
                  unsigned(Server));
        if (!C.Held)
            XkbLockModifiers(Manager, XkbUseCoreKbd, Real, 0);
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        XSync(Manager, False);
    }
}

namespace {

// The id of the server's master pointer, through the input extension.
int MasterPointer(Display* X)
{
    int Count = 0, Pointer = 0;
    if (XIDeviceInfo* Devices = XIQueryDevice(X, XIAllMasterDevices, &Count)) {
        for (int I = 0; I < Count; ++I)
            if (Devices[I].use == XIMasterPointer)
                Pointer = Devices[I].deviceid;
        XIFreeDeviceInfo(Devices);
    }
    return Pointer;
}

// The input extension's id of the test input's own keyboard, behind the master (0: none).
int TestKeyboardId(Display* X)
{
    int Count = 0, Id = 0;
    if (XIDeviceInfo* Devices = XIQueryDevice(X, XIAllDevices, &Count)) {
        for (int I = 0; I < Count; ++I)
            if (Devices[I].use == XISlaveKeyboard &&
                std::string(Devices[I].name).find("XTEST") != std::string::npos)
                Id = Devices[I].deviceid;
        XIFreeDeviceInfo(Devices);
    }
    return Id;
}

// The id of a keyboard of the server other than the test input's, attached to the master keyboard
// (two keyboards plugged in; the virtual server has one of its own), or 0.
int OtherKeyboard(Display* X)
{
    int Count = 0, Found = 0;
    if (XIDeviceInfo* Devices = XIQueryDevice(X, XIAllDevices, &Count)) {
        for (int I = 0; I < Count && !Found; ++I)
            if (Devices[I].use == XISlaveKeyboard && Devices[I].attachment == MasterKeyboard(X) &&
                std::string(Devices[I].name).find("XTEST") == std::string::npos)
                Found = Devices[I].deviceid;
        XIFreeDeviceInfo(Devices);
    }
    return Found;
}

} // namespace

// Grabs that freeze the keyboard without taking it (another program's grab of the pointer with
// the keyboard frozen, through the core request or the input extension's grab of the master
// pointer with its keyboard frozen), and the input extension's frozen grab of the one keyboard
// behind the master that types the keys: the server holds the keys typed meanwhile. Let go, or
// let go on, a grab of the pointer leaves them to go where the focus sends them then (here the
// frame of the program's window that went: the program's; or another program's window focused
// meanwhile: its own). The grab of the keyboard has them sent to it once let go on, and the server
// drops them when it is let go without going on. No key is lost to the program, none doubled.
TEST_F(KeyRecord, KeysAGrabThatFreezesTheKeyboardHeldGoWhereTheServerSendsThem)
{
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    // Asked once: grabbed alone, the keyboard floats apart from the master.
    static int Typing = 0;
    Typing = TestKeyboardId(Manager);
    ASSERT_NE(Typing, 0) << "the server has no test keyboard";
    struct Api {
        const char* Name;
        bool TakesKeys; // the grab is sent the keys once let go on
        std::function<bool(Display* X, Window W)> Grab;
        std::function<void(Display*X)> GoOn, LetGo;
    };
    const Api Apis[] = {
        {"the core grab of the pointer", false,
         [](Display* X, Window W) {
             return XGrabPointer(X, W, False, ButtonPressMask, GrabModeAsync, GrabModeSync, None, None,
                                 CurrentTime) == GrabSuccess;
         },
         [](Display* X) { XAllowEvents(X, AsyncKeyboard, CurrentTime); },
         [](Display* X) { XUngrabPointer(X, CurrentTime); }},
        {"the input extension's grab of the master pointer", false,
         [](Display* X, Window W) {
             unsigned char Bits[XIMaskLen(XI_LASTEVENT)] = {};
             XISetMask(Bits, XI_ButtonPress);
             XIEventMask Mask{XIAllMasterDevices, int(sizeof Bits), Bits};
             return XIGrabDevice(X, MasterPointer(X), W, CurrentTime, None, XIGrabModeAsync, XIGrabModeSync,
                                 False, &Mask) == Success;
         },
         [](Display* X) { XIAllowEvents(X, MasterPointer(X), XIAsyncPairedDevice, CurrentTime); },
         [](Display* X) { XIUngrabDevice(X, MasterPointer(X), CurrentTime); }},
        {"the input extension's grab of the keyboard behind the master", true,
         [](Display* X, Window W) {
             XIEventMask Mask = KeyEventsMask();
             Mask.deviceid = XIAllDevices;
             return XIGrabDevice(X, Typing, W, CurrentTime, None, XIGrabModeSync, XIGrabModeAsync, False,
                                 &Mask) == Success;
         },
         [](Display* X) { XIAllowEvents(X, Typing, XIAsyncDevice, CurrentTime); },
         [](Display* X) { XIUngrabDevice(X, Typing, CurrentTime); }},
    };
    enum class Then { LetGo, GoOn, FocusTheirsAndGoOn };
    const struct {
        const char* Name;
        Then How;
    } Ways[] = {{"let go at once", Then::LetGo},
                {"let go on, then let go", Then::GoOn},
                {"another program's window focused, then let go on and let go", Then::FocusTheirsAndGoOn}};
    for (const Api& A : Apis) {
        for (const auto& W : Ways) {
            SCOPED_TRACE(std::string(A.Name) + ", " + W.Name);
            Other O(uitest::OpenDisplay(), XCloseDisplay);
            ASSERT_TRUE(O);
            const Window Popup = MappedWindow(O.get(), DefaultRootWindow(O.get()));
            XSelectInput(O.get(), Popup, KeyPressMask | KeyReleaseMask);
            XIEventMask Keys = KeyEventsMask();
            Keys.deviceid = XIAllDevices;
            XISelectEvents(O.get(), Popup, &Keys, 1);
            XSync(O.get(), False);
            const Window Frame = FocusLeftOnAFrame();
            ASSERT_TRUE(Eventually([&] {
                const bool Took = A.Grab(O.get(), Popup);
                XSync(O.get(), False);
                return Took;
            }));
            // The server records the keys of the keyboard grabbed alone only once it sends them on.
            const std::uint64_t Before = Watch->Mark();
            Type();
            if (!A.TakesKeys)
                ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Before + 2; }))
                    << "the key was not recorded";
            if (W.How == Then::FocusTheirsAndGoOn) {
                XSetInputFocus(O.get(), Popup, RevertToParent, CurrentTime);
                XSync(O.get(), False);
            }
            if (W.How != Then::LetGo) {
                A.GoOn(O.get());
                XSync(O.get(), False);
            }
            A.LetGo(O.get());
            // Sent to the other program: by the grab once let go on, or to its window focused.
            // The keyboard grabbed alone and let go without going on: the server drops the key.
            const bool Theirs = A.TakesKeys ? W.How != Then::LetGo : W.How == Then::FocusTheirsAndGoOn;
            EXPECT_EQ(PressesSent(O.get()) > 0, Theirs) << "the server sent the key elsewhere";
            std::vector<std::string> Strays =
                Theirs || A.TakesKeys ? std::vector<std::string>{} : std::vector<std::string>{"down", "up"};
            // The next key, typed with the grab gone, goes where the focus is. Strays wait for the
            // program's window given the focus next.
            if (W.How != Then::FocusTheirsAndGoOn)
                Strays.insert(Strays.end(), {"down", "up"});
            EXPECT_EQ(TypedTillOursFocused(), Strays);
            EndCase(Frame);
        }
    }
}

// With the focus following the pointer after the program's window went, a key goes to the window
// under the pointer as the key was typed, whatever happens to the windows on the screen just
// after it, before the record has come to it (the server held by another program meanwhile): a
// window destroyed, moved, resized or raised there changes nothing. Each key reaches one place
// only: a window of the program's (given by the server) or of another program's, or, when it
// reached none, the program as a stray.
TEST_F(KeyRecord, AWindowChangedUnderThePointerAfterAKeyChangesNotWhereItWent)
{
    const Window Root = DefaultRootWindow(Manager);
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    enum class At { Nowhere, Under, Away };
    struct Way {
        const char* Name;
        At Theirs, Ours;
        bool TheirsFirst; // made (and so stacked) below the program's window
        std::function<void(Display* X, Window Theirs, Window Ours)> Change;
        bool ToTheirs, ToOurs; // where the server sent the key
    };
    const Way Ways[] = {
        {"another program's window under the pointer destroyed", At::Under, At::Nowhere, true,
         [](Display* X, Window T, Window) { XDestroyWindow(X, T); }, true, false},
        {"another program's window under the pointer moved away", At::Under, At::Nowhere, true,
         [](Display* X, Window T, Window) { XMoveWindow(X, T, 0, 0); }, true, false},
        {"another program's window moved under the pointer", At::Away, At::Nowhere, true,
         [](Display* X, Window T, Window) { XMoveWindow(X, T, 500, 400); }, false, false},
        {"another program's window under the pointer made smaller", At::Under, At::Nowhere, true,
         [](Display* X, Window T, Window) { XResizeWindow(X, T, 50, 50); }, true, false},
        {"the program's window under the pointer moved away", At::Nowhere, At::Under, true,
         [](Display* X, Window, Window O) { XMoveWindow(X, O, 0, 0); }, false, true},
        {"the program's window under the pointer destroyed", At::Nowhere, At::Under, true,
         [](Display* X, Window, Window O) { XDestroyWindow(X, O); }, false, true},
        {"the program's window moved under the pointer", At::Nowhere, At::Away, true,
         [](Display* X, Window, Window O) { XMoveWindow(X, O, 500, 400); }, false, false},
        {"the program's window raised over another program's under the pointer", At::Under, At::Under, false,
         [](Display* X, Window, Window O) { XRaiseWindow(X, O); }, true, false},
        {"another program's window raised over the program's under the pointer", At::Under, At::Under, true,
         [](Display* X, Window T, Window) { XRaiseWindow(X, T); }, false, true},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        Other O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        XWarpPointer(Manager, None, Root, 0, 0, 0, 0, 600, 500);
        XSync(Manager, False);
        Window Theirs = None, Ours = None;
        const auto Made = [&](Display* X, At Where) {
            const int Place = Where == At::Under ? 500 : 0;
            const Window M =
                XCreateSimpleWindow(X, DefaultRootWindow(X), Place, Place * 4 / 5, 200, 200, 0, 0, 0);
            XSelectInput(X, M, KeyPressMask | KeyReleaseMask);
            XMapWindow(X, M);
            XSync(X, False);
            return M;
        };
        for (const bool First : {true, false}) {
            if (First == W.TheirsFirst && W.Theirs != At::Nowhere)
                Theirs = Made(O.get(), W.Theirs);
            if (First != W.TheirsFirst && W.Ours != At::Nowhere)
                Ours = Made(Program, W.Ours);
        }
        // The program's window that had the focus goes: the focus follows the pointer.
        const Window Focused = FocusedWindowOfOurs();
        XSetInputFocus(Program, Focused, RevertToPointerRoot, CurrentTime);
        XSync(Program, False);
        XDestroyWindow(Program, Focused);
        XSync(Program, False);
        const std::uint64_t Before = Watch->Mark();
        XGrabServer(O.get());
        XTestFakeKeyEvent(O.get(), Keycode, True, CurrentTime);
        XTestFakeKeyEvent(O.get(), Keycode, False, CurrentTime);
        XSync(O.get(), False);
        W.Change(O.get(), Theirs, Ours);
        XSync(O.get(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        XUngrabServer(O.get());
        XSync(O.get(), False);
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Before + 2; })) << "the key was not recorded";
        // The program takes the press the server sent it, as GDK gives it.
        XSync(Program, False);
        int ToOurs = 0;
        std::vector<KeyMapWatch::Stray> Strays;
        while (XPending(Program)) {
            XEvent E;
            XNextEvent(Program, &E);
            if (E.type == KeyPress && E.xkey.keycode == Keycode) {
                ++ToOurs;
                Watch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, E.xkey.state, Strays);
            }
        }
        for (const KeyMapWatch::Stray& S : Watch->Strays(Watch->Mark()))
            Strays.push_back(S);
        // A key that reached no window waits for the program's window given the focus next.
        for (const KeyMapWatch::Stray& S : StraysOnceOursFocused())
            Strays.push_back(S);
        const int Strayed = int(std::count_if(Strays.begin(), Strays.end(), [&](const KeyMapWatch::Stray& S) {
            return S.Press && S.Keycode == Keycode;
        }));
        const int ToTheirs = PressesSent(O.get());
        EXPECT_EQ(ToTheirs, W.ToTheirs ? 1 : 0) << "the server sent the key elsewhere";
        EXPECT_EQ(ToOurs, W.ToOurs ? 1 : 0) << "the server sent the key elsewhere";
        EXPECT_EQ(ToTheirs + ToOurs + Strayed, 1)
            << "the key reached " << ToTheirs << " + " << ToOurs << " + " << Strayed << " places";
        // Gone already when the change destroyed it.
        const auto Was = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (Ours)
            XDestroyWindow(Program, Ours);
        XSync(Program, False);
        XSetErrorHandler(Was);
        XSync(Program, False);
        while (XPending(Program)) {
            XEvent E;
            XNextEvent(Program, &E);
        }
        Afresh();
        this->Strayed = 0;
    }
}

namespace {

// The symbol GDK reads key code Keycode as with the modifiers State (the first group), once it has
// heard of every change of the key map made so far: what a GTK entry takes for the key.
unsigned GdkReads(unsigned Keycode, unsigned State)
{
    static const bool Started = gtk_init_check(nullptr, nullptr);
    GdkDisplay* D = Started ? gdk_display_get_default() : nullptr;
    if (!D)
        return NoSymbol;
    gdk_display_sync(D);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    guint Keyval = 0;
    if (!gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(D), Keycode, GdkModifierType(State),
                                             0, &Keyval, nullptr, nullptr, nullptr))
        return NoSymbol;
    return Keyval;
}

// The last key code without symbols.
unsigned SpareKeycode(Display* X)
{
    unsigned Spare = 255;
    while (Spare > 8 && XkbKeycodeToKeysym(X, KeyCode(Spare), 0, 0) != NoSymbol)
        --Spare;
    return Spare;
}

// Unshifted, with Shift, with Caps Lock on, with both.
constexpr unsigned AloneStates[] = {0, ShiftMask, LockMask, ShiftMask | LockMask};

} // namespace

// A key given one symbol alone through the core request (as a user's key map file gives it, or a
// typing tool the character it sends), pressed with Shift held, with Caps Lock on, with both or
// with neither: the key is read as GDK reads it from the key map the server makes (a plain GTK
// entry takes that): a letter of the server's case pairs (Latin 1 to 4, Cyrillic, Greek) has the
// alphabetic type, and a small one types its capital with Shift or Caps Lock; any other symbol
// (a Unicode one, as typing tools give most characters) has one level, which Caps Lock reads as
// its capital where GDK knows one. A capital given alone is typed as the capital at every level,
// as the typing tool sends it, where the server reads its small letter unshifted.
TEST_F(KeyRecord, ASmallLetterGivenAloneToAKeyIsTypedCapitalWithShiftOrCapsLock)
{
    const unsigned Spare = SpareKeycode(Manager);
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    const KeyCode Shift = XKeysymToKeycode(Manager, XK_Shift_L),
                  Caps = XKeysymToKeycode(Manager, XK_Caps_Lock);
    const auto Tap = [&](KeyCode K) {
        XTestFakeKeyEvent(Manager, K, True, CurrentTime);
        XTestFakeKeyEvent(Manager, K, False, CurrentTime);
    };
    struct Case {
        const char* Name;
        KeySym Given;
        KeySym Gdk[4]; // as GDK reads it in each of AloneStates
        bool AsSent;   // a capital: typed as given at every level
    };
    const Case Cases[] = {
        {"ñ", XK_ntilde, {XK_ntilde, XK_Ntilde, XK_Ntilde, XK_ntilde}, false},
        {"b", XK_b, {XK_b, XK_B, XK_B, XK_b}, false},
        {"ą (Latin 2)", XK_aogonek, {XK_aogonek, XK_Aogonek, XK_Aogonek, XK_aogonek}, false},
        {"ж (Cyrillic)",
         XK_Cyrillic_zhe,
         {XK_Cyrillic_zhe, XK_Cyrillic_ZHE, XK_Cyrillic_ZHE, XK_Cyrillic_zhe},
         false},
        {"α (Greek)",
         XK_Greek_alpha,
         {XK_Greek_alpha, XK_Greek_ALPHA, XK_Greek_ALPHA, XK_Greek_alpha},
         false},
        {"À", XK_Agrave, {XK_agrave, XK_Agrave, XK_Agrave, XK_agrave}, true},
        {"Ñ", XK_Ntilde, {XK_ntilde, XK_Ntilde, XK_Ntilde, XK_ntilde}, true},
        {"Ж (Cyrillic)",
         XK_Cyrillic_ZHE,
         {XK_Cyrillic_zhe, XK_Cyrillic_ZHE, XK_Cyrillic_ZHE, XK_Cyrillic_zhe},
         true},
        // No case.
        {"7", XK_7, {XK_7, XK_7, XK_7, XK_7}, false},
        {"an emoji", 0x101f600, {0x101f600, 0x101f600, 0x101f600, 0x101f600}, false},
        {"カ", 0x10030ab, {0x10030ab, 0x10030ab, XK_kana_KA, XK_kana_KA}, false},
        // Cases the server does not pair: one level.
        {"ß", XK_ssharp, {XK_ssharp, XK_ssharp, XK_ssharp, XK_ssharp}, false},
        {"ÿ", XK_ydiaeresis, {XK_ydiaeresis, XK_ydiaeresis, XK_ydiaeresis, XK_ydiaeresis}, false},
        {"œ (Latin 9)", XK_oe, {XK_oe, XK_oe, XK_oe, XK_oe}, false},
        {"ς",
         XK_Greek_finalsmallsigma,
         {XK_Greek_finalsmallsigma, XK_Greek_finalsmallsigma, XK_Greek_finalsmallsigma,
          XK_Greek_finalsmallsigma},
         false},
        // As typing tools give characters beyond Latin 1: Unicode symbols, one level.
        {"U+0436 ж", 0x1000436, {0x1000436, 0x1000436, XK_Cyrillic_ZHE, XK_Cyrillic_ZHE}, false},
        {"U+0416 Ж", 0x1000416, {0x1000416, 0x1000416, XK_Cyrillic_ZHE, XK_Cyrillic_ZHE}, false},
        {"µ", XK_mu, {XK_mu, XK_mu, XK_mu, XK_mu}, false},
        {"ŵ", XK_wcircumflex, {XK_wcircumflex, XK_wcircumflex, XK_Wcircumflex, XK_Wcircumflex}, false},
        {"U+0131 ı", 0x1000131, {0x1000131, 0x1000131, XK_I, XK_I}, false},
        {"U+0153 œ", 0x1000153, {0x1000153, 0x1000153, XK_OE, XK_OE}, false},
    };
    const Window Ours = FocusedWindowOfOurs();
    for (const Case& C : Cases) {
        for (std::size_t S = 0; S < std::size(AloneStates); ++S) {
            const unsigned State = AloneStates[S];
            SCOPED_TRACE(std::string(C.Name) + " with the state " + std::to_string(State));
            KeySym Given = C.Given;
            XChangeKeyboardMapping(Manager, int(Spare), 1, &Given, 1);
            XSync(Manager, False);
            ASSERT_EQ(GdkReads(Spare, State), unsigned(C.Gdk[S])) << "GDK's reading";
            if (State & ShiftMask)
                XTestFakeKeyEvent(Manager, Shift, True, CurrentTime);
            if (State & LockMask)
                Tap(Caps);
            Tap(KeyCode(Spare));
            if (State & ShiftMask)
                XTestFakeKeyEvent(Manager, Shift, False, CurrentTime);
            if (State & LockMask)
                Tap(Caps);
            // The key code given back as the typing tool does once the character is sent: GDK's
            // reading is then late, and the record names the key.
            KeySym Unbound = NoSymbol;
            XChangeKeyboardMapping(Manager, int(Spare), 1, &Unbound, 1);
            XSync(Manager, False);
            XKeyEvent E;
            do
                E = NextPress();
            while (E.keycode != Spare);
            ASSERT_EQ(E.state & (ShiftMask | LockMask), State);
            std::vector<KeyMapWatch::Stray> Before;
            EXPECT_EQ(Watch->Pressed(Spare, std::uint32_t(E.time), 0, E.state, Before),
                      unsigned(C.AsSent ? C.Given : C.Gdk[S]));
        }
    }
    KeySym None_ = NoSymbol;
    XChangeKeyboardMapping(Manager, int(Spare), 1, &None_, 1);
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
    XSync(Manager, False);
}

// Every symbol with a small and a capital letter, of the older symbol sets and of Unicode ranges
// with case, given alone to a spare key code and pressed: the record reads it in each state as
// GDK reads the key map the server made of it, but for a capital given alone, which the server
// pairs with its small letter (the key has two levels), typed as the capital at every level.
TEST_F(KeyRecord, EverySymbolGivenAloneIsReadAsTheServerMakesItsKey)
{
    const unsigned Spare = SpareKeycode(Manager);
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    std::vector<KeySym> Symbols;
    for (KeySym S = 0x20; S < 0x1500; ++S)
        if (XKeysymToString(S))
            Symbols.push_back(S);
    for (const auto& [First, Last] : {std::pair{0x100, 0x24f},
                                      {0x370, 0x3ff},
                                      {0x400, 0x52f},
                                      {0x531, 0x586},
                                      {0x1e00, 0x1eff},
                                      {0xff21, 0xff5a}})
        for (KeySym C = KeySym(First); C <= KeySym(Last); ++C)
            Symbols.push_back(0x1000000 + C);
    const auto Tap = [&](KeyCode K) {
        XTestFakeKeyEvent(Manager, K, True, CurrentTime);
        XTestFakeKeyEvent(Manager, K, False, CurrentTime);
    };
    const Window Ours = FocusedWindowOfOurs();
    int Wrong = 0;
    for (const KeySym Given : Symbols) {
        KeySym G = Given;
        XChangeKeyboardMapping(Manager, int(Spare), 1, &G, 1);
        XSync(Manager, False);
        const std::unique_ptr<XkbDescRec, void (*)(XkbDescPtr)> Server(
            XkbGetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd),
            [](XkbDescPtr M) { XkbFreeKeyboard(M, XkbAllComponentsMask, True); });
        ASSERT_TRUE(Server);
        // The server paired the capital given with its small letter.
        const bool AsSent = XkbKeyGroupWidth(Server.get(), Spare, 0) == 2 &&
                            XkbKeySymEntry(Server.get(), Spare, 1, 0) == Given;
        unsigned Expected[std::size(AloneStates)];
        for (std::size_t S = 0; S < std::size(AloneStates); ++S)
            Expected[S] = AsSent ? unsigned(Given) : GdkReads(Spare, AloneStates[S]);
        for (std::size_t S = 0; S < std::size(AloneStates); ++S)
            Tap(KeyCode(Spare));
        // Given back as the typing tool does: the record, not GDK's late reading, names the keys.
        KeySym Unbound = NoSymbol;
        XChangeKeyboardMapping(Manager, int(Spare), 1, &Unbound, 1);
        XSync(Manager, False);
        for (std::size_t S = 0; S < std::size(AloneStates); ++S) {
            XKeyEvent E;
            do
                E = NextPress();
            while (E.keycode != Spare);
            std::vector<KeyMapWatch::Stray> Before;
            const unsigned Read = Watch->Pressed(Spare, std::uint32_t(E.time), 0, AloneStates[S], Before);
            if (Read != Expected[S] && ++Wrong <= 20)
                ADD_FAILURE() << XKeysymToString(Given) << " (0x" << std::hex << Given << ") with the state "
                              << AloneStates[S] << ": read 0x" << Read << ", GDK reads 0x" << Expected[S];
        }
    }
    EXPECT_EQ(Wrong, 0) << "of " << Symbols.size() << " symbols";
    KeySym None_ = NoSymbol;
    XChangeKeyboardMapping(Manager, int(Spare), 1, &None_, 1);
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
    XSync(Manager, False);
}

// Another program changes the layout of one keyboard alone (as a layout is set for a second
// keyboard plugged in), loaded by name or a key's symbol changed through the map request, or the
// layout of another master keyboard: the keys typed on the keyboard the user types on are named by
// its own layout, which nothing changed.
TEST_F(KeyRecord, AKeyIsNotNamedByTheLayoutOfAnotherKeyboard)
{
    ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
    const int Other = OtherKeyboard(Manager);
    ASSERT_NE(Other, 0) << "the server has one keyboard only";
    // Loads the German layout on keyboard Device by its names.
    const auto German = [&](int Device) {
        XkbComponentNamesRec Names{};
        Names.keycodes = const_cast<char*>("evdev+aliases(qwerty)");
        Names.types = const_cast<char*>("complete");
        Names.compat = const_cast<char*>("complete");
        Names.symbols = const_cast<char*>("pc+de+inet(evdev)");
        XkbDescPtr Loaded = XkbGetKeyboardByName(Manager, unsigned(Device), &Names, XkbGBN_AllComponentsMask,
                                                 XkbGBN_AllComponentsMask, True);
        ASSERT_TRUE(Loaded);
        XkbFreeKeyboard(Loaded, XkbAllComponentsMask, True);
    };
    // Gives the key typed the symbol of q on keyboard Device, through the map request.
    const auto KeyGivenQ = [&](int Device) {
        XkbDescPtr Map = XkbGetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask, unsigned(Device));
        ASSERT_TRUE(Map);
        ASSERT_GT(XkbKeyNumSyms(Map, Keycode), 1);
        XkbKeySymsPtr(Map, Keycode)[0] = XK_q;
        XkbKeySymsPtr(Map, Keycode)[1] = XK_Q;
        XkbMapChangesRec Changes{};
        Changes.changed = XkbKeySymsMask;
        Changes.first_key_sym = Keycode;
        Changes.num_key_syms = 1;
        ASSERT_TRUE(XkbChangeMap(Manager, Map, &Changes));
        XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
    };
    // A master keyboard of its own (with its pointer and test input), made for a case and removed.
    const auto SecondMaster = [&] {
        XIAddMasterInfo Add{};
        Add.type = XIAddMaster;
        Add.name = const_cast<char*>("key record second");
        Add.send_core = True;
        Add.enable = True;
        XIChangeHierarchy(Manager, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&Add), 1);
        XSync(Manager, False);
        int Count = 0, Found = 0;
        if (XIDeviceInfo* Devices = XIQueryDevice(Manager, XIAllMasterDevices, &Count)) {
            for (int I = 0; I < Count; ++I)
                if (Devices[I].use == XIMasterKeyboard &&
                    std::string(Devices[I].name) == "key record second keyboard")
                    Found = Devices[I].deviceid;
            XIFreeDeviceInfo(Devices);
        }
        return Found;
    };
    struct Case {
        const char* Name;
        std::function<void()> Change;
    };
    int Second = 0;
    const Case Cases[] = {
        {"the German layout loaded on the other keyboard", [&] { German(Other); }},
        {"the key given q on the other keyboard", [&] { KeyGivenQ(Other); }},
        {"the German layout loaded on another master keyboard",
         [&] {
             Second = SecondMaster();
             ASSERT_NE(Second, 0);
             German(Second);
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
        C.Change();
        XSync(Manager, False);
        const Window Ours = FocusedWindowOfOurs();
        for (const KeyCode Key : {KeyCode(29), Keycode}) { // y on the US keyboard (z on the German), a
            XTestFakeKeyEvent(Manager, Key, True, CurrentTime);
            XTestFakeKeyEvent(Manager, Key, False, CurrentTime);
            XSync(Manager, False);
            const XKeyEvent E = NextPress();
            // The server's own reading of the key typed.
            XkbDescPtr Map = XkbGetMap(Manager, XkbAllClientInfoMask, XkbUseCoreKbd);
            ASSERT_TRUE(Map);
            KeySym Server = NoSymbol;
            unsigned Consumed = 0;
            XkbTranslateKeyCode(Map, KeyCode(E.keycode), E.state, &Consumed, &Server);
            XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
            EXPECT_EQ(Server, Key == Keycode ? KeySym(XK_a) : KeySym(XK_y));
            std::vector<KeyMapWatch::Stray> Before;
            EXPECT_EQ(Watch->Pressed(E.keycode, std::uint32_t(E.time), unsigned(Server), E.state, Before),
                      unsigned(Server));
        }
        if (Second) {
            XIRemoveMasterInfo Remove{};
            Remove.type = XIRemoveMaster;
            Remove.deviceid = Second;
            Remove.return_mode = XIFloating;
            XIChangeHierarchy(Manager, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&Remove), 1);
            Second = 0;
        }
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        XSync(Manager, False);
    }
    // The other keyboard's layout as the others'.
    XkbComponentNamesRec Names{};
    Names.keycodes = const_cast<char*>("evdev+aliases(qwerty)");
    Names.types = const_cast<char*>("complete");
    Names.compat = const_cast<char*>("complete");
    Names.symbols = const_cast<char*>("pc+us+inet(evdev)");
    if (XkbDescPtr Loaded = XkbGetKeyboardByName(Manager, unsigned(Other), &Names, XkbGBN_AllComponentsMask,
                                                 XkbGBN_AllComponentsMask, True))
        XkbFreeKeyboard(Loaded, XkbAllComponentsMask, True);
    XSync(Manager, False);
}

// Another program holds a keyboard of its own grabbed (a second keyboard plugged in, as a barcode
// scanner or a keypad of shortcuts is kept from the desktop): the whole keyboard, or a key of it on
// the root window, through either input extension, the keyboard frozen or not; also the test
// input's keyboard of another master. A key typed on the keyboard the user types on, after the
// program's framed window went with the focus, reached no window and no grab: it is the program's
// stray. A key's grab of the master keyboard, or of the keyboard the user types on, takes its key
// (and no other).
TEST_F(KeyRecord, AGrabOfAnotherKeyboardTakesNoKeyTypedOnTheUsersOwn)
{
    const int Other = OtherKeyboard(Manager), Typing = TestKeyboardId(Manager),
              Master = MasterKeyboard(Manager);
    ASSERT_NE(Other, 0) << "the server has one keyboard only";
    ASSERT_NE(Typing, 0) << "the server has no test input";
    // Grabs in the connection X, for the window W, the keyboard Device (nullptr: could not); the
    // returned function lets it go.
    using Take = std::function<std::function<void()>(Display * X, int Device, Window W)>;
    // The whole keyboard, through the older extension.
    const auto Whole = [](int Mode) -> Take {
        return [Mode](Display* X, int Id, Window W) -> std::function<void()> {
            XDevice* Device = XOpenDevice(X, XID(Id));
            if (!Device)
                return nullptr;
            XEventClass Keys[2];
            int Type = 0;
            DeviceKeyPress(Device, Type, Keys[0]);
            DeviceKeyRelease(Device, Type, Keys[1]);
            if (XGrabDevice(X, Device, W, False, 2, Keys, Mode, GrabModeAsync, CurrentTime) != GrabSuccess) {
                XCloseDevice(X, Device);
                return nullptr;
            }
            return [X, Device] {
                XUngrabDevice(X, Device, CurrentTime);
                XCloseDevice(X, Device);
            };
        };
    };
    // The whole keyboard, through the newer extension.
    const auto WholeXI = [](int Mode) -> Take {
        return [Mode](Display* X, int Id, Window W) -> std::function<void()> {
            XIEventMask Mask = KeyEventsMask();
            Mask.deviceid = Id;
            if (XIGrabDevice(X, Id, W, CurrentTime, None, Mode, XIGrabModeAsync, False, &Mask) != Success)
                return nullptr;
            return [X, Id] { XIUngrabDevice(X, Id, CurrentTime); };
        };
    };
    // The key typed on the root window, through the older extension.
    const auto Key = [this](int Mode) -> Take {
        return [Mode, this](Display* X, int Id, Window) -> std::function<void()> {
            XDevice* Device = XOpenDevice(X, XID(Id));
            if (!Device)
                return nullptr;
            XEventClass Keys[2];
            int Type = 0;
            DeviceKeyPress(Device, Type, Keys[0]);
            DeviceKeyRelease(Device, Type, Keys[1]);
            const Window Root = DefaultRootWindow(X);
            const KeyCode Code = Keycode;
            XGrabDeviceKey(X, Device, Code, AnyModifier, nullptr, Root, False, 2, Keys, Mode, GrabModeAsync);
            return [X, Device, Code, Root] {
                XUngrabDeviceKey(X, Device, Code, AnyModifier, nullptr, Root);
                XCloseDevice(X, Device);
            };
        };
    };
    // The key typed on the root window, through the newer extension.
    const auto KeyXI = [this](int Mode) -> Take {
        return [Mode, this](Display* X, int Id, Window) -> std::function<void()> {
            XIEventMask Mask = KeyEventsMask();
            Mask.deviceid = Id;
            XIGrabModifiers Any{int(XIAnyModifier), 0};
            const Window Root = DefaultRootWindow(X);
            const int Code = Keycode;
            if (XIGrabKeycode(X, Id, Code, Root, Mode, XIGrabModeAsync, False, &Mask, 1, &Any) != 0)
                return nullptr;
            return [X, Code, Root, Id] {
                XIGrabModifiers Any{int(XIAnyModifier), 0};
                XIUngrabKeycode(X, Id, Code, Root, 1, &Any);
            };
        };
    };
    // A master keyboard of its own, with its test input (removed at the end).
    int Second = 0, SecondTyping = 0;
    const auto SecondMasterTyping = [&] {
        if (!SecondTyping) {
            XIAddMasterInfo Add{};
            Add.type = XIAddMaster;
            Add.name = const_cast<char*>("key record grabbed");
            Add.send_core = True;
            Add.enable = True;
            XIChangeHierarchy(Manager, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&Add), 1);
            XSync(Manager, False);
            int Count = 0;
            if (XIDeviceInfo* Devices = XIQueryDevice(Manager, XIAllDevices, &Count)) {
                for (int I = 0; I < Count; ++I) {
                    const std::string Name = Devices[I].name;
                    if (Devices[I].use == XIMasterKeyboard && Name == "key record grabbed keyboard")
                        Second = Devices[I].deviceid;
                    if (Devices[I].use == XISlaveKeyboard && Name == "key record grabbed XTEST keyboard")
                        SecondTyping = Devices[I].deviceid;
                }
                XIFreeDeviceInfo(Devices);
            }
        }
        return SecondTyping;
    };
    struct Way {
        const char* Name;
        std::function<int()> Device; // the keyboard grabbed
        Take Grab;
        bool Taken; // the grab takes the key typed
    };
    const auto Id = [](const int& Device) { return [&Device] { return Device; }; };
    const Way Ways[] = {
        {"the whole other keyboard", Id(Other), Whole(GrabModeAsync), false},
        {"the whole other keyboard, frozen", Id(Other), Whole(GrabModeSync), false},
        {"the whole other keyboard, through the newer extension", Id(Other), WholeXI(XIGrabModeAsync), false},
        {"the whole other keyboard, frozen, through the newer extension", Id(Other), WholeXI(XIGrabModeSync),
         false},
        {"the key of the other keyboard on the root window", Id(Other), Key(GrabModeAsync), false},
        {"the key of the other keyboard on the root window, freezing it", Id(Other), Key(GrabModeSync),
         false},
        {"the key of the other keyboard on the root window, through the newer extension", Id(Other),
         KeyXI(XIGrabModeAsync), false},
        {"the key of the other keyboard on the root window, freezing it, through the newer extension",
         Id(Other), KeyXI(XIGrabModeSync), false},
        {"the key of another master's test input, through the newer extension", SecondMasterTyping,
         KeyXI(XIGrabModeAsync), false},
        {"the whole test input of another master, through the newer extension", SecondMasterTyping,
         WholeXI(XIGrabModeAsync), false},
        {"the key of the master keyboard, through the newer extension", Id(Master), KeyXI(XIGrabModeAsync),
         true},
        {"the key of the keyboard typed on", Id(Typing), Key(GrabModeAsync), true},
        {"the key of the keyboard typed on, through the newer extension", Id(Typing), KeyXI(XIGrabModeAsync),
         true},
    };
    const KeyCode B = XKeysymToKeycode(Manager, XK_b);
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        using Connection = std::unique_ptr<Display, int (*)(Display*)>;
        Connection O(uitest::OpenDisplay(), XCloseDisplay);
        ASSERT_TRUE(O);
        const int Device = W.Device();
        ASSERT_NE(Device, 0);
        const Window Own = MappedWindow(O.get(), DefaultRootWindow(O.get()));
        XSync(O.get(), False);
        std::function<void()> Release;
        ASSERT_TRUE(Eventually([&] {
            Release = W.Grab(O.get(), Device, Own);
            XSync(O.get(), False);
            return bool(Release);
        }));
        PointerAway();
        const Window Frame = FocusLeftOnAFrame();
        // The key "a", then "b", which no grab takes: the strays once the program's next window
        // has the focus (they wait for it), handed on before the key typed into it.
        Type();
        XTestFakeKeyEvent(Manager, B, True, CurrentTime);
        XTestFakeKeyEvent(Manager, B, False, CurrentTime);
        XSync(Manager, False);
        std::vector<KeyMapWatch::Stray> Strays;
        // The grabbing program selected nothing else: any event it was sent is the key's.
        XSync(O.get(), False);
        EXPECT_EQ(XPending(O.get()) > 0, W.Taken) << "where the grab took the key";
        Release();
        XSync(O.get(), False);
        for (const KeyMapWatch::Stray& S : StraysOnceOursFocused())
            Strays.push_back(S);
        std::vector<std::string> Keys;
        for (const KeyMapWatch::Stray& S : Strays)
            Keys.push_back(std::string(S.Keycode == B         ? "b "
                                       : S.Keycode == Keycode ? "a "
                                                              : "? ") +
                           (S.Press ? "down" : "up"));
        const std::vector<std::string> Expected =
            W.Taken ? std::vector<std::string>{"b down", "b up"}
                    : std::vector<std::string>{"a down", "a up", "b down", "b up"};
        EXPECT_EQ(Keys, Expected);
        EndCase(Frame);
        Strayed = 0;
    }
    if (Second) {
        XIRemoveMasterInfo Remove{};
        Remove.type = XIRemoveMaster;
        Remove.deviceid = Second;
        Remove.return_mode = XIFloating;
        XIChangeHierarchy(Manager, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&Remove), 1);
        XSync(Manager, False);
    }
}

// A user's key map file applied through the core change of the map (as "xmodmap -pke" prints the
// map and xmodmap writes it back at each login): every key code given the core symbols it has
// already, the third level's and the fourth's among them. The server keeps each key as it was, and
// the keys typed then (with AltGr, Shift, Caps Lock, in the first group or the second) are named as
// the server types them.
TEST_F(KeyRecord, KeysTypedAfterTheKeyMapWasWrittenBackAsItWasAreNamedAsTheServerTypesThem)
{
    const char* const Layouts[] = {"pc+de+inet(evdev)", "pc+fr+inet(evdev)", "pc+us+ru:2+inet(evdev)"};
    // The digits' row, the letters' rows and the key beside the left Shift.
    std::vector<KeyCode> Keys;
    for (KeyCode K = 10; K <= 61; ++K)
        if (K != 22 && K != 23 && K != 36 && K != 37 && K != 50)
            Keys.push_back(K);
    Keys.push_back(94);
    const unsigned Mods[] = {0, ShiftMask, LockMask, Mod5Mask, Mod5Mask | ShiftMask};
    for (const char* Layout : Layouts) {
        SCOPED_TRACE(Layout);
        ASSERT_TRUE(LoadLayout(Layout));
        int Min = 0, Max = 0, Per = 0;
        XDisplayKeycodes(Manager, &Min, &Max);
        KeySym* Map = XGetKeyboardMapping(Manager, KeyCode(Min), Max - Min + 1, &Per);
        ASSERT_TRUE(Map);
        XChangeKeyboardMapping(Manager, Min, Per, Map, Max - Min + 1);
        XFree(Map);
        XSync(Manager, False);
        const Window Ours = FocusedWindowOfOurs();
        std::vector<std::string> Misnamed;
        for (unsigned Group = 0; Group < 2; ++Group)
            for (const unsigned Locked : Mods) {
                XkbLockGroup(Manager, XkbUseCoreKbd, Group);
                XkbLockModifiers(Manager, XkbUseCoreKbd, 0xff, Locked);
                for (const KeyCode K : Keys) {
                    XTestFakeKeyEvent(Manager, K, True, CurrentTime);
                    XTestFakeKeyEvent(Manager, K, False, CurrentTime);
                    XSync(Manager, False);
                    XKeyEvent E;
                    do
                        E = NextPress();
                    while (E.keycode != K);
                    // The server's own reading of the key, with the modifiers and group of its press.
                    XkbDescPtr Now = XkbGetMap(Manager, XkbAllClientInfoMask, XkbUseCoreKbd);
                    ASSERT_TRUE(Now);
                    KeySym Server = NoSymbol;
                    unsigned Consumed = 0;
                    XkbTranslateKeyCode(Now, KeyCode(E.keycode), E.state, &Consumed, &Server);
                    XkbFreeKeyboard(Now, XkbAllComponentsMask, True);
                    std::vector<KeyMapWatch::Stray> Before;
                    const unsigned Named =
                        Watch->Pressed(E.keycode, std::uint32_t(E.time), unsigned(Server), E.state, Before);
                    if (Named != Server) {
                        const char* Read = XKeysymToString(KeySym(Named));
                        const char* Typed = XKeysymToString(Server);
                        Misnamed.push_back("key " + std::to_string(K) + " state " + std::to_string(E.state) +
                                           ": " + (Read ? Read : "none") + " for " +
                                           (Typed ? Typed : "none"));
                    }
                }
            }
        XkbLockGroup(Manager, XkbUseCoreKbd, 0);
        XkbLockModifiers(Manager, XkbUseCoreKbd, 0xff, 0);
        XSync(Manager, False);
        EXPECT_EQ(Misnamed, std::vector<std::string>{});
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
    }
}

// A layout asked for by names the server has no layout for (a layout or a variant this machine
// lacks, as a layout switcher set up elsewhere asks for) is not loaded: the server keeps the one
// it had. A key typed then, the next layout loaded at once (before the program reads the key), is
// named by the layout the server kept.
TEST_F(KeyRecord, AKeyTypedAfterALayoutTheServerCouldNotMakeIsNamedByTheLayoutItKept)
{
    const char* const Missing[] = {"pc+nosuchlayout+inet(evdev)", "pc+us(nosuchvariant)+inet(evdev)"};
    constexpr KeyCode Y = 29; // y on the US keyboard, z on the German
    for (const char* Names : Missing) {
        SCOPED_TRACE(Names);
        ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
        const Window Ours = FocusedWindowOfOurs();
        ASSERT_FALSE(LoadLayout(Names)) << "the server made a layout of these names";
        XTestFakeKeyEvent(Manager, Y, True, CurrentTime);
        XTestFakeKeyEvent(Manager, Y, False, CurrentTime);
        XSync(Manager, False);
        ASSERT_EQ(XkbKeycodeToKeysym(Manager, Y, 0, 0), KeySym(XK_y)) << "the server changed its layout";
        ASSERT_TRUE(LoadLayout("pc+de+inet(evdev)"));
        XSync(Manager, False);
        XKeyEvent E;
        do
            E = NextPress();
        while (E.keycode != Y);
        std::vector<KeyMapWatch::Stray> Before;
        // GDK came to the key once the German layout was loaded, and read it by that.
        EXPECT_EQ(Watch->Pressed(E.keycode, std::uint32_t(E.time), XK_z, E.state, Before), unsigned(XK_y));
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
    }
}

// A change of the layout asked of a keyboard the server does not have (a broken or hostile
// program naming a device that is not there): the server refuses it with the keyboard
// extension's own error, and changes no key. Keys typed then are named as before.
TEST_F(KeyRecord, ALayoutChangeForAKeyboardThatIsNotThereChangesNoKey)
{
    constexpr unsigned NoSuchKeyboard = 77;
    struct Way {
        const char* Name;
        std::function<void()> Change;
    };
    const Way Ways[] = {
        {"the key typed given q through the map request",
         [&] {
             XkbDescPtr Map = XkbGetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
             ASSERT_TRUE(Map);
             XkbKeySymsPtr(Map, Keycode)[0] = XK_q;
             XkbKeySymsPtr(Map, Keycode)[1] = XK_Q;
             Map->device_spec = NoSuchKeyboard;
             XkbMapChangesRec Changes{};
             Changes.changed = XkbKeySymsMask;
             Changes.first_key_sym = Keycode;
             Changes.num_key_syms = 1;
             XkbChangeMap(Manager, Map, &Changes);
             XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
         }},
        {"the German layout loaded by name",
         [&] {
             XkbComponentNamesRec Names{};
             Names.keycodes = const_cast<char*>("evdev+aliases(qwerty)");
             Names.types = const_cast<char*>("complete");
             Names.compat = const_cast<char*>("complete");
             Names.symbols = const_cast<char*>("pc+de+inet(evdev)");
             if (XkbDescPtr Loaded =
                     XkbGetKeyboardByName(Manager, NoSuchKeyboard, &Names, XkbGBN_AllComponentsMask,
                                          XkbGBN_AllComponentsMask, True))
                 XkbFreeKeyboard(Loaded, XkbAllComponentsMask, True);
         }},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
        XSync(Manager, False);
        static int Refused = 0;
        Refused = 0;
        const auto Was = XSetErrorHandler([](Display*, XErrorEvent*) {
            ++Refused;
            return 0;
        });
        W.Change();
        XSync(Manager, False);
        XSetErrorHandler(Was);
        ASSERT_EQ(Refused, 1) << "the server took the change";
        ASSERT_EQ(XkbKeycodeToKeysym(Manager, Keycode, 0, 0), KeySym(XK_a));
        const Window Ours = FocusedWindowOfOurs();
        for (const KeyCode Key : {Keycode, KeyCode(29)}) { // a, and y on the US keyboard (z on the German)
            XTestFakeKeyEvent(Manager, Key, True, CurrentTime);
            XTestFakeKeyEvent(Manager, Key, False, CurrentTime);
            XSync(Manager, False);
            const XKeyEvent E = NextPress();
            const KeySym Typed = Key == Keycode ? XK_a : XK_y;
            std::vector<KeyMapWatch::Stray> Before;
            EXPECT_EQ(Watch->Pressed(E.keycode, std::uint32_t(E.time), unsigned(Typed), E.state, Before),
                      unsigned(Typed));
        }
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
    }
}

// The same key map written back, the keys typed then read by the program only once the next
// layout was loaded (GDK read them by that one): each is named by the symbols the core change
// gave its key code, as the server made its groups and levels of them, with the modifiers and
// group of its press.
TEST_F(KeyRecord, KeysTypedAfterTheKeyMapWasWrittenBackAndReadLateAreNamedAsTheServerTypedThem)
{
    const char* const Layouts[] = {"pc+de+inet(evdev)", "pc+fr+inet(evdev)", "pc+us+ru:2+inet(evdev)"};
    std::vector<KeyCode> Keys;
    for (KeyCode K = 10; K <= 61; ++K)
        if (K != 22 && K != 23 && K != 36 && K != 37 && K != 50)
            Keys.push_back(K);
    Keys.push_back(94);
    const unsigned Mods[] = {0, ShiftMask, LockMask, Mod5Mask, Mod5Mask | ShiftMask};
    for (const char* Layout : Layouts)
        for (unsigned Group = 0; Group < 2; ++Group) {
            SCOPED_TRACE(std::string(Layout) + " group " + std::to_string(Group + 1));
            ASSERT_TRUE(LoadLayout(Layout));
            int Min = 0, Max = 0, Per = 0;
            XDisplayKeycodes(Manager, &Min, &Max);
            KeySym* Map = XGetKeyboardMapping(Manager, KeyCode(Min), Max - Min + 1, &Per);
            ASSERT_TRUE(Map);
            XChangeKeyboardMapping(Manager, Min, Per, Map, Max - Min + 1);
            XFree(Map);
            XSync(Manager, False);
            // The server's map the keys are typed in.
            XkbDescPtr Then = XkbGetMap(Manager, XkbAllClientInfoMask, XkbUseCoreKbd);
            ASSERT_TRUE(Then);
            const Window Ours = FocusedWindowOfOurs();
            std::size_t Typed = 0;
            for (const unsigned Locked : Mods) {
                XkbLockGroup(Manager, XkbUseCoreKbd, Group);
                XkbLockModifiers(Manager, XkbUseCoreKbd, 0xff, Locked);
                for (const KeyCode K : Keys) {
                    XTestFakeKeyEvent(Manager, K, True, CurrentTime);
                    XTestFakeKeyEvent(Manager, K, False, CurrentTime);
                    ++Typed;
                }
            }
            XkbLockGroup(Manager, XkbUseCoreKbd, 0);
            XkbLockModifiers(Manager, XkbUseCoreKbd, 0xff, 0);
            ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
            XSync(Manager, False);
            std::vector<std::string> Misnamed;
            for (std::size_t I = 0; I < Typed; ++I) {
                const XKeyEvent E = NextPress();
                KeySym Server = NoSymbol;
                unsigned Consumed = 0;
                XkbTranslateKeyCode(Then, KeyCode(E.keycode), E.state, &Consumed, &Server);
                std::vector<KeyMapWatch::Stray> Before;
                const unsigned Named =
                    Watch->Pressed(E.keycode, std::uint32_t(E.time), XK_z, E.state, Before);
                // A key without a symbol at its press keeps GDK's reading.
                if (Named != (Server ? unsigned(Server) : unsigned(XK_z))) {
                    const char* Read = XKeysymToString(KeySym(Named));
                    const char* Was = XKeysymToString(Server);
                    Misnamed.push_back("key " + std::to_string(E.keycode) + " state " +
                                       std::to_string(E.state) + ": " + (Read ? Read : "none") + " for " +
                                       (Was ? Was : "none"));
                }
            }
            XkbFreeKeyboard(Then, XkbAllComponentsMask, True);
            EXPECT_EQ(Misnamed, std::vector<std::string>{});
            XDestroyWindow(Program, Ours);
            XSync(Program, False);
        }
}

// A modifier key moved to another modifier through the core request, a key typed with it, and
// the next layout loaded before the program reads the key (GDK read it by that one): the key is
// named as the server typed it, by the layout the change made of the one before.
TEST_F(KeyRecord, AKeyTypedAfterTheModifierMapChangedAndReadLateIsNamedAsTheServerTypedIt)
{
    struct Case {
        const char* Name;
        const char* Layout;
        KeySym Moved;
        unsigned From, To;
        KeyCode Held, Key; // the modifier key held (0: the new modifier locked), the key typed
    };
    const Case Cases[] = {
        {"AltGr moved from Mod5 to Mod3, AltGr+q", "pc+de+inet(evdev)", XK_ISO_Level3_Shift, Mod5MapIndex,
         Mod3MapIndex, 108, 24},
        {"AltGr moved from Mod5 to Mod1, AltGr+e", "pc+de+inet(evdev)", XK_ISO_Level3_Shift, Mod5MapIndex,
         Mod1MapIndex, 108, 26},
        {"Num Lock moved from Mod2 to Mod3, keypad 1 with it locked", "pc+us+inet(evdev)", XK_Num_Lock,
         Mod2MapIndex, Mod3MapIndex, 0, 87},
        {"Num Lock moved from Mod2 to Mod4, keypad 5 with it locked", "pc+us+inet(evdev)", XK_Num_Lock,
         Mod2MapIndex, Mod4MapIndex, 0, 84},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_TRUE(LoadLayout(C.Layout));
        XSync(Manager, False);
        XModifierKeymap* Mods = XGetModifierMapping(Manager);
        ASSERT_TRUE(Mods);
        const int Per = Mods->max_keypermod;
        for (int K = 0; K < Per; ++K) {
            KeyCode& Code = Mods->modifiermap[C.From * Per + K];
            if (Code && XkbKeycodeToKeysym(Manager, Code, 0, 0) == C.Moved) {
                Mods = XInsertModifiermapEntry(Mods, Code, int(C.To));
                Mods->modifiermap[C.From * Mods->max_keypermod + K] = 0;
            }
        }
        ASSERT_EQ(XSetModifierMapping(Manager, Mods), MappingSuccess);
        XFreeModifiermap(Mods);
        XSync(Manager, False);
        const Window Ours = FocusedWindowOfOurs();
        const unsigned Real = 1u << C.To;
        if (!C.Held)
            XkbLockModifiers(Manager, XkbUseCoreKbd, Real, Real);
        else
            XTestFakeKeyEvent(Manager, C.Held, True, CurrentTime);
        XTestFakeKeyEvent(Manager, C.Key, True, CurrentTime);
        XTestFakeKeyEvent(Manager, C.Key, False, CurrentTime);
        if (C.Held)
            XTestFakeKeyEvent(Manager, C.Held, False, CurrentTime);
        else
            XkbLockModifiers(Manager, XkbUseCoreKbd, Real, 0);
        XSync(Manager, False);
        // The server's map the key was typed in, then the next layout.
        XkbDescPtr Then = XkbGetMap(Manager, XkbAllClientInfoMask, XkbUseCoreKbd);
        ASSERT_TRUE(Then);
        ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
        XSync(Manager, False);
        XKeyEvent E;
        do
            E = NextPress();
        while (E.keycode != C.Key);
        KeySym Server = NoSymbol;
        unsigned Consumed = 0;
        XkbTranslateKeyCode(Then, KeyCode(E.keycode), E.state, &Consumed, &Server);
        XkbFreeKeyboard(Then, XkbAllComponentsMask, True);
        EXPECT_TRUE(E.state & Real) << "the key was typed without the modifier moved";
        std::vector<KeyMapWatch::Stray> Before;
        EXPECT_EQ(Watch->Pressed(E.keycode, std::uint32_t(E.time), XK_z, E.state, Before), unsigned(Server))
            << "the server typed " << XKeysymToString(Server);
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        XSync(Manager, False);
    }
}

// A layout change that names another keyboard, or one that is not there (refused with the
// keyboard extension's own error), then keys typed, then the next layout loaded before the
// program reads them (GDK read them by that one): each key is named by the layout the core
// keyboard had, which nothing changed.
TEST_F(KeyRecord, KeysReadLateAfterAChangeOfAnotherKeyboardAreNamedByTheCoreKeyboardsLayout)
{
    const int Other = OtherKeyboard(Manager);
    ASSERT_NE(Other, 0) << "the server has one keyboard only";
    constexpr unsigned NoSuchKeyboard = 77;
    constexpr KeyCode Z = 52; // z on the US keyboard, y on the German, w on the French
    const auto ByName = [&](unsigned Device, const char* Symbols) {
        XkbComponentNamesRec Names{};
        Names.keycodes = const_cast<char*>("evdev+aliases(qwerty)");
        Names.types = const_cast<char*>("complete");
        Names.compat = const_cast<char*>("complete");
        Names.symbols = const_cast<char*>(Symbols);
        if (XkbDescPtr Loaded = XkbGetKeyboardByName(Manager, Device, &Names, XkbGBN_AllComponentsMask,
                                                     XkbGBN_AllComponentsMask, True))
            XkbFreeKeyboard(Loaded, XkbAllComponentsMask, True);
    };
    // The key "a" given q on keyboard Device (its map read from the core keyboard's).
    const auto GivenQ = [&](unsigned Device) {
        XkbDescPtr Map = XkbGetMap(Manager, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        ASSERT_TRUE(Map);
        XkbKeySymsPtr(Map, Keycode)[0] = XK_q;
        XkbKeySymsPtr(Map, Keycode)[1] = XK_Q;
        Map->device_spec = Device;
        XkbMapChangesRec Changes{};
        Changes.changed = XkbKeySymsMask;
        Changes.first_key_sym = Keycode;
        Changes.num_key_syms = 1;
        XkbChangeMap(Manager, Map, &Changes);
        XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
    };
    struct Case {
        const char* Name;
        std::function<void()> Change;
    };
    const Case Cases[] = {
        {"the German layout loaded on the other keyboard",
         [&] { ByName(unsigned(Other), "pc+de+inet(evdev)"); }},
        {"the key given q on the other keyboard", [&] { GivenQ(unsigned(Other)); }},
        {"the German layout loaded on a keyboard not there",
         [&] { ByName(NoSuchKeyboard, "pc+de+inet(evdev)"); }},
        {"the key given q on a keyboard not there", [&] { GivenQ(NoSuchKeyboard); }},
        {"a layout the server lacks loaded", [&] { ByName(XkbUseCoreKbd, "pc+nosuchlayout+inet(evdev)"); }},
    };
    // The refusals come back as errors to the other program's connection: expected here.
    const XErrorHandler Was = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
        C.Change();
        XSync(Manager, False);
        ASSERT_EQ(XkbKeycodeToKeysym(Manager, Keycode, 0, 0), KeySym(XK_a));
        ASSERT_EQ(XkbKeycodeToKeysym(Manager, Z, 0, 0), KeySym(XK_z));
        const Window Ours = FocusedWindowOfOurs();
        for (const KeyCode Key : {Keycode, Z}) {
            XTestFakeKeyEvent(Manager, Key, True, CurrentTime);
            XTestFakeKeyEvent(Manager, Key, False, CurrentTime);
        }
        ASSERT_TRUE(LoadLayout("pc+fr+inet(evdev)"));
        XSync(Manager, False);
        for (const KeySym Typed : {KeySym(XK_a), KeySym(XK_z)}) {
            const XKeyEvent E = NextPress();
            std::vector<KeyMapWatch::Stray> Before;
            // GDK read the key by the French layout.
            const unsigned Late = Typed == XK_a ? XK_q : XK_w;
            EXPECT_EQ(Watch->Pressed(E.keycode, std::uint32_t(E.time), Late, E.state, Before),
                      unsigned(Typed));
        }
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
    }
    XSetErrorHandler(Was);
    // Both keyboards left with the layout they started with.
    ByName(unsigned(Other), "pc+us+inet(evdev)");
    EXPECT_TRUE(LoadLayout("pc+us+inet(evdev)"));
    XSync(Manager, False);
}

// The server refuses some of the record's connections as it starts (a busy server's queue of
// connections waiting to be taken is full for a moment): each refused one is asked for again and
// the record runs, hearing the keys as ever. One refused for good leaves no record (the program
// then reads the keys as GDK gives them).
TEST_F(KeyRecord, ARefusedConnectionOfTheRecordIsAskedForAgain)
{
    struct Case {
        const char* Name;
        // Whether the server refuses the connection asked for as the Asked-th (from 1).
        std::function<bool(int Asked)> Refuses;
        bool Starts;
    };
    const Case Cases[] = {
        {"the first refused once", [](int Asked) { return Asked == 1; }, true},
        {"the second refused once", [](int Asked) { return Asked == 2; }, true},
        {"the last refused three times", [](int Asked) { return Asked >= 5 && Asked <= 7; }, true},
        {"every other one refused", [](int Asked) { return Asked % 2 == 1; }, true},
        {"the second refused for good", [](int Asked) { return Asked >= 2; }, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::atomic<int> Count{0};
        int Asked = 0, Refused = 0, Made = 0;
        const KeyMapWatch::Connector Connect = [&](const char* Name) -> Display* {
            if (C.Refuses(++Asked)) {
                ++Refused;
                return nullptr;
            }
            ++Made;
            return XOpenDisplay(Name);
        };
        std::unique_ptr<KeyMapWatch> W = KeyMapWatch::Start(
            DisplayString(Program), [&] { ++Count; }, Connect);
        EXPECT_GT(Refused, 0);
        ASSERT_EQ(bool(W), C.Starts);
        if (W) {
            EXPECT_TRUE(Runs(*W, Count)) << "the record hears no key";
            W.reset();
            continue;
        }
        EXPECT_EQ(Made, 1) << "the first connection";
    }
}
// A typing tool sends a long text at full speed, holding the server meanwhile: each character
// outside the key map given to a spare key code, pressed, released and given back, and the letters
// the map has typed on their own keys, doubled letters among them (two presses of one key, often in
// the same millisecond). The focus is on the frame of the program's window, the pointer on the
// window, so that the record asks the server where each key went and lags far behind the program,
// which reads the presses as they come, GDK naming the spare key code's by no symbol; once before,
// the program stopped waiting for a press the record never had. Every press is named by the
// character it typed, none is taken as a stray, and no key is left over.
TEST_F(KeyRecord, ALongBurstOfCharactersIsReadWholeInOrder)
{
    unsigned Spare = 255;
    while (Spare > 8 && XkbKeycodeToKeysym(Manager, KeyCode(Spare), 0, 0) != NoSymbol)
        --Spare;
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    // Letters of the key map (typed on their keys) and characters outside it (through the spare
    // key code), doubled ones among both.
    const std::u32string Words = U"inner коффее カメラ ballroom ааб ℃℃ ";
    std::vector<KeySym> Text;
    while (Text.size() < 1000)
        for (const char32_t C : Words)
            Text.push_back(C < 0x80 ? KeySym(C) : KeySym(0x1000000 + C));
    Text.resize(1000);
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    Other Tool(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Tool);
    Window Frame = None;
    const Window Ours = FramedWithFocus(Program, Manager, Frame);
    XSelectInput(Program, Ours, KeyPressMask);
    XSync(Program, False);
    XSetInputFocus(Manager, Frame, RevertToPointerRoot, CurrentTime);
    XWarpPointer(Manager, None, Ours, 0, 0, 0, 0, 10, 10);
    XSync(Manager, False);
    // GDK's reading of the letters' keys, known before the server is held.
    std::map<unsigned, unsigned> Letters;
    for (const KeySym S : Text)
        if (S < 0x1000000)
            Letters[XKeysymToKeycode(Manager, S)] = unsigned(S);
    Watch->Strays(Watch->Mark());
    // Once before, a press the record never had (one typed, as its time says, after every key
    // recorded) was not waited for in the end.
    std::vector<KeyMapWatch::Stray> Earlier;
    Watch->Pressed(Keycode, 0x40000000, XK_a, 0, Earlier);
    // Sent while the program reads, as a typing tool sends it.
    std::thread Typing([&] {
        XGrabServer(Tool.get());
        for (const KeySym S : Text) {
            KeyCode Code = XKeysymToKeycode(Tool.get(), S);
            KeySym Given = S;
            const bool Remapped = S >= 0x1000000;
            if (Remapped) {
                Code = KeyCode(Spare);
                XChangeKeyboardMapping(Tool.get(), int(Spare), 1, &Given, 1);
            }
            XTestFakeKeyEvent(Tool.get(), Code, True, CurrentTime);
            XTestFakeKeyEvent(Tool.get(), Code, False, CurrentTime);
            if (Remapped) {
                Given = NoSymbol;
                XChangeKeyboardMapping(Tool.get(), int(Spare), 1, &Given, 1);
            }
            XFlush(Tool.get());
        }
        XUngrabServer(Tool.get());
        XSync(Tool.get(), False);
    });
    std::vector<KeySym> Read;
    std::size_t Strays = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const XKeyEvent E = NextPress();
        std::vector<KeyMapWatch::Stray> Before;
        // GDK reads a letter's key rightly; the spare key code no longer has a symbol.
        const unsigned Gdk = E.keycode == Spare ? 0u : Letters[E.keycode];
        Read.push_back(Watch->Pressed(E.keycode, std::uint32_t(E.time), Gdk, E.state, Before));
        Strays += Before.size();
    }
    Typing.join();
    EXPECT_EQ(Read, Text);
    for (std::size_t I = 0; I < Read.size(); ++I)
        if (Read[I] != Text[I]) {
            ADD_FAILURE() << "character " << I << " read as " << std::hex << Read[I] << ", typed " << Text[I];
            break;
        }
    EXPECT_EQ(Strays, 0u);
    EXPECT_TRUE(Watch->Strays(Watch->Mark()).empty());
    XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
    XDestroyWindow(Manager, Frame);
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
    XWarpPointer(Manager, None, DefaultRootWindow(Manager), 0, 0, 0, 0, 600, 500);
    XSync(Manager, False);
    Watch->Strays(Watch->Mark());
}

// A record started as the program's descriptors ran out (every connection made, nothing left after
// the last) is still dropped at once when the program ends: its reading thread is told to stop
// and does not wait on the server for ever. Each case is run by a child of its own, ended when it
// does not end within a minute.
TEST(KeyRecordEnd, ARecordStartedWithNoDescriptorLeftEndsWhenDropped)
{
    if (!std::getenv("DISPLAY"))
        return uitest::SkipMissing("no X display");
    struct Case {
        const char* Name;
        bool Exhausted; // no descriptor left once the last connection is made
    };
    const Case Cases[] = {{"descriptors to spare", false}, {"none left after the last connection", true}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            rlimit Was{};
            getrlimit(RLIMIT_NOFILE, &Was);
            std::vector<int> Held;
            int Asked = 0;
            const KeyMapWatch::Connector Connect = [&](const char* Name) -> Display* {
                Display* D = XOpenDisplay(Name);
                if (D && ++Asked == 5 && C.Exhausted) {
                    rlimit Few = Was;
                    Few.rlim_cur = rlim_t(ConnectionNumber(D)) + 1;
                    setrlimit(RLIMIT_NOFILE, &Few);
                    for (int Fd; (Fd = dup(ConnectionNumber(D))) >= 0;)
                        Held.push_back(Fd);
                }
                return D;
            };
            // One started and dropped first, with descriptors to spare: the checks of the
            // sanitized build find the record's types known and need no descriptor of their own.
            if (!KeyMapWatch::Start(std::getenv("DISPLAY"), [] {}))
                _exit(2);
            std::unique_ptr<KeyMapWatch> W = KeyMapWatch::Start(
                std::getenv("DISPLAY"), [] {}, Connect);
            for (int Fd : Held)
                close(Fd);
            setrlimit(RLIMIT_NOFILE, &Was);
            if (!W || Asked != 5)
                _exit(2);
            W.reset();
            _exit(0);
        }
        int Exit = 0;
        pid_t Ended = 0;
        const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while ((Ended = waitpid(Child, &Exit, WNOHANG)) == 0 && std::chrono::steady_clock::now() < End)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Ended == 0) {
            kill(Child, SIGKILL);
            waitpid(Child, &Exit, 0);
            ADD_FAILURE() << "the record was not dropped within a minute: its thread waits on the server";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(Exit)) << "the child ended by signal " << WTERMSIG(Exit);
        EXPECT_EQ(WEXITSTATUS(Exit), 0) << "2: the record did not start on five connections";
    }
}

// The threads of this process.
int ThreadsNow()
{
    int Count = 0;
    if (DIR* Tasks = opendir("/proc/self/task")) {
        while (const dirent* E = readdir(Tasks))
            Count += E->d_name[0] != '.';
        closedir(Tasks);
    }
    return Count;
}

// Placing a key by the window under the pointer, the record holds the server until it reads its
// mark. A record that ends before the mark comes, dropped as the program ends or its connection
// lost, lets the server go: held, it serves no other program, nor the program's own connections
// (the record's, closed as it is dropped, would wait for ever). The record's thread is brought to
// the key while another program holds the server, the record's reading ended meanwhile; each case
// in a child of its own, ended when it does not end within a minute.
TEST(KeyRecordEnd, ARecordEndingWhileItHoldsTheServerLetsItGo)
{
    if (!std::getenv("DISPLAY"))
        return uitest::SkipMissing("no X display");
    enum class End { Dropped, ConnectionLost };
    for (const End How : {End::Dropped, End::ConnectionLost}) {
        SCOPED_TRACE(How == End::Dropped ? "dropped" : "the record's connection lost");
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            Display* Program = XOpenDisplay(nullptr);
            Display* Other = XOpenDisplay(nullptr);
            if (!Program || !Other)
                _exit(2);
            // The record's own connection is the second made.
            int Made = 0, RecordFd = -1;
            const KeyMapWatch::Connector Connect = [&](const char* Name) -> Display* {
                Display* D = XOpenDisplay(Name);
                if (D && ++Made == 2)
                    RecordFd = ConnectionNumber(D);
                return D;
            };
            std::unique_ptr<KeyMapWatch> W = KeyMapWatch::Start(
                DisplayString(Program), [] {}, Connect);
            if (!W || RecordFd < 0)
                _exit(2);
            const xcb_setup_t* Setup = xcb_get_setup(XGetXCBConnection(Program));
            W->Ours(Setup->resource_id_base, Setup->resource_id_mask);
            const KeyCode Key = XKeysymToKeycode(Other, XK_a);
            const auto Type = [&] {
                XTestFakeKeyEvent(Other, Key, True, CurrentTime);
                XTestFakeKeyEvent(Other, Key, False, CurrentTime);
                XSync(Other, False);
            };
            // A key typed shows in the record (typed again until it does: the record starts on a
            // thread of its own).
            const auto Recorded = [&] {
                return Eventually([&] {
                    const std::uint64_t Was = W->Mark();
                    Type();
                    const auto Start = std::chrono::steady_clock::now();
                    while (W->Mark() == Was &&
                           std::chrono::steady_clock::now() - Start < std::chrono::milliseconds(500))
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return W->Mark() != Was;
                });
            };
            // A window of ours has the focus (once the record runs) and goes: the focus follows the
            // pointer.
            const Window Ours = MappedWindow(Program, DefaultRootWindow(Program));
            XSync(Program, False);
            if (!Recorded() || !Eventually([&] {
                    XSetInputFocus(Program, Ours, RevertToPointerRoot, CurrentTime);
                    XSync(Program, False);
                    Window Focus = None;
                    int Revert = 0;
                    XGetInputFocus(Program, &Focus, &Revert);
                    return Focus == Ours;
                }) ||
                !Recorded())
                _exit(2);
            XDestroyWindow(Program, Ours);
            XSync(Program, False);
            // Placed by the window under the pointer, held and let go at the mark as usual.
            if (!Recorded())
                _exit(2);
            // The key typed while another program holds the server: the record's thread comes to
            // it and waits for the server to place it.
            const std::uint64_t Before = W->Mark();
            XGrabServer(Other);
            Type();
            // Read from the record's connection (its reading thread goes on to the stop or the
            // connection's end only after what it read).
            int Unread = 0;
            if (!Eventually([&] { return ioctl(RecordFd, FIONREAD, &Unread) == 0 && Unread == 0; }))
                _exit(3);
            const int Threads = ThreadsNow();
            std::thread Dropping;
            if (How == End::Dropped)
                Dropping = std::thread([&] { W.reset(); });
            else
                shutdown(RecordFd, SHUT_RDWR);
            // The record's reading thread has ended: the mark the record asks for never shows.
            if (!Eventually([&] { return ThreadsNow() < Threads + (How == End::Dropped ? 1 : 0); }))
                _exit(3);
            XUngrabServer(Other);
            XSync(Other, False);
            if (How == End::ConnectionLost) {
                // The server serves every program again once the record has ended.
                if (!Eventually([&] { return W->Mark() > Before; }))
                    _exit(4);
                XSync(Program, False);
                W.reset();
            } else {
                Dropping.join();
            }
            XSync(Other, False);
            _exit(0);
        }
        int Exit = 0;
        pid_t Ended = 0;
        const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while ((Ended = waitpid(Child, &Exit, WNOHANG)) == 0 && std::chrono::steady_clock::now() < End)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Ended == 0) {
            kill(Child, SIGKILL);
            waitpid(Child, &Exit, 0);
            ADD_FAILURE() << "the record did not end within a minute: the server stays held";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(Exit)) << "the child ended by signal " << WTERMSIG(Exit);
        EXPECT_EQ(WEXITSTATUS(Exit), 0) << "2: the record did not start or place keys; 3: it did not "
                                           "read the key or did not end; 4: the key not recorded";
    }
}

// Gives key code Spare the one symbol Symbol, or none (NoSymbol), through the core request or
// the keyboard extension's map request (a key type of one level), as typing tools do.
void GiveSpare(Display* Tool, unsigned Spare, KeySym Symbol, bool Extension)
{
    if (!Extension) {
        XChangeKeyboardMapping(Tool, int(Spare), 1, &Symbol, 1);
        XSync(Tool, False);
        return;
    }
    XkbDescPtr Map = XkbGetMap(Tool, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    ASSERT_TRUE(Map);
    XkbMapChangesRec Changes{};
    int Types[XkbNumKbdGroups] = {XkbOneLevelIndex};
    ASSERT_EQ(XkbChangeTypesOfKey(Map, int(Spare), Symbol ? 1 : 0, XkbGroup1Mask, Types, &Changes), Success);
    if (Symbol) {
        ASSERT_TRUE(XkbResizeKeySyms(Map, int(Spare), 1));
        XkbKeySymsPtr(Map, Spare)[0] = Symbol;
    }
    Changes.changed |= XkbKeySymsMask;
    Changes.first_key_sym = KeyCode(Spare);
    Changes.num_key_syms = 1;
    ASSERT_TRUE(XkbChangeMap(Tool, Map, &Changes));
    XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
    XSync(Tool, False);
}

// A typing tool or an on-screen keyboard gives a spare key code each character for its press
// alone, through the core request or the keyboard extension. When the record leaves the presses
// out, each is named by the symbol its key code had at the press, whichever way it was given.
TEST_F(KeyRecord, ACharacterWhosePressTheRecordLeftOutIsNamedByItsChangeWhicheverWayItWasGiven)
{
    ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
    unsigned Spare = 255;
    while (Spare > 8 && XkbKeycodeToKeysym(Manager, KeyCode(Spare), 0, 0) != NoSymbol)
        --Spare;
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    Other Tool(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Tool);
    const auto Give = [&](KeySym Symbol, bool Extension) { GiveSpare(Tool.get(), Spare, Symbol, Extension); };
    const std::vector<KeySym> Text = {0x10030ab, 0x10030e1, 0x10030e9};
    struct Case {
        const char* Name;
        std::vector<bool> Extension; // each character given through the keyboard extension
    };
    const Case Cases[] = {
        {"every one through the core request", {false, false, false}},
        {"every one through the keyboard extension", {true, true, true}},
        {"the core request, the extension, the core request", {false, true, false}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Window Clock =
            XCreateSimpleWindow(Tool.get(), DefaultRootWindow(Tool.get()), 0, 0, 1, 1, 0, 0, 0);
        const Window Ours = FocusedWindowOfOurs();
        Watch->Strays(Watch->Mark());
        const std::uint64_t Mark = Watch->Mark();
        // The time of each press the record has not got: the server's clock while the key code
        // has the character.
        std::vector<std::uint32_t> Times;
        for (std::size_t I = 0; I < Text.size(); ++I) {
            Give(Text[I], C.Extension[I]);
            Times.push_back(std::uint32_t(ServerTime(Tool.get(), Clock)));
            Give(NoSymbol, C.Extension[I]);
        }
        // A key the record has, typed after them.
        Type();
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Mark + 2; })) << "the key was not recorded";
        std::vector<KeySym> Read;
        std::vector<KeyMapWatch::Stray> Before;
        // GDK came to each press after its symbol was taken away again, and read none.
        for (std::size_t I = 0; I < Text.size(); ++I)
            Read.push_back(Watch->Pressed(Spare, Times[I], 0, 0, Before));
        const XKeyEvent E = NextPress();
        EXPECT_EQ(Watch->Pressed(E.keycode, std::uint32_t(E.time), XK_a, E.state, Before), unsigned(XK_a));
        EXPECT_EQ(Read, Text);
        EXPECT_TRUE(Before.empty()) << Before.size() << " strays";
        XDestroyWindow(Tool.get(), Clock);
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        Afresh();
        Strayed = 0;
    }
}

// A character given to a spare key code for its press alone, typed with a key pressed after the
// change and before the press (Shift held for it, or a letter typed on another key meanwhile): when
// the record leaves the press out, it is still named by the character the change gave.
TEST_F(KeyRecord, ACharacterWhosePressTheRecordLeftOutIsNamedByItsChangeAlsoAfterAnotherKey)
{
    unsigned Spare = 255;
    while (Spare > 8 && XkbKeycodeToKeysym(Manager, KeyCode(Spare), 0, 0) != NoSymbol)
        --Spare;
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    Other Tool(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Tool);
    const KeySym Ka = 0x10030ab;
    struct Case {
        const char* Name;
        KeySym Between; // the key pressed after the change (NoSymbol: none)
        bool Held;      // held down over the press
    };
    const Case Cases[] = {
        {"no key between", NoSymbol, false},
        {"Shift held for it", XK_Shift_L, true},
        {"a letter typed meanwhile", XK_b, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Window Clock =
            XCreateSimpleWindow(Tool.get(), DefaultRootWindow(Tool.get()), 0, 0, 1, 1, 0, 0, 0);
        const Window Ours = FocusedWindowOfOurs();
        Watch->Strays(Watch->Mark());
        const std::uint64_t Mark = Watch->Mark();
        const KeyCode Other = C.Between ? XKeysymToKeycode(Tool.get(), C.Between) : 0;
        KeySym Given = Ka;
        XChangeKeyboardMapping(Tool.get(), int(Spare), 1, &Given, 1);
        if (Other) {
            XTestFakeKeyEvent(Tool.get(), Other, True, CurrentTime);
            if (!C.Held)
                XTestFakeKeyEvent(Tool.get(), Other, False, CurrentTime);
        }
        XSync(Tool.get(), False);
        // The press the record has not got, while the key code has the character, in a later
        // millisecond than the key between.
        const Time Was = ServerTime(Tool.get(), Clock);
        std::uint32_t At = 0;
        while ((At = std::uint32_t(ServerTime(Tool.get(), Clock))) == std::uint32_t(Was)) {
        }
        if (Other && C.Held)
            XTestFakeKeyEvent(Tool.get(), Other, False, CurrentTime);
        Given = NoSymbol;
        XChangeKeyboardMapping(Tool.get(), int(Spare), 1, &Given, 1);
        XSync(Tool.get(), False);
        // A key the record has, typed after it.
        Type();
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Mark + (Other ? 4 : 2); }))
            << "the keys were not recorded";
        std::vector<KeyMapWatch::Stray> Before;
        unsigned State = 0;
        if (Other) {
            const XKeyEvent E = NextPress();
            ASSERT_EQ(E.keycode, Other);
            EXPECT_EQ(Watch->Pressed(E.keycode, std::uint32_t(E.time), unsigned(C.Between), E.state, Before),
                      unsigned(C.Between));
            State = C.Held ? ShiftMask : 0;
        }
        // GDK came to the press after the character was taken away again, and read none.
        EXPECT_EQ(Watch->Pressed(Spare, At, 0, State, Before), unsigned(Ka));
        const XKeyEvent E = NextPress();
        EXPECT_EQ(Watch->Pressed(E.keycode, std::uint32_t(E.time), XK_a, E.state, Before), unsigned(XK_a));
        EXPECT_TRUE(Before.empty()) << Before.size() << " strays";
        XDestroyWindow(Tool.get(), Clock);
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        Afresh();
        Strayed = 0;
    }
}

// A typing tool that gives a spare key code one character after another without giving it back
// in between: when the record leaves out a press typed in the same millisecond as the next
// character's, each press is named by its own character, once (GDK read none, or the later
// character for both). Layouts installed whole one after the other, the first never typed in,
// leave the one press typed in the second named by it.
TEST_F(KeyRecord, CharactersGivenOneAfterAnotherToASpareKeyCodeAreNamedOnceEachWhenAPressIsLeftOut)
{
    ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
    const unsigned Spare = SpareKeycode(Manager);
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    Other Tool(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Tool);
    XkbDescPtr German = Compiled("pc+de+inet(evdev)");
    XkbDescPtr American = Compiled("pc+us+inet(evdev)");
    ASSERT_TRUE(German && American);
    const KeySym Ka = 0x10030ab, Me = 0x10030e1;
    enum class Reading { Nothing, TheLater };
    struct Case {
        const char* Name;
        bool Whole;     // layouts installed whole (key code 29), else characters given to the spare one
        bool Extension; // the characters given through the keyboard extension's map request
        bool LeftOut;   // the first character's press left out of the record
        Reading Read;
    };
    const Case Cases[] = {
        {"core request, GDK read none", false, false, true, Reading::Nothing},
        {"core request, GDK read the later character", false, false, true, Reading::TheLater},
        {"keyboard extension, GDK read none", false, true, true, Reading::Nothing},
        {"keyboard extension, GDK read the later character", false, true, true, Reading::TheLater},
        {"layouts installed whole, the first never typed in", true, true, false, Reading::TheLater},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Window Ours = FocusedWindowOfOurs();
        Watch->Strays(Watch->Mark());
        const std::uint64_t Mark = Watch->Mark();
        const unsigned Key = C.Whole ? 29u : Spare;
        // The first character, then the second (of layouts: z in the German one, y in the US one)
        // given at once, the key pressed, and a spare key code given back.
        const std::vector<KeySym> Text =
            C.Whole ? std::vector<KeySym>{XK_z, XK_y} : std::vector<KeySym>{Ka, Me};
        if (C.Whole) {
            ASSERT_TRUE(Install(German));
            ASSERT_TRUE(Install(American));
            XSync(Manager, False);
        } else {
            GiveSpare(Tool.get(), Spare, Ka, C.Extension);
            GiveSpare(Tool.get(), Spare, Me, C.Extension);
        }
        XTestFakeKeyEvent(Tool.get(), Key, True, CurrentTime);
        XTestFakeKeyEvent(Tool.get(), Key, False, CurrentTime);
        XSync(Tool.get(), False);
        if (!C.Whole)
            GiveSpare(Tool.get(), Spare, NoSymbol, C.Extension);
        // A key the record has, typed after it.
        Type();
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Mark + 4; })) << "the keys were not recorded";
        const XKeyEvent E = NextPress();
        ASSERT_EQ(E.keycode, Key);
        // GDK gives the press the record left out first, in the millisecond of the one it has.
        const unsigned Gdk = C.Read == Reading::TheLater ? unsigned(Text.back()) : 0u;
        std::vector<KeySym> Named;
        std::vector<KeyMapWatch::Stray> Before;
        for (int Press = C.LeftOut ? 0 : 1; Press < 2; ++Press)
            Named.push_back(Watch->Pressed(Key, std::uint32_t(E.time), Gdk, E.state, Before));
        const XKeyEvent A = NextPress();
        EXPECT_EQ(Watch->Pressed(A.keycode, std::uint32_t(A.time), XK_a, A.state, Before), unsigned(XK_a));
        EXPECT_EQ(Named, C.LeftOut ? Text : std::vector<KeySym>{Text.back()});
        EXPECT_TRUE(Before.empty()) << Before.size() << " strays";
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        Afresh();
    }
    XkbFreeKeyboard(German, XkbAllComponentsMask, True);
    XkbFreeKeyboard(American, XkbAllComponentsMask, True);
    ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
}

// A typing tool gives a spare key code a character through the keyboard extension once the
// record's reading of the layout the server has is under way (a busy machine may let it fall
// between the first and the last request of that reading), a key is typed, and a layout is
// installed whole before GDK comes to the key: the key is named by the layout it was typed in
// (made from the one before it), not as GDK read it by the later one.
TEST_F(KeyRecord, AKeyTypedInALayoutChangedWhileTheLayoutIsReadIsNamedByIt)
{
    ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
    const unsigned Spare = SpareKeycode(Manager);
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    XkbDescPtr German = Compiled("pc+de+inet(evdev)");
    ASSERT_TRUE(German);
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    Other Tool(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Tool);
    constexpr KeyCode Z = 52; // z in the US layout, y in the German one
    const Window Ours = FocusedWindowOfOurs();

    const auto Changes = [&] {
        GiveSpare(Tool.get(), Spare, 0x10030ab, true);
        XTestFakeKeyEvent(Tool.get(), Z, True, CurrentTime);
        XTestFakeKeyEvent(Tool.get(), Z, False, CurrentTime);
        XkbSetMap(Tool.get(), XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, German);
        XSync(Tool.get(), False);
    };
    ASSERT_NO_FATAL_FAILURE(RestartedWhileReading(Changes, true));
    // GDK came to the key after the German layout was installed, and read y.
    XKeyEvent E;
    do
        E = NextPress();
    while (E.keycode != Z);
    std::vector<KeyMapWatch::Stray> Before;
    EXPECT_EQ(Watch->Pressed(Z, std::uint32_t(E.time), XK_y, E.state, Before), unsigned(XK_z));
    EXPECT_TRUE(Before.empty()) << Before.size() << " strays";
    XkbFreeKeyboard(German, XkbAllComponentsMask, True);
    GiveSpare(Tool.get(), Spare, NoSymbol, true);
    ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
    XDestroyWindow(Program, Ours);
    XSync(Program, False);
}

// Keyboard layouts loaded one after another (a layout switcher's, then a typing tool's) while keys
// are typed leave the program running, each key named by its layout; alone, or with a second
// record at once (a second one in the program, or another program's), both running through it.
TEST_F(KeyRecord, LayoutsLoadedOneAfterAnotherWhileKeysAreTypedLeaveTheRecordsRunning)
{
    if (!uitest::HaveCommand("setxkbmap"))
        return uitest::SkipMissing("setxkbmap not found (scripts/install-deps installs x11-xkb-utils)");
    enum class Where { Nowhere, Program, AnotherProgram };
    for (const Where Second : {Where::Nowhere, Where::AnotherProgram, Where::Program}) {
        SCOPED_TRACE(Second == Where::Nowhere   ? "no second record"
                     : Second == Where::Program ? "a second record in the program"
                                                : "another program's record");
        std::unique_ptr<KeyMapWatch> Own;
        pid_t Child = -1;
        int Ready[2] = {-1, -1}, Done[2] = {-1, -1};
        if (Second == Where::Nowhere) {
        } else if (Second == Where::Program) {
            Own = KeyMapWatch::Start(DisplayString(Program), [] {});
            ASSERT_TRUE(Own);
        } else {
            // A program of its own (a process forked from this one, whose threads may hold locks
            // at the fork, could hang).
            ASSERT_EQ(pipe2(Ready, O_CLOEXEC), 0);
            ASSERT_EQ(pipe2(Done, O_CLOEXEC), 0);
            const std::string Name = DisplayString(Program);
            posix_spawn_file_actions_t Actions;
            posix_spawn_file_actions_init(&Actions);
            posix_spawn_file_actions_adddup2(&Actions, Done[0], STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&Actions, Ready[1], STDOUT_FILENO);
            char* const Argv[] = {const_cast<char*>(DRAWMERE_RECORD_PEER), const_cast<char*>(Name.c_str()),
                                  nullptr};
            const int Spawned = posix_spawn(&Child, DRAWMERE_RECORD_PEER, &Actions, nullptr, Argv, environ);
            posix_spawn_file_actions_destroy(&Actions);
            close(Ready[1]);
            close(Done[0]);
            ASSERT_EQ(Spawned, 0) << "the other program did not start";
            char Byte = 0;
            ASSERT_EQ(read(Ready[0], &Byte, 1), 1);
            ASSERT_EQ(Byte, 1) << "the other program's record did not start";
            close(Ready[0]);
        }
        const Window Ours = FocusedWindowOfOurs();
        const std::pair<const char*, KeySym> Layouts[] = {
            {"de", XK_y}, {"us", XK_z}, {"de", XK_y}, {"us", XK_z}};
        std::vector<KeySym> Named, Typed;
        for (const auto& [Layout, Symbol] : Layouts) {
            ASSERT_TRUE(uitest::CommandOutput(std::string("setxkbmap ") + Layout + " && echo set") ==
                        "set\n");
            XTestFakeKeyEvent(Manager, 52, True, CurrentTime);
            XTestFakeKeyEvent(Manager, 52, False, CurrentTime);
            XSync(Manager, False);
            ASSERT_TRUE(LoadLayout("pc+us+inet(evdev)"));
            XKeyEvent E;
            do
                E = NextPress();
            while (E.keycode != 52);
            std::vector<KeyMapWatch::Stray> Before;
            Named.push_back(Watch->Pressed(52, std::uint32_t(E.time), 0, 0, Before));
            Typed.push_back(Symbol);
        }
        EXPECT_EQ(Named, Typed);
        EXPECT_TRUE(uitest::CommandOutput("setxkbmap us && echo set") == "set\n");
        Own.reset();
        if (Child > 0) {
            close(Done[1]);
            int Exit = 0;
            pid_t Ended = 0;
            const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while ((Ended = waitpid(Child, &Exit, WNOHANG)) == 0 && std::chrono::steady_clock::now() < End)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (Ended == 0) {
                kill(Child, SIGKILL);
                waitpid(Child, &Exit, 0);
                ADD_FAILURE() << "the other program's record did not end";
            } else {
                EXPECT_TRUE(WIFEXITED(Exit) && WEXITSTATUS(Exit) == 0)
                    << "the other program's record ended the program: "
                    << (WIFSIGNALED(Exit) ? WTERMSIG(Exit) : WEXITSTATUS(Exit));
            }
        }
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
    }
}

// Gives key code Spare the symbol Symbol through a request the server refuses (nothing changes):
// a core change naming key codes past the last, or a map request giving it a key type that is not
// there.
void RefusedSpare(Display* Tool, unsigned Spare, KeySym Symbol, bool Extension)
{
    static int Refused = 0;
    Refused = 0;
    XSync(Tool, False);
    const auto Was = XSetErrorHandler([](Display*, XErrorEvent* E) {
        Refused += E->error_code == BadValue;
        return 0;
    });
    if (!Extension) {
        int Min = 0, Max = 0;
        XDisplayKeycodes(Tool, &Min, &Max);
        std::vector<KeySym> Symbols(std::size_t(Max + 2) - Spare, Symbol);
        XChangeKeyboardMapping(Tool, int(Spare), 1, Symbols.data(), int(Symbols.size()));
    } else if (XkbDescPtr Map = XkbGetMap(Tool, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd)) {
        if (XkbResizeKeySyms(Map, int(Spare), 1)) {
            XkbKeySymsPtr(Map, Spare)[0] = Symbol;
            Map->map->key_sym_map[Spare].kt_index[0] = std::uint8_t(Map->map->num_types + 5);
            Map->map->key_sym_map[Spare].group_info = 1;
            Map->map->key_sym_map[Spare].width = 1;
            XkbMapChangesRec Changes{};
            Changes.changed = XkbKeySymsMask;
            Changes.first_key_sym = KeyCode(Spare);
            Changes.num_key_syms = 1;
            XkbChangeMap(Tool, Map, &Changes);
        }
        XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
    }
    XSync(Tool, False);
    XSetErrorHandler(Was);
    EXPECT_EQ(Refused, 1) << "the server took the change";
}

// Loads the keyboard layout by its names on Tool, as setxkbmap and layout switchers load one.
bool LoadedByName(Display* Tool)
{
    XkbComponentNamesRec Names{};
    Names.keycodes = const_cast<char*>("evdev+aliases(qwerty)");
    Names.types = const_cast<char*>("complete");
    Names.compat = const_cast<char*>("complete");
    Names.symbols = const_cast<char*>("pc+us+inet(evdev)");
    XkbDescPtr Loaded = XkbGetKeyboardByName(Tool, XkbUseCoreKbd, &Names, XkbGBN_AllComponentsMask,
                                             XkbGBN_AllComponentsMask, True);
    if (Loaded)
        XkbFreeKeyboard(Loaded, XkbAllComponentsMask, True);
    return Loaded != nullptr;
}

// Characters a typing tool sends through a spare key code, generated, in a burst with the server
// held (most of it in one millisecond): each given through the core request or the keyboard
// extension, with nothing, Shift held or a letter typed between the change and the press, the
// press recorded, left out of the record in a later millisecond, or left out at once (in the
// millisecond of the keys around it), or not made at all (the character taken back unpressed,
// a letter typed after); taken back the way it was given or by a layout loaded by name; a change
// the server refuses (another character) sent after the character was given or after it was
// taken back. GDK reads no symbol for the spare key code's presses (the character taken back by
// then). Every press is named by the character its key code had, every other key by its own, in
// the order typed. KEY_RECORD_SPARE_RUNS sequences (KEY_RECORD_SEED the first seed).
TEST_F(KeyRecord, CharactersSentThroughASpareKeyCodeAreNamedByTheirChangeHoweverTheyCame)
{
    unsigned Spare = 255;
    while (Spare > 8 && XkbKeycodeToKeysym(Manager, KeyCode(Spare), 0, 0) != NoSymbol)
        --Spare;
    ASSERT_GT(Spare, 8u) << "no key code is spare";
    using Other = std::unique_ptr<Display, int (*)(Display*)>;
    Other Tool(uitest::OpenDisplay(), XCloseDisplay);
    ASSERT_TRUE(Tool);
    const KeyCode Shift = XKeysymToKeycode(Tool.get(), XK_Shift_L), B = XKeysymToKeycode(Tool.get(), XK_b);
    const auto Tap = [&](KeyCode K) {
        XTestFakeKeyEvent(Tool.get(), K, True, CurrentTime);
        XTestFakeKeyEvent(Tool.get(), K, False, CurrentTime);
    };
    const char* Scale = std::getenv("KEY_RECORD_SPARE_RUNS");
    const char* Seeded = std::getenv("KEY_RECORD_SEED");
    const int Runs = Scale ? std::atoi(Scale) : 10;
    const unsigned First = Seeded ? unsigned(std::strtoul(Seeded, nullptr, 10)) : 102u;
    enum class Between { Nothing, ShiftHeld, Letter };
    enum class Press { Recorded, LeftOutLater, LeftOutAtOnce, Never };
    enum class Back { AsGiven, Loaded };
    enum class Refusal { NotSent, AfterGiven, AfterTakenBack };
    for (int Run = 0; Run < Runs; ++Run) {
        const unsigned Seed = First + unsigned(Run);
        SCOPED_TRACE("seed " + std::to_string(Seed));
        std::mt19937 Random(Seed);
        const Window Clock =
            XCreateSimpleWindow(Tool.get(), DefaultRootWindow(Tool.get()), 0, 0, 1, 1, 0, 0, 0);
        const Window Ours = FocusedWindowOfOurs();
        Watch->Strays(Watch->Mark());
        const std::uint64_t Mark = Watch->Mark();
        // Each press in the order typed: its key code, the time of a press left out (0: recorded),
        // the symbol it must be named by.
        struct Pressed {
            unsigned Keycode;
            std::uint32_t LeftOut;
            KeySym Named;
        };
        std::vector<Pressed> Presses;
        std::uint64_t Recorded = 0; // key events the record has
        std::string Plan;
        XGrabServer(Tool.get());
        for (int I = 0, Count = 2 + int(Random() % 5); I < Count; ++I) {
            const KeySym Character = 0x1003000 + 0xa1 + Random() % 0x50; // katakana
            const bool Extension = Random() % 2;
            const Between Key = Between(Random() % 3);
            const Press How = Press(Random() % 4);
            const Back Taken = Back(Random() % 3 == 0);
            const Refusal Refused = Refusal(Random() % 4 % 3);
            Plan += std::string(Extension ? "X" : "C") +
                    (Key == Between::ShiftHeld ? "s"
                     : Key == Between::Letter  ? "b"
                                               : "") +
                    (How == Press::Recorded       ? "+"
                     : How == Press::LeftOutLater ? "-"
                     : How == Press::Never        ? "0"
                                                  : "=") +
                    (Taken == Back::Loaded ? "L" : "") +
                    (Refused == Refusal::AfterGiven       ? "r"
                     : Refused == Refusal::AfterTakenBack ? "R"
                                                          : "") +
                    " ";
            const KeySym Other = 0x1003000 + 0xa1 + (Character - 0x1003000 - 0xa1 + 1) % 0x50;
            GiveSpare(Tool.get(), Spare, Character, Extension);
            if (Refused == Refusal::AfterGiven)
                RefusedSpare(Tool.get(), Spare, Other, Random() % 2);
            if (How != Press::Never) {
                if (Key == Between::Letter) {
                    Tap(B);
                    Presses.push_back({B, 0, XK_b});
                    Recorded += 2;
                } else if (Key == Between::ShiftHeld) {
                    XTestFakeKeyEvent(Tool.get(), Shift, True, CurrentTime);
                    Presses.push_back({Shift, 0, XK_Shift_L});
                    Recorded += 2;
                }
            }
            XSync(Tool.get(), False);
            if (How == Press::LeftOutLater || How == Press::LeftOutAtOnce) {
                // Pressed while the key code has the character: in a millisecond of its own (the
                // keys before and after it in others), or at once.
                const Time Was = ServerTime(Tool.get(), Clock);
                std::uint32_t At = std::uint32_t(Was);
                while (How == Press::LeftOutLater &&
                       (At = std::uint32_t(ServerTime(Tool.get(), Clock))) == std::uint32_t(Was)) {
                }
                while (How == Press::LeftOutLater && std::uint32_t(ServerTime(Tool.get(), Clock)) == At) {
                }
                Presses.push_back({Spare, At, Character});
            } else if (How == Press::Recorded) {
                Tap(KeyCode(Spare));
                Presses.push_back({Spare, 0, Character});
                Recorded += 2;
            }
            if (Key == Between::ShiftHeld && How != Press::Never)
                XTestFakeKeyEvent(Tool.get(), Shift, False, CurrentTime);
            if (Taken == Back::Loaded)
                ASSERT_TRUE(LoadedByName(Tool.get())) << "the layout was not loaded";
            else
                GiveSpare(Tool.get(), Spare, NoSymbol, Extension);
            if (Refused == Refusal::AfterTakenBack)
                RefusedSpare(Tool.get(), Spare, Other, Random() % 2);
            // A character never pressed: a letter typed after it was taken back.
            if (How == Press::Never) {
                Tap(B);
                Presses.push_back({B, 0, XK_b});
                Recorded += 2;
            }
        }
        XUngrabServer(Tool.get());
        XSync(Tool.get(), False);
        SCOPED_TRACE(Plan);
        // A key the record has, typed after them.
        Type();
        Presses.push_back({Keycode, 0, XK_a});
        Recorded += 2;
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= Mark + Recorded; }))
            << "the keys were not recorded";
        std::vector<KeySym> Named, Typed;
        std::vector<KeyMapWatch::Stray> Before;
        unsigned State = 0;
        for (const Pressed& P : Presses) {
            std::uint32_t Time = P.LeftOut;
            unsigned Read = 0;
            if (!Time) {
                const XKeyEvent E = NextPress();
                EXPECT_EQ(E.keycode, P.Keycode);
                Time = std::uint32_t(E.time);
                State = E.state;
                // GDK read the other keys rightly, the spare one after its character went.
                Read = P.Keycode == Spare ? 0u : unsigned(P.Named);
            }
            Named.push_back(Watch->Pressed(P.Keycode, Time, Read, State, Before));
            Typed.push_back(P.Named);
            State = P.Keycode == Shift ? ShiftMask : 0;
        }
        EXPECT_EQ(Named, Typed);
        EXPECT_TRUE(Before.empty()) << Before.size() << " strays";
        XDestroyWindow(Tool.get(), Clock);
        XDestroyWindow(Program, Ours);
        XSync(Program, False);
        Afresh();
        Strayed = 0;
    }
}

// Two programs with a record each (two copies of the program): the focus on a window of the
// first, which goes, and the window manager then gives the focus to a window of the second. A
// key typed between reached no window; it is one key, typed once, and exactly one of the two
// programs takes it (the one whose window the focus went to), whichever way the window went and
// whether the focus waited on the manager's frame, on the root or on none meanwhile.
TEST_F(KeyRecord, AKeyTypedBetweenTwoProgramsWindowsIsTakenByOneOfThem)
{
    Display* Second = uitest::OpenDisplay();
    ASSERT_TRUE(Second);
    // The focus on a third program's window while the second record starts: the keys typed for
    // the start are neither program's.
    const Window Busy = MappedWindow(Manager, DefaultRootWindow(Manager));
    XSync(Manager, False);
    XSetInputFocus(Manager, Busy, RevertToParent, CurrentTime);
    XSync(Manager, False);
    std::atomic<int> SecondStrayed{0};
    std::unique_ptr<KeyMapWatch> SecondWatch = SecondRecord(Second, SecondStrayed);
    ASSERT_TRUE(SecondWatch) << "the second record did not run";
    struct Way {
        const char* Name;
        bool Framed;  // the first program's window in a frame of the manager's (the focus back to it)
        int Revert;   // else where the focus goes when the window goes
        bool Destroy; // destroyed, else hidden
    };
    const Way Ways[] = {
        {"framed, destroyed", true, RevertToParent, true},
        {"framed, hidden", true, RevertToParent, false},
        {"unframed, destroyed, focus to none", false, RevertToNone, true},
        {"unframed, destroyed, focus to the pointer's root", false, RevertToPointerRoot, true},
        {"unframed, hidden, focus to the root", false, RevertToParent, false},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        PointerAway();
        Window Frame = None;
        Window First = None;
        if (W.Framed) {
            First = FramedWithFocus(Program, Manager, Frame);
        } else {
            First = MappedWindow(Program, DefaultRootWindow(Program));
            XSync(Program, False);
            XSetInputFocus(Manager, First, W.Revert, CurrentTime);
            XSync(Manager, False);
        }
        const Window Theirs = MappedWindow(Second, DefaultRootWindow(Second));
        XSelectInput(Second, Theirs, KeyPressMask);
        XSync(Second, False);
        W.Destroy ? XDestroyWindow(Program, First) : XUnmapWindow(Program, First);
        XSync(Program, False);
        // The key typed while no program's window has the focus, recorded by both.
        const std::uint64_t FirstMark = Watch->Mark(), SecondMark = SecondWatch->Mark();
        Type();
        ASSERT_TRUE(Eventually(
            [&] { return Watch->Mark() >= FirstMark + 2 && SecondWatch->Mark() >= SecondMark + 2; }));
        // The manager hands the focus on to the second program's window, and a key is typed into it.
        XSetInputFocus(Manager, Theirs, RevertToParent, CurrentTime);
        XSync(Manager, False);
        Type();
        XEvent E;
        do
            XNextEvent(Second, &E);
        while (E.type != KeyPress || E.xkey.window != Theirs);
        ASSERT_TRUE(Eventually([&] { return SecondWatch->Mark() >= SecondMark + 4; }));
        std::vector<KeyMapWatch::Stray> Before;
        SecondWatch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, Before);
        int SecondTook = 0;
        for (const KeyMapWatch::Stray& S : Before)
            SecondTook += S.Keycode == Keycode && S.Press;
        int FirstTook = 0;
        ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= FirstMark + 4; }));
        for (const KeyMapWatch::Stray& S : Watch->Strays(Watch->Mark()))
            FirstTook += S.Keycode == Keycode && S.Press;
        EXPECT_EQ(FirstTook + SecondTook, 1)
            << "the first program took the key " << FirstTook << " time(s), the second " << SecondTook;
        XSetInputFocus(Manager, None, RevertToNone, CurrentTime);
        XDestroyWindow(Second, Theirs);
        if (!W.Destroy)
            XDestroyWindow(Program, First);
        if (Frame != None)
            XDestroyWindow(Manager, Frame);
        XSync(Second, False);
        XSync(Program, False);
        XSync(Manager, False);
        Strayed = 0;
    }
    SecondWatch.reset();
    XCloseDisplay(Second);
    XDestroyWindow(Manager, Busy);
    XSync(Manager, False);
}

// The first program's window that has the focus goes with the focus set to follow the pointer,
// which is over a window of a second program (with a record of its own): the server gives the key
// typed then to that window, and the second program takes it from there. The first program, whose
// window had the focus last, takes it neither at once nor once a window of its own is focused next.
TEST_F(KeyRecord, AKeyTheServerGaveAnotherProgramsWindowUnderThePointerIsNotOurs)
{
    Display* Second = uitest::OpenDisplay();
    ASSERT_TRUE(Second);
    // The focus on a third program's window while the second record starts: the keys typed for
    // the start are neither program's.
    const Window Root = DefaultRootWindow(Manager);
    const Window Busy = MappedWindow(Manager, Root);
    XSync(Manager, False);
    XSetInputFocus(Manager, Busy, RevertToParent, CurrentTime);
    XSync(Manager, False);
    std::atomic<int> SecondStrayed{0};
    std::unique_ptr<KeyMapWatch> SecondWatch = SecondRecord(Second, SecondStrayed);
    ASSERT_TRUE(SecondWatch) << "the second record did not run";
    XDestroyWindow(Manager, Busy);
    XSync(Manager, False);
    Afresh();
    const Window First = MappedWindow(Program, Root);
    XSync(Program, False);
    XSetInputFocus(Manager, First, RevertToPointerRoot, CurrentTime);
    XSync(Manager, False);
    const Window Theirs = MappedWindow(Second, Root);
    XSelectInput(Second, Theirs, KeyPressMask);
    XSync(Second, False);
    XWarpPointer(Manager, None, Theirs, 0, 0, 0, 0, 50, 50);
    XSync(Manager, False);
    XDestroyWindow(Program, First);
    XSync(Program, False);
    const std::uint64_t FirstMark = Watch->Mark();
    Type();
    XEvent E;
    do
        XNextEvent(Second, &E);
    while (E.type != KeyPress || E.xkey.window != Theirs);
    std::vector<KeyMapWatch::Stray> Before;
    EXPECT_EQ(SecondWatch->Pressed(E.xkey.keycode, std::uint32_t(E.xkey.time), XK_a, 0, Before),
              unsigned(XK_a));
    for (const KeyMapWatch::Stray& S : Before)
        ADD_FAILURE() << "the second program took a key before the one its window was given: " << S.Keycode
                      << " " << S.Press << " at " << S.Time << " (given at " << E.xkey.time << ")";
    ASSERT_TRUE(Eventually([&] { return Watch->Mark() >= FirstMark + 2; }));
    int FirstTook = 0;
    for (const KeyMapWatch::Stray& S : Watch->Strays(Watch->Mark()))
        FirstTook += S.Keycode == Keycode && S.Press;
    PointerAway();
    for (const KeyMapWatch::Stray& S : StraysOnceOursFocused())
        FirstTook += S.Keycode == Keycode && S.Press && S.Time == std::uint32_t(E.xkey.time);
    EXPECT_EQ(FirstTook, 0)
        << "the key another program's window was given was taken by the first program too";
    SecondWatch.reset();
    XDestroyWindow(Second, Theirs);
    XSync(Second, False);
    XCloseDisplay(Second);
}
