#pragma once

// Small titled grids for the grouping tests. MakeGrid: a fixed title row "h0".."h4" and eight rows
// below it, column 2 holding A, A, B, B, B, C, C, C and every other cell "<col>.<row>". IdGrid: each
// row's id "r<n>" in column 1 and its group value in column 2 (A, B, C in turn), to follow every
// data row through the grouping calls (and x or y in column 3 for sub-groups).

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace gridtest {

class GroupedGridFixture : public ::testing::Test {
protected:
    // The grid's size and every shown cell, one line per display row.
    static std::string ShownCells(TDidAririzEvar* G)
    {
        std::string S = std::to_string(G->ColCount()) + " x " + std::to_string(G->RowCount()) + "\n";
        for (Integer R = 0; R < G->RowCount(); ++R) {
            for (Integer C = 0; C < G->ColCount(); ++C)
                S += G->Cells(C, R) + "|";
            S += "\n";
        }
        return S;
    }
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
    // Column 1 the row's id "r<n>", column 2 its group value ("A" + n mod 3), with SubColumn
    // column 3 a value to sub-group by ("x" for an odd n, "y" for an even one), the others
    // "<col>.<row>"; Value gets each id's group value.
    TDidAririzEvar* IdGrid(Integer Cols, Integer DataRows, bool SubColumn = false)
    {
        Value.clear();
        return TitledGrid(Form, Cols, DataRows, [this, SubColumn](Integer C, Integer R) {
            const std::string V(1, static_cast<char>('A' + R % 3));
            Value["r" + std::to_string(R)] = V;
            if (C == 1)
                return "r" + std::to_string(R);
            if (C == 2)
                return V;
            if (C == 3 && SubColumn)
                return std::string(R % 2 ? "x" : "y");
            return std::to_string(C) + "." + std::to_string(R);
        });
    }
    // The same grouped by column 2, sorted by it first: A r3 r6 | B r1 r4 | C r2 r5 for six rows.
    TDidAririzEvar* GroupedIdGrid(Integer Cols, Integer DataRows)
    {
        TDidAririzEvar* G = IdGrid(Cols, DataRows);
        G->SortSettings()->AutoSortForGrouping = true;
        G->Group(2);
        return G;
    }
    // Ungrouped: each data row's value of column 2 by its id in column 1; a row holding neither
    // an id nor nothing is a group header left behind.
    static std::map<std::string, std::string> ValuesById(TDidAririzEvar* G)
    {
        std::map<std::string, std::string> Got;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R) {
            const std::string Id = G->Cells(1, R);
            EXPECT_TRUE(Id.empty() || Id[0] == 'r') << "group header " << Id << " left at row " << R;
            if (!Id.empty() && Id[0] == 'r')
                Got[Id] = G->Cells(2, R);
        }
        return Got;
    }
    // The last row a footer whose column 1 figure the program works out (OnFooterCalc).
    static void FooterByProgram(TDidAririzEvar* G)
    {
        G->FloatingFooter()->SetVisible(true);
        G->SetFixedFooters(1);
        G->GetCellProperties(1, G->RowCount() - 1)->SetCalcType(acCUSTOM);
    }
    // A call cancelled late: Prepare gives a grid brought up to the call, on which Call runs
    // twice: once to count the footer figure handler's calls, then on a grid prepared anew with
    // the handler cancelling at the last of them. Check looks at the grid the cancel left.
    static void CancelAtLastFooterCalc(const std::function<TDidAririzEvar*()>& Prepare,
                                       const std::function<void(TDidAririzEvar*)>& Call,
                                       const std::function<void(TDidAririzEvar*)>& Check)
    {
        int Calls = 0;
        {
            TDidAririzEvar* G = Prepare();
            G->OnFooterCalc = [&Calls](TObject*, Integer, Integer, AnsiString&) { ++Calls; };
            Call(G);
            G->OnFooterCalc = nullptr;
            G->Free();
        }
        ASSERT_GE(Calls, 2) << "the call works out the footer once at most";
        TDidAririzEvar* G = Prepare();
        int N = 0;
        G->OnFooterCalc = [&N, Calls](TObject*, Integer, Integer, AnsiString&) {
            if (++N == Calls)
                Abort();
        };
        EXPECT_THROW(Call(G), EAbort);
        G->OnFooterCalc = nullptr;
        Check(G);
        G->Free();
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
    std::map<std::string, std::string> Value; // IdGrid's group value by id
};

} // namespace gridtest
