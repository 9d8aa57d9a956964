// A spreadsheet read through the grid bridge (the program's Import F6, the sheet names, the
// grid's LoadFromXLS through the automation server) opens a regular file only: a FIFO named as
// the file would keep the reader waiting for a writer for good, the window frozen.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/xlsadapter/bridge/XlsAutomationBridge.h"
#include "RudUvud/xlsadapter/bridge/XlsGridBridge.h"

#include "RudUvud/xlsadapter/tests/XlsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether Read, handed the name of a FIFO, opened it. A writer waits on the FIFO in a thread and
// writes a few bytes that are no spreadsheet to whoever opens it, so that no reader waits here;
// it is let go at the end either way.
bool OpensFifo(const std::string& Path, const std::function<void(const std::string&)>& Read)
{
    std::signal(SIGPIPE, SIG_IGN);
    ::unlink(Path.c_str());
    EXPECT_EQ(::mkfifo(Path.c_str(), 0600), 0);
    std::atomic<bool> Opened{false};
    std::thread Writer([&] {
        const int Fd = ::open(Path.c_str(), O_WRONLY);
        Opened = true;
        if (Fd >= 0) {
            (void)!::write(Fd, "no sheet", 8);
            ::close(Fd);
        }
    });
    try {
        Read(Path);
    } catch (const std::exception&) {
        // refusing the name is fine
    }
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK); // lets a writer still waiting in
    Writer.join();
    if (Fd >= 0)
        ::close(Fd);
    ::unlink(Path.c_str());
    return Opened;
}

} // namespace

TEST(XlsReadFifo, SpreadsheetReadersOpenNoFifo)
{
    RegisterXlsOleServer();
    TForm* Form = gridtest::NewForm();
    TDidAririzEvar* Grid = gridtest::NewShownGrid(Form, 2, 4);
    auto* IO = New<TDozAzevIzaroIO>(Form);
    IO->SetDidAririzEvar(Grid);
    const xlstest::TempDir Dir;
    const std::string Path = Dir.File("prizes.xls");
    const struct {
        const char* What;
        std::function<void(const std::string&)> Read;
    } Readers[] = {
        {"the bridge's import", [&](const std::string& F) { IO->XLSImport(F); }},
        {"the bridge's import of a named sheet",
         [&](const std::string& F) { IO->XLSImport(F, WideString(u"Sheet1")); }},
        {"the bridge's sheet names", [&](const std::string& F) { IO->LoadSheetNames(F); }},
        {"the grid's LoadFromXLS", [&](const std::string& F) { Grid->LoadFromXLS(F); }},
    };
    for (const auto& R : Readers)
        EXPECT_FALSE(OpensFifo(Path, R.Read)) << R.What << " opened the FIFO";
    Form->Free();
    UnregisterOleServer("Excel.Application");
}
