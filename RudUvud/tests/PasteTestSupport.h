#pragma once

// What the paste oracles share: a fixture that collects the errors the program would show, the
// grids' texts written down in the forms the oracles compare, and the clipboard settings of a
// paste of each payload kind.

#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/core/RudUvud.h"

#include <gtest/gtest.h>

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
        Application->OnException = [this](TObject*, const Exception& E) { Errors.push_back(E.Message()); };
    }
    void TearDown() override
    {
        Application->OnException = nullptr;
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

// Where a selection paste writes, as a model of the shown cells of a grid without merged blocks:
// Clip (rows of texts; an RTF payload is its one value) pasted with the selection S, its left
// column Left (the first normal one with row select), on a grid whose data cells lie above
// display row DataRows and left of display column DataCols (the footer rows and right fixed
// columns after them), the grid growing its data columns only with ColGrow and its data rows with
// RowGrow or by insert. A smart paste of one value over a selection of several cells fills the
// selection (by insert: in as many rows opened at its top); any other paste writes Clip with its
// top left at (Left, top of S), in rows opened there by insert. Replaced gets the texts written
// over, Written the display rows written to (after the paste).
struct TPasteModel {
    TShown Cells;
    Integer DataRows = 0, DataCols = 0;
    bool ColGrow = false, RowGrow = true;
    std::vector<std::string> Replaced;
    std::set<Integer> Written;

    void Paste(const TShown& Clip, bool Insert, bool Smart, const TGridRect& S, Integer Left)
    {
        auto Open = [&](Integer At, Integer N) {
            const std::vector<std::string> Empty(Cells.empty() ? 0 : Cells.front().size());
            Cells.insert(Cells.begin() + At, static_cast<std::size_t>(N), Empty);
            DataRows += N;
        };
        auto Write = [&](Integer C, Integer R, const std::string& V) {
            if (C >= DataCols || R >= DataRows)
                return;
            std::string& Cell = Cells[static_cast<std::size_t>(R)][static_cast<std::size_t>(C)];
            if (!Cell.empty())
                Replaced.push_back(Cell);
            Cell = V;
            Written.insert(R);
        };
        const Integer Selected = (S.Right - S.Left + 1) * (S.Bottom - S.Top + 1);
        if (Smart && Clip.size() == 1 && Clip.front().size() == 1 && Selected > 1) {
            if (Insert)
                Open(S.Top, S.Bottom - S.Top + 1);
            for (Integer R = S.Top; R <= S.Bottom; ++R)
                for (Integer C = S.Left; C <= S.Right; ++C)
                    Write(C, R, Clip.front().front());
            return;
        }
        const Integer W = static_cast<Integer>(Clip.front().size()), H = static_cast<Integer>(Clip.size());
        if (ColGrow && Left + W > DataCols) {
            for (auto& Row : Cells)
                Row.insert(Row.begin() + DataCols, static_cast<std::size_t>(Left + W - DataCols),
                           std::string());
            DataCols = Left + W;
        }
        if (Insert)
            Open(S.Top, H);
        else if (RowGrow && S.Top + H > DataRows)
            Open(DataRows, S.Top + H - DataRows);
        for (Integer Y = 0; Y < H; ++Y)
            for (Integer X = 0; X < W; ++X)
                Write(Left + X, S.Top + Y, Clip[static_cast<std::size_t>(Y)][static_cast<std::size_t>(X)]);
    }
};

} // namespace pastetest
