// The settings files of the runtime (ini files, the registry's store) met with names that are not
// plain files of their own.

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"

#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace settingskinds
