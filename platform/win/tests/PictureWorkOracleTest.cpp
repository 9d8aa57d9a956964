// Hostile JPEG files of every coding, mode, colour layout and scan order, read through every way
// the platform reads them (for a small cell, for a larger one, at full size): the reader's own
// account of its work must cover the least work the file's scans take (an arithmetic-coded block
// costs several Huffman ones, whatever the file's size), stay within the read's budget, and a file
// whose scans cost more than the budget is refused before the work is done, not after it.
// HOSTILE_PICTURE_SIDE (default 512) sets the pictures' side, HOSTILE_PICTURE_REPEATS (default 40)
// how often a repeated scan comes again.

#include "platform/testing/HostilePictures.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/Metafile.h"
#include "platform/win/MetafilePrice.h"
#include "platform/win/Printing.h"
#include "platform/win/TextInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int EnvOr(const char* name, int fallback)
{
    const char* s = std::getenv(name);
    return s && std::atoi(s) > 0 ? std::atoi(s) : fallback;
}

// The reduced size the reader decodes at for a cell (as the decoder's scaling offers it).
int Denominator(int side, int cell)
{
    if (cell <= 0)
        return 1;
    for (int denom = 8; denom > 1; denom /= 2)
        if ((side + denom - 1) / denom >= cell)
            return denom;
    return 1;
}

PictureBudget Tighter(PictureBudget a, const PictureBudget& b)
{
    a.Work = std::min(a.Work, b.Work);
    a.Bytes = std::min(a.Bytes, b.Bytes);
    return a;
}

} // namespace

TEST(PictureWorkOracle, JpegReadsAccountForTheirWorkAndRefuseWhatCostsMoreBeforeDoingIt)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512);
    const int repeats = EnvOr("HOSTILE_PICTURE_REPEATS", 40);
    int loaded = 0, refused = 0;
    for (bool arith : {false, true})
        for (bool dense : {false, true})
            for (int components : {1, 3})
                for (hostile::JpegScript script :
                     {hostile::JpegScript::Sequential, hostile::JpegScript::Progressive,
                      hostile::JpegScript::AcRepeatedRefineLast, hostile::JpegScript::FirstRepeated,
                      hostile::JpegScript::LastRepeated, hostile::JpegScript::RefinementHeavy,
                      hostile::JpegScript::AcOneRepeated}) {
                    hostile::JpegKind kind;
                    kind.Arith = arith;
                    kind.Components = components;
                    kind.Script = script;
                    kind.Repeats = script == hostile::JpegScript::Sequential ||
                                           script == hostile::JpegScript::Progressive ||
                                           script == hostile::JpegScript::RefinementHeavy
                                       ? 0
                                       : repeats;
                    kind.Side = side;
                    kind.Flat = kind.Repeats > 0 && !dense;
                    kind.Dense = dense;
                    const hostile::JpegFile file = hostile::MakeJpeg(kind);
                    const bool progressive = script != hostile::JpegScript::Sequential;
                    // A small cell, larger ones (the largest shows the whole picture), the whole
                    // picture read at its size.
                    for (int cell : {16, side / 4, side, 0}) {
                        SCOPED_TRACE(hostile::KindName(kind) + " for a cell of " + std::to_string(cell));
                        const PictureBudget budget =
                            cell > 0 ? Tighter(CellJpegBudget(cell, cell), FullJpegBudget(side, side))
                                     : FullJpegBudget(side, side);
                        const bool partial = progressive && Denominator(side, cell) > 1;
                        // The output stage at the size decoded, every pixel made.
                        const std::int64_t shown =
                            (side + Denominator(side, cell) - 1) / Denominator(side, cell);
                        const std::int64_t least = hostile::LeastJpegWork(file, arith, progressive, partial) +
                                                   shown * shown * OutputPixelWork64 / 64;
                        PictureReaderTally() = PictureTally{};
                        bool ok = true;
                        try {
                            DeleteObject(LoadJpeg(file.Data.data(), file.Data.size(), cell, cell));
                        } catch (const EInvalidGraphic&) {
                            ok = false;
                        }
                        const PictureTally t = PictureReaderTally();
                        ASSERT_EQ(t.Reads, 1);
                        EXPECT_LE(t.MostWork, budget.Work);
                        EXPECT_LE(t.MostBytes, budget.Bytes);
                        if (ok) {
                            ++loaded;
                            EXPECT_GE(t.Work, least) << "the account leaves out work the scans took";
                            EXPECT_LE(least, budget.Work)
                                << "loaded a file whose scans cost more than its budget";
                        } else {
                            ++refused;
                            EXPECT_EQ(t.Refused, 1);
                            EXPECT_LE(t.Work, budget.Work / 8) << "refused only after doing the work";
                        }
                    }
                }
    // The generator reaches both sides of the budget.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// The file of the report that froze the pickers: grey, arithmetic-coded, progressive, its AC scan
// repeated sixty times and the DC refinement last: refused for a cell of any size and at full size
// before any of its scans is decoded (a larger cell shows no more of the file's work).
TEST(PictureWorkOracle, RepeatedArithmeticScansAreRefusedBeforeTheFirstScan)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512) * 2;
    hostile::JpegKind kind;
    kind.Arith = true;
    kind.Script = hostile::JpegScript::AcRepeatedRefineLast;
    kind.Repeats = 60;
    kind.Side = side;
    kind.Flat = true;
    const hostile::JpegFile file = hostile::MakeJpeg(kind);
    EXPECT_LT(file.Data.size(), std::size_t(side) * 8);
    for (int cell : {16, 128, side / 4, side / 2, side, 0}) {
        SCOPED_TRACE(hostile::KindName(kind) + " for a cell of " + std::to_string(cell));
        PictureReaderTally() = PictureTally{};
        EXPECT_THROW(DeleteObject(LoadJpeg(file.Data.data(), file.Data.size(), cell, cell)), EInvalidGraphic);
        // What was charged is the picture's output alone: no scan.
        const std::int64_t blocks = std::int64_t(side / 8) * (side / 8);
        EXPECT_LE(PictureReaderTally().Work, blocks);
    }
}

// A large grey arithmetic-coded progressive picture of next to no data (its AC scan a few times
// more, the DC refinement last) whose scans cost more than an ordinary picture of its size read
// whole: refused for a cell of any size before its scans (a larger cell shows no more of the
// file's work, only a larger output), and whole.
TEST(PictureWorkOracle, ACellsBudgetDoesNotGrowWithTheCell)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512) * 8;
    hostile::JpegKind kind;
    kind.Arith = true;
    kind.Script = hostile::JpegScript::AcRepeatedRefineLast;
    kind.Repeats = 6;
    kind.Side = side;
    kind.Flat = true;
    const hostile::JpegFile file = hostile::MakeJpeg(kind);
    for (int cell : {128, side / 8, side / 4, 0}) {
        SCOPED_TRACE(hostile::KindName(kind) + " for a cell of " + std::to_string(cell));
        // Only the output at about the cell's size is added to the least cell's budget.
        if (cell > 0)
            EXPECT_LE(CellJpegBudget(cell, cell).Work,
                      CellJpegBudget(128, 128).Work + std::int64_t(cell) * cell * 4 * OutputPixelWork64 / 64);
        PictureReaderTally() = PictureTally{};
        EXPECT_THROW(DeleteObject(LoadJpeg(file.Data.data(), file.Data.size(), cell, cell)), EInvalidGraphic);
        EXPECT_LE(PictureReaderTally().Work, file.BlocksOf[0]) << "refused only after its scans";
    }
}

// Every coefficient of a sequential arithmetic-coded scan present and large: each block is
// priced at all of them (not as a DC scan's block), so the picture is refused before its scan is
// decoded, at full size and for a cell alike (a sequential scan is decoded whole for any size).
TEST(PictureWorkOracle, DenseSequentialArithmeticScanIsPricedAtEveryCoefficient)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512) * 4;
    hostile::JpegKind kind;
    kind.Arith = true;
    kind.Dense = true;
    kind.Side = side;
    const hostile::JpegFile file = hostile::MakeJpeg(kind);
    for (int cell : {0, 128}) {
        SCOPED_TRACE(cell);
        PictureReaderTally() = PictureTally{};
        EXPECT_THROW(DeleteObject(LoadJpeg(file.Data.data(), file.Data.size(), cell, cell)), EInvalidGraphic);
        EXPECT_LE(PictureReaderTally().Work, std::int64_t(side / 8) * (side / 8));
    }
}

// Ordinary arithmetic-coded colour photos (noise, sampled 4:2:0, quality 85) load for a cell and
// at full size as their Huffman-coded forms do: a sequential one of 2048 x 2048 (1.3 MB), a
// progressive one of 1536 x 1536 (0.7 MB; its ten scans cost it four times what its Huffman form
// does). Their blocks are not priced as though every coefficient of each were present and large.
TEST(PictureWorkOracle, OrdinaryArithmeticPhotosLoad)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512);
    const struct {
        hostile::JpegScript Script;
        int Side;
    } photos[] = {{hostile::JpegScript::Sequential, side * 4}, {hostile::JpegScript::Progressive, side * 3}};
    for (const auto& photo : photos)
        for (bool arith : {false, true}) {
            hostile::JpegKind kind;
            kind.Arith = arith;
            kind.Components = 3;
            kind.Script = photo.Script;
            kind.Side = photo.Side;
            const hostile::JpegFile file = hostile::MakeJpeg(kind);
            const bool progressive = photo.Script != hostile::JpegScript::Sequential;
            for (int cell : {32, 0}) {
                SCOPED_TRACE(hostile::KindName(kind) + " for a cell of " + std::to_string(cell));
                PictureReaderTally() = PictureTally{};
                EXPECT_NO_THROW(DeleteObject(LoadJpeg(file.Data.data(), file.Data.size(), cell, cell)));
                EXPECT_GE(PictureReaderTally().Work,
                          hostile::LeastJpegWork(file, arith, progressive, progressive && cell > 0));
            }
        }
}

// A camera's photo: smooth shapes, fine texture and a little sensor noise, coded by the library's
// own encoder with the sampling, quality and coding cameras and editors use.
Bytes CameraPhoto(int width, int height, int sampling, int quality, bool progressive, bool arith)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.comp_info[0].h_samp_factor = sampling == 444 ? 1 : 2;
    c.comp_info[0].v_samp_factor = sampling == 420 ? 2 : 1;
    c.arith_code = arith;
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    std::uint32_t seed = 7;
    while (c.next_scanline < c.image_height) {
        const double y = c.next_scanline;
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) {
                seed = seed * 1103515245u + 12345u;
                const double v =
                    128 + 50 * std::sin(x / (23.0 + k * 7) + y / 41) * std::cos(y / (17.0 + k) - x / 61.0) +
                    30 * std::sin((x + y * k) / 5.3) * std::sin(y / 7.1) + double((seed >> 16) % 7) - 3;
                row[std::size_t(x) * 3 + std::size_t(k)] =
                    static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
            }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    Bytes file(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&c);
    return file;
}

// Cameras' photos of 12 megapixels (more at a larger HOSTILE_PICTURE_SIDE): progressive ones of
// every sampling at the qualities cameras use, and an arithmetic-coded sequential one. A cell
// larger than an eighth of a progressive photo needs nearly all its scans, so each reads in a
// small cell, in cells of mid size and whole, as in a picker, a grid's cells and a preview.
TEST(PictureWorkOracle, CamerasPhotosLoadInEveryCellAndWhole)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512);
    const int width = side * 8, height = side * 6;
    const struct {
        int Sampling, Quality;
        bool Progressive, Arith;
    } photos[] = {
        {444, 95, true, false}, {422, 95, true, false}, {420, 92, true, false}, {420, 90, false, true}};
    for (const auto& p : photos) {
        const Bytes file = CameraPhoto(width, height, p.Sampling, p.Quality, p.Progressive, p.Arith);
        for (const auto& cell :
             {std::pair{128, 128}, std::pair{320, 240}, std::pair{1024, 768}, std::pair{0, 0}}) {
            SCOPED_TRACE(std::to_string(p.Sampling) + " q" + std::to_string(p.Quality) +
                         (p.Progressive ? " progressive" : " sequential") + (p.Arith ? " arithmetic" : "") +
                         " for a cell of " + std::to_string(cell.first) + " x " +
                         std::to_string(cell.second));
            EXPECT_NO_THROW(DeleteObject(LoadJpeg(file.data(), file.size(), cell.first, cell.second)));
        }
    }
}

// Huffman-coded scans whose every coefficient is present, large or small (the most symbols to a
// byte), in every order of scans and with a restart after every unit (the decoder's slowest paths
// for their bytes): each read's account covers the least work their bytes take, beside the blocks'
// visits, for a cell and at full size.
TEST(PictureWorkOracle, HuffmanScansArePricedByTheBytesTheyDecode)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512);
    for (hostile::JpegScript script : {hostile::JpegScript::Sequential, hostile::JpegScript::Progressive,
                                       hostile::JpegScript::RefinementHeavy})
        for (int restart : {0, 1})
            for (bool faint : {false, true}) {
                hostile::JpegKind kind;
                kind.Components = 3;
                kind.Script = script;
                kind.Side = side;
                kind.Dense = true;
                kind.Faint = faint;
                kind.RestartEvery = restart;
                const hostile::JpegFile file = hostile::MakeJpeg(kind);
                const bool progressive = script != hostile::JpegScript::Sequential;
                std::int64_t bytes = 0;
                for (const hostile::JpegScan& s : file.Scans)
                    bytes += s.Bytes;
                // Nearly all of the file is scan data.
                ASSERT_GT(bytes, std::int64_t(file.Data.size()) * 9 / 10);
                for (int cell : {32, 0}) {
                    SCOPED_TRACE(hostile::KindName(kind) + " for a cell of " + std::to_string(cell));
                    const bool partial = progressive && Denominator(side, cell) > 1;
                    PictureReaderTally() = PictureTally{};
                    DeleteObject(LoadJpeg(file.Data.data(), file.Data.size(), cell, cell));
                    EXPECT_GE(PictureReaderTally().Work,
                              hostile::LeastJpegWork(file, false, progressive, partial));
                }
            }
}

// Every AC coefficient of a colour picture present and large, each band sent from its top bit
// down a bit a scan: a file of a photo's size whose refinements cost several times its blocks'
// visits, refused for a cell before its first scan is decoded.
TEST(PictureWorkOracle, DenseRefinedHuffmanScansAreRefusedBeforeTheFirstScan)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512) * 4;
    hostile::JpegKind kind;
    kind.Components = 3;
    kind.Script = hostile::JpegScript::RefinementHeavy;
    kind.Side = side;
    kind.Dense = true;
    const hostile::JpegFile file = hostile::MakeJpeg(kind);
    PictureReaderTally() = PictureTally{};
    EXPECT_THROW(DeleteObject(LoadJpeg(file.Data.data(), file.Data.size(), 128, 128)), EInvalidGraphic);
    // What was charged is the picture's output alone: no scan.
    EXPECT_LE(PictureReaderTally().Work, std::int64_t(side / 8) * (side / 8) * 3 / 2);
}

// A flat grey progressive picture whose first AC coefficient alone comes 61 times between the DC
// scan and its refinement: next to no data, but every scan visits each of its blocks on 16 MB of
// coefficients, more than the processor's caches keep, where a visit costs twice what it does on
// a photo's. Refused for a cell before its first scan.
TEST(PictureWorkOracle, RepeatedVisitsOfCoefficientsPastTheCachesAreRefusedBeforeTheFirstScan)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512) * 8;
    hostile::JpegKind kind;
    kind.Script = hostile::JpegScript::AcOneRepeated;
    kind.Repeats = 60;
    kind.Side = side;
    kind.Flat = true;
    const hostile::JpegFile file = hostile::MakeJpeg(kind);
    EXPECT_LT(file.Data.size(), std::size_t(side) * 32);
    for (int cell : {32, 128}) {
        SCOPED_TRACE(hostile::KindName(kind) + " for a cell of " + std::to_string(cell));
        PictureReaderTally() = PictureTally{};
        EXPECT_THROW(DeleteObject(LoadJpeg(file.Data.data(), file.Data.size(), cell, cell)), EInvalidGraphic);
        // What was charged is the picture's output alone: no scan.
        EXPECT_LE(PictureReaderTally().Work, file.BlocksOf[0]);
    }
}

// Bytes between segments that the decoder passes over on its way to the next marker (junk, an FF
// followed by a zero, fill FFs, markers without a length, a comment whose length is under two)
// put before the first scan of a costly file: the reader finds the scans as the decoder does, so
// the file is still refused before its first scan, and an ordinary file with the same bytes in it
// still loads (the bytes really are passed over).
TEST(PictureWorkOracle, BytesTheDecoderPassesOverDoNotHideTheScansAfterThem)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512);
    const Bytes inserts[] = {
        {0xFF, 0x00, 0xFE, 0xFE},                   // the report's: junk that reads like a marker
        {0xFF, 0x00},                               // an FF and a zero alone
        {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00}, // several, and fill before a zero
        {0x12, 0x34, 0xFE, 0xFF, 0x00, 0x00, 0x02}, // plain junk
        {0xFF, 0xFF, 0xFF},                         // fill before the scan's marker
        {0xFF, 0xD3, 0xFF, 0x01},                   // a restart and a TEM between segments
        {0xFF, 0xFE, 0x00, 0x00},                   // a comment of length zero
        {0xFF, 0xFE, 0x00, 0x01, 0xFF, 0x00},       // of length one, then junk
    };
    auto withInsert = [](const Bytes& file, const Bytes& insert) {
        const std::vector<std::size_t> starts = hostile::detail::ScanStarts(file);
        Bytes out(file.begin(), file.begin() + std::ptrdiff_t(starts.at(0)));
        out.insert(out.end(), insert.begin(), insert.end());
        out.insert(out.end(), file.begin() + std::ptrdiff_t(starts[0]), file.end());
        return out;
    };
    hostile::JpegKind photo;
    photo.Components = 3;
    photo.Script = hostile::JpegScript::Progressive;
    photo.Side = side;
    hostile::JpegKind arith; // the report's shape: grey, arithmetic-coded, an AC scan repeated
    arith.Arith = true;
    arith.Script = hostile::JpegScript::AcRepeatedRefineLast;
    arith.Repeats = 60;
    arith.Side = side * 2;
    arith.Flat = true;
    hostile::JpegKind huffman;
    huffman.Components = 3;
    huffman.Script = hostile::JpegScript::RefinementHeavy;
    huffman.Side = side * 4;
    huffman.Dense = true;
    const Bytes ordinary = hostile::MakeJpeg(photo).Data;
    const hostile::JpegFile costly[] = {hostile::MakeJpeg(arith), hostile::MakeJpeg(huffman)};
    for (const Bytes& insert : inserts) {
        SCOPED_TRACE("inserted " + std::to_string(insert.size()) + " bytes starting " +
                     std::to_string(insert[0]) + " " + std::to_string(insert[1]));
        const Bytes plain = withInsert(ordinary, insert);
        EXPECT_NO_THROW(DeleteObject(LoadJpeg(plain.data(), plain.size(), 32, 32)));
        for (const hostile::JpegFile& file : costly) {
            const Bytes data = withInsert(file.Data, insert);
            const std::int64_t blocks = file.BlocksOf[0] + file.BlocksOf[1] + file.BlocksOf[2];
            PictureReaderTally() = PictureTally{};
            EXPECT_THROW(DeleteObject(LoadJpeg(data.data(), data.size(), 128, 128)), EInvalidGraphic);
            // What was charged is the picture's output alone: no scan.
            EXPECT_LE(PictureReaderTally().Work, blocks * 3 / 2);
        }
    }
}

// PNG files of every depth, colour layout and filter, plain and interlaced, read for a small cell
// and at full size: the account covers the least work their rows take as stored (a 16-bit
// RGBA row unfiltered by Paeth costs twice an 8-bit one's, three times an unfiltered 8-bit RGB
// one's), stays within the read's budget, and a file whose rows cost more than a cell's budget
// is refused before any row is inflated.
TEST(PictureWorkOracle, PngReadsArePricedByTheirRowsAsStoredAndRefuseWhatCostsMoreBeforeDoingIt)
{
    using hostile::PngFilter;
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512);
    const struct {
        int Depth;
        bool Alpha, Grey;
        PngFilter Filter;
        bool Interlaced;
    } kinds[] = {
        {8, false, false, PngFilter::None, false},  {8, true, false, PngFilter::Paeth, false},
        {16, true, false, PngFilter::Paeth, false}, {16, false, false, PngFilter::Sub, false},
        {16, true, true, PngFilter::Paeth, false},  {8, true, false, PngFilter::Paeth, true},
        {16, true, false, PngFilter::Paeth, true},  {1, false, true, PngFilter::None, true},
    };
    int loaded = 0, refused = 0;
    for (const auto& k : kinds)
        // An ordinary size, and one of the report's whose rows cost more than a small cell's budget.
        for (const int kindSide : {side, 4096})
            for (int cell : {32, 0}) {
                if (kindSide > side && cell == 0)
                    continue; // read whole at full size: seconds under the sanitizers
                const hostile::PngKind kind{k.Depth, k.Alpha, k.Grey, k.Filter, k.Interlaced, kindSide};
                SCOPED_TRACE(hostile::KindName(kind) + " for a cell of " + std::to_string(cell));
                const Bytes file = hostile::MakePng(kind);
                // At full size a PNG may spend its rows' price, known from its header, beside
                // what reading a picture of its size takes: only a cell's budget bounds it here.
                const PictureBudget budget = cell > 0 ? CellPictureBudget(cell, cell) : PictureBudget{};
                const std::int64_t least = hostile::LeastPngWork(kind);
                PictureReaderTally() = PictureTally{};
                const std::int64_t rowsBefore = gdi::PngRowsDecoded();
                bool ok = true;
                try {
                    DeleteObject(LoadPng(file.data(), file.size(), cell, cell));
                } catch (const EInvalidGraphic&) {
                    ok = false;
                }
                const PictureTally t = PictureReaderTally();
                ASSERT_EQ(t.Reads, 1);
                if (cell > 0)
                    EXPECT_LE(t.MostWork, budget.Work);
                if (ok) {
                    ++loaded;
                    EXPECT_GE(t.Work, least) << "the account leaves out work the rows took";
                    if (!kind.Interlaced)
                        EXPECT_EQ(gdi::PngRowsDecoded() - rowsBefore, kindSide);
                    if (cell > 0)
                        EXPECT_LE(least, budget.Work) << "loaded a file whose rows cost more than its budget";
                } else {
                    ++refused;
                    EXPECT_EQ(t.Refused, 1);
                    // What was charged is the file's bytes read up to the refusal: no row.
                    EXPECT_LE(t.Work, std::int64_t(file.size()) / 8 + 64)
                        << "refused only after doing the work";
                    EXPECT_EQ(gdi::PngRowsDecoded(), rowsBefore) << "rows decoded before the refusal";
                    // Rows are priced at the dearest filter before it is known: a row of another
                    // filter may cost a little over a third of its price, never less.
                    EXPECT_GT(least, budget.Work / 3) << "refused a file costing well within its budget";
                }
            }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// Bit-field pixels of 16 and 32 bits whose masks are one high bit each (the longest to find the
// start of, their bit spread over a whole byte): each mask is worked out once for the picture,
// not for each pixel, whether it is read whole or for a cell, and each pixel's bit still gives a
// whole colour or none.
TEST(PictureWorkOracle, BitFieldMasksAreWorkedOutOnceAPicture)
{
    const int side = 256;
    for (int bits : {16, 32})
        for (int cell : {0, 32}) {
            SCOPED_TRACE(std::to_string(bits) + " bits for a cell of " + std::to_string(cell));
            const Bytes file = hostile::HighBitFieldsBmp(side, bits);
            const std::int64_t before = gdi::MasksWorkedOut();
            HBITMAP bmp = LoadBmp(file.data(), file.size(), cell, cell);
            EXPECT_LE(gdi::MasksWorkedOut() - before, 3) << "masks worked out again for pixels";
            if (cell > 0) {
                DeleteObject(bmp);
                continue;
            }
            // Every pixel's colour from its own bits: 0 or 255 in each channel.
            cairo_surface_t* s = GetBitmapSurface(bmp);
            ASSERT_TRUE(s);
            cairo_surface_flush(s);
            const unsigned char* data = cairo_image_surface_get_data(s);
            const int stride = cairo_image_surface_get_stride(s);
            const std::size_t fileStride = std::size_t(side) * std::size_t(bits) / 8;
            const std::uint8_t* pixels = file.data() + 14 + 40 + 12;
            int wrong = 0;
            for (int y = 0; y < side; y += 17)
                for (int x = 0; x < side; x += 13) {
                    const std::uint8_t* p =
                        pixels + std::size_t(side - 1 - y) * fileStride + std::size_t(x) * bits / 8;
                    const unsigned top = p[bits / 8 - 1]; // the byte of the three high bits
                    const std::uint32_t want = 0xFF000000u | (top & 0x80 ? 0xFF0000u : 0) |
                                               (top & 0x40 ? 0xFF00u : 0) | (top & 0x20 ? 0xFFu : 0);
                    wrong +=
                        reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride)[x] != want;
                }
            EXPECT_EQ(wrong, 0);
            DeleteObject(bmp);
        }
}

// An OS/2 bitmap's height is an unsigned word and its rows always run bottom up: a height past
// the signed range is refused, not read as a top-down picture of another height.
TEST(PictureWorkOracle, CoreHeaderBitmapTallerThanTheSignedRangeIsRefused)
{
    auto coreBmp = [](unsigned height) {
        Bytes b{'B', 'M'};
        auto put16 = [&](unsigned v) {
            b.push_back(std::uint8_t(v));
            b.push_back(std::uint8_t(v >> 8));
        };
        const unsigned off = 14 + 12 + 6;
        const unsigned pixels = 4 * height;
        put16((off + pixels) & 0xFFFF);
        put16((off + pixels) >> 16);
        put16(0);
        put16(0);
        put16(off);
        put16(0);
        put16(12);
        put16(0);
        put16(8);      // width
        put16(height); // height
        put16(1);      // planes
        put16(1);      // bits a pixel
        b.insert(b.end(), {0, 0, 0, 255, 255, 255});
        b.resize(b.size() + pixels, 0x55);
        return b;
    };
    for (unsigned height : {32768u, 40000u, 65535u}) {
        SCOPED_TRACE(height);
        const Bytes file = coreBmp(height);
        EXPECT_THROW(DeleteObject(LoadBmp(file.data(), file.size())), EInvalidGraphic);
        EXPECT_THROW(DeleteObject(LoadBmp(file.data(), file.size(), 32, 32)), EInvalidGraphic);
    }
    const Bytes tall = coreBmp(32767);
    HBITMAP bmp = LoadBmp(tall.data(), tall.size());
    BITMAP info{};
    GetObject(bmp, sizeof info, &info);
    EXPECT_EQ(info.bmHeight, 32767);
    DeleteObject(bmp);
}

namespace {

// What the platform's own metafiles (the pages of previews and printing) hold: Records shapes
// drawn over the whole of a picture Side pixels square, or one line or outline of Records
// vertices.
enum class Drawn { Rectangles, Ellipses, WideLine, WideMitredLine, WideCurve, WideArcs, Zigzag };

const char* DrawnName(Drawn d)
{
    static const char* const names[] = {
        "rectangles",          "ellipses",  "wide line vertices",     "wide mitred line vertices",
        "wide curve segments", "wide arcs", "zigzag polygon vertices"};
    return names[int(d)];
}

// The least a join of a wide pen of `pen` device pixels was measured to cost, in units of what
// filling the frame costs (BM_MetafileDrawPrice, release build: a mitred join of a pen of 2, 8 and
// 64 pixels took 2.5, 4.4 and 19 us where 64 pixels filled take 77 ns; round joins more).
double LeastJoinWork(int pen)
{
    return 24 + 3.5 * pen;
}

HENHMETAFILE Record(Drawn d, int records, int side, int pen)
{
    const RECT picture{0, 0, side * 2540 / 96, side * 2540 / 96};
    HDC rec = CreateEnhMetaFile(nullptr, nullptr, &picture, nullptr);
    LOGBRUSH brush{BS_SOLID, RGB(0, 0, 200), 0};
    HPEN p = d == Drawn::WideMitredLine
                 ? ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_MITER, DWORD(pen), &brush, 0, nullptr)
                 : CreatePen(PS_SOLID, d == Drawn::Zigzag ? 1 : pen, RGB(0, 0, 200));
    HGDIOBJ old = SelectObject(rec, p);
    std::vector<POINT> pts;
    switch (d) {
    case Drawn::Rectangles:
    case Drawn::Ellipses:
        for (int i = 0; i < records; ++i)
            d == Drawn::Ellipses ? Ellipse(rec, 0, 0, side, side) : Rectangle(rec, 0, 0, side, side);
        break;
    case Drawn::WideLine:
    case Drawn::WideMitredLine:
        // Short steps along the top rows: every join on the same rows.
        for (int i = 0; i < records; ++i)
            pts.push_back({LONG(i % side), LONG(2 * (i % 2))});
        Polyline(rec, pts.data(), int(pts.size()));
        break;
    case Drawn::WideCurve:
        // Each segment's control points far apart: the curve is flattened into many points.
        pts.push_back({0, 0});
        for (int i = 0; i < records; ++i) {
            pts.push_back({LONG(side), LONG(side)});
            pts.push_back({0, LONG(side)});
            pts.push_back({LONG(i % 2 ? 0 : side), 0});
        }
        PolyBezier(rec, pts.data(), DWORD(pts.size()));
        break;
    case Drawn::WideArcs:
        for (int i = 0; i < records; ++i)
            Arc(rec, 0, 0, side, side, side, side / 2, side, side / 2 + 1);
        break;
    case Drawn::Zigzag:
        for (int i = 0; i < records; ++i)
            pts.push_back(
                {LONG(std::int64_t(i) * (side - 1) / std::max(records - 1, 1)), LONG(i % 2 ? side - 1 : 0)});
        Polygon(rec, pts.data(), int(pts.size()));
        break;
    }
    SelectObject(rec, old);
    DeleteObject(p);
    return CloseEnhMetaFile(rec);
}

// The least work, in units of 64 pixels filled, of drawing what Record records into a frame of
// frameSide pixels: the frame's area each filled shape covers, and for lines and outlines what
// their joins and edges were measured to cost (see BM_MetafileDrawPrice).
std::int64_t LeastDrawnWork(Drawn d, int records, int side, int frameSide, int pen)
{
    const double scale = double(frameSide) / side;
    const std::int64_t area = std::int64_t(frameSide) * frameSide;
    const int devicePen = std::max(1, int(std::lround(pen * scale)));
    // A thin line's vertex: a record's unit at least.
    const double join = devicePen > 1 ? LeastJoinWork(devicePen) : 1;
    switch (d) {
    case Drawn::Rectangles:
        return records * area / 64;
    case Drawn::Ellipses:
        return records * area * 3 / 4 / 64;
    case Drawn::WideLine:
    case Drawn::WideMitredLine:
        return std::int64_t(records * join);
    case Drawn::WideCurve:
        // Each segment flattened into a point for every three pixels of its control points' path
        // (at least 3.4 frames long), at most 64.
        return std::int64_t(records * std::clamp(frameSide * 3.4 / 3, 2.0, 64.0) * join);
    case Drawn::WideArcs: {
        // An arc of the whole ellipse runs through (rx + ry) * pi points, at most 720.
        const double points = std::clamp(frameSide * 3.14159 / 2, 4.0, 720.0);
        return std::int64_t(records * points * join);
    }
    case Drawn::Zigzag:
        // The rows each edge crosses, and the pixels its thin outline steps through (a unit each
        // at least: see CostlyRecordsArePricedByWhatTheyHold).
        return std::int64_t(records) * frameSide / 4 + std::int64_t(records) * (frameSide - 1);
    }
    return 0;
}

} // namespace

// The platform's own metafiles played into a frame (as previews and printing play pages): each
// play is priced for the frame it is drawn into, within that frame's budget; the account covers
// the least work the records take there (the frame's area each shape covers, the joins of a wide
// pen at what they really cost, the rows each edge of a fill crosses); and a picture costing more
// is refused before any record is drawn, a smaller frame costing what its own area is worth.
TEST(PictureWorkOracle, MetafilePlaysArePricedByTheWorkTheyDoInTheirFrame)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512) / 2;
    int played = 0, refused = 0;
    for (Drawn d : {Drawn::Rectangles, Drawn::Ellipses, Drawn::WideLine, Drawn::WideMitredLine,
                    Drawn::WideCurve, Drawn::WideArcs, Drawn::Zigzag})
        for (int pen : {4, 40})
            for (int records : {2, 40, 400})
                for (int frameSide : {side, side / 8}) {
                    if ((d == Drawn::Rectangles || d == Drawn::Ellipses || d == Drawn::Zigzag) && pen != 4)
                        continue;
                    SCOPED_TRACE(std::to_string(records) + " " + DrawnName(d) + " of a pen of " +
                                 std::to_string(pen) + " in a frame of " + std::to_string(frameSide));
                    HENHMETAFILE mf = Record(d, records, side, pen);
                    ASSERT_NE(mf, nullptr);
                    HDC dc = CreateCompatibleDC(nullptr);
                    HBITMAP bitmap = CreateCompatibleBitmap(dc, frameSide, frameSide);
                    HGDIOBJ old = SelectObject(dc, bitmap);
                    const RECT frame{0, 0, frameSide, frameSide};
                    PictureReaderTally() = PictureTally{};
                    const bool ok = PlayEnhMetaFile(dc, mf, &frame);
                    const PictureTally t = PictureReaderTally();
                    bool untouched = true;
                    for (int x = 0; x < frameSide; x += 3)
                        for (int y : {1, frameSide / 2})
                            untouched = untouched && GetPixel(dc, x, y) == RGB(0, 0, 0);
                    SelectObject(dc, old);
                    DeleteObject(bitmap);
                    DeleteDC(dc);
                    DeleteEnhMetaFile(mf);
                    const std::int64_t least = LeastDrawnWork(d, records, side, frameSide, pen);
                    const std::int64_t budget = MetafileBudget(frameSide, frameSide).Work;
                    ASSERT_EQ(t.Reads, 1) << "played without being priced";
                    EXPECT_LE(t.MostWork, budget);
                    if (ok) {
                        ++played;
                        EXPECT_GE(t.Work, least) << "the account leaves out work the records did";
                    } else {
                        ++refused;
                        // Joins are priced at their slowest path (crowded on the same rows, as
                        // these are): up to some twenty times a short line's least.
                        const bool joins =
                            d != Drawn::Rectangles && d != Drawn::Ellipses && d != Drawn::Zigzag;
                        EXPECT_GT(least * (joins ? 24 : 4), budget) << "refused a picture its frame affords";
                        EXPECT_EQ(t.Refused, 1);
                        EXPECT_EQ(t.Work, 0) << "refused only after drawing";
                        EXPECT_TRUE(untouched) << "drawn though refused";
                    }
                }
    EXPECT_GT(played, 0);
    EXPECT_GT(refused, 0);
}

namespace {

// Hostile pictures of records whose cost grows with what they hold, not with their number: a
// gradient of many rectangles or triangles over the whole picture, a clip region of crossing
// strips, strips excluded from the clip one by one, states saved over and over with such a clip,
// a path made with a thin pen and stroked with a wide one, and a thin zigzag whose every edge
// crosses the whole picture.
enum class Costly {
    GradientRects,
    GradientTriangles,
    ClipRegion,
    ExcludedStrips,
    SavedStates,
    PathStrokedWide,
    ThinZigzag
};

const char* CostlyName(Costly c)
{
    static const char* const names[] = {
        "gradient rectangles", "gradient triangles",         "clip region strips", "strips excluded",
        "states saved",        "path vertices stroked wide", "thin zigzag edges"};
    return names[int(c)];
}

// Strip i of n crossing strips over a picture `side` square: horizontal and vertical by turns.
RECT Strip(int i, int n, int side)
{
    const int step = std::max(2, 2 * side / std::max(n, 1)), at = (i / 2) * step % side;
    return i % 2 ? RECT{at, 0, at + 1, side} : RECT{0, at, side, at + 1};
}

int RectCount(HRGN rgn)
{
    return GetRegionRects(rgn, nullptr, 0);
}

HENHMETAFILE RecordCostly(Costly c, int n, int side, int pen)
{
    const RECT picture{0, 0, side * 2540 / 96, side * 2540 / 96};
    HDC rec = CreateEnhMetaFile(nullptr, nullptr, &picture, nullptr);
    switch (c) {
    case Costly::GradientRects:
    case Costly::GradientTriangles: {
        // One record of n pieces, each over the whole picture.
        std::vector<TRIVERTEX> v;
        std::vector<GRADIENT_RECT> rects;
        std::vector<GRADIENT_TRIANGLE> tris;
        for (int i = 0; i < n; ++i) {
            const ULONG at = ULONG(v.size());
            v.push_back({0, 0, 0xFF00, 0, 0, 0});
            v.push_back({side, side, 0, 0xFF00, 0, 0});
            v.push_back({0, side, 0, 0, 0xFF00, 0});
            rects.push_back({at, at + 1});
            tris.push_back({at, at + 1, at + 2});
        }
        if (c == Costly::GradientRects)
            GradientFill(rec, v.data(), ULONG(v.size()), rects.data(), ULONG(n), GRADIENT_FILL_RECT_H);
        else
            GradientFill(rec, v.data(), ULONG(v.size()), tris.data(), ULONG(n), GRADIENT_FILL_TRIANGLE);
        break;
    }
    case Costly::ClipRegion: {
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        for (int i = 0; i < n; ++i) {
            const RECT r = Strip(i, n, side);
            HRGN one = CreateRectRgnIndirect(&r);
            CombineRgn(clip, clip, one, RGN_OR);
            DeleteObject(one);
        }
        SelectClipRgn(rec, clip);
        DeleteObject(clip);
        SetPixel(rec, 0, 0, RGB(0, 0, 200));
        break;
    }
    case Costly::ExcludedStrips:
    case Costly::SavedStates: {
        const int strips = c == Costly::ExcludedStrips ? n : 40;
        for (int i = 0; i < strips; ++i) {
            const RECT r = Strip(i, strips, side);
            ExcludeClipRect(rec, r.Left, r.Top, r.Right, r.Bottom);
        }
        if (c == Costly::SavedStates)
            for (int i = 0; i < n; ++i)
                SaveDC(rec);
        SetPixel(rec, 0, 0, RGB(0, 0, 200));
        break;
    }
    case Costly::PathStrokedWide: {
        // Made with a thin pen along the top rows, stroked with a wide one selected after.
        std::vector<POINT> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back({LONG(i % side), LONG(2 * (i % 2))});
        BeginPath(rec);
        Polyline(rec, pts.data(), int(pts.size()));
        EndPath(rec);
        HPEN wide = CreatePen(PS_SOLID, pen, RGB(0, 0, 200));
        HGDIOBJ old = SelectObject(rec, wide);
        StrokePath(rec);
        SelectObject(rec, old);
        DeleteObject(wide);
        break;
    }
    case Costly::ThinZigzag: {
        std::vector<POINT> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back(
                {LONG(std::int64_t(i) * (side - 1) / std::max(n - 1, 1)), LONG(i % 2 ? side - 1 : 0)});
        Polyline(rec, pts.data(), int(pts.size()));
        break;
    }
    }
    return CloseEnhMetaFile(rec);
}

// The least work, in units of 64 pixels filled, drawing what RecordCostly records takes in a frame
// of frameSide pixels, and how far above it the price may stand as a bound on the worst case of
// such records must (the clip's, priced by what such records may build, not by what these build).
struct LeastWork {
    std::int64_t Work = 0;
    double Slack = 4;
};

LeastWork LeastCostlyWork(Costly c, int n, int side, int frameSide, int pen)
{
    const double scale = double(frameSide) / side;
    const double area = double(frameSide) * frameSide;
    // The clip the strips make in the frame, after each one (as the target's device maps them).
    auto excluded = [&](int strips, std::vector<int>& after) {
        HRGN clip = CreateRectRgn(0, 0, frameSide, frameSide);
        for (int i = 0; i < strips; ++i) {
            const RECT r = Strip(i, strips, side);
            HRGN one = CreateRectRgn(int(std::lround(r.Left * scale)), int(std::lround(r.Top * scale)),
                                     int(std::lround(r.Right * scale)), int(std::lround(r.Bottom * scale)));
            CombineRgn(clip, clip, one, RGN_DIFF);
            DeleteObject(one);
            after.push_back(RectCount(clip));
        }
        DeleteObject(clip);
    };
    switch (c) {
    case Costly::GradientRects:
        // Each pixel's colour computed: measured at 6.8 times a pixel filled or more.
        return {std::int64_t(n * (area / 64 * 4 + 1)), 4};
    case Costly::GradientTriangles:
        return {std::int64_t(n * (area / 2 / 64 * 4 + 1)), 8};
    case Costly::ClipRegion: {
        // The rectangles recorded joined into one region: each rectangle of the region visited
        // (some 2 ns, 64 to a unit at least), and a region made for each rectangle recorded
        // (its allocations, some 200 ns).
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        for (int i = 0; i < n; ++i) {
            const RECT r = Strip(i, n, side);
            HRGN one = CreateRectRgnIndirect(&r);
            CombineRgn(clip, clip, one, RGN_OR);
            DeleteObject(one);
        }
        const double rects = RectCount(clip);
        DeleteObject(clip);
        // (The price bounds the region such records may build by joining their rectangles in
        // pairs, every level of the joining walking them all: up to some hundred times this.)
        return {std::int64_t(16 * n + rects / 64), 128};
    }
    case Costly::ExcludedStrips: {
        // Each strip excluded walks the clip as it stood.
        std::vector<int> after;
        excluded(n, after);
        double visits = 0;
        for (int spans : after)
            visits += spans;
        return {std::int64_t(n + visits / 64), 64};
    }
    case Costly::SavedStates: {
        // The strips excluded as above, then each state saved sharing the clip: its objects
        // copied, some 100 ns.
        std::vector<int> after;
        excluded(40, after);
        double visits = 0;
        for (int spans : after)
            visits += spans;
        return {std::int64_t(40 + visits / 64 + 4 * n), 64};
    }
    case Costly::PathStrokedWide: {
        const int devicePen = std::max(1, int(std::lround(pen * scale)));
        // Joins are priced at their slowest path (round ones, crowded on the same rows), up to
        // some ten times the least of a short line's.
        return {std::int64_t(n * (devicePen > 1 ? LeastJoinWork(devicePen) : 1)), 12};
    }
    case Costly::ThinZigzag:
        // Each pixel a thin pen steps through, painted as it is stepped on: some 4 ns, a third
        // of a unit.
        return {std::int64_t(double(n - 1) * (frameSide - 1) / 3), 8};
    }
    return {};
}

} // namespace

// Records priced by what they hold: a gradient by its pieces' pixels, a clip by the region it
// builds and walks, a path's stroke by the pen that strokes
// it, a thin line by the pixels it steps through. Each picture played is priced at least at the
// least work its records take in the frame (the work bound of the play), within the frame's
// budget; one costing more is refused before any record is drawn.
TEST(PictureWorkOracle, CostlyRecordsArePricedByWhatTheyHold)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512) / 2;
    int played = 0, refused = 0;
    for (Costly c :
         {Costly::GradientRects, Costly::GradientTriangles, Costly::ClipRegion, Costly::ExcludedStrips,
          Costly::SavedStates, Costly::PathStrokedWide, Costly::ThinZigzag})
        for (int n : {2, 20, 200})
            for (int frameSide : {side, side / 8}) {
                const int pen = 40;
                SCOPED_TRACE(std::to_string(n) + " " + CostlyName(c) + " in a frame of " +
                             std::to_string(frameSide));
                HENHMETAFILE mf = RecordCostly(c, n, side, pen);
                ASSERT_NE(mf, nullptr);
                HDC dc = CreateCompatibleDC(nullptr);
                HBITMAP bitmap = CreateCompatibleBitmap(dc, frameSide, frameSide);
                HGDIOBJ old = SelectObject(dc, bitmap);
                const RECT frame{0, 0, frameSide, frameSide};
                PictureReaderTally() = PictureTally{};
                const bool ok = PlayEnhMetaFile(dc, mf, &frame);
                const PictureTally t = PictureReaderTally();
                bool untouched = true;
                for (int x = 0; x < frameSide; x += 3)
                    for (int y : {0, 1, frameSide / 2})
                        untouched = untouched && GetPixel(dc, x, y) == RGB(0, 0, 0);
                SelectObject(dc, old);
                DeleteObject(bitmap);
                DeleteDC(dc);
                DeleteEnhMetaFile(mf);
                const LeastWork least = LeastCostlyWork(c, n, side, frameSide, pen);
                const std::int64_t budget = MetafileBudget(frameSide, frameSide).Work;
                ASSERT_EQ(t.Reads, 1) << "played without being priced";
                EXPECT_LE(t.MostWork, budget);
                if (ok) {
                    ++played;
                    EXPECT_GE(t.Work, least.Work) << "the account leaves out work the records did";
                } else {
                    ++refused;
                    EXPECT_GT(double(least.Work) * least.Slack, double(budget))
                        << "refused a picture its frame affords";
                    EXPECT_EQ(t.Refused, 1);
                    EXPECT_EQ(t.Work, 0) << "refused only after drawing";
                    EXPECT_TRUE(untouched) << "drawn though refused";
                }
                DeleteEnhMetaFile(mf);
            }
    EXPECT_GT(played, 0);
    EXPECT_GT(refused, 0);
}

namespace {

// Pictures of text whose cost grows with what the text makes, not with its records: big glyphs
// ("WMWMWMW" in a font of the picture's height, every glyph at the same place), a font of a size
// of its own for each character drawn, a long text wrapped into a box of 4 x 4 pixels, and the
// many small labels of an ordinary chart, a line made into a path and stroked with a wide pen, and
// a line drawn glyph by glyph at advances given (as a rich edit writes its text).
enum class Texty {
    BigGlyphs,
    FontSwitches,
    LongWrappedText,
    ChartLabels,
    StrokedPath,
    GlyphByGlyph,
    TinyLine,
    Bidi,
    ScriptsAtSizes,
    UnknownFaces,
    BidiControls,
    HebrewCharset,
    ClippedText,
    HugeGlyph,
    SupplementaryBidi,
    Escapements,
    LettersTheFaceLacksByTurns,
    RotatedLines,
    LanguagesAtFourSizes
};

const char* TextyName(Texty t)
{
    static const char* const names[] = {"records of big glyphs",
                                        "fonts of a size of their own",
                                        "hundreds of characters wrapped into 4 x 4",
                                        "chart labels",
                                        "lines made a path and stroked wide",
                                        "lines drawn glyph by glyph",
                                        "a line in a font of a pixel",
                                        "Hebrew and Latin by turns",
                                        "lines of scripts the face lacks, each at a size of its own",
                                        "a character in each of many unknown faces",
                                        "right-to-left marks and embeddings between Latin letters",
                                        "bytes of a Hebrew charset between Latin letters",
                                        "text under a checkerboard clip",
                                        "a glyph of a huge em",
                                        "right-to-left letters of a far plane",
                                        "lines each at an escapement of its own",
                                        "Latin letters by turns with letters the face lacks",
                                        "lines all at one escapement",
                                        "lines of Latin, Greek and Cyrillic words at four sizes"};
    return names[int(t)];
}

// Draws the text of `kind` (n records, or n hundred characters) on dc over side logical pixels, in
// fonts of the width and weight `fresh` makes (fonts of a width never drawn with before are
// realised anew, and those of a weight never drawn with matched anew at their size).
void DrawTexty(HDC dc, Texty kind, int n, int side, int fresh)
{
    const int weight = 100 + fresh % 900;
    auto font = [&](int height) {
        return CreateFont(height, fresh, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    };
    HGDIOBJ old = GetCurrentObject(dc, OBJ_FONT);
    switch (kind) {
    case Texty::ScriptsAtSizes:
    case Texty::UnknownFaces:
        n = kind == Texty::UnknownFaces ? n : std::max(1, n / 20);
        // Georgian, Armenian, Thai, Devanagari, Ethiopic, Cherokee, Tibetan, Malayalam, Tamil,
        // Khmer, Kannada and Myanmar: a fallback font each.
        for (int i = 0; i < n; ++i) {
            const std::string face = kind == Texty::UnknownFaces
                                         ? "Unknown " + std::to_string(fresh * 1000 + i)
                                         : std::string("Arial");
            // Lines of scripts at sizes of their own; unknown faces all at one size.
            const int height = kind == Texty::UnknownFaces ? -11 : -(6 + i % 40);
            DeleteObject(SelectObject(
                dc, CreateFont(height, fresh, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, face.c_str())));
            const char16_t scripts[] =
                u"\u10D0\u0531\u0E01\u0915\u1200\u13A0\u0F40\u0D15\u0B95\u1780\u0C95\u1000";
            if (kind == Texty::ScriptsAtSizes)
                ExtTextOutW(dc, i * 7 % side, i * 13 % side, 0, nullptr, scripts, 12, nullptr);
            else
                TextOut(dc, i * 7 % side, i * 13 % side, "a", 1);
        }
        break;
    case Texty::BidiControls: {
        // A right-to-left or Arabic letter mark after every other letter, and embeddings and
        // overrides by turns.
        std::u16string text;
        for (int i = 0; int(text.size()) < n * 100; ++i) {
            text += char16_t(u'a' + i % 26);
            if (i % 2)
                text += i % 10 == 1   ? u'\u200F'
                        : i % 10 == 3 ? u'\u202B'
                        : i % 10 == 5 ? u'\u202E'
                        : i % 10 == 7 ? u'\u061C'
                                      : u'\u202C';
        }
        SelectObject(dc, font(-11));
        ExtTextOutW(dc, 0, side / 2, 0, nullptr, text.data(), UINT(text.size()), nullptr);
        break;
    }
    case Texty::SupplementaryBidi: {
        // Phoenician and Adlam letters (written right to left, beyond the first plane: each a pair
        // of UTF-16 surrogates) between Latin ones.
        std::u16string text;
        for (int i = 0; int(text.size()) < n * 100; ++i)
            text += i % 4 == 1   ? u"\U00010900"
                    : i % 4 == 3 ? u"\U0001E922"
                                 : std::u16string(1, char16_t(u'a' + i % 26));
        SelectObject(dc, font(-11));
        ExtTextOutW(dc, 0, side / 2, 0, nullptr, text.data(), UINT(text.size()), nullptr);
        break;
    }
    case Texty::Escapements:
        for (int i = 0; i < n; ++i) {
            DeleteObject(SelectObject(dc, CreateFont(-side / 8, 0, (fresh * 7 + i) % 3599 + 1, 0, weight, 0,
                                                     0, 0, 0, 0, 0, 0, 0, "Arial")));
            TextOut(dc, side / 2, side / 2, "Hello", 5);
        }
        break;
    case Texty::RotatedLines:
        // One font at an angle: its glyphs are made at that angle once, and each drawn at it on
        // its own every time.
        SelectObject(dc, CreateFont(-side / 16, 0, (fresh * 7) % 3599 + 1, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0,
                                    "Arial"));
        for (int i = 0; i < n; ++i)
            TextOut(dc, i * 7 % side, i * 13 % side, "Prize draw 2026 won", 19);
        break;
    case Texty::LanguagesAtFourSizes:
        // Letters the face has, of three languages: each face at each size has the machine's
        // fonts sorted for each of them.
        for (int i = 0; i < n; ++i) {
            DeleteObject(SelectObject(dc, font(-(10 + i % 4 * 3))));
            ExtTextOutW(dc, i * 7 % side, i * 13 % side, 0, nullptr, u"draw \u03b1\u03b2 \u0431\u0432", 10,
                        nullptr);
        }
        break;
    case Texty::LettersTheFaceLacksByTurns: {
        // Each character a run of its own, in a font of its own.
        std::u16string text;
        for (int i = 0; int(text.size()) < n * 100; ++i)
            text += i % 4 == 1   ? u"\U0001D400"
                    : i % 4 == 3 ? u"\U0001F600"
                                 : std::u16string(1, char16_t(u'a' + i % 26));
        SelectObject(dc, font(-11));
        ExtTextOutW(dc, 0, side / 2, 0, nullptr, text.data(), UINT(text.size()), nullptr);
        break;
    }
    case Texty::HebrewCharset: {
        std::string text;
        for (int i = 0; int(text.size()) < n * 100; ++i)
            text += i % 4 < 2 ? char(0xE0 + i % 20) : char('a' + i % 26);
        constexpr DWORD hebrewCharset = 177;
        SelectObject(dc, CreateFont(-11, fresh, 0, 0, weight, 0, 0, 0, hebrewCharset, 0, 0, 0, 0, "Arial"));
        TextOut(dc, 0, side / 2, text.c_str(), int(text.size()));
        break;
    }
    case Texty::ClippedText: {
        // A clip of squares of 2 x 2 pixels, every other one, under each line of text.
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        for (int y = 0; y < 40; y += 2)
            for (int x = y / 2 % 2 * 2; x < 120; x += 4) {
                HRGN square = CreateRectRgn(x, y, x + 2, y + 2);
                CombineRgn(clip, clip, square, RGN_OR);
                DeleteObject(square);
            }
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
        SelectObject(dc, font(-40));
        for (int i = 0; i < n; ++i)
            TextOut(dc, -(i % 7), 0, "WWW", 3);
        SelectClipRgn(dc, nullptr);
        break;
    }
    case Texty::HugeGlyph:
        // One glyph of an em n times the picture's side over 20, drawn the first time.
        SelectObject(dc, font(-(side * n / 20)));
        TextOut(dc, 0, 0, "W", 1);
        break;
    case Texty::BigGlyphs: {
        const INT zero[7] = {};
        SelectObject(dc, font(-side));
        for (int i = 0; i < n; ++i)
            ExtTextOut(dc, 0, 0, 0, nullptr, "WMWMWMW", 7, zero);
        break;
    }
    case Texty::FontSwitches:
        for (int i = 0; i < n; ++i) {
            DeleteObject(SelectObject(dc, font(-(6 + i % (side / 2)))));
            TextOut(dc, i * 7 % side, i * 13 % side, "W", 1);
        }
        break;
    case Texty::LongWrappedText: {
        std::string text;
        for (int i = 0; int(text.size()) < n * 100; ++i)
            text += "draw" + std::to_string(i % 97) + " ";
        RECT box{10, 10, 14, 14};
        DrawText(dc, text.c_str(), int(text.size()), &box, DT_WORDBREAK);
        break;
    }
    case Texty::StrokedPath:
    case Texty::GlyphByGlyph: {
        std::string text;
        for (int i = 0; int(text.size()) < n * 10; ++i)
            text += "draw" + std::to_string(i % 97) + " ";
        SelectObject(dc, font(-side / 8));
        if (kind == Texty::GlyphByGlyph) {
            const std::vector<INT> advances(text.size(), side / 16);
            ExtTextOut(dc, 0, side / 2, 0, nullptr, text.c_str(), UINT(text.size()), advances.data());
            break;
        }
        HPEN wide = CreatePen(PS_SOLID, side / 32, RGB(0, 0, 200));
        HGDIOBJ oldPen = SelectObject(dc, wide);
        BeginPath(dc);
        TextOut(dc, 0, side / 2, text.c_str(), int(text.size()));
        EndPath(dc);
        StrokePath(dc);
        DeleteObject(SelectObject(dc, oldPen));
        break;
    }
    case Texty::TinyLine:
    case Texty::Bidi: {
        std::string text;
        for (int i = 0; int(text.size()) < n * 100; ++i)
            text += kind == Texty::Bidi ? (i % 2 ? "ab" : "\xd7\xa9\xd7\x9c")
                                        : "draw" + std::to_string(i % 97) + " ";
        SelectObject(dc, font(kind == Texty::Bidi ? -11 : -1));
        TextOut(dc, 0, side / 2, text.c_str(), int(text.size()));
        break;
    }
    case Texty::ChartLabels:
        SelectObject(dc, font(-11));
        for (int i = 0; i < n; ++i) {
            const std::string label = std::to_string(i * 37 % 1000);
            TextOut(dc, i * 13 % (side - 20), i * 29 % (side - 12), label.c_str(), int(label.size()));
        }
        break;
    }
    DeleteObject(SelectObject(dc, old));
}

// The text work `f` does, counted where text is drawn.
template <class F> gdi::TextWork CountTextWork(F&& f)
{
    gdi::TextWork& done = gdi::TextWorkDone();
    const gdi::TextWork before = done;
    done.CountGlyphs = true;
    f();
    done.CountGlyphs = false;
    gdi::TextWork made;
    made.FontsRealised = done.FontsRealised - before.FontsRealised;
    made.FacesMatched = done.FacesMatched - before.FacesMatched;
    made.FontsTried = done.FontsTried - before.FontsTried;
    made.ClipRects = done.ClipRects - before.ClipRects;
    made.FacesSorted = done.FacesSorted - before.FacesSorted;
    made.Runs = done.Runs - before.Runs;
    made.RotatedFonts = done.RotatedFonts - before.RotatedFonts;
    made.RasterPixels = done.RasterPixels - before.RasterPixels;
    made.RotatedGlyphs = done.RotatedGlyphs - before.RotatedGlyphs;
    made.RotatedGlyphsDrawn = done.RotatedGlyphsDrawn - before.RotatedGlyphsDrawn;
    made.LanguagesDrawn = done.LanguagesDrawn - before.LanguagesDrawn;
    made.FallbackFonts = done.FallbackFonts - before.FallbackFonts;
    made.CharsLaidOut = done.CharsLaidOut - before.CharsLaidOut;
    made.GlyphPixels = done.GlyphPixels - before.GlyphPixels;
    made.GlyphsApart = done.GlyphsApart - before.GlyphsApart;
    made.OutlinePoints = done.OutlinePoints - before.OutlinePoints;
    made.LayoutChars = done.LayoutChars - before.LayoutChars;
    made.BidiChars = done.BidiChars - before.BidiChars;
    return made;
}

// The least that counted text work costs, in units of 64 pixels filled (BM_MetafileDrawPrice,
// release build, beside the anchor of each run): a font realised (its face and size matched
// before) some 40 us, 1,700 units or more; 64 pixels of big glyphs drawn 10 ns, half a unit; a
// character of a long text DrawText wraps 8 ns, a third of a unit; a character of a line laid out
// anew 0.6 us or more, 20 units, and one of a line of both directions 3.7 us, 100; a glyph drawn
// on its own 0.5 us, 20 units; each point of a glyph's outline stroked with a pen of `pen` device
// pixels what the join drawn there costs (a unit at least for a thin pen, see LeastJoinWork); a face
// matched at a size for the first time 2.5 ms, 40,000 units or more, past the `afforded` ones (the
// first four of a picture, which every frame affords beside its budget, with most of what laying
// out its first 8,192 characters costs); a font pango tries at a size for characters the face lacks, its
// coverage looked at, 10 us, 250, and one it loads and draws them in (found from pango's own runs) 0.3 ms,
// 10,000; a rectangle of a clip text is drawn through 200 ns, 4; a run of a line beyond its first
// (drawn in a font of its own) 3 us, 150; a font realised at an escapement (its glyphs made at that
// angle) 60 us, 3,000, and each glyph drawn at that angle (each time, not only when made) 4.5 us,
// 300; each language beyond the first a face's runs are drawn in at a size (the machine's fonts
// sorted for it) 0.1 ms, 3,000; 64 pixels of a glyph
// rasterised the first time its font draws it 0.5 us, 12 units (glyphs of an em of 500 to 2,000
// pixels).
constexpr int FacesAfforded = 4;
constexpr double LeastFaceMatchWork = 40000;
constexpr double CharsAfforded = 8192;
std::int64_t LeastTextWork(const gdi::TextWork& w, int pen, int afforded = FacesAfforded)
{
    const double facesPriced = double(std::max<std::int64_t>(w.FacesMatched - afforded, 0));
    // Each afforded character is priced at 8 units or more (a third of the least below).
    const double charsPriced =
        afforded ? double(w.LayoutChars) - std::min(double(w.LayoutChars), CharsAfforded) * 2 / 3
                 : double(w.LayoutChars);
    return std::int64_t(
        double(w.FontsRealised) * 1500 + double(w.GlyphPixels) / 64 * 0.5 + double(w.RasterPixels) / 64 * 12 +
        facesPriced * LeastFaceMatchWork + double(w.FontsTried) * 250 + double(w.FallbackFonts) * 10000 +
        double(w.ClipRects) * 4 + double(w.CharsLaidOut) * 0.25 + charsPriced * 20 +
        double(w.BidiChars) * 100 + double(w.GlyphsApart) * 20 + double(w.Runs) * 150 +
        double(w.RotatedFonts) * 3000 + double(w.RotatedGlyphsDrawn) * 300 + double(w.LanguagesDrawn) * 3000 +
        double(w.OutlinePoints) * (pen > 1 ? LeastJoinWork(pen) : 1));
}

} // namespace

// Text priced by the work it makes: each glyph by its pixels, each font by its realisation, each
// character by its layout. The text is drawn straight into the frame first, its work counted
// where it is done; played from a metafile into the same frame it is priced at least at that
// work, within the frame's budget, and a picture costing more is refused before any record is
// drawn.
TEST(PictureWorkOracle, TextIsPricedByTheGlyphsFontsAndLayoutItMakes)
{
    const int side = EnvOr("HOSTILE_PICTURE_SIDE", 512) / 2;
    int played = 0, refused = 0, fresh = 1;
    // What the drawing of the rotated lines and of the words of three languages counted: the
    // oracle holds only where these are counted at all.
    std::int64_t rotatedDrawn = 0, languagesDrawn = 0;
    for (Texty kind : {Texty::BigGlyphs, Texty::FontSwitches, Texty::LongWrappedText, Texty::ChartLabels,
                       Texty::StrokedPath, Texty::GlyphByGlyph, Texty::TinyLine, Texty::Bidi,
                       Texty::ScriptsAtSizes, Texty::UnknownFaces, Texty::BidiControls, Texty::HebrewCharset,
                       Texty::ClippedText, Texty::HugeGlyph, Texty::SupplementaryBidi, Texty::Escapements,
                       Texty::LettersTheFaceLacksByTurns, Texty::RotatedLines, Texty::LanguagesAtFourSizes})
        for (int n : {2, 20, 200})
            for (int frameSide : {side, side / 8}) {
                SCOPED_TRACE(std::to_string(n) + " " + TextyName(kind) + " in a frame of " +
                             std::to_string(frameSide));
                HDC dc = CreateCompatibleDC(nullptr);
                HBITMAP bitmap = CreateCompatibleBitmap(dc, frameSide, frameSide);
                HGDIOBJ old = SelectObject(dc, bitmap);
                const RECT frame{0, 0, frameSide, frameSide};
                HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
                // Drawn straight into the frame, as the picture maps it.
                SetMapMode(dc, MM_ANISOTROPIC);
                SetWindowExtEx(dc, side, side, nullptr);
                SetViewportExtEx(dc, frameSide, frameSide, nullptr);
                const gdi::TextWork counted = CountTextWork([&] { DrawTexty(dc, kind, n, side, ++fresh); });
                if (kind == Texty::RotatedLines)
                    rotatedDrawn += counted.RotatedGlyphsDrawn;
                if (kind == Texty::LanguagesAtFourSizes)
                    languagesDrawn += counted.LanguagesDrawn;
                SetMapMode(dc, MM_TEXT);
                FillRect(dc, &frame, white);

                const RECT picture{0, 0, side * 2540 / 96, side * 2540 / 96};
                HDC rec = CreateEnhMetaFile(nullptr, nullptr, &picture, nullptr);
                DrawTexty(rec, kind, n, side, ++fresh);
                HENHMETAFILE mf = CloseEnhMetaFile(rec);
                ASSERT_NE(mf, nullptr);
                PictureReaderTally() = PictureTally{};
                const bool ok = PlayEnhMetaFile(dc, mf, &frame);
                const PictureTally t = PictureReaderTally();
                bool untouched = true;
                for (int x = 0; x < frameSide; ++x)
                    for (int y = 0; y < frameSide; ++y)
                        untouched = untouched && GetPixel(dc, x, y) == RGB(255, 255, 255);
                SelectObject(dc, old);
                DeleteObject(bitmap);
                DeleteDC(dc);
                // The path of lines is stroked with a pen of a 32nd of the picture's side.
                const std::int64_t least = LeastTextWork(counted, frameSide / 32);
                const std::int64_t budget = MetafileBudget(frameSide, frameSide).Work;
                ASSERT_EQ(t.Reads, 1) << "played without being priced";
                EXPECT_LE(t.MostWork, budget);
                if (ok) {
                    ++played;
                    EXPECT_GE(t.Work, least)
                        << "the account leaves out work the text did: " << counted.FontsRealised << " fonts, "
                        << counted.GlyphPixels << " glyph pixels, " << counted.CharsLaidOut << " characters, "
                        << counted.FacesMatched << " faces matched, " << counted.FontsTried
                        << " fonts tried, " << counted.FallbackFonts << " drawn in, " << counted.RasterPixels
                        << " pixels rasterised, " << counted.RotatedGlyphs << " glyphs made at an angle, "
                        << counted.RotatedGlyphsDrawn << " drawn at an angle, " << counted.LanguagesDrawn
                        << " languages beyond a face's first, " << counted.ClipRects << " clip rectangles, "
                        << counted.BidiChars << " characters of both directions, " << counted.Runs
                        << " runs, " << counted.RotatedFonts << " rotated fonts: " << least
                        << " units at least, priced at " << t.Work;
                } else {
                    ++refused;
                    // The frame affords its budget and the first faces matched.
                    const std::int64_t all = LeastTextWork(counted, frameSide / 32, 0);
                    EXPECT_GT(double(all) * 8, double(budget) + FacesAfforded * LeastFaceMatchWork)
                        << "refused a picture its frame affords: " << all << " units at least, priced at "
                        << MetafileDrawPrice(mf, frameSide, frameSide);
                    EXPECT_EQ(t.Refused, 1);
                    EXPECT_EQ(t.Work, 0) << "refused only after drawing";
                    EXPECT_TRUE(untouched) << "drawn though refused";
                }
                DeleteEnhMetaFile(mf);
            }
    EXPECT_GT(played, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GE(rotatedDrawn, 19 * (2 + 20 + 200) * 2) << "glyphs drawn at an angle";
    // Two beyond the first for each face at each size (in the frame of 32 pixels sizes coincide).
    EXPECT_GE(languagesDrawn, 2 * (2 + 4 + 4)) << "languages beyond a face's first";
}

// Pango sorts the machine's fonts for a face at a size once for each language its runs are drawn
// in: a picture drawing words of three languages in a face at forty sizes is priced above the same
// picture in Latin letters alone (as many glyphs, as many characters, the same faces matched) by at
// least what the languages beyond each face's first, counted where the text is drawn, cost.
TEST(PictureWorkOracle, EachLanguageAFaceIsDrawnInAtASizeIsPricedOnce)
{
    const int side = 512;
    auto draw = [&](HDC dc, const char16_t* text) {
        for (int i = 0; i < 80; ++i) {
            DeleteObject(
                SelectObject(dc, CreateFont(-(30 + i % 40), 0, 0, 0, 555, 0, 0, 0, 0, 0, 0, 0, 0, "Arial")));
            ExtTextOutW(dc, i * 7 % side, i * 13 % side, 0, nullptr, text, 10, nullptr);
        }
        DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
    };
    const char16_t* const languages = u"draw \u03b1\u03b2 \u0431\u0432";
    const char16_t* const latin = u"draw xy zq";
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, side, side);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const gdi::TextWork counted = CountTextWork([&] { draw(dc, languages); });
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    auto price = [&](const char16_t* text) {
        const RECT picture{0, 0, side * 2540 / 96, side * 2540 / 96};
        HDC rec = CreateEnhMetaFile(nullptr, nullptr, &picture, nullptr);
        draw(rec, text);
        HENHMETAFILE mf = CloseEnhMetaFile(rec);
        const std::int64_t p = MetafileDrawPrice(mf, side, side);
        DeleteEnhMetaFile(mf);
        return p;
    };
    EXPECT_GE(counted.LanguagesDrawn, 2 * 40) << "two languages beyond the first for each size";
    const std::int64_t priced = price(languages), latinPriced = price(latin);
    EXPECT_GE(priced - latinPriced, counted.LanguagesDrawn * 3000)
        << priced << " against " << latinPriced << " in Latin letters alone: " << counted.LanguagesDrawn
        << " languages, " << counted.FallbackFonts << " fonts drawn in, " << counted.FontsTried << " tried, "
        << counted.FacesSorted << " sorted";
}

// Every directional control makes runs of a direction of their own, and letters written right to
// left beyond the first plane make a line of both directions as those of the first plane do: a
// line holding them is priced near what the same line holding their counterparts is (a mark of
// fewer UTF-8 bytes makes the line a little shorter to reorder).
TEST(PictureWorkOracle, TextOfBothDirectionsIsPricedAlikeWhateverCharactersMakeIt)
{
    struct Case {
        const char* name;
        std::u16string marked, counterpart;
        double near;
    } cases[] = {{"Arabic letter marks, right-to-left marks", u"\u061C", u"\u200F", 0.75},
                 {"Phoenician, Hebrew letters", u"\U00010900", u"\u05D0", 0.95},
                 {"Adlam, Arabic letters", u"\U0001E922", u"\u0627", 0.95}};
    auto price = [](const std::u16string& between) {
        const RECT picture{0, 0, 1024 * 2540 / 96, 1024 * 2540 / 96};
        HDC rec = CreateEnhMetaFile(nullptr, nullptr, &picture, nullptr);
        std::u16string text;
        // Long enough that what its characters cost outweighs the fonts tried for them.
        for (int i = 0; i < 20000; ++i)
            text += char16_t(u'a' + i % 26) + (i % 2 ? between : u"");
        ExtTextOutW(rec, 0, 100, 0, nullptr, text.data(), UINT(text.size()), nullptr);
        HENHMETAFILE mf = CloseEnhMetaFile(rec);
        const std::int64_t p = MetafileDrawPrice(mf, 1024, 1024);
        DeleteEnhMetaFile(mf);
        return p;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(double(price(c.marked)), c.near * double(price(c.counterpart)));
    }
}

// For a character the face lacks pango loads, one by one, the fonts sorted for the run the
// character is itemised into: emoji from those sorted for emoji, letters of a script the layout's
// language is not written in from those sorted for their script's language, each at the face's
// own weight and slant. The fonts a picture's text is priced at trying are those drawing it tries,
// for every weight and slant (at least those for a character and its variation selector, whose
// cluster pango may draw from a font before the first that has the character).
TEST(PictureWorkOracle, FontsTriedForCharactersTheFaceLacksArePricedAsDrawn)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 256, 256);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const struct {
        const char* name;
        std::u16string text;
        bool exact;
    } samples[] = {{"an emoji", u"\U0001F600", true},
                   {"an Armenian letter", u"\u0561", true},
                   {"a Georgian letter", u"\u10D0", true},
                   {"Latin letters and an emoji", u"ab\U0001F600", true},
                   {"a heart asked to be an emoji", u"\u2764\uFE0F", false},
                   {"Armenian, Thai and Devanagari letters", u"\u0561\u0E01\u0915", true}};
    int em = 301; // sizes never drawn at before: each font tried is loaded anew
    for (const char* face : {"Arial", "Courier New"})
        for (const auto& sample : samples)
            for (int weight : {100, 300, 700})
                for (BYTE italic : {0, 1}) {
                    LOGFONTA lf{};
                    lf.lfHeight = -(em++);
                    lf.lfWeight = weight;
                    lf.lfItalic = italic;
                    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
                    const std::string utf8 = gdi::Utf16ToUtf8(sample.text.data(), int(sample.text.size()));
                    const int priced = gdi::FontsTriedFor(lf, utf8);
                    HFONT font = CreateFontIndirect(&lf);
                    HGDIOBJ was = SelectObject(dc, font);
                    const gdi::TextWork counted = CountTextWork([&] {
                        ExtTextOutW(dc, 0, 20, 0, nullptr, sample.text.data(), UINT(sample.text.size()),
                                    nullptr);
                    });
                    DeleteObject(SelectObject(dc, was));
                    SCOPED_TRACE(std::string(sample.name) + " in " + face + " of weight " +
                                 std::to_string(weight) + (italic ? " italic" : ""));
                    EXPECT_LE(counted.FontsTried, priced);
                    if (sample.exact)
                        EXPECT_EQ(counted.FontsTried, priced);
                }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Pango draws a line in runs, a new one where the font changes and where the script does (Latin,
// Greek and Cyrillic in one face alike): a line's text is priced at the runs drawing it makes.
TEST(PictureWorkOracle, RunsOfALineArePricedAsDrawn)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 256, 256);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const struct {
        const char* name;
        std::u16string text;
        int runs;
    } samples[] = {
        {"Latin letters", u"Prize draw 2026", 1},
        {"Latin, Greek and Cyrillic letters by turns", u"ab\u03b1\u03b2\u0431\u0432ab\u03b1\u03b2", 5},
        {"Latin and Greek words between digits and spaces", u"draw 12 \u03b1\u03b2\u03b3 34 draw", 3},
        {"Latin letters and an emoji", u"ab\U0001F600cd", 3},
        {"Greek letters and an emoji", u"\u03b1\U0001F600\u03b2", 3}};
    int em = 401; // sizes of their own
    for (const char* face : {"Arial", "Times New Roman"})
        for (const auto& sample : samples) {
            LOGFONTA lf{};
            lf.lfHeight = -(em++);
            std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
            const std::string utf8 = gdi::Utf16ToUtf8(sample.text.data(), int(sample.text.size()));
            int changes = -1;
            gdi::FontsTriedFor(lf, utf8, nullptr, &changes);
            HFONT font = CreateFontIndirect(&lf);
            HGDIOBJ was = SelectObject(dc, font);
            const gdi::TextWork counted = CountTextWork([&] {
                ExtTextOutW(dc, 0, 20, 0, nullptr, sample.text.data(), UINT(sample.text.size()), nullptr);
            });
            DeleteObject(SelectObject(dc, was));
            SCOPED_TRACE(std::string(sample.name) + " in " + face);
            EXPECT_EQ(counted.Runs, sample.runs - 1) << "runs drawn";
            EXPECT_EQ(changes, sample.runs - 1) << "runs priced";
        }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// The fonts of the machine are sorted once for each face a picture draws with, however many faces
// it cycles through and however often: pricing the picture sorts no face twice (it is priced at
// what drawing it costs, not at sorting fonts record by record).
TEST(PictureWorkOracle, PricingSortsEachFaceOnce)
{
    for (int faces : {8, 66, 90}) {
        SCOPED_TRACE(std::to_string(faces) + " faces");
        const RECT picture{0, 0, 1024 * 2540 / 96, 1024 * 2540 / 96};
        HDC rec = CreateEnhMetaFile(nullptr, nullptr, &picture, nullptr);
        HGDIOBJ old = GetCurrentObject(rec, OBJ_FONT);
        // Faces told apart by their weight, drawn in turn, again and again.
        for (int round = 0; round < 6; ++round)
            for (int f = 0; f < faces; ++f) {
                DeleteObject(SelectObject(rec, CreateFont(-12, 0, 0, 0, 100 + f * 10, 0, 0, 0, 0, 0, 0, 0, 0,
                                                          f % 2 ? "Courier New" : "Arial")));
                TextOutW(rec, f, 20, u"a\u0561", 2);
            }
        DeleteObject(SelectObject(rec, old));
        HENHMETAFILE mf = CloseEnhMetaFile(rec);
        ASSERT_NE(mf, nullptr);
        const gdi::TextWork counted = CountTextWork([&] { MetafileDrawPrice(mf, 4096, 4096); });
        // Each face sorted for its Latin letter's language and for its Armenian letter's.
        EXPECT_LE(counted.FacesSorted, 2 * faces);
        DeleteEnhMetaFile(mf);
    }
}

namespace {

// Ordinary drawings a grid or picker cell shows, recorded over `side` logical pixels: a line
// chart (a grid of 42 lines, a series of 200 thin segments, labels), a logo (a filled flower of
// 300 points, a ring, a name), a bar chart of 40 outlined bars with a hatch of 100 short lines,
// and a bar chart of 20 bars with a title in a bold font and each bar's value and name in a small
// one.
enum class Ordinary { LineChart, Logo, BarChart, LabelledBars };

HENHMETAFILE RecordOrdinary(Ordinary kind, int side)
{
    const RECT picture{0, 0, side * 2540 / 96, side * 2540 / 96};
    HDC rec = CreateEnhMetaFile(nullptr, nullptr, &picture, nullptr);
    auto label = [&](int x, int y, const char* text) { TextOut(rec, x, y, text, int(std::strlen(text))); };
    switch (kind) {
    case Ordinary::LineChart: {
        for (int i = 0; i <= 20; ++i) {
            MoveToEx(rec, 20, 20 + i * (side - 40) / 20, nullptr);
            LineTo(rec, side - 20, 20 + i * (side - 40) / 20);
            MoveToEx(rec, 20 + i * (side - 40) / 20, 20, nullptr);
            LineTo(rec, 20 + i * (side - 40) / 20, side - 20);
        }
        MoveToEx(rec, 20, 20, nullptr);
        LineTo(rec, 20, side - 20);
        HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 200));
        HGDIOBJ old = SelectObject(rec, blue);
        MoveToEx(rec, 20, side / 2, nullptr);
        for (int i = 1; i <= 200; ++i)
            LineTo(rec, 20 + i * (side - 40) / 200, side / 2 + int((side / 3) * std::sin(i / 9.0)));
        SelectObject(rec, old);
        DeleteObject(blue);
        for (int i = 0; i < 10; ++i)
            label(2, 20 + i * (side - 40) / 10, std::to_string(100 - i * 10).c_str());
        label(side / 3, 2, "Draws per week");
        break;
    }
    case Ordinary::Logo: {
        std::vector<POINT> outline;
        for (int i = 0; i < 300; ++i) {
            const double a = i * 2 * 3.14159265 / 300, r = side * (0.35 + 0.05 * std::sin(5 * a));
            outline.push_back({LONG(side / 2 + r * std::cos(a)), LONG(side / 2 + r * std::sin(a))});
        }
        HBRUSH gold = CreateSolidBrush(RGB(220, 180, 0));
        HGDIOBJ old = SelectObject(rec, gold);
        Polygon(rec, outline.data(), int(outline.size()));
        SelectObject(rec, GetStockObject(NULL_BRUSH));
        Ellipse(rec, side / 8, side / 8, side * 7 / 8, side * 7 / 8);
        SelectObject(rec, old);
        DeleteObject(gold);
        label(side / 3, side - 30, "Drawmere");
        break;
    }
    case Ordinary::BarChart: {
        const int bar = (side - 40) / 40;
        for (int i = 0; i < 40; ++i)
            Rectangle(rec, 20 + i * bar, side - 20 - (i * 37 % (side - 40)), 20 + (i + 1) * bar, side - 20);
        for (int i = 0; i < 100; ++i) {
            MoveToEx(rec, 20 + i * (side - 40) / 100, side - 20, nullptr);
            LineTo(rec, 30 + i * (side - 40) / 100, side - 30);
        }
        label(side / 3, 2, "Tickets sold");
        break;
    }
    case Ordinary::LabelledBars: {
        HFONT title = CreateFont(-side / 12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HFONT small = CreateFont(-side / 24, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(rec, title);
        label(side / 4, 2, "Tickets sold by month");
        SelectObject(rec, small);
        const int bar = (side - 40) / 20;
        for (int i = 0; i < 20; ++i) {
            const int top = side - 30 - (i * 37 % (side / 2));
            Rectangle(rec, 20 + i * bar, top, 20 + (i + 1) * bar - 2, side - 30);
            label(20 + i * bar, top - side / 24, std::to_string(i * 37 % (side / 2)).c_str());
            label(20 + i * bar, side - 28, ("M" + std::to_string(i + 1)).c_str());
        }
        SelectObject(rec, old);
        DeleteObject(title);
        DeleteObject(small);
        break;
    }
    }
    return CloseEnhMetaFile(rec);
}

} // namespace

// What the pricing charges stays near what drawing costs: an ordinary drawing is drawn in a cell
// of 128 pixels, not refused as if it were hostile.
TEST(PictureWorkOracle, OrdinaryLineDrawingsAreDrawnInACell)
{
    for (Ordinary kind : {Ordinary::LineChart, Ordinary::Logo, Ordinary::BarChart, Ordinary::LabelledBars})
        for (int side : {128, 512}) {
            SCOPED_TRACE(std::to_string(int(kind)) + " recorded over " + std::to_string(side));
            HENHMETAFILE mf = RecordOrdinary(kind, side);
            ASSERT_NE(mf, nullptr);
            constexpr int cell = 128;
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP bitmap = CreateCompatibleBitmap(dc, cell, cell);
            HGDIOBJ old = SelectObject(dc, bitmap);
            const RECT all{0, 0, cell, cell};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            EXPECT_TRUE(PlayEnhMetaFile(dc, mf, &all))
                << "refused, priced at " << MetafileDrawPrice(mf, cell, cell) << " of "
                << MetafileBudget(cell, cell).Work;
            int drawn = 0;
            for (int x = 0; x < cell; ++x)
                for (int y = 0; y < cell; ++y)
                    drawn += GetPixel(dc, x, y) != RGB(255, 255, 255);
            EXPECT_GT(drawn, cell) << "nothing drawn";
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
            DeleteEnhMetaFile(mf);
        }
}

namespace {

// Ordinary pictures as charts, maps and logos are recorded, over 512 logical pixels: a line chart of
// 10,000 points with its grid and labels, a map of 300 outlined regions, a gradient over the
// whole picture behind a title, a gradient of four pieces (a sky and a ground band) with a frame,
// a logo (a filled flower of 300 points and a ring), 60 text labels in boxes, a pie of 12
// slices with a legend, and a bar chart of 8 bars with a bold title, axis labels and a legend (each
// in a size of its own); and, in frames of their own, a printed page (a heading, 60 lines in Times and
// a table of 20 rows in Courier under rules, some 8,000 characters) and a chart of 640 x 480 whose
// title, subtitle, axis title and legend are Chinese in Arial, Times and Courier.
enum class Common { LineChart, Map, Gradient, Bands, Logo, Labels, Pie, TitledBars, Page, ChineseChart };

const char* CommonName(Common c)
{
    static const char* const names[] = {"line chart of 10,000 points",
                                        "map of 300 regions",
                                        "gradient behind a title",
                                        "gradient bands in a frame",
                                        "logo",
                                        "text labels",
                                        "pie chart",
                                        "titled bar chart",
                                        "printed page",
                                        "chart with Chinese titles"};
    return names[int(c)];
}

HENHMETAFILE RecordCommon(Common c)
{
    constexpr int side = 512;
    const SIZE frame = c == Common::Page           ? SIZE{2480, 3508}
                       : c == Common::ChineseChart ? SIZE{640, 480}
                                                   : SIZE{side, side};
    const RECT picture{0, 0, frame.cx * 2540 / 96, frame.cy * 2540 / 96};
    HDC rec = CreateEnhMetaFile(nullptr, nullptr, &picture, nullptr);
    std::vector<HFONT> fonts;
    auto font = [&](int height, const char* face, int escapement = 0, int weight = FW_NORMAL,
                    BYTE italic = 0) {
        fonts.push_back(
            CreateFont(height, 0, escapement, escapement, weight, italic, 0, 0, 0, 0, 0, 0, 0, face));
        SelectObject(rec, fonts.back());
    };
    auto label = [&](int x, int y, const std::string& text) {
        TextOut(rec, x, y, text.c_str(), int(text.size()));
    };
    auto gradient = [&](int l, int t, int r, int b, COLORREF from, COLORREF to, ULONG mode) {
        TRIVERTEX v[2] = {
            {l, t, USHORT(GetRValue(from) << 8), USHORT(GetGValue(from) << 8), USHORT(GetBValue(from) << 8),
             0},
            {r, b, USHORT(GetRValue(to) << 8), USHORT(GetGValue(to) << 8), USHORT(GetBValue(to) << 8), 0}};
        GRADIENT_RECT g{0, 1};
        GradientFill(rec, v, 2, &g, 1, mode);
    };
    switch (c) {
    case Common::LineChart: {
        for (int i = 0; i <= 10; ++i) {
            MoveToEx(rec, 40, 20 + i * 46, nullptr);
            LineTo(rec, side - 10, 20 + i * 46);
            label(2, 14 + i * 46, std::to_string(100 - 10 * i));
        }
        std::vector<POINT> series;
        for (int i = 0; i < 10000; ++i)
            series.push_back({LONG(40 + i * (side - 50) / 10000),
                              LONG(side / 2 + (side / 3) * std::sin(i / 300.0) + 20 * std::sin(i * 0.7))});
        HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 200));
        HGDIOBJ old = SelectObject(rec, blue);
        Polyline(rec, series.data(), int(series.size()));
        SelectObject(rec, old);
        DeleteObject(blue);
        label(side / 3, 2, "Tickets a minute");
        break;
    }
    case Common::Map: {
        // 20 x 15 regions, each a ragged outline of 24 points around its cell.
        for (int i = 0; i < 300; ++i) {
            const int cx = 12 + (i % 20) * 25, cy = 16 + (i / 20) * 33;
            std::vector<POINT> outline;
            for (int k = 0; k < 24; ++k) {
                const double a = k * 2 * 3.14159265 / 24, r = 14 + 3 * std::sin(k * 1.7 + i);
                outline.push_back({LONG(cx + r * std::cos(a)), LONG(cy + r * 1.2 * std::sin(a))});
            }
            HBRUSH fill = CreateSolidBrush(RGB(i * 37 % 256, 160, i * 11 % 256));
            HGDIOBJ old = SelectObject(rec, fill);
            Polygon(rec, outline.data(), int(outline.size()));
            SelectObject(rec, old);
            DeleteObject(fill);
        }
        break;
    }
    case Common::Gradient:
        gradient(0, 0, side, side, RGB(0, 40, 120), RGB(200, 220, 255), GRADIENT_FILL_RECT_V);
        SetBkMode(rec, TRANSPARENT);
        label(side / 4, side / 2, "Spring draw");
        break;
    case Common::Bands: {
        gradient(0, 0, side, side * 2 / 3, RGB(80, 120, 255), RGB(230, 240, 255), GRADIENT_FILL_RECT_V);
        gradient(0, side * 2 / 3, side, side, RGB(40, 120, 40), RGB(120, 200, 90), GRADIENT_FILL_RECT_V);
        gradient(0, 0, side / 2, 40, RGB(255, 255, 255), RGB(80, 120, 255), GRADIENT_FILL_RECT_H);
        gradient(side / 2, 0, side, 40, RGB(80, 120, 255), RGB(255, 255, 255), GRADIENT_FILL_RECT_H);
        HPEN frame = CreatePen(PS_SOLID, 6, RGB(90, 60, 20));
        HGDIOBJ old = SelectObject(rec, frame);
        SelectObject(rec, GetStockObject(NULL_BRUSH));
        Rectangle(rec, 3, 3, side - 3, side - 3);
        SelectObject(rec, old);
        DeleteObject(frame);
        break;
    }
    case Common::Logo: {
        DeleteEnhMetaFile(CloseEnhMetaFile(rec));
        return RecordOrdinary(Ordinary::Logo, side);
    }
    case Common::Labels:
        for (int i = 0; i < 60; ++i) {
            const int x = 8 + (i % 4) * 126, y = 6 + (i / 4) * 33;
            Rectangle(rec, x, y, x + 120, y + 28);
            label(x + 4, y + 6, "Prize " + std::to_string(i + 1));
        }
        break;
    case Common::Pie: {
        for (int i = 0; i < 12; ++i) {
            const double a0 = i * 2 * 3.14159265 / 12, a1 = (i + 1) * 2 * 3.14159265 / 12;
            HBRUSH fill = CreateSolidBrush(RGB(i * 20, 255 - i * 20, 128));
            HGDIOBJ old = SelectObject(rec, fill);
            Pie(rec, 20, 20, 340, 340, int(180 + 160 * std::cos(a0)), int(180 - 160 * std::sin(a0)),
                int(180 + 160 * std::cos(a1)), int(180 - 160 * std::sin(a1)));
            Rectangle(rec, 370, 30 + i * 36, 390, 50 + i * 36);
            SelectObject(rec, old);
            DeleteObject(fill);
            label(396, 32 + i * 36, "Group " + std::to_string(i + 1));
        }
        break;
    }
    case Common::TitledBars: {
        for (int i = 0; i < 8; ++i) {
            HBRUSH fill = CreateSolidBrush(RGB(40 * i, 100, 200 - 20 * i));
            HGDIOBJ old = SelectObject(rec, fill);
            Rectangle(rec, 60 + i * 50, 400 - i * 35, 90 + i * 50, 440);
            SelectObject(rec, old);
            DeleteObject(fill);
        }
        MoveToEx(rec, 50, 440, nullptr);
        LineTo(rec, 480, 440);
        MoveToEx(rec, 50, 440, nullptr);
        LineTo(rec, 50, 60);
        HFONT title = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HFONT axis = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HFONT legend = CreateFont(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(rec, title);
        label(120, 10, "Sales by quarter 2026");
        SelectObject(rec, axis);
        for (int i = 0; i < 8; ++i) {
            label(65 + i * 50, 445, "Q" + std::to_string(i + 1));
            label(20, 440 - i * 45, std::to_string(i * 100));
        }
        SelectObject(rec, legend);
        label(400, 60, "North");
        label(400, 72, "South");
        SelectObject(rec, old);
        DeleteObject(title);
        DeleteObject(axis);
        DeleteObject(legend);
        break;
    }
    case Common::Page: {
        const int line = 2480 / 80;
        font(-2 * line, "Arial", 0, FW_BOLD);
        label(line * 4, line, "Winners of the company prize draw");
        font(-line, "Times New Roman");
        for (int i = 0; i < 60; ++i)
            label(line * 4, line * (4 + i),
                  "Line " + std::to_string(i) + ": the winner of prize number " + std::to_string(i * 37) +
                      " is the employee of the month, drawn at the company event.");
        font(-line, "Courier New");
        for (int i = 0; i < 20; ++i) {
            label(line * 4, line * (66 + i),
                  std::to_string(1000 + i) + "  Jos\xC3\xA9 M\xC3\xBCller-\xC3\x98stergaard   " +
                      std::to_string(i * 13) + " EUR");
            MoveToEx(rec, line * 4, line * (67 + i), nullptr);
            LineTo(rec, 2480 - line * 4, line * (67 + i));
        }
        break;
    }
    case Common::ChineseChart: {
        font(-18, "Arial", 0, FW_BOLD);
        label(200, 10, "\xE6\xAF\x8F\xE6\x9C\x88\xE6\x8A\xBD\xE7\x8D\x8E Prizes");
        font(-12, "Times New Roman", 0, FW_NORMAL, 1);
        label(220, 34, "\xE5\x85\xAC\xE5\x8F\xB8\xE6\xB4\xBB\xE5\x8B\x95 2026");
        font(-11, "Arial");
        for (int i = 0; i < 12; ++i) {
            label(60 + i * 45, 440, std::to_string(2014 + i));
            Rectangle(rec, 60 + i * 45, 430 - (i * 37 % 300), 90 + i * 45, 430);
        }
        for (int i = 0; i <= 10; ++i) {
            label(10, 430 - i * 35, std::to_string(i * 100));
            MoveToEx(rec, 50, 430 - i * 35, nullptr);
            LineTo(rec, 600, 430 - i * 35);
        }
        font(-11, "Arial", 900);
        label(20, 300, "\xE7\x8D\x8E\xE5\x93\x81");
        font(-10, "Courier New");
        for (int i = 0; i < 4; ++i) {
            Rectangle(rec, 520, 60 + i * 16, 530, 70 + i * 16);
            label(534, 58 + i * 16, "\xE7\xB3\xBB\xE5\x88\x97 " + std::to_string(i + 1));
        }
        break;
    }
    }
    HENHMETAFILE mf = CloseEnhMetaFile(rec);
    for (HFONT f : fonts)
        DeleteObject(f);
    return mf;
}

} // namespace

// Every ordinary picture is drawn whole in every cell it may be shown in, from 32 pixels up to
// 1,024, and in a picker cell keeps all its records.
TEST(PictureWorkOracle, OrdinaryPicturesAreDrawnInCellsOfEverySize)
{
    for (Common c : {Common::LineChart, Common::Map, Common::Gradient, Common::Bands, Common::Logo,
                     Common::Labels, Common::Pie, Common::TitledBars, Common::Page, Common::ChineseChart}) {
        HENHMETAFILE mf = RecordCommon(c);
        ASSERT_NE(mf, nullptr);
        MetafileInfo info{};
        ASSERT_TRUE(GetMetafileInfo(mf, &info));
        for (int cell : {32, 64, 128, 256, 512, 1024}) {
            SCOPED_TRACE(std::string(CommonName(c)) + " in a cell of " + std::to_string(cell));
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP bitmap = CreateCompatibleBitmap(dc, cell, cell);
            HGDIOBJ old = SelectObject(dc, bitmap);
            const RECT all{0, 0, cell, cell};
            EXPECT_TRUE(PlayEnhMetaFile(dc, mf, &all))
                << "refused, priced at " << MetafileDrawPrice(mf, cell, cell) << " of "
                << MetafileBudget(cell, cell).Work;
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
            HENHMETAFILE kept = CopyEnhMetaFile(mf, nullptr);
            KeepAffordedRecords(kept, cell, cell);
            MetafileInfo keptInfo{};
            GetMetafileInfo(kept, &keptInfo);
            EXPECT_EQ(keptInfo.RecordCount, info.RecordCount) << "a picker cell leaves records out";
            DeleteEnhMetaFile(kept);
        }
        DeleteEnhMetaFile(mf);
    }
}

namespace {

// What a record that draws was measured to cost, in units of 64 pixels filled
// (BM_MetafileDrawPrice/13 to /15, release build, beside an anchor of 23 ns a unit): an ellipse of
// 3 pixels 1.75 us, 77 units, the least of them; and an ellipse 1 to 4 pixels wide 140 to 250 ns,
// 6 to 11 units, for each row it spans.
constexpr std::int64_t LeastRecordWork = 72;
constexpr double LeastEllipseRowWork = 6;

// Hostile pictures of many records each cheap by its pixels: tiny ellipses, lines of two vertices
// with a wide pen, ellipses a pixel or two wide from the top of the picture to its bottom.
enum class Cheap { TinyEllipses, ShortWideLines, TallThinEllipses };

const char* CheapName(Cheap c)
{
    static const char* const names[] = {"tiny ellipses", "short wide lines", "tall thin ellipses"};
    return names[int(c)];
}

HENHMETAFILE RecordCheap(Cheap c, int n, int side)
{
    const RECT picture{0, 0, side * 2540 / 96, side * 2540 / 96};
    HDC rec = CreateEnhMetaFile(nullptr, nullptr, &picture, nullptr);
    HPEN wide = CreatePen(PS_SOLID, 4, RGB(200, 0, 0));
    if (c == Cheap::ShortWideLines)
        SelectObject(rec, wide);
    for (int i = 0; i < n; ++i) {
        const int x = i * 7 % (side - 16), y = i * 7 / (side - 16) * 5 % (side - 16);
        switch (c) {
        case Cheap::TinyEllipses:
            Ellipse(rec, x, y, x + 3, y + 3);
            break;
        case Cheap::ShortWideLines:
            MoveToEx(rec, x, y, nullptr);
            LineTo(rec, x + 12, y + 4);
            break;
        case Cheap::TallThinEllipses:
            Ellipse(rec, x, 0, x + 2, side);
            break;
        }
    }
    HENHMETAFILE mf = CloseEnhMetaFile(rec);
    DeleteObject(wide);
    return mf;
}

} // namespace

// A picture of many cheap records is priced at least at what setting each record up was measured
// to cost (a tall ellipse at what each of its rows costs besides), in every frame; played within
// its frame's budget, or refused before a record is drawn.
TEST(PictureWorkOracle, CheapRecordsArePricedAtWhatEachCostsToSetUp)
{
    int played = 0, refused = 0;
    for (Cheap c : {Cheap::TinyEllipses, Cheap::ShortWideLines, Cheap::TallThinEllipses})
        for (int n : {10, 1000, 4000})
            for (int frameSide : {64, 512, 2000}) {
                SCOPED_TRACE(std::to_string(n) + " " + CheapName(c) + " in a frame of " +
                             std::to_string(frameSide));
                HENHMETAFILE mf = RecordCheap(c, n, 512);
                const std::int64_t price = MetafileDrawPrice(mf, frameSide, frameSide);
                double least = double(n) * LeastRecordWork;
                if (c == Cheap::TallThinEllipses)
                    least += double(n) * frameSide * LeastEllipseRowWork;
                EXPECT_GE(double(price), least) << "records priced below what they cost";
                HDC dc = CreateCompatibleDC(nullptr);
                HBITMAP bitmap = CreateCompatibleBitmap(dc, frameSide, frameSide);
                HGDIOBJ old = SelectObject(dc, bitmap);
                const RECT frame{0, 0, frameSide, frameSide};
                PictureReaderTally() = PictureTally{};
                const bool ok = PlayEnhMetaFile(dc, mf, &frame);
                const PictureTally t = PictureReaderTally();
                SelectObject(dc, old);
                DeleteObject(bitmap);
                DeleteDC(dc);
                DeleteEnhMetaFile(mf);
                EXPECT_LE(t.MostWork, MetafileBudget(frameSide, frameSide).Work);
                if (ok) {
                    ++played;
                } else {
                    ++refused;
                    EXPECT_EQ(t.Work, 0) << "refused only after drawing";
                }
            }
    EXPECT_GT(played, 0);
    EXPECT_GT(refused, 0);
}

// A printed page is drawn as vectors: a thin line of a raster operation the page cannot draw has
// its pixels gathered into a region, each costing what gathering and sorting them costs (at least
// two units, see ThinPixelWork), and the page's price covers that.
TEST(PictureWorkOracle, ThinLinesGatheredOnAPrintedPageArePricedAsGathered)
{
    uitest::TempFolder dir{"drawmere-ropprice"};
    ConfigurePrinters("[Rop PDF]\nFolder=" + dir.Path().string() + "\nResolution=300\nPaper=A4\n", false);
    constexpr int side = 512, frameSide = 1000, edges = 40;
    for (int rop : {R2_MASKPEN, R2_XORPEN, R2_COPYPEN}) {
        SCOPED_TRACE(rop);
        const RECT picture{0, 0, side * 2540 / 96, side * 2540 / 96};
        HDC rec = CreateEnhMetaFile(nullptr, nullptr, &picture, nullptr);
        SetROP2(rec, rop);
        std::vector<POINT> pts;
        for (int i = 0; i <= edges; ++i)
            pts.push_back({LONG(i * (side - 1) / edges), LONG(i % 2 ? side - 1 : 0)});
        Polyline(rec, pts.data(), int(pts.size()));
        HENHMETAFILE mf = CloseEnhMetaFile(rec);
        HDC dc = CreateDCA(nullptr, "Rop PDF", nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOA doc{};
        doc.lpszDocName = "rop";
        ASSERT_GT(StartDocA(dc, &doc), 0) << GetPrintError(dc);
        StartPage(dc);
        PictureReaderTally() = PictureTally{};
        const RECT frame{0, 0, frameSide, frameSide};
        EXPECT_TRUE(PlayEnhMetaFile(dc, mf, &frame));
        const PictureTally t = PictureReaderTally();
        EndPage(dc);
        EndDoc(dc);
        DeleteDC(dc);
        DeleteEnhMetaFile(mf);
        // Every edge steps through a pixel of each row of the frame.
        const double pixels = double(edges) * (frameSide - 1);
        if (rop == R2_COPYPEN)
            EXPECT_LT(double(t.Work), 2 * pixels) << "a line the page draws as a vector priced as gathered";
        else
            EXPECT_GE(double(t.Work), 2 * pixels) << "pixels gathered into a region priced as painted";
    }
    ResetPrinterConfiguration();
}
