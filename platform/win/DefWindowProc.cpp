// The default handling of messages: what a window does with a message its procedure passes on.

#include "platform/win/GdiInternal.h"
#include "platform/win/WindowInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace winlayer;

namespace {

// Returns the class's background brush, or null when the window has no class. A handle value from
// 1 to SYSTEM_COLOR_COUNT is read as a system colour index plus one: a stored value of 6 gives
// GetSysColorBrush(5). Larger values are used as real brush handles.
HBRUSH ClassBrush(const Window* w)
{
    if (!w->Class)
        return nullptr;
    HBRUSH b = w->Class->Info.hbrBackground;
    // (HBRUSH)(COLOR_x + 1) names a system colour.
    std::uintptr_t v = reinterpret_cast<std::uintptr_t>(b);
    // Zero fails the first test and falls through to return b, so a class without a background
    // brush yields null.
    if (v > 0 && v <= std::uintptr_t(SYSTEM_COLOR_COUNT))
        return GetSysColorBrush(int(v - 1));
    return b;
}

// Text comes in the character set of the window's procedure.
LRESULT SetText(Window* w, LPARAM lParam)
{
    // Unicode procedures pass UTF-16, which is converted to UTF-8 for storage. ANSI procedures'
    // bytes are stored as they come. A null lParam clears the text.
    if (w->Unicode)
        w->Text = lParam ? ToUtf8(reinterpret_cast<const char16_t*>(lParam)) : std::string();
    else
        w->Text = lParam ? std::string(reinterpret_cast<const char*>(lParam)) : std::string();
    // Only a style holding every bit of WS_CAPTION shows the text in a caption, so only such
    // windows get FrameDirty set.
    if ((w->Style & WS_CAPTION) == WS_CAPTION)
        w->FrameDirty = true;
    // The result is TRUE in every case, including a null string.
    return TRUE;
}

// size counts characters of the caller's buffer, terminator included. The result is the number of
// characters written, terminator excluded.
LRESULT GetText(Window* w, WPARAM size, LPARAM buffer)
{
    // A null buffer or zero size writes nothing, so the size - 1 below never underflows.
    if (!buffer || size == 0)
        return 0;
    if (w->Unicode) {
        // Converted from the stored UTF-8 on each call. With text "Hello" and size 4, three units
        // "Hel" are copied and 3 is returned.
        std::u16string t = ToUtf16(w->Text);
        std::size_t n = std::min<std::size_t>(t.size(), size - 1);
        std::memcpy(reinterpret_cast<char16_t*>(buffer), t.data(), n * sizeof(char16_t));
        reinterpret_cast<char16_t*>(buffer)[n] = 0;
        return LRESULT(n);
    }
    std::size_t n = std::min<std::size_t>(w->Text.size(), size - 1);
    // Backs up while the cut would fall on a UTF-8 continuation byte (10xxxxxx). For "aé" (bytes
    // 'a', 0xC3, 0xA9) and size 3, n starts at 2, byte 2 is a continuation byte, so n becomes 1
    // and only "a" is copied. The n < size test skips the check when the whole text fits.
    while (n > 0 && n < w->Text.size() && (static_cast<unsigned char>(w->Text[n]) & 0xC0) == 0x80)
        --n; // never half a character
    std::memcpy(reinterpret_cast<char*>(buffer), w->Text.data(), n);
    reinterpret_cast<char*>(buffer)[n] = 0;
    return LRESULT(n);
}

} // namespace

// The handle is resolved with W. An unknown handle gets 0 for every message, and so does any
// message not listed below.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = W(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    // The creation name becomes the initial text through SetText, read in the window's own
    // character set. TRUE lets creation go on.
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (cs && cs->lpszName)
            SetText(w, reinterpret_cast<LPARAM>(cs->lpszName));
        return TRUE;
    }
    case WM_NCCALCSIZE:
        DefaultNcCalcSize(w, reinterpret_cast<RECT*>(lParam));
        return 0;
    // GET_X_LPARAM and GET_Y_LPARAM keep the packed coordinates signed, so points left of or above
    // the screen origin stay negative.
    case WM_NCHITTEST:
        return DefaultNcHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
        DefaultNcPaint(w);
        return 0;
    // Flags the frame the same way as a text change, since activation changes how a full caption
    // is drawn.
    case WM_NCACTIVATE:
        if ((w->Style & WS_CAPTION) == WS_CAPTION)
            w->FrameDirty = true;
        return TRUE;
    case WM_NCLBUTTONDOWN:
        // Scroll bars track the press; borders and the caption size and move the window.
        NcMouseDown(w, LRESULT(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCLBUTTONUP:
        // The caption's buttons act on release.
        if (wParam == HTCLOSE)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        else if (wParam == HTMINBUTTON)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
        else if (wParam == HTMAXBUTTON)
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_NCLBUTTONDBLCLK: // a quick second press on a scroll bar is a press like the first
        // A double click on the caption of a window with a maximize box restores a maximized or
        // minimized window and maximizes any other. Other non-client areas ignore the double
        // click.
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            NcMouseDown(w, LRESULT(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        else if (wParam == HTCAPTION && (w->Style & WS_MAXIMIZEBOX))
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) || IsIconic(hwnd) ? SC_RESTORE : SC_MAXIMIZE,
                        lParam);
        return 0;
    // Fills the whole client area, in client coordinates, with the class brush. It returns 1 only
    // when something was painted, and 0 when there is no brush or no DC.
    case WM_ERASEBKGND: {
        HBRUSH b = ClassBrush(w);
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (!b || !dc)
            return 0;
        RECT r{0, 0, w->Client.Width(), w->Client.Height()};
        FillRect(dc, &r, b);
        return 1;
    }
    // BeginPaint and EndPaint are paired with no drawing between them, so a window that paints
    // nothing still completes its paint cycle.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT:
        return SetText(w, lParam);
    case WM_GETTEXT:
        return GetText(w, wParam, lParam);
    // Counts in the procedure's character set: UTF-16 code units for Unicode windows, stored bytes
    // otherwise.
    case WM_GETTEXTLENGTH:
        return w->Unicode ? LRESULT(ToUtf16(w->Text).size()) : LRESULT(w->Text.size());
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETREDRAW:
        w->Redraw = wParam != 0;
        return 0;
    // WM_SIZE follows any size or state change, with its kind taken from IsIconic and IsZoomed and
    // the client size packed into lParam.
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        if (!(wp->flags & SWP_NOSIZE) || (wp->flags & SWP_STATECHANGED))
            SendMessage(hwnd, WM_SIZE,
                        IsIconic(hwnd)   ? SIZE_MINIMIZED
                        : IsZoomed(hwnd) ? SIZE_MAXIMIZED
                                         : SIZE_RESTORED,
                        MAKELPARAM(w->Client.Width(), w->Client.Height()));
        // W is looked up again because the WM_SIZE handler may have destroyed the window. A null
        // result skips WM_MOVE.
        if (!(wp->flags & SWP_NOMOVE) && (w = W(hwnd)) != nullptr) {
            POINT o{0, 0};
            // The client origin is mapped to screen coordinates for a top-level window (null
            // target) and to the parent's client coordinates for a child.
            MapWindowPoints(hwnd, IsTopLevel(w) ? nullptr : w->Parent->Handle, &o, 1);
            SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(o.X, o.Y));
        }
        return 0;
    }
    // A child asks its parent first, and any nonzero answer from up the chain wins. Otherwise the
    // window is activated.
    case WM_MOUSEACTIVATE:
        if (!IsTopLevel(w)) {
            if (LRESULT r = SendMessage(w->Parent->Handle, WM_MOUSEACTIVATE, wParam, lParam))
                return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        return DefaultSetCursor(w, wParam, lParam);
    case WM_ACTIVATE:
        DefaultActivate(w, wParam);
        return 0;
    case WM_RBUTTONUP: {
        // Releasing the right button asks for the context menu at the pointer, in screen
        // coordinates.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.X, p.Y));
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Shift+F10 asks for the context menu from the keyboard: (-1, -1) leaves the place to
        // the window. F10 comes as a system key.
        if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0 && !(lParam & KF_ALTDOWN_BIT)) {
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
            return 0;
        }
        // Alt+F4 closes the top-level window found by Root, even when the key reaches a child.
        if (msg == WM_SYSKEYDOWN && wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT))
            SendMessage(Root(w)->Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCHAR:
        // Alt+Space asks the top-level window for its window menu.
        if (wParam == ' ')
            SendMessage(Root(w)->Handle, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return 0;
    case WM_KEYUP:
        // The menu key asks for the context menu when it is released.
        if (wParam == VK_APPS)
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
        return 0;
    case WM_MOUSEHWHEEL:
        // A window with a horizontal scroll bar scrolls a line per whole notch; others pass it
        // up like the wheel.
        if (GetWindowLong(hwnd, GWL_STYLE) & WS_HSCROLL) {
            // Integer division truncates toward zero. A delta of 240 gives 2 lines right, -120
            // gives 1 line left, and 60 gives 0, so a partial notch sends nothing and is not
            // carried over.
            const int notches = short(HIWORD(wParam)) / WHEEL_DELTA;
            // IsWindow is checked before each line because a scroll handler may destroy the
            // window.
            for (int i = 0; i < std::abs(notches) && IsWindow(hwnd); ++i)
                SendMessage(hwnd, WM_HSCROLL, notches > 0 ? SB_LINERIGHT : SB_LINELEFT, 0);
            // SB_ENDSCROLL closes the sequence only when at least one line was sent.
            if (notches != 0 && IsWindow(hwnd))
                SendMessage(hwnd, WM_HSCROLL, SB_ENDSCROLL, 0);
            return 0;
        }
        // Without WS_HSCROLL, a horizontal wheel travels to the parent exactly like a vertical
        // one.
        [[fallthrough]];
    // A top-level window is the end of the chain and answers 0.
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
        // Passed up to the parent until someone takes it.
        if (!IsTopLevel(w))
            return SendMessage(w->Parent->Handle, msg, wParam, lParam);
        return 0;
    // Capture is released only when this window holds it, so a capture held by another window is
    // left alone.
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    // The IME character is re-sent as WM_CHAR with the same parameters.
    case WM_IME_CHAR:
        return SendMessage(hwnd, WM_CHAR, wParam, lParam);
    case WM_SYSCOMMAND:
        // Masking with 0xFFF0 drops the low four bits, so any value carried there still selects
        // the same command.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        // Keyboard moving and sizing work only on a window in its normal state. The flag tells
        // NcKeyboardSizeMove whether to size (true) or move.
        case SC_MOVE:
        case SC_SIZE:
            if (!IsZoomed(hwnd) && !IsIconic(hwnd))
                NcKeyboardSizeMove(w, (wParam & 0xFFF0) == SC_SIZE);
            break;
        // The ' ' parameter is what the Alt+Space handler above sends. Only a top-level window
        // opens its system menu.
        case SC_KEYMENU:
            if (lParam == ' ' && IsTopLevel(w))
                OpenSystemMenu(w);
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

// The character set comes from each window's Unicode flag, not from the entry point, so both names
// behave the same.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
