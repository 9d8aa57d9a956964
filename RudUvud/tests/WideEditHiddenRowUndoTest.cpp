// A wide-editor edit whose validation handler hid the edited row, then undone: the cell gets back
// the very text it had, as after the same edit on a row left shown.

#include "RudUvud/tests/GroupedGridFixture.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WideEditHiddenRowUndoTest : public gridtest::GroupedGridFixture {};

} // namespace

TEST_F(WideEditHiddenRowUndoTest, UndoGivesTheCellItsOwnTextBack)
{
    for (const bool HideRow : {false, true}) {
        SCOPED_TRACE(HideRow ? "the handler hid the row" : "the row stayed shown");
        TDidAririzEvar* G = IdGrid(6, 6);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->OnGetEditorType = [](TObject*, Integer, Integer, TEditorType& E) { E = edUniEdit; };
        bool Called = false;
        G->OnCellValidateWide = [&](TObject*, Integer, Integer, WideString&, bool&) {
            if (!Called && HideRow)
                G->HideRow(4);
            Called = true;
        };
        G->SetFocus();
        uitest::PumpUntilIdle();
        gridtest::TypeIntoCell(G, 4, 4, "TYPED");
        G->OnCellValidateWide = nullptr;
        ASSERT_TRUE(Called);
        U->Undo();
        G->UnHideRowsAll();
        ASSERT_EQ(G->Cells(1, 4), "r4");
        EXPECT_EQ(G->Cells(4, 4), "4.4");
        EXPECT_FALSE(G->IsWideCell(4, 4));
        G->SetUndoRedo(nullptr);
        G->Free();
        U->Free();
    }
}
