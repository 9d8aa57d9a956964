// PNG output of any bitmap or DC surface (snapshots for tests and the headless screen).

#include "platform/win/GdiInternal.h"
#include "platform/win/GraphicsOwners.h"

#include <cairo.h>

namespace {

bool WriteSurface(cairo_surface_t* s, const std::string& fileName)
{
    if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    cairo_surface_flush(s);
    return cairo_surface_write_to_png(s, fileName.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace

bool SaveBitmapToPng(HBITMAP bitmap, const std::string& fileName)
{
    auto* bmp = gdi::As<GdiBitmap>(bitmap, OBJ_BITMAP);
    return bmp && WriteSurface(bmp->Surface.get(), fileName);
}

bool SaveDCToPng(HDC hdc, const std::string& fileName)
{
    if (!gdi::IsLiveDC(hdc) || !hdc->Surface)
        return false;
    if (hdc->Origin.X == 0 && hdc->Origin.Y == 0 && hdc->Bounds.Left == 0 && hdc->Bounds.Top == 0)
        return WriteSurface(hdc->Surface, fileName);
    // A DC on part of a surface (a child window) saves just its part.
    TRect b = gdi::DeviceBounds(*hdc).Box();
    if (b.Width() <= 0 || b.Height() <= 0)
        return false;
    TOwnedSurface part(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.Width(), b.Height()));
    {
        TOwnedCairo cr(cairo_create(part.get()));
        cairo_set_source_surface(cr.get(), hdc->Surface, -(b.Left + hdc->Origin.X), -(b.Top + hdc->Origin.Y));
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr.get());
    }
    return WriteSurface(part.get(), fileName);
}

// ---- PNG files through libpng ----

#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

struct PngSource {
    const unsigned char* Data;
    size_t Size;
    size_t Pos;
};

// Every 64 bytes read count one.
constexpr std::int64_t PngBytesPerWork = 64;
// A row's work, known from the header before any row is inflated. Each row's bytes as stored
// (width x channels x bit depth) are inflated and unfiltered, and the filter of a row is only
// known once it is inflated: every row is priced at the dearest, Paeth, whose generic loop over
// pixels of 6 or 8 bytes (16-bit colour, with or without alpha) is the format's slowest path. Then
// each pixel is brought to 8-bit BGRA, premultiplied and gone into the size shown, whatever it was
// stored as. Measured in a release build shown 200 x 40 in a row cell (BM_PictureCell/11, /13 and
// /15, load average 25, beside the photo anchor of /0): every row Paeth, 8-bit RGBA 21 ns a pixel,
// 16-bit RGBA 37 ns, some 4 ns for each byte stored and 5 for each pixel brought to 8-bit colour.
// Priced at 5 units for each 64 bytes of a row as stored and 8 for each 64 pixels (an 8-bit RGBA
// row 28 units for 64 pixels, a 16-bit one 48), they cost 47 to 49 ns a unit, under the 58 to 75
// ns the budgets assume.
constexpr std::int64_t PngStoredWorkPer64 = 5;
constexpr std::int64_t PngPixelWorkPer64 = 8;
// An interlaced picture is read in seven passes, each row of the picture visited in every pass and
// the pixels of each pass put in place among those of the others, then held whole until its last
// pass: 16-bit RGBA Paeth 60 ns a pixel, 1.6 times a plain one's; priced at twice a row's price
// (40 ns a unit). The passes are put in place on rows already brought to 8-bit BGRA, so a row of
// few bits a pixel (1-bit grey: 20 to 35 ns a pixel) is priced as though stored at four bytes a
// pixel.
constexpr std::int64_t PngInterlacedTimes = 2;
constexpr std::int64_t PngInterlacedRowBytesPerPixel = 4;

std::int64_t PngRowWork(std::int64_t width, std::int64_t storedRowBytes)
{
    return (1 + storedRowBytes / 64) * PngStoredWorkPer64 + (1 + width / 64) * PngPixelWorkPer64;
}

// Why a decode failed: libpng's complaint about the data, or a refusal of ours (its cost, its
// size). Kept here, never printed: libpng is given handlers that print nothing.
struct PngFailure {
    std::string Why;
};

// libpng's errors: the data is damaged (what it found kept), and decoding ends by the jump back
// into ReadImage.
[[noreturn]] void PngDamaged(png_structp png, png_const_charp message)
{
    if (auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png)))
        failure->Why = std::string("PNG data is damaged: ") + (message ? message : "");
    png_longjmp(png, 1);
}

// Ends decoding for a reason of ours, kept as it is.
[[noreturn]] void PngRefuse(png_structp png, const char* why)
{
    if (auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png)))
        failure->Why = why;
    png_longjmp(png, 1);
}

// What libpng only warns of (a chunk it skips, a checksum it ignores) changes nothing read.
void PngWarning(png_structp, png_const_charp) {}

void ReadPng(png_structp png, png_bytep out, png_size_t n)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > src->Size - src->Pos)
        png_error(png, "truncated data");
    if (PictureMeter* meter = PictureMeter::Current();
        meter && !meter->Charge(1 + std::int64_t(n) / PngBytesPerWork))
        PngRefuse(png, SPictureCostsTooMuch);
    std::memcpy(out, src->Data + src->Pos, n);
    src->Pos += n;
}

void RowDecoded(png_structp, png_uint_32, int)
{
    ++gdi::PngRowsDecoded();
}

// One decode, owned by DecodePng's frame. ReadImage, the function that calls setjmp, keeps only
// plain pointers into it, so when libpng jumps back out of it no destructor is skipped, and the
// library's structures, the surface and the row table are released however decoding ends.
struct PngReader {
    PngReader() = default;
    ~PngReader()
    {
        if (Png)
            png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    PngFailure Failure;
    TOwnedSurface Surface;
    std::vector<png_bytep> Rows;
    std::vector<std::uint32_t> Line;    // one row, when rows go into a sink
    gdi::ShrinkingSink* Sink = nullptr; // the smaller size kept, or none
};

void Premultiply(std::uint32_t* row, int w)
{
    for (int x = 0; x < w; ++x) {
        std::uint32_t p = row[x], a = p >> 24;
        if (a != 0xFF)
            row[x] = (a << 24) | ((((p >> 16) & 0xFF) * a / 255) << 16) |
                     ((((p >> 8) & 0xFF) * a / 255) << 8) | ((p & 0xFF) * a / 255);
    }
}

// Reads the image into r->Surface, not yet premultiplied; false with r->Failure on failure.
bool ReadImage(PngReader* r, PngSource* src)
{
    png_structp png = r->Png;
    png_infop info = r->Info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The size is judged below, with a reason of its own, rather than by libpng as damage.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
    // Text chunks say nothing of the pixels: skipped unread, so that compressed ones are never
    // inflated (a file of many could fill hundreds of megabytes for nothing shown).
    static const png_byte TextChunks[] = {'t', 'E',  'X', 't', '\0', 'z', 'T', 'X',
                                          't', '\0', 'i', 'T', 'X',  't', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, TextChunks, 3);
    png_set_read_fn(png, src, ReadPng);
    png_set_read_status_fn(png, RowDecoded);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!PictureSizeFits(w, h))
        PngRefuse(png, SPictureTooLarge);
    int colorType = png_get_color_type(png, info);
    // The bytes of a row as stored (before any change below).
    const std::int64_t storedRowBytes =
        (std::int64_t(w) * png_get_channels(png, info) * png_get_bit_depth(png, info) + 7) / 8;
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    PictureMeter* meter = PictureMeter::Current();
    // Every row once, or in the passes of an interlaced picture; held: the rows of the picture,
    // or one row and the smaller size it goes into.
    if (meter) {
        // Its rows' price, and beside it what a picture of its size may take to be read.
        const std::int64_t rowsWork =
            interlaced ? std::int64_t(h) *
                             PngRowWork(w, std::max(storedRowBytes,
                                                    std::int64_t(w) * PngInterlacedRowBytesPerPixel)) *
                             PngInterlacedTimes
                       : std::int64_t(h) * PngRowWork(w, storedRowBytes);
        PictureBudget whole = FullPictureBudget(w, h);
        whole.Work += rowsWork;
        meter->Narrow(whole);
        const bool streamed = r->Sink && !interlaced;
        if (!meter->Charge(rowsWork) ||
            !meter->Hold(streamed ? r->Sink->Bytes() + std::int64_t(w) * 4
                                  : std::int64_t(w) * h * 4 + (r->Sink ? r->Sink->Bytes() : 0)))
            PngRefuse(png, SPictureCostsTooMuch);
    }
    if (r->Sink && !interlaced) {
        if (r->Sink->Width() != int(w))
            png_error(png, "damaged size");
        r->Line.resize(w);
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(r->Line.data()), nullptr);
            Premultiply(r->Line.data(), int(w));
            r->Sink->Row(int(y), r->Line.data());
        }
        return true;
    }
    r->Surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h)));
    if (cairo_surface_status(r->Surface.get()) != CAIRO_STATUS_SUCCESS)
        PngRefuse(png, "out of memory");
    unsigned char* data = cairo_image_surface_get_data(r->Surface.get());
    int stride = cairo_image_surface_get_stride(r->Surface.get());
    r->Rows.resize(h); // h is at most MaxDibSide
    for (png_uint_32 y = 0; y < h; ++y)
        r->Rows[y] = data + size_t(y) * stride;
    png_read_image(png, r->Rows.data());
    // What follows the last row (text, time, other chunks) is not read.
    return true;
}

// Decodes into a new premultiplied surface, of at most fitWidth x fitHeight when they are given;
// nullptr with *why on failure.
cairo_surface_t* DecodePng(PngSource* src, std::string* why, int fitWidth, int fitHeight)
{
    PngReader r;
    r.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.Failure, PngDamaged, PngWarning);
    if (r.Png)
        r.Info = png_create_info_struct(r.Png);
    if (!r.Info) {
        *why = "out of memory";
        return nullptr;
    }
    // The size comes from the header, which ReadImage reads: the sink is made for the size the
    // first 24 bytes give (checked again against what libpng reads).
    std::optional<gdi::ShrinkingSink> sink;
    if (fitWidth > 0 && fitHeight > 0 && src->Size >= 24) {
        const auto be32 = [&](size_t at) {
            return std::uint32_t(src->Data[at]) << 24 | std::uint32_t(src->Data[at + 1]) << 16 |
                   std::uint32_t(src->Data[at + 2]) << 8 | src->Data[at + 3];
        };
        const std::uint32_t w = be32(16), h = be32(20);
        int keptWidth = 0, keptHeight = 0;
        if (w > 0 && h > 0 && w <= std::uint32_t(gdi::MaxDibSide) && h <= std::uint32_t(gdi::MaxDibSide)) {
            gdi::FitPictureSize(int(w), int(h), fitWidth, fitHeight, &keptWidth, &keptHeight);
            if (keptWidth < int(w) || keptHeight < int(h)) {
                if (!gdi::AffordShrinkingSink(int(w), keptWidth, keptHeight)) {
                    *why = SPictureCostsTooMuch;
                    return nullptr;
                }
                sink.emplace(int(w), int(h), keptWidth, keptHeight);
            }
        }
    }
    r.Sink = sink ? &*sink : nullptr;
    if (!ReadImage(&r, src)) {
        *why = r.Failure.Why.empty() ? "PNG data is damaged" : r.Failure.Why;
        return nullptr;
    }
    if (!r.Surface) {
        cairo_surface_t* kept = sink->Finish();
        if (!kept)
            *why = "out of memory";
        return kept;
    }
    cairo_surface_t* surface = r.Surface.get();
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    for (int y = 0; y < h; ++y)
        Premultiply(reinterpret_cast<std::uint32_t*>(data + size_t(y) * stride), w);
    cairo_surface_mark_dirty(surface);
    if (sink) {
        // Interlaced: decoded whole, then kept at the smaller size.
        sink->Surface(surface);
        cairo_surface_t* kept = sink->Finish();
        if (!kept)
            *why = "out of memory";
        return kept;
    }
    return r.Surface.release();
}

cairo_status_t WritePng(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

namespace gdi {

std::int64_t& PngRowsDecoded()
{
    thread_local std::int64_t rows = 0;
    return rows;
}

cairo_surface_t* DecodePngBytes(const void* data, size_t size, std::string* why, int fitWidth, int fitHeight)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data || size < 8 || std::memcmp(data, signature, 8) != 0) {
        *why = "not a PNG image";
        return nullptr;
    }
    PngSource src{static_cast<const unsigned char*>(data), size, 0};
    return DecodePng(&src, why, fitWidth, fitHeight);
}

} // namespace gdi

HBITMAP LoadPng(const void* data, size_t size)
{
    return LoadPng(data, size, 0, 0);
}

HBITMAP LoadPng(const void* data, size_t size, int fitWidth, int fitHeight)
{
    PictureMeter meter(fitWidth > 0 && fitHeight > 0 ? CellPictureBudget(fitWidth, fitHeight)
                                                     : PictureBudget{});
    std::string why;
    TOwnedSurface s(gdi::DecodePngBytes(data, size, &why, fitWidth, fitHeight));
    if (!s)
        throw EInvalidGraphic(std::string("PNG image is not valid: ") + why);
    return CreateBitmapFromSurface(s.get());
}

Bytes SavePng(HBITMAP bitmap)
{
    cairo_surface_t* s = GetBitmapSurface(bitmap);
    if (!s)
        throw EInvalidGraphic("PNG image is not valid: no image");
    Bytes out;
    cairo_surface_flush(s);
    if (cairo_surface_write_to_png_stream(s, WritePng, &out) != CAIRO_STATUS_SUCCESS)
        throw EInvalidGraphic("PNG image could not be written");
    return out;
}
