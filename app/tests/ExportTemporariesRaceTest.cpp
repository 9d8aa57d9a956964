// Exports killed at each step, and copies of the program exporting at the same moment from one
// folder, through the list of an export's temporaries.

#include "ExportListFixture.h"

#include "app/ExportTemporaries.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh temporary of an export to Target in the current folder, as the export makes it.
std::string MakeTemporary(const std::string& Target)
{
    std::string Name = (fs::current_path() / ("." + Target + ".XXXXXX.tmp")).string();
    const int File = ::mkstemps(Name.data(), 4);
    if (File < 0)
        return {};
    ::close(File);
    return Name;
}

// The names in the current folder that start with the list's name and a dot: copies of the list
// or things set aside from it.
std::vector<std::string> ListCopies()
{
    std::vector<std::string> Found;
    for (const auto& Entry : fs::directory_iterator(fs::current_path()))
        if (Entry.path().filename().string().rfind(std::string(exporttemp::ListName) + ".", 0) == 0)
            Found.push_back(Entry.path().filename().string());
    return Found;
}

// When this process started, in clock ticks since boot, as the list records it.
std::string OwnStart()
{
    std::ifstream In("/proc/self/stat");
    std::string Stat;
    std::getline(In, Stat);
    std::istringstream Fields(Stat.substr(Stat.rfind(')') + 2));
    std::string Field;
    for (int Skip = 0; Skip < 19 && Fields >> Field; ++Skip) {
    }
    Fields >> Field;
    return Field;
}

// The spreadsheet writer puts the finished file in the temporary's place (a file of its own,
// renamed over the temporary). An export killed just after that leaves the finished temporary,
// which the next export must remove.
TEST(ExportTemporariesRace, AnExportKilledAfterItsWriterReplacedTheTemporaryLeavesNothing)
{
    ExportListDirectory Dir;
    const std::string Temporary = MakeTemporary("prizes.xls");
    ASSERT_FALSE(Temporary.empty());
    const pid_t Child = ::fork();
    if (Child == 0) {
        if (!exporttemp::Note(Temporary.c_str()))
            ::_exit(2);
        const std::string Scratch = Temporary + ".part0";
        std::ofstream(Scratch) << "the finished export";
        ::_exit(std::rename(Scratch.c_str(), Temporary.c_str()) == 0 ? 0 : 3);
    }
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    exporttemp::RemoveLeftOvers();
    EXPECT_FALSE(fs::exists(Temporary)) << "the killed export's finished temporary is left for good";
}

// Copies of the program export from one folder while the list is long (the exports of a copy
// still running: this test's own), and are killed the moment one of them begins rewriting the
// list (seen as its scratch file appears), in a few rounds. What the kill leaves of the list's own must not
// stay in the person's folder for good.
TEST(ExportTemporariesRace, CopiesKilledWhileRewritingTheListLeaveNoCopyOfIt)
{
    ExportListDirectory Dir;
    {
        std::ofstream List(exporttemp::ListName);
        const std::string Owner = std::to_string(::getpid()) + ' ' + OwnStart() + " 1 1 1 1 0 ";
        for (int Export = 0; Export < 6000; ++Export)
            List << Owner
                 << ListEncoded(
                        (fs::current_path() / (".running.xls." + std::to_string(100000 + Export) + ".tmp"))
                            .string())
                 << '\n';
    }
    ::chmod(exporttemp::ListName, 0600);
    // A kill may come just after a rewrite ended; a few rounds make sure one lands inside it.
    for (int Round = 0; Round < 8 && ListCopies().empty(); ++Round) {
        const int Watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(Watch, 0);
        ASSERT_GE(::inotify_add_watch(Watch, fs::current_path().c_str(), IN_CREATE), 0);
        std::vector<pid_t> Copies;
        for (int C = 0; C < 3; ++C) {
            const pid_t Child = ::fork();
            if (Child == 0) {
                for (;;) {
                    const std::string Temporary = MakeTemporary("prizes" + std::to_string(C) + ".xls");
                    if (exporttemp::Note(Temporary.c_str()))
                        exporttemp::Forget(Temporary.c_str());
                    ::unlink(Temporary.c_str());
                }
            }
            Copies.push_back(Child);
        }
        const std::string Scratch = std::string(exporttemp::ListName) + ".";
        for (bool Rewriting = false; !Rewriting;) {
            alignas(inotify_event) char Events[4096];
            const ssize_t Got = ::read(Watch, Events, sizeof Events);
            ASSERT_GT(Got, 0);
            for (ssize_t At = 0; At < Got;) {
                const auto* Event = reinterpret_cast<const inotify_event*>(Events + At);
                if (Event->len > 0 && std::string(Event->name).rfind(Scratch, 0) == 0)
                    Rewriting = true;
                At += ssize_t(sizeof(inotify_event) + Event->len);
            }
        }
        for (pid_t Child : Copies)
            ::kill(Child, SIGKILL);
        for (pid_t Child : Copies)
            ::waitpid(Child, nullptr, 0);
        ::close(Watch);
    }
    exporttemp::RemoveLeftOvers();
    const std::vector<std::string> Left = ListCopies();
    std::string Shown;
    for (const std::string& Name : Left)
        Shown += "\n  " + Name + " (" + std::to_string(fs::file_size(Name)) + " bytes)";
    EXPECT_TRUE(Left.empty()) << "killed exports left copies of the list that no export removes:" << Shown;
}

} // namespace
