// Saves that fail and files that are not what they claim: a failed save neither touches the
// caller's stream after it is gone nor an existing file, and a file whose sections come in an
// impossible order is refused whole. Fixtures: tests/data/crashes/ (make-crash-files.py).

#include "RudUvud/xlsadapter/XlsCondFormats.h"
#include "RudUvud/xlsadapter/XlsFile.h"
#include "RudUvud/xlsadapter/XlsMessages.h"
#include "RudUvud/xlsadapter/XlsSheet.h"
#include "RudUvud/xlsadapter/XlsWorkbook.h"
#include "platform/rtl/FileReplacement.h"

#include "WorkbookDocument.h"
#include "XlsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace xlstest;

namespace {

std::unique_ptr<TExcelFile> OpenOverwriting(TXLSAdapter& Adapter, const std::string& Name)
{
    Adapter.SetAllowOverwritingFiles(true);
    auto F = Adapter.GetWorkbook();
    F->Connect();
    F->OpenFile(std::string(DRAWMERE_TEST_DATA) + "/" + Name);
    return F;
}

std::vector<std::string> FilesIn(const std::string& Dir)
{
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator(Dir))
        Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

// Limits the size of any file this process writes, for the life of the object.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG
        rlimit L = FOld;
        L.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &L);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

// The "Workbook" stream of an input of the edit fuzz target (whose last eight bytes are its edits).
ByteArray EditCorpusStream(const std::string& Name)
{
    ByteArray Stream = LoadFile(std::string(DRAWMERE_SOURCE_DIR) + "/fuzz/corpus/fuzz_xls_edit/" + Name);
    EXPECT_GT(Stream.size(), 8u);
    Stream.resize(Stream.size() - 8);
    return Stream;
}

// Opens a compound document holding Stream as its "Workbook" stream. The document pads a stream
// shorter than the small-stream cutoff (4096 bytes) with zeros up to it.
void LoadStream(TXLSFile& F, const ByteArray& Stream)
{
    TWriteDoc D;
    D.File->WriteMem(Stream.data(), static_cast<Integer>(Stream.size()));
    D.Finish();
    TMemoryStream M;
    M.Write(D.Out.Bytes().data(), static_cast<Integer>(D.Out.Bytes().size()));
    M.Seek(0, soBeginning);
    F.LoadFromStream(&M);
}

// The rules of every conditional format of the first sheet, each as its record's bytes.
std::vector<ByteArray> ConditionRules(TXLSFile& F)
{
    std::vector<ByteArray> Rules;
    for (const auto& E : F.GetTWorkbook()->GetWorkSheets(0).RangeList().Items)
        if (const auto* C = dynamic_cast<const TCondFmt*>(E.get()))
            for (Integer i = 0; i < C->CFs().Count(); ++i) {
                const TCFRecord* R = C->CFs().Items(i);
                Rules.emplace_back(R->Data().get(), R->Data().get() + R->DataSize());
            }
    return Rules;
}

} // namespace

// The selected first sheet is hidden: every save fails before a byte of the workbook is written.
TEST(XlsFileSave, AFailedSaveLeavesTheStreamAndTheFileAlone)
{
    TXLSAdapter Adapter(nullptr);
    auto F = OpenOverwriting(Adapter, "crashes/hidden-selected-sheet.xls");
    {
        TMemoryStream M;
        EXPECT_EQ(MessageOf([&] { F->Save(false, "", nullptr, nullptr, &M); }),
                  "To save this file, you must select a visible sheet");
    }
    TempDir Dir;
    const std::string Out = Dir.File("out.xls");
    SaveFile(Out, Bytes({1, 2, 3}));
    EXPECT_EQ(MessageOf([&] { F->Save(false, Out, nullptr); }),
              "To save this file, you must select a visible sheet");
    EXPECT_EQ(LoadFile(Out), Bytes({1, 2, 3}));
    EXPECT_EQ(FilesIn(Dir.Path().string()), std::vector<std::string>{"out.xls"});

    // Once a visible sheet is selected the same file saves.
    F->SetActiveSheetVisible(sv_Visible);
    F->Save(false, Out, nullptr);
    EXPECT_GT(LoadFile(Out).size(), 512u);
}

// A write that fails half-way (here: past the process's file size limit) keeps the old file
// and leaves nothing beside it; a save that succeeds replaces the file and keeps its permissions.
TEST(XlsFileSave, AWriteErrorKeepsTheExistingFile)
{
    TXLSAdapter Adapter(nullptr);
    auto F = OpenOverwriting(Adapter, "xlwt-small.xls");
    TempDir Dir;
    const std::string Out = Dir.File("prizes.xls");
    SaveFile(Out, Bytes({1, 2, 3}));
    std::filesystem::permissions(Out, std::filesystem::perms(0640));
    {
        TFileSizeLimit Limit(1000);
        EXPECT_EQ(MessageOf([&] { F->Save(false, Out, nullptr); }),
                  "Can't write to file \"" + Out + "\". Check it is not in use by another user");
    }
    EXPECT_EQ(LoadFile(Out), Bytes({1, 2, 3}));
    EXPECT_EQ(FilesIn(Dir.Path().string()), std::vector<std::string>{"prizes.xls"});

    F->Save(false, Out, nullptr);
    EXPECT_GT(LoadFile(Out).size(), 1000u);
    EXPECT_EQ(std::filesystem::status(Out).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(FilesIn(Dir.Path().string()), std::vector<std::string>{"prizes.xls"});
    // A folder that does not exist: refused, nothing created.
    EXPECT_NE(MessageOf([&] { F->Save(false, Dir.File("none/x.xls"), nullptr); }), "(no error)");
}

// A writer that raises: its error reaches the caller, the existing file stays and the file begun
// beside it is gone.
TEST(XlsFileSave, AWriterThatRaisesLeavesTheFileAndNothingBesideIt)
{
    TempDir Dir;
    const std::string Out = Dir.File("prizes.xls");
    SaveFile(Out, Bytes({1, 2, 3}));
    EXPECT_EQ(MessageOf([&] {
                  WriteFileReplacing(Out, [](int Fd) -> bool {
                      EXPECT_EQ(::write(Fd, "half", 4), 4);
                      throw std::runtime_error("the writer stopped");
                  });
              }),
              "the writer stopped");
    EXPECT_EQ(LoadFile(Out), Bytes({1, 2, 3}));
    EXPECT_EQ(FilesIn(Dir.Path().string()), std::vector<std::string>{"prizes.xls"});
}

// A save through symbolic links (one relative, one absolute to it, one pointing at a file not
// there yet) writes the file at the end of the links, which stay links; the new file is made
// beside that file, and nothing is left beside the links. xlrd reads the edit from the target.
TEST(XlsFileSave, ASaveThroughALinkWritesTheFileItPointsAt)
{
    TXLSAdapter Adapter(nullptr);
    auto F = OpenOverwriting(Adapter, "xlwt-small.xls");
    TempDir Dir;
    std::filesystem::create_directory(Dir.File("books"));
    std::filesystem::create_directory(Dir.File("links"));
    const std::string Target = Dir.File("books/prizes.xls");
    SaveFile(Target, Bytes({1, 2, 3}));
    std::filesystem::permissions(Target, std::filesystem::perms(0640));
    std::filesystem::create_symlink("../books/prizes.xls", Dir.File("links/near.xls"));
    std::filesystem::create_symlink(Dir.File("links/near.xls"), Dir.File("links/far.xls"));
    std::filesystem::create_symlink("../books/new.xls", Dir.File("links/new.xls"));

    F->SetCellValue(1, 1, TXlsVariant::FromString(u"through the link"));
    F->Save(false, Dir.File("links/far.xls"), nullptr);
    F->SetCellValue(1, 1, TXlsVariant::FromString(u"a new file"));
    F->Save(false, Dir.File("links/new.xls"), nullptr);

    for (const char* Link : {"links/near.xls", "links/far.xls", "links/new.xls"})
        EXPECT_TRUE(std::filesystem::is_symlink(Dir.File(Link))) << Link;
    EXPECT_EQ(FilesIn(Dir.File("links")), (std::vector<std::string>{"far.xls", "near.xls", "new.xls"}));
    EXPECT_EQ(FilesIn(Dir.File("books")), (std::vector<std::string>{"new.xls", "prizes.xls"}));
    EXPECT_EQ(std::filesystem::status(Target).permissions(), std::filesystem::perms(0640));
    const char* const FirstCell =
        "import sys, xlrd\n"
        "print(xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).cell_value(0, 0))\n";
    EXPECT_EQ(Python(FirstCell, Target), "through the link\n");
    EXPECT_EQ(Python(FirstCell, Dir.File("links/new.xls")), "a new file\n");
}

// Links that go round in a loop (a link to itself, two links to each other) are refused with
// the write error, and stay links; a file with a second name (a hard link) is written in place,
// so both names read the new workbook, and nothing is left beside it.
TEST(XlsFileSave, ASaveThroughALinkLoopFailsAndOneThroughAHardLinkWritesInPlace)
{
    TXLSAdapter Adapter(nullptr);
    auto F = OpenOverwriting(Adapter, "xlwt-small.xls");
    TempDir Dir;
    std::filesystem::create_symlink("self.xls", Dir.File("self.xls"));
    std::filesystem::create_symlink("pong.xls", Dir.File("ping.xls"));
    std::filesystem::create_symlink("ping.xls", Dir.File("pong.xls"));
    for (const char* Name : {"self.xls", "ping.xls"}) {
        EXPECT_EQ(MessageOf([&] { F->Save(false, Dir.File(Name), nullptr); }),
                  "Can't write to file \"" + Dir.File(Name) + "\". Check it is not in use by another user")
            << Name;
        EXPECT_TRUE(std::filesystem::is_symlink(Dir.File(Name))) << Name;
    }
    EXPECT_EQ(FilesIn(Dir.Path().string()), (std::vector<std::string>{"ping.xls", "pong.xls", "self.xls"}));

    const std::string First = Dir.File("first.xls"), Second = Dir.File("second.xls");
    SaveFile(First, Bytes({1, 2, 3}));
    std::filesystem::create_hard_link(First, Second);
    F->SetCellValue(1, 1, TXlsVariant::FromString(u"both names"));
    F->Save(false, Second, nullptr);
    EXPECT_TRUE(std::filesystem::equivalent(First, Second));
    EXPECT_EQ(std::filesystem::hard_link_count(First), 2u);
    const char* const FirstCell =
        "import sys, xlrd\n"
        "print(xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).cell_value(0, 0))\n";
    EXPECT_EQ(Python(FirstCell, First), "both names\n");
    EXPECT_EQ(FilesIn(Dir.Path().string()),
              (std::vector<std::string>{"first.xls", "ping.xls", "pong.xls", "second.xls", "self.xls"}));
}

// The second sheet's BOF says "workbook globals": refused as invalid, and the workbook's sheets
// and strings are freed without reading freed memory.
TEST(XlsFileOpen, ASecondGlobalsSectionIsRefused)
{
    TXLSFile F(nullptr);
    F.Connect();
    EXPECT_EQ(
        MessageOf([&] { F.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/crashes/second-globals-bof.xls"); }),
        "Error reading Excel records. File invalid");
    F.OpenFile(std::string(DRAWMERE_TEST_DATA) + "/xlwt-small.xls");
    EXPECT_EQ(F.GetCellValue(1, 1), TXlsVariant::FromString(u"Prize"));
    F.Disconnect();
}

// A damaged stream whose sheet directory and sheets are out of step (found by the fuzz target
// that edits workbooks; its last eight bytes are that target's edits): its sheets have no
// directory entry at all, which no save could write, and it is refused when opened.
TEST(XlsFileOpen, SheetsWithoutADirectoryAreRefused)
{
    TXLSFile F(nullptr);
    F.Connect();
    EXPECT_EQ(MessageOf([&] { LoadStream(F, EditCorpusStream("sheet-directory-out-of-step.bin")); }),
              "Error reading Excel records. File invalid");
}

// A sheet's last conditional format has no cell range, and its rule takes four bytes of the zeros
// that pad the stream: the format is written back whole, its rule with it. The same stream made
// longer than the padding reaches (an unknown record before that format) ends inside the rule:
// the file is refused, not read with made-up bytes.
TEST(XlsFileOpen, AConditionWithoutCellsIsKeptAndOneCutByTheStreamsEndIsRefused)
{
    const ByteArray Stream = EditCorpusStream("condition-cut-at-stream-end-lost-on-save.bin");
    {
        TXLSFile F(nullptr);
        F.Connect();
        LoadStream(F, Stream);
        const std::vector<ByteArray> Rules = ConditionRules(F);
        ASSERT_EQ(Rules.size(), 3u);
        TMemoryStream Saved;
        F.Save(false, "", nullptr, nullptr, &Saved);
        TXLSFile G(nullptr);
        G.Connect();
        Saved.Seek(0, soBeginning);
        G.LoadFromStream(&Saved);
        EXPECT_EQ(ConditionRules(G), Rules);
    }
    // The last conditional format starts 179 bytes before the end.
    ByteArray Longer(Stream.begin(), Stream.end() - 179);
    PutRecord(Longer, 0x1234, ByteArray(2000, 7));
    Longer.insert(Longer.end(), Stream.end() - 179, Stream.end());
    ASSERT_EQ(GetWord(Longer.data(), static_cast<Integer>(Longer.size()) - 179), xlr_CONDFMT);
    TXLSFile F(nullptr);
    F.Connect();
    EXPECT_EQ(MessageOf([&] { LoadStream(F, Longer); }), "End of stream reached with 4 bytes left to read");
}

// A damaged formula below row 1 points (ptgExp) at a formula in row 1: deleting row 1 would leave
// it pointing at nothing. The array of D1, whose damaged range (first row past its last) is read
// as D1:D4, holds that pointer: the delete would cut it and is refused before anything changes,
// not after the other cells moved up.
TEST(XlsFileOpen, ARowDeleteThatAPointerCannotFollowIsRefusedWhole)
{
    TXLSFile F(nullptr);
    F.Connect();
    LoadStream(F, EditCorpusStream("row-delete-under-a-pointer-into-the-deleted-rows.bin"));
    F.InsertAndCopyCols(200, 200, 4, 1, false);
    const auto Saved = [&] {
        TMemoryStream M;
        F.Save(false, "", nullptr, nullptr, &M);
        const Byte* P = static_cast<const Byte*>(M.Memory());
        return ByteArray(P, P + M.Size());
    };
    const ByteArray Before = Saved();
    EXPECT_EQ(MessageOf([&] { F.DeleteRows(1, 1); }), "Cannot change part of an array");
    EXPECT_EQ(Saved(), Before);
}
