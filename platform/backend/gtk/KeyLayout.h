#pragma once

// A keyboard layout as the X server holds it: the key types, each key code's groups and symbols,
// and what the virtual modifiers stand for. A program changes the server's layout through the
// keyboard extension's map request, with any of its parts and any range of keys (a typing tool
// gives a spare key code one symbol; a layout compiler installs a whole layout at once), and
// through its compatibility map request, whose symbol interpretations give keys the virtual
// modifiers they stand for once the server works their actions out anew. The next layout is made
// from the request itself, as the server makes it: a layout replaced at once by the next one is
// known all the same, however soon it went.
//
// Immutable once made; safe to share across threads.

#include <X11/XKBlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class KeyLayout {
public:
    // The layout of Map as read from the server (its types and symbols; the virtual modifiers,
    // the modifier map, the virtual modifier map, the keys' explicit components and the symbol
    // interpretations where Map has them). nullptr when Map has no types or symbols.
    static std::shared_ptr<const KeyLayout> Of(const XkbDescRec* Map);

    // The layout after the server carried out the map or compatibility map request Request
    // (Bytes long, from its header on; Swapped: sent in the other byte order). nullptr when the
    // request is cut short or names what is not there: the server refuses such a request.
    std::shared_ptr<const KeyLayout> Changed(const unsigned char* Request, std::size_t Bytes,
                                             bool Swapped) const;

    // The layout after the core request that sets the modifier map, of the key codes Keycodes
    // (PerModifier for each of the eight real modifiers in turn, 0: none): the keys' real modifiers
    // as it lists them, their actions worked out anew, and the virtual modifiers standing for the
    // real ones of their keys.
    std::shared_ptr<const KeyLayout> ModifiersSet(const unsigned char* Keycodes, unsigned PerModifier) const;

    // The key codes whose symbols the map request Request sets: First, Count (none: 0, 0).
    static std::pair<unsigned, unsigned> KeysSet(const unsigned char* Request, std::size_t Bytes);

    // A key code's groups and symbols as a map request gives them: the type of each group, the
    // number of groups and what a group out of range becomes, the levels per group.
    struct KeyGiven {
        std::array<std::uint8_t, XkbNumKbdGroups> Types{};
        std::uint8_t GroupInfo = 0, Width = 0;
        std::vector<std::uint32_t> Symbols;
    };
    // The keys the map request Request gives symbols, from the first KeysSet names on (empty when
    // it gives none, or is cut short).
    static std::vector<KeyGiven> KeysGiven(const unsigned char* Request, std::size_t Bytes, bool Swapped);
    // The symbol key K types with the modifiers and the group of State (as in a core key event),
    // by the types of this layout (NoSymbol: none at that level).
    unsigned SymbolOf(const KeyGiven& K, unsigned State) const;

    // The layout as the keyboard library reads it (types and symbols), owned by this layout.
    XkbDescPtr Map() const { return Desc.get(); }
    // The components key K holds explicitly (XkbExplicit…Mask), which a core change leaves.
    unsigned ExplicitOf(unsigned K) const { return K < Explicit.size() ? Explicit[K] : 0; }

    KeyLayout(const KeyLayout&) = delete;
    KeyLayout& operator=(const KeyLayout&) = delete;
    KeyLayout() = default;

private:
    struct Entry {
        bool Active = true;
        std::uint8_t Mask = 0, Real = 0, Level = 0;
        std::uint16_t Virtual = 0;
        std::uint8_t PreserveMask = 0, PreserveReal = 0;
        std::uint16_t PreserveVirtual = 0;
    };
    struct Type {
        std::uint8_t Mask = 0, Real = 0, Levels = 1;
        std::uint16_t Virtual = 0;
        bool Preserve = false;
        std::vector<Entry> Map;
    };
    struct Key {
        std::array<std::uint8_t, XkbNumKbdGroups> Types{};
        std::uint8_t GroupInfo = 0, Width = 0;
        std::vector<std::uint32_t> Symbols;
    };
    // A symbol interpretation of the compatibility map: what a key with the symbol (any symbol:
    // NoSymbol) and modifiers matching does, and the virtual modifier it makes the key stand for.
    struct Interpretation {
        std::uint32_t Symbol = 0;
        std::uint8_t Mods = 0, Match = 0, VirtualMod = XkbNoModifier, Action = XkbSA_NoAction;
    };
    // A copy to change.
    std::shared_ptr<KeyLayout> Copy() const;
    // The compatibility map request Request applied.
    std::shared_ptr<const KeyLayout> CompatChanged(const unsigned char* Request, std::size_t Bytes,
                                                   bool Swapped) const;
    // The interpretation the server picks for Symbol on a key of the real modifiers Mods at Level.
    const Interpretation* InterpretationOf(std::uint32_t Symbol, unsigned Mods, unsigned Level) const;
    // Works out key K's actions anew from the interpretations as the server does: the virtual
    // modifiers they name become the key's virtual modifier map (unless the key has its own).
    // True when its virtual modifier map changed.
    bool Interpret(unsigned K);
    // The real modifiers the virtual ones of Virtual stand for.
    std::uint8_t RealOf(std::uint16_t Virtual) const;
    // Makes the masks of T from its real and virtual modifiers, as the server does.
    void Resolve(Type& T) const;
    // The virtual modifiers that keys stand for, from the modifier maps.
    bool VirtualModsFromKeys();
    // Makes Desc from the rest.
    void Build();

    std::vector<Type> Types;
    std::array<Key, 256> Keys{};
    std::array<std::uint8_t, XkbNumVirtualMods> VirtualMods{};
    std::array<std::uint8_t, 256> ModMap{};
    std::array<std::uint16_t, 256> VirtualModMap{};
    std::array<std::uint8_t, 256> Explicit{};
    std::vector<Interpretation> Interpretations;
    std::size_t InterpretationRoom = 0; // the server's room for them, which a cut leaves

    unsigned MinKey = 8, MaxKey = 255;
    std::unique_ptr<XkbDescRec, void (*)(XkbDescPtr)> Desc{nullptr, nullptr};
};
