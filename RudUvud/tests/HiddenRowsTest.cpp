// Hidden rows and columns: the maps both ways, hiding and showing round trips, hide levels,
// scrolling into view, selection parking and the save range.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

namespace {

class HiddenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 10);
        for (Integer R = 0; R < 10; ++R)
            for (Integer C = 0; C < 5; ++C)
                G->SetCells(C, R, "r" + std::to_string(R) + "c" + std::to_string(C));
    }
    void TearDown() override { Form->Free(); }
    // The first cell of every display row, as the row's name.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> V;
        for (Integer R = 0; R < G->RowCount(); ++R)
            V.push_back(G->Cells(0, R));
        return V;
    }
    std::vector<std::string> Names(std::initializer_list<int> Rows)
    {
        std::vector<std::string> V;
        for (int R : Rows)
            V.push_back("r" + std::to_string(R) + "c0");
        return V;
    }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

TEST_F(HiddenTest, RowMapsBothWays)
{
    for (Integer I = -3; I < 12; ++I) {
        EXPECT_EQ(G->RealRowIndex(I), I);
        EXPECT_EQ(G->DisplRowIndex(I), I);
        EXPECT_EQ(G->RealColIndex(I), I);
        EXPECT_EQ(G->DisplColIndex(I), I);
    }
    G->HideRows(2, 4);
    EXPECT_EQ(G->RowCount(), 7);
    EXPECT_EQ(G->NumHiddenRows(), 3);
    EXPECT_EQ(G->TotalRowCount(), 10);
    struct Case {
        Integer Real, Displ;
    } RealToDispl[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {9, 6}};
    for (const Case& K : RealToDispl)
        EXPECT_EQ(G->DisplRowIndex(K.Real), K.Displ) << "real " << K.Real;
    Case DisplToReal[] = {{0, 0}, {1, 1}, {5, 2}, {6, 3}, {9, 6}, {11, 8}, {-1, -1}};
    for (const Case& K : DisplToReal)
        EXPECT_EQ(G->RealRowIndex(K.Displ), K.Real) << "display " << K.Displ;
    for (Integer R = 0; R < 10; ++R)
        EXPECT_EQ(G->IsHiddenRow(R), R >= 2 && R <= 4) << R;
    EXPECT_EQ(Shown(), Names({0, 1, 5, 6, 7, 8, 9}));
    EXPECT_EQ(G->GetCellsEx(1, 3), "r3c1") << "a hidden row is read inside its entry";
    EXPECT_EQ(G->GetCellsEx(1, 6), "r6c1");
}

TEST_F(HiddenTest, HidingAroundAHiddenRowAndShowingBack)
{
    G->SetRowHeights(2, 30);
    G->SetRowHeights(4, 40);
    TCellProperties* CP = G->GetCellProperties(3, 4);
    G->HideRow(3);
    ASSERT_EQ(G->RowCount(), 9);
    G->HideRows(2, 4);
    EXPECT_EQ(G->RowCount(), 7) << "only rows 2 and 4 were left to hide";
    EXPECT_EQ(G->NumHiddenRows(), 3);
    EXPECT_EQ(G->HiddenRowStore()[0].Height, 30);
    EXPECT_EQ(G->HiddenRowStore()[2].Height, 40);

    G->UnHideRows(5, 6);
    EXPECT_EQ(G->RowCount(), 7) << "a range starting at a shown row restores nothing";
    G->UnHideRows(2, 4);
    EXPECT_EQ(G->RowCount(), 10);
    EXPECT_EQ(Shown(), Names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(G->RowHeights(2), 30);
    EXPECT_EQ(G->RowHeights(4), 40);
    EXPECT_EQ(G->GetCellProperties(3, 4), CP) << "the record came back with its row";
    EXPECT_EQ(G->RowHeights(5), 22);
}

TEST_F(HiddenTest, HiddenColumnsTravelWithHiddenRows)
{
    G->HideColumn(2);
    ASSERT_EQ(G->ColCount(), 4);
    G->HideRow(6);
    G->UnHideRow(6);
    G->UnHideColumn(2);
    for (Integer C = 0; C < 5; ++C)
        EXPECT_EQ(G->Cells(C, 6), "r6c" + std::to_string(C));
}

TEST_F(HiddenTest, ColumnMapsWidthsAndLimits)
{
    for (Integer C = 0; C < 5; ++C)
        G->SetColWidths(C, 50 + C);
    G->HideColumn(1);
    EXPECT_EQ(G->ColCount(), 4);
    EXPECT_EQ(G->NumHiddenColumns(), 1);
    EXPECT_EQ(G->TotalColCount(), 5);
    EXPECT_EQ(G->RealColIndex(1), 2);
    EXPECT_EQ(G->DisplColIndex(2), 1);
    EXPECT_EQ(G->DisplColIndex(1), 1);
    // Past the table of hidden columns every real column is shown: the maps go on one apart.
    EXPECT_EQ(G->RealColIndex(600), 601);
    EXPECT_EQ(G->RealColIndex(511), 512);
    EXPECT_EQ(G->DisplColIndex(601), 600);
    EXPECT_EQ(G->RealColIndex(-1), 0) << "a display column with no visible real column";
    EXPECT_EQ(G->ColWidths(1), 52);
    EXPECT_EQ(G->ColWidths(3), 54);
    G->UnHideColumn(1);
    for (Integer C = 0; C < 5; ++C)
        EXPECT_EQ(G->ColWidths(C), 50 + C);
    // Every column hidden one after another: the last one stays.
    for (Integer C = 0; C < 5; ++C)
        G->HideColumn(C);
    EXPECT_EQ(G->ColCount(), 1);
    EXPECT_EQ(G->RealColIndex(0), 4);
    // Indexes outside the table are ignored rather than written.
    G->HideColumns(-5, -1);
    G->UnHideColumn(9000);
    G->SetVisibleCol(9000, false);
    G->UnHideColumnsAll();
    EXPECT_EQ(G->ColCount(), 5);
    EXPECT_EQ(G->NumHiddenColumns(), 0);
    // Writing the table entry hides and shows the real column whole: the count, the shown
    // columns and the maps follow, and writing it twice changes nothing more.
    G->SetVisibleCol(2, false);
    G->SetVisibleCol(2, false);
    EXPECT_FALSE(G->VisibleCol(2));
    EXPECT_TRUE(G->VisibleCol(1));
    EXPECT_TRUE(G->VisibleCol(9000));
    EXPECT_EQ(G->NumHiddenColumns(), 1);
    EXPECT_EQ(G->ColCount(), 4);
    EXPECT_EQ(G->RealColIndex(2), 3);
    G->SetVisibleCol(2, true);
    G->SetVisibleCol(2, true);
    EXPECT_EQ(G->NumHiddenColumns(), 0);
    EXPECT_EQ(G->ColCount(), 5);
    for (Integer C = 0; C < 5; ++C)
        EXPECT_EQ(G->ColWidths(C), 50 + C);
}

TEST_F(HiddenTest, HideLevelsKeepRealIndexes)
{
    G->HideRowList({2, 3});         // level 0: real 2, 3
    G->HideRowList({2});            // level 1: display 2 = real 4
    EXPECT_TRUE(G->IsHiddenRow(4)); // the entry knows its real row
    EXPECT_EQ(G->GetCellsEx(0, 4), "r4c0");
    EXPECT_EQ(G->GetCellsEx(0, 1), "r1c0");
    EXPECT_EQ(G->RealRowIndex(2), 5);
    EXPECT_EQ(Shown(), Names({0, 1, 5, 6, 7, 8, 9}));
    G->UnHideRowList();
    EXPECT_EQ(Shown(), Names({0, 1, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(G->HideLevel(), 2) << "restoring the top level does not pop it";
    G->RemoveLastHideLevel(); // level 1 again: nothing of it is hidden any more
    G->RemoveLastHideLevel();
    EXPECT_EQ(G->HideLevel(), 0);
    EXPECT_EQ(Shown(), Names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(HiddenTest, RowListRoundTripKeepsTheFooterRowLast)
{
    G->FloatingFooter()->SetVisible(true);
    G->SetRowHeights(7, 33);
    G->HideRowList({1, 4, 7});
    EXPECT_EQ(G->RowCount(), 7);
    EXPECT_EQ(G->Cells(0, 6), "r9c0");
    G->UnHideRowList();
    EXPECT_EQ(Shown(), Names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(G->RowHeights(7), 33);
    G->FloatingFooter()->SetVisible(false);
}

TEST_F(HiddenTest, UnhideAllRestoresEverything)
{
    G->HideRows(1, 2);
    G->HideRow(5);
    G->HideRowList({4});
    G->UnHideRowsAll();
    EXPECT_EQ(Shown(), Names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(G->NumHiddenRows(), 0);
}

TEST_F(HiddenTest, ScrollInViewCentresOutsideCells)
{
    G->SetRowCount(200);
    G->SetTopRow(1);
    G->ScrollInView(1, 3);
    EXPECT_EQ(G->TopRow(), 1) << "a visible cell moves nothing";
    G->ScrollInView(1, 100);
    EXPECT_EQ(G->Row(), 100);
    EXPECT_EQ(G->TopRow(), 100 - G->VisibleRowCount() / 2);
    G->ScrollInView(1, 2);
    EXPECT_EQ(G->TopRow(), 1) << "not before the first scrollable row";
    G->ScrollInView(1, 500);
    EXPECT_EQ(G->Row(), 2);
}

TEST_F(HiddenTest, SelectionParking)
{
    G->SetSelection(TGridRect{1, 2, 3, 4});
    G->HideSelection();
    EXPECT_EQ(G->Selection().Left, G->ColCount());
    G->UnHideSelection();
    EXPECT_EQ(G->Selection(), (TGridRect{1, 2, 3, 4}));
    G->SetSelection(TGridRect{1, 8, 1, 8});
    G->HideSelection();
    G->SetRowCount(5);
    G->UnHideSelection();
    EXPECT_EQ(G->Selection(), (TGridRect{1, 1, 1, 1}));
}

TEST_F(HiddenTest, SaveRangeAndUsedCells)
{
    G->SetFixedFooters(1);
    G->SetIncludeFixedCells(false);
    EXPECT_EQ(G->GetSaveStartRow(), 1);
    EXPECT_EQ(G->GetSaveEndRow(), 8);
    EXPECT_EQ(G->GetSaveRowCount(), 8);
    EXPECT_EQ(G->GetSaveStartCol(), 1);
    EXPECT_EQ(G->GetSaveColCount(), 4);
    G->SetIncludeFixedCells(true);
    EXPECT_EQ(G->GetSaveRowCount(), 10);
    auto* E = New<TDidAririzEvar>(Form);
    EXPECT_EQ(E->GetUsedCells(), (TRect{0, 0, 0, 0}));
    E->SetCells(3, 2, "x");
    E->SetCells(1, 6, "y");
    EXPECT_EQ(E->GetUsedCells(), (TRect{1, 2, 3, 6}));
}

} // namespace

namespace {

// Rows move as whole row objects when few move in a wide grid, cell by cell otherwise: both
// ways must give the same rows, heights and records.
TEST(HiddenRowMoves, NarrowAndWideGridsAgree)
{
    for (Integer Cols : {2, 40}) {
        SCOPED_TRACE(testing::Message() << Cols << " columns");
        TForm* F = gridtest::NewForm();
        TDidAririzEvar* G = gridtest::NewShownGrid(F, Cols, 12);
        for (Integer R = 0; R < 12; ++R) {
            G->SetCells(Cols - 1, R, std::to_string(R));
            G->SetRowHeights(R, 20 + R);
        }
        TCellProperties* CP = G->GetCellProperties(0, 6);
        auto Shown = [&] {
            std::string S;
            for (Integer R = 0; R < G->RowCount(); ++R)
                S += G->Cells(Cols - 1, R) + "/" + std::to_string(G->RowHeights(R)) + " ";
            return S;
        };
        const std::string All = Shown();
        G->HideRows(2, 3);
        G->HideRowList({1, 4});
        EXPECT_EQ(Shown(), "0/20 4/24 5/25 7/27 8/28 9/29 10/30 11/31 ");
        G->UnHideRows(2, 3);
        EXPECT_EQ(Shown(), "0/20 2/22 3/23 4/24 5/25 7/27 8/28 9/29 10/30 11/31 ");
        G->UnHideRowList();
        EXPECT_EQ(Shown(), All);
        EXPECT_EQ(G->GetCellProperties(0, 6), CP);
        G->InsertRowsEx(3, 2);
        EXPECT_EQ(G->Cells(Cols - 1, 5), "3");
        EXPECT_EQ(G->Cells(Cols - 1, 3), "");
        G->IRemoveRows(3, 2);
        EXPECT_EQ(Shown(), All);
        F->Free();
    }
}

} // namespace

namespace {

TEST(GridMoves, ColumnsMoveWithTheirCellsWidthsAndHiddenNeighbours)
{
    TForm* F = gridtest::NewForm();
    TDidAririzEvar* G = gridtest::NewShownGrid(F, 5, 6);
    for (Integer C = 0; C < 5; ++C) {
        G->SetCells(C, 1, "c" + std::to_string(C));
        G->SetColWidths(C, 40 + C);
    }
    TCellProperties* CP = G->GetCellProperties(1, 2);
    G->HideColumn(2);
    G->HideRow(3);
    G->SetCol(1);
    G->MoveColumn(1, 3); // the display column of c1 goes after c4
    std::string Row;
    for (Integer C = 0; C < G->ColCount(); ++C)
        Row += G->GetCellEx(G->RealColIndex(C), 1) + "/" + std::to_string(G->ColWidths(C)) + " ";
    EXPECT_EQ(Row, "c0/40 c3/43 c4/44 c1/41 ");
    EXPECT_EQ(G->Col(), 3) << "the current column follows its column";
    EXPECT_EQ(G->GetCellProperties(G->RealColIndex(3), 2), CP);
    G->UnHideColumnsAll();
    G->UnHideRowsAll();
    std::string All;
    for (Integer C = 0; C < G->ColCount(); ++C)
        All += G->Cells(C, 1) + " ";
    EXPECT_EQ(All, "c0 c2 c3 c4 c1 ");
    EXPECT_EQ(G->ColWidths(1), 42);

    G->SetRowHeights(2, 33);
    G->MoveRow(2, 4);
    EXPECT_EQ(G->RowHeights(4), 33) << "heights travel with their rows";
    EXPECT_EQ(G->GetCellProperties(4, 4), CP);
    F->Free();
}

} // namespace

namespace {

// An object the program put straight into a cell's slot stays with the cell when a block comes
// over it, by a merge or by its column moved into the block, on a shown or a hidden row: the
// record the cell takes in the block holds it.
TEST_F(HiddenTest, AProgramsObjectStaysInACellABlockComesOver)
{
    static TObject Tag;
    for (const bool ByMove : {false, true})
        for (const bool Hidden : {false, true}) {
            SCOPED_TRACE(std::string(ByMove ? "column moved into a block" : "merged over") +
                         (Hidden ? ", row hidden" : ", row shown"));
            SetUp();
            // Real row 5 holds the object in the column titled r0c3.
            G->SetObjects(3, 5, &Tag);
            if (Hidden)
                G->HideRow(5);
            // Display rows 4 .. 5 reach real row 5 (with it hidden, real rows 4 .. 6).
            if (ByMove) {
                G->MergeCells(1, 4, 2, 2);
                G->MoveColumn(3, 2); // r0c3 goes between the block's two columns
            } else {
                G->MergeCells(2, 4, 2, 2);
            }
            G->UnHideRowsAll();
            Integer C = 0;
            while (C < G->ColCount() && G->Cells(C, 0) != "r0c3")
                ++C;
            ASSERT_LT(C, G->ColCount());
            TObject* O = G->Objects(C, 5);
            const TCellProperties* CP = G->AsRecord(O);
            EXPECT_EQ(CP ? CP->CellObject() : O, &Tag) << "the program's object is gone";
            EXPECT_GT(G->BlockBase(C, 5).SpanX, 0) << "the cell is not in the block";
            EXPECT_EQ(G->GetObjectEx(C, 5), &Tag);
            TearDown();
        }
    SetUp();
}

// HiddenRow answers a hidden row's stored cells by its real index, nothing for a shown row;
// GetAllColCount counts hidden columns too.
TEST_F(HiddenTest, HiddenRowAndAllColumns)
{
    G->HideRows(2, 3);
    G->HideColumn(1);
    EXPECT_EQ(G->GetAllColCount(), 5);
    EXPECT_EQ(G->ColCount(), 4);
    for (Integer R : {-1, 0, 1, 4, 9, 10})
        EXPECT_EQ(G->HiddenRow(R), nullptr) << R;
    const TGridItem* E = G->HiddenRow(3);
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->Idx, 3);
    ASSERT_GE(E->Items.size(), 5u);
    EXPECT_EQ(E->Items[1].Text, "r3c1");
    EXPECT_EQ(E->Items[4].Text, "r3c4");
}

} // namespace

// A merged block keeps its base cell whatever hides rows of it (by hand, a filter, a contracted
// node): the first shown cell stands for the block, every shown cell reads the base cell's text,
// a write from any of them goes into the base cell (in its hidden row) and nowhere else, and the
// block is whole again when the rows come back. A block merged over a hidden row takes that row
// in too.
TEST_F(HiddenTest, AMergedBlockKeepsItsBaseWhateverHidesItsRows)
{
    enum TBy { ByHand, ByFilter, ByNode, MiddleByHand, MergedOverHidden };
    for (const TBy By : {ByHand, ByFilter, ByNode, MiddleByHand, MergedOverHidden}) {
        SCOPED_TRACE(::testing::Message() << "case " << By);
        TearDown();
        SetUp();
        // Columns 2..3, real rows 3..5 (r4 hidden when merged in the last case).
        if (By == MergedOverHidden) {
            G->HideRow(4);
            G->MergeCells(2, 3, 2, 2);
        } else {
            G->MergeCells(2, 3, 2, 3);
        }
        // Shown: the display rows of real rows 4 and 5, or 3 and 5.
        Integer Top = 3, Bottom = 4;
        switch (By) {
        case ByHand:
            G->HideRow(3);
            break;
        case ByFilter:
            G->OnCustomFilter = [](TObject*, Integer ARow, bool& Accept) { Accept = ARow != 3; };
            G->Filter()->Add()->Column = 0;
            G->Filter()->Items(0)->Condition = "*";
            G->ApplyFilter();
            break;
        case ByNode: // the node's rows are 2..4: contracted, real row 5 alone is shown
            G->AddNode(2, 3);
            G->ContractNode(2);
            Top = Bottom = 3;
            break;
        case MiddleByHand:
        case MergedOverHidden:
            if (By == MiddleByHand)
                G->HideRow(4);
            break;
        }
        const bool BaseHidden = By == ByHand || By == ByFilter || By == ByNode;
        ASSERT_EQ(G->IsHiddenRow(3), BaseHidden);
        ASSERT_EQ(G->RealRowIndex(Bottom), 5);
        for (Integer R = Top; R <= Bottom; ++R)
            for (Integer C = 2; C <= 3; ++C) {
                EXPECT_EQ(G->GetCellEx(C, R), "r3c2") << C << "," << R;
                EXPECT_EQ(G->BaseCell(C, R).X, 2);
                EXPECT_EQ(G->BaseCell(C, R).Y, Top);
                EXPECT_EQ(G->IsBaseCell(C, R), C == 2 && R == Top) << C << "," << R;
                const TGridRect B = G->ShownBlock(C, R);
                EXPECT_EQ((TGridRect{B.Left, B.Top, B.Right, B.Bottom}), (TGridRect{2, Top, 3, Bottom}));
                EXPECT_EQ(G->FullCell(C, R).Bottom, Bottom);
            }
        G->SetCellEx(3, Bottom, "x");
        EXPECT_EQ(G->GetCellsEx(2, 3), "x") << "the base cell took the value";
        EXPECT_EQ(G->GetCellEx(2, Top), "x");
        G->OnCustomFilter = nullptr;
        G->UnHideRowsAll();
        G->ExpandAll();
        ASSERT_EQ(G->RowCount(), 10);
        EXPECT_EQ(G->Cells(2, 3), "x");
        for (Integer R = 3; R <= 5; ++R)
            for (Integer C = 2; C <= 3; ++C) {
                if (C != 2 || R != 3)
                    EXPECT_EQ(G->Cells(C, R), "r" + std::to_string(R) + "c" + std::to_string(C))
                        << "covered cell " << C << "," << R << " keeps its text";
                EXPECT_EQ(G->GetCellEx(C, R), "x") << C << "," << R;
                EXPECT_EQ(G->BaseCell(C, R).Y, 3);
                EXPECT_EQ(G->FullCell(C, R).Bottom, 5);
            }
        G->SplitCells(3, 4);
        for (Integer R = 3; R <= 5; ++R)
            EXPECT_FALSE(G->IsMergedCell(3, R)) << R;
        EXPECT_EQ(G->GetCellEx(3, 4), "r4c3");
    }
}

// Column figures count a merged block once, by display row or by real row, when its base row is
// hidden: the block's first shown cell stands for it in view, its base cell among the real rows.
TEST_F(HiddenTest, FiguresCountABlockWithAHiddenBaseRowOnce)
{
    for (Integer R = 1; R < 10; ++R)
        G->SetCells(2, R, std::to_string(R));
    G->MergeCells(2, 3, 1, 3); // rows 3..5 hold 3
    EXPECT_EQ(G->ColumnSum(2, 1, 9), 36);
    G->HideRow(3);
    EXPECT_EQ(G->ColumnSum(2, 1, 8), 36) << "by display row";
    EXPECT_EQ(G->ColumnSum(2, 1, 9), 36) << "by real row";
}

// The check box of a merged block's base cell shows on the block's first shown cell while the
// base row is hidden, and toggling it there toggles the base cell's.
TEST_F(HiddenTest, ABlockWithAHiddenBaseRowShowsAndTogglesItsCheckBox)
{
    G->AddCheckBox(2, 3, false, false);
    G->MergeCells(2, 3, 2, 3);
    G->HideRow(3);
    EXPECT_TRUE(G->HasCheckBox(2, 3));
    EXPECT_TRUE(G->ToggleCheckBox(2, 3));
    bool State = false;
    EXPECT_TRUE(G->GetCheckBoxState(2, 3, State));
    EXPECT_TRUE(State);
    G->UnHideRow(3);
    State = false;
    EXPECT_TRUE(G->GetCheckBoxState(2, 3, State));
    EXPECT_TRUE(State) << "the base cell's check box was toggled";
}
