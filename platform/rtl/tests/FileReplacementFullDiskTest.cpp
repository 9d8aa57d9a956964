// A file with a second name (a hard link), saved on a disk that has room for the new content
// beside it but not for the new content once more: the save may fail, but the file is left
// whole, the old content or the new one, never half of the new.
//
// The disk is a small memory file system of a mount namespace of the test's own, made in a child
// process; where the system does not let the test make one, the test is skipped.

#include "platform/rtl/FileReplacement.h"

#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <string>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the child saw: whether the disk could be made, whether the save said it was done, and
// what the file holds afterwards.
struct TOutcome {
    bool Mounted = false;
    bool Done = false;
    std::string Content;
};

// Saves New over a file of Old that has a second name, on a disk of Folder left with Room bytes
// free once that file is there.
TOutcome SaveOnSmallDisk(const std::string& Folder, const std::string& Old, const std::string& New,
                         unsigned long Room)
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
            ::link(File.c_str(), (Folder + "/second.csv").c_str());
            struct statvfs Disk {};
            ::statvfs(Folder.c_str(), &Disk);
            const unsigned long Free = Disk.f_bavail * Disk.f_frsize;
            if (Free > Room)
                uitest::WriteWholeFile(Folder + "/others.bin", std::string(Free - Room, 'f'));
            const bool Done = WriteFileReplacing(File, [&New](int Fd) {
                for (size_t At = 0; At < New.size();) {
                    const ssize_t N = ::write(Fd, New.data() + At, New.size() - At);
                    if (N <= 0)
                        return false;
                    At += size_t(N);
                }
                return true;
            });
            Report = std::string(Done ? "1" : "0") + uitest::ReadWholeFile(File);
        }
        for (size_t At = 0; At < Report.size();) {
            const ssize_t N = ::write(Pipe[1], Report.data() + At, Report.size() - At);
            if (N <= 0)
                break;
            At += size_t(N);
        }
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
    Out.Content = Report.substr(1);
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

TEST(FileReplacementFullDisk, AFileWithASecondNameIsLeftWholeWhenTheDiskFills)
{
    const std::string Old(100 * 1024, 'o');
    const std::string New(120 * 1024, 'n');
    // Room for the new content beside the file, and for the new content in place of the old, but
    // not for both: (room - new + old) < new.
    const unsigned long Room = 130 * 1024;
    const uitest::TempFolder Dir("full-disk");
    const TOutcome Out = SaveOnSmallDisk(Dir.Path().string(), Old, New, Room);
    if (!Out.Mounted)
        GTEST_SKIP() << "no small disk can be made here";
    const std::string Now = Describe(Out.Content, Old, New);
    EXPECT_TRUE(Out.Content == Old || Out.Content == New) << "the file holds " << Now;
    EXPECT_EQ(Out.Done, Out.Content == New)
        << "the save said " << (Out.Done ? "done" : "failed") << " and the file holds " << Now;
}
