// A validation handler that gives the edited cell its own text back: the edit changed nothing, so
// it records no undo step, and the user's next Undo takes back the change made before it. The
// handler may also have hidden the edited row or grouped the grid by the edited column.

#include "RudUvud/tests/GroupedGridFixture.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ValidatePutBackUndoTest : public gridtest::GroupedGridFixture {};

} // namespace

TEST_F(ValidatePutBackUndoTest, UndoTakesBackTheChangeBeforeIt)
{
    enum TDoes { Nothing, HidesTheRow, GroupsByTheColumn };
    struct Case {
        const char* Name;
        TDoes Does;
    };
    const Case Cases[] = {
        {"the handler only puts the text back", Nothing},
        {"the handler hides the edited row", HidesTheRow},
        {"the handler groups by the edited column", GroupsByTheColumn},
    };
    for (const Case& K : Cases)
        for (const bool Wide : {false, true}) {
            SCOPED_TRACE(::testing::Message() << K.Name << (Wide ? " / wide editor" : " / text editor"));
            TDidAririzEvar* G = IdGrid(6, 6);
            auto* U = New<TRudUvudUndoRedo>(Form);
            G->SetUndoRedo(U);
            gridtest::EditableBy(G, Wide);
            G->SetFocus();
            uitest::PumpUntilIdle();
            // The change Undo should take back: cell (3, 2) typed over.
            gridtest::TypeIntoCell(G, 3, 2, "EARLIER");
            ASSERT_EQ(gridtest::TextOf(G, 3, 2), "EARLIER");
            bool Called = false;
            gridtest::OnValidate(G, [&](std::string& Value, bool&) {
                if (Called)
                    return;
                Called = true;
                if (K.Does == HidesTheRow)
                    G->HideRow(4);
                else if (K.Does == GroupsByTheColumn)
                    G->Group(4);
                Value = "4.4"; // the cell's own text
            });
            gridtest::TypeIntoCell(G, 4, 4, "TYPED");
            ASSERT_TRUE(Called);
            if (K.Does == Nothing)
                EXPECT_FALSE(G->RowModified(4)) << "an edit that changed nothing marks its row";
            gridtest::NoValidate(G);
            if (G->GroupColumn() != -1)
                G->UnGroup();
            G->UnHideRowsAll();
            ASSERT_EQ(gridtest::TextOf(G, 4, 4), "4.4");
            U->Undo();
            EXPECT_EQ(gridtest::TextOf(G, 3, 2), "3.2");
            EXPECT_EQ(gridtest::TextOf(G, 4, 4), "4.4");
            G->SetUndoRedo(nullptr);
            G->Free();
            U->Free();
        }
}
