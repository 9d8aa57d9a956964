#include "platform/backend/gtk/KeyMapWatch.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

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

    unsigned Pressed(unsigned Keycode, std::uint32_t Time, unsigned Keyval, bool Shift) override
    {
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

} // namespace

std::unique_ptr<KeyMapWatch> KeyMapWatch::Start(const char* displayName)
{
    int Opcode = 0, EventBase = 0, ErrorBase = 0, Major = XkbMajorVersion, Minor = XkbMinorVersion;
    ::Display* X =
        XkbOpenDisplay(const_cast<char*>(displayName), &EventBase, &ErrorBase, &Major, &Minor, nullptr);
    if (!X)
        return nullptr;
    (void)Opcode;
    if (!XkbSelectEventDetails(X, XkbUseCoreKbd, XkbMapNotify, XkbKeySymsMask, XkbKeySymsMask)) {
        XCloseDisplay(X);
        return nullptr;
    }
    XFlush(X);
    return std::make_unique<XKeyMapWatch>(X, EventBase);
}
