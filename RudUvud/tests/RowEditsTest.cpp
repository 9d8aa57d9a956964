// Row and column edits: inserting and removing rows keeps heights, cell properties, hidden rows,
// disjunct marks, modified flags, the sort's first order and the current row in step; column
// edits, clearing, merging and removing by selection.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

class RowEditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 4, 11);
        for (Integer R = 0; R < 11; ++R)
            G->SetCells(1, R, "r" + std::to_string(R));
    }
    void TearDown() override { Form->Free(); }
    std::vector<std::string> Column(Integer ACol)
    {
        std::vector<std::string> V;
        for (Integer R = 0; R < G->RowCount(); ++R)
            V.push_back(G->Cells(ACol, R));
        return V;
    }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(RowEditsTest, InsertAndRemoveKeepEveryRowStructureInStep)
{
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowHeights(6, 50);
    G->GetCellProperties(2, 6)->SetReadOnly(true);
    G->SetRowSelect(7, true);
    G->SetRowModified(8, true);
    G->HideRow(9); // real row 9 goes to the store
    G->SetRow(6);

    G->InsertRows(3, 2);
    EXPECT_EQ(G->RowCount(), 12);
    EXPECT_EQ(Column(1)[3], "");
    EXPECT_EQ(Column(1)[5], "r3");
    EXPECT_EQ(G->RowHeights(8), 50);
    EXPECT_EQ(G->RowHeights(3), G->DefaultRowHeight());
    EXPECT_TRUE(G->GetCellProperties(2, 8)->ReadOnly());
    EXPECT_TRUE(G->GetRowSelect(9));
    EXPECT_FALSE(G->GetRowSelect(7));
    EXPECT_TRUE(G->GetRowModified(10));
    EXPECT_EQ(G->Row(), 8) << "the current row stays with its data";
    EXPECT_EQ(G->HiddenRowStore().front().Idx, 11);
    G->UnHideRowsAll();
    EXPECT_EQ(G->Cells(1, 11), "r9");

    G->HideRow(11);
    G->RemoveRows(3, 3); // the two new rows and r3
    EXPECT_EQ(G->RowCount(), 9);
    EXPECT_EQ(Column(1)[3], "r4");
    EXPECT_EQ(G->RowHeights(5), 50);
    EXPECT_TRUE(G->GetCellProperties(2, 5)->ReadOnly());
    EXPECT_TRUE(G->GetRowSelect(6));
    EXPECT_EQ(G->GetRowSelectCount(), 1);
    EXPECT_TRUE(G->GetRowModified(7));
    EXPECT_EQ(G->ModifiedRowCount(), 1);
    EXPECT_EQ(G->Row(), 5);
    EXPECT_EQ(G->HiddenRowStore().front().Idx, 8);
}

TEST_F(RowEditsTest, TheFirstOrderSurvivesRowEdits)
{
    for (Integer R = 1; R < 11; ++R)
        G->SetCells(2, R, std::to_string(10 - R));
    G->InitSortXRef();
    G->Sort(2, sdAscending); // r10 r9 ... r1
    G->InsertRows(2, 1);
    G->SetCells(1, 2, "new");
    G->RemoveRows(5, 2);
    EXPECT_EQ(G->SortXRef().size(), static_cast<size_t>(G->RowCount()));
    G->QUnSort();
    EXPECT_EQ(Column(1), (Texts{"r0", "r1", "r2", "r3", "r4", "r5", "r8", "r9", "r10", "new"}));
}

TEST_F(RowEditsTest, TheFirstOrderSurvivesRemovalsFollowedByInsertions)
{
    // Rows opened after others were removed still come after every row of the first order, in
    // the order they were opened, and the first order is read back without the removed rows.
    for (Integer R = 1; R < 11; ++R)
        G->SetCells(2, R, std::to_string(10 - R));
    G->InitSortXRef();
    G->Sort(2, sdAscending); // r10 r9 ... r1
    G->RemoveRows(2, 1);     // r9
    G->InsertRows(3, 1);
    G->SetCells(1, 3, "a");
    G->RemoveRows(5, 1); // r6
    G->InsertRows(1, 2);
    G->SetCells(1, 1, "b");
    G->SetCells(1, 2, "c");
    ASSERT_EQ(G->SortXRef().size(), static_cast<size_t>(G->RowCount()));
    EXPECT_EQ(G->Cells(1, G->UnSortedRowIndex(9)), "a");
    G->QUnSort();
    EXPECT_EQ(Column(1), (Texts{"r0", "r1", "r2", "r3", "r4", "r5", "r7", "r8", "r10", "a", "b", "c"}));
    G->Sort(1, sdDescending);
    G->InsertRows(12, 1);
    G->SetCells(1, 12, "d");
    G->RemoveRows(1, 11); // every row but r0 and d
    G->InsertRows(1, 1);
    G->SetCells(1, 1, "e");
    G->QUnSort();
    EXPECT_EQ(Column(1), (Texts{"r0", "d", "e"}));
}

TEST_F(RowEditsTest, RemovingRowsAroundAHiddenRowKeepsItsPlace)
{
    // Display rows 2 and 3 are real rows 2 and 4; the hidden real row 3 lies between them.
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->MouseActions()->RowSelectPersistent = true;
    G->SetRowSelect(6, true); // real row 6 ("r6")
    G->HideRow(3);
    G->InitSortXRef();
    G->RemoveRows(2, 2); // r2 and r4
    EXPECT_EQ(G->HiddenRowStore().front().Idx, 2);
    EXPECT_TRUE(G->GetRowSelect(4));
    EXPECT_EQ(G->GetRowSelectCount(), 1);
    EXPECT_EQ(G->SortXRef().size(), static_cast<size_t>(G->TotalRowCount()));
    G->UnHideRowsAll();
    EXPECT_EQ(Column(1), (Texts{"r0", "r1", "r3", "r5", "r6", "r7", "r8", "r9", "r10"}));
    EXPECT_EQ(G->Cells(1, 4), "r6");
}

TEST_F(RowEditsTest, RemovingAroundTheCurrentRow)
{
    struct Case {
        Integer Cur, At, Count, Want;
    };
    const Case Cases[] = {{2, 5, 2, 2}, {8, 5, 2, 6}, {5, 5, 2, 5}, {10, 8, 3, 7}};
    for (const Case& K : Cases) {
        G->SetRowCount(11);
        G->SetRow(K.Cur);
        G->RemoveRows(K.At, K.Count);
        EXPECT_EQ(G->Row(), K.Want) << K.Cur << " " << K.At;
    }
    // Out of range changes nothing.
    const Integer N = G->RowCount();
    G->RemoveRows(N, 1);
    G->RemoveRows(-1, 1);
    G->InsertRows(N + 1, 1);
    EXPECT_EQ(G->RowCount(), N);
}

TEST_F(RowEditsTest, RemoveSelectedRowsAndDuplicates)
{
    G->MouseActions()->SetDisjunctRowSelect(true);
    for (Integer R : {2, 3, 7})
        G->SetRowSelect(R, true);
    G->RemoveSelectedRows();
    EXPECT_EQ(Column(1), (Texts{"r0", "r1", "r4", "r5", "r6", "r8", "r9", "r10"}));
    EXPECT_EQ(G->GetRowSelectCount(), 0);
    G->SetCells(2, 1, "x");
    G->SetCells(2, 2, "y");
    G->SetCells(2, 3, "x");
    G->SetCells(2, 4, "y");
    G->RemoveDuplicates(2, true);
    // Rows 5 on share an empty text: the first of them stays.
    EXPECT_EQ(Column(1), (Texts{"r0", "r1", "r4", "r8"}));
}

TEST_F(RowEditsTest, MarksKeptByRealRowStayOnTheRowsShownWhereTheyAreSetOrRead)
{
    // Real row 2 is hidden, so display row D shows real row D + 1 from row 2 on: every mark set or
    // read for a shown row lands on that row's own mark.
    struct Case {
        const char* Name;
        std::function<void()> Act;
        Texts Marked; // the texts of the marked rows shown, top down ("@cursor": the cursor's row;
                      // empty: not checked)
        Texts Shown;  // column 1 of the rows shown afterwards (empty: not checked)
    };
    const Case Cases[] = {
        {"find goes to the row it found",
         [&] {
             G->Find(TPoint{-1, -1}, "r6", {fnAutoGoto});
         },
         {"r6"},
         {}},
        {"enter moves the mark with the cursor",
         [&] {
             G->SetRow(4);
             G->AdvanceEdit(1, 4, true, false, true, false, false);
         },
         {"@cursor"},
         {}},
        {"hiding the marked rows",
         [&] {
             G->SetRowSelect(5, true);
             G->HideSelectedRows();
         },
         {},
         {"r0", "r1", "r3", "r4", "r6", "r7", "r8", "r9", "r10"}},
        {"hiding the rows left unmarked",
         [&] {
             G->SetRowSelect(5, true);
             G->HideUnSelectedRows();
         },
         {"r5"},
         {"r0", "r5"}},
    };
    for (const Case& K : Cases) {
        G = gridtest::NewShownGrid(Form, 4, 11);
        for (Integer R = 0; R < 11; ++R)
            G->SetCells(1, R, "r" + std::to_string(R));
        G->MouseActions()->SetDisjunctRowSelect(true);
        G->MouseActions()->RowSelectPersistent = true;
        G->HideRow(2);
        K.Act();
        Texts Marked;
        for (Integer R = 0; R < G->RowCount(); ++R)
            if (G->RowMarkShown(R))
                Marked.push_back(G->Cells(1, R));
        if (K.Marked == Texts{"@cursor"})
            EXPECT_EQ(Marked, Texts{G->Cells(1, G->Row())}) << K.Name;
        else if (!K.Marked.empty())
            EXPECT_EQ(Marked, K.Marked) << K.Name;
        if (!K.Shown.empty())
            EXPECT_EQ(Column(1), K.Shown) << K.Name;
    }
}

// A removed column takes the program's objects in its cells along: a column added later, in
// its place or at the end, starts with none.
TEST_F(RowEditsTest, AColumnAddedAfterARemovedOneHoldsNoneOfItsObjects)
{
    static TObject Tag[11];
    const std::pair<const char*, std::function<void(TDidAririzEvar*)>> Adds[] = {
        {"inserted in its place", [](TDidAririzEvar* X) { X->InsertCols(2, 1); }},
        {"inserted at the end", [](TDidAririzEvar* X) { X->InsertCols(X->ColCount(), 1); }},
        {"one more column", [](TDidAririzEvar* X) { X->SetColCount(X->ColCount() + 1); }},
    };
    for (const auto& [Name, Add] : Adds) {
        TDidAririzEvar* X = gridtest::NewShownGrid(Form, 4, 11);
        for (Integer R = 1; R < 11; ++R)
            X->SetObjects(2, R, &Tag[R]);
        X->RemoveCols(2, 1);
        Add(X);
        ASSERT_EQ(X->ColCount(), 4) << Name;
        for (Integer C = 0; C < X->ColCount(); ++C)
            for (Integer R = 0; R < X->RowCount(); ++R)
                EXPECT_EQ(X->Objects(C, R), nullptr) << Name << ": cell " << C << "," << R;
        X->Free();
    }
}

TEST_F(RowEditsTest, ColumnEditsAndClearing)
{
    for (Integer R = 0; R < 11; ++R) {
        G->SetCells(2, R, "b" + std::to_string(R));
        G->SetCells(3, R, "c" + std::to_string(R));
    }
    G->SetColWidths(3, 90);
    G->InsertCols(2, 1);
    EXPECT_EQ(G->ColCount(), 5);
    EXPECT_EQ(G->Cells(2, 1), "");
    EXPECT_EQ(G->Cells(3, 1), "b1");
    EXPECT_EQ(G->ColWidths(4), 90);
    G->RemoveCols(2, 1);
    EXPECT_EQ(G->Cells(2, 1), "b1");
    EXPECT_EQ(G->ColWidths(3), 90);
    G->MergeCols(2, 3, "-");
    EXPECT_EQ(G->ColCount(), 3);
    EXPECT_EQ(G->Cells(2, 4), "b4-c4");
    G->ClearNormalRows(1, 2);
    EXPECT_EQ(G->Cells(1, 1), "");
    EXPECT_EQ(G->Cells(0, 1), "");
    EXPECT_EQ(G->Cells(1, 3), "r3");
    G->ClearCols(2, 1);
    EXPECT_EQ(G->Cells(2, 0), "");
    Integer C = -1, R = -1;
    EXPECT_TRUE(G->IsCell("r5", C, R));
    EXPECT_EQ(C, 1);
    EXPECT_EQ(R, 5);
    EXPECT_FALSE(G->IsCell("none", C, R));
}

TEST_F(RowEditsTest, MovesCarryMarksFlagsAndTheSortColumn)
{
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(2, true);
    G->SetRowModified(2, true);
    G->InitSortXRef();
    G->MoveRow(2, 6);
    EXPECT_EQ(G->Cells(1, 6), "r2");
    EXPECT_TRUE(G->GetRowSelect(6));
    EXPECT_FALSE(G->GetRowSelect(2));
    EXPECT_TRUE(G->GetRowModified(6));
    EXPECT_EQ(G->SortXRef()[6], 2);
    // The sort column follows its cells, to the left and to the right.
    G->SortSettings()->Column = 1;
    G->MoveColumn(1, 3);
    EXPECT_EQ(G->SortSettings()->Column, 3);
    G->MoveColumn(3, 2);
    EXPECT_EQ(G->SortSettings()->Column, 2);
    G->MoveColumn(1, 3);
    EXPECT_EQ(G->SortSettings()->Column, 1);
}

TEST_F(RowEditsTest, MergeAndSplitRunsOfEqualCells)
{
    for (Integer R = 1; R < 11; ++R)
        G->SetCells(2, R, R < 4 ? "a" : (R < 6 ? "b" : std::to_string(R)));
    G->MergeColumnCells(2, true);
    EXPECT_TRUE(G->IsMergedCell(2, 2));
    EXPECT_EQ(G->CellSpan(2, 1).Y, 2);
    EXPECT_EQ(G->CellSpan(2, 4).Y, 1);
    EXPECT_FALSE(G->IsMergedCell(2, 7));
    G->SplitColumnCells(2);
    EXPECT_FALSE(G->IsMergedCell(2, 2));
    G->SetCells(2, 1, "z");
    G->SetCells(3, 1, "z");
    G->MergeRowCells(1, true);
    EXPECT_TRUE(G->IsMergedCell(3, 1));
    G->SplitAllCells();
    EXPECT_FALSE(G->IsMergedCell(3, 1));
}

// Merging and splitting the cells of a row go by what the row shows, whatever columns are hidden:
// every run of equal shown texts between the fixed columns becomes one block of the shown columns
// it covers (a hidden column between them in it), no cell keeps a text other than its own, and a
// split leaves no cell of the row in a block, shown or hidden, but for the right fixed columns.
// Generated over fixed columns on both sides, hidden columns at every place and blocks through
// the row from above and in hidden columns; GRID_ROWMERGE_CASES sets the number of cases.
TEST_F(RowEditsTest, RowMergesAndSplitsFollowTheShownColumns)
{
    const char* Env = std::getenv("GRID_ROWMERGE_CASES");
    const unsigned Cases = Env && *Env ? static_cast<unsigned>(std::strtoul(Env, nullptr, 10)) : 120;
    constexpr Integer Total = 9, Row = 2;
    unsigned Failed = 0;
    for (unsigned Seed = 1; Seed <= Cases && Failed < 5; ++Seed) {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        TDidAririzEvar* X = gridtest::NewShownGrid(Form, Total, 5);
        const Integer Fixed = Pick(2), Right = Pick(2);
        X->SetFixedCols(Fixed);
        X->SetFixedRightCols(Right);
        std::vector<std::vector<std::string>> Before(5);
        for (Integer R = 0; R < 5; ++R)
            for (Integer C = 0; C < Total; ++C) {
                // Short runs of equal texts in the row, its own text in every other cell.
                const std::string T = R == Row ? std::string(1, "ab"[Pick(2)])
                                               : "c" + std::to_string(C) + "r" + std::to_string(R);
                X->SetCells(C, R, T);
                Before[R].push_back(T);
            }
        std::ostringstream Setup;
        Setup << "seed " << Seed << ": fixed " << Fixed << ", right fixed " << Right << ", row";
        for (Integer C = 0; C < Total; ++C)
            Setup << " " << Before[Row][C];
        std::vector<Integer> Hidden;
        for (Integer N = Pick(4); N > 0; --N) {
            const Integer C = Fixed + Pick(Total - Fixed - Right);
            if (!X->IsHiddenColumn(C) && X->ColCount() > Fixed + Right + 1) {
                X->HideColumn(C);
                Hidden.push_back(C);
                Setup << ", hidden " << C;
            }
        }
        std::ostringstream Out;
        auto Real = [&](Integer D) { return X->RealColIndex(D); };
        const Integer Last = X->ColCount() - X->FixedRightCols() - 1;
        X->MergeRowCells(Row, true);
        for (Integer D = 0; D < X->ColCount(); ++D) {
            // The run of equal shown texts the cell is in, in the columns that merge.
            Integer L = D, Rt = D;
            if (D >= Fixed && D <= Last) {
                while (L - 1 >= Fixed && Before[Row][Real(L - 1)] == Before[Row][Real(D)])
                    --L;
                while (Rt + 1 <= Last && Before[Row][Real(Rt + 1)] == Before[Row][Real(D)])
                    ++Rt;
            }
            const TGridRect B = X->ShownBlock(D, Row);
            if (B.Left != L || B.Right != Rt || B.Top != Row || B.Bottom != Row)
                Out << "shown column " << D << " is in the block " << B.Left << "-" << B.Right << " of rows "
                    << B.Top << "-" << B.Bottom << ", expected " << L << "-" << Rt << "\n";
            if (X->GetCellEx(Real(D), Row) != Before[Row][Real(L)])
                Out << "shown column " << D << " shows \"" << X->GetCellEx(Real(D), Row) << "\"\n";
        }
        for (Integer R = 0; R < 5; ++R)
            for (Integer C = 0; C < Total; ++C)
                if (X->Cells(C, R) != Before[R][C])
                    Out << "real column " << C << " row " << R << " holds \"" << X->Cells(C, R) << "\"\n";
        // Blocks through the row from the row above, and in a hidden column, are split too.
        const Integer Down = Fixed + Pick(Last - Fixed + 1);
        if (!X->IsMergedCell(Real(Down), Row - 1) && !X->IsMergedCell(Real(Down), Row + 1))
            X->MergeCells(Real(Down), Row - 1, 1, 3);
        if (!Hidden.empty())
            X->MergeCells(Hidden.front(), Row - 1, 1, 2);
        X->SplitRowCells(Row);
        std::vector<bool> RightFixed(Total);
        for (Integer D = Last + 1; D < X->ColCount(); ++D)
            RightFixed[static_cast<std::size_t>(Real(D))] = true;
        for (Integer C = 0; C < Total; ++C)
            if (!RightFixed[static_cast<std::size_t>(C)] && X->IsMergedCell(C, Row))
                Out << "after the split real column " << C << " is in a block\n";
        for (Integer C = 0; C < Total; ++C)
            if (X->Cells(C, Row) != Before[Row][C])
                Out << "after the split real column " << C << " holds \"" << X->Cells(C, Row) << "\"\n";
        X->Free();
        if (!Out.str().empty()) {
            ADD_FAILURE() << Setup.str() << "\n" << Out.str();
            ++Failed;
        }
    }
}

// A listener that writes what it hears into a shared log.
class TLogNotifier : public TGridChangeNotifier {
public:
    TLogNotifier(TComponent* AOwner, std::string AName, std::vector<std::string>& ALog)
        : TGridChangeNotifier(AOwner), Name(std::move(AName)), Log(ALog)
    {
    }
    void CellsChanged(const TRect& R) override
    {
        Log.push_back(Name + " " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                      std::to_string(R.Right) + "," + std::to_string(R.Bottom));
    }
    std::string Name;
    std::vector<std::string>& Log;
};

TEST_F(RowEditsTest, ChangeListenersHearEveryEditInRegistrationOrder)
{
    std::vector<std::string> Log;
    G->OnCellsChanged = [&](TObject*, const TRect& R) {
        Log.push_back("event " + std::to_string(R.Top) + "," + std::to_string(R.Bottom));
    };
    auto* A = New<TLogNotifier>(Form, "A", Log);
    auto* B = New<TLogNotifier>(Form, "B", Log);
    G->RegisterNotifier(B);
    G->RegisterNotifier(A);
    G->RemoveRows(2, 1);
    EXPECT_EQ(Log, (Texts{"event 2,3", "B 0,2,3,3", "A 0,2,3,3"}));
    Log.clear();
    G->InsertRows(4, 2);
    G->RemoveCols(2, 1);
    G->ClearRect(1, 1, 2, 2);
    EXPECT_EQ(Log, (Texts{"event 4,6", "B 0,4,3,6", "A 0,4,3,6", "event 0,11", "B 2,0,3,11", "A 2,0,3,11",
                          "event 1,2", "B 1,1,2,2", "A 1,1,2,2"}));
    // Unregistered or destroyed listeners hear nothing more.
    G->UnRegisterNotifier(B);
    B->Free();
    Log.clear();
    G->RemoveRowsInternal(1, 1);
    EXPECT_EQ(Log, (Texts{"event 1,2", "A 0,1,2,2"}));
    A->Free();
    Log.clear();
    G->Clear();
    EXPECT_EQ(Log.size(), 1u);
}

TEST_F(RowEditsTest, ClearingKeepsPropertiesOnlyWhenAskedAndClearAllReachesHiddenRows)
{
    G->SetColors(1, 2, 0x0000FF);
    G->SetKeepPropsOnClear(true);
    G->Clear();
    EXPECT_EQ(G->Cells(1, 2), "");
    EXPECT_EQ(G->GetColors(1, 2), static_cast<TColor>(0x0000FF)) << "texts only";
    G->SetKeepPropsOnClear(false);
    G->SetCells(1, 2, "x");
    G->Clear();
    EXPECT_EQ(G->GetColors(1, 2), clNone);

    G->SetCells(1, 3, "hidden text");
    G->SetCells(1, 4, "shown text");
    G->HideRow(3);
    G->Clear();
    G->UnHideRowsAll();
    EXPECT_EQ(G->Cells(1, 3), "hidden text") << "Clear leaves hidden rows";
    G->HideRow(3);
    G->ClearAll();
    EXPECT_TRUE(G->IsHiddenRow(3)) << "the row stays hidden";
    G->UnHideRowsAll();
    EXPECT_EQ(G->Cells(1, 3), "");
    EXPECT_EQ(G->Cells(1, 4), "");
}

TEST_F(RowEditsTest, RemovingSelectedAndUnselectedColumns)
{
    auto Headers = [&] {
        Texts H;
        for (Integer C = 0; C < G->ColCount(); ++C)
            H.push_back(G->Cells(C, 0));
        return H;
    };
    auto Reset = [&] {
        G->SetColCount(6);
        for (Integer C = 0; C < 6; ++C)
            G->SetCells(C, 0, "c" + std::to_string(C));
        G->ClearColSelect();
    };
    Reset();
    G->SelectCells(2, 1, 3, 2);
    G->RemoveSelectedCols();
    EXPECT_EQ(Headers(), (Texts{"c0", "c1", "c4", "c5"}));
    Reset();
    G->SelectCells(2, 1, 3, 2);
    G->RemoveUnSelectedCols();
    EXPECT_EQ(Headers(), (Texts{"c0", "c2", "c3"})) << "fixed columns stay";

    G->MouseActions()->SetDisjunctColSelect(true);
    Reset();
    G->SetColSelect(1, true);
    G->SetColSelect(4, true);
    G->RemoveSelectedCols();
    EXPECT_EQ(Headers(), (Texts{"c0", "c2", "c3", "c5"}));
    EXPECT_EQ(G->GetColSelectCount(), 0);
    Reset();
    G->SetColSelect(1, true);
    G->SetColSelect(4, true);
    G->RemoveUnSelectedCols();
    EXPECT_EQ(Headers(), (Texts{"c0", "c1", "c4"}));
    EXPECT_EQ(G->GetColSelectCount(), 0);
}

TEST_F(RowEditsTest, RemoveRowsInternalFreesRecordsAndMovesHiddenRows)
{
    G->SetColors(1, 3, 0x00FF00);
    G->HideRow(8); // real row 8
    G->RemoveRowsInternal(2, 2);
    EXPECT_EQ(Column(1), (Texts{"r0", "r1", "r4", "r5", "r6", "r7", "r9", "r10"}));
    EXPECT_EQ(G->GetColors(1, 2), clNone);
    G->UnHideRowsAll();
    EXPECT_EQ(G->Cells(1, 6), "r8") << "the hidden row came up two places";
    // Starts at or beyond the last row are ignored; counts are cut at the end.
    const Integer Rows = G->RowCount();
    G->RemoveRowsInternal(Rows, 1);
    G->RemoveRowsEx(Rows + 3, 2);
    EXPECT_EQ(G->RowCount(), Rows);
    G->RemoveRowsInternal(Rows - 1, 5);
    EXPECT_EQ(G->RowCount(), Rows - 1);
}

// Texts "a" along one line (a row or a column) to merge, every other cell a text of its own.
void FillAroundALine(TDidAririzEvar* X, Integer Cols, Integer Rows,
                     const std::function<bool(Integer, Integer)>& OnLine)
{
    for (Integer R = 0; R < Rows; ++R)
        for (Integer C = 0; C < Cols; ++C)
            X->SetCells(C, R,
                        OnLine(C, R) ? std::string("a") : "c" + std::to_string(C) + "r" + std::to_string(R));
}

// Every cell names as its block the block each of that block's cells names, and the cells off the
// merged line keep their own texts.
void ExpectEveryCellInOneBlock(TDidAririzEvar* X, Integer Cols, Integer Rows,
                               const std::function<bool(Integer, Integer)>& OnLine)
{
    for (Integer R = 0; R < Rows; ++R)
        for (Integer C = 0; C < Cols; ++C) {
            const TGridRect B = X->ShownBlock(C, R);
            for (Integer Y = B.Top; Y <= B.Bottom; ++Y)
                for (Integer Z = B.Left; Z <= B.Right; ++Z) {
                    const TGridRect O = X->ShownBlock(Z, Y);
                    EXPECT_TRUE(O.Left == B.Left && O.Top == B.Top && O.Right == B.Right &&
                                O.Bottom == B.Bottom)
                        << "cell " << C << "," << R << " is in the block " << B.Left << "," << B.Top << "-"
                        << B.Right << "," << B.Bottom << ", its cell " << Z << "," << Y << " in " << O.Left
                        << "," << O.Top << "-" << O.Right << "," << O.Bottom;
                }
            if (!OnLine(C, R))
                EXPECT_EQ(X->Cells(C, R), "c" + std::to_string(C) + "r" + std::to_string(R));
        }
}

} // namespace

// Merging the runs of equal texts of a row by texts alone meets blocks the grid holds already: a
// block coming down through the row from above, one starting in the row and reaching below it,
// one reaching from a fixed column into the row's normal cells. Whatever it merges, every cell
// ends in one block only: each cell of a block names that same block as its own.
TEST_F(RowEditsTest, MergingARowByTextsLeavesNoCellInTwoBlocks)
{
    struct TCase {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Blocks;
    } const Cases[] = {
        {"a block of two rows starting in the row", [](TDidAririzEvar* X) { X->MergeCells(3, 2, 1, 2); }},
        {"a block of 2 by 2 cells from the row above", [](TDidAririzEvar* X) { X->MergeCells(3, 1, 2, 2); }},
        {"a block from the fixed column into the normal cells",
         [](TDidAririzEvar* X) {
             X->SetFixedCols(1);
             X->MergeCells(0, 2, 3, 1);
         }},
        {"a block of three rows through the row", [](TDidAririzEvar* X) { X->MergeCells(3, 1, 1, 3); }},
        {"a block of two columns in the row", [](TDidAririzEvar* X) { X->MergeCells(2, 2, 2, 1); }},
    };
    constexpr Integer Cols = 8, Rows = 5, Row = 2;
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* X = gridtest::NewShownGrid(Form, Cols, Rows);
        FillAroundALine(X, Cols, Rows, [](Integer, Integer R) { return R == Row; });
        K.Blocks(X);
        X->MergeRowCells(Row, true);
        ExpectEveryCellInOneBlock(X, Cols, Rows, [](Integer, Integer R) { return R == Row; });
        X->Free();
    }
}

// The same down a column: merging its runs of equal texts by texts alone over blocks the grid holds
// (one coming into the column from the left, one starting in it and reaching right, one from a
// fixed row into the normal cells) leaves every cell in one block only.
TEST_F(RowEditsTest, MergingAColumnByTextsLeavesNoCellInTwoBlocks)
{
    struct TCase {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Blocks;
    } const Cases[] = {
        {"a block of two columns starting in the column",
         [](TDidAririzEvar* X) { X->MergeCells(2, 3, 2, 1); }},
        {"a block of 2 by 2 cells from the column on the left",
         [](TDidAririzEvar* X) { X->MergeCells(1, 3, 2, 2); }},
        {"a block from the fixed row into the normal cells",
         [](TDidAririzEvar* X) {
             X->SetFixedRows(1);
             X->MergeCells(2, 0, 1, 3);
         }},
        {"a block of three columns through the column", [](TDidAririzEvar* X) { X->MergeCells(1, 3, 3, 1); }},
    };
    constexpr Integer Cols = 5, Rows = 8, Col = 2;
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* X = gridtest::NewShownGrid(Form, Cols, Rows);
        FillAroundALine(X, Cols, Rows, [](Integer C, Integer) { return C == Col; });
        K.Blocks(X);
        X->MergeColumnCells(Col, true);
        ExpectEveryCellInOneBlock(X, Cols, Rows, [](Integer C, Integer) { return C == Col; });
        X->Free();
    }
}

namespace {

// Every shown cell's block names the same block from each of its cells.
std::string CellsInTwoBlocks(TDidAririzEvar* X)
{
    std::ostringstream Out;
    for (Integer R = 0; R < X->RowCount(); ++R)
        for (Integer C = 0; C < X->ColCount(); ++C) {
            const TGridRect B = X->ShownBlock(C, R);
            for (Integer Y = B.Top; Y <= B.Bottom; ++Y)
                for (Integer Z = B.Left; Z <= B.Right; ++Z) {
                    const TGridRect O = X->ShownBlock(Z, Y);
                    if (O.Left != B.Left || O.Top != B.Top || O.Right != B.Right || O.Bottom != B.Bottom)
                        Out << "cell " << C << "," << R << " is in the block " << B.Left << "," << B.Top
                            << "-" << B.Right << "," << B.Bottom << ", its cell " << Z << "," << Y << " in "
                            << O.Left << "," << O.Top << "-" << O.Right << "," << O.Bottom << "\n";
                }
        }
    return Out.str();
}

} // namespace

// Every merge over the blocks a grid holds, generated: blocks of every shape and place (through
// fixed rows and columns, over hidden rows and columns, overlapping), then MergeRowCells or
// MergeColumnCells, by texts alone or not, or MergeCells of any rectangle. Afterwards, with the
// hidden rows and columns shown again, every cell lies in one block only and every text is where
// it was; MergeCells made the block asked for; a row or column merge left every block reaching
// out of its row or column as it was. GRID_MERGE_CASES sets the number of cases.
TEST_F(RowEditsTest, MergesOverBlocksLeaveEveryCellInOneBlock)
{
    const char* Env = std::getenv("GRID_MERGE_CASES");
    const unsigned Cases = Env && *Env ? static_cast<unsigned>(std::strtoul(Env, nullptr, 10)) : 300;
    constexpr Integer Size = 7;
    unsigned Failed = 0;
    for (unsigned Seed = 1; Seed <= Cases && Failed < 5; ++Seed) {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        TDidAririzEvar* X = gridtest::NewShownGrid(Form, Size, Size);
        std::ostringstream Setup;
        Setup << "seed " << Seed;
        const Integer FixedCols = Pick(2), FixedRows = Pick(2);
        X->SetFixedCols(FixedCols);
        X->SetFixedRows(FixedRows);
        for (Integer R = 0; R < Size; ++R)
            for (Integer C = 0; C < Size; ++C)
                X->SetCells(C, R, Pick(3) == 0 ? "c" + std::to_string(C) + "r" + std::to_string(R) : "a");
        for (Integer N = Pick(4); N > 0; --N) {
            const Integer C = Pick(Size), R = Pick(Size), W = 1 + Pick(3), H = 1 + Pick(3);
            X->MergeCells(C, R, std::min(W, Size - C), std::min(H, Size - R));
            Setup << ", block " << C << "," << R << " " << W << "x" << H;
        }
        std::vector<std::vector<std::string>> Before(Size);
        for (Integer R = 0; R < Size; ++R)
            for (Integer C = 0; C < Size; ++C)
                Before[R].push_back(X->Cells(C, R));
        if (Pick(2) == 0) {
            const Integer C = FixedCols + Pick(Size - FixedCols);
            X->HideColumn(C);
            Setup << ", hidden column " << C;
        }
        if (Pick(2) == 0) {
            const Integer R = FixedRows + Pick(Size - FixedRows);
            X->HideRow(R);
            Setup << ", hidden row " << R;
        }
        // The blocks as shown before the merge.
        std::vector<TGridRect> Blocks;
        for (Integer R = 0; R < X->RowCount(); ++R)
            for (Integer C = 0; C < X->ColCount(); ++C)
                if (const TGridRect B = X->ShownBlock(C, R);
                    B.Left == C && B.Top == R && (B.Right > B.Left || B.Bottom > B.Top))
                    Blocks.push_back(B);
        std::ostringstream Out;
        const bool ByTexts = Pick(2) == 0;
        switch (Pick(3)) {
        case 0: {
            const Integer R = Pick(X->RowCount());
            Setup << ", MergeRowCells(" << R << ", " << ByTexts << ")";
            X->MergeRowCells(R, ByTexts);
            for (const TGridRect& B : Blocks)
                if ((B.Top < R || B.Bottom > R) && (B.Top <= R && B.Bottom >= R)) {
                    const TGridRect A = X->ShownBlock(B.Left, B.Top);
                    if (A.Left != B.Left || A.Top != B.Top || A.Right != B.Right || A.Bottom != B.Bottom)
                        Out << "the block " << B.Left << "," << B.Top << "-" << B.Right << "," << B.Bottom
                            << " through the row is now " << A.Left << "," << A.Top << "-" << A.Right << ","
                            << A.Bottom << "\n";
                }
            break;
        }
        case 1: {
            const Integer C = Pick(Size);
            Setup << ", MergeColumnCells(" << C << ", " << ByTexts << ")";
            X->MergeColumnCells(C, ByTexts);
            if (X->NumHiddenColumns() == 0)
                for (const TGridRect& B : Blocks)
                    if ((B.Left < C || B.Right > C) && (B.Left <= C && B.Right >= C)) {
                        const TGridRect A = X->ShownBlock(B.Left, B.Top);
                        if (A.Left != B.Left || A.Top != B.Top || A.Right != B.Right || A.Bottom != B.Bottom)
                            Out << "the block " << B.Left << "," << B.Top << "-" << B.Right << "," << B.Bottom
                                << " through the column is now " << A.Left << "," << A.Top << "-" << A.Right
                                << "," << A.Bottom << "\n";
                    }
            break;
        }
        default: {
            const Integer C = Pick(X->ColCount()), R = Pick(X->RowCount());
            const Integer W = std::min(1 + Pick(3), X->ColCount() - C),
                          H = std::min(1 + Pick(3), X->RowCount() - R);
            Setup << ", MergeCells(" << C << ", " << R << ", " << W << ", " << H << ")";
            X->MergeCells(X->RealColIndex(C), R, W, H);
            const TGridRect A = X->ShownBlock(C, R);
            if (A.Left != C || A.Top != R || A.Right < C + W - 2 || A.Bottom != R + H - 1)
                Out << "MergeCells made the block " << A.Left << "," << A.Top << "-" << A.Right << ","
                    << A.Bottom << "\n";
            break;
        }
        }
        Out << CellsInTwoBlocks(X);
        X->UnHideColumnsAll();
        X->UnHideRowsAll();
        Out << CellsInTwoBlocks(X);
        for (Integer R = 0; R < Size; ++R)
            for (Integer C = 0; C < Size; ++C)
                if (X->Cells(C, R) != Before[R][C])
                    Out << "cell " << C << "," << R << " holds \"" << X->Cells(C, R) << "\"\n";
        X->Free();
        if (!Out.str().empty()) {
            ADD_FAILURE() << Setup.str() << "\n" << Out.str();
            ++Failed;
        }
    }
}
