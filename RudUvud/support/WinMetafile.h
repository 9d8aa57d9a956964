#pragma once

// Windows metafiles (WMF, with or without the placeable header, and EMF) in picture bytes,
// played onto a bitmap. The player knows the records pictures of cells are drawn with: window
// origin and extent, pens, brushes, stock objects, background mode and colours, lines,
// rectangles, ellipses, polygons and polylines; other records are skipped. The bytes come from
// cells and files and are untrusted: every record is checked against the bytes, and the picture
// size, the record count and the object table are capped.

#include "platform/rtl/Types.h"
#include "platform/win/Gdi.h"
#include "platform/win/ImageFiles.h"

#include <cstddef>

// Whether the bytes start like a WMF (placeable or plain) or an EMF.
bool IsWinMetafile(const Byte* Data, std::size_t Size);
// The picture played onto a white bitmap of the size its header gives (96 pixels an inch);
// nullptr for bytes that are no metafile or give no usable size. The records and the area they
// paint are priced before anything is drawn: a picture costing more than painting its frame a
// few times over raises EInvalidGraphic (the read counts on the thread's picture tally).
HBITMAP PlayWinMetafile(const Byte* Data, std::size_t Size);

// The picture's own size in pixels (as PlayWinMetafile plays it), read from its header without
// playing it; false for bytes that are no metafile or give no usable size.
bool WinMetafileSize(const Byte* Data, std::size_t Size, int& Width, int& Height);
// The part Part of the picture stretched to Width x Height, played onto a white bitmap of Part's
// size: what a cell shows of a picture, priced as PlayWinMetafile prices but within the budget of
// the part, whatever the picture's own size (raises EInvalidGraphic the same way). nullptr for
// bytes that are no metafile, or a part outside the picture or wider than MaxMetafilePixels.
HBITMAP PlayWinMetafilePart(const Byte* Data, std::size_t Size, int Width, int Height, const RECT& Part);

// What playing a metafile of a frame of Width x Height pixels may cost (see PlayWinMetafile).
PictureBudget WinMetafileBudget(int Width, int Height);

// For tests: the records the last pricing on this thread read (it stops once the budget is spent).
std::int64_t WinMetafileRecordsPriced();
// And every pricing on this thread since it started.
std::int64_t WinMetafileRecordsPricedInAll();

inline constexpr int MaxMetafilePixels = 2048; // per side
inline constexpr int MaxMetafileRecords = 100000;
