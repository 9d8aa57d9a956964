// Pictures of cells refused once are not read again: a file that cannot be read (damaged, too large
// to be drawn) is remembered by the file itself, whatever name or cell asks for it, until it
// changes; a picture whose decoding for a size was refused is not decoded again for that size at
// every repaint. A GIF frame with a side the drawing layer cannot hold is refused before decoding.

#include "RudUvud/support/GifFile.h"
#include "RudUvud/support/PictureContainer.h"

#include "platform/rtl/Streams.h"
#include "platform/testing/Harness.h"
#include "platform/testing/HostilePictures.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/ImageFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

using hostile::Bytes;

void Write(const std::string& Path, const Bytes& B)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

Bytes SoundPng(int Side, bool Interlaced = false)
{
    hostile::PngKind K;
    K.Side = Side;
    K.Interlaced = Interlaced;
    return hostile::MakePng(K);
}

// The PNG with a byte in the middle of its first IDAT's data changed.
Bytes DamagedPng(int Side)
{
    Bytes Png = SoundPng(Side);
    for (std::size_t At = 8; At + 12 <= Png.size();) {
        const std::size_t Length = std::size_t(Png[At]) << 24 | std::size_t(Png[At + 1]) << 16 |
                                   std::size_t(Png[At + 2]) << 8 | Png[At + 3];
        if (std::equal(Png.begin() + At + 4, Png.begin() + At + 8, "IDAT")) {
            Png[At + 8 + Length / 2] ^= 0x55;
            break;
        }
        At += 12 + Length;
    }
    return Png;
}

// A GIF of one W x H frame of a few pixels of data (the rest left to the decoder).
Bytes OneFrameGif(unsigned W, unsigned H)
{
    Bytes B{'G', 'I', 'F', '8', '9', 'a'};
    hostile::Put16(B, W);
    hostile::Put16(B, H);
    B.insert(B.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0});
    hostile::Put16(B, W);
    hostile::Put16(B, H);
    B.insert(B.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return B;
}

timespec Modified(const std::string& Path)
{
    struct stat Info {};
    ::stat(Path.c_str(), &Info);
    return Info.st_mtim;
}

void SetModified(const std::string& Path, timespec When)
{
    const timespec Times[2] = {When, When};
    ::utimensat(AT_FDCWD, Path.c_str(), Times, 0);
}

} // namespace

// Repaints of a cell whose picture, held at one size, is refused at the size it is shown at now:
// decoded once for that size, then the picture held is shown at no cost.
TEST(PictureRefusalMemory, ASizeRefusedIsNotDecodedAgainAtEveryRepaint)
{
    const uitest::TempFolder Folder("picture-refusals");
    const std::string Path = Folder.File("photo.png");
    Write(Path, SoundPng(256));
    THTMLPicture Picture;
    Picture.ShowAt(200, 200);
    Picture.LoadFromFile(Path);
    ASSERT_TRUE(Picture.Decoded());
    const std::int64_t Before = PictureStillsDecoded();
    for (int Repaint = 0; Repaint < 5; ++Repaint) {
        // The cell's other pictures left it almost nothing.
        PictureMeter Cell(PictureBudget{50, 0});
        Picture.ShowAt(16, 16);
        EXPECT_TRUE(Picture.Decoded());
    }
    EXPECT_EQ(PictureStillsDecoded() - Before, 1);
    // Other bytes are tried afresh.
    Write(Path, SoundPng(64));
    Picture.LoadFromFile(Path);
    Picture.ShowAt(16, 16);
    EXPECT_TRUE(Picture.Decoded());
    EXPECT_EQ(Picture.Width(), 16);
}

// A file that cannot be read, asked for again by another picture (another cell, another spelling
// of its name), is not read again; written anew, it is.
TEST(PictureRefusalMemory, AnUnreadableFileIsNotReadAgainUntilItChanges)
{
    const uitest::TempFolder Folder("picture-refusals");
    struct Case {
        const char* Name;
        Bytes Unreadable;
    };
    const Case Cases[] = {
        {"damaged", DamagedPng(64)},
        {"too large to be drawn", hostile::PngClaiming(SoundPng(64), 1, 40000)},
    };
    int N = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Name = "picture" + std::to_string(++N) + ".png";
        const std::string Path = Folder.File(Name);
        Write(Path, C.Unreadable);
        const std::int64_t Before = PictureStillsDecoded();
        for (const std::string& Spelling : {Path, Folder.File("./" + Name), Path}) {
            THTMLPicture Cell;
            Cell.ShowAt(32, 32);
            Cell.LoadFromFile(Spelling);
            EXPECT_TRUE(Cell.Empty());
        }
        EXPECT_EQ(PictureStillsDecoded() - Before, 1);
        Write(Path, SoundPng(48));
        THTMLPicture Mended;
        Mended.ShowAt(32, 32);
        Mended.LoadFromFile(Path);
        EXPECT_FALSE(Mended.Empty());
        EXPECT_TRUE(Mended.Decoded());
    }
}

// A GIF frame of a side the drawing layer cannot hold is refused as such, before it is decoded;
// one of the longest side it holds is not.
TEST(PictureRefusalMemory, AGifFrameOfASideOf32768IsRefused)
{
    for (const bool Wide : {false, true}) {
        for (const unsigned Side : {32768u, 32767u}) {
            SCOPED_TRACE(std::to_string(Side) + (Wide ? " wide" : " tall"));
            const Bytes Gif = Wide ? OneFrameGif(Side, 1) : OneFrameGif(1, Side);
            const TGifLayout Layout = GifWalk(Gif.data(), Gif.size());
            ASSERT_EQ(Layout.Frames.size(), 1u);
            for (const int Fit : {0, 32}) {
                std::string Why;
                try {
                    DeleteObject(GifDecodeFrame(Gif.data(), Gif.size(), Layout, 0, Fit, Fit));
                } catch (const EInvalidGraphic& E) {
                    Why = E.Message();
                }
                if (Side > 32767)
                    EXPECT_NE(Why.find(SPictureTooLarge), std::string::npos) << Why;
                else
                    EXPECT_EQ(Why, "");
            }
        }
    }
}

// A metafile whose frame has a side of 32768 pixels is not taken for a picture.
TEST(PictureRefusalMemory, AMetafileOfASideOf32768IsRefused)
{
    hostile::MetafileKind Kind;
    Kind.Emf = true;
    Kind.Side = 32768;
    const Bytes File = hostile::MakeMetafile(Kind);
    THTMLPicture Picture;
    TMemoryStream Stream;
    Stream.WriteBuffer(File.data(), Integer(File.size()));
    Stream.Seek(0, soBeginning);
    EXPECT_THROW(Picture.LoadFromStream(&Stream), Exception);
    EXPECT_FALSE(Picture.Decoded());
}

// A size refused while the cell had little budget left (its other pictures spent it, or little of
// it was in view) is decoded when it is shown with more.
TEST(PictureRefusalMemory, ASizeRefusedForWantOfBudgetIsDecodedWithMore)
{
    const uitest::TempFolder Folder("picture-refusals");
    const std::string Path = Folder.File("photo.png");
    Write(Path, SoundPng(256));
    THTMLPicture Picture;
    Picture.ShowAt(16, 16);
    Picture.LoadFromFile(Path);
    ASSERT_TRUE(Picture.Decoded());
    {
        PictureMeter Cell(PictureBudget{50, 0});
        Picture.ShowAt(200, 200);
    }
    EXPECT_EQ(Picture.Width(), 16);
    Picture.ShowAt(200, 200);
    EXPECT_EQ(Picture.Width(), 200);
}

// A damaged file mended in place, of the same size and with its time of modification set back
// (a copy or an archive keeps it), is read again.
TEST(PictureRefusalMemory, AFileMendedInPlaceWithItsTimeKeptIsReadAgain)
{
    const uitest::TempFolder Folder("picture-refusals");
    const std::string Path = Folder.File("mended.png");
    const Bytes Sound = SoundPng(64);
    Write(Path, DamagedPng(64));
    ASSERT_EQ(DamagedPng(64).size(), Sound.size());
    const timespec When = Modified(Path);
    {
        THTMLPicture Cell;
        Cell.ShowAt(32, 32);
        Cell.LoadFromFile(Path);
        EXPECT_TRUE(Cell.Empty());
    }
    Write(Path, Sound);
    SetModified(Path, When);
    THTMLPicture Cell;
    Cell.ShowAt(32, 32);
    Cell.LoadFromFile(Path);
    EXPECT_FALSE(Cell.Empty());
    EXPECT_TRUE(Cell.Decoded());
}
