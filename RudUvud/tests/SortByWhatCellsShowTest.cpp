// Sorting by what a cell holds besides its text: the check state of check-box cells (named by the
// column's format or found on the cells) and the text an HTML cell shows.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/SortTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SortByWhatCellsShowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings();
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 4, 5);
        G->SetFixedRows(1);
        G->SortSettings()->Full = false;
    }
    void TearDown() override { Form->Free(); }
    // The ids in column 2, top to bottom.
    sorttest::TextList Ids() { return sorttest::Column(G, 2); }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

using IdList = sorttest::TextList;

TEST_F(SortByWhatCellsShowTest, CheckStatesAndShownHtmlTextsOrderTheRows)
{
    struct Case {
        const char* Name;
        TSortStyle Style;               // ssAutomatic: no format given
        bool CheckBoxes;                // column 1 holds check boxes, rows id1 and id3 checked
        std::vector<std::string> Texts; // column 1
        TSortDirection Dir;
        IdList Expected;
    };
    const Case Cases[] = {
        {"check boxes named by the format",
         ssCheckBox,
         true,
         {"x", "x", "x", "x"},
         sdAscending,
         {"id2", "id4", "id1", "id3"}},
        {"check boxes named by the format, descending",
         ssCheckBox,
         true,
         {"x", "x", "x", "x"},
         sdDescending,
         {"id1", "id3", "id2", "id4"}},
        // The texts alone would order them otherwise: the states decide.
        {"check boxes over texts",
         ssCheckBox,
         true,
         {"a", "b", "c", "d"},
         sdAscending,
         {"id2", "id4", "id1", "id3"}},
        {"check boxes found on the cells",
         ssAutomatic,
         true,
         {"x", "x", "x", "x"},
         sdAscending,
         {"id2", "id4", "id1", "id3"}},
        {"HTML cells by the text they show",
         ssHTML,
         false,
         {"<b>z</b>", "a", "<i>b</i>", "y"},
         sdAscending,
         {"id2", "id3", "id4", "id1"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        G->OnGetFormat = nullptr;
        G->SetRowCount(1);
        G->SetRowCount(5);
        for (Integer R = 1; R <= 4; ++R) {
            G->SetCells(1, R, K.Texts[static_cast<size_t>(R - 1)]);
            G->SetCells(2, R, "id" + std::to_string(R));
            if (K.CheckBoxes)
                G->AddCheckBox(1, R, R == 1 || R == 3, false);
        }
        const TSortStyle Style = K.Style;
        if (Style != ssAutomatic)
            G->OnGetFormat = [Style](TObject*, Integer, TSortStyle& S, AnsiString&, AnsiString&) {
                S = Style;
            };
        G->Sort(1, K.Dir);
        EXPECT_EQ(Ids(), K.Expected);
        // Every row keeps its own check box.
        if (K.CheckBoxes)
            for (Integer R = 1; R <= 4; ++R) {
                bool State = false;
                ASSERT_TRUE(G->GetCheckBoxState(1, R, State)) << R;
                EXPECT_EQ(State, G->Cells(2, R) == "id1" || G->Cells(2, R) == "id3") << R;
            }
    }
}

} // namespace
