// Creation and destruction order, handles, classes, geometry, z-order, subclassing and text.

#include "WindowTestSupport.h"

#include <cstdlib>
#include <cstring>

using namespace wintest;

namespace {

// Tests for the window layer, run through the WindowTest fixture and its helpers: Top and Child
// create windows, Log() records the messages that LoggingProc receives, Trace turns those records
// into "name:MESSAGE" strings for the named handles, and CurrentHandler() lets a test answer
// chosen messages itself. The tests cover the order of creation and destruction messages, refused
// creation, the reuse of handles, client and screen geometry, hit-testing by z-order, monitor and
// version queries, finding and enumerating windows, subclassing chains, style longs, UTF-8 and
// UTF-16 text, and case-insensitive class lookup. Several tests clear Log() or Calls() just before
// the step they check, so only that step's messages are compared.
class WindowLifecycleTest : public WindowTest {};

TEST_F(WindowLifecycleTest, CreationSendsNcCreateCalcSizeCreateThenSizeMoveAndShow)
{
    HWND top = Top(10, 20, 200, 100, WS_POPUP);
    // Clearing here drops the parent's own creation messages, so the trace below starts with the
    // child's WM_NCCREATE.
    Log().clear();
    HWND child = Child(top, 5, 6, 50, 40, WS_CHILD | WS_VISIBLE);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Trace({{top, "top"}, {child, "child"}}),
              (std::vector<std::string>{"child:WM_NCCREATE", "child:WM_NCCALCSIZE", "child:WM_CREATE",
                                        "child:WM_SIZE", "child:WM_MOVE", "top:WM_PARENTNOTIFY",
                                        "child:WM_SHOWWINDOW", "child:WM_WINDOWPOSCHANGING",
                                        "child:WM_WINDOWPOSCHANGED"}));
    // The create parameters reach WM_CREATE; WM_SIZE carries the client size.
    const Entry& size = Log()[3];
    EXPECT_EQ(LOWORD(size.LParam), 50);
    EXPECT_EQ(HIWORD(size.LParam), 40);
    // The child has WS_VISIBLE set, yet it only counts as visible once every ancestor is shown.
    EXPECT_TRUE(IsWindowVisible(child) == FALSE); // its top-level parent is hidden
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(WindowLifecycleTest, AWindowStillOpenWhenTheProgramEndsLeavesNoLeak)
{
    // A program may end with its main window open; the leak checker of a checked build then
    // makes the exit code non-zero for every backing surface not given back. (A fresh process
    // runs it: the window layer belongs to the thread that started it.)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ShowWindow(Top(0, 0, 640, 480), SW_SHOW);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowLifecycleTest, RefusedCreationReturnsNullAndLeavesNoWindow)
{
    for (UINT refuse : {UINT(WM_NCCREATE), UINT(WM_CREATE)}) {
        Log().clear();
        // The handler refuses exactly one creation message per pass. WM_NCCREATE refuses by
        // returning FALSE and WM_CREATE by returning -1, and returning false for every other
        // message leaves it to the normal procedure.
        CurrentHandler() = [refuse](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
            if (m != refuse)
                return false;
            r = m == WM_NCCREATE ? FALSE : -1;
            return true;
        };
        HWND h = Top(0, 0, 10, 10);
        EXPECT_EQ(h, nullptr);
        ASSERT_FALSE(Log().empty());
        // The first logged entry carries the handle that was briefly created, and that handle must
        // be invalid once creation has failed.
        EXPECT_FALSE(IsWindow(Log().front().Hwnd));
        EXPECT_EQ(Log().back().Msg, UINT(WM_NCDESTROY));
    }
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // An arbitrary value that is not a live handle is rejected as a parent.
    EXPECT_EQ(Child(reinterpret_cast<HWND>(0x12345), 0, 0, 1, 1), nullptr);
}

TEST_F(WindowLifecycleTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirstAndOwnedWindowsGoFirst)
{
    HWND top = Top(0, 0, 300, 300);
    HWND a = Child(top, 0, 0, 100, 100);
    HWND a1 = Child(a, 0, 0, 10, 10);
    // The popup names the child window a as its parent, but a child cannot own windows, so
    // ownership passes to a's top-level ancestor.
    HWND owned =
        CreateWindowEx(0, "TestWindow", "popup", WS_POPUP, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
    ASSERT_EQ(GetWindow(owned, GW_OWNER), top); // the owner is always a top-level window
    Log().clear();
    ASSERT_TRUE(DestroyWindow(top));
    // Owned windows are destroyed completely before their owner. WM_DESTROY then runs from parent
    // to child and WM_NCDESTROY from child to parent, so every window still has its whole subtree
    // during WM_DESTROY.
    EXPECT_EQ(
        Trace({{top, "top"}, {a, "a"}, {a1, "a1"}, {owned, "owned"}}, {WM_DESTROY, WM_NCDESTROY}),
        (std::vector<std::string>{"owned:WM_DESTROY", "owned:WM_NCDESTROY", "top:WM_DESTROY", "a:WM_DESTROY",
                                  "a1:WM_DESTROY", "a1:WM_NCDESTROY", "a:WM_NCDESTROY", "top:WM_NCDESTROY"}));
    for (HWND h : {top, a, a1, owned})
        EXPECT_FALSE(IsWindow(h));
    // Handles are never given out again.
    HWND again = Top(0, 0, 10, 10);
    for (HWND h : {top, a, a1, owned})
        EXPECT_NE(again, h);
}

TEST_F(WindowLifecycleTest, WindowDuringItsDestroyIsStillAWindowAndCannotBeDestroyedTwice)
{
    HWND top = Top(0, 0, 50, 50);
    bool aliveInDestroy = false;
    BOOL secondDestroy = TRUE;
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_DESTROY) {
            aliveInDestroy = IsWindow(h);
            // Calling DestroyWindow again while the window is already being destroyed must fail
            // rather than start a second teardown.
            secondDestroy = DestroyWindow(h);
        }
        return false;
    };
    DestroyWindow(top);
    EXPECT_TRUE(aliveInDestroy);
    EXPECT_FALSE(secondDestroy);
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(WindowLifecycleTest, ClientAreaLeavesRoomForFramesCaptionEdgesAndScrollBars)
{
    struct Case {
        DWORD Style, Ex;
        RECT Client; // in window coordinates
    } cases[] = {
        {WS_POPUP, 0, {0, 0, 200, 100}},
        {WS_POPUP | WS_BORDER, 0, {1, 1, 199, 99}},
        {WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 198, 98}},
        {WS_POPUP | WS_THICKFRAME, 0, {4, 4, 196, 96}},
        {WS_POPUP | WS_CAPTION, 0, {3, 23, 197, 97}},
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 183, 83}},
        {WS_POPUP | WS_BORDER | WS_VSCROLL, WS_EX_CLIENTEDGE, {3, 3, 180, 97}},
    };
    for (const Case& c : cases) {
        HWND h = Top(30, 40, 200, 100, c.Style, c.Ex);
        RECT client, window;
        GetClientRect(h, &client);
        GetWindowRect(h, &window);
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        // Offsets of the client origin inside the window rectangle. For example, WS_CAPTION gives
        // a 3-pixel frame plus a 20-pixel caption, hence {3, 23, 197, 97}, and each scroll bar
        // takes 17 pixels, hence 200 - 17 = 183. The last case adds 1 for the border and 2 for the
        // client edge, so the width is 200 - 3 - 17 = 180.
        RECT got{origin.X - window.Left, origin.Y - window.Top, origin.X - window.Left + client.Right,
                 origin.Y - window.Top + client.Bottom};
        EXPECT_EQ(got, c.Client) << "style " << std::hex << c.Style << " ex " << c.Ex;
        DestroyWindow(h);
    }
}

TEST_F(WindowLifecycleTest, PointsMapBetweenClientAreasAndTheScreen)
{
    HWND top = Top(100, 50, 300, 200, WS_POPUP | WS_BORDER | WS_VISIBLE);
    HWND child = Child(top, 10, 20, 100, 100, WS_CHILD | WS_VISIBLE | WS_BORDER);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    // The parent's client area starts at 101,51 inside its 1-pixel border. The child's window
    // therefore sits at 111,71 and its client area, inside its own border, at 112,72.
    EXPECT_EQ(p, (POINT{100 + 1 + 10 + 1, 50 + 1 + 20 + 1}));
    ScreenToClient(top, &p);
    // 112 - 101 = 11 and 72 - 51 = 21: the point is measured against the parent's client origin,
    // not its window corner.
    EXPECT_EQ(p, (POINT{11, 21}));
    POINT q[2] = {{0, 0}, {5, 5}};
    MapWindowPoints(child, top, q, 2);
    EXPECT_EQ(q[0], (POINT{11, 21}));
    EXPECT_EQ(q[1], (POINT{16, 26}));
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r, (RECT{111, 71, 211, 171}));
}

TEST_F(WindowLifecycleTest, ZOrderDecidesWhichWindowIsUnderAPoint)
{
    HWND top = Top(0, 0, 300, 300);
    HWND first = Child(top, 0, 0, 100, 100);
    HWND second = Child(top, 50, 50, 100, 100);
    // Children keep their creation order: the first is on top.
    EXPECT_EQ(GetWindow(top, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    // The point 60,60 lies inside both children, so the window higher in the z-order wins.
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), first);
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), second);
    ShowWindow(second, SW_HIDE);
    // Hidden windows are skipped by hit-testing.
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), first);
    EXPECT_EQ(WindowFromPoint(POINT{200, 200}), top);
    // The point is on the 800 by 600 screen but outside every window, so no window is returned.
    EXPECT_EQ(WindowFromPoint(POINT{700, 500}), nullptr);

    // Top-most windows stay above the others whatever is brought to the top.
    HWND topmost = Top(0, 0, 50, 50, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    HWND normal = Top(0, 0, 50, 50);
    SetWindowPos(normal, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // HWND_TOP raises the normal window only to the top of the non-topmost band.
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), topmost);
    // HWND_NOTOPMOST moves the window back into the normal band, where the following HWND_TOP can
    // lift another window above it.
    SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(normal, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), normal);

    // A layered window with WS_EX_TRANSPARENT lets the mouse through to what lies beneath; either
    // style alone does not.
    HWND picture = Top(0, 0, 50, 50, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_LAYERED);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), picture);
    SetWindowLong(picture, GWL_EXSTYLE, WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TRANSPARENT);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), normal);
    // Without WS_EX_LAYERED, WS_EX_TRANSPARENT alone does not let the point through.
    SetWindowLong(picture, GWL_EXSTYLE, WS_EX_TOPMOST | WS_EX_TRANSPARENT);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), picture);
}

TEST_F(WindowLifecycleTest, TheScreenIsOneMonitorWithItsWorkArea)
{
    HMONITOR m = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(m, nullptr);
    // The point 5000,10 is off the only monitor. MONITOR_DEFAULTTONULL then gives no monitor,
    // while MONITOR_DEFAULTTONEAREST falls back to the single one.
    EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTONEAREST), m);
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfo(m, &info));
    EXPECT_EQ(info.rcMonitor, (RECT{0, 0, 800, 600}));
    RECT work;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(info.rcWork, work);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
}

TEST_F(WindowLifecycleTest, TheSystemVersionIsAnsweredIntoAWholeRecord)
{
    OSVERSIONINFO info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    // A record that states a smaller size is refused untouched.
    OSVERSIONINFO shortInfo;
    // Twenty bytes is smaller than the full record, so the call must fail.
    shortInfo.dwOSVersionInfoSize = sizeof(DWORD) * 5;
    EXPECT_FALSE(GetVersionEx(&shortInfo));
    EXPECT_EQ(shortInfo.dwMajorVersion, 0u);
    EXPECT_FALSE(GetVersionEx(nullptr));
}

TEST_F(WindowLifecycleTest, FindAndEnumerateWindows)
{
    HWND top = Top(0, 0, 100, 100);
    SetWindowText(top, "Main form");
    HWND a = Child(top, 0, 0, 10, 10, WS_CHILD, 7);
    HWND b = Child(a, 0, 0, 10, 10, WS_CHILD, 8);
    HWND c = Child(top, 0, 0, 10, 10, WS_CHILD, 9);
    // The class is registered as "TestWindow", so the lowercase name also matching shows that
    // class lookup ignores case.
    EXPECT_EQ(FindWindow("testwindow", "Main form"), top);
    EXPECT_EQ(FindWindow(nullptr, "Nothing"), nullptr);
    EXPECT_EQ(GetDlgItem(top, 9), c);
    EXPECT_EQ(GetDlgCtrlID(b), 8);
    std::vector<HWND> seen;
    EnumChildWindows(
        top,
        [](HWND h, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // Enumeration is depth first: b, a grandchild through a, comes before c, a later child of top.
    EXPECT_EQ(seen, (std::vector<HWND>{a, b, c}));
    EXPECT_TRUE(IsChild(top, b));
    // c is a sibling of a, not one of its descendants.
    EXPECT_FALSE(IsChild(a, c));
    EXPECT_EQ(GetAncestor(b, GA_ROOT), top);
    EXPECT_EQ(GetParent(b), a);
}

// Subclassing: each procedure installed over another sees the messages first and hands them on.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
WNDPROC OuterPrevious = nullptr;
WNDPROC InnerPrevious = nullptr;
LRESULT InnerProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER + 1)
        Calls().push_back("inner");
    // Passes every message on to the procedure that was installed before InnerProc, which is
    // LoggingProc.
    return CallWindowProc(InnerPrevious, h, m, w, l);
}
LRESULT OuterProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER + 1) {
        Calls().push_back("outer");
        if (w == 1)
            return 42; // swallowed here
    }
    // Any message not swallowed above goes on to InnerProc, the procedure that was current when
    // OuterProc was installed.
    return CallWindowProc(OuterPrevious, h, m, w, l);
}

TEST_F(WindowLifecycleTest, SubclassedProceduresRunNewestFirstAndCanBeUndone)
{
    HWND h = Top(0, 0, 10, 10);
    // Each SetWindowLongPtr returns the procedure it replaces, so each subclass stores the link it
    // must call next.
    InnerPrevious =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(InnerProc)));
    OuterPrevious =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(OuterProc)));
    EXPECT_EQ(InnerPrevious, &LoggingProc);
    Calls().clear();
    Log().clear();
    SendMessage(h, WM_USER + 1, 0, 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"outer", "inner"}));
    EXPECT_EQ(Log().size(), 1u); // reached the class procedure too
    Calls().clear();
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 1, 0), 42);
    // With wParam 1 the outer procedure returns at once, so neither the inner procedure nor the
    // class procedure runs.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"outer"}));
    // Posted messages go through the subclass too.
    Calls().clear();
    PostMessage(h, WM_USER + 1, 0, 0);
    Pump();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"outer", "inner"}));
    // Putting LoggingProc back in one step removes both subclasses at once.
    SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(LoggingProc));
    Calls().clear();
    SendMessage(h, WM_USER + 1, 0, 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(WindowLifecycleTest, StylesChangeThroughWindowLongsWithNotifications)
{
    HWND h = Top(0, 0, 100, 100, WS_POPUP);
    Log().clear();
    // SetWindowLong returns the previous value, which is 0 because the window was created without
    // extended styles.
    LONG old = SetWindowLong(h, GWL_EXSTYLE, WS_EX_TRANSPARENT);
    EXPECT_EQ(old, 0);
    EXPECT_EQ(GetWindowLong(h, GWL_EXSTYLE), LONG(WS_EX_TRANSPARENT));
    EXPECT_EQ(Trace({{h, "h"}}), (std::vector<std::string>{"h:WM_STYLECHANGING", "h:WM_STYLECHANGED"}));
    // Visibility is not a style a program sets by hand.
    SetWindowLong(h, GWL_STYLE, LONG(WS_POPUP | WS_VISIBLE | WS_BORDER));
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_BORDER);
    SetWindowLongPtr(h, GWL_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtr(h, GWL_USERDATA), 1234);
}

TEST_F(WindowLifecycleTest, TextCrossesBetweenUtf8AndUtf16Windows)
{
    HWND ansi = Top(0, 0, 10, 10);
    SetWindowText(ansi, "獎品 list");
    char16_t wide[32];
    // The two CJK characters, the space and the four letters make 7 UTF-16 units. In UTF-8 the
    // same text takes 3 + 3 + 1 + 4 = 11 bytes.
    EXPECT_EQ(GetWindowTextW(ansi, wide, 32), 7);
    EXPECT_EQ(std::u16string(wide), u"獎品 list");
    EXPECT_EQ(GetWindowTextLength(ansi), 11); // bytes of UTF-8

    // A small buffer never gets half a character.
    char small[5];
    // A 5-byte buffer holds the first 3-byte character. Adding the second would need 3 more bytes
    // plus the terminator, so the copy stops at 3 bytes.
    EXPECT_EQ(GetWindowText(ansi, small, 5), 3);
    EXPECT_STREQ(small, "獎");

    WNDCLASSW wc;
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = u"WideTestWindow";
    // The static initializer runs RegisterClassW only once per process, so repeating the test does
    // not try to register the class twice.
    static bool registered = RegisterClassW(&wc) != 0;
    ASSERT_TRUE(registered);
    HWND uni = CreateWindowExW(0, u"WideTestWindow", u"抽獎", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_TRUE(IsWindowUnicode(uni));
    char buf[32];
    // On a Unicode window the narrow call converts the stored UTF-16 text to UTF-8.
    GetWindowText(uni, buf, 32);
    EXPECT_STREQ(buf, "抽獎");
    EXPECT_EQ(GetWindowTextLengthW(uni), 2);
}

TEST_F(WindowLifecycleTest, ClassesAreFoundWithoutRegardToCaseAndRegisteredOnce)
{
    WNDCLASS wc;
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = "testWINDOW";
    // Registration fails with 0 because the name matches the existing "TestWindow" class when case
    // is ignored.
    EXPECT_EQ(RegisterClass(&wc), 0);
    WNDCLASS info;
    ASSERT_TRUE(GetClassInfo(nullptr, "TESTWINDOW", &info));
    EXPECT_EQ(info.lpfnWndProc, &LoggingProc);
    HWND h = Top(0, 0, 10, 10);
    char name[32];
    GetClassName(h, name, 32);
    // GetClassName returns the spelling used at registration, not the spelling used in the lookup.
    EXPECT_STREQ(name, "TestWindow");
    DWORD style = GetClassLong(h, GCL_STYLE);
    SetClassLong(h, GCL_STYLE, LONG(style | CS_DROPSHADOW));
    // Class longs are stored once per class, so a new window of the same class sees the change.
    EXPECT_TRUE(GetClassLong(Top(0, 0, 1, 1), GCL_STYLE) & CS_DROPSHADOW); // shared by the class
    // The original class style is restored so that later tests do not see the drop shadow.
    SetClassLong(h, GCL_STYLE, LONG(style));
}

} // namespace
