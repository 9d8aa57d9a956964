#pragma once

#include "RudUvud/xlsadapter/XlsFile.h"
#include "platform/rtl/Streams.h"

// The window layer's clipboard for xls files, which have none of their own.

// The clipboard's "Biff8" block (a whole workbook in a compound document, as spreadsheet programs
// put it there) appended to Stream; false when the clipboard holds none. The clipboard is opened
// for the read and closed again on every path.
bool ReadClipboardBiff8(TStream& Stream);

// File's PasteFromClipboard reads the window layer's clipboard.
void UseWindowClipboard(TXLSFile& File);
