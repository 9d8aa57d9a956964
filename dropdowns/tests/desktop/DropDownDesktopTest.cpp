// A dropdown on a real X server (Xvfb) through the desktop backend: its popup opens near the
// screen's right and bottom edges, stays wholly on the screen, leaves the keyboard focus in the
// edit, and closes when the person clicks outside it (real X input through xdotool).

#include "dropdowns/ColorPicker.h"
#include "dropdowns/DadOrorUdur.h"
#include "dropdowns/DavEdevaRuvuviZaroDizu.h"
#include "dropdowns/DudIdadeDovUrezAvir.h"
#include "dropdowns/RarEzaveraravOdororud.h"
#include "dropdowns/RerUrazEzodIzaz.h"
#include "dropdowns/RozUvodudIvavAvuv.h"
#include "dropdowns/TimePicker.h"
#include "dropdowns/VarAzadeViveriVuveDove.h"

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/edit/GridEditState.h"

#include "platform/backend/Start.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Commands.h"
#include "platform/testing/DesktopAppPump.h"
#include "platform/win/Windows.h"

#include "OtherProgram.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

GtkBackend* Gtk()
{
    return dynamic_cast<GtkBackend*>(&Backend());
}

using desktoptest::app::PumpFor;
using desktoptest::app::PumpUntil;

bool Shell(const std::string& cmd)
{
    return std::system(cmd.c_str()) == 0;
}

// The desktop backend, started once for the program's tests.
std::string StartDesktop()
{
    static const std::string Name = [] {
        const std::string Started = StartPlatformBackend();
        if (Started == "gtk")
            Application->Initialize();
        return Started;
    }();
    return Name;
}

// Every test drives the pickers on a real X display through xdotool; without them it is skipped
// (failed in CI) before it starts.
class DropDownDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            return uitest::SkipMissing("no X display");
        if (!uitest::HaveCommand("xdotool"))
            return uitest::SkipMissing("xdotool not found");
        ASSERT_EQ(StartDesktop(), "gtk");
    }
};

TEST_F(DropDownDesktop, PopupNearTheScreenCornerStaysVisibleAndClosesOnAClickOutside)
{
    ASSERT_NE(Gtk(), nullptr);

    const TSize ScreenSize = Backend().ScreenSize();
    TForm* Form = New<TForm>(Application);
    Form->SetCaption("Dropdown");
    Form->SetBorderStyle(bsNone);
    // The form sits in the bottom-right corner; the edit at its right end.
    Form->SetBounds(ScreenSize.cx - 260, ScreenSize.cy - 60, 260, 60);
    auto* Edit = New<TDadOrorUdur>(Form);
    Edit->SetParent(Form);
    Edit->SetBounds(100, 20, 150, 21);
    Edit->SetDropDownWidth(240);
    Edit->SetDropDownHeight(160);
    Form->Show();
    PumpUntil([&] { return gtk_widget_get_mapped(Gtk()->NativeWindow(Form->Handle())); });
    Edit->SetFocus();
    PumpFor(200);

    // A real click on the dropdown button.
    TDropDownEditButton* Button = Edit->DropDownButton();
    const TPoint Centre = Button->ClientToScreen(TPoint{Button->Width() / 2, Button->Height() / 2});
    ASSERT_TRUE(Shell("xdotool mousemove --sync " + std::to_string(Centre.X) + " " +
                      std::to_string(Centre.Y) + " click 1"));
    PumpUntil([&] { return Edit->DroppedDown(); }, "the click to open the popup");
    HWND Popup = Edit->DropDownForm()->Handle();
    GtkWidget* Native = Gtk()->NativeWindow(Popup);
    ASSERT_NE(Native, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(Native); });
    PumpFor(200);

    // Wholly on the screen, as the X server has it, above the edit (no room below).
    int X = 0, Y = 0;
    gdk_window_get_origin(gtk_widget_get_window(Native), &X, &Y);
    const int W = gdk_window_get_width(gtk_widget_get_window(Native));
    const int H = gdk_window_get_height(gtk_widget_get_window(Native));
    EXPECT_EQ(W, 240);
    EXPECT_EQ(H, 160);
    EXPECT_GE(X, 0);
    EXPECT_GE(Y, 0);
    EXPECT_LE(X + W, ScreenSize.cx);
    EXPECT_LE(Y + H, ScreenSize.cy);
    RECT E{};
    GetWindowRect(Edit->Handle(), &E);
    EXPECT_EQ(Y + H, E.Top);
    // The edit keeps the keyboard: typing goes on into it.
    EXPECT_EQ(GetFocus(), Edit->Handle());
    ASSERT_TRUE(Shell("xdotool type --delay 30 ab"));
    PumpUntil([&] { return Edit->Text() == "ab"; }, "the typed keys in the edit");

    // A click on the bare desktop, away from every window of ours, closes it.
    ASSERT_TRUE(Shell("xdotool mousemove --sync 20 20 click 1"));
    PumpUntil([&] { return !Edit->DroppedDown(); }, "the outside click to close the popup");
    PumpFor(100);
    EXPECT_FALSE(gtk_widget_get_visible(Native));
    Form->Free();
    PumpFor(50);
}

// Real key presses (xdotool) on every picker: F4 opens and the popup stays open (it closes by F4
// again, accepted), Alt+Down opens, Esc closes cancelled, Enter closes accepted.
TEST_F(DropDownDesktop, EveryPickerOpensAndClosesByKeys)
{
    TForm* Form = New<TForm>(Application);
    Form->SetCaption("Pickers");
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(40, 40, 300, 340);
    std::vector<std::pair<std::string, TDizEveverAvivIzar*>> Pickers;
    auto Add = [&](const std::string& Name, TDizEveverAvivIzar* P) {
        P->SetParent(Form);
        P->SetBounds(20, 10 + 30 * Integer(Pickers.size()), 200, 22);
        Pickers.emplace_back(Name, P);
    };
    Add("plain", New<TDadOrorUdur>(Form));
    Add("track bar", New<TDudIdadeDovUrezAvir>(Form));
    Add("memo", New<TRerUrazEzodIzaz>(Form));
    auto* Detail = New<TRozUvodudIvavAvuv>(Form);
    for (const char* C : {"Apple", "Banana"})
        Detail->Items()->Add()->SetCaption(C);
    Add("detail", Detail);
    auto* Colour = New<TZerUdiraZiruziZidaZore>(Form);
    Add("colour", Colour);
    auto* Lookup = New<TDavEdevaRuvuviZaroDizu>(Form);
    Lookup->Columns()->Add()->SetWidth(120);
    Lookup->BeginUpdate();
    for (const char* C : {"Apple", "Banana"})
        Lookup->Items()->Add()->Text()->Add(C);
    Lookup->EndUpdate();
    Add("lookup", Lookup);
    Add("image", New<TVarAzadeViveriVuveDove>(Form));
    Add("time", New<TRurEradOvuvurOdivEdoz>(Form));
    Add("calculator", New<TRarEzaveraravOdororud>(Form));
    Form->Show();
    PumpUntil([&] { return gtk_widget_get_mapped(Gtk()->NativeWindow(Form->Handle())); });
    // Keys go to the window under the pointer on a bare X server.
    const TPoint Corner = Form->ClientToScreen(TPoint{280, 320});
    ASSERT_TRUE(
        Shell("xdotool mousemove --sync " + std::to_string(Corner.X) + " " + std::to_string(Corner.Y)));
    PumpFor(200);

    for (const auto& Pair : Pickers) {
        const std::string& Name = Pair.first;
        TDizEveverAvivIzar* P = Pair.second;
        SCOPED_TRACE(Name);
        std::vector<std::string> Events;
        P->OnDropDown = [&Events](TObject*, bool&) { Events.push_back("down"); };
        P->OnDropUp = [&Events](TObject*, bool Cancelled) {
            Events.push_back(Cancelled ? "cancelled" : "up");
        };
        P->SetFocus();
        PumpFor(100);
        ASSERT_EQ(GetFocus(), P->Handle());
        auto Key = [&](const char* K, bool Open) {
            ASSERT_TRUE(Shell(std::string("xdotool key ") + K));
            PumpUntil([&] { return P->DroppedDown() == Open; }, K);
            // It stays as the key left it: no popup that flashes and closes.
            PumpFor(300);
            EXPECT_EQ(P->DroppedDown(), Open) << K;
        };
        Key("F4", true);
        Key("F4", false);
        Key("alt+Down", true);
        Key("Escape", false);
        std::vector<std::string> Expected{"down", "up", "down", "cancelled"};
        if (Name != "memo") { // Enter is the memo's own (a new line)
            Key("alt+Down", true);
            Key("Return", false);
            Expected.insert(Expected.end(), {"down", "up"});
        }
        EXPECT_EQ(Events, Expected);
        P->OnDropDown = nullptr;
        P->OnDropUp = nullptr;
    }
    Form->Free();
    PumpFor(50);
}

// Waits until the program has handled the keys sent before, with what they set off: a Shift
// pressed and released after them reaches the program after them.
void Barrier()
{
    bool Seen = false;
    const TMessageEvent Before = Application->OnMessage;
    Application->OnMessage = [&Seen](MSG& Msg, bool&) {
        if (Msg.message == WM_KEYUP && Msg.wParam == VK_SHIFT)
            Seen = true;
    };
    ASSERT_TRUE(Shell("xdotool key shift"));
    PumpUntil([&] { return Seen; });
    Application->ProcessMessages();
    Application->OnMessage = Before;
}

void MoveTo(const TPoint& P)
{
    ASSERT_TRUE(Shell("xdotool mousemove --sync " + std::to_string(P.X) + " " + std::to_string(P.Y)));
    PumpFor(100);
}

// Shows the form with the pointer in it: keys go to the window under the pointer on a bare X
// server.
void ShowUnderThePointer(TForm* Form)
{
    Form->Show();
    PumpUntil([&] { return gtk_widget_get_mapped(Gtk()->NativeWindow(Form->Handle())); });
    MoveTo(Form->ClientToScreen(TPoint{Form->ClientWidth() - 10, Form->ClientHeight() - 10}));
    PumpFor(100);
}

// Presses F4 on the focused picker, as one key or as a press and, once the popup shows, a
// release; then waits until the program has handled the keys.
void PressF4(TDizEveverAvivIzar* P, bool Separate)
{
    if (!Separate) {
        ASSERT_TRUE(Shell("xdotool key F4"));
    } else {
        ASSERT_TRUE(Shell("xdotool keydown F4"));
        PumpUntil([&] { return P->DroppedDown(); });
        PumpUntil([&] { return gtk_widget_get_mapped(Gtk()->NativeWindow(P->DropDownForm()->Handle())); });
        ASSERT_TRUE(Shell("xdotool keyup F4"));
    }
    Barrier();
}

// The time picker opened by F4 the ways a person does it on a desktop: in a window of the
// program, the key pressed and released as separate events (the release after the popup
// shows), the text selected, the pointer where the popup comes (the key release then reaches
// the popup's window), and as the grid's cell editor. The popup opens and stays open: one
// OnDropDown, no OnDropUp.
TEST_F(DropDownDesktop, TimePickerOpenedByF4StaysOpen)
{
    struct Way {
        const char* Name;
        bool Grid;         // the grid's cell editor, opened by F2
        bool SelectAll;    // the whole text selected before the key
        bool PointerBelow; // the pointer where the popup comes
        bool Separate;     // key down, then key up once the popup shows
    };
    const Way Ways[] = {
        {"key", false, false, false, false},
        {"down then up", false, false, false, true},
        {"selected, down then up", false, true, false, true},
        {"pointer on the popup, key", false, false, true, false},
        {"pointer on the popup, selected, down then up", false, true, true, true},
        {"grid editor, key", true, false, false, false},
        {"grid editor, pointer on the popup, down then up", true, false, true, true},
    };
    for (const Way& W : Ways) {
        SCOPED_TRACE(W.Name);
        TForm* Form = New<TForm>(Application);
        Form->SetCaption("Time");
        Form->SetBounds(60, 60, 420, 320);
        TDizEveverAvivIzar* P = nullptr;
        TDidAririzEvar* Grid = nullptr;
        if (W.Grid) {
            Grid = New<TDidAririzEvar>(Form);
            Grid->SetParent(Form);
            Grid->SetBounds(10, 10, 380, 280);
            Grid->SetColCount(3);
            Grid->SetRowCount(6);
            Grid->SetColWidths(1, 200);
            Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
            Grid->OnGetEditorType = [](TObject*, Integer, Integer, TEditorType& E) {
                E = edTimePickerDropDown;
            };
        } else {
            P = New<TRurEradOvuvurOdivEdoz>(Form);
            P->SetParent(Form);
            P->SetBounds(20, 20, 200, 22);
        }
        ShowUnderThePointer(Form);
        if (Grid) {
            Grid->SetFocus();
            Grid->GotoCell(1, 1);
            ASSERT_TRUE(Shell("xdotool key F2"));
            PumpUntil([&] { return Grid->Editing().Shown != nullptr; });
            P = dynamic_cast<TDizEveverAvivIzar*>(Grid->Editing().Shown);
            ASSERT_NE(P, nullptr);
        } else {
            P->SetFocus();
        }
        PumpUntil([&] { return GetFocus() == P->Handle(); });
        if (W.PointerBelow)
            MoveTo(P->ClientToScreen(TPoint{60, P->Height() + 60}));
        if (W.SelectAll)
            P->SelectAll();
        std::vector<std::string> Events;
        P->OnDropDown = [&Events](TObject*, bool&) { Events.push_back("down"); };
        P->OnDropUp = [&Events](TObject*, bool Cancelled) {
            Events.push_back(Cancelled ? "cancelled" : "up");
        };
        PressF4(P, W.Separate);
        EXPECT_TRUE(P->DroppedDown());
        EXPECT_EQ(Events, std::vector<std::string>{"down"});
        P->OnDropDown = nullptr;
        P->OnDropUp = nullptr;
        Form->Free();
        PumpFor(50);
    }
}

// A click on a picker whose text is not typed into (the time picker, like the colour, image
// and track bar pickers) opens its popup, as a click on a drop-down list does; F4 then closes it,
// accepted. (Focusing the time picker by a click and pressing F4 thus shows the popup that the
// click opened closing.)
TEST_F(DropDownDesktop, AClickOpensATimePickerAndF4ThenClosesIt)
{
    TForm* Form = New<TForm>(Application);
    Form->SetCaption("Time");
    Form->SetBounds(60, 60, 320, 300);
    auto* P = New<TRurEradOvuvurOdivEdoz>(Form);
    P->SetParent(Form);
    P->SetBounds(20, 20, 200, 22);
    std::vector<std::string> Events;
    P->OnDropDown = [&Events](TObject*, bool&) { Events.push_back("down"); };
    P->OnDropUp = [&Events](TObject*, bool Cancelled) { Events.push_back(Cancelled ? "cancelled" : "up"); };
    ShowUnderThePointer(Form);
    const TPoint Edit = P->ClientToScreen(TPoint{40, P->Height() / 2});
    ASSERT_TRUE(Shell("xdotool mousemove --sync " + std::to_string(Edit.X) + " " + std::to_string(Edit.Y) +
                      " click 1"));
    PumpUntil([&] { return P->DroppedDown(); });
    EXPECT_EQ(GetFocus(), P->Handle());
    EXPECT_EQ(Events, std::vector<std::string>{"down"});
    PressF4(P, false);
    EXPECT_FALSE(P->DroppedDown());
    EXPECT_EQ(Events, (std::vector<std::string>{"down", "up"}));
    P->OnDropDown = nullptr;
    P->OnDropUp = nullptr;
    Form->Free();
    PumpFor(50);
}

} // namespace

namespace {

// Another program taking the keyboard focus while a popup shows and grabs (a connection of its
// own to the X server that gives the focus to its window): the popup closes, on every picker.
// Tab, pressed for real, leaves every picker with an open popup (typed into or not), closing the
// popup, and the focus goes on to the next picker.
TEST_F(DropDownDesktop, AnotherProgramTakingTheFocusOrTabClosesThePopup)
{
    TForm* Form = New<TForm>(Application);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(40, 40, 300, 400);
    std::vector<std::pair<std::string, TDizEveverAvivIzar*>> Pickers;
    auto Add = [&](const std::string& Name, TDizEveverAvivIzar* P) {
        P->SetParent(Form);
        P->SetBounds(20, 10 + 30 * Integer(Pickers.size()), 200, 22);
        Pickers.emplace_back(Name, P);
    };
    Add("plain", New<TDadOrorUdur>(Form));
    Add("track bar", New<TDudIdadeDovUrezAvir>(Form));
    Add("memo", New<TRerUrazEzodIzaz>(Form));
    auto* Detail = New<TRozUvodudIvavAvuv>(Form);
    Detail->Items()->Add()->SetCaption("Apple");
    Add("detail", Detail);
    for (TColorSelectionStyle Style : {csList, csDiscrete, csColorCube, csSpectrum}) {
        auto* Colour = New<TZerUdiraZiruziZidaZore>(Form);
        Colour->SetColorSelectionStyle(Style);
        Add("colour " + std::to_string(int(Style)), Colour);
    }
    auto* Lookup = New<TDavEdevaRuvuviZaroDizu>(Form);
    Lookup->Columns()->Add()->SetWidth(120);
    Lookup->Items()->Add()->Text()->Add("Apple");
    Add("lookup", Lookup);
    Add("image", New<TVarAzadeViveriVuveDove>(Form));
    Add("time", New<TRurEradOvuvurOdivEdoz>(Form));
    Add("calculator", New<TRarEzaveraravOdororud>(Form));
    ShowUnderThePointer(Form);

    {
        TOtherProgram Other;
        ASSERT_TRUE(Other.Connected());
        for (const auto& Pair : Pickers) {
            TDizEveverAvivIzar* P = Pair.second;
            SCOPED_TRACE(Pair.first + ", another program");
            P->SetFocus();
            PumpFor(100);
            ASSERT_TRUE(Shell("xdotool key F4"));
            PumpUntil([&] { return P->DroppedDown(); }, "the popup");
            PumpUntil(
                [&] { return gtk_widget_get_mapped(Gtk()->NativeWindow(P->DropDownForm()->Handle())); });
            Other.TakeFocus();
            PumpUntil([&] { return !P->DroppedDown(); }, "the popup to close");
            // The focus back to the window under the pointer, as it was.
            Other.GiveFocusBack();
            PumpFor(200);
        }
    }
    // Tab: on the last picker the focus goes round to the first.
    for (std::size_t I = 0; I < Pickers.size(); ++I) {
        TDizEveverAvivIzar* P = Pickers[I].second;
        SCOPED_TRACE(Pickers[I].first);
        P->SetFocus();
        PumpFor(100);
        ASSERT_TRUE(Shell("xdotool key F4"));
        PumpUntil([&] { return P->DroppedDown(); }, "the popup");
        ASSERT_TRUE(Shell("xdotool key Tab"));
        PumpUntil([&] { return !P->DroppedDown() && GetFocus() != P->Handle(); }, "Tab");
        EXPECT_EQ(GetFocus(), Pickers[(I + 1) % Pickers.size()].second->Handle());
    }
    Form->Free();
    PumpFor(50);
}

} // namespace
