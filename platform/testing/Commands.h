#pragma once

// Running the independent programs that cross-check what the libraries write (pdftotext,
// LibreOffice, unrtf, Python): whether one is installed, so that a check can skip with its
// reason (or fail in CI, where every one is installed), and what a shell command prints.
//
// Header only, like TempFolder.h, so that any test binary can use it without linking the
// windowed harness of this folder.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace uitest {

// Text as one word of a shell command, whatever it holds (blanks, quotes, ';', '$'): for a path
// put into a command that needs the shell (a redirection, a pipe, "cd … &&").
inline std::string ShellQuote(const std::string& Text)
{
    std::string Out = "'";
    for (char C : Text) {
        if (C == '\'')
            Out += "'\\''";
        else
            Out += C;
    }
    return Out + "'";
}

// Runs Argv[0] (looked up on the PATH) with the other words as its arguments, no shell between;
// Output, when given, gets what it writes on its standard output and error. Its exit code, or -1
// when it could not be started or did not exit.
inline int RunCommand(const std::vector<std::string>& Argv, std::string* Output = nullptr)
{
    std::vector<char*> Args;
    for (const std::string& A : Argv)
        Args.push_back(const_cast<char*>(A.c_str()));
    Args.push_back(nullptr);
    int Pipe[2] = {-1, -1};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    if (Output) {
        if (::pipe(Pipe) != 0)
            return -1;
        posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
        posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
        posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 2);
        posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
    }
    pid_t Pid = -1;
    const int Error = posix_spawnp(&Pid, Args[0], &Actions, nullptr, Args.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Output) {
        ::close(Pipe[1]);
        Output->clear();
        char Buf[4096];
        ssize_t N;
        while ((N = ::read(Pipe[0], Buf, sizeof Buf)) != 0) {
            if (N > 0)
                Output->append(Buf, static_cast<size_t>(N));
            else if (errno != EINTR)
                break;
        }
        ::close(Pipe[0]);
    }
    if (Error != 0)
        return -1;
    int Status = 0;
    while (::waitpid(Pid, &Status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// True when a program of that name is on the PATH.
inline bool HaveCommand(const std::string& Name)
{
    return std::system(("command -v " + ShellQuote(Name) + " > /dev/null 2>&1").c_str()) == 0;
}

// Runs xdotool with those arguments (keys and pointer moves from outside the program, on the X
// server of DISPLAY); true when it succeeded.
inline bool Xdotool(const std::string& Args)
{
    return std::system(("xdotool " + Args).c_str()) == 0;
}

// What a shell command writes on its standard output; empty when it cannot be started.
inline std::string CommandOutput(const std::string& Command)
{
    std::string Out;
    if (FILE* P = ::popen(Command.c_str(), "r")) {
        char Buf[4096];
        size_t N;
        while ((N = std::fread(Buf, 1, sizeof Buf, P)) > 0)
            Out.append(Buf, N);
        ::pclose(P);
    }
    return Out;
}

// True in a continuous-integration run (CI=true in the environment): scripts/install-deps has
// installed every tool a test uses and scripts/test has started every service.
inline bool InCi()
{
    const char* Ci = std::getenv("CI");
    return Ci && std::strcmp(Ci, "true") == 0;
}

// For a test that misses a tool or service it needs; Missing says which. Outside CI the test is
// reported as skipped with that reason; in CI it fails, since the tool should be there. Either
// way what follows still runs, so a test whose every check needs the tool returns at once:
//     if (!HaveCommand("unrtf"))
//         return uitest::SkipMissing("unrtf is not installed");
// while a test that has another half to run goes on with it (and is still reported as
// skipped, or failed, at its end).
inline void SkipMissing(const std::string& Missing)
{
    if (InCi()) {
        ::testing::internal::AssertHelper(::testing::TestPartResult::kFatalFailure, __FILE__, __LINE__,
                                          (Missing + " (CI=true: scripts/install-deps installs every tool "
                                                     "and scripts/test starts every service)")
                                              .c_str()) = ::testing::Message();
    } else {
        ::testing::internal::AssertHelper(::testing::TestPartResult::kSkip, __FILE__, __LINE__,
                                          Missing.c_str()) = ::testing::Message();
    }
}

} // namespace uitest
