// Cells that arrive while the user is typing into the very cell they land on: the paste or the drop
// of another program's text has written the cell, so ending the edit afterwards must not put the
// text typed before over what arrived.

#include "RudUvud/tests/DragTestSupport.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/exchange/GridSettings.h"
#include "platform/forms/Clipbrd.h"
#include "platform/win/Ole.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace editoropenarrival {

using dragtest::TMoveGrid;

class EditorOpenArrival : public dragtest::TDragTest {};

TEST_F(EditorOpenArrival, WhatArrivesInTheEditedCellIsNotOverwrittenWhenTheEditEnds)
{
    struct TCase {
        const char* Name;
        const char* Arrived; // what the cell (2, 4) holds once the arrival is done
        std::function<void(TMoveGrid*)> Arrive;
    } const Cases[] = {
        {"paste", "p1",
         [](TMoveGrid* G) {
             Clipboard()->SetAsText("p1");
             G->SetSelection(TGridRect{2, 4, 2, 4});
             G->PasteSelectionFromClipboard();
         }},
        {"another program's text dropped on it", "d1",
         [](TMoveGrid* G) {
             OlePtr<IDataObject> D(CreateDataObject());
             const std::string Text = "d1";
             SetDataBytes(D.get(), CF_TEXT, Text.c_str(), Text.size() + 1);
             dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 2, 4), MK_LBUTTON);
         }},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TMoveGrid* G = PlaceGrid<TMoveGrid>(0, 5, 8);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        const std::string Was = G->Cells(2, 4);
        G->SetFocus();
        uitest::PumpUntilIdle();
        const TRect R = G->CellRect(2, 4);
        uitest::Click(G->Handle(), (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
        uitest::PressKey(VK_F2);
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText("typed");
        K.Arrive(G);
        uitest::PumpUntilIdle();
        ASSERT_EQ(std::string(G->Cells(2, 4)), K.Arrived) << "the arrival wrote the cell";
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        EXPECT_EQ(std::string(G->Cells(2, 4)), K.Arrived) << "after the edit ended";
        // The edit ended before the arrival as a step of its own: undo gives the typed text back,
        // then the text the cell had.
        U->Undo();
        EXPECT_EQ(std::string(G->Cells(2, 4)), "typed") << "the arrival undone";
        U->Undo();
        EXPECT_EQ(std::string(G->Cells(2, 4)), Was) << "the edit undone";
        G->SetUndoRedo(nullptr);
        G->Free();
        U->Free();
    }
}

} // namespace editoropenarrival
