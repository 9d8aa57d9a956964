// Documents printed over the papers, orientations mixed in one document, one, two and four pages
// to a sheet and pages larger than the paper, each PDF read back word by word: every word of
// every page printed once, inside its sheet and inside the part of the sheet its page was given,
// so that no page is cut off or lands on another.
//
// VU_PRINT_MATRIX_SEEDS sets how many documents of mixed pages each paper and pages-to-a-sheet
// pair prints (default 1).
#include "print/VuPageList.h"

#include "platform/testing/Commands.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace printmatrix {

using uitest::CommandOutput;

struct SheetWord {
    std::string Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};
struct Sheet {
    double Width = 0, Height = 0;
    std::vector<SheetWord> Words;
};

// Every sheet of a PDF with its words (pdftotext -bbox), in points.
std::vector<Sheet> ReadSheets(const fs::path& Pdf)
{
    const std::string Out = CommandOutput("pdftotext -bbox '" + Pdf.string() + "' -");
    std::vector<Sheet> Sheets;
    for (size_t At = Out.find("<page "); At != std::string::npos; At = Out.find("<page ", At + 1)) {
        Sheet S;
        std::sscanf(Out.c_str() + At, "<page width=\"%lf\" height=\"%lf\"", &S.Width, &S.Height);
        const size_t End = Out.find("</page>", At);
        for (size_t W = Out.find("<word ", At); W != std::string::npos && W < End;
             W = Out.find("<word ", W + 1)) {
            SheetWord X;
            std::sscanf(Out.c_str() + W, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">",
                        &X.XMin, &X.YMin, &X.XMax, &X.YMax);
            const size_t Start = Out.find('>', W) + 1;
            X.Text = Out.substr(Start, Out.find('<', Start) - Start);
            S.Words.push_back(X);
        }
        Sheets.push_back(S);
    }
    return Sheets;
}

// One page of the document: its size and the words written at its corners and centre.
struct PageSpec {
    TVuOrientation Orientation = vuPortrait;
    bool Larger = false; // a page larger than the paper
};

// The part of a sheet (points) the page at Slot of a sheet is given.
void PartOf(const Sheet& S, TVuPagesPerSheet PerSheet, int Slot, double& L, double& T, double& R, double& B)
{
    L = 0, T = 0, R = S.Width, B = S.Height;
    if (PerSheet == vuTwoPage) {
        if (S.Width > S.Height)
            (Slot == 0 ? R : L) = S.Width / 2;
        else
            (Slot == 0 ? B : T) = S.Height / 2;
    } else if (PerSheet == vuFourPage) {
        (Slot % 2 == 0 ? R : L) = S.Width / 2;
        (Slot < 2 ? B : T) = S.Height / 2;
    }
}

class VuPrintMatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::UsePrinters("[PDF]\nFolder=" + Folder.string() + "\nResolution=300\nPaper=A4\n");
        delete SetPrinter(new TPrinter);
    }
    void TearDown() override
    {
        delete SetPrinter(nullptr);
        uitest::UsePrinters("");
    }

    // Prints the pages and checks every word of every page on its sheet; a failure names the job.
    void PrintAndCheck(TVuPaperSize Paper, TVuPagesPerSheet PerSheet, const std::vector<PageSpec>& Pages,
                       const std::string& Name)
    {
        SCOPED_TRACE(Name);
        TVuPageList D;
        D.SetPaperSize(Paper);
        std::vector<std::string> Words;
        std::vector<std::vector<std::string>> WordsOfPage;
        for (size_t I = 0; I < Pages.size(); ++I) {
            TVuPage* P = D.AddPage();
            P->SetOrientation(Pages[I].Orientation);
            if (Pages[I].Larger) {
                // A Legal page, or the paper and two inches more each way when it is larger.
                TVuSize S = GetPaperSizeInch(Paper);
                TVuSize L = GetPaperSizeInch(Legal);
                TVuSize Big =
                    L.Width > S.Width || L.Height > S.Height ? L : VuSize(S.Width + 2, S.Height + 2);
                if (Pages[I].Orientation == vuLandscape)
                    std::swap(Big.Width, Big.Height);
                P->SetPageSize(Big);
            }
            const TVuSize S = P->PageSize();
            const std::string N = std::to_string(I + 1);
            D.Canvas()->SetFontValues("Arial", 14, 0, TFontStyles{});
            std::vector<std::string> Mine;
            auto Put = [&](Extended X, Extended Y, const std::string& W) {
                D.Canvas()->TextOut(X, Y, W, vuInches);
                Mine.push_back(W);
            };
            Put(0.3, 0.3, "TopLeft" + N);
            Put(S.Width - 1.6, 0.3, "TopRight" + N);
            Put(S.Width / 2 - 0.5, S.Height / 2, "Middle" + N);
            Put(0.3, S.Height - 0.6, "BottomLeft" + N);
            Put(S.Width - 1.9, S.Height - 0.6, "BottomRight" + N);
            WordsOfPage.push_back(Mine);
        }
        D.PagesPerSheet = PerSheet;
        D.Printer()->Title = Name;
        D.Print();
        const std::vector<Sheet> Sheets = ReadSheets(Folder / (Name + ".pdf"));
        const size_t PerSheetN = PerSheet == vuOnePage ? 1 : PerSheet == vuTwoPage ? 2 : 4;
        ASSERT_EQ(Sheets.size(), (Pages.size() + PerSheetN - 1) / PerSheetN);
        // Every word printed once, on the sheet and in the part of its own page.
        std::map<std::string, int> Seen;
        for (const Sheet& S : Sheets)
            for (const SheetWord& W : S.Words)
                ++Seen[W.Text];
        for (size_t I = 0; I < Pages.size(); ++I) {
            const Sheet& S = Sheets[I / PerSheetN];
            double L, T, R, B;
            PartOf(S, PerSheet, static_cast<int>(I % PerSheetN), L, T, R, B);
            for (const std::string& Name : WordsOfPage[I]) {
                EXPECT_EQ(Seen[Name], 1) << Name << " printed " << Seen[Name] << " times";
                for (const SheetWord& W : S.Words)
                    if (W.Text == Name) {
                        const double Slack = 0.5;
                        EXPECT_TRUE(W.XMin >= L - Slack && W.XMax <= R + Slack && W.YMin >= T - Slack &&
                                    W.YMax <= B + Slack)
                            << Name << " at " << W.XMin << "," << W.YMin << "-" << W.XMax << "," << W.YMax
                            << " outside its part " << L << "," << T << "-" << R << "," << B << " of sheet "
                            << I / PerSheetN + 1 << " (" << S.Width << " x " << S.Height << ")";
                    }
            }
        }
        for (const auto& [Text, Count] : Seen)
            EXPECT_EQ(Count, 1) << Text;
    }

    uitest::TempFolder Temp{"drawmere-vumatrix"};
    fs::path Folder = Temp.Path();
};

TEST_F(VuPrintMatrixTest, EveryWordOnceInsideItsOwnPartOfItsSheet)
{
    if (CommandOutput("command -v pdftotext").find("pdftotext") == std::string::npos)
        return uitest::SkipMissing("pdftotext (poppler-utils) is not installed");
    const char* Env = std::getenv("VU_PRINT_MATRIX_SEEDS");
    const int Seeds = Env && *Env ? std::max(1, std::atoi(Env)) : 1;
    const TVuPaperSize Papers[] = {A4, Letter, Legal, A5, A3};
    const TVuPagesPerSheet Modes[] = {vuOnePage, vuTwoPage, vuFourPage};
    for (int Seed = 1; Seed <= Seeds; ++Seed) {
        std::mt19937 Rng(static_cast<unsigned>(Seed));
        for (TVuPaperSize Paper : Papers)
            for (TVuPagesPerSheet Mode : Modes) {
                // Six pages: turned and larger ones among them, in an order of the seed's.
                std::vector<PageSpec> Pages = {{vuPortrait, false}, {vuLandscape, false},
                                               {vuPortrait, true},  {vuLandscape, true},
                                               {vuPortrait, false}, {vuLandscape, false}};
                if (Seed > 1)
                    std::shuffle(Pages.begin(), Pages.end(), Rng);
                PrintAndCheck(Paper, Mode, Pages,
                              PaperSizeToStr(Paper) + " " + std::to_string(int(Mode)) + " seed " +
                                  std::to_string(Seed));
                if (HasFailure())
                    return;
            }
    }
}

} // namespace printmatrix
