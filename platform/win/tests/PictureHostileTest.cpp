// Picture readers given files made to hurt them: run-length data that moves the pen far past
// any picture, and ordinary large photos read for a small cell.

#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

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
    const unsigned off = 14 + 40 + colours * 4;
    Bytes b{'B', 'M'};
    Le32(b, off + unsigned(pixels.size()));
    Le32(b, 0);
    Le32(b, off);
    Le32(b, 40);
    Le32(b, unsigned(w));
    Le32(b, unsigned(h));
    Le16(b, 1);
    Le16(b, fourBits ? 4 : 8);
    Le32(b, fourBits ? BI_RLE4 : BI_RLE8);
    Le32(b, unsigned(pixels.size()));
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, colours);
    Le32(b, 0);
    for (unsigned i = 0; i < colours; ++i)
        Le32(b, i * 0x010101u);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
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
