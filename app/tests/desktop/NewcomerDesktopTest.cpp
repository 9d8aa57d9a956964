// The program as a newcomer meets it on a real X server (Xvfb) through the desktop backend, keys
// from outside through xdotool: a prize typed with a quantity that is no number is refused with
// the editor still open, so that mending the quantity stores the prize under the name typed first.

#include "app/DatabaseDrawStore.h"
#include "app/DrawStore.h"
#include "platform/testing/Commands.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

bool Shell(const std::string& Command)
{
    return std::system(Command.c_str()) == 0;
}

// The visible window with this title, waited for (xdotool polls the server itself).
bool WindowShows(const std::string& Title)
{
    return Shell("timeout 120 xdotool search --sync --onlyvisible --name '^" + Title + "$' >/dev/null 2>&1");
}

// Whether a visible window has this title now.
bool WindowThere(const std::string& Title)
{
    return Shell("xdotool search --onlyvisible --name '^" + Title + "$' >/dev/null 2>&1");
}

// Waits until no visible window has this title; false when one still has after two minutes.
bool WindowGone(const std::string& Title)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (WindowThere(Title)) {
        if (std::chrono::steady_clock::now() > End)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The program in a folder of its own, ended and reaped when the test leaves.
class Program {
public:
    explicit Program(const std::filesystem::path& Folder)
    {
        std::vector<std::string> Env;
        for (char** E = environ; *E; ++E)
            Env.emplace_back(*E);
        Env.emplace_back("PLATFORM_BACKEND=gtk");
        // GTK's own allocations that live to the exit are no concern of this test.
        Env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
        std::vector<char*> EnvP;
        for (std::string& S : Env)
            EnvP.push_back(S.data());
        EnvP.push_back(nullptr);
        std::string Path = DRAWMERE_PROGRAM;
        char* Argv[] = {Path.data(), nullptr};
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_addchdir_np(&Actions, Folder.c_str());
        FStarted = posix_spawn(&FPid, Path.c_str(), &Actions, nullptr, Argv, EnvP.data()) == 0;
        posix_spawn_file_actions_destroy(&Actions);
    }
    ~Program()
    {
        if (FStarted && !FEnded) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }
    bool Started() const { return FStarted; }
    // The exit status once the program has ended by itself.
    int Wait()
    {
        int Status = 0;
        waitpid(FPid, &Status, 0);
        FEnded = true;
        return Status;
    }

private:
    pid_t FPid = 0;
    bool FStarted = false;
    bool FEnded = false;
};

} // namespace

TEST(NewcomerDesktop, PrizeWithABadQuantityKeepsItsName)
{
    ASSERT_TRUE(uitest::HaveCommand("xdotool")) << "scripts/install-deps installs xdotool";
    uitest::TempFolder Folder("drawmere-desktop");
    Program P(Folder.Path());
    ASSERT_TRUE(P.Started());
    ASSERT_TRUE(WindowShows("Prize Draw Software"));
    // Without a window manager the keys go to the window under the pointer: every window of the
    // program is centred or maximized, so the pointer stays in the middle of the screen.
    ASSERT_TRUE(Shell("xdotool mousemove --sync 512 384"));
    ASSERT_TRUE(Shell("xdotool key F2"));
    ASSERT_TRUE(WindowShows("Prize Listing"));
    ASSERT_TRUE(Shell("xdotool key F2"));
    ASSERT_TRUE(WindowShows("Prize Record"));

    // The name, Enter, a quantity that is no number, Enter to "Save F4", Enter.
    ASSERT_TRUE(
        Shell("xdotool type --delay 20 'Lamp' && xdotool key Return && xdotool type --delay 20 abc && "
              "xdotool key Return Return"));
    ASSERT_TRUE(WindowShows("Message Box"));
    ASSERT_TRUE(Shell("xdotool key F4"));
    ASSERT_TRUE(WindowGone("Message Box"));
    EXPECT_TRUE(WindowThere("Prize Record")) << "the editor stays open with what was typed";

    // The refused quantity is selected: typing replaces it, F4 saves.
    ASSERT_TRUE(Shell("xdotool type --delay 20 3 && xdotool key F4"));
    ASSERT_TRUE(WindowGone("Prize Record"));
    ASSERT_TRUE(Shell("xdotool key Escape"));
    ASSERT_TRUE(WindowGone("Prize Listing"));
    ASSERT_TRUE(Shell("xdotool key F12"));
    ASSERT_TRUE(WindowShows("Message Box"));
    ASSERT_TRUE(Shell("xdotool key F4"));
    const int Status = P.Wait();
    ASSERT_TRUE(WIFEXITED(Status)) << Status;
    EXPECT_EQ(WEXITSTATUS(Status), 0);

    // What the program stored, read by this process from the database it left.
    std::filesystem::current_path(Folder.Path());
    std::unique_ptr<TDrawStore> Store = CreateDatabaseDrawStore();
    ASSERT_EQ(Store->Open(), TDrawStore::orOpened) << Store->OpenFailure();
    const std::vector<TPrizeStock> Prizes = Store->ListPrizes();
    Store->Close();
    ASSERT_EQ(Prizes.size(), 1u);
    EXPECT_EQ(Prizes[0].Name, "Lamp");
    EXPECT_EQ(Prizes[0].Quantity, 3);
}
