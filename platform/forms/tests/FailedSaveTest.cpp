// Saving over a file the person already has, when the disk takes only part of the new content (a
// full disk, a quota, a size limit): the save fails and the old file stays as it was.

#include "platform/forms/Graphics.h"

#include "platform/rtl/Streams.h"
#include "platform/rtl/StringLists.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/FullDisk.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::set<std::string> Entries(const fs::path& Folder)
{
    std::set<std::string> Found;
    for (const fs::directory_entry& E : fs::directory_iterator(Folder))
        Found.insert(E.path().filename().string());
    return Found;
}

} // namespace

// Each way a list, a stream or a picture saves itself to a file: cut short by the size limit it
// fails with the old file whole and nothing left beside it; saved in full it replaces the old
// file, which keeps its mode.
TEST(FailedSave, ACutShortSaveLeavesTheOldFileWhole)
{
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Save;
    };
    const std::string Text(4000, 'n');
    const TCase Cases[] = {
        {"a string list",
         [&](const std::string& File) {
             TStringList List;
             for (int I = 0; I < 100; ++I)
                 List.Add("Prize number " + std::to_string(I));
             List.SaveToFile(File);
         }},
        {"a memory stream",
         [&](const std::string& File) {
             TMemoryStream Stream;
             Stream.WriteBuffer(Text.data(), static_cast<Integer>(Text.size()));
             Stream.SaveToFile(File);
         }},
        {"a bitmap",
         [](const std::string& File) {
             std::unique_ptr<TBitmap> Bitmap(New<TBitmap>());
             Bitmap->SetSize(40, 40);
             Bitmap->SaveToFile(File);
         }},
        {"a picture",
         [](const std::string& File) {
             std::unique_ptr<TPicture> Picture(New<TPicture>());
             Picture->Bitmap()->SetSize(40, 40);
             Picture->SaveToFile(File);
         }},
    };
    const std::string Old(300, 'o');
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const uitest::TempFolder Folder;
        const std::string File = Folder.Touch("saved.dat", Old);
        ASSERT_EQ(::chmod(File.c_str(), 0604), 0);
        EXPECT_TRUE(uitest::ThrowsWhenLimited(64, [&] { C.Save(File); })) << "the failed save said nothing";
        EXPECT_EQ(uitest::ReadWholeFile(File), Old) << "the old file is not whole";
        EXPECT_EQ(Entries(Folder.Path()), std::set<std::string>{"saved.dat"});

        C.Save(File);
        EXPECT_GT(uitest::ReadWholeFile(File).size(), 64u);
        EXPECT_EQ(fs::status(File).permissions() & fs::perms::all, fs::perms(0604));
        EXPECT_EQ(Entries(Folder.Path()), std::set<std::string>{"saved.dat"});

        // A FIFO under the name is no file to save over: refused at once, and left as it was.
        const std::string Fifo = Folder.File("pipe.dat");
        ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
        try {
            C.Save(Fifo);
            ADD_FAILURE() << "saved over a FIFO";
        } catch (const EFCreateError& E) {
            EXPECT_NE(E.Message().find("It is not a regular file."), std::string::npos) << E.Message();
        }
        EXPECT_TRUE(fs::is_fifo(Fifo));
        EXPECT_EQ(Entries(Folder.Path()), (std::set<std::string>{"pipe.dat", "saved.dat"}));
    }
}
