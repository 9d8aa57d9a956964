// A file replaced by a user who may write it but does not own it: a colleague's file in a folder
// the group shares, or in a shared folder with the sticky bit (as /tmp). The writer runs in a
// child process under user and group ids of its own.

#include "platform/rtl/FileReplacement.h"

#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace replacementowners {

namespace fs = std::filesystem;

constexpr uid_t Owner = 40101;  // whose file it is
constexpr uid_t Writer = 40102; // who replaces it
constexpr gid_t Team = 40100;   // the group both are in

std::string Content(const std::string& P)
{
    std::ifstream In(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

std::set<std::string> Entries(const fs::path& Folder)
{
    std::set<std::string> Found;
    for (const fs::directory_entry& E : fs::directory_iterator(Folder))
        Found.insert(E.path().filename().string());
    return Found;
}

// Replaces Name with New as the writer, in a child process; whether the replacement said it was
// done.
bool ReplaceAsWriter(const std::string& Name, const std::string& New)
{
    const pid_t Child = ::fork();
    if (Child == 0) {
        const gid_t Groups[] = {Team};
        if (::setgroups(1, Groups) != 0 || ::setgid(Team) != 0 || ::setuid(Writer) != 0)
            ::_exit(3);
        const bool Done = WriteFileReplacing(Name, [&](int Fd) {
            return ::write(Fd, New.data(), New.size()) == static_cast<ssize_t>(New.size());
        });
        ::_exit(Done ? 0 : 1);
    }
    int Status = 0;
    EXPECT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status));
    EXPECT_NE(WEXITSTATUS(Status), 3) << "the child could not become the writer";
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// The colleague's file may be written by the writer (the group may write it), so the writer's
// save succeeds and the file keeps its owner, group and mode: the colleague may still change its
// mode, and nothing but the file is left in the folder.
TEST(FileReplacementOwners, AColleaguesFileIsReplacedAndStaysTheColleagues)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root to act as two users";
    struct TCase {
        const char* Name;
        mode_t FolderMode; // owned by the colleague, of the team's group
        mode_t FileMode;
    };
    const TCase Cases[] = {
        {"a folder the group shares", 02775, 0664},
        {"a shared folder with the sticky bit", 01777, 0666},
        {"a shared folder with the sticky bit, the file the group's", 01777, 0660},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        uitest::TempFolder Top;
        fs::permissions(Top.Path(), fs::perms(0755));
        const std::string Folder = Top.File("shared");
        ASSERT_EQ(::mkdir(Folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(Folder.c_str(), Owner, Team), 0);
        ASSERT_EQ(::chmod(Folder.c_str(), C.FolderMode), 0);
        const std::string File = Folder + "/prizes.xls";
        std::ofstream(File, std::ios::binary) << "the colleague's";
        ASSERT_EQ(::chown(File.c_str(), Owner, Team), 0);
        ASSERT_EQ(::chmod(File.c_str(), C.FileMode), 0);

        EXPECT_TRUE(ReplaceAsWriter(File, "the writer's"));
        EXPECT_EQ(Content(File), "the writer's");
        struct stat After {};
        ASSERT_EQ(::stat(File.c_str(), &After), 0);
        EXPECT_EQ(After.st_uid, Owner);
        EXPECT_EQ(After.st_gid, Team);
        EXPECT_EQ(After.st_mode & 07777, C.FileMode);
        EXPECT_EQ(Entries(Folder), std::set<std::string>{"prizes.xls"});
    }
}

} // namespace replacementowners
