// Every part of a cell's look through the steps that overwrite or empty it and their undo and redo:
// a paste or a drop of cells that carry their own look, a cut and a move that take the look away.
// Undo gives back exactly what the cell had (its text, colour, font, alignment, comment, check box,
// its own picture, or a picture the program lent it with AddBitmap), redo exactly what the step
// left, also when the cell's row was hidden in between.

#include "RudUvud/tests/DragTestSupport.h"

#include "RudUvud/core/CellGraphic.h"
#include "RudUvud/core/UndoRedo.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace celllookundotest {

using dragtest::TMoveGrid;

class CellLookUndo : public dragtest::TDragTest {
protected:
    // What a person can tell of cell (C, R): every part of its look, and its picture by the object
    // it draws (a lent one by the program's own bitmap).
    std::string Look(TDidAririzEvar* G, Integer C, Integer R) const
    {
        std::ostringstream S;
        S << G->Cells(C, R) << "|bg " << G->GetColors(C, R) << "|fg " << G->GetFontColors(C, R) << "|bold "
          << G->GetFontStyles(C, R).Contains(fsBold) << "|align " << G->GetAlignments(C, R) << "|note "
          << G->GetComment(C, R);
        bool State = false;
        if (G->GetCheckBoxState(C, R, State))
            S << "|box " << State;
        if (const TCellGraphic* Gr = G->GetCellGraphic(C, R)) {
            S << "|graphic " << Gr->CellType << " own " << Gr->CellCreated;
            if (const TBitmap* B = Gr->Bitmap())
                S << " bitmap " << B->Width() << "x" << B->Height() << (B == Lent ? " lent" : "");
        }
        return S.str();
    }

    TBitmap* Lent = nullptr; // the program's picture, lent to cells with AddBitmap
};

// (look part × step × row hidden since or not): the cell (2, 2) of the grid with the undo holds the
// part before the step.
TEST_F(CellLookUndo, UndoAndRedoGiveBackEveryPartOfACellsLook)
{
    struct TPart {
        const char* Name;
        std::function<void(TDidAririzEvar*, Integer, Integer)> Give;
    };
    Lent = New<TBitmap>();
    Lent->SetSize(7, 6);
    const TPart Parts[] = {
        {"colour", [](TDidAririzEvar* G, Integer C, Integer R) { G->SetColors(C, R, TColor(0x00C0F0)); }},
        {"font",
         [](TDidAririzEvar* G, Integer C, Integer R) {
             G->SetFontColors(C, R, TColor(0x800000));
             G->SetFontStyles(C, R, TFontStyles{fsBold});
         }},
        {"alignment",
         [](TDidAririzEvar* G, Integer C, Integer R) { G->SetAlignments(C, R, taRightJustify); }},
        {"comment", [](TDidAririzEvar* G, Integer C, Integer R) { G->AddComment(C, R, "mind this"); }},
        {"check box", [](TDidAririzEvar* G, Integer C, Integer R) { G->AddCheckBox(C, R, true, false); }},
        {"own picture", [](TDidAririzEvar* G, Integer C,
                           Integer R) { G->CreateBitmap(C, R, false, haLeft, vaTop)->SetSize(4, 4); }},
        {"lent picture", [this](TDidAririzEvar* G, Integer C,
                                Integer R) { G->AddBitmap(C, R, Lent, true, haRight, vaCenter); }},
        {"lent picture and colour",
         [this](TDidAririzEvar* G, Integer C, Integer R) {
             G->AddBitmap(C, R, Lent, false, haLeft, vaTop);
             G->SetColors(C, R, TColor(0x30A030));
         }},
    };
    enum TStep { sPaste, sCut, sDropOver, sMoveAway };
    const std::pair<TStep, const char*> Steps[] = {
        {sPaste, "paste of cells with their own look over it"},
        {sCut, "cut of it with its look"},
        {sDropOver, "drop of cells with their own look over it"},
        {sMoveAway, "move of it to another grid"},
    };
    for (const TPart& P : Parts)
        for (const auto& [Step, StepName] : Steps)
            for (const bool Hide : {false, true}) {
                SCOPED_TRACE(std::string(P.Name) + ", " + StepName + (Hide ? ", row hidden since" : ""));
                auto* G = PlaceGrid<TMoveGrid>(0, 5, 5, "g");
                auto* Other = PlaceGrid<TMoveGrid>(390, 5, 5, "o");
                for (TDidAririzEvar* X :
                     {static_cast<TDidAririzEvar*>(G), static_cast<TDidAririzEvar*>(Other)}) {
                    X->SetOptions(X->Options() + TGridOptions{goRangeSelect});
                    X->Navigation()->AllowFmtClipboard = true;
                }
                auto* U = New<TRudUvudUndoRedo>(Form);
                G->SetUndoRedo(U);
                P.Give(G, 2, 2);
                // What arrives brings a look of its own: a colour and a picture the grid owns.
                Other->SetColors(1, 1, TColor(0x0000F0));
                Other->CreateBitmap(1, 1, false, haLeft, vaTop)->SetSize(5, 3);
                const std::string Before = Look(G, 2, 2);
                switch (Step) {
                case sPaste:
                    Other->SetSelection(TGridRect{1, 1, 1, 1});
                    Other->CopySelectionToClipboard();
                    G->SetSelection(TGridRect{2, 2, 2, 2});
                    G->PasteSelectionFromClipboard();
                    break;
                case sCut:
                    G->SetSelection(TGridRect{2, 2, 2, 2});
                    G->CutToClipboard();
                    break;
                case sDropOver:
                    dragtest::Drag(Other, TGridRect{1, 1, 1, 1}, G, 2, 2);
                    break;
                case sMoveAway:
                    dragtest::Drag(G, TGridRect{2, 2, 2, 2}, Other, 3, 3);
                    break;
                }
                const std::string After = Look(G, 2, 2);
                ASSERT_NE(After, Before) << "the step changed the cell";
                ASSERT_TRUE(U->CanUndo());
                if (Hide)
                    G->HideRow(2);
                U->Undo();
                G->UnHideRowsAll();
                EXPECT_EQ(Look(G, 2, 2), Before) << "after undo";
                if (Hide)
                    G->HideRow(2);
                U->Redo();
                G->UnHideRowsAll();
                EXPECT_EQ(Look(G, 2, 2), After) << "after redo";
                U->Undo();
                EXPECT_EQ(Look(G, 2, 2), Before) << "after a second undo";
                G->Free();
                Other->Free();
                U->Free();
            }
    Lent->Free();
}

// Undo that gives "no look" back to a cell a block covers since keeps the record the block needs,
// holding what a record the grid makes there holds: the cell reads as the block's other covered
// cells that never had a look of their own.
TEST_F(CellLookUndo, NoLookGivenBackToACoveredCellIsTheGridsDefaults)
{
    auto* G = PlaceGrid<TMoveGrid>(0, 5, 6, "g");
    auto* Other = PlaceGrid<TMoveGrid>(390, 5, 5, "o");
    G->Navigation()->AllowFmtClipboard = true;
    Other->Navigation()->AllowFmtClipboard = true;
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    // A cell with no record of its own takes a pasted colour; a block then covers it, beside a
    // block whose covered cell never had a look.
    ASSERT_FALSE(G->HasCellProperties(2, 2));
    Other->SetColors(1, 1, TColor(0x0000F0));
    Other->SetFontColors(1, 1, TColor(0x00F000));
    Other->SetSelection(TGridRect{1, 1, 1, 1});
    Other->CopySelectionToClipboard();
    G->SetSelection(TGridRect{2, 2, 2, 2});
    G->PasteSelectionFromClipboard();
    ASSERT_EQ(G->GetColors(2, 2), TColor(0x0000F0));
    G->MergeCells(1, 2, 2, 1);
    G->MergeCells(1, 4, 2, 1);
    U->Undo();
    ASSERT_TRUE(G->IsMergedCell(2, 2));
    const auto I = G->TakeGridImage();
    EXPECT_EQ(I->Looks[2][2], I->Looks[4][2]) << "the covered cell given no look";
    G->Free();
    Other->Free();
    U->Free();
}

} // namespace celllookundotest
