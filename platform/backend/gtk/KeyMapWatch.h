#pragma once

// The key symbols that key codes had when they were pressed, for the keys GDK could not name.
//
// Typing tools and on-screen keyboards send a character that no key of the keyboard has by
// giving it to a spare key code for a moment: they change the server's key map, press and
// release that key, and change the map back. GDK reads the symbol of a key event from the key
// map as the server has it when GDK comes to the event; a program busy with a window opening
// comes to it late, after the map was changed back, and reads no symbol at all (or the next
// character's). A thread of its own, on a connection of its own, hears every change of the map
// at once and notes the symbols the changed key codes then had, with the server's time: a press
// takes the note its key code had when it happened.

#include <cstdint>
#include <memory>

class KeyMapWatch {
public:
    // Watches the server of the display named (nullptr when the server has no keyboard
    // extension or cannot be reached: nothing is recovered then).
    static std::unique_ptr<KeyMapWatch> Start(const char* displayName);
    virtual ~KeyMapWatch() = default;

    // A press of Keycode at server time Time, of the symbol Keyval as GDK read it (0: none), with
    // or without Shift: the symbol the key code had for it. Each change of a key code's map is
    // taken by one press, in order; a press that comes before its change is heard of keeps what
    // GDK read (then at once, so rightly), and the change is left out when it comes.
    virtual unsigned Pressed(unsigned Keycode, std::uint32_t Time, unsigned Keyval, bool Shift) = 0;
};
