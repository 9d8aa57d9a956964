// Balloon tool tips: the tool-tip window over the grid's client area, made and ended with
// Balloon.Enable. Its text is asked for each time it is about to show (WMNotify, CellBalloonText).

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/support/DerOdozDraw.h"
#include "platform/win/CommCtrl.h"

#include <algorithm>
#include <cstring>

namespace {

// The title buffer of TTM_SETTITLE: 255 characters and the terminating zero.
constexpr std::size_t TitleCapacity = 256;

} // namespace

void TDidAririzEvar::BalloonChange(TObject*)
{
    if (ComponentState().Contains(csLoading))
        return;
    if (FBalloon->Enable())
        BalloonInit();
    else
        BalloonDone();
}

void TDidAririzEvar::BalloonInit()
{
    TBalloonSettings& B = *FBalloon;
    // A tool tip that went with an earlier window of the grid's form is made again.
    if (B.Initialised && FToolTip && !::IsWindow(FToolTip)) {
        FToolTip = nullptr;
        B.Initialised = false;
    }
    if (B.Initialised)
        return;
    // Without a window to own it the tool tip waits for the grid's window (CreateWnd).
    if (!HandleAllocated() && !Parent())
        return;
    B.Initialised = true;
    // 1. and 2.
    CreateToolTip();
    AddToolTip(3, "RudUvud", "ToolTipText");
    if (!FToolTip)
        return;
    // 3. The system's delays stay where the settings say -1.
    const std::pair<WPARAM, Integer> Delays[] = {
        {TTDT_INITIAL, B.InitialDelay}, {TTDT_RESHOW, B.ReshowDelay}, {TTDT_AUTOPOP, B.AutoHideDelay}};
    for (const auto& [Which, Ms] : Delays)
        if (Ms != -1)
            ::SendMessage(FToolTip, TTM_SETDELAYTIME, Which, MAKELPARAM(static_cast<WORD>(Ms), 0));
    // 4.
    if (B.Transparency > 0) {
        ::SetWindowLong(FToolTip, GWL_EXSTYLE, ::GetWindowLong(FToolTip, GWL_EXSTYLE) | WS_EX_LAYERED);
        DynaLink_SetLayeredWindowAttributes(FToolTip, 0, static_cast<std::uint8_t>(255 - B.Transparency),
                                            LWA_ALPHA);
        TPoint Origin{0, 0};
        TSize Size{100, 100};
        BLENDFUNCTION Blend{};
        DynaLink_UpdateLayeredWindow(FToolTip, nullptr, &Origin, &Size, nullptr, nullptr, 0, &Blend,
                                     ULW_ALPHA);
    }
}

void TDidAririzEvar::BalloonDone()
{
    // The window goes whenever it exists: the Enable setter has already switched Enable off
    // when it calls here.
    if (FToolTip)
        DestroyToolTip();
    FBalloon->Initialised = false;
    FBalloonCell = TGridCoord{-1, -1};
}

void TDidAririzEvar::CreateToolTip()
{
    RegisterToolTipClass();
    FToolTip = ::CreateWindowEx(0, "Tooltips_Class32", nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                nullptr, nullptr);
    if (!FToolTip)
        return;
    ::SetWindowPos(FToolTip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A long text wraps at half the screen's width instead of running off the screen.
    ::SendMessage(FToolTip, TTM_SETMAXTIPWIDTH, 0, std::max(200, ::GetSystemMetrics(SM_CXSCREEN) / 2));
}

void TDidAririzEvar::DestroyToolTip()
{
    if (FToolTip && ::IsWindow(FToolTip))
        ::DestroyWindow(FToolTip);
    FToolTip = nullptr;
}

void TDidAririzEvar::AddToolTip(Integer IconType, const AnsiString& /*Text*/, const AnsiString& Title)
{
    if (!HandleAllocated())
        return;
    RECT Client{};
    if (!::GetClientRect(Handle(), &Client))
        return;
    TOOLINFO Info;
    Info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    Info.hinst = nullptr;
    Info.hwnd = Handle();
    Info.uId = reinterpret_cast<UINT_PTR>(Handle());
    Info.rect = Client;
    Info.lpszText = LPSTR_TEXTCALLBACK;
    ::SendMessage(FToolTip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&Info));
    // A longer title is cut to the buffer.
    char Buffer[TitleCapacity] = {};
    std::memcpy(Buffer, Title.data(), std::min(Title.size(), TitleCapacity - 1));
    if (IconType < 0 || IconType > 3)
        IconType = 0;
    ::SendMessage(FToolTip, TTM_SETTITLE, static_cast<WPARAM>(IconType), reinterpret_cast<LPARAM>(Buffer));
}
