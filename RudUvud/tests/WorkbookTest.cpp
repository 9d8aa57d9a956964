// The grid workbook: its tabs and grid, switching sheets there and back, refusing a switch,
// adding, inserting, removing and renaming sheets, and the calling order of a spreadsheet import.

#include "RudUvud/core/VorUvovIzerirez.h"
#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/RandomGridStates.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The fixture builds a form holding one workbook, gives it a size and pumps messages so its window
// and grid exist; G is whatever grid the workbook reports, and TearDown frees only the form, which
// owns everything created with it.
class WorkbookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        W = New<TVorUvovIzerirez>(Form);
        W->SetParent(Form);
        W->SetBounds(0, 0, 500, 300);
        // Pending messages run before the grid is read, and the ASSERT_NE ends the test at once if
        // the workbook reports no grid.
        uitest::PumpUntilIdle();
        G = W->WorkbookGrid();
        ASSERT_NE(G, nullptr);
    }
    // Tests that call TearDown and SetUp themselves rely on this freeing the whole form, the
    // workbook and its grid included.
    void TearDown() override { Form->Free(); }

    // The captions are read in tab order so a test can compare the whole list at once; a tab set
    // with no tabs gives an empty vector.
    std::vector<std::string> Tabs()
    {
        std::vector<std::string> T;
        for (Integer I = 0; I < W->TabSet()->Tabs()->Count(); ++I)
            T.push_back(W->TabSet()->Tabs()->Strings(I));
        return T;
    }

    TForm* Form = nullptr;
    TVorUvovIzerirez* W = nullptr;
    TDidAririzEvar* G = nullptr;
};

TEST_F(WorkbookTest, NewWorkbookShowsThreeTabsOverItsGrid)
{
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Sheet 1", "Sheet 2", "Sheet 3"}));
    EXPECT_EQ(W->TabSet()->TabIndex(), 0);
    EXPECT_EQ(W->ActiveSheet(), 0);
    EXPECT_EQ(G->Name(), "WorkBookGrid1");
    EXPECT_EQ(G->Parent(), W);
    EXPECT_TRUE(G->Options().Contains(goEditing));
    EXPECT_EQ(W->GetVersion(), "3.3.0.1");
    EXPECT_TRUE(W->TabSet()->DitherBackground());
    W->TabLook()->SetSelectColor(0x00FF00);
    EXPECT_EQ(W->TabSet()->SelectedColor(), TColor(0x00FF00));
    W->TabLook()->Font()->SetSize(14);
    EXPECT_EQ(W->TabSet()->Font()->Size(), 14);
}

TEST_F(WorkbookTest, SwitchingSheetsThereAndBackKeepsEach)
{
    // The counts are taken before the grid is resized: a sheet never shown is expected at these
    // first counts, not at 40 rows and 8 columns.
    const Integer Cols = G->ColCount(), Rows = G->RowCount();
    G->SetRowCount(40);
    G->SetColCount(8);
    G->SetCells(1, 1, "first");
    G->SetCells(3, 30, "far");
    G->SetColWidths(2, 111);
    G->SetRowHeights(5, 33);
    G->SortSettings()->Column = 3;
    // The test expects this flag to read false on the new sheet as well as on return.
    G->SetIncludeFixedCells(false);
    G->SetRow(30);
    G->SetCol(3);
    G->SetTopRow(20);

    W->SetActiveSheet(1);
    EXPECT_EQ(W->TabSet()->TabIndex(), 1);
    EXPECT_EQ(G->ColCount(), Cols) << "a sheet never shown starts as a cleared grid of the first size";
    EXPECT_EQ(G->RowCount(), Rows);
    EXPECT_EQ(G->Cells(1, 1), "");
    EXPECT_FALSE(G->IncludeFixedCells());
    G->SetCells(2, 2, "second");

    W->SetActiveSheet(0);
    EXPECT_EQ(G->RowCount(), 40);
    EXPECT_EQ(G->ColCount(), 8);
    EXPECT_EQ(G->Cells(1, 1), "first");
    EXPECT_EQ(G->Cells(3, 30), "far");
    // Text typed on sheet 1 must not turn up on sheet 0.
    EXPECT_EQ(G->Cells(2, 2), "");
    EXPECT_EQ(G->ColWidths(2), 111);
    EXPECT_EQ(G->RowHeights(5), 33);
    EXPECT_EQ(G->SortSettings()->Column, 3);
    EXPECT_EQ(G->Row(), 30);
    EXPECT_EQ(G->Col(), 3);
    EXPECT_EQ(G->TopRow(), 20);
    EXPECT_FALSE(G->IncludeFixedCells());

    W->SetActiveSheet(1);
    EXPECT_EQ(G->Cells(2, 2), "second");
    EXPECT_EQ(G->Cells(1, 1), "");
}

TEST_F(WorkbookTest, HiddenRowsAndColumnsStayWithTheirSheet)
{
    for (Integer R = 1; R < 5; ++R)
        G->SetCells(1, R, ("row " + std::to_string(R)).c_str());
    G->SetCells(3, 1, "in a hidden column");
    G->HideRow(2);
    G->HideColumn(3);
    W->SetActiveSheet(1);
    EXPECT_EQ(G->NumHiddenRows(), 0) << "no row of the first sheet is left behind";
    EXPECT_EQ(G->NumHiddenColumns(), 0);
    G->UnHideRowsAll();
    EXPECT_EQ(G->Cells(1, 2), "");
    W->SetActiveSheet(0);
    // Back with its row and column hidden again, every cell in its own real row and column.
    EXPECT_TRUE(G->IsHiddenRow(2));
    EXPECT_TRUE(G->IsHiddenColumn(3));
    // With real row 2 hidden, Cells reads display rows, so display row 2 is real row 3; GetCellsEx
    // still reaches real row 2.
    EXPECT_EQ(G->Cells(1, 2), "row 3");
    EXPECT_EQ(G->GetCellsEx(1, 2), "row 2");
    EXPECT_EQ(G->GetCellsEx(3, 1), "in a hidden column");
    G->UnHideRowsAll();
    G->UnHideColumnsAll();
    EXPECT_EQ(G->Cells(1, 2), "row 2");
    EXPECT_EQ(G->Cells(1, 4), "row 4");
    EXPECT_EQ(G->Cells(3, 1), "in a hidden column");

    // Rows a filter hides come back too, with the filter off.
    TFilterData* F = G->Filter()->Add();
    F->Column = 1;
    F->Condition = "row 3";
    G->SetFilterActive(true);
    ASSERT_GT(G->NumHiddenRows(), 0);
    W->SetActiveSheet(2);
    EXPECT_EQ(G->NumHiddenRows(), 0);
    EXPECT_FALSE(G->FilterActive());
    W->SetActiveSheet(0);
    // Rows 1 and 4 read in their own places, so the rows the filter hid are shown again.
    EXPECT_EQ(G->Cells(1, 1), "row 1");
    EXPECT_EQ(G->Cells(1, 4), "row 4");
}

TEST_F(WorkbookTest, ContractedNodesComeBackExpanded)
{
    for (Integer R = 1; R < 6; ++R)
        G->SetCells(1, R, ("row " + std::to_string(R)).c_str());
    // A node at row 1 over three rows; once contracted, the node state reads true and rows are
    // hidden.
    G->AddNode(1, 3);
    G->ContractNode(1);
    ASSERT_TRUE(G->GetNodeState(1));
    ASSERT_GT(G->NumHiddenRows(), 0);
    W->SetActiveSheet(1);
    EXPECT_EQ(G->NumHiddenRows(), 0);
    W->SetActiveSheet(0);
    EXPECT_EQ(G->NumHiddenRows(), 0);
    EXPECT_FALSE(G->GetNodeState(1)) << "the node is stored expanded";
    for (Integer R = 1; R < 6; ++R)
        EXPECT_EQ(G->Cells(1, R), "row " + std::to_string(R));
}

TEST_F(WorkbookTest, RefusedChangeKeepsTheSheet)
{
    std::vector<Integer> Asked;
    // Each requested index is recorded, Sender must be the workbook, and only a change to sheet 2
    // is refused.
    W->OnSheetChange = [&](TObject* Sender, Integer NewSheet, bool& Allow) {
        EXPECT_EQ(Sender, W);
        Asked.push_back(NewSheet);
        Allow = NewSheet != 2;
    };
    G->SetCells(1, 1, "kept");
    // A change made through the tab set is asked about; the refusal leaves both the active sheet
    // and the tab index at 0.
    W->TabSet()->SetTabIndex(2);
    EXPECT_EQ(W->ActiveSheet(), 0);
    EXPECT_EQ(W->TabSet()->TabIndex(), 0);
    EXPECT_EQ(G->Cells(1, 1), "kept");
    int Clicks = 0;
    // The click counter is attached after the refused change, so the count of 1 belongs to the
    // accepted change to sheet 1 alone.
    W->TabSet()->OnClick = [&](TObject*) { ++Clicks; };
    W->TabSet()->SetTabIndex(1);
    EXPECT_EQ(W->ActiveSheet(), 1);
    EXPECT_EQ(W->TabSet()->TabIndex(), 1);
    EXPECT_EQ(Asked, (std::vector<Integer>{2, 1})) << "asked once per change";
    EXPECT_EQ(Clicks, 1);
    // A switch by the program is not asked about.
    W->SetActiveSheet(2);
    EXPECT_EQ(W->ActiveSheet(), 2);
    EXPECT_EQ(W->TabSet()->TabIndex(), 2);
    EXPECT_EQ(Asked.size(), 2u);
}

TEST_F(WorkbookTest, AddInsertRemoveRenameAndClear)
{
    G->SetCells(1, 1, "one");
    // A sheet added at the end becomes the active one and shows a cleared grid.
    W->AddSheet("Four");
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Sheet 1", "Sheet 2", "Sheet 3", "Four"}));
    EXPECT_EQ(W->ActiveSheet(), 3);
    EXPECT_EQ(G->Cells(1, 1), "");
    G->SetCells(1, 1, "four");

    // The inserted sheet takes index 0 and becomes active, so the sheet holding "one" moves to
    // index 1 and the one holding "four" to index 4.
    W->InsertSheet(0, "Zero");
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Zero", "Sheet 1", "Sheet 2", "Sheet 3", "Four"}));
    EXPECT_EQ(W->ActiveSheet(), 0);
    EXPECT_EQ(W->TabSet()->TabIndex(), 0);
    EXPECT_EQ(G->Cells(1, 1), "");
    // With five sheets, index 5 and index -1 are both refused, which the count of 5 checks.
    W->InsertSheet(5, "Nowhere");
    W->InsertSheet(-1, "Nowhere");
    EXPECT_EQ(W->Sheets()->Count(), 5);
    W->SetActiveSheet(1);
    EXPECT_EQ(G->Cells(1, 1), "one");
    W->SetActiveSheet(4);
    EXPECT_EQ(G->Cells(1, 1), "four");

    W->Sheets()->Items(2)->SetName("Renamed");
    EXPECT_EQ(Tabs()[2], "Renamed");

    // Removing the sheet shown shows sheet 0.
    W->RemoveSheet(4);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Zero", "Sheet 1", "Renamed", "Sheet 3"}));
    EXPECT_EQ(W->ActiveSheet(), 0);
    EXPECT_EQ(W->TabSet()->TabIndex(), 0);
    // Removing at indexes outside the list changes nothing.
    W->RemoveSheet(9);
    W->RemoveSheet(-1);
    EXPECT_EQ(W->Sheets()->Count(), 4);
    // After "Zero" goes, index 0 is the sheet holding "one", and it is shown.
    W->RemoveSheet(0);
    EXPECT_EQ(G->Cells(1, 1), "one");

    // Once every sheet is cleared the workbook has no active sheet, and asking for sheet 0 keeps
    // it at -1.
    W->Sheets()->Clear();
    EXPECT_EQ(W->Sheets()->Count(), 0);
    EXPECT_TRUE(Tabs().empty());
    EXPECT_EQ(W->ActiveSheet(), -1);
    W->SetActiveSheet(0);
    EXPECT_EQ(W->ActiveSheet(), -1);
}

// What the user typed into a cell and left open goes into the sheet it was typed in, however that
// sheet is left: for another tab, for a sheet added, or for one inserted before it.
TEST_F(WorkbookTest, AnOpenEditGoesIntoItsOwnSheetHoweverTheSheetIsLeft)
{
    const struct {
        const char* What;
        std::function<void(TVorUvovIzerirez*)> Leave;
        Integer Typed; // the sheet typed into, by its index after leaving
    } Cases[] = {
        {"another tab", [](TVorUvovIzerirez* W) { W->SetActiveSheet(1); }, 0},
        {"a sheet added", [](TVorUvovIzerirez* W) { W->AddSheet("Added"); }, 0},
        {"a sheet inserted before it", [](TVorUvovIzerirez* W) { W->InsertSheet(0, "Inserted"); }, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        // Each case starts from a fresh workbook; the fixture's own TearDown still frees the last
        // form after the loop.
        TearDown();
        SetUp();
        G->SetFocus();
        // The empty ending action leaves the editor open, which the next assertion checks before
        // the sheet is left.
        gridtest::TypeIntoCell(G, 1, 1, "typed", [] {});
        ASSERT_TRUE(G->EditorMode());
        C.Leave(W);
        EXPECT_FALSE(G->EditorMode());
        EXPECT_EQ(G->Cells(1, 1), "") << "the sheet shown now";
        // Inserting a sheet before the one typed into moves it from index 0 to index 1, so Typed
        // is 1 for that case.
        W->SetActiveSheet(C.Typed);
        EXPECT_EQ(G->Cells(1, 1), "typed");
    }
}

TEST_F(WorkbookTest, SpreadsheetImportFillsAndReadsSheetBySheet)
{
    // Filling: no sheet is active after Clear; each new sheet starts cleared.
    W->SetActiveSheet(0);
    // After Clear no sheet is active, so each added sheet must be activated before it is filled.
    W->Sheets()->Clear();
    const char* Names[] = {"Prizes", "Persons", "Board"};
    for (Integer I = 0; I < 3; ++I) {
        W->Sheets()->Add();
        W->SetActiveSheet(I);
        W->Sheets()->Items(I)->SetName(Names[I]);
        EXPECT_EQ(G->Cells(1, 1), "") << I;
        G->SetCells(1, 1, Names[I]);
    }
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Prizes", "Persons", "Board"}));

    // Reading: each sheet in turn, then the one active before.
    const Integer Before = W->ActiveSheet();
    for (Integer I = 0; I < 3; ++I) {
        W->SetActiveSheet(I);
        EXPECT_EQ(W->Sheets()->Items(I)->Name(), Names[I]);
        EXPECT_EQ(G->Cells(1, 1), Names[I]);
    }
    W->SetActiveSheet(Before);
    EXPECT_EQ(G->Cells(1, 1), "Board");
}

TEST_F(WorkbookTest, SheetsAreCopiedFromAnotherWorkbook)
{
    G->SetCells(1, 1, "a0");
    W->SetActiveSheet(1);
    G->SetCells(1, 1, "a1");
    W->Sheets()->Items(1)->SetName("Second");
    // Sheet 1 is still shown when StoreActiveSheet is called, and the copied workbook is then
    // expected to hold "a1" in its sheet 1.
    W->StoreActiveSheet();
    auto* W2 = New<TVorUvovIzerirez>(Form);
    W2->SetParent(Form);
    W2->SetBounds(0, 300, 300, 100);
    uitest::PumpUntilIdle();
    // Text written into the second workbook before the copy must be gone: its sheet 0 then shows
    // "a0".
    W2->WorkbookGrid()->SetCells(1, 1, "replaced");
    W2->SetSheets(W->Sheets());
    std::vector<std::string> Names;
    for (Integer I = 0; I < W2->TabSet()->Tabs()->Count(); ++I)
        Names.push_back(W2->TabSet()->Tabs()->Strings(I));
    EXPECT_EQ(Names, (std::vector<std::string>{"Sheet 1", "Second", "Sheet 3"}));
    EXPECT_EQ(W2->ActiveSheet(), 0);
    EXPECT_EQ(W2->WorkbookGrid()->Cells(1, 1), "a0");
    W2->SetActiveSheet(1);
    EXPECT_EQ(W2->WorkbookGrid()->Cells(1, 1), "a1");
    W2->SetActiveSheet(2);
    EXPECT_EQ(W2->WorkbookGrid()->Cells(1, 1), "");
}

TEST_F(WorkbookTest, WindowMadeAgainKeepsGridTabsAndSheet)
{
    W->SetActiveSheet(2);
    G->SetCells(1, 1, "third");
    // The tab set pointer is kept so that, after the window is made again, the same grid and tab
    // set objects can be compared by identity.
    TTabSet* Tabs = W->TabSet();
    W->RecreateWnd();
    uitest::PumpUntilIdle();
    EXPECT_EQ(W->WorkbookGrid(), G);
    EXPECT_EQ(W->TabSet(), Tabs);
    EXPECT_EQ(W->ActiveSheet(), 2);
    EXPECT_EQ(Tabs->TabIndex(), 2);
    EXPECT_EQ(Tabs->Tabs()->Count(), 3);
    EXPECT_EQ(G->Cells(1, 1), "third");
}

TEST_F(WorkbookTest, GridPlacedOnTheWorkbookIsUsed)
{
    // The grid is owned by the form but given the workbook as parent before the workbook has a
    // window; the workbook then reports it as its grid under the name it already had.
    auto* W2 = New<TVorUvovIzerirez>(Form);
    auto* Own = New<TDidAririzEvar>(Form);
    Own->SetName("Placed");
    Own->SetParent(W2);
    W2->SetParent(Form);
    uitest::PumpUntilIdle();
    EXPECT_EQ(W2->WorkbookGrid(), Own);
    EXPECT_EQ(Own->Name(), "Placed");
    // The workbook neither names nor frees a grid it was given.
    W2->Free();
    // Once the workbook is freed the grid has no parent but is still usable; the form frees it in
    // TearDown.
    EXPECT_EQ(Own->Parent(), nullptr);
    Own->SetCells(1, 1, "still here");
}

} // namespace

// A grouped sheet left for another tab comes back grouped with every value and its group headers
// (two header rows stay header rows), their texts in the column they stood in, also with a column
// hidden once grouped. A read of the grid's own binary stream gives the grid back the same way.
TEST_F(WorkbookTest, AGroupedSheetComesBackAsItWasLeft)
{
    G->SetColCount(6);
    G->SetRowCount(9);
    G->SetFixedRows(1);
    // Grouping's own sort is switched off so the rows keep their order inside each group.
    G->SortSettings()->AutoSortForGrouping = false;
    for (Integer C = 0; C < 6; ++C)
        G->SetCells(C, 0, "h" + std::to_string(C));
    for (Integer R = 1; R < 9; ++R)
        for (Integer C = 0; C < 6; ++C)
            G->SetCells(C, R,
                        C == 3 ? (R < 5 ? "A" : "B") : "c" + std::to_string(C) + "r" + std::to_string(R));
    G->Group(3);
    // One fixed row, eight data rows and two group header rows make 11.
    ASSERT_EQ(G->RowCount(), 11);
    // The column is found by its title, because grouping may have moved it away from its first
    // index.
    G->HideColumn(gridstates::RealColOf(G, "h2"));
    const std::string Left = gridstates::Shown(G);
    // The snapshot must show an "A" cell, so the comparisons below are made on a grouped view.
    ASSERT_NE(Left.find("|A|"), std::string::npos) << Left;

    W->SetActiveSheet(1);
    W->SetActiveSheet(0);
    EXPECT_EQ(G->GroupColumn(), 3);
    EXPECT_EQ(G->RowCount(), 11);
    EXPECT_EQ(gridstates::Shown(G), Left);

    // The grid's binary stream is written to a string and read back into the same grid.
    TStringStream Out("");
    G->SaveToBinStream(&Out);
    TStringStream In(Out.DataString());
    G->LoadFromBinStream(&In);
    EXPECT_EQ(gridstates::Shown(G), Left);

    G->UnGroup();
    // After ungrouping, the grouped column is found again by title, and each real row must hold
    // its own group value.
    const Integer C = gridstates::RealColOf(G, "h3");
    ASSERT_GT(C, 0);
    for (Integer R = 1; R < 9; ++R)
        EXPECT_EQ(G->GetCellsEx(C, R), R < 5 ? "A" : "B") << "row " << R;
}
