// The program as a newcomer meets it on a real X server (Xvfb) through the desktop backend, keys
// from outside through xdotool (the X server's own test input), sent with no delay between them:
// every key must reach the window that has the focus when the program comes to it, through
// windows that open and close under the keys, and what was typed must be stored as typed. The
// navigation keys of the prize list are sent to the program on the desktop and, the same keys,
// to its windows headless: both must leave the same prizes.

#include "../KeyScript.h"
#include "../MemoryDrawStore.h"
#include "OtherClient.h"

#include "app/DatabaseDrawStore.h"
#include "app/DrawStore.h"
#include "app/MainForm.h"
#include "app/RewardListForm.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Commands.h"
#include "platform/testing/Harness.h"
#include "platform/testing/IdleSteps.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace keyscript;

namespace {

bool Shell(const std::string& Command)
{
    return std::system(Command.c_str()) == 0;
}

// The program in a folder of its own, ended and reaped when the test leaves. What it writes on
// its standard output and error is passed on to the test's own error output as it comes and kept,
// so that a wait for one of its windows ends at once when the program can show none.
class Program {
public:
    explicit Program(const std::filesystem::path& Folder)
        : FTraces("drawmere-trace"), FTrace(FTraces.Path() / "keys.txt")
    {
        std::vector<std::string> Env;
        for (char** E = environ; *E; ++E)
            Env.emplace_back(*E);
        Env.emplace_back("PLATFORM_BACKEND=gtk");
        // The program's key trace: a test given one of its own keeps it.
        if (const char* Given = std::getenv("DRAWMERE_KEY_TRACE"))
            FTrace = Given;
        else
            Env.emplace_back("DRAWMERE_KEY_TRACE=" + FTrace.string());
        // GTK's own allocations that live to the exit are no concern of this test.
        Env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
        std::vector<char*> EnvP;
        for (std::string& S : Env)
            EnvP.push_back(S.data());
        EnvP.push_back(nullptr);
        std::string Path = DRAWMERE_PROGRAM;
        char* Argv[] = {Path.data(), nullptr};
        int Output[2];
        if (pipe2(Output, O_CLOEXEC) != 0 || pipe2(FStop, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_addchdir_np(&Actions, Folder.c_str());
        posix_spawn_file_actions_adddup2(&Actions, Output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&Actions, Output[1], STDERR_FILENO);
        FStarted = posix_spawn(&FPid, Path.c_str(), &Actions, nullptr, Argv, EnvP.data()) == 0;
        posix_spawn_file_actions_destroy(&Actions);
        close(Output[1]);
        FReader = std::thread([this, Read = Output[0]] { Pass(Read); });
    }
    ~Program()
    {
        Kill();
        // The program's own children may hold its output open: the reader is told to stop.
        if (FReader.joinable()) {
            const char Stop = 0;
            (void)!write(FStop[1], &Stop, 1);
            FReader.join();
        }
        for (int Fd : FStop)
            if (Fd >= 0)
                close(Fd);
    }
    bool Started() const { return FStarted; }
    // The program's key trace.
    const std::filesystem::path& Trace() const { return FTrace; }
    // Ends the program at once (SIGKILL) and reaps it.
    void Kill()
    {
        if (FStarted && !FEnded) {
            kill(FPid, SIGKILL);
            waitpid(FPid, &FStatus, 0);
            FEnded = true;
        }
    }
    // Waits for the program to end by itself; false when it is still running after Limit (a
    // window waiting for keys that went elsewhere).
    bool Ended(std::chrono::seconds Limit, int& Status)
    {
        const auto End = std::chrono::steady_clock::now() + Limit;
        while (!Reaped()) {
            if (std::chrono::steady_clock::now() > End)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Status = FStatus;
        return true;
    }
    // Why the program can show no window (more): it ended, or it found no display and runs
    // headless; empty while it runs on the desktop.
    std::string CannotShow()
    {
        std::string Why;
        if (Reaped())
            Why = WIFEXITED(FStatus)
                      ? "the program ended with exit code " + std::to_string(WEXITSTATUS(FStatus))
                      : "the program ended by signal " + std::to_string(WTERMSIG(FStatus));
        else if (Output().find("running headless") != std::string::npos)
            Why = "the program runs headless";
        return Why.empty() ? Why : Why + "; its output:\n" + Output();
    }
    std::string Output() const
    {
        std::lock_guard<std::mutex> Lock(FOutputLock);
        return FOutput;
    }
    // Waits (two minutes at most) until the program has taken one more marker key than at the
    // last call: it has read every key typed before it, and every change of the key map made
    // before them. False, the reason recorded, when it has not.
    bool TookTheMarker()
    {
        const auto Taken = [this] {
            std::ifstream In(FTrace);
            int Count = 0;
            for (std::string Line; std::getline(In, Line);)
                Count += Line.starts_with("program takes key ") &&
                         Line.find(" press ") != std::string::npos &&
                         Line.find(MarkerSymbol) != std::string::npos;
            return Count;
        };
        const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (Taken() <= FMarkers) {
            if (const std::string Why = CannotShow(); !Why.empty()) {
                ADD_FAILURE() << "waiting for the marker key: " << Why;
                return false;
            }
            if (std::chrono::steady_clock::now() > End) {
                ADD_FAILURE() << "the program did not take the marker key in two minutes";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ++FMarkers;
        return true;
    }
    // The lines of the key trace for keys the program read or took other than modifiers (the
    // marker key, the Ctrl the typing tool presses with it, the Super of the window manager's keys,
    // which go to the focused window until the manager's grab takes the key after), or empty when
    // it took none.
    std::string KeysBesidesModifiers() const
    {
        std::ifstream In(FTrace);
        std::string Keys;
        for (std::string Line; std::getline(In, Line);) {
            const size_t At = Line.find("symbol 0x");
            const unsigned long Symbol =
                At == std::string::npos ? 0 : std::stoul(Line.substr(At + 7), nullptr, 16);
            if ((Line.starts_with("program takes key ") || Line.starts_with("program reads key ")) &&
                !(Symbol >= 0xffe1 && Symbol <= 0xffee))
                Keys += Line + "\n";
        }
        return Keys;
    }
    // The marker key (the right Ctrl, which no other key sent presses and which types nothing),
    // and its symbol as the key trace names it.
    static constexpr const char* Marker = "Control_R";
    static constexpr const char* MarkerSymbol = "symbol 0xffe4,";

private:
    // True once the program has ended (reaped here, its status kept).
    bool Reaped()
    {
        if (FStarted && !FEnded && waitpid(FPid, &FStatus, WNOHANG) == FPid)
            FEnded = true;
        return FEnded;
    }
    // Passes the program's output on until it closes it or the test has done with it.
    void Pass(int Read)
    {
        char Buf[4096];
        for (;;) {
            pollfd Fds[2] = {{Read, POLLIN, 0}, {FStop[0], POLLIN, 0}};
            if (poll(Fds, 2, -1) < 0 && errno != EINTR)
                break;
            // What is there still is passed on before a stop.
            if (!Fds[0].revents) {
                if (Fds[1].revents)
                    break;
                continue;
            }
            const ssize_t N = read(Read, Buf, sizeof Buf);
            if (N <= 0 && !(N < 0 && errno == EINTR))
                break;
            if (N > 0) {
                (void)!write(STDERR_FILENO, Buf, size_t(N));
                std::lock_guard<std::mutex> Lock(FOutputLock);
                FOutput.append(Buf, size_t(N));
            }
        }
        close(Read);
    }

    uitest::TempFolder FTraces;
    std::filesystem::path FTrace;
    int FMarkers = 0;
    pid_t FPid = 0;
    bool FStarted = false;
    bool FEnded = false;
    int FStatus = 0;
    int FStop[2] = {-1, -1};
    mutable std::mutex FOutputLock;
    std::string FOutput;
    std::thread FReader;
};

// The visible window with this title, waited for (five minutes at most), while the program can
// show one: a failure names why it cannot. Asked again and again rather than through xdotool's
// own wait: a search ends with an error when a window it looks at is destroyed meanwhile (those
// of the program run before, or of the window manager).
bool WindowShows(const std::string& Title, Program& P)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!Shell("xdotool search --onlyvisible --name '^" + Title + "$' >/dev/null 2>&1")) {
        if (const std::string Why = P.CannotShow(); !Why.empty()) {
            ADD_FAILURE() << "waiting for the window " << Title << ": " << Why;
            return false;
        }
        if (std::chrono::steady_clock::now() > End) {
            ADD_FAILURE() << "the window " << Title << " did not show";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Waits until no visible window has this title; false when one still has after five minutes.
bool WindowGone(const std::string& Title)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (Shell("xdotool search --onlyvisible --name '^" + Title + "$' >/dev/null 2>&1")) {
        if (std::chrono::steady_clock::now() > End)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The ids of the windows (shown or not) that have this title now, one a line.
std::string WindowsNamed(const std::string& Title)
{
    return uitest::CommandOutput("xdotool search --name '^" + Title + "$' 2>/dev/null");
}

// Waits until the window the window manager names active has this title and is none of the
// windows Before (WindowsNamed as it was: a window the program opened since, not one it has yet to
// close); false when none is after two minutes, or at once when the program can show no window.
bool ActiveWindowIs(const std::string& Title, Program& P, const std::string& Before = "")
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        const std::string Active = uitest::CommandOutput("xdotool getactivewindow 2>/dev/null");
        if (!Active.empty() && ("\n" + Before).find("\n" + Active) == std::string::npos &&
            uitest::CommandOutput("xdotool getwindowname " + Active + " 2>/dev/null") == Title + "\n")
            return true;
        if (const std::string Why = P.CannotShow(); !Why.empty()) {
            ADD_FAILURE() << "waiting for the active window " << Title << ": " << Why;
            return false;
        }
        if (std::chrono::steady_clock::now() > End)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The titles of the visible windows of the X server, for a failure's message.
std::string VisibleWindows()
{
    return uitest::CommandOutput("for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do "
                                 "xdotool getwindowname $w; done");
}

// Waits for the program to end by the keys sent (five minutes at most); when it does not, the
// failure names the windows shown and the focus, and the program is ended.
bool EndsByTheKeys(Program& P, int& Status)
{
    if (P.Ended(std::chrono::seconds(300), Status))
        return true;
    ADD_FAILURE() << "the program is still running; windows shown:\n"
                  << VisibleWindows()
                  << "the focus on: " << uitest::CommandOutput("xdotool getwindowfocus getwindowname 2>&1");
    P.Kill();
    return false;
}

// The prizes a database folder holds, "name=quantity " each, in the order stored.
std::string StoredPrizes(const std::filesystem::path& Folder)
{
    const std::filesystem::path Old = std::filesystem::current_path();
    std::filesystem::current_path(Folder);
    std::string S;
    std::unique_ptr<TDrawStore> Store = CreateDatabaseDrawStore();
    if (Store->Open() != TDrawStore::orOpened) {
        S = "(not opened: " + Store->OpenFailure() + ")";
    } else {
        for (const TPrizeStock& P : Store->ListPrizes())
            S += P.Name + "=" + std::to_string(P.Quantity) + " ";
        Store->Close();
    }
    std::filesystem::current_path(Old);
    return S;
}

// The size of the test's X server's screen (the program's desktop); 0 by 0 when it cannot be read.
TSize DesktopSize()
{
    int Width = 0, Height = 0;
    std::istringstream(uitest::CommandOutput("xdotool getdisplaygeometry 2>/dev/null")) >> Width >> Height;
    return TSize{Width, Height};
}

// Moves the pointer to the middle of the screen.
bool PointerInTheMiddle()
{
    const TSize Size = DesktopSize();
    return Shell("xdotool mousemove --sync " + std::to_string(Size.cx / 2) + " " +
                 std::to_string(Size.cy / 2));
}

// Runs the program in Folder and sends Keys at full speed once its main window shows; the keys
// must end it. Returns false (with the reason recorded) when it did not end by itself.
bool RunWithKeys(const std::filesystem::path& Folder, const Script& Keys)
{
    Program P(Folder);
    EXPECT_TRUE(P.Started());
    if (!P.Started())
        return false;
    if (!WindowShows("Prize Draw Software", P))
        return false;
    // Without a window manager the keys go to the window under the pointer: every window of the
    // program is centred or maximized, so the pointer stays in the middle of the screen.
    EXPECT_TRUE(PointerInTheMiddle());
    EXPECT_TRUE(Shell(Xdotool(Keys)));
    int Status = 0;
    // Generous: a sanitized GTK program on a loaded machine; the keys are all sent by now.
    if (!P.Ended(std::chrono::seconds(300), Status)) {
        ADD_FAILURE() << "the program is still running; windows shown:\n" << VisibleWindows();
        return false;
    }
    EXPECT_TRUE(WIFEXITED(Status)) << Status;
    EXPECT_EQ(WEXITSTATUS(Status), 0);
    EXPECT_EQ(VisibleWindows(), "") << "no window is left open";
    return true;
}

// A window manager on the test's X server for the life of the object (openbox, which moves the
// focus as desktops do: to a window as it maps, back to the one below as it goes; or as the
// configuration file Config sets it), ended and reaped when the test leaves. Started() is false
// when none could be started.
class WindowManager {
public:
    explicit WindowManager(std::string Config = "")
    {
        // What the manager of an earlier test left on the root names a window that is gone, or
        // another program's window that has its number now: the wait below would take it for
        // this manager's, and a window of the program for the active one, before this manager
        // has started.
        Shell("xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null");
        Shell("xprop -root -remove _NET_ACTIVE_WINDOW 2>/dev/null");
        std::string Path = "/usr/bin/openbox", Option = "--config-file";
        std::vector<char*> Argv{Path.data()};
        if (!Config.empty())
            Argv.insert(Argv.end(), {Option.data(), Config.data()});
        Argv.push_back(nullptr);
        if (posix_spawn(&FPid, Path.c_str(), nullptr, nullptr, Argv.data(), environ) != 0)
            return;
        FStarted = true;
        Running = FPid;
        Spent = 0;
        // It runs once it names itself on the root window, and serves requests a moment later.
        const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!Shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'")) {
            if (std::chrono::steady_clock::now() > End || waitpid(FPid, nullptr, WNOHANG) != 0) {
                FStarted = false;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string Why = otherclient::WindowManagerServes();
        EXPECT_EQ(Why, "");
        FStarted = Why.empty();
    }
    ~WindowManager()
    {
        if (Running == FPid)
            Running = 0;
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            kill(FPid, SIGCONT); // a stopped one ends too
            waitpid(FPid, nullptr, 0);
        }
    }
    bool Started() const { return FStarted; }
    // Stops the window manager, or lets it go on: what happens meanwhile waits for it, in order.
    bool Stop() { return FStarted && otherclient::StopOffTheServer(FPid); }
    bool GoOn() { return FStarted && kill(FPid, SIGCONT) == 0; }
    // Whether the window manager of the test has used the processor since this was last asked
    // (its time in user and system mode, as the kernel counts it); false with none running.
    static bool Worked()
    {
        std::ifstream Stat("/proc/" + std::to_string(Running) + "/stat");
        std::string Line;
        if (!Running || !std::getline(Stat, Line) || Line.rfind(')') == std::string::npos)
            return false;
        // The fields after the name (which may hold anything) up to the times: state, then ten
        // more before user time and system time.
        std::istringstream Fields(Line.substr(Line.rfind(')') + 1));
        std::string Skip;
        for (int I = 0; I < 11; ++I)
            Fields >> Skip;
        unsigned long long User = 0, System = 0;
        if (!(Fields >> User >> System))
            return false;
        const bool More = User + System > Spent;
        Spent = User + System;
        return More;
    }

private:
    static inline pid_t Running = 0;
    static inline unsigned long long Spent = 0;
    pid_t FPid = 0;
    bool FStarted = false;
};

// Busy loops while the object lives, so that the program gets a share of a core, as on a loaded
// desktop: two, or one on a machine of two cores or fewer (the rest of a test run goes on beside
// it); DRAWMERE_BUSY_LOOPS sets another count, such as one per core for a harder run.
class BusyCores {
public:
    BusyCores()
    {
        const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
        unsigned Count = std::clamp(Cores - 1, 1u, 2u);
        if (const char* Asked = std::getenv("DRAWMERE_BUSY_LOOPS"))
            Count = unsigned(std::clamp(std::atoi(Asked), 0, 256));
        for (unsigned I = 0; I < Count; ++I)
            Loops.emplace_back([this] {
                volatile unsigned long Spin = 0;
                while (!Done.load(std::memory_order_relaxed))
                    Spin = Spin + 1;
            });
    }
    ~BusyCores()
    {
        Done = true;
        for (std::thread& T : Loops)
            T.join();
    }

private:
    std::atomic<bool> Done{false};
    std::vector<std::thread> Loops;
};

// Keys and text as a typing tool sends them: a step is either keys ("F2", "Return"), text typed
// with "xdotool type", or the marker key, which the reader of the keys is waited for to take
// (Send). Characters of a text outside the keyboard's map (Japanese, an emoji) xdotool gives to a
// spare key code for the press alone, and maps back at once: a reader that comes to the key after
// that reads it by the map as it is then, whatever was typed. A test that types them gives them
// spare key codes of their own first (MapOffTheKeyMap), followed by a marker. Each xdotool
// command waits Delay milliseconds between its keys.
struct Typed {
    bool IsText;
    std::string What;
    bool IsMarker = false;
};
using Typing = std::vector<Typed>;

Typing Keys(const Script& S)
{
    Typing T;
    for (const std::string& K : S)
        T.push_back({false, K});
    return T;
}

Typing Type(const std::string& Text)
{
    return {{true, Text}};
}

Typing Marker()
{
    return {{false, Program::Marker, true}};
}

Typing operator+(Typing A, const Typing& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// Runs a command that may change the keyboard's map (a layout loaded, xmodmap, or xdotool typing
// a character the map lacks through a spare key code); when it did, returns once the window
// manager has caught up with the change. A window manager that reads the whole map anew and grabs
// its keys again after each change falls far behind on a loaded machine: the program's windows,
// which it maps, would wait for it behind the keys sent meanwhile. False when the command failed
// or the window manager did not catch up, or stopped working before it did (the reason recorded).
bool KeyMapShell(const std::string& Command)
{
    std::string Why;
    const bool Done =
        otherclient::ThenWindowManagerCaughtUp([&] { return Shell(Command); }, &Why, WindowManager::Worked);
    EXPECT_EQ(Why, "") << "after " << Command;
    return Done;
}

// Gives every character of Text and symbol of Symbols outside the keyboard's map a spare key code
// of its own (kept while Keys lives), once the window manager has caught up with the change; false, the
// reason recorded, when it could not.
bool MapOffTheKeyMap(otherclient::SpareKeys& Keys, const std::string& Text,
                     const std::vector<std::string>& Symbols = {})
{
    std::string Why;
    const bool Done = otherclient::ThenWindowManagerCaughtUp(
        [&] {
            Why = Keys.Map(Text, Symbols);
            return Why.empty();
        },
        &Why, WindowManager::Worked);
    EXPECT_EQ(Why, "") << "mapping the characters of " << Text;
    return Done;
}

// Sends the steps; the delay of each xdotool command is drawn from Delays; a step that changed
// the key map is followed by the window manager catching up (KeyMapShell); a marker by Marked,
// which waits until the reader of the keys has taken it.
bool Send(const Typing& T, const std::function<int()>& Delays, const std::function<bool()>& Marked = nullptr)
{
    for (size_t I = 0; I < T.size();) {
        const int Delay = Delays();
        std::string Command;
        if (T[I].IsMarker) {
            EXPECT_TRUE(Marked) << "a marker with nothing to wait for it";
            if (!Marked || !Shell("xdotool key " + T[I].What) || !Marked())
                return false;
            ++I;
            continue;
        }
        if (T[I].IsText) {
            std::string Quoted;
            for (char C : T[I].What)
                Quoted += C == '\'' ? std::string("'\\''") : std::string(1, C);
            Command = "xdotool type --delay " + std::to_string(Delay) + " -- '" + Quoted + "'";
            ++I;
        } else {
            Command = "xdotool key --delay " + std::to_string(Delay);
            for (; I < T.size() && !T[I].IsText && !T[I].IsMarker; ++I) {
                Parse(T[I].What);
                Command += " " + T[I].What;
            }
        }
        if (!KeyMapShell(Command))
            return false;
    }
    return true;
}

// Exits from the main window: F12, then Yes (F4) to "Exit program?".
const Script Exit = {"F12", "F4"};

// The characters (code points) of a UTF-8 text.
std::u32string CodePoints(const std::string& Text)
{
    std::u32string Out;
    for (size_t I = 0; I < Text.size();) {
        const unsigned char Lead = static_cast<unsigned char>(Text[I]);
        const int Length = Lead < 0x80 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
        char32_t C = Length == 1 ? Lead : Lead & (0x3F >> (Length - 1));
        for (int K = 1; K < Length && I + size_t(K) < Text.size(); ++K)
            C = (C << 6) | (static_cast<unsigned char>(Text[I + size_t(K)]) & 0x3F);
        Out += C;
        I += size_t(Length);
    }
    return Out;
}

// A plain GTK entry in a program of its own (the backend's test peer) under the test's window
// manager, ended when the object goes: the reference of the typing tests, fed the same keys in
// the same run. What it cannot take of keys typed (keys typed through a key code remapped for a
// moment, read by the map the program has when it comes to them) no GTK program takes. Made
// before the program starts: shown while it runs, its window would take the focus, and the
// program's keys.
class EntryPeer {
public:
    explicit EntryPeer(int Left = 600, int Top = 100)
        : Files("drawmere-entry"), Out(Files.Path() / "entry.txt")
    {
        std::string Path = DRAWMERE_ENTRY_PEER, Mode = "entry", X = std::to_string(Left),
                    Y = std::to_string(Top), File = Out.string();
        char* Argv[] = {Path.data(), Mode.data(), X.data(), Y.data(), File.data(), nullptr};
        Started = posix_spawn(&Pid, Path.c_str(), nullptr, nullptr, Argv, environ) == 0;
    }
    ~EntryPeer()
    {
        if (Started) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
    }
    EntryPeer(const EntryPeer&) = delete;
    EntryPeer& operator=(const EntryPeer&) = delete;

    // Brings the entry forward, types a marker ('|') and waits for it, so that the entry has read
    // every change of the key map made before, empties it, sends T with the delays drawn from
    // Delays and a '.' after it, and returns what the entry holds before that '.'; nullopt, the
    // reason recorded, when a wait (two minutes at most each) did not end.
    std::optional<std::string> Takes(const Typing& T, const std::function<int()>& Delays)
    {
        if (!Ready(Delays) || !Send(T, Delays))
            return std::nullopt;
        return TakenSinceReady(Delays);
    }
    // Brings the entry forward, types a marker ('|'), waits for it and empties the entry; false,
    // the reason recorded, when a wait did not end.
    bool Ready(const std::function<int()>& Delays)
    {
        return Started && Until([&] { return Said().has_value(); }, "the entry's window shown") &&
               Forward() && Send(Type("|"), Delays) &&
               Until([&] { return Said().value_or("").ends_with('|'); }, "the marker typed in the entry") &&
               Shell("xdotool key ctrl+a BackSpace") &&
               Until([&] { return Said() == std::string(); }, "the entry emptied");
    }
    // Brings the entry forward again, types a '.' and returns what the entry took since Ready
    // before it; nullopt, the reason recorded, when a wait did not end.
    std::optional<std::string> TakenSinceReady(const std::function<int()>& Delays)
    {
        if (!Forward() || !Send(Type("."), Delays) ||
            !Until([&] { return Said().value_or("").ends_with('.'); },
                   "the '.' typed after the keys in the entry"))
            return std::nullopt;
        const std::string Text = *Said();
        return Text.substr(0, Text.size() - 1);
    }

    // With no window manager, where keys go to the window under the pointer: types a marker ('|')
    // with the pointer over the entry and waits for it, empties the entry, runs Elsewhere (keys
    // typed where the entry is to take none), then types a '.' with the pointer over the entry
    // again and returns what the entry holds before it; nullopt, the reason recorded, when
    // Elsewhere failed or a wait (two minutes at most each) did not end.
    std::optional<std::string> TakesOf(const std::function<bool()>& Elsewhere)
    {
        const std::string Over = "xdotool search --name '^Entry peer$' mousemove --sync --window %1 120 40";
        const auto None = [] { return 0; };
        if (!Started || !Until([&] { return Said().has_value(); }, "the entry's window shown") ||
            !Shell(Over) || !Send(Type("|"), None) ||
            !Until([&] { return Said().value_or("").ends_with('|'); }, "the marker typed in the entry") ||
            !Shell("xdotool key ctrl+a BackSpace") ||
            !Until([&] { return Said() == std::string(); }, "the entry emptied"))
            return std::nullopt;
        if (!Elsewhere() || !Shell(Over) || !Send(Type("."), None) ||
            !Until([&] { return Said().value_or("").ends_with('.'); },
                   "the '.' typed after the keys in the entry"))
            return std::nullopt;
        const std::string Text = *Said();
        return Text.substr(0, Text.size() - 1);
    }

    // What the entry of the peer's second window holds (F2 typed into the entry shows it), or
    // nullopt before the peer has asked for it to be shown.
    std::optional<std::string> Second() const
    {
        std::ifstream In(Out.string() + ".2", std::ios::binary);
        if (!In)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(In), {});
    }
    // Waits (two minutes at most, asked again and again) until Holds; false, recorded with What,
    // when it did not, or at once when the entry's program ended.
    template <typename F> bool Until(F Holds, const char* What)
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!Holds()) {
            if (waitpid(Pid, nullptr, WNOHANG) == Pid) {
                Started = false;
                ADD_FAILURE() << "the entry's program ended waiting for " << What;
                return false;
            }
            if (std::chrono::steady_clock::now() > End) {
                ADD_FAILURE() << "waited two minutes for " << What << "; the entry holds \""
                              << Said().value_or("(nothing)") << "\"";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    // The entry's window made the active one by the window manager (brought back when minimised).
    bool Forward()
    {
        return Until(
            [] {
                Shell("xdotool search --name '^Entry peer$' windowactivate >/dev/null 2>&1");
                return uitest::CommandOutput("xdotool getactivewindow getwindowname 2>/dev/null") ==
                       "Entry peer\n";
            },
            "the entry active");
    }
    std::optional<std::string> Said() const
    {
        std::ifstream In(Out, std::ios::binary);
        if (!In)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(In), {});
    }

    uitest::TempFolder Files;
    std::filesystem::path Out;
    pid_t Pid = 0;
    bool Started = false;
};

class NewcomerDesktop : public ::testing::Test, protected uitest::IdleSteps {
protected:
    // One folder for the program's database in every test: this process reads the database
    // too, and its database engine keeps the folder of the first database it opened.
    static void SetUpTestSuite() { TheFolder = std::make_unique<uitest::TempFolder>("drawmere-desktop"); }
    static void TearDownTestSuite() { TheFolder.reset(); }
    void SetUp() override
    {
        if (!uitest::HaveCommand("xdotool"))
            GTEST_FAIL() << "scripts/install-deps installs xdotool";
        // Each key sent is pressed once, however long the typing tool waits for its turn.
        ASSERT_TRUE(otherclient::KeysNeverRepeat());
        // Each test starts with no database.
        for (const auto& Entry : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove_all(Entry.path());
    }
    static const std::filesystem::path& Folder() { return TheFolder->Path(); }

private:
    static inline std::unique_ptr<uitest::TempFolder> TheFolder;
};

} // namespace

// Prizes typed through the editor, a refused quantity's message and the list opening and
// closing, every key sent with no delay, the first ones before the windows they are meant for
// have opened.
TEST_F(NewcomerDesktop, KeysTypedAtFullSpeedStoreEveryPrize)
{
    const Script Keys =
        Script{"F2", "F2"} + Text("LampK") + Script{"Return"} + Text("42") + Script{"Return", "Return"} +
        Script{"F2"} + Text("MsgA") + Script{"Return"} + Text("abc") + Script{"Return", "Return"} +
        Script{"F4"} + Text("3") + Script{"F4"} + // the message closed, mended
        Script{"F2"} + Text("Hat Box") + Script{"Return"} + Text(" 7 ") + Script{"F4"} + // blanks around
        Script{"F2", "ctrl+Return", "ctrl+j"} + Text("Cup") + Script{"Tab"} + Text("5") + Script{"F4"} +
        Script{"ctrl+End", "F4", "Escape"} + // asked about Cup, answered No
        Script{"Escape"} + Exit;
    ASSERT_TRUE(RunWithKeys(Folder(), Keys));
    EXPECT_EQ(StoredPrizes(Folder()), "LampK=42 MsgA=3 Hat Box=7 Cup=5 ");
}

// A Shift held while a window of the program opens and takes the focus from another is still
// held for the key pressed in the new window: the capital is typed.
TEST_F(NewcomerDesktop, ShiftHeldWhileAWindowOpensStaysHeld)
{
    Program P(Folder());
    ASSERT_TRUE(P.Started());
    ASSERT_TRUE(WindowShows("Prize Draw Software", P));
    ASSERT_TRUE(PointerInTheMiddle());
    ASSERT_TRUE(Shell("xdotool key F2"));
    ASSERT_TRUE(WindowShows("Prize Listing", P));
    ASSERT_TRUE(Shell("xdotool key F2 keydown shift"));
    ASSERT_TRUE(WindowShows("Prize Record", P));
    // The desktop's focus moves as a window manager moves it: to the list, and back to the
    // editor (the program keeps the editor active, as it is modal).
    ASSERT_TRUE(Shell("xdotool search --onlyvisible --name '^Prize Listing$' windowfocus --sync"));
    ASSERT_TRUE(Shell("xdotool search --onlyvisible --name '^Prize Record$' windowfocus --sync"));
    ASSERT_TRUE(Shell("xdotool key l keyup shift && " + Xdotool(Text("amp") + Script{"F4"})));
    // The list stores and commits the prize when the editor closes; the program is ended then
    // (the desktop's focus went with the editor's window, so further keys would go nowhere).
    ASSERT_TRUE(WindowGone("Prize Record")) << VisibleWindows();
    P.Kill();
    EXPECT_EQ(StoredPrizes(Folder()), "Lamp=1 ");
}

// The navigation keys of the prize list with and without Ctrl and Shift, each followed by
// Delete answered Yes: on the desktop the same prizes go as headless, where the list's own tests
// say which (with Ctrl none but the one the cursor lands on).
TEST_F(NewcomerDesktop, NavigationKeysDeleteWhatTheyDoHeadless)
{
    const Script Delete = {"F4", "F4"};
    const Script Navigation = Script{"ctrl+End"} + Delete + Script{"ctrl+Home"} + Delete +
                              Script{"Down", "ctrl+Down"} + Delete + Script{"ctrl+Page_Down"} + Delete +
                              Script{"ctrl+Page_Up", "Page_Down", "ctrl+Up"} + Delete +
                              Script{"ctrl+Home", "shift+Down"} + Delete + Script{"ctrl+End", "Up"} + Delete;
    std::vector<std::pair<std::string, Integer>> Seed;
    for (int I = 1; I <= 60; ++I)
        Seed.emplace_back("Seed prize " + std::to_string(I), I);

    // The desktop: the program over its database, seeded first.
    {
        const std::filesystem::path Old = std::filesystem::current_path();
        std::filesystem::current_path(Folder());
        std::unique_ptr<TDrawStore> Store = CreateDatabaseDrawStore();
        ASSERT_EQ(Store->Open(), TDrawStore::orOpened) << Store->OpenFailure();
        for (const auto& [Name, Quantity] : Seed)
            Store->InsertPrize(Name, Quantity);
        Store->Commit();
        Store->Close();
        std::filesystem::current_path(Old);
    }
    ASSERT_TRUE(RunWithKeys(Folder(), Script{"F2"} + Navigation + Script{"Escape"} + Exit));
    const std::string Desktop = StoredPrizes(Folder());
    // Headless (after the desktop, whose database this process reads first): the list's window
    // over a store in memory, the same keys queued at once, on a screen of the desktop's size: the
    // list fills the screen, and the rows a page holds (which the paging keys move by) follow
    // its height.
    std::string Headless;
    {
        const TSize Size = DesktopSize();
        ASSERT_GT(Size.cx, 0) << "the X server's screen size could not be read";
        uitest::Start(Size);
        auto Memory = std::make_unique<TMemoryDrawStore>();
        for (const auto& [Name, Quantity] : Seed)
            Memory->AddPrize(Name, Quantity);
        TMemoryDrawStore* Store = Memory.get();
        SetDrawStore(std::move(Memory));
        // Keys that went astray would leave a window waiting: it is closed, and the test fails.
        Application->OnIdle = [this](TObject*, bool& Done) { RunNextStep(Done); };
        auto* L = New<TRewardListForm>(Application);
        Post(Navigation + Script{"Escape"});
        L->ShowModal();
        L->Free();
        Application->OnIdle = nullptr;
        for (const TPrizeStock& P : Store->Committed.Prizes)
            Headless += P.Name + "=" + std::to_string(P.Quantity) + " ";
        SetDrawStore(nullptr);
    }

    EXPECT_EQ(Desktop, Headless);
}

// A typing tool on a loaded desktop under a window manager: prizes whose names hold characters no
// key of the keyboard has (Japanese, Chinese, an emoji, accented letters) typed into the editor
// through every window the list opens and closes (the editor, a refused quantity's message, the
// question before a delete, the exit question), with busy loops beside it; at full speed, at 15 ms
// between keys and at a person's speed (60 to 150 ms, drawn anew for each command). What is stored
// is what was typed, and the program ends by the keys alone. The characters off the key map are
// given spare key codes of their own once the main window shows (as a user's layout has them),
// and the program has taken a marker key typed after that before the prizes are typed. One round
// of the three speeds, or DRAWMERE_TYPING_RUNS rounds.
TEST_F(NewcomerDesktop, TypingToolUnderAWindowManagerStoresWhatWasTyped)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    const Typing Prizes = Keys({"F2", "F2"}) + Type("Camera カメラ") + Keys({"Return"}) + Type("3") +
                          Keys({"F4"}) + Keys({"F2"}) + Type("Cup 杯子") + Keys({"Return"}) + Type("x1") +
                          Keys({"F4", "F4"}) + // refused
                          Type("12") + Keys({"F4"}) + Keys({"F2"}) + Type("Star ⭐ ñüï") + Keys({"Tab"}) +
                          Type("5") + Keys({"F4"}) + Keys({"ctrl+Home", "F3", "End"}) + Type(" レンズ") +
                          Keys({"F4"}) +                       // the first renamed
                          Keys({"ctrl+End", "F4", "Escape"}) + // the delete answered No
                          Keys({"Escape"}) + Keys(Exit);
    const std::string Stored = "Camera カメラ レンズ=3 Cup 杯子=12 Star ⭐ ñüï=5 ";
    const unsigned Seed = unsigned(std::random_device{}());
    std::mt19937 Random(Seed);
    const int Runs =
        std::getenv("DRAWMERE_TYPING_RUNS") ? std::max(1, std::atoi(std::getenv("DRAWMERE_TYPING_RUNS"))) : 1;
    // The delay between keys: a fixed one, or drawn from 60 to 150 ms (-1).
    for (int Run = 0; Run < Runs; ++Run) {
        for (const int Speed : {0, 15, -1}) {
            SCOPED_TRACE((Speed < 0 ? std::string("60 to 150") : std::to_string(Speed)) + " ms, seed " +
                         std::to_string(Seed) + ", run " + std::to_string(Run));
            for (const auto& Entry : std::filesystem::directory_iterator(Folder()))
                std::filesystem::remove_all(Entry.path());
            otherclient::SpareKeys Spare;
            Program P(Folder());
            ASSERT_TRUE(P.Started());
            ASSERT_TRUE(WindowShows("Prize Draw Software", P));
            ASSERT_TRUE(MapOffTheKeyMap(Spare, Stored));
            {
                BusyCores Load;
                ASSERT_TRUE(Send(
                    Marker() + Prizes, [&] { return Speed < 0 ? int(Random() % 91) + 60 : Speed; },
                    [&P] { return P.TookTheMarker(); }));
                int Status = 0;
                if (EndsByTheKeys(P, Status))
                    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
            }
            EXPECT_EQ(StoredPrizes(Folder()), Stored);
        }
    }
}

// A typing tool sends a prize's long name in one burst at full speed, on a quiet machine and with
// busy loops beside the program: letters of the keyboard's map and characters outside it (given to
// a spare key code for the press alone), doubled ones among both; three hundred characters, or
// DRAWMERE_BURST_CHARACTERS (a thousand and more by hand). The name stored holds every character a
// plain GTK entry takes of the same burst in the same run: the whole name, both. The characters
// off the key map are given spare key codes of their own before the burst, and a marker key typed
// after that is waited for in the program and in the entry.
TEST_F(NewcomerDesktop, ALongBurstOfTypedCharactersIsStoredAsAGtkEntryTakesIt)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    const std::vector<std::string> Words = {"inner", "коффее", "カメラ", "ballroom", "ааб", "℃℃", "seed"};
    std::string Name;
    // The characters of Name: every byte but those that go on a character.
    const auto Characters = [&] {
        return std::count_if(Name.begin(), Name.end(), [](char C) { return (C & 0xC0) != 0x80; });
    };
    const long Wanted = std::getenv("DRAWMERE_BURST_CHARACTERS")
                            ? std::max(1, std::atoi(std::getenv("DRAWMERE_BURST_CHARACTERS")))
                            : 300;
    for (std::size_t I = 0; Characters() < Wanted; ++I)
        Name += (Name.empty() ? "" : " ") + Words[I % Words.size()];
    for (const bool Loaded : {false, true}) {
        SCOPED_TRACE(Loaded ? "loaded" : "quiet");
        for (const auto& Entry : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove_all(Entry.path());
        std::optional<BusyCores> Load;
        if (Loaded)
            Load.emplace();
        otherclient::SpareKeys Spare;
        {
            Program P(Folder());
            ASSERT_TRUE(P.Started());
            ASSERT_TRUE(WindowShows("Prize Draw Software", P));
            ASSERT_TRUE(Send(Keys({"F2", "F2"}), [] { return 0; }));
            ASSERT_TRUE(MapOffTheKeyMap(Spare, Name));
            ASSERT_TRUE(Send(
                Marker() + Type(Name) + Keys({"Tab", "4", "F4", "Escape"}) + Keys(Exit), [] { return 0; },
                [&P] { return P.TookTheMarker(); }));
            int Status = 0;
            EndsByTheKeys(P, Status);
        }
        std::string Ours = StoredPrizes(Folder());
        ASSERT_TRUE(Ours.ends_with("=4 ")) << Ours;
        Ours.resize(Ours.size() - 3);
        const std::optional<std::string> Theirs = EntryPeer().Takes(Type(Name), [] { return 0; });
        ASSERT_TRUE(Theirs.has_value());
        EXPECT_EQ(Ours, Name);
        EXPECT_EQ(*Theirs, Name);
        std::fprintf(stderr, "a burst of %ld characters, %s: the program took %ld, the entry %ld\n", Wanted,
                     Loaded ? "loaded" : "quiet", long(CodePoints(Ours).size()),
                     long(CodePoints(*Theirs).size()));
    }
}

// Keys typed into another program's window, made active by the window manager while the editor
// is open, are that program's: the prize stored holds only what was typed into the editor, before
// and after. Once, or DRAWMERE_INTRUDER_RUNS times.
TEST_F(NewcomerDesktop, KeysTypedIntoAnotherClientsWindowStayThere)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop") || !uitest::HaveCommand("xmessage"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    const int Runs = std::getenv("DRAWMERE_INTRUDER_RUNS")
                         ? std::max(1, std::atoi(std::getenv("DRAWMERE_INTRUDER_RUNS")))
                         : 1;
    for (int Run = 0; Run < Runs; ++Run) {
        SCOPED_TRACE("run " + std::to_string(Run));
        for (const auto& Entry : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove_all(Entry.path());
        Program P(Folder());
        ASSERT_TRUE(P.Started());
        ASSERT_TRUE(WindowShows("Prize Draw Software", P));
        ASSERT_TRUE(Send(Keys({"F2", "F2"}) + Type("ab"), [] { return 0; }));
        // The editor those keys open shows first: a window of ours mapped after the other
        // program's takes the focus from it (the window manager gives the focus to a window as
        // it maps), and the keys typed then are ours.
        ASSERT_TRUE(ActiveWindowIs("Prize Record", P)) << VisibleWindows();
        // The other program's window shows over the editor and takes the focus; what is typed
        // goes to it until it is killed and the editor is active again.
        ASSERT_TRUE(Shell("xmessage -title Intruder hi >/dev/null 2>&1 &"));
        ASSERT_TRUE(ActiveWindowIs("Intruder", P)) << VisibleWindows();
        ASSERT_TRUE(Send(Type("secret"), [] { return 0; }));
        ASSERT_TRUE(Shell("xdotool search --onlyvisible --name '^Intruder$' windowkill"));
        ASSERT_TRUE(ActiveWindowIs("Prize Record", P)) << VisibleWindows();
        ASSERT_TRUE(Send(Type("cd") + Keys({"Tab"}) + Type("4") + Keys({"F4", "Escape"}) + Keys(Exit),
                         [] { return 0; }));
        int Status = 0;
        if (!P.Ended(std::chrono::seconds(300), Status)) {
            ADD_FAILURE() << "the program is still running; windows shown:\n" << VisibleWindows();
            P.Kill();
        }
        EXPECT_EQ(StoredPrizes(Folder()), "abcd=4 ");
    }
}

namespace {

// One step of a probe: keys through Send, or a shell command run as it comes (a layout change,
// a key held down, a window of another client).
// A shell command that waits until Condition (a shell command) succeeds, two minutes at most by
// the clock, however long each look takes on a loaded machine; when it has not by then, it fails
// and says that What did not come to pass.
std::string Await(const std::string& Condition, const std::string& What)
{
    return "(end=$(($(date +%s) + 120)); until " + Condition +
           "; do if [ $(date +%s) -ge $end ]; then echo \"" + What +
           ": not so after two minutes\" >&2; exit 1; fi; sleep 0.05; done)";
}

const std::string NoneActive = Await("xprop -root _NET_ACTIVE_WINDOW | grep -q '# 0x0$'", "no window active");
const std::string EditorActive =
    Await("xdotool getactivewindow getwindowname 2>/dev/null | grep -qx 'Prize Record'", "the editor active");

// The window manager's state, for a failure's message.
std::string DesktopState()
{
    return uitest::CommandOutput(
               "xprop -root _NET_ACTIVE_WINDOW _NET_SHOWING_DESKTOP _NET_CURRENT_DESKTOP 2>&1") +
           "windows shown:\n" + VisibleWindows();
}

// Whether the window manager shows the desktop, or another desktop than the first (its state,
// empty when neither).
std::string AwayFromTheEditor()
{
    const std::string State =
        uitest::CommandOutput("xprop -root _NET_SHOWING_DESKTOP _NET_CURRENT_DESKTOP 2>/dev/null");
    return State.find("_NET_SHOWING_DESKTOP(CARDINAL) = 1") != std::string::npos ||
                   State.find("_NET_CURRENT_DESKTOP(CARDINAL) = 0") == std::string::npos
               ? State
               : "";
}

// The window manager's key Away pressed while the editor is active, waited for until the
// manager has taken the focus off the editor (Meanwhile, a shell command, run then), and its key
// Back pressed until the editor is active again. The program may bring the editor back itself
// (a window it shows ends the desktop shown): Back is pressed only while the desktop is shown or
// another one chosen, and again when that stays so, so that a press crossing the program's own
// return (which shows the desktop anew) is made good. False, the reason recorded, when the editor
// is not active, or not again, within two minutes.
bool AwayAndBack(const std::string& Away, const std::string& Back, const std::string& Meanwhile = "")
{
    if (!Shell(EditorActive)) {
        ADD_FAILURE() << "the editor is not active before " << Away << "; " << DesktopState();
        return false;
    }
    const std::string Editor =
        uitest::CommandOutput("xdotool search --onlyvisible --name '^Prize Record$' | head -n 1");
    if (Editor.empty()) {
        ADD_FAILURE() << "no editor shows; " << DesktopState();
        return false;
    }
    if (const std::string Why =
            otherclient::FocusLeaves(std::stoul(Editor), [&] { return Shell("xdotool key " + Away); });
        !Why.empty()) {
        ADD_FAILURE() << Away << ": " << Why << "; " << DesktopState();
        return false;
    }
    if (!Meanwhile.empty() && !Shell(Meanwhile)) {
        ADD_FAILURE() << Meanwhile << " failed";
        return false;
    }
    const auto Active = [] {
        return uitest::CommandOutput("xdotool getactivewindow getwindowname 2>/dev/null") == "Prize Record\n";
    };
    // The windows under the editor, which take the keys once it closes. The window manager may
    // bring the editor back alone and leave them minimised, as it does with any program's windows:
    // keys typed then reach no window of the program, as they reach none of a plain GTK program's.
    // A person brings them back from the task list; so does the test.
    const auto Minimised = [] {
        std::vector<std::string> Titles;
        for (const char* Title : {"Prize Draw Software", "Prize Listing"})
            if (!Shell(std::string("xdotool search --onlyvisible --name '^") + Title + "$' >/dev/null 2>&1"))
                Titles.push_back(Title);
        return Titles;
    };
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!Active() || !Minimised().empty()) {
        if (std::chrono::steady_clock::now() > End) {
            ADD_FAILURE() << "the editor is not active again, over the windows under it, two minutes after "
                          << Away << "; " << DesktopState();
            return false;
        }
        if (const std::vector<std::string> Titles = Minimised();
            !Titles.empty() && AwayFromTheEditor().empty()) {
            // Each brought back, the editor last: the program gives the focus of a window its
            // modal editor disables to the editor.
            for (const std::string& Title : Titles)
                Shell("xdotool search --name '^" + Title + "$' windowactivate 2>/dev/null");
            Shell("xdotool search --onlyvisible --name '^Prize Record$' windowactivate 2>/dev/null");
            const auto Acted = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < Acted && !Minimised().empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else if (const std::string State = AwayFromTheEditor(); !State.empty()) {
            if (!Shell("xdotool key " + Back)) {
                ADD_FAILURE() << "xdotool key " << Back << " failed";
                return false;
            }
            // Until the manager has acted on it (twenty seconds at most, then pressed again).
            const auto Acted = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < Acted && AwayFromTheEditor() == State && !Active())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return true;
}

struct Step {
    Typing Keys;
    std::string Command;
    // Then, in the test's own code: false (its reason recorded) ends the run.
    std::function<bool()> Then = nullptr;
};

// Runs the program under a window manager in the test's folder, sends the steps with Delay ms
// between keys (each marker waited for until the program has taken it) and waits for it to end
// by the keys; false when it did not.
bool RunSteps(const std::filesystem::path& Folder, const std::vector<Step>& Steps, int Delay)
{
    Program P(Folder);
    EXPECT_TRUE(P.Started());
    if (!P.Started() || !WindowShows("Prize Draw Software", P))
        return false;
    for (const Step& S : Steps) {
        if (!S.Keys.empty())
            EXPECT_TRUE(Send(
                S.Keys, [Delay] { return Delay; }, [&P] { return P.TookTheMarker(); }));
        if (!S.Command.empty())
            EXPECT_TRUE(KeyMapShell(S.Command)) << S.Command;
        if (S.Then && !S.Then()) {
            P.Kill();
            return false;
        }
    }
    int Status = 0;
    if (!P.Ended(std::chrono::seconds(300), Status)) {
        ADD_FAILURE() << "the program is still running; windows shown:\n" << VisibleWindows();
        P.Kill();
        return false;
    }
    return true;
}

} // namespace

// Names a typing tool sends through spare key codes, typed into the editor under a window manager
// at full speed and at 15 ms a key, on a quiet and on a loaded machine: each prize stored holds
// every character a plain GTK entry takes of the same keys in the same run: the whole name, both.
// The names go in groups whose characters off the key map fit the spare key codes together: for
// each group one GTK entry, and on a quiet and on a loaded machine one program that stores a
// prize for each name at each speed (a case letter of the key map, then the name), the entry
// then taking each name at each speed in turn. The group's characters off the key map are given
// spare key codes of their own as the first program's list opens (as a user's layout has them),
// and a marker key typed after that is waited for in the program and in the entry before the
// names: each reads every key of them by that map. (A typing tool that maps a spare key code for
// each key and back at once races the reader, which names the key by the map it has when it comes
// to it.)
TEST_F(NewcomerDesktop, TypedNamesOutsideTheKeyMapAreStoredAsAGtkEntryTakesThem)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    const char* Only = std::getenv("DRAWMERE_PROBE_CASE");
    const std::vector<std::string> Names = {
        "ÀÉÎÕÜ ÑÇ",                   // capitals: a shifted level of the spare key
        "ああああ",                   // one character again and again on the same spare key
        "aカbキcクdケeコ",            // in the key map and outside it in turn
        "𝔸𝔹 😀😀 🎉",                    // outside the basic plane, repeated
        "一二三四五六七八九十百千万", // a long run of distinct characters
        "e\xcc\x81 n\xcc\x83",        // combining accents
        "«»¿¡ €£¥ §¶",                // signs of Latin-1 and beyond
    };
    // The names in groups, in their order, each group's characters off the key map fitting the
    // spare key codes together.
    std::vector<std::vector<size_t>> Groups;
    {
        const otherclient::SpareKeys Probe;
        std::string Together;
        for (size_t I = 0; I < Names.size(); ++I) {
            if (Only && std::atoi(Only) != int(I))
                continue;
            ASSERT_TRUE(Probe.Fits(Names[I])) << Names[I] << " alone has more characters off the key map "
                                              << "than there are spare key codes";
            if (Groups.empty() || !Probe.Fits(Together + Names[I])) {
                Groups.emplace_back();
                Together.clear();
            }
            Groups.back().push_back(I);
            Together += Names[I];
        }
    }
    const int Delays[] = {0, 15};
    for (const std::vector<size_t>& Group : Groups) {
        std::string Along, Typed;
        for (const size_t I : Group) {
            Along += (Along.empty() ? "" : ", ") + Names[I];
            Typed += Names[I];
        }
        SCOPED_TRACE(Along);
        otherclient::SpareKeys Spare;
        // Shown before the program, whose main window then takes the focus.
        EntryPeer Entry;
        ASSERT_TRUE(Entry.Ready([] { return 0; }));
        for (const bool Loaded : {false, true}) {
            SCOPED_TRACE(Loaded ? "loaded" : "quiet");
            std::optional<BusyCores> Load;
            if (Loaded)
                Load.emplace();
            for (const auto& Left : std::filesystem::directory_iterator(Folder()))
                std::filesystem::remove_all(Left.path());
            // Each name after a case letter of the key map (a to g at full speed, h to n at 15
            // ms), so that a name the program took none of is still stored, and the program
            // ends by the keys.
            std::string Wanted;
            {
                Program P(Folder());
                ASSERT_TRUE(P.Started());
                ASSERT_TRUE(WindowShows("Prize Draw Software", P));
                ASSERT_TRUE(Send(Keys({"F2"}), [] { return 0; }));
                ASSERT_TRUE(MapOffTheKeyMap(Spare, Typed));
                ASSERT_TRUE(Send(
                    Marker(), [] { return 0; }, [&P] { return P.TookTheMarker(); }));
                for (size_t D = 0; D < std::size(Delays); ++D) {
                    Typing Prizes;
                    for (const size_t I : Group) {
                        const std::string Letter(1, char('a' + D * Names.size() + I));
                        Prizes = Prizes + Keys({"F2"}) + Type(Letter + Names[I]) + Keys({"Tab"}) + Type("4") +
                                 Keys({"F4"});
                        Wanted += Letter + Names[I] + "=4 ";
                    }
                    ASSERT_TRUE(Send(Prizes, [&] { return Delays[D]; }));
                }
                ASSERT_TRUE(Send(Keys({"Escape"}) + Keys(Exit), [] { return 0; }));
                int Status = 0;
                EndsByTheKeys(P, Status);
            }
            EXPECT_EQ(StoredPrizes(Folder()), Wanted);
            for (const int Delay : Delays)
                for (const size_t I : Group) {
                    SCOPED_TRACE("the GTK entry, " + Names[I] + " at " + std::to_string(Delay) + " ms");
                    const std::optional<std::string> Theirs =
                        Entry.Takes(Type(Names[I]), [Delay] { return Delay; });
                    ASSERT_TRUE(Theirs.has_value());
                    EXPECT_EQ(*Theirs, Names[I]);
                }
        }
    }
}

// The windows the program opens as it starts, under a window manager with busy loops beside it,
// each key sent once the window it is meant for shows (as a person waits for it): the prize list
// opened by the first key as the main window shows (the window manager gives the main window the
// focus while the list opens over it), the list reopened after it closed, and the message a second
// copy shows over its main window as it starts. Every key reaches its window: the prizes typed
// are stored, and the message closes by its key. One round, or DRAWMERE_START_RUNS rounds.
TEST_F(NewcomerDesktop, KeysReachTheWindowsTheProgramOpensAsItStarts)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    const int Runs =
        std::getenv("DRAWMERE_START_RUNS") ? std::max(1, std::atoi(std::getenv("DRAWMERE_START_RUNS"))) : 1;
    // Sends Keys once the window Title shows; false when it did not.
    const auto Into = [](const char* Title, const Typing& Keys, Program& P) {
        return WindowShows(Title, P) && Send(Keys, [] { return 0; });
    };
    for (int Run = 0; Run < Runs; ++Run) {
        SCOPED_TRACE("run " + std::to_string(Run));
        BusyCores Load;
        for (const auto& Entry : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove_all(Entry.path());
        {
            Program P(Folder());
            ASSERT_TRUE(P.Started());
            ASSERT_TRUE(Into("Prize Draw Software", Keys({"F2"}), P));
            ASSERT_TRUE(Into("Prize Listing", Keys({"F2"}), P));
            ASSERT_TRUE(Into("Prize Record", Type("Start") + Keys({"Tab", "4", "F4", "Escape"}), P));
            ASSERT_TRUE(WindowGone("Prize Listing")) << VisibleWindows();
            ASSERT_TRUE(Into("Prize Draw Software", Keys({"F2"}), P));
            ASSERT_TRUE(Into("Prize Listing", Keys({"F2"}), P));
            ASSERT_TRUE(
                Into("Prize Record", Type("Again") + Keys({"Tab", "5", "F4", "Escape"}) + Keys(Exit), P));
            int Status = 0;
            EndsByTheKeys(P, Status);
        }
        EXPECT_EQ(StoredPrizes(Folder()), "Start=4 Again=5 ");
        // A second copy: the running copy's lock is held here.
        const int Lock =
            ::open((Folder() / InstanceLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(Lock, 0);
        ASSERT_EQ(::flock(Lock, LOCK_EX | LOCK_NB), 0);
        {
            Program P(Folder());
            ASSERT_TRUE(P.Started());
            EXPECT_TRUE(Into("Message Box", Keys({"F4"}), P));
            int Status = 0;
            EXPECT_TRUE(P.Ended(std::chrono::seconds(300), Status))
                << "the message did not close by its key; windows shown:\n"
                << VisibleWindows();
        }
        ::close(Lock);
    }
}

// Keys through other windows than the prizes' own at full speed under a window manager: the
// print window and the draw options opened and closed before the editor, and another program's
// window shown over the editor, focused and typed into, then taken away. What is typed into the
// other program's window is its own; the prize stored is the one typed into the editor.
TEST_F(NewcomerDesktop, KeysThroughOtherWindowsStoreWhatWasTyped)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop") || !uitest::HaveCommand("xmessage"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    const Typing Save = Keys({"Tab"}) + Type("4") + Keys({"F4", "Escape"}) + Keys(Exit);
    const std::string Intruder = "xdotool search --onlyvisible --name '^Intruder$'";
    const std::vector<std::pair<const char*, std::vector<Step>>> Cases = {
        {"the print window closed by its access key",
         {{Keys({"F2", "F11", "alt+c", "F2"}) + Type("Lamp") + Save, ""}}},
        {"the draw options closed", {{Keys({"F3", "Escape", "F2", "F2"}) + Type("Lamp") + Save, ""}}},
        {"another program's window typed into, then taken away",
         {{Keys({"F2", "F2"}) + Type("La"),
           EditorActive + " && (xmessage -title Intruder hi &) && " +
               Await(Intruder + " >/dev/null 2>&1", "the other window shown") + " && " +
               Await("xdotool getactivewindow getwindowname 2>/dev/null | "
                     "grep -qx Intruder",
                     "the other window active")},
          {Type("zz") + Keys({"F4", "Escape", "F12"}), Intruder + " windowkill && " + EditorActive},
          {Type("mp") + Save, ""}}},
    };
    const char* Only = std::getenv("DRAWMERE_PROBE_CASE");
    for (size_t I = 0; I < Cases.size(); ++I) {
        if (Only && std::atoi(Only) != int(I))
            continue;
        SCOPED_TRACE(Cases[I].first);
        for (const auto& Entry : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove_all(Entry.path());
        ASSERT_TRUE(RunSteps(Folder(), Cases[I].second, 0));
        EXPECT_EQ(StoredPrizes(Folder()), "Lamp=4 ");
    }
}

// Keys a typing tool would send through key codes it remaps for a moment (dead keys, compose keys
// and characters the layout lacks, Shift held over them), and layouts changed between keys. As a
// user's own layout has them, the symbols the layout lacks are given spare key codes of their own
// as the editor opens, and each change of the key map (that, or a layout loaded) is followed by a
// marker key the program is waited for to take before the keys typed by the new map: a typing
// tool that maps a key code for one key and back at once races every GTK program, which names a
// key by the map it has when it comes to it. The layout's own dead keys, AltGr and compose keys
// are compared with a plain GTK entry in the backend's typing test.
TEST_F(NewcomerDesktop, KeysThroughRemappedKeyCodesStoreWhatWasTyped)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop") || !uitest::HaveCommand("setxkbmap"))
        GTEST_FAIL() << "scripts/install-deps installs openbox, x11-utils and x11-xkb-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    const Typing Save = Keys({"Tab"}) + Type("4") + Keys({"F4", "Escape"}) + Keys(Exit);
    struct Case {
        const char* What;
        // The characters and symbols given spare key codes.
        std::string Characters;
        std::vector<std::string> Symbols;
        std::vector<Step> Steps;
        std::string Stored;
    };
    const std::vector<Case> Cases = {
        {"dead keys",
         "",
         {"dead_acute", "dead_diaeresis"},
         {{Marker() + Type("caf"), "xdotool key dead_acute e dead_diaeresis u"}, {Save, ""}},
         "caféü=4 "},
        {"a layout changed between keys",
         "",
         {},
         {{Marker() + Type("ab"), "setxkbmap de"},
          {Marker() + Type("yzö") + Marker(), "setxkbmap us"},
          {Save, ""}},
         "abyzö=4 "},
        {"Shift held over a typing tool's text",
         "カ",
         {},
         {{Marker(), "xdotool keydown shift"}, {Type("カb"), "xdotool keyup shift"}, {Save, ""}},
         "カB=4 "},
        {"a second layout's letters",
         "",
         {},
         {{Marker(), "setxkbmap -layout us,ru"},
          {Marker() + Type("Приз") + Marker(), "setxkbmap us"},
          {Save, ""}},
         "Приз=4 "},
        {"compose sequences",
         "",
         {"Multi_key"},
         {{Marker() + Type("x"), "xdotool key Multi_key o c Multi_key apostrophe e"}, {Save, ""}},
         "x©é=4 "},
        {"a dead key before a typing tool's character",
         "カ",
         {"dead_grave"},
         {{Marker() + Type("a"), "xdotool key dead_grave a"}, {Type("カ") + Save, ""}},
         "aàカ=4 "},
    };
    const char* Only = std::getenv("DRAWMERE_PROBE_CASE");
    for (size_t I = 0; I < Cases.size(); ++I) {
        if (Only && std::atoi(Only) != int(I))
            continue;
        SCOPED_TRACE(Cases[I].What);
        for (const auto& Entry : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove_all(Entry.path());
        bool Ended = false;
        {
            otherclient::SpareKeys Spare;
            std::vector<Step> Steps = {
                {Keys({"F2", "F2"}), "",
                 [&] { return MapOffTheKeyMap(Spare, Cases[I].Characters, Cases[I].Symbols); }}};
            Steps.insert(Steps.end(), Cases[I].Steps.begin(), Cases[I].Steps.end());
            Ended = RunSteps(Folder(), Steps, 0);
        }
        KeyMapShell("setxkbmap us");
        ASSERT_TRUE(Ended);
        EXPECT_EQ(StoredPrizes(Folder()), Cases[I].Stored);
    }
}

namespace {

// Something another program does while a prize's name is typed into the editor: Run types the
// name (through a client of its own, with the delays it is given between keys, each marker it
// types followed by the wait it is given) and says why it could not, if it could not; the name
// must be stored as Stored.
struct Disturbance {
    const char* What;
    std::function<std::string(const std::function<int()>& Delays, const std::function<bool()>& Marked)> Run;
    std::string Stored;
    bool Opens = false; // the disturbance opens the editor itself
    // Run once before the case's first prize and once after its last (a key map changed by hand,
    // then put back): empty, or why it could not.
    std::function<std::string()> Before = nullptr, After = nullptr;
};

// The program under a window manager with busy loops beside it: for each disturbance a prize at
// full speed, at 15 ms a key and at a person's speed (60 to 150 ms, drawn anew for each key), each
// typed into a new prize's editor, all in one run of the program. Every prize is stored as typed,
// and the program ends by the keys. One round, or DRAWMERE_OTHER_RUNS rounds; DRAWMERE_PROBE_CASE
// keeps one disturbance alone.
void TypeThrough(const std::filesystem::path& Folder, const std::vector<Disturbance>& Cases)
{
    const char* Only = std::getenv("DRAWMERE_PROBE_CASE");
    const unsigned Seed = unsigned(std::random_device{}());
    std::mt19937 Random(Seed);
    const int Runs =
        std::getenv("DRAWMERE_OTHER_RUNS") ? std::max(1, std::atoi(std::getenv("DRAWMERE_OTHER_RUNS"))) : 1;
    for (int Run = 0; Run < Runs; ++Run) {
        SCOPED_TRACE("seed " + std::to_string(Seed) + ", run " + std::to_string(Run));
        for (const auto& Entry : std::filesystem::directory_iterator(Folder))
            std::filesystem::remove_all(Entry.path());
        Program P(Folder);
        ASSERT_TRUE(P.Started());
        ASSERT_TRUE(WindowShows("Prize Draw Software", P));
        std::string Stored;
        {
            BusyCores Load;
            ASSERT_TRUE(Send(Keys({"F2"}), [] { return 0; }));
            for (size_t I = 0; I < Cases.size(); ++I) {
                if (Only && std::atoi(Only) != int(I))
                    continue;
                SCOPED_TRACE(Cases[I].What);
                if (Cases[I].Before)
                    ASSERT_EQ(Cases[I].Before(), "");
                for (const int Speed : {0, 15, -1}) {
                    SCOPED_TRACE(Speed < 0 ? std::string("60 to 150 ms") : std::to_string(Speed) + " ms");
                    const std::function<int()> Delays = [&] {
                        return Speed < 0 ? int(Random() % 91) + 60 : Speed;
                    };
                    // The editor this F2 opens, not the last one, which the program may have
                    // yet to close (it reads the keys in turn): the other program's doing comes
                    // once the editor is on the screen.
                    if (!Cases[I].Opens) {
                        const std::string Editors = WindowsNamed("Prize Record");
                        ASSERT_TRUE(Send(Keys({"F2"}), Delays));
                        ASSERT_TRUE(ActiveWindowIs("Prize Record", P, Editors)) << VisibleWindows();
                    }
                    EXPECT_EQ(Cases[I].Run(Delays, [&P] { return P.TookTheMarker(); }), "");
                    ASSERT_TRUE(Send(Keys({"Tab", "4", "F4"}), Delays));
                    Stored += Cases[I].Stored + "=4 ";
                }
                if (Cases[I].After)
                    ASSERT_EQ(Cases[I].After(), "");
            }
            ASSERT_TRUE(Send(Keys({"Escape"}) + Keys(Exit), [] { return 0; }));
            int Status = 0;
            EndsByTheKeys(P, Status);
        }
        EXPECT_EQ(StoredPrizes(Folder), Stored);
    }
}

} // namespace

namespace {

// A shell command that waits (two minutes at most) until the X input focus is in the window with
// this title: the window manager has handed it there, not only named the window active.
std::string Focused(const std::string& Title)
{
    return Await("xdotool getwindowfocus getwindowname 2>/dev/null | grep -qx '" + Title + "'",
                 Title + " focused");
}

// The pointer moved over the window with this title (at X, Y inside it); asked again when the
// search fails, as it does now and then while the window manager takes windows away under it.
bool PointerOver(const std::string& Title, int X, int Y)
{
    for (int Try = 0; Try < 10; ++Try)
        if (Shell("xdotool search --onlyvisible --name '^" + Title + "$' mousemove --window %1 " +
                  std::to_string(X) + " " + std::to_string(Y) + " >/dev/null 2>&1"))
            return true;
    return false;
}

// Whether every character of Part is in Whole, in order.
bool Within(const std::string& Part, const std::string& Whole)
{
    size_t At = 0;
    for (const char C : Part)
        if ((At = Whole.find(C, At)) == std::string::npos)
            return false;
        else
            ++At;
    return true;
}

// How many of the keys the program read or took were of this symbol, by its key trace.
int KeysOfSymbol(const std::filesystem::path& Trace, unsigned Symbol)
{
    std::ifstream In(Trace);
    std::ostringstream Name;
    Name << "symbol 0x" << std::hex << Symbol;
    int Count = 0;
    for (std::string Line; std::getline(In, Line);)
        Count += (Line.starts_with("program takes key ") || Line.starts_with("program reads key ")) &&
                 (Line.ends_with(Name.str()) || Line.find(Name.str() + ",") != std::string::npos);
    return Count;
}

} // namespace

// The window manager is stopped in the tests below to hold what it would do until keys are typed.
// Stopped as it takes a new window on (inside its grab of the server), it would hold every
// client's requests, the test's own included, until it goes on: a test waiting on the server
// would wait for ever. Windows are shown and the manager stopped at once, again and again.
TEST_F(NewcomerDesktop, TheWindowManagerIsNeverStoppedHoldingTheServer)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    for (int I = 0; I < 200; ++I)
        ASSERT_TRUE(otherclient::ServedWhileStopped([&] { return Wm.Stop(); }, [&] { Wm.GoOn(); }))
            << "window " << I << ": the server did not answer in two minutes with the window manager stopped";
}

// Another program's window shown over the window typed into while a name is typed, and taken away
// (destroyed, hidden, iconified, or gone with its program; also with the focus on a window inside
// it, or given up by that program as it closes) or giving the focus back, and another program's
// grab of the keyboard for 50 ms (also one taken while the editor opens). The window manager is
// stopped from the moment the other window goes until the keys after it are typed, so that they
// are typed before it hands the focus on, wherever the server sends them then (to the window under
// the pointer, which rests on the window typed into, or to no window at all): the same for every
// program. A plain GTK entry and the program's editor get the same keys under the same doing, at
// full speed and at 15 ms a key, with busy loops beside them, in the same run: the program stores
// every key the entry took of those typed after the other program's doing, in order, and nothing
// else of them (what no GTK program takes is no fault of ours), and the keys typed into the other
// program are not in its key trace.
TEST_F(NewcomerDesktop, AnotherProgramsWindowOrGrabLosesNoKeyTypedAfterIt)
{
    using namespace otherclient;
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    const auto Hold = [&Wm](bool Stop) { return Stop ? Wm.Stop() : Wm.GoOn(); };
    using Run = std::function<std::string(const std::function<int()>& Delays)>;
    const auto Over = [&Hold](Away How, const char* After) -> Run {
        return [=](const std::function<int()>& Delays) {
            return WindowOver(How, Letters("qq"), Letters(After), Delays, nullptr, Hold);
        };
    };
    const auto Grab = [](const char* After, bool Opens) -> Run {
        return [=](const std::function<int()>& Delays) {
            Tap F2;
            F2.Name = "F2";
            return GrabFor(50, Letters("qq"), Letters(After), Delays,
                           Opens ? std::vector<Tap>{F2} : std::vector<Tap>{});
        };
    };
    const struct {
        const char* What;
        std::string After; // the keys typed after the other program's doing
        Run Typed;
        // The doing opens the window typed into itself (an F2 first: the program's editor, the
        // GTK entry's dialog).
        bool Opens = false;
    } Cases[] = {
        {"another program's window destroyed", "destroyed", Over(Away::Destroy, "destroyed")},
        {"another program's window hidden", "hidden", Over(Away::Unmap, "hidden")},
        {"another program ended", "ended", Over(Away::Disconnect, "ended")},
        {"another program's window around its focus destroyed", "around",
         Over(Away::DestroyAroundFocus, "around")},
        {"another program's window around its focus hidden", "inner", Over(Away::UnmapAroundFocus, "inner")},
        {"the focus set to none by another program, then its window destroyed", "none",
         Over(Away::GiveUpThenDestroy, "none")},
        {"the focus set to follow the pointer by another program, then its window destroyed", "pointer",
         Over(Away::PointerRootThenDestroy, "pointer")},
        {"another program's window iconified", "iconified", Over(Away::Iconify, "iconified")},
        {"another program's grab of the keyboard", "grabbed", Grab("grabbed", false)},
        {"another program's grab of the keyboard while the window opens", "opened", Grab("opened", true),
         true},
        {"another program's window takes the focus and gives it back", "back", Over(Away::GiveBack, "back")},
    };
    const char* Only = std::getenv("DRAWMERE_PROBE_CASE");
    const int Speeds[] = {0, 15};
    BusyCores Load;
    // The entry first (shown before the program, whose windows then cover it): what it takes of
    // each case's keys at each speed (with its dialog, what the two took in turn).
    EntryPeer Entry;
    struct Typing {
        std::string What, After, EntryTook;
        bool Opens;
    };
    std::vector<Typing> Typed;
    for (size_t I = 0; I < std::size(Cases); ++I)
        for (const int Speed : Speeds) {
            if (Only && std::atoi(Only) != int(I))
                continue;
            const std::string What = std::string(Cases[I].What) + " at " + std::to_string(Speed) + " ms";
            SCOPED_TRACE("the GTK entry, " + What);
            const auto Delays = [Speed] { return Speed; };
            ASSERT_TRUE(Entry.Ready(Delays));
            ASSERT_TRUE(PointerOver("Entry peer", 120, 40));
            const std::string Why = Cases[I].Typed(Delays);
            Wm.GoOn();
            ASSERT_EQ(Why, "");
            const std::optional<std::string> Took = Entry.TakenSinceReady(Delays);
            ASSERT_TRUE(Took.has_value());
            Typed.push_back({What, Cases[I].After,
                             *Took + (Cases[I].Opens ? Entry.Second().value_or("") : ""), Cases[I].Opens});
        }
    // The program: each case at each speed typed into a new prize's editor after a letter of its
    // own, in one run.
    Program P(Folder());
    ASSERT_TRUE(P.Started());
    ASSERT_TRUE(WindowShows("Prize Draw Software", P));
    ASSERT_TRUE(Send(Keys({"F2"}), [] { return 0; }));
    std::vector<std::string> Letters;
    for (size_t I = 0, K = 0; I < std::size(Cases); ++I)
        for (const int Speed : Speeds) {
            if (Only && std::atoi(Only) != int(I))
                continue;
            SCOPED_TRACE("the program, " + Typed[K++].What);
            const auto Delays = [Speed] { return Speed; };
            const std::string Letter(1, "abcdefghijklmnoprstuvwxyz"[Letters.size() % 25]);
            Letters.push_back(Cases[I].Opens ? "" : Letter);
            if (!Cases[I].Opens) {
                const std::string Editors = WindowsNamed("Prize Record");
                ASSERT_TRUE(Send(Keys({"F2"}) + Type(Letter), Delays));
                ASSERT_TRUE(ActiveWindowIs("Prize Record", P, Editors)) << VisibleWindows();
                ASSERT_TRUE(Shell(Focused("Prize Record"))) << DesktopState();
                ASSERT_TRUE(PointerOver("Prize Record", 30, 30));
            }
            const std::string Why = Cases[I].Typed(Delays);
            Wm.GoOn();
            ASSERT_EQ(Why, "");
            ASSERT_TRUE(Shell(Focused("Prize Record"))) << DesktopState();
            ASSERT_TRUE(Send(Keys({"Tab", "4", "F4"}), Delays));
        }
    ASSERT_TRUE(Send(Keys({"Escape"}) + Keys(Exit), [] { return 0; }));
    int Status = 0;
    EndsByTheKeys(P, Status);
    // The prizes stored, one a case and speed, each its letter, what the program took and "=4".
    std::istringstream Stored(StoredPrizes(Folder()));
    std::string Report;
    size_t K = 0;
    for (std::string Prize; Stored >> Prize; ++K) {
        if (K >= Typed.size() || !Prize.ends_with("=4") || !Prize.starts_with(Letters[K])) {
            Report += "a prize stored unasked: " + Prize + "\n";
            continue;
        }
        const std::string Ours = Prize.substr(Letters[K].size(), Prize.size() - Letters[K].size() - 2);
        if (!Within(Typed[K].EntryTook, Ours) || !Within(Ours, Typed[K].After))
            Report += Typed[K].What + ": the program took \"" + Ours + "\", the GTK entry \"" +
                      Typed[K].EntryTook + "\" of \"" + Typed[K].After + "\"\n";
    }
    EXPECT_EQ(K, Typed.size()) << "prizes stored";
    EXPECT_EQ(Report, "") << "stored: " << StoredPrizes(Folder());
    EXPECT_EQ(KeysOfSymbol(P.Trace(), 'q'), 0) << "keys typed into the other program:\n"
                                               << P.KeysBesidesModifiers();
    for (const Typing& T : Typed)
        std::fprintf(stderr, "%s: the GTK entry took \"%s\"\n", T.What.c_str(), T.EntryTook.c_str());
}

// Another program's window shown while a window the user asked for with F2 is being shown, as on
// a busy desktop: the window manager is stopped while both are asked to be shown, the other one
// last (made the user's latest doing), so that it comes to them in that order and decides which
// gets the focus (openbox gives it to the other window, then, as it comes to the rest, to the
// dialog asked for: a plain GTK program's alike). The keys typed once it has done so, and those
// typed once the other window is gone and the dialog has the focus, go where the server sends
// them: a dialog of a plain GTK program shown by its F2 the same way, in the same run, is the
// reference. The program's editor stores exactly what that dialog took (a key of the other window
// in the program's key trace would be stored too).
TEST_F(NewcomerDesktop, AnotherProgramsWindowShownWhileTheEditorOpensGetsTheKeysAGtkDialogLeavesIt)
{
    using namespace otherclient;
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    const auto None = [] { return 0; };
    // F2 typed and, once the window it asks for is asked of the server (Asked), the other window
    // made the user's latest doing and the window manager let go on.
    const auto Shown = [&](const std::function<bool()>& Asked) {
        return [&, Asked](const std::function<void()>& UsersDoing) -> std::string {
            if (!Send(Keys({"F2"}), None))
                return "the F2 was not sent";
            if (!Asked())
                return "the window F2 asks for was not shown";
            UsersDoing();
            return Wm.GoOn() ? "" : "the window manager did not go on";
        };
    };
    EntryPeer Entry;
    ASSERT_TRUE(Entry.Ready(None));
    ASSERT_TRUE(Wm.Stop());
    std::string Why = WindowOver(Away::Destroy, Letters("qq"), {}, None, Shown([&] {
                                     return Entry.Until([&] { return Entry.Second().has_value(); },
                                                        "the entry's dialog asked to be shown");
                                 }));
    Wm.GoOn();
    ASSERT_EQ(Why, "");
    ASSERT_TRUE(Shell(Focused("Entry peer 2"))) << DesktopState();
    ASSERT_TRUE(Send(Type("shown"), None));
    ASSERT_TRUE(Entry.Until([&] { return Entry.Second().value_or("").ends_with("shown"); },
                            "the keys typed into the entry's dialog"));
    const std::string Theirs = *Entry.Second();

    Program P(Folder());
    ASSERT_TRUE(P.Started());
    ASSERT_TRUE(WindowShows("Prize Draw Software", P));
    ASSERT_TRUE(ActiveWindowIs("Prize Draw Software", P));
    ASSERT_TRUE(Send(Keys({"F2"}), None));
    ASSERT_TRUE(ActiveWindowIs("Prize Listing", P)) << VisibleWindows();
    // The program's key trace tells when it has shown the editor (and asked the server to map it).
    const auto AskedForTheEditor = [&P] {
        const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (uitest::CommandOutput("grep -c 'the focus for Prize Record' '" + P.Trace().string() +
                                     "' 2>/dev/null") == "0\n") {
            if (std::chrono::steady_clock::now() > End)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    };
    ASSERT_TRUE(Wm.Stop());
    Why = WindowOver(Away::Destroy, Letters("qq"), {}, None, Shown(AskedForTheEditor));
    Wm.GoOn();
    ASSERT_EQ(Why, "");
    ASSERT_TRUE(Shell(Focused("Prize Record"))) << DesktopState();
    ASSERT_TRUE(Send(Type("shown") + Keys({"Tab", "4", "F4", "Escape"}) + Keys(Exit), None));
    int Status = 0;
    EndsByTheKeys(P, Status);
    EXPECT_EQ(StoredPrizes(Folder()), Theirs + "=4 ")
        << "the GTK dialog took \"" << Theirs << "\"; the program's key trace:\n"
        << P.KeysBesidesModifiers();
    std::fprintf(stderr, "the GTK dialog took \"%s\", the program stored \"%s\"\n", Theirs.c_str(),
                 StoredPrizes(Folder()).c_str());
}

// Keyboard layouts loaded one right after the other while a name is typed (a key typed in the
// first, replaced at once), and the keyboard group switched there and back in the layouts loaded
// together: every key is read in the layout and group it was typed in, never in the one the
// keyboard has when the program comes to the key. As a person does, the keys of a layout are
// typed once it is in place: each change is followed by a marker key the program is waited for
// to take (a key typed right after the change could be named by a later one, as in any GTK
// program: GDK reads the map anew only as it comes to the key).
TEST_F(NewcomerDesktop, LayoutsChangedTwiceUnderTheKeysReadEachKeyAsTyped)
{
    using namespace otherclient;
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop") || !uitest::HaveCommand("setxkbmap"))
        GTEST_FAIL() << "scripts/install-deps installs openbox, x11-utils and x11-xkb-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    // Key code 29 is the y of the us layout, the z of the de one and the н of the ru one.
    const Tap Y{"", 29};
    const Tap De{"", 0, "de"}, Us{"", 0, "us"}, UsRu{"", 0, "us,ru"};
    const Tap Second{"", 0, nullptr, 1}, First{"", 0, nullptr, 0};
    const Tap Mark{"Control_R", 0, nullptr, -1, true};
    const auto Typed = [](std::vector<Tap> Keys) {
        return [Keys](const std::function<int()>& Delays, const std::function<bool()>& Marked) {
            return Type(Keys, Delays, Marked) ? "" : "no X server, or the marker not taken";
        };
    };
    TypeThrough(Folder(),
                {
                    {"a key typed in a layout replaced at once",
                     Typed(Letters("lay") + std::vector<Tap>{Y, De, Mark, Y, Us, Mark, Y}), "layyzy"},
                    {"the group switched there and back",
                     Typed(Letters("gr") +
                           std::vector<Tap>{UsRu, Mark, Y, Second, Mark, Y, First, Mark, Y, Us, Mark}),
                     "gryнy"},
                });
    KeyMapShell("setxkbmap us");
}

// The window manager's own keys (its "show desktop" key, the keys that go to another desktop and
// back), pressed at a person's speed while the editor is open and again to come back, are the
// window manager's: they type nothing into the editor and leave no key held there, and the editor
// then takes what is typed into it. The prize stored holds only what was typed into the editor,
// and the program ends by the keys.
TEST_F(NewcomerDesktop, TheWindowManagersKeysTypeNothingIntoTheEditor)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    // Once saved, the modifiers the shortcuts use are pressed and let go, so that a program that
    // still holds them down ends by the keys all the same (a second Escape closes an editor left
    // open): the prize stored tells at once, with no wait for a program that cannot end.
    const Step Save = {Keys({"Tab"}) + Type("4") + Keys({"F4"}), "xdotool key ctrl alt super"};
    const Typing End = Keys({"Escape", "Escape"}) + Keys(Exit);
    const struct {
        const char* What;
        const char* Away; // the window manager's key that leaves the editor's desktop
        const char* Back; // and the one that comes back
    } Cases[] = {
        {"the desktop shown and the windows back", "super+d", "super+d"},
        {"to the next desktop and back", "ctrl+alt+Right", "ctrl+alt+Left"},
        {"to the second desktop and back to the first", "super+F2", "super+F1"},
    };
    const char* Only = std::getenv("DRAWMERE_PROBE_CASE");
    for (size_t I = 0; I < std::size(Cases); ++I) {
        if (Only && std::atoi(Only) != int(I))
            continue;
        SCOPED_TRACE(Cases[I].What);
        for (const auto& Entry : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove_all(Entry.path());
        const std::vector<Step> Steps = {
            // Away and back, unless the program has brought the editor back already (a modifier
            // typed into no window is the program's).
            {Keys({"F2", "F2"}) + Type("ab"), "", [&] { return AwayAndBack(Cases[I].Away, Cases[I].Back); }},
            {Type("cd") + Save.Keys, Save.Command},
            {End, ""}};
        EXPECT_TRUE(RunSteps(Folder(), Steps, 100));
        EXPECT_EQ(StoredPrizes(Folder()), "abcd=4 ");
    }
}

// A shortcut another program grabbed on the root before the program started, pressed while no
// window has the focus (the desktop shown), is that program's: it types nothing into the editor
// once the editor is back, nor leaves its Super held there.
TEST_F(NewcomerDesktop, AShortcutGrabbedBeforeTheProgramStartedTypesNothingIntoTheEditor)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    for (const int Delay : {0, 100}) {
        SCOPED_TRACE(std::to_string(Delay) + " ms");
        // A window manager of its own each time, its desktop not shown.
        WindowManager Wm;
        ASSERT_TRUE(Wm.Started());
        otherclient::RootShortcut Shortcut("k");
        ASSERT_TRUE(Shortcut.Grabbed());
        for (const auto& Entry : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove_all(Entry.path());
        const std::vector<Step> Steps = {
            // The desktop shown and the shortcut pressed; the windows back, unless the program has
            // brought the editor back already (a Super typed into no window is the program's).
            {Keys({"F2", "F2"}) + Type("ab"), "",
             [] { return AwayAndBack("super+d", "super+d", "xdotool key super+k super+k"); }},
            {Type("cd") + Keys({"Tab"}) + Type("4") + Keys({"F4"}), "xdotool key ctrl alt super"},
            {Keys({"Escape", "Escape"}) + Keys(Exit), ""}};
        EXPECT_TRUE(RunSteps(Folder(), Steps, Delay));
        EXPECT_EQ(StoredPrizes(Folder()), "abcd=4 ");
    }
}

// Keys a person types while no window has the focus (another desktop chosen, with no window on
// it, through a pager or the window manager's own key) go nowhere, as they go nowhere for any
// other program; once the editor has the focus again it takes what is typed into it. The prize
// stored holds only what was typed into the editor. (The focus given to the desktop's background
// does not stay there: the window manager gives it back to the editor at once, and what is typed
// then is the editor's.)
TEST_F(NewcomerDesktop, KeysTypedWhileNoWindowHasTheFocusStayOutOfTheEditor)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    const Typing Save = Keys({"Tab"}) + Type("4") + Keys({"F4", "Escape"}) + Keys(Exit);
    const struct {
        const char* What;
        std::string Away, Back;
    } Cases[] = {
        {"another desktop chosen", "xdotool set_desktop 1 && " + NoneActive, "xdotool set_desktop 0"},
        {"the next desktop chosen by the window manager's key", "xdotool key ctrl+alt+Right && " + NoneActive,
         "xdotool key ctrl+alt+Left"},
    };
    const char* Only = std::getenv("DRAWMERE_PROBE_CASE");
    for (const int Delay : {0, 100}) {
        for (size_t I = 0; I < std::size(Cases); ++I) {
            if (Only && std::atoi(Only) != int(I))
                continue;
            SCOPED_TRACE(std::string(Cases[I].What) + " at " + std::to_string(Delay) + " ms");
            for (const auto& Entry : std::filesystem::directory_iterator(Folder()))
                std::filesystem::remove_all(Entry.path());
            const std::vector<Step> Steps = {
                {Keys({"F2", "F2"}) + Type("ab"), EditorActive + " && " + Cases[I].Away},
                {Type("zz"), Cases[I].Back + "; " + EditorActive},
                {Type("cd") + Save, ""}};
            EXPECT_TRUE(RunSteps(Folder(), Steps, Delay));
            EXPECT_EQ(StoredPrizes(Folder()), "abcd=4 ");
        }
    }
}

// With no window manager, the focus set on the root window or to follow the pointer, and the
// pointer on the desktop's background: keys typed then reach no window. The program, its main
// window shown, takes none of them (its key trace names every key it reads), and neither does a
// plain GTK entry shown beside it in the same run; each takes the key typed once the pointer is
// over it again.
TEST_F(NewcomerDesktop, KeysTypedWithTheFocusOnTheDesktopReachNoWindow)
{
    ASSERT_EQ(otherclient::NoWindowManager(), "");
    // Below the program's main window, which is centred and leaves the corners of the screen free.
    const TSize Size = DesktopSize();
    EntryPeer Entry(10, Size.cy - 90);
    Program P(Folder());
    ASSERT_TRUE(P.Started());
    ASSERT_TRUE(WindowShows("Prize Draw Software", P));
    // Keys that open the prize list and answer its questions, and letters.
    const Typing Typed = Keys({"F2", "F4", "F4", "Return"}) + Type("ab");
    for (const bool Follows : {true, false}) {
        SCOPED_TRACE(Follows ? "the focus following the pointer" : "the focus on the root window");
        const std::optional<std::string> Took = Entry.TakesOf([&] {
            const std::string Why = otherclient::FocusOnTheDesktop(Follows, Size.cx - 4, Size.cy - 4);
            EXPECT_EQ(Why, "");
            return Why.empty() && Send(Typed, [] { return 0; });
        });
        EXPECT_EQ(Took, "") << "the GTK entry";
        ASSERT_TRUE(PointerInTheMiddle());
        ASSERT_TRUE(Send(
            Marker(), [] { return 0; }, [&P] { return P.TookTheMarker(); }));
        EXPECT_EQ(P.KeysBesidesModifiers(), "") << "the program";
        EXPECT_EQ(VisibleWindows().find("Prize Listing"), std::string::npos) << VisibleWindows();
    }
    if (HasFailure())
        return; // keys taken: the exit's keys would go to another window of the program
    ASSERT_TRUE(Send(Keys(Exit), [] { return 0; }));
    int Status = 0;
    EndsByTheKeys(P, Status);
}

namespace {

// Waits (two minutes at most) until the main window is active again: empty then; else the lines
// of the program's key trace for the keys besides modifiers it took meanwhile (ending the wait as
// soon as there are any), or why the main window is not active.
std::string MainActiveUnlessKeysTaken(Program& P)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        if (const std::string Keys = P.KeysBesidesModifiers(); !Keys.empty())
            return "the program took keys:\n" + Keys;
        if (uitest::CommandOutput("xdotool getactivewindow getwindowname 2>/dev/null") ==
            "Prize Draw Software\n")
            return "";
        if (const std::string Why = P.CannotShow(); !Why.empty())
            return Why;
        if (std::chrono::steady_clock::now() > End)
            return "the main window is not active two minutes after it was brought back";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

// The program and a plain GTK entry of another program put away under a window manager in the
// same run (the desktop shown by the manager's key; every window of both minimised), and keys
// typed then: they reach no window, and neither takes any of them, once back (the program's key
// trace names every key it reads; the entry's text is what it took). The keys would open the
// prize list and answer its questions.
TEST_F(NewcomerDesktop, KeysTypedWhileTheProgramAndAGtkEntryArePutAwayReachNeither)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    EntryPeer Entry(10, 10);
    const auto None = [] { return 0; };
    // Shown before the program, whose main window then has the focus.
    ASSERT_TRUE(Entry.Ready(None));
    Program P(Folder());
    ASSERT_TRUE(P.Started());
    ASSERT_TRUE(WindowShows("Prize Draw Software", P));
    const Typing Typed = Keys({"F2", "F4", "F4", "Return"}) + Type("ab");
    const std::string Ours = "'^(Prize Draw Software|Entry peer)$'";
    const struct {
        const char* What;
        std::string Away, Back;
    } Cases[] = {
        {"the desktop shown", "xdotool key super+d", "xdotool key super+d"},
        {"every window minimised",
         "for w in $(xdotool search --onlyvisible --name " + Ours + "); do xdotool windowminimize $w; done",
         "xdotool search --name '^Prize Draw Software$' windowactivate"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        ASSERT_TRUE(Entry.Ready(None));
        ASSERT_TRUE(Shell("xdotool search --name '^Prize Draw Software$' windowactivate"));
        ASSERT_TRUE(ActiveWindowIs("Prize Draw Software", P));
        const std::string Main =
            uitest::CommandOutput("xdotool search --onlyvisible --name '^Prize Draw Software$' | head -n 1");
        ASSERT_FALSE(Main.empty());
        // Away once the focus has left the main window and neither window shows.
        ASSERT_EQ(otherclient::FocusLeaves(std::stoul(Main), [&] { return Shell(C.Away); }), "");
        ASSERT_TRUE(
            Shell(Await("! xdotool search --onlyvisible --name " + Ours + " >/dev/null", "both put away")))
            << DesktopState();
        ASSERT_TRUE(Send(Typed, None));
        ASSERT_TRUE(Shell(C.Back));
        // A key the program took shows in its trace at once: the test ends there, rather than
        // waiting for a main window that the keys taken have covered with the list.
        ASSERT_EQ(MainActiveUnlessKeysTaken(P), "") << DesktopState();
        ASSERT_TRUE(Send(Marker(), None, [&P] { return P.TookTheMarker(); }));
        EXPECT_EQ(P.KeysBesidesModifiers(), "") << "the program";
        EXPECT_EQ(Entry.TakenSinceReady(None), "") << "the GTK entry";
        if (HasFailure())
            return; // keys taken: the exit's keys would go to another window of the program
    }
    ASSERT_TRUE(Shell("xdotool search --name '^Prize Draw Software$' windowactivate"));
    ASSERT_TRUE(ActiveWindowIs("Prize Draw Software", P));
    ASSERT_TRUE(Send(Keys(Exit), None));
    int Status = 0;
    EndsByTheKeys(P, Status);
}

namespace {

// The letters the program's key trace names presses of, and a '+' for each Tab, in the order it
// took them: every such key the server sent its windows, with a '!' after them for each press it
// read early (as it came) and never took.
std::string LettersSentToTheProgram(const std::filesystem::path& Trace)
{
    std::ifstream In(Trace);
    // The key code and the time name a key; a fast typing tool presses one twice in a millisecond.
    std::map<std::string, int> Read, Taken;
    std::string Letters;
    for (std::string Line; std::getline(In, Line);) {
        const bool Takes = Line.starts_with("program takes key ");
        if (!(Takes || Line.starts_with("program reads key ")) ||
            Line.find(" press at ") == std::string::npos)
            continue;
        ++(Takes ? Taken : Read)[Line.substr(18, Line.find(',') - 18)];
        const size_t At = Line.find("symbol 0x");
        if (!Takes || At == std::string::npos)
            continue;
        const unsigned long Symbol = std::stoul(Line.substr(At + 7), nullptr, 16);
        if (Symbol >= 'a' && Symbol <= 'z')
            Letters += char(Symbol);
        else if (Symbol == 0xff09)
            Letters += '+';
    }
    for (const auto& [Key, Count] : Read)
        if (Count > Taken[Key])
            Letters += std::string(size_t(Count - Taken[Key]), '!');
    return Letters;
}

} // namespace

// The window manager restarted while a name is typed (as after its settings were changed): the
// windows leave its frames for the root as the old one ends, and the new one puts them into frames
// of its own and gives the focus back. A plain GTK entry and then the program's editor are typed
// into alike under one window manager, at full speed and at 100 ms a key, the pointer resting on
// the window typed into (where the server sends the keys while no window manager holds the focus):
// two letters, the restart, the rest of the name, and once the new manager has given the window
// the focus, one key more (a '+' in the entry, the Tab to the quantity in the editor). The program
// stores every key the server sent its windows (its key trace names each), in order, and nothing
// else. A key typed as a window is put into its new frame goes to the frame, the manager's: the
// entry loses it as the program does, now and then, at either speed.
TEST_F(NewcomerDesktop, KeysTypedWhileTheWindowManagerRestartsReachTheEditor)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    const int Speeds[] = {0, 100};
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    EntryPeer Entry;
    std::string Theirs;
    for (const int Delay : Speeds) {
        SCOPED_TRACE("the GTK entry at " + std::to_string(Delay) + " ms");
        const auto Delays = [Delay] { return Delay; };
        ASSERT_TRUE(Entry.Ready(Delays));
        ASSERT_TRUE(PointerOver("Entry peer", 120, 40));
        ASSERT_TRUE(Send(Type("re"), Delays));
        ASSERT_TRUE(Shell("openbox --restart"));
        ASSERT_TRUE(Send(Type("started"), Delays));
        ASSERT_TRUE(Shell(Focused("Entry peer"))) << DesktopState();
        ASSERT_TRUE(Send(Type("+"), Delays));
        const std::optional<std::string> Took = Entry.TakenSinceReady(Delays);
        ASSERT_TRUE(Took.has_value());
        Theirs += *Took + " ";
    }
    Program P(Folder());
    ASSERT_TRUE(P.Started());
    ASSERT_TRUE(WindowShows("Prize Draw Software", P));
    ASSERT_TRUE(Send(Keys({"F2"}), [] { return 0; }));
    for (const int Delay : Speeds) {
        SCOPED_TRACE("the program at " + std::to_string(Delay) + " ms");
        const auto Delays = [Delay] { return Delay; };
        const std::string Editors = WindowsNamed("Prize Record");
        ASSERT_TRUE(Send(Keys({"F2"}), Delays));
        ASSERT_TRUE(ActiveWindowIs("Prize Record", P, Editors)) << VisibleWindows();
        ASSERT_TRUE(Shell(Focused("Prize Record"))) << DesktopState();
        ASSERT_TRUE(PointerOver("Prize Record", 30, 30));
        ASSERT_TRUE(Send(Type("re"), Delays));
        ASSERT_TRUE(Shell("openbox --restart"));
        ASSERT_TRUE(Send(Type("started"), Delays));
        ASSERT_TRUE(Shell(Focused("Prize Record"))) << DesktopState();
        ASSERT_TRUE(Send(Keys({"Tab"}) + Type("4") + Keys({"F4"}), Delays));
    }
    ASSERT_TRUE(Send(Keys({"Escape"}) + Keys(Exit), [] { return 0; }));
    int Status = 0;
    EndsByTheKeys(P, Status);
    // The prizes as the entry's texts would be: each name, and a '+' for the Tab when the
    // quantity typed after it is stored.
    std::istringstream Stored(StoredPrizes(Folder()));
    std::string Ours;
    for (std::string Prize; Stored >> Prize;)
        Ours += Prize.ends_with("=4") ? Prize.substr(0, Prize.size() - 2) + "+" : Prize;
    const std::string Sent = LettersSentToTheProgram(P.Trace());
    EXPECT_TRUE(Ours == Sent && Within(Ours, "restarted+restarted+"))
        << "the program stored " << StoredPrizes(Folder()) << "; the server sent it " << Sent
        << "; the program's key trace:\n"
        << uitest::CommandOutput("cat '" + P.Trace().string() + "'");
    std::fprintf(stderr,
                 "restarted at 0 and 100 ms: the entry took \"%s\", the server sent the program \"%s\", "
                 "it stored \"%s\"\n",
                 Theirs.c_str(), Sent.c_str(), StoredPrizes(Folder()).c_str());
}

// A window manager set to give no window the focus as it maps (the focus stays on its own window
// until the user or a program asks): each window the program opens asks for the focus and gets
// it, and every key sent once the window shows reaches it, with busy loops beside the program.
TEST_F(NewcomerDesktop, KeysReachTheWindowsUnderAManagerThatFocusesNoNewWindow)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    uitest::TempFolder Settings("drawmere-openbox");
    const std::string Config = (Settings.Path() / "rc.xml").string();
    ASSERT_TRUE(Shell("printf '%s' '<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><focus>"
                      "<focusNew>no</focusNew></focus></openbox_config>' >'" +
                      Config + "'"));
    WindowManager Wm(Config);
    ASSERT_TRUE(Wm.Started());
    BusyCores Load;
    Program P(Folder());
    ASSERT_TRUE(P.Started());
    // Sends Keys once the window Title shows and has the focus; false when it did not.
    const auto Into = [&P](const char* Title, const Typing& Keys) {
        const bool Focused = WindowShows(Title, P) && ActiveWindowIs(Title, P);
        EXPECT_TRUE(Focused) << Title << " has not the focus; windows shown:\n" << VisibleWindows();
        return Focused && Send(Keys, [] { return 0; });
    };
    ASSERT_TRUE(Into("Prize Draw Software", Keys({"F2"})));
    ASSERT_TRUE(Into("Prize Listing", Keys({"F2"})));
    ASSERT_TRUE(Into("Prize Record", Type("Quiet") + Keys({"Tab", "4", "F4", "Escape"})));
    ASSERT_TRUE(WindowGone("Prize Listing")) << VisibleWindows();
    ASSERT_TRUE(Into("Prize Draw Software", Keys(Exit)));
    int Status = 0;
    EndsByTheKeys(P, Status);
    EXPECT_EQ(StoredPrizes(Folder()), "Quiet=4 ");
}

// Characters typed with AltGr after the key map was changed as users change it by hand: AltGr
// moved to another modifier, or the whole map written back as "xmodmap -pke" printed it (a key
// map file applied at each login). Every prize is stored as typed.
TEST_F(NewcomerDesktop, CharactersTypedWithAltGrAfterTheKeyMapWasChangedByHandAreStoredAsTyped)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop") ||
        !uitest::HaveCommand("setxkbmap") || !uitest::HaveCommand("xmodmap"))
        GTEST_FAIL()
            << "scripts/install-deps installs openbox, x11-utils, x11-xkb-utils and x11-xserver-utils";
    WindowManager Wm;
    ASSERT_TRUE(Wm.Started());
    // The German layout changed by Change once, Text typed in it at each speed, the US layout
    // loaded again after the last: a map written back whole costs the window manager and every
    // program hundreds of readings of it.
    const auto Typed = [](std::string Text) {
        return [Text](const std::function<int()>& Delays, const std::function<bool()>&) -> std::string {
            return Send(Type(Text), Delays) ? "" : "not typed";
        };
    };
    const auto Changed = [](std::string Change) {
        return [Change]() -> std::string {
            return KeyMapShell("setxkbmap de && " + Change) ? "" : "the key map was not changed";
        };
    };
    const auto Back = []() -> std::string {
        return KeyMapShell("setxkbmap us") ? "" : "the US layout was not loaded again";
    };
    TypeThrough(
        Folder(),
        {
            {"AltGr moved to Mod3", Typed("at@home"), "at@home", false,
             Changed("xmodmap -e 'clear mod5' -e 'add mod3 = ISO_Level3_Shift'"), Back},
            {"the key map written back", Typed("mail@€{5}"), "mail@€{5}", false,
             Changed("F=$(mktemp) && xmodmap -pke >\"$F\" && xmodmap \"$F\"; S=$?; rm -f \"$F\"; exit $S"),
             Back},
        });
    KeyMapShell("setxkbmap us");
}

namespace {

struct FileWindowsCase {
    const char* What;
    bool Manager;
    bool Busy;
    Script Windows;
    int Delay;
    // The file window (by its title) the last key of Windows opens, closed by an Esc while the
    // window manager is stopped: the keys typed once it has gone, before the manager comes to
    // hand the focus on, are typed as the manager is slow to on a loaded machine. Empty: none.
    std::string Stalls = "";
};

// Opens and closes the file windows of each case in turn, in one run of the program (under one
// window manager, or with none, as the cases ask: all alike), and types a prize of its own after
// them (Lamp1, Lamp2, ...) into the list's editor, closing the list; a marker key after it is
// waited for until the program has taken it, so that each case starts from the main window with
// every key before read. The program ends by the keys after the last case, and every prize is
// stored.
void TypeAroundFileWindows(const std::filesystem::path& Folder, const std::vector<FileWindowsCase>& Cases)
{
    ASSERT_FALSE(Cases.empty());
    const bool Manager = Cases.front().Manager;
    for (const FileWindowsCase& C : Cases)
        ASSERT_EQ(C.Manager, Manager) << C.What << ": one window manager, or none, for every case";
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
        std::filesystem::remove_all(Entry.path());
    std::optional<WindowManager> Wm;
    if (Manager) {
        Wm.emplace();
        ASSERT_TRUE(Wm->Started());
    } else {
        // Whatever the tests before left: the keys go where the pointer is.
        ASSERT_EQ(otherclient::NoWindowManager(), "");
    }
    Program P(Folder);
    ASSERT_TRUE(P.Started());
    ASSERT_TRUE(WindowShows("Prize Draw Software", P));
    std::string Stored;
    for (size_t I = 0; I < Cases.size(); ++I) {
        const FileWindowsCase& C = Cases[I];
        SCOPED_TRACE(C.What);
        const std::string Name = "Lamp" + std::to_string(I + 1);
        const Typing Closed = Keys({"Escape"}) + Marker();
        const auto Taken = [&P] { return P.TookTheMarker(); };
        std::optional<BusyCores> Busy;
        if (C.Busy)
            Busy.emplace();
        const auto Delay = [&C] { return C.Delay; };
        if (C.Stalls.empty()) {
            ASSERT_TRUE(Send(Keys({"F2"}) + Keys(C.Windows) + Keys({"F2"}) + Type(Name) + Keys({"Tab"}) +
                                 Type("4") + Keys({"F4"}) + Closed,
                             Delay, Taken));
        } else {
            ASSERT_TRUE(Send(Keys({"F2"}) + Keys(C.Windows), Delay));
            ASSERT_TRUE(ActiveWindowIs(C.Stalls, P)) << VisibleWindows();
            const std::string Editors = WindowsNamed("Prize Record");
            ASSERT_TRUE(Wm->Stop());
            ASSERT_TRUE(Send(Keys({"Escape"}), Delay));
            const bool Gone = WindowGone(C.Stalls);
            const bool Typed = Send(Keys({"F2"}) + Type(Name), Delay);
            ASSERT_TRUE(Wm->GoOn());
            ASSERT_TRUE(Gone && Typed);
            // The F2 typed while the manager was stopped opens the editor: lost, the keys after
            // would wander through the list's windows and the program might never end by them.
            ASSERT_TRUE(ActiveWindowIs("Prize Record", P, Editors))
                << "waited two minutes for the editor the F2 typed after the " << C.Stalls
                << " window closed opens; windows shown:\n"
                << VisibleWindows();
            ASSERT_TRUE(Send(Keys({"Tab"}) + Type("4") + Keys({"F4"}) + Closed, Delay, Taken));
        }
        Stored += Name + "=4 ";
    }
    ASSERT_TRUE(Send(Keys(Exit), [] { return 0; }));
    int Status = 0;
    EndsByTheKeys(P, Status);
    EXPECT_EQ(StoredPrizes(Folder), Stored);
}

} // namespace

// The file windows of the list (Export F5's and Import F6's) under a window manager: Esc typed
// while one opens, at full speed and at a person's speed, cancels that window alone, and the keys
// after it reach the list and the editor: the prize typed is stored and the program ends by the
// keys.
TEST_F(NewcomerDesktop, EscTypedWhileAFileWindowOpensCancelsItAlone)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    TypeAroundFileWindows(
        Folder(), {
                      {"the export's file window at full speed", true, false, {"F5", "Escape"}, 0},
                      {"the import's file window at 100 ms a key", true, false, {"F6", "Escape"}, 100},
                  });
}

// The list's file windows opened and closed by keys, one after another, under a window manager
// and with none, at full speed and at a person's speed, on a quiet and on a loaded machine: every
// key goes, once and in order, to the window in front when it is read (each Esc closes the file
// window it was typed toward), and the prize typed after them is stored; also when the window
// manager is too slow to hand the focus on as a file window closes (no key typed meanwhile lost).
TEST_F(NewcomerDesktop, KeysAroundTheFileWindowsGoToTheWindowInFront)
{
    if (!uitest::HaveCommand("openbox") || !uitest::HaveCommand("xprop"))
        GTEST_FAIL() << "scripts/install-deps installs openbox and x11-utils";
    TypeAroundFileWindows(Folder(), {
                                        {"export, then import, at full speed under a window manager",
                                         true,
                                         false,
                                         {"F5", "Escape", "F6", "Escape"},
                                         0},
                                        {"import, then export, at 100 ms a key under a window manager",
                                         true,
                                         false,
                                         {"F6", "Escape", "F5", "Escape"},
                                         100},
                                        {"export twice at full speed under a window manager, loaded",
                                         true,
                                         true,
                                         {"F5", "Escape", "F5", "Escape"},
                                         0},
                                        {"import, then export, its Esc and the keys after it typed "
                                         "while the window manager is stopped",
                                         true,
                                         false,
                                         {"F6", "Escape", "F5"},
                                         100,
                                         "Save As"},
                                    });
}

// The same with no window manager, where the keys go to the window under the pointer (the X focus
// on the pointer's root, the pointer over the program's windows), on a quiet and on a loaded
// machine: each file window at full speed and at 100 ms a key.
TEST_F(NewcomerDesktop, KeysAroundTwoFileWindowsWithNoManagerAtFullSpeed)
{
    TypeAroundFileWindows(Folder(), {
                                        {"export, then import, at full speed with no window manager",
                                         false,
                                         false,
                                         {"F5", "Escape", "F6", "Escape"},
                                         0},
                                        {"import twice at 100 ms a key with no window manager, loaded",
                                         false,
                                         true,
                                         {"F6", "Escape", "F6", "Escape"},
                                         100},
                                        {"export twice at full speed with no window manager, loaded",
                                         false,
                                         true,
                                         {"F5", "Escape", "F5", "Escape"},
                                         0},
                                        {"export, then import, at 100 ms a key with no window manager",
                                         false,
                                         false,
                                         {"F5", "Escape", "F6", "Escape"},
                                         100},
                                    });
}
