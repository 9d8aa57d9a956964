// A validation handler that cancels with Abort() accepts nothing: the typed text never reaches the
// cell, whichever editor validates and however the user ends the edit.

#include "RudUvud/tests/GroupedGridFixture.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class ValidateAbortStoresNothingTest : public gridtest::GroupedGridFixture {};

} // namespace

TEST_F(ValidateAbortStoresNothingTest, TheCellKeepsItsText)
{
    struct End {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Run;
    };
    const End Ends[] = {
        {"Enter", [](TDidAririzEvar*) { uitest::PressKey(VK_RETURN); }},
        {"a click on another cell",
         [](TDidAririzEvar* G) {
             const TRect R = G->CellRect(2, 2);
             uitest::Click(G->Handle(), R.Left + 3, R.Top + 3);
         }},
    };
    for (const End& E : Ends)
        for (const bool Wide : {false, true}) {
            SCOPED_TRACE(::testing::Message() << E.Name << (Wide ? " / wide editor" : " / text editor"));
            TDidAririzEvar* G = IdGrid(6, 6);
            auto* U = New<TRudUvudUndoRedo>(Form);
            G->SetUndoRedo(U);
            gridtest::EditableBy(G, Wide);
            G->SetFocus();
            uitest::PumpUntilIdle();
            int Calls = 0;
            gridtest::OnValidate(G, [&Calls](std::string&, bool&) {
                ++Calls;
                Abort();
            });
            gridtest::TypeIntoCell(G, 4, 4, "TYPED", [&] { E.Run(G); });
            EXPECT_EQ(Calls, 1);
            // Whatever is still open, the user leaves by Esc.
            if (G->EditorMode()) {
                uitest::PressKey(VK_ESCAPE);
                uitest::PumpUntilIdle();
            }
            gridtest::NoValidate(G);
            EXPECT_EQ(gridtest::TextOf(G, 4, 4), "4.4") << "a value no handler accepted reached the cell";
            // Had it been stored, Undo would have to take it back.
            while (U->CanUndo())
                U->Undo();
            EXPECT_EQ(gridtest::TextOf(G, 4, 4), "4.4");
            G->SetUndoRedo(nullptr);
            G->Free();
            U->Free();
        }
}
