#pragma once

// Row and column indices of the grid in its two numberings, as types that do not turn into one
// another by themselves.
//
// Display indices count what the platform grid holds: hidden columns are left out, so display
// column 2 is the third column shown. Real indices count every column, hidden ones included; a
// cell's text and record are stored under its real column. Rows are the other way round: a hidden
// row leaves the platform grid for the hidden-row store, so a cell is stored under its display row,
// and the real row (hidden rows counted) is what survives hiding and showing.
//
// Mixing the two up moves data to cells nobody asked for (emptying a real column where a display
// column was meant), so functions that take a cell say which numbering they want, and a conversion
// is always written out: TDidAririzEvar::RealCol, DisplCol, RealRow and DisplRow.

#include "platform/rtl/Types.h"

#include <compare>
#include <cstddef>
#include <vector>

template <class Tag> class TGridIndex {
public:
    constexpr TGridIndex() = default;
    explicit constexpr TGridIndex(Integer Value) : FValue(Value) {}

    // The plain number, for the platform grid's own calls.
    constexpr Integer Value() const { return FValue; }

    friend constexpr bool operator==(TGridIndex, TGridIndex) = default;
    friend constexpr auto operator<=>(TGridIndex, TGridIndex) = default;
    // Steps within one numbering keep the numbering.
    constexpr TGridIndex operator+(Integer N) const { return TGridIndex(FValue + N); }
    constexpr TGridIndex operator-(Integer N) const { return TGridIndex(FValue - N); }
    constexpr Integer operator-(TGridIndex Other) const { return FValue - Other.FValue; }
    constexpr TGridIndex& operator++()
    {
        ++FValue;
        return *this;
    }
    constexpr TGridIndex& operator--()
    {
        --FValue;
        return *this;
    }

private:
    Integer FValue = -1;
};

using TDisplCol = TGridIndex<struct TDisplColTag>;
using TRealCol = TGridIndex<struct TRealColTag>;
using TDisplRow = TGridIndex<struct TDisplRowTag>;
using TRealRow = TGridIndex<struct TRealRowTag>;

// A cell where a cell's data is stored: its real column and its display row.
struct TStoredCell {
    TRealCol Col;
    TDisplRow Row;
    friend constexpr bool operator==(const TStoredCell&, const TStoredCell&) = default;
    friend constexpr auto operator<=>(const TStoredCell&, const TStoredCell&) = default;
};

// A cell as the grid shows it.
struct TDisplCell {
    TDisplCol Col;
    TDisplRow Row;
    friend constexpr bool operator==(const TDisplCell&, const TDisplCell&) = default;
};

// An ascending list of rows or columns of one numbering, seen over the plain numbers its caller
// keeps (it owns nothing and lives no longer than the call it is handed to). Saying which
// numbering a list holds is written out where the list is handed over.
template <class Index> class TGridIndexList {
public:
    explicit TGridIndexList(const std::vector<Integer>& Values) : FValues(Values) {}

    size_t size() const { return FValues.size(); }
    bool empty() const { return FValues.empty(); }
    Index operator[](size_t I) const { return Index(FValues[I]); }
    Index front() const { return Index(FValues.front()); }
    Index back() const { return Index(FValues.back()); }
    // The plain numbers, for the tables kept by number.
    const std::vector<Integer>& Values() const { return FValues; }

private:
    const std::vector<Integer>& FValues;
};

using TDisplRowList = TGridIndexList<TDisplRow>;
using TRealRowList = TGridIndexList<TRealRow>;
