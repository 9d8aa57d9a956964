// A file replaced by a user who may write it but does not own it: a colleague's file in a folder
// the group shares, or in a shared folder with the sticky bit (as /tmp). The writer runs in a
// child process under user and group ids of its own.

#include "platform/rtl/FileReplacement.h"

#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

// An access list as the system stores it: a version, then (tag, permissions, id) for each entry.
std::vector<char> AccessList(std::initializer_list<std::array<std::uint32_t, 3>> Entries)
{
    std::vector<char> Bytes;
    const auto Put = [&](std::uint32_t Value, int Size) {
        for (int I = 0; I < Size; ++I)
            Bytes.push_back(char((Value >> (8 * I)) & 0xFF));
    };
    Put(2, 4);
    for (const auto& E : Entries) {
        Put(E[0], 2);
        Put(E[1], 2);
        Put(E[2], 4);
    }
    return Bytes;
}

// A folder whose default access list lets a third user read and write what is made in it from
// now on. A file made there before has no access list: the third user may not read it. Replaced,
// whether written anew or from a finished file, it is the same file to that user: no access list
// it did not have, its mode as it was.
TEST(FileReplacementOwners, AReplacedFileGetsNoAccessTheOldOneDidNotGive)
{
    constexpr std::uint32_t Undefined = 0xFFFFFFFF, Third = 40103;
    for (int Way = 0; Way < 2; ++Way) {
        SCOPED_TRACE(Way == 0 ? "written in place of it" : "a finished file put in its place");
        uitest::TempFolder D;
        const std::string File = D.Touch("prizes.xls", "old");
        ASSERT_EQ(::chmod(File.c_str(), 0640), 0);
        const std::vector<char> Default = AccessList({{0x01, 7, Undefined},
                                                      {0x02, 6, Third},
                                                      {0x04, 5, Undefined},
                                                      {0x10, 7, Undefined},
                                                      {0x20, 0, Undefined}});
        if (::setxattr(D.Path().c_str(), "system.posix_acl_default", Default.data(), Default.size(), 0) != 0)
            GTEST_SKIP() << "the file system keeps no access lists";
        ASSERT_EQ(::getxattr(File.c_str(), "system.posix_acl_access", nullptr, 0), -1);

        if (Way == 0) {
            EXPECT_TRUE(WriteFileReplacing(File, [](int Fd) { return ::write(Fd, "new", 3) == 3; }));
        } else {
            const std::string Finished = D.File(".prizes.xls.finished");
            const int Fd = ::open(Finished.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(Fd, 0);
            ASSERT_EQ(::write(Fd, "new", 3), 3);
            ::close(Fd);
            EXPECT_TRUE(ReplaceFileWith(Finished, File));
        }
        EXPECT_EQ(Content(File), "new");
        errno = 0;
        EXPECT_EQ(::getxattr(File.c_str(), "system.posix_acl_access", nullptr, 0), -1)
            << "the replaced file has an access list";
        EXPECT_EQ(errno, ENODATA);
        struct stat After {};
        ASSERT_EQ(::stat(File.c_str(), &After), 0);
        EXPECT_EQ(After.st_mode & 07777, 0640u);
    }
}

// The access list of Path as the system stores it; empty when it has none.
std::string AccessListOf(const std::string& Path)
{
    char Bytes[512];
    const ssize_t N = ::getxattr(Path.c_str(), "system.posix_acl_access", Bytes, sizeof Bytes);
    return N > 0 ? std::string(Bytes, size_t(N)) : std::string();
}

// A folder a team shares through its default access list (the team may read and write what is
// made in it, whatever the maker's umask). A new file the replacement makes there is made as any
// program's new file is: the same mode and access list as a file opened there with rw-rw-rw-,
// so that the team may write it as it may write every other new file of the folder.
TEST(FileReplacementOwners, ANewFileInATeamFolderGetsWhatAnyNewFileGetsThere)
{
    constexpr std::uint32_t Undefined = 0xFFFFFFFF, Team = 40104;
    const mode_t Mask = ::umask(022);
    for (int Way = 0; Way < 2; ++Way) {
        SCOPED_TRACE(Way == 0 ? "written in place of it" : "a finished file put in its place");
        uitest::TempFolder D;
        const std::vector<char> Default = AccessList({{0x01, 7, Undefined},
                                                      {0x04, 5, Undefined},
                                                      {0x08, 7, Team},
                                                      {0x10, 7, Undefined},
                                                      {0x20, 0, Undefined}});
        if (::setxattr(D.Path().c_str(), "system.posix_acl_default", Default.data(), Default.size(), 0) != 0)
            GTEST_SKIP() << "the file system keeps no access lists";
        const std::string Plain = D.File("plain.txt"), File = D.File("prizes.xls");
        const int Made = ::open(Plain.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(Made, 0);
        ::close(Made);

        if (Way == 0) {
            EXPECT_TRUE(WriteFileReplacing(File, [](int Fd) { return ::write(Fd, "new", 3) == 3; }));
        } else {
            const std::string Finished = D.File(".prizes.xls.finished");
            const int Fd = ::open(Finished.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(Fd, 0);
            ASSERT_EQ(::write(Fd, "new", 3), 3);
            ::close(Fd);
            EXPECT_TRUE(ReplaceFileWith(Finished, File));
        }
        struct stat Expected {
        }, Got{};
        ASSERT_EQ(::stat(Plain.c_str(), &Expected), 0);
        ASSERT_EQ(::stat(File.c_str(), &Got), 0);
        EXPECT_EQ(Got.st_mode & 07777, Expected.st_mode & 07777);
        EXPECT_TRUE(AccessListOf(File) == AccessListOf(Plain)) << "the access list differs from a new file's";
    }
    ::umask(Mask);
}

// Another user of a shared folder can tell the names the replacement writes beside a file (the
// file's name, the writer's process id and a count) and make files under them first. However
// many such names are taken, the file is still saved, and what the other user made is left.
TEST(FileReplacementOwners, NamesTakenBesideTheFileInAdvanceDoNotStopTheSave)
{
    uitest::TempFolder D;
    const std::string File = D.Touch("prizes.xls", "old");
    const std::string Taken = File + ".~" + std::to_string(::getpid()) + "-";
    for (int N = 1; N <= 5000; ++N)
        std::ofstream(Taken + std::to_string(N)) << "taken";
    EXPECT_TRUE(WriteFileReplacing(File, [](int Fd) { return ::write(Fd, "new", 3) == 3; }));
    EXPECT_EQ(Content(File), "new");
    EXPECT_EQ(Content(Taken + "1"), "taken");
}

// Every extended attribute of Path (its access list among them), by name.
std::map<std::string, std::string> Attributes(const std::string& Path)
{
    std::map<std::string, std::string> Found;
    char Names[4096];
    const ssize_t N = ::listxattr(Path.c_str(), Names, sizeof Names);
    for (ssize_t At = 0; At < N; At += ssize_t(std::strlen(Names + At)) + 1) {
        char Value[1024];
        const ssize_t Size = ::getxattr(Path.c_str(), Names + At, Value, sizeof Value);
        Found[Names + At] = Size >= 0 ? std::string(Value, size_t(Size)) : "?";
    }
    return Found;
}

// Every combination of the folder a file is saved in, what stands under the file's name and who
// it is, and the way it is replaced (written anew, or a finished file put in its place): only the
// content changes. An old file keeps its owner, group, mode and exactly its extended attributes
// (no more, no fewer), a second name reads the new content, and a new file gets what a file the
// writer makes there by an ordinary open gets. Nothing else is left in the folder. As root the
// writer is another user than the colleague whose files and folders some are; otherwise the
// combinations with a colleague are left out.
TEST(FileReplacementOwners, WhateverTheFolderAndFileOnlyTheContentChanges)
{
    constexpr std::uint32_t Undefined = 0xFFFFFFFF, Third = 40103, Other = 40104;
    const bool Root = ::geteuid() == 0;
    const uid_t Me = Root ? Writer : ::geteuid();
    const gid_t MyGroup = Root ? Team : ::getegid();
    enum TFolder { OwnFolder, GroupFolder, StickyFolder, ListFolder };
    enum TFile { NoFile, OwnFile, OwnNoted, OwnListed, OwnTwoNames, ColleaguesFile, ColleaguesNoted };
    const char* const FolderNames[] = {"the writer's folder", "a group's folder", "a sticky shared folder",
                                       "a folder with a default access list"};
    const char* const FileNames[] = {"no file",
                                     "the writer's file",
                                     "the writer's file with a note",
                                     "the writer's file with an access list",
                                     "the writer's file with a second name",
                                     "a colleague's file",
                                     "a colleague's file with a note"};
    int Ran = 0;
    for (int Folder = OwnFolder; Folder <= ListFolder; ++Folder)
        for (int Kind = NoFile; Kind <= ColleaguesNoted; ++Kind)
            for (int Way = 0; Way < 2; ++Way) {
                const bool Colleague =
                    Kind >= ColleaguesFile || Folder == GroupFolder || Folder == StickyFolder;
                if (Colleague && !Root)
                    continue;
                SCOPED_TRACE(std::string(FolderNames[Folder]) + ", " + FileNames[Kind] +
                             (Way == 0 ? ", written anew" : ", a finished file put in place"));
                uitest::TempFolder Top;
                fs::permissions(Top.Path(), fs::perms(0755));
                const std::string Dir = Top.File("shared"), File = Dir + "/prizes.xls";
                ASSERT_EQ(::mkdir(Dir.c_str(), 0700), 0);
                const bool Theirs = Folder == GroupFolder || Folder == StickyFolder;
                ASSERT_EQ(::chown(Dir.c_str(), Theirs ? Owner : Me, Root ? Team : MyGroup), 0);
                const mode_t DirModes[] = {0755, 02775, 01777, 0755};
                ASSERT_EQ(::chmod(Dir.c_str(), DirModes[Folder]), 0);
                if (Kind != NoFile) {
                    std::ofstream(File, std::ios::binary) << "old";
                    const bool Colleagues = Kind >= ColleaguesFile;
                    ASSERT_EQ(::chown(File.c_str(), Colleagues ? Owner : Me, Root ? Team : MyGroup), 0);
                    const mode_t Modes[] = {0, 0640, 0600, 0640, 0604, 0664, 0660};
                    ASSERT_EQ(::chmod(File.c_str(), Modes[Kind]), 0);
                    if (Kind == OwnNoted || Kind == ColleaguesNoted)
                        ASSERT_EQ(::setxattr(File.c_str(), "user.note", "mine", 4, 0), 0);
                    if (Kind == OwnListed) {
                        const std::vector<char> List = AccessList({{0x01, 6, Undefined},
                                                                   {0x02, 4, Third},
                                                                   {0x04, 4, Undefined},
                                                                   {0x10, 4, Undefined},
                                                                   {0x20, 0, Undefined}});
                        ASSERT_EQ(
                            ::setxattr(File.c_str(), "system.posix_acl_access", List.data(), List.size(), 0),
                            0);
                    }
                    if (Kind == OwnTwoNames)
                        ASSERT_EQ(::link(File.c_str(), (Dir + "/second.xls").c_str()), 0);
                }
                // Given after the file was made, as to a folder shared from then on: the old file has no
                // access list but the one given it above.
                if (Folder == ListFolder) {
                    const std::vector<char> Default = AccessList({{0x01, 7, Undefined},
                                                                  {0x04, 7, Undefined},
                                                                  {0x08, 7, Other},
                                                                  {0x10, 7, Undefined},
                                                                  {0x20, 0, Undefined}});
                    if (::setxattr(Dir.c_str(), "system.posix_acl_default", Default.data(), Default.size(),
                                   0) != 0)
                        GTEST_SKIP() << "the file system keeps no access lists";
                }
                struct stat Before {};
                const bool Existed = ::stat(File.c_str(), &Before) == 0;
                const std::map<std::string, std::string> HadAttributes =
                    Existed ? Attributes(File) : decltype(HadAttributes){};
                std::set<std::string> Expected = Entries(Dir);
                Expected.insert("prizes.xls");

                // The writer replaces the file, then (for a new file) makes one the ordinary way
                // beside it to compare with.
                const std::string Plain = Dir + "/plain.txt";
                const pid_t Child = ::fork();
                if (Child == 0) {
                    const gid_t Groups[] = {Team};
                    if (Root && (::setgroups(1, Groups) != 0 || ::setgid(Team) != 0 || ::setuid(Writer) != 0))
                        ::_exit(3);
                    ::umask(022);
                    bool Done = false;
                    if (Way == 0) {
                        Done = WriteFileReplacing(File, [](int Fd) { return ::write(Fd, "new", 3) == 3; });
                    } else {
                        const std::string Finished = Dir + "/.prizes.xls.finished";
                        const int Fd = ::open(Finished.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                        Done = Fd >= 0 && ::write(Fd, "new", 3) == 3 && ::close(Fd) == 0 &&
                               ReplaceFileWith(Finished, File);
                    }
                    const int Made = ::open(Plain.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                    ::_exit(!Done ? 1 : Made < 0 ? 4 : 0);
                }
                int Status = 0;
                ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
                ASSERT_TRUE(WIFEXITED(Status));
                ASSERT_NE(WEXITSTATUS(Status), 3) << "the child could not become the writer";
                ASSERT_NE(WEXITSTATUS(Status), 4) << "the writer could not make a file there";
                EXPECT_EQ(WEXITSTATUS(Status), 0) << "the save failed";
                ++Ran;
                EXPECT_EQ(Content(File), "new");
                struct stat After {
                }, Reference{};
                ASSERT_EQ(::stat(File.c_str(), &After), 0);
                ASSERT_EQ(::stat(Plain.c_str(), &Reference), 0);
                if (Existed) {
                    EXPECT_EQ(After.st_uid, Before.st_uid) << "another owner";
                    EXPECT_EQ(After.st_gid, Before.st_gid) << "another group";
                    EXPECT_EQ(After.st_mode & 07777, Before.st_mode & 07777) << "another mode";
                    EXPECT_TRUE(Attributes(File) == HadAttributes) << "other attributes";
                } else {
                    EXPECT_EQ(After.st_uid, Reference.st_uid) << "another owner than a new file's";
                    EXPECT_EQ(After.st_gid, Reference.st_gid) << "another group than a new file's";
                    EXPECT_EQ(After.st_mode & 07777, Reference.st_mode & 07777)
                        << "another mode than a new file's";
                    EXPECT_TRUE(Attributes(File) == Attributes(Plain))
                        << "other attributes than a new file's";
                }
                if (Kind == OwnTwoNames)
                    EXPECT_EQ(Content(Dir + "/second.xls"), "new") << "the second name reads the old content";
                ASSERT_EQ(::unlink(Plain.c_str()), 0);
                EXPECT_EQ(Entries(Dir), Expected) << "something left beside the file";
            }
    EXPECT_GT(Ran, 0);
}

} // namespace replacementowners
