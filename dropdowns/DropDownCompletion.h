#pragma once

// Completion of typed text from a list of values, shared by the pickers that complete while the
// person types (the lookup and detail pickers).

#include "dropdowns/PrefixIndex.h"

#include "platform/rtl/Types.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TDizEveverAvivIzar;
struct TItemChange;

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

// The number of bytes of Value that Typed stands for as completion compares them (the value's
// characters that give the typed text's compared form, whole): 2 for "ss" against "ßabc", 3 for
// "fi" against "ﬁx"; npos when Value does not start with Typed (or Typed is empty).
std::size_t MatchedPrefixLength(const AnsiString& Typed, const AnsiString& Value);

// The compared forms of a list's values kept sorted (see TPrefixIndex), so that completing a key
// makes a few comparisons instead of reading every value; each form marks where a character's
// compared form of several code points is split ("ß" as "S", mark, "S"), so that a key ending
// inside one is answered from the index too. It is made off the key path: the first completion
// (and the first again after MakeStale, or when the count differs from the values told) answers
// by one pass over the values, reading each once and keeping the copies, and a thread of its own
// sorts them; the keys until it is done answer by a plain pass, and the first key after takes the
// sorted index in. It is kept as the values change through ValuesChanged: a value added or given
// another text is read then, and a key sorts at most the few taken in since the last (a change
// while the index is being made drops that making: the next key starts it again).
class TCompletionIndex {
public:
    TCompletionIndex() = default;
    ~TCompletionIndex();
    TCompletionIndex(const TCompletionIndex&) = delete;
    TCompletionIndex& operator=(const TCompletionIndex&) = delete;
    // As CompleteFromList, with the same result.
    Integer Complete(const AnsiString& Current, std::size_t Caret, Integer Count,
                     const std::function<AnsiString(Integer)>& ValueAt, AnsiString& Completed);
    // The values are to be read again at the next completion.
    void MakeStale();
    // Waits for the index being made and takes it in (tests and benchmarks; keys never wait).
    void WaitUntilMade();
    // Whether the index of Count values is made and taken in.
    bool MadeFor(Integer Count) const { return FIndex.Built() && FIndex.Count() == Count; }
    // The values changed; Count and ValueAt are the values now. Changes, when the owner was told
    // each change (see TItemsChangedFrom: in order, at the positions of their time), are taken
    // one by one; without them (nullptr), the values from From on are taken as added at the end
    // when From is at or past those indexed, else the index is made stale.
    void ValuesChanged(const std::vector<TItemChange>* Changes, Integer From, Integer Count,
                       const std::function<AnsiString(Integer)>& ValueAt);
    // The values read to make the index or take in its changes since it was created (a measure of
    // the work done), and the compared forms put in their place in the sorted order.
    Int64 ValuesRead() const { return FValuesRead; }
    Int64 Placed() const { return FIndex.Placed(); }

private:
    struct TMaking;
    void Build(Integer Count, const std::function<AnsiString(Integer)>& ValueAt);
    // Starts making the index from the values (read once, on this thread) on a thread of its own.
    void StartMaking(std::vector<AnsiString> Values);
    // Takes the index in when its making is done (Wait: waits for it); drops one whose values
    // changed.
    void TakeMade(bool Wait);
    void DropMaking();
    // The compared form of a value (kept in FForm, which the index copies).
    std::string_view FormOf(const AnsiString& Value);

    TPrefixIndex FIndex;
    std::shared_ptr<TMaking> FMaking;
    std::thread FMaker;
    // Makings dropped while their thread still ran: joined once done, or when the index goes.
    std::vector<std::pair<std::shared_ptr<TMaking>, std::thread>> FDropped;
    std::string FForm;
    std::vector<char32_t> FBuffer;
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
