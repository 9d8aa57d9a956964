#pragma once

// The one read-back rule of the grid's whole-grid writers and readers (the cell stream, XML,
// fixed width, the spreadsheet through the automation server): a writer takes the grouping off
// for the write, every value back in its own row and the grouped column in its place, and puts it
// back after; a reader reads into the plain grid (its TReadBack takes the grouping off) and lays
// the grouping the grid had on again over what it read. Nothing in such a read depends on what
// was shown.

#include "RudUvud/core/GroupingChange.h"
#include "RudUvud/core/RudUvud.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace plainreadback {

// Plain gives the grid back as it was when it goes.
inline void WritePlain(TDidAririzEvar* G, std::optional<TGroupingChange>& Plain)
{
    if (G->GroupColumn() != -1) {
        Plain.emplace(G, true);
        if (Plain->Taken())
            G->UnGroupBeforeReading();
    }
}

// Read fails by an exception, which leaves the grouping to the read's own TReadBack. The grouping
// is taken by real columns, so that it is laid on again over the columns it was made on, its
// headers' texts where they stood, whatever columns were hidden or moved since. Only its layout
// is taken: the rows it lays on are made anew over what was read, as in any grid grouped alike,
// whatever the grid's headers showed or held before (no stream holds them).
inline void ReadPlain(TDidAririzEvar* G, const std::function<void()>& Read)
{
    const TDidAririzEvar::TPlainGrouping Grouped = G->PlainGrouping();
    Read();
    if (Grouped.Group.Column >= 0 && G->GroupColumn() == -1)
        G->GroupAfterReading(Grouped);
}

// A field of a text file (native, CSV, XML, fixed width) for cell At (real column, display row).
// A writer gives each cell of a merged block the block's text (the text shown there), so a field
// that lands on a covered cell is the block's, never the cell's own: the covered cell keeps what
// it holds under the block. The first shown cell of a block whose base row is hidden stands for
// the block in view: its field goes to the block (the base cell, where the row is kept). Every
// other cell takes its field. The program's load hook sees every field.
inline void LoadSavedCell(TDidAririzEvar* G, TStoredCell At, AnsiString Value)
{
    const Integer C = At.Col.Value(), R = At.Row.Value();
    if (!G->IsMergedNonBaseCell(C, R)) {
        G->LoadCell(At, std::move(Value));
        return;
    }
    const AnsiString Own = G->Cells(C, R);
    G->LoadCell(At, std::move(Value));
    if (G->IsBaseCell(C, R))
        G->SetBaseText(C, R, G->Cells(C, R));
    G->SetCells(C, R, Own);
}

} // namespace plainreadback
