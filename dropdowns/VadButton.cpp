/*
 * Implements a custom-painted button that works as a plain push button, a check button, or a
 * member of a group in which one button stays down. Its click sets the parent form's modal result
 * and can hide the owning dropdown (FDadOrorUdur). The mouse handlers and WndProc move FState,
 * FDown, FMouseInside and FPressedInside. Paint normalises FState, and DrawButton picks its
 * colours from those flags and the shared appearance (FAppearanceRef). Grouped buttons keep a
 * single one down by broadcasting CM_BUTTONPRESSED through their parent, and each sibling answers
 * in WndProc. The file ends with TDbgList, a list whose indexed access checks the index against
 * Count.
 */
#include "dropdowns/VadButton.h"

#include "dropdowns/DadOrorUdur.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Windows.h"

TVadButton::TVadButton(TComponent* AOwner) : TCustomControl(AOwner)
{
    // The default size is 23 by 22. Capturing the mouse keeps MouseMove and MouseUp arriving while
    // the button is held and the pointer leaves it.
    SetBounds(0, 0, 23, 22);
    SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks});
    SetParentFont(true);
    Font()->SetName("Tahoma");
    // The timer stays disabled until CM_MOUSEENTER starts it. It then polls the cursor every 1 ms
    // and clears the hover look once the cursor is outside (LeaveTimerTick).
    FLeaveTimer = New<TTimer>(this);
    FLeaveTimer->SetEnabled(false);
    FLeaveTimer->SetInterval(1);
    FLeaveTimer->OnTimer = [this](TObject* Sender) { LeaveTimerTick(Sender); };
    SetShowHint(false);
    SetDoubleBuffered(true);
}

TVadButton::~TVadButton() = default;

void TVadButton::SetImages(TCustomImageList* Value)
{
    FImages = Value;
    // Registering for free notification lets Notification drop FImages when the list is destroyed.
    if (Value)
        Value->FreeNotification(this);
}

void TVadButton::SetAutoSizeEx()
{
    // Without an appearance there is no font to measure with, so the size is left as it is.
    if (!FAppearanceRef)
        return;
    Canvas()->Font()->Assign(FAppearanceRef->Font());
    TSize S = DadOrorUdur::GetTextSize(Canvas(), Caption());
    if (FImages && FImageIndex >= 0) {
        S.cx = std::max(S.cx, FImages->Width());
        S.cy = std::max(S.cy, FImages->Height());
    }
    // The size is the larger of text and image, plus 8 across and 4 down. For example, a caption
    // of 40 by 13 with 16 by 16 images gives 48 by 20.
    SetBounds(Left(), Top(), S.cx + 8, S.cy + 4);
}

void TVadButton::SetHot(bool Value)
{
    const bool Was = FHot;
    FHot = Value;
    if (FState != absUp)
        FHot = false;
    FHot = false;
    if (Was)
        Invalidate();
}

// ---- Groups ------------------------------------------------------------------------------------------

void TVadButton::SetDown(bool Value)
{
    // While loading, the value is kept so that Loaded can apply it after all properties, the group
    // included, are read.
    if (ComponentState().Contains(csLoading))
        FLoadedDown = Value;
    // An ungrouped plain button cannot stay down, so any request becomes up.
    if (FGroupIndex == 0 && FStyle == tasButton)
        Value = false;
    // A check button takes the value as given, without group rules, and shows it at once.
    if (FStyle == tasCheck) {
        FDown = Value;
        FState = Value ? absDown : absUp;
        Repaint();
        return;
    }
    // An unchanged value does nothing. A button that is down cannot be raised unless AllowAllUp is
    // set, so one member of a group stays down.
    if (Value == FDown || (FDown && !FAllowAllUp))
        return;
    FDown = Value;
    if (Value) {
        if (FState == absUp)
            Invalidate();
        FState = absExclusive;
        // Going down tells the siblings in the same group, and any of them that is down goes up.
        UpdateExclusive();
    } else {
        FState = absUp;
        Repaint();
    }
}

void TVadButton::SetGroupIndex(Integer Value)
{
    if (FGroupIndex != Value) {
        FGroupIndex = Value;
        UpdateExclusive();
    }
}

void TVadButton::SetAllowAllUp(bool Value)
{
    if (FAllowAllUp != Value) {
        FAllowAllUp = Value;
        UpdateExclusive();
    }
}

void TVadButton::UpdateExclusive()
{
    // Group 0 means no group. Without a parent there is no one to broadcast to.
    if (FGroupIndex == 0 || !Parent())
        return;
    // WParam carries the group and LParam the sender, which the CM_BUTTONPRESSED handler uses to
    // skip itself and read its Down and AllowAllUp.
    TMessage Msg{CM_BUTTONPRESSED, WPARAM(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
    Parent()->Broadcast(Msg);
}

void TVadButton::Loaded()
{
    TCustomControl::Loaded();
    // The down state read during loading is applied once the group settings are known.
    if (FLoadedDown != FDown)
        SetDown(FLoadedDown);
}

void TVadButton::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    // While the button itself is being destroyed, the reference is left as it is.
    if (Operation == opRemove && AComponent == FImages && !ComponentState().Contains(csDestroying))
        FImages = nullptr;
}

// ---- Mouse -------------------------------------------------------------------------------------------

bool TVadButton::Inside(Integer X, Integer Y)
{
    // X runs from 0 to ClientWidth - 1. Y also accepts ClientHeight, so the bottom edge row counts
    // as inside.
    return X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
}

void TVadButton::LeaveTimerTick(TObject*)
{
    POINT P{};
    GetCursorPos(&P);
    const TPoint C = ScreenToClient(P);
    // Because Inside accepts Y == ClientHeight, that row is tested separately here and counts as
    // outside.
    if (!Inside(C.X, C.Y) || C.Y == ClientHeight()) {
        FLeaveTimer->SetEnabled(false);
        FMouseInside = false;
        if (Enabled())
            Invalidate();
    }
}

void TVadButton::UpdateTracking()
{
    if (!Enabled())
        return;
    POINT P{};
    GetCursorPos(&P);
    FMouseInside = FindDragTarget(P, true) != this;
    Perform(FMouseInside ? CM_MOUSELEAVE : CM_MOUSEENTER, 0, 0);
}

void TVadButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled())
        return;
    // FPressedInside together with FMouseInside selects the pressed colours in DrawButton.
    FPressedInside = true;
    ButtonDown();
    if (!FDown) {
        FState = absDown;
        Invalidate();
    }
    // A check button shows pressed on press whatever its FDown.
    if (FStyle == tasCheck) {
        FState = absDown;
        Repaint();
    }
    // From here on, MouseMove follows the pointer and MouseUp finishes the press.
    FTracking = true;
}

void TVadButton::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (FTracking) {
        // While held, the state is down inside and up outside. A button already down in its group
        // stays exclusive either way.
        TVadButtonState NewState = FDown ? absExclusive : absUp;
        const bool In = Inside(X, Y);
        if (In)
            NewState = FDown ? absExclusive : absDown;
        // A check button that is down stays down wherever the pointer goes.
        if (FStyle == tasCheck && FDown)
            NewState = absDown;
        // Leaving the button while pressed: the pressed look goes at once.
        if (FMouseInside != In) {
            FMouseInside = In;
            Invalidate();
        }
        if (NewState != FState) {
            FState = NewState;
            Invalidate();
        }
    } else if (!Inside(X, Y)) {
        // Without a press in progress, a move outside the button re-checks the hover state.
        UpdateTracking();
    }
}

void TVadButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // The pressed colours end on every release, tracked or not.
    FPressedInside = false;
    Invalidate();
    if (!FTracking) {
        TCustomControl::MouseUp(Button, Shift, X, Y);
        return;
    }
    FTracking = false;
    const bool In = Inside(X, Y);
    // An ungrouped button returns to up. A check button toggles its Down and still ends up with
    // FState up.
    if (FGroupIndex == 0) {
        FState = absUp;
        FMouseInside = false;
        if (FStyle == tasCheck) {
            SetDown(!FDown);
            FState = absUp;
        }
        if (In && FState != absDown && FState != absExclusive)
            Invalidate();
    } else if (In) {
        // In a group, releasing inside toggles Down. SetDown refuses to raise a button that is
        // down unless AllowAllUp is set.
        SetDown(!FDown);
        if (FDown)
            Repaint();
    } else {
        // Released outside the button, a button that is down returns to the exclusive look.
        if (FDown)
            FState = absExclusive;
        Repaint();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // The hover state is brought in line with the cursor after the release.
    UpdateTracking();
}

void TVadButton::Click()
{
    // A button outside any form does not set a modal result.
    if (TCustomForm* Form = GetParentForm(this))
        Form->SetModalResult(FModalResult);
    const bool Cancelled = FModalResult == mrCancel || FModalResult == mrAbort || FModalResult == mrIgnore ||
                           FModalResult == mrNo || FModalResult == mrNoToAll;
    // Modal results from mrOk up to 10, mrRetry excepted, hide the owning dropdown. The cancelling
    // ones tell it so.
    if (FDadOrorUdur && FModalResult >= mrOk && FModalResult <= 10 && FModalResult != mrRetry)
        FDadOrorUdur->DoHideDropDown(Cancelled);
    // A click from Enter or Space (FKeyClick) runs the modal-result handling but not the base
    // Click.
    if (!FKeyClick)
        TCustomControl::Click();
}

// ---- Painting ------------------------------------------------------------------------------------

void TVadButton::PaintParentBackground()
{
    if (!Parent())
        return;
    HDC DC = Canvas()->Handle();
    const int Saved = SaveDC(DC);
    // Clipping to the button and shifting the origin by its position makes the parent paint the
    // part of itself that lies behind the button into the button's DC.
    IntersectClipRect(DC, 0, 0, Width(), Height());
    POINT Old{};
    OffsetWindowOrgEx(DC, Left(), Top(), &Old);
    Parent()->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    Parent()->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    // A windowed parent also paints its child controls, so any of them behind the button show
    // through.
    if (auto* W = dynamic_cast<TWinCtrl*>(Parent()))
        W->PaintCtrls(DC, nullptr);
    // The DC's clip and origin are put back, then the canvas refreshes its own objects so that
    // later drawing does not rely on the parent's selections.
    RestoreDC(DC, Saved);
    SelectClipRgn(DC, nullptr);
    Canvas()->Refresh();
}

void TVadButton::Paint()
{
    // A button enabled again leaves the disabled state: exclusive when down in a group, otherwise
    // up.
    if (Enabled() && FState == absDisabled)
        FState = FDown && FGroupIndex != 0 ? absExclusive : absUp;
    // A disabled button ends any press in progress.
    if (!Enabled()) {
        FState = absDisabled;
        FTracking = false;
    }
    if (FStyle == tasCheck && FDown)
        FState = absDown;
    // WM_ERASEBKGND is ignored, so the parent's picture is the background the fill and caption go
    // onto.
    PaintParentBackground();
    DrawButton(Canvas());
}

void TVadButton::DrawButton(TCanvas* ACanvas)
{
    if (!FAppearanceRef)
        return;
    TVadButtonAppearance* A = FAppearanceRef;
    const TRect R = ClientRect();
    TColor From, To, Border;
    // The colours are chosen in this order: disabled, held with the pointer inside, down, hovered
    // or focused, then normal. Only the disabled and normal colours have a separate end colour for
    // the gradient.
    if (!Enabled()) {
        From = A->ColorDisabled(), To = A->ColorDisabledTo(), Border = A->BorderColorDisabled();
    } else if (FPressedInside && FMouseInside) {
        From = A->ColorDown(), To = A->ColorDown(), Border = A->BorderColorDown();
    } else if (FDown) {
        From = A->ColorChecked(), To = A->ColorChecked(), Border = A->BorderColorChecked();
    } else if (FMouseInside || Focused()) {
        From = A->ColorHot(), To = A->ColorHot(), Border = A->BorderColorHot();
    } else {
        From = A->Color(), To = A->ColorTo(), Border = A->BorderColor();
    }
    DadOrorUdur::DrawRectFill(ACanvas, R, From, To, Border, 1, A->Gradient());
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->Font()->Assign(A->Font());
    DadOrorUdur::DrawButtonContent(ACanvas, R, Caption(), FImages, FImageIndex);
}

// ---- Messages ----------------------------------------------------------------------------------------

void TVadButton::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_MOUSEENTER:
        TCustomControl::WndProc(Message);
        // At design time, hover and the leave timer are not used.
        if (ComponentState().Contains(csDesigning))
            return;
        FMouseInside = true;
        if (Enabled())
            Invalidate();
        // The leave timer clears the hover look if the leave message is missed.
        FLeaveTimer->SetEnabled(true);
        if (OnButtonEnter)
            OnButtonEnter(this);
        return;
    case CM_MOUSELEAVE:
        TCustomControl::WndProc(Message);
        if (ComponentState().Contains(csDesigning))
            return;
        FLeaveTimer->SetEnabled(false);
        FMouseInside = false;
        if (Enabled())
            Invalidate();
        if (OnButtonLeave)
            OnButtonLeave(this);
        return;
    case WM_KEYDOWN:
        // Enter and Space show the button pressed and click it. The key then still goes to the
        // base handler through the break.
        if (Message.WParam == VK_RETURN || Message.WParam == VK_SPACE) {
            if (!FDown) {
                FState = absDown;
                Invalidate();
            }
            if (FStyle == tasCheck) {
                FState = absDown;
                Repaint();
            }
            FKeyClick = true;
            // FKeyClick is reset when the scope ends, even if Click throws.
            const TScopeExit EndKeyClick([this] { FKeyClick = false; });
            Click();
        }
        break;
    case CM_DIALOGCHAR:
        // A key matching the caption's accelerator clicks the button. Result 1 reports the key as
        // taken.
        if (Enabled() && IsAccel(Word(Message.WParam), Caption())) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    case WM_ERASEBKGND:
        // The background is not erased, because Paint draws the parent's picture itself.
        Message.Result = 1;
        return;
    case CM_FOCUSCHANGED:
    case CM_ENABLEDCHANGED:
        TCustomControl::WndProc(Message);
        Invalidate();
        return;
    case CM_BUTTONPRESSED: {
        auto* Sender = reinterpret_cast<TVadButton*>(Message.LParam);
        // Only siblings in the sender's group answer, and the sender skips its own broadcast.
        if (Integer(Message.WParam) == FGroupIndex && Sender != this) {
            // When the sender has gone down, this button goes up, so one stays down.
            if (Sender->Down() && FDown) {
                FDown = false;
                FState = absUp;
                Invalidate();
            }
            // The sender's AllowAllUp is copied, so the whole group shares the setting.
            FAllowAllUp = Sender->AllowAllUp();
        }
        return;
    }
    default:
        break;
    }
    TCustomControl::WndProc(Message);
}

// ---- TDbgList ----------------------------------------------------------------------------------------

Pointer TDbgList::GetItemsEx(Integer Index) const
{
    if (Index >= Count())
        throw Exception("Index out of bounds in list read access");
    return Items(Index);
}

void TDbgList::SetItemsEx(Integer Index, Pointer Item)
{
    if (Index >= Count())
        throw Exception("Index out of bounds in list write access");
    SetItems(Index, Item);
}

void TDbgList::AssignList(TList* List)
{
    // The list is emptied first, so it ends up with exactly List's items in order.
    Clear();
    for (Integer I = 0; I < List->Count(); ++I)
        Add(List->Items(I));
}
