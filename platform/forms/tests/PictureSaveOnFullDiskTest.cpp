// A picture saved over the person's file on a disk that takes fewer bytes than the new picture:
// the save fails, and the person's file is left as it was.

#include "platform/forms/Graphics.h"

#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include <sys/resource.h>

namespace picturefulldisk {

// Runs Save as a disk with Bytes free would let it (files cannot grow past Bytes); whether it
// failed (threw).
bool PictureSaveFails(rlim_t Bytes, const std::function<void()>& Save)
{
    const auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Old{};
    ::getrlimit(RLIMIT_FSIZE, &Old);
    rlimit Limited = Old;
    Limited.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &Limited);
    bool Failed = false;
    try {
        Save();
    } catch (...) {
        Failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldSignal);
    return Failed;
}

TEST(PictureSaveOnFullDisk, AFailedSaveLeavesThePersonsPictureAsItWas)
{
    const uitest::TempFolder Dir;
    const std::string File = Dir.File("prize.bmp");
    struct TCase {
        const char* Name;
        std::function<void()> Save;
    };
    TBitmap* Bitmap = New<TBitmap>();
    Bitmap->SetSize(200, 200);
    Bitmap->Canvas()->Brush()->SetColor(clRed);
    Bitmap->Canvas()->FillRect(TRect{0, 0, 200, 200});
    TPicture Picture;
    Picture.Assign(Bitmap);
    const TCase Cases[] = {
        {"a bitmap", [&] { Bitmap->SaveToFile(File); }},
        {"a picture", [&] { Picture.SaveToFile(File); }},
    };
    const std::string Old = "the person's own picture";
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        uitest::WriteWholeFile(File, Old);
        EXPECT_TRUE(PictureSaveFails(4096, C.Save)) << "the save said it was done";
        const std::string Now = uitest::ReadWholeFile(File);
        EXPECT_TRUE(Now == Old) << "the person's file was lost: it holds " << Now.size() << " bytes";
    }
    Bitmap->Free();
}

} // namespace picturefulldisk
