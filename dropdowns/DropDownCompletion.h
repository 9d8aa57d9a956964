#pragma once

// Completion of typed text from a list of values, shared by the pickers that complete while the
// person types (the lookup and detail pickers).

#include "dropdowns/PrefixIndex.h"

#include "platform/rtl/Types.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TComponent;
class TDizEveverAvivIzar;
class TTimer;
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
// inside one is answered from the index too. It is made off the keys: a key that finds no index
// of its values (the first, and the first after MakeStale or after the count differs from the
// values told) answers by a plain pass that reads the values only up to the first that completes,
// and asks for the index (Wanted); the owner then reads the values a slice at a time between
// keys (MakeSome, from a timer), and a thread of its own sorts them once all are read; the first
// key after takes the sorted index in. It is kept as the values change through ValuesChanged: a
// value added or given another text is read then, and a key sorts at most the few taken in since
// the last (a change while the index is being made drops that making: it starts again). A
// making dropped, or the index destroyed, while its thread runs is given up at the thread's next
// step (a few thousand values, or one pass of the sort).
class TCompletionIndex {
public:
    using TValueAt = std::function<AnsiString(Integer)>;

    // Watches the threads that make the index (a test's seam). Step is called on a making's thread
    // at each step it reaches (Steps: its steps so far), with the flag its making is dropped by: it
    // may wait there until that flag is set, and false makes the thread give up. Dropped is called
    // on the index's thread just after it set a making's flag.
    class TMakingWatch {
    public:
        virtual ~TMakingWatch() = default;
        virtual bool Step(Int64 Steps, const std::atomic<bool>& Dropped) = 0;
        virtual void Dropped() = 0;
    };

    TCompletionIndex() = default;
    // An index whose making threads Watch watches (it outlives the index).
    explicit TCompletionIndex(TMakingWatch* Watch) : FWatch(Watch) {}
    ~TCompletionIndex();
    TCompletionIndex(const TCompletionIndex&) = delete;
    TCompletionIndex& operator=(const TCompletionIndex&) = delete;
    // As CompleteFromList, with the same result.
    Integer Complete(const AnsiString& Current, std::size_t Caret, Integer Count, const TValueAt& ValueAt,
                     AnsiString& Completed);
    // Whether a key found no index of its values: MakeSome is to be called (off the keys) until
    // it answers false.
    bool Wanted() const { return FWanted; }
    // Goes on making the index of the Count values (ValueAt): reads at most Most more of them, on
    // the caller's thread, and once all are read sorts them on a thread of its own. True while
    // values are left to read.
    bool MakeSome(Integer Count, const TValueAt& ValueAt, Integer Most);
    // The values are to be read again at the next completion.
    void MakeStale();
    // Makes the index of the Count values and waits for it (tests and benchmarks; keys never wait).
    void WaitUntilMade(Integer Count, const TValueAt& ValueAt);
    // Whether the index of Count values is made and taken in.
    bool MadeFor(Integer Count) const { return FIndex.Built() && FIndex.Count() == Count; }
    // The values changed; Count and ValueAt are the values now. Changes, when the owner was told
    // each change (see TItemsChangedFrom: in order, at the positions of their time), are taken
    // one by one; without them (nullptr), the values from From on are taken as added at the end
    // when From is at or past those indexed, else the index is made stale.
    void ValuesChanged(const std::vector<TItemChange>* Changes, Integer From, Integer Count,
                       const TValueAt& ValueAt);
    // The values read to make the index or take in its changes since it was created (a measure of
    // the work done), and the compared forms put in their place in the sorted order.
    Int64 ValuesRead() const { return FValuesRead; }
    Int64 Placed() const { return FIndex.Placed(); }

    // The steps making threads went on to after their making was dropped (none: each gives up at
    // once).
    static Int64 StepsAfterDrop();
    // The steps of every making's thread so far: one per some kilobytes formed, copied or sorted.
    static Int64 StepsMade();

private:
    struct TMaking;
    void Build(Integer Count, const TValueAt& ValueAt);
    // Starts sorting the values read on a thread of its own.
    void StartMaking();
    // Takes the index in when its making is done (Wait: waits for it).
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
    bool FWanted = false;
    TMakingWatch* FWatch = nullptr;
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

// Makes a picker's completion index off its keys once a key asked for it (Index.Wanted()): the
// picker's Timer (made here, owned by Picker, at the first need) reads a slice of the values at
// each tick until all are read. Count and ValueAt give the values as they are at the tick.
void MakeIndexOffKeys(TComponent* Picker, TTimer*& Timer, TCompletionIndex& Index,
                      std::function<Integer()> Count, TCompletionIndex::TValueAt ValueAt);

// Whether a key-down code stands for a character of a caption (a letter, a digit or space), the
// keys the pickers' type-ahead collects.
bool IsTypeAheadKey(Word Key);

} // namespace DadOrorUdur
