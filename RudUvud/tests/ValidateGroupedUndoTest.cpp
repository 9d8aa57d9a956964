// An edit accepted by a validation handler that grouped the grid (and maybe ungrouped it again)
// is one undo step: undo gives the edited cell the text it had before the edit.

#include "RudUvud/tests/GroupedGridFixture.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class ValidateGroupedUndoTest : public gridtest::GroupedGridFixture {};

// The text of column 4 in the row whose id (column 1) is Id, as it reads (wide text decoded).
std::string H4Of(TDidAririzEvar* G, const std::string& Id)
{
    // Scans the data rows from 1 and finds the row by its id in column 1, so the lookup follows r4
    // wherever grouping moved it. "(no row)" turns a lost or hidden row into a readable failed
    // expectation.
    for (Integer R = 1; R < G->RowCount(); ++R)
        if (G->Cells(1, R) == Id)
            return gridtest::TextOf(G, 4, R);
    return "(no row)";
}

} // namespace

// Each run types "TYPED" into cell (4, 4), the row whose id is r4. A handler changes the grid
// before it gives back "CORRECTED", and a single Undo must give that row its old text back.
TEST_F(ValidateGroupedUndoTest, UndoGivesTheEditedCellItsTextBack)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Call;
    };
    // Each Call runs inside the handler while the typed value waits to be stored. "nothing
    // changed" is the baseline the other cases are held to.
    const Case Cases[] = {
        {"nothing changed", [](TDidAririzEvar*) {}},
        {"grouped by column 2", [](TDidAririzEvar* G) { G->Group(2); }},
        {"grouped by column 3", [](TDidAririzEvar* G) { G->Group(3); }},
        {"grouped and ungrouped",
         [](TDidAririzEvar* G) {
             // Grouping and then ungrouping at once leaves the layout as it was, but both calls
             // still happen while the value waits.
             G->Group(2);
             G->UnGroup();
         }},
        {"the edited row hidden", [](TDidAririzEvar* G) { G->HideRow(4); }},
    };
    // 5 cases × 2 editors × 2 undo orders make 20 runs, each on a fresh grid and undo manager.
    for (const Case& K : Cases)
        for (const bool Wide : {false, true})
            for (const bool UndoFirst : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << K.Name << (Wide ? " / wide editor" : " / text editor")
                             << (UndoFirst ? " / undone as the handler left the grid" : ""));
                TDidAririzEvar* G = IdGrid(6, 6);
                auto* U = New<TRudUvudUndoRedo>(Form);
                G->SetUndoRedo(U);
                gridtest::EditableBy(G, Wide);
                // Called limits the grid change and the correction to the handler's first call,
                // even if the handler runs again.
                bool Called = false;
                gridtest::OnValidate(G, [&](std::string& Value, bool&) {
                    if (!Called) {
                        Called = true;
                        K.Call(G);
                        Value = "CORRECTED";
                    }
                });
                G->SetFocus();
                uitest::PumpUntilIdle();
                gridtest::TypeIntoCell(G, 4, 4, "TYPED");
                gridtest::NoValidate(G);
                ASSERT_TRUE(Called);
                // Restore ungroups the grid and unhides all rows, so a hidden r4 is back among the
                // display rows H4Of scans.
                const auto Restore = [G] {
                    if (G->GroupColumn() != -1)
                        G->UnGroup();
                    G->UnHideRowsAll();
                };
                // UndoFirst false checks the stored correction first; UndoFirst true undoes while
                // the grid is still as the handler left it.
                if (!UndoFirst) {
                    Restore();
                    EXPECT_EQ(H4Of(G, "r4"), "CORRECTED");
                }
                U->Undo();
                Restore();
                EXPECT_EQ(H4Of(G, "r4"), "4.4");
                // Row r5 is checked so the old text cannot land in the neighbouring row unnoticed.
                EXPECT_EQ(H4Of(G, "r5"), "4.5");
                // The grid is detached from U before both are freed.
                G->SetUndoRedo(nullptr);
                G->Free();
                U->Free();
            }
}
