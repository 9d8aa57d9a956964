// A spreadsheet read through the grid bridge (the program's Import F6, the sheet names, the
// grid's LoadFromXLS through the automation server) opens a regular file only: a FIFO named as
// the file would keep the reader waiting for a writer for good, the window frozen.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/xlsadapter/bridge/XlsAutomationBridge.h"
#include "RudUvud/xlsadapter/bridge/XlsGridBridge.h"

#include "RudUvud/xlsadapter/tests/XlsTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether Read, handed the name of a FIFO, opened it. A writer waits on the FIFO in a thread
// and writes a few bytes that are no spreadsheet to whoever opens it first, so that no reader
// waits here. Once Read is done the test opens the FIFO itself: when the bytes reach it, Read
// never opened the FIFO (a reader of Read's would have let the writer in first).
bool OpensFifo(const std::string& Path, const std::function<void(const std::string&)>& Read)
{
    std::signal(SIGPIPE, SIG_IGN);
    ::unlink(Path.c_str());
    EXPECT_EQ(::mkfifo(Path.c_str(), 0600), 0);
    std::thread Writer([&] {
        const int Fd = ::open(Path.c_str(), O_WRONLY);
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
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK);
    Writer.join();
    char Got[8] = {};
    const bool Mine = Fd >= 0 && ::read(Fd, Got, sizeof Got) == 8;
    if (Fd >= 0)
        ::close(Fd);
    ::unlink(Path.c_str());
    return !Mine;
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
