// The grid's undo component: single changes, sequences, the item limit, changes after an undo,
// the events, the focus, and the link between grid and component.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/forms/Clipbrd.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class UndoRedoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 6);
        U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
    }
    void TearDown() override { Form->Free(); }

    // Runs steps separated by spaces: "A=x" writes x into cell A (column 1, 2, 3 for A, B, C of
    // row 1) and registers the change as the grid does, "S"/"E" start/stop a sequence, "U"/"R"
    // undo/redo, "M2" sets MaxLevel, "Z" resets.
    void Run(const std::string& Steps)
    {
        std::istringstream In(Steps);
        std::string S;
        while (In >> S) {
            if (S.size() >= 2 && S[1] == '=') {
                const Integer C = S[0] - 'A' + 1;
                const AnsiString Old = G->GetCellEx(C, 1);
                G->SetCellEx(C, 1, S.substr(2).c_str());
                U->RegisterChange(C, 1, Old, S.substr(2).c_str());
            } else if (S == "S")
                U->StartSequence();
            else if (S == "E")
                U->StopSequence();
            else if (S == "U")
                U->Undo();
            else if (S == "R")
                U->Redo();
            else if (S == "Z")
                U->Reset();
            else if (S[0] == 'M')
                U->SetMaxLevel(std::stoi(S.substr(1)));
            else
                FAIL() << "bad step " << S;
        }
    }
    // "A|B|C" cell texts.
    std::string Cells() { return std::string(G->Cells(1, 1) + "|" + G->Cells(2, 1) + "|" + G->Cells(3, 1)); }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
    TRudUvudUndoRedo* U = nullptr;
};

TEST_F(UndoRedoTest, Scenarios)
{
    struct Case {
        const char* Steps;
        const char* Cells;
        Integer Level;
        Integer Count;
        bool CanUndo;
        bool CanRedo;
    };
    const Case Cases[] = {
        {"A=a B=b C=c U U", "a||", 1, 3, true, true},
        {"A=a B=b C=c U U R", "a|b|", 2, 3, true, true},
        {"A=a B=b C=c U U R R R R", "a|b|c", 3, 3, true, false},
        {"A=a A=b A=c U", "b||", 2, 3, true, true},
        {"A=a U U U", "||", 0, 1, false, true},
        // A sequence is one step each way.
        {"A=a S B=b C=c E U", "a||", 1, 5, true, true},
        {"A=a S B=b C=c E U R", "a|b|c", 5, 5, true, false},
        {"A=a S B=b C=c E U R U", "a||", 1, 5, true, true},
        {"S B=b C=c E D=d U U", "||", 0, 5, false, true},
        {"S B=b C=c E D=d U U R R", "|b|c", 5, 5, true, false},
        // A marker alone and a sequence left open.
        {"S U", "||", 0, 1, false, true},
        {"S A=a B=b U", "a||", 2, 3, true, true},
        {"S A=a B=b U U U R R", "a|b|", 3, 3, true, false},
        // The limit drops the oldest change; what it dropped cannot be undone.
        {"M2 A=a B=b C=c U U", "a||", 0, 2, false, true},
        {"M2 A=a B=b C=c U U U", "a||", 0, 2, false, true},
        // A change after an undo: appended behind the undone one, nothing left to redo.
        {"A=a B=b U C=c", "a||c", 3, 3, true, false},
        {"A=a B=b U C=c R", "a||c", 3, 3, true, false},
        {"A=a B=b U C=c U U U", "||", 0, 3, false, true},
        // Dropping a start marker takes its sequence with it: no stop marker is left alone.
        {"M3 S A=a B=b E C=c", "a|b|c", 1, 1, true, false},
        {"M3 S A=a B=b E C=c U U", "a|b|", 0, 1, false, true},
        // A sequence longer than the limit is kept whole, and undone and redone whole.
        {"M2 S A=a B=b E U", "||", 0, 4, false, true},
        {"M2 S A=a B=b E U U R R U", "||", 0, 4, false, true},
        {"M2 S A=a B=b E C=c U U", "a|b|", 0, 1, false, true},
        // Older steps go while a sequence is recorded, and when its stop marker leaves no room.
        {"M3 A=a S B=b C=c E U", "a||", 0, 4, false, true},
        {"M3 A=a S B=b E U U", "a||", 0, 3, false, true},
        {"M4 A=a S B=b E U U", "||", 0, 4, false, true},
        // Reset forgets everything.
        {"A=a B=b Z", "a|b|", 0, 0, false, false},
        {"A=a B=b Z U R", "a|b|", 0, 0, false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Steps);
        U->Reset();
        U->SetMaxLevel(0);
        for (Integer Col = 1; Col <= 4; ++Col)
            G->SetCellEx(Col, 1, "");
        Run(C.Steps);
        EXPECT_EQ(Cells(), C.Cells);
        EXPECT_EQ(U->Level(), C.Level);
        EXPECT_EQ(U->Items()->Count(), C.Count);
        EXPECT_EQ(U->CanUndo(), C.CanUndo);
        EXPECT_EQ(U->CanRedo(), C.CanRedo);
    }
}

TEST_F(UndoRedoTest, MarkersAndItemsHoldTheirFields)
{
    Run("A=a S B=b E");
    ASSERT_EQ(U->Items()->Count(), 4);
    const TUndoRedoItem* Change = U->Items()->Items(2);
    EXPECT_EQ(Change->Col(), 2);
    EXPECT_EQ(Change->Row(), 1);
    EXPECT_EQ(Change->OrigValue(), "");
    EXPECT_EQ(Change->Value(), "b");
    EXPECT_FALSE(Change->SequenceStart() || Change->SequenceStop());
    const TUndoRedoItem* Start = U->Items()->Items(1);
    const TUndoRedoItem* Stop = U->Items()->Items(3);
    EXPECT_TRUE(Start->SequenceStart() && !Start->SequenceStop());
    EXPECT_TRUE(Stop->SequenceStop() && !Stop->SequenceStart());
    EXPECT_EQ(Start->Col(), -1);
    EXPECT_EQ(Stop->Row(), -1);
    EXPECT_EQ(Stop->Value(), "");
}

TEST_F(UndoRedoTest, EventsSeeTheShownTextAndTheTextToWrite)
{
    std::vector<std::string> Log;
    auto Record = [&](const char* Kind) {
        return [this, &Log, Kind](TObject* Sender, TBaseGrid* Grid, Integer C, Integer R, const AnsiString& O,
                                  const AnsiString& N) {
            EXPECT_EQ(Sender, U);
            EXPECT_EQ(Grid, G);
            Log.push_back(std::string(Kind) + " " + std::to_string(C) + "," + std::to_string(R) + ":" + O +
                          ">" + N);
        };
    };
    U->OnUndo = Record("undo");
    U->OnRedo = Record("redo");
    Run("A=a A=b");
    G->SetCellEx(1, 1, "typed meanwhile");
    Run("U R");
    EXPECT_EQ(Log, (std::vector<std::string>{"undo 1,1:typed meanwhile>a", "redo 1,1:a>b"}));
}

TEST_F(UndoRedoTest, UndoAndRedoFocusTheChangedCellAlsoBehindAHiddenColumn)
{
    Run("C=c");
    G->SetCellEx(4, 3, "d");
    U->RegisterChange(4, 3, "", "d");
    G->HideColumn(2);
    // Real column 4 shows as column 3.
    U->Undo();
    EXPECT_EQ(G->GetCellEx(4, 3), "");
    EXPECT_EQ(G->Col(), 3);
    EXPECT_EQ(G->Row(), 3);
    G->SetCol(1);
    U->Redo();
    EXPECT_EQ(G->GetCellEx(4, 3), "d");
    EXPECT_EQ(G->Col(), 3) << "redo focuses the shown column too";
    EXPECT_EQ(G->Row(), 3);

    // A change in a row that is gone is written back but not focused.
    U->RegisterChange(1, 40, "old", "new");
    U->Undo();
    EXPECT_EQ(G->GetCellEx(1, 40), "old");
    EXPECT_EQ(G->Row(), 3);
}

// Undo writes the cell it recorded also when a block merged since covers it: the covered cell
// gets its text back and the block's base cell keeps its own.
TEST_F(UndoRedoTest, UndoWritesACellThatABlockCoversSince)
{
    G->SetCellEx(1, 2, "base");
    G->SetCellEx(2, 3, "new");
    U->RegisterChange(2, 3, "old", "new");
    G->MergeCells(1, 2, 2, 2);
    U->Undo();
    EXPECT_EQ(G->Cells(2, 3), "old");
    EXPECT_EQ(G->Cells(1, 2), "base");
    U->Redo();
    EXPECT_EQ(G->Cells(2, 3), "new");
    EXPECT_EQ(G->Cells(1, 2), "base");
}

// Undo and redo follow the edited cell when the program exchanges rows or columns after the
// change: the cell that moved gets its old text back, the one that took its place keeps its own.
TEST_F(UndoRedoTest, UndoFollowsSwappedRowsAndColumns)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Swap;
        Integer Col, Row; // where the edited cell went
    };
    const Case Cases[] = {
        {"rows", [](TDidAririzEvar* G) { G->SwapRows(3, 5); }, 2, 5},
        {"columns", [](TDidAririzEvar* G) { G->SwapColumns(2, 4); }, 4, 3},
        {"columns behind a hidden one",
         [](TDidAririzEvar* G) {
             G->HideColumn(1);
             G->SwapColumns(2, 4);
             G->UnHideColumn(1);
         },
         4, 3},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TearDown();
        SetUp();
        for (Integer R = 0; R < 6; ++R)
            for (Integer Col = 0; Col < 5; ++Col)
                G->SetCells(Col, R, std::to_string(Col * 100 + R));
        U->RegisterChange(2, 3, "203", "999");
        G->SetCells(2, 3, "999");
        C.Swap(G);
        ASSERT_EQ(G->Cells(C.Col, C.Row), "999");
        const AnsiString Other = G->Cells(2, 3);
        U->Undo();
        EXPECT_EQ(G->Cells(C.Col, C.Row), "203");
        EXPECT_EQ(G->Cells(2, 3), Other) << "the cell that took its place";
        U->Redo();
        EXPECT_EQ(G->Cells(C.Col, C.Row), "999");
        EXPECT_EQ(G->Cells(2, 3), Other);
    }
}

TEST_F(UndoRedoTest, GridAndComponentForgetEachOther)
{
    // Without a grid nothing happens.
    auto* Loose = New<TRudUvudUndoRedo>(nullptr);
    Loose->RegisterChange(1, 1, "", "x");
    Loose->Undo();
    EXPECT_EQ(Loose->Level(), 1);

    // The grid links the component to itself; removing the grid clears the link.
    TForm* Other = gridtest::NewForm();
    TDidAririzEvar* G2 = gridtest::NewShownGrid(Other, 3, 3);
    G2->SetUndoRedo(Loose);
    EXPECT_EQ(Loose->Grid(), G2);
    Other->Free();
    EXPECT_EQ(Loose->Grid(), nullptr);
    Loose->Undo();
    EXPECT_EQ(Loose->Level(), 1);

    // Removing the component clears the grid's property.
    G->SetUndoRedo(Loose);
    EXPECT_EQ(G->UndoRedo(), Loose);
    Loose->Free();
    EXPECT_EQ(G->UndoRedo(), nullptr);
}

TEST_F(UndoRedoTest, ToggledCheckBoxIsUndoneAndRedone)
{
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    G->AddCheckBox(2, 2, false, true);
    G->ToggleCheckBox(2, 2);
    EXPECT_TRUE(G->IsChecked(2, 2));
    U->Undo();
    EXPECT_FALSE(G->IsChecked(2, 2));
    EXPECT_EQ(G->Cells(2, 2), "N");
    U->Redo();
    EXPECT_TRUE(G->IsChecked(2, 2));

    // With the undo shared by a second grid, linked last, the toggle is still this grid's: undone
    // here, and the other grid's cell keeps its text.
    TDidAririzEvar* Other = gridtest::NewShownGrid(Form, 5, 6);
    Other->SetCells(2, 2, "other");
    Other->SetUndoRedo(U);
    G->ToggleCheckBox(2, 2);
    EXPECT_FALSE(G->IsChecked(2, 2));
    U->Undo();
    EXPECT_TRUE(G->IsChecked(2, 2));
    EXPECT_EQ(Other->Cells(2, 2), "other");
}

} // namespace

namespace {

// A grid that hands itself another undo list while a paste is under way (as the program may from a
// handler), when the paste reports State.
class TSwitchingGrid : public TDidAririzEvar {
public:
    using TDidAririzEvar::TDidAririzEvar;
    TRudUvudUndoRedo* SwitchTo = nullptr;
    TGridImportState When = isImportDone;
    void ImportNotification(TGridImportState State, Integer Row) override
    {
        TDidAririzEvar::ImportNotification(State, Row);
        if (SwitchTo && State == When) {
            SetUndoRedo(SwitchTo);
            SwitchTo = nullptr;
        }
    }
};

// A paste over a selection of two rows is one step of the list it began on, also when the grid
// was given another list during it: the hold it took there ends, and (the switch coming once the
// cells are written) one undo there takes back both rows.
TEST(UndoRedoSwitch, APasteStaysOneStepOfTheListItBeganOn)
{
    for (const TGridImportState When : {isImportSelRow, isImportDone}) {
        SCOPED_TRACE(When == isImportDone ? "switched at the end" : "switched at the first row");
        TForm* Form = gridtest::NewForm();
        auto* G = New<TSwitchingGrid>(Form);
        G->SetParent(Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(5);
        G->SetRowCount(6);
        G->SetOptions(G->Options() + TGridOptions{goEditing, goRangeSelect});
        G->Navigation()->AllowSmartClipboard = true;
        auto* A = New<TRudUvudUndoRedo>(Form);
        auto* B = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(A);
        Clipboard()->SetAsText("a\tb\tc");
        G->SetSelection(TGridRect{1, 1, 3, 2});
        G->SwitchTo = B;
        G->When = When;
        G->PasteSelectionFromClipboard();
        ASSERT_EQ(G->UndoRedo(), B);
        ASSERT_EQ(std::string(G->Cells(3, 2)), "c");
        EXPECT_FALSE(A->Holding());
        if (When != isImportDone) {
            // What came after the switch went to the other list.
            Form->Free();
            continue;
        }
        A->Undo();
        for (Integer R = 1; R <= 2; ++R)
            for (Integer C = 1; C <= 3; ++C)
                EXPECT_EQ(std::string(G->Cells(C, R)), "") << C << "," << R;
        EXPECT_FALSE(A->CanUndo());
        Form->Free();
    }
}

} // namespace

namespace {

// A selection set outside the grid is brought to its nearest cells; the one place past the last
// cell, where a hidden selection is parked, stays as it is.
TEST_F(UndoRedoTest, SelectionOutsideTheGridIsBroughtIntoIt)
{
    struct TCase {
        TGridRect Set, Want;
    } const Cases[] = {
        {{10, 10, 10, 10}, {4, 5, 4, 5}},
        {{-1, -3, -1, -2}, {0, 0, 0, 0}},
        {{2, 3, 9, 9}, {2, 3, 4, 5}},
        {{5, 6, 5, 6}, {5, 6, 5, 6}},
    };
    for (const TCase& K : Cases) {
        G->SetSelection(K.Set);
        const TGridRect S = G->Selection();
        EXPECT_TRUE(S == K.Want) << K.Set.Left << "," << K.Set.Top << " - " << K.Set.Right << ","
                                 << K.Set.Bottom << " became " << S.Left << "," << S.Top << " - " << S.Right
                                 << "," << S.Bottom;
    }
}

// Undo focuses the changed cell also when the current cell is no longer in the grid: a hidden
// selection, or rows and columns removed since the selection was made.
TEST_F(UndoRedoTest, UndoFocusesTheCellWhereTheCurrentOneIsGone)
{
    const std::function<void()> Ways[] = {
        [&] {
            G->SetSelection(TGridRect{2, 2, 2, 2});
            G->HideSelection();
        },
        [&] {
            G->SetSelection(TGridRect{3, 5, 3, 5});
            G->RemoveRows(3, 3);
        },
        [&] {
            G->SetSelection(TGridRect{4, 4, 4, 4});
            G->SetColCount(3);
            G->SetRowCount(3);
        },
    };
    for (size_t K = 0; K < std::size(Ways); ++K) {
        SCOPED_TRACE("way " + std::to_string(K));
        Run("A=x");
        Ways[K]();
        EXPECT_NO_THROW(U->Undo());
        EXPECT_EQ(std::string(G->Cells(1, 1)), "");
        EXPECT_EQ(G->Col(), 1);
        EXPECT_EQ(G->Row(), 1);
        G->UnHideSelection();
        G->SetColCount(5);
        G->SetRowCount(6);
    }
}

} // namespace
