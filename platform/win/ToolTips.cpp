// The tool tip window class and the balloon tips of edit controls.

#include "platform/win/CommCtrl.h"

#include "platform/win/Colors.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/RichEdit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Timer ids on the tip window, told apart in TipProc's WM_TIMER. The show timer waits out the
// initial or reshow delay for the hot tool. The pop timer hides a hover tip after its auto-pop
// time.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kCheckTimer = 3; // while a hover tip is up: is the mouse still on its tool?
// It is added to the window's height, above the body or below it, and is also the stem's width
// where it joins the body in Paint.
constexpr int kStem = 12;           // height of a balloon's stem

// One registered tool, found again by its owner Hwnd and Id together. Rect is in client
// coordinates of the tool window. With TTF_IDISHWND that window's whole client area is used
// instead. A Callback tool keeps no text and is asked for it each time through TTN_GETDISPINFOA.
struct Tool {
    UINT Flags = 0;
    HWND Hwnd = nullptr;
    UINT_PTR Id = 0;
    RECT Rect{};
    bool Callback = false;
    std::string Text;
    LPARAM Param = 0;
};

// The state of one tip window, living from its WM_NCCREATE to its WM_NCDESTROY. Hot, Shown and
// Tracked are positions in Tools. Because erasing a tool shifts the positions after it,
// TTM_DELTOOLA resets all three to -1.
struct Tip {
    std::vector<Tool> Tools;
    bool Active = true;
    int Initial = ToolTipDelay(TTDT_INITIAL), AutoPop = ToolTipDelay(TTDT_AUTOPOP),
        Reshow = ToolTipDelay(TTDT_RESHOW);
    // CLR_INVALID means the system's info colours, looked up at paint time.
    COLORREF Back = CLR_INVALID, Fore = CLR_INVALID;
    // Zero or less draws on one line; a positive value wraps the text at that many pixels.
    int MaxWidth = -1;
    std::string Title;
    int Icon = TTI_NONE;
    int Hot = -1;     // the tool under the mouse, waiting or shown
    int Shown = -1;   // the tool whose tip is shown
    int Tracked = -1; // the tracking tool activated
    POINT TrackAt{};
    POINT MouseAt{}; // screen
    std::string ShownText;
    // Show sets this back to true each time and only it flips it, so Paint lays the tip out the
    // same way Show measured it.
    bool StemUp = true; // balloon below its point, stem on top
};

// Tip state keyed by tip window handle; the function-local static is built on first use.
std::map<HWND, Tip>& Tips()
{
    static std::map<HWND, Tip> t;
    return t;
}

// Windows whose procedure was replaced to relay mouse messages (TTF_SUBCLASS).
struct Relay {
    // The procedure that was replaced; RelayProc passes every message on to it.
    WNDPROC Original = nullptr;
    // One tool window can feed several tip windows; each appears here once.
    std::vector<HWND> Tips;
};
std::map<HWND, Relay>& Relays()
{
    static std::map<HWND, Relay> r;
    return r;
}

// The messages handed to tips. WM_MOUSELEAVE is among them so that OnMouse can hide the tip when
// the mouse leaves.
bool IsMouseMessage(UINT m)
{
    return m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN ||
           m == WM_RBUTTONUP || m == WM_MBUTTONDOWN || m == WM_MBUTTONUP || m == WM_MOUSELEAVE;
}

// Copies each mouse message into a MSG and sends it to every live tip as TTM_RELAYEVENT before the
// window's own procedure sees it. The loop walks a copy of the list, so it is unaffected if the
// list changes while a tip handles the message. On WM_NCDESTROY the entry is dropped and the
// original procedure put back before the message is passed on.
LRESULT RelayProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    auto it = Relays().find(h);
    if (it == Relays().end())
        return DefWindowProc(h, m, w, l);
    // Kept in a local because erasing the entry below destroys the Relay that holds it.
    WNDPROC original = it->second.Original;
    if (IsMouseMessage(m)) {
        MSG msg{};
        msg.hwnd = h;
        msg.message = m;
        msg.wParam = w;
        msg.lParam = l;
        for (HWND tip : std::vector<HWND>(it->second.Tips))
            if (IsWindow(tip))
                SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    if (m == WM_NCDESTROY) {
        Relays().erase(h);
        SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    }
    return CallWindowProc(original, h, m, w, l);
}

// Only the first tip to subclass a window swaps in RelayProc and records the original procedure.
// Later tips only join the list, and a tip already in it is not added twice.
void Subclass(HWND toolWindow, HWND tip)
{
    if (!IsWindow(toolWindow))
        return;
    auto& r = Relays()[toolWindow];
    if (!r.Original)
        r.Original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(toolWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RelayProc)));
    if (std::find(r.Tips.begin(), r.Tips.end(), tip) == r.Tips.end())
        r.Tips.push_back(tip);
}

// The original procedure is restored only once no tips remain and the window still runs RelayProc.
// If another procedure has replaced it since, the window is left as it is and the emptied entry
// stays.
void Unsubclass(HWND toolWindow, HWND tip)
{
    auto it = Relays().find(toolWindow);
    if (it == Relays().end())
        return;
    auto& v = it->second.Tips;
    v.erase(std::remove(v.begin(), v.end(), tip), v.end());
    if (v.empty() && GetWindowLongPtr(toolWindow, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&RelayProc)) {
        SetWindowLongPtr(toolWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.Original));
        Relays().erase(it);
    }
}

// With TTF_IDISHWND the Id field carries the tool window's handle rather than a number.
HWND ToolWindow(const Tool& t)
{
    return (t.Flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.Id) : t.Hwnd;
}

// The first tool with the same owner Hwnd and Id; -1 for a null TOOLINFO or no match.
int FindTool(const Tip& tip, const TOOLINFOA* ti)
{
    if (!ti)
        return -1;
    for (std::size_t i = 0; i < tip.Tools.size(); ++i)
        if (tip.Tools[i].Hwnd == ti->hwnd && tip.Tools[i].Id == ti->uId)
            return int(i);
    return -1;
}

// The tool under a screen point, -1 when none.
int ToolAt(const Tip& tip, HWND over, POINT screen)
{
    // Tools earlier in the list win where rectangles overlap. Tracking tools are skipped because
    // only TTM_TRACKACTIVATE shows them. A non-null `over` limits the search to tools of that
    // window.
    for (std::size_t i = 0; i < tip.Tools.size(); ++i) {
        const Tool& t = tip.Tools[i];
        if (t.Flags & TTF_TRACK)
            continue;
        HWND w = ToolWindow(t);
        if (!IsWindow(w) || (over && over != w))
            continue;
        POINT p = screen;
        ScreenToClient(w, &p);
        RECT r = t.Rect;
        if (t.Flags & TTF_IDISHWND)
            GetClientRect(w, &r);
        if (PtInRect(&r, p))
            return int(i);
    }
    return -1;
}

// A plain tool returns its stored text. A callback tool sends TTN_GETDISPINFOA to its owner on
// every call. The owner may answer in szText or by pointing lpszText elsewhere. When it points
// nowhere, still holds the callback marker, or points at szText, the buffer is read up to its own
// size, so an unterminated reply cannot run past it.
std::string TextOf(HWND h, Tip& tip, int index)
{
    Tool& t = tip.Tools[std::size_t(index)];
    if (!t.Callback)
        return t.Text;
    NMTTDISPINFOA di;
    di.uFlags = t.Flags;
    di.lParam = t.Param;
    di.hdr.hwndFrom = h;
    di.hdr.idFrom = t.Id;
    di.hdr.code = TTN_GETDISPINFOA;
    SendMessage(t.Hwnd, WM_NOTIFY, WPARAM(t.Id), reinterpret_cast<LPARAM>(&di));
    if (!di.lpszText || di.lpszText == LPSTR_TEXTCALLBACK)
        return std::string(di.szText, strnlen(di.szText, sizeof di.szText));
    if (di.lpszText == di.szText)
        return std::string(di.szText, strnlen(di.szText, sizeof di.szText));
    return di.lpszText;
}

// The bold font is made once from the plain tip font with FW_BOLD and kept for the life of the
// process.
HFONT TipFont(bool bold)
{
    if (!bold)
        return ToolTipFont();
    static HFONT heavy = nullptr;
    if (!heavy) {
        LOGFONTA lf{};
        GetObject(ToolTipFont(), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        heavy = CreateFontIndirect(&lf);
    }
    return heavy;
}

// Read from the style on each call, so a style change takes effect at the next measure or paint.
bool Balloon(HWND h)
{
    return GetWindowLong(h, GWL_STYLE) & TTS_BALLOON;
}

// Side of the square icon in pixels; the title row widens by this plus a 4-pixel gap.
constexpr int kIcon = 16;

// The layout of a tip: its text box and its title box, in client coordinates of the tip window.
struct Boxes {
    // The whole window size, padding and any stem included.
    SIZE Window{};
    RECT Title{}, Text{}, Icon{};
};

// Sizes come from DrawText with DT_CALCRECT on a measuring DC, the title in the bold font. For
// example, take a balloon with its stem up, a 20-pixel title and a text block 100 wide by 30 high.
// The title starts at 8+12=20 and the text at 20+20+4=44, ending at 74. The window is then
// 100+8+8=116 wide and 74+8=82 high.
Boxes Measure(HWND h, const Tip& tip, const std::string& text)
{
    Boxes b;
    const TOwnedDC measuring(CreateMeasuringDC());
    HDC dc = measuring.get();
    UINT flags = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
    // 100000 stands for no limit when the text keeps to one line.
    int maxw = tip.MaxWidth > 0 ? tip.MaxWidth : 100000;
    // With a width to keep to, a word longer than a line is broken inside it.
    if (tip.MaxWidth > 0)
        flags |= DT_WORDBREAK | DT_EDITCONTROL;
    else
        flags |= DT_SINGLELINE;
    const TSelectObject font(dc, TipFont(false));
    RECT tr{0, 0, maxw, 0};
    DrawText(dc, text.c_str(), int(text.size()), &tr, flags);
    RECT ti{0, 0, 0, 0};
    // An icon alone, with no title text, still reserves a title row.
    bool hasTitle = !tip.Title.empty() || tip.Icon != TTI_NONE;
    if (hasTitle) {
        SelectObject(dc, TipFont(true));
        ti = RECT{0, 0, maxw, 0};
        DrawText(dc, tip.Title.c_str(), int(tip.Title.size()), &ti,
                 DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
        if (tip.Icon != TTI_NONE) {
            ti.Right += kIcon + 4;
            // The row is at least as tall as the icon when the title text is shorter.
            ti.Bottom = std::max<LONG>(ti.Bottom, kIcon);
        }
    }
    bool balloon = Balloon(h);
    // Balloons pad by 8 pixels; plain tips use the shared ToolTipMargin.
    int pad = balloon ? 8 : ToolTipMargin;
    int top = pad + ((balloon && tip.StemUp) ? kStem : 0);
    int y = top;
    if (hasTitle) {
        b.Title = RECT{pad, y, pad + ti.Right, y + ti.Bottom};
        if (tip.Icon != TTI_NONE)
            b.Icon = RECT{pad, y, pad + kIcon, y + kIcon};
        y += ti.Bottom + 4;
    }
    b.Text = RECT{pad, y, pad + tr.Right, y + tr.Bottom};
    int w = std::max(b.Title.Right, b.Text.Right) + pad;
    int hgt = b.Text.Bottom + pad + ((balloon && !tip.StemUp) ? kStem : 0);
    b.Window = SIZE{w, hgt};
    return b;
}

// Fills a triangle for warnings or a circle for anything else, then strokes the mark on top. The
// fill brush and pen are released at the end of the inner block, before the mark's pen is made.
void DrawIcon(HDC dc, const RECT& r, int icon)
{
    COLORREF fill = icon == TTI_ERROR     ? RGB(200, 40, 40)
                    : icon == TTI_WARNING ? RGB(230, 170, 20)
                                          : RGB(40, 110, 200);
    {
        const TOwnedBrush br(CreateSolidBrush(fill));
        const TOwnedPen pen(CreatePen(PS_SOLID, 1, fill));
        const TSelectObject sb(dc, br.get()), sp(dc, pen.get());
        if (icon == TTI_WARNING) {
            POINT tri[3] = {
                {(r.Left + r.Right) / 2, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}};
            Polygon(dc, tri, 3);
        } else {
            Ellipse(dc, r.Left, r.Top, r.Right, r.Bottom);
        }
    }
    // The mark inside: "i", "!" or "×" drawn as strokes so no symbol font is needed.
    const TOwnedPen white(CreatePen(PS_SOLID, 2, icon == TTI_WARNING ? RGB(0, 0, 0) : RGB(255, 255, 255)));
    const TSelectObject sw(dc, white.get());
    // The centre of the icon box; the mark's strokes are offsets from it.
    int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    if (icon == TTI_ERROR) {
        MoveToEx(dc, cx - 3, cy - 3, nullptr);
        LineTo(dc, cx + 4, cy + 4);
        MoveToEx(dc, cx + 3, cy - 3, nullptr);
        LineTo(dc, cx - 4, cy + 4);
    } else if (icon == TTI_INFO) {
        MoveToEx(dc, cx, cy - 1, nullptr);
        LineTo(dc, cx, cy + 5);
        MoveToEx(dc, cx, cy - 5, nullptr);
        LineTo(dc, cx, cy - 3);
    } else {
        MoveToEx(dc, cx, cy - 3, nullptr);
        LineTo(dc, cx, cy + 3);
        MoveToEx(dc, cx, cy + 4, nullptr);
        LineTo(dc, cx, cy + 6);
    }
}

// Re-measures ShownText with the current StemUp, so the boxes match the ones Show sized the window
// by. Balloons are drawn as a rounded body plus a triangular stem. Plain tips get a framed
// rectangle. Icon, title and text then go on a transparent background.
void Paint(HWND h, Tip& tip, HDC dc)
{
    RECT c;
    GetClientRect(h, &c);
    COLORREF back = tip.Back != CLR_INVALID ? tip.Back : GetSysColor(COLOR_INFOBK);
    COLORREF fore = tip.Fore != CLR_INVALID ? tip.Fore : GetSysColor(COLOR_INFOTEXT);
    Boxes b = Measure(h, tip, tip.ShownText);
    const TOwnedBrush br(CreateSolidBrush(back));
    const TOwnedPen pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME)));
    if (Balloon(h)) {
        // Clear around the balloon to the parent's look: the desktop shows through as white.
        FillRect(dc, &c, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Made before the selections: it is selected after them and deleted once they are undone.
        const TOwnedPen joint(CreatePen(PS_SOLID, 1, back));
        const TSelectObject sb(dc, br.get()), sp(dc, pen.get());
        // The body leaves out the band the stem takes, at the top or the bottom.
        int top = tip.StemUp ? kStem : 0, bottom = c.Bottom - (tip.StemUp ? 0 : kStem);
        RoundRect(dc, 0, top, c.Right, bottom, 12, 12);
        // Show puts the window 16 pixels left of the point, so this stem edge lands on it: a point
        // at x=500 gives a window at 484 and a stem edge at 484+16=500.
        int sx = 16;
        POINT stem[3];
        if (tip.StemUp)
            stem[0] = {sx, 0}, stem[1] = {sx, top + 1}, stem[2] = {sx + kStem, top + 1};
        else
            stem[0] = {sx, c.Bottom - 1}, stem[1] = {sx, bottom - 2}, stem[2] = {sx + kStem, bottom - 2};
        Polygon(dc, stem, 3);
        // The stem's joint with the body is not outlined.
        SelectObject(dc, joint.get());
        // Drawn in the background colour over the body's outline where the stem meets it.
        int jy = tip.StemUp ? top : bottom - 1;
        MoveToEx(dc, sx + 1, jy, nullptr);
        LineTo(dc, sx + kStem - 1, jy);
    } else {
        DrawToolTipBox(dc, c, back);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, fore);
    if (tip.Icon != TTI_NONE)
        DrawIcon(dc, b.Icon, tip.Icon);
    if (!tip.Title.empty()) {
        const TSelectObject font(dc, TipFont(true));
        RECT r = b.Title;
        if (tip.Icon != TTI_NONE)
            r.Left += kIcon + 4;
        DrawText(dc, tip.Title.c_str(), int(tip.Title.size()), &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    }
    const TSelectObject font(dc, TipFont(false));
    RECT r = b.Text;
    UINT flags =
        DT_NOPREFIX | DT_EXPANDTABS | (tip.MaxWidth > 0 ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE);
    DrawText(dc, tip.ShownText.c_str(), int(tip.ShownText.size()), &r, flags);
}

// All three timers stop. When nothing is shown and the window is already hidden, the function
// returns there, so no TTN_POP is sent for a tip that never showed. Shown is cleared before the
// window is hidden and the owner told, so a reentrant call from the owner's handler finds nothing
// shown. Hot is left for the caller to clear.
void Hide(HWND h, Tip& tip)
{
    KillTimer(h, kShowTimer);
    KillTimer(h, kPopTimer);
    KillTimer(h, kCheckTimer);
    if (tip.Shown < 0 && !IsWindowVisible(h))
        return;
    int shown = tip.Shown;
    tip.Shown = -1;
    ShowWindow(h, SW_HIDE);
    if (shown >= 0 && std::size_t(shown) < tip.Tools.size()) {
        NMHDR n;
        n.hwndFrom = h;
        n.idFrom = tip.Tools[std::size_t(shown)].Id;
        n.code = TTN_POP;
        SendMessage(tip.Tools[std::size_t(shown)].Hwnd, WM_NOTIFY, WPARAM(n.idFrom),
                    reinterpret_cast<LPARAM>(&n));
    }
}

// Shows the tip of a tool at a screen point: below-right of it for plain tips, the stem's end at
// it for balloons (flipped above when there is no room below).
void Show(HWND h, Tip& tip, int index, POINT at, bool tracking)
{
    // Fetched once and kept as ShownText, so a callback owner is asked once per show.
    std::string text = TextOf(h, tip, index);
    // A hover tip without text does not show, whatever its title.
    if (text.empty() && (tip.Title.empty() || !tracking)) {
        Hide(h, tip);
        return;
    }
    // Set before TTN_SHOW is sent, so the owner's handler already sees this tool as shown.
    tip.ShownText = text;
    tip.Shown = index;
    const Tool& t = tip.Tools[std::size_t(index)];
    NMHDR n;
    n.hwndFrom = h;
    n.idFrom = t.Id;
    n.code = TTN_SHOW;
    // A non-zero answer means the owner has placed the window itself.
    bool placed = SendMessage(t.Hwnd, WM_NOTIFY, WPARAM(t.Id), reinterpret_cast<LPARAM>(&n)) != 0;
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    bool balloon = Balloon(h);
    // Each show starts below its point. For example, a balloon 82 high at y=900 on a 1000-high
    // screen flips, since 982>1000 is false only when it fits; here 900+82=982 fits, while at
    // y=950 it flips to y=950-82=868.
    tip.StemUp = true;
    Boxes b = Measure(h, tip, text);
    int x = at.X, y = at.Y;
    if (balloon) {
        x = at.X - 16;
        if (y + b.Window.cy > screen.Bottom) {
            tip.StemUp = false;
            // Measured again because moving the stem changes where the title and text boxes sit.
            b = Measure(h, tip, text);
            y = at.Y - b.Window.cy;
        }
    } else if (!tracking) {
        y += 20; // below the pointer
    }
    // The upper bound is never below the lower one, as std::clamp requires. A window wider than
    // the screen is therefore held at the screen's left edge.
    x = std::clamp<int>(x, screen.Left, std::max<int>(screen.Left, screen.Right - b.Window.cx));
    y = std::clamp<int>(y, screen.Top, std::max<int>(screen.Top, screen.Bottom - b.Window.cy));
    // After a non-zero TTN_SHOW answer, the window keeps the position the owner gave it.
    if (placed) {
        RECT w;
        GetWindowRect(h, &w);
        x = w.Left;
        y = w.Top;
    }
    SetWindowPos(h, HWND_TOPMOST, x, y, b.Window.cx, b.Window.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(h, nullptr, TRUE);
    KillTimer(h, kPopTimer);
    // Tracking tips stay up until deactivated: they get neither the pop nor the check timer.
    if (!tracking && tip.AutoPop > 0)
        SetTimer(h, kPopTimer, UINT(tip.AutoPop), nullptr);
    // Polls every 100 ms whether the cursor is still on the tool.
    if (!tracking)
        SetTimer(h, kCheckTimer, 100, nullptr);
}

// Does nothing while the tip is inactive or tracking. WM_MOUSEMOVE takes its point from the
// message, in client coordinates of the message window; other messages use the cursor position. A
// click hides the tip and clears Hot. Moving onto a different tool, or off every tool, hides the
// tip and restarts the show timer. That timer uses the reshow delay if a tip was up and the
// initial delay otherwise. Staying on the same tool leaves the running timer alone.
void OnMouse(HWND h, Tip& tip, const MSG& m)
{
    if (!tip.Active || tip.Tracked >= 0)
        return;
    POINT p;
    GetCursorPos(&p);
    if (m.message == WM_MOUSEMOVE) {
        POINT c{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        ClientToScreen(m.hwnd, &c);
        p = c;
    }
    tip.MouseAt = p;
    // Only tools of the window the message came from are considered.
    int at = m.message == WM_MOUSELEAVE ? -1 : ToolAt(tip, m.hwnd, p);
    if (m.message != WM_MOUSEMOVE && m.message != WM_MOUSELEAVE) {
        // A click closes the tip; it may come again after the mouse moves on.
        Hide(h, tip);
        tip.Hot = -1;
        return;
    }
    if (at != tip.Hot) {
        bool wasShown = tip.Shown >= 0;
        Hide(h, tip);
        tip.Hot = at;
        if (at >= 0)
            SetTimer(h, kShowTimer, UINT(wasShown ? tip.Reshow : tip.Initial), nullptr);
    }
}

// A negative time restores that delay's default. The default case sets all three from one value:
// 500 gives an auto-pop of 5000 and a reshow of 100.
void SetDelays(Tip& tip, WPARAM which, int ms)
{
    switch (which) {
    case TTDT_INITIAL:
        tip.Initial = ms < 0 ? ToolTipDelay(TTDT_INITIAL) : ms;
        break;
    case TTDT_AUTOPOP:
        tip.AutoPop = ms < 0 ? ToolTipDelay(TTDT_AUTOPOP) : ms;
        break;
    case TTDT_RESHOW:
        tip.Reshow = ms < 0 ? ToolTipDelay(TTDT_RESHOW) : ms;
        break;
    default:
        tip.Initial = ms < 0 ? ToolTipDelay(TTDT_INITIAL) : ms;
        tip.AutoPop = tip.Initial * 10;
        tip.Reshow = tip.Initial / 5;
        break;
    }
}

// The text is copied only for non-callback tools; a null text pointer leaves it empty.
Tool ToolFrom(const TOOLINFOA* ti)
{
    Tool t;
    t.Flags = ti->uFlags;
    t.Hwnd = ti->hwnd;
    t.Id = ti->uId;
    t.Rect = ti->rect;
    t.Param = ti->lParam;
    t.Callback = ti->lpszText == LPSTR_TEXTCALLBACK;
    if (!t.Callback && ti->lpszText)
        t.Text = ti->lpszText;
    return t;
}

// Tip state exists from WM_NCCREATE until WM_NCDESTROY; any message outside that span goes
// straight to DefWindowProc. On destruction, every TTF_SUBCLASS tool window is unhooked before the
// state is erased.
LRESULT TipProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NCCREATE) {
        // Always a top-level popup without a caption, whatever style was asked for.
        DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
        SetWindowLong(h, GWL_STYLE, LONG((style & ~DWORD(WS_CHILD | WS_CAPTION | WS_VISIBLE)) | WS_POPUP));
        SetWindowLong(
            h, GWL_EXSTYLE,
            LONG(DWORD(GetWindowLong(h, GWL_EXSTYLE)) | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST));
        // Assigning a fresh Tip clears whatever an earlier window with the same handle left
        // behind.
        Tips()[h] = Tip{};
        return DefWindowProc(h, msg, w, l);
    }
    auto it = Tips().find(h);
    if (it == Tips().end())
        return DefWindowProc(h, msg, w, l);
    Tip& tip = it->second;
    switch (msg) {
    case WM_NCDESTROY: {
        for (const Tool& t : tip.Tools)
            if (t.Flags & TTF_SUBCLASS)
                Unsubclass(ToolWindow(t), h);
        // Erased only after the loop, which still reads the tip's tools.
        Tips().erase(it);
        return DefWindowProc(h, msg, w, l);
    }
    // The tip never takes activation, and hit tests pass through it to the windows beneath.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    // Paint covers the whole client area, so the background is not erased first.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        Paint(h, tip, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_TIMER:
        if (w == kShowTimer) {
            KillTimer(h, kShowTimer);
            POINT p;
            GetCursorPos(&p);
            // Shows only if the cursor is still on the hot tool when the delay ends. The bounds
            // check covers tools deleted while the timer ran.
            if (tip.Hot >= 0 && std::size_t(tip.Hot) < tip.Tools.size() && ToolAt(tip, nullptr, p) == tip.Hot)
                Show(h, tip, tip.Hot, p, false);
            else
                tip.Hot = -1;
        } else if (w == kPopTimer) {
            // The tip goes by itself; the check goes on, so that once the mouse has left the tool,
            // coming back shows the tip again.
            Hide(h, tip);
            if (tip.Hot >= 0)
                SetTimer(h, kCheckTimer, 100, nullptr);
        } else if (w == kCheckTimer) {
            POINT p;
            GetCursorPos(&p);
            // After auto-pop has hidden the tip, the hot tool is checked instead. Leaving it then
            // clears Hot, so OnMouse treats a return as a new tool and shows the tip again.
            int on = tip.Shown >= 0 ? tip.Shown : tip.Hot;
            if (on < 0 || ToolAt(tip, nullptr, p) != on) {
                Hide(h, tip);
                tip.Hot = -1;
            }
        }
        return 0;
    case TTM_ACTIVATE:
        tip.Active = w != 0;
        if (!tip.Active)
            Hide(h, tip);
        return 0;
    case TTM_SETDELAYTIME:
        // The low word is read as signed, so 0xFFFF becomes -1 and restores the default.
        SetDelays(tip, w, int(std::int16_t(LOWORD(l))));
        return 0;
    case TTM_GETDELAYTIME:
        // Any other selector reports the initial delay.
        return w == TTDT_AUTOPOP ? tip.AutoPop : w == TTDT_RESHOW ? tip.Reshow : tip.Initial;
    // A tool with the same Hwnd and Id replaces the existing one rather than being added again.
    case TTM_ADDTOOLA: {
        auto* ti = reinterpret_cast<const TOOLINFOA*>(l);
        if (!ti)
            return FALSE;
        Tool t = ToolFrom(ti);
        int at = FindTool(tip, ti);
        if (at >= 0)
            tip.Tools[std::size_t(at)] = t;
        else
            tip.Tools.push_back(t);
        if (t.Flags & TTF_SUBCLASS)
            Subclass(ToolWindow(t), h);
        return TRUE;
    }
    case TTM_DELTOOLA: {
        int at = FindTool(tip, reinterpret_cast<const TOOLINFOA*>(l));
        if (at < 0)
            return 0;
        // Hidden before erasing, while the index still names the right tool.
        if (tip.Shown == at || tip.Tracked == at)
            Hide(h, tip);
        Tool t = tip.Tools[std::size_t(at)];
        tip.Tools.erase(tip.Tools.begin() + at);
        tip.Hot = tip.Shown = tip.Tracked = -1;
        if (t.Flags & TTF_SUBCLASS)
            Unsubclass(ToolWindow(t), h);
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        int at = FindTool(tip, reinterpret_cast<const TOOLINFOA*>(l));
        if (at >= 0)
            tip.Tools[std::size_t(at)].Rect = reinterpret_cast<const TOOLINFOA*>(l)->rect;
        return 0;
    }
    // TTM_UPDATETIPTEXTA changes only the text and callback mark, while TTM_SETTOOLINFOA replaces
    // the whole tool. Either way, a tip on show fetches its text again and repaints.
    case TTM_UPDATETIPTEXTA:
    case TTM_SETTOOLINFOA: {
        auto* ti = reinterpret_cast<const TOOLINFOA*>(l);
        int at = FindTool(tip, ti);
        if (at < 0)
            return 0;
        Tool& t = tip.Tools[std::size_t(at)];
        if (msg == TTM_SETTOOLINFOA)
            t = ToolFrom(ti);
        else {
            t.Callback = ti->lpszText == LPSTR_TEXTCALLBACK;
            t.Text = (!t.Callback && ti->lpszText) ? ti->lpszText : "";
        }
        if (tip.Shown == at) {
            tip.ShownText = TextOf(h, tip, at);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    // Only flags, rectangle and lParam are filled in.
    case TTM_GETTOOLINFOA: {
        auto* ti = reinterpret_cast<TOOLINFOA*>(l);
        int at = FindTool(tip, ti);
        if (at < 0)
            return FALSE;
        const Tool& t = tip.Tools[std::size_t(at)];
        ti->uFlags = t.Flags;
        ti->rect = t.Rect;
        ti->lParam = t.Param;
        return TRUE;
    }
    // The wParam gives the buffer size, with 0 read as 80. At most size-1 characters and a
    // terminator are written, and the length is returned. With a size of 10 and the text "Hello
    // world", "Hello wor" is copied and 9 is returned.
    case TTM_GETTEXTA: {
        auto* ti = reinterpret_cast<TOOLINFOA*>(l);
        int at = FindTool(tip, ti);
        if (at < 0 || !ti->lpszText)
            return 0;
        std::string s = TextOf(h, tip, at);
        std::size_t cap = w > 0 ? std::size_t(w) : 80;
        s = s.substr(0, cap - 1);
        std::memcpy(ti->lpszText, s.c_str(), s.size() + 1);
        return LRESULT(s.size());
    }
    case TTM_GETTOOLCOUNT:
        return LRESULT(tip.Tools.size());
    case TTM_RELAYEVENT:
        if (l)
            OnMouse(h, tip, *reinterpret_cast<const MSG*>(l));
        return 0;
    // A non-zero wParam with a known tool shows it at TrackAt. Anything else ends tracking and
    // hides the tip. Tracked is set before showing, so relayed mouse messages are ignored from
    // then on.
    case TTM_TRACKACTIVATE: {
        int at = FindTool(tip, reinterpret_cast<const TOOLINFOA*>(l));
        if (w && at >= 0) {
            tip.Tracked = at;
            Show(h, tip, at, tip.TrackAt, true);
        } else {
            tip.Tracked = -1;
            Hide(h, tip);
        }
        return 0;
    }
    // Both coordinates are read as signed 16-bit values. A tracked tip on show is shown again at
    // the new point.
    case TTM_TRACKPOSITION:
        tip.TrackAt = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        if (tip.Tracked >= 0)
            Show(h, tip, tip.Tracked, tip.TrackAt, true);
        return 0;
    case TTM_SETTIPBKCOLOR:
        tip.Back = COLORREF(w);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TTM_SETTIPTEXTCOLOR:
        tip.Fore = COLORREF(w);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TTM_GETTIPBKCOLOR:
        return tip.Back != CLR_INVALID ? tip.Back : GetSysColor(COLOR_INFOBK);
    case TTM_GETTIPTEXTCOLOR:
        return tip.Fore != CLR_INVALID ? tip.Fore : GetSysColor(COLOR_INFOTEXT);
    // Returns the previous width.
    case TTM_SETMAXTIPWIDTH: {
        int old = tip.MaxWidth;
        tip.MaxWidth = int(l);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return tip.MaxWidth;
    case TTM_SETTITLEA:
    case TTM_SETTITLEW:
        // Icon values 0 to 3 are kept and anything else means no icon. The title is cut to 99
        // UTF-16 units for the wide message or 99 bytes for the narrow one.
        tip.Icon = int(w) >= 0 && int(w) <= 3 ? int(w) : TTI_NONE;
        if (!l)
            tip.Title.clear();
        else if (msg == TTM_SETTITLEW) {
            const auto* s = reinterpret_cast<const char16_t*>(l);
            std::size_t n = 0;
            while (s[n] && n < 99)
                ++n;
            tip.Title = gdi::Utf16ToUtf8(s, int(n));
        } else {
            tip.Title = std::string(reinterpret_cast<const char*>(l)).substr(0, 99);
        }
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TTM_POP:
        // Only a tip on show goes; one still waiting for its delay keeps waiting, so that a tool
        // window may pop its tip on every mouse move without keeping the next one from coming.
        if (tip.Shown >= 0) {
            Hide(h, tip);
            tip.Hot = -1;
        }
        return 0;
    // Shows at once, without waiting for a delay: the hot tool if there is one, otherwise the tool
    // under the cursor.
    case TTM_POPUP: {
        POINT p;
        GetCursorPos(&p);
        int at = tip.Hot >= 0 ? tip.Hot : ToolAt(tip, nullptr, p);
        if (at >= 0)
            Show(h, tip, at, p, false);
        return 0;
    }
    // Asks for the shown tool's text again and repaints.
    case TTM_UPDATE:
        if (tip.Shown >= 0) {
            tip.ShownText = TextOf(h, tip, tip.Shown);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    default:
        return DefWindowProc(h, msg, w, l);
    }
}

// The balloons of edit controls: one tool tip window per edit, made when first needed.
std::map<HWND, HWND>& EditBalloons()
{
    static std::map<HWND, HWND> m;
    return m;
}

} // namespace

// All three defaults derive from the double-click time. At 500 ms the initial delay is 500,
// auto-pop 5000 and reshow 100.
int ToolTipDelay(WPARAM which)
{
    const int initial = int(GetDoubleClickTime());
    switch (which) {
    case TTDT_AUTOPOP:
        return initial * 10;
    case TTDT_RESHOW:
        return initial / 5;
    default:
        return initial;
    }
}

// A copy of DEFAULT_GUI_FONT made once and kept for the life of the process.
HFONT ToolTipFont()
{
    static HFONT font = nullptr;
    if (!font) {
        LOGFONTA lf{};
        GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        font = CreateFontIndirect(&lf);
    }
    return font;
}

// The selections are declared after the brush and pen, so they are undone before the objects are
// deleted.
void DrawToolTipBox(HDC dc, const RECT& box, COLORREF back)
{
    const TOwnedBrush br(CreateSolidBrush(back));
    const TOwnedPen pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME)));
    const TSelectObject sb(dc, br.get()), sp(dc, pen.get());
    Rectangle(dc, box.Left, box.Top, box.Right, box.Bottom);
}

// Registers once per process, as a global class. The flag is set before registering, so a failed
// registration is not retried.
void RegisterToolTipClass()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = TipProc;
    wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
    wc.lpszClassName = TOOLTIPS_CLASS;
    RegisterClass(&wc);
}

// On first use, makes a balloon tip window owned by the edit's root window. Its single tool is a
// tracking one, the edit with id 1. Each call then updates text, title and a 300-pixel width. It
// places the stem at the caret's x on the edit's bottom edge, in screen coordinates, and activates
// tracking.
BOOL ShowEditBalloon(HWND edit, const EDITBALLOONTIP* info, POINT caretClient)
{
    if (!IsWindow(edit) || !info)
        return FALSE;
    RegisterToolTipClass();
    HWND& tipWnd = EditBalloons()[edit];
    if (!IsWindow(tipWnd)) {
        tipWnd = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON, 0, 0,
                                0, 0, GetAncestor(edit, GA_ROOT), nullptr, nullptr, nullptr);
        if (!tipWnd)
            return FALSE;
        TOOLINFOA ti;
        ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        ti.hwnd = edit;
        ti.uId = 1;
        std::string empty;
        // The tool starts with empty text; the update below gives it its text.
        ti.lpszText = empty.data();
        SendMessage(tipWnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
    auto narrow = [](const char16_t* s) {
        if (!s)
            return std::string();
        std::size_t n = 0;
        while (s[n])
            ++n;
        return gdi::Utf16ToUtf8(s, int(n));
    };
    std::string text = narrow(info->pszText);
    std::string title = narrow(info->pszTitle);
    TOOLINFOA ti;
    ti.hwnd = edit;
    ti.uId = 1;
    ti.lpszText = text.data();
    SendMessage(tipWnd, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessage(tipWnd, TTM_SETTITLEA, WPARAM(info->ttiIcon), reinterpret_cast<LPARAM>(title.c_str()));
    SendMessage(tipWnd, TTM_SETMAXTIPWIDTH, 0, 300);
    RECT c;
    GetClientRect(edit, &c);
    // The caret's x on the edit's bottom client edge, converted to screen coordinates next.
    POINT at{caretClient.X, c.Bottom};
    ClientToScreen(edit, &at);
    // MAKELPARAM keeps only the low 16 bits of each coordinate, which TTM_TRACKPOSITION reads back
    // as signed values.
    SendMessage(tipWnd, TTM_TRACKPOSITION, 0, MAKELPARAM(at.X, at.Y));
    SendMessage(tipWnd, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    return TRUE;
}

// Destroys the edit's balloon window and forgets it, so the next ShowEditBalloon makes a new one.
// Returns FALSE if the edit has no entry.
BOOL HideEditBalloon(HWND edit)
{
    auto it = EditBalloons().find(edit);
    if (it == EditBalloons().end())
        return FALSE;
    HWND tipWnd = it->second;
    EditBalloons().erase(it);
    if (IsWindow(tipWnd))
        DestroyWindow(tipWnd);
    return TRUE;
}

void RegisterCommonControlClasses()
{
    RegisterToolTipClass();
    RegisterRichEditClass();
    RegisterDateTimeClasses();
}
