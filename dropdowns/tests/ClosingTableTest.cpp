// Every picker against every way a popup opens and closes and the focus moves on: its button,
// F4, Alt+Down and Alt+Up, Esc, Enter, a press outside, Tab and Shift+Tab, the program moving
// the focus; and the form's shortcut keys arriving whether the popup shows or not.

#include "dropdowns/ColorPicker.h"
#include "dropdowns/DadOrorUdur.h"
#include "dropdowns/DavEdevaRuvuviZaroDizu.h"
#include "dropdowns/DudIdadeDovUrezAvir.h"
#include "dropdowns/RarEzaveraravOdororud.h"
#include "dropdowns/RerUrazEzodIzaz.h"
#include "dropdowns/RozUvodudIvavAvuv.h"
#include "dropdowns/TimePicker.h"
#include "dropdowns/VarAzadeViveriVuveDove.h"

#include "dropdowns/tests/FormFixture.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/testing/Harness.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using uitest::PressKey;
using uitest::PumpUntilIdle;

namespace {

// One test parameter: a readable name, and a factory that builds that picker on the given form.
struct TPickerKind {
    const char* Name;
    std::function<TDizEveverAvivIzar*(TForm*)> Make;
};

// Returns a factory that creates a T owned by Form, parents it there, then runs SetUp if one is
// given. Kinds that need no items pass nothing.
template <class T> std::function<TDizEveverAvivIzar*(TForm*)> Maker(std::function<void(T*)> SetUp = nullptr)
{
    return [SetUp](TForm* Form) -> TDizEveverAvivIzar* {
        auto* P = New<T>(Form);
        P->SetParent(Form);
        if (SetUp)
            SetUp(P);
        return P;
    };
}

// The same colour picker class, made once for each selection style so that each style's popup is
// exercised.
std::function<TDizEveverAvivIzar*(TForm*)> ColourMaker(TColorSelectionStyle Style)
{
    return Maker<TZerUdiraZiruziZidaZore>(
        [Style](TZerUdiraZiruziZidaZore* P) { P->SetColorSelectionStyle(Style); });
}

// Built once on the first call. The vector's order is the parameter order, and its 12 entries must
// match the Range at the bottom.
const std::vector<TPickerKind>& Kinds()
{
    static const std::vector<TPickerKind> List{
        {"plain", Maker<TDadOrorUdur>()},
        {"track bar", Maker<TDudIdadeDovUrezAvir>()},
        {"memo", Maker<TRerUrazEzodIzaz>()},
        {"detail", Maker<TRozUvodudIvavAvuv>([](TRozUvodudIvavAvuv* P) {
             for (const char* C : {"Apple", "Banana"})
                 P->Items()->Add()->SetCaption(C);
         })},
        {"colour list", ColourMaker(csList)},
        {"colour gallery", ColourMaker(csDiscrete)},
        {"colour cube", ColourMaker(csColorCube)},
        {"colour spectrum", ColourMaker(csSpectrum)},
        {"lookup", Maker<TDavEdevaRuvuviZaroDizu>([](TDavEdevaRuvuviZaroDizu* P) {
             P->Columns()->Add();
             for (const char* C : {"Apple", "Banana"})
                 P->Items()->Add()->Text()->Add(C);
         })},
        {"image", Maker<TVarAzadeViveriVuveDove>([](TVarAzadeViveriVuveDove* P) {
             for (const char* C : {"one", "two"})
                 P->Items()->Add()->SetCaption(C);
         })},
        {"time", Maker<TRurEradOvuvurOdivEdoz>()},
        {"calculator", Maker<TRarEzaveraravOdororud>()},
    };
    return List;
}

// The parameter is an index into Kinds().
class ClosingTableTest : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override
    {
        Form = droptest::StartForm(400, 300);
        // Before, the picker and After are created in this order, and the Tab and Shift+Tab
        // expectations rely on it.
        Before = droptest::Place<TEdit>(Form, 20, 10, 100, 21);
        P = Kinds()[GetParam()].Make(Form);
        P->SetBounds(20, 40, 200, 21);
        After = droptest::Place<TEdit>(Form, 20, 200, 100, 21);
        // Counts only Ctrl+K, since GetKeyState is negative while Ctrl is held down. Setting
        // Handled stops the key from going further once it is counted.
        Form->OnShortCut = [this](TWMKey& Key, bool& Handled) {
            if (Key.CharCode == 'K' && GetKeyState(VK_CONTROL) < 0) {
                ++ShortCuts;
                Handled = true;
            }
        };
        Form->Show();
        droptest::Focus(P);
    }
    void TearDown() override { droptest::FreeForms(); }
    // Clicks the centre of the picker's drop-down button window.
    void PressButton()
    {
        TDropDownEditButton* B = P->DropDownButton();
        uitest::Click(B->Handle(), B->Width() / 2, B->Height() / 2);
    }

    TForm* Form = nullptr;
    TEdit *Before = nullptr, *After = nullptr;
    TDizEveverAvivIzar* P = nullptr;
    int ShortCuts = 0;
};

TEST_P(ClosingTableTest, EveryWayClosesThePopup)
{
    // Name is a char pointer, so it is compared as a std::string.
    const bool Memo = std::string(Kinds()[GetParam()].Name) == "memo";
    struct TWay {
        const char* Name;
        std::function<void()> Open, Close;
        TWinControl* FocusAfter; // nullptr: the picker
    };
    // Each way opens the popup, closes it, and names the control that must hold the focus
    // afterwards.
    const std::vector<TWay> Ways{
        {"button, Esc", [this] { PressButton(); }, [] { PressKey(VK_ESCAPE); }, nullptr},
        {"button, button", [this] { PressButton(); }, [this] { PressButton(); }, nullptr},
        {"F4, F4", [] { PressKey(VK_F4); }, [] { PressKey(VK_F4); }, nullptr},
        {"Alt+Down, Alt+Up", [] { PressKey(VK_DOWN, uitest::ksAlt); }, [] { PressKey(VK_UP, uitest::ksAlt); },
         nullptr},
        {"Alt+Up, Alt+Down", [] { PressKey(VK_UP, uitest::ksAlt); }, [] { PressKey(VK_DOWN, uitest::ksAlt); },
         nullptr},
        // The memo takes Enter as a new line.
        {"F4, Enter", [] { PressKey(VK_F4); }, [Memo] { PressKey(Memo ? VK_F4 : VK_RETURN); }, nullptr},
        {"F4, press outside", [] { PressKey(VK_F4); },
         [] {
             // A screen point chosen to fall outside both the popup and the picker.
             uitest::ClickAt(POINT{900, 700});
         },
         nullptr},
        {"F4, press on the form", [] { PressKey(VK_F4); },
         [this] { uitest::Click(Form->Handle(), 350, 250); }, nullptr},
        {"F4, Tab", [] { PressKey(VK_F4); }, [] { PressKey(VK_TAB); }, After},
        {"F4, Shift+Tab", [] { PressKey(VK_F4); }, [] { PressKey(VK_TAB, uitest::ksShift); }, Before},
        {"F4, focus moved", [] { PressKey(VK_F4); }, [this] { After->SetFocus(); }, After},
        {"F4, press in another edit", [] { PressKey(VK_F4); },
         [this] { uitest::Click(Before->Handle(), 5, 5); }, Before},
    };
    for (const TWay& Way : Ways) {
        SCOPED_TRACE(Way.Name);
        // Every way starts with the picker focused, since the previous way may have left the focus
        // on an edit.
        P->SetFocus();
        PumpUntilIdle();
        // Lets 300 ms of harness time pass between the previous way's close and this open.
        uitest::AdvanceTime(300);
        Way.Open();
        PumpUntilIdle();
        // ASSERT ends the test at the first way that fails to open, since its closing checks would
        // then mean nothing.
        ASSERT_TRUE(P->DroppedDown());
        EXPECT_TRUE(P->DropDownForm()->Visible());
        Way.Close();
        PumpUntilIdle();
        EXPECT_FALSE(P->DroppedDown());
        EXPECT_FALSE(P->DropDownForm()->Visible());
        // A null FocusAfter means the focus must come back to the picker itself.
        TWinControl* Expected = Way.FocusAfter ? Way.FocusAfter : P;
        EXPECT_EQ(GetFocus(), Expected->Handle());
    }
}

TEST_P(ClosingTableTest, TabLeavesAndShortcutsArrive)
{
    // Closed: Tab and Shift+Tab move on; a shortcut reaches the form.
    PressKey(VK_TAB);
    // With the popup closed, Tab goes to After and Shift+Tab goes to Before.
    EXPECT_EQ(GetFocus(), After->Handle());
    P->SetFocus();
    PressKey(VK_TAB, uitest::ksShift);
    EXPECT_EQ(GetFocus(), Before->Handle());
    P->SetFocus();
    PressKey('K', uitest::ksCtrl);
    EXPECT_EQ(ShortCuts, 1);
    // The form handled Ctrl+K without moving the focus off the picker.
    EXPECT_EQ(GetFocus(), P->Handle());
    // Open: the shortcut still reaches the form.
    uitest::AdvanceTime(300);
    PressKey(VK_F4);
    ASSERT_TRUE(P->DroppedDown());
    // With the popup open, the same shortcut still reaches the form's OnShortCut, which brings the
    // count to 2.
    PressKey('K', uitest::ksCtrl);
    EXPECT_EQ(ShortCuts, 2);
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(P->DroppedDown());
}

// Range is half-open, so the parameters run from 0 to 11, one for each entry of Kinds().
INSTANTIATE_TEST_SUITE_P(EveryPicker, ClosingTableTest, ::testing::Range<std::size_t>(0, 12),
                         [](const ::testing::TestParamInfo<std::size_t>& Info) {
                             std::string Name = Kinds()[Info.param].Name;
                             // Spaces become underscores, because test parameter names may hold
                             // only letters, digits and underscores.
                             for (char& C : Name)
                                 if (C == ' ')
                                     C = '_';
                             return Name;
                         });

} // namespace
