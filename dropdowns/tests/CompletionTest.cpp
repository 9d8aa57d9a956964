#include "dropdowns/DropDownCompletion.h"
#include "dropdowns/ItemSelector.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct CompletionCase {
    const char* Typed; // the text before the caret
    std::size_t Caret; // byte offset of the caret
    std::vector<std::string> Values;
    Integer Expected;      // -1: no completion
    const char* Completed; // the completed text when Expected >= 0
};

// Letters whose case forms differ in length or in bytes: the typed text stays as typed and the
// value is cut only between its characters.
TEST(CompletionTest, ComparesAndCutsByCharacters)
{
    const std::vector<CompletionCase> Cases = {
        {"ap", 2, {"Banana", "Apple"}, 1, "apple"},
        // Dotless i upper-cases to a one-byte "I": the letter typed stays whole.
        {"\xC4\xB1", 2, {"Istanbul"}, 0, "\xC4\xB1stanbul"},
        // "ß" upper-cases to "SS": "s" ends inside it, "ss" covers it.
        {"s",
         1,
         {"\xC3\x9F"
          "abc",
          "sabc"},
         1,
         "sabc"},
        {"s",
         1,
         {"\xC3\x9F"
          "abc"},
         -1,
         ""},
        {"ss",
         2,
         {"\xC3\x9F"
          "abc"},
         0,
         "ssabc"},
        {"SS",
         2,
         {"\xC3\x9F"
          "abc"},
         0,
         "SSabc"},
        {"\xC3\x9F", 2, {"SSx"}, 0, "\xC3\x9Fx"},
        {"\xC3\x9F", 2, {"Sx"}, -1, ""},
        // The ligature "ﬁ" upper-cases to "FI".
        {"f", 1, {"\xEF\xAC\x81x"}, -1, ""},
        {"fi", 2, {"\xEF\xAC\x81x"}, 0, "fix"},
        {"\xC3\xA9",
         2,
         {"\xC3\x89"
          "clair"},
         0,
         "\xC3\xA9"
         "clair"},
        // A caret inside a character counts from that character's start.
        {"a\xC3\xA9", 2, {"ab"}, 0, "ab"},
        // Bytes that start no character read as U+FFFD, as an edit shows them: the completed text
        // is what the edit shows, and its length the length there.
        {"\xFF",
         1,
         {"\xFE"
          "a",
          "\xFF"
          "abc"},
         0,
         "\xEF\xBF\xBD"
         "a"},
        {"\xEF\xBF\xBD",
         3,
         {"\xFF"
          "abc"},
         0,
         "\xEF\xBF\xBD"
         "abc"},
        {"a",
         1,
         {"ab\xFF"
          "c"},
         0,
         "ab\xEF\xBF\xBD"
         "c"},
        {"x", 0, {"x"}, -1, ""},
        {"abc", 3, {"ab"}, -1, ""},
    };
    for (const CompletionCase& C : Cases) {
        SCOPED_TRACE(C.Typed);
        AnsiString Completed = "untouched";
        const Integer Index = DadOrorUdur::CompleteFromList(
            C.Typed, C.Caret, Integer(C.Values.size()), [&](Integer I) { return C.Values[size_t(I)]; },
            Completed);
        EXPECT_EQ(Index, C.Expected);
        EXPECT_EQ(Completed, C.Expected >= 0 ? AnsiString(C.Completed) : AnsiString("untouched"));
    }
}

// Whole user-perceived characters, compared in their composed forms: a letter never matches the
// start of a letter with marks, an emoji never the start of one with a skin tone or of a joined
// sequence, a composed letter matches its decomposed spelling and the other way round.
TEST(CompletionTest, WholeCharactersInTheirComposedForms)
{
    const std::string E = "e\xCC\x81";        // e and a combining acute accent
    const std::string EComposed = "\xC3\xA9"; // é
    const std::string Thumb = "\xF0\x9F\x91\x8D", Tone = "\xF0\x9F\x8F\xBD";
    const std::string Man = "\xF0\x9F\x91\xA8", Joiner = "\xE2\x80\x8D", Woman = "\xF0\x9F\x91\xA9";
    const std::string Ka = "\xE3\x81\x8B", Voiced = "\xE3\x82\x99", Ga = "\xE3\x81\x8C";
    struct Case {
        std::string Typed;
        std::size_t Caret;
        std::vector<std::string> Values;
        Integer Expected;
        std::string Completed;
    };
    const std::vector<Case> Cases = {
        {"e", 1, {E + "cole", "eagle"}, 1, "eagle"},
        {"E", 1, {E + "cole"}, -1, ""},
        {EComposed, 2, {E + "cole"}, 0, (EComposed + "cole")},
        {E, 3, {EComposed + "cole"}, 0, (E + "cole")},
        {E, 1, {"e"}, -1, ""}, // the caret inside the accented e: nothing typed before it
        {Thumb, 4, {Thumb + Tone + " yes", Thumb + " no"}, 1, (Thumb + " no")},
        {(Thumb + Tone), 8, {Thumb + " no", Thumb + Tone + " yes"}, 1, (Thumb + Tone + " yes")},
        {Man, 4, {Man + Joiner + Woman + " family", Man + " man"}, 1, (Man + " man")},
        {Ka, 3, {Ka + Voiced + "n", Ka + "i"}, 1, (Ka + "i")},
        {Ga, 3, {Ka + Voiced + "n"}, 0, (Ga + "n")},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Typed);
        AnsiString Completed = "untouched";
        const Integer Index = DadOrorUdur::CompleteFromList(
            C.Typed, C.Caret, Integer(C.Values.size()), [&](Integer I) { return C.Values[size_t(I)]; },
            Completed);
        EXPECT_EQ(Index, C.Expected);
        EXPECT_EQ(Completed, C.Expected >= 0 ? C.Completed : AnsiString("untouched"));
    }
}

TEST(CompletionTest, TheCompletedTailStopsBetweenCharacters)
{
    AnsiString Long = "a";
    for (int I = 0; I < 300; ++I)
        Long += "\xC3\xA9";
    AnsiString Completed;
    ASSERT_EQ(DadOrorUdur::CompleteFromList(
                  "A", 1, 1, [&](Integer) { return Long; }, Completed),
              0);
    EXPECT_TRUE(IsValidUtf8(Completed));
    EXPECT_LE(Completed.size(), 1u + 255u);
    EXPECT_GE(Completed.size(), 1u + 254u);
    EXPECT_EQ(Completed.substr(0, 1), "A");
}

} // namespace

namespace {

// Pieces that fold, compose and cut in every hard way: letters whose upper case is longer, a
// letter and its combining accent beside the precomposed one, one with an accent it has no
// precomposed form with, ligatures, dotless i, a byte that starts no character, CR and LF (CR LF
// is one character) and the lowest control characters.
const char* const HardPieces[] = {"a",
                                  "A",
                                  "s",
                                  "S",
                                  "\xC3\x9F",
                                  "SS",
                                  "e\xCC\x81",
                                  "x\xCC\x81",
                                  "\xC3\xA9",
                                  "\xC3\x89",
                                  "\xEF\xAC\x81",
                                  "\xEF\xAC\x83",
                                  "fi",
                                  "f",
                                  "\xC4\xB1",
                                  "I",
                                  "x",
                                  "\xFF",
                                  " ",
                                  "\r",
                                  "\n",
                                  "\x01",
                                  "\x02"};

struct Lcg {
    std::uint64_t State;
    unsigned Next(unsigned N)
    {
        State = State * 6364136223846793005u + 1442695040888963407u;
        return unsigned((State >> 33) % N);
    }
};

std::string HardText(Lcg& R, unsigned Most)
{
    std::string S;
    for (unsigned I = 0, N = R.Next(Most + 1); I < N; ++I)
        S += HardPieces[R.Next(sizeof HardPieces / sizeof *HardPieces)];
    return S;
}

} // namespace

// Completion from the sorted index answers exactly as reading every value does: generated lists
// of hard texts, keys typed as prefixes of the values (cut anywhere, with the caret anywhere) or
// made up, and the values changed between keys.
TEST(CompletionTest, TheIndexAnswersAsReadingEveryValue)
{
    const char* Env = std::getenv("COMPLETION_MODEL_LISTS");
    const int Lists = Env && std::atoi(Env) > 0 ? std::atoi(Env) : 150;
    Lcg R{12345};
    for (int L = 0; L < Lists; ++L) {
        std::vector<std::string> Values(R.Next(40));
        for (std::string& V : Values)
            V = HardText(R, 5);
        auto Index = std::make_unique<DadOrorUdur::TCompletionIndex>();
        for (int K = 0; K < 40; ++K) {
            // A change: a value given another text (told), or one added at the end (the count
            // tells it).
            if (R.Next(4) == 0 && !Values.empty()) {
                Values[R.Next(unsigned(Values.size()))] = HardText(R, 5);
                Index->MakeStale();
            } else if (R.Next(6) == 0) {
                Values.push_back(HardText(R, 5));
            }
            std::string Typed =
                !Values.empty() && R.Next(3) != 0 ? Values[R.Next(unsigned(Values.size()))] : HardText(R, 3);
            Typed =
                Typed.substr(0, R.Next(unsigned(Typed.size()) + 1)) + (R.Next(3) == 0 ? HardText(R, 2) : "");
            const std::size_t Caret = R.Next(unsigned(Typed.size()) + 1);
            Int64 Reads = 0;
            const auto ValueAt = [&Values, &Reads](Integer I) {
                ++Reads;
                return Values[std::size_t(I)];
            };
            const Integer Count = Integer(Values.size());
            AnsiString Plain = "untouched", Indexed = "untouched";
            const Integer Want = DadOrorUdur::CompleteFromList(Typed, Caret, Count, ValueAt, Plain);
            const Int64 PlainReads = Reads;
            // Between keys the index is made off them, a slice of the values at a time: sometimes
            // the key comes before it is done, and sometimes the index is destroyed while being
            // made.
            switch (R.Next(5)) {
            case 0:
                Index->WaitUntilMade(Count, ValueAt);
                break;
            case 1:
            case 2:
                if (Index->Wanted())
                    Index->MakeSome(Count, ValueAt, Integer(R.Next(unsigned(Values.size() / 2 + 2))));
                break;
            case 3:
                if (R.Next(3) == 0)
                    Index = std::make_unique<DadOrorUdur::TCompletionIndex>();
                break;
            default:
                break;
            }
            const bool WasMade = Index->MadeFor(Count);
            Reads = 0;
            const Int64 Made = Index->ValuesRead(), Placed = Index->Placed();
            const Integer Got = Index->Complete(Typed, Caret, Count, ValueAt, Indexed);
            // No key reads further than a plain pass does, nor sorts on its path; beyond taking in
            // changes, a key answered from a made index reads at most the value it completes to.
            EXPECT_LE(Reads, std::max<Int64>(PlainReads, 1)) << "list " << L << " key " << K;
            EXPECT_EQ(Index->ValuesRead(), Made) << "list " << L << " key " << K;
            if (WasMade)
                EXPECT_LE(Reads, 1) << "list " << L << " key " << K;
            else if (!Index->MadeFor(Count)) // (not an index whose thread ended just then, taken in)
                EXPECT_EQ(Index->Placed(), Placed) << "list " << L << " key " << K;
            ASSERT_EQ(Got, Want) << "list " << L << " key " << K << " typed '" << Typed << "' caret "
                                 << Caret;
            ASSERT_EQ(Indexed, Plain) << "list " << L << " key " << K << " typed '" << Typed << "'";
        }
    }
}

// A key reads only the value it completes to, not every value: the values are read once, between
// keys, to make the index, and again only after they change. The key before the index is made
// reads no further than a plain pass.
TEST(CompletionTest, AKeyReadsNoValueOneByOne)
{
    std::vector<std::string> Values;
    for (int I = 0; I < 100000; ++I)
        Values.push_back("Item " + std::to_string(I * 7919 % 100000));
    Int64 Reads = 0;
    const auto ValueAt = [&](Integer I) {
        ++Reads;
        return Values[std::size_t(I)];
    };
    const Integer Count = Integer(Values.size());
    DadOrorUdur::TCompletionIndex Index;
    AnsiString Completed;
    for (const char* Typed : {"Item 4", "Item 7919", "Zebra"}) {
        SCOPED_TRACE(Typed);
        Reads = 0;
        const std::size_t Caret = std::string(Typed).size();
        DadOrorUdur::CompleteFromList(Typed, Caret, Count, ValueAt, Completed);
        const Int64 PlainReads = Reads;
        Reads = 0;
        Index.Complete(Typed, Caret, Count, ValueAt, Completed);
        EXPECT_EQ(Reads, PlainReads);
        EXPECT_TRUE(Index.Wanted());
    }
    EXPECT_EQ(Index.ValuesRead(), 0) << "values kept on the key's path";
    // Made a slice at a time between keys, sorted off them.
    Reads = 0;
    Integer Slices = 0;
    while (Index.MakeSome(Count, ValueAt, 30000))
        ++Slices;
    EXPECT_EQ(Slices, 3);
    EXPECT_EQ(Reads, Int64(Values.size()));
    EXPECT_FALSE(Index.Wanted());
    Index.WaitUntilMade(Count, ValueAt);
    EXPECT_EQ(Index.ValuesRead(), Int64(Values.size()));
    EXPECT_EQ(Index.Placed(), Int64(Values.size()));
    for (const char* Typed : {"Item 9999", "item 1", "Item 5", "Nothing", "Item 77777", "I"}) {
        SCOPED_TRACE(Typed);
        Reads = 0;
        AnsiString Plain, Indexed;
        const std::size_t Caret = std::string(Typed).size();
        EXPECT_EQ(Index.Complete(Typed, Caret, Integer(Values.size()), ValueAt, Indexed),
                  DadOrorUdur::CompleteFromList(
                      Typed, Caret, Integer(Values.size()), [&](Integer I) { return Values[std::size_t(I)]; },
                      Plain));
        EXPECT_EQ(Indexed, Plain);
        EXPECT_LE(Reads, 1);
    }
    EXPECT_EQ(Index.ValuesRead(), Int64(Values.size()));
    Values[50] = "Zebra";
    Index.MakeStale();
    EXPECT_EQ(Index.Complete("ze", 2, Integer(Values.size()), ValueAt, Completed), 50);
    EXPECT_EQ(Completed, "zebra");
}

namespace {

// Holds a making's thread at its HoldAt-th step (0: none) until its making is dropped.
class THoldingWatch : public DadOrorUdur::TCompletionIndex::TMakingWatch {
public:
    explicit THoldingWatch(Int64 At) : FAt(At) {}
    bool Step(Int64 Steps, const std::atomic<bool>& Dropped) override
    {
        std::unique_lock<std::mutex> Lock(FLock);
        if (FAt == 0 || Steps < FAt)
            return true;
        FAt = 0; // the next making goes on
        ++FHeld;
        FChanged.notify_all();
        FChanged.wait(Lock, [&Dropped] { return Dropped.load(); });
        return false;
    }
    void Dropped() override
    {
        // Under the lock, so that a thread about to wait sees the flag set just before.
        const std::lock_guard<std::mutex> Lock(FLock);
        FChanged.notify_all();
    }
    void WaitUntilHeld()
    {
        std::unique_lock<std::mutex> Lock(FLock);
        FChanged.wait(Lock, [this] { return FHeld > 0; });
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    Int64 FAt, FHeld = 0;
};

} // namespace

// An index destroyed while its thread makes it gives up at once, wherever the thread stands:
// forming the values, copying them into the index, or sorting; none goes on to the end of a long
// sort (each thread is held at a step until its making is dropped).
TEST(CompletionTest, AnIndexDestroyedWhileBeingMadeGivesUpAtOnce)
{
    constexpr Integer N = 100000;
    std::vector<std::string> Values;
    for (Integer I = 0; I < N; ++I)
        Values.push_back("Item " + std::to_string(I * 7919 % N));
    const auto ValueAt = [&](Integer I) { return Values[std::size_t(I)]; };
    // The steps (16 KB of work each): some 328 forming the values, 213 copying them into the
    // index, then the sort's.
    for (const Int64 Step : {Int64(1), Int64(160), Int64(328 + 100), Int64(328 + 213 + 30)}) {
        SCOPED_TRACE(Step);
        const Int64 After = DadOrorUdur::TCompletionIndex::StepsAfterDrop();
        {
            THoldingWatch Watch(Step);
            DadOrorUdur::TCompletionIndex Index(&Watch);
            AnsiString Completed;
            Index.Complete("Item 5", 6, N, ValueAt, Completed);
            while (Index.MakeSome(N, ValueAt, 50000)) {
            }
            Watch.WaitUntilHeld();
        }
        EXPECT_EQ(DadOrorUdur::TCompletionIndex::StepsAfterDrop(), After);
        // A making dropped by a change of the values gives up the same way, and the next is made.
        {
            THoldingWatch Watch(Step);
            DadOrorUdur::TCompletionIndex Index(&Watch);
            while (Index.MakeSome(N, ValueAt, 50000)) {
            }
            Watch.WaitUntilHeld();
            Index.MakeStale();
            Index.WaitUntilMade(3, ValueAt);
            EXPECT_TRUE(Index.MadeFor(3));
        }
        EXPECT_EQ(DadOrorUdur::TCompletionIndex::StepsAfterDrop(), After);
    }
}

// A making's thread asks whether it is dropped by the work it does, not by the values it
// goes through: a step (16 KB of work) comes for every 16 KB of bytes read to form the values,
// every 16 KB of forms copied into the index, and every 16 KB re-read to sort values that share a
// long start, so a drop is seen at once however long the values (bigger sizes: COMPLETION_BYTES).
TEST(CompletionTest, AMakingAsksToGoOnByTheWorkItDoes)
{
    const char* Env = std::getenv("COMPLETION_BYTES");
    const std::size_t Bytes = Env && *Env ? std::size_t(std::atoll(Env)) : std::size_t(2) << 20;
    struct TCase {
        const char* Name;
        std::string Head, Body;
        bool Shared; // the long body comes first: every value shares it
    };
    const std::string E = "\xC3\xA9"; // é
    for (const TCase& Case : {TCase{"distinct heads", "", std::string(4000, 'a'), false},
                              TCase{"a long shared start", "", std::string(4000, 'a'), true},
                              TCase{"long letters not ASCII", "",
                                    [&] {
                                        std::string V;
                                        for (int I = 0; I < 2000; ++I)
                                            V += E;
                                        return V;
                                    }(),
                                    false},
                              TCase{"short values", "Item ", "", false}}) {
        SCOPED_TRACE(Case.Name);
        std::vector<std::string> Values;
        std::size_t Total = 0;
        for (std::size_t I = 0; Total < Bytes; ++I) {
            const std::string Number = std::to_string(I * 7919 % 1000003);
            Values.push_back(Case.Shared ? Case.Body + Number : Case.Head + Number + Case.Body);
            Total += Values.back().size();
        }
        const auto ValueAt = [&](Integer I) { return Values[std::size_t(I)]; };
        const Int64 Before = DadOrorUdur::TCompletionIndex::StepsMade();
        DadOrorUdur::TCompletionIndex Index;
        Index.WaitUntilMade(Integer(Values.size()), ValueAt);
        ASSERT_TRUE(Index.MadeFor(Integer(Values.size())));
        const Int64 Steps = DadOrorUdur::TCompletionIndex::StepsMade() - Before;
        // Formed (each value read, its form written) and copied: three times the bytes at least.
        // A shared start is sorted 8 bytes at a time, each record re-read (8 bytes) and counted
        // (16) at every depth: six times the bytes in all, of which 5.5 are asked for.
        const Int64 Least = Int64(Total) * (Case.Shared ? 11 : 6) / 2 / 16384;
        EXPECT_GE(Steps, Least);
    }
}

namespace {

// The values changed as a picker's rows change, the changes told one by one as TItemsChangedFrom
// tells them (positions of their time), or not told (the lowest position changed only).
struct TChangedValues {
    std::vector<std::string> Values;
    std::vector<TItemChange> Told;
    Integer From = std::numeric_limits<Integer>::max();

    void Add(Integer At, std::string Text)
    {
        Values.insert(Values.begin() + At, std::move(Text));
        Told.push_back({TItemChange::Added, At, 1});
        From = std::min(From, At);
    }
    void Touch(Integer At, std::string Text)
    {
        Values[std::size_t(At)] = std::move(Text);
        Told.push_back({TItemChange::Touched, At, 0});
        From = std::min(From, At);
    }
    void Remove(Integer At)
    {
        Values.erase(Values.begin() + At);
        Told.push_back({TItemChange::Removed, At, 0});
        From = std::min(From, At);
    }
    void Move(Integer At, Integer To)
    {
        std::string Text = Values[std::size_t(At)];
        Values.erase(Values.begin() + At);
        Values.insert(Values.begin() + To, std::move(Text));
        Told.push_back({TItemChange::Moved, At, To});
        From = std::min({From, At, To});
    }
    // Tells the index (one by one unless Untold) and starts a new batch.
    void Tell(DadOrorUdur::TCompletionIndex& Index, bool Untold)
    {
        Index.ValuesChanged(Untold ? nullptr : &Told, From, Integer(Values.size()),
                            [this](Integer I) { return Values[std::size_t(I)]; });
        Told.clear();
        From = std::numeric_limits<Integer>::max();
    }
};

} // namespace

// The index kept through the changes told answers exactly as reading every value does: batches
// of values added (anywhere), given other texts, removed and moved, told one by one or not told,
// between keys.
TEST(CompletionTest, TheIndexKeptThroughChangesAnswersAsReadingEveryValue)
{
    const char* Env = std::getenv("COMPLETION_MODEL_LISTS");
    const int Lists = Env && std::atoi(Env) > 0 ? std::atoi(Env) : 150;
    Lcg R{987};
    for (int L = 0; L < Lists; ++L) {
        TChangedValues V;
        V.Values.resize(R.Next(60));
        for (std::string& S : V.Values)
            S = HardText(R, 5);
        DadOrorUdur::TCompletionIndex Index;
        for (int K = 0; K < 40; ++K) {
            for (unsigned C = 0, N = R.Next(5); C < N; ++C) {
                const Integer Count = Integer(V.Values.size());
                switch (R.Next(5)) {
                case 0:
                    V.Add(Count, HardText(R, 5));
                    break;
                case 1:
                    V.Add(Integer(R.Next(unsigned(Count) + 1)), HardText(R, 5));
                    break;
                case 2:
                    if (Count > 0)
                        V.Touch(Integer(R.Next(unsigned(Count))), HardText(R, 5));
                    break;
                case 3:
                    if (Count > 0)
                        V.Remove(Integer(R.Next(unsigned(Count))));
                    break;
                default:
                    if (Count > 1)
                        V.Move(Integer(R.Next(unsigned(Count))), Integer(R.Next(unsigned(Count))));
                    break;
                }
            }
            // Untold changes only ever add at the end (others are told or make the index stale).
            V.Tell(Index, R.Next(8) == 0);
            std::string Typed = !V.Values.empty() && R.Next(3) != 0
                                    ? V.Values[R.Next(unsigned(V.Values.size()))]
                                    : HardText(R, 3);
            Typed = Typed.substr(0, R.Next(unsigned(Typed.size()) + 1));
            const std::size_t Caret = Typed.size();
            Int64 Reads = 0;
            const auto ValueAt = [&V, &Reads](Integer I) {
                ++Reads;
                return V.Values[std::size_t(I)];
            };
            AnsiString Plain = "untouched", Indexed = "untouched";
            const Integer Count = Integer(V.Values.size());
            const Integer Want = DadOrorUdur::CompleteFromList(Typed, Caret, Count, ValueAt, Plain);
            const Int64 PlainReads = Reads;
            const unsigned Between = R.Next(3);
            if (Between == 0)
                Index.WaitUntilMade(Count, ValueAt);
            else if (Between == 1 && Index.Wanted())
                Index.MakeSome(Count, ValueAt, Integer(R.Next(unsigned(Count / 2 + 2))));
            const bool WasMade = Index.MadeFor(Count);
            Reads = 0;
            const Int64 Made = Index.ValuesRead();
            const Integer Got = Index.Complete(Typed, Caret, Count, ValueAt, Indexed);
            EXPECT_LE(Reads, std::max<Int64>(PlainReads, 1)) << "list " << L << " key " << K;
            if (WasMade)
                EXPECT_LE(Reads - (Index.ValuesRead() - Made), 1) << "list " << L << " key " << K;
            ASSERT_EQ(Got, Want) << "list " << L << " key " << K << " typed '" << Typed << "'";
            ASSERT_EQ(Indexed, Plain) << "list " << L << " key " << K << " typed '" << Typed << "'";
        }
    }
}

// After a value is added, removed, given another text or moved, the next key reads the value
// changed and sorts a few: no change makes a key read or sort every value again.
TEST(CompletionTest, AKeyAfterAChangeReadsAndSortsOnlyWhatChanged)
{
    constexpr Integer N = 100000;
    TChangedValues V;
    for (Integer I = 0; I < N; ++I)
        V.Values.push_back("Item " + std::to_string(I * 7919 % N));
    DadOrorUdur::TCompletionIndex Index;
    const auto ValueAt = [&V](Integer I) { return V.Values[std::size_t(I)]; };
    AnsiString Completed;
    ASSERT_GE(Index.Complete("i", 1, N, ValueAt, Completed), 0);
    Index.WaitUntilMade(N, ValueAt);
    struct Change {
        const char* Name;
        std::function<void()> Make;
        const char* Typed;
        Integer Expected; // the value completed to afterwards
    };
    const std::vector<Change> Changes = {
        {"append", [&] { V.Add(Integer(V.Values.size()), "Zebra"); }, "zeb", N},
        {"remove", [&] { V.Remove(3); }, "zeb", N - 1},
        {"rename", [&] { V.Touch(10, "Yak"); }, "ya", 10},
        {"insert", [&] { V.Add(5, "Yeti"); }, "ye", 5},
        {"move", [&] { V.Move(5, 70000); }, "ye", 70000},
    };
    for (const Change& C : Changes) {
        SCOPED_TRACE(C.Name);
        const Int64 Read = Index.ValuesRead(), Placed = Index.Placed();
        C.Make();
        V.Tell(Index, false);
        EXPECT_EQ(Index.Complete(C.Typed, std::strlen(C.Typed), Integer(V.Values.size()), ValueAt, Completed),
                  C.Expected);
        EXPECT_LE(Index.ValuesRead() - Read, 1);
        EXPECT_LE(Index.Placed() - Placed, 2048);
    }
    // Rows added one at a time outside an update: each read alone.
    const Int64 Read = Index.ValuesRead();
    for (int I = 0; I < 100; ++I) {
        V.Add(Integer(V.Values.size()), "Added " + std::to_string(I));
        V.Tell(Index, I % 2 == 0);
    }
    EXPECT_EQ(Index.Complete("added 99", 8, Integer(V.Values.size()), ValueAt, Completed),
              Integer(V.Values.size()) - 1);
    EXPECT_EQ(Index.ValuesRead() - Read, 100);
}

// A key typed into the first half of a letter whose compared form is longer ("S" of "ß", "F" of
// "ﬁ") still reads only the value it completes to, not every value after the first one that
// starts so: the lists hold many values beginning with such a letter and one that completes.
TEST(CompletionTest, AKeyEndingInsideALongLetterReadsNoValueOneByOne)
{
    const struct {
        const char* Letter; // the first letter of most values
        const char* Typed;  // typed: the first half of that letter's compared form
        const char* Last;   // the one value it completes to, at the list's end
    } Cases[] = {{"\xC3\x9F", "s", "Sample"}, {"\xEF\xAC\x81", "f", "Fox"}, {"\xC3\x9F", "S", "sand"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Typed);
        std::vector<std::string> Values;
        for (int I = 0; I < 100000; ++I)
            Values.push_back(std::string(C.Letter) + "item " + std::to_string(I));
        Values.push_back(C.Last);
        Int64 Reads = 0;
        const auto ValueAt = [&](Integer I) {
            ++Reads;
            return Values[std::size_t(I)];
        };
        DadOrorUdur::TCompletionIndex Index;
        AnsiString Completed;
        Index.Complete("x", 1, Integer(Values.size()), ValueAt, Completed);
        Index.WaitUntilMade(Integer(Values.size()), ValueAt);
        Reads = 0;
        const std::size_t Caret = std::string(C.Typed).size();
        EXPECT_EQ(Index.Complete(C.Typed, Caret, Integer(Values.size()), ValueAt, Completed),
                  Integer(Values.size()) - 1);
        EXPECT_LE(Reads, 64) << "values read one by one for one key";
    }
}
