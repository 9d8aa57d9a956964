// Cuts of rows marked one by one (disjunct row selection) in a row-select grid: the cut carries and
// empties the marked rows, whatever the clipboard holds (text or the cells with their formats),
// and leaves every row that carries no mark as it was, the row of the current cell too.

#include "RudUvud/tests/ConservationTestSupport.h"
#include "RudUvud/tests/DragTestSupport.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "platform/forms/Clipbrd.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>

namespace markedrowscut {

using dragtest::TMoveGrid;

class MarkedRowsCut : public dragtest::TDragTest {};

// The text PlaceGrid gives the cell (C, R).
std::string Text(Integer C, Integer R)
{
    return "c" + std::to_string(C) + "r" + std::to_string(R);
}

TEST_F(MarkedRowsCut, ACutEmptiesOnlyTheMarkedRowsAndCarriesThem)
{
    for (const bool Formats : {false, true}) {
        SCOPED_TRACE(Formats ? "cells with their formats" : "text");
        TMoveGrid* G = PlaceGrid<TMoveGrid>(0, 5, 8);
        TMoveGrid* H = PlaceGrid<TMoveGrid>(400, 5, 8, "h");
        for (TMoveGrid* X : {G, H}) {
            X->SetFixedCols(1);
            X->SetOptions(X->Options() + TGridOptions{goRowSelect});
            X->MouseActions()->SetDisjunctRowSelect(true);
            X->Navigation()->AllowFmtClipboard = Formats;
        }
        // The current cell stays in row 1; rows 3 and 5 are marked.
        G->SetSelection(TGridRect{1, 1, G->ColCount() - 1, 1});
        const std::set<Integer> Marked{3, 5};
        for (Integer R : Marked)
            G->MarkShownRow(TDisplRow(R), true);
        G->CutSelectionToClipboard();
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (!Marked.count(R))
                for (Integer C = 1; C < G->ColCount(); ++C)
                    EXPECT_EQ(std::string(G->Cells(C, R)), Text(C, R)) << "row " << R << " carries no mark";
        // What the cut took comes back by a paste into another grid.
        H->SetSelection(TGridRect{1, 1, 1, 1});
        H->PasteSelectionFromClipboard();
        std::set<std::string> Landed;
        for (Integer R = 1; R < H->RowCount(); ++R)
            for (Integer C = 1; C < H->ColCount(); ++C)
                Landed.insert(H->Cells(C, R));
        for (Integer R : Marked)
            for (Integer C = 1; C < G->ColCount(); ++C)
                EXPECT_TRUE(G->Cells(C, R) == Text(C, R) || Landed.count(Text(C, R)))
                    << "the text of marked row " << R << ", column " << C << " is neither kept nor carried";
        G->Free();
        H->Free();
    }
}

// Generated: rows or columns marked at random, the current cell anywhere, the clipboard taking text
// or the cells with their formats: a cut leaves every cell outside the marked rows (columns) as it
// was, and every text it takes from them is on the clipboard's text. GRID_MARKED_CUT_CASES sets
// the number of cases (default 60), GRID_MARKED_CUT_SEED the first seed.
TEST_F(MarkedRowsCut, GeneratedCutsTakeOnlyWhatIsMarked)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_MARKED_CUT_CASES", 60),
                   First = conservationtest::EnvNumber("GRID_MARKED_CUT_SEED", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 5; ++Seed) {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        const bool Formats = Pick(2) == 1, Columns = Pick(2) == 1, RowSelect = !Columns && Pick(2) == 1;
        TMoveGrid* G = PlaceGrid<TMoveGrid>(0, 6, 8);
        G->SetFixedCols(1);
        if (RowSelect)
            G->SetOptions(G->Options() + TGridOptions{goRowSelect});
        if (Columns)
            G->MouseActions()->SetDisjunctColSelect(true);
        else
            G->MouseActions()->SetDisjunctRowSelect(true);
        G->Navigation()->AllowFmtClipboard = Formats;
        const Integer C0 = 1 + Pick(5), R0 = 1 + Pick(7);
        G->SetSelection(TGridRect{C0, R0, RowSelect ? G->ColCount() - 1 : C0, R0});
        std::ostringstream Case;
        Case << "seed " << Seed << ": " << (Formats ? "formats" : "text") << (RowSelect ? ", row select" : "")
             << ", current cell " << C0 << "," << R0 << ", marked " << (Columns ? "columns" : "rows");
        std::set<Integer> Marked;
        for (Integer I = 1; I < (Columns ? G->ColCount() : G->RowCount()); ++I)
            if (Pick(3) == 0) {
                Marked.insert(I);
                Case << " " << I;
                if (Columns)
                    G->SetColSelect(I, true);
                else
                    G->MarkShownRow(TDisplRow(I), true);
            }
        G->CutSelectionToClipboard();
        const std::string Clip = Clipboard()->AsText();
        std::string Found;
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C) {
                const std::string Got = G->Cells(C, R);
                if (Got == Text(C, R))
                    continue;
                if (!Marked.count(Columns ? C : R))
                    Found += " (" + std::to_string(C) + "," + std::to_string(R) +
                             ") is not marked and holds \"" + Got + "\";";
                else if (Clip.find(Text(C, R)) == std::string::npos)
                    Found += " (" + std::to_string(C) + "," + std::to_string(R) + ") lost its text;";
            }
        if (!Found.empty()) {
            ADD_FAILURE() << Case.str() << ":" << Found;
            ++Failed;
        }
        G->Free();
    }
}

} // namespace markedrowscut
