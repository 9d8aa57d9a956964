// Copy, cut and paste between grids with right fixed columns and one shared undo: a paste writes
// only cells that may take what arrives, and undoing a cut or a paste gives each grid its own texts
// back.

#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/core/UndoRedo.h"
#include "platform/forms/Clipbrd.h"
#include "platform/win/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using TTable = std::vector<std::vector<std::string>>;

std::string Text(const char* Prefix, Integer C, Integer R)
{
    return Prefix + std::to_string(C) + "_" + std::to_string(R);
}

class ClipboardPlaces : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }

    // 6 columns by 6 rows, one fixed row and column; every cell holds "<prefix><col>_<row>".
    TDidAririzEvar* NewGrid(Integer Left, const char* Prefix)
    {
        auto* G = New<TDidAririzEvar>(Form);
        G->SetParent(Form);
        G->SetBounds(Left, 0, 380, 300);
        G->SetColCount(6);
        G->SetRowCount(6);
        for (Integer C = 0; C < 6; ++C)
            for (Integer R = 0; R < 6; ++R)
                G->SetCells(C, R, Text(Prefix, C, R));
        G->SetOptions(G->Options() + TGridOptions{goEditing, goRangeSelect});
        G->Navigation()->AllowClipboardRowGrow = false;
        G->Navigation()->AllowClipboardColGrow = false;
        uitest::PumpUntilIdle();
        return G;
    }
    static TTable Texts(TDidAririzEvar* G)
    {
        TTable T;
        for (Integer R = 0; R < G->RowCount(); ++R) {
            T.emplace_back();
            for (Integer C = 0; C < G->ColCount() + G->NumHiddenColumns(); ++C)
                T.back().push_back(G->Cells(C, R));
        }
        return T;
    }

    TForm* Form = nullptr;
};

// Two cells pasted at the last data column: the second would go into the right fixed column, which
// takes nothing pasted, whether the paste brings text or the cell format.
TEST_F(ClipboardPlaces, APasteLeavesTheRightFixedColumnAlone)
{
    for (bool Format : {false, true}) {
        SCOPED_TRACE(Format ? "cell format" : "text");
        TDidAririzEvar* A = NewGrid(0, "a");
        TDidAririzEvar* B = NewGrid(400, "b");
        B->SetFixedRightCols(1);
        for (TDidAririzEvar* G : {A, B})
            G->Navigation()->AllowFmtClipboard = Format;
        A->SetSelection(TGridRect{1, 1, 2, 1});
        A->CopySelectionToClipboard();
        B->SetSelection(TGridRect{4, 2, 4, 2});
        B->PasteSelectionFromClipboard();
        EXPECT_EQ(B->Cells(5, 2), "b5_2") << "the right fixed column";
        A->Free();
        B->Free();
    }
}

// Rich text another program put on the clipboard, pasted at a selection in the right fixed column
// or in the footer row: those cells take nothing pasted, as they take no pasted text there.
TEST_F(ClipboardPlaces, PastedRichTextLeavesTheRightFixedColumnAndTheFooterAlone)
{
    struct TCase {
        const char* Name;
        bool Footer;
        TGridRect At;
        bool Refuse = false; // the program's before-paste handler refuses every cell
        bool Lands = false;  // a normal cell, which takes it
    } const Cases[] = {
        {"right fixed column", false, TGridRect{5, 2, 5, 2}},
        {"footer row", true, TGridRect{3, 5, 3, 5}},
        {"a normal cell the program refuses it for", false, TGridRect{2, 2, 2, 2}, true},
        {"a normal cell", false, TGridRect{2, 2, 2, 2}, false, true},
    };
    const std::string Rtf = "{\\rtf1 pasted}";
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* B = NewGrid(400, "b");
        B->Navigation()->AllowRTFClipboard = true;
        if (K.Footer)
            B->SetFixedFooters(1);
        else
            B->SetFixedRightCols(1);
        if (K.Refuse)
            B->OnClipboardBeforePasteCell = [](TObject*, Integer, Integer, AnsiString&, bool& Allow) {
                Allow = false;
            };
        TTable Before = Texts(B);
        if (K.Lands)
            Before[2][2] = Rtf;
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE, Rtf.size() + 1);
        std::memcpy(GlobalLock(H), Rtf.c_str(), Rtf.size() + 1);
        GlobalUnlock(H);
        SetClipboardData(RegisterClipboardFormat("Rich Text Format"), H);
        CloseClipboard();
        B->SetSelection(K.At);
        B->PasteSelectionFromClipboard();
        EXPECT_EQ(Texts(B), Before);
        B->Free();
    }
}

// Grids sharing one undo: a cut in one grid and a paste into the other, undone, leave both as they
// were, whether the clipboard holds text or the cell format.
TEST_F(ClipboardPlaces, UndoingACutAndAPasteGivesEachGridItsTexts)
{
    for (bool Format : {false, true}) {
        SCOPED_TRACE(Format ? "cell format" : "text");
        TDidAririzEvar* A = NewGrid(0, "a");
        TDidAririzEvar* B = NewGrid(400, "b");
        auto* U = New<TRudUvudUndoRedo>(Form);
        A->SetUndoRedo(U);
        B->SetUndoRedo(U);
        for (TDidAririzEvar* G : {A, B})
            G->Navigation()->AllowFmtClipboard = Format;
        const TTable A0 = Texts(A), B0 = Texts(B);
        A->SetSelection(TGridRect{1, 1, 2, 2});
        A->CutSelectionToClipboard();
        B->SetSelection(TGridRect{3, 3, 3, 3});
        B->PasteSelectionFromClipboard();
        EXPECT_EQ(B->Cells(3, 3), "a1_1");
        while (U->CanUndo())
            U->Undo();
        EXPECT_EQ(Texts(A), A0) << "the grid that was cut";
        EXPECT_EQ(Texts(B), B0) << "the grid pasted into";
        A->Free();
        B->Free();
        U->Free();
    }
}

// The same within one grid: a block pasted over other cells, undone, gives them back their texts.
TEST_F(ClipboardPlaces, UndoingAPasteGivesTheCellsTheirTexts)
{
    for (bool Format : {false, true}) {
        SCOPED_TRACE(Format ? "cell format" : "text");
        TDidAririzEvar* A = NewGrid(0, "a");
        auto* U = New<TRudUvudUndoRedo>(Form);
        A->SetUndoRedo(U);
        A->Navigation()->AllowFmtClipboard = Format;
        const TTable A0 = Texts(A);
        A->SetSelection(TGridRect{1, 1, 2, 2});
        A->CopySelectionToClipboard();
        A->SetSelection(TGridRect{3, 3, 3, 3});
        A->PasteSelectionFromClipboard();
        EXPECT_EQ(A->Cells(3, 3), "a1_1");
        while (U->CanUndo())
            U->Undo();
        EXPECT_EQ(Texts(A), A0);
        A->Free();
        U->Free();
    }
}

} // namespace
