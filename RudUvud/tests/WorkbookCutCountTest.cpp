// A sheet of the workbook never shows what another sheet held: rows and columns a smaller count
// cut from one sheet stay with it and do not turn up in a new sheet opened in the same grid.

#include "RudUvud/core/VorUvovIzerirez.h"
#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace workbookcut {

TEST(WorkbookCutCount, ANewSheetShowsNothingAnotherSheetCut)
{
    struct TCase {
        const char* Name;
        Integer Rows, Cols; // the first sheet's counts after it was filled; 0: left as it was
    } Cases[] = {
        {"rows cut", 3, 0},
        {"columns cut", 0, 2},
        {"both cut", 4, 3},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TForm* Form = gridtest::NewForm();
        auto* W = New<TVorUvovIzerirez>(Form);
        W->SetParent(Form);
        W->SetBounds(0, 0, 500, 300);
        uitest::PumpUntilIdle();
        TDidAririzEvar* G = W->WorkbookGrid();
        const Integer Rows = G->RowCount(), Cols = G->ColCount();
        for (Integer R = 0; R < Rows; ++R)
            for (Integer C = 0; C < Cols; ++C)
                G->SetCells(C, R, "first" + std::to_string(C) + "," + std::to_string(R));
        if (K.Rows)
            G->SetRowCount(K.Rows);
        if (K.Cols)
            G->SetColCount(K.Cols);
        W->SetActiveSheet(1);
        ASSERT_EQ(G->RowCount(), Rows);
        ASSERT_EQ(G->ColCount(), Cols);
        std::string Seen;
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (!std::string(G->Cells(C, R)).empty())
                    Seen +=
                        std::to_string(C) + "," + std::to_string(R) + "=" + std::string(G->Cells(C, R)) + " ";
        EXPECT_EQ(Seen, "") << "the new second sheet";
        Form->Free();
    }
}

} // namespace workbookcut
