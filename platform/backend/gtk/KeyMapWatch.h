#pragma once

// What the X server did with the keys, heard on a connection of its own.
//
// Typing tools and on-screen keyboards send a character that no key of the keyboard has by
// giving it to a spare key code for a moment: they change the server's key map, press and
// release that key, and change the map back. GDK reads the symbol of a key event from the key
// map as the server has it when GDK comes to the event; a program busy with a window opening
// comes to it late, after the map was changed back, and reads no symbol at all (or the next
// character's). The server's record of every change of the map and every key, in the order they
// happened, names the symbol each press had.
//
// A keyboard layout loaded anew (a user choosing another, a typing tool switching to the one a
// character is in) is the same: GDK names a key by the layout the server has when GDK comes to
// the key, which may be the next one already. Each key is named by the layout of its press.
//
// The same record tells where each key went: a window manager moving the focus between two of
// our windows gives it for a moment to no window at all (or to its own window, which takes no
// keys), and the server drops what is typed then. Such keys, pressed after the focus was last
// on one of our windows, are strays: the program takes them as typed to its active window. Not
// when a person moved the focus off ours (another program did, or the window manager did while it
// had nothing of ours to hand on, as when another desktop is chosen): those go nowhere. Typed
// after the window that had the focus went (ours or another program's), they belong to the
// program whose window is given the focus next, or, when none is within a few seconds, to the
// program whose window had it last: every program that keeps such a record tells so alike from
// what the server did, and no key is taken by two.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct _XDisplay;

class KeyMapWatch {
public:
    // A key pressed or released while the focus was on no program's window.
    struct Stray {
        unsigned Keycode;
        std::uint32_t Time;
        bool Press;
        unsigned State;  // the modifiers held, as in a key event
        unsigned Symbol; // the symbol a change of the map gave the key code (0: the layout's)
        unsigned Shifted;
    };

    // Makes a connection to the display named (nullptr: refused).
    using Connector = std::function<_XDisplay*(const char* displayName)>;

    // Watches the server of the display named (nullptr when it cannot be reached: the program
    // reads the keys as GDK gives them). Strayed is called, from another thread, when strays wait
    // to be taken. Each connection is made through Connect (nullptr: XOpenDisplay); one the server
    // refuses is tried again for a while, and the watch does not start when it stays refused.
    // The watch holds the server still while it places keys the window under the pointer decides,
    // HoldBound at most (it stops every other program on the desktop meanwhile).
    static std::unique_ptr<KeyMapWatch> Start(const char* displayName, std::function<void()> Strayed,
                                              Connector Connect = nullptr,
                                              std::chrono::milliseconds HoldBound = std::chrono::seconds(2));
    virtual ~KeyMapWatch() = default;

    // Our windows, by their X ids (those whose bits outside Mask are Base): keys typed while one
    // has the focus are ours.
    virtual void Ours(unsigned long Base, unsigned long Mask) = 0;

    // A press of Keycode at server time Time, of the symbol Keyval as GDK read it (0: none), with
    // the modifiers and the keyboard group of State (as in a core key event): the symbol the key
    // code had for it, in the layout the keyboard had at the press. Before receives the strays
    // that came before it, to be taken first.
    virtual unsigned Pressed(unsigned Keycode, std::uint32_t Time, unsigned Keyval, unsigned State,
                             std::vector<Stray>& Before) = 0;

    // A release of Keycode at server time Time that GDK gave the program: it reached a window of
    // ours and is never handed on as a stray as well (with the focus following the pointer the
    // record cannot tell whether it did).
    virtual void Released(unsigned Keycode, std::uint32_t Time) = 0;

    // The strays that came after the last key GDK gave the program, oldest first, up to the
    // first key that may still come from GDK. With Upto, the keys that may have come are taken as
    // strays too up to the key that mark was (GDK has given every key it had by then).
    virtual std::vector<Stray> Strays(std::uint64_t Upto = 0) = 0;
    // Whether a key that may still come from GDK waits; the mark of the last key recorded.
    virtual bool Unsure() = 0;
    virtual std::uint64_t Mark() = 0;
};

// A line for the key trace (the file DRAWMERE_KEY_TRACE names; nothing without it), as printf.
void KeyTrace(const char* Format, ...) __attribute__((format(printf, 1, 2)));
