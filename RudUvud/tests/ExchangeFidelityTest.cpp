// Cells moved between grids by the grid's own drag loop, cut with their formats, or exported:
// every text a person sees stays in one of the grids or lands where it was carried, undo gives back
// what a cut took, and an export writes what the grid shows.

#include "RudUvud/tests/DragTestSupport.h"

#include "RudUvud/core/UndoRedo.h"
#include "platform/rtl/Guards.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace exchangefidelity {

using dragtest::TMoveGrid;

class ExchangeFidelity : public dragtest::TDragTest {};

// A text holding a brace followed by a backslash travels in the drag's text as the plain text of
// its rich text, so it lands changed: "Prize {\b gold} now" as "Prize gold now". A move then
// keeps the source cell, as it keeps a cell whose markup lands without its picture, so that the
// text stays in one of the grids: within one grid and to another, for plain texts that merely
// hold the pair and for a rich text.
TEST_F(ExchangeFidelity, AMoveKeepsACellWhoseTextLandsChanged)
{
    const char* const Texts[] = {"Prize {\\b gold} now", "x{\\*y}z", "C:\\{\\temp}",
                                 "{\\rtf1 {\\b Grand} prize}"};
    for (const char* T : Texts) {
        for (bool Same : {false, true}) {
            SCOPED_TRACE(std::string("\"") + T + "\"" + (Same ? " within one grid" : " to another grid"));
            TMoveGrid* A = PlaceGrid<TMoveGrid>(0, 5, 6);
            TMoveGrid* B = Same ? A : PlaceGrid<TMoveGrid>(400, 5, 6, "b");
            TScopeExit Freed([&] {
                if (B != A)
                    B->Free();
                A->Free();
            });
            A->SetCells(2, 2, T);
            uitest::PumpUntilIdle();
            ASSERT_EQ(dragtest::Drag(A, TGridRect{2, 2, 2, 2}, B, 3, 4), DWORD(DROPEFFECT_MOVE));
            const std::string Left = A->Cells(2, 2), Landed = B->Cells(3, 4);
            EXPECT_TRUE(Left == T || Landed == T)
                << "the text is in neither grid: source \"" << Left << "\", target \"" << Landed << "\"";
            EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors.front());
            Errors.clear();
        }
    }
}

// The texts, colours and merged blocks of a grid's shown cells, row by row: a block's cells each
// name the block's base cell.
std::string CellsAndBlocks(TDidAririzEvar* G)
{
    std::string S;
    for (Integer R = 0; R < G->RowCount(); ++R) {
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const Integer Real = G->RealColIndex(C);
            S += std::string(G->Cells(Real, R)) + "/" + std::to_string(G->GetColors(C, R));
            if (G->IsMergedCell(Real, R)) {
                const TPoint B = G->BaseCell(Real, R);
                S += "/block at " + std::to_string(B.X) + "," + std::to_string(B.Y);
            }
            S += C + 1 < G->ColCount() ? " | " : "\n";
        }
    }
    return S;
}

// A cut that carries the cells' formats takes a merged block apart with them; one undo gives the
// block back whole, as it was, with its texts and looks, and a redo cuts it again.
TEST_F(ExchangeFidelity, UndoOfACutWithFormatsGivesAMergedBlockBackWhole)
{
    const TGridRect Cuts[] = {{1, 1, 3, 3}, {2, 2, 3, 3}, {2, 1, 4, 4}};
    for (const TGridRect& S : Cuts) {
        SCOPED_TRACE("cut " + std::to_string(S.Left) + "," + std::to_string(S.Top) + "-" +
                     std::to_string(S.Right) + "," + std::to_string(S.Bottom));
        auto* U = New<TRudUvudUndoRedo>(Form);
        TMoveGrid* G = PlaceGrid<TMoveGrid>(0, 6, 7);
        TScopeExit Freed([&] {
            G->Free();
            U->Free();
        });
        G->SetFixedCols(1);
        G->SetUndoRedo(U);
        G->Navigation()->AllowFmtClipboard = true;
        G->SetColors(2, 2, TColor(0x0000F0));
        G->SetColors(3, 3, TColor(0xF00000));
        G->MergeCells(2, 2, 2, 2);
        const std::string Before = CellsAndBlocks(G);
        G->SetSelection(S);
        G->CutSelectionToClipboard();
        const std::string Cut = CellsAndBlocks(G);
        ASSERT_NE(Cut, Before) << "the cut changed nothing";
        U->Undo();
        EXPECT_EQ(CellsAndBlocks(G), Before) << "undone";
        U->Redo();
        EXPECT_EQ(CellsAndBlocks(G), Cut) << "redone";
        EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors.front());
        Errors.clear();
    }
}

// A merged block whose base column is hidden shows its text in its first shown column: every
// export of the grid writes that text once, where the block shows it.
TEST_F(ExchangeFidelity, EveryExportWritesTheTextOfABlockWhoseBaseColumnIsHidden)
{
    struct TExport {
        const char* Name;
        std::function<void(TDidAririzEvar*, const std::string&)> Save;
    };
    const TExport Exports[] = {
        {"XML",
         [](TDidAririzEvar* G, const std::string& F) { G->SaveToXML(F, "list", "record", nullptr, true); }},
        {"CSV", [](TDidAririzEvar* G, const std::string& F) { G->SaveToCSV(F); }},
        {"HTML", [](TDidAririzEvar* G, const std::string& F) { G->SaveToHTML(F); }},
        {"text table", [](TDidAririzEvar* G, const std::string& F) { G->SaveToASCII(F); }},
        {"fixed width",
         [](TDidAririzEvar* G, const std::string& F) {
             std::vector<Integer> Widths;
             G->SaveToFixed(F, Widths);
         }},
    };
    uitest::TempFolder Temp{"exchangefidelity"};
    for (bool Above : {false, true}) {
        for (const TExport& E : Exports) {
            SCOPED_TRACE(std::string(E.Name) + (Above ? ", block of 2 by 2" : ", block of 2 by 1"));
            auto* G = PlaceGrid<TMoveGrid>(0, 6, 5);
            TScopeExit Freed([&] { G->Free(); });
            G->SetFixedCols(1);
            G->SetCells(2, 2, "Grand prize");
            G->MergeCells(2, 2, 2, Above ? 2 : 1);
            G->HideColumn(2);
            // The grid shows the text in the block's first shown cell.
            ASSERT_TRUE(G->IsMergedCell(3, 2));
            const std::string File = (Temp.Path() / "grid").string();
            E.Save(G, File);
            EXPECT_NE(uitest::ReadWholeFile(File).find("Grand prize"), std::string::npos)
                << "the block's text is not in the file:\n"
                << uitest::ReadWholeFile(File);
        }
    }
}

} // namespace exchangefidelity
