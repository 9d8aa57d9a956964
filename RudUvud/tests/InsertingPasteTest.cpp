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
    // Copies the block of W by H cells at (1, 1) of a source grid, as P; its cells hold "a<col>_<row>".
    void CopyBlock(TPayload P, Integer W, Integer H)
    {
        TDidAririzEvar* A = Place(0, 5, 4, "a");
        SetPaste(A, P, false, false);
        A->SetSelection(TGridRect{1, 1, W, H});
        A->CopySelectionToClipboard();
    }
};

// A smart paste after an earlier one was undone: the fill over the selection, and the rows it
// opens, are one undo step with the paste, as they are without the earlier undo.
TEST_F(InsertingPaste, AfterAnEarlierUndoOneUndoStillTakesBackAWholeSmartPaste)
{
    for (const TPayload P : Payloads)
        for (const bool Insert : {false, true}) {
            SCOPED_TRACE(std::string(PayloadName(P)) + (Insert ? " inserted" : " pasted over"));
            CopyOne(P, ValueOf(P));
            TDidAririzEvar* B = Place(400, 5, 6, "b");
            auto* U = New<TRudUvudUndoRedo>(Form);
            TScopeExit Free([&] {
                B->Free();
                U->Free();
            });
            B->SetUndoRedo(U);
            SetPaste(B, P, Insert, true);
            B->SetSelection(TGridRect{1, 1, 1, 1});
            B->PasteSelectionFromClipboard();
            U->Undo();
            const std::string Was = Whole(B);
            B->SetSelection(TGridRect{2, 3, 3, 4});
            B->PasteSelectionFromClipboard();
            EXPECT_EQ(B->Cells(3, 4), ValueOf(P));
            U->Undo();
            EXPECT_EQ(Whole(B), Was) << "after one undo";
        }
}

// A paste that changes nothing after an undo (every cell refused it) leaves the undo as it was:
// the undone paste is still undone and can be redone, and nothing counts as done that the grid
// does not show.
TEST_F(InsertingPaste, APasteThatChangesNothingAfterAnUndoKeepsTheRedo)
{
    for (const TPayload P : Payloads)
        for (const bool Smart : {false, true}) {
            SCOPED_TRACE(std::string(PayloadName(P)) + (Smart ? " smart" : ""));
            TDidAririzEvar* B = Place(400, 5, 6, "b");
            auto* U = New<TRudUvudUndoRedo>(Form);
            TScopeExit Free([&] {
                B->Free();
                U->Free();
            });
            B->SetUndoRedo(U);
            SetPaste(B, P, false, Smart);
            const std::string Before = Whole(B);
            CopyOne(P, ValueOf(P));
            B->SetSelection(TGridRect{1, 1, 1, 1});
            B->PasteSelectionFromClipboard();
            const std::string Pasted = Whole(B);
            ASSERT_NE(Pasted, Before);
            U->Undo();
            ASSERT_EQ(Whole(B), Before);
            const Integer Level = U->Level();
            B->OnCanEditCell = [](TObject*, Integer, Integer, bool& CanEdit) { CanEdit = false; };
            B->SetSelection(TGridRect{2, 2, 3, 3});
            B->PasteSelectionFromClipboard();
            B->OnCanEditCell = nullptr;
            EXPECT_EQ(Whole(B), Before);
            EXPECT_EQ(U->Level(), Level) << "the undone paste counts as done";
            ASSERT_TRUE(U->CanRedo());
            U->Redo();
            EXPECT_EQ(Whole(B), Pasted) << "after the redo";
        }
}

// Smartly, a block of one column is pasted again at every following column of a selection of
// several rows and columns; by insert it goes into the rows the first paste opened, and opens
// none of its own.
TEST_F(InsertingPaste, AColumnRepeatedAcrossTheSelectionByInsertGoesIntoTheRowsOpenedForIt)
{
    for (const TPayload P : {TPayload::Text, TPayload::CellStream}) {
        SCOPED_TRACE(PayloadName(P));
        CopyBlock(P, 1, 2);
        TDidAririzEvar* B = Place(400, 5, 6, "b");
        SetPaste(B, P, true, true);
        B->SetSelection(TGridRect{2, 3, 4, 4});
        B->PasteSelectionFromClipboard();
        EXPECT_EQ(B->RowCount(), 8);
        for (Integer C = 2; C <= 4; ++C) {
            EXPECT_EQ(B->Cells(C, 3), "a1_1") << "column " << C;
            EXPECT_EQ(B->Cells(C, 4), "a1_2") << "column " << C;
            EXPECT_EQ(B->Cells(C, 5), "b" + std::to_string(C) + "_3") << "the row that was at the selection";
        }
        B->Free();
    }
}

// A cell stream repeats over a selection as the text of the same cells does: a column down a
// longer column, a row over every selected row; what the paste brought stays.
TEST_F(InsertingPaste, ACellStreamRepeatsOverTheSelectionAsItsTextDoes)
{
    struct TCase {
        const char* Name;
        Integer W, H;
        TGridRect Selection;
        std::vector<std::vector<std::string>> Want; // from the selection's top left
    } const Cases[] = {
        {"three cells of a column over three", 1, 3, {2, 1, 2, 3}, {{"a1_1"}, {"a1_2"}, {"a1_3"}}},
        {"two cells of a column over five",
         1,
         2,
         {2, 1, 2, 5},
         {{"a1_1"}, {"a1_2"}, {"a1_1"}, {"a1_2"}, {"a1_1"}}},
        {"a row over two rows", 2, 1, {2, 2, 3, 3}, {{"a1_1", "a2_1"}, {"a1_1", "a2_1"}}},
    };
    for (const TCase& K : Cases)
        for (const TPayload P : {TPayload::Text, TPayload::CellStream}) {
            SCOPED_TRACE(std::string(K.Name) + ", " + PayloadName(P));
            CopyBlock(P, K.W, K.H);
            TDidAririzEvar* B = Place(400, 5, 6, "b");
            SetPaste(B, P, false, true);
            B->SetSelection(K.Selection);
            B->PasteSelectionFromClipboard();
            for (std::size_t Y = 0; Y < K.Want.size(); ++Y)
                for (std::size_t X = 0; X < K.Want[Y].size(); ++X)
                    EXPECT_EQ(B->Cells(K.Selection.Left + static_cast<Integer>(X),
                                       K.Selection.Top + static_cast<Integer>(Y)),
                              K.Want[Y][X])
                        << "cell " << X << "," << Y << " of the selection";
            B->Free();
        }
}

// The rows a block repeated down a column writes are marked modified, as the rows the paste
// itself writes are.
TEST_F(InsertingPaste, TheRowsARepeatedBlockWritesAreMarkedModified)
{
    CopyBlock(TPayload::Text, 1, 2);
    TDidAririzEvar* B = Place(400, 5, 7, "b");
    B->ShowModified()->Enabled = true;
    SetPaste(B, TPayload::Text, false, true);
    B->SetSelection(TGridRect{2, 1, 2, 5});
    B->PasteSelectionFromClipboard();
    EXPECT_EQ(B->Cells(2, 5), "a1_1");
    for (Integer R = 1; R < B->RowCount(); ++R)
        EXPECT_EQ(B->RowModified(R), R <= 5) << "row " << R;
    B->Free();
}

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

// One value pasted smartly over a selection that widens over a merged block: the block's base
// cell takes the value whatever payload brought it, as every other selected cell that shows one
// does, and the texts kept under the covered cells stay. The cell stream, which lands in no cell
// of a block by itself, gives the grid the text paste gives.
TEST_F(InsertingPaste, OneValueFillsAMergedBlockAtTheSelectionsCornerWhateverThePayload)
{
    struct TCase {
        const char* Name;
        TGridRect Selection;
        std::vector<TPoint> Filled; // the cells that show the value afterwards
    } const Cases[] = {
        {"the block alone", {3, 2, 3, 2}, {{2, 2}}},
        {"the block and a column right of it", {2, 2, 4, 3}, {{2, 2}, {4, 2}, {4, 3}}},
        {"a row above the block", {2, 1, 3, 3}, {{2, 1}, {3, 1}, {2, 2}}},
    };
    for (const TCase& K : Cases) {
        std::string ByText;
        for (const TPayload P : Payloads) {
            SCOPED_TRACE(std::string(K.Name) + ", " + PayloadName(P));
            CopyOne(P, ValueOf(P));
            TDidAririzEvar* B = Place(400, 5, 6, "b");
            TScopeExit Free([&] { B->Free(); });
            B->MergeCells(2, 2, 2, 2);
            SetPaste(B, P, false, true);
            B->SetSelection(K.Selection);
            B->PasteSelectionFromClipboard();
            const std::string Value = ValueOf(P);
            for (Integer R = 1; R < B->RowCount(); ++R)
                for (Integer C = 1; C < B->ColCount(); ++C) {
                    const bool Filled = std::find_if(K.Filled.begin(), K.Filled.end(), [&](const TPoint& F) {
                                            return F.X == C && F.Y == R;
                                        }) != K.Filled.end();
                    EXPECT_EQ(std::string(B->GetRealRowCell(C, R)),
                              Filled ? Value : "b" + std::to_string(C) + "_" + std::to_string(R))
                        << "cell " << C << "," << R;
                }
            if (P == TPayload::Text)
                ByText = Whole(B);
            else if (P == TPayload::CellStream)
                EXPECT_EQ(Whole(B), ByText) << "the stream and the text of one value differ";
        }
    }
}

// A paste marks modified the rows it stored a value in, and no row of its rectangle whose cells
// merged blocks or protected cells kept from taking one: a block of three rows pasted where the
// middle row's cells are covered by a block from the left, or read-only.
TEST_F(InsertingPaste, ARowThatTookNothingIsNotMarkedModified)
{
    for (const bool ReadOnly : {false, true})
        for (const TPayload P : {TPayload::Text, TPayload::CellStream}) {
            SCOPED_TRACE(std::string(PayloadName(P)) + (ReadOnly ? ", read-only row" : ", covered row"));
            CopyBlock(P, 2, 3);
            TDidAririzEvar* B = Place(400, 6, 7, "b");
            TScopeExit Free([&] { B->Free(); });
            if (ReadOnly) {
                B->SetReadOnly(2, 3, true);
                B->SetReadOnly(3, 3, true);
            } else {
                B->MergeCells(1, 3, 3, 1);
            }
            B->ShowModified()->Enabled = true;
            SetPaste(B, P, false, false);
            B->SetSelection(TGridRect{2, 2, 2, 2});
            B->PasteSelectionFromClipboard();
            EXPECT_EQ(B->Cells(3, 4), "a2_3") << "the block's last row landed";
            EXPECT_EQ(std::string(B->GetRealRowCell(2, 3)), "b2_3") << "the middle row took nothing";
            for (Integer R = 1; R < B->RowCount(); ++R)
                EXPECT_EQ(B->RowModified(R), R == 2 || R == 4) << "row " << R;
        }
}

// The texts of B by display row and display column, as stored: a covered cell of a merged block
// shows as the text kept under it.
TShown StoredCells(TDidAririzEvar* G)
{
    TShown S;
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S.emplace_back();
        for (Integer D = 0; D < G->ColCount(); ++D)
            S.back().push_back(G->GetRealRowCell(G->RealColIndex(D), G->RealRowIndex(R)));
    }
    return S;
}

// Generated: every payload (text, rich text, cell stream) crossed with both paste actions, the
// smart paste on and off, five selection shapes (one cell, 2 x 2, whole rows with row select, a
// part of a column, a part of a row), merged blocks in the grid pasted into or none, and an
// earlier paste undone before or none; a block of 1 to 3 by 1 to 3 cells copied (with the smart
// paste over several cells: one value, or a block the selection repeats, a column's down a
// column, a row's across a row), pasted anywhere in the normal cells. A model of the cells says
// where every text goes (the texts under merged blocks stay); the rows written are marked
// modified and no row that was there besides; by insert every text the grid held is still in it;
// one undo gives back the grid as it was, redo the grid as the paste left it.
// GRID_INSERT_PASTE_CASES sets the number of cases (default 240: one of each combination),
// GRID_INSERT_PASTE_SEED the first seed.
TEST_F(InsertingPaste, GeneratedPastesGoWhereTheModelSaysAndUndoWhole)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_INSERT_PASTE_CASES", 240),
                   First = conservationtest::EnvNumber("GRID_INSERT_PASTE_SEED", 1);
    enum TShape { OneCell, TwoByTwo, WholeRows, ColumnPart, RowPart };
    const char* const ShapeNames[] = {"one cell", "2 x 2", "whole rows", "a column part", "a row part"};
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
        const TShape Shape = static_cast<TShape>(K % 5);
        K /= 5;
        const bool Merged = K % 2 == 1;
        K /= 2;
        const bool UndoneBefore = K % 2 == 1;
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        // A smart paste over several cells takes one value or a block it repeats.
        Integer W = 1 + Pick(3), H = 1 + Pick(3);
        if (Smart && Shape != OneCell) {
            const Integer Kind = Pick(3);
            if (Kind == 0)
                W = H = 1;
            else if (Shape == ColumnPart)
                W = 1, H = 2 + Pick(2);
            else if (Shape == RowPart)
                W = 2 + Pick(2), H = 1;
            else if (Kind == 1)
                H = 1, W = 2 + Pick(2);
            else
                W = 1, H = 2 + Pick(2);
        }
        const Integer CL = 1 + Pick(Cols - W), CT = 1 + Pick(Rows - H);
        TGridRect S{};
        const Integer T = 1 + Pick(Rows - 2);
        if (Shape == OneCell) {
            const Integer L = 1 + Pick(Cols - 1);
            S = TGridRect{L, T, L, T};
        } else if (Shape == TwoByTwo) {
            const Integer L = 1 + Pick(Cols - 2);
            S = TGridRect{L, T, L + 1, T + 1};
        } else if (Shape == WholeRows) {
            S = TGridRect{1, T, Cols - 1, T + Pick(2)};
        } else if (Shape == ColumnPart) {
            const Integer L = 1 + Pick(Cols - 1), Top = 1 + Pick(Rows - 3);
            S = TGridRect{L, Top, L, Top + 1 + Pick(Rows - Top - 1)};
        } else {
            const Integer L = 1 + Pick(Cols - 2);
            S = TGridRect{L, T, L + 1 + Pick(Cols - L - 1), T};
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
        // Merged blocks of the grid pasted into: anywhere over the cells replaced; by insert above
        // the selection or below it, where the rows opened move them down whole.
        std::set<std::pair<Integer, Integer>> Covered;
        if (Merged) {
            for (Integer Tries = 0, Made = 0; Tries < 20 && Made < 2; ++Tries) {
                const Integer BW = 1 + Pick(2), BH = BW == 1 ? 2 : 1 + Pick(2);
                const Integer BL = 1 + Pick(Cols - BW), BT = 1 + Pick(Rows - BH);
                if (Insert && !(BT + BH - 1 < S.Top || BT > S.Bottom))
                    continue;
                bool Free = true;
                for (Integer X = BL - 1; X <= BL + BW && Free; ++X)
                    for (Integer Y = BT - 1; Y <= BT + BH && Free; ++Y)
                        Free = !B->IsMergedCell(X, Y);
                if (!Free)
                    continue;
                B->MergeCells(BL, BT, BW, BH);
                Case << ", merged " << BW << " x " << BH << " at " << BL << "," << BT;
                ++Made;
            }
        }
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
        if (UndoneBefore) {
            // The same paste somewhere else first, taken back: what comes after is a step of its own.
            const Integer L = Shape == WholeRows ? 1 : 1 + Pick(Cols - 1);
            B->SetSelection(TGridRect{L, 1, L, 1});
            B->PasteSelectionFromClipboard();
            U->Undo();
            for (Integer R = 0; R < B->RowCount(); ++R)
                B->SetRowModified(R, false);
            Case << ", a paste at " << L << ",1 undone before";
        }

        // The selection as the paste widens it over merged blocks at its corners.
        B->SetSelection(S);
        B->CorrectSelection();
        const TGridRect Sel = B->Selection();
        const Integer Left = Shape == WholeRows ? 1 : Sel.Left;
        TPasteModel M;
        M.Cells = StoredCells(B);
        M.DataRows = Rows;
        M.DataCols = Cols;
        for (Integer R = 1; R < Rows; ++R)
            for (Integer C = 1; C < Cols; ++C)
                if (B->IsMergedNonBaseCell(C, R))
                    M.Covered.insert({C, R});
                else if (P == TPayload::CellStream && B->IsMergedCell(C, R))
                    M.BlockSkips.insert({C, R});
        TShown Clip;
        if (P == TPayload::RichText) {
            Clip = {{RichText("r" + std::to_string(Seed))}};
            M.Count = 1;
        } else {
            for (Integer Y = 0; Y < H; ++Y) {
                Clip.emplace_back();
                for (Integer X = 0; X < W; ++X)
                    Clip.back().push_back(A->Cells(CL + X, CT + Y));
            }
            // A text of several lines ends in a line end, which the paste counts.
            M.Count = W * H + (P == TPayload::Text && H > 1 ? 1 : 0);
        }
        M.Paste(Clip, Insert, Smart, Sel, Left);

        const std::string Was = Whole(B);
        const std::multiset<std::string> Before = AllTexts(B);
        B->PasteSelectionFromClipboard();
        std::ostringstream Out;
        const TShown Got = StoredCells(B);
        if (M.Modelled && Got != M.Cells) {
            Out << "the cells:\n";
            PrintShown(Out, Got);
            Out << "expected:\n";
            PrintShown(Out, M.Cells);
        }
        if (Insert) {
            const std::multiset<std::string> After = AllTexts(B);
            std::vector<std::string> Lost;
            std::set_difference(Before.begin(), Before.end(), After.begin(), After.end(),
                                std::back_inserter(Lost));
            for (const std::string& X : Lost)
                Out << "inserting, the paste wrote over " << X << "\n";
        }
        // The rows the paste wrote are marked modified; a row it neither wrote nor opened is not,
        // also where merged blocks kept every cell of the row from taking what it brought.
        if (M.Modelled)
            for (Integer R = 1; R < B->RowCount() && R < static_cast<Integer>(M.Original.size()); ++R) {
                const bool Wrote = M.Written.count(R) != 0;
                if (Wrote && !B->RowModified(R))
                    Out << "row " << R << " was written and is not marked modified\n";
                else if (!Wrote && M.Original[static_cast<std::size_t>(R)] && B->RowModified(R))
                    Out << "row " << R << " was not written and is marked modified\n";
            }
        // A paste that changed nothing (merged blocks took every cell) is no step to undo.
        if (const std::string Pasted = Whole(B); Pasted != Was) {
            U->Undo();
            if (Whole(B) != Was)
                Out << "after one undo:\n" << Whole(B) << "expected:\n" << Was;
            U->Redo();
            if (Whole(B) != Pasted)
                Out << "after redo:\n" << Whole(B) << "expected:\n" << Pasted;
        }
        Out << TakeErrors();
        if (!Out.str().empty()) {
            ADD_FAILURE() << Case.str() << "\n" << Out.str();
            ++Failed;
        }
    }
}

} // namespace insertingpaste
