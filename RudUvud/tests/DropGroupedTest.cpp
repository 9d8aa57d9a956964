// Moves by the grid's own drag loop onto grids whose rows are grouped: the rows grouping adds (a
// group's header, its summary) hold no data of the grid's, so texts a move carries never end
// there, where the next UnGroup would take them away.

#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/tests/DragTestSupport.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Automation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dropgrouped {

using dragtest::TMoveGrid;

class DropGrouped : public dragtest::TDragTest {
protected:
    static bool Holds(TDidAririzEvar* G, const std::string& T)
    {
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount() + G->NumHiddenColumns(); ++C)
                if (G->Cells(C, R) == T)
                    return true;
        return false;
    }
    // Two grids side by side with a fixed column each, in place of the two placed before (the form
    // frees the last ones).
    std::pair<TMoveGrid*, TMoveGrid*> PlacePair()
    {
        for (TMoveGrid* X : Pair)
            X->Free();
        Pair = {PlaceGrid<TMoveGrid>(0, 5, 5), PlaceGrid<TMoveGrid>(400, 5, 5, "t")};
        for (TMoveGrid* X : Pair)
            X->SetFixedCols(1);
        return {Pair[0], Pair[1]};
    }
    std::vector<TMoveGrid*> Pair;
    // G's column 2 holds Value(R) in each row R below the header, for a grouping by it that keeps
    // the rows in their order (with summaries as asked).
    template <class TValue> static void GroupValues(TMoveGrid* G, bool Summary, const TValue& Value)
    {
        G->SortSettings()->AutoSortForGrouping = false;
        G->Grouping()->Summary = Summary;
        for (Integer R = 1; R < G->RowCount(); ++R)
            G->SetCells(2, R, Value(R));
    }
};

// Two cells of one row move from a plain grid onto a header or summary row of a grid grouped by
// its column 2 (groups A and B of two rows each); after UnGroup every text carried is in one of
// the two grids.
TEST_F(DropGrouped, MovedTextsSurviveUnGroupOfTheTarget)
{
    struct TCase {
        const char* Name;
        bool Summary;
        Integer DropRow; // display row of the grouped grid
    };
    const TCase Cases[] = {
        {"first group's header", false, 1},
        {"second group's header", false, 4},
        {"first group's header, with summaries", true, 1},
        {"first group's summary", true, 4},
        {"second group's header, with summaries", true, 5},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        const auto [A, B] = PlacePair();
        GroupValues(B, K.Summary, [](Integer R) { return R <= 2 ? "A" : "B"; });
        B->Group(2);
        uitest::PumpUntilIdle();
        ASSERT_TRUE(B->IsNode(K.DropRow) || B->IsSummary(K.DropRow));
        dragtest::Drag(A, TGridRect{1, 2, 2, 2}, B, 1, K.DropRow);
        B->UnGroup();
        for (const char* T : {"c1r2", "c2r2"})
            EXPECT_TRUE(Holds(A, T) || Holds(B, T)) << "\"" << T << "\" is in neither grid";
        Errors.clear();
    }
}

} // namespace dropgrouped
