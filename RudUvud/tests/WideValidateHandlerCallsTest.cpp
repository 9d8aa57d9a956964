// The program's validation handler of the wide (Unicode) editors may call the grid: rows or
// columns it changes while the typed value waits to be stored leave that value to the cell the
// edit was opened on, and every other cell its own text.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GroupedGridFixture.h"

#include "platform/rtl/Conversions.h"
#include "platform/win/StdControls.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

class WideValidateHandlerCallsTest : public gridtest::GroupedGridFixture {
protected:
    // Every cell's text as it reads, by column title and row id ("h1" holds the ids).
    static std::map<std::string, std::string> ByIdAndTitle(TDidAririzEvar* G)
    {
        Integer IdCol = -1;
        for (Integer C = 0; C < G->ColCount(); ++C)
            if (G->Cells(C, 0) == "h1")
                IdCol = C;
        std::map<std::string, std::string> Cells;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Id = IdCol < 0 ? "" : G->Cells(IdCol, R);
            for (Integer C = 0; C < G->ColCount() && !Id.empty(); ++C)
                Cells[G->Cells(C, 0) + "/" + Id] =
                    G->IsWideCell(C, R) ? UTF8Encode(G->GetWideCells(C, R)) : G->Cells(C, R);
        }
        return Cells;
    }
};

} // namespace

TEST_F(WideValidateHandlerCallsTest, RowsAndColumnsChangedByTheHandlerLeaveEveryOtherCellItsText)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Call;
        bool Kept = true; // the edit's cell is still in the grid after the call
    };
    const Case Cases[] = {
        {"a row inserted above", [](TDidAririzEvar* G) { G->InsertRows(1, 1); }},
        {"rows sorted", [](TDidAririzEvar* G) { G->Sort(1, sdDescending); }},
        {"rows swapped", [](TDidAririzEvar* G) { G->SwapRows(1, 4); }},
        {"a column moved", [](TDidAririzEvar* G) { G->MoveColumn(1, 4); }},
        {"grouped", [](TDidAririzEvar* G) { G->Group(2); }},
        // The edit's own row or column removed: the value has no cell left and is dropped.
        {"the edit's row removed", [](TDidAririzEvar* G) { G->RemoveRows(4, 1); }, false},
        {"the edit's column removed", [](TDidAririzEvar* G) { G->RemoveCols(4, 1); }, false},
    };
    for (const TEditorType Kind : {edUniEdit, edUniComboEdit})
        for (const Case& K : Cases) {
            SCOPED_TRACE(::testing::Message() << K.Name << " / kind " << Kind);
            TDidAririzEvar* G = IdGrid(6, 6);
            G->SetOptions(G->Options() + TGridOptions{goEditing});
            G->OnGetEditorType = [Kind](TObject*, Integer, Integer, TEditorType& E) { E = Kind; };
            G->SetFocus();
            uitest::PumpUntilIdle();
            auto Want = ByIdAndTitle(G);
            Want["h4/r4"] = "EDITED";
            bool Called = false;
            G->OnCellValidateWide = [&](TObject*, Integer, Integer, WideString&, bool&) {
                if (!Called) {
                    Called = true;
                    K.Call(G);
                }
            };
            // The user types into the cell of r4 in column h4 and presses Enter.
            G->GotoCell(4, 4);
            uitest::PumpUntilIdle();
            uitest::PressKey(VK_F2);
            SendMessage(GetFocus(), EM_SETSEL, 0, -1);
            uitest::TypeText("EDITED");
            uitest::PressKey(VK_RETURN);
            uitest::PumpUntilIdle();
            G->OnCellValidateWide = nullptr;
            ASSERT_TRUE(Called);
            // The edit is over, as it is without a handler.
            EXPECT_FALSE(G->Editing().Active);
            EXPECT_FALSE(G->Editing().Shown);
            const auto Got = ByIdAndTitle(G);
            std::string Differ;
            for (const auto& [Cell, Text] : Want)
                if (Got.count(Cell) && Got.at(Cell) != Text)
                    Differ += Cell + " holds \"" + Got.at(Cell) + "\", not \"" + Text + "\"\n";
                else if (!Got.count(Cell) && Text == "EDITED" && K.Kept)
                    Differ += Cell + " is gone\n";
            // A value whose cell went with its row or column is in no other cell.
            for (const auto& [Cell, Text] : Got)
                if (Text == "EDITED" && Cell != "h4/r4")
                    Differ += Cell + " holds \"EDITED\"\n";
            EXPECT_EQ(Differ, "");
            G->Free();
        }
}

// What the handler decides (a corrected value, a refusal) holds at the edit's cell wherever the
// handler's change put it: the editor's own text is written nowhere when it closes, and undo
// takes back that cell's step.
TEST_F(WideValidateHandlerCallsTest, TheHandlersDecisionHoldsAtTheMovedCellAndUndoesThere)
{
    for (const bool Refuse : {false, true}) {
        SCOPED_TRACE(Refuse ? "refused" : "corrected");
        TDidAririzEvar* G = IdGrid(6, 6);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->OnGetEditorType = [](TObject*, Integer, Integer, TEditorType& E) { E = edUniEdit; };
        G->SetFocus();
        uitest::PumpUntilIdle();
        const auto Before = ByIdAndTitle(G);
        bool Called = false;
        G->OnCellValidateWide = [&](TObject*, Integer, Integer, WideString& Value, bool& Valid) {
            if (Called)
                return;
            Called = true;
            G->InsertRows(1, 1);
            Value = u"CORRECTED";
            Valid = !Refuse;
        };
        G->GotoCell(4, 4);
        uitest::PumpUntilIdle();
        uitest::PressKey(VK_F2);
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText("TYPED");
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        auto Want = Before;
        if (!Refuse)
            Want["h4/r4"] = "CORRECTED";
        auto Got = ByIdAndTitle(G);
        for (const auto& [Cell, Text] : Want)
            EXPECT_EQ(Got.count(Cell) ? Got.at(Cell) : "(gone)", Text) << Cell;
        if (!Refuse) {
            U->Undo();
            Got = ByIdAndTitle(G);
            for (const auto& [Cell, Text] : Before)
                EXPECT_EQ(Got.count(Cell) ? Got.at(Cell) : "(gone)", Text) << Cell << " after undo";
        }
        G->SetUndoRedo(nullptr);
        G->Free();
        U->Free();
    }
}
