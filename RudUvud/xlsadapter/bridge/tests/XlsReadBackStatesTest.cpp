// The grid's spreadsheet exchange through the automation server (SaveToXLS and LoadFromXLS, and
// the named sheet's pair), and the grid bridge's export and import with each of its ways of
// numbering and writing the cells, over the random grid states of the grid's read-back round trips:
// grouped, sub-grouped and contracted, hidden rows and columns, merged blocks, filters, sorts,
// nodes and footers. Read back, every real cell is where a twin grid that stayed put holds it, and
// the grouping comes back (see RudUvud/tests/ReadBackTrips.h).
//
// GRID_READBACK_SEEDS=<n> runs more states than the default.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/ReadBackTrips.h"
#include "RudUvud/xlsadapter/VovMessages.h"
#include "RudUvud/xlsadapter/XlsFile.h"
#include "RudUvud/xlsadapter/bridge/XlsAutomationBridge.h"
#include "RudUvud/xlsadapter/bridge/XlsGridBridge.h"

#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using readback::TPlace;

// The bridge's export and import of the grid, with the options Set gives: a bridge of the grid's
// own for each.
readback::TTrip BridgeTrip(const char* Name, std::function<void(TDozAzevIzaroIO*)> Set)
{
    auto Bridge = [Set](TDidAririzEvar* G) {
        auto* IO = New<TDozAzevIzaroIO>(G);
        IO->SetDidAririzEvar(G);
        IO->Options()->ExportOverwrite = omAlways;
        Set(IO);
        return IO;
    };
    readback::TTrip Trip{Name, [Bridge](TDidAririzEvar* G, TPlace& P) { Bridge(G)->XLSExport(P.Path); },
                         [Bridge](TDidAririzEvar* G, TPlace& P) { Bridge(G)->XLSImport(P.Path); }};
    // A workbook holds the plain grid: its import lays the grouping on anew over what it read.
    Trip.GroupsAnew = true;
    return Trip;
}

class XlsReadBackStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterXlsOleServer();
        Form = gridtest::NewForm();
    }
    void TearDown() override
    {
        Form->Free();
        UnregisterOleServer("Excel.Application");
    }
    TForm* Form = nullptr;
};

} // namespace

TEST_F(XlsReadBackStatesTest, EveryRealCellComesBackToItsOwnRowAndColumn)
{
    const uitest::TempFolder Temp{"xls-read-back-states"};
    std::vector<readback::TTrip> Trips = {
        {"workbook", [](TDidAririzEvar* G, TPlace& P) { G->SaveToXLS(P.Path, true); },
         [](TDidAririzEvar* G, TPlace& P) { G->LoadFromXLS(P.Path); }},
        {"named sheet",
         [](TDidAririzEvar* G, TPlace& P) {
             // A sheet of an earlier state would keep the cells this grid does not reach.
             std::filesystem::remove(P.Path);
             G->SaveToXLSSheet(P.Path, "Grid");
         },
         [](TDidAririzEvar* G, TPlace& P) { G->LoadFromXLSSheet(P.Path, "Grid"); }},
    };
    // A workbook holds the plain grid: its read lays the grouping on anew over what it read.
    for (readback::TTrip& Trip : Trips)
        Trip.GroupsAnew = true;
    readback::CheckTrips(
        Trips, [this] { return gridtest::NewShownGrid(Form, gridstates::Cols, gridstates::DataRows + 1); },
        Temp.File("grid.xls"));
}

TEST_F(XlsReadBackStatesTest, TheGridBridgeGivesEveryRealCellBackToItsOwnRowAndColumn)
{
    const uitest::TempFolder Temp{"xls-bridge-read-back-states"};
    const std::vector<readback::TTrip> Trips = {
        BridgeTrip("bridge", [](TDozAzevIzaroIO*) {}),
        // Every real column, the fixed cells too, wide texts, and the nodes read from the outline.
        BridgeTrip("bridge, hidden columns and fixed cells",
                   [](TDozAzevIzaroIO* IO) {
                       IO->Options()->ExportHiddenColumns = true;
                       IO->Options()->ImportCellProperties = true;
                       IO->SetGridStartRow(0);
                       IO->SetGridStartCol(0);
                   }),
        // Plain strings with no looks, placed away from the sheet's corner.
        BridgeTrip("bridge, plain strings at C2",
                   [](TDozAzevIzaroIO* IO) {
                       IO->Options()->ExportCellFormats = false;
                       IO->Options()->ImportCellFormats = false;
                       IO->Options()->ExportCellProperties = false;
                       IO->Options()->ExportCellSizes = false;
                       IO->Options()->ImportCellSizes = false;
                       IO->SetXlsStartRow(2);
                       IO->SetXlsStartCol(3);
                   }),
    };
    readback::CheckTrips(
        Trips, [this] { return gridtest::NewShownGrid(Form, gridstates::Cols, gridstates::DataRows + 1); },
        Temp.File("grid.xls"));
}

// A sheet cannot hold a grouping: another program finds in it the grid plain, every value in its
// own row and the grouped column in its place, with the row hidden by hand hidden; the grid
// written stays grouped and contracted.
TEST_F(XlsReadBackStatesTest, AnotherProgramFindsAGroupedGridPlainInTheBridgesSheet)
{
    const uitest::TempFolder Temp{"xls-bridge-plain-sheet"};
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, gridstates::Cols, gridstates::DataRows + 1);
    gridstates::Fill(G);
    G->HideRow(2);
    G->Group(gridstates::GroupBy);
    G->ContractAll();
    auto* IO = New<TDozAzevIzaroIO>(Form);
    IO->SetDidAririzEvar(G);
    IO->SetGridStartRow(0);
    IO->SetGridStartCol(0);
    const std::string Path = Temp.File("grouped.xls");
    const Integer Shown = G->RowCount();
    IO->XLSExport(Path);
    EXPECT_EQ(gridstates::Grouping(G), std::to_string(gridstates::GroupBy));
    EXPECT_EQ(G->RowCount(), Shown) << "the groups stay contracted";

    std::unique_ptr<TExcelFile> X = NewXlsFile(nullptr);
    X->Connect();
    X->OpenFile(Path);
    X->SetActiveSheet(1);
    std::string Sheet, Hidden;
    for (Integer R = 1; R <= X->MaxRow(); ++R) {
        for (Integer C = 1; C <= X->MaxCol(); ++C)
            Sheet += WideToAnsi(VariantToString(X->GetCellValue(R, C))) + "|";
        Sheet += "\n";
        if (X->GetRowHidden(R))
            Hidden += std::to_string(R) + " ";
    }
    X->CloseFile();
    X->Disconnect();
    TDidAririzEvar* Want = gridtest::NewShownGrid(Form, gridstates::Cols, gridstates::DataRows + 1);
    gridstates::Fill(Want);
    std::string Plain;
    for (Integer R = 0; R < Want->RowCount(); ++R) {
        for (Integer C = 0; C < Want->ColCount(); ++C)
            Plain += Want->Cells(C, R) + "|";
        Plain += "\n";
    }
    EXPECT_EQ(Sheet, Plain);
    EXPECT_EQ(Hidden, "3 ") << "the sheet row of real row 2";
}
