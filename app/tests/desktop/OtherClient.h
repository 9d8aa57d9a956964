#pragma once

// Another client of the test's X server (see OtherClient.cpp).

#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace otherclient {

// A key typed through the server's test input, by its symbol's name ("a") or its key code; or,
// with Layout, the keyboard layouts of those names ("de", "us,ru") loaded in its place; or, with
// Group, the keyboard's group locked to that one of the layouts loaded together. A marker (with
// Marker) is typed, then waited for until the reader of the keys has taken it (Type's Marked).
struct Tap {
    std::string Name;
    unsigned Keycode = 0;
    const char* Layout = nullptr;
    int Group = -1;
    bool Marker = false;
};

// The keys that type these letters.
std::vector<Tap> Letters(const std::string& Text);

inline std::vector<Tap> operator+(std::vector<Tap> A, const std::vector<Tap>& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// Types the keys, the pause before each key after the first drawn from Delays, each marker
// followed by Marked; false when the server could not be reached or Marked was false.
bool Type(const std::vector<Tap>& Keys, const std::function<int()>& Delays,
          const std::function<bool()>& Marked = nullptr);

// How the other client's window goes.
enum class Away {
    Destroy,    // destroyed by its client
    Unmap,      // hidden by its client
    Disconnect, // its client's connection closed
    // The focus set on a window inside the other client's window (as toolkits with a focus
    // window of their own set it), and the outer window then destroyed or hidden by its client.
    DestroyAroundFocus,
    UnmapAroundFocus,
    // The focus given up by its client (set to none, or to follow the pointer) as it closes,
    // and the window then destroyed.
    GiveUpThenDestroy,
    PointerRootThenDestroy,
    // Iconified through the window manager at its client's request (once the window manager has
    // hidden it: until then the keys go to it).
    Iconify,
    // Left shown, its client giving the focus back to the window that had it before (taken away
    // once the keys after are typed).
    GiveBack,
};

// What runs while another client's window is being shown (see WindowOver): given a function that
// makes the window the user's latest doing as of now; empty, or why it could not.
using Showing = std::function<std::string(const std::function<void()>& UsersDoing)>;

// Shows a window of another client, waits until the window manager has given it the focus,
// types Into (its keys), takes the window away and types After at once. With WhileShowing, that
// runs once the window is asked to be shown, and the keys are typed once the window manager has
// caught up with what was asked meanwhile, wherever it left the focus. With Hold, Hold(true) stops the
// window manager as the window is taken away (once it has hidden it and done with that, when it
// iconifies it) and Hold(false) lets it go on once After is typed: the keys After are typed before
// it can hand the focus on. Empty, or why it could not.
std::string WindowOver(Away How, const std::vector<Tap>& Into, const std::vector<Tap>& After,
                       const std::function<int()>& Delays, const Showing& WhileShowing = nullptr,
                       const std::function<bool(bool)>& Hold = nullptr);

// The test's X server as it is with no window manager: none may run (none holds the root's
// redirection), the focus follows the pointer, and the pointer rests in the middle of the screen,
// over every window of the program (each is centred or maximized). Empty, or why it is not so.
std::string NoWindowManager();

// With no window manager: the focus set on the root window, or to follow the pointer (FollowsThePointer),
// and the pointer moved to X, Y. A key typed then goes to the window under the pointer, and to no
// window when the pointer rests on the root's background. Empty, or why it could not.
std::string FocusOnTheDesktop(bool FollowsThePointer, int X, int Y);

// Waits (two minutes at most) until the window manager has handled everything sent to it before
// the call (a key map changed, a window shown): asked, on a window of this client, for the extents
// of the frame it would give it, it answers once it comes to the question, after all that was sent
// before, which it handles in order. A window manager that falls behind (one that reads the whole
// key map and grabs its keys anew after each change) has then caught up with the keys' map before
// the next keys, and maps the program's windows as they come. Nothing is waited for with no window
// manager. With Working (whether the window manager has done any work since it was last asked),
// the two minutes start again at their end as long as it has: one that re-reads the key map for
// each of the hundreds of changes a key map file makes can take longer on a loaded machine, and
// is not stuck. Empty, or why it could not.
std::string WindowManagerCaughtUp(const std::function<bool()>& Working = nullptr);

// Stops the process Pid (the window manager) at a moment it holds no grab of the server, and says
// whether it could. A window manager grabs the server now and then (as it takes a new window on,
// for one); stopped inside such a grab it would hold every other client's requests, the test's
// own included, for as long as it stays stopped. So it is stopped, and the server asked for an
// answer twice on a connection of the test's own (the second asked once the first is in, after
// any request the stopped one had sent before it stopped): when an answer is slow to come it is
// let go on until the answer comes, then stopped again, with more patience each time. A slow
// answer on a busy machine costs a try, never a wrong stop.
bool StopOffTheServer(int Pid);

// Maps a window of a client of its own and, without waiting for the window manager to take it on,
// calls Stop; then asks the server for an answer on another connection, and calls Go whether or
// not one came. Whether Stop stopped it and the answer came within two minutes.
bool ServedWhileStopped(const std::function<bool()>& Stop, const std::function<void()>& Go);

// Waits (two minutes at most) until a window manager that has named itself on the root serves
// requests (uitest::WaitForTheManagersLoop). Empty, or why not.
std::string WindowManagerServes();

// Watches the keyboard's map from its making on: Changed() tells whether anything changed it
// since (a layout loaded, xmodmap, a typing tool giving a spare key code a character and taking
// it back, however the map ends).
class KeyMapChanges {
public:
    KeyMapChanges();
    ~KeyMapChanges();
    KeyMapChanges(const KeyMapChanges&) = delete;
    KeyMapChanges& operator=(const KeyMapChanges&) = delete;
    bool Changed();

private:
    ::_XDisplay* D = nullptr;
    int EventBase = 0;
};

// Runs Act (what may change the key map) and, when it changed the map, waits until the window
// manager has caught up with it (WindowManagerCaughtUp, with Working): the next keys come once the window
// manager has read the new map. False (the reason recorded in Why) when Act failed or the
// window manager did not catch up.
bool ThenWindowManagerCaughtUp(const std::function<bool()>& Act, std::string* Why = nullptr,
                               const std::function<bool()>& Working = nullptr);

// Characters no key of the keyboard's map types, each given a spare key code of its own (a key
// code the map leaves empty) for the life of the object, as a user's own layout would have them:
// a typing tool then types them through those keys and never remaps a key code between the keys
// of a text. The key codes are empty again when the object goes.
class SpareKeys {
public:
    SpareKeys();
    ~SpareKeys();
    SpareKeys(const SpareKeys&) = delete;
    SpareKeys& operator=(const SpareKeys&) = delete;
    // Gives each character of the UTF-8 Text, and each symbol of Symbols (by its name: "dead_acute",
    // "Multi_key"), that no key types yet a spare key code. Empty, or why it could not (too few
    // spare key codes).
    std::string Map(const std::string& Text, const std::vector<std::string>& Symbols = {});
    // Whether Map(Text) would find a spare key code for each character of Text that no key types
    // now (those Map gave earlier included).
    bool Fits(const std::string& Text) const;

private:
    // The symbols Map would give key codes, and the spare key codes; empty, or why it could not.
    std::string Plan(const std::string& Text, const std::vector<std::string>& Symbols,
                     std::vector<unsigned long>& Wanted, std::vector<unsigned>& Spare) const;

    ::_XDisplay* D = nullptr;
    std::vector<unsigned> Used;
};

// Keys held down do not repeat on the test's X server from now on: a typing tool that a loaded
// machine stops between a key's press and its release (for longer than the server's repeat
// delay) would otherwise type that key twice. False when the server could not be reached.
bool KeysNeverRepeat();

// Types First, grabs the keyboard at once for Milliseconds while During is typed (the grabbing
// client's keys), lets it go and types After at once. Empty, or why it could not.
std::string GrabFor(int Milliseconds, const std::vector<Tap>& During, const std::vector<Tap>& After,
                    const std::function<int()>& Delays, const std::vector<Tap>& First = {});

// Runs Press (keys sent to the window manager) with the window W watched, and waits (two minutes
// at most) until the focus has left W, or a window inside it, for another window or none (not the
// passing change a key's grab makes): the window manager has acted on the keys, however soon a
// program gives W the focus back. Empty, or why not.
std::string FocusLeaves(unsigned long W, const std::function<bool()>& Press);

// A shortcut of another client: the key of that symbol's name with Super held, grabbed on the
// root from now until the object goes, as a desktop grabs its shortcut keys before a program
// starts. The client takes the keys and does nothing with them.
class RootShortcut {
public:
    explicit RootShortcut(const std::string& Name);
    ~RootShortcut();
    RootShortcut(const RootShortcut&) = delete;
    RootShortcut& operator=(const RootShortcut&) = delete;
    bool Grabbed() const { return Done; }

private:
    ::_XDisplay* D = nullptr;
    bool Done = false;
};

} // namespace otherclient
