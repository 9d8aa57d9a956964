/*
 * Tests the BMP, JPEG, PNG and ICO loaders and savers. Pictures are either saved from a Canvas or
 * assembled byte by byte with MakeBmp and MakeIcon. Each is then loaded back and compared pixel by
 * pixel through PixelOf. Damaged input is patched or cut from a good file, and the loader must
 * throw EInvalidGraphic rather than crash or exit.
 */
#include "platform/win/ImageFiles.h"
#include "Canvas.h"
#include "LittleEndian.h"
#include "platform/testing/HostilePictures.h"
#include "platform/testing/TempFolder.h"

#include <cstdlib>

namespace {

// A BMP file: file header, 40-byte info header, palette (or masks), then pixel bytes.
Bytes MakeBmp(int w, int h, int bpp, unsigned compression, const std::vector<unsigned>& table,
              const Bytes& pixels)
{
    // With BI_BITFIELDS the table holds the three colour masks, not palette entries, so the
    // declared palette size is zero; otherwise it is the number of entries given.
    return hostile::BmpFile(
        {w, h, unsigned(bpp), compression, compression == BI_BITFIELDS ? 0u : unsigned(table.size())}, table,
        pixels);
}

// Reads one pixel by selecting the bitmap into a temporary memory DC. The DC's original object is
// restored before the DC is deleted, so the bitmap is no longer selected when the caller uses or
// deletes it.
COLORREF PixelOf(HBITMAP bmp, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

void Picture(Canvas& c)
{
    // Each pixel's colour is derived from its position, so a swapped or shifted pixel shows up.
    // For example, (2, 1) becomes RGB(80, 60, 60).
    for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x)
            SetPixel(c.Dc, x, y, RGB(x * 40 % 256, y * 60 % 256, (x + y) * 20 % 256));
}

TEST(BmpFile, WritesAndReadsBackEveryPixel)
{
    Canvas c(5, 3);
    Picture(c);
    for (int bpp : {24, 32}) {
        SCOPED_TRACE(bpp);
        Bytes file = SaveBmp(c.Bitmap, bpp);
        // The headers take 54 bytes (14 for the file, 40 for the info), and rows are padded to
        // four bytes. At 24 bpp, 5 pixels need 15 bytes, padded to 16, so the file is 54 + 48 =
        // 102 bytes. At 32 bpp it is 54 + 60 = 114 bytes.
        EXPECT_EQ(file.size(), 54u + size_t(((5 * bpp + 31) / 32) * 4 * 3));
        HBITMAP back = LoadBmp(file.data(), file.size());
        EXPECT_EQ(GetBitmapDeclaredBits(back), bpp);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(PixelOf(back, x, y), c.At(x, y)) << x << "," << y;
        DeleteObject(back);
    }
    // A width of 9 puts the last pixel of each 1-bit row in a second byte, testing the bit order
    // across a byte boundary.
    Canvas mono(9, 2);
    SetPixel(mono.Dc, 8, 1, 0);
    Bytes file = SaveBmp(mono.Bitmap, 1);
    HBITMAP back = LoadBmp(file.data(), file.size());
    EXPECT_EQ(GetBitmapDeclaredBits(back), 1);
    EXPECT_EQ(PixelOf(back, 8, 1), 0u);
    EXPECT_EQ(PixelOf(back, 7, 1), RGB(255, 255, 255));
    DeleteObject(back);
}

TEST(BmpFile, ReadsPalettesBitFieldsAndRunLengths)
{
    struct Case {
        const char* name;
        Bytes file;
        COLORREF at00, at10; // pixels (0,0) and (1,0) of the top row
    };
    const unsigned red = 0xFF0000, blue = 0x0000FF; // palette entries are 0x00RRGGBB
    // Byte traces: the 4-bit top row 0x12 gives palette indices 1 (red) and 2 (blue). The 565
    // words 0xF800 and 0x001F are stored little-endian. The RLE8 pair {2, 1} is a run of two
    // index-1 pixels, {0, 0} ends the line and {0, 1} ends the bitmap. In the 1-bit case, 0x40
    // gives bits 0 then 1.
    const Case cases[] = {
        // 4 bits, 2 × 2, bottom-up: the second stored row is the top one.
        {"4-bit", MakeBmp(2, 2, 4, BI_RGB, {0, red, blue}, {0x00, 0, 0, 0, 0x12, 0, 0, 0}), RGB(255, 0, 0),
         RGB(0, 0, 255)},
        // 16 bits 5-6-5 through bit fields, top-down (negative height).
        {"565", MakeBmp(2, -1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0x1F, 0x00}),
         RGB(255, 0, 0), RGB(0, 0, 255)},
        // Run-length 8 bits: two of colour 1, end of line, end of bitmap.
        {"RLE8", MakeBmp(2, 1, 8, BI_RLE8, {0, blue}, {2, 1, 0, 0, 0, 1}), RGB(0, 0, 255), RGB(0, 0, 255)},
        // 1 bit with a two-colour palette.
        {"1-bit", MakeBmp(2, 1, 1, BI_RGB, {red, 0xFFFFFF}, {0x40, 0, 0, 0}), RGB(255, 0, 0),
         RGB(255, 255, 255)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HBITMAP b = LoadBmp(k.file.data(), k.file.size());
        EXPECT_EQ(PixelOf(b, 0, 0), k.at00);
        EXPECT_EQ(PixelOf(b, 1, 0), k.at10);
        DeleteObject(b);
    }
}

TEST(BmpFile, MalformedFilesRaiseInsteadOfCrashing)
{
    Canvas c(4, 4);
    Picture(c);
    const Bytes good = SaveBmp(c.Bitmap, 24);
    // Writes a 32-bit little-endian value over four bytes of the good file at the given offset.
    auto patched = [&](size_t at, unsigned value) {
        Bytes b = good;
        b[at] = BYTE(value);
        b[at + 1] = BYTE(value >> 8);
        b[at + 2] = BYTE(value >> 16);
        b[at + 3] = BYTE(value >> 24);
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
    };
    // The offsets follow the BMP layout: 10 is the pixel data offset, 14 the info header size, 18
    // the width, 22 the height, 28 the bit count and 30 the compression.
    const Case cases[] = {
        {"empty", {}},
        {"not a bitmap", Bytes{'G', 'I', 'F', '8', '9', 'a'}},
        {"truncated header", Bytes(good.begin(), good.begin() + 30)},
        {"truncated pixels", Bytes(good.begin(), good.end() - 5)},
        {"pixels past the end", patched(10, 0x7FFFFFFF)},
        {"unknown header size", patched(14, 41)},
        {"huge width", patched(18, 0x7FFFFFFF)},
        {"huge picture", patched(22, 40000)},
        {"zero width", patched(18, 0)},
        {"seven bits", patched(28, 7)},
        {"unknown compression", patched(30, 9)},
        {"top-down run lengths", MakeBmp(2, -1, 8, BI_RLE8, {0}, {0, 1})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_THROW(LoadBmp(k.file.data(), k.file.size()), EInvalidGraphic);
    }
    // Run-length data that points outside the picture is clipped, not written out of bounds.
    Bytes wild = MakeBmp(2, 2, 8, BI_RLE8, {0, 0xFF}, {0, 2, 200, 200, 255, 1, 0, 2, 0, 0, 0, 0, 9});
    // This file holds a delta escape that moves 200 columns and 200 rows and a 255-pixel run in a
    // 2 × 2 picture. It must load without throwing.
    HBITMAP b = LoadBmp(wild.data(), wild.size());
    DeleteObject(b);
}

TEST(JpegFile, CompressesAndDecodesCloseToTheOriginal)
{
    Canvas c(32, 16, RGB(200, 40, 40));
    RECT half{16, 0, 32, 16};
    HBRUSH blue = CreateSolidBrush(RGB(30, 60, 220));
    FillRect(c.Dc, &half, blue);
    DeleteObject(blue);
    // A saved JPEG is expected to begin with the start-of-image marker FF D8.
    Bytes jpeg = SaveJpeg(c.Bitmap, 95);
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    HBITMAP back = LoadJpeg(jpeg.data(), jpeg.size());
    BITMAP bm;
    GetObject(back, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    EXPECT_EQ(bm.bmHeight, 16);
    // Lossy compression is allowed to shift each channel by less than 12.
    auto near = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) < 12 && std::abs(GetGValue(a) - GetGValue(b)) < 12 &&
               std::abs(GetBValue(a) - GetBValue(b)) < 12;
    };
    EXPECT_TRUE(near(PixelOf(back, 4, 8), RGB(200, 40, 40)));
    EXPECT_TRUE(near(PixelOf(back, 28, 8), RGB(30, 60, 220)));
    DeleteObject(back);

    // The third argument gives a picture whose red and blue channels agree.
    Bytes gray = SaveJpeg(c.Bitmap, 75, true);
    HBITMAP g = LoadJpeg(gray.data(), gray.size());
    COLORREF p = PixelOf(g, 4, 8);
    EXPECT_EQ(GetRValue(p), GetBValue(p));
    DeleteObject(g);
}

TEST(JpegFile, MalformedFilesRaiseInsteadOfExiting)
{
    Canvas c(8, 8);
    Picture(c);
    const Bytes good = SaveJpeg(c.Bitmap);
    // The frame header holds the height and width after the marker FF C0.
    Bytes huge = good;
    // After FF C0 come a two-byte length and a one-byte precision, then the height at i + 5 and i
    // + 6 and the width at i + 7 and i + 8. The bound i + 9 < size keeps all of these inside the
    // buffer.
    for (size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0xFF; // height 65 280
            huge[i + 7] = 0xFF; // width 65 280
            break;
        }
    // Twenty bytes end before any frame header.
    Bytes noFrame(good.begin(), good.begin() + 20);
    // Garbage bytes follow a valid start marker, so the decoder gets past the first check.
    Bytes garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = BYTE(i * 37 + 11);
    garbage[0] = 0xFF;
    garbage[1] = 0xD8;
    // A malformed table after the pixels is only met once the image has been decoded, while its
    // surface is held: the error must still free it (the sanitizer build reports a leak).
    ASSERT_EQ(good[good.size() - 2], 0xFF);
    ASSERT_EQ(good[good.size() - 1], 0xD9);
    // The end marker is replaced by a table marker FF C4 whose length of 3 covers only one byte of
    // body, and then the end marker again.
    Bytes lateDamage(good.begin(), good.end() - 2);
    for (BYTE b : {0xFF, 0xC4, 0x00, 0x03, 0x00, 0xFF, 0xD9})
        lateDamage.push_back(b);
    for (const Bytes* b : {&huge, &noFrame, &garbage, &lateDamage})
        EXPECT_THROW(LoadJpeg(b->data(), b->size()), EInvalidGraphic);
    // A null buffer of length zero must also throw.
    EXPECT_THROW(LoadJpeg(nullptr, 0), EInvalidGraphic);
}

TEST(PngFile, RoundTripsAndRefusesDamage)
{
    Canvas c(6, 5);
    Picture(c);
    Bytes png = SavePng(c.Bitmap);
    HBITMAP back = LoadPng(png.data(), png.size());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(PixelOf(back, x, y), c.At(x, y));
    DeleteObject(back);
    // Half of the file cuts through the image data chunks.
    Bytes cut(png.begin(), png.begin() + long(png.size() / 2));
    EXPECT_THROW(LoadPng(cut.data(), cut.size()), EInvalidGraphic);
    Bytes wide = png;
    // Offset 16 is the high byte of the width in the IHDR chunk (8-byte signature, 4-byte length,
    // 4-byte type), so the width becomes at least 0x7F000000.
    wide[16] = 0x7F; // width far beyond the cap
    EXPECT_THROW(LoadPng(wide.data(), wide.size()), EInvalidGraphic);
}

TEST(PngFile, AnyDCSavesAsPng)
{
    Canvas c(3, 3, RGB(0, 255, 0));
    const uitest::TempFolder dir;
    std::string file = dir.File("gdi_dc.png");
    ASSERT_TRUE(SaveDCToPng(c.Dc, file));
    // The file is read back with cairo's own PNG reader, independent of LoadPng.
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 3);
    cairo_surface_destroy(s);
}

// An icon file with one 32-bit DIB image (alpha all zero, so the mask decides).
Bytes MakeIcon(int size, bool corrupt = false)
{
    // The DIB header declares twice the height because an icon image stores the colour rows and
    // then the mask rows.
    Bytes img;
    Put32(img, 40);
    Put32(img, unsigned(size));
    Put32(img, unsigned(size * 2));
    Put16(img, 1);
    Put16(img, 32);
    for (int i = 0; i < 6; ++i)
        Put32(img, 0);
    for (int i = 0; i < size * size; ++i)
        Put32(img, 0x00FF0000); // red, no alpha
    // Mask rows are 1 bit per pixel, padded to four bytes: a size of 4 gives 4 bytes per row.
    int maskRow = ((size + 31) / 32) * 4;
    for (int y = 0; y < size; ++y)
        for (int i = 0; i < maskRow; ++i)
            img.push_back(y == 0 && i == 0 ? 0x80 : 0); // bottom row, first pixel transparent
    // The icon directory holds a reserved 0, type 1 and a count of 1. It is followed by one
    // 16-byte entry: width, height, colour count 0, reserved 0, planes 1 and 32 bits.
    Bytes f;
    Put16(f, 0);
    Put16(f, 1);
    Put16(f, 1);
    f.push_back(BYTE(size));
    f.push_back(BYTE(size));
    f.push_back(0);
    f.push_back(0);
    Put16(f, 1);
    Put16(f, 32);
    // When corrupt, the declared image size overstates the data by 1000 bytes, so the image runs
    // past the end of the file.
    Put32(f, unsigned(img.size()) + (corrupt ? 1000 : 0));
    // The image starts right after the 6-byte directory and the single 16-byte entry: 6 + 16 = 22.
    Put32(f, 22);
    f.insert(f.end(), img.begin(), img.end());
    return f;
}

TEST(IcoFile, ReadsImagesWithTheirMask)
{
    Bytes ico = MakeIcon(4);
    std::vector<IconImage> images = LoadIco(ico.data(), ico.size());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Width, 4);
    EXPECT_EQ(images[0].BitCount, 32);
    // The file stores rows bottom-up, so the first stored row, whose first pixel is masked, is row
    // 3 of the 4-row surface.
    cairo_surface_t* s = GetBitmapSurface(images[0].Image);
    auto* row3 = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                  3 * cairo_image_surface_get_stride(s));
    EXPECT_EQ(row3[0], 0u);          // masked out: fully transparent
    // The file's alpha is all zero, yet the unmasked pixel loads as opaque red (0xFFFF0000), so
    // the mask decides coverage.
    EXPECT_EQ(row3[1], 0xFFFF0000u); // opaque red
    DeleteObject(images[0].Image);

    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes badCount = ico;
    // Byte 4 is the low byte of the image count; 255 images are claimed but only one entry exists.
    badCount[4] = 0xFF;
    Bytes badType = ico;
    // Byte 2 is the directory type, set to 7.
    badType[2] = 7;
    // Forty bytes end 18 bytes into the DIB header, which starts at offset 22.
    Bytes cut(ico.begin(), ico.begin() + 40);
    const Case bad[] = {{"size past the end", MakeIcon(4, true)},
                        {"count", badCount},
                        {"type", badType},
                        {"truncated", cut},
                        {"empty", {}}};
    for (const Case& k : bad) {
        SCOPED_TRACE(k.name);
        EXPECT_THROW(LoadIco(k.file.data(), k.file.size()), EInvalidGraphic);
    }
}

} // namespace
