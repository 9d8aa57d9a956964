#include "dropdowns/ColorPicker.h"
#include "dropdowns/DadOrorUdur.h"
#include "dropdowns/DavEdevaRuvuviZaroDizu.h"
#include "dropdowns/DudIdadeDovUrezAvir.h"
#include "dropdowns/RerUrazEzodIzaz.h"
#include "dropdowns/TimePicker.h"

#include "dropdowns/tests/FormFixture.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

using uitest::PressKey;
using uitest::PumpUntilIdle;

namespace {

class PickersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = droptest::StartForm(400, 300);
        Form->Show();
        PumpUntilIdle();
    }
    void TearDown() override { droptest::FreeForms(); }
    template <class T> T* Make()
    {
        auto* P = droptest::Place<T>(Form, 20, 20, 200, 21);
        droptest::Focus(P);
        return P;
    }
    TForm* Form = nullptr;
};

TEST_F(PickersTest, TrackBarPickerKeysDragAndPopup)
{
    auto* T = Make<TDudIdadeDovUrezAvir>();
    int Tracks = 0;
    T->OnTrackChange = [&](TObject*) { ++Tracks; };
    EXPECT_EQ(T->Text(), "0");
    EXPECT_FALSE(T->EditorEnabled());
    // Closed: Down raises by the frequency, Up lowers, within the range.
    T->SetFrequency(3);
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    EXPECT_EQ(T->Position(), 6);
    EXPECT_EQ(T->Text(), "6");
    PressKey(VK_DOWN);
    PressKey(VK_DOWN); // 12 would pass the maximum
    EXPECT_EQ(T->Position(), 9);
    PressKey(VK_UP);
    EXPECT_EQ(T->Position(), 6);
    EXPECT_GT(Tracks, 0);
    // Dragging across the edit: one step per page size of pixels.
    T->SetPosition(0);
    uitest::Drag(T->Handle(), 20, 10, 30, 10, 1);
    EXPECT_EQ(T->Position(), 5);
    T->SetPageSize(0); // no step at all rather than a division by zero
    uitest::Drag(T->Handle(), 20, 10, 60, 10, 2);
    EXPECT_EQ(T->Position(), 5);
    // A text that is no integer leaves the value alone.
    T->SetText("abc");
    EXPECT_EQ(T->Position(), 5);
    // Steps near the ends of the integers do not wrap round.
    T->SetMax(std::numeric_limits<Integer>::max());
    T->SetFrequency(std::numeric_limits<Integer>::max());
    T->SetPosition(1);
    PressKey(VK_DOWN);
    EXPECT_EQ(T->Position(), 1);
    PressKey(VK_UP);
    EXPECT_EQ(T->Position(), 1);
    T->SetPosition(0);
    PressKey(VK_DOWN);
    EXPECT_EQ(T->Position(), std::numeric_limits<Integer>::max());
    T->SetMin(std::numeric_limits<Integer>::min());
    T->SetPosition(-2);
    PressKey(VK_UP);
    EXPECT_EQ(T->Position(), -2);
    T->SetPosition(std::numeric_limits<Integer>::max() - 2);
    T->SetPageSize(1);
    uitest::Drag(T->Handle(), 20, 10, 60, 10, 1);
    EXPECT_EQ(T->Position(), std::numeric_limits<Integer>::max());
    T->SetMin(0);
    T->SetMax(10);
    T->SetFrequency(3);
    T->SetPageSize(2);
    T->SetPosition(5);

    // The popup: a 40-pixel track bar as wide as the control; picking there is kept when the
    // person clicks elsewhere.
    uitest::AdvanceTime(300);
    PressKey(VK_F4);
    ASSERT_TRUE(T->DroppedDown());
    EXPECT_EQ(T->DropDownForm()->Width(), T->Width());
    EXPECT_EQ(T->TrackBar()->Width(), T->DropDownForm()->ClientWidth() - 2);
    EXPECT_EQ(T->DropDownForm()->Height(), 50); // 42 asked, the popup's minimum height
    T->TrackBar()->SetPosition(8);
    EXPECT_EQ(T->Text(), "8");
    uitest::ClickAt(POINT{900, 700});
    EXPECT_FALSE(T->DroppedDown());
    EXPECT_EQ(T->Position(), 8);
    EXPECT_EQ(T->Text(), "8");
    // Alt+Down opens instead of stepping.
    PressKey(VK_DOWN, uitest::ksAlt);
    EXPECT_TRUE(T->DroppedDown());
    EXPECT_EQ(T->Position(), 8);
}

TEST_F(PickersTest, MemoPickerEditsLinesInItsPopup)
{
    auto* M = Make<TRerUrazEzodIzaz>();
    M->MemoText()->SetText("first\nsecond");
    EXPECT_EQ(M->Text(), "first...");
    M->MemoText()->SetText(AnsiString(80, 'w'));
    EXPECT_LT(M->Text().size(), 80u);
    EXPECT_EQ(M->Text().substr(M->Text().size() - 3), "...");

    // Typing in the memo, clicking outside: accepted.
    M->MemoText()->SetText("one");
    uitest::AdvanceTime(300);
    PressKey(VK_F4);
    ASSERT_TRUE(M->DroppedDown());
    EXPECT_EQ(M->Memo()->Lines()->Count(), 1);
    uitest::Click(M->Memo()->Handle(), 60, 5);
    EXPECT_EQ(GetFocus(), M->Memo()->Handle());
    PressKey(VK_END);
    PressKey(VK_RETURN); // stays in the memo
    uitest::TypeText("two");
    EXPECT_TRUE(M->DroppedDown());
    uitest::ClickAt(POINT{900, 700});
    EXPECT_FALSE(M->DroppedDown());
    ASSERT_EQ(M->MemoText()->Count(), 2);
    EXPECT_EQ(M->MemoText()->Strings(1), "two");
    EXPECT_EQ(M->Text(), "one...");

    // Esc in the memo closes and keeps the old text.
    uitest::AdvanceTime(300);
    M->SetFocus();
    PressKey(VK_F4);
    uitest::Click(M->Memo()->Handle(), 60, 5);
    uitest::TypeText("zzz");
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(M->DroppedDown());
    ASSERT_EQ(M->MemoText()->Count(), 2);
    EXPECT_EQ(M->MemoText()->Strings(0), "one");
    EXPECT_EQ(M->Text(), "one...");
    EXPECT_EQ(GetFocus(), M->Handle());

    // Typing in the edit replaces the whole text.
    PressKey(VK_END);
    uitest::TypeText("X");
    EXPECT_EQ(M->MemoText()->Count(), 1);
    EXPECT_EQ(M->MemoText()->Strings(0), "one...X");
}

// With the keyboard alone: what is typed while the popup shows goes into the memo, Enter makes
// a new line there, the arrows move in its text; F4 closes accepted, Esc cancelled.
TEST_F(PickersTest, MemoPickerTakesLinesFromTheKeyboard)
{
    auto* M = Make<TRerUrazEzodIzaz>();
    uitest::AdvanceTime(300);
    PressKey(VK_F4);
    ASSERT_TRUE(M->DroppedDown());
    uitest::TypeText("one");
    PressKey(VK_RETURN);
    uitest::TypeText("two");
    EXPECT_TRUE(M->DroppedDown());
    PressKey(VK_UP);
    uitest::TypeText("!");
    EXPECT_EQ(M->Memo()->Lines()->Count(), 2);
    PressKey(VK_F4);
    EXPECT_FALSE(M->DroppedDown());
    ASSERT_EQ(M->MemoText()->Count(), 2);
    EXPECT_EQ(M->MemoText()->Strings(0), "one!");
    EXPECT_EQ(M->MemoText()->Strings(1), "two");
    EXPECT_EQ(M->Text(), "one!...");
    EXPECT_EQ(GetFocus(), M->Handle());

    uitest::AdvanceTime(300);
    PressKey(VK_F4);
    PressKey(VK_RETURN);
    uitest::TypeText("three");
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(M->DroppedDown());
    EXPECT_EQ(M->MemoText()->Count(), 2);
    EXPECT_EQ(M->Text(), "one!...");
}

TEST_F(PickersTest, EveryPopupOpensAndClosesByMouseAndKeys)
{
    std::vector<TDizEveverAvivIzar*> Controls{Make<TDadOrorUdur>(), Make<TDudIdadeDovUrezAvir>(),
                                              Make<TRerUrazEzodIzaz>()};
    for (std::size_t I = 0; I < Controls.size(); ++I) {
        SCOPED_TRACE(I);
        TDizEveverAvivIzar* C = Controls[I];
        C->SetBounds(20, 20 + 30 * Integer(I), 200, 21);
        C->SetFocus();
        PumpUntilIdle();
        TDropDownEditButton* B = C->DropDownButton();
        auto Step = [&](auto Open, auto Close) {
            uitest::AdvanceTime(300);
            Open();
            EXPECT_TRUE(C->DroppedDown());
            EXPECT_EQ(GetFocus(), C->Handle());
            Close();
            EXPECT_FALSE(C->DroppedDown());
        };
        auto Button = [&] { uitest::Click(B->Handle(), B->Width() / 2, B->Height() / 2); };
        Step(Button, [] { PressKey(VK_ESCAPE); });
        Step(Button, Button);
        Step([] { PressKey(VK_F4); }, [] { PressKey(VK_F4); });
        Step([] { PressKey(VK_DOWN, uitest::ksAlt); }, [] { PressKey(VK_UP, uitest::ksAlt); });
        if (C == Controls[2]) {
            // The memo takes Enter as a new line: the popup stays.
            uitest::AdvanceTime(300);
            PressKey(VK_DOWN, uitest::ksAlt);
            PressKey(VK_RETURN);
            EXPECT_TRUE(C->DroppedDown());
            PressKey(VK_ESCAPE);
        } else {
            Step([] { PressKey(VK_DOWN, uitest::ksAlt); }, [] { PressKey(VK_RETURN); });
        }
        Step([] { PressKey(VK_F4); }, [] { uitest::ClickAt(POINT{900, 700}); });
    }
}

} // namespace

namespace {

// A key held down repeats: F4 or Alt+Down held opens the popup once and leaves it open (the
// repeats do not close it and open it again), and held again closes it once; on pickers typed
// into and on those that are not.
TEST_F(PickersTest, AHeldKeyOpensOrClosesThePopupOnce)
{
    std::vector<std::pair<const char*, TDizEveverAvivIzar*>> Pickers{
        {"plain", Make<TDadOrorUdur>()},
        {"time", Make<TRurEradOvuvurOdivEdoz>()},
        {"colour", Make<TZerUdiraZiruziZidaZore>()},
        {"lookup", Make<TDavEdevaRuvuviZaroDizu>()},
    };
    for (auto& [Name, P] : Pickers) {
        SCOPED_TRACE(Name);
        P->SetFocus();
        PumpUntilIdle();
        std::vector<std::string> Events;
        P->OnDropDown = [&Events](TObject*, bool&) { Events.push_back("down"); };
        P->OnDropUp = [&Events](TObject*, bool Cancelled) {
            Events.push_back(Cancelled ? "cancelled" : "up");
        };
        auto Hold = [](UINT Key, bool Alt) {
            if (Alt)
                uitest::KeyDown(VK_MENU);
            for (int Repeat = 0; Repeat < 4; ++Repeat)
                uitest::KeyDown(Key);
            uitest::KeyUp(Key);
            if (Alt)
                uitest::KeyUp(VK_MENU);
        };
        for (const bool Alt : {false, true}) {
            const UINT Key = Alt ? VK_DOWN : VK_F4;
            Events.clear();
            uitest::AdvanceTime(300);
            Hold(Key, Alt);
            EXPECT_TRUE(P->DroppedDown());
            EXPECT_EQ(Events, std::vector<std::string>{"down"});
            Hold(Alt ? VK_UP : VK_F4, Alt);
            EXPECT_FALSE(P->DroppedDown());
            EXPECT_EQ(Events, (std::vector<std::string>{"down", "up"}));
        }
        P->OnDropDown = nullptr;
        P->OnDropUp = nullptr;
    }
}

} // namespace

namespace {

// The program opening a second popup while one shows: the first closes first, with its events,
// and one outside press then closes only the second.
TEST_F(PickersTest, OpeningAPopupClosesTheOtherFirst)
{
    auto* A = Make<TRerUrazEzodIzaz>();
    auto* B = Make<TDudIdadeDovUrezAvir>();
    B->SetBounds(20, 60, 200, 21);
    std::vector<std::string> Events;
    for (const auto& Pair : {std::pair<TDizEveverAvivIzar*, std::string>{A, "A"}, {B, "B"}}) {
        TDizEveverAvivIzar* C = Pair.first;
        const std::string Name = Pair.second;
        C->OnDropDown = [&Events, Name](TObject*, bool&) { Events.push_back(Name + " down"); };
        C->OnDropUp = [&Events, Name](TObject*, bool Cancelled) {
            Events.push_back(Name + (Cancelled ? " cancelled" : " up"));
        };
    }
    A->SetFocus();
    PumpUntilIdle();
    uitest::AdvanceTime(300);
    PressKey(VK_F4);
    ASSERT_TRUE(A->DroppedDown());
    B->ShowDropDown();
    PumpUntilIdle();
    EXPECT_FALSE(A->DroppedDown());
    EXPECT_FALSE(A->DropDownForm()->Visible());
    EXPECT_TRUE(B->DroppedDown());
    // The memo picker accepts on an outside close, as on an outside press.
    EXPECT_EQ(Events, (std::vector<std::string>{"A down", "A up", "B down"}));
    uitest::ClickAt(POINT{900, 700});
    EXPECT_FALSE(B->DroppedDown());
    EXPECT_EQ(Events, (std::vector<std::string>{"A down", "A up", "B down", "B up"}));
}

// A popup opened from another picker's OnDropDown closes before that picker's shows: never two
// at once.
TEST_F(PickersTest, APopupOpenedFromAnothersOnDropDownClosesFirst)
{
    auto* A = Make<TRerUrazEzodIzaz>();
    auto* B = Make<TDudIdadeDovUrezAvir>();
    B->SetBounds(20, 60, 200, 21);
    std::vector<std::string> Events;
    A->OnDropDown = [&](TObject*, bool&) {
        Events.push_back("A down");
        B->ShowDropDown();
    };
    B->OnDropDown = [&Events](TObject*, bool&) { Events.push_back("B down"); };
    B->OnDropUp = [&Events](TObject*, bool Cancelled) {
        Events.push_back(Cancelled ? "B cancelled" : "B up");
    };
    A->SetFocus();
    PumpUntilIdle();
    uitest::AdvanceTime(300);
    PressKey(VK_F4);
    PumpUntilIdle();
    EXPECT_TRUE(A->DroppedDown());
    EXPECT_TRUE(A->DropDownForm()->Visible());
    EXPECT_FALSE(B->DroppedDown());
    EXPECT_FALSE(B->DropDownForm()->Visible());
    EXPECT_EQ(Events, (std::vector<std::string>{"A down", "B down", "B up"}));
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(A->DroppedDown());
}

} // namespace
