// What the writers of an export leave beside its temporary when the program is killed while they
// write: the next export takes it away with the temporary, whichever writer it was.

#include "ExportListFixture.h"

#include "app/ExportTemporaries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fresh temporary of an export to Target in the current folder, as the export makes it.
std::string FreshTemporaryOf(const std::string& Target)
{
    std::string Name = (fs::current_path() / ("." + Target + ".XXXXXX.tmp")).string();
    const int File = ::mkstemps(Name.data(), 4);
    if (File < 0)
        return {};
    ::close(File);
    return Name;
}

} // namespace

// The word processor (the doc export) and the spreadsheet writer write the file beside the
// temporary under its name with ".~<process id>-<number>" after it, then rename it over the
// temporary. A program killed while they write leaves that file beside the noted temporary.
TEST(ExportWriterLeftOvers, AnExportKilledWhileTheWordProcessorWroteLeavesNothing)
{
    ExportListDirectory Dir;
    const std::string Temporary = FreshTemporaryOf("prizes.doc");
    ASSERT_FALSE(Temporary.empty());
    const pid_t Child = ::fork();
    if (Child == 0) {
        if (!exporttemp::Note(Temporary.c_str()))
            ::_exit(2);
        std::ofstream(Temporary + ".~" + std::to_string(::getpid()) + "-1") << "{\\rtf1 half a document";
        ::_exit(0); // killed here
    }
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    exporttemp::RemoveLeftOvers();
    for (const auto& Entry : fs::directory_iterator(fs::current_path()))
        EXPECT_NE(Entry.path().filename().string().rfind(".prizes.doc.", 0), 0u)
            << Entry.path().filename() << " is left for good";
}
