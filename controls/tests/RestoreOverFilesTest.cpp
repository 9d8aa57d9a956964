// A restore that writes a stored file over a file of the same name in the target folder: only
// the content changes, as with every other file the program saves over. A second name of the
// file reads the restored content, and the file keeps its owner and its extended attributes.

#include "controls/Backup.h"

#include "platform/testing/FileContents.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace restoreoverfiles {

constexpr uid_t Colleague = 40401;

std::string Note(const std::string& Path)
{
    char Value[64];
    const ssize_t N = ::getxattr(Path.c_str(), "user.note", Value, sizeof Value);
    return N < 0 ? std::string("(none)") : std::string(Value, size_t(N));
}

TEST(RestoreOverFiles, OnlyTheContentOfAFileRestoredOverChanges)
{
    uitest::Start();
    const uitest::TempFolder Dir("restore-over");
    const std::string Source = Dir.File("src"), Out = Dir.File("out"), Archive = Dir.File("prizes.bak");
    ASSERT_EQ(::mkdir(Source.c_str(), 0755), 0);
    uitest::WriteWholeFile(Source + "/prizes.txt", "stored");
    // Changed long ago, so that a restore's own time is not taken for it.
    const struct timespec Long[2] = {{978307200, 0}, {978307200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (Source + "/prizes.txt").c_str(), Long, 0), 0);
    TBackupFile* Backup = New<TBackupFile>(nullptr);
    TStringList List;
    List.Add(Source + "/prizes.txt");
    ASSERT_TRUE(Backup->Backup(&List, Archive));
    Backup->SetRestoreFullPath(false);
    Backup->SetRestoreMode(rmAll);

    const std::string Target = Out + "/prizes.txt";
    // The time of change a restored file gets where no file was.
    ASSERT_EQ(::mkdir(Out.c_str(), 0755), 0);
    ASSERT_TRUE(Backup->Restore(Archive, Out));
    struct stat Fresh {};
    ASSERT_EQ(::stat(Target.c_str(), &Fresh), 0);

    struct TCase {
        const char* Name;
        std::function<bool()> Prepare; // false when the system cannot make the case
        std::function<void()> Check;
    };
    const TCase Cases[] = {
        {"a file with a second name",
         [&] { return ::link(Target.c_str(), (Out + "/second.txt").c_str()) == 0; },
         [&] { EXPECT_EQ(uitest::ReadWholeFile(Out + "/second.txt"), "stored") << "the second name"; }},
        {"a file with a note", [&] { return ::setxattr(Target.c_str(), "user.note", "mine", 4, 0) == 0; },
         [&] { EXPECT_EQ(Note(Target), "mine"); }},
        {"a colleague's file",
         [&] { return ::geteuid() == 0 && ::chown(Target.c_str(), Colleague, Colleague) == 0; },
         [&] {
             struct stat St {};
             ASSERT_EQ(::stat(Target.c_str(), &St), 0);
             EXPECT_EQ(St.st_uid, Colleague) << "the file is no longer the colleague's";
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::filesystem::remove_all(Out);
        ASSERT_EQ(::mkdir(Out.c_str(), 0755), 0);
        uitest::WriteWholeFile(Target, "mine");
        ASSERT_EQ(::chmod(Target.c_str(), 0664), 0);
        if (!C.Prepare())
            continue;
        EXPECT_TRUE(Backup->Restore(Archive, Out));
        EXPECT_EQ(uitest::ReadWholeFile(Target), "stored");
        struct stat Now {};
        ASSERT_EQ(::stat(Target.c_str(), &Now), 0);
        EXPECT_EQ(Now.st_mtim.tv_sec, Fresh.st_mtim.tv_sec) << "the stored time of change";
        C.Check();
    }
    Backup->Free();
}

} // namespace restoreoverfiles
