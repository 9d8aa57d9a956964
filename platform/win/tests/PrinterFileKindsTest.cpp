// The printer file (the file printers of the user's settings) named by a FIFO.
#include "platform/testing/TempFolder.h"
#include "platform/win/Printing.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace printerfilekinds {

// Sets (or, given no value, removes) an environment variable for the life of the object.
class TEnvironment {
public:
    TEnvironment(const char* Name, const char* Value) : FName(Name)
    {
        if (const char* Old = std::getenv(Name))
            FOld = Old;
        if (Value)
            ::setenv(Name, Value, 1);
        else
            ::unsetenv(Name);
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

// The printer file in the user's settings folder is a FIFO: the list of printers is read without
// opening it (a reader would wait for a writer for good, the print dialog frozen, and a writer
// could add printers whose jobs go where it says).
TEST(PrinterFileKinds, APrinterFileThatIsAFifoIsNotOpened)
{
    const uitest::TempFolder Dir{"printer-kinds"};
    ASSERT_EQ(::mkdir(Dir.File("drawmere").c_str(), 0700), 0);
    const std::string Fifo = Dir.File("drawmere/printers.ini");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    const TEnvironment Config("XDG_CONFIG_HOME", Dir.Path().c_str()), Named("DRAWMERE_PRINTERS", nullptr),
        Cups("DRAWMERE_CUPS", "0");
    std::signal(SIGPIPE, SIG_IGN);
    // A writer waits on the FIFO and writes a printer to whoever opens it first, so that no
    // reader waits here for good; once the list is read the test opens the FIFO itself.
    std::thread Writer([&] {
        const std::string Text = "[Pipe PDF]\nFolder=" + Dir.Path().string() + "\n";
        const int Fd = ::open(Fifo.c_str(), O_WRONLY);
        if (Fd >= 0) {
            (void)!::write(Fd, Text.data(), Text.size());
            ::close(Fd);
        }
    });
    ResetPrinterConfiguration();
    ReloadPrinters();
    const bool Listed = FindPrinter("Pipe PDF") != nullptr;
    const int Fd = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK);
    Writer.join();
    char Got[8] = {};
    const bool Reached = Fd >= 0 && ::read(Fd, Got, sizeof Got) > 0;
    if (Fd >= 0)
        ::close(Fd);
    EXPECT_TRUE(Reached) << "the FIFO was opened";
    EXPECT_FALSE(Listed) << "a printer was read from the FIFO";
    ResetPrinterConfiguration();
    ReloadPrinters();
}

} // namespace printerfilekinds
