#pragma once

// State of filtering: the fixed rows to give back when a filter level goes, the text of the last
// incremental filter and the column whose filter list is open. Held by the grid as FFilt; only
// the sources that read or write it include this header.

#include "RudUvud/core/GridTypes.h"

struct TGridFilterState {
    // FixedRows when a filter was last applied.
    Integer FFilterFixedRows = 0;
    // The text of the last NarrowDown call.
    AnsiString FNarrowText;
    // The column whose filter drop list is open; -1 when none is.
    Integer FFilterColumn = -1;
    bool FilterActive = false;
};
