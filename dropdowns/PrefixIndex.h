#pragma once

// The texts of a list sorted, so that the first text of the list (the lowest position) that
// starts with a typed prefix is found by binary searches and range-minimum queries: a number of
// text comparisons that grows with the logarithm of the list's length, not with the length.
//
// The list may change anywhere: an item added, inserted, removed, moved or given another text is
// taken in a little at a time. Each item is an entry with an order key (numbers that grow along
// the list, with room between them), so that removing or inserting one leaves every other's key
// as it was; an entry removed stays in the sorted texts marked dead (it no longer answers), and an
// entry added or given another text joins the texts added since the last sort. Those are sorted
// into a recent sorted part at the next search, that into a second part as the two come to an
// eighth of it, and that into the main part as it comes to an eighth of the main one: a search
// makes two binary searches in each of the three parts and reads no text one by one, and sorts
// at most the texts added since the last search and the recent part (fewer than an eighth of an
// eighth of the list, or 1024).

#include "platform/rtl/Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace DadOrorUdur {

// An entry with the first 16 bytes of its text (zeros past the text's end) and its length (or 17
// for more): texts compare as these do, but for two equal so far with more left.
struct TPrefixHead {
    std::uint64_t Key[2];
    std::uint32_t Index;
    std::uint32_t Length;
};

class TPrefixIndex {
public:
    // Indexes Count texts, TextAt(I) being the text of item I (the index keeps its own copies).
    // Sorting costs a pass over the texts' bytes per 8 bytes they share with others, in
    // linear-time passes. GoOn(Work), when given, is told the work done since it was last asked
    // (the bytes of each text copied, of each block of a sorting pass or of texts loaded again
    // past a shared start): once it answers false the making is given up (false, the index left
    // not built).
    bool Build(Integer Count, const std::function<std::string_view(Integer)>& TextAt,
               const std::function<bool(std::size_t Work)>& GoOn = nullptr);
    // Not built: every change is ignored until the next Build.
    void Clear();
    bool Built() const { return FBuilt; }
    // The items the index holds.
    Integer Count() const { return Integer(FOrder.size()); }
    // A new item at Position (0..Count) with its text.
    void Insert(Integer Position, std::string_view Text);
    void Append(std::string_view Text) { Insert(Count(), Text); }
    // The item at Position went.
    void Remove(Integer Position);
    // The item at Position has another text.
    void Replace(Integer Position, std::string_view Text);
    // The item at From is moved to To (its position once moved).
    void Move(Integer From, Integer To);
    // A new item at Position, and the item at Position has another text, whose texts are told
    // later, by Resolve (between the two no search is made).
    void InsertPending(Integer Position);
    void TouchPending(Integer Position);
    // The texts of the items inserted or touched pending, TextAt(P) being the text of the item
    // now at P.
    void Resolve(const std::function<std::string_view(Integer)>& TextAt);
    // The lowest position whose text starts with Prefix (bytes compared as they are); -1 when
    // there is none or Prefix is empty.
    Integer FirstWithPrefix(std::string_view Prefix);
    // The texts that start with a prefix, in each sorted part: made from the whole index by
    // Whole, then narrowed one piece of the prefix at a time (each Narrow compares only the new
    // bytes, within the range so far). A range is good until the index next changes.
    struct TRange {
        std::size_t From[3], To[3];
        std::size_t Depth; // the bytes of the prefix so far
    };
    TRange Whole();
    // Narrows Range to the texts whose bytes after its prefix start with Next; false when none do.
    bool Narrow(TRange& Range, std::string_view Next);
    // The lowest position in Range but not in Except (a range narrowed from it, or nullptr); -1
    // when there is none.
    Integer Lowest(const TRange& Range, const TRange* Except) const;
    // The texts compared with a prefix since the index was made (across builds): the measure of
    // a search's work.
    Int64 Comparisons() const { return FComparisons; }
    // The texts put in their place in the order since the index was made, by builds and by the
    // sorting of texts added: the measure of the work of sorting.
    Int64 Placed() const { return FPlaced; }
    // The texts added since the last sort.
    Integer Unsorted() const { return Integer(FUnsorted.size()); }

private:
    // A sorted part: the entries in the order of their texts, and a segment tree over them whose
    // node N holds the lowest order key of its range (the leaves at size + P; a dead entry's leaf
    // holds the largest key).
    struct TRun {
        std::vector<TPrefixHead> Heads;
        std::vector<std::uint64_t> Lowest;
        std::size_t Dead = 0;
    };
    // Where an entry stands: in a sorted part (the main one, the second, or the recent one of the
    // texts sorted at searches), among the unsorted, or waiting for its text.
    enum TWhere : std::uint8_t { InMain, InSecond, InRecent, InUnsorted, InPending, InNone };

    std::uint32_t NewEntry(std::string_view Text, std::uint64_t Key);
    // An order key for an entry to stand at Position (the entries from Position on move up).
    std::uint64_t KeyAt(std::size_t Position);
    void Rekey();
    // Takes entry E out of the part it stands in (marked dead in a sorted one).
    void Unplace(std::uint32_t E);
    void MakeLowest(TRun& Run);
    // Sorts the unsorted into the recent part.
    void SortUnsorted();
    // Puts Heads as the sorted part R.
    void PlaceRun(int R, std::vector<TPrefixHead> Heads);
    // Sorts everything into the main part and numbers the entries again in list order.
    void MergeAll();
    void AfterGrowth();
    int CompareAt(const TRun& Run, std::size_t P, std::string_view Prefix) const;
    std::uint64_t LowestKey(const TRun& Run, std::size_t From, std::size_t To) const;
    // Whether the text of X comes before that of Y.
    bool HeadBefore(const TPrefixHead& X, const TPrefixHead& Y) const;
    // Merges two sorted lists of heads, leaving out the dead.
    std::vector<TPrefixHead> MergeHeads(const std::vector<TPrefixHead>& A,
                                        const std::vector<TPrefixHead>& B) const;
    bool SortHeads(std::vector<TPrefixHead>& Heads,
                   const std::function<bool(std::size_t Work)>& GoOn = nullptr) const;

    // Per entry: its text, order key, where it stands and its place there (sorted position, or
    // position among the unsorted).
    std::vector<std::string> FTexts;
    std::vector<std::uint64_t> FKeys;
    std::vector<std::uint8_t> FWhere;
    std::vector<std::uint32_t> FPlace;
    std::vector<std::uint8_t> FAlive;
    // The live entries in list order (their keys growing).
    std::vector<std::uint32_t> FOrder;
    TRun FRuns[3];
    std::vector<std::uint32_t> FUnsorted;
    std::vector<std::uint32_t> FPending;
    bool FBuilt = false;
    Int64 FComparisons = 0;
    Int64 FPlaced = 0;
};

} // namespace DadOrorUdur
