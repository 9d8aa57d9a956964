// The date-time picker and the month calendar it drops down.

#include "platform/win/CommCtrl.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/win/Colors.h"
#include "platform/win/PopupWindows.h"
#include "platform/win/StdControlsInternal.h"
#include "platform/win/WindowInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// ---- Calendar arithmetic ---------------------------------------------------------------------

bool Leap(int y)
{
    // Gregorian rule: every fourth year is a leap year, except century years, which are leap years
    // only when divisible by 400. So 1900 is not a leap year and 2000 is.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// Length of month m (1 to 12) in year y; February gets its 29th day from Leap.
int DaysIn(int y, int m)
{
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : d[(m - 1) % 12];
}
// Days since 1970-01-01.
long long DayNumber(int y, int m, int d)
{
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
// The inverse of DayNumber, using the same March-based eras. The shift by 719468 moves day 0 to
// the start of the era grid. For negative z the era is floored so that doe stays in 0..146096. m
// is converted back from March-first order, and the year is raised again for January and February.
void FromDayNumber(long long z, int& y, int& m, int& d)
{
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}
// Day 0 gives (0 + 11) % 7 = 4, a Thursday. The +11 keeps the sum positive for negative day
// numbers, where C++ % can return -6..0.
int WeekDay(int y, int m, int d) // 0 = Sunday
{
    long long n = DayNumber(y, m, d);
    return int(((n % 7) + 11) % 7);
}
// ISO 8601 week: the week's Thursday (wd counts from Monday) decides which year the week belongs
// to. The week number is how many whole weeks that Thursday lies after 1 January of its year, plus
// one. So the last days of December can fall in week 1.
int IsoWeek(int y, int m, int d)
{
    long long n = DayNumber(y, m, d);
    int wd = (WeekDay(y, m, d) + 6) % 7; // Monday 0
    long long thursday = n - wd + 3;
    int ty, tm, td;
    FromDayNumber(thursday, ty, tm, td);
    return int((thursday - DayNumber(ty, 1, 1)) / 7 + 1);
}

// Forces every field into a showable value, and this is where wDayOfWeek is set. The day is
// clamped after the month because the month's length bounds it; for example, 31 in April becomes
// 30. Hours, minutes and seconds are unsigned, so only their upper bounds matter. Milliseconds are
// left alone.
void Normalise(SYSTEMTIME& st)
{
    st.wYear = WORD(std::clamp<int>(st.wYear, 1601, 9999));
    st.wMonth = WORD(std::clamp<int>(st.wMonth, 1, 12));
    st.wDay = WORD(std::clamp<int>(st.wDay, 1, DaysIn(st.wYear, st.wMonth)));
    st.wHour = WORD(std::min<int>(st.wHour, 23));
    st.wMinute = WORD(std::min<int>(st.wMinute, 59));
    st.wSecond = WORD(std::min<int>(st.wSecond, 59));
    st.wDayOfWeek = WORD(WeekDay(st.wYear, st.wMonth, st.wDay));
}

// Tests the same ranges Normalise forces, without changing anything. wDayOfWeek and wMilliseconds
// are not checked.
bool Valid(const SYSTEMTIME& st)
{
    return st.wYear >= 1601 && st.wYear <= 9999 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= DaysIn(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60;
}

// The dates a picker or calendar lets one choose (DTM_SETRANGE, MCM_SETRANGE): GDTR_MIN and
// GDTR_MAX say which ends are set.
struct DateRange {
    // Only the ends whose GDTR_ bit is set are meaningful; an end whose bit is clear is ignored by
    // Clamped.
    DWORD Flags = 0;
    SYSTEMTIME Min{}, Max{};
};

// Orders values by day alone; two times on the same day compare equal.
long long DateKey(const SYSTEMTIME& st)
{
    return DayNumber(st.wYear, st.wMonth, st.wDay);
}

// Seconds since day 0, used to compare values to the second. Milliseconds do not count.
long long TimeKey(const SYSTEMTIME& st)
{
    return ((DateKey(st) * 24 + st.wHour) * 60 + st.wMinute) * 60 + st.wSecond;
}

// The value moved into the range; `withTime`: the time of day counts, else the day only.
SYSTEMTIME Clamped(const DateRange& r, SYSTEMTIME st, bool withTime)
{
    // Both comparison and replacement follow withTime. With a date-only clamp, the original time
    // of day survives.
    auto key = [&](const SYSTEMTIME& t) { return withTime ? TimeKey(t) : DateKey(t); };
    auto take = [&](const SYSTEMTIME& end) {
        if (withTime) {
            st = end;
        } else {
            st.wYear = end.wYear;
            st.wMonth = end.wMonth;
            st.wDay = end.wDay;
        }
    };
    // Min is applied before Max, so if the range ends are crossed (Min after Max), the result is
    // Max.
    if ((r.Flags & GDTR_MIN) && key(st) < key(r.Min))
        take(r.Min);
    if ((r.Flags & GDTR_MAX) && key(st) > key(r.Max))
        take(r.Max);
    return st;
}

// DTM_SETRANGE and MCM_SETRANGE: the ends given by `flags` from the two times at `times`.
bool SetRange(DateRange& r, WPARAM flags, LPARAM times)
{
    // times points to two SYSTEMTIMEs: [0] is the minimum and [1] the maximum. Each is read only
    // when its flag is set.
    const auto* t = reinterpret_cast<const SYSTEMTIME*>(times);
    // Other bits are dropped. Zero flags clears the range and succeeds even with a null pointer.
    flags &= GDTR_MIN | GDTR_MAX;
    if (flags && !t)
        return false;
    // If either requested end is invalid, the call fails and the range stays as it was.
    if (((flags & GDTR_MIN) && !Valid(t[0])) || ((flags & GDTR_MAX) && !Valid(t[1])))
        return false;
    // The flags replace the old ones: setting only GDTR_MAX also removes a minimum that was set
    // before.
    r.Flags = DWORD(flags);
    if (flags & GDTR_MIN)
        r.Min = t[0];
    if (flags & GDTR_MAX)
        r.Max = t[1];
    return true;
}

LRESULT GetRange(const DateRange& r, LPARAM times)
{
    // With a null pointer only the flags are returned. Ends that are not set come back as all-zero
    // SYSTEMTIMEs.
    if (auto* t = reinterpret_cast<SYSTEMTIME*>(times)) {
        t[0] = (r.Flags & GDTR_MIN) ? r.Min : SYSTEMTIME{};
        t[1] = (r.Flags & GDTR_MAX) ? r.Max : SYSTEMTIME{};
    }
    return LRESULT(r.Flags);
}

SYSTEMTIME Today()
{
    // Reads the clock through the runtime's Now and DecodeDate/DecodeTime. Milliseconds stay zero,
    // and Normalise fills in the day of the week.
    Word y, m, d, h, n, s, ms;
    TDateTime now = Now();
    DecodeDate(now, y, m, d);
    DecodeTime(now, h, n, s, ms);
    SYSTEMTIME st;
    st.wYear = y;
    st.wMonth = m;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = n;
    st.wSecond = s;
    Normalise(st);
    return st;
}

HFONT UiFont(bool bold = false)
{
    // One font per weight, created on first use from the stock GUI font and kept for the life of
    // the process. The bool indexes the pair.
    static HFONT f[2] = {};
    if (!f[bold]) {
        LOGFONTA lf{};
        GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        if (bold)
            lf.lfWeight = FW_BOLD;
        f[bold] = CreateFontIndirect(&lf);
    }
    return f[bold];
}

void Fill(HDC dc, RECT r, COLORREF c)
{
    // A solid brush is created for each call and held by TOwnedBrush only for the FillRect.
    const TOwnedBrush b(CreateSolidBrush(c));
    FillRect(dc, &r, b.get());
}

void Text(HDC dc, const std::string& s, RECT r, UINT flags, COLORREF c)
{
    // Transparent background, so whatever Fill painted shows through. DT_NOPREFIX keeps '&'
    // literal, and the text is one line centred vertically in r.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, c);
    DrawText(dc, s.c_str(), int(s.size()), &r, flags | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

// A filled triangle about six pixels wide, centred in r. The callers use 2 and 3 for the
// calendar's month arrows.
void Arrow(HDC dc, RECT r, int dir) // 0 up, 1 down, 2 left, 3 right
{
    int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    POINT p[3];
    switch (dir) {
    case 0:
        p[0] = {cx - 3, cy + 1}, p[1] = {cx + 3, cy + 1}, p[2] = {cx, cy - 2};
        break;
    case 1:
        p[0] = {cx - 3, cy - 1}, p[1] = {cx + 3, cy - 1}, p[2] = {cx, cy + 2};
        break;
    case 2:
        p[0] = {cx + 1, cy - 3}, p[1] = {cx + 1, cy + 3}, p[2] = {cx - 2, cy};
        break;
    default:
        p[0] = {cx - 1, cy - 3}, p[1] = {cx - 1, cy + 3}, p[2] = {cx + 2, cy};
        break;
    }
    const TOwnedBrush b(CreateSolidBrush(GetSysColor(COLOR_BTNTEXT)));
    const TOwnedPen pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT)));
    const TSelectObject sb(dc, b.get()), sp(dc, pen.get());
    Polygon(dc, p, 3);
}

// ---- Month calendar --------------------------------------------------------------------------

constexpr int kCellW = 24, kCellH = 17, kTitleH = 22, kHeadH = 17, kWeekW = 22, kMargin = 4;

// Per-window state of a month calendar. ShowYear/ShowMonth is the month on screen; it may differ
// from Sel's month after the title arrows are used.
struct Calendar {
    SYSTEMTIME Sel, TodayDate;
    DateRange Range;
    int ShowYear = 0, ShowMonth = 0;
    HWND NotifyTo = nullptr; // the picker of a dropped calendar
};

// Calendar state keyed by window. An entry is added at WM_NCCREATE and erased at WM_NCDESTROY.
std::map<HWND, Calendar>& Calendars()
{
    static std::map<HWND, Calendar> c;
    return c;
}

DWORD CalStyle(HWND h)
{
    return DWORD(GetWindowLong(h, GWL_STYLE));
}

// Seven columns and six rows of cells, plus the title, the day-name header, the optional
// week-number column and the optional today line, with margins. Without week numbers and with the
// today line, this is 176 by 166 pixels.
SIZE CalMinSize(HWND h)
{
    DWORD s = CalStyle(h);
    int w = 7 * kCellW + ((s & MCS_WEEKNUMBERS) ? kWeekW : 0) + 2 * kMargin;
    int hgt = kTitleH + kHeadH + 6 * kCellH + ((s & MCS_NOTODAY) ? 0 : kCellH) + 2 * kMargin;
    return SIZE{w, hgt};
}

// x of the grid's first column. It moves right by kWeekW when week numbers are shown.
int GridLeft(HWND h)
{
    return kMargin + ((CalStyle(h) & MCS_WEEKNUMBERS) ? kWeekW : 0);
}
int GridTop()
{
    return kMargin + kTitleH + kHeadH;
}

// The date shown in row r, column c of the grid (days of the months around included).
void CellDate(const Calendar& c, int row, int col, int& y, int& m, int& d)
{
    // Columns run Sunday to Saturday, matching WeekDay and the ShortDayNames header.
    long long first = DayNumber(c.ShowYear, c.ShowMonth, 1);
    int lead = WeekDay(c.ShowYear, c.ShowMonth, 1);
    // So a month that starts on a Wednesday (lead 3) shows the three days before it in row 0. A
    // month starting on Sunday shows a full row of the previous month. Six rows always cover the
    // month.
    if (lead == 0)
        lead = 7; // always a row of the month before, as the control shows it
    FromDayNumber(first - lead + row * 7 + col, y, m, d);
}

// Both selection ends carry the single selected day. The notification goes to the picker that
// dropped this calendar, or otherwise to the parent.
void CalNotify(HWND h, Calendar& c, UINT code)
{
    NMSELCHANGE n;
    n.stSelStart = n.stSelEnd = c.Sel;
    n.nmhdr.hwndFrom = h;
    n.nmhdr.idFrom = UINT_PTR(GetDlgCtrlID(h));
    n.nmhdr.code = code;
    HWND to = c.NotifyTo ? c.NotifyTo : GetParent(h);
    if (to)
        SendMessage(to, WM_NOTIFY, n.nmhdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

// Keeps the current time of day and takes the new date. Normalise runs before Clamped so the
// comparison keys are valid, and again after it so wDayOfWeek matches the clamped day. The shown
// month always follows the selection. MCN_SELCHANGE is sent only when the day really changed, and
// before MCN_SELECT.
void CalSelect(HWND h, Calendar& c, int y, int m, int d, bool select)
{
    SYSTEMTIME st = c.Sel;
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    Normalise(st);
    st = Clamped(c.Range, st, false);
    Normalise(st);
    bool changed = st.wYear != c.Sel.wYear || st.wMonth != c.Sel.wMonth || st.wDay != c.Sel.wDay;
    c.Sel = st;
    c.ShowYear = st.wYear;
    c.ShowMonth = st.wMonth;
    InvalidateRect(h, nullptr, TRUE);
    if (changed)
        CalNotify(h, c, MCN_SELCHANGE);
    if (select)
        CalNotify(h, c, MCN_SELECT);
}

// Draws in this order: the background, the bold title with the month arrows, the day-name header
// and its rule, six rows of days with optional week numbers, then the bold today line. Each font
// is selected before its text and the original font is restored at the end.
void CalPaint(HWND h, Calendar& c, HDC dc)
{
    RECT cr;
    GetClientRect(h, &cr);
    Fill(dc, cr, GetSysColor(COLOR_WINDOW));
    HGDIOBJ of = SelectObject(dc, UiFont(true));
    DWORD style = CalStyle(h);
    int gl = GridLeft(h), gw = 7 * kCellW;
    RECT title{kMargin, kMargin, gl + gw, kMargin + kTitleH};
    Fill(dc, title, GetSysColor(COLOR_BTNFACE));
    // ShowMonth stays within 1..12 because ShiftMonth and CalSelect keep it there, so the index is
    // 0..11.
    std::string caption = LongMonthNames[std::size_t(c.ShowMonth - 1)] + " " + std::to_string(c.ShowYear);
    Text(dc, caption, title, DT_CENTER, GetSysColor(COLOR_BTNTEXT));
    Arrow(dc, RECT{title.Left, title.Top, title.Left + 20, title.Bottom}, 2);
    Arrow(dc, RECT{title.Right - 20, title.Top, title.Right, title.Bottom}, 3);
    SelectObject(dc, UiFont(false));
    for (int col = 0; col < 7; ++col) {
        RECT r{gl + col * kCellW, kMargin + kTitleH, gl + (col + 1) * kCellW, GridTop()};
        // Only the first two letters of each short day name fit the 24-pixel cell.
        Text(dc, ShortDayNames[std::size_t(col)].substr(0, 2), r, DT_CENTER, GetSysColor(COLOR_HIGHLIGHT));
    }
    const TOwnedPen line(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT)));
    const TSelectObject sl(dc, line.get());
    MoveToEx(dc, gl, GridTop() - 1, nullptr);
    LineTo(dc, gl + gw, GridTop() - 1);
    for (int row = 0; row < 6; ++row) {
        int y0, m0, d0;
        CellDate(c, row, 0, y0, m0, d0);
        if (style & MCS_WEEKNUMBERS) {
            RECT r{kMargin, GridTop() + row * kCellH, gl - 2, GridTop() + (row + 1) * kCellH};
            int wy, wm, wd;
            // Column 1 is the Monday of the row, because the grid starts on Sunday. Its ISO week
            // is the week of that row.
            CellDate(c, row, 1, wy, wm, wd); // the week's Monday
            Text(dc, std::to_string(IsoWeek(wy, wm, wd)), r, DT_RIGHT, GetSysColor(COLOR_GRAYTEXT));
        }
        for (int col = 0; col < 7; ++col) {
            int y, m, d;
            CellDate(c, row, col, y, m, d);
            RECT r{gl + col * kCellW, GridTop() + row * kCellH, gl + (col + 1) * kCellW,
                   GridTop() + (row + 1) * kCellH};
            bool sel = y == c.Sel.wYear && m == c.Sel.wMonth && d == c.Sel.wDay;
            bool today = y == c.TodayDate.wYear && m == c.TodayDate.wMonth && d == c.TodayDate.wDay;
            if (sel)
                Fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
            // Today's cell is marked with a thin red frame unless MCS_NOTODAYCIRCLE is set. It is
            // drawn after the selection fill, so both show when today is selected.
            if (today && !(style & MCS_NOTODAYCIRCLE)) {
                const TOwnedPen red(CreatePen(PS_SOLID, 1, RGB(200, 0, 0)));
                const TSelectObject sr(dc, red.get()), sb(dc, GetStockObject(NULL_BRUSH));
                Rectangle(dc, r.Left + 1, r.Top, r.Right - 1, r.Bottom);
            }
            // Selected text uses the highlight text colour; days of the neighbouring months are
            // grey.
            COLORREF fg =
                sel ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                    : (m == c.ShowMonth ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
            Text(dc, std::to_string(d), r, DT_CENTER, fg);
        }
    }
    // The today line lies below the sixth row. This is the same band that WM_LBUTTONDOWN treats as
    // a click on today.
    if (!(style & MCS_NOTODAY)) {
        RECT r{gl, GridTop() + 6 * kCellH, gl + gw, GridTop() + 7 * kCellH};
        SelectObject(dc, UiFont(true));
        char buf[32];
        std::snprintf(buf, sizeof buf, "Today: %04d-%02d-%02d", c.TodayDate.wYear, c.TodayDate.wMonth,
                      c.TodayDate.wDay);
        Text(dc, buf, r, DT_LEFT, GetSysColor(COLOR_WINDOWTEXT));
    }
    SelectObject(dc, of);
}

// Works in a single count of months (year * 12 + month index) so that month carries into year. For
// example, January minus one becomes December of the year before. The count is clamped to January
// 1601 through December 9999, the years Valid accepts.
void ShiftMonth(Calendar& c, int by)
{
    int m = c.ShowYear * 12 + (c.ShowMonth - 1) + by;
    m = std::clamp(m, 1601 * 12, 9999 * 12 + 11);
    c.ShowYear = m / 12;
    c.ShowMonth = m % 12 + 1;
}

// DTM_CLOSEMONTHCAL's wParam from the calendar when it closes for a press outside it.
constexpr WPARAM kClosedForPress = 0x7F1;

LRESULT CalProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    // The entry is made here, before any other message, so the lookup below finds it for every
    // later message. Messages that arrive with no entry get default handling.
    if (msg == WM_NCCREATE) {
        Calendar& c = Calendars()[h];
        c.TodayDate = Today();
        c.Sel = c.TodayDate;
        c.ShowYear = c.Sel.wYear;
        c.ShowMonth = c.Sel.wMonth;
        return DefWindowProc(h, msg, w, l);
    }
    auto it = Calendars().find(h);
    if (it == Calendars().end())
        return DefWindowProc(h, msg, w, l);
    Calendar& c = it->second;
    switch (msg) {
    // The state goes with the window. Messages after this point fall into the not-found branch.
    case WM_NCDESTROY:
        Calendars().erase(it);
        return DefWindowProc(h, msg, w, l);
    // WM_PAINT fills the whole client area itself, so skipping the erase avoids flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        CalPaint(h, c, dc);
        EndPaint(h, &ps);
        return 0;
    }
    // The arrow keys then reach WM_KEYDOWN instead of moving dialog focus.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    // The size depends on the current style, so it changes with MCS_WEEKNUMBERS and MCS_NOTODAY.
    // The picker adds 2 pixels for the border.
    case MCM_GETMINREQRECT: {
        if (!l)
            return FALSE;
        SIZE s = CalMinSize(h);
        *reinterpret_cast<RECT*>(l) = RECT{0, 0, s.cx, s.cy};
        return TRUE;
    }
    // TRUE is returned even with a null pointer, in which case nothing is written.
    case MCM_GETCURSEL:
        if (l)
            *reinterpret_cast<SYSTEMTIME*>(l) = c.Sel;
        return TRUE;
    case MCM_SETCURSEL: {
        auto* st = reinterpret_cast<const SYSTEMTIME*>(l);
        if (!st || !Valid(*st))
            return FALSE;
        // A day outside the range is refused, and the selection stays.
        if (DateKey(Clamped(c.Range, *st, false)) != DateKey(*st))
            return FALSE;
        // Unlike CalSelect, this sends no notification. It also takes the caller's time of day
        // along with the date.
        c.Sel = *st;
        Normalise(c.Sel);
        c.ShowYear = c.Sel.wYear;
        c.ShowMonth = c.Sel.wMonth;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case MCM_SETTODAY:
        // A null pointer goes back to the clock's date. Whatever date is given is normalised
        // rather than checked.
        c.TodayDate = l ? *reinterpret_cast<const SYSTEMTIME*>(l) : Today();
        Normalise(c.TodayDate);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case MCM_GETTODAY:
        if (l)
            *reinterpret_cast<SYSTEMTIME*>(l) = c.TodayDate;
        return TRUE;
    case MCM_SETRANGE:
        if (!SetRange(c.Range, w, l))
            return FALSE;
        // A selection that falls outside the new range is moved to its nearest end, without a
        // notification.
        c.Sel = Clamped(c.Range, c.Sel, false);
        Normalise(c.Sel);
        c.ShowYear = c.Sel.wYear;
        c.ShowMonth = c.Sel.wMonth;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case MCM_GETRANGE:
        return GetRange(c.Range, l);
    // Private message sent only by DropDown. It binds this calendar to its picker, which then
    // receives the notifications and the close requests.
    case WM_USER + 0x7F0: // the picker that dropped this calendar down
        c.NotifyTo = reinterpret_cast<HWND>(l);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+Up and Alt+Down close it, as they open it.
        if ((w == VK_UP || w == VK_DOWN) && c.NotifyTo) {
            SendMessage(c.NotifyTo, DTM_CLOSEMONTHCAL, 0, 0);
            return 0;
        }
        return DefWindowProc(h, msg, w, l);
    // A standalone calendar (no picker) ignores it. For a dropped one, the special wParam tells
    // the picker that the close came from a press.
    case WM_CANCELMODE: // a press outside, or the program lost the focus
        if (c.NotifyTo)
            SendMessage(c.NotifyTo, DTM_CLOSEMONTHCAL, kClosedForPress, 0);
        return 0;
    case WM_KILLFOCUS:
        // The focus moved elsewhere: closed once that move is over (not from inside it).
        PostMessage(h, WM_USER + 0x7F1, 0, 0);
        return 0;
    case WM_USER + 0x7F1:
        // If the focus came back to the calendar in the meantime, nothing is closed.
        if (GetFocus() != h && c.NotifyTo)
            SendMessage(c.NotifyTo, DTM_CLOSEMONTHCAL, 0, 0);
        return 0;
    case WM_LBUTTONDOWN: {
        int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
        int gl = GridLeft(h);
        // The title's outer 20 pixels on each side page the month. Only the shown month changes
        // here, not the selection; a click in the middle of the title just repaints.
        if (y >= kMargin && y < kMargin + kTitleH) {
            if (x < kMargin + 20)
                ShiftMonth(c, -1);
            else if (x >= gl + 7 * kCellW - 20)
                ShiftMonth(c, 1);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        int gy = GridTop();
        // The cell is found by dividing the offset from the grid's corner by the cell size. A day
        // of a neighbouring month selects that day and shows its month.
        if (x >= gl && x < gl + 7 * kCellW && y >= gy && y < gy + 6 * kCellH) {
            int yy, mm, dd;
            CellDate(c, (y - gy) / kCellH, (x - gl) / kCellW, yy, mm, dd);
            CalSelect(h, c, yy, mm, dd, true);
            return 0;
        }
        if (!(CalStyle(h) & MCS_NOTODAY) && y >= gy + 6 * kCellH && y < gy + 7 * kCellH)
            CalSelect(h, c, c.TodayDate.wYear, c.TodayDate.wMonth, c.TodayDate.wDay, true);
        return 0;
    }
    case WM_KEYDOWN: {
        // The arrows move the selection by days as numbers, so they cross month and year ends. For
        // example, Right on the 31st gives the 1st of the next month.
        long long n = DayNumber(c.Sel.wYear, c.Sel.wMonth, c.Sel.wDay);
        int y, m, d;
        switch (w) {
        case VK_LEFT:
            n -= 1;
            break;
        case VK_RIGHT:
            n += 1;
            break;
        case VK_UP:
            n -= 7;
            break;
        case VK_DOWN:
            n += 7;
            break;
        case VK_HOME:
        case VK_END:
            // The first or the last day of the month.
            CalSelect(h, c, c.Sel.wYear, c.Sel.wMonth, w == VK_HOME ? 1 : DaysIn(c.Sel.wYear, c.Sel.wMonth),
                      false);
            return 0;
        case VK_PRIOR:
        // A copy is used so that ShiftMonth can count from the selected month without changing the
        // shown month. The day is capped at the target month's length, so the 31st paged to a
        // 30-day month becomes the 30th.
        case VK_NEXT: {
            Calendar t = c;
            t.ShowYear = c.Sel.wYear;
            t.ShowMonth = c.Sel.wMonth;
            ShiftMonth(t, w == VK_PRIOR ? -1 : 1);
            CalSelect(h, c, t.ShowYear, t.ShowMonth,
                      std::min<int>(c.Sel.wDay, DaysIn(t.ShowYear, t.ShowMonth)), false);
            return 0;
        }
        // Confirms the current selection. For a dropped calendar, this makes the picker take the
        // day and close it.
        case VK_RETURN:
            CalNotify(h, c, MCN_SELECT);
            return 0;
        case VK_ESCAPE:
        case VK_F4:
            if (c.NotifyTo)
                SendMessage(c.NotifyTo, DTM_CLOSEMONTHCAL, 0, 0);
            return 0;
        case VK_TAB:
            // Closes, and the picker takes the key on as its own: the focus moves on.
            if (HWND Picker = c.NotifyTo) {
                SendMessage(Picker, DTM_CLOSEMONTHCAL, 0, 0);
                SendMessage(Picker, WM_KEYDOWN, w, l);
            }
            return 0;
        // Other keys are swallowed here without reaching DefWindowProc.
        default:
            return 0;
        }
        FromDayNumber(n, y, m, d);
        CalSelect(h, c, y, m, d, false);
        return 0;
    }
    default:
        return DefWindowProc(h, msg, w, l);
    }
}

// ---- Date-time picker ------------------------------------------------------------------------

enum class FieldKind { Literal, Day, DayName, Month, Year, Hour12, Hour24, Minute, Second, AmPm };

// One run of a format picture. Literal runs carry their text; the others carry their kind and
// letter count.
struct Field {
    FieldKind Kind = FieldKind::Literal;
    int Width = 0; // letters in the picture (dd = 2, MMMM = 4)
    std::string Literal;
};

// Splits the picture into runs of one repeated letter. "yyyy-MM-dd" gives Year(4), "-", Month(2),
// "-", Day(2). Text in single quotes is one literal; an unclosed quote takes the rest of the
// string. Any other character, case included, forms a literal run of itself.
std::vector<Field> ParseFormat(const std::string& f)
{
    std::vector<Field> out;
    std::size_t i = 0;
    while (i < f.size()) {
        char ch = f[i];
        if (ch == '\'') {
            std::size_t j = f.find('\'', i + 1);
            std::string lit = f.substr(i + 1, (j == std::string::npos ? f.size() : j) - i - 1);
            // Two quotes with nothing between them stand for one quote character.
            out.push_back({FieldKind::Literal, 0, lit.empty() ? "'" : lit});
            i = j == std::string::npos ? f.size() : j + 1;
            continue;
        }
        std::size_t j = i;
        while (j < f.size() && f[j] == ch)
            ++j;
        int n = int(j - i);
        Field fl;
        fl.Width = n;
        switch (ch) {
        case 'd':
            // With three or more letters, d shows the day's name instead of its number.
            fl.Kind = n >= 3 ? FieldKind::DayName : FieldKind::Day;
            break;
        case 'M':
            fl.Kind = FieldKind::Month;
            break;
        case 'y':
            fl.Kind = FieldKind::Year;
            break;
        case 'h':
            fl.Kind = FieldKind::Hour12;
            break;
        case 'H':
            fl.Kind = FieldKind::Hour24;
            break;
        case 'm':
            fl.Kind = FieldKind::Minute;
            break;
        case 's':
            fl.Kind = FieldKind::Second;
            break;
        case 't':
            fl.Kind = FieldKind::AmPm;
            break;
        default:
            fl.Kind = FieldKind::Literal;
            fl.Literal = f.substr(i, j - i);
            break;
        }
        out.push_back(fl);
        i = j;
    }
    return out;
}

// Left-pads with zeros up to width; a longer number is not cut. Two(7, 2) is "07" and Two(123, 2)
// is "123".
std::string Two(int v, int width)
{
    std::string s = std::to_string(v);
    while (int(s.size()) < width)
        s = "0" + s;
    return s;
}

// The text of one field for st. DayName relies on wDayOfWeek, which Normalise keeps in step with
// the date.
std::string FieldText(const Field& f, const SYSTEMTIME& st)
{
    switch (f.Kind) {
    case FieldKind::Literal:
        return f.Literal;
    case FieldKind::Day:
        return Two(st.wDay, f.Width);
    case FieldKind::DayName:
        return f.Width >= 4 ? LongDayNames[st.wDayOfWeek % 7] : ShortDayNames[st.wDayOfWeek % 7];
    case FieldKind::Month:
        if (f.Width >= 4)
            return LongMonthNames[std::size_t(st.wMonth - 1) % 12];
        if (f.Width == 3)
            return ShortMonthNames[std::size_t(st.wMonth - 1) % 12];
        return Two(st.wMonth, f.Width);
    case FieldKind::Year:
        // Widths 1 and 2 show the last two digits of the year, and every longer width shows four.
        // So "yyy" looks like "yyyy".
        return f.Width <= 2 ? Two(st.wYear % 100, 2) : Two(st.wYear, 4);
    case FieldKind::Hour12:
        // Hour 0 and hour 12 both show as 12.
        return Two(st.wHour % 12 == 0 ? 12 : st.wHour % 12, f.Width);
    case FieldKind::Hour24:
        return Two(st.wHour, f.Width);
    case FieldKind::Minute:
        return Two(st.wMinute, f.Width);
    case FieldKind::Second:
        return Two(st.wSecond, f.Width);
    case FieldKind::AmPm: {
        std::string s = st.wHour < 12 ? "AM" : "PM";
        return f.Width == 1 ? s.substr(0, 1) : s;
    }
    }
    return {};
}

// A day name follows from the date, so neither it nor a literal can take the keyboard or a click.
bool Editable(const Field& f)
{
    return f.Kind != FieldKind::Literal && f.Kind != FieldKind::DayName;
}

// Per-window picker state. Checked false means "no value" (DTS_SHOWNONE); Value is kept while
// unchecked and returned along with GDT_NONE.
struct Picker {
    SYSTEMTIME Value;
    DateRange Range;
    bool Checked = true;
    std::string Format; // empty: from the style
    int Active = -1;    // the field being edited
    // Typed and TypedValue hold the digits typed since the field was entered. TypedValue for a
    // year is committed only by CommitTyped.
    int Typed = 0;      // digits typed into the active field so far
    int TypedValue = 0;
    // The dropped calendar window, or null while none is shown. It is cleared before the window is
    // destroyed.
    HWND Calendar = nullptr;
    bool Focused = false;
    // The calendar closed for a press outside it, then: the press, when it is on the button,
    // does not open it again.
    bool PressClosed = false;
    DWORD PressClosedTick = 0;
};

// Picker state keyed by window, added at WM_NCCREATE and erased at WM_NCDESTROY.
std::map<HWND, Picker>& Pickers()
{
    static std::map<HWND, Picker> p;
    return p;
}

DWORD PStyle(HWND h)
{
    return DWORD(GetWindowLong(h, GWL_STYLE));
}

// DTS_TIMEFORMAT has two bits, and both must be set.
bool IsTime(HWND h)
{
    return (PStyle(h) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
}
// A time picker always has the up-down buttons, and so it never drops a calendar.
bool HasUpDown(HWND h)
{
    return (PStyle(h) & DTS_UPDOWN) || IsTime(h);
}

// An explicit DTM_SETFORMAT picture comes first. Without one, the style decides: a fixed time
// picture, or the locale's long or short date.
std::string FormatOf(HWND h, const Picker& p)
{
    if (!p.Format.empty())
        return p.Format;
    if (IsTime(h))
        return "HH:mm:ss";
    // The long or short date of the locale settings, whose month letter may be m.
    const bool longDate = PStyle(h) & DTS_LONGDATEFORMAT;
    std::string f = longDate ? LongDateFormat : ShortDateFormat;
    // A date picture written with 'm' for month, such as "dd/mm/yyyy", becomes "dd/MM/yyyy". This
    // happens only when it has no 'M' at all.
    if (f.find('M') == std::string::npos)
        for (char& ch : f)
            if (ch == 'm')
                ch = 'M';
    if (f.empty())
        return longDate ? "dddd, MMMM d, yyyy" : "yyyy-MM-dd";
    return f;
}

constexpr int kButton = 16, kCheck = 16;

// The drop button, or the up-down pair, takes the right 16 pixels of the client area at full
// height.
RECT ButtonRect(HWND h)
{
    RECT c;
    GetClientRect(h, &c);
    return RECT{c.Right - kButton, c.Top, c.Right, c.Bottom};
}

// Fields start 2 pixels in, after the check box and a 2-pixel gap when DTS_SHOWNONE is set.
int TextLeft(HWND h)
{
    return 2 + ((PStyle(h) & DTS_SHOWNONE) ? kCheck + 2 : 0);
}

// Field boxes in client coordinates.
std::vector<RECT> FieldRects(HWND h, const Picker& p, const std::vector<Field>& fields)
{
    // There is one box per field, literals included, so indexes match fields. The boxes sit side
    // by side, each as wide as the field's current text in the UI font. Their widths therefore
    // change with the value, for example with long month names.
    std::vector<RECT> out;
    const TOwnedDC dc(CreateMeasuringDC());
    const TSelectObject font(dc.get(), UiFont());
    RECT c;
    GetClientRect(h, &c);
    int x = TextLeft(h);
    for (const Field& f : fields) {
        std::string s = FieldText(f, p.Value);
        SIZE sz{};
        GetTextExtentPoint32(dc.get(), s.c_str(), int(s.size()), &sz);
        out.push_back(RECT{x, c.Top + 2, x + sz.cx, c.Bottom - 2});
        x += sz.cx;
    }
    return out;
}

void SendChange(HWND h, Picker& p)
{
    NMDATETIMECHANGE n;
    // An unchecked picker reports GDT_NONE, still carrying the last value.
    n.dwFlags = p.Checked ? GDT_VALID : GDT_NONE;
    n.st = p.Value;
    SendNotify(h, DTN_DATETIMECHANGE, &n.nmhdr);
}

void SetValue(HWND h, Picker& p, SYSTEMTIME st, bool notify)
{
    // Same sequence as CalSelect: normalise, clamp, normalise. A time picker clamps to the second,
    // and a date picker by whole days. An open calendar is told the new value so its selection
    // follows.
    Normalise(st);
    st = Clamped(p.Range, st, IsTime(h));
    Normalise(st);
    p.Value = st;
    InvalidateRect(h, nullptr, TRUE);
    if (p.Calendar)
        SendMessage(p.Calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&p.Value));
    if (notify)
        SendChange(h, p);
}

// Steps a field by `by`, wrapping within its range.
void Step(HWND h, Picker& p, const Field& f, int by)
{
    SYSTEMTIME st = p.Value;
    // Keeps v in lo..hi by taking the remainder twice, which also works for negative differences.
    // wrap(0, 1, 12) is 1 + ((-1 % 12) + 12) % 12 = 12.
    auto wrap = [](int v, int lo, int hi) {
        return lo + (((v - lo) % (hi - lo + 1)) + (hi - lo + 1)) % (hi - lo + 1);
    };
    switch (f.Kind) {
    case FieldKind::Day:
        // Only the day wraps, within the current month: stepping up from the 30th of April gives
        // the 1st.
        st.wDay = WORD(wrap(st.wDay + by, 1, DaysIn(st.wYear, st.wMonth)));
        break;
    case FieldKind::Month:
        // A day that no longer fits the new month is reduced by Normalise in SetValue. For
        // example, the 31st stepped from January to February becomes the 28th or 29th.
        st.wMonth = WORD(wrap(st.wMonth + by, 1, 12));
        break;
    case FieldKind::Year:
        // The year stops at the ends of the range instead of wrapping.
        st.wYear = WORD(std::clamp(st.wYear + by, 1601, 9999));
        break;
    case FieldKind::Hour12:
    case FieldKind::Hour24:
        // A 12-hour field steps through all 24 hours, so stepping past 11 AM gives 12 PM.
        st.wHour = WORD(wrap(st.wHour + by, 0, 23));
        break;
    case FieldKind::Minute:
        st.wMinute = WORD(wrap(st.wMinute + by, 0, 59));
        break;
    case FieldKind::Second:
        st.wSecond = WORD(wrap(st.wSecond + by, 0, 59));
        break;
    case FieldKind::AmPm:
        // Switches between AM and PM by moving the hour 12 hours, which keeps the hour shown.
        st.wHour = WORD((st.wHour + 12) % 24);
        break;
    default:
        return;
    }
    SetValue(h, p, st, true);
}

// A year of two digits or fewer in the century around today that TwoDigitYearCenturyWindow
// gives (with the window 50 in 2026: 42 is 2042, 99 is 1999).
int FullYear(int yy)
{
    // base is today's year minus the window. The two digits are placed in base's century, and
    // moved one century on when that falls below base. With a positive window the result lies in
    // base..base+99; with 0 or less it is never moved.
    const int window = TwoDigitYearCenturyWindow;
    const int base = Today().wYear - window;
    int full = yy + base / 100 * 100;
    if (window > 0 && full < base)
        full += 100;
    return full;
}

// The year digits typed so far become the year: two or fewer as a year of the century window,
// more as they stand. A year the picker cannot show (before 1601) is refused with a beep.
void CommitTyped(HWND h, Picker& p, const std::vector<Field>& fields)
{
    // Typed is cleared first, so every return below leaves the field with no pending digits.
    const int typed = p.Typed;
    p.Typed = 0;
    if (typed == 0 || p.Active < 0 || std::size_t(p.Active) >= fields.size() ||
        fields[std::size_t(p.Active)].Kind != FieldKind::Year)
        return;
    const int year = typed <= 2 ? FullYear(p.TypedValue) : p.TypedValue;
    // A refused year leaves Value as it was. The repaint replaces the typed digits with the old
    // year.
    if (year < 1601 || year > 9999) {
        MessageBeep(0);
        InvalidateRect(h, nullptr, TRUE);
        return;
    }
    SYSTEMTIME st = p.Value;
    st.wYear = WORD(year);
    // Moving the field on after a full year goes with the change (see TypeDigit).
    const int maxDigits = fields[std::size_t(p.Active)].Width <= 2 ? 2 : 4;
    // Only a full field of digits moves to the next field. A year left after fewer digits keeps
    // the field active.
    if (typed >= maxDigits)
        for (std::size_t i = std::size_t(p.Active) + 1; i < fields.size(); ++i)
            if (Editable(fields[i])) {
                p.Active = int(i);
                break;
            }
    SetValue(h, p, st, true);
}

// A typed digit: fills the active field; the second digit (or a digit that cannot start a
// longer number) moves on to the next field.
void TypeDigit(HWND h, Picker& p, const std::vector<Field>& fields, int digit)
{
    // Digits go nowhere while no field is active, for example when the picture has no editable
    // field.
    if (p.Active < 0)
        return;
    const Field& f = fields[std::size_t(p.Active)];
    SYSTEMTIME st = p.Value;
    // Digits accumulate while the field stays active. In a month field, 1 then 2 gives 12; 4 then
    // 5 gives 45, which is clamped to 12.
    int v = p.Typed ? p.TypedValue * 10 + digit : digit;
    // Every field except the year takes two digits. A year takes two or four, by its width.
    int maxDigits = f.Kind == FieldKind::Year ? (f.Width <= 2 ? 2 : 4) : 2;
    p.Typed++;
    p.TypedValue = v;
    switch (f.Kind) {
    case FieldKind::Day:
        st.wDay = WORD(std::clamp(v, 1, DaysIn(st.wYear, st.wMonth)));
        break;
    case FieldKind::Month:
        st.wMonth = WORD(std::clamp(v, 1, 12));
        break;
    case FieldKind::Year:
        // Shown as typed (see PickerPaint) until the field is full or left.
        if (p.Typed >= maxDigits)
            CommitTyped(h, p, fields);
        else
            InvalidateRect(h, nullptr, TRUE);
        return;
    case FieldKind::Hour24:
        st.wHour = WORD(std::clamp(v, 0, 23));
        break;
    case FieldKind::Hour12:
        // Keeps the AM or PM half of the current hour. 12 typed in the afternoon gives 12 (noon);
        // in the morning it gives 0.
        st.wHour = WORD((st.wHour >= 12 ? 12 : 0) + std::clamp(v, 1, 12) % 12);
        break;
    case FieldKind::Minute:
        st.wMinute = WORD(std::clamp(v, 0, 59));
        break;
    case FieldKind::Second:
        st.wSecond = WORD(std::clamp(v, 0, 59));
        break;
    default:
        return;
    }
    // After the last digit the typing starts over, and the next editable field to the right
    // becomes active if there is one.
    if (p.Typed >= maxDigits) {
        p.Typed = 0;
        for (std::size_t i = std::size_t(p.Active) + 1; i < fields.size(); ++i)
            if (Editable(fields[i])) {
                p.Active = int(i);
                break;
            }
    }
    // Each digit changes the value at once and sends DTN_DATETIMECHANGE.
    SetValue(h, p, st, true);
}

void CloseUp(HWND h, Picker& p)
{
    if (!p.Calendar)
        return;
    HWND cal = p.Calendar;
    // Cleared before DestroyWindow, so that close requests caused by the destruction itself find
    // no calendar and return early. These include the calendar's kill-focus check.
    p.Calendar = nullptr;
    // The focus comes back from the calendar; focus moved elsewhere stays where it went.
    const HWND Focus = GetFocus();
    // Read before the calendar goes: if the focus was in the calendar or nowhere, it comes back to
    // the picker.
    const bool Refocus = !Focus || Focus == cal;
    DestroyWindow(cal);
    // The picker may itself be destroyed by the time the calendar is gone.
    if (IsWindow(h) && Refocus && GetFocus() != h)
        SetFocus(h);
    // SendNotify fills this header before it is sent.
    NMHDR n;
    SendNotify(h, DTN_CLOSEUP, &n);
}

void DropDown(HWND h, Picker& p)
{
    // Only one calendar is dropped at a time, and never from an up-down or time picker.
    if (p.Calendar || HasUpDown(h))
        return;
    // One popup at a time: a drop-down's popup that shows closes first.
    for (int Guard = 0; Guard < 64; ++Guard) {
        // Each pass asks the shown popup to cancel. The loop stops when none is left, when one
        // refuses to go, or after 64 tries.
        const HWND Other = ShownDismissablePopup();
        if (!Other)
            break;
        SendMessage(Other, WM_CANCELMODE, 0, 0);
        if (ShownDismissablePopup() == Other)
            break;
    }
    NMHDR n;
    RECT wr;
    GetWindowRect(h, &wr);
    // Created at zero size below the picker; it is sized and placed after DTN_DROPDOWN. The root
    // window owns it.
    p.Calendar =
        CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, MONTHCAL_CLASS, nullptr, WS_POPUP | WS_BORDER,
                       wr.Left, wr.Bottom, 0, 0, GetAncestor(h, GA_ROOT), nullptr, nullptr, nullptr);
    if (!p.Calendar)
        return;
    // Binds the calendar to this picker before anything is sent, so its notifications already
    // reach the picker.
    SendMessage(p.Calendar, WM_USER + 0x7F0, 0, reinterpret_cast<LPARAM>(h));
    // Both ends are copied; the calendar reads only those whose flags are set.
    const SYSTEMTIME range[2] = {p.Range.Min, p.Range.Max};
    SendMessage(p.Calendar, MCM_SETRANGE, p.Range.Flags, reinterpret_cast<LPARAM>(range));
    SendMessage(p.Calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&p.Value));
    // The owner may change the calendar's style and size here (DTM_GETMONTHCAL).
    SendNotify(h, DTN_DROPDOWN, &n);
    // The owner may have closed the calendar while handling DTN_DROPDOWN.
    if (!p.Calendar)
        return;
    RECT need{};
    SendMessage(p.Calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
    RECT cur;
    GetWindowRect(p.Calendar, &cur);
    // Keeps any size the owner set, but never less than the calendar's minimum plus 2 pixels for
    // the border.
    int w = std::max<int>(cur.Right - cur.Left, need.Right + 2),
        hh = std::max<int>(cur.Bottom - cur.Top, need.Bottom + 2);
    // Below the picker when it fits in the work area of the picker's monitor, else above when
    // that fits, else as low as the area lets it; never across the area's sides.
    RECT work{};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // The nearest monitor's work area; the system work area is used when the monitor cannot be
    // read. An empty area skips the adjustment.
    if (HMONITOR m = MonitorFromRect(&wr, MONITOR_DEFAULTTONEAREST); m && GetMonitorInfo(m, &info))
        work = info.rcWork;
    else
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    int x = wr.Left, y = wr.Bottom;
    if (work.Right > work.Left && work.Bottom > work.Top) {
        // For example, when the picker sits near the bottom of the screen, the calendar opens
        // above it (y = top - height) if that stays inside the area.
        if (y + hh > work.Bottom)
            y = wr.Top - hh >= work.Top ? wr.Top - hh : std::max<int>(work.Top, work.Bottom - hh);
        x = std::max<int>(work.Left, std::min<int>(x, work.Right - w));
    }
    // The calendar is registered as the dismissable popup before it shows, so other drop-downs
    // close it as DropDown closes theirs.
    AddDismissablePopup(p.Calendar);
    SetWindowPos(p.Calendar, HWND_TOPMOST, x, y, w, hh, SWP_SHOWWINDOW);
    SetFocus(p.Calendar);
}

void PickerPaint(HWND h, Picker& p, HDC dc)
{
    RECT c;
    GetClientRect(h, &c);
    // A disabled picker gets the button-face background and grey text.
    bool enabled = IsWindowEnabled(h);
    Fill(dc, c, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    HGDIOBJ of = SelectObject(dc, UiFont());
    if (PStyle(h) & DTS_SHOWNONE) {
        // A 13-pixel check box centred vertically in the area that TextLeft reserves.
        RECT box{2, (c.Bottom - 13) / 2, 15, (c.Bottom - 13) / 2 + 13};
        UINT st = DFCS_BUTTONCHECK | (p.Checked ? DFCS_CHECKED : 0u) | DFCS_FLAT;
        DrawFrameControl(dc, &box, DFC_BUTTON, st);
    }
    // The picture is parsed again on every paint, so a format or style change shows without other
    // bookkeeping.
    auto fields = ParseFormat(FormatOf(h, p));
    auto rects = FieldRects(h, p, fields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The active field is highlighted only while the picker has the focus and no calendar is
        // dropped.
        bool active = p.Focused && !p.Calendar && int(i) == p.Active;
        if (active)
            Fill(dc, rects[i], GetSysColor(COLOR_HIGHLIGHT));
        COLORREF fg = !enabled || !p.Checked ? GetSysColor(COLOR_GRAYTEXT)
                                             : GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        // A year being typed shows its digits so far.
        std::string text = active && p.Typed > 0 && fields[i].Kind == FieldKind::Year
                               ? Two(p.TypedValue, p.Typed)
                               : FieldText(fields[i], p.Value);
        Text(dc, text, rects[i], DT_LEFT, fg);
    }
    // Drawn in the area of ButtonRect: two halves for up and down, or a combo button shown pushed
    // while the calendar is open.
    RECT b = ButtonRect(h);
    if (HasUpDown(h)) {
        RECT up{b.Left, b.Top, b.Right, (b.Top + b.Bottom) / 2}, down{b.Left, up.Bottom, b.Right, b.Bottom};
        DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP);
        DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
    } else {
        DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (p.Calendar ? DFCS_PUSHED : 0u));
    }
    SelectObject(dc, of);
}

// Searches from `from` in steps of dir. It returns -1 when no editable field lies that way; from
// may already be outside the fields.
int FirstEditable(const std::vector<Field>& fields, int from, int dir)
{
    for (int i = from; i >= 0 && i < int(fields.size()); i += dir)
        if (Editable(fields[std::size_t(i)]))
            return i;
    return -1;
}

LRESULT PickerProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NCCREATE) {
        Picker& p = Pickers()[h];
        // A new picker shows the date and time of its creation.
        p.Value = Today();
        p.Value.wMilliseconds = 0;
        return DefWindowProc(h, msg, w, l);
    }
    auto it = Pickers().find(h);
    if (it == Pickers().end())
        return DefWindowProc(h, msg, w, l);
    Picker& p = it->second;
    switch (msg) {
    case WM_NCDESTROY:
        // A dropped calendar does not outlive its picker.
        if (p.Calendar && IsWindow(p.Calendar))
            DestroyWindow(p.Calendar);
        Pickers().erase(it);
        return DefWindowProc(h, msg, w, l);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    // WM_PRINTCLIENT passes its DC in wParam; WM_PAINT gets one from PaintScope.
    case WM_PRINTCLIENT: {
        // Into the DC handed over when there is one (a control's own painting passes it).
        stdctl::PaintScope ps(h, w);
        PickerPaint(h, p, ps.Dc);
        return 0;
    }
    case WM_GETDLGCODE:
        // WM_CHAR is asked for so digits, Space and a/p reach the picker inside dialogs.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        p.Focused = true;
        // The first editable field is chosen only once; later focus returns keep the field last
        // used.
        if (p.Active < 0)
            p.Active = FirstEditable(ParseFormat(FormatOf(h, p)), 0, 1);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_KILLFOCUS:
        p.Focused = false;
        // A year typed in part is taken when the focus leaves.
        CommitTyped(h, p, ParseFormat(FormatOf(h, p)));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case DTM_GETSYSTEMTIME:
        if (!l)
            return GDT_ERROR;
        *reinterpret_cast<SYSTEMTIME*>(l) = p.Value;
        // The value is written even when unchecked; the result tells whether it counts.
        return p.Checked ? GDT_VALID : GDT_NONE;
    case DTM_SETSYSTEMTIME:
        // GDT_NONE only unchecks, and only for DTS_SHOWNONE. The value is kept for when the box is
        // checked again.
        if (w == WPARAM(GDT_NONE)) {
            if (!(PStyle(h) & DTS_SHOWNONE))
                return FALSE;
            p.Checked = false;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        if (!l || !Valid(*reinterpret_cast<const SYSTEMTIME*>(l)))
            return FALSE;
        {
            // A time outside the range is refused: the control keeps what it had, and the
            // caller learns that the value was not taken. A picker of dates holds its range
            // by whole days: any time of the range's last day is inside it.
            const SYSTEMTIME& st = *reinterpret_cast<const SYSTEMTIME*>(l);
            // Compared to the second: any change Clamped would make means the value lies outside
            // the range.
            if (TimeKey(Clamped(p.Range, st, IsTime(h))) != TimeKey(st))
                return FALSE;
            p.Checked = true;
            SetValue(h, p, st, false);
        }
        return TRUE;
    case DTM_SETRANGE:
        if (!SetRange(p.Range, w, l))
            return FALSE;
        // The value is moved inside the new range without DTN_DATETIMECHANGE. An open calendar
        // gets the same two times.
        SetValue(h, p, p.Value, false);
        if (p.Calendar)
            SendMessage(p.Calendar, MCM_SETRANGE, w, l);
        return TRUE;
    case DTM_GETRANGE:
        return GetRange(p.Range, l);
    case DTM_SETFORMATA:
        p.Typed = 0;
        // The picture is copied. A null pointer returns the picker to the picture of its style,
        // and typing restarts at the first editable field.
        p.Format = l ? reinterpret_cast<const char*>(l) : "";
        p.Active = FirstEditable(ParseFormat(FormatOf(h, p)), 0, 1);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // The window text is the value as the fields show it.
        std::string text;
        // The text is built from the same fields as the paint, stored as the window text, and then
        // answered by DefWindowProc. Both messages therefore see the current value.
        for (const Field& f : ParseFormat(FormatOf(h, p)))
            text += FieldText(f, p.Value);
        if (IsWindowUnicode(h)) {
            // Unicode windows hold their text as UTF-16, so the UTF-8 string is converted first.
            const std::u16string wide = ToUtf16(text);
            DefWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        } else {
            DefWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        return DefWindowProc(h, msg, w, l);
    }
    case DTM_GETMONTHCAL:
        return reinterpret_cast<LRESULT>(p.Calendar);
    case DTM_CLOSEMONTHCAL:
        if (w == kClosedForPress && p.Calendar) {
            p.PressClosed = true;
            p.PressClosedTick = GetTickCount();
        }
        CloseUp(h, p);
        return 0;
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<const NMHDR*>(l);
        // Only MCN_SELECT from its own calendar counts. MCN_SELCHANGE, sent while the user
        // browses, leaves the picker's value alone.
        if (n && p.Calendar && n->hwndFrom == p.Calendar && n->code == MCN_SELECT) {
            // The calendar supplies the day; the picker's time of day is kept.
            SYSTEMTIME st = p.Value;
            const auto* sc = reinterpret_cast<const NMSELCHANGE*>(l);
            st.wYear = sc->stSelStart.wYear;
            st.wMonth = sc->stSelStart.wMonth;
            st.wDay = sc->stSelStart.wDay;
            p.Checked = true;
            // The calendar closes first, so SetValue does not send the new value back to it; the
            // change is then notified.
            CloseUp(h, p);
            SetValue(h, p, st, true);
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        SetFocus(h);
        // A year typed in part is taken before the press does anything else.
        CommitTyped(h, p, ParseFormat(FormatOf(h, p)));
        int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
        RECT b = ButtonRect(h);
        if (x >= b.Left) {
            if (HasUpDown(h)) {
                auto fields = ParseFormat(FormatOf(h, p));
                if (p.Active >= 0)
                    Step(h, p, fields[std::size_t(p.Active)], y < (b.Top + b.Bottom) / 2 ? 1 : -1);
            } else if (p.Calendar) {
                CloseUp(h, p);
            } else if (!p.PressClosed || GetTickCount() - p.PressClosedTick > 250) {
                DropDown(h, p);
            }
            // The flag lasts until the next press on the button, whatever that press did.
            p.PressClosed = false;
            return 0;
        }
        // A press left of the text toggles the check box and notifies the change.
        if ((PStyle(h) & DTS_SHOWNONE) && x < TextLeft(h)) {
            p.Checked = !p.Checked;
            InvalidateRect(h, nullptr, TRUE);
            SendChange(h, p);
            return 0;
        }
        auto fields = ParseFormat(FormatOf(h, p));
        auto rects = FieldRects(h, p, fields);
        // The field under the press becomes active and its typed digits are dropped. A press on a
        // literal or a day name only repaints.
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (Editable(fields[i]) && x >= rects[i].Left && x < rects[i].Right) {
                p.Active = int(i);
                p.Typed = 0;
            }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_SYSKEYDOWN:
        // Alt+Down drops the calendar; the calendar handles Alt+Up/Down itself while open.
        if (w == VK_DOWN) {
            CommitTyped(h, p, ParseFormat(FormatOf(h, p)));
            DropDown(h, p);
            return 0;
        }
        return DefWindowProc(h, msg, w, l);
    case WM_KEYDOWN: {
        auto fields = ParseFormat(FormatOf(h, p));
        if (w == VK_LEFT || w == VK_RIGHT || w == VK_UP || w == VK_DOWN || w == VK_F4)
            CommitTyped(h, p, fields); // a year typed in part is taken before the key acts
        switch (w) {
        case VK_LEFT:
        case VK_RIGHT: {
            int dir = w == VK_LEFT ? -1 : 1;
            // Left and Right skip literals and day names and stop at the ends without wrapping.
            int next = FirstEditable(fields, p.Active + dir, dir);
            if (next >= 0)
                p.Active = next;
            p.Typed = 0;
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case VK_UP:
        case VK_DOWN:
            // An unchecked picker does not step its fields.
            if (p.Active >= 0 && p.Checked)
                Step(h, p, fields[std::size_t(p.Active)], w == VK_UP ? 1 : -1);
            p.Typed = 0;
            return 0;
        case VK_F4:
            DropDown(h, p);
            return 0;
        case VK_ESCAPE:
            CloseUp(h, p);
            return 0;
        default:
            return 0;
        }
    }
    case WM_CHAR: {
        auto fields = ParseFormat(FormatOf(h, p));
        // Space toggles the check box only with DTS_SHOWNONE.
        if (w == u' ' && (PStyle(h) & DTS_SHOWNONE)) {
            p.Checked = !p.Checked;
            InvalidateRect(h, nullptr, TRUE);
            SendChange(h, p);
        } else if (w >= u'0' && w <= u'9' && p.Checked) {
            TypeDigit(h, p, fields, int(w - u'0'));
        } else if ((w == u'a' || w == u'A' || w == u'p' || w == u'P') && p.Active >= 0 &&
                   fields[std::size_t(p.Active)].Kind == FieldKind::AmPm) {
            bool pm = w == u'p' || w == u'P';
            // a or p sets the half of the day only when it differs; Step then moves the hour by
            // 12.
            if ((p.Value.wHour >= 12) != pm)
                Step(h, p, fields[std::size_t(p.Active)], 1);
        }
        return 0;
    }
    default:
        return DefWindowProc(h, msg, w, l);
    }
}

} // namespace

void RegisterDateTimeClasses()
{
    // Registration runs once per process; later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASS wc{};
    // Both classes use the same class settings and differ only in window procedure and name.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = PickerProc;
    wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
    wc.lpszClassName = DATETIMEPICK_CLASS;
    RegisterClass(&wc);
    wc.lpfnWndProc = CalProc;
    wc.lpszClassName = MONTHCAL_CLASS;
    RegisterClass(&wc);
}
