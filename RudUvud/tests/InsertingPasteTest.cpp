// Pastes that insert their rows (ClipboardPasteAction paInsert): what the paste writes goes into
// rows it opened, so every text the grid held before is still in it afterwards, also when the
// smart paste spreads one value over a selection of several rows.

#include "RudUvud/tests/ConservationTestSupport.h"
#include "RudUvud/tests/DragTestSupport.h"
#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace insertingpaste {

using dragtest::TMoveGrid;

class InsertingPaste : public dragtest::TDragTest {
protected:
    static std::multiset<std::string> Texts(TDidAririzEvar* G)
    {
        std::multiset<std::string> T;
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            for (Integer C = 0; C < G->TotalColCount(); ++C)
                if (const std::string X = G->GetRealRowCell(C, R); !X.empty())
                    T.insert(X);
        return T;
    }
};

// One cell copied, pasted by insert at a selection of two rows with the smart paste on.
TEST_F(InsertingPaste, ASmartPasteThatInsertsOverwritesNoRowOfTheGrid)
{
    for (const bool Formats : {false, true}) {
        SCOPED_TRACE(Formats ? "cells with their formats" : "text");
        TMoveGrid* A = PlaceGrid<TMoveGrid>(0, 5, 6, "a");
        TMoveGrid* B = PlaceGrid<TMoveGrid>(400, 5, 6, "b");
        for (TMoveGrid* X : {A, B}) {
            X->SetFixedCols(1);
            X->SetOptions(X->Options() + TGridOptions{goRangeSelect});
            X->Navigation()->AllowFmtClipboard = Formats;
            X->Navigation()->AllowSmartClipboard = true;
            X->Navigation()->ClipboardPasteAction = paInsert;
        }
        A->SetSelection(TGridRect{2, 1, 2, 1});
        A->CopySelectionToClipboard();
        const std::multiset<std::string> Before = Texts(B);
        B->SetSelection(TGridRect{2, 3, 2, 4});
        B->PasteSelectionFromClipboard();
        const std::multiset<std::string> After = Texts(B);
        std::vector<std::string> Lost;
        std::set_difference(Before.begin(), Before.end(), After.begin(), After.end(),
                            std::back_inserter(Lost));
        EXPECT_EQ(Lost, std::vector<std::string>{}) << "texts of the grid pasted into";
        EXPECT_EQ(After.count("a2r1"), 2u) << "the copied text fills the two selected rows";
        A->Free();
        B->Free();
    }
}

// Generated: a block of 1 to 3 by 1 to 3 cells copied, as text or with its formats, pasted by
// insert over a selection of 1 to 3 by 1 to 4 cells anywhere in the normal cells, smartly or not:
// every text the grid held is still in it, and the grid grew by at least the rows the paste
// filled. GRID_INSERT_PASTE_CASES sets the number of cases (default 60), GRID_INSERT_PASTE_SEED the
// first seed.
TEST_F(InsertingPaste, GeneratedInsertingPastesLoseNoText)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_INSERT_PASTE_CASES", 60),
                   First = conservationtest::EnvNumber("GRID_INSERT_PASTE_SEED", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 5; ++Seed) {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        const bool Formats = Pick(2) == 1, Smart = Pick(3) != 0;
        TMoveGrid* A = PlaceGrid<TMoveGrid>(0, 6, 8, "a");
        TMoveGrid* B = PlaceGrid<TMoveGrid>(400, 6, 8, "b");
        for (TMoveGrid* X : {A, B}) {
            X->SetFixedCols(1);
            X->SetOptions(X->Options() + TGridOptions{goRangeSelect});
            X->Navigation()->AllowFmtClipboard = Formats;
            X->Navigation()->AllowSmartClipboard = Smart;
            X->Navigation()->AllowClipboardColGrow = false;
            X->Navigation()->ClipboardPasteAction = paInsert;
        }
        const TGridRect Copied{1 + Pick(3), 1 + Pick(4), 0, 0};
        const TGridRect From{Copied.Left, Copied.Top, Copied.Left + Pick(3), Copied.Top + Pick(3)};
        const Integer L = 1 + Pick(5), T = 1 + Pick(7);
        const TGridRect To{L, T, std::min<Integer>(5, L + Pick(3)), std::min<Integer>(7, T + Pick(4))};
        std::ostringstream Case;
        Case << "seed " << Seed << ": " << (Formats ? "formats" : "text") << (Smart ? ", smart" : "")
             << "; copied " << From.Left << "," << From.Top << "-" << From.Right << "," << From.Bottom
             << ", pasted over " << To.Left << "," << To.Top << "-" << To.Right << "," << To.Bottom;
        A->SetSelection(From);
        A->CopySelectionToClipboard();
        const std::multiset<std::string> Before = Texts(B);
        const Integer RowsBefore = B->RowCount();
        B->SetSelection(To);
        B->PasteSelectionFromClipboard();
        const std::multiset<std::string> After = Texts(B);
        std::vector<std::string> Lost;
        std::set_difference(Before.begin(), Before.end(), After.begin(), After.end(),
                            std::back_inserter(Lost));
        std::string Found;
        for (const std::string& X : Lost)
            Found += " lost " + X + ";";
        if (B->RowCount() < RowsBefore + From.Bottom - From.Top + 1)
            Found +=
                " the grid has " + std::to_string(B->RowCount()) + " rows, had " + std::to_string(RowsBefore);
        if (!Found.empty()) {
            ADD_FAILURE() << Case.str() << ":" << Found;
            ++Failed;
        }
        A->Free();
        B->Free();
    }
}

} // namespace insertingpaste
