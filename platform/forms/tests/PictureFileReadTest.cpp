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
