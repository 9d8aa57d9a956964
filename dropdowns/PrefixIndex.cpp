#include "dropdowns/PrefixIndex.h"

#include <algorithm>
#include <array>
#include <limits>

namespace DadOrorUdur {

namespace {

// An index while its text is sorted: the 8 bytes of the text from the depth reached (the first
// the most significant, zeros past the text's end) and how much of the text is left there (0 to
// 8, or 9 for more). Two texts equal up to the depth compare as (Key, Tail) do, unless both
// have more left (Tail 9 and equal keys): then the next 8 bytes decide.
struct TPrefixSortRecord {
    std::uint64_t Key;
    std::uint32_t Index;
    std::uint32_t Tail;
};

constexpr std::uint32_t PrefixMoreLeft = 9;
constexpr std::uint32_t HeadMoreLeft = 17;

std::uint64_t PrefixBytes(std::string_view Text, std::size_t From)
{
    std::uint64_t Key = 0;
    for (std::size_t I = 0; I < 8; ++I) {
        const std::size_t At = From + I;
        Key = Key << 8 | (At < Text.size() ? static_cast<unsigned char>(Text[At]) : 0u);
    }
    return Key;
}

TPrefixHead PrefixHead(std::string_view Text, std::size_t Index)
{
    return TPrefixHead{{PrefixBytes(Text, 0), PrefixBytes(Text, 8)},
                       std::uint32_t(Index),
                       std::uint32_t(std::min<std::size_t>(Text.size(), HeadMoreLeft))};
}

void PrefixLoad(TPrefixSortRecord& R, std::string_view Text, std::size_t Depth)
{
    R.Key = PrefixBytes(Text, Depth);
    R.Tail =
        Text.size() <= Depth ? 0u : std::uint32_t(std::min<std::size_t>(Text.size() - Depth, PrefixMoreLeft));
}

bool PrefixBefore(const TPrefixSortRecord& A, const TPrefixSortRecord& B)
{
    return A.Key != B.Key ? A.Key < B.Key : A.Tail < B.Tail;
}

// The records a sort's pass goes through before it tells GoOn the work done.
constexpr std::size_t SortBlock = 4096;

// Sorts Records by (Key, Tail) keeping the order of equal ones: by insertion when few, else by
// a least-significant-digit radix sort over the tail and the key's 8 bytes, each pass skipped
// when every record has the same digit. GoOn(Work) is told the bytes gone through, a block at a
// time; false when it answered false (Records then in no useful order).
template <class TGoOn>
bool PrefixStableSort(TPrefixSortRecord* Records, std::size_t Count, std::vector<TPrefixSortRecord>& Scratch,
                      const TGoOn& GoOn)
{
    if (Count < 64) {
        for (std::size_t I = 1; I < Count; ++I) {
            const TPrefixSortRecord R = Records[I];
            std::size_t J = I;
            for (; J > 0 && PrefixBefore(R, Records[J - 1]); --J)
                Records[J] = Records[J - 1];
            Records[J] = R;
        }
        return true;
    }
    // Digit 0 is the tail, digits 1..8 the key's bytes from the least significant.
    auto Digit = [](const TPrefixSortRecord& R, int D) -> std::uint32_t {
        return D == 0 ? R.Tail : std::uint32_t(R.Key >> (8 * (D - 1))) & 0xFFu;
    };
    std::array<std::array<std::size_t, 256>, 9> Counts{};
    for (std::size_t Block = 0; Block < Count; Block += SortBlock) {
        const std::size_t End = std::min(Count, Block + SortBlock);
        if (!GoOn((End - Block) * sizeof(TPrefixSortRecord)))
            return false;
        for (std::size_t I = Block; I < End; ++I)
            for (int D = 0; D < 9; ++D)
                ++Counts[std::size_t(D)][Digit(Records[I], D)];
    }
    if (Scratch.size() < Count)
        Scratch.resize(Count);
    TPrefixSortRecord* From = Records;
    TPrefixSortRecord* To = Scratch.data();
    for (int D = 0; D < 9; ++D) {
        std::array<std::size_t, 256>& C = Counts[std::size_t(D)];
        if (std::find(C.begin(), C.end(), Count) != C.end())
            continue; // one digit for all: nothing to move
        std::size_t Sum = 0;
        for (std::size_t& Each : C) {
            const std::size_t N = Each;
            Each = Sum;
            Sum += N;
        }
        for (std::size_t Block = 0; Block < Count; Block += SortBlock) {
            const std::size_t End = std::min(Count, Block + SortBlock);
            if (!GoOn((End - Block) * sizeof(TPrefixSortRecord)))
                return false;
            for (std::size_t I = Block; I < End; ++I)
                To[C[Digit(From[I], D)]++] = From[I];
        }
        std::swap(From, To);
    }
    if (From != Records)
        std::copy(From, From + Count, Records);
    return true;
}

// Sorts Records (loaded at depth 0) by their texts, 8 bytes at a time: a range of records
// sorted at one depth leaves runs that agree so far and have more left, each sorted at the next
// depth (the order of equal texts, that of the records, is kept throughout). TextOf(R) is the
// text of record R's index. False when GoOn answered false (see PrefixStableSort).
template <class TTextOf, class TGoOn>
bool PrefixSortTexts(TPrefixSortRecord* Records, std::size_t Count, const TTextOf& TextOf, const TGoOn& GoOn)
{
    struct TRange {
        std::size_t From, To, Depth;
    };
    std::vector<TRange> Ranges{{0, Count, 0}};
    std::vector<TPrefixSortRecord> Scratch;
    while (!Ranges.empty()) {
        const TRange R = Ranges.back();
        Ranges.pop_back();
        if (!PrefixStableSort(Records + R.From, R.To - R.From, Scratch, GoOn))
            return false;
        for (std::size_t I = R.From; I < R.To;) {
            std::size_t J = I + 1;
            while (J < R.To && Records[J].Key == Records[I].Key && Records[J].Tail == Records[I].Tail)
                ++J;
            if (J - I > 1 && Records[I].Tail == PrefixMoreLeft) {
                // Texts sharing a long start are loaded again at every depth: that is work too.
                for (std::size_t K = I; K < J; ++K) {
                    if ((K - I) % SortBlock == 0 && !GoOn(std::min(J - K, SortBlock) * 8))
                        return false;
                    PrefixLoad(Records[K], TextOf(Records[K].Index), R.Depth + 8);
                }
                Ranges.push_back(TRange{I, J, R.Depth + 8});
            }
            I = J;
        }
    }
    return true;
}

constexpr std::uint64_t KeyStep = std::uint64_t(1) << 32;
constexpr std::uint64_t NoKey = ~std::uint64_t(0);

} // namespace

bool TPrefixIndex::SortHeads(std::vector<TPrefixHead>& Heads,
                             const std::function<bool(std::size_t)>& GoOn) const
{
    const std::size_t Count = Heads.size();
    if (Count == 0)
        return true;
    std::vector<TPrefixSortRecord> Records(Count);
    for (std::size_t I = 0; I < Count; ++I) {
        Records[I].Index = std::uint32_t(I);
        Records[I].Key = Heads[I].Key[0];
        Records[I].Tail = std::min(Heads[I].Length, PrefixMoreLeft);
    }
    if (!PrefixSortTexts(
            Records.data(), Count,
            [this, &Heads](std::uint32_t I) -> std::string_view { return FTexts[Heads[I].Index]; },
            [&GoOn](std::size_t Work) { return !GoOn || GoOn(Work); }))
        return false;
    std::vector<TPrefixHead> Sorted(Count);
    for (std::size_t P = 0; P < Count; ++P)
        Sorted[P] = Heads[Records[P].Index];
    Heads.swap(Sorted);
    return true;
}

void TPrefixIndex::Clear()
{
    if (!FBuilt && FTexts.empty())
        return;
    FTexts = {};
    FKeys = {};
    FWhere = {};
    FPlace = {};
    FAlive = {};
    FOrder = {};
    for (TRun& Run : FRuns)
        Run = {};
    FUnsorted = {};
    FPending = {};
    FBuilt = false;
}

bool TPrefixIndex::Build(Integer Count, const std::function<std::string_view(Integer)>& TextAt,
                         const std::function<bool(std::size_t)>& GoOn)
{
    Clear();
    const std::size_t N = std::size_t(std::max<Integer>(Count, 0));
    FTexts.resize(N);
    FKeys.resize(N);
    FWhere.assign(N, InMain);
    FPlace.resize(N);
    FAlive.assign(N, 1);
    FOrder.resize(N);
    std::vector<TPrefixHead> Heads(N);
    for (std::size_t I = 0; I < N; ++I) {
        const std::string_view Text = TextAt(Integer(I));
        // Each text's bytes are work, so a drop is seen soon however long the texts.
        if (GoOn && !GoOn(Text.size() + sizeof(TPrefixHead))) {
            Clear();
            return false;
        }
        FTexts[I] = std::string(Text);
        FKeys[I] = (I + 1) * KeyStep;
        FOrder[I] = std::uint32_t(I);
        Heads[I] = PrefixHead(FTexts[I], I);
    }
    if (!SortHeads(Heads, GoOn) || (GoOn && !GoOn(0))) {
        Clear();
        return false;
    }
    FPlaced += Int64(N);
    PlaceRun(InMain, std::move(Heads));
    FBuilt = true;
    return true;
}

void TPrefixIndex::MakeLowest(TRun& Run)
{
    const std::size_t N = Run.Heads.size();
    Run.Lowest.assign(2 * N, NoKey);
    Run.Dead = 0;
    for (std::size_t P = 0; P < N; ++P) {
        const std::uint32_t E = Run.Heads[P].Index;
        if (FAlive[E])
            Run.Lowest[N + P] = FKeys[E];
        else
            ++Run.Dead;
    }
    for (std::size_t Node = N; Node-- > 1;)
        Run.Lowest[Node] = std::min(Run.Lowest[2 * Node], Run.Lowest[2 * Node + 1]);
}

std::uint32_t TPrefixIndex::NewEntry(std::string_view Text, std::uint64_t Key)
{
    const auto E = std::uint32_t(FTexts.size());
    FTexts.emplace_back(Text);
    FKeys.push_back(Key);
    FWhere.push_back(InNone);
    FPlace.push_back(0);
    FAlive.push_back(1);
    return E;
}

void TPrefixIndex::Rekey()
{
    for (std::size_t I = 0; I < FOrder.size(); ++I)
        FKeys[FOrder[I]] = (I + 1) * KeyStep;
    // The keys keep their order: the trees only take the new numbers.
    for (TRun& Run : FRuns)
        MakeLowest(Run);
}

std::uint64_t TPrefixIndex::KeyAt(std::size_t Position)
{
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        const std::uint64_t Before = Position > 0 ? FKeys[FOrder[Position - 1]] : 0;
        if (Position == FOrder.size()) {
            if (Before <= NoKey - 2 * KeyStep)
                return Before + KeyStep;
        } else {
            const std::uint64_t After = FKeys[FOrder[Position]];
            if (After - Before >= 2)
                return Before + (After - Before) / 2;
        }
        // No room left between the neighbours: the keys are spread again.
        Rekey();
    }
    return (FOrder.size() + 1) * KeyStep;
}

void TPrefixIndex::Unplace(std::uint32_t E)
{
    switch (FWhere[E]) {
    case InMain:
    case InSecond:
    case InRecent: {
        TRun& Run = FRuns[FWhere[E]];
        std::size_t Node = Run.Heads.size() + FPlace[E];
        Run.Lowest[Node] = NoKey;
        for (Node /= 2; Node >= 1; Node /= 2)
            Run.Lowest[Node] = std::min(Run.Lowest[2 * Node], Run.Lowest[2 * Node + 1]);
        ++Run.Dead;
        break;
    }
    case InUnsorted: {
        const std::uint32_t Last = FUnsorted.back();
        FUnsorted[FPlace[E]] = Last;
        FPlace[Last] = FPlace[E];
        FUnsorted.pop_back();
        break;
    }
    default:
        break;
    }
    FWhere[E] = InNone;
    FAlive[E] = 0;
}

void TPrefixIndex::Insert(Integer Position, std::string_view Text)
{
    if (!FBuilt)
        return;
    const std::size_t P = std::size_t(std::clamp<Integer>(Position, 0, Count()));
    const std::uint32_t E = NewEntry(Text, KeyAt(P));
    FOrder.insert(FOrder.begin() + std::ptrdiff_t(P), E);
    FWhere[E] = InUnsorted;
    FPlace[E] = std::uint32_t(FUnsorted.size());
    FUnsorted.push_back(E);
    AfterGrowth();
}

void TPrefixIndex::InsertPending(Integer Position)
{
    if (!FBuilt)
        return;
    const std::size_t P = std::size_t(std::clamp<Integer>(Position, 0, Count()));
    const std::uint32_t E = NewEntry({}, KeyAt(P));
    FOrder.insert(FOrder.begin() + std::ptrdiff_t(P), E);
    FWhere[E] = InPending;
    FPending.push_back(E);
}

void TPrefixIndex::Remove(Integer Position)
{
    if (!FBuilt || Position < 0 || Position >= Count())
        return;
    const std::uint32_t E = FOrder[std::size_t(Position)];
    FOrder.erase(FOrder.begin() + Position);
    // Its text stays while it stands dead among the sorted.
    Unplace(E);
    AfterGrowth();
}

void TPrefixIndex::Replace(Integer Position, std::string_view Text)
{
    if (!FBuilt || Position < 0 || Position >= Count())
        return;
    const std::uint32_t E = FOrder[std::size_t(Position)];
    if (FWhere[E] == InUnsorted || FWhere[E] == InPending) {
        // Not sorted yet: the text is taken where it stands.
        FTexts[E] = std::string(Text);
        return;
    }
    // The sorted entry is marked dead; a new one with its order key joins the unsorted.
    const std::uint32_t New = NewEntry(Text, FKeys[E]);
    Unplace(E);
    FOrder[std::size_t(Position)] = New;
    FWhere[New] = InUnsorted;
    FPlace[New] = std::uint32_t(FUnsorted.size());
    FUnsorted.push_back(New);
    AfterGrowth();
}

void TPrefixIndex::TouchPending(Integer Position)
{
    if (!FBuilt || Position < 0 || Position >= Count())
        return;
    const std::uint32_t E = FOrder[std::size_t(Position)];
    if (FWhere[E] == InPending)
        return;
    if (FWhere[E] == InUnsorted) {
        Unplace(E);
        FAlive[E] = 1;
        FWhere[E] = InPending;
        FPending.push_back(E);
        return;
    }
    const std::uint32_t New = NewEntry({}, FKeys[E]);
    Unplace(E);
    FOrder[std::size_t(Position)] = New;
    FWhere[New] = InPending;
    FPending.push_back(New);
}

void TPrefixIndex::Move(Integer From, Integer To)
{
    if (!FBuilt || From < 0 || From >= Count() || To < 0 || To >= Count() || From == To)
        return;
    if (FWhere[FOrder[std::size_t(From)]] == InPending) {
        Remove(From);
        InsertPending(To);
        return;
    }
    const std::string Text = FTexts[FOrder[std::size_t(From)]];
    Remove(From);
    Insert(To, Text);
}

void TPrefixIndex::Resolve(const std::function<std::string_view(Integer)>& TextAt)
{
    std::vector<std::uint32_t> Pending;
    Pending.swap(FPending);
    for (const std::uint32_t E : Pending) {
        if (!FAlive[E] || FWhere[E] != InPending)
            continue;
        // The entry's position: that of its key among the live ones.
        const std::uint64_t Key = FKeys[E];
        const auto At = std::lower_bound(FOrder.begin(), FOrder.end(), Key,
                                         [this](std::uint32_t O, std::uint64_t K) { return FKeys[O] < K; });
        FTexts[E] = std::string(TextAt(Integer(At - FOrder.begin())));
        FWhere[E] = InUnsorted;
        FPlace[E] = std::uint32_t(FUnsorted.size());
        FUnsorted.push_back(E);
    }
    AfterGrowth();
}

void TPrefixIndex::AfterGrowth()
{
    // The unsorted and the recent go into the second part as they come to an eighth of it (or to
    // 1024), and that into the main part as it comes to an eighth of it: a caption added is placed
    // some 9 times in each; the dead are let go once they come to as many as the live.
    TRun& Second = FRuns[InSecond];
    if (FUnsorted.size() + FRuns[InRecent].Heads.size() >=
        std::max<std::size_t>(1024, Second.Heads.size() / 8)) {
        SortUnsorted();
        std::vector<TPrefixHead> Heads = MergeHeads(Second.Heads, FRuns[InRecent].Heads);
        FPlaced += Int64(Heads.size());
        PlaceRun(InSecond, std::move(Heads));
        FRuns[InRecent] = {};
    }
    if (Second.Heads.size() >= std::max<std::size_t>(1024, FRuns[InMain].Heads.size() / 8) ||
        FRuns[InMain].Dead + Second.Dead + FRuns[InRecent].Dead > FOrder.size())
        MergeAll();
}

bool TPrefixIndex::HeadBefore(const TPrefixHead& X, const TPrefixHead& Y) const
{
    if (X.Key[0] != Y.Key[0])
        return X.Key[0] < Y.Key[0];
    if (X.Key[1] != Y.Key[1])
        return X.Key[1] < Y.Key[1];
    if (X.Length != Y.Length)
        return X.Length < Y.Length;
    return X.Length == HeadMoreLeft &&
           std::string_view(FTexts[X.Index]).substr(16) < std::string_view(FTexts[Y.Index]).substr(16);
}

std::vector<TPrefixHead> TPrefixIndex::MergeHeads(const std::vector<TPrefixHead>& A,
                                                  const std::vector<TPrefixHead>& B) const
{
    auto Before = [this](const TPrefixHead& X, const TPrefixHead& Y) { return HeadBefore(X, Y); };
    std::vector<TPrefixHead> Out;
    Out.reserve(A.size() + B.size());
    std::size_t I = 0, J = 0;
    while (I < A.size() || J < B.size()) {
        const bool TakeA = J == B.size() || (I < A.size() && !Before(B[J], A[I]));
        const TPrefixHead& H = TakeA ? A[I++] : B[J++];
        if (FAlive[H.Index])
            Out.push_back(H);
    }
    return Out;
}

void TPrefixIndex::PlaceRun(int R, std::vector<TPrefixHead> Heads)
{
    TRun& Run = FRuns[R];
    Run.Heads = std::move(Heads);
    for (std::size_t P = 0; P < Run.Heads.size(); ++P) {
        FWhere[Run.Heads[P].Index] = std::uint8_t(R);
        FPlace[Run.Heads[P].Index] = std::uint32_t(P);
    }
    MakeLowest(Run);
}

void TPrefixIndex::SortUnsorted()
{
    if (FUnsorted.empty())
        return;
    std::vector<TPrefixHead> Added(FUnsorted.size());
    for (std::size_t I = 0; I < FUnsorted.size(); ++I)
        Added[I] = PrefixHead(FTexts[FUnsorted[I]], FUnsorted[I]);
    SortHeads(Added);
    FUnsorted.clear();
    std::vector<TPrefixHead> Heads = MergeHeads(FRuns[InRecent].Heads, Added);
    FPlaced += Int64(Heads.size());
    PlaceRun(InRecent, std::move(Heads));
}

void TPrefixIndex::MergeAll()
{
    SortUnsorted();
    const std::size_t N = FOrder.size();
    if (FTexts.size() == N) {
        // No entry is dead: the other parts are merged into the main one in place, from the back
        // (of equal texts, the main one's first), and the entries keep their numbers.
        const std::vector<TPrefixHead> Rest = MergeHeads(FRuns[InSecond].Heads, FRuns[InRecent].Heads);
        std::vector<TPrefixHead> Heads;
        Heads.swap(FRuns[InMain].Heads);
        std::size_t I = Heads.size(), J = Rest.size();
        Heads.resize(I + J);
        for (std::size_t K = I + J; J > 0;) {
            if (I > 0 && HeadBefore(Rest[J - 1], Heads[I - 1]))
                Heads[--K] = Heads[--I];
            else
                Heads[--K] = Rest[--J];
        }
        FPlaced += Int64(Heads.size());
        FRuns[InSecond] = {};
        FRuns[InRecent] = {};
        PlaceRun(InMain, std::move(Heads));
        return;
    }
    std::vector<TPrefixHead> Heads =
        MergeHeads(MergeHeads(FRuns[InMain].Heads, FRuns[InSecond].Heads), FRuns[InRecent].Heads);
    FPlaced += Int64(Heads.size());
    // The entries numbered again in list order, the dead let go.
    std::vector<std::uint32_t> Renumber(FTexts.size(), std::uint32_t(N));
    std::vector<std::string> Texts(N);
    std::vector<std::uint8_t> Where(N, InMain);
    for (std::size_t I = 0; I < N; ++I) {
        Renumber[FOrder[I]] = std::uint32_t(I);
        Texts[I] = std::move(FTexts[FOrder[I]]);
        if (FWhere[FOrder[I]] == InPending)
            Where[I] = InPending;
    }
    for (std::uint32_t& E : FPending)
        E = FAlive[E] ? Renumber[E] : std::uint32_t(N);
    FPending.erase(std::remove(FPending.begin(), FPending.end(), std::uint32_t(N)), FPending.end());
    for (TPrefixHead& H : Heads)
        H.Index = Renumber[H.Index];
    FTexts.swap(Texts);
    FWhere.swap(Where);
    FKeys.assign(N, 0);
    FPlace.assign(N, 0);
    FAlive.assign(N, 1);
    for (std::size_t I = 0; I < N; ++I) {
        FOrder[I] = std::uint32_t(I);
        FKeys[I] = (I + 1) * KeyStep;
    }
    FRuns[InSecond] = {};
    FRuns[InRecent] = {};
    PlaceRun(InMain, std::move(Heads));
}

int TPrefixIndex::CompareAt(const TRun& Run, std::size_t P, std::string_view Prefix) const
{
    const int C = std::string_view(FTexts[Run.Heads[P].Index]).substr(0, Prefix.size()).compare(Prefix);
    return C < 0 ? -1 : C > 0 ? 1 : 0;
}

std::uint64_t TPrefixIndex::LowestKey(const TRun& Run, std::size_t From, std::size_t To) const
{
    std::uint64_t Lowest = NoKey;
    const std::size_t N = Run.Heads.size();
    for (std::size_t L = From + N, R = To + N; L < R; L /= 2, R /= 2) {
        if (L & 1)
            Lowest = std::min(Lowest, Run.Lowest[L++]);
        if (R & 1)
            Lowest = std::min(Lowest, Run.Lowest[--R]);
    }
    return Lowest;
}

Integer TPrefixIndex::FirstWithPrefix(std::string_view Prefix)
{
    if (Prefix.empty() || !FBuilt)
        return -1;
    // The texts added since the last sort (fewer than 1024) are sorted into the recent part first.
    SortUnsorted();
    std::uint64_t Lowest = NoKey;
    for (const TRun* Run : {&FRuns[InMain], &FRuns[InSecond], &FRuns[InRecent]}) {
        // The texts that start with Prefix stand together in the order: from the first that does
        // not come before it to the first that comes after it.
        std::size_t Low = 0, High = Run->Heads.size();
        while (Low < High) {
            const std::size_t Mid = Low + (High - Low) / 2;
            ++FComparisons;
            if (CompareAt(*Run, Mid, Prefix) < 0)
                Low = Mid + 1;
            else
                High = Mid;
        }
        const std::size_t First = Low;
        High = Run->Heads.size();
        while (Low < High) {
            const std::size_t Mid = Low + (High - Low) / 2;
            ++FComparisons;
            if (CompareAt(*Run, Mid, Prefix) <= 0)
                Low = Mid + 1;
            else
                High = Mid;
        }
        if (First != Low)
            Lowest = std::min(Lowest, LowestKey(*Run, First, Low));
    }
    if (Lowest == NoKey)
        return -1;
    const auto At = std::lower_bound(FOrder.begin(), FOrder.end(), Lowest,
                                     [this](std::uint32_t O, std::uint64_t K) { return FKeys[O] < K; });
    return Integer(At - FOrder.begin());
}

TPrefixIndex::TRange TPrefixIndex::Whole()
{
    SortUnsorted();
    TRange Range{};
    for (int R = 0; R < 3; ++R) {
        Range.From[R] = 0;
        Range.To[R] = FRuns[R].Heads.size();
    }
    return Range;
}

bool TPrefixIndex::Narrow(TRange& Range, std::string_view Next)
{
    bool Any = false;
    for (int R = 0; R < 3; ++R) {
        const TRun& Run = FRuns[R];
        // The bytes of a text after the prefix so far, as far as Next goes, compared with Next.
        auto Compare = [&](std::size_t P) {
            ++FComparisons;
            const std::string_view Text = FTexts[Run.Heads[P].Index];
            const std::string_view After =
                Text.size() > Range.Depth ? Text.substr(Range.Depth) : std::string_view();
            const int C = After.substr(0, Next.size()).compare(Next);
            return C < 0 ? -1 : C > 0 ? 1 : 0;
        };
        std::size_t Low = Range.From[R], High = Range.To[R];
        while (Low < High) {
            const std::size_t Mid = Low + (High - Low) / 2;
            if (Compare(Mid) < 0)
                Low = Mid + 1;
            else
                High = Mid;
        }
        const std::size_t First = Low;
        High = Range.To[R];
        while (Low < High) {
            const std::size_t Mid = Low + (High - Low) / 2;
            if (Compare(Mid) <= 0)
                Low = Mid + 1;
            else
                High = Mid;
        }
        Range.From[R] = First;
        Range.To[R] = Low;
        Any = Any || First != Low;
    }
    Range.Depth += Next.size();
    return Any;
}

Integer TPrefixIndex::Lowest(const TRange& Range, const TRange* Except) const
{
    std::uint64_t Lowest = NoKey;
    for (int R = 0; R < 3; ++R) {
        const TRun& Run = FRuns[R];
        if (!Except) {
            Lowest = std::min(Lowest, LowestKey(Run, Range.From[R], Range.To[R]));
            continue;
        }
        Lowest = std::min(Lowest, LowestKey(Run, Range.From[R], std::max(Range.From[R], Except->From[R])));
        Lowest = std::min(Lowest, LowestKey(Run, std::min(Range.To[R], Except->To[R]), Range.To[R]));
    }
    if (Lowest == NoKey)
        return -1;
    const auto At = std::lower_bound(FOrder.begin(), FOrder.end(), Lowest,
                                     [this](std::uint32_t O, std::uint64_t K) { return FKeys[O] < K; });
    return Integer(At - FOrder.begin());
}

} // namespace DadOrorUdur
