// Moves by the grid's own drag loop from grids whose columns are partly hidden: whatever a move
// removes or empties, the texts it did not carry stay in the source grid.

#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/tests/DragTestSupport.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Automation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace dropmovehidden {

using dragtest::TMoveGrid;

class DropMoveHidden : public dragtest::TDragTest {
protected:
    // 5 columns by 5 rows, one fixed row; every cell holds "c<col>r<row>".
    TMoveGrid* NewGrid(Integer Left, Integer FixedCols)
    {
        auto* G = PlaceGrid<TMoveGrid>(Left, 5, 5);
        G->SetFixedCols(FixedCols);
        uitest::PumpUntilIdle();
        return G;
    }

    static DWORD Drag(TMoveGrid* A, TGridRect S, TMoveGrid* B, Integer DropCol, Integer DropRow)
    {
        return dragtest::Drag(A, S, B, DropCol, DropRow);
    }

    // Every text the grid stores, hidden columns included.
    static std::vector<std::string> Texts(TDidAririzEvar* G)
    {
        std::vector<std::string> V;
        const Integer Total = G->ColCount() + G->NumHiddenColumns();
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < Total; ++C)
                if (!G->Cells(C, R).empty())
                    V.push_back(G->Cells(C, R));
        return V;
    }
    static bool Holds(TDidAririzEvar* G, const std::string& T)
    {
        for (const std::string& S : Texts(G))
            if (S == T)
                return true;
        return false;
    }
};

// A row-select move with OleRemoveRows carries the shown columns only: a row is removed only when
// nothing of its own would go with it, so the text of a hidden column keeps the row. The hidden
// column sits right after the fixed columns, where the shown non-fixed columns begin, or further
// right.
TEST_F(DropMoveHidden, RemovedRowsNeverTakeTheTextOfAHiddenColumn)
{
    struct TCase {
        Integer FixedCols, HiddenCol;
    };
    for (const TCase& K : {TCase{1, 1}, TCase{0, 0}, TCase{1, 3}, TCase{1, 4}}) {
        SCOPED_TRACE("fixed columns " + std::to_string(K.FixedCols) + ", hidden real column " +
                     std::to_string(K.HiddenCol));
        TMoveGrid* A = NewGrid(0, K.FixedCols);
        TMoveGrid* B = NewGrid(400, K.FixedCols);
        TScopeExit Free([&] {
            B->Free();
            A->Free();
        });
        A->HideColumn(K.HiddenCol);
        A->SetOptions(A->Options() + TGridOptions{goRowSelect});
        A->DragDropSettings()->OleRemoveRows = true;
        const std::string Hidden = "c" + std::to_string(K.HiddenCol) + "r2";
        ASSERT_TRUE(Holds(A, Hidden));
        const std::string First = A->Cells(A->RealColIndex(K.FixedCols), 2);
        // Row 2 leaves for the other grid.
        const DWORD Effect = Drag(A, TGridRect{K.FixedCols, 2, A->ColCount() - 1, 2}, B, B->FixedCols(), 3);
        ASSERT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
        ASSERT_EQ(B->Cells(B->FixedCols(), 3), First);
        EXPECT_TRUE(Holds(A, Hidden)) << "the hidden column's text of the moved row is gone";
        EXPECT_TRUE(Errors.empty());
        Errors.clear();
    }
}

// The text a cell drag carries from a grid with marked rows (disjunct row selection): each marked
// row is a line of its own, whichever row the selection ends on, so a drop lands as many rows as
// the move empties.
TEST_F(DropMoveHidden, DraggedTextOfMarkedRowsKeepsEachRowOnALineOfItsOwn)
{
    const TGridRect Selections[] = {{2, 2, 2, 2}, {2, 3, 2, 3}, {2, 4, 2, 4}, {1, 1, 2, 2}};
    for (const TGridRect& S : Selections) {
        SCOPED_TRACE("selection " + std::to_string(S.Left) + "," + std::to_string(S.Top) + "-" +
                     std::to_string(S.Right) + "," + std::to_string(S.Bottom));
        TMoveGrid* A = NewGrid(0, 1);
        TScopeExit Free([&] { A->Free(); });
        A->MouseActions()->SetDisjunctRowSelect(true);
        A->SetSelection(S);
        A->SetRowSelect(2, true);
        A->SetRowSelect(4, true);
        ASSERT_TRUE(A->RowMarkShown(2) && A->RowMarkShown(4));
        const std::string Text = A->SelectedText();
        std::vector<std::string> Lines;
        for (std::size_t At = 0; At <= Text.size();) {
            const std::size_t End = std::min(Text.find("\r\n", At), Text.size());
            Lines.push_back(Text.substr(At, End - At));
            At = End + 2;
        }
        if (!Lines.empty() && Lines.back().empty())
            Lines.pop_back();
        std::vector<std::string> Want;
        for (Integer R : {2, 4}) {
            std::string Line;
            for (Integer C = S.Left; C <= S.Right; ++C)
                Line += (C > S.Left ? "\t" : "") + A->Cells(C, R);
            Want.push_back(Line);
        }
        EXPECT_EQ(Lines, Want) << "carried text: \"" << Text << "\"";
    }
}

// A program that keeps its list sorted sorts it when a drop has landed (OnOleDropped): a move
// within the grid then empties the cells that were carried, wherever the sort put their rows, and
// never a row the sort brought to where the carried one stood. Every text is kept once, but
// those the drop wrote over.
TEST_F(DropMoveHidden, AMoveWithinTheGridEmptiesTheCarriedCellsAfterTheProgramSortsOnTheDrop)
{
    struct TCase {
        const char* Name;
        bool RowSelect, Remove;
    };
    for (const TCase& K : {TCase{"cells", false, false}, TCase{"rows, removed", true, true}}) {
        SCOPED_TRACE(K.Name);
        TMoveGrid* A = NewGrid(0, 1);
        TScopeExit Free([&] { A->Free(); });
        // Names in column 1 from "e" down to "b"; column 2..4 keep their "c<col>r<row>".
        const char* Names[] = {"", "e", "d", "c", "b"};
        for (Integer R = 1; R <= 4; ++R)
            A->SetCells(1, R, Names[R]);
        if (K.RowSelect)
            A->SetOptions(A->Options() + TGridOptions{goRowSelect});
        A->DragDropSettings()->OleRemoveRows = K.Remove;
        A->DragDropSettings()->OleInsertRows = K.Remove;
        A->OnOleDropped = [A](TObject*, TGridRect) { A->SortByColumn(1); };
        std::vector<std::string> Want;
        for (Integer R = 1; R < A->RowCount(); ++R)
            for (Integer C = 1; C < A->ColCount(); ++C)
                Want.push_back(A->Cells(C, R));
        // Row 1 ("e") goes below row 4: with inserted rows, or over row 4 ("b").
        if (!K.Remove) {
            for (Integer C = 1; C <= 4; ++C)
                Want.erase(std::find(Want.begin(), Want.end(), std::string(A->Cells(C, 4))));
        }
        const DWORD Effect = Drag(A, TGridRect{1, 1, A->ColCount() - 1, 1}, A, 1, 4);
        ASSERT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
        std::vector<std::string> Got;
        for (Integer R = 1; R < A->RowCount(); ++R)
            for (Integer C = 1; C < A->ColCount(); ++C)
                if (!A->Cells(C, R).empty())
                    Got.push_back(A->Cells(C, R));
        Want.erase(std::remove(Want.begin(), Want.end(), std::string()), Want.end());
        std::sort(Want.begin(), Want.end());
        std::sort(Got.begin(), Got.end());
        EXPECT_EQ(Got, Want);
        EXPECT_TRUE(Errors.empty());
        Errors.clear();
    }
}

// A cell of the program's own grid whose markup shows a picture file: the drop takes no file name
// from the exchange, whoever offers it, so the text lands without the picture tag; the move then
// leaves the source cell as it was, and the markup is never taken away from both grids.
TEST_F(DropMoveHidden, AMovedCellWithAPictureKeepsItsMarkupInOneOfTheGrids)
{
    struct TCase {
        const char* Name;
        bool Same, Stream;
    };
    const std::string Marked = "<IMG src=\"file:///tmp/prize-picture.png\">Prize";
    for (const TCase& K :
         {TCase{"text to another grid", false, false}, TCase{"text within one grid", true, false},
          TCase{"cells to another grid", false, true}, TCase{"cells within one grid", true, true}}) {
        SCOPED_TRACE(K.Name);
        TMoveGrid* A = NewGrid(0, 1);
        TMoveGrid* B = K.Same ? A : NewGrid(400, 1);
        TScopeExit Free([&] {
            if (B != A)
                B->Free();
            A->Free();
        });
        for (TMoveGrid* G : {A, B})
            G->Navigation()->AllowFmtClipboard = K.Stream;
        A->SetCells(2, 2, Marked);
        const DWORD Effect = Drag(A, TGridRect{2, 2, 2, 2}, B, 3, 4);
        ASSERT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
        EXPECT_EQ(std::string(B->Cells(3, 4)), "Prize") << "landed";
        EXPECT_EQ(std::string(A->Cells(2, 2)), Marked) << "the source lost the markup";
        EXPECT_TRUE(Errors.empty());
        Errors.clear();
    }
}

// Cells that leave with their looks (the formats travel with them: a cut or a move of the cell
// stream) lose text and look in the source together; one undo gives both back, as it gives back
// the look of the cells the drop or paste wrote.
TEST_F(DropMoveHidden, UndoGivesACutOrMovedCellItsLookBack)
{
    struct TCase {
        const char* Name;
        bool Cut, Same;
    };
    const TColor Red = TColor(0x0000F0);
    for (const TCase& K : {TCase{"cut", true, false}, TCase{"moved within one grid", false, true},
                           TCase{"moved to another grid", false, false}}) {
        SCOPED_TRACE(K.Name);
        TMoveGrid* A = NewGrid(0, 1);
        TMoveGrid* B = K.Same ? A : NewGrid(400, 1);
        auto* U = New<TRudUvudUndoRedo>(Form);
        TScopeExit Free([&] {
            if (B != A)
                B->Free();
            A->Free();
            U->Free();
        });
        for (TMoveGrid* G : {A, B}) {
            G->Navigation()->AllowFmtClipboard = true;
            G->SetUndoRedo(U);
        }
        A->SetColors(2, 2, Red);
        ASSERT_EQ(A->GetColors(2, 2), Red);
        if (K.Cut) {
            A->SetSelection(TGridRect{2, 2, 2, 2});
            A->CutToClipboard();
        } else {
            ASSERT_EQ(Drag(A, TGridRect{2, 2, 2, 2}, B, 3, 4), DWORD(DROPEFFECT_MOVE));
            ASSERT_EQ(B->GetColors(3, 4), Red) << "the look did not travel";
        }
        ASSERT_EQ(A->Cells(2, 2), "") << "the source kept its text";
        ASSERT_NE(A->GetColors(2, 2), Red) << "the source kept its look";
        U->Undo();
        EXPECT_EQ(A->Cells(2, 2), "c2r2");
        EXPECT_EQ(A->GetColors(2, 2), Red) << "the look is not given back";
        if (!K.Cut)
            EXPECT_EQ(B->Cells(3, 4), "c3r4");
        EXPECT_TRUE(Errors.empty());
        Errors.clear();
    }
}

// The first real column hidden in a grid with a fixed column: the fixed column shown is then the
// second real one, and the hidden first column holds a text of the row's own that no drag
// carries. A row-select move with OleRemoveRows must keep the row for it, as it does for a
// hidden column anywhere else.
TEST_F(DropMoveHidden, RemovedRowsNeverTakeTheTextOfAHiddenFirstColumn)
{
    for (const bool Same : {false, true}) {
        SCOPED_TRACE(Same ? "within one grid" : "to another grid");
        TMoveGrid* A = NewGrid(0, 1);
        TMoveGrid* B = Same ? A : NewGrid(400, 1);
        TScopeExit Free([&] {
            if (B != A)
                B->Free();
            A->Free();
        });
        A->HideColumn(0);
        ASSERT_EQ(A->RealColIndex(0), 1);
        A->SetOptions(A->Options() + TGridOptions{goRowSelect});
        A->DragDropSettings()->OleRemoveRows = true;
        A->DragDropSettings()->OleInsertRows = Same;
        ASSERT_TRUE(Holds(A, "c0r2"));
        const DWORD Effect = Drag(A, TGridRect{1, 2, A->ColCount() - 1, 2}, B, 1, 4);
        ASSERT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
        EXPECT_TRUE(Holds(A, "c0r2")) << "the hidden first column's text of the moved row is gone";
        EXPECT_TRUE(Errors.empty());
        Errors.clear();
    }
}

// A row-select move with OleRemoveRows removes a row only when nothing of its own stays behind:
// a comment or a check box in a column the drag does not carry (a hidden one), holding no text,
// is the row's own as much as a text there is. The row is emptied instead, and the decoration
// stays in the source grid.
TEST_F(DropMoveHidden, RemovedRowsNeverTakeTheDecorationsOfAColumnNotCarried)
{
    struct TCase {
        const char* Name;
        bool Comment;
    };
    for (const TCase& K : {TCase{"comment", true}, TCase{"check box", false}}) {
        SCOPED_TRACE(K.Name);
        TMoveGrid* A = NewGrid(0, 1);
        TMoveGrid* B = NewGrid(400, 1);
        TScopeExit Free([&] {
            B->Free();
            A->Free();
        });
        A->SetCells(3, 2, "");
        if (K.Comment)
            A->AddComment(3, 2, "the winner's note");
        else
            A->AddCheckBox(3, 2, true, false);
        A->HideColumn(3);
        A->SetOptions(A->Options() + TGridOptions{goRowSelect});
        A->DragDropSettings()->OleRemoveRows = true;
        const Integer Rows = A->RowCount();
        const DWORD Effect = Drag(A, TGridRect{1, 2, A->ColCount() - 1, 2}, B, 1, 3);
        ASSERT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
        A->UnHideColumnsAll();
        Integer Found = 0;
        for (Integer R = 0; R < A->RowCount(); ++R)
            Found += K.Comment ? A->GetCellType(3, R) == ctComment : A->HasCheckBox(3, R);
        EXPECT_EQ(Found, 1) << "the " << K.Name << " is gone with the row (rows " << Rows << " -> "
                            << A->RowCount() << ")";
        EXPECT_TRUE(Errors.empty());
        Errors.clear();
    }
}

// The same for every kind of decoration a cell may hold without text, in a column the drag does
// not carry (hidden) and in one it carries as text alone: a text drag carries no decoration, so
// the row stays with it; a drag with the cell stream carries it, and it lands in the target.
// Either way exactly one of the two grids holds it afterwards.
TEST_F(DropMoveHidden, RemovedRowsTakeNoDecorationTheDragDidNotCarry)
{
    struct TKind {
        const char* Name;
        TCellType Type;
        std::function<void(TMoveGrid*)> Add;
    };
    const TKind Kinds[] = {
        {"comment", ctComment, [](TMoveGrid* G) { G->AddComment(3, 2, "note"); }},
        {"check box", ctCheckBox, [](TMoveGrid* G) { G->AddCheckBox(3, 2, true, false); }},
        {"progress bar", ctProgress, [](TMoveGrid* G) { G->AddProgress(3, 2, clRed, clWhite); }},
        {"radio button", ctRadioButton, [](TMoveGrid* G) { G->AddRadioButton(3, 2, true); }},
    };
    struct TWay {
        const char* Name;
        bool Hidden, Stream;
    };
    const TWay Ways[] = {{"hidden column, text", true, false},
                         {"hidden column, stream", true, true},
                         {"carried column, text", false, false},
                         {"carried column, stream", false, true}};
    for (const TKind& K : Kinds)
        for (const TWay& W : Ways) {
            SCOPED_TRACE(std::string(K.Name) + ", " + W.Name);
            TMoveGrid* A = NewGrid(0, 1);
            TMoveGrid* B = NewGrid(400, 1);
            TScopeExit Free([&] {
                B->Free();
                A->Free();
            });
            A->Navigation()->AllowFmtClipboard = W.Stream;
            B->Navigation()->AllowFmtClipboard = W.Stream;
            A->SetCells(3, 2, "");
            K.Add(A);
            if (W.Hidden)
                A->HideColumn(3);
            A->SetOptions(A->Options() + TGridOptions{goRowSelect});
            A->DragDropSettings()->OleRemoveRows = true;
            const DWORD Effect = Drag(A, TGridRect{1, 2, A->ColCount() - 1, 2}, B, 1, 3);
            ASSERT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
            A->UnHideColumnsAll();
            Integer Found = 0;
            for (TMoveGrid* G : {A, B})
                for (Integer R = 0; R < G->RowCount(); ++R)
                    for (Integer C = 0; C < G->ColCount(); ++C)
                        Found += G->GetCellType(C, R) == K.Type;
            EXPECT_EQ(Found, 1);
            EXPECT_TRUE(Errors.empty());
            Errors.clear();
        }
}

// Whatever a handler of the drop does to the rows before the move empties its source (sorts
// them either way, moves, swaps or inserts rows above), the move finds the carried rows and the
// rows it wrote by key: every text is kept once, but those the drop wrote over, for a cell move,
// a row move that removes its rows and one that inserts them too.
TEST_F(DropMoveHidden, AMoveFindsItsRowsByKeyWhateverTheDropHandlerDoes)
{
    struct THandler {
        const char* Name;
        std::function<void(TMoveGrid*)> Act;
    };
    const THandler Handlers[] = {
        {"sort up", [](TMoveGrid* G) { G->SortByColumn(1); }},
        {"sort down",
         [](TMoveGrid* G) {
             G->SortSettings()->Direction = sdDescending;
             G->SortByColumn(1);
         }},
        {"move the last row to the top", [](TMoveGrid* G) { G->MoveRow(G->RowCount() - 1, 1); }},
        {"swap the first two rows", [](TMoveGrid* G) { G->SwapRows(1, 2); }},
        {"insert a row at the top", [](TMoveGrid* G) { G->InsertRows(1, 1); }},
    };
    struct TWay {
        const char* Name;
        bool RowSelect, Remove, Insert;
    };
    const TWay Ways[] = {{"cells", false, false, false},
                         {"rows, removed", true, true, false},
                         {"rows, inserted and removed", true, true, true}};
    for (const THandler& H : Handlers)
        for (const TWay& W : Ways)
            for (const Integer From : {1, 3}) {
                SCOPED_TRACE(std::string(H.Name) + ", " + W.Name + ", from row " + std::to_string(From));
                TMoveGrid* A = NewGrid(0, 1);
                TScopeExit Free([&] { A->Free(); });
                const char* Names[] = {"", "e", "a", "d", "b"};
                for (Integer R = 1; R <= 4; ++R)
                    A->SetCells(1, R, Names[R]);
                if (W.RowSelect)
                    A->SetOptions(A->Options() + TGridOptions{goRowSelect});
                A->DragDropSettings()->OleRemoveRows = W.Remove;
                A->DragDropSettings()->OleInsertRows = W.Insert;
                A->OnOleDropped = [A, &H](TObject*, TGridRect) { H.Act(A); };
                const Integer To = From == 1 ? 4 : 1;
                std::vector<std::string> Want;
                for (Integer R = 1; R < A->RowCount(); ++R)
                    for (Integer C = 1; C < A->ColCount(); ++C)
                        if (W.Insert || R != To)
                            Want.push_back(A->Cells(C, R));
                const DWORD Effect = Drag(A, TGridRect{1, From, A->ColCount() - 1, From}, A, 1, To);
                ASSERT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
                std::vector<std::string> Got;
                for (Integer R = 1; R < A->RowCount(); ++R)
                    for (Integer C = 1; C < A->ColCount(); ++C)
                        if (!A->Cells(C, R).empty())
                            Got.push_back(A->Cells(C, R));
                Want.erase(std::remove(Want.begin(), Want.end(), std::string()), Want.end());
                std::sort(Want.begin(), Want.end());
                std::sort(Got.begin(), Got.end());
                EXPECT_EQ(Got, Want);
                EXPECT_TRUE(Errors.empty());
                Errors.clear();
            }
}

// A grid that takes no text from drops (OleAcceptText off) refuses cells dragged as text alone,
// and the source keeps them; cells dragged with the cell stream, the grids' own format, are
// taken whatever the accept flags say, and the move empties the source as any move does.
TEST_F(DropMoveHidden, AGridThatTakesNoTextTakesDraggedCellsOnlyWithTheCellStream)
{
    for (const bool Stream : {false, true}) {
        SCOPED_TRACE(Stream ? "with the cell stream" : "text only");
        TMoveGrid* A = NewGrid(0, 1);
        TMoveGrid* B = NewGrid(400, 1);
        TScopeExit Free([&] {
            B->Free();
            A->Free();
        });
        A->Navigation()->AllowFmtClipboard = Stream;
        B->Navigation()->AllowFmtClipboard = Stream;
        B->DragDropSettings()->OleAcceptText = false;
        Drag(A, TGridRect{2, 2, 3, 2}, B, 3, 4);
        EXPECT_EQ(std::string(B->Cells(3, 4)), Stream ? "c2r2" : "c3r4");
        EXPECT_EQ(std::string(B->Cells(4, 4)), Stream ? "c3r2" : "c4r4");
        EXPECT_EQ(std::string(A->Cells(2, 2)), Stream ? "" : "c2r2");
        EXPECT_TRUE(Errors.empty());
        Errors.clear();
    }
}

// The rows a contracted node hides belong to its row: a row-select move with OleRemoveRows that
// takes the node's row away must not leave them hidden with no node left to show them again.
// Whatever becomes of the moved row, every text of those rows can still be shown in the source.
TEST_F(DropMoveHidden, RemovingAContractedNodesRowLeavesItsChildRowsWithinReach)
{
    struct TCase {
        const char* Name;
        bool Same, Insert, Stream;
    };
    for (const TCase& K :
         {TCase{"to another grid", false, false, false}, TCase{"cells to another grid", false, false, true},
          TCase{"within the grid", true, false, false},
          TCase{"within the grid, rows inserted", true, true, false}}) {
        SCOPED_TRACE(K.Name);
        // 5 columns by 8 rows, one fixed row and column; row 2 a node over rows 3 and 4, contracted.
        TMoveGrid* A = PlaceGrid<TMoveGrid>(0, 5, 8);
        TMoveGrid* B = K.Same ? A : PlaceGrid<TMoveGrid>(400, 5, 8, "b");
        TScopeExit Free([&] {
            if (B != A)
                B->Free();
            A->Free();
        });
        A->SetFixedCols(1);
        for (TMoveGrid* G : {A, B})
            G->Navigation()->AllowFmtClipboard = K.Stream;
        A->AddNode(2, 3);
        A->ContractNode(2);
        A->SetOptions(A->Options() + TGridOptions{goRowSelect});
        A->DragDropSettings()->OleRemoveRows = true;
        A->DragDropSettings()->OleInsertRows = K.Insert;
        uitest::PumpUntilIdle();
        ASSERT_EQ(A->RowCount(), 6);
        // The node's row (display row 2) goes below the last row shown.
        const DWORD Effect = Drag(A, TGridRect{1, 2, 4, 2}, B, 1, 5);
        ASSERT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
        // Every node left is opened: the child rows' texts must then be shown.
        for (Integer R = 0; R < A->RowCount(); ++R)
            if (A->IsNode(R))
                A->ExpandNode(R);
        std::vector<std::string> Shown;
        for (Integer R = 0; R < A->RowCount(); ++R)
            for (Integer C = 1; C < A->ColCount(); ++C)
                Shown.push_back(A->Cells(C, R));
        for (Integer R : {3, 4})
            for (Integer C = 1; C < 5; ++C) {
                const std::string T = "c" + std::to_string(C) + "r" + std::to_string(R);
                EXPECT_TRUE(std::find(Shown.begin(), Shown.end(), T) != Shown.end())
                    << T << " stays in a hidden row no node shows again";
            }
        EXPECT_TRUE(Errors.empty());
        Errors.clear();
    }
}

// A move of cells (as a cell stream) or a cut with formats that empties a node's cell, column 0
// of its row in a grid without fixed columns, leaves the row where it was: the node stays with
// it, contracted over the rows it hides. Emptied of the node, the row would keep them hidden with
// nothing a user can open.
TEST_F(DropMoveHidden, EmptyingANodesCellLeavesTheNodeOnItsRow)
{
    struct TCase {
        const char* Name;
        bool Same, Cut;
    };
    for (const TCase& K : {TCase{"to another grid", false, false}, TCase{"within the grid", true, false},
                           TCase{"cut", false, true}}) {
        SCOPED_TRACE(K.Name);
        // 5 columns by 8 rows, one fixed row and no fixed column; row 2 a node over rows 3 and 4,
        // contracted.
        TMoveGrid* A = PlaceGrid<TMoveGrid>(0, 5, 8);
        TMoveGrid* B = K.Same ? A : PlaceGrid<TMoveGrid>(400, 5, 8, "b");
        TScopeExit Free([&] {
            if (B != A)
                B->Free();
            A->Free();
        });
        for (TMoveGrid* G : {A, B}) {
            G->SetFixedCols(0);
            G->Navigation()->AllowFmtClipboard = true;
        }
        A->AddNode(2, 3);
        A->ContractNode(2);
        A->SetOptions(A->Options() + TGridOptions{goRowSelect});
        uitest::PumpUntilIdle();
        ASSERT_EQ(A->RowCount(), 6);
        // The node's row: cut, or dropped on the last row shown.
        if (K.Cut) {
            A->SetSelection(TGridRect{0, 2, 4, 2});
            A->CutToClipboard();
        } else {
            ASSERT_EQ(Drag(A, TGridRect{0, 2, 4, 2}, B, 0, 5), DWORD(DROPEFFECT_MOVE));
        }
        EXPECT_EQ(A->Cells(1, 2), "") << "the carried text left";
        EXPECT_TRUE(A->IsNode(2) && A->GetNodeState(2)) << "the node left its row";
        if (!A->IsNode(2))
            continue;
        A->ExpandNode(A->RealRowIndex(2));
        for (Integer R : {3, 4})
            for (Integer C = 0; C < 5; ++C) {
                const std::string T = "c" + std::to_string(C) + "r" + std::to_string(R);
                EXPECT_EQ(A->Cells(C, R), T) << "the node shows its rows again";
            }
        EXPECT_TRUE(Errors.empty());
        Errors.clear();
    }
}

// A cell stream whose first cell carries a node lands on a contracted node's cell of another grid:
// the node there stays, contracted over the rows it hides (the node arriving spans the stream's
// rows only, and would leave them hidden with no node).
TEST_F(DropMoveHidden, CellsLandingOnANodesCellLeaveTheNode)
{
    TMoveGrid* A = PlaceGrid<TMoveGrid>(0, 5, 8);
    TMoveGrid* B = PlaceGrid<TMoveGrid>(400, 5, 8, "b");
    TScopeExit Free([&] {
        B->Free();
        A->Free();
    });
    for (TMoveGrid* G : {A, B}) {
        G->SetFixedCols(0);
        G->Navigation()->AllowFmtClipboard = true;
    }
    A->AddNode(1, 2);
    B->AddNode(2, 3);
    B->ContractNode(2);
    uitest::PumpUntilIdle();
    ASSERT_EQ(Drag(A, TGridRect{0, 1, 1, 1}, B, 0, 2), DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(B->Cells(1, 2), "c1r1") << "the cells landed";
    ASSERT_TRUE(B->IsNode(2) && B->GetNodeState(2)) << "the node left its row";
    B->ExpandNode(B->RealRowIndex(2));
    for (Integer R : {3, 4})
        for (Integer C = 0; C < 5; ++C)
            EXPECT_EQ(B->Cells(C, R), "b" + std::to_string(C) + "r" + std::to_string(R));
    EXPECT_TRUE(Errors.empty());
}

} // namespace dropmovehidden
