// The conservation of cuts, copies and pastes through the clipboard, generated: a selection cut or
// copied out of one grid and pasted into the same grid or another one, over hidden columns at every
// position, hidden rows, fixed columns and rows on the left, right fixed columns and footer rows,
// read-only cells, cells OnCanEditCell refuses, merged blocks (also at the selection's corners and
// under the paste point), AllowClipboardAlways, and RTF in the selection's top-left cell (which
// the paste then takes alone, as one value).
//
// A model computes from the grids before the cut what must become of them, independently of the
// grid's own clipboard code: the selection widens over the merged blocks at its corners, the cut
// empties exactly the carried cells that may be edited, and every field of the clipboard's text
// lands in the shown cell it is meant for when that cell takes it, else nowhere. After each step
// every text of both grids is where the model says, and the hidden rows and hidden columns keep
// theirs.
//
// GRID_CLIP_CASES sets the number of generated cases (default 1000); GRID_CLIP_SEED the first seed.

#include "RudUvud/tests/ConservationTestSupport.h"
#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/PasteTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include "platform/forms/Clipbrd.h"
#include "platform/rtl/Guards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace clipboardconservation {

constexpr Integer RealCols = 8, Rows = 10;

struct TGridSetup {
    Integer FixedCols = 1, FixedRightCols = 0, FixedFooters = 0;
    std::vector<Integer> HiddenCols; // real columns
    std::vector<Integer> HiddenRows; // display rows, hidden one after another from the bottom
    std::optional<TPoint> Merge;     // a 2 x 2 block at (real column, display row) after hiding
    std::vector<TPoint> ReadOnly;    // (real column, display row) after hiding
    std::vector<TPoint> Locked;      // refused by OnCanEditCell (their texts start with 'L')
};

struct TCase {
    unsigned Seed = 0;
    bool SameGrid = false, Cut = true, Always = false;
    TGridSetup Setup[2];
    TGridRect Selection{}; // display, in grid 0
    TPoint PasteAt{};      // display, in the target
    // The smart selection paste: the target's selection reaches from PasteAt to Reach.
    bool Smart = false;
    TPoint Reach{};
    // The selection's top-left cell holds RTF showing RichPlain, which the copy puts beside the
    // text and the paste prefers (with AllowRTFClipboard on both sides).
    bool Rich = false;
    std::string RichPlain;

    std::string Describe() const
    {
        std::ostringstream S;
        S << "seed " << Seed << ": " << (Cut ? "cut" : "copy")
          << (SameGrid ? " within one grid" : " to another grid") << (Always ? ", AllowClipboardAlways" : "")
          << "; selection " << Selection.Left << "," << Selection.Top << "-" << Selection.Right << ","
          << Selection.Bottom << " pasted at " << PasteAt.X << "," << PasteAt.Y;
        if (Smart)
            S << " smartly over a selection to " << Reach.X << "," << Reach.Y;
        if (Rich)
            S << "; its top-left cell holds RTF";
        for (int G = 0; G < (SameGrid ? 1 : 2); ++G) {
            const TGridSetup& U = Setup[G];
            S << "; grid " << G << ": fixed cols " << U.FixedCols << ", right " << U.FixedRightCols
              << ", footers " << U.FixedFooters;
            conservationtest::DescribeCells(S, U.HiddenCols, U.HiddenRows, U.Merge, U.ReadOnly, U.Locked);
        }
        return S.str();
    }
};

// ---- The model -------------------------------------------------------------------------------------

struct TModel {
    std::vector<std::vector<std::string>> Text; // by display row and real column
    std::vector<std::vector<char>> ReadOnly;
    std::vector<Integer> DisplToReal;
    Integer FixedCols = 0, FixedRows = 1, FixedRightCols = 0, FixedFooters = 0;
    std::optional<TGridRect> Block; // the merged block in display cells
    std::multiset<std::string> Hidden;

    Integer RowCount() const { return static_cast<Integer>(Text.size()); }
    Integer ColCount() const { return static_cast<Integer>(DisplToReal.size()); }
    bool InBlock(Integer D, Integer R) const
    {
        return Block && D >= Block->Left && D <= Block->Right && R >= Block->Top && R <= Block->Bottom;
    }
    bool Covered(Integer D, Integer R) const
    {
        return InBlock(D, R) && (D != Block->Left || R != Block->Top);
    }
    // The text the cell shows: a covered cell shows its block's.
    const std::string& Shown(Integer D, Integer R) const
    {
        return Covered(D, R) ? Text[Block->Top][DisplToReal[Block->Left]] : Text[R][DisplToReal[D]];
    }
    bool Editable(Integer D, Integer R, bool Always) const
    {
        const Integer C = DisplToReal[D];
        const std::string& T = Text[R][C];
        return Always || (!ReadOnly[R][C] && (T.empty() || T[0] != 'L'));
    }
    bool FarFixed(Integer D, Integer R) const
    {
        return D >= ColCount() - FixedRightCols || R >= RowCount() - FixedFooters;
    }
    // The rectangle widened over the blocks at its top-left and bottom-right corners.
    TGridRect Widened(TGridRect S) const
    {
        if (InBlock(S.Left, S.Top)) {
            S.Left = std::min(S.Left, Block->Left);
            S.Top = std::min(S.Top, Block->Top);
        }
        if (InBlock(S.Right, S.Bottom)) {
            S.Right = std::max(S.Right, Block->Right);
            S.Bottom = std::max(S.Bottom, Block->Bottom);
        }
        return S;
    }
};

TModel Snapshot(TDidAririzEvar* G, const std::set<std::pair<Integer, Integer>>& ReadOnly,
                std::optional<TPoint> Merge)
{
    TModel M;
    M.FixedCols = G->FixedCols();
    M.FixedRows = G->FixedRows();
    M.FixedRightCols = G->FixedRightCols();
    M.FixedFooters = G->FixedFooters();
    const Integer Total = G->ColCount() + G->NumHiddenColumns();
    for (Integer D = 0; D < G->ColCount(); ++D)
        M.DisplToReal.push_back(G->RealColIndex(D));
    for (Integer R = 0; R < G->RowCount(); ++R) {
        std::vector<std::string> T;
        std::vector<char> RO;
        for (Integer C = 0; C < Total; ++C) {
            T.push_back(G->Cells(C, R));
            RO.push_back(ReadOnly.count({C, R}) != 0);
        }
        M.Text.push_back(T);
        M.ReadOnly.push_back(RO);
    }
    if (Merge) {
        // Both columns of a block are shown columns next to each other.
        const Integer D = static_cast<Integer>(
            std::find(M.DisplToReal.begin(), M.DisplToReal.end(), Merge->X) - M.DisplToReal.begin());
        M.Block = TGridRect{D, Merge->Y, D + 1, Merge->Y + 1};
    }
    for (Integer I = 0; I < G->TotalRowCount(); ++I)
        if (const TGridItem* H = G->HiddenRow(I))
            for (const TGridCell& C : H->Items)
                if (!C.Text.empty())
                    M.Hidden.insert(C.Text);
    return M;
}

// The cut (or copy) out of A, then the paste into T (A itself within one grid); Clip gets the
// clipboard's text by cells.
void Expect(const TCase& K, TModel& A, TModel& T, std::vector<std::vector<std::string>>& Clip)
{
    const TGridRect S = A.Widened(K.Selection);
    Clip.clear();
    for (Integer R = S.Top; R <= S.Bottom; ++R) {
        Clip.emplace_back();
        for (Integer D = S.Left; D <= S.Right; ++D)
            Clip.back().push_back(A.Shown(D, R));
    }
    if (K.Cut) {
        std::vector<std::pair<Integer, Integer>> Emptied;
        for (Integer R = S.Top; R <= S.Bottom; ++R)
            for (Integer D = S.Left; D <= S.Right; ++D)
                if (!A.Covered(D, R) && A.Editable(D, R, K.Always))
                    Emptied.push_back({R, A.DisplToReal[D]});
        for (const auto& [R, C] : Emptied)
            A.Text[R][C].clear();
    }
    // What the paste takes: the text, or the RTF of the top-left cell alone; the text holds the
    // RTF's plain text wherever a cell shows it (the covered cells of its block too).
    std::vector<std::vector<std::string>> Paste = Clip;
    if (K.Rich) {
        Paste = {{Clip.front().front()}};
        for (auto& Row : Clip)
            for (std::string& X : Row)
                if (X == Paste.front().front())
                    X = K.RichPlain;
    }
    // The paste starts at the top-left shown cell of the block under the paste point (the
    // selection widened over the blocks at its corners, for a smart paste).
    const TGridRect P = T.Widened(TGridRect{K.PasteAt.X, K.PasteAt.Y, K.Smart ? K.Reach.X : K.PasteAt.X,
                                            K.Smart ? K.Reach.Y : K.PasteAt.Y});
    // A cell of the target that takes a pasted text.
    auto Takes = [&](Integer D, Integer R, bool Always) {
        return D < T.ColCount() && R < T.RowCount() && !T.FarFixed(D, R) && !T.Covered(D, R) &&
               T.Editable(D, R, Always);
    };
    auto PasteAt = [&](Integer Left, Integer Top) {
        std::vector<std::pair<std::pair<Integer, Integer>, std::string>> Writes;
        for (std::size_t Y = 0; Y < Paste.size(); ++Y)
            for (std::size_t X = 0; X < Paste[Y].size(); ++X) {
                const Integer D = Left + static_cast<Integer>(X), R = Top + static_cast<Integer>(Y);
                if (Takes(D, R, K.Always))
                    Writes.push_back({{R, T.DisplToReal[D]}, Paste[Y][X]});
            }
        for (const auto& [Cell, Value] : Writes)
            T.Text[Cell.first][Cell.second] = Value;
    };
    PasteAt(P.Left, P.Top);
    if (!K.Smart)
        return;
    // The clipboard's field count: one more than its fields when its text ends with a line end.
    const Integer Fields = static_cast<Integer>(Paste.size() * Paste.front().size());
    const Integer N = Fields + (Paste.size() > 1 ? 1 : 0);
    const Integer Selected = (P.Right - P.Left + 1) * (P.Bottom - P.Top + 1);
    if (N - 1 == Selected)
        return;
    auto Stored = [&](Integer D, Integer R) -> std::string& { return T.Text[R][T.DisplToReal[D]]; };
    // One value fills the selection: the value pasted, also where the top-left cell refused it
    // (a locked or read-only cell's own text is no value anybody pasted).
    if (N == 1 && Selected > 1) {
        const std::string V = Paste.front().front();
        for (Integer D = P.Left; D <= P.Right; ++D)
            for (Integer R = P.Top; R <= P.Bottom; ++R)
                if (Takes(D, R, K.Always))
                    Stored(D, R) = V;
    }
    // The pasted block repeated (the texts here are no series).
    if (N >= 2 && P.Left == P.Right) {
        for (Integer R = P.Top + N - 1; R <= P.Bottom; ++R)
            if (Takes(P.Left, R, false))
                Stored(P.Left, R) = Stored(P.Left, R - (N - 1));
    } else if (N >= 2 && P.Top == P.Bottom && P.Right >= P.Left + N) {
        for (Integer D = P.Left + N; D <= P.Right; ++D)
            if (Takes(D, P.Top, false))
                Stored(D, P.Top) = Stored(D - N, P.Top);
    }
    if (P.Bottom > P.Top && P.Right > P.Left) {
        if (Paste.size() == 1)
            for (Integer R = P.Top + 1; R <= P.Bottom; ++R)
                PasteAt(P.Left, R);
        else if (Paste.back().size() == 1)
            for (Integer D = P.Left + 1; D <= P.Right; ++D)
                PasteAt(D, P.Top);
    }
}

// ---- Set-up and run ----------------------------------------------------------------------------------

TCase Generate(unsigned Seed)
{
    std::mt19937 Rng(Seed);
    auto Pick = [&](Integer N) {
        return N <= 0 ? 0 : static_cast<Integer>(Rng() % static_cast<unsigned>(N));
    };
    auto Chance = [&](int Percent) { return Pick(100) < Percent; };
    TCase K;
    K.Seed = Seed;
    K.SameGrid = Chance(40);
    K.Cut = Chance(70);
    K.Always = Chance(15);
    for (TGridSetup& U : K.Setup) {
        U.FixedCols = Chance(70) ? 1 : 0;
        U.FixedRightCols = Chance(30) ? 1 : 0;
        U.FixedFooters = Chance(30) ? 1 : 0;
        // Hidden columns anywhere, the fixed ones too.
        for (Integer C = 0; C < RealCols; ++C)
            if (Chance(15))
                U.HiddenCols.push_back(C);
        if (U.HiddenCols.size() > 3)
            U.HiddenCols.resize(3);
        for (int I = Pick(3); I > 0; --I)
            U.HiddenRows.push_back(1 + Pick(Rows - 3));
        if (Chance(50))
            U.Merge = TPoint{Pick(RealCols), 1 + Pick(Rows - 3)};
        for (int I = Pick(4); I > 0; --I)
            U.ReadOnly.push_back(TPoint{Pick(RealCols), 1 + Pick(Rows - 2)});
        for (int I = Pick(3); I > 0; --I)
            U.Locked.push_back(TPoint{Pick(RealCols), 1 + Pick(Rows - 2)});
    }
    if (K.SameGrid)
        K.Setup[1] = K.Setup[0];
    return K;
}

class ClipboardConservation : public pastetest::TPasteTest {
protected:
    // The grid of a set-up; ReadOnly and Merge answer where the flags and the block went (a block
    // only over two shown normal columns next to each other and two shown normal rows, clear of
    // the flagged cells).
    TDidAririzEvar* MakeGrid(Integer Left, const TCase& K, TGridSetup& U, const char* Prefix,
                             std::set<std::pair<Integer, Integer>>& ReadOnly, std::optional<TPoint>& Merge)
    {
        auto* G = conservationtest::NewGrid<TDidAririzEvar>(Form, Left, RealCols, Rows, U.FixedCols);
        G->SetFixedRightCols(U.FixedRightCols);
        G->SetFixedFooters(U.FixedFooters);
        for (Integer R = 0; R < Rows; ++R)
            for (Integer C = 0; C < RealCols; ++C)
                G->SetCells(C, R, std::string(Prefix) + std::to_string(C) + "_" + std::to_string(R));
        for (const TPoint& P : U.Locked)
            G->SetCells(P.X, P.Y,
                        std::string("L") + Prefix + std::to_string(P.X) + "_" + std::to_string(P.Y));
        for (Integer C : U.HiddenCols)
            G->HideColumn(C);
        for (Integer R : U.HiddenRows)
            if (R < G->RowCount() - G->FixedFooters() - 1)
                G->HideRow(R);
        std::set<std::pair<Integer, Integer>> Flagged;
        for (const TPoint& P : U.ReadOnly)
            if (P.Y < G->RowCount())
                Flagged.insert({P.X, P.Y});
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < RealCols; ++C)
                if (G->Cells(C, R)[0] == 'L')
                    Flagged.insert({C, R});
        Merge.reset();
        if (U.Merge) {
            const Integer D = G->DisplColIndex(U.Merge->X);
            const bool Shown = D >= 0 && G->RealColIndex(D) == U.Merge->X;
            const bool Fits = Shown && D >= G->FixedCols() && D + 1 < G->ColCount() - G->FixedRightCols() &&
                              G->RealColIndex(D + 1) == U.Merge->X + 1 && U.Merge->Y >= G->FixedRows() &&
                              U.Merge->Y + 1 < G->RowCount() - G->FixedFooters() &&
                              G->RealRowIndex(U.Merge->Y + 1) == G->RealRowIndex(U.Merge->Y) + 1;
            bool Clear = Fits;
            for (Integer C = U.Merge->X; Clear && C <= U.Merge->X + 1; ++C)
                for (Integer R = U.Merge->Y; R <= U.Merge->Y + 1; ++R)
                    Clear = Clear && !Flagged.count({C, R});
            if (Clear) {
                G->MergeCells(U.Merge->X, U.Merge->Y, 2, 2);
                Merge = U.Merge;
            }
        }
        for (const TPoint& P : U.ReadOnly)
            if (P.Y < G->RowCount() && !G->IsMergedCell(P.X, P.Y)) {
                G->SetReadOnly(P.X, P.Y, true);
                ReadOnly.insert({P.X, P.Y});
            }
        G->SetOptions(G->Options() + TGridOptions{goEditing, goRangeSelect});
        G->OnCanEditCell = [G](TObject*, Integer ARow, Integer ACol, bool& Can) {
            const AnsiString& T = G->Cells(ACol, ARow);
            if (!T.empty() && T[0] == 'L')
                Can = false;
        };
        TNavigation& N = *G->Navigation();
        N.AllowClipboardAlways = K.Always;
        N.AllowClipboardRowGrow = false;
        N.AllowClipboardColGrow = false;
        N.AllowSmartClipboard = false;
        N.AllowFmtClipboard = false;
        N.AllowRTFClipboard = false;
        G->EndUpdate();
        return G;
    }

    static void Compare(std::ostringstream& Out, const char* Name, TDidAririzEvar* G, const TModel& Want)
    {
        const TModel Got = Snapshot(G, {}, std::nullopt);
        if (Got.RowCount() != Want.RowCount() || Got.ColCount() != Want.ColCount())
            Out << Name << " is " << Got.ColCount() << " x " << Got.RowCount() << ", expected "
                << Want.ColCount() << " x " << Want.RowCount() << "\n";
        for (Integer R = 0; R < std::min(Got.RowCount(), Want.RowCount()); ++R)
            for (std::size_t C = 0; C < std::min(Got.Text[R].size(), Want.Text[R].size()); ++C)
                if (Got.Text[R][C] != Want.Text[R][C])
                    Out << Name << " real col " << C << " row " << R << ": \"" << Got.Text[R][C]
                        << "\", expected \"" << Want.Text[R][C] << "\"\n";
        if (Got.Hidden != Want.Hidden)
            Out << Name << ": the hidden rows' texts changed\n";
    }

    // Runs one case; an empty string when the grids hold what the model says.
    std::string Run(TCase K)
    {
        std::set<std::pair<Integer, Integer>> ReadOnly[2];
        std::optional<TPoint> Merge[2];
        TDidAririzEvar* A = MakeGrid(0, K, K.Setup[0], "a", ReadOnly[0], Merge[0]);
        TDidAririzEvar* B = K.SameGrid ? A : MakeGrid(400, K, K.Setup[1], "b", ReadOnly[1], Merge[1]);
        if (K.SameGrid) {
            ReadOnly[1] = ReadOnly[0];
            Merge[1] = Merge[0];
        }
        TScopeExit Free([&] {
            if (B != A)
                B->Free();
            A->Free();
        });
        // A selection in the normal cells of the source, a paste point anywhere right of the
        // target's fixed columns and below its fixed rows.
        std::mt19937 Rng(K.Seed * 7919u + 3);
        auto Pick = [&](Integer N) {
            return N <= 0 ? 0 : static_cast<Integer>(Rng() % static_cast<unsigned>(N));
        };
        const Integer L = A->FixedCols(), T = A->FixedRows();
        const Integer RN = A->ColCount() - A->FixedRightCols(), BN = A->RowCount() - A->FixedFooters();
        if (RN <= L || BN <= T || B->ColCount() <= B->FixedCols())
            return std::string();
        TGridRect& S = K.Selection;
        S.Left = L + Pick(RN - L);
        S.Right = std::min(RN - 1, S.Left + Pick(3));
        S.Top = T + Pick(BN - T);
        S.Bottom = std::min(BN - 1, S.Top + Pick(3));
        K.PasteAt = TPoint{B->FixedCols() + Pick(B->ColCount() - B->FixedCols()),
                           B->FixedRows() + Pick(B->RowCount() - B->FixedRows())};
        // Drawn apart, so that the cases without it stay what they were.
        std::mt19937 SmartRng(K.Seed * 104729u + 11);
        K.Smart = SmartRng() % 100 < 35;
        K.Reach = TPoint{std::min(B->ColCount() - 1, K.PasteAt.X + static_cast<Integer>(SmartRng() % 4)),
                         std::min(B->RowCount() - 1, K.PasteAt.Y + static_cast<Integer>(SmartRng() % 4))};
        if (SmartRng() % 3 == 0)
            K.Reach.X = K.PasteAt.X; // one column: the block repeats down it
        else if (SmartRng() % 2 == 0)
            K.Reach.Y = K.PasteAt.Y; // one row

        // Drawn apart too: the selection's top-left cell (a block's base where the selection
        // widens over it) made to hold RTF, unless OnCanEditCell refuses it by its text.
        std::mt19937 RichRng(K.Seed * 6151u + 7);
        if (RichRng() % 100 < 30) {
            const TModel M = Snapshot(A, ReadOnly[0], Merge[0]);
            const TGridRect W = M.Widened(S);
            const Integer C = M.DisplToReal[W.Left];
            const std::string Was = M.Text[W.Top][C];
            if (Was.empty() || Was[0] != 'L') {
                K.Rich = true;
                K.RichPlain = "R" + Was;
                A->SetCells(C, W.Top, pastetest::RichText(K.RichPlain));
                A->Navigation()->AllowRTFClipboard = true;
                B->Navigation()->AllowRTFClipboard = true;
            }
        }

        TModel Ma = Snapshot(A, ReadOnly[0], Merge[0]);
        TModel Mb = K.SameGrid ? Ma : Snapshot(B, ReadOnly[1], Merge[1]);
        TModel& Mt = K.SameGrid ? Ma : Mb;
        std::vector<std::vector<std::string>> Clip;
        Expect(K, Ma, Mt, Clip);

        std::ostringstream Out;
        A->SetSelection(S);
        if (K.Cut)
            A->CutSelectionToClipboard();
        else
            A->CopySelectionToClipboard();
        std::string Want;
        for (std::size_t Y = 0; Y < Clip.size(); ++Y) {
            for (std::size_t X = 0; X < Clip[Y].size(); ++X)
                Want += Clip[Y][X] + (X + 1 < Clip[Y].size() ? "\t" : "");
            if (Clip.size() > 1)
                Want += "\r\n";
        }
        if (Clipboard()->AsText() != Want)
            Out << "the clipboard holds \"" << Clipboard()->AsText() << "\", expected \"" << Want << "\"\n";
        if (K.Smart) {
            B->Navigation()->AllowSmartClipboard = true;
            B->SetSelection(TGridRect{K.PasteAt.X, K.PasteAt.Y, K.Reach.X, K.Reach.Y});
        } else {
            B->SetSelection(TGridRect{K.PasteAt.X, K.PasteAt.Y, K.PasteAt.X, K.PasteAt.Y});
        }
        B->PasteSelectionFromClipboard();
        Compare(Out, K.SameGrid ? "grid" : "source", A, Ma);
        if (!K.SameGrid)
            Compare(Out, "target", B, Mb);
        Out << TakeErrors();
        const std::string Found = Out.str();
        return Found.empty() ? Found : K.Describe() + "\n" + Found;
    }
};

using conservationtest::EnvNumber;

TEST_F(ClipboardConservation, EveryTextIsWhereItWasOrWhereItWasPasted)
{
    const unsigned Cases = EnvNumber("GRID_CLIP_CASES", 1000), First = EnvNumber("GRID_CLIP_SEED", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases; ++Seed) {
        const std::string Found = Run(Generate(Seed));
        if (!Found.empty()) {
            ADD_FAILURE() << Found;
            if (++Failed >= 5)
                break;
        }
    }
}

} // namespace clipboardconservation

namespace clipboardconservation {

// A paste that needs more rows or columns than the grid has, generated over both paste actions
// (over the cells, inserting rows), every payload (text, the top-left cell's RTF, the grid's own
// cell stream), the smart paste on and off, three selection shapes (one cell, 2 x 2, whole rows
// with row select; a smart paste over several cells spreads one value or repeats a block of one
// row or one column over the selection, as the model says), blocks that pass the last
// data row, the last data column, both or neither, on grids with one or two fixed rows, a fixed
// column or none, a fixed column on the right, a footer row, hidden rows and hidden columns. A
// model of the shown cells says where every text goes: the grid grows before its footer row and
// right fixed column by exactly what the block needs (inserting opens exactly the block's rows at
// the paste point, or the selection's for one value spread over it), every pasted text lands in
// its cell, and every other text of the grid, the hidden rows' and columns' too, stays. Undo gives
// back the grid as it was (size, hidden rows and columns, every text of every real row), redo the
// grid as the paste left it.
//
// GRID_PASTE_GROWTH_CASES sets the number of generated cases (default 300), GRID_PASTE_GROWTH_FIRST
// the first seed (default 1).
class PasteGrowth : public ClipboardConservation {
protected:
    // Off: a row hidden may be the last one above the footers.
    bool KeepLastRowShown = true;

    std::string RunGrowth(unsigned Seed)
    {
        using namespace pastetest;
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) {
            return N <= 0 ? 0 : static_cast<Integer>(Rng() % static_cast<unsigned>(N));
        };
        const bool Insert = Pick(2) == 0;
        const TPayload Payload = Payloads[Pick(3)];
        const Integer FixedCols = Pick(2), FixedRows = 1 + Pick(2), Right = Pick(3) == 0 ? 1 : 0,
                      Footers = Pick(3) == 0 ? 1 : 0;
        enum TShape { OneCell, TwoByTwo, WholeRows };
        const char* const ShapeNames[] = {"one cell", "2 x 2", "whole rows"};
        const bool Smart = Pick(2) == 0;
        const auto Shape = static_cast<TShape>(Pick(3));
        // A smart paste over several cells spreads one value, or repeats a block of one row or
        // one column over the selection.
        const bool Spread = Smart && Shape != OneCell;
        const Integer Kind = Spread ? Pick(3) : 0;
        const Integer Cols = 6, NRows = 7;
        Integer W = Spread ? 1 : 1 + Pick(3), H = Spread ? 1 : 1 + Pick(3);
        if (Kind == 1)
            W = 2 + Pick(2);
        else if (Kind == 2)
            H = 2 + Pick(2);
        std::ostringstream Case;
        Case << "seed " << Seed << ": " << PayloadName(Payload) << " of " << W << " x " << H
             << (Insert ? " inserted" : " pasted over") << (Smart ? " smartly" : "") << " at "
             << ShapeNames[Shape] << "; fixed cols " << FixedCols << ", fixed rows " << FixedRows
             << ", right fixed " << Right << ", footers " << Footers;

        auto* T = conservationtest::NewGrid<TDidAririzEvar>(Form, 0, Cols, NRows, FixedCols);
        auto* A = conservationtest::NewGrid<TDidAririzEvar>(Form, 400, W + 1, H + 1, 1);
        auto* U = New<TRudUvudUndoRedo>(Form);
        TScopeExit Free([&] {
            T->Free();
            A->Free();
            U->Free();
        });
        T->SetFixedRows(FixedRows);
        T->SetFixedRightCols(Right);
        T->SetFixedFooters(Footers);
        FillCells(T, "t");
        // Hidden normal columns and rows (shown ones stay on either side of the paste point).
        for (Integer N = Pick(3); N > 0; --N) {
            const Integer C = FixedCols + Pick(Cols - FixedCols - Right);
            if (T->ColCount() - FixedCols - Right > 2 && !T->IsHiddenColumn(C)) {
                T->HideColumn(C);
                Case << ", column " << C << " hidden";
            }
        }
        // The last row above the footers stays shown unless the test says otherwise.
        for (Integer N = Pick(3); N > 0; --N) {
            const Integer R = FixedRows + Pick(T->RowCount() - FixedRows - Footers);
            const bool Last = R == T->RowCount() - Footers - 1;
            if (T->RowCount() - FixedRows - Footers > 2 && !(KeepLastRowShown && Last)) {
                T->HideRow(R);
                Case << ", row " << R << " hidden";
            }
        }
        T->SetOptions(T->Options() + TGridOptions{goEditing, goRangeSelect});
        if (Shape == WholeRows)
            T->SetOptions(T->Options() + TGridOptions{goRowSelect});
        T->SetUndoRedo(U);
        SetPaste(T, Payload, Insert, Smart);
        TNavigation& N = *T->Navigation();
        N.AllowClipboardRowGrow = true;
        N.AllowClipboardColGrow = true;
        T->EndUpdate();
        SetPaste(A, Payload, false, false);
        TShown Block(static_cast<std::size_t>(H));
        for (Integer Y = 0; Y < H; ++Y)
            for (Integer X = 0; X < W; ++X) {
                std::string V =
                    "p" + std::to_string(Seed) + "_" + std::to_string(X) + "_" + std::to_string(Y);
                if (Payload == TPayload::RichText && X == 0 && Y == 0)
                    V = RichText(V);
                Block[static_cast<std::size_t>(Y)].push_back(V);
                A->SetCells(1 + X, 1 + Y, V);
            }
        A->EndUpdate();
        A->SetSelection(TGridRect{1, 1, W, H});
        A->CopySelectionToClipboard();
        // The RTF of the top-left cell is all a paste of it brings.
        if (Payload == TPayload::RichText)
            Block = {{Block.front().front()}};

        // The paste point: the block passes the last data row, the last data column, both or
        // neither, where the grid lets it.
        const Integer DataRows = T->RowCount() - Footers, DataCols = T->ColCount() - Right;
        const Integer Growth = Pick(4);
        auto Place = [&](Integer First, Integer End, Integer Size, bool Pass) {
            const Integer Last = End - Size; // the last start that stays inside
            if (Pass)
                return std::max(First, End - 1 - Pick(std::min(Size - 1, End - First)));
            return Last >= First ? First + Pick(Last - First + 1) : First;
        };
        // A value spread over 2 x 2 cells has them inside the data cells.
        const Integer Across = Spread && Shape == TwoByTwo ? 2 : 1;
        // Row select pastes at the first normal column.
        const Integer PC = Shape == WholeRows ? FixedCols
                                              : Place(FixedCols, DataCols, std::max(W, Across),
                                                      (Growth & 1) != 0 && !Spread);
        const Integer PR = Place(FixedRows, DataRows, std::max(H, Across), (Growth & 2) != 0 && !Spread);
        TGridRect S{PC, PR, PC, PR};
        if (Shape == TwoByTwo)
            S = TGridRect{PC, PR, std::min(PC + 1, DataCols - 1), std::min(PR + 1, DataRows - 1)};
        else if (Shape == WholeRows)
            S = TGridRect{PC, PR, DataCols - 1, std::min(PR + Pick(2), DataRows - 1)};
        Case << "; selection " << S.Left << "," << S.Top << "-" << S.Right << "," << S.Bottom;

        // The model: columns grow before the right fixed one, rows before the footer (or open at
        // the paste point), and the block lands at the paste point; the hidden cells keep theirs.
        TPasteModel M;
        M.Cells = ShownCells(T);
        M.DataRows = DataRows;
        M.DataCols = DataCols;
        M.ColGrow = true;
        M.RowGrow = true;
        // A text of several lines ends in a line end, which the paste counts.
        M.Count = Payload == TPayload::RichText ? 1 : W * H + (Payload == TPayload::Text && H > 1 ? 1 : 0);
        std::multiset<std::string> Texts = AllTexts(T);
        for (const auto& Row : M.Cells)
            for (const std::string& X : Row)
                if (!X.empty())
                    Texts.erase(Texts.find(X));
        M.Paste(Block, Insert, Smart, S, PC);
        for (const auto& Row : M.Cells)
            for (const std::string& X : Row)
                if (!X.empty())
                    Texts.insert(X);

        const std::string Was = Whole(T);
        T->SetSelection(S);
        T->PasteSelectionFromClipboard();
        std::ostringstream Out;
        const TShown Got = ShownCells(T);
        if (M.Modelled && Got != M.Cells) {
            Out << "the shown cells:\n";
            PrintShown(Out, Got);
            Out << "expected:\n";
            PrintShown(Out, M.Cells);
        }
        if (M.Modelled && AllTexts(T) != Texts)
            Out << "the grid's texts (hidden ones too) are not those before with the pasted ones\n";
        const std::string Pasted = Whole(T);
        U->Undo();
        if (Whole(T) != Was)
            Out << "after undo:\n" << Whole(T) << "expected:\n" << Was;
        U->Redo();
        if (Whole(T) != Pasted)
            Out << "after redo:\n" << Whole(T) << "expected:\n" << Pasted;
        Out << TakeErrors();
        return Out.str().empty() ? std::string() : Case.str() + "\n" + Out.str();
    }
};

TEST_F(PasteGrowth, GrowsByWhatTheBlockNeedsAndUndoGivesTheGridBack)
{
    const unsigned Cases = EnvNumber("GRID_PASTE_GROWTH_CASES", 300),
                   First = EnvNumber("GRID_PASTE_GROWTH_FIRST", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 5; ++Seed)
        if (const std::string Found = RunGrowth(Seed); !Found.empty()) {
            ADD_FAILURE() << Found;
            ++Failed;
        }
}

// With the last row above the footers hidden too: a grid grown at its end opens the rows before
// that hidden row, and redo opens them there again (once they came back after it). Seeds 127 and
// 197 grow a grid whose last row is hidden.
TEST_F(PasteGrowth, RedoOpensGrownRowsWhereThePasteDidWithTheLastRowHidden)
{
    KeepLastRowShown = false;
    const unsigned Cases = EnvNumber("GRID_PASTE_GROWTH_CASES", 300),
                   First = EnvNumber("GRID_PASTE_GROWTH_FIRST", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 5; ++Seed)
        if (const std::string Found = RunGrowth(Seed); !Found.empty()) {
            ADD_FAILURE() << Found;
            ++Failed;
        }
}

} // namespace clipboardconservation
