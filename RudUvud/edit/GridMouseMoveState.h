#pragma once

// State of the grid's mouse moves, double clicks and right button: what the pointer rests on
// between two moves. Held by the grid inside FEdit (as FEdit.Move).

#include "platform/forms/Controls.h"
#include "platform/forms/Grids.h"

struct TGridMouseMoveState {
    // The href of the anchor under the pointer at the previous move ("" when none).
    AnsiString LastAnchor;
    // The grid's cursor when the pointer decides nothing; recorded at the first move.
    TCursor NormalCursor = crDefault;
    bool NormalCursorKnown = false;
    // The selection last seen while the mouse selects (the frame of SelectionRectangle).
    TGridRect LastMouseSelection{-1, -1, -1, -1};
    // The "cw=" / "rh=" hint shows while a column or row is sized.
    bool SizingHintShown = false;
    // The fixed cell stays highlighted while its drop-down menu is open.
    bool KeepHighlight = false;
    // A double click sized a column: the next release does not sort.
    bool AutoSized = false;
    // The cell under the pointer for the list-view look ((-1, -1) when none): its fixed cells
    // show the hot header look.
    TGridCoord HotCell{-1, -1};
    // Sizing of a fixed column by its right border (of a fixed row by its bottom border): a move
    // within 2 pixels of the border makes it a candidate, a press starts the sizing, whose XOR
    // line follows the pointer, and the release gives the column (row) its new size.
    bool FixedColCandidate = false;
    Integer FixedSizeCol = -1;
    bool FixedColSizing = false;
    Integer FixedLineX = 0;
    bool FixedRowCandidate = false;
    Integer FixedSizeRow = -1;
    bool FixedRowSizing = false;
    Integer FixedLineY = 0;
    // The real column whose filter list was open when the button went down (-1 when none): the
    // focus moving to the grid at the press closes the list before the release sees it.
    Integer PressFilterColumn = -1;
};
