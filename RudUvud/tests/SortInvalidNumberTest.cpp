// A number column holding texts that start as numbers and go on with something else ("12abc"):
// the sort puts the rows in the order the grid's own row comparison gives them. Texts the C
// library reads as a number but that are no decimal number ("-nan", "0x10", "-inf") order by the
// decimal number they start with (0 when none), as "nan" and "12abc" do.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/SortTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SortInvalidNumberTest : public ::testing::Test {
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

TEST_F(SortInvalidNumberTest, RowsStandInTheOrderTheirComparisonGives)
{
    struct Case {
        const char* Name;
        TSortStyle Style;
        TSortDirection Dir;
        std::vector<std::string> In;
    };
    const Case Cases[] = {
        {"numbers", ssNumeric, sdAscending, {"20", "12abc", "5"}},
        {"numbers, descending", ssNumeric, sdDescending, {"5", "12abc", "20"}},
        {"a unit after the number", ssNumeric, sdAscending, {"7", "3.5kg", "1"}},
        {"financial", ssFinancial, sdAscending, {"1,500", "1,200 each", "90"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 3, static_cast<Integer>(K.In.size()) + 1);
        G->SetFixedRows(1);
        G->OnGetFormat = [&K](TObject*, Integer, TSortStyle& S, AnsiString&, AnsiString&) { S = K.Style; };
        for (size_t I = 0; I < K.In.size(); ++I)
            G->SetCells(1, static_cast<Integer>(I) + 1, K.In[I]);
        G->Sort(1, K.Dir);
        const sorttest::TextList Sorted = sorttest::Column(G, 1);
        for (Integer R = 1; R + 1 < G->RowCount(); ++R) {
            const Integer C = G->CompareLine(1, R, R + 1);
            EXPECT_TRUE(K.Dir == sdAscending ? C <= 0 : C >= 0)
                << "\"" << Sorted[R - 1] << "\" before \"" << Sorted[R] << "\"";
        }
        G->Free();
    }
}

// Two texts that are both no number order by the numbers they start with, as against a number: a
// column that breaks ties is asked only about rows that truly tie, and the order stays one order.
TEST_F(SortInvalidNumberTest, TextsThatAreNoNumberOrderByWhatTheyStartWith)
{
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, 3, 5);
    G->SetFixedRows(1);
    G->OnGetFormat = [](TObject*, Integer ACol, TSortStyle& S, AnsiString&, AnsiString&) {
        if (ACol == 1)
            S = ssNumeric;
    };
    const char* In[][2] = {{"12abc", "a"}, {"5", "c"}, {"3kg", "b"}, {"kg", "d"}};
    for (Integer R = 1; R <= 4; ++R) {
        G->SetCells(1, R, In[R - 1][0]);
        G->SetCells(2, R, In[R - 1][1]);
    }
    EXPECT_GT(G->CompareLine(1, 1, 3), 0) << "12abc against 3kg";
    EXPECT_LT(G->CompareLine(1, 4, 3), 0) << "kg (no number: 0) against 3kg";
    G->Sort(1, sdAscending);
    EXPECT_EQ(sorttest::Column(G, 1), (sorttest::TextList{"kg", "3kg", "5", "12abc"}));
    G->Free();
}

// "-nan", "+nan": no number, ordered as 0 like "nan"; the other rows still come in order.
TEST_F(SortInvalidNumberTest, NotANumberTextsOrderAsZeroAmongNumbers)
{
    for (const char* Odd : {"nan", "-nan", "+nan", "-nan(2)"})
        for (const TSortStyle Style : {ssNumeric, ssFinancial})
            for (const TSortDirection Dir : {sdAscending, sdDescending}) {
                SCOPED_TRACE(::testing::Message() << "\"" << Odd << "\", style " << Style
                                                  << (Dir == sdAscending ? ", ascending" : ", descending"));
                TDidAririzEvar* G = gridtest::NewShownGrid(Form, 3, 5);
                G->SetFixedRows(1);
                G->OnGetFormat = [Style](TObject*, Integer, TSortStyle& S, AnsiString&, AnsiString&) {
                    S = Style;
                };
                const std::string In[] = {"5", Odd, "-3", "2"};
                for (Integer R = 1; R <= 4; ++R)
                    G->SetCells(1, R, In[R - 1]);
                EXPECT_LT(G->Compare(1, 2, 1, sdAscending), 0) << "against 5";
                EXPECT_GT(G->Compare(1, 2, 3, sdAscending), 0) << "against -3";
                G->Sort(1, Dir);
                const sorttest::TextList Up{"-3", Odd, "2", "5"}, Down{"5", "2", Odd, "-3"};
                EXPECT_EQ(sorttest::Column(G, 1), Dir == sdAscending ? Up : Down);
                G->Free();
            }
}

// Hexadecimal and signed infinity texts: by the decimal number they start with.
TEST_F(SortInvalidNumberTest, LookalikeTextsOrderByWhatTheyStartWith)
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
