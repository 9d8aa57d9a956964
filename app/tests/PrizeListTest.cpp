#include "AppTestSupport.h"
#include "KeyScript.h"

#include "app/RewardForm.h"
#include "app/RewardListForm.h"
#include "platform/rtl/Conversions.h"

#include <algorithm>

using uitest::PressKey;

namespace {

// The prize list over the memory store, driven by keys and clicks as a person would: Pen,
// Mug, Cup and Hat stored.
class PrizeListTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        for (const char* Name : {"Pen", "Mug", "Cup", "Hat"})
            Store->AddPrize(Name, 3);
    }

    // Opens the list modally; Check runs inside it and ends by closing it.
    void OpenList(std::function<void()> Check)
    {
        L = New<TRewardListForm>(Application);
        Then([=, this] {
            ASSERT_EQ(Active<TRewardListForm>(), L);
            Check();
        });
        L->ShowModal();
        EXPECT_TRUE(Steps.empty());
        L->Free();
        L = nullptr;
    }

    std::vector<Integer> ShownSelected() { return HighlightedRows(L->grid); }

    void Click(Integer Row, bool Ctrl = false)
    {
        // Apart in time: two clicks on one row are no double click.
        uitest::AdvanceTime(1000);
        const TRect Cell = L->grid->CellRect(1, Row);
        if (Ctrl)
            uitest::KeyDown(VK_CONTROL);
        uitest::Click(L->grid->Handle(), (Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2);
        if (Ctrl)
            uitest::KeyUp(VK_CONTROL);
    }

    // The name the editor opened by Key shows (closed again with Esc); the message instead when
    // one comes.
    AnsiString Edited(UINT Key)
    {
        AnsiString Shown = "(nothing)";
        Inside([&] {
            if (auto* E = Active<TRewardForm>())
                Shown = E->name->Text();
            else if (auto* M = Active<TYesNoForm>())
                Shown = M->msg->Caption();
            PressKey(VK_ESCAPE);
        });
        PressKey(Key);
        return Shown;
    }

    static std::string Prizes(const std::vector<TPrizeStock>& List)
    {
        std::string S;
        for (const TPrizeStock& P : List)
            S += P.Name + "=" + IntToStr(P.Quantity) + " ";
        return S;
    }

    TRewardListForm* L = nullptr;
};

using Rows = std::vector<Integer>;

} // namespace

// The editor filled and saved by the keyboard alone: the name, Enter, the quantity, Enter lands
// on "Save F4", Enter saves. Tab follows the same order, round to the name.
TEST_F(PrizeListTest, EditorIsFilledAndSavedByKeysAlone)
{
    OpenList([this] {
        Inside([this] {
            auto* E = Active<TRewardForm>();
            ASSERT_NE(E, nullptr);
            std::vector<AnsiString> Order;
            for (int I = 0; I < 4; ++I) {
                Order.push_back(E->ActiveControl() ? E->ActiveControl()->Name() : "(none)");
                PressKey(VK_TAB);
            }
            Order.push_back(E->ActiveControl()->Name());
            EXPECT_EQ(Order,
                      (std::vector<AnsiString>{"name", "quantity", "saveButton", "cancelButton", "name"}));

            uitest::TypeText("Lamp 檯燈");
            PressKey(VK_RETURN);
            ASSERT_EQ(E->ActiveControl(), E->quantity);
            uitest::TypeText("12");
            EXPECT_EQ(E->quantity->Text(), "12") << "the default quantity is replaced by what is typed";
            PressKey(VK_RETURN);
            ASSERT_EQ(E->ActiveControl(), E->saveButton);
            EXPECT_EQ(E->saveButton->Caption(), "Save F4");
            PressKey(VK_RETURN);
            EXPECT_EQ(E->ModalResult(), 1) << "saved";
        });
        PressKey(VK_F2);
        EXPECT_EQ(Prizes(Store->Committed.Prizes), "Pen=3 Mug=3 Cup=3 Hat=3 Lamp 檯燈=12 ");
        ASSERT_EQ(L->grid->RowCount(), 6);
        EXPECT_EQ(L->grid->Cells(1, 5), "Lamp 檯燈");
        EXPECT_EQ(L->grid->Cells(2, 5), "12");
        EXPECT_EQ(L->ActiveControl(), L->grid) << "the keys are back in the list";
        PressKey(VK_ESCAPE);
    });
}

// The list opens with the keys in the grid and its first prize selected: the arrows move the
// selection, Enter edits the prize shown selected, and F4 asks about that prize, also after a
// refill.
TEST_F(PrizeListTest, ListOpensInTheGridWithTheFirstPrizeSelected)
{
    OpenList([this] {
        EXPECT_EQ(L->ActiveControl(), L->grid);
        EXPECT_EQ(ShownSelected(), Rows{1});
        EXPECT_EQ(Edited(VK_RETURN), "Pen");
        PressKey(VK_DOWN);
        PressKey(VK_DOWN);
        EXPECT_EQ(ShownSelected(), Rows{3});
        EXPECT_EQ(Edited(VK_RETURN), "Cup");
        EXPECT_EQ(Edited(VK_F3), "Cup");

        // "No" keeps every prize and the cursor on the row asked about.
        EXPECT_EQ(Answered([] { PressKey(VK_F4); }, VK_ESCAPE), "Delete 'Cup' ?");
        EXPECT_EQ(ShownSelected(), Rows{3});
        // So after an insert cancelled (a refill too).
        PressKey(VK_UP);
        PressKey(VK_UP);
        EXPECT_EQ(Edited(VK_F2), "");
        EXPECT_EQ(ShownSelected(), Rows{1});
        EXPECT_EQ(Answered([] { PressKey(VK_F4); }), "Delete 'Pen' ?");
        EXPECT_EQ(Prizes(Store->Committed.Prizes), "Mug=3 Cup=3 Hat=3 ");
        EXPECT_EQ(ShownSelected(), Rows{1});
        EXPECT_EQ(Edited(VK_RETURN), "Mug");
        PressKey(VK_ESCAPE);
    });
}

// Rows chosen with the mouse: what shows highlighted is exactly what Edit and Delete take.
TEST_F(PrizeListTest, RowsShownSelectedAreTheRowsEditAndDeleteTake)
{
    OpenList([this] {
        Click(3, true);
        EXPECT_EQ(ShownSelected(), (Rows{1, 3})) << "Ctrl adds to the row selected at the start";
        EXPECT_EQ(Answered([] { PressKey(VK_F4); }, VK_ESCAPE), "Delete 2 records?");
        EXPECT_EQ(Prizes(Store->Committed.Prizes), "Pen=3 Mug=3 Cup=3 Hat=3 ");

        Click(2);
        EXPECT_EQ(ShownSelected(), Rows{2});
        Click(4, true);
        EXPECT_EQ(ShownSelected(), (Rows{2, 4}));
        EXPECT_EQ(Edited(VK_F3), "Hat") << "of several, the one clicked last";
        Click(4, true);
        EXPECT_EQ(ShownSelected(), Rows{2}) << "Ctrl on a selected row takes it out";
        EXPECT_EQ(Edited(VK_F3), "Mug");
        Click(2, true);
        EXPECT_EQ(ShownSelected(), Rows{});
        EXPECT_EQ(Edited(VK_F3), "No record selected.");
        EXPECT_EQ(Answered([] { PressKey(VK_F4); }), "No record selected.");

        // A sweep over three rows selects the three.
        const TRect From = L->grid->CellRect(1, 1), To = L->grid->CellRect(1, 3);
        uitest::Drag(L->grid->Handle(), From.Left + 20, (From.Top + From.Bottom) / 2, To.Left + 20,
                     (To.Top + To.Bottom) / 2);
        EXPECT_EQ(ShownSelected(), (Rows{1, 2, 3}));
        EXPECT_EQ(Answered([] { PressKey(VK_F4); }, VK_ESCAPE), "Delete 3 records?");

        Click(1);
        Click(3, true);
        EXPECT_EQ(Answered([] { PressKey(VK_F4); }), "Delete 2 records?");
        EXPECT_EQ(Prizes(Store->Committed.Prizes), "Mug=3 Hat=3 ");
        ASSERT_EQ(L->grid->RowCount(), 3);
        // The cursor stood on Cup: its place goes to the row after it.
        EXPECT_EQ(ShownSelected(), Rows{2});
        EXPECT_EQ(Answered([] { PressKey(VK_F4); }, VK_ESCAPE), "Delete 'Hat' ?");
        PressKey(VK_ESCAPE);
    });
}

// A quantity the store cannot take (no integer, out of range, negative) is refused with the
// editor still open: the typed name survives, the keys are back in the quantity, and once mended
// the prize is stored. The import refuses the same quantities.
TEST_F(PrizeListTest, RefusedQuantityKeepsTheEditorOpenWithWhatWasTyped)
{
    OpenList([this] {
        Inside([this] {
            auto* E = Active<TRewardForm>();
            ASSERT_NE(E, nullptr);
            uitest::TypeText("Lamp 檯燈");
            PressKey(VK_RETURN);
            for (const auto& [Typed, Said] :
                 {std::pair<AnsiString, AnsiString>{"abc", "'abc' is not a valid integer value"},
                  {"99999999999", "'99999999999' is not a valid integer value"},
                  {"-5", "The quantity -5 is negative"}}) {
                ASSERT_EQ(E->ActiveControl(), E->quantity) << Typed;
                E->quantity->SetText(Typed);
                PressKey(VK_RETURN);
                ASSERT_EQ(E->ActiveControl(), E->saveButton);
                EXPECT_EQ(Answered([] { PressKey(VK_RETURN); }), Said);
                EXPECT_EQ(Active<TRewardForm>(), E) << "the editor stays open after " << Typed;
                EXPECT_EQ(E->name->Text(), "Lamp 檯燈");
                EXPECT_EQ(E->quantity->Text(), Typed);
                EXPECT_EQ(E->ModalResult(), 0);
            }
            ASSERT_EQ(E->ActiveControl(), E->quantity);
            uitest::TypeText("0");
            EXPECT_EQ(E->quantity->Text(), "0") << "the refused text was selected, so typing replaces it";
            PressKey(VK_F4);
            EXPECT_EQ(E->ModalResult(), 1);
        });
        PressKey(VK_F2);
        EXPECT_EQ(Prizes(Store->Committed.Prizes), "Pen=3 Mug=3 Cup=3 Hat=3 Lamp 檯燈=0 ");

        // An edit refused the same way changes nothing stored.
        Inside([this] {
            auto* E = Active<TRewardForm>();
            ASSERT_NE(E, nullptr);
            E->quantity->SetText("-1");
            EXPECT_EQ(Answered([] { PressKey(VK_F4); }), "The quantity -1 is negative");
            PressKey(VK_ESCAPE);
        });
        PressKey(VK_F3);
        EXPECT_EQ(Prizes(Store->Committed.Prizes), "Pen=3 Mug=3 Cup=3 Hat=3 Lamp 檯燈=0 ");
        PressKey(VK_ESCAPE);
    });
}

// The cursor keys of a list: Ctrl+End reaches the last prize and Ctrl+Home the first, selecting
// the row they land on; after a refill the cursor stays on the row acted on (the inserted prize,
// the prize that was not deleted, the row after a deleted one).
TEST_F(PrizeListTest, CursorStaysOnTheRowActedOn)
{
    for (int I = 0; I < 60; ++I)
        Store->AddPrize("Extra " + IntToStr(I), 1);
    OpenList([this] {
        const Integer Last = L->grid->RowCount() - 1;
        ASSERT_EQ(Last, 64);
        PressKey(VK_END, uitest::ksCtrl);
        EXPECT_EQ(L->grid->Row(), Last);
        EXPECT_EQ(ShownSelected(), Rows{Last});
        EXPECT_GE(L->grid->TopRow() + L->grid->VisibleRowCount(), Last + 1) << "the last row is shown";
        PressKey(VK_HOME, uitest::ksCtrl);
        EXPECT_EQ(L->grid->Row(), 1);
        EXPECT_EQ(ShownSelected(), Rows{1});

        PressKey(VK_DOWN);
        PressKey(VK_DOWN);
        EXPECT_EQ(Answered([] { PressKey(VK_F4); }, VK_ESCAPE), "Delete 'Cup' ?");
        EXPECT_EQ(ShownSelected(), Rows{3}) << "No keeps the row";
        EXPECT_EQ(Answered([] { PressKey(VK_F4); }), "Delete 'Cup' ?");
        EXPECT_EQ(ShownSelected(), Rows{3});
        EXPECT_EQ(L->grid->Cells(1, 3), "Hat") << "the row after the deleted one";

        Inside([this] {
            auto* E = Active<TRewardForm>();
            ASSERT_NE(E, nullptr);
            E->name->SetText("Lamp");
            PressKey(VK_F4);
        });
        PressKey(VK_F2);
        const Integer Inserted = L->grid->RowCount() - 1;
        EXPECT_EQ(L->grid->Cells(1, Inserted), "Lamp");
        EXPECT_EQ(L->grid->Row(), Inserted);
        EXPECT_EQ(ShownSelected(), Rows{Inserted}) << "the inserted prize is selected";
        EXPECT_EQ(Edited(VK_RETURN), "Lamp");
        PressKey(VK_ESCAPE);
    });
}

// A navigation key held with Ctrl moves the selection like the key alone: it never adds the row
// it lands on to the rows selected before (with 60 prizes the first row is off screen after
// Ctrl+End, so the question Delete asks is what tells). Shift still extends, Ctrl+click still adds.
TEST_F(PrizeListTest, CtrlWithANavigationKeyMovesTheSelection)
{
    for (int I = 0; I < 60; ++I)
        Store->AddPrize("Extra " + IntToStr(I), 1);
    OpenList([this] {
        const struct {
            UINT Key;
            const char* Asked;
            Integer Step; // the rows the cursor moves by, when the key alone moves it by so many
        } Cases[] = {
            {VK_END, "Delete 'Extra 59' ?", 0},
            {VK_HOME, "Delete 'Pen' ?", 0},
            {VK_NEXT, "", 0},
            {VK_DOWN, "", 1},
            {VK_DOWN, "", 1},
            {VK_UP, "", -1},
            {VK_PRIOR, "", 0},
        };
        for (const auto& C : Cases) {
            const Integer Before = L->grid->Row();
            PressKey(C.Key, uitest::ksCtrl);
            if (C.Step)
                EXPECT_EQ(L->grid->Row(), Before + C.Step) << "Ctrl+key " << C.Key << " moves the cursor";
            const AnsiString Name = L->grid->Cells(1, L->grid->Row());
            const AnsiString Expected = *C.Asked ? AnsiString(C.Asked) : "Delete '" + Name + "' ?";
            EXPECT_EQ(Answered([] { PressKey(VK_F4); }, VK_ESCAPE), Expected)
                << "Ctrl+key " << C.Key << " from row " << Before;
        }
        PressKey(VK_HOME, uitest::ksCtrl);
        PressKey(VK_DOWN, uitest::ksShift);
        EXPECT_EQ(Answered([] { PressKey(VK_F4); }, VK_ESCAPE), "Delete 2 records?") << "Shift extends";
        PressKey(VK_UP);
        Click(3, true);
        EXPECT_EQ(Answered([] { PressKey(VK_F4); }, VK_ESCAPE), "Delete 2 records?") << "Ctrl+click adds";
        PressKey(VK_ESCAPE);
    });
}

// Shift with an arrow extends the selection from where it was to the row the arrow alone reaches:
// after Ctrl+Home or Ctrl+End, the rows from there to the cursor are highlighted and Delete asks
// for as many. Ctrl held as well changes nothing, as it changes nothing for the arrow alone.
TEST_F(PrizeListTest, CtrlShiftWithAnArrowExtendsAsShiftAlone)
{
    for (int I = 0; I < 60; ++I)
        Store->AddPrize("Extra " + IntToStr(I), 1);
    const unsigned Both = uitest::ksShift | uitest::ksCtrl;
    const struct {
        UINT Start; // pressed with Ctrl first: Ctrl+Home or Ctrl+End
        UINT Key;
        unsigned Held;
    } Cases[] = {
        {VK_HOME, VK_DOWN, uitest::ksShift},
        {VK_HOME, VK_DOWN, Both},
        {VK_END, VK_UP, uitest::ksShift},
        {VK_END, VK_UP, Both},
    };
    OpenList([&, this] {
        for (const auto& C : Cases) {
            PressKey(C.Start, uitest::ksCtrl);
            PressKey(C.Key);
            const Integer Reached = L->grid->Row();
            PressKey(C.Start, uitest::ksCtrl);
            const Integer From = L->grid->Row();
            PressKey(C.Key, C.Held);
            Rows Expected;
            for (Integer R = std::min(From, Reached); R <= std::max(From, Reached); ++R)
                Expected.push_back(R);
            EXPECT_EQ(L->grid->Row(), Reached) << "key " << C.Key << " held " << C.Held;
            EXPECT_EQ(ShownSelected(), Expected) << "key " << C.Key << " held " << C.Held;
            EXPECT_EQ(Answered([] { PressKey(VK_F4); }, VK_ESCAPE),
                      "Delete " + IntToStr(Integer(Expected.size())) + " records?")
                << "key " << C.Key << " held " << C.Held;
        }
        PressKey(VK_ESCAPE);
    });
}

// Every navigation key with and without Shift and Ctrl, from the first, a middle and the last
// row: Shift never changes the row a key reaches and highlights the rows from where the
// selection was to it; Ctrl changes the row only where it means another row (Home and End to
// the first and last row, Page Up and Page Down within the page), never what is selected.
// What shows highlighted is what Delete asks for.
TEST_F(PrizeListTest, EveryNavigationKeyWithShiftOrCtrlMovesOrExtendsTheSelection)
{
    for (int I = 0; I < 60; ++I)
        Store->AddPrize("Extra " + IntToStr(I), 1);
    OpenList([this] {
        const Integer Last = L->grid->RowCount() - 1;
        auto GoTo = [&](Integer Start) {
            PressKey(Start == Last ? VK_END : VK_HOME, uitest::ksCtrl);
            while (L->grid->Row() < Start)
                PressKey(VK_DOWN);
            ASSERT_EQ(ShownSelected(), Rows{Start});
        };
        auto Span = [](Integer A, Integer B) {
            Rows R;
            for (Integer I = std::min(A, B); I <= std::max(A, B); ++I)
                R.push_back(I);
            return R;
        };
        // Selected (whether on screen or not) and shown highlighted: the rows of Expected on
        // screen; Delete asks for all of them.
        auto Check = [&](const Rows& Expected, const std::string& What) {
            const Integer Top = L->grid->TopRow(), Bottom = Top + L->grid->VisibleRowCount() - 1;
            auto OnScreen = [&](const Rows& All) {
                Rows R;
                std::copy_if(All.begin(), All.end(), std::back_inserter(R),
                             [&](Integer I) { return I >= Top && I <= Bottom; });
                return R;
            };
            Rows Marked;
            for (Integer R = 1; R <= Last; ++R)
                if (L->grid->GetRowSelect(R))
                    Marked.push_back(R);
            EXPECT_EQ(Marked, Expected) << What;
            EXPECT_EQ(OnScreen(ShownSelected()), OnScreen(Expected)) << What;
        };
        auto Asked = [&](const Rows& Selected) -> AnsiString {
            if (Selected.size() == 1)
                return "Delete '" + L->grid->Cells(1, Selected[0]) + "' ?";
            return "Delete " + IntToStr(Integer(Selected.size())) + " records?";
        };
        const char* Names[] = {"PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down"};
        for (const Integer Start : {Integer(1), Integer(12), Last})
            for (UINT Key = VK_PRIOR; Key <= VK_DOWN; ++Key)
                for (const bool Ctrl : {false, true}) {
                    const std::string What = std::string(Ctrl ? "Ctrl+" : "") + Names[Key - VK_PRIOR] +
                                             " from row " + std::to_string(Start);
                    const unsigned Held = Ctrl ? uitest::ksCtrl : 0;
                    GoTo(Start);
                    PressKey(Key, Held);
                    const Integer Reached = L->grid->Row();
                    // The row each key reaches, where it does not depend on the page.
                    Integer Expected = Reached;
                    switch (Key) {
                    case VK_UP:
                        Expected = std::max(Start - 1, Integer(1));
                        break;
                    case VK_DOWN:
                        Expected = std::min(Start + 1, Last);
                        break;
                    case VK_LEFT:
                    case VK_RIGHT:
                        Expected = Start;
                        break;
                    case VK_HOME:
                        Expected = Ctrl ? 1 : Start;
                        break;
                    case VK_END:
                        Expected = Ctrl ? Last : Start;
                        break;
                    case VK_PRIOR:
                        EXPECT_LE(Reached, Start) << What;
                        break;
                    case VK_NEXT:
                        EXPECT_GE(Reached, Start) << What;
                        break;
                    }
                    EXPECT_EQ(Reached, Expected) << What;
                    Check({Reached}, What + ": the selection moves");
                    EXPECT_EQ(Answered([] { PressKey(VK_F4); }, VK_ESCAPE), Asked({Reached})) << What;

                    GoTo(Start);
                    PressKey(Key, Held | uitest::ksShift);
                    EXPECT_EQ(L->grid->Row(), Reached) << "Shift+" << What;
                    Check(Span(Start, Reached), "Shift+" + What);
                    // Again with Ctrl the other way round: the selection still reaches back to
                    // where it was before the first press.
                    PressKey(Key, (Held ^ uitest::ksCtrl) | uitest::ksShift);
                    const Rows Twice = Span(Start, L->grid->Row());
                    Check(Twice, "Shift+" + What + " twice");
                    EXPECT_EQ(Answered([] { PressKey(VK_F4); }, VK_ESCAPE), Asked(Twice))
                        << "Shift+" << What << " twice";
                }
        PressKey(VK_ESCAPE);
    });
}

// One rule for a typed quantity, in the editor and in an imported sheet alike: optional blanks
// around decimal digits with an optional sign; nothing read as hexadecimal.
TEST(QuantityRule, BlanksAroundDecimalDigits)
{
    const struct {
        const char* Text;
        Integer Quantity; // -1: refused as no integer
    } Cases[] = {
        {"5", 5},
        {" 5", 5},
        {"5 ", 5},
        {" \t7 ", 7},
        {"07", 7},
        {"+3", 3},
        {"0", 0},
        {"x10", -1},
        {"$10", -1},
        {"0x10", -1},
        {"1 0", -1},
        {"", -1},
        {"  ", -1},
        {"-", -1},
        {"5.0", -1},
        {"1e3", -1},
        {"2147483647", 2147483647},
        {"2147483648", -1},
        {"99999999999999999999", -1},
        {"５", -1},
    };
    for (const auto& C : Cases) {
        Integer Q = -7;
        const AnsiString Refusal = QuantityRefusal(C.Text, Q);
        if (C.Quantity < 0) {
            EXPECT_EQ(Refusal, "'" + AnsiString(C.Text) + "' is not a valid integer value") << C.Text;
        } else {
            EXPECT_EQ(Refusal, "") << C.Text;
            EXPECT_EQ(Q, C.Quantity) << C.Text;
        }
    }
    Integer Q = 0;
    EXPECT_EQ(QuantityRefusal(" -2 ", Q), "the quantity -2 is negative");
}

// A click on a header sorts the list; the keyboard cursor goes with the prize it stood on, as the
// highlight does, so that the keys act on the rows the person sees.
TEST_F(PrizeListTest, CursorFollowsItsPrizeWhenTheListIsSorted)
{
    OpenList([this] {
        PressKey(VK_DOWN); // Mug, the second row
        uitest::AdvanceTime(1000);
        const TRect Header = L->grid->CellRect(1, 0);
        uitest::Click(L->grid->Handle(), (Header.Left + Header.Right) / 2, (Header.Top + Header.Bottom) / 2);
        ASSERT_EQ(L->grid->Cells(1, 1), "Cup") << "sorted by name: Cup Hat Mug Pen";
        EXPECT_EQ(L->grid->Cells(1, L->grid->Row()), "Mug");
        EXPECT_EQ(ShownSelected(), Rows{3});
        EXPECT_EQ(Edited(VK_F3), "Mug");
        PressKey(VK_DOWN);
        EXPECT_EQ(ShownSelected(), Rows{4});
        EXPECT_EQ(Edited(VK_F3), "Pen") << "the prize below the highlight";
        PressKey(VK_ESCAPE);
    });
}

// Keys typed at full speed, every one queued before the program handles the first, as a fast
// typist or a key-sending program delivers them: each reaches the window that has the focus when
// the program comes to it, through the editor opening, a refused quantity's message, the
// message closing and a delete's question, and every prize is stored as typed.
TEST_F(PrizeListTest, KeysTypedAheadReachTheWindowsTheyOpen)
{
    using namespace keyscript;
    const Script Keys = Script{"F2"} + Text("Lamp") + Script{"Return"} + Text("42") +
                        Script{"Return", "Return"} + Script{"F2"} + Text("MsgA") + Script{"Return"} +
                        Text("abc") + Script{"Return", "Return"} + Script{"F4"} + Text("3") +
                        Script{"F4"} + // the message closed, the quantity mended
                        Script{"F2"} + Text("Hat Box") + Script{"Return"} + Text(" 7 ") + Script{"F4"} +
                        Script{"ctrl+End", "F4", "Escape"} + // the question about Hat Box, answered No
                        Script{"ctrl+Home", "F4", "F4"} +    // Pen deleted
                        Script{"Escape"};
    L = New<TRewardListForm>(Application);
    keyscript::Post(Keys);
    L->ShowModal();
    EXPECT_EQ(Prizes(Store->Committed.Prizes), "Mug=3 Cup=3 Hat=3 Lamp=42 MsgA=3 Hat Box=7 ");
    Integer Shown = 0;
    for (Integer I = 0; I < Screen->FormCount(); ++I)
        Shown += Screen->Forms(I)->Visible();
    EXPECT_EQ(Shown, 0) << "no window left open";
    EXPECT_TRUE(Steps.empty());
    L->Free();
    L = nullptr;
}
