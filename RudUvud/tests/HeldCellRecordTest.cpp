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

// A node the program adds while grouped makes records of column 0 for its levels only: once the
// grouping and every node are gone, no fixed cell keeps one (it would no longer paint as fixed).
TEST_F(HeldCellRecordTest, NoRecordOutlivesNodesAddedWhileGrouped)
{
    struct Case {
        const char* Name;
        Integer Row, Span; // real row and span of the program's node, grouped by column 2
    };
    // Grouped: header A at 1 (rows 2, 3), header B at 4 (5..7), header C at 8 (9..11).
    const Case Cases[] = {
        {"on a group header", 4, 2},  {"on a header, over its whole group", 4, 4},
        {"on a data row", 5, 2},      {"on a data row, past its group", 6, 4},
        {"on the last header", 8, 3},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        G->Group(2);
        G->AddNode(K.Row, K.Span);
        G->UnGroup();
        G->RemoveAllNodes();
        for (Integer R = 0; R < G->RowCount(); ++R)
            EXPECT_FALSE(G->HasCellProperties(0, R)) << "fixed cell of row " << G->Cells(1, R);
        G->Free();
    }
}

// A node whose own row the program moves covers the rows after its new place, as many as before:
// the rows it left lose its level, those it now covers gain it, and once every node is gone no
// fixed cell keeps a record.
TEST_F(HeldCellRecordTest, ANodeRowMovedTakesItsLevelsAlong)
{
    struct Case {
        const char* Name;
        Integer From, To; // display rows; the node stands on row 4 over rows 4..6
        bool Contract;
    };
    const Case Cases[] = {
        {"moved up", 4, 1, false},
        {"moved down", 4, 7, false},
        {"moved one row on", 4, 5, false},
        {"moved contracted, up", 4, 1, true},
        {"moved contracted, down", 4, 6, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        G->AddNode(4, 3);
        if (K.Contract)
            G->ContractNode(4);
        G->MoveRow(K.From, K.To);
        G->ExpandAll();
        const Integer At = [&] {
            for (Integer R = 1; R < G->RowCount(); ++R)
                if (G->IsNode(R))
                    return R;
            return Integer(-1);
        }();
        ASSERT_GE(At, 1);
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const auto* CP = dynamic_cast<const TCellProperties*>(G->Objects(0, R));
            const Integer Level = CP ? CP->NodeLevel() : 0;
            EXPECT_EQ(Level, R >= At && R < At + 3 ? 1 : 0) << "row " << G->Cells(1, R);
        }
        G->RemoveAllNodes();
        for (Integer R = 0; R < G->RowCount(); ++R)
            EXPECT_FALSE(G->HasCellProperties(0, R)) << "fixed cell of row " << G->Cells(1, R);
        G->Free();
    }
}

} // namespace
