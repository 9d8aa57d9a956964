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

// The file "sub\b.csv" there or not, beside a folder "sub" or none, with "sub/b.csv" or not: the
// person is asked exactly when the chosen file is there, and a No keeps it; a name not taken is
// exported to; "sub/b.csv" is never touched.
TEST_F(ExportBackslashName, TheQuestionAndTheExportAreAboutTheNameChosen)
{
    TOwned<TPrintPreviewForm> F(Make());
    const struct {
        const char* Case;
        bool Taken;     // "sub\b.csv" holds a person's file
        bool SubFolder; // a folder "sub" is there
        bool InSub;     // and holds a person's "b.csv"
    } Cases[] = {
        {"the name taken, beside an empty folder sub", true, true, false},
        {"the name taken, no folder sub", true, false, false},
        {"the name free, sub/b.csv there", false, true, true},
        {"the name free, no folder sub", false, false, false},
    };
    for (const auto& C : Cases) {
        const std::filesystem::path Folder = std::filesystem::current_path() / "backslash";
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        const std::filesystem::path Chosen = Folder / "sub\\b.csv";
        if (C.Taken)
            std::ofstream(Chosen) << "mine";
        if (C.SubFolder)
            std::filesystem::create_directories(Folder / "sub");
        if (C.InSub)
            std::ofstream(Folder / "sub" / "b.csv") << "in sub";

        const std::vector<AnsiString> Said = ExportAnsweringNo(F.get(), Chosen.string());
        const bool Asked = !Said.empty() && Said[0] == "File exists, replace it?";
        EXPECT_EQ(Asked, C.Taken) << C.Case;
        if (C.Taken) {
            EXPECT_EQ(Content(Chosen), "mine") << C.Case << ": replaced though the person said No";
        } else {
            EXPECT_TRUE(Content(Chosen).find("Row 4") != std::string::npos) << C.Case << ": not exported";
        }
        if (C.InSub)
            EXPECT_EQ(Content(Folder / "sub" / "b.csv"), "in sub") << C.Case;
    }
}
