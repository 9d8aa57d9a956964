// A validation handler that groups the grid by the very column being edited: the value it accepts
// belongs to the edited row and is that row's value of the column once the grid is ungrouped.

#include "RudUvud/tests/GroupedGridFixture.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include "RudUvud/core/UndoRedo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ValidateGroupsEditedColumnTest : public gridtest::GroupedGridFixture {
protected:
    // The text of the cell titled Title in the row whose id (column "h1") is Id, ungrouped.
    static std::string CellOf(TDidAririzEvar* G, const std::string& Title, const std::string& Id)
    {
        Integer TC = -1, IC = -1;
        for (Integer C = 0; C < G->ColCount(); ++C) {
            if (G->Cells(C, 0) == Title)
                TC = C;
            if (G->Cells(C, 0) == "h1")
                IC = C;
        }
        if (TC < 0 || IC < 0)
            return "(no column)";
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (G->Cells(IC, R) == Id)
                return gridtest::TextOf(G, TC, R);
        return "(no row)";
    }
};

} // namespace

TEST_F(ValidateGroupsEditedColumnTest, TheAcceptedValueStaysWithTheEditedRow)
{
    struct Case {
        const char* Name;
        bool SubGroup;    // grouped by column 2 first; the handler sub-groups by the edited column
        bool UndoGrouped; // undo while still grouped, else once ungrouped
    };
    const Case Cases[] = {
        {"grouped by it", false, false},
        {"grouped by it, undone while grouped", false, true},
        {"sub-grouped by it", true, false},
        {"sub-grouped by it, undone while sub-grouped", true, true},
    };
    for (const Case& K : Cases)
        for (const bool Wide : {false, true}) {
            SCOPED_TRACE(::testing::Message() << K.Name << (Wide ? " / wide editor" : " / text editor"));
            TDidAririzEvar* G = IdGrid(6, 6);
            auto* U = New<TRudUvudUndoRedo>(Form);
            G->SetUndoRedo(U);
            gridtest::EditableBy(G, Wide);
            if (K.SubGroup)
                G->Group(2);
            // Where h4 of r4 stands now.
            Integer EditCol = -1, EditRow = -1;
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (G->Cells(C, 0) == "h4")
                    EditCol = C;
            for (Integer R = 1; R < G->RowCount(); ++R)
                if (G->Cells(1, R) == "r4")
                    EditRow = R;
            ASSERT_GE(EditCol, 0);
            ASSERT_GE(EditRow, 0);
            bool Called = false;
            gridtest::OnValidate(G, [&](std::string& Value, bool&) {
                if (Called)
                    return;
                Called = true;
                if (K.SubGroup)
                    G->SubGroup(EditCol);
                else
                    G->Group(EditCol);
                Value = "CORRECTED";
            });
            G->SetFocus();
            uitest::PumpUntilIdle();
            // The user types into h4 of row r4 and presses Enter; the handler groups by h4.
            gridtest::TypeIntoCell(G, EditCol, EditRow, "TYPED");
            ASSERT_TRUE(Called);
            gridtest::NoValidate(G);
            const auto Ungroup = [&] {
                if (!G->SubGroupColumns().empty())
                    G->SubUnGroup(G->SubGroupColumns().front());
                if (G->GroupColumn() != -1)
                    G->UnGroup();
            };
            if (K.SubGroup)
                EXPECT_FALSE(G->SubGroupColumns().empty());
            else
                EXPECT_EQ(G->GroupColumn(), EditCol);
            if (K.UndoGrouped)
                U->Undo();
            Ungroup();
            if (!K.UndoGrouped) {
                EXPECT_EQ(CellOf(G, "h4", "r4"), "CORRECTED");
                U->Undo();
            }
            EXPECT_EQ(CellOf(G, "h4", "r4"), "4.4");
            EXPECT_EQ(CellOf(G, "h4", "r5"), "4.5");
            G->SetUndoRedo(nullptr);
            G->Free();
            U->Free();
        }
}

// A handler that writes the value into the cell itself before grouping leaves the kept value as
// the edit would make it: the edit records no step, so Undo takes back the change before it.
TEST_F(ValidateGroupsEditedColumnTest, AValueTheHandlerAlreadyKeptRecordsNoStep)
{
    for (const bool Wide : {false, true}) {
        SCOPED_TRACE(Wide ? "wide editor" : "text editor");
        TDidAririzEvar* G = IdGrid(6, 6);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        gridtest::EditableBy(G, Wide);
        G->SetFocus();
        uitest::PumpUntilIdle();
        // The change before: h3 of r3 (display column 3, row 3).
        gridtest::TypeIntoCell(G, 3, 3, "EARLIER");
        ASSERT_EQ(CellOf(G, "h3", "r3"), "EARLIER");
        bool Called = false;
        gridtest::OnValidate(G, [&](std::string& Value, bool&) {
            if (Called)
                return;
            Called = true;
            G->SetCells(4, 4, "CORRECTED");
            G->Group(4);
            Value = "CORRECTED";
        });
        gridtest::TypeIntoCell(G, 4, 4, "TYPED");
        ASSERT_TRUE(Called);
        gridtest::NoValidate(G);
        U->Undo();
        G->UnGroup();
        EXPECT_EQ(CellOf(G, "h3", "r3"), "3.3") << "Undo took back a step that changed nothing";
        EXPECT_EQ(CellOf(G, "h4", "r4"), "CORRECTED");
        G->SetUndoRedo(nullptr);
        G->Free();
        U->Free();
    }
}
