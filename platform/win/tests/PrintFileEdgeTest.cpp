// File printers' jobs as files: their names and permissions.
#include "platform/testing/TempFolder.h"
#include "platform/win/Printing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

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

} // namespace printfileedge
