// Layered windows: the colour key and alpha a program gives a window with WS_EX_LAYERED. The
// values are kept so that they can be read back; the alpha goes to the backend (the desktop one
// shows it as window opacity where a compositor runs).

#include "platform/win/Windows.h"

#include "platform/win/Backend.h"

#include <iterator>
#include <map>

namespace {

struct Layered {
    COLORREF Key = 0;
    BYTE Alpha = 255;
    DWORD Flags = 0;
    bool ByAttributes = false; // set through SetLayeredWindowAttributes
};

std::map<HWND, Layered>& LayeredWindows()
{
    static std::map<HWND, Layered> m;
    return m;
}

bool IsLayered(HWND hwnd)
{
    return IsWindow(hwnd) && (DWORD(GetWindowLong(hwnd, GWL_EXSTYLE)) & WS_EX_LAYERED);
}

// Entries of windows that are gone go with the next change.
void ForgetDeadWindows()
{
    auto& m = LayeredWindows();
    for (auto it = m.begin(); it != m.end();)
        it = IsWindow(it->first) ? std::next(it) : m.erase(it);
}

} // namespace

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags)
{
    if (!IsLayered(hwnd))
        return FALSE;
    ForgetDeadWindows();
    Layered& l = LayeredWindows()[hwnd];
    l.Key = key;
    l.Alpha = alpha;
    l.Flags = flags;
    l.ByAttributes = true;
    if (flags & LWA_ALPHA)
        Backend().WindowOpacity(hwnd, alpha);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags)
{
    auto it = LayeredWindows().find(hwnd);
    if (!IsLayered(hwnd) || it == LayeredWindows().end() || !it->second.ByAttributes)
        return FALSE;
    if (key)
        *key = it->second.Key;
    if (alpha)
        *alpha = it->second.Alpha;
    if (flags)
        *flags = it->second.Flags;
    return TRUE;
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF key, const BLENDFUNCTION* blend,
                         DWORD flags)
{
    if (!IsLayered(hwnd))
        return FALSE;
    auto it = LayeredWindows().find(hwnd);
    if (it != LayeredWindows().end() && it->second.ByAttributes)
        return FALSE;
    ForgetDeadWindows();
    Layered& l = LayeredWindows()[hwnd];
    l.Key = key;
    l.Alpha = blend ? blend->SourceConstantAlpha : 255;
    l.Flags = flags;
    return TRUE;
}
