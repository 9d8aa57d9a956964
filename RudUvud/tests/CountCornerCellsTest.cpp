// A cell whose row and column a smaller row count and a smaller column count both cut comes back
// with them when both counts grow again, whichever count is changed first either way.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace countcorner {

// Every shown cell, row by row.
std::string Shown(TDidAririzEvar* G)
{
    std::string S;
    for (Integer R = 0; R < G->RowCount(); ++R) {
        for (Integer C = 0; C < G->ColCount(); ++C)
            S += std::string(C ? "|" : "") + std::string(G->Cells(G->RealColIndex(C), R));
        S += "\n";
    }
    return S;
}

TEST(CountCornerCells, ACellWhoseRowAndColumnAreBothCutComesBack)
{
    struct TCase {
        const char* Name;
        bool ColsCutFirst, ColsBackFirst;
        Integer HiddenRow, HiddenCol; // -1: none
    } Cases[] = {
        {"rows cut, columns cut, rows back, columns back", false, false, -1, -1},
        {"columns cut, rows cut, columns back, rows back", true, true, -1, -1},
        {"rows cut, columns cut, columns back, rows back", false, true, -1, -1},
        {"as the first, a row and a column hidden", false, false, 2, 1},
        {"as the second, a row and a column hidden", true, true, 1, 2},
    };
    TForm* Form = gridtest::NewForm();
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 6, 6);
        for (Integer R = 0; R < 6; ++R)
            for (Integer C = 0; C < 6; ++C)
                G->SetCells(C, R, "c" + std::to_string(C) + "r" + std::to_string(R));
        if (K.HiddenRow >= 0)
            G->HideRow(K.HiddenRow);
        if (K.HiddenCol >= 0)
            G->HideColumn(K.HiddenCol);
        const std::string Before = Shown(G);
        const Integer Rows = G->RowCount(), Cols = G->ColCount();
        if (K.ColsCutFirst) {
            G->SetColCount(3);
            G->SetRowCount(3);
        } else {
            G->SetRowCount(3);
            G->SetColCount(3);
        }
        if (K.ColsBackFirst) {
            G->SetColCount(Cols);
            G->SetRowCount(Rows);
        } else {
            G->SetRowCount(Rows);
            G->SetColCount(Cols);
        }
        EXPECT_EQ(Shown(G), Before);
        G->Free();
    }
    Form->Free();
}

} // namespace countcorner
