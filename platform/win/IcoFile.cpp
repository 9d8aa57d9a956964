// ICO and CUR files: a directory of images, each a DIB (colour rows followed by a one-bit
// transparency mask, height doubled in the header) or an embedded PNG.

#include "platform/rtl/Guards.h"
#include "platform/win/Dib.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/GraphicsOwners.h"
#include "platform/win/ImageFiles.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

const char* const SInvalidIcon = "Icon image is not valid";

std::uint32_t U32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Decodes one DIB image of an icon with its mask applied, into the sink when there is one (row by
// row: the picture is never held whole); throws on malformed data and on a picture past the read's
// budget (an ordinary picture of its size at most).
cairo_surface_t* DecodeIconDib(const std::uint8_t* p, size_t size, int fitWidth, int fitHeight)
{
    if (size < 40)
        throw EInvalidGraphic(SInvalidIcon);
    std::uint32_t headerSize = U32(p);
    if (headerSize < 40 || headerSize > size)
        throw EInvalidGraphic(SInvalidIcon);
    gdi::DibDescription d;
    d.Header.biWidth = std::int32_t(U32(p + 4));
    std::int32_t doubled = std::int32_t(U32(p + 8));
    d.Header.biHeight = doubled / 2; // colour rows, then mask rows
    d.Header.biPlanes = 1;
    d.Header.biBitCount = U16(p + 14);
    d.Header.biCompression = U32(p + 16);
    d.Header.biClrUsed = U32(p + 32);
    if (d.Header.biCompression != BI_RGB || d.Header.biHeight <= 0)
        throw EInvalidGraphic(SInvalidIcon);
    int bpp = d.Header.biBitCount;
    size_t colours = bpp <= 8 ? (d.Header.biClrUsed ? d.Header.biClrUsed : (size_t(1) << bpp)) : 0;
    if (colours > 256 || headerSize + colours * 4 > size)
        throw EInvalidGraphic(SInvalidIcon);
    d.Palette = p + headerSize;
    d.PaletteBytes = colours * 4;
    size_t bitsStart = headerSize + colours * 4;
    int w = d.Header.biWidth, h = d.Header.biHeight;
    if (w <= 0 || w > 1024 || h > 1024)
        throw EInvalidGraphic(SInvalidIcon);
    if (PictureMeter* meter = PictureMeter::Current())
        meter->Narrow(FullPictureBudget(w, h));
    size_t colourBytes = ((size_t(w) * bpp + 31) / 32) * 4 * size_t(h);
    size_t maskRow = ((size_t(w) + 31) / 32) * 4;
    // 32-bit images with any alpha use it; otherwise the mask decides.
    bool alpha = false;
    if (bpp == 32 && bitsStart + colourBytes <= size)
        for (size_t i = 3; i < colourBytes && !alpha; i += 4)
            alpha = p[bitsStart + i] != 0;
    d.KeepAlpha = alpha;
    if (bitsStart + colourBytes + maskRow * size_t(h) <= size) {
        d.Mask = p + bitsStart + colourBytes;
        d.MaskRowBytes = maskRow;
    }
    int keptWidth = w, keptHeight = h;
    gdi::FitPictureSize(w, h, fitWidth, fitHeight, &keptWidth, &keptHeight);
    std::optional<gdi::ShrinkingSink> sink;
    if (keptWidth < w || keptHeight < h) {
        if (!gdi::AffordShrinkingSink(w, keptWidth, keptHeight))
            throw EInvalidGraphic(std::string(SInvalidIcon) + ": " + SPictureCostsTooMuch);
        sink.emplace(w, h, keptWidth, keptHeight);
    }
    std::string error;
    cairo_surface_t* s = gdi::DecodeDib(d, p + bitsStart, size - bitsStart, &error, sink ? &*sink : nullptr);
    if (!s)
        throw EInvalidGraphic(std::string(SInvalidIcon) + ": " + error);
    return s;
}

// The side of the picture whose budget a whole icon file's images share: its images together
// may be as large as one of 1024 x 1024 (a PNG image of 256 and every usual size beside it).
constexpr std::int64_t IconFileSide = 1024;
// What looking at one entry of the directory costs.
constexpr std::int64_t IconEntryWork = 1;
// What a bitmap made of one image holds beside its pixels (its handle, surface and records): a
// directory naming one tiny image thousands of times makes as many bitmaps.
constexpr std::int64_t IconImageHeldBytes = 1024;

// One image of an icon (a PNG or a DIB with its mask), kept at most fitWidth x fitHeight when
// they are given; throws on malformed data and on a picture past the read's budget.
cairo_surface_t* DecodeIconImage(const std::uint8_t* p, size_t bytes, int fitWidth, int fitHeight)
{
    // An image costs no more than an ordinary picture of its size (set once its size is known).
    PictureMeter meter(PictureBudget{});
    if (bytes >= 8 && std::memcmp(p, "\x89PNG", 4) == 0) {
        std::string why;
        cairo_surface_t* s = gdi::DecodePngBytes(p, bytes, &why, fitWidth, fitHeight);
        if (!s)
            throw EInvalidGraphic(std::string(SInvalidIcon) + ": " + why);
        return s;
    }
    return DecodeIconDib(p, bytes, fitWidth, fitHeight);
}

} // namespace

std::vector<IconImage> LoadIco(const void* data, size_t size)
{
    // The file's images together cost at most what a large picture may; each image also no more
    // than an ordinary one of its size.
    PictureMeter meter(FullPictureBudget(IconFileSide, IconFileSide));
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p || size < 6 || U16(p) != 0 || (U16(p + 2) != 1 && U16(p + 2) != 2))
        throw EInvalidGraphic(SInvalidIcon);
    int count = U16(p + 4);
    if (count == 0 || 6 + size_t(count) * 16 > size)
        throw EInvalidGraphic(SInvalidIcon);
    meter.Spend(std::int64_t(count) * IconEntryWork, SInvalidIcon);
    std::vector<IconImage> images;
    // A bad entry after good ones frees the bitmaps already made.
    TScopeExit FreeImages([&images] {
        for (IconImage& img : images)
            DeleteObject(img.Image);
    });
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* e = p + 6 + i * 16;
        std::uint32_t bytes = U32(e + 8), offset = U32(e + 12);
        if (offset > size || bytes > size - offset || bytes < 8)
            throw EInvalidGraphic(SInvalidIcon);
        TOwnedSurface s(DecodeIconImage(p + offset, bytes, 0, 0));
        if (meter.Refused())
            throw EInvalidGraphic(std::string(SInvalidIcon) +
                                  ": the icon costs more than it may be read for");
        // The images kept stay held until the whole file is read.
        meter.Keep(IconImageHeldBytes + std::int64_t(cairo_image_surface_get_stride(s.get())) *
                                            cairo_image_surface_get_height(s.get()),
                   SInvalidIcon);
        IconImage img;
        img.Image = CreateBitmapFromSurface(s.get());
        img.Width = cairo_image_surface_get_width(s.get());
        img.Height = cairo_image_surface_get_height(s.get());
        img.BitCount = U16(e + 6) ? U16(e + 6) : 32;
        images.push_back(img);
    }
    FreeImages.Dismiss();
    return images;
}

namespace {

// The image of an icon file that `better` (an image, the best before it) prefers among those
// whose headers are sound, chosen from the headers alone, decoded at most fitWidth x fitHeight
// (0 x 0: its own size) within `budget`. An image that cannot be read (damaged, larger than can
// be drawn, past what is left of the budget) is given up for the next one `better` prefers, as
// IconImagesTried says.
template <class Better>
IconImage LoadIcoChosen(const void* data, size_t size, int fitWidth, int fitHeight,
                        const PictureBudget& budget, Better better)
{
    PictureMeter meter(budget);
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p || size < 6 || U16(p) != 0 || (U16(p + 2) != 1 && U16(p + 2) != 2))
        throw EInvalidGraphic(SInvalidIcon);
    const int count = U16(p + 4);
    if (count == 0 || 6 + size_t(count) * 16 > size)
        throw EInvalidGraphic(SInvalidIcon);
    meter.Spend(std::int64_t(count) * IconEntryWork, SInvalidIcon);
    struct Candidate {
        IconImage Image;
        std::uint32_t Offset = 0, Bytes = 0;
    };
    std::vector<Candidate> candidates;
    bool tooLarge = false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* e = p + 6 + i * 16;
        const std::uint32_t bytes = U32(e + 8), offset = U32(e + 12);
        if (offset > size || bytes > size - offset || bytes < 40)
            continue;
        const std::uint8_t* h = p + offset;
        IconImage img;
        if (std::memcmp(h, "\x89PNG\r\n\x1A\n", 8) == 0) {
            if (std::memcmp(h + 12, "IHDR", 4) != 0)
                continue;
            const std::uint32_t w = std::uint32_t(h[16]) << 24 | std::uint32_t(h[17]) << 16 |
                                    std::uint32_t(h[18]) << 8 | h[19],
                                hh = std::uint32_t(h[20]) << 24 | std::uint32_t(h[21]) << 16 |
                                     std::uint32_t(h[22]) << 8 | h[23];
            if (w == 0 || hh == 0)
                continue;
            if (!PictureSizeFits(w, hh)) {
                tooLarge = true;
                continue;
            }
            img.Width = int(w);
            img.Height = int(hh);
            img.BitCount = 32;
        } else {
            const std::int32_t w = std::int32_t(U32(h + 4)), hh = std::int32_t(U32(h + 8)) / 2;
            if (U32(h) < 40 || w <= 0 || hh <= 0 || w > 1024 || hh > 1024 || U16(h + 14) == 0 ||
                U16(h + 14) > 32)
                continue;
            img.Width = w;
            img.Height = hh;
            img.BitCount = U16(h + 14);
        }
        candidates.push_back({img, offset, bytes});
    }
    // Most preferred first; of equals, the first in the file.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Candidate& a, const Candidate& b) { return better(a.Image, b.Image); });
    std::string why = tooLarge ? std::string(SInvalidIcon) + ": " + SPictureTooLarge : SInvalidIcon;
    // A few of them at most, each image once however many entries name it (IconImagesTried).
    std::vector<Candidate> tried;
    for (const Candidate& c : candidates) {
        if (tried.size() == std::size_t(IconImagesTried))
            break;
        if (std::none_of(tried.begin(), tried.end(),
                         [&](const Candidate& t) { return t.Offset == c.Offset; }))
            tried.push_back(c);
    }
    for (std::size_t i = 0; i < tried.size(); ++i) {
        const bool last = i + 1 == tried.size();
        TOwnedSurface s;
        {
            PictureMeter attempt(PictureBudget{});
            try {
                s.reset(DecodeIconImage(p + tried[i].Offset, tried[i].Bytes, fitWidth, fitHeight));
            } catch (const EInvalidGraphic& e) {
                why = e.Message();
            }
            if (attempt.Refused())
                s.reset();
            // The last one's refusal is the icon's.
            if (!s && !last)
                attempt.Forgive();
        }
        if (s) {
            tried[i].Image.Image = CreateBitmapFromSurface(s.get());
            return tried[i].Image;
        }
    }
    throw EInvalidGraphic(why);
}

} // namespace

IconImage LoadIcoFit(const void* data, size_t size, int fitWidth, int fitHeight)
{
    // The smallest that fills the cell, else the largest; more colours break ties. No size asked
    // for: the largest, at its own size.
    const int bound = fitWidth > 0 && fitHeight > 0 ? std::max(fitWidth, fitHeight) : INT_MAX;
    return LoadIcoChosen(data, size, fitWidth, fitHeight, CellPictureBudget(fitWidth, fitHeight),
                         [bound](const IconImage& img, const IconImage& best) {
                             const int side = std::max(img.Width, img.Height),
                                       bestSide = std::max(best.Width, best.Height);
                             const bool reaches = side >= bound, bestReaches = bestSide >= bound;
                             if (reaches != bestReaches)
                                 return reaches;
                             if (side != bestSide)
                                 return reaches ? side < bestSide : side > bestSide;
                             return img.BitCount > best.BitCount;
                         });
}

IconImage LoadIcoNearest(const void* data, size_t size, int want)
{
    auto score = [want](const IconImage& i) { return std::abs(i.Width - want) + std::abs(i.Height - want); };
    return LoadIcoChosen(data, size, 0, 0, FullPictureBudget(IconFileSide, IconFileSide),
                         [&](const IconImage& img, const IconImage& best) {
                             return score(img) < score(best) ||
                                    (score(img) == score(best) && img.BitCount > best.BitCount);
                         });
}
