// The list of an export's temporaries is a file in the program's folder that other processes can
// hold, lock or write: an export must neither hang on it nor remove a person's files through it.

#include "ExportListFixture.h"

#include "app/ExportTemporaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A process of this test that holds an exclusive lock on the list until it is destroyed, as a
// copy of the program stopped (Ctrl+Z, a debugger) in the middle of noting would.
class LockHolder {
public:
    LockHolder()
    {
        int Ready[2], Release[2];
        if (::pipe(Ready) != 0 || ::pipe(Release) != 0)
            return;
        Child = ::fork();
        if (Child == 0) {
            ::close(Ready[0]);
            ::close(Release[1]);
            const int List = ::open(exporttemp::ListName, O_RDWR | O_CREAT, 0600);
            const char Byte = List >= 0 && ::flock(List, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(Ready[1], &Byte, 1);
            char Ignored;
            (void)!::read(Release[0], &Ignored, 1); // until the test ends
            ::_exit(0);
        }
        ::close(Ready[1]);
        ::close(Release[0]);
        Hold = Release[1];
        char Byte = 'n';
        Locked = ::read(Ready[0], &Byte, 1) == 1 && Byte == 'y';
        ::close(Ready[0]);
    }
    ~LockHolder()
    {
        if (Hold >= 0)
            ::close(Hold);
        if (Child > 0)
            ::waitpid(Child, nullptr, 0);
    }
    bool Locked = false;

private:
    pid_t Child = -1;
    int Hold = -1;
};

// Runs Call in a forked copy; true when it returns within Limit (a bound for a hang, far above
// what the call takes). A copy still running then is killed and reaped.
bool EndsWithin(void (*Call)(), int LimitMs)
{
    int Done[2];
    if (::pipe(Done) != 0)
        return false;
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Done[0]);
        Call();
        ::_exit(0); // the write end closes with the process
    }
    ::close(Done[1]);
    pollfd Wait{Done[0], POLLIN, 0};
    int Ready;
    do
        Ready = ::poll(&Wait, 1, LimitMs);
    while (Ready < 0 && errno == EINTR);
    ::close(Done[0]);
    if (Ready == 0)
        ::kill(Child, SIGKILL);
    ::waitpid(Child, nullptr, 0);
    return Ready > 0;
}

TEST(ExportListHostile, AListLockedByAnotherProcessHoldsUpNoExport)
{
    ExportListDirectory Dir;
    const std::string Temporary = (fs::current_path() / ".prizes.xls.AbCdEf.tmp").string();
    std::ofstream(Temporary) << "an export";
    struct Case {
        const char* What;
        void (*Call)();
    };
    static std::string Name;
    Name = Temporary;
    const Case Cases[] = {
        {"the clean-up before an export", [] { exporttemp::RemoveLeftOvers(); }},
        {"noting the export's temporary", [] { exporttemp::Note(Name.c_str()); }},
        {"forgetting it at the export's end", [] { exporttemp::Forget(Name.c_str()); }},
    };
    LockHolder Holder;
    ASSERT_TRUE(Holder.Locked);
    for (const Case& C : Cases)
        EXPECT_TRUE(EndsWithin(C.Call, 10000)) << C.What << " waits for good on a lock another process holds";
}

TEST(ExportListHostile, AListPlantedInItsOwnFormRemovesNoPersonsFile)
{
    ExportListDirectory Dir;
    // Files a person made whose names happen to look like an export's temporaries, beside the
    // program, in another folder, and in a folder reached through a link. A list in the folder,
    // copied in with it or written by someone else, names them as noted by a copy that has
    // ended (this test's id with another start time).
    const fs::path Here = fs::current_path();
    fs::create_directories(Here / "elsewhere");
    fs::create_directories(Here / "private");
    fs::create_directory_symlink(Here / "private", Here / "linked");
    struct Case {
        fs::path File;    // the person's file
        fs::path AsNamed; // its name in the list
    };
    const std::vector<Case> Cases = {
        {Here / ".p.xls.notes1.tmp", Here / ".p.xls.notes1.tmp"},
        {Here / "elsewhere" / ".diary.backup.tmp", Here / "elsewhere" / ".diary.backup.tmp"},
        {Here / "private" / ".keys.export.tmp", Here / "linked" / ".keys.export.tmp"},
    };
    {
        std::ofstream List(exporttemp::ListName);
        for (const Case& C : Cases) {
            std::ofstream(C.File) << "keep me";
            List << ::getpid() << " 1 " << ListEncoded(C.AsNamed.string()) << '\n';
        }
    }

    exporttemp::RemoveLeftOvers();

    for (const Case& C : Cases)
        EXPECT_TRUE(fs::exists(C.File)) << C.File << ": a person's file removed by an export's clean-up";
}

TEST(ExportListHostile, ALongListHoldsUpNoExport)
{
    ExportListDirectory Dir;
    // A list of a few megabytes, each line a temporary of a copy still running (the first
    // process, whose start time, folder and file are not told): an export notes its own temporary
    // in it.
    const fs::path Here = fs::current_path();
    {
        std::ofstream List(exporttemp::ListName);
        for (int I = 0; I < 80000; ++I)
            List << "1 0 0 0 0 0 "
                 << ListEncoded((Here / (".p" + std::to_string(I) + ".xls.abcdef.tmp")).string()) << '\n';
    }
    static std::string Name;
    Name = (Here / ".prizes.xls.AbCdEf.tmp").string();
    std::ofstream(Name) << "an export";
    EXPECT_TRUE(EndsWithin([] { exporttemp::Note(Name.c_str()); }, 10000))
        << "noting a temporary in a list of 80000 lines (" << fs::file_size(exporttemp::ListName)
        << " bytes) does not end";
}

// A list line in the list's own form, as a copy of the program that has ended (this test's id
// with another start time) would have written it for File, noted as in Folder; noted after File
// was last changed unless NotedAfter is later.
std::string Line(const fs::path& Name, const struct stat& Folder, const struct stat& File,
                 unsigned long long NotedAfter = 0)
{
    const unsigned long long Changed =
        std::max(NotedAfter, static_cast<unsigned long long>(File.st_ctim.tv_sec) * 1000000000ULL +
                                 static_cast<unsigned long long>(File.st_ctim.tv_nsec));
    return std::to_string(::getpid()) + " 1 " + std::to_string(Folder.st_dev) + ' ' +
           std::to_string(Folder.st_ino) + ' ' + std::to_string(File.st_dev) + ' ' +
           std::to_string(File.st_ino) + ' ' + std::to_string(Changed) + ' ' + ListEncoded(Name.string()) +
           '\n';
}

struct stat StatOf(const fs::path& Path)
{
    struct stat Status {};
    EXPECT_EQ(::lstat(Path.c_str(), &Status), 0) << Path;
    return Status;
}

TEST(ExportListHostile, AListInItsOwnFormRemovesOnlyTheFilesItNoted)
{
    ExportListDirectory Dir;
    const fs::path Here = fs::current_path();
    for (const char* Folder : {"private", "moved", "scratch"})
        fs::create_directory(Here / Folder);
    fs::create_directory_symlink(Here / "private", Here / "linked");
    std::ofstream(Here / "notes.txt") << "keep me";
    std::ofstream(Here / "decoy") << "a file the list's identity is taken from";
    struct Case {
        const char* What;
        fs::path File;                 // the file there
        fs::path AsNamed;              // its name in the list
        fs::path FolderAs;             // whose identity the list gives for the folder
        fs::path FileAs;               // whose identity the list gives for the file
        std::vector<std::string> Also; // files named after it, as the spreadsheet writer names them
        bool Removed;
    };
    const fs::path Killed = Here / ".p.xls.AbCdEf.tmp";
    const fs::path Person = Here / ".q.xls.notes1.tmp";
    const fs::path Private = Here / "private" / ".k.xls.AbCdEf.tmp";
    const fs::path Moved = Here / "moved" / ".m.xls.AbCdEf.tmp";
    const fs::path Link = Here / ".s.xls.AbCdEf.tmp";
    const fs::path Gone = Here / "scratch" / ".t.xls.AbCdEf.tmp";
    const std::vector<Case> Cases = {
        {"a killed export's temporary and scratch",
         Killed,
         Killed,
         Here,
         Killed,
         {".part0", ".part1.~77-1"},
         true},
        {"a killed export's scratch, its temporary gone", Gone, Gone, Here / "scratch", "", {".part0"}, true},
        {"a person's file not the one noted", Person, Person, Here, Here / "decoy", {".part0"}, false},
        {"a file in a folder named through a link",
         Private,
         Here / "linked" / Private.filename(),
         Here / "private",
         Private,
         {".part0"},
         false},
        {"a file named with '..'",
         Private,
         Here / "moved" / ".." / "private" / Private.filename(),
         Here / "private",
         Private,
         {},
         false},
        {"a file in another folder than the one noted", Moved, Moved, Here, Moved, {}, false},
        {"a link to a person's file", Link, Link, Here, Link, {}, false},
    };
    // Each case in a list of its own, as a list with a line not in the program's form is set
    // aside whole.
    for (const Case& C : Cases) {
        if (C.File == Link)
            fs::create_symlink(Here / "notes.txt", Link);
        else
            std::ofstream(C.File) << "a file";
        for (const std::string& A : C.Also)
            std::ofstream(C.File.string() + A) << "a file";
        // The person's file was there, unchanged, well before the export was noted.
        const struct stat There = StatOf(C.File);
        const unsigned long long Later =
            C.File == Person ? (static_cast<unsigned long long>(There.st_ctim.tv_sec) + 1) * 1000000000ULL
                             : 0;
        std::ofstream(exporttemp::ListName)
            << Line(C.AsNamed, StatOf(C.FolderAs), StatOf(C.FileAs.empty() ? C.File : C.FileAs), Later);
        if (C.File == Gone)
            fs::remove(Gone); // the spreadsheet writer had removed the reserved name

        exporttemp::RemoveLeftOvers();

        if (C.File != Gone)
            EXPECT_EQ(fs::exists(fs::symlink_status(C.File)), !C.Removed) << C.What;
        for (const std::string& A : C.Also)
            EXPECT_EQ(fs::exists(C.File.string() + A), !C.Removed) << C.What << ": " << A;
    }
    EXPECT_TRUE(fs::exists(Here / "notes.txt"));
}

// How many times Call lists Folder (reads its names), as the kernel tells it: each listing reads
// the folder at least once, and the folder is opened again before the next one. INT_MAX when
// there were more events than the kernel keeps.
int ListingsOf(const fs::path& Folder, void (*Call)())
{
    const int Watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (Watch < 0 || ::inotify_add_watch(Watch, Folder.c_str(), IN_OPEN | IN_ACCESS | IN_ONLYDIR) < 0) {
        ADD_FAILURE() << "no watch on " << Folder << ": " << std::strerror(errno);
        return -1;
    }
    Call();
    int Listings = 0;
    bool Reading = false;
    alignas(inotify_event) char Events[64 * 1024];
    ssize_t Got;
    while ((Got = ::read(Watch, Events, sizeof Events)) > 0) {
        for (ssize_t At = 0; At < Got;) {
            const auto* Event = reinterpret_cast<const inotify_event*>(Events + At);
            At += ssize_t(sizeof(inotify_event) + Event->len);
            if (Event->mask & IN_Q_OVERFLOW) {
                ::close(Watch);
                return INT_MAX;
            }
            // Events of the files in the folder name the file; those of the folder itself none.
            const bool FolderRead = Event->len == 0 && (Event->mask & IN_ACCESS);
            Listings += FolderRead && !Reading;
            Reading = FolderRead;
        }
    }
    ::close(Watch);
    return Listings;
}

TEST(ExportListHostile, ALongListOfLeftOversInABigFolderIsListedOnce)
{
    ExportListDirectory Dir;
    // A list as long as the program reads, every line a temporary of a copy that has ended in
    // this folder, which holds many files named as the spreadsheet writer names its own: the
    // clean-up before an export looks through the folder once (and once for scratch copies of the
    // list), not once a line.
    const fs::path Here = fs::current_path();
    const struct stat Folder = StatOf(Here);
    for (int I = 0; I < 2000; ++I)
        std::ofstream(Here / (".w" + std::to_string(I) + ".xls.AbCdEf.tmp.part0"));
    std::string List;
    int Lines = 0;
    for (; List.size() < 900 * 1024; ++Lines)
        List += Line(Here / (".p" + std::to_string(Lines) + ".xls.AbCdEf.tmp"), Folder, Folder);
    std::ofstream(exporttemp::ListName) << List;
    ::chmod(exporttemp::ListName, 0600);
    const int Listings = ListingsOf(Here, [] { exporttemp::RemoveLeftOvers(); });
    EXPECT_GE(Listings, 1) << "the clean-up never looked through the folder";
    EXPECT_LE(Listings, 2) << "the clean-up of " << Lines << " lines listed the folder " << Listings
                           << " times";
    EXPECT_TRUE(fs::exists(Here / ".w0.xls.AbCdEf.tmp.part0"));
}

TEST(ExportListHostile, AListThatIsNoFileOfTheProgramsHoldsUpNoExport)
{
    // What stands at the list's name may be a link to a device that never ends, a pipe, a
    // folder, or a link to a person's file: each export goes on, notes in a list of its own, and
    // leaves what it found readable beside it.
    struct Case {
        const char* What;
        void (*Make)();
    };
    const Case Cases[] = {
        {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", exporttemp::ListName); }},
        {"a pipe", [] { ::mkfifo(exporttemp::ListName, 0600); }},
        {"a folder", [] { fs::create_directory(exporttemp::ListName); }},
        {"a link to a person's file",
         [] {
             std::ofstream("notes.txt") << "keep me";
             fs::create_symlink("notes.txt", exporttemp::ListName);
         }},
        {"a person's file moved to its name",
         [] {
             std::ofstream(exporttemp::ListName) << "keep me\n";
             ::chmod(exporttemp::ListName, 0600);
         }},
    };
    static std::string Name;
    for (const Case& C : Cases) {
        ExportListDirectory Dir;
        Name = (fs::current_path() / ".prizes.xls.AbCdEf.tmp").string();
        std::ofstream(Name) << "an export";
        C.Make();
        EXPECT_TRUE(EndsWithin([] { exporttemp::RemoveLeftOvers(); }, 10000)) << C.What;
        EXPECT_TRUE(EndsWithin([] { exporttemp::Note(Name.c_str()); }, 10000)) << C.What;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(exporttemp::ListName)))
            << C.What << ": the export's temporary is not noted in a list of its own";
        EXPECT_TRUE(EndsWithin([] { exporttemp::Forget(Name.c_str()); }, 10000)) << C.What;
        // A person's text, wherever it is now, reads as it did.
        std::vector<fs::path> Texts;
        if (fs::exists("notes.txt"))
            Texts.push_back("notes.txt");
        int Aside = 0;
        for (const auto& Entry : fs::directory_iterator(".")) {
            if (Entry.path().filename().string().rfind(std::string(exporttemp::ListName) + ".set-aside", 0) !=
                0)
                continue;
            ++Aside;
            if (Entry.is_regular_file() && !Entry.is_symlink())
                Texts.push_back(Entry.path());
        }
        EXPECT_EQ(Aside, 1) << C.What << ": what stood at the list's name is not kept beside it";
        for (const fs::path& Text : Texts) {
            std::ifstream In(Text);
            std::string Line;
            std::getline(In, Line);
            EXPECT_EQ(Line, "keep me") << C.What << ": " << Text;
        }
    }
}

} // namespace
