// Focus, activation, mouse routing, capture, double clicks, key messages and key state.

#include "WindowTestSupport.h"

#include "platform/win/PopupWindows.h"

using namespace wintest;

namespace {

// Adds input helpers on top of the backend's synthetic input. Press moves the pointer before
// pressing so the press lands at the given point. Press and Release both pump, so their messages
// are handled before the caller reads the log. Button 1 is used below for the right button.
class WindowInputTest : public WindowTest {
protected:
    void Press(POINT screen, int button = 0)
    {
        InputMouseMove(screen);
        InputMouseButton(screen, button, true);
        Pump();
    }
    void Release(POINT screen, int button = 0)
    {
        InputMouseButton(screen, button, false);
        Pump();
    }
    // Key only queues and does not pump, so several keys can wait in the queue before any is
    // handled; the type-ahead tests depend on this.
    void Key(UINT vk, bool down) { InputKey(vk, down); }
};

// SetFocus returns the previous focus, and each window is told the other's handle in WParam.
// Setting the focus to the window that already has it sends no message.
TEST_F(WindowInputTest, SetFocusSendsKillFocusThenSetFocusWithTheOtherWindowInWParam)
{
    HWND top = Top(0, 0, 200, 200);
    HWND a = Child(top, 0, 0, 50, 50);
    HWND b = Child(top, 60, 0, 50, 50);
    SetFocus(a);
    Log().clear();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(Trace({{a, "a"}, {b, "b"}}, {WM_KILLFOCUS, WM_SETFOCUS}),
              (std::vector<std::string>{"a:WM_KILLFOCUS", "b:WM_SETFOCUS"}));
    // Returns the first logged entry with the given message, or an empty Entry if none was logged.
    auto focus = [](UINT m) {
        for (const Entry& e : Log())
            if (e.Msg == m)
                return e;
        return Entry{};
    };
    EXPECT_EQ(reinterpret_cast<HWND>(focus(WM_KILLFOCUS).WParam), b);
    EXPECT_EQ(reinterpret_cast<HWND>(focus(WM_SETFOCUS).WParam), a);
    EXPECT_EQ(GetFocus(), b);
    Log().clear();
    SetFocus(b); // no change, no messages
    EXPECT_TRUE(Log().empty());
}

// If the window losing the focus moves it elsewhere during WM_KILLFOCUS, that new target wins, and
// the original target never gets WM_SETFOCUS.
TEST_F(WindowInputTest, FocusMovedInsideKillFocusWinsOverTheOriginalTarget)
{
    HWND top = Top(0, 0, 200, 200);
    HWND editor = Child(top, 0, 0, 50, 50);
    HWND grid = Child(top, 60, 0, 50, 50);
    HWND other = Child(top, 120, 0, 50, 50);
    SetFocus(editor);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (h == editor && m == WM_KILLFOCUS)
            SetFocus(grid);
        return false;
    };
    Log().clear();
    SetFocus(other);
    EXPECT_EQ(GetFocus(), grid);
    EXPECT_EQ(Trace({{editor, "editor"}, {grid, "grid"}, {other, "other"}}, {WM_KILLFOCUS, WM_SETFOCUS}),
              (std::vector<std::string>{"editor:WM_KILLFOCUS", "grid:WM_SETFOCUS"}));
    for (const Entry& e : Log()) {
        if (e.Msg == WM_SETFOCUS) {
            // The grid is told that the focus came from the editor, because other never had it.
            EXPECT_EQ(reinterpret_cast<HWND>(e.WParam), editor);
        }
    }
}

// Activating another top-level window sends the deactivation pair to the old window, then the
// activation pair to the new one, and only after that moves the focus from the old child.
TEST_F(WindowInputTest, ActivationMessagesComeBeforeTheFocusChange)
{
    HWND first = Top(0, 0, 100, 100);
    HWND firstChild = Child(first, 0, 0, 20, 20);
    HWND second = Top(200, 0, 100, 100);
    SetFocus(firstChild);
    ASSERT_EQ(GetActiveWindow(), first);
    Log().clear();
    SetActiveWindow(second);
    EXPECT_EQ(
        Trace({{first, "first"}, {firstChild, "firstChild"}, {second, "second"}},
              {WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}),
        (std::vector<std::string>{"first:WM_NCACTIVATE", "first:WM_ACTIVATE", "second:WM_NCACTIVATE",
                                  "second:WM_ACTIVATE", "firstChild:WM_KILLFOCUS", "second:WM_SETFOCUS"}));
    EXPECT_EQ(GetFocus(), second);
    // Focusing a child of an inactive window activates it without passing the focus through it.
    Log().clear();
    SetFocus(firstChild);
    // The active window follows the top-level window of the child that took the focus.
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(Trace({{first, "first"}, {firstChild, "firstChild"}, {second, "second"}}, {WM_SETFOCUS}),
              (std::vector<std::string>{"firstChild:WM_SETFOCUS"}));
}

// A click on the form while a topmost popup is active first asks the form with WM_MOUSEACTIVATE,
// then deactivates the popup and activates the form, and only then delivers the press.
TEST_F(WindowInputTest, ClickOutsideAnActivePopupDeactivatesItBeforeThePressArrives)
{
    HWND form = Top(0, 0, 300, 300);
    HWND popup = Top(50, 50, 100, 100, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    ASSERT_EQ(GetActiveWindow(), popup);
    Log().clear();
    Press(POINT{250, 250});
    EXPECT_EQ(Trace({{form, "form"}, {popup, "popup"}}, {WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}),
              (std::vector<std::string>{"form:WM_MOUSEACTIVATE", "popup:WM_ACTIVATE", "form:WM_ACTIVATE",
                                        "form:WM_LBUTTONDOWN"}));
    EXPECT_EQ(GetActiveWindow(), form);
    Release(POINT{250, 250});

    // A window may refuse activation and eat the click.
    SetActiveWindow(popup);
    // Answering MA_NOACTIVATEANDEAT keeps the popup active and discards the press, so the form
    // never sees WM_LBUTTONDOWN.
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (h == form && m == WM_MOUSEACTIVATE) {
            r = MA_NOACTIVATEANDEAT;
            return true;
        }
        return false;
    };
    Log().clear();
    Press(POINT{250, 250});
    EXPECT_EQ(GetActiveWindow(), popup);
    EXPECT_TRUE(Trace({{form, "form"}}, {WM_LBUTTONDOWN}).empty());
}

// While it holds the capture, the button gets the move and the release at (300, 300) in its own
// client coordinates: 300 less its left edge of 10 gives 290, as long as the top window's client
// sits at the screen origin.
TEST_F(WindowInputTest, CapturedWindowGetsMovesAndTheReleaseOutsideItself)
{
    HWND top = Top(0, 0, 400, 400);
    HWND button = Child(top, 10, 10, 50, 20);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (h == button && m == WM_LBUTTONDOWN)
            SetCapture(h);
        if (h == button && m == WM_LBUTTONUP)
            ReleaseCapture();
        return false;
    };
    Press(POINT{20, 20});
    EXPECT_EQ(GetCapture(), button);
    Log().clear();
    InputMouseMove(POINT{300, 300});
    Release(POINT{300, 300});
    std::vector<Entry> mouse;
    for (const Entry& e : Log())
        if (e.Msg == WM_MOUSEMOVE || e.Msg == WM_LBUTTONUP)
            mouse.push_back(e);
    ASSERT_EQ(mouse.size(), 2u);
    for (const Entry& e : mouse) {
        EXPECT_EQ(e.Hwnd, button);
        EXPECT_EQ(GET_X_LPARAM(e.LParam), 290); // client coordinates, outside the window
    }
    EXPECT_TRUE(mouse[0].WParam & MK_LBUTTON);
    // The release carries the key state after the change, so the left button is no longer in it.
    EXPECT_FALSE(mouse[1].WParam & MK_LBUTTON);
    EXPECT_EQ(GetCapture(), nullptr);
    // The ReleaseCapture inside the button-up handler sends WM_CAPTURECHANGED exactly once.
    EXPECT_EQ(Trace({{button, "button"}}, {WM_CAPTURECHANGED}),
              (std::vector<std::string>{"button:WM_CAPTURECHANGED"}));
}

// A second press becomes WM_LBUTTONDBLCLK only for a class with the double-click style, only
// within the double-click time, and only near the first press. In the cases, a 100 ms gap passes
// and 600 ms fails; a 2-pixel shift passes and 5 pixels fails.
TEST_F(WindowInputTest, DoubleClicksNeedTheClassStyleAndATimelySecondPressNearTheFirst)
{
    struct Case {
        const char* Class;
        std::uint64_t Gap;
        int Dx;
        bool Double;
    } cases[] = {
        {"TestWindow", 100, 0, true},       {"TestWindow", 100, 2, true},
        {"TestWindow", 600, 0, false}, // too slow
        {"TestWindow", 100, 5, false}, // too far
        {"TestWindowNoDbl", 100, 0, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh window of the named class at the same screen spot.
        HWND h = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE, 0, c.Class);
        Press(POINT{50, 50});
        Release(POINT{50, 50});
        Advance(c.Gap);
        Log().clear();
        Press(POINT{50 + c.Dx, 50});
        Release(POINT{50 + c.Dx, 50});
        std::vector<std::string> expected{c.Double ? "h:WM_LBUTTONDBLCLK" : "h:WM_LBUTTONDOWN",
                                          "h:WM_LBUTTONUP"};
        EXPECT_EQ(Trace({{h, "h"}}, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP}), expected)
            << c.Class << " gap " << c.Gap << " dx " << c.Dx;
        // A third press starts over.
        if (c.Double) {
            Log().clear();
            Advance(50);
            Press(POINT{50, 50});
            EXPECT_EQ(Trace({{h, "h"}}, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
                      (std::vector<std::string>{"h:WM_LBUTTONDOWN"}));
            Release(POINT{50, 50});
        }
        DestroyWindow(h);
        // Waiting a second after the window is destroyed stops the next case's first press from
        // pairing with this case's presses.
        Advance(1000);
    }
}

// GetKeyState reports the keyboard as it was for the message being handled, while GetAsyncKeyState
// reports the present state. Six events are queued before any pumping.
TEST_F(WindowInputTest, KeyStateIsThatOfTheMessageBeingHandled)
{
    HWND h = Top(0, 0, 100, 100);
    SetFocus(h);
    std::vector<bool> shiftSeen;
    CurrentHandler() = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (m == WM_KEYDOWN && w == 'A')
            shiftSeen.push_back(GetKeyState(VK_SHIFT) < 0);
        return false;
    };
    // Both presses are queued before either is handled: the shift arrives in between.
    Key('A', true);
    Key('A', false);
    Key(VK_SHIFT, true);
    Key('A', true);
    Key('A', false);
    Key(VK_SHIFT, false);
    // Shift is already released again by now, so only the per-message state can tell the two A
    // presses apart.
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) == 0);
    Pump();
    // The first A was handled with Shift up and the second with Shift down, and the characters
    // follow the same state.
    EXPECT_EQ(shiftSeen, (std::vector<bool>{false, true}));
    std::u16string chars;
    for (const Entry& e : Log())
        if (e.Msg == WM_CHAR)
            chars.push_back(char16_t(e.WParam));
    EXPECT_EQ(chars, u"aA");
}

// TranslateMessage must turn each key, with the listed modifiers held, into the expected WM_CHAR.
// Control letters give their control codes (Ctrl+C gives 3), Ctrl+Enter gives a line feed, and
// keys without a character, such as arrows and function keys, give none.
TEST_F(WindowInputTest, TranslateMessageMakesCharactersAndControlCharacters)
{
    HWND h = Top(0, 0, 100, 100);
    SetFocus(h);
    struct Case {
        std::vector<UINT> Held;
        UINT Vk;
        char16_t Char;
    } cases[] = {
        {{}, 'Q', u'q'},
        {{VK_SHIFT}, '1', u'!'},
        {{VK_CONTROL}, 'C', 3},
        {{VK_CONTROL}, 'V', 22},
        {{VK_CONTROL}, 'X', 24},
        {{}, VK_RETURN, 13},
        {{VK_CONTROL}, VK_RETURN, 10},
        {{}, VK_ESCAPE, 27},
        {{}, VK_BACK, 8},
        {{}, VK_TAB, 9},
        {{}, VK_DECIMAL, u'.'},
        {{VK_SHIFT}, VK_OEM_7, u'"'},
        {{}, VK_LEFT, 0},
        {{}, VK_F2, 0},
    };
    for (const Case& c : cases) {
        Log().clear();
        // Modifiers go down before the key and come up after it, and the whole sequence is pumped
        // once.
        for (UINT k : c.Held)
            Key(k, true);
        Key(c.Vk, true);
        Key(c.Vk, false);
        for (UINT k : c.Held)
            Key(k, false);
        Pump();
        std::u16string got;
        for (const Entry& e : Log())
            if (e.Msg == WM_CHAR)
                got.push_back(char16_t(e.WParam));
        // A zero Char in the table means that no WM_CHAR may appear at all.
        EXPECT_EQ(got, c.Char ? std::u16string(1, c.Char) : std::u16string()) << "vk " << c.Vk;
    }
}

// Checks the lParam bits of key messages. Keypad decimal (down, repeat, up), Down (down, up) and
// Alt wrapped around Down (four messages) give nine key messages.
TEST_F(WindowInputTest, KeyDataCarriesScanCodeExtendedAltAndTransitionBits)
{
    HWND h = Top(0, 0, 100, 100);
    SetFocus(h);
    Key(VK_DECIMAL, true);
    Key(VK_DECIMAL, true); // auto-repeat
    Key(VK_DECIMAL, false);
    Key(VK_DOWN, true);
    Key(VK_DOWN, false);
    Key(VK_MENU, true);
    Key(VK_DOWN, true);
    Key(VK_DOWN, false);
    Key(VK_MENU, false);
    Pump();
    std::vector<Entry> keys;
    for (const Entry& e : Log())
        if (e.Msg >= WM_KEYDOWN && e.Msg <= WM_SYSKEYUP && e.Msg != WM_CHAR && e.Msg != WM_SYSCHAR)
            keys.push_back(e);
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(keys[0].LParam & 0x400000, 0x400000); // keypad decimal: scan code bit 22
    EXPECT_EQ(keys[0].LParam & KF_REPEAT_BIT, 0);
    EXPECT_EQ(keys[1].LParam & KF_REPEAT_BIT, KF_REPEAT_BIT); // was down already
    EXPECT_NE(keys[2].LParam & KF_UP_BIT, 0);
    EXPECT_EQ(keys[3].Msg, UINT(WM_KEYDOWN));
    EXPECT_NE(keys[3].LParam & KF_EXTENDED_BIT, 0); // arrows of the editing block
    EXPECT_EQ(keys[5].Msg, UINT(WM_SYSKEYDOWN));    // Alt itself
    EXPECT_EQ(keys[6].Msg, UINT(WM_SYSKEYDOWN));    // Alt+Down
    EXPECT_NE(keys[6].LParam & KF_ALTDOWN_BIT, 0);
    // The last message is the release of Alt itself, which arrives as a system key-up.
    EXPECT_EQ(keys[8].Msg, UINT(WM_SYSKEYUP));
}

// Hiding the focus window and disabling it are each tried in turn. Neither moves the focus, and
// keys sent meanwhile reach neither the focus window nor its parent.
TEST_F(WindowInputTest, KeysForAHiddenOrDisabledFocusWindowAreDroppedAndTheFocusStays)
{
    HWND top = Top(0, 0, 200, 200);
    HWND editor = Child(top, 0, 0, 50, 50);
    SetFocus(editor);
    for (bool hide : {true, false}) {
        if (hide)
            ShowWindow(editor, SW_HIDE);
        else
            EnableWindow(editor, FALSE);
        EXPECT_EQ(GetFocus(), editor);
        Log().clear();
        Key('A', true);
        Key('A', false);
        Pump();
        EXPECT_TRUE(Trace({{editor, "editor"}, {top, "top"}}, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}).empty());
        // Both calls run in every round, so the editor is visible and enabled again whichever of
        // the two was changed.
        ShowWindow(editor, SW_SHOW);
        EnableWindow(editor, TRUE);
    }
    // Once restored, the same focus window takes keys again without being refocused.
    Log().clear();
    Key('A', true);
    Pump();
    EXPECT_EQ(Trace({{editor, "editor"}}, {WM_KEYDOWN}), (std::vector<std::string>{"editor:WM_KEYDOWN"}));
    Key('A', false);
}

// Keys typed ahead go to the window that has the focus when each is read, with the modifiers
// as they were when it was pressed: Enter in the first box moves the focus (as a dialog does),
// the keys after it, queued before it was handled, reach the second box; a window that opens
// and takes the focus gets the keys queued behind the key that opened it, and closing it hands
// the rest back. No key goes to a closed window or is lost.
TEST_F(WindowInputTest, KeysTypedAheadGoToTheFocusOfTheMomentTheyAreRead)
{
    HWND top = Top(0, 0, 300, 200);
    HWND first = Child(top, 0, 0, 50, 50);
    HWND second = Child(top, 60, 0, 50, 50);
    HWND dialog = nullptr;
    SetFocus(first);
    CurrentHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (m != WM_KEYDOWN)
            return false;
        if (h == first && w == VK_RETURN)
            SetFocus(second);
        else if (h == second && w == VK_F4 && !dialog) {
            dialog = Top(50, 50, 100, 100);
            SetFocus(dialog);
        } else if (h == dialog && w == VK_ESCAPE) {
            dialog = nullptr;
            DestroyWindow(h);
            SetFocus(second);
        }
        return false;
    };
    // Everything queued before anything is handled, as a fast typist or a program sending keys
    // does.
    for (UINT vk : {UINT('A'), UINT(VK_RETURN), UINT(VK_SHIFT), UINT('B'), UINT(VK_SHIFT), UINT('C'),
                    UINT(VK_F4), UINT('D'), UINT(VK_ESCAPE), UINT('E')}) {
        // Shift is pressed when it is up and released when it is down, so the two Shift entries
        // bracket B; every other key is pressed and released in turn. This relies on the
        // asynchronous state already following the queued input.
        const bool modifier = vk == VK_SHIFT;
        const bool down = !modifier || !(GetAsyncKeyState(VK_SHIFT) & 0x8000);
        Key(vk, down);
        if (!modifier)
            Key(vk, false);
    }
    Pump();
    // Characters are grouped by the window that received them. A recipient other than the three
    // known windows must be the dialog, which has already been destroyed by the time the log is
    // read.
    std::map<HWND, std::u16string> typed;
    HWND seenDialog = nullptr;
    for (const Entry& e : Log())
        if (e.Msg == WM_CHAR) {
            if (e.Hwnd != first && e.Hwnd != second && e.Hwnd != top)
                seenDialog = e.Hwnd;
            typed[e.Hwnd].push_back(char16_t(e.WParam));
        }
    // The carriage return of Enter still goes to first, whose key-down produced it, even though
    // the focus had moved by then.
    EXPECT_EQ(typed[first], u"a\r");
    EXPECT_EQ(typed[second], u"Bce") << "Shift held for B alone";
    ASSERT_NE(seenDialog, nullptr) << "the window opened by F4 got the key behind it";
    EXPECT_EQ(typed[seenDialog], u"d") << "the character of the Esc that closed it is dropped with it";
    EXPECT_FALSE(IsWindow(seenDialog));
    EXPECT_EQ(GetFocus(), second);
}

// A press on a disabled child goes to its enabled parent. A press on a disabled top-level window
// goes to no window and makes exactly one beep through the backend.
TEST_F(WindowInputTest, DisabledChildPassesClicksToItsParentAndDisabledTopLevelBeeps)
{
    HWND top = Top(0, 0, 200, 200);
    HWND child = Child(top, 0, 0, 50, 50);
    EnableWindow(child, FALSE);
    Log().clear();
    Press(POINT{10, 10});
    Release(POINT{10, 10});
    EXPECT_EQ(Trace({{top, "top"}, {child, "child"}}, {WM_LBUTTONDOWN}),
              (std::vector<std::string>{"top:WM_LBUTTONDOWN"}));
    EnableWindow(top, FALSE);
    Log().clear();
    Press(POINT{100, 100});
    Release(POINT{100, 100});
    EXPECT_TRUE(Trace({{top, "top"}}, {WM_LBUTTONDOWN}).empty());
    EXPECT_EQ(Backend_->Beeps.size(), 1u);
}

TEST_F(WindowInputTest, HitTestingFindsFrameCaptionScrollBarsAndClient)
{
    // The window's top-left is at (100, 100). Points one pixel inside the edges and corners give
    // the sizing codes, the caption near the right gives the close box, the body near the right
    // gives the vertical bar, and a point just outside the window gives HTNOWHERE.
    HWND h =
        Top(100, 100, 200, 150, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_VSCROLL | WS_SYSMENU);
    struct Case {
        int X, Y;
        LRESULT Hit;
    } cases[] = {
        {100 + 100, 100 + 1, HTTOP},
        {100 + 1, 100 + 1, HTTOPLEFT},
        {100 + 199, 100 + 149, HTBOTTOMRIGHT},
        {100 + 1, 100 + 75, HTLEFT},
        {100 + 50, 100 + 10, HTCAPTION},
        {100 + 190, 100 + 10, HTCLOSE},
        {100 + 190, 100 + 75, HTVSCROLL},
        {100 + 50, 100 + 75, HTCLIENT},
        {99, 99, HTNOWHERE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(c.X, c.Y)), c.Hit) << c.X << "," << c.Y;
}

// TME_LEAVE posts one WM_MOUSELEAVE when the pointer leaves a, and none for a move inside it.
// Tracking then stays off until it is asked for again, so a second exit posts nothing.
TEST_F(WindowInputTest, MouseLeaveIsPostedWhenTheMouseLeavesATrackedWindow)
{
    HWND top = Top(0, 0, 200, 200);
    HWND a = Child(top, 0, 0, 50, 50);
    InputMouseMove(POINT{10, 10});
    Pump();
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = a;
    ASSERT_TRUE(TrackMouseEvent(&tme));
    Log().clear();
    InputMouseMove(POINT{20, 20});
    Pump();
    EXPECT_TRUE(Trace({{a, "a"}}, {WM_MOUSELEAVE}).empty());
    InputMouseMove(POINT{100, 100});
    Pump();
    EXPECT_EQ(Trace({{a, "a"}}, {WM_MOUSELEAVE}), (std::vector<std::string>{"a:WM_MOUSELEAVE"}));
    InputMouseMove(POINT{10, 10});
    InputMouseMove(POINT{100, 100});
    Pump();
    EXPECT_EQ(Trace({{a, "a"}}, {WM_MOUSELEAVE}).size(), 1u); // tracking ended with the first leave
}

TEST_F(WindowInputTest, SetCursorAsksParentsFirstThenUsesTheClassCursor)
{
    HWND top = Top(0, 0, 200, 200);
    HWND child = Child(top, 0, 0, 50, 50);
    HCURSOR hand = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_HAND));
    ASSERT_NE(hand, nullptr);
    // Loading a shared system cursor twice yields the same handle, so the checks below can compare
    // handles for equality.
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(IDC_HAND)), hand);
    // The parent answers WM_SETCURSOR on behalf of the child and returns TRUE, which keeps the
    // child's class cursor from being used.
    CurrentHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT& r) {
        if (h == top && m == WM_SETCURSOR && reinterpret_cast<HWND>(w) == child) {
            SetCursor(hand);
            r = TRUE;
            return true;
        }
        return false;
    };
    InputMouseMove(POINT{10, 10});
    Pump();
    EXPECT_EQ(GetCursor(), hand);
    InputMouseMove(POINT{100, 100}); // over the parent: the arrow
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW)));
}

// The wheel goes to the window under the pointer, focused or not, and up to its parents; the
// focus window takes it while the mouse is captured or when the pointer is over no window.
TEST_F(WindowInputTest, WheelGoesToTheWindowUnderThePointerAndUpToItsParents)
{
    HWND top = Top(0, 0, 200, 200);
    HWND child = Child(top, 0, 0, 50, 50);
    HWND other = Child(top, 100, 100, 50, 50);
    struct Case {
        const char* What;
        HWND Focus, Captured;
        POINT At;
        std::vector<std::string> Expected;
    };
    // Each case sets where the focus and the capture are, and lists the windows expected to see
    // the wheel, innermost first and ending at top.
    const Case Cases[] = {
        {"over another child", child, nullptr, {120, 120}, {"other:WM_MOUSEWHEEL", "top:WM_MOUSEWHEEL"}},
        {"over the focus", child, nullptr, {10, 10}, {"child:WM_MOUSEWHEEL", "top:WM_MOUSEWHEEL"}},
        {"over the parent", child, nullptr, {150, 50}, {"top:WM_MOUSEWHEEL"}},
        {"over no window", child, nullptr, {500, 500}, {"child:WM_MOUSEWHEEL", "top:WM_MOUSEWHEEL"}},
        {"captured", child, other, {120, 120}, {"child:WM_MOUSEWHEEL", "top:WM_MOUSEWHEEL"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        SetFocus(C.Focus);
        if (C.Captured)
            SetCapture(C.Captured);
        Log().clear();
        InputMouseWheel(C.At, -WHEEL_DELTA);
        Pump();
        // The capture is released after each case so that the next case starts uncaptured.
        ReleaseCapture();
        EXPECT_EQ(Trace({{top, "top"}, {child, "child"}, {other, "other"}}, {WM_MOUSEWHEEL}), C.Expected);
        EXPECT_EQ(GetFocus(), C.Focus);
        for (const Entry& e : Log()) {
            if (e.Msg == WM_MOUSEWHEEL) {
                // Each window in the chain gets the same unscaled delta.
                EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(e.WParam), -WHEEL_DELTA);
            }
        }
    }
}

// The horizontal wheel goes where the wheel goes; a window with a horizontal scroll bar scrolls a
// line per notch (right for a positive delta), one without passes it up to its parent.
TEST_F(WindowInputTest, HorizontalWheelScrollsAWindowWithAHorizontalScrollBar)
{
    // The top window has a horizontal bar and the child has none, so the child passes each
    // horizontal wheel up to top, which turns it into line scrolls. A delta of 240 (two notches)
    // gives two SB_LINERIGHT, and -120 gives one SB_LINELEFT; each series ends with SB_ENDSCROLL.
    HWND top = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_HSCROLL);
    HWND child = Child(top, 0, 0, 50, 50);
    SetFocus(child);
    Log().clear();
    InputMouseHWheel(POINT{20, 20}, 2 * WHEEL_DELTA);
    InputMouseHWheel(POINT{20, 20}, -WHEEL_DELTA);
    Pump();
    std::vector<std::string> Got;
    for (const Entry& e : Log()) {
        const char* Who = e.Hwnd == top ? "top" : e.Hwnd == child ? "child" : "other";
        if (e.Msg == WM_MOUSEHWHEEL)
            Got.push_back(std::string(Who) + ":wheel " + std::to_string(GET_WHEEL_DELTA_WPARAM(e.WParam)));
        else if (e.Msg == WM_HSCROLL)
            Got.push_back(std::string(Who) + ":scroll " + std::to_string(LOWORD(e.WParam)));
    }
    const std::string Right = std::to_string(SB_LINERIGHT), Left = std::to_string(SB_LINELEFT),
                      End = std::to_string(SB_ENDSCROLL);
    EXPECT_EQ(Got, (std::vector<std::string>{"child:wheel 240", "top:wheel 240", "top:scroll " + Right,
                                             "top:scroll " + Right, "top:scroll " + End, "child:wheel -120",
                                             "top:wheel -120", "top:scroll " + Left, "top:scroll " + End}));
}

TEST_F(WindowInputTest, ScrollBarArrowsPagesAndThumbSendScrollMessages)
{
    // The bar's range is 0 to 99 with a page of 10, so the thumb can go from 0 to 90, which is 99
    // - 10 + 1.
    HWND h = Top(0, 0, 117, 217, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 0;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    std::vector<std::pair<int, int>> scrolls;
    CurrentHandler() = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (m == WM_VSCROLL)
            scrolls.push_back({LOWORD(w), SHORT(HIWORD(w))});
        return false;
    };
    // Down arrow: the bar runs from x 100 to 117, arrows are 17 high.
    Press(POINT{108, 210});
    Release(POINT{108, 210});
    // A single click gives one line step and then SB_ENDSCROLL, both with position 0.
    EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    // Held down, the arrow repeats.
    scrolls.clear();
    // Holding for three 400 ms steps must give more than the two messages a single click produces,
    // so the arrow must have repeated.
    Press(POINT{108, 210});
    for (int i = 0; i < 3; ++i) {
        Advance(400);
        Pump();
    }
    Release(POINT{108, 210});
    EXPECT_GE(scrolls.size(), 4u);
    // Page area below the thumb.
    scrolls.clear();
    Press(POINT{108, 150});
    Release(POINT{108, 150});
    EXPECT_EQ(scrolls.front(), (std::pair<int, int>{SB_PAGEDOWN, 0}));
    // Thumb drag: from its top (at 17) to the bottom of the track.
    scrolls.clear();
    Press(POINT{108, 20});
    // Dragging far past the end of the track clamps the tracking position at the highest start,
    // 90.
    InputMouseMove(POINT{108, 500});
    Pump();
    SCROLLINFO track;
    track.fMask = SIF_TRACKPOS | SIF_POS;
    GetScrollInfo(h, SB_VERT, &track);
    EXPECT_EQ(track.nTrackPos, 90);
    EXPECT_EQ(track.nPos, 0); // the program moves the thumb itself
    Release(POINT{108, 500});
    // The drag reports SB_THUMBTRACK with the position; the release sends SB_THUMBPOSITION and
    // then SB_ENDSCROLL.
    EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{
                           {SB_THUMBTRACK, 90}, {SB_THUMBPOSITION, 90}, {SB_ENDSCROLL, 0}}));
}

// SetScrollInfo clamps the position to the start of the last page, here 49 - 20 + 1 = 30, and
// returns it. A bar that is needed takes the bar style and narrows the client by its width; a page
// as large as the range hides the bar and resets the position to 0.
TEST_F(WindowInputTest, ScrollInfoIsClampedAndAStandardBarHidesWhenNotNeeded)
{
    HWND h = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    RECT before;
    GetClientRect(h, &before);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = 49;
    si.nPage = 20;
    si.nPos = 45;
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 30); // the last page starts at 30
    EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
    RECT with;
    GetClientRect(h, &with);
    EXPECT_EQ(with.Right, before.Right - GetSystemMetrics(SM_CXVSCROLL));
    si.fMask = SIF_PAGE;
    si.nPage = 100;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    // ShowScrollBar forces the horizontal bar on even with no range set, taking its height off the
    // client.
    ShowScrollBar(h, SB_HORZ, TRUE);
    GetClientRect(h, &with);
    EXPECT_EQ(with.Bottom, before.Bottom - GetSystemMetrics(SM_CYHSCROLL));
}

// Dragging the bottom-right corner sends WM_SIZING with the edge code and a proposed rectangle,
// which the handler may change; the window takes whatever rectangle the handler leaves.
TEST_F(WindowInputTest, DraggingABorderResizesThroughSizingWithLimitsAndEscPutsItBack)
{
    HWND h = Top(100, 100, 200, 150, WS_POPUP | WS_VISIBLE | WS_THICKFRAME);
    std::vector<WPARAM> edges;
    CurrentHandler() = [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT&) {
        if (m == WM_SIZING) {
            edges.push_back(w);
            auto* r = reinterpret_cast<RECT*>(l);
            r->Right = std::min(r->Right, 100 + 260); // the window keeps itself at most 260 wide
        }
        return false;
    };
    Press(POINT{100 + 199, 100 + 149});
    InputMouseMove(POINT{100 + 299, 100 + 199});
    Pump();
    RECT r;
    GetWindowRect(h, &r);
    // The pointer moved 100 right and 50 down, so the proposed right edge of 400 is cut to 360
    // while the bottom follows freely to 300.
    EXPECT_EQ(r, (RECT{100, 100, 360, 300}));
    EXPECT_EQ(edges, (std::vector<WPARAM>{WMSZ_BOTTOMRIGHT}));
    // Below the smallest size the system allows, the edge stops.
    InputMouseMove(POINT{0, 0});
    Pump();
    GetWindowRect(h, &r);
    EXPECT_EQ(r.Width(), GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(r.Height(), GetSystemMetrics(SM_CYMINTRACK));
    // Esc during the drag restores the rectangle from before the drag and ends the sizing loop, so
    // WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE are logged once each.
    InputKey(VK_ESCAPE, true);
    InputKey(VK_ESCAPE, false);
    Pump();
    GetWindowRect(h, &r);
    EXPECT_EQ(r, (RECT{100, 100, 300, 250}));
    EXPECT_EQ(Trace({{h, "h"}}, {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}).size(), 2u);
    // After Esc the release is an ordinary one.
    Release(POINT{0, 0});
    // A message sent by the program starts it as well (a size grip drawn in the client area).
    ReleaseCapture();
    // Sending WM_NCLBUTTONDOWN with HTBOTTOMRIGHT starts the same sizing loop. Moving from (150,
    // 150) to (170, 160) adds 20 to the width and 10 to the height.
    SendMessage(h, WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, MAKELPARAM(150, 150));
    InputMouseMove(POINT{170, 160});
    Release(POINT{170, 160});
    GetWindowRect(h, &r);
    EXPECT_EQ(r, (RECT{100, 100, 320, 260}));
}

// A press on the caption followed by a move of 20 right and 30 down shifts the whole window by
// that much. A press 8 pixels in from the right edge hits the close box, which closes the window
// only on release.
TEST_F(WindowInputTest, CaptionDragMovesTheWindowAndItsCloseButtonClosesIt)
{
    HWND h = Top(100, 100, 200, 150, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    Press(POINT{150, 110});
    InputMouseMove(POINT{170, 140});
    Release(POINT{170, 140});
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r, (RECT{120, 130, 320, 280}));
    Press(POINT{r.Right - 8, r.Top + 10});
    ASSERT_TRUE(IsWindow(h));
    Release(POINT{r.Right - 8, r.Top + 10});
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowInputTest, CaptionButtonsAndDoubleClickFollowTheWindowStyles)
{
    const int bw = GetSystemMetrics(SM_CXSIZE);
    HWND h = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND plain = Top(100, 400, 300, 150, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    // Gives the centre of the caption button a given number of places from the right. Horizontally
    // it starts inside the frame with a 2-pixel margin, steps one button width plus 2 per place,
    // and takes half a button. Vertically it is the middle of the caption below the frame.
    auto buttonAt = [&](HWND w, int fromRight) {
        RECT r;
        GetWindowRect(w, &r);
        int b = GetSystemMetrics(SM_CXFRAME);
        return POINT{r.Right - b - 2 - fromRight * (bw + 2) - bw / 2,
                     r.Top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    };
    struct Case {
        HWND Window;
        int FromRight;
        LRESULT Hit;
    } cases[] = {
        {h, 0, HTCLOSE},   {h, 1, HTMAXBUTTON},   {h, 2, HTMINBUTTON},
        {h, 4, HTCAPTION}, {plain, 1, HTCAPTION}, // no boxes asked for
    };
    for (const Case& c : cases) {
        POINT p = buttonAt(c.Window, c.FromRight);
        EXPECT_EQ(SendMessage(c.Window, WM_NCHITTEST, 0, MAKELPARAM(p.X, p.Y)), c.Hit) << c.FromRight;
    }
    RECT normal;
    GetWindowRect(h, &normal);
    // Each click waits a second first, so it never pairs with the previous click into a double
    // click.
    auto click = [&](POINT p) {
        Advance(1000);
        Press(p);
        Release(p);
    };
    click(buttonAt(h, 1));
    EXPECT_TRUE(IsZoomed(h));
    click(buttonAt(h, 1)); // now the restore button
    EXPECT_FALSE(IsZoomed(h));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r, normal);
    // A double click on the caption maximises and restores.
    POINT caption = buttonAt(h, 5);
    click(caption);
    Advance(50);
    Press(caption);
    Release(caption);
    EXPECT_TRUE(IsZoomed(h));
    // The point is taken again after maximising, because the caption moved with the window.
    caption = buttonAt(h, 5);
    click(caption);
    Advance(50);
    Press(caption);
    Release(caption);
    EXPECT_FALSE(IsZoomed(h));
    click(buttonAt(h, 2));
    EXPECT_TRUE(IsIconic(h));
    SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(h));
    // Without a maximise box the caption's double click does nothing.
    POINT plainCaption = buttonAt(plain, 3);
    click(plainCaption);
    Advance(50);
    Press(plainCaption);
    Release(plainCaption);
    EXPECT_FALSE(IsZoomed(plain));
}

TEST_F(WindowInputTest, AltSpaceOpensTheWindowMenuWithTheCommandsTheStylesAllow)
{
    HWND h = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND plain = Top(100, 400, 300, 150, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
    auto tap = [&](UINT vk) {
        Key(vk, true);
        Key(vk, false);
        Pump();
    };
    auto menu = [] { return FindWindow("#32768", nullptr); };
    // Holds Alt, taps Space and then lets Alt go, pumping between the steps, and returns the open
    // menu window if there is one.
    auto openMenu = [&](HWND w) {
        SetFocus(w);
        Key(VK_MENU, true);
        Pump();
        tap(VK_SPACE);
        Key(VK_MENU, false);
        Pump();
        return menu();
    };
    auto rectOf = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return r;
    };
    const RECT normal = rectOf(h);

    // The menu opens at the caption and has the keys; Esc closes it and changes nothing.
    HWND m = openMenu(h);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(IsWindowVisible(m));
    RECT mr = rectOf(m);
    // The menu opens just inside the left frame and within the caption's height.
    EXPECT_EQ(mr.Left, normal.Left + GetSystemMetrics(SM_CXFRAME));
    EXPECT_GT(mr.Top, normal.Top);
    EXPECT_LT(mr.Top, normal.Top + 40);
    Log().clear();
    tap(VK_ESCAPE);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_TRUE(Trace({{h, "h"}}, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR}).empty()); // the keys went to the menu
    EXPECT_EQ(rectOf(h), normal);

    // The underlined letters: maximise, restore, minimise.
    struct Case {
        UINT Letter;
        bool Zoomed, Iconic;
    } letters[] = {{'X', true, false}, {'R', false, false}, {'N', false, true}};
    // Each letter opens a fresh menu, which closes when the command runs; the window goes in turn
    // to maximised, restored and minimised.
    for (const Case& c : letters) {
        ASSERT_NE(openMenu(h), nullptr) << char(c.Letter);
        tap(c.Letter);
        EXPECT_EQ(menu(), nullptr) << char(c.Letter);
        EXPECT_EQ(bool(IsZoomed(h)), c.Zoomed) << char(c.Letter);
        EXPECT_EQ(bool(IsIconic(h)), c.Iconic) << char(c.Letter);
    }
    SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_EQ(rectOf(h), normal);

    // Move (the first enabled command, so Enter) with the arrows; Enter keeps the place.
    openMenu(h);
    tap(VK_RETURN);
    tap(VK_RIGHT);
    tap(VK_RIGHT);
    tap(VK_DOWN);
    tap(VK_RETURN);
    // Each arrow step is 8 pixels, so two Rights and one Down shift the window 16 right and 8
    // down.
    EXPECT_EQ(rectOf(h), (RECT{normal.Left + 16, normal.Top + 8, normal.Right + 16, normal.Bottom + 8}));
    // Esc puts it back.
    const RECT moved = rectOf(h);
    openMenu(h);
    // M chooses Move; the arrows then move the window, and Esc puts it back where it was.
    tap('M');
    tap(VK_LEFT);
    tap(VK_UP);
    EXPECT_NE(rectOf(h), moved);
    tap(VK_ESCAPE);
    EXPECT_EQ(rectOf(h), moved);
    // Size: the first arrow takes the edge, the next ones move it.
    openMenu(h);
    tap('S');
    tap(VK_RIGHT);
    tap(VK_RIGHT);
    tap(VK_DOWN); // the right edge still: down does nothing to it
    tap(VK_RETURN);
    // Only the second Right moves the edge, so the window grows by 8.
    EXPECT_EQ(rectOf(h), (RECT{moved.Left, moved.Top, moved.Right + 8, moved.Bottom}));
    // After the move, keys reach the window again.
    Log().clear();
    tap('A');
    EXPECT_FALSE(Trace({{h, "h"}}, {WM_KEYDOWN}).empty());

    // A window without minimise, maximise or sizing border: Move and Close only.
    openMenu(plain);
    // None of these letters names a command in this menu, so the menu stays open.
    tap('X');
    tap('S');
    tap('N');
    EXPECT_NE(menu(), nullptr); // no such commands
    EXPECT_FALSE(IsZoomed(plain));
    tap(VK_DOWN); // over the separator to Close
    tap(VK_RETURN);
    EXPECT_FALSE(IsWindow(plain));
    EXPECT_EQ(menu(), nullptr);
    // Alt+F4 closes from the menu too.
    openMenu(h);
    Key(VK_MENU, true);
    tap(VK_F4);
    Key(VK_MENU, false);
    Pump();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(menu(), nullptr);
}

// The caret inverts the pixels under it, so a shown caret reads as the background XORed with
// white. It is hidden from BeginPaint to EndPaint and shown again afterwards.
TEST_F(WindowInputTest, CaretIsDrawnInvertedAndHiddenWhileThePaintRuns)
{
    HWND h = Top(0, 0, 100, 100);
    Pump();
    HDC dc = GetDC(h);
    COLORREF before = GetPixel(dc, 10, 10);
    CreateCaret(h, nullptr, 2, 12);
    SetCaretPos(10, 5);
    EXPECT_EQ(GetPixel(dc, 10, 10), before); // hidden until shown
    ShowCaret(h);
    EXPECT_EQ(GetPixel(dc, 10, 10), before ^ 0xFFFFFF);
    COLORREF inPaint = CLR_INVALID;
    CurrentHandler() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(w, &ps);
            // Read through the DC obtained before painting, so the check sees the screen while the
            // caret is hidden for the paint.
            inPaint = GetPixel(dc, 10, 10);
            EndPaint(w, &ps);
            return true;
        }
        return false;
    };
    InvalidateRect(h, nullptr, FALSE);
    Pump();
    EXPECT_EQ(inPaint, before);
    EXPECT_EQ(GetPixel(dc, 10, 10), before ^ 0xFFFFFF);
    HideCaret(h);
    EXPECT_EQ(GetPixel(dc, 10, 10), before);
    DestroyCaret();
    ReleaseDC(h, dc);
}

// Destroying the focused, captured child gives the focus to its parent and drops the capture.
// Destroying the top-level window then leaves neither a focus nor an active window.
TEST_F(WindowInputTest, DestroyingTheFocusedChildGivesTheFocusToItsParent)
{
    HWND top = Top(0, 0, 200, 200);
    HWND child = Child(top, 0, 0, 50, 50);
    SetFocus(child);
    SetCapture(child);
    DestroyWindow(child);
    EXPECT_EQ(GetFocus(), top);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(top);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowInputTest, RightReleaseShiftF10AndTheMenuKeyAskForTheContextMenu)
{
    HWND top = Top(100, 100, 200, 200);
    HWND child = Child(top, 10, 20, 50, 50);
    SetFocus(child);
    Pump();
    // Pos is the position expected in LParam: the click point in screen coordinates, or (-1, -1)
    // for the keyboard cases.
    const struct {
        const char* Name;
        std::function<void()> Input;
        LPARAM Pos; // screen position expected in LParam
    } Cases[] = {
        {"right release at (5,6) of the child",
         [&] {
             // Button 1 is the right button. (115, 126) is (5, 6) in the child, whose client
             // begins at (110, 120) when top's client sits at (100, 100).
             Press(POINT{115, 126}, 1);
             Release(POINT{115, 126}, 1);
         },
         MAKELPARAM(115, 126)},
        {"Shift+F10",
         [&] {
             Key(VK_SHIFT, true);
             Key(VK_F10, true);
             Key(VK_F10, false);
             Key(VK_SHIFT, false);
             Pump();
         },
         MAKELPARAM(-1, -1)},
        {"the menu key",
         [&] {
             Key(VK_APPS, true);
             Key(VK_APPS, false);
             Pump();
         },
         MAKELPARAM(-1, -1)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Log().clear();
        Case.Input();
        // Asked once, of the window itself, then passed up to its parent.
        EXPECT_EQ(Trace({{top, "top"}, {child, "child"}}, {WM_CONTEXTMENU}),
                  (std::vector<std::string>{"child:WM_CONTEXTMENU", "top:WM_CONTEXTMENU"}));
        for (const Entry& e : Log()) {
            if (e.Msg == WM_CONTEXTMENU) {
                EXPECT_EQ(e.WParam, reinterpret_cast<WPARAM>(child));
                EXPECT_EQ(e.LParam, Case.Pos);
            }
        }
    }
    // F10 alone and a left release ask for nothing.
    Log().clear();
    Key(VK_F10, true);
    Key(VK_F10, false);
    Press(POINT{115, 126});
    Release(POINT{115, 126});
    EXPECT_TRUE(Trace({{top, "top"}, {child, "child"}}, {WM_CONTEXTMENU}).empty());
}

// Keys taken from the queue for a window the program does not run itself (a desktop's own
// dialog) come oldest first, each once, with the keyboard state following them as if read; the
// other messages stay for the program.
TEST_F(WindowInputTest, KeysTakenFromTheQueueComeInOrderOnceAndMoveTheKeyState)
{
    HWND top = Top(0, 0, 300, 200);
    SetFocus(top);
    Pump();
    Log().clear();
    Key('A', true);
    // A posted message that is not a key sits between the keys in the queue; TakeKeyInput must
    // skip it and leave it for the pump.
    PostMessage(top, WM_USER + 7, 0, 0);
    Key('A', false);
    Key(VK_SHIFT, true);
    Key('B', true);
    Key('B', false);
    Key(VK_SHIFT, false);
    // A character put in directly arrives as WM_CHAR without any key-down before it.
    InputChar(u'\u00e9');
    ASSERT_TRUE(KeyInputQueued());
    struct Expected {
        UINT Msg;
        WPARAM WParam;
        bool ShiftAfter;
    };
    const std::vector<Expected> Order = {
        {WM_KEYDOWN, 'A', false},       {WM_KEYUP, 'A', false}, {WM_KEYDOWN, VK_SHIFT, true},
        {WM_KEYDOWN, 'B', true},        {WM_KEYUP, 'B', true},  {WM_KEYUP, VK_SHIFT, false},
        {WM_CHAR, WPARAM(0xE9), false},
    };
    for (size_t i = 0; i < Order.size(); ++i) {
        SCOPED_TRACE(i);
        MSG m{};
        ASSERT_TRUE(TakeKeyInput(m));
        EXPECT_EQ(m.message, Order[i].Msg);
        EXPECT_EQ(m.wParam, Order[i].WParam);
        // The Shift state is checked after each take, so it must follow the taken messages one at
        // a time.
        EXPECT_EQ((GetKeyState(VK_SHIFT) & 0x8000) != 0, Order[i].ShiftAfter);
    }
    MSG none{};
    // Once the key messages are gone, nothing more is taken and none is reported as queued.
    EXPECT_FALSE(TakeKeyInput(none));
    EXPECT_FALSE(KeyInputQueued());
    Pump();
    std::vector<UINT> read;
    for (const Entry& e : Log())
        if (e.Hwnd == top &&
            (e.Msg == WM_KEYDOWN || e.Msg == WM_KEYUP || e.Msg == WM_CHAR || e.Msg == WM_USER + 7))
            read.push_back(e.Msg);
    EXPECT_EQ(read, std::vector<UINT>{WM_USER + 7}) << "no key read twice; the posted message kept";
}

} // namespace
