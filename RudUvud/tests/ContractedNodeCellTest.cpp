// The cell of a contracted node is what shows the rows the node hides: a cut, a move or a drop of
// the cell stream that takes that cell's graphic away must not leave those rows hidden with no
// node left to show them.

#include "RudUvud/tests/DragTestSupport.h"

#include "platform/rtl/Guards.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace contractednodecell {

using dragtest::TMoveGrid;

class ContractedNodeCell : public dragtest::TDragTest {
protected:
    // 4 columns by 8 rows, no fixed column, the formats on the clipboard.
    TMoveGrid* NewGrid(Integer Left, const char* Prefix)
    {
        auto* G = PlaceGrid<TMoveGrid>(Left, 4, 8, Prefix);
        G->SetFixedCols(0);
        G->Navigation()->AllowFmtClipboard = true;
        uitest::PumpUntilIdle();
        return G;
    }
};

// Rows 2 and 3 hidden under the node of row 1 (in column 0); afterwards they are either still
// under that node or shown.
TEST_F(ContractedNodeCell, TheRowsANodeHidesStayWithinReach)
{
    struct TCase {
        const char* Name;
        bool NodeInSource; // the node is in the grid the cells leave, else where they land
        std::function<void(TMoveGrid* A, TMoveGrid* B)> Act;
    };
    const TCase Cases[] = {
        {"the node's cells moved to another grid", true,
         [](TMoveGrid* A, TMoveGrid* B) {
             EXPECT_EQ(dragtest::Drag(A, TGridRect{0, 1, 1, 1}, B, 1, 5), DWORD(DROPEFFECT_MOVE));
         }},
        {"the node's cells cut", true,
         [](TMoveGrid* A, TMoveGrid*) {
             A->SetSelection(TGridRect{0, 1, 1, 1});
             A->CutSelectionToClipboard();
         }},
        {"a cell with a comment dropped on the node's cell", false,
         [](TMoveGrid* A, TMoveGrid* B) {
             A->AddComment(0, 1, "note");
             EXPECT_EQ(dragtest::Drag(A, TGridRect{0, 1, 1, 1}, B, 0, 1), DWORD(DROPEFFECT_MOVE));
         }},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TMoveGrid* A = NewGrid(0, "a");
        TMoveGrid* B = NewGrid(400, "b");
        TScopeExit Free([&] {
            B->Free();
            A->Free();
        });
        TMoveGrid* Node = K.NodeInSource ? A : B;
        Node->AddNode(1, 3);
        Node->ContractNode(1);
        ASSERT_EQ(Node->RowCount(), 6);
        K.Act(A, B);
        EXPECT_TRUE(Node->IsNode(1) || Node->RowCount() == Node->TotalRowCount())
            << "no node at row 1, and " << Node->TotalRowCount() - Node->RowCount() << " rows still hidden";
    }
}

} // namespace contractednodecell
