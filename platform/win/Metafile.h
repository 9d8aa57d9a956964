#pragma once

// Metafiles: a recorded list of drawing calls made on a metafile DC, replayable scaled onto
// any DC and saved in our own format. The metafile DC measures text on its reference DC, so
// a picture recorded against a printer lays out as it will print.

#include "platform/win/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct GdiMetafile;
using HENHMETAFILE = GdiMetafile*;

// Starts a recording. `reference` gives resolution and text metrics (null: the screen);
// `frame` is the picture's size in hundredths of a millimetre (null: what the drawing covers).
// File names are not supported: pass null and save the bytes with GetEnhMetaFileBits.
// The recording DC is ended with CloseEnhMetaFile (not DeleteDC), which frees the DC and returns
// the picture; the caller deletes the picture, and each copy, with DeleteEnhMetaFile.
HDC CreateEnhMetaFile(HDC reference, const char* fileName, const RECT* frame, const char* description);
HENHMETAFILE CloseEnhMetaFile(HDC dc);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE metafile, const char* fileName);
// Draws the picture stretched into `bounds` (logical units of the DC).
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* bounds);

// The picture's extent in pixels of its reference device, its frame in hundredths of a
// millimetre and the reference resolution.
struct MetafileInfo {
    RECT Bounds{};
    RECT Frame{};
    int DpiX = 96, DpiY = 96;
    int RecordCount = 0;
};
BOOL GetMetafileInfo(HENHMETAFILE metafile, MetafileInfo* info);

// Our own file format; SetEnhMetaFileBits raises EInvalidGraphic on malformed bytes.
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data);
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);

// Reading only the beginning of a picture, for a small rendering of it (a thumbnail) whose cost
// must not grow with the file: the records are read in order while their work adds up to at most
// a budget, and those after are left out unread (the picture then draws what they drew so far).
// A record's work is one, and one more for every MetafileBytesPerWork bytes it takes in the file,
// so that reading and playing what is kept costs about the budget whatever the records hold.
constexpr std::size_t MetafileBytesPerWork = 64;
std::int64_t MetafileRecordWork(std::size_t recordBytes);
// The bytes from the file's start that hold every record a budget can keep.
std::size_t MetafilePrefixBytes(std::int64_t budget);
// What reading a picture's first records came to: the work and bytes of the records read, and
// of the first record left out as far as its counts were read (the least it takes; 0 when none was
// left out), with the least that record is priced at when drawn into any frame (see
// MetafilePrice), so that a reader growing its budget knows when the next record alone passes what
// it may read or draw before reading it.
struct MetafilePrefixRead {
    std::int64_t Work = 0;
    std::int64_t NextWork = 0;
    std::int64_t Bytes = 0;
    std::int64_t NextBytes = 0;
    std::int64_t NextPlayWork = 0;
};
// The picture of a file of `fileSize` bytes whose first `size` bytes are `data` (the whole file,
// or at least its first MetafilePrefixBytes(budget) bytes), with the records of at most `budget`
// work. Raises EInvalidGraphic as SetEnhMetaFileBits does for what it reads; records past the
// budget are not looked at.
HENHMETAFILE SetEnhMetaFileBitsWithin(UINT size, const BYTE* data, std::uint64_t fileSize,
                                      std::int64_t budget, MetafilePrefixRead* read = nullptr);
