// A number column holding a text the C library reads as "not a number" ("-nan", "+nan"): that
// text is no number and orders as 0, like "nan" does; the other rows still come in order.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/SortTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SortNotANumberTextTest : public ::testing::Test {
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

TEST_F(SortNotANumberTextTest, OrdersAsZeroAmongNumbers)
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
