// The desktop backend on a real X server (Xvfb): a small window with a button and a text box is
// shown, the button is clicked and keys are typed with xdotool (real X input), Chinese text
// arrives through the input method from synthesised key events, and a screenshot of the X
// screen shows what the window layer drew. Also: a popup's pointer grab, drag and drop through
// the desktop's protocol (also with another program's text view), the native dialogs, timers on
// the real clock, the real clipboard (links too), and a modal window shown from a key handler as
// another program's screen dump sees it.

#include "SmokeForm.h"

#include "platform/backend/Start.h"
#include "platform/backend/gtk/ClipboardData.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/backend/gtk/GtkNative.h"
#include "platform/rtl/Guards.h"
#include "platform/testing/Commands.h"
#include "platform/testing/DesktopPump.h"
#include "platform/testing/XDisplay.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Colors.h"
#include "platform/win/FileIcons.h"
#include "platform/win/RichEdit.h"
#include "platform/win/StdControls.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Timers = 0;

// A drop-down: the capture holder sees clicks anywhere on the screen, and closes on one outside.
std::vector<POINT> PopupClicks;
LRESULT PopupProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_LBUTTONDOWN) {
        POINT p{short(LOWORD(l)), short(HIWORD(l))};
        ClientToScreen(h, &p);
        PopupClicks.push_back(p);
        ReleaseCapture();
        ShowWindow(h, SW_HIDE);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

using desktoptest::PumpFor;
using desktoptest::PumpUntil;

using uitest::HaveCommand;

bool Shell(const std::string& cmd)
{
    return std::system(cmd.c_str()) == 0;
}

// One key press and release of a character, as a GDK event a keyboard without that key would
// never send: the input method turns it into text.
void SynthesiseKey(GtkWidget* window, char32_t c)
{
    GdkWindow* g = gtk_widget_get_window(window);
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default()));
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(g));
        e->key.send_event = TRUE;
        e->key.time = GDK_CURRENT_TIME;
        e->key.keyval = gdk_unicode_to_keyval(guint32(c));
        e->key.hardware_keycode = 0;
        gdk_event_set_device(e, keyboard);
        gdk_display_put_event(gdk_display_get_default(), e);
        gdk_event_free(e);
    }
}

COLORREF PixelOf(GdkPixbuf* shot, int x, int y)
{
    const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                      x * gdk_pixbuf_get_n_channels(shot);
    return RGB(p[0], p[1], p[2]);
}

std::string KeyTraceFile()
{
    return std::string(DRAWMERE_SMOKE_OUTPUT) + "/key-trace-" + std::to_string(getpid()) + ".txt";
}

class GtkSmoke : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The input method every desktop has: deterministic, no daemon to wait for.
        setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
        // The program's own trace of every key it takes (the typing test reads it).
        std::remove(KeyTraceFile().c_str());
        setenv("DRAWMERE_KEY_TRACE", KeyTraceFile().c_str(), 1);
        Started = StartPlatformBackend();
    }

    static void TearDownTestSuite()
    {
        // Blocks the clipboard handed out, every window and the backend itself go, as at the
        // end of a program.
        ResetClipboardState();
        ResetWindowLayer();
        InstallBackend(nullptr);
    }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            return uitest::SkipMissing("no X display");
        ASSERT_EQ(Started, "gtk");
        ASSERT_NE(Gtk(), nullptr);
    }

    static std::string Started;
};
std::string GtkSmoke::Started;

TEST_F(GtkSmoke, FileIconsComeFromTheIconTheme)
{
    // The content type is guessed from the name alone: the files need not exist.
    ICONINFO text{}, folder{};
    HICON Text = FileTypeIcon("/nowhere/notes.txt", 16), Folder = FileTypeIcon("/nowhere/", 32);
    ASSERT_NE(Text, nullptr);
    ASSERT_NE(Folder, nullptr);
    ASSERT_TRUE(GetIconInfo(Text, &text));
    ASSERT_TRUE(GetIconInfo(Folder, &folder));
    BITMAP t{}, f{};
    GetObject(text.hbmColor, sizeof t, &t);
    GetObject(folder.hbmColor, sizeof f, &f);
    EXPECT_EQ(t.bmWidth, 16);
    EXPECT_EQ(f.bmWidth, 32);
    for (HBITMAP b : {text.hbmColor, text.hbmMask, folder.hbmColor, folder.hbmMask})
        DeleteObject(b);
    EXPECT_EQ(FileTypeIcon("other.TXT", 16), Text) << "one icon per ending";
}

// The 32-bit pixels of an icon's colour bitmap.
std::vector<std::uint32_t> IconPixels(HICON Icon, int Size)
{
    ICONINFO Info{};
    if (!Icon || !GetIconInfo(Icon, &Info))
        return {};
    std::vector<std::uint32_t> Pixels(std::size_t(Size) * std::size_t(Size));
    BITMAPINFO Bi{};
    Bi.bmiHeader.biSize = sizeof Bi.bmiHeader;
    Bi.bmiHeader.biWidth = Size;
    Bi.bmiHeader.biHeight = -Size;
    Bi.bmiHeader.biPlanes = 1;
    Bi.bmiHeader.biBitCount = 32;
    HDC Dc = GetDC(nullptr);
    GetDIBits(Dc, Info.hbmColor, 0, UINT(Size), Pixels.data(), &Bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, Dc);
    DeleteObject(Info.hbmColor);
    DeleteObject(Info.hbmMask);
    return Pixels;
}

TEST_F(GtkSmoke, SystemListIconsShowTheComputerAndTheOpenFolderOfTheTheme)
{
    for (int Size : {16, 32}) {
        const auto Document = IconPixels(SystemListIcon(0, Size), Size);
        const auto Folder = IconPixels(SystemListIcon(3, Size), Size);
        const auto Open = IconPixels(SystemListIcon(4, Size), Size);
        const auto Computer = IconPixels(SystemListIcon(15, Size), Size);
        ASSERT_FALSE(Document.empty());
        EXPECT_NE(Open, Folder) << Size;
        EXPECT_NE(Computer, Document) << Size;
        // They are the theme's own pictures of those names.
        HBITMAP Theme = Backend().ThemeIcon("computer", Size);
        ASSERT_NE(Theme, nullptr);
        ICONINFO Info;
        Info.hbmColor = Theme;
        Info.hbmMask = CreateBitmap(Size, Size, 1, 1, nullptr);
        HICON Expected = CreateIconIndirect(&Info);
        EXPECT_EQ(IconPixels(Expected, Size), Computer) << Size;
        DestroyIcon(Expected);
        DeleteObject(Info.hbmMask);
        DeleteObject(Theme);
    }
    EXPECT_EQ(Backend().ThemeIcon("no-such-icon-anywhere", 16), nullptr);
}

TEST_F(GtkSmoke, ClickAndTypeChineseOnARealDisplay)
{
    if (!HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    smoke::Form f = smoke::CreateForm(100, 100, false);
    ASSERT_NE(f.Window, nullptr);
    HWND form = f.Window, button = f.Button, text = f.Text;
    std::u16string& typed = smoke::Seen().Typed;
    ShowWindow(form, SW_SHOW);
    UpdateWindow(form);
    SetFocus(text);
    GtkWidget* native = Gtk()->NativeWindow(form);
    ASSERT_NE(native, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(native); });
    SetWindowText(form, "Smoke 獎");
    PumpUntil([&] { return std::string(gtk_window_get_title(GTK_WINDOW(native))) == "Smoke 獎"; });
    PumpFor(300);

    POINT centre{60, 20};
    ClientToScreen(button, &centre);
    ASSERT_TRUE(Shell("xdotool mousemove --sync " + std::to_string(centre.X) + " " +
                      std::to_string(centre.Y) + " click 1"));
    PumpUntil([] { return smoke::Seen().Clicks == 1; }, "the click on the button");

    // The pointer rests over our window: with no window manager the keyboard follows it.
    POINT inText{30, 30};
    ClientToScreen(text, &inText);
    ASSERT_TRUE(Shell("xdotool mousemove --sync " + std::to_string(inText.X) + " " +
                      std::to_string(inText.Y) + " click 1"));
    PumpUntil([&] { return GetFocus() == text; });
    ASSERT_TRUE(Shell("xdotool type --delay 30 'Hi 5'"));
    PumpUntil([&] { return typed == u"Hi 5"; }, "the typed keys");
    // The layer believes Caps Lock is on, the keyboard says it is off: the keyboard wins.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CAPITAL] |= 1;
    SetKeyboardState(keys);
    ASSERT_TRUE(Shell("xdotool type x"));
    PumpUntil([&] { return typed == u"Hi 5x"; });
    typed = u"Hi 5";

    ASSERT_TRUE(Shell("xdotool click 5 click 5 click 4"));
    PumpUntil([] { return smoke::Seen().Wheel == -120; }, "the wheel turn");

    for (char32_t c : {U'獎', U'品'})
        SynthesiseKey(native, c);
    PumpUntil([&] { return typed == u"Hi 5獎品"; });
    EXPECT_EQ(typed, u"Hi 5獎品");
    PumpFor(300);

    // What the X server shows: the button in its clicked colour and the text drawn.
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    ASSERT_NE(shot, nullptr);
    std::string file = std::string(DRAWMERE_SMOKE_OUTPUT) + "/gtk-smoke.png";
    EXPECT_TRUE(gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr));
    EXPECT_EQ(PixelOf(shot, centre.X - 50, centre.Y), smoke::Pressed); // beside the label
    RECT tr;
    GetWindowRect(text, &tr);
    int ink = 0;
    for (int y = tr.Top; y < tr.Bottom; ++y)
        for (int x = tr.Left; x < tr.Right; ++x)
            if (PixelOf(shot, x, y) != RGB(255, 255, 255))
                ++ink;
    EXPECT_GT(ink, 40) << "no text on screen (see " << file << ")";
    // The screen shows the window's backing surface pixel for pixel.
    cairo_surface_t* s = GetWindowSurface(form);
    ASSERT_NE(s, nullptr);
    cairo_surface_flush(s);
    RECT fr;
    GetWindowRect(form, &fr);
    int differ = 0;
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < fr.Height(); y += 3)
        for (int x = 0; x < fr.Width(); x += 3) {
            std::uint32_t px;
            std::memcpy(&px, data + y * stride + x * 4, 4);
            COLORREF want = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
            if (PixelOf(shot, fr.Left + x, fr.Top + y) != want)
                ++differ;
        }
    EXPECT_EQ(differ, 0);
    g_object_unref(shot);

    // Moved and sized by someone else (a window manager would): the layer follows.
    unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(native));
    ASSERT_TRUE(Shell("xdotool windowmove " + std::to_string(xid) + " 150 120 windowsize " +
                      std::to_string(xid) + " 420 300"));
    PumpUntil([&] {
        RECT r;
        GetWindowRect(form, &r);
        return r == TRect{150, 120, 570, 420};
    });
    DestroyWindow(form);
    PumpFor(50);
    EXPECT_EQ(Gtk()->NativeWindow(form), nullptr);
}

// A window manager (openbox) on the test's X server while the object lives, and the smoke form
// shown under it with its text box focused by a click; Ready() says all went so.
class ManagedForm {
public:
    ManagedForm()
    {
        // A wait that gives up ends the test here: the window and the manager go all the same.
        try {
            Start();
        } catch (...) {
            End();
            throw;
        }
    }
    ~ManagedForm() { End(); }
    bool Ready() const { return Started; }
    bool Focused() const { return gtk_window_has_toplevel_focus(GTK_WINDOW(NativeWindow)); }
    bool Shown() const { return gtk_widget_get_mapped(NativeWindow); }
    // Whether the window manager shows the desktop (the program's windows hidden).
    static bool Desktop() { return Shell("xprop -root _NET_SHOWING_DESKTOP | grep -q '= 1'"); }
    GtkWidget* Native() const { return NativeWindow; }
    HWND Window() const { return Form.Window; }
    // Clicks into the text box, as a person coming back to the program does, and waits for it to
    // have the focus.
    void ClickIntoText() const
    {
        POINT inText{30, 30};
        ClientToScreen(Form.Text, &inText);
        ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(inText.X) + " " + std::to_string(inText.Y) +
                          " click 1"));
        PumpUntil([&] { return Focused() && GetFocus() == Form.Text; }, "the text box focused");
    }

private:
    void Start()
    {
        // It runs once it names itself on the root window (where a manager that ended may have
        // left its name).
        Shell("xprop -root -remove _NET_SUPPORTING_WM_CHECK");
        char path[] = "/usr/bin/openbox";
        char* argv[] = {path, nullptr};
        if (posix_spawn(&Manager, path, nullptr, nullptr, argv, environ) != 0)
            return;
        PumpUntil(
            [] { return Shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"); },
            "the window manager");
        WaitForTheManagersLoop();
        Form = smoke::CreateForm(100, 100, false);
        if (!Form.Window)
            return;
        smoke::Seen().Typed.clear();
        ShowWindow(Form.Window, SW_SHOW);
        SetFocus(Form.Text);
        NativeWindow = Gtk()->NativeWindow(Form.Window);
        if (!NativeWindow)
            return;
        // The click waits for the window on the screen. One made before the manager has put the
        // window up falls on the desktop and is the user's latest act, later than the time of the
        // user's act our window carries (an earlier test's input): the manager, keeping new
        // windows from stealing the focus, then gives it none, and nothing else would.
        PumpUntil([&] { return OnScreen(); }, "the window on the screen");
        POINT inText{30, 30};
        ClientToScreen(Form.Text, &inText);
        // (Not waiting for the pointer to get there: it may be there already, which xdotool would
        // wait out for seconds. The server moves it before the click all the same.)
        if (!Shell("xdotool mousemove " + std::to_string(inText.X) + " " + std::to_string(inText.Y) +
                   " click 1"))
            return;
        PumpUntil([&] { return Focused() && GetFocus() == Form.Text; }, "the text box focused");
        Started = true;
    }
    void End()
    {
        if (Form.Window)
            DestroyWindow(Form.Window);
        smoke::Seen().Typed.clear();
        if (Manager > 0) {
            kill(Manager, SIGTERM);
            waitpid(Manager, nullptr, 0);
        }
        Form = smoke::Form{};
        Manager = 0;
    }
    bool OnScreen() const
    {
        GdkWindow* g = gtk_widget_get_window(NativeWindow);
        return g && uitest::OnScreen(GDK_WINDOW_XDISPLAY(g), GDK_WINDOW_XID(g));
    }
    void WaitForTheManagersLoop() const
    {
        uitest::WaitForTheManagersLoop(
            GDK_DISPLAY_XDISPLAY(gdk_display_get_default()),
            [](const auto& answered) { PumpUntil(answered, "the window manager serving"); });
    }

    pid_t Manager = 0;
    smoke::Form Form;
    GtkWidget* NativeWindow = nullptr;
    bool Started = false;
};

// A shortcut of the window manager's takes its keys: Super+D (show the desktop, and again to show
// the windows back) types nothing into the program's text box, whatever the keys typed before and
// after it, and leaves no key held for the program.
TEST_F(GtkSmoke, AWindowManagersShortcutTypesNothing)
{
    if (!HaveCommand("xdotool") || !HaveCommand("openbox") || !HaveCommand("xprop"))
        return uitest::SkipMissing("xdotool, openbox or xprop not found");
    ManagedForm f;
    ASSERT_TRUE(f.Ready());
    std::u16string& typed = smoke::Seen().Typed;
    for (const char* delay : {"40", "0"}) {
        SCOPED_TRACE(std::string("keys ") + delay + " ms apart");
        typed.clear();
        ASSERT_TRUE(Shell(std::string("xdotool type --delay ") + delay + " ab"));
        PumpUntil([&] { return typed == u"ab"; }, "the keys before");
        ASSERT_TRUE(Shell(std::string("xdotool key --delay ") + delay + " super+d"));
        PumpUntil(ManagedForm::Desktop, "the desktop shown");
        ASSERT_TRUE(Shell(std::string("xdotool key --delay ") + delay + " super+d"));
        PumpUntil([&] { return !ManagedForm::Desktop() && f.Shown(); }, "the windows shown back");
        PumpUntil([&] { return f.Focused(); }, "the window focused again");
        ASSERT_TRUE(Shell(std::string("xdotool type --delay ") + delay + " c"));
        PumpUntil([&] { return typed.size() >= 3 && typed.back() == u'c'; }, "the key after");
        PumpFor(200);
        EXPECT_EQ(std::string(typed.begin(), typed.end()), "abc");
        // The Super key's release went to the window manager: the program holds it no longer.
        EXPECT_FALSE(GetKeyState(VK_LWIN) & 0x8000) << "the Super key is still held for the program";
    }
}

// A key typed while the window manager shows the desktop reaches no window of the program.
TEST_F(GtkSmoke, AKeyTypedOnTheDesktopTheWindowManagerShowsReachesNoControl)
{
    if (!HaveCommand("xdotool") || !HaveCommand("openbox") || !HaveCommand("xprop"))
        return uitest::SkipMissing("xdotool, openbox or xprop not found");
    ManagedForm f;
    ASSERT_TRUE(f.Ready());
    std::u16string& typed = smoke::Seen().Typed;
    ASSERT_TRUE(Shell("xdotool key super+d"));
    PumpUntil(ManagedForm::Desktop, "the desktop shown");
    ASSERT_TRUE(Shell("xdotool type x"));
    PumpFor(300);
    ASSERT_TRUE(Shell("xdotool key super+d"));
    PumpUntil([&] { return !ManagedForm::Desktop() && f.Shown() && f.Focused(); }, "the window shown back");
    ASSERT_TRUE(Shell("xdotool type c"));
    PumpUntil([&] { return !typed.empty() && typed.back() == u'c'; }, "the key after");
    EXPECT_EQ(std::string(typed.begin(), typed.end()), "c");
}

// Quick drags by the caption move the window and end with the button: the next press in the
// client area is a click, not another move.
TEST_F(GtkSmoke, QuickCaptionDragsEndWithTheButton)
{
    if (!HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    smoke::Form f = smoke::CreateForm(100, 100, false);
    ShowWindow(f.Window, SW_SHOW);
    UpdateWindow(f.Window);
    GtkWidget* native = Gtk()->NativeWindow(f.Window);
    ASSERT_NE(native, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(native); });
    PumpFor(200);
    int clicks = smoke::Seen().Clicks;
    RECT start;
    GetWindowRect(f.Window, &start);
    int x = start.Left + 60,
        y = start.Top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    ASSERT_TRUE(Shell("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y)));
    for (int i = 0; i < 5; ++i) {
        // Press, a quick move and release before the program has had a turn.
        ASSERT_TRUE(Shell("xdotool mousedown 1 mousemove_relative 10 8 mouseup 1"));
        PumpFor(100);
    }
    PumpUntil(
        [&] {
            RECT r;
            GetWindowRect(f.Window, &r);
            return r.Left == start.Left + 50 && r.Top == start.Top + 40;
        },
        "the window to follow the drags");
    RECT moved;
    GetWindowRect(f.Window, &moved);
    // A click on the button: the window stays where it is and the button hears it.
    POINT centre{60, 20};
    ClientToScreen(f.Button, &centre);
    ASSERT_TRUE(Shell("xdotool mousemove --sync " + std::to_string(centre.X) + " " +
                      std::to_string(centre.Y) + " click 1 mousemove --sync " +
                      std::to_string(centre.X + 40) + " " + std::to_string(centre.Y + 30)));
    PumpUntil([&] { return smoke::Seen().Clicks == clicks + 1; });
    PumpFor(200);
    RECT after;
    GetWindowRect(f.Window, &after);
    EXPECT_EQ(after, moved);
    DestroyWindow(f.Window);
    PumpFor(50);
}

// Alt+Space from the real keyboard opens the window menu as a popup on the X screen; Enter on its
// first command (Move), two Right arrows and Enter move the window by 16 pixels; Esc closes it.
TEST_F(GtkSmoke, AltSpaceOpensTheWindowMenuAndItsMoveFollowsTheArrows)
{
    if (!HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    smoke::Form f = smoke::CreateForm(140, 120, false);
    ShowWindow(f.Window, SW_SHOW);
    UpdateWindow(f.Window);
    GtkWidget* native = Gtk()->NativeWindow(f.Window);
    ASSERT_NE(native, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(native); });
    PumpFor(200);
    // The pointer rests over our window, away from where the menu shows: with no window manager
    // the keyboard follows it.
    POINT inText{320, 40};
    ClientToScreen(f.Text, &inText);
    ASSERT_TRUE(Shell("xdotool mousemove --sync " + std::to_string(inText.X) + " " +
                      std::to_string(inText.Y) + " click 1"));
    PumpUntil([&] { return GetFocus() == f.Text; });
    RECT start;
    GetWindowRect(f.Window, &start);

    auto menuShown = [] {
        HWND m = FindWindow("#32768", nullptr);
        GtkWidget* w = m ? Gtk()->NativeWindow(m) : nullptr;
        return w && gtk_widget_get_mapped(w);
    };
    ASSERT_TRUE(Shell("xdotool key alt+space"));
    PumpUntil(menuShown, "the window menu");
    ASSERT_TRUE(Shell("xdotool key Escape"));
    PumpUntil([] { return FindWindow("#32768", nullptr) == nullptr; });

    ASSERT_TRUE(Shell("xdotool key alt+space"));
    PumpUntil(menuShown);
    ASSERT_TRUE(Shell("xdotool key --delay 50 Return Right Right Return"));
    auto geometry = [&] {
        GdkWindow* g = gtk_widget_get_window(native);
        int x = 0, y = 0;
        gdk_window_get_origin(g, &x, &y);
        return TPoint{x, y};
    };
    PumpUntil(
        [&] {
            return geometry() == TPoint{start.Left + 16, start.Top};
        },
        "the window to follow the arrows");
    RECT moved;
    GetWindowRect(f.Window, &moved);
    EXPECT_EQ(moved, (RECT{start.Left + 16, start.Top, start.Right + 16, start.Bottom}));
    EXPECT_EQ(FindWindow("#32768", nullptr), nullptr);
    // The keys reach the window again.
    const std::u16string typed = smoke::Seen().Typed;
    ASSERT_TRUE(Shell("xdotool type z"));
    PumpUntil([&] { return smoke::Seen().Typed == typed + u"z"; });
    DestroyWindow(f.Window);
    PumpFor(50);
}

// Without a window manager to iconify it, a minimized window leaves the screen and comes back
// where it was; a maximized one covers the work area.
TEST_F(GtkSmoke, MinimizedAndMaximizedWindowsOnABareXServer)
{
    smoke::Form f = smoke::CreateForm(120, 90, false);
    ShowWindow(f.Window, SW_SHOW);
    GtkWidget* native = Gtk()->NativeWindow(f.Window);
    ASSERT_NE(native, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(native); });
    ShowWindow(f.Window, SW_MINIMIZE);
    if (!IsIconic(f.Window))
        GTEST_SKIP() << "the window layer has no minimized state";
    PumpUntil([&] { return !gtk_widget_get_mapped(native); });
    ShowWindow(f.Window, SW_RESTORE);
    PumpUntil([&] { return gtk_widget_get_mapped(native); });
    auto geometry = [&] {
        GdkWindow* g = gtk_widget_get_window(native);
        int x = 0, y = 0;
        gdk_window_get_origin(g, &x, &y);
        return TRect{x, y, x + gdk_window_get_width(g), y + gdk_window_get_height(g)};
    };
    PumpUntil([&] { return geometry() == TRect{120, 90, 520, 350}; });
    PumpFor(300); // nothing moves it back
    EXPECT_EQ(geometry(), (TRect{120, 90, 520, 350}));
    RECT r;
    GetWindowRect(f.Window, &r);
    EXPECT_EQ(r, (TRect{120, 90, 520, 350}));

    ShowWindow(f.Window, SW_MAXIMIZE);
    TRect work = Backend().WorkArea();
    PumpUntil([&] { return geometry() == work; });
    DestroyWindow(f.Window);
}

// Another program destroys its windows when it likes, also the one with the focus just as the
// program asks where the focus is: a window named in one answer may be gone at the next question.
// The questions then answer that the focus is not the program's; the server's error about the
// window gone is no fatal error.
TEST_F(GtkSmoke, TheFocusOnAnotherProgramsWindowGoneWhileAskedAboutIsNotOurs)
{
    smoke::Form f = smoke::CreateForm(120, 90, false);
    ShowWindow(f.Window, SW_SHOW);
    GtkWidget* native = Gtk()->NativeWindow(f.Window);
    ASSERT_NE(native, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(native); });
    ::Display* Ours = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    ::Display* Other = uitest::OpenDisplay();
    ASSERT_NE(Other, nullptr);
    struct Question {
        const char* What;
        std::function<bool()> Ask;
        bool Answer;
    };
    const Question Questions[] = {
        {"whether a window of ours has the focus", [&] { return HasInputFocus(native); }, false},
        {"whether the focus is outside the program", [] { return InputFocusOutsideProgram(); }, true},
    };
    for (const Question& Q : Questions) {
        SCOPED_TRACE(Q.What);
        // The focus on a window inside another program's top-level window, which the program goes
        // up from, a question at a time.
        const Window Top = XCreateSimpleWindow(Other, DefaultRootWindow(Other), 0, 0, 80, 80, 0, 0, 0);
        static Window Inner;
        static ::Display* Destroyer;
        Inner = XCreateSimpleWindow(Other, Top, 0, 0, 40, 40, 0, 0, 0);
        Destroyer = Other;
        XMapWindow(Other, Inner);
        XMapWindow(Other, Top);
        XSetInputFocus(Other, Inner, RevertToParent, CurrentTime);
        XSync(Other, False);
        // Gone as soon as the program's first question has been answered.
        using After = int (*)(::Display*);
        const After Was = XSetAfterFunction(Ours, [](::Display*) {
            if (Inner != None) {
                XDestroyWindow(Destroyer, Inner);
                XSync(Destroyer, False);
                Inner = None;
            }
            return 0;
        });
        const bool Answer = Q.Ask();
        XSetAfterFunction(Ours, Was);
        EXPECT_EQ(Inner, Window(None)) << "the window was not destroyed during the question";
        EXPECT_EQ(Answer, Q.Answer);
        XDestroyWindow(Other, Top);
        XSync(Other, False);
    }
    // The focus follows the pointer again, as on the server at its start: the windows gone took
    // it to none.
    XSetInputFocus(Other, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(Other, False);
    XCloseDisplay(Other);
    DestroyWindow(f.Window);
}

TEST_F(GtkSmoke, APopupHoldingTheCaptureGrabsThePointer)
{
    if (!HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    WNDCLASS wc{};
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = "SmokePopup";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClass(&wc);
    HWND popup = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "SmokePopup", "", WS_POPUP | WS_BORDER, 300,
                                300, 120, 90, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    ShowWindow(popup, SW_SHOWNA);
    SetCapture(popup);
    GtkWidget* native = Gtk()->NativeWindow(popup);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(gtk_window_get_window_type(GTK_WINDOW(native)), GTK_WINDOW_POPUP);
    PumpUntil([&] { return gtk_widget_get_mapped(native); });
    PumpFor(100);
    // On the bare desktop, where no window of ours is: the popup still hears of it.
    ASSERT_TRUE(Shell("xdotool mousemove --sync 900 700 click 1"));
    PumpUntil([] { return !PopupClicks.empty(); });
    ASSERT_EQ(PopupClicks.size(), 1u);
    EXPECT_EQ(PopupClicks[0], (POINT{900, 700}));
    EXPECT_FALSE(IsWindowVisible(popup));
    EXPECT_EQ(GetCapture(), nullptr);
    PumpFor(50);
    EXPECT_FALSE(gtk_widget_get_visible(native));
    DestroyWindow(popup);
}

// Counts the pixels of a colour inside rect r of a screen dump in X's window dump format (as
// the xwd tool writes it: a big-endian header, the colour table, then rows of 24-bit colours in
// three or four bytes); -1 when the file is no such dump.
int PixelsInDump(const std::string& file, const RECT& r, COLORREF colour)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto field = [&](std::size_t i) -> std::uint32_t {
        std::size_t o = i * 4;
        if (o + 4 > d.size())
            return 0;
        return std::uint32_t(d[o]) << 24 | std::uint32_t(d[o + 1]) << 16 | std::uint32_t(d[o + 2]) << 8 |
               d[o + 3];
    };
    const std::uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                        bytesPerLine = field(12), redMask = field(14), greenMask = field(15),
                        blueMask = field(16), colours = field(19);
    const std::uint32_t bytesPerPixel = width ? bytesPerLine / width : 0;
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || redMask != 0xFF0000 || greenMask != 0xFF00 ||
        blueMask != 0xFF)
        return -1;
    const std::size_t pixels = std::size_t(headerSize) + std::size_t(colours) * 12;
    if (r.Left < 0 || r.Top < 0 || std::uint32_t(r.Right) > width || std::uint32_t(r.Bottom) > height ||
        pixels + std::size_t(bytesPerLine) * height > d.size())
        return -1;
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const unsigned char* p =
                d.data() + pixels + std::size_t(y) * bytesPerLine + std::size_t(x) * bytesPerPixel;
            std::uint32_t v = 0;
            for (std::uint32_t i = 0; i < bytesPerPixel; ++i)
                v |= std::uint32_t(p[byteOrder == 0 ? i : bytesPerPixel - 1 - i]) << (8 * i);
            if (RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF) == colour)
                ++n;
        }
    return n;
}

// A message window run modally from a key handler, as a program asks a question: while its own
// loop runs, the screen shows what it painted, also to another program reading the screen.
struct ModalSeen {
    HWND Dialog = nullptr;
    bool Ran = false;
    int Area = 0;     // pixels of the dialog's client area
    int OnServer = 0; // of them in the dialog's colour, as this program reads the screen
    int InDump = -2;  // the same in a screen dump by xwd (-1: unreadable, -2: no dump)
    int Looks = 0;
};
ModalSeen Modal;
const COLORREF ModalColour = RGB(200, 40, 60);
constexpr UINT_PTR ModalLookTimer = 1;
constexpr int ModalLookLimit = 60; // looks 50 ms apart: three seconds

LRESULT ModalDialogProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH b = CreateSolidBrush(ModalColour);
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_TIMER: {
        // Looks at the screen from inside the modal loop, as a person looks at the window.
        RECT c;
        GetClientRect(h, &c);
        POINT o{0, 0};
        ClientToScreen(h, &o);
        RECT r{o.X, o.Y, o.X + c.Width(), o.Y + c.Height()};
        Modal.Area = c.Width() * c.Height();
        ++Modal.Looks;
        GdkPixbuf* shot =
            gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.Left, r.Top, r.Width(), r.Height());
        Modal.OnServer = 0;
        for (int y = 0; shot && y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x)
                if (PixelOf(shot, x, y) == ModalColour)
                    ++Modal.OnServer;
        if (shot)
            g_object_unref(shot);
        bool painted = Modal.OnServer >= Modal.Area * 9 / 10;
        if (painted && HaveCommand("xwd")) {
            std::string dump = std::string(DRAWMERE_SMOKE_OUTPUT) + "/gtk-modal.xwd";
            Modal.InDump =
                Shell("xwd -root -silent > '" + dump + "'") ? PixelsInDump(dump, r, ModalColour) : -1;
        }
        if (painted || Modal.Looks >= ModalLookLimit)
            PostMessage(h, WM_CLOSE, 0, 0);
        return 0;
    }
    case WM_CLOSE:
        KillTimer(h, ModalLookTimer);
        EnableWindow(GetWindow(h, GW_OWNER), TRUE);
        DestroyWindow(h);
        Modal.Dialog = nullptr;
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

LRESULT ModalOwnerProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_KEYDOWN && w == VK_F3 && !Modal.Ran) {
        Modal.Ran = true;
        RECT o;
        GetWindowRect(h, &o);
        HWND d = CreateWindowEx(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE, "SmokeModalDialog", "Message Box",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU, o.Left + 60, o.Top + 60, 300, 140, h,
                                nullptr, nullptr, nullptr);
        if (!d)
            return 0;
        Modal.Dialog = d;
        EnableWindow(h, FALSE);
        ShowWindow(d, SW_SHOW);
        SetTimer(d, ModalLookTimer, 50, nullptr);
        // The dialog's own loop, nested in the key's dispatch.
        MSG msg;
        while (Modal.Dialog && GetMessage(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// The X visual and colormap of a window of ours, and of the root window.
std::pair<VisualID, Colormap> VisualOf(Window xid)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), xid, &a))
        return {0, 0};
    return {XVisualIDFromVisual(a.visual), a.colormap};
}

namespace {

std::u16string BusyTyped;
LRESULT BusyTypingProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_CHAR) {
        BusyTyped += char16_t(w);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// Presses and releases a key code through the server's test extension, as a typing tool does,
// and waits until the server has sent the events on.
void TypeKeyCode(Display* x, unsigned code)
{
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XSync(x, False);
}

} // namespace

// A typing tool maps a spare key code to a character, types it and maps it back at once, while
// the program is busy (a window procedure runs on, sending messages, with no turn of the main
// loop): the key is read as it comes, by the map it was typed under, as a waiting GTK program
// reads it, and handled once the program is done, in its place among the keys around it.
TEST_F(GtkSmoke, AKeyTypedWhileTheProgramIsBusyIsReadByTheMapItWasTypedUnder)
{
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x, &event, &error, &major, &minor)) {
        XCloseDisplay(x);
        return uitest::SkipMissing("the X server has no test extension");
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = BusyTypingProc;
    wc.lpszClassName = "SmokeBusyTyping";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "SmokeBusyTyping", "Busy typing", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOW);
    UpdateWindow(h);
    GtkWidget* native = Gtk()->NativeWindow(h);
    ASSERT_NE(native, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(native); });
    // With no window manager the keyboard follows the pointer: it rests over the window.
    XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, 250, 200);
    XSync(x, False);
    int lowest = 0, highest = 0;
    XDisplayKeycodes(x, &lowest, &highest);
    const auto codeOf = [&](KeySym sym) { return unsigned(XKeysymToKeycode(x, sym)); };
    BusyTyped.clear();
    TypeKeyCode(x, codeOf(XK_a));
    PumpUntil([] { return BusyTyped == u"a"; }, "the first key");
    // A key code no key of the map has.
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(x, KeyCode(lowest), highest - lowest + 1, &perCode);
    unsigned spare = 0;
    for (int c = highest; c >= lowest && !spare; --c)
        if (std::all_of(map + (c - lowest) * perCode, map + (c - lowest + 1) * perCode,
                        [](KeySym k) { return k == NoSymbol; }))
            spare = unsigned(c);
    XFree(map);
    ASSERT_NE(spare, 0u);

    // The program busy: the key typed and mapped back before it turns to its queue again, while
    // its window procedures run.
    KeySym katakana = 0x1000000 + 0x30AB; // カ
    XChangeKeyboardMapping(x, int(spare), 1, &katakana, 1);
    XSync(x, False);
    TypeKeyCode(x, spare);
    // The layer looks at most once a millisecond: one looks after another millisecond.
    const std::int64_t typed = g_get_monotonic_time();
    do
        SendMessage(h, WM_NULL, 0, 0);
    while (g_get_monotonic_time() - typed < 2000);
    SendMessage(h, WM_NULL, 0, 0);
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(x, int(spare), 1, &none, 1);
    XSync(x, False);
    TypeKeyCode(x, codeOf(XK_z));
    PumpUntil([] { return !BusyTyped.empty() && BusyTyped.back() == u'z'; }, "the last key");
    EXPECT_EQ(BusyTyped, u"aカz");
    DestroyWindow(h);
    XCloseDisplay(x);
}

TEST_F(GtkSmoke, AModalWindowShownFromAKeyHandlerShowsItsPaint)
{
    if (!HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    WNDCLASS wc{};
    wc.lpfnWndProc = ModalOwnerProc;
    wc.lpszClassName = "SmokeModalOwner";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClass(&wc);
    wc.lpfnWndProc = ModalDialogProc;
    wc.lpszClassName = "SmokeModalDialog";
    wc.hbrBackground = nullptr;
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "SmokeModalOwner", "Owner", WS_OVERLAPPEDWINDOW, 200, 150, 500, 360,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    ShowWindow(owner, SW_SHOW);
    UpdateWindow(owner);
    GtkWidget* native = Gtk()->NativeWindow(owner);
    ASSERT_NE(native, nullptr);
    PumpUntil([&] { return gtk_widget_get_mapped(native); });
    PumpFor(200);
    // Every window of ours is on the root window's visual and colormap: a program reading the
    // screen one visual at a time would otherwise find our windows black.
    auto root = VisualOf(gdk_x11_window_get_xid(gdk_get_default_root_window()));
    EXPECT_EQ(VisualOf(gdk_x11_window_get_xid(gtk_widget_get_window(native))), root);

    // With no window manager the keyboard follows the pointer: it rests over the owner.
    ASSERT_TRUE(Shell("xdotool mousemove --sync 450 450 key F3"));
    PumpUntil([] { return Modal.Ran && !Modal.Dialog; });
    ASSERT_TRUE(Modal.Ran) << "the key did not reach the owner";
    EXPECT_GE(Modal.OnServer, Modal.Area * 9 / 10)
        << "the dialog's paint never reached the screen (" << Modal.Looks << " looks)";
    if (Modal.InDump != -2) {
        EXPECT_GE(Modal.InDump, Modal.Area * 9 / 10)
            << "another program's screen dump shows the dialog unpainted";
    }
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

struct DropSeen {
    std::vector<DesktopDragPhase> Phases;
    HWND Window = nullptr;
    POINT At{};
    std::string Text;
    DWORD OkEffects = 0;
};
DropSeen Drops;
DWORD DragResult = 0xFFFF;

// The pointer moves that carry a drag come from another process, as steps taken one by one while
// the drag runs: each step's pointer action is made once the drag shows what the step before it
// needs (an empty condition: at once), so no step depends on how fast the machine delivers
// events. A drag from our window starts them when the press has reached the source window.
struct DragStep {
    std::function<bool()> Ready; // what must be seen before the action
    std::string Action;          // an xdotool command line
    // When the step first found what it needs not there yet.
    std::optional<std::chrono::steady_clock::time_point> Waiting = std::nullopt;
};
std::vector<DragStep> DragSteps;

// A step's command, which fails when it does not end within the bound of the test's waits: a
// "mousemove --sync" to where the pointer already is never ends, and a step hangs the drag's
// loop, where no wait of the test's can give up.
bool RunStep(const std::string& action)
{
    return Shell("timeout " + std::to_string(desktoptest::WaitLimit.count()) + " " + action);
}

gboolean TakeDragStep(gpointer)
{
    if (DragSteps.empty())
        return G_SOURCE_REMOVE;
    DragStep& next = DragSteps.front();
    if (next.Ready && !next.Ready()) {
        // The steps run inside the drag's own loop, which ends only once the button is let go:
        // a step whose answer never comes would hold the drag, and the test, for good. Past the
        // bound of the test's waits the step fails and the button is let go, ending the drag.
        const auto now = std::chrono::steady_clock::now();
        if (!next.Waiting)
            next.Waiting = now;
        if (now - *next.Waiting < desktoptest::WaitLimit)
            return G_SOURCE_CONTINUE;
        ADD_FAILURE() << "gave up waiting for what the drag step \"" << next.Action << "\" needs after "
                      << desktoptest::WaitLimit.count() << " s";
        DragSteps.clear();
        RunStep("xdotool mouseup 1");
        return G_SOURCE_REMOVE;
    }
    // What our own windows sent each other (the drop target's answer to the drag) is read and
    // handled before the next step.
    gdk_display_sync(gdk_display_get_default());
    const std::string action = next.Action;
    DragSteps.erase(DragSteps.begin());
    // A step that failed is no step taken: the test says which, rather than waiting on for what
    // it should have brought.
    EXPECT_TRUE(RunStep(action)) << "the drag step \"" << action << "\" failed";
    return DragSteps.empty() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

LRESULT DragSourceProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_LBUTTONDOWN) {
        ClipboardFormats data;
        std::string text = "drag 獎";
        data[CF_TEXT].assign(text.begin(), text.end());
        data[CF_TEXT].push_back(0);
        // Below the priority of window-system events: those waiting are handled first.
        if (!DragSteps.empty())
            g_timeout_add_full(G_PRIORITY_LOW, 20, TakeDragStep, nullptr, nullptr);
        DragResult = Backend().DragToDesktop(data, 1 | 2); // copy or move
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// A drag leaves one window for the desktop and is dropped on another: both ends go through the
// window system's drag-and-drop protocol, as with another program.
TEST_F(GtkSmoke, DragAndDropGoesThroughTheDesktop)
{
    if (!HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    WNDCLASS wc{};
    wc.lpfnWndProc = DragSourceProc;
    wc.lpszClassName = "SmokeDragSource";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClass(&wc);
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "SmokeDropTarget";
    RegisterClass(&wc);
    HWND source = CreateWindowEx(0, "SmokeDragSource", "Source", WS_POPUP, 100, 450, 150, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND target = CreateWindowEx(0, "SmokeDropTarget", "Target", WS_POPUP, 500, 450, 150, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    // A picture that lets the mouse through lies over the drop point: the drop goes beneath it.
    HWND picture = CreateWindowEx(WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TRANSPARENT, "SmokeDropTarget",
                                  "Picture", WS_POPUP, 530, 480, 60, 40, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(source, SW_SHOW);
    ShowWindow(target, SW_SHOWNA);
    ShowWindow(picture, SW_SHOWNA);
    Drops = DropSeen{};
    SetDesktopDropHandler([](const DesktopDrag& d) -> DWORD {
        Drops.Phases.push_back(d.Phase);
        Drops.Window = d.Window;
        Drops.At = d.Screen;
        Drops.OkEffects = d.OkEffects;
        if (auto it = d.Data->find(CF_TEXT); it != d.Data->end())
            Drops.Text = reinterpret_cast<const char*>(it->second.data());
        return 1; // copy
    });
    PumpUntil([&] {
        return gtk_widget_get_mapped(Gtk()->NativeWindow(source)) &&
               gtk_widget_get_mapped(Gtk()->NativeWindow(target)) &&
               gtk_widget_get_mapped(Gtk()->NativeWindow(picture));
    });
    PumpFor(200);
    // The moves and the release come from another process while the drag runs here, each once
    // the drag has answered the move before it: over the target, then at the drop point.
    const POINT dropAt{560, 500};
    DragSteps = {
        {nullptr, "xdotool mousemove --sync 300 480"},
        {nullptr, "xdotool mousemove --sync 540 490"},
        {[=] { return Drops.Window == target; }, "xdotool mousemove --sync 560 500"},
        {[=] { return Drops.At == dropAt; }, "xdotool mouseup 1"},
    };
    ASSERT_TRUE(Shell("xdotool mousemove --sync 150 500 mousedown 1"));
    PumpUntil([] { return DragResult != 0xFFFF; });
    EXPECT_TRUE(DragSteps.empty()) << DragSteps.size() << " step(s) of the drag were not taken";
    DragSteps.clear();
    EXPECT_EQ(DragResult, 1u);
    ASSERT_FALSE(Drops.Phases.empty());
    EXPECT_EQ(Drops.Phases.back(), DesktopDragPhase::Drop);
    EXPECT_EQ(Drops.Window, target);
    EXPECT_EQ(Drops.At, dropAt);
    EXPECT_EQ(Drops.Text, "drag 獎");
    EXPECT_EQ(Drops.OkEffects & 3u, 3u);
    SetDesktopDropHandler(nullptr);
    DestroyWindow(source);
    DestroyWindow(target);
    DestroyWindow(picture);
}

// The drag that left our windows for the desktop (one reference held).
GdkDragContext* Leaving = nullptr;

gboolean OnDragBegin(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    g_set_object(&Leaving, GDK_DRAG_CONTEXT(g_value_get_object(&params[1])));
    return TRUE;
}

// The contents of a file, or nothing while it is not there.
std::optional<std::string> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text goes both ways between our window and a text view of another GTK program, with the
// pointer driven from outside as a person would: first the other program's selected text is
// dragged onto our window, then text of ours is dragged into its view.
TEST_F(GtkSmoke, TextDragsToAndFromAnotherProgramsTextView)
{
    if (!HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    // The test program's own file: runs side by side never read each other's.
    std::string out = std::string(DRAWMERE_SMOKE_OUTPUT) + "/dnd-peer-text-" + std::to_string(getpid());
    std::remove(out.c_str());
    const char* argv[] = {DRAWMERE_DND_PEER, "100", "100", "from peer", out.c_str(), nullptr};
    GPid peer = 0;
    ASSERT_TRUE(g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                              nullptr, &peer, nullptr));
    struct Stop {
        GPid Pid;
        std::string Out;
        bool Ended = false; // reaped already
        ~Stop()
        {
            if (!Ended) {
                kill(Pid, SIGTERM);
                waitpid(Pid, nullptr, 0);
            }
            g_spawn_close_pid(Pid);
            std::remove(Out.c_str());
        }
    } stop{peer, out};
    // A wait that gives up leaves no step of its drag for the tests after it to take.
    const TScopeExit forget([] { DragSteps.clear(); });

    WNDCLASS wc{};
    wc.lpfnWndProc = DragSourceProc;
    wc.lpszClassName = "SmokeDragSource";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClass(&wc);
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "SmokeDropTarget";
    RegisterClass(&wc);
    HWND source = CreateWindowEx(0, "SmokeDragSource", "Source", WS_POPUP, 500, 300, 150, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND target = CreateWindowEx(0, "SmokeDropTarget", "Target", WS_POPUP, 500, 100, 150, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ShowWindow(source, SW_SHOWNA);
    ShowWindow(target, SW_SHOWNA);
    Drops = DropSeen{};
    SetDesktopDropHandler([](const DesktopDrag& d) -> DWORD {
        Drops.Phases.push_back(d.Phase);
        Drops.Window = d.Window;
        if (auto it = d.Data->find(CF_TEXT); it != d.Data->end())
            Drops.Text = reinterpret_cast<const char*>(it->second.data());
        return 1; // copy
    });
    // The other program ended (it could not reach the display): its window will never come.
    int peerStatus = 0;
    PumpUntil(
        [&] {
            stop.Ended = stop.Ended || waitpid(peer, &peerStatus, WNOHANG) == peer;
            return stop.Ended ||
                   (gtk_widget_get_mapped(Gtk()->NativeWindow(source)) &&
                    gtk_widget_get_mapped(Gtk()->NativeWindow(target)) && ReadFile(out).has_value());
        },
        "the other program's window");
    ASSERT_FALSE(stop.Ended) << "the other program ended before its window showed (wait status " << peerStatus
                             << ")";
    PumpFor(300);

    // Theirs to ours: press on the selected first line, move past the drag threshold, over our
    // window, and let go there once our window has been asked about the drag. Our loop runs
    // meanwhile: the steps are taken and the drop is answered here.
    DragSteps = {
        {nullptr, "xdotool mousemove --sync 140 120"},
        {nullptr, "xdotool mousemove --sync 400 140"},
        {nullptr, "xdotool mousemove --sync 540 140"},
        {nullptr, "xdotool mousemove --sync 560 150"},
        {[=] { return Drops.Window == target; }, "xdotool mouseup 1"},
    };
    g_timeout_add_full(G_PRIORITY_LOW, 20, TakeDragStep, nullptr, nullptr);
    ASSERT_TRUE(Shell("xdotool mousemove --sync 115 108 mousedown 1"));
    PumpUntil(
        [] {
            return !Drops.Phases.empty() && Drops.Phases.back() == DesktopDragPhase::Drop &&
                   !Drops.Text.empty();
        },
        "the drop on our window");
    EXPECT_EQ(Drops.Window, target);
    EXPECT_EQ(Drops.Text, "from peer");
    PumpFor(300);

    EXPECT_TRUE(DragSteps.empty()) << DragSteps.size() << " step(s) of the drag were not taken";

    // Ours to theirs: a drag from our window let go over the empty lines of the view, once the
    // view has said it takes the text.
    DragResult = 0xFFFF;
    const guint hook = g_signal_add_emission_hook(g_signal_lookup("drag-begin", GTK_TYPE_WIDGET), 0,
                                                  OnDragBegin, nullptr, nullptr);
    DragSteps = {
        {nullptr, "xdotool mousemove --sync 400 250"},
        {nullptr, "xdotool mousemove --sync 200 200"},
        {nullptr, "xdotool mousemove --sync 150 190"},
        {[] { return Leaving && gdk_drag_context_get_selected_action(Leaving) != 0; }, "xdotool mouseup 1"},
    };
    ASSERT_TRUE(Shell("xdotool mousemove --sync 550 350 mousedown 1"));
    PumpUntil([] { return DragResult != 0xFFFF; });
    EXPECT_TRUE(DragSteps.empty()) << DragSteps.size() << " step(s) of the drag were not taken";
    DragSteps.clear();
    g_signal_remove_emission_hook(g_signal_lookup("drag-begin", GTK_TYPE_WIDGET), hook);
    g_clear_object(&Leaving);
    EXPECT_NE(DragResult, 0u) << "the other program refused the drop";
    PumpUntil([&] { return ReadFile(out).value_or("").find("drag 獎") != std::string::npos; },
              "the text in the other program");
    EXPECT_NE(ReadFile(out).value_or("").find("from peer"), std::string::npos);

    SetDesktopDropHandler(nullptr);
    DestroyWindow(source);
    DestroyWindow(target);
}

// Answers the next dialog of type T the way a person would, once it is on screen, and again
// while it stays there (a file chooser checks the chosen name before it lets go).
template <class T> void AnswerNext(std::function<void(GtkDialog*)> answer)
{
    struct Pending {
        std::function<void(GtkDialog*)> Answer;
        bool Answered = false;
    };
    auto* p = new Pending{std::move(answer)};
    g_timeout_add(
        100,
        [](gpointer data) -> gboolean {
            auto* p = static_cast<Pending*>(data);
            GList* tops = gtk_window_list_toplevels();
            GtkDialog* found = nullptr;
            for (GList* l = tops; l; l = l->next)
                if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, T::Type()) &&
                    gtk_widget_get_mapped(GTK_WIDGET(l->data)))
                    found = GTK_DIALOG(l->data);
            g_list_free(tops);
            if (!found) {
                if (!p->Answered)
                    return G_SOURCE_CONTINUE;
                delete p;
                return G_SOURCE_REMOVE;
            }
            p->Answered = true;
            p->Answer(found);
            return G_SOURCE_CONTINUE;
        },
        p);
}
struct FileChooser {
    static GType Type() { return GTK_TYPE_FILE_CHOOSER_DIALOG; }
};
struct ColorChooser {
    static GType Type() { return GTK_TYPE_COLOR_CHOOSER_DIALOG; }
};
struct FontChooser {
    static GType Type() { return GTK_TYPE_FONT_CHOOSER_DIALOG; }
};

TEST_F(GtkSmoke, NativeDialogsAnswerInTheLayersTerms)
{
    FileDialogRequest save;
    save.Save = true;
    save.InitialDir = DRAWMERE_SMOKE_OUTPUT;
    save.FileName = "prizes.xls";
    save.Filters = {{"Text", "*.txt"}, {"Workbooks", "*.xls;*.xlsx"}};
    save.FilterIndex = 2;
    AnswerNext<FileChooser>([](GtkDialog* d) { gtk_dialog_response(d, GTK_RESPONSE_ACCEPT); });
    std::optional<FileDialogAnswer> saved = Backend().RunFileDialog(nullptr, save);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->Files, std::vector<std::string>{std::string(DRAWMERE_SMOKE_OUTPUT) + "/prizes.xls"});
    EXPECT_EQ(saved->FilterIndex, 2);

    AnswerNext<FileChooser>([](GtkDialog* d) { gtk_dialog_response(d, GTK_RESPONSE_CANCEL); });
    EXPECT_FALSE(Backend().RunFileDialog(nullptr, FileDialogRequest{}).has_value());

    AnswerNext<ColorChooser>([](GtkDialog* d) {
        GdkRGBA c{1.0, 0.5, 0.0, 1.0};
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(d), &c);
        gtk_dialog_response(d, GTK_RESPONSE_OK);
    });
    EXPECT_EQ(Backend().RunColorDialog(nullptr, RGB(1, 2, 3)), std::optional<TColor>(RGB(255, 128, 0)));

    AnswerNext<FontChooser>([](GtkDialog* d) {
        gtk_font_chooser_set_font(GTK_FONT_CHOOSER(d), "Serif Bold 14");
        gtk_dialog_response(d, GTK_RESPONSE_OK);
    });
    FontDialogChoice initial;
    initial.Family = "Sans";
    initial.Underline = true;
    std::optional<FontDialogChoice> font = Backend().RunFontDialog(nullptr, initial);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->Family, "Serif");
    EXPECT_EQ(font->PointSize, 14);
    EXPECT_TRUE(font->Bold);
    EXPECT_FALSE(font->Italic);
    EXPECT_TRUE(font->Underline); // not the chooser's to change
}

// Cancels the next dialog once it is on screen, its place and size on the screen kept in Shown
// first; the timer that waits for it ends with it.
void MeasureAndCancelNext(std::shared_ptr<TRect> shown)
{
    g_timeout_add(
        100,
        [](gpointer data) -> gboolean {
            GList* tops = gtk_window_list_toplevels();
            GtkDialog* found = nullptr;
            for (GList* l = tops; l; l = l->next)
                if (GTK_IS_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
                    found = GTK_DIALOG(l->data);
            g_list_free(tops);
            if (!found)
                return G_SOURCE_CONTINUE;
            auto* shown = static_cast<std::shared_ptr<TRect>*>(data);
            GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(found));
            int x = 0, y = 0;
            gdk_window_get_origin(g, &x, &y);
            **shown = TRect{x, y, x + gdk_window_get_width(g), y + gdk_window_get_height(g)};
            delete shown;
            gtk_dialog_response(found, GTK_RESPONSE_CANCEL);
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<TRect>(std::move(shown)));
}

// With no window manager to place them, the desktop's dialogs show on the screen, over the window
// they were opened from, wherever on the screen that window is; also on a screen smaller than the
// file chooser asks to be (the test servers' 1024 by 768).
TEST_F(GtkSmoke, NativeDialogsShowOnTheScreenOverTheirWindow)
{
    GdkWindow* root = gdk_get_default_root_window();
    const TRect Screen{0, 0, gdk_window_get_width(root), gdk_window_get_height(root)};
    enum class Kind { Save, Open, Colour, Font };
    struct Case {
        const char* Name;
        int X, Y;
        Kind Dialog;
    };
    const Case Cases[] = {
        {"Save As, the window at the top left", 0, 0, Kind::Save},
        {"Save As, the window in the middle", 440, 380, Kind::Save},
        {"Save As, the window at the bottom right", Screen.Right - 400, Screen.Bottom - 260, Kind::Save},
        {"Open, the window in the middle", 440, 380, Kind::Open},
        {"colour, the window at the bottom right", Screen.Right - 400, Screen.Bottom - 260, Kind::Colour},
        {"font, the window at the bottom right", Screen.Right - 400, Screen.Bottom - 260, Kind::Font},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        smoke::Form f = smoke::CreateForm(C.X, C.Y, false);
        ShowWindow(f.Window, SW_SHOW);
        GtkWidget* native = Gtk()->NativeWindow(f.Window);
        ASSERT_NE(native, nullptr);
        PumpUntil([&] { return gtk_widget_get_mapped(native); });
        RECT owner;
        GetWindowRect(f.Window, &owner);
        const auto measured = std::make_shared<TRect>();
        MeasureAndCancelNext(measured);
        if (C.Dialog == Kind::Save || C.Dialog == Kind::Open) {
            FileDialogRequest request;
            request.Save = C.Dialog == Kind::Save;
            request.InitialDir = DRAWMERE_SMOKE_OUTPUT;
            EXPECT_FALSE(Backend().RunFileDialog(f.Window, request).has_value());
        } else if (C.Dialog == Kind::Colour) {
            EXPECT_FALSE(Backend().RunColorDialog(f.Window, RGB(1, 2, 3)).has_value());
        } else {
            EXPECT_FALSE(Backend().RunFontDialog(f.Window, FontDialogChoice{}).has_value());
        }
        const TRect shown = *measured;
        EXPECT_TRUE(shown.Left >= Screen.Left && shown.Top >= Screen.Top && shown.Right <= Screen.Right &&
                    shown.Bottom <= Screen.Bottom)
            << "shown at " << shown.Left << "," << shown.Top << " - " << shown.Right << "," << shown.Bottom;
        // Over its window: the two overlap, centred on it where the screen lets it.
        EXPECT_TRUE(shown.Left < owner.Right && shown.Right > owner.Left && shown.Top < owner.Bottom &&
                    shown.Bottom > owner.Top)
            << "shown at " << shown.Left << "," << shown.Top << " - " << shown.Right << "," << shown.Bottom
            << ", its window at " << owner.Left << "," << owner.Top;
        DestroyWindow(f.Window);
    }
}

struct PlainDialog {
    static GType Type() { return GTK_TYPE_DIALOG; }
};

// The widgets of a dialog's content, in the order they were added, found by type.
std::vector<GtkWidget*> Descendants(GtkWidget* w, GType type)
{
    std::vector<GtkWidget*> found;
    if (G_TYPE_CHECK_INSTANCE_TYPE(w, type))
        found.push_back(w);
    if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        // A grid lists its children last-added first.
        if (GTK_IS_GRID(w))
            children = g_list_reverse(children);
        for (GList* l = children; l; l = l->next) {
            auto more = Descendants(GTK_WIDGET(l->data), type);
            found.insert(found.end(), more.begin(), more.end());
        }
        g_list_free(children);
    }
    return found;
}

TEST_F(GtkSmoke, PrintDialogChoosesAmongTheLayersPrinters)
{
    PrintDialogRequest request;
    request.Printers = {"Office", "Draft"};
    request.Current = 0;
    request.Copies = 2;
    request.PageNums = true;
    request.MinPage = 1;
    request.MaxPage = 9;
    AnswerNext<PlainDialog>([](GtkDialog* d) {
        GtkWidget* content = gtk_dialog_get_content_area(d);
        auto combos = Descendants(content, GTK_TYPE_COMBO_BOX_TEXT);
        auto spins = Descendants(content, GTK_TYPE_SPIN_BUTTON);
        ASSERT_EQ(combos.size(), 2u);
        ASSERT_EQ(spins.size(), 3u);
        gtk_combo_box_set_active(GTK_COMBO_BOX(combos[0]), 1);
        gtk_combo_box_set_active(GTK_COMBO_BOX(combos[1]), 1);
        EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spins[0])), 2);
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(spins[0]), 4);
        gtk_dialog_response(d, GTK_RESPONSE_OK);
    });
    std::optional<PrintDialogChoice> chosen = Backend().RunPrintDialog(nullptr, request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Printer, "Draft");
    EXPECT_EQ(chosen->Orientation, 2);
    EXPECT_EQ(chosen->Copies, 4);
    EXPECT_EQ(chosen->FromPage, 0); // all pages: the range was not ticked

    PumpFor(300); // the first answer sees its dialog gone before the next one comes
    request.Setup = true;
    AnswerNext<PlainDialog>([](GtkDialog* d) { gtk_dialog_response(d, GTK_RESPONSE_CANCEL); });
    EXPECT_FALSE(Backend().RunPrintDialog(nullptr, request).has_value());
}

TEST_F(GtkSmoke, TimersRunOnTheRealClock)
{
    Timers = 0;
    UINT_PTR id = SetTimer(nullptr, 0, 40, [](HWND, UINT, UINT_PTR, DWORD) { ++Timers; });
    DWORD start = GetTickCount();
    PumpUntil([] { return Timers >= 3; });
    EXPECT_GE(GetTickCount() - start, 100u); // three periods of 40 ms took real time
    KillTimer(nullptr, id);
}

TEST_F(GtkSmoke, ClipboardTalksToOtherProgramsInTheirFormats)
{
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    UINT html = RegisterClipboardFormat("HTML Format");
    UINT own = RegisterClipboardFormat("Drawmere Smoke Rows");

    // Ours, read as another program reads it: by target.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    std::u16string w = u"獎品 list";
    HGLOBAL t = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * 2);
    std::memcpy(GlobalLock(t), w.c_str(), (w.size() + 1) * 2);
    GlobalUnlock(t);
    SetClipboardData(CF_UNICODETEXT, t);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "x\0\0", 4);
    GlobalUnlock(h);
    SetClipboardData(own, h);
    CloseClipboard();
    gchar* got = gtk_clipboard_wait_for_text(cb);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "獎品 list");
    g_free(got);
    GtkSelectionData* sd = gtk_clipboard_wait_for_contents(cb, gdk_atom_intern("Drawmere Smoke Rows", FALSE));
    ASSERT_NE(sd, nullptr);
    EXPECT_EQ(gtk_selection_data_get_length(sd), 4);
    gtk_selection_data_free(sd);

    // Another owner's text and HTML, read as the layer's formats.
    static const GtkTargetEntry targets[] = {{const_cast<gchar*>("UTF8_STRING"), 0, 0},
                                             {const_cast<gchar*>("text/html"), 0, 1}};
    gtk_clipboard_set_with_data(
        cb, targets, 2,
        [](GtkClipboard*, GtkSelectionData* d, guint info, gpointer) {
            if (info == 0)
                gtk_selection_data_set_text(d, "from elsewhere", -1);
            else
                gtk_selection_data_set(d, gtk_selection_data_get_target(d), 8,
                                       reinterpret_cast<const guchar*>("<b>bold</b>"), 11);
        },
        nullptr, nullptr);
    PumpFor(100);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL a = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(a)), "from elsewhere");
    GlobalUnlock(a);
    HGLOBAL x = static_cast<HGLOBAL>(GetClipboardData(html));
    ASSERT_NE(x, nullptr);
    std::string cf(static_cast<const char*>(GlobalLock(x)));
    GlobalUnlock(x);
    EXPECT_EQ(cf.rfind("Version:", 0), 0u);
    EXPECT_NE(cf.find("<!--StartFragment--><b>bold</b><!--EndFragment-->"), std::string::npos);
    CloseClipboard();
}

// Links go out as the targets browsers and file managers know, and come in from them checked:
// a malformed RTF another program offers beside its link is left out.
TEST_F(GtkSmoke, LinksTravelAsOtherProgramsLinkTargets)
{
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    UINT url = RegisterClipboardFormat("UniformResourceLocator");
    UINT rtf = RegisterClipboardFormat("Rich Text Format");

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const char link[] = "https://example.org/獎";
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof link);
    std::memcpy(GlobalLock(h), link, sizeof link);
    GlobalUnlock(h);
    SetClipboardData(url, h);
    CloseClipboard();
    auto read = [&](const char* target) {
        std::string out;
        if (GtkSelectionData* sd = gtk_clipboard_wait_for_contents(cb, gdk_atom_intern(target, FALSE))) {
            const guchar* p = gtk_selection_data_get_data(sd);
            gint n = gtk_selection_data_get_length(sd);
            if (p && n > 0)
                out.assign(reinterpret_cast<const char*>(p), size_t(n));
            gtk_selection_data_free(sd);
        }
        return out;
    };
    std::string moz = read("text/x-moz-url");
    std::u16string expected = u"https://example.org/獎\nhttps://example.org/獎";
    EXPECT_EQ(moz, std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2));
    EXPECT_EQ(read("_NETSCAPE_URL"), "https://example.org/獎\nhttps://example.org/獎");
    EXPECT_EQ(read("text/uri-list"), "https://example.org/獎\r\n");

    static const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/x-moz-url"), 0, 0},
                                             {const_cast<gchar*>("text/rtf"), 0, 1}};
    gtk_clipboard_set_with_data(
        cb, targets, 2,
        [](GtkClipboard*, GtkSelectionData* d, guint info, gpointer) {
            if (info == 0) {
                std::u16string m = u"http://h/p\nA title";
                gtk_selection_data_set(d, gtk_selection_data_get_target(d), 8,
                                       reinterpret_cast<const guchar*>(m.data()), gint(m.size() * 2));
            } else {
                gtk_selection_data_set(d, gtk_selection_data_get_target(d), 8,
                                       reinterpret_cast<const guchar*>("not rtf"), 7);
            }
        },
        nullptr, nullptr);
    PumpFor(100);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL u = static_cast<HGLOBAL>(GetClipboardData(url));
    ASSERT_NE(u, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(u)), "http://h/p");
    GlobalUnlock(u);
    HGLOBAL t = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(t)), "http://h/p");
    GlobalUnlock(t);
    EXPECT_EQ(GetClipboardData(rtf), nullptr);
    CloseClipboard();
}

// A copy made while the clipboard is already ours replaces what it held, for other programs and
// for the program itself: taking the clipboard again clears the old contents, never the new.
TEST_F(GtkSmoke, ASecondCopyReplacesTheFirst)
{
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    for (const char* text : {"first", "second", "third"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
        std::memcpy(GlobalLock(h), text, std::strlen(text) + 1);
        GlobalUnlock(h);
        SetClipboardData(CF_TEXT, h);
        CloseClipboard();
        gchar* theirs = gtk_clipboard_wait_for_text(cb);
        EXPECT_STREQ(theirs, text) << "as another program reads it";
        g_free(theirs);
        ASSERT_TRUE(OpenClipboard(nullptr));
        HGLOBAL ours = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
        EXPECT_STREQ(ours ? static_cast<const char*>(GlobalLock(ours)) : "", text)
            << "as the program reads it";
        if (ours)
            GlobalUnlock(ours);
        CloseClipboard();
    }
}

// RTF goes out under its targets only when it is a whole document, as another program of ours
// takes it: a block of plain text the layer holds as RTF is not offered as RTF (its text is).
TEST_F(GtkSmoke, RtfGoesOutOnlyAsAWholeDocument)
{
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    const UINT rtf = RegisterClipboardFormat(RtfFormatName);
    auto put = [](UINT format, const std::string& block) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, block.size() + 1);
        std::memcpy(GlobalLock(h), block.c_str(), block.size() + 1);
        GlobalUnlock(h);
        SetClipboardData(format, h);
    };
    const struct {
        const char* Rtf;
        bool Offered;
    } Cases[] = {{"{\\rtf1 caf\\'e9 {\\b bold}}", true}, {"Prize 1", false}, {"{\\rtf1 not closed", false}};
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Rtf);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        put(CF_TEXT, "Prize 1");
        put(rtf, c.Rtf);
        CloseClipboard();
        for (const char* target : {"text/rtf", "application/rtf"}) {
            GtkSelectionData* sd = gtk_clipboard_wait_for_contents(cb, gdk_atom_intern(target, FALSE));
            const gint length = sd ? gtk_selection_data_get_length(sd) : -1;
            if (c.Offered) {
                ASSERT_GE(length, 0) << target;
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(sd)),
                                      size_t(length)),
                          c.Rtf)
                    << target;
            } else {
                EXPECT_LT(length, 0) << target << " offered";
            }
            if (sd)
                gtk_selection_data_free(sd);
        }
        gchar* text = gtk_clipboard_wait_for_text(cb);
        EXPECT_STREQ(text, "Prize 1");
        g_free(text);
    }
}

// Another program's text that is not valid UTF-8 does not come in (a GTK entry takes none of it);
// a file list comes in only when all its files are this machine's: another host's file: address
// never as a local path, nor the local part of the list alone.
TEST_F(GtkSmoke, ForeignTextAndFilesComeInChecked)
{
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // The clipboard is ours before each other owner takes it, so that each change is seen.
    auto takeOver = [] {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
        PumpFor(50);
    };
    static const GtkTargetEntry targets[] = {{const_cast<gchar*>("UTF8_STRING"), 0, 0},
                                             {const_cast<gchar*>("text/uri-list"), 0, 1}};
    takeOver();
    gtk_clipboard_set_with_data(
        cb, targets, 2,
        [](GtkClipboard*, GtkSelectionData* d, guint info, gpointer) {
            const char* data =
                info == 0 ? "before\xFF after" : "file://remotehost/etc/passwd\r\nfile:///tmp/prizes.xls\r\n";
            gtk_selection_data_set(d, gtk_selection_data_get_target(d), 8,
                                   reinterpret_cast<const guchar*>(data), gint(std::strlen(data)));
        },
        nullptr, nullptr);
    PumpFor(100);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL t = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
    EXPECT_EQ(t, nullptr) << "text that is not UTF-8 is refused whole";
    EXPECT_EQ(GetClipboardData(HDropFormat), nullptr) << "a list partly of another host is refused whole";
    CloseClipboard();

    // A list of another host's files only: no files at all.
    takeOver();
    gtk_clipboard_set_with_data(
        cb, targets + 1, 1,
        [](GtkClipboard*, GtkSelectionData* d, guint, gpointer) {
            const char* data = "file://remotehost/etc/passwd\r\n";
            gtk_selection_data_set(d, gtk_selection_data_get_target(d), 8,
                                   reinterpret_cast<const guchar*>(data), gint(std::strlen(data)));
        },
        nullptr, nullptr);
    PumpFor(100);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(HDropFormat), nullptr);
    CloseClipboard();
}

// Another program of the desktop tests (tests/smoke/EntryPeer.cpp), ended with the object. Its
// file says what it has.
class PeerProgram {
public:
    PeerProgram(std::vector<std::string> Args, std::string Out, const char* Program = DRAWMERE_ENTRY_PEER)
        : OutFile(std::move(Out))
    {
        std::remove(OutFile.c_str());
        std::vector<gchar*> argv;
        argv.push_back(const_cast<gchar*>(Program));
        for (std::string& a : Args)
            argv.push_back(a.data());
        argv.push_back(const_cast<gchar*>(OutFile.c_str()));
        argv.push_back(nullptr);
        if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &Pid,
                           nullptr))
            Pid = 0;
    }
    ~PeerProgram()
    {
        if (Pid) {
            if (!Ended) {
                kill(Pid, SIGTERM);
                waitpid(Pid, nullptr, 0);
            }
            g_spawn_close_pid(Pid);
        }
        std::remove(OutFile.c_str());
    }
    PeerProgram(const PeerProgram&) = delete;
    PeerProgram& operator=(const PeerProgram&) = delete;
    // Waits for its window (its file written); false when it ended first.
    bool Up()
    {
        PumpUntil([&] { return Gone() || ReadFile(OutFile).has_value(); }, "the other program's window");
        return !Gone();
    }
    bool Gone()
    {
        Ended = Ended || !Pid || waitpid(Pid, nullptr, WNOHANG) == Pid;
        return Ended;
    }
    std::string Said() const { return ReadFile(OutFile).value_or(""); }

private:
    std::string OutFile;
    GPid Pid = 0;
    bool Ended = false;
};

std::string PeerFile(const char* What)
{
    return std::string(DRAWMERE_SMOKE_OUTPUT) + "/" + What + "-" + std::to_string(getpid());
}

// Busy processes beside the test while the object lives, as on a loaded machine:
// DRAWMERE_TYPING_LOAD of them (2 by default).
class BusyLoad {
public:
    BusyLoad()
    {
        const char* n = std::getenv("DRAWMERE_TYPING_LOAD");
        for (int i = 0, count = n ? std::atoi(n) : 2; i < count; ++i) {
            const gchar* argv[] = {"/bin/sh", "-c", "while :; do :; done", nullptr};
            GPid pid = 0;
            if (g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                              nullptr, &pid, nullptr))
                Pids.push_back(pid);
        }
    }
    ~BusyLoad()
    {
        for (GPid pid : Pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            g_spawn_close_pid(pid);
        }
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

private:
    std::vector<GPid> Pids;
};

// Runs a shell command (xdotool typing) while the program goes on reading its events, as a program
// does while a person types: a typing tool that changes the key map for a key and back finds the
// program reading along, as it finds any other program.
void RunAlong(const std::string& command)
{
    const gchar* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    GPid pid = 0;
    ASSERT_TRUE(g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                              nullptr, &pid, nullptr));
    int status = 0;
    PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, command);
    g_spawn_close_pid(pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

std::vector<std::string> KeyTraceLines()
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(KeyTraceFile()).value_or(""));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Utf8Of(const std::u16string& text)
{
    gchar* u = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data()), glong(text.size()), nullptr,
                               nullptr, nullptr);
    std::string out = u ? u : "";
    g_free(u);
    return out;
}

// The keys the program took from line From of its key trace on (once the program has read the
// '.' typed after them as the last key): what does not belong to that '.' (the line of its press
// and of its release), nor to the Super key a window manager's shortcut leaves behind (its release
// reaches the window focused after the shortcut), each line.
std::string KeysTakenSince(size_t From)
{
    PumpUntil(
        [&] {
            const std::vector<std::string> lines = KeyTraceLines();
            return lines.size() > From && lines.back().rfind("program takes key ", 0) == 0 &&
                   lines.back().find("release") != std::string::npos &&
                   lines.back().find("symbol 0x2e") != std::string::npos;
        },
        "the release of the '.' in the key trace");
    std::string taken;
    const std::vector<std::string> lines = KeyTraceLines();
    for (size_t i = From; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const bool ours = l.rfind("program takes key ", 0) == 0;
        if (ours &&
            (l.find("symbol 0x2e,") != std::string::npos || l.find("symbol 0xffeb,") != std::string::npos))
            continue;
        // Read off the connection early (taken, if at all, on a line of its own).
        if (l.rfind("program asks", 0) == 0 || l.rfind("program passes", 0) == 0 ||
            l.rfind("program reads", 0) == 0)
            continue;
        taken += l + "\n";
    }
    return taken;
}

// Typing into the program compared with typing into a plain GTK entry of another program, fed the
// same keys in the same run, quiet and with busy processes beside: letters, digits and Shift;
// characters outside the key map (a typing tool gives them a spare key code for the key alone); a
// second layout, with its dead keys and AltGr; compose sequences. Then, with another program's window
// focused, and with the program put away (the desktop shown, its window minimised, another desktop chosen),
// keys typed meanwhile reach no window of the program: its own trace of every key it takes names none of
// them, and the entry, put away the same way, takes nothing either.
TEST_F(GtkSmoke, TypingMatchesAPlainGtkEntry)
{
    if (!HaveCommand("xdotool") || !HaveCommand("openbox") || !HaveCommand("xprop") ||
        !HaveCommand("setxkbmap"))
        return uitest::SkipMissing("xdotool, openbox, xprop or setxkbmap not found");
    // The layout the test changes back to, loaded before the window manager takes its shortcuts'
    // keys from it.
    ASSERT_TRUE(Shell("setxkbmap us"));
    ManagedForm f;
    ASSERT_TRUE(f.Ready());
    PeerProgram entry({"entry", "600", "100"}, PeerFile("entry-peer"));
    ASSERT_TRUE(entry.Up()) << "the entry's program ended before its window showed";
    std::u16string& typed = smoke::Seen().Typed;
    const std::string ourXid = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(f.Native())));
    // Whether the window is on the screen (its frame too).
    const auto oursViewable = [&] { return Shell("xwininfo -id " + ourXid + " | grep -q IsViewable"); };
    const auto entryViewable = [] {
        return Shell("xdotool search --onlyvisible --name '^Entry peer$' >/dev/null");
    };
    const auto focusedName = [] {
        return uitest::CommandOutput("xdotool getwindowfocus getwindowname 2>/dev/null");
    };
    const auto focusEntry = [&] {
        ASSERT_TRUE(Shell("xdotool search --name '^Entry peer$' windowactivate"));
        PumpUntil([&] { return !f.Focused() && focusedName() == "Entry peer\n"; }, "the entry focused");
    };
    // The program reads a '.' typed into its text box as the last key: everything before is read.
    const auto barrier = [&] {
        f.ClickIntoText();
        typed.clear();
        ASSERT_TRUE(Shell("xdotool type ."));
        PumpUntil([&] { return !typed.empty() && typed.back() == u'.'; }, "the '.' after the keys");
    };

    struct Keys {
        const char* What;
        std::string Text;
        int Delay;          // ms between keys
        const char* Layout; // setxkbmap's arguments while they are typed (nullptr: the usual layout)
        const char* Pressed = nullptr; // the keys pressed, by name, when Text is not typed as it is
    };
    const Keys Typing[] = {
        {"letters, digits and Shift", "Hunter2 secret", 0, nullptr},
        {"letters, digits and Shift, 30 ms apart", "Prize 12 Seed", 30, nullptr},
        // Each given a spare key code for its key alone, and the key map changed back after it.
        {"characters outside the key map", "\xC3\xA9\xE2\x82\xAC\xE7\x8D\x8E", 400, nullptr},
        {"a German layout", "yz\xC3\xB6\xC3\xA4", 0, "de"},
        // The layout's own dead keys, each before a letter, a space and itself.
        {"dead keys", "caf\xC3\xA9\xC3\xBB^\xC3\xA0", 0, "de",
         "c a f dead_acute e dead_circumflex u dead_circumflex space shift+dead_acute a"},
        {"AltGr", "@\xE2\x82\xAC{5}", 0, "de",
         "ISO_Level3_Shift+q ISO_Level3_Shift+e ISO_Level3_Shift+7 5 ISO_Level3_Shift+0"},
        {"compose sequences", "x\xC2\xA9\xC3\xA9", 0, "us -option compose:ralt",
         "x Multi_key o c Multi_key apostrophe e"},
    };
    enum class Away { Desktop, Minimised, OtherDesktop };
    const std::pair<Away, const char*> PutAway[] = {
        {Away::Desktop, "the desktop shown"},
        {Away::Minimised, "both windows minimised"},
        {Away::OtherDesktop, "another desktop chosen"},
    };
    const char* passesVar = std::getenv("DRAWMERE_TYPING_PASSES");
    const int passes = passesVar ? std::max(1, std::atoi(passesVar)) : 1;
    for (int pass = 0; pass < 2 * passes; ++pass) {
        const bool loaded = pass % 2 == 1;
        SCOPED_TRACE(loaded ? "loaded" : "quiet");
        std::optional<BusyLoad> load;
        if (loaded)
            load.emplace();
        for (const Keys& k : Typing) {
            SCOPED_TRACE(k.What);
            if (k.Layout)
                ASSERT_TRUE(Shell(std::string("setxkbmap ") + k.Layout));
            const std::string type =
                k.Pressed ? "xdotool key --delay " + std::to_string(k.Delay) + " " + k.Pressed + " period"
                          : "xdotool type --delay " + std::to_string(k.Delay) + " '" + k.Text + ".'";
            // Into the program.
            f.ClickIntoText();
            typed.clear();
            RunAlong(type);
            PumpUntil([&] { return !typed.empty() && typed.back() == u'.'; }, "the keys in the program");
            const std::string ours = Utf8Of(typed.substr(0, typed.size() - 1));
            // Into the entry, emptied first; the program takes none of it.
            const size_t from = KeyTraceLines().size();
            focusEntry();
            ASSERT_TRUE(Shell("xdotool key ctrl+a BackSpace"));
            PumpUntil([&] { return entry.Said().empty(); }, "the entry emptied");
            RunAlong(type);
            PumpUntil([&] { return !entry.Said().empty() && entry.Said().back() == '.'; },
                      "the keys in the entry");
            const std::string theirs = entry.Said().substr(0, entry.Said().size() - 1);
            barrier();
            EXPECT_EQ(typed, u".") << "keys typed into the other program reached the program's text box";
            EXPECT_EQ(KeysTakenSince(from), "") << "keys typed into the other program reached the program";
            if (k.Layout)
                ASSERT_TRUE(Shell("setxkbmap us -option ''"));
            EXPECT_EQ(ours, theirs) << "typed: " << k.Text;
            if (!loaded)
                EXPECT_EQ(theirs, k.Text) << "the entry itself lost keys";
        }
        for (const auto& [how, what] : PutAway) {
            SCOPED_TRACE(what);
            f.ClickIntoText();
            const std::string entryBefore = entry.Said();
            switch (how) {
            case Away::Desktop:
                ASSERT_TRUE(Shell("xdotool key super+d"));
                PumpUntil(ManagedForm::Desktop, "the desktop shown");
                break;
            case Away::Minimised:
                ASSERT_TRUE(Shell("xdotool search --name '^Entry peer$' windowminimize"));
                ASSERT_TRUE(Shell("xdotool windowminimize " + ourXid));
                break;
            case Away::OtherDesktop:
                ASSERT_TRUE(Shell("xdotool set_desktop 1"));
                PumpUntil([&] { return uitest::CommandOutput("xdotool get_desktop") == "1\n"; },
                          "the other desktop");
                break;
            }
            PumpUntil([&] { return !oursViewable() && !entryViewable() && !f.Focused(); },
                      "both windows put away");
            const size_t from = KeyTraceLines().size();
            RunAlong("xdotool key F4 F4 && xdotool type zq");
            switch (how) {
            case Away::Desktop:
                ASSERT_TRUE(Shell("xdotool key super+d"));
                break;
            case Away::Minimised:
                ASSERT_TRUE(Shell("xdotool search --name '^Entry peer$' windowactivate"));
                ASSERT_TRUE(Shell("xdotool windowactivate " + ourXid));
                break;
            case Away::OtherDesktop:
                ASSERT_TRUE(Shell("xdotool set_desktop 0"));
                break;
            }
            PumpUntil([&] { return oursViewable() && entryViewable() && !IsIconic(f.Window()); },
                      "both windows back");
            barrier();
            EXPECT_EQ(typed, u".") << "keys typed while the program was put away reached its text box";
            EXPECT_EQ(KeysTakenSince(from), "") << "keys typed while the program was put away reached it";
            EXPECT_EQ(entry.Said(), entryBefore) << "the entry, put away alike, took keys";
        }
    }
}

// The program's own file window takes the name typed into it and the Return right after it, on a
// quiet and on a loaded machine.
TEST_F(GtkSmoke, AReturnTypedIntoTheFileWindowAnswersIt)
{
    if (!HaveCommand("xdotool") || !HaveCommand("openbox") || !HaveCommand("xprop"))
        return uitest::SkipMissing("xdotool, openbox or xprop not found");
    ManagedForm f;
    ASSERT_TRUE(f.Ready());
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded" : "quiet");
        std::optional<BusyLoad> load;
        if (loaded)
            load.emplace();
        const std::string name = std::string("typed-") + (loaded ? "loaded" : "quiet") + ".txt";
        struct Typist {
            std::string Keys;
            bool Sent = false;
            bool Gave = false;
            std::chrono::steady_clock::time_point Since = std::chrono::steady_clock::now();
        } typist{"xdotool key ctrl+a && xdotool type --delay 0 '" + name + "' && xdotool key Return"};
        // Once the file window has the focus a person types; a Return never taken leaves the window
        // open past the bound of the test's waits, and the window is then cancelled (the test fails
        // rather than hangs).
        const guint timer = g_timeout_add(
            50,
            [](gpointer data) -> gboolean {
                auto* t = static_cast<Typist*>(data);
                GList* tops = gtk_window_list_toplevels();
                GtkWindow* found = nullptr;
                for (GList* l = tops; l; l = l->next)
                    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)) &&
                        gtk_window_has_toplevel_focus(GTK_WINDOW(l->data)))
                        found = GTK_WINDOW(l->data);
                g_list_free(tops);
                if (found && !t->Sent) {
                    t->Sent = true;
                    t->Since = std::chrono::steady_clock::now();
                    const std::string command = "/bin/sh -c \"" + t->Keys + "\"";
                    g_spawn_command_line_async(command.c_str(), nullptr);
                } else if (found && std::chrono::steady_clock::now() - t->Since > desktoptest::WaitLimit) {
                    t->Gave = true;
                    gtk_dialog_response(GTK_DIALOG(found), GTK_RESPONSE_CANCEL);
                }
                return G_SOURCE_CONTINUE;
            },
            &typist);
        FileDialogRequest save;
        save.Save = true;
        save.InitialDir = DRAWMERE_SMOKE_OUTPUT;
        save.FileName = "prizes.txt";
        std::optional<FileDialogAnswer> answer = Backend().RunFileDialog(f.Window(), save);
        g_source_remove(timer);
        EXPECT_FALSE(typist.Gave) << "the Return typed into the file window was not taken";
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->Files, std::vector<std::string>{std::string(DRAWMERE_SMOKE_OUTPUT) + "/" + name});
    }
}

// Text, markup, links, RTF and file lists from another GTK program, dragged onto our window and
// pasted from its clipboard, through the desktop's own protocols and for every kind of target:
// whole, or refused whole. Text with a zero inside or that is not whole in its charset (bytes that
// are no UTF-8; an odd byte or half a surrogate pair in UTF-16) is refused (nothing at all, the
// drop not done, so that a moving source keeps it), as a GTK entry takes none of it; zeros at the
// end only fill the block. A file list comes only when every file in it is here: its local part
// alone would be taken and a moving source told to delete them all. RTF comes as a whole 7-bit
// document. One target refused refuses the drop whatever else it gives; a paste takes the rest.
TEST_F(GtkSmoke, ForeignTextWithZerosComesWholeOrNotAtAll)
{
    if (!HaveCommand("xdotool"))
        return uitest::SkipMissing("xdotool not found");
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "SmokeRawDropTarget";
    RegisterClass(&wc);
    HWND target = CreateWindowEx(0, "SmokeRawDropTarget", "Target", WS_POPUP, 500, 100, 150, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ShowWindow(target, SW_SHOWNA);
    const std::string bigFile = PeerFile("big-text"), pngFile = PeerFile("png"),
                      cutPngFile = PeerFile("png-cut");
    const TScopeExit done([&] {
        SetDesktopDropHandler(nullptr);
        DestroyWindow(target);
        DragSteps.clear();
        for (const std::string& f : {bigFile, pngFile, cutPngFile})
            std::remove(f.c_str());
    });
    // What a program takes of a drop or a paste: a text block, else a file list, else markup, else
    // RTF, else a picture.
    static const UINT Taken[] = {CF_TEXT, HDropFormat, RegisterClipboardFormat(HtmlFormatName),
                                 RegisterClipboardFormat(RtfFormatName), CF_DIB};
    // As a program takes a dropped text or file list: the block whole, moved when there is one.
    static std::optional<std::string> Dropped;
    static HWND Over;
    SetDesktopDropHandler([](const DesktopDrag& d) -> DWORD {
        Over = d.Window;
        for (UINT format : Taken)
            if (auto it = d.Data->find(format); it != d.Data->end()) {
                if (d.Phase == DesktopDragPhase::Drop)
                    Dropped = std::string(it->second.begin(), it->second.end());
                return 2; // move
            }
        return 0;
    });
    struct Case {
        const char* What;
        std::string Offered;
        std::optional<std::string> Taken; // the block taken (with its ending zero), or none
        const char* Target = nullptr;     // offered as text, or under these targets (see the peer)
        // Pasted, when it differs from what is dropped: a paste deletes nothing, so it may fall
        // back to another target.
        std::optional<std::optional<std::string>> Pasted = std::nullopt;
        const char* Locale = nullptr; // ours while it is taken, when not the test's
    };
    using namespace std::string_literals;
    auto utf16 = [](const std::u16string& s) {
        return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
    };
    auto block = [](const ClipBytes& b) { return std::string(b.begin(), b.end()); };
    const char* Utf16 = "text/plain;charset=utf-16";
    const char* Uris = "text/uri-list";
    // More than one request of the X server carries: the text comes in parts (INCR).
    std::string big;
    for (int i = 0; big.size() < 300 * 1024; ++i)
        big += "row " + std::to_string(i) + "\t\xE7\x8D\x8E\xE5\x93\x81\r\n";
    ASSERT_TRUE(g_file_set_contents(bigFile.c_str(), big.data(), gssize(big.size()), nullptr));
    // A picture, and its first half (a PNG decoder without checks gives a full-size picture).
    std::string png;
    {
        const TOwnedGObject<GdkPixbuf> pb{gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 64)};
        gdk_pixbuf_fill(pb.get(), 0x3366ccff);
        gchar* buf = nullptr;
        gsize size = 0;
        ASSERT_TRUE(
            gdk_pixbuf_save_to_buffer(pb.get(), &buf, &size, "png", nullptr, "compression", "0", nullptr));
        png.assign(buf, size);
        g_free(buf);
    }
    ASSERT_TRUE(g_file_set_contents(pngFile.c_str(), png.data(), gssize(png.size()), nullptr));
    ASSERT_TRUE(g_file_set_contents(cutPngFile.c_str(), png.data(), gssize(png.size() / 2), nullptr));
    // A link given beside a large text: its reply comes first.
    const std::string textAndLink = "UTF8_STRING,_NETSCAPE_URL#68747470733a2f2f682f70"; // https://h/p
    // Japanese compound text converts only under a locale that has the characters.
    const bool JapaneseHere = g_get_charset(nullptr);
    const Case Cases[] = {
        {"a zero inside", "a\0b\tc\nd\0\0e"s, std::nullopt},
        {"a zero first", "\0lead"s, std::nullopt},
        {"control characters", "a\001b\tc\r\nd\033e\177"s, "a\001b\tc\r\nd\033e\177\0"s},
        {"a lone CR, an emoji and U+FFFF", "a\rb\xF0\x9F\x8E\x89\xEF\xBF\xBF",
         "a\rb\xF0\x9F\x8E\x89\xEF\xBF\xBF\0"s},
        {"zeros at the end", "end\0\0"s, "end\0"s},
        {"bytes that are no UTF-8", "before \xFF\xFE after"s, std::nullopt},
        {"a character cut short", "cut \xE7\x8D"s, std::nullopt},
        {"300 KB in parts", "@" + bigFile, big + '\0'},
        {"Latin-1", "caf\xE9 \xFF"s, "caf\xC3\xA9 \xC3\xBF\0"s, "STRING"},
        {"Latin-1 with a zero inside", "caf\0\xE9"s, std::nullopt, "STRING"},
        {"compound text", "caf\xE9"s, "caf\xC3\xA9\0"s, "COMPOUND_TEXT"},
        {"compound text with a zero inside", "a\0b"s, std::nullopt, "COMPOUND_TEXT"},
        {"UTF-16 with its mark, a pair and U+FFFF", "\xFF\xFE" + utf16(u"a\U0001F389\uFFFF") + "\0\0"s,
         "a\xF0\x9F\x8E\x89\xEF\xBF\xBF\0"s, Utf16},
        {"big-endian UTF-16", "\xFE\xFF\0b\x73\x4E"s, "b\xE7\x8D\x8E\0"s, Utf16},
        {"UTF-16 with an odd byte", "a\0b"s, std::nullopt, Utf16},
        {"UTF-16 with half a pair",
         "a\0\x3C\xD8"s
         "b\0"s,
         std::nullopt, Utf16},
        {"UTF-16 ending in half a pair", "a\0\x3C\xD8"s, std::nullopt, Utf16},
        {"UTF-16 with a zero inside", "a\0\0\0b\0"s, std::nullopt, Utf16},
        {"markup", "<b>\xE7\x8D\x8E</b>", block(MakeCfHtml("<b>\xE7\x8D\x8E</b>")), "text/html"},
        {"markup that is no UTF-8", "<b>\xFF</b>", std::nullopt, "text/html"},
        {"markup with a zero inside", "<b>a\0b</b>"s, std::nullopt, "text/html"},
        {"UTF-16 markup with half a pair", "\xFF\xFE" + utf16(u"<b>") + "\x3C\xD8"s + utf16(u"</b>"),
         std::nullopt, "text/html"},
        {"a link and its title", utf16(u"https://h/p\nTitle"), "https://h/p\0"s, "text/x-moz-url"},
        {"a link with an odd byte", utf16(u"https://h/p\nTitle") + "x", std::nullopt, "text/x-moz-url"},
        {"a link with half a pair", utf16(u"https://h/p") + "\x3C\xD8"s, std::nullopt, "text/x-moz-url"},
        {"a link as UTF-8", "https://h/p\nTitle", "https://h/p\0"s, "_NETSCAPE_URL"},
        {"a link that is no UTF-8", "https://h/\xFF\nTitle", std::nullopt, "_NETSCAPE_URL"},
        {"files here", "file:///tmp/a\r\nfile:///tmp/b%20c\r\n", block(MakeDropFiles({"/tmp/a", "/tmp/b c"})),
         Uris},
        {"one link as a list", "https://h/p\r\n", "https://h/p\0"s, Uris},
        {"a file here and another host's", "file:///tmp/a\r\nfile://remotehost/etc/passwd\r\n", std::nullopt,
         Uris},
        {"a file here and a link", "file:///tmp/a\r\nhttps://h/p\r\n", std::nullopt, Uris},
        {"two links", "https://h/p\r\nhttps://h/q\r\n", std::nullopt, Uris},
        {"a file name that is no UTF-8", "file:///tmp/a\r\nfile:///tmp/b%FF\r\n", std::nullopt, Uris},
        // The toolkit's own reading of a list stops at a zero: the first name alone would be taken.
        {"a file list with a zero inside", "file:///tmp/a\r\n\0file:///tmp/b\r\n"s, std::nullopt, Uris},
        {"a file name with a zero inside", "file:///tmp/a\0/../../etc/passwd\r\n"s, std::nullopt, Uris},
        // A refused file list refuses the drop whole: its names taken as text or as a link would
        // have the moving source delete the files.
        {"a refused list, the same as text", "file:///tmp/a\r\nfile://remotehost/etc/passwd\r\n",
         std::nullopt, "text/uri-list,UTF8_STRING", "file:///tmp/a\r\nfile://remotehost/etc/passwd\r\n\0"s},
        {"a refused list, the same as a link", "file:///tmp/a\r\nfile://remotehost/etc/passwd\r\n",
         std::nullopt, "text/uri-list,_NETSCAPE_URL", "file:///tmp/a\0"s},
        // RTF is a whole 7-bit document, or nothing.
        {"RTF", "{\\rtf1 caf\\'e9 {\\b \\}}}", "{\\rtf1 caf\\'e9 {\\b \\}}}\0"s, "text/rtf"},
        {"RTF with zeros at the end", "{\\rtf1 a}\0\0"s, "{\\rtf1 a}\0"s, "application/rtf"},
        {"RTF not closed", "{\\rtf1 {\\b a}", std::nullopt, "text/rtf"},
        {"RTF with more after it", "{\\rtf1 a} b", std::nullopt, "text/rtf"},
        {"RTF with a raw 8-bit byte", "{\\rtf1 caf\xE9}", std::nullopt, "text/rtf"},
        {"RTF with a zero inside", "{\\rtf1 a\0b}"s, std::nullopt, "text/rtf"},
        {"RTF whose binary data has a length of more than ten digits", "{\\rtf1 A\\bin000000000002 }}B}",
         std::nullopt, "text/rtf"},
        // Every reply is checked and the text target wins, whatever order the replies come in.
        {"300 KB in parts beside a link", "@" + bigFile, big + '\0', textAndLink.c_str()},
        // A picture comes through our own checks only.
        {"a picture", "@" + pngFile, block(PngToDib(ClipBytes(png.begin(), png.end()))), "image/png"},
        {"a picture cut short", "@" + cutPngFile, std::nullopt, "image/png"},
        // Any target refused refuses the drop whole: the window would take what else came and the
        // moving source delete all it gave. A paste takes what is whole.
        {"text and RTF, both whole", "{\\rtf1 a}", "{\\rtf1 a}\0"s, "UTF8_STRING,text/rtf"},
        {"a refused RTF beside text", "Prize 1", std::nullopt, "UTF8_STRING,text/rtf", "Prize 1\0"s},
        {"a refused text beside RTF", "{\\rtf1 a}", std::nullopt, "text/plain;charset=utf-16,text/rtf",
         "{\\rtf1 a}\0"s},
        {"refused markup beside text", "<b>\xFF</b>", std::nullopt, "STRING,text/html", "<b>\xC3\xBF</b>\0"s},
        {"a refused link beside text", "https://h/p", std::nullopt, "UTF8_STRING,text/x-moz-url",
         "https://h/p\0"s},
        {"a refused link beside files", "file:///tmp/a\r\n", std::nullopt, "text/uri-list,text/x-moz-url",
         block(MakeDropFiles({"/tmp/a"}))},
        {"names ended by a CR alone", "file:///tmp/a\rfile:///tmp/b\r", std::nullopt, Uris},
        {"a tab in a file name", "file:///tmp/a\tb\r\n", std::nullopt, Uris},
        {"a file with a query", "file:///tmp/a?x=1\r\n", std::nullopt, Uris},
        // GDK's conversion of compound text drops what it cannot read, and under a locale without
        // the characters gives nothing at all.
        {"compound text with UTF-8 that is not whole", "a\x1B%G\xFF\x1B%@b", std::nullopt, "COMPOUND_TEXT"},
        {"compound text with a bad escape",
         "ab\x1B$(\xFF"
         "A",
         std::nullopt, "COMPOUND_TEXT"},
        {"compound text in Japanese", "\x1B$(B\x60\x52\x49\x4A",
         JapaneseHere ? std::optional<std::string>("\xE7\x8D\x8E\xE5\x93\x81\0"s) : std::nullopt,
         "COMPOUND_TEXT"},
        {"compound text in Japanese, a locale without it", "\x1B$(B\x60\x52\x49\x4A", std::nullopt,
         "COMPOUND_TEXT", std::nullopt, "C"},
        // Nothing left once the zeros at the end go: nothing to take, no move.
        {"zeros only", "\0\0"s, std::nullopt},
        {"UTF-16, its mark alone", "\xFF\xFE", std::nullopt, Utf16},
        {"UTF-16, zero units only", "\0\0\0\0"s, std::nullopt, Utf16},
        // Text is bytes: the same bytes as 16-bit units would be read as other text.
        {"text as 16-bit units", "abcd", std::nullopt, "UTF8_STRING:16"},
        // A program that dies as it is asked answers nothing: the paste ends as its owner goes and
        // takes what came whole before (no drag: the program is gone).
        {"text of a program that dies as asked", "Prize 1", std::nullopt, "UTF8_STRING!"},
        {"whole text, RTF of a program that dies as asked", "Prize 1", std::nullopt, "UTF8_STRING,text/rtf!",
         "Prize 1\0"s},
    };
    // Long blocks are named by their size and start.
    auto shown = [](const std::optional<std::string>& b) {
        if (!b)
            return std::string("nothing");
        std::string out = std::to_string(b->size()) + " bytes:";
        for (unsigned char ch : b->substr(0, 48)) {
            char x[4];
            std::snprintf(x, sizeof x, " %02x", ch);
            out += x;
        }
        return out;
    };
    const std::string locale = setlocale(LC_ALL, nullptr);
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.What);
        if (c.Locale)
            setlocale(LC_ALL, c.Locale);
        const TScopeExit ownLocale([&] { setlocale(LC_ALL, locale.c_str()); });
        std::string hex;
        for (unsigned char ch : c.Offered) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", ch);
            hex += b;
        }
        // The clipboard is ours before the other program takes it, so that its taking is seen.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
        PumpUntil([] { return gdk_selection_owner_get(GDK_SELECTION_CLIPBOARD) != nullptr; },
                  "the clipboard ours");
        std::vector<std::string> args{"source", "100", "100", c.Offered[0] == '@' ? c.Offered : hex};
        if (c.Target)
            args.push_back(c.Target);
        PeerProgram source(args, PeerFile("text-source"));
        PumpUntil([&] { return source.Gone() || source.Said().find("ready") != std::string::npos; },
                  "the other program's window");
        ASSERT_FALSE(source.Gone()) << "the other program ended before its window showed";
        PumpUntil([&] { return gtk_widget_get_mapped(Gtk()->NativeWindow(target)); }, "our window");

        // Pasted: the clipboard is the other program's by now; the loss of it read.
        gdk_display_sync(gdk_display_get_default());
        PumpFor(50);
        // Waiting out the toolkit's selection timeout (30 s) for a program that is gone would pass
        // this mark, set well after any owner's going is seen.
        const bool dies = c.Target && std::strchr(c.Target, '!');
        static bool TimedOut;
        TimedOut = false;
        const guint mark = g_timeout_add_seconds(
            20,
            [](gpointer) {
                TimedOut = true;
                return G_SOURCE_REMOVE;
            },
            nullptr);
        const TScopeExit unmark([&] {
            if (!TimedOut)
                g_source_remove(mark);
        });
        ASSERT_TRUE(OpenClipboard(nullptr));
        std::optional<std::string> pasted;
        for (UINT format : Taken)
            if (HGLOBAL t = static_cast<HGLOBAL>(GetClipboardData(format))) {
                const char* p = static_cast<const char*>(GlobalLock(t));
                pasted = std::string(p, p + GlobalSize(t));
                GlobalUnlock(t);
                break;
            }
        CloseClipboard();
        const std::optional<std::string> wanted = c.Pasted ? *c.Pasted : c.Taken;
        EXPECT_TRUE(pasted == wanted) << "pasted " << shown(pasted) << ", not " << shown(wanted);
        if (dies) {
            EXPECT_FALSE(TimedOut) << "the paste waited the selection timeout out for a program that is gone";
            PumpUntil([&] { return source.Gone(); }, "the other program's end");
            EXPECT_NE(source.Said().find("dying"), std::string::npos) << source.Said();
            continue;
        }

        // Dragged with the pointer onto our window and let go there once it has been asked.
        Dropped.reset();
        Over = nullptr;
        DragSteps = {
            {nullptr, "xdotool mousemove --sync 160 140"},
            {nullptr, "xdotool mousemove --sync 400 140"},
            {nullptr, "xdotool mousemove --sync 540 140"},
            {nullptr, "xdotool mousemove --sync 560 150"},
            {[=] { return Over == target; }, "xdotool mouseup 1"},
        };
        g_timeout_add_full(G_PRIORITY_LOW, 20, TakeDragStep, nullptr, nullptr);
        ASSERT_TRUE(Shell("xdotool mousemove --sync 130 130 mousedown 1"));
        PumpUntil([&] { return source.Said().find("end") != std::string::npos; }, "the drag's end");
        EXPECT_TRUE(Dropped == c.Taken) << "dropped " << shown(Dropped) << ", not " << shown(c.Taken);
        // A refused drop is not done: the moving source keeps what it gave.
        EXPECT_EQ(source.Said().find("deleted") != std::string::npos, c.Taken.has_value()) << source.Said();
    }
}

// The clipboard given to another program by a program of the tests that speaks the X protocol
// itself (tests/smoke/ClipboardOwnerPeer.cpp), once ours: what a paste takes of it, as text and as
// markup in one opening of the clipboard.
struct PasteSeen {
    std::optional<std::string> Text, Markup;
};

PasteSeen PasteTextAndMarkup()
{
    PasteSeen seen;
    if (!OpenClipboard(nullptr))
        return seen;
    if (HGLOBAL t = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
        seen.Text = std::string(static_cast<const char*>(GlobalLock(t)));
        GlobalUnlock(t);
    }
    if (HGLOBAL t = static_cast<HGLOBAL>(GetClipboardData(RegisterClipboardFormat(HtmlFormatName)))) {
        seen.Markup = std::string(static_cast<const char*>(GlobalLock(t)));
        GlobalUnlock(t);
    }
    CloseClipboard();
    return seen;
}

std::string Shown(const std::optional<std::string>& s)
{
    return s ? "\"" + *s + "\"" : std::string("nothing");
}

std::unique_ptr<PeerProgram> ClipboardOwner(const char* Mode)
{
    EXPECT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    PumpUntil([] { return gdk_selection_owner_get(GDK_SELECTION_CLIPBOARD) != nullptr; },
              "the clipboard ours");
    auto owner = std::make_unique<PeerProgram>(std::vector<std::string>{Mode}, PeerFile("clipboard-owner"),
                                               DRAWMERE_CLIPBOARD_OWNER_PEER);
    PumpUntil([&] { return owner->Gone() || owner->Said().find("ready") != std::string::npos; },
              "the other program's clipboard");
    EXPECT_FALSE(owner->Gone()) << "the clipboard owner ended before it took the clipboard";
    // Ours no longer, and the loss of it read: the server told us before the owner said it was ready.
    gdk_display_sync(gdk_display_get_default());
    PumpUntil([] { return !gdk_events_pending(); }, "the loss of the clipboard read");
    return owner;
}

// A paste gives what is on the clipboard now, whole, from one program, though the owner gives the
// clipboard to another window (or takes it again with new contents, the same window or another)
// while asked; and what the
// paste read of the owner that went is not what the next paste gives.
TEST_F(GtkSmoke, APasteTakesTheClipboardWholeFromOneOwner)
{
    struct Case {
        const char* Mode;
        std::optional<std::string> First; // the text pasted first (unset: either owner's, whole)
    };
    const Case Cases[] = {
        {"handoff", "NEW"}, // the new owner's, though the old one answered
        {"late", "NEW"},    // not waiting for the answer of an owner that went
        {"after", "NEW"},   // the old owner answered one target: no paste of two owners' data
        {"remix", "NEW"},   // the same window took it again with new contents: no paste of two copies
        {"recopy", std::nullopt},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Mode);
        const std::unique_ptr<PeerProgram> owner = ClipboardOwner(c.Mode);
        const PasteSeen first = PasteTextAndMarkup();
        const std::string said = owner->Said();
        if (c.First)
            EXPECT_EQ(Shown(first.Text), Shown(c.First)) << said;
        else
            EXPECT_TRUE(first.Text == "OLD" || first.Text == "NEW") << Shown(first.Text) << "\n" << said;
        // Markup comes from the window that gave the text, or not at all.
        if (first.Markup)
            EXPECT_NE(first.Markup->find(first.Text.value_or("?")), std::string::npos)
                << "text " << Shown(first.Text) << " with markup " << Shown(first.Markup) << "\n"
                << said;
        const PasteSeen second = PasteTextAndMarkup();
        EXPECT_EQ(Shown(second.Text), "\"NEW\"")
            << "the second paste (the first gave " << Shown(first.Text) << ")\n"
            << owner->Said();
    }
}

// The questions an owner of the tests was asked, in order.
std::vector<std::string> Asked(const PeerProgram& owner)
{
    std::vector<std::string> asked;
    std::istringstream in(owner.Said());
    for (std::string line; std::getline(in, line);)
        if (line.rfind("asked ", 0) == 0)
            asked.push_back(line);
    return asked;
}

// An owner that offers four targets and answers none of its data: one paste waits the toolkit's
// selection timeout once, and asks for no target after the first left unanswered. A paste asks
// whether the clipboard holds each of the formats it takes before it takes one (a grid: its own
// cells, RTF, text), and each is a read of its own: the owner is asked once in all of them.
TEST_F(GtkSmoke, AnOwnerThatNeverAnswersHoldsOnePasteOnce)
{
    const std::unique_ptr<PeerProgram> owner = ClipboardOwner("silent");
    for (const UINT format : {RegisterClipboardFormat("drawmere smoke cells"),
                              RegisterClipboardFormat(RtfFormatName), UINT(CF_TEXT)})
        EXPECT_FALSE(IsClipboardFormatAvailable(format)) << format;
    const PasteSeen pasted = PasteTextAndMarkup();
    EXPECT_FALSE(pasted.Text || pasted.Markup) << Shown(pasted.Text) << " " << Shown(pasted.Markup);
    const std::vector<std::string> asked = Asked(*owner);
    ASSERT_EQ(asked.size(), 2u) << owner->Said();
    EXPECT_EQ(asked[0], "asked TARGETS of A");
}

// An owner that answers its text whole and then gives the clipboard up: a field's paste asks
// whether there is text, then takes it (two reads), and gets the text the first read said was
// there; the owner is asked once.
TEST_F(GtkSmoke, WhatCameWholeFromAnOwnerThatGoesServesTheWholePaste)
{
    const std::unique_ptr<PeerProgram> owner = ClipboardOwner("goes");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << owner->Said();
    const PasteSeen pasted = PasteTextAndMarkup();
    EXPECT_EQ(Shown(pasted.Text), "\"OLD\"") << owner->Said();
    const std::vector<std::string> asked = Asked(*owner);
    EXPECT_EQ(asked, (std::vector<std::string>{"asked TARGETS of A", "asked UTF8_STRING of A"}))
        << owner->Said();
}

// An edit box and a rich edit box whose window goes (closed by a timer, a key, another program)
// while their paste waits for a slow owner: the paste ends when the answer comes, and nothing
// touches what went with the window.
TEST_F(GtkSmoke, ABoxClosedWhileItsPasteWaitsIsLeftAlone)
{
    RegisterRichEditClass();
    for (const char* Class : {"EDIT", "RichEdit20A"}) {
        SCOPED_TRACE(Class);
        smoke::Form f = smoke::CreateForm(40, 40, false);
        ShowWindow(f.Window, SW_SHOW);
        const HWND box = CreateWindowEx(0, Class, "keep", WS_CHILD | WS_VISIBLE, 20, 150, 200, 24, f.Window,
                                        nullptr, nullptr, nullptr);
        ASSERT_NE(box, nullptr);
        const std::unique_ptr<PeerProgram> owner = ClipboardOwner("slow");
        // The form goes as soon as the owner is asked for the text, two seconds before it answers.
        struct Closing {
            PeerProgram* Owner;
            HWND Form;
        } closing{owner.get(), f.Window};
        const guint closer = g_timeout_add(
            10,
            [](gpointer data) {
                auto* c = static_cast<Closing*>(data);
                if (c->Owner->Said().find("asked UTF8_STRING") == std::string::npos)
                    return G_SOURCE_CONTINUE;
                DestroyWindow(c->Form);
                return G_SOURCE_REMOVE;
            },
            &closing);
        SendMessage(box, WM_PASTE, 0, 0);
        if (IsWindow(f.Window)) {
            g_source_remove(closer);
            DestroyWindow(f.Window);
            ADD_FAILURE() << "the paste ended before the owner was asked for its text\n" << owner->Said();
        }
        EXPECT_FALSE(IsWindow(box));
    }
}

// The program's own copy made while a paste waits for a slow owner (by a key's handler or a timer
// the wait runs): it is on the clipboard once the paste is done.
TEST_F(GtkSmoke, OurCopyMadeWhileAPasteWaitsIsKept)
{
    const std::unique_ptr<PeerProgram> owner = ClipboardOwner("slow");
    struct Copying {
        PeerProgram* Owner;
        int Copied = -1;
    } copying{owner.get()};
    const guint copier = g_timeout_add(
        10,
        [](gpointer data) {
            auto* c = static_cast<Copying*>(data);
            if (c->Owner->Said().find("asked UTF8_STRING") == std::string::npos)
                return G_SOURCE_CONTINUE;
            c->Copied = OpenClipboard(nullptr) ? 1 : 0;
            if (c->Copied) {
                EmptyClipboard();
                HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, 5);
                std::memcpy(GlobalLock(m), "MINE", 5);
                GlobalUnlock(m);
                SetClipboardData(CF_TEXT, m);
                CloseClipboard();
            }
            return G_SOURCE_REMOVE;
        },
        &copying);
    const PasteSeen pasted = PasteTextAndMarkup();
    if (copying.Copied == -1) {
        g_source_remove(copier);
        FAIL() << "the paste ended before the owner was asked for its text\n" << owner->Said();
    }
    EXPECT_EQ(copying.Copied, 1) << "the copy could not open the clipboard";
    EXPECT_EQ(Shown(PasteTextAndMarkup().Text), "\"MINE\"")
        << "the paste meanwhile gave " << Shown(pasted.Text) << "\n"
        << owner->Said();
}

// The program's own copy (open, empty, set, close) while another program owns the clipboard and
// answers nothing: it asks that program nothing, and the copy is what the next paste gives.
TEST_F(GtkSmoke, OurCopyAsksTheOwnerOfTheClipboardNothing)
{
    const std::unique_ptr<PeerProgram> owner = ClipboardOwner("silent");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(GlobalLock(m), "MINE", 5);
    GlobalUnlock(m);
    EXPECT_TRUE(SetClipboardData(CF_TEXT, m));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(Shown(PasteTextAndMarkup().Text), "\"MINE\"");
    EXPECT_TRUE(Asked(*owner).empty()) << owner->Said();
}

} // namespace
