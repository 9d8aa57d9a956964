// Restoring over many files that are there, whose old data are freed while the restore goes on:
// on an overlay, whose files have a device other than their folder's; into a folder its owner
// may write and enter but not read; with few descriptors left to the process; and on a disk with
// little more room than one file. Each time every file comes back with its stored content, and
// the restore says it is done.
//
// The overlay and the small disk are file systems of a mount namespace of the test's own, made
// in a child process; where the system does not let the test make one, the case is skipped.

#include "controls/Backup.h"
#include "controls/tests/AsOwner.h"

#include "platform/testing/FileContents.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace restoreovermany {

namespace fs = std::filesystem;

// The stored content of file I, and what was there before the restore.
std::string Stored(int I, std::size_t Size)
{
    std::string S = "stored " + std::to_string(I) + " ";
    while (S.size() < Size)
        S += static_cast<char>('a' + (S.size() * 7 + static_cast<std::size_t>(I)) % 26);
    S.resize(Size);
    return S;
}

std::string Old(int I, std::size_t Size)
{
    return std::string(Size, static_cast<char>('A' + I % 26));
}

std::string Name(int I)
{
    return "n" + std::to_string(I) + ".txt";
}

// Restores Archive into Out; "" when it says it is done, else what it named.
std::string Restore(const std::string& Archive, const std::string& Out)
{
    TBackupFile Backup(nullptr);
    Backup.OnError = [](TObject*, Integer, const AnsiString&) {};
    if (Backup.Restore(Archive, Out))
        return "";
    std::string Why = "error " + std::to_string(Backup.LastError());
    for (const TFileReport& P : Backup.Problems())
        Why += "; " + P.Name + " (" + std::to_string(static_cast<int>(P.Problem)) + ")";
    return Why;
}

// "" when Out holds the Count files with their stored contents, else the first that does not.
std::string Check(const std::string& Out, int Count, std::size_t Size)
{
    for (int I = 0; I < Count; ++I)
        if (uitest::ReadWholeFile(Out + "/" + Name(I)) != Stored(I, Size))
            return Name(I) + " is not the stored file";
    return "";
}

// Runs Body in a child process with a mount namespace of its own (nothing it mounts is seen
// elsewhere); Body's report, or "skip" when the namespace could not be made.
std::string InOwnMounts(const std::function<std::string()>& Body)
{
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return "no pipe";
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        // A mark first: an empty report is a good one.
        std::string Report = ":skip";
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            Report = ":" + Body();
        for (std::size_t At = 0; At < Report.size();) {
            const ssize_t N = ::write(Pipe[1], Report.data() + At, Report.size() - At);
            if (N <= 0)
                break;
            At += static_cast<std::size_t>(N);
        }
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Report;
    char Buffer[4096];
    for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Report.append(Buffer, static_cast<std::size_t>(N));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return Report.empty() ? "the child ended without a report" : Report.substr(1);
}

class RestoreOverManyFiles : public testing::Test {
protected:
    void SetUp() override { uitest::Start(); }

    // An archive of Count files of Size bytes each, named n<I>.txt.
    void MakeArchive(int Count, std::size_t Size)
    {
        const std::string Source = Dir.File("src");
        fs::create_directories(Source);
        for (int I = 0; I < Count; ++I)
            uitest::WriteWholeFile(Source + "/" + Name(I), Stored(I, Size));
        TBackupFile Backup(nullptr);
        Backup.OnError = [](TObject*, Integer, const AnsiString&) {};
        TStringList List;
        List.Add(Source + "/*");
        ASSERT_TRUE(Backup.Backup(&List, Archive));
    }
    // Out holding the Count files with contents other than the stored ones.
    static void PutOld(const std::string& Out, int Count, std::size_t Size)
    {
        fs::create_directories(Out);
        for (int I = 0; I < Count; ++I)
            uitest::WriteWholeFile(Out + "/" + Name(I), Old(I, Size));
    }

    uitest::TempFolder Dir{"restore-over-many"};
    const std::string Archive = Dir.File("many.bak");
};

// Two restores on two threads of one program at once, each over files of its own folder: both
// come back whole (and, under the thread checker, share no unguarded state).
TEST_F(RestoreOverManyFiles, TwoAtOnceOnTwoThreads)
{
    const int Count = 60;
    MakeArchive(Count, 300);
    const std::string Out[2] = {Dir.File("out0"), Dir.File("out1")};
    std::string Said[2];
    for (const std::string& O : Out)
        PutOld(O, Count, 300);
    std::thread Other([&] { Said[1] = Restore(Archive, Out[1]); });
    Said[0] = Restore(Archive, Out[0]);
    Other.join();
    for (int I = 0; I < 2; ++I) {
        EXPECT_EQ(Said[I], "") << I;
        EXPECT_EQ(Check(Out[I], Count, 300), "") << I;
    }
}

// A folder of an overlay has the overlay's device, its files their layer's: every file restored
// over a file there, and over a file of the lower layer, is flushed with its file system.
TEST_F(RestoreOverManyFiles, OnAnOverlayWhoseFilesHaveAnotherDeviceThanTheirFolder)
{
    constexpr int Count = 120;
    MakeArchive(Count, 64);
    const std::string Lower = Dir.File("lower"), Layers = Dir.File("layers"), Merged = Dir.File("merged");
    fs::create_directories(Lower);
    fs::create_directories(Layers);
    fs::create_directories(Merged);
    // Half the files are in the lower layer, the other half written through the overlay.
    for (int I = 0; I < Count / 2; ++I)
        uitest::WriteWholeFile(Lower + "/" + Name(I), Old(I, 64));
    const std::string Report = InOwnMounts([&]() -> std::string {
        // The upper layer on another file system than the lower, so that the overlay gives its
        // files their layers' devices.
        if (::mount("tmpfs", Layers.c_str(), "tmpfs", 0, "size=16m") != 0)
            return "skip";
        fs::create_directories(Layers + "/upper");
        fs::create_directories(Layers + "/work");
        const std::string Options =
            "lowerdir=" + Lower + ",upperdir=" + Layers + "/upper,workdir=" + Layers + "/work,xino=off";
        if (::mount("overlay", Merged.c_str(), "overlay", 0, Options.c_str()) != 0)
            return "skip";
        for (int I = Count / 2; I < Count; ++I)
            uitest::WriteWholeFile(Merged + "/" + Name(I), Old(I, 64));
        struct stat Folder {
        }, File{};
        if (::stat(Merged.c_str(), &Folder) != 0 || ::stat((Merged + "/" + Name(0)).c_str(), &File) != 0 ||
            Folder.st_dev == File.st_dev)
            return "skip";
        const std::string Why = Restore(Archive, Merged);
        return !Why.empty() ? Why : Check(Merged, Count, 64);
    });
    if (Report == "skip")
        GTEST_SKIP() << "no overlay whose files have their layer's device can be made here";
    EXPECT_EQ(Report, "");
}

// A folder its owner may write and enter but not read (mode 0300): the restore over its files
// needs no right to read it, its final flush included.
TEST_F(RestoreOverManyFiles, IntoAFolderItsOwnerMayWriteButNotRead)
{
    constexpr int Count = 60;
    MakeArchive(Count, 64);
    const std::string Out = Dir.File("out");
    PutOld(Out, Count, 64);
    std::string Why;
    {
        const controlstests::TAsOwner Owner(Dir.Path());
        ASSERT_EQ(::chmod(Out.c_str(), 0300), 0);
        Why = Restore(Archive, Out);
        ::chmod(Out.c_str(), 0700);
    }
    EXPECT_EQ(Why, "");
    EXPECT_EQ(Check(Out, Count, 64), "");
}

// The number of descriptors this process has open.
int OpenDescriptors()
{
    int Open = 0;
    if (DIR* Fds = ::opendir("/proc/self/fd")) {
        while (::readdir(Fds))
            ++Open;
        ::closedir(Fds);
    }
    return Open;
}

// With a few descriptors left to the process, the old files waiting to be freed take no more of
// them than the restore can spare.
TEST_F(RestoreOverManyFiles, WithFewDescriptorsLeft)
{
    constexpr int Count = 400;
    MakeArchive(Count, 64);
    const std::string Out = Dir.File("out");
    PutOld(Out, Count, 64);
    rlimit Before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &Before), 0);
    rlimit Few = Before;
    Few.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 24);
    ASSERT_LE(Few.rlim_cur, Before.rlim_cur);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &Few), 0);
    const std::string Why = Restore(Archive, Out);
    ::setrlimit(RLIMIT_NOFILE, &Before);
    EXPECT_EQ(Why, "");
    EXPECT_EQ(Check(Out, Count, 64), "");
}

// The rest of the program takes descriptors once the restore has begun (at its first progress
// call, every one but Free of them): the old files waiting to be freed then take no more of them
// than the restore can spare, whatever it could spare when it began.
TEST_F(RestoreOverManyFiles, WhenTheProgramTakesDescriptorsDuringTheRestore)
{
    constexpr int Count = 150;
    MakeArchive(Count, 64);
    // One restore over the files with descriptors to spare first: the checks a sanitizer makes
    // the first time a thread of the restore's starts need descriptors of their own.
    PutOld(Dir.File("first"), Count, 64);
    ASSERT_EQ(Restore(Archive, Dir.File("first")), "");
    // Enough descriptors that the restore begins with room for 64 waiting handles, few enough
    // that taking them all is quick.
    rlimit Before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &Before), 0);
    rlimit Some = Before;
    Some.rlim_cur = std::min<rlim_t>(Before.rlim_cur, static_cast<rlim_t>(OpenDescriptors() + 512));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &Some), 0);
    for (const int Free : {3, 5, 8, 12}) {
        SCOPED_TRACE("descriptors left " + std::to_string(Free));
        const std::string Out = Dir.File("out" + std::to_string(Free));
        PutOld(Out, Count, 64);
        std::vector<int> Taken;
        bool Took = false;
        TBackupFile Backup(nullptr);
        Backup.OnError = [](TObject*, Integer, const AnsiString&) {};
        Backup.OnProgress = [&](TObject*, const AnsiString&, TPercentage, bool&) {
            if (std::exchange(Took, true))
                return;
            for (int Fd; (Fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                Taken.push_back(Fd);
            for (int I = 0; I < Free && !Taken.empty(); ++I) {
                ::close(Taken.back());
                Taken.pop_back();
            }
        };
        const bool Done = Backup.Restore(Archive, Out);
        for (const int Fd : Taken)
            ::close(Fd);
        std::string Named;
        for (const TFileReport& P : Backup.Problems())
            Named += P.Name + "; ";
        EXPECT_TRUE(Took);
        EXPECT_TRUE(Done) << "error " << Backup.LastError() << ": " << Named;
        EXPECT_EQ(Check(Out, Count, 64), "");
    }
    ::setrlimit(RLIMIT_NOFILE, &Before);
}

// On a disk with room for little more than one file besides the old ones, the room of the old
// files still being freed is waited for, file after file; once the restore has returned, all of
// it is free again.
TEST_F(RestoreOverManyFiles, OnANearlyFullDisk)
{
    constexpr int Count = 40;
    constexpr std::size_t Size = 96 * 1024;
    MakeArchive(Count, Size);
    const std::string Small = Dir.File("small");
    fs::create_directories(Small);
    const std::string Report = InOwnMounts([&]() -> std::string {
        if (::mount("tmpfs", Small.c_str(), "tmpfs", 0, "size=8m") != 0)
            return "skip";
        PutOld(Small, Count, Size);
        struct statvfs Disk {};
        ::statvfs(Small.c_str(), &Disk);
        const unsigned long Room = Size + Size / 2;
        const unsigned long Free = Disk.f_bavail * Disk.f_frsize;
        if (Free < Room)
            return "the disk is too small for the case";
        uitest::WriteWholeFile(Small + "/others.bin", std::string(Free - Room, 'f'));
        ::statvfs(Small.c_str(), &Disk);
        const unsigned long Left = Disk.f_bavail * Disk.f_frsize;
        std::string Why = Restore(Archive, Small);
        if (Why.empty())
            Why = Check(Small, Count, Size);
        ::statvfs(Small.c_str(), &Disk);
        if (Why.empty() && Disk.f_bavail * Disk.f_frsize < Left)
            Why = "the old files' room is not free once the restore has returned";
        return Why;
    });
    if (Report == "skip")
        GTEST_SKIP() << "no small disk can be made here";
    EXPECT_EQ(Report, "");
}

} // namespace restoreovermany
