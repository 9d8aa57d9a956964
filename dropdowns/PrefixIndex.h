#pragma once

// The texts of a list sorted once, so that the first text of the list (the lowest index) that
// starts with a typed prefix is found by two binary searches and a range-minimum query: a number
// of text comparisons that grows with the logarithm of the list's length, not with the length.

#include "platform/rtl/Types.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace DadOrorUdur {

// An index with the first 16 bytes of its text (zeros past the text's end) and its length (or 17
// for more): texts compare as these do, but for two equal so far with more left.
struct TPrefixHead {
    std::uint64_t Key[2];
    std::uint32_t Index;
    std::uint32_t Length;
};

class TPrefixIndex {
public:
    // Indexes Count texts, TextAt(I) being the text of item I. The index refers to the texts: each
    // must stay as it is, where it is, until the index is built again, cleared, or told of its
    // new text. Sorting costs a pass over the texts' bytes per 8 bytes they share with others,
    // in linear-time passes.
    void Build(Integer Count, const std::function<std::string_view(Integer)>& TextAt);
    void Clear();
    bool Built() const { return FBuilt; }
    // Adds the text of a new last item to a built index (to one cleared, nothing). The texts
    // added since the last sort stand apart, in list order, and are looked through one by one
    // (their first 16 bytes kept with them); they are sorted into the rest when they come to a
    // eighth of it (or to 1024), so that adding a text costs a constant amortised and a search looks
    // through at most that many.
    void Append(std::string_view Text);
    // The text of the last item changed: kept when it stands among those added since the last
    // sort, else the index is cleared.
    void ReplaceLast(std::string_view Text);
    // The last item went: kept likewise.
    void RemoveLast();
    // The lowest index whose text starts with Prefix (bytes compared as they are); -1 when there
    // is none or Prefix is empty.
    Integer FirstWithPrefix(std::string_view Prefix) const;
    // The texts compared with a prefix since the index was made (across builds): the measure of
    // a search's work.
    Int64 Comparisons() const { return FComparisons; }
    // The texts put in their place in the order since the index was made, by builds and by the
    // sorting of texts added: the measure of the work of sorting.
    Int64 Placed() const { return FPlaced; }
    // The texts added since the last sort.
    Integer Unsorted() const { return Integer(FUnsorted.size()); }

private:
    // -1, 0 or 1 as the text at sorted position P comes before, starts with, or comes after
    // Prefix.
    int CompareAt(std::size_t P, std::string_view Prefix) const;
    // The lowest index among the sorted positions [From, To).
    std::uint32_t LowestIndex(std::size_t From, std::size_t To) const;
    // Sorts the texts added since into the rest.
    void MergeUnsorted();
    void MakeLowest();

    std::vector<std::string_view> FTexts;
    // The indexes in the order of their texts (equal texts by index), each with the start of
    // its text, so that sorting more in seldom needs the texts themselves.
    std::vector<TPrefixHead> FSorted;
    // The indexes added since the last sort (FSorted.size() on), in list order, likewise.
    std::vector<TPrefixHead> FUnsorted;
    // A segment tree over the sorted indexes: node N holds the lowest index of its range, the
    // leaves at FSorted.size() + P.
    std::vector<std::uint32_t> FLowest;
    bool FBuilt = false;
    mutable Int64 FComparisons = 0;
    Int64 FPlaced = 0;
};

} // namespace DadOrorUdur
