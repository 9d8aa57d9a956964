// Rows and columns cut by a smaller row or column count, against a model of every cell found by
// its row and its column: random sequences of the program's structural changes (counts shrunk and
// grown, rows hidden one by one and by list, every row shown, columns hidden and shown, rows
// inserted, removed, moved and swapped, columns inserted, removed and moved) between steps the
// grid records (pastes and cuts), and undo and redo of those steps at any time in between.
//
// Each row carries its name in real column 0 and each column its name in row 0; neither is ever
// hidden, moved or written by a step, so the model needs none of the grid's own keys. After every
// operation the grid holds exactly the model's cells, hidden rows and hidden columns:
// - a smaller count cuts the last shown rows or columns; hidden ones stay in the grid, hidden;
// - a larger count brings the rows or columns cut before back first (those cut last first), as
//   they were cut; further ones are new and empty; a cell whose row and column are both cut
//   comes back when the second of them does, whichever it is;
// - a row (column) cut before one that stayed (a hidden one) comes back in its place before that
//   one when it is shown by then, as if no count had changed: whether it was shown before or
//   after the count grew, the rows (columns) stand in the order they had;
// - undo and redo write a step's cells (before / after) where their rows and columns are now,
//   hidden ones included, and their texts and looks into a cut row or column, to come back with
//   it (a cell kept there keeps its block); a cell whose row or column was removed is left as it
//   is. Steps undone stay in the list behind newer ones: an undo that reaches such a step again
//   changes nothing (the cells may hold what other steps wrote in between), and a redo after it
//   does it again over the cells as they are then, which its next undo gives back.
//
// GRID_CUT_COUNT_CASES sets the number of sequences (default 40), GRID_CUT_COUNT_FIRST the seed of
// the first (default 1), to run again the sequence a failure names. A run of its own draws undo
// that reaches steps again among the steps (an undo, a paste over the last paste's place, two
// undos, two redos and an undo in a row); GRID_CUT_COUNT_REWIND_CASES sets its number (default
// 40).
//
// A second run adds the cells' looks (colours, font colours, read-only flags) to what each cell
// holds, and steps that change them as a user does: pastes and cuts that carry the formats,
// clears of the selection and of rectangles, and drags that move or copy a block within the grid
// (text or cells with their looks, onto places that overlap it or not). What such a step changed
// is learnt from the grid; undo must give back exactly the cells before it, redo those after it,
// and a move keeps every text but those of the cells it wrote over; a cut keeps the pictures the
// program lent to cells (they stay the program's). The set-up makes merged blocks and lends
// pictures besides. A block is read as part of its base cell; what a step made or split of them
// is learnt from the grid, and undo and redo put exactly that back. The program's column inserts
// and removals reshape blocks by their rule (columns inserted between a block's first and last
// column join it, a removed one leaves it, its base too, and a block of one cell is none): the
// grid's blocks after each, and those undo and redo put back, are the model's reshaped so. After
// other changes of rows and columns, blocks are compared by their texts and looks only. At the
// end a file may be dropped and undone (its rows set aside by a smaller count and brought back in
// between, or not; a row hidden before the undo, or not; redone and undone again, or not): the
// grid is as before (hidden rows and their looks too, a row hidden since still hidden), and
// larger counts bring back what smaller ones cut
// before the drop, in their places (every row shown first, or not); and rows grouped by a column (and
// sub-grouped by another, or not) may be cleared and the clear undone (or undone, redone and undone again):
// once ungrouped the grid holds every cell it held, the grouped and sub-grouped columns' too.
// After every step of that run each merged block agrees with itself: every covered cell names a
// base whose block reaches it, and every cell of a block is covered by its base.
// GRID_CUT_COUNT_LOOK_CASES sets its number of sequences (default 100).

#include "RudUvud/tests/ConservationTestSupport.h"
#include "RudUvud/tests/DragTestSupport.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/core/CellGraphic.h"
#include "RudUvud/core/UndoRedo.h"
#include "platform/forms/Clipbrd.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cutcounttest {

// The first cell, by real column and row, where the grid's merged blocks disagree with
// themselves (empty when none does): a covered cell names a base whose spans reach it, and every
// cell of a base's block is covered by that base. A block keeps its spans over rows and columns a
// smaller count set aside; the cells standing at their places meanwhile are not its own, so only
// the columns (rows) it covers in its first row (column) from its base on are its own.
std::string BlockFault(TDidAririzEvar* G)
{
    struct TReach : TDidAririzEvar {
        static const TCellProperties* Record(TDidAririzEvar* G, Integer C, Integer R)
        {
            return (G->*(&TReach::RealRecordAt))(C, R);
        }
    };
    const Integer Cols = G->TotalColCount(), Rows = G->TotalRowCount();
    auto At = [](Integer C, Integer R) {
        return "real cell (" + std::to_string(C) + ", " + std::to_string(R) + ")";
    };
    auto CoveredBy = [&](Integer C, Integer R, Integer DX, Integer DY) {
        const TCellProperties* CP = TReach::Record(G, C, R);
        return CP && !CP->IsBaseCell() && CP->CellSpanX() == DX && CP->CellSpanY() == DY;
    };
    for (Integer R = 0; R < Rows; ++R)
        for (Integer C = 0; C < Cols; ++C) {
            const TCellProperties* CP = TReach::Record(G, C, R);
            if (!CP || CP->CellSpanX() < 0 || CP->CellSpanY() < 0)
                continue;
            const Integer SX = CP->CellSpanX(), SY = CP->CellSpanY();
            if (!CP->IsBaseCell()) {
                const TCellProperties* BP =
                    C - SX >= 0 && R - SY >= 0 ? TReach::Record(G, C - SX, R - SY) : nullptr;
                if (!BP || !BP->IsBaseCell() || BP->CellSpanX() < SX || BP->CellSpanY() < SY)
                    return At(C, R) + " is covered by no block reaching it";
                continue;
            }
            Integer Own = 1, OwnRows = 1;
            while (Own <= SX && C + Own < Cols && CoveredBy(C + Own, R, Own, 0))
                ++Own;
            while (OwnRows <= SY && R + OwnRows < Rows && CoveredBy(C, R + OwnRows, 0, OwnRows))
                ++OwnRows;
            for (Integer Y = 0; Y < OwnRows; ++Y)
                for (Integer X = Y == 0 ? 1 : 0; X < Own; ++X)
                    if (!CoveredBy(C + X, R + Y, X, Y))
                        return At(C + X, R + Y) + " is not covered by the block of " + At(C, R);
        }
    return {};
}

// The grid's merged blocks by real row and column, to show with a failure: B for a base, c for
// a covered cell, with its spans; h marks a hidden row.
std::string DumpBlocks(TDidAririzEvar* G)
{
    struct TReach : TDidAririzEvar {
        static const TCellProperties* Record(TDidAririzEvar* G, Integer C, Integer R)
        {
            return (G->*(&TReach::RealRecordAt))(C, R);
        }
    };
    std::ostringstream S;
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        S << (G->IsHiddenRow(R) ? "h" : " ") << R << ":";
        for (Integer C = 0; C < G->TotalColCount(); ++C) {
            const TCellProperties* CP = TReach::Record(G, C, R);
            if (!CP || CP->CellSpanX() < 0)
                S << "   .   ";
            else
                S << (CP->IsBaseCell() ? " B" : " c") << CP->CellSpanX() << "," << CP->CellSpanY() << "  ";
        }
        S << "\n";
    }
    return S.str();
}

using TCellKey = std::pair<std::string, std::string>; // (row name, column name)
using TCells = std::map<TCellKey, std::string>;

// The grid as its names show it.
struct TSeen {
    TCells Cells;                       // every cell of every real row and column
    std::vector<std::string> ShownRows; // display order, the name row 0 left out
    std::vector<std::string> ShownCols; // display order, the name column 0 left out
    std::vector<std::string> RealRows;  // every row in real order, hidden ones included
    std::vector<std::string> RealCols;  // every column in real order, hidden ones included
    std::set<std::string> HiddenRows, HiddenCols;
    std::string Problem; // names missing or given twice, counts that disagree
};

// What a cell holds besides its text, as the model compares it: its look written down (a short
// digest of it) and, for a block's base cell, the block's real columns and rows.
std::string Digest(const std::string& Look)
{
    return Look.empty() ? std::string() : "@" + std::to_string(std::hash<std::string>{}(Look) % 100000);
}

// The mark of a merged block's spans in its base cell's value, and of a picture the program lent
// the cell.
const char BlockMark = '#';
const char* const LentMark = "%L";

// The merged blocks of cells read with their looks: each base cell's spans ("2x1").
using TBlocks = std::map<TCellKey, std::string>;
TBlocks BlocksOf(const TCells& Cells)
{
    TBlocks B;
    for (const auto& [K, V] : Cells)
        if (const auto At = V.find(BlockMark); At != std::string::npos)
            B[K] = V.substr(At + 1);
    return B;
}

std::string WithoutBlocks(const std::string& V)
{
    const auto At = V.find(BlockMark);
    return At == std::string::npos ? V : V.substr(0, At);
}

// The cells without their blocks' marks (a cell that held only a mark is left out), and with
// the marks of Blocks.
TCells Unmarked(const TCells& Cells)
{
    TCells Out;
    for (const auto& [K, V] : Cells)
        if (const std::string W = WithoutBlocks(V); !W.empty())
            Out[K] = W;
    return Out;
}
TCells Marked(TCells Cells, const TBlocks& Blocks)
{
    for (const auto& [K, Shape] : Blocks)
        Cells[K] += BlockMark + Shape;
    return Cells;
}

// How the program's insert (Insert) or removal of N shown columns at display column At reshapes
// the blocks (no column hidden; Shown: the shown columns before, by name): columns inserted
// between a block's first and last column join it, a removed one leaves it (its base column too:
// the block then starts at its next column), and a block left with one cell is none.
void Reshape(TBlocks& Blocks, bool Insert, Integer At, Integer N, const std::vector<std::string>& Shown)
{
    TBlocks Out;
    for (const auto& [K, Shape] : Blocks) {
        const auto It = std::find(Shown.begin(), Shown.end(), K.second);
        const auto X = Shape.find('x');
        if (It == Shown.end() || X == std::string::npos) {
            Out[K] = Shape;
            continue;
        }
        const Integer First = static_cast<Integer>(It - Shown.begin()) + 1;
        Integer W = std::stoi(Shape.substr(0, X));
        const Integer H = std::stoi(Shape.substr(X + 1));
        const Integer Last = First + W - 1;
        TCellKey Base = K;
        if (Insert) {
            if (First < At && At <= Last)
                W += N;
        } else if (At <= Last && At + N - 1 >= First) {
            const Integer Lo = std::max(First, At), Hi = std::min(Last, At + N - 1);
            W -= Hi - Lo + 1;
            if (At <= First) {
                const size_t Next = static_cast<size_t>(Hi); // display column Hi + 1
                if (W <= 0 || Next >= Shown.size())
                    continue;
                Base.second = Shown[Next];
            }
        }
        if (W > 1 || H > 1)
            Out[Base] = std::to_string(W) + "x" + std::to_string(H);
    }
    Blocks.swap(Out);
}

// Looks: with the cells' looks and blocks, a look among Plain (a record holding every value at
// its default, which shows as no record, and such a record of a cell a block covers) left out.
TSeen Read(TDidAririzEvar* G, bool Looks = false, const std::set<std::string>& Plain = {})
{
    TSeen S;
    std::ostringstream P;
    const Integer Rows = G->TotalRowCount(), Cols = G->TotalColCount();
    if (Rows != G->RowCount() + G->NumHiddenRows())
        P << "real rows " << Rows << " with " << G->RowCount() << " shown and " << G->NumHiddenRows()
          << " hidden\n";
    Integer Hidden = 0;
    for (Integer R = 0; R < Rows; ++R)
        Hidden += G->HiddenRow(R) != nullptr;
    if (Hidden != G->NumHiddenRows())
        P << G->NumHiddenRows() - Hidden << " hidden rows lie past the grid's end\n";
    Integer HiddenC = 0;
    for (Integer C = 0; C < Cols; ++C)
        HiddenC += G->IsHiddenColumn(C);
    if (HiddenC != G->NumHiddenColumns())
        P << G->NumHiddenColumns() - HiddenC << " hidden columns lie past the grid's end\n";
    if (G->IsHiddenColumn(0) || G->RealColIndex(0) != 0 || G->HiddenRow(0) || G->RealRowIndex(0) != 0)
        P << "the name row or column moved\n";
    std::vector<std::string> ColName(static_cast<size_t>(Cols)), RowName(static_cast<size_t>(Rows));
    std::set<std::string> Names;
    for (Integer C = 1; C < Cols; ++C) {
        ColName[C] = G->GetRealRowCell(C, 0);
        S.RealCols.push_back(ColName[C]);
        if (ColName[C].empty() || !Names.insert(ColName[C]).second)
            P << "real column " << C << " is named \"" << ColName[C] << "\"\n";
        if (G->IsHiddenColumn(C))
            S.HiddenCols.insert(ColName[C]);
    }
    for (Integer R = 1; R < Rows; ++R) {
        RowName[R] = G->GetRealRowCell(0, R);
        S.RealRows.push_back(RowName[R]);
        if (RowName[R].empty() || !Names.insert(RowName[R]).second)
            P << "real row " << R << " is named \"" << RowName[R] << "\"\n";
        if (G->HiddenRow(R))
            S.HiddenRows.insert(RowName[R]);
    }
    for (Integer R = 1; R < Rows; ++R)
        for (Integer C = 1; C < Cols; ++C)
            if (const std::string T = G->GetRealRowCell(C, R); !T.empty())
                S.Cells[{RowName[R], ColName[C]}] = T;
    if (Looks) {
        const auto I = G->TakeGridImage();
        for (Integer R = 1; R < Rows && R < static_cast<Integer>(I->Looks.size()); ++R)
            for (Integer C = 1; C < Cols && C < static_cast<Integer>(I->Looks[R].size()); ++C) {
                if (const std::string L =
                        Plain.count(I->Looks[R][C]) ? std::string() : Digest(I->Looks[R][C]);
                    !L.empty())
                    S.Cells[{RowName[R], ColName[C]}] += L;
                // A picture the program lent the cell, which the look does not write down.
                if (I->Lent[R][C])
                    S.Cells[{RowName[R], ColName[C]}] += LentMark;
            }
        for (const auto& B : I->Blocks) {
            const Integer R = G->UndoKeyRow(B.RowKey), C = G->UndoKeyCol(B.ColKey);
            if (R < 1 || C < 1 || R >= Rows || C >= Cols) {
                P << "a block's base lies at " << C << "," << R << "\n";
                continue;
            }
            // As far as the grid reaches: a block keeps its spans over columns and rows a smaller
            // count cut, for when they come back.
            const Integer W = std::min(B.Cols, Cols - C), H = std::min(B.Rows, Rows - R);
            if (W > 1 || H > 1)
                S.Cells[{RowName[R], ColName[C]}] += BlockMark + std::to_string(W) + "x" + std::to_string(H);
        }
    }
    for (Integer D = 1; D < G->RowCount(); ++D) {
        const Integer R = G->RealRowIndex(D);
        S.ShownRows.push_back(R >= 0 && R < Rows ? RowName[R] : "?");
    }
    for (Integer D = 1; D < G->ColCount(); ++D) {
        const Integer C = G->RealColIndex(D);
        S.ShownCols.push_back(C >= 0 && C < Cols ? ColName[C] : "?");
    }
    S.Problem = P.str();
    return S;
}

// Where Got and Want differ, one line each (a few at most).
std::string Differ(const TCells& Got, const TCells& Want)
{
    std::ostringstream S;
    int Lines = 0;
    auto Line = [&](const TCellKey& K, const std::string& G, const std::string& W) {
        if (++Lines <= 6)
            S << "  " << K.first << "/" << K.second << ": \"" << G << "\", expected \"" << W << "\"\n";
    };
    for (const auto& [K, V] : Want)
        if (const auto It = Got.find(K); It == Got.end() || It->second != V)
            Line(K, It == Got.end() ? "" : It->second, V);
    for (const auto& [K, V] : Got)
        if (!Want.count(K))
            Line(K, V, "");
    return S.str();
}

// One recorded step: the cells it changed, and the undo levels before and after it.
struct TStep {
    Integer LevelBefore = 0, LevelAfter = 0;
    TCells Before, After; // "" for an empty cell
    // With looks: the merged blocks of the grid before and after the step (the cells above then
    // hold no block marks), reshaped as the program's column inserts and removals since reshape
    // them.
    TBlocks BlocksBefore, BlocksAfter;
    // With looks: the cells the step wrote (those it left as they were in Before and After too, as
    // they were then), and whether it wrote or changed their texts and their looks when it was
    // done: undo and redo write back only that of them (a redo that rebases Before on the cells
    // as they are then does not widen it).
    std::map<TCellKey, std::pair<bool, bool>> Wrote;
    // The program's changes of rows and columns made before the step, and whether columns were
    // hidden: its blocks are compared only while neither changed since.
    unsigned Changes = 0;
    bool Hidden = false;
    // Undone, and not redone since: an undo that reaches it again changes nothing.
    bool Undone = false;
};

// What a sequence draws besides the counts, hiding, rows and columns, pastes and cuts of texts.
struct TDraws {
    bool Looks = false; // looks and merged blocks in the cells, formats carried, clears, drags
    // Undo that reaches steps again: a step undone, a paste over the last paste's place, undone
    // in turn, the step before undone again, both redone and the paste undone.
    bool Rewinds = false;
};

class CutCountModel {
public:
    CutCountModel(TDidAririzEvar* AGrid, TRudUvudUndoRedo* AUndo, unsigned Seed, TDraws ADraws = {})
        : G(AGrid), U(AUndo), Rng(Seed), Draws(ADraws)
    {
    }

    // Runs one sequence; returns what went wrong, empty when nothing did.
    std::string Run(int Steps)
    {
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->Navigation()->AllowClipboardRowGrow = false;
        G->Navigation()->AllowClipboardColGrow = false;
        G->SetCells(0, 0, "names");
        NameNew();
        for (Integer R = 1; R < G->RowCount(); ++R)
            for (Integer C = 1; C < G->ColCount(); ++C)
                if (Pick(3) != 0)
                    G->SetCells(C, R, Text());
        if (Draws.Looks)
            Dress();
        Model = Read(G, Draws.Looks, Plain);
        if (!Model.Problem.empty())
            return "at the start: " + Model.Problem;
        for (int K = 0; K < Steps && Found.empty(); ++K)
            Step();
        if (Draws.Looks && Found.empty() && Pick(2) == 0) {
            // A file dropped and undone; then (every row shown or not) larger counts bring back
            // every row and column a smaller count cut before it.
            FileDropUndone();
            // Every row shown first or not: a row cut before a hidden one comes back before it.
            ForceKind = 6;
            if (Found.empty() && !KeptRows.empty() && Pick(2) == 0)
                Step();
            ForceKind = 0;
            ForceCount = G->RowCount() + static_cast<Integer>(KeptRows.size());
            if (Found.empty() && !KeptRows.empty())
                Step();
            ForceKind = 2;
            ForceCount = G->ColCount() + static_cast<Integer>(KeptCols.size());
            if (Found.empty() && !KeptCols.empty())
                Step();
        }
        if (Draws.Looks && Found.empty() && Pick(2) == 0)
            GroupedClearUndone();
        for (int K = 0; K < 4 && !Draws.Looks && Found.empty(); ++K)
            GroupedSetAside();
        return Found.empty() ? Found : Log.str() + "\n" + Found;
    }

private:
    Integer Pick(Integer N) { return N <= 0 ? 0 : static_cast<Integer>(Rng() % static_cast<unsigned>(N)); }
    std::string Text() { return "t" + std::to_string(NextText++); }

    // Names the rows and columns that have none (new ones), as the program would, unrecorded.
    void NameNew()
    {
        for (Integer C = 1; C < G->TotalColCount(); ++C)
            if (std::string(G->GetRealRowCell(C, 0)).empty())
                G->SetRealRowCell(C, 0, "c" + std::to_string(NextCol++));
        for (Integer R = 1; R < G->TotalRowCount(); ++R)
            if (std::string(G->GetRealRowCell(0, R)).empty())
                G->SetRealRowCell(0, R, "r" + std::to_string(NextRow++));
    }

    bool Live(const TCellKey& K) const { return Rows.count(K.first) && Cols.count(K.second); }

    // The looks of the program's set-up, unrecorded: colours, font colours, read-only cells,
    // formats on the clipboard or not, and the grid taking drags of its own cells.
    void Dress()
    {
        Lent->SetSize(3, 3);
        // The look of a normal cell's record at its defaults, in a grid made for it.
        auto* T = New<TDidAririzEvar>(G->Owner());
        T->SetParent(G->Parent());
        T->SetColCount(3);
        T->SetRowCount(3);
        T->GetCellProperties(1, 1);
        Plain = {T->TakeGridImage()->Looks[1][1]};
        T->MergeCells(1, 1, 2, 1);
        Plain.insert(T->TakeGridImage()->Looks[1][2]);
        T->Free();
        G->Navigation()->AllowFmtClipboard = Pick(3) != 0;
        G->SetOptions(G->Options() + TGridOptions{goRangeSelect});
        TDragDropSettings& DD = *G->DragDropSettings();
        DD.OleDropSource = true;
        DD.SetShowCells(false);
        DD.SetOleDropTarget(true);
        for (Integer R = 1; R < G->RowCount(); ++R)
            for (Integer C = 1; C < G->ColCount(); ++C)
                switch (Pick(10)) {
                case 0:
                    G->SetColors(C, R, TColor(0x000080 + 0x100 * C + R));
                    break;
                case 1:
                    G->SetFontColors(C, R, TColor(0x800000 + 0x100 * R + C));
                    break;
                case 2:
                    if (Pick(3) == 0)
                        G->SetReadOnly(C, R, true);
                    break;
                case 3:
                    // A picture the program lends the cell: it stays the program's.
                    if (Pick(2) == 0)
                        G->AddBitmap(C, R, Lent.get(), false, haLeft, vaTop);
                    break;
                default:
                    break;
                }
        // Merged blocks of two to four cells, apart from each other.
        for (Integer N = Pick(3); N > 0; --N) {
            const Integer W = 1 + Pick(2), H = W == 1 ? 2 : 1 + Pick(2);
            const Integer C = 1 + Pick(G->ColCount() - W), R = 1 + Pick(G->RowCount() - H);
            bool Free = C + W <= G->ColCount() && R + H <= G->RowCount();
            for (Integer Y = R; Y < R + H && Free; ++Y)
                for (Integer X = C; X < C + W && Free; ++X)
                    Free = !G->IsMergedCell(X, Y);
            if (Free)
                G->MergeCells(C, R, W, H);
        }
    }

    // A file of new texts dropped on the grid (a load of it), then undone at once: the grid is as
    // it was, and what a smaller count cut is kept aside as before.
    void FileDropUndone()
    {
        Model = Read(G, Draws.Looks, Plain);
        const std::string Name = Folder.File("drop" + std::to_string(NextText) + ".csv");
        const Integer Lines = 1 + Pick(5), Fields = 1 + Pick(4);
        {
            std::ofstream Out(Name);
            for (Integer L = 0; L < Lines; ++L)
                for (Integer F = 0; F < Fields; ++F)
                    Out << (F ? "," : "") << Text() << (F + 1 == Fields ? "\n" : "");
        }
        Log << "file drop of " << Fields << " x " << Lines << ", undone; ";
        G->DragDropSettings()->SetOleDropTarget(true);
        OlePtr<IDataObject> D(CreateDataObject());
        const auto Files = dragtest::FileList({Name});
        SetDataBytes(D.get(), CF_HDROP, Files.data(), Files.size());
        const Integer Items = U->Items()->Count();
        const DWORD Effect = dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 1, 1), MK_LBUTTON);
        uitest::PumpUntilIdle();
        const bool Landed = Effect != DWORD(DROPEFFECT_NONE) && U->Items()->Count() > Items;
        if (Landed && G->RowCount() > 2 && Pick(2) == 0) {
            // Rows of the dropped file set aside by a smaller count and brought back before the
            // undo.
            const Integer Was = G->RowCount(), N = 2 + Pick(G->RowCount() - 2);
            Log << "row count " << N << " and " << Was << " again, ";
            G->SetRowCount(N);
            G->SetRowCount(Was);
        }
        // A row hidden after the drop, and the drop redone and undone again, or not: undo gives
        // every row of the grid before it its texts and looks, hidden ones too, and a row of it
        // hidden since stays hidden (shown again below, to go on as before).
        if (Landed && G->RowCount() > 2 && Pick(2) == 0) {
            const Integer D = 1 + Pick(G->RowCount() - 1);
            Log << "display row " << D << " hidden, ";
            G->HideRow(G->RealRowIndex(D));
        }
        if (Landed) {
            U->Undo();
            if (Pick(3) == 0) {
                Log << "redone and undone again, ";
                U->Redo();
                U->Undo();
            }
        }
        std::set<std::string> Hidden = Model.HiddenRows;
        for (const std::string& R : Read(G).HiddenRows)
            if (std::find(Model.ShownRows.begin(), Model.ShownRows.end(), R) != Model.ShownRows.end())
                Hidden.insert(R);
        Check(Model.Cells, Hidden, Model.HiddenCols, true);
        for (Integer R = 1; R < G->TotalRowCount(); ++R)
            if (G->IsHiddenRow(R) && !Model.HiddenRows.count(std::string(G->GetRealRowCell(0, R))))
                G->UnHideRow(R);
        const TSeen Now = Read(G, Draws.Looks, Plain);
        if (Now.ShownRows != Model.ShownRows || Now.ShownCols != Model.ShownCols)
            Fail("the file drop and its undo changed the grid's rows or columns\n");
    }

    // Rows of the grid grouped by a column, and sub-grouped by another or not, cleared and the
    // clear undone: once ungrouped, the grid holds every cell it held (the rows may stand in
    // another order), the grouped and sub-grouped columns' too.
    void GroupedClearUndone()
    {
        Model = Read(G, Draws.Looks, Plain);
        Names();
        if (!Model.HiddenRows.empty() || !Model.HiddenCols.empty() || G->ColCount() < 3)
            return;
        const Integer Col = 1 + Pick(G->ColCount() - 1), Way = Pick(3);
        G->Group(Col);
        if (G->GroupColumn() < 0)
            return;
        // Sub-grouped too, by another column: the clear takes the values the sub-group keeps.
        const Integer Sub = Pick(2) == 0 ? 1 + Pick(G->ColCount() - 1) : -1;
        if (Sub > 0) {
            G->SubGroup(Sub);
            Log << "sub-grouped by display column " << Sub << ", ";
        }
        // The clear undone, or undone, redone and undone again.
        const bool Again = Pick(2) == 0;
        std::vector<Integer> Data; // display rows of the grid's own rows
        for (Integer D = 1; D < G->RowCount(); ++D)
            if (Rows.count(std::string(G->Cells(0, D))))
                Data.push_back(D);
        const Integer Row =
            Data.empty() ? -1 : Data[static_cast<size_t>(Pick(static_cast<Integer>(Data.size())))];
        Log << "grouped by column " << Col << ", "
            << (Way == 0   ? "ClearRows"
                : Way == 1 ? "ClearNormalRows"
                           : "ClearNormalCells")
            << " of row " << Row << " undone, ungrouped; ";
        const Integer Items = U->Items()->Count();
        if (Way == 2)
            G->ClearNormalCells();
        else if (Row >= 0 && Way == 0)
            G->ClearRows(Row, 1);
        else if (Row >= 0)
            G->ClearNormalRows(Row, 1);
        if (U->Items()->Count() > Items) {
            U->Undo();
            if (Again) {
                Log << "redone and undone again, ";
                U->Redo();
                U->Undo();
            }
        }
        if (Sub > 0)
            G->SubUnGroup(Sub);
        G->UnGroup();
        Check(Model.Cells, Model.HiddenRows, Model.HiddenCols, false);
    }

    // Rows set aside by a smaller row count around Group, SubGroup and undo: every row and column
    // is brought back and shown first; then, each drawn or not, a cell cleared (one step), the columns after
    // the one to group set aside, a row hidden, rows set aside, the grid grouped, a row cleared
    // while grouped (one step), a sub-group made, rows set aside while grouped, the steps undone
    // (before Group, once grouped, once sub-grouped or once rows went aside while grouped), the
    // first redone, the rows shown and brought back while grouped or once ungrouped. Each row
    // keeps its own cells wherever it stood: in the end the grid holds what it held, but the cell
    // a redone clear emptied.
    void GroupedSetAside()
    {
        ForceKind = 0;
        ForceCount = G->RowCount() + static_cast<Integer>(KeptRows.size());
        if (!KeptRows.empty())
            Step();
        ForceKind = 2;
        ForceCount = G->ColCount() + static_cast<Integer>(KeptCols.size());
        if (Found.empty() && !KeptCols.empty())
            Step();
        ForceKind = -1;
        if (!Found.empty())
            return;
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        Model = Read(G);
        Names();
        const Integer RC = G->RowCount(), CC = G->ColCount();
        if (!Model.HiddenRows.empty() || !Model.HiddenCols.empty() || CC < 3 || RC < 4)
            return;
        TCells Want = Model.Cells;
        const Integer Col = 1 + Pick(CC - 1);
        const bool ClearFirst = Pick(2) == 0, Narrow = Col + 1 < CC && Pick(3) == 0, Hide = Pick(3) == 0,
                   AsideBefore = Pick(2) == 0, ClearWhile = Pick(2) == 0, Sub = Pick(2) == 0,
                   AsideWhile = Pick(2) == 0, Redo = ClearFirst && Pick(2) == 0, ShowWhile = Pick(2) == 0,
                   GrowWhile = Pick(2) == 0;
        const Integer UndoAt = Pick(4);
        Integer Mine = 0, Aside = 0;
        const auto Recorded = [&](Integer Before) {
            Mine += U->Items()->Count() > Before ? 1 : 0;
            return U->Items()->Count() > Before;
        };
        // The clear is redone only when it is the first step of the last undo.
        bool Redoable = false;
        Log << "undo at " << UndoAt << ": ";
        const auto UndoAll = [&]() {
            for (; Mine > 0; --Mine)
                U->Undo();
        };
        TCellKey Cleared;
        if (ClearFirst) {
            const Integer C = Pick(2) == 0 ? Col : 1 + Pick(CC - 1), R = 1 + Pick(RC - 1);
            Cleared = {Model.ShownRows[static_cast<size_t>(R - 1)],
                       Model.ShownCols[static_cast<size_t>(C - 1)]};
            Log << "clear of " << Cleared.first << "/" << Cleared.second << ", ";
            const Integer Before = U->Items()->Count();
            G->ClearRect(C, R, C, R);
            Redoable = Recorded(Before);
        }
        if (Narrow) {
            Log << "columns after " << Col << " set aside, ";
            G->SetColCount(Col + 1);
        }
        if (Hide) {
            const Integer R = 1 + Pick(G->RowCount() - 1);
            Log << "row " << R << " hidden, ";
            G->HideRow(R);
        }
        if (AsideBefore) {
            const Integer N = 2 + Pick(G->RowCount() - 2);
            Aside += G->RowCount() - N;
            Log << "row count " << N << ", ";
            G->SetRowCount(N);
        }
        if (UndoAt == 0)
            UndoAll();
        Log << "grouped by " << Col << ", ";
        G->Group(Col);
        if (UndoAt == 1)
            UndoAll();
        if (ClearWhile && G->GroupColumn() >= 0) {
            std::vector<Integer> Data; // display rows of the grid's own rows
            for (Integer D = 1; D < G->RowCount(); ++D)
                if (Rows.count(std::string(G->Cells(0, D))))
                    Data.push_back(D);
            if (!Data.empty()) {
                const Integer D = Data[static_cast<size_t>(Pick(static_cast<Integer>(Data.size())))];
                Log << "ClearRows of " << G->Cells(0, D) << ", ";
                const Integer Before = U->Items()->Count();
                G->ClearRows(D, 1);
                if (Recorded(Before) && UndoAt < 2)
                    Redoable = false;
            }
        }
        if (Sub && G->GroupColumn() >= 0 && G->ColCount() > 1) {
            const Integer S = 1 + Pick(G->ColCount() - 1);
            Log << "sub-grouped by " << S << ", ";
            G->SubGroup(S);
        }
        if (UndoAt == 2)
            UndoAll();
        if (AsideWhile && G->RowCount() > 2) {
            const Integer N = 2 + Pick(G->RowCount() - 2);
            Aside += G->RowCount() - N;
            Log << "row count " << N << " grouped, ";
            G->SetRowCount(N);
        }
        UndoAll();
        if (Redo && Redoable) {
            Log << "undone, first redone, ";
            U->Redo();
            Want.erase(Cleared);
        }
        if (ShowWhile)
            G->UnHideRowsAll();
        if (GrowWhile) {
            Log << "grown grouped, ";
            G->SetRowCount(G->RowCount() + Aside);
        }
        if (!G->SubGroupColumns().empty())
            G->SubUnGroup(G->SubGroupColumns().front());
        Log << "ungrouped; ";
        G->UnGroup();
        G->UnHideRowsAll();
        G->SetRowCount(RC);
        G->SetColCount(CC);
        if (G->RowCount() != RC || G->ColCount() != CC || G->TotalRowCount() != RC)
            Fail("the grid has " + std::to_string(G->RowCount()) + " rows and " +
                 std::to_string(G->ColCount()) + " columns once back\n");
        Check(Want, {}, {});
    }

    // A step of the user's on looks and places (Draws.Looks): one the grid records.
    void LookStep(Integer Kind, Integer Row, Integer Col)
    {
        const Integer RC = G->RowCount(), CC = G->ColCount();
        const Integer R2 = std::min<Integer>(RC - 1, Row + Pick(3)),
                      C2 = std::min<Integer>(CC - 1, Col + Pick(3));
        switch (Kind) {
        case 0:
            Log << "clear of the selection " << Col << "," << Row << " - " << C2 << "," << R2 << "; ";
            G->SetSelection(TGridRect{Col, Row, C2, R2});
            G->ClearSelection();
            break;
        case 1: {
            // The program clears by real columns.
            const Integer RC1 = G->RealColIndex(Col), RC2 = std::max(RC1, G->RealColIndex(C2));
            Log << "ClearRect of real columns " << RC1 << " - " << RC2 << ", rows " << Row << " - " << R2
                << "; ";
            G->ClearRect(RC1, Row, RC2, R2);
            break;
        }
        case 2: {
            const Integer ToC = 1 + Pick(CC - 1), ToR = 1 + Pick(RC - 1);
            Log << "copy of " << Col << "," << Row << " - " << C2 << "," << R2 << " pasted at " << ToC << ","
                << ToR << "; ";
            G->SetSelection(TGridRect{Col, Row, C2, R2});
            G->CopySelectionToClipboard();
            G->SetSelection(TGridRect{ToC, ToR, ToC, ToR});
            G->PasteSelectionFromClipboard();
            break;
        }
        default: {
            // A drag of the block within the grid, near it (often overlapping) or anywhere.
            const Integer ToC =
                std::clamp<Integer>(Pick(2) ? Col - 1 + Pick(3) : 1 + Pick(CC - 1), 1, CC - 1);
            const Integer ToR =
                std::clamp<Integer>(Pick(2) ? Row - 1 + Pick(3) : 1 + Pick(RC - 1), 1, RC - 1);
            const bool Copy = Pick(4) == 0;
            G->DragDropSettings()->OleCopyAlways = Copy;
            Log << (Copy ? "copy" : "move") << " drag of " << Col << "," << Row << " - " << C2 << "," << R2
                << " to " << ToC << "," << ToR << "; ";
            // The shown cells' texts: the drop may write over those of the block's size at the cell
            // it lands on (the drag may scroll the grid on its way, so not always the one aimed at).
            std::map<std::pair<Integer, Integer>, std::string> Shown;
            for (Integer D = 1; D < RC; ++D)
                for (Integer X = 1; X < CC; ++X)
                    Shown[{X, D}] = std::string(G->Cells(G->RealColIndex(X), D));
            std::multiset<std::string> Before;
            for (const auto& [K, V] : Model.Cells)
                if (const std::string T = WithoutLook(V); !T.empty())
                    Before.insert(T);
            TGridCoord At{ToC, ToR};
            dragtest::Drag(static_cast<dragtest::TMoveGrid*>(G), TGridRect{Col, Row, C2, R2},
                           static_cast<dragtest::TMoveGrid*>(G), ToC, ToR, &At);
            if (At.X < 0 || At.Y < 0)
                At = TGridCoord{ToC, ToR}; // the pointer never came over a cell: nothing landed
            else if (At.X != ToC || At.Y != ToR)
                Log << "(landed on " << At.X << "," << At.Y << ") ";
            std::set<std::string> Under;
            for (Integer D = At.Y; D <= At.Y + (R2 - Row); ++D)
                for (Integer X = At.X; X <= At.X + (C2 - Col); ++X)
                    if (const auto I = Shown.find({X, D}); I != Shown.end())
                        Under.insert(I->second);
            const TSeen Now = Read(G, true, Plain);
            std::set<std::string> After;
            for (const auto& [K, V] : Now.Cells)
                After.insert(WithoutLook(V));
            for (const std::string& T : Before)
                if (!After.count(T) && !Under.count(T))
                    Fail("the drag lost the text \"" + T + "\"\n");
            G->DragDropSettings()->OleCopyAlways = false;
            break;
        }
        }
    }

    // A cell's text without its look and block.
    static std::string WithoutLook(const std::string& V) { return V.substr(0, V.find_first_of("@#%")); }

    // The live rows and columns of the model.
    void Names()
    {
        Rows.clear();
        Cols.clear();
        for (const std::string& R : Model.ShownRows)
            Rows.insert(R);
        Rows.insert(Model.HiddenRows.begin(), Model.HiddenRows.end());
        for (const std::string& C : Model.ShownCols)
            Cols.insert(C);
        Cols.insert(Model.HiddenCols.begin(), Model.HiddenCols.end());
    }

    void Fail(const std::string& What) { Found += What; }

    // The grid against the model's cells and hidden rows and columns.
    // Blocks: false where a change of the program's rows or columns may reshape merged blocks,
    // which are then compared by their texts and looks only.
    void Check(const TCells& Want, const std::set<std::string>& HiddenRows,
               const std::set<std::string>& HiddenCols, bool Blocks = true)
    {
        const TSeen Now = Read(G, Draws.Looks, Plain);
        if (!Now.Problem.empty())
            Fail(Now.Problem);
        // A block over a hidden column shows (and is read) by its shown columns only.
        Blocks = Blocks && HiddenCols.empty() && Now.HiddenCols.empty();
        auto Bare = [&](const TCells& C) {
            if (Blocks)
                return C;
            TCells Out;
            for (const auto& [K, V] : C)
                if (const std::string W = WithoutBlocks(V); !W.empty())
                    Out[K] = W;
            return Out;
        };
        if (const std::string D = Differ(Bare(Now.Cells), Bare(Want)); !D.empty())
            Fail("cells:\n" + D);
        if (Now.HiddenRows != HiddenRows)
            Fail("hidden rows " + Join(Now.HiddenRows) + ", expected " + Join(HiddenRows) + "\n");
        if (Now.HiddenCols != HiddenCols)
            Fail("hidden columns " + Join(Now.HiddenCols) + ", expected " + Join(HiddenCols) + "\n");
    }
    template <class C> static std::string Join(const C& Items)
    {
        std::string S = "{";
        for (const std::string& I : Items)
            S += (S.size() > 1 ? " " : "") + I;
        return S + "}";
    }

    // The cells kept aside with the cut row or column Name, or null when it is not cut.
    static TCells* Kept(std::deque<std::pair<std::string, TCells>>& Lines, const std::string& Name)
    {
        for (auto& [N, Cells] : Lines)
            if (N == Name)
                return &Cells;
        return nullptr;
    }

    // The model's cells without those of rows or columns that left the grid (kept in Cut*).
    TCells Without(const TCells& All, const std::set<std::string>& GoneRows,
                   const std::set<std::string>& GoneCols)
    {
        TCells Out;
        for (const auto& [K, V] : All)
            if (!GoneRows.count(K.first) && !GoneCols.count(K.second))
                Out[K] = V;
        return Out;
    }

    // The first line after each cut one (in real order) that stays, a hidden one, for NextOf.
    static void Follow(const std::vector<std::string>& Real, const std::vector<std::string>& Cut,
                       std::map<std::string, std::string>& NextOf)
    {
        for (const std::string& Name : Cut) {
            auto It = std::find(Real.begin(), Real.end(), Name);
            while (It != Real.end() && std::find(Cut.begin(), Cut.end(), *It) != Cut.end())
                ++It;
            if (It != Real.end())
                NextOf[Name] = *It;
            else
                NextOf.erase(Name);
        }
    }

    // The shown lines once Grow come back: after the shown ones, those cut last first; then each
    // whose line after it is shown before it now goes just before that line.
    static std::vector<std::string> Placed(const std::vector<std::string>& Shown,
                                           const std::deque<std::pair<std::string, TCells>>& Kept,
                                           Integer Grow, const std::map<std::string, std::string>& NextOf)
    {
        std::vector<std::string> Order = Shown;
        for (size_t K = 0; K < std::min(static_cast<size_t>(Grow), Kept.size()); ++K)
            Order.push_back(Kept[K].first);
        for (size_t D = Shown.size(); D < Order.size(); ++D) {
            const std::string Name = Order[D];
            const auto Next = NextOf.find(Name);
            if (Next == NextOf.end())
                continue;
            const auto To = std::find(Order.begin(), Order.end(), Next->second);
            if (To == Order.end() || To > Order.begin() + static_cast<std::ptrdiff_t>(D))
                continue;
            Order.erase(Order.begin() + static_cast<std::ptrdiff_t>(D));
            Order.insert(std::find(Order.begin(), Order.end(), Next->second), Name);
        }
        return Order;
    }

    // One step; with looks, every merged block agrees with itself after it.
    void Step()
    {
        OneStep();
        if (Draws.Looks && Found.empty())
            if (const std::string F = BlockFault(G); !F.empty())
                Fail("the blocks disagree after the step: " + F + "\n" + DumpBlocks(G));
    }

    void OneStep()
    {
        Model = Read(G, Draws.Looks, Plain);
        Names();
        ItemsBefore = U->Items()->Count();
        const Integer RC = G->RowCount(), CC = G->ColCount();
        const Integer Row = 1 + Pick(RC - 1), Col = 1 + Pick(CC - 1);
        std::set<std::string> GoneRows, GoneCols;  // rows and columns the operation takes away
        std::vector<std::string> CutRows, CutCols; // the rows and columns a count cuts, in order
        Integer GrowRows = 0, GrowCols = 0;        // rows and columns a count opens
        bool Recorded = false;
        std::set<std::string> HiddenRows = Model.HiddenRows, HiddenCols = Model.HiddenCols;
        // Columns inserted (or removed) by the program: where, and how many.
        struct {
            bool Insert = false;
            Integer At = 0, N = 0;
        } Columns;
        const Integer Kind = ForceKind >= 0 ? ForceKind : Pick(Draws.Looks ? 24 : 18);
        if (Kind >= 18) {
            LookStep(Kind - 18, Row, Col);
            Record();
            return;
        }
        switch (Kind) {
        case 0: // the row count, smaller or larger
        case 1: {
            const Integer V = ForceKind >= 0 ? ForceCount : std::max<Integer>(2, RC - 4 + Pick(9));
            Log << "row count " << V << "; ";
            for (Integer D = V; D < RC; ++D)
                CutRows.push_back(Model.ShownRows[static_cast<size_t>(D - 1)]);
            GrowRows = std::max<Integer>(0, V - RC);
            G->SetRowCount(V);
            break;
        }
        case 2: // the column count
        case 3: {
            const Integer V = ForceKind >= 0 ? ForceCount : std::max<Integer>(2, CC - 3 + Pick(7));
            Log << "column count " << V << "; ";
            for (Integer D = V; D < CC; ++D)
                CutCols.push_back(Model.ShownCols[static_cast<size_t>(D - 1)]);
            GrowCols = std::max<Integer>(0, V - CC);
            G->SetColCount(V);
            break;
        }
        case 4:
            if (RC > 3) {
                Log << "row " << G->RealRowIndex(Row) << " hidden; ";
                HiddenRows.insert(Model.ShownRows[static_cast<size_t>(Row - 1)]);
                G->HideRow(G->RealRowIndex(Row));
            }
            break;
        case 5: {
            std::vector<Integer> List;
            for (Integer D = 1; D < RC; ++D)
                if (Pick(3) == 0)
                    List.push_back(D);
            if (static_cast<Integer>(List.size()) < RC - 2) {
                Log << "rows " << Join(ToNames(List)) << " hidden by list; ";
                for (const std::string& N : ToNames(List))
                    HiddenRows.insert(N);
                G->HideRowList(List);
            }
            break;
        }
        case 6:
            Log << "every row shown; ";
            HiddenRows.clear();
            G->UnHideRowsAll();
            break;
        case 7:
            if (Pick(2) == 0 && CC > 3) {
                Log << "column " << G->RealColIndex(Col) << " hidden; ";
                HiddenCols.insert(Model.ShownCols[static_cast<size_t>(Col - 1)]);
                G->HideColumn(G->RealColIndex(Col));
            } else {
                Log << "every column shown; ";
                HiddenCols.clear();
                G->UnHideColumnsAll();
            }
            break;
        case 8: {
            const Integer N = 1 + Pick(2);
            Log << N << " rows inserted at " << Row << "; ";
            G->InsertRows(Row, N);
            break;
        }
        case 9:
            if (RC > 4) {
                const Integer N = std::min<Integer>(1 + Pick(2), RC - Row);
                Log << N << " rows removed at " << Row << "; ";
                for (Integer D = Row; D < Row + N; ++D)
                    GoneRows.insert(Model.ShownRows[static_cast<size_t>(D - 1)]);
                G->RemoveRows(Row, N);
            }
            break;
        case 10: {
            const Integer To = 1 + Pick(RC - 1);
            if (Pick(2) == 0) {
                Log << "row " << Row << " moved to " << To << "; ";
                G->MoveRow(Row, To);
            } else {
                Log << "rows " << Row << " and " << To << " swapped; ";
                G->SwapRows(Row, To);
            }
            break;
        }
        case 11: {
            const Integer N = 1 + Pick(2);
            Log << N << " columns inserted at " << Col << "; ";
            Columns = {true, Col, N};
            G->InsertCols(Col, N);
            break;
        }
        case 12:
            if (CC > 3) {
                Log << "column " << Col << " removed; ";
                GoneCols.insert(Model.ShownCols[static_cast<size_t>(Col - 1)]);
                Columns = {false, Col, 1};
                G->RemoveCols(Col, 1);
            } else {
                const Integer To = 1 + Pick(CC - 1);
                Log << "column " << Col << " moved to " << To << "; ";
                G->MoveColumn(Col, To);
            }
            break;
        case 14:
            if (Draws.Rewinds) {
                Rewind();
                return;
            }
            [[fallthrough]];
        case 13: // undo
            if (U->CanUndo()) {
                Log << "undo; ";
                UndoRedo(true);
            }
            return;
        case 15:
            if (U->CanRedo()) {
                Log << "redo; ";
                UndoRedo(false);
            }
            return;
        case 16: { // a paste of a block of texts
            const Integer H = 1 + Pick(3), W = 1 + Pick(3);
            std::string T;
            for (Integer R = 0; R < H; ++R) {
                for (Integer C = 0; C < W; ++C)
                    T += (C ? "\t" : "") + (Pick(5) == 0 ? std::string() : Text());
                T += R + 1 < H ? "\n" : "";
            }
            Log << "paste of " << W << " x " << H << " at " << Col << "," << Row << "; ";
            LastPaste = {Col, Row};
            Clipboard()->SetAsText(T);
            G->SetSelection(TGridRect{Col, Row, Col, Row});
            G->PasteSelectionFromClipboard();
            Recorded = true;
            break;
        }
        default: { // a cut of a block
            const Integer R2 = std::min<Integer>(RC - 1, Row + Pick(2)),
                          C2 = std::min<Integer>(CC - 1, Col + Pick(2));
            Log << "cut of " << Col << "," << Row << " - " << C2 << "," << R2 << "; ";
            G->SetSelection(TGridRect{Col, Row, C2, R2});
            G->CutToClipboard();
            // A cut keeps what it does not take: a picture the program lent a cell stays there.
            const TSeen Now = Read(G, Draws.Looks, Plain);
            for (const auto& [K, V] : Model.Cells)
                if (V.find(LentMark) != std::string::npos) {
                    const auto It = Now.Cells.find(K);
                    if (It == Now.Cells.end() || It->second.find(LentMark) == std::string::npos)
                        Fail("the cut took the picture lent to " + K.first + "/" + K.second + "\n");
                }
            Recorded = true;
            break;
        }
        }
        if (Recorded) {
            Record();
            return;
        }
        // With looks and no row or column hidden, blocks follow the program's column inserts and
        // removals by their rule: the blocks every step wrote down are reshaped as the grid's are.
        // (Blocks over hidden rows or columns are compared by their texts and looks only.)
        const bool Reshaped =
            Draws.Looks && Columns.N > 0 && Model.HiddenCols.empty() && Model.HiddenRows.empty();
        if (Reshaped)
            for (TStep& S : Steps) {
                Reshape(S.BlocksBefore, Columns.Insert, Columns.At, Columns.N, Model.ShownCols);
                Reshape(S.BlocksAfter, Columns.Insert, Columns.At, Columns.N, Model.ShownCols);
            }
        else
            ++Changes;
        // A structural change of the program's: the cells of the rows and columns that stay are
        // kept; cut ones are kept aside, without the cells of columns or rows cut before; a larger
        // count brings those back first, as they were cut, and opens new empty ones after them.
        std::set<std::string> Leaving = GoneRows, LeavingCols = GoneCols;
        Leaving.insert(CutRows.begin(), CutRows.end());
        LeavingCols.insert(CutCols.begin(), CutCols.end());
        TCells Want = Without(Model.Cells, Leaving, LeavingCols);
        Follow(Model.RealRows, CutRows, NextOf);
        Follow(Model.RealCols, CutCols, NextOfCol);
        for (auto It = CutRows.rbegin(); It != CutRows.rend(); ++It) {
            TCells Kept;
            for (const auto& [K, V] : Model.Cells)
                if (K.first == *It)
                    Kept[K] = V;
            KeptRows.push_front({*It, Kept});
        }
        for (auto It = CutCols.rbegin(); It != CutCols.rend(); ++It) {
            TCells Kept;
            for (const auto& [K, V] : Model.Cells)
                if (K.second == *It)
                    Kept[K] = V;
            KeptCols.push_front({*It, Kept});
        }
        NameNew();
        const TSeen Now = Read(G);
        const std::vector<std::string> Order = Placed(Model.ShownRows, KeptRows, GrowRows, NextOf);
        for (size_t D = Model.ShownRows.size(); D < Order.size(); ++D) {
            const std::string Name = D < Now.ShownRows.size() ? Now.ShownRows[D] : "?";
            if (Name != Order[D])
                Fail("row " + std::to_string(D + 1) + " came back as \"" + Name + "\", expected \"" +
                     Order[D] + "\"\n");
        }
        const std::vector<std::string> ColOrder = Placed(Model.ShownCols, KeptCols, GrowCols, NextOfCol);
        for (size_t D = Model.ShownCols.size(); D < ColOrder.size(); ++D) {
            const std::string Name = D < Now.ShownCols.size() ? Now.ShownCols[D] : "?";
            if (Name != ColOrder[D])
                Fail("column " + std::to_string(D + 1) + " came back as \"" + Name + "\", expected \"" +
                     ColOrder[D] + "\"\n");
        }
        for (Integer K = 0; K < GrowRows; ++K) {
            if (KeptRows.empty())
                break;
            const auto Back = KeptRows.front();
            KeptRows.pop_front();
            NextOf.erase(Back.first);
            for (const auto& [K2, V] : Back.second)
                if (Cols.count(K2.second) && !LeavingCols.count(K2.second))
                    Want[K2] = V;
                else if (auto* Col = Kept(KeptCols, K2.second))
                    (*Col)[K2] = V; // its column is cut too: it waits there for this row
        }
        for (Integer K = 0; K < GrowCols; ++K) {
            if (KeptCols.empty())
                break;
            const auto Back = KeptCols.front();
            KeptCols.pop_front();
            NextOfCol.erase(Back.first);
            for (const auto& [K2, V] : Back.second)
                if (Rows.count(K2.first) && !Leaving.count(K2.first))
                    Want[K2] = V;
                else if (auto* Row = Kept(KeptRows, K2.first))
                    (*Row)[K2] = V; // its row is cut too: it waits there for this column
        }
        if (Now.ShownRows.size() + 1 != static_cast<size_t>(G->RowCount()) ||
            Now.ShownCols.size() + 1 != static_cast<size_t>(G->ColCount()))
            Fail("the counts disagree with the shown rows and columns\n");
        TBlocks Blocks = BlocksOf(Model.Cells);
        Reshape(Blocks, Columns.Insert, Columns.At, Columns.N, Model.ShownCols);
        Want = Unmarked(Want);
        // The cells of new columns hold no text; those a block takes get records, whose look is
        // the grid's to choose.
        if (Draws.Looks && Columns.Insert) {
            const TCells Looks = Unmarked(Read(G, true, Plain).Cells);
            for (Integer K = 0; K < Columns.N; ++K)
                if (const size_t D = static_cast<size_t>(Columns.At - 1 + K); D < Now.ShownCols.size())
                    for (const auto& [Key, V] : Looks)
                        if (Key.second == Now.ShownCols[D] && WithoutLook(V).empty())
                            Want[Key] = V;
        }
        Want = Marked(Want, Blocks);
        Check(Want, HiddenRows, HiddenCols, Reshaped);
    }

    // Undo, a paste of new texts over the last paste's place (recorded behind the step undone),
    // undo of it and of the step before it again, both redone, and undo: each as the model has it.
    void Rewind()
    {
        if (!U->CanUndo())
            return;
        Log << "undo; ";
        UndoRedo(true);
        const Integer Col = std::min<Integer>(LastPaste.first, G->ColCount() - 1),
                      Row = std::min<Integer>(LastPaste.second, G->RowCount() - 1);
        if (!Found.empty() || Col < 1 || Row < 1)
            return;
        Model = Read(G, Draws.Looks, Plain);
        Names();
        ItemsBefore = U->Items()->Count();
        const Integer W = 1 + Pick(2);
        Log << "paste of " << W << " x 1 at " << Col << "," << Row << "; ";
        std::string T;
        for (Integer C = 0; C < W; ++C)
            T += (C ? "\t" : "") + Text();
        Clipboard()->SetAsText(T);
        G->SetSelection(TGridRect{Col, Row, Col, Row});
        G->PasteSelectionFromClipboard();
        Record();
        for (const bool Back : {true, true, false, false, true}) {
            if (!Found.empty() || !(Back ? U->CanUndo() : U->CanRedo()))
                return;
            Model = Read(G, Draws.Looks, Plain);
            Names();
            Log << (Back ? "undo; " : "redo; ");
            UndoRedo(Back);
        }
    }

    std::vector<std::string> ToNames(const std::vector<Integer>& Displ) const
    {
        std::vector<std::string> N;
        for (Integer D : Displ)
            N.push_back(Model.ShownRows[static_cast<size_t>(D - 1)]);
        return N;
    }

    // A step the grid recorded: what it changed is learnt from the grid; it opened, removed,
    // hid or showed nothing.
    void Record()
    {
        // A step goes behind every item, also behind steps undone before it.
        const Integer Before = ItemsBefore;
        const Integer After = U->Level();
        const TSeen Now = Read(G, Draws.Looks, Plain);
        if (!Now.Problem.empty())
            Fail(Now.Problem);
        if (Now.HiddenRows != Model.HiddenRows || Now.HiddenCols != Model.HiddenCols ||
            Now.ShownRows != Model.ShownRows || Now.ShownCols != Model.ShownCols)
            Fail("the step changed the grid's rows or columns\n");
        if (U->Items()->Count() == ItemsBefore) {
            if (const std::string D = Differ(Now.Cells, Model.Cells); !D.empty())
                Fail("a step recorded nothing but changed:\n" + D);
            return;
        }
        TStep S;
        S.LevelBefore = Before;
        S.LevelAfter = After;
        S.Changes = Changes;
        S.Hidden = !Model.HiddenCols.empty();
        if (Draws.Looks) {
            // Learnt from the grid: every cell the step changed, text or look, and the blocks
            // before and after it.
            const TCells Was = Unmarked(Model.Cells), Is = Unmarked(Now.Cells);
            S.BlocksBefore = BlocksOf(Model.Cells);
            S.BlocksAfter = BlocksOf(Now.Cells);
            for (const auto& [K, V] : Is)
                if (const auto It = Was.find(K); It == Was.end() || It->second != V) {
                    S.Before[K] = It == Was.end() ? std::string() : It->second;
                    S.After[K] = V;
                }
            for (const auto& [K, V] : Was)
                if (!Is.count(K)) {
                    S.Before[K] = V;
                    S.After[K] = std::string();
                }
            // A cell the step wrote as it was: undo and redo write it back as it was then, also
            // when the step is reached by undo again after a newer one.
            for (Integer I = Before; I < After; ++I) {
                const TUndoRedoItem* X = U->Items()->Items(I);
                if (X->SequenceStart() || X->SequenceStop() || X->Block() || X->RemovedRow() || X->Opened() ||
                    X->Image())
                    continue;
                const Integer R = G->UndoKeyRow(X->RowKey()), C = G->UndoKeyCol(X->ColKey());
                if (R < 1 || C < 1 || R >= G->TotalRowCount() || C >= G->TotalColCount())
                    continue;
                const TCellKey K{std::string(G->GetRealRowCell(0, R)), std::string(G->GetRealRowCell(C, 0))};
                if (!S.Before.count(K)) {
                    const auto It = Is.find(K);
                    S.Before[K] = S.After[K] = It == Is.end() ? std::string() : It->second;
                }
                auto& W = S.Wrote[K];
                (X->Look() ? W.second : W.first) = true;
            }
            // What the step changed of them counts as written: a redo over cells other steps wrote
            // since changes no more of them than the step did.
            for (auto& [K, W] : S.Wrote) {
                const std::string &B = S.Before.at(K), &A = S.After.at(K);
                W.first = W.first || WithoutLook(B) != WithoutLook(A);
                W.second = W.second || B.substr(WithoutLook(B).size()) != A.substr(WithoutLook(A).size());
            }
            Steps.push_back(S);
            Level = After;
            return;
        }
        // The cells the step wrote, also those it left as they were: undo writes each one back.
        for (Integer I = Before; I < After; ++I) {
            const TUndoRedoItem* X = U->Items()->Items(I);
            if (X->SequenceStart() || X->SequenceStop())
                continue;
            const Integer R = G->UndoKeyRow(X->RowKey()), C = G->UndoKeyCol(X->ColKey());
            if (X->Look() || X->Block() || X->RemovedRow() || X->Opened() || X->Image() || R < 1 || C < 1 ||
                R >= G->TotalRowCount() || C >= G->TotalColCount()) {
                Fail("the step recorded item " + std::to_string(I) + " that is no cell of the grid\n");
                continue;
            }
            const TCellKey K{std::string(G->GetRealRowCell(0, R)), std::string(G->GetRealRowCell(C, 0))};
            if (!S.Before.count(K))
                S.Before[K] = X->OrigValue();
            S.After[K] = X->Value();
        }
        for (const auto& [K, V] : Now.Cells)
            if (const auto It = Model.Cells.find(K); It == Model.Cells.end() || It->second != V)
                if (!S.After.count(K) || S.After[K] != V)
                    Fail("the step changed " + K.first + "/" + K.second + " without recording it\n");
        for (const auto& [K, V] : Model.Cells)
            if (!Now.Cells.count(K) && (!S.After.count(K) || !S.After[K].empty()))
                Fail("the step emptied " + K.first + "/" + K.second + " without recording it\n");
        Steps.push_back(S);
        Level = After;
    }

    void UndoRedo(bool Back)
    {
        TStep* S = nullptr;
        for (TStep& X : Steps)
            if ((Back ? X.LevelAfter : X.LevelBefore) == Level)
                S = &X;
        if (!S) {
            Fail("no step ends at level " + std::to_string(Level) + "\n");
            return;
        }
        if (U->Level() != Level)
            Fail("the undo level is " + std::to_string(U->Level()) + ", expected " + std::to_string(Level) +
                 "\n");
        if (Back)
            U->Undo();
        else
            U->Redo();
        Level = Back ? S->LevelBefore : S->LevelAfter;
        if (U->Level() != Level)
            Fail("the undo level became " + std::to_string(U->Level()) + ", expected " +
                 std::to_string(Level) + "\n");
        if (Back && S->Undone) {
            Check(Model.Cells, Model.HiddenRows, Model.HiddenCols, true);
            return;
        }
        S->Undone = Back;
        TCells Want = Draws.Looks ? Unmarked(Model.Cells) : Model.Cells;
        // Redo does the step again over the cells as they are now (other steps may have written
        // them since it was undone): its undo gives back what they held before the redo.
        if (!Back)
            for (const auto& [K, V] : S->After)
                if (Live(K)) {
                    const auto It = Want.find(K);
                    S->Before[K] = It == Want.end() ? std::string() : It->second;
                }
        // A cell kept with a cut row or column takes the step's text and look; it keeps its block.
        auto Put = [](TCells& Cells, const TCellKey& K, const std::string& V) {
            std::string Now = WithoutBlocks(V);
            if (const auto It = Cells.find(K); It != Cells.end())
                Now += It->second.substr(WithoutBlocks(It->second).size());
            if (Now.empty())
                Cells.erase(K);
            else
                Cells[K] = Now;
        };
        for (const auto& [K, Then] : Back ? S->Before : S->After) {
            TCells* Row = Kept(KeptRows, K.first);
            TCells* Col = Kept(KeptCols, K.second);
            std::string V = Then;
            if (const auto W = S->Wrote.find(K); W != S->Wrote.end()) {
                // Its text and its look go back to what they were then where the step wrote or
                // changed them; a part it neither wrote nor changed stays as it is now.
                TCells* Holder = Live(K)                ? &Want
                                 : Row && Row->count(K) ? Row
                                 : Col && Col->count(K) ? Col
                                                        : nullptr;
                auto Text = [](const std::string& X) { return WithoutLook(WithoutBlocks(X)); };
                auto Look = [&Text](const std::string& X) { return WithoutBlocks(X).substr(Text(X).size()); };
                const std::string Now = Holder && Holder->count(K) ? (*Holder)[K] : std::string();
                V = (W->second.first ? Text(Then) : Text(Now)) + (W->second.second ? Look(Then) : Look(Now));
            }
            if (Live(K)) {
                if (V.empty())
                    Want.erase(K);
                else
                    Want[K] = V;
            } else if (Row && (Cols.count(K.second) || Row->count(K)))
                Put(*Row, K, V); // with its cut row (which holds it when both are cut)
            else if (Col && (Rows.count(K.first) || Row))
                Put(*Col, K, V); // with its cut column
        }
        if (Draws.Looks) {
            // The blocks the step changed go back to what they were before it (undo) or after it
            // (redo); the others stay as they are.
            TBlocks Blocks = BlocksOf(Model.Cells);
            const TBlocks& From = Back ? S->BlocksAfter : S->BlocksBefore;
            const TBlocks& To = Back ? S->BlocksBefore : S->BlocksAfter;
            for (const auto& [K, Shape] : From)
                if (const auto It = To.find(K); It == To.end() || It->second != Shape)
                    Blocks.erase(K);
            for (const auto& [K, Shape] : To)
                if (const auto It = From.find(K); (It == From.end() || It->second != Shape) && Live(K))
                    Blocks[K] = Shape;
            Want = Marked(Want, Blocks);
        }
        Check(Want, Model.HiddenRows, Model.HiddenCols, S->Changes == Changes && !S->Hidden);
        const TSeen Now = Read(G, Draws.Looks, Plain);
        if (Now.ShownRows != Model.ShownRows || Now.ShownCols != Model.ShownCols)
            Fail(std::string(Back ? "undo" : "redo") + " changed the grid's rows or columns\n");
    }

    TDidAririzEvar* G;
    TRudUvudUndoRedo* U;
    std::unique_ptr<TBitmap> Lent{New<TBitmap>()};
    const uitest::TempFolder Folder{"grid-cut-count"};
    Integer ForceKind = -1, ForceCount = 0; // a step of this kind, to this count (the end's)
    std::mt19937 Rng;
    TDraws Draws;
    std::set<std::string> Plain;
    TSeen Model;
    std::set<std::string> Rows, Cols;
    std::deque<std::pair<std::string, TCells>> KeptRows, KeptCols; // cut, the last cut first
    // A cut row's (column's) first row (column) after it that stayed.
    std::map<std::string, std::string> NextOf, NextOfCol;
    std::vector<TStep> Steps;
    Integer Level = 0, ItemsBefore = 0;
    unsigned Changes = 0; // the program's changes of rows and columns so far
    int NextText = 0, NextRow = 0, NextCol = 0;
    std::pair<Integer, Integer> LastPaste{1, 1}; // display column and row
    std::ostringstream Log;
    std::string Found;
};

TEST(CutCountUndo, EveryCellStaysWithItsRowAndColumnThroughCountsHidingAndUndo)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_CUT_COUNT_CASES", 40),
                   First = conservationtest::EnvNumber("GRID_CUT_COUNT_FIRST", 1);
    TForm* Form = gridtest::NewForm();
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 3; ++Seed) {
        std::mt19937 Size(Seed);
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 4 + static_cast<Integer>(Size() % 3),
                                                   6 + static_cast<Integer>(Size() % 5));
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        CutCountModel M(G, U, Seed);
        if (const std::string Found = M.Run(40); !Found.empty()) {
            ADD_FAILURE() << "seed " << Seed << ": " << Found;
            ++Failed;
        }
        G->Free();
        U->Free();
    }
    Form->Free();
}

// Undo that reaches steps again, between other steps, and redo after it: each undo gives back what
// the cells held before the step was last done, and an undo that reaches a step undone before
// leaves the cells as they are.
TEST(CutCountUndo, UndoReachingStepsAgainKeepsWhatOtherStepsWrote)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_CUT_COUNT_REWIND_CASES", 40),
                   First = conservationtest::EnvNumber("GRID_CUT_COUNT_FIRST", 1);
    TForm* Form = gridtest::NewForm();
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 3; ++Seed) {
        std::mt19937 Size(Seed);
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 4 + static_cast<Integer>(Size() % 3),
                                                   6 + static_cast<Integer>(Size() % 5));
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        CutCountModel M(G, U, Seed, TDraws{false, true});
        if (const std::string Found = M.Run(40); !Found.empty()) {
            ADD_FAILURE() << "seed " << Seed << ": " << Found;
            ++Failed;
        }
        G->Free();
        U->Free();
    }
    Form->Free();
}

class CutCountUndoLooks : public dragtest::TDragTest {};

TEST_F(CutCountUndoLooks, LooksClearsAndDragsComeBackWithUndo)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_CUT_COUNT_LOOK_CASES", 100),
                   First = conservationtest::EnvNumber("GRID_CUT_COUNT_FIRST", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 3; ++Seed) {
        std::mt19937 Size(Seed);
        auto* G = New<dragtest::TMoveGrid>(Form);
        G->SetParent(Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetDefaultColWidth(40);
        G->SetDefaultRowHeight(20);
        G->SetColCount(4 + static_cast<Integer>(Size() % 3));
        G->SetRowCount(6 + static_cast<Integer>(Size() % 5));
        uitest::PumpUntilIdle();
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        CutCountModel M(G, U, Seed, TDraws{true});
        if (const std::string Found = M.Run(40); !Found.empty()) {
            ADD_FAILURE() << "seed " << Seed << ": " << Found;
            ++Failed;
        }
        G->Free();
        U->Free();
    }
}

// The grid given back whole (as a refused file drop gives it back) names its rows' keys again;
// rows a smaller count had set aside keep theirs unless the grid names them again. A row set aside
// before a hidden row that stayed, which was set aside too when shown, comes back before that
// row still, not before the row of the grid given back that took the old key; while that row
// stays in the grid, the row comes back before the one that has its key.
TEST_F(CutCountUndoLooks, RowsSetAsideComeBackInTheirOrderAfterTheGridIsGivenBackWhole)
{
    for (const bool NextAside : {true, false}) {
        SCOPED_TRACE(NextAside ? "the next row set aside as well" : "the next row hidden");
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 9);
        auto Order = [&] {
            std::string S;
            for (Integer R = 0; R < G->RowCount(); ++R)
                S += std::string(G->Cells(0, R)) + " ";
            return S;
        };
        const auto Whole = G->TakeGridImage();
        G->HideRow(5);
        G->SetRowCount(4); // r4 (before the hidden r5), r6, r7 and r8 go aside
        if (NextAside) {
            G->UnHideRowsAll();
            G->SetRowCount(4); // r5 goes aside too, the last set aside
        }
        G->InsertRows(1, 9 - G->TotalRowCount());
        G->UndoGridImage(*Whole);
        ASSERT_EQ(Order(), "c0r0 c0r1 c0r2 c0r3 c0r4 c0r5 c0r6 c0r7 c0r8 ");
        G->SetRowCount(9 + (NextAside ? 5 : 4));
        EXPECT_EQ(Order(), NextAside
                               ? "c0r0 c0r1 c0r2 c0r3 c0r4 c0r5 c0r6 c0r7 c0r8 c0r4 c0r5 c0r6 c0r7 c0r8 "
                               : "c0r0 c0r1 c0r2 c0r3 c0r4 c0r4 c0r5 c0r6 c0r7 c0r8 c0r6 c0r7 c0r8 ");
        G->Free();
    }
}

// A grid given back whole (as a refused or undone file drop gives it back) keeps no record where
// it had none: a covered cell of a block that held no record stays without one, also when the
// grid holds the block with a record there meanwhile, and a block the grid made meanwhile leaves
// no records behind once split.
TEST_F(CutCountUndoLooks, GridGivenBackWholeKeepsNoRecordWhereItHadNone)
{
    for (const auto& [Again, Hide] : {std::pair{true, false}, {false, false}, {true, true}}) {
        SCOPED_TRACE(
            std::string(Again ? "the block merged again meanwhile" : "another block merged meanwhile") +
            (Hide ? ", the covered row hidden" : ""));
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 5);
        G->MergeCells(1, 1, 1, 2);
        G->ClearPropCell(1, 2); // the covered cell holds no record
        if (Hide)
            G->HideRow(2);
        const auto Whole = G->TakeGridImage();
        ASSERT_TRUE(Whole->Looks[2][1].empty());
        if (Again) {
            G->SplitCells(1, 1);
            G->MergeCells(1, 1, 1, 2);
        } else {
            G->MergeCells(2, 2, 2, 2);
        }
        G->UndoGridImage(*Whole);
        const auto Back = G->TakeGridImage();
        for (Integer R = 0; R < 5; ++R)
            for (Integer C = 0; C < 4; ++C)
                EXPECT_EQ(Back->Looks[R][C], Whole->Looks[R][C]) << "cell " << C << "," << R;
        EXPECT_TRUE(Back->Blocks == Whole->Blocks);
        G->Free();
    }
}

// A block merged again by undo over a row that is hidden then and whose cell held no record (the
// rows were swapped since) gives that cell a record of the grid's defaults, not the look of the
// cell of the row shown below it.
TEST_F(CutCountUndoLooks, BlockMergedAgainOverAHiddenRowTakesNoOtherCellsLook)
{
    struct TCase {
        const char* Name;
        bool FontColor; // the cell below carries a font colour (else a colour)
        bool Redo;      // the block is split again by redo and merged by a second undo
    } const Cases[] = {
        {"colour below", false, false},
        {"font colour below", true, false},
        {"redone and undone again", false, true},
    };
    const TColor Own(0x0000C0);
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 7);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        // The look of a covered cell's record at the grid's defaults, in a column of its own.
        G->MergeCells(2, 1, 1, 2);
        G->SplitCells(2, 1);
        const TColor Color = G->GetColors(2, 2), Font = G->GetFontColors(2, 2);
        if (K.FontColor)
            G->SetFontColors(1, 3, Own);
        else
            G->SetColors(1, 3, Own);
        G->MergeCells(1, 1, 1, 2);
        G->SetSelection(TGridRect{1, 1, 1, 2});
        G->ClearSelection();
        ASSERT_FALSE(G->IsMergedCell(1, 1));
        // Row 5, whose cell holds no record, comes right after the block's base; hidden, it stands
        // just above the cell with the look.
        G->SwapRows(2, 5);
        G->HideRow(2);
        U->Undo();
        if (K.Redo) {
            U->Redo();
            U->Undo();
        }
        G->UnHideRowsAll();
        ASSERT_EQ(std::string(G->Cells(0, 2)), "c0r5");
        ASSERT_TRUE(G->IsMergedCell(1, 2));
        G->SplitCells(1, 1);
        EXPECT_EQ(G->GetColors(1, 2), Color);
        EXPECT_EQ(G->GetFontColors(1, 2), Font);
        EXPECT_EQ(K.FontColor ? G->GetFontColors(1, 3) : G->GetColors(1, 3), Own)
            << "the cell below keeps its look";
        G->Free();
        U->Free();
    }
}

// Rows a smaller count set aside before a hidden row that stayed (and that row too, set aside
// after it was shown) come back in their order after a file drop and its undo, whether the file
// grows or shrinks the grid, once every row is shown and the count grows again.
TEST_F(CutCountUndoLooks, RowsSetAsideComeBackInTheirOrderAfterAFileDropIsUndone)
{
    const uitest::TempFolder Folder{"grid-cut-order"};
    struct TCase {
        const char* Name;
        Integer Lines;  // of the file
        bool NextAside; // the hidden row after them shown and set aside as well
    } const Cases[] = {
        {"a small file", 2, false},
        {"a large file", 12, false},
        {"a small file, the next row set aside", 2, true},
        {"a large file, the next row set aside", 12, true},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 9);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        auto Order = [&] {
            std::string S;
            for (Integer R = 0; R < G->RowCount(); ++R)
                S += std::string(G->Cells(0, R)) + " ";
            return S;
        };
        const std::string Full = Order();
        G->HideRow(5);
        G->SetRowCount(4); // r4 (before the hidden r5), r6, r7 and r8 go aside
        if (K.NextAside) {
            G->UnHideRowsAll();
            G->SetRowCount(4); // r5 goes aside too
        }
        const std::string Name = Folder.File("order.csv");
        {
            std::ofstream Out(Name);
            for (Integer L = 0; L < K.Lines; ++L)
                Out << "f" << L << ",g" << L << "\n";
        }
        OlePtr<IDataObject> D(CreateDataObject());
        const auto Files = dragtest::FileList({Name});
        SetDataBytes(D.get(), CF_HDROP, Files.data(), Files.size());
        ASSERT_EQ(dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 2, 2), MK_LBUTTON),
                  DWORD(DROPEFFECT_COPY));
        uitest::PumpUntilIdle();
        U->Undo();
        G->UnHideRowsAll();
        G->SetRowCount(9);
        EXPECT_EQ(Order(), Full);
        G->Free();
        U->Free();
    }
}

// A merged block every row of which is hidden is part of the grid's image: the grid given back
// whole merges it again (hidden still) after it was split, and its undo images carry it.
TEST_F(CutCountUndoLooks, GridGivenBackWholeKeepsABlockOfHiddenRows)
{
    auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 6);
    G->MergeCells(1, 2, 2, 1);
    G->HideRow(2);
    const auto Whole = G->TakeGridImage();
    ASSERT_EQ(Whole->Blocks.size(), 1u);
    EXPECT_EQ(G->UndoKeyRow(Whole->Blocks[0].RowKey), 2);
    EXPECT_EQ(Whole->Blocks[0].Cols, 2);
    G->UnHideRowsAll();
    G->SplitCells(1, 2);
    ASSERT_FALSE(G->IsMergedCell(2, 2));
    G->UndoGridImage(*Whole);
    EXPECT_TRUE(G->IsHiddenRow(2));
    G->UnHideRowsAll();
    EXPECT_TRUE(G->IsMergedCell(1, 2));
    EXPECT_TRUE(G->IsMergedCell(2, 2));
    EXPECT_FALSE(G->IsMergedCell(1, 3));
    EXPECT_EQ(std::string(G->Cells(1, 2)), "c1r2");
    G->Free();
}

} // namespace cutcounttest

namespace cutcounttest {

// The looks a paste of cells gave (their colours and pictures, with their texts) come and go with
// undo and redo also in a row hidden since the paste or since its undo: the look is written where
// the row is kept, and is there when the row is shown.
TEST(CutCountUndo, LooksOfAPasteComeBackInARowHiddenSince)
{
    struct TCase {
        const char* Name;
        bool HideBeforeUndo, HideBeforeRedo;
    } Cases[] = {
        {"hidden before undo", true, false},
        {"hidden before redo", false, true},
        {"hidden before both", true, true},
    };
    TForm* Form = gridtest::NewForm();
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* Source = gridtest::NewShownGrid(Form, 4, 5);
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 4, 6);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        Source->SetOptions(Source->Options() + TGridOptions{goRangeSelect});
        Source->Navigation()->AllowFmtClipboard = true;
        G->Navigation()->AllowFmtClipboard = true;
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        Source->SetCells(1, 1, "red");
        Source->SetColors(1, 1, TColor(0x0000F0));
        Source->SetCells(2, 1, "pictured");
        Source->CreateBitmap(2, 1, false, haLeft, vaTop)->SetSize(5, 3);
        // The target's own picture and colour under the paste.
        G->CreateBitmap(2, 3, false, haLeft, vaTop)->SetSize(4, 4);
        G->SetColors(1, 3, TColor(0x00F000));
        for (Integer R = 1; R < 6; ++R)
            G->SetCells(0, R, "row" + std::to_string(R));
        auto Look = [&](Integer C) {
            // The look of column C in the row named row3, wherever it is shown.
            Integer D = 1;
            while (D < G->RowCount() && G->Cells(0, D) != "row3")
                ++D;
            TCellGraphic* Gr = G->GetCellGraphic(C, D);
            return std::string(G->Cells(C, D)) + "|" + std::to_string(G->GetColors(C, D)) + "|" +
                   (Gr && Gr->Bitmap() ? std::to_string(Gr->Bitmap()->Width()) : "-");
        };
        const std::string Before[] = {Look(1), Look(2)};
        Source->SetSelection(TGridRect{1, 1, 2, 1});
        Source->CopySelectionToClipboard();
        G->SetSelection(TGridRect{1, 3, 1, 3});
        G->PasteSelectionFromClipboard();
        const std::string After[] = {Look(1), Look(2)};
        ASSERT_NE(After[0], Before[0]) << "the paste brought its look";
        ASSERT_NE(After[1], Before[1]) << "the paste brought its picture";
        if (K.HideBeforeUndo)
            G->HideRow(3);
        U->Undo();
        G->UnHideRowsAll();
        EXPECT_EQ(Look(1), Before[0]) << "after undo";
        EXPECT_EQ(Look(2), Before[1]) << "after undo";
        if (K.HideBeforeRedo)
            G->HideRow(3);
        U->Redo();
        G->UnHideRowsAll();
        EXPECT_EQ(Look(1), After[0]) << "after redo";
        EXPECT_EQ(Look(2), After[1]) << "after redo";
        G->Free();
        Source->Free();
        U->Free();
    }
    Form->Free();
}

// The looks a paste of cells gave (a colour, a picture) come and go with undo and redo also in a
// row or column a smaller count set aside since the paste or since its undo, as their texts do:
// the look is written where the row or column keeps the cell, and is there when it comes back.
TEST(CutCountUndo, LooksOfAPasteComeBackInARowOrColumnSetAsideSince)
{
    struct TCase {
        const char* Name;
        bool Row, Col;   // set aside by a smaller row count, column count
        bool ColFirst;   // the column set aside before the row (both)
        bool BeforeRedo; // set aside before redo rather than before undo
    } Cases[] = {
        {"row, before undo", true, false, false, false},
        {"column, before undo", false, true, false, false},
        {"row then column, before undo", true, true, false, false},
        {"column then row, before undo", true, true, true, false},
        {"row, before redo", true, false, false, true},
        {"column, before redo", false, true, false, true},
        {"column then row, before redo", true, true, true, true},
    };
    TForm* Form = gridtest::NewForm();
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* Source = gridtest::NewShownGrid(Form, 4, 5);
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 5, 6);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        Source->SetOptions(Source->Options() + TGridOptions{goRangeSelect});
        Source->Navigation()->AllowFmtClipboard = true;
        G->Navigation()->AllowFmtClipboard = true;
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        Source->SetCells(1, 1, "red");
        Source->SetColors(1, 1, TColor(0x0000F0));
        Source->SetCells(2, 1, "pictured");
        Source->CreateBitmap(2, 1, false, haLeft, vaTop)->SetSize(5, 3);
        // The target's own colour and picture under the paste, in the grid's last row and columns.
        G->SetColors(3, 5, TColor(0x00F000));
        G->CreateBitmap(4, 5, false, haLeft, vaTop)->SetSize(4, 4);
        auto Look = [&](Integer C) {
            TCellGraphic* Gr = G->GetCellGraphic(C, 5);
            return std::string(G->Cells(C, 5)) + "|" + std::to_string(G->GetColors(C, 5)) + "|" +
                   (Gr && Gr->Bitmap() ? std::to_string(Gr->Bitmap()->Width()) : "-");
        };
        auto Aside = [&] {
            for (const bool Cols : {K.ColFirst, !K.ColFirst})
                if (Cols && K.Col)
                    G->SetColCount(3);
                else if (!Cols && K.Row)
                    G->SetRowCount(5);
        };
        auto Back = [&] {
            G->SetColCount(5);
            G->SetRowCount(6);
        };
        const std::string Before[] = {Look(3), Look(4)};
        Source->SetSelection(TGridRect{1, 1, 2, 1});
        Source->CopySelectionToClipboard();
        G->SetSelection(TGridRect{3, 5, 3, 5});
        G->PasteSelectionFromClipboard();
        const std::string After[] = {Look(3), Look(4)};
        ASSERT_NE(After[0], Before[0]) << "the paste brought its colour";
        ASSERT_NE(After[1], Before[1]) << "the paste brought its picture";
        if (!K.BeforeRedo)
            Aside();
        U->Undo();
        Back();
        EXPECT_EQ(Look(3), Before[0]) << "after undo";
        EXPECT_EQ(Look(4), Before[1]) << "after undo";
        if (K.BeforeRedo)
            Aside();
        U->Redo();
        Back();
        EXPECT_EQ(Look(3), After[0]) << "after redo";
        EXPECT_EQ(Look(4), After[1]) << "after redo";
        G->Free();
        Source->Free();
        U->Free();
    }
    Form->Free();
}

// A paste that brought a merged block into rows or columns a smaller count set aside since takes
// the block away with it on undo: the cells come back as they were, neither merged nor given a
// look of their own.
TEST(CutCountUndo, UndoOfAPastedBlockReachesTheRowsAndColumnsSetAsideSince)
{
    struct TCase {
        const char* Name;
        bool Row, Col; // set aside by a smaller row count, column count
    } Cases[] = {
        {"rows", true, false},
        {"columns", false, true},
        {"rows and columns", true, true},
    };
    TForm* Form = gridtest::NewForm();
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* Source = gridtest::NewShownGrid(Form, 4, 5);
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 5, 6);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        Source->SetOptions(Source->Options() + TGridOptions{goRangeSelect});
        Source->Navigation()->AllowFmtClipboard = true;
        G->Navigation()->AllowFmtClipboard = true;
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        Source->SetCells(1, 1, "tall");
        Source->SetCells(2, 1, "beside");
        Source->MergeCells(1, 1, 1, 2);
        auto Seen = [&] {
            std::string S;
            for (Integer R = 4; R < 6; ++R)
                for (Integer C = 3; C < 5; ++C)
                    S += std::string(G->Cells(C, R)) + "|" + std::to_string(G->IsMergedCell(C, R)) + "|" +
                         std::to_string(G->GetColors(C, R)) + ";";
            return S;
        };
        const std::string Before = Seen();
        Source->SetSelection(TGridRect{1, 1, 2, 2});
        Source->CopySelectionToClipboard();
        G->SetSelection(TGridRect{3, 4, 3, 4});
        G->PasteSelectionFromClipboard();
        ASSERT_TRUE(G->IsMergedCell(3, 4) && G->IsMergedCell(3, 5)) << "the paste made its block";
        if (K.Row)
            G->SetRowCount(4);
        if (K.Col)
            G->SetColCount(3);
        U->Undo();
        G->SetColCount(5);
        G->SetRowCount(6);
        EXPECT_EQ(Seen(), Before);
        G->Free();
        Source->Free();
        U->Free();
    }
    Form->Free();
}

// A paste that grows a grid a smaller count had narrowed to its fixed columns (rows) brings back
// the fixed ones the program asked for. Undo gives the grid back the fixed columns (rows) it had
// before, also when the program moved a column (row) the paste opened into the fixed ones since,
// and redo those it had after.
TEST(CutCountUndo, UndoAndRedoOfAGrowingPasteGiveBackTheFixedCellsEachSideHad)
{
    TForm* Form = gridtest::NewForm();
    for (const bool Cols : {true, false}) {
        SCOPED_TRACE(Cols ? "columns" : "rows");
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 4, 6);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->Navigation()->AllowClipboardColGrow = true;
        G->Navigation()->AllowClipboardRowGrow = true;
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        auto Count = [&] { return Cols ? G->ColCount() : G->RowCount(); };
        auto Fixed = [&] { return Cols ? G->FixedCols() : G->FixedRows(); };
        if (Cols) {
            G->SetFixedRows(0);
            G->SetFixedCols(1);
            G->SetColCount(1);
        } else {
            G->SetFixedCols(0);
            G->SetFixedRows(1);
            G->SetRowCount(1);
        }
        ASSERT_EQ(Fixed(), 0) << "the smaller count lowers the fixed ones";
        G->SetCells(0, 0, "kept");
        Clipboard()->SetAsText(Cols ? "a\tb\tc" : "a\nb\nc");
        G->SetSelection(TGridRect{0, 0, 0, 0});
        G->PasteSelectionFromClipboard();
        ASSERT_EQ(Count(), 3);
        ASSERT_EQ(Fixed(), 1) << "growing brings the fixed one back";
        // The program moves an opened one to the front, into the fixed ones.
        if (Cols)
            G->MoveColumn(2, 0);
        else
            G->MoveRow(2, 0);
        U->Undo();
        EXPECT_EQ(Count(), 1) << "undo takes away what the paste opened";
        EXPECT_EQ(Fixed(), 0) << "after undo";
        EXPECT_EQ(G->Cells(0, 0), "kept");
        U->Redo();
        EXPECT_EQ(Count(), 3) << "redo opens them again";
        EXPECT_EQ(Fixed(), 1) << "after redo";
        U->Undo();
        EXPECT_EQ(Count(), 1) << "undo again";
        EXPECT_EQ(Fixed(), 0) << "after undo again";
        G->Free();
        U->Free();
    }
    Form->Free();
}

// A column a smaller count cut comes back with its cells when a paste grows the grid over it,
// hidden rows' cells too. Undo takes it away with them, and redo brings back its texts and looks,
// also those of a hidden row.
TEST(CutCountUndo, RedoOfAPasteOverACutColumnGivesBackTheLooksOfItsHiddenRows)
{
    TForm* Form = gridtest::NewForm();
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, 4, 6);
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    G->Navigation()->AllowClipboardColGrow = true;
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    G->SetCells(3, 4, "hidden");
    G->SetColors(3, 4, TColor(0x0000F0));
    G->SetCells(3, 2, "shown");
    G->SetColors(3, 2, TColor(0x00F000));
    G->HideRow(4);
    G->SetColCount(3);
    Clipboard()->SetAsText("p\tq");
    G->SetSelection(TGridRect{2, 1, 2, 1});
    G->PasteSelectionFromClipboard();
    ASSERT_EQ(G->ColCount(), 4);
    auto Seen = [&] {
        // Column 3 of the rows that held "shown" and "hidden", every row shown.
        G->UnHideRowsAll();
        std::string S;
        for (const Integer R : {2, 4})
            S += std::string(G->Cells(3, R)) + "|" + std::to_string(G->GetColors(3, R)) + ";";
        G->HideRow(4);
        return S;
    };
    const std::string Back = Seen();
    EXPECT_EQ(Back, "shown|" + std::to_string(TColor(0x00F000)) + ";hidden|" +
                        std::to_string(TColor(0x0000F0)) + ";")
        << "the cut column came back with its cells";
    U->Undo();
    EXPECT_EQ(G->ColCount(), 3);
    U->Redo();
    EXPECT_EQ(G->ColCount(), 4);
    EXPECT_EQ(Seen(), Back) << "after redo";
    U->Undo();
    U->Redo();
    EXPECT_EQ(Seen(), Back) << "after undo and redo again";
    G->Free();
    U->Free();
    Form->Free();
}

} // namespace cutcounttest

namespace cutcounttest {

// Rows cleared while grouped and sub-grouped, and the clear undone (or undone, redone and undone
// again): once the sub-group and the group are taken away, every row holds its own values again,
// the sub-grouped column's (kept by the sub-group while it stood) too.
TEST(CutCountUndo, UndoneClearGivesBackTheValuesASubGroupKeeps)
{
    enum TWay { ByRows, ByNormalRows, ByNormalCells };
    struct TCase {
        const char* Name;
        TWay Way;
        bool Again;
    } Cases[] = {
        {"ClearRows", ByRows, false},
        {"ClearNormalRows", ByNormalRows, false},
        {"ClearNormalCells", ByNormalCells, false},
        {"ClearRows, undone, redone, undone", ByRows, true},
        {"ClearNormalCells, undone, redone, undone", ByNormalCells, true},
    };
    TForm* Form = gridtest::NewForm();
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 4, 8, [](Integer C, Integer R) {
            return C == 0   ? "row" + std::to_string(R)
                   : C == 1 ? "g" + std::to_string(R / 4)
                   : C == 2 ? "s" + std::to_string(R / 2)
                            : "x" + std::to_string(R);
        });
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        // Every row's texts, by the row's name.
        auto Rows = [&] {
            std::multiset<std::string> S;
            for (Integer R = 0; R < G->RowCount(); ++R) {
                std::string Row;
                for (Integer C = 0; C < G->ColCount(); ++C)
                    Row += std::string(G->Cells(C, R)) + "|";
                S.insert(Row);
            }
            return S;
        };
        const auto Before = Rows();
        G->Group(1);
        const Integer Sub = 2; // the column of the texts "x..." now
        G->SubGroup(Sub);
        ASSERT_FALSE(G->SubGroupColumns().empty());
        Integer Row = -1; // the display row of row5
        for (Integer D = 0; D < G->RowCount() && Row < 0; ++D)
            if (G->Cells(0, D) == "row5")
                Row = D;
        ASSERT_GE(Row, 0);
        ASSERT_EQ(G->Cells(Sub, Row), "") << "the sub-group keeps the row's value";
        const Integer Items = U->Items()->Count();
        if (K.Way == ByRows)
            G->ClearRows(Row, 1);
        else if (K.Way == ByNormalRows)
            G->ClearNormalRows(Row, 1);
        else
            G->ClearNormalCells();
        ASSERT_GT(U->Items()->Count(), Items) << "the clear is a step";
        U->Undo();
        if (K.Again) {
            U->Redo();
            U->Undo();
        }
        G->SubUnGroup(Sub);
        G->UnGroup();
        EXPECT_EQ(Rows(), Before);
        G->Free();
        U->Free();
    }
    Form->Free();
}

} // namespace cutcounttest

namespace cutcounttest {

// With a small undo list, a paste of more cells than the list holds items: the undo that follows
// takes the paste back whole (or, the paste being left out of the list whole, none of it), and
// never leaves part of the pasted block over the cells it replaced.
TEST(CutCountUndo, UndoListShorterThanAPasteTakesThePasteBackWhole)
{
    struct TCase {
        Integer MaxLevel, W, H;
    } Cases[] = {{1, 2, 1}, {3, 3, 1}, {4, 2, 2}, {8, 3, 3}};
    TForm* Form = gridtest::NewForm();
    for (const TCase& K : Cases) {
        SCOPED_TRACE("list of " + std::to_string(K.MaxLevel) + ", paste of " + std::to_string(K.W) + " x " +
                     std::to_string(K.H));
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 5, 6, [](Integer C, Integer R) {
            return "c" + std::to_string(C) + "r" + std::to_string(R);
        });
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        auto* U = New<TRudUvudUndoRedo>(Form);
        U->SetMaxLevel(K.MaxLevel);
        G->SetUndoRedo(U);
        auto Paste = [&](const std::string& Tag, Integer Col, Integer Row) {
            std::string T;
            for (Integer R = 0; R < K.H; ++R) {
                for (Integer C = 0; C < K.W; ++C)
                    T += (C ? "\t" : "") + Tag + std::to_string(R) + std::to_string(C);
                T += R + 1 < K.H ? "\n" : "";
            }
            Clipboard()->SetAsText(T);
            G->SetSelection(TGridRect{Col, Row, Col, Row});
            G->PasteSelectionFromClipboard();
        };
        auto Block = [&] { // the second paste's place
            std::vector<std::string> S;
            for (Integer R = 2; R < 2 + K.H; ++R)
                for (Integer C = 2; C < 2 + K.W; ++C)
                    S.push_back(std::string(G->Cells(C, R)));
            return S;
        };
        Paste("a", 1, 1);
        const auto Before = Block();
        Paste("b", 2, 2);
        const auto Pasted = Block();
        ASSERT_NE(Pasted, Before);
        ASSERT_TRUE(U->CanUndo());
        U->Undo();
        const auto Now = Block();
        EXPECT_TRUE(Now == Before || Now == Pasted)
            << "part of the paste taken back: " << ::testing::PrintToString(Now);
        G->Free();
        U->Free();
    }
    Form->Free();
}

} // namespace cutcounttest

namespace cutcounttest {

// A row of values pasted over a selection of several rows repeats on each row, each row a paste
// of its own: with a small undo list, the rows pasted first stay in the list until the whole
// selection paste is one step, and the undo takes back every row.
TEST(CutCountUndo, UndoListShorterThanARepeatedPasteTakesEveryRowBack)
{
    struct TCase {
        Integer MaxLevel, Rows;
    } Cases[] = {{1, 2}, {4, 2}, {5, 3}, {8, 4}};
    TForm* Form = gridtest::NewForm();
    for (const TCase& K : Cases) {
        SCOPED_TRACE("list of " + std::to_string(K.MaxLevel) + ", rows " + std::to_string(K.Rows));
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 5, 6, [](Integer C, Integer R) {
            return "c" + std::to_string(C) + "r" + std::to_string(R);
        });
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        auto* U = New<TRudUvudUndoRedo>(Form);
        U->SetMaxLevel(K.MaxLevel);
        G->SetUndoRedo(U);
        auto Cells = [&] {
            std::vector<std::string> S;
            for (Integer R = 1; R <= K.Rows; ++R)
                for (Integer C = 1; C <= 2; ++C)
                    S.push_back(std::string(G->Cells(C, R)));
            return S;
        };
        const auto Before = Cells();
        Clipboard()->SetAsText("x\ty");
        G->Navigation()->AllowSmartClipboard = true;
        G->SetSelection(TGridRect{1, 1, 2, K.Rows});
        G->PasteSelectionFromClipboard();
        ASSERT_EQ(std::string(G->Cells(2, K.Rows)), "y") << "the row repeats on every row";
        ASSERT_TRUE(U->CanUndo());
        U->Undo();
        EXPECT_EQ(Cells(), Before);
        EXPECT_FALSE(U->CanUndo());
        U->Redo();
        EXPECT_EQ(std::string(G->Cells(1, 1)), "x");
        EXPECT_EQ(std::string(G->Cells(2, K.Rows)), "y");
        G->Free();
        U->Free();
    }
    Form->Free();
}

} // namespace cutcounttest

namespace cutcounttest {

// Columns inserted inside a block that a cut (carrying the formats) split join the block undo
// merges again, as they joined it in the grid: its last column removed since, the block still
// ends at the inserted ones.
TEST_F(CutCountUndoLooks, ColumnsInsertedInASplitBlockJoinWhatUndoMergesAgain)
{
    struct TCase {
        const char* Name;
        bool RemoveLast; // the block's last column removed after the insert
        Integer Width;   // of the block undo gives back
    } const Cases[] = {
        {"columns inserted", false, 4},
        {"columns inserted, the last one removed", true, 3},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 6, 8);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->Navigation()->AllowFmtClipboard = true;
        G->MergeCells(3, 2, 2, 2);
        G->CutToClipboard();
        ASSERT_FALSE(G->IsMergedCell(3, 2));
        G->InsertCols(4, 2);
        if (K.RemoveLast)
            G->RemoveCols(6, 1);
        U->Undo();
        EXPECT_EQ(G->CellSpan(3, 2).X, K.Width - 1);
        EXPECT_EQ(G->CellSpan(3, 2).Y, 1);
        U->Redo();
        EXPECT_FALSE(G->IsMergedCell(3, 2));
        G->Free();
        U->Free();
    }
}

} // namespace cutcounttest

namespace cutcounttest {

// A block reaching into columns a smaller count set aside is split by a cut carrying the formats;
// undo merges again its part in the grid's columns (and makes up no column past them).
TEST_F(CutCountUndoLooks, UndoMergesAgainTheShownPartOfABlockReachingIntoColumnsSetAside)
{
    struct TCase {
        const char* Name;
        Integer Cols; // the count the block's columns are cut to
    } const Cases[] = {
        {"one column set aside", 3},
        {"none set aside", 5},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 5, 8);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->Navigation()->AllowFmtClipboard = true;
        G->MergeCells(2, 4, 2, 2);
        G->SetColCount(K.Cols);
        G->CutToClipboard();
        ASSERT_FALSE(G->IsMergedCell(2, 4));
        U->Undo();
        EXPECT_TRUE(G->IsMergedCell(2, 5));
        EXPECT_EQ(G->CellSpan(2, 4).Y, 1);
        G->SetColCount(5);
        EXPECT_EQ(G->TotalColCount(), 5);
        EXPECT_EQ(std::string(G->Cells(4, 1)), "c4r1");
        G->Free();
        U->Free();
    }
}

} // namespace cutcounttest

namespace cutcounttest {

// Every cell of the grid by real row and real column, the cells of hidden rows too, and which rows
// and columns are hidden.
std::vector<std::string> RealCells(TDidAririzEvar* G)
{
    std::vector<std::string> Rows;
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        std::string L = G->IsHiddenRow(R) ? "hidden row: " : "";
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            L += (G->IsHiddenColumn(C) ? "(" : "") + std::string(G->GetRealRowCell(C, R)) + "|";
        Rows.push_back(L);
    }
    return Rows;
}

// Pastes and drops (text or cell stream) that grow the grid over rows or columns a smaller count
// set aside, with rows or columns hidden among and after them, by fewer or more lines than are
// aside: undone, the grid is as before the step, the lines set aside still aside, so that the
// count grown back gives every cell its place of the start; redone, the grid is as the step left
// it. GRID_CUT_GROW_CASES sets the number of cases (default 40), GRID_CUT_COUNT_FIRST the first
// seed.
TEST_F(CutCountUndoLooks, GrowingStepsOverLinesSetAsideKeepThemAsideThroughUndo)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_CUT_GROW_CASES", 40),
                   First = conservationtest::EnvNumber("GRID_CUT_COUNT_FIRST", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 3; ++Seed) {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        const bool Columns = Pick(2), Stream = Pick(2), Paste = Pick(2);
        const Integer Aside = 1 + Pick(3), Grow = 1 + Pick(Aside + 1);
        std::ostringstream Case;
        Case << "seed " << Seed << ": " << Aside << (Columns ? " columns" : " rows") << " aside, grown by "
             << Grow << (Stream ? ", cell stream" : ", text") << (Paste ? " pasted" : " dropped");
        auto* A = PlaceGrid<dragtest::TMoveGrid>(0, 8, 8, "a");
        auto* B = PlaceGrid<dragtest::TMoveGrid>(400, 8, 10, "b");
        auto* U = New<TRudUvudUndoRedo>(Form);
        for (dragtest::TMoveGrid* G : {A, B}) {
            G->SetUndoRedo(U);
            G->Navigation()->AllowFmtClipboard = Stream;
            G->Navigation()->AllowClipboardRowGrow = true;
            G->Navigation()->AllowClipboardColGrow = true;
        }
        // Rows or columns hidden among the last ones, before and after those set aside.
        for (int I = Pick(3); I > 0; --I) {
            if (Columns) {
                const Integer C = 3 + Pick(5);
                Case << ", column " << C << " hidden";
                B->HideColumn(C);
            } else {
                const Integer R = 4 + Pick(6);
                Case << ", row " << R << " hidden";
                if (!B->IsHiddenRow(R))
                    B->HideRow(R);
            }
        }
        uitest::PumpUntilIdle();
        const std::vector<std::string> Start = RealCells(B);
        if (Columns)
            B->SetColCount(B->ColCount() - Aside);
        else
            B->SetRowCount(B->RowCount() - Aside);
        uitest::PumpUntilIdle();
        const std::vector<std::string> Cut = RealCells(B);
        const Integer Lines = Columns ? B->ColCount() : B->RowCount();
        // A block reaching Grow lines past the last shown one, from a cell of the grid.
        const Integer Long = Grow + 1 + Pick(2), Across = 1 + Pick(2);
        const TGridRect Block = Columns ? TGridRect{1, 1, Long, Across} : TGridRect{1, 1, Across, Long};
        const Integer Col = Columns ? B->ColCount() + Grow - Long : 1 + Pick(2);
        const Integer Row = Columns ? 1 + Pick(2) : B->RowCount() + Grow - Long;
        if (Paste) {
            A->SetSelection(Block);
            A->CopySelectionToClipboard();
            B->SetSelection(TGridRect{Col, Row, Col, Row});
            B->PasteSelectionFromClipboard();
        } else {
            dragtest::Drag(A, Block, B, Col, Row);
        }
        uitest::PumpUntilIdle();
        std::string Found;
        if ((Columns ? B->ColCount() : B->RowCount()) != Lines + Grow) {
            Found = "the step did not grow the grid by " + std::to_string(Grow) + "\n";
        } else {
            const std::vector<std::string> After = RealCells(B);
            auto Expect = [&](const char* What, const std::vector<std::string>& Want) {
                const std::vector<std::string> Got = RealCells(B);
                if (Got == Want)
                    return;
                std::size_t I = 0;
                while (I < Got.size() && I < Want.size() && Got[I] == Want[I])
                    ++I;
                Found += std::string(What) + ": real row " + std::to_string(I) + " is \"" +
                         (I < Got.size() ? Got[I] : "none") + "\", expected \"" +
                         (I < Want.size() ? Want[I] : "none") + "\"\n";
            };
            U->Undo();
            Expect("undone", Cut);
            if (Columns)
                B->SetColCount(B->ColCount() + Aside);
            else
                B->SetRowCount(B->RowCount() + Aside);
            Expect("undone and the count grown back", Start);
            if (Columns)
                B->SetColCount(B->ColCount() - Aside);
            else
                B->SetRowCount(B->RowCount() - Aside);
            U->Redo();
            Expect("redone", After);
        }
        if (!Found.empty()) {
            ADD_FAILURE() << Case.str() << "\n" << Found;
            ++Failed;
        }
        B->Free();
        A->Free();
        U->Free();
    }
}

// Moves with OleRemoveRows out of a row-select grid whose dragged rows are followed by hidden rows
// (children of a contracted node, or rows hidden by HideRow), to another grid or within one, as
// text or cell stream: undone, the source has every row back in its real order, the hidden ones
// hidden; redone, it is as the move left it. GRID_CUT_REMOVE_CASES sets the number of cases
// (default 30), GRID_CUT_COUNT_FIRST the first seed.
TEST_F(CutCountUndoLooks, RowsAMoveRemovedComeBackBeforeTheHiddenRowsAfterThem)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_CUT_REMOVE_CASES", 30),
                   First = conservationtest::EnvNumber("GRID_CUT_COUNT_FIRST", 1);
    unsigned Failed = 0, Moved = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 3; ++Seed) {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        const bool SameGrid = Pick(2), Stream = Pick(2), Node = Pick(2);
        const Integer Top = 1 + Pick(4), N = 1 + Pick(2), Hid = 1 + Pick(2), Last = Top + N - 1;
        std::ostringstream Case;
        Case << "seed " << Seed << ": rows " << Top << " - " << Last << " moved"
             << (SameGrid ? " within the grid" : " to another grid")
             << (Stream ? " as cell stream" : " as text") << ", " << Hid
             << (Node ? " rows of a contracted node" : " rows hidden") << " after them";
        auto* A = PlaceGrid<dragtest::TMoveGrid>(0, 4, 11, "a");
        auto* B = SameGrid ? A : PlaceGrid<dragtest::TMoveGrid>(400, 4, 11, "b");
        auto* U = New<TRudUvudUndoRedo>(Form);
        for (dragtest::TMoveGrid* G : {A, B}) {
            G->SetUndoRedo(U);
            G->Navigation()->AllowFmtClipboard = Stream;
            G->DragDropSettings()->OleRemoveRows = true;
            G->SetOptions(G->Options() + TGridOptions{goRowSelect});
        }
        if (Node) {
            A->AddNode(Last, 1 + Hid);
            A->ContractNode(Last);
        } else {
            for (Integer K = 0; K < Hid; ++K)
                A->HideRow(Last + 1);
        }
        uitest::PumpUntilIdle();
        const std::vector<std::string> Before = RealCells(A);
        const Integer To = SameGrid ? Last + 1 + Pick(3) : 1 + Pick(8);
        Case << ", dropped on row " << To;
        std::string Found;
        if (dragtest::Drag(A, TGridRect{1, Top, 3, Last}, B, 1, To) == DWORD(DROPEFFECT_MOVE) &&
            A->TotalRowCount() < static_cast<Integer>(Before.size())) {
            ++Moved;
            const std::vector<std::string> After = RealCells(A);
            auto Expect = [&](const char* What, const std::vector<std::string>& Want) {
                const std::vector<std::string> Got = RealCells(A);
                if (Got == Want)
                    return;
                std::size_t I = 0;
                while (I < Got.size() && I < Want.size() && Got[I] == Want[I])
                    ++I;
                Found += std::string(What) + ": real row " + std::to_string(I) + " is \"" +
                         (I < Got.size() ? Got[I] : "none") + "\", expected \"" +
                         (I < Want.size() ? Want[I] : "none") + "\"\n";
            };
            U->Undo();
            Expect("undone", Before);
            U->Redo();
            Expect("redone", After);
        }
        if (!Found.empty()) {
            ADD_FAILURE() << Case.str() << "\n" << Found;
            ++Failed;
        }
        if (B != A)
            B->Free();
        A->Free();
        U->Free();
    }
    // Most cases remove the dragged rows.
    EXPECT_GT(Moved, Cases / 2);
}

} // namespace cutcounttest
namespace cutcounttest {

// A block split, or merged again narrower, while some of its columns or rows are set aside by a
// smaller count: those come back as plain cells, not as cells covered by whatever block stands
// where their old block's base was (which would hide their texts and refuse edits and drops).
TEST_F(CutCountUndoLooks, CellsSetAsideComeBackPlainAfterTheirBlockWasSplit)
{
    struct TCase {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Meanwhile; // with the block's last column aside
        Integer Covered;                                // display columns covered in row 1 after
    } const Cases[] = {
        {"split", [](TDidAririzEvar* G) { G->SplitCells(1, 1); }, 0},
        {"split, merged again narrower",
         [](TDidAririzEvar* G) {
             G->SplitCells(1, 1);
             G->MergeCells(1, 1, 2, 1);
         },
         1},
        {"split, merged again over every column left",
         [](TDidAririzEvar* G) {
             G->SplitCells(1, 1);
             G->MergeCells(1, 1, 3, 1);
         },
         2},
        {"split, another block merged, a column inserted in it",
         [](TDidAririzEvar* G) {
             G->SplitCells(1, 1);
             G->MergeCells(2, 1, 2, 1);
             G->InsertCols(3, 1);
         },
         2},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 6, 4);
        G->MergeCells(1, 1, 4, 1);
        G->SetColCount(4); // the block's last column and the one after it go aside
        K.Meanwhile(G);
        G->SetColCount(G->ColCount() + 2);
        Integer Covered = 0;
        for (Integer C = 1; C < G->ColCount(); ++C)
            Covered += G->IsMergedNonBaseCell(G->RealColIndex(C), 1);
        EXPECT_EQ(Covered, K.Covered);
        const Integer Last = G->ColCount() - 2; // the block's old last column, back
        EXPECT_EQ(std::string(G->Cells(Last, 1)), "c4r1");
        EXPECT_FALSE(G->IsMergedCell(G->RealColIndex(Last), 1));
        G->Free();
    }
    // The same by rows.
    auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 6);
    G->MergeCells(1, 1, 1, 3);
    G->SetRowCount(3);
    G->SplitCells(1, 1);
    G->MergeCells(1, 1, 1, 2);
    G->SetRowCount(6);
    EXPECT_FALSE(G->IsMergedCell(1, 3));
    EXPECT_TRUE(G->IsMergedNonBaseCell(1, 2));
    G->Free();
}

// A move drag from the half-shown last row scrolls the grid a row as the pointer leaves it: the
// drop lands on the cell under the pointer then, the one below the cell aimed at, and the drag
// reports that cell.
TEST_F(CutCountUndoLooks, MoveDragFromTheHalfShownLastRowLandsUnderThePointer)
{
    for (const bool HideCol : {false, true}) {
        SCOPED_TRACE(HideCol ? "a column hidden" : "no column hidden");
        auto* G = New<dragtest::TMoveGrid>(Form);
        G->SetParent(Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetDefaultColWidth(40);
        G->SetDefaultRowHeight(20);
        G->SetColCount(4);
        G->SetRowCount(20);
        G->SetOptions(G->Options() + TGridOptions{goRangeSelect, goEditing});
        TDragDropSettings& DD = *G->DragDropSettings();
        DD.OleDropSource = true;
        DD.SetShowCells(false);
        DD.SetOleDropTarget(true);
        uitest::PumpUntilIdle();
        for (Integer R = 0; R < 20; ++R)
            for (Integer C = 0; C < 4; ++C)
                G->SetCells(C, R, "c" + std::to_string(C) + "r" + std::to_string(R));
        if (HideCol)
            G->HideColumn(3);
        ASSERT_EQ(G->TopRow() + G->VisibleRowCount(), 19);
        const Integer Top = G->TopRow(), Real = G->RealColIndex(2);
        const std::string Moved = "c" + std::to_string(Real) + "r19";
        TGridCoord At{};
        EXPECT_EQ(dragtest::Drag(G, TGridRect{2, 19, 2, 19}, G, 2, 8, &At), DWORD(DROPEFFECT_MOVE));
        EXPECT_EQ(G->TopRow(), Top + 1);
        EXPECT_EQ(At, (TGridCoord{2, 9}));
        EXPECT_EQ(std::string(G->Cells(Real, 9)), Moved);
        EXPECT_EQ(std::string(G->Cells(Real, 8)), "c" + std::to_string(Real) + "r8");
        EXPECT_EQ(std::string(G->Cells(Real, 19)), "");
        G->Free();
    }
}

} // namespace cutcounttest

namespace cutcounttest {

// A row removed from a block whose next column a smaller count set aside (a hidden column after
// it stayed) merges the block again over its own column only: the column standing where the one
// set aside stood is not taken into it, and once the column comes back the block is as it was.
TEST_F(CutCountUndoLooks, RowRemovedFromABlockLeavesOutTheColumnStandingWhereItsColumnWasSetAside)
{
    auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 5, 5);
    G->MergeCells(2, 1, 2, 2);
    G->HideColumn(4);
    G->SetColCount(3); // column 3 goes aside; the hidden column 4 stays, at real column 3
    ASSERT_EQ(std::string(G->GetRealRowCell(3, 0)), "c4r0");
    G->RemoveRows(1, 1);
    EXPECT_TRUE(G->IsMergedCell(2, 1));
    EXPECT_FALSE(G->IsMergedCell(3, 1)) << "the hidden column was taken into the block";
    G->UnHideColumnsAll();
    G->SetColCount(G->ColCount() + 1);
    ASSERT_EQ(std::string(G->GetRealRowCell(3, 0)), "c3r0");
    ASSERT_EQ(std::string(G->GetRealRowCell(4, 0)), "c4r0");
    EXPECT_FALSE(G->IsMergedCell(4, 1));
    EXPECT_EQ(std::string(G->Cells(4, 1)), "c4r2");
    const auto I = G->TakeGridImage();
    ASSERT_EQ(I->Blocks.size(), 1u);
    EXPECT_EQ(G->UndoKeyCol(I->Blocks[0].ColKey), 2);
    EXPECT_EQ(I->Blocks[0].Cols, 2);
    G->Free();
}

// A block reaching into rows a smaller count set aside comes back when a file drop is undone:
// merged over its rows in the grid; the rows set aside come back with their own texts.
TEST_F(CutCountUndoLooks, BlockReachingIntoRowsSetAsideComesBackWhenAFileDropIsUndone)
{
    const uitest::TempFolder Folder{"grid-cut-block"};
    auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 7);
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    G->MergeCells(1, 3, 1, 4); // rows 3 to 6
    G->SetRowCount(5);         // rows 5 and 6 go aside
    ASSERT_TRUE(G->IsMergedCell(1, 4));
    const std::string Name = Folder.File("block.csv");
    {
        std::ofstream Out(Name);
        Out << "f0,g0\nf1,g1\n";
    }
    OlePtr<IDataObject> D(CreateDataObject());
    const auto Files = dragtest::FileList({Name});
    SetDataBytes(D.get(), CF_HDROP, Files.data(), Files.size());
    ASSERT_EQ(dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 2, 2), MK_LBUTTON),
              DWORD(DROPEFFECT_COPY));
    uitest::PumpUntilIdle();
    for (const bool Again : {false, true}) {
        SCOPED_TRACE(Again ? "redone and undone again" : "undone");
        if (Again)
            U->Redo();
        U->Undo();
        EXPECT_TRUE(G->IsMergedCell(1, 3));
        EXPECT_TRUE(G->IsMergedCell(1, 4));
        EXPECT_FALSE(G->IsMergedCell(1, 2));
    }
    G->SetRowCount(7);
    ASSERT_EQ(std::string(G->Cells(0, 6)), "c0r6");
    EXPECT_EQ(std::string(G->Cells(1, 3)), "c1r3");
    EXPECT_EQ(std::string(G->Cells(1, 6)), "c1r6");
    G->Free();
    U->Free();
}

// A block split again by redo after the program split it meanwhile leaves the grid's other
// blocks counted: they stay in its image (and so in the undo of a file drop).
TEST_F(CutCountUndoLooks, BlockSplitTwiceLeavesTheOtherBlocksInTheImage)
{
    auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 5, 6);
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    G->Navigation()->AllowFmtClipboard = true;
    G->MergeCells(1, 1, 1, 2);
    G->MergeCells(3, 3, 2, 1);
    G->SetSelection(TGridRect{3, 3, 4, 3});
    G->ClearSelection();
    ASSERT_FALSE(G->IsMergedCell(3, 3));
    U->Undo();
    ASSERT_TRUE(G->IsMergedCell(4, 3));
    G->SplitCells(3, 3);
    U->Redo(); // splits what is split already
    const auto I = G->TakeGridImage();
    ASSERT_EQ(I->Blocks.size(), 1u);
    EXPECT_EQ(G->UndoKeyCol(I->Blocks[0].ColKey), 1);
    EXPECT_EQ(I->Blocks[0].Rows, 2);
    G->Free();
    U->Free();
}

} // namespace cutcounttest

namespace cutcounttest {

// A block whose next column a smaller count set aside (a hidden column after it stayed) and which
// the program merged again over its own column only (a row of it removed, one opened inside it,
// one moved out of it) is whole again once the column comes back: the cell of that column is
// covered by it, and the hidden column after it stays out.
TEST_F(CutCountUndoLooks, BlockIsWholeAgainWhenItsColumnSetAsideComesBack)
{
    struct TCase {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Change;
        Integer Rows; // the block's rows afterwards, from row 1 on
    } const Cases[] = {
        {"a row of it removed", [](TDidAririzEvar* G) { G->RemoveRows(2, 1); }, 2},
        {"a row opened inside it", [](TDidAririzEvar* G) { G->InsertRows(2, 1); }, 4},
        {"its last row moved out", [](TDidAririzEvar* G) { G->MoveRow(3, 4); }, 2},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 5, 6);
        G->MergeCells(2, 1, 2, 3); // columns 2 and 3, rows 1 to 3
        G->HideColumn(4);
        G->SetColCount(3); // column 3 goes aside; the hidden column 4 stays, at real column 3
        ASSERT_EQ(std::string(G->GetRealRowCell(3, 0)), "c4r0");
        K.Change(G);
        ASSERT_FALSE(G->IsMergedCell(3, 1)) << "the hidden column was taken into the block";
        G->UnHideColumnsAll();
        G->SetColCount(G->ColCount() + 1);
        ASSERT_EQ(std::string(G->GetRealRowCell(3, 0)), "c3r0");
        for (Integer R = 1; R <= K.Rows; ++R) {
            EXPECT_TRUE(G->IsMergedCell(3, R)) << "row " << R;
            EXPECT_FALSE(G->IsMergedCell(4, R)) << "row " << R;
        }
        EXPECT_FALSE(G->IsMergedCell(3, K.Rows + 1));
        const auto I = G->TakeGridImage();
        ASSERT_EQ(I->Blocks.size(), 1u);
        EXPECT_EQ(G->UndoKeyCol(I->Blocks[0].ColKey), 2);
        EXPECT_EQ(I->Blocks[0].Cols, 2);
        EXPECT_EQ(I->Blocks[0].Rows, K.Rows);
        // The cell of the column that came back is part of the block: an edit of it is refused
        // as of any covered cell, and splitting the block gives it back its own text.
        G->SplitCells(2, 1);
        EXPECT_EQ(std::string(G->Cells(3, 1)), "c3r1");
        EXPECT_FALSE(G->IsMergedCell(3, 1));
        G->Free();
    }
}

} // namespace cutcounttest

namespace cutcounttest {

// A block whose first row is hidden and whose next row lost its mark as covered (a smaller row
// count left it so) stays in the grid a file drop loads, over the rows the load leaves; the undo
// brings the grid's rows back between them. The block comes back as the grid had it before the
// drop, not grown over the rows that came back inside it.
TEST_F(CutCountUndoLooks, FileDropUndoGivesBackABlockOverAHiddenRowAsItWas)
{
    struct TReach : TDidAririzEvar {
        static TCellProperties* Record(TDidAririzEvar* G, Integer C, Integer R)
        {
            return (G->*(&TReach::RealRecordAt))(C, R);
        }
    };
    const uitest::TempFolder Folder{"grid-cut-hidden-block"};
    auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 9);
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    G->MergeCells(2, 5, 1, 2); // rows 5 and 6
    TCellProperties* Covered = TReach::Record(G, 2, 6);
    ASSERT_NE(Covered, nullptr);
    Covered->SetIsBaseCell(true);
    Covered->SetCellSpanX(-1);
    Covered->SetCellSpanY(-1);
    G->HideRowList({3, 5, 7});
    const std::string Name = Folder.File("drop.csv");
    {
        std::ofstream Out(Name);
        Out << "f0,g0,h0\n";
    }
    OlePtr<IDataObject> D(CreateDataObject());
    const auto Files = dragtest::FileList({Name});
    SetDataBytes(D.get(), CF_HDROP, Files.data(), Files.size());
    ASSERT_EQ(dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 1, 1), MK_LBUTTON),
              DWORD(DROPEFFECT_COPY));
    uitest::PumpUntilIdle();
    for (const bool Again : {false, true}) {
        SCOPED_TRACE(Again ? "redone and undone again" : "undone");
        if (Again) {
            U->Redo();
            uitest::PumpUntilIdle();
        }
        U->Undo();
        const auto I = G->TakeGridImage();
        ASSERT_EQ(I->Blocks.size(), 1u);
        EXPECT_EQ(G->UndoKeyRow(I->Blocks[0].RowKey), 5);
        EXPECT_EQ(I->Blocks[0].Rows, 2);
        const TCellProperties* Below = TReach::Record(G, 2, 7);
        EXPECT_FALSE(Below && !Below->IsBaseCell()) << "the hidden row after the block was taken into it";
    }
    G->UnHideRowsAll();
    EXPECT_EQ(std::string(G->Cells(2, 7)), "c2r7");
    EXPECT_FALSE(G->IsMergedCell(2, 7));
    G->Free();
    U->Free();
}

} // namespace cutcounttest

namespace cutcounttest {

// Merged blocks stay whole while a smaller count sets rows or columns aside and a larger one
// brings them back. A row coming back among the hidden rows where it was may land inside a block
// whose next row was hidden since: the block takes it in, as it takes in a row opened there. A
// row (column) set aside with a block's base leaves the block's hidden rows (columns) as plain
// cells meanwhile, no cell naming a base that is gone, and the block covers them again once the
// line is back.
TEST_F(CutCountUndoLooks, BlocksStayWholeWhileRowsAndColumnsGoAsideAndComeBack)
{
    struct TCase {
        const char* Name;
        Integer Cols, Rows;
        std::function<void(TDidAririzEvar*)> Shape;
        std::function<void(TDidAririzEvar*)> BringBack;
        Integer Col, Row, Width, Height; // the block afterwards, by real column and row
    } const Cases[] = {
        {"a row", 3, 6,
         [](TDidAririzEvar* G) {
             G->HideRow(2);
             G->SetRowCount(4);         // row 5 goes aside after one hidden row
             G->MergeCells(1, 2, 2, 2); // rows 3 and 4
             G->HideRow(4);             // inside the block
         },
         [](TDidAririzEvar* G) { G->SetRowCount(4); }, 1, 3, 2, 3},
        {"a row before two hidden rows of the block", 3, 7,
         [](TDidAririzEvar* G) {
             G->HideRow(2);
             G->SetRowCount(5);         // row 6 goes aside after one hidden row
             G->MergeCells(1, 2, 2, 3); // rows 3 to 5
             G->HideRows(4, 5);
         },
         [](TDidAririzEvar* G) { G->SetRowCount(4); }, 1, 3, 2, 4},
        {"the base's row set aside, the next hidden", 3, 7,
         [](TDidAririzEvar* G) {
             G->MergeCells(1, 4, 2, 2); // rows 4 and 5
             G->HideRow(5);
             G->SetRowCount(4); // rows 4 and 6 go aside
         },
         [](TDidAririzEvar* G) { G->SetRowCount(6); }, 1, 4, 2, 2},
        {"the base's row set aside, two hidden after it", 3, 7,
         [](TDidAririzEvar* G) {
             G->MergeCells(1, 3, 2, 3); // rows 3 to 5
             G->HideRows(4, 5);
             G->SetRowCount(3); // rows 3 and 6 go aside
         },
         [](TDidAririzEvar* G) { G->SetRowCount(5); }, 1, 3, 2, 3},
        {"rows of a block set aside between its base and a hidden row of it", 3, 7,
         [](TDidAririzEvar* G) {
             G->MergeCells(1, 3, 2, 4); // rows 3 to 6
             G->HideRow(5);
             G->SetRowCount(4); // rows 4 and 6 go aside
         },
         [](TDidAririzEvar* G) { G->SetRowCount(6); }, 1, 3, 2, 4},
        {"a column", 6, 3,
         [](TDidAririzEvar* G) {
             G->HideColumn(2);
             G->SetColCount(4);         // column 5 goes aside after one hidden column
             G->MergeCells(3, 1, 2, 2); // columns 3 and 4
             G->HideColumn(4);          // inside the block
         },
         [](TDidAririzEvar* G) { G->SetColCount(4); }, 3, 1, 3, 2},
        {"the base's column set aside, the next hidden", 7, 4,
         [](TDidAririzEvar* G) {
             G->MergeCells(4, 1, 2, 2); // columns 4 and 5
             G->HideColumn(5);
             G->SetColCount(4); // columns 4 and 6 go aside
         },
         [](TDidAririzEvar* G) { G->SetColCount(6); }, 4, 1, 2, 2},
        {"a row opened again at the end by redo, before the block's hidden last row", 3, 6,
         [](TDidAririzEvar* G) {
             G->MergeCells(1, 4, 2, 2); // rows 4 and 5
             G->HideRow(5);
         },
         [](TDidAririzEvar* G) {
             TOpenedFixed Fixed;
             Fixed.RowsHiddenBefore = {0};
             G->UndoOpened({{G->RowCount(), 999}}, {}, true, Fixed);
         },
         1, 4, 2, 3},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, K.Cols, K.Rows);
        K.Shape(G);
        EXPECT_EQ(BlockFault(G), "");
        K.BringBack(G);
        EXPECT_EQ(BlockFault(G), "");
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        EXPECT_EQ(BlockFault(G), "");
        const auto I = G->TakeGridImage();
        ASSERT_EQ(I->Blocks.size(), 1u);
        EXPECT_EQ(G->UndoKeyCol(I->Blocks[0].ColKey), K.Col);
        EXPECT_EQ(G->UndoKeyRow(I->Blocks[0].RowKey), K.Row);
        EXPECT_EQ(I->Blocks[0].Cols, K.Width);
        EXPECT_EQ(I->Blocks[0].Rows, K.Height);
        // Every text is kept, the one of the line that came back too: split, the block gives
        // each cell its own again.
        G->SplitCells(K.Col, K.Row);
        EXPECT_EQ(BlockFault(G), "");
        std::multiset<std::string> Texts, Want;
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            for (Integer C = 0; C < G->TotalColCount(); ++C)
                if (const std::string T = G->GetRealRowCell(C, R); !T.empty())
                    Texts.insert(T);
        for (Integer R = 0; R < K.Rows; ++R)
            for (Integer C = 0; C < K.Cols; ++C)
                Want.insert("c" + std::to_string(C) + "r" + std::to_string(R));
        EXPECT_EQ(Texts, Want);
        G->Free();
    }
}

} // namespace cutcounttest
