/*
 * A masked edit with a drop-down button that shows a borderless popup form, which holds an
 * optional centre control (FControl) between a header and a footer. The constructor builds the
 * owned appearance objects and the glyph; AfterConstruction then makes the popup and the button,
 * and both must exist before most other methods do anything. DoShowDropDown sizes, places and
 * shows the popup and sets FDroppedDown. DoHideDropDown hides it, and the popup's OnHide clears
 * FDroppedDown through OnHideDropDown. Keys and wheel turns from the popup and its centre control
 * are sent back to this edit's window, where WndProc passes them to the handlers. Those handlers
 * keep the caret and the selection between the prefix and the suffix.
 */
#include "dropdowns/DadOrorUdur.h"

#include "platform/rtl/Guards.h"
#include "platform/win/Colors.h"
#include "platform/win/PopupWindows.h"
#include "platform/win/StdControls.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {

// Returns R moved by DX and DY with its size kept: {10,20,110,70} shifted by -5,0 gives
// {5,20,105,70}.
TRect Shifted(const TRect& R, Integer DX, Integer DY)
{
    return TRect{R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY};
}

} // namespace

// The header, footer and glyph are owned through unique_ptr. Both change events of each appearance
// go to one handler, which refreshes the popup only while it is shown.
TDizEveverAvivIzar::TDizEveverAvivIzar(TComponent* AOwner)
    : TCustomMaskEdit(AOwner), FDropDownHeader(std::make_unique<THeaderAppearance>(this)),
      FButtonAppearance(std::make_unique<TVadButtonAppearance>()),
      FDropDownFooter(std::make_unique<TFooterAppearance>(this)), FButtonGlyph(std::make_unique<TBitmap>())
{
    SetBounds(0, 0, 200, 21);
    SetTabStop(true);
    FDropDownHeader->OnChange = [this](TObject* S) { OnHeaderAppearanceChanged(S); };
    FDropDownHeader->OnButtonListChange = [this](TObject* S) { OnHeaderAppearanceChanged(S); };
    FDropDownFooter->OnChange = [this](TObject* S) { OnFooterAppearanceChanged(S); };
    FDropDownFooter->OnButtonListChange = [this](TObject* S) { OnFooterAppearanceChanged(S); };
    FButtonGlyph->OnChange = [this](TObject* S) { OnButtonGlyphChanged(S); };
}

TDizEveverAvivIzar::~TDizEveverAvivIzar()
{
    // The popup goes with the control as an owned component, after this destructor: it must not
    // call back into the half-destroyed control while it hides and goes.
    if (FDropDownForm) {
        if (FDropDownForm->HandleAllocated())
            RemoveDismissablePopup(FDropDownForm->Handle());
        // Clears the popup's link to this control that CreateDropDownForm set.
        FDropDownForm->SetDadOrorUdur(nullptr);
        FDropDownForm->OnHide = nullptr;
        FDropDownForm->OnDestroy = nullptr;
        FDropDownForm->OnKeyPress = nullptr;
        FDropDownForm->OnKeyDown = nullptr;
        FDropDownForm->OnKeyUp = nullptr;
        FDropDownForm->OnMouseWheelDown = nullptr;
        FDropDownForm->OnMouseWheelUp = nullptr;
        FDropDownForm->FOnSizing = nullptr;
    }
}

// The popup and the button are made only after the base class has finished, popup first. Both
// creators return at once when their object exists, so a second call makes nothing new.
void TDizEveverAvivIzar::AfterConstruction()
{
    TCustomMaskEdit::AfterConstruction();
    CreateDropDownForm();
    CreateDropDownButton();
    SetSelectionColorStyle(scOffice2007);
}

// ---- Popup and button -------------------------------------------------------------------------------

void TDizEveverAvivIzar::CreateDropDownForm()
{
    if (FDropDownForm)
        return;
    // The popup is owned by this control, so Notification clears FDropDownForm when the popup
    // goes.
    FDropDownForm = TDropDownForm::CreateNew(this, 0);
    FDropDownForm->SetDadOrorUdur(this);
    FDropDownForm->SetBorderStyle(bsNone);
    FDropDownForm->SetVisible(false);
    // This is only a starting size: UpdateDropDownSize works out the size again at each show.
    FDropDownForm->SetWidth(FDropDownWidth);
    FDropDownForm->SetHeight(FDropDownHeight);
    FDropDownForm->OnClose = [](TObject*, TCloseAction&) {};
    FDropDownForm->OnHide = [this](TObject*) { OnHideDropDown(); };
    FDropDownForm->OnKeyPress = [this](TObject*, WideChar& Key) { OnDropDownFormKeyPress(Key); };
    FDropDownForm->OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) {
        OnDropDownFormKeyDown(Key, Shift);
    };
    FDropDownForm->OnKeyUp = [this](TObject*, Word& Key, TShiftState Shift) {
        OnDropDownFormKeyUp(Key, Shift);
    };
    FDropDownForm->OnMouseWheelDown = [this](TObject*, TShiftState Shift, TPoint MousePos, bool& Handled) {
        OnDropDownFormMouseWheelDown(Shift, MousePos, Handled);
    };
    FDropDownForm->OnMouseWheelUp = [this](TObject*, TShiftState Shift, TPoint MousePos, bool& Handled) {
        OnDropDownFormMouseWheelUp(Shift, MousePos, Handled);
    };
    FDropDownForm->OnDestroy = [this](TObject*) { OnDestroyDropDownForm(); };
    FDropDownForm->FOnSizing = [this](TObject*) { OnDropDownSizing(); };
    FDropDownForm->SetDoubleBuffered(true);
}

void TDizEveverAvivIzar::CreateDropDownButton()
{
    if (FDropDownButton)
        return;
    // The button is a child of the edit; a click goes through MouseButtonDown and its 250 ms
    // check.
    FDropDownButton = New<TDropDownEditButton>(this);
    FDropDownButton->SetParent(this);
    FDropDownButton->OnClick = [this](TObject* Sender) { MouseButtonDown(Sender); };
    UpdateDropDownButton();
}

void TDizEveverAvivIzar::UpdateDropDownButton()
{
    if (!FDropDownButton)
        return;
    FDropDownButton->SetForcedWidth(FButtonWidth);
    // The height is fixed here; ResizeControl sets the button's real bounds from the control's
    // height later.
    FDropDownButton->SetHeight(17);
    FDropDownButton->SetVisible(true);
    FDropDownButton->SetFocusControl(this);
    // Passes the glyph again so that a newly made button shows it.
    OnButtonGlyphChanged(nullptr);
}

void TDizEveverAvivIzar::OnButtonGlyphChanged(TObject*)
{
    if (!FDropDownButton)
        return;
    // An empty glyph: the button draws the system's combo arrow itself.
    FDropDownButton->SetGlyph(FButtonGlyph.get());
}

void TDizEveverAvivIzar::SetButtonGlyph(TBitmap* Value)
{
    // The owned bitmap stays the same object and takes Value through Assign; the caller keeps
    // Value.
    FButtonGlyph->Assign(Value);
}

void TDizEveverAvivIzar::SetButtonHint(const AnsiString& Value)
{
    // The hint is stored even without a button, but it reaches the button only when one exists.
    // ShowHint is turned off for an empty string.
    if (FDropDownButtonHint == Value)
        return;
    FDropDownButtonHint = Value;
    if (FDropDownButton) {
        FDropDownButton->SetHint(Value);
        FDropDownButton->SetShowHint(!Value.empty());
    }
}

void TDizEveverAvivIzar::SetButtonWidth(Integer Value)
{
    // Without a button the new width is not kept. ResizeControl runs here only once the button has
    // a window; before that, CreateWnd and Loaded lay the control out.
    if (!FDropDownButton || FButtonWidth == Value)
        return;
    FButtonWidth = Value;
    FDropDownButton->SetForcedWidth(Value);
    if (FDropDownButton->HandleAllocated())
        ResizeControl();
}

AnsiString TDizEveverAvivIzar::GetButtonCaption()
{
    return FDropDownButton ? FDropDownButton->ButtonCaption() : AnsiString();
}

void TDizEveverAvivIzar::SetButtonCaption(const AnsiString& Value)
{
    if (FDropDownButton)
        FDropDownButton->SetButtonCaption(Value);
}

void TDizEveverAvivIzar::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    if (FDropDownButton)
        FDropDownButton->Button()->SetFlat(Value);
}

void TDizEveverAvivIzar::SetEtched(bool Value)
{
    if (FEtched == Value)
        return;
    FEtched = Value;
    if (FDropDownButton)
        FDropDownButton->Button()->SetEtched(Value);
    // The etched look is drawn by the edit as well, so it repaints.
    Invalidate();
}

void TDizEveverAvivIzar::SetImages(TCustomImageList* Value)
{
    if (FImages == Value)
        return;
    FImages = Value;
    // FreeNotification makes Notification clear FImages when the list is destroyed.
    if (Value)
        Value->FreeNotification(this);
}

void TDizEveverAvivIzar::SetDropDownWidth(Integer Value)
{
    if (FDropDownWidth != Value) {
        FDropDownWidth = Value;
        // -1 drops the size the popup was left at when it was last hidden, so the next show uses
        // the new width.
        FLastDropDownWidth = -1;
    }
}

void TDizEveverAvivIzar::SetDropDownHeight(Integer Value)
{
    if (FDropDownHeight != Value) {
        FDropDownHeight = Value;
        // Same as for the width: the next show uses the new height, not the remembered one.
        FLastDropDownHeight = -1;
    }
}

void TDizEveverAvivIzar::SetEditorEnabled(bool Value)
{
    FEditorEnabled = Value;
    TControlStyle Style = ControlStyle();
    // Double-clicks go to the control only while editing is enabled.
    if (Value)
        Style.Include(csDoubleClicks);
    else
        Style.Exclude(csDoubleClicks);
    SetControlStyle(Style);
}

void TDizEveverAvivIzar::SetControl(TWinControl* Value)
{
    if (FControl == Value)
        return;
    FControl = Value;
    if (Value)
        Value->FreeNotification(this);
    // This does nothing until both the popup and the control exist; DoShowDropDown calls it again
    // at each show.
    SetCenterControl();
}

void TDizEveverAvivIzar::OnHeaderAppearanceChanged(TObject*)
{
    // A hidden popup takes up header and footer changes at the InitializeAndUpdate that
    // DoShowDropDown runs.
    if (FDropDownForm && FDroppedDown)
        FDropDownForm->InitializeAndUpdate();
}

void TDizEveverAvivIzar::OnFooterAppearanceChanged(TObject*)
{
    if (FDropDownForm && FDroppedDown)
        FDropDownForm->InitializeAndUpdate();
}

// ---- Geometry ----------------------------------------------------------------------------------------

Integer TDizEveverAvivIzar::GetMinHeight()
{
    // The height of the control's font plus a quarter of the smaller of the system font and the
    // control's font. With a system font of 16 and a control font of 13: min is 13, 13/4 = 3, so
    // 3+13 = 16.
    HDC DC = GetDC(nullptr);
    TEXTMETRIC Sys{}, Metrics{};
    HGDIOBJ Old = SelectObject(DC, GetStockObject(SYSTEM_FONT));
    GetTextMetrics(DC, &Sys);
    SelectObject(DC, Font()->Handle());
    GetTextMetrics(DC, &Metrics);
    // The screen DC's original font is selected back before the DC is released.
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    const Integer I = std::min(Sys.tmHeight, Metrics.tmHeight);
    return I / 4 + Metrics.tmHeight;
}

void TDizEveverAvivIzar::ResizeControl()
{
    // D is the inset taken from the right edge and the height: 4 with a border, 2 without, 3 when
    // flat. T is the top offset and E makes room when the control is not 3D.
    Integer D = BorderStyle() == bsNone ? 2 : 4;
    if (FFlat)
        D = 3;
    const Integer T = FFlat ? 1 : -1;
    const Integer E = Ctl3D() ? 0 : 2;
    const Integer MinHeight = GetMinHeight();
    // A control lower than the minimum is only raised in height here; nothing is placed in this
    // call.
    if (Height() < MinHeight) {
        SetHeight(MinHeight);
    } else if (FDropDownButton) {
        // A 3D bordered control, Width 200, FButtonWidth 17, not flat: D=4, E=0, T=-1, so the
        // button sits at x=179, y=0, with height Height-4.
        if (Ctl3D() && BorderStyle() == bsSingle)
            FDropDownButton->SetBounds(Width() - FButtonWidth - D - E, T + 1, FButtonWidth, Height() - D);
        else
            FDropDownButton->SetBounds(Width() - FButtonWidth - E, 1, FButtonWidth, Height() - 2);
        SetEditRect();
    }
    Invalidate();
}

// Sets the multiline edit's formatting rectangle so that text stops before the button. With
// ClientWidth 196 and a 17-wide button, Right is 176.
void TDizEveverAvivIzar::SetEditRect()
{
    if (!HandleAllocated())
        return;
    RECT Loc{};
    SendMessage(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Loc));
    Loc.Bottom = ClientHeight() + 1;
    Loc.Right = ClientWidth() - FButtonWidth - 3;
    if (BorderStyle() == bsNone) {
        Loc.Left = 2;
        Loc.Top = 3;
    } else {
        Loc.Left = 1;
        Loc.Top = 1;
    }
    // FEditRect keeps the rectangle before the 1-pixel shift used for a control that is not 3D.
    FEditRect = Loc;
    if (!Ctl3D())
        Loc.Left += 1;
    // The NP form sets the rectangle without redrawing; the caller repaints (ResizeControl ends
    // with Invalidate).
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Loc));
}

void TDizEveverAvivIzar::UpdateDropDownSize()
{
    if (!FDropDownForm)
        return;
    Integer W;
    // A set width wins. Otherwise the width is that of a visible centre control, else that of the
    // edit.
    if (FDropDownWidth > 0)
        W = FDropDownWidth;
    else if (FControl && FControl->Visible())
        W = FControl->Width();
    else
        W = Width();
    Integer H;
    // A set height wins. Otherwise the height is the sum of the parts: border 1, a visible header
    // of 20, a hidden footer and a control of 100 give 2+20+100 = 122.
    if (FDropDownHeight > 0) {
        H = FDropDownHeight;
    } else {
        H = 2 * FDropDownBorderWidth;
        if (FDropDownHeader->Visible())
            H += FDropDownHeader->Height();
        if (FDropDownFooter->Visible())
            H += FDropDownFooter->Height();
        if (FControl && FControl->Visible())
            H += FControl->Height();
    }
    // Only the size changes; the position is set later in DoShowDropDown.
    FDropDownForm->SetBounds(FDropDownForm->Left(), FDropDownForm->Top(), W, H);
}

void TDizEveverAvivIzar::SetCenterControl()
{
    if (!FDropDownForm || !FControl)
        return;
    // The centre control is moved into the popup and filled to its client area.
    FControl->SetParent(FDropDownForm);
    FControl->SetTop(FDropDownHeader->Visible() ? FDropDownHeader->Height() + 2 : FDropDownBorderWidth);
    FControl->SetAlign(alClient);
}

// ---- Showing and hiding ------------------------------------------------------------------------

void TDizEveverAvivIzar::BeforeDropDown()
{
    // OnBeforeDropDown runs before the popup is initialised and sized, so a handler may still
    // change the content.
    if (OnBeforeDropDown)
        OnBeforeDropDown(this);
}

void TDizEveverAvivIzar::HookControlKeys()
{
    if (!FControl)
        return;
    // Replaces the centre control's key handlers at each show, so its keys reach this edit.
    FControl->OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) {
        OnDropDownControlKeyDown(Key, Shift);
    };
    FControl->OnKeyUp = [this](TObject*, Word& Key, TShiftState Shift) {
        OnDropDownControlKeyUp(Key, Shift);
    };
    FControl->OnKeyPress = [this](TObject*, WideChar& Key) { OnDropDownControlKeyPress(Key); };
}

void TDizEveverAvivIzar::DoShowDropDown()
{
    // No show while designing, with no popup, when already shown, or when disabled or read-only.
    if (ComponentState().Contains(csDesigning) || !FDropDownForm || FDropDownForm->Visible() || !Enabled() ||
        ReadOnly())
        return;
    // Other popups close before OnBeforeDropDown runs, so that event sees only this one open.
    CloseOtherPopups();
    BeforeDropDown();
    FDropDownForm->FShadow = FDropDownShadow;
    FDropDownForm->InitializeAndUpdate();
    HWND Popup = FDropDownForm->Handle();
    // The drop shadow is a window class style, so it is turned on or off for the popup's class at
    // each show, following FDropDownShadow.
    DWORD ClassStyle = GetClassLong(Popup, GCL_STYLE);
    SetClassLong(
        Popup, GCL_STYLE,
        LONG(FDropDownForm->FShadow ? (ClassStyle | CS_DROPSHADOW) : (ClassStyle & ~DWORD(CS_DROPSHADOW))));

    FDropDownForm->SetBounds(Left(), Top(), FDropDownForm->Width(), FDropDownForm->Height());
    UpdateDropDownSize();
    SetCenterControl();
    FDropDownForm->Constraints()->SetMinWidth(80);
    FDropDownForm->Constraints()->SetMinHeight(50);
    HookControlKeys();

    // P is the control's top-left corner in screen coordinates.
    const TPoint P =
        Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top()}) : ClientToScreen(TPoint{0, 0});
    const TRect Work = PopupWorkArea();
    const Integer PopupHeight = FDropDownForm->Height();
    // Below puts the popup's top 1 pixel above the control's bottom edge; Above puts its bottom at
    // the control's top. With P.Y=300, Height 21 and a popup of 150: Below=320, Above=150.
    const Integer Below = P.Y + Height() - 1, Above = P.Y - PopupHeight;
    Integer Top = Below;
    switch (FDropPosition) {
    case dpDown:
        Top = Below;
        break;
    case dpUp:
        Top = Above;
        break;
    case dpAuto: {
        // Downwards when it fits above the bottom of the work area (a panel at the bottom of
        // the screen covers the popup as much as the screen's edge would), else upwards.
        const Integer Bottom = Work.Left >= 0 ? Work.Bottom : GetSystemMetrics(SM_CYSCREEN);
        // When Work.Left is negative the screen height stands in for the bottom. Work.Bottom 1040,
        // Below 900, popup 150: 1040 > 1050 fails, so the popup goes up.
        Top = Bottom > Below + PopupHeight ? Below : Above;
        break;
    }
    }
    FDropDownForm->SetBounds(P.X, Top, FDropDownForm->Width(), PopupHeight);

    bool Accept = true;
    // OnDropDown may set Accept to false to veto the show. If the event showed the popup itself,
    // nothing more is done.
    if (OnDropDown)
        OnDropDown(this, Accept);
    if (!Accept || FDropDownForm->Visible())
        return;
    // A popup the event opened (another picker's) closes before this one shows.
    CloseOtherPopups();

    // -1 means no size was recorded; DoHideDropDown records one, and the size setters reset it.
    if (FLastDropDownWidth != -1 || FLastDropDownHeight != -1)
        FDropDownForm->SetBounds(FDropDownForm->Left(), FDropDownForm->Top(),
                                 FLastDropDownWidth != -1 ? FLastDropDownWidth : FDropDownForm->Width(),
                                 FLastDropDownHeight != -1 ? FLastDropDownHeight : FDropDownForm->Height());
    // Kept on the screen: a popup that would cross an edge of the work area is moved inside
    // it, the right and bottom edges first so that a popup larger than the area shows its
    // top-left part.
    if (Work.Left >= 0) {
        TRect R = FDropDownForm->BoundsRect();
        // Never larger than the work area: what does not fit scrolls (or is cut) inside it.
        R.Right = R.Left + std::min(R.Width(), Work.Width());
        R.Bottom = R.Top + std::min(R.Height(), Work.Height());
        // Work {0,0,1920,1040} and R {1850,900,2050,1050}: Right 2050 moves by -130 to 1920, then
        // Bottom 1050 moves by -10 to 1040.
        if (R.Right > Work.Right)
            R = Shifted(R, Work.Right - R.Right, 0);
        if (R.Left < Work.Left)
            R = Shifted(R, Work.Left - R.Left, 0);
        if (R.Bottom > Work.Bottom)
            R = Shifted(R, 0, Work.Bottom - R.Bottom);
        if (R.Top < Work.Top)
            R = Shifted(R, 0, Work.Top - R.Top);
        FDropDownForm->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    }
    // The place is saved before Show and set again after it, so the popup ends where it was worked
    // out.
    const TPoint Place{FDropDownForm->Left(), FDropDownForm->Top()};
    // It is registered before it shows, so ShownDismissablePopup and other pickers'
    // CloseOtherPopups find it.
    AddDismissablePopup(Popup);
    FDropDownForm->Show();
    FDroppedDown = true;
    FDropDownForm->SetBounds(Place.X, Place.Y, FDropDownForm->Width(), FDropDownForm->Height());
    AfterDropDown();
}

TRect TDizEveverAvivIzar::PopupWorkArea()
{
    // The work area of the monitor the control is on (the desktop's without one).
    const TPoint P =
        Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top()}) : ClientToScreen(TPoint{0, 0});
    // Filled with -1 so that, if no area is found, Work.Left is -1 and callers skip the work-area
    // checks.
    RECT Work{-1, -1, -1, -1};
    MONITORINFO Info{};
    Info.cbSize = sizeof(Info);
    if (HMONITOR M = MonitorFromPoint(P, MONITOR_DEFAULTTONEAREST); M && GetMonitorInfo(M, &Info))
        Work = Info.rcWork;
    else
        SystemParametersInfo(SPI_GETWORKAREA, 0, &Work, 0);
    return TRect{Work.Left, Work.Top, Work.Right, Work.Bottom};
}

TSize TDizEveverAvivIzar::MaxPopupContentSize()
{
    const TRect Work = PopupWorkArea();
    // Work-area height less both borders and the visible header and footer: 1040 - 2 - 24 - 30 =
    // 984 for a border of 1, a header of 24 and a footer of 30. Neither side drops below 1.
    Integer H = Work.Height() - 2 * FDropDownBorderWidth;
    if (FDropDownHeader->Visible())
        H -= FDropDownHeader->Height();
    if (FDropDownFooter->Visible())
        H -= FDropDownFooter->Height();
    return TSize{std::max<Integer>(Work.Width() - 2 * FDropDownBorderWidth, 1), std::max<Integer>(H, 1)};
}

void TDizEveverAvivIzar::CloseOtherPopups()
{
    // One popup at a time: another that shows closes first, with its events, as an outside press
    // would close it. A popup this control lies in stays (the control drops from it).
    for (int Guard = 0; Guard < 64; ++Guard) {
        HWND Other = ShownDismissablePopup();
        if (!Other || (FDropDownForm->HandleAllocated() && Other == FDropDownForm->Handle()) ||
            (HandleAllocated() && IsChild(Other, Handle())))
            return;
        SendMessage(Other, WM_CANCELMODE, 0, 0);
        // A popup still shown after WM_CANCELMODE did not close, and is left alone.
        if (ShownDismissablePopup() == Other)
            return;
    }
}

void TDizEveverAvivIzar::DoHideDropDown(bool Cancelled)
{
    if (ComponentState().Contains(csDesigning) || !FDropDownForm || !FDropDownForm->Visible())
        return;
    // The size the person left the popup at is used again at the next show.
    FLastDropDownWidth = FDropDownForm->Width();
    FLastDropDownHeight = FDropDownForm->Height();
    // The popup's OnHide runs OnHideDropDown, which clears FDroppedDown.
    FDropDownForm->Hide();
    if (Application)
        Application->CancelHint();
    if (Cancelled)
        SetText(FAcceptedText);
    if (OnDropUp)
        OnDropUp(this, Cancelled);
}

bool TDizEveverAvivIzar::FocusInPopup()
{
    HWND Focus = GetFocus();
    // Also true when no window has the focus.
    return !Focus || (FDropDownForm && FDropDownForm->HandleAllocated() &&
                      (Focus == FDropDownForm->Handle() || IsChild(FDropDownForm->Handle(), Focus)));
}

void TDizEveverAvivIzar::OnHideDropDown()
{
    FDroppedDown = false;
    // The focus comes back from the popup (a centre control the person clicked into); focus the
    // person moved elsewhere stays where it went.
    if (TabStop() && CanFocus() && HandleAllocated() && GetFocus() != Handle() &&
        !ComponentState().Contains(csDestroying) && FocusInPopup())
        SetFocus();
}

void TDizEveverAvivIzar::MouseButtonDown(TObject*)
{
    if (ComponentState().Contains(csDesigning) || !FDropDownForm || FDropDownForm->Visible())
        return;
    // The unsigned difference stays right when GetTickCount wraps. A tick of 100 after a
    // FDeactivateTick of 0xFFFFFF00 gives 356, which is more than 250, so the popup shows.
    if (std::uint32_t(GetTickCount() - FDropDownForm->FDeactivateTick) > 250)
        DoShowDropDown();
}

void TDizEveverAvivIzar::ToggleDropDown()
{
    // Closing by toggle accepts; it is not a cancel.
    if (FDroppedDown)
        DoHideDropDown(false);
    else
        DoShowDropDown();
}

// ---- Keys and wheel routed from the popup and its centre control ---------------------------------

void TDizEveverAvivIzar::OnDropDownFormKeyPress(WideChar& Key)
{
    // The key is sent with an lParam of 0: no repeat bit, so WMKeyDown treats it as a first press.
    SendMessage(Handle(), WM_CHAR, Key, 0);
}

void TDizEveverAvivIzar::OnDropDownFormKeyDown(Word& Key, TShiftState)
{
    SendMessage(Handle(), WM_KEYDOWN, Key, 0);
}

void TDizEveverAvivIzar::OnDropDownFormKeyUp(Word& Key, TShiftState)
{
    SendMessage(Handle(), WM_KEYUP, Key, 0);
}

void TDizEveverAvivIzar::OnDropDownControlKeyDown(Word& Key, TShiftState)
{
    SendMessage(Handle(), WM_KEYDOWN, Key, 0);
}

void TDizEveverAvivIzar::OnDropDownControlKeyUp(Word& Key, TShiftState)
{
    SendMessage(Handle(), WM_KEYUP, Key, 0);
}

void TDizEveverAvivIzar::OnDropDownControlKeyPress(WideChar& Key)
{
    SendMessage(Handle(), WM_CHAR, Key, 0);
}

void TDizEveverAvivIzar::OnDropDownFormMouseWheelDown(TShiftState, TPoint, bool&)
{
    // Handled is left as it was; the wheel acts as if it were turned over the edit.
    HandleMouseWheelDown();
}

void TDizEveverAvivIzar::OnDropDownFormMouseWheelUp(TShiftState, TPoint, bool&)
{
    HandleMouseWheelUp();
}

bool TDizEveverAvivIzar::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    // The base handler runs first; the wheel is handled whatever it returns, and its result is
    // passed on.
    const bool Result = TCustomMaskEdit::DoMouseWheelDown(Shift, MousePos);
    HandleMouseWheelDown();
    return Result;
}

bool TDizEveverAvivIzar::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    const bool Result = TCustomMaskEdit::DoMouseWheelUp(Shift, MousePos);
    HandleMouseWheelUp();
    return Result;
}

void TDizEveverAvivIzar::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomMaskEdit::KeyDown(Key, Shift);
    // FToggleKeyRepeated is set only while a WM_KEYDOWN or WM_SYSKEYDOWN is being handled, so a
    // held Alt+arrow toggles once.
    if (Shift.Contains(ssAlt) && (Key == VK_UP || Key == VK_DOWN) && !FToggleKeyRepeated)
        ToggleDropDown();
}

void TDizEveverAvivIzar::KeyPress(WideChar& Key)
{
    TCustomMaskEdit::KeyPress(Key);
    // Enter is zeroed after the base handler, so the multiline edit window gets no line break.
    if (Key == 13)
        Key = 0;
}

// ---- Window ----------------------------------------------------------------------------------------

void TDizEveverAvivIzar::CreateParams(TCreateParams& Params)
{
    TCustomMaskEdit::CreateParams(Params);
    // ES_MULTILINE is needed for the formatting rectangle in SetEditRect; WS_CLIPCHILDREN keeps
    // the edit from painting over the button.
    Params.Style |= DWORD(WS_CLIPCHILDREN) | DWORD(ES_MULTILINE);
}

void TDizEveverAvivIzar::CreateWnd()
{
    TCustomMaskEdit::CreateWnd();
    // Both need the window, so they run after the base creates it.
    SetEditRect();
    ResizeControl();
}

void TDizEveverAvivIzar::DoEnter()
{
    TCustomMaskEdit::DoEnter();
    SetEditRect();
}

void TDizEveverAvivIzar::Loaded()
{
    TCustomMaskEdit::Loaded();
    SetEditRect();
    ResizeControl();
    if (FDropDownButton)
        FDropDownButton->SetEnabled(Enabled());
}

void TDizEveverAvivIzar::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomMaskEdit::Notification(AComponent, Operation);
    // Nothing is cleared while this control is itself being destroyed; otherwise each of the four
    // pointers is cleared when its component goes.
    if (ComponentState().Contains(csDestroying) || Operation != opRemove)
        return;
    if (AComponent == FImages) {
        FImages = nullptr;
        Invalidate();
    }
    if (AComponent == FControl)
        FControl = nullptr;
    if (AComponent == FDropDownForm)
        FDropDownForm = nullptr;
    if (AComponent == FDropDownButton)
        FDropDownButton = nullptr;
}

void TDizEveverAvivIzar::DrawBackGround()
{
    // Paints only when editing is disabled (pick only), the window has the focus, FFocusHighlight
    // is set, and the control is not being designed.
    if (FEditorEnabled || !HandleAllocated() || GetFocus() != Handle() || !FFocusHighlight ||
        ComponentState().Contains(csDesigning))
        return;
    HDC DC = GetWindowDC(Handle());
    {
        TCanvas Canvas;
        Canvas.SetHandle(DC);
        // Width 200 and button 17 give {2,2,182,Height-2}; the text then sits between 4 and 179.
        TRect R{2, 2, Width() - FButtonWidth - 1, Height() - 2};
        Canvas.Pen()->SetColor(0x000000);
        Canvas.Brush()->SetColor(clHighlight);
        Canvas.Rectangle(R);
        R.Left += 2;
        R.Right -= 3;
        Canvas.Font()->Assign(Font());
        Canvas.Font()->SetColor(clHighlightText);
        SetBkMode(DC, TRANSPARENT);
        const AnsiString S = Text();
        RECT Box = R;
        DrawText(Canvas.Handle(), S.c_str(), int(S.size()), &Box, DT_SINGLELINE | DT_VCENTER);
        // The canvas lets go of the DC before ReleaseDC, so the DC is released once, here.
        Canvas.SetHandle(nullptr);
    }
    ReleaseDC(Handle(), DC);
}

void TDizEveverAvivIzar::WMKeyDown(TMessage& Message)
{
    if (ComponentState().Contains(csDesigning))
        return;
    Word Key = Word(Message.WParam);
    // Drop consumes the key: the base sees no key and the result is 0.
    auto Drop = [&] {
        Message.WParam = 0;
        Message.Result = 0;
    };
    // A key held down repeats: the popup opens (or closes) at its first press only, rather than
    // flashing open and shut while the key is held.
    const bool Repeated = (Message.LParam & KF_REPEAT_BIT) != 0;
    FToggleKeyRepeated = Repeated;
    const TScopeExit EndRepeated([this] { FToggleKeyRepeated = false; });
    auto Toggle = [&] {
        if (!Repeated)
            ToggleDropDown();
    };
    // Keys sent on from the popup carry no Alt in their data, so KeyDown does not toggle them
    // a second time.
    if (GetKeyState(VK_MENU) < 0 && (Key == VK_UP || Key == VK_DOWN))
        Toggle();
    // Set again for each key; it is true only when the form takes it below.
    FKeyTakenByForm = false;
    // The pick-only control: Enter accepts, Escape cancels and F4 toggles, unless read-only.
    if (!FEditorEnabled && Enabled()) {
        if (!ReadOnly()) {
            if (Key == VK_RETURN)
                DoHideDropDown(false);
            else if (Key == VK_ESCAPE)
                DoHideDropDown(true);
            else if (Key == VK_F4)
                Toggle();
        }
        // Enter and Escape still reach the base edit after the popup has acted on them.
        if (Key == VK_RETURN || Key == VK_ESCAPE) {
            TCustomMaskEdit::WndProc(Message);
            return;
        }
        // The form's keys first, as for any control: its shortcuts, and its dialog keys for the
        // keys the picker does not want (Tab and Shift+Tab move the focus on, which closes the
        // popup). The picker's own keys stop here, before the edit would move a caret it has not.
        if (Key != VK_F4 && Perform(CN_KEYDOWN, Message.WParam, Message.LParam) != 0) {
            FKeyTakenByForm = true;
            MSG Char;
            // The character queued for a key the form took is removed, so it does not reach the
            // edit as well.
            PeekMessage(&Char, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
        }
        Drop();
        return;
    }
    const bool Ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool Shift = GetKeyState(VK_SHIFT) < 0;
    // Ctrl+Tab and Ctrl+Enter go to the base edit with no prefix or suffix handling.
    if (Ctrl && (Key == VK_TAB || Key == VK_RETURN)) {
        TCustomMaskEdit::WndProc(Message);
        return;
    }
    // Positions are of the whole line; the prefix and suffix are not the caret's to enter.
    // The value ends after the prefix: a caret compared with the value's length alone would
    // stop short of the end whenever there is a prefix.
    const Integer TextLength = Integer(Text().size()), PrefixLength = Integer(FPrefix.size());
    const Integer ValueEnd = PrefixLength + TextLength;
    const Integer SelEnd = HIWORD(SendMessage(Handle(), EM_GETSEL, 0, 0));
    // Prefix of 1 and text of 3: ValueEnd is 4, and Right with the caret at 4 is dropped when
    // there is a suffix.
    if (Key == VK_RIGHT && !FSuffix.empty() && SelEnd >= ValueEnd)
        return Drop();
    if (Key == VK_DELETE && !FSuffix.empty()) {
        if (SelEnd >= ValueEnd && SelLength() == 0)
            return Drop();
        FModified = true;
    }
    // Left is dropped when the caret is at or inside the prefix.
    if (Key == VK_LEFT && !FPrefix.empty() && PrefixLength >= SelEnd)
        return Drop();
    if (Key == VK_END && !FSuffix.empty()) {
        if (Shift) {
            SetSelLength(ValueEnd - SelStart());
        } else {
            SetSelStart(ValueEnd);
            SetSelLength(0);
        }
        return Drop();
    }
    if (Key == VK_HOME && !FPrefix.empty()) {
        if (Shift) {
            // Selects from the end of the value back to the end of the prefix, the larger position
            // passed first.
            SendMessage(Handle(), EM_SETSEL, WPARAM(TextLength + PrefixLength), LPARAM(PrefixLength));
        } else {
            SetSelStart(PrefixLength);
            SetSelLength(0);
        }
        return Drop();
    }
    if (Key == VK_BACK && !FPrefix.empty()) {
        // Backspace is dropped when SelStart is at most one past the prefix.
        if (SelStart() <= PrefixLength + 1)
            return Drop();
        FModified = true;
    }
    if (Key == VK_DELETE && SelStart() >= PrefixLength)
        FModified = true;
    TCustomMaskEdit::WndProc(Message);
    // In money mode the separators are set again after a Delete.
    if (Key == VK_DELETE && FEditType == etMoney)
        AutoSeparators();
    // The caret is pushed out of the prefix after the base has moved it.
    if (!FPrefix.empty() && SelStart() < PrefixLength)
        SetSelStart(PrefixLength);
    // WParam is read again because the base may have changed it. Here the popup keys act without
    // the read-only check.
    Key = Word(Message.WParam);
    if (Key == VK_RETURN)
        DoHideDropDown(false);
    else if (Key == VK_ESCAPE)
        DoHideDropDown(true);
    else if (Key == VK_F4)
        Toggle();
}

// Does anything only inside a form.
void TDizEveverAvivIzar::CMWantSpecialKey(TMessage& Message)
{
    TCustomForm* Form = nullptr;
    for (TWinControl* P = Parent(); P && !Form; P = P->Parent())
        Form = dynamic_cast<TCustomForm*>(P);
    if (!Form)
        return;
    TCustomMaskEdit::WndProc(Message);
    // Escape is claimed while the popup is open, so WMKeyDown can cancel the popup.
    if (Message.WParam == VK_ESCAPE && FDroppedDown)
        Message.Result = 1;
}

void TDizEveverAvivIzar::WMSetFocus(TMessage& Message)
{
    // Focus changes while loading are ignored entirely.
    if (ComponentState().Contains(csLoading))
        return;
    TCustomMaskEdit::WndProc(Message);
    // When picking only, the caret is hidden and the repaint draws the focus highlight. When
    // editing, the text is all selected with AutoSelect, else float and money values get the part
    // before the decimal selected.
    if (!FEditorEnabled) {
        HideCaret(Handle());
        Invalidate();
    } else if (AutoSelect()) {
        SelectAll();
    } else if (FEditType == etFloat || FEditType == etMoney) {
        SelectBeforeDecimal();
    }
}

void TDizEveverAvivIzar::WMKillFocus(TMessage& Message)
{
    if (ComponentState().Contains(csLoading))
        return;
    // The text is formatted before the base handles the focus loss.
    FormatOnExit();
    TCustomMaskEdit::WndProc(Message);
    if (!FEditorEnabled)
        Invalidate();
    // The focus went somewhere else than into the popup (Tab to the next control, say): the
    // popup does not stay open for a control that is no longer being edited.
    HWND To = reinterpret_cast<HWND>(Message.WParam);
    if (FDroppedDown && FDropDownForm && FDropDownForm->HandleAllocated() && To != FDropDownForm->Handle() &&
        !IsChild(FDropDownForm->Handle(), To))
        FDropDownForm->Perform(WM_CANCELMODE, 0, 0);
}

void TDizEveverAvivIzar::WMLButtonDown(TMessage& Message)
{
    // When picking only, any click opens the popup through MouseButtonDown.
    if (!FEditorEnabled) {
        TCustomMaskEdit::WndProc(Message);
        MouseButtonDown(this);
        return;
    }
    const LRESULT P = LOWORD(SendMessage(Handle(), EM_CHARFROMPOS, 0, Message.LParam));
    // A click inside the focused selection is held back, and the button-up then puts the caret
    // there. The low word of EM_CHARFROMPOS is the character index.
    if (SelLength() > 0 && P >= SelStart() && P <= SelStart() + SelLength() && GetFocus() == Handle()) {
        FMouseDownInSelection = true;
        return;
    }
    TCustomMaskEdit::WndProc(Message);
}

void TDizEveverAvivIzar::WMLButtonUp(TMessage& Message)
{
    // Repaints the highlight that the edit's own mouse handling may have drawn over.
    if (!FEditorEnabled || ReadOnly())
        DrawBackGround();
    if (FMouseDownInSelection) {
        const Integer P = LOWORD(SendMessage(Handle(), EM_CHARFROMPOS, 0, Message.LParam));
        SetSelStart(P);
        SetSelLength(0);
    }
    FMouseDownInSelection = false;
    TCustomMaskEdit::WndProc(Message);
    const Integer TextLength = Integer(Text().size()), PrefixLength = Integer(FPrefix.size());
    const Integer ValueEnd = PrefixLength + TextLength;
    // Prefix 1, text 3, click at 0: SelStart becomes 1 and SelLength 3, so the whole value is
    // selected.
    if (!FPrefix.empty() && SelStart() < PrefixLength) {
        SetSelStart(PrefixLength);
        SetSelLength(TextLength);
    }
    // A selection past the value is cut back to ValueEnd, and a caret past it is moved to
    // ValueEnd.
    if (!FSuffix.empty()) {
        if (SelStart() > ValueEnd) {
            SetSelStart(ValueEnd);
            SetSelLength(0);
        } else if (SelStart() + SelLength() > ValueEnd) {
            SetSelLength(ValueEnd - SelStart());
        }
    }
}

void TDizEveverAvivIzar::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYDOWN:
        WMKeyDown(Message);
        return;
    case WM_SYSKEYDOWN: {
        // Alt+Down and Alt+Up come here: KeyDown toggles the popup at their first press only.
        FToggleKeyRepeated = (Message.LParam & KF_REPEAT_BIT) != 0;
        const TScopeExit EndRepeated([this] { FToggleKeyRepeated = false; });
        TCustomMaskEdit::WndProc(Message);
        return;
    }
    case WM_GETDLGCODE:
        TCustomMaskEdit::WndProc(Message);
        // The base result is replaced, not added to, so the arrow keys reach the control instead
        // of dialog navigation.
        Message.Result = DLGC_WANTARROWS;
        return;
    case WM_SETFOCUS:
        WMSetFocus(Message);
        return;
    case WM_KILLFOCUS:
        WMKillFocus(Message);
        return;
    case WM_LBUTTONDOWN:
        WMLButtonDown(Message);
        return;
    case WM_LBUTTONUP:
        WMLButtonUp(Message);
        return;
    case WM_CHAR:
        WMChar(Message);
        return;
    case WM_PASTE:
        WMPaste(Message);
        return;
    case WM_CUT:
        WMCut(Message);
        return;
    case WM_COPY:
        WMCopy(Message);
        return;
    case CN_COMMAND:
        CNCommand(Message);
        return;
    case WM_PAINT:
        TCustomMaskEdit::WndProc(Message);
        // The focus highlight is painted over the edit after its own painting.
        DrawBackGround();
        return;
    case WM_SIZE:
        TCustomMaskEdit::WndProc(Message);
        ResizeControl();
        return;
    case CM_WANTSPECIALKEY:
        CMWantSpecialKey(Message);
        return;
    case CM_ENABLEDCHANGED:
        TCustomMaskEdit::WndProc(Message);
        if (FDropDownButton)
            FDropDownButton->SetEnabled(Enabled());
        return;
    case CM_FONTCHANGED:
        TCustomMaskEdit::WndProc(Message);
        if (HandleAllocated())
            SetEditRect();
        return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        TCustomMaskEdit::WndProc(Message);
        // The borders are redrawn only when the mouse state really changes.
        if (Enabled() && FMouseInControl != (Message.Msg == CM_MOUSEENTER)) {
            FMouseInControl = Message.Msg == CM_MOUSEENTER;
            DrawBorders();
        }
        return;
    case CM_ENTER:
        // The text is all selected only when focus does not come from a left-button press, so a
        // click can still place the caret.
        if (AutoSelect() && GetKeyState(VK_LBUTTON) >= 0)
            SelectAll();
        TCustomMaskEdit::WndProc(Message);
        DrawBorders();
        return;
    case CM_EXIT:
        TCustomMaskEdit::WndProc(Message);
        DrawBorders();
        return;
    case EM_SETREADONLY:
        TCustomMaskEdit::WndProc(Message);
        if (FDropDownButton)
            FDropDownButton->Button()->Invalidate();
        return;
    default:
        break;
    }
    TCustomMaskEdit::WndProc(Message);
}
