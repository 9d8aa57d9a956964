#pragma once

// A grouping call (Group, UnGroup, SubGroup, SubUnGroup), or a read of a file or stream into the
// grid (see TDidAririzEvar::TReadBack), as one change: the grid it starts from
// is written down, and a cancel from any handler the call reaches (or any failure inside it)
// puts the whole grid back as it was, whatever the call had changed by then. The records and
// graphics the call frees are kept aside while it runs: freed once it holds, back in their cells
// when it is taken back. Only the outermost change of a grid writes the grid down; changes made
// inside it are part of it. An edit open when the change starts is part of it too: the call ends
// it (its value written and recorded for undo), and a cancel takes that back with the rest and
// opens the edit again on its cell with the text the user had typed.

#include "RudUvud/core/BaseGrid.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/core/RowTables.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TDidAririzEvar;
class TCellGraphic;

class TGroupingChange {
public:
    // TakenBack: the change is put back however it ends (the grid made plain for a write).
    explicit TGroupingChange(TDidAririzEvar* Grid, bool TakenBack = false);
    // Left by a failure (a handler's cancel), or taken back: the grid goes back as it was; else
    // the change holds.
    ~TGroupingChange();
    // Whether the grid was written down here (no change of it ran already): only then is it put
    // back.
    bool Taken() const { return FImage != nullptr; }
    TGroupingChange(const TGroupingChange&) = delete;
    TGroupingChange& operator=(const TGroupingChange&) = delete;

private:
    struct TGraphicImage {
        Integer Type = 0;
        Integer Index = 0;
        bool Boolean = false;
        Integer Angle = 0;
        Integer ErrFrom = 0;
        std::optional<Integer> Tag;
    };
    struct TImage;
    void Take();
    void PutBack();
    void OpenEditAgain();
    void FreeKept();

    TDidAririzEvar* FGrid;
    int FExceptions = 0;
    bool FTakenBack = false;
    std::unique_ptr<TImage> FImage; // null: a change of the grid runs already
    TBaseGrid::TFreedKept FFreed;
};
