// Commands the tests run reach their program with every path whole, whatever the path holds:
// a checkout or a temporary folder named with blanks, quotes or a ';' must neither split an
// argument nor run as a command of its own.

#include "platform/testing/Commands.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace uitest;

namespace {

const std::vector<std::string> HostileNames = {
    "plain",
    "a blank",
    "two  blanks and\ta tab",
    "it's",
    "say \"cheese\"",
    "a;touch ran-by-shell",
    "$(touch ran-by-shell)",
    "`touch ran-by-shell`",
    "back\\slash",
    "'",
    "''",
    "-n",
    "star *",
    "line\nbreak",
};

} // namespace

TEST(Commands, EveryNameReachesTheProgramAsOneWordAndNoneRuns)
{
    TempFolder Dir("commands test");
    for (const std::string& Name : HostileNames) {
        SCOPED_TRACE(Name);
        // Through the shell, quoted: printf prints its one argument back unchanged.
        const std::string Echoed =
            CommandOutput("cd " + ShellQuote(Dir.Path().string()) + " && printf '%s|' " + ShellQuote(Name));
        EXPECT_EQ(Echoed, Name + "|");
        // Without a shell: the same word arrives, and the program's output comes back.
        std::string Out;
        EXPECT_EQ(RunCommand({"printf", "%s|", Name}, &Out), 0);
        EXPECT_EQ(Out, Name + "|");
        // A file of that name, made in a folder whose name is hostile too, is found by both ways.
        const std::filesystem::path Sub = Dir.Path() / ("in " + Name + " folder");
        std::filesystem::create_directories(Sub);
        std::ofstream(Sub / "f.txt") << "seen";
        EXPECT_EQ(CommandOutput("cat " + ShellQuote((Sub / "f.txt").string())), "seen");
        EXPECT_EQ(RunCommand({"cat", (Sub / "f.txt").string()}, &Out), 0);
        EXPECT_EQ(Out, "seen");
    }
    EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "ran-by-shell"));
}

TEST(Commands, ExitCodesAndAProgramThatCannotStart)
{
    std::string Out;
    EXPECT_EQ(RunCommand({"sh", "-c", "echo out; echo err >&2; exit 3"}, &Out), 3);
    EXPECT_NE(Out.find("out"), std::string::npos);
    EXPECT_NE(Out.find("err"), std::string::npos);
    EXPECT_EQ(RunCommand({"true"}), 0);
    EXPECT_EQ(RunCommand({"/no such program/at all"}, &Out), -1);
    EXPECT_EQ(Out, "");
}
