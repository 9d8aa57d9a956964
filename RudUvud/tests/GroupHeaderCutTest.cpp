// Cuts and clears of a selection that holds a group's header row: the header shows the value the
// rows of its group share, it is no cell of the grid's data, so emptying it must not take that
// value from rows nobody selected.

#include "RudUvud/tests/ConservationTestSupport.h"
#include "RudUvud/tests/DragTestSupport.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/exchange/GridSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace groupheadercut {

using dragtest::TMoveGrid;

class GroupHeaderCut : public dragtest::TDragTest {
protected:
    // Every text of every real row and column.
    static std::string Texts(TDidAririzEvar* G)
    {
        std::ostringstream S;
        for (Integer R = 0; R < G->TotalRowCount(); ++R) {
            for (Integer C = 0; C < G->TotalColCount(); ++C)
                S << " [" << std::string(G->GetRealRowCell(C, R)) << "]";
            S << "\n";
        }
        return S.str();
    }
    // Rows 1-3 share "A" in column 2, rows 4-6 "B", in the order grouping keeps.
    TMoveGrid* GroupableGrid()
    {
        auto* G = PlaceGrid<TMoveGrid>(0, 4, 7);
        G->SetFixedCols(1);
        G->SetOptions(G->Options() + TGridOptions{goRangeSelect});
        G->SortSettings()->AutoSortForGrouping = false;
        for (Integer R = 1; R < 7; ++R)
            G->SetCells(2, R, R < 4 ? "A" : "B");
        return G;
    }
};

// The header of the first group selected (the cell that shows "A", or the whole row in a
// row-select grid) and cut or cleared: after UnGroup rows 1-3 still hold "A" in column 2, and
// every other text is as it was.
TEST_F(GroupHeaderCut, EmptyingAGroupHeaderKeepsTheValueOfTheRowsUnderIt)
{
    struct TCase {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Empty;
    } const Cases[] = {
        {"cut", [](TDidAririzEvar* G) { G->CutSelectionToClipboard(); }},
        {"clear", [](TDidAririzEvar* G) { G->ClearSelection(); }},
    };
    for (const TCase& K : Cases)
        for (const bool RowSelect : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (RowSelect ? ", row select" : ""));
            TMoveGrid* Twin = GroupableGrid();
            const std::string Before = Texts(Twin);
            Twin->Free();
            TMoveGrid* G = GroupableGrid();
            G->Group(2);
            if (RowSelect)
                G->SetOptions(G->Options() + TGridOptions{goRowSelect});
            ASSERT_TRUE(G->IsNode(1)) << "row 1 is the first group's header";
            ASSERT_EQ(std::string(G->Cells(1, 1)), "A");
            G->SetSelection(TGridRect{1, 1, RowSelect ? G->ColCount() - 1 : 1, 1});
            K.Empty(G);
            G->UnGroup();
            EXPECT_EQ(Texts(G), Before);
            G->Free();
        }
}

// Generated: groups of 1 to 3 rows, a cut or a clear of a rectangle or of marked rows (some of
// them group headers), with and without row select: after UnGroup every row still holds its
// grouped value, and the cells of every row nothing selected or marked are as they were.
// GRID_GROUP_CUT_CASES sets the number of cases (default 60), GRID_GROUP_CUT_SEED the first seed.
TEST_F(GroupHeaderCut, GeneratedCutsAndClearsKeepEveryGroupedValue)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_GROUP_CUT_CASES", 60),
                   First = conservationtest::EnvNumber("GRID_GROUP_CUT_SEED", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 5; ++Seed) {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        const bool Cut = Pick(2) == 1, RowSelect = Pick(2) == 1, Marks = Pick(3) == 0;
        auto* G = PlaceGrid<TMoveGrid>(0, 5, 9);
        G->SetFixedCols(1);
        G->SetOptions(G->Options() + TGridOptions{goRangeSelect});
        G->SortSettings()->AutoSortForGrouping = false;
        std::vector<std::string> Grouped{""};
        for (Integer R = 1; R < G->RowCount();) {
            const std::string V(1, static_cast<char>('A' + R));
            for (Integer N = 1 + Pick(3); N > 0 && R < G->RowCount(); --N, ++R) {
                G->SetCells(2, R, V);
                Grouped.push_back(V);
            }
        }
        std::vector<std::vector<std::string>> Before(static_cast<std::size_t>(G->RowCount()));
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C)
                Before[static_cast<std::size_t>(R)].push_back(G->Cells(C, R));
        G->Group(2);
        if (RowSelect)
            G->SetOptions(G->Options() + TGridOptions{goRowSelect});
        // The rows an operation may empty, by the real row of each data row.
        std::set<Integer> Touched;
        std::ostringstream Case;
        Case << "seed " << Seed << ": " << (Cut ? "cut" : "clear") << (RowSelect ? ", row select" : "");
        const Integer Shown = G->RowCount();
        if (Marks) {
            G->MouseActions()->SetDisjunctRowSelect(true);
            G->SetSelection(TGridRect{1, 1, 1, 1});
            Case << ", marked rows";
            for (Integer R = 1; R < Shown; ++R)
                if (Pick(3) == 0) {
                    G->MarkShownRow(TDisplRow(R), true);
                    Case << " " << R;
                    if (!G->IsNode(R))
                        Touched.insert(G->RealRowIndex(R));
                }
        } else {
            const Integer L = 1 + Pick(G->ColCount() - 1), T = 1 + Pick(Shown - 1);
            const TGridRect S{L, T, std::min(G->ColCount() - 1, L + Pick(2)),
                              std::min(Shown - 1, T + Pick(3))};
            Case << ", selection " << S.Left << "," << S.Top << "-" << S.Right << "," << S.Bottom;
            G->SetSelection(S);
            for (Integer R = S.Top; R <= S.Bottom; ++R)
                if (!G->IsNode(R))
                    Touched.insert(G->RealRowIndex(R));
        }
        // Real rows while grouped are not those after: the rows are found again by their fixed
        // column's text, which no operation here writes.
        std::set<std::string> TouchedNames;
        for (Integer R : Touched)
            TouchedNames.insert(G->GetRealRowCell(0, R));
        if (Cut)
            G->CutSelectionToClipboard();
        else
            G->ClearSelection();
        G->UnGroup();
        std::string Found;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Name = G->Cells(0, R);
            const auto At = std::find_if(Before.begin(), Before.end(),
                                         [&](const std::vector<std::string>& Row) { return Row[0] == Name; });
            if (At == Before.end()) {
                Found += " row " + std::to_string(R) + " is unknown;";
                continue;
            }
            const std::size_t Was = static_cast<std::size_t>(At - Before.begin());
            // A marked row is cleared whole, its grouped value too.
            const bool Whole = Marks && TouchedNames.count(Name) && !Cut;
            if (!Whole && std::string(G->Cells(2, R)) != Grouped[Was])
                Found += " row " + std::to_string(R) + " holds \"" + std::string(G->Cells(2, R)) +
                         "\" as its grouped value, had \"" + Grouped[Was] + "\";";
            if (!TouchedNames.count(Name))
                for (Integer C = 1; C < G->ColCount(); ++C)
                    if (std::string(G->Cells(C, R)) != (*At)[static_cast<std::size_t>(C)])
                        Found += " unselected row " + std::to_string(R) + " column " + std::to_string(C) +
                                 " changed;";
        }
        if (G->RowCount() != static_cast<Integer>(Before.size()))
            Found += " the grid has " + std::to_string(G->RowCount()) + " rows;";
        if (!Found.empty()) {
            ADD_FAILURE() << Case.str() << ":" << Found;
            ++Failed;
        }
        G->Free();
    }
}

} // namespace groupheadercut
