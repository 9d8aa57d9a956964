// Changes of cells that undo must take back whole: clears of the selection and of rectangles (their
// texts, looks and merged blocks), a file dropped over merged blocks, and rows a move of cells
// removes while a picture of theirs stayed behind; and what a smaller count cut, through a file
// drop that is refused.

#include "RudUvud/tests/DragTestSupport.h"

#include "RudUvud/core/CellGraphic.h"
#include "RudUvud/core/UndoRedo.h"
#include "platform/forms/Clipbrd.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace undoofclears {

// The grid as its user has it: for every real row (hidden ones marked) the texts stored in every
// real column; for the shown cells their colour, whether they lie in a block and its base, and
// the width of their picture.
std::string Seen(TDidAririzEvar* G)
{
    std::ostringstream S;
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        S << (G->HiddenRow(R) ? "hidden:" : "shown:");
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            S << " " << std::string(G->GetRealRowCell(C, R));
        S << "\n";
    }
    for (Integer R = 0; R < G->RowCount(); ++R) {
        for (Integer C = 0; C < G->ColCount(); ++C) {
            TCellGraphic* Gr = G->GetCellGraphic(G->RealColIndex(C), R);
            S << G->GetColors(C, R) << "/";
            if (G->IsMergedCell(G->RealColIndex(C), R)) {
                const TPoint B = G->BaseCell(G->RealColIndex(C), R);
                S << "m" << B.X << "," << B.Y;
            }
            S << "/" << (Gr && Gr->Bitmap() ? Gr->Bitmap()->Width() : 0) << " ";
        }
        S << "\n";
    }
    return S.str();
}

class UndoOfClears : public dragtest::TDragTest {};

// Each clear is one undo step: undo gives back what it emptied (texts, colours, a merged block
// with the texts stored under its covered cells) and nothing older, redo empties it again, and
// the step before it (a paste) is still there to undo; a hidden row keeps its texts.
TEST_F(UndoOfClears, EachClearIsOneStepThatUndoTakesBackWhole)
{
    struct TCase {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Clear;
    } const Cases[] = {
        {"ClearSelection of a range",
         [](TDidAririzEvar* G) {
             G->SetSelection(TGridRect{1, 1, 3, 3});
             G->ClearSelection();
         }},
        {"ClearSelection of marked rows",
         [](TDidAririzEvar* G) {
             G->SetOptions(G->Options() + TGridOptions{goRowSelect});
             G->MouseActions()->SetDisjunctRowSelect(true);
             G->SetRowSelect(1, true);
             G->SetRowSelect(3, true);
             G->ClearSelection();
         }},
        {"ClearRect", [](TDidAririzEvar* G) { G->ClearRect(0, 1, 2, 2); }},
        {"ClearRows", [](TDidAririzEvar* G) { G->ClearRows(1, 2); }},
        {"ClearNormalCells", [](TDidAririzEvar* G) { G->ClearNormalCells(); }},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 5, 7);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->SetColors(2, 1, TColor(0x0000F0));
        G->SetColors(4, 4, TColor(0x00F000));
        // A block whose covered cells keep texts of their own.
        G->MergeCells(2, 2, 2, 2);
        G->HideRow(5);
        const std::string Start = Seen(G);
        Clipboard()->SetAsText("p1\tp2");
        G->SetSelection(TGridRect{1, 4, 1, 4});
        G->PasteSelectionFromClipboard();
        const std::string Pasted = Seen(G);
        ASSERT_NE(Pasted, Start);
        K.Clear(G);
        const std::string Cleared = Seen(G);
        ASSERT_NE(Cleared, Pasted) << "the clear emptied something";
        ASSERT_TRUE(U->CanUndo());
        U->Undo();
        EXPECT_EQ(Seen(G), Pasted) << "undo of the clear";
        U->Redo();
        EXPECT_EQ(Seen(G), Cleared) << "redo of the clear";
        U->Undo();
        U->Undo();
        EXPECT_EQ(Seen(G), Start) << "undo of the paste before it";
        G->Free();
        U->Free();
    }
}

// A clear that empties nothing (cells empty already, no looks) records no step, and nor do Clear
// and ClearAll, which reset the whole content as a load does.
TEST_F(UndoOfClears, ClearsThatRecordNoStep)
{
    auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 5, 7);
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    G->ClearRect(1, 1, 2, 2);
    const Integer Items = U->Items()->Count();
    ASSERT_GT(Items, 0);
    G->ClearRect(1, 1, 2, 2);
    G->SetSelection(TGridRect{1, 1, 2, 2});
    G->ClearSelection();
    EXPECT_EQ(U->Items()->Count(), Items) << "clears of empty cells";
    G->Clear();
    G->SetCells(3, 3, "again");
    G->ClearAll();
    EXPECT_EQ(U->Items()->Count(), Items) << "Clear and ClearAll";
    G->Free();
    U->Free();
}

// A file dropped over merged blocks (the texts stored under their covered cells, a colour, a block
// reaching into a hidden row) loads as the program's load would; undo gives the blocks back
// with their texts, and redo and undo again do the same.
TEST_F(UndoOfClears, UndoOfAFileDropGivesTheMergedBlocksBack)
{
    const uitest::TempFolder Folder{"grid-undo-blocks"};
    const std::string Name = Folder.File("blocks.csv");
    std::ofstream(Name) << "a,b,c,d\ne,f,g,h\ni,j,k,l\n";
    struct TCase {
        const char* Name;
        TGridRect Block; // base column and row, columns and rows
        Integer Hidden;  // display row hidden after the merge; -1: none
    } const Cases[] = {
        {"a 2 x 2 block", {1, 1, 2, 2}, -1},
        {"a 3 x 1 block", {2, 3, 3, 1}, -1},
        {"a block reaching into a hidden row", {1, 2, 2, 3}, 3},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 5, 6);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->SetColors(K.Block.Left, K.Block.Top, TColor(0x0000F0));
        G->MergeCells(K.Block.Left, K.Block.Top, K.Block.Right, K.Block.Bottom);
        if (K.Hidden >= 0)
            G->HideRow(K.Hidden);
        const std::string Before = Seen(G);
        OlePtr<IDataObject> D(CreateDataObject());
        const auto Files = dragtest::FileList({Name});
        SetDataBytes(D.get(), CF_HDROP, Files.data(), Files.size());
        ASSERT_EQ(dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 3, 2), MK_LBUTTON),
                  DWORD(DROPEFFECT_COPY));
        uitest::PumpUntilIdle();
        const std::string Dropped = Seen(G);
        ASSERT_NE(Dropped, Before);
        U->Undo();
        EXPECT_EQ(Seen(G), Before) << "after undo";
        U->Redo();
        EXPECT_EQ(Seen(G), Dropped) << "after redo";
        U->Undo();
        EXPECT_EQ(Seen(G), Before) << "after undo again";
        G->Free();
        U->Free();
    }
}

// A move of cells with their properties out of a row-select grid that removes the rows it moved
// keeps a row whose picture did not travel (a bitmap the program lent the cell, which stays the
// program's): the picture is still in the source, or went with the cells to the target.
TEST_F(UndoOfClears, AMoveThatRemovesRowsKeepsAPictureThatDidNotTravel)
{
    std::unique_ptr<TBitmap> Lent(New<TBitmap>());
    Lent->SetSize(3, 3);
    struct TCase {
        const char* Name;
        bool Same;
        bool OwnPicture; // a picture of the cell's own besides, which travels
    } const Cases[] = {
        {"to another grid", false, false},
        {"within one grid", true, false},
        {"to another grid, an own picture beside it", false, true},
    };
    auto Pictures = [&](TDidAririzEvar* G, bool Own) {
        int N = 0;
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (TCellGraphic* Gr = G->GetCellGraphic(G->RealColIndex(C), R); Gr && Gr->Bitmap())
                    N += Own ? Gr->Bitmap() != Lent.get() : Gr->Bitmap() == Lent.get();
        return N;
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* A = PlaceGrid<dragtest::TMoveGrid>(0, 5, 6);
        auto* B = K.Same ? A : PlaceGrid<dragtest::TMoveGrid>(400, 5, 6);
        auto* U = New<TRudUvudUndoRedo>(Form);
        A->SetUndoRedo(U);
        B->SetUndoRedo(U);
        for (dragtest::TMoveGrid* G : {A, B}) {
            G->SetOptions(G->Options() + TGridOptions{goRowSelect});
            G->DragDropSettings()->OleRemoveRows = true;
            G->Navigation()->AllowFmtClipboard = true;
        }
        A->AddBitmap(2, 2, Lent.get(), false, haLeft, vaTop);
        if (K.OwnPicture)
            A->CreateBitmap(3, 2, false, haLeft, vaTop)->SetSize(4, 4);
        uitest::PumpUntilIdle();
        ASSERT_EQ(dragtest::Drag(A, TGridRect{1, 2, 4, 2}, B, 2, 4), DWORD(DROPEFFECT_MOVE));
        EXPECT_EQ(Pictures(A, false) + (K.Same ? 0 : Pictures(B, false)), 1) << "the lent picture";
        if (K.OwnPicture)
            EXPECT_EQ(Pictures(A, true) + Pictures(B, true), 1) << "the own picture";
        U->Undo();
        EXPECT_EQ(A->GetCellGraphic(2, 2) ? A->GetCellGraphic(2, 2)->Bitmap() : nullptr, Lent.get())
            << "undo";
        if (B != A)
            B->Free();
        A->Free();
        U->Free();
    }
}

// Rows and columns a smaller count cut at the grid's end (cells at both ends, cut by a row and a
// column, among them) keep their cells through a file drop that is refused, whether the file is
// smaller or larger than the grid: when the counts grow again every cell comes back where it was,
// and nothing of the file.
TEST_F(UndoOfClears, CellsCutAtBothEndsComeBackAfterARefusedFileDrop)
{
    const uitest::TempFolder Folder{"grid-cut-ends"};
    struct TCase {
        const char* Name;
        bool ColsFirst;
        Integer Lines, Fields;
    } const Cases[] = {
        {"columns first, a small file", true, 2, 2},
        {"rows first, a small file", false, 2, 2},
        {"columns first, a large file", true, 8, 7},
        {"rows first, a large file", false, 8, 7},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 6, 7);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->SetReadOnly(1, 1, true);
        const std::string Full = Seen(G);
        for (const bool Cols : {K.ColsFirst, !K.ColsFirst}) {
            if (Cols)
                G->SetColCount(4);
            else
                G->SetRowCount(5);
        }
        const std::string Name = Folder.File("ends.csv");
        {
            std::ofstream Out(Name);
            for (Integer L = 0; L < K.Lines; ++L)
                for (Integer F = 0; F < K.Fields; ++F)
                    Out << (F ? "," : "") << "f" << L << "." << F << (F + 1 == K.Fields ? "\n" : "");
        }
        OlePtr<IDataObject> D(CreateDataObject());
        const auto Files = dragtest::FileList({Name});
        SetDataBytes(D.get(), CF_HDROP, Files.data(), Files.size());
        const DWORD Effect = dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 2, 2), MK_LBUTTON);
        uitest::PumpUntilIdle();
        EXPECT_EQ(Effect, DWORD(DROPEFFECT_NONE)) << "the file changes a read-only cell";
        G->SetColCount(6);
        G->SetRowCount(7);
        EXPECT_EQ(Seen(G), Full);
        G->Free();
        U->Free();
    }
}

} // namespace undoofclears

namespace undoofclears {

// Rows and columns a smaller count cut (their texts and a colour among them) before a file drop
// that lands go with the load, and the drop's undo gives them back: when the counts grow again
// every cell comes back where it was, also after the drop was redone and undone again.
TEST_F(UndoOfClears, UndoOfALandedFileDropGivesBackWhatASmallerCountCut)
{
    const uitest::TempFolder Folder{"grid-cut-landed"};
    const std::string Name = Folder.File("landed.csv");
    std::ofstream(Name) << "a,b\nc,d\n";
    struct TCase {
        const char* Name;
        bool CutRows, CutCols, RedoFirst;
    } const Cases[] = {
        {"rows cut", true, false, false},
        {"columns cut", false, true, false},
        {"rows and columns cut", true, true, false},
        {"rows and columns cut, redone and undone again", true, true, true},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 6, 7);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->SetColors(5, 2, TColor(0x0000F0));
        G->SetColors(2, 6, TColor(0x00F000));
        G->SetColors(5, 6, TColor(0xF00000));
        const std::string Full = Seen(G);
        if (K.CutCols)
            G->SetColCount(4);
        if (K.CutRows)
            G->SetRowCount(5);
        OlePtr<IDataObject> D(CreateDataObject());
        const auto Files = dragtest::FileList({Name});
        SetDataBytes(D.get(), CF_HDROP, Files.data(), Files.size());
        ASSERT_EQ(dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 1, 1), MK_LBUTTON),
                  DWORD(DROPEFFECT_COPY));
        uitest::PumpUntilIdle();
        U->Undo();
        if (K.RedoFirst) {
            U->Redo();
            U->Undo();
        }
        G->SetColCount(6);
        G->SetRowCount(7);
        EXPECT_EQ(Seen(G), Full);
        G->Free();
        U->Free();
    }
}

// A cut with the formats on the clipboard empties the cells it takes and their looks, but a cell
// holding a picture the program lent it keeps the picture (and the properties that hold it): the
// picture stays the program's and does not travel. Undo gives back the texts and looks.
TEST_F(UndoOfClears, ACutWithFormatsKeepsALentPicture)
{
    std::unique_ptr<TBitmap> Lent(New<TBitmap>());
    Lent->SetSize(3, 3);
    struct TCase {
        const char* Name;
        bool Selection;
    } const Cases[] = {
        {"CutSelectionToClipboard", true},
        {"CutToClipboard", false},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 5, 6);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->SetOptions(G->Options() + TGridOptions{goRangeSelect});
        G->Navigation()->AllowFmtClipboard = true;
        G->AddBitmap(2, 2, Lent.get(), false, haLeft, vaTop);
        G->CreateBitmap(3, 2, false, haLeft, vaTop)->SetSize(4, 4);
        G->SetColors(1, 2, TColor(0x0000F0));
        const std::string Before = Seen(G);
        G->SetSelection(TGridRect{1, 2, 3, 3});
        if (K.Selection)
            G->CutSelectionToClipboard();
        else
            G->CutToClipboard();
        TCellGraphic* Kept = G->GetCellGraphic(2, 2);
        EXPECT_TRUE(Kept && Kept->Bitmap() == Lent.get()) << "the lent picture stays";
        EXPECT_EQ(G->Cells(2, 2), "") << "its text went";
        EXPECT_EQ(G->GetCellGraphic(3, 2), nullptr) << "the cell's own picture went with it";
        EXPECT_NE(G->GetColors(1, 2), TColor(0x0000F0)) << "the colour went with it";
        U->Undo();
        EXPECT_EQ(Seen(G), Before) << "after undo";
        G->Free();
        U->Free();
    }
}

// A clear of rows of a grouped grid empties the values grouping keeps for them (of the column the
// grouping took out of the grid) in the clear's step: undo gives them back, while grouped or after
// UnGroup, and the ungrouped grid holds every text a twin that was not cleared holds.
TEST_F(UndoOfClears, UndoOfAClearWhileGroupedGivesBackTheGroupedValues)
{
    struct TCase {
        const char* Name;
        std::function<void(TDidAririzEvar*, Integer)> Clear;
        bool UnGroupFirst;
    } const Cases[] = {
        {"ClearRows", [](TDidAririzEvar* G, Integer R) { G->ClearRows(R, 1); }, false},
        {"ClearNormalRows", [](TDidAririzEvar* G, Integer R) { G->ClearNormalRows(R, 1); }, false},
        {"ClearNormalCells", [](TDidAririzEvar* G, Integer) { G->ClearNormalCells(); }, false},
        {"ClearSelection of a marked row",
         [](TDidAririzEvar* G, Integer R) {
             G->SetOptions(G->Options() + TGridOptions{goRowSelect});
             G->MouseActions()->SetDisjunctRowSelect(true);
             G->SetRowSelect(R, true);
             G->ClearSelection();
         },
         false},
        {"ClearRows, undone after UnGroup", [](TDidAririzEvar* G, Integer R) { G->ClearRows(R, 1); }, true},
    };
    auto Texts = [](TDidAririzEvar* G) {
        std::ostringstream S;
        for (Integer R = 0; R < G->TotalRowCount(); ++R) {
            for (Integer C = 0; C < G->TotalColCount(); ++C)
                S << " " << std::string(G->GetRealRowCell(C, R));
            S << "\n";
        }
        return S.str();
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        // The grid and a twin grouped and ungrouped untouched (grouping may sort the rows).
        dragtest::TMoveGrid* Grids[2] = {};
        for (auto*& X : Grids) {
            X = PlaceGrid<dragtest::TMoveGrid>(0, 4, 5);
            for (Integer R = 1; R < 5; ++R)
                X->SetCells(2, R, R % 2 ? "A" : "B");
            X->Group(2);
        }
        dragtest::TMoveGrid* G = Grids[0];
        Grids[1]->UnGroup();
        const std::string Before = Texts(Grids[1]);
        Grids[1]->Free();
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        ASSERT_EQ(G->GroupColumn(), 2);
        // The first row of the first group, under its header.
        const Integer Row = 2;
        ASSERT_EQ(std::string(G->Cells(1, Row)).substr(0, 1), "c") << "a row of the grid's data";
        K.Clear(G, Row);
        ASSERT_EQ(G->Cells(1, Row), "") << "the clear emptied the row";
        if (K.UnGroupFirst)
            G->UnGroup();
        U->Undo();
        G->UnGroup();
        EXPECT_EQ(Texts(G), Before);
        G->Free();
        U->Free();
    }
}

} // namespace undoofclears

namespace undoofclears {

// A block a step split or made, then reshaped by the program's column (row) inserts and removes, is
// put back by undo and redo as those would have reshaped it: over its columns (rows) from the first
// still there to the last, one inserted between them included, a removed one left out (its base
// too: the block then starts at its next column or row).
TEST_F(UndoOfClears, UndoAndRedoOfABlockFollowColumnInsertsAndRemoves)
{
    struct TCase {
        const char* Name;
        bool Paste; // the step makes the block (a paste of cells); else a clear splits it
        std::function<void(TDidAririzEvar*)> Change;
        const char* Block; // the block after undo (clear) or redo (paste), as Blocks shows it
    } const Cases[] = {
        {"split, a column inserted inside", false, [](TDidAririzEvar* G) { G->InsertCols(2, 1); }, "1,1:3x2"},
        {"split, a column inserted before", false, [](TDidAririzEvar* G) { G->InsertCols(1, 1); }, "2,1:2x2"},
        {"split, a column inserted after", false, [](TDidAririzEvar* G) { G->InsertCols(3, 1); }, "1,1:2x2"},
        {"split, a covered column removed", false, [](TDidAririzEvar* G) { G->RemoveCols(2, 1); }, "1,1:1x2"},
        {"split, the base column removed", false, [](TDidAririzEvar* G) { G->RemoveCols(1, 1); }, "1,1:1x2"},
        {"made, a column inserted inside", true, [](TDidAririzEvar* G) { G->InsertCols(2, 1); }, "1,1:3x2"},
        {"made, the base column removed", true, [](TDidAririzEvar* G) { G->RemoveCols(1, 1); }, "1,1:1x2"},
        {"split, a row inserted inside", false, [](TDidAririzEvar* G) { G->InsertRows(2, 1); }, "1,1:2x3"},
        {"split, the base row removed", false, [](TDidAririzEvar* G) { G->RemoveRows(1, 1); }, "1,1:2x1"},
    };
    auto Blocks = [](TDidAririzEvar* G) {
        std::string S;
        const auto Image = G->TakeGridImage();
        for (const auto& B : Image->Blocks)
            S += (S.empty() ? "" : " ") + std::to_string(G->UndoKeyCol(B.ColKey)) + "," +
                 std::to_string(G->UndoKeyRow(B.RowKey)) + ":" + std::to_string(B.Cols) + "x" +
                 std::to_string(B.Rows);
        return S;
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 6, 5);
        auto* Source = PlaceGrid<dragtest::TMoveGrid>(400, 4, 4, "s");
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        if (K.Paste) {
            for (TDidAririzEvar* X :
                 {static_cast<TDidAririzEvar*>(G), static_cast<TDidAririzEvar*>(Source)}) {
                X->SetOptions(X->Options() + TGridOptions{goRangeSelect});
                X->Navigation()->AllowFmtClipboard = true;
            }
            Source->MergeCells(1, 1, 2, 2);
            Source->SetSelection(TGridRect{1, 1, 2, 2});
            Source->CopySelectionToClipboard();
            G->SetSelection(TGridRect{1, 1, 1, 1});
            G->PasteSelectionFromClipboard();
            ASSERT_EQ(Blocks(G), "1,1:2x2") << "the paste made the block";
        } else {
            G->MergeCells(1, 1, 2, 2);
            G->ClearRect(1, 1, 2, 2);
            ASSERT_EQ(Blocks(G), "") << "the clear split the block";
        }
        K.Change(G);
        U->Undo();
        if (K.Paste)
            U->Redo();
        EXPECT_EQ(Blocks(G), K.Block);
        Source->Free();
        G->Free();
        U->Free();
    }
}

} // namespace undoofclears

namespace undoofclears {

// A cut with the formats on the clipboard that takes a merged block or part of it splits the block
// (its cells lose their properties) in the cut's step: undo merges it again with the texts.
TEST_F(UndoOfClears, UndoOfACutWithFormatsMergesTheBlockAgain)
{
    struct TCase {
        const char* Name;
        TGridRect Cut;
    } const Cases[] = {
        {"the whole block", {1, 1, 2, 2}},
        {"its base cell", {1, 1, 1, 1}},
        {"a covered cell", {2, 2, 2, 2}},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 5, 6);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->SetOptions(G->Options() + TGridOptions{goRangeSelect});
        G->Navigation()->AllowFmtClipboard = true;
        G->SetColors(1, 1, TColor(0x0000F0));
        G->MergeCells(1, 1, 2, 2);
        const std::string Before = Seen(G);
        G->SetSelection(K.Cut);
        G->CutSelectionToClipboard();
        ASSERT_NE(Seen(G), Before) << "the cut took something";
        U->Undo();
        EXPECT_EQ(Seen(G), Before) << "after undo";
        G->Free();
        U->Free();
    }
}

} // namespace undoofclears
