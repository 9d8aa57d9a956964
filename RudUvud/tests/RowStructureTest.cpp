// Rows, columns, marks, selected cells, filters and undo keep their data through hidden rows and
// columns: each case is a sequence that once lost or moved a user's data.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/edit/PaintSteps.h"
#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class RowStructureTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    // Cols x Rows; row 0 holds "h<col>", the others "r<row>c<col>" (column 0: "id<row>").
    void MakeGrid(Integer Cols, Integer Rows)
    {
        G = gridtest::NewShownGrid(Form, Cols, Rows);
        G->SetFixedRows(1);
        for (Integer R = 0; R < Rows; ++R)
            for (Integer C = 0; C < Cols; ++C)
                G->SetCells(C, R,
                            R == 0   ? "h" + std::to_string(C)
                            : C == 0 ? "id" + std::to_string(R)
                                     : "r" + std::to_string(R) + "c" + std::to_string(C));
    }
    // Every shown row's texts joined by "|".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> V;
        for (Integer R = 0; R < G->RowCount(); ++R) {
            std::string Line;
            for (Integer C = 0; C < G->ColCount(); ++C)
                Line += (C ? "|" : "") + G->Cells(C, R);
            V.push_back(Line);
        }
        return V;
    }
    // Column 0 of the shown rows that Pick gives.
    template <class F> std::vector<std::string> Ids(F Pick)
    {
        std::vector<std::string> V;
        for (Integer R = 0; R < G->RowCount(); ++R)
            if (Pick(R))
                V.push_back(G->Cells(0, R));
        return V;
    }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

// Inserting and removing columns while one is hidden, and grouping by a column while another
// is hidden, give every column's texts back.
TEST_F(RowStructureTest, ColumnTextsSurviveHiddenColumns)
{
    MakeGrid(6, 4);
    G->HideColumn(4);
    G->RemoveCols(2, 1);
    G->InsertCols(2, 1);
    G->UnHideColumn(4);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"h0|h1||h3|h4|h5", "id1|r1c1||r1c3|r1c4|r1c5",
                                                "id2|r2c1||r2c3|r2c4|r2c5", "id3|r3c1||r3c3|r3c4|r3c5"}));

    MakeGrid(6, 5);
    G->SortSettings()->AutoSortForGrouping = false;
    G->SetCells(2, 1, "a");
    G->SetCells(2, 2, "a");
    G->SetCells(2, 3, "b");
    G->SetCells(2, 4, "b");
    const std::vector<std::string> Before = Rows();
    G->HideColumn(3);
    G->Group(2);
    G->UnGroup();
    G->UnHideColumn(3);
    EXPECT_EQ(Rows(), Before);
}

// A mark cleared while its row was hidden stays cleared: removing the marked rows keeps it.
TEST_F(RowStructureTest, ClearedMarksOfHiddenRowsStayCleared)
{
    for (bool Persistent : {false, true}) {
        MakeGrid(2, 8);
        G->MouseActions()->SetDisjunctRowSelect(true);
        G->MouseActions()->RowSelectPersistent = Persistent;
        G->SetRowSelect(5, true);
        G->HideRow(5);
        G->ClearRowSelect();
        G->SetRowSelect(2, true);
        G->UnHideRowsAll();
        EXPECT_EQ(G->GetRowSelectCount(), 1) << Persistent;
        G->RemoveSelectedRows();
        EXPECT_EQ(Ids([](Integer) { return true; }),
                  (std::vector<std::string>{"h0", "id1", "id3", "id4", "id5", "id6", "id7"}))
            << Persistent;
    }
}

// A row moved across a hidden row: the hidden row keeps its place among its neighbours and its
// mark, and no other row takes the mark.
TEST_F(RowStructureTest, MovingARowAcrossAHiddenRowKeepsMarks)
{
    for (bool Persistent : {false, true}) {
        MakeGrid(2, 8);
        G->MouseActions()->SetDisjunctRowSelect(true);
        G->MouseActions()->RowSelectPersistent = Persistent;
        G->SetRowSelect(3, true);
        G->SetRowSelect(6, true);
        G->HideRow(3);
        // Shown: h0 id1 id2 id4 id5 id6 id7; id2 goes after id5.
        G->MoveRow(2, 4);
        G->UnHideRowsAll();
        EXPECT_EQ(Ids([](Integer) { return true; }),
                  (std::vector<std::string>{"h0", "id1", "id3", "id4", "id5", "id2", "id6", "id7"}))
            << Persistent;
        EXPECT_EQ(Ids([&](Integer R) { return G->GetRowSelect(Persistent ? G->RealRowIndex(R) : R); }),
                  (std::vector<std::string>{"id3", "id6"}))
            << Persistent;
    }
}

// A grid whose paint step tells whether a cell shows as selected.
class TMarkPaintGrid : public TDidAririzEvar {
public:
    using TDidAririzEvar::TDidAririzEvar;
    bool ShowsSelected(Integer ACol, Integer ARow)
    {
        TGridCellPaint P;
        P.ACol = ACol;
        P.RC = ACol;
        P.ARow = ARow;
        return CellShowsSelected(P);
    }
};

// Painting shows a row's mark on the row that carries it, below hidden rows too, whether marks
// are kept by display row or persist over hiding.
TEST_F(RowStructureTest, MarkedRowsPaintWhereTheyAreShown)
{
    for (bool Persistent : {false, true}) {
        auto* P = New<TMarkPaintGrid>(Form);
        P->SetParent(Form);
        P->SetBounds(0, 0, 600, 400);
        P->SetColCount(3);
        P->SetRowCount(8);
        P->SetFixedRows(1);
        for (Integer R = 1; R < 8; ++R)
            P->SetCells(0, R, "id" + std::to_string(R));
        P->SetOptions(P->Options() + goRowSelect);
        P->MouseActions()->SetDisjunctRowSelect(true);
        P->MouseActions()->RowSelectPersistent = Persistent;
        P->HideRows(1, 2);
        // id5 is display row 3.
        P->SetRowSelect(Persistent ? P->RealRowIndex(3) : 3, true);
        std::vector<std::string> Painted;
        for (Integer R = 1; R < P->RowCount(); ++R)
            if (P->ShowsSelected(1, R))
                Painted.push_back(P->Cells(0, R));
        EXPECT_EQ(Painted, (std::vector<std::string>{"id5"})) << Persistent;
    }
}

// Disjunct selected cells stay on their cells when rows are inserted, removed or hidden above
// them and when columns are inserted, removed or moved; a removed cell leaves the selection.
TEST_F(RowStructureTest, SelectedCellsFollowTheirRows)
{
    const std::vector<std::string> Both{"r5c1", "r6c2"};
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Edit;
        std::vector<std::string> Want;
    } Cases[] = {
        {"insert", [](TDidAririzEvar* X) { X->InsertRows(2, 1); }, Both},
        {"remove", [](TDidAririzEvar* X) { X->RemoveRows(2, 2); }, Both},
        {"hide", [](TDidAririzEvar* X) { X->HideRow(2); }, Both},
        {"hide and show",
         [](TDidAririzEvar* X) {
             X->HideRows(1, 3);
             X->UnHideRowsAll();
         },
         Both},
        {"move", [](TDidAririzEvar* X) { X->MoveRow(7, 1); }, Both},
        {"column inserted before", [](TDidAririzEvar* X) { X->InsertCols(1, 1); }, Both},
        {"column removed before", [](TDidAririzEvar* X) { X->RemoveCols(0, 1); }, Both},
        {"selected column removed", [](TDidAririzEvar* X) { X->RemoveCols(1, 1); }, {"r6c2"}},
        {"selected column removed, another inserted there",
         [](TDidAririzEvar* X) {
             X->RemoveCols(2, 1);
             X->InsertCols(2, 1);
         },
         {"r5c1"}},
        {"column moved", [](TDidAririzEvar* X) { X->MoveColumn(2, 0); }, Both},
    };
    for (const Case& K : Cases) {
        MakeGrid(3, 9);
        G->MouseActions()->SetDisjunctCellSelect(true);
        G->SetSelectedCells(1, 5, true);
        G->SetSelectedCells(2, 6, true);
        K.Edit(G);
        std::vector<std::string> Selected;
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (G->GetSelectedCells(C, R))
                    Selected.push_back(G->Cells(C, R));
        EXPECT_EQ(Selected, K.Want) << K.Name;
    }
}

// Rows the program hid stay hidden when filters are applied and taken away again.
TEST_F(RowStructureTest, RemovingAFilterKeepsRowsHiddenByHand)
{
    MakeGrid(2, 11);
    G->HideRows(8, 9);
    TFilterData* F = G->Filter()->Add();
    F->Column = 1;
    F->Condition = "!r3c1";
    G->ApplyFilter();
    EXPECT_EQ(G->RowCount(), 8);
    EXPECT_FALSE(G->RemoveLastFilter());
    EXPECT_EQ(Ids([](Integer) { return true; }),
              (std::vector<std::string>{"h0", "id1", "id2", "id3", "id4", "id5", "id6", "id7", "id10"}));
    G->SetFilterActive(true);
    G->SetFilterActive(false);
    EXPECT_EQ(G->RowCount(), 9);
    G->UnHideRows(8, 9);
    EXPECT_EQ(G->RowCount(), 11);
}

// Turning the filter off takes its level away: the filter applied before it is the last one
// again, and removing it shows every row.
TEST_F(RowStructureTest, FilterTurnedOffLeavesTheEarlierFilterLast)
{
    MakeGrid(2, 7);
    TFilterData* F = G->Filter()->Add();
    F->Column = 1;
    F->Condition = "!r3c1";
    G->ApplyFilter();
    F->Condition = "!r4c1";
    G->SetFilterActive(true);
    EXPECT_EQ(G->RowCount(), 5);
    G->SetFilterActive(false);
    EXPECT_EQ(G->RowCount(), 6);
    EXPECT_EQ(G->HideLevel(), 1);
    G->RemoveLastFilter();
    EXPECT_EQ(G->RowCount(), 7);
    EXPECT_EQ(G->HideLevel(), 0);
    // On and off again and again opens no levels.
    for (int I = 0; I < 3; ++I) {
        G->SetFilterActive(true);
        G->SetFilterActive(false);
    }
    EXPECT_EQ(G->HideLevel(), 0);
    EXPECT_EQ(G->RowCount(), 7);
}

// A filter that matches no row keeps the header row fixed and untested; a second filter level,
// grouping and taking the filters away give the grid back as it was.
TEST_F(RowStructureTest, FilterMatchingNoRowKeepsTheHeader)
{
    MakeGrid(3, 6);
    G->SortSettings()->AutoSortForGrouping = false;
    const std::vector<std::string> Before = Rows();
    TFilterData* F = G->Filter()->Add();
    F->Column = 1;
    F->Condition = "nothing";
    G->ApplyFilter();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"h0|h1|h2"}));
    EXPECT_EQ(G->HeaderRowCount(), 1);
    G->ApplyFilter();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"h0|h1|h2"}));
    G->Group(2);
    G->UnGroup();
    G->RemoveAllFilters();
    EXPECT_EQ(Rows(), Before);
    EXPECT_EQ(G->FixedRows(), 1);
    // A grid without shown rows below the header is left alone.
    MakeGrid(3, 2);
    G->HideRow(1);
    G->Filter()->Add()->Condition = "x";
    G->ApplyFilter();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"h0|h1|h2"}));
    G->RemoveLastFilter();
    G->UnHideRow(1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"h0|h1|h2", "id1|r1c1|r1c2"}));
    EXPECT_EQ(G->FixedRows(), 1);
}

// Undo and redo write the cell where the change was made when columns were inserted, removed or
// moved since, and nothing once its column is removed (not into a column inserted in its place):
// the grid after undo is the grid that had only the column edit, and after redo the changed
// cell is empty again.
TEST_F(RowStructureTest, UndoFollowsColumnEdits)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Edit;
        bool Gone; // the changed cell no longer exists
    } Cases[] = {
        {"inserted before", [](TDidAririzEvar* X) { X->InsertCols(1, 2); }, false},
        {"inserted after", [](TDidAririzEvar* X) { X->InsertCols(3, 1); }, false},
        {"removed before", [](TDidAririzEvar* X) { X->RemoveCols(1, 1); }, false},
        {"moved", [](TDidAririzEvar* X) { X->MoveColumn(2, 0); }, false},
        {"hidden column, one inserted before",
         [](TDidAririzEvar* X) {
             X->HideColumn(1);
             X->InsertCols(1, 1);
             X->UnHideColumn(2);
         },
         false},
        {"grouped by its column and ungrouped",
         [](TDidAririzEvar* X) {
             X->SortSettings()->AutoSortForGrouping = false;
             X->Group(2);
             X->UnGroup();
         },
         false},
        {"its column removed", [](TDidAririzEvar* X) { X->RemoveCols(2, 1); }, true},
        {"its column removed, another inserted there",
         [](TDidAririzEvar* X) {
             X->RemoveCols(2, 1);
             X->InsertCols(2, 1);
         },
         true},
    };
    for (const Case& K : Cases) {
        MakeGrid(4, 3);
        K.Edit(G);
        const std::vector<std::string> Want = Rows();
        MakeGrid(4, 3);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        U->RegisterChange(2, 1, G->Cells(2, 1), "");
        G->SetCells(2, 1, "");
        K.Edit(G);
        U->Undo();
        EXPECT_EQ(Rows(), Want) << K.Name;
        U->Redo();
        const std::vector<std::string> Now = Rows();
        EXPECT_EQ(Now[1].find("r1c2"), std::string::npos) << K.Name;
        EXPECT_EQ(Now[1].size(), Want[1].size() - (K.Gone ? 0 : 4)) << K.Name;
        EXPECT_EQ(Now[2], Want[2]) << K.Name;
    }
}

// Undo and redo write the cell where the change was made, whatever was hidden, sorted, inserted
// or removed since.
TEST_F(RowStructureTest, UndoLandsInTheChangedCell)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Before, After;
    } Cases[] = {
        {"filtered, then unfiltered",
         [](TDidAririzEvar* X) {
             TFilterData* F = X->Filter()->Add();
             F->Column = 1;
             F->Condition = "r4c1";
             X->ApplyFilter();
         },
         [](TDidAririzEvar* X) { X->RemoveLastFilter(); }},
        {"hidden since", [](TDidAririzEvar*) {}, [](TDidAririzEvar* X) { X->HideRows(1, 3); }},
        {"sorted since", [](TDidAririzEvar*) {},
         [](TDidAririzEvar* X) {
             X->SortSettings()->Column = 1;
             X->SortSettings()->Direction = sdDescending;
             X->QSort();
         }},
        {"rows inserted and removed above", [](TDidAririzEvar*) {},
         [](TDidAririzEvar* X) {
             X->InsertRows(1, 3);
             X->RemoveRows(5, 1);
         }},
        {"row moved", [](TDidAririzEvar*) {}, [](TDidAririzEvar* X) { X->MoveRow(4, 1); }},
    };
    for (const Case& K : Cases) {
        MakeGrid(3, 7);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        K.Before(G);
        // The cell of id4 in column 2, wherever it is shown now.
        auto Cell = [&]() -> std::string {
            for (Integer R = 0; R < G->TotalRowCount(); ++R)
                if (G->GetCellsEx(0, R) == "id4")
                    return G->GetCellsEx(2, R);
            return "gone";
        };
        Integer D = 0;
        while (G->Cells(0, D) != "id4")
            ++D;
        U->RegisterChange(2, D, G->Cells(2, D), "");
        G->SetCells(2, D, "");
        K.After(G);
        U->Undo();
        EXPECT_EQ(Cell(), "r4c2") << K.Name;
        for (Integer R = 1; R < G->TotalRowCount(); ++R)
            if (G->GetCellsEx(0, R) != "id4" && !G->GetCellsEx(0, R).empty())
                EXPECT_EQ(G->GetCellsEx(2, R).substr(0, 1), "r") << K.Name << " real row " << R;
        U->Redo();
        EXPECT_EQ(Cell(), "") << K.Name;
        U->Undo();
        EXPECT_EQ(Cell(), "r4c2") << K.Name;
    }
}

// The cell of a removed row is not written by an undo.
TEST_F(RowStructureTest, UndoOfARemovedRowWritesNothing)
{
    MakeGrid(3, 5);
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    U->RegisterChange(1, 2, G->Cells(1, 2), "x");
    G->SetCells(1, 2, "x");
    G->RemoveRows(2, 1);
    const std::vector<std::string> Before = Rows();
    U->Undo();
    EXPECT_EQ(Rows(), Before);
}

} // namespace

namespace {

// The hidden-row store against a plain list of indexes: entries go in and out across block
// boundaries while the indexes from some place on shift, and every read (the index alone, the
// entry, the search by real row) agrees with the list.
TEST(HiddenRowStoreTest, ShiftsInsertsAndErasesMatchAPlainList)
{
    THiddenRows S;
    std::vector<Integer> Model;
    auto Check = [&](int Step) {
        ASSERT_EQ(S.size(), Model.size()) << "step " << Step;
        for (Integer K = 0; K < static_cast<Integer>(Model.size()); ++K) {
            ASSERT_EQ(S.IdxAt(K), Model[static_cast<size_t>(K)]) << "step " << Step << " entry " << K;
            ASSERT_EQ(S.LowerBound(Model[static_cast<size_t>(K)]), K) << "step " << Step;
        }
        Integer K = 0;
        for (const TGridItem& E : S)
            ASSERT_EQ(E.Idx, Model[static_cast<size_t>(K++)]) << "step " << Step;
    };
    for (Integer I = 0; I < 5000; ++I) {
        TGridItem E;
        E.Idx = 3 * I;
        S.push_back(std::move(E));
        Model.push_back(3 * I);
    }
    Check(0);
    unsigned Seed = 7;
    auto Next = [&](unsigned N) {
        Seed = Seed * 1103515245u + 12345u;
        return (Seed >> 8) % N;
    };
    for (int Step = 1; Step <= 300 && !Model.empty(); ++Step) {
        const Integer At = static_cast<Integer>(Next(static_cast<unsigned>(Model.size())));
        switch (Next(4)) {
        case 0: { // a row inserted before entry At moves it and those behind down
            S.ShiftFrom(At, 1);
            for (size_t K = static_cast<size_t>(At); K < Model.size(); ++K)
                ++Model[K];
            break;
        }
        case 1: { // a shown row removed in front of entry At (there is a gap before it)
            if (At > 0 && Model[static_cast<size_t>(At)] - Model[static_cast<size_t>(At) - 1] < 2)
                break;
            S.ShiftFrom(At, -1);
            for (size_t K = static_cast<size_t>(At); K < Model.size(); ++K)
                --Model[K];
            break;
        }
        case 2: { // a row hidden in a gap
            const Integer Lo = At > 0 ? Model[static_cast<size_t>(At) - 1] + 1 : 0;
            if (Lo >= Model[static_cast<size_t>(At)])
                break;
            TGridItem E;
            E.Idx = Lo;
            S.Insert(S.LowerBound(Lo), std::move(E));
            Model.insert(Model.begin() + At, Lo);
            break;
        }
        default: // a run of rows shown again
            if (Next(8) == 0) {
                const Integer To = std::min<Integer>(At + 300, static_cast<Integer>(Model.size()));
                S.EraseRange(At, To);
                Model.erase(Model.begin() + At, Model.begin() + To);
            } else {
                EXPECT_EQ(S.Erase(At).Idx, Model[static_cast<size_t>(At)]);
                Model.erase(Model.begin() + At);
            }
        }
        if (Step % 25 == 0)
            Check(Step);
    }
    Check(-1);
}

} // namespace

// Rows removed or moved inside a merged block: every row that was in the block and is still
// there stays covered by it (its base cell is the block's base), below the change too.
TEST_F(RowStructureTest, RowChangesInsideAMergedBlockKeepItsRows)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Change;
    };
    const Case Cases[] = {
        {"no change", [](TDidAririzEvar*) {}},
        {"a row inserted inside", [](TDidAririzEvar* G) { G->InsertRows(3, 1); }},
        {"two rows inserted at the last row", [](TDidAririzEvar* G) { G->InsertRows(4, 2); }},
        {"a row inserted at the first row", [](TDidAririzEvar* G) { G->InsertRows(2, 1); }},
        {"a row removed inside", [](TDidAririzEvar* G) { G->RemoveRows(3, 1); }},
        {"a row moved in from below", [](TDidAririzEvar* G) { G->MoveRow(8, 3); }},
        // Display rows below the hidden first row are one up while it is hidden.
        {"a row inserted inside while its first row is hidden",
         [](TDidAririzEvar* G) {
             G->HideRow(2);
             G->InsertRows(3, 1); // between id3 and id4
             G->UnHideRow(2);
         }},
        {"a row removed inside while its first row is hidden",
         [](TDidAririzEvar* G) {
             G->HideRow(2);
             G->RemoveRows(2, 1); // id3
             G->UnHideRow(2);
         }},
        {"a row moved in while its first row is hidden",
         [](TDidAririzEvar* G) {
             G->HideRow(2);
             G->MoveRow(7, 3); // id8 between id3 and id4
             G->UnHideRow(2);
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid(4, 10);
        G->MergeCells(1, 2, 2, 3); // columns 1-2 of rows id2, id3, id4
        K.Change(G);
        Integer Base = -1;
        for (Integer R = 0; R < G->RowCount(); ++R)
            if (G->Cells(0, R) == "id2")
                Base = R;
        ASSERT_GE(Base, 0);
        for (Integer R = 0; R < G->RowCount(); ++R) {
            const std::string Id = G->Cells(0, R);
            if (Id != "id2" && Id != "id3" && Id != "id4")
                continue;
            SCOPED_TRACE(Id);
            const TPoint B = G->BaseCell(2, R);
            EXPECT_EQ(B.X, 1);
            EXPECT_EQ(B.Y, Base);
        }
        // A row opened between the block's rows is covered by it; split again, every row holds
        // its own texts (an opened row none).
        Integer Last = Base;
        for (Integer R = Base; R < G->RowCount(); ++R)
            if (G->Cells(0, R) == "id3" || G->Cells(0, R) == "id4")
                Last = R;
        for (Integer R = Base; R <= Last; ++R)
            EXPECT_EQ(G->BaseCell(1, R).Y, Base) << "row " << R;
        G->SplitCells(1, Base);
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Id = G->Cells(0, R);
            for (Integer C = 1; C < 4; ++C)
                EXPECT_EQ(G->Cells(C, R), Id.empty() ? "" : "r" + Id.substr(2) + "c" + std::to_string(C))
                    << Id << " column " << C;
        }
        G->Free();
    }
}

// Columns moved or inserted at a merged block: the block moves with its cells as it does with
// rows. A column coming in between its columns joins it, one moving out leaves it, and every cell
// keeps its own text (an inserted column none).
TEST_F(RowStructureTest, ColumnChangesAtAMergedBlockKeepItsCells)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Change;
        Integer First, Last; // the block's display columns after the change
    };
    const Case Cases[] = {
        {"no change", [](TDidAririzEvar*) {}, 1, 2},
        {"a column moved in from the right", [](TDidAririzEvar* G) { G->MoveColumn(4, 2); }, 1, 3},
        {"a column of the block moved out", [](TDidAririzEvar* G) { G->MoveColumn(1, 4); }, 1, 1},
        {"a column moved before the block", [](TDidAririzEvar* G) { G->MoveColumn(3, 1); }, 2, 3},
        {"the block's last column moved first", [](TDidAririzEvar* G) { G->MoveColumn(2, 0); }, 2, 2},
        {"a column inserted inside", [](TDidAririzEvar* G) { G->InsertCols(2, 1); }, 1, 3},
        {"a column inserted at the first column", [](TDidAririzEvar* G) { G->InsertCols(1, 2); }, 3, 4},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid(5, 10);
        G->MergeCells(1, 2, 2, 3); // columns 1-2 of rows id2, id3, id4
        K.Change(G);
        Integer Base = -1;
        for (Integer R = 0; R < G->RowCount(); ++R)
            if (G->Cells(0, R) == "id2" || G->Cells(1, R) == "id2" || G->Cells(2, R) == "id2")
                Base = R;
        ASSERT_EQ(Base, 2);
        for (Integer R = 2; R <= 4; ++R)
            for (Integer C = 0; C < G->ColCount(); ++C) {
                const bool In = C >= K.First && C <= K.Last;
                const TPoint B = G->BaseCell(C, R);
                EXPECT_EQ(B.X, In ? K.First : C) << "row " << R << " column " << C;
                EXPECT_EQ(B.Y, In ? Base : R) << "row " << R << " column " << C;
            }
        G->SplitCells(K.First, Base);
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const std::string H = G->Cells(C, 0);
            for (Integer R = 1; R < G->RowCount(); ++R) {
                const std::string Want = H.empty()   ? ""
                                         : H == "h0" ? "id" + std::to_string(R)
                                                     : "r" + std::to_string(R) + "c" + H.substr(1);
                EXPECT_EQ(G->Cells(C, R), Want) << "row " << R << " column " << C;
            }
        }
        G->Free();
    }
}

// A block of one row travels with its row through row moves, inserts and removes around it.
TEST_F(RowStructureTest, OneRowBlockTravelsWithItsRow)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Change;
    };
    const Case Cases[] = {
        {"its row moved down", [](TDidAririzEvar* G) { G->MoveRow(6, 8); }},
        {"its row moved up", [](TDidAririzEvar* G) { G->MoveRow(6, 2); }},
        {"a row moved across it", [](TDidAririzEvar* G) { G->MoveRow(8, 3); }},
        {"a row inserted at it", [](TDidAririzEvar* G) { G->InsertRows(6, 1); }},
        {"a row removed above it", [](TDidAririzEvar* G) { G->RemoveRows(5, 1); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid(4, 10);
        G->MergeCells(1, 6, 2, 1); // columns 1-2 of row id6
        K.Change(G);
        Integer At = -1;
        for (Integer R = 0; R < G->RowCount(); ++R)
            if (G->Cells(0, R) == "id6")
                At = R;
        ASSERT_GE(At, 0);
        EXPECT_EQ(G->BaseCell(2, At).X, 1);
        EXPECT_EQ(G->BaseCell(2, At).Y, At);
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (R != At)
                EXPECT_EQ(G->BaseCell(2, R).X, 2) << "row " << R;
        G->Free();
    }
}

// Columns removed, hidden or moved out of a merged block: the block keeps its other columns with
// their cells, also with hidden columns elsewhere (blocks are kept by real column, the changes
// come by shown column). Every cell keeps its own text once the block is split again.
TEST_F(RowStructureTest, ColumnRemovesAndHidesInsideAMergedBlockKeepItsCells)
{
    using Fn = std::function<void(TDidAririzEvar*)>;
    struct Case {
        const char* Name;
        Fn Change;
        std::vector<std::string> Shown; // the block's columns by header while the change stands
        std::vector<std::string> All;   // and once every column is shown again ("" a new column)
    };
    const Case Cases[] = {
        {"a column of the block removed",
         [](TDidAririzEvar* G) { G->RemoveCols(3, 1); },
         {"h2", "h4"},
         {"h2", "h4"}},
        {"its first column removed",
         [](TDidAririzEvar* G) { G->RemoveCols(2, 1); },
         {"h3", "h4"},
         {"h3", "h4"}},
        {"its last column removed",
         [](TDidAririzEvar* G) { G->RemoveCols(4, 1); },
         {"h2", "h3"},
         {"h2", "h3"}},
        {"two columns removed across its left edge",
         [](TDidAririzEvar* G) { G->RemoveCols(1, 2); },
         {"h3", "h4"},
         {"h3", "h4"}},
        {"two columns removed across its right edge",
         [](TDidAririzEvar* G) { G->RemoveCols(4, 2); },
         {"h2", "h3"},
         {"h2", "h3"}},
        {"the whole block removed", [](TDidAririzEvar* G) { G->RemoveCols(2, 3); }, {}, {}},
        {"a column removed before it",
         [](TDidAririzEvar* G) { G->RemoveCols(1, 1); },
         {"h2", "h3", "h4"},
         {"h2", "h3", "h4"}},
        {"the selected column removed",
         [](TDidAririzEvar* G) {
             G->SetCol(3);
             G->RemoveSelectedCols();
         },
         {"h2", "h4"},
         {"h2", "h4"}},
        {"a column of the block hidden",
         [](TDidAririzEvar* G) { G->HideColumn(3); },
         {"h2", "h4"},
         {"h2", "h3", "h4"}},
        {"its first column hidden",
         [](TDidAririzEvar* G) { G->HideColumn(2); },
         {"h3", "h4"},
         {"h2", "h3", "h4"}},
        {"its last column made invisible",
         [](TDidAririzEvar* G) { G->SetVisibleCol(4, false); },
         {"h2", "h3"},
         {"h2", "h3", "h4"}},
        {"a column removed from it while its first row is hidden",
         [](TDidAririzEvar* G) {
             G->HideRow(2);
             G->RemoveCols(3, 1);
             G->UnHideRow(2);
         },
         {"h2", "h4"},
         {"h2", "h4"}},
        {"a column moved out of it while its first row is hidden",
         [](TDidAririzEvar* G) {
             G->HideRow(2);
             G->MoveColumn(3, 6);
             G->UnHideRow(2);
         },
         {"h2", "h4"},
         {"h2", "h4"}},
        {"a column hidden inside it, then one removed from it",
         [](TDidAririzEvar* G) {
             G->HideColumn(3);
             G->RemoveCols(3, 1); // h4
         },
         {"h2"},
         {"h2", "h3"}},
        {"a column hidden before it, then one removed from it",
         [](TDidAririzEvar* G) {
             G->HideColumn(1);
             G->RemoveCols(2, 1); // h3
         },
         {"h2", "h4"},
         {"h2", "h4"}},
        {"a column hidden before it, then one moved out of it",
         [](TDidAririzEvar* G) {
             G->HideColumn(1);
             G->MoveColumn(2, 5); // h3 to the end
         },
         {"h2", "h4"},
         {"h2", "h4"}},
        {"a column hidden before it, then one moved into it",
         [](TDidAririzEvar* G) {
             G->HideColumn(1);
             G->MoveColumn(5, 2); // h6 between h2 and h3
         },
         {"h2", "h6", "h3", "h4"},
         {"h2", "h6", "h3", "h4"}},
        {"a column hidden before it, then one inserted inside it",
         [](TDidAririzEvar* G) {
             G->HideColumn(1);
             G->InsertCols(2, 1); // between h2 and h3
         },
         {"h2", "", "h3", "h4"},
         {"h2", "", "h3", "h4"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid(7, 8);
        G->MergeCells(2, 2, 3, 3); // columns 2-4 of rows id2, id3, id4
        K.Change(G);
        // Shown cells of the block's columns are covered by the block; every other cell is its
        // own block.
        auto CheckBlock = [this](const std::vector<std::string>& Want, const char* When) {
            SCOPED_TRACE(When);
            Integer First = -1;
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (std::find(Want.begin(), Want.end(), G->Cells(G->RealColIndex(C), 0)) != Want.end() &&
                    First < 0)
                    First = C;
            for (Integer C = 0; C < G->ColCount(); ++C) {
                const std::string H = G->Cells(G->RealColIndex(C), 0);
                const bool In = std::find(Want.begin(), Want.end(), H) != Want.end();
                for (Integer R = 1; R < G->RowCount(); ++R) {
                    const bool Covered = In && R >= 2 && R <= 4;
                    const TPoint B = G->ShownBaseCell(C, R);
                    EXPECT_EQ(B.X, Covered ? First : C) << H << " row " << R;
                    EXPECT_EQ(B.Y, Covered ? 2 : R) << H << " row " << R;
                }
            }
        };
        CheckBlock(K.Shown, "changed");
        G->UnHideColumnsAll();
        CheckBlock(K.All, "every column shown");
        for (Integer C = 0; C < G->ColCount(); ++C)
            if (G->IsMergedCell(C, 2))
                G->SplitCells(C, 2);
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const std::string H = G->Cells(C, 0);
            for (Integer R = 1; R < G->RowCount(); ++R) {
                const std::string Want = H.empty()   ? ""
                                         : H == "h0" ? "id" + std::to_string(R)
                                                     : "r" + std::to_string(R) + "c" + H.substr(1);
                EXPECT_EQ(G->Cells(C, R), Want) << "row " << R << " column " << C;
            }
        }
        G->Free();
    }
}

// A block merged over more columns than the grid has ends at its last column, hidden columns at
// the end counted: every shown cell's block lies inside the grid, before and after the columns
// are shown again, and the cells past the grid's last column stay out of it.
TEST_F(RowStructureTest, MergedBlockPastTheLastColumnEndsThere)
{
    struct Case {
        const char* Name;
        std::vector<Integer> Hidden; // real columns hidden before the merge
        Integer Cols;                // columns asked for from column 3
    };
    const Case Cases[] = {
        {"to the last column", {}, 4},
        {"past the last column", {}, 6},
        {"into hidden columns at the end", {5, 6}, 4},
        {"past hidden columns at the end", {5, 6}, 6},
        {"past the end with a hidden column inside", {4}, 5},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        MakeGrid(7, 8);
        for (Integer C : K.Hidden)
            G->HideColumn(C);
        G->MergeCells(3, 2, K.Cols, 2);
        auto CheckBlock = [this](const char* When) {
            SCOPED_TRACE(When);
            const Integer First = G->DisplColIndex(3);
            for (Integer C = 0; C < G->ColCount(); ++C)
                for (Integer R = 1; R < G->RowCount(); ++R) {
                    const bool Covered = C >= First && R >= 2 && R <= 3;
                    const TGridRect B = G->ShownBlock(C, R);
                    const TGridRect Want =
                        Covered ? TGridRect{First, 2, G->ColCount() - 1, 3} : TGridRect{C, R, C, R};
                    EXPECT_EQ(B.Left, Want.Left) << "column " << C << " row " << R;
                    EXPECT_EQ(B.Right, Want.Right) << "column " << C << " row " << R;
                    EXPECT_EQ(B.Top, Want.Top) << "column " << C << " row " << R;
                    EXPECT_EQ(B.Bottom, Want.Bottom) << "column " << C << " row " << R;
                }
        };
        CheckBlock("merged");
        G->UnHideColumnsAll();
        CheckBlock("every column shown");
        // Columns added later are not taken into the block.
        G->SetColCount(G->ColCount() + 2);
        for (Integer R = 1; R < G->RowCount(); ++R) {
            EXPECT_FALSE(G->IsMergedCell(7, R)) << "row " << R;
            EXPECT_FALSE(G->IsMergedCell(8, R)) << "row " << R;
        }
        G->Free();
    }
}
