#pragma once

// Picture files: BMP (read and write), JPEG (libjpeg-turbo), PNG (libpng) and ICO (read).
// Readers take the file's bytes and raise EInvalidGraphic on anything malformed, truncated or
// larger than the size cap; they never crash and never allocate without bound. The bitmaps
// returned belong to the caller (DeleteObject).

#include "platform/rtl/Exceptions.h"
#include "platform/win/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

using Bytes = std::vector<std::uint8_t>;

// ---- What a picture may be ----
// Whether a picture of width x height may be read: both above 0, no side longer than the drawing
// layer's surfaces hold (gdi::MaxDibSide) and no more pixels than gdi::MaxDibPixels. Every reader asks it of
// the size a file declares before decoding any of it, and refuses one that is not with SPictureTooLarge,
// whatever smaller size it was to be shown at.
bool PictureSizeFits(std::int64_t width, std::int64_t height);
inline constexpr const char* SPictureTooLarge = "the picture is too large to be drawn";
// The refusal of a picture whose read would go past its budget (see PictureMeter).
inline constexpr const char* SPictureCostsTooMuch = "the picture costs more than it may be read for";

// ---- What reading one picture may cost ----
// A reader counts its work in units of what 64 pixels of the file visited once cost on a JPEG's
// path: a JPEG block decoded in one of its scans (and once more when it is drawn out), 64 pixels
// of a PNG, BMP, GIF or icon row decoded at the price measured for its format (several units),
// and so many for each scan, pass or image started whatever it holds. What it holds
// at once (pixels, the coefficients of a JPEG of several scans, a PNG's rows) counts as bytes. A
// read that would go past its budget stops there and raises EInvalidGraphic, so a file made to
// cost without bound (scans repeated, sizes declared huge, runs that claim whole screens) is
// refused after about the work of an ordinary picture of the size asked for.
struct PictureBudget {
    std::int64_t Work = 0;  // 0: no limit but the picture's own (see FullPictureBudget)
    std::int64_t Bytes = 0; // 0: no limit but MaxDibPixels
};
// What a decoder's output stage costs for each pixel it makes (its blocks' inverse transforms,
// colour planes upsampled and converted, the rows written out), in sixty-fourths of a unit.
constexpr std::int64_t OutputPixelWork64 = 16;
// The budget of a picture shown in a cell of fitWidth x fitHeight: enough for a PNG of 4096 x
// 4096 in a cell of any size, and beside it the output of a picture decoded at about the cell's
// size (only that grows with the cell's area).
PictureBudget CellPictureBudget(int fitWidth, int fitHeight);
// The same for a JPEG: enough for a progressive photo of 30 megapixels read whole, whose scans a
// cell of any size but the smallest needs nearly all of.
PictureBudget CellJpegBudget(int fitWidth, int fitHeight);
// The budget all the pictures of a cell of fitWidth x fitHeight share: the dearest picture's, so
// a cell, however many pictures it shows, costs no more than one may.
PictureBudget CellPicturesBudget(int fitWidth, int fitHeight);
// The budget of a picture read at its full size: what an ordinary file of its declared size
// takes (a JPEG of at most 24 scans over its whole area, every pixel of the others a few times).
PictureBudget FullPictureBudget(std::int64_t width, std::int64_t height);
// The same for a JPEG, whose scans are priced at their slowest path (every coefficient present),
// and its output stage at its full size: never less work than the least cell's budget, so a small
// arithmetic-coded file is still read.
PictureBudget FullJpegBudget(std::int64_t width, std::int64_t height);

// Reading a picture's file (from the disk or the page cache, into memory kept with the picture,
// and looked through by its decoder) costs about as much for these many bytes as a unit of work.
constexpr std::int64_t FileBytesPerWork = 8;

// One read's account. Readers open one for the read (the innermost open one counts); it adds
// to the thread's tally when it ends.
class PictureMeter {
public:
    explicit PictureMeter(const PictureBudget& budget);
    ~PictureMeter();
    PictureMeter(const PictureMeter&) = delete;
    PictureMeter& operator=(const PictureMeter&) = delete;
    // Counts work; false (and the read is refused) when it goes past the budget.
    bool Charge(std::int64_t work);
    // Whether work still to come, priced before it starts, fits what is left; when it does not,
    // the read is refused now, before any of it is spent.
    bool Affords(std::int64_t work);
    // Counts bytes held from now to the read's end; false when they go past the budget.
    bool Hold(std::int64_t bytes);
    // A file of `bytes` about to be read for the picture: priced as work (FileBytesPerWork bytes a
    // unit) and held; false, and the read is refused before any of the file is read, when that
    // does not fit what is left.
    bool Reads(std::int64_t bytes);
    // Charge and Hold that raise EInvalidGraphic (with `what`) when past the budget.
    void Spend(std::int64_t work, const char* what);
    void Keep(std::int64_t bytes, const char* what);
    // The budget, narrowed to `other` where that is tighter (a full-size read inside a cell's).
    void Narrow(const PictureBudget& other);
    const PictureBudget& Budget() const { return FBudget; }
    std::int64_t Work() const { return FWork; }
    std::int64_t Bytes() const { return FBytes; }
    bool Refused() const { return FRefused; }
    // A read given up for another of the same picture (an icon's image that cannot be read, for
    // the next nearest): what it spent still counts, but it no longer refuses the read it is in.
    void Forgive() { FRefused = false; }
    // A number no other meter of the thread had: what a read kept for this account is known by.
    std::uint64_t Serial() const { return FSerial; }
    // The meter of the read under way on this thread, or nullptr.
    static PictureMeter* Current();

private:
    PictureBudget FBudget;
    std::int64_t FWork = 0, FBytes = 0;
    bool FRefused = false;
    PictureMeter* FOuter = nullptr;
    std::uint64_t FSerial = 0;
};

// What the picture readers of this thread did since the last reset: reads, work, the most bytes
// one read held, reads refused for their cost (tests and benchmarks read it).
struct PictureTally {
    std::int64_t Reads = 0, Work = 0, MostWork = 0, MostBytes = 0, Refused = 0;
};
PictureTally& PictureReaderTally();

// Bitmaps keep the depth they were declared with (GetBitmapDeclaredBits).
HBITMAP LoadBmp(const void* data, size_t size);
// The same kept at most fitWidth x fitHeight (scaled down, proportions kept; 0 x 0: the whole
// size), within CellPictureBudget of that: decoded row by row into the smaller size.
HBITMAP LoadBmp(const void* data, size_t size, int fitWidth, int fitHeight);
// Writes 1, 24 or 32 bits per pixel (0: the bitmap's declared depth; 4 and 8 are written as 24).
Bytes SaveBmp(HBITMAP bitmap, int bitsPerPixel = 0);

HBITMAP LoadJpeg(const void* data, size_t size);
// The same, decoded at the smallest of a half, a quarter or an eighth of its size that is still
// at least fitWidth x fitHeight (for a picture to be shown scaled down; 0 x 0: the whole size).
HBITMAP LoadJpeg(const void* data, size_t size, int fitWidth, int fitHeight);
// The same within a budget (the others use CellPictureBudget for a fit, FullPictureBudget else).
HBITMAP LoadJpeg(const void* data, size_t size, int fitWidth, int fitHeight, const PictureBudget& budget);
Bytes SaveJpeg(HBITMAP bitmap, int quality = 90, bool grayscale = false);

HBITMAP LoadPng(const void* data, size_t size);
// The same kept at most fitWidth x fitHeight, as LoadBmp does.
HBITMAP LoadPng(const void* data, size_t size, int fitWidth, int fitHeight);
Bytes SavePng(HBITMAP bitmap);

struct IconImage {
    HBITMAP Image = nullptr; // premultiplied alpha: transparent where the icon's mask says so
    int Width = 0, Height = 0, BitCount = 0;
};
// Every image of an icon (or cursor) file, in file order.
std::vector<IconImage> LoadIco(const void* data, size_t size);
// An icon's image chosen that cannot be read (damaged, larger than can be drawn, past what is
// left of the budget) is given up for the next one preferred, of those at another place in the
// file, until this many have been tried; all of them share the read's budget. Every reader of an
// icon for a cell or a size follows this rule.
constexpr int IconImagesTried = 4;
// The image of an icon file shown in a cell of fitWidth x fitHeight, kept at that size (scaled
// down, proportions kept): of its images the smallest that fills the cell, else the largest
// (more colours break ties), chosen from the images' own headers; only that one is decoded,
// within CellPictureBudget; 0 x 0: the largest, at its own size. Width, Height and BitCount are
// those of the image in the file.
IconImage LoadIcoFit(const void* data, size_t size, int fitWidth, int fitHeight);
// The image of an icon file nearest `want` pixels square (more colours break ties), chosen from
// the images' headers and only that one decoded, at its own size.
IconImage LoadIcoNearest(const void* data, size_t size, int want);
