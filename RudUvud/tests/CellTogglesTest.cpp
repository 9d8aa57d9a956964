// Check boxes and radio buttons in cells: adding them, their state by API, toggling, the change
// event, hits of a precise click, and removing the checked rows.

#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/core/GridCoreState.h"

#include "platform/forms/ImgList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Fixture giving each test a fresh form and a shown grid with editing on, and recording every
// check box change event the grid fires into Changes.
class CellTogglesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        // The row count is 10 with row 0 fixed, so the tests place boxes on rows 1 to 9.
        G = gridtest::NewShownGrid(Form, 5, 10);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->OnCheckBoxChange = [this](TObject*, Integer C, Integer R, bool S) {
            // Column and row are packed into one number so one pair records both cell and new
            // state: column 2, row 3 gives 203, as checked in StateChangesByApiAndToggle.
            Changes.push_back({C * 100 + R, S});
        };
    }
    // Only the form is freed here; G is not freed on its own.
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
    std::vector<std::pair<Integer, bool>> Changes;
};

TEST_F(CellTogglesTest, AddingCheckBoxesSetsKindAndDataText)
{
    G->SetCells(1, 1, "x");
    G->SetCells(1, 2, "N");
    // A data box keeps its state in the cell text: "x" is no check text, so the asked state true
    // is written as "Y".
    G->AddCheckBox(1, 1, true, true);
    G->AddCheckBox(1, 2, true, true);
    // The last argument false makes a plain box whose state is kept apart from the text, so the
    // cell stays a static edit rather than a data cell.
    G->AddCheckBox(2, 1, true, false);
    EXPECT_EQ(G->Cells(1, 1), "Y");
    // A check text already there stays, whatever the state asked for.
    EXPECT_EQ(G->Cells(1, 2), "N");
    EXPECT_TRUE(G->IsChecked(1, 1));
    EXPECT_FALSE(G->IsChecked(1, 2));
    EXPECT_TRUE(G->IsChecked(2, 1));
    EXPECT_EQ(G->GetCellType(1, 1), ctDataCheckBox);
    EXPECT_EQ(G->GetCellType(2, 1), ctCheckBox);
    EXPECT_TRUE(G->HasDataCheckBox(1, 1));
    EXPECT_FALSE(G->HasDataCheckBox(2, 1));
    EXPECT_TRUE(G->HasDataCell(1, 1));
    EXPECT_TRUE(G->HasStaticEdit(2, 1));

    // Starting at true shows that a failed read leaves the variable untouched.
    bool State = true;
    EXPECT_FALSE(G->GetCheckBoxState(3, 3, State));
    EXPECT_TRUE(State) << "no check box: the state is not written";
    EXPECT_FALSE(G->IsChecked(3, 3));
    EXPECT_FALSE(G->HasCheckBox(3, 3));

    // ColCount plus the hidden columns is one past the last real column, and RowCount one past the
    // last row, so both indexes are out of range and must throw.
    EXPECT_THROW(G->AddCheckBox(G->ColCount() + G->NumHiddenColumns(), 1, true, false), Exception);
    EXPECT_THROW(G->AddCheckBox(1, G->RowCount(), true, false), Exception);

    // Removing a data box leaves its text, so the cell still reads "Y" afterwards.
    G->RemoveCheckBox(1, 1);
    G->RemoveCheckBox(2, 1);
    EXPECT_FALSE(G->HasCheckBox(1, 1));
    EXPECT_FALSE(G->HasCheckBox(2, 1));
    EXPECT_EQ(G->Cells(1, 1), "Y");
}

// Each way of changing a box: the resulting state, the cell text and the events fired.
TEST_F(CellTogglesTest, StateChangesByApiAndToggle)
{
    struct Case {
        const char* Name;
        bool Data;
        bool Start;
        // Op 3 calls ToggleCheck with its last argument true, the path a mouse click takes.
        int Op; // 0 SetCheckBoxState, 1 SetCheckBoxStateInt, 2 ToggleCheckBox, 3 ToggleCheck from a click
        bool Arg;
        bool Result;
        bool End;
        size_t Events;
    };
    // Read from the table: SetCheckBoxState never fires the change event, SetCheckBoxStateInt
    // fires it only when the state really changes, and every call returns true on a cell with a
    // box even when nothing changes.
    const Case Cases[] = {
        {"set plain on", false, false, 0, true, true, true, 0},
        {"set data on", true, false, 0, true, true, true, 0},
        {"set-int plain on", false, false, 1, true, true, true, 1},
        {"set-int plain same", false, true, 1, true, true, true, 0},
        {"set-int data off", true, true, 1, false, true, false, 1},
        {"set-int data same", true, false, 1, false, true, false, 0},
        {"toggle plain", false, false, 2, false, true, true, 1},
        {"toggle data", true, true, 2, false, true, false, 1},
        {"click plain", false, true, 3, false, true, false, 1},
        {"click data", true, false, 3, false, true, true, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        G->AddCheckBox(2, 3, C.Start, C.Data);
        // The box was removed at the end of the previous case but its text was kept, and an
        // existing check text wins over the asked state, so the text is reset to match Start.
        if (C.Data)
            G->SetCells(2, 3, C.Start ? "Y" : "N");
        // Clearing here leaves only the events of the operation under test.
        Changes.clear();
        bool R = false;
        switch (C.Op) {
        case 0:
            R = G->SetCheckBoxState(2, 3, C.Arg);
            break;
        case 1:
            R = G->SetCheckBoxStateInt(2, 3, C.Arg);
            break;
        case 2:
            R = G->ToggleCheckBox(2, 3);
            break;
        default:
            R = G->ToggleCheck(2, 3, true);
            break;
        }
        EXPECT_EQ(R, C.Result);
        EXPECT_EQ(G->IsChecked(2, 3), C.End);
        if (C.Data)
            EXPECT_EQ(G->Cells(2, 3), C.End ? "Y" : "N");
        ASSERT_EQ(Changes.size(), C.Events);
        if (C.Events)
            EXPECT_EQ(Changes[0], std::make_pair(203, C.End));
        // Removing the box lets the next case add it again with its own start state and kind.
        G->RemoveCheckBox(2, 3);
    }
    // None of them acts on a cell without a check box.
    EXPECT_FALSE(G->SetCheckBoxState(2, 3, true));
    EXPECT_FALSE(G->SetCheckBoxStateInt(2, 3, true));
    EXPECT_FALSE(G->ToggleCheckBox(2, 3));
}

TEST_F(CellTogglesTest, CustomCheckTextsDecideAndAreWritten)
{
    G->OnGetCheckTrue = [](TObject*, Integer, Integer, AnsiString& V) { V = "1"; };
    G->OnGetCheckFalse = [](TObject*, Integer, Integer, AnsiString& V) { V = "0"; };
    G->SetCells(1, 2, "1");
    // While the box is added the cell text is judged by "Y" and "N", so "1" is replaced by the
    // asked state false.
    G->AddCheckBox(1, 2, false, true);
    EXPECT_EQ(G->Cells(1, 2), "N") << "the default texts decide at adding: \"1\" is neither";
    // Once added, reads use the custom texts, so "1" now counts as checked.
    G->SetCells(1, 2, "1");
    EXPECT_TRUE(G->IsChecked(1, 2));
    // Toggling a checked box writes the custom false text "0".
    EXPECT_TRUE(G->ToggleCheckBox(1, 2));
    EXPECT_EQ(G->Cells(1, 2), "0");
    G->SetCells(1, 2, "y");
    EXPECT_FALSE(G->IsChecked(1, 2)) << "the comparison is case-sensitive";
}

TEST_F(CellTogglesTest, ClickOnReadOnlyCellNeedsCheckAlwaysActive)
{
    G->AddCheckBox(1, 1, false, false);
    G->GetCellProperties(1, 1)->SetReadOnly(true);
    // True marks the call as a click: on a read-only cell it is refused without an event.
    EXPECT_FALSE(G->ToggleCheck(1, 1, true));
    EXPECT_FALSE(G->IsChecked(1, 1));
    EXPECT_TRUE(Changes.empty());
    // The same toggle as an API call ignores the read-only flag.
    EXPECT_TRUE(G->ToggleCheck(1, 1, false));
    EXPECT_TRUE(G->IsChecked(1, 1));
    G->ControlLook()->CheckAlwaysActive = true;
    // With CheckAlwaysActive set, a click toggles the read-only box back off.
    EXPECT_TRUE(G->ToggleCheck(1, 1, true));
    EXPECT_FALSE(G->IsChecked(1, 1));
}

TEST_F(CellTogglesTest, ToggleRecordsTheCheckTextsForUndo)
{
    // Records each change the grid registers as "column,row:old>new", so the test can see the text
    // before and after each toggle.
    struct Undo : TRudUvudUndoRedo {
        using TRudUvudUndoRedo::TRudUvudUndoRedo;
        void RegisterChange(Integer C, Integer R, const AnsiString& O, const AnsiString& N) override
        {
            Seen.push_back(std::to_string(C) + "," + std::to_string(R) + ":" + O + ">" + N);
        }
        std::vector<std::string> Seen;
    };
    auto* U = New<Undo>(Form);
    G->SetUndoRedo(U);
    G->AddCheckBox(2, 2, false, true);
    G->ToggleCheckBox(2, 2);
    G->ToggleCheckBox(2, 2);
    // A data box toggled twice registers its own texts, "N" to "Y" then "Y" to "N".
    EXPECT_EQ(U->Seen, (std::vector<std::string>{"2,2:N>Y", "2,2:Y>N"}));
    G->SetUndoRedo(nullptr);
}

TEST_F(CellTogglesTest, ColumnsCheckAllAndRowCheckBox)
{
    // The fixed row 0 gets no box; rows 1 to 9 do.
    G->AddCheckBoxColumn(3, false, true);
    EXPECT_FALSE(G->HasCheckBox(3, 0));
    EXPECT_TRUE(G->HasCheckBox(3, 9));
    G->CheckAll(3);
    for (Integer R = 1; R < 10; ++R)
        EXPECT_TRUE(G->IsChecked(3, R)) << R;
    // One change event per row, rows 1 to 9.
    EXPECT_EQ(Changes.size(), 9u);
    G->UnCheckAll(3);
    EXPECT_FALSE(G->IsChecked(3, 5));
    G->RemoveCheckBoxColumn(3);
    EXPECT_FALSE(G->HasCheckBox(3, 5));

    // With both row select modes on, column 0 holds a row check box without any call adding it,
    // and its state is the row selection.
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->MouseActions()->SetHotmailRowSelect(true);
    EXPECT_TRUE(G->HasCheckBox(0, 4));
    EXPECT_FALSE(G->IsChecked(0, 4));
    // Checking the row box selects row 4, and unchecking it clears that selection.
    EXPECT_TRUE(G->SetCheckBoxStateInt(0, 4, true));
    EXPECT_TRUE(G->GetRowSelect(4));
    EXPECT_TRUE(G->IsChecked(0, 4));
    EXPECT_TRUE(G->SetCheckBoxState(0, 4, false));
    EXPECT_FALSE(G->GetRowSelect(4));
}

// The row check box shows and sets the mark of its own row with a hidden row above it, whether the
// marks are kept by real or by display row: by real row through the state calls, by display row
// through the one that fires the change event.
TEST_F(CellTogglesTest, RowCheckBoxFollowsItsOwnRowOverHiddenRows)
{
    struct Case {
        const char* Name;
        bool Persistent;
        bool Int; // set through SetCheckBoxStateInt (display row) instead of SetCheckBoxState
    };
    const Case Cases[] = {
        {"marks by display row", false, false},
        {"marks by real row", true, false},
        {"marks by display row, with the event", false, true},
        {"marks by real row, with the event", true, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // TearDown then SetUp give a new form and grid, so a hidden row or selection from the
        // previous case cannot leak in.
        TearDown(); // a fresh grid for each case
        SetUp();
        G->MouseActions()->SetDisjunctRowSelect(true);
        G->MouseActions()->SetHotmailRowSelect(true);
        G->MouseActions()->RowSelectPersistent = K.Persistent;
        // With real row 2 hidden every real row below it moves up one display row, which is why
        // real row 5 and display row 4 name the same row.
        G->HideRow(2); // real row 5 shows as display row 4
        EXPECT_TRUE(K.Int ? G->SetCheckBoxStateInt(0, 4, true) : G->SetCheckBoxState(0, 5, true));
        for (Integer D = 1; D < G->RowCount(); ++D)
            EXPECT_EQ(G->RowMarkShown(TDisplRow(D)), D == 4) << "display row " << D;
        // This bound runs one further than the display loop above, so the real rows past the last
        // display index are checked too.
        for (Integer R = 1; R < G->RowCount() + 1; ++R)
            EXPECT_EQ(G->IsChecked(0, R), R == 5) << "real row " << R;
        EXPECT_TRUE(K.Int ? G->SetCheckBoxStateInt(0, 4, false) : G->SetCheckBoxState(0, 5, false));
        EXPECT_FALSE(G->RowMarkShown(TDisplRow(4)));
    }
}

TEST_F(CellTogglesTest, PreciseClickHitsOnlyTheBox)
{
    G->AddCheckBox(1, 2, false, false);
    const TRect R = G->CellRect(1, 2);
    // Without precise checking any point of the cell counts for its own box, but a point tested
    // against another cell is a miss.
    EXPECT_TRUE(G->IsInCheckBox(1, 2, R.Left + 1, R.Top + 1));
    EXPECT_FALSE(G->IsInCheckBox(1, 3, R.Left + 3, R.Top + 3));
    G->MouseActions()->PreciseCheckBoxCheck = true;
    const Integer S = G->ControlLook()->CheckSize;
    // Vertically inside but one pixel left of the box.
    EXPECT_FALSE(G->IsInCheckBox(1, 2, R.Left + 1, R.Top + 3)) << "the box starts 2 pixels in";
    EXPECT_TRUE(G->IsInCheckBox(1, 2, R.Left + 2, R.Top + 2));
    // The box spans S pixels from Left + 2, so Left + 1 + S is its last column and Left + 2 + S is
    // past it.
    EXPECT_TRUE(G->IsInCheckBox(1, 2, R.Left + 1 + S, R.Top + 1 + S));
    EXPECT_FALSE(G->IsInCheckBox(1, 2, R.Left + 2 + S, R.Top + 3));
}

TEST_F(CellTogglesTest, RemoveCheckedRowsRemovesExactlyTheRowsInState)
{
    for (Integer R = 1; R < 10; ++R)
        G->SetCells(1, R, "r" + std::to_string(R));
    G->AddCheckBoxColumn(2, false, false);
    // Rows 2, 3, 7 and 9 are checked, leaving r1, r4, r5, r6 and r8 beside the fixed row: 6 rows.
    for (Integer R : {2, 3, 7, 9})
        G->SetCheckBoxState(2, R, true);
    G->RemoveCheckedRows(2, true);
    ASSERT_EQ(G->RowCount(), 6);
    const char* Left[] = {"r1", "r4", "r5", "r6", "r8"};
    for (Integer R = 1; R < 6; ++R) {
        EXPECT_EQ(G->Cells(1, R), Left[R - 1]);
        EXPECT_FALSE(G->IsChecked(2, R));
    }
    // False removes the unchecked rows instead, so all five rows left go.
    G->RemoveCheckedRows(2, false);
    EXPECT_EQ(G->RowCount(), 1) << "the fixed row has no box and is never removed";
}

// A listener of the changed cells that cancels the removal leaves the rows removed so far gone and
// the redraw on.
TEST_F(CellTogglesTest, RemoveCheckedRowsCancelledByAHandlerLeavesRedrawOn)
{
    G->AddCheckBoxColumn(2, false, false);
    for (Integer R : {2, 3, 7, 9})
        G->SetCheckBoxState(2, R, true);
    Integer Seen = 0;
    G->OnCellsChanged = [&Seen](TObject*, const TRect&) {
        // The second call aborts, so the removal stops partway.
        if (++Seen == 2)
            Abort();
    };
    EXPECT_THROW(G->RemoveCheckedRows(2, true), EAbort);
    // Cleared so no later grid change aborts again.
    G->OnCellsChanged = nullptr;
    // Two of the four checked rows were removed before the abort, 10 down to 8.
    EXPECT_EQ(G->RowCount(), 8);
    // A zero lock count shows the update lock taken for the removal was released despite the
    // exception.
    EXPECT_EQ(G->UpdateLockCount(), 0);
}

TEST_F(CellTogglesTest, RadioButtonsFormOneGroupPerColumn)
{
    G->AddRadioButtonColumn(2);
    G->AddRadioButton(3, 4, true);
    EXPECT_THROW(G->AddRadioButton(1, G->RowCount(), false), Exception);
    // A column of radio buttons with none checked gives index -1.
    EXPECT_EQ(G->GetRadioButtonColumnIndex(2), -1);
    EXPECT_TRUE(G->HasStaticEdit(2, 3));
    EXPECT_FALSE(G->HasCheckBox(2, 3));

    // Checking row 5 then clicking row 3 leaves only row 3 checked in the column.
    EXPECT_TRUE(G->SetRadioButtonState(2, 5, true));
    EXPECT_TRUE(G->ToggleRadioButton(2, 3, false));
    EXPECT_TRUE(G->IsRadioButtonChecked(2, 3));
    EXPECT_FALSE(G->IsRadioButtonChecked(2, 5));
    EXPECT_EQ(G->GetRadioButtonColumnIndex(2), 3);
    EXPECT_TRUE(G->IsRadioButtonChecked(3, 4)) << "another column is another group";
    EXPECT_TRUE(G->ToggleRadioButton(2, 3, false)) << "already checked";
    EXPECT_TRUE(G->IsRadioButtonChecked(2, 3));

    // Setting the index directly moves the check to row 7 and clears row 3.
    G->SetRadioButtonColumnIndex(2, 7);
    EXPECT_EQ(G->GetRadioButtonColumnIndex(2), 7);
    EXPECT_FALSE(G->IsRadioButtonChecked(2, 3));

    G->GetCellProperties(2, 8)->SetReadOnly(true);
    // A click on a read-only button is refused and the group keeps row 7.
    EXPECT_FALSE(G->ToggleRadioButton(2, 8, true));
    EXPECT_EQ(G->GetRadioButtonColumnIndex(2), 7);
    // Column 1 has no buttons, so both calls fail.
    EXPECT_FALSE(G->SetRadioButtonState(1, 1, true));
    EXPECT_FALSE(G->ToggleRadioButton(1, 1, false));

    // Removing column 2 leaves the separate button in column 3.
    G->RemoveRadioButtonColumn(2);
    EXPECT_FALSE(G->HasRadioButton(2, 7));
    EXPECT_TRUE(G->HasRadioButton(3, 4));
}

TEST_F(CellTogglesTest, RadioGroupMovesToTheNextItem)
{
    TStringList* Items = G->CreateRadio(1, 1, 0, 2);
    Items->Add("a");
    Items->Add("b");
    Items->Add("c");
    // Starting from 2, one step past the last of the three items wraps to index 0 and writes its
    // text "a".
    G->ToggleRadio(1, 1, false);
    Integer Idx = -5;
    ASSERT_TRUE(G->GetRadioIdx(1, 1, Idx));
    EXPECT_EQ(Idx, 0);
    EXPECT_EQ(G->Cells(1, 1), "a");

    // With -1 the current item is taken from the cell text, so "b" steps to "c" and the stored
    // index stays -1.
    TStringList* Follow = G->CreateRadio(2, 1, 0, -1);
    Follow->Add("a");
    Follow->Add("b");
    Follow->Add("c");
    G->SetCells(2, 1, "b");
    G->ToggleRadio(2, 1, false);
    EXPECT_EQ(G->Cells(2, 1), "c");
    ASSERT_TRUE(G->GetRadioIdx(2, 1, Idx));
    EXPECT_EQ(Idx, -1);

    G->CreateRadio(3, 1, 0, 0);
    G->SetCells(3, 1, "z");
    G->ToggleRadio(3, 1, false);
    // With no items there is nothing to step to, so the text is left alone.
    EXPECT_EQ(G->Cells(3, 1), "z") << "a group without items stays as it is";
}

// The space key on the current cell and a click in a cell change check boxes, radio buttons and
// radio groups, each followed by its click event.
TEST_F(CellTogglesTest, SpaceKeyAndClickToggle)
{
    std::vector<std::string> Clicks;
    G->OnCheckBoxClick = [&](TObject*, Integer C, Integer R, bool S) {
        Clicks.push_back("check " + std::to_string(C) + "," + std::to_string(R) + (S ? " on" : " off"));
    };
    G->OnRadioButtonClick = [&](TObject*, Integer C, Integer R) {
        Clicks.push_back("button " + std::to_string(C) + "," + std::to_string(R));
    };
    G->OnRadioClick = [&](TObject*, Integer C, Integer R, Integer I) {
        Clicks.push_back("radio " + std::to_string(C) + "," + std::to_string(R) + " " + std::to_string(I));
    };
    G->AddCheckBox(1, 2, false, false);
    G->AddCheckBox(2, 2, true, true);
    G->AddRadioButtonColumn(3);
    G->SetRadioButtonState(3, 4, true);
    TStringList* Items = G->CreateRadio(4, 2, 0, 0);
    Items->Add("a");
    Items->Add("b");

    struct Case {
        bool Key;
        Integer C, R;
        const char* Click;
    };
    // The cases come in pairs on one cell: key then click on boxes 1,2 and 2,2, then on radio
    // column 3, then on the radio group at 4,2 which steps 0 to 1 and back to 0.
    const Case Cases[] = {
        {true, 1, 2, "check 1,2 on"},  {false, 1, 2, "check 1,2 off"}, {true, 2, 2, "check 2,2 off"},
        {false, 2, 2, "check 2,2 on"}, {true, 3, 2, "button 3,2"},     {false, 3, 5, "button 3,5"},
        {true, 4, 2, "radio 4,2 1"},   {false, 4, 2, "radio 4,2 0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Click);
        Clicks.clear();
        if (C.Key) {
            // The space key acts on the current cell, so it is moved there first.
            G->SetCol(C.C);
            G->SetRow(C.R);
            Word Key = VK_SPACE;
            G->KeyDown(Key, TShiftState{});
        } else {
            const TRect Rc = G->GetCellRect(C.C, C.R);
            // Five pixels in from the corner lands inside the cell and, with precise checking off,
            // counts as a hit on its box.
            uitest::Click(G->Handle(), Rc.Left + 5, Rc.Top + 5);
        }
        EXPECT_EQ(Clicks, std::vector<std::string>{C.Click});
    }
    // Each box was changed twice, so both are back to their start states: 1,2 off and 2,2 on.
    EXPECT_FALSE(G->IsChecked(1, 2));
    EXPECT_TRUE(G->IsChecked(2, 2));
    // The key moved the check to row 2 and the click then to row 5.
    EXPECT_EQ(G->GetRadioButtonColumnIndex(3), 5);
    EXPECT_EQ(G->Cells(4, 2), "a");

    // A precise click beside the box changes nothing.
    G->MouseActions()->PreciseCheckBoxCheck = true;
    Clicks.clear();
    const TRect Rc = G->GetCellRect(1, 2);
    // Three pixels from the right edge lies outside the box area.
    uitest::Click(G->Handle(), Rc.Right - 3, Rc.Top + 5);
    EXPECT_TRUE(Clicks.empty());
    EXPECT_FALSE(G->IsChecked(1, 2));
    // Nor does a click on a read-only box.
    G->GetCellProperties(1, 2)->SetReadOnly(true);
    // Precise checking is off again, so only the read-only flag stops this click.
    G->MouseActions()->PreciseCheckBoxCheck = false;
    uitest::Click(G->Handle(), Rc.Left + 5, Rc.Top + 5);
    EXPECT_FALSE(G->IsChecked(1, 2));
}

TEST_F(CellTogglesTest, ImageIndexesNeedTheImageList)
{
    // Without an image list these calls leave the cells empty.
    G->AddImageIdx(1, 1, 3, haLeft, vaTop);
    G->AddDataImage(1, 2, 4, haLeft, vaTop);
    G->AddMultiImage(1, 3, 0, haLeft, vaTop);
    EXPECT_EQ(G->GetCellType(1, 1), ctEmpty);
    EXPECT_EQ(G->GetCellType(1, 2), ctEmpty);
    EXPECT_EQ(G->GetCellType(1, 3), ctEmpty);

    TImageList Images(nullptr);
    G->SetGridImages(&Images);
    G->AddImageIdx(1, 1, 3, haLeft, vaTop);
    Integer Idx = -1;
    ASSERT_TRUE(G->GetImageIdx(1, 1, Idx));
    EXPECT_EQ(Idx, 3);
    G->SetImageIdx(1, 1, 5);
    ASSERT_TRUE(G->GetImageIdx(1, 1, Idx));
    EXPECT_EQ(Idx, 5);
    G->AddDataImage(1, 2, 4, haLeft, vaTop);
    EXPECT_TRUE(G->HasDataImage(1, 2));
    EXPECT_TRUE(G->HasDataCell(1, 2));
    // A data image keeps its index in the cell text.
    EXPECT_EQ(G->Cells(1, 2), "4");
    G->AddMultiImage(1, 3, 1, haLeft, vaTop);
    ASSERT_NE(G->GetCellImages(1, 3), nullptr);
    G->GetCellImages(1, 3)->Add(2);
    // The count reaches 1 only after Add, so the index passed to AddMultiImage does not put an
    // item in the list.
    EXPECT_EQ(G->GetCellImages(1, 3)->Count(), 1);

    EXPECT_FALSE(G->GetImageIdx(1, 2, Idx)) << "a data image is another kind";
    // RemoveImageIdx leaves a data image in place, being another kind.
    G->RemoveImageIdx(1, 2);
    EXPECT_TRUE(G->HasDataImage(1, 2));
    G->RemoveImageIdx(1, 1);
    G->RemoveDataImage(1, 2);
    G->RemoveMultiImage(1, 3);
    EXPECT_EQ(G->GetCellType(1, 1), ctEmpty);
    EXPECT_EQ(G->GetCellType(1, 2), ctEmpty);
    EXPECT_EQ(G->GetCellType(1, 3), ctEmpty);
    // Images is a local that is destroyed when the test returns while the grid lives on until
    // TearDown, so it is detached first.
    G->SetGridImages(nullptr);
}

TEST_F(CellTogglesTest, RotatedTextReplacesAnyKind)
{
    G->AddRotated(1, 1, -90, "up");
    Integer A = 0;
    ASSERT_TRUE(G->IsRotated(1, 1, A));
    // A negative angle is kept within a full turn: -90 plus 360 gives 270.
    EXPECT_EQ(A, 270);
    EXPECT_EQ(G->Cells(1, 1), "up");
    EXPECT_FALSE(G->IsRotated(1, 2, A));

    // A bitmap the cell made itself is freed when the cell turns into rotated text.
    G->CreateBitmap(1, 2, false, haLeft, vaTop);
    G->SetRotated(1, 2, 45);
    ASSERT_TRUE(G->IsRotated(1, 2, A));
    EXPECT_EQ(A, 45);
    // A check box cell and an empty cell both become rotated text.
    G->AddCheckBox(1, 3, true, false);
    G->SetRotated(1, 3, 30);
    EXPECT_TRUE(G->IsRotated(1, 3, A));
    G->SetRotated(1, 4, 10);
    EXPECT_TRUE(G->IsRotated(1, 4, A));

    G->RemoveRotated(1, 1);
    EXPECT_FALSE(G->IsRotated(1, 1, A));
    // Removing the rotation leaves the text.
    EXPECT_EQ(G->Cells(1, 1), "up");
}

TEST_F(CellTogglesTest, LinkColourIsKept)
{
    EXPECT_EQ(G->URLColor(), TColor(0xFF0000));
    G->SetURLColor(0x00FF00);
    EXPECT_EQ(G->URLColor(), TColor(0x00FF00));
    // Showing links does not stop a later colour change from being kept.
    G->SetURLShow(true);
    G->SetURLColor(0x0000FF);
    EXPECT_EQ(G->URLColor(), TColor(0x0000FF));
}

} // namespace
