// The program's validation handler of the wide (Unicode) editors may call the grid: rows or
// columns it changes while the typed value waits to be stored leave that value to the cell the
// edit was opened on, and every other cell its own text.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GroupedGridFixture.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

class WideValidateHandlerCallsTest : public gridtest::GroupedGridFixture {
protected:
    // Every cell's text as it reads, by column title and row id ("h1" holds the ids), ungrouped.
    static std::map<std::string, std::string> ByIdAndTitle(TDidAririzEvar* G)
    {
        if (G->GroupColumn() != -1)
            G->UnGroup();
        Integer IdCol = -1;
        for (Integer C = 0; C < G->ColCount(); ++C)
            if (G->Cells(C, 0) == "h1")
                IdCol = C;
        std::map<std::string, std::string> Cells;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Id = IdCol < 0 ? "" : G->Cells(IdCol, R);
            for (Integer C = 0; C < G->ColCount() && !Id.empty(); ++C)
                Cells[G->Cells(C, 0) + "/" + Id] = gridtest::TextOf(G, C, R);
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
        {"grouped by the edit's column", [](TDidAririzEvar* G) { G->Group(4); }},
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
            gridtest::TypeIntoCell(G, 4, 4, "EDITED");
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
        gridtest::TypeIntoCell(G, 4, 4, "TYPED");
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

// A value the handler corrected is what the cell keeps however the edit ends: the editor closing
// writes back the corrected value, never the typed one, and undo takes the cell back.
TEST_F(WideValidateHandlerCallsTest, TheCorrectedValueStaysWhicheverWayTheEditEnds)
{
    struct End {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const End Ends[] = {
        {"Enter", [](TDidAririzEvar*) { uitest::PressKey(VK_RETURN); }},
        {"Tab", [](TDidAririzEvar*) { uitest::PressKey(VK_TAB); }},
        {"a click on another cell",
         [](TDidAririzEvar* G) {
             const TRect R = G->CellRect(1, 2);
             uitest::Click(G->Handle(), (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
         }},
        {"the program's HideInplaceEdit", [](TDidAririzEvar* G) { G->HideInplaceEdit(); }},
    };
    for (const TEditorType Kind : {edUniEdit, edUniComboEdit})
        for (const End& How : Ends) {
            SCOPED_TRACE(::testing::Message() << How.Name << " / kind " << Kind);
            TDidAririzEvar* G = IdGrid(6, 6);
            auto* U = New<TRudUvudUndoRedo>(Form);
            G->SetUndoRedo(U);
            G->SetOptions(G->Options() + TGridOptions{goEditing, goTabs});
            G->OnGetEditorType = [Kind](TObject*, Integer, Integer, TEditorType& E) { E = Kind; };
            G->OnCellValidateWide = [](TObject*, Integer, Integer, WideString& Value, bool&) {
                Value = u"CORRECTED";
            };
            G->SetFocus();
            uitest::PumpUntilIdle();
            gridtest::TypeIntoCell(G, 4, 4, "TYPED", [G, &How] { How.Do(G); });
            G->OnCellValidateWide = nullptr;
            // Tab goes on editing in the next cell: that edit ends unchanged.
            G->HideInplaceEdit();
            EXPECT_EQ(gridtest::TextOf(G, 4, 4), "CORRECTED");
            U->Undo();
            EXPECT_EQ(gridtest::TextOf(G, 4, 4), "4.4");
            G->SetUndoRedo(nullptr);
            G->Free();
            U->Free();
        }
}
