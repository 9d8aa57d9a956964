#pragma once

// Pictures made to cost: JPEG files of every coding (Huffman and arithmetic), mode (sequential,
// progressive) and colour layout, with their scans in ordinary order or repeated (the AC scans
// over and over with the DC refinement last, so that nothing is complete until the end; the
// first scan repeated; the last one repeated after everything is complete); Windows metafiles of
// many costly records; GIF files of many frames; icon files of a huge image or of many; PNG files
// of every depth, colour layout, filter and interlacing; BMP files of bit fields whose masks take
// the longest to work out. Each JPEG comes with the scans it holds and the least work decoding them
// takes (each PNG with the least work its rows take), so that a reader's account of its work can be
// checked against what the file really asks for. Tests use them at a small size, benchmarks at full
// size.

// The JPEG library's header needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace hostile {

using Bytes = std::vector<std::uint8_t>;

// ---- JPEG

enum class JpegScript {
    Sequential,           // one interleaved scan (a baseline photo)
    Progressive,          // the usual progression (DC, then the AC bands, refinements)
    AcRepeatedRefineLast, // DC first, one AC scan repeated, the DC refinement last
    FirstRepeated,        // the usual progression with its first scan repeated
    LastRepeated,         // the usual progression with its last scan repeated after it
    RefinementHeavy,      // the DC whole, then each component's AC band from its top bit down, a
                          // refinement scan for every bit after the first
    AcOneRepeated,        // DC first (its low bit kept back), the first AC coefficient of each
                          // component alone, the first component's repeated, the DC refinement last
};

struct JpegKind {
    bool Arith = false;
    int Components = 1; // 1 grey, 3 colour (4:2:0)
    JpegScript Script = JpegScript::Sequential;
    int Repeats = 0; // how often the repeated scan comes again
    int Side = 256;
    // Flat grey (a file of a few kilobytes, whatever its size and scans) rather than noise (the
    // size of a photo).
    bool Flat = false;
    // Noise over the whole range kept by quantization tables of ones: every coefficient of every
    // block present and large (each the slowest path of its coding).
    bool Dense = false;
    // With Dense, noise of a few levels: every coefficient small, most of them present (the most
    // symbols to a byte of the scans' data).
    bool Faint = false;
    // A restart every so many units (0: none): each sends the decoder off its fast path.
    int RestartEvery = 0;
};

inline const char* ScriptName(JpegScript s)
{
    switch (s) {
    case JpegScript::Sequential:
        return "sequential";
    case JpegScript::Progressive:
        return "progressive";
    case JpegScript::AcRepeatedRefineLast:
        return "AC repeated, DC refinement last";
    case JpegScript::FirstRepeated:
        return "first scan repeated";
    case JpegScript::LastRepeated:
        return "last scan repeated";
    case JpegScript::RefinementHeavy:
        return "AC refined bit by bit";
    case JpegScript::AcOneRepeated:
        return "first AC coefficient repeated, DC refinement last";
    }
    return "";
}

inline std::string KindName(const JpegKind& k)
{
    return std::string(k.Arith ? "arithmetic " : "Huffman ") + (k.Components == 1 ? "grey " : "colour ") +
           ScriptName(k.Script) + " x" + std::to_string(k.Repeats) +
           (k.RestartEvery > 0 ? " restart " + std::to_string(k.RestartEvery) : std::string()) +
           (k.Flat    ? " flat "
            : k.Dense ? (k.Faint ? " faint dense " : " dense ")
                      : " ") +
           std::to_string(k.Side) + "²";
}

struct JpegScan {
    int Components[4] = {};
    int Count = 0, Ss = 0, Se = 63, Ah = 0, Al = 0;
    std::int64_t Bytes = 0; // its entropy-coded data
};

struct JpegFile {
    Bytes Data;
    std::vector<JpegScan> Scans;   // in file order, repeats included
    std::int64_t BlocksOf[4] = {}; // each component's blocks
};

namespace detail {

inline JpegScan ScanOf(const jpeg_scan_info& s)
{
    JpegScan out;
    out.Count = s.comps_in_scan;
    for (int i = 0; i < s.comps_in_scan; ++i)
        out.Components[i] = s.component_index[i];
    out.Ss = s.Ss;
    out.Se = s.Se;
    out.Ah = s.Ah;
    out.Al = s.Al;
    return out;
}

// The offsets of the file's scans (each from its SOS marker to the next scan's or the end's).
inline std::vector<std::size_t> ScanStarts(const Bytes& jpeg)
{
    std::vector<std::size_t> starts;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) {
            ++at;
            continue;
        }
        const unsigned m = jpeg[at + 1];
        if (m == 0xD9)
            break;
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (m == 0xDA) {
            starts.push_back(at);
            at += 2 + length;
            while (at + 1 < jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 &&
                                             !(jpeg[at + 1] >= 0xD0 && jpeg[at + 1] <= 0xD7)))
                ++at;
        } else {
            at += 2 + length;
        }
    }
    return starts;
}

} // namespace detail

// A picture of soft noise (every block differs a little) or flat, in the kind asked for.
inline JpegFile MakeJpeg(const JpegKind& k)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = JDIMENSION(k.Side);
    c.image_height = JDIMENSION(k.Side);
    c.input_components = k.Components;
    c.in_color_space = k.Components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    c.arith_code = k.Arith ? TRUE : FALSE;
    c.restart_interval = unsigned(std::max(k.RestartEvery, 0));
    if (k.Dense) {
        unsigned ones[DCTSIZE2];
        for (unsigned& q : ones)
            q = 1;
        for (int t = 0; t < 2; ++t)
            jpeg_add_quant_table(&c, t, ones, 100, FALSE);
    }
    std::vector<jpeg_scan_info> script;
    if (k.Script == JpegScript::AcRepeatedRefineLast || k.Script == JpegScript::AcOneRepeated) {
        jpeg_scan_info dc{};
        dc.comps_in_scan = k.Components;
        for (int i = 0; i < k.Components; ++i)
            dc.component_index[i] = i;
        dc.Ss = dc.Se = 0;
        dc.Ah = 0;
        dc.Al = 1;
        script.push_back(dc);
        for (int i = 0; i < k.Components; ++i) {
            jpeg_scan_info ac{};
            ac.comps_in_scan = 1;
            ac.component_index[0] = i;
            ac.Ss = 1;
            ac.Se = k.Script == JpegScript::AcOneRepeated ? 1 : 63;
            script.push_back(ac);
        }
        jpeg_scan_info refine = dc;
        refine.Ah = 1;
        refine.Al = 0;
        script.push_back(refine);
        c.scan_info = script.data();
        c.num_scans = int(script.size());
    } else if (k.Script == JpegScript::RefinementHeavy) {
        // A band sent from its top bit down, one bit a scan: each refinement steps through the
        // whole band of every block, a bit for each coefficient already known to be present.
        jpeg_scan_info dc{};
        dc.comps_in_scan = k.Components;
        for (int i = 0; i < k.Components; ++i)
            dc.component_index[i] = i;
        script.push_back(dc);
        const int top = k.Faint ? 3 : k.Dense ? 9 : 5;
        for (int i = 0; i < k.Components; ++i)
            for (int bit = top; bit >= 0; --bit) {
                jpeg_scan_info ac{};
                ac.comps_in_scan = 1;
                ac.component_index[0] = i;
                ac.Ss = 1;
                ac.Se = 63;
                ac.Ah = bit == top ? 0 : bit + 1;
                ac.Al = bit;
                script.push_back(ac);
            }
        c.scan_info = script.data();
        c.num_scans = int(script.size());
    } else if (k.Script != JpegScript::Sequential) {
        jpeg_simple_progression(&c);
    }
    JpegFile file;
    if (c.scan_info) {
        for (int i = 0; i < c.num_scans; ++i)
            file.Scans.push_back(detail::ScanOf(c.scan_info[i]));
    } else {
        JpegScan all;
        all.Count = k.Components;
        for (int i = 0; i < k.Components; ++i)
            all.Components[i] = i;
        file.Scans.push_back(all);
    }
    jpeg_start_compress(&c, TRUE);
    const int mcu = k.Components == 3 ? 16 : 8;
    for (int i = 0; i < k.Components; ++i) {
        const int samp = i == 0 ? mcu / 8 : 1;
        const std::int64_t across = (std::int64_t(k.Side) * samp + mcu - 1) / mcu;
        file.BlocksOf[i] = across * across;
    }
    std::vector<unsigned char> row(std::size_t(k.Side) * std::size_t(k.Components));
    unsigned seed = 2024;
    while (c.next_scanline < c.image_height) {
        for (auto& v : row) {
            seed = seed * 1103515245u + 12345u;
            v = k.Flat    ? 128
                : k.Dense ? std::uint8_t(k.Faint ? 124 + (seed >> 16) % 9 : seed >> 16)
                          : std::uint8_t(96 + (seed >> 16) % 64);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes plain(out, out + outSize);
    std::free(out);

    // The repeats, spliced in as whole scans.
    const std::vector<std::size_t> starts = detail::ScanStarts(plain);
    const std::size_t end = plain.size() - 2; // EOI
    if (starts.size() == file.Scans.size())
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const std::size_t data =
                starts[i] + 2 + (std::size_t(plain[starts[i] + 2]) << 8 | plain[starts[i] + 3]);
            std::size_t at = data;
            while (at + 1 < plain.size() &&
                   !(plain[at] == 0xFF && plain[at + 1] != 0 && plain[at + 1] != 0xFF &&
                     !(plain[at + 1] >= 0xD0 && plain[at + 1] <= 0xD7)))
                ++at;
            file.Scans[i].Bytes = std::int64_t(at - data);
        }
    auto scanBytes = [&](std::size_t i) {
        return Bytes(plain.begin() + std::ptrdiff_t(starts[i]),
                     plain.begin() + std::ptrdiff_t(i + 1 < starts.size() ? starts[i + 1] : end));
    };
    std::size_t repeated = starts.size(); // none
    if (k.Script == JpegScript::AcRepeatedRefineLast || k.Script == JpegScript::AcOneRepeated)
        repeated = 1;
    else if (k.Script == JpegScript::FirstRepeated)
        repeated = 0;
    else if (k.Script == JpegScript::LastRepeated)
        repeated = starts.size() - 1;
    if (repeated >= starts.size() || k.Repeats <= 0 || starts.size() != file.Scans.size()) {
        file.Data = std::move(plain);
        return file;
    }
    Bytes spliced(plain.begin(), plain.begin() + std::ptrdiff_t(starts[0]));
    std::vector<JpegScan> scans;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const Bytes one = scanBytes(i);
        const int times = i == repeated ? 1 + k.Repeats : 1;
        for (int t = 0; t < times; ++t) {
            spliced.insert(spliced.end(), one.begin(), one.end());
            scans.push_back(file.Scans[i]);
        }
    }
    spliced.push_back(0xFF);
    spliced.push_back(0xD9);
    file.Data = std::move(spliced);
    file.Scans = std::move(scans);
    return file;
}

// What a block of a scan costs at least, in Huffman block visits: one visit, and in an
// arithmetic-coded scan an eighth of a unit for each coefficient of its band (all 64 in a
// sequential scan), a decision whether it is zero or the last, measured with the bench beside
// ordinary photos.
inline std::int64_t LeastBlockWork(const JpegScan& s, bool arith, bool progressive)
{
    const std::int64_t coefficients = progressive ? s.Se - s.Ss + 1 : 64;
    return arith ? 1 + coefficients / 8 : 1;
}

// What a scan's data costs at least beside its blocks' visits, measured with the bench beside
// ordinary photos: Huffman-coded data read symbol by symbol in a progressive picture's scans, a
// unit for every four bytes at the least (every coefficient large, a dozen bits each; bits of
// refinements cost far more); read on the decoder's fast path in a sequential scan, a unit for
// every sixteen; arithmetic-coded data (a coefficient present takes at least a bit, for its sign,
// and a run of decisions for its magnitude), two units a byte.
constexpr std::int64_t ProgressiveBytesPerWorkAtMost = 4;
constexpr std::int64_t SequentialBytesPerWorkAtMost = 16;
constexpr std::int64_t ArithWorkPerByteAtLeast = 2;

inline std::int64_t LeastScanWork(const JpegScan& s, std::int64_t blocks, bool arith, bool progressive)
{
    const std::int64_t perWork = progressive ? ProgressiveBytesPerWorkAtMost : SequentialBytesPerWorkAtMost;
    return blocks * LeastBlockWork(s, arith, progressive) +
           (arith ? s.Bytes * ArithWorkPerByteAtLeast : s.Bytes / perWork);
}

inline std::int64_t LeastJpegWork(const JpegFile& f, bool arith, bool progressive, bool dcOnly)
{
    int dcBits[4] = {-1, -1, -1, -1};
    std::int64_t work = 0;
    for (const JpegScan& s : f.Scans) {
        std::int64_t blocks = 0;
        for (int i = 0; i < s.Count; ++i)
            blocks += f.BlocksOf[s.Components[i]];
        work += LeastScanWork(s, blocks, arith, progressive);
        if (!progressive || !dcOnly)
            continue;
        if (s.Ss == 0)
            for (int i = 0; i < s.Count; ++i)
                dcBits[s.Components[i]] = s.Al;
        int complete = 0, comps = 0;
        for (int c = 0; c < 4; ++c)
            if (f.BlocksOf[c] > 0) {
                ++comps;
                complete += dcBits[c] == 0;
            }
        if (complete == comps)
            break;
    }
    return work;
}

// ---- Windows metafiles

inline void Put16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

inline void Put32(Bytes& b, unsigned v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Zigzag: one polygon of Records vertices drawn with a thin pen, each edge crossing every row of
// the frame; Polyline:
// one line of Records short segments of the wide pen (a join at each vertex).
enum class MetafileShape { Ellipse, Rectangle, Polygon, WideLines, Zigzag, Polyline };

inline const char* ShapeName(MetafileShape s)
{
    switch (s) {
    case MetafileShape::Ellipse:
        return "ellipses";
    case MetafileShape::Rectangle:
        return "rectangles";
    case MetafileShape::Polygon:
        return "polygons";
    case MetafileShape::WideLines:
        return "wide lines";
    case MetafileShape::Zigzag:
        return "zigzag polygon vertices";
    case MetafileShape::Polyline:
        return "wide polyline vertices";
    }
    return "";
}

struct MetafileKind {
    bool Emf = false;
    MetafileShape Shape = MetafileShape::Ellipse;
    int Records = 10; // shapes drawn
    int Side = 256;   // the frame, in pixels
};

inline std::string KindName(const MetafileKind& k)
{
    return std::string(k.Emf ? "EMF " : "WMF ") + std::to_string(k.Records) + " " + ShapeName(k.Shape) +
           " over " + std::to_string(k.Side) + "²";
}

// The pixels every shape of the kind covers at least (its whole frame for a filled one, a
// diagonal for a line), or for a many-vertex shape the pixels its drawing costs as much as: the
// disc of the pen each vertex joins with, eight for each row an edge of a fill crosses.
inline std::int64_t LeastMetafilePixels(const MetafileKind& k)
{
    const std::int64_t area = std::int64_t(k.Side) * k.Side;
    switch (k.Shape) {
    case MetafileShape::Ellipse:
        return std::int64_t(double(area) * 0.78) * k.Records;
    case MetafileShape::Rectangle:
    case MetafileShape::Polygon:
        return area / 2 * k.Records;
    case MetafileShape::WideLines:
        return std::int64_t(k.Side) * 32 * k.Records;
    case MetafileShape::Zigzag:
        return std::int64_t(k.Side) * 8 * k.Records;
    case MetafileShape::Polyline:
        return std::int64_t(1000) * k.Records;
    }
    return 0;
}

struct Vertex {
    unsigned X = 0, Y = 0;
};

// Vertex i of a many-vertex shape: a zigzag between the frame's top and bottom, or short steps
// along its top rows.
inline Vertex ManyVertexPoint(const MetafileKind& k, int i)
{
    const unsigned n = unsigned(k.Side);
    if (k.Shape == MetafileShape::Zigzag)
        return {unsigned(std::int64_t(i) * (n - 1) / std::max(k.Records - 1, 1)), i % 2 ? n - 1 : 0};
    return {unsigned(i) % n, 2 * unsigned(i % 2)};
}

// A placeable WMF (96 units an inch) or an EMF whose frame is Side pixels, holding Records shapes
// across the whole frame (a pen 40 pixels wide for the lines).
inline Bytes MakeMetafile(const MetafileKind& k)
{
    const int n = k.Side;
    Bytes b;
    if (!k.Emf) {
        Put32(b, 0x9AC6CDD7u);
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, unsigned(n));
        Put16(b, unsigned(n));
        Put16(b, 96);
        Put32(b, 0);
        Put16(b, 0);
        // The standard header.
        Put16(b, 1);
        Put16(b, 9);
        Put16(b, 0x0300);
        Put32(b, 0);
        Put16(b, 1);
        Put32(b, 0);
        Put16(b, 0);
        auto record = [&](unsigned fn, const std::vector<unsigned>& params) {
            Put32(b, unsigned(3 + params.size()));
            Put16(b, fn);
            for (unsigned p : params)
                Put16(b, p);
        };
        record(0x020B, {0, 0});                                                    // window origin
        record(0x020C, {unsigned(n), unsigned(n)});                                // window extent
        record(0x02FA, {0, k.Shape == MetafileShape::Zigzag ? 1u : 40u, 0, 0, 0}); // a pen 40 wide
        record(0x012D, {0});
        if (k.Shape == MetafileShape::Zigzag || k.Shape == MetafileShape::Polyline) {
            std::vector<unsigned> points{unsigned(k.Records)};
            for (int i = 0; i < k.Records; ++i) {
                const Vertex v = ManyVertexPoint(k, i);
                points.push_back(v.X);
                points.push_back(v.Y);
            }
            record(k.Shape == MetafileShape::Zigzag ? 0x0324 : 0x0325, points);
        }
        for (int i = 0; i < k.Records && k.Shape <= MetafileShape::WideLines; ++i) {
            switch (k.Shape) {
            case MetafileShape::Ellipse:
                record(0x0418, {unsigned(n), unsigned(n), 0, 0});
                break;
            case MetafileShape::Rectangle:
                record(0x041B, {unsigned(n), unsigned(n), 0, 0});
                break;
            case MetafileShape::Polygon:
                record(0x0324, {3, 0, 0, unsigned(n), 0, unsigned(n), unsigned(n)});
                break;
            case MetafileShape::WideLines:
                record(0x0214, {0, 0});
                record(0x0213, {unsigned(n), unsigned(n)});
                break;
            case MetafileShape::Zigzag:
            case MetafileShape::Polyline:
                break;
            }
        }
        record(0x0000, {});
        return b;
    }
    // EMF: the header (88 bytes), then the records.
    Put32(b, 1);
    Put32(b, 88);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, unsigned(n - 1));
    Put32(b, unsigned(n - 1));
    for (int i = 0; i < 4; ++i)
        Put32(b, 0); // frame
    Put32(b, 0x464D4520u);
    Put32(b, 0x10000);
    Put32(b, 0); // size, patched below
    Put32(b, 0); // records, patched below
    Put16(b, 1);
    Put16(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    for (int i = 0; i < 4; ++i)
        Put32(b, 0); // device and millimetres
    unsigned records = 0;
    auto record = [&](unsigned type, const std::vector<unsigned>& params) {
        Put32(b, type);
        Put32(b, unsigned(8 + 4 * params.size()));
        for (unsigned p : params)
            Put32(b, p);
        ++records;
    };
    record(38, {1, 0, k.Shape == MetafileShape::Zigzag ? 1u : 40u, 0, 0}); // a pen 40 wide in slot 1
    record(37, {1});
    if (k.Shape == MetafileShape::Zigzag || k.Shape == MetafileShape::Polyline) {
        std::vector<unsigned> points{0, 0, unsigned(n), unsigned(n), unsigned(k.Records)};
        for (int i = 0; i < k.Records; ++i) {
            const Vertex v = ManyVertexPoint(k, i);
            points.push_back(v.X | v.Y << 16);
        }
        record(k.Shape == MetafileShape::Zigzag ? 86 : 87, points);
    }
    for (int i = 0; i < k.Records && k.Shape <= MetafileShape::WideLines; ++i) {
        switch (k.Shape) {
        case MetafileShape::Ellipse:
            record(42, {0, 0, unsigned(n), unsigned(n)});
            break;
        case MetafileShape::Rectangle:
            record(43, {0, 0, unsigned(n), unsigned(n)});
            break;
        case MetafileShape::Polygon:
            record(86, {0, 0, unsigned(n), unsigned(n), 3, 0, unsigned(n) << 16,
                        unsigned(n) | unsigned(n) << 16});
            break;
        case MetafileShape::WideLines:
            record(27, {0, 0});
            record(54, {unsigned(n), unsigned(n)});
            break;
        case MetafileShape::Zigzag:
        case MetafileShape::Polyline:
            break;
        }
    }
    record(14, {0, 0, 0});
    b[48] = std::uint8_t(b.size());
    b[49] = std::uint8_t(b.size() >> 8);
    b[50] = std::uint8_t(b.size() >> 16);
    b[51] = std::uint8_t(b.size() >> 24);
    b[52] = std::uint8_t(records + 1);
    b[53] = std::uint8_t((records + 1) >> 8);
    b[54] = std::uint8_t((records + 1) >> 16);
    return b;
}

// ---- GIF

// A GIF of `frames` frames of one pixel each (three bytes of image data a frame, so millions fit
// in a few megabytes), each with a graphic control extension.
inline Bytes ManyFrameGif(std::size_t frames)
{
    Bytes b{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0};
    b.insert(b.end(), {0, 0, 0, 255, 255, 255});
    b.reserve(b.size() + frames * 22 + 1);
    for (std::size_t i = 0; i < frames; ++i) {
        b.insert(b.end(), {0x21, 0xF9, 4, 0, 1, 0, 0, 0});
        b.insert(b.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});
        b.insert(b.end(), {2, 2, 0x4C, 0x01, 0});
    }
    b.push_back(0x3B);
    return b;
}

// ---- Icons

inline std::uint32_t Crc32(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// The PNG `png` (any sound one) with its header claiming w x h: a reader that believes the header
// before it has decoded anything is refused, or fails, at once.
inline Bytes PngClaiming(Bytes png, std::uint32_t w, std::uint32_t h)
{
    if (png.size() < 33)
        return png;
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = std::uint8_t(w >> (24 - 8 * i));
        png[20 + i] = std::uint8_t(h >> (24 - 8 * i));
    }
    const std::uint32_t crc = Crc32(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    return png;
}

// An icon's DIB image of side x side at 32 bits, grey without alpha, and its mask (none of it
// see-through).
inline Bytes IconDib(int side)
{
    Bytes b;
    for (unsigned v : {40u, unsigned(side), unsigned(2 * side)})
        Put32(b, v);
    Put16(b, 1);
    Put16(b, 32);
    for (int i = 0; i < 6; ++i)
        Put32(b, 0);
    for (std::size_t i = 0; i < std::size_t(side) * side; ++i)
        b.insert(b.end(), {0x80, 0x80, 0x80, 0});
    b.resize(b.size() + std::size_t((side + 31) / 32 * 4) * side, 0);
    return b;
}

// An icon file of `count` directory entries, entry i naming images[i % images.size()] (each image
// stored once, so tens of thousands of entries take a few bytes each).
inline Bytes IconFile(const std::vector<Bytes>& images, std::size_t count)
{
    count = std::min<std::size_t>(count, 65535);
    Bytes b;
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, unsigned(count));
    std::vector<std::size_t> offsets;
    std::size_t at = 6 + 16 * count;
    for (const Bytes& image : images) {
        offsets.push_back(at);
        at += image.size();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = i % images.size();
        b.insert(b.end(), {0, 0, 0, 0});
        Put16(b, 1);
        Put16(b, 32);
        Put32(b, unsigned(images[k].size()));
        Put32(b, unsigned(offsets[k]));
    }
    for (const Bytes& image : images)
        b.insert(b.end(), image.begin(), image.end());
    return b;
}

// ---- PNG

enum class PngFilter { None = PNG_FILTER_NONE, Sub = PNG_FILTER_SUB, Paeth = PNG_FILTER_PAETH };

struct PngKind {
    int Depth = 8; // bits a channel: 1, 2, 4 (grey without alpha), 8 or 16
    bool Alpha = true;
    bool Grey = false;
    PngFilter Filter = PngFilter::Paeth; // the filter of every row
    bool Interlaced = false;
    int Side = 256;
};

inline std::string KindName(const PngKind& k)
{
    return std::to_string(k.Depth) + "-bit " + (k.Grey ? "grey" : "RGB") + (k.Alpha ? "A " : " ") +
           (k.Filter == PngFilter::Paeth ? "Paeth "
            : k.Filter == PngFilter::Sub ? "Sub "
                                         : "unfiltered ") +
           (k.Interlaced ? "interlaced " : "") + std::to_string(k.Side) + "²";
}

// The bytes of a row as stored.
inline std::int64_t PngStoredRowBytes(const PngKind& k)
{
    const int channels = (k.Grey ? 1 : 3) + (k.Alpha ? 1 : 0);
    return std::int64_t(k.Side) * channels * k.Depth / 8;
}

// A flat picture of the kind, most tightly compressed (a few kilobytes for millions of pixels).
inline Bytes MakePng(const PngKind& k)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        [](png_structp) {});
    const int type = k.Grey ? (k.Alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                            : (k.Alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB);
    png_set_IHDR(png, info, png_uint_32(k.Side), png_uint_32(k.Side), k.Depth, type,
                 k.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, int(k.Filter));
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // Only once the header is written does the writer know the picture is interlaced.
    const int passes = k.Interlaced ? png_set_interlace_handling(png) : 1;
    const std::vector<png_byte> row(std::size_t(PngStoredRowBytes(k)), 0x5A);
    for (int p = 0; p < passes; ++p)
        for (int y = 0; y < k.Side; ++y)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The least work, in units of the JPEG anchor's block (75 ns on its slowest path), that decoding a
// PNG of the kind takes, measured with the picture-cell bench (release build, load average 25):
// unfiltering 64 bytes of a row as stored some 250 ns with Paeth, 140 ns with no filter or Sub
// (inflating them included), and bringing 64 pixels to premultiplied 8-bit colour some 300 ns; an
// interlaced one's passes put in place among the others on rows of 8-bit colour, some 1,250 ns for
// 64 pixels whatever their depth as stored (a 1-bit grey picture of 5360 x 5360, 0.56 s).
inline std::int64_t LeastPngWork(const PngKind& k)
{
    const std::int64_t storedPer64 = k.Filter == PngFilter::Paeth ? 250 : 140, pixelsPer64 = 300, unit = 75;
    const std::int64_t passesPer64 = k.Interlaced ? 1250 : 0;
    return std::int64_t(k.Side) *
           (PngStoredRowBytes(k) / 64 * storedPer64 + k.Side / 64 * (pixelsPer64 + passesPer64)) / unit;
}

// ---- BMP

// The fields of a bitmap's 40-byte info header that files differ in.
struct BmpHeader {
    int Width = 0, Height = 0; // a negative height: rows from the top down
    unsigned Bits = 24;
    unsigned Compression = 0;     // BI_RGB
    unsigned DeclaredColours = 0; // the colours the header says the table holds (0: all of the depth)
    unsigned PixelsPerMetre = 0;  // both ways
};

// A BMP file: its file header, the info header of `h`, `table` (the colour table, or the bit-field
// masks) and `pixels` (rows, or runs) as given. The sizes and where the pixels start follow from
// those.
inline Bytes BmpFile(const BmpHeader& h, const std::vector<unsigned>& table, const Bytes& pixels)
{
    const unsigned offset = 14 + 40 + unsigned(table.size()) * 4;
    Bytes b{'B', 'M'};
    b.reserve(offset + pixels.size());
    Put32(b, offset + unsigned(pixels.size()));
    Put32(b, 0);
    Put32(b, offset);
    for (unsigned v : {40u, unsigned(h.Width), unsigned(h.Height)})
        Put32(b, v);
    Put16(b, 1);
    Put16(b, h.Bits);
    for (unsigned v :
         {h.Compression, unsigned(pixels.size()), h.PixelsPerMetre, h.PixelsPerMetre, h.DeclaredColours, 0u})
        Put32(b, v);
    for (unsigned v : table)
        Put32(b, v);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// The runs of a grey bitmap of w x h in 8-bit runs: a few bytes a row however wide.
inline Bytes FlatRle8Runs(int w, int h)
{
    Bytes row;
    for (int left = w; left > 0; left -= 255)
        row.insert(row.end(), {std::uint8_t(std::min(left, 255)), 1});
    row.insert(row.end(), {0, 0});
    Bytes data;
    for (int y = 0; y < h; ++y)
        data.insert(data.end(), row.begin(), row.end());
    data.insert(data.end(), {0, 1});
    return data;
}

// A grey bitmap of w x h in 8-bit runs (FlatRle8Runs).
inline Bytes FlatRle8Bmp(int w, int h)
{
    std::vector<unsigned> palette(256, 0);
    palette[1] = 0x808080;
    return BmpFile({w, h, 8, 1 /* BI_RLE8 */, 256, 2835}, palette, FlatRle8Runs(w, h));
}

// `bytes` random bytes (the same ones every time).
inline Bytes RandomBytes(std::size_t bytes)
{
    Bytes b;
    b.reserve(bytes);
    unsigned seed = 7;
    for (std::size_t i = 0; i < bytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        b.push_back(std::uint8_t(seed >> 16));
    }
    return b;
}

// A BMP of random pixels of 16 or 32 bits whose colours are bit fields of one bit each, the highest
// ones (0x8000, 0x4000, 0x2000 at 16 bits; 0x80000000, 0x40000000, 0x20000000 at 32): each mask is
// the longest to find the start of and its one bit the most to spread over a byte.
inline Bytes HighBitFieldsBmp(int side, int bitsPerPixel)
{
    const std::size_t stride = (std::size_t(side) * std::size_t(bitsPerPixel) + 31) / 32 * 4;
    const unsigned top = bitsPerPixel == 16 ? 0x8000u : 0x80000000u;
    return BmpFile({side, side, unsigned(bitsPerPixel), 3 /* BI_BITFIELDS */, 0, 2835},
                   {top, top >> 1, top >> 2}, RandomBytes(stride * std::size_t(side)));
}

} // namespace hostile
