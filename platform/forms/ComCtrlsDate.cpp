// TDateTimePicker over the date-time picker window class.

#include "platform/forms/ComCtrls.h"

#include "platform/rtl/DateTime.h"
#include "platform/win/CommCtrl.h"

#include <cmath>

namespace {

// Splits the value into calendar fields with DecodeDate and DecodeTime and fills year through
// second; the decoded milliseconds are not carried over, so the window gets whole seconds.
SYSTEMTIME ToSystemTime(TDateTime Value)
{
    Word Y, M, D, H, N, S, Ms;
    DecodeDate(Value, Y, M, D);
    DecodeTime(Value, H, N, S, Ms);
    SYSTEMTIME St;
    St.wYear = Y;
    St.wMonth = M;
    St.wDay = D;
    St.wHour = H;
    St.wMinute = N;
    St.wSecond = S;
    return St;
}

TDateTime FromSystemTime(const SYSTEMTIME& St)
{
    // Before 1899-12-30 (negative days) the time of day takes the value further below 0.
    const TDateTime Day = EncodeDate(St.wYear, St.wMonth, St.wDay);
    // Milliseconds are passed as 0, because the record read here only carries whole seconds into
    // the value.
    const TDateTime Time = EncodeTime(St.wHour, St.wMinute, St.wSecond, 0);
    // For example, 1899-12-29 06:00 gives Day -1 and Time 0.25, so the result is -1.25 and not
    // -0.75.
    return Day < 0 ? Day - Time : Day + Time;
}

} // namespace

// The picker starts at the current moment, takes a tab stop and gets a default size of 186 by 21.
TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner)
{
    FTabStop = true;
    FDateTime = ::Now();
    SetBounds(Left(), Top(), 186, 21);
}

void TDateTimePicker::CreateParams(TCreateParams& Params)
{
    // The class is registered before CreateSubClass, which copies that class into Params.
    RegisterDateTimeClasses();
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, DATETIMEPICK_CLASS);
    // The time kind takes precedence, so the long date format applies only to the date kind.
    if (FKind == dtkTime)
        Params.Style |= DTS_TIMEFORMAT;
    else if (FDateFormat == dfLong)
        Params.Style |= DTS_LONGDATEFORMAT;
    if (FKind == dtkDate && FDateMode == dmUpDown)
        Params.Style |= DTS_UPDOWN;
    // DTS_SHOWNONE adds the check box that lets the window hold no value at all.
    if (FShowCheckbox)
        Params.Style |= DTS_SHOWNONE;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDateTimePicker::CreateWnd()
{
    TWinControl::CreateWnd();
    // With an empty format the window keeps its default format for the kind and date format.
    if (!FFormat.empty())
        Perform(DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>(FFormat.c_str()));
    // A window made anew (a new kind, format or check box) keeps the range the old one had.
    if (FRangeFlags) {
        // Both entries are filled even when only one flag is set; FRangeFlags tells the window
        // which of them to read.
        SYSTEMTIME Range[2] = {ToSystemTime(FRangeMin), ToSystemTime(FRangeMax)};
        Perform(DTM_SETRANGE, FRangeFlags, reinterpret_cast<LPARAM>(Range));
    }
    // The window is new, so the stored value and the check state are sent only now.
    SendValue();
}

bool TDateTimePicker::SendValue()
{
    // Without a window there is nothing that can refuse the value; CreateWnd sends it later.
    if (!HandleAllocated())
        return true;
    SYSTEMTIME St = ToSystemTime(FDateTime);
    // The window answers nonzero when it accepts the time, for example when the time lies within
    // its range.
    const bool Taken = Perform(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&St)) != 0;
    // The valid time goes first so that the field holds FDateTime, and then GDT_NONE clears the
    // check box.
    if (FShowCheckbox && !FChecked)
        Perform(DTM_SETSYSTEMTIME, GDT_NONE, 0);
    return Taken;
}

void TDateTimePicker::SetDateTime(TDateTime Value)
{
    if (Value == FDateTime)
        return;
    // Only the days the window can show (1601 to 9999), and within its range: a value it
    // refuses leaves the picker as it was, so that what it answers is what it shows.
    const TDateTime Day = std::trunc(Value);
    // Day is compared and not Value, so any time on 9999-12-31 is still taken, because it lies
    // below EncodeDate(9999, 12, 31) + 1.
    if (!(Day >= EncodeDate(1601, 1, 1) && Day < EncodeDate(9999, 12, 31) + 1))
        return;
    const TDateTime Before = FDateTime;
    FDateTime = Value;
    // A value the window refuses restores the previous one, and no Change fires.
    if (!SendValue()) {
        FDateTime = Before;
        return;
    }
    Change();
}

namespace {

// A date-time is its whole days and, away from day 0, its time of day: before 1899-12-30
// (negative days) the time takes the value further below 0.
TDateTime TimeOfDay(TDateTime Value)
{
    // The absolute value keeps the time positive on negative days: -1.25 truncates to -1, leaving
    // -0.25 and giving 0.25.
    return std::fabs(Value - std::trunc(Value));
}

TDateTime DayAndTime(TDateTime Day, TDateTime Time)
{
    return Day < 0 ? Day - Time : Day + Time;
}

} // namespace

TDateTime TDateTimePicker::Date() const
{
    // std::trunc rounds toward zero, so -1.25 gives day -1, the day that DayAndTime rebuilds from.
    return std::trunc(FDateTime);
}

void TDateTimePicker::SetDate(TDateTime Value)
{
    // The time of day is kept: with FDateTime 45000.75, SetDate(45010.3) sets 45010.75.
    SetDateTime(DayAndTime(std::trunc(Value), TimeOfDay(FDateTime)));
}

TDateTime TDateTimePicker::Time() const
{
    return TimeOfDay(FDateTime);
}

void TDateTimePicker::SetTime(TDateTime Value)
{
    SetDateTime(DayAndTime(std::trunc(FDateTime), TimeOfDay(Value)));
}

void TDateTimePicker::SetKind(TDateTimeKind Value)
{
    if (FKind != Value) {
        FKind = Value;
        // The kind is a creation style, so the window is made anew; CreateWnd then puts back the
        // format, the range and the value.
        RecreateWnd();
    }
}

void TDateTimePicker::SetDateMode(TDTDateMode Value)
{
    if (FDateMode != Value) {
        FDateMode = Value;
        RecreateWnd();
    }
}

void TDateTimePicker::SetDateFormat(TDTDateFormat Value)
{
    if (FDateFormat != Value) {
        FDateFormat = Value;
        RecreateWnd();
    }
}

void TDateTimePicker::SetFormat(const AnsiString& Value)
{
    FFormat = Value;
    // An empty format sends 0, which returns the window to its default format.
    if (HandleAllocated())
        Perform(DTM_SETFORMATA, 0, FFormat.empty() ? 0 : reinterpret_cast<LPARAM>(FFormat.c_str()));
}

void TDateTimePicker::SetShowCheckbox(bool Value)
{
    if (FShowCheckbox != Value) {
        FShowCheckbox = Value;
        RecreateWnd();
    }
}

void TDateTimePicker::SetChecked(bool Value)
{
    // No Change is fired here; SendValue only makes the window show the new state.
    FChecked = Value;
    SendValue();
}

bool TDateTimePicker::DroppedDown()
{
    // DTM_GETMONTHCAL gives the calendar window, which exists only while the calendar is dropped
    // down.
    return HandleAllocated() && Perform(DTM_GETMONTHCAL, 0, 0) != 0;
}

void TDateTimePicker::Change()
{
    if (OnChange)
        OnChange(this);
}

void TDateTimePicker::WndProc(TMessage& Message)
{
    // CN_NOTIFY is the WM_NOTIFY that the parent reflects back to this control.
    if (Message.Msg == CN_NOTIFY && Message.LParam) {
        const auto* N = reinterpret_cast<const NMHDR*>(Message.LParam);
        if (N->code == DTN_DATETIMECHANGE) {
            const auto* C = reinterpret_cast<const NMDATETIMECHANGE*>(Message.LParam);
            // GDT_NONE means the check box was cleared; FDateTime then keeps its last date.
            FChecked = C->dwFlags != DWORD(GDT_NONE);
            if (FChecked)
                FDateTime = FromSystemTime(C->st);
            Change();
        } else if (N->code == DTN_DROPDOWN) {
            if (OnDropDown)
                OnDropDown(this);
        } else if (N->code == DTN_CLOSEUP) {
            if (OnCloseUp)
                OnCloseUp(this);
        }
        // Notifications stop here and are not passed to TWinControl::WndProc.
        return;
    }
    TWinControl::WndProc(Message);
    // A range set through Perform is recorded only once the window has accepted it, so that
    // CreateWnd can replay it on a new window.
    if (Message.Msg == DTM_SETRANGE && Message.Result) {
        FRangeFlags = Message.WParam & (GDTR_MIN | GDTR_MAX);
        // A null time array updates the flags but leaves the stored bounds as they are.
        if (const auto* Times = reinterpret_cast<const SYSTEMTIME*>(Message.LParam)) {
            if (FRangeFlags & GDTR_MIN)
                FRangeMin = FromSystemTime(Times[0]);
            if (FRangeFlags & GDTR_MAX)
                FRangeMax = FromSystemTime(Times[1]);
        }
    }
}
