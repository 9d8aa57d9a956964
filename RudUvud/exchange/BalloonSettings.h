#pragma once

// The settings of a grid's balloon tool tips: on or off, their delays, colours and transparency.

#include "platform/rtl/Persistent.h"
#include "platform/rtl/Types.h"

class TBalloonSettings : public TPersistent {
public:
    TBalloonSettings() = default;
    // Copies TextColor, BackgroundColor, the three delays and Enable (without OnEnableChange)
    // from another TBalloonSettings; Transparency stays. Other sources are ignored.
    void Assign(TPersistent* Source) override;

    bool Enable() const { return FEnable; }
    // Stores the value, then fires OnEnableChange.
    void SetEnable(bool Value);

    TColor BackgroundColor = clNone; // clNone: the system's colour
    TColor TextColor = clNone;       // clNone: the system's colour
    // Milliseconds; -1 leaves the system's delay.
    Integer ReshowDelay = -1;
    Integer InitialDelay = -1;
    Integer AutoHideDelay = -1;
    // 0 (opaque) .. 255; the tool tip's alpha is 255 - Transparency.
    Byte Transparency = 0;
    TNotifyEvent OnEnableChange;

    // The tool-tip window exists (kept by the grid's BalloonInit and BalloonDone).
    bool Initialised = false;

private:
    bool FEnable = false;
};
