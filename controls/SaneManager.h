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
// grey or 24-bit colour). DRAWMERE_SANE_DEVICE names the default source. One session at a
// time, on one thread.

#include "controls/Twainh.h"

TW_UINT16 SaneDSMEntry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG, TW_UINT16 DAT,
                       TW_UINT16 Message, TW_MEMREF pData);

// Why the last call failed, in words, when the manager knows more than the condition code says
// ("" otherwise).
const char* SaneManagerError();
