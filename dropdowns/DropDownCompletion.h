#pragma once

// Completion of typed text from a list of values, shared by the pickers that complete while the
// person types (the lookup and detail pickers).

#include "dropdowns/PrefixIndex.h"

#include "platform/rtl/Types.h"

#include <cstddef>
#include <functional>

class TDizEveverAvivIzar;

namespace DadOrorUdur {

// The index of the first of Count values (ValueAt(0) .. ValueAt(Count - 1)) that starts, letter
// case aside, with the part of Current before Caret (a byte offset, clamped to the text and to a
// character's start), with Completed set to that typed part followed by the rest of the value (at
// most 255 bytes of it, whole characters). Texts compare by their upper-case forms character by
// character, and a value matches only where one of its characters ends ("ss" matches "ßa" and
// completes to "ssa"; "s" does not). -1, Completed untouched, when the typed part is empty or no
// value starts with it.
Integer CompleteFromList(const AnsiString& Current, std::size_t Caret, Integer Count,
                         const std::function<AnsiString(Integer)>& ValueAt, AnsiString& Completed);

// The compared forms of a list's values kept sorted (see TPrefixIndex), so that completing a key
// makes a few comparisons instead of reading every value. It is made from the values at the
// first completion after it was made stale (the owner tells it whenever its values change) or
// when the count differs.
class TCompletionIndex {
public:
    // As CompleteFromList, with the same result.
    Integer Complete(const AnsiString& Current, std::size_t Caret, Integer Count,
                     const std::function<AnsiString(Integer)>& ValueAt, AnsiString& Completed);
    void MakeStale() { FStale = true; }
    // The values read to make the index since it was created (a measure of the work done).
    Int64 ValuesRead() const { return FValuesRead; }

private:
    TPrefixIndex FIndex;
    Integer FCount = -1;
    bool FStale = true;
    Int64 FValuesRead = 0;
};

// The type-ahead of a picker's Change(): the part of Edit's text before the caret completed to the
// first of Count values (ValueAt) it starts, shown through SetValue (the picker's way of setting
// its value text without its own Change() completing again), Found told the value's index and the
// length typed, and the completed tail selected. With no value matching, what stands after the
// caret is dropped (through SetValue) and the caret stays at the typed part's end.
// With an Index, the values are looked up in it (see TCompletionIndex).
void CompleteTypedText(TDizEveverAvivIzar& Edit, Integer Count,
                       const std::function<AnsiString(Integer)>& ValueAt,
                       const std::function<void(const AnsiString&)>& SetValue,
                       const std::function<void(Integer Index, Integer Typed)>& Found,
                       TCompletionIndex* Index = nullptr);

// Whether a key-down code stands for a character of a caption (a letter, a digit or space), the
// keys the pickers' type-ahead collects.
bool IsTypeAheadKey(Word Key);

} // namespace DadOrorUdur
