// Cuts and moves that must keep every text they do not carry: marked rows and columns cut with
// hidden columns, read-only cells and merged blocks beside them, and cells whose texts hold the
// characters the text format uses for its own structure.

#include "RudUvud/tests/ExchangeTestGrid.h"

#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/tests/DragTestSupport.h"
#include "platform/forms/Clipbrd.h"
#include "platform/win/Automation.h"

#include <string>
#include <vector>

namespace cutandmoveloss {

using dragtest::TMoveGrid;

class CutAndMoveLoss : public dragtest::TDragTest {
protected:
    TMoveGrid* NewGrid(Integer Left)
    {
        auto* G = PlaceGrid<TMoveGrid>(Left, 5, 6);
        G->SetOptions(G->Options() + TGridOptions{goRangeSelect});
        uitest::PumpUntilIdle();
        return G;
    }

    static DWORD Drag(TMoveGrid* A, TGridRect S, TMoveGrid* B, Integer DropCol, Integer DropRow)
    {
        return dragtest::Drag(A, S, B, DropCol, DropRow);
    }
};

// A cut of marked rows empties what it put on the clipboard and nothing else: not a hidden
// column's text, not a read-only cell, and with the formats on the clipboard (which then carry
// the selection) not the marked rows the selection leaves out.
TEST_F(CutAndMoveLoss, CutOfMarkedRowsKeepsWhatItDidNotCarry)
{
    struct TCase {
        const char* What;
        bool HideCol4, ReadOnly22, Formats;
        bool Protected;   // the cell must keep its text even when the clipboard holds it
        Integer Col, Row; // a real column and row whose text must not be lost
    } const Cases[] = {
        {"a hidden column's text", true, false, false, false, 4, 2},
        {"a read-only cell", false, true, false, true, 2, 2},
        {"a marked row outside the selection the formats carry", false, false, true, false, 3, 2},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.What);
        TMoveGrid* G = NewGrid(0);
        if (K.HideCol4)
            G->HideColumn(4);
        if (K.ReadOnly22)
            G->SetReadOnly(2, 2, true);
        G->Navigation()->AllowFmtClipboard = K.Formats;
        G->MouseActions()->SetDisjunctRowSelect(true);
        G->SetRowSelect(2, true);
        G->SetRowSelect(4, true);
        G->SetSelection(TGridRect{1, 4, 1, 4});
        const std::string Want = G->Cells(K.Col, K.Row);
        G->CutSelectionToClipboard();
        const std::string Clip = Clipboard()->AsText();
        if (K.Protected || Clip.find(Want) == std::string::npos)
            EXPECT_EQ(G->Cells(K.Col, K.Row), Want)
                << "neither on the clipboard nor in the grid; clipboard: " << Clip;
        G->Free();
    }
}

// A cut of marked columns leaves a read-only cell of them as it was, as a cut of a selection does.
TEST_F(CutAndMoveLoss, CutOfMarkedColumnsKeepsAReadOnlyCell)
{
    TMoveGrid* G = NewGrid(0);
    G->SetReadOnly(2, 3, true);
    G->MouseActions()->SetDisjunctColSelect(true);
    G->SetColSelect(2, true);
    G->CutSelectionToClipboard();
    EXPECT_EQ(G->Cells(2, 3), "c2r3");
    EXPECT_EQ(G->Cells(2, 4), "") << "the editable cells of the column are cut";
}

// The clipboard carries a merged block as its base cell's text in every covered cell; the texts
// stored under the covered cells do not travel and must stay.
TEST_F(CutAndMoveLoss, CutOfAMergedBlockKeepsTheTextsUnderItsCoveredCells)
{
    TMoveGrid* G = NewGrid(0);
    G->MergeCells(1, 1, 2, 2);
    G->SetSelection(TGridRect{1, 1, 3, 3});
    G->CutSelectionToClipboard();
    const std::string Clip = Clipboard()->AsText();
    for (const TPoint P : {TPoint{2, 1}, TPoint{1, 2}, TPoint{2, 2}}) {
        const std::string Want = "c" + std::to_string(P.X) + "r" + std::to_string(P.Y);
        ASSERT_EQ(Clip.find(Want), std::string::npos) << "the clipboard carries the block as its base cell";
        EXPECT_EQ(G->Cells(P.X, P.Y), Want);
    }
    EXPECT_EQ(G->Cells(1, 1), "") << "the base cell is cut";
}

// One cell moved by drag, or cut and pasted, lands as that one cell holding that text, whatever
// characters of the text format it holds (line breaks of every kind as they were, a character 11
// too); the cell beside the drop point keeps its text.
TEST_F(CutAndMoveLoss, ACellTextHoldingFormatCharactersTravelsAsOneCellUnchanged)
{
    const char* const Texts[] = {"x\ty", "x\t",  "\"q\tr\"", "\"lead",     "a\r\n\tb",
                                 "a\nb", "a\rb", "a\n\rb",   "\"v\x0Bw\"", "v\x0Bw\r\n"};
    for (const bool ByDrag : {true, false})
        for (const char* T : Texts) {
            SCOPED_TRACE(testing::Message() << (ByDrag ? "drag" : "cut and paste") << " of \"" << T << "\"");
            TMoveGrid* A = NewGrid(0);
            TMoveGrid* B = NewGrid(400);
            A->SetCells(2, 2, T);
            if (ByDrag) {
                EXPECT_EQ(Drag(A, TGridRect{2, 2, 2, 2}, B, 1, 1), DWORD(DROPEFFECT_MOVE));
            } else {
                A->SetSelection(TGridRect{2, 2, 2, 2});
                A->CutSelectionToClipboard();
                B->SetSelection(TGridRect{1, 1, 1, 1});
                B->PasteSelectionFromClipboard();
            }
            EXPECT_EQ(B->Cells(1, 1), T);
            EXPECT_EQ(B->Cells(2, 1), "c2r1") << "a cell beside the drop point was written";
            B->Free();
            A->Free();
        }
}

// A text that starts with the wide-text mark but has an odd number of bytes after it holds a byte
// its wide form does not: moved within the grid or pasted from another program it lands whole,
// not encoded anew without its last byte.
TEST_F(CutAndMoveLoss, ATextWithTheWideMarkAndAnOddLengthLandsWhole)
{
    for (const char* T : {"|\\abc", "|\\a", "|\\abcde"})
        for (const bool ByDrag : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << (ByDrag ? "move within the grid" : "paste") << " of \"" << T << "\"");
            TMoveGrid* A = NewGrid(0);
            if (ByDrag) {
                A->SetCells(2, 2, T);
                EXPECT_EQ(Drag(A, TGridRect{2, 2, 2, 2}, A, 1, 4), DWORD(DROPEFFECT_MOVE));
            } else {
                Clipboard()->SetAsText(T);
                A->SetSelection(TGridRect{1, 4, 1, 4});
                A->PasteSelectionFromClipboard();
            }
            EXPECT_EQ(A->Cells(1, 4), T);
            A->Free();
        }
}

// Pasted text meets a merged block as a drop does: its covered cells take no field (a field there
// would be stored where no cell shows it, over the text kept under the block).
TEST_F(CutAndMoveLoss, PastedTextIsNotStoredUnderTheCoveredCellsOfAMergedBlock)
{
    TMoveGrid* B = NewGrid(400);
    B->MergeCells(2, 2, 2, 2);
    Clipboard()->SetAsText("p\tq\tr\r\ns\tt\tu");
    B->SetSelection(TGridRect{1, 2, 1, 2});
    B->PasteSelectionFromClipboard();
    EXPECT_EQ(B->Cells(1, 2), "p");
    EXPECT_EQ(B->Cells(2, 2), "q") << "the block's base cell takes its field";
    for (const TPoint P : {TPoint{3, 2}, TPoint{2, 3}, TPoint{3, 3}})
        EXPECT_EQ(B->Cells(P.X, P.Y), "c" + std::to_string(P.X) + "r" + std::to_string(P.Y))
            << "covered cell " << P.X << "," << P.Y;
}

// Right of a hidden column every display column shows the next real column, in a grid of more
// than 512 columns too: texts pasted there land in the column shown, the last real column is
// shown and no column is shown twice.
TEST_F(CutAndMoveLoss, WideGridsMapEveryDisplayColumnRightOfAHiddenOne)
{
    TMoveGrid* G = NewGrid(0);
    G->SetColCount(600);
    for (Integer C = 0; C < 600; ++C)
        G->SetCells(C, 1, "c" + std::to_string(C));
    G->HideColumn(1);
    ASSERT_EQ(G->ColCount(), 599);
    Integer Wrong = 0;
    for (Integer D = 1; D < G->ColCount(); ++D)
        if (G->RealColIndex(D) != D + 1 && Wrong++ < 3)
            ADD_FAILURE() << "display column " << D << " shows real column " << G->RealColIndex(D) << ", not "
                          << D + 1;
    EXPECT_EQ(Wrong, 0);
    Clipboard()->SetAsText("pasted");
    G->SetSelection(TGridRect{511, 2, 511, 2});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(G->Cells(512, 2), "pasted") << "display column 511 is real column 512";
    EXPECT_EQ(G->Cells(0, 2), "c0r2") << "the fixed column's label";
}

// A text moved onto a cell with a check box sets no check box in place of landing: the text must
// land (or the drop be refused), not be emptied from the source and dropped on the floor.
TEST_F(CutAndMoveLoss, ATextMovedOntoACheckBoxCellIsNotLost)
{
    for (const bool SourceBox : {false, true}) {
        SCOPED_TRACE(SourceBox ? "from a checked check box cell" : "from a plain cell");
        TMoveGrid* A = NewGrid(0);
        TMoveGrid* B = NewGrid(400);
        if (SourceBox)
            A->AddCheckBox(2, 2, true, false);
        B->AddCheckBox(1, 1, false, false);
        const DWORD Effect = Drag(A, TGridRect{2, 2, 2, 2}, B, 1, 1);
        const bool Landed = B->Cells(1, 1) == "c2r2", Kept = A->Cells(2, 2) == "c2r2";
        EXPECT_TRUE(Landed || Kept) << "effect " << Effect << "; source now \"" << A->Cells(2, 2)
                                    << "\", target \"" << B->Cells(1, 1) << "\"";
        B->Free();
        A->Free();
    }
}

// A move's undo step holds both ends of the move: one undo gives the source its text back and the
// target its own, one redo moves it again. When only the source has an undo, the emptied cells are
// a step of its own; a row the move removed comes back with its texts.
TEST_F(CutAndMoveLoss, UndoingAMoveKeepsTheMovedText)
{
    enum TUndoAt { uShared, uTargetOnly, uSourceOnly, uEach };
    struct TCase {
        const char* What;
        bool Same, Stream, RemoveRows;
        TUndoAt At;
    } const Cases[] = {
        {"text within one grid", true, false, false, uShared},
        {"text to another grid, one undo for both", false, false, false, uShared},
        {"cells to another grid, one undo for both", false, true, false, uShared},
        {"cells within one grid", true, true, false, uShared},
        {"text to a grid with an undo, from one without", false, false, false, uTargetOnly},
        {"text from a grid with an undo, to one without", false, false, false, uSourceOnly},
        {"text between grids with an undo each", false, false, false, uEach},
        {"a row moved and removed", false, false, true, uShared},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.What);
        TMoveGrid* A = NewGrid(0);
        TMoveGrid* B = K.Same ? A : NewGrid(400);
        auto* U = New<TRudUvudUndoRedo>(Form);
        auto* V = New<TRudUvudUndoRedo>(Form);
        if (K.At != uTargetOnly)
            A->SetUndoRedo(U);
        if (K.At == uShared || K.At == uTargetOnly)
            B->SetUndoRedo(U);
        if (K.At == uEach)
            B->SetUndoRedo(V);
        TGridRect S{1, 1, 1, 1};
        if (K.RemoveRows)
            for (TMoveGrid* G : {A, B}) {
                G->SetOptions(G->Options() + TGridOptions{goRowSelect});
                G->DragDropSettings()->OleRemoveRows = true;
                S = TGridRect{1, 1, 4, 1};
            }
        for (TMoveGrid* G : {A, B})
            G->Navigation()->AllowFmtClipboard = K.Stream;
        ASSERT_EQ(Drag(A, S, B, 3, 3), DWORD(DROPEFFECT_MOVE));
        const Integer TC = K.RemoveRows ? 1 : 3;
        ASSERT_EQ(B->Cells(TC, 3), "c1r1");
        (K.At == uEach ? V : U)->Undo();
        if (K.At == uEach)
            U->Undo();
        if (K.RemoveRows) {
            EXPECT_EQ(A->Cells(0, 1) + "|" + A->Cells(1, 1) + "|" + A->Cells(4, 1), "c0r1|c1r1|c4r1")
                << "the removed row is back";
            EXPECT_EQ(A->Cells(1, 2), "c1r2");
            EXPECT_EQ(B->Cells(TC, 3), "c1r3");
            U->Redo();
            EXPECT_EQ(A->Cells(1, 1), "c1r2") << "the row is removed again";
            EXPECT_EQ(B->Cells(TC, 3), "c1r1");
        } else if (K.At == uSourceOnly) {
            EXPECT_EQ(A->Cells(1, 1), "c1r1") << "the source's own undo gives its text back";
        } else {
            EXPECT_EQ(A->Cells(1, 1), "c1r1") << "the source gets its text back";
            EXPECT_EQ(B->Cells(3, 3), "c3r3") << "the target gets its own text back";
            if (K.At != uEach) {
                U->Redo();
                EXPECT_EQ(A->Cells(1, 1), "");
                EXPECT_EQ(B->Cells(3, 3), "c1r1");
            }
        }
        if (B != A)
            B->Free();
        A->Free();
        V->Free();
        U->Free();
    }
}

// A row dragged between two row-select grids of one shape lands in the other's row, a right fixed
// column beside it or not: that column is fixed on both sides and neither travels nor is written,
// nor lost with a removed row.
TEST_F(CutAndMoveLoss, RowsMoveBetweenRowSelectGridsWithARightFixedColumn)
{
    for (const bool Remove : {false, true}) {
        SCOPED_TRACE(Remove ? "OleRemoveRows" : "rows kept");
        TMoveGrid* A = NewGrid(0);
        TMoveGrid* B = NewGrid(400);
        for (TMoveGrid* G : {A, B}) {
            G->SetFixedRightCols(1);
            G->SetOptions(G->Options() + TGridOptions{goRowSelect});
            G->DragDropSettings()->OleRemoveRows = Remove;
        }
        EXPECT_EQ(Drag(A, TGridRect{1, 2, A->ColCount() - 1, 2}, B, 2, 3), DWORD(DROPEFFECT_MOVE));
        EXPECT_EQ(B->Cells(1, 3) + "|" + B->Cells(2, 3) + "|" + B->Cells(3, 3), "c1r2|c2r2|c3r2");
        EXPECT_EQ(B->Cells(4, 3), "c4r3") << "the target's right fixed column";
        // With OleRemoveRows too: the right fixed cell's text did not travel, so the row is
        // cleared, not removed.
        EXPECT_EQ(A->Cells(1, 2) + "|" + A->Cells(3, 2) + "|" + A->Cells(4, 2), "||c4r2")
            << "the data left, the fixed cell stays";
        B->Free();
        A->Free();
    }
}

// A move empties in the source what travelled: a move of text leaves the cells' colours, fonts
// and check boxes where they were (only their texts left), a move of cells with their
// properties takes those along.
TEST_F(CutAndMoveLoss, AMoveOfTextLeavesTheSourceCellsProperties)
{
    for (const bool Cells : {false, true})
        for (const bool Same : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (Cells ? "cells" : "text") << (Same ? " within one grid" : " to another grid"));
            TMoveGrid* A = NewGrid(0);
            TMoveGrid* B = Same ? A : NewGrid(400);
            for (TMoveGrid* G : {A, B})
                G->Navigation()->AllowFmtClipboard = Cells;
            A->SetColors(1, 1, clRed);
            A->SetFontColors(1, 1, clBlue);
            A->AddCheckBox(2, 1, true, false);
            A->SetCells(2, 1, "c2r1");
            ASSERT_EQ(Drag(A, TGridRect{1, 1, 2, 1}, B, 3, 4), DWORD(DROPEFFECT_MOVE));
            EXPECT_EQ(B->Cells(3, 4), "c1r1");
            EXPECT_EQ(A->Cells(1, 1), "");
            if (Cells) {
                EXPECT_EQ(B->GetColors(3, 4), clRed) << "the colour travelled";
                EXPECT_NE(A->GetColors(1, 1), clRed) << "and left the source";
            } else {
                EXPECT_EQ(A->GetColors(1, 1), clRed);
                EXPECT_EQ(A->GetFontColors(1, 1), clBlue);
                EXPECT_TRUE(A->HasCheckBox(2, 1)) << "the check box stays";
            }
            if (B != A)
                B->Free();
            A->Free();
        }
}

} // namespace cutandmoveloss
