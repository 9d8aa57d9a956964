// A cell's picture file changed after it was painted: the next painting shows the file as it is
// now, however soon after the last change the new picture was saved.

#include "RudUvud/support/VadObj.h"
#include "RudUvud/tests/GraphicTestSupport.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

using graphictest::SolidBitmap;

namespace {

// The colour a file picture paints at the middle of a 20 by 20 white square.
TColor Painted(TFilePicture& Picture)
{
    std::unique_ptr<TBitmap> B(SolidBitmap(20, 20, clWhite));
    Picture.DrawPicture(B->Canvas(), TRect{0, 0, 20, 20});
    return B->Canvas()->Pixels(4, 4);
}

void SaveSolid(const std::string& Name, TColor Color)
{
    std::unique_ptr<TBitmap> B(SolidBitmap(9, 9, Color));
    B->SaveToFile(Name);
}

} // namespace

TEST(FilePictureChanged, APaintingShowsThePictureFileAsItIsNow)
{
    const uitest::TempFolder Dir("file-picture");
    const std::string Name = Dir.File("prize.bmp");
    struct TCase {
        const char* Name;
        std::function<void()> Change; // puts a blue picture under Name
    };
    const TCase Cases[] = {
        {"written over", [&] { SaveSolid(Name, clBlue); }},
        {"replaced by another file",
         [&] {
             const std::string Other = Dir.File("other.bmp");
             SaveSolid(Other, clBlue);
             ASSERT_EQ(std::rename(Other.c_str(), Name.c_str()), 0);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        SaveSolid(Name, clRed);
        // Saved in the same second as the first picture, as a program saving twice in a row does.
        struct stat First {};
        ASSERT_EQ(::stat(Name.c_str(), &First), 0);
        TFilePicture Picture;
        Picture.SetFilename(Name);
        ASSERT_EQ(Painted(Picture), clRed);

        C.Change();
        timespec Times[2] = {First.st_atim, First.st_mtim};
        Times[1].tv_nsec = (First.st_mtim.tv_nsec + 500000000) % 1000000000;
        ASSERT_EQ(::utimensat(AT_FDCWD, Name.c_str(), Times, 0), 0);
        EXPECT_EQ(Painted(Picture), clBlue) << "the old picture is painted";
    }
}
