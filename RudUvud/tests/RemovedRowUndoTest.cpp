// Undo of a move that removed the dragged rows (OleRemoveRows in a row-select grid) gives the
// source back as it was: each removed row returns to its place among the grid's rows, hidden
// rows after it included.

#include "RudUvud/tests/DragTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include <string>
#include <vector>

namespace removedrowundo {

using dragtest::TMoveGrid;

class RemovedRowUndo : public dragtest::TDragTest {};

// Every real row of the grid, in order: its texts and whether it is hidden.
std::vector<std::string> RealRows(TDidAririzEvar* G)
{
    std::vector<std::string> Rows;
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        std::string L = G->IsHiddenRow(R) ? "hidden:" : "";
        for (Integer C = 0; C < G->ColCount(); ++C)
            L += std::string(G->GetRealRowCell(C, R)) + "|";
        Rows.push_back(L);
    }
    return Rows;
}

// Row 2 of the source, followed by hidden rows (3 and 4 under a contracted node whose row is
// row 2, or 3 hidden by HideRow), is moved with OleRemoveRows onto row 5 of another grid or of the same
// one; one undo gives the source's rows back in their order, with the same rows hidden (the node
// closed again), and redo takes the row away again.
TEST_F(RemovedRowUndo, UndoPutsTheRowBackBeforeTheHiddenRowsAfterIt)
{
    for (const bool Node : {true, false})
        for (const bool SameGrid : {false, true}) {
            SCOPED_TRACE(testing::Message() << (Node ? "contracted node" : "rows hidden by HideRow")
                                            << (SameGrid ? ", same grid" : ", another grid"));
            auto* A = PlaceGrid<TMoveGrid>(0, 4, 8, "a");
            auto* B = SameGrid ? A : PlaceGrid<TMoveGrid>(400, 4, 8, "b");
            auto* U = New<TRudUvudUndoRedo>(Form);
            for (TMoveGrid* G : {A, B}) {
                G->SetUndoRedo(U);
                G->DragDropSettings()->OleRemoveRows = true;
                G->SetOptions(G->Options() + TGridOptions{goRowSelect});
            }
            if (Node) {
                A->AddNode(2, 3);
                A->ContractNode(2);
            } else {
                A->HideRow(3);
            }
            uitest::PumpUntilIdle();
            const std::vector<std::string> Before = RealRows(A);
            ASSERT_EQ(dragtest::Drag(A, TGridRect{1, 2, 3, 2}, B, 1, SameGrid ? 4 : 5),
                      DWORD(DROPEFFECT_MOVE));
            ASSERT_EQ(A->TotalRowCount(), 7) << "the dragged row is removed";
            // The rows the removed node hid are shown: no node is left to show them.
            const std::vector<std::string> After = RealRows(A);
            if (Node)
                EXPECT_EQ(After[2].rfind("hidden:", 0), std::string::npos);
            U->Undo();
            EXPECT_EQ(RealRows(A), Before);
            if (Node) {
                EXPECT_TRUE(A->IsNode(2));
                EXPECT_TRUE(A->GetNodeState(2)) << "the node is closed again over its rows";
                // Redo takes the row away again and shows the rows it hid.
                U->Redo();
                EXPECT_EQ(RealRows(A), After);
            }
            if (B != A)
                B->Free();
            A->Free();
            U->Free();
        }
}

} // namespace removedrowundo
