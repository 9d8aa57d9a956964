// A JPEG read out of a file: how far its bytes reach is found by the same walk the decoder's
// pricing takes, so bytes between segments that the decoder passes over cannot make the two
// see different scans; and a scan's data is read only as far as what its blocks can hold.

#include "platform/testing/HostilePictures.h"
#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/PictureRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using hostile::Bytes;

// Bytes between segments that the decoder passes over on its way to the next marker.
const Bytes Inserts[] = {
    {},                                         // none
    {0xFF, 0x00, 0xFE, 0xFE},                   // junk that reads like a marker
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00}, // several, and fill before a zero
    {0x12, 0x34, 0xFE, 0xFF, 0x00, 0x00, 0x02}, // plain junk
    {0xFF, 0xD3, 0xFF, 0x01},                   // a restart and a TEM between segments
    {0xFF, 0xFE, 0x00, 0x00},                   // a comment of length zero
    {0xFF, 0xFE, 0x00, 0x01, 0xFF, 0x00},       // of length one, then junk
};

// Where the entropy-coded data of the scan whose marker is at `sos` ends.
std::size_t ScanDataEnd(const Bytes& file, std::size_t sos)
{
    std::size_t at = sos + 2 + (std::size_t(file[sos + 2]) << 8 | file[sos + 3]);
    while (!(file[at] == 0xFF && file[at + 1] != 0 && !(file[at + 1] >= 0xD0 && file[at + 1] <= 0xD7)))
        ++at;
    return at;
}

// `file` with `insert` put before its first scan and `pad` bytes of junk after the data of its
// first scan (`between`: before the marker of its second, after the tables between them).
Bytes Altered(const Bytes& file, const Bytes& insert, std::size_t pad, bool between = false)
{
    const std::vector<std::size_t> starts = hostile::detail::ScanStarts(file);
    const std::size_t padAt = between ? starts.at(1) : ScanDataEnd(file, starts.at(0));
    Bytes out(file.begin(), file.begin() + std::ptrdiff_t(starts.at(0)));
    out.insert(out.end(), insert.begin(), insert.end());
    out.insert(out.end(), file.begin() + std::ptrdiff_t(starts[0]), file.begin() + std::ptrdiff_t(padAt));
    out.insert(out.end(), pad, 0x55);
    out.insert(out.end(), file.begin() + std::ptrdiff_t(padAt), file.end());
    return out;
}

struct FileRead {
    Bytes Data;
    bool Refused = false;
    std::int64_t SourceBytes = 0;
};

FileRead ReadFile(const Bytes& file)
{
    std::size_t at = 0;
    const PictureSource source = [&](std::uint8_t* into, std::int64_t most) {
        const std::size_t n = std::min(std::size_t(most), file.size() - at);
        std::copy_n(file.begin() + std::ptrdiff_t(at), n, into);
        at += n;
        return std::int64_t(n);
    };
    FileRead r;
    PictureSourceBytesRead() = 0;
    try {
        r.Data = ReadPictureData(source, std::int64_t(file.size()), std::int64_t(1) << 30);
    } catch (const EInvalidGraphic&) {
        r.Refused = true;
    }
    r.SourceBytes = PictureSourceBytesRead();
    return r;
}

hostile::JpegFile Photo(int side)
{
    hostile::JpegKind kind;
    kind.Components = 3;
    kind.Script = hostile::JpegScript::Progressive;
    kind.Side = side;
    return hostile::MakeJpeg(kind);
}

} // namespace

// A progressive colour photo whose first scan (the DC coefficients alone) is padded with junk the
// decoder passes over: a little padding is read, as the decoder reads it; padding of more than the
// DC coefficients of its blocks can take (far less than a scan of every coefficient could) is
// refused before the rest of it is read. The same whatever the decoder passes over before the
// scan, and bytes after the end of the picture are never read.
TEST(JpegFileRead, AScanIsReadOnlyAsFarAsItsBlocksCanHoldWhateverComesBeforeIt)
{
    const int side = 512;
    const hostile::JpegFile photo = Photo(side);
    // The DC scan's blocks: 4:2:0, six a unit of 16 x 16 pixels.
    const std::int64_t dcBlocks = std::int64_t(side / 16) * (side / 16) * 6;
    const std::int64_t mostDcBytes = (std::int64_t(64) << 10) + dcBlocks * 2;
    const std::size_t heavyPad = std::size_t(side) * side; // under what a full scan of it may take
    for (const Bytes& insert : Inserts) {
        SCOPED_TRACE("inserted " + std::to_string(insert.size()) + " bytes");
        Bytes light = Altered(photo.Data, insert, 4096);
        const std::size_t picture = light.size();
        light.insert(light.end(), std::size_t(1) << 20, 0xAA); // after the end of the picture
        const FileRead l = ReadFile(light);
        ASSERT_FALSE(l.Refused);
        EXPECT_EQ(l.Data, Bytes(light.begin(), light.begin() + std::ptrdiff_t(picture)));
        EXPECT_NO_THROW(DeleteObject(LoadJpeg(l.Data.data(), l.Data.size(), 32, 32)));

        for (bool between : {false, true}) {
            SCOPED_TRACE(between ? "padded between the scans' segments" : "padded in the scan's data");
            const Bytes heavy = Altered(photo.Data, insert, heavyPad, between);
            const FileRead h = ReadFile(heavy);
            EXPECT_TRUE(h.Refused);
            const std::int64_t before = std::int64_t(hostile::detail::ScanStarts(heavy).at(0));
            EXPECT_LE(h.SourceBytes, 2 * (before + mostDcBytes) + 8192) << "read past what the scan can hold";
        }
    }
}

// A read inside another that is refused: what it spent is charged to the outer read, which is
// refused with it.
TEST(JpegFileRead, ANestedReadRefusedIsChargedToTheReadItIsIn)
{
    PictureMeter outer(PictureBudget{100000, 0});
    ASSERT_TRUE(outer.Charge(1000));
    {
        PictureMeter inner(PictureBudget{});
        ASSERT_TRUE(inner.Charge(3000));
        EXPECT_FALSE(inner.Affords(INT64_MAX));
        EXPECT_TRUE(inner.Refused());
    }
    EXPECT_EQ(outer.Work(), 4000);
    EXPECT_TRUE(outer.Refused());

    // Work the inner read did within what the outer had left when it began, past what the outer
    // has left when it ends: all of it is charged, and the outer read refused.
    PictureMeter second(PictureBudget{100000, 0});
    ASSERT_TRUE(second.Charge(60000));
    {
        PictureMeter inner(PictureBudget{});
        ASSERT_TRUE(second.Charge(30000));
        ASSERT_TRUE(inner.Charge(35000));
    }
    EXPECT_EQ(second.Work(), 125000);
    EXPECT_TRUE(second.Refused());
}

// Bytes the decoder passes over between segments, of every kind (plain junk, an FF followed by a
// zero, fill FFs, markers without a length), before a photo's first scan: a few kilobytes are
// read and decoded as the decoder reads them; more than any ordinary file has are refused, by a
// file's read before the rest of them is read and by a read of the file in memory before any of
// it is decoded.
TEST(JpegFileRead, EveryBytePassedOverBetweenSegmentsCountsAsJunk)
{
    const hostile::JpegFile photo = Photo(256);
    const Bytes fillers[] = {
        {0x55}, {0xFF, 0x00}, {0xFF}, {0xFF, 0x01}, {0x12, 0xFF, 0x00, 0xFF, 0xFF, 0x00}};
    auto padded = [&](const Bytes& filler, std::size_t bytes) {
        const std::size_t sos = hostile::detail::ScanStarts(photo.Data).at(0);
        Bytes out(photo.Data.begin(), photo.Data.begin() + std::ptrdiff_t(sos));
        while (out.size() < sos + bytes)
            out.insert(out.end(), filler.begin(), filler.end());
        out.insert(out.end(), photo.Data.begin() + std::ptrdiff_t(sos), photo.Data.end());
        return out;
    };
    for (const Bytes& filler : fillers) {
        SCOPED_TRACE("filler starting " + std::to_string(filler[0]) + ", " + std::to_string(filler.size()) +
                     " bytes");
        const Bytes light = padded(filler, 4096);
        const FileRead l = ReadFile(light);
        ASSERT_FALSE(l.Refused);
        EXPECT_EQ(l.Data, light);
        EXPECT_NO_THROW(DeleteObject(LoadJpeg(light.data(), light.size(), 32, 32)));
        EXPECT_NO_THROW(DeleteObject(LoadJpeg(light.data(), light.size())));

        const Bytes heavy = padded(filler, std::size_t(4) << 20);
        const FileRead h = ReadFile(heavy);
        EXPECT_TRUE(h.Refused);
        EXPECT_LE(h.SourceBytes, std::int64_t(1) << 20) << "read on past the junk's allowance";
        for (int cell : {32, 0}) {
            PictureReaderTally() = PictureTally{};
            EXPECT_THROW(DeleteObject(LoadJpeg(heavy.data(), heavy.size(), cell, cell)), EInvalidGraphic);
            EXPECT_EQ(PictureReaderTally().Refused, 1) << "for a cell of " << cell;
        }
    }
}
