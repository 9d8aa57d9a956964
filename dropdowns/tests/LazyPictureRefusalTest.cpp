// A picture of a picker that does not decode is not read again when its cell is drawn again, by the
// same picture or by another of the same file (the folder listed anew), until the file changes.

#include "dropdowns/LazyPicture.h"

#include "dropdowns/tests/PickerFill.h"
#include "platform/testing/HostilePictures.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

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
