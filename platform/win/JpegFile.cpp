// JPEG through libjpeg-turbo. The library reports errors by calling a handler that must not
// return; ours jumps back to the function that called setjmp, which then reports failure and the
// caller raises EInvalidGraphic. Everything a decode or encode holds (the library's state, the
// surface, buffers) lives in a Decoder or Encoder owned by the caller's frame; the function that
// calls setjmp keeps only plain pointers and numbers, so the jump skips no destructor and the
// owners release everything however the work ends.

#include "platform/win/Dib.h"
#include "platform/win/GdiInternal.h"
#include "platform/win/GraphicsOwners.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/JpegWalk.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->Message);
    std::longjmp(err->Jump, 1);
}

void OnMessage(j_common_ptr, int) {} // warnings about damaged data are not shown

// The error manager a decoder or encoder gives the library.
jpeg_error_mgr* Handlers(ErrorManager& err)
{
    jpeg_error_mgr* base = jpeg_std_error(&err.Base);
    err.Base.error_exit = OnError;
    err.Base.emit_message = OnMessage;
    err.Message[0] = 0;
    return base;
}

// ---- What a scan costs ----
// Work is counted in units of one Huffman-coded block visited in one scan (what a baseline
// photo's block costs). What a scan really costs grows with what it codes, which differs by coding:
// - An arithmetic-coded scan decides, in each block, for every coefficient of its band up to the
//   last one present whether it is zero or the last (decisions the coder learns to predict, which
//   take next to no bits), and for each coefficient present its sign at even odds (at least a bit
//   of the scan's data) and its magnitude: a block is priced at its visit and a quarter of a unit
//   for each coefficient of its band (a sequential scan's band is all 64), and each byte of the
//   scan's data at three units. Measured beside the anchor (30 to 35 ns a unit): a grey 4096 x 4096
//   picture whose every block holds only its last coefficient, 1.4 bytes a block, 410 ns a block
//   sequential (20 units), 1.5 us progressive (53 units); noise of a few levels, every coefficient
//   small, 1.8 us and 11 bytes a block (52 units); the whole range, 6 us and 67 bytes a block (220
//   units); a progressive noise photo of 1448 x 1448 in colour, 611 KB, 27 ns a unit.
// - A Huffman-coded symbol takes at least a bit of the scan's data, and a refinement's correction
//   exactly one, so what a Huffman scan decodes (coefficients, runs, corrections) is bounded by its
//   entropy-coded bytes, known from the file before the scan is decoded. A block is priced at its
//   visit and a walk over its band (a refinement steps through every coefficient of the band
//   whatever it holds), and each byte of the scan's data at what the costliest bytes measured took
//   on the decoder's path for the scan (see HuffProgressiveByte64). A progressive scan's visit
//   fetches its block from the whole picture's coefficients, kept between scans: at 4096 x 4096
//   (50 MB of them in colour) a flat picture, its blocks visited and next to nothing decoded, took
//   1.4 of the anchor's units a visit, some 0.37 s for a cell's whole least budget.
// Prices are kept in sixty-fourths of a unit.
constexpr std::int64_t HuffVisit64 = 64;
constexpr std::int64_t HuffCoefficient64 = 2;
constexpr std::int64_t ArithVisit64 = 3 * 64;
constexpr std::int64_t ArithCoefficient64 = 16;
constexpr std::int64_t ArithByte64 = 3 * 64;
// Each byte of a Huffman scan's data, measured beside the anchor's block (bench/platform,
// BM_HostileJpegRead, release build): in a progressive picture's scans, which the decoder reads
// symbol by symbol, some 15 ns a byte where every coefficient is large (a symbol and a dozen bits
// of magnitude each) and 40 to 50 ns where the AC bands are refined bit by bit (eight corrections
// to the byte), priced at a unit; a sequential scan's symbols are read on the decoder's fast path,
// some 5 ns a byte with every coefficient large and a restart after every unit alike, priced at
// three sixteenths.
constexpr std::int64_t HuffProgressiveByte64 = 64;
constexpr std::int64_t HuffSequentialByte64 = 12;
// A progressive scan's visit fetches its block from the whole picture's coefficients, kept
// between scans. While they fit in the processor's caches a visit costs what a sequential one
// does (a flat colour 2896 x 2896 picture, 25 MB of coefficients, its first AC coefficient
// visited 24 times: 19 ns a unit against the anchor's 33), but past them every visit is a miss:
// at 4096 x 4096 (50 MB) the same file took 61 ns a unit against the anchor's 35, and more than
// twice the anchor's on a busy machine whose caches other programs share. A visit of a picture
// whose coefficients take more than this is priced at another half unit (a whole one would refuse
// a camera's progressive photo of 24 megapixels in a small cell).
constexpr std::int64_t CachedCoefficientBytes = std::int64_t(16) << 20;
constexpr std::int64_t UncachedVisit64 = 32;
// What starting a scan costs whatever it holds (its tables, its markers, the decoder's state made
// anew), priced high enough that a small picture of thousands of empty scans stays past even the
// least budget.
constexpr std::int64_t JpegScanWork = 512;

// What a scan of `blocks` blocks and `bytes` bytes of entropy-coded data costs, in a picture of
// `pictureBlocks` blocks in all.
std::int64_t ScanWork(bool arith, bool progressive, int ss, int se, std::int64_t blocks, std::int64_t bytes,
                      std::int64_t pictureBlocks)
{
    const std::int64_t coefficients = std::max(1, JpegScanCoefficients(progressive, ss, se));
    const std::int64_t fetch64 =
        progressive && pictureBlocks * std::int64_t(sizeof(JBLOCK)) > CachedCoefficientBytes ? UncachedVisit64
                                                                                             : 0;
    if (arith)
        return JpegScanWork + (blocks * (ArithVisit64 + fetch64 + coefficients * ArithCoefficient64) +
                               bytes * ArithByte64 + 63) /
                                  64;
    const std::int64_t byte64 = progressive ? HuffProgressiveByte64 : HuffSequentialByte64;
    return JpegScanWork +
           (blocks * (HuffVisit64 + fetch64 + coefficients * HuffCoefficient64) + bytes * byte64 + 63) / 64;
}

// What reading the plan costs: every scan, or for a progressive picture read at a reduced size
// the scans until those its size needs are complete (as the decoder stops: see Decode).
// needed[c]: the coefficients component c is drawn from (1: the DC alone, 64: all).
std::int64_t PlanWork(const JpegPlan& plan, bool stopWhenComplete, const int* needed)
{
    std::vector<std::array<int, DCTSIZE2>> bits(plan.Components.size());
    for (auto& b : bits)
        b.fill(-1);
    std::int64_t pictureBlocks = 0;
    for (const JpegPlan::Component& c : plan.Components)
        pictureBlocks += c.WidthInBlocks * c.HeightInBlocks;
    std::int64_t work = 0;
    for (const JpegPlan::Scan& scan : plan.Scans) {
        const std::int64_t blocks = JpegScanBlocks(plan, scan);
        work += ScanWork(plan.Arith, plan.Progressive, scan.Ss, scan.Se, blocks, scan.Bytes, pictureBlocks);
        if (!plan.Progressive || !stopWhenComplete)
            continue;
        for (int i = 0; i < scan.Count; ++i)
            for (std::size_t c = 0; c < plan.Components.size(); ++c)
                if (plan.Components[c].Id == scan.Components[i])
                    for (int k = std::max(scan.Ss, 0); k <= std::min(scan.Se, DCTSIZE2 - 1); ++k)
                        bits[c][std::size_t(k)] = scan.Al;
        bool complete = true;
        for (std::size_t c = 0; c < plan.Components.size() && complete; ++c)
            for (int k = 0; k < needed[c] && complete; ++k)
                complete = bits[c][std::size_t(k)] == 0;
        if (complete)
            break;
    }
    return work;
}

// Counts each scan's work as the library starts it (it calls the monitor before each row of
// input it reads), and stops the decode when that goes past the read's budget.
struct ScanMonitor {
    jpeg_progress_mgr Base{};
    PictureMeter* Meter = nullptr;
    ErrorManager* Err = nullptr;
    int Scan = 0;
};

std::int64_t ScanBlocks(j_decompress_ptr cinfo)
{
    std::int64_t blocks = 0;
    for (int i = 0; i < cinfo->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        if (const jpeg_component_info* c = cinfo->cur_comp_info[i])
            blocks += std::int64_t(c->width_in_blocks) * c->height_in_blocks;
    return blocks;
}

// What the decoder may hold of a picture's coefficients kept whole (a picture of several scans,
// each coefficient block as it is kept), and beside them for its rows and tables.
constexpr std::int64_t DecoderCoefficientBytes = std::int64_t(256) * 1024 * 1024;
constexpr std::int64_t DecoderWorkingBytes = std::int64_t(32) * 1024 * 1024;

std::int64_t ImageBlocks(j_decompress_ptr cinfo)
{
    std::int64_t blocks = 0;
    for (int i = 0; i < cinfo->num_components; ++i)
        blocks += std::int64_t(cinfo->comp_info[i].width_in_blocks) * cinfo->comp_info[i].height_in_blocks;
    return blocks;
}

// The coefficients component c is drawn from at the size chosen: one drawn at one pixel a block
// needs only its DC coefficient; one drawn larger needs nearly all, and waits for all.
int NeededCoefficients(j_decompress_ptr cinfo, int c)
{
    return cinfo->comp_info[c].DCT_scaled_size == 1 ? 1 : DCTSIZE2;
}

// Whether a progressive picture's scans so far, each read to its end, have given in full every
// coefficient its reduced size is drawn from.
bool NeededCoefficientsComplete(j_decompress_ptr cinfo)
{
    if (!cinfo->coef_bits)
        return false;
    for (int c = 0; c < cinfo->num_components; ++c) {
        const int needed = NeededCoefficients(cinfo, c);
        for (int k = 0; k < needed; ++k)
            if (cinfo->coef_bits[c][k] != 0)
                return false;
    }
    return true;
}

[[noreturn]] void Refuse(ErrorManager* err, const char* why)
{
    std::snprintf(err->Message, JMSG_LENGTH_MAX, "%s", why);
    std::longjmp(err->Jump, 1);
}

// The bytes of entropy-coded data of the scan just started: from where the decoder stands (its
// header read, none of its data) to the scan's end.
std::int64_t ScanBytes(j_decompress_ptr cinfo)
{
    const jpeg_source_mgr* src = cinfo->src;
    if (!src || !src->next_input_byte)
        return 0;
    return std::int64_t(JpegScanDataEnd(src->next_input_byte, 0, src->bytes_in_buffer));
}

// Charges the scan just started, once, before any of its data is decoded.
void ChargeScan(j_decompress_ptr cinfo, ScanMonitor* m)
{
    if (cinfo->input_scan_number == m->Scan)
        return;
    m->Scan = cinfo->input_scan_number;
    if (!m->Meter->Charge(ScanWork(cinfo->arith_code, cinfo->progressive_mode, cinfo->Ss, cinfo->Se,
                                   ScanBlocks(cinfo), ScanBytes(cinfo), ImageBlocks(cinfo))))
        Refuse(m->Err, "the picture's scans cost more than it may be read for");
}

void OnProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor)
        ChargeScan(reinterpret_cast<j_decompress_ptr>(cinfo),
                   reinterpret_cast<ScanMonitor*>(cinfo->progress));
}

// One decode: destroying the library's state is safe before it is created (it is zeroed) and
// after it is destroyed.
struct Decoder {
    Decoder() { Info.err = Handlers(Err); }
    ~Decoder() { jpeg_destroy_decompress(&Info); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ErrorManager Err;
    ScanMonitor Monitor;
    jpeg_decompress_struct Info{};
    TOwnedSurface Surface;
    std::vector<unsigned char> Line; // one CMYK scan line
    // The file's markers as walked before decoding: kept here, as the library's errors jump out of
    // Decode past the destructors of its locals.
    JpegPlan Plan;
};

// Decodes into d->Surface; false with d->Err.Message on failure.
bool Decode(Decoder* d, PictureMeter* meter, const unsigned char* data, unsigned long size, int fitWidth,
            int fitHeight)
{
    j_decompress_ptr cinfo = &d->Info;
    if (setjmp(d->Err.Jump))
        return false;
    jpeg_create_decompress(cinfo);
    d->Monitor.Base.progress_monitor = OnProgress;
    d->Monitor.Meter = meter;
    d->Monitor.Err = &d->Err;
    cinfo->progress = &d->Monitor.Base;
    // The decoder's own working memory is bounded too: the coefficients of a picture of several
    // scans (refused beforehand when they would take more) and its rows and tables beside them.
    cinfo->mem->max_memory_to_use = long(DecoderCoefficientBytes + DecoderWorkingBytes);
    // The file's markers walked before the decoder reads any of it: junk between its segments,
    // which the decoder would pass over byte by byte, is refused past what any ordinary file has.
    JpegPlan& plan = d->Plan;
    const bool walked = WalkJpeg(data, size, plan);
    if (plan.Width > 0 && plan.Height > 0)
        meter->Narrow(FullJpegBudget(plan.Width, plan.Height));
    if ((plan.Junk > JpegMostJunkBytes && !meter->Affords(INT64_MAX)) ||
        !meter->Charge((plan.Junk + FileBytesPerWork - 1) / FileBytesPerWork)) {
        std::snprintf(d->Err.Message, JMSG_LENGTH_MAX, "%s", SPictureCostsTooMuch);
        return false;
    }
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    if (cinfo->image_width == 0 || cinfo->image_height == 0 ||
        !PictureSizeFits(cinfo->image_width, cinfo->image_height)) {
        std::snprintf(d->Err.Message, JMSG_LENGTH_MAX, "%s", SPictureTooLarge);
        return false;
    }
    // Never more than an ordinary file of this size costs, whatever was asked for.
    meter->Narrow(FullJpegBudget(cinfo->image_width, cinfo->image_height));
    // Decoded at an eighth, a quarter or half of its size (the decoder's own scaling, far less
    // work than the whole picture) when that still covers the size asked for.
    if (fitWidth > 0 && fitHeight > 0) {
        for (unsigned denom = 8; denom > 1; denom /= 2) {
            if ((cinfo->image_width + denom - 1) / denom >= unsigned(fitWidth) &&
                (cinfo->image_height + denom - 1) / denom >= unsigned(fitHeight)) {
                cinfo->scale_num = 1;
                cinfo->scale_denom = denom;
                break;
            }
        }
    }
    bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    // What the picture costs before any of it is decoded: its first scan, and for a picture of
    // several scans their coefficients kept whole and drawn out at the end; the later scans are
    // charged as they start.
    jpeg_calc_output_dimensions(cinfo);
    const bool severalScans = cinfo->progressive_mode || cinfo->comps_in_scan < cinfo->num_components;
    // Coefficients the decoder cannot hold: refused before any work is charged for them.
    if (severalScans && ImageBlocks(cinfo) * std::int64_t(sizeof(JBLOCK)) > DecoderCoefficientBytes) {
        std::snprintf(d->Err.Message, JMSG_LENGTH_MAX, "%s", SPictureTooLarge);
        return false;
    }
    if (!meter->Hold(std::int64_t(cinfo->output_width) * cinfo->output_height * 4 +
                     std::int64_t(cmyk ? cinfo->output_width * 4 : 0) +
                     (severalScans ? ImageBlocks(cinfo) * std::int64_t(sizeof(JBLOCK)) : 0)) ||
        (severalScans && !meter->Charge(ImageBlocks(cinfo)))) {
        std::snprintf(d->Err.Message, JMSG_LENGTH_MAX, "%s", SPictureCostsTooMuch);
        return false;
    }
    // A progressive picture read at a reduced size is read only until its scans have given the
    // coefficients that size is drawn from (at an eighth, a block's DC alone): the scans after,
    // however many or repeated, are never read. An ordinary file has none after the last that
    // completes them, so the picture is the one the whole file gives.
    const bool partial = cinfo->progressive_mode && cinfo->scale_denom > 1;
    // The whole read priced before its first scan: its scans and its output stage at the size
    // chosen (every pixel made, its colours converted, written out). A file asking for more than
    // the budget is refused now, not after the work the budget allows.
    const std::int64_t output =
        (std::int64_t(cinfo->output_width) * cinfo->output_height * OutputPixelWork64 + 63) / 64;
    {
        std::int64_t scans = 0;
        if (walked && int(plan.Components.size()) == cinfo->num_components) {
            int needed[MAX_COMPONENTS] = {};
            for (int c = 0; c < cinfo->num_components; ++c)
                needed[c] = NeededCoefficients(cinfo, c);
            scans = PlanWork(plan, partial, needed);
        }
        if (!meter->Affords(output + scans) || !meter->Charge(output)) {
            std::snprintf(d->Err.Message, JMSG_LENGTH_MAX,
                          "the picture's scans cost more than it may be read for");
            return false;
        }
    }
    if (partial)
        cinfo->buffered_image = TRUE;
    ChargeScan(cinfo, &d->Monitor);
    jpeg_start_decompress(cinfo);
    if (partial) {
        for (;;) {
            const int got = jpeg_consume_input(cinfo);
            ChargeScan(cinfo, &d->Monitor);
            if (got == JPEG_SUSPENDED || got == JPEG_REACHED_EOI)
                break;
            if (got == JPEG_SCAN_COMPLETED && NeededCoefficientsComplete(cinfo)) {
                // Stopped with what the size needs complete: the library would take the later
                // coefficients for missing and smooth the blocks' DC values into each other,
                // which the whole file never does.
                cinfo->do_block_smoothing = FALSE;
                break;
            }
        }
        jpeg_start_output(cinfo, cinfo->input_scan_number);
    }
    int w = int(cinfo->output_width), h = int(cinfo->output_height);
    d->Surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_surface_t* surface = d->Surface.get();
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::snprintf(d->Err.Message, JMSG_LENGTH_MAX, "out of memory");
        return false;
    }
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    if (cmyk)
        d->Line.resize(size_t(w) * 4);
    unsigned char* line = d->Line.data();
    while (cinfo->output_scanline < cinfo->output_height) {
        unsigned y = cinfo->output_scanline;
        unsigned char* row = pixels + size_t(y) * stride;
        JSAMPROW rows[1] = {cmyk ? line : row};
        jpeg_read_scanlines(cinfo, rows, 1);
        if (cmyk) {
            // Adobe writes CMYK inverted: each byte is already 255 - ink.
            for (int x = 0; x < w; ++x) {
                unsigned c = line[x * 4], m = line[x * 4 + 1], yv = line[x * 4 + 2], k = line[x * 4 + 3];
                row[x * 4] = std::uint8_t(yv * k / 255);
                row[x * 4 + 1] = std::uint8_t(m * k / 255);
                row[x * 4 + 2] = std::uint8_t(c * k / 255);
                row[x * 4 + 3] = 0xFF;
            }
        } else {
            for (int x = 0; x < w; ++x)
                row[x * 4 + 3] = 0xFF;
        }
    }
    if (partial)
        jpeg_abort_decompress(cinfo); // the rest of the file is not wanted
    else
        jpeg_finish_decompress(cinfo);
    cairo_surface_mark_dirty(surface);
    return true;
}

// One encode. The library grows the output buffer with malloc; it is the caller's to free.
struct Encoder {
    Encoder() { Info.err = Handlers(Err); }
    ~Encoder()
    {
        jpeg_destroy_compress(&Info);
        std::free(Out);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ErrorManager Err;
    jpeg_compress_struct Info{};
    unsigned char* Out = nullptr;
    unsigned long OutSize = 0;
};

// Encodes into e->Out; false with e->Err.Message on failure.
bool Encode(Encoder* e, cairo_surface_t* s, int quality, bool gray)
{
    j_compress_ptr cinfo = &e->Info;
    if (setjmp(e->Err.Jump))
        return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, &e->Out, &e->OutSize);
    cinfo->image_width = JDIMENSION(cairo_image_surface_get_width(s));
    cinfo->image_height = JDIMENSION(cairo_image_surface_get_height(s));
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(cinfo);
    if (gray)
        jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    cairo_surface_flush(s);
    unsigned char* pixels = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW rows[1] = {pixels + size_t(cinfo->next_scanline) * stride};
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

HBITMAP LoadJpeg(const void* data, size_t size)
{
    return LoadJpeg(data, size, 0, 0);
}

HBITMAP LoadJpeg(const void* data, size_t size, int fitWidth, int fitHeight)
{
    return LoadJpeg(data, size, fitWidth, fitHeight,
                    fitWidth > 0 && fitHeight > 0 ? CellJpegBudget(fitWidth, fitHeight) : PictureBudget{});
}

HBITMAP LoadJpeg(const void* data, size_t size, int fitWidth, int fitHeight, const PictureBudget& budget)
{
    PictureMeter meter(budget);
    if (!data || size < 4 || size > (size_t(1) << 31))
        throw EInvalidGraphic("JPEG error: not a JPEG image");
    Decoder d;
    if (!Decode(&d, &meter, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size),
                fitWidth, fitHeight))
        throw EInvalidGraphic(std::string("JPEG error: ") + d.Err.Message);
    HBITMAP bmp = CreateBitmapFromSurface(d.Surface.get());
    bmp->DeclaredBits = 24;
    return bmp;
}

Bytes SaveJpeg(HBITMAP hbm, int quality, bool grayscale)
{
    cairo_surface_t* s = GetBitmapSurface(hbm);
    if (!s)
        throw EInvalidGraphic("JPEG error: no image");
    Encoder e;
    if (!Encode(&e, s, quality, grayscale))
        throw EInvalidGraphic(std::string("JPEG error: ") + e.Err.Message);
    return e.Out ? Bytes(e.Out, e.Out + e.OutSize) : Bytes();
}
