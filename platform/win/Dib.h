#pragma once

// Decoding of device-independent bitmap pixels (shared by StretchDIBits, BMP files and icons).

#include "platform/win/Gdi.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gdi {

// Limits for pictures from outside: enough for any real picture, small enough that a forged
// header cannot make us allocate gigabytes. A side is at most what the drawing layer's surfaces
// hold, so that no picture is decoded that could not then be drawn.
constexpr int MaxDibSide = 32767;
constexpr std::int64_t MaxDibPixels = std::int64_t(1) << 26;

struct DibDescription {
    BITMAPINFOHEADER Header;
    DWORD Masks[3]{};
    const std::uint8_t* Palette = nullptr;
    size_t PaletteBytes = 0;
    size_t PaletteEntrySize = 4; // 3 in the oldest (core) headers
    bool KeepAlpha = false;      // 32-bit pixels keep their alpha byte (icons)
    // An icon's one-bit mask after its colour rows, a row of MaskRowBytes for each (in the same
    // order): a pixel whose bit is set is see-through. Not looked at when KeepAlpha is set.
    const std::uint8_t* Mask = nullptr;
    size_t MaskRowBytes = 0;
};

// The pixels of a picture arriving row by row (top down or bottom up, rows skipped or not), kept
// only at a smaller size: each pixel kept is the mean of those it covers (premultiplied ARGB).
// Only the kept row the rows arriving fall in is summed, so it holds the kept picture and a row
// of sums, never more than the picture itself. Rows that never arrive stay see-through.
class ShrinkingSink {
public:
    ShrinkingSink(int width, int height, int outWidth, int outHeight);
    int Width() const { return FWidth; }
    int OutWidth() const { return FOutWidth; }
    int OutHeight() const { return FOutHeight; }
    // The bytes it holds.
    std::int64_t Bytes() const;
    // Row y (0 at the top) of Width() pixels.
    void Row(int y, const std::uint32_t* pixels);
    // A new surface of the kept size, or nullptr when out of memory.
    cairo_surface_t* Finish() const;
    // Every row of a surface of the picture's size.
    void Surface(cairo_surface_t* s);

private:
    int FWidth, FHeight, FOutWidth, FOutHeight;
    // The mean of the pixels added into column x of the kept row summed.
    std::uint32_t Mean(int x) const;

    std::vector<int> FColumn;           // the column kept of each column
    std::vector<std::uint32_t> FKept;   // the kept rows done
    std::vector<std::uint64_t> FSums;   // four channels of each pixel of the kept row summed
    std::vector<std::uint32_t> FCounts; // pixels added into each of them
    int FRow = -1;                      // the kept row summed
};

// Charges the read under way (PictureMeter::Current) for making a sink of width pixels a row kept
// at outWidth x outHeight, before it is made: false, with nothing to be made, when that goes past
// the read's budget (a header claiming a huge size costs its sink's making, however often).
bool AffordShrinkingSink(int width, int outWidth, int outHeight);

// The size a picture of width x height is kept at to fit fitWidth x fitHeight: scaled down,
// proportions kept, at least one pixel; its own size when it fits or nothing is asked.
void FitPictureSize(int width, int height, int fitWidth, int fitHeight, int* outWidth, int* outHeight);

// Decodes the pixel data (size bytes) into a new ARGB32 surface, or returns nullptr with a
// reason in *error. With a sink the rows go into it as they are decoded and the surface returned
// is the sink's, of its size: a large picture is never held whole. Its work counts against the
// picture read under way (PictureMeter::Current), which it stops when past the budget.
cairo_surface_t* DecodeDib(const DibDescription& d, const std::uint8_t* bits, size_t size, std::string* error,
                           ShrinkingSink* sink = nullptr);

// How many colour masks of bit-field pixels DecodeDib has worked out (where each starts, how many
// bits it has) on this thread: three a picture, however many pixels it has (tests read it).
std::int64_t& MasksWorkedOut();

} // namespace gdi

namespace gdi {
// Decodes PNG bytes (nullptr with a reason on failure); used for icons holding PNG images.
// Kept at most fitWidth x fitHeight when they are given (see ShrinkingSink). Its work counts
// against the read under way (PictureMeter::Current).
cairo_surface_t* DecodePngBytes(const void* data, size_t size, std::string* why, int fitWidth = 0,
                                int fitHeight = 0);
// How many rows (of each pass of an interlaced picture) PNG decoding has inflated and unfiltered
// on this thread (tests read it).
std::int64_t& PngRowsDecoded();
} // namespace gdi
