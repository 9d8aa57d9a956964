#include "platform/rtl/FileReplacement.h"

#include "platform/rtl/Files.h"

#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using uitest::TempFolder;

std::string Content(const fs::path& P)
{
    std::ifstream In(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

// Every entry under Folder (links not followed), by its path relative to Folder.
std::set<std::string> Entries(const fs::path& Folder)
{
    std::set<std::string> Found;
    for (const fs::directory_entry& E : fs::recursive_directory_iterator(Folder))
        Found.insert(E.path().lexically_relative(Folder).string());
    return Found;
}

fs::perms Mode(const fs::path& P)
{
    return fs::status(P).permissions() & fs::perms::all;
}

} // namespace

// Each shape the named file may have, replaced both ways: by a new file written through
// WriteFileReplacing (TFileReplacement), and by a finished file the caller made beside it
// (ReplaceFileWith). The file the name stands for gets the new content or, when refused, keeps
// the old; links stay links, both names of a hard-linked file read the new content, the old mode
// is kept and a new file gets the umask's, and nothing else is left in the folder.
TEST(FileReplacement, EveryShapeOfTheNamedFileIsReplacedOrRefusedWhole)
{
    const bool Root = ::geteuid() == 0;
    const mode_t Mask = ::umask(027);
    struct TCase {
        const char* Name;
        std::function<void(const TempFolder&)> Prepare;
        const char* Written; // the name written, under the folder
        const char* Target;  // where the new content lands (or would land)
        bool Refused;
        fs::perms Perms;            // of Target afterwards, when not refused
        std::set<std::string> Left; // the folder's entries afterwards
    };
    const std::string Old = "old contents";
    const TCase Cases[] = {
        {"a new file", [](const TempFolder&) {}, "p.csv", "p.csv", false, fs::perms(0640), {"p.csv"}},
        {"a file of an unusual mode",
         [&](const TempFolder& D) { fs::permissions(D.Touch("p.csv", Old), fs::perms(0604)); },
         "p.csv",
         "p.csv",
         false,
         fs::perms(0604),
         {"p.csv"}},
        {"a chain of links, relative and absolute",
         [&](const TempFolder& D) {
             fs::create_directories(D.File("books"));
             fs::create_directories(D.File("links"));
             fs::permissions(D.Touch("books/p.csv", Old), fs::perms(0600));
             fs::create_symlink("../books/p.csv", D.File("links/near"));
             fs::create_symlink(D.File("links/near"), D.File("links/far"));
         },
         "links/far",
         "books/p.csv",
         false,
         fs::perms(0600),
         {"books", "books/p.csv", "links", "links/near", "links/far"}},
        {"a link to a file not there yet",
         [](const TempFolder& D) { fs::create_symlink("later.csv", D.File("p.csv")); },
         "p.csv",
         "later.csv",
         false,
         fs::perms(0640),
         {"p.csv", "later.csv"}},
        {"a file with a second name",
         [&](const TempFolder& D) {
             D.Touch("p.csv", Old);
             fs::create_hard_link(D.File("p.csv"), D.File("second.csv"));
         },
         "p.csv",
         "second.csv",
         false,
         fs::perms(0640),
         {"p.csv", "second.csv"}},
        {"links in a loop",
         [](const TempFolder& D) {
             fs::create_symlink("pong", D.File("ping"));
             fs::create_symlink("ping", D.File("pong"));
         },
         "ping",
         "pong",
         true,
         {},
         {"ping", "pong"}},
        {"a folder",
         [](const TempFolder& D) { fs::create_directories(D.File("p.csv")); },
         "p.csv",
         "p.csv",
         true,
         {},
         {"p.csv"}},
        {"a file nobody may write",
         [&](const TempFolder& D) { fs::permissions(D.Touch("p.csv", Old), fs::perms(0444)); },
         "p.csv",
         "p.csv",
         !Root,
         fs::perms(0444),
         {"p.csv"}},
        {"a name in a folder that is not there",
         [](const TempFolder&) {},
         "none/p.csv",
         "none/p.csv",
         true,
         {},
         {}},
    };
    const char* const Ways[] = {"written in place of it", "a finished file put in its place"};
    for (const TCase& C : Cases)
        for (int Way = 0; Way < 2; ++Way) {
            SCOPED_TRACE(std::string(C.Name) + ", " + Ways[Way]);
            TempFolder D;
            C.Prepare(D);
            std::set<std::string> Links;
            for (const std::string& E : Entries(D.Path()))
                if (fs::is_symlink(fs::symlink_status(D.File(E))))
                    Links.insert(E);
            std::error_code Error;
            const std::string Before =
                fs::is_regular_file(D.File(C.Target), Error) ? Content(D.File(C.Target)) : "";
            const std::string New = "new contents";
            bool Done = false;
            if (Way == 0) {
                Done = WriteFileReplacing(D.File(C.Written), [&](int Fd) {
                    return ::write(Fd, New.data(), New.size()) == static_cast<ssize_t>(New.size());
                });
            } else {
                AnsiString Target = D.File(C.Written);
                if (FollowFileLinks(Target)) {
                    // As a caller makes it: private, beside the target, under a name of its own.
                    const std::string Finished = ExtractFilePath(Target) + ".finished.tmp";
                    std::ofstream(Finished, std::ios::binary) << New;
                    if (fs::exists(Finished)) {
                        fs::permissions(Finished, fs::perms(0600));
                        Done = ReplaceFileWith(Finished, Target);
                        EXPECT_FALSE(fs::exists(Finished));
                    }
                }
            }
            EXPECT_EQ(Done, !C.Refused);
            if (!C.Refused) {
                EXPECT_EQ(Content(D.File(C.Target)), New);
                EXPECT_EQ(Mode(D.File(C.Target)), C.Perms);
            } else if (!Before.empty()) {
                EXPECT_EQ(Content(D.File(C.Target)), Before);
            }
            EXPECT_EQ(Entries(D.Path()), C.Left);
            // Links stay links, and a second name is still the same file.
            for (const std::string& L : Links)
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(D.File(L)))) << L;
            if (C.Left.count("second.csv"))
                EXPECT_TRUE(fs::equivalent(D.File("second.csv"), D.File("p.csv")));
        }
    ::umask(Mask);
}

// A write that fails leaves the old file as it was and nothing beside it; one that fails before
// anything was written over a name that was not there leaves no file at all.
TEST(FileReplacement, AFailedWriteLeavesTheOldFileAndNothingBesideIt)
{
    TempFolder D;
    const std::string Old = D.Touch("p.xls", "old contents");
    for (const std::string& Name : {Old, D.File("new.xls")}) {
        SCOPED_TRACE(Name);
        EXPECT_FALSE(WriteFileReplacing(Name, [](int Fd) { return ::write(Fd, "half", 4) == 4 && false; }));
        {
            TFileReplacement Dropped(Name);
            ASSERT_GE(Dropped.Handle(), 0);
            EXPECT_EQ(::write(Dropped.Handle(), "half", 4), 4);
        }
        EXPECT_EQ(Entries(D.Path()), std::set<std::string>{"p.xls"});
        EXPECT_EQ(Content(Old), "old contents");
    }
}

// ReplaceFileWith takes the target's name as it is: "sub\b.csv" is one file of the folder,
// there or not, whatever the folder holds under "sub/"; the finished file goes there and nothing
// else changes. (The names of TFileReplacement are the platform's, a backslash a folder's end.)
TEST(FileReplacement, ReplaceFileWithTakesABackslashAsPartOfTheName)
{
    const struct {
        const char* Case;
        bool Taken;     // "sub\b.csv" is there
        bool SubFolder; // a folder "sub" holding "b.csv" is there
    } Cases[] = {{"new, no folder sub", false, false},
                 {"new, sub/b.csv there", false, true},
                 {"taken, no folder sub", true, false},
                 {"taken, sub/b.csv there", true, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        TempFolder D;
        const std::string Target = D.File("sub\\b.csv");
        if (C.Taken)
            D.Touch("sub\\b.csv", "old");
        if (C.SubFolder) {
            fs::create_directories(D.Path() / "sub");
            D.Touch("sub/b.csv", "in sub");
        }
        const std::string Finished = D.Touch(".sub_b.csv.tmp", "new");
        EXPECT_TRUE(ReplaceFileWith(Finished, Target));
        EXPECT_EQ(Content(Target), "new");
        std::set<std::string> Left{"sub\\b.csv"};
        if (C.SubFolder)
            Left.insert({"sub", "sub/b.csv"});
        EXPECT_EQ(Entries(D.Path()), Left);
        if (C.SubFolder)
            EXPECT_EQ(Content(D.Path() / "sub" / "b.csv"), "in sub");
    }
}
