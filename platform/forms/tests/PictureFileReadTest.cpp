// Pictures loaded from files and streams read only as far as their format says the picture
// reaches: a file padded by hundreds of megabytes costs no more than the picture, a cut one no more
// than what it holds, and what a loaded picture keeps of its file is the picture's bytes alone.
// Anything but a regular file is refused before a byte of it is read.

#include "platform/forms/Graphics.h"
#include "platform/forms/Jpeg.h"
#include "platform/rtl/Streams.h"
#include "platform/testing/Harness.h"
#include "platform/testing/HostilePictures.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/PictureRead.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr std::int64_t Padding = std::int64_t(200) << 20;

void WriteFile(const std::string& name, const hostile::Bytes& bytes, std::int64_t size)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               std::streamsize(std::min<std::int64_t>(size, bytes.size())));
    // Past the picture: a hole, no disk taken.
    if (size > std::int64_t(bytes.size()))
        ASSERT_EQ(::truncate(name.c_str(), off_t(size)), 0);
}

hostile::Bytes OwnMetafile()
{
    std::unique_ptr<TMetafile> metafile(New<TMetafile>());
    metafile->SetWidth(64);
    metafile->SetHeight(64);
    {
        TMetafileCanvas canvas(metafile.get(), nullptr);
        for (int i = 0; i < 20; ++i)
            canvas.Rectangle(i, i, 60 - i, 60 - i);
    }
    TMemoryStream stream;
    metafile->SaveToStream(&stream);
    const auto* p = static_cast<const std::uint8_t*>(stream.Memory());
    return hostile::Bytes(p, p + stream.Size());
}

hostile::Bytes OrdinaryJpeg()
{
    hostile::JpegKind kind;
    kind.Side = 256;
    return hostile::MakeJpeg(kind).Data;
}

struct Format {
    const char* Extension;
    hostile::Bytes File;
    // Whether the loaded picture keeps the file's bytes (and so must keep the picture's alone).
    bool KeepsBytes;
};

// What one load left: whether a picture came of it, the bytes read, and those it keeps.
struct Load {
    bool Loaded = false;
    std::int64_t Read = 0, Kept = 0;
};

Load LoadFile(const std::string& name)
{
    Load result;
    PictureSourceBytesRead() = 0;
    try {
        std::unique_ptr<TPicture> picture(New<TPicture>());
        picture->LoadFromFile(name.c_str());
        result.Loaded = picture->Graphic() && !picture->Graphic()->Empty();
        TMemoryStream kept;
        if (result.Loaded &&
            (dynamic_cast<TIcon*>(picture->Graphic()) || dynamic_cast<TJPEGImage*>(picture->Graphic())))
            picture->Graphic()->SaveToStream(&kept);
        result.Kept = kept.Size();
    } catch (const Exception&) {
    }
    result.Read = PictureSourceBytesRead();
    return result;
}

} // namespace

TEST(PictureFileRead, EveryFormatReadsOnlyThePictureOfAPaddedOrCutFileAndNoPipe)
{
    uitest::Start();
    uitest::TempFolder folder("drawmere-picture-file-read");
    const std::vector<Format> formats = {
        {"bmp", hostile::HighBitFieldsBmp(64, 32), false},
        {"bmp", hostile::FlatRle8Bmp(300, 200), false},
        {"ico", hostile::IconFile({hostile::IconDib(16), hostile::IconDib(32)}, 2), true},
        {"jpg", OrdinaryJpeg(), true},
        {"emf", OwnMetafile(), false},
    };
    for (const Format& f : formats) {
        const std::int64_t size = std::int64_t(f.File.size());
        SCOPED_TRACE(std::string(f.Extension) + " of " + std::to_string(size) + " bytes");
        const std::string name = folder.Path().string() + "/picture." + f.Extension;

        WriteFile(name, f.File, size + Padding);
        const Load padded = LoadFile(name);
        EXPECT_TRUE(padded.Loaded);
        // Formats that do not tell their length up front are read a little ahead.
        EXPECT_LE(padded.Read, 2 * size + 4096);
        if (f.KeepsBytes)
            EXPECT_EQ(padded.Kept, size);

        WriteFile(name, f.File, size * 2 / 3);
        const Load cut = LoadFile(name);
        EXPECT_LE(cut.Read, size * 2 / 3);
        EXPECT_FALSE(cut.Loaded && f.KeepsBytes && cut.Kept > size * 2 / 3);

        ::unlink(name.c_str());
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        const Load pipe = LoadFile(name);
        EXPECT_FALSE(pipe.Loaded);
        EXPECT_EQ(pipe.Read, 0);
        ::unlink(name.c_str());
    }
}

// The stream readers (the xls picture import reads a JPEG or a bitmap from its stream) read only
// the picture too, whatever follows it in the stream.
TEST(PictureFileRead, StreamLoadsStopAtThePicturesEnd)
{
    uitest::Start();
    uitest::TempFolder folder("drawmere-picture-stream-read");
    struct Case {
        hostile::Bytes File;
        std::function<TGraphic*()> Make;
    };
    const std::vector<Case> cases = {
        {OrdinaryJpeg(), [] { return New<TJPEGImage>(); }},
        {hostile::HighBitFieldsBmp(64, 16), [] { return New<TBitmap>(); }},
    };
    for (const Case& c : cases) {
        const std::string name = folder.Path().string() + "/stream.bin";
        WriteFile(name, c.File, std::int64_t(c.File.size()) + Padding);
        PictureSourceBytesRead() = 0;
        TFileStream stream(name.c_str(), fmOpenRead);
        std::unique_ptr<TGraphic> graphic(c.Make());
        graphic->LoadFromStream(&stream);
        EXPECT_FALSE(graphic->Empty());
        EXPECT_LE(PictureSourceBytesRead(), 2 * std::int64_t(c.File.size()) + 4096);
    }
}

// A header that puts the picture's data far past what a picture of its size could take (in a
// file padded to reach it) is refused for its cost before that data is read.
TEST(PictureFileRead, DataClaimedFarPastThePicturesSizeIsRefusedUnread)
{
    uitest::Start();
    uitest::TempFolder folder("drawmere-picture-far-data");
    hostile::Bytes bmp = hostile::HighBitFieldsBmp(16, 32);
    const std::uint32_t far = 150u << 20;
    for (int i = 0; i < 4; ++i)
        bmp[10 + i] = std::uint8_t(far >> (8 * i)); // where the rows start
    const std::string name = folder.Path().string() + "/far.bmp";
    WriteFile(name, bmp, std::int64_t(far) + Padding);
    PictureReaderTally() = PictureTally{};
    const Load load = LoadFile(name);
    EXPECT_FALSE(load.Loaded);
    EXPECT_LE(load.Read, 8192);
    EXPECT_EQ(PictureReaderTally().Refused, 1);
}

// A JPEG's coded data has no length of its own: a file whose end was cut off and that runs on in
// zeros is read no further than a picture of its frame's size may cost to read.
TEST(PictureFileRead, AJpegWithoutItsEndIsReadNoFurtherThanItsSizeMayCost)
{
    uitest::Start();
    uitest::TempFolder folder("drawmere-picture-jpeg-end");
    hostile::Bytes jpeg = OrdinaryJpeg();
    jpeg.resize(jpeg.size() - 2); // no end marker
    const std::string name = folder.Path().string() + "/endless.jpg";
    WriteFile(name, jpeg, std::int64_t(jpeg.size()) + Padding);
    const Load load = LoadFile(name);
    EXPECT_LE(load.Read, FullJpegBudget(256, 256).Bytes);
}

namespace {

hostile::Bytes ReadAll(const hostile::Bytes& file, std::int64_t most = std::int64_t(256) << 20)
{
    std::size_t at = 0;
    return ReadPictureData(
        [&](std::uint8_t* into, std::int64_t n) {
            const std::size_t k = std::min(std::size_t(n), file.size() - at);
            std::memcpy(into, file.data() + at, k);
            at += k;
            return std::int64_t(k);
        },
        std::int64_t(file.size()), most);
}

void Put16(hostile::Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(hostile::Bytes& b, unsigned v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

HBITMAP Pattern(int w, int h)
{
    std::unique_ptr<TBitmap> b(New<TBitmap>());
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->Canvas()->SetPixels(x, y, TColor(((x * 7 + y * 13) & 255) | (((x * y) & 255) << 8)));
    return b->ReleaseHandle();
}

// Length, type and data of a PNG chunk with its check.
hostile::Bytes PngChunk(const char* type, std::size_t length)
{
    hostile::Bytes c{std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8),
                     std::uint8_t(length)};
    c.insert(c.end(), type, type + 4);
    c.resize(8 + length, 'x');
    const std::uint32_t crc = hostile::Crc32(c.data() + 4, c.size() - 4);
    for (int i = 0; i < 4; ++i)
        c.push_back(std::uint8_t(crc >> (24 - 8 * i)));
    return c;
}

// A JPEG with a stray byte after its first segment: the decoder skips it.
hostile::Bytes JpegWithStrayByte()
{
    const HBITMAP pattern = Pattern(64, 64);
    hostile::Bytes jpeg = SaveJpeg(pattern, 90);
    DeleteObject(pattern);
    const std::size_t after = 4 + ((jpeg[4] << 8) | jpeg[5]);
    jpeg.insert(jpeg.begin() + std::ptrdiff_t(after), std::uint8_t(0));
    return jpeg;
}

// A 16 x 16 JPEG led by 1.5 MB of application segments.
hostile::Bytes JpegWithLargeMetadata()
{
    const HBITMAP pattern = Pattern(16, 16);
    const hostile::Bytes jpeg = SaveJpeg(pattern, 90);
    DeleteObject(pattern);
    hostile::Bytes f(jpeg.begin(), jpeg.begin() + 2);
    for (int i = 0; i < 24; ++i) {
        f.insert(f.end(), {0xFF, 0xED, 0xFF, 0xFF});
        f.resize(f.size() + 65533, 0x20);
    }
    f.insert(f.end(), jpeg.begin() + 2, jpeg.end());
    return f;
}

// Two images, the second's entry claiming nearly 4 GB: the readers skip it.
hostile::Bytes IconWithBogusEntry()
{
    hostile::Bytes icon = hostile::IconFile({hostile::IconDib(16), hostile::IconDib(32)}, 2);
    const std::uint8_t bogus[] = {0x00, 0xFF, 0xFF, 0xFF};
    std::copy(std::begin(bogus), std::end(bogus), icon.begin() + 6 + 16 + 8);
    return icon;
}

// An OS/2 bitmap with a header of 16 bytes (no compression field) at 24 bits; its first pixel's
// bytes are where a longer header keeps its compression.
hostile::Bytes Os2ShortHeaderBmp()
{
    const int w = 40, h = 30, stride = (w * 3 + 3) / 4 * 4;
    hostile::Bytes b{'B', 'M'};
    const unsigned off = 14 + 16;
    Put32(b, off + stride * h);
    Put32(b, 0);
    Put32(b, off);
    Put32(b, 16);
    Put32(b, w);
    Put32(b, h);
    Put16(b, 1);
    Put16(b, 24);
    hostile::Bytes px(std::size_t(stride * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y * stride + x * 3 + 1)] = std::uint8_t(x * 6);
    px[0] = 1; // reads as run-length compression in a longer header
    b.insert(b.end(), px.begin(), px.end());
    return b;
}

// Runs of a bitmap whose header gives a size far smaller than they take.
hostile::Bytes Rle8WithShortImageSize()
{
    hostile::Bytes b = hostile::FlatRle8Bmp(300, 200);
    const hostile::Bytes size{100, 0, 0, 0};
    std::copy(size.begin(), size.end(), b.begin() + 34);
    return b;
}

// A 16 x 16 PNG with 40 KB of text before its pixels.
hostile::Bytes PngWithLargeText()
{
    hostile::PngKind kind;
    kind.Side = 16;
    hostile::Bytes png = hostile::MakePng(kind);
    const hostile::Bytes text = PngChunk("tEXt", 40000);
    png.insert(png.begin() + 33, text.begin(), text.end());
    return png;
}

hostile::Bytes Pixels(HBITMAP bitmap)
{
    hostile::Bytes pixels = bitmap ? SaveBmp(bitmap, 32) : hostile::Bytes();
    if (bitmap)
        DeleteObject(bitmap);
    return pixels;
}

// Noise kept whole by quantization tables of ones: the most a picture of its size takes.
hostile::Bytes DenseJpeg(int side, int components, hostile::JpegScript script)
{
    hostile::JpegKind kind;
    kind.Side = side;
    kind.Dense = true;
    kind.Components = components;
    kind.Script = script;
    return hostile::MakeJpeg(kind).Data;
}

HBITMAP NearestIcon(const void* data, size_t size)
{
    return LoadIcoNearest(data, size, 32).Image;
}

} // namespace

// What the decoders read whole is read whole: the reader finds the picture's end as they read it.
TEST(PictureFileRead, ASoundPictureComesWholePixelEqualToAFullRead)
{
    uitest::Start();
    struct Case {
        const char* What;
        hostile::Bytes File;
        HBITMAP (*Decode)(const void*, size_t);
        // Where the decoder stops reading (0: the file's end).
        std::size_t Reach = 0;
    };
    const std::vector<Case> cases = {
        {"jpeg with a stray byte between segments", JpegWithStrayByte(), LoadJpeg},
        {"small jpeg with large metadata", JpegWithLargeMetadata(), LoadJpeg},
        {"icon with a bogus entry", IconWithBogusEntry(), NearestIcon,
         6 + 2 * 16 + hostile::IconDib(16).size()},
        {"os/2 bitmap with a 16-byte header", Os2ShortHeaderBmp(), LoadBmp},
        {"rle8 bitmap with a short image size", Rle8WithShortImageSize(), LoadBmp},
        {"small png with large text", PngWithLargeText(), LoadPng},
        {"dense grey jpeg", DenseJpeg(512, 1, hostile::JpegScript::Sequential), LoadJpeg},
        {"dense colour jpeg", DenseJpeg(256, 3, hostile::JpegScript::Sequential), LoadJpeg},
        {"dense progressive colour jpeg", DenseJpeg(128, 3, hostile::JpegScript::Progressive), LoadJpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const hostile::Bytes whole = Pixels(c.Decode(c.File.data(), c.File.size()));
        ASSERT_FALSE(whole.empty());
        hostile::Bytes read;
        EXPECT_NO_THROW(read = ReadAll(c.File));
        EXPECT_EQ(read.size(), c.Reach ? c.Reach : c.File.size());
        EXPECT_EQ(Pixels(c.Decode(read.data(), read.size())), whole);
    }
}

// Bitmaps saved one after another into a stream load back one after another: each load leaves
// the stream at its bitmap's end.
TEST(PictureFileRead, ABitmapLoadedFromAStreamLeavesItAtItsEnd)
{
    uitest::Start();
    std::unique_ptr<TBitmap> a(New<TBitmap>()), b(New<TBitmap>());
    a->SetPixelFormat(pf24bit);
    a->SetSize(10, 10);
    b->SetPixelFormat(pf24bit);
    b->SetSize(20, 5);
    TMemoryStream stream;
    a->SaveToStream(&stream);
    const Int64 afterA = stream.Position();
    b->SaveToStream(&stream);
    const Int64 afterB = stream.Position();
    const hostile::Bytes tail(20000, 0xAB);
    stream.WriteBuffer(tail.data(), Integer(tail.size()));
    stream.SetPosition(0);
    std::unique_ptr<TBitmap> c(New<TBitmap>()), d(New<TBitmap>());
    c->LoadFromStream(&stream);
    EXPECT_EQ(stream.Position(), afterA);
    d->LoadFromStream(&stream);
    EXPECT_EQ(stream.Position(), afterB);
    EXPECT_EQ(d->Width(), 20);
    EXPECT_EQ(d->Height(), 5);
}

// A JPEG whose frame is large but whose file was cut after its scan header and runs on in zeros
// is read no further than the densest picture of that size holds; a read refused under a cell's
// account is charged to it, whatever refused it.
TEST(PictureFileRead, ACutJpegIsReadNoFurtherThanItsCodedDataMayReach)
{
    uitest::Start();
    const int side = 1024;
    const HBITMAP pattern = Pattern(16, 16);
    hostile::Bytes jpeg = SaveJpeg(pattern, 90);
    DeleteObject(pattern);
    for (std::size_t i = 2; i + 9 < jpeg.size();) {
        const unsigned marker = jpeg[i + 1], length = (jpeg[i + 2] << 8) | jpeg[i + 3];
        if (marker == 0xC0)
            for (int at : {5, 7}) {
                jpeg[i + at] = std::uint8_t(side >> 8);
                jpeg[i + at + 1] = std::uint8_t(side & 255);
            }
        if (marker == 0xDA) {
            jpeg.resize(i + 2 + length + 1);
            break;
        }
        i += 2 + length;
    }
    const std::int64_t size = std::int64_t(64) << 20;
    std::size_t at = 0;
    const PictureSource zeros = [&](std::uint8_t* into, std::int64_t n) {
        const std::int64_t k = std::min<std::int64_t>(n, size - std::int64_t(at));
        for (std::int64_t i = 0; i < k; ++i, ++at)
            into[i] = at < jpeg.size() ? jpeg[at] : 0;
        return k;
    };
    PictureSourceBytesRead() = 0;
    EXPECT_THROW(ReadPictureData(zeros, size, size), EInvalidGraphic);
    // Three components at quality 100 without subsampling take under 5 bytes a pixel.
    EXPECT_LE(PictureSourceBytesRead(), std::int64_t(side) * side * 6 + (std::int64_t(2) << 20));

    for (std::int64_t most : {size, std::int64_t(1) << 20}) {
        SCOPED_TRACE(most);
        at = 0;
        PictureMeter cell(CellPicturesBudget(32, 32));
        EXPECT_THROW(ReadPictureData(zeros, size, most), EInvalidGraphic);
        EXPECT_TRUE(cell.Refused());
    }
}
