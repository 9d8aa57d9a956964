/*
 * A numeric drop-down whose popup holds a track bar, with the value range, position, frequency and
 * page size kept in its own fields so they survive while no track bar exists. Each setter stores
 * its value and, if the track bar is there, passes it on. For Min, Max and Position it then reads
 * back what the track bar holds. BeforeDropDown copies every stored value into the track bar at
 * each opening. A track bar change writes the position back as text. Typed integers, arrow keys
 * and horizontal drags on the closed control also move the position.
 */
#include "dropdowns/DudIdadeDovUrezAvir.h"

#include "platform/rtl/Conversions.h"
#include "platform/win/Windows.h"

#include <algorithm>

TDudIdadeDovUrezAvir::TDudIdadeDovUrezAvir(TComponent* AOwner) : TDizEveverAvivIzar(AOwner) {}

void TDudIdadeDovUrezAvir::AfterConstruction()
{
    TDizEveverAvivIzar::AfterConstruction();
    SetEditorEnabled(false);
    SetDropDownEnabled(true);
    SetEditType(etNumeric);
    if (Text().empty())
        SetText("0");
    DropDownHeader()->SetVisible(false);
    DropDownFooter()->SetVisible(false);
}

void TDudIdadeDovUrezAvir::CreateDropDownForm()
{
    TDizEveverAvivIzar::CreateDropDownForm();
    // The track bar is made only once, but its OnChange handler is bound again at every call.
    if (!FTrackBar && DropDownForm()) {
        FTrackBar = New<TTrackBar>(this);
        FTrackBar->SetParent(DropDownForm());
        FTrackBar->SetBounds(0, 0, FTrackBar->Width(), 40);
    }
    if (FTrackBar)
        FTrackBar->OnChange = [this](TObject* Sender) { OnTrackBarChange(Sender); };
}

void TDudIdadeDovUrezAvir::Notification(TComponent* AComponent, TOperation Operation)
{
    TDizEveverAvivIzar::Notification(AComponent, Operation);
    // The field is cleared when the track bar is freed, so the setters and BeforeDropDown skip it
    // from then on.
    if (Operation == opRemove && AComponent == FTrackBar)
        FTrackBar = nullptr;
}

void TDudIdadeDovUrezAvir::SetMin(Integer Value)
{
    FMin = Value;
    if (FTrackBar) {
        FTrackBar->SetMin(Value);
        // The stored value is read back, so it matches whatever the track bar accepted.
        FMin = FTrackBar->Min();
    }
}

void TDudIdadeDovUrezAvir::SetMax(Integer Value)
{
    FMax = Value;
    if (FTrackBar) {
        FTrackBar->SetMax(Value);
        FMax = FTrackBar->Max();
    }
}

void TDudIdadeDovUrezAvir::SetPosition(Integer Value)
{
    FPosition = Value;
    if (FTrackBar) {
        FTrackBar->SetPosition(Value);
        FPosition = FTrackBar->Position();
    }
}

void TDudIdadeDovUrezAvir::SetFrequency(Integer Value)
{
    FFrequency = Value;
    if (FTrackBar)
        FTrackBar->SetFrequency(Value);
}

void TDudIdadeDovUrezAvir::SetPageSize(Integer Value)
{
    FPageSize = Value;
    if (FTrackBar)
        FTrackBar->SetPageSize(Value);
}

void TDudIdadeDovUrezAvir::BeforeDropDown()
{
    TDizEveverAvivIzar::BeforeDropDown();
    if (DropDownForm())
        DropDownForm()->FCancelOnDeactivate = false;
    if (!FTrackBar)
        return;
    // The popup's centre control first: becoming it the first time fills the popup as it is
    // then (the size of nothing), which must not become the track bar's size.
    SetControl(FTrackBar);
    // The range is set before the position, so the position is not limited by the old range.
    FTrackBar->SetMin(FMin);
    FTrackBar->SetMax(FMax);
    FTrackBar->SetPosition(FPosition);
    FTrackBar->SetPageSize(FPageSize);
    FTrackBar->SetFrequency(FFrequency);
    FTrackBar->SetAlign(alNone);
    // At every opening the track bar is resized to this control's width and a height of 40.
    FTrackBar->SetBounds(0, 0, Width(), 40);
}

void TDudIdadeDovUrezAvir::OnTrackBarChange(TObject*)
{
    FPosition = FTrackBar->Position();
    SetTextDirect(IntToStr(FPosition));
    if (OnTrackChange)
        OnTrackChange(this);
}

void TDudIdadeDovUrezAvir::Change()
{
    TDizEveverAvivIzar::Change();
    // A text that is no integer (an emptied edit, a grid cell's word) leaves the value alone.
    Integer Value = 0;
    if (TryStrToInt(Text(), Value))
        SetPosition(Value);
}

void TDudIdadeDovUrezAvir::WndProc(TMessage& Message)
{
    if (Message.Msg != WM_KEYDOWN) {
        TDizEveverAvivIzar::WndProc(Message);
        return;
    }
    const Word Key = Word(Message.WParam);
    TDizEveverAvivIzar::WndProc(Message);
    // Arrow keys step the value only when the editor is off, Alt is not held and the form did not
    // take the key.
    if (EditorEnabled() || GetKeyState(VK_MENU) < 0 || FKeyTakenByForm)
        return;
    // In 64 bits: a step from near either end of the integers must not wrap round.
    const Int64 Up = Int64(FPosition) - FFrequency;
    const Int64 Down = Int64(FPosition) + FFrequency;
    // Up lowers the position. For example, with Position 10, Frequency 5 and Min 0, Up gives 5.
    if (Key == VK_UP && Up >= FMin)
        SetPosition(Integer(Up));
    else if (Key == VK_DOWN && Down <= FMax)
        SetPosition(Integer(Down));
}

void TDudIdadeDovUrezAvir::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TDizEveverAvivIzar::MouseDown(Button, Shift, X, Y);
    if (DropDownEnabled() && !EditorEnabled()) {
        FDragStart = X;
        FDragging = true;
    }
}

void TDudIdadeDovUrezAvir::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TDizEveverAvivIzar::MouseMove(Shift, X, Y);
    // A page size of 0 gives no step: the drag does nothing.
    if (!DropDownEnabled() || EditorEnabled() || !FDragging || FPageSize == 0)
        return;
    // Moving 25 pixels with a page size of 10 gives a Delta of 2. The remaining 5 pixels are
    // dropped because FDragStart is reset to X.
    const Integer Delta = (X - FDragStart) / FPageSize;
    FDragStart = X;
    // Using max(FMin, FMax) as the upper bound keeps clamp's low bound at or below its high bound
    // when Max is below Min.
    SetPosition(Integer(std::clamp<Int64>(Int64(FPosition) + Delta, FMin, std::max(FMin, FMax))));
}

void TDudIdadeDovUrezAvir::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TDizEveverAvivIzar::MouseUp(Button, Shift, X, Y);
    FDragging = false;
}
