// Documents at the edges of what they accept, printed and read back from the PDF.
#include "print/VuPageList.h"
#include "print/VuRtfFuncs.h"

#include "platform/forms/Forms.h"

#include "platform/rtl/Exceptions.h"
#include "platform/testing/Commands.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace edgeprint {

namespace fs = std::filesystem;
using uitest::CommandOutput;

struct PdfWord {
    std::string Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};
struct PdfSheet {
    double Width = 0, Height = 0;
    std::vector<PdfWord> Words;
};

std::vector<PdfSheet> SheetsOf(const fs::path& Pdf)
{
    const std::string Out = CommandOutput("pdftotext -bbox '" + Pdf.string() + "' -");
    std::vector<PdfSheet> Sheets;
    for (size_t At = Out.find("<page "); At != std::string::npos; At = Out.find("<page ", At + 1)) {
        PdfSheet S;
        std::sscanf(Out.c_str() + At, "<page width=\"%lf\" height=\"%lf\"", &S.Width, &S.Height);
        const size_t End = Out.find("</page>", At);
        for (size_t W = Out.find("<word ", At); W != std::string::npos && W < End;
             W = Out.find("<word ", W + 1)) {
            PdfWord X;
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

class EdgePrintTest : public ::testing::Test {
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
    bool NoPoppler() { return CommandOutput("command -v pdftotext").find("pdftotext") == std::string::npos; }
    uitest::TempFolder Temp{"drawmere-edgeprint"};
    fs::path Folder = Temp.Path();
};

// Pages as large as a document takes (1000 in) and much smaller than the paper, at one, two
// and four pages to a sheet: every corner word of every page lands on its sheet.
TEST_F(EdgePrintTest, PagesOfEveryAcceptedSizeFitTheirSheet)
{
    if (NoPoppler())
        return uitest::SkipMissing("pdftotext (poppler-utils) is not installed");
    struct Case {
        const char* Name;
        TVuSize Page;
        TVuPagesPerSheet PerSheet;
    };
    const Case Cases[] = {
        {"1000 in square, one to a sheet", VuSize(1000, 1000), vuOnePage},
        {"900 x 1000 in, one to a sheet", VuSize(900, 1000), vuOnePage},
        {"1000 in square, two to a sheet", VuSize(1000, 1000), vuTwoPage},
        {"500 x 600 in, four to a sheet", VuSize(500, 600), vuFourPage},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TVuPageList D;
        D.SetPaperSize(A4);
        const int N = C.PerSheet == vuOnePage ? 1 : C.PerSheet == vuTwoPage ? 2 : 4;
        for (int I = 0; I < N; ++I) {
            TVuPage* P = D.AddPage();
            P->SetPageSize(C.Page);
            // Large enough to be read at the scale the page is printed: the word is about 170 in
            // wide, and ends inside its page.
            D.Canvas()->SetFontValues("Arial", 3000, 0, TFontStyles{});
            D.Canvas()->TextOut(C.Page.Width - 200, C.Page.Height * 0.8, "Corner" + std::to_string(I + 1),
                                vuInches);
        }
        D.PagesPerSheet = C.PerSheet;
        D.Printer()->Title = C.Name;
        D.Print();
        const std::vector<PdfSheet> Sheets = SheetsOf(Folder / (std::string(C.Name) + ".pdf"));
        ASSERT_EQ(Sheets.size(), 1u);
        const PdfSheet& S = Sheets[0];
        for (int I = 1; I <= N; ++I) {
            const std::string Name = "Corner" + std::to_string(I);
            bool Whole = false;
            for (const PdfWord& W : S.Words)
                if (W.Text == Name) {
                    Whole = true;
                    EXPECT_TRUE(W.XMin >= 0 && W.XMax <= S.Width + 0.5 && W.YMin >= 0 &&
                                W.YMax <= S.Height + 0.5)
                        << Name << " at " << W.XMin << "," << W.YMin << "-" << W.XMax << "," << W.YMax
                        << " off the sheet of " << S.Width << " x " << S.Height;
                    if (N == 4) { // in its own quarter (the pages are portrait, as the sheet)
                        const double Left = (I - 1) % 2 * S.Width / 2, Top = (I - 1) / 2 * S.Height / 2;
                        EXPECT_TRUE(W.XMin >= Left && W.XMax <= Left + S.Width / 2 + 0.5 && W.YMin >= Top &&
                                    W.YMax <= Top + S.Height / 2 + 0.5)
                            << Name << " at " << W.XMin << "," << W.YMin << " outside its quarter";
                    }
                }
            EXPECT_TRUE(Whole) << Name << " is not on the sheet whole";
        }
    }
}

// Lines that start on the page and run on far beyond it (to lengths a document accepts and
// keeps) print the part that lies on the sheet, as shorter lines do.
TEST_F(EdgePrintTest, LinesRunningFarOffThePagePrintTheirPartOnTheSheet)
{
    if (NoPoppler() || CommandOutput("command -v pdftoppm").find("pdftoppm") == std::string::npos)
        return uitest::SkipMissing("pdftotext/pdftoppm (poppler-utils) are not installed");
    for (const Extended Far : {20.0L, 100000.0L, 2000000.0L}) {
        SCOPED_TRACE(std::to_string(static_cast<long>(Far)) + " in");
        TVuPageList D;
        D.SetPaperSize(A4);
        D.AddPage();
        D.Canvas()->SetPenValues(20, clBlack, psSolid);
        D.Canvas()->Line(1, 5, Far, 5, vuInches); // across the sheet at 5 in from the top
        const std::string Name = "line " + std::to_string(static_cast<long>(Far));
        D.Printer()->Title = Name;
        D.Print();
        // The sheet at 36 dpi, grey: the darkest row near 5 in is the line.
        const fs::path Image = Folder / "sheet";
        CommandOutput("pdftoppm -r 36 -gray -singlefile '" + (Folder / (Name + ".pdf")).string() + "' '" +
                      Image.string() + "'");
        std::ifstream In(Image.string() + ".pgm", std::ios::binary);
        std::string Magic;
        int W = 0, H = 0, Max = 0;
        In >> Magic >> W >> H >> Max;
        In.get();
        std::vector<unsigned char> Px(static_cast<size_t>(W) * H);
        In.read(reinterpret_cast<char*>(Px.data()), static_cast<std::streamsize>(Px.size()));
        ASSERT_TRUE(In) << "no image of the sheet";
        int Dark = 0;
        for (int Y = 5 * 36 - 6; Y <= 5 * 36 + 6; ++Y) {
            int Row = 0;
            for (int X = 0; X < W; ++X)
                Row += Px[static_cast<size_t>(Y) * W + X] < 128;
            Dark = std::max(Dark, Row);
        }
        // From 1 in to the sheet's right edge: about 7.27 of its 8.27 in.
        EXPECT_GT(Dark, W * 8 / 10) << "the line covers " << Dark << " of " << W
                                    << " pixels across the sheet";
    }
}

// A rich edit given new text while it has no window keeps that text when it gets a window
// again (moved from one form to another, say), instead of the text it had before.
TEST(EdgeRichEdit, TextSetWithoutAWindowIsKept)
{
    uitest::Start();
    TForm* Form = New<TForm>(Application);
    Form->Show();
    uitest::PumpUntilIdle();
    struct Case {
        const char* Name;
        std::function<void(TRichEdit*)> Change;
        const char* Expected;
    };
    const Case Cases[] = {
        {"text set", [](TRichEdit* R) { R->SetText("Fresh text"); }, "Fresh text"},
        {"cleared", [](TRichEdit* R) { R->Clear(); }, ""},
        {"set by message",
         [](TRichEdit* R) { R->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("By message")); },
         "By message"},
        {"line added", [](TRichEdit* R) { R->Lines()->Add("More"); }, "Old words\r\nMore"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::unique_ptr<TRichEdit, void (*)(TRichEdit*)> R(CreateTRichEdit(),
                                                           [](TRichEdit* M) { M->Free(); });
        R->SetParent(Form);
        InsertRtfText(R.get(), "{\\rtf1\\ansi {\\b Old} words\\par}");
        ASSERT_NE(R->Text().find("Old words"), AnsiString::npos);
        R->SetParent(nullptr);
        C.Change(R.get());
        EXPECT_EQ(R->Text(), C.Expected) << "without a window";
        R->SetParent(Form);
        R->HandleNeeded();
        EXPECT_EQ(R->Text(), C.Expected) << "with a window again";
    }
    while (Screen->FormCount() > 0)
        Screen->Forms(Screen->FormCount() - 1)->Free();
}

} // namespace edgeprint
