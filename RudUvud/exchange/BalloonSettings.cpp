// The settings of a grid's balloon tool tips.

#include "RudUvud/exchange/BalloonSettings.h"

// The copy writes FEnable directly rather than calling SetEnable, so assigning settings never
// fires OnEnableChange.
void TBalloonSettings::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TBalloonSettings*>(Source);
    if (!S)
        return;
    TextColor = S->TextColor;
    BackgroundColor = S->BackgroundColor;
    InitialDelay = S->InitialDelay;
    AutoHideDelay = S->AutoHideDelay;
    ReshowDelay = S->ReshowDelay;
    FEnable = S->FEnable;
}

void TBalloonSettings::SetEnable(bool Value)
{
    FEnable = Value;
    // The event fires on every call, even when Value equals the stored flag.
    if (OnEnableChange)
        OnEnableChange(this);
}
