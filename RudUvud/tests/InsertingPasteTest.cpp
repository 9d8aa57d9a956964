// Selection pastes of every payload (text, the top-left cell's RTF, the cell stream), over the
// cells or inserting their rows (ClipboardPasteAction paInsert), smartly or not: what the paste
// writes goes into rows it opened when it inserts, so every text the grid held before is still in
// it afterwards; one value pasted smartly fills the selection whatever payload brought it; the
// rows written are marked modified; and one undo takes the whole paste back, the rows it opened
// with it.

#include "RudUvud/tests/ConservationTestSupport.h"
#include "RudUvud/tests/PasteTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include "platform/rtl/Guards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace insertingpaste {

using namespace pastetest;

class InsertingPaste : public TPasteTest {
protected:
    // A grid on the form at Left, Cols by Rows cells with one fixed column, each holding Prefix
    // followed by "<col>_<row>", that edits and selects ranges.
    TDidAririzEvar* Place(Integer Left, Integer Cols, Integer Rows, const char* Prefix)
    {
        auto* G = conservationtest::NewGrid<TDidAririzEvar>(Form, Left, Cols, Rows, 1);
        FillCells(G, Prefix);
        G->SetOptions(G->Options() + TGridOptions{goEditing, goRangeSelect});
        G->EndUpdate();
        return G;
    }
    // Copies the cell (2, 1) of a source grid holding Value, as P; the source is freed with the
    // form.
    void CopyOne(TPayload P, const std::string& Value)
    {
        TDidAririzEvar* A = Place(0, 5, 4, "a");
        A->SetCells(2, 1, Value);
        SetPaste(A, P, false, false);
        A->SetSelection(TGridRect{2, 1, 2, 1});
        A->CopySelectionToClipboard();
    }
    static std::string ValueOf(TPayload P) { return P == TPayload::RichText ? RichText("prize") : "prize"; }
};

// One cell copied, pasted by insert at a selection of two rows with the smart paste on.
TEST_F(InsertingPaste, ASmartPasteThatInsertsOverwritesNoRowOfTheGrid)
{
    for (const TPayload P : Payloads) {
        SCOPED_TRACE(PayloadName(P));
        CopyOne(P, ValueOf(P));
        TDidAririzEvar* B = Place(400, 5, 6, "b");
        SetPaste(B, P, true, true);
        const std::multiset<std::string> Before = AllTexts(B);
        B->SetSelection(TGridRect{2, 3, 2, 4});
        B->PasteSelectionFromClipboard();
        const std::multiset<std::string> After = AllTexts(B);
        std::vector<std::string> Lost;
        std::set_difference(Before.begin(), Before.end(), After.begin(), After.end(),
                            std::back_inserter(Lost));
        EXPECT_EQ(Lost, std::vector<std::string>{}) << "texts of the grid pasted into";
        EXPECT_EQ(After.count(ValueOf(P)), 2u) << "the copied value fills the two selected rows";
        EXPECT_EQ(B->RowCount(), 8);
        B->Free();
    }
}

// The top-left cell's RTF, pasted by insert, opens its row as a text of one field does: the cell
// under the selection moves down with its row instead of being written over.
TEST_F(InsertingPaste, RichTextPastedByInsertOpensItsRowAsTextDoes)
{
    for (const TPayload P : {TPayload::Text, TPayload::RichText}) {
        SCOPED_TRACE(PayloadName(P));
        CopyOne(P, ValueOf(P));
        TDidAririzEvar* B = Place(400, 5, 6, "b");
        SetPaste(B, P, true, false);
        B->SetSelection(TGridRect{2, 3, 2, 3});
        B->PasteSelectionFromClipboard();
        EXPECT_EQ(B->RowCount(), 7);
        EXPECT_EQ(B->Cells(2, 3), ValueOf(P));
        EXPECT_EQ(B->Cells(3, 3), "") << "a row the paste opened";
        EXPECT_EQ(B->Cells(2, 4), "b2_3") << "the row that was under the selection";
        EXPECT_EQ(B->Cells(3, 4), "b3_3");
        // A grid that does not edit takes neither and opens no row.
        B->SetOptions(B->Options() - TGridOptions{goEditing});
        const std::string Was = Whole(B);
        B->PasteSelectionFromClipboard();
        EXPECT_EQ(Whole(B), Was) << "a grid that does not edit";
        B->Free();
    }
}

// One value pasted smartly fills the selection whatever payload brought it: a block of several
// rows and columns, one column, one row.
TEST_F(InsertingPaste, OneValuePastedSmartlyFillsTheSelectionWhateverThePayload)
{
    const TGridRect Selections[] = {{2, 2, 3, 3}, {2, 2, 2, 4}, {1, 3, 3, 3}};
    for (const TPayload P : Payloads)
        for (const TGridRect& S : Selections) {
            SCOPED_TRACE(std::string(PayloadName(P)) + " over " + std::to_string(S.Left) + "," +
                         std::to_string(S.Top) + "-" + std::to_string(S.Right) + "," +
                         std::to_string(S.Bottom));
            CopyOne(P, ValueOf(P));
            TDidAririzEvar* B = Place(400, 5, 6, "b");
            SetPaste(B, P, false, true);
            B->SetSelection(S);
            B->PasteSelectionFromClipboard();
            for (Integer R = 1; R < B->RowCount(); ++R)
                for (Integer C = 1; C < B->ColCount(); ++C) {
                    const bool In = C >= S.Left && C <= S.Right && R >= S.Top && R <= S.Bottom;
                    EXPECT_EQ(B->Cells(C, R),
                              In ? ValueOf(P) : "b" + std::to_string(C) + "_" + std::to_string(R))
                        << "cell " << C << "," << R;
                }
            B->Free();
        }
}

// A smart paste by insert opens as many rows as the selection has: one undo takes all of them
// back with the values written, one redo brings them again.
TEST_F(InsertingPaste, OneUndoTakesBackASmartPasteThatInsertsRows)
{
    const TGridRect Selections[] = {{2, 2, 3, 3}, {2, 2, 2, 4}};
    for (const TPayload P : Payloads)
        for (const TGridRect& S : Selections) {
            SCOPED_TRACE(std::string(PayloadName(P)) +
                         (S.Right > S.Left ? " over 2 x 2" : " over one column"));
            CopyOne(P, ValueOf(P));
            TDidAririzEvar* B = Place(400, 5, 6, "b");
            auto* U = New<TRudUvudUndoRedo>(Form);
            TScopeExit Free([&] {
                B->Free();
                U->Free();
            });
            B->SetUndoRedo(U);
            SetPaste(B, P, true, true);
            const std::string Was = Whole(B);
            B->SetSelection(S);
            B->PasteSelectionFromClipboard();
            EXPECT_EQ(B->RowCount(), 6 + S.Bottom - S.Top + 1);
            EXPECT_EQ(B->Cells(S.Right, S.Bottom), ValueOf(P));
            const std::string Pasted = Whole(B);
            U->Undo();
            EXPECT_EQ(Whole(B), Was) << "after one undo";
            U->Redo();
            EXPECT_EQ(Whole(B), Pasted) << "after redo";
        }
}

// A paste marks the rows it writes modified whatever payload brought the value, and no other row.
TEST_F(InsertingPaste, EveryPayloadMarksTheRowsItWritesModified)
{
    for (const TPayload P : Payloads)
        for (const bool Smart : {false, true}) {
            SCOPED_TRACE(std::string(PayloadName(P)) + (Smart ? ", smartly over two rows" : ""));
            CopyOne(P, ValueOf(P));
            TDidAririzEvar* B = Place(400, 5, 6, "b");
            B->ShowModified()->Enabled = true;
            SetPaste(B, P, false, Smart);
            B->SetSelection(TGridRect{2, 2, 3, 3});
            B->PasteSelectionFromClipboard();
            for (Integer R = 1; R < B->RowCount(); ++R)
                EXPECT_EQ(B->RowModified(R), R == 2 || (Smart && R == 3)) << "row " << R;
            B->Free();
        }
}

// Generated: every payload (text, rich text, cell stream) crossed with both paste actions, the
// smart paste on and off and three selection shapes (one cell, 2 x 2, whole rows with row
// select), a block of 1 to 3 by 1 to 3 cells copied (one value where a smart paste fills a
// selection), pasted anywhere in the normal cells. A model of the shown cells says where every
// text goes; the rows written are marked modified and no row that was there besides; one undo
// gives back the grid as it was, redo the grid as the paste left it. GRID_INSERT_PASTE_CASES sets
// the number of cases (default 180: five of each combination), GRID_INSERT_PASTE_SEED the first
// seed.
TEST_F(InsertingPaste, GeneratedPastesGoWhereTheModelSaysAndUndoWhole)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_INSERT_PASTE_CASES", 180),
                   First = conservationtest::EnvNumber("GRID_INSERT_PASTE_SEED", 1);
    enum TShape { OneCell, TwoByTwo, WholeRows };
    const char* const ShapeNames[] = {"one cell", "2 x 2", "whole rows"};
    constexpr Integer Cols = 6, Rows = 8;
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 5; ++Seed) {
        // The combination from the seed, so that every run covers all of them; the rest drawn.
        unsigned K = Seed;
        const TPayload P = Payloads[K % 3];
        K /= 3;
        const bool Insert = K % 2 == 1;
        K /= 2;
        const bool Smart = K % 2 == 1;
        K /= 2;
        const TShape Shape = static_cast<TShape>(K % 3);
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        const bool Fill = Smart && Shape != OneCell;
        const Integer W = Fill ? 1 : 1 + Pick(3), H = Fill ? 1 : 1 + Pick(3);
        const Integer CL = 1 + Pick(Cols - W), CT = 1 + Pick(Rows - H);
        TGridRect S{};
        const Integer T = 1 + Pick(Rows - 2);
        if (Shape == OneCell) {
            const Integer L = 1 + Pick(Cols - 1);
            S = TGridRect{L, T, L, T};
        } else if (Shape == TwoByTwo) {
            const Integer L = 1 + Pick(Cols - 2);
            S = TGridRect{L, T, L + 1, T + 1};
        } else {
            S = TGridRect{1, T, Cols - 1, T + Pick(2)};
        }
        std::ostringstream Case;
        Case << "seed " << Seed << ": " << PayloadName(P) << (Insert ? " inserted" : " pasted over")
             << (Smart ? ", smart" : "") << "; copied " << W << " x " << H << " at " << CL << "," << CT
             << ", pasted over " << ShapeNames[Shape] << " " << S.Left << "," << S.Top << "-" << S.Right
             << "," << S.Bottom;

        TDidAririzEvar* A = Place(0, Cols, Rows, "a");
        TDidAririzEvar* B = Place(400, Cols, Rows, "b");
        auto* U = New<TRudUvudUndoRedo>(Form);
        TScopeExit Free([&] {
            A->Free();
            B->Free();
            U->Free();
        });
        if (P == TPayload::RichText)
            A->SetCells(CL, CT, RichText("r" + std::to_string(Seed)));
        SetPaste(A, P, false, false);
        SetPaste(B, P, Insert, Smart);
        B->Navigation()->AllowClipboardColGrow = false;
        B->ShowModified()->Enabled = true;
        B->SetUndoRedo(U);
        if (Shape == WholeRows)
            B->SetOptions(B->Options() + TGridOptions{goRowSelect});
        A->SetSelection(TGridRect{CL, CT, CL + W - 1, CT + H - 1});
        A->CopySelectionToClipboard();

        TPasteModel M;
        M.Cells = ShownCells(B);
        M.DataRows = Rows;
        M.DataCols = Cols;
        TShown Clip;
        if (P == TPayload::RichText) {
            Clip = {{RichText("r" + std::to_string(Seed))}};
        } else {
            for (Integer Y = 0; Y < H; ++Y) {
                Clip.emplace_back();
                for (Integer X = 0; X < W; ++X)
                    Clip.back().push_back(A->Cells(CL + X, CT + Y));
            }
        }
        M.Paste(Clip, Insert, Smart, S, S.Left);

        const std::string Was = Whole(B);
        B->SetSelection(S);
        B->PasteSelectionFromClipboard();
        std::ostringstream Out;
        if (const TShown Got = ShownCells(B); Got != M.Cells) {
            Out << "the shown cells:\n";
            PrintShown(Out, Got);
            Out << "expected:\n";
            PrintShown(Out, M.Cells);
        }
        // The rows the paste wrote are marked modified; a row it neither wrote nor opened is not.
        const Integer Opened = B->RowCount() - Rows;
        for (Integer R = 1; R < B->RowCount(); ++R) {
            const bool Wrote = M.Written.count(R) != 0;
            const bool Old = Insert ? R < S.Top || R >= S.Top + Opened : R < Rows;
            if (Wrote && !B->RowModified(R))
                Out << "row " << R << " was written and is not marked modified\n";
            else if (!Wrote && Old && B->RowModified(R))
                Out << "row " << R << " was not written and is marked modified\n";
        }
        const std::string Pasted = Whole(B);
        U->Undo();
        if (Whole(B) != Was)
            Out << "after one undo:\n" << Whole(B) << "expected:\n" << Was;
        U->Redo();
        if (Whole(B) != Pasted)
            Out << "after redo:\n" << Whole(B) << "expected:\n" << Pasted;
        Out << TakeErrors();
        if (!Out.str().empty()) {
            ADD_FAILURE() << Case.str() << "\n" << Out.str();
            ++Failed;
        }
    }
}

} // namespace insertingpaste
