// Device-independent bitmaps: pixel rows of 1 to 32 bits, palettes, bit fields and run-length
// compression, decoded into 32-bit surfaces. Every read is checked against the data given.

#include "platform/win/Dib.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/GraphicsOwners.h"
#include "platform/win/ImageFiles.h"

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

// Each 64 pixels of a row decoded (runs or plain rows, into the size shown or a whole surface):
// runs of 8 or 4 bits are the slowest path, some 350 to 390 ns for 64 pixels (flat RLE8 and RLE4
// bitmaps of 7,200 x 7,200 shown 128 x 128, release build, load average 24 to 30,
// BM_PictureCell/28 and /29), 58 to 65 ns a unit at 6 units beside 48 to 59 ns for a PNG's and
// 55 to 69 for a JPEG's slowest path in the same runs: priced at 8 units, 46 ns a unit measured, so a
// bitmap at a cell's whole least budget costs no more than a PNG or JPEG does. Plain rows of 1 to
// 32 bits (bit fields of any masks too) cost 12 to 44 ns a unit, most of it reading the file.
constexpr std::int64_t DibWorkPer64 = 8;

// One colour's bit field: where it starts, how many bits it has, and what each of its values
// becomes as a byte, worked out once for the picture (the pixels then only shift, mask and look up).
struct MaskChannel {
    explicit MaskChannel(DWORD mask)
    {
        if (!mask)
            return;
        while (!(mask >> Shift & 1))
            ++Shift;
        while (Shift + Bits < 32 && (mask >> (Shift + Bits) & 1))
            ++Bits;
        ++MasksWorkedOut();
        Mask = Bits >= 32 ? 0xFFFFFFFFu : ((DWORD(1) << Bits) - 1);
        // Fewer than 8 bits are spread over the byte (5 bits: 31 -> 255); 8 or more keep the top 8.
        if (Bits < 8)
            for (DWORD v = 0; v <= Mask; ++v) {
                DWORD out = 0;
                for (int filled = 0; filled < 8; filled += Bits)
                    out = (out << Bits) | v;
                Spread[v] = BYTE(out >> (Bits * ((8 + Bits - 1) / Bits) - 8));
            }
    }
    BYTE operator()(DWORD v) const
    {
        v = (v >> Shift) & Mask;
        return Bits < 8 ? Spread[v] : BYTE(v >> (Bits - 8));
    }
    int Shift = 0, Bits = 0;
    DWORD Mask = 0;
    BYTE Spread[128]{};
};

} // namespace

std::int64_t& MasksWorkedOut()
{
    thread_local std::int64_t count = 0;
    return count;
}

ShrinkingSink::ShrinkingSink(int width, int height, int outWidth, int outHeight)
    : FWidth(std::clamp(width, 1, MaxDibSide)), FHeight(std::clamp(height, 1, MaxDibSide)),
      FOutWidth(std::clamp(outWidth, 1, FWidth)), FOutHeight(std::clamp(outHeight, 1, FHeight)),
      FColumn(size_t(FWidth)), FKept(size_t(FOutWidth) * FOutHeight), FSums(size_t(FOutWidth) * 4),
      FCounts(size_t(FOutWidth))
{
    for (int x = 0; x < FWidth; ++x)
        FColumn[size_t(x)] = int(std::int64_t(x) * FOutWidth / FWidth);
}

bool AffordShrinkingSink(int width, int outWidth, int outHeight)
{
    // Each of its columns mapped, each of its kept pixels cleared, as 64 pixels visited a unit.
    PictureMeter* meter = PictureMeter::Current();
    return !meter || meter->Charge(1 + (std::int64_t(std::max(width, 1)) +
                                        std::int64_t(std::max(outWidth, 1)) * std::max(outHeight, 1)) /
                                           64);
}

std::int64_t ShrinkingSink::Bytes() const
{
    return std::int64_t(FColumn.size()) * 4 + std::int64_t(FKept.size()) * 4 +
           std::int64_t(FSums.size()) * 8 + std::int64_t(FCounts.size()) * 4;
}

std::uint32_t ShrinkingSink::Mean(int x) const
{
    const std::uint64_t n = FCounts[size_t(x)];
    if (n == 0)
        return 0;
    const std::uint64_t* sum = &FSums[size_t(x) * 4];
    return std::uint32_t((sum[0] + n / 2) / n) | std::uint32_t((sum[1] + n / 2) / n) << 8 |
           std::uint32_t((sum[2] + n / 2) / n) << 16 | std::uint32_t((sum[3] + n / 2) / n) << 24;
}

void ShrinkingSink::Row(int y, const std::uint32_t* pixels)
{
    if (y < 0 || y >= FHeight)
        return;
    const int kept = int(std::int64_t(y) * FOutHeight / FHeight);
    if (kept != FRow) {
        // The rows of the kept row before are all in: it is kept as their means.
        if (FRow >= 0)
            for (int x = 0; x < FOutWidth; ++x)
                FKept[size_t(FRow) * size_t(FOutWidth) + size_t(x)] = Mean(x);
        std::fill(FSums.begin(), FSums.end(), 0);
        std::fill(FCounts.begin(), FCounts.end(), 0);
        FRow = kept;
    }
    for (int x = 0; x < FWidth; ++x) {
        const size_t at = size_t(FColumn[size_t(x)]);
        const std::uint32_t p = pixels[x];
        std::uint64_t* sum = &FSums[at * 4];
        sum[0] += p & 0xFF;
        sum[1] += (p >> 8) & 0xFF;
        sum[2] += (p >> 16) & 0xFF;
        sum[3] += p >> 24;
        ++FCounts[at];
    }
}

cairo_surface_t* ShrinkingSink::Finish() const
{
    TOwnedSurface owned(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FOutWidth, FOutHeight));
    if (cairo_surface_status(owned.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    unsigned char* data = cairo_image_surface_get_data(owned.get());
    const int stride = cairo_image_surface_get_stride(owned.get());
    for (int y = 0; y < FOutHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < FOutWidth; ++x)
            row[x] = y == FRow ? Mean(x) : FKept[size_t(y) * size_t(FOutWidth) + size_t(x)];
    }
    cairo_surface_mark_dirty(owned.get());
    return owned.release();
}

void ShrinkingSink::Surface(cairo_surface_t* s)
{
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int h = std::min(FHeight, cairo_image_surface_get_height(s));
    if (cairo_image_surface_get_width(s) < FWidth)
        return;
    for (int y = 0; y < h; ++y)
        Row(y, reinterpret_cast<const std::uint32_t*>(data + size_t(y) * size_t(stride)));
}

void FitPictureSize(int width, int height, int fitWidth, int fitHeight, int* outWidth, int* outHeight)
{
    *outWidth = std::max(width, 1);
    *outHeight = std::max(height, 1);
    if (fitWidth <= 0 || fitHeight <= 0 || (width <= fitWidth && height <= fitHeight))
        return;
    // The scale is the smaller of the two ratios.
    if (std::int64_t(width) * fitHeight >= std::int64_t(height) * fitWidth) {
        *outWidth = fitWidth;
        *outHeight = int(std::max<std::int64_t>(1, (std::int64_t(height) * fitWidth + width / 2) / width));
    } else {
        *outHeight = fitHeight;
        *outWidth = int(std::max<std::int64_t>(1, (std::int64_t(width) * fitHeight + height / 2) / height));
    }
}

cairo_surface_t* DecodeDib(const DibDescription& d, const std::uint8_t* bits, size_t size, std::string* error,
                           ShrinkingSink* sink)
{
    auto fail = [&](const char* why) -> cairo_surface_t* {
        if (error)
            *error = why;
        return nullptr;
    };
    const BITMAPINFOHEADER& h = d.Header;
    int width = h.biWidth;
    std::int64_t height64 = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
    if (width <= 0 || height64 <= 0)
        return fail("Invalid bitmap size");
    if (!PictureSizeFits(width, height64))
        return fail(SPictureTooLarge);
    int height = int(height64);
    int bpp = h.biBitCount;
    DWORD comp = h.biCompression;
    bool rle = comp == BI_RLE8 || comp == BI_RLE4;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail("Unsupported bitmap depth");
    if (!(comp == BI_RGB || (comp == BI_BITFIELDS && (bpp == 16 || bpp == 32)) ||
          (comp == BI_RLE8 && bpp == 8) || (comp == BI_RLE4 && bpp == 4)))
        return fail("Unsupported bitmap compression");
    if (rle && h.biHeight < 0)
        return fail("Invalid bitmap: compressed rows must be bottom-up");
    DWORD rm = 0x00FF0000, gm = 0x0000FF00, bm = 0x000000FF;
    if (bpp == 16) {
        rm = 0x7C00;
        gm = 0x03E0;
        bm = 0x001F;
    }
    if (comp == BI_BITFIELDS) {
        rm = d.Masks[0];
        gm = d.Masks[1];
        bm = d.Masks[2];
    }
    const MaskChannel red(rm), green(gm), blue(bm);
    std::vector<std::uint32_t> palette;
    if (bpp <= 8) {
        size_t count = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << bpp) : size_t(1) << bpp;
        count = std::min(count, d.PaletteBytes / d.PaletteEntrySize);
        for (size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = d.Palette + i * d.PaletteEntrySize;
            palette.push_back((std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0]);
        }
    }
    auto color = [&](unsigned index) { return index < palette.size() ? palette[index] : 0u; };

    // The work of every row, and what is held, count against the read under way; decoding into a
    // sink holds one row and the sink instead of the whole picture.
    PictureMeter* meter = PictureMeter::Current();
    const std::int64_t rowWork = (1 + width / 64) * DibWorkPer64;
    if (meter &&
        (!meter->Hold(sink ? sink->Bytes() + std::int64_t(width) * 4 : std::int64_t(width) * height * 4) ||
         !meter->Charge(rowWork * height)))
        return fail(SPictureCostsTooMuch);
    if (sink && (sink->Width() != width))
        return fail("Invalid bitmap size");
    TOwnedSurface owned(sink ? nullptr : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_surface_t* s = owned.get();
    if (!sink && cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
        return fail("Out of memory for bitmap");
    unsigned char* data = sink ? nullptr : cairo_image_surface_get_data(s);
    int stride = sink ? 0 : cairo_image_surface_get_stride(s);
    bool bottomUp = h.biHeight > 0;
    // Into a sink: the row being decoded, given to the sink when a later row starts (rows come
    // in order, those skipped opaque black as in a whole surface).
    std::vector<std::uint32_t> line(sink ? size_t(width) : 0, 0xFF000000u);
    int lineRow = 0;
    auto flushTo = [&](int row) {
        while (lineRow < row && lineRow < height) {
            sink->Row(bottomUp ? height - 1 - lineRow : lineRow, line.data());
            std::fill(line.begin(), line.end(), 0xFF000000u);
            ++lineRow;
        }
    };
    auto out = [&](int row, int x) -> std::uint32_t& {
        if (sink) {
            if (row != lineRow)
                flushTo(row);
            return line[size_t(x)];
        }
        int y = bottomUp ? height - 1 - row : row;
        return reinterpret_cast<std::uint32_t*>(data + y * stride)[x];
    };
    if (!sink)
        for (int y = 0; y < height; ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(data + y * stride), width, 0xFF000000u);

    if (rle) {
        // Runs: (count, index) pairs; escapes 0 (end of line), 1 (end of bitmap), 2 (delta), n (n literal).
        size_t p = 0;
        int x = 0, row = 0;
        // The pen stops at the row's end: what a row draws past it is not shown, and a pen moved
        // on past the largest int would wrap round to the start of the picture.
        auto put = [&](unsigned index) {
            if (x < width && row < height) {
                out(row, x) = 0xFF000000u | color(index);
                ++x;
            }
        };
        while (p + 1 < size && row < height) {
            unsigned a = bits[p], b = bits[p + 1];
            p += 2;
            if (a > 0) {
                for (unsigned i = 0; i < a && x < width; ++i)
                    put(comp == BI_RLE8 ? b : (i % 2 ? (b & 0xF) : (b >> 4)));
                continue;
            }
            if (b == 0) {
                x = 0;
                ++row;
            } else if (b == 1) {
                break;
            } else if (b == 2) {
                if (p + 1 >= size)
                    break;
                x = std::min(x + int(bits[p]), width);
                row += bits[p + 1];
                p += 2;
            } else {
                size_t bytes = comp == BI_RLE8 ? b : (b + 1) / 2;
                if (p + bytes > size)
                    break;
                for (unsigned i = 0; i < b; ++i)
                    put(comp == BI_RLE8 ? bits[p + i]
                                        : (i % 2 ? (bits[p + i / 2] & 0xF) : (bits[p + i / 2] >> 4)));
                p += (bytes + 1) & ~size_t(1); // literal runs are word-aligned
            }
        }
    } else {
        size_t rowBytes = ((size_t(width) * bpp + 31) / 32) * 4;
        if (rowBytes * size_t(height) > size)
            return fail("Bitmap data is truncated");
        for (int row = 0; row < height; ++row) {
            const std::uint8_t* r = bits + rowBytes * size_t(row);
            const std::uint8_t* mask =
                d.Mask && !d.KeepAlpha ? d.Mask + d.MaskRowBytes * size_t(row) : nullptr;
            for (int x = 0; x < width; ++x) {
                if (mask && (mask[x / 8] & (0x80 >> (x % 8)))) {
                    out(row, x) = 0;
                    continue;
                }
                std::uint32_t c = 0;
                switch (bpp) {
                case 1:
                    c = color((r[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case 4:
                    c = color((r[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
                    break;
                case 8:
                    c = color(r[x]);
                    break;
                case 16: {
                    DWORD v = r[x * 2] | (r[x * 2 + 1] << 8);
                    c = (std::uint32_t(red(v)) << 16) | (std::uint32_t(green(v)) << 8) | blue(v);
                    break;
                }
                case 24:
                    c = (std::uint32_t(r[x * 3 + 2]) << 16) | (std::uint32_t(r[x * 3 + 1]) << 8) | r[x * 3];
                    break;
                case 32: {
                    DWORD v = DWORD(r[x * 4]) | (DWORD(r[x * 4 + 1]) << 8) | (DWORD(r[x * 4 + 2]) << 16) |
                              (DWORD(r[x * 4 + 3]) << 24);
                    c = (std::uint32_t(red(v)) << 16) | (std::uint32_t(green(v)) << 8) | blue(v);
                    if (d.KeepAlpha) {
                        // Premultiplied, as the surface stores it.
                        std::uint32_t a = r[x * 4 + 3];
                        c = (a << 24) | ((((c >> 16) & 0xFF) * a / 255) << 16) |
                            ((((c >> 8) & 0xFF) * a / 255) << 8) | ((c & 0xFF) * a / 255);
                        out(row, x) = c;
                        continue;
                    }
                    break;
                }
                }
                out(row, x) = 0xFF000000u | c;
            }
        }
    }
    if (sink) {
        flushTo(height);
        cairo_surface_t* kept = sink->Finish();
        if (!kept)
            return fail("Out of memory for bitmap");
        return kept;
    }
    cairo_surface_mark_dirty(s);
    return owned.release();
}

cairo_surface_t* SurfaceFromDib(const BITMAPINFO* info, const void* bits, UINT usage, int* declared)
{
    if (!info || !bits)
        return nullptr;
    DibDescription d;
    d.Header = info->bmiHeader;
    const auto* base = reinterpret_cast<const std::uint8_t*>(info);
    DWORD headerSize = std::max<DWORD>(info->bmiHeader.biSize, 40);
    if (headerSize > 124)
        return nullptr;
    if (d.Header.biCompression == BI_BITFIELDS) {
        if (headerSize >= 52)
            std::memcpy(d.Masks, base + 40, 12);
        else
            std::memcpy(d.Masks, base + headerSize, 12);
    }
    int bpp = d.Header.biBitCount;
    d.Palette = base + headerSize;
    size_t colours = bpp <= 8 ? size_t(1) << bpp : 0;
    if (bpp <= 8 && d.Header.biClrUsed > 0 && d.Header.biClrUsed < colours)
        colours = d.Header.biClrUsed;
    d.PaletteBytes = colours * 4;
    int width = d.Header.biWidth;
    std::int64_t height = d.Header.biHeight < 0 ? -std::int64_t(d.Header.biHeight) : d.Header.biHeight;
    size_t size =
        (d.Header.biCompression == BI_RLE8 || d.Header.biCompression == BI_RLE4)
            ? d.Header.biSizeImage
            : ((size_t(std::max(width, 0)) * bpp + 31) / 32) * 4 * size_t(std::max<std::int64_t>(height, 0));
    if (declared)
        *declared = bpp;
    return DecodeDib(d, static_cast<const std::uint8_t*>(bits), size, nullptr);
}

} // namespace gdi
