// The one walk over a JPEG file's markers (see JpegWalk.h).

#include "platform/win/JpegWalk.h"

#include <algorithm>
#include <cstring>

namespace {

// A scan's coded data, bytes a coefficient: noise at quality 100 without subsampling, the densest
// real picture, takes under 5 bytes a pixel in three components. A file's tables and its smallest
// scans take some least beside.
constexpr std::int64_t BytesPerCoefficient = 2;
constexpr std::int64_t LeastScanBytes = std::int64_t(64) << 10;

unsigned Be16(JpegBytes& b, std::int64_t at)
{
    return unsigned(b.At(at)) << 8 | b.At(at + 1);
}

bool IsRestart(unsigned marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// The frame of `seg` (its segment without marker and length) into the plan; false when the decoder
// cannot read it.
bool ReadFrame(JpegBytes& b, std::int64_t seg, std::int64_t segLength, unsigned marker, JpegPlan& plan)
{
    if (segLength < 6)
        return false;
    const unsigned height = Be16(b, seg + 1), width = Be16(b, seg + 3), n = b.At(seg + 5);
    if (n == 0 || n > 4 || segLength < 6 + 3 * std::int64_t(n) || width == 0 || height == 0)
        return false;
    plan.Arith = marker >= 0xC9;
    plan.Progressive = marker == 0xC2 || marker == 0xCA;
    plan.Width = width;
    plan.Height = height;
    int maxH = 1, maxV = 1;
    for (unsigned i = 0; i < n; ++i) {
        JpegPlan::Component c;
        c.Id = b.At(seg + 6 + 3 * i);
        c.H = std::max(1, b.At(seg + 7 + 3 * i) >> 4);
        c.V = std::max(1, b.At(seg + 7 + 3 * i) & 15);
        maxH = std::max(maxH, c.H);
        maxV = std::max(maxV, c.V);
        plan.Components.push_back(c);
    }
    for (JpegPlan::Component& c : plan.Components) {
        c.WidthInBlocks = (std::int64_t(width) * c.H + 8 * maxH - 1) / (8 * maxH);
        c.HeightInBlocks = (std::int64_t(height) * c.V + 8 * maxV - 1) / (8 * maxV);
    }
    plan.McusAcross = (std::int64_t(width) + 8 * maxH - 1) / (8 * maxH);
    plan.McusDown = (std::int64_t(height) + 8 * maxV - 1) / (8 * maxV);
    return true;
}

// Moves `at` from the start of a scan's entropy-coded data to its end: the next marker that is not
// a restart (a stuffed zero and fill bytes are data), or the end of the bytes. False where the data
// went past `most` and the walk is to stop there.
bool ScanData(JpegBytes& b, std::int64_t& at, std::int64_t most)
{
    const std::int64_t start = at;
    bool overlong = false;
    for (;;) {
        // Told before more is read.
        if (!overlong && at - start > most) {
            overlong = true;
            if (!b.Overlong(at - start))
                return false;
        }
        if (!b.Need(at + 2)) {
            at = std::max(at, b.Size());
            return true;
        }
        if (b.At(at) == 0xFF) {
            const unsigned next = b.At(at + 1);
            if (next != 0 && next != 0xFF && !IsRestart(next))
                return true;
            ++at;
            continue;
        }
        at = b.FindFF(at);
    }
}

} // namespace

std::size_t JpegScanDataEnd(const unsigned char* data, std::size_t at, std::size_t size)
{
    JpegMemory memory(data, size);
    std::int64_t end = std::int64_t(at);
    ScanData(memory, end, INT64_MAX);
    return std::size_t(end);
}

std::int64_t JpegMemory::FindFF(std::int64_t pos)
{
    if (pos >= FSize)
        return FSize;
    const void* ff = std::memchr(FData + pos, 0xFF, std::size_t(FSize - pos));
    return ff ? std::int64_t(static_cast<const unsigned char*>(ff) - FData) : FSize;
}

int JpegScanCoefficients(bool progressive, int ss, int se)
{
    if (!progressive)
        return 64;
    return std::clamp(se, 0, 63) - std::clamp(ss, 0, 63) + 1;
}

std::int64_t JpegScanBlocks(const JpegPlan& plan, const JpegPlan::Scan& scan)
{
    std::int64_t blocks = 0, perMcu = 0;
    for (int i = 0; i < scan.Count; ++i)
        for (const JpegPlan::Component& c : plan.Components)
            if (c.Id == scan.Components[i]) {
                blocks += c.WidthInBlocks * c.HeightInBlocks;
                perMcu += c.H * c.V;
                break;
            }
    return scan.Count > 1 ? std::max(blocks, plan.McusAcross * plan.McusDown * perMcu) : blocks;
}

std::int64_t JpegMostScanBytes(const JpegPlan& plan, const JpegPlan::Scan& scan)
{
    return LeastScanBytes + JpegScanBlocks(plan, scan) *
                                std::max(1, JpegScanCoefficients(plan.Progressive, scan.Ss, scan.Se)) *
                                BytesPerCoefficient;
}

bool WalkJpeg(JpegBytes& b, JpegPlan& plan)
{
    plan.End = 0;
    plan.Junk = 0;
    if (!b.Need(4) || b.At(0) != 0xFF || b.At(1) != 0xD8)
        return false;
    std::int64_t at = 2;
    bool haveFrame = false;
    // Junk between segments, which no ordinary file has more than a few bytes of: every byte the
    // decoder passes over on its way to a marker (bytes up to an FF, fill FFs, an FF followed by a
    // zero, markers without a length) counts, and past JpegMostJunkBytes is told as an overlong
    // scan is.
    bool overlong = false;
    for (;;) {
        plan.End = at;
        const std::int64_t gap = at;
        // Whether the walk is to stop with the junk passed over up to `to`.
        auto stops = [&](std::int64_t to) {
            if (overlong || plan.Junk + (to - gap) <= JpegMostJunkBytes)
                return false;
            overlong = true;
            return !b.Overlong(plan.Junk + (to - gap));
        };
        // The next marker: bytes up to an FF are junk, fill FFs are skipped, and an FF followed by
        // a zero is junk too (the search goes on after it).
        unsigned marker = 0;
        while (marker == 0) {
            for (;;) {
                if (!b.Need(at + 1))
                    return plan.End = at, haveFrame;
                if (b.At(at) == 0xFF)
                    break;
                at = b.FindFF(at);
                if (stops(at))
                    return plan.End = at, false;
            }
            while (b.Need(at + 1) && b.At(at) == 0xFF) {
                ++at;
                if (stops(at))
                    return plan.End = at, false;
            }
            if (!b.Need(at + 1))
                return plan.End = at, haveFrame;
            marker = b.At(at++);
        }
        // All but the marker found (its FF and code) was junk.
        plan.Junk += at - gap - 2;
        plan.End = at;
        if (marker == 0xD9) { // EOI
            plan.Closed = true;
            return haveFrame;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            plan.Junk += 2; // a marker without a length, passed over as junk is
            continue;
        }
        if (!b.Need(at + 2))
            return haveFrame;
        // A segment the decoder skips with a length under two takes just its length's bytes; one
        // it reads with such a length stops the decoder.
        const std::int64_t length = std::max<std::int64_t>(Be16(b, at), 2);
        b.Segment(marker, 2 + length);
        if (!b.Need(at + length))
            return haveFrame;
        const std::int64_t seg = at + 2, segLength = length - 2;
        at += length;
        plan.End = at;
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (haveFrame || !ReadFrame(b, seg, segLength, marker, plan))
                return false;
            haveFrame = true;
            b.Frame(plan);
        } else if (marker == 0xDA) {
            if (!haveFrame || segLength < 1)
                return false;
            JpegPlan::Scan scan;
            scan.Count = std::min<int>(b.At(seg), 4);
            if (scan.Count == 0 || segLength < 1 + 2 * std::int64_t(scan.Count) + 3)
                return false;
            for (int i = 0; i < scan.Count; ++i)
                scan.Components[i] = b.At(seg + 1 + 2 * i);
            const std::int64_t tail = seg + 1 + 2 * scan.Count;
            scan.Ss = b.At(tail);
            scan.Se = b.At(tail + 1);
            scan.Ah = b.At(tail + 2) >> 4;
            scan.Al = b.At(tail + 2) & 15;
            plan.Scans.push_back(scan);
            const std::int64_t start = at;
            if (!ScanData(b, at, JpegMostScanBytes(plan, scan))) {
                plan.Scans.back().Bytes = at - start;
                plan.End = at;
                return false;
            }
            plan.Scans.back().Bytes = at - start;
        }
    }
}
