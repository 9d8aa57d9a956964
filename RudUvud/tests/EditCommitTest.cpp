// How an edit ends: every way the user ends one (Enter, Tab, an arrow, a click on another cell,
// the wheel, the focus going to another control) validates the value first, with every editor
// kind; a refused value keeps the edit open on its cell with the refused text and writes nothing,
// an accepted one lands in the cell the edit was opened on and the end is reported once. No cell
// holds an edit's value before the edit ends, and a change of the rows while an edit is open
// (hiding, filtering, inserting, removing, sorting, moving, swapping, merging, node changes)
// never puts it into another row.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/support/DerOdoz.h"
#include "RudUvud/tests/GridTestSupport.h"
#include "dropdowns/DidAzadEzazAredav.h"

#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/win/StdControls.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

class EditCommitTest : public ::testing::Test {
public:
    void SetUp() override
    {
        Asked.clear();
        Done.clear();
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 10);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        Other = New<TEdit>(Form);
        Other->SetParent(Form);
        Other->SetBounds(0, 450, 100, 24);
        for (Integer R = 1; R < 10; ++R)
            for (Integer C = 1; C < 5; ++C)
                G->SetCells(C, R, "5");
        G->OnGetEditorType = [this](TObject*, Integer, Integer, TEditorType& E) { E = Type; };
        // "13" is refused wherever it is typed; everything else is taken.
        G->OnCellValidate = [this](TObject*, Integer ACol, Integer ARow, AnsiString& Value, bool& Valid) {
            Asked.push_back(TGridCoord{ACol, ARow});
            Valid = Value != "13";
        };
        G->OnCellValidateWide = [this](TObject*, Integer ACol, Integer ARow, WideString& Value, bool& Valid) {
            Asked.push_back(TGridCoord{ACol, ARow});
            Valid = Value != u"13";
        };
        G->OnEditCellDone = [this](TObject*, Integer ACol, Integer ARow) {
            Done.push_back(TGridCoord{ACol, ARow});
        };
        G->SetFocus();
        uitest::PumpUntilIdle();
    }
    void TearDown() override { Form->Free(); }

    void ClickCell(Integer ACol, Integer ARow)
    {
        const TRect R = G->CellRect(ACol, ARow);
        uitest::Click(G->Handle(), (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    }
    // A fresh grid whose cells open editors of this kind.
    void Fresh(TEditorType Kind)
    {
        TearDown();
        SetUp();
        Type = Kind;
    }
    // The list editors offer "apple" and "pear" (the wide kinds are given their items as they open).
    void OfferAppleAndPear()
    {
        G->AddComboString("apple");
        G->AddComboString("pear");
        G->OnGetEditorProp = [this](TObject*, Integer, Integer, TEditLink*) {
            if (Type != edUniComboList && Type != edUniComboEdit)
                return;
            TWideStrings* Items = G->EditorControl<TGridUniCombo>()->Items();
            Items->Clear();
            Items->Add(u"apple");
            Items->Add(u"pear");
        };
    }
    // Opens the editor of the current cell with F2 and replaces its value by typing.
    void TypeIntoEditor(const std::string& Value)
    {
        uitest::PressKey(VK_F2);
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText(Value);
    }
    AnsiString Cell(Integer ACol, Integer ARow) const
    {
        return G->IsWideCell(ACol, ARow) ? UTF8Encode(G->GetWideCells(ACol, ARow)) : G->Cells(ACol, ARow);
    }
    // A key with modifiers, each released once the key is handled (to the window that has the
    // focus then: the key may have closed the window it went to).
    static void PressWith(UINT Vk, unsigned Shift)
    {
        const std::pair<unsigned, UINT> Mods[] = {
            {uitest::ksShift, VK_SHIFT}, {uitest::ksCtrl, VK_CONTROL}, {uitest::ksAlt, VK_MENU}};
        for (const auto& [Bit, Mod] : Mods)
            if (Shift & Bit)
                uitest::KeyDown(Mod);
        uitest::PressKey(Vk);
        for (const auto& [Bit, Mod] : Mods)
            if (Shift & Bit)
                uitest::KeyUp(Mod);
    }
    // The text the open editor shows.
    AnsiString EditorText() const
    {
        const TGridEditingState& E = G->Editing();
        if (E.Kind && E.Kind->TextEditor())
            return G->InplaceEditor()->Text();
        return E.Shown ? E.Kind->Read(*G, E.Shown) : AnsiString();
    }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
    TEdit* Other = nullptr;
    TEditorType Type = edNormal;
    std::vector<TGridCoord> Asked;
    std::vector<TGridCoord> Done;
};

TEST_F(EditCommitTest, EveryWayOfEndingAnEditValidatesFirstWithEveryKind)
{
    struct Path {
        const char* Name;
        std::function<void(EditCommitTest&)> End;
        TGridCoord Lands; // where the cursor ends up after an accepted value
        // The program ends the edit (a refused value cannot stay open then: it goes nowhere).
        bool Program = false;
    };
    const Path Paths[] = {
        {"Enter", [](EditCommitTest&) { uitest::PressKey(VK_RETURN); }, {2, 3}},
        {"Tab",
         [](EditCommitTest& T) {
             T.G->SetOptions(T.G->Options() + TGridOptions{goTabs});
             uitest::PressKey(VK_TAB);
         },
         {3, 3}},
        {"Down", [](EditCommitTest&) { uitest::PressKey(VK_DOWN); }, {2, 4}},
        {"a click on another cell", [](EditCommitTest& T) { T.ClickCell(4, 6); }, {4, 6}},
        {"the wheel",
         [](EditCommitTest& T) {
             const TRect R = T.G->CellRect(4, 6);
             uitest::Wheel(T.G->Handle(), R.Left + 2, R.Top + 2, -120);
         },
         {-1, -1}},
        {"the focus going to another control", [](EditCommitTest& T) { T.Other->SetFocus(); }, {2, 3}},
        // A header that sorts: the rows are sorted only once the edit has ended.
        {"a click on a sortable header",
         [](EditCommitTest& T) {
             T.G->SortSettings()->Show = true;
             const TRect R = T.G->CellRect(4, 0);
             uitest::Click(T.G->Handle(), (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
         },
         {-1, -1}},
        {"PageDown", [](EditCommitTest&) { uitest::PressKey(VK_NEXT); }, {-1, -1}},
        {"PageUp", [](EditCommitTest&) { uitest::PressKey(VK_PRIOR); }, {-1, -1}},
        {"Shift+Tab",
         [](EditCommitTest& T) {
             T.G->SetOptions(T.G->Options() + TGridOptions{goTabs});
             PressWith(VK_TAB, uitest::ksShift);
         },
         {1, 3}},
        {"Up", [](EditCommitTest&) { uitest::PressKey(VK_UP); }, {2, 2}},
        {"the program closing the editor", [](EditCommitTest& T) { T.G->HideInplaceEdit(); }, {2, 3}, true},
    };
    // The kinds that take "13" as typed (a float spin or the calculator would make it "13.00").
    const TEditorType Kinds[] = {edNormal,         edNumeric,      edSpinEdit,     edEditBtn,
                                 edNumericEditBtn, edFloatEditBtn, edComboEdit,    edUniEdit,
                                 edUniEditBtn,     edUniComboEdit, edMemoDropDown, edGridDropDown,
                                 edDetailDropDown};
    for (const Path& P : Paths)
        for (TEditorType K : Kinds)
            for (const bool Refused : {true, false}) {
                SCOPED_TRACE(::testing::Message()
                             << P.Name << " / kind " << K << (Refused ? " / refused" : " / accepted"));
                const std::string Name = P.Name;
                // The combos' wheel steps through their items.
                if ((K == edComboEdit || K == edUniComboEdit) && Name == "the wheel")
                    continue;
                Fresh(K);
                G->GotoCell(2, 3);
                TypeIntoEditor(Refused ? "13" : "14");
                ASSERT_TRUE(G->Editing().Active);
                ASSERT_EQ(EditorText(), Refused ? "13" : "14");
                EXPECT_EQ(Cell(2, 3), "5") << "a value being typed is in no cell yet";
                EXPECT_TRUE(Asked.empty());
                P.End(*this);
                uitest::PumpUntilIdle();
                if (Asked.empty() && G->Editing().Active && G->Editing().Cell == (TGridCoord{2, 3})) {
                    // The key is the editor's own (a spin steps by a page, a wide memo or the
                    // text editor's arrows move in the text): nothing ended, nothing was lost.
                    EXPECT_TRUE(Name == "PageUp" || Name == "PageDown" || Name == "Up") << "ended nothing";
                    EXPECT_EQ(Cell(2, 3), "5");
                    continue;
                }
                ASSERT_FALSE(Asked.empty()) << "not validated";
                EXPECT_EQ(Asked.front(), (TGridCoord{2, 3}));
                const bool Sorted = Name == "a click on a sortable header" && !Refused;
                // No other cell took anything (a sort moves the rows as they are).
                Integer Fourteens = 0;
                for (Integer R = 1; R < 10; ++R)
                    for (Integer C = 1; C < 5; ++C)
                        if (Sorted && C == 2 && Cell(C, R) == "14")
                            ++Fourteens;
                        else if (C != 2 || R != 3 || Sorted)
                            EXPECT_EQ(Cell(C, R), "5") << C << "," << R;
                if (Sorted)
                    EXPECT_EQ(Fourteens, 1);
                if (Refused && P.Program) {
                    EXPECT_FALSE(G->Editing().Active);
                    EXPECT_EQ(Cell(2, 3), "5");
                } else if (Refused) {
                    EXPECT_EQ(Asked.size(), 1u);
                    EXPECT_EQ(Cell(2, 3), "5");
                    EXPECT_TRUE(G->Editing().Active) << "the edit stays open";
                    EXPECT_EQ(EditorText(), "13");
                    EXPECT_EQ(G->Col(), 2);
                    EXPECT_EQ(G->Row(), 3);
                    EXPECT_TRUE(Done.empty()) << "no end is reported while the edit goes on";
                    // It ends as soon as the value is taken.
                    SendMessage(GetFocus() == Other->Handle() ? G->Editing().Shown
                                                                    ? G->Editing().Shown->Handle()
                                                                    : G->InplaceEditor()->Handle()
                                                              : GetFocus(),
                                EM_SETSEL, 0, -1);
                    if (GetFocus() == Other->Handle())
                        continue;
                    uitest::TypeText("15");
                    uitest::PressKey(VK_RETURN);
                    EXPECT_EQ(Cell(2, 3), "15");
                    EXPECT_FALSE(G->Editing().Active);
                    EXPECT_EQ(Done.size(), 1u);
                } else {
                    if (!Sorted)
                        EXPECT_EQ(Cell(2, 3), "14");
                    // Over (Tab may open the next cell's editor).
                    EXPECT_FALSE(G->Editing().Active && G->Editing().Cell == (TGridCoord{2, 3}));
                    EXPECT_EQ(Done.size(), 1u) << "the end is reported once";
                    if (!Done.empty())
                        EXPECT_EQ(Done.front(), (TGridCoord{2, 3}));
                    if (P.Lands.X >= 0) {
                        EXPECT_EQ(G->Col(), P.Lands.X);
                        EXPECT_EQ(G->Row(), P.Lands.Y);
                    }
                }
            }
}

// A value the validation refuses is never thrown away by a key: every key of every editor kind
// either ends the edit through validation (the refusal keeps the editor open with the value) or
// is the editor's own (it moves the caret, steps the value or opens the list); the edit never
// closes with the value lost, and no cell changes.
TEST_F(EditCommitTest, ARefusedValueIsNeverLostByAnyKey)
{
    using Change = std::function<void(EditCommitTest&)>;
    const Change Typed = [](EditCommitTest&) {
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText("13");
    };
    // The kinds whose value is not typed get one through the kind, as a choice in their
    // control would leave it.
    const Change Loaded = [](EditCommitTest& T) {
        const TGridEditingState& E = T.G->Editing();
        E.Kind->Load(*T.G, E.Shown, "13");
    };
    const Change Space = [](EditCommitTest&) { uitest::PressKey(VK_SPACE); };
    const Change Down = [](EditCommitTest&) { uitest::PressKey(VK_DOWN); };
    const Change Day = [](EditCommitTest& T) {
        static_cast<TDateTimePicker*>(T.G->Editing().Shown)->SetDate(EncodeDate(2024, 6, 20));
    };
    const Change Colour = [](EditCommitTest& T) {
        TGridColorDropDown* Cp = T.G->EditorControl<TGridColorDropDown>();
        const Integer Next = (std::max<Integer>(Cp->ItemIndex(), 0) + 2) % Cp->Colors()->Count();
        Cp->SetSelectedColor(Cp->Colors()->Items(Next)->Color());
    };
    struct Kind {
        TEditorType Type;
        Change Make;
        // The keys choose among the control's values (a list, a check box): one may choose the
        // value the edit began with again.
        bool Chooses = false;
    };
    const Kind Kinds[] = {
        {edNormal, Typed},
        {edNumeric, Typed},
        {edSpinEdit, Typed},
        {edFloatSpinEdit, Typed},
        {edEditBtn, Typed},
        {edNumericEditBtn, Typed},
        {edFloatEditBtn, Typed},
        {edUnitEditBtn, Typed},
        {edComboEdit, Typed},
        {edComboList, Down, true},
        {edUniEdit, Typed},
        {edUniEditBtn, Typed},
        {edUniMemo, Typed},
        {edUniComboEdit, Typed},
        {edUniComboList, Down, true},
        {edCheckBox, Space, true},
        {edDateEdit, Day},
        {edDateEditUpDown, Day},
        {edTimeEdit, Loaded},
        {edRichEdit, Typed},
        {edTrackbarDropDown, Loaded},
        {edMemoDropDown, Loaded},
        {edCalculatorDropDown, Loaded},
        {edTimePickerDropDown, Loaded},
        {edDetailDropDown, Loaded},
        {edGridDropDown, Loaded},
        {edColorPickerDropDown, Colour},
    };
    struct Key {
        UINT Vk;
        unsigned Shift;
    };
    const Key Keys[] = {{VK_TAB, 0},    {VK_TAB, uitest::ksShift},
                        {VK_RETURN, 0}, {VK_UP, 0},
                        {VK_DOWN, 0},   {VK_LEFT, 0},
                        {VK_RIGHT, 0},  {VK_PRIOR, 0},
                        {VK_NEXT, 0},   {VK_HOME, 0},
                        {VK_END, 0},    {VK_TAB, uitest::ksCtrl},
                        {VK_F2, 0},     {VK_DOWN, uitest::ksAlt},
                        {VK_SPACE, 0},  {VK_DELETE, 0}};
    for (const Kind& K : Kinds) {
        SCOPED_TRACE(::testing::Message() << "kind " << K.Type);
        TearDown();
        SetUp();
        Type = K.Type;
        G->SetOptions(G->Options() + TGridOptions{goTabs});
        G->OnCellValidate = [this](TObject*, Integer ACol, Integer ARow, AnsiString&, bool& Valid) {
            Asked.push_back(TGridCoord{ACol, ARow});
            Valid = false;
        };
        G->OnCellValidateWide = [this](TObject*, Integer ACol, Integer ARow, WideString&, bool& Valid) {
            Asked.push_back(TGridCoord{ACol, ARow});
            Valid = false;
        };
        G->AddComboString("5");
        G->AddComboString("13");
        G->OnGetEditorProp = [this](TObject*, Integer, Integer, TEditLink*) {
            TWideStrings* Items = G->EditorControl<TGridUniCombo>()->Items();
            Items->Clear();
            Items->Add(u"5");
            Items->Add(u"13");
        };
        for (const Key& Pressed : Keys) {
            SCOPED_TRACE(::testing::Message() << "key " << Pressed.Vk << " shift " << Pressed.Shift);
            G->CancelEdit();
            uitest::PumpUntilIdle();
            G->SetFocus();
            G->GotoCell(2, 3);
            uitest::PressKey(VK_F2);
            ASSERT_TRUE(G->Editing().Active);
            K.Make(*this);
            uitest::PumpUntilIdle();
            ASSERT_TRUE(G->EditChanged()) << "the change made nothing to refuse";
            Done.clear();
            PressWith(Pressed.Vk, Pressed.Shift);
            EXPECT_TRUE(G->Editing().Active) << "the editor closed with the refused value";
            if (!K.Chooses)
                EXPECT_TRUE(G->Editing().Active && G->EditChanged()) << "what was typed is gone";
            EXPECT_EQ(G->Editing().Cell, (TGridCoord{2, 3}));
            EXPECT_TRUE(Done.empty());
            for (Integer R = 1; R < 10; ++R)
                for (Integer C = 1; C < 5; ++C)
                    EXPECT_EQ(Cell(C, R), "5") << C << "," << R;
        }
    }
}

// A combo that closes its list on a choice (DirectComboClose) ends the edit with the chosen item
// through validation: a refused item stays in the open editor, an accepted one is stored.
// The time picker's edit part is masked, and a mask checks its text when the focus leaves it,
// raising when a required place is blank. However an edit with such a text ends (a key, Esc, a
// change the program makes while it is open), the grid takes the focus back without that error
// reaching the application, where a program shows it in a message box; the next edit works.
TEST_F(EditCommitTest, AnIncompleteMaskedTimeEndsWithoutAnError)
{
    struct TEnd {
        const char* Name;
        std::function<void()> Do;
    };
    const TEnd Ends[] = {
        {"Enter", [] { uitest::PressKey(VK_RETURN); }},
        {"Tab", [] { uitest::PressKey(VK_TAB); }},
        {"Down", [] { uitest::PressKey(VK_DOWN); }},
        {"Esc", [] { uitest::PressKey(VK_ESCAPE); }},
        {"a row the program hides", [this] { G->HideRow(5); }},
        {"the program's move", [this] { G->GotoCell(3, 4); }},
        {"grouped by the program", [this] { G->Group(1); }},
    };
    Type = edTimePickerDropDown;
    for (const TEnd& End : Ends) {
        SCOPED_TRACE(End.Name);
        G->UnHideRowsAll();
        G->GotoCell(2, 2);
        G->SetFocus();
        TypeIntoEditor("77");
        uitest::PumpUntilIdle();
        ASSERT_TRUE(G->Editing().Active);
        End.Do();
        uitest::PumpUntilIdle();
        uitest::PressKey(VK_ESCAPE);
        uitest::PumpUntilIdle();
        EXPECT_FALSE(G->Editing().Active);
        if (G->GroupColumn() > 0)
            G->UnGroup();
        G->GotoCell(3, 3);
        G->SetFocus();
        TypeIntoEditor("123456");
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        EXPECT_FALSE(G->Editing().Active);
        EXPECT_EQ(Cell(3, 3), "12:34:56");
        G->SetCells(3, 3, "5");
    }
}

TEST_F(EditCommitTest, AComboClosingOnAChoiceValidatesTheItem)
{
    for (const TEditorType K : {edComboEdit, edComboList})
        for (const bool Refused : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "kind " << K << (Refused ? " / refused" : " / accepted"));
            Fresh(K);
            G->MouseActions()->DirectComboClose = true;
            G->AddComboString(Refused ? "13" : "14");
            G->GotoCell(2, 3);
            uitest::PressKey(VK_F2);
            ASSERT_TRUE(G->Editing().Active);
            auto* Cb = static_cast<TCustomComboBox*>(G->Editing().Shown);
            uitest::PressKey(VK_F4);
            ASSERT_TRUE(Cb->DroppedDown());
            uitest::PressKey(VK_DOWN);
            uitest::PressKey(VK_F4);
            uitest::PumpUntilIdle();
            EXPECT_FALSE(Asked.empty()) << "not validated";
            if (Refused) {
                EXPECT_TRUE(G->Editing().Active) << "the refused item was thrown away";
                EXPECT_EQ(EditorText(), "13");
                EXPECT_EQ(Cell(2, 3), "5");
            } else {
                EXPECT_FALSE(G->Editing().Active);
                EXPECT_EQ(Cell(2, 3), "14");
            }
        }
}

// A list editor opened on a text its list lacks selects its first item itself, and one opened on
// an item in another case selects that item: left by any key, a click or the program without a
// choice of the user's (the list untouched, or only opened and closed), the cell keeps its text,
// empty too; an item the user picks (the one selected at first too, gone back to) is stored. The
// edit combos keep the text as well. The wide combos take their items from the program (here
// through OnGetEditorProp), the 8-bit ones from the grid's list.
TEST_F(EditCommitTest, AListEditorStoresOnlyWhatTheUserChose)
{
    // Each way ends the edit of the cell; a Tab ends it alike in the text editor and the lists,
    // with the cursor on Col (goTabs walks on, without it the cursor stays and the focus leaves).
    struct Path {
        const char* Name;
        std::function<void(EditCommitTest&)> End;
        Integer Col = -1;
    };
    const Path Paths[] = {
        {"Enter", [](EditCommitTest&) { uitest::PressKey(VK_RETURN); }},
        {"Tab", [](EditCommitTest&) { uitest::PressKey(VK_TAB); }, 3},
        {"Tab without goTabs",
         [](EditCommitTest& T) {
             T.G->SetOptions(T.G->Options() - TGridOptions{goTabs});
             uitest::PressKey(VK_TAB);
         },
         2},
        {"Tab without goTabs or a validation handler",
         [](EditCommitTest& T) {
             T.G->SetOptions(T.G->Options() - TGridOptions{goTabs});
             T.G->OnCellValidate = nullptr;
             T.G->OnCellValidateWide = nullptr;
             uitest::PressKey(VK_TAB);
         },
         2},
        {"Shift+Tab", [](EditCommitTest&) { PressWith(VK_TAB, uitest::ksShift); }, 1},
        {"Esc", [](EditCommitTest&) { uitest::PressKey(VK_ESCAPE); }},
        {"a click on another cell", [](EditCommitTest& T) { T.ClickCell(4, 6); }},
        {"GotoCell", [](EditCommitTest& T) { T.G->GotoCell(4, 6); }},
        {"the focus going to another control", [](EditCommitTest& T) { T.Other->SetFocus(); }},
        {"the program closing the editor", [](EditCommitTest& T) { T.G->HideInplaceEdit(); }},
    };
    auto Ended = [this](const Path& P) {
        EXPECT_FALSE(G->Editing().Active && G->Editing().Cell == (TGridCoord{2, 3})) << "the edit stays open";
        if (P.Col >= 0)
            EXPECT_EQ(G->Col(), P.Col) << "the cursor after the Tab";
    };
    // Every kind a cell can be edited with: those whose control cannot show the text (a list, a
    // spin, a date, a check box, a picker) keep it as well when the user changed nothing.
    std::vector<TEditorType> Kinds;
    for (Integer K = edNormal; K <= edImagePickerDropDown; ++K)
        if (K != edCustom && K != edNone && K != edButton && K != edDataCheckBox)
            Kinds.push_back(static_cast<TEditorType>(K));
    // The list editors by every way of ending; the text editor, the check box and the date-time
    // editor by the Tabs too (theirs are their own); the other kinds by Enter and a click on
    // another cell (GRID_EDIT_EVERY_WAY=1: by every way too).
    const bool EveryWay = std::getenv("GRID_EDIT_EVERY_WAY") != nullptr;
    // The cell's text: outside the list, an item that is not the first, an item but for its
    // case, nothing.
    const char* const Values[] = {"kiwi", "pear", "Apple", ""};
    // What the user does in the list before leaving: nothing, opens and closes it, goes down
    // and back up (to the first item: a choice, stored however the edit is left but by Esc),
    // goes to the first item by Home (the one selected already where the list lacks the cell's
    // text: a choice too), opens it, goes down and back up in it and closes it by Enter (a pick
    // as well).
    enum TTouch { Untouched, OpenedAndClosed, DownAndBack, HomeKey, PickedInTheOpenList };
    // What the program selected with ComboSelection before: nothing, the second item (its
    // choice, stored where the list does not find the cell's text), an index the list lacks or
    // one of an empty list (neither selects an item, so neither is a choice).
    enum TPreset { NoPreset, SecondItem, PastTheEnd, InAnEmptyList };
    const Integer Presets[] = {-1, 1, 5, 0};
    for (const TEditorType K : Kinds)
        for (const Path& P : Paths)
            for (const char* Value : Values)
                for (const TTouch Touch :
                     {Untouched, OpenedAndClosed, DownAndBack, HomeKey, PickedInTheOpenList})
                    for (const TPreset Preset : {NoPreset, SecondItem, PastTheEnd, InAnEmptyList})
                        for (const bool Direct : {false, true}) {
                            const bool Pick = K == edComboList || K == edUniComboList;
                            const bool List = Pick || K == edComboEdit || K == edUniComboEdit;
                            const std::string Way = P.Name;
                            const bool OwnTab = K == edNormal || K == edCheckBox || K == edDateTimeEdit;
                            if (!List && !EveryWay && Way != "Enter" && Way != "a click on another cell" &&
                                (!OwnTab || P.Col < 0))
                                continue;
                            // (The other kinds show no text of the cell's: one outside any list and
                            // none stand for them all.)
                            if (!List && (Touch != Untouched || Preset != NoPreset || Direct ||
                                          (Value != Values[0] && *Value)))
                                continue;
                            // (An edit combo's Down is the grid's: it leaves the cell, and the text
                            // it shows is the program's item or the cell's by its own rules.)
                            if (!Pick && (Touch == DownAndBack || Touch == HomeKey ||
                                          Touch == PickedInTheOpenList || Preset == SecondItem || Direct))
                                continue;
                            // (The list closing ends the edit with DirectComboClose only.)
                            const bool Closes = Touch == OpenedAndClosed || Touch == PickedInTheOpenList;
                            if (Direct && !Closes)
                                continue;
                            // (A preset with the list untouched or opened and closed, the direct
                            // close without a preset or with an item; these and the pick in the open
                            // list by Enter and Esc, GRID_EDIT_EVERY_WAY=1: by every way.)
                            if (Preset != NoPreset && Touch != Untouched && Touch != OpenedAndClosed)
                                continue;
                            if (Direct && Preset != NoPreset && Preset != SecondItem)
                                continue;
                            if ((Preset != NoPreset || Direct || Touch == PickedInTheOpenList) && !EveryWay &&
                                Way != "Enter" && Way != "Esc")
                                continue;
                            SCOPED_TRACE(::testing::Message()
                                         << "kind " << K << " / " << P.Name << " / cell \"" << Value
                                         << "\" / touch " << Touch << " / preset " << Preset
                                         << (Direct ? " / DirectComboClose" : ""));
                            Fresh(K);
                            G->SetOptions(G->Options() + TGridOptions{goTabs});
                            G->MouseActions()->DirectComboClose = Direct;
                            if (Preset != InAnEmptyList)
                                OfferAppleAndPear();
                            G->SetComboSelection(Presets[Preset]);
                            G->SetCells(2, 3, Value);
                            G->GotoCell(2, 3);
                            uitest::PressKey(VK_F2);
                            if (!G->Editing().Active)
                                continue; // a kind that opens no editor on a key (a check box toggles)
                            if (Touch == OpenedAndClosed) {
                                uitest::PressKey(VK_F4);
                                uitest::PressKey(VK_F4);
                            } else if (Touch == DownAndBack) {
                                uitest::PressKey(VK_DOWN);
                                uitest::PressKey(VK_UP);
                            } else if (Touch == HomeKey) {
                                uitest::PressKey(VK_HOME);
                            } else if (Touch == PickedInTheOpenList) {
                                uitest::PressKey(VK_F4);
                                uitest::PressKey(VK_DOWN);
                                uitest::PressKey(VK_UP);
                                uitest::PressKey(VK_RETURN);
                            }
                            uitest::PumpUntilIdle();
                            // The list found the cell's text (the 8-bit one in any case): the
                            // program's item is not selected.
                            const bool Found = std::string(Value) == "pear" ||
                                               (std::string(Value) == "Apple" && K == edComboList);
                            std::string Chosen = Value;
                            if (Preset != InAnEmptyList &&
                                (Touch == DownAndBack || Touch == HomeKey || Touch == PickedInTheOpenList))
                                Chosen = "apple";
                            else if (Preset == SecondItem && !Found)
                                Chosen = "pear";
                            // Enter in the open list, and with DirectComboClose the list closing,
                            // store a choice and end the edit; without a choice nothing is stored,
                            // the edit ended or not.
                            if ((Direct || Touch == PickedInTheOpenList) && !G->Editing().Active) {
                                EXPECT_EQ(Cell(2, 3), Chosen);
                                continue;
                            }
                            ASSERT_TRUE(G->Editing().Active) << "the touch ended the edit";
                            P.End(*this);
                            uitest::PumpUntilIdle();
                            EXPECT_EQ(Cell(2, 3), Way == "Esc" ? std::string(Value) : Chosen);
                            if (P.Col >= 0 || List)
                                Ended(P);
                        }
    // Typed by the user: a character that finds an item picks it (the one selected at first
    // too), and that item is stored however the edit is left but by Esc; one that finds none
    // picks nothing, and the cell keeps its text. An edit combo stores the text typed.
    const struct {
        const char* Typed;
        const char* List; // what a list stores
    } Typings[] = {{"a", "apple"}, {"P", "pear"}, {"z", "kiwi"}, {"za", "apple"}};
    for (const TEditorType K : {edComboList, edUniComboList, edComboEdit, edUniComboEdit})
        for (const auto& T : Typings)
            for (const Path& P : Paths) {
                const bool List = K == edComboList || K == edUniComboList;
                if (!List && T.List != Typings[0].List)
                    continue;
                SCOPED_TRACE(::testing::Message()
                             << "kind " << K << " / typed " << T.Typed << " / " << P.Name);
                Fresh(K);
                G->SetOptions(G->Options() + TGridOptions{goTabs});
                OfferAppleAndPear();
                G->SetCells(2, 3, "kiwi");
                G->GotoCell(2, 3);
                uitest::PressKey(VK_F2);
                ASSERT_TRUE(G->Editing().Active);
                uitest::TypeText(T.Typed);
                P.End(*this);
                uitest::PumpUntilIdle();
                EXPECT_EQ(Cell(2, 3), std::string(P.Name) == "Esc" ? "kiwi" : List ? T.List : T.Typed);
                Ended(P);
            }
}

// The program changing a pick list while it is open, after the user chose "pear": the choice is
// stored while the list still names it; a list emptied, or without that item, names none, and
// the cell keeps its text.
TEST_F(EditCommitTest, AChoiceTheProgramTakesOutOfTheListStoresNothing)
{
    const struct {
        const char* Name;
        std::function<void(TStrings*)> Narrow;
        std::function<void(TWideStrings*)> Wide;
        const char* Stored;
    } Cases[] = {
        {"cleared", [](TStrings* L) { L->Clear(); }, [](TWideStrings* L) { L->Clear(); }, "kiwi"},
        {"the first item deleted", [](TStrings* L) { L->Delete(0); }, [](TWideStrings* L) { L->Delete(0); },
         "pear"},
        {"an item added", [](TStrings* L) { L->Add("fig"); }, [](TWideStrings* L) { L->Add(u"fig"); },
         "pear"},
    };
    for (const TEditorType K : {edComboList, edUniComboList})
        for (const auto& C : Cases)
            for (const bool Click : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "kind " << K << " / " << C.Name << (Click ? " / a click" : " / Enter"));
                Fresh(K);
                OfferAppleAndPear();
                G->SetCells(2, 3, "kiwi");
                G->GotoCell(2, 3);
                uitest::PressKey(VK_F2);
                ASSERT_TRUE(G->Editing().Active);
                uitest::PressKey(VK_DOWN);
                if (K == edComboList)
                    C.Narrow(G->EditorControl<TGridCombo>()->Items());
                else
                    C.Wide(G->EditorControl<TGridUniCombo>()->Items());
                if (Click)
                    ClickCell(4, 6);
                else
                    uitest::PressKey(VK_RETURN);
                uitest::PumpUntilIdle();
                EXPECT_EQ(Cell(2, 3), C.Stored);
            }
}

// Tab in the wide combo moves on and edits the next cell, as in the 8-bit one.
TEST_F(EditCommitTest, TabInAComboEditsTheNextCell)
{
    for (const TEditorType K : {edComboEdit, edUniComboEdit}) {
        SCOPED_TRACE(::testing::Message() << "kind " << K);
        Fresh(K);
        G->SetOptions(G->Options() + TGridOptions{goTabs});
        G->GotoCell(2, 3);
        TypeIntoEditor("14");
        uitest::PressKey(VK_TAB);
        uitest::PumpUntilIdle();
        EXPECT_EQ(Cell(2, 3), "14");
        EXPECT_EQ(G->Col(), 3);
        EXPECT_TRUE(G->Editing().Active) << "the next cell is not edited";
        EXPECT_EQ(G->Editing().Cell.X, 3);
    }
}

// Tab in the check box and in the date-time editor, its time part too, stores the value and
// edits the next cell, as in every other editor; Shift+Tab the previous one.
TEST_F(EditCommitTest, TabInACheckBoxOrADateTimeEditsTheNextCell)
{
    const struct {
        const char* Name;
        TEditorType Kind;
        bool TimePart;
        bool Back;
    } Cases[] = {
        {"check box", edCheckBox, false, false},
        {"check box, Shift+Tab", edCheckBox, false, true},
        {"date-time", edDateTimeEdit, false, false},
        {"date-time, Shift+Tab", edDateTimeEdit, false, true},
        {"date-time's time part", edDateTimeEdit, true, false},
        {"date-time's time part, Shift+Tab", edDateTimeEdit, true, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TearDown();
        SetUp();
        Type = C.Kind;
        G->SetOptions(G->Options() + TGridOptions{goTabs});
        const AnsiString Was = FormatDateTime(ShortDateFormat + " " + ShortTimeFormat,
                                              EncodeDate(2026, 12, 11) + EncodeTime(14, 30, 0, 0));
        G->SetCells(2, 3, Was);
        G->GotoCell(2, 3);
        uitest::PressKey(VK_F2);
        ASSERT_TRUE(G->Editing().Active);
        if (C.TimePart) {
            TCustomDateTimePicker* T = static_cast<TDidAzadEzazAredav*>(G->Editing().Shown)->TimePicker();
            ASSERT_NE(T, nullptr);
            T->SetFocus();
            uitest::PumpUntilIdle();
        }
        // A change: the box toggled, the date (or time) field stepped.
        uitest::PressKey(C.Kind == edCheckBox ? VK_SPACE : VK_UP);
        uitest::PumpUntilIdle();
        const AnsiString Want = EditorText();
        ASSERT_NE(Want, Was);
        if (C.Back)
            PressWith(VK_TAB, uitest::ksShift);
        else
            uitest::PressKey(VK_TAB);
        uitest::PumpUntilIdle();
        EXPECT_EQ(Cell(2, 3), Want);
        EXPECT_EQ(G->Col(), C.Back ? 1 : 3);
        EXPECT_TRUE(G->Editing().Active) << "the next cell is not edited";
        EXPECT_EQ(G->Editing().Cell.X, C.Back ? 1 : 3);
    }
}

// Rows hidden while the grid is scrolled to its end leave no empty band below the last row, and
// an editor opened there stays open with the keyboard; an editor the program closes hands the
// keyboard back to the grid (never left in a hidden control).
TEST_F(EditCommitTest, AnEditorAfterHiddenRowsKeepsTheKeyboard)
{
    const TEditorType Kinds[] = {edSpinEdit, edComboEdit, edEditBtn, edDateEdit, edCalculatorDropDown};
    for (const TEditorType K : Kinds) {
        SCOPED_TRACE(::testing::Message() << "kind " << K);
        Fresh(K);
        G->SetRowCount(40);
        G->GotoCell(2, 39);
        uitest::PumpUntilIdle();
        ASSERT_GT(G->TopRow(), 8);
        G->HideRowList({1, 2, 3, 4, 5, 6, 7, 8});
        uitest::PumpUntilIdle();
        EXPECT_LE(G->TopRow(), G->RowCount() - G->VisibleRowCount()) << "the top row is past the end";
        G->GotoCell(2, G->RowCount() - 1);
        const Integer Top = G->TopRow();
        uitest::PressKey(VK_F2);
        uitest::PumpUntilIdle();
        EXPECT_EQ(G->TopRow(), Top);
        ASSERT_TRUE(G->Editing().Active) << "the editor closed at once";
        TWinControl* E = G->Editing().Shown;
        ASSERT_NE(E, nullptr);
        const HWND F = GetFocus();
        EXPECT_TRUE(F == E->Handle() || IsChild(E->Handle(), F)) << "the editor has not the keyboard";
        // The program closes it: the keyboard is the grid's, and a key moves the cursor.
        G->HideInplaceEdit();
        uitest::PumpUntilIdle();
        EXPECT_FALSE(E->Visible());
        EXPECT_EQ(GetFocus(), G->Handle());
        const Integer Row = G->Row();
        uitest::PressKey(VK_UP);
        EXPECT_EQ(G->Row(), Row - 1);
    }
}

// With word wrap and without Ctrl+Enter, Enter, also with line feeds on Enter, ends the edit only
// through its validation (once): a refused value stays in the open editor and reaches no cell.
// Should the edit go on (a line break), it is still validated when it ends.
TEST_F(EditCommitTest, EnterInAWrappedCellEndsTheEditOnlyThroughValidation)
{
    for (const bool LineFeed : {false, true})
        for (const bool Refused : {true, false}) {
            SCOPED_TRACE(::testing::Message() << (LineFeed ? "line feed on Enter" : "Enter")
                                              << (Refused ? " / refused" : " / accepted"));
            TearDown();
            SetUp();
            G->SetWordWrap(true);
            G->Navigation()->AllowCtrlEnter = false;
            G->Navigation()->LineFeedOnEnter = LineFeed;
            G->OnCellValidate = [this](TObject*, Integer ACol, Integer ARow, AnsiString& Value, bool& Valid) {
                Asked.push_back(TGridCoord{ACol, ARow});
                Valid = Value.find("13") == AnsiString::npos;
            };
            G->GotoCell(2, 3);
            TypeIntoEditor(Refused ? "13" : "14");
            uitest::PressKey(VK_RETURN);
            uitest::PumpUntilIdle();
            if (G->Editing().Active && Asked.empty())
                ClickCell(4, 6); // the edit went on: it ends here
            uitest::PumpUntilIdle();
            EXPECT_EQ(Asked.size(), 1u) << "validated once";
            for (Integer R = 1; R < 10; ++R)
                for (Integer C = 1; C < 5; ++C)
                    if (C != 2 || R != 3)
                        EXPECT_EQ(Cell(C, R), "5") << C << "," << R;
            if (Refused) {
                EXPECT_EQ(Cell(2, 3), "5");
                EXPECT_TRUE(G->Editing().Active);
            } else {
                EXPECT_EQ(Cell(2, 3).substr(0, 2), "14");
                EXPECT_FALSE(G->Editing().Active);
            }
        }
}

// A reader of the cell while the edit goes on sees what the cell held; Esc leaves every cell as
// it was, and an unchanged edit writes nothing (a number cell keeps its own form).
TEST_F(EditCommitTest, NothingReachesTheCellBeforeTheEditEndsAndEscChangesNothing)
{
    const TEditorType Kinds[] = {edNormal,    edSpinEdit, edFloatSpinEdit, edEditBtn,
                                 edComboEdit, edUniEdit,  edUnitEditBtn};
    for (TEditorType K : Kinds) {
        SCOPED_TRACE(::testing::Message() << "kind " << K);
        Fresh(K);
        G->SetCells(2, 3, "5.000");
        AnsiString Seen;
        G->OnEditChange = [&](TObject*, Integer, Integer, const AnsiString&) { Seen = G->Cells(2, 3); };
        G->GotoCell(2, 3);
        TypeIntoEditor("7");
        EXPECT_EQ(Cell(2, 3), "5.000");
        if (!Seen.empty())
            EXPECT_EQ(Seen, "5.000") << "a change event finds the cell as it was";
        uitest::PressKey(VK_ESCAPE);
        uitest::PumpUntilIdle();
        EXPECT_FALSE(G->Editing().Active);
        EXPECT_EQ(Cell(2, 3), "5.000");
        EXPECT_TRUE(Asked.empty());

        // Opened and left as it was: nothing written, nothing validated.
        uitest::PressKey(VK_F2);
        ASSERT_TRUE(G->Editing().Active);
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        EXPECT_EQ(Cell(2, 3), "5.000");
        EXPECT_TRUE(Asked.empty());
    }
}

// The rows change while an edit is open (a timer or an event handler of the program): the edit
// ends on its own cell first, validated, and its value is found in the row it was typed into;
// a refused value goes nowhere. Esc afterwards changes nothing.
TEST_F(EditCommitTest, ChangesOfTheRowsEndTheEditOnItsOwnCell)
{
    struct Change {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Apply;
        std::function<void(TDidAririzEvar*)> Prepare = nullptr; // before the edit opens
    };
    const Change Changes[] = {
        {"hide a row above", [](TDidAririzEvar* G) { G->HideRow(2); }},
        {"hide rows in a list",
         [](TDidAririzEvar* G) {
             G->HideRowList({1, 2});
         }},
        {"filter",
         [](TDidAririzEvar* G) {
             TFilterData* F = G->Filter()->Add();
             F->Column = 3;
             F->Condition = "r*";
             G->OnCustomFilter = [G](TObject*, Integer ARow, bool& Accept) {
                 Accept = G->Cells(3, ARow) != "r2";
             };
             G->SetFilterActive(true);
         }},
        {"insert a row above", [](TDidAririzEvar* G) { G->InsertRows(1, 1); }},
        {"remove a row above", [](TDidAririzEvar* G) { G->RemoveRows(2, 1); }},
        {"sort", [](TDidAririzEvar* G) { G->Sort(4, sdDescending); }},
        {"unhide a row above", [](TDidAririzEvar* G) { G->UnHideRow(1); },
         [](TDidAririzEvar* G) { G->HideRow(1); }},
        {"move a row from above to below", [](TDidAririzEvar* G) { G->MoveRow(2, 9); }},
        {"swap the row with another", [](TDidAririzEvar* G) { G->SwapRows(5, 7); }},
        {"merge over the cell", [](TDidAririzEvar* G) { G->MergeCells(1, 4, 2, 2); }},
        {"contract a node above", [](TDidAririzEvar* G) { G->ContractNode(2); },
         [](TDidAririzEvar* G) { G->AddNode(2, 3); }},
        {"expand a node above", [](TDidAririzEvar* G) { G->ExpandNode(1); },
         [](TDidAririzEvar* G) {
             G->AddNode(1, 3);
             G->ContractNode(1);
         }},
        {"contract all", [](TDidAririzEvar* G) { G->ContractAll(); },
         [](TDidAririzEvar* G) { G->AddNode(2, 3); }},
        {"expand all", [](TDidAririzEvar* G) { G->ExpandAll(); },
         [](TDidAririzEvar* G) {
             G->AddNode(1, 3);
             G->ContractNode(1);
         }},
    };
    for (const Change& Ch : Changes)
        for (const TEditorType K : {edNormal, edSpinEdit})
            for (const bool Refused : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << Ch.Name << " / kind " << K << (Refused ? " / refused" : ""));
                Fresh(K);
                // Column 3 names each row; column 4 orders them for the sort.
                for (Integer R = 1; R < 10; ++R) {
                    G->SetCells(3, R, "r" + std::to_string(R));
                    G->SetCells(4, R, std::to_string(100 + R));
                }
                if (Ch.Prepare)
                    Ch.Prepare(G);
                const Integer Row = G->DisplRowIndex(5);
                G->GotoCell(1, Row);
                TypeIntoEditor(Refused ? "13" : "14");
                ASSERT_TRUE(G->Editing().Active);
                Ch.Apply(G);
                uitest::PumpUntilIdle();
                EXPECT_FALSE(G->Editing().Active) << "the edit ended before the rows moved";
                uitest::PressKey(VK_ESCAPE);
                uitest::PumpUntilIdle();
                // Every row that is still shown holds its own value.
                for (Integer R = 1; R < G->RowCount(); ++R) {
                    const AnsiString Name = G->Cells(3, R);
                    if (Name.empty())
                        continue; // an inserted row
                    const AnsiString Expected = Name == "r5" && !Refused ? "14" : "5";
                    EXPECT_EQ(G->Cells(1, R), Expected) << "row " << Name;
                }
            }
}

// A merged block is edited from any of its cells, with the default options (range selection on):
// a click on its covered part and F2 or typing opens the editor of its base cell, and the value
// lands there.
TEST_F(EditCommitTest, AMergedBlockIsEditedFromEachOfItsCells)
{
    const TEditorType Kinds[] = {edNormal, edSpinEdit, edEditBtn, edComboEdit, edUniEdit};
    const TGridCoord Cells[] = {{2, 3}, {3, 3}, {2, 4}, {3, 5}};
    for (TEditorType K : Kinds)
        for (const TGridCoord At : Cells)
            for (const bool ByTyping : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "kind " << K << " / from " << At.X << "," << At.Y
                                                  << (ByTyping ? " / typing" : " / F2"));
                TearDown();
                SetUp();
                ASSERT_TRUE(G->Options().Contains(goRangeSelect));
                Type = K;
                G->MergeCells(2, 3, 2, 3);
                ClickCell(At.X, At.Y);
                uitest::PumpUntilIdle();
                if (ByTyping) {
                    uitest::TypeText("7");
                } else {
                    uitest::PressKey(VK_F2);
                    ASSERT_TRUE(G->Editing().Active) << "F2 opened no editor";
                    SendMessage(GetFocus(), EM_SETSEL, 0, -1);
                    uitest::TypeText("7");
                }
                ASSERT_TRUE(G->Editing().Active) << "no editor is open";
                EXPECT_EQ(G->Editing().Cell, (TGridCoord{2, 3})) << "the base cell is edited";
                EXPECT_EQ(EditorText(), "7");
                uitest::PressKey(VK_RETURN);
                uitest::PumpUntilIdle();
                EXPECT_FALSE(G->Editing().Active);
                EXPECT_EQ(Cell(2, 3), "7");
                for (Integer R = 1; R < 10; ++R)
                    for (Integer C = 1; C < 5; ++C)
                        if (C < 2 || C > 3 || R < 3 || R > 5)
                            EXPECT_EQ(Cell(C, R), "5") << C << "," << R;
                        else if (C != 2 || R != 3)
                            EXPECT_EQ(G->Cells(C, R), "5") << "covered cell " << C << "," << R;
            }
}

// A merged block right of a hidden column is one cell for the keyboard, for its edit and for
// undo: the block is kept by real column while the cursor moves by shown column.
TEST_F(EditCommitTest, AMergedBlockRightOfAHiddenColumnIsOneCell)
{
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    G->SetOptions(G->Options() + TGridOptions{goTabs});
    auto Text = [](Integer C, Integer R) { return AnsiString(std::to_string(C * 100 + R)); };
    for (Integer R = 1; R < 10; ++R)
        for (Integer C = 1; C < 5; ++C)
            G->SetCells(C, R, Text(C, R));
    G->MergeCells(2, 3, 2, 2); // real columns 2..3, rows 3..4
    G->HideColumn(1);          // the block shows in columns 1..2
    Type = edNormal;
    auto Untouched = [&](const char* When) {
        for (Integer R = 1; R < 10; ++R)
            for (Integer C = 1; C < 5; ++C)
                if (C != 2 || R != 3)
                    EXPECT_EQ(G->Cells(C, R), Text(C, R)) << When << ": cell " << C << "," << R;
    };
    // The keyboard never stops on the block's covered part.
    G->GotoCell(1, 3);
    uitest::PressKey(VK_RIGHT);
    EXPECT_EQ(G->Col(), 3) << "Right from the base leaves the block";
    uitest::PressKey(VK_LEFT);
    EXPECT_EQ((TGridCoord{G->Col(), G->Row()}), (TGridCoord{1, 3})) << "Left comes back to the base";
    G->GotoCell(2, 2);
    uitest::PressKey(VK_DOWN);
    EXPECT_EQ((TGridCoord{G->Col(), G->Row()}), (TGridCoord{1, 3}))
        << "Down into the block lands on the base";
    G->GotoCell(3, 3);
    uitest::PressKey(VK_TAB, uitest::ksShift);
    EXPECT_EQ((TGridCoord{G->Col(), G->Row()}), (TGridCoord{1, 3})) << "Shift+Tab stops on the base only";
    // An edit started on the covered part writes the base cell alone; undo and redo write it back.
    for (const TGridCoord From : {TGridCoord{1, 3}, TGridCoord{2, 3}, TGridCoord{2, 4}}) {
        SCOPED_TRACE(::testing::Message() << "from " << From.X << "," << From.Y);
        G->GotoCell(From.X, From.Y);
        uitest::PumpUntilIdle();
        TypeIntoEditor("7");
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        EXPECT_FALSE(G->Editing().Active);
        EXPECT_EQ(G->Cells(2, 3), "7");
        Untouched("edited");
        U->Undo();
        EXPECT_EQ(G->Cells(2, 3), Text(2, 3));
        Untouched("undone");
        U->Redo();
        EXPECT_EQ(G->Cells(2, 3), "7");
        Untouched("redone");
        U->Undo();
    }
}

// A merged block whose first row is hidden is one cell too: its shown part starts at the first
// shown row, the keyboard stops only there, an edit from any shown cell of it reads and writes the
// hidden base cell alone, and undo and redo find that cell before and after it is shown again.
TEST_F(EditCommitTest, AMergedBlockWhoseBaseRowIsHiddenIsOneCell)
{
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    auto Text = [](Integer C, Integer R) { return AnsiString(std::to_string(C * 10 + R)); };
    for (Integer R = 1; R < 10; ++R)
        for (Integer C = 1; C < 5; ++C)
            G->SetCells(C, R, Text(C, R));
    // Every raw text but the base cell's is its own (all rows shown).
    auto Untouched = [&](const char* When) {
        for (Integer R = 1; R < 10; ++R)
            for (Integer C = 1; C < 5; ++C)
                if (C != 2 || R != 3)
                    EXPECT_EQ(G->Cells(C, R), Text(C, R)) << When << ": cell " << C << "," << R;
    };
    const TEditorType Kinds[] = {edNormal, edSpinEdit, edEditBtn, edComboEdit, edUniEdit};
    const TGridCoord Froms[] = {{2, 3}, {3, 3}, {2, 4}, {3, 4}};
    for (const TEditorType K : Kinds)
        for (const TGridCoord From : Froms) {
            SCOPED_TRACE(::testing::Message() << "kind " << K << " / from " << From.X << "," << From.Y);
            Type = K;
            G->MergeCells(2, 3, 2, 3); // columns 2..3, real rows 3..5
            G->HideRow(3);             // the block shows in rows 3..4 (real rows 4..5)
            EXPECT_EQ(G->GetCellEx(3, 4), Text(2, 3)) << "a covered cell shows the hidden base's text";
            EXPECT_EQ(G->BaseCell(3, 4).X, 2);
            EXPECT_EQ(G->BaseCell(3, 4).Y, 3) << "the shown part's first cell stands for the base";
            // The keyboard never stops on the block's covered part.
            G->GotoCell(2, 2);
            uitest::PressKey(VK_DOWN);
            EXPECT_EQ((TGridCoord{G->Col(), G->Row()}), (TGridCoord{2, 3})) << "Down into the block";
            uitest::PressKey(VK_DOWN);
            EXPECT_EQ((TGridCoord{G->Col(), G->Row()}), (TGridCoord{2, 5})) << "Down leaves the block";
            uitest::PressKey(VK_UP);
            EXPECT_EQ((TGridCoord{G->Col(), G->Row()}), (TGridCoord{2, 3})) << "Up comes back to its top";
            G->GotoCell(From.X, From.Y);
            uitest::PumpUntilIdle();
            uitest::PressKey(VK_F2);
            ASSERT_TRUE(G->Editing().Active);
            EXPECT_EQ(EditorText(), Text(2, 3)) << "the editor opens with the base cell's text";
            SendMessage(GetFocus(), EM_SETSEL, 0, -1);
            uitest::TypeText("7");
            uitest::PressKey(VK_RETURN);
            uitest::PumpUntilIdle();
            EXPECT_FALSE(G->Editing().Active);
            // (The wide text editor stores its value encoded and records no undo step.)
            const bool Wide = K == edUniEdit;
            EXPECT_EQ(UTF8Encode(G->GetWideCellsEx(2, 3)), "7") << "the hidden base cell holds the value";
            EXPECT_EQ(UTF8Encode(G->GetWideCells(2, 3)), "7");
            EXPECT_EQ(G->Cells(2, 3), Text(2, 4)) << "the covered cell keeps its own text";
            if (!Wide) {
                U->Undo();
                EXPECT_EQ(G->GetCellsEx(2, 3), Text(2, 3)) << "undone while hidden";
                U->Redo();
                EXPECT_EQ(G->GetCellsEx(2, 3), "7") << "redone while hidden";
            }
            G->UnHideRow(3);
            EXPECT_EQ(Cell(2, 3), "7");
            Untouched("shown again");
            if (Wide) {
                G->SetCells(2, 3, Text(2, 3));
            } else {
                U->Undo();
                EXPECT_EQ(G->Cells(2, 3), Text(2, 3)) << "undone after showing";
            }
            Untouched("undone");
            G->SplitCells(2, 3);
        }
}

// A cell a wide editor wrote holds its text in the grid's wide form; a text editor opened on it
// shows that text as it reads, not the stored form (whose zero bytes would cut it short), and an
// edit ended without a change leaves the cell as it was. Alone, in a merged block and in one whose
// base row is hidden.
TEST_F(EditCommitTest, ATextEditorShowsWideTextAsItReads)
{
    // (A spin editor holds numbers of its range only.)
    const TEditorType Kinds[] = {edNormal, edEditBtn, edComboEdit};
    enum { Alone, Merged, BaseHidden };
    for (const TEditorType K : Kinds)
        for (const int Where : {Alone, Merged, BaseHidden})
            for (const UINT End : {VK_RETURN, VK_ESCAPE}) {
                SCOPED_TRACE(::testing::Message()
                             << "kind " << K << " / where " << Where << " / key " << End);
                Fresh(K);
                const AnsiString Stored = EncodeWideStr(u"147");
                G->SetCells(2, 3, Stored);
                if (Where != Alone)
                    G->MergeCells(2, 3, 2, 3);
                if (Where == BaseHidden)
                    G->HideRow(3);
                G->GotoCell(3, Where == BaseHidden ? 3 : 4);
                if (Where == Alone)
                    G->GotoCell(2, 3);
                uitest::PumpUntilIdle();
                uitest::PressKey(VK_F2);
                ASSERT_TRUE(G->Editing().Active);
                EXPECT_EQ(EditorText(), "147");
                uitest::PressKey(End);
                uitest::PumpUntilIdle();
                EXPECT_FALSE(G->Editing().Active);
                EXPECT_EQ(G->GetCellsEx(2, 3), Stored) << "the cell keeps its wide text";
                EXPECT_FALSE(G->Modified());
            }
}

} // namespace

// A wide editor's change is an undo step as a text editor's is: undo takes back that cell's
// change (not an older one in another cell), redo brings it again.
TEST_F(EditCommitTest, WideEditorChangesAreUndoSteps)
{
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    Type = edNormal;
    G->GotoCell(1, 1);
    TypeIntoEditor("7");
    uitest::PressKey(VK_RETURN);
    uitest::PumpUntilIdle();
    for (const TEditorType K : {edUniEdit, edUniComboEdit}) {
        SCOPED_TRACE(::testing::Message() << "kind " << K);
        Type = K;
        G->GotoCell(2, 3);
        uitest::PumpUntilIdle();
        TypeIntoEditor("14");
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        ASSERT_EQ(Cell(2, 3), "14");
        U->Undo();
        EXPECT_EQ(Cell(2, 3), "5");
        EXPECT_EQ(Cell(1, 1), "7");
        U->Redo();
        EXPECT_EQ(Cell(2, 3), "14");
        U->Undo();
        EXPECT_EQ(Cell(1, 1), "7");
    }
}

// A list item chosen that reads as the cell reads (wide text for the 8-bit list, plain text for
// the wide one) changes nothing: the cell keeps its own text, however the edit is left.
TEST_F(EditCommitTest, AnItemThatReadsAsTheCellKeepsItsText)
{
    const struct {
        const char* Name;
        std::function<void(EditCommitTest&)> End;
    } Ways[] = {
        {"Enter", [](EditCommitTest&) { uitest::PressKey(VK_RETURN); }},
        {"Tab", [](EditCommitTest&) { uitest::PressKey(VK_TAB); }},
        {"GotoCell", [](EditCommitTest& T) { T.G->GotoCell(4, 6); }},
        {"a click on another cell", [](EditCommitTest& T) { T.ClickCell(4, 6); }},
    };
    for (const TEditorType K : {edComboList, edUniComboList})
        for (const AnsiString& Text : {EncodeWideStr(u"apple"), AnsiString("apple")})
            for (const char* Typed : {"a", "za"})
                for (const auto& W : Ways) {
                    SCOPED_TRACE(::testing::Message()
                                 << "kind " << K << " / " << (Text == "apple" ? "plain" : "wide")
                                 << " text / typed " << Typed << " / " << W.Name);
                    Fresh(K);
                    OfferAppleAndPear();
                    G->SetCells(2, 3, Text);
                    G->GotoCell(2, 3);
                    uitest::PressKey(VK_F2);
                    ASSERT_TRUE(G->Editing().Active);
                    uitest::TypeText(Typed);
                    W.End(*this);
                    uitest::PumpUntilIdle();
                    EXPECT_EQ(G->Cells(2, 3), Text);
                }
}
