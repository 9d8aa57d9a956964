// A job printed to a named file that is already there: the file the name stands for is replaced
// as every other file the program saves is, keeping what the person gave it.
#include "platform/testing/TempFolder.h"
#include "platform/win/Printing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace printoutputreplace {

namespace fs = std::filesystem;

std::string Content(const fs::path& P)
{
    std::ifstream In(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

class PrintOutputReplace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConfigurePrinters("[Replace PDF]\nFolder=" + Folder.string() + "\nResolution=72\nPaper=A4\n", false);
        ClearPrintJobLog();
        OldMask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(OldMask);
        ResetPrinterConfiguration();
    }
    // One page with a rectangle printed to Output; false, with Error set, when it failed.
    bool PrintTo(const std::string& Output)
    {
        HDC dc = CreateDCA(nullptr, "Replace PDF", nullptr, nullptr);
        if (!dc)
            return false;
        DOCINFOA doc;
        doc.lpszDocName = "Prizes";
        doc.lpszOutput = Output.c_str();
        bool Done = false;
        if (StartDocA(dc, &doc) > 0) {
            StartPage(dc);
            Rectangle(dc, 10, 10, 100, 100);
            EndPage(dc);
            Done = EndDoc(dc) > 0;
        }
        if (!Done)
            Error = GetPrintError(dc);
        DeleteDC(dc);
        return Done;
    }
    uitest::TempFolder Dir{"drawmere-printreplace"};
    fs::path Folder = Dir.Path();
    std::string Error;
    mode_t OldMask = 0;
};

// Printed over a file of the person's: a link to it stays a link and the file it points at gets
// the PDF, both names of a file with a second name read the PDF, a private file stays private,
// and a file's extended attributes (a note, its access list) stay with it.
TEST_F(PrintOutputReplace, PrintingOverAFileKeepsWhatThePersonGaveIt)
{
    struct TCase {
        const char* Name;
        const char* Output; // printed to, in the folder
        const char* Lands;  // where the PDF is to be, in the folder
        std::function<void()> Prepare;
        std::function<void()> Check;
    };
    const TCase Cases[] = {
        {"a link to the file", "link.pdf", "books/prizes.pdf",
         [&] {
             fs::create_directories(Folder / "books");
             std::ofstream(Folder / "books/prizes.pdf") << "old";
             fs::create_symlink("books/prizes.pdf", Folder / "link.pdf");
         },
         [&] { EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Folder / "link.pdf"))) << "the link is gone"; }},
        {"a file with a second name", "prizes.pdf", "second.pdf",
         [&] {
             std::ofstream(Folder / "prizes.pdf") << "old";
             fs::create_hard_link(Folder / "prizes.pdf", Folder / "second.pdf");
         },
         [&] { EXPECT_TRUE(fs::equivalent(Folder / "prizes.pdf", Folder / "second.pdf")); }},
        {"a private file", "prizes.pdf", "prizes.pdf",
         [&] {
             std::ofstream(Folder / "prizes.pdf") << "old";
             ::chmod((Folder / "prizes.pdf").c_str(), 0600);
         },
         [&] {
             struct stat St {};
             ASSERT_EQ(::stat((Folder / "prizes.pdf").c_str(), &St), 0);
             EXPECT_EQ(St.st_mode & 0777, 0600u) << std::oct << (St.st_mode & 0777);
         }},
        {"no file yet", "new.pdf", "new.pdf", [] {},
         [&] {
             struct stat St {};
             ASSERT_EQ(::stat((Folder / "new.pdf").c_str(), &St), 0);
             EXPECT_EQ(St.st_mode & 0777, 0644u) << std::oct << (St.st_mode & 0777);
         }},
        {"a file with an extended attribute", "prizes.pdf", "prizes.pdf",
         [&] {
             std::ofstream(Folder / "prizes.pdf") << "old";
             ASSERT_EQ(::setxattr((Folder / "prizes.pdf").c_str(), "user.note", "mine", 4, 0), 0);
         },
         [&] {
             char Got[16] = {};
             EXPECT_EQ(::getxattr((Folder / "prizes.pdf").c_str(), "user.note", Got, sizeof Got), 4)
                 << "the attribute is gone";
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const fs::directory_entry& E : fs::directory_iterator(Folder))
            fs::remove_all(E.path());
        C.Prepare();
        ASSERT_TRUE(PrintTo((Folder / C.Output).string())) << Error;
        EXPECT_EQ(Content(Folder / C.Lands).rfind("%PDF", 0), 0u) << "no PDF where the name leads";
        C.Check();
    }
}

// A name whose links go round in a loop leads to no file: the job is refused, and the links and
// the folder are left as they were (a rename would have put a file in place of a link).
TEST_F(PrintOutputReplace, ANameWhoseLinksLoopIsRefused)
{
    fs::create_symlink("b.pdf", Folder / "a.pdf");
    fs::create_symlink("a.pdf", Folder / "b.pdf");
    EXPECT_FALSE(PrintTo((Folder / "a.pdf").string()));
    EXPECT_FALSE(Error.empty());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Folder / "a.pdf")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Folder / "b.pdf")));
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 2);
}

} // namespace printoutputreplace
