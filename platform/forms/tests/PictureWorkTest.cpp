// The component library's picture loads (a JPEG image from a stream, as the xls picture import
// reads one, and a picture from a file, its class chosen by the extension) go through the
// platform's priced reads: a file whose scans cost more than its size allows is refused before any
// of them is decoded, and an ordinary one of the same size loads.

#include "platform/forms/Graphics.h"
#include "platform/forms/Jpeg.h"
#include "platform/rtl/Streams.h"
#include "platform/testing/Harness.h"
#include "platform/testing/HostilePictures.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/ImageFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// Loads the bytes through the path; true when a picture came of it. The read's account is left
// in the thread's tally.
bool LoadThrough(bool fromFile, const hostile::Bytes& bytes, const std::string& folder)
{
    PictureReaderTally() = PictureTally{};
    try {
        if (fromFile) {
            const std::string name = folder + "/picture.jpg";
            std::ofstream(name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            std::unique_ptr<TPicture> picture(New<TPicture>());
            picture->LoadFromFile(name.c_str());
            return picture->Graphic() && !picture->Graphic()->Empty();
        }
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), Integer(bytes.size()));
        stream.Seek(0, soBeginning);
        std::unique_ptr<TJPEGImage> image(New<TJPEGImage>());
        image->LoadFromStream(&stream);
        return !image->Empty();
    } catch (const EInvalidGraphic&) {
        return false;
    }
}

} // namespace

TEST(PictureWork, JpegLoadsOfTheComponentLibraryRefuseCostlyScansBeforeDecodingThem)
{
    uitest::Start();
    uitest::TempFolder folder("drawmere-picture-work");
    const int side = 1024;
    hostile::JpegKind costly;
    costly.Arith = true;
    costly.Script = hostile::JpegScript::AcRepeatedRefineLast;
    costly.Repeats = 60;
    costly.Side = side;
    costly.Flat = true;
    hostile::JpegKind ordinary = costly;
    ordinary.Repeats = 0;
    const hostile::Bytes costlyFile = hostile::MakeJpeg(costly).Data,
                         ordinaryFile = hostile::MakeJpeg(ordinary).Data;
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "picture from a file" : "JPEG image from a stream");
        EXPECT_FALSE(LoadThrough(fromFile, costlyFile, folder.Path()));
        EXPECT_EQ(PictureReaderTally().Refused, 1);
        EXPECT_LE(PictureReaderTally().Work, std::int64_t(side / 8) * (side / 8));
        EXPECT_TRUE(LoadThrough(fromFile, ordinaryFile, folder.Path()));
        EXPECT_EQ(PictureReaderTally().Refused, 0);
    }
}
