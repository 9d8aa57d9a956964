// The list exported over files that carry more than a name and a mode, and beside things that are
// no plain files: what the person had stays theirs.

#include "AppTestSupport.h"

#include "app/PrintPreviewForm.h"
#include "platform/testing/DialogScript.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

class ExportAwkwardTargets : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Folder = std::filesystem::current_path() / "exports";
        std::filesystem::create_directories(Folder);
    }

    // The print window over a list of Rows rows (row 0 the header) and two columns.
    TPrintPreviewForm* Make(Integer Rows)
    {
        auto* F = New<TPrintPreviewForm>(Application);
        auto* G = New<TStringGrid>(F);
        G->SetColCount(2);
        G->SetRowCount(Rows);
        G->SetFixedCols(0);
        G->SetFixedRows(1);
        for (Integer C = 0; C < 2; ++C)
            G->SetColWidths(C, 200);
        for (Integer R = 0; R < Rows; ++R) {
            G->SetCells(0, R, R == 0 ? "Name" : "Row " + IntToStr(R));
            G->SetCells(1, R, IntToStr(R));
        }
        F->addGridPages(50, 150, G, -1);
        return F;
    }

    // Exports F's list to Name, every question answered with Key; the messages shown, in order.
    std::vector<AnsiString> ExportAnswering(TPrintPreviewForm* F, const std::string& Name, UINT Key)
    {
        uitest::AnswerSaveDialog(Name);
        return AnsweredAll([F] { F->exportButton->Click(); }, Key);
    }

    static std::string Content(const std::filesystem::path& P)
    {
        std::ifstream In(P, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }

    std::filesystem::path Folder;
};

// The extended attribute Name of Path, or "(none)".
std::string Attribute(const std::filesystem::path& Path, const char* Name)
{
    std::vector<char> Buf(4096);
    const ssize_t N = ::getxattr(Path.c_str(), Name, Buf.data(), Buf.size());
    return N < 0 ? std::string("(none)") : std::string(Buf.data(), size_t(N));
}

// An access list in the system's own form: the owner, the group and others as in Mode, and one
// more user (Uid) given read and write.
std::string AccessListGiving(uid_t Uid, mode_t Mode)
{
    std::string Blob;
    const auto Put32 = [&Blob](std::uint32_t V) {
        for (int I = 0; I < 4; ++I)
            Blob += char((V >> (8 * I)) & 0xFF);
    };
    const auto Entry = [&](std::uint16_t Tag, std::uint16_t Perm, std::uint32_t Id) {
        Blob += char(Tag & 0xFF);
        Blob += char(Tag >> 8);
        Blob += char(Perm & 0xFF);
        Blob += char(Perm >> 8);
        Put32(Id);
    };
    const std::uint32_t Undefined = 0xFFFFFFFFu;
    Put32(2);                                // the format's version
    Entry(0x01, (Mode >> 6) & 7, Undefined); // the owner
    Entry(0x02, 6, Uid);                     // the other user: read and write
    Entry(0x04, (Mode >> 3) & 7, Undefined); // the group
    Entry(0x10, 6, Undefined);               // the mask
    Entry(0x20, Mode & 7, Undefined);        // others
    return Blob;
}

} // namespace

// A file that another user may also write through its access list keeps that list when the
// export replaces it, as it keeps its mode, its owner and its other names.
TEST_F(ExportAwkwardTargets, AnExportKeepsTheAccessListOfTheFileItReplaces)
{
    TOwned<TPrintPreviewForm> F(Make(5));
    for (const char* Ending : {"csv", "xls", "htm"}) {
        const std::filesystem::path Target = Folder / (std::string("shared.") + Ending);
        std::ofstream(Target) << "old";
        ASSERT_EQ(::chmod(Target.c_str(), 0640), 0);
        const std::string List = AccessListGiving(65534, 0640);
        ASSERT_EQ(::setxattr(Target.c_str(), "system.posix_acl_access", List.data(), List.size(), 0), 0)
            << "the test folder's file system keeps no access lists: " << std::strerror(errno);
        ASSERT_EQ(Attribute(Target, "system.posix_acl_access"), List);

        const std::vector<AnsiString> Said = ExportAnswering(F.get(), Target.string(), VK_F4);
        ASSERT_FALSE(Said.empty()) << Ending;
        EXPECT_EQ(Said[0], "File exists, replace it?") << Ending;
        EXPECT_NE(Content(Target), "old") << Ending << ": not exported";
        EXPECT_EQ(Attribute(Target, "system.posix_acl_access"), List)
            << Ending << ": the other user's access is gone";
        std::filesystem::remove(Target);
    }
}
