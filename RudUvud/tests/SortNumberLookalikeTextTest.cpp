// A number column holding texts that are no decimal number but that the C library reads as one (a
// hexadecimal "0x10", a signed infinity "-inf"): they order by the number they start with, as
// "inf" and "12abc" do, not by the value the library gives them.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/SortTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SortNumberLookalikeTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings();
        Form = gridtest::NewForm();
    }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

} // namespace

TEST_F(SortNumberLookalikeTextTest, OrdersByWhatTheTextStartsWith)
{
    // Each text stands among "5", "-3" and "2" where the number it starts with puts it.
    struct Case {
        const char* Text;
        sorttest::TextList Ascending;
    };
    const Case Cases[] = {
        {"inf", {"-3", "inf", "2", "5"}},     // no number: 0
        {"12abc", {"-3", "2", "5", "12abc"}}, // 12
        {"0x10", {"-3", "0x10", "2", "5"}},   // 0, then text
        {"-0x10", {"-3", "-0x10", "2", "5"}}, // -0, then text
        {"0x1p4", {"-3", "0x1p4", "2", "5"}}, // 0, then text
        {"-inf", {"-3", "-inf", "2", "5"}},   // no number: 0
        {"+inf", {"-3", "+inf", "2", "5"}},   // no number: 0
        {"-infinity", {"-3", "-infinity", "2", "5"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Text);
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 3, 5);
        G->SetFixedRows(1);
        G->OnGetFormat = [](TObject*, Integer, TSortStyle& S, AnsiString&, AnsiString&) { S = ssNumeric; };
        const std::string In[] = {"5", K.Text, "-3", "2"};
        for (Integer R = 1; R <= 4; ++R)
            G->SetCells(1, R, In[R - 1]);
        G->Sort(1, sdAscending);
        EXPECT_EQ(sorttest::Column(G, 1), K.Ascending);
        G->Free();
    }
}
