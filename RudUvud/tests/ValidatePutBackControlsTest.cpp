// A validation handler that puts the cell's own text back refuses the typed value: the cell keeps
// its text, also in a spin or a list editor that cannot show that text.

#include "RudUvud/tests/GroupedGridFixture.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ValidatePutBackControlsTest : public gridtest::GroupedGridFixture {};

} // namespace

TEST_F(ValidatePutBackControlsTest, TheCellKeepsItsOwnText)
{
    // Each case pairs an editor kind with a cell text that kind may be unable to show.
    struct Case {
        const char* Name;
        TEditorType Kind;
        const char* Cell; // the cell's text before the edit
        // The text typed over the cell: digits for the spin editors, a list item for the list
        // editor.
        const char* Typed;
    };
    const Case Cases[] = {
        {"spin editor on an empty cell", edSpinEdit, "", "77"},
        {"spin editor on a text", edSpinEdit, "n/a", "77"},
        {"float spin editor on an empty cell", edFloatSpinEdit, "", "77"},
        {"list editor on a text not in its list", edComboList, "other", "b"},
        {"text editor (for comparison)", edNormal, "n/a", "77"},
    };
    for (const Case& K : Cases)
        for (const bool ByEnter : {true, false}) {
            SCOPED_TRACE(::testing::Message() << K.Name << (ByEnter ? " / Enter" : " / CloseEditor"));
            TDidAririzEvar* G = IdGrid(6, 6);
            G->SetCells(4, 4, K.Cell);
            auto* U = New<TRudUvudUndoRedo>(Form);
            G->SetUndoRedo(U);
            G->SetOptions(G->Options() + TGridOptions{goEditing});
            const TEditorType Kind = K.Kind;
            // Every cell opens the case's editor kind.
            G->OnGetEditorType = [Kind](TObject*, Integer, Integer, TEditorType& E) { E = Kind; };
            // The list editor's items become exactly a, b and c, so "other" is not among them and
            // "b" is.
            G->ClearComboString();
            for (const char* Item : {"a", "b", "c"})
                G->AddComboString(Item);
            G->SetFocus();
            uitest::PumpUntilIdle();
            const std::string Own = K.Cell;
            int Calls = 0;
            gridtest::OnValidate(G, [&](std::string& Value, bool&) {
                ++Calls;
                // Giving back the cell's own text is this handler's refusal of the typed value.
                Value = Own;
            });
            // The edit ends either by the user's Enter or by the program's CloseEditor.
            gridtest::TypeIntoCell(G, 4, 4, K.Typed, [&] {
                if (ByEnter)
                    uitest::PressKey(VK_RETURN);
                else
                    G->CloseEditor();
            });
            gridtest::NoValidate(G);
            // Exactly one validation per edit, and the editor must be closed afterwards.
            EXPECT_EQ(Calls, 1);
            EXPECT_FALSE(G->Editing().Active);
            EXPECT_EQ(gridtest::TextOf(G, 4, 4), Own) << "the handler kept the cell's text, the cell lost it";
            // Even after every recorded step is undone, the cell must still read its own text.
            while (U->CanUndo())
                U->Undo();
            EXPECT_EQ(gridtest::TextOf(G, 4, 4), Own);
            G->SetUndoRedo(nullptr);
            G->Free();
            U->Free();
        }
}
