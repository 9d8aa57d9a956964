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

#include "platform/backend/Start.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Commands.h"
#include "platform/win/Windows.h"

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

// Pumps the desktop's events until done() holds. There is no deadline here: how soon the X
// server, xdotool and other programs deliver depends on the machine's load, so a limit would fail
// a correct program on a busy machine. A wait that never ends is a hang, which CTest's time limit
// ends; every 30 seconds the wait says where it is and, when given, what it waits for.
template <class Done>
void PumpUntil(Done done, const std::string& what = {}, const char* file = __builtin_FILE(),
               int line = __builtin_LINE())
{
    std::int64_t note = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (!done()) {
        Application->ProcessMessages();
        if (done())
            break;
        Backend().WaitForEvents(20);
        if (g_get_monotonic_time() > note) {
            std::fprintf(stderr, "%s:%d: still waiting%s%s\n", file, line, what.empty() ? "" : " for ",
                         what.c_str());
            note += 30 * G_USEC_PER_SEC;
        }
    }
}

// Pumps the desktop's events for ms milliseconds.
void PumpFor(int ms)
{
    const std::int64_t end = g_get_monotonic_time() + std::int64_t(ms) * 1000;
    while (g_get_monotonic_time() < end) {
        Application->ProcessMessages();
        Backend().WaitForEvents(20);
    }
}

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

TEST(DropDownDesktop, PopupNearTheScreenCornerStaysVisibleAndClosesOnAClickOutside)
{
    if (!std::getenv("DISPLAY"))
        return uitest::SkipMissing("no X display");
    if (!uitest::HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    ASSERT_EQ(StartDesktop(), "gtk");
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
TEST(DropDownDesktop, EveryPickerOpensAndClosesByKeys)
{
    if (!std::getenv("DISPLAY"))
        return uitest::SkipMissing("no X display");
    if (!uitest::HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    ASSERT_EQ(StartDesktop(), "gtk");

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

} // namespace
