// The grid's spreadsheet exchange through the automation server (SaveToXLS and LoadFromXLS, and
// the named sheet's pair) over the random grid states of the grid's read-back round trips:
// grouped, sub-grouped and contracted, hidden rows and columns, merged blocks, filters, sorts,
// nodes and footers. Read back, every real cell is where a twin grid that stayed put holds it, and
// the grouping comes back (see RudUvud/tests/ReadBackTrips.h).
//
// GRID_READBACK_SEEDS=<n> runs more states than the default.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/ReadBackTrips.h"
#include "RudUvud/xlsadapter/bridge/XlsAutomationBridge.h"

#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using readback::TPlace;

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
    const std::vector<readback::TTrip> Trips = {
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
    readback::CheckTrips(
        Trips, [this] { return gridtest::NewShownGrid(Form, gridstates::Cols, gridstates::DataRows + 1); },
        Temp.File("grid.xls"));
}
