#pragma once

// State of outline nodes and grouping: the grouped column with what it held when it was taken
// out, the sub-group columns and the bulk-work counter. Held by the grid as FNodes; only the
// sources that read or write it include this header.

#include "RudUvud/core/BaseGrid.h"
#include "RudUvud/core/GridTypes.h"
#include "RudUvud/core/NodeRowIndex.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

class TCellProperties;

struct TGridNodeState {
    Integer GroupColumn = -1;  // FGroupColumn
    Integer GroupColWidth = 0; // FGroupColWidth
    Integer GroupColKey = -1;  // the undo key of the grouped column, given back on UnGroup
    // The header rows above the data at Group (the grid may show fewer fixed rows while most
    // rows are hidden): their cells of the column are the column's header, never a row's value.
    Integer GroupHeaderRows = 0;
    // Where the grouped column stood: the keys of the real columns before it, the nearest first,
    // so that UnGroup puts it back right after the nearest of them still there, hidden columns
    // around it included, whatever columns were inserted or removed while grouped. Columns moved
    // or exchanged while grouped move around its place: the keys are taken anew after each move.
    std::vector<Integer> GroupColPrevKeys;
    // Columns inserted or removed: their inner moves are no moves of the user's.
    Integer ColsReshaping = 0;
    // What grouping keeps, by row key, so that UnGroup gives every row its own value back
    // whatever changed while grouped: each row's text of the grouped column (hidden rows', and
    // the title and footer rows' above and below the data too), the rows Group made (headers and
    // summaries, with their group's value: a header is known by its key, never guessed from a
    // node) and the disjunct cells selected in the column.
    std::unordered_map<Integer, AnsiString> GroupValues;
    // Each data row's record of the grouped column (check box, comment, colours, ...), taken out
    // of the cell at Group and put back at UnGroup, by row key. Blocks are not kept here: their
    // records stay with the block's other cells.
    std::unordered_map<Integer, TCellProperties*> GroupRecords;
    // Each data row's object of the grouped column that the program put in the cell itself (no
    // record holds it), taken out at Group and put back at UnGroup by row key, as the records
    // are: the program's own, never freed here.
    std::unordered_map<Integer, TObject*> GroupObjects;
    // The looks (colours, font, alignment, borders, ...) of the grouped column's cells in merged
    // blocks, copied at Group: the records stay with the blocks, which lose the column, and
    // UnGroup gives each cell its own look back, by row key.
    std::unordered_map<Integer, TCellProperties*> GroupLooks;
    std::unordered_map<Integer, AnsiString> GroupRows;
    // The text each group header shows, by the header's key, and the key of the column that
    // holds it: a header text changed while grouped (an edit, Replace, the program, undo) is the
    // group's new value, which UnGroup gives to the group's rows that held the old one.
    std::unordered_map<Integer, AnsiString> GroupHeaderTexts;
    Integer GroupTextColKey = -1;
    std::unordered_set<Integer> GroupSummaries; // which of the rows Group made are summaries
    // Rows Group made hidden, their group's rows being all hidden then: each comes back when a
    // row of its group is shown.
    std::unordered_set<Integer> GroupHiddenRows;
    // Nodes grouping made that rows made footers cut short, by the node row's key: the key of
    // the row their span ended before (-1: the grid's end), so that the rows join them again
    // when they are footers no more (hidden again by a contracted one, but those that were shown
    // in it when they left).
    struct TFooterCut {
        Integer EndKey = -1;
        std::unordered_set<Integer> KeptShown;
    };
    std::unordered_map<Integer, TFooterCut> FooterCutNodes;
    std::vector<Integer> GroupColSelected;
    bool GroupColMarked = false; // the grouped column's mark (SetColSelect)
    // Merged blocks that began or ended at the grouped column (not across it), by the keys of
    // their columns and of their data rows (the rows Group opens inside a block are no rows of
    // it): split at Group, merged whole again at UnGroup over the first and last of them still
    // there, as a block keeps what is left of it when some of its columns or rows go.
    struct TGroupBlock {
        std::vector<Integer> ColKeys, RowKeys;
        // The keys of every column the grid had at Group: a column between the block and the
        // grouped column at UnGroup that is none of them was inserted inside the block.
        std::unordered_set<Integer> ColsAtGroup;
        // The block's other columns stood before the grouped column (it ended there), else after
        // it: a column of it found on the other side at UnGroup was moved there, out of it.
        bool RestBefore = false;
    };
    std::vector<TGroupBlock> GroupBlocks;
    // A sub-group in force: its column (the display column it was made on and the column's key),
    // the texts it emptied in the data rows (by row key) and the rows it made.
    struct TSubGroupKeep {
        Integer Col = -1;
        Integer ColKey = -1;
        std::unordered_map<Integer, AnsiString> Emptied;
        std::unordered_set<Integer> Rows;
        // The text each of its headers shows (by the header's key) and the key of the column
        // holding it: a header text changed while it stands goes to the rows that held the old.
        std::unordered_map<Integer, AnsiString> Texts;
        Integer TextColKey = -1;
        // Every data row when it was made, with its own value of the column: hidden rows (by
        // hand, by a filter) are not walked, so not emptied, yet rows of the sub-group they stand
        // in; a row with no entry was added while it stood.
        std::unordered_map<Integer, AnsiString> Before;
    };
    // The sub-groups in force, oldest first. Kept apart from the grouped column, so that
    // ungrouping brings back the column Group took out.
    std::vector<TSubGroupKeep> SubGroups;
    // Set while the workbook's sheet store writes the grid: each data row writes its own value of
    // the grouped column, a header whose text the program changed keeps that text for itself (the
    // store puts it back on the header), and the sheet groups again as it was.
    bool OwnValuesOut = false;
    // The user emptied a row's cell of a column by an edit (never undo's writes, which take the
    // cell back to the value the row kept): a value a sub-group took out of that cell is no longer
    // the row's own, and SubUnGroup leaves the cell empty.
    void UserEmptied(Integer ColKey, Integer RowKey)
    {
        for (TSubGroupKeep& K : SubGroups)
            if (K.ColKey == ColKey)
                K.Emptied.erase(RowKey);
    }
    // Headers of groups and sub-groups gone at UnGroup or SubUnGroup that a step of the undo list
    // names, by the header's key, with the key of the column that held their text: undoing or
    // redoing a change of that text reaches the rows the header stood for.
    struct TStandIn {
        Integer TextColKey = -1;
        TUndoStandIn Rows;
    };
    std::unordered_map<Integer, TStandIn> StandIns;
    // Above 0 while an operation over many nodes runs: the footer is recalculated once at its
    // end instead of after every node.
    Integer Bulk = 0;
    // True while the changed-cells listener is told of a grouping change before it begins.
    bool TellingBefore = false;
    // Above 0 while an operation that sets the spans of the nodes around the rows it opens or
    // removes itself runs (a child row opened or removed, a sub-group taken away): the rows
    // change without the nodes growing or shrinking on their own.
    Integer SpansByHand = 0;
    // Where the node rows stand (a hint the readers check): the nodes covering a row are found
    // from node to node.
    TNodeRowIndex Index;
    // The records of column 0 made only to hold a node (its graphic or a row's node level), by
    // row key, as they were made: a cell of the fixed column without a record of its own paints
    // and exports as a fixed cell, and gets that back once the nodes over it are gone and its
    // record holds nothing more than when it was made.
    std::unordered_map<Integer, TCellProperties::TImage> NodeRecords;
};
