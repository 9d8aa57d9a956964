// Documents printed over the papers, orientations mixed in one document, one, two and four pages
// to a sheet, pages larger than the paper, ranges (reversed ones too) and copies, each PDF read
// back word by word with its position. Every page carries words at its corners and centre, a
// rich-text block of left, centred and right aligned paragraphs near its top or bottom edge, and
// after a clip it removes again, words beyond its own edges. Every word of a printed page is
// printed once, inside the part of the sheet its page was given, where the page's scale puts it;
// no word of a page left out of the range is printed, and no word beyond a page's edge lands
// outside its part.
//
// VU_PRINT_MATRIX_SEEDS sets how many documents each paper and pages-to-a-sheet pair prints
// (default 2).
#include "print/VuPageList.h"
#include "print/VuRtfFuncs.h"

#include "platform/testing/Commands.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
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

// One page of the document: its size, where its rich-text block sits and whether it draws
// beyond its edges.
struct PageSpec {
    TVuOrientation Orientation = vuPortrait;
    bool Larger = false;   // a page larger than the paper
    bool RichAtTop = true; // the block near the top edge, else near the bottom edge
    bool Beyond = false;   // a clip set and removed, then words beyond the right and bottom edges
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

// Where a word is expected, in page inches, and what of its box says so.
enum class Anchor { TopLeft, TopRight, TopCentre };
struct Expected {
    std::string Text;
    double X = 0, Y = 0;        // the anchor, inches on the page
    double Top = 0, Bottom = 0; // the band of the page (inches) its box lies in
    Anchor At = Anchor::TopLeft;
    bool Optional = false; // beyond the page's edge: printed inside its own part or not at all
};

class VuPrintMatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        uitest::UsePrinters("[PDF]\nFolder=" + Folder.string() + "\nResolution=300\nPaper=A4\n");
        delete SetPrinter(new TPrinter);
    }
    void TearDown() override
    {
        delete SetPrinter(nullptr);
        uitest::UsePrinters("");
    }

    // Records the words of one page, returning where each is expected.
    std::vector<Expected> FillPage(TVuPageList& D, const PageSpec& Spec, const std::string& N)
    {
        const TVuSize S = D.GetPage(D.CurrentPage())->PageSize();
        std::vector<Expected> Mine;
        D.Canvas()->SetFontValues("Arial", 14, 0, TFontStyles{});
        auto Put = [&](Extended X, Extended Y, const std::string& W, bool Optional = false) {
            D.Canvas()->TextOut(X, Y, W, vuInches);
            Mine.push_back(Expected{W, double(X), double(Y), double(Y) - 0.1, double(Y) + 0.35,
                                    Anchor::TopLeft, Optional});
        };
        Put(0.3, 0.3, "TopLeft" + N);
        Put(S.Width - 1.6, 0.3, "TopRight" + N);
        Put(S.Width / 2 - 0.5, S.Height / 2, "Middle" + N);
        Put(0.3, S.Height - 0.6, "BottomLeft" + N);
        Put(S.Width - 1.9, S.Height - 0.6, "BottomRight" + N);
        // Five paragraphs, each one word, left, centred and right aligned, spanning the page
        // from a quarter inch off its left edge to a quarter inch off its right one.
        const double L = 0.25, R = S.Width - 0.25, T = Spec.RichAtTop ? 0.6 : S.Height - 1.85, B = T + 1.2;
        static const char* Align[] = {"ql", "qc", "qr", "ql", "qr"};
        static const char* Kind[] = {"RichLeft", "RichCentre", "RichRight", "RichLeft", "RichRight"};
        std::string Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
        for (int K = 0; K < 5; ++K) {
            const std::string W = std::string(Kind[K]) + char('a' + K) + N;
            Rtf += std::string("\\pard\\") + Align[K] + " " + W + "\\par ";
            const Anchor A = K == 1               ? Anchor::TopCentre
                             : Align[K][1] == 'r' ? Anchor::TopRight
                                                  : Anchor::TopLeft;
            Mine.push_back(Expected{W,
                                    A == Anchor::TopLeft    ? L
                                    : A == Anchor::TopRight ? R
                                                            : (L + R) / 2,
                                    T, T, B, A});
        }
        Rtf += "}";
        std::unique_ptr<TRichEdit> Source(CreateTRichEdit());
        InsertRtfText(Source.get(), Rtf);
        TVuPageRtfInfo* Info = D.GetPage(D.CurrentPage())->RtfInfo();
        Info->SetRichEdit(D.ResourceTable()->AddMemo(Source.get()));
        Info->Margins()->SetAsInchRect(TVuRect{L, T, R, B});
        Info->SetOffset(TPoint{0, -1});
        if (Spec.Beyond) {
            D.Canvas()->SetClipRect(0, 0, S.Width, S.Height, vuInches);
            D.Canvas()->RemoveClipRgn();
            // The page's number first: a word cut part way by the clip prints as its first letters.
            Put(S.Width + 0.3, S.Height / 2 + 0.5, N + "Xr", true);
            Put(S.Width / 2 + 0.5, S.Height + 0.3, N + "Xb", true);
        }
        return Mine;
    }

    // Prints the pages From..To and checks every word of every page on its sheet; a failure
    // names the job.
    void PrintAndCheck(TVuPaperSize Paper, TVuPagesPerSheet PerSheet, const std::vector<PageSpec>& Pages,
                       Integer From, Integer To, int Copies, const std::string& Name)
    {
        SCOPED_TRACE(Name);
        TVuPageList D;
        D.SetPaperSize(Paper);
        std::vector<std::vector<Expected>> WordsOfPage;
        std::vector<TVuSize> SizeOfPage;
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
            SizeOfPage.push_back(P->PageSize());
            WordsOfPage.push_back(FillPage(D, Pages[I], std::to_string(I + 1)));
        }
        D.PagesPerSheet = PerSheet;
        D.Printer()->Title = Name;
        D.Printer()->SetPrintCopies(Copies);
        D.PrintRange(From, To);
        // The pages printed, in the order the range gives them.
        std::vector<size_t> Printed;
        for (Integer N = From;; N += From < To ? 1 : -1) {
            if (N >= 1 && N <= D.Count())
                Printed.push_back(static_cast<size_t>(N - 1));
            if (N == To)
                break;
        }
        const std::vector<Sheet> Sheets = ReadSheets(Folder / (Name + ".pdf"));
        const size_t PerSheetN = PerSheet == vuOnePage ? 1 : PerSheet == vuTwoPage ? 2 : 4;
        ASSERT_EQ(Sheets.size(), (Printed.size() + PerSheetN - 1) / PerSheetN);
        std::map<std::string, int> Seen;
        for (const Sheet& S : Sheets)
            for (const SheetWord& W : S.Words)
                ++Seen[W.Text];
        for (size_t K = 0; K < Printed.size(); ++K) {
            const size_t I = Printed[K];
            const Sheet& S = Sheets[K / PerSheetN];
            double L, T, R, B;
            PartOf(S, PerSheet, static_cast<int>(K % PerSheetN), L, T, R, B);
            // The page's scale: it fits its part whole, never above its own size, and at four to
            // a sheet never above 49 %; whole percents.
            const double PageW = SizeOfPage[I].Width * 72, PageH = SizeOfPage[I].Height * 72;
            const double Most = PerSheet == vuFourPage ? 0.49 : 1.0;
            const double Scale =
                std::min(std::floor(std::min((R - L) / PageW, (B - T) / PageH) * 100) / 100, Most);
            const std::string Where =
                " of sheet " + std::to_string(K / PerSheetN + 1) + " (" + std::to_string(S.Width) + " x " +
                std::to_string(S.Height) + "), part " + std::to_string(L) + "," + std::to_string(T) + "-" +
                std::to_string(R) + "," + std::to_string(B) + ", scale " + std::to_string(Scale);
            for (const Expected& E : WordsOfPage[I]) {
                const SheetWord* Found = nullptr;
                for (const SheetWord& W : S.Words)
                    if (W.Text == E.Text || (E.Optional && E.Text.rfind(W.Text, 0) == 0))
                        Found = &W;
                if (E.Optional) {
                    // Beyond the page's edge: cut away (whole or in part), or inside the page's
                    // own part.
                    if (Found)
                        EXPECT_TRUE(Found->XMin >= L - 0.5 && Found->XMin < R && Found->YMin >= T - 0.5 &&
                                    Found->YMin < B)
                            << E.Text << " at " << Found->XMin << "," << Found->YMin << " outside its part"
                            << Where;
                    continue;
                }
                EXPECT_EQ(Seen[E.Text], 1) << E.Text << " printed " << Seen[E.Text] << " times";
                if (!Found)
                    continue;
                const SheetWord& W = *Found;
                const double Slack = 0.5;
                EXPECT_TRUE(W.XMin >= L - Slack && W.XMax <= R + Slack && W.YMin >= T - Slack &&
                            W.YMax <= B + Slack)
                    << E.Text << " at " << W.XMin << "," << W.YMin << "-" << W.XMax << "," << W.YMax
                    << " outside its part" << Where;
                // Where the page's scale puts it: the anchor's side of the box, and the box
                // within the band the word was given, both mapped into the part. (A part of whole
                // pixels may take a percent less than the points say; glyph side bearings leave a
                // few points more.)
                auto Slop = [](double FromOrigin) { return 3 + 0.025 * FromOrigin; };
                const double AX = E.X * 72 * Scale;
                const double X = E.At == Anchor::TopLeft    ? W.XMin
                                 : E.At == Anchor::TopRight ? W.XMax
                                                            : (W.XMin + W.XMax) / 2;
                EXPECT_NEAR(X - L, AX, Slop(AX)) << E.Text << " not where the page's scale puts it" << Where;
                const double Top = E.Top * 72 * Scale, Bottom = E.Bottom * 72 * Scale;
                EXPECT_TRUE(W.YMin - T >= Top - Slop(Top) && W.YMax - T <= Bottom + Slop(Bottom))
                    << E.Text << " at " << W.YMin << "-" << W.YMax << " outside the band " << E.Top << "-"
                    << E.Bottom << " in" << Where;
            }
        }
        // Nothing else: no word twice, none of a page left out of the range.
        std::map<std::string, bool> OfPrinted, CutShort;
        for (size_t I : Printed)
            for (const Expected& E : WordsOfPage[I]) {
                OfPrinted[E.Text] = true;
                for (size_t Len = 1; E.Optional && Len <= E.Text.size(); ++Len)
                    CutShort[E.Text.substr(0, Len)] = true;
            }
        for (const auto& [Text, Count] : Seen) {
            if (Count == 0 || CutShort[Text]) // looked for above, not printed; checked above
                continue;
            EXPECT_EQ(Count, 1) << Text;
            EXPECT_TRUE(OfPrinted[Text])
                << Text << " printed, but its page was not in " << From << ".." << To;
        }
    }

    uitest::TempFolder Temp{"drawmere-vumatrix"};
    fs::path Folder = Temp.Path();
};

TEST_F(VuPrintMatrixTest, EveryWordOnceInsideItsOwnPartOfItsSheetAtItsPagesScale)
{
    if (CommandOutput("command -v pdftotext").find("pdftotext") == std::string::npos)
        return uitest::SkipMissing("pdftotext (poppler-utils) is not installed");
    const char* Env = std::getenv("VU_PRINT_MATRIX_SEEDS");
    const int Seeds = Env && *Env ? std::max(1, std::atoi(Env)) : 2;
    const TVuPaperSize Papers[] = {A4, Letter, Legal, A5, A3};
    const TVuPagesPerSheet Modes[] = {vuOnePage, vuTwoPage, vuFourPage};
    for (int Seed = 1; Seed <= Seeds; ++Seed) {
        std::mt19937 Rng(static_cast<unsigned>(Seed));
        auto Chance = [&Rng] { return std::uniform_int_distribution<int>(0, 1)(Rng) == 1; };
        for (TVuPaperSize Paper : Papers)
            for (TVuPagesPerSheet Mode : Modes) {
                // Six pages: turned and larger ones among them, in an order of the seed's; rich
                // text near the top or bottom edge, and drawing beyond the edges, as it falls.
                std::vector<PageSpec> Pages = {{vuPortrait, false}, {vuLandscape, false},
                                               {vuPortrait, true},  {vuLandscape, true},
                                               {vuPortrait, false}, {vuLandscape, false}};
                if (Seed > 1)
                    std::shuffle(Pages.begin(), Pages.end(), Rng);
                for (size_t I = 0; I < Pages.size(); ++I) {
                    Pages[I].RichAtTop = Seed == 1 ? I % 2 == 0 : Chance();
                    Pages[I].Beyond = Seed == 1 || Chance();
                }
                // The first seed prints every page; later ones a range, reversed at times, that
                // may reach past the document's ends, and copies.
                Integer From = 1, To = 6;
                int Copies = 1;
                if (Seed > 1) {
                    From = std::uniform_int_distribution<Integer>(0, 7)(Rng);
                    To = std::uniform_int_distribution<Integer>(0, 7)(Rng);
                    Copies = std::uniform_int_distribution<int>(1, 3)(Rng);
                    if (std::max(From, To) < 1 || std::min(From, To) > 6)
                        To = 3;
                }
                PrintAndCheck(Paper, Mode, Pages, From, To, Copies,
                              PaperSizeToStr(Paper) + " " + std::to_string(int(Mode)) + " seed " +
                                  std::to_string(Seed) + " pages " + std::to_string(From) + "-" +
                                  std::to_string(To) + " x" + std::to_string(Copies));
                if (HasFailure())
                    return;
            }
    }
}

} // namespace printmatrix
