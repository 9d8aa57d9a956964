/*
 * Implements three self-drawn controls: a status bar with panels, a track bar and an up-down
 * button pair. A status panel change calls its bar's PanelsChanged, which repaints the bar, and
 * the panel list owns its panels through unique pointers. The track bar keeps Position within
 * Min..Max and maps values to pixels along its channel with wide integer arithmetic, both for
 * painting and for turning mouse drags back into positions. The up-down writes its Position into
 * an associated control's text and reads that text back before each step; a Windows timer repeats
 * the step while a button is held.
 */
#include "platform/forms/ComCtrls.h"

#include "platform/forms/ExtCtrlsPanels.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Format.h"
#include "platform/win/Colors.h"

#include <algorithm>

// ---- TStatusPanel / TStatusPanels -----------------------------------------------------------------------

void TStatusPanel::Changed()
{
    // Panels made without a bar only store their values; a panel with a bar repaints it.
    if (FOwner)
        FOwner->PanelsChanged();
}

void TStatusPanel::SetText(const AnsiString& Value)
{
    // Only a real text change repaints. The other setters below repaint on every call.
    if (FText != Value) {
        FText = Value;
        Changed();
    }
}

void TStatusPanel::SetWidth(Integer Value)
{
    // Negative widths are stored as 0, so PanelRect never steps backwards.
    FWidth = std::max(Value, 0);
    Changed();
}

void TStatusPanel::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    Changed();
}

void TStatusPanel::SetBevel(TStatusPanelBevel Value)
{
    FBevel = Value;
    Changed();
}

void TStatusPanel::SetStyle(TStatusPanelStyle Value)
{
    FStyle = Value;
    Changed();
}

Integer TStatusPanel::Index() const
{
    // Returns -1 for a panel without a bar, and also for one no longer in the list.
    return FOwner ? FOwner->Panels()->IndexOf(this) : -1;
}

TStatusPanel* TStatusPanels::Add()
{
    // Each new panel gets the bar as its owner, so its setters repaint that bar.
    FItems.push_back(std::make_unique<TStatusPanel>(FOwner));
    FOwner->PanelsChanged();
    return FItems.back().get();
}

TStatusPanel* TStatusPanels::Items(Integer Index) const
{
    // Both Delete and PanelRect rely on this check for out-of-range indexes.
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FItems[std::size_t(Index)].get();
}

void TStatusPanels::Delete(Integer Index)
{
    // Called only for its bounds check, so a bad index throws EListError before erase touches the
    // vector.
    Items(Index);
    FItems.erase(FItems.begin() + Index);
    FOwner->PanelsChanged();
}

void TStatusPanels::Clear()
{
    FItems.clear();
    FOwner->PanelsChanged();
}

Integer TStatusPanels::IndexOf(const TStatusPanel* Panel) const
{
    for (std::size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I].get() == Panel)
            return Integer(I);
    return -1;
}

// ---- TStatusBar -----------------------------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* AOwner)
    : TCustomControl(AOwner), FPanels(std::make_unique<TStatusPanels>(this))
{
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    FColor = clBtnFace;
    FParentColor = false;
    FBrush->SetColor(FColor);
    // A new bar is 150 by 19 and docks to the bottom of its parent.
    SetBounds(0, 0, 150, 19);
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::PanelsChanged()
{
    Invalidate();
}

void TStatusBar::SetSimplePanel(bool Value)
{
    FSimplePanel = Value;
    Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& Value)
{
    FSimpleText = Value;
    Invalidate();
}

void TStatusBar::SetSizeGrip(bool Value)
{
    FSizeGrip = Value;
    Invalidate();
}

// Sums earlier widths plus a 2-pixel gap each. For example, with widths 50 and 80, panel 1 starts
// at X=52. If it is the last panel, it reaches Client.Right; otherwise it ends at 132. An index
// out of range throws from Items.
TRect TStatusBar::PanelRect(Integer Index)
{
    TRect Client = ClientRect();
    Integer X = 0;
    for (Integer I = 0; I < Index; ++I)
        X += FPanels->Items(I)->Width() + 2;
    Integer Right = Index == FPanels->Count() - 1 ? Client.Right : X + FPanels->Items(Index)->Width();
    // The top of 2 leaves the same strip above the panels as the simple panel in Paint.
    return TRect{X, 2, std::min(Right, Client.Right), Client.Bottom};
}

void TStatusBar::Paint()
{
    TCanvas* C = Canvas();
    TRect Client = ClientRect();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(Client);
    C->SetFont(Font());
    auto Text = [&](TRect R, const AnsiString& S, TAlignment Alignment) {
        // Indexed by the TAlignment value, so the order must match that enum: left, right, centre.
        static const UINT Alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
        SetBkMode(C->Handle(), TRANSPARENT);
        SetTextColor(C->Handle(), ColorToRGB(Font()->Color()));
        // Insets the text 2 pixels on each side so it doesn't touch the bevel.
        RECT T{R.Left + 2, R.Top, R.Right - 2, R.Bottom};
        DrawText(C->Handle(), S.c_str(), int(S.size()), &T,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | Alignments[Alignment]);
    };
    // With no panels, the bar still draws one full-width frame, showing the control's own text.
    if (FSimplePanel || FPanels->Count() == 0) {
        TRect R{0, 2, Client.Right, Client.Bottom};
        Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
        Text(R, FSimplePanel ? FSimpleText : GetText(), taLeftJustify);
    } else {
        for (Integer I = 0; I < FPanels->Count(); ++I) {
            TStatusPanel* P = FPanels->Items(I);
            TRect R = PanelRect(I);
            // Panels that start past the right edge aren't drawn, nor are any after them, since X
            // only grows.
            if (R.Left >= Client.Right)
                break;
            // A lowered bevel is shadow on the top-left and highlight on the bottom-right; a
            // raised bevel swaps the two.
            if (P->Bevel() != pbNone)
                Frame3D(C, R, P->Bevel() == pbLowered ? clBtnShadow : clBtnHighlight,
                        P->Bevel() == pbLowered ? clBtnHighlight : clBtnShadow, 1);
            if (P->Style() == psOwnerDraw) {
                // An owner-draw panel with no handler is left as bevel only.
                if (OnDrawPanel)
                    OnDrawPanel(this, P, R);
            } else {
                Text(R, P->Text(), P->Alignment());
            }
        }
    }
    if (FSizeGrip) {
        // The grip takes the bottom-right 13 by 13 pixels and is drawn over whatever panel lies
        // there.
        RECT G{Client.Right - 13, Client.Bottom - 13, Client.Right, Client.Bottom};
        DrawFrameControl(C->Handle(), &G, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
}

// ---- TTrackBar
// -----------------------------------------------------------------------------------------------

namespace {

constexpr Integer kThumbLength = 11; // along the channel
constexpr Integer kThumbBreadth = 20;
constexpr Integer kMargin = 8;
// Used in Paint to cap the tick count at Travel / kTickGap.
constexpr Integer kTickGap = 3; // the least distance of two ticks, in pixels

} // namespace

TTrackBar::TTrackBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    // The bar takes the focus and arrow keys (see WndProc) so keyboard stepping works.
    FTabStop = true;
    FColor = clBtnFace;
    FParentColor = true;
    FBrush->SetColor(FColor);
    SetBounds(0, 0, 150, 45);
}

void TTrackBar::SetMin(Integer Value)
{
    FMin = Value;
    // Raising Min above Max drags Max with it, keeping Min <= Max before std::clamp in
    // SetPosition.
    FMax = std::max(FMax, FMin);
    // Re-clamps the current position into the new range; OnChange fires only if it moved.
    SetPosition(FPosition);
    Invalidate();
}

void TTrackBar::SetMax(Integer Value)
{
    FMax = Value;
    FMin = std::min(FMin, FMax);
    SetPosition(FPosition);
    Invalidate();
}

void TTrackBar::SetPosition(Integer Value)
{
    // A value already in range that equals the current one fires no OnChange.
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition)
        return;
    FPosition = Value;
    Invalidate();
    Changed();
}

void TTrackBar::SetFrequency(Integer Value)
{
    // Frequency is at least 1, so the Span / FFrequency in Paint never divides by zero.
    FFrequency = std::max(Value, 1);
    Invalidate();
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value)
{
    if (FOrientation == Value)
        return;
    FOrientation = Value;
    if (!ComponentState().Contains(csLoading))
        SetBounds(FLeft, FTop, FHeight, FWidth);
    Invalidate();
}

void TTrackBar::SetTickMarks(TTickMark Value)
{
    FTickMarks = Value;
    Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle Value)
{
    FTickStyle = Value;
    Invalidate();
}

void TTrackBar::SetSelStart(Integer Value)
{
    FSelStart = Value;
    Invalidate();
}

void TTrackBar::SetSelEnd(Integer Value)
{
    FSelEnd = Value;
    Invalidate();
}

void TTrackBar::Changed()
{
    if (OnChange)
        OnChange(this);
}

TRect TTrackBar::Channel()
{
    TRect C = ClientRect();
    // The channel is a 4-pixel strip inset by kMargin, with the thumb centred across it.
    if (FOrientation == trHorizontal)
        return TRect{kMargin, kMargin + 2, C.Right - kMargin, kMargin + 6};
    return TRect{kMargin + 2, kMargin, kMargin + 6, C.Bottom - kMargin};
}

TRect TTrackBar::ThumbRect()
{
    TRect Ch = Channel();
    bool H = FOrientation == trHorizontal;
    // Travel is the channel length less the thumb, so the thumb stays inside the channel at Max.
    Integer Travel = std::max(0, (H ? Ch.Width() : Ch.Height()) - kThumbLength);
    Integer At = (H ? Ch.Left : Ch.Top) + OffsetOf(FPosition, Travel);
    if (H)
        return TRect{At, kMargin - 4, At + kThumbLength, kMargin - 4 + kThumbBreadth};
    return TRect{kMargin - 4, At, kMargin - 4 + kThumbBreadth, At + kThumbLength};
}

// Positions and their distances in 64 bits: Max - Min of two integers needs 33 bits, and the
// product with a travel in pixels needs up to 64 (hence the 128-bit intermediate).
Integer TTrackBar::OffsetOf(Int64 Value, Integer Travel) const
{
    // Span is at least 1, so Min == Max puts every value at offset 0 instead of dividing by zero.
    const Int64 Span = std::max<Int64>(1, Int64(FMax) - FMin);
    const Int64 From = std::clamp<Int64>(Value - FMin, 0, Span);
    // Example: Min 0, Max 10, Travel 120, Value 5 gives 120*5/10 = 60 pixels.
    return Integer(static_cast<__int128>(Travel) * From / Span);
}

Integer TTrackBar::PositionAt(Integer X, Integer Y)
{
    TRect Ch = Channel();
    bool H = FOrientation == trHorizontal;
    // Uses the same Travel as ThumbRect, so a drag maps back onto the same scale.
    Integer Travel = (H ? Ch.Width() : Ch.Height()) - kThumbLength;
    if (Travel <= 0)
        return FMin;
    // Subtracting FGrab measures from the thumb's left or top edge, not from the pointer, so the
    // thumb doesn't jump when grabbed off-centre.
    Int64 At = Int64(H ? X - Ch.Left : Y - Ch.Top) - FGrab;
    const __int128 Span = Int64(FMax) - FMin;
    // Rounds to the nearest position. Example: Travel 120, Span 10, At 55 gives (550+60)/120 = 5.
    const __int128 Moved = (std::clamp<Int64>(At, 0, Travel) * Span + Travel / 2) / Travel;
    return Integer(FMin + static_cast<Int64>(Moved));
}

void TTrackBar::Paint()
{
    TCanvas* C = Canvas();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(ClientRect());
    RECT Ch = Channel();
    DrawEdge(C->Handle(), &Ch, EDGE_SUNKEN, BF_RECT);
    // Ticks every Frequency positions, and at both ends; where Frequency positions lie closer
    // than kTickGap pixels, every so many Frequency steps instead, so that a wide range draws
    // at most one tick per few pixels.
    if (FTickStyle == tsAuto) {
        C->Pen()->SetColor(clBlack);
        const TRect T = ThumbRect();
        const bool H = FOrientation == trHorizontal;
        const TRect Channel = this->Channel();
        const Integer Travel = std::max(0, (H ? Channel.Width() : Channel.Height()) - kThumbLength);
        // Half the thumb length is added so each tick lines up with the thumb's centre at that
        // value.
        const Integer Start = (H ? Channel.Left : Channel.Top) + kThumbLength / 2;
        const Int64 Span = Int64(FMax) - FMin;
        const Int64 Steps = Span / FFrequency; // whole Frequency steps within the range
        const Int64 MostTicks = std::max<Int64>(1, Travel / kTickGap);
        // Example: Min 0, Max 1000, Frequency 1, Travel 120. That gives Steps 1000 and MostTicks
        // 40, so Every = ceil(1000/40) = 25, and ticks fall at 0, 25, …, 975 and 1000.
        const Int64 Every = std::max<Int64>(1, (Steps + MostTicks - 1) / MostTicks);
        const Int64 Stride = Int64(FFrequency) * Every;
        auto Tick = [&](Int64 Value) {
            const Integer At = Start + OffsetOf(Value, Travel);
            if (H) {
                C->MoveTo(At, T.Bottom + 2);
                C->LineTo(At, T.Bottom + 5);
            } else {
                C->MoveTo(T.Right + 2, At);
                C->LineTo(T.Right + 5, At);
            }
        };
        // P is 64-bit, so P += Stride can't overflow near the top of the Integer range.
        for (Int64 P = FMin; P < FMax; P += Stride)
            Tick(P);
        // The Max tick is drawn separately because the loop stops before FMax.
        Tick(FMax);
    }
    RECT Th = ThumbRect();
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(ThumbRect());
    DrawEdge(C->Handle(), &Th, EDGE_RAISED, BF_RECT);
    if (Focused()) {
        RECT F = ClientRect();
        DrawFocusRect(C->Handle(), &F);
    }
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // The inherited handler runs first, so its mouse handling happens before the thumb logic.
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    if (CanFocus())
        SetFocus();
    TRect T = ThumbRect();
    // A press inside the thumb starts a drag and keeps the pointer's offset in FGrab for
    // PositionAt.
    if (X >= T.Left && X < T.Right && Y >= T.Top && Y < T.Bottom) {
        FDragging = true;
        FGrab = FOrientation == trHorizontal ? X - T.Left : Y - T.Top;
        return;
    }
    // A press beside the thumb moves it a page towards the press.
    bool Before = FOrientation == trHorizontal ? X < T.Left : Y < T.Top;
    // Pressing on either side moves the position by one PageSize towards that side, not to the
    // pressed point.
    StepBy(Before ? -Int64(FPageSize) : Int64(FPageSize));
}

void TTrackBar::StepBy(Int64 Delta)
{
    // The sum is clamped in 64 bits, so Position plus a large LineSize or PageSize can't overflow
    // Integer.
    SetPosition(Integer(std::clamp<Int64>(Int64(FPosition) + Delta, FMin, FMax)));
}

void TTrackBar::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (FDragging)
        SetPosition(PositionAt(X, Y));
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    if (FDragging) {
        // The release point sets the final position before FDragging is cleared, so MouseMove
        // stops following.
        SetPosition(PositionAt(X, Y));
        FDragging = false;
        FGrab = 0;
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TTrackBar::KeyDown(Word& Key, TShiftState Shift)
{
    // Left and Up both decrease the position, Right and Down increase it, and PageUp/PageDown move
    // by PageSize.
    switch (Key) {
    case VK_LEFT:
    case VK_UP:
        StepBy(-Int64(FLineSize));
        break;
    case VK_RIGHT:
    case VK_DOWN:
        StepBy(FLineSize);
        break;
    case VK_PRIOR:
        StepBy(-Int64(FPageSize));
        break;
    case VK_NEXT:
        StepBy(FPageSize);
        break;
    case VK_HOME:
        SetPosition(FMin);
        break;
    case VK_END:
        SetPosition(FMax);
        break;
    default:
        // Keys the bar doesn't use go to the inherited handler and keep their value.
        TCustomControl::KeyDown(Key, Shift);
        return;
    }
    // Zeroing the key marks it handled for the caller.
    Key = 0;
}

void TTrackBar::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // Asks the dialog to pass arrow keys to the control instead of using them to move the
        // focus.
        Message.Result = DLGC_WANTARROWS;
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomControl::WndProc(Message);
        // Repaints on focus changes so Paint adds or removes the focus rectangle.
        Invalidate();
        return;
    default:
        TCustomControl::WndProc(Message);
        return;
    }
}

// ---- TUpDown ----------------------------------------------------------------------------------------------

namespace {

constexpr UINT_PTR kRepeatId = 1;

AnsiString PositionText(Integer Value, bool Thousands)
{
    // Widened to long long before negating, so the most negative Integer still gets its digits.
    AnsiString Digits = std::to_string(Value < 0 ? -static_cast<long long>(Value) : Value);
    if (Thousands)
        for (Integer I = Integer(Digits.size()) - 3; I > 0; I -= 3)
            Digits.insert(std::size_t(I), 1, ',');
    return Value < 0 ? "-" + Digits : Digits;
}

} // namespace

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner)
{
    FColor = clBtnFace;
    FParentColor = true;
    FBrush->SetColor(FColor);
    SetBounds(0, 0, 17, 25);
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    // Clears the associate when that control is removed, so later steps don't write to it.
    if (Operation == opRemove && AComponent == FAssociate)
        FAssociate = nullptr;
}

void TUpDown::SetAssociate(TWinControl* Value)
{
    FAssociate = Value;
    if (!Value)
        return;
    // Registers for removal notices from the associate (see Notification).
    Value->FreeNotification(this);
    PlaceBesideAssociate();
    UpdateAssociate();
}

void TUpDown::SetAlignButton(TUDAlignButton Value)
{
    FAlignButton = Value;
    PlaceBesideAssociate();
}

void TUpDown::PlaceBesideAssociate()
{
    if (!FAssociate || !FAssociate->Parent())
        return;
    if (FParent != FAssociate->Parent())
        SetParent(FAssociate->Parent());
    Integer X =
        FAlignButton == udRight ? FAssociate->Left() + FAssociate->Width() : FAssociate->Left() - FWidth;
    SetBounds(X, FAssociate->Top(), FWidth, FAssociate->Height());
}

void TUpDown::UpdateAssociate()
{
    if (FAssociate)
        FAssociate->SetText(PositionText(FPosition, FThousands));
}

void TUpDown::SetMin(Integer Value)
{
    FMin = Value;
    SetPosition(FPosition);
}

void TUpDown::SetMax(Integer Value)
{
    FMax = Value;
    SetPosition(FPosition);
}

void TUpDown::SetPosition(Integer Value)
{
    // Min may exceed Max here, since SetMin and SetMax don't order them, so the bounds are sorted
    // first.
    Integer Lo = std::min(FMin, FMax), Hi = std::max(FMin, FMax);
    Value = std::clamp(Value, Lo, Hi);
    if (Value == FPosition)
        return;
    FPosition = Value;
    UpdateAssociate();
}

void TUpDown::SetOrientation(TUDOrientation Value)
{
    FOrientation = Value;
    Invalidate();
}

void TUpDown::SetThousands(bool Value)
{
    FThousands = Value;
    UpdateAssociate();
}

bool TUpDown::CanChange()
{
    bool Allow = true;
    if (OnChanging)
        OnChanging(this, Allow);
    return Allow;
}

void TUpDown::Click(TUDBtnType Button)
{
    if (OnClick)
        OnClick(this, Button);
}

void TUpDown::Step(TUDBtnType Button)
{
    // The text of the associate may have been edited: it is where the step starts from.
    if (FAssociate) {
        // The associate's text is read back, commas removed, and parsed. Text that doesn't parse
        // leaves FPosition as it was.
        AnsiString T = FAssociate->Text();
        T.erase(std::remove(T.begin(), T.end(), ','), T.end());
        try {
            FPosition = std::clamp(StrToInt(T), std::min(FMin, FMax), std::max(FMin, FMax));
        } catch (const EConvertError&) {
        }
    }
    // An OnChanging handler that clears its flag stops the step and the OnClick. A position
    // already read from the text stays.
    if (!CanChange())
        return;
    Integer Lo = std::min(FMin, FMax), Hi = std::max(FMin, FMax);
    // Computed in long long so adding Increment can't overflow Integer.
    long long Next = static_cast<long long>(FPosition) + (Button == btNext ? FIncrement : -FIncrement);
    // With Wrap, passing either end jumps to the other. Example: Min 0, Max 100, Increment 1,
    // Position 100, btNext gives 0.
    if (FWrap && Next > Hi)
        Next = Lo;
    else if (FWrap && Next < Lo)
        Next = Hi;
    Integer Old = FPosition;
    FPosition = Integer(std::clamp<long long>(Next, Lo, Hi));
    // The associate is rewritten even when the position didn't move, so edited text is
    // reformatted.
    if (FPosition != Old || FAssociate)
        UpdateAssociate();
    Click(Button);
}

void TUpDown::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    bool V = FOrientation == udVertical;
    RECT First = V ? RECT{0, 0, R.Right, R.Bottom / 2} : RECT{0, 0, R.Right / 2, R.Bottom};
    RECT Second = V ? RECT{0, R.Bottom / 2, R.Right, R.Bottom} : RECT{R.Right / 2, 0, R.Right, R.Bottom};
    // A disabled up-down draws both arrows in the inactive style.
    UINT Off = Enabled() ? 0u : UINT(DFCS_INACTIVE);
    // Up (or right) is the next value; the first half of a vertical pair is up.
    DrawFrameControl(C->Handle(), &First, DFC_SCROLL,
                     (V ? UINT(DFCS_SCROLLUP) : UINT(DFCS_SCROLLLEFT)) | Off |
                         ((FPressed == (V ? btNext : btPrev)) ? UINT(DFCS_PUSHED) : 0u));
    DrawFrameControl(C->Handle(), &Second, DFC_SCROLL,
                     (V ? UINT(DFCS_SCROLLDOWN) : UINT(DFCS_SCROLLRIGHT)) | Off |
                         ((FPressed == (V ? btPrev : btNext)) ? UINT(DFCS_PUSHED) : 0u));
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    bool FirstHalf = FOrientation == udVertical ? Y < Height() / 2 : X < Width() / 2;
    // Vertically, the top half is btNext; horizontally, the left half is btPrev. This matches the
    // arrows drawn in Paint.
    TUDBtnType B = FOrientation == udVertical ? (FirstHalf ? btNext : btPrev) : (FirstHalf ? btPrev : btNext);
    FPressed = B;
    Invalidate();
    Step(B);
    if (HandleAllocated()) {
        FRepeating = false;
        // The first repeat waits 400 ms; WndProc then re-arms the same timer at 100 ms.
        SetTimer(FHandle, kRepeatId, 400, nullptr);
    }
}

void TUpDown::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    if (HandleAllocated())
        KillTimer(FHandle, kRepeatId);
    // -1 matches neither button, so Paint draws both unpressed and the timer stops at its next
    // tick.
    FPressed = -1;
    Invalidate();
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TUpDown::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_TIMER && Message.WParam == kRepeatId) {
        // A tick after release only stops the timer.
        if (FPressed < 0) {
            KillTimer(FHandle, kRepeatId);
            return;
        }
        if (!FRepeating) {
            FRepeating = true;
            // SetTimer with the same id replaces the 400 ms delay with a 100 ms repeat, just once
            // per press.
            SetTimer(FHandle, kRepeatId, 100, nullptr);
        }
        Step(TUDBtnType(FPressed));
        return;
    }
    TCustomControl::WndProc(Message);
}
