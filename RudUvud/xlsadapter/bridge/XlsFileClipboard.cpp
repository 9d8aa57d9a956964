/*
 * Copies the clipboard's registered "Biff8" block into a stream, and installs that reader on xls
 * files so they can paste from it.
 */
#include "RudUvud/xlsadapter/bridge/XlsFileClipboard.h"

#include "platform/forms/Clipbrd.h"
#include "platform/rtl/Guards.h"

bool ReadClipboardBiff8(TStream& Stream)
{
    TClipboard* C = Clipboard();
    const UINT Biff8 = RegisterClipboardFormat("Biff8");
    C->Open();
    TScopeExit Closing([C] { C->Close(); });
    if (!C->HasFormat(Biff8))
        return false;
    auto H = static_cast<HGLOBAL>(C->GetAsHandle(Biff8));
    if (!H)
        return false;
    const void* P = GlobalLock(H);
    if (!P)
        return false;
    // Declared after Closing, so it runs first and the block is unlocked before the clipboard
    // closes.
    TScopeExit Unlocking([H] { GlobalUnlock(H); });
    Stream.Write(P, static_cast<Integer>(GlobalSize(H)));
    return true;
}

void UseWindowClipboard(TXLSFile& File)
{
    File.SetClipboardReader(ReadClipboardBiff8);
}
