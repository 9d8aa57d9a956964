// Moves by the grid's own drag loop from grids with a fixed column on the right and a footer row.

#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/tests/DragTestSupport.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Automation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace droprightfixed {

using dragtest::TMoveGrid;

class DropRightFixed : public dragtest::TDragTest {
protected:
    TMoveGrid* NewGrid(Integer Left, const char* P)
    {
        auto* G = PlaceGrid<TMoveGrid>(Left, 6, 7, P);
        G->SetFixedCols(1);
        G->SetFixedRightCols(1);
        G->SetFixedFooters(1);
        uitest::PumpUntilIdle();
        return G;
    }
    static std::map<std::string, int> Texts(TDidAririzEvar* G)
    {
        std::map<std::string, int> V;
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount() + G->NumHiddenColumns(); ++C)
                if (!G->Cells(C, R).empty())
                    ++V[G->Cells(C, R)];
        return V;
    }
    static std::string Dump(TDidAririzEvar* G)
    {
        std::string S;
        for (Integer R = 0; R < G->RowCount(); ++R) {
            for (Integer C = 0; C < G->ColCount() + G->NumHiddenColumns(); ++C)
                S += std::string(G->Cells(C, R)) + (G->Cells(C, R).empty() ? "." : "") + " ";
            S += "\n";
        }
        return S;
    }
};

// A row-select move with OleRemoveRows carries the rows' normal cells, not the fixed column on the
// right: a row is removed only when nothing of its own would be lost with it, so the right fixed
// column's text of a moved row stays in one of the grids, whether it goes to another grid or
// within the same one, and with OleInsertRows too.
TEST_F(DropRightFixed, RemovedRowsNeverTakeTheTextOfTheRightFixedColumn)
{
    struct TCase {
        bool Same, Insert;
        TGridRect S;
        Integer DropRow;
    };
    const TCase Cases[] = {{false, false, {1, 4, 4, 5}, 1},
                           {false, true, {1, 1, 2, 1}, 5},
                           {true, false, {1, 4, 4, 5}, 1},
                           {true, true, {1, 1, 2, 2}, 4}};
    for (const TCase& K : Cases) {
        SCOPED_TRACE(std::string(K.Same ? "same grid" : "other grid") + (K.Insert ? ", OleInsertRows" : "") +
                     ", rows " + std::to_string(K.S.Top) + "-" + std::to_string(K.S.Bottom) + " to row " +
                     std::to_string(K.DropRow));
        TMoveGrid* A = NewGrid(0, "a");
        TMoveGrid* B = K.Same ? A : NewGrid(400, "b");
        TScopeExit Free([&] {
            if (B != A)
                B->Free();
            A->Free();
        });
        for (TMoveGrid* G : {A, B}) {
            G->DragDropSettings()->OleInsertRows = K.Insert;
            G->DragDropSettings()->OleRemoveRows = true;
            G->SetOptions(G->Options() + TGridOptions{goRowSelect});
        }
        const DWORD Effect = dragtest::Drag(A, K.S, B, 1, K.DropRow);
        ASSERT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
        auto Held = Texts(A);
        if (B != A)
            for (auto& [T, N] : Texts(B))
                Held[T] += N;
        for (Integer R = K.S.Top; R <= K.S.Bottom; ++R) {
            const std::string Right = "a5r" + std::to_string(R);
            EXPECT_GT(Held[Right], 0) << Right << " is gone; the source now holds\n" << Dump(A);
        }
        EXPECT_TRUE(Errors.empty());
        Errors.clear();
    }
}

} // namespace droprightfixed
