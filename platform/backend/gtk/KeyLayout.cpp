/*
 * Keeps a copy of the X server's keyboard layout and replays the keyboard extension's map,
 * compatibility map and core modifier-map requests on it. Of reads the first layout from an
 * XkbDescRec. Changed, CompatChanged and ModifiersSet parse the raw request with Reader and apply
 * it to a Copy, returning that copy and leaving the layout they were called on as it was. Where
 * keys' actions or modifiers change, they then run Interpret, VirtualModsFromKeys and Resolve in
 * that order, so the virtual modifiers settle before the type masks are rebuilt. Build comes last
 * and makes Desc, the XkbDescRec the keyboard library reads. KeysSet, KeysGiven and SymbolOf read
 * a map request's keys without making a layout.
 */
#include "platform/backend/gtk/KeyLayout.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

// The map request's parts, each a field of the header or a block after it, in the order the
// blocks follow the header.
constexpr std::size_t HeaderBytes = 36;
// The request's flags that make the types it sets the whole list, and that have the actions of
// the keys it sets worked out anew.
constexpr unsigned ResizeTypesFlag = 1u << 0, RecomputeActionsFlag = 1u << 1;
// The compatibility map request's header, and each symbol interpretation and group's modifiers
// after it.
constexpr std::size_t CompatHeaderBytes = 16, InterpretationBytes = 16, GroupModsBytes = 4;

// Rounds up to a multiple of four, the alignment of the request's blocks: 5 gives 8, 8 stays 8, 0
// stays 0.
std::size_t Padded(std::size_t Bytes)
{
    return (Bytes + 3) & ~std::size_t(3);
}

// Reads the request's fields in its byte order, refusing to read past its end.
struct Reader {
    // Start of the request, header included.
    const unsigned char* P;
    // Length of the whole request; Has measures against it.
    std::size_t Bytes;
    // True when the client's byte order differs, so every multi-byte field is byte-swapped.
    bool Swapped;
    // Offset of the block being read, starting just past the map request's header; CompatChanged
    // moves it to 0 and then to its own header's end.
    std::size_t At = HeaderBytes;

    // Every block read goes through U8, U16 or U32 at At plus an offset, so a Has covering those
    // offsets must come first.
    bool Has(std::size_t N) const { return At + N <= Bytes; }
    std::uint8_t U8(std::size_t Off) const { return P[At + Off]; }
    std::uint16_t U16(std::size_t Off) const
    {
        // memcpy lets the field sit at any alignment in the request.
        std::uint16_t V;
        std::memcpy(&V, P + At + Off, 2);
        return Swapped ? __builtin_bswap16(V) : V;
    }
    std::uint32_t U32(std::size_t Off) const
    {
        std::uint32_t V;
        std::memcpy(&V, P + At + Off, 4);
        return Swapped ? __builtin_bswap32(V) : V;
    }
    // A field of the header.
    std::uint16_t Header16(std::size_t Off) const
    {
        // Unlike U16, reads from the request's start whatever At is.
        std::uint16_t V;
        std::memcpy(&V, P + Off, 2);
        return Swapped ? __builtin_bswap16(V) : V;
    }
};

} // namespace

std::shared_ptr<const KeyLayout> KeyLayout::Of(const XkbDescRec* Map)
{
    // Refuses a map without types or symbols, or with a key range that cannot hold real key codes.
    if (!Map || !Map->map || !Map->map->types || !Map->map->key_sym_map || !Map->map->syms ||
        Map->min_key_code < 8 || Map->max_key_code < Map->min_key_code)
        return nullptr;
    auto L = std::make_shared<KeyLayout>();
    L->MinKey = Map->min_key_code;
    L->MaxKey = Map->max_key_code;
    for (int I = 0; I < Map->map->num_types; ++I) {
        const XkbKeyTypeRec& From = Map->map->types[I];
        Type T;
        T.Mask = From.mods.mask;
        T.Real = From.mods.real_mods;
        T.Virtual = From.mods.vmods;
        T.Levels = std::uint8_t(From.num_levels);
        // The preserve fields of the entries are filled only when the type has a preserve list,
        // and stay 0 otherwise.
        T.Preserve = From.preserve != nullptr;
        for (int E = 0; E < From.map_count; ++E) {
            const XkbKTMapEntryRec& M = From.map[E];
            Entry En;
            En.Active = M.active;
            En.Mask = M.mods.mask;
            En.Real = M.mods.real_mods;
            En.Virtual = M.mods.vmods;
            En.Level = M.level;
            if (From.preserve) {
                En.PreserveMask = From.preserve[E].mask;
                En.PreserveReal = From.preserve[E].real_mods;
                En.PreserveVirtual = From.preserve[E].vmods;
            }
            T.Map.push_back(En);
        }
        L->Types.push_back(std::move(T));
    }
    // Key codes are single bytes, so MaxKey stays below 256, the size of Keys.
    for (unsigned K = L->MinKey; K <= L->MaxKey; ++K) {
        const XkbSymMapRec& From = Map->map->key_sym_map[K];
        Key& To = L->Keys[K];
        std::copy(std::begin(From.kt_index), std::end(From.kt_index), To.Types.begin());
        To.GroupInfo = From.group_info;
        To.Width = From.width;
        const KeySym* Symbols = Map->map->syms + From.offset;
        // The symbols are grouped by group, each group Width wide: 2 groups of width 4 copy 8
        // symbols from the key's offset.
        To.Symbols.assign(Symbols, Symbols + XkbNumGroups(From.group_info) * From.width);
        if (Map->map->modmap)
            L->ModMap[K] = Map->map->modmap[K];
        if (Map->server && Map->server->vmodmap)
            L->VirtualModMap[K] = Map->server->vmodmap[K];
        if (Map->server && Map->server->c_explicit)
            L->Explicit[K] = Map->server->c_explicit[K];
    }
    if (Map->server)
        std::copy(std::begin(Map->server->vmods), std::end(Map->server->vmods), L->VirtualMods.begin());
    if (Map->compat && Map->compat->sym_interpret)
        for (unsigned short I = 0; I < Map->compat->num_si; ++I) {
            const XkbSymInterpretRec& From = Map->compat->sym_interpret[I];
            L->Interpretations.push_back(Interpretation{std::uint32_t(From.sym), From.mods, From.match,
                                                        From.virtual_mod, From.act.type});
        }
    // The room starts as the list's length; CompatChanged can grow it but never shrinks it.
    L->InterpretationRoom = L->Interpretations.size();
    L->Build();
    return L;
}

std::pair<unsigned, unsigned> KeyLayout::KeysSet(const unsigned char* Request, std::size_t Bytes)
{
    const Reader R{Request, Bytes, false};
    // The header's present mask sits at offset 6, and the first key and the key count at bytes 14
    // and 15.
    if (Bytes < HeaderBytes || Request[1] != X_kbSetMap || !(R.Header16(6) & XkbKeySymsMask))
        return {0, 0};
    return {Request[14], Request[15]};
}

std::vector<KeyLayout::KeyGiven> KeyLayout::KeysGiven(const unsigned char* Request, std::size_t Bytes,
                                                      bool Swapped)
{
    Reader R{Request, Bytes, Swapped};
    // Gives nothing unless the request is a map request that carries symbols.
    if (Bytes < HeaderBytes || Request[1] != X_kbSetMap || !(R.Header16(6) & XkbKeySymsMask))
        return {};
    // The key types come first: passed over.
    if (R.Header16(6) & XkbKeyTypesMask)
        for (unsigned I = 0, Count = Request[13]; I < Count; ++I) {
            if (!R.Has(8))
                return {};
            // Each type is 8 bytes with its entry count at 5 and preserve flag at 6, then 4 bytes
            // per entry, doubled with preserve: 3 entries with preserve take 8 + 24 = 32 bytes.
            const unsigned Entries = R.U8(5);
            const bool Preserve = R.U8(6) != 0;
            R.At += 8 + std::size_t(Entries) * (Preserve ? 8 : 4);
        }
    std::vector<KeyGiven> Given;
    // Stops at key code 255 even when the count reaches further.
    for (unsigned K = 0, Count = Request[15]; K < Count && Request[14] + K < 256; ++K) {
        if (!R.Has(8))
            return {};
        KeyGiven To;
        for (unsigned G = 0; G < XkbNumKbdGroups; ++G)
            To.Types[G] = R.U8(G);
        To.GroupInfo = R.U8(4);
        To.Width = R.U8(5);
        // Each key is 8 bytes (a type per group, group info, width, symbol count at 6) followed by
        // its symbols at 4 bytes each.
        const unsigned Symbols = R.U16(6);
        R.At += 8;
        // A symbol count other than groups times width refuses the whole request, giving no keys.
        if (!R.Has(std::size_t(Symbols) * 4) || Symbols != XkbNumGroups(To.GroupInfo) * unsigned(To.Width))
            return {};
        for (unsigned S = 0; S < Symbols; ++S)
            To.Symbols.push_back(R.U32(S * 4));
        R.At += std::size_t(Symbols) * 4;
        Given.push_back(std::move(To));
    }
    return Given;
}

unsigned KeyLayout::SymbolOf(const KeyGiven& K, unsigned State) const
{
    // With no groups or no width the key has no symbols.
    const unsigned Groups = XkbNumGroups(K.GroupInfo);
    if (!Groups || !K.Width)
        return 0;
    // The group is bits 13 and 14 of State: 0x2001 is group 1 with Shift.
    unsigned Group = (State >> 13) & 3;
    if (Group >= Groups) {
        // An out-of-range group is clamped to the last, redirected to the key's named group (0
        // when that is out of range too), or else wrapped: group 3 of 2 groups becomes 1.
        switch (XkbOutOfRangeGroupAction(K.GroupInfo)) {
        case XkbClampIntoRange:
            Group = Groups - 1;
            break;
        case XkbRedirectIntoRange:
            Group = XkbOutOfRangeGroupNumber(K.GroupInfo);
            if (Group >= Groups)
                Group = 0;
            break;
        default:
            Group %= Groups;
        }
    }
    // The level the type's entry for the modifiers of State names (the first level without one).
    unsigned Level = 0;
    // A type index past the layout's types leaves level 0.
    if (K.Types[Group] < Types.size()) {
        const Type& T = Types[K.Types[Group]];
        for (const Entry& E : T.Map)
            if (E.Active && E.Mask == (State & T.Mask)) {
                Level = E.Level;
                break;
            }
    }
    // A level at or past the width, possible when the type has more levels than the key, gives
    // NoSymbol.
    return Level < K.Width ? K.Symbols[Group * K.Width + Level] : 0;
}

std::shared_ptr<const KeyLayout> KeyLayout::Changed(const unsigned char* Request, std::size_t Bytes,
                                                    bool Swapped) const
{
    // A compatibility map request is told apart by its minor opcode in byte 1; anything else is
    // read as a map request.
    if (Bytes >= 2 && Request[1] == X_kbSetCompatMap)
        return CompatChanged(Request, Bytes, Swapped);
    if (Bytes < HeaderBytes)
        return nullptr;
    Reader R{Request, Bytes, Swapped};
    auto N = Copy();
    // The header's present mask is at offset 6 and its flags at 8.
    const unsigned Present = R.Header16(6), Flags = R.Header16(8);
    bool Remasked = false;

    if (Present & XkbKeyTypesMask) {
        // The set types may run up to the end of the list, but not leave a gap past it.
        const unsigned First = Request[12], Count = Request[13];
        if (First > N->Types.size() || First + Count > XkbMaxKeyTypes)
            return nullptr;
        std::vector<Type> Set;
        for (unsigned I = 0; I < Count; ++I) {
            if (!R.Has(8))
                return nullptr;
            Type T;
            // Byte 0, the type's mask, is not read: Resolve makes it from the real and virtual
            // modifiers.
            T.Real = R.U8(1);
            T.Virtual = R.U16(2);
            T.Levels = R.U8(4);
            const unsigned Entries = R.U8(5);
            T.Preserve = R.U8(6) != 0;
            R.At += 8;
            // A type of no levels is refused.
            if (!R.Has(Entries * (T.Preserve ? 8 : 4)) || T.Levels == 0)
                return nullptr;
            for (unsigned E = 0; E < Entries; ++E) {
                Entry En;
                // Each entry is its level, real modifiers and 16-bit virtual modifiers; Active
                // stays true until Resolve.
                En.Level = R.U8(0);
                En.Real = R.U8(1);
                En.Virtual = R.U16(2);
                R.At += 4;
                T.Map.push_back(En);
            }
            // The preserve modifiers follow all of the type's entries, one 4-byte block each.
            for (unsigned E = 0; T.Preserve && E < Entries; ++E) {
                T.Map[E].PreserveReal = R.U8(1);
                T.Map[E].PreserveVirtual = R.U16(2);
                R.At += 4;
            }
            Set.push_back(std::move(T));
        }
        // Grows to hold the set types, or with the resize flag makes them the end of the list,
        // never below the required types: ten types, First 4, Count 2 and the flag leave 6.
        if (N->Types.size() < First + Count || (Flags & ResizeTypesFlag))
            N->Types.resize(std::max<std::size_t>(First + Count, XkbNumRequiredTypes));
        // A type's levels changed in place leave its keys' symbols as they were: the levels of a
        // type never reach past them.
        for (unsigned I = 0; I < Count; ++I) {
            // Resolves with the virtual modifiers as they stand; a request that changes them
            // resolves every type again below.
            N->Resolve(Set[I]);
            N->Types[First + I] = std::move(Set[I]);
        }
    }
    if (Present & XkbKeySymsMask) {
        // Key range at bytes 14 and 15, refused when it runs past 255.
        const unsigned First = Request[14], Count = Request[15];
        if (First + Count > 256)
            return nullptr;
        for (unsigned K = First; K < First + Count; ++K) {
            if (!R.Has(8))
                return nullptr;
            Key To;
            for (unsigned G = 0; G < XkbNumKbdGroups; ++G)
                To.Types[G] = R.U8(G);
            To.GroupInfo = R.U8(4);
            To.Width = R.U8(5);
            // This Count shadows the key count; the loop condition still uses the outer one.
            const unsigned Count = R.U16(6);
            R.At += 8;
            if (!R.Has(std::size_t(Count) * 4) || Count != XkbNumGroups(To.GroupInfo) * unsigned(To.Width))
                return nullptr;
            for (unsigned S = 0; S < Count; ++S)
                To.Symbols.push_back(R.U32(S * 4));
            R.At += std::size_t(Count) * 4;
            // Replaces the key's types and symbols whole; its modifier maps and explicit
            // components stay.
            N->Keys[K] = std::move(To);
        }
    }
    if (Present & XkbKeyActionsMask)
        R.At += Padded(Request[19]) + std::size_t(R.Header16(20)) * 8;
    if (Present & XkbKeyBehaviorsMask)
        R.At += std::size_t(Request[24]) * 4;
    if (Present & XkbVirtualModsMask) {
        // One byte for each bit of the mask at offset 34, padded: mask 0x0005 takes 4 bytes and
        // sets virtual modifiers 0 and 2.
        const unsigned Mods = R.Header16(34);
        if (!R.Has(Padded(std::size_t(std::popcount(Mods)))))
            return nullptr;
        std::size_t I = 0;
        for (unsigned V = 0; V < XkbNumVirtualMods; ++V)
            if (Mods & (1u << V))
                N->VirtualMods[V] = R.U8(I++);
        R.At += Padded(I);
        // What the virtual modifiers stand for changed, so every type's masks are made anew below.
        Remasked = true;
    }
    // A block of a byte for each of some keys (explicit components, real modifiers), its three
    // header fields at Field: the keys First to First + Count have none but those it lists.
    const auto SetPerKey = [&](std::array<std::uint8_t, 256>& To, std::size_t Field) {
        // Pairs of key and value, 2 bytes each, padded; the range is cleared first so only the
        // listed keys keep a value.
        const unsigned First = Request[Field], Count = Request[Field + 1], Total = Request[Field + 2];
        if (!R.Has(Padded(Total * 2)) || First + Count > 256)
            return false;
        std::fill(To.begin() + First, To.begin() + First + Count, 0);
        for (unsigned I = 0; I < Total; ++I)
            To[R.U8(I * 2)] = R.U8(I * 2 + 1);
        R.At += Padded(Total * 2);
        return true;
    };
    if ((Present & XkbExplicitComponentsMask) && !SetPerKey(N->Explicit, 25))
        return nullptr;
    if ((Present & XkbModifierMapMask) && !SetPerKey(N->ModMap, 28))
        return nullptr;
    if (Present & XkbVirtualModMapMask) {
        // Each entry is 4 bytes: the key at 0 and its 16-bit virtual modifiers at 2; the header
        // fields are bytes 31 to 33.
        const unsigned First = Request[31], Count = Request[32], Total = Request[33];
        if (!R.Has(Total * 4) || First + Count > 256)
            return nullptr;
        std::fill(N->VirtualModMap.begin() + First, N->VirtualModMap.begin() + First + Count, 0);
        for (unsigned I = 0; I < Total; ++I)
            N->VirtualModMap[R.U8(I * 4)] = R.U16(I * 4 + 2);
        R.At += Total * 4;
    }
    // Catches blocks skipped without a Has, such as the actions and behaviors, overrunning the
    // request.
    if (R.At > Bytes)
        return nullptr;
    // Every key's groups of types that are there, or the server refuses the request.
    if (Present & (XkbKeyTypesMask | XkbKeySymsMask))
        for (unsigned K = N->MinKey; K <= N->MaxKey; ++K)
            for (unsigned G = 0; G < XkbNumGroups(N->Keys[K].GroupInfo) && G < XkbNumKbdGroups; ++G)
                if (N->Keys[K].Types[G] >= N->Types.size())
                    return nullptr;
    // The actions of the keys given symbols or modifiers are worked out anew from the
    // compatibility map when the request asks (as the keyboard library's always does), which may
    // give them other virtual modifiers.
    bool Interpreted = false;
    if (Flags & RecomputeActionsFlag) {
        // The keys worked out anew are the span from the first key set to the last one, over both
        // symbols and modifier map: symbols for 10 to 12 and modifiers for 50 to 51 give 10 to 51.
        const unsigned Syms = Present & XkbKeySymsMask ? Request[15] : 0;
        const unsigned Mods = Present & XkbModifierMapMask ? Request[29] : 0;
        unsigned First = Syms ? Request[14] : 0, Last = Syms ? std::min(Request[14] + Syms - 1, 255u) : 0;
        const unsigned FirstMod = Mods ? Request[28] : 0,
                       LastMod = Mods ? std::min(Request[28] + Mods - 1, 255u) : 0;
        // Last of 0 means no keys, as 0 can never be a key code here.
        if (Last > 0 && LastMod > 0) {
            First = std::min(First, FirstMod);
            Last = std::max(Last, LastMod);
        } else if (LastMod > 0) {
            First = FirstMod;
            Last = LastMod;
        }
        // Only keys the layout holds, from MinKey on.
        for (unsigned K = std::max(First, N->MinKey); Last > 0 && K <= Last && K <= N->MaxKey; ++K)
            Interpreted = N->Interpret(K) || Interpreted;
    }
    // A key's modifiers changed: the virtual modifiers its virtual modifier map names stand for
    // them now.
    if ((Present & (XkbModifierMapMask | XkbVirtualModMapMask)) || Interpreted)
        Remasked = N->VirtualModsFromKeys() || Remasked;
    // Every type is resolved against the virtual modifiers in their final state.
    if (Remasked)
        for (Type& T : N->Types)
            N->Resolve(T);
    N->Build();
    return N;
}

std::shared_ptr<const KeyLayout> KeyLayout::ModifiersSet(const unsigned char* Keycodes,
                                                         unsigned PerModifier) const
{
    std::shared_ptr<KeyLayout> N = Copy();
    // The core request replaces the whole modifier map, so every key starts with none.
    N->ModMap.fill(0);
    for (unsigned M = 0; M < 8; ++M)
        for (unsigned I = 0; I < PerModifier; ++I)
            if (const unsigned K = Keycodes[M * PerModifier + I])
                N->ModMap[K] |= std::uint8_t(1u << M);
    // Every key is worked out anew, unlike a map request, which only does so on its flag.
    for (unsigned K = N->MinKey; K <= N->MaxKey && K < N->Keys.size(); ++K)
        N->Interpret(K);
    N->VirtualModsFromKeys();
    for (Type& T : N->Types)
        N->Resolve(T);
    N->Build();
    return N;
}

std::shared_ptr<KeyLayout> KeyLayout::Copy() const
{
    // Desc is not copied; the copy needs its own Build.
    auto N = std::make_shared<KeyLayout>();
    N->Types = Types;
    N->Keys = Keys;
    N->VirtualMods = VirtualMods;
    N->ModMap = ModMap;
    N->VirtualModMap = VirtualModMap;
    N->Explicit = Explicit;
    N->Interpretations = Interpretations;
    N->InterpretationRoom = InterpretationRoom;
    N->MinKey = MinKey;
    N->MaxKey = MaxKey;
    return N;
}

std::shared_ptr<const KeyLayout> KeyLayout::CompatChanged(const unsigned char* Request, std::size_t Bytes,
                                                          bool Swapped) const
{
    if (Bytes < CompatHeaderBytes)
        return nullptr;
    Reader R{Request, Bytes, Swapped};
    // The compatibility map request's fields are read from its own header, so At starts at 0.
    R.At = 0;
    // Byte 7 asks for the actions to be worked out anew and byte 8 to cut the list; byte 9 is the
    // group mask, then the first interpretation at 10 and the count at 12.
    const bool Recompute = Request[7] != 0, Truncate = Request[8] != 0;
    const unsigned Groups = std::popcount(unsigned(Request[9]) & ((1u << XkbNumKbdGroups) - 1));
    const std::size_t First = R.U16(10), Count = R.U16(12);
    // The server refuses a request of another length, and interpretations set past the end.
    if (Padded(CompatHeaderBytes + Count * InterpretationBytes + Groups * GroupModsBytes) != Bytes)
        return nullptr;
    if ((Count > 0 || Truncate) && First > Interpretations.size())
        return nullptr;
    auto N = Copy();
    std::vector<Interpretation>& Set = N->Interpretations;
    if (Count > 0) {
        // The list grows to hold them; set inside the room it has, it keeps its length unless
        // the request cuts it there (those set past its end are not among them).
        if (First + Count > N->InterpretationRoom) {
            N->InterpretationRoom = First + Count;
            Set.resize(First + Count);
        } else if (Truncate) {
            Set.resize(First + Count);
        }
        // To is the next slot to fill; Skipped counts interpretations left out.
        std::size_t To = First, Skipped = 0;
        R.At = CompatHeaderBytes;
        for (std::size_t I = 0; I < Count; ++I, R.At += InterpretationBytes) {
            // Each interpretation is 16 bytes: symbol, modifiers, match, virtual modifier, then
            // the action whose type is its first byte at 8.
            const Interpretation In{R.U32(0), R.U8(4), R.U8(5), R.U8(6), R.U8(8)};
            // An interpretation of any symbol with any modifiers to a private action, which broken
            // layouts send, is left out, the ones after it moving up.
            if (In.Symbol == NoSymbol && In.Match == XkbSI_AnyOfOrNone && In.Mods == 0xff &&
                In.Action == XkbSA_XFree86Private) {
                ++Skipped;
                continue;
            }
            if (To < Set.size())
                Set[To] = In;
            ++To;
        }
        // Set inside the list, the slots from To on are left holding old entries and are erased,
        // moving the rest up: ten entries, First 2, Count 3, one skipped gives To 4, slot 4
        // erased, nine left. Set at the end, the list just shrinks by Skipped.
        if (Skipped && First + Count < Set.size())
            Set.erase(Set.begin() + std::ptrdiff_t(To), Set.begin() + std::ptrdiff_t(To + Skipped));
        else if (Skipped)
            Set.resize(Set.size() - std::min(Skipped, Set.size()));
    } else if (Truncate) {
        // With no interpretations, the cut is at First.
        Set.resize(First);
    }
    if (Recompute) {
        bool Interpreted = false;
        // Every key is worked out anew here, not only those of some range.
        for (unsigned K = N->MinKey; K <= N->MaxKey; ++K)
            Interpreted = N->Interpret(K) || Interpreted;
        if (Interpreted && N->VirtualModsFromKeys())
            for (Type& T : N->Types)
                N->Resolve(T);
    }
    N->Build();
    return N;
}

const KeyLayout::Interpretation* KeyLayout::InterpretationOf(std::uint32_t Symbol, unsigned Mods,
                                                             unsigned Level) const
{
    const Interpretation* AnySymbol = nullptr;
    for (const Interpretation& I : Interpretations) {
        // Only an interpretation of this symbol or of any symbol can match.
        if (I.Symbol != NoSymbol && I.Symbol != Symbol)
            continue;
        // An interpretation for level one only sees no modifiers at higher levels.
        const unsigned Held = Level == 0 || !(I.Match & XkbSI_LevelOneOnly) ? Mods : 0;
        bool Matches = false;
        // An unknown operation never matches.
        switch (I.Match & XkbSI_OpMask) {
        case XkbSI_NoneOf:
            Matches = (I.Mods & Held) == 0;
            break;
        case XkbSI_AnyOfOrNone:
            Matches = Held == 0 || (I.Mods & Held) != 0;
            break;
        case XkbSI_AnyOf:
            Matches = (I.Mods & Held) != 0;
            break;
        case XkbSI_AllOf:
            Matches = (I.Mods & Held) == I.Mods;
            break;
        case XkbSI_Exactly:
            Matches = I.Mods == Held;
            break;
        }
        if (!Matches)
            continue;
        // One of the symbol itself wins over the first of any symbol.
        if (I.Symbol != NoSymbol)
            return &I;
        if (!AnySymbol)
            AnySymbol = &I;
    }
    return AnySymbol;
}

bool KeyLayout::Interpret(unsigned K)
{
    // A key that holds its interpretation explicitly keeps its actions and virtual modifier map.
    if (Explicit[K] & XkbExplicitInterpretMask)
        return false;
    const Key& From = Keys[K];
    std::vector<const Interpretation*> Found(From.Symbols.size());
    bool Any = false;
    for (std::size_t S = 0; S < From.Symbols.size() && From.Width; ++S) {
        if (From.Symbols[S] == NoSymbol)
            continue;
        // The symbols run group by group, so S modulo the width is the level: width 2 puts S = 3
        // at group 1, level 1.
        const Interpretation* I = InterpretationOf(From.Symbols[S], ModMap[K], unsigned(S % From.Width));
        if (I && I->Action != XkbSA_NoAction) {
            Found[S] = I;
            Any = true;
        }
    }
    // No action for the key: its virtual modifier map stays as it is.
    if (!Any)
        return false;
    std::uint16_t Virtual = 0;
    for (std::size_t S = 0; S < Found.size(); ++S)
        if (Found[S] && (S == 0 || !(Found[S]->Match & XkbSI_LevelOneOnly)) &&
            Found[S]->VirtualMod < XkbNumVirtualMods)
            Virtual |= std::uint16_t(1u << Found[S]->VirtualMod);
    // The key's own virtual modifier map, or one already equal, is left and reported unchanged.
    if ((Explicit[K] & XkbExplicitVModMapMask) || VirtualModMap[K] == Virtual)
        return false;
    VirtualModMap[K] = Virtual;
    return true;
}

std::uint8_t KeyLayout::RealOf(std::uint16_t Virtual) const
{
    std::uint8_t Real = 0;
    // Mask 0b101 with VirtualMods[0] = 0x08 and VirtualMods[2] = 0x10 gives 0x18.
    for (unsigned V = 0; V < XkbNumVirtualMods; ++V)
        if (Virtual & (1u << V))
            Real |= VirtualMods[V];
    return Real;
}

void KeyLayout::Resolve(Type& T) const
{
    // The masks the keyboard library matches against are the real modifiers plus those the virtual
    // ones stand for.
    T.Mask = T.Real | RealOf(T.Virtual);
    for (Entry& E : T.Map) {
        const std::uint8_t Real = RealOf(E.Virtual);
        E.Mask = E.Real | Real;
        // An entry of virtual modifiers that stand for none can never be matched.
        E.Active = E.Virtual == 0 || Real != 0;
        E.PreserveMask = E.PreserveReal | RealOf(E.PreserveVirtual);
    }
}

bool KeyLayout::VirtualModsFromKeys()
{
    // Each virtual modifier collects the real modifiers of every key whose virtual modifier map
    // names it: a key on Mod1 naming virtual modifier 3 gives it 0x08.
    std::array<std::uint8_t, XkbNumVirtualMods> Made{};
    unsigned Named = 0;
    for (unsigned K = MinKey; K <= MaxKey; ++K)
        for (unsigned V = 0; V < XkbNumVirtualMods; ++V)
            if (VirtualModMap[K] & (1u << V)) {
                Named |= 1u << V;
                Made[V] |= ModMap[K];
            }
    bool Changed = false;
    // A virtual modifier no key names keeps what it stood for.
    for (unsigned V = 0; V < XkbNumVirtualMods; ++V)
        if ((Named & (1u << V)) && Made[V] != VirtualMods[V]) {
            VirtualMods[V] = Made[V];
            Changed = true;
        }
    return Changed;
}

void KeyLayout::Build()
{
    // On an allocation failure Desc is left unset and Map gives no map for this layout.
    XkbDescPtr D = XkbAllocKeyboard();
    if (!D)
        return;
    // The deleter frees the map together with every component allocated into it.
    Desc = {D, [](XkbDescPtr X) { XkbFreeKeyboard(X, XkbAllComponentsMask, True); }};
    D->min_key_code = KeyCode(MinKey);
    D->max_key_code = KeyCode(MaxKey);
    if (XkbAllocClientMap(D, XkbKeyTypesMask | XkbKeySymsMask, unsigned(Types.size())) != Success) {
        Desc.reset();
        return;
    }
    for (const Type& T : Types) {
        // num_types counts up as each type is filled.
        XkbKeyTypeRec& To = D->map->types[D->map->num_types++];
        To.mods.mask = T.Mask;
        To.mods.real_mods = T.Real;
        To.mods.vmods = T.Virtual;
        To.num_levels = T.Levels;
        To.map_count = std::uint8_t(T.Map.size());
        // Freed with the map, as the keyboard library frees what it allocates.
        To.map = T.Map.empty()
                     ? nullptr
                     : static_cast<XkbKTMapEntryPtr>(std::calloc(T.Map.size(), sizeof(XkbKTMapEntryRec)));
        To.preserve = T.Preserve && !T.Map.empty()
                          ? static_cast<XkbModsPtr>(std::calloc(T.Map.size(), sizeof(XkbModsRec)))
                          : nullptr;
        for (std::size_t E = 0; To.map && E < T.Map.size(); ++E) {
            const Entry& From = T.Map[E];
            To.map[E] = XkbKTMapEntryRec{From.Active, From.Level, {From.Mask, From.Real, From.Virtual}};
            if (To.preserve)
                To.preserve[E] = XkbModsRec{From.PreserveMask, From.PreserveReal, From.PreserveVirtual};
        }
    }
    for (unsigned K = MinKey; K <= MaxKey; ++K) {
        const Key& From = Keys[K];
        // At most four groups, as kt_index holds.
        const unsigned Groups = std::min<unsigned>(XkbNumGroups(From.GroupInfo), XkbNumKbdGroups);
        // As wide as the levels of its types (a type widened in place since the key was set),
        // so that no level is read past the key's symbols.
        unsigned Width = From.Width;
        // A group of a type not in the list leaves the key without symbols in Desc.
        bool Typed = true;
        for (unsigned G = 0; G < Groups; ++G) {
            Typed = Typed && From.Types[G] < Types.size();
            // A type of 4 levels on a key of width 2 makes the width 4: with 2 groups there are 8
            // symbols, the old ones moved from G*2+L to G*4+L and the rest NoSymbol.
            Width = Typed ? std::max<unsigned>(Width, Types[From.Types[G]].Levels) : Width;
        }
        const std::size_t Count = std::size_t(Groups) * Width;
        if (Count == 0 || !Typed)
            continue;
        // A key whose symbols cannot be allocated is left without them.
        KeySym* Symbols = XkbResizeKeySyms(D, int(K), int(Count));
        if (!Symbols)
            continue;
        std::fill(Symbols, Symbols + Count, NoSymbol);
        for (unsigned G = 0; G < Groups; ++G)
            for (unsigned L = 0; L < From.Width && G * From.Width + L < From.Symbols.size(); ++L)
                Symbols[G * Width + L] = From.Symbols[G * From.Width + L];
        XkbSymMapRec& To = D->map->key_sym_map[K];
        std::copy(From.Types.begin(), From.Types.end(), std::begin(To.kt_index));
        To.group_info = From.GroupInfo;
        To.width = std::uint8_t(Width);
    }
}
