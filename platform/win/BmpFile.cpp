// BMP files: the file header, any of the info headers (core, 40, 52, 56, 108, 124 bytes),
// palettes, bit fields and run-length data on reading; 1, 24 or 32 bits on writing.

#include "platform/win/Dib.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/GraphicsOwners.h"
#include "platform/win/ImageFiles.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

const char* const SInvalidBitmap = "Bitmap image is not valid";

// Builds the value from little-endian bytes; the top byte is widened to 32 bits first so that
// shifting it by 24 stays unsigned.
std::uint32_t U32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Put16 and Put32 append the value in little-endian order, low byte first, as every BMP field is
// stored.
void Put16(Bytes& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Each decoding failure throws EInvalidGraphic; a reason, when given, follows the common message
// after a colon.
[[noreturn]] void Invalid(const std::string& why = {})
{
    throw EInvalidGraphic(why.empty() ? SInvalidBitmap : std::string(SInvalidBitmap) + ": " + why);
}

} // namespace

HBITMAP LoadBmp(const void* data, size_t size)
{
    // A fit size of 0 by 0 leaves the meter on the default budget and asks for no shrinking.
    return LoadBmp(data, size, 0, 0);
}

HBITMAP LoadBmp(const void* data, size_t size, int fitWidth, int fitHeight)
{
    PictureMeter meter(fitWidth > 0 && fitHeight > 0 ? CellPictureBudget(fitWidth, fitHeight)
                                                     : PictureBudget{});
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The smallest file holds the 14-byte file header and the 12-byte core header, so 25 bytes or
    // fewer are refused before any field is read.
    if (!p || size < 14 + 12 || p[0] != 'B' || p[1] != 'M')
        Invalid();
    std::uint32_t offBits = U32(p + 10);
    std::uint32_t headerSize = U32(p + 14);
    // Any other info header size is refused.
    if (headerSize != 12 && headerSize != 16 && headerSize != 40 && headerSize != 52 && headerSize != 56 &&
        headerSize != 64 && headerSize != 108 && headerSize != 124)
        Invalid("unknown header");
    if (14 + size_t(headerSize) > size)
        Invalid("truncated header");
    const std::uint8_t* h = p + 14;
    gdi::DibDescription d;
    // The palette, or masks stored apart from the header, start right after the info header.
    size_t tableStart = 14 + headerSize;
    if (headerSize == 12) {
        // The core header's sizes are unsigned words and its rows always run bottom up: a
        // height past the signed range would turn into a top-down picture of another height.
        d.Header.biWidth = U16(h + 4);
        d.Header.biHeight = U16(h + 6);
        if (d.Header.biWidth > 0 && d.Header.biHeight > 0 &&
            !PictureSizeFits(d.Header.biWidth, d.Header.biHeight))
            Invalid(SPictureTooLarge);
        d.Header.biPlanes = U16(h + 8);
        d.Header.biBitCount = U16(h + 10);
        // Core palette entries are 3 bytes each, blue, green and red, with no fourth byte.
        d.PaletteEntrySize = 3;
    } else {
        d.Header.biWidth = std::int32_t(U32(h + 4));
        d.Header.biHeight = std::int32_t(U32(h + 8));
        d.Header.biPlanes = U16(h + 12);
        d.Header.biBitCount = U16(h + 14);
        // Compression, image size and colour count are read only from headers of 40 bytes or more;
        // shorter headers leave those fields as the description had them.
        if (headerSize >= 40) {
            d.Header.biCompression = U32(h + 16);
            d.Header.biSizeImage = U32(h + 20);
            d.Header.biClrUsed = U32(h + 32);
        }
        // Headers of 52 bytes or more hold the three masks at offset 40. A 40-byte header has them
        // as 12 bytes after it, so the palette start moves past them.
        if (d.Header.biCompression == BI_BITFIELDS) {
            if (headerSize >= 52) {
                for (int i = 0; i < 3; ++i)
                    d.Masks[i] = U32(h + 40 + 4 * i);
            } else {
                if (tableStart + 12 > size)
                    Invalid("truncated masks");
                for (int i = 0; i < 3; ++i)
                    d.Masks[i] = U32(p + tableStart + 4 * i);
                tableStart += 12;
            }
        }
    }
    if (d.Header.biPlanes != 1)
        Invalid("planes");
    if (d.Header.biCompression == BI_JPEG || d.Header.biCompression == BI_PNG)
        Invalid("embedded compressed images are not supported");
    // With no pixel offset given, the pixels are taken to follow a full palette: an 8-bit core
    // file gives 14 + 12 + 256 × 3 = 794.
    if (offBits == 0)
        offBits = std::uint32_t(tableStart + (d.Header.biBitCount <= 8
                                                  ? (size_t(1) << d.Header.biBitCount) * d.PaletteEntrySize
                                                  : 0));
    // The offset must lie between the palette start and the end of the file, so PaletteBytes below
    // can never be negative.
    if (offBits < tableStart || offBits > size)
        Invalid("pixel data outside the file");
    d.Palette = p + tableStart;
    d.PaletteBytes = offBits - tableStart;
    // A negative height marks rows stored top down. The magnitude is taken in 64 bits so that
    // negating INT32_MIN cannot overflow.
    const std::int64_t height = d.Header.biHeight < 0 ? -std::int64_t(d.Header.biHeight) : d.Header.biHeight;
    meter.Narrow(FullPictureBudget(d.Header.biWidth, height));
    // Kept at the size asked for: a large picture goes row by row into the smaller one.
    int keptWidth = 0, keptHeight = 0;
    gdi::FitPictureSize(d.Header.biWidth, int(std::min<std::int64_t>(height, gdi::MaxDibSide)), fitWidth,
                        fitHeight, &keptWidth, &keptHeight);
    std::optional<gdi::ShrinkingSink> sink;
    // Only for a size DecodeDib takes: the sink is made before the pixels are looked at.
    if (d.Header.biWidth > 0 && d.Header.biWidth <= gdi::MaxDibSide && height > 0 &&
        height <= gdi::MaxDibSide && std::int64_t(d.Header.biWidth) * height <= gdi::MaxDibPixels &&
        (keptWidth < d.Header.biWidth || keptHeight < height)) {
        if (!gdi::AffordShrinkingSink(d.Header.biWidth, keptWidth, keptHeight))
            Invalid(SPictureCostsTooMuch);
        sink.emplace(d.Header.biWidth, int(height), keptWidth, keptHeight);
    }
    std::string error;
    // DecodeDib fills error when it returns no surface.
    TOwnedSurface s(gdi::DecodeDib(d, p + offBits, size - offBits, &error, sink ? &*sink : nullptr));
    if (!s)
        Invalid(error);
    HBITMAP bmp = CreateBitmapFromSurface(s.get());
    // The file's own depth is kept so that SaveBmp with bpp 0 writes it back at that depth.
    bmp->DeclaredBits = d.Header.biBitCount;
    return bmp;
}

Bytes SaveBmp(HBITMAP hbm, int bpp)
{
    auto* bmp = gdi::As<GdiBitmap>(hbm, OBJ_BITMAP);
    if (!bmp)
        throw EInvalidGraphic(SInvalidBitmap);
    // Any depth other than 1 or 32 is written as 24 bits, so an 8-bit picture saves at 24 bits.
    if (bpp == 0)
        bpp = bmp->DeclaredBits;
    if (bpp != 1 && bpp != 32)
        bpp = 24;
    int w = bmp->Width(), h = bmp->Height();
    // Rows are padded to whole 4-byte words: 10 pixels at 24 bits gives 240 bits, so 8 words and
    // 32 bytes per row.
    std::uint32_t rowBytes = std::uint32_t(((w * bpp + 31) / 32) * 4);
    std::uint32_t paletteBytes = bpp == 1 ? 8 : 0;
    // The offset covers the 14-byte file header, the 40-byte info header and, at 1 bit, a
    // two-entry palette of 8 bytes.
    std::uint32_t offBits = 14 + 40 + paletteBytes;
    Bytes b;
    b.reserve(offBits + size_t(rowBytes) * h);
    b.push_back('B');
    b.push_back('M');
    Put32(b, offBits + rowBytes * std::uint32_t(h));
    // Two reserved 16-bit fields, both zero.
    Put32(b, 0);
    Put32(b, offBits);
    Put32(b, 40);
    Put32(b, std::uint32_t(w));
    Put32(b, std::uint32_t(h)); // bottom-up, as most readers expect
    Put16(b, 1);
    Put16(b, std::uint32_t(bpp));
    Put32(b, BI_RGB);
    Put32(b, rowBytes * std::uint32_t(h));
    Put32(b, 3780); // 96 dpi in pixels per metre
    Put32(b, 3780);
    Put32(b, bpp == 1 ? 2 : 0);
    Put32(b, 0);
    if (bpp == 1) {
        // Palette index 0 is black and index 1 is white.
        Put32(b, 0x000000);
        Put32(b, 0xFFFFFF);
    }
    // The surface is flushed so that pending drawing is in the bytes before they are read.
    cairo_surface_flush(bmp->Surface.get());
    const unsigned char* data = cairo_image_surface_get_data(bmp->Surface.get());
    int stride = cairo_image_surface_get_stride(bmp->Surface.get());
    // The height was written positive, so the last surface row is written first.
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        size_t start = b.size();
        for (int x = 0; x < w; ++x) {
            std::uint32_t px = row[x];
            if (bpp == 1) {
                if (x % 8 == 0)
                    b.push_back(0);
                // The weights sum to 100, so lum runs from 0 to 25500. A grey of 128 gives exactly
                // 12800 and becomes white. Bits fill each byte from its high end.
                int lum = ((px >> 16) & 0xFF) * 30 + ((px >> 8) & 0xFF) * 59 + (px & 0xFF) * 11;
                if (lum >= 12800)
                    b.back() |= std::uint8_t(0x80 >> (x % 8));
            } else {
                // Blue, green and red are written from the low bytes of the pixel; at 32 bits the
                // fourth byte is written as 0, not the alpha.
                b.push_back(std::uint8_t(px));
                b.push_back(std::uint8_t(px >> 8));
                b.push_back(std::uint8_t(px >> 16));
                if (bpp == 32)
                    b.push_back(0);
            }
        }
        // Pads the row with zeros up to rowBytes. At 1 bit the row held ceil(w/8) bytes.
        b.resize(start + rowBytes, 0);
    }
    return b;
}
