// A file saved whole on a disk with little room left, with one or two names (a hard link), with
// or without another opener holding it: whatever the room, the save either says it is done and
// every name reads the new content, or says it failed and every name reads the old content,
// never half of either, and nothing is left beside the file.
//
// Each disk is a small memory file system of a mount namespace of the test's own, made in a child
// process; where the system does not let the test make one, the test is skipped. The rooms tried
// are a handful here; FILE_REPLACEMENT_ROOM_STEP=<kibibytes> tries every room in such steps.

#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/Streams.h"

#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sched.h>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TCase {
    int Names = 1;          // of the file saved over
    size_t OldSize = 0;     // of its content
    size_t NewSize = 0;     // of the content saved
    unsigned long Room = 0; // free on the disk once the file is there
    Word Holder = 0;        // the share mode of another opener that keeps it open; 0: none
};

// What the child saw: whether the disk could be made, whether the save said it was done, what
// each name holds afterwards, and the files in the folder.
struct TOutcome {
    bool Mounted = false;
    bool Done = false;
    std::vector<std::string> Contents;
    std::vector<std::string> Files;
};

void WriteAll(int Fd, const std::string& Bytes)
{
    for (size_t At = 0; At < Bytes.size();) {
        const ssize_t N = ::write(Fd, Bytes.data() + At, Bytes.size() - At);
        if (N <= 0)
            break;
        At += size_t(N);
    }
}

// A record of strings, each length-prefixed, for the child's report.
void Put(std::string& To, const std::string& S)
{
    To += std::to_string(S.size()) + ":" + S;
}

bool Take(const std::string& From, size_t& At, std::string& S)
{
    const size_t Colon = From.find(':', At);
    if (Colon == std::string::npos)
        return false;
    const size_t Size = std::stoul(From.substr(At, Colon - At));
    S = From.substr(Colon + 1, Size);
    At = Colon + 1 + Size;
    return S.size() == Size;
}

TOutcome SaveOnSmallDisk(const std::string& Folder, const TCase& C, const std::string& Old,
                         const std::string& New)
{
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return {};
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        std::string Report = "-";
        if (::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", Folder.c_str(), "tmpfs", 0, "size=1m") == 0) {
            const std::string File = Folder + "/prizes.csv";
            uitest::WriteWholeFile(File, Old);
            std::vector<std::string> Names{File};
            for (int N = 1; N < C.Names; ++N) {
                Names.push_back(Folder + "/name" + std::to_string(N) + ".csv");
                ::link(File.c_str(), Names.back().c_str());
            }
            std::unique_ptr<TFileStream> Holder;
            if (C.Holder)
                Holder = std::make_unique<TFileStream>(File, C.Holder);
            struct statvfs Disk {};
            ::statvfs(Folder.c_str(), &Disk);
            const unsigned long Free = Disk.f_bavail * Disk.f_frsize;
            if (Free > C.Room)
                uitest::WriteWholeFile(Folder + "/others.bin", std::string(Free - C.Room, 'f'));
            const bool Done = WriteFileReplacing(File, [&New](int Fd) {
                for (size_t At = 0; At < New.size();) {
                    const ssize_t N = ::write(Fd, New.data() + At, New.size() - At);
                    if (N <= 0)
                        return false;
                    At += size_t(N);
                }
                return true;
            });
            Holder.reset();
            Report = Done ? "1" : "0";
            Put(Report, std::to_string(Names.size()));
            for (const std::string& Name : Names)
                Put(Report, uitest::ReadWholeFile(Name));
            for (const auto& E : std::filesystem::directory_iterator(Folder))
                Put(Report, E.path().filename().string());
        }
        WriteAll(Pipe[1], Report);
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Report;
    char Buffer[65536];
    for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Report.append(Buffer, size_t(N));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    TOutcome Out;
    if (Report.empty() || Report[0] == '-')
        return Out;
    Out.Mounted = true;
    Out.Done = Report[0] == '1';
    size_t At = 1;
    std::string S;
    if (!Take(Report, At, S))
        return Out;
    for (size_t N = std::stoul(S); N > 0 && Take(Report, At, S); --N)
        Out.Contents.push_back(S);
    while (Take(Report, At, S))
        Out.Files.push_back(S);
    return Out;
}

std::string Describe(const std::string& Content, const std::string& Old, const std::string& New)
{
    if (Content == Old)
        return "the old content";
    if (Content == New)
        return "the new content";
    return std::to_string(Content.size()) + " bytes, neither the old content nor the new";
}

} // namespace

TEST(FileReplacementFullDisk, EveryNameReadsTheOldContentOrTheNewWhateverTheRoom)
{
    std::vector<unsigned long> Rooms{0, 8 * 1024, 30 * 1024, 70 * 1024, 130 * 1024, 260 * 1024, 600 * 1024};
    if (const char* Step = std::getenv("FILE_REPLACEMENT_ROOM_STEP")) {
        Rooms.clear();
        for (unsigned long Room = 0; Room <= 640 * 1024;
             Room += std::max(1ul, std::strtoul(Step, nullptr, 10)) * 1024)
            Rooms.push_back(Room);
    }
    const std::pair<size_t, size_t> Sizes[] = {
        {100 * 1024, 120 * 1024}, // the new content larger
        {120 * 1024, 40 * 1024},  // smaller
        {0, 60 * 1024},           // over an empty file
        {60 * 1024, 0},           // emptying it
    };
    const Word Holders[] = {0, fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyWrite};
    const uitest::TempFolder Dir("full-disk");
    for (const auto& [OldSize, NewSize] : Sizes)
        for (int Names = 1; Names <= 2; ++Names)
            for (const Word Holder : Holders)
                for (const unsigned long Room : Rooms) {
                    const TCase C{Names, OldSize, NewSize, Room, Holder};
                    SCOPED_TRACE(std::to_string(Names) + " name(s), " + std::to_string(OldSize) +
                                 " bytes saved as " + std::to_string(NewSize) + " with " +
                                 std::to_string(Room) + " bytes free, holder share mode " +
                                 std::to_string(Holder));
                    const std::string Old(OldSize, 'o'), New(NewSize, 'n');
                    const TOutcome Out = SaveOnSmallDisk(Dir.Path().string(), C, Old, New);
                    if (!Out.Mounted)
                        GTEST_SKIP() << "no small disk can be made here";
                    ASSERT_EQ(Out.Contents.size(), size_t(Names));
                    const std::string& Now = Out.Contents[0];
                    for (const std::string& Other : Out.Contents)
                        ASSERT_EQ(Other, Now) << "the names read different contents";
                    ASSERT_TRUE(Now == Old || Now == New) << "the file holds " << Describe(Now, Old, New);
                    ASSERT_EQ(Out.Done, Now == New) << "the save said " << (Out.Done ? "done" : "failed")
                                                    << " and the file holds " << Describe(Now, Old, New);
                    if (Holder == (fmOpenRead | fmShareDenyWrite))
                        ASSERT_FALSE(Out.Done) << "saved over a file held denying others writing";
                    if (Room >= 260 * 1024 && Holder != (fmOpenRead | fmShareDenyWrite))
                        ASSERT_TRUE(Out.Done) << "refused with room enough";
                    for (const std::string& F : Out.Files)
                        ASSERT_TRUE(F == "prizes.csv" || F == "others.bin" || F.rfind("name", 0) == 0)
                            << "left beside the file: " << F;
                }
}
