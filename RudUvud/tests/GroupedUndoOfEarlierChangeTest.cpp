// A change of the column a grid is grouped by, made before the grid was grouped and undone while it
// is grouped: the row gets its value back and stands under the header of that value, as it would
// had the change never been made; redone, it goes back under the header of the changed value.
// Sub-grouped as well, each row inside its sub-group there.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

class GroupedUndoOfEarlierChangeTest : public gridtest::GroupedGridFixture {
protected:
    // Every data row (display column 1: a header's text, a data row's id) stands under the header
    // of its value in Want (a row without an id: the empty value) and, sub-grouped, under the
    // sub-header (its text in column 3: x or y) of its value in SubWant.
    static void UnderTheirHeaders(TDidAririzEvar* G, const std::map<std::string, std::string>& Want,
                                  const std::map<std::string, std::string>& SubWant, bool Sub,
                                  Integer DataRows)
    {
        std::string Header, SubHeader;
        int Rows = 0;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Text = G->Cells(1, R);
            if (G->IsNode(R)) {
                const std::string SubText = G->Cells(3, R);
                if (Sub && (SubText == "x" || SubText == "y")) {
                    SubHeader = SubText;
                } else {
                    Header = Text;
                    SubHeader.clear();
                }
                continue;
            }
            ++Rows;
            const auto It = Want.find(Text);
            EXPECT_EQ(Header, It == Want.end() ? std::string() : It->second)
                << "row " << Text << " at display row " << R;
            if (Sub && !Text.empty())
                EXPECT_EQ(SubHeader, SubWant.at(Text)) << "row " << Text << " at display row " << R;
        }
        EXPECT_EQ(Rows, DataRows);
    }
};

} // namespace

TEST_F(GroupedUndoOfEarlierChangeTest, TheRowStandsUnderTheHeaderOfTheValueUndoGaveBack)
{
    struct TChange {
        const char* Name;
        std::function<void(TDidAririzEvar*, TRudUvudUndoRedo*)> Make;
        // The rows' values of the grouped and the sub-grouped column once it is made (a row it
        // cleared has no id any more).
        std::function<void(std::map<std::string, std::string>&, std::map<std::string, std::string>&)> Made;
    };
    const TChange Changes[] = {
        // Row 2 (r2, group value C) edited to B.
        {"an edit",
         [](TDidAririzEvar* G, TRudUvudUndoRedo* U) {
             U->RegisterChange(2, 2, G->Cells(2, 2), "B");
             G->SetCells(2, 2, "B");
         },
         [](std::map<std::string, std::string>& V, std::map<std::string, std::string>&) { V["r2"] = "B"; }},
        // Row 2's value of the sub-grouped column (y) edited to x.
        {"an edit of the sub-grouped column",
         [](TDidAririzEvar* G, TRudUvudUndoRedo* U) {
             U->RegisterChange(3, 2, G->Cells(3, 2), "x");
             G->SetCells(3, 2, "x");
         },
         [](std::map<std::string, std::string>&, std::map<std::string, std::string>& S) { S["r2"] = "x"; }},
        // Rows 2 and 3 (r2 with C, r3 with A) emptied.
        {"a clear", [](TDidAririzEvar* G, TRudUvudUndoRedo*) { G->ClearNormalRows(2, 2); },
         [](std::map<std::string, std::string>& V, std::map<std::string, std::string>& S) {
             V.erase("r2");
             V.erase("r3");
             S.erase("r2");
             S.erase("r3");
         }},
    };
    // Twelve rows: every group holds rows of both sub-group values.
    const Integer DataRows = 12;
    for (const TChange& Change : Changes)
        for (const bool Sorted : {false, true})
            for (const bool Sub : {false, true}) {
                SCOPED_TRACE(std::string(Change.Name) + (Sorted ? ", sorted for grouping" : ", not sorted") +
                             (Sub ? ", sub-grouped" : ""));
                TDidAririzEvar* G = IdGrid(5, DataRows, true);
                G->SortSettings()->AutoSortForGrouping = Sorted;
                auto* U = New<TRudUvudUndoRedo>(Form);
                G->SetUndoRedo(U);
                Change.Make(G, U);
                G->Group(2);
                if (Sub)
                    G->SubGroup(2);
                std::map<std::string, std::string> SubValue;
                for (Integer N = 1; N <= DataRows; ++N)
                    SubValue["r" + std::to_string(N)] = N % 2 ? "x" : "y";
                U->Undo();
                UnderTheirHeaders(G, Value, SubValue, Sub, DataRows);
                U->Redo();
                std::map<std::string, std::string> Made = Value, SubMade = SubValue;
                Change.Made(Made, SubMade);
                UnderTheirHeaders(G, Made, SubMade, Sub, DataRows);
                if (Sub)
                    G->SubUnGroup(2);
                G->UnGroup();
                EXPECT_EQ(ValuesById(G), Made);
                G->Free();
            }
}

// The row undo gives its value back to stays where it is when going over would show or hide a
// row, or open or close a node: it is hidden (by hand, or under its contracted header), or the
// header of its value is contracted. Every other node and hidden row stays as it was either way.
TEST_F(GroupedUndoOfEarlierChangeTest, AMoveShowsNoRowAndOpensNoNode)
{
    struct TCase {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Prepare; // after Group
        bool Moves;                                   // r2 goes over to the header of C
    };
    // The real row of the row with id or header text Text (display column 1).
    const auto RealOf = [](TDidAririzEvar* G, const std::string& Text) {
        for (Integer R = 0; R < G->TotalRowCount(); ++R)
            if (G->GetCellsEx(1, R) == Text)
                return R;
        return Integer(-1);
    };
    const TCase Cases[] = {
        {"r2 hidden by hand", [&](TDidAririzEvar* G) { G->HideRow(RealOf(G, "r2")); }, false},
        {"r2 under its contracted header", [&](TDidAririzEvar* G) { G->ContractNode(RealOf(G, "B")); },
         false},
        {"the header of C contracted", [&](TDidAririzEvar* G) { G->ContractNode(RealOf(G, "C")); }, false},
        {"another row hidden, another header contracted",
         [&](TDidAririzEvar* G) {
             G->HideRow(RealOf(G, "r5"));
             G->ContractNode(RealOf(G, "A"));
         },
         true},
    };
    // Each row's id or header text with its hidden state, a shown header's node state too.
    const auto States = [](TDidAririzEvar* G) {
        std::set<std::string> S;
        for (Integer R = 1; R < G->TotalRowCount(); ++R) {
            std::string T = G->GetCellsEx(1, R) + (G->IsHiddenRow(R) ? " hidden" : "");
            if (!G->IsHiddenRow(R) && G->IsNode(G->DisplRowIndex(R)))
                T += G->GetNodeState(G->DisplRowIndex(R)) ? " contracted" : " expanded";
            S.insert(T);
        }
        return S;
    };
    // The header r2 stands under: the nearest row above it without an id.
    const auto HeaderOfR2 = [&](TDidAririzEvar* G) {
        for (Integer R = RealOf(G, "r2") - 1; R > 0; --R)
            if (const std::string T = G->GetCellsEx(1, R); T.empty() || T[0] != 'r')
                return T;
        return std::string();
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TDidAririzEvar* G = IdGrid(5, 12, true);
        G->SortSettings()->AutoSortForGrouping = true;
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        U->RegisterChange(2, 2, G->Cells(2, 2), "B");
        G->SetCells(2, 2, "B");
        G->Group(2);
        Case.Prepare(G);
        const std::set<std::string> Before = States(G);
        U->Undo();
        EXPECT_EQ(States(G), Before);
        EXPECT_EQ(HeaderOfR2(G), Case.Moves ? "C" : "B");
        U->Redo();
        EXPECT_EQ(States(G), Before);
        EXPECT_EQ(HeaderOfR2(G), "B");
        G->UnGroup();
        G->UnHideRowsAll();
        std::map<std::string, std::string> Made = Value;
        Made["r2"] = "B";
        EXPECT_EQ(ValuesById(G), Made);
        G->Free();
    }
}

// A row added while grouped holds no value of the grouped column: it takes its group's at UnGroup.
// Undo and redo of its sub-grouped column's cell, which look for the header of the row's value to
// place it, leave it so.
TEST_F(GroupedUndoOfEarlierChangeTest, ARowAddedWhileGroupedStillTakesItsGroupsValue)
{
    TDidAririzEvar* G = IdGrid(5, 6, true);
    G->SortSettings()->AutoSortForGrouping = true;
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    G->Group(2);         // A: r3 r6, B: r1 r4, C: r2 r5; column 2 is the x/y column now
    G->InsertRows(2, 1); // a row of A, before r3
    G->SetCells(1, 2, "r7");
    G->SetCells(2, 2, "y");
    U->RegisterChange(2, 2, "y", "x");
    G->SetCells(2, 2, "x");
    G->SubGroup(2);
    U->Undo();
    U->Redo();
    G->SubUnGroup(2);
    G->UnGroup();
    std::map<std::string, std::string> Want = Value;
    Want["r7"] = "A";
    EXPECT_EQ(ValuesById(G), Want);
    G->Free();
}
