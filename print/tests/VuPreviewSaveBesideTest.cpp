// The preview's SaveToFile puts a finished document in the file's place. What stands beside the
// file (a link another user planted in a shared folder, a person's own file) is neither written
// through nor taken away, and a link at the file's name stays a link.

#include "print/VuPreview.h"

#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace vupreviewsavebeside {

namespace fs = std::filesystem;

std::string Content(const fs::path& P)
{
    std::ifstream In(P, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

TEST(VuPreviewSaveBeside, WhatStandsBesideTheFileIsLeftAloneAndLinksStayLinks)
{
    uitest::Start();
    Application->OnException = nullptr;
    TForm* Form = New<TForm>(Application);
    TVuPreview* Preview = New<TVuPreview>(Form);
    Preview->SetParent(Form);
    Preview->SetBounds(0, 0, 400, 300);
    Form->Show();
    uitest::PumpUntilIdle();
    Preview->Canvas()->TextOutLeft(1, 1, "Grand prize", vuInches);

    struct TCase {
        const char* Name;
        std::function<void(const fs::path&)> Prepare;
        const char* Lands; // where the document is to be
        std::function<void(const fs::path&)> Check;
    };
    const TCase Cases[] = {
        {"a link planted beside the file",
         [](const fs::path& D) {
             std::ofstream(D / "victim.txt") << "the victim's";
             fs::create_symlink(D / "victim.txt", D / "prizes.vup.part");
         },
         "prizes.vup",
         [](const fs::path& D) {
             EXPECT_EQ(Content(D / "victim.txt"), "the victim's") << "written through the link";
             EXPECT_FALSE(fs::is_symlink(fs::symlink_status(D / "prizes.vup"))) << "the link took the name";
         }},
        {"a person's own file beside the file",
         [](const fs::path& D) { std::ofstream(D / "prizes.vup.part") << "the person's"; }, "prizes.vup",
         [](const fs::path& D) {
             EXPECT_EQ(Content(D / "prizes.vup.part"), "the person's") << "taken away";
         }},
        {"a link at the file's name",
         [](const fs::path& D) {
             fs::create_directories(D / "books");
             std::ofstream(D / "books/prizes.vup") << "old";
             fs::create_symlink("books/prizes.vup", D / "prizes.vup");
         },
         "books/prizes.vup",
         [](const fs::path& D) {
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(D / "prizes.vup"))) << "the link is gone";
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const uitest::TempFolder Temp{"vu-beside"};
        C.Prepare(Temp.Path());
        EXPECT_TRUE(Preview->SaveToFile((Temp.Path() / "prizes.vup").string()));
        EXPECT_GT(Preview->GetFileVersion((Temp.Path() / C.Lands).string()), 0) << "no document there";
        C.Check(Temp.Path());
    }
    Form->Free();
}

// A document saved under a name as long as the folder allows is saved (and read back).
TEST(VuPreviewSaveBeside, ANameAsLongAsTheFolderAllowsIsSaved)
{
    uitest::Start();
    Application->OnException = nullptr;
    TForm* Form = New<TForm>(Application);
    TVuPreview* Preview = New<TVuPreview>(Form);
    Preview->SetParent(Form);
    Preview->SetBounds(0, 0, 400, 300);
    Form->Show();
    uitest::PumpUntilIdle();
    Preview->Canvas()->TextOutLeft(1, 1, "Grand prize", vuInches);
    const uitest::TempFolder Temp{"vu-long"};
    const std::string File = (Temp.Path() / (std::string(251, 'p') + ".vup")).string();
    EXPECT_TRUE(Preview->SaveToFile(File));
    EXPECT_GT(Preview->GetFileVersion(File), 0) << "no document there";
    Form->Free();
}

} // namespace vupreviewsavebeside
