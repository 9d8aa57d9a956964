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

// Sorts Records by (Key, Tail) keeping the order of equal ones: by insertion when few, else by
// a least-significant-digit radix sort over the tail and the key's 8 bytes, each pass skipped
// when every record has the same digit.
void PrefixStableSort(TPrefixSortRecord* Records, std::size_t Count, std::vector<TPrefixSortRecord>& Scratch)
{
    if (Count < 64) {
        for (std::size_t I = 1; I < Count; ++I) {
            const TPrefixSortRecord R = Records[I];
            std::size_t J = I;
            for (; J > 0 && PrefixBefore(R, Records[J - 1]); --J)
                Records[J] = Records[J - 1];
            Records[J] = R;
        }
        return;
    }
    // Digit 0 is the tail, digits 1..8 the key's bytes from the least significant.
    auto Digit = [](const TPrefixSortRecord& R, int D) -> std::uint32_t {
        return D == 0 ? R.Tail : std::uint32_t(R.Key >> (8 * (D - 1))) & 0xFFu;
    };
    std::array<std::array<std::size_t, 256>, 9> Counts{};
    for (std::size_t I = 0; I < Count; ++I)
        for (int D = 0; D < 9; ++D)
            ++Counts[std::size_t(D)][Digit(Records[I], D)];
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
        for (std::size_t I = 0; I < Count; ++I)
            To[C[Digit(From[I], D)]++] = From[I];
        std::swap(From, To);
    }
    if (From != Records)
        std::copy(From, From + Count, Records);
}

// Sorts Records (loaded at depth 0) by their texts, 8 bytes at a time: a range of records
// sorted at one depth leaves runs that agree so far and have more left, each sorted at the next
// depth (the order of equal texts, that of the records, is kept throughout).
void PrefixSortTexts(TPrefixSortRecord* Records, std::size_t Count,
                     const std::vector<std::string_view>& Texts)
{
    struct TRange {
        std::size_t From, To, Depth;
    };
    std::vector<TRange> Ranges{{0, Count, 0}};
    std::vector<TPrefixSortRecord> Scratch;
    while (!Ranges.empty()) {
        const TRange R = Ranges.back();
        Ranges.pop_back();
        PrefixStableSort(Records + R.From, R.To - R.From, Scratch);
        for (std::size_t I = R.From; I < R.To;) {
            std::size_t J = I + 1;
            while (J < R.To && Records[J].Key == Records[I].Key && Records[J].Tail == Records[I].Tail)
                ++J;
            if (J - I > 1 && Records[I].Tail == PrefixMoreLeft) {
                for (std::size_t K = I; K < J; ++K)
                    PrefixLoad(Records[K], Texts[Records[K].Index], R.Depth + 8);
                Ranges.push_back(TRange{I, J, R.Depth + 8});
            }
            I = J;
        }
    }
}

// Sorts the heads of the texts by their texts.
void PrefixSortHeads(TPrefixHead* Heads, std::size_t Count, const std::vector<std::string_view>& Texts)
{
    if (Count == 0)
        return;
    std::vector<TPrefixSortRecord> Records(Count);
    const std::uint32_t First = Heads[0].Index;
    for (std::size_t I = 0; I < Count; ++I) {
        Records[I].Index = Heads[I].Index;
        Records[I].Key = Heads[I].Key[0];
        Records[I].Tail = std::min(Heads[I].Length, PrefixMoreLeft);
    }
    PrefixSortTexts(Records.data(), Count, Texts);
    // The heads stand in index order, from First on.
    std::vector<TPrefixHead> Unsorted(Heads, Heads + Count);
    for (std::size_t P = 0; P < Count; ++P)
        Heads[P] = Unsorted[Records[P].Index - First];
}

} // namespace

void TPrefixIndex::Clear()
{
    if (!FBuilt && FTexts.empty())
        return;
    FTexts = {};
    FSorted = {};
    FUnsorted = {};
    FLowest = {};
    FBuilt = false;
}

void TPrefixIndex::Build(Integer Count, const std::function<std::string_view(Integer)>& TextAt)
{
    Clear();
    const std::size_t N = std::size_t(std::max<Integer>(Count, 0));
    FTexts.resize(N);
    FSorted.resize(N);
    for (std::size_t I = 0; I < N; ++I) {
        FTexts[I] = TextAt(Integer(I));
        FSorted[I] = PrefixHead(FTexts[I], I);
    }
    PrefixSortHeads(FSorted.data(), N, FTexts);
    FPlaced += Int64(N);
    MakeLowest();
    FBuilt = true;
}

void TPrefixIndex::MakeLowest()
{
    const std::size_t N = FSorted.size();
    FLowest.assign(2 * N, std::numeric_limits<std::uint32_t>::max());
    for (std::size_t P = 0; P < N; ++P)
        FLowest[N + P] = FSorted[P].Index;
    for (std::size_t Node = N; Node-- > 1;)
        FLowest[Node] = std::min(FLowest[2 * Node], FLowest[2 * Node + 1]);
}

void TPrefixIndex::MergeUnsorted()
{
    PrefixSortHeads(FUnsorted.data(), FUnsorted.size(), FTexts);
    // Whether the text of A comes before that of B.
    auto Before = [this](const TPrefixHead& A, const TPrefixHead& B) {
        if (A.Key[0] != B.Key[0])
            return A.Key[0] < B.Key[0];
        if (A.Key[1] != B.Key[1])
            return A.Key[1] < B.Key[1];
        if (A.Length != B.Length)
            return A.Length < B.Length;
        return A.Length == HeadMoreLeft && FTexts[A.Index].substr(16) < FTexts[B.Index].substr(16);
    };
    // Merged from the back, in place: of equal texts the one added (the higher index) goes after.
    std::size_t I = FSorted.size(), J = FUnsorted.size();
    FSorted.resize(I + J);
    for (std::size_t K = I + J; J > 0;) {
        if (I > 0 && Before(FUnsorted[J - 1], FSorted[I - 1]))
            FSorted[--K] = FSorted[--I];
        else
            FSorted[--K] = FUnsorted[--J];
    }
    FPlaced += Int64(FSorted.size());
    FUnsorted.clear();
    MakeLowest();
}

void TPrefixIndex::Append(std::string_view Text)
{
    if (!FBuilt)
        return;
    if (FUnsorted.size() >= std::max<std::size_t>(1024, FSorted.size() / 8))
        MergeUnsorted();
    FUnsorted.push_back(PrefixHead(Text, FTexts.size()));
    FTexts.push_back(Text);
}

void TPrefixIndex::ReplaceLast(std::string_view Text)
{
    if (!FBuilt)
        return;
    if (FUnsorted.empty()) {
        Clear();
        return;
    }
    FTexts.back() = Text;
    FUnsorted.back() = PrefixHead(Text, FTexts.size() - 1);
}

void TPrefixIndex::RemoveLast()
{
    if (!FBuilt)
        return;
    if (FUnsorted.empty()) {
        Clear();
        return;
    }
    FTexts.pop_back();
    FUnsorted.pop_back();
}

int TPrefixIndex::CompareAt(std::size_t P, std::string_view Prefix) const
{
    ++FComparisons;
    const int C = FTexts[FSorted[P].Index].substr(0, Prefix.size()).compare(Prefix);
    return C < 0 ? -1 : C > 0 ? 1 : 0;
}

std::uint32_t TPrefixIndex::LowestIndex(std::size_t From, std::size_t To) const
{
    std::uint32_t Lowest = std::numeric_limits<std::uint32_t>::max();
    const std::size_t N = FSorted.size();
    for (std::size_t L = From + N, R = To + N; L < R; L /= 2, R /= 2) {
        if (L & 1)
            Lowest = std::min(Lowest, FLowest[L++]);
        if (R & 1)
            Lowest = std::min(Lowest, FLowest[--R]);
    }
    return Lowest;
}

Integer TPrefixIndex::FirstWithPrefix(std::string_view Prefix) const
{
    if (Prefix.empty())
        return -1;
    // The texts that start with Prefix stand together in the order: from the first that does
    // not come before it to the first that comes after it.
    std::size_t Low = 0, High = FSorted.size();
    while (Low < High) {
        const std::size_t Mid = Low + (High - Low) / 2;
        if (CompareAt(Mid, Prefix) < 0)
            Low = Mid + 1;
        else
            High = Mid;
    }
    const std::size_t First = Low;
    High = FSorted.size();
    while (Low < High) {
        const std::size_t Mid = Low + (High - Low) / 2;
        if (CompareAt(Mid, Prefix) <= 0)
            Low = Mid + 1;
        else
            High = Mid;
    }
    if (First != Low)
        return Integer(LowestIndex(First, Low));
    // The texts added since the last sort all come after the sorted ones in the list: looked
    // through in list order, by their first 16 bytes as far as those go.
    const TPrefixHead Typed = PrefixHead(Prefix, 0);
    const std::size_t Head = std::min<std::size_t>(Prefix.size(), 16);
    const std::uint64_t Mask0 = Head >= 8 ? ~std::uint64_t(0) : ~std::uint64_t(0) << (8 * (8 - Head));
    const std::uint64_t Mask1 = Head <= 8 ? 0 : ~std::uint64_t(0) << (8 * (16 - Head));
    for (const TPrefixHead& R : FUnsorted) {
        ++FComparisons;
        if (((R.Key[0] ^ Typed.Key[0]) & Mask0) != 0 || ((R.Key[1] ^ Typed.Key[1]) & Mask1) != 0 ||
            R.Length < Typed.Length)
            continue;
        if (Prefix.size() <= 16 || FTexts[R.Index].substr(0, Prefix.size()) == Prefix)
            return Integer(R.Index);
    }
    return -1;
}

} // namespace DadOrorUdur
