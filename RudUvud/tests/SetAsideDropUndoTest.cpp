// A paste or a drop that grows the grid over rows or columns a smaller count set aside, then undone: the
// rows and columns set aside are kept with their texts and come back when the count grows again.

#include "RudUvud/tests/DragTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include <string>
#include <vector>

namespace setasidedropundo {

using dragtest::TMoveGrid;

class SetAsideDropUndo : public dragtest::TDragTest {};

std::vector<std::string> Texts(TDidAririzEvar* G)
{
    std::vector<std::string> Rows;
    for (Integer R = 0; R < G->RowCount(); ++R) {
        std::string L;
        for (Integer C = 0; C < G->ColCount(); ++C)
            L += std::string(G->Cells(C, R)) + "|";
        Rows.push_back(L);
    }
    return Rows;
}

// The target of 6 columns and 8 rows is cut to 5 rows (or 4 columns); a block dragged from another
// grid onto its last row (column), or pasted there, needs one more, which the grid may grow by.
// After one undo and the count set back to 8 rows (6 columns), the target holds what it held at
// the start.
TEST_F(SetAsideDropUndo, RowsAndColumnsSetAsideComeBackAfterTheDropIsUndone)
{
    for (const bool Columns : {false, true})
        for (const bool Stream : {false, true})
            for (const bool Paste : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << (Columns ? "columns" : "rows") << " set aside, "
                             << (Stream ? "cell stream" : "text") << (Paste ? ", pasted" : ", dropped"));
                auto* A = PlaceGrid<TMoveGrid>(0, 4, 6, "a");
                auto* B = PlaceGrid<TMoveGrid>(400, 6, 8, "b");
                auto* U = New<TRudUvudUndoRedo>(Form);
                for (TMoveGrid* G : {A, B}) {
                    G->SetUndoRedo(U);
                    G->Navigation()->AllowFmtClipboard = Stream;
                    G->Navigation()->AllowClipboardRowGrow = true;
                    G->Navigation()->AllowClipboardColGrow = true;
                }
                uitest::PumpUntilIdle();
                const std::vector<std::string> Start = Texts(B);
                if (Columns)
                    B->SetColCount(4);
                else
                    B->SetRowCount(5);
                uitest::PumpUntilIdle();
                const TGridRect Block = Columns ? TGridRect{1, 1, 2, 1} : TGridRect{1, 1, 1, 2};
                const Integer Col = Columns ? 3 : 1, Row = Columns ? 2 : 4;
                if (Paste) {
                    A->SetSelection(Block);
                    A->CopySelectionToClipboard();
                    B->SetSelection(TGridRect{Col, Row, Col, Row});
                    B->PasteSelectionFromClipboard();
                } else {
                    ASSERT_EQ(dragtest::Drag(A, Block, B, Col, Row), DWORD(DROPEFFECT_MOVE));
                }
                ASSERT_EQ(Columns ? B->ColCount() : B->RowCount(), Columns ? 5 : 6)
                    << "the drop grew the grid";
                U->Undo();
                ASSERT_EQ(Columns ? B->ColCount() : B->RowCount(), Columns ? 4 : 5)
                    << "undo takes the growth back";
                if (Columns)
                    B->SetColCount(6);
                else
                    B->SetRowCount(8);
                EXPECT_EQ(Texts(B), Start);
                B->Free();
                A->Free();
                U->Free();
            }
}

} // namespace setasidedropundo
