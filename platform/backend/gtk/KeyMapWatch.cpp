#include "platform/backend/gtk/KeyMapWatch.h"

#include "platform/backend/gtk/KeyLayout.h"

#include <gdk/gdk.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/record.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <xcb/record.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace {

// A trace of what the record makes of the focus and the keys, for finding out where a key went:
// written, a line each, to the file DRAWMERE_KEY_TRACE names (none without it).
std::FILE* TraceFile()
{
    static std::FILE* const File = [] {
        const char* Name = std::getenv("DRAWMERE_KEY_TRACE");
        std::FILE* F = Name && *Name ? std::fopen(Name, "a") : nullptr;
        if (F)
            std::setvbuf(F, nullptr, _IOLBF, 0);
        return F;
    }();
    return File;
}

#define KEY_TRACE(...)                                                                                       \
    do {                                                                                                     \
        if (std::FILE* TraceTo = TraceFile())                                                                \
            std::fprintf(TraceTo, __VA_ARGS__);                                                              \
    } while (false)

// Whether connection D works: one the server broke (a client killed through it, or lost) is read
// through xcb, and Xlib learns of its end only by a request of its own, which it takes for the
// end of the program's own connection (ending the program).
bool Sound(::Display* D)
{
    return D && !xcb_connection_has_error(XGetXCBConnection(D));
}

// Closes D, unless broken: then it is left as it is (its memory, and its descriptor, go with the
// program).
void CloseSound(::Display* D)
{
    if (Sound(D))
        XCloseDisplay(D);
}

// The core requests that set key codes' symbols and the input focus (their numbers in the X
// protocol).
constexpr unsigned char ChangeKeyboardMappingRequest = 100;
// The core request that sets which keys set which modifiers.
constexpr unsigned char SetModifierMappingRequest = 118;
// The keyboard extension's name of the core keyboard (the master keyboard) in its requests.
constexpr unsigned UseCoreKeyboard = 0x100;
constexpr unsigned char SetInputFocusRequest = 42;
// The requests that make, move and take away windows (the focus goes with a window taken away).
constexpr unsigned char CreateWindowRequest = 1;
constexpr unsigned char ChangeWindowAttributesRequest = 2;
constexpr unsigned char DestroyWindowRequest = 4;
constexpr unsigned char DestroySubwindowsRequest = 5;
constexpr unsigned char ReparentWindowRequest = 7;
constexpr unsigned char MapWindowRequest = 8;
constexpr unsigned char MapSubwindowsRequest = 9;
constexpr unsigned char UnmapWindowRequest = 10;
constexpr unsigned char UnmapSubwindowsRequest = 11;
constexpr unsigned char CirculateWindowRequest = 13;
// The requests that set and delete a window's property: the root's naming of the window
// manager's own window, and a window's asking not to be focused.
constexpr unsigned char ChangePropertyRequest = 18;
constexpr unsigned char DeletePropertyRequest = 19;
// A request that changes nothing: sent around a reading of the keyboard layout, it marks in the
// record where the reading fell among the changes of the layout.
constexpr unsigned char GetInputFocusRequest = 43;
// The requests that grab the keyboard, or a key on a window, and let them go; the same through
// the input extension (as toolkits grab the master keyboard for their popups), whose request that
// sets a keyboard's focus is followed too.
constexpr unsigned char GrabKeyboardRequest = 31;
// A grab of the pointer may freeze the keyboard until its client lets it go on.
constexpr unsigned char GrabPointerRequest = 26;
constexpr unsigned char UngrabPointerRequest = 27;
constexpr unsigned char UngrabKeyboardRequest = 32;
constexpr unsigned char GrabKeyRequest = 33;
constexpr unsigned char UngrabKeyRequest = 34;
// A grab that froze the keyboard at a key lets the key go on (to the grab, or where it would have
// gone without it), the same through the input extensions.
constexpr unsigned char AllowEventsRequest = 35;
constexpr unsigned char AllowDeviceEventsRequest = 19;
constexpr unsigned char XIAllowEventsRequest = 53;
constexpr unsigned char GrabDeviceRequest = 13;
constexpr unsigned char UngrabDeviceRequest = 14;
constexpr unsigned char XISetFocusRequest = 49;
constexpr unsigned char SetDeviceFocusRequest = 21; // the older extension's
constexpr unsigned char XIGrabDeviceRequest = 51;
constexpr unsigned char XIUngrabDeviceRequest = 52;
// A key's grab on a window through the input extension, the older one's and the newer one's.
constexpr unsigned char GrabDeviceKeyRequest = 15;
constexpr unsigned char UngrabDeviceKeyRequest = 16;
constexpr unsigned char XIPassiveGrabDeviceRequest = 54;
constexpr unsigned char XIPassiveUngrabDeviceRequest = 55;

// The older input extension's events of a key pressed and released on one device, after its
// first event; the last byte names the device.
constexpr int DeviceKeyPressOffset = 1;
constexpr int DeviceKeyReleaseOffset = 2;

// The input extension's requests the record follows: grabs, and changes of the focus.
constexpr unsigned char InputRequests[] = {
    GrabDeviceRequest,      UngrabDeviceRequest,        XISetFocusRequest,
    XIGrabDeviceRequest,    XIUngrabDeviceRequest,      GrabDeviceKeyRequest,
    UngrabDeviceKeyRequest, XIPassiveGrabDeviceRequest, XIPassiveUngrabDeviceRequest,
    SetDeviceFocusRequest,  AllowDeviceEventsRequest,   XIAllowEventsRequest};

// A symbol given alone to a key's group through the core change of the map, as the server makes
// the group and GDK reads it.
struct KeyAlone {
    unsigned Small = 0;   // a letter of the server's case pairs: its small letter (else 0)
    unsigned Capital = 0; // its capital; another symbol: what GDK reads with Caps Lock on
};

KeyAlone CoreAlone(unsigned Symbol)
{
    KeySym Lower = NoSymbol, Upper = NoSymbol;
    XConvertCase(Symbol, &Lower, &Upper);
    // The server pairs the cases of the letters of the older symbol sets only (Latin 1 to 4,
    // Cyrillic, Greek), both cases within the letter's own set, and leaves the final small sigma
    // without a capital: such a group has the alphabetic type. Any other symbol (a Unicode one,
    // as typing tools give most characters; µ, ÿ) makes a group of one level.
    if (Lower != Upper && Symbol < 0x800 && Lower >> 8 == Symbol >> 8 && Upper >> 8 == Symbol >> 8 &&
        Symbol != XK_Greek_finalsmallsigma)
        return {unsigned(Lower), unsigned(Upper)};
    // Caps Lock, which a one-level type leaves, has GDK read the symbol as its capital.
    return {0, gdk_keyval_to_upper(Symbol)};
}

// Whether the input extension's request Minor grabs or lets go.
constexpr bool GrabsInput(unsigned char Minor)
{
    return Minor != XISetFocusRequest && Minor != SetDeviceFocusRequest &&
           std::find(std::begin(InputRequests), std::end(InputRequests), Minor) != std::end(InputRequests);
}

// The input extension as the server has it (Major 0: none), and its master keyboard's id.
struct InputExtension {
    int Major = 0;
    unsigned Keyboard = 0;
    unsigned Pointer = 0; // the master pointer, paired with the keyboard
    int EventBase = 0;    // the first of its events (0: none)
};

class XKeyMapWatch final : public KeyMapWatch {
public:
    XKeyMapWatch(::Display* X, int EventBase) : Display(X), XkbEventBase(EventBase)
    {
        // The symbols every key code has at the start.
        int Min = 0, Max = 0, PerKey = 0;
        XDisplayKeycodes(Display, &Min, &Max);
        if (KeySym* Symbols = XGetKeyboardMapping(Display, KeyCode(Min), Max - Min + 1, &PerKey)) {
            for (int K = 0; K <= Max - Min; ++K)
                for (int Level = 0; Level < PerKey && !Keys[unsigned(Min + K)].Last; ++Level)
                    Keys[unsigned(Min + K)].Last = unsigned(Symbols[K * PerKey + Level]);
            XFree(Symbols);
        }
        if (pipe2(Stop, O_CLOEXEC) != 0)
            Stop[0] = Stop[1] = -1;
        Thread = std::thread([this] { Run(); });
    }
    ~XKeyMapWatch() override
    {
        const char Byte = 0;
        if (Stop[1] >= 0 && write(Stop[1], &Byte, 1) != 1) {
            // The thread ends with the connection below at the latest.
        }
        Thread.join();
        XCloseDisplay(Display);
        for (int Fd : Stop)
            if (Fd >= 0)
                close(Fd);
    }

    void Ours(unsigned long, unsigned long) override {}
    void Released(unsigned, std::uint32_t) override {}
    std::vector<Stray> Strays(std::uint64_t) override { return {}; }
    bool Unsure() override { return false; }
    std::uint64_t Mark() override { return 0; }

    unsigned Pressed(unsigned Keycode, std::uint32_t Time, unsigned Keyval, unsigned State,
                     std::vector<Stray>&) override
    {
        const bool Shift = State & ShiftMask;
        std::lock_guard<std::mutex> Lock(Mutex);
        Key& K = Keys[Keycode];
        Forget(K, Time);
        // A change heard of before the press came is the press's own: GDK may have read the key
        // map later than the press (none, or a later character's symbol).
        if (!K.Changes.empty() && !Later(K.Changes.front().Time, Time)) {
            const Change C = K.Changes.front();
            K.Changes.pop_front();
            return Shift ? C.Shifted : C.Symbol;
        }
        // Read at once, before the change was heard of: the change is left out when it comes.
        if (Keyval) {
            K.Read.push_back(Change{Time, Keyval, Keyval});
            if (K.Read.size() > 64)
                K.Read.pop_front();
        }
        return Keyval;
    }

private:
    // A change of a key code's map to a symbol, at a server time; or a press GDK read.
    struct Change {
        std::uint32_t Time;
        unsigned Symbol;
        unsigned Shifted = 0; // with Shift held
    };
    struct Key {
        std::deque<Change> Changes; // not yet taken by a press, oldest first
        std::deque<Change> Read;    // presses read rightly before their change was heard of
        unsigned Last = 0;          // the symbol the key code had at the last news of it
    };

    // Server times wrap after 49 days: compared by their difference.
    static bool Later(std::uint32_t A, std::uint32_t B) { return std::int32_t(A - B) > 0; }

    // What is older than ten seconds at Now: no press is that late.
    static void Forget(Key& K, std::uint32_t Now)
    {
        for (std::deque<Change>* Q : {&K.Changes, &K.Read})
            while (!Q->empty() && Later(Now - 10000, Q->front().Time))
                Q->pop_front();
    }

    void Run()
    {
        pollfd Fds[2] = {{ConnectionNumber(Display), POLLIN, 0}, {Stop[0], POLLIN, 0}};
        for (;;) {
            while (XPending(Display)) {
                XEvent E;
                XNextEvent(Display, &E);
                if (E.type != XkbEventBase)
                    continue;
                const auto& Xkb = reinterpret_cast<const XkbEvent&>(E);
                if (Xkb.any.xkb_type == XkbMapNotify && (Xkb.map.changed & XkbKeySymsMask) &&
                    Xkb.map.num_key_syms > 0)
                    Noted(Xkb.map.time, Xkb.map.first_key_sym, Xkb.map.num_key_syms);
            }
            if (poll(Fds, Stop[0] >= 0 ? 2 : 1, -1) < 0)
                continue;
            if (Fds[1].revents || (Fds[0].revents & (POLLERR | POLLHUP)))
                return;
        }
    }

    // The symbols of the key codes First.. as the server has them now, just after it told of
    // their change.
    void Noted(Time When, unsigned First, unsigned Count)
    {
        int PerKey = 0;
        KeySym* Symbols = XGetKeyboardMapping(Display, KeyCode(First), int(Count), &PerKey);
        if (!Symbols)
            return;
        std::lock_guard<std::mutex> Lock(Mutex);
        for (unsigned I = 0; I < Count; ++I) {
            // The plain and the shifted symbol (a letter's two cases); one alone serves both.
            const KeySym* Levels = Symbols + I * unsigned(PerKey);
            const unsigned Plain = PerKey > 0 ? unsigned(Levels[0]) : 0;
            const unsigned Shifted = PerKey > 1 && Levels[1] ? unsigned(Levels[1]) : Plain;
            const unsigned Symbol = Plain ? Plain : Shifted;
            Key& K = Keys[First + I];
            // Only a spare key code given a symbol counts (the server tells of one change several
            // times); a key that had one before is a layout changed, which GDK reads rightly.
            const bool Spare = K.Last == 0;
            K.Last = Symbol;
            if (!Symbol || !Spare)
                continue;
            Forget(K, std::uint32_t(When));
            // Pressed and read before this news came: the press took it already.
            auto Read = std::find_if(K.Read.begin(), K.Read.end(), [&](const Change& C) {
                return (C.Symbol == Plain || C.Symbol == Shifted) && !Later(std::uint32_t(When), C.Time);
            });
            if (Read != K.Read.end()) {
                K.Read.erase(K.Read.begin(), Read + 1);
                continue;
            }
            K.Changes.push_back(Change{std::uint32_t(When), Symbol, Shifted});
            if (K.Changes.size() > 64)
                K.Changes.pop_front();
        }
        XFree(Symbols);
    }

    ::Display* Display;
    int XkbEventBase;
    int Stop[2] = {-1, -1};
    std::mutex Mutex;
    std::map<unsigned, Key> Keys;
    std::thread Thread;
};

// The server's own record of what happened, in the order it happened: every change of the key
// map made through the core request (the one typing tools use, with the symbols in it), every
// change of the input focus and every key, whichever program it went to. A press of a key code
// that such a change gave its symbol is named by that symbol, read from the change itself, so
// nothing hangs on how soon after the press the key map is asked. A press waits (bounded) for
// the record to reach it.
class RecordedKeyMap final : public KeyMapWatch {
public:
    // LayoutConnection: the one the keyboard layout is read on (nullptr: none), recorded as any
    // other program's.
    // MarkConnection, NoticesConnection: the connections a press asks its mark on and the
    // changes of the windows on the root are told to.
    RecordedKeyMap(::Display* ControlConnection, ::Display* DataConnection, ::Display* LayoutConnection,
                   ::Display* MarkConnection, ::Display* NoticesConnection, XRecordContext C, int XkbOpcode,
                   InputExtension In, std::function<void()> Strayed, const int (&StopPipe)[2],
                   std::chrono::milliseconds Bound)
        : Control(ControlConnection), Data(DataConnection), Reader(LayoutConnection),
          Notices(NoticesConnection), Marker(MarkConnection), Context(C), XkbMajor(XkbOpcode), Input(In),
          OnStray(std::move(Strayed)), HoldBound(Bound)
    {
        Stop[0] = StopPipe[0];
        Stop[1] = StopPipe[1];
        Root = DefaultRootWindow(Control);
        ControlBase = xcb_get_setup(XGetXCBConnection(Control))->resource_id_base;
        if (const xcb_setup_t* Setup = Reader ? xcb_get_setup(XGetXCBConnection(Reader)) : nullptr)
            ReaderBase = Setup->resource_id_base;
        if (const xcb_setup_t* Setup = Marker ? xcb_get_setup(XGetXCBConnection(Marker)) : nullptr)
            MarkerBase = Setup->resource_id_base;
        Window F = None;
        int Revert = 0;
        XGetInputFocus(Control, &F, &Revert);
        Focus = F;
        // A window manager that started before the record may hold the focus on its own window
        // already (one that focuses no window as it maps): keys typed into it reach no program.
        WmWindow = ManagerWindow();
        CheckAtom = XInternAtom(Control, "_NET_SUPPORTING_WM_CHECK", False);
        ClockAtom = XInternAtom(Control, "_DRAWMERE_KEY_RECORD_CLOCK", False);
        UserTimeAtom = XInternAtom(Control, "_NET_WM_USER_TIME", False);
        UserTimeWindowAtom = XInternAtom(Control, "_NET_WM_USER_TIME_WINDOW", False);
        // A connection of its own is told of every change of the windows on the root, in the
        // record among the keys (the record leaves out what it sends the connection that made it).
        if (Notices) {
            NoticesBase = xcb_get_setup(XGetXCBConnection(Notices))->resource_id_base;
            XSelectInput(Notices, Root, SubstructureNotifyMask | FocusChangeMask);
            XSync(Notices, False);
            // Recorded for that connection alone: the server records no event it sends a client
            // whose requests are recorded with their errors.
            // The focus events on the root tell of a grab of the keyboard there, which the
            // record may not have seen asked for.
            XRecordRange* Sent[2] = {XRecordAllocRange(), XRecordAllocRange()};
            if (Sent[0] && Sent[1]) {
                Sent[0]->delivered_events.first = CreateNotify;
                Sent[0]->delivered_events.last = CirculateNotify;
                Sent[1]->delivered_events.first = FocusIn;
                Sent[1]->delivered_events.last = FocusOut;
                XRecordClientSpec Spec = NoticesBase;
                XRecordRegisterClients(Control, Context, XRecordFromClientTime, &Spec, 1, Sent, 2);
                XSync(Control, False);
            }
            for (XRecordRange* R : Sent)
                if (R)
                    XFree(R);
        }
        Thread = std::thread([this] { Run(); });
    }
    ~RecordedKeyMap() override
    {
        const char Byte = 0;
        if (Stop[1] >= 0 && write(Stop[1], &Byte, 1) != 1) {
            // The thread ends with the connection below at the latest.
        }
        Thread.join();
        // The record's connection waits on the record until it is stopped: stopped first, or
        // closing that connection would wait for ever.
        if (Sound(Control)) {
            XRecordDisableContext(Control, Context);
            XSync(Control, False);
        }
        CloseSound(Data);
        if (Sound(Control))
            XRecordFreeContext(Control, Context);
        for (::Display* D : {Control, Reader, Notices, Marker})
            CloseSound(D);
        for (int Fd : Stop)
            if (Fd >= 0)
                close(Fd);
    }

    void Ours(unsigned long Base, unsigned long Mask) override
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        OurBase = Base;
        OurMask = Mask;
        // Set before the program's first window shows; a start with the keys going to no window
        // takes them.
        LastOurs = Nobodys(Focus);
    }

    unsigned Pressed(unsigned Keycode, std::uint32_t Time, unsigned Keyval, unsigned State,
                     std::vector<Stray>& Before) override
    {
        std::unique_lock<std::mutex> Lock(Mutex);
        // A key that reached no window (a stray, or one waiting for the window given the focus
        // next) is never the one GDK gives, though the next press of the same key may come in the
        // same millisecond: taken for it, the waiting key would be lost.
        // One that went to another program (a grab of its own took it) is not either, unless the
        // record holds no other: GDK's may come in the same millisecond, after it in the record.
        const auto MatchAny = [&](bool Others) {
            return std::find_if(Keys.begin(), Keys.end(), [&](const Key& K) {
                return K.Press && K.Keycode == Keycode && K.Time == Time && K.To != Went::Stray &&
                       K.To != Went::Waiting && K.To != Went::WaitingOurs && (Others || K.To != Went::Others);
            });
        };
        const auto Unshared = [&] { return MatchAny(false) != Keys.end(); };
        auto Match = [&] {
            const auto It = MatchAny(false);
            return It != Keys.end() ? It : MatchAny(true);
        };
        // Another press of the same key in the same millisecond that the window under the pointer
        // decides is settled first: one that reached no window, taken for the press GDK gives,
        // would be lost.
        const auto Settling = [&] {
            return std::any_of(Keys.begin(), Keys.end(), [&](const Key& K) {
                return K.Press && K.Keycode == Keycode && K.Time == Time && K.To == Went::Placing;
            });
        };
        const auto Settle = [&] {
            if (Settling() && !Ended)
                Arrived.wait_for(Lock, std::chrono::seconds(2), [&] { return Ended || !Settling(); });
        };
        Settle();
        auto It = Match();
        // The record comes on its own connection and may lag the event GDK read, by many keys in a
        // burst. The server recorded the press before it sent it, so a mark asked for now shows in
        // the record after it: the press is waited for until the record holds it, a later key (the
        // record is in the server's order), or the mark (the server left the press out), for as
        // long as the record gets on (a key or a mark recorded within two seconds) and a minute at
        // most without: on a busy machine the server and the record's threads may wait long for
        // their turn, and a press answered before the record came to it would be misnamed. After
        // a press that did not show, while the record has recorded nothing since, the next is
        // waited for two seconds without the record getting on, unless the server has answered
        // the mark or the record's connection holds what its thread has not read yet (the record
        // is on its way), so that a record held up (another program holding the server) slows no
        // more than one key for long. Without a connection to ask a mark on, the press is waited
        // for while the record gets on, or while its thread works through what the server sent or
        // waits for the server's answer to a question of its own, a minute at most without a key
        // recorded, and two seconds once that thread has nothing left to do; after a press that
        // did not show, not once that thread has nothing left to do.
        const auto Passed = [&] { return Latest && Later(Latest, Time); };
        const bool Recovering = Lagging && Serials == LaggedAt && MarksShown == LaggedMarks;
        std::uint64_t Asked = 0;
        // Found only as another program's (or not yet), the press GDK gives is waited for: such
        // a one is taken only once the record has come past it.
        const auto Found = [&] { return Unshared() || Passed(); };
        if (!Unshared() && !Ended && !Passed() && !(Recovering && !Working && !Marker)) {
            Asked = AskMark(Lock);
            UntilRecorded(Lock, Asked, Recovering, Found);
            // What the record came to may be such a press, still being placed: settled first.
            // Found to have reached no window, the press GDK gives is a later one, waited for as
            // this one was.
            if (Settling()) {
                Settle();
                if (!Found() && !Ended)
                    UntilRecorded(Lock, AskMark(Lock), Recovering, Found);
            }
            It = Match();
            if (It == Keys.end() && !Passed()) {
                Lagging = true;
                LaggedAt = Serials;
                LaggedMarks = MarksShown;
            }
        }
        if (It == Keys.end()) {
            KEY_TRACE("press %u at %u from GDK: not in the record\n", Keycode, unsigned(Time));
            return GaveUp(Keycode, Time, Keyval, State);
        }
        KEY_TRACE("press %u at %u from GDK: key %llu, to %d\n", Keycode, unsigned(Time),
                  static_cast<unsigned long long>(It->Serial), int(It->To));
        Lagging = false;
        // The record holds a press of the key code in this millisecond, but one given the
        // character of a later change: this press's own was left out of the record.
        if (const Given* Own = LeftOut(*It, Time)) {
            LastGiven[Keycode] = Own->Index;
            if (const unsigned Symbol = NamedGiven(*Own, Keycode, State))
                return Symbol;
        }
        // GDK read the key by the key map the server had when GDK came to it. With no change of
        // the map since the press, that is the map of the press, and GDK's reading (a symbol, or
        // none) is right
        // whatever the record makes of the map (a layout set for another keyboard, a change the
        // server refused or made otherwise than the record takes it to). Every change the server
        // made before GDK's reading is in the record once it shows a mark asked for now (the one
        // asked for above, if any: GDK had read the key by then).
        if (It->Changed == MapChanges && Marker && !Ended) {
            UntilRecorded(Lock, Asked ? Asked : AskMark(Lock), false, [] { return false; });
            It = Match();
            if (It == Keys.end())
                return Keyval;
        }
        const bool ReadRightly = It->Changed == MapChanges && Marker && MarksShown >= MarksAsked;
        // The layout of the press is read from the server just after it was loaded; waited for
        // as the press itself is (once only while it does not come, never without a connection
        // to read it on), so that this key and the strays before it are named by it.
        // Keys before it still being placed are settled first (bounded as the press itself is).
        auto Placing = [&] {
            return std::any_of(Keys.begin(), It, [](const Key& B) { return B.To == Went::Placing; });
        };
        if (Placing() && !Ended) {
            const std::uint64_t Serial = It->Serial;
            Arrived.wait_for(Lock, std::chrono::seconds(2), [&] {
                It = std::find_if(Keys.begin(), Keys.end(), [&](const Key& K) { return K.Serial == Serial; });
                return Ended || It == Keys.end() || !Placing();
            });
            if (It == Keys.end())
                return Keyval;
        }
        const std::int64_t Needed = std::int64_t(It->Layout);
        if (Settled < Needed && !LayoutLagging && !Ended && ReaderBase) {
            WaitForLayout(Lock, Needed);
            It = Match();
            if (It == Keys.end())
                return Keyval;
        }
        if (Settled >= Needed)
            LayoutLagging = false;
        const Key K = *It;
        GdkDown.set(K.Keycode & 0xff);
        // The keys before it went to other programs, or to none (strays, taken first). Keys that
        // may have reached a window of ours and did not, as GDK gave a later one, reached none.
        // Keys typed with the focus on none after another program's window went wait for the
        // window that takes the keys next: this one of ours.
        for (auto B = Keys.begin(); B != It; ++B)
            if ((B->To == Went::Stray || B->To == Went::Maybe || Undecided(B->To)) && !B->FromGdk)
                Before.push_back(HandOn(*B));
        // Presses of ours recorded in the same millisecond before it stay: the record may have
        // left this press out and taken it for a later one of the same key, and GDK gives those
        // still.
        const auto Kept = [&](const Key& B) {
            return B.Serial != K.Serial && B.Press && B.To == Went::Ours && B.Time == Time;
        };
        bool KeptAny = false;
        for (auto B = Keys.begin(); B != It + 1; ++B)
            if (!Kept(*B))
                Consumed(*B);
            else
                KeptAny = true;
        // Taken for this press, it is the server's order up to here (unless presses of the same
        // millisecond before it stay, which GDK may give after it).
        if (!KeptAny)
            PressesGiven = std::max(PressesGiven, K.Presses);
        Keys.erase(std::remove_if(Keys.begin(), It + 1, [&](const Key& B) { return !Kept(B); }), It + 1);
        ForgetLayouts();
        if (ReadRightly)
            return Keyval;
        // GDK read the key by the layout the server had when GDK came to it, which may be a later
        // one; the layout of the press names it (or the symbols a change of the map gave its key
        // code then), with the press's own group and modifiers.
        if (const unsigned Symbol = NameOf(K, State))
            return Symbol;
        return Keyval;
    }

    // Asks the server for a mark on the press's connection (0: none to ask on), without waiting
    // for its answer: the record shows the mark after everything the server did before it.
    std::uint64_t AskMark(std::unique_lock<std::mutex>& Lock)
    {
        if (!Marker || Ended)
            return 0;
        const std::uint64_t Asked = ++MarksAsked;
        xcb_connection_t* C = XGetXCBConnection(Marker);
        Lock.unlock();
        const unsigned Sequence = xcb_get_input_focus(C).sequence;
        xcb_flush(C);
        Lock.lock();
        MarksOut.emplace_back(Asked, Sequence);
        return Asked;
    }

    // Whether the server has answered the mark Asked: the record holds it, on its way to its
    // thread. The answers are taken as they come.
    bool MarkAnswered(std::uint64_t Asked)
    {
        xcb_connection_t* C = XGetXCBConnection(Marker);
        while (!MarksOut.empty()) {
            void* Reply = nullptr;
            xcb_generic_error_t* Error = nullptr;
            if (!xcb_poll_for_reply(C, MarksOut.front().second, &Reply, &Error))
                break;
            std::free(Reply);
            std::free(Error);
            MarksAnswered = MarksOut.front().first;
            MarksOut.pop_front();
        }
        return MarksAnswered >= Asked;
    }

    // Whether the record's connection holds what its reading thread has not read yet.
    bool Unread() const
    {
        int Bytes = 0;
        return ioctl(xcb_get_file_descriptor(XGetXCBConnection(Data)), FIONREAD, &Bytes) == 0 && Bytes > 0;
    }

    // Waits until Done holds or the record shows the mark Asked (0: none asked), for as long as
    // the record gets on (a key or a mark recorded within two seconds) and a minute at most
    // without. Quick: two seconds without the record getting on at most, unless the server has
    // answered the mark or the record's connection holds what was not read yet. With no mark, as
    // long as the record's thread works (not at all when Quick).
    void UntilRecorded(std::unique_lock<std::mutex>& Lock, std::uint64_t Asked, bool Quick,
                       const std::function<bool()>& Done)
    {
        auto Since = std::chrono::steady_clock::now();
        std::uint64_t Seen = Serials, SeenMarks = MarksShown;
        while (!Arrived.wait_for(Lock, std::chrono::seconds(2),
                                 [&] { return Ended || Done() || (Asked && MarksShown >= Asked); })) {
            if (Serials != Seen || MarksShown != SeenMarks) {
                Seen = Serials;
                SeenMarks = MarksShown;
                Since = std::chrono::steady_clock::now();
                continue;
            }
            const bool OnItsWay = Asked ? MarkAnswered(Asked) || Unread() : Working && !Quick;
            if (std::chrono::steady_clock::now() - Since > std::chrono::minutes(1) ||
                (!OnItsWay && (Quick || !Asked)))
                return;
        }
    }

    // A press the record could not answer for in time (it lags, or stopped): GDK's reading
    // stands; with none, the symbols the record last heard a core change give its key code name
    // it. Read by neither, the press is handed on as a stray once the record comes to it, so that
    // the character still reaches the program; read, it is not handed on again.
    unsigned GaveUp(unsigned Keycode, std::uint32_t Time, unsigned Keyval, unsigned State)
    {
        unsigned Symbol = Keyval;
        const bool Recorded = std::any_of(Keys.begin(), Keys.end(), [&](const Key& K) {
            return K.Press && K.Keycode == Keycode && K.Time == Time;
        });
        if (Recorded)
            return Keyval;
        // The server leaves keys out of the record now and then when the record's connection is
        // backed up (it never leaves out a request): a key code given its symbol for the press
        // alone is named by the first change of its symbols after the one the last press of that
        // key code had, made before the press and after the presses recorded before it (GDK read
        // the key map later, and found none or the next character's).
        if (const auto H = Givens.find(Keycode); H != Givens.end()) {
            const auto& Changes = H->second;
            const std::uint64_t After = LastGiven[Keycode];
            const std::uint64_t Earlier = PressesBefore(Time);
            // The change in force at the press: the last made before the last press recorded
            // before it, when it gives symbols (another key may be typed between a change and its
            // press: Shift held for it, a letter typed meanwhile; the changes made after that
            // press may as well be the next character's, given once this press was made); else,
            // of those made between that press and the first recorded after it (the press's own
            // stretch, in which a typing tool gives the character, presses and gives it back),
            // the first that gives symbols.
            const Given* Own = nullptr;
            const Given* Before = nullptr;
            for (const Given& C : Changes) {
                // A request's time is the server's clock as it last read it, which may be behind
                // a key's: only a change whose time is after the press's is surely not its own.
                if (C.Index <= After || Later(C.Time, Time) || C.After > Earlier)
                    continue;
                if (C.After < Earlier)
                    Before = &C;
                else if (!Own && C.Gives())
                    Own = &C;
            }
            if (const Given* C = Before && Before->Gives() ? Before : Own) {
                LastGiven[Keycode] = C->Index;
                if (const unsigned Named = NamedGiven(*C, Keycode, State))
                    Symbol = Named;
            }
        }
        if (const auto C = Codes.find(Keycode); !Symbol && C != Codes.end())
            Symbol = NamedRemapped(*C->second, Keycode, Layout, State);
        // Kept until the record comes to the press or passes it (a bound for a record that stopped).
        Unanswered.push_back(Unanswer{Keycode, Time, Symbol != 0});
        if (Unanswered.size() > 4096)
            Unanswered.pop_front();
        return Symbol;
    }

    void Released(unsigned Keycode, std::uint32_t Time) override
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        for (Key& K : Keys)
            if (!K.Press && !K.FromGdk && K.Keycode == Keycode && K.Time == Time) {
                K.FromGdk = true;
                return;
            }
        // Not recorded yet: taken when the record comes to it.
        GdkReleases.emplace_back(Keycode, Time);
        if (GdkReleases.size() > 256)
            GdkReleases.pop_front();
    }

    std::vector<Stray> Strays(std::uint64_t Upto) override
    {
        std::unique_lock<std::mutex> Lock(Mutex);
        // Up to a mark, the keys before it still being placed are waited for (bounded, as a press
        // waits for the record): the record has them placed once the server answers it.
        if (Upto && !Ended)
            Arrived.wait_for(Lock, std::chrono::seconds(2), [&] {
                return Ended || std::none_of(Keys.begin(), Keys.end(), [&](const Key& K) {
                           return K.To == Went::Placing && K.Serial <= Upto;
                       });
            });
        ReleaseHeld();
        std::vector<Stray> Out;
        // Up to the first press GDK is still to give the program, or the first key that may
        // still come from GDK (known when GDK gives a later one, or has given all it had).
        while (!Keys.empty() && !(Keys.front().Press && Keys.front().To == Went::Ours)) {
            const Key& K = Keys.front();
            if ((K.To == Went::Maybe && !K.FromGdk && K.Serial > Upto) || Undecided(K.To) ||
                K.To == Went::Held || K.To == Went::Placing)
                break;
            if ((K.To == Went::Stray || K.To == Went::Maybe) && !K.FromGdk)
                Out.push_back(HandOn(K));
            Consumed(Keys.front());
            Keys.pop_front();
        }
        ForgetLayouts();
        return Out;
    }

    bool Unsure() override
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return std::any_of(Keys.begin(), Keys.end(),
                           [](const Key& K) { return K.To == Went::Maybe && !K.FromGdk; });
    }

    std::uint64_t Mark() override
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return Serials;
    }

private:
    // Maybe: to the window under the pointer (the focus gone from ours to the pointer's root).
    // Waiting, WaitingMaybe: to none, or to the window under the pointer, after the window of
    // another program that had the focus went; the keys are ours if the next window given the
    // focus is.
    // WaitingOurs: to none after a window of ours that had the focus went; the keys are ours
    // unless the next window given the focus is another program's (whose program takes them, as
    // keys typed after a window of another's went are ours), and ours when no window is given it
    // within WaitLimit. Every program on the desktop can tell so from the server alone: a key is
    // never taken by two.
    // Held: taken by a grab that froze the keyboard, which may yet give it back.
    // Placing: the window under the pointer decides, and windows may have been shown or hidden
    // between the key and the record's look at the screen: settled once the record has read up to
    // a point where it holds the server still.
    enum class Went { Ours, Others, Stray, Maybe, Waiting, WaitingMaybe, Held, Placing, WaitingOurs };

    static bool Undecided(Went To)
    {
        return To == Went::Waiting || To == Went::WaitingMaybe || To == Went::WaitingOurs;
    }

    // Where a key waiting for a window went once the focus was given to one: to ours (Ours), or
    // to another program's.
    static Went FocusedOn(Went To, bool Ours)
    {
        return !Ours ? Went::Others : To == Went::WaitingMaybe ? Went::Maybe : Went::Stray;
    }

    // A grab of the keyboard (Key: started by that key's press, until its release), and a key's
    // grab on a window.
    struct Grab {
        unsigned long Client;
        unsigned long Window;
        unsigned Key = 0;
        unsigned Device = 0;      // a keyboard behind the master, grabbed alone
        bool Frozen = false;      // the keyboard frozen (at the key that started it, or from the start)
        std::uint64_t Serial = 0; // the key the keyboard froze at, once sent to the grab (0: none)
        bool Refreeze = false;    // let go on for one key: the keyboard freezes again at the next
        bool Pointer = false;     // a grab of the pointer (Frozen: the keyboard too, taking no key)
        bool PointerFrozen = false;
    };
    struct KeyGrab {
        unsigned long Client;
        unsigned long Window;
        unsigned Key;
        unsigned Modifiers;
        unsigned Device = 0;  // through the input extension: the keyboard named (0: the core grab)
        bool Freezes = false; // the keyboard frozen at the key until the grabbing client lets it go on
        // Asked through the newer input extension, whose answer (granted or refused) the record
        // does not read; Doubtful: refused, as far as the record can tell.
        bool Unread = false;
        bool Doubtful = false;
        // A grab of any key (or any modifiers) that its client let go for some keys (or some
        // modifier combinations) takes the others only.
        std::bitset<256> KeysLetGo{}, ModifiersLetGo{};

        // Whether it takes Keycode pressed with the modifiers Modifiers.
        bool Takes(unsigned Keycode, unsigned Modifiers) const
        {
            return (Key == AnyKey ? !KeysLetGo.test(Keycode & 0xff) : Key == Keycode) &&
                   (this->Modifiers == AnyModifier ? !ModifiersLetGo.test(Modifiers & 0xff)
                                                   : this->Modifiers == Modifiers);
        }
    };
    // A key as the record has it, with the symbols a core change of the map gave its key code
    // (none: the key code's symbols are the keyboard layout's, which GDK reads rightly).
    struct Key {
        unsigned Keycode;
        std::uint32_t Time;
        bool Press;
        unsigned State;
        Went To;
        std::uint64_t Serial = 0; // the count of keys recorded up to this one
        std::uint64_t Layout = 0; // the keyboard layout it was typed in (layouts loaded before it)
        // The symbols a core change of the map gave the key code, as the request listed them
        // (none: the layout's).
        std::shared_ptr<const std::vector<unsigned>> Remapped;
        // Held: the windows under the pointer when it was typed, if they decide where it goes.
        std::shared_ptr<const std::vector<unsigned long>> Under;
        // Held: sent to the grab, which froze the keyboard at it (it may yet give it back).
        bool Froze = false;
        std::uint64_t Changed = 0; // the changes of the key map recorded before it
        unsigned Device = 0;       // the keyboard behind the master it was typed on (0: not known)
        std::uint64_t Given = 0;   // the last change of its key code's symbols before it (0: none)
        std::uint64_t Presses = 0; // the presses recorded up to this one
        bool FromGdk = false;      // a release GDK gave the program: never a stray
        // When the record came to it: a key waiting for a window is settled WaitLimit later at
        // the latest, whether or not anything else happens on the server by then.
        std::chrono::steady_clock::time_point Heard = std::chrono::steady_clock::now();
    };

    // A change of a key code's symbols, numbered in order: through the core request (Symbols, as
    // it lists them) or the keyboard extension's map request (Extension, the key as it gives it);
    // neither: given back to the layout, or given none.
    struct Given {
        std::uint64_t Index;
        std::uint32_t Time;
        std::shared_ptr<const std::vector<unsigned>> Symbols;
        std::uint64_t After; // the presses recorded before it
        std::shared_ptr<const KeyLayout::KeyGiven> Extension = nullptr;
        std::uint64_t Loaded = 0; // given back by a layout loaded by name: that layout (0: not a load)
        bool Alone = false;       // the request changed this key code alone (a typing tool's character)

        bool Gives() const { return Symbols || Extension; }
    };

    // Server times wrap after 49 days: compared by their difference.
    static bool Later(std::uint32_t A, std::uint32_t B) { return std::int32_t(A - B) > 0; }

    // How long (in milliseconds of server time) keys typed into no window wait for a window.
    static constexpr std::uint32_t WaitLimit = 5000;

    // K handed on to the program as a stray: a press is down for it until its release is.
    Stray HandOn(const Key& K)
    {
        KEY_TRACE("key %u %s at %u handed on (to %d)\n", K.Keycode, K.Press ? "press" : "release",
                  unsigned(K.Time), int(K.To));
        StrayDown.set(K.Keycode & 0xff, K.Press);
        return StrayOf(K);
    }

    Stray StrayOf(const Key& K) const
    {
        const unsigned Symbol = NameOf(K, K.State);
        return Stray{K.Keycode, K.Time, K.Press, K.State, Symbol, Symbol};
    }

    // The symbol of key K with the modifiers and group of State (0: not known).
    unsigned NameOf(const Key& K, unsigned State) const
    {
        if (K.Remapped)
            return NamedRemapped(*K.Remapped, K.Keycode, K.Layout, State);
        if (Layouts.count(K.Layout) || !K.Given)
            return Named(K.Keycode, K.Layout, State);
        // The layout it was typed in is not known: made from one the record never read (changed
        // again while the record read it, as a compiler installing layouts one after the other
        // does). The change of the map that last gave its key code symbols before it names it, by
        // the groups and types it gave them, as a layout installed whole gives every key's.
        return NamedByChange(K, State);
    }

    // Key K named by the change of the map through the keyboard extension that last gave its key
    // code symbols before it (0: none, or one made otherwise: a layout loaded by name gives every
    // key code back).
    unsigned NamedByChange(const Key& K, unsigned State) const
    {
        const auto H = Givens.find(K.Keycode);
        if (H == Givens.end())
            return 0;
        const auto C = std::find_if(H->second.begin(), H->second.end(),
                                    [&](const Given& G) { return G.Index == K.Given; });
        return C != H->second.end() && C->Extension ? NamedGiven(*C, K.Keycode, State) : 0;
    }

    // The symbol of Keycode, given the symbols Core by a core change of the map (in the core
    // order: the first group's two levels, the second's, then the further groups'), with the
    // modifiers and group of State. The server makes the key's groups and their types from those
    // symbols as the keyboard extension lays down (a letter's two cases: Caps Lock takes the
    // second; the second group's symbols only when they differ from the first's), with the
    // layout's own types; a group past the key's last is brought into range as the key's setting
    // says (wrapped when it has none). A symbol given alone for a group is read as the server
    // makes it and GDK reads it (CoreAlone): a small letter of the server's case pairs types its
    // capital with Shift or with Caps Lock on; any other symbol is typed at every level, as its
    // capital with Caps Lock on. Except that a capital given alone is the capital at every level:
    // typing tools give a capital alone and press it without Shift (the server would read the
    // small letter). Without a layout read, Shift or Caps Lock picks a letter's case.
    // A press of Keycode with State named by the change C of its symbols (0: none at its level).
    // The keyboard extension gives the key its types too: its level is the one the layout's type
    // names for the modifiers.
    unsigned NamedGiven(const Given& C, unsigned Keycode, unsigned State) const
    {
        if (C.Symbols)
            return NamedRemapped(*C.Symbols, Keycode, Layout, State);
        if (!C.Extension)
            return 0;
        auto L = Layouts.find(Layout);
        if (L == Layouts.end())
            L = Layouts.begin(); // the canonical types are every layout's
        if (L != Layouts.end())
            return L->second->SymbolOf(*C.Extension, State);
        return C.Extension->Symbols.empty() ? 0 : C.Extension->Symbols[0];
    }

    unsigned NamedRemapped(const std::vector<unsigned>& Core, unsigned Keycode, std::uint64_t In,
                           unsigned State) const
    {
        auto L = Layouts.find(In);
        if (L == Layouts.end())
            L = Layouts.begin(); // the canonical types are every layout's
        XkbDescPtr Map = L != Layouts.end() ? L->second->Map() : nullptr;
        if (!Map || !Map->map || Map->map->num_types < XkbNumRequiredTypes) {
            const unsigned First = Core.empty() ? 0 : Core[0];
            if (First && !(Core.size() > 1 && Core[1])) {
                const KeyAlone A = CoreAlone(First);
                if (A.Small)
                    return First == A.Capital || State & (ShiftMask | LockMask) ? A.Capital : A.Small;
                return State & LockMask ? A.Capital : First;
            }
            const unsigned Second = Core.size() > 1 && Core[1] ? Core[1] : First;
            return State & ShiftMask ? Second : First ? First : Second;
        }
        std::vector<KeySym> Symbols(Core.begin(), Core.end());
        // The key's groups whose types the layout set explicitly keep them, and so their levels:
        // the core symbols past a group's first two are its further levels (a key map written back
        // as it was keeps every key's AltGr levels).
        int Types[XkbNumKbdGroups] = {};
        unsigned Kept = 0;
        if (Keycode >= Map->min_key_code && Keycode <= Map->max_key_code && Map->map->key_sym_map) {
            Kept = L->second->ExplicitOf(Keycode) & XkbExplicitKeyTypesMask;
            for (int G = 0; G < XkbKeyNumGroups(Map, Keycode) && G < XkbNumKbdGroups; ++G)
                Types[G] = XkbKeyKeyTypeIndex(Map, Keycode, G);
            for (int G = 0; G < XkbNumKbdGroups; ++G)
                if (Types[G] >= Map->map->num_types)
                    Kept &= ~(1u << G);
        }
        KeySym Levels[XkbNumKbdGroups * XkbMaxShiftLevel] = {};
        const int Groups =
            XkbKeyTypesForCoreSymbols(Map, int(Symbols.size()), Symbols.data(), Kept, Types, Levels);
        if (Groups <= 0)
            return 0;
        int Group = int((State >> 13) & 3);
        if (Group >= Groups) {
            const unsigned Info = Keycode >= Map->min_key_code && Keycode <= Map->max_key_code
                                      ? XkbKeyGroupInfo(Map, Keycode)
                                      : 0;
            switch (XkbOutOfRangeGroupAction(Info)) {
            case XkbClampIntoRange:
                Group = Groups - 1;
                break;
            case XkbRedirectIntoRange:
                Group =
                    int(XkbOutOfRangeGroupNumber(Info)) < Groups ? int(XkbOutOfRangeGroupNumber(Info)) : 0;
                break;
            default:
                Group %= Groups;
            }
        }
        // A group given one symbol alone: a letter of the server's case pairs has the alphabetic
        // type's levels (small, capital), which the layout's type picks from; a capital given
        // alone is the capital at every level; any other symbol has one level.
        const std::size_t At = Group < 2 ? std::size_t(Group) * 2 : 4 + std::size_t(Group - 2) * 2;
        if (At < Core.size() && Core[At] && (At + 1 >= Core.size() || !Core[At + 1])) {
            const KeyAlone A = CoreAlone(Core[At]);
            if (!A.Small || Core[At] == A.Capital)
                return State & LockMask && !A.Small ? A.Capital : Core[At];
            Types[Group] = XkbAlphabeticIndex;
            Levels[Group * 2] = A.Small;
            Levels[Group * 2 + 1] = A.Capital;
        }
        if (Types[Group] < 0 || Types[Group] >= Map->map->num_types)
            return 0;
        const XkbKeyTypeRec& Type = Map->map->types[Types[Group]];
        const unsigned Mods = State & Type.mods.mask;
        int Level = 0;
        for (int E = 0; E < Type.map_count; ++E)
            if (Type.map[E].active && Type.map[E].mods.mask == Mods) {
                Level = Type.map[E].level;
                break;
            }
        // The groups lie side by side, each as wide as the widest.
        int Width = 2;
        for (int G = 0; G < Groups; ++G)
            if (Types[G] >= 0 && Types[G] < Map->map->num_types)
                Width = std::max(Width, int(Map->map->types[Types[G]].num_levels));
        return Level < Type.num_levels && Group * Width + Level < int(std::size(Levels))
                   ? unsigned(Levels[Group * Width + Level])
                   : 0;
    }

    // The presses recorded before a press at Time that GDK gives now: it came after every press
    // recorded before its time, and after every press GDK gave before it (the server's order, which
    // also orders the presses of one millisecond).
    std::uint64_t PressesBefore(std::uint32_t Time) const
    {
        for (auto R = Recent.rbegin(); R != Recent.rend(); ++R)
            if (Later(Time, R->second))
                return std::max(R->first, PressesGiven);
        return PressesGiven;
    }

    // A press of the key code of Recorded, at Time, whose own character the record left out: a
    // change of that key code's symbols after the one the last press read had, in force at the
    // press (made before the first press recorded after it, given back after the last recorded
    // before it) and given back before the change Recorded was typed in, or replaced by the next
    // character given to that key code alone (up to the one Recorded was typed in), that no press
    // recorded had (nullptr: none; the press is Recorded). Other keys may have been typed in
    // between (Shift held for either, a letter typed meanwhile).
    const Given* LeftOut(const Key& Recorded, std::uint32_t Time) const
    {
        const auto H = Givens.find(Recorded.Keycode);
        if (H == Givens.end() || !Recorded.Given)
            return nullptr;
        const auto L = LastGiven.find(Recorded.Keycode);
        const std::uint64_t After = L != LastGiven.end() ? L->second : 0;
        const std::deque<Given>& Changes = H->second;
        const std::uint64_t Earlier = PressesBefore(Time);
        for (std::size_t I = 0; I + 1 < Changes.size() && Changes[I + 1].Index <= Recorded.Given; ++I) {
            const Given& C = Changes[I];
            const Given& Next = Changes[I + 1];
            // Given back by the change after it; a layout loaded does not count: it gives back
            // every key code, those too that a layout installed whole gave symbols no press needed.
            const bool Back = !Next.Gives() && !Next.Loaded && Next.Index < Recorded.Given;
            // Or the key code given the next character at once, as a typing tool that never gives
            // it back between two does. Not a layout installed whole, which gives every key code
            // symbols, whether or not a key is typed before the next comes.
            const bool Replaced = Next.Gives() && C.Alone && Next.Alone;
            if (C.Index <= After || !C.Gives() || Later(C.Time, Time) || !(Back || Replaced) ||
                C.After > Earlier || Next.After < Earlier)
                continue;
            const bool Pressed = std::any_of(Keys.begin(), Keys.end(), [&](const Key& K) {
                return K.Press && K.Keycode == Recorded.Keycode && K.Given == C.Index;
            });
            if (!Pressed)
                return &C;
        }
        return nullptr;
    }

    // A press recorded is done with (read, or gone elsewhere): the change of its key code's
    // symbols it was typed in is passed.
    void Consumed(const Key& K)
    {
        if (K.Press && K.Given) {
            std::uint64_t& Last = LastGiven[K.Keycode];
            Last = std::max(Last, K.Given);
        }
        Leaves(K);
    }

    // K leaves the record: a press notes where it went, for its release, which may come long
    // after. Taken by the program (GDK gave it, or it was handed on, as the keys waiting are as
    // they go) or gone to another program; held by a grab or still being placed, not known.
    void Leaves(const Key& K)
    {
        PressGone& G = PressesGone[K.Keycode & 0xff];
        if (!K.Press || K.Serial <= G.Serial)
            return;
        G.Serial = K.Serial;
        G.To = K.To == Went::Others                          ? std::optional<Went>(Went::Others)
               : K.To == Went::Held || K.To == Went::Placing ? std::nullopt
                                                             : std::optional<Went>(Went::Stray);
    }

    // The layouts kept: those of the keys still recorded (GDK may yet give them, or they are to
    // be taken as strays) and the one loaded last, which the keys to come are typed in. However
    // many layouts were loaded in between, none a waiting key needs goes.
    void ForgetLayouts()
    {
        // The one before the last too: the server may yet refuse the change that made the last.
        std::set<std::uint64_t> Needed{Layout, Layout - 1};
        for (const Key& K : Keys)
            Needed.insert(K.Layout);
        // And the one the next change of the map waiting to be made is made from, and those the
        // layouts loaded by name still to be read stay as when the server makes none of them.
        if (!Edits.empty())
            Needed.insert(Edits.begin()->first - 1);
        for (const auto& B : ByName)
            Needed.insert(B.first - 1);
        if (AskingServer)
            Needed.insert(NamedReading - 1);
        for (auto It = Layouts.begin(); It != Layouts.end();)
            It = Needed.count(It->first) ? std::next(It) : Layouts.erase(It);
    }

    // Waits until the layout Needed is read, for as long as the reading gets on (each layout
    // read, or missed, within two seconds; within a minute while layouts wait to be read or one is
    // being read, which takes long on a busy machine, where the server makes each one anew and the
    // reading thread waits its turn): a burst of layouts loaded is read one after the other. A
    // reading that stands still is waited for once only while it does not come.
    void WaitForLayout(std::unique_lock<std::mutex>& Lock, std::int64_t Needed)
    {
        auto Since = std::chrono::steady_clock::now();
        while (Settled < Needed && !Ended) {
            const std::int64_t Was = Settled;
            if (Arrived.wait_for(Lock, std::chrono::seconds(2),
                                 [&] { return Ended || Settled >= Needed || Settled != Was; })) {
                Since = std::chrono::steady_clock::now();
                continue;
            }
            const bool Pending =
                AskingServer || !ByName.empty() || LayoutWanted || Reading != Read::Idle || !Edits.empty();
            if (!Pending || std::chrono::steady_clock::now() - Since > std::chrono::minutes(1)) {
                LayoutLagging = true;
                return;
            }
        }
    }

    // Keys that went to other programs are kept (GDK gives one where the focus was not as the
    // record followed it) up to a bound, the oldest going first. Keys that are or may be ours
    // stay until GDK gives a later one or they are taken as strays, however many wait.
    void KeepWithinBound()
    {
        if (Keys.size() <= 512)
            return;
        const auto Oldest =
            std::find_if(Keys.begin(), Keys.end(), [](const Key& K) { return K.To == Went::Others; });
        if (Oldest != Keys.end()) {
            Leaves(*Oldest);
            Keys.erase(Oldest);
        }
    }

    // The symbol of Keycode with the modifiers and group of State in the keyboard layout In, as
    // read from the server (0: not read, or no symbol).
    unsigned Named(unsigned Keycode, std::uint64_t In, unsigned State) const
    {
        const auto L = Layouts.find(In);
        if (L == Layouts.end() || Keycode > 255 || !L->second->Map())
            return 0;
        KeySym Symbol = NoSymbol;
        unsigned Consumed = 0;
        if (!XkbTranslateKeyCode(L->second->Map(), KeyCode(Keycode), State, &Consumed, &Symbol))
            return 0;
        return unsigned(Symbol);
    }

    // Reads the keyboard layouts loaded by name from their names, as the server made them, without
    // loading them: right however soon the next layout replaced them.
    void ReadNamedLayouts()
    {
        for (;;) {
            std::pair<std::uint64_t, std::vector<std::string>> Next;
            {
                std::lock_guard<std::mutex> Lock(Mutex);
                if (ByName.empty())
                    return;
                Next = std::move(ByName.front());
                ByName.pop_front();
                AskingServer = !Next.second.empty();
                NamedReading = Next.first;
                // A load the server did not make: the layout before it stays.
                if (Next.second.empty()) {
                    if (const auto Before = Layouts.find(Next.first - 1); Before != Layouts.end())
                        Layouts[Next.first] = Before->second;
                    Settled = std::max(Settled, std::int64_t(Next.first));
                    MakeEdited();
                    Arrived.notify_all();
                    continue;
                }
            }
            std::vector<std::string>& Parts = Next.second;
            XkbComponentNamesRec Names{};
            char** Fields[] = {&Names.keymap, &Names.keycodes, &Names.types, &Names.compat, &Names.symbols};
            for (std::size_t I = 0; I < std::size(Fields); ++I)
                *Fields[I] = Parts[I].empty() ? nullptr : Parts[I].data();
            // The key names carry the range of key codes, without which no key is translated; the
            // server's part of the symbols what the virtual modifiers stand for, which a later
            // change of the map resolves types by.
            // The compatibility map, by which the server works keys' virtual modifiers out anew.
            constexpr unsigned Wanted = XkbGBN_TypesMask | XkbGBN_CompatMapMask | XkbGBN_ClientSymbolsMask |
                                        XkbGBN_KeyNamesMask | XkbGBN_ServerSymbolsMask;
            XkbDescPtr Map = XkbGetKeyboardByName(Reader, XkbUseCoreKbd, &Names, Wanted, Wanted, False);
            while (XPending(Reader)) {
                XEvent E;
                XNextEvent(Reader, &E);
            }
            std::shared_ptr<const KeyLayout> Read = KeyLayout::Of(Map);
            if (Map)
                XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
            std::lock_guard<std::mutex> Lock(Mutex);
            AskingServer = false;
            if (Read) {
                Layouts[Next.first] = std::move(Read);
            } else if (!Map) {
                // Names the server makes no layout of: it loaded none, and the one before stays.
                if (const auto Before = Layouts.find(Next.first - 1); Before != Layouts.end())
                    Layouts[Next.first] = Before->second;
                Ungiven([&](const Given& C) { return C.Loaded == Next.first; });
            }
            Settled = std::max(Settled, std::int64_t(Next.first));
            MakeEdited();
            Arrived.notify_all();
        }
    }

    // Reads the keyboard layout the server has, between two requests that change nothing: the record
    // shows which changes of the layout came before the reading. The server is held still for the
    // reading (a few requests, answered at once): a change made meanwhile by another program (a
    // typing tool giving a key code its character, a compiler installing a layout) would leave
    // the layout read, and every one made from it, unknown. A layout changed between the two
    // marks all the same is read again.
    void ReadLayout()
    {
        ReadNamedLayouts();
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            if (!LayoutWanted || Reading != Read::Idle || !ReaderBase || !Recording)
                return;
            LayoutWanted = false;
            Reading = Read::Before;
        }
        XGrabServer(Reader);
        Window Focus = None;
        int Revert = 0;
        XGetInputFocus(Reader, &Focus, &Revert);
        XkbDescPtr Map = XkbGetMap(Reader,
                                   XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask |
                                       XkbVirtualModsMask | XkbVirtualModMapMask | XkbExplicitComponentsMask,
                                   XkbUseCoreKbd);
        if (Map)
            XkbGetCompatMap(Reader, XkbSymInterpMask, Map);
        XGetInputFocus(Reader, &Focus, &Revert);
        XUngrabServer(Reader);
        XFlush(Reader);
        // The keyboard extension's own notices to this connection are of no use.
        while (XPending(Reader)) {
            XEvent E;
            XNextEvent(Reader, &E);
        }
        std::shared_ptr<const KeyLayout> Read = KeyLayout::Of(Map);
        if (Map)
            XkbFreeKeyboard(Map, XkbAllComponentsMask, True);
        std::lock_guard<std::mutex> Lock(Mutex);
        Candidate = std::move(Read);
    }

    // One of the two marks around a reading of the layout, as the record has it.
    void Marked()
    {
        if (Reading == Read::Before) {
            ReadIn = Layout;
            Reading = Read::After;
            return;
        }
        if (Reading != Read::After)
            return;
        Reading = Read::Idle;
        if (Layout == ReadIn) {
            if (Candidate)
                Layouts[ReadIn] = Candidate;
            ForgetLayouts();
        } else {
            LayoutWanted = true;
        }
        Candidate.reset();
        Settled = std::max(Settled, std::int64_t(ReadIn));
        MakeEdited();
        Arrived.notify_all();
    }

    // Makes the layouts that changes of the map through the keyboard extension's map request set,
    // each from the one before it and the request, as the server made them, in their order: a
    // layout that was the server's only for a moment is known all the same. One made from a
    // layout not known (missed: changed again before it was read) is read from the server anew.
    void MakeEdited()
    {
        while (!Edits.empty()) {
            const auto E = Edits.begin();
            const auto Base = Layouts.find(E->first - 1);
            if (Base == Layouts.end()) {
                if (Settled < std::int64_t(E->first - 1))
                    return; // the layout before it is still to be read
                LayoutWanted = true;
            } else if (E->second.Refused) {
                Layouts[E->first] = Base->second;
            } else {
                const std::vector<unsigned char>& Request = E->second.Request;
                const std::shared_ptr<const KeyLayout> Made =
                    Request[0] == SetModifierMappingRequest
                        ? Base->second->ModifiersSet(Request.data() + 4, Request[1])
                        : Base->second->Changed(Request.data(), Request.size(), E->second.Swapped);
                // A request cut short changes nothing: the server refuses it.
                Layouts[E->first] = Made ? Made : Base->second;
            }
            Settled = std::max(Settled, std::int64_t(E->first));
            Edits.erase(E);
        }
        ForgetLayouts();
        Arrived.notify_all();
    }

    bool Mine(unsigned long W) const { return OurMask && W > PointerRoot && (W & ~OurMask) == OurBase; }

    // A focus on which keys reach no program: none, the window manager's own window, or a frame
    // it put around one of ours.
    bool Nobodys(unsigned long W) const
    {
        return W == None || (WmWindow && W == WmWindow) || Frames.count(W) != 0;
    }

    // Whether taking W away (or, with Inside, the windows inside it) takes the focus with it: W
    // holds it, or a window around it.
    bool HoldsFocus(unsigned long W, bool Inside) const { return Around(Focus, W, Inside); }

    // Whether W is In or a window around it (with Inside, around it only).
    bool Around(unsigned long In, unsigned long W, bool Inside) const
    {
        for (int Depth = 0; Depth < 16; ++Depth) {
            if (In == W)
                return !(Inside && Depth == 0);
            auto Up = Parents.find(In);
            if (Up == Parents.end())
                return false;
            In = Up->second;
        }
        return false;
    }

    // The server moves the focus from a window taken away (with Inside, the windows inside W)
    // as the focus was set to move: to the nearest window around it still on the screen, to the
    // pointer's root, or to none.
    // With Client, every window of that client goes (it ended): the focus reverts past them all.
    void FocusTakenFrom(unsigned long W, bool Inside, unsigned long Client = 0)
    {
        const bool FromOurs = Mine(Focus);
        const bool FromNobody = Nobodys(Focus);
        if (FocusRevert == RevertToParent) {
            unsigned long To = W;
            for (int Depth = 0; !Inside && Depth < 16; ++Depth) {
                const auto Up = Parents.find(To);
                To = Up != Parents.end() ? Up->second : Root;
                if (!Client || To == Root || ClientOf(To) != Client)
                    break;
            }
            Focus = To;
            FocusRevert = RevertToNone;
        } else {
            Focus = FocusRevert == RevertToPointerRoot ? PointerRoot : None;
        }
        // On the root (or following the pointer) the keys go to the window under the pointer.
        Reverted = true;
        // Taken from another program's window: the keys typed until the focus is set anew are
        // the next window's. From a window manager's window, they stay whose they were.
        if (!FromNobody) {
            Orphaned = !FromOurs;
            Bereft = FromOurs;
        }
    }

    // Another program's window that has the focus goes (W or a window around it, with Inside the
    // windows inside W, or with Client every window of that client): the server moves the focus
    // as it was set to, and the keys typed until the focus is set anew wait for the window given
    // it then.
    void OthersTakenAway(unsigned long W, bool Inside, unsigned long Client)
    {
        // The window that gave the focus up goes: the keys typed from now on wait as they do
        // when the window goes with the focus on it.
        if (GivenUp && (Focus == PointerRoot || Nobodys(Focus)) &&
            (Client ? ClientOf(GivenUp) == Client : Around(GivenUp, W, Inside))) {
            GivenUp = None;
            Orphaned = true;
            Bereft = false;
            Reverted = Focus == PointerRoot;
            return;
        }
        // The same for a window of ours that gave the focus up: the keys wait as they do when it
        // goes with the focus on it.
        if (OursGivenUp && (Focus == PointerRoot || Nobodys(Focus)) &&
            (Client ? ClientOf(OursGivenUp) == Client : Around(OursGivenUp, W, Inside))) {
            OursGivenUp = None;
            Bereft = true;
            Orphaned = false;
            Reverted = Focus == PointerRoot;
            return;
        }
        if (Mine(Focus) || Nobodys(Focus) || Focus == PointerRoot || Focus == Root)
            return;
        if (Client ? !OurMask || (Focus & ~OurMask) != Client : !HoldsFocus(W, Inside))
            return;
        FocusTakenFrom(Client ? Focus : W, !Client && Inside, Client);
    }

    // Whether W, or a window around it, is one of Client's.
    bool WithinClient(unsigned long W, unsigned long Client) const
    {
        for (int Depth = 0; Depth < 16 && W != None && W != Root; ++Depth) {
            if (ClientOf(W) == Client)
                return true;
            const auto Up = Parents.find(W);
            W = Up != Parents.end() ? Up->second : None;
        }
        return false;
    }

    // Whether a window of ours is inside W.
    bool HoldsOurs(unsigned long W) const
    {
        const auto In = Children.find(W);
        return In != Children.end() &&
               std::any_of(In->second.begin(), In->second.end(), [&](unsigned long C) { return Mine(C); });
    }

    // The client that made W (0: not known yet).
    unsigned long ClientOf(unsigned long W) const { return OurMask && W > PointerRoot ? W & ~OurMask : 0; }

    // The windows' parents as their clients made them and the window manager moved them. Only
    // windows on the server are kept (however many a busy program makes): a window destroyed goes,
    // with the windows inside it and those of a program that ended.
    void Parented(unsigned long W, unsigned long Parent)
    {
        if (const auto Was = Parents.find(W); Was != Parents.end())
            Unparented(W, Was->second);
        Parents[W] = Parent;
        Children[Parent].insert(W);
    }

    void Unparented(unsigned long W, unsigned long Parent)
    {
        if (const auto In = Children.find(Parent); In != Children.end()) {
            In->second.erase(W);
            if (In->second.empty())
                Children.erase(In);
        }
    }

    // The window W destroyed (with Inside, only the windows inside it), and every window inside.
    void Destroyed(unsigned long W, bool Inside)
    {
        std::vector<unsigned long> Gone;
        if (const auto In = Children.find(W); In != Children.end())
            Gone.assign(In->second.begin(), In->second.end());
        if (!Inside)
            Gone.push_back(W);
        while (!Gone.empty()) {
            const unsigned long G = Gone.back();
            Gone.pop_back();
            if (const auto In = Children.find(G); In != Children.end()) {
                Gone.insert(Gone.end(), In->second.begin(), In->second.end());
                Children.erase(In);
            }
            if (const auto Up = Parents.find(G); Up != Parents.end()) {
                Unparented(G, Up->second);
                Parents.erase(Up);
            }
            Frames.erase(G);
            Unmanaged.erase(G);
            TakesNoFocus.erase(G);
            ShownUnfocused.erase(G);
            UserTimeWindows.erase(G);
            AskedShown.erase(G);
            Awaited.erase(G);
            if (G == WmWindow)
                WmWindow = None;
        }
    }

    // Whether the window manager sees W shown and hidden: one of ours on the root or in a frame,
    // not one it passes over (a popup, which takes no focus from it).
    bool Managed(unsigned long W) const
    {
        if (!Mine(W) || Unmanaged.count(W))
            return false;
        const auto Up = Parents.find(W);
        return Up == Parents.end() || Up->second == Root || Frames.count(Up->second);
    }

    // The program shows (Map) or hides or destroys its window W (a request of D's), or with
    // Inside the windows inside W: the window manager hands the focus on through no window for
    // each window the change shows it or takes from it. A request that changes nothing on the
    // screen (a window shown already, one hidden already or never shown) shows it nothing.
    // Called before the change is noted.
    void OursChanging(const XRecordInterceptData& D, unsigned long W, bool Inside, bool Map)
    {
        if (D.id_base != OurBase)
            return;
        std::vector<unsigned long> Which;
        if (!Inside)
            Which.push_back(W);
        else if (const auto In = Children.find(W); In != Children.end())
            Which.assign(In->second.begin(), In->second.end());
        for (const unsigned long C : Which) {
            // Hidden, a window is awaited no more (also one made a popup since it was shown).
            if (!Map)
                Awaited.erase(C);
            if (!Managed(C))
                continue;
            // A window made before the record started: taken as changing.
            const auto Known = Shown.find(C);
            if (Known != Shown.end() && Known->second == Map)
                continue;
            if (Map) {
                // One that asked not to be focused: the manager gives it nothing.
                if (AsksNoFocus(C))
                    continue;
                Awaited.insert(C);
            } else {
                // Only the window holding the focus (or one inside it, or its frame with the
                // focus) leaves the manager a focus to hand on.
                const auto Up = Parents.find(C);
                if (!HoldsFocus(C, false) &&
                    !(Up != Parents.end() && Frames.count(Up->second) && Focus == Up->second))
                    continue;
                Owed = true;
            }
            Reached = ManagerActed = false;
            KEY_TRACE("ours %#lx %s: owed %d awaited %zu\n", C, Map ? "shown" : "hidden", int(Owed),
                      Awaited.size());
        }
    }

    // A request of Client's that shows, hides, moves or destroys a window: the window manager
    // doing its part of a change of ours.
    void NoteManagerActed(unsigned long Client)
    {
        if (HandingOn() && Client != OurBase && ManagersClient(Client))
            ManagerActed = true;
    }

    // Whether W asked the window manager not to focus it: it takes no focus (its hints say so),
    // or is to be shown without it (its time of last use, or that of the window holding it, is 0).
    bool AsksNoFocus(unsigned long W) const
    {
        if (TakesNoFocus.count(W) || ShownUnfocused.count(W))
            return true;
        const auto Time = UserTimeWindows.find(W);
        return Time != UserTimeWindows.end() && ShownUnfocused.count(Time->second);
    }

    // A property of a window set or deleted (request P of Bytes): the root naming the window
    // manager's own window, and a window of ours asking not to be focused. Only a value set whole
    // counts; one added to or cut short is taken as none.
    void PropertyChanged(const unsigned char* P, std::size_t Bytes, bool Swapped)
    {
        const unsigned long W = Card32(P + 4, Swapped), Property = Card32(P + 8, Swapped);
        const bool Set = P[0] == ChangePropertyRequest;
        if (Set && P[1] != PropModeReplace)
            return;
        std::vector<std::uint32_t> Value;
        if (Set && Bytes >= 24 && P[16] == 32) {
            const std::size_t Count = std::min<std::size_t>(Card32(P + 20, Swapped), (Bytes - 24) / 4);
            for (std::size_t I = 0; I < Count && I < 2; ++I)
                Value.push_back(Card32(P + 24 + 4 * I, Swapped));
        }
        if (W == Root && Property == CheckAtom) {
            const unsigned long Was = WmWindow ? ClientOf(WmWindow) : 0;
            WmWindow = Value.empty() ? None : Value[0];
            if (!WmWindow || ClientOf(WmWindow) != Was)
                Starting = WmWindow ? ClientOf(WmWindow) : 0;
            return;
        }
        if (!Mine(W))
            return;
        const auto Mark = [&](std::set<unsigned long>& In, bool On) {
            if (On)
                In.insert(W);
            else
                In.erase(W);
        };
        if (Property == XA_WM_HINTS)
            Mark(TakesNoFocus, Value.size() >= 2 && (Value[0] & InputHint) && Value[1] == 0);
        else if (Property == UserTimeAtom)
            Mark(ShownUnfocused, Value.size() >= 1 && Value[0] == 0);
        else if (Property == UserTimeWindowAtom && !Value.empty())
            UserTimeWindows[W] = Value[0];
        else if (Property == UserTimeWindowAtom)
            UserTimeWindows.erase(W);
    }

    // Whether the window manager is handing the focus on between our windows: a window of ours
    // it was shown has not had the focus yet, or one it saw hidden or destroyed (or a manager
    // starting anew, which took the focus off ours) is to give the focus to another of ours, and
    // nothing since ended it.
    bool HandingOn() const { return Owed || !Awaited.empty(); }

    // The window manager that took the focus off our windows to no window ends: the keys typed
    // since are the program's, and the focus is to come back to one of ours.
    void ManagerEnding()
    {
        Left = false;
        LeftBy = 0;
        Owed = true;
    }

    // The focus has gone where the keys go next (or a person or program placed it): the window
    // manager has nothing more to hand on.
    void HandedOn()
    {
        Awaited.clear();
        Owed = false;
        Reached = ManagerActed = false;
    }

    // The focus set on W at server time Now: the keys waiting for a window are ours when W is one
    // of ours, another program's when W is one of its windows; on none they wait on. True when
    // they are ours.
    bool Decide(unsigned long W, std::uint32_t Now)
    {
        bool Taken = Expire(Now);
        if (Nobodys(W) || W == PointerRoot || W == Root)
            return Taken;
        const bool Ours = Mine(W);
        for (Placement& Pl : Placements)
            if (!Pl.Decided)
                Pl.Decided = Ours ? 1 : 2;
        for (Key& K : Keys)
            if (Undecided(K.To)) {
                K.To = FocusedOn(K.To, Ours);
                Taken = Taken || Ours;
            }
        Orphaned = Bereft = false;
        return Taken;
    }

    // Keys typed into no window wait for the window that takes the keys next, but not for ever:
    // those typed longer than WaitLimit before the server time Now are the program's whose window
    // had the focus last (ours: strays; another's: not ours). True when some are ours.
    bool Expire(std::uint32_t Now)
    {
        bool Taken = false;
        for (Key& K : Keys)
            if (Undecided(K.To) && Later(Now, K.Time + WaitLimit)) {
                Taken = Taken || K.To == Went::WaitingOurs;
                K.To = K.To == Went::WaitingOurs ? Went::Stray : Went::Others;
            }
        return Taken;
    }

    // The focus as the record follows it, kept while the server may still refuse the request
    // that changed it (Client: the connection that asked).
    struct FocusState {
        unsigned long Client;
        unsigned char Minor; // the input extension's request (0: the core one)
        unsigned long Focus;
        std::uint32_t FocusTime;
        bool FocusSet;
        int FocusRevert;
        bool Reverted;
        bool LastOurs;
        bool Orphaned;
        bool Bereft;
        unsigned long GivenUp;
        unsigned long OursGivenUp;
        bool Left;
        std::set<unsigned long> Awaited;
        bool Owed;
        bool Reached;
        bool ManagerActed;
        unsigned long Starting;
        unsigned long LeftBy;
    };

    void Restore(const FocusState& S)
    {
        Focus = S.Focus;
        FocusTime = S.FocusTime;
        FocusSet = S.FocusSet;
        FocusRevert = S.FocusRevert;
        Reverted = S.Reverted;
        LastOurs = S.LastOurs;
        Orphaned = S.Orphaned;
        Bereft = S.Bereft;
        GivenUp = S.GivenUp;
        OursGivenUp = S.OursGivenUp;
        Left = S.Left;
        Awaited = S.Awaited;
        Owed = S.Owed;
        Reached = S.Reached;
        ManagerActed = S.ManagerActed;
        Starting = S.Starting;
        LeftBy = S.LeftBy;
    }

    // What the server recorded, copied off the record's connection as it comes: that connection is
    // read by a thread that does nothing else, so that the server never waits to write to it
    // while the thread working through the record waits for an answer on another connection.
    struct Recorded {
        XRecordInterceptData Head;
        std::vector<unsigned char> Bytes;
    };

    // The protocol elements of one of the record's replies, as the server packed them (several
    // of one client and kind may share a reply), queued for Run. An element that would run past
    // the end of the reply ends it.
    void Unpacked(const xcb_record_enable_context_reply_t& R)
    {
        const unsigned char* const Data = xcb_record_enable_context_data(&R);
        const std::size_t Size = std::size_t(xcb_record_enable_context_data_length(&R));
        const bool Swapped = R.client_swapped;
        std::vector<Recorded> Out;
        std::size_t At = 0;
        do {
            Recorded E{};
            E.Head.id_base = R.xid_base;
            E.Head.server_time = R.server_time;
            E.Head.client_seq = R.rec_sequence_num;
            E.Head.category = R.category;
            E.Head.client_swapped = R.client_swapped;
            std::size_t Bytes = 0;
            if (R.category == XRecordFromServer || R.category == XRecordFromClient) {
                const bool Timed =
                    R.element_header &
                    (R.category == XRecordFromServer ? XRecordFromServerTime : XRecordFromClientTime);
                if (Timed) {
                    if (At + 4 > Size)
                        break;
                    E.Head.server_time = Card32(Data + At, Swapped);
                    At += 4;
                }
                if (R.category == XRecordFromClient && (R.element_header & XRecordFromClientSequence)) {
                    if (At + 4 > Size)
                        break;
                    E.Head.client_seq = Card32(Data + At, Swapped);
                    At += 4;
                }
                // A request says its length in its first four bytes (a big one's follows them), a
                // reply in its first eight; an event or an error is 32 bytes.
                const bool Big = R.category == XRecordFromClient && At + 4 <= Size && !Card16(Data + At + 2);
                if (At + (R.category == XRecordFromServer || Big ? 8 : 4) > Size)
                    break;
                if (R.category == XRecordFromServer)
                    Bytes = Data[At] == 1 ? 32 + std::size_t(Card32(Data + At + 4, Swapped)) * 4 : 32;
                else if (!Big)
                    Bytes = std::size_t(Card16(Data + At + 2, Swapped)) * 4;
                else
                    Bytes = std::size_t(Card32(Data + At + 4, Swapped)) * 4;
                if (Bytes < 4 || Bytes > Size - At)
                    break;
            } else {
                // The start or the end of the record, a client's end: the rest is the element's.
                Bytes = Size - At;
            }
            E.Bytes.assign(Data + At, Data + At + Bytes);
            E.Head.data_len = unsigned(Bytes / 4);
            At += Bytes;
            Out.push_back(std::move(E));
        } while (At < Size);
        if (Out.empty())
            return;
        std::lock_guard<std::mutex> Lock(QueueMutex);
        for (Recorded& E : Out)
            Queue.push_back(std::move(E));
        Working = true;
        QueueArrived.notify_one();
    }

    // Works through one piece of the record, as the server recorded it.
    void Handle(Recorded& R)
    {
        R.Head.data = R.Bytes.empty() ? nullptr : R.Bytes.data();
        Take(R.Head);
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            ReleaseHeld();
        }
        if (Notify.exchange(false) && OnStray)
            OnStray();
    }

    static std::uint32_t Card32(const unsigned char* P, bool Swapped)
    {
        std::uint32_t V;
        std::memcpy(&V, P, 4);
        return Swapped ? __builtin_bswap32(V) : V;
    }

    static std::uint16_t Card16(const unsigned char* P, bool Swapped = false)
    {
        std::uint16_t V;
        std::memcpy(&V, P, 2);
        return Swapped ? __builtin_bswap16(V) : V;
    }

    // The window the window manager names as its own (it gives the focus to it when it gives
    // the focus to no program's window).
    unsigned long ManagerWindow()
    {
        Atom Check = XInternAtom(Control, "_NET_SUPPORTING_WM_CHECK", False);
        Atom Type = None;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Value = nullptr;
        unsigned long W = None;
        if (XGetWindowProperty(Control, Root, Check, 0, 1, False, XA_WINDOW, &Type, &Format, &Count, &After,
                               &Value) == Success &&
            Value) {
            if (Type == XA_WINDOW && Format == 32 && Count == 1)
                W = reinterpret_cast<unsigned long*>(Value)[0];
            XFree(Value);
        }
        return W;
    }

    // Every window on the server with its parent, read level by level from the root.
    std::vector<std::pair<unsigned long, unsigned long>> WindowTree()
    {
        std::vector<std::pair<unsigned long, unsigned long>> Tree;
        xcb_connection_t* C = XGetXCBConnection(Control);
        std::vector<xcb_window_t> Level{xcb_window_t(Root)};
        while (!Level.empty()) {
            std::vector<xcb_query_tree_cookie_t> Asked;
            for (const xcb_window_t W : Level)
                Asked.push_back(xcb_query_tree(C, W));
            std::vector<xcb_window_t> Next;
            for (std::size_t I = 0; I < Asked.size(); ++I) {
                xcb_query_tree_reply_t* R = xcb_query_tree_reply(C, Asked[I], nullptr);
                if (!R)
                    continue; // gone meanwhile
                const xcb_window_t* Kids = xcb_query_tree_children(R);
                for (int K = 0; K < xcb_query_tree_children_length(R); ++K) {
                    Tree.emplace_back(Kids[K], Level[I]);
                    Next.push_back(Kids[K]);
                }
                std::free(R);
            }
            Level = std::move(Next);
        }
        return Tree;
    }

    // The windows that hold the point X, Y of the root, the outermost first, asked of the server
    // (a window gone meanwhile ends the list: the error is the question's, not the connection's).
    std::vector<unsigned long> WindowsAt(int X, int Y)
    {
        std::vector<unsigned long> Chain;
        xcb_connection_t* C = XGetXCBConnection(Control);
        xcb_window_t In = xcb_window_t(Root);
        for (int Depth = 0; Depth < 32; ++Depth) {
            xcb_generic_error_t* Error = nullptr;
            xcb_translate_coordinates_reply_t* R = xcb_translate_coordinates_reply(
                C, xcb_translate_coordinates(C, xcb_window_t(Root), In, std::int16_t(X), std::int16_t(Y)),
                &Error);
            std::free(Error);
            const xcb_window_t Child = R ? R->child : xcb_window_t(XCB_NONE);
            std::free(R);
            if (Child == XCB_NONE)
                break;
            Chain.push_back(Child);
            In = Child;
        }
        return Chain;
    }

    // Whether the client Client is the window manager: it put windows of ours into frames of its
    // own, or made the window it names as its own. (A program holding another program's window
    // inside one of its own, as a panel's tray holds icons, is none.)
    bool ManagersClient(unsigned long Client) const
    {
        if (!Client || !OurMask)
            return false;
        return (WmWindow && ClientOf(WmWindow) == Client) ||
               (Framers.count(Client) && !Embedders.count(Client));
    }

    // Client shows the window W: the program's asking marks it as asked; another program showing
    // a window of ours the program never asked to show, inside a window of its own, holds it
    // there as an embedder does (a panel's tray, showing an icon as its program asks it to): that
    // program is no window manager, and its window no frame. (A window manager shows the
    // program's windows as the program asks it to.)
    void Embedding(unsigned long Client, unsigned long W)
    {
        if (Client == OurBase) {
            if (Mine(W))
                AskedShown.insert(W);
            return;
        }
        // One made before the record started may have been asked to show before; one shown
        // already (a window manager starting anew frames and shows the windows it finds), or
        // shown by the manager the root names, is no embedder's.
        const auto Was = Shown.find(W);
        if (!Mine(W) || AskedShown.count(W) || Was == Shown.end() || Was->second ||
            (WmWindow && ClientOf(WmWindow) == Client))
            return;
        const auto Up = Parents.find(W);
        if (Up == Parents.end() || Up->second == Root || ClientOf(Up->second) != Client)
            return;
        Embedders.insert(Client);
        Frames.erase(Up->second);
    }

    // Whether W is the window manager's: a frame, its own window, or another of their client's
    // (a frame's border or title), on which keys reach no program.
    bool Managers(unsigned long W) const
    {
        if (Nobodys(W))
            return true;
        const unsigned long Client = ClientOf(W);
        if (!Client)
            return false;
        for (const unsigned long F : Frames)
            if (ClientOf(F) == Client)
                return true;
        return WmWindow && ClientOf(WmWindow) == Client;
    }

    // Whether the window under the pointer decides where a key goes that would otherwise be, or
    // may be, the program's: the focus follows the pointer, or is on a frame (or the window
    // manager's window), whose keys the server sends to the window under the pointer inside it.
    bool PointerDecides() const
    {
        const bool OnPointer = (Focus == PointerRoot || Focus == Root) && Reverted;
        return (LastOurs || Orphaned) && (OnPointer || (Focus != None && Nobodys(Focus)));
    }

    // A request of the client Client that grabs the keyboard, or a key, or lets them go.
    void GrabRequested(unsigned long Client, const unsigned char* P, std::size_t Bytes, bool Swapped)
    {
        Asked.reset();
        const bool Extension = Input.Major && P[0] == Input.Major;
        const unsigned Request = Extension ? P[1] : P[0];
        if (!Extension && Request == GrabKeyboardRequest && Bytes >= 14) {
            // Synchronous, the keyboard is frozen from the start: the server holds the keys.
            Asked = Grab{Client, Card32(P + 4, Swapped), 0, 0, P[13] == GrabModeSync};
        } else if (!Extension && Request == GrabPointerRequest && Bytes >= 24) {
            // The pointer's grab takes no keys; with the keyboard synchronous, it holds them.
            Asked = PointerGrab(Client, Card32(P + 4, Swapped), P[11] == GrabModeSync, P[10] == GrabModeSync);
        } else if (!Extension && Request == UngrabPointerRequest) {
            if (PointerGrabbed && PointerGrabbed->Client == Client)
                PointerGrabbed.reset();
        } else if (Extension && Request == XIGrabDeviceRequest && Bytes >= 20) {
            // The master keyboard's grab; the master pointer's takes no keys, but holds them with
            // the keyboard paired with it synchronous. Another keyboard's takes its own keys, which
            // the server records only once it sends them on, to the grab alone.
            const unsigned Device = Card16(P + 16, Swapped);
            if (Device == Input.Keyboard)
                Asked = Grab{Client, Card32(P + 4, Swapped), 0, 0, Bytes >= 20 && P[18] == XIGrabModeSync};
            else if (Input.Pointer && Device == Input.Pointer)
                Asked = PointerGrab(Client, Card32(P + 4, Swapped), P[19] == XIGrabModeSync,
                                    P[18] == XIGrabModeSync);
            AskedMinor = XIGrabDeviceRequest;
            return;
        } else if (Extension && Request == GrabDeviceRequest && Bytes >= 20) {
            // The older extension grabs one keyboard of those behind the master (its keys still
            // reach the focus too): known to be a keyboard before this request was recorded.
            if (Keyboards.test(P[17]))
                Asked = Grab{Client, Card32(P + 4, Swapped), 0, P[17]};
            AskedMinor = GrabDeviceRequest;
            return;
        } else if (Extension && Request == UngrabDeviceRequest && Bytes >= 12) {
            DevicesGrabbed.erase(
                std::remove_if(DevicesGrabbed.begin(), DevicesGrabbed.end(),
                               [&](const Grab& G) { return G.Client == Client && G.Device == P[8]; }),
                DevicesGrabbed.end());
        } else if ((!Extension && Request == UngrabKeyboardRequest) ||
                   (Extension && Request == XIUngrabDeviceRequest && Bytes >= 12 &&
                    Card16(P + 8, Swapped) == Input.Keyboard)) {
            if (Grabbed && Grabbed->Client == Client)
                Grabbed.reset();
        } else if (Extension && Request == XIUngrabDeviceRequest && Bytes >= 12 && Input.Pointer &&
                   Card16(P + 8, Swapped) == Input.Pointer) {
            if (PointerGrabbed && PointerGrabbed->Client == Client)
                PointerGrabbed.reset();
        } else if (!Extension && Request == GrabKeyRequest && Bytes >= 16) {
            KeyGrabAsked = {Client, P[0], 0, KeysGrabbed};
            KeyGrabbed(
                {Client, Card32(P + 4, Swapped), P[10], Card16(P + 8, Swapped), 0, P[12] == GrabModeSync});
        } else if (!Extension && Request == AllowEventsRequest) {
            // The keyboard a grab of the pointer froze goes on: by itself, or with the pointer
            // when both are frozen.
            if (P[1] == AsyncKeyboard ||
                ((P[1] == AsyncBoth || P[1] == SyncBoth) && PointerGrabbed && PointerGrabbed->PointerFrozen))
                PointerAllowed(Client);
            if (P[1] == ReplayKeyboard)
                Allowed(Client, true);
            else if (P[1] == AsyncKeyboard || P[1] == SyncKeyboard || P[1] == AsyncBoth || P[1] == SyncBoth)
                Allowed(Client, false, P[1] == SyncKeyboard || P[1] == SyncBoth);
        } else if (Extension && (Request == XIAllowEventsRequest || Request == AllowDeviceEventsRequest) &&
                   Bytes >= 12) {
            // Both name the keyboard and the mode alike: 0, 1 let it go on to the grab (1 for one
            // key), 2 gives the key back, 4, 5 let every device go on (5 for one key).
            const bool Newer = Request == XIAllowEventsRequest;
            const unsigned Device = Newer ? Card16(P + 8, Swapped) : P[9], Mode = Newer ? P[10] : P[8];
            // The keyboard the master pointer's grab froze goes on: let go on itself, or as the
            // pointer's paired device, or with the pointer when both are frozen.
            if (Newer && PointerGrabbed &&
                ((Device == Input.Keyboard && Mode == 0) || (Device == Input.Pointer && Mode == 3) ||
                 ((Device == Input.Pointer || Device == Input.Keyboard) && (Mode == 4 || Mode == 5) &&
                  PointerGrabbed->PointerFrozen)))
                PointerAllowed(Client);
            if (KeyDevice(Device) && Mode == 2)
                Allowed(Client, true);
            else if (KeyDevice(Device) && (Mode <= 1 || Mode == 4 || Mode == 5))
                Allowed(Client, false, Mode == 1 || Mode == 5);
        } else if (!Extension && Request == UngrabKeyRequest && Bytes >= 12) {
            KeysUngrabbed({Client, Card32(P + 4, Swapped), P[1], Card16(P + 8, Swapped)});
        } else if (Extension && (Request == GrabDeviceKeyRequest || Request == XIPassiveGrabDeviceRequest)) {
            KeyGrabAsked = {Client, P[0], P[1], KeysGrabbed};
            // The newer extension's request grabs what no other client's grab holds, and refuses
            // the rest in its answer, which the record does not take (the server writes it in
            // pieces).
            for (KeyGrab& G : DeviceKeyGrabs(Client, P, Bytes, Swapped)) {
                G.Unread = Request == XIPassiveGrabDeviceRequest;
                if (!G.Unread || !HeldByAnother(G))
                    KeyGrabbed(G);
            }
        } else if (Extension &&
                   (Request == UngrabDeviceKeyRequest || Request == XIPassiveUngrabDeviceRequest)) {
            for (const KeyGrab& G : DeviceKeyGrabs(Client, P, Bytes, Swapped)) {
                if (Request == XIPassiveUngrabDeviceRequest)
                    HeldSinceBefore(G);
                KeysUngrabbed(G);
            }
        }
        AskedMinor = 0;
    }

    // Whether another client's key grab holds the key and the modifiers of G, on its window and
    // its keyboard (any key or any modifiers holding every one).
    bool HeldByAnother(const KeyGrab& G) const
    {
        return std::any_of(KeysGrabbed.begin(), KeysGrabbed.end(), [&](const KeyGrab& Was) {
            return Was.Client != G.Client && !Was.Doubtful && Overlaps(Was, G);
        });
    }

    // Whether the grab Was holds a key and modifiers of G, on G's window and keyboard.
    static bool Overlaps(const KeyGrab& Was, const KeyGrab& G)
    {
        if (Was.Window != G.Window || Was.Device != G.Device)
            return false;
        if (G.Key != AnyKey && G.Modifiers != AnyModifier)
            return Was.Takes(G.Key, G.Modifiers);
        return (Was.Key == G.Key || Was.Key == AnyKey || G.Key == AnyKey) &&
               (Was.Modifiers == G.Modifiers || Was.Modifiers == AnyModifier || G.Modifiers == AnyModifier);
    }

    // A client lets go through the newer input extension a key's grab on the root that the record
    // never saw it make: it held it since before the record started (a shortcut program started
    // earlier), and the server refused the same grab to every other client meanwhile, in answers
    // the record does not read. Those grabs are doubtful: a key they would take goes where it goes
    // without them, and the server's notice of a grab starting on the root tells if one took it
    // all the same (the client let go of a grab it never held).
    void HeldSinceBefore(const KeyGrab& Which)
    {
        if (Which.Window != Root ||
            std::any_of(KeysGrabbed.begin(), KeysGrabbed.end(),
                        [&](const KeyGrab& G) { return G.Client == Which.Client && Overlaps(G, Which); }))
            return;
        for (KeyGrab& G : KeysGrabbed)
            if (G.Client != Which.Client && G.Unread && Overlaps(G, Which))
                G.Doubtful = true;
    }

    // A key's grab made, in place of the same key's grab by the same client made before.
    void KeyGrabbed(const KeyGrab& G)
    {
        KeysGrabbed.erase(std::remove_if(KeysGrabbed.begin(), KeysGrabbed.end(),
                                         [&](const KeyGrab& Was) {
                                             return Was.Client == G.Client && Was.Window == G.Window &&
                                                    Was.Key == G.Key && Was.Modifiers == G.Modifiers &&
                                                    Was.Device == G.Device;
                                         }),
                          KeysGrabbed.end());
        KeysGrabbed.push_back(G);
    }

    // The client Client that froze the keyboard with its grab lets the key go on: to the grab, or
    // with Replay where it would have gone without the grab (the grabs on the grab's window and
    // those around it passed over), the grab ended; with Once, the keyboard freezes again at the
    // next key sent to the grab. A keyboard frozen from the grab's start, at no key, has none to
    // give back.
    void Allowed(unsigned long Client, bool Replay, bool Once = false)
    {
        if (!Grabbed || !Grabbed->Frozen || Grabbed->Client != Client || (Replay && !Grabbed->Serial))
            return;
        const Grab G = *Grabbed;
        if (Replay) {
            Grabbed.reset();
        } else {
            Grabbed->Frozen = false;
            Grabbed->Refreeze = Once;
        }
        Thaw(G.Serial, Replay, G.Window);
    }

    // A grab of the pointer by Client (on Window) that freezes the keyboard (and the pointer).
    static Grab PointerGrab(unsigned long Client, unsigned long Window, bool Keyboard, bool Pointer)
    {
        Grab G{Client, Window, 0, 0, Keyboard};
        G.Pointer = true;
        G.PointerFrozen = Pointer;
        return G;
    }

    // Client lets the keyboard its grab of the pointer froze go on: the keys held go where they
    // go then.
    void PointerAllowed(unsigned long Client)
    {
        if (PointerGrabbed && PointerGrabbed->Client == Client)
            PointerGrabbed->Frozen = false;
    }

    // Whether the server holds the keys typed now: a grab froze the keyboard.
    bool KeyboardFrozen() const
    {
        return (Grabbed && Grabbed->Frozen) || (PointerGrabbed && PointerGrabbed->Frozen);
    }

    // Where the key K went (see Destination), noting the key a grab froze the keyboard at.
    Went Placed(Key& K, const std::vector<unsigned long>* Under, unsigned long After, bool* ByGrab = nullptr)
    {
        const Went To = Destination(K, Under, After, ByGrab);
        K.Froze = To == Went::Held && Grabbed && Grabbed->Frozen && Grabbed->Serial == K.Serial;
        return To;
    }

    // The keyboard goes on after a grab froze it at the key Serial: that key goes to the grab,
    // or with Replay where it would have gone without it (the grabs on After and around it
    // passed over); the keys the server held meanwhile go where they go now, in order, until a
    // grab freezes the keyboard again.
    void Thaw(std::uint64_t Serial, bool Replay, unsigned long After)
    {
        for (Key& K : Keys) {
            if (K.To != Went::Held)
                continue;
            if (KeyboardFrozen())
                return;
            K.To = K.Serial != Serial ? Placed(K, K.Under.get(), None)
                   : Replay           ? Placed(K, K.Under.get(), After)
                                      : Went::Others;
            if (K.To == Went::Stray || K.To == Went::Maybe)
                Notify = true;
            if (K.To == Went::Held)
                return;
        }
        HeldWaiting = false;
    }

    // A grab that froze the keyboard and ended without letting the key go on (let go, its window
    // or its client gone) had the key it froze at, if any; the keys held after it go where they go
    // now.
    void ReleaseHeld()
    {
        if (!HeldWaiting || KeyboardFrozen())
            return;
        const auto First =
            std::find_if(Keys.begin(), Keys.end(), [](const Key& K) { return K.To == Went::Held; });
        if (First == Keys.end())
            HeldWaiting = false;
        else
            Thaw(First->Froze ? First->Serial : 0, false, None);
    }

    // The key grabs that Which (with AnyKey, AnyModifier: any key, any modifiers) lets go, as the
    // server lets them go: a grab Which covers goes; of one it covers in part (a grab of any key,
    // or of any modifiers, let go for one key or one combination), the rest stays grabbed.
    void KeysUngrabbed(const KeyGrab& Which)
    {
        const bool AnyKeyLetGo = Which.Key == AnyKey, AnyModsLetGo = Which.Modifiers == AnyModifier;
        std::vector<KeyGrab> Split;
        for (auto It = KeysGrabbed.begin(); It != KeysGrabbed.end();) {
            KeyGrab& G = *It;
            const bool AnyKeyGrabbed = G.Key == AnyKey, AnyModsGrabbed = G.Modifiers == AnyModifier;
            const bool Keys =
                AnyKeyLetGo || (AnyKeyGrabbed ? !G.KeysLetGo.test(Which.Key & 0xff) : G.Key == Which.Key);
            const bool Mods = AnyModsLetGo || (AnyModsGrabbed ? !G.ModifiersLetGo.test(Which.Modifiers & 0xff)
                                                              : G.Modifiers == Which.Modifiers);
            if (G.Client != Which.Client || G.Window != Which.Window || G.Device != Which.Device || !Keys ||
                !Mods) {
                ++It;
                continue;
            }
            const bool Whole = (AnyKeyLetGo || !AnyKeyGrabbed) && (AnyModsLetGo || !AnyModsGrabbed);
            if (Whole) {
                It = KeysGrabbed.erase(It);
                continue;
            }
            if (AnyKeyGrabbed && AnyModsGrabbed && !AnyKeyLetGo && !AnyModsLetGo) {
                // One key with one combination let go from a grab of any key with any modifiers:
                // that key stays grabbed with the other combinations.
                G.KeysLetGo.set(Which.Key & 0xff);
                KeyGrab Rest = G;
                Rest.Key = Which.Key;
                Rest.KeysLetGo.reset();
                Rest.ModifiersLetGo.reset();
                Rest.ModifiersLetGo.set(Which.Modifiers & 0xff);
                Split.push_back(Rest);
            } else if (AnyKeyGrabbed && !AnyKeyLetGo) {
                G.KeysLetGo.set(Which.Key & 0xff);
            } else {
                G.ModifiersLetGo.set(Which.Modifiers & 0xff);
            }
            ++It;
        }
        KeysGrabbed.insert(KeysGrabbed.end(), Split.begin(), Split.end());
    }

    // Whether the input extension's device Id takes keys: the master keyboard, every device or
    // every master, or a keyboard behind the master (known so before the request was recorded).
    bool KeyDevice(unsigned Id) const
    {
        return Id == XIAllDevices || Id == XIAllMasterDevices || Id == Input.Keyboard ||
               (Id < Keyboards.size() && Keyboards.test(Id));
    }

    // The device a request of the input extension that grabs or lets go names (0: none).
    static unsigned DeviceOf(const unsigned char* P, std::size_t Bytes, bool Swapped)
    {
        switch (P[1]) {
        case GrabDeviceRequest:
            return Bytes >= 20 ? P[17] : 0;
        case GrabDeviceKeyRequest:
            return Bytes >= 20 ? P[13] : 0;
        case XIPassiveGrabDeviceRequest:
            return Bytes >= 32 ? Card16(P + 20, Swapped) : 0;
        default:
            return 0;
        }
    }

    // The key grabs a request of the input extension makes or lets go, one per modifier
    // combination it names (one of a keyboard behind the master takes only the keys typed on it).
    std::vector<KeyGrab> DeviceKeyGrabs(unsigned long Client, const unsigned char* P, std::size_t Bytes,
                                        bool Swapped) const
    {
        std::vector<KeyGrab> Grabs;
        // The newer extension's any key and any modifiers.
        constexpr std::uint32_t Any = 1u << 31;
        auto Add = [&](unsigned long W, std::uint32_t Detail, unsigned Device, std::size_t At, unsigned Count,
                       bool Freezes) {
            if (!KeyDevice(Device))
                return;
            for (unsigned I = 0; I < Count && At + 4 * (I + 1) <= Bytes; ++I) {
                const std::uint32_t M = Card32(P + At + 4 * I, Swapped);
                Grabs.push_back({Client, W, Detail & Any ? unsigned(AnyKey) : Detail & 0xff,
                                 M & Any ? unsigned(AnyModifier) : M & 0xff, Device, Freezes});
            }
        };
        switch (P[1]) {
        case GrabDeviceKeyRequest:
            if (Bytes >= 20 && KeyDevice(P[13]))
                Grabs.push_back({Client, Card32(P + 4, Swapped), P[14], Card16(P + 10, Swapped), P[13],
                                 P[15] == GrabModeSync});
            break;
        case UngrabDeviceKeyRequest:
            if (Bytes >= 16)
                Grabs.push_back({Client, Card32(P + 4, Swapped), P[11], Card16(P + 8, Swapped), P[12]});
            break;
        case XIPassiveGrabDeviceRequest:
            // Only a key's grab (not a button's, nor one on the pointer entering).
            if (Bytes >= 32 && P[26] == XIGrabtypeKeycode)
                Add(Card32(P + 8, Swapped), Card32(P + 16, Swapped), Card16(P + 20, Swapped),
                    32 + 4 * std::size_t(Card16(P + 24, Swapped)), Card16(P + 22, Swapped),
                    P[27] == XIGrabModeSync);
            break;
        case XIPassiveUngrabDeviceRequest:
            if (Bytes >= 20 && P[16] == XIGrabtypeKeycode)
                Add(Card32(P + 4, Swapped), Card32(P + 8, Swapped), Card16(P + 12, Swapped), 20,
                    Card16(P + 14, Swapped), false);
            break;
        default:
            break;
        }
        return Grabs;
    }

    // The server refused the key grab asked for last (an error comes back while it carries the
    // request out, before it does anything else): the key grabs are as they were.
    void KeyGrabRefused(unsigned long Client, const unsigned char* P, bool Swapped)
    {
        if (KeyGrabAsked && KeyGrabAsked->Client == Client && P[10] == KeyGrabAsked->Major &&
            (!KeyGrabAsked->Minor || Card16(P + 8, Swapped) == KeyGrabAsked->Minor))
            KeysGrabbed = KeyGrabAsked->Was;
        KeyGrabAsked.reset();
    }

    // The server's answer to the grab asked for last (it answers before it does anything else):
    // granted, the keyboard's keys go to the grabbing client until it lets them go.
    void GrabAnswered(unsigned long Client, const unsigned char* P, std::size_t Bytes)
    {
        if (Asked && Asked->Client == Client && Bytes >= 12 && (AskedMinor ? P[8] : P[1]) == GrabSuccess) {
            if (Asked->Pointer)
                PointerGrabbed = Asked;
            else if (Asked->Device)
                DevicesGrabbed.push_back(*Asked);
            else
                Grabbed = Asked;
        }
        Asked.reset();
    }

    // The windows whose key grabs the server looks at for a key, the outermost first: the root,
    // the windows around the focus (as far as they are known) and the focus; and when the focus
    // follows the pointer or holds it, the windows under the pointer Under inside it.
    std::vector<unsigned long> GrabPath(const std::vector<unsigned long>* Under) const
    {
        std::vector<unsigned long> Path;
        if (Under && (Focus == PointerRoot || Focus == Root ||
                      std::find(Under->begin(), Under->end(), Focus) != Under->end())) {
            Path.push_back(Root);
            Path.insert(Path.end(), Under->begin(), Under->end());
            return Path;
        }
        unsigned long In = Focus;
        for (int Depth = 0; Depth < 16 && In != None && In != PointerRoot && In != Root; ++Depth) {
            Path.push_back(In);
            const auto Up = Parents.find(In);
            In = Up != Parents.end() ? Up->second : None;
        }
        Path.push_back(Root);
        std::reverse(Path.begin(), Path.end());
        return Path;
    }

    // The grab that takes the key K, if any: the keyboard's, or a key's grab that its press
    // starts (on the focus window or one around it, or one inside it under the pointer, the
    // outermost first; with After, only on those inside that window) and its release ends.
    std::optional<unsigned long> GrabbedBy(const Key& K, const std::vector<unsigned long>* Under,
                                           unsigned long After)
    {
        if (!Grabbed && K.Press && Focus != None) {
            const std::vector<unsigned long> Path = GrabPath(Under);
            std::size_t From = 0;
            if (After != None) {
                const auto At = std::find(Path.begin(), Path.end(), After);
                From = At == Path.end() ? Path.size() : std::size_t(At - Path.begin()) + 1;
            }
            for (std::size_t I = From; I < Path.size() && !Grabbed; ++I)
                for (const KeyGrab& G : KeysGrabbed)
                    if (G.Window == Path[I] && !G.Doubtful && G.Takes(K.Keycode, K.State & 0xff) &&
                        TypedOn(K, G.Device)) {
                        Grabbed = Grab{G.Client, G.Window, K.Keycode, 0, G.Freezes, K.Serial};
                        break;
                    }
        }
        if (!Grabbed)
            return std::nullopt;
        const unsigned long Client = Grabbed->Client;
        if (!K.Press && Grabbed->Key == K.Keycode)
            Grabbed.reset();
        return Client;
    }

    // What decides where a key no grab took went: the focus as the record follows it.
    struct Aim {
        unsigned long Focus;
        bool Reverted;
        bool LastOurs;
        bool Orphaned;
        bool Bereft;
        bool DeviceGrabbed; // the keyboard behind the master the key was typed on grabbed alone
        bool Left = false;  // the focus taken off ours by another program, none of ours going
    };

    // A window on the root as the server has it: its place and size (with its border) and whether
    // it is shown.
    struct Top {
        unsigned long Window;
        int X, Y, Width, Height;
        bool Mapped;
        int Border = 0;
    };

    // The windows inside In as the server has them, the lowest first, with their place and size
    // (with their border), and whether they are shown (none when In is gone).
    std::vector<Top> WindowsIn(xcb_window_t In)
    {
        std::vector<Top> Read;
        xcb_connection_t* C = XGetXCBConnection(Control);
        xcb_query_tree_reply_t* Tree = xcb_query_tree_reply(C, xcb_query_tree(C, In), nullptr);
        if (!Tree)
            return Read;
        const xcb_window_t* Kids = xcb_query_tree_children(Tree);
        const int Count = xcb_query_tree_children_length(Tree);
        std::vector<xcb_get_window_attributes_cookie_t> Attributes;
        std::vector<xcb_get_geometry_cookie_t> Places;
        for (int I = 0; I < Count; ++I) {
            Attributes.push_back(xcb_get_window_attributes(C, Kids[I]));
            Places.push_back(xcb_get_geometry(C, Kids[I]));
        }
        for (int I = 0; I < Count; ++I) {
            xcb_get_window_attributes_reply_t* A =
                xcb_get_window_attributes_reply(C, Attributes[std::size_t(I)], nullptr);
            xcb_get_geometry_reply_t* G = xcb_get_geometry_reply(C, Places[std::size_t(I)], nullptr);
            if (A && G)
                Read.push_back(Top{Kids[I], G->x, G->y, G->width + 2 * G->border_width,
                                   G->height + 2 * G->border_width, A->map_state != XCB_MAP_STATE_UNMAPPED,
                                   G->border_width});
            std::free(A);
            std::free(G);
        }
        std::free(Tree);
        return Read;
    }

    // The server's notice E of the focus moving on the root. The focus goes to the root for a
    // grab there (NotifyGrab) just after the press that started it, and comes back from it
    // (NotifyUngrab) once it ends. A grab the record knows takes its keys already; one it did not
    // see asked for (a shortcut a window manager grabbed before the record started) took that
    // press and every key up to its end, and the keys held down with that press belong to the
    // shortcut: none of them went to a window, nor reach one of ours.
    void RootFocus(const unsigned char* E)
    {
        if (Card32(E + 4, false) != Root)
            return;
        const unsigned Mode = E[8];
        if (Mode == NotifyUngrab) {
            UnseenGrab = false;
            return;
        }
        if (Mode != NotifyGrab || Grabbed || UnseenGrab)
            return;
        UnseenGrab = true;
        const auto Last = std::find_if(Keys.rbegin(), Keys.rend(), [](const Key& K) { return K.Press; });
        if (Last == Keys.rend())
            return;
        std::bitset<256> Released;
        for (auto K = Keys.rbegin(); K != Keys.rend(); ++K) {
            if (!K->Press) {
                Released.set(K->Keycode & 0xff);
                continue;
            }
            // The press GDK gives the program (a modifier typed into one of our windows) stays
            // its own; the press the grab took never reaches it.
            const bool Nowhere =
                K->To == Went::Stray || K->To == Went::Maybe || K->To == Went::Placing || Undecided(K->To);
            if ((K == Last && (Nowhere || K->To == Went::Ours)) ||
                (Nowhere && !Released.test(K->Keycode & 0xff)))
                K->To = Went::Others;
            Released.set(K->Keycode & 0xff);
        }
    }

    // The server's notice E of a change of the windows on the root (a structure event sent to the
    // record's own connection): the keys being placed keep the windows as they were before it.
    // Reparented onto the root, a window's size is asked of the server.
    void RootChanged(const unsigned char* E)
    {
        const unsigned Type = E[0] & 0x7f;
        const unsigned long Event = Card32(E + 4, false);
        const unsigned long W = Card32(E + 8, false);
        std::optional<Top> Reparented;
        if (Type == ReparentNotify && Card32(E + 12, false) == Root) {
            xcb_connection_t* C = XGetXCBConnection(Control);
            xcb_get_geometry_reply_t* G =
                xcb_get_geometry_reply(C, xcb_get_geometry(C, xcb_window_t(W)), nullptr);
            if (G)
                Reparented = Top{W,
                                 std::int16_t(Card16(E + 16)),
                                 std::int16_t(Card16(E + 18)),
                                 G->width + 2 * G->border_width,
                                 G->height + 2 * G->border_width,
                                 false,
                                 G->border_width};
            std::free(G);
        }
        std::lock_guard<std::mutex> Lock(Mutex);
        if (Event != Root)
            return;
        for (Placement& Pl : Placements)
            if (!Pl.TopsThen)
                Pl.TopsThen = Tops;
        const auto Of = [&](unsigned long Window) {
            return std::find_if(Tops.begin(), Tops.end(), [&](const Top& T) { return T.Window == Window; });
        };
        const auto It = Of(W);
        switch (Type) {
        case CreateNotify:
            if (It == Tops.end())
                Tops.push_back(Top{W, std::int16_t(Card16(E + 12)), std::int16_t(Card16(E + 14)),
                                   Card16(E + 16) + 2 * Card16(E + 20), Card16(E + 18) + 2 * Card16(E + 20),
                                   false, Card16(E + 20)});
            break;
        case DestroyNotify:
            if (It != Tops.end())
                Tops.erase(It);
            break;
        case MapNotify:
        case UnmapNotify:
            if (It != Tops.end())
                It->Mapped = Type == MapNotify;
            break;
        case ReparentNotify:
            if (It != Tops.end())
                Tops.erase(It);
            if (Reparented && Of(W) == Tops.end())
                Tops.push_back(*Reparented);
            break;
        case GravityNotify:
            if (It != Tops.end()) {
                It->X = std::int16_t(Card16(E + 12));
                It->Y = std::int16_t(Card16(E + 14));
            }
            break;
        case ConfigureNotify:
            if (It != Tops.end()) {
                Top T = *It;
                T.X = std::int16_t(Card16(E + 16));
                T.Y = std::int16_t(Card16(E + 18));
                T.Width = Card16(E + 20) + 2 * Card16(E + 24);
                T.Height = Card16(E + 22) + 2 * Card16(E + 24);
                T.Border = Card16(E + 24);
                Tops.erase(It);
                // Just above the sibling named (none: the lowest).
                const unsigned long Sibling = Card32(E + 12, false);
                const auto Under = Sibling == None ? Tops.end() : Of(Sibling);
                Tops.insert(Sibling == None ? Tops.begin() : Under == Tops.end() ? Tops.end() : Under + 1, T);
            }
            break;
        case CirculateNotify:
            if (It != Tops.end()) {
                const Top T = *It;
                Tops.erase(It);
                Tops.insert(E[16] == PlaceOnTop ? Tops.end() : Tops.begin(), T);
            }
            break;
        default:
            break;
        }
    }

    // A key the window under the pointer decides, as the record saw it, and the windows shown or
    // hidden since (whether they were shown when it was typed).
    struct Placement {
        std::uint64_t Serial;
        int X, Y; // on the root
        Aim At;
        std::vector<unsigned long> Seen; // the windows under the pointer when first asked
        Went Tentative;                  // where the key went as they have it
        std::map<unsigned long, bool> ShownThen = {};
        int Decided = 0; // the focus set since on a window of ours (1), of another program's (2)
        // The windows on the root as they were when it was typed, once one was made, destroyed,
        // moved, resized, restacked, shown or hidden since.
        std::optional<std::vector<Top>> TopsThen = std::nullopt;
    };

    // Windows W (with Inside, those inside it) shown (Map) or hidden: the keys being placed
    // note how they were before, as far as the record knows (those it saw made; any other is
    // taken to have been the opposite).
    void ShownAs(unsigned long W, bool Inside, bool Map)
    {
        std::vector<unsigned long> Which;
        if (!Inside)
            Which.push_back(W);
        else if (const auto In = Children.find(W); In != Children.end())
            Which.assign(In->second.begin(), In->second.end());
        for (const unsigned long C : Which) {
            const auto Known = Shown.find(C);
            const bool Before = Known != Shown.end() ? Known->second : !Map;
            for (Placement& Pl : Placements)
                Pl.ShownThen.emplace(C, Before);
            if (Known != Shown.end())
                Known->second = Map;
        }
    }

    // Holds the server still at a mark the record will show: every change made before it is read
    // by then, and the screen is as it was at the mark.
    // The record thread's alone, as is letting it go. The server held stops every other program
    // on the desktop: it is let go once the mark is read, once the record ends (stopped, or its
    // connection lost: the mark never comes) and once it was held for HoldBound while the record
    // has not read the mark (the keys being placed are placed when the mark comes, by the windows
    // as they are then where those agree with the first look at them, and left to GDK to tell
    // where they do not: see Place).
    void HoldServer()
    {
        xcb_connection_t* C = XGetXCBConnection(Control);
        xcb_grab_server(C);
        xcb_discard_reply(C, xcb_get_input_focus(C).sequence);
        xcb_flush(C);
        Held = true;
        HeldSince = std::chrono::steady_clock::now();
    }
    void LetGo()
    {
        if (!Held)
            return;
        xcb_connection_t* C = XGetXCBConnection(Control);
        xcb_ungrab_server(C);
        xcb_flush(C);
        Held = false;
    }
    bool HeldTooLong() const { return Held && std::chrono::steady_clock::now() - HeldSince >= HoldBound; }

    // The mark read, the server held still: the keys being placed are placed by the windows that
    // were under the pointer when they were typed (those shown since left out, those hidden since
    // put back).
    void Place()
    {
        std::vector<Placement> Todo;
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            Todo.assign(Placements.begin(), Placements.end());
        }
        std::vector<std::vector<unsigned long>> Then;
        for (const Placement& Pl : Todo)
            Then.push_back(WindowsBefore(Pl.X, Pl.Y, Pl.ShownThen, Pl.TopsThen ? &*Pl.TopsThen : nullptr));
        LetGo();
        const bool Late = HoldLost;
        HoldLost = false;
        std::lock_guard<std::mutex> Lock(Mutex);
        Holding = false;
        for (std::size_t I = 0; I < Todo.size(); ++I) {
            const Placement& Pl = Placements[I];
            auto K =
                std::find_if(Keys.begin(), Keys.end(), [&](const Key& K) { return K.Serial == Pl.Serial; });
            if (K == Keys.end() || K->To != Went::Placing)
                continue;
            Went To = Then[I] == Pl.Seen ? Pl.Tentative : Ungrabbed(Pl.At, &Then[I]);
            // Read after the server moved on, the windows may hold one shown or hidden after the
            // mark: where the two readings part, a key either takes for the program's is left
            // to GDK to tell (taken when GDK gives it, handed on when GDK has given a later one
            // or all it had); taken for a stray, one GDK gave would be the program's twice.
            if (Late && To != Pl.Tentative)
                To = Doubtful(Pl.Tentative, To);
            To = WithItsPress(*K, To);
            // The focus was set anew meanwhile: keys waiting for a window are that window's.
            if (Undecided(To) && Pl.Decided)
                To = FocusedOn(To, Pl.Decided == 1);
            K->To = To;
            KEY_TRACE("key %u %s at %u placed: to %d\n", K->Keycode, K->Press ? "press" : "release",
                      unsigned(K->Time), int(To));
            if (To == Went::Stray || To == Went::Maybe)
                Notify = true;
        }
        Placements.erase(Placements.begin(), Placements.begin() + std::ptrdiff_t(Todo.size()));
        if (Expire(Latest))
            Notify = true;
        Arrived.notify_all();
    }

    // Where a key went that two readings of the windows under the pointer place apart, Was (as
    // first seen) and Now: GDK tells between two places of the program's (the window under the
    // pointer, or none, the key then handed on), as for keys waiting for the next window given
    // the focus; otherwise Now stands.
    static Went Doubtful(Went Was, Went Now)
    {
        const auto Programs = [](Went W) {
            return W == Went::Ours || W == Went::Maybe || W == Went::Stray || W == Went::WaitingOurs;
        };
        if (Programs(Was) && Programs(Now))
            return Went::Maybe;
        if (Undecided(Was) && Undecided(Now) && Was != Went::WaitingOurs && Now != Went::WaitingOurs)
            return Went::WaitingMaybe;
        return Now;
    }

    // The windows that held the point X, Y of the root, the outermost first, with the windows of
    // ShownThen shown or hidden as it says, read window by window from the server (held still).
    // With TopsThen, the windows on the root are those it holds, as it has them (one destroyed
    // since ends the list: the windows inside it are gone).
    std::vector<unsigned long> WindowsBefore(int X, int Y, const std::map<unsigned long, bool>& ShownThen,
                                             const std::vector<Top>* TopsThen)
    {
        if (ShownThen.empty() && !TopsThen)
            return WindowsAt(X, Y);
        std::vector<unsigned long> Chain;
        xcb_window_t In = xcb_window_t(Root);
        if (TopsThen) {
            const auto On = std::find_if(TopsThen->rbegin(), TopsThen->rend(), [&](const Top& T) {
                return T.Mapped && X >= T.X && Y >= T.Y && X < T.X + T.Width && Y < T.Y + T.Height;
            });
            if (On == TopsThen->rend())
                return Chain;
            Chain.push_back(On->Window);
            In = xcb_window_t(On->Window);
            X -= On->X + On->Border;
            Y -= On->Y + On->Border;
        }
        for (int Depth = 0; Depth < 32; ++Depth) {
            const std::vector<Top> Kids = WindowsIn(In);
            xcb_window_t Found = XCB_NONE;
            int FoundX = 0, FoundY = 0;
            // The topmost first: the last child is on top.
            for (auto K = Kids.rbegin(); K != Kids.rend() && Found == XCB_NONE; ++K) {
                const auto Then = ShownThen.find(K->Window);
                const bool Mapped = Then != ShownThen.end() ? Then->second : K->Mapped;
                if (Mapped && X >= K->X && Y >= K->Y && X < K->X + K->Width && Y < K->Y + K->Height) {
                    Found = xcb_window_t(K->Window);
                    FoundX = X - K->X - K->Border;
                    FoundY = Y - K->Y - K->Border;
                }
            }
            if (Found == XCB_NONE)
                break;
            Chain.push_back(Found);
            In = Found;
            X = FoundX;
            Y = FoundY;
        }
        return Chain;
    }

    // The aim for the key K: a grab of a keyboard behind the master alone counts for the keys typed
    // on that keyboard (a key whose keyboard is not known may have been).
    Aim AimNow(const Key& K) const
    {
        const bool Device = std::any_of(DevicesGrabbed.begin(), DevicesGrabbed.end(),
                                        [&](const Grab& G) { return TypedOn(K, G.Device); });
        return Aim{Focus, Reverted, LastOurs, Orphaned, Bereft, Device, Left};
    }

    // Whether a grab naming the input extension's device Device (0: the core keyboard) takes the
    // key K: the master keyboard's, or every device's, takes every key; a keyboard's behind the
    // master only those typed on it.
    bool TypedOn(const Key& K, unsigned Device) const
    {
        return Device == XIAllDevices || Device == XIAllMasterDevices || Device == Input.Keyboard ||
               !K.Device || K.Device == Device;
    }

    // Where the key K went, as the focus and the grabs are now (the windows under the pointer
    // Under, when they decide it; After: the grabs of that window and around it passed over).
    Went Destination(const Key& K, const std::vector<unsigned long>* Under, unsigned long After,
                     bool* ByGrab = nullptr)
    {
        // A grab takes the key whatever has the focus: the program's own (its popup's) or
        // another program's; one that froze the keyboard may yet give it back.
        const std::optional<unsigned long> Grabber = GrabbedBy(K, Under, After);
        // Let go on for one key: the keyboard freezes again once the grab is sent the next.
        if (Grabber && Grabbed && Grabbed->Refreeze) {
            Grabbed->Refreeze = false;
            Grabbed->Frozen = true;
            Grabbed->Serial = K.Serial;
        }
        if (Grabber && Grabbed && Grabbed->Frozen && Grabbed->Serial == K.Serial)
            return Went::Held;
        if (ByGrab)
            *ByGrab = Grabber.has_value();
        if (Grabber)
            return OurMask && *Grabber == OurBase ? Went::Ours : Went::Others;
        // A grab the record did not see asked for takes every key; a key whose press the program
        // was handed as a stray goes up for it all the same.
        if (UnseenGrab) {
            if (ByGrab)
                *ByGrab = true;
            return !K.Press && StrayDown.test(K.Keycode & 0xff) ? Went::Stray : Went::Others;
        }
        return Ungrabbed(AimNow(K), Under);
    }

    // A release R typed into no window, which To has waiting for the window given the focus
    // next, goes with its press: the program's when its press was (given by GDK, or handed on),
    // another program's when its press went there, also when the press has left the record
    // since. Only one whose press is not known (pressed before the record started, or waiting as
    // well) waits on.
    Went WithItsPress(const Key& R, Went To) const
    {
        if (R.Press || !Undecided(To))
            return To;
        const auto Press = std::find_if(Keys.rbegin(), Keys.rend(), [&](const Key& P) {
            return P.Press && P.Keycode == R.Keycode && P.Serial < R.Serial;
        });
        const PressGone& Gone = PressesGone[R.Keycode & 0xff];
        if (Gone.Serial && Gone.Serial < R.Serial && (Press == Keys.rend() || Press->Serial < Gone.Serial)) {
            if (Gone.To)
                return *Gone.To;
        } else if (Press != Keys.rend()) {
            return Press->To == Went::Others                             ? Went::Others
                   : Press->To == Went::Ours || Press->To == Went::Stray ? Went::Stray
                                                                         : To;
        }
        return GdkDown.test(R.Keycode & 0xff) || StrayDown.test(R.Keycode & 0xff) ? Went::Stray : To;
    }

    // Where a key no grab took went, with the focus as A has it and the windows under the
    // pointer Under (when they decide it).
    Went Ungrabbed(const Aim& A, const std::vector<unsigned long>* Under) const
    {
        const unsigned long Focus = A.Focus;
        const bool LastOurs = A.LastOurs, Orphaned = A.Orphaned;
        const bool OnPointer = (Focus == PointerRoot || Focus == Root) && A.Reverted;
        // The deepest window under the pointer, and whether the server sends the key there:
        // the focus follows the pointer, or the pointer is inside the focused frame.
        const unsigned long Sprite = Under && !Under->empty() ? Under->back() : Root;
        const bool ToSprite = Under && Sprite != Root &&
                              (OnPointer || (Sprite != Focus &&
                                             std::find(Under->begin(), Under->end(), Focus) != Under->end()));
        // Following the pointer, a key with no window of ours under the pointer (the root, or
        // the window manager's) reached none: known so, it is not one GDK may yet give (which,
        // typed in the same millisecond as the next press of the same key, could not be told
        // from it).
        const bool Nowhere = Under && (Sprite == Root || (!Mine(Sprite) && Managers(Sprite)));
        return Mine(Focus) ? Went::Ours
               // A keyboard grabbed alone: its keys went to the grab (and to the focus, none of
               // ours).
               : A.DeviceGrabbed ? Went::Others
               // Given to a window of ours inside the focused frame: GDK gives it.
               : ToSprite && !OnPointer && Mine(Sprite) ? Went::Ours
               // Given to another program's window under the pointer: its own.
               : ToSprite && !Mine(Sprite) && !Managers(Sprite) ? Went::Others
               // Typed into no window after a person took the focus off ours: nobody's.
               : (Nobodys(Focus) || (OnPointer && Nowhere)) && LastOurs && A.Left ? Went::Others
               // Typed into no window after ours that had the focus went: ours, unless the window
               // given the focus next is another program's.
               : (Nobodys(Focus) || (OnPointer && Nowhere)) && LastOurs && A.Bereft ? Went::WaitingOurs
               : (Nobodys(Focus) || (OnPointer && Nowhere)) && LastOurs             ? Went::Stray
               : OnPointer && LastOurs                                              ? Went::Maybe
               : (Nobodys(Focus) || (OnPointer && Nowhere)) && Orphaned             ? Went::Waiting
               : OnPointer && Orphaned                                              ? Went::WaitingMaybe
                                                                                    : Went::Others;
    }

    // The window W taken away (with Inside, the windows inside it; Destroyed: destroyed, not
    // only hidden), or with Client all of a client's: the grabs on them end. A key's grab stays
    // with a window hidden, to take its key again once the window is shown; it goes with the
    // window destroyed (and with the windows inside it).
    void GrabWindowGone(unsigned long W, bool Inside, unsigned long Client, bool Destroyed)
    {
        if (Grabbed && (Client ? Grabbed->Client == Client : Around(Grabbed->Window, W, Inside)))
            Grabbed.reset();
        if (PointerGrabbed &&
            (Client ? PointerGrabbed->Client == Client : Around(PointerGrabbed->Window, W, Inside)))
            PointerGrabbed.reset();
        DevicesGrabbed.erase(std::remove_if(DevicesGrabbed.begin(), DevicesGrabbed.end(),
                                            [&](const Grab& G) {
                                                return Client ? G.Client == Client
                                                              : Around(G.Window, W, Inside);
                                            }),
                             DevicesGrabbed.end());
        KeysGrabbed.erase(std::remove_if(KeysGrabbed.begin(), KeysGrabbed.end(),
                                         [&](const KeyGrab& G) {
                                             return Client
                                                        ? G.Client == Client || ClientOf(G.Window) == Client
                                                        : Destroyed && Around(G.Window, W, Inside);
                                         }),
                          KeysGrabbed.end());
    }

    // A request to set the focus to W at time At (Minor: the input extension's request, 0: the
    // core one), which the server carries out unless it refuses it.
    void FocusRequested(const XRecordInterceptData& D, unsigned long W, std::uint32_t At, int Revert,
                        unsigned char Minor)
    {
        // A focus given to a window that is not ours and no program's: the window manager's own?
        bool Known = false;
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            Known = Nobodys(W) || Mine(W) || W == PointerRoot || W == Root;
        }
        const unsigned long Manager = Known ? 0 : ManagerWindow();
        std::lock_guard<std::mutex> Lock(Mutex);
        if (Manager)
            WmWindow = Manager;
        Undo.reset();
        // A window taken for a frame around another program's window, which its own program
        // gives the focus to, is part of that program holding a third one's window inside (an
        // embedder): the keys typed into it are its own. (A window manager may focus the frame
        // around one of ours, whose keys reach no program; and the frame around another
        // program's window alike, passing through it on the way to a window: every program's
        // record reads it as no program's, so that all of them wait for the same window.)
        if (Frames.count(W) && ClientOf(W) == D.id_base && !HoldsOurs(W) && !ManagersClient(D.id_base))
            Frames.erase(W);
        // The server ignores a focus set with a time before the focus last changed (a program
        // answering late) or past its own clock: the keys keep going where they went.
        const std::uint32_t Now = std::uint32_t(D.server_time);
        if (At != CurrentTime && ((FocusSet && Later(FocusTime, At)) || (Now && Later(At, Now))))
            return;
        Undo = FocusState{D.id_base, Minor,    Focus,        FocusTime, FocusSet,    FocusRevert, Reverted,
                          LastOurs,  Orphaned, Bereft,       GivenUp,   OursGivenUp, Left,        Awaited,
                          Owed,      Reached,  ManagerActed, Starting,  LeftBy};
        FocusTime = At != CurrentTime ? At : Now ? Now : Latest;
        FocusSet = true;
        FocusRevert = Revert;
        // The window manager hands the focus on between our windows until it has given it where
        // the keys go next. The program's own request, or any other program's but the manager's
        // (an embedder is none), places the focus itself, whatever it moves. So does the manager
        // keeping it on the window of ours that has it before it did anything of the change (it
        // leaves the focus there), or once a window it handed the focus on to has had it; between
        // (framing the window, moving the focus), it is on its way (a slow manager's moves).
        const bool ByManager = D.id_base != OurBase && ManagersClient(D.id_base);
        const bool WasHanding = HandingOn();
        // A manager starting anew takes the focus off our windows (to its own window, or to none)
        // to give it back once it has framed them: no person's move.
        const bool Starts = ByManager && D.id_base == Starting;
        if (!ByManager || (W == Focus && Mine(W) && (Reached || !ManagerActed)))
            HandedOn();
        else
            ManagerActed = true;
        // The focus set where it is already moves nothing: the keys go where they went, a focus
        // the server moved from a window gone still follows the pointer, and a window given up
        // stays given up.
        if (W == Focus)
            return;
        // Set to follow the pointer (as window managers that focus the window under the pointer
        // set it between two windows), the keys go to the window under the pointer, as when the
        // server moved the focus so.
        const bool OnPointer = W == PointerRoot || W == Root;
        Reverted = OnPointer;
        // Another program's window giving up the focus (to none, or to follow the pointer), as
        // the program does before it closes the window; or the window manager taking it off to
        // none or to its own window, as it does before it hides the window (a desktop switch).
        const unsigned long Was = Focus;
        GivenUp = Was > PointerRoot && Was != Root && !Mine(Was) && !Nobodys(Was) &&
                          (W == None || W == PointerRoot || Nobodys(W))
                      ? Was
                      : None;
        OursGivenUp = Mine(Was) && (W == None || W == PointerRoot || Nobodys(W)) ? Was : None;
        Focus = W;
        // Following the pointer, the keys are whose window is under it: still strays after ours.
        if (Mine(W))
            LastOurs = true;
        else if (!Nobodys(W) && !OnPointer)
            LastOurs = false;
        // Taken off a window of ours to no window by another program (a person choosing another
        // desktop, or giving the focus to the desktop's background) while the window manager hands
        // nothing on: the keys typed now go nowhere, as for any program. While it hands the focus
        // on between our windows, they are ours.
        if (D.id_base != OurBase && Mine(Was) && !Mine(W) && (OnPointer || Nobodys(W))) {
            Left = !(ByManager && (WasHanding || Starts));
            LeftBy = Left && ByManager ? D.id_base : 0;
            if (Starts)
                Owed = true;
        } else if (D.id_base == OurBase || !(OnPointer || Nobodys(W)))
            Left = false;
        // Given from elsewhere to the frame around a window of ours (as a window manager does
        // before it focuses the window itself, a person coming back to the program): the keys
        // typed now are the program's.
        if (D.id_base != OurBase && !Mine(Was) && Frames.count(W) && HoldsOurs(W)) {
            Left = false;
            LastOurs = true;
        }
        // The focus on a window of ours the manager was to show: handed on. On another program's
        // window, the keys go there.
        if (Mine(W)) {
            if (Awaited.erase(W) || Owed)
                Reached = true;
            Owed = false;
        } else if (!OnPointer && !Nobodys(W)) {
            HandedOn();
        }
        // A manager that has given the focus to a window (ours or another program's) has started.
        if (ByManager && D.id_base == Starting && !OnPointer && !Nobodys(W))
            Starting = 0;
        KEY_TRACE("focus %#lx -> %#lx by %#lx%s at %u: handing %d starts %d left %d owed %d awaited %zu "
                  "reached %d acted %d\n",
                  Was, W, D.id_base, ByManager ? " (manager)" : "", unsigned(Now), int(WasHanding),
                  int(Starts), int(Left), int(Owed), Awaited.size(), int(Reached), int(ManagerActed));
        if (Decide(W, Now ? Now : Latest))
            Notify = true;
    }

    void Take(const XRecordInterceptData& D)
    {
        const std::size_t Bytes = std::size_t(D.data_len) * 4;
        if (D.category == XRecordEndOfData) {
            std::lock_guard<std::mutex> Lock(Mutex);
            Ended = true;
            Arrived.notify_all();
            return;
        }
        if (D.category == XRecordClientDied) {
            // A program ended: its windows went with it, and the focus if one had it.
            std::lock_guard<std::mutex> Lock(Mutex);
            Undo.reset();
            // The focus on a window of ours (or on a frame) inside a window of that program's (a
            // window manager's frame): the window leaves the frame as it goes (put back on the
            // root from the manager's save set, or destroyed with it), and the focus moves as it
            // was set to; reverted to the frame, it goes on to none as the frame goes.
            // Another program's record sees no window of its own or of a program's go with the
            // focus (ours stays, put back on the root): the keys typed now are ours at once, as
            // they are nobody else's.
            if ((Mine(Focus) || (Focus != None && Nobodys(Focus))) && WithinClient(Focus, D.id_base)) {
                if (FocusRevert == RevertToParent)
                    FocusRevert = RevertToNone;
                const bool WasBereft = Bereft;
                FocusTakenFrom(Focus, false);
                Bereft = WasBereft;
            }
            OthersTakenAway(None, false, D.id_base);
            GrabWindowGone(None, false, D.id_base, true);
            // A window manager that ended: the next program given its place on the server (and its
            // windows' ids) is none.
            Framers.erase(D.id_base);
            if (ClientOf(WmWindow) == D.id_base)
                WmWindow = None;
            if (Starting == D.id_base)
                Starting = 0;
            // A window manager that took the focus off ours to no window and then ended: that was
            // its end, no person's move, and the next manager gives the focus back.
            if (LeftBy == D.id_base) {
                if (Left)
                    ManagerEnding();
                LeftBy = 0;
            }
            if (OurMask) {
                std::vector<unsigned long> Gone;
                for (auto It = Parents.lower_bound(D.id_base), End = Parents.upper_bound(D.id_base | OurMask);
                     It != End; ++It)
                    Gone.push_back(It->first);
                for (const unsigned long W : Gone)
                    Destroyed(W, false);
                Frames.erase(Frames.lower_bound(D.id_base), Frames.upper_bound(D.id_base | OurMask));
            }
            return;
        }
        if (D.category == XRecordStartOfData) {
            // Recording: the marks around a reading of the layout are seen from now on, and the
            // windows made from now on. Those made before are read from the server once (those
            // made or changed while it is read come again in the record, after this).
            const std::vector<std::pair<unsigned long, unsigned long>> Older = WindowTree();
            std::vector<Top> Read = WindowsIn(xcb_window_t(Root));
            std::lock_guard<std::mutex> Lock(Mutex);
            Tops = std::move(Read);
            Recording = true;
            for (const auto& [W, Parent] : Older)
                Parented(W, Parent);
            return;
        }
        if (!D.data || Bytes < 4)
            return;
        const unsigned char* P = D.data;
        if (D.category == XRecordFromServer && ((P[0] & 0x7f) == FocusIn || (P[0] & 0x7f) == FocusOut)) {
            if (Notices && D.id_base == NoticesBase && !(P[0] & 0x80) && Bytes >= 32) {
                std::lock_guard<std::mutex> Lock(Mutex);
                RootFocus(P);
            }
            return;
        }
        if (D.category == XRecordFromServer && (P[0] & 0x7f) == ButtonPress) {
            // A person's click: what the window manager does next answers it, whatever it had to
            // hand on (a window it framed and never gave the focus is no longer waited for), also
            // as it starts; and a focus it took off ours to no window before stays the person's
            // move, whatever the manager does next (ending too). A turn or tilt of the wheel
            // (buttons 4 to 7) is no click: no manager moves the focus for it.
            if (P[1] >= 4 && P[1] <= 7)
                return;
            std::lock_guard<std::mutex> Lock(Mutex);
            HandedOn();
            Starting = 0;
            LeftBy = 0;
            KEY_TRACE("click: left %d by %#lx\n", int(Left), LeftBy);
            return;
        }
        if (D.category == XRecordFromServer && (P[0] & 0x7f) >= CreateNotify &&
            (P[0] & 0x7f) <= CirculateNotify) {
            // A change of the windows on the root as the server told this connection of it.
            if (Notices && D.id_base == NoticesBase && !(P[0] & 0x80) && Bytes >= 32)
                RootChanged(P);
            return;
        }
        if (D.category == XRecordFromServer && Input.EventBase && Bytes >= 32 &&
            ((P[0] & 0x7f) == Input.EventBase + DeviceKeyPressOffset ||
             (P[0] & 0x7f) == Input.EventBase + DeviceKeyReleaseOffset)) {
            // A key as one device typed it: a keyboard behind the master names the keyboard of the
            // core event that follows (a master's own comes after its core event). One that a grab
            // of that keyboard alone took makes no core event: the oldest go past a bound.
            const unsigned Device = P[31] & 0x7f;
            std::lock_guard<std::mutex> Lock(Mutex);
            if (Device != Input.Keyboard) {
                Sources.push_back(Source{P[1], Card32(P + 4, false),
                                         (P[0] & 0x7f) == Input.EventBase + DeviceKeyPressOffset, Device});
                if (Sources.size() > 64)
                    Sources.pop_front();
            }
            return;
        }
        if (D.category == XRecordFromServer && P[0] == 1) { // a reply
            std::lock_guard<std::mutex> Lock(Mutex);
            // The answer to a change of the modifier map: done only on success.
            if (ModifiersAsked && ModifiersAsked->first == D.id_base && P[1] != MappingSuccess)
                MapRefused(D.id_base);
            ModifiersAsked.reset();
            GrabAnswered(D.id_base, P, Bytes);
            return;
        }
        // Anything else recorded comes after the answer to a key grab or a change of the key map
        // asked for: carried out.
        if (!(D.category == XRecordFromServer && P[0] == 0)) {
            std::lock_guard<std::mutex> Lock(Mutex);
            KeyGrabAsked.reset();
            CodesAsked.reset();
            GivensAsked.reset();
            ModifiersAsked.reset();
        }
        if (D.category == XRecordFromClient &&
            ((P[0] >= GrabKeyboardRequest && P[0] <= AllowEventsRequest) || P[0] == GrabPointerRequest ||
             P[0] == UngrabPointerRequest || (Input.Major && P[0] == Input.Major && GrabsInput(P[1])))) {
            // Whether the device a grab names is a keyboard behind the master, asked of the server
            // now (devices come and go).
            const unsigned Id = P[0] == Input.Major ? DeviceOf(P, Bytes, D.client_swapped) : 0;
            const bool Asks = Id > XIAllMasterDevices && Id != Input.Keyboard && Id < Keyboards.size();
            bool Keyboard = false;
            if (Asks) {
                int Count = 0;
                if (XIDeviceInfo* Device = XIQueryDevice(Control, int(Id), &Count)) {
                    Keyboard = Count == 1 && Device->use == XISlaveKeyboard;
                    XIFreeDeviceInfo(Device);
                }
            }
            std::lock_guard<std::mutex> Lock(Mutex);
            if (Asks)
                Keyboards.set(Id, Keyboard);
            GrabRequested(D.id_base, P, Bytes, D.client_swapped);
            return;
        }
        if (D.category == XRecordFromServer && P[0] == 0 && Bytes >= 32) {
            // An error: one that refused the focus request just recorded (the server writes it
            // while it carries out the request, before anything else happens) undoes it.
            std::lock_guard<std::mutex> Lock(Mutex);
            const bool Refused =
                Undo && D.id_base == Undo->Client &&
                (Undo->Minor ? P[10] == Input.Major && Card16(P + 8, D.client_swapped) == Undo->Minor
                             : P[10] == SetInputFocusRequest);
            if (Refused)
                Restore(*Undo);
            Undo.reset();
            KeyGrabRefused(D.id_base, P, D.client_swapped);
            // A change of the key map refused (key codes outside the server's range, no symbols
            // per key, a key type that is not there), or a load: the key codes keep their
            // symbols, and their histories leave it out.
            const bool KeysRefused = P[10] == ChangeKeyboardMappingRequest ||
                                     (XkbMajor && P[10] == XkbMajor &&
                                      (Card16(P + 8) == X_kbSetMap || Card16(P + 8) == X_kbGetKbdByName));
            if (KeysRefused && CodesAsked && CodesAsked->first == D.id_base)
                Codes = std::move(CodesAsked->second);
            CodesAsked.reset();
            if (KeysRefused && GivensAsked && GivensAsked->first == D.id_base)
                Ungiven([&](const Given& C) { return C.Index >= GivensAsked->second; });
            GivensAsked.reset();
            if (XkbMajor && P[10] == XkbMajor &&
                (Card16(P + 8) == X_kbSetMap || Card16(P + 8) == X_kbSetCompatMap ||
                 Card16(P + 8) == X_kbGetKbdByName))
                MapRefused(D.id_base);
            if (ModifiersAsked && ModifiersAsked->first == D.id_base && P[10] == SetModifierMappingRequest)
                MapRefused(D.id_base);
            ModifiersAsked.reset();
            return;
        }
        if (D.category == XRecordFromClient && P[0] == GetInputFocusRequest) {
            if (D.id_base == ControlBase && Holding)
                Place();
            if (D.id_base == ReaderBase) {
                std::lock_guard<std::mutex> Lock(Mutex);
                Marked();
            }
            if (MarkerBase && D.id_base == MarkerBase) {
                std::lock_guard<std::mutex> Lock(Mutex);
                ++MarksShown;
                Arrived.notify_all();
            }
            return;
        }
        if (Bytes < 8)
            return;
        if (D.category == XRecordFromClient && P[0] == SetInputFocusRequest && Bytes >= 12) {
            FocusRequested(D, Card32(P + 4, D.client_swapped), Card32(P + 8, D.client_swapped), P[1], 0);
            return;
        }
        if (D.category == XRecordFromClient && Input.Major && P[0] == Input.Major &&
            P[1] == XISetFocusRequest && Bytes >= 16) {
            // The master keyboard's focus set through the input extension is the core focus (set
            // so, it reverts to the parent).
            if (Card16(P + 12, D.client_swapped) == Input.Keyboard)
                FocusRequested(D, Card32(P + 4, D.client_swapped), Card32(P + 8, D.client_swapped),
                               RevertToParent, P[1]);
            return;
        }
        if (D.category == XRecordFromClient && Input.Major && P[0] == Input.Major &&
            P[1] == SetDeviceFocusRequest && Bytes >= 16) {
            // The same through the older extension, which names how the focus reverts.
            if (P[13] == Input.Keyboard)
                FocusRequested(D, Card32(P + 4, D.client_swapped), Card32(P + 8, D.client_swapped), P[12],
                               P[1]);
            return;
        }
        const bool KeyEvent = D.category == XRecordFromServer &&
                              ((P[0] & 0x7f) == KeyPress || (P[0] & 0x7f) == KeyRelease) && Bytes >= 32;
        bool Hold = false;
        // The windows under the pointer as the key was typed (its place on the root is the key
        // event's), when they decide where the key went.
        std::optional<std::vector<unsigned long>> Under;
        if (KeyEvent) {
            bool Asks = false;
            {
                std::lock_guard<std::mutex> Lock(Mutex);
                Asks = PointerDecides();
            }
            if (Asks)
                Under = WindowsAt(std::int16_t(Card16(P + 20)), std::int16_t(Card16(P + 22)));
        }
        std::lock_guard<std::mutex> Lock(Mutex);
        Undo.reset();
        if (KeyEvent) {
            // A key event: its key code, its time as every program receives it, the modifiers.
            Key K{P[1],
                  Card32(P + 4, false),
                  (P[0] & 0x7f) == KeyPress,
                  Card16(P + 28),
                  Went::Others,
                  0,
                  0,
                  nullptr,
                  nullptr};
            if (auto Found = Codes.find(K.Keycode); Found != Codes.end())
                K.Remapped = Found->second;
            if (const auto H = Givens.find(K.Keycode); H != Givens.end() && !H->second.empty())
                K.Given = H->second.back().Index;
            if (const auto S = std::find_if(Sources.begin(), Sources.end(),
                                            [&](const Source& S) {
                                                return S.Keycode == K.Keycode && S.Time == K.Time &&
                                                       S.Press == K.Press;
                                            });
                S != Sources.end()) {
                K.Device = S->Device;
                Sources.erase(S);
            }
            K.Serial = ++Serials;
            K.Presses = K.Press ? ++Presses : Presses;
            // While a grab keeps the keyboard frozen, the server holds the keys typed and sends them
            // on once it goes on.
            bool ByGrab = false;
            const Aim At = AimNow(K);
            K.To = KeyboardFrozen() ? Went::Held : Placed(K, Under ? &*Under : nullptr, None, &ByGrab);
            K.To = WithItsPress(K, K.To);
            if (!K.Press)
                GdkDown.reset(K.Keycode & 0xff);
            // A key typed into the window of ours that has the focus once a window the manager
            // handed the focus on to has had it (a person working on in the window the focus was
            // left on): the manager has handed on what it was to. Before, the manager may still be
            // on its way (slow on a busy desktop), and the keys typed through its moves are ours.
            if (K.To == Went::Ours && !ByGrab && Mine(Focus) && Reached)
                HandedOn();
            // A press the program was given and stopped waiting for: it reached a window of ours.
            // Read then, it is done with; unread, it is handed on now.
            if (const auto G = std::find_if(
                    Unanswered.begin(), Unanswered.end(),
                    [&](const Unanswer& U) { return K.Press && U.Keycode == K.Keycode && U.Time == K.Time; });
                G != Unanswered.end()) {
                K.To = G->Read ? Went::Others : Went::Stray;
                Unanswered.erase(G);
                Under.reset();
            }
            // The presses the program stopped waiting for that were typed before this key never
            // show.
            Unanswered.erase(std::remove_if(Unanswered.begin(), Unanswered.end(),
                                            [&](const Unanswer& U) { return Later(K.Time, U.Time); }),
                             Unanswered.end());
            if (K.To == Went::Held && Under)
                K.Under = std::make_shared<const std::vector<unsigned long>>(std::move(*Under));
            // The windows under the pointer were asked after the key: placed anew once the
            // record holds the server still, as they were when it was typed.
            if (Under && !ByGrab && K.To != Went::Held) {
                Placements.push_back(Placement{K.Serial, std::int16_t(Card16(P + 20)),
                                               std::int16_t(Card16(P + 22)), At, std::move(*Under), K.To});
                K.To = Went::Placing;
                Hold = !Holding;
                Holding = true;
            }
            HeldWaiting = HeldWaiting || K.To == Went::Held;
            KEY_TRACE("key %u %s at %u to %d focus %#lx: handing %d left %d owed %d awaited %zu reached %d\n",
                      unsigned(K.Keycode), K.Press ? "press" : "release", unsigned(K.Time), int(K.To), Focus,
                      int(HandingOn()), int(Left), int(Owed), Awaited.size(), int(Reached));
            if (!K.Press)
                if (const auto G =
                        std::find(GdkReleases.begin(), GdkReleases.end(), std::make_pair(K.Keycode, K.Time));
                    G != GdkReleases.end()) {
                    K.FromGdk = true;
                    GdkReleases.erase(G);
                }
            K.Layout = Layout;
            K.Changed = MapChanges;
            if (Latest == 0 || Later(K.Time, Latest))
                Latest = K.Time;
            if (Expire(K.Time))
                Notify = true;
            Keys.push_back(K);
            if (K.Press) {
                Recent.emplace_back(K.Presses, K.Time);
                if (Recent.size() > 4096)
                    Recent.pop_front();
            }
            KeepWithinBound();
            Arrived.notify_all();
            if (K.To == Went::Stray || K.To == Went::Maybe)
                Notify = true;
            if (Hold)
                HoldServer();
        } else if (D.category == XRecordFromClient &&
                   (P[0] == CreateWindowRequest || P[0] == ChangeWindowAttributesRequest) && Bytes >= 12) {
            const bool Create = P[0] == CreateWindowRequest;
            const unsigned long W = Card32(P + 4, D.client_swapped);
            if (Create) {
                Parented(W, Card32(P + 8, D.client_swapped));
                Shown[W] = false;
            }
            // Made to be passed over by the window manager (a popup), or no longer: its value, of
            // those the mask names in the order of their bits.
            const std::size_t Values = Create ? 32 : 12;
            if (Bytes >= Values) {
                const std::uint32_t Mask = Card32(P + Values - 4, D.client_swapped);
                const std::size_t At =
                    Values + 4 * std::size_t(__builtin_popcount(unsigned(Mask & (CWOverrideRedirect - 1))));
                if ((Mask & CWOverrideRedirect) && At + 4 <= Bytes) {
                    if (Card32(P + At, D.client_swapped) & 1)
                        Unmanaged.insert(W);
                    else
                        Unmanaged.erase(W);
                }
            }
        } else if (D.category == XRecordFromClient && P[0] == DeletePropertyRequest && Bytes >= 12 &&
                   D.id_base == ControlBase && ClockAtom && Card32(P + 8, D.client_swapped) == ClockAtom) {
            // The server's time, asked for as keys waited: those waiting longer than the bound
            // are settled now.
            ClockOut = false;
            KEY_TRACE("server time %u\n", unsigned(D.server_time));
            if (Expire(std::uint32_t(D.server_time)))
                Notify = true;
        } else if (D.category == XRecordFromClient &&
                   (P[0] == ChangePropertyRequest || P[0] == DeletePropertyRequest) && Bytes >= 12) {
            PropertyChanged(P, Bytes, D.client_swapped);
        } else if (D.category == XRecordFromClient && Bytes >= 8 &&
                   (P[0] == MapWindowRequest || P[0] == MapSubwindowsRequest)) {
            const unsigned long W = Card32(P + 4, D.client_swapped);
            if (P[0] == MapWindowRequest)
                Embedding(D.id_base, W);
            NoteManagerActed(D.id_base);
            OursChanging(D, W, P[0] == MapSubwindowsRequest, true);
            ShownAs(W, P[0] == MapSubwindowsRequest, true);
        } else if (D.category == XRecordFromClient && Bytes >= 8 &&
                   (P[0] == UnmapWindowRequest || P[0] == DestroyWindowRequest ||
                    P[0] == ReparentWindowRequest || P[0] == UnmapSubwindowsRequest ||
                    P[0] == DestroySubwindowsRequest)) {
            const unsigned long W = Card32(P + 4, D.client_swapped);
            const bool Inside = P[0] == UnmapSubwindowsRequest || P[0] == DestroySubwindowsRequest;
            NoteManagerActed(D.id_base);
            if (P[0] != ReparentWindowRequest)
                OursChanging(D, W, Inside, false);
            if (P[0] == UnmapWindowRequest || P[0] == UnmapSubwindowsRequest)
                ShownAs(W, Inside, false);
            if (P[0] == DestroyWindowRequest)
                Shown.erase(W);
            // Keys typed after a window holding the focus went, and before the focus is set
            // anew, go where the server moved the focus: to none, or to the window manager's frame.
            // The same when the focus was on a window manager's window (a frame it takes away
            // after the window it held went): forgotten with the frame, the focus would seem to be
            // on a program's window.
            // (Hidden by the window manager, the keys typed before it sets the focus anew are
            // ours however it hid it: it hides the program's frames alike as it shows the
            // desktop and as it ends or restarts, which leaves the windows to the program.)
            if ((Mine(Focus) || (Focus != None && Nobodys(Focus))) && HoldsFocus(W, Inside))
                FocusTakenFrom(W, Inside);
            else
                OthersTakenAway(W, Inside, 0);
            if (P[0] != ReparentWindowRequest)
                GrabWindowGone(W, Inside, 0,
                               P[0] == DestroyWindowRequest || P[0] == DestroySubwindowsRequest);
            if (P[0] == ReparentWindowRequest && Bytes >= 12) {
                const unsigned long Parent = Card32(P + 8, D.client_swapped);
                // A window manager that took the focus off ours to no window and now takes a window
                // of ours the program still shows out of its frame is ending (a window the program
                // hid it takes out as it would any day): its move was part of its end.
                if (Left && LeftBy == D.id_base && Mine(W) && Parent == Root) {
                    const auto Up = Parents.find(W);
                    const auto Known = Shown.find(W);
                    if (Up != Parents.end() && Frames.count(Up->second) &&
                        ClientOf(Up->second) == D.id_base && (Known == Shown.end() || Known->second))
                        ManagerEnding();
                }
                Parented(W, Parent);
                // Put into a window of another program's: the window manager's frame.
                if (Parent != Root && !Embedders.count(ClientOf(Parent)) &&
                    (Mine(W) ? !Mine(Parent) : ClientOf(Parent) && ClientOf(Parent) != ClientOf(W)))
                    Frames.insert(Parent);
                if (Parent != Root && Mine(W) && !Mine(Parent) && ClientOf(Parent)) {
                    Framers.insert(ClientOf(Parent));
                    // A manager starting anew takes the focus off our windows before it frames
                    // them: framing one, it has started (one that never gives a window the focus
                    // starts no later).
                    if (ClientOf(Parent) == Starting)
                        Starting = 0;
                }
            } else if (P[0] == DestroyWindowRequest || P[0] == DestroySubwindowsRequest) {
                Destroyed(W, P[0] == DestroySubwindowsRequest);
            }
        } else if (D.category == XRecordFromClient && P[0] == SetModifierMappingRequest) {
            // Keys moved to other modifiers: the virtual modifiers stand for other real ones, which
            // decides the level keys type at. Made from the layout before, as the server makes it,
            // unless the server answers that it could not (a modifier key held down) or refuses it.
            if (Bytes < 4 + 8 * std::size_t(P[1]))
                return;
            ++MapChanges;
            ++Layout;
            Edits[Layout] = Edit{std::vector<unsigned char>(P, P + Bytes), bool(D.client_swapped), false};
            LastEdit = {D.id_base, Layout};
            ModifiersAsked = {D.id_base, Layout};
            MakeEdited();
        } else if (D.category == XRecordFromClient && P[0] == ChangeKeyboardMappingRequest) {
            ++MapChanges;
            // The symbols of key codes First.. as the request sets them.
            const unsigned Count = P[1], First = P[4], PerKey = P[5];
            if (PerKey == 0 || Bytes < 8 + std::size_t(Count) * PerKey * 4)
                return;
            CodesAsked = {D.id_base, Codes};
            GivensAsked = {D.id_base, GivenCount + 1};
            for (unsigned I = 0; I < Count; ++I) {
                const unsigned char* Levels = P + 8 + std::size_t(I) * PerKey * 4;
                auto Symbols = std::make_shared<std::vector<unsigned>>(PerKey);
                for (unsigned Level = 0; Level < PerKey; ++Level)
                    (*Symbols)[Level] = Card32(Levels + Level * 4, D.client_swapped);
                // Mapped back to nothing: the layout's again.
                const bool Back =
                    std::all_of(Symbols->begin(), Symbols->end(), [](unsigned S) { return S == 0; });
                Given C{++GivenCount, std::uint32_t(D.server_time), Back ? nullptr : Symbols, Presses};
                C.Alone = Count == 1;
                GivenAnew(First + I, std::move(C));
                if (Back)
                    Codes.erase(First + I);
                else
                    Codes[First + I] = std::move(Symbols);
            }
        } else if (D.category == XRecordFromClient && XkbMajor && P[0] == XkbMajor &&
                   (P[1] == X_kbSetMap || P[1] == X_kbSetCompatMap)) {
            // Only the core keyboard's layout names the keys the program is given: another
            // keyboard's (a second one plugged in, another master) changes none of them.
            if (!CoreKeyboard(Card16(P + 4, D.client_swapped)))
                return;
            ++MapChanges;
            MapChanged(D, P, Bytes);
        } else if (D.category == XRecordFromClient && XkbMajor && P[0] == XkbMajor &&
                   P[1] == X_kbGetKbdByName && Bytes >= 12 && P[10]) {
            if (!CoreKeyboard(Card16(P + 4, D.client_swapped)))
                return;
            ++MapChanges;
            // A keyboard layout loaded by name (not only asked for): the keys after it are named
            // by it, read by its names, which give the same layout also once it is replaced; unless
            // the server answers that it could not make it, or refuses the request.
            CodesAsked = {D.id_base, Codes};
            Codes.clear();
            ++Layout;
            LastEdit = {D.id_base, Layout};
            // It gives every key code the layout's symbols: no change made before it names a press
            // after it.
            GivensAsked = {D.id_base, GivenCount + 1};
            std::vector<unsigned> Histories;
            for (const auto& H : Givens)
                Histories.push_back(H.first);
            for (const unsigned Keycode : Histories)
                GivenAnew(Keycode, Given{++GivenCount, std::uint32_t(D.server_time), nullptr, Presses,
                                         nullptr, Layout});
            std::vector<std::string> Names;
            if (P[1] == X_kbGetKbdByName && Reader) {
                // The names of the whole map and of its keycodes, types, compatibility map and
                // symbols, each a length and its characters.
                for (std::size_t At = 12; Names.size() < 5 && At < Bytes; At += 1 + P[At]) {
                    if (At + 1 + P[At] > Bytes)
                        break;
                    Names.emplace_back(reinterpret_cast<const char*>(P + At + 1), P[At]);
                }
            }
            if (Names.size() == 5)
                ByName.emplace_back(Layout, std::move(Names));
            else
                LayoutWanted = true;
        }
    }

    // A change of the map through the keyboard extension (of key types, key codes' symbols,
    // modifiers, whole layouts as a compiler installs them, the compatibility map): the keys after
    // it are named by the layout the request makes of the one before it.
    void MapChanged(const XRecordInterceptData& D, const unsigned char* P, std::size_t Bytes)
    {
        ++Layout;
        // The key codes it gives symbols have the layout's again, not a core change's; their
        // symbols enter their history as a core change's do (a typing tool may give a spare key
        // code its character either way).
        const auto [First, Count] = KeyLayout::KeysSet(P, Bytes);
        CodesAsked = {D.id_base, Codes};
        GivensAsked = {D.id_base, GivenCount + 1};
        Codes.erase(Codes.lower_bound(First), Codes.lower_bound(First + Count));
        std::vector<KeyLayout::KeyGiven> Keys = KeyLayout::KeysGiven(P, Bytes, D.client_swapped);
        for (std::size_t I = 0; I < Keys.size(); ++I) {
            const bool Empty = std::all_of(Keys[I].Symbols.begin(), Keys[I].Symbols.end(),
                                           [](std::uint32_t S) { return S == 0; });
            Given C{++GivenCount, std::uint32_t(D.server_time), nullptr, Presses,
                    Empty ? nullptr : std::make_shared<const KeyLayout::KeyGiven>(std::move(Keys[I]))};
            C.Alone = Count == 1;
            GivenAnew(First + unsigned(I), std::move(C));
        }
        Edits[Layout] = Edit{std::vector<unsigned char>(P, P + Bytes), bool(D.client_swapped), false};
        LastEdit = {D.id_base, Layout};
        MakeEdited();
    }

    // C, a change of the symbols of Keycode, added to its history (the last ten seconds of it).
    void GivenAnew(unsigned Keycode, Given C)
    {
        auto& History = Givens[Keycode];
        const std::uint32_t Old = C.Time - 10000;
        History.push_back(std::move(C));
        while (History.size() > 4096 || (History.size() > 1 && Later(Old, History.front().Time)))
            History.pop_front();
    }

    // The changes of the key codes' histories that Gone picks taken out (the server did not make
    // them).
    template <class Pick> void Ungiven(const Pick& Gone)
    {
        for (auto H = Givens.begin(); H != Givens.end();) {
            auto& History = H->second;
            History.erase(std::remove_if(History.begin(), History.end(), Gone), History.end());
            H = History.empty() ? Givens.erase(H) : std::next(H);
        }
    }

    // Whether the keyboard extension's device Id is the core keyboard: named so, or the master
    // keyboard by its id.
    bool CoreKeyboard(unsigned Id) const
    {
        return Id == UseCoreKeyboard || (Input.Keyboard && Id == Input.Keyboard);
    }

    // The server refused the map request or the load of Client just recorded (an error comes back
    // while the server carries it out, or its answer says that nothing was loaded): the layout it
    // would have made is the one before.
    void MapRefused(unsigned long Client)
    {
        if (LastEdit.first != Client || LastEdit.second != Layout)
            return;
        const auto Named =
            std::find_if(ByName.begin(), ByName.end(), [&](const auto& B) { return B.first == Layout; });
        if (Named != ByName.end()) {
            // Not read yet: read as the one before, once that is.
            Named->second.clear();
        } else if (auto E = Edits.find(Layout); E != Edits.end()) {
            E->second.Refused = true;
        } else if (auto Before = Layouts.find(Layout - 1); Before != Layouts.end()) {
            Layouts[Layout] = Before->second;
        } else {
            Layouts.erase(Layout);
            LayoutWanted = true;
        }
        LastEdit = {0, 0};
    }

    // The record's connection, read as it comes; what it holds is worked through by Run. It is
    // read through xcb alone: Xlib, reading replies and events there, keeps a count of the
    // requests it sent that the record's many replies to one request do not fit. The events sent
    // to it, and to the connection told of the windows' changes (read from the record), are
    // dropped as they come.
    void Drain()
    {
        xcb_connection_t* const Record = XGetXCBConnection(Data);
        xcb_connection_t* const Told = Notices ? XGetXCBConnection(Notices) : nullptr;
        pollfd Fds[3] = {{xcb_get_file_descriptor(Record), POLLIN, 0},
                         {Told ? xcb_get_file_descriptor(Told) : -1, POLLIN, 0},
                         {Stop[0], POLLIN, 0}};
        for (bool Over = false; !Over;) {
            for (;;) {
                void* Reply = nullptr;
                xcb_generic_error_t* Error = nullptr;
                if (!xcb_poll_for_reply(Record, Enabled, &Reply, &Error))
                    break;
                // Refused, or the record ended.
                if (!Reply) {
                    std::free(Error);
                    Over = true;
                    break;
                }
                const auto* R = static_cast<const xcb_record_enable_context_reply_t*>(Reply);
                Over = R->category == XRecordEndOfData;
                Unpacked(*R);
                std::free(Reply);
                if (Over)
                    break;
            }
            while (xcb_generic_event_t* E = xcb_poll_for_queued_event(Record))
                std::free(E);
            while (xcb_generic_event_t* E = Told ? xcb_poll_for_event(Told) : nullptr)
                std::free(E);
            if (Over || xcb_connection_has_error(Record) || (Told && xcb_connection_has_error(Told)))
                break;
            if (poll(Fds, 3, -1) < 0)
                continue;
            if (Fds[2].revents)
                break;
        }
        std::lock_guard<std::mutex> Lock(QueueMutex);
        Drained = true;
        QueueArrived.notify_one();
    }

    void Run()
    {
        xcb_connection_t* const Record = XGetXCBConnection(Data);
        Enabled = xcb_record_enable_context(Record, xcb_record_context_t(Context)).sequence;
        xcb_flush(Record);
        DataThread = std::thread([this] { Drain(); });
        for (;;) {
            std::deque<Recorded> Batch;
            bool Late = false, Due = false;
            const auto Settle = SettleBy();
            {
                std::unique_lock<std::mutex> Lock(QueueMutex);
                if (Queue.empty()) {
                    Working = false;
                    const auto Came = [&] { return !Queue.empty() || Drained; };
                    if (Held)
                        Late = !QueueArrived.wait_until(Lock, HeldSince + HoldBound, Came);
                    else if (Settle)
                        Due = !QueueArrived.wait_until(Lock, *Settle, Came);
                    else
                        QueueArrived.wait(Lock, Came);
                }
                if (Queue.empty() && Drained)
                    break;
                Batch.swap(Queue);
            }
            // Keys have waited for a window as long as they may, and nothing came meanwhile.
            if (Due && Batch.empty()) {
                AskClock();
                continue;
            }
            for (Recorded& R : Batch)
                Handle(R);
            if (Late || HeldTooLong()) {
                KEY_TRACE("server let go: its mark did not come in time\n");
                LetGo();
                HoldLost = Holding;
            }
            // The server held still for keys being placed serves no other connection of ours.
            if (!Held)
                ReadLayout();
        }
        // Stopped, or the record's connection lost, with the server held: its mark never comes,
        // and the server held would serve no other connection (the record's own, closed next).
        LetGo();
        DataThread.join();
        Finish();
    }

    // When keys waiting for a window are to be settled (none: no key waits): the bound past the
    // first of them, or a while after the server's time was asked for and did not show.
    std::optional<std::chrono::steady_clock::time_point> SettleBy()
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        std::optional<std::chrono::steady_clock::time_point> By;
        for (const Key& K : Keys)
            if (Undecided(K.To)) {
                By = K.Heard + std::chrono::milliseconds(WaitLimit + 20);
                break;
            }
        // Asked again a second after a time that did not show, and never more than five times a
        // second (the server's clock a little behind this machine's).
        if (By && ClockAsked)
            By = std::max(*By, *ClockAsked + (ClockOut ? std::chrono::milliseconds(1000)
                                                       : std::chrono::milliseconds(200)));
        return By;
    }

    // Asks for the server's time, which the record shows: the keys waiting past the bound then
    // are settled as any later event would settle them. Without the record's own connection
    // to ask on, the bound is told by this machine's clock.
    void AskClock()
    {
        if (ClockAtom && !Ended) {
            {
                std::lock_guard<std::mutex> Lock(Mutex);
                ClockAsked = std::chrono::steady_clock::now();
                ClockOut = true;
            }
            // The server sends the record what it recorded only as it writes to some program:
            // a question answered (one the record leaves out) has it sent at once.
            xcb_connection_t* C = XGetXCBConnection(Control);
            xcb_delete_property(C, xcb_window_t(Root), xcb_atom_t(ClockAtom));
            xcb_discard_reply(C, xcb_get_atom_name(C, xcb_atom_t(ClockAtom)).sequence);
            xcb_flush(C);
            return;
        }
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            const auto Now = std::chrono::steady_clock::now();
            for (Key& K : Keys)
                if (Undecided(K.To) && Now - K.Heard >= std::chrono::milliseconds(WaitLimit)) {
                    Notify = Notify || K.To == Went::WaitingOurs;
                    K.To = K.To == Went::WaitingOurs ? Went::Stray : Went::Others;
                }
            Arrived.notify_all();
        }
        if (Notify.exchange(false) && OnStray)
            OnStray();
    }

    void Finish()
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Ended = true;
        Arrived.notify_all();
    }

    ::Display* Control;           // set-up, then the record thread's
    ::Display* Data;              // the record's own, read through xcb by Drain
    unsigned Enabled = 0;         // the request that enabled the record there, which every reply answers
    ::Display* Reader;            // the record thread's, for reading the layout
    ::Display* Notices = nullptr; // told of the changes of the windows on the root (nullptr: none)
    unsigned long NoticesBase = 0;
    // The connection a press asks its mark on (nullptr: none; the program's thread's), and the ids
    // of its requests.
    ::Display* Marker = nullptr;
    unsigned long MarkerBase = 0;
    XRecordContext Context;
    int XkbMajor;
    InputExtension Input;
    std::function<void()> OnStray;
    unsigned long Root = None;
    int Stop[2] = {-1, -1};
    std::mutex Mutex;
    std::condition_variable Arrived;
    // What the record's connection brought, not yet worked through; Drained once that connection
    // is read no more.
    std::mutex QueueMutex;
    std::condition_variable QueueArrived;
    std::deque<Recorded> Queue;
    bool Drained = false;
    std::thread DataThread;
    std::map<unsigned, std::shared_ptr<const std::vector<unsigned>>>
        Codes; // key codes a core request gave symbols
    // Every core change of a key code's symbols recorded in the last ten seconds, and the last one
    // a press read, or recorded and passed, of each key code was typed in.
    std::map<unsigned, std::deque<Given>> Givens;
    std::map<unsigned, std::uint64_t> LastGiven;
    std::uint64_t GivenCount = 0;
    std::uint64_t Presses = 0;                                  // presses recorded
    std::deque<std::pair<std::uint64_t, std::uint32_t>> Recent; // the presses last recorded: count, time
    // The presses recorded up to the last one GDK gave the program: every press GDK gives after it
    // came after them.
    std::uint64_t PressesGiven = 0;
    // The key codes' symbols before the last core change of the map, while the server may still
    // refuse it (with the client that asked).
    std::optional<std::pair<unsigned long, decltype(Codes)>> CodesAsked;
    // The first change of the key codes' histories the last change of the map or load made, while
    // the server may still refuse it (with the client that asked).
    std::optional<std::pair<unsigned long, std::uint64_t>> GivensAsked;
    std::deque<Key> Keys;                                      // not yet asked for, oldest first
    unsigned long OurBase = 0, OurMask = 0;                    // our windows' ids
    unsigned long Focus = None;                                // the focus as last set
    unsigned long WmWindow = None;                             // the window manager's own window
    std::map<unsigned long, unsigned long> Parents;            // windows' parents
    std::map<unsigned long, std::set<unsigned long>> Children; // the windows inside each
    std::set<unsigned long> Frames;                            // the window manager's frames around windows
    int FocusRevert = RevertToNone; // where the server moves the focus from a window gone
    bool Reverted = false;          // the focus moved so, not set since
    bool FocusSet = false;          // FocusTime known
    std::uint32_t FocusTime = 0;    // the server time the focus was last set
    std::uint32_t Latest = 0;       // the latest server time heard of
    std::uint64_t Serials = 0;      // keys recorded
    // Every request recorded that may change how the core keyboard's keys read (refused or not).
    std::uint64_t MapChanges = 0;
    // The marks a press asks the server for, and those the record has shown: every request the
    // server carried out before the mark is in the record once it shows the mark.
    std::uint64_t MarksAsked = 0, MarksShown = 0;
    // The marks asked whose answer the server has not given yet (with their requests' sequence
    // numbers), and the last answered.
    std::deque<std::pair<std::uint64_t, unsigned>> MarksOut;
    std::uint64_t MarksAnswered = 0;
    std::atomic<bool> Notify{false}; // strays to tell of once the record's lock is left
    // The keyboard's active grab, the one asked for and not yet answered, the keys grabbed.
    std::optional<Grab> Grabbed, Asked;
    std::optional<Grab> PointerGrabbed; // the pointer's active grab
    unsigned char AskedMinor = 0;
    std::vector<KeyGrab> KeysGrabbed;
    // The key grabs before the last request that grabs keys, while the server may still refuse it
    // (Major, Minor: the request).
    struct KeyGrabRequest {
        unsigned long Client;
        unsigned char Major, Minor;
        std::vector<KeyGrab> Was;
    };
    std::optional<KeyGrabRequest> KeyGrabAsked;
    bool HeldWaiting = false; // keys held by a grab that froze the keyboard may wait
    // A grab of the keyboard on the root that the record did not see asked for (a window
    // manager's shortcut grabbed before the record started): from the server's notice of the
    // focus moving to it until the one of its end.
    bool UnseenGrab = false;
    // The key codes whose press was handed on as a stray and whose release was not.
    std::bitset<256> StrayDown;
    // The last press of each key code that left the record (GDK gave a later key, the strays were
    // handed on, or keys past the bound went) and where it went: the release of a key held for
    // long, or while many others were typed, goes with its press all the same.
    struct PressGone {
        std::uint64_t Serial = 0; // the press (0: none has left)
        std::optional<Went> To;   // the program's (Stray) or another's (Others); none: not known
    };
    std::array<PressGone, 256> PressesGone{};
    std::bitset<256> GdkDown;         // keys whose press GDK gave the program, until their release
    std::vector<Grab> DevicesGrabbed; // keyboards behind the master, grabbed alone
    std::bitset<256> Keyboards;       // the ids of the keyboards behind the master
    // Keys as the keyboards behind the master typed them, their core events still to come.
    struct Source {
        unsigned Keycode;
        std::uint32_t Time;
        bool Press;
        unsigned Device;
    };
    std::deque<Source> Sources;
    bool LastOurs = false;            // the focus was on one of ours when last on a program's
    bool Left = false;                // taken off ours to no window by a person's choice
    unsigned long LeftBy = 0;         // the window manager whose move that was (0: another program's)
    bool Orphaned = false;            // moved from another program's window taken away
    bool Bereft = false;              // moved from a window of ours taken away
    unsigned long GivenUp = None;     // another program's window that gave the focus up
    unsigned long OursGivenUp = None; // a window of ours that gave the focus up
    std::optional<FocusState> Undo;   // before the last focus request, while it may fail
    // The window manager handing the focus on between our windows: the windows of ours shown
    // that have not had the focus yet, whether one hidden or destroyed left it to give the focus to
    // another of ours, whether a window it handed the focus on to has had it since, and whether the
    // manager has done anything since.
    std::set<unsigned long> Awaited;
    bool Owed = false; // the focus is to come back to a window of ours
    // A window manager that named itself on the root in place of the one before (or of none) and
    // has given no window the focus yet: starting (a restart, as after its settings changed), it
    // takes the focus off our windows before it frames them anew and gives it back.
    unsigned long Starting = 0;
    bool Reached = false;
    bool ManagerActed = false;
    // Windows the window manager passes over (made so): popups.
    std::set<unsigned long> Unmanaged;
    // Windows that asked the window manager not to focus them (they take no focus, or are to be
    // shown without it), and the windows that hold a window's time of its last use.
    std::set<unsigned long> TakesNoFocus, ShownUnfocused;
    std::map<unsigned long, unsigned long> UserTimeWindows;
    // The clients that showed a window of ours the program never asked to show, inside a window
    // of theirs: embedders (a panel's tray), never window managers.
    std::set<unsigned long> Embedders;
    // Windows of ours the program asked to show.
    std::set<unsigned long> AskedShown;
    Atom CheckAtom = None, UserTimeAtom = None, UserTimeWindowAtom = None;
    // Deleted from the root (where it never is) on the record's own connection to learn the
    // server's time: the record shows the request with it.
    Atom ClockAtom = None;
    // When the server's time was last asked for, and whether the record has not shown it yet.
    std::optional<std::chrono::steady_clock::time_point> ClockAsked;
    bool ClockOut = false;
    // The clients that put windows of ours into frames of theirs: window managers.
    std::set<unsigned long> Framers;
    std::deque<Placement> Placements; // keys the window under the pointer decides, being placed
    // Releases GDK gave the program before the record came to them (key code, time).
    std::deque<std::pair<unsigned, std::uint32_t>> GdkReleases;
    std::map<unsigned long, bool> Shown; // whether windows made since the start are shown
    unsigned long ControlBase = 0;       // the ids of the record's own requests
    bool Holding = false;                // keys being placed at a mark not yet read
    bool Held = false;                   // the server held by Control (the record thread's)
    std::chrono::steady_clock::time_point HeldSince;
    const std::chrono::milliseconds HoldBound;
    // The server was let go on the bound before the mark the keys being placed wait for came:
    // it has moved on since, and a look at its windows no longer shows them as at the mark.
    bool HoldLost = false;
    bool Lagging = false;
    std::uint64_t LaggedAt = 0;    // the keys recorded when a press last did not show
    std::uint64_t LaggedMarks = 0; // and the marks shown
    bool Ended = false;
    // The presses the program stopped waiting for before the record had them, and whether their
    // symbol was known then.
    struct Unanswer {
        unsigned Keycode;
        std::uint32_t Time;
        bool Read;
    };
    std::deque<Unanswer> Unanswered;
    // The windows on the root, the lowest first: read once as the record starts, then followed
    // through the server's notices of their changes, in their order among the keys.
    std::vector<Top> Tops;
    // The record's thread works through what the server sent, or waits for the server's answer.
    std::atomic<bool> Working{true};
    // The keyboard layouts: those loaded since the start, those read (by their number), and the
    // reading under way.
    enum class Read { Idle, Before, After };
    unsigned long ReaderBase = 0; // the ids of the reading connection: the marks that are ours
    std::uint64_t Layout = 0;
    std::map<std::uint64_t, std::shared_ptr<const KeyLayout>> Layouts;
    // The changes of the map through the keyboard extension, by the layout each makes, waiting for
    // the one before to be known.
    struct Edit {
        std::vector<unsigned char> Request;
        bool Swapped;
        bool Refused; // the server sent an error back: nothing changed
    };
    std::map<std::uint64_t, Edit> Edits;
    // A change of the modifier map recorded, its answer still to come.
    std::optional<std::pair<unsigned long, std::uint64_t>> ModifiersAsked;
    std::pair<unsigned long, std::uint64_t> LastEdit{0, 0}; // the client and layout of the last
    std::deque<std::pair<std::uint64_t, std::vector<std::string>>> ByName; // loaded by name, to read
    std::shared_ptr<const KeyLayout> Candidate; // read, its place among the changes not yet known
    std::int64_t Settled = -1;                  // the last layout whose reading is done or was missed
    std::uint64_t ReadIn = 0;                   // the layout the reading under way began in
    Read Reading = Read::Idle;
    bool LayoutWanted = true;
    bool LayoutLagging = false;
    bool AskingServer = false;      // a layout loaded by name is being read from the server
    std::uint64_t NamedReading = 0; // which one
    bool Recording = false;         // the record has started
    std::thread Thread;
};

// Records the changes of the key map and of the focus, and the keys, of the server named;
// nullptr when the server has no record extension.
// The input extension of the server Control is connected to, and the id of its master keyboard.
InputExtension InputOf(::Display* Control)
{
    InputExtension In;
    int Event = 0, Error = 0, Major = 2, Minor = 0;
    if (!XQueryExtension(Control, "XInputExtension", &In.Major, &Event, &Error))
        return {};
    In.EventBase = Event;
    if (XIQueryVersion(Control, &Major, &Minor) != Success)
        return In;
    int Count = 0;
    if (XIDeviceInfo* Devices = XIQueryDevice(Control, XIAllMasterDevices, &Count)) {
        for (int I = 0; I < Count; ++I)
            if (Devices[I].use == XIMasterKeyboard && !In.Keyboard)
                In.Keyboard = unsigned(Devices[I].deviceid);
            else if (Devices[I].use == XIMasterPointer && !In.Pointer)
                In.Pointer = unsigned(Devices[I].deviceid);
        XIFreeDeviceInfo(Devices);
    }
    return In;
}

// The ranges that record the grabs of the keyboard (the requests, and the answers that say
// whether they were granted) and the input extension's grabs and changes of the focus; added to
// Ranges, which own them.
void RecordInput(const InputExtension& In, std::vector<XRecordRange*>& Ranges)
{
    if (XRecordRange* Core = XRecordAllocRange()) {
        Ranges.push_back(Core);
        Core->core_requests.first = GrabKeyboardRequest;
        Core->core_requests.last = AllowEventsRequest;
        Core->core_replies.first = Core->core_replies.last = GrabKeyboardRequest;
    }
    if (XRecordRange* Pointer = XRecordAllocRange()) {
        Ranges.push_back(Pointer);
        Pointer->core_requests.first = GrabPointerRequest;
        Pointer->core_requests.last = UngrabPointerRequest;
        Pointer->core_replies.first = Pointer->core_replies.last = GrabPointerRequest;
    }
    // The keys as each keyboard behind the master typed them (the older extension's events, which
    // name the keyboard): the server records a key's on the keyboard it was typed on just before
    // the core event the master makes of it.
    if (XRecordRange* Devices = In.EventBase ? XRecordAllocRange() : nullptr) {
        Ranges.push_back(Devices);
        Devices->device_events.first = (unsigned char)(In.EventBase + DeviceKeyPressOffset);
        Devices->device_events.last = (unsigned char)(In.EventBase + DeviceKeyReleaseOffset);
    }
    for (const unsigned char Minor : InputRequests) {
        XRecordRange* R = In.Major ? XRecordAllocRange() : nullptr;
        if (!R)
            return;
        Ranges.push_back(R);
        R->ext_requests.ext_major.first = R->ext_requests.ext_major.last = (unsigned char)In.Major;
        R->ext_requests.ext_minor.first = R->ext_requests.ext_minor.last = Minor;
        // Not the answer to a passive grab, which the server writes in pieces when it lists
        // modifiers it refused: a record taking it would take whatever the server writes to
        // another client in between as part of it.
        if (Minor == XIGrabDeviceRequest || Minor == GrabDeviceRequest) {
            R->ext_replies.ext_major.first = R->ext_replies.ext_major.last = (unsigned char)In.Major;
            R->ext_replies.ext_minor.first = R->ext_replies.ext_minor.last = Minor;
        }
    }
}

// A connection to the server named, through Connect. A busy server with other clients connecting
// refuses a connection now and then for a moment (its queue of connections waiting to be taken is
// full) and lets the next one in: a refused connection is tried again, with a pause growing from a
// millisecond to a tenth of a second, for ten seconds in all (nullptr then).
::Display* Connected(const KeyMapWatch::Connector& Connect, const char* displayName)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto Pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::Display* D = Connect(displayName))
            return D;
        if (std::chrono::steady_clock::now() + Pause > End)
            return nullptr;
        std::this_thread::sleep_for(Pause);
        Pause = std::min(Pause * 2, std::chrono::milliseconds(100));
    }
}

// The record's connections; those not handed on are closed with it.
struct Connections {
    ::Display* Control = nullptr;
    ::Display* Data = nullptr;
    ::Display* Reader = nullptr;
    ::Display* Marker = nullptr;
    ::Display* Notices = nullptr;
    // What wakes the reading thread when the record is dropped: made before any connection, so
    // that a record never starts with nothing to stop it.
    int Stop[2] = {-1, -1};

    Connections() = default;
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;
    ~Connections()
    {
        for (::Display* D : {Control, Data, Reader, Marker, Notices})
            CloseSound(D);
        for (int Fd : Stop)
            if (Fd >= 0)
                close(Fd);
    }
};

// Starts the record of the server named, every connection it needs made through Connect (a
// refused one tried again). Refused is set when one stayed refused (nullptr then); a server
// without the record extension gives nullptr too.
std::unique_ptr<KeyMapWatch> StartRecord(const char* displayName, std::function<void()> Strayed,
                                         const KeyMapWatch::Connector& Connect,
                                         std::chrono::milliseconds HoldBound, bool& Refused)
{
    Connections Open;
    Refused = false;
    if (pipe2(Open.Stop, O_CLOEXEC) != 0)
        return nullptr;
    Refused = !(Open.Control = Connected(Connect, displayName));
    if (Refused)
        return nullptr;
    int Major = 0, Minor = 0, Opcode = 0, Event = 0, Error = 0;
    if (!XRecordQueryVersion(Open.Control, &Major, &Minor))
        return nullptr;
    ::Display* const Control = Open.Control;
    const int XkbMajor = XQueryExtension(Control, "XKEYBOARD", &Opcode, &Event, &Error) ? Opcode : 0;
    const int XkbError = Error;
    // The record's own, the one the keyboard layout is read on (its marks recorded as any
    // program's requests), the one a press asks its mark on and the one told of the changes of
    // the windows on the root.
    for (::Display** D : {&Open.Data, XkbMajor ? &Open.Reader : nullptr, &Open.Marker, &Open.Notices})
        if (D && !(*D = Connected(Connect, displayName))) {
            Refused = true;
            return nullptr;
        }
    // The events of the record's own connection and of the one told of the windows' changes are
    // read through xcb by the thread reading the record, never by Xlib.
    XSetEventQueueOwner(Open.Data, XCBOwnsEventQueue);
    XSetEventQueueOwner(Open.Notices, XCBOwnsEventQueue);
    // The core requests recorded, each range first..last; the keys with the first.
    const std::pair<unsigned char, unsigned char> Requests[] = {
        {ChangeKeyboardMappingRequest, ChangeKeyboardMappingRequest},
        {SetModifierMappingRequest, SetModifierMappingRequest},
        {SetInputFocusRequest, GetInputFocusRequest},
        {CreateWindowRequest, ChangeWindowAttributesRequest},
        {ChangePropertyRequest, DeletePropertyRequest},
        {DestroyWindowRequest, DestroySubwindowsRequest},
        {ReparentWindowRequest, CirculateWindowRequest},
    };
    // And the keyboard extension's requests that load or change a layout: one range each.
    const unsigned char LayoutRequests[] = {X_kbSetMap, X_kbGetKbdByName, X_kbSetCompatMap};
    constexpr int Core = int(std::size(Requests));
    constexpr int Count = Core + int(std::size(LayoutRequests));
    XRecordRange* Ranges[Count] = {};
    std::vector<XRecordRange*> Extra;
    const InputExtension Input = InputOf(Control);
    bool Made = true;
    for (XRecordRange*& R : Ranges)
        Made = (R = XRecordAllocRange()) && Made;
    XRecordContext Context = 0;
    if (Made) {
        for (int I = 0; I < Core; ++I) {
            Ranges[I]->core_requests.first = Requests[I].first;
            Ranges[I]->core_requests.last = Requests[I].second;
            // The answer to a change of the modifier map (whether the server made it).
            if (Requests[I].first == SetModifierMappingRequest)
                Ranges[I]->core_replies = Ranges[I]->core_requests;
        }
        // And the end of every program (its windows go with it).
        Ranges[0]->client_died = True;
        Ranges[0]->device_events.first = KeyPress;
        // And the clicks, which end the window manager's handing on of the focus.
        Ranges[0]->device_events.last = ButtonPress;
        // The errors that refuse a focus request: a window gone, one not on the screen, a bad
        // value.
        Ranges[0]->errors.first = BadValue;
        Ranges[0]->errors.last = BadMatch;
        // And those that refuse a change of the key map (no room, a request of the wrong length)
        // or a key's grab (another client holds it).
        Ranges[1]->errors.first = BadAccess;
        Ranges[1]->errors.last = BadLength;
        for (int I = Core; XkbMajor && I < Count; ++I) {
            Ranges[I]->ext_requests.ext_major.first = Ranges[I]->ext_requests.ext_major.last =
                (unsigned char)XkbMajor;
            Ranges[I]->ext_requests.ext_minor.first = Ranges[I]->ext_requests.ext_minor.last =
                LayoutRequests[I - Core];
            // The keyboard extension's own error (a keyboard that is not there), which refuses a
            // load. Not a load's answer: the server writes it in pieces, and a record taking a
            // reply in pieces takes whatever the server writes to any other client in between as
            // part of it (another record's data, as a second record runs), so that what it sends
            // no longer says where its replies end. Whether the server had the layout is known
            // from reading it by its names.
            if (LayoutRequests[I - Core] == X_kbGetKbdByName)
                Ranges[I]->errors.first = Ranges[I]->errors.last = (unsigned char)XkbError;
        }
        std::vector<XRecordRange*> All(Ranges, Ranges + (XkbMajor ? Count : Core));
        RecordInput(Input, Extra);
        All.insert(All.end(), Extra.begin(), Extra.end());
        XRecordClientSpec Clients = XRecordAllClients;
        // With the server's time of each request (a focus set at "now" takes it).
        Context =
            XRecordCreateContext(Control, XRecordFromClientTime, &Clients, 1, All.data(), int(All.size()));
    }
    for (XRecordRange* R : Ranges)
        if (R)
            XFree(R);
    for (XRecordRange* R : Extra)
        XFree(R);
    if (!Context)
        return nullptr;
    // The context must be known to the server before the other connection enables it.
    XSync(Control, False);
    auto Recorded =
        std::make_unique<RecordedKeyMap>(Open.Control, Open.Data, Open.Reader, Open.Marker, Open.Notices,
                                         Context, XkbMajor, Input, std::move(Strayed), Open.Stop, HoldBound);
    Open.Control = Open.Data = Open.Reader = Open.Marker = Open.Notices = nullptr;
    Open.Stop[0] = Open.Stop[1] = -1;
    return Recorded;
}

} // namespace

void KeyTrace(const char* Format, ...)
{
    std::FILE* To = TraceFile();
    if (!To)
        return;
    va_list Args;
    va_start(Args, Format);
    std::vfprintf(To, Format, Args);
    va_end(Args);
}

std::unique_ptr<KeyMapWatch> KeyMapWatch::Start(const char* displayName, std::function<void()> Strayed,
                                                Connector Connect, std::chrono::milliseconds HoldBound)
{
    if (!Connect)
        Connect = XOpenDisplay;
    bool Refused = false;
    if (std::unique_ptr<KeyMapWatch> Recorded =
            StartRecord(displayName, std::move(Strayed), Connect, HoldBound, Refused))
        return Recorded;
    // The server kept refusing a connection (none half made is kept): the keys are read as GDK
    // reads them, every one still given to the program.
    if (Refused) {
        std::fprintf(stderr, "drawmere: the X server refused the key record's connections; keys are read "
                             "without it (a character a typing tool sends may be misread).\n");
        return nullptr;
    }
    // Without the record extension: the changes of the key map are heard of as they come.
    ::Display* X = Connected(Connect, displayName);
    int Opcode = 0, EventBase = 0, ErrorBase = 0, Major = XkbMajorVersion, Minor = XkbMinorVersion;
    if (!X || !XkbQueryExtension(X, &Opcode, &EventBase, &ErrorBase, &Major, &Minor)) {
        if (X)
            XCloseDisplay(X);
        return nullptr;
    }
    if (!XkbSelectEventDetails(X, XkbUseCoreKbd, XkbMapNotify, XkbKeySymsMask, XkbKeySymsMask)) {
        XCloseDisplay(X);
        return nullptr;
    }
    XFlush(X);
    return std::make_unique<XKeyMapWatch>(X, EventBase);
}
