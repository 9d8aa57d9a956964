#pragma once

// The dialogs of the image acquisition stand-in manager (SaneManager.h), on our own forms, and
// the checked setting of a SANE device's options from text.
//
// The selection dialog (form "SaneSelectDialog") lists the devices in the list box "Sources";
// "Select" (or a double click) takes the marked one, "Cancel" none. The source dialog (form
// "SaneSourceDialog") shows the device's scan mode, bit depth, resolution and scan area as far
// as the device has them, one control per option named after it with '-' as '_' ("mode",
// "resolution", "tl_x", ...); "Scan" sets them on the device and starts the scan, "Cancel" gives up. A value
// the device cannot take is reported in an error box and the dialog stays open.

#include "platform/rtl/Types.h"

#include <sane/sane.h>

#include <string>
#include <vector>

namespace sane_ui {

struct TDeviceEntry {
    std::string Name, Vendor, Model;
};

// The index of the device chosen (Default marked at first), -1 when cancelled.
int ChooseDevice(const std::vector<TDeviceEntry>& Devices, int Default);

// True when the person asked for the scan (the options are set), false when cancelled.
bool RunSourceDialog(SANE_Handle Device, const std::string& DeviceName);

// Sets option Name of Device from Text, checked against the option's type and constraint;
// false with Error saying why when the device has no such option or cannot take the value.
bool SetOptionText(SANE_Handle Device, const std::string& Name, const std::string& Text, std::string& Error);

// The option's current value as text ("" when it has none that fits in one value).
std::string OptionText(SANE_Handle Device, SANE_Int Index);

} // namespace sane_ui
