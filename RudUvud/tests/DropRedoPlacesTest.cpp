// Redo of a drop that inserted rows opens them where the drop put them among the grid's real
// rows, whatever rows were shown or hidden between the drop and the redo.

#include "RudUvud/tests/DragTestSupport.h"

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/exchange/GridSettings.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Automation.h"
#include "platform/win/Clipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dropredoplaces {

class DropRedoPlaces : public dragtest::TDragTest {};

// Every row of the grid in real order (hidden ones too), its cells joined.
std::vector<std::string> RealRows(TDidAririzEvar* G)
{
    std::vector<std::string> V;
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        std::string Line;
        for (Integer C = 0; C < G->ColCount(); ++C)
            Line += (C ? "|" : "") + std::string(G->GetRealRowCell(C, R));
        V.push_back(Line);
    }
    return V;
}

// Row 3 is hidden when the text lands with OleInsertRows on the shown row below it, so its two
// rows open after row 3; row 3 is shown again before the undo, and the redo must give back the
// grid the undo took away.
TEST_F(DropRedoPlaces, RedoOpensTheDroppedRowsWhereTheDropOpenedThem)
{
    struct TCase {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Hide, Show;
    };
    const TCase Cases[] = {
        {"a filter",
         [](TDidAririzEvar* G) {
             TFilterData* F = G->Filter()->Add();
             F->Column = 0;
             F->Condition = "b*";
             G->SetFilterActive(true);
         },
         [](TDidAririzEvar* G) { G->SetFilterActive(false); }},
        {"a hidden row", [](TDidAririzEvar* G) { G->HideRow(3); },
         [](TDidAririzEvar* G) { G->UnHideRowsAll(); }},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 8, "b");
        auto* U = New<TRudUvudUndoRedo>(Form);
        TScopeExit Free([&] {
            G->Free();
            U->Free();
        });
        G->SetUndoRedo(U);
        G->SetCells(0, 3, "k3");
        G->DragDropSettings()->OleInsertRows = true;
        K.Hide(G);
        ASSERT_EQ(G->RowCount(), 7);
        ASSERT_EQ(G->Cells(1, 3), "b1r4") << "row 4 is shown third";
        OlePtr<IDataObject> D(CreateDataObject());
        const std::string Text = std::string("p\tq\r\ns\tt") + '\0';
        SetDataBytes(D.get(), CF_TEXT, Text.data(), Text.size());
        ASSERT_NE(dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 1, 3), MK_LBUTTON),
                  DWORD(DROPEFFECT_NONE));
        uitest::PumpUntilIdle();
        K.Show(G);
        const std::vector<std::string> Dropped = RealRows(G);
        ASSERT_EQ(Dropped[4], "|p|q|") << "the rows opened after row 3";
        U->Undo();
        ASSERT_EQ(G->TotalRowCount(), 8);
        U->Redo();
        EXPECT_EQ(RealRows(G), Dropped);
    }
}

} // namespace dropredoplaces
