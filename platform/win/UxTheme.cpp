/*
 * Supplies a built-in replacement for the Windows theme API and a small in-process library loader.
 * When SetBuiltInThemeActive switches the flag on, OpenThemeData maps a semicolon-separated class
 * list to one of eight static theme records. The drawing calls then route through Draw to flat,
 * solid-colour painters chosen by part and state numbers. The loader keeps a mutex-guarded table
 * of named libraries, each with a packed version and a map of exported function pointers;
 * LoadLibrary and GetModuleHandle hand out one lasting module object per name, and GetProcAddress
 * resolves exports from that table. Libraries can be marked absent or exports hidden, and the
 * version-resource functions build and read a fixed block from the same table.
 */
#include "platform/win/UxTheme.h"

#include "platform/win/CommCtrl.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// ---- Theme API: the built-in flat engine ------------------------------------------------------
//
// Off until switched on (SetBuiltInThemeActive): then the classes below open, and each part is
// drawn flat (solid faces, one-pixel borders, an accent colour for hot, pressed and checked
// states). Unknown classes and parts answer "no theme data" / failure, so their users draw the
// classic way.

namespace {

// The order matters: KnownTheme indexes its array by int(c) and AsTheme loops over 0..7, so
// enumerators and array entries must stay in the same order and number eight.
enum class ThemeClass { Button, ComboBox, Edit, Header, ScrollBar, Progress, Tab, Spin };

// The object an HTHEME points at; only Class is read, to pick the painter in Draw and the special
// cases in the size and content-rect queries.
struct ThemeData {
    ThemeClass Class;
};

// A function-local static, so the flag exists before any caller reads it; OpenThemeData,
// IsThemeActive, IsAppThemed, GetCurrentThemeName and GetLibraryFileVersion all read it.
bool& ThemeActiveFlag()
{
    static bool active = false;
    return active;
}

ThemeData* KnownTheme(ThemeClass c)
{
    // The same static record is returned for a class on every call, so handles stay equal and
    // valid for the whole run and CloseThemeData has nothing to free.
    static ThemeData themes[] = {{ThemeClass::Button}, {ThemeClass::ComboBox},  {ThemeClass::Edit},
                                 {ThemeClass::Header}, {ThemeClass::ScrollBar}, {ThemeClass::Progress},
                                 {ThemeClass::Tab},    {ThemeClass::Spin}};
    return &themes[int(c)];
}

ThemeData* AsTheme(HTHEME h)
{
    // A handle is accepted only if it equals one of the eight static records; any other pointer,
    // null included, gives nullptr.
    for (int i = 0; i < 8; ++i)
        if (h == KnownTheme(ThemeClass(i)))
            return static_cast<ThemeData*>(h);
    return nullptr;
}

// FourState picks face and border pairs from this palette; the painters use the rest for fills,
// marks and text.
constexpr COLORREF kFace = RGB(225, 225, 225), kHotFace = RGB(229, 241, 251),
                   kPressedFace = RGB(204, 228, 247), kDisabledFace = RGB(244, 244, 244),
                   kBorder = RGB(173, 173, 173), kAccent = RGB(0, 120, 215),
                   kDisabledBorder = RGB(191, 191, 191), kWhite = RGB(255, 255, 255), kText = RGB(0, 0, 0),
                   kGrayText = RGB(160, 160, 160), kTrack = RGB(240, 240, 240), kChunk = RGB(6, 176, 37);

void Box(HDC dc, RECT r, COLORREF fill, COLORREF border)
{
    // The selection guards are declared after the owned brush and pen, so C++ destroys them first,
    // before the objects they selected.
    const TOwnedBrush b(CreateSolidBrush(fill));
    const TOwnedPen p(CreatePen(PS_SOLID, 1, border));
    const TSelectObject sb(dc, b.get()), sp(dc, p.get());
    Rectangle(dc, r.Left, r.Top, r.Right, r.Bottom);
}

void Solid(HDC dc, RECT r, COLORREF fill)
{
    const TOwnedBrush b(CreateSolidBrush(fill));
    // Unlike Box, this fills r with no outline.
    FillRect(dc, &r, b.get());
}

// A chevron pointing up (0), down (1), left (2) or right (3), centred in r.
void Chevron(HDC dc, RECT r, int dir, COLORREF c)
{
    // Two passes, the second shifted one pixel toward the pointing direction, give a two-pixel
    // stroke; for up at (50,50): (46,52)-(50,48)-(55,53), then (46,51)-(50,47)-(55,52).
    int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    const TOwnedPen p(CreatePen(PS_SOLID, 1, c));
    const TSelectObject sp(dc, p.get());
    for (int k = 0; k < 2; ++k) {
        switch (dir) {
        case 0:
            MoveToEx(dc, cx - 4, cy + 2 - k, nullptr), LineTo(dc, cx, cy - 2 - k),
                LineTo(dc, cx + 5, cy + 3 - k);
            break;
        case 1:
            MoveToEx(dc, cx - 4, cy - 2 + k, nullptr), LineTo(dc, cx, cy + 2 + k),
                LineTo(dc, cx + 5, cy - 3 + k);
            break;
        case 2:
            MoveToEx(dc, cx + 2 - k, cy - 4, nullptr), LineTo(dc, cx - 2 - k, cy),
                LineTo(dc, cx + 3 - k, cy + 5);
            break;
        // Any dir other than 0 to 2 draws a right chevron.
        default:
            MoveToEx(dc, cx - 2 + k, cy - 4, nullptr), LineTo(dc, cx + 2 + k, cy),
                LineTo(dc, cx - 3 + k, cy + 5);
            break;
        }
    }
}

// Face and border of a four-state part (1 normal, 2 hot, 3 pressed, 4 disabled).
void FourState(int state, COLORREF& face, COLORREF& border)
{
    // Every state outside 2 to 4, including 0 and 5 or more, gets the normal colours; callers rely
    // on this for default and selected states.
    switch (state) {
    case 2:
        face = kHotFace, border = kAccent;
        break;
    case 3:
        face = kPressedFace, border = kAccent;
        break;
    case 4:
        face = kDisabledFace, border = kDisabledBorder;
        break;
    default:
        face = kFace, border = kBorder;
        break;
    }
}

RECT Centred(RECT r, int size)
{
    // The offset rounds down; for a 20-pixel-wide r and size 13, x = (20 - 13) / 2 = 3, giving
    // 3..16. If r is smaller than size, the offset is negative and the square overhangs r.
    int x = r.Left + (r.Right - r.Left - size) / 2, y = r.Top + (r.Bottom - r.Top - size) / 2;
    return RECT{x, y, x + size, y + size};
}

// Returns false for unknown parts, which DrawThemeBackground turns into E_INVALIDARG.
bool DrawButtonPart(HDC dc, int part, int state, RECT r)
{
    COLORREF face, border;
    switch (part) {
    case 1: // push button; 5 = default
        // The default state (5) paints a normal face and only swaps the border to the accent.
        FourState(state == 5 ? 1 : state, face, border);
        Box(dc, r, face, state == 5 ? kAccent : border);
        return true;
    case 2: { // radio: 1-4 unchecked, 5-8 checked
        // State 7 gives s = 6 % 4 + 1 = 3 (pressed) and checked, since 7 >= 5.
        int s = (state - 1) % 4 + 1;
        bool checked = state >= 5;
        FourState(s, face, border);
        RECT c = Centred(r, 13);
        const TOwnedBrush b(CreateSolidBrush(s == 4 ? kDisabledFace : kWhite));
        // A disabled checked radio keeps the disabled border rather than the accent.
        const TOwnedPen p(CreatePen(PS_SOLID, 1, checked && s != 4 ? kAccent : border));
        const TSelectObject sb(dc, b.get()), sp(dc, p.get());
        Ellipse(dc, c.Left, c.Top, c.Right, c.Bottom);
        if (checked) {
            const TOwnedBrush dot(CreateSolidBrush(s == 4 ? kGrayText : kText));
            // The null pen leaves the dot without an outline; the 3-pixel inset on a 13-pixel
            // circle gives a 7-pixel dot.
            const TSelectObject sd(dc, dot.get()), np(dc, GetStockObject(NULL_PEN));
            Ellipse(dc, c.Left + 3, c.Top + 3, c.Right - 3, c.Bottom - 3);
        }
        return true;
    }
    case 3: { // check box: 1-4 unchecked, 5-8 checked, 9-12 mixed
        int s = (state - 1) % 4 + 1;
        // State 10 gives s = 9 % 4 + 1 = 2 (hot) and kind = 9 / 4 = 2 (mixed).
        int kind = (state - 1) / 4; // 0 unchecked, 1 checked, 2 mixed
        FourState(s, face, border);
        RECT c = Centred(r, 13);
        // A pressed box darkens inside, as a pressed button does.
        Box(dc, c,
            s == 4   ? kDisabledFace
            : s == 3 ? kPressedFace
                     : kWhite,
            kind && s != 4 ? kAccent : border);
        COLORREF mark = s == 4 ? kGrayText : kText;
        if (kind == 1) {
            const TOwnedPen p(CreatePen(PS_SOLID, 1, mark));
            const TSelectObject sp(dc, p.get());
            // The tick is drawn twice, one pixel lower the second time, to make a two-pixel
            // stroke.
            for (int k = 0; k < 2; ++k) {
                MoveToEx(dc, c.Left + 3, c.Top + 6 + k, nullptr);
                LineTo(dc, c.Left + 5, c.Top + 8 + k);
                LineTo(dc, c.Left + 10, c.Top + 3 + k);
            }
        } else if (kind == 2) {
            // The mixed mark is a solid 7-by-7 square, inset 3 pixels inside the 13-pixel box.
            Solid(dc, RECT{c.Left + 3, c.Top + 3, c.Right - 3, c.Bottom - 3}, mark);
        }
        return true;
    }
    case 4: // group box
        // State 2 of a group box only lightens its border.
        Box(dc, r, kWhite, state == 2 ? kDisabledBorder : kBorder);
        return true;
    default:
        return false;
    }
}

// False means the class has no painter for that part. States are not checked: unknown states fall
// through FourState to normal colours.
bool Draw(ThemeClass cls, HDC dc, int part, int state, RECT r)
{
    COLORREF face, border;
    switch (cls) {
    case ThemeClass::Button:
        return DrawButtonPart(dc, part, state, r);
    case ThemeClass::ComboBox:
        if (part == 1 || part == 6 || part == 7) { // drop-down button (right, left)
            FourState(state, face, border);
            // State 1 paints white instead of the normal face, so the button matches the white
            // field beside it.
            Solid(dc, r, state == 1 ? kWhite : face);
            Chevron(dc, r, 1, state == 4 ? kGrayText : kText);
            return true;
        }
        if (part == 4 || part == 5) { // border, read-only face
            FourState(state, face, border);
            Box(dc, r, part == 5 ? face : kWhite, border);
            return true;
        }
        return false;
    case ThemeClass::Edit:
        if (part == 1 || part == 6) {
            // States 2 and 5 both get the accent border; state 6 gets the grey fill with whichever
            // border the other checks pick.
            bool disabled = state == 4, focused = state == 5 || state == 2;
            Box(dc, r, disabled || state == 6 ? kDisabledFace : kWhite,
                disabled  ? kDisabledBorder
                : focused ? kAccent
                          : kBorder);
            return true;
        }
        return false;
    case ThemeClass::Header:
        if (part >= 1 && part <= 3) {
            // A fill by state, then a one-pixel separator on the right edge, inset 2 pixels top
            // and bottom, and a one-pixel line along the bottom.
            Solid(dc, r, state == 2 ? kHotFace : state == 3 ? kPressedFace : kWhite);
            Solid(dc, RECT{r.Right - 1, r.Top + 2, r.Right, r.Bottom - 2}, kBorder);
            Solid(dc, RECT{r.Left, r.Bottom - 1, r.Right, r.Bottom}, kBorder);
            return true;
        }
        return false;
    case ThemeClass::ScrollBar:
        if (part == 1) { // arrow buttons: up, down, left, right in groups of four states
            // States 1-4 point up, 5-8 down, 9-12 left and 13-16 right; clamp keeps larger states
            // on a valid direction. State 11 gives dir 2 (left) and s 3 (pressed).
            int dir = std::clamp((state - 1) / 4, 0, 3);
            int s = (state - 1) % 4 + 1;
            FourState(s, face, border);
            Solid(dc, r, s == 1 ? kTrack : face);
            Chevron(dc, r, dir, s == 4 ? kGrayText : RGB(96, 96, 96));
            return true;
        }
        if (part == 2 || part == 3) { // thumbs
            Solid(dc, r, kTrack);
            RECT t = r;
            // Part 2 is shrunk by 3 pixels at top and bottom and part 3 at left and right, leaving
            // a band of track around the thumb.
            InflateRect(&t, part == 2 ? 0 : -3, part == 2 ? -3 : 0);
            Solid(dc, t, state == 3 ? RGB(96, 96, 96) : state == 2 ? RGB(166, 166, 166) : RGB(205, 205, 205));
            return true;
        }
        // Parts 4 to 10 are all painted as plain track.
        if (part >= 4 && part <= 10) {
            Solid(dc, r, kTrack);
            return true;
        }
        return false;
    case ThemeClass::Progress:
        if (part == 1 || part == 2) {
            Box(dc, r, RGB(230, 230, 230), RGB(188, 188, 188));
            return true;
        }
        // Parts 3 to 5 are solid chunks; parts 1 and 2 are the bordered trough.
        if (part >= 3 && part <= 5) {
            Solid(dc, r, kChunk);
            return true;
        }
        return false;
    case ThemeClass::Tab:
        if (part >= 1 && part <= 8) {
            // State 3 is the selected tab: a white fill and a two-pixel accent band inside the top
            // border. No bottom border is drawn, so the tab joins the pane below.
            bool selected = state == 3;
            FourState(state == 3 ? 1 : state, face, border);
            Solid(dc, r, selected ? kWhite : state == 2 ? kHotFace : RGB(240, 240, 240));
            Solid(dc, RECT{r.Left, r.Top, r.Right, r.Top + 1}, kBorder);
            Solid(dc, RECT{r.Left, r.Top, r.Left + 1, r.Bottom}, kBorder);
            Solid(dc, RECT{r.Right - 1, r.Top, r.Right, r.Bottom}, kBorder);
            if (selected)
                Solid(dc, RECT{r.Left + 1, r.Top + 1, r.Right - 1, r.Top + 3}, kAccent);
            return true;
        }
        // Parts 9 and 10 are the pane: white with the normal border.
        if (part == 9 || part == 10) {
            Box(dc, r, kWhite, kBorder);
            return true;
        }
        return false;
    case ThemeClass::Spin:
        if (part >= 1 && part <= 4) {
            FourState(state, face, border);
            Box(dc, r, face, border);
            // Maps parts 1 to 4 to chevrons pointing up, down, right and left.
            static const int dirs[] = {0, 1, 3, 2};
            Chevron(dc, r, dirs[part - 1], state == 4 ? kGrayText : kText);
            return true;
        }
        return false;
    }
    // Reached only for a ThemeClass value outside the cases above.
    return false;
}

// Uppercases ASCII a to z only, by subtracting 32, so class names match case-insensitively; a null
// pointer gives an empty string.
std::u16string UpperWide(LPCWSTR s)
{
    std::u16string out;
    for (; s && *s; ++s)
        out += (*s >= u'a' && *s <= u'z') ? char16_t(*s - 32) : *s;
    return out;
}

} // namespace

// Handles already opened stay valid after the flag is switched off, because the drawing calls
// check only AsTheme, not the flag.
void SetBuiltInThemeActive(bool active)
{
    ThemeActiveFlag() = active;
}

HTHEME OpenThemeData(HWND, LPCWSTR classList)
{
    // Returning nullptr while off sends callers to classic drawing.
    if (!ThemeActiveFlag() || !classList)
        return nullptr;
    static const std::pair<const char16_t*, ThemeClass> names[] = {{u"BUTTON", ThemeClass::Button},
                                                                   {u"COMBOBOX", ThemeClass::ComboBox},
                                                                   {u"EDIT", ThemeClass::Edit},
                                                                   {u"HEADER", ThemeClass::Header},
                                                                   {u"SCROLLBAR", ThemeClass::ScrollBar},
                                                                   {u"PROGRESS", ThemeClass::Progress},
                                                                   {u"TAB", ThemeClass::Tab},
                                                                   {u"SPIN", ThemeClass::Spin}};
    std::u16string list = UpperWide(classList);
    std::size_t start = 0;
    // Splits at ';', trims spaces only, and returns the first recognised entry. "explorer::tab;
    // Edit;Button" becomes "EXPLORER::TAB; EDIT;BUTTON": the first piece fails, " EDIT" trims to
    // "EDIT" and yields the Edit record. An empty list makes one empty piece, matches nothing and
    // returns nullptr.
    while (start <= list.size()) {
        std::size_t end = list.find(u';', start);
        std::u16string one =
            list.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        while (!one.empty() && one.front() == u' ')
            one.erase(0, 1);
        while (!one.empty() && one.back() == u' ')
            one.pop_back();
        for (const auto& [name, cls] : names)
            if (one == name)
                return KnownTheme(cls);
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return nullptr;
}

HRESULT CloseThemeData(HTHEME theme)
{
    // The records are static, so closing only checks that the handle is one of them.
    return AsTheme(theme) ? S_OK : E_HANDLE;
}

HRESULT DrawThemeBackground(HTHEME theme, HDC hdc, int partId, int stateId, const RECT* rect,
                            const RECT* clipRect)
{
    ThemeData* t = AsTheme(theme);
    if (!t || !hdc || !rect)
        return E_HANDLE;
    // SaveDC and RestoreDC keep the added clip and the painters' selections from lingering in the
    // caller's DC; clipRect narrows the existing clip rather than replacing it.
    int saved = SaveDC(hdc);
    if (clipRect)
        IntersectClipRect(hdc, clipRect->Left, clipRect->Top, clipRect->Right, clipRect->Bottom);
    bool drawn = Draw(t->Class, hdc, partId, stateId, *rect);
    RestoreDC(hdc, saved);
    // E_INVALIDARG means the class has no painter for that part.
    return drawn ? S_OK : E_INVALIDARG;
}

HRESULT DrawThemeText(HTHEME theme, HDC hdc, int, int stateId, LPCWSTR text, int charCount, DWORD textFlags,
                      DWORD, const RECT* rect)
{
    if (!AsTheme(theme) || !hdc || !rect || !text)
        return E_HANDLE;
    // DrawTextW may write to the rectangle (with DT_CALCRECT), so a copy keeps the caller's const
    // rect untouched. The part and the second flags are ignored.
    RECT r = *rect;
    int mode = SetBkMode(hdc, TRANSPARENT);
    // Only state 4 changes the colour, to grey; the earlier mode and colour are put back
    // afterwards.
    COLORREF old = SetTextColor(hdc, stateId == 4 ? kGrayText : kText);
    DrawTextW(hdc, text, charCount, &r, textFlags);
    SetTextColor(hdc, old);
    SetBkMode(hdc, mode);
    return S_OK;
}

HRESULT GetThemePartSize(HTHEME theme, HDC, int partId, int, const RECT* rect, int, SIZE* size)
{
    ThemeData* t = AsTheme(theme);
    if (!size)
        return E_INVALIDARG;
    *size = SIZE{0, 0};
    if (!t)
        return E_HANDLE;
    // Radio and check parts report 13 by 13, the size DrawButtonPart centres. The combo button is
    // 17 wide and as tall as rect, or 17. Other parts echo rect's size, or stay {0, 0} without
    // one.
    if (t->Class == ThemeClass::Button && (partId == 2 || partId == 3))
        *size = SIZE{13, 13};
    else if (t->Class == ThemeClass::ComboBox && partId == 1)
        *size = SIZE{17, rect ? rect->Bottom - rect->Top : 17};
    else if (t->Class == ThemeClass::ScrollBar && partId == 1)
        *size = SIZE{17, 17};
    else if (rect)
        *size = SIZE{rect->Right - rect->Left, rect->Bottom - rect->Top};
    return S_OK;
}

HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC, int, int, const RECT* bounds, RECT* content)
{
    if (!bounds || !content)
        return E_INVALIDARG;
    *content = *bounds;
    ThemeData* t = AsTheme(theme);
    if (!t)
        return E_HANDLE;
    if (t->Class == ThemeClass::Button || t->Class == ThemeClass::Edit || t->Class == ThemeClass::ComboBox)
        InflateRect(content, -2, -2);
    return S_OK;
}

BOOL IsThemeActive()
{
    return ThemeActiveFlag();
}

BOOL IsAppThemed()
{
    // IsThemeActive and IsAppThemed both report the same flag.
    return ThemeActiveFlag();
}

HTHEME GetWindowTheme(HWND)
{
    // No window is tied to a theme, so this answers nullptr every time.
    return nullptr;
}

HRESULT SetWindowTheme(HWND, LPCWSTR, LPCWSTR)
{
    // The request is accepted and ignored.
    return S_OK;
}

HRESULT GetCurrentThemeName(LPWSTR themeFileName, int maxNameChars, LPWSTR colorBuff, int maxColorChars,
                            LPWSTR sizeBuff, int maxSizeChars)
{
    // Copies at most max - 1 characters and always terminates; a null buffer or max <= 0 is
    // skipped. With max 5, "NormalSize" becomes "Norm".
    auto put = [](LPWSTR out, int max, const char16_t* s) {
        if (!out || max <= 0)
            return;
        int i = 0;
        for (; s[i] && i < max - 1; ++i)
            out[i] = s[i];
        out[i] = 0;
    };
    bool on = ThemeActiveFlag();
    // Without a theme: empty names, as the API gives when visual styles are off.
    put(themeFileName, maxNameChars, on ? u"Flat.theme" : u"");
    put(colorBuff, maxColorChars, on ? u"NormalColor" : u"");
    put(sizeBuff, maxSizeChars, on ? u"NormalSize" : u"");
    // The names are written either way; only the result code tells callers whether a theme is on.
    return on ? S_OK : E_FAIL;
}

// ---- Library loader ---------------------------------------------------------------------------

// A library of the table, as a module handle names it.
struct HINSTANCE__ {
    // The normalised library name; GetProcAddress uses it as the key into Table, Absent and
    // Hidden.
    std::string Name;
};

namespace {

// Theme functions this layer has no use for: they answer "failed" without touching anything.
HRESULT ThemeNotSupported()
{
    return E_FAIL;
}

BOOL GetLocaleInfoExStandIn()
{
    // Registered as KERNEL32's GetLocaleInfoEx export; it answers FALSE every time.
    return FALSE;
}

FARPROC AsProc(auto* function)
{
    // An abbreviated function template (C++20 auto parameter) that stores any function pointer as
    // FARPROC; callers must cast back to the real signature before calling.
    return reinterpret_cast<FARPROC>(function);
}

// Holds one library's packed version and its exports, keyed by exact, case-sensitive name.
struct LibraryEntry {
    // Each word packs two parts: the high 16 bits hold the first, the low 16 bits the second.
    DWORD VersionMS = 0, VersionLS = 0;
    std::map<std::string, FARPROC> Exports;
};

std::string NormalName(std::string name)
{
    // Uppercases first, so a ".dll" suffix also matches. "lib/comctl32.dll" becomes "COMCTL32"; a
    // bare ".DLL" is kept, since only names longer than four characters lose the suffix.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".DLL") == 0)
        name.erase(name.size() - 4);
    return name;
}

std::map<std::string, LibraryEntry> BuildTable()
{
    std::map<std::string, LibraryEntry> table;
    LibraryEntry& uxtheme = table["UXTHEME"];
    // 6u << 16 is 0x00060000, version 6.0.
    uxtheme.VersionMS = 6u << 16;
    const std::pair<const char*, FARPROC> themeExports[] = {
        {"OpenThemeData", AsProc(&OpenThemeData)},
        {"CloseThemeData", AsProc(&CloseThemeData)},
        {"DrawThemeBackground", AsProc(&DrawThemeBackground)},
        {"DrawThemeText", AsProc(&DrawThemeText)},
        {"GetThemePartSize", AsProc(&GetThemePartSize)},
        {"GetThemeBackgroundContentRect", AsProc(&GetThemeBackgroundContentRect)},
        {"IsThemeActive", AsProc(&IsThemeActive)},
        {"IsAppThemed", AsProc(&IsAppThemed)},
        {"GetWindowTheme", AsProc(&GetWindowTheme)},
        {"SetWindowTheme", AsProc(&SetWindowTheme)},
        {"GetCurrentThemeName", AsProc(&GetCurrentThemeName)},
    };
    for (const auto& [name, proc] : themeExports)
        uxtheme.Exports[name] = proc;
    // These names resolve to ThemeNotSupported, so GetProcAddress finds them but each call fails
    // with E_FAIL.
    for (const char* name : {"GetThemeBackgroundExtent",
                             "GetThemeTextExtent",
                             "GetThemeTextMetrics",
                             "GetThemeBackgroundRegion",
                             "HitTestThemeBackground",
                             "DrawThemeEdge",
                             "DrawThemeIcon",
                             "IsThemePartDefined",
                             "IsThemeBackgroundPartiallyTransparent",
                             "GetThemeColor",
                             "GetThemeMetric",
                             "GetThemeString",
                             "GetThemeBool",
                             "GetThemeInt",
                             "GetThemeEnumValue",
                             "GetThemePosition",
                             "GetThemeFont",
                             "GetThemeRect",
                             "GetThemeMargins",
                             "GetThemeIntList",
                             "GetThemeFilename",
                             "GetThemeSysColor",
                             "GetThemeSysColorBrush",
                             "GetThemeSysBool",
                             "GetThemeSysSize",
                             "GetThemeSysFont",
                             "GetThemeSysString",
                             "GetThemeSysInt",
                             "EnableThemeDialogTexture",
                             "IsThemeDialogTextureEnabled",
                             "GetThemeAppProperties",
                             "SetThemeAppProperties",
                             "GetThemeDocumentationProperty",
                             "DrawThemeParentBackground",
                             "EnableTheming"})
        uxtheme.Exports[name] = AsProc(&ThemeNotSupported);

    // The classic common controls: no visual styles; the flat scroll bars.
    LibraryEntry& comctl = table["COMCTL32"];
    // High word 5, low word 82: version 5.82.
    comctl.VersionMS = (5u << 16) | 82u;
    const std::pair<const char*, FARPROC> comctlExports[] = {
        {"InitializeFlatSB", AsProc(&InitializeFlatSB)},
        {"UninitializeFlatSB", AsProc(&UninitializeFlatSB)},
        {"FlatSB_SetScrollProp", AsProc(&FlatSB_SetScrollProp)},
        {"FlatSB_GetScrollProp", AsProc(&FlatSB_GetScrollProp)},
        {"FlatSB_SetScrollInfo", AsProc(&FlatSB_SetScrollInfo)},
        {"FlatSB_GetScrollInfo", AsProc(&FlatSB_GetScrollInfo)},
        {"FlatSB_ShowScrollBar", AsProc(&FlatSB_ShowScrollBar)},
    };
    for (const auto& [name, proc] : comctlExports)
        comctl.Exports[name] = proc;
    // USER32 is listed with version 6.0 but has no exports.
    table["USER32"].VersionMS = 6u << 16;
    LibraryEntry& kernel = table["KERNEL32"];
    // Version 6.1.
    kernel.VersionMS = (6u << 16) | 1u;
    kernel.Exports["GetLocaleInfoEx"] = AsProc(&GetLocaleInfoExStandIn);
    return table;
}

// Lock guards all four maps. Absent and Hidden lie over Table without changing it, so
// ResetLibraryTable can clear them and leave Table whole.
struct LoaderState {
    std::mutex Lock;
    // Built once, when State() is first called.
    std::map<std::string, LibraryEntry> Table = BuildTable();
    std::set<std::string> Absent;
    // Per normalised library name, the export names GetProcAddress refuses.
    std::map<std::string, std::set<std::string>> Hidden;
    // One module object per library, alive for the whole run so handles stay valid.
    std::map<std::string, std::unique_ptr<HINSTANCE__>> Modules;
};

LoaderState& State()
{
    // C++11 runs this initialisation once, even with concurrent first calls.
    static LoaderState state;
    return state;
}

} // namespace

namespace {

HMODULE FindModule(LPCSTR fileName)
{
    // Unknown or absent names fail. The module object is created on the first successful lookup
    // and reused after, so LoadLibrary and GetModuleHandle return the same pointer for a name.
    if (!fileName)
        return nullptr;
    LoaderState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    const std::string name = NormalName(fileName);
    if (!s.Table.count(name) || s.Absent.count(name))
        return nullptr;
    // operator[] inserts an empty pointer on first use; it is filled just below.
    auto& module = s.Modules[name];
    if (!module) {
        module = std::make_unique<HINSTANCE__>();
        module->Name = name;
    }
    return module.get();
}

} // namespace

HMODULE LoadLibrary(LPCSTR fileName)
{
    // No reference count is kept, so repeated loads return the same handle.
    return FindModule(fileName);
}

HMODULE GetModuleHandle(LPCSTR moduleName)
{
    // Succeeds without a prior LoadLibrary, because the name only has to be in the table and not
    // absent.
    return FindModule(moduleName);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (!module || !procName)
        return nullptr;
    LoaderState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Checked at lookup time: a handle taken before its library was marked absent stays non-null
    // but resolves nothing.
    if (s.Absent.count(module->Name))
        return nullptr;
    const auto hidden = s.Hidden.find(module->Name);
    if (hidden != s.Hidden.end() && hidden->second.count(procName))
        return nullptr;
    // at() finds the entry because module names come only from Table keys through FindModule.
    const LibraryEntry& entry = s.Table.at(module->Name);
    const auto found = entry.Exports.find(procName);
    return found == entry.Exports.end() ? nullptr : found->second;
}

BOOL FreeLibrary(HMODULE module)
{
    // Nothing is released; module objects live for the whole run, so handles stay valid.
    return module ? TRUE : FALSE;
}

bool GetLibraryFileVersion(LPCSTR fileName, DWORD& versionMS, DWORD& versionLS)
{
    // On failure versionMS and versionLS are left untouched.
    if (!fileName)
        return false;
    LoaderState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    const std::string name = NormalName(fileName);
    const auto found = s.Table.find(name);
    if (found == s.Table.end() || s.Absent.count(name))
        return false;
    versionMS = found->second.VersionMS;
    versionLS = found->second.VersionLS;
    // A themed desktop comes with the common controls that draw visual styles.
    if (name == "COMCTL32" && ThemeActiveFlag()) {
        versionMS = 6u << 16;
        versionLS = 0;
    }
    return true;
}

namespace {
// The version resource as this platform keeps it: a tag, then the fixed part.
struct VersionBlock {
    // The first field, so VerQueryValue can recognise a block by comparing its first 16 bytes.
    char Tag[16];
    VS_FIXEDFILEINFO Fixed;
};
// 15 characters plus the terminator fill all 16 bytes.
constexpr char VersionTag[16] = "VS_VERSION_INFO";
} // namespace

DWORD GetFileVersionInfoSize(LPCSTR fileName, DWORD* handle)
{
    if (handle)
        *handle = 0;
    DWORD MS = 0, LS = 0;
    // The size is that of the whole fixed block, or 0 when the library is unknown or absent.
    return GetLibraryFileVersion(fileName, MS, LS) ? sizeof(VersionBlock) : 0;
}

BOOL GetFileVersionInfo(LPCSTR fileName, DWORD, DWORD len, void* data)
{
    DWORD MS = 0, LS = 0;
    // len must cover the whole block; the version is fetched again, so a library made absent
    // between the two calls fails here.
    if (!data || len < sizeof(VersionBlock) || !GetLibraryFileVersion(fileName, MS, LS))
        return FALSE;
    // Zero-initialised, so every field not set below reads 0.
    VersionBlock B{};
    std::memcpy(B.Tag, VersionTag, sizeof B.Tag);
    B.Fixed.dwSignature = 0xFEEF04BD;
    B.Fixed.dwStrucVersion = 0x00010000;
    // File and product versions are the same.
    B.Fixed.dwFileVersionMS = B.Fixed.dwProductVersionMS = MS;
    B.Fixed.dwFileVersionLS = B.Fixed.dwProductVersionLS = LS;
    B.Fixed.dwFileOS = 0x00040004; // NT, 32-bit
    B.Fixed.dwFileType = 2;        // a library
    std::memcpy(data, &B, sizeof B);
    return TRUE;
}

BOOL VerQueryValue(const void* block, LPCSTR subBlock, void** buffer, UINT* len)
{
    // Only the root query "\\" is answered, and only for a block that starts with the tag.
    if (!block || !subBlock || !buffer || std::strcmp(subBlock, "\\") != 0 ||
        std::memcmp(block, VersionTag, sizeof VersionTag) != 0)
        return FALSE;
    auto* B = static_cast<VersionBlock*>(const_cast<void*>(block));
    *buffer = &B->Fixed;
    if (len)
        *len = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}

void SetLibraryPresent(const std::string& library, bool present)
{
    LoaderState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    // The name is normalised, so "comctl32.dll" and "COMCTL32" switch the same entry; Table is
    // untouched, and names not in it are stored harmlessly.
    if (present)
        s.Absent.erase(NormalName(library));
    else
        s.Absent.insert(NormalName(library));
}

void SetLibraryExportHidden(const std::string& library, const std::string& procName, bool hidden)
{
    LoaderState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    // procName is stored as given and matched case-sensitively, as GetProcAddress looks it up.
    if (hidden)
        s.Hidden[NormalName(library)].insert(procName);
    else
        s.Hidden[NormalName(library)].erase(procName);
}

void ResetLibraryTable()
{
    LoaderState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Only the overlays are cleared; Table and Modules stay, so handles given out earlier remain
    // valid.
    s.Absent.clear();
    s.Hidden.clear();
}
