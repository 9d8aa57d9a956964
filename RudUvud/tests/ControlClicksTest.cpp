// Clicks on radio groups choose the item under the pointer; releases on check boxes and radio
// groups are reported; the selection resize grip fills the grown selection between its events.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ControlClicksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 10);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->SetColWidths(2, 200);
        G->SetRowHeights(2, 80);
        G->Canvas()->Font()->Assign(G->Font());
    }
    void TearDown() override { Form->Free(); }
    void ClickIn(Integer C, Integer R, Integer DX, Integer DY)
    {
        const TRect Rc = G->CellRect(C, R);
        uitest::AdvanceTime(1000); // no double click with the click before
        uitest::Click(G->Handle(), Rc.Left + DX, Rc.Top + DY);
        uitest::PumpUntilIdle();
    }
    Integer TextW(const char* S) { return G->Canvas()->TextWidth(S); }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

TEST_F(ControlClicksTest, RadioGroupClickChoosesTheItemUnderThePointer)
{
    TStringList* Items = G->CreateRadio(2, 2, 1, 0); // side by side
    Items->Add("a");
    Items->Add("bb");
    Items->Add("c");
    std::vector<std::string> Events;
    G->OnRadioClick = [&](TObject*, Integer C, Integer R, Integer I) {
        Events.push_back("click " + std::to_string(C) + "," + std::to_string(R) + " " + std::to_string(I));
    };
    G->OnRadioMouseUp = [&](TObject*, Integer C, Integer R, Integer I) {
        Events.push_back("up " + std::to_string(C) + "," + std::to_string(R) + " " + std::to_string(I));
    };
    // Each item spans its caption and a 16-pixel glyph (the themed look), from the cell's left.
    const Integer A = TextW("a") + 16, BB = TextW("bb") + 16;
    struct Case {
        Integer X, Index;
    };
    for (const Case& K : {Case{A + BB + 3, 2}, Case{A + 3, 1}, Case{3, 0}}) {
        Events.clear();
        ClickIn(2, 2, K.X, 10);
        int Idx = -1;
        G->GetRadioIdx(2, 2, Idx);
        EXPECT_EQ(Idx, K.Index) << K.X;
        EXPECT_EQ(G->Cells(2, 2), Items->Strings(K.Index)) << "the text names the choice";
        const std::string N = std::to_string(K.Index);
        EXPECT_EQ(Events, (std::vector<std::string>{"click 2,2 " + N, "up 2,2 " + N})) << K.X;
        EXPECT_EQ(G->Col(), 2);
        EXPECT_EQ(G->Row(), 2);
    }
    // On the border between two items and past the last one nothing is chosen.
    for (Integer X : {A, A + BB + TextW("c") + 16 + 5}) {
        Events.clear();
        ClickIn(2, 2, X, 10);
        int Idx = -1;
        G->GetRadioIdx(2, 2, Idx);
        EXPECT_EQ(Idx, 0) << X;
        EXPECT_EQ(Events, std::vector<std::string>{"up 2,2 0"}) << X;
    }
}

// In a grid with nodes a press in the node column only clicks, but a radio group there chooses
// the item under the pointer first, as in a grid without nodes.
TEST_F(ControlClicksTest, RadioGroupInTheNodeColumnChoosesBeforeTheColumnOnlyClicks)
{
    G->SetColWidths(0, 200);
    G->ControlLook()->RadioAlwaysActive = true;
    TStringList* Items = G->CreateRadio(0, 2, 1, 0); // side by side
    Items->Add("a");
    Items->Add("bb");
    std::vector<std::string> Clicks;
    G->OnClickCell = [&](TObject*, Integer R, Integer C) {
        Clicks.push_back(std::to_string(C) + "," + std::to_string(R));
    };
    const Integer A = TextW("a") + 16;
    for (bool Nodes : {false, true}) {
        SCOPED_TRACE(Nodes ? "with a node" : "without nodes");
        if (Nodes)
            G->AddNode(5, 2);
        G->SetRadioIdx(0, 2, 0);
        ClickIn(0, 2, A + 3, 10);
        int Idx = -1;
        G->GetRadioIdx(0, 2, Idx);
        EXPECT_EQ(Idx, 1);
    }
    // Elsewhere in the node column the press clicks the cell and leaves the cursor.
    const Integer Col = G->Col(), Row = G->Row();
    Clicks.clear();
    ClickIn(0, 3, 30, 5);
    EXPECT_EQ(Clicks, std::vector<std::string>{"0,3"});
    EXPECT_EQ(G->Col(), Col);
    EXPECT_EQ(G->Row(), Row);
}

TEST_F(ControlClicksTest, StackedRadioGroupByTextAndReadOnlyGroups)
{
    // A group without an index: the cell text is the choice.
    TStringList* Items = G->CreateRadio(2, 2, 0, -1);
    Items->Add("one");
    Items->Add("two");
    const Integer Line = std::max<Integer>(16, G->Canvas()->TextHeight("gh"));
    ClickIn(2, 2, 20, Line + 2);
    EXPECT_EQ(G->Cells(2, 2), "two");
    int Idx = 0;
    G->GetRadioIdx(2, 2, Idx);
    EXPECT_EQ(Idx, -1) << "the group stays one chosen by its text";
    ClickIn(2, 2, 20, 2);
    EXPECT_EQ(G->Cells(2, 2), "one");
    ClickIn(2, 2, 20, 2 * Line + 2);
    EXPECT_EQ(G->Cells(2, 2), "one") << "below the last item";
    // A group that may not be edited keeps its choice, unless radios are always active.
    G->GetCellProperties(2, 2)->SetReadOnly(true);
    ClickIn(2, 2, 20, Line + 2);
    EXPECT_EQ(G->Cells(2, 2), "one");
    G->ControlLook()->RadioAlwaysActive = true;
    ClickIn(2, 2, 20, Line + 2);
    EXPECT_EQ(G->Cells(2, 2), "two");
}

TEST_F(ControlClicksTest, CheckBoxReleaseReportsTheNewState)
{
    G->AddCheckBox(1, 3, false, false);
    std::vector<std::string> Events;
    G->OnCheckBoxClick = [&](TObject*, Integer C, Integer R, bool S) {
        Events.push_back("click " + std::to_string(C) + "," + std::to_string(R) + (S ? " on" : " off"));
    };
    G->OnCheckBoxMouseUp = [&](TObject*, Integer C, Integer R, bool S) {
        Events.push_back("up " + std::to_string(C) + "," + std::to_string(R) + (S ? " on" : " off"));
    };
    ClickIn(1, 3, 5, 5);
    ClickIn(1, 3, 5, 5);
    EXPECT_EQ(Events, (std::vector<std::string>{"click 1,3 on", "up 1,3 on", "click 1,3 off", "up 1,3 off"}));
    // A plain cell reports nothing.
    Events.clear();
    ClickIn(3, 3, 5, 5);
    EXPECT_TRUE(Events.empty());
}

TEST_F(ControlClicksTest, SelectionGripFillsTheGrownSelection)
{
    G->SetSelectionResizer(true);
    G->Navigation()->AllowSmartClipboard = true; // one value fills the selection
    G->SetSelectionRectangle(true);
    G->SetCells(1, 1, "7");
    G->FocusCell(1, 1);
    std::vector<std::string> Events;
    const auto Text = [](const TGridRect& S) {
        return std::to_string(S.Left) + "," + std::to_string(S.Top) + "-" + std::to_string(S.Right) + "," +
               std::to_string(S.Bottom);
    };
    G->OnSelectionResize = [&](TObject*, TGridRect O, TGridRect N) {
        Events.push_back("resize " + Text(O) + " " + Text(N) + " " + G->Cells(1, 3));
    };
    G->OnSelectionResized = [&](TObject*, TGridRect O, TGridRect N) {
        Events.push_back("resized " + Text(O) + " " + Text(N));
    };
    const TRect Grip = G->SelectionGripRect();
    const TRect Cell = G->CellRect(1, 1);
    EXPECT_EQ(Grip.Bottom, Cell.Bottom);
    EXPECT_EQ(Grip.Right, Cell.Right);
    EXPECT_EQ(Grip.Right - Grip.Left, 6);
    const TRect Target = G->CellRect(1, 3);
    uitest::Drag(G->Handle(), Grip.Left + 2, Grip.Top + 2, Target.Left + 5, Target.Top + 5);
    uitest::PumpUntilIdle();
    EXPECT_EQ(Events, (std::vector<std::string>{"resize 1,1-1,1 1,1-1,3 ", "resized 1,1-1,1 1,1-1,3"}));
    for (Integer R = 1; R <= 3; ++R)
        EXPECT_EQ(G->Cells(1, R), "7") << R;
    EXPECT_EQ(G->Cells(1, 4), "");

    // A press beside the grip selects as ever and reports no resize.
    Events.clear();
    const TRect Other = G->CellRect(2, 5);
    uitest::Drag(G->Handle(), Other.Left + 5, Other.Top + 5, Other.Left + 6, Other.Top + 6);
    uitest::PumpUntilIdle();
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(G->Col(), 2);
    EXPECT_EQ(G->Row(), 5);
}

} // namespace
