// A single-column sort is taken back by QUnSort like any other: the column's cells go back to
// the first order, the other columns never moved.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/SortTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

class SortSingleColumnUndoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings();
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 4, 5);
        G->SetFixedRows(1);
    }
    void TearDown() override { Form->Free(); }
    sorttest::TextList Column(Integer ACol) { return sorttest::Column(G, ACol); }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

using sorttest::TextList;

TEST_F(SortSingleColumnUndoneTest, QUnSortBringsTheColumnBack)
{
    for (const TSortDirection Dir : {sdAscending, sdDescending}) {
        SCOPED_TRACE(Dir);
        const TextList Keys{"c", "a", "d", "b"}, Ids{"id1", "id2", "id3", "id4"};
        for (Integer R = 1; R <= 4; ++R) {
            G->SetCells(1, R, Keys[static_cast<size_t>(R - 1)]);
            G->SetCells(2, R, Ids[static_cast<size_t>(R - 1)]);
        }
        G->InitSortXRef();
        G->SortSettings()->SingleColumn = true;
        G->Sort(1, Dir);
        ASSERT_EQ(Column(1),
                  Dir == sdAscending ? (TextList{"a", "b", "c", "d"}) : (TextList{"d", "c", "b", "a"}));
        ASSERT_EQ(Column(2), Ids);
        G->QUnSort();
        EXPECT_EQ(Column(1), Keys);
        EXPECT_EQ(Column(2), Ids);
    }
}

// Only the column's cells move: the current row stays, with MoveRowOnSort too, and OnRowUpdate
// names no other row.
TEST_F(SortSingleColumnUndoneTest, CurrentRowStaysWithItsRow)
{
    const TextList Keys{"c", "a", "d", "b"};
    for (Integer R = 1; R <= 4; ++R)
        G->SetCells(1, R, Keys[static_cast<size_t>(R - 1)]);
    G->SortSettings()->SingleColumn = true;
    std::pair<Integer, Integer> Upd{-1, -1};
    G->OnRowUpdate = [&](TObject*, Integer O, Integer N) { Upd = {O, N}; };
    for (const bool Move : {true, false}) {
        SCOPED_TRACE(Move);
        G->SetRow(1);
        G->Navigation()->MoveRowOnSort = Move;
        G->Sort(1, Move ? sdAscending : sdDescending);
        EXPECT_EQ(G->Row(), 1);
        if (!Move)
            EXPECT_EQ(Upd, (std::pair<Integer, Integer>{1, 1}));
    }
    G->OnRowUpdate = nullptr;
}

} // namespace

// Grouping sorts the rows by the grouped column for itself: with SingleColumn set for the
// program's sorts, the rows still move whole and every row keeps its own value.
TEST_F(SortSingleColumnUndoneTest, GroupingMovesWholeRowsWithSingleColumnSet)
{
    const TextList Values{"q", "p", "p", "q"}, Ids{"id1", "id2", "id3", "id4"};
    for (Integer R = 1; R <= 4; ++R) {
        G->SetCells(1, R, Values[static_cast<size_t>(R - 1)]);
        G->SetCells(2, R, Ids[static_cast<size_t>(R - 1)]);
    }
    G->SortSettings()->SingleColumn = true;
    G->Group(1);
    G->UnGroup();
    std::vector<std::pair<std::string, std::string>> Rows;
    for (Integer R = 1; R < G->RowCount(); ++R)
        Rows.emplace_back(G->Cells(2, R), G->Cells(1, R));
    std::sort(Rows.begin(), Rows.end());
    EXPECT_EQ(Rows, (std::vector<std::pair<std::string, std::string>>{
                        {"id1", "q"}, {"id2", "p"}, {"id3", "p"}, {"id4", "q"}}));
    EXPECT_TRUE(G->SortSettings()->SingleColumn);
}
