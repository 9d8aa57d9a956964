// A file the user may write, in a folder where the user may make no file (a shared folder whose
// owner lets the team change certain files but not add any): the save writes the file, as an
// ordinary write to it does. The writer runs in a child process under user and group ids of its
// own, so that the folder's permissions hold for it.

#include "platform/testing/FileContents.h"
#include "platform/testing/SaveWays.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace notwritablefolder {

constexpr uid_t FolderOwner = 40201; // whose folder it is
constexpr uid_t Writer = 40202;      // who saves the file
constexpr gid_t Team = 40200;        // the group both are in

// Runs Save as the writer in a child process; whether it said it was done.
bool SavedAsWriter(const std::function<bool()>& Save)
{
    const pid_t Child = ::fork();
    if (Child == 0) {
        const gid_t Groups[] = {Team};
        if (::setgroups(1, Groups) != 0 || ::setgid(Team) != 0 || ::setuid(Writer) != 0)
            ::_exit(3);
        ::_exit(Save() ? 0 : 1);
    }
    int Status = 0;
    EXPECT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status));
    EXPECT_NE(WEXITSTATUS(Status), 3) << "the child could not become the writer";
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

TEST(SaveInAFolderNotWritable, AFileTheUserMayWriteIsSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the writer is another user, which only root can become";
    struct TFile {
        const char* Name;
        uid_t Owner;
        mode_t Mode;
    };
    const TFile Files[] = {
        {"the writer's own file", Writer, 0644},
        {"a file the team may write", FolderOwner, 0664},
    };
    for (const TFile& F : Files)
        for (const uitest::SaveWay& S : uitest::SaveWays()) {
            SCOPED_TRACE(std::string(F.Name) + ", " + S.Name);
            uitest::TempFolder Top("not-writable");
            ASSERT_EQ(::chmod(Top.Path().c_str(), 0755), 0);
            const std::string Dir = Top.File("shared"), File = Dir + "/prizes.ini";
            ASSERT_EQ(::mkdir(Dir.c_str(), 0755), 0);
            uitest::WriteWholeFile(File, "[Prizes]\r\nCar=1\r\n");
            ASSERT_EQ(::chown(File.c_str(), F.Owner, Team), 0);
            ASSERT_EQ(::chmod(File.c_str(), F.Mode), 0);
            ASSERT_EQ(::chown(Dir.c_str(), FolderOwner, Team), 0);
            EXPECT_TRUE(SavedAsWriter([&] { return S.Save(File); })) << "the save failed";
            EXPECT_EQ(uitest::ReadWholeFile(File), uitest::SavedPrizes);
        }
}

} // namespace notwritablefolder
