// Every way a grid's contents leave it and come back, over random grid states: grouped,
// sub-grouped and contracted, hidden rows and columns anywhere (beside the grouped column too, and
// hidden once grouped), merged blocks, filters, sorts and nodes. The grid written and read back
// into itself, and the workbook's sheet left and entered again, hold every real cell where a twin
// grid that stayed put holds it, each cell found by its own text; the grouping comes back with
// them, the group headers' texts where they stood. The binary stream,
// which holds the hidden columns and rows, read into a fresh grid equals it read back into the
// writer (see ReadBackTrips.h).
//
// GRID_READBACK_SEEDS=<n> runs more states than the default.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/core/VorUvovIzerirez.h"
#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/RandomGridStates.h"
#include "RudUvud/tests/ReadBackTrips.h"

#include "platform/rtl/Streams.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using readback::TPlace;

const std::vector<readback::TTrip>& Trips()
{
    static const std::vector<readback::TTrip> T = {
        {"binary stream",
         [](TDidAririzEvar* G, TPlace& P) {
             TStringStream S("");
             G->SaveToBinStream(&S);
             P.Bytes = S.DataString();
         },
         [](TDidAririzEvar* G, TPlace& P) {
             TStringStream S(P.Bytes);
             G->LoadFromBinStream(&S);
         },
         true, true, false, false, true},
        {"binary file", [](TDidAririzEvar* G, TPlace& P) { G->SaveToBinFile(P.Path); },
         [](TDidAririzEvar* G, TPlace& P) { G->LoadFromBinFile(P.Path); }, true, true, false, false, true},
        {"native file", [](TDidAririzEvar* G, TPlace& P) { G->SaveToFile(P.Path); },
         [](TDidAririzEvar* G, TPlace& P) { G->LoadFromFile(P.Path); }},
        {"native stream",
         [](TDidAririzEvar* G, TPlace& P) {
             TStringStream S("");
             G->SaveToStream(&S);
             P.Bytes = S.DataString();
         },
         [](TDidAririzEvar* G, TPlace& P) {
             TStringStream S(P.Bytes);
             G->LoadFromStream(&S);
         }},
        {"CSV", [](TDidAririzEvar* G, TPlace& P) { G->SaveToCSV(P.Path); },
         [](TDidAririzEvar* G, TPlace& P) { G->LoadFromCSV(P.Path); }},
        {"XML", [](TDidAririzEvar* G, TPlace& P) { G->SaveToXML(P.Path, "LIST", "REC", nullptr, true); },
         [](TDidAririzEvar* G, TPlace& P) { G->LoadFromXML(P.Path); }, false, false, false, false, true},
        {"fixed width",
         [](TDidAririzEvar* G, TPlace& P) {
             std::vector<Integer> Widths;
             G->SaveToFixed(P.Path, Widths);
             P.Bytes.clear();
             for (const Integer W : Widths)
                 P.Bytes += std::to_string(W) + " ";
         },
         [](TDidAririzEvar* G, TPlace& P) {
             std::vector<Integer> Positions{1};
             std::istringstream In(P.Bytes);
             for (Integer W = 0; In >> W;)
                 Positions.push_back(Positions.back() + W);
             G->LoadFromFixed(P.Path, Positions);
         },
         false, false, false, false, true},
    };
    return T;
}

class ReadBackStatesTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    static int Seeds() { return readback::Seeds(); }
    TVorUvovIzerirez* NewBook()
    {
        auto* W = New<TVorUvovIzerirez>(Form);
        W->SetParent(Form);
        W->SetBounds(0, 0, 500, 300);
        uitest::PumpUntilIdle();
        return W;
    }
    TForm* Form = nullptr;
};

} // namespace

TEST_F(ReadBackStatesTest, EveryRealCellComesBackToItsOwnRowAndColumn)
{
    // A folder of its own: parallel runs never share the file.
    const uitest::TempFolder Temp{"read-back-states"};
    readback::CheckTrips(
        Trips(), [this] { return gridtest::NewShownGrid(Form, gridstates::Cols, gridstates::DataRows + 1); },
        Temp.File("grid"));
}

// The workbook's sheet store is one more write and read of the grid: a sheet left for another tab
// and entered again, and the sheets given to another workbook and taken back from it. The sheet
// comes back grouped as it was, every hidden row and column hidden again by its real index; its
// nodes come back expanded and its filter off, which the comparison leaves out.
TEST_F(ReadBackStatesTest, AWorkbookSheetLeftAndEnteredAgainKeepsEveryCell)
{
    auto Book = [](TDidAririzEvar* G) { return dynamic_cast<TVorUvovIzerirez*>(G->Parent()); };
    // The other sheet has fixed counts of its own, and no footer.
    const std::vector<readback::TTrip> Trips = {
        {"tab switch",
         [Book](TDidAririzEvar* G, TPlace&) {
             Book(G)->SetActiveSheet(1);
             G->SetFixedRows(0);
             G->SetFixedCols(0);
         },
         [Book](TDidAririzEvar* G, TPlace&) { Book(G)->SetActiveSheet(0); }, false, false, true, true, false,
         true},
        {"sheets copied", [Book](TDidAririzEvar* G, TPlace&) { Book(G)->StoreActiveSheet(); },
         [this, Book](TDidAririzEvar* G, TPlace&) {
             TVorUvovIzerirez* Other = NewBook();
             Other->SetSheets(Book(G)->Sheets());
             Book(G)->SetSheets(Other->Sheets());
         },
         false, false, true, true, false, true},
    };
    readback::CheckTrips(
        Trips, [this] { return NewBook()->WorkbookGrid(); }, "");
}

// Storing the active sheet leaves its grid as it was, grouped, filtered and hiding what it hid; only
// its contracted nodes are opened.
TEST_F(ReadBackStatesTest, StoringTheActiveSheetLeavesItsGridAsItWas)
{
    int Failed = 0;
    for (int Seed = 1; Seed <= Seeds() && Failed < 5; ++Seed) {
        const gridstates::TState S = gridstates::Draw(static_cast<unsigned>(Seed));
        SCOPED_TRACE("seed " + std::to_string(Seed) + ": " + S.Describe());
        TVorUvovIzerirez* W = NewBook();
        TDidAririzEvar* G = W->WorkbookGrid();
        TDidAririzEvar* T = NewBook()->WorkbookGrid();
        gridstates::Lay(G, S);
        gridstates::Lay(T, S);
        W->StoreActiveSheet();
        T->ExpandAll();
        const std::string Got = std::to_string(G->FilterActive()) + " " + std::to_string(G->NumHiddenRows()) +
                                " " + gridstates::Grouping(G) + "\n" + gridstates::Shown(G);
        const std::string Want = std::to_string(T->FilterActive()) + " " +
                                 std::to_string(T->NumHiddenRows()) + " " + gridstates::Grouping(T) + "\n" +
                                 gridstates::Shown(T);
        EXPECT_EQ(Got, Want);
        Failed += Got != Want;
    }
}

// A check box cell without text is written as the box's state and read back as that state, the
// cell left without text: a box the program put on an empty cell, and a box on a cell a sub-group
// emptied (the row's value, held by the sub-group, comes back with the ungrouping), checked or not.
TEST_F(ReadBackStatesTest, AnEmptyCheckBoxCellComesBackEmptyWithItsState)
{
    const uitest::TempFolder Temp{"read-back-check-boxes"};
    auto Make = [this](bool SubGrouped) {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, gridstates::Cols, gridstates::DataRows + 1);
        gridstates::Fill(G);
        for (Integer R = 1; R <= gridstates::DataRows; ++R)
            G->AddCheckBox(gridstates::SubBy, R, R % 4 < 2, false);
        for (const Integer R : {2, 5}) {
            G->SetCells(2, R, "");
            G->AddCheckBox(2, R, R == 2, false);
        }
        if (SubGrouped) {
            G->Group(gridstates::ShownColOf(G, "h" + std::to_string(gridstates::GroupBy)));
            G->SubGroup(gridstates::ShownColOf(G, "h" + std::to_string(gridstates::SubBy)));
        }
        return G;
    };
    // Every cell's text and every box's state, with the grid plain.
    auto Held = [](TDidAririzEvar* G) {
        std::string S = gridstates::Plain(G);
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (bool State = false; G->GetCheckBoxState(C, R, State))
                    S +=
                        std::to_string(C) + "," + std::to_string(R) + (State ? " checked\n" : " unchecked\n");
        return S;
    };
    for (const readback::TTrip& Trip : Trips())
        for (const bool SubGrouped : {false, true}) {
            if (Trip.EmptiesCovered)
                continue; // the binary formats carry the boxes themselves
            SCOPED_TRACE(std::string(Trip.Name) + (SubGrouped ? ", sub-grouped" : ""));
            TDidAririzEvar* G = Make(SubGrouped);
            TDidAririzEvar* Twin = Make(SubGrouped);
            TPlace Place{Temp.File("grid"), {}};
            Trip.Save(G, Place);
            Trip.Load(G, Place);
            EXPECT_EQ(Held(G), Held(Twin));
            G->Free();
            Twin->Free();
        }
}

// A change registered for undo, the grid written and read back, then undone: undo finds the
// changed cell in what was read, in its own row, and every other cell stays where a twin that was
// written and read back without the change holds it. A quarter of the states (each trip is
// undone in each one).
TEST_F(ReadBackStatesTest, AChangeUndoneAfterAReadBackFindsItsOwnCell)
{
    const uitest::TempFolder Temp{"read-back-undo"};
    int Failed = 0;
    for (int Seed = 1; Seed <= std::max(1, Seeds() / 4) && Failed < 5; ++Seed) {
        const gridstates::TState S = gridstates::Draw(static_cast<unsigned>(Seed));
        for (const readback::TTrip& Trip : Trips()) {
            SCOPED_TRACE("seed " + std::to_string(Seed) + ", " + Trip.Name + ": " + S.Describe());
            TDidAririzEvar* G = gridtest::NewShownGrid(Form, gridstates::Cols, gridstates::DataRows + 1);
            TDidAririzEvar* Twin = gridtest::NewShownGrid(Form, gridstates::Cols, gridstates::DataRows + 1);
            auto* U = New<TRudUvudUndoRedo>(Form);
            G->SetUndoRedo(U);
            gridstates::Lay(G, S);
            gridstates::Lay(Twin, S);
            // A shown data cell outside any block, the lower the better (rows moved by a sort,
            // a grouping or hidden rows above it).
            Integer EC = -1, ER = -1;
            for (Integer D = G->RowCount() - 1; D >= G->FixedRows() && EC < 0; --D)
                for (Integer C = G->FixedCols(); C < G->ColCount() && EC < 0; ++C)
                    if (!G->IsMergedCell(C, D) && G->Cells(C, D).rfind("c", 0) == 0) {
                        EC = C;
                        ER = D;
                    }
            if (EC < 0) { // every group contracted
                G->Free();
                Twin->Free();
                U->Free();
                continue;
            }
            const AnsiString Was = G->Cells(EC, ER);
            U->RegisterChange(EC, ER, Was, "changed");
            G->SetCells(EC, ER, "changed");
            TPlace Place{Temp.File("grid"), {}};
            Trip.Save(G, Place);
            Trip.Load(G, Place);
            Trip.Save(Twin, Place);
            Trip.Load(Twin, Place);
            U->Undo();
            const std::string Got = gridstates::Plain(G);
            const std::string Want = gridstates::Plain(Twin);
            EXPECT_EQ(Got, Want) << "undone: " << Was;
            Failed += Got != Want;
            G->Free();
            Twin->Free();
            U->Free();
        }
    }
}
