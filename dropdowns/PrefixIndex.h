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

class TPrefixIndex {
public:
    // Indexes Count texts, TextAt(I) being the text of item I. The index refers to the texts: each
    // must stay as it is, where it is, until the index is built again or cleared. Sorting costs
    // a pass over the texts' bytes per 8 bytes they share with others, in linear-time passes.
    void Build(Integer Count, const std::function<std::string_view(Integer)>& TextAt);
    void Clear();
    bool Built() const { return FBuilt; }
    // The lowest index whose text starts with Prefix (bytes compared as they are); -1 when there
    // is none or Prefix is empty.
    Integer FirstWithPrefix(std::string_view Prefix) const;
    // The texts compared with a prefix since the index was made (across builds): the measure of
    // a search's work.
    Int64 Comparisons() const { return FComparisons; }

private:
    // -1, 0 or 1 as the text at sorted position P comes before, starts with, or comes after
    // Prefix.
    int CompareAt(std::size_t P, std::string_view Prefix) const;
    // The lowest index among the sorted positions [From, To).
    std::uint32_t LowestIndex(std::size_t From, std::size_t To) const;

    std::vector<std::string_view> FTexts;
    // The indexes in the order of their texts (equal texts by index).
    std::vector<std::uint32_t> FOrder;
    // A segment tree over FOrder: node N holds the lowest index of its range, the leaves at
    // FOrder.size() + P.
    std::vector<std::uint32_t> FLowest;
    bool FBuilt = false;
    mutable Int64 FComparisons = 0;
};

} // namespace DadOrorUdur
