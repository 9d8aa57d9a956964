// The library's saves to a named file met with a disk that takes fewer bytes than the new
// content: the save fails, and the person's file is left as it was, whichever class saved it.

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Streams.h"

#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include <sys/resource.h>

namespace {

// Runs Save as a disk with Bytes free would let it (files cannot grow past Bytes); whether it
// failed (threw).
bool FailsWithRoomFor(rlim_t Bytes, const std::function<void()>& Save)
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

} // namespace

TEST(SavesOnFullDisk, AFailedSaveLeavesThePersonsFileAsItWas)
{
    const uitest::TempFolder Dir;
    const std::string Old = "[Prizes]\r\nCar=1\r\n";
    const std::string Long(64 * 1024, 'x');
    struct TCase {
        const char* Name;
        std::function<void(const std::string&)> Save;
    };
    const TCase Cases[] = {
        {"a string list",
         [&](const std::string& File) {
             TStringList List;
             List.Add(Long);
             List.SaveToFile(File);
         }},
        {"a memory stream",
         [&](const std::string& File) {
             TMemoryStream Stream;
             Stream.WriteBuffer(Long.data(), static_cast<Integer>(Long.size()));
             Stream.SaveToFile(File);
         }},
        {"an ini document",
         [&](const std::string& File) {
             TIniDocument Document;
             Document.WriteString("Prizes", "Car", Long);
             Document.SaveToFile(File);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string File = Dir.File("prizes.ini");
        uitest::WriteWholeFile(File, Old);
        EXPECT_TRUE(FailsWithRoomFor(4096, [&] { C.Save(File); })) << "the save said it was done";
        const std::string Now = uitest::ReadWholeFile(File);
        EXPECT_TRUE(Now == Old) << "the person's file was lost: it holds " << Now.size() << " bytes, \""
                                << Now.substr(0, 16) << "...\"";
    }
}
