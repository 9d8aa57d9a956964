// What an export leaves beside its target and what a later export takes away, with more than one
// copy of the program at work in the same folder: one export's clean-up must never take files
// that another export, still running, is writing, nor files no export made.

#include "ExportListFixture.h"

#include "app/ExportTemporaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs Body in a forked copy of this process once Go() is called, as a second copy of the
// program would run; Wait() returns its exit status.
class SecondProgram {
public:
    explicit SecondProgram(void (*Body)())
    {
        if (::pipe(Pipe) != 0)
            return;
        Child = ::fork();
        if (Child == 0) {
            ::close(Pipe[1]);
            char Byte;
            if (::read(Pipe[0], &Byte, 1) == 1)
                Body();
            ::_exit(0);
        }
        ::close(Pipe[0]);
    }
    bool Started() const { return Child > 0; }
    void Go()
    {
        const char Byte = 'g';
        (void)!::write(Pipe[1], &Byte, 1);
        ::close(Pipe[1]);
    }
    int Wait()
    {
        int Status = -1;
        ::waitpid(Child, &Status, 0);
        return Status;
    }

private:
    int Pipe[2] = {-1, -1};
    pid_t Child = -1;
};

TEST(ExportLeftOvers, ASecondProgramsExportLeavesTheTemporariesOfAnExportStillRunning)
{
    ExportListDirectory Dir;
    // The second copy of the program starts an export of its own, which first clears what
    // killed exports left.
    SecondProgram Other([] { exporttemp::RemoveLeftOvers(); });
    ASSERT_TRUE(Other.Started());

    // This copy is in the middle of exports: the temporaries are noted and being written.
    struct Running {
        const char* Temporary;
        std::vector<const char*> Scratch; // what the spreadsheet writer makes from its name
    };
    const Running Exports[] = {
        {".prizes.csv.Live01.tmp", {}},
        {".prizes.xls.Live02.tmp", {".prizes.xls.Live02.tmp.part0", ".prizes.xls.Live02.tmp.part1.~77-1"}},
    };
    for (const Running& E : Exports) {
        std::ofstream(E.Temporary) << "half written";
        for (const char* S : E.Scratch)
            std::ofstream(S) << "half written";
        ASSERT_TRUE(exporttemp::Note(E.Temporary));
    }

    Other.Go();
    EXPECT_EQ(Other.Wait(), 0);

    for (const Running& E : Exports) {
        EXPECT_TRUE(fs::exists(E.Temporary)) << E.Temporary << ": taken from under an export still running";
        for (const char* S : E.Scratch)
            EXPECT_TRUE(fs::exists(S)) << S << ": taken from under an export still running";
        exporttemp::Forget(E.Temporary);
    }
}

TEST(ExportLeftOvers, AListNamingFilesNoExportMakesRemovesNone)
{
    ExportListDirectory Dir;
    // The list is a plain file in the folder: one copied in with the folder, left by an older
    // build or written by someone else who can write there names files no export of this
    // program made. None of them has the shape of an export's temporary.
    const fs::path Here = fs::current_path();
    const std::vector<fs::path> NotTemporaries = {
        Here / "prizes.xls",           // an export's finished file
        Here / "notes.txt",            // a person's file
        Here / ".prizes.xls",          // hidden, but no temporary's ending
        Here / "notes.txt.part0",      // the writer's scratch ending on a person's file
        Here / "sub" / "winners.csv",  // in another folder
        Here / ".prizes.xls.notes.tmp" // a temporary's shape but not a made name
    };
    fs::create_directory(Here / "sub");
    {
        std::ofstream List(exporttemp::ListName);
        for (const fs::path& P : NotTemporaries) {
            std::ofstream(P) << "keep me";
            List << P.string() << '\n';
        }
        List << (Here / "notes.txt").string() << '\n';
        // The same names in the list's own form, noted by a copy that has ended: a process of
        // this id that started at another moment (the id since given to this test).
        for (const fs::path& P : NotTemporaries)
            List << ::getpid() << " 1 " << ListEncoded(P.string()) << '\n';
    }

    exporttemp::RemoveLeftOvers();

    for (const fs::path& P : NotTemporaries)
        EXPECT_TRUE(fs::exists(P)) << P << ": removed though no export made it";
}

TEST(ExportLeftOvers, AnExportToANameWithLineBreaksLeavesOtherFilesAlone)
{
    ExportListDirectory Dir;
    // A file name may hold line breaks. An export to "bashrc<newline>notes.txt<newline>z.csv"
    // here ends well (its temporary noted, renamed over the target and forgotten); the next
    // export's clean-up must not take the files named by pieces of that name: a hidden ".bashrc"
    // beside the target, a "notes.txt" in the program's folder.
    const fs::path Here = fs::current_path();
    const std::vector<fs::path> Kept = {Here / ".bashrc", Here / "notes.txt"};
    for (const fs::path& P : Kept)
        std::ofstream(P) << "keep me";
    const std::string Target = "bashrc\nnotes.txt\nz.csv";
    const std::string Temporary = (Here / ("." + Target + ".AbCdEf.tmp")).string();
    std::ofstream(Temporary) << "the export";
    ASSERT_TRUE(exporttemp::Note(Temporary));
    fs::rename(Temporary, Here / Target);
    exporttemp::Forget(Temporary);

    exporttemp::RemoveLeftOvers();

    for (const fs::path& P : Kept)
        EXPECT_TRUE(fs::exists(P)) << P << ": a person's file removed by a later export";
    EXPECT_TRUE(fs::exists(Here / Target));
}

TEST(ExportLeftOvers, ExportsKilledTogetherLeaveNothingTheNextExportMisses)
{
    // Several copies of the program, each noting its temporary at the same moment, then killed
    // before their exports end: the next export removes every one they noted. (A copy that waited
    // for the list's lock past its bound went on without noting, as a busy machine may make it;
    // the first copy to get the lock always notes.)
    constexpr int Copies = 8;
    constexpr int Rounds = 10;
    int Missed = 0;
    int Noted = 0;
    for (int Round = 0; Round < Rounds; ++Round) {
        ExportListDirectory Dir;
        int Start[2];
        ASSERT_EQ(::pipe(Start), 0);
        std::vector<pid_t> Children;
        for (int C = 0; C < Copies; ++C) {
            const pid_t Child = ::fork();
            ASSERT_GE(Child, 0);
            if (Child == 0) {
                ::close(Start[1]);
                char Byte;
                // Every copy waits for the pipe's end to close, so that they note at once.
                while (::read(Start[0], &Byte, 1) > 0) {
                }
                const std::string Name = ".prizes.csv.Copy0" + std::to_string(C) + ".tmp";
                std::ofstream(Name) << "half";
                ::_exit(exporttemp::Note(Name) ? 0 : 1); // killed before Forget
            }
            Children.push_back(Child);
        }
        ::close(Start[0]);
        ::close(Start[1]);
        std::vector<bool> NotedBy;
        for (pid_t Child : Children) {
            int Status = 0;
            ::waitpid(Child, &Status, 0);
            NotedBy.push_back(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
        }
        const int NotedHere = int(std::count(NotedBy.begin(), NotedBy.end(), true));
        EXPECT_GT(NotedHere, 0) << "no copy of round " << Round << " noted its temporary";
        Noted += NotedHere;
        exporttemp::RemoveLeftOvers();
        for (int C = 0; C < Copies; ++C)
            Missed +=
                NotedBy[size_t(C)] && fs::exists(".prizes.csv.Copy0" + std::to_string(C) + ".tmp") ? 1 : 0;
    }
    EXPECT_EQ(Missed, 0) << "noted temporaries of killed exports left for good, of " << Noted;
}

TEST(ExportLeftOvers, APersonsFilesNamedAfterTheListAreKept)
{
    ExportListDirectory Dir;
    // A person keeps copies of the list beside it under names of their own; each happens to end
    // in six letters or digits, as the list's scratch copies do, but no copy of the program
    // wrote any of them.
    const std::vector<std::string> Persons = {
        std::string(exporttemp::ListName) + ".backup",
        std::string(exporttemp::ListName) + ".notes1",
        std::string(exporttemp::ListName) + ".copy02",
        // Even one in the very form of a scratch copy's name holds what the program never writes.
        std::string(exporttemp::ListName) + ".~scratch-note01",
    };
    for (const std::string& Name : Persons)
        std::ofstream(Name) << "keep me";
    // An export killed before it ended leaves its temporary noted, so the next export clears.
    const std::string Temporary = ".prizes.xls.AbCdEf.tmp";
    std::ofstream(Temporary) << "half";
    ASSERT_TRUE(exporttemp::Note(Temporary));

    exporttemp::RemoveLeftOvers();

    EXPECT_FALSE(fs::exists(Temporary)) << "the killed export's temporary was left";
    for (const std::string& Name : Persons)
        EXPECT_TRUE(fs::exists(Name)) << Name << ": a person's file removed by an export's clean-up";
}

} // namespace
