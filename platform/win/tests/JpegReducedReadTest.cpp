// A progressive picture read at a reduced size gives the pixels the whole file gives at that size,
// whatever order its scans come in: files whose DC coefficients are complete in their first scan
// (as many encoders write them), in greyscale, in colour without subsampling and with it.

#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each entry of Scans is a libjpeg jpeg_scan_info: number of components, their indices, the first
// and last coefficient (Ss, Se) and the successive-approximation bits (Ah, Al). For example, {1,
// {0}, 1, 63, 0, 0} carries every AC coefficient of component 0 at full precision. AC scans list
// one component each because progressive JPEG allows AC scans of a single component only.
struct JpegScanScript {
    const char* Name;
    int Components;   // 1 greyscale, 3 colour
    int LumaSampling; // 1 or 2 (each direction)
    std::vector<jpeg_scan_info> Scans;
};

// A picture of w x h whose 8 x 8 blocks all differ (a seeded pattern).
Bytes EncodeJpegWithScans(const JpegScanScript& s, int w, int h)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // jpeg_mem_dest has the library malloc the output buffer and set out and outSize at the
    // finish; the bytes are copied into a Bytes and the buffer released with free.
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = s.Components;
    c.in_color_space = s.Components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults are chosen from in_color_space, so it must be set first; the sampling factors
    // come after because jpeg_set_defaults would overwrite them. With LumaSampling 1, luma is set
    // to 1 x 1, the same as chroma, giving 4:4:4.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    if (s.Components == 3) {
        c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = s.LumaSampling;
        for (int i = 1; i < 3; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    }
    // The script is set after jpeg_set_defaults, which clears scan_info. The vector belongs to s
    // and stays alive through jpeg_finish_compress, where the scans are written.
    c.scan_info = s.Scans.data();
    c.num_scans = int(s.Scans.size());
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(std::size_t(w) * std::size_t(s.Components));
    // A fixed seed gives the same file on every run. There are three values per 8 x 8 block, one
    // per component, and greyscale uses only the first. With w = 512 there are 64 blocks per row,
    // so pixel (17, 9) lies in block 1 * 64 + 2 = 66 and reads values 198 to 200.
    unsigned seed = 12345;
    std::vector<int> blockValue(std::size_t((w + 7) / 8) * std::size_t((h + 7) / 8) * 3);
    for (int& v : blockValue) {
        seed = seed * 1103515245u + 12345u;
        v = int((seed >> 16) % 256);
    }
    // Each jpeg_write_scanlines call takes one row and advances next_scanline by one.
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < s.Components; ++k)
                row[std::size_t(x * s.Components + k)] = std::uint8_t(
                    blockValue[(std::size_t(y / 8) * std::size_t((w + 7) / 8) + std::size_t(x / 8)) * 3 +
                               std::size_t(k)]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes b(out, out + outSize);
    std::free(out);
    return b;
}

// Every scan read, at 1/denom: blue, green, red.
std::vector<std::uint8_t> JpegWholeFileAt(const Bytes& jpeg, unsigned denom, int& w, int& h)
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    // Scaling must be set between jpeg_read_header and jpeg_start_decompress. With denom 8 a 512 x
    // 512 file comes out at 64 x 64.
    jpeg_read_header(&d, TRUE);
    d.scale_num = 1;
    d.scale_denom = denom;
    // JCS_EXT_BGRX gives four bytes a pixel, also for greyscale. Keeping the first three of each
    // leaves blue, green, red triples, the layout that ReducedPixelsOf produces.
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

std::vector<std::uint8_t> ReducedPixelsOf(HBITMAP bmp, int& w, int& h)
{
    // The surface is flushed before its memory is read so that drawing still pending is in the
    // bytes. Rows are addressed by the stride, which may be wider than w * 4.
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

// Each script is encoded at 512 x 512 and read at cells 64, 128 and 256, which match scale
// denominators 8, 4 and 2. The last script splits the DC coefficients with Al = 1 and completes
// them in a refinement scan, so its first scan does not hold them whole.
TEST(JpegReducedRead, PixelsEqualTheWholeFilesWhateverTheScanOrder)
{
    const std::vector<JpegScanScript> scripts = {
        {"grey, DC whole first", 1, 1, {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}}},
        {"grey, DC whole first, AC in two bands",
         1,
         1,
         {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 5, 0, 0}, {1, {0}, 6, 63, 0, 0}}},
        {"colour 4:4:4, DC whole first",
         3,
         1,
         {{3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0}}},
        {"colour 4:2:0, DC whole first",
         3,
         2,
         {{3, {0, 1, 2}, 0, 0, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0}, {1, {0}, 1, 63, 0, 0}}},
        {"grey, DC refined before any AC",
         1,
         1,
         {{1, {0}, 0, 0, 0, 1}, {1, {0}, 0, 0, 1, 0}, {1, {0}, 1, 63, 0, 0}}},
    };
    for (const JpegScanScript& s : scripts) {
        const Bytes file = EncodeJpegWithScans(s, 512, 512);
        for (const auto& [cell, denom] : {std::pair{64, 8u}, std::pair{128, 4u}, std::pair{256, 2u}}) {
            SCOPED_TRACE(std::string(s.Name) + ", cell " + std::to_string(cell));
            int refW = 0, refH = 0, w = 0, h = 0;
            const std::vector<std::uint8_t> reference = JpegWholeFileAt(file, denom, refW, refH);
            HBITMAP bmp = LoadJpeg(file.data(), file.size(), cell, cell);
            const std::vector<std::uint8_t> pixels = ReducedPixelsOf(bmp, w, h);
            DeleteObject(bmp);
            ASSERT_EQ(w, refW);
            ASSERT_EQ(h, refH);
            ASSERT_EQ(pixels.size(), reference.size());
            int most = 0, differing = 0;
            std::size_t at = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                const int d = std::abs(int(pixels[i]) - int(reference[i]));
                differing += d != 0;
                if (d > most) {
                    most = d;
                    at = i;
                }
            }
            // On a mismatch, the index of the largest difference is turned into a position. For
            // example, at = 1545 with w = 64 is value 1545 / 3 = pixel 515, at x = 3, y = 8.
            EXPECT_EQ(most, 0) << differing << " values differ from the whole file's, most by " << most
                               << " at " << at / 3 % std::size_t(w) << ", " << at / 3 / std::size_t(w);
        }
    }
}
