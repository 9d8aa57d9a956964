// The grid's hint window: mini-HTML and wide text with a 3-D frame.

#include "RudUvud/exchange/HintWindow.h"

#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdoz.h"

namespace {

AnsiString& FontName()
{
    static AnsiString Name;
    return Name;
}

// Width and height margins of the window around its text.
constexpr Integer HTMLMarginX = 16;
constexpr Integer WideMarginX = 8;
constexpr Integer MarginY = 4;
// How wide a hint may grow while it is measured.
constexpr Integer MeasureWidth = 1008;

// A canvas on a measuring context of the screen, for as long as it lives.
class TMeasuringCanvas {
public:
    explicit TMeasuringCanvas(TFont* Font) : FDC(CreateMeasuringDC())
    {
        FCanvas.SetHandle(FDC.get());
        FCanvas.Font()->Assign(Font);
    }
    ~TMeasuringCanvas() { FCanvas.SetHandle(nullptr); }
    TMeasuringCanvas(const TMeasuringCanvas&) = delete;
    TMeasuringCanvas& operator=(const TMeasuringCanvas&) = delete;
    TCanvas* Canvas() { return &FCanvas; }

private:
    TOwnedDC FDC;
    TCanvas FCanvas;
};

// Lays Markup out in R on Canvas (measuring or drawing) as hints show mini-HTML: blue links, grey
// shadows, no pictures.
TSize HintHTML(TCanvas* Canvas, const AnsiString& Markup, const TRect& R, bool Measuring)
{
    AnsiString Anchor, Strip, FocusAnchor, AnchorHint, CtrlID, CtrlVal, CtrlType;
    Integer XSize = 0, YSize = 0, Links = 0, MouseLink = 0;
    TRect MouseRect{}, CtrlRect{};
    HTMLDrawEx(Canvas, Markup, R, nullptr, 0, 0, -1, -1, 1, false, Measuring, false, false, false, false,
               true, false, 1.0, clBlue, clNone, clNone, clGray, Anchor, Strip, FocusAnchor, AnchorHint,
               XSize, YSize, Links, MouseLink, MouseRect, CtrlRect, CtrlID, CtrlVal, CtrlType, nullptr,
               nullptr, nullptr);
    return TSize{XSize, YSize};
}

} // namespace

const AnsiString& HintFontName()
{
    return FontName();
}

void SetHintFontName(const AnsiString& Value)
{
    FontName() = Value;
}

void THTMLHintWindow::CreateParams(TCreateParams& Params)
{
    THintWindow::CreateParams(Params);
    Params.Style &= ~DWORD(WS_BORDER);
    // Every system this runs on is past the one that brought drop shadows.
    Params.WindowClass.style |= CS_DROPSHADOW;
}

TSize THTMLHintWindow::Measure(Integer MaxWidth, const AnsiString& AHint, bool& Wide)
{
    TMeasuringCanvas M(Font());
    Wide = TextType(AHint, true) == ttUnicode;
    if (Wide) {
        if (!HintFontName().empty())
            M.Canvas()->Font()->SetName(HintFontName());
        FWideCaption = DecodeWideStr(AHint);
        RECT R = Rect(0, 0, MaxWidth, 0);
        M.Canvas()->RequiredState({csHandleValid, csFontValid});
        DrawTextExW(M.Canvas()->Handle(), FWideCaption.data(), static_cast<int>(FWideCaption.size()), &R,
                    DT_NOPREFIX | DT_CALCRECT | DT_SINGLELINE, nullptr);
        return TSize{R.Right - R.Left, R.Bottom - R.Top};
    }
    return HintHTML(M.Canvas(), AHint, Rect(0, 0, MaxWidth, 4096), true);
}

TRect THTMLHintWindow::CalcHintRect(Integer MaxWidth, const AnsiString& AHint, void*)
{
    bool Wide = false;
    const TSize S = Measure(MaxWidth, AHint, Wide);
    return Rect(0, 0, S.cx, S.cy);
}

void THTMLHintWindow::ActivateHint(TRect Rect, const AnsiString& AHint)
{
    // 1.
    SetCaption(AHint);
    // 2. and 3.
    bool Wide = false;
    const TSize S = Measure(MeasureWidth, AHint, Wide);
    FTextWidth = S.cx;
    FTextHeight = S.cy;
    Rect.Right = Rect.Left + FTextWidth + (Wide ? WideMarginX : HTMLMarginX);
    Rect.Bottom = Rect.Top + FTextHeight + MarginY;
    // 4. Inside the monitor nearest the top left corner.
    MONITORINFO Info;
    if (GetMonitorInfo(MonitorFromPoint(POINT{Rect.Left, Rect.Top}, MONITOR_DEFAULTTONEAREST), &Info)) {
        const RECT& M = Info.rcMonitor;
        if (Rect.Right > M.Right) {
            const Integer Shift = M.Right - Rect.Right - 2;
            Rect.Left += Shift;
            Rect.Right += Shift;
        }
        if (Rect.Bottom > M.Bottom) {
            Rect.Bottom = M.Bottom - 2;
            Rect.Top = Rect.Bottom - FTextHeight - MarginY;
        }
    }
    // 5.
    SetBoundsRect(Rect);
    SetWindowPos(Handle(), HWND_TOPMOST, Rect.Left, Rect.Top, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    Invalidate();
}

void THTMLHintWindow::Paint()
{
    TCanvas* C = Canvas();
    C->Font()->Assign(Font());
    const TRect R = ClientRect();
    // 1. The face and a one-pixel 3-D frame: light on the top and left, dark on the bottom and right.
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(R);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(cl3DLight);
    C->MoveTo(R.Left, R.Bottom - 2);
    C->LineTo(R.Left, R.Top);
    C->LineTo(R.Right - 1, R.Top);
    C->Pen()->SetColor(cl3DDkShadow);
    C->MoveTo(R.Left, R.Bottom - 1);
    C->LineTo(R.Right - 1, R.Bottom - 1);
    C->LineTo(R.Right - 1, R.Top - 1);
    // 2. The text, centred upright.
    TRect T = R;
    T.Left += 4;
    T.Right -= 4;
    T.Top = R.Top + (R.Height() - FTextHeight) / 2;
    T.Bottom = T.Top + FTextHeight + 8;
    C->Brush()->SetColor(Color());
    // 3.
    const AnsiString Text = Caption();
    if (TextType(Text, true) == ttUnicode) {
        if (!HintFontName().empty())
            C->Font()->SetName(HintFontName());
        C->Brush()->SetStyle(bsClear);
        C->RequiredState({csHandleValid, csFontValid, csBrushValid});
        RECT TR = T;
        FWideCaption = DecodeWideStr(Text);
        DrawTextExW(C->Handle(), FWideCaption.data(), static_cast<int>(FWideCaption.size()), &TR,
                    DT_NOPREFIX | DT_SINGLELINE, nullptr);
        C->Brush()->SetStyle(bsSolid);
    } else {
        HintHTML(C, Text, T, false);
    }
}

void THTMLHintWindow::CMTextChanged(TMessage&)
{
    Invalidate();
}

void THTMLHintWindow::WndProc(TMessage& Message)
{
    if (Message.Msg == CM_TEXTCHANGED) {
        CMTextChanged(Message);
        return;
    }
    THintWindow::WndProc(Message);
}
