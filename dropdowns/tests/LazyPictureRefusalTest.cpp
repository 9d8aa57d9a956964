// A picture of a picker that does not decode is not read again when its cell is drawn again, by the
// same picture or by another of the same file (the folder listed anew), until the file changes.

#include "dropdowns/LazyPicture.h"

#include "dropdowns/tests/PickerFill.h"
#include "platform/testing/HostilePictures.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<char> ReadAll(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& Path, const std::vector<char>& Bytes)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), std::streamsize(Bytes.size()));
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

// A bitmap file whose header is sound and whose pixels are of a depth no bitmap has, and the sound
// one of the same size.
struct BitmapFiles {
    std::vector<char> Sound, Damaged;
};

BitmapFiles MakeBitmapFiles(const std::string& Path)
{
    droptest::SolidBitmap(40, 30, 0x00FF00)->SaveToFile(Path);
    BitmapFiles Files{ReadAll(Path), {}};
    Files.Damaged = Files.Sound;
    Files.Damaged[28] = 3;
    return Files;
}

} // namespace

TEST(LazyPictureRefusal, ACellThatDoesNotDecodeIsNotReadAgainUntilItsFileChanges)
{
    const uitest::TempFolder Folder("lazy-refusal");
    const std::string Path = Folder.File("picture.bmp");
    droptest::SolidBitmap(40, 30, 0x00FF00)->SaveToFile(Path);
    const std::vector<char> Sound = ReadAll(Path);
    // Its header sound, its pixels of a depth no bitmap has: refused when first drawn.
    std::vector<char> Damaged = Sound;
    Damaged[28] = 3;
    WriteAll(Path, Damaged);

    std::shared_ptr<TLazyPicture> First = TLazyPicture::FromFile(Path);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->Bitmap(), nullptr);
    EXPECT_TRUE(First->Failed());
    const Int64 Read = TLazyPicture::BytesRead();
    for (int Repaint = 0; Repaint < 3; ++Repaint) {
        EXPECT_EQ(First->Bitmap(), nullptr);
        // The folder listed again: its header is read, its pixels are not.
        std::shared_ptr<TLazyPicture> Again = TLazyPicture::FromFile(Path);
        ASSERT_NE(Again, nullptr);
        const Int64 Listed = TLazyPicture::BytesRead();
        EXPECT_EQ(Again->Bitmap(), nullptr);
        EXPECT_TRUE(Again->Failed());
        EXPECT_EQ(TLazyPicture::BytesRead(), Listed);
    }
    EXPECT_LT(TLazyPicture::BytesRead() - Read, Int64(Sound.size()));
    // Shown at another size, it is tried there.
    std::shared_ptr<TLazyPicture> Smaller = TLazyPicture::FromFile(Path, 16);
    ASSERT_NE(Smaller, nullptr);
    const Int64 BeforeSmaller = TLazyPicture::BytesRead();
    EXPECT_EQ(Smaller->Bitmap(), nullptr);
    EXPECT_GT(TLazyPicture::BytesRead(), BeforeSmaller);

    // Mended (a file of another size): read again, by the picture that had failed too.
    std::vector<char> Mended = Sound;
    Mended.push_back(0);
    WriteAll(Path, Mended);
    ASSERT_NE(First->Bitmap(), nullptr);
    EXPECT_EQ(First->Bitmap()->Width(), 40);
    std::shared_ptr<TLazyPicture> Fresh = TLazyPicture::FromFile(Path);
    ASSERT_NE(Fresh, nullptr);
    ASSERT_NE(Fresh->Bitmap(), nullptr);
}

// An icon whose image nearest the cell cannot be read (damaged, or claiming a size its data does
// not hold) shows the next nearest of its images, scaled to the cell's size.
TEST(LazyPictureRefusal, AnIconShowsTheNextImageWhenTheNearestCannotBeRead)
{
    const uitest::TempFolder Folder("lazy-refusal");
    hostile::PngKind Kind;
    Kind.Side = 64;
    hostile::Bytes Damaged = hostile::MakePng(Kind);
    Damaged[Damaged.size() / 2] ^= 0x55;
    struct Case {
        const char* Name;
        hostile::Bytes Unreadable;
    };
    const Case Cases[] = {
        {"damaged", Damaged},
        {"claiming 2000 x 2000", hostile::PngClaiming(hostile::MakePng(Kind), 2000, 2000)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Folder.File(std::string(C.Name).substr(0, 7) + ".ico");
        const hostile::Bytes Icon = hostile::IconFile({C.Unreadable, hostile::IconDib(32)}, 2);
        WriteAll(Path, std::vector<char>(Icon.begin(), Icon.end()));
        std::shared_ptr<TLazyPicture> Picture = TLazyPicture::FromFile(Path);
        ASSERT_NE(Picture, nullptr);
        EXPECT_GT(Picture->FileWidth(), 32); // the unreadable one is nearest
        TBitmap* Shown = Picture->Bitmap();
        if (!Shown) {
            ADD_FAILURE() << "nothing shown";
            continue;
        }
        EXPECT_EQ(Shown->Width(), Picture->Width());
        EXPECT_EQ(Shown->Canvas()->Pixels(Shown->Width() / 2, Shown->Height() / 2) & 0xFFFFFF,
                  TColor(0x808080));
    }
}

// A file mended in place, of the same size and with its time of modification set back (cp -p,
// rsync -t), is another file for the refusals: read again, shown.
TEST(LazyPictureRefusal, AFileMendedInPlaceWithItsTimeKeptIsReadAgain)
{
    const uitest::TempFolder Folder("lazy-refusal");
    const std::string Path = Folder.File("mended.bmp");
    const BitmapFiles Files = MakeBitmapFiles(Path);
    WriteAll(Path, Files.Damaged);
    const timespec When = Modified(Path);
    std::shared_ptr<TLazyPicture> First = TLazyPicture::FromFile(Path);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->Bitmap(), nullptr);
    WriteAll(Path, Files.Sound);
    SetModified(Path, When);
    std::shared_ptr<TLazyPicture> Fresh = TLazyPicture::FromFile(Path);
    ASSERT_NE(Fresh, nullptr);
    EXPECT_NE(Fresh->Bitmap(), nullptr);
    EXPECT_NE(First->Bitmap(), nullptr);
}

// A picture that could not be read for a reason of the moment (no file descriptor left) is not
// remembered as refused: drawn again once it can be read, it shows.
TEST(LazyPictureRefusal, AFileThatCouldNotBeOpenedIsNotRememberedAsRefused)
{
    const uitest::TempFolder Folder("lazy-refusal");
    const std::string Path = Folder.File("sound.bmp");
    MakeBitmapFiles(Path);
    std::shared_ptr<TLazyPicture> Picture = TLazyPicture::FromFile(Path);
    ASSERT_NE(Picture, nullptr);
    std::vector<int> Taken;
    for (int Fd; (Fd = ::dup(0)) >= 0;)
        Taken.push_back(Fd);
    TBitmap* During = Picture->Bitmap();
    for (int Fd : Taken)
        ::close(Fd);
    EXPECT_EQ(During, nullptr);
    std::shared_ptr<TLazyPicture> Again = TLazyPicture::FromFile(Path);
    ASSERT_NE(Again, nullptr);
    EXPECT_NE(Again->Bitmap(), nullptr);
    EXPECT_NE(Picture->Bitmap(), nullptr);
}

// An icon's image shown in place of the nearest, which cannot be read, is shown at its own
// proportions: a 32 x 8 image is not stretched to the square the nearest would have had.
TEST(LazyPictureRefusal, AnIconsNextImageIsShownAtItsOwnSize)
{
    const uitest::TempFolder Folder("lazy-refusal");
    hostile::PngKind Kind;
    Kind.Side = 64;
    hostile::Bytes Damaged = hostile::MakePng(Kind);
    Damaged[Damaged.size() / 2] ^= 0x55;
    // A 32 x 8 image of 32 bits (its height doubled for the mask).
    hostile::Bytes Dib;
    for (unsigned V : {40u, 32u, 16u})
        hostile::Put32(Dib, V);
    hostile::Put16(Dib, 1);
    hostile::Put16(Dib, 32);
    for (int I = 0; I < 6; ++I)
        hostile::Put32(Dib, 0);
    for (int I = 0; I < 32 * 8; ++I)
        Dib.insert(Dib.end(), {0x80, 0x80, 0x80, 0});
    Dib.resize(Dib.size() + 4 * 8, 0);
    const std::string Path = Folder.File("wide.ico");
    const hostile::Bytes Icon = hostile::IconFile({Damaged, Dib}, 2);
    WriteAll(Path, std::vector<char>(Icon.begin(), Icon.end()));
    std::shared_ptr<TLazyPicture> Picture = TLazyPicture::FromFile(Path);
    ASSERT_NE(Picture, nullptr);
    EXPECT_EQ(Picture->FileWidth(), 64);
    TBitmap* Shown = Picture->Bitmap();
    ASSERT_NE(Shown, nullptr);
    EXPECT_EQ(Shown->Width(), 32);
    EXPECT_EQ(Shown->Height(), 8);
    EXPECT_EQ(Picture->Width(), 32);
    EXPECT_EQ(Picture->Height(), 8);
    EXPECT_EQ(Picture->FileWidth(), 32);
}
