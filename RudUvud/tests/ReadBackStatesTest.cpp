// Every way a grid's contents leave it and come back, over random grid states: grouped,
// sub-grouped and contracted, hidden rows and columns anywhere (beside the grouped column too),
// merged blocks, filters, sorts and nodes. The grid written and read back into itself, and the
// workbook's sheet left and entered again, hold every real cell where a twin grid that stayed put
// holds it, each cell found by its own text; the grouping comes back with them.
//
// GRID_READBACK_SEEDS=<n> runs more states than the default.

#include "RudUvud/core/VorUvovIzerirez.h"
#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/RandomGridStates.h"

#include "platform/rtl/Streams.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct TTrip {
    const char* Name;
    std::function<void(TDidAririzEvar*, const std::string&)> Run;
    // The binary stream carries a block's text with its base cell only: its covered cells come
    // back empty. The text formats leave every covered cell what it held.
    bool EmptiesCovered = false;
};

const std::vector<TTrip>& Trips()
{
    static const std::vector<TTrip> T = {
        {"binary stream",
         [](TDidAririzEvar* G, const std::string&) {
             TMemoryStream S;
             G->SaveToBinStream(&S);
             S.SetPosition(0);
             G->LoadFromBinStream(&S);
         },
         true},
        {"binary file",
         [](TDidAririzEvar* G, const std::string& Path) {
             G->SaveToBinFile(Path);
             G->LoadFromBinFile(Path);
         },
         true},
        {"native file",
         [](TDidAririzEvar* G, const std::string& Path) {
             G->SaveToFile(Path);
             G->LoadFromFile(Path);
         }},
        {"native stream",
         [](TDidAririzEvar* G, const std::string&) {
             TMemoryStream S;
             G->SaveToStream(&S);
             S.SetPosition(0);
             G->LoadFromStream(&S);
         }},
        {"CSV",
         [](TDidAririzEvar* G, const std::string& Path) {
             G->SaveToCSV(Path);
             G->LoadFromCSV(Path);
         }},
        {"XML",
         [](TDidAririzEvar* G, const std::string& Path) {
             G->SaveToXML(Path, "LIST", "REC", nullptr, true);
             G->LoadFromXML(Path);
         }},
        {"fixed width",
         [](TDidAririzEvar* G, const std::string& Path) {
             std::vector<Integer> Widths;
             G->SaveToFixed(Path, Widths);
             std::vector<Integer> Positions{1};
             for (const Integer W : Widths)
                 Positions.push_back(Positions.back() + W);
             G->LoadFromFixed(Path, Positions);
         }},
    };
    return T;
}

class ReadBackStatesTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    static int Seeds()
    {
        const char* E = std::getenv("GRID_READBACK_SEEDS");
        return E ? std::max(1, std::atoi(E)) : 24;
    }
    TDidAririzEvar* NewGrid()
    {
        return gridtest::NewShownGrid(Form, gridstates::Cols, gridstates::DataRows + 1);
    }
    TForm* Form = nullptr;
};

} // namespace

TEST_F(ReadBackStatesTest, EveryRealCellComesBackToItsOwnRowAndColumn)
{
    // A folder of its own: parallel runs never share the file.
    const uitest::TempFolder Temp{"read-back-states"};
    const std::string Path = Temp.File("grid");
    int Failed = 0;
    for (int Seed = 1; Seed <= Seeds() && Failed < 5; ++Seed) {
        const gridstates::TState S = gridstates::Draw(static_cast<unsigned>(Seed));
        for (const TTrip& Trip : Trips()) {
            SCOPED_TRACE("seed " + std::to_string(Seed) + ", " + Trip.Name + ": " + S.Describe());
            TDidAririzEvar* G = NewGrid();
            TDidAririzEvar* Twin = NewGrid();
            gridstates::Lay(G, S);
            gridstates::Lay(Twin, S);
            Trip.Run(G, Path);
            const std::string Got = gridstates::Grouping(G), Want = gridstates::Grouping(Twin);
            EXPECT_EQ(Got, Want) << "the grouping comes back";
            const std::string GotCells = gridstates::Plain(G);
            gridstates::Plain(Twin);
            const std::string WantCells = gridstates::Plain(Twin, !Trip.EmptiesCovered);
            EXPECT_EQ(GotCells, WantCells);
            Failed += Got != Want || GotCells != WantCells;
            G->Free();
            Twin->Free();
        }
    }
}

TEST_F(ReadBackStatesTest, AWorkbookSheetLeftAndEnteredAgainKeepsEveryCell)
{
    auto NewBook = [this] {
        auto* W = New<TVorUvovIzerirez>(Form);
        W->SetParent(Form);
        W->SetBounds(0, 0, 500, 300);
        uitest::PumpUntilIdle();
        return W;
    };
    int Failed = 0;
    for (int Seed = 1; Seed <= Seeds() && Failed < 5; ++Seed) {
        TVorUvovIzerirez* W = NewBook();
        TVorUvovIzerirez* Twin = NewBook();
        gridstates::TState S = gridstates::Draw(static_cast<unsigned>(Seed));
        // A stored sheet comes back with its nodes expanded, and with every row and column shown.
        if (S.Grouping == 3)
            S.Grouping = 1;
        SCOPED_TRACE("seed " + std::to_string(Seed) + ": " + S.Describe());
        TDidAririzEvar* G = W->WorkbookGrid();
        TDidAririzEvar* T = Twin->WorkbookGrid();
        gridstates::Lay(G, S);
        gridstates::Lay(T, S);
        W->SetActiveSheet(1);
        W->SetActiveSheet(0);
        const std::string Got = gridstates::Grouping(G), Want = gridstates::Grouping(T);
        EXPECT_EQ(Got, Want) << "the sheet comes back grouped as it was left";
        const std::string GotCells = gridstates::Plain(G);
        gridstates::Plain(T);
        // The sheet is kept as a cell stream: covered cells come back empty.
        const std::string WantCells = gridstates::Plain(T, false);
        EXPECT_EQ(GotCells, WantCells);
        Failed += Got != Want || GotCells != WantCells;
        W->Free();
        Twin->Free();
    }
}
