// Editing on a real X server (Xvfb) through the desktop backend, with the keyboard and the pointer
// from outside (xdotool): a value the validation refuses stays in the editor, and in no cell, when
// the user clicks another cell; the value taken then lands in the cell the edit was opened on.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/edit/GridEditState.h"

#include "platform/backend/Start.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Commands.h"
#include "platform/testing/DesktopAppPump.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using desktoptest::app::PumpFor;
using desktoptest::app::PumpUntil;
using uitest::Xdotool;

TEST(GridEditDesktop, RefusedValueStaysInTheEditorWhenAnotherCellIsClicked)
{
    if (!std::getenv("DISPLAY"))
        return uitest::SkipMissing("no X display");
    if (!uitest::HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    ASSERT_EQ(StartPlatformBackend(), "gtk");
    Application->Initialize();

    TForm* Form = New<TForm>(Application);
    Form->SetCaption("Grid editing");
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 500, 300);
    auto* G = New<TDidAririzEvar>(Form);
    G->SetParent(Form);
    G->SetBounds(0, 0, 500, 300);
    G->SetColCount(4);
    G->SetRowCount(6);
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    G->SetCells(1, 1, "old");
    G->SetCells(2, 3, "other");
    int Asked = 0;
    G->OnCellValidate = [&](TObject*, Integer, Integer, AnsiString& Value, bool& Valid) {
        ++Asked;
        Valid = Value != "bad";
    };
    Form->Show();
    auto* Gtk = dynamic_cast<GtkBackend*>(&Backend());
    ASSERT_NE(Gtk, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(Gtk->NativeWindow(Form->Handle())); });

    // Into cell (1, 1) with the pointer (the keyboard follows it without a window manager), F2,
    // the old text taken away, "bad" typed.
    auto Centre = [&](Integer ACol, Integer ARow) {
        const TRect R = G->CellRect(ACol, ARow);
        return std::to_string((R.Left + R.Right) / 2) + " " + std::to_string((R.Top + R.Bottom) / 2);
    };
    ASSERT_TRUE(Xdotool("mousemove --sync " + Centre(1, 1) + " click 1"));
    PumpUntil([&] { return G->Col() == 1 && G->Row() == 1; });
    ASSERT_TRUE(Xdotool("key F2"));
    PumpUntil(
        [&] { return G->InplaceEditor() && G->InplaceEditor()->Visible() && G->InplaceEditor()->Focused(); },
        "F2 to open the editor");
    ASSERT_TRUE(Xdotool("key End BackSpace BackSpace BackSpace type bad"));
    PumpUntil([&] { return G->InplaceEditor() && G->InplaceEditor()->Text() == "bad"; },
              "the typed text in the editor");
    EXPECT_EQ(G->Cells(1, 1), "old") << "typed text is in no cell before the edit ends";

    // A click on another cell: validation refuses, the edit stays on its cell with "bad".
    ASSERT_TRUE(Xdotool("mousemove --sync " + Centre(2, 3) + " click 1"));
    PumpUntil([&] { return Asked > 0; }, "the click to ask the validation");
    PumpFor(300);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(G->Cells(1, 1), "old");
    EXPECT_EQ(G->Cells(2, 3), "other");
    EXPECT_EQ(G->Col(), 1);
    EXPECT_EQ(G->Row(), 1);
    ASSERT_TRUE(G->Editing().Active);
    EXPECT_EQ(G->InplaceEditor()->Text(), "bad");

    // Corrected and taken: it lands in the cell the edit was opened on.
    ASSERT_TRUE(Xdotool("key End BackSpace BackSpace BackSpace type good"));
    PumpUntil([&] { return G->InplaceEditor()->Text() == "good"; });
    ASSERT_TRUE(Xdotool("mousemove --sync " + Centre(2, 3) + " click 1"));
    PumpUntil([&] { return G->Col() == 2 && G->Row() == 3; });
    EXPECT_EQ(G->Cells(1, 1), "good");
    EXPECT_EQ(G->Cells(2, 3), "other");

    Form->Free();
    PumpFor(100);
}

} // namespace
