// Pictures refused: each reader says why (damaged, costing more than it may be read for, larger
// than the drawing layer can hold) and prints nothing on the standard error whatever its library
// found; a side of 32768 pixels is refused by every format before anything is decoded; an icon
// whose preferred image cannot be read shows the next one.

#include "platform/testing/HostilePictures.h"
#include "platform/win/Dib.h"
#include "platform/win/ImageFiles.h"

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// What the process writes on its standard error (fd 2) while the object lives.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        FFile = std::tmpfile();
        FSaved = ::dup(2);
        ::dup2(::fileno(FFile), 2);
    }
    ~StderrCapture()
    {
        Restore();
        std::fclose(FFile);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    std::string Text()
    {
        Restore();
        std::string text;
        std::rewind(FFile);
        for (int c; (c = std::fgetc(FFile)) != EOF;)
            text += char(c);
        return text;
    }

private:
    void Restore()
    {
        if (FSaved < 0)
            return;
        std::fflush(stderr);
        ::dup2(FSaved, 2);
        ::close(FSaved);
        FSaved = -1;
    }
    std::FILE* FFile = nullptr;
    int FSaved = -1;
};

// A sound grey PNG of w x h.
Bytes GreyPng(unsigned w, unsigned h, bool interlaced)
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
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_GRAY,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    const std::vector<png_byte> row(w, 0x5A);
    for (int p = 0; p < passes; ++p)
        for (unsigned y = 0; y < h; ++y)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The PNG with a byte of its first IDAT's data changed (its checksum no longer matches).
Bytes DamagedPng(Bytes png)
{
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                                   std::size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT") && length > 2) {
            png[at + 8 + length / 2] ^= 0x55;
            break;
        }
        at += 12 + length;
    }
    return png;
}

// A 1-bit BMP of w x h (bottom-up), of sound pixels.
Bytes OneBitBmp(unsigned w, unsigned h)
{
    const unsigned stride = (w + 31) / 32 * 4, offset = 14 + 40 + 8;
    Bytes b{'B', 'M'};
    hostile::Put32(b, offset + stride * h);
    hostile::Put32(b, 0);
    hostile::Put32(b, offset);
    for (unsigned v : {40u, w, h})
        hostile::Put32(b, v);
    hostile::Put16(b, 1);
    hostile::Put16(b, 1);
    for (unsigned v : {0u, stride * h, 2835u, 2835u, 2u, 0u})
        hostile::Put32(b, v);
    b.insert(b.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    b.resize(b.size() + std::size_t(stride) * h, 0xA5);
    return b;
}

// A 1-bit BMP of w x h with the 12-byte core header, whose sizes are unsigned 16-bit words.
Bytes CoreBmp(unsigned w, unsigned h)
{
    const unsigned stride = (w + 31) / 32 * 4, offset = 14 + 12 + 6;
    Bytes b{'B', 'M'};
    hostile::Put32(b, offset + stride * h);
    hostile::Put32(b, 0);
    hostile::Put32(b, offset);
    hostile::Put32(b, 12);
    for (unsigned v : {w, h, 1u, 1u})
        hostile::Put16(b, std::uint16_t(v));
    b.insert(b.end(), {0, 0, 0, 255, 255, 255});
    b.resize(b.size() + std::size_t(stride) * h, 0xA5);
    return b;
}

// The PNG with a byte near the end of its last IDAT's data changed: nearly all of it is decoded
// before the damage is found.
Bytes LateDamagedPng(Bytes png)
{
    std::size_t last = 0;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                                   std::size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT") && length > 8)
            last = at + 8 + length - 6;
        at += 12 + length;
    }
    png[last] ^= 0x55;
    return png;
}

// A small flat JPEG whose frame header claims w x h.
Bytes JpegClaiming(unsigned w, unsigned h)
{
    hostile::JpegKind k;
    k.Side = 16;
    k.Flat = true;
    Bytes jpeg = hostile::MakeJpeg(k).Data;
    for (std::size_t at = 2; at + 9 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC1 || jpeg[at + 1] == 0xC2)) {
            jpeg[at + 5] = std::uint8_t(h >> 8);
            jpeg[at + 6] = std::uint8_t(h);
            jpeg[at + 7] = std::uint8_t(w >> 8);
            jpeg[at + 8] = std::uint8_t(w);
            break;
        }
    return jpeg;
}

Bytes FlatJpeg(int side)
{
    hostile::JpegKind k;
    k.Side = side;
    k.Flat = true;
    return hostile::MakeJpeg(k).Data;
}

// Reads through `read`, inside an account of `work` units when it is above 0; the message of the
// refusal, or "" when the picture was read.
std::string Refusal(const std::function<void()>& read, std::int64_t work = 0)
{
    PictureMeter account(PictureBudget{work, 0});
    try {
        read();
    } catch (const EInvalidGraphic& e) {
        return e.Message();
    }
    return "";
}

} // namespace

// Each format and reason: the message says which, and nothing is printed on the standard error
// (libpng and libjpeg print their complaints there unless given handlers of their own).
TEST(PictureRefusal, EachReasonIsSaidAndNothingIsPrinted)
{
    const Bytes png = GreyPng(64, 64, false), bmp = OneBitBmp(64, 64), jpeg = FlatJpeg(64);
    Bytes bmpOutside = bmp;
    bmpOutside[10] = 0xFF; // the pixels said to start past the file's end
    bmpOutside[11] = 0xFF;
    const Bytes iconOfPng = hostile::IconFile({png}, 1),
                iconOfDib = hostile::IconFile({hostile::IconDib(64)}, 1);
    const Bytes iconOfDamagedPng = hostile::IconFile({DamagedPng(png)}, 1);
    const Bytes iconOfTall = hostile::IconFile({GreyPng(1, 32768, false)}, 1);
    struct Case {
        const char* Name;
        Bytes File;
        HBITMAP (*Load)(const Bytes&, int fit);
        std::int64_t AccountWork; // 0: the reader's own budget
        const char* Says;
    };
    auto png_ = [](const Bytes& b, int fit) { return LoadPng(b.data(), b.size(), fit, fit); };
    auto bmp_ = [](const Bytes& b, int fit) { return LoadBmp(b.data(), b.size(), fit, fit); };
    auto jpeg_ = [](const Bytes& b, int fit) { return LoadJpeg(b.data(), b.size(), fit, fit); };
    auto ico_ = [](const Bytes& b, int fit) { return LoadIcoFit(b.data(), b.size(), fit, fit).Image; };
    const Case cases[] = {
        {"PNG damaged", DamagedPng(png), png_, 0, "PNG data is damaged: "},
        {"PNG truncated", Bytes(png.begin(), png.begin() + 60), png_, 0, "PNG data is damaged"},
        {"PNG sound, past its budget", png, png_, 200, SPictureCostsTooMuch},
        {"PNG too large", GreyPng(32768, 1, true), png_, 0, SPictureTooLarge},
        {"BMP damaged", bmpOutside, bmp_, 0, "pixel data outside the file"},
        {"BMP sound, past its budget", bmp, bmp_, 20, SPictureCostsTooMuch},
        {"BMP too large", OneBitBmp(1, 32768), bmp_, 0, SPictureTooLarge},
        {"JPEG sound, past its budget", jpeg, jpeg_, 20, "cost more than it may be read for"},
        {"JPEG too large", JpegClaiming(32768, 8), jpeg_, 0, "too large"},
        {"icon of a damaged PNG", iconOfDamagedPng, ico_, 0, "PNG data is damaged"},
        {"icon of a PNG past its budget", iconOfPng, ico_, 200, SPictureCostsTooMuch},
        {"icon of a DIB past its budget", iconOfDib, ico_, 20, SPictureCostsTooMuch},
        {"icon of a PNG too large", iconOfTall, ico_, 0, SPictureTooLarge},
    };
    for (const Case& c : cases) {
        for (const int fit : {0, 32}) {
            SCOPED_TRACE(std::string(c.Name) + (fit ? " in a cell" : " at full size"));
            StderrCapture err;
            const std::string why = Refusal([&] { DeleteObject(c.Load(c.File, fit)); }, c.AccountWork);
            const std::string printed = err.Text();
            EXPECT_NE(why.find(c.Says), std::string::npos) << why;
            if (std::string(c.Says).find("more than it may be read for") == std::string::npos)
                EXPECT_EQ(why.find("more than it may be read for"), std::string::npos) << why;
            EXPECT_EQ(printed, "");
        }
    }
    // The same files within their budget are read, printing nothing either.
    StderrCapture err;
    for (const Bytes* f : {&png, &iconOfPng})
        EXPECT_EQ(Refusal([&] { DeleteObject(f == &png ? png_(*f, 32) : ico_(*f, 32)); }), "");
    EXPECT_EQ(Refusal([&] { DeleteObject(bmp_(bmp, 32)); }), "");
    EXPECT_EQ(Refusal([&] { DeleteObject(jpeg_(jpeg, 32)); }), "");
    EXPECT_EQ(err.Text(), "");
}

// The drawing layer's surfaces have sides of at most 32767 pixels: a picture with a side of 32768
// is refused by every reader, whatever the size it was to be shown at (interlaced PNGs and icons
// are decoded whole before being made smaller), and one of 32767 is read.
TEST(PictureRefusal, ASideOf32768IsRefusedByEveryFormatAndOneOf32767IsRead)
{
    struct Case {
        const char* Name;
        std::function<Bytes(unsigned w, unsigned h)> Make;
        std::function<HBITMAP(const Bytes&, int fit)> Load;
    };
    const Case cases[] = {
        {"PNG", [](unsigned w, unsigned h) { return GreyPng(w, h, false); },
         [](const Bytes& b, int fit) { return LoadPng(b.data(), b.size(), fit, fit); }},
        {"interlaced PNG", [](unsigned w, unsigned h) { return GreyPng(w, h, true); },
         [](const Bytes& b, int fit) { return LoadPng(b.data(), b.size(), fit, fit); }},
        {"BMP", OneBitBmp, [](const Bytes& b, int fit) { return LoadBmp(b.data(), b.size(), fit, fit); }},
        {"BMP of the core header", CoreBmp,
         [](const Bytes& b, int fit) { return LoadBmp(b.data(), b.size(), fit, fit); }},
        {"icon of an interlaced PNG",
         [](unsigned w, unsigned h) { return hostile::IconFile({GreyPng(w, h, true)}, 1); },
         [](const Bytes& b, int fit) { return LoadIcoFit(b.data(), b.size(), fit, fit).Image; }},
        {"JPEG (its header)", JpegClaiming,
         [](const Bytes& b, int fit) { return LoadJpeg(b.data(), b.size(), fit, fit); }},
    };
    for (const Case& c : cases) {
        for (const bool wide : {false, true}) {
            for (const int fit : {0, 32}) {
                SCOPED_TRACE(std::string(c.Name) + (wide ? " wide" : " tall") + (fit ? " in a cell" : ""));
                const Bytes over = wide ? c.Make(32768, 1) : c.Make(1, 32768);
                const std::string why = Refusal([&] { DeleteObject(c.Load(over, fit)); });
                EXPECT_NE(why.find("too large"), std::string::npos) << why;
                if (std::string(c.Name).find("core") != std::string::npos) {
                    // Its words reach 65535.
                    const Bytes most = wide ? c.Make(65535, 1) : c.Make(1, 65535);
                    EXPECT_NE(Refusal([&] { DeleteObject(c.Load(most, fit)); }).find(SPictureTooLarge),
                              std::string::npos);
                }
                if (std::string(c.Name).find("JPEG") != std::string::npos)
                    continue; // its header alone: not a picture to be read
                const Bytes most = wide ? c.Make(32767, 1) : c.Make(1, 32767);
                HBITMAP read = nullptr;
                EXPECT_EQ(Refusal([&] { read = c.Load(most, fit); }), "");
                BITMAP info{};
                ASSERT_NE(read, nullptr);
                GetObject(read, sizeof info, &info);
                EXPECT_EQ(std::max(info.bmWidth, info.bmHeight), fit ? 32 : 32767);
                DeleteObject(read);
            }
        }
    }
}

// An icon's image chosen for a cell (or for a size) that cannot be read, because it claims a size
// that costs more than the read may take, is damaged, or is larger than can be drawn, is given up
// for the next one preferred; only when none can be read is the icon refused.
TEST(PictureRefusal, AnIconShowsTheNextImageWhenThePreferredOneCannotBeRead)
{
    const Bytes png64 = GreyPng(64, 64, false);
    struct Case {
        const char* Name;
        Bytes Unreadable; // preferred for a cell of 200 x 40 and for 1024 pixels square
    };
    const Case cases[] = {
        {"claiming 8000 x 8000", hostile::PngClaiming(png64, 8000, 8000)},
        {"damaged", hostile::PngClaiming(DamagedPng(GreyPng(64, 64, false)), 1000, 1000)},
        {"larger than can be drawn", hostile::PngClaiming(png64, 40000, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes icon = hostile::IconFile({c.Unreadable, hostile::IconDib(32)}, 2);
        IconImage cell;
        EXPECT_EQ(Refusal([&] { cell = LoadIcoFit(icon.data(), icon.size(), 200, 40); }), "");
        EXPECT_NE(cell.Image, nullptr);
        EXPECT_EQ(cell.Width, 32);
        DeleteObject(cell.Image);
        IconImage nearest;
        EXPECT_EQ(Refusal([&] { nearest = LoadIcoNearest(icon.data(), icon.size(), 1024); }), "");
        EXPECT_NE(nearest.Image, nullptr);
        EXPECT_EQ(nearest.Width, 32);
        DeleteObject(nearest.Image);
        // Alone, it is refused.
        const Bytes alone = hostile::IconFile({c.Unreadable}, 1);
        EXPECT_NE(Refusal([&] { DeleteObject(LoadIcoFit(alone.data(), alone.size(), 200, 40).Image); }), "");
    }
    // One unreadable image after another: still the readable one, within the cell's budget.
    const Bytes icon = hostile::IconFile(
        {hostile::PngClaiming(png64, 8000, 8000), DamagedPng(GreyPng(128, 128, false)), hostile::IconDib(16)},
        3);
    PictureReaderTally() = {};
    IconImage cell;
    EXPECT_EQ(Refusal([&] { cell = LoadIcoFit(icon.data(), icon.size(), 48, 48); }), "");
    EXPECT_EQ(cell.Width, 16);
    DeleteObject(cell.Image);
    EXPECT_LE(PictureReaderTally().MostWork, CellPictureBudget(48, 48).Work);
}

// A size is one that may be read only with both sides above 0.
TEST(PictureRefusal, ASizeFitsOnlyWithBothSidesAboveZeroAndWithinWhatCanBeDrawn)
{
    struct Case {
        std::int64_t Width, Height;
        bool Fits;
    };
    const Case cases[] = {
        {1, 1, true},       {32767, 1, true},  {1, 32767, true},  {8192, 8192, true},
        {-1, -1, false},    {0, 5, false},     {5, 0, false},     {-40000, 1, false},
        {1, -40000, false}, {32768, 1, false}, {1, 32768, false}, {8193, 8192, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureSizeFits(c.Width, c.Height), c.Fits) << c.Width << " x " << c.Height;
}

// An icon none of whose images can be read costs no more than a few of them: only a few distinct
// images are tried, an image named by many entries once, and the making of each try's smaller
// copy is paid for before it is made.
TEST(PictureRefusal, AnIconOfImagesThatAllFailTriesAFewEachOnce)
{
    const Bytes late = LateDamagedPng(GreyPng(64, 64, false));
    for (const int fit : {0, 32}) {
        SCOPED_TRACE(fit ? "in a cell" : "at full size");
        // Ten distinct images, each decoded nearly whole before its damage is found.
        gdi::PngRowsDecoded() = 0;
        const Bytes distinct = hostile::IconFile(std::vector<Bytes>(10, late), 10);
        EXPECT_NE(
            Refusal([&] { DeleteObject(LoadIcoFit(distinct.data(), distinct.size(), fit, fit).Image); }), "");
        EXPECT_GT(gdi::PngRowsDecoded(), 0);
        EXPECT_LE(gdi::PngRowsDecoded(), IconImagesTried * 64);
        // One image named by every entry of the directory: tried once.
        gdi::PngRowsDecoded() = 0;
        const Bytes repeated = hostile::IconFile({late}, 65535);
        EXPECT_NE(
            Refusal([&] { DeleteObject(LoadIcoFit(repeated.data(), repeated.size(), fit, fit).Image); }), "");
        EXPECT_NE(Refusal([&] { DeleteObject(LoadIcoNearest(repeated.data(), repeated.size(), 256).Image); }),
                  "");
        EXPECT_GT(gdi::PngRowsDecoded(), 0);
        EXPECT_LE(gdi::PngRowsDecoded(), 2 * 64);
    }
    // A header claiming a row of 32767 pixels: the smaller copy made for it is paid for (read with
    // no account around it, the read's own is the one tallied, refused or not).
    const Bytes wide = hostile::PngClaiming(GreyPng(64, 64, false), 32767, 2048);
    PictureReaderTally() = {};
    EXPECT_THROW(DeleteObject(LoadPng(wide.data(), wide.size(), 32, 32)), EInvalidGraphic);
    EXPECT_GE(PictureReaderTally().Work, 32767 / 64);
}
