#pragma once

// State of outline nodes and grouping: the grouped column with what it held when it was taken
// out, the sub-group columns and the bulk-work counter. Held by the grid as FNodes; only the
// sources that read or write it include this header.

#include "RudUvud/core/GridTypes.h"

#include <unordered_map>
#include <vector>

struct TGridNodeState {
    Integer GroupColumn = -1;  // FGroupColumn
    Integer GroupColWidth = 0; // FGroupColWidth
    Integer GroupColKey = -1;  // the undo key of the grouped column, given back on UnGroup
    AnsiString GroupColHeader; // FGroupColHeader
    AnsiString GroupColFooter; // FGroupColFooter
    // Where the grouped column stood: the key of the real column before it (-1: it was the first),
    // so that UnGroup puts it back in its real place, hidden columns around it included.
    Integer GroupColPrevKey = -1;
    // What Group never saw: the texts of the grouped column in rows hidden at the time (by row
    // key), and the disjunct cells selected in the column (row keys). UnGroup gives them back.
    std::unordered_map<Integer, AnsiString> GroupColHidden;
    std::vector<Integer> GroupColSelected;
    // The columns of the sub-groups in force, oldest first. Kept apart from the grouped column,
    // so that ungrouping brings back the column Group took out.
    std::vector<Integer> SubGroups;
    // Above 0 while an operation over many nodes runs: the footer is recalculated once at its
    // end instead of after every node.
    Integer Bulk = 0;
};
