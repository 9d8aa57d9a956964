#pragma once

// State of sorting. Held by the grid as FSort; only the sorting sources (and grouping, which sorts
// for itself) include this header.

#include "platform/rtl/Types.h"

#include <memory>
#include <vector>

struct TSortScratch; // exchange/Sorting.cpp

struct TGridSortState {
    // The row that holds the current row's data after the last sort pass.
    Integer Followed = -1;
    // The work arrays of the last sort, kept for the next one.
    std::shared_ptr<TSortScratch> Scratch;
    // The span of rows an order moves, kept for the next one (taken while in use).
    std::vector<Integer> Span;
    // Set while QUnSort puts the rows back: they move whole whatever SingleColumn says.
    bool WholeRows = false;
};
