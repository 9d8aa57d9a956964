/*
 * Implements a spin-button pair and a masked edit that steps integer, floating, date or time
 * values with it. TVadSpinButton owns two TVadTimerSpeedButton children, lays them out one above
 * the other or side by side, and reports their clicks through OnUpClick and OnDownClick; holding a
 * button down makes its timer repeat the click. TVadSpinEdit embeds a TVadSpinButton at its right
 * edge and narrows the edit's text rectangle so text stays clear of it. Button clicks, arrow keys
 * and Page Up/Down become Step calls, which parse the current text, add the increment and write
 * the clamped result back. Typed keys and pasted text pass through IsValidChar, and leaving the
 * control rewrites a value that lies outside its range.
 */
#include "RudUvud/support/daespin.h"

#include "RudUvud/support/VadXPVS.h"

#include "platform/forms/Clipbrd.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Auto-repeat timing: MouseDown arms the timer with the longer pause, and the first TimerExpired
// shortens it to RepeatPause for the rest of the hold.
constexpr UINT InitRepeatPause = 400; // ms before the first repeat
constexpr UINT RepeatPause = 100;     // ms between repeats

// Theme parts of the "spin" class by arrow kind.
int SpinPart(TButtonDirection Kind)
{
    switch (Kind) {
    case bdUp:
        return 1;
    case bdDown:
        return 2;
    case bdRight:
        return 3;
    case bdLeft:
        return 4;
    }
    // Reached only for a value outside the four listed directions, which falls back to the up
    // part.
    return 1;
}

// 1-based position of C in S after position From (1-based); 0 when absent.
Integer PosAfter(char C, const AnsiString& S, Integer From = 0)
{
    // From is both the 1-based position to search after and the 0-based index to start at:
    // PosAfter(':', "12:34:56") returns 3, and PosAfter(':', "12:34:56", 3) starts at index 3 and
    // returns 6.
    for (std::size_t I = std::size_t(From); I < S.size(); ++I)
        if (S[I] == C)
            return Integer(I) + 1;
    return 0;
}

Integer CountOf(char C, const AnsiString& S)
{
    return Integer(std::count(S.begin(), S.end(), C));
}

// True when the current selection contains C, so typing or pasting over the selection replaces
// that character instead of adding a second one.
bool SelectionHolds(char C, const AnsiString& Sel)
{
    return Sel.find(C) != AnsiString::npos;
}

} // namespace

// Redraws Glyph as a fixed 9 x 6 black triangle on the button-face colour. The down glyph reads
// the rows bottom-up, so Y = 0 takes row 5 and the triangle's base sits at the top.
void LoadSpinGlyph(TBitmap* Glyph, bool Up)
{
    // 9 x 6: rows of the triangle, widest at the base.
    static constexpr std::array<const char*, 6> Rows = {
        ".........", "....X....", "...XXX...", "..XXXXX..", ".XXXXXXX.", ".........",
    };
    Glyph->SetSize(9, 6);
    TCanvas* C = Glyph->Canvas();
    for (int Y = 0; Y < 6; ++Y) {
        const char* Row = Rows[std::size_t(Up ? Y : 5 - Y)];
        for (int X = 0; X < 9; ++X)
            C->SetPixels(X, Y, Row[X] == 'X' ? clBlack : clBtnFace);
    }
}

// ---- TVadTimerSpeedButton ----------------------------------------------------------------------

TVadTimerSpeedButton::TVadTimerSpeedButton(TComponent* AOwner) : TSpeedButton(AOwner) {}

// The timer is created lazily in MouseDown with no owner, so the button deletes it here; it stays
// null if the button was never pressed with tbAllowTimer.
TVadTimerSpeedButton::~TVadTimerSpeedButton()
{
    delete FAutoRepeatTimer;
}

void TVadTimerSpeedButton::SetArrowKind(TButtonDirection Value)
{
    FArrowKind = Value;
    Invalidate();
}

void TVadTimerSpeedButton::SetIsWinXP(bool Value)
{
    FIsWinXP = Value;
    Invalidate();
}

void TVadTimerSpeedButton::SetTransparent(bool Value)
{
    FTransparent = Value;
    Invalidate();
}

// Mouse enter and leave set FHot before repainting, so Paint's themed path can draw the hot state;
// the base class still receives both messages.
void TVadTimerSpeedButton::WndProc(TMessage& Message)
{
    if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
        FHot = Message.Msg == CM_MOUSEENTER;
        TSpeedButton::WndProc(Message);
        Invalidate();
        return;
    }
    TSpeedButton::WndProc(Message);
}

// Repaints the parent's whole client area, background included. Does nothing before the parent has
// a window handle.
void TVadTimerSpeedButton::InvalidateParent()
{
    if (Parent() && Parent()->HandleAllocated())
        InvalidateRect(Parent()->Handle(), nullptr, TRUE);
}

void TVadTimerSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TSpeedButton::MouseDown(Button, Shift, X, Y);
    // Only buttons whose timer state includes tbAllowTimer repeat, and CreateButton sets it for
    // both spin buttons. Each press restarts the timer at InitRepeatPause, because TimerExpired
    // left it at RepeatPause.
    if (FTimerState.Contains(tbAllowTimer)) {
        if (!FAutoRepeatTimer) {
            FAutoRepeatTimer = new TTimer(nullptr);
            FAutoRepeatTimer->SetEnabled(false);
            FAutoRepeatTimer->OnTimer = [this](TObject* Sender) { TimerExpired(Sender); };
        }
        FAutoRepeatTimer->SetInterval(InitRepeatPause);
        FAutoRepeatTimer->SetEnabled(true);
    }
    InvalidateParent();
}

void TVadTimerSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TSpeedButton::MouseUp(Button, Shift, X, Y);
    // Releasing stops any repeat, and the timer object is kept for the next press.
    if (FAutoRepeatTimer)
        FAutoRepeatTimer->SetEnabled(false);
    InvalidateParent();
}

void TVadTimerSpeedButton::TimerExpired(TObject*)
{
    FAutoRepeatTimer->SetInterval(RepeatPause);
    // Clicks repeat only while the button still shows as pressed and holds the mouse capture.
    // Otherwise the tick is ignored, but the timer keeps running until MouseUp.
    if (State() == bsDown && MouseCapture()) {
        // A click that fails stops the repeat.
        TScopeExit StopRepeat([this] { FAutoRepeatTimer->SetEnabled(false); });
        Click();
        // Reached only when Click returns normally, so the guard is cancelled and the repeat goes
        // on. An exception leaves the guard armed, and it disables the timer while unwinding.
        StopRepeat.Dismiss();
    }
}

void TVadTimerSpeedButton::Paint()
{
    TRect R = ClientRect();
    themeapi::TThemeLoader& Theme = VadXPVS();
    // With IsWinXP set and the theme library loaded, the button is drawn as a themed spin part.
    // Theme data is opened for the owner's window when it has a handle; if OpenThemeData returns
    // nothing, drawing falls through to the classic path.
    if (FIsWinXP && Theme.Loaded()) {
        auto* Pair = dynamic_cast<TWinControl*>(Owner());
        HWND Wnd = Pair && Pair->HandleAllocated() ? Pair->Handle() : nullptr;
        if (HTHEME Data = Theme.OpenThemeData(Wnd, u"spin")) {
            // Pressed (3) takes precedence over hot (2); otherwise the state is normal (1).
            const int StateId = State() == bsDown ? 3 : FHot ? 2 : 1;
            RECT Rc = R;
            Theme.DrawThemeBackground(Data, Canvas()->Handle(), SpinPart(FArrowKind), StateId, &Rc, nullptr);
            Theme.CloseThemeData(Data);
            return;
        }
    }
    // Classic up and down arrows use the speed button's own glyph painting. Left and right are
    // drawn as system scroll arrows, pushed while down and flat when Flat is set.
    if (FArrowKind == bdUp || FArrowKind == bdDown) {
        TSpeedButton::Paint();
        return;
    }
    RECT Rc = R;
    UINT Flags = FArrowKind == bdLeft ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT;
    if (State() == bsDown)
        Flags |= DFCS_PUSHED;
    if (Flat())
        Flags |= DFCS_FLAT;
    DrawFrameControl(Canvas()->Handle(), &Rc, DFC_SCROLL, Flags);
}

// ---- TVadSpinButton ------------------------------------------------------------------------------

TVadSpinButton::TVadSpinButton(TComponent* AOwner) : TWinControl(AOwner)
{
    // The control accepts no child controls at design time, takes no caption and paints its whole
    // area.
    FControlStyle.Exclude(csAcceptsControls);
    FControlStyle.Exclude(csSetCaption);
    FControlStyle.Include(csOpaque);
    FUpButton = CreateButton();
    FDownButton = CreateButton();
    LoadSpinGlyph(FUpButton->Glyph(), true);
    LoadSpinGlyph(FDownButton->Glyph(), false);
    FUpButton->SetArrowKind(bdUp);
    FDownButton->SetArrowKind(bdDown);
    // The up button starts as the focused one: Space clicks it and it carries the focus rectangle.
    FFocusedButton = FUpButton;
    SetTabStop(false);
    // Goes through the overridden SetBounds, so unless loading, AdjustSize lays out the two new
    // buttons at the default 15 x 25.
    SetBounds(0, 0, 15, 25);
}

// Both buttons are owned components created with this control as owner, so they are freed with it
// rather than here.
TVadSpinButton::~TVadSpinButton() = default;

// Each button reports its clicks and mouse-downs back to this control, repeats while held
// (tbAllowTimer) and is a visible child window of it.
TVadTimerSpeedButton* TVadSpinButton::CreateButton()
{
    auto* B = new TVadTimerSpeedButton(this);
    B->OnClick = [this](TObject* Sender) { BtnClick(Sender); };
    B->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
        BtnMouseDown(Sender, Button, Shift, X, Y);
    };
    B->SetVisible(true);
    B->SetEnabled(true);
    B->SetTimerState(TTimeBtnState{tbAllowTimer});
    B->SetParent(this);
    return B;
}

// FreeNotification makes Notification clear FFocusControl when that control is destroyed, so
// BtnMouseDown never focuses a freed control.
void TVadSpinButton::SetFocusControl(TWinControl* Value)
{
    FFocusControl = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TVadSpinButton::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

void TVadSpinButton::SetIsWinXP(bool Value)
{
    FIsWinXP = Value;
    FUpButton->SetIsWinXP(Value);
    FDownButton->SetIsWinXP(Value);
}

// A null bitmap restores the built-in triangle as a single-glyph image; a non-null one is passed
// to the button's SetGlyph.
void TVadSpinButton::SetUpGlyph(TBitmap* Value)
{
    if (Value) {
        FUpButton->SetGlyph(Value);
        return;
    }
    LoadSpinGlyph(FUpButton->Glyph(), true);
    FUpButton->SetNumGlyphs(1);
    FUpButton->Invalidate();
}

void TVadSpinButton::SetDownGlyph(TBitmap* Value)
{
    if (Value) {
        FDownButton->SetGlyph(Value);
        return;
    }
    LoadSpinGlyph(FDownButton->Glyph(), false);
    FDownButton->SetNumGlyphs(1);
    FDownButton->Invalidate();
}

void TVadSpinButton::SetDirection(TSpinDirection Value)
{
    if (Value == FDirection)
        return;
    FDirection = Value;
    if (HandleAllocated())
        RecreateWnd();
    // Horizontal spins are 20 wide, with right as up and left as down; vertical ones are 15 wide.
    // SetWidth goes through SetBounds, which lays the buttons out again.
    if (FDirection == spHorizontal) {
        SetWidth(20);
        FUpButton->SetArrowKind(bdRight);
        FDownButton->SetArrowKind(bdLeft);
    } else {
        SetWidth(15);
        FUpButton->SetArrowKind(bdUp);
        FDownButton->SetArrowKind(bdDown);
    }
}

// Raises W to the minimum for the direction and lays out both buttons; H is never changed. Does
// nothing until the up button exists or while the form is loading, and Loaded redoes it
// afterwards.
void TVadSpinButton::AdjustSize(Integer& W, Integer& H)
{
    if (!FUpButton || ComponentState().Contains(csLoading))
        return;
    if (FDirection == spVertical) {
        W = std::max(W, 15);
        // The halves overlap by one pixel. For H = 25, UpH = 12: up covers rows 0 to 11, and down
        // starts at row 11 with height 25 - 12 + 1 = 14.
        const Integer UpH = H / 2;
        FUpButton->SetBounds(0, 0, W, UpH);
        FDownButton->SetBounds(0, UpH - 1, W, H - UpH + 1);
    } else {
        W = std::max(W, 20);
        // Down is on the left. For W = 20, Half = 10: down covers columns 0 to 9, and up starts at
        // 11 with width 10.
        const Integer Half = W / 2;
        FDownButton->SetBounds(0, 0, Half, H);
        FUpButton->SetBounds(Half + 1, 0, Half, H);
    }
}

// Every bounds change, including SetWidth and SetHeight, passes through here, so the width is
// raised to the minimum before the base class applies it.
void TVadSpinButton::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight)
{
    Integer W = AWidth, H = AHeight;
    AdjustSize(W, H);
    TWinControl::SetBounds(ALeft, ATop, W, H);
}

// AdjustSize was skipped while loading. It runs here once with the streamed size, which lays out
// the buttons, and the bounds are set again only if the minimum width changed them.
void TVadSpinButton::Loaded()
{
    TWinControl::Loaded();
    Integer W = Width(), H = Height();
    AdjustSize(W, H);
    if (W != Width() || H != Height())
        SetBounds(Left(), Top(), W, H);
}

// The sender tells which child was clicked; the event reports this control, not the button, as its
// sender.
void TVadSpinButton::BtnClick(TObject* Sender)
{
    if (Sender == FUpButton && OnUpClick)
        OnUpClick(this);
    else if (Sender == FDownButton && OnDownClick)
        OnDownClick(this);
}

// A left press moves the focus mark to the pressed button. If the focus control is a tab stop, can
// focus and lacks focus, it gets focus; in every other case this control takes focus when it is a
// tab stop, can focus and lacks it.
void TVadSpinButton::BtnMouseDown(TObject* Sender, TMouseButton Button, TShiftState, Integer, Integer)
{
    if (Button != mbLeft)
        return;
    SetFocusBtn(static_cast<TVadTimerSpeedButton*>(Sender));
    if (FFocusControl && FFocusControl->TabStop() && FFocusControl->CanFocus() &&
        GetFocus() != FFocusControl->Handle())
        FFocusControl->SetFocus();
    else if (TabStop() && GetFocus() != Handle() && CanFocus())
        SetFocus();
}

// A focused button is tracked only by a tab-stop control that can focus, and choosing the current
// button does nothing. The old button loses tbFocusRect, and the new one gets it only while this
// control's window has keyboard focus.
void TVadSpinButton::SetFocusBtn(TVadTimerSpeedButton* Btn)
{
    if (!TabStop() || !CanFocus() || Btn == FFocusedButton)
        return;
    TTimeBtnState S = FFocusedButton->TimerState();
    S.Exclude(tbFocusRect);
    FFocusedButton->SetTimerState(S);
    FFocusedButton = Btn;
    if (HandleAllocated() && GetFocus() == Handle()) {
        S = FFocusedButton->TimerState();
        S.Include(tbFocusRect);
        FFocusedButton->SetTimerState(S);
        Invalidate();
    }
}

// Up and Down move the focus mark to that button and click it once; Space clicks whichever button
// is focused. Every key still reaches the base class afterwards.
void TVadSpinButton::KeyDown(Word& Key, TShiftState Shift)
{
    switch (Key) {
    case VK_UP:
        SetFocusBtn(FUpButton);
        FUpButton->Click();
        break;
    case VK_DOWN:
        SetFocusBtn(FDownButton);
        FDownButton->Click();
        break;
    case VK_SPACE:
        FFocusedButton->Click();
        break;
    default:
        break;
    }
    TWinControl::KeyDown(Key, Shift);
}

void TVadSpinButton::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // Asks the dialog manager to deliver arrow keys here instead of using them to move between
        // controls.
        Message.Result = DLGC_WANTARROWS;
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // The focused button's focus rectangle follows this control's own focus, and the message
        // then continues to the base class.
        TTimeBtnState S = FFocusedButton->TimerState();
        if (Message.Msg == WM_SETFOCUS)
            S.Include(tbFocusRect);
        else
            S.Exclude(tbFocusRect);
        FFocusedButton->SetTimerState(S);
        FFocusedButton->Invalidate();
        break;
    }
    case WM_SIZE: {
        // The base class resizes first, and then the buttons are laid out for the new size; only
        // the layout done by AdjustSize matters here, and its W is not applied.
        TWinControl::WndProc(Message);
        Integer W = Width(), H = Height();
        AdjustSize(W, H);
        return;
    }
    default:
        break;
    }
    TWinControl::WndProc(Message);
}

// ---- TVadSpinEdit ----------------------------------------------------------------------------------

TVadSpinEdit::TVadSpinEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner)
{
    // The spin button is owned by the edit and parented to it. Its focus control is the edit, so
    // pressing a button gives keyboard focus back to the text.
    FButton = new TVadSpinButton(this);
    FButton->SetBounds(0, 0, 15, 17);
    FButton->SetVisible(true);
    FButton->SetParent(this);
    FButton->SetFocusControl(this);
    FButton->OnUpClick = [this](TObject* Sender) { UpClick(Sender); };
    FButton->OnDownClick = [this](TObject* Sender) { DownClick(Sender); };
    // Starts as "0", which DateValue reads as the current date and time.
    SetText("0");
    FControlStyle.Exclude(csSetCaption);
}

TVadSpinEdit::~TVadSpinEdit()
{
    FButton = nullptr; // the owner frees it
}

// ES_MULTILINE is needed for EM_SETRECTNP in SetEditRect to take effect, and WS_CLIPCHILDREN keeps
// the edit from painting over the button. Right and centre alignment clear the other alignment bit
// first.
void TVadSpinEdit::CreateParams(TCreateParams& Params)
{
    TCustomMaskEdit::CreateParams(Params);
    Params.Style |= DWORD(ES_MULTILINE) | DWORD(WS_CLIPCHILDREN);
    if (FEditAlign == eaRight)
        Params.Style = (Params.Style & ~DWORD(ES_CENTER)) | ES_RIGHT;
    else if (FEditAlign == eaCenter)
        Params.Style = (Params.Style & ~DWORD(ES_RIGHT)) | ES_CENTER;
}

// The text rectangle belongs to the window, so it is set again after every creation, including a
// RecreateWnd for an alignment change.
void TVadSpinEdit::CreateWnd()
{
    TCustomMaskEdit::CreateWnd();
    SetEditRect();
}

void TVadSpinEdit::SetEditRect()
{
    if (!HandleAllocated() || !FButton)
        return;
    // Without a border, the text gets a 3-pixel margin on the left and top.
    const Integer M = BorderStyle() == bsNone ? 3 : 0;
    RECT R{};
    R.Left = R.Top = M;
    // The right edge stops 2 pixels short of the button. For client width 121, button width 15 and
    // no border: 121 - 15 - 2 - 3 = 101.
    R.Right = ClientWidth() - FButton->Width() - 2 - M;
    R.Bottom = ClientHeight() + 1;
    // A control narrower than the button would give a negative width, so the rectangle collapses
    // to zero width instead.
    if (R.Right < R.Left)
        R.Right = R.Left;
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&R));
}

// The minimum height is a quarter of the smaller of the system-font and control-font heights, plus
// the control-font height, plus 2, plus four border heights with a single border. For font heights
// 16 and 13: 13 / 4 = 3, and 3 + 13 + 2 = 18 before borders. The screen DC's original font is
// restored before the DC is released.
Integer TVadSpinEdit::GetMinHeight()
{
    HDC DC = GetDC(nullptr);
    TEXTMETRICA SysMetrics{}, Metrics{};
    HGDIOBJ Old = SelectObject(DC, GetStockObject(SYSTEM_FONT));
    GetTextMetrics(DC, &SysMetrics);
    SelectObject(DC, Font()->Handle());
    GetTextMetrics(DC, &Metrics);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    const Integer I = std::min(SysMetrics.tmHeight, Metrics.tmHeight);
    Integer Result = I / 4 + Metrics.tmHeight + 2;
    if (BorderStyle() == bsSingle)
        Result += GetSystemMetrics(SM_CYBORDER) * 4;
    return Result;
}

void TVadSpinEdit::SizeChanged()
{
    const Integer MinHeight = GetMinHeight();
    if (Height() < MinHeight) {
        // Raised once: a parent or constraint that clamps the height below the minimum must not
        // send us round again.
        if (!FSizing) {
            FSizing = true;
            SetHeight(MinHeight);
            FSizing = false;
            // When the height took, the resize has already come back through WM_SIZE and laid out
            // the button, so nothing is left to do.
            if (Height() >= MinHeight)
                return;
        }
    }
    // The button sits against the right edge. With Ctl3D it is inset from the right and shortened
    // by D, which is 1 without a border and 5 with one; without Ctl3D it sits one pixel down and
    // is 3 pixels shorter.
    if (FButton) {
        const Integer D = BorderStyle() == bsNone ? 1 : 5;
        if (Ctl3D())
            FButton->SetBounds(Width() - FButton->Width() - D, 0, FButton->Width(), Height() - D);
        else
            FButton->SetBounds(Width() - FButton->Width(), 1, FButton->Width(), Height() - 3);
    }
    // The text rectangle follows the button's new width and position.
    SetEditRect();
}

void TVadSpinEdit::Loaded()
{
    TCustomMaskEdit::Loaded();
    // Date and time setters only record the value while loading. Here the recorded value is
    // clamped and written as text, and SetSpinType then normalises the text for the current kind.
    if (FSpinType == sptDate)
        SetDateValue(FLastDate);
    else if (FSpinType == sptTime)
        SetTimeValue(FLastTime);
    SetSpinType(FSpinType);
}

void TVadSpinEdit::SetDirection(TSpinDirection Value)
{
    if (Value == FDirection)
        return;
    FDirection = Value;
    FButton->SetDirection(Value);
    // Moving the width out and back forces a size change, so SizeChanged lays out the resized spin
    // button and the text rectangle again.
    SetWidth(Width() + 1);
    SetWidth(Width() - 1);
}

void TVadSpinEdit::SetSpinType(TVadSpinType Value)
{
    FSpinType = Value;
    switch (FSpinType) {
    case sptNormal:
        // Each kind re-reads the text and writes it back, so switching kind converts or replaces
        // the text. For example, "abc" switched to sptNormal reads as FMinValue and is written
        // back clamped.
        SetValue(this->Value());
        break;
    case sptFloat:
        SetFloatValue(FloatValue());
        break;
    case sptDate:
        SetDateValue(DateValue());
        break;
    case sptTime:
        SetTimeValue(TimeValue());
        break;
    }
}

void TVadSpinEdit::SetPrecision(Integer Value)
{
    FPrecision = Value;
    // Only a float value is rewritten with the new number of decimals.
    if (FSpinType == sptFloat)
        SetFloatValue(FloatValue());
}

void TVadSpinEdit::SetIsWinXP(bool Value)
{
    FIsWinXP = Value;
    FButton->SetIsWinXP(Value);
}

void TVadSpinEdit::SetEditAlign(TEditAlign Value)
{
    if (Value == FEditAlign)
        return;
    FEditAlign = Value;
    if (HandleAllocated())
        RecreateWnd();
}

void TVadSpinEdit::SetSpinFlat(bool Value)
{
    FSpinFlat = Value;
    FButton->UpArrow()->SetFlat(Value);
    FButton->DownArrow()->SetFlat(Value);
}

void TVadSpinEdit::SetSpinTransparent(bool Value)
{
    FSpinTransparent = Value;
    FButton->UpArrow()->SetTransparent(Value);
    FButton->DownArrow()->SetTransparent(Value);
    // The same width nudge as in SetDirection lays the button out again.
    SetWidth(Width() + 1);
    SetWidth(Width() - 1);
}

// ---- Values

Integer TVadSpinEdit::CheckValue(Integer NewValue) const
{
    // Equal bounds mean no range at all. Otherwise the value is clamped between the smaller and
    // the larger bound, so reversed bounds still work: min 10 and max 0 clamp 15 to 10.
    if (FMinValue == FMaxValue)
        return NewValue;
    return std::clamp(NewValue, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
}

double TVadSpinEdit::CheckFloatValue(double NewValue) const
{
    // Equal bounds mean no range. The bounds are compared as given, so with min 10 and max 0 the
    // first test turns 5 into 10.
    if (FMinFloatValue == FMaxFloatValue)
        return NewValue;
    if (NewValue < FMinFloatValue)
        return FMinFloatValue;
    if (NewValue > FMaxFloatValue)
        return FMaxFloatValue;
    return NewValue;
}

TDateTime TVadSpinEdit::CheckDateValue(TDateTime NewValue) const
{
    // Also used to clamp time values.
    if (FMinDateValue == FMaxDateValue)
        return NewValue;
    if (NewValue < FMinDateValue)
        return FMinDateValue;
    if (NewValue > FMaxDateValue)
        return FMaxDateValue;
    return NewValue;
}

// A whole number beyond the range of Integer reads as the nearest end of the range rather than
// as no number at all.
Integer TVadSpinEdit::Value()
{
    Integer V = 0;
    if (TryStrToInt(Text(), V))
        return V;
    // Parsing failed. If the trimmed text is an optionally signed run of digits, it can only have
    // overflowed: "-99999999999" gives the minimum Integer and "+99999999999" the maximum.
    // Anything else, including empty text or a lone sign, gives FMinValue.
    const AnsiString S = Trim(Text());
    std::size_t I = S.size() > 0 && (S[0] == '-' || S[0] == '+') ? 1 : 0;
    if (I == S.size() ||
        !std::all_of(S.begin() + std::ptrdiff_t(I), S.end(), [](char C) { return C >= '0' && C <= '9'; }))
        return FMinValue;
    return S[0] == '-' ? std::numeric_limits<Integer>::min() : std::numeric_limits<Integer>::max();
}

void TVadSpinEdit::SetValue(Integer NewValue)
{
    SetText(IntToStr(CheckValue(NewValue)));
    // With the editor disabled, the new text is left selected.
    if (!FEditorEnabled)
        SelectAll();
}

double TVadSpinEdit::FloatValue()
{
    Extended V = 0;
    // Text that is not a number reads as FMinFloatValue, which SetFloatValue then clamps.
    return TryStrToFloat(Text(), V) ? double(V) : FMinFloatValue;
}

void TVadSpinEdit::SetFloatValue(double NewValue)
{
    const double V = CheckFloatValue(NewValue);
    // A non-zero precision writes fixed-point with that many decimals, so 2.5 with precision 2
    // shows two digits after the separator; zero uses the general form.
    SetText(FPrecision != 0 ? FloatToStrF(V, ffFixed, 15, FPrecision) : FloatToStr(V));
}

TDateTime TVadSpinEdit::DateValue()
{
    const AnsiString S = Text();
    // Empty text or "0", as the constructor writes, reads as the current date and time; other
    // unparsable text reads as FMinDateValue.
    if (S.empty() || S == "0")
        return Now();
    TDateTime V = 0;
    return TryStrToDate(S, V) ? V : FMinDateValue;
}

void TVadSpinEdit::SetTextKeepCaret(const AnsiString& S)
{
    // Setting the text would move the caret. Restoring it keeps the caret in the same field, so
    // repeated steps keep changing that field.
    const Integer Caret = SelStart();
    SetText(S);
    SetSelStart(Caret);
}

void TVadSpinEdit::SetDateValue(TDateTime NewValue)
{
    FLastDate = NewValue;
    // While loading, only the raw value is kept, and Loaded writes it once all properties have
    // been read.
    if (ComponentState().Contains(csLoading))
        return;
    FLastDate = CheckDateValue(NewValue);
    SetTextKeepCaret(DateToStr(FLastDate));
}

TDateTime TVadSpinEdit::TimeValue()
{
    TDateTime V = 0;
    // Unparsable text reads as 0, the start of the day.
    return TryStrToTime(Text(), V) ? V : 0;
}

void TVadSpinEdit::SetTimeValue(TDateTime NewValue)
{
    FLastTime = NewValue;
    if (ComponentState().Contains(csLoading))
        return;
    FLastTime = CheckDateValue(NewValue);
    // Times are clamped with the date bounds. The text uses the long time format when seconds are
    // shown and hours:minutes otherwise.
    SetTextKeepCaret(FormatDateTime(FShowSeconds ? LongTimeFormat : AnsiString("h:nn"), FLastTime));
}

// ---- Stepping

void TVadSpinEdit::UpClick(TObject*)
{
    DoInc(false);
}

void TVadSpinEdit::DownClick(TObject*)
{
    DoDec(false);
}

void TVadSpinEdit::DoInc(bool Page)
{
    Step(1, Page);
}

void TVadSpinEdit::DoDec(bool Page)
{
    Step(-1, Page);
}

void TVadSpinEdit::Step(int Sign, bool Page)
{
    // A read-only control only beeps. Page matters only for floats, which step by 1.0 instead of
    // FIncrementFloat; integers always step by FIncrement, and dates and times by field.
    if (ReadOnly()) {
        MessageBeep(0);
        return;
    }
    switch (FSpinType) {
    case sptNormal:
        // At the ends of the range of Integer the value stays there instead of wrapping round.
        SetValue(Integer(std::clamp<Int64>(Int64(Value()) + Int64(Sign) * FIncrement,
                                           std::numeric_limits<Integer>::min(),
                                           std::numeric_limits<Integer>::max())));
        break;
    case sptFloat:
        SetFloatValue(FloatValue() + Sign * (Page ? 1.0 : FIncrementFloat));
        break;
    case sptDate:
        StepDate(Sign);
        break;
    case sptTime:
        StepTime(Sign);
        break;
    }
}

// The field under the caret is found by the separators; which of day, month and year it is
// comes from the order of D, M and Y in the short date format, so year-first formats step the
// field the caret is in like the others do.
void TVadSpinEdit::StepDate(int Sign)
{
    AnsiString Format = UpperCase(ShortDateFormat);
    const auto PosOf = [&](char C) {
        const std::size_t P = Format.find(C);
        return P == AnsiString::npos ? Integer(0) : Integer(P) + 1;
    };
    const Integer PD = PosOf('D'), PM = PosOf('M'), PY = PosOf('Y');
    FMonthFirst = PM < PD;
    // Fields in the order the format shows them: 'D', 'M', 'Y'.
    std::array<std::pair<Integer, char>, 3> Fields{{{PD, 'D'}, {PM, 'M'}, {PY, 'Y'}}};
    // With all three letters present, the fields are sorted by position: "YYYY-MM-DD" puts Y at 1,
    // M at 6 and D at 9, giving the order Y, M, D. If any letter is missing, the order falls back
    // to M, D, Y or D, M, Y.
    if (PD > 0 && PM > 0 && PY > 0)
        std::sort(Fields.begin(), Fields.end());
    else if (FMonthFirst)
        Fields = {{{0, 'M'}, {0, 'D'}, {0, 'Y'}}};
    else
        Fields = {{{0, 'D'}, {0, 'M'}, {0, 'Y'}}};

    const AnsiString S = Text();
    const Integer P1 = PosAfter(DateSeparator, S);
    const Integer P2 = P1 > 0 ? PosAfter(DateSeparator, S, P1) : 0;
    const Integer K = SelStart();
    // With separators at positions 3 and 6 (P1 = 3, P2 = 6), a caret at 0 to 2 steps the first
    // field, 3 to 5 the second, and 6 or more the last. With no separator, both are 0 and the last
    // field is stepped.
    const char Field = K < P1 ? Fields[0].second : K < P2 ? Fields[1].second : Fields[2].second;

    const TDateTime D = DateValue();
    TDateTime New = D;
    // Dates run from 1 January of year 1 to 31 December 9999: a step past either end does
    // nothing.
    const TDateTime First = EncodeDate(1, 1, 1), Last = EncodeDate(9999, 12, 31);
    if (Field == 'D') {
        // Days step by whole days and keep the time of day; a result outside the range is dropped.
        New = D + Sign;
        if (std::floor(New) < First || std::floor(New) > Last)
            return;
    } else if (Field == 'M') {
        Word Y = 0, M = 0, Day = 0;
        DecodeDate(D, Y, M, Day);
        // Months stop at the first and last month of the range, and IncMonth handles month
        // lengths.
        if ((Sign > 0 && Y == 9999 && M == 12) || (Sign < 0 && Y == 1 && M == 1))
            return;
        New = IncMonth(D, Sign);
    } else {
        Word Y = 0, M = 0, Day = 0;
        DecodeDate(D, Y, M, Day);
        const Integer NewYear = Integer(Y) + Sign;
        if (NewYear < 1 || NewYear > 9999)
            return;
        // 29 February steps to the 28th of a year without it.
        const Word LastDay = DaysInAMonth(Word(NewYear), M);
        // The fraction of D is added back, so the time of day survives the year step.
        New = EncodeDate(Word(NewYear), M, std::min(Day, LastDay)) + (D - std::floor(D));
    }
    SetDateValue(New);
}

// Steps are computed as fractions of a day, so steps of 24 hours or 60 minutes and more step
// like the others; the text shows the time of day the sum falls on.
void TVadSpinEdit::StepTime(int Sign)
{
    const AnsiString S = Text();
    const Integer P1 = PosAfter(TimeSeparator, S);
    const Integer P2 = P1 > 0 ? PosAfter(TimeSeparator, S, P1) : 0;
    const Integer K = SelStart();
    double StepDays = 0;
    // A caret before the first separator steps hours; at or after the second separator, when
    // seconds are shown, it steps seconds; anywhere else it steps minutes. In "10:30:15", P1 = 3
    // and P2 = 6, so a caret at 6 steps seconds.
    if (K < P1)
        StepDays = FIncrementHours / 24.0;
    else if (FShowSeconds && P2 > 0 && K >= P2)
        StepDays = FIncrementSeconds / 86400.0;
    else
        StepDays = FIncrementMinutes / 1440.0;
    double V = TimeValue() + Sign * StepDays;
    // Rounding to whole milliseconds drops floating-point noise, and subtracting the floor wraps
    // the value into one day. 23:30 plus an hour gives about 1.0208, which becomes 00:30; 00:00
    // minus an hour gives -0.0417, which becomes 23:00.
    V = std::round(V * 86400000.0) / 86400000.0;
    V -= std::floor(V);
    SetTimeValue(V);
}

// ---- Keys

bool TVadSpinEdit::IsValidChar(WideChar& Key)
{
    // Backspace is allowed only when the text may be edited.
    if (Key == 8)
        return FEditorEnabled;
    const WideChar Dec = WideChar(Byte(DecimalSeparator)), Thou = WideChar(Byte(ThousandSeparator)),
                   TimeSep = WideChar(Byte(TimeSeparator)), DateSep = WideChar(Byte(DateSeparator));
    // Enter, Ctrl+Enter (LF) and Tab would become text of the multi-line window.
    bool R = Key == Dec || Key == Thou || Key == TimeSep || Key == DateSep || Key == u'-' ||
             (Key >= u'0' && Key <= u'9') || (Key < 32 && Key != 13 && Key != 10 && Key != 9);
    const bool Numeric = FSpinType == sptNormal || FSpinType == sptFloat;
    const auto SharedWithNumber = [&](WideChar C) {
        return Numeric && (C == Dec || C == Thou || C == u'-' || C == u'+');
    };
    // A time or date separator typed into another kind is refused, unless a number kind also uses
    // that character as its decimal or thousands separator or as a sign.
    if (Key == TimeSep && FSpinType != sptTime && !SharedWithNumber(TimeSep))
        R = false;
    if (Key == DateSep && FSpinType != sptDate && !SharedWithNumber(DateSep))
        R = false;

    const AnsiString S = Text();
    const AnsiString Sel = SelText();
    // A minus sign only first and once; in dates and times "-" may be the separator.
    if (Key == u'-' && Numeric &&
        ((S.find('-') != AnsiString::npos && !SelectionHolds('-', Sel)) || SelStart() != 0))
        R = false;
    // Integers take only digits and the minus sign.
    if (FSpinType == sptNormal && Key != u'-' && !(Key >= u'0' && Key <= u'9'))
        R = false;
    // For floats, Escape, Enter and Backspace skip these checks. A thousands separator is refused,
    // and a second decimal separator is allowed only when the selection holds the existing one.
    // With a precision set, typing after the separator stops once that many decimals exist:
    // precision 2 and "1.25" give D = 2 and size 4 >= 2 + 2, so a third digit is refused.
    if (FSpinType == sptFloat && Key != 27 && Key != 13 && Key != 8) {
        if (Key == Thou)
            R = false;
        const Integer D = PosAfter(DecimalSeparator, S);
        if (Key == Dec && D > 0 && !SelectionHolds(DecimalSeparator, Sel))
            R = false;
        if (FPrecision > 0 && D > 0 && SelStart() >= D && SelLength() == 0 && R &&
            Integer(S.size()) >= D + FPrecision)
            R = false;
    }
    // A time takes at most two separators.
    if (FSpinType == sptTime && Key == TimeSep && CountOf(TimeSeparator, S) >= 2)
        R = false;
    // With the editor disabled, every printable key is refused; control keys below 32 still pass.
    if (!FEditorEnabled && R && (Key >= 32 || Key == u'.'))
        R = false;
    return R;
}

void TVadSpinEdit::KeyDown(Word& Key, TShiftState Shift)
{
    // With FReturnIsTab, the base class sees Enter as Tab, and a Tab key-down is posted to this
    // window.
    if (Key == VK_RETURN && FReturnIsTab) {
        Key = VK_TAB;
        PostMessage(Handle(), WM_KEYDOWN, VK_TAB, 0);
    }
    // Delete is dropped when the text may not be edited.
    if (Key == VK_DELETE && !FEditorEnabled)
        Key = 0;
    TCustomMaskEdit::KeyDown(Key, Shift);
}

void TVadSpinEdit::KeyPress(WideChar& Key)
{
    // Refused keys beep and never reach the base class.
    if (!IsValidChar(Key)) {
        Key = 0;
        MessageBeep(0);
    }
    if (Key != 0)
        TCustomMaskEdit::KeyPress(Key);
}

// Pasted text passes the same filter as typed text, character by character, and a number kind
// must still read as a number afterwards.
bool TVadSpinEdit::PasteAllowed(const AnsiString& Pasted)
{
    // Control characters, line breaks included, refuse the whole paste.
    for (char C : Pasted) {
        WideChar Key = WideChar(Byte(C));
        if (Key < 32 || !IsValidChar(Key))
            return false;
    }
    if (FSpinType != sptNormal && FSpinType != sptFloat)
        return true;
    const AnsiString S = Text();
    // The paste replaces the selection, so the result is the text before the selection, then the
    // pasted text, then the text after it, with start and length clamped to the text. Text "12"
    // with the caret at 1, nothing selected and "5" pasted gives "152".
    const std::size_t Start = std::min<std::size_t>(std::size_t(SelStart()), S.size());
    const std::size_t Len = std::min<std::size_t>(std::size_t(SelLength()), S.size() - Start);
    const AnsiString After = S.substr(0, Start) + Pasted + S.substr(Start + Len);
    // Empty text or a lone minus sign is a number still being typed, so the paste is allowed.
    if (After.empty() || After == "-")
        return true;
    Integer I = 0;
    Extended F = 0;
    return FSpinType == sptNormal ? TryStrToInt(After, I) : TryStrToFloat(After, F);
}

void TVadSpinEdit::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYDOWN:
        // Page Up/Down step by a page, the arrows by one increment; these keys are consumed and
        // never reach the edit.
        switch (Message.WParam) {
        case VK_PRIOR:
            DoInc(true);
            Message.Result = 0;
            return;
        case VK_NEXT:
            DoDec(true);
            Message.Result = 0;
            return;
        case VK_UP:
            DoInc(false);
            Message.Result = 0;
            return;
        case VK_DOWN:
            DoDec(false);
            Message.Result = 0;
            return;
        default:
            break;
        }
        break;
    case WM_CHAR:
        // With Excel-style decimals, a '.' whose lParam has bit 22 set is rewritten to the current
        // decimal separator before the base class sees it.
        if (FExcelStyleDecimalSeparator && Message.WParam == '.' && (Message.LParam & (LPARAM(1) << 22)) != 0)
            Message.WParam = WPARAM(Byte(DecimalSeparator));
        break;
    case WM_PASTE:
        // Paste is ignored when the text may not be edited, and a paste that fails PasteAllowed
        // beeps instead.
        if (!FEditorEnabled || ReadOnly())
            return;
        if (!PasteAllowed(Clipboard()->AsText())) {
            MessageBeep(0);
            return;
        }
        break;
    case WM_CUT:
        if (!FEditorEnabled || ReadOnly())
            return;
        break;
    case WM_SIZE:
        // The edit resizes first, so SizeChanged works with the new width and height.
        TCustomMaskEdit::WndProc(Message);
        SizeChanged();
        return;
    case CM_ENTER:
        // Entering selects all, except when the entry comes from a left mouse press on an editable
        // field.
        if (AutoSelect() && (!ControlState().Contains(csLButtonDown) || !FEditorEnabled))
            SelectAll();
        break;
    case CM_EXIT:
        // Leaving re-reads the value and rewrites it only when it lies outside the range, so text
        // within the range keeps its own formatting.
        TCustomMaskEdit::WndProc(Message);
        switch (FSpinType) {
        case sptNormal: {
            const Integer V = Value();
            if (CheckValue(V) != V)
                SetValue(V);
            break;
        }
        case sptFloat: {
            const double V = FloatValue();
            if (CheckFloatValue(V) != V)
                SetFloatValue(V);
            break;
        }
        case sptDate: {
            const TDateTime V = DateValue();
            if (CheckDateValue(V) != V)
                SetDateValue(V);
            break;
        }
        case sptTime: {
            const TDateTime V = TimeValue();
            if (CheckDateValue(V) != V)
                SetTimeValue(V);
            break;
        }
        }
        return;
    default:
        break;
    }
    TCustomMaskEdit::WndProc(Message);
}
