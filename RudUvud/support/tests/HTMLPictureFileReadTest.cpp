// Pictures of the mini-HTML read from files take only the picture's bytes of them: a file padded
// by hundreds of megabytes is read (and kept) no further than its picture reaches, a cut one no
// further than it holds, and a pipe in a picture's place is not read at all.

#include "RudUvud/support/PictureContainer.h"

#include "platform/rtl/Streams.h"
#include "platform/testing/Harness.h"
#include "platform/testing/HostilePictures.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/ImageFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr std::int64_t PaddedBy = std::int64_t(200) << 20;

void WritePicture(const std::string& Name, const hostile::Bytes& Bytes, std::int64_t Size)
{
    std::ofstream(Name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Bytes.data()),
               std::streamsize(std::min<std::int64_t>(Size, std::int64_t(Bytes.size()))));
    if (Size > std::int64_t(Bytes.size()))
        ASSERT_EQ(::truncate(Name.c_str(), off_t(Size)), 0); // a hole past the picture
}

struct TFileLoad {
    bool Loaded = false;
    std::int64_t Read = 0, Kept = 0;
};

TFileLoad LoadPictureFile(const std::string& Name)
{
    TFileLoad Result;
    const std::int64_t Before = PictureFileBytesRead();
    THTMLPicture Picture;
    Picture.LoadFromFile(Name.c_str());
    Result.Read = PictureFileBytesRead() - Before;
    Result.Loaded = !Picture.Empty();
    TMemoryStream Kept;
    Picture.SaveToStream(&Kept);
    Result.Kept = Kept.Size();
    return Result;
}

} // namespace

TEST(HTMLPictureFileRead, EveryFormatReadsOnlyThePictureOfAPaddedOrCutFileAndNoPipe)
{
    uitest::Start();
    uitest::TempFolder Folder("drawmere-html-picture-read");
    hostile::JpegKind Jpeg;
    Jpeg.Side = 128;
    hostile::PngKind Png;
    Png.Side = 128;
    hostile::MetafileKind Wmf, Emf;
    Emf.Emf = true;
    const struct {
        const char* Name;
        hostile::Bytes File;
    } Formats[] = {
        {"bmp", hostile::FlatRle8Bmp(200, 100)},
        {"jpg", hostile::MakeJpeg(Jpeg).Data},
        {"png", hostile::MakePng(Png)},
        {"gif", hostile::ManyFrameGif(50)},
        {"ico", hostile::IconFile({hostile::IconDib(16), hostile::IconDib(32)}, 2)},
        {"wmf", hostile::MakeMetafile(Wmf)},
        {"emf", hostile::MakeMetafile(Emf)},
    };
    for (const auto& F : Formats) {
        const std::int64_t Size = std::int64_t(F.File.size());
        SCOPED_TRACE(std::string(F.Name) + " of " + std::to_string(Size) + " bytes");
        const std::string Name = Folder.Path().string() + "/picture." + F.Name;

        WritePicture(Name, F.File, Size + PaddedBy);
        const TFileLoad Padded = LoadPictureFile(Name);
        EXPECT_TRUE(Padded.Loaded);
        // Formats that do not tell their length up front are read a little ahead.
        EXPECT_LE(Padded.Read, 2 * Size + 4096);
        EXPECT_EQ(Padded.Kept, Size);

        WritePicture(Name, F.File, Size * 2 / 3);
        const TFileLoad Cut = LoadPictureFile(Name);
        EXPECT_LE(Cut.Read, Size * 2 / 3);
        EXPECT_LE(Cut.Kept, Size * 2 / 3);

        ::unlink(Name.c_str());
        ASSERT_EQ(::mkfifo(Name.c_str(), 0600), 0);
        const TFileLoad Pipe = LoadPictureFile(Name);
        EXPECT_FALSE(Pipe.Loaded);
        EXPECT_EQ(Pipe.Read, 0);
        ::unlink(Name.c_str());
    }
}
