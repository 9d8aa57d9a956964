// A backslash is an ordinary character of a file name here: an export to "sub\b.csv" is about
// that file, whatever the folder holds under "sub/".

#include "AppTestSupport.h"

#include "app/PrintPreviewForm.h"
#include "platform/testing/DialogScript.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using uitest::PressKey;

namespace {

class ExportBackslashName : public AppTest {
protected:
    // The print window over a list of four prizes and a header row.
    TPrintPreviewForm* Make()
    {
        auto* F = New<TPrintPreviewForm>(Application);
        auto* G = New<TStringGrid>(F);
        G->SetColCount(2);
        G->SetRowCount(5);
        G->SetFixedCols(0);
        G->SetFixedRows(1);
        for (Integer C = 0; C < 2; ++C)
            G->SetColWidths(C, 200);
        for (Integer R = 0; R < 5; ++R) {
            G->SetCells(0, R, R == 0 ? "Name" : "Row " + IntToStr(R));
            G->SetCells(1, R, IntToStr(R));
        }
        F->addGridPages(50, 150, G, -1);
        return F;
    }

    // Exports F's list to Name, every question answered with Esc (No); the messages shown.
    std::vector<AnsiString> ExportAnsweringNo(TPrintPreviewForm* F, const std::string& Name)
    {
        std::vector<AnsiString> Said;
        std::function<void()> Answer = [&] {
            if (auto* M = Active<TYesNoForm>()) {
                Said.push_back(M->msg->Caption());
                Inside(Answer);
                PressKey(VK_ESCAPE);
            }
        };
        Inside(Answer);
        uitest::AnswerSaveDialog(Name);
        F->exportButton->Click();
        Steps.clear();
        return Said;
    }

    static std::string Content(const std::filesystem::path& P)
    {
        std::ifstream In(P, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }
};

} // namespace

// Names with a backslash both ways: "sub\b.csv" chosen, with that file there or not, beside a
// folder "sub" or none, with "sub/b.csv" or not; and "sub/b.csv" chosen beside a person's
// "sub\b.csv". The person is asked exactly when the chosen file is there, and a No keeps it; a
// name not taken is exported to; the other file is never touched.
TEST_F(ExportBackslashName, TheQuestionAndTheExportAreAboutTheNameChosen)
{
    TOwned<TPrintPreviewForm> F(Make());
    const struct {
        const char* Case;
        const char* Chosen; // the name chosen, in the folder
        const char* Other;  // the name read the other way
        bool Taken;         // the chosen name holds a person's file
        bool SubFolder;     // a folder "sub" is there
        bool OtherThere;    // the other name holds a person's file
    } Cases[] = {
        {"the name taken, beside an empty folder sub", "sub\\b.csv", "sub/b.csv", true, true, false},
        {"the name taken, no folder sub", "sub\\b.csv", "sub/b.csv", true, false, false},
        {"the name free, sub/b.csv there", "sub\\b.csv", "sub/b.csv", false, true, true},
        {"the name free, no folder sub", "sub\\b.csv", "sub/b.csv", false, false, false},
        {"sub/b.csv free, sub\\b.csv there", "sub/b.csv", "sub\\b.csv", false, true, true},
        {"sub/b.csv taken, sub\\b.csv there", "sub/b.csv", "sub\\b.csv", true, true, true},
    };
    for (const auto& C : Cases) {
        const std::filesystem::path Folder = std::filesystem::current_path() / "backslash";
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        const std::filesystem::path Chosen = Folder / C.Chosen;
        const std::filesystem::path Other = Folder / C.Other;
        if (C.SubFolder)
            std::filesystem::create_directories(Folder / "sub");
        if (C.Taken)
            std::ofstream(Chosen) << "mine";
        if (C.OtherThere)
            std::ofstream(Other) << "other";

        const std::vector<AnsiString> Said = ExportAnsweringNo(F.get(), Chosen.string());
        const bool Asked = !Said.empty() && Said[0] == "File exists, replace it?";
        EXPECT_EQ(Asked, C.Taken) << C.Case;
        if (C.Taken) {
            EXPECT_EQ(Content(Chosen), "mine") << C.Case << ": replaced though the person said No";
        } else {
            EXPECT_TRUE(Content(Chosen).find("Row 4") != std::string::npos) << C.Case << ": not exported";
        }
        if (C.OtherThere)
            EXPECT_EQ(Content(Other), "other") << C.Case;
        else
            EXPECT_FALSE(std::filesystem::exists(Other)) << C.Case;
    }
}

// A folder on the way whose name holds a backslash: the writers would make the file in another
// folder than the one chosen, so the export is refused and neither folder gets a file.
TEST_F(ExportBackslashName, AFolderWithABackslashIsRefused)
{
    TOwned<TPrintPreviewForm> F(Make());
    const std::filesystem::path Folder = std::filesystem::current_path() / "backslash";
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder / "a\\dir");
    std::filesystem::create_directories(Folder / "a" / "dir");
    const std::filesystem::path Chosen = Folder / "a\\dir" / "b.csv";
    const std::vector<AnsiString> Said = ExportAnsweringNo(F.get(), Chosen.string());
    ASSERT_EQ(Said.size(), 1u);
    EXPECT_EQ(Said[0], fitPathInMessage("Cannot export to ", Chosen.string(),
                                        ": the name of a folder on the way holds a backslash."));
    EXPECT_TRUE(std::filesystem::is_empty(Folder / "a\\dir"));
    EXPECT_TRUE(std::filesystem::is_empty(Folder / "a" / "dir"));
}
