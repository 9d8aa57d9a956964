// Hostile JPEG files of every coding, mode, colour layout and scan order, read through every way
// the platform reads them (for a small cell, for a larger one, at full size): the reader's own
// account of its work must cover the least work the file's scans take (an arithmetic-coded block
// costs several Huffman ones, whatever the file's size), stay within the read's budget, and a file
// whose scans cost more than the budget is refused before the work is done, not after it.
// HOSTILE_PICTURE_SIDE (default 512) sets the pictures' side, HOSTILE_PICTURE_REPEATS (default 40)
// how often a repeated scan comes again.

#include "platform/testing/HostilePictures.h"
#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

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
                      hostile::JpegScript::LastRepeated}) {
                    hostile::JpegKind kind;
                    kind.Arith = arith;
                    kind.Components = components;
                    kind.Script = script;
                    kind.Repeats = script == hostile::JpegScript::Sequential ||
                                           script == hostile::JpegScript::Progressive
                                       ? 0
                                       : repeats;
                    kind.Side = side;
                    kind.Flat = kind.Repeats > 0 && !dense;
                    kind.Dense = dense;
                    const hostile::JpegFile file = hostile::MakeJpeg(kind);
                    const bool progressive = script != hostile::JpegScript::Sequential;
                    // A small cell, a larger one, the whole picture.
                    for (int cell : {16, side / 4, 0}) {
                        SCOPED_TRACE(hostile::KindName(kind) + " for a cell of " + std::to_string(cell));
                        const PictureBudget budget =
                            cell > 0 ? Tighter(CellPictureBudget(cell, cell), FullJpegBudget(side, side))
                                     : FullJpegBudget(side, side);
                        const bool partial = progressive && Denominator(side, cell) > 1;
                        const std::int64_t least = hostile::LeastJpegWork(file, arith, progressive, partial);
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
// repeated sixty times and the DC refinement last: refused for a cell and at full size before any
// of its scans is decoded.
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
    for (int cell : {16, 128, 0}) {
        SCOPED_TRACE(hostile::KindName(kind) + " for a cell of " + std::to_string(cell));
        PictureReaderTally() = PictureTally{};
        EXPECT_THROW(DeleteObject(LoadJpeg(file.Data.data(), file.Data.size(), cell, cell)), EInvalidGraphic);
        // What was charged is the picture's output alone: no scan.
        const std::int64_t blocks = std::int64_t(side / 8) * (side / 8);
        EXPECT_LE(PictureReaderTally().Work, blocks);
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
