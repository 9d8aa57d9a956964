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
