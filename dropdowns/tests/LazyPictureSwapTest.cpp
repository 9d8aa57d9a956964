// A picture file of a list swapped for a FIFO or a link to a device between the moment the list
// looks at it and the moment it opens it: the picture is refused, never waited on or read.

#include "dropdowns/LazyPicture.h"

#include "dropdowns/tests/PickerFill.h"
#include "platform/testing/FileSwap.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using uitest::FileSwapAtOpen;

// At each reading of the file: when it is added (its header) and when it is first drawn (its
// pixels). The same file not swapped is read both times.
TEST(LazyPictureSwap, AFileSwappedBeforeItIsOpenedIsRefused)
{
    const uitest::TempFolder Folder("lazy-swap");
    for (const FileSwapAtOpen::TKind Kind : FileSwapAtOpen::Kinds) {
        for (const bool WhenDrawn : {false, true}) {
            SCOPED_TRACE(std::string(FileSwapAtOpen::Name(Kind)) +
                         (WhenDrawn ? " when drawn" : " when added"));
            const std::string Path = Folder.File("picture.bmp");
            droptest::SolidBitmap(12, 10, 0x0000FF)->SaveToFile(Path);
            std::shared_ptr<TLazyPicture> Picture;
            if (WhenDrawn) {
                Picture = TLazyPicture::FromFile(Path);
                ASSERT_NE(Picture, nullptr);
            }
            {
                const FileSwapAtOpen Swap(Path, Kind);
                if (WhenDrawn)
                    EXPECT_EQ(Picture->Bitmap(), nullptr) << "the swapped file was decoded";
                else
                    EXPECT_EQ(TLazyPicture::FromFile(Path), nullptr) << "the swapped file was taken";
                EXPECT_TRUE(Swap.Swapped());
            }
            std::remove(Path.c_str());
            droptest::SolidBitmap(12, 10, 0x0000FF)->SaveToFile(Path);
            Picture = TLazyPicture::FromFile(Path);
            ASSERT_NE(Picture, nullptr);
            ASSERT_NE(Picture->Bitmap(), nullptr);
            EXPECT_EQ(Picture->Bitmap()->Width(), 12);
            std::remove(Path.c_str());
        }
    }
}
