// The column that breaks the sort column's ties orders the rows that tie as it orders any two of
// them (numbers by value): rows that do not tie, whatever they hold, have no say in it.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/SortTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class SortTieColumnStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings();
        Form = gridtest::NewForm();
    }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

using Rows = std::vector<std::pair<std::string, std::string>>;
using sorttest::TextList;

} // namespace

TEST_F(SortTieColumnStyleTest, RowsThatDoNotTieLeaveTheTieBreakByValue)
{
    struct Case {
        const char* Name;
        TSortDirection Dir;
        Rows In;      // column 1 (sorted), column 2 (breaks its ties)
        TextList Out; // column 2 once sorted
    };
    const Case Cases[] = {
        {"only the tied rows", sdAscending, {{"x", "10"}, {"x", "9"}, {"y", "abc"}}, {"9", "10", "abc"}},
        {"two other rows share their first eight bytes",
         sdAscending,
         {{"x", "10"}, {"x", "9"}, {"sameprefA", "abc"}, {"sameprefB", "1"}},
         {"abc", "1", "9", "10"}},
        {"longer texts that part after eight bytes",
         sdAscending,
         {{"abcdefgh-one", "w"}, {"x", "10"}, {"abcdefgh-two", "7"}, {"x", "9"}},
         {"w", "7", "9", "10"}},
        {"descending",
         sdDescending,
         {{"x", "9"}, {"sameprefA", "abc"}, {"x", "10"}, {"sameprefB", "1"}},
         {"10", "9", "1", "abc"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 3, static_cast<Integer>(K.In.size()) + 1);
        G->SetFixedRows(1);
        for (size_t I = 0; I < K.In.size(); ++I) {
            G->SetCells(1, static_cast<Integer>(I) + 1, K.In[I].first);
            G->SetCells(2, static_cast<Integer>(I) + 1, K.In[I].second);
        }
        G->Sort(1, K.Dir);
        EXPECT_EQ(sorttest::Column(G, 2), K.Out);
        // Each neighbour pair in the order the grid's own comparison gives.
        for (Integer R = 1; R + 1 < G->RowCount(); ++R) {
            const Integer C = G->CompareLine(1, R, R + 1);
            EXPECT_TRUE(K.Dir == sdAscending ? C <= 0 : C >= 0) << "rows " << R << " and " << R + 1;
        }
        G->Free();
    }
}

// A third column breaks the ties the first two leave: it orders the rows that tie on both as it
// orders any two of them, whatever rows that tie on the first column only hold, and each group of
// tied rows by its own texts, whatever another group holds. The same through an index sort and
// with a first column ordered by its comparison rather than by folded keys.
TEST_F(SortTieColumnStyleTest, EachGroupOfTiedRowsOrdersByItsOwnTexts)
{
    using Row3 = std::vector<std::string>;
    enum class TBy { Column, Index, Collated };
    struct Case {
        const char* Name;
        TBy By;
        TSortDirection Dir;
        std::vector<Row3> In; // columns 1 to 3
        TextList Out;         // column 3 once sorted
    };
    const std::vector<Row3> TextOnFirstOnly{{"x", "a", "10"}, {"x", "b", "abc"}, {"x", "a", "9"}};
    const std::vector<Row3> TwoGroups{
        {"x", "b", "b10"}, {"x", "a", "10"}, {"x", "b", "b9"}, {"x", "a", "9"}, {"x", "a", "-1"}};
    const Case Cases[] = {
        {"a text in a row tied on the first column only",
         TBy::Column,
         sdAscending,
         TextOnFirstOnly,
         {"9", "10", "abc"}},
        {"the same, descending", TBy::Column, sdDescending, TextOnFirstOnly, {"abc", "10", "9"}},
        {"the same, by an index", TBy::Index, sdAscending, TextOnFirstOnly, {"9", "10", "abc"}},
        {"the same, the first column collated",
         TBy::Collated,
         sdAscending,
         TextOnFirstOnly,
         {"9", "10", "abc"}},
        {"numbers in one group, texts in the other",
         TBy::Column,
         sdAscending,
         TwoGroups,
         {"-1", "9", "10", "b10", "b9"}},
        {"the same, by an index", TBy::Index, sdAscending, TwoGroups, {"-1", "9", "10", "b10", "b9"}},
        {"the same, by an index, descending",
         TBy::Index,
         sdDescending,
         TwoGroups,
         {"b9", "b10", "10", "9", "-1"}},
        {"the same, the first column collated",
         TBy::Collated,
         sdAscending,
         TwoGroups,
         {"-1", "9", "10", "b10", "b9"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 4, static_cast<Integer>(K.In.size()) + 1);
        G->SetFixedRows(1);
        G->SortSettings()->Full = true;
        for (size_t I = 0; I < K.In.size(); ++I)
            for (Integer C = 1; C <= 3; ++C)
                G->SetCells(C, static_cast<Integer>(I) + 1, K.In[I][static_cast<size_t>(C - 1)]);
        if (K.By == TBy::Collated)
            G->OnGetFormat = [](TObject*, Integer ACol, TSortStyle& S, AnsiString&, AnsiString&) {
                if (ACol == 1)
                    S = ssAnsiAlphaCase;
            };
        if (K.By == TBy::Index) {
            for (Integer C = 1; C <= 3; ++C)
                G->SortSettings()->SortIndexes.AddIndex(C, K.Dir == sdAscending);
            G->QSortIndexed();
        } else {
            G->Sort(1, K.Dir);
        }
        EXPECT_EQ(sorttest::Column(G, 3), K.Out);
        G->Free();
    }
}
