// Scrolling windowed controls, forms and the hint window. The application object is in
// Application.cpp, the screen object in Screen.cpp.

#include "platform/forms/Forms.h"
#include "platform/rtl/Guards.h"

#include "platform/forms/ActnList.h"
#include "platform/forms/Dialogs.h"
#include "platform/win/CommCtrl.h"

#include <algorithm>

// Implements the scrollable container, the top-level form and the hint popup. TControlScrollBar
// holds the range and position of one scroll axis and shifts its owner's children through
// TScrollingWinControl::ScrollBy. That owner works out the ranges from its unaligned children and
// pushes them to the native bars. TCustomForm builds on it with window styles, placement, focus
// tracking across nested controls, a modal loop that disables the other forms, and close handling.
// THintWindow is a click-through popup sized and painted like a tool tip, and HintWindowClass is
// the factory that makes it.
THintWindowClass HintWindowClass = [](TComponent* AOwner) -> THintWindow* {
    return New<THintWindow>(AOwner);
};

// ---- TControlScrollBar ---------------------------------------------------------------------------------

void TControlScrollBar::Assign(TPersistent* Source)
{
    // Copies the range, position, increment, margin and visibility, but not the kind, owner or
    // auto-range flag. Update then pushes the new values to the owner's native bar.
    if (auto* S = dynamic_cast<TControlScrollBar*>(Source)) {
        FRange = S->FRange;
        FPosition = S->FPosition;
        FIncrement = S->FIncrement;
        FMargin = S->FMargin;
        FVisible = S->FVisible;
        Update();
        return;
    }
    TPersistent::Assign(Source);
}

// The page size along this bar's axis: the client width for a horizontal bar, the client height
// for a vertical one.
Integer TControlScrollBar::ControlSize()
{
    const TRect R = FControl->ClientRect();
    return FKind == sbHorizontal ? R.Width() : R.Height();
}

// The bar is shown only when it is enabled and the content is larger than the visible area. For
// example, a range of 500 in a 400-pixel client shows it, but a range of 400 does not.
bool TControlScrollBar::IsScrollBarVisible()
{
    return FVisible && FRange > ControlSize();
}

void TControlScrollBar::SetRange(Integer Value)
{
    // Negative ranges become 0. An explicit range also turns off the auto flag that CalcAutoRange
    // sets.
    FRange = std::max(Value, 0);
    FAutoRange = false;
    Update();
}

void TControlScrollBar::SetPosition(Integer Value)
{
    // The furthest scroll is range minus page, and never below 0. For example, a range of 500 with
    // a 400 page clamps any value into 0..100.
    const Integer Max = std::max(FRange - ControlSize(), 0);
    Value = std::clamp(Value, 0, Max);
    if (Value == FPosition)
        return;
    // Children move opposite to the position. Raising the position from 20 to 30 gives Delta 10,
    // so ScrollBy(-10, 0) moves every unaligned child 10 pixels left.
    const Integer Delta = Value - FPosition;
    FPosition = Value;
    if (FKind == sbHorizontal)
        FControl->ScrollBy(-Delta, 0);
    else
        FControl->ScrollBy(0, -Delta);
    Update();
}

void TControlScrollBar::SetVisible(bool Value)
{
    FVisible = Value;
    Update();
}

void TControlScrollBar::Update()
{
    FControl->UpdateScrollBars();
}

void TControlScrollBar::ScrollMessage(TMessage& Message)
{
    // A page step is one client size, kept at least 1 so a zero-sized client still moves.
    const Integer Page = std::max(ControlSize(), 1);
    switch (LOWORD(Message.WParam)) {
    case SB_LINEUP:
        SetPosition(FPosition - FIncrement);
        break;
    case SB_LINEDOWN:
        SetPosition(FPosition + FIncrement);
        break;
    case SB_PAGEUP:
        SetPosition(FPosition - Page);
        break;
    case SB_PAGEDOWN:
        SetPosition(FPosition + Page);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The message holds the low 16 bits of the position: a range past 65,535 takes the
        // whole position from the bar's tracking (whose low bits agree), positions being never
        // negative.
        Integer Pos = HIWORD(Message.WParam);
        SCROLLINFO Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = SIF_TRACKPOS;
        if (FControl->HandleAllocated() &&
            GetScrollInfo(FControl->Handle(), FKind == sbHorizontal ? SB_HORZ : SB_VERT, &Info) &&
            (Info.nTrackPos & 0xFFFF) == Pos)
            Pos = Info.nTrackPos;
        SetPosition(Pos);
        break;
    }
    case SB_TOP:
        SetPosition(0);
        break;
    case SB_BOTTOM:
        // Passing the full range is fine because SetPosition clamps it to range minus page.
        SetPosition(FRange);
        break;
    default:
        break;
    }
}

// ---- TScrollingWinControl --------------------------------------------------------------------------------

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner), FHorzScrollBar(std::make_unique<TControlScrollBar>(this, sbHorizontal)),
      FVertScrollBar(std::make_unique<TControlScrollBar>(this, sbVertical))
{
    // The scroll bars are created in the initializer list, so both exist for the whole life of the
    // control.
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool Value)
{
    if (Value != FAutoScroll) {
        FAutoScroll = Value;
        // Turning auto-scroll off resets both ranges to 0, which hides the bars, before the
        // children are realigned.
        if (!Value) {
            FHorzScrollBar->SetRange(0);
            FVertScrollBar->SetRange(0);
        }
        Realign();
    }
}

void TScrollingWinControl::EnableAutoRange()
{
    // Closes one level of a nesting count. Only the last close, when the count drops to 0,
    // recomputes the ranges and refreshes the bars. Extra calls at 0 do nothing.
    if (FAutoRangeCount > 0 && --FAutoRangeCount == 0) {
        CalcAutoRange();
        UpdateScrollBars();
    }
}

void TScrollingWinControl::CalcAutoRange()
{
    // Does nothing unless auto-scroll is on and no auto-range suspension is open.
    if (!FAutoScroll || FAutoRangeCount > 0)
        return;
    Integer Right = 0, Bottom = 0;
    for (Integer I = 0; I < ControlCount(); ++I) {
        TControl* C = Controls(I);
        // Hidden children and aligned children (which follow the client size) do not add to the
        // content extent.
        if (!C->Visible() || C->Align() != alNone)
            continue;
        // Children sit at positions already shifted by the scroll. Adding the position back gives
        // content coordinates. For example, a child at Left 50, Width 100, with the bar at 30,
        // reaches 180, and a margin of 10 makes the range 190.
        Right = std::max(Right, C->Left() + C->Width() + FHorzScrollBar->FPosition);
        Bottom = std::max(Bottom, C->Top() + C->Height() + FVertScrollBar->FPosition);
    }
    FHorzScrollBar->FRange = Right + FHorzScrollBar->FMargin;
    FVertScrollBar->FRange = Bottom + FVertScrollBar->FMargin;
    // The fields are written directly rather than through SetRange. That skips its Update call and
    // keeps the auto flag set.
    FHorzScrollBar->FAutoRange = FVertScrollBar->FAutoRange = true;
}

void TScrollingWinControl::UpdateScrollBars()
{
    // Guards against re-entry. SetPosition below calls Update, which comes back here.
    if (FUpdatingScrollBars)
        return;
    FUpdatingScrollBars = true;
    for (TControlScrollBar* Bar : {FHorzScrollBar.get(), FVertScrollBar.get()}) {
        const Integer Max = std::max(Bar->FRange - Bar->ControlSize(), 0);
        // A shrunken range or a larger client can leave the position past the new maximum, so it
        // is pulled back first. This scrolls the children too.
        if (Bar->FPosition > Max)
            Bar->SetPosition(Max);
        if (HandleAllocated()) {
            const int Kind = Bar->FKind == sbHorizontal ? SB_HORZ : SB_VERT;
            const bool Shown = Bar->IsScrollBarVisible();
            SCROLLINFO Si;
            Si.fMask = SIF_ALL;
            Si.nMin = 0;
            // Windows scroll info counts nMax inclusively, so range R with page P gives positions
            // 0..R-P. A hidden bar gets all zeros.
            Si.nMax = Shown ? Bar->FRange - 1 : 0;
            Si.nPage = Shown ? static_cast<UINT>(Bar->ControlSize()) : 0;
            Si.nPos = Shown ? Bar->FPosition : 0;
            SetScrollInfo(FHandle, Kind, &Si, TRUE);
            ShowScrollBar(FHandle, Kind, Shown);
        }
    }
    FUpdatingScrollBars = false;
}

void TScrollingWinControl::ScrollBy(Integer DeltaX, Integer DeltaY)
{
    // Alignment is suspended while each unaligned child is moved by the delta. Aligned children
    // keep their place.
    DisableAlign();
    for (Integer I = 0; I < ControlCount(); ++I) {
        TControl* C = Controls(I);
        if (C->Align() == alNone)
            C->SetBounds(C->Left() + DeltaX, C->Top() + DeltaY, C->Width(), C->Height());
    }
    --FAlignLevel;
    Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* AControl)
{
    // Ignores null and controls that are not inside this container.
    if (!AControl || !ContainsControl(AControl))
        return;
    TRect R = AControl->BoundsRect();
    // A control nested deeper has bounds relative to its own parent. Its origin is mapped through
    // screen coordinates into this control's client space.
    if (AControl->Parent() != this) {
        const TPoint P = ScreenToClient(AControl->ClientOrigin());
        R = Bounds(P.X, P.Y, AControl->Width(), AControl->Height());
    }
    const TRect Client = ClientRect();
    // Lo < 0 means the control starts before the visible area, so the bar scrolls back by that
    // amount plus the margin. Hi > Size scrolls forward by the overflow plus margin, but never by
    // more than Lo, which keeps the leading edge visible. For example, with a client width of 200,
    // a control spanning 150..260 and a margin of 5, the bar scrolls by min(65, 150) = 65.
    auto Scroll = [](TControlScrollBar* Bar, Integer Lo, Integer Hi, Integer Size) {
        if (Lo < 0)
            Bar->SetPosition(Bar->Position() + Lo - Bar->Margin());
        else if (Hi > Size)
            Bar->SetPosition(Bar->Position() + std::min(Hi - Size + Bar->Margin(), Lo));
    };
    Scroll(FHorzScrollBar.get(), R.Left, R.Right, Client.Width());
    Scroll(FVertScrollBar.get(), R.Top, R.Bottom, Client.Height());
}

void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    TWinControl::AlignControls(AControl, Rect);
    // Every realignment recomputes the auto ranges and resyncs the native bars.
    CalcAutoRange();
    UpdateScrollBars();
}

void TScrollingWinControl::CreateWnd()
{
    TWinControl::CreateWnd();
    // The bars can only be pushed once a handle exists, so the stored state is applied right after
    // creation.
    UpdateScrollBars();
}

void TScrollingWinControl::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_HSCROLL:
        // An LParam of 0 means the message comes from the window's own standard scroll bar.
        // Messages from a scroll-bar child go to the default handling.
        if (Message.LParam == 0) {
            FHorzScrollBar->ScrollMessage(Message);
            return;
        }
        break;
    case WM_VSCROLL:
        if (Message.LParam == 0) {
            FVertScrollBar->ScrollMessage(Message);
            return;
        }
        break;
    default:
        break;
    }
    TWinControl::WndProc(Message);
}

// ---- TCustomForm
// --------------------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // Forms start hidden with a fixed 320x240 size. Each constructed form registers itself with
    // the screen object when one exists.
    FVisible = false;
    FParentFont = false;
    FColor = clBtnFace;
    FBrush->SetColor(FColor);
    FWidth = 320;
    FHeight = 240;
    FCanvas = std::make_unique<TControlCanvas>(this);
    if (::Screen)
        ::Screen->AddForm(this);
}

// Unregisters from the screen object. BeforeDestruction also does this.
TCustomForm::~TCustomForm()
{
    if (::Screen)
        ::Screen->RemoveForm(this);
}

// OnCreate fires only after the whole object is constructed, so the handler sees a fully built
// form.
void TCustomForm::AfterConstruction()
{
    TScrollingWinControl::AfterConstruction();
    if (OnCreate)
        OnCreate(this);
}

void TCustomForm::BeforeDestruction()
{
    // OnDestroy runs while the form is still registered. After it, the focus pointers are cleared
    // so nothing refers to children being torn down.
    if (OnDestroy)
        OnDestroy(this);
    if (::Screen)
        ::Screen->RemoveForm(this);
    FActiveControl = nullptr;
    FFocusedControl = nullptr;
    TScrollingWinControl::BeforeDestruction();
}

void TCustomForm::CreateParams(TCreateParams& Params)
{
    TScrollingWinControl::CreateParams(Params);
    // Strips the child-window bits inherited from TWinControl and leaves no parent, making the
    // form a top-level window.
    Params.Style &= ~(WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP);
    Params.Style |= WS_CLIPCHILDREN;
    Params.WndParent = nullptr;
    // Each border style maps to a fixed set of frame bits, and bsNone gives a bare popup. Because
    // these bits are only read at creation time, SetBorderStyle recreates the window.
    switch (FBorderStyle) {
    case bsNone:
        Params.Style |= WS_POPUP;
        break;
    case bsSingle:
        Params.Style |= WS_CAPTION | WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        break;
    case bsSizeable:
        Params.Style |= WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
        Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        Params.Style |= WS_CAPTION | WS_SYSMENU;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        Params.Style |= WS_CAPTION | WS_THICKFRAME | WS_SYSMENU;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    if (FFormStyle == fsStayOnTop)
        Params.ExStyle |= WS_EX_TOPMOST;
    if (FAlphaBlend)
        Params.ExStyle |= WS_EX_LAYERED;
    // No class background brush is set, so Windows does not erase the background with one.
    Params.WindowClass.hbrBackground = nullptr;
}

void TCustomForm::CreateWnd()
{
    TScrollingWinControl::CreateWnd();
    // Alpha settings made before the handle existed are applied once it is created.
    ApplyAlphaBlend();
}

void TCustomForm::SetAlphaBlend(bool Value)
{
    if (Value != FAlphaBlend) {
        FAlphaBlend = Value;
        ApplyAlphaBlend();
    }
}

void TCustomForm::SetAlphaBlendValue(Byte Value)
{
    if (Value != FAlphaBlendValue) {
        FAlphaBlendValue = Value;
        ApplyAlphaBlend();
    }
}

void TCustomForm::ApplyAlphaBlend()
{
    // Without a handle this returns early. CreateWnd calls it again later.
    if (!HandleAllocated())
        return;
    const LONG Ex = GetWindowLong(FHandle, GWL_EXSTYLE);
    // The layered style is added only when needed. With blending off, the window is made fully
    // opaque (255).
    if (FAlphaBlend && !(Ex & WS_EX_LAYERED))
        SetWindowLong(FHandle, GWL_EXSTYLE, Ex | WS_EX_LAYERED);
    SetLayeredWindowAttributes(FHandle, 0, FAlphaBlend ? FAlphaBlendValue : 255, LWA_ALPHA);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value)
{
    if (Value != FBorderStyle) {
        FBorderStyle = Value;
        RecreateWnd();
    }
}

void TCustomForm::SetFormStyle(TFormStyle Value)
{
    if (Value != FFormStyle) {
        FFormStyle = Value;
        // A change in top-most state is applied live with SetWindowPos. CreateParams covers
        // windows created later.
        if (HandleAllocated())
            SetWindowPos(FHandle, Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void TCustomForm::SetWindowState(TWindowState Value)
{
    if (Value == FWindowState)
        return;
    FWindowState = Value;
    // The new state is applied at once only while the form is showing. Otherwise CMShowingChanged
    // uses FWindowState when the form appears.
    if (FShowing && HandleAllocated())
        ShowWindow(FHandle, Value == wsMaximized   ? SW_MAXIMIZE
                            : Value == wsMinimized ? SW_MINIMIZE
                                                   : SW_RESTORE);
}

TRect TCustomForm::ClientRect()
{
    // Forces the handle into existence so the client size is the real window's, except during
    // destruction.
    if (!ComponentState().Contains(csDestroying))
        HandleNeeded();
    return TScrollingWinControl::ClientRect();
}

void TCustomForm::ApplyPosition()
{
    // Centered forms keep their size and change only their origin. For example, on a 1920x1080
    // screen a 320x240 form goes to (800, 420).
    TSize Screen{::Screen->Width(), ::Screen->Height()};
    TCustomForm* Center = nullptr;
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        SetBounds((Screen.cx - FWidth) / 2, (Screen.cy - FHeight) / 2, FWidth, FHeight);
        return;
    case poMainFormCenter:
        Center = Application->MainForm();
        break;
    case poOwnerFormCenter:
        Center = dynamic_cast<TCustomForm*>(Owner());
        break;
    default:
        return;
    }
    // Falls back to screen centering when no reference form exists or the form would center on
    // itself.
    if (!Center || Center == this)
        Center = nullptr;
    if (Center)
        SetBounds(Center->Left() + (Center->Width() - FWidth) / 2,
                  Center->Top() + (Center->Height() - FHeight) / 2, FWidth, FHeight);
    else
        SetBounds((Screen.cx - FWidth) / 2, (Screen.cy - FHeight) / 2, FWidth, FHeight);
}

void TCustomForm::CMShowingChanged(TMessage&)
{
    if (FShowing) {
        // fsShowing is set only while the position is applied and OnShow runs.
        FFormState.Include(fsShowing);
        ApplyPosition();
        DoShow();
        FFormState.Exclude(fsShowing);
        if (!FShowing)
            return; // OnShow hid the form again
        // With no active control chosen, the first focusable control in tab order is picked.
        if (!FActiveControl)
            FActiveControl = FindNextControl(nullptr, true, true, false);
        ShowWindow(FHandle, FWindowState == wsMaximized   ? SW_SHOWMAXIMIZED
                            : FWindowState == wsMinimized ? SW_SHOWMINIMIZED
                                                          : SW_SHOWNORMAL);
        SetActiveWindow(FHandle);
        // Focus moves to the active control only if the activation worked and that control does
        // not already hold the focus.
        if (GetActiveWindow() == FHandle && FActiveControl && FActiveControl->CanFocus() &&
            GetFocus() != FActiveControl->Handle())
            ::SetFocus(FActiveControl->Handle());
    } else {
        DoHide();
        if (HandleAllocated())
            ShowWindow(FHandle, SW_HIDE);
    }
}

void TCustomForm::Show()
{
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Hide()
{
    SetVisible(false);
}

void TCustomForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

void TCustomForm::Activate()
{
    if (OnActivate)
        OnActivate(this);
}

void TCustomForm::Deactivate()
{
    if (OnDeactivate)
        OnDeactivate(this);
}

void TCustomForm::SetActiveControl(TWinControl* Control)
{
    if (FActiveControl == Control)
        return;
    // Rejects the form itself and controls on another form. It also rejects unfocusable controls,
    // except while loading, when the control may not be ready yet. Null is allowed and clears the
    // choice.
    if (Control && (Control == this || GetParentForm(Control) != this ||
                    (!ComponentState().Contains(csLoading) && !Control->CanFocus())))
        throw EInvalidOperation(SCannotFocus);
    FActiveControl = Control;
    // Real focus changes only for the active form outside loading. A null control puts the focus
    // on the form's own window.
    if (FActive && !ComponentState().Contains(csLoading)) {
        if (Control)
            ::SetFocus(Control->Handle());
        else if (HandleAllocated())
            ::SetFocus(FHandle);
    }
    if (::Screen && ::Screen->ActiveForm() == this)
        ::Screen->SetActiveControl(Control);
}

void TCustomForm::FocusControl(TWinControl* Control)
{
    // If the form was inactive, SetFocus activates it and focuses the new active control.
    // Otherwise the control is focused directly when it lacks the focus.
    const bool WasActive = FActive;
    SetActiveControl(Control);
    if (!WasActive)
        SetFocus();
    else if (Control && Control->HandleAllocated() && GetFocus() != Control->Handle())
        ::SetFocus(Control->Handle());
}

void TCustomForm::SetFocus()
{
    if (!FActive) {
        // An inactive form that is hidden or disabled cannot be focused and throws. An already
        // active form is left as it is.
        if (!(FVisible && FEnabled))
            throw EInvalidOperation(SCannotFocus);
        SetActiveWindow(Handle());
        if (FActiveControl && FActiveControl->CanFocus())
            ::SetFocus(FActiveControl->Handle());
        else
            ::SetFocus(Handle());
    }
}

bool TCustomForm::SetFocusedControl(TWinControl* Control)
{
    if (ComponentState().Contains(csDestroying))
        return false;
    if (::Screen) {
        ::Screen->SetActiveForm(this);
        ::Screen->SetActiveControl(Control);
    }
    // Reselecting the current control returns true after updating the screen object, without
    // sending exit or enter notifications.
    if (FFocusedControl == Control)
        return true;
    if (Control != this)
        FActiveControl = Control;
    // Leave the controls that do not contain the new one, innermost first.
    TWinControl* Old = FFocusedControl;
    FFocusedControl = Control;
    // The loop stops at the first ancestor that also contains the new control. For example, moving
    // from Edit1 in Panel1 to Edit2 in Panel2 exits Edit1 and then Panel1, stopping at their
    // shared parent. It returns false if an exit handler moves the focus elsewhere.
    while (Old && Old != this && !Old->ContainsControl(Control)) {
        Old->Perform(CM_EXIT, 0, 0);
        Old = Old->Parent();
        if (FFocusedControl != Control)
            return false; // a handler moved the focus
    }
    // Enter the new chain, outermost first.
    std::vector<TWinControl*> Chain;
    // Collects the new control's ancestors up to the shared one, then enters them outermost first.
    // In the example above, that is Panel2 and then Edit2.
    for (TWinControl* C = Control; C && C != Old && C != this; C = C->Parent())
        Chain.push_back(C);
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
        (*It)->Perform(CM_ENTER, 0, 0);
        if (FFocusedControl != Control)
            return false;
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    return true;
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing)
{
    // When a control is being removed and holds the focus, or contains the control that does, the
    // focus record moves to the removed control's parent.
    if (Removing && Control->ContainsControl(FFocusedControl))
        FFocusedControl = Control->Parent();
    if (Control->ContainsControl(FActiveControl)) {
        FActiveControl = nullptr;
        // The screen object's active control is cleared only if it lies inside the control being
        // defocused.
        if (::Screen && ::Screen->ActiveControl() && Control->ContainsControl(::Screen->ActiveControl()))
            ::Screen->SetActiveControl(nullptr);
        if (FActive && HandleAllocated() && !ComponentState().Contains(csDestroying))
            ::SetFocus(FHandle);
    }
}

bool TCustomForm::IsShortCut(TWMKey& Message)
{
    bool Handled = false;
    // OnShortCut is asked first. Then each action list owned by the form is tried in component
    // order, and the first one to handle the key ends the search.
    if (OnShortCut)
        OnShortCut(Message, Handled);
    if (Handled)
        return true;
    for (Integer I = 0; I < ComponentCount(); ++I)
        if (auto* List = dynamic_cast<TCustomActionList*>(Components(I)))
            if (List->IsShortCut(Message))
                return true;
    return false;
}

void TCustomForm::CMDialogKey(TMessage& Message)
{
    // A non-negative key state means the key is up. Alt-combinations go straight to the inherited
    // handling.
    if (GetKeyState(VK_MENU) >= 0) {
        switch (Message.WParam) {
        case VK_TAB:
            // Tab without Ctrl moves through tab order, and Shift reverses the direction.
            if (GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
                Message.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            // Arrow keys move among the active control's siblings: Right and Down go forward, Left
            // and Up go back. These keys are consumed even when there is no active control.
            if (FActiveControl && FActiveControl->Parent()) {
                FActiveControl->Parent()->SelectNext(
                    FActiveControl, Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN, false);
                Message.Result = 1;
            }
            return;
        default:
            break;
        }
    }
    TWinControl::CMDialogKey(Message);
}

// As in a dialog box: LOWORD(LParam) set means WParam is the window to focus; otherwise WParam
// 0 moves to the next control in tab order and any other value to the previous one.
void TCustomForm::WMNextDlgCtl(TMessage& Message)
{
    if (LOWORD(Message.LParam)) {
        if (HWND Target = reinterpret_cast<HWND>(Message.WParam); Target && IsWindow(Target))
            ::SetFocus(Target);
    } else {
        SelectNext(FActiveControl, Message.WParam == 0, true);
    }
}

void TCustomForm::WMActivate(TMessage& Message)
{
    // Any value other than WA_INACTIVE counts as activation, whether by click or otherwise. The
    // form becomes the screen's active form, then OnActivate runs, then focus is restored.
    if (LOWORD(Message.WParam) != WA_INACTIVE) {
        FActive = true;
        if (::Screen)
            ::Screen->SetActiveForm(this);
        Activate();
        if (FActiveControl && FActiveControl->CanFocus()) {
            if (GetFocus() != FActiveControl->Handle())
                ::SetFocus(FActiveControl->Handle());
        } else if (GetFocus() != FHandle && !IsChild(FHandle, GetFocus())) {
            ::SetFocus(FHandle);
        }
    } else {
        FActive = false;
        Deactivate();
    }
    Message.Result = 0;
}

void TCustomForm::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

bool TCustomForm::CloseQuery()
{
    bool CanClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, CanClose);
    return CanClose;
}

void TCustomForm::DoClose(TCloseAction& Action)
{
    if (OnClose)
        OnClose(this, Action);
}

void TCustomForm::Close()
{
    // Inside ShowModal, closing only records mrCancel. The modal loop then runs the close sequence
    // through CloseModal.
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    // Starts from caHide, and the OnClose handler may change it. Closing the main form ends the
    // application whatever the action is. caFree releases the form after the current message.
    TCloseAction Action = caHide;
    DoClose(Action);
    if (Action == caNone)
        return;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else if (Action == caHide)
        Hide();
    else if (Action == caMinimize)
        SetWindowState(wsMinimized);
    else
        Release();
}

void TCustomForm::CloseModal()
{
    // If CloseQuery refuses, the action stays caNone. This resets the result to mrNone so the
    // modal loop keeps running.
    TCloseAction Action = caNone;
    if (CloseQuery()) {
        Action = caHide;
        DoClose(Action);
    }
    switch (Action) {
    case caNone:
        FModalResult = mrNone;
        break;
    case caFree:
        Release();
        break;
    default:
        break;
    }
}

void TCustomForm::Release()
{
    // Deferred release: the form is posted to the application window as CM_RELEASE, with the form
    // pointer in LParam.
    if (Application)
        PostMessage(Application->Handle(), CM_RELEASE, 0, reinterpret_cast<LPARAM>(this));
}

TModalResult TCustomForm::ShowModal()
{
    // Only a hidden, enabled form that is not already modal can be shown modally.
    if (FVisible || !FEnabled || FFormState.Contains(fsModal))
        throw EInvalidOperation(SCannotShowModal);
    ReleaseCapture();
    FFormState.Include(fsModal);
    HWND ActiveWindow = GetActiveWindow();
    const TCursor SaveCursor = ::Screen->Cursor();
    ::Screen->SetCursor(crDefault);
    // Every other form is disabled while this one runs.
    std::vector<HWND> Disabled;
    // Only forms that are visible and currently enabled are disabled, and they are recorded.
    // Restore then re-enables exactly those forms and leaves ones that were already disabled
    // alone.
    for (Integer I = 0; I < ::Screen->FormCount(); ++I) {
        TCustomForm* F = ::Screen->Forms(I);
        if (F != this && F->HandleAllocated() && IsWindowVisible(F->FHandle) && IsWindowEnabled(F->FHandle)) {
            Disabled.push_back(F->FHandle);
            EnableWindow(F->FHandle, FALSE);
        }
    }
    TModalResult Result = mrNone;
    auto Restore = [&]() {
        for (HWND W : Disabled)
            if (IsWindow(W))
                EnableWindow(W, TRUE);
        if (ActiveWindow && IsWindow(ActiveWindow))
            SetActiveWindow(ActiveWindow);
        FFormState.Exclude(fsModal);
        ::Screen->SetCursor(SaveCursor);
    };
    // The scope guard runs Restore on every exit, including exceptions thrown inside the message
    // loop. It re-enables the other forms, reactivates the previous window, and clears the modal
    // state and cursor.
    TScopeExit RestoreOnExit(Restore);
    Show();
    SendMessage(FHandle, CM_ACTIVATE, 0, 0);
    FModalResult = mrNone;
    // Pumps one message at a time until a result is set. Application termination forces mrCancel.
    // Any other result goes through CloseModal, which may reset it to keep the form open.
    do {
        Application->HandleMessage();
        if (Application->Terminated())
            FModalResult = mrCancel;
        else if (FModalResult != mrNone)
            CloseModal();
    } while (FModalResult == mrNone);
    Result = FModalResult;
    SendMessage(FHandle, CM_DEACTIVATE, 0, 0);
    Hide();
    return Result;
}

void TCustomForm::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ACTIVATE:
        WMActivate(Message);
        return;
    case WM_NEXTDLGCTL:
        WMNextDlgCtl(Message);
        return;
    case WM_SETFOCUS:
        // Focus that reaches the form window is passed on to its active control when one can take
        // it. Otherwise the form records itself as the focused control.
        if (FActiveControl && FActiveControl != this && FActiveControl->CanFocus()) {
            ::SetFocus(FActiveControl->Handle());
            return;
        }
        SetFocusedControl(this);
        DefaultHandler(Message);
        return;
    case WM_CLOSE:
        Close();
        return;
    case WM_SIZE:
        // Keeps FWindowState in step with changes made by the user. A restore counts only while
        // the form is showing.
        if (Message.WParam == SIZE_MAXIMIZED)
            FWindowState = wsMaximized;
        else if (Message.WParam == SIZE_MINIMIZED)
            FWindowState = wsMinimized;
        else if (Message.WParam == SIZE_RESTORED && FShowing)
            FWindowState = wsNormal;
        TScrollingWinControl::WndProc(Message);
        return;
    case CM_VISIBLECHANGED:
        // Becoming visible creates the handle before the showing state is recomputed.
        if (FVisible)
            HandleNeeded();
        UpdateShowing();
        return;
    case CM_SHOWINGCHANGED:
        CMShowingChanged(Message);
        return;
    case CM_DIALOGKEY:
        CMDialogKey(Message);
        return;
    default:
        TScrollingWinControl::WndProc(Message);
        return;
    }
}

// ---- THintWindow
// ----------------------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner)
{
    // Hints start hidden, on the info background color.
    FColor = clInfoBk;
    FBrush->SetColor(FColor);
    FVisible = false;
    FParentFont = false;
    // The tool tips' font, so that a hint reads like a tip.
    LOGFONTA Tip{};
    // Copies the face name and height of the system tool-tip font, so hint text matches tool tips.
    GetObject(ToolTipFont(), sizeof Tip, &Tip);
    Font()->SetName(Tip.lfFaceName);
    Font()->SetHeight(Tip.lfHeight);
    Canvas()->Font()->Assign(Font());
}

void THintWindow::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // The frame is painted as a plain tool tip paints it.
    Params.Style = WS_POPUP;
    // A top-most popup that is never activated, so showing a hint never takes the focus from the
    // form under it.
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
}

TRect THintWindow::CalcHintRect(Integer MaxWidth, const AnsiString& AHint, void*)
{
    const TOwnedDC OwnedDC(CreateMeasuringDC());
    HDC DC = OwnedDC.get();
    const TSelectObject Selected(DC, Font()->Handle());
    // The text's own width; wrapped only when it is wider than MaxWidth.
    RECT R = Rect(0, 0, MaxWidth, 0);
    DrawText(DC, AHint.c_str(), static_cast<int>(AHint.size()), &R,
             DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DrawTextBiDiModeFlags(0));
    if (R.Right > MaxWidth) {
        R = Rect(0, 0, MaxWidth, 0);
        DrawText(DC, AHint.c_str(), static_cast<int>(AHint.size()), &R,
                 DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DrawTextBiDiModeFlags(0));
    }
    // Adds the tool-tip margin on all four sides. For example, text measuring 150x13 with margin M
    // gives (150+2M)x(13+2M).
    R.Right += 2 * ToolTipMargin;
    R.Bottom += 2 * ToolTipMargin;
    return R;
}

void THintWindow::ActivateHint(TRect Rect, const AnsiString& AHint)
{
    SetCaption(AHint);
    // Keep the hint on the screen.
    const Integer W = Rect.Width(), H = Rect.Height();
    // A hint past the right or bottom edge is moved back inside, then clamped at 0. For example,
    // on a 1024-wide screen a hint at 1000..1100 moves to 924.
    if (Rect.Right > ::Screen->Width())
        Rect.Left = ::Screen->Width() - W;
    if (Rect.Bottom > ::Screen->Height())
        Rect.Top = ::Screen->Height() - H;
    Rect.Left = std::max(Rect.Left, 0);
    Rect.Top = std::max(Rect.Top, 0);
    SetBounds(Rect.Left, Rect.Top, W, H);
    // Shows the window top-most without activating it. SetBounds alone would leave it hidden.
    SetWindowPos(Handle(), HWND_TOPMOST, Rect.Left, Rect.Top, W, H, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
}

void THintWindow::Paint()
{
    TRect R = ClientRect();
    Canvas()->RequiredState({csHandleValid});
    DrawToolTipBox(Canvas()->Handle(), R, ColorToRGB(Color()));
    // The text goes inside the same margin that CalcHintRect added, so the measured and drawn
    // layouts match.
    InflateRect(&R, -ToolTipMargin, -ToolTipMargin);
    Canvas()->Font()->Assign(Font());
    Canvas()->Font()->SetColor(clInfoText);
    // A clear brush lets the text draw over the tool-tip background. The solid style is restored
    // afterwards.
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->RequiredState({csHandleValid, csFontValid, csBrushValid});
    const AnsiString Text = Caption();
    DrawText(Canvas()->Handle(), Text.c_str(), static_cast<int>(Text.size()), &R,
             DT_LEFT | DT_NOPREFIX | DT_WORDBREAK | DrawTextBiDiModeFlags(0));
    Canvas()->Brush()->SetStyle(bsSolid);
}

void THintWindow::WndProc(TMessage& Message)
{
    // HTTRANSPARENT passes mouse input through the hint to the window beneath it.
    if (Message.Msg == WM_NCHITTEST) {
        Message.Result = HTTRANSPARENT;
        return;
    }
    TCustomControl::WndProc(Message);
}
