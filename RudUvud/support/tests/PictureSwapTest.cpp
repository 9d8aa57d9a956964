// A picture file loaded for a page swapped for a FIFO or a link to a device between the moment it
// is looked at and the moment it is opened: nothing is loaded, nothing waited on or read.

#include "RudUvud/support/PictureContainer.h"

#include "platform/forms/Graphics.h"
#include "platform/testing/FileSwap.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using uitest::FileSwapAtOpen;

TEST(HTMLPictureSwap, AFileSwappedBeforeItIsOpenedLoadsNothing)
{
    const uitest::TempFolder Folder("picture-swap");
    const std::string Path = Folder.File("picture.bmp");
    for (const FileSwapAtOpen::TKind Kind : FileSwapAtOpen::Kinds) {
        SCOPED_TRACE(FileSwapAtOpen::Name(Kind));
        std::unique_ptr<TBitmap> Bitmap(New<TBitmap>());
        Bitmap->SetSize(9, 7);
        Bitmap->SaveToFile(Path);
        {
            const FileSwapAtOpen Swap(Path, Kind);
            THTMLPicture Swapped;
            Swapped.LoadFromFile(Path);
            EXPECT_TRUE(Swapped.Empty()) << "the swapped file was loaded";
            EXPECT_TRUE(Swap.Swapped());
        }
        std::remove(Path.c_str());
        Bitmap->SaveToFile(Path);
        THTMLPicture Whole;
        Whole.LoadFromFile(Path);
        ASSERT_FALSE(Whole.Empty());
        EXPECT_EQ(Whole.Width(), 9);
        std::remove(Path.c_str());
    }
}
