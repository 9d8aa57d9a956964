#pragma once

// A JPEG file's frame and scans as its markers give them, walked the way the decoder walks them:
// bytes up to an FF are junk, fill FFs are skipped, an FF followed by a zero is junk too, and a
// segment the decoder skips with a length under two takes just its length's bytes. Both the reader
// of a picture's bytes (how far a file reaches, PictureRead.cpp) and the decoder's pricing
// (JpegFile.cpp) take the file from this one walk, so they cannot disagree on where its scans are.

#include <cstddef>
#include <cstdint>
#include <vector>

struct JpegPlan {
    struct Component {
        int Id = 0, H = 1, V = 1;
        std::int64_t WidthInBlocks = 0, HeightInBlocks = 0;
    };
    struct Scan {
        int Components[4] = {};
        int Count = 0, Ss = 0, Se = 0, Ah = 0, Al = 0;
        std::int64_t Bytes = 0; // entropy-coded data, restarts included
    };
    bool Arith = false, Progressive = false;
    std::int64_t Width = 0, Height = 0;
    std::int64_t McusAcross = 0, McusDown = 0;
    std::vector<Component> Components;
    std::vector<Scan> Scans;
    // Where the walk stopped: after the end-of-image marker (Closed), or where the bytes ended or
    // could no longer be followed.
    std::int64_t End = 0;
    bool Closed = false;
    // The bytes passed over between segments.
    std::int64_t Junk = 0;
};

// The most bytes a file may have between its segments, all told: no ordinary file has more than a
// few.
constexpr std::int64_t JpegMostJunkBytes = std::int64_t(64) << 10;

// The bytes a walk looks through, and what it tells as it goes.
class JpegBytes {
public:
    virtual ~JpegBytes() = default;
    // Whether the first `n` bytes are there (read now when they come from a file).
    virtual bool Need(std::int64_t n) = 0;
    // Byte `pos`, one of those Need has made available.
    virtual std::uint8_t At(std::int64_t pos) = 0;
    // How many bytes are there now.
    virtual std::int64_t Size() = 0;
    // The first byte equal to 0xFF from `pos` among those there now, or Size() when none is.
    virtual std::int64_t FindFF(std::int64_t pos) = 0;
    // A segment of `length` bytes (its marker and length included) with marker `marker`.
    virtual void Segment(unsigned /*marker*/, std::int64_t /*length*/) {}
    // The frame has been read (the plan has its size and components).
    virtual void Frame(const JpegPlan& /*plan*/) {}
    // The data of the scan just added to the plan has reached `bytes`, more than the most the scan
    // can hold (JpegMostScanBytes), or junk between segments has: false stops the walk there.
    virtual bool Overlong(std::int64_t /*bytes*/) { return true; }
};

// The walk over a whole file in memory.
class JpegMemory : public JpegBytes {
public:
    JpegMemory(const unsigned char* data, std::size_t size) : FData(data), FSize(std::int64_t(size)) {}
    bool Need(std::int64_t n) override { return n <= FSize; }
    std::uint8_t At(std::int64_t pos) override { return FData[pos]; }
    std::int64_t Size() override { return FSize; }
    std::int64_t FindFF(std::int64_t pos) override;

private:
    const unsigned char* FData;
    std::int64_t FSize;
};

// Walks the file into `plan`; false where the walk cannot follow the bytes (the decoder then finds
// out) or a scan's data went past what it can hold.
bool WalkJpeg(JpegBytes& bytes, JpegPlan& plan);
inline bool WalkJpeg(const unsigned char* data, std::size_t size, JpegPlan& plan)
{
    JpegMemory memory(data, size);
    return WalkJpeg(memory, plan);
}

// The coefficients of a block a scan codes: its band, or all of them in a sequential scan.
int JpegScanCoefficients(bool progressive, int ss, int se);

// The blocks one scan of the plan visits: a scan of one component its own blocks, an interleaved
// one whole units of every component in it.
std::int64_t JpegScanBlocks(const JpegPlan& plan, const JpegPlan::Scan& scan);

// The most entropy-coded bytes a scan can hold: each coefficient of its band in each block it
// visits at what the densest real picture takes, and some least for the smallest files.
std::int64_t JpegMostScanBytes(const JpegPlan& plan, const JpegPlan::Scan& scan);

// Where the entropy-coded data that starts at `at` ends: at the next marker that is not a restart
// (a stuffed zero and fill bytes are data), or at `size`.
std::size_t JpegScanDataEnd(const unsigned char* data, std::size_t at, std::size_t size);
