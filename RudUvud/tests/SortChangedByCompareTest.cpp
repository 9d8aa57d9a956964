// A comparison or format handler that removes rows while the sort runs: the rows left keep their
// cells.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each case builds its own grid on the form made in SetUp, and frees it before the next case.
class SortChangedByCompareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings();
        Form = gridtest::NewForm();
    }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

TEST_F(SortChangedByCompareTest, RowsLeftAfterAHandlerRemovedSomeAreAllThere)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Change;
        std::vector<std::string> Left; // the ids left, in any order
        bool InFormat = false;         // the format handler changes the grid (the keys read after)
    };
    const Case Cases[] = {
        {"the row count lowered", [](TDidAririzEvar* G) { G->SetRowCount(3); }, {"id1", "id2"}},
        {"rows deleted at the end", [](TDidAririzEvar* G) { G->RemoveRows(4, 5); }, {"id1", "id2", "id3"}},
        {"rows deleted at the top", [](TDidAririzEvar* G) { G->RemoveRows(1, 5); }, {"id6", "id7", "id8"}},
        {"the row count lowered by the format handler",
         [](TDidAririzEvar* G) { G->SetRowCount(3); },
         {"id1", "id2"},
         true},
        {"rows deleted by the format handler",
         [](TDidAririzEvar* G) { G->RemoveRows(1, 5); },
         {"id6", "id7", "id8"},
         true},
    };
    // Column 1 gets Keys[R-1] for row R; column 2 gets "id" plus R, so the ids show which rows are
    // left.
    const char* Keys[] = {"c", "a", "d", "b", "e", "h", "g", "f"};
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 4, 9);
        G->SetFixedRows(1);
        for (Integer R = 1; R <= 8; ++R) {
            G->SetCells(1, R, Keys[R - 1]);
            G->SetCells(2, R, "id" + std::to_string(R));
        }
        // The handlers run many times during a sort, but the change must run once: a second
        // RemoveRows(1, 5) would remove more rows than the case expects.
        bool Changed = false;
        auto Change = [&] {
            if (!Changed) {
                Changed = true;
                K.Change(G);
            }
        };
        // With ssCustom, OnCustomCompare makes the change during the comparisons; with
        // ssAlphabetic, it is made from this handler instead, while the sort reads its keys.
        G->OnGetFormat = [&](TObject*, Integer, TSortStyle& S, AnsiString&, AnsiString&) {
            S = K.InFormat ? ssAlphabetic : ssCustom;
            if (K.InFormat)
                Change();
        };
        G->OnCustomCompare = [&](TObject*, const AnsiString& A, const AnsiString& B, Integer& Res) {
            // The usual three-way result: -1, 0 or 1 for A before, equal to or after B.
            Res = A < B ? -1 : (A > B ? 1 : 0);
            Change();
        };
        try {
            G->Sort(1, sdAscending);
        } catch (const std::exception&) {
            // Refusing the sort is sound too; losing a row is not.
        }
        // Both handlers capture K, G and Changed by reference, and those end with this loop pass.
        G->OnCustomCompare = nullptr;
        G->OnGetFormat = nullptr;
        std::vector<std::string> Ids;
        // Row 0 is the fixed row. For example, SetRowCount(3) leaves rows 1 and 2, and
        // RemoveRows(1, 5) drops id1 to id5, leaving id6 to id8.
        for (Integer R = 1; R < G->RowCount(); ++R)
            Ids.push_back(G->Cells(2, R));
        // Only which rows are left counts, not their order, so both lists are compared sorted.
        std::sort(Ids.begin(), Ids.end());
        EXPECT_EQ(Ids, K.Left);
        G->Free();
    }
}

} // namespace
