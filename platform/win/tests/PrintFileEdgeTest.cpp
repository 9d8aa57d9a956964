// File printers' jobs as files: their names and permissions.
#include "platform/testing/TempFolder.h"
#include "platform/win/Printing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace printfileedge {

namespace fs = std::filesystem;

class PrintFileEdge : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConfigurePrinters("[Edge PDF]\nFolder=" + Folder.string() + "\nResolution=72\nPaper=A4\n", false);
        ClearPrintJobLog();
        OldMask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(OldMask);
        ResetPrinterConfiguration();
    }
    // One page with a rectangle; the file the job was placed in, or "" when it failed.
    std::string PrintOne(const char* Title, const char* Output = nullptr)
    {
        HDC dc = CreateDCA(nullptr, "Edge PDF", nullptr, nullptr);
        if (!dc)
            return "";
        DOCINFOA doc;
        doc.lpszDocName = Title;
        doc.lpszOutput = Output;
        std::string file;
        if (StartDocA(dc, &doc) > 0) {
            StartPage(dc);
            Rectangle(dc, 10, 10, 100, 100);
            EndPage(dc);
            if (EndDoc(dc) > 0)
                file = PrintJobLog().back().File;
            else
                Error = GetPrintError(dc);
        } else {
            Error = GetPrintError(dc);
        }
        DeleteDC(dc);
        return file;
    }
    uitest::TempFolder Dir{"drawmere-printedge"};
    fs::path Folder = Dir.Path();
    std::string Error;
    mode_t OldMask = 0;
};

// A printed PDF gets the permissions of any file the user's programs make (the umask's): one
// printed into a shared folder, or over a file others read, stays readable to them.
TEST_F(PrintFileEdge, PrintedFilesHaveTheUsualPermissions)
{
    const fs::path Existing = Folder / "given.pdf";
    std::ofstream(Existing) << "old";
    ::chmod(Existing.c_str(), 0644);
    for (const char* Output : {static_cast<const char*>(nullptr), Existing.c_str()}) {
        SCOPED_TRACE(Output ? "named output over a 0644 file" : "file printer");
        const std::string File = PrintOne("Permissions", Output);
        ASSERT_FALSE(File.empty()) << Error;
        struct stat St {};
        ASSERT_EQ(::stat(File.c_str(), &St), 0);
        EXPECT_EQ(St.st_mode & 0777, 0644u) << std::oct << (St.st_mode & 0777);
    }
}

// An output file whose name the file system takes (up to 255 bytes) is written.
TEST_F(PrintFileEdge, OutputFilesWithLongNamesArePrinted)
{
    for (size_t Length : {200u, 245u, 250u}) {
        const std::string Name = std::string(Length - 4, 'n') + ".pdf";
        SCOPED_TRACE(std::to_string(Length) + " bytes");
        const fs::path Output = Folder / Name;
        Error.clear();
        EXPECT_EQ(PrintOne("Long", Output.c_str()), Output.string()) << Error;
        EXPECT_TRUE(fs::is_regular_file(Output));
    }
}

// A long title cut to fit a file name is cut between characters, not inside one.
TEST_F(PrintFileEdge, LongTitlesAreCutBetweenCharacters)
{
    const std::string Title = std::string(119, 'a') + "\xc3\xa9\xc3\xa9";
    const std::string File = PrintOne(Title.c_str());
    ASSERT_FALSE(File.empty()) << Error;
    const std::string Name = fs::path(File).filename().string();
    // Every byte of a UTF-8 sequence: the lead's count of continuation bytes follows it.
    for (size_t I = 0; I < Name.size();) {
        const unsigned char C = static_cast<unsigned char>(Name[I]);
        const size_t N = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
        ASSERT_NE(N, 0u) << "a stray byte at " << I << " of " << Name;
        for (size_t K = 1; K < N; ++K)
            ASSERT_TRUE(I + K < Name.size() && (static_cast<unsigned char>(Name[I + K]) >> 6) == 2)
                << "a character cut at " << I << " of " << Name;
        I += N;
    }
}

// A job's private file names the process writing it. One left behind by a job whose process
// died is removed by the next job in its folder; the files of running jobs, links and the
// user's own files of a like name stay.
TEST_F(PrintFileEdge, FilesLeftByKilledJobsAreRemoved)
{
    // The private file of a running job: hidden, and naming this process.
    HDC dc = CreateDCA(nullptr, "Edge PDF", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc;
    doc.lpszDocName = "Running";
    ASSERT_GT(StartDocA(dc, &doc), 0) << GetPrintError(dc);
    std::string Running;
    for (const auto& E : fs::directory_iterator(Folder))
        if (E.path().extension() == ".part")
            Running = E.path().filename().string();
    const std::string Self = std::to_string(::getpid()) + "-";
    const size_t At = Running.find(Self);
    ASSERT_NE(At, std::string::npos) << "the job's file " << Running << " does not name its process";
    ASSERT_EQ(Running[0], '.');
    const std::string Prefix = Running.substr(0, At);
    struct stat St {};
    ASSERT_EQ(::lstat((Folder / Running).c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0600u) << "a job's file is its user's alone while it is written";

    // A process that has ended.
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(Child, nullptr, 0), Child);
    const std::string Dead = std::to_string(Child) + "-";

    const fs::path Elsewhere = Folder / "elsewhere";
    std::ofstream(Elsewhere) << "keep";
    const std::set<std::string> Kept = {
        Prefix + "1-abcdef.part",          // a process that runs (init)
        Prefix + Dead + "abcdef.part.pdf", // not a job's name
        Prefix + Dead + "abc.part",
        "x" + Prefix + Dead + "abcdef.part",
        Prefix.substr(0, Prefix.size() - 1) + "x-" + Dead + "abcdef.part", // another machine
        Prefix + Dead + "linked.part",                                     // a link
        "given.pdf",
        "elsewhere",
    };
    for (const std::string& Name : Kept)
        if (Name.find("linked") != std::string::npos)
            fs::create_symlink(Elsewhere, Folder / Name);
        else if (Name != "elsewhere")
            std::ofstream(Folder / Name) << "keep";
    std::ofstream(Folder / (Prefix + Dead + "Ab1-_9.part")) << "%PDF- half a job";

    EXPECT_FALSE(PrintOne("Next").empty()) << Error;
    EXPECT_TRUE(fs::exists(Folder / Running)) << "a running job's file was removed";
    StartPage(dc);
    Rectangle(dc, 10, 10, 100, 100);
    EndPage(dc);
    EXPECT_GT(EndDoc(dc), 0) << GetPrintError(dc);
    DeleteDC(dc);
    std::set<std::string> Left;
    for (const auto& E : fs::directory_iterator(Folder))
        Left.insert(E.path().filename().string());
    std::set<std::string> Expected = Kept;
    Expected.insert({"Next.pdf", "Running.pdf"});
    EXPECT_EQ(Left, Expected);
    std::ifstream In(Elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), "keep");
}

} // namespace printfileedge
