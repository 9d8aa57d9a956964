// A cell record the program asked for through GetCellProperties is the program's to use: taking a
// node or a grouping away must not free it under the program's pointer.

#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class HeldCellRecordTest : public gridtest::GroupedGridFixture {};

// The record of column 0 the program asked for on a row inside a node stays the cell's record
// once the node goes (its pointer is used afterwards to colour the cell).
TEST_F(HeldCellRecordTest, RecordAskedForSurvivesTheNodeGoing)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Make, TakeAway;
        Integer Row; // display row asked for while the node stands
    };
    const Case Cases[] = {
        {"program's node removed", [](TDidAririzEvar* G) { G->AddNode(2, 3); },
         [](TDidAririzEvar* G) { G->RemoveNode(2); }, 3},
        {"grouping taken away", [](TDidAririzEvar* G) { G->Group(2); },
         [](TDidAririzEvar* G) { G->UnGroup(); }, 2},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        K.Make(G);
        const std::string Id = G->Cells(1, K.Row);
        TCellProperties* Held = G->GetCellProperties(0, K.Row);
        ASSERT_NE(Held, nullptr);
        K.TakeAway(G);
        Integer Row = -1;
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (G->Cells(1, R) == Id)
                Row = R;
        ASSERT_GE(Row, 1);
        // (Compared, not used: a freed record would be written through here.)
        EXPECT_TRUE(G->HasCellProperties(0, Row)) << "the record the program holds was freed";
        EXPECT_EQ(G->GetCellProperties(0, Row), Held);
        G->Free();
    }
}

} // namespace
