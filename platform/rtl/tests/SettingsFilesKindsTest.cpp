// The settings files of the runtime (ini files, the registry's store) met with names that are not
// plain files of their own.

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"

#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace settingskinds {

// Whether Read, handed the name of a FIFO, opened it. A writer waits on the FIFO in a thread and
// writes a few bytes to whoever opens it first, so that no reader waits here for good. Once Read
// is done the test opens the FIFO itself: when the bytes reach it, Read never opened the FIFO.
bool OpensFifo(const std::string& Path, const std::function<void()>& Read)
{
    std::signal(SIGPIPE, SIG_IGN);
    ::unlink(Path.c_str());
    EXPECT_EQ(::mkfifo(Path.c_str(), 0600), 0);
    const std::string Bytes = "[s]\nk=v\n";
    std::thread Writer([&] {
        const int Fd = ::open(Path.c_str(), O_WRONLY);
        if (Fd >= 0) {
            (void)!::write(Fd, Bytes.data(), Bytes.size());
            ::close(Fd);
        }
    });
    try {
        Read();
    } catch (const std::exception&) {
        // refusing the name is fine
    }
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK);
    Writer.join();
    char Got[64] = {};
    const bool Mine = Fd >= 0 && ::read(Fd, Got, sizeof Got) == static_cast<ssize_t>(Bytes.size());
    if (Fd >= 0)
        ::close(Fd);
    return !Mine;
}

// Sets an environment variable for the life of the object.
class TEnvironment {
public:
    TEnvironment(const char* Name, const std::string& Value) : FName(Name)
    {
        if (const char* Old = std::getenv(Name))
            FOld = Old;
        ::setenv(Name, Value.c_str(), 1);
    }
    ~TEnvironment()
    {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

// A settings file named by a FIFO (a grid's column layout kept in an ini file, the program's own
// store of settings) is no file of settings: it is not opened, so that no reader waits for a
// writer for good with the window frozen, and a writer cannot feed the program settings through
// it.
TEST(SettingsFilesKinds, SettingsReadersOpenNoFifo)
{
    uitest::TempFolder D;
    ASSERT_EQ(::mkdir(D.File("config").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(D.File("config/drawmere").c_str(), 0700), 0);
    const TEnvironment Config("XDG_CONFIG_HOME", D.File("config"));
    const std::string Layout = D.File("layout.ini"), Store = D.File("config/drawmere/registry.ini");
    struct TCase {
        const char* Name;
        const std::string& Fifo;
        std::function<void()> Read;
    };
    const TCase Cases[] = {
        {"an ini file read key by key", Layout, [&] { TIniFile(Layout).ReadString("s", "k", "none"); }},
        {"an ini file read whole", Layout, [&] { TMemIniFile(Layout).ReadString("s", "k", "none"); }},
        {"the store of settings", Store,
         [] {
             TRegistry Registry;
             Registry.KeyExists("Software\\Drawmere");
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_FALSE(OpensFifo(C.Fifo, C.Read)) << "the settings were read from a FIFO";
        ::unlink(C.Fifo.c_str());
    }
}

// A settings file written back (a grid's column layout saved into its ini file) is replaced as
// every other file the program saves: it keeps its extended attributes (a note a user gave it,
// its access list), both names of a file with a second name read the new settings, and a file
// whose name is as long as the folder allows is written all the same.
TEST(SettingsFilesKinds, ASettingsFileWrittenBackKeepsWhatTheFileHad)
{
    struct TCase {
        const char* Name;
        std::string File; // under the folder
        std::function<void(const uitest::TempFolder&, const std::string&)> Prepare;
        std::function<void(const uitest::TempFolder&, const std::string&)> Check;
    };
    const TCase Cases[] = {
        {"a file with an extended attribute", "layout.ini",
         [](const uitest::TempFolder&, const std::string& Path) {
             ASSERT_EQ(::setxattr(Path.c_str(), "user.note", "mine", 4, 0), 0);
         },
         [](const uitest::TempFolder&, const std::string& Path) {
             char Got[16] = {};
             EXPECT_EQ(::getxattr(Path.c_str(), "user.note", Got, sizeof Got), 4) << "the attribute is gone";
             EXPECT_EQ(std::string(Got), "mine");
         }},
        {"a file with a second name", "layout.ini",
         [](const uitest::TempFolder& D, const std::string& Path) {
             ASSERT_EQ(::link(Path.c_str(), D.File("second.ini").c_str()), 0);
         },
         [](const uitest::TempFolder& D, const std::string& Path) {
             struct stat One {
             }, Two{};
             ASSERT_EQ(::stat(Path.c_str(), &One), 0);
             ASSERT_EQ(::stat(D.File("second.ini").c_str(), &Two), 0);
             EXPECT_EQ(One.st_ino, Two.st_ino) << "the two names are two files now";
             EXPECT_EQ(TMemIniFile(D.File("second.ini")).ReadString("Grid", "Col0", ""), "64");
         }},
        {"a name as long as the folder allows", std::string(251, 'l') + ".ini",
         [](const uitest::TempFolder&, const std::string&) {},
         [](const uitest::TempFolder&, const std::string&) {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        uitest::TempFolder D;
        const std::string Path = D.Touch(C.File, "[Grid]\nCol0=10\n");
        C.Prepare(D, Path);
        try {
            TIniFile(Path).WriteInteger("Grid", "Col0", 64);
        } catch (const std::exception& E) {
            ADD_FAILURE() << "not written: " << E.what();
        }
        EXPECT_EQ(TMemIniFile(Path).ReadString("Grid", "Col0", ""), "64");
        C.Check(D, Path);
        std::set<std::string> Left;
        for (const auto& E : std::filesystem::directory_iterator(D.Path()))
            Left.insert(E.path().filename().string());
        Left.erase("second.ini");
        EXPECT_EQ(Left, std::set<std::string>{C.File});
    }
}

} // namespace settingskinds
