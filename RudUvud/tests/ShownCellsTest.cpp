// Services that take cells as the grid shows them while the texts are stored by real column: with
// a hidden column among the shown ones, each reaches the cells the user sees and leaves the
// hidden column's texts alone.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/HtmlTableCheck.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Text(Integer C, Integer R)
{
    return "c" + std::to_string(C) + "r" + std::to_string(R);
}

class ShownCells : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }

    // 6 real columns by 6 rows, one fixed row and column, every cell "c<real col>r<row>"; real
    // column 2 is hidden, so shown columns 2 to 4 are real columns 3 to 5.
    TDidAririzEvar* NewGrid()
    {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 6, 6);
        G->SetFixedRows(1);
        G->SetFixedCols(1);
        for (Integer C = 0; C < 6; ++C)
            for (Integer R = 0; R < 6; ++R)
                G->SetCells(C, R, Text(C, R));
        G->SetOptions(G->Options() + TGridOptions{goEditing, goRangeSelect});
        G->HideColumn(2);
        return G;
    }

    TForm* Form = nullptr;
};

TEST_F(ShownCells, ClearingTheSelectionKeepsAHiddenColumnBetweenSelectedOnes)
{
    TDidAririzEvar* G = NewGrid();
    // Shown columns 1 and 2 are real columns 1 and 3; real column 2 lies between them.
    G->SetSelection(TGridRect{1, 2, 2, 3});
    G->ClearSelection();
    for (Integer R = 0; R < 6; ++R)
        for (Integer C = 0; C < 6; ++C) {
            const bool Selected = (C == 1 || C == 3) && (R == 2 || R == 3);
            EXPECT_EQ(G->GetCellsEx(C, R), Selected ? "" : Text(C, R))
                << "real column " << C << ", row " << R;
        }
}

TEST_F(ShownCells, AClipboardCopyWidensTheSelectionOverTheBlocksAtItsCorners)
{
    struct Case {
        const char* Name;
        TGridRect Block;     // real column, row and extent of the merged block (MergeCells)
        TGridRect Selection; // shown cells
        TGridRect Widened;   // shown cells
    };
    const Case Cases[] = {
        // Real columns 3-4 (shown 2-3), rows 2-3; the selection ends on its base.
        {"ends on a block", {3, 2, 2, 2}, {1, 1, 2, 2}, {1, 1, 3, 3}},
        // The selection starts inside the same block.
        {"starts in a block", {3, 2, 2, 2}, {3, 3, 4, 4}, {2, 2, 4, 4}},
        // A block over real column 1 (shown 1) and the hidden column: a selection ending on
        // shown column 2 (real 3) touches no block.
        {"no block at the corner", {4, 4, 2, 2}, {1, 1, 2, 2}, {1, 1, 2, 2}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDidAririzEvar* G = NewGrid();
        G->MergeCells(C.Block.Left, C.Block.Top, C.Block.Right, C.Block.Bottom);
        G->SetSelection(C.Selection);
        G->CopySelectionToClipboard();
        const TGridRect S = G->Selection();
        EXPECT_EQ((std::vector<Integer>{S.Left, S.Top, S.Right, S.Bottom}),
                  (std::vector<Integer>{C.Widened.Left, C.Widened.Top, C.Widened.Right, C.Widened.Bottom}));
        G->Free();
    }
}

TEST_F(ShownCells, SelectedRowAndColumnCountsTakeTheBlocksAtTheCornersAsShown)
{
    struct Case {
        const char* Name;
        TGridRect Block;     // real column, row and extent of the merged block (MergeCells)
        TGridRect Selection; // shown cells
        Integer Rows, Cols;
    };
    const Case Cases[] = {
        // Real columns 3-4 (shown 2-3), rows 2-3.
        {"on a block's base", {3, 2, 2, 2}, {2, 2, 2, 2}, 2, 2},
        {"ending on a block", {3, 2, 2, 2}, {1, 2, 2, 2}, 1, 3},
        {"left of a block", {3, 2, 2, 2}, {1, 2, 1, 2}, 1, 1},
        // Real columns 1-3 over the hidden column: two shown columns.
        {"a block over the hidden column", {1, 2, 3, 2}, {1, 2, 1, 2}, 2, 2},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDidAririzEvar* G = NewGrid();
        G->MergeCells(C.Block.Left, C.Block.Top, C.Block.Right, C.Block.Bottom);
        G->SetSelection(C.Selection);
        EXPECT_EQ(G->GetSelectedRowCount(), C.Rows);
        EXPECT_EQ(G->GetSelectedColCount(), C.Cols);
        G->Free();
    }
}

TEST_F(ShownCells, ABlockRightOfAHiddenColumnIsMeasuredAndSelectedAsShown)
{
    TDidAririzEvar* G = NewGrid();
    // Real columns 3-4 (shown 2-3), rows 2-3; the cursor on the block.
    G->MergeCells(3, 2, 2, 2);
    G->SetCol(2);
    G->SetRow(2);
    const TRect Base = G->CellRect(2, 2);
    for (const TPoint P : {TPoint{2, 2}, TPoint{3, 2}, TPoint{2, 3}, TPoint{3, 3}}) {
        SCOPED_TRACE(std::to_string(P.X) + "," + std::to_string(P.Y));
        EXPECT_EQ(G->CellRect(P.X, P.Y), Base);
        EXPECT_EQ(G->CellSize(P.X, P.Y), (TPoint{Base.Right - Base.Left, Base.Bottom - Base.Top}));
        EXPECT_TRUE(G->IsSelected(P.X, P.Y));
    }
    EXPECT_EQ(Base.Right - Base.Left, G->ColWidths(2) + G->ColWidths(3));
    EXPECT_EQ(Base.Bottom - Base.Top, G->RowHeights(2) + G->RowHeights(3));
    // The cells beside the block are cells of their own.
    for (const TPoint P : {TPoint{1, 2}, TPoint{4, 3}}) {
        EXPECT_EQ(G->CellSize(P.X, P.Y), (TPoint{G->ColWidths(P.X), G->RowHeights(P.Y)}));
        EXPECT_FALSE(G->IsSelected(P.X, P.Y));
    }
}

TEST_F(ShownCells, TheEditCellIsTheCurrentShownCellOrTheBaseOfItsBlock)
{
    struct Case {
        const char* Name;
        bool Merge;     // real columns 3-4, rows 2-3 merged
        TPoint Current; // shown cell
        TPoint Written; // real column, row
    };
    const Case Cases[] = {
        {"plain cell", false, {2, 2}, {3, 2}},
        {"covered cell of a block", true, {3, 3}, {3, 2}},
        {"left of the hidden column", false, {1, 4}, {1, 4}},
        // Shown column 4 is real column 5, beside the block's real column 4.
        {"right of a block", true, {4, 3}, {5, 3}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDidAririzEvar* G = NewGrid();
        if (C.Merge)
            G->MergeCells(3, 2, 2, 2);
        G->SetCol(C.Current.X);
        G->SetRow(C.Current.Y);
        G->SetEditCell("new");
        for (Integer R = 0; R < 6; ++R)
            for (Integer X = 0; X < 6; ++X)
                if (X == C.Written.X && R == C.Written.Y)
                    EXPECT_EQ(G->GetCellsEx(X, R), "new");
                else if (!(C.Merge && X >= 3 && X <= 4 && R >= 2 && R <= 3))
                    EXPECT_EQ(G->GetCellsEx(X, R), Text(X, R)) << "real column " << X << ", row " << R;
        G->Free();
    }
}

} // namespace

namespace {

// Clearing the normal cells or rows empties the shown normal columns and nothing of the shown
// fixed columns on either side, wherever the hidden columns lie: among the fixed columns on the
// left, after the fixed column on the right, or in between.
TEST_F(ShownCells, ClearingNormalCellsKeepsEveryShownFixedColumn)
{
    struct Case {
        const char* Name;
        Integer FixedCols, FixedRightCols;
        std::vector<Integer> Hidden; // real columns
    };
    const Case Cases[] = {
        {"nothing hidden", 1, 1, {}},
        {"a middle column hidden", 1, 1, {3}},
        {"the first column hidden", 1, 0, {0}},
        {"the first column hidden, two fixed", 2, 1, {0}},
        {"the last column hidden", 1, 1, {6}},
        {"the last two columns hidden", 1, 1, {5, 6}},
        {"the first and the last hidden", 1, 1, {0, 6}},
        {"all normal columns but one hidden", 1, 1, {2, 3, 4, 5}},
    };
    enum class Call { Cells, Rows };
    for (const Case& K : Cases)
        for (const Call What : {Call::Cells, Call::Rows}) {
            SCOPED_TRACE(std::string(K.Name) +
                         (What == Call::Cells ? ", ClearNormalCells" : ", ClearNormalRows"));
            TDidAririzEvar* G = gridtest::NewShownGrid(Form, 7, 5);
            for (Integer C = 0; C < 7; ++C)
                for (Integer R = 0; R < 5; ++R)
                    G->SetCells(C, R, Text(C, R));
            for (auto It = K.Hidden.rbegin(); It != K.Hidden.rend(); ++It)
                G->HideColumn(*It);
            G->SetFixedRows(1);
            G->SetFixedCols(K.FixedCols);
            G->SetFixedRightCols(K.FixedRightCols);
            ASSERT_EQ(G->ColCount(), 7 - static_cast<Integer>(K.Hidden.size()));
            if (What == Call::Cells)
                G->ClearNormalCells();
            else
                G->ClearNormalRows(2, 1);
            for (Integer D = 0; D < G->ColCount(); ++D) {
                const Integer RC = G->RealColIndex(D);
                const bool Fixed = D < K.FixedCols || D >= G->ColCount() - K.FixedRightCols;
                for (Integer R = 0; R < 5; ++R) {
                    const bool Cleared = !Fixed && R >= 1 && (What == Call::Cells || R == 2);
                    EXPECT_EQ(G->GetCellsEx(RC, R), Cleared ? "" : Text(RC, R))
                        << "shown column " << D << " (real " << RC << "), row " << R;
                }
            }
            G->Free();
        }
}

} // namespace

namespace {

// With disjunct column marks right of a hidden column, a cut of the selection and a clear of
// the selection empty the marked shown columns' normal cells and nothing else.
TEST_F(ShownCells, MarkedColumnsRightOfAHiddenOneAreTheOnesEmptied)
{
    enum class Call { Cut, Clear };
    for (const Call What : {Call::Cut, Call::Clear}) {
        SCOPED_TRACE(What == Call::Cut ? "CutSelectionToClipboard" : "ClearSelection");
        TDidAririzEvar* G = NewGrid();
        G->MouseActions()->SetDisjunctColSelect(true);
        // Shown columns 1 and 3 are real columns 1 and 4.
        G->SetColSelect(1, true);
        G->SetColSelect(3, true);
        if (What == Call::Cut)
            G->CutSelectionToClipboard();
        else
            G->ClearSelection();
        for (Integer C = 0; C < 6; ++C)
            for (Integer R = 1; R < 6; ++R) {
                const bool Marked = C == 1 || C == 4;
                EXPECT_EQ(G->GetCellsEx(C, R), Marked ? "" : Text(C, R))
                    << "real column " << C << ", row " << R;
            }
        G->Free();
    }
}

} // namespace

namespace {

// The shown blocks and texts of the shown cells from (Left, Top) to (Right, Bottom), one line a
// cell: what a user sees of them.
std::string ShownCellsOf(TDidAririzEvar* G, TGridRect Area)
{
    std::string Out;
    for (Integer R = Area.Top; R <= Area.Bottom; ++R)
        for (Integer C = Area.Left; C <= Area.Right; ++C) {
            const TGridRect B = G->ShownBlock(C, R);
            Out += std::to_string(C) + "," + std::to_string(R) + " in " + std::to_string(B.Left) + "," +
                   std::to_string(B.Top) + "-" + std::to_string(B.Right) + "," + std::to_string(B.Bottom) +
                   " \"" + std::string(G->GetCellEx(G->RealColIndex(C), R)) + "\"\n";
        }
    return Out;
}

// A merged block saved to a cell stream and read back, pasted from the clipboard's cell format or
// loaded at a point arrives as it was shown, into a grid with the same hidden column: a block
// over the hidden column stays one block over the same shown cells, and one whose base column is
// hidden keeps its shown part.
TEST_F(ShownCells, MergedBlocksTravelInCellStreamsAsShown)
{
    struct Block {
        const char* Name;
        TGridRect Merge; // real column, row and extent (MergeCells)
    };
    const Block Blocks[] = {
        {"over the hidden column", {1, 2, 3, 2}},        // real 1-3: shown 1-2
        {"ending on the hidden column", {1, 4, 2, 1}},   // real 1-2: shown 1 alone
        {"starting on the hidden column", {2, 1, 3, 2}}, // real 2-4: shown 2-3
        {"right of the hidden column", {3, 3, 2, 3}},    // real 3-4: shown 2-3
    };
    struct Way {
        const char* Name;
        std::function<void(TDidAririzEvar* From, TDidAririzEvar* To)> Run;
    };
    const Way Ways[] = {
        {"whole grid stream",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             TMemoryStream S;
             A->SaveToBinStream(&S);
             S.SetPosition(0);
             B->LoadFromBinStream(&S);
         }},
        {"rectangle loaded at its place",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             TMemoryStream S;
             A->SaveRectToBinStream(TRect{1, 1, 4, 5}, &S);
             S.SetPosition(0);
             B->LoadAtPointFromBinStream(TPoint{1, 1}, &S);
         }},
        {"clipboard cells pasted",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             A->Navigation()->AllowFmtClipboard = true;
             B->Navigation()->AllowFmtClipboard = true;
             A->SetSelection(TGridRect{1, 1, 4, 5});
             A->CopySelectionToClipboard();
             B->SetSelection(TGridRect{1, 1, 1, 1});
             B->PasteSelectionFromClipboard();
         }},
    };
    for (const Block& K : Blocks)
        for (const Way& W : Ways) {
            SCOPED_TRACE(std::string(K.Name) + ", " + W.Name);
            TDidAririzEvar* A = NewGrid();
            A->MergeCells(K.Merge.Left, K.Merge.Top, K.Merge.Right, K.Merge.Bottom);
            TDidAririzEvar* B = NewGrid();
            for (Integer C = 1; C < 6; ++C)
                for (Integer R = 1; R < 6; ++R)
                    B->SetCells(C, R, "");
            W.Run(A, B);
            EXPECT_EQ(ShownCellsOf(B, TGridRect{1, 1, 4, 5}), ShownCellsOf(A, TGridRect{1, 1, 4, 5}));
            B->Free();
            A->Free();
        }
}

// A block over a hidden column is written to HTML spanning the shown columns it covers, at its
// first shown cell also when its base column is hidden, and each row of the table covers every
// column written once.
TEST_F(ShownCells, HtmlTablesSpanTheShownColumnsOfEachBlock)
{
    struct Case {
        const char* Name;
        TGridRect Merge;  // real column, row and extent (MergeCells)
        const char* Span; // the attributes of its cell; none for a block shown as one cell
    };
    const Case Cases[] = {
        {"over the hidden column", {1, 2, 3, 2}, "COLSPAN=\"2\" ROWSPAN=\"2\""},
        {"starting on the hidden column", {2, 1, 3, 2}, "COLSPAN=\"2\" ROWSPAN=\"2\""},
        {"right of the hidden column", {3, 3, 2, 3}, "COLSPAN=\"2\" ROWSPAN=\"3\""},
        {"ending on the hidden column", {1, 4, 2, 1}, nullptr},
    };
    for (const Case& K : Cases)
        for (const bool Fixed : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (Fixed ? ", with the fixed cells" : ""));
            TDidAririzEvar* G = NewGrid();
            G->SetIncludeFixedCells(Fixed);
            G->MergeCells(K.Merge.Left, K.Merge.Top, K.Merge.Right, K.Merge.Bottom);
            AnsiString Html;
            G->SaveToHTMLString("", Html);
            const std::string All = Html;
            if (K.Span) {
                EXPECT_NE(All.find(K.Span), std::string::npos);
                EXPECT_EQ(All.find("COLSPAN"), All.rfind("COLSPAN")) << "one block";
            } else {
                EXPECT_EQ(All.find("COLSPAN"), std::string::npos);
            }
            EXPECT_EQ(htmltabletest::Faults(G), "");
            G->Free();
        }
}

// RemoveDuplicates takes the column as shown: with real column 2 hidden, shown column 2 is real
// column 3, whose repeated texts go with their rows; the hidden column's texts decide nothing.
TEST_F(ShownCells, RemoveDuplicatesComparesTheShownColumn)
{
    TDidAririzEvar* G = NewGrid();
    const char* Shown[] = {"x", "y", "x", "z", "y"};
    for (Integer R = 1; R < 6; ++R)
        G->SetCells(3, R, Shown[R - 1]);
    G->RemoveDuplicates(2, true);
    ASSERT_EQ(G->RowCount(), 4);
    const char* Kept[] = {"x", "y", "z"};
    const Integer From[] = {1, 2, 4};
    for (Integer R = 1; R < 4; ++R) {
        EXPECT_EQ(G->Cells(3, R), Kept[R - 1]);
        EXPECT_EQ(G->Cells(2, R), Text(2, From[R - 1])) << "the hidden column's text stays with its row";
    }
}

// The program names the sort column by its real index: with real column 2 hidden, Sort(2) sorts
// by the hidden column's texts, and Sort(3) by the first column shown after it.
TEST_F(ShownCells, TheProgramsSortColumnIsARealColumn)
{
    const char* Hidden[] = {"e", "c", "a", "d", "b"};
    const char* Next[] = {"1", "5", "3", "2", "4"};
    for (const Integer Col : {2, 3}) {
        SCOPED_TRACE("Sort(" + std::to_string(Col) + ")");
        TDidAririzEvar* G = NewGrid();
        for (Integer R = 1; R < 6; ++R) {
            G->SetCells(2, R, Hidden[R - 1]);
            G->SetCells(3, R, Next[R - 1]);
        }
        G->Sort(Col, sdAscending);
        std::vector<std::string> Got;
        for (Integer R = 1; R < 6; ++R)
            Got.push_back(std::string(G->Cells(Col, R)));
        EXPECT_TRUE(std::is_sorted(Got.begin(), Got.end())) << ::testing::PrintToString(Got);
        // Each row moved whole: the hidden column's text still beside its row's other texts.
        for (Integer R = 1; R < 6; ++R) {
            const std::string Label = G->Cells(1, R);
            const int Was = std::stoi(Label.substr(Label.find('r') + 1));
            EXPECT_EQ(G->Cells(2, R), Hidden[Was - 1]);
            EXPECT_EQ(G->Cells(4, R), Text(4, Was));
        }
        G->Free();
    }
}

} // namespace
