#pragma once

// Where the keys that move a list's selection land: the index arithmetic of the pickers and their
// lists (first, last, next, previous, a page on), one copy for all of them. Each function takes
// the list's Count and its current Index (negative for none) and gives the index to select, or
// nothing where the key leaves the selection as it is. An index past the end stays put on Next.

#include "platform/rtl/Types.h"

#include <algorithm>
#include <optional>

namespace DadOrorUdur {

// What Previous does while nothing is selected: most lists select the first item, the colour
// boxes keep none.
enum class TPreviousFromNone { SelectFirst, KeepNone };

inline std::optional<Integer> FirstIndex(Integer Count)
{
    return Count > 0 ? std::optional<Integer>(0) : std::nullopt;
}

inline std::optional<Integer> LastIndex(Integer Count)
{
    return Count > 0 ? std::optional<Integer>(Count - 1) : std::nullopt;
}

inline std::optional<Integer> NextIndex(Integer Count, Integer Index)
{
    if (Count == 0)
        return std::nullopt;
    if (Index < 0)
        return 0;
    if (Index < Count - 1)
        return Index + 1;
    return std::nullopt;
}

inline std::optional<Integer> PreviousIndex(Integer Count, Integer Index,
                                            TPreviousFromNone FromNone = TPreviousFromNone::SelectFirst)
{
    if (Count == 0)
        return std::nullopt;
    if (Index < 0)
        return FromNone == TPreviousFromNone::SelectFirst ? std::optional<Integer>(0) : std::nullopt;
    if (Index > 0)
        return Index - 1;
    return std::nullopt;
}

// A page of Page items on, held at the last item; the first item while nothing is selected.
inline std::optional<Integer> NextPageIndex(Integer Count, Integer Index, Integer Page)
{
    if (Count == 0)
        return std::nullopt;
    return Index < 0 ? 0 : std::min(Index + Page, Count - 1);
}

// A page of Page items back, held at the first item.
inline std::optional<Integer> PreviousPageIndex(Integer Count, Integer Index, Integer Page)
{
    if (Count == 0)
        return std::nullopt;
    return Index < 0 ? 0 : std::max(Index - Page, 0);
}

// Calls Select with the index a move gives, if it gives one.
template <class TSelect> void MoveTo(std::optional<Integer> Index, TSelect&& Select)
{
    if (Index)
        Select(*Index);
}

} // namespace DadOrorUdur
