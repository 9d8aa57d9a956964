// What leaves a grid with hidden columns is what the grid shows, generated: grids with fixed
// columns on either side, hidden columns and merged blocks over, beside and starting on them, and
// blocks reaching out of the fixed column or row into the normal cells, are
// written as HTML, copied to the clipboard as text and saved to a cell stream read back by a grid
// set up the same way, and each is compared with the shown cells.
//
// The HTML table covers every shown column of every row once (blocks spanning the shown columns
// and rows they cover) and each cell holds the text its block shows; the clipboard's text holds
// each shown cell's text; a grid that reads the stream back shows the same blocks and texts; the
// XML file holds a field per shown column of every row, a block's text once, in the field of its
// first shown cell, and nothing in the fields of the other cells it covers.
//
// GRID_EXPORT_CASES sets the number of generated grids (default 300); GRID_EXPORT_SEED the first.

#include "RudUvud/tests/ConservationTestSupport.h"
#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/HtmlTableCheck.h"

#include "RudUvud/exchange/GridSettings.h"
#include "platform/forms/Clipbrd.h"
#include "platform/rtl/Streams.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/Clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace shownexports {

constexpr Integer RealCols = 7, Rows = 7;

struct TSetup {
    unsigned Seed = 0;
    Integer FixedCols = 1, FixedRightCols = 0;
    bool IncludeFixed = false;
    std::vector<Integer> Hidden;   // real columns, never the last one
    std::vector<TGridRect> Blocks; // real column, row and extent (MergeCells)
    bool MergeFirst = false;       // blocks merged before the columns are hidden

    std::string Describe() const
    {
        std::ostringstream S;
        S << "seed " << Seed << ": fixed cols " << FixedCols << ", right " << FixedRightCols
          << (IncludeFixed ? ", fixed cells written" : "") << (MergeFirst ? ", merged before hiding" : "");
        for (Integer C : Hidden)
            S << ", hidden " << C;
        for (const TGridRect& B : Blocks)
            S << ", block " << B.Left << "," << B.Top << " " << B.Right << "x" << B.Bottom;
        return S.str();
    }
};

TSetup Generate(unsigned Seed)
{
    std::mt19937 Rng(Seed);
    auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
    TSetup U;
    U.Seed = Seed;
    U.FixedCols = Pick(2);
    U.FixedRightCols = Pick(2);
    U.IncludeFixed = Pick(2) == 0;
    U.MergeFirst = Pick(2) == 0;
    // Hidden and merged columns lie before the last real column, which stays shown (the fixed one
    // on the right when there is one).
    const Integer Span = RealCols - 1 - U.FixedCols;
    for (int I = Pick(3); I > 0; --I)
        U.Hidden.push_back(U.FixedCols + Pick(Span));
    std::sort(U.Hidden.begin(), U.Hidden.end());
    U.Hidden.erase(std::unique(U.Hidden.begin(), U.Hidden.end()), U.Hidden.end());
    for (int I = 1 + Pick(3); I > 0; --I) {
        const Integer C = U.FixedCols + Pick(Span), R = 1 + Pick(Rows - 1);
        U.Blocks.push_back(TGridRect{C, R, 1 + Pick(std::min<Integer>(3, RealCols - 1 - C)),
                                     1 + Pick(std::min<Integer>(3, Rows - R))});
    }
    // A block reaching out of the fixed column or the fixed row into the normal cells, merged first.
    if (Pick(2) == 0) {
        if (U.FixedCols == 0 || Pick(2) == 0) {
            const Integer C = U.FixedCols + Pick(Span);
            U.Blocks.insert(U.Blocks.begin(),
                            TGridRect{C, 0, 1 + Pick(std::min<Integer>(3, RealCols - 1 - C)), 2 + Pick(2)});
        } else {
            U.Blocks.insert(U.Blocks.begin(), TGridRect{0, 1 + Pick(Rows - 2), 2 + Pick(2), 1 + Pick(2)});
        }
    }
    return U;
}

std::string Text(Integer C, Integer R)
{
    return "c" + std::to_string(C) + "r" + std::to_string(R);
}

// The shown text of a display cell: its block's text.
std::string Shown(TDidAririzEvar* G, Integer D, Integer R)
{
    return G->GetCellEx(G->RealColIndex(D), R);
}

class ShownExports : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override
    {
        ResetClipboardState();
        Form->Free();
    }

    TDidAririzEvar* Make(const TSetup& U, bool Texts)
    {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, RealCols, Rows);
        G->SetFixedRows(1);
        for (Integer C = 0; C < RealCols; ++C)
            for (Integer R = 0; R < Rows; ++R)
                G->SetCells(C, R, Texts ? Text(C, R) : "");
        auto Merge = [&] {
            for (const TGridRect& B : U.Blocks) {
                bool Free = true;
                for (Integer C = B.Left; C < B.Left + B.Right; ++C)
                    for (Integer R = B.Top; R < B.Top + B.Bottom; ++R)
                        Free = Free && !G->IsMergedCell(C, R);
                if (Free)
                    G->MergeCells(B.Left, B.Top, B.Right, B.Bottom);
            }
        };
        if (U.MergeFirst)
            Merge();
        for (auto It = U.Hidden.rbegin(); It != U.Hidden.rend(); ++It)
            G->HideColumn(*It);
        if (!U.MergeFirst)
            Merge();
        G->SetFixedCols(U.FixedCols);
        G->SetFixedRightCols(U.FixedRightCols);
        G->SetIncludeFixedCells(U.IncludeFixed);
        G->SetOptions(G->Options() + TGridOptions{goEditing, goRangeSelect});
        G->Navigation()->AllowFmtClipboard = true;
        return G;
    }

    // The clipboard's text of the normal cells against the shown cells of the copied selection.
    static std::string CopyFaults(TDidAririzEvar* G)
    {
        const Integer Last = G->ColCount() - G->FixedRightCols() - 1;
        if (Last < G->FixedCols())
            return "";
        G->SetSelection(TGridRect{G->FixedCols(), 1, Last, Rows - 1});
        G->CopySelectionToClipboard();
        const TGridRect S = G->Selection();
        std::string Want;
        for (Integer R = S.Top; R <= S.Bottom; ++R) {
            for (Integer D = S.Left; D <= S.Right; ++D)
                Want += Shown(G, D, R) + (D < S.Right ? "\t" : "");
            Want += "\r\n";
        }
        std::string Got = Clipboard()->AsText();
        if (Got.size() + 2 == Want.size())
            Got += "\r\n";
        return Got == Want ? "" : "the clipboard holds \"" + Got + "\", shown \"" + Want + "\"; ";
    }

    // The XML file's fields, record by record, against the shown cells: a block's first shown cell
    // (the first of its cells in the rows, read left to right) holds its text, its other cells
    // nothing. A block whose first shown cell the file leaves out (in a fixed cell) is not checked.
    static std::string XmlFaults(TDidAririzEvar* G)
    {
        uitest::TempFolder Temp{"shownexports"};
        const std::string File = (Temp.Path() / "grid.xml").string();
        G->SaveToXML(File, "list", "record", nullptr, true);
        const std::string X = uitest::ReadWholeFile(File);
        std::vector<std::vector<std::string>> Records;
        for (std::size_t At = X.find("<record>"); At != std::string::npos; At = X.find("<record>", At + 1)) {
            Records.emplace_back();
            const std::size_t End = X.find("</record>", At);
            for (std::size_t F = X.find("<FIELD", At); F < End; F = X.find("<FIELD", F + 1)) {
                const std::size_t Open = X.find('>', F) + 1, Close = X.find("</FIELD", Open);
                Records.back().push_back(X.substr(Open, Close - Open));
                F = Close;
            }
        }
        std::map<std::pair<Integer, Integer>, std::pair<Integer, Integer>> First; // base -> cell
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer D = 0; D < G->ColCount(); ++D) {
                const TPoint B = G->BaseCell(G->RealColIndex(D), R);
                First.insert({{B.X, B.Y}, {D, R}});
            }
        const Integer C0 = G->GetSaveStartCol(), C1 = G->GetSaveEndCol();
        const Integer R0 = G->GetSaveStartRow(), R1 = G->GetSaveEndRow();
        std::ostringstream Out;
        if (Records.size() != static_cast<std::size_t>(R1 - R0 + 1))
            Out << "the XML holds " << Records.size() << " records for rows " << R0 << " - " << R1 << "; ";
        for (Integer R = R0; R <= R1 && R - R0 < static_cast<Integer>(Records.size()); ++R) {
            const std::vector<std::string>& Fields = Records[static_cast<std::size_t>(R - R0)];
            if (Fields.size() != static_cast<std::size_t>(C1 - C0 + 1)) {
                Out << "XML record of row " << R << " holds " << Fields.size() << " fields; ";
                continue;
            }
            for (Integer D = C0; D <= C1; ++D) {
                const TPoint B = G->BaseCell(G->RealColIndex(D), R);
                const auto [FD, FR] = First[{B.X, B.Y}];
                if (FD < C0 || FR < R0)
                    continue;
                const std::string Want = FD == D && FR == R ? Shown(G, D, R) : std::string();
                if (Fields[static_cast<std::size_t>(D - C0)] != Want)
                    Out << "XML field of " << D << "," << R << " holds \""
                        << Fields[static_cast<std::size_t>(D - C0)] << "\", shown \"" << Want << "\"; ";
            }
        }
        return Out.str();
    }

    // A stream of the whole grid read back by a grid set up the same way.
    std::string StreamFaults(TDidAririzEvar* G, const TSetup& U)
    {
        TMemoryStream S;
        G->SaveToBinStream(&S);
        S.SetPosition(0);
        TDidAririzEvar* H =
            Make(TSetup{U.Seed, U.FixedCols, U.FixedRightCols, U.IncludeFixed, U.Hidden, {}}, false);
        H->LoadFromBinStream(&S);
        std::ostringstream Out;
        const Integer FC = G->IncludeFixedCells() ? 0 : G->FixedCols();
        const Integer FR = G->IncludeFixedCells() ? 0 : G->FixedRows();
        for (Integer R = FR; R < G->RowCount(); ++R)
            for (Integer D = FC; D < G->ColCount(); ++D) {
                // A block reaching out of fixed cells the stream leaves out comes back as its part
                // in the stream.
                TGridRect A = G->ShownBlock(D, R);
                A.Left = std::max(A.Left, FC);
                A.Top = std::max(A.Top, FR);
                const TGridRect B = H->ShownBlock(D, R);
                if (!(A == B) || Shown(G, D, R) != Shown(H, D, R))
                    Out << "read back, " << D << "," << R << " shows \"" << Shown(H, D, R) << "\" in "
                        << B.Left << "," << B.Top << "-" << B.Right << "," << B.Bottom << ", was \""
                        << Shown(G, D, R) << "\" in " << A.Left << "," << A.Top << "-" << A.Right << ","
                        << A.Bottom << "; ";
            }
        H->Free();
        return Out.str();
    }

    TForm* Form = nullptr;
};

TEST_F(ShownExports, WhatLeavesTheGridIsWhatItShows)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_EXPORT_CASES", 300);
    const unsigned First = conservationtest::EnvNumber("GRID_EXPORT_SEED", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 5; ++Seed) {
        const TSetup U = Generate(Seed);
        TDidAririzEvar* G = Make(U, true);
        const std::string Found =
            htmltabletest::Faults(G) + CopyFaults(G) + StreamFaults(G, U) + XmlFaults(G);
        G->Free();
        if (!Found.empty()) {
            ADD_FAILURE() << U.Describe() << "\n" << Found;
            ++Failed;
        }
    }
}

} // namespace shownexports
