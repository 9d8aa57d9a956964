// Picture readers given files made to hurt them: run-length data that moves the pen far past
// any picture, and ordinary large photos read for a small cell.

#include "platform/testing/HostilePictures.h"
#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace picture_hostile {

void Le16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

void Le32(Bytes& b, unsigned v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}

// A run-length BMP of w x h whose pixel data is `pixels`.
Bytes RleFile(int w, int h, bool fourBits, const Bytes& pixels)
{
    const unsigned colours = fourBits ? 16 : 256;
    std::vector<unsigned> table;
    for (unsigned i = 0; i < colours; ++i)
        table.push_back(i * 0x010101u);
    return hostile::BmpFile({w, h, fourBits ? 4u : 8u, unsigned(fourBits ? BI_RLE4 : BI_RLE8), colours},
                            table, pixels);
}

// Delta escapes moving the pen 255 pixels right each, enough of them to carry it past the
// largest int, then one run of pixels.
Bytes PenPastTheIntegers()
{
    const std::size_t deltas = (std::size_t(1) << 31) / 255 + 16;
    Bytes pixels;
    pixels.reserve(deltas * 4 + 8);
    for (std::size_t i = 0; i < deltas; ++i)
        pixels.insert(pixels.end(), {0, 2, 255, 0});
    pixels.insert(pixels.end(), {255, 7, 0, 1});
    return pixels;
}

// A photo of w x h, progressive or not, of soft stripes.
Bytes Photo(int w, int h, bool progressive)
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
        row[std::size_t(x) * 3 + 2] = std::uint8_t(x * 255 / (w - 1));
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

} // namespace picture_hostile

// A run-length bitmap whose delta escapes move the pen past the largest int is refused or read,
// whole or for a cell, without its pen wrapping round to write before the picture.
TEST(PictureHostile, RunLengthPenCarriedPastTheIntegersStaysInsideThePicture)
{
    using namespace picture_hostile;
    const Bytes pixels = PenPastTheIntegers();
    const struct {
        const char* Name;
        bool FourBits;
        int Cell;
    } cases[] = {{"rle8 whole", false, 0},
                 {"rle8 in a cell", false, 64},
                 {"rle4 whole", true, 0},
                 {"rle4 in a cell", true, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = RleFile(300, 2, c.FourBits, pixels);
        // In a child of its own, so that a crash fails this case alone.
        EXPECT_EXIT(
            {
                try {
                    DeleteObject(LoadBmp(file.data(), file.size(), c.Cell, c.Cell));
                } catch (const EInvalidGraphic&) {
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Ordinary progressive photos of a camera, read for a small cell, load: the cell's budget is
// meant to cover a photo of 30 megapixels in ten scans.
TEST(PictureHostile, OrdinaryProgressivePhotosLoadInASmallCell)
{
    using namespace picture_hostile;
    const struct {
        int Width, Height;
    } cases[] = {{4000, 3000}, {6000, 4000}, {6480, 4320}};
    for (const auto& c : cases)
        for (int cell : {16, 128}) {
            SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height) + " in " +
                         std::to_string(cell));
            const Bytes file = Photo(c.Width, c.Height, true);
            HBITMAP bmp = nullptr;
            try {
                bmp = LoadJpeg(file.data(), file.size(), cell, cell);
            } catch (const EInvalidGraphic& e) {
                ADD_FAILURE() << e.what();
            }
            if (bmp) {
                BITMAP info{};
                GetObject(bmp, sizeof info, &info);
                EXPECT_GE(info.bmWidth, cell);
                DeleteObject(bmp);
            }
        }
}

#include <sanitizer/allocator_interface.h>

namespace picture_hostile {

// An icon file of `count` directory entries all naming one 32-bit DIB image of side n.
Bytes IconOfManyEntries(int count, int n)
{
    Bytes img;
    Le32(img, 40);
    Le32(img, unsigned(n));
    Le32(img, unsigned(n * 2));
    Le16(img, 1);
    Le16(img, 32);
    for (int i = 0; i < 6; ++i)
        Le32(img, 0);
    for (int i = 0; i < n * n; ++i)
        Le32(img, 0xFF336699u);
    img.resize(img.size() + std::size_t((n + 31) / 32 * 4 * n), 0);
    Bytes b;
    Le16(b, 0);
    Le16(b, 1);
    Le16(b, unsigned(count));
    const unsigned at = 6 + 16 * unsigned(count);
    for (int i = 0; i < count; ++i) {
        b.insert(b.end(), {std::uint8_t(n), std::uint8_t(n), 0, 0});
        Le16(b, 1);
        Le16(b, 32);
        Le32(b, unsigned(img.size()));
        Le32(b, at);
    }
    b.insert(b.end(), img.begin(), img.end());
    return b;
}

} // namespace picture_hostile

// Every image of an icon file whose directory names one small image thousands of times is read
// within the memory of the file's budget, or refused: the bitmaps made count, not only their
// pixels.
TEST(PictureHostile, AnIconOfManyEntriesHoldsNoMoreThanItsBudget)
{
    using namespace picture_hostile;
    const PictureBudget budget = FullPictureBudget(1024, 1024);
    for (const int side : {1, 4, 16}) {
        SCOPED_TRACE(side);
        const Bytes file = IconOfManyEntries(65535, side);
        const std::size_t before = __sanitizer_get_current_allocated_bytes();
        std::vector<IconImage> images;
        try {
            images = LoadIco(file.data(), file.size());
        } catch (const EInvalidGraphic&) {
        }
        const std::size_t held = __sanitizer_get_current_allocated_bytes() - before;
        EXPECT_LE(std::int64_t(held), budget.Bytes + (std::int64_t(8) << 20))
            << images.size() << " images of a " << file.size() << "-byte file";
        for (IconImage& i : images)
            DeleteObject(i.Image);
    }
}

namespace picture_hostile {

std::atomic<std::int64_t> Allocated{0}, AllocatedPeak{0}, AllocatedTotal{0};
std::atomic<bool> Watching{false};

void WatchMalloc(const volatile void*, std::size_t size)
{
    if (!Watching)
        return;
    AllocatedTotal += std::int64_t(size);
    const std::int64_t now = Allocated += std::int64_t(size);
    std::int64_t peak = AllocatedPeak;
    while (now > peak && !AllocatedPeak.compare_exchange_weak(peak, now)) {
    }
}

void WatchFree(const volatile void* p)
{
    if (Watching && p)
        Allocated -= std::int64_t(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}

void Be32(Bytes& b, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (24 - 8 * i)));
}

unsigned Crc(const std::uint8_t* p, std::size_t n)
{
    unsigned c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void Chunk(Bytes& png, const char* type, const Bytes& data)
{
    Be32(png, unsigned(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Be32(png, Crc(body.data(), body.size()));
}

// A zlib stream of `copies` * 258 + 1 zero bytes in one fixed-code block: a literal zero, then
// copies of 258 bytes from one back.
Bytes ZerosStream(std::size_t copies)
{
    Bytes out{0x78, 0x01};
    std::uint32_t acc = 0;
    int bits = 0;
    auto put = [&](unsigned v, int n) { // n bits, least significant first
        acc |= v << bits;
        bits += n;
        while (bits >= 8) {
            out.push_back(std::uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    auto code = [&](unsigned c, int n) { // a Huffman code, most significant bit first
        for (int i = n - 1; i >= 0; --i)
            put((c >> i) & 1, 1);
    };
    put(1, 1);     // the last block
    put(1, 2);     // fixed codes
    code(0x30, 8); // literal 0
    for (std::size_t i = 0; i < copies; ++i) {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    }
    code(0, 7); // end of block
    if (bits > 0)
        put(0, 8 - bits);
    const std::size_t n = copies * 258 + 1;
    Be32(out, unsigned((n % 65521) << 16 | 1));
    return out;
}

// A PNG declaring side x side (holding one pixel's data) whose header is followed by `texts` compressed text
// chunks, each of nearly 8 MB once inflated.
Bytes PngOfBigTexts(int texts, unsigned side)
{
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Be32(ihdr, side);
    Be32(ihdr, side);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    Bytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const Bytes stream = ZerosStream(30000);
    text.insert(text.end(), stream.begin(), stream.end());
    for (int i = 0; i < texts; ++i)
        Chunk(png, "zTXt", text);
    Chunk(png, "IDAT", {0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0, 1, 2, 3, 255, 0x01, 0x14, 0x01, 0x06});
    Chunk(png, "IEND", {});
    return png;
}

} // namespace picture_hostile

// A PNG carrying compressed text chunks that inflate to megabytes each is read for a cell within
// the work the cell's budget allows, or refused: text the picture does not show is inflated no
// more than its pixels would be. The inflating is seen as the buffers the reader fills, summed.
TEST(PictureHostile, APngsCompressedTextsStayWithinTheCellsBudget)
{
    using namespace picture_hostile;
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(WatchMalloc, WatchFree) != 0;
    ASSERT_TRUE(hooked);
    const PictureBudget budget = CellPictureBudget(128, 128);
    const struct {
        int Texts;
        unsigned Side;
    } cases[] = {{12, 1}, {120, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Texts) + " texts, declared " + std::to_string(c.Side));
        const Bytes file = PngOfBigTexts(c.Texts, c.Side);
        Allocated = 0;
        AllocatedPeak = 0;
        AllocatedTotal = 0;
        Watching = true;
        PictureReaderTally() = PictureTally{};
        try {
            DeleteObject(LoadPng(file.data(), file.size(), 128, 128));
        } catch (const EInvalidGraphic&) {
        }
        Watching = false;
        EXPECT_LE(PictureReaderTally().MostWork, budget.Work);
        EXPECT_LE(AllocatedPeak.load(), budget.Bytes + (std::int64_t(8) << 20));
        // Inflated text, as pixels' worth of work: a unit for 64 bytes.
        EXPECT_LE(AllocatedTotal.load() / 64, budget.Work)
            << "a file of " << file.size() << " bytes filled " << AllocatedTotal.load()
            << " bytes of buffers, its work counted as " << PictureReaderTally().MostWork;
    }
}
