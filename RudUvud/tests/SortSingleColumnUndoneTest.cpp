// A single-column sort is taken back by QUnSort like any other: the column's cells go back to
// the first order, the other columns never moved.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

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
    std::vector<std::string> Column(Integer ACol)
    {
        std::vector<std::string> V;
        for (Integer R = 1; R < G->RowCount(); ++R)
            V.push_back(G->Cells(ACol, R));
        return V;
    }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

using TextList = std::vector<std::string>;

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
