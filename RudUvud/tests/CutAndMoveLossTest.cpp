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

class CutAndMoveLoss : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        OleInitialize(nullptr);
        Application->OnException = [this](TObject*, const Exception& E) { Errors.push_back(E.Message()); };
    }
    void TearDown() override
    {
        uitest::EndDragScript();
        Application->OnException = nullptr;
        Form->Free();
        OleUninitialize();
    }

    TMoveGrid* NewGrid(Integer Left)
    {
        auto* G = New<TMoveGrid>(Form);
        G->SetParent(Form);
        G->SetBounds(Left, 0, 380, 300);
        G->SetDefaultColWidth(40);
        G->SetDefaultRowHeight(20);
        G->SetColCount(5);
        G->SetRowCount(6);
        for (Integer R = 0; R < 6; ++R)
            for (Integer C = 0; C < 5; ++C)
                G->SetCells(C, R, "c" + std::to_string(C) + "r" + std::to_string(R));
        G->SetOptions(G->Options() + TGridOptions{goEditing, goRangeSelect});
        TDragDropSettings& DD = *G->DragDropSettings();
        DD.OleDropSource = true;
        DD.SetShowCells(false);
        DD.SetOleDropTarget(true);
        uitest::PumpUntilIdle();
        return G;
    }

    static DWORD Drag(TMoveGrid* A, TGridRect S, TMoveGrid* B, Integer DropCol, Integer DropRow)
    {
        return dragtest::Drag(A, S, B, DropCol, DropRow);
    }

    TForm* Form = nullptr;
    std::vector<std::string> Errors;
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
// characters of the text format it holds; the cell beside the drop point keeps its text.
TEST_F(CutAndMoveLoss, ACellTextHoldingFormatCharactersTravelsAsOneCellUnchanged)
{
    // (Line breaks travel as text does between programs and come back as the grid's CR LF; a lone
    // CR or LF is therefore not kept byte for byte, nor a character 11, which is the CSV form's
    // line break.)
    const char* const Texts[] = {"x\ty", "x\t", "\"q\tr\"", "\"lead", "a\r\n\tb"};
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

} // namespace cutandmoveloss
