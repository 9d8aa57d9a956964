// The sort settings' text form: "u<col>" or "d<col>" for a sort by one column, "i;" and the
// index's own text for an index sort; loading one sorts the rows.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/SortTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SortSettingsTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings();
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 5);
        G->SetFixedRows(1);
        const char* Keys[] = {"b", "a", "b", "a"};
        for (Integer R = 1; R <= 4; ++R) {
            G->SetCells(2, R, Keys[R - 1]);
            G->SetCells(4, R, std::to_string(R));
        }
        G->InitSortXRef();
    }
    void TearDown() override { Form->Free(); }
    sorttest::TextList Column(Integer ACol) { return sorttest::Column(G, ACol); }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

using sorttest::TextList;

TEST_F(SortSettingsTextTest, LoadingATextSortsAndSavingWritesIt)
{
    struct Case {
        const char* Text;
        TextList Column4; // after loading
        const char* Saved;
    };
    const Case Cases[] = {
        {"d4", {"4", "3", "2", "1"}, "d4"},
        {"u2", {"2", "4", "1", "3"}, "u2"},
        {"i;d2;d4", {"3", "1", "4", "2"}, "i;d2;d4"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Text);
        G->QUnSort();
        G->SortSettings()->LoadFromString(K.Text);
        EXPECT_EQ(Column(4), K.Column4);
        EXPECT_EQ(G->SortSettings()->SaveToString(), K.Saved);
    }
    // A sort by the program is saved in the same form.
    G->SortSettings()->IndexShow = false;
    G->Sort(2, sdDescending);
    EXPECT_EQ(G->SortSettings()->SaveToString(), "d2");
    // One character is no settings text.
    EXPECT_THROW(G->SortSettings()->LoadFromString("u"), Exception);
}

} // namespace
