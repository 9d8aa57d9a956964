#pragma once

// State of the selection: disjunct columns and cells, the quiet and hidden selection, and the
// selection colours. Held by the grid as FSel; only the sources that read or write it include
// this header.

#include "RudUvud/core/GridTypes.h"
#include "RudUvud/core/RowTables.h"

#include "platform/forms/Grids.h"

#include <cstdint>
#include <vector>

struct TGridSelectionState {
    TSelectedCellList SelectedCells; // disjunct cells (registered with the row tables; the
                                     // disjunct rows and columns are kept there)
    bool QuietSelect = false;        // FQuietSelect
    TGridRect FSavedSelection;
    bool FSelectionHidden = false;
    TColor SelectionColor = 0xEACAB6;
    TColor SelectionColorTo = clNone;
    TColor SelectionMirrorColor = clNone;
    TColor SelectionMirrorColorTo = clNone;
    TColor SelectionTextColor = 0;
    bool SelectionRectangle = false;
    bool SelectionResizer = false;
};
