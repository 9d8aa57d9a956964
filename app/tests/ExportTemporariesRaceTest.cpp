// Exports killed at each step, and copies of the program exporting at the same moment from one
// folder, through the list of an export's temporaries.

#include "TestDirectory.h"

#include "app/ExportTemporaries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RaceDirectory {
    fs::path Old = EnterFreshTestDirectory();
    ~RaceDirectory()
    {
        std::error_code Ignored;
        fs::current_path(Old, Ignored);
    }
};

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

// The spreadsheet writer puts the finished file in the temporary's place (a file of its own,
// renamed over the temporary). An export killed just after that leaves the finished temporary,
// which the next export must remove.
TEST(ExportTemporariesRace, AnExportKilledAfterItsWriterReplacedTheTemporaryLeavesNothing)
{
    RaceDirectory Dir;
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

} // namespace
