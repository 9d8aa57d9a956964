// Rows and columns a smaller count cut belong to the content they were cut from: whatever
// replaces the grid's whole content drops them, so that a larger count afterwards opens empty
// rows and columns, and undo or redo of a step made before leaves the new content alone.

#include "RudUvud/tests/ExchangeTestGrid.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/core/UndoRedo.h"
#include "platform/forms/Clipbrd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace replacedcut {

// Every shown cell, row by row.
std::string Shown(TDidAririzEvar* G)
{
    std::string S;
    for (Integer R = 0; R < G->RowCount(); ++R) {
        for (Integer C = 0; C < G->ColCount(); ++C)
            S += std::string(C ? "|" : "") + std::string(G->Cells(G->RealColIndex(C), R));
        S += "\n";
    }
    return S;
}

TEST(ReplacedContentCutCount, NothingCutBeforeTheWholeContentIsReplacedComesBack)
{
    struct TPath {
        std::string Name;
        std::function<void(TDidAririzEvar* From, TDidAririzEvar* To)> Run;
    };
    std::vector<TPath> Paths = {
        {"Clear", [](TDidAririzEvar*, TDidAririzEvar* B) { B->Clear(); }},
        {"ClearAll", [](TDidAririzEvar*, TDidAririzEvar* B) { B->ClearAll(); }},
        {"Assign", [](TDidAririzEvar* A, TDidAririzEvar* B) { B->Assign(A); }},
    };
    // Every reader of a whole grid, from what the grid's own writer wrote (a fixed-width file
    // only fills cells and keeps the rest: it replaces no whole content).
    for (const exchangetest::TSaveLoadFormat& F : exchangetest::SaveLoadFormats())
        if (std::string(F.Name) != "fixed width")
            Paths.push_back({F.Name, F.Run});
    struct TCut {
        const char* Name;
        bool Rows, Cols;
    } Cuts[] = {{"rows cut", true, false}, {"columns cut", false, true}, {"both cut", true, true}};

    TForm* Form = gridtest::NewForm();
    for (const TPath& P : Paths)
        for (const TCut& K : Cuts) {
            SCOPED_TRACE(P.Name + ", " + K.Name);
            TDidAririzEvar* A = gridtest::NewShownGrid(Form, 4, 4);
            for (Integer R = 0; R < 4; ++R)
                for (Integer C = 0; C < 4; ++C)
                    A->SetCells(C, R, exchangetest::Text(C, R) + "new");
            TDidAririzEvar* B = gridtest::NewShownGrid(Form, 7, 7);
            auto* U = New<TRudUvudUndoRedo>(Form);
            B->SetUndoRedo(U);
            for (Integer R = 0; R < 7; ++R)
                for (Integer C = 0; C < 7; ++C)
                    B->SetCells(C, R, exchangetest::Text(C, R) + "old");
            // A step the undo list keeps, in the rows and columns about to be cut.
            Clipboard()->SetAsText("p55\tp65\np56\tp66");
            B->SetSelection(TGridRect{5, 5, 5, 5});
            B->PasteSelectionFromClipboard();
            if (K.Rows)
                B->SetRowCount(4);
            if (K.Cols)
                B->SetColCount(4);

            P.Run(A, B);
            // A larger count keeps what the grid shows and opens empty rows and columns.
            const std::string Loaded = Shown(B);
            const Integer Rows = B->RowCount(), Cols = B->ColCount();
            B->SetRowCount(Rows + 5);
            B->SetColCount(Cols + 5);
            std::string Kept;
            for (Integer R = 0; R < B->RowCount(); ++R)
                for (Integer C = 0; C < B->ColCount(); ++C) {
                    const std::string T = B->Cells(B->RealColIndex(C), R);
                    if (R < Rows && C < Cols)
                        Kept += std::string(C ? "|" : "") + T + (C + 1 == Cols ? "\n" : "");
                    else
                        EXPECT_EQ(T, "") << "display cell " << C << "," << R;
                }
            EXPECT_EQ(Kept, Loaded);
            const std::string Now = Shown(B);
            if (U->CanUndo()) {
                U->Undo();
                EXPECT_EQ(Shown(B), Now) << "undo of the paste made before";
                U->Redo();
                EXPECT_EQ(Shown(B), Now) << "redo of the paste made before";
            }
            B->Free();
            U->Free();
            A->Free();
        }
    Form->Free();
}

} // namespace replacedcut
