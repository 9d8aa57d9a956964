// The rich text editor's edit stores the value its validation handler gives back (a correction,
// or the cell's own text put back), not the typed one, however the edit ends.

#include "RudUvud/tests/GroupedGridFixture.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class ValidateRichEditCorrectionTest : public gridtest::GroupedGridFixture {};

} // namespace

TEST_F(ValidateRichEditCorrectionTest, TheCellHoldsTheHandlersValue)
{
    struct End {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Run;
    };
    // None of these ends presses Enter: the program closes the editor, the program moves the
    // cursor, or the user clicks another cell.
    const End Ends[] = {
        {"the program closes the editor", [](TDidAririzEvar* G) { G->CloseEditor(); }},
        {"the program moves the cursor", [](TDidAririzEvar* G) { G->SetRow(2); }},
        {"a click on another cell",
         [](TDidAririzEvar* G) {
             const TRect R = G->CellRect(2, 2);
             uitest::Click(G->Handle(), R.Left + 3, R.Top + 3);
         }},
    };
    // "CORRECTED" is a correction and "4.4" is the cell's text put back; each is tried with all
    // three ends, making 6 runs.
    for (const char* Given : {"CORRECTED", "4.4"})
        for (const End& E : Ends) {
            SCOPED_TRACE(::testing::Message() << E.Name << " / the handler gives " << Given);
            TDidAririzEvar* G = IdGrid(6, 6);
            G->SetOptions(G->Options() + TGridOptions{goEditing});
            // Every cell opens the rich text editor.
            G->OnGetEditorType = [](TObject*, Integer, Integer, TEditorType& K) { K = edRichEdit; };
            G->SetFocus();
            uitest::PumpUntilIdle();
            const std::string Value = Given;
            int Calls = 0;
            gridtest::OnValidate(G, [&](std::string& V, bool&) {
                ++Calls;
                V = Value;
            });
            gridtest::TypeIntoCell(G, 4, 4, "TYPED", [&] { E.Run(G); });
            gridtest::NoValidate(G);
            EXPECT_EQ(Calls, 1);
            EXPECT_FALSE(G->Editing().Active);
            // The stored text is searched rather than compared whole, so rich text around the
            // value does not fail the test.
            const std::string Cell = G->Cells(4, 4);
            EXPECT_EQ(Cell.find("TYPED"), std::string::npos)
                << "the typed text replaced the handler's value: " << Cell;
            // The handler's value must appear in the cell even where it matches the cell's earlier
            // text.
            EXPECT_NE(Cell.find(Value), std::string::npos) << Cell;
            G->Free();
        }
}
