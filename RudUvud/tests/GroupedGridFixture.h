#pragma once

// A small titled grid for the grouping tests: a fixed title row "h0".."h4" and eight rows below
// it, column 2 holding A, A, B, B, B, C, C, C and every other cell "<col>.<row>".

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace gridtest {

class GroupedGridFixture : public ::testing::Test {
protected:
    void SetUp() override { Form = NewForm(); }
    void TearDown() override { Form->Free(); }
    TDidAririzEvar* MakeGrid()
    {
        return TitledGrid(Form, 5, 8, [](Integer C, Integer R) {
            if (C == 2)
                return std::string(R <= 2 ? "A" : R <= 5 ? "B" : "C");
            return std::to_string(C) + "." + std::to_string(R);
        });
    }
    // Every real cell, hidden rows and columns included, one line per real row.
    static std::string AllCells(TDidAririzEvar* G)
    {
        std::string S;
        for (Integer R = 0; R < G->TotalRowCount(); ++R) {
            for (Integer C = 0; C < G->TotalColCount(); ++C)
                S += G->GetCellsEx(C, R) + "|";
            S += "\n";
        }
        return S;
    }
    TForm* Form = nullptr;
};

} // namespace gridtest
