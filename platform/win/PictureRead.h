#pragma once

// Reading a picture's bytes out of a file or a stream. Only as much is read as the picture's own
// format says belongs to it: the sizes its header declares (a bitmap's rows, an icon's images, a
// metafile's length), or its chunks, segments and blocks up to the one that closes it (PNG, JPEG,
// GIF, our metafiles). Bytes after that (a file padded to any size) are never read. The read is
// priced as it goes (FileBytesPerWork bytes a unit of work, and held) on an account of its own,
// narrowed as soon as the header tells the picture's size to what an ordinary picture of that size
// may cost; a read that goes past it, or past `mostBytes`, is refused with EInvalidGraphic before
// the bytes past it are read. Bytes of no known format: only the first few are read (no reader
// takes them).

#include "platform/win/ImageFiles.h"

#include <cstdint>
#include <functional>

// Reads at most `most` bytes into `into`; returns how many, 0 at the end of the data.
using PictureSource = std::function<std::int64_t(std::uint8_t* into, std::int64_t most)>;

// `available`: how many bytes the source holds (-1: not known).
Bytes ReadPictureData(const PictureSource& source, std::int64_t available, std::int64_t mostBytes);

// Bytes taken from picture sources on this thread, all reads together (tests read it).
std::int64_t& PictureSourceBytesRead();
