// Columns moved while grouped: the others move around the grouped column's place. Grids are drawn
// at random: the grouped column, columns hidden before grouping, and a run of moves while grouped
// (MoveColumn and SwapColumns by the program, a drag of a column's title by the user), among them
// moves of the columns beside the grouped one. A twin grid that never holds the grouped column
// takes the same moves; after UnGroup the grid is the twin with the grouped column back at its
// own real place, every cell and every hidden column as there.
//
// GROUPING_COLUMN_SEEDS=<n> runs more grids than the CI's.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace groupingcolumnplaces {

constexpr Integer Cols = 7, DataRows = 8;

struct TMove {
    Integer Kind; // 0 MoveColumn, 1 SwapColumns (real columns), 2 a title dragged
    Integer From, To;
};

struct TPlan {
    Integer Grouped = 0;         // its real column
    std::vector<Integer> Hidden; // real columns of the grid without the grouped one
    std::vector<TMove> Moves;

    std::string Name() const
    {
        std::string S = "group " + std::to_string(Grouped) + " hidden";
        for (Integer C : Hidden)
            S += " " + std::to_string(C);
        static const char* Kinds[] = {"move", "swap", "drag"};
        for (const TMove& M : Moves)
            S +=
                std::string(", ") + Kinds[M.Kind] + " " + std::to_string(M.From) + ">" + std::to_string(M.To);
        return S;
    }

    static TPlan Draw(unsigned Seed)
    {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        TPlan P;
        P.Grouped = 1 + Pick(Cols - 1);
        // Columns 1 .. Cols - 2 of the grid without it; two shown ones at least stay.
        for (Integer C = 1; C < Cols - 1; ++C)
            if (Pick(5) == 0 && static_cast<Integer>(P.Hidden.size()) < 2)
                P.Hidden.push_back(C);
        const Integer Shown = Cols - 1 - static_cast<Integer>(P.Hidden.size());
        const Integer Moves = 1 + Pick(4);
        for (Integer K = 0; K < Moves; ++K) {
            TMove M{Pick(3), 0, 0};
            const Integer Range = M.Kind == 1 ? Cols - 1 : Shown;
            // The column at the grouped one's place, or before it, now and then.
            const Integer Near = std::min(P.Grouped - 1 + Pick(2), Range - 1);
            M.From = Pick(3) == 0 ? std::max<Integer>(Near, 1) : 1 + Pick(Range - 1);
            do
                M.To = 1 + Pick(Range - 1);
            while (M.To == M.From && Range > 2);
            P.Moves.push_back(M);
        }
        return P;
    }
};

class GroupingColumnPlacesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        TwinForm = gridtest::NewForm();
        // Apart from the other form: a drag goes to the grid under the mouse.
        TwinForm->SetBounds(0, 600, 800, 420);
        uitest::PumpUntilIdle();
    }
    void TearDown() override
    {
        Form->Free();
        TwinForm->Free();
    }
    TForm* Form = nullptr;
    TForm* TwinForm = nullptr;
};

// A grid whose titles name their columns and whose cells name their column and row; column
// "h<Grouped>" holds runs of equal values. With Without, the twin: the same grid without that
// column.
TDidAririzEvar* MakeGrid(TForm* Form, Integer Grouped, Integer Without)
{
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, Cols, DataRows + 1);
    G->SetFixedRows(1);
    G->SetDefaultColWidth(60);
    G->SetOptions(G->Options() + TGridOptions{goColMoving});
    G->SortSettings()->AutoSortForGrouping = false;
    for (Integer C = 0; C < Cols; ++C) {
        G->SetCells(C, 0, "h" + std::to_string(C));
        for (Integer R = 1; R <= DataRows; ++R)
            G->SetCells(C, R,
                        C == Grouped ? "g" + std::to_string(R / 3)
                                     : "c" + std::to_string(C) + "r" + std::to_string(R));
    }
    if (Without >= 0)
        G->RemoveCols(Without, 1);
    uitest::PumpUntilIdle();
    return G;
}

void Drag(TDidAririzEvar* G, Integer From, Integer To)
{
    auto Mid = [G](Integer C) {
        const TRect R = G->GetCellRect(C, 0);
        return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    };
    const TPoint A = Mid(From), B = Mid(To);
    uitest::AdvanceTime(1000);
    uitest::MouseDown(G->Handle(), A.X, A.Y);
    uitest::MoveMouse(G->Handle(), B.X, B.Y);
    uitest::MoveMouse(G->Handle(), B.X + 1, B.Y);
    uitest::MouseUp(G->Handle(), B.X + 1, B.Y);
}

void Apply(TDidAririzEvar* G, const TMove& M)
{
    if (M.Kind == 0)
        G->MoveColumn(M.From, M.To);
    else if (M.Kind == 1)
        G->SwapColumns(M.From, M.To);
    else
        Drag(G, M.From, M.To);
}

// Every real column, hidden ones too: whether hidden, and its texts.
std::vector<std::string> Columns(TDidAririzEvar* G)
{
    std::vector<std::string> L;
    for (Integer C = 0; C < G->TotalColCount(); ++C) {
        std::string S = G->IsHiddenColumn(C) ? "hidden " : "";
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            S += G->GetCellsEx(C, R) + "|";
        L.push_back(S);
    }
    return L;
}

TEST_F(GroupingColumnPlacesTest, ColumnsMovedWhileGroupedLeaveTheGroupedColumnItsPlace)
{
    const char* Env = std::getenv("GROUPING_COLUMN_SEEDS");
    const unsigned Seeds = Env ? static_cast<unsigned>(std::atoi(Env)) : 40;
    for (unsigned Seed = 1; Seed <= Seeds; ++Seed) {
        const TPlan P = TPlan::Draw(Seed);
        SCOPED_TRACE(::testing::Message() << "seed " << Seed << ": " << P.Name());
        TDidAririzEvar* G = MakeGrid(Form, P.Grouped, -1);
        TDidAririzEvar* T = MakeGrid(TwinForm, P.Grouped, P.Grouped);
        // The grouped column's own cells, to put into the twin at its place.
        std::vector<std::string> Own = Columns(G);
        const std::string GroupedCells = Own[static_cast<size_t>(P.Grouped)];
        // The same columns hidden in both: real columns of the grid without the grouped one.
        for (Integer C : P.Hidden) {
            T->HideColumn(C);
            G->HideColumn(C < P.Grouped ? C : C + 1);
        }
        G->Group(G->DisplColIndex(P.Grouped));
        ASSERT_NE(G->GroupColumn(), -1);
        ASSERT_EQ(G->ColCount(), T->ColCount());
        for (const TMove& M : P.Moves) {
            Apply(G, M);
            Apply(T, M);
        }
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        std::vector<std::string> Want = Columns(T);
        Want.insert(Want.begin() + P.Grouped, GroupedCells);
        ASSERT_EQ(Columns(G), Want);
        G->Free();
        T->Free();
    }
}

} // namespace groupingcolumnplaces
