#pragma once

// The image acquisition data source manager of this library, standing on SANE: its sources are
// SANE's devices (ProductName the device name, Manufacturer the vendor, ProductFamily the model).
//
// Opening the manager initialises SANE, opening a source opens the device. Selecting a source by
// the person (MSG_USERSELECT) shows the selection dialog of SaneDialogs.h (Cancel: TWRC_CANCEL;
// no device at all: a failure with TWCC_NODS). Enabling a source applies the options given in
// DRAWMERE_SANE_OPTIONS as "name=value;name=value" (for example "mode=Gray;resolution=25"); a
// value the device cannot take fails the enabling with TWCC_BADVALUE, its reason in
// SaneManagerError() and on the standard error. With ShowUI the source dialog then asks for
// the scan; its Cancel posts MSG_CLOSEDSREQ. Otherwise, and after Scan, the registered message
// "TWAIN stand-in event" (wParam MSG_XFERREADY) goes to the parent window, or to the thread when
// there is none; the transfer scans one page and hands it over as a packed DIB (1-bit, 8-bit
// grey or 24-bit colour; a three-pass colour scan is read frame by frame). DRAWMERE_SANE_DEVICE names the
// default source. One session at a time, on one thread.

#include "controls/Twainh.h"
#include "platform/rtl/Types.h"
#include "platform/win/Clipboard.h"

#include <sane/sane.h>

#include <vector>

TW_UINT16 SaneDSMEntry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT,
                       TW_UINT16 Message, TW_MEMREF pData);

// Why the last call failed, in words, when the manager knows more than the condition code says
// ("" otherwise).
const char* SaneManagerError();

// A frame as SANE delivered it.
struct TSaneFrame {
    SANE_Parameters Parameters{};
    std::vector<Byte> Data;
};

// A scanned page as a packed DIB (header, colour table, bottom-up rows padded to 4 bytes): one
// frame of grey (depth 1: 1-bit line art, 1 for black; 8 or 16: 8-bit grey) or of colour (depth
// 1, 8 or 16: 24-bit), or the red, green and blue frames of a three-pass scan in any order (24-bit).
// Samples of 16 bits keep their high byte; only whole lines are taken. nullptr for frames that
// are no such page (another format, a depth or a line length that does not fit, frames that
// differ) or when memory is short.
HGLOBAL SaneFramesToDib(const std::vector<TSaneFrame>& Frames, double Dpi);
