// Every picture reader, asked for a picture to show in a small cell, finishes within the budget
// that cell gives, whatever the file holds: generated files that cost without bound (scans
// repeated, sizes declared huge, runs claiming whole screens, directories of thousands of
// entries) are refused after about the work of an ordinary picture, ordinary ones still load,
// and a large picture is kept at the cell's size without being held whole. The work is what the
// readers count; the memory is also measured from outside, by the allocator, when it can be.
// PICTURE_BUDGET_SCALE (default 1) multiplies the repeated scans and directory entries.

#include "LittleEndian.h"
#include "platform/testing/HostilePictures.h"
#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/Metafile.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTURE_BUDGET_HEAP_HOOKS 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

// ---- the heap as the allocator sees it ----

std::atomic<std::int64_t> HeapNow{0}, HeapPeak{0};
std::atomic<bool> HeapWatching{false};

#ifdef PICTURE_BUDGET_HEAP_HOOKS
void OnMalloc(const volatile void*, std::size_t size)
{
    if (!HeapWatching)
        return;
    const std::int64_t now = HeapNow += std::int64_t(size);
    std::int64_t peak = HeapPeak;
    while (now > peak && !HeapPeak.compare_exchange_weak(peak, now)) {
    }
}
void OnFree(const volatile void* p)
{
    if (HeapWatching && p)
        HeapNow -= std::int64_t(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}
const bool HooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
#else
const bool HooksInstalled = false;
#endif

int Scale()
{
    const char* s = std::getenv("PICTURE_BUDGET_SCALE");
    return s && std::atoi(s) > 0 ? std::atoi(s) : 1;
}

// ---- generated files ----

unsigned Crc32(const std::uint8_t* p, std::size_t n)
{
    unsigned c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void PutBig32(Bytes& b, std::size_t at, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}

// A picture of soft stripes (compresses well, decodes as a real one does).
cairo_surface_t* Stripes(int w, int h)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride)[x] =
                0xFF000000u | unsigned((x / 16) % 2 ? 0xC08040 : 0x4080C0);
    cairo_surface_mark_dirty(s);
    return s;
}

Bytes EncodeJpeg(int w, int h, bool progressive)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(std::size_t(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[std::size_t(x) * 3] = std::uint8_t((x / 16) % 2 ? 200 : 60);
        row[std::size_t(x) * 3 + 1] = 128;
        row[std::size_t(x) * 3 + 2] = std::uint8_t(x * 255 / std::max(w - 1, 1));
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes b(out, out + outSize);
    std::free(out);
    return b;
}

// The JPEG with its last scan (whole, or only its header: a scan holding nothing) repeated
// `times` more before its end.
Bytes RepeatLastScan(Bytes jpeg, int times, bool empty)
{
    std::size_t last = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            last = i;
    const std::size_t end = jpeg.size() - 2; // the EOI marker
    const std::size_t headerEnd = last + 2 + ((std::size_t(jpeg[last + 2]) << 8) | jpeg[last + 3]);
    const Bytes scan(jpeg.begin() + std::ptrdiff_t(last),
                     jpeg.begin() + std::ptrdiff_t(empty ? headerEnd : end));
    Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(end));
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), scan.begin(), scan.end());
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// The JPEG declaring another size in its frame header (its data then covers only a corner).
Bytes DeclareJpegSize(Bytes jpeg, int w, int h)
{
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = std::uint8_t(h >> 8);
            jpeg[i + 6] = std::uint8_t(h);
            jpeg[i + 7] = std::uint8_t(w >> 8);
            jpeg[i + 8] = std::uint8_t(w);
            break;
        }
    return jpeg;
}

Bytes EncodePng(int w, int h)
{
    cairo_surface_t* s = Stripes(w, h);
    Bytes out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned n) {
            auto* b = static_cast<Bytes*>(closure);
            b->insert(b->end(), data, data + n);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

// The PNG with its header saying another size or interlacing (its checksum made right).
Bytes PatchPngHeader(Bytes png, int w, int h, int interlace)
{
    PutBig32(png, 16, unsigned(w));
    PutBig32(png, 20, unsigned(h));
    png[28] = std::uint8_t(interlace);
    PutBig32(png, 29, Crc32(&png[12], 17));
    return png;
}

// A BMP of a grey table of `colours` (the header saying declaredColours) and `pixels`.
Bytes BmpOf(int w, int h, int bpp, unsigned compression, unsigned colours, const Bytes& pixels,
            unsigned declaredColours)
{
    std::vector<unsigned> table;
    for (unsigned i = 0; i < colours; ++i)
        table.push_back(i * 0x010101u);
    return hostile::BmpFile({w, h, unsigned(bpp), compression, declaredColours}, table, pixels);
}

Bytes PlainBmp(int w, int h, int bpp, unsigned declaredColours = 0)
{
    const std::size_t row = (std::size_t(w) * bpp + 31) / 32 * 4;
    const unsigned colours = bpp <= 8 ? 1u << bpp : 0;
    Bytes pixels;
    pixels.reserve(row * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (std::size_t i = 0; i < row; ++i)
            pixels.push_back(std::uint8_t((y / 8 + i) % 2 ? 0x55 : 0xAA));
    return BmpOf(w, h, bpp, BI_RGB, colours, pixels, declaredColours);
}

// An 8-bit RLE picture of w x h: each row runs of 255 pixels, or (skipRows) one delta escape
// jumping 255 rows at a time: four bytes claiming whole screens.
Bytes RleBmp(int w, int h, bool skipRows)
{
    Bytes pixels;
    if (skipRows) {
        for (int y = 0; y < h; y += 255) {
            pixels.insert(pixels.end(), {0, 2, 0, 255});
        }
    } else {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; x += 255)
                pixels.insert(pixels.end(), {std::uint8_t(std::min(255, w - x)), std::uint8_t(y % 200)});
            pixels.insert(pixels.end(), {0, 0});
        }
    }
    pixels.insert(pixels.end(), {0, 1});
    return BmpOf(w, h, 8, BI_RLE8, 256, pixels, 256);
}

// An icon DIB image of side n (32 bits, its mask after).
Bytes IconDib(int n)
{
    Bytes b;
    Put32(b, 40);
    Put32(b, unsigned(n));
    Put32(b, unsigned(n * 2));
    Put16(b, 1);
    Put16(b, 32);
    for (int i = 0; i < 6; ++i)
        Put32(b, 0);
    for (int i = 0; i < n * n; ++i)
        Put32(b, 0xFF336699u);
    b.resize(b.size() + std::size_t((n + 31) / 32 * 4 * n), 0);
    return b;
}

// An icon file of `count` directory entries, entry i holding images[i % images.size()], each
// image stored once.
Bytes IconFile(const std::vector<Bytes>& images, int count)
{
    Bytes b;
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, unsigned(count));
    std::vector<unsigned> offsets;
    unsigned at = 6 + 16 * unsigned(count);
    for (const Bytes& img : images) {
        offsets.push_back(at);
        at += unsigned(img.size());
    }
    for (int i = 0; i < count; ++i) {
        const std::size_t k = std::size_t(i) % images.size();
        b.insert(b.end(), {0, 0, 0, 0});
        Put16(b, 1);
        Put16(b, 32);
        Put32(b, unsigned(images[k].size()));
        Put32(b, offsets[k]);
    }
    for (const Bytes& img : images)
        b.insert(b.end(), img.begin(), img.end());
    return b;
}

// ---- reading one within a cell ----

enum class Reader { Jpeg, Png, Bmp, IconFit, IconWhole };

const char* ReaderName(Reader r)
{
    switch (r) {
    case Reader::Jpeg:
        return "jpeg";
    case Reader::Png:
        return "png";
    case Reader::Bmp:
        return "bmp";
    case Reader::IconFit:
        return "icon";
    case Reader::IconWhole:
        return "icon (every image)";
    }
    return "";
}

struct Outcome {
    bool Loaded = false;
    int Width = 0, Height = 0;
    PictureTally Tally;
    std::int64_t HeapPeak = 0; // bytes allocated at most during the read, beyond those before
};

Outcome ReadInCell(Reader reader, const Bytes& file, int cell)
{
    Outcome o;
    PictureReaderTally() = PictureTally{};
    HeapNow = 0;
    HeapPeak = 0;
    HeapWatching = true;
    try {
        HBITMAP bmp = nullptr;
        switch (reader) {
        case Reader::Jpeg:
            bmp = LoadJpeg(file.data(), file.size(), cell, cell);
            break;
        case Reader::Png:
            bmp = LoadPng(file.data(), file.size(), cell, cell);
            break;
        case Reader::Bmp:
            bmp = LoadBmp(file.data(), file.size(), cell, cell);
            break;
        case Reader::IconFit:
            bmp = LoadIcoFit(file.data(), file.size(), cell, cell).Image;
            break;
        case Reader::IconWhole:
            for (IconImage& i : LoadIco(file.data(), file.size()))
                DeleteObject(i.Image);
            break;
        }
        o.Loaded = true;
        if (bmp) {
            BITMAP info{};
            GetObject(bmp, sizeof info, &info);
            o.Width = info.bmWidth;
            o.Height = info.bmHeight;
            DeleteObject(bmp);
        }
    } catch (const EInvalidGraphic&) {
    }
    HeapWatching = false;
    o.Tally = PictureReaderTally();
    o.HeapPeak = HeapPeak;
    return o;
}

enum class Expect { Loads, Refused, Either };

struct Case {
    const char* Name;
    Reader Read;
    std::function<Bytes()> Make;
    Expect Result;
    // A large picture kept at the cell's size as it is decoded, never held whole.
    bool Streamed = false;
};

// What a picture decoded row by row into a cell holds at most: a row and the cell.
constexpr std::int64_t StreamedBytes = std::int64_t(4) << 20;

} // namespace

TEST(PictureBudget, EveryReaderFinishesWithinTheCellsBudgetOnHostileFiles)
{
    const int n = Scale();
    const Bytes photo = EncodeJpeg(640, 480, false), progressive = EncodeJpeg(640, 480, true);
    const Bytes bigProgressive = EncodeJpeg(1024, 1024, true);
    const Bytes bigPng = EncodePng(4096, 4096);
    const Case cases[] = {
        {"baseline photo", Reader::Jpeg, [&] { return photo; }, Expect::Loads},
        {"progressive photo", Reader::Jpeg, [&] { return progressive; }, Expect::Loads},
        // Read at an eighth, only up to its DC coefficients: the scans repeated after are not read.
        {"empty scan repeated", Reader::Jpeg, [&] { return RepeatLastScan(bigProgressive, 3000 * n, true); },
         Expect::Loads},
        {"last scan repeated", Reader::Jpeg, [&] { return RepeatLastScan(bigProgressive, 400 * n, false); },
         Expect::Loads},
        {"tiny picture, empty scans", Reader::Jpeg,
         [&] { return RepeatLastScan(EncodeJpeg(8, 8, true), 20000 * n, true); }, Expect::Refused},
        {"baseline declared 8000 x 8000", Reader::Jpeg, [&] { return DeclareJpegSize(photo, 8000, 8000); },
         Expect::Either},
        {"progressive declared 30000 x 2000", Reader::Jpeg,
         [&] { return DeclareJpegSize(progressive, 30000, 2000); }, Expect::Refused},
        {"progressive declared 8000 x 8000", Reader::Jpeg,
         [&] { return DeclareJpegSize(progressive, 8000, 8000); }, Expect::Refused},
        {"png 4096 x 4096", Reader::Png, [&] { return bigPng; }, Expect::Loads, true},
        {"png declared 16384 x 4096", Reader::Png, [&] { return PatchPngHeader(bigPng, 16384, 4096, 0); },
         Expect::Either},
        {"png declared interlaced", Reader::Png, [&] { return PatchPngHeader(bigPng, 4096, 4096, 1); },
         Expect::Either},
        {"png declared interlaced 8192 x 8192", Reader::Png,
         [&] { return PatchPngHeader(bigPng, 8192, 8192, 1); }, Expect::Refused},
        {"bmp 24 bits", Reader::Bmp, [] { return PlainBmp(300, 200, 24); }, Expect::Loads},
        {"bmp 1 bit 4096 x 1024", Reader::Bmp, [] { return PlainBmp(4096, 1024, 1); }, Expect::Loads},
        {"bmp palette declaring 4 billion colours", Reader::Bmp,
         [] { return PlainBmp(64, 64, 8, 0xFFFFFFFFu); }, Expect::Loads},
        {"bmp declared larger than its data", Reader::Bmp,
         [] {
             Bytes b = PlainBmp(64, 64, 24);
             b[18] = 0;
             b[19] = 0x80; // 32768 wide
             return b;
         },
         Expect::Refused},
        {"rle declared 671 million pixels wide", Reader::Bmp,
         [] {
             Bytes b = RleBmp(64, 2, false);
             b[21] = 0x28;
             return b;
         },
         Expect::Refused},
        {"rle runs over 2048 x 2048", Reader::Bmp, [] { return RleBmp(2048, 2048, false); }, Expect::Loads,
         true},
        {"rle skipping 255 rows a time", Reader::Bmp, [] { return RleBmp(4096, 4096, true); }, Expect::Loads,
         true},
        {"icon of small images", Reader::IconFit,
         [] {
             return IconFile({IconDib(16), IconDib(32), IconDib(48)}, 3);
         },
         Expect::Loads},
        {"icon holding a png of 4096", Reader::IconFit,
         [&] {
             return IconFile({IconDib(32), bigPng}, 2);
         },
         Expect::Loads, true},
        {"icon of 16383 entries", Reader::IconFit, [] { return IconFile({IconDib(32)}, 16383); },
         Expect::Loads},
        {"icon of 65535 png entries, every image", Reader::IconWhole,
         [&] { return IconFile({bigPng}, 65535); }, Expect::Refused},
        {"icon of 4000 dib entries, every image", Reader::IconWhole,
         [&] { return IconFile({IconDib(256)}, std::min(4000 * n, 65535)); }, Expect::Refused},
    };
    for (int cell : {16, 128}) {
        for (const Case& c : cases) {
            // Every image of an icon file is read at its whole size, within the file's budget.
            const PictureBudget budget =
                c.Read == Reader::IconWhole ? FullPictureBudget(1024, 1024) : CellPictureBudget(cell, cell);
            SCOPED_TRACE(std::string(ReaderName(c.Read)) + ": " + c.Name + " in a cell of " +
                         std::to_string(cell));
            const Bytes file = c.Make();
            const Outcome o = ReadInCell(c.Read, file, cell);
            if (c.Result != Expect::Either)
                EXPECT_EQ(o.Loaded, c.Result == Expect::Loads);
            EXPECT_EQ(o.Tally.Reads, 1);
            EXPECT_LE(o.Tally.MostWork, budget.Work);
            EXPECT_LE(o.Tally.MostBytes, budget.Bytes);
            if (HooksInstalled)
                EXPECT_LE(o.HeapPeak, budget.Bytes + (std::int64_t(8) << 20));
            if (c.Streamed) {
                EXPECT_LE(o.Tally.MostBytes, StreamedBytes);
                if (HooksInstalled)
                    EXPECT_LE(o.HeapPeak, StreamedBytes);
            }
            if (o.Loaded && c.Read != Reader::IconWhole) {
                // Kept at the cell's size: a JPEG at most at the decoder's nearest reduced size
                // (an eighth at least), the others at the cell's.
                const int most = c.Read == Reader::Jpeg ? std::max(2 * cell, 8000 / 8 + 1) : cell;
                EXPECT_LE(std::max(o.Width, o.Height), most);
                EXPECT_GT(std::min(o.Width, o.Height), 0);
            }
        }
    }
}

// A JPEG asked for a cell is decoded at the smallest reduced size that still covers it, not at
// its whole size and scaled down after.
TEST(PictureBudget, JpegIsDecodedAtTheReducedSizeThatCoversTheCell)
{
    const Bytes photo = EncodeJpeg(1600, 1200, false), progressive = EncodeJpeg(1600, 1200, true);
    const struct {
        int Cell, Width, Height;
    } cases[] = {{16, 200, 150},  {128, 200, 150}, {160, 400, 300},
                 {201, 400, 300}, {500, 800, 600}, {0, 1600, 1200}};
    for (const Bytes* file : {&photo, &progressive})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Cell);
            HBITMAP bmp = LoadJpeg(file->data(), file->size(), c.Cell, c.Cell);
            BITMAP info{};
            GetObject(bmp, sizeof info, &info);
            EXPECT_EQ(info.bmWidth, c.Width);
            EXPECT_EQ(info.bmHeight, c.Height);
            DeleteObject(bmp);
        }
}

// Decoded into the cell's size, a large picture keeps its colours: the mean of what each kept
// pixel covers.
TEST(PictureBudget, PicturesKeptSmallerKeepTheirColours)
{
    // Stripes of 16 pixels alternate: each kept pixel of a 4096 picture in 128 covers one whole
    // pair of stripes.
    const Bytes png = EncodePng(4096, 4096);
    HBITMAP bmp = LoadPng(png.data(), png.size(), 128, 128);
    BITMAP info{};
    GetObject(bmp, sizeof info, &info);
    ASSERT_EQ(info.bmWidth, 128);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    const COLORREF c = GetPixel(dc, 5, 5);
    EXPECT_NEAR(GetRValue(c), (0xC0 + 0x40) / 2, 1);
    EXPECT_NEAR(GetGValue(c), 0x80, 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);

    // A bottom-up RLE picture keeps its rows' order: row y of the file is 200 - y % 200 grey.
    const Bytes rle = RleBmp(512, 512, false);
    HBITMAP small = LoadBmp(rle.data(), rle.size(), 128, 128);
    HBITMAP whole = LoadBmp(rle.data(), rle.size());
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(a, small), ob = SelectObject(b, whole);
    for (int y : {0, 1, 64, 127}) {
        int sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += GetRValue(GetPixel(b, 7, y * 4 + k));
        EXPECT_NEAR(GetRValue(GetPixel(a, 1, y)), sum / 4.0, 1.0) << y;
    }
    SelectObject(a, oa);
    SelectObject(b, ob);
    DeleteDC(a);
    DeleteDC(b);
    DeleteObject(small);
    DeleteObject(whole);
}

// A metafile read for a cell keeps no more records than the budget it is given, however many it
// holds.
TEST(PictureBudget, MetafileKeepsTheRecordsItsBudgetAllows)
{
    HDC mdc = CreateEnhMetaFile(nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 20000 * Scale(); ++i)
        SetPixel(mdc, i % 100, (i / 100) % 100, RGB(0, 0, 0));
    HENHMETAFILE mf = CloseEnhMetaFile(mdc);
    const UINT size = GetEnhMetaFileBits(mf, 0, nullptr);
    Bytes bytes(size);
    GetEnhMetaFileBits(mf, size, bytes.data());
    DeleteEnhMetaFile(mf);
    for (std::int64_t budget : {256, 512, 4096}) {
        HENHMETAFILE kept = SetEnhMetaFileBitsWithin(
            UINT(std::min<std::size_t>(size, MetafilePrefixBytes(budget))), bytes.data(), size, budget);
        MetafileInfo info;
        ASSERT_TRUE(GetMetafileInfo(kept, &info));
        EXPECT_LE(std::int64_t(info.RecordCount), budget);
        DeleteEnhMetaFile(kept);
    }
}

namespace {

// The picture decoded by the library at an eighth of its size, every scan read: the pixels as
// blue, green, red.
std::vector<std::uint8_t> DecodedAtAnEighth(const Bytes& jpeg, int& w, int& h)
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    d.scale_num = 1;
    d.scale_denom = 8;
    d.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    w = int(d.output_width);
    h = int(d.output_height);
    std::vector<std::uint8_t> rgb, row(std::size_t(w) * 4);
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&d, rows, 1);
        for (int x = 0; x < w; ++x)
            rgb.insert(rgb.end(), row.begin() + x * 4, row.begin() + x * 4 + 3);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return rgb;
}

// The JPEG with its first scan repeated `times` more right after it.
Bytes RepeatFirstScan(Bytes jpeg, int times)
{
    std::vector<std::size_t> scans;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scans.push_back(i);
    const Bytes scan(jpeg.begin() + std::ptrdiff_t(scans[0]), jpeg.begin() + std::ptrdiff_t(scans[1]));
    Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(scans[1]));
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(scans[1]), jpeg.end());
    return out;
}

std::vector<std::uint8_t> PixelsOf(HBITMAP bmp, int& w, int& h)
{
    cairo_surface_t* s = GetBitmapSurface(bmp);
    cairo_surface_flush(s);
    w = cairo_image_surface_get_width(s);
    h = cairo_image_surface_get_height(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgb.insert(rgb.end(), data + std::size_t(y) * stride + x * 4,
                       data + std::size_t(y) * stride + x * 4 + 3);
    return rgb;
}

} // namespace

// A progressive picture read at an eighth of its size is read only as far as its DC coefficients
// go: the pixels are those of the whole file decoded at that size, and the work is the same
// however many scans follow. At a quarter, where the later scans count, the budget still stops
// a file whose scans repeat.
TEST(PictureBudget, ProgressiveJpegAtAnEighthReadsOnlyTheScansItNeeds)
{
    const int n = Scale();
    const Bytes plain = EncodeJpeg(1024, 1024, true);
    int refW = 0, refH = 0;
    const std::vector<std::uint8_t> reference = DecodedAtAnEighth(plain, refW, refH);
    ASSERT_EQ(refW, 128);
    std::int64_t plainWork = 0;
    const struct {
        const char* Name;
        Bytes File;
    } files[] = {{"plain", plain},
                 {"last scan repeated", RepeatLastScan(plain, 400 * n, false)},
                 {"empty scan repeated", RepeatLastScan(plain, 3000 * n, true)}};
    for (int cell : {16, 128})
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(f.Name) + " in a cell of " + std::to_string(cell));
            PictureReaderTally() = PictureTally{};
            HBITMAP bmp = LoadJpeg(f.File.data(), f.File.size(), cell, cell);
            const PictureTally tally = PictureReaderTally();
            int w = 0, h = 0;
            const std::vector<std::uint8_t> pixels = PixelsOf(bmp, w, h);
            DeleteObject(bmp);
            EXPECT_EQ(w, refW);
            EXPECT_EQ(h, refH);
            ASSERT_EQ(pixels.size(), reference.size());
            int most = 0;
            std::size_t at = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i)
                if (std::abs(int(pixels[i]) - int(reference[i])) > most) {
                    most = std::abs(int(pixels[i]) - int(reference[i]));
                    at = i;
                }
            EXPECT_EQ(most, 0) << "pixels differ from the whole file's at an eighth, at "
                               << at / 3 % std::size_t(w) << ", " << at / 3 / std::size_t(w);
            if (plainWork == 0)
                plainWork = tally.Work;
            EXPECT_EQ(tally.Work, plainWork);
        }
    // Its first scan repeated, the picture never has its coefficients complete: the budget stops it
    // at every reduced size.
    const Bytes firstRepeated = RepeatFirstScan(plain, 400 * n);
    for (int cell : {16, 200, 400}) {
        SCOPED_TRACE(cell);
        PictureReaderTally() = PictureTally{};
        EXPECT_THROW(DeleteObject(LoadJpeg(firstRepeated.data(), firstRepeated.size(), cell, cell)),
                     EInvalidGraphic);
        EXPECT_LE(PictureReaderTally().MostWork, CellPictureBudget(cell, cell).Work);
    }
}

// A picture of several scans whose coefficients the decoder cannot hold is refused before any of
// its work is charged: it leaves the budget it was read in to the pictures that can be read. (A
// flat progressive picture of 8192 x 8192 whose colours are all kept at full size: 3 million
// blocks, 400 MB of coefficients, declared by the frame of a small file.)
TEST(PictureBudget, AJpegTooLargeForTheDecodersMemoryIsRefusedBeforeItIsCharged)
{
    for (bool Arith : {true, false}) {
        SCOPED_TRACE(Arith ? "arithmetic" : "Huffman");
        hostile::JpegKind Kind;
        Kind.Arith = Arith;
        Kind.Components = 3;
        Kind.Script = hostile::JpegScript::Progressive;
        Kind.Side = 64;
        Kind.Flat = true;
        std::vector<std::uint8_t> Jpeg = hostile::MakeJpeg(Kind).Data;
        // The frame declared 8192 x 8192, its first component sampled as the others (4:4:4).
        bool Patched = false;
        for (size_t i = 0; i + 12 < Jpeg.size() && !Patched; ++i)
            if (Jpeg[i] == 0xFF && (Jpeg[i + 1] == 0xC2 || Jpeg[i + 1] == 0xCA) && Jpeg[i + 11] == 0x22) {
                for (size_t Side : {i + 5, i + 7}) {
                    Jpeg[Side] = 0x20;
                    Jpeg[Side + 1] = 0x00;
                }
                Jpeg[i + 11] = 0x11;
                Patched = true;
            }
        ASSERT_TRUE(Patched);
        for (PictureBudget Budget : {PictureBudget{}, CellPictureBudget(64, 64)}) {
            PictureReaderTally() = PictureTally{};
            {
                PictureMeter Sheet(PictureBudget{std::int64_t(1) << 40, 0});
                EXPECT_THROW(DeleteObject(LoadJpeg(Jpeg.data(), Jpeg.size(), 64, 64, Budget)),
                             EInvalidGraphic);
                EXPECT_LT(Sheet.Work(), std::int64_t(Jpeg.size())) << "charged for work never done";
            }
            EXPECT_LT(PictureReaderTally().Work, std::int64_t(Jpeg.size()));
        }
    }
}
