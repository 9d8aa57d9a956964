// Whole rows dragged out of a row-select grid with OleEntireRows: the drag carries the rows from
// column 0 and they land from column 0, so that every text lands in the column it came from.

#include "RudUvud/tests/DragTestSupport.h"

#include <string>

namespace entirerowsdrag {

using dragtest::TMoveGrid;

class EntireRowsDrag : public dragtest::TDragTest {};

// Rows 1 and 2 of a row-select grid with OleEntireRows, dragged onto row 4 of another grid (or of
// the same one) laid out alike, as text or as the cell stream: each cell of the rows where they
// land holds the text of the dragged cell of its own column, or its own text where the drop
// leaves it; none holds a text of another column.
TEST_F(EntireRowsDrag, EveryTextLandsInItsOwnColumn)
{
    struct TCase {
        Integer FixedCols;
        bool Stream, SameGrid;
    };
    for (const TCase K : {TCase{1, false, false}, TCase{1, true, false}, TCase{2, false, false},
                          TCase{2, true, false}, TCase{1, false, true}, TCase{2, true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << K.FixedCols << " fixed columns, " << (K.Stream ? "cell stream" : "text")
                     << (K.SameGrid ? ", same grid" : ""));
        auto* A = PlaceGrid<TMoveGrid>(0, 5, 6, "a");
        auto* B = K.SameGrid ? A : PlaceGrid<TMoveGrid>(400, 5, 6, "b");
        for (TMoveGrid* G : {A, B}) {
            G->SetFixedCols(K.FixedCols);
            G->Navigation()->AllowFmtClipboard = K.Stream;
            G->DragDropSettings()->OleEntireRows = true;
            G->SetOptions(G->Options() + TGridOptions{goRowSelect});
        }
        uitest::PumpUntilIdle();
        const std::string Own = K.SameGrid ? "a" : "b";
        dragtest::Drag(A, TGridRect{K.FixedCols, 1, 4, 2}, B, K.FixedCols + 1, 4);
        for (Integer I = 0; I < 2; ++I)
            for (Integer C = 0; C < 5; ++C) {
                const std::string Dragged = "a" + std::to_string(C) + "r" + std::to_string(1 + I);
                const std::string Kept = Own + std::to_string(C) + "r" + std::to_string(4 + I);
                const std::string Got = B->Cells(C, 4 + I);
                EXPECT_TRUE(Got == Dragged || Got == Kept)
                    << "column " << C << ", row " << 4 + I << " holds \"" << Got << "\", not \"" << Dragged
                    << "\" or \"" << Kept << "\"";
            }
        if (B != A)
            B->Free();
        A->Free();
    }
}

} // namespace entirerowsdrag
