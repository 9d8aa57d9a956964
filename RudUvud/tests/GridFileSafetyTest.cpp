// Files of awkward names and kinds handed to the grid's readers and writers (FIFOs, the longest
// names a folder takes, files shared through their group) and drops of empty blocks.

#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/tests/ExchangeTestGrid.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "platform/win/Ole.h"
#include "platform/win/StdControls.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace gridfilesafety {

constexpr Integer Rows = 8;
constexpr Integer Cols = 6;

// Column 2 runs A A B B B C C C down the rows; every other cell of row N and column C "cCrN".
std::string Initial(Integer C, Integer Id)
{
    if (C == 2)
        return Id <= 2 ? "A" : Id <= 5 ? "B" : "C";
    return "c" + std::to_string(C) + "r" + std::to_string(Id);
}

// A FIFO at Path whose writer waits in a thread: a reader that opens it gets Text and its end, and
// Opened tells whether anyone did. Whoever opened it or not, the writer is let go at the end.
struct TFifo {
    std::string Path;
    std::atomic<bool> Opened{false};
    std::thread Writer;
    TFifo(std::string P, std::string Text) : Path(std::move(P))
    {
        // A reader that opens and closes at once leaves the writer's write with no reader.
        std::signal(SIGPIPE, SIG_IGN);
        ::unlink(Path.c_str());
        EXPECT_EQ(::mkfifo(Path.c_str(), 0600), 0);
        Writer = std::thread([this, Text] {
            const int Fd = ::open(Path.c_str(), O_WRONLY);
            Opened = true;
            if (Fd >= 0) {
                (void)!::write(Fd, Text.data(), Text.size());
                ::close(Fd);
            }
        });
    }
    ~TFifo()
    {
        // A reader opened here without waiting lets a writer still waiting in.
        const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK);
        Writer.join();
        if (Fd >= 0)
            ::close(Fd);
        ::unlink(Path.c_str());
    }
};

// Whether Call, handed the FIFO's name, opened it (it would wait for a writer for good).
inline bool OpensFifo(const std::function<void(const std::string&)>& Call, const std::string& Text)
{
    TFifo F(exchangetest::TempPath("pipe", ""), Text);
    try {
        Call(F.Path);
    } catch (const std::exception&) {
        // refusing the name is fine
    }
    // The writer, let in by a reader, says so before the reader has its data.
    return F.Opened;
}

class GridFileSafetyTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    // A fixed title row "h0".."h5" over eight rows; column 0 holds each row's id "rN".
    TDidAririzEvar* MakeGrid()
    {
        return gridtest::TitledGrid(Form, Cols, Rows, [](Integer C, Integer R) {
            return C == 0 ? "r" + std::to_string(R) : Initial(C, R);
        });
    }
    // Each row below the titles by its id, with its texts by column title; hidden rows and
    // columns included.
    static std::map<std::string, std::string> UserRows(TDidAririzEvar* G)
    {
        std::map<std::string, std::string> M;
        for (Integer R = 1; R < G->TotalRowCount(); ++R) {
            std::string Line;
            for (Integer C = 1; C < G->TotalColCount(); ++C)
                Line += G->GetCellsEx(C, 0) + "=" + G->GetCellsEx(C, R) + " ";
            M[G->GetCellsEx(0, R)] += Line;
        }
        return M;
    }
    TForm* Form = nullptr;
};

// Every file writer takes any name the folder takes: a name of 244 or 255 bytes is saved, with no
// work file of a longer name standing in the way.
TEST_F(GridFileSafetyTest, WritersTakeTheLongestNamesAFolderTakes)
{
    struct Case {
        const char* Name;
        const char* Ext;
        std::function<void(TDidAririzEvar*, const std::string&)> Save;
    };
    const Case Cases[] = {
        {"CSV", ".csv", [](TDidAririzEvar* G, const std::string& F) { G->SaveToCSV(F); }},
        {"XML", ".xml", [](TDidAririzEvar* G, const std::string& F) { G->SaveToXML(F, "L", "R", nullptr); }},
        {"cell stream", ".bin", [](TDidAririzEvar* G, const std::string& F) { G->SaveToBinFile(F); }},
        {"native", ".dat", [](TDidAririzEvar* G, const std::string& F) { G->SaveToFile(F); }},
        {"HTML", ".htm", [](TDidAririzEvar* G, const std::string& F) { G->SaveToHTML(F); }},
        {"text", ".txt", [](TDidAririzEvar* G, const std::string& F) { G->SaveToASCII(F); }},
    };
    for (const Case& K : Cases)
        for (const size_t Length : {244u, 255u}) {
            SCOPED_TRACE(std::string(K.Name) + ", " + std::to_string(Length) + " bytes");
            TDidAririzEvar* G = MakeGrid();
            const std::string File = exchangetest::TempPath(std::string(Length - 4, 'n').c_str(), K.Ext);
            EXPECT_NO_THROW(K.Save(G, File));
            struct stat St {};
            EXPECT_EQ(::stat(File.c_str(), &St), 0);
            ::unlink(File.c_str());
            G->Free();
        }
}

// Reading a grid from a file opens a regular file only, as the CSV reader does: a FIFO named
// there would keep the program waiting for a writer for good.
TEST_F(GridFileSafetyTest, XmlReaderOpensNoFifo)
{
    TDidAririzEvar* G = MakeGrid();
    EXPECT_FALSE(OpensFifo([G](const std::string& F) { G->LoadFromXML(F); },
                           "<?xml version=\"1.0\"?><L><R><a>1</a></R></L>"));
    EXPECT_FALSE(OpensFifo([G](const std::string& F) { G->LoadFromCSV(F); }, "a,b\n"));
}

// Exports that add to a file or take in a header or footer file read only a regular file: a FIFO
// named there is never opened (the export would wait for a writer for good).
TEST_F(GridFileSafetyTest, ExportsOpenNoFifoToAddToOrTakeIn)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*, const std::string&)> Call;
    };
    const std::string Out = exchangetest::TempPath("export", ".htm");
    const Case Cases[] = {
        {"AppendToHTML", [](TDidAririzEvar* G, const std::string& F) { G->AppendToHTML(F); }},
        {"AppendToASCII", [](TDidAririzEvar* G, const std::string& F) { G->AppendToASCII(F); }},
        {"AppendToCSV", [](TDidAririzEvar* G, const std::string& F) { G->AppendToCSV(F); }},
        {"HTML header file",
         [Out](TDidAririzEvar* G, const std::string& F) {
             G->HTMLSettings()->HeaderFile = F;
             G->SaveToHTML(Out);
         }},
        {"HTML footer file",
         [Out](TDidAririzEvar* G, const std::string& F) {
             G->HTMLSettings()->FooterFile = F;
             G->SaveToHTML(Out);
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        EXPECT_FALSE(OpensFifo([&](const std::string& F) { K.Call(G, F); }, "line\n"));
        G->Free();
    }
}

// The grid's settings files are read only when they are regular files: a FIFO named as the
// visual properties or print settings file is never opened (its reader would wait for good).
TEST_F(GridFileSafetyTest, SettingsFilesOpenNoFifo)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*, const std::string&)> Call;
    };
    const Case Cases[] = {
        {"LoadVisualProps", [](TDidAririzEvar* G, const std::string& F) { G->LoadVisualProps(F); }},
        {"LoadPrintSettings",
         [](TDidAririzEvar* G, const std::string& F) { G->LoadPrintSettings(F, "Print"); }},
        {"SavePrintSettings",
         [](TDidAririzEvar* G, const std::string& F) { G->SavePrintSettings(F, "Print"); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        EXPECT_FALSE(OpensFifo([&](const std::string& F) { K.Call(G, F); }, "[Print]\n"));
        G->Free();
    }
}

// Saving over a file keeps its group as it keeps its mode: a file shared through its group stays
// readable to the group's members after the grid wrote it.
TEST_F(GridFileSafetyTest, SavingOverAFileKeepsItsGroup)
{
    // A group the file may be given other than the one a new file of this process gets.
    gid_t Other = 0;
    bool Found = false;
    if (::geteuid() == 0) {
        Other = ::getegid() == 65534 ? 65533 : 65534;
        Found = true;
    } else {
        std::vector<gid_t> Groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
        Groups.resize(
            static_cast<size_t>(std::max(::getgroups(static_cast<int>(Groups.size()), Groups.data()), 0)));
        for (gid_t G : Groups)
            if (G != ::getegid()) {
                Other = G;
                Found = true;
                break;
            }
    }
    if (!Found)
        GTEST_SKIP() << "no second group to give the file";
    struct Case {
        const char* Name;
        const char* Ext;
        std::function<void(TDidAririzEvar*, const std::string&)> Save;
    };
    const Case Cases[] = {
        {"CSV", ".csv", [](TDidAririzEvar* G, const std::string& F) { G->SaveToCSV(F); }},
        {"XML", ".xml", [](TDidAririzEvar* G, const std::string& F) { G->SaveToXML(F, "L", "R", nullptr); }},
        {"HTML", ".htm", [](TDidAririzEvar* G, const std::string& F) { G->SaveToHTML(F); }},
        {"cell stream", ".bin", [](TDidAririzEvar* G, const std::string& F) { G->SaveToBinFile(F); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        const std::string File = exchangetest::TempPath("shared", K.Ext);
        K.Save(G, File);
        ASSERT_EQ(::chown(File.c_str(), static_cast<uid_t>(-1), Other), 0);
        ASSERT_EQ(::chmod(File.c_str(), 0660), 0);
        K.Save(G, File);
        struct stat St {};
        ASSERT_EQ(::stat(File.c_str(), &St), 0);
        EXPECT_EQ(St.st_gid, Other);
        EXPECT_EQ(St.st_mode & 07777, 0660u);
        ::unlink(File.c_str());
        G->Free();
    }
}

// Another program's drag may offer a text format whose data is empty (no bytes, not even the
// closing zero): the drop is taken as an empty text or refused, and the program goes on. Run
// apart, so that a program stopped by the sanitizers fails this test alone.
TEST_F(GridFileSafetyTest, DropOfAnEmptyTextBlockIsHarmless)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OleInitialize(nullptr);
            TDidAririzEvar* G = MakeGrid();
            G->SetOptions(G->Options() + TGridOptions{goEditing});
            G->DragDropSettings()->SetOleDropTarget(true);
            uitest::PumpUntilIdle();
            const auto Before = UserRows(G);
            OlePtr<IDataObject> D(CreateDataObject());
            SetDataBytes(D.get(), CF_TEXT, "", 0);
            const TRect Rc = G->CellRect(2, 3);
            const TPoint P = G->ClientToScreen(TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2});
            IDropTarget* Target = FindDropTarget(G->Handle());
            DWORD Ef = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            Target->DragEnter(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &Ef);
            Ef = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            Target->DragOver(MK_LBUTTON, POINTL{P.X, P.Y}, &Ef);
            Ef = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            Target->Drop(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &Ef);
            uitest::PumpUntilIdle();
            // At most the cell under the pointer took the empty text.
            std::exit(UserRows(G).size() == Before.size() ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace gridfilesafety
