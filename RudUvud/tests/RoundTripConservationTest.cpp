// Every writer of the grid read back by its own reader into a grid laid out like the one that
// wrote it: each text must come back to the cell it was written from, and no cell may receive a
// text that belonged to another cell, whatever the fixed columns and rows (left, right, footer),
// hidden columns and rows, and the options that write the fixed and hidden cells.

#include "RudUvud/tests/ExchangeTestGrid.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TSaveLoad = std::function<void(TDidAririzEvar*, TDidAririzEvar*)>;

std::string Text(Integer C, Integer R)
{
    return "c" + std::to_string(C) + "r" + std::to_string(R);
}

struct TLayout {
    Integer FixedCols, RightCols, FixedRows, Footers;
    std::vector<Integer> HiddenCols; // real columns
    std::vector<Integer> HiddenRows;
};

std::string Describe(const TLayout& L)
{
    std::string S = "left " + std::to_string(L.FixedCols) + " right " + std::to_string(L.RightCols) +
                    " top " + std::to_string(L.FixedRows) + " footer " + std::to_string(L.Footers) +
                    " hidden cols";
    for (Integer C : L.HiddenCols)
        S += " " + std::to_string(C);
    S += " hidden rows";
    for (Integer R : L.HiddenRows)
        S += " " + std::to_string(R);
    return S;
}

class RoundTripConservation : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

const std::string File = exchangetest::TempPath("round_trip", ".dat");

const std::pair<const char*, TSaveLoad> Formats[] = {
    {"native file",
     [](TDidAririzEvar* A, TDidAririzEvar* B) {
         A->SaveToFile(File);
         B->LoadFromFile(File);
     }},
    {"native stream",
     [](TDidAririzEvar* A, TDidAririzEvar* B) {
         TStringStream S;
         A->SaveToStream(&S);
         S.SetPosition(0);
         B->LoadFromStream(&S);
     }},
    {"cell stream file",
     [](TDidAririzEvar* A, TDidAririzEvar* B) {
         A->SaveToBinFile(File);
         B->LoadFromBinFile(File);
     }},
    {"cell stream",
     [](TDidAririzEvar* A, TDidAririzEvar* B) {
         TStringStream S;
         A->SaveToBinStream(&S);
         S.SetPosition(0);
         B->LoadFromOwnBinStream(&S);
     }},
    {"fixed width",
     [](TDidAririzEvar* A, TDidAririzEvar* B) {
         std::vector<Integer> Widths;
         A->SaveToFixed(File, Widths);
         std::vector<Integer> Positions{1};
         for (Integer W : Widths)
             Positions.push_back(Positions.back() + W);
         B->LoadFromFixed(File, Positions);
     }},
    {"XML",
     [](TDidAririzEvar* A, TDidAririzEvar* B) {
         A->SaveToXML(File, "LIST", "REC", nullptr, true);
         B->LoadFromXML(File);
     }},
    {"CSV",
     [](TDidAririzEvar* A, TDidAririzEvar* B) {
         A->SaveToCSV(File);
         B->LoadFromCSV(File);
     }},
};

// The conservation oracle over a table of layouts: a cell of the reading grid holds either its
// own former text or the text the writing grid had in the same cell, and the grid keeps its size.
TEST_F(RoundTripConservation, EveryTextComesBackToItsOwnCellAndNoOther)
{
    const Integer Cols = 7, Rows = 6;
    const std::vector<TLayout> Layouts = {
        {1, 1, 1, 1, {}, {}},     {1, 1, 1, 1, {1}, {}},     {1, 1, 1, 1, {5}, {}},
        {1, 1, 1, 1, {2, 4}, {}}, {0, 1, 0, 1, {0}, {}},     {0, 2, 1, 0, {4}, {}},
        {2, 0, 0, 2, {3}, {}},    {1, 1, 1, 1, {}, {2}},     {1, 1, 1, 1, {1, 5}, {1, 4}},
        {1, 0, 1, 0, {6}, {}},    {0, 0, 0, 0, {0, 6}, {0}}, {1, 1, 1, 1, {6}, {}},
    };
    for (const auto& [Format, Run] : Formats)
        for (const TLayout& L : Layouts)
            for (const bool IncFixed : {true, false})
                for (const bool IncHidden : {true, false}) {
                    const std::string Case = std::string(Format) + ", " + Describe(L) +
                                             (IncFixed ? ", fixed cells written" : "") +
                                             (IncHidden ? ", hidden columns written" : "");
                    TDidAririzEvar* A = gridtest::NewShownGrid(Form, Cols, Rows);
                    TDidAririzEvar* B = gridtest::NewShownGrid(Form, Cols, Rows);
                    for (TDidAririzEvar* X : {A, B}) {
                        X->SetFixedCols(L.FixedCols);
                        X->SetFixedRows(L.FixedRows);
                        X->SetFixedRightCols(L.RightCols);
                        X->SetFixedFooters(L.Footers);
                        X->SetIncludeFixedCells(IncFixed);
                        X->SetIncludeHiddenColumns(IncHidden);
                        for (Integer C = 0; C < Cols; ++C)
                            for (Integer R = 0; R < Rows; ++R)
                                X->SetCells(C, R, X == A ? Text(C, R) : "keep");
                        for (Integer R : L.HiddenRows)
                            X->HideRow(R);
                        for (Integer C : L.HiddenCols)
                            X->HideColumn(C);
                    }
                    const Integer ColsBefore = B->ColCount(), RowsBefore = B->RowCount();
                    std::vector<std::vector<std::string>> Written(Cols), Kept(Cols);
                    for (Integer C = 0; C < Cols; ++C)
                        for (Integer R = 0; R < Rows; ++R) {
                            Written[C].push_back(A->Cells(C, R));
                            Kept[C].push_back(B->Cells(C, R));
                        }
                    try {
                        Run(A, B);
                    } catch (const std::exception& E) {
                        ADD_FAILURE() << Case << ": threw " << E.what();
                    }
                    std::string Wrong;
                    Integer Came = 0;
                    for (Integer C = 0; C < Cols; ++C)
                        for (Integer R = 0; R < Rows; ++R) {
                            const std::string Got = B->Cells(C, R);
                            if (Got == Written[C][R] && Got != Kept[C][R])
                                ++Came;
                            else if (Got != Kept[C][R] && Got != Written[C][R])
                                Wrong += " (" + std::to_string(C) + "," + std::to_string(R) + ")=" + Got;
                        }
                    EXPECT_EQ(Wrong, "") << Case << ": real cells holding a text that is not theirs";
                    EXPECT_GT(Came, 0) << Case << ": nothing came back";
                    EXPECT_EQ(B->ColCount(), ColsBefore) << Case;
                    EXPECT_EQ(B->RowCount(), RowsBefore) << Case;
                    A->Free();
                    B->Free();
                }
}

} // namespace
