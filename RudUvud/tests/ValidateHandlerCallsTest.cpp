// The program's cell validation handler may call the grid: rows or columns it inserts, removes,
// hides, sorts, moves or groups while the typed value waits to be stored leave that value to the
// cell the edit was opened on, and every other cell its own text.

#include "RudUvud/tests/GroupedGridFixture.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

class ValidateHandlerCallsTest : public gridtest::GroupedGridFixture {
protected:
    // Every real cell by column title and row id ("h1" holds the ids), read ungrouped.
    static std::map<std::string, std::string> ByIdAndTitle(TDidAririzEvar* G)
    {
        if (G->GroupColumn() != -1)
            G->UnGroup();
        Integer IdCol = -1;
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            if (G->GetCellsEx(C, 0) == "h1")
                IdCol = C;
        std::map<std::string, std::string> Cells;
        for (Integer R = 1; R < G->TotalRowCount(); ++R) {
            const std::string Id = IdCol < 0 ? "" : G->GetCellsEx(IdCol, R);
            for (Integer C = 0; C < G->TotalColCount(); ++C) {
                const std::string Title = G->GetCellsEx(C, 0);
                if (Title.size() > 1 && Title[0] == 'h' && !Id.empty())
                    Cells[Title + "/" + Id] = G->GetCellsEx(C, R);
            }
        }
        return Cells;
    }
};

} // namespace

// Ways the user or the program ends the edit; every one validates the typed value.
struct TEditEnd {
    const char* Name;
    std::function<void(TDidAririzEvar*)> End;
};

TEST_F(ValidateHandlerCallsTest, RowsAndColumnsChangedByTheHandlerLeaveEveryOtherCellItsText)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Call;
        bool Kept = true; // the edit's cell is still in the grid after the call
    };
    const Case Cases[] = {
        {"a row inserted above", [](TDidAririzEvar* G) { G->InsertRows(1, 1); }},
        {"a row removed above", [](TDidAririzEvar* G) { G->RemoveRows(1, 1); }},
        {"a row hidden above", [](TDidAririzEvar* G) { G->HideRow(1); }},
        {"rows sorted", [](TDidAririzEvar* G) { G->Sort(1, sdDescending); }},
        {"rows swapped", [](TDidAririzEvar* G) { G->SwapRows(1, 4); }},
        {"a row moved", [](TDidAririzEvar* G) { G->MoveRow(1, 5); }},
        {"a column moved", [](TDidAririzEvar* G) { G->MoveColumn(1, 4); }},
        {"a column inserted", [](TDidAririzEvar* G) { G->InsertCols(1, 1); }},
        {"grouped", [](TDidAririzEvar* G) { G->Group(2); }},
        // The edit's own row hidden: the value goes into the hidden cell.
        {"the edit's row hidden", [](TDidAririzEvar* G) { G->HideRow(4); }},
        // Grouped by the edit's column: the value is the row's value of it, given back ungrouped.
        {"grouped by the edit's column", [](TDidAririzEvar* G) { G->Group(4); }},
        // The edit's own row or column removed: the value has no cell left and is dropped.
        {"the edit's row removed", [](TDidAririzEvar* G) { G->RemoveRows(4, 1); }, false},
        {"the edit's column removed", [](TDidAririzEvar* G) { G->RemoveCols(4, 1); }, false},
    };
    const TEditEnd Ends[] = {
        {"Enter", [](TDidAririzEvar*) { uitest::PressKey(VK_RETURN); }},
        {"Down", [](TDidAririzEvar*) { uitest::PressKey(VK_DOWN); }},
        {"Tab", [](TDidAririzEvar*) { uitest::PressKey(VK_TAB); }},
        {"a click on another cell",
         [](TDidAririzEvar* G) {
             const TRect R = G->CellRect(1, 2);
             uitest::Click(G->Handle(), (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
         }},
        {"the program's HideInplaceEdit", [](TDidAririzEvar* G) { G->HideInplaceEdit(); }},
    };
    const auto NewGrid = [this] {
        TDidAririzEvar* G = IdGrid(6, 6);
        G->SetOptions(G->Options() + TGridOptions{goEditing, goTabs});
        G->SetFocus();
        uitest::PumpUntilIdle();
        return G;
    };
    // The user types into the cell of r4 in column h4 and ends the edit.
    const auto Edit = [](TDidAririzEvar* G, const TEditEnd& How) {
        gridtest::TypeIntoCell(G, 4, 4, "EDITED", [G, &How] { How.End(G); });
    };
    for (const TEditEnd& How : Ends) {
        // Whether an editor is open once the edit ended so with a handler that changes nothing
        // (Tab goes on editing in the next cell).
        TDidAririzEvar* Plain = NewGrid();
        Plain->OnCellValidate = [](TObject*, Integer, Integer, AnsiString&, bool&) {};
        Edit(Plain, How);
        const bool OpenAfter = Plain->EditorMode();
        ASSERT_EQ(Plain->Cells(4, 4), "EDITED") << How.Name;
        Plain->Free();
        for (const Case& K : Cases) {
            SCOPED_TRACE(::testing::Message() << K.Name << " / " << How.Name);
            TDidAririzEvar* G = NewGrid();
            auto Want = ByIdAndTitle(G);
            if (K.Kept)
                Want["h4/r4"] = "EDITED";
            bool Called = false;
            G->OnCellValidate = [&](TObject*, Integer, Integer, AnsiString&, bool&) {
                if (!Called) {
                    Called = true;
                    K.Call(G);
                }
            };
            Edit(G, How);
            G->OnCellValidate = nullptr;
            ASSERT_TRUE(Called);
            // The edit is over as it is without the handler's change: no editor is left open on
            // the cell (Tab opens the next one).
            EXPECT_EQ(G->EditorMode(), OpenAfter);
            EXPECT_EQ(G->Editing().Active, OpenAfter);
            auto Got = ByIdAndTitle(G);
            // Cells the handler's call made or took away are not the user's.
            for (auto It = Want.begin(); It != Want.end();)
                It = Got.count(It->first) || It->second == "EDITED" ? std::next(It) : Want.erase(It);
            for (auto It = Got.begin(); It != Got.end();)
                It = Want.count(It->first) || It->second == "EDITED" ? std::next(It) : Got.erase(It);
            std::string Differ;
            for (const auto& [Cell, Text] : Want)
                if (!Got.count(Cell) || Got.at(Cell) != Text)
                    Differ += Cell + " holds \"" + (Got.count(Cell) ? Got.at(Cell) : "(gone)") +
                              "\", not \"" + Text + "\"\n";
            for (const auto& [Cell, Text] : Got)
                if (!Want.count(Cell))
                    Differ += Cell + " holds \"" + Text + "\"\n";
            EXPECT_EQ(Differ, "");
            G->Free();
        }
    }
}

// What the handler decides (a corrected value, a refusal) holds at the edit's cell wherever the
// handler's change put it, and undo takes back that cell's step.
TEST_F(ValidateHandlerCallsTest, TheHandlersDecisionHoldsAtTheMovedCellAndUndoesThere)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Call;
    };
    const Case Cases[] = {
        {"a row inserted above", [](TDidAririzEvar* G) { G->InsertRows(1, 1); }},
        {"rows sorted", [](TDidAririzEvar* G) { G->Sort(1, sdDescending); }},
        {"a column moved", [](TDidAririzEvar* G) { G->MoveColumn(1, 4); }},
    };
    for (const bool Refuse : {false, true})
        for (const Case& K : Cases) {
            SCOPED_TRACE(::testing::Message() << K.Name << (Refuse ? " / refused" : " / corrected"));
            TDidAririzEvar* G = IdGrid(6, 6);
            auto* U = New<TRudUvudUndoRedo>(Form);
            G->SetUndoRedo(U);
            G->SetOptions(G->Options() + TGridOptions{goEditing});
            G->SetFocus();
            uitest::PumpUntilIdle();
            const auto Before = ByIdAndTitle(G);
            bool Called = false;
            G->OnCellValidate = [&](TObject*, Integer, Integer, AnsiString& Value, bool& Valid) {
                if (Called)
                    return;
                Called = true;
                K.Call(G);
                Value = "CORRECTED";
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
                // The last step is the edit's: undo gives the cell its text back, and no other.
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
