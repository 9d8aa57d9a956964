// The grid's key table: Tab walking the cells with its wrapping, Home and End, skipping fixed
// cells, appending on Down, inserting and deleting rows, select all and the disjunct keys.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture for every test below: a shown grid on a new form, with text written only into columns 1
// to 4 and rows 1 to 5, so (4,5) is the last cell the tables use. The cursor starts on (1,1).
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 6);
        // The fill starts at 1, so row 0 and column 0 stay empty. Each cell holds "column:row",
        // for example (2,3) holds "2:3", and the insert and delete test reads these back to see
        // where rows moved.
        for (Integer R = 1; R < 6; ++R)
            for (Integer C = 1; C < 5; ++C)
                G->SetCells(C, R, std::to_string(C) + ":" + std::to_string(R));
        G->SetCol(1);
        G->SetRow(1);
    }
    void TearDown() override { Form->Free(); }
    // KeyDown takes the key by reference, so a local copy is passed instead of the argument. The
    // shift state defaults to none.
    void Press(Word K, TShiftState S = {})
    {
        Word Key = K;
        G->KeyDown(Key, S);
    }
    // Returns (column, row), the same order as the Cell pairs in the step tables, so the two
    // compare directly.
    std::pair<Integer, Integer> At() const { return {G->Col(), G->Row()}; }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

using Cell = std::pair<Integer, Integer>;

TEST_F(KeyboardTest, TabWalksTheCellsAndWraps)
{
    // Tab walks the cells only while goTabs is in the options.
    G->SetOptions(G->Options() + TGridOptions{goTabs});
    struct Step {
        Cell From;
        bool Back;
        Cell Want;
    };
    // Each step starts with GotoCell, so no step depends on the one before it. With columns 1 to 4
    // and rows 1 to 5, the forward wraps go from column 4 to column 1 and from (4,5) to (1,1).
    const Step Steps[] = {
        {{1, 1}, false, {2, 1}}, // along the row
        {{4, 1}, false, {1, 2}}, // from the row's end to the next row's start
        {{4, 5}, false, {1, 1}}, // from the last cell to the first
        {{1, 2}, true, {4, 1}},  // back from a row's start to the previous row's end
        {{1, 1}, true, {4, 5}},  // back from the first cell to the last
    };
    for (const Step& S : Steps) {
        G->GotoCell(S.From.first, S.From.second);
        Press(VK_TAB, S.Back ? TShiftState{ssShift} : TShiftState{});
        EXPECT_EQ(At(), S.Want) << S.From.first << "," << S.From.second << (S.Back ? " back" : "");
    }
    // Top to bottom: down the column, then the next column's top.
    G->Navigation()->TabAdvanceDirection = adTopBottom;
    // With adTopBottom, Tab from (2,5), the bottom of column 2, goes to the top data row of the
    // next column, (3,1).
    G->GotoCell(2, 5);
    Press(VK_TAB);
    EXPECT_EQ(At(), Cell(3, 1));
}

TEST_F(KeyboardTest, TabSkipsCellsThatTakeNoTabAndStopsWhenNoneDoes)
{
    G->SetOptions(G->Options() + TGridOptions{goTabs, goEditing});
    bool AllReadOnly = false;
    // The third argument is the column. Columns 2 and 3 refuse editing, so with goEditing on, Tab
    // from (1,1) passes over both and lands on (4,1).
    G->OnCanEditCell = [&](TObject*, Integer, Integer C, bool& Can) {
        Can = !AllReadOnly && C != 2 && C != 3;
    };
    G->Navigation()->AdvanceAutoEdit = false;
    G->GotoCell(1, 1);
    Press(VK_TAB);
    EXPECT_EQ(At(), Cell(4, 1));
    // No cell accepts Tab: the current cell stays (no endless walk).
    AllReadOnly = true;
    Press(VK_TAB);
    EXPECT_EQ(At(), Cell(4, 1));
    Press(VK_TAB, TShiftState{ssShift});
    EXPECT_EQ(At(), Cell(4, 1));
}

TEST_F(KeyboardTest, TabGoesToTheFirstAndLastTabColumnOfTheNextRow)
{
    G->SetOptions(G->Options() + TGridOptions{goTabs, goEditing});
    G->Navigation()->AdvanceAutoEdit = false;
    // Row 2 takes Tab nowhere, row 3 only in columns 2 and 3.
    G->OnCanEditCell = [&](TObject*, Integer R, Integer C, bool& Can) {
        Can = R != 2 && (R != 3 || C == 2 || C == 3);
    };
    struct Case {
        Integer Row, First, Last;
    };
    // -1 is the expected answer for a row with no tab column at all, as row 2 is here.
    for (const Case& K : {Case{1, 1, 4}, Case{2, -1, -1}, Case{3, 2, 3}}) {
        EXPECT_EQ(G->FirstTabColumn(K.Row), K.First) << K.Row;
        EXPECT_EQ(G->LastTabColumn(K.Row), K.Last) << K.Row;
    }
    // TDisplCell takes display coordinates, and display column 0 is the fixed column.
    EXPECT_FALSE(G->CellAcceptsTab(TDisplCell{TDisplCol(0), TDisplRow(1)}))
        << "the fixed column never takes Tab";
    G->GotoCell(4, 1);
    Press(VK_TAB);
    // From (4,1), the last tab column of row 1, Tab passes over row 2, which has none, to row 3's
    // first tab column, 2.
    EXPECT_EQ(At(), Cell(2, 3)) << "past the row that takes no Tab";
    Press(VK_TAB, TShiftState{ssShift});
    EXPECT_EQ(At(), Cell(4, 1)) << "back to the previous row's last tab column";

    // Cells the hooks call fixed take no Tab, with or without editing.
    G->OnCanEditCell = nullptr;
    // With the edit hook cleared, only (1,2) is fixed. Row 2's tab columns then run from 2 to 4,
    // whether goEditing is off or on.
    G->OnIsFixedCell = [](TObject*, Integer R, Integer C, bool& Fixed) { Fixed = R == 2 && C == 1; };
    G->SetOptions(G->Options() - TGridOptions{goEditing});
    EXPECT_EQ(G->FirstTabColumn(2), 2);
    EXPECT_EQ(G->LastTabColumn(2), 4);
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    EXPECT_EQ(G->FirstTabColumn(2), 2);
    G->GotoCell(4, 1);
    Press(VK_TAB);
    // Tab from (4,1) goes to row 2 and passes over its fixed column 1.
    EXPECT_EQ(At(), Cell(2, 2));
}

TEST_F(KeyboardTest, TabReachedAgainFromItsOwnMoveDoesNothing)
{
    G->SetOptions(G->Options() + TGridOptions{goTabs});
    Integer Changes = 0;
    // On the first cell change the handler calls TabEdit again, so a Tab starts while the Tab walk
    // is still moving.
    G->OnCellChanging = [&](TObject*, Integer, Integer, Integer, Integer, bool&) {
        // The move's own event tabs again: the walk under way ignores it.
        if (++Changes == 1)
            G->TabEdit(false);
    };
    G->GotoCell(1, 1);
    Changes = 0;
    Press(VK_TAB);
    EXPECT_EQ(At(), Cell(2, 1));
    // Only one change is counted, so the nested TabEdit did not move the cursor a second time.
    EXPECT_EQ(Changes, 1);
    // Once the walk has ended the next Tab walks again.
    Changes = 5;
    Press(VK_TAB);
    EXPECT_EQ(At(), Cell(3, 1));
}

TEST_F(KeyboardTest, TabAtTheEndAddsARowWhenAsked)
{
    G->SetOptions(G->Options() + TGridOptions{goTabs});
    // With AdvanceInsert on, Tab from the last cell (4,5) adds row 6 and moves to (1,6) instead of
    // wrapping to (1,1). OnAutoAddRow gets the new row's index, 6.
    G->Navigation()->SetAdvanceInsert(true);
    std::vector<Integer> Added;
    G->OnAutoAddRow = [&](TObject*, Integer R) { Added.push_back(R); };
    G->GotoCell(4, 5);
    Press(VK_TAB);
    EXPECT_EQ(G->RowCount(), 7);
    EXPECT_EQ(At(), Cell(1, 6));
    EXPECT_EQ(Added, std::vector<Integer>{6});
}

TEST_F(KeyboardTest, HomeAndEndFollowTheirSetting)
{
    // 30 rows give data rows 1 to 29, which is where End lands under heFirstLastRow.
    G->SetRowCount(30);
    G->GotoCell(2, 10);
    // Outside row select, the platform moves along the row.
    Press(VK_END);
    EXPECT_EQ(At(), Cell(4, 10));
    G->Navigation()->HomeEndKey = heFirstLastRow;
    Press(VK_END);
    EXPECT_EQ(G->Row(), 29);
    Press(VK_HOME);
    EXPECT_EQ(G->Row(), 1);
    // Shift extends the selection over the rows.
    Press(VK_END, TShiftState{ssShift});
    EXPECT_EQ(G->Selection().Top, 1);
    EXPECT_EQ(G->Selection().Bottom, 29);
}

TEST_F(KeyboardTest, ArrowsJumpOverFixedCellsAndStopAtTheEdges)
{
    // Columns 2 and 3 and row 3 are fixed, so arrow keys jump over them. At the grid's edges, the
    // steps below expect the cursor to stay put.
    G->OnIsFixedCell = [](TObject*, Integer R, Integer C, bool& Fixed) {
        Fixed = C == 2 || C == 3 || R == 3;
    };
    struct Step {
        Cell From;
        Word Key;
        Cell Want;
    };
    const Step Steps[] = {
        {{1, 2}, VK_RIGHT, {4, 2}}, {{4, 2}, VK_LEFT, {1, 2}},  {{1, 2}, VK_DOWN, {1, 4}},
        {{1, 4}, VK_UP, {1, 2}},    {{1, 1}, VK_UP, {1, 1}},    {{4, 5}, VK_DOWN, {4, 5}},
        {{1, 1}, VK_LEFT, {1, 1}},  {{4, 1}, VK_RIGHT, {4, 1}},
    };
    for (const Step& S : Steps) {
        G->GotoCell(S.From.first, S.From.second);
        Press(S.Key);
        EXPECT_EQ(At(), S.Want) << S.From.first << "," << S.From.second << " key " << S.Key;
    }
}

TEST_F(KeyboardTest, DownOnTheLastRowAppends)
{
    // Down on the last data row adds a row with empty cells and moves onto it, unless OnCanAddRow
    // refuses.
    G->Navigation()->AppendOnArrowDown = true;
    G->GotoCell(2, 5);
    Press(VK_DOWN);
    EXPECT_EQ(G->RowCount(), 7);
    EXPECT_EQ(G->Row(), 6);
    EXPECT_EQ(G->Cells(2, 6), "");
    // With this handler clearing the flag, Down on row 6 adds nothing and RowCount stays 7.
    bool Can = false;
    G->OnCanAddRow = [&](TObject*, bool& C) { C = Can; };
    Press(VK_DOWN);
    EXPECT_EQ(G->RowCount(), 7);
}

TEST_F(KeyboardTest, InsertAndDeleteRows)
{
    G->Navigation()->AllowInsertRow = true;
    G->Navigation()->AllowDeleteRow = true;
    std::vector<std::string> Log;
    G->OnAutoInsertRow = [&](TObject*, Integer R) { Log.push_back("ins " + std::to_string(R)); };
    G->OnAutoDeleteRow = [&](TObject*, Integer R) { Log.push_back("del " + std::to_string(R)); };
    G->GotoCell(2, 3);
    // At the default position, Insert puts an empty row at the current row 3 and pushes the old
    // row 3 down to 4.
    Press(VK_INSERT);
    EXPECT_EQ(G->RowCount(), 7);
    EXPECT_EQ(G->Row(), 3);
    EXPECT_EQ(G->Cells(2, 3), "");
    EXPECT_EQ(G->Cells(2, 4), "2:3");
    // After the current row.
    G->Navigation()->InsertPosition = pInsertAfter;
    G->GotoCell(2, 4);
    Press(VK_INSERT);
    EXPECT_EQ(G->Row(), 5);
    EXPECT_EQ(G->Cells(2, 5), "");
    EXPECT_EQ(G->Cells(2, 4), "2:3");
    // Deleting takes the current row; a refusal keeps it.
    bool CanDelete = false;
    G->OnCanDeleteRow = [&](TObject*, Integer, bool& C) { C = CanDelete; };
    // The cursor is on row 5 and the handler refuses, so RowCount stays 8: the 6 rows at the start
    // plus two inserts.
    Press(VK_DELETE);
    EXPECT_EQ(G->RowCount(), 8);
    CanDelete = true;
    G->GotoCell(2, 4);
    // Deleting row 4, which holds "2:3", pulls the empty row 5 up into position 4.
    Press(VK_DELETE);
    EXPECT_EQ(G->RowCount(), 7);
    EXPECT_EQ(G->Cells(2, 4), "");
    // The hooks get the index of the row inserted or deleted, in the order the keys were pressed.
    EXPECT_EQ(Log, (std::vector<std::string>{"ins 3", "ins 5", "del 4"}));
    // The only data row is emptied, not removed.
    G->SetRowCount(2);
    G->SetCells(1, 1, "x");
    G->GotoCell(1, 1);
    Press(VK_DELETE);
    EXPECT_EQ(G->RowCount(), 2);
    EXPECT_EQ(G->Cells(1, 1), "");
}

TEST_F(KeyboardTest, SelectAllAndDisjunctKeys)
{
    // Disjunct row select with goRowSelect marks rows one by one. Ctrl+A is expected to select the
    // whole data area, mark all five rows, and leave the cursor on (4,5).
    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetOptions(G->Options() + TGridOptions{goRowSelect});
    Press('A', TShiftState{ssCtrl});
    EXPECT_EQ(G->Selection(), (TGridRect{1, 1, 4, 5}));
    EXPECT_EQ(G->GetRowSelectCount(), 5) << "the settling click keeps every mark";
    EXPECT_EQ(At(), (Cell{4, 5}));
    // An arrow starts over with the new row; Shift+arrow extends; Space toggles.
    G->GotoCell(1, 2);
    // A plain arrow clears the marks and marks only the row it reaches, row 3.
    Press(VK_DOWN);
    EXPECT_EQ(G->GetRowSelectCount(), 1);
    EXPECT_TRUE(G->GetRowSelect(3));
    Press(VK_DOWN, TShiftState{ssShift});
    EXPECT_EQ(G->GetRowSelectCount(), 2);
    // Space toggles the current row's mark. Shift+Down had marked that row, so it ends unmarked.
    Press(VK_SPACE);
    EXPECT_FALSE(G->GetRowSelect(G->Row()));
}

TEST_F(KeyboardTest, ScrollOnlyKeysKeepTheCell)
{
    G->SetRowCount(100);
    // With MoveScrollOnly, PageDown scrolls the view while the cursor stays on row 1. Home scrolls
    // back to the top, and Up at the top leaves it there.
    G->Navigation()->MoveScrollOnly = true;
    G->GotoCell(2, 1);
    Press(VK_NEXT);
    EXPECT_EQ(G->Row(), 1);
    EXPECT_GT(G->TopRow(), 1);
    Press(VK_HOME);
    EXPECT_EQ(G->TopRow(), 1);
    Press(VK_UP);
    EXPECT_EQ(G->TopRow(), 1);
}

TEST_F(KeyboardTest, TypingStartsEditsWhereAllowed)
{
    G->SetFocus();
    uitest::PumpUntilIdle();
    struct Case {
        const char* Name;
        bool DblClickOnly, RangeEdit;
        const char* CellText;
        bool WantEditor;
    };
    // Each case first turns off the editor and goEditing, so typing can only open an editor
    // through the double-click-only or range-edit setting. The last case's text is a form-control
    // tag, which the test expects to take no typing.
    const Case Cases[] = {
        {"plain grid", false, false, "x", false},
        {"edit on double click only", true, false, "x", true},
        {"range select and edit", false, true, "x", true},
        {"form controls take no typing", true, false, "<CONTROL TYPE=\"EDIT\" ID=\"a\">", false},
    };
    for (const Case& K : Cases) {
        G->SetEditorMode(false);
        G->SetOptions(G->Options() - TGridOptions{goEditing});
        G->MouseActions()->SetEditOnDblClickOnly(K.DblClickOnly);
        G->MouseActions()->RangeSelectAndEdit = K.RangeEdit;
        G->GotoCell(2, 2);
        G->SetCells(2, 2, K.CellText);
        // When an editor opens, the typed "q" replaces the cell's text, which shows once the
        // editor is hidden.
        uitest::TypeText("q");
        EXPECT_EQ(G->EditorMode(), K.WantEditor) << K.Name;
        if (K.WantEditor) {
            G->HideInplaceEdit();
            EXPECT_EQ(G->Cells(2, 2), "q") << K.Name;
        }
    }
}

TEST_F(KeyboardTest, KeysThatMoveTheSelectionReportItOnce)
{
    std::vector<TGridRect> Seen;
    // Records every reported selection, so the test can check that each key that moves it reports
    // exactly once.
    G->OnSelectionChanged = [&](TObject*, Integer L, Integer T, Integer R, Integer B) {
        Seen.push_back(TGridRect{L, T, R, B});
    };
    G->SetOptions(G->Options() + TGridOptions{goTabs, goRangeSelect});
    // Down from (1,1) gives (1,2), Shift+Right extends it to column 2, and Tab collapses it to
    // (3,2).
    Press(VK_DOWN);
    Press(VK_RIGHT, TShiftState{ssShift});
    Press(VK_TAB);
    ASSERT_EQ(Seen.size(), 3u);
    EXPECT_EQ(Seen[0], (TGridRect{1, 2, 1, 2}));
    EXPECT_EQ(Seen[1], (TGridRect{1, 2, 2, 2}));
    EXPECT_EQ(Seen[2], (TGridRect{3, 2, 3, 2}));
    // Keys that leave the selection as it was report nothing: Up at the top, a letter.
    G->GotoCell(1, 1);
    Seen.clear();
    // Up on row 1, and a letter typed without editing, leave the selection as it was, so nothing
    // is reported.
    Press(VK_UP);
    Press('Q');
    EXPECT_TRUE(Seen.empty());
}

TEST_F(KeyboardTest, KeypadPointTypesTheLocaleSeparator)
{
    G->SetFocus();
    uitest::PumpUntilIdle();
    // DecimalSeparator is a global setting. It is saved here and restored at the end so later
    // tests see the old value.
    const char Saved = DecimalSeparator;
    DecimalSeparator = ',';
    struct Case {
        const char* Name;
        bool Excel;
        LPARAM KeyData;
        const char* Want;
    };
    // Only the keypad case with the Excel-style setting on is expected to type the locale
    // separator ','. The other two cases type '.'.
    const Case Cases[] = {
        {"keypad point with the setting", true, 0x400000, ","},
        {"main keyboard point", true, 0, "."},
        {"keypad point without the setting", false, 0x400000, "."},
    };
    for (const Case& K : Cases) {
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->SetExcelStyleDecimalSeparator(K.Excel);
        G->GotoCell(2, 3);
        ::SendMessage(G->Handle(), WM_CHAR, '.', K.KeyData);
        uitest::PumpUntilIdle();
        ASSERT_TRUE(G->EditorMode()) << K.Name;
        G->HideInplaceEdit();
        EXPECT_EQ(G->Cells(2, 3), K.Want) << K.Name;
    }
    DecimalSeparator = Saved;
}

} // namespace

// A handler that cancels the move of an arrow key with the rows selected whole leaves the
// redraw on and the left column where it was.
TEST_F(KeyboardTest, CancelledRowMoveKeepsRedrawAndTheLeftColumn)
{
    // Row select, KeepHorizScroll, and 250-wide columns scrolled to left column 3 set up a Down
    // move that OnSelectCell then aborts.
    G->SetOptions(G->Options() + TGridOptions{goRowSelect});
    G->Navigation()->KeepHorizScroll = true;
    for (Integer C = 0; C < G->ColCount(); ++C)
        G->SetColWidths(C, 250);
    G->SetLeftCol(3);
    ASSERT_EQ(G->LeftCol(), 3);
    G->OnSelectCell = [](TObject*, Integer, Integer, bool&) { Abort(); };
    // Abort raises EAbort inside the handler, and the test expects it to come out of KeyDown.
    EXPECT_THROW(Press(VK_DOWN), EAbort);
    G->OnSelectCell = nullptr;
    // After the exception, a lock count of 0 and LeftCol still at 3 show the cancelled move left
    // no update lock and no horizontal scroll behind.
    EXPECT_EQ(G->UpdateLockCount(), 0);
    EXPECT_EQ(G->LeftCol(), 3);
}
