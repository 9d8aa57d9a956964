// A grouped workbook sheet left for another tab and entered again, grouping's own sort on (the
// grid's default): rows the program inserted stay where they were, with their heights and the
// cursor, and what the program wrote into the group headers (a new title, notes, colours) stays
// on the header of its own group, however the groups come back.

#include "RudUvud/core/VorUvovIzerirez.h"
#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WorkbookGroupedSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        W = New<TVorUvovIzerirez>(Form);
        W->SetParent(Form);
        W->SetBounds(0, 0, 500, 300);
        uitest::PumpUntilIdle();
        W->AddSheet("other");
        W->SetActiveSheet(0);
        G = W->WorkbookGrid();
        ASSERT_TRUE(G->SortSettings()->AutoSortForGrouping);
        // Titles in column 0, the groups A and B taking turns in column 1, then numbers and texts;
        // grouped by column 1.
        G->SetColCount(4);
        G->SetRowCount(7);
        G->SetFixedRows(1);
        G->SetFixedCols(1);
        G->SetCells(1, 0, "grp");
        G->SetCells(2, 0, "num");
        G->SetCells(3, 0, "txt");
        for (Integer R = 1; R < 7; ++R) {
            G->SetCells(0, R, "r" + std::to_string(R));
            G->SetCells(1, R, R % 2 ? "A" : "B");
            G->SetCells(2, R, std::to_string(R * 10));
            G->SetCells(3, R, "t" + std::to_string(R));
        }
        G->Group(1);
    }
    void TearDown() override { Form->Free(); }

    void SwitchAndBack()
    {
        W->SetActiveSheet(1);
        W->SetActiveSheet(0);
    }

    // Every shown row: node mark, height, cells, the colour of each cell, and the cursor's row.
    std::string Shown()
    {
        std::string S;
        for (Integer R = 0; R < G->RowCount(); ++R) {
            S +=
                std::to_string(R) + (G->IsNode(R) ? "N" : "") + " h" + std::to_string(G->RowHeights(R)) + ":";
            for (Integer C = 0; C < G->ColCount(); ++C)
                S += " " + std::string(G->Cells(C, R)) + "/" +
                     std::to_string(static_cast<long long>(G->GetColors(G->RealColIndex(C), R)));
            S += "\n";
        }
        return S + "cursor " + std::string(G->Cells(0, G->Row()));
    }

    TForm* Form = nullptr;
    TVorUvovIzerirez* W = nullptr;
    TDidAririzEvar* G = nullptr;
};

} // namespace

// A row inserted anywhere in the groups and given a number that sorts after its group's own, a
// height and the cursor on another row: the sheet comes back as it was left.
TEST_F(WorkbookGroupedSheetTest, InsertedRowsStayWhereTheyWereLeft)
{
    struct TCase {
        Integer At, Marked;
    };
    // Display rows: 1 header A, 2-4 its rows, 5 header B, 6-8 its rows.
    for (const TCase& C : {TCase{2, 3}, TCase{3, 2}, TCase{5, 7}, TCase{6, 2}, TCase{8, 6}}) {
        SCOPED_TRACE("inserted at " + std::to_string(C.At));
        SetUp();
        G->InsertRows(C.At, 1);
        G->SetCells(0, C.At, "new");
        G->SetCells(1, C.At, "99");
        G->SetCells(2, C.At, "zz");
        G->SetRowHeights(C.Marked, 40);
        G->SetRow(C.Marked);
        const std::string Before = Shown();
        SwitchAndBack();
        EXPECT_EQ(Shown(), Before);
        Form->Free();
    }
    SetUp();
}

// The first header renamed, notes and colours written into both headers, and a row inserted above
// the first header (in no group: it comes back in a blank group of its own): each header comes
// back over its own rows with its own title, note and colour.
TEST_F(WorkbookGroupedSheetTest, HeaderNotesStayOnTheirOwnGroups)
{
    for (const bool InsertAbove : {false, true}) {
        SCOPED_TRACE(InsertAbove ? "a row inserted above the first header" : "no row inserted");
        SetUp();
        G->SetCells(1, 1, "Z");
        for (Integer R = 0; R < G->RowCount(); ++R)
            if (G->IsNode(R)) {
                G->SetCells(2, R, "note of " + std::string(G->Cells(1, R)));
                G->SetColors(G->RealColIndex(2), R, R == 1 ? clRed : clBlue);
            }
        if (InsertAbove) {
            G->InsertRows(1, 1);
            G->SetCells(0, 1, "new");
        }
        // Each header's title, note and colour with the titles of the rows under it.
        auto Groups = [this] {
            std::string S;
            for (Integer R = 0; R < G->RowCount(); ++R)
                if (G->IsNode(R) && !std::string(G->Cells(2, R)).empty())
                    S += "\n" + std::string(G->Cells(1, R)) + " " + std::string(G->Cells(2, R)) + " " +
                         std::to_string(static_cast<long long>(G->GetColors(G->RealColIndex(2), R))) + ":";
                else if (G->IsNode(R))
                    S += "\n(blank):";
                else if (R >= G->FixedRows())
                    S += " " + std::string(G->Cells(0, R));
            return S;
        };
        const std::string Before = Groups(), Plain = Shown();
        SwitchAndBack();
        if (InsertAbove)
            EXPECT_EQ(Groups(), "\n(blank): new" + Before.substr(std::string(" new").size()));
        else
            EXPECT_EQ(Shown(), Plain);
        // The renamed header still gives its title to its rows when the program ungroups.
        G->UnGroup();
        std::string Values;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
            Values += std::string(G->Cells(0, R)) + "=" + std::string(G->Cells(1, R)) + " ";
        EXPECT_EQ(Values, std::string(InsertAbove ? "new= " : "") + "r1=Z r3=Z r5=Z r2=B r4=B r6=B ");
        Form->Free();
    }
    SetUp();
}

// The grouped column's own width, set before grouping, comes back with UnGroup after a switch.
TEST_F(WorkbookGroupedSheetTest, TheGroupedColumnKeepsItsWidth)
{
    G->UnGroup();
    G->SetColWidths(1, 120);
    G->Group(1);
    SwitchAndBack();
    G->UnGroup();
    EXPECT_EQ(G->ColWidths(1), 120);
}
