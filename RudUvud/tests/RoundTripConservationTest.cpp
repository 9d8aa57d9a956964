// Every writer of the grid read back by its own reader into a grid laid out like the one that
// wrote it: each text must come back to the cell it was written from, and no cell may receive a
// text that belonged to another cell, whatever the fixed columns and rows (left, right, footer),
// hidden columns and rows, and the options that write the fixed and hidden cells.

#include "RudUvud/tests/ExchangeTestGrid.h"

#include "platform/rtl/Guards.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using exchangetest::Text;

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

using TFormat = exchangetest::TSaveLoadFormat;
const std::vector<TFormat> Formats = exchangetest::SaveLoadFormats();

// One round trip of a layout: a cell of the reading grid holds either its own former text or the
// text the writing grid had in the same cell, and the grid keeps its size. Returns what went wrong.
std::string RoundTrip(TForm* Form, const TFormat& F, const TLayout& L, bool IncFixed, bool IncHidden)
{
    const Integer Cols = 7, Rows = 6;
    const std::string Case = std::string(F.Name) + ", " + Describe(L) +
                             (IncFixed ? ", fixed cells written" : "") +
                             (IncHidden ? ", hidden columns written" : "");
    TDidAririzEvar* A = gridtest::NewShownGrid(Form, Cols, Rows);
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, Cols, Rows);
    TScopeExit Free([&] {
        A->Free();
        B->Free();
    });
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
    // A writer with no cell to write (every column it writes is hidden) brings nothing back.
    const bool Writes =
        A->GetSaveColCount() + (IncHidden && F.WritesHidden ? A->NumHiddenColumns() : 0) > 0 &&
        A->GetSaveRowCount() > 0;
    std::vector<std::vector<std::string>> Written(Cols), Kept(Cols);
    for (Integer C = 0; C < Cols; ++C)
        for (Integer R = 0; R < Rows; ++R) {
            Written[C].push_back(A->Cells(C, R));
            Kept[C].push_back(B->Cells(C, R));
        }
    std::string Found;
    try {
        F.Run(A, B);
    } catch (const std::exception& E) {
        // A file with no cell in it may be refused, as long as the reading grid keeps everything.
        if (Writes)
            Found += " threw " + std::string(E.what()) + ";";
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
    if (!Wrong.empty())
        Found += " real cells holding a text that is not theirs:" + Wrong + ";";
    if (Writes && Came == 0)
        Found += " nothing came back;";
    if (B->ColCount() != ColsBefore || B->RowCount() != RowsBefore)
        Found += " the grid is " + std::to_string(B->ColCount()) + " x " + std::to_string(B->RowCount()) +
                 ", was " + std::to_string(ColsBefore) + " x " + std::to_string(RowsBefore) + ";";
    return Found.empty() ? Found : Case + ":" + Found;
}

// The conservation oracle over a table of layouts.
TEST_F(RoundTripConservation, EveryTextComesBackToItsOwnCellAndNoOther)
{
    const std::vector<TLayout> Layouts = {
        {1, 1, 1, 1, {}, {}},     {1, 1, 1, 1, {1}, {}},     {1, 1, 1, 1, {5}, {}},
        {1, 1, 1, 1, {2, 4}, {}}, {0, 1, 0, 1, {0}, {}},     {0, 2, 1, 0, {4}, {}},
        {2, 0, 0, 2, {3}, {}},    {1, 1, 1, 1, {}, {2}},     {1, 1, 1, 1, {1, 5}, {1, 4}},
        {1, 0, 1, 0, {6}, {}},    {0, 0, 0, 0, {0, 6}, {0}}, {1, 1, 1, 1, {6}, {}},
    };
    for (const TFormat& F : Formats)
        for (const TLayout& L : Layouts)
            for (const bool IncFixed : {true, false})
                for (const bool IncHidden : {true, false})
                    EXPECT_EQ(RoundTrip(Form, F, L, IncFixed, IncHidden), "");
}

// A layout drawn from a seed: fixed columns on either side, fixed rows and footers, and hidden
// columns of one of these kinds in turn: every normal column, every column left of the fixed ones
// on the right, every column right of the fixed ones on the left, all but one column, any set.
// Some layouts hide rows too.
TLayout GenerateLayout(unsigned Seed)
{
    const Integer Cols = 7;
    std::mt19937 Rng(Seed);
    auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
    TLayout L{Pick(3), Pick(3), Pick(2), Pick(2), {}, {}};
    std::vector<bool> Hide(Cols, false);
    const Integer FirstRight = Cols - L.RightCols;
    switch (Seed % 5) {
    case 0:
        for (Integer C = L.FixedCols; C < FirstRight; ++C)
            Hide[C] = true;
        break;
    case 1:
        for (Integer C = 0; C < FirstRight; ++C)
            Hide[C] = true;
        break;
    case 2:
        for (Integer C = L.FixedCols; C < Cols; ++C)
            Hide[C] = true;
        break;
    case 3: {
        const Integer Keep = Pick(Cols);
        for (Integer C = 0; C < Cols; ++C)
            Hide[C] = C != Keep;
        break;
    }
    default:
        for (Integer C = 0; C < Cols; ++C)
            Hide[C] = Pick(5) < 2;
        break;
    }
    // Hidden from the right, so that every index is still the column's real one when it is hidden.
    for (Integer C = Cols - 1; C >= 0; --C)
        if (Hide[C])
            L.HiddenCols.push_back(C);
    if (Pick(3) == 0)
        for (Integer R = 5; R >= 0; --R)
            if (Pick(4) == 0)
                L.HiddenRows.push_back(R);
    return L;
}

unsigned EnvNumber(const char* Name, unsigned Default)
{
    const char* V = std::getenv(Name);
    return V && *V ? static_cast<unsigned>(std::strtoul(V, nullptr, 10)) : Default;
}

// The same oracle over generated layouts, every format and every choice of what is written.
// GRID_ROUNDTRIP_LAYOUTS sets the number of layouts (default 16), GRID_ROUNDTRIP_SEED the first seed.
TEST_F(RoundTripConservation, GeneratedLayoutsKeepEveryText)
{
    const unsigned Count = EnvNumber("GRID_ROUNDTRIP_LAYOUTS", 16),
                   First = EnvNumber("GRID_ROUNDTRIP_SEED", 1);
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Count && Failed < 5; ++Seed) {
        const TLayout L = GenerateLayout(Seed);
        for (const TFormat& F : Formats)
            for (const bool IncFixed : {true, false})
                for (const bool IncHidden : {true, false}) {
                    const std::string Found = RoundTrip(Form, F, L, IncFixed, IncHidden);
                    if (!Found.empty()) {
                        ADD_FAILURE() << "seed " << Seed << ", " << Found;
                        ++Failed;
                    }
                }
    }
}

} // namespace
