// The grid's clipboard on a real X server (Xvfb) through the desktop backend: cells copied in
// another program's text view (its own process, keys from outside through xdotool) paste into the
// grid, and cells copied from the grid paste into that view; cells dragged from the grid with the
// pointer drop into it, and text dragged from it drops into a grid on a form.

#include "RudUvud/core/RudUvud.h"

#include "platform/backend/Start.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/forms/Clipbrd.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Commands.h"
#include "platform/testing/DesktopAppPump.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

using desktoptest::app::PumpFor;
using desktoptest::app::PumpUntil;

std::optional<std::string> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WithoutCR(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

// The other program, stopped and reaped when the test leaves.
class Peer {
public:
    explicit Peer(const char* const* argv)
    {
        FStarted = g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                                 nullptr, nullptr, &FPid, nullptr);
    }
    ~Peer()
    {
        if (!FStarted)
            return;
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
        g_spawn_close_pid(FPid);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    bool Started() const { return FStarted; }

private:
    GPid FPid = 0;
    bool FStarted = false;
};

bool Shell(const std::string& cmd)
{
    return std::system(cmd.c_str()) == 0;
}

TEST(GridClipboardDesktop, CellsCopyBetweenTheGridAndAnotherProgramsTextView)
{
    if (!std::getenv("DISPLAY"))
        return uitest::SkipMissing("no X display");
    if (!uitest::HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    ASSERT_EQ(StartPlatformBackend(), "gtk");
    Application->Initialize();

    // The other program: lines ending in LF, a spreadsheet-style quoted cell of two lines.
    const std::string theirs = "x\ty\nz\t\"two\nlines\"";
    const std::string out = std::string(GRID_DESKTOP_OUTPUT) + "/clipboard-peer-text";
    std::remove(out.c_str());
    const char* argv[] = {GRID_CLIPBOARD_PEER, "600", "100", theirs.c_str(), out.c_str(), nullptr};
    const Peer peer(argv);
    ASSERT_TRUE(peer.Started());

    TForm* Form = New<TForm>(Application);
    Form->SetCaption("Grid clipboard");
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 500, 300);
    auto* G = New<TDidAririzEvar>(Form);
    G->SetParent(Form);
    G->SetBounds(0, 0, 500, 300);
    G->SetColCount(4);
    G->SetRowCount(6);
    G->SetOptions(G->Options() + TGridOptions{goEditing, goRangeSelect});
    G->SetCells(1, 1, "a");
    G->SetCells(2, 1, "b");
    G->SetCells(1, 2, "c");
    G->SetCells(2, 2, "\xe7\x8d\x8e\xe5\x93\x81");
    Form->Show();
    auto* Gtk = dynamic_cast<GtkBackend*>(&Backend());
    ASSERT_NE(Gtk, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(Gtk->NativeWindow(Form->Handle())); });
    PumpUntil([&] { return ReadFile(out).has_value(); }, "the other program's window");

    // Theirs to ours: Ctrl+C in the view (the keyboard follows the pointer without a window
    // manager), then the grid pastes at its selection.
    ASSERT_TRUE(Shell("xdotool mousemove --sync 650 150 key ctrl+c"));
    PumpUntil([&] { return Clipboard()->AsText() == theirs; }, "the other program's copy on the clipboard");
    G->SetSelection(TGridRect{1, 3, 1, 3});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(G->Cells(1, 3), "x");
    EXPECT_EQ(G->Cells(2, 3), "y");
    EXPECT_EQ(G->Cells(1, 4), "z");
    EXPECT_EQ(G->Cells(2, 4), "two\r\nlines");

    // Ours to theirs: the grid copies, Ctrl+V in the view replaces its selected text. Our loop
    // answers the other program's request meanwhile.
    G->SetSelection(TGridRect{1, 1, 2, 2});
    G->CopySelectionToClipboard();
    ASSERT_TRUE(Shell("xdotool key ctrl+v"));
    const std::string ours = "a\tb\nc\t\xe7\x8d\x8e\xe5\x93\x81\n";
    PumpUntil([&] { return WithoutCR(ReadFile(out).value_or("")) == ours; },
              "the text in the other program's view");

    Form->Free();
    PumpFor(100);
}

// The pointer's steps for a drag, from another process as a person's hand: each is taken once
// what it waits for is seen (no wait: at once), from a timer below the priority of window-system
// events, so that no step depends on how fast the machine delivers events. The timer also runs
// inside the drag loops. A step waits as long as it takes on a loaded machine: a drag that never
// gets what it waits for hangs, which CTest's time limit ends.
struct PointerStep {
    std::function<bool()> Ready;
    std::string Action; // an xdotool command line
};
std::vector<PointerStep> PointerSteps;

// The readiness of a drag's last step, taken once Done holds. A drag source tells one position
// at a time and waits for the answer; a move made while it waits may never be told at all, so
// until Done holds the pointer is nudged two pixels left of (X, Y) and back (each nudge a new
// move to tell). Nudges counts the nudges.
std::function<bool()> NudgedUntil(std::function<bool()> Done, int X, int Y, int& Nudges)
{
    return [Done = std::move(Done), X, Y, &Nudges, Waited = 0]() mutable {
        if (Done())
            return true;
        if (++Waited % 10 == 0) {
            ++Nudges;
            Shell("xdotool mousemove --sync " + std::to_string(X - (Nudges % 2 ? 2 : 0)) + " " +
                  std::to_string(Y));
        }
        return false;
    };
}

gboolean TakePointerStep(gpointer)
{
    if (PointerSteps.empty())
        return G_SOURCE_REMOVE;
    PointerStep& next = PointerSteps.front();
    if (next.Ready && !next.Ready())
        return G_SOURCE_CONTINUE;
    Shell(next.Action);
    PointerSteps.erase(PointerSteps.begin());
    return PointerSteps.empty() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// The drag that left our windows for the desktop (one reference held).
GdkDragContext* Leaving = nullptr;

gboolean OnDragBegin(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    g_set_object(&Leaving, GDK_DRAG_CONTEXT(g_value_get_object(&params[1])));
    return TRUE;
}

// Cells dragged out of the grid with the real pointer (xdotool) land in another program's text
// view: the drag leaves through the desktop's drag-and-drop protocol. The button is let go right
// where the pointer left our windows, with no move after it, once the view has said it takes
// the text.
TEST(GridClipboardDesktop, CellsDragIntoAnotherProgramsTextView)
{
    if (!std::getenv("DISPLAY"))
        return uitest::SkipMissing("no X display");
    if (!uitest::HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    ASSERT_EQ(StartPlatformBackend(), "gtk");
    Application->Initialize();
    // The view is empty: a text view takes no drop on its own selected text.
    const std::string out = std::string(GRID_DESKTOP_OUTPUT) + "/drag-peer-text";
    std::remove(out.c_str());
    const char* argv[] = {GRID_CLIPBOARD_PEER, "600", "100", "", out.c_str(), nullptr};
    const Peer peer(argv);
    ASSERT_TRUE(peer.Started());

    TForm* Form = New<TForm>(Application);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 500, 300);
    auto* G = New<TDidAririzEvar>(Form);
    G->SetParent(Form);
    G->SetBounds(0, 0, 500, 300);
    G->SetColCount(4);
    G->SetRowCount(6);
    G->SetOptions(G->Options() - TGridOptions{goEditing});
    G->DragDropSettings()->OleDropSource = true;
    G->SetCells(1, 1, "a");
    G->SetCells(2, 1, "b");
    G->SetSelection(TGridRect{1, 1, 2, 1});
    bool Pressed = false;
    Integer Starts = 0, Stops = 0, StopEffect = -1;
    G->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { Pressed = true; };
    G->OnOleDragStart = [&](TObject*, Integer, Integer) { ++Starts; };
    G->OnOleDragStop = [&](TObject*, Integer Effect) {
        ++Stops;
        StopEffect = Effect;
    };
    Form->Show();
    auto* Gtk = dynamic_cast<GtkBackend*>(&Backend());
    ASSERT_NE(Gtk, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(Gtk->NativeWindow(Form->Handle())); });
    PumpUntil([&] { return ReadFile(out).has_value(); }, "the other program's window");
    PumpFor(300);

    const guint hook = g_signal_add_emission_hook(g_signal_lookup("drag-begin", GTK_TYPE_WIDGET), 0,
                                                  OnDragBegin, nullptr, nullptr);
    const TRect R = G->CellRect(1, 1);
    const TPoint P = G->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    const std::string X = std::to_string(P.X), Y = std::to_string(P.Y);
    // Press on the selection; a move of 10 pixels starts the drag, which crosses our window and
    // leaves it over the view; the button is let go there once the view takes the drag.
    int Nudges = 0;
    PointerSteps = {
        {[&] { return Pressed; }, "xdotool mousemove " + std::to_string(P.X + 10) + " " + Y},
        {[&] { return Starts == 1; }, "xdotool mousemove --sync 400 150"},
        {nullptr, "xdotool mousemove --sync 650 150"},
        {NudgedUntil([] { return Leaving && gdk_drag_context_get_selected_action(Leaving) != 0; }, 650, 150,
                     Nudges),
         "xdotool mouseup 1"},
    };
    g_timeout_add_full(G_PRIORITY_LOW, 20, TakePointerStep, nullptr, nullptr);
    ASSERT_TRUE(Shell("xdotool mousemove --sync " + X + " " + Y + " mousedown 1"));
    // The drag loop runs inside this pump: once the last step is taken and the pump looks again,
    // the drag is over.
    PumpUntil([&] { return Stops == 1 || PointerSteps.empty(); });
    EXPECT_EQ(Stops, 1) << "the drag did not end with a drop; drag started " << Starts;
    EXPECT_TRUE(PointerSteps.empty()) << PointerSteps.size() << " step(s) of the drag were not taken";
    PointerSteps.clear();
    g_signal_remove_emission_hook(g_signal_lookup("drag-begin", GTK_TYPE_WIDGET), hook);
    g_clear_object(&Leaving);
    EXPECT_EQ(StopEffect, Integer(DROPEFFECT_COPY)) << "the view copies";
    PumpUntil([&] { return WithoutCR(ReadFile(out).value_or("")) == "a\tb"; },
              "the text in the other program's view");
    EXPECT_EQ(G->Cells(1, 1), "a") << "a copy leaves the cells";
    EXPECT_EQ(G->Cells(2, 1), "b");
    EXPECT_EQ(G->DragImageForm(), nullptr) << "the picture went with the drag";

    Form->Free();
    PumpFor(100);
}

// Text dragged with the real pointer from another program's text view drops into a grid on a
// form (a child window, as grids are): the drag comes in through the desktop's drag-and-drop
// protocol, the grid is asked while the pointer moves over it and takes the text at the cell
// under the pointer.
TEST(GridClipboardDesktop, TextFromAnotherProgramDropsIntoAGridOnAForm)
{
    if (!std::getenv("DISPLAY"))
        return uitest::SkipMissing("no X display");
    if (!uitest::HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    ASSERT_EQ(StartPlatformBackend(), "gtk");
    Application->Initialize();
    const std::string theirs = "dropped\ttext";
    const std::string out = std::string(GRID_DESKTOP_OUTPUT) + "/drop-peer-text";
    std::remove(out.c_str());
    const char* argv[] = {GRID_CLIPBOARD_PEER, "600", "100", theirs.c_str(), out.c_str(), nullptr};
    const Peer peer(argv);
    ASSERT_TRUE(peer.Started());

    TForm* Form = New<TForm>(Application);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 500, 300);
    auto* G = New<TDidAririzEvar>(Form);
    G->SetParent(Form);
    G->SetBounds(20, 20, 460, 260); // inside the form, not at its corner
    G->SetColCount(8);
    G->SetRowCount(12);
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    G->DragDropSettings()->SetOleDropTarget(true);
    Integer Overs = 0, Drops = 0;
    Integer OverRow = -1, OverCol = -1; // the cell the grid was last asked about
    AnsiString DroppedData;
    G->OnOleDragOver = [&](TObject*, Integer ARow, Integer ACol, bool&) {
        ++Overs;
        OverRow = ARow;
        OverCol = ACol;
    };
    G->OnOleDrop = [&](TObject*, Integer, Integer, const AnsiString& Data, bool&) {
        ++Drops;
        DroppedData = Data;
    };
    Form->Show();
    auto* Gtk = dynamic_cast<GtkBackend*>(&Backend());
    ASSERT_NE(Gtk, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(Gtk->NativeWindow(Form->Handle())); });
    PumpUntil([&] { return ReadFile(out).has_value(); }, "the other program's window");
    PumpFor(300);

    Integer Col = -1, Row = -1;
    G->MouseToCell(250, 130, Col, Row);
    ASSERT_GE(Col, 1);
    ASSERT_GE(Row, 1);
    Integer NudgedCol = -1, NudgedRow = -1;
    G->MouseToCell(248, 130, NudgedCol, NudgedRow);
    ASSERT_EQ(Col, NudgedCol) << "a nudge stays in the cell";
    ASSERT_EQ(Row, NudgedRow) << "a nudge stays in the cell";
    const TPoint P = G->ClientToScreen(TPoint{250, 130});
    const std::string X = std::to_string(P.X), Y = std::to_string(P.Y);
    // Press on the view's selected text, move past the drag threshold, cross to the grid and let
    // go there once the grid has been asked about the drag at that cell: the moves before it
    // cross a cell to its right, and on a busy machine the other program may still be telling the
    // grid about those when the pointer is already there. A drag source tells one position at a
    // time and waits for the answer; a move made while it waits may never be told at all, so
    // until the grid is asked about the cell the pointer is nudged within it, each nudge a new
    // move to tell.
    int Nudges = 0;
    PointerSteps = {
        {nullptr, "xdotool mousemove --sync 640 120"},
        {nullptr, "xdotool mousemove --sync " + std::to_string(P.X + 20) + " " + Y},
        {nullptr, "xdotool mousemove --sync " + std::to_string(P.X + 10) + " " + Y},
        {nullptr, "xdotool mousemove --sync " + std::to_string(P.X + 5) + " " + Y},
        {nullptr, "xdotool mousemove --sync " + X + " " + Y},
        {NudgedUntil([&] { return OverRow == Row && OverCol == Col; }, P.X, P.Y, Nudges),
         "xdotool mouseup 1"},
    };
    g_timeout_add_full(G_PRIORITY_LOW, 20, TakePointerStep, nullptr, nullptr);
    ASSERT_TRUE(Shell("xdotool mousemove --sync 615 108 mousedown 1"));
    PumpUntil([&] { return Drops > 0 && G->Cells(Col, Row) == "dropped"; }, "the drop in the grid");
    EXPECT_TRUE(PointerSteps.empty()) << PointerSteps.size() << " step(s) of the drag were not taken";
    PointerSteps.clear();
    if (Nudges > 0)
        std::fprintf(stderr, "the grid was asked about the cell after %d nudge(s)\n", Nudges);
    EXPECT_GT(Overs, 0);
    EXPECT_EQ(Drops, 1);
    EXPECT_EQ(DroppedData, theirs);
    EXPECT_EQ(G->Cells(Col, Row), "dropped");
    EXPECT_EQ(G->Cells(Col + 1, Row), "text");

    Form->Free();
    PumpFor(100);
}

// The grid shown on a form, for a paste.
struct ShownGrid {
    TForm* Form;
    TDidAririzEvar* G;
};

ShownGrid ShowGrid()
{
    TForm* Form = New<TForm>(Application);
    Form->SetBounds(0, 0, 500, 300);
    auto* G = New<TDidAririzEvar>(Form);
    G->SetParent(Form);
    G->SetBounds(0, 0, 500, 300);
    G->SetColCount(4);
    G->SetRowCount(6);
    G->SetOptions(G->Options() + TGridOptions{goEditing, goRangeSelect});
    Form->Show();
    auto* Gtk = dynamic_cast<GtkBackend*>(&Backend());
    PumpUntil([&] { return gtk_widget_get_mapped(Gtk->NativeWindow(Form->Handle())); });
    return {Form, G};
}

// The questions a clipboard owner of the desktop tests (platform_gtk_clipboard_owner_peer) said it
// was asked.
int QuestionsAsked(const std::string& said)
{
    int n = 0;
    for (std::size_t at = 0; (at = said.find("asked ", at)) != std::string::npos; ++at)
        ++n;
    return n;
}

// The grid's paste asks whether the clipboard holds its own cells, RTF and text before it takes
// one, each a read of the clipboard of its own. Of an owner that answers its text whole and then
// gives the clipboard up, the grid pastes that text; of an owner that never answers for data, the
// paste asks it once (its targets, then the first of its data), whatever formats the grid takes.
TEST(GridClipboardDesktop, AGridPasteAsksAnotherProgramOnce)
{
    if (!std::getenv("DISPLAY"))
        return uitest::SkipMissing("no X display");
    ASSERT_EQ(StartPlatformBackend(), "gtk");
    Application->Initialize();
    struct Case {
        const char* Mode;
        bool Formats; // the grid takes formatted cells and RTF too
        const char* Pasted;
    };
    const Case Cases[] = {{"goes", false, "OLD"}, {"goes", true, "OLD"}, {"silent", true, ""}};
    for (const Case& c : Cases) {
        SCOPED_TRACE(std::string(c.Mode) + (c.Formats ? " with formats" : ""));
        ShownGrid g = ShowGrid();
        Clipboard()->SetAsText("ours");
        const std::string out = std::string(GRID_DESKTOP_OUTPUT) + "/clipboard-owner-" + c.Mode;
        std::remove(out.c_str());
        const char* argv[] = {GRID_CLIPBOARD_OWNER_PEER, c.Mode, out.c_str(), nullptr};
        Peer owner(argv);
        PumpUntil([&] { return ReadFile(out).value_or("").find("ready") != std::string::npos; },
                  "owner ready");
        gdk_display_sync(gdk_display_get_default());
        PumpUntil([] { return !gdk_events_pending(); }, "the loss of the clipboard read");
        g.G->Navigation()->AllowFmtClipboard = c.Formats;
        g.G->Navigation()->AllowRTFClipboard = c.Formats;
        g.G->SetSelection(TGridRect{1, 1, 1, 1});
        g.G->PasteSelectionFromClipboard();
        const std::string said = ReadFile(out).value_or("");
        EXPECT_EQ(g.G->Cells(1, 1), c.Pasted) << said;
        EXPECT_EQ(QuestionsAsked(said), 2) << said;
        g.Form->Free();
        PumpFor(100);
    }
}

} // namespace
