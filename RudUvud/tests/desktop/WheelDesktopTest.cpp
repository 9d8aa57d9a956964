// The mouse wheel on a real X server (Xvfb) through the desktop backend, turned from outside
// (xdotool): the wheel over a grid that does not have the focus scrolls that grid, and the focus
// stays in the control that had it.

#include "RudUvud/core/RudUvud.h"

#include "platform/backend/Start.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/testing/Commands.h"
#include "platform/testing/DesktopAppPump.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace {

using desktoptest::app::PumpFor;
using desktoptest::app::PumpUntil;
using uitest::Xdotool;

TEST(GridWheelDesktop, WheelOverAnUnfocusedGridScrollsItAndLeavesTheFocus)
{
    if (!std::getenv("DISPLAY"))
        return uitest::SkipMissing("no X display");
    if (!uitest::HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    ASSERT_EQ(StartPlatformBackend(), "gtk");
    Application->Initialize();

    // A grid of many rows above an edit box that has the focus.
    TForm* Form = New<TForm>(Application);
    Form->SetCaption("Grid wheel");
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 400, 300);
    auto* G = New<TDidAririzEvar>(Form);
    G->SetParent(Form);
    G->SetBounds(0, 0, 400, 240);
    G->SetColCount(4);
    G->SetRowCount(200);
    for (Integer R = 1; R < 200; ++R)
        G->SetCells(1, R, "row " + std::to_string(R));
    auto* Box = New<TEdit>(Form);
    Box->SetParent(Form);
    Box->SetBounds(0, 250, 200, 24);
    // Shown on the screen once the window system has had it painted.
    int Paints = 0;
    Form->OnPaint = [&](TObject*) { ++Paints; };
    Form->Show();
    auto* Gtk = dynamic_cast<GtkBackend*>(&Backend());
    ASSERT_NE(Gtk, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(Gtk->NativeWindow(Form->Handle())) && Paints > 0; });
    Box->SetFocus();
    PumpUntil([&] { return Box->Focused(); }, "the edit box to take the focus");
    const Integer Top = G->TopRow(), Row = G->Row();

    // The pointer over the grid's cells, seen there (a notch turned before the program has seen
    // the pointer arrive is not taken), then a notch towards the user.
    const TRect Cell = G->CellRect(2, 3);
    const TPoint Centre =
        G->ClientToScreen(TPoint{(Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2});
    // Moved there again until the program has seen it arrive: the window system may show the
    // window a little after the program has painted it, and a move before that reaches nothing.
    const std::string Move = "mousemove --sync " + std::to_string(Centre.X + 1) + " " +
                             std::to_string(Centre.Y) + " mousemove --sync " + std::to_string(Centre.X) +
                             " " + std::to_string(Centre.Y);
    PumpUntil(
        [&] {
            POINT P{};
            if (::GetCursorPos(&P) && P.X == Centre.X && P.Y == Centre.Y)
                return true;
            Xdotool(Move);
            return false;
        },
        "the pointer over the grid");
    ASSERT_TRUE(Xdotool("click 5"));
    PumpUntil([&] { return G->TopRow() > Top || G->Row() > Row; }, "the wheel to scroll the grid");
    EXPECT_TRUE(Box->Focused()) << "the focus stays in the edit box";
    EXPECT_FALSE(G->Focused());

    Form->Free();
    PumpFor(100);
}

} // namespace
