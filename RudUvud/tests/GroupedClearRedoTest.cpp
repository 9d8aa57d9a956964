// A clear of every data row of one group of a grouped grid, undone and redone: the redo leaves the
// grid as the clear left it, the group's header keeping its text.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class GroupedClearRedoTest : public gridtest::GroupedGridFixture {};

} // namespace

TEST_F(GroupedClearRedoTest, RedoOfAClearOfAWholeGroupLeavesWhatTheClearLeft)
{
    struct TClear {
        const char* Name;
        std::function<void(TDidAririzEvar*, Integer First)> Run;
    };
    const TClear Clears[] = {
        {"ClearNormalRows", [](TDidAririzEvar* G, Integer First) { G->ClearNormalRows(First, 2); }},
        {"ClearRows", [](TDidAririzEvar* G, Integer First) { G->ClearRows(First, 2); }},
    };
    for (const TClear& Clear : Clears) {
        SCOPED_TRACE(Clear.Name);
        // A | r3 r6 | B r1 r4 | C r2 r5: group B's rows are display rows 5 and 6.
        TDidAririzEvar* G = GroupedIdGrid(5, 6);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        ASSERT_EQ(G->Cells(1, 4), "B");
        ASSERT_EQ(G->Cells(1, 5), "r1");
        ASSERT_EQ(G->Cells(1, 6), "r4");
        Clear.Run(G, 5);
        const std::string Cleared = ShownCells(G);
        U->Undo();
        U->Redo();
        EXPECT_EQ(ShownCells(G), Cleared);
        EXPECT_EQ(G->Cells(1, 4), "B") << "the redo emptied the group's header";
        G->Free();
    }
}
