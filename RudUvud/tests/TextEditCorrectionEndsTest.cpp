// The value a validation handler gives back (a correction, or the cell's own text put back) is what
// the text editor's cell holds however the edit ends: by a key, by the program moving the cursor or
// closing the editor or changing the rows, or by a click on another cell.

#include "RudUvud/tests/GroupedGridFixture.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class TextEditCorrectionEndsTest : public gridtest::GroupedGridFixture {
protected:
    // The text of column 4 in the row whose id (column 1) is r4, wherever that row stands.
    static std::string CellOfR4(TDidAririzEvar* G)
    {
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (G->Cells(1, R) == "r4")
                return gridtest::TextOf(G, 4, R);
        return "(no row)";
    }
};

} // namespace

TEST_F(TextEditCorrectionEndsTest, TheCellHoldsTheHandlersValue)
{
    struct End {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Run;
    };
    const End Ends[] = {
        {"Enter", [](TDidAririzEvar*) { uitest::PressKey(VK_RETURN); }},
        {"the program moves the cursor", [](TDidAririzEvar* G) { G->SetRow(2); }},
        {"the program closes the editor", [](TDidAririzEvar* G) { G->CloseEditor(); }},
        {"the program hides the editor", [](TDidAririzEvar* G) { G->HideInplaceEdit(); }},
        {"the program sorts the rows",
         [](TDidAririzEvar* G) {
             G->SortSettings()->SingleColumn = false;
             G->Sort(1, sdDescending);
         }},
        {"a click on another cell",
         [](TDidAririzEvar* G) {
             const TRect R = G->CellRect(2, 2);
             uitest::Click(G->Handle(), R.Left + 3, R.Top + 3);
         }},
    };
    // The handler's value: a correction, or the cell's own text (an edit that changes nothing).
    for (const char* Given : {"CORRECTED", "4.4"})
        for (const End& E : Ends) {
            SCOPED_TRACE(::testing::Message() << E.Name << " / the handler gives " << Given);
            TDidAririzEvar* G = IdGrid(6, 6);
            auto* U = New<TRudUvudUndoRedo>(Form);
            G->SetUndoRedo(U);
            gridtest::EditableBy(G, false);
            G->SetFocus();
            uitest::PumpUntilIdle();
            const std::string Value = Given;
            gridtest::OnValidate(G, [&Value](std::string& V, bool&) { V = Value; });
            gridtest::TypeIntoCell(G, 4, 4, "TYPED", [&] { E.Run(G); });
            gridtest::NoValidate(G);
            EXPECT_FALSE(G->EditorMode());
            EXPECT_EQ(CellOfR4(G), Value) << "the typed text replaced the handler's value";
            // Undo takes the cell back to its own text, and there is nothing to undo after it.
            while (U->CanUndo())
                U->Undo();
            EXPECT_EQ(CellOfR4(G), "4.4");
            G->SetUndoRedo(nullptr);
            G->Free();
            U->Free();
        }
}
