#pragma once

// What the paste oracles share: a fixture that collects the errors the program would show, the
// grids' texts written down in the forms the oracles compare, and the clipboard settings of a
// paste of each payload kind.

#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/core/RudUvud.h"
#include "platform/testing/ExceptionGuard.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pastetest {

// A test of pastes between grids on one form; the errors the program would show go to Errors.
class TPasteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        OwnErrors.emplace([this](TObject*, const Exception& E) { Errors.push_back(E.Message()); });
    }
    void TearDown() override
    {
        OwnErrors.reset();
        Form->Free();
    }
    // The first error the program would have shown, as a line of a case's report (and forgotten).
    std::string TakeErrors()
    {
        std::string S = Errors.empty() ? std::string() : "error: " + Errors.front() + "\n";
        Errors.clear();
        return S;
    }

    TForm* Form = nullptr;
    std::vector<std::string> Errors;
    std::optional<uitest::ApplicationExceptionsTo> OwnErrors;
};

// Each cell of G's real columns and display rows holds Prefix, its real column, "_" and its row.
inline void FillCells(TDidAririzEvar* G, const std::string& Prefix)
{
    for (Integer R = 0; R < G->RowCount(); ++R)
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            G->SetCells(C, R, Prefix + std::to_string(C) + "_" + std::to_string(R));
}

// The shown cells by display row and display column.
using TShown = std::vector<std::vector<std::string>>;
inline TShown ShownCells(TDidAririzEvar* G)
{
    TShown S;
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S.emplace_back();
        for (Integer D = 0; D < G->ColCount(); ++D)
            S.back().push_back(G->Cells(G->RealColIndex(D), R));
    }
    return S;
}

inline void PrintShown(std::ostream& Out, const TShown& S)
{
    for (const auto& Row : S) {
        for (const std::string& X : Row)
            Out << " " << (X.empty() ? "." : X);
        Out << "\n";
    }
}

// Every text of every real row and column, the hidden ones' too.
inline std::multiset<std::string> AllTexts(TDidAririzEvar* G)
{
    std::multiset<std::string> T;
    for (Integer R = 0; R < G->TotalRowCount(); ++R)
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            if (const std::string X = G->GetRealRowCell(C, R); !X.empty())
                T.insert(X);
    return T;
}

// The grid written down whole: its size, its hidden rows and columns, every text of every real
// row in order.
inline std::string Whole(TDidAririzEvar* G)
{
    std::ostringstream S;
    S << G->ColCount() << " x " << G->RowCount() << ", " << G->NumHiddenColumns() << " columns and "
      << G->NumHiddenRows() << " rows hidden\n";
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        S << (G->HiddenRow(R) ? "hidden:" : "shown:");
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            S << " " << std::string(G->GetRealRowCell(C, R));
        S << "\n";
    }
    return S.str();
}

// What a copy puts on the clipboard for a paste to prefer: the text alone, the top-left cell's
// RTF beside it, or the cell stream beside it.
enum class TPayload { Text, RichText, CellStream };
constexpr TPayload Payloads[] = {TPayload::Text, TPayload::RichText, TPayload::CellStream};

inline const char* PayloadName(TPayload P)
{
    return P == TPayload::Text ? "text" : P == TPayload::RichText ? "rich text" : "cell stream";
}

// An RTF text that shows Plain.
inline std::string RichText(const std::string& Plain)
{
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b " + Plain + "}\\par}";
}

// The clipboard settings of a grid that copies or pastes P, inserting rows or not, smartly or not.
inline void SetPaste(TDidAririzEvar* G, TPayload P, bool Insert, bool Smart)
{
    TNavigation& N = *G->Navigation();
    N.AllowFmtClipboard = P == TPayload::CellStream;
    N.AllowRTFClipboard = P == TPayload::RichText;
    N.AllowSmartClipboard = Smart;
    N.ClipboardPasteAction = Insert ? paInsert : paReplace;
}

} // namespace pastetest

namespace pastetest {

// Where a selection paste writes, as a model of the shown cells of a grid without hidden rows or
// columns: Clip (rows of texts; an RTF payload is its one value) pasted with the selection S (as
// the paste widens it over merged blocks), its left column Left (the first normal one with row
// select), on a grid whose data cells lie above display row DataRows and left of display column
// DataCols (the footer rows and right fixed columns after them), the grid growing its data
// columns only with ColGrow and its data rows with RowGrow or by insert. Covered cells of merged
// blocks take nothing and keep their texts. Count is what the paste counts (every field of a
// text, the line end after its last line one more; every cell of a stream), by default the
// block's cells.
//
// Without the smart paste, or when Count - 1 is the number of selected cells, the block lands
// with its top left at (Left, top of S), in rows opened there by insert. A smart paste of one
// value over several cells fills the selection (by insert: in as many rows opened at its top).
// Smartly, a block of one column over a one-column selection, or of one row over a one-row
// selection, repeats down or across the selection (by insert: in rows opened for the whole
// selection); over several rows and columns a block of one row is pasted again at every
// following selected row (by insert, each in a row opened for it), one of one column at every
// following selected column (into the rows the first paste opened). Other smart pastes are not
// modelled (Modelled false). Replaced gets the texts written over, Written the display rows
// written to, Original which rows the grid had before (both after the paste).
struct TPasteModel {
    TShown Cells;
    Integer DataRows = 0, DataCols = 0;
    bool ColGrow = false, RowGrow = true;
    Integer Count = -1;
    std::set<std::pair<Integer, Integer>> Covered; // (display column, display row)
    // Cells the block itself does not write besides (a cell stream's, the base cells of merged
    // blocks: a stream lands in no cell of a block).
    std::set<std::pair<Integer, Integer>> BlockSkips;
    std::vector<std::string> Replaced;
    std::set<Integer> Written;
    std::vector<bool> Original;
    bool Modelled = true;

    void Open(Integer At, Integer N)
    {
        if (N <= 0)
            return;
        if (Original.size() != Cells.size())
            Original.assign(Cells.size(), true);
        const std::vector<std::string> Empty(Cells.empty() ? 0 : Cells.front().size());
        Cells.insert(Cells.begin() + At, static_cast<std::size_t>(N), Empty);
        Original.insert(Original.begin() + At, static_cast<std::size_t>(N), false);
        DataRows += N;
        for (auto* Cells : {&Covered, &BlockSkips}) {
            std::set<std::pair<Integer, Integer>> C;
            for (const auto& [X, Y] : *Cells)
                C.insert({X, Y >= At ? Y + N : Y});
            *Cells = std::move(C);
        }
        std::set<Integer> W;
        for (Integer R : Written)
            W.insert(R >= At ? R + N : R);
        Written = std::move(W);
    }
    void Write(Integer C, Integer R, const std::string& V)
    {
        if (C >= DataCols || R >= DataRows || Covered.count({C, R}))
            return;
        std::string& Cell = Cells[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)];
        if (!Cell.empty())
            Replaced.push_back(Cell);
        Cell = V;
        Written.insert(R);
    }
    // The block with its top left at (Left, Top), in rows opened there by insert.
    void Block(const TShown& Clip, bool Insert, Integer Top, Integer Left)
    {
        const Integer W = static_cast<Integer>(Clip.front().size()), H = static_cast<Integer>(Clip.size());
        if (ColGrow && Left + W > DataCols) {
            for (auto& Row : Cells)
                Row.insert(Row.begin() + DataCols, static_cast<std::size_t>(Left + W - DataCols),
                           std::string());
            DataCols = Left + W;
        }
        if (Insert)
            Open(Top, H);
        else if (RowGrow && Top + H > DataRows)
            Open(DataRows, Top + H - DataRows);
        for (Integer Y = 0; Y < H; ++Y)
            for (Integer X = 0; X < W; ++X)
                if (!BlockSkips.count({Left + X, Top + Y}))
                    Write(Left + X, Top + Y, Clip[static_cast<std::size_t>(Y)][static_cast<std::size_t>(X)]);
    }

    void Paste(const TShown& Clip, bool Insert, bool Smart, const TGridRect& S, Integer Left)
    {
        if (Original.size() != Cells.size())
            Original.assign(Cells.size(), true);
        const Integer Selected = (S.Right - S.Left + 1) * (S.Bottom - S.Top + 1);
        const Integer W = static_cast<Integer>(Clip.front().size()), H = static_cast<Integer>(Clip.size());
        const Integer N = Count >= 0 ? Count : W * H;
        if (Smart && N == 1 && Selected > 1) {
            if (Insert)
                Open(S.Top, S.Bottom - S.Top + 1);
            // Every selected cell that shows one takes the value, a merged block's base cell too
            // (which a cell stream does not write by itself).
            for (Integer R = S.Top; R <= S.Bottom; ++R)
                for (Integer C = S.Left; C <= S.Right; ++C)
                    Write(C, R, Clip.front().front());
            return;
        }
        Block(Clip, Insert, S.Top, Left);
        if (!Smart || N - 1 == Selected || Selected <= 1)
            return;
        const Integer Height = S.Bottom - S.Top + 1;
        auto Text = [&](Integer C, Integer R) {
            return Cells[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)];
        };
        if (S.Left == S.Right && W == 1) {
            if (Insert && Height > H)
                Open(S.Top + H, Height - H);
            for (Integer R = S.Top + H; R <= S.Bottom; ++R)
                Write(S.Left, R, Text(S.Left, R - H));
        } else if (S.Top == S.Bottom && H == 1) {
            for (Integer C = S.Left + W; C <= S.Right; ++C)
                Write(C, S.Top, Text(C - W, S.Top));
        } else if (S.Left == S.Right || S.Top == S.Bottom) {
            Modelled = false;
        } else if (H == 1) {
            for (Integer R = S.Top + 1; R <= S.Bottom; ++R)
                Block(Clip, Insert, R, S.Left);
        } else if (W == 1) {
            for (Integer C = S.Left + 1; C <= S.Right; ++C)
                Block(Clip, false, S.Top, C);
        }
    }
};

} // namespace pastetest
