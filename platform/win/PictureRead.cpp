// How far a picture's bytes reach, found while they are read (see PictureRead.h).

#include "platform/win/PictureRead.h"

#include "platform/win/Dib.h"
#include "platform/win/JpegWalk.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

const char* const STooCostly = "Picture: the file costs more to read than the picture may be read for";
const char* const STooLarge = "Picture data is too large";

// Reading ahead of what the format has asked for, when it does not say how far it reaches: at
// least this, at most as much as was read before, and never more than a step.
constexpr std::int64_t LeastReadAhead = 4096;
constexpr std::int64_t ReadStep = std::int64_t(1) << 20;
// Bytes of a picture read before its header has told its size (a JPEG's tables, colour profile
// and other segments before its frame).
constexpr std::int64_t MostBeforeSize = std::int64_t(16) << 20;
// What a picture's metadata (a PNG's text, colour profile and other ancillary chunks, a JPEG's
// application segments and comments) may take beside what its pixels may cost: it says nothing of
// the pixels, is skipped rather than decoded, and is as large in a thumbnail as in a photo.
constexpr std::int64_t MostMetadata = std::int64_t(16) << 20;
// What the images of an icon file may be read for together (see LoadIco).
constexpr std::int64_t IconFileSide = 1024;
// What is read of bytes of no known format.
constexpr std::int64_t ProbeBytes = 64;

std::uint32_t Le32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t Be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

class Reading {
public:
    Reading(const PictureSource& source, std::int64_t available, std::int64_t mostBytes)
        : FSource(source), FAvailable(available), FMost(mostBytes)
    {
    }

    // The picture's size is known: the read costs no more than an ordinary one of that size.
    void Sized(const PictureBudget& budget)
    {
        auto tighter = [](std::int64_t a, std::int64_t b) {
            return a <= 0 ? b : b <= 0 ? a : std::min(a, b);
        };
        FBudget.Work = tighter(FBudget.Work, budget.Work);
        FBudget.Bytes = tighter(FBudget.Bytes, budget.Bytes);
        FSized = true;
    }
    // `bytes` of metadata met: read beside the picture's own budget, up to MostMetadata in all.
    void Metadata(std::int64_t bytes)
    {
        FMetadata = std::min(MostMetadata, FMetadata + std::max<std::int64_t>(bytes, 0));
    }
    // Whether the picture's data may reach `extent` bytes: within the most a picture may take and
    // the data there is.
    bool Within(std::int64_t extent) const
    {
        return extent <= FMost && (FAvailable < 0 || extent <= FAvailable);
    }
    // The picture takes the first `extent` bytes: no more are read, and those are read now (a
    // read that would cost more than it may is refused before any of them is read).
    void Ends(std::int64_t extent)
    {
        if (extent > FMost)
            Refuse(STooLarge);
        FEnd = std::min(FEnd, extent);
        const std::int64_t more = (FAvailable >= 0 ? std::min(FEnd, FAvailable) : FEnd) - Have();
        if (more > 0 && !Fits(more))
            Refuse();
        Need(extent);
    }
    // At least `n` bytes read (fewer when the data ends before): false then.
    bool Need(std::int64_t n)
    {
        n = std::min(n, FEnd);
        if (std::int64_t(FData.size()) >= n)
            return std::int64_t(FData.size()) >= n;
        if (n > FMost)
            Refuse(STooLarge);
        if (!FSized && n > MostBeforeSize + FMetadata)
            Refuse(STooCostly);
        // Where the format does not say how far it reaches, a little more is read at a time, never
        // past what the read may still cost.
        const std::int64_t have = std::int64_t(FData.size());
        std::int64_t want = FEnd;
        if (want == INT64_MAX)
            want =
                std::max(n, std::min(have + std::clamp(have, LeastReadAhead, ReadStep), have + Affordable()));
        want = std::min(want, FMost);
        if (FAvailable >= 0)
            want = std::min(want, FAvailable);
        // The bytes go into place as they are read: room for all the picture may take is made once.
        if (want > std::int64_t(FData.capacity())) {
            std::int64_t room = std::max(want, have + Affordable());
            room = std::min(room, FAvailable >= 0 ? std::min(FAvailable, FMost) : FMost);
            FData.reserve(std::size_t(std::max(room, want)));
        }
        while (std::int64_t(FData.size()) < want && !FAtEnd) {
            const std::int64_t from = std::int64_t(FData.size());
            const std::int64_t step = std::min(want - from, ReadStep);
            Price(step);
            FData.resize(std::size_t(from + step));
            const std::int64_t got = FSource(FData.data() + from, step);
            FData.resize(std::size_t(from + std::max<std::int64_t>(got, 0)));
            PictureSourceBytesRead() += std::max<std::int64_t>(got, 0);
            if (got <= 0)
                FAtEnd = true;
        }
        return std::int64_t(FData.size()) >= n;
    }
    const std::uint8_t* At(std::int64_t pos) const { return FData.data() + pos; }
    std::int64_t Have() const { return std::int64_t(FData.size()); }
    // The bytes up to `extent` (all read when it is not given), never past the picture's end.
    Bytes Take(std::int64_t extent = INT64_MAX)
    {
        FData.resize(std::size_t(std::min({extent, FEnd, std::int64_t(FData.size())})));
        FData.shrink_to_fit();
        return std::move(FData);
    }

    // The read refused for its cost: on the account under way, or in the thread's tally.
    [[noreturn]] void Refuse(const char* why = STooCostly)
    {
        if (PictureMeter* account = PictureMeter::Current())
            account->Affords(INT64_MAX);
        else
            ++PictureReaderTally().Refused;
        throw EInvalidGraphic(why);
    }

private:
    // Bytes the read may still take within the picture's own budget (a step when it has none).
    std::int64_t Affordable() const
    {
        std::int64_t left = ReadStep;
        if (FBudget.Work > 0)
            left = (FBudget.Work + FMetadata / FileBytesPerWork - FWork) * FileBytesPerWork;
        if (FBudget.Bytes > 0)
            left = std::min(left, FBudget.Bytes + FMetadata - FBytes);
        return std::max<std::int64_t>(left, 0);
    }
    // Whether reading `bytes` more fits the picture's own budget and the account of the read under
    // way when there is one (a cell's pictures).
    bool Fits(std::int64_t bytes) const
    {
        const std::int64_t work = (bytes + FileBytesPerWork - 1) / FileBytesPerWork;
        if ((FBudget.Work > 0 && FWork + work > FBudget.Work + FMetadata / FileBytesPerWork) ||
            (FBudget.Bytes > 0 && FBytes + bytes > FBudget.Bytes + FMetadata))
            return false;
        const PictureMeter* account = PictureMeter::Current();
        return !account || account->Budget().Work <= 0 || account->Work() + work <= account->Budget().Work;
    }
    // Bytes about to be read: priced, or refused before they are read when they do not fit.
    void Price(std::int64_t bytes)
    {
        if (!Fits(bytes))
            Refuse();
        FWork += (bytes + FileBytesPerWork - 1) / FileBytesPerWork;
        FBytes += bytes;
        if (PictureMeter* account = PictureMeter::Current(); account && !account->Reads(bytes))
            Refuse();
    }

    const PictureSource& FSource;
    std::int64_t FAvailable, FMost;
    PictureBudget FBudget;
    std::int64_t FWork = 0, FBytes = 0, FMetadata = 0;
    Bytes FData;
    std::int64_t FEnd = INT64_MAX;
    bool FSized = false, FAtEnd = false;
};

std::int64_t Stride(std::int64_t width, std::int64_t bits)
{
    return (width * bits + 31) / 32 * 4;
}

// A bitmap's runs from `start`, walked as the decoder walks them: to the end of the bitmap, past
// the last row, or the end of the data; the size the header gives is not what they are read by.
// At most as far as the longest the rows can be written in: runs of one pixel and the end of
// each row.
Bytes ReadBmpRuns(Reading& r, std::int64_t start, std::int64_t height, std::int64_t width, bool rle8)
{
    const std::int64_t limit = start + height * (2 * width + 2) + 2;
    std::int64_t pos = start, row = 0;
    while (pos < limit && row < height && r.Need(pos + 2)) {
        const std::uint8_t count = *r.At(pos), code = *r.At(pos + 1);
        pos += 2;
        if (count > 0)
            continue;
        if (code == 0) {
            ++row; // end of a line
        } else if (code == 1) {
            break;              // end of the bitmap
        } else if (code == 2) { // a move on
            if (!r.Need(pos + 2))
                break;
            row += *r.At(pos + 1);
            pos += 2;
        } else { // pixels as they are, word-aligned
            const std::int64_t bytes = rle8 ? code : (code + 1) / 2;
            pos += (bytes + 1) & ~std::int64_t(1);
        }
    }
    // The end of the bitmap after the last row belongs to it, though the decoder has stopped.
    if (row >= height && pos + 2 <= limit && r.Need(pos + 2) && *r.At(pos) == 0 && *r.At(pos + 1) == 1)
        pos += 2;
    r.Ends(std::min(pos, limit));
    return r.Take();
}

Bytes ReadBmp(Reading& r)
{
    if (!r.Need(18))
        return r.Take();
    const std::int64_t headerSize = Le32(r.At(14));
    if (headerSize < 12 || headerSize > 256 || !r.Need(14 + headerSize))
        return r.Take();
    const std::int64_t offBits = Le32(r.At(10));
    std::int64_t width = 0, height = 0, bits = 0, compression = 0, imageSize = 0;
    if (headerSize == 12) {
        width = Le16(r.At(18));
        height = Le16(r.At(20));
        bits = Le16(r.At(24));
    } else {
        width = std::int32_t(Le32(r.At(18)));
        height = std::int32_t(Le32(r.At(22)));
        bits = Le16(r.At(28));
        // Shorter headers (OS/2's) stop before these: uncompressed rows of their full size.
        if (headerSize >= 40) {
            compression = Le32(r.At(30));
            imageSize = Le32(r.At(34));
        }
    }
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width > gdi::MaxDibSide || height > gdi::MaxDibSide)
        return r.Take(); // refused by the reader from its header
    r.Sized(FullPictureBudget(width, height));
    std::int64_t data = 0;
    switch (compression) {
    case BI_RLE8:
    case BI_RLE4:
        data = -1; // walked below
        break;
    case 4: // a JPEG or PNG in a bitmap: the size its header gives
    case 5:
        data = imageSize;
        break;
    default:
        data = Stride(width, std::clamp<std::int64_t>(bits, 1, 64)) * height;
        break;
    }
    // Where the rows start: where the file header says, or when it says nothing, after the colour
    // masks and table.
    std::int64_t start = offBits;
    if (start == 0) {
        start = 14 + headerSize + (compression == BI_BITFIELDS && headerSize < 52 ? 12 : 0);
        if (bits >= 1 && bits <= 8)
            start += (std::int64_t(1) << bits) * (headerSize == 12 ? 3 : 4);
    }
    if (data < 0)
        return ReadBmpRuns(r, start, height, width, compression == BI_RLE8);
    r.Ends(start + data);
    return r.Take();
}

Bytes ReadIco(Reading& r)
{
    if (!r.Need(6))
        return r.Take();
    const std::int64_t count = Le16(r.At(4));
    r.Sized(FullPictureBudget(IconFileSide, IconFileSide));
    if (!r.Need(6 + 16 * count))
        return r.Take();
    // To the end of the furthest image the file holds; an entry reaching past the data, or past
    // what a picture may take, is skipped by the readers and leaves the end where it is.
    std::int64_t end = 6 + 16 * count;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t bytes = Le32(r.At(6 + 16 * i + 8)), offset = Le32(r.At(6 + 16 * i + 12));
        if (bytes >= 8 && r.Within(offset + bytes))
            end = std::max(end, offset + bytes);
    }
    r.Ends(end);
    return r.Take();
}

Bytes ReadPng(Reading& r)
{
    std::int64_t pos = 8;
    bool first = true;
    while (r.Need(pos + 8)) {
        const std::int64_t length = Be32(r.At(pos));
        const bool header = std::memcmp(r.At(pos + 4), "IHDR", 4) == 0,
                   end = std::memcmp(r.At(pos + 4), "IEND", 4) == 0;
        if (length > 0x7FFFFFFF)
            break;
        if (first) {
            if (!header || !r.Need(pos + 16))
                break;
            r.Sized(FullPictureBudget(Be32(r.At(pos + 8)), Be32(r.At(pos + 12))));
            first = false;
        }
        if (std::islower(*r.At(pos + 4))) // ancillary
            r.Metadata(12 + length);
        pos += 12 + length;
        if (end) {
            r.Ends(pos);
            break;
        }
    }
    return r.Take(pos);
}

// The file's bytes as the JPEG walk reads them, read as it goes: its size known from its frame,
// its application segments and comments read as metadata, and a scan whose data goes past what
// its blocks can hold refused before more of it is read.
class JpegReading : public JpegBytes {
public:
    explicit JpegReading(Reading& r) : R(r) {}
    bool Need(std::int64_t n) override { return R.Need(n); }
    std::uint8_t At(std::int64_t pos) override { return *R.At(pos); }
    std::int64_t Size() override { return R.Have(); }
    std::int64_t FindFF(std::int64_t pos) override
    {
        if (pos >= R.Have())
            return R.Have();
        const void* ff = std::memchr(R.At(pos), 0xFF, std::size_t(R.Have() - pos));
        return ff ? std::int64_t(static_cast<const std::uint8_t*>(ff) - R.At(0)) : R.Have();
    }
    void Segment(unsigned marker, std::int64_t length) override
    {
        if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) // application data, comments
            R.Metadata(length);
    }
    void Frame(const JpegPlan& plan) override { R.Sized(FullJpegBudget(plan.Width, plan.Height)); }
    bool Overlong(std::int64_t) override { R.Refuse(); }

private:
    Reading& R;
};

Bytes ReadJpeg(Reading& r)
{
    JpegReading bytes(r);
    JpegPlan plan;
    WalkJpeg(bytes, plan);
    if (plan.Closed)
        r.Ends(plan.End);
    return r.Take(plan.End);
}

// A chain of GIF data sub-blocks from pos; the position after its terminator, or -1 when the
// data ends first.
std::int64_t SkipSubBlocks(Reading& r, std::int64_t pos)
{
    while (r.Need(pos + 1)) {
        const std::int64_t n = *r.At(pos);
        pos += 1 + n;
        if (n == 0)
            return pos;
    }
    return -1;
}

Bytes ReadGif(Reading& r)
{
    if (!r.Need(13))
        return r.Take();
    // Frames without number may follow one another: the read is bounded by mostBytes alone.
    r.Sized(PictureBudget{});
    std::int64_t pos = 13;
    if (*r.At(10) & 0x80)
        pos += 3 << ((*r.At(10) & 7) + 1);
    while (pos >= 0 && r.Need(pos + 1)) {
        const std::uint8_t kind = *r.At(pos);
        if (kind == 0x3B) {
            r.Ends(pos + 1);
            return r.Take();
        }
        if (kind == 0x21) {
            pos = SkipSubBlocks(r, pos + 2);
        } else if (kind == 0x2C) {
            if (!r.Need(pos + 10))
                break;
            const std::uint8_t flags = *r.At(pos + 9);
            pos += 10 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
            pos = SkipSubBlocks(r, pos + 1); // after the code size
        } else {
            break;
        }
    }
    return r.Take(pos < 0 ? INT64_MAX : pos);
}

// Our own metafiles: a header, then records of counted numbers, text and bytes.
Bytes ReadOwnMetafile(Reading& r)
{
    r.Sized(PictureBudget{}); // priced when played, record by record
    std::int64_t pos = 4 + 10 * 4;
    if (!r.Need(pos + 4))
        return r.Take();
    const std::int64_t count = Le32(r.At(pos));
    pos += 4;
    for (std::int64_t i = 0; i < count; ++i) {
        if (!r.Need(pos + 8))
            return r.Take();
        pos += 8 + std::int64_t(Le32(r.At(pos + 4))) * 4;
        for (int part = 0; part < 2; ++part) {
            if (!r.Need(pos + 4))
                return r.Take();
            pos += 4 + std::int64_t(Le32(r.At(pos)));
        }
    }
    r.Ends(pos);
    return r.Take(pos);
}

// A Windows metafile from `start`: its header, then records of their own length in words up to the
// one that ends it.
Bytes ReadWinMetafile(Reading& r, std::int64_t start)
{
    r.Sized(PictureBudget{}); // priced when played, record by record
    if (!r.Need(start + 4))
        return r.Take();
    std::int64_t pos = start + std::int64_t(Le16(r.At(start + 2))) * 2;
    while (r.Need(pos + 6)) {
        const std::int64_t words = Le32(r.At(pos));
        const bool last = Le16(r.At(pos + 4)) == 0;
        if (words < 3)
            break;
        pos += words * 2;
        if (last) {
            r.Ends(pos);
            break;
        }
    }
    return r.Take(pos);
}

// An enhanced metafile: records of their own length in bytes up to the end-of-file record.
Bytes ReadEnhancedMetafile(Reading& r)
{
    r.Sized(PictureBudget{});
    std::int64_t pos = 0;
    while (r.Need(pos + 8)) {
        const std::int64_t type = Le32(r.At(pos)), bytes = Le32(r.At(pos + 4));
        if (bytes < 8 || bytes % 4 != 0)
            break;
        pos += bytes;
        if (type == 14) {
            r.Ends(pos);
            break;
        }
    }
    return r.Take(pos);
}

} // namespace

std::int64_t& PictureSourceBytesRead()
{
    thread_local std::int64_t read = 0;
    return read;
}

Bytes ReadPictureData(const PictureSource& source, std::int64_t available, std::int64_t mostBytes)
{
    Reading r(source, available, mostBytes);
    if (!r.Need(4))
        return r.Take(); // shorter than any picture: what there is
    const std::uint8_t* p = r.At(0);
    if (p[0] == 'B' && p[1] == 'M')
        return ReadBmp(r);
    if (std::memcmp(p, "\x89PNG", 4) == 0)
        return ReadPng(r);
    if (p[0] == 0xFF && p[1] == 0xD8)
        return ReadJpeg(r);
    if (std::memcmp(p, "GIF8", 4) == 0)
        return ReadGif(r);
    if (p[0] == 0 && p[1] == 0 && (p[2] == 1 || p[2] == 2) && p[3] == 0)
        return ReadIco(r);
    if (std::memcmp(p, "DMF1", 4) == 0)
        return ReadOwnMetafile(r);
    if (Le32(p) == 0x9AC6CDD7) // a placeable metafile: its header, then the metafile's
        return ReadWinMetafile(r, 22);
    if (Le32(p) == 1 && r.Need(44) && Le32(r.At(40)) == 0x464D4520)
        return ReadEnhancedMetafile(r);
    if ((Le16(p) == 1 || Le16(p) == 2) && Le16(p + 2) == 9)
        return ReadWinMetafile(r, 0);
    return r.Take(ProbeBytes);
}
