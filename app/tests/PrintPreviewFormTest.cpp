/*
 * Tests the print window: its layout, printer list, title rules, page orientation for wide lists,
 * page entry, zoom, print-range checks and file export. SetUp points the printer list at a file
 * printer writing into a "printed" folder. Make fills a grid and hands it to the window through
 * addPrintTitles and then addGridPages. Tests that need the window shown modally pass their checks
 * to Inside before calling ShowModal. Those checks end with Alt+C, the accelerator of the "&Close"
 * button, so that ShowModal returns. The export tests then look at what is left in the folder
 * after each export.
 */
#include "AppTestSupport.h"

#include "app/PrintPreviewForm.h"
#include "app/RewardListForm.h"
#include "platform/forms/Printers.h"
#include "platform/rtl/Guards.h"
#include "platform/testing/DialogScript.h"

#include <fstream>
#include <iterator>

using uitest::PressKey;

namespace {

// The print window over a plain grid of Rows rows (row 0 a fixed header) and two columns of
// 200 pixels, on a portrait A4 page: 60 rows make three pages. A file printer writes into
// the test directory.
class PrintPreviewFormTest : public AppTest {
protected:
    // The printer list is set before a new TPrinter is made, because a printer made afterwards is
    // what the window lists (PrinterListStartsWithTheDefault relies on this). Whatever SetPrinter
    // hands back is deleted here.
    void SetUp() override
    {
        AppTest::SetUp();
        Folder = std::filesystem::current_path() / "printed";
        std::filesystem::create_directories(Folder);
        uitest::UsePrinters("[Test PDF]\nFolder=" + Folder.string() + "\nResolution=150\nPaper=A4\n");
        delete SetPrinter(new TPrinter);
    }
    // The printer list is emptied and the printer dropped after the base teardown, so the next
    // test starts without the file printer.
    void TearDown() override
    {
        AppTest::TearDown();
        uitest::UsePrinters("");
        delete SetPrinter(nullptr);
    }

    // Builds a window over a two-column grid of Rows rows, each column 200 pixels wide. Row 0
    // holds "Name" and row R holds "Row R" and R. Make(100) gives three pages and Make(2) one.
    TPrintPreviewForm* Make(Integer Rows)
    {
        auto* F = New<TPrintPreviewForm>(Application);
        auto* G = New<TStringGrid>(F);
        G->SetColCount(2);
        G->SetRowCount(Rows);
        G->SetFixedCols(0);
        // A one-row grid gets no fixed row, so FixedRows stays below RowCount.
        G->SetFixedRows(Rows > 1 ? 1 : 0);
        for (Integer C = 0; C < 2; ++C)
            G->SetColWidths(C, 200);
        for (Integer R = 0; R < Rows; ++R) {
            G->SetCells(0, R, R == 0 ? "Name" : "Row " + IntToStr(R));
            G->SetCells(1, R, IntToStr(R));
        }
        // An empty third title leaves two title texts and puts the first rule at y 100 (see
        // ThirdTitleMovesTheRulesDown).
        F->addPrintTitles("Title", "Subtitle", "");
        F->addGridPages(50, 150, G, -1);
        return F;
    }

    std::filesystem::path Folder;
};

} // namespace

// Checks the window's fixed layout. With Make(2) there is a single page, so the four page buttons
// start disabled while zoom, export, print and close are enabled.
TEST_F(PrintPreviewFormTest, WindowIsLaidOutAsAPrintForm)
{
    TOwned<TPrintPreviewForm> F(Make(2));
    EXPECT_EQ(F->Caption(), "Print Form");
    EXPECT_EQ(F->Font()->Name(), "Times New Roman");
    EXPECT_EQ(F->Panel1->Height(), 73);
    struct Button {
        TZevButton* B;
        const char *Caption, *Hint;
        Integer Width, Height;
        bool Enabled;
    };
    const Button Buttons[] = {
        {F->uFirst, "&First", "最前一頁", 80, 33, false}, {F->uPrevious, "Pre&v", "前一頁", 80, 33, false},
        {F->uNext, "&Next", "後一頁", 80, 33, false},     {F->uLast, "&Last", "最後一頁", 80, 33, false},
        {F->zoomIn, "Zoon In", "", 80, 33, true},         {F->zoomOut, "Zoon out", "", 80, 33, true},
        {F->exportButton, "&Export", "", 80, 71, true},   {F->printButton, "&Print", "", 80, 71, true},
        {F->Button1, "&Close", "", 80, 71, true},
    };
    for (const Button& B : Buttons) {
        EXPECT_EQ(B.B->Caption(), B.Caption);
        EXPECT_EQ(B.B->Hint(), B.Hint) << B.Caption;
        EXPECT_EQ(B.B->Width(), B.Width) << B.Caption;
        EXPECT_EQ(B.B->Height(), B.Height) << B.Caption;
        EXPECT_EQ(B.B->Enabled(), B.Enabled) << B.Caption;
    }
    EXPECT_LT(F->exportButton->Left(), F->printButton->Left());
    EXPECT_LT(F->printButton->Left(), F->Button1->Left());
    // Close's right edge lies within 2 pixels of the panel's client width.
    EXPECT_GE(F->Button1->Left() + 80, F->Panel1->ClientWidth() - 2)
        << "close at the right end, inside the bevel";
    // 2 is the value of mrCancel, so Close ends ShowModal.
    EXPECT_EQ(F->Button1->ModalResult(), 2);
    EXPECT_EQ(F->printerLabel->Caption(), "Printer:");
    EXPECT_EQ(F->fromLabel->Caption(), "Print Page From:");
    EXPECT_EQ(F->toLabel->Caption(), "To");
    EXPECT_EQ(F->printer->Style(), csDropDownList);
    EXPECT_EQ(F->StatusBar1->Panels()->Count(), 2);
    EXPECT_EQ(F->StatusBar1->Panels()->Items(0)->Width(), 150);
    EXPECT_EQ(F->StatusBar1->Panels()->Items(1)->Width(), 100);

    TVuPreview* P = F->VuPreview1;
    EXPECT_EQ(P->Zoom(), 100);
    // All four page margins are 5 mm.
    for (TVuValue* Side : {P->GetMargins()->Left(), P->GetMargins()->Top(), P->GetMargins()->Right(),
                           P->GetMargins()->Bottom()})
        EXPECT_NEAR(Side->GetAsMillimeters(), 5, 1e-9);
    TVuHeaderFooterCaption* Footer = P->GetFooter()->CaptionCenter();
    EXPECT_EQ(Footer->Font()->Name(), "Arial");
    EXPECT_EQ(Footer->Font()->Height(), -13);
    EXPECT_FALSE(P->GetFooter()->ShowLine());
    EXPECT_FALSE(P->GetVuPrinter()->Collate());
    EXPECT_EQ(P->GetVuPrinter()->Duplex(), vuSimplex);
    EXPECT_EQ(F->VuGridPrint1->CellPenColor, clWhite);
}

// The list always starts with "Default Printer", followed by the configured printers. ItemIndex
// points at the current printer, which is index 1 while the test printer is current.
TEST_F(PrintPreviewFormTest, PrinterListStartsWithTheDefault)
{
    {
        TOwned<TPrintPreviewForm> F(New<TPrintPreviewForm>(Application));
        ASSERT_EQ(F->printer->Items()->Count(), 2);
        EXPECT_EQ(F->printer->Items()->Strings(0), "Default Printer");
        EXPECT_EQ(F->printer->Items()->Strings(1), "Test PDF");
        EXPECT_EQ(F->printer->ItemIndex(), 1) << "the current printer";
    }
    // After the list is emptied, a new printer must be made before the window sees no printers.
    // That leaves only the default entry, at index 0.
    uitest::UsePrinters("");
    delete SetPrinter(new TPrinter);
    TOwned<TPrintPreviewForm> F(New<TPrintPreviewForm>(Application));
    ASSERT_EQ(F->printer->Items()->Count(), 1);
    EXPECT_EQ(F->printer->ItemIndex(), 0) << "no printer: the default entry";
}

// A third title that is empty or only blanks counts as absent: two texts, rules at 100 and 105.
// "Spring draw" adds a size-12 text at y 100 and moves the rules to 120 and 125. The second rule
// is always 5 pixels below the first.
TEST_F(PrintPreviewFormTest, ThirdTitleMovesTheRulesDown)
{
    struct Case {
        const char* Third;
        size_t Texts;
        Extended Rule;
    };
    for (const Case& C : {Case{"", 2, 100}, Case{"   ", 2, 100}, Case{"Spring draw", 3, 120}}) {
        TOwned<TPrintPreviewForm> F(New<TPrintPreviewForm>(Application));
        F->addPrintTitles("Demo Limited", "Prize Listing", C.Third);
        TVuPage* P = F->VuPreview1->GetPage(1);
        std::vector<TVuTextObject*> Texts;
        std::vector<TVuLineObject*> Rules;
        for (Integer I = 0; I < P->Count(); ++I) {
            if (auto* T = dynamic_cast<TVuTextObject*>(P->VuObject(I)))
                Texts.push_back(T);
            if (auto* L = dynamic_cast<TVuLineObject*>(P->VuObject(I)))
                Rules.push_back(L);
        }
        ASSERT_EQ(Texts.size(), C.Texts) << C.Third;
        if (C.Texts == 3) {
            EXPECT_EQ(Texts[2]->Caption(), C.Third);
            EXPECT_EQ(Texts[2]->Font()->Size(), 12);
            EXPECT_NEAR(Texts[2]->GetY(vuPixels), 100, 1e-6);
        }
        ASSERT_EQ(Rules.size(), 2u);
        EXPECT_NEAR(Rules[0]->GetY(vuPixels), C.Rule, 1e-6) << C.Third;
        EXPECT_NEAR(Rules[1]->GetY(vuPixels), C.Rule + 5, 1e-6) << C.Third;
    }
}

// The three column widths add up to Width: for 702 that is 1 + 601 + 100. At 701 the page stays
// portrait and at 702 it turns landscape, and both widths fit on one page.
TEST_F(PrintPreviewFormTest, WideListsPrintInLandscape)
{
    for (Integer Width : {701, 702}) {
        TOwned<TRewardListForm> L(New<TRewardListForm>(Application));
        L->grid->SetColWidths(0, 1);
        L->grid->SetColWidths(1, Width - 101);
        L->grid->SetColWidths(2, 100);
        TVuOrientation Seen = vuPortrait;
        Integer Pages = 0;
        // The preview opens modally inside printActionExecute. The check records what it saw and
        // closes it with Alt+C, so no preview is active afterwards.
        Inside([&] {
            auto* F = Active<TPrintPreviewForm>();
            ASSERT_NE(F, nullptr);
            Seen = F->VuPreview1->GetOrientation();
            Pages = F->VuPreview1->GetNumPages();
            PressKey('C', uitest::ksAlt);
        });
        L->printActionExecute(L.get());
        EXPECT_EQ(Seen, Width > 701 ? vuLandscape : vuPortrait) << Width;
        EXPECT_EQ(Pages, 1) << Width;
        EXPECT_EQ(Active<TPrintPreviewForm>(), nullptr);
    }
}

// With three pages, Alt+N moves to page 2, a middle page, so both First and Next are enabled. An
// out-of-range number is refused with a message, and text that is not a decimal number is ignored
// silently. In every case the page shown stays as it was, except for "3" and "1".
TEST_F(PrintPreviewFormTest, PageNumberEnteredGoesToThatPage)
{
    TOwned<TPrintPreviewForm> F(Make(100));
    Inside([&] {
        ASSERT_EQ(F->VuPreview1->GetNumPages(), 3);
        EXPECT_EQ(F->StatusBar1->Panels()->Items(0)->Text(), "Total Page: 3");
        EXPECT_EQ(F->toPage->Text(), "3");
        PressKey('N', uitest::ksAlt); // page 2: every page button on
        struct Case {
            const char* Text;
            const char* Message;
            Integer Page;
        };
        const Case Cases[] = {
            {"0", "Page cannot be negative.", 2},
            {"-1", "Page cannot be negative.", 2},
            {"4", "Page exceeded.", 2},
            {"abc", "(no message)", 2},
            {"x3", "(no message)", 2},
            {"$3", "(no message)", 2},
            {"0x3", "(no message)", 2},
            {"3", "(no message)", 3},
            {"1", "(no message)", 1},
        };
        for (const Case& C : Cases) {
            F->fromPage->SetFocus();
            F->fromPage->SetText(C.Text);
            F->fromPage->SetSelStart(0);
            // Answered returns the text of the message that the press showed, or "(no message)"
            // when none came.
            EXPECT_EQ(Answered([] { PressKey(VK_RETURN); }), C.Message) << C.Text;
            EXPECT_EQ(F->VuPreview1->GetCurrentPageNum(), C.Page) << C.Text;
            EXPECT_EQ(F->StatusBar1->Panels()->Items(1)->Text(), "Page: " + IntToStr(C.Page));
            EXPECT_EQ(F->ActiveControl(), F->fromPage) << C.Text;
            EXPECT_EQ(F->fromPage->Text(), C.Text) << "the Enter is not typed";
            // Only all-digit or signed texts are checked for being fully selected after Enter, so
            // that typing next replaces them.
            if (std::string(C.Text).find_first_not_of("-0123456789") == std::string::npos) {
                EXPECT_EQ(F->fromPage->SelLength(), Integer(F->fromPage->Text().size())) << C.Text;
            }
            // The page buttons keep what the last button left.
            EXPECT_TRUE(F->uFirst->Enabled() && F->uNext->Enabled()) << C.Text;
        }
        PressKey('C', uitest::ksAlt);
    });
    F->ShowModal();
}

// Zoom starts at 100 with a step of 10. Two clicks give 120 and one zoom-out gives 110.
TEST_F(PrintPreviewFormTest, ZoomStepsByTheIncrementAndStopsAboveIt)
{
    TOwned<TPrintPreviewForm> F(Make(2));
    Inside([&] {
        TVuPreview* P = F->VuPreview1;
        EXPECT_EQ(P->ZoomIncrement(), 10);
        uitest::Click(F->zoomIn->Handle(), 10, 10);
        uitest::Click(F->zoomIn->Handle(), 10, 10);
        EXPECT_EQ(P->Zoom(), 120);
        uitest::Click(F->zoomOut->Handle(), 10, 10);
        EXPECT_EQ(P->Zoom(), 110);
        // From 110, ten steps reach 10, and the last two steps leave the zoom at 10.
        for (int I = 0; I < 12; ++I)
            F->zoomOutClick(F->zoomOut);
        EXPECT_EQ(P->Zoom(), 10) << "never the increment or below";
        PressKey('C', uitest::ksAlt);
    });
    F->ShowModal();
}

// A page range the document does not have is refused with the window's own messages before any
// job starts; a good one prints those pages.
TEST_F(PrintPreviewFormTest, PrintRangeIsCheckedBeforePrinting)
{
    // The reversed range 3..1 still prints all three pages. Text that is no decimal number raises
    // an exception rather than showing a dialog.
    TOwned<TPrintPreviewForm> F(Make(100));
    Inside([&] {
        struct Case {
            const char *From, *To;
            const char* Message;
            size_t Pages; // printed; 0 for no job
        };
        const Case Cases[] = {
            {"0", "3", "Page cannot be negative.", 0},
            {"-2000000000", "3", "Page cannot be negative.", 0},
            {"1", "2000000000", "Page exceeded.", 0},
            {"4", "4", "Page exceeded.", 0},
            {"2", "3", "(no message)", 2},
            {"3", "1", "(no message)", 3},
            // No hexadecimal: the box's text is no number at all.
            {"x2", "3", "'x2' is not a valid integer value", 0},
            {"2", "$3", "'$3' is not a valid integer value", 0},
            {"0x2", "3", "'0x2' is not a valid integer value", 0},
        };
        AnsiString Raised;
        Application->OnException = [&Raised](TObject*, const Exception& E) { Raised = E.Message(); };
        for (const Case& C : Cases) {
            // Clearing the records makes PrintJobs hold only the job started by this press.
            uitest::ClearRecords();
            Raised = AnsiString();
            F->fromPage->SetText(C.From);
            F->toPage->SetText(C.To);
            const AnsiString Said = Answered([] { PressKey('P', uitest::ksAlt); });
            // The exception text is taken when one was raised, and the dialog text otherwise.
            EXPECT_EQ(Raised.empty() ? Said : Raised, C.Message) << C.From << ".." << C.To;
            if (C.Pages == 0) {
                EXPECT_TRUE(uitest::PrintJobs().empty()) << C.From << ".." << C.To;
            } else {
                ASSERT_EQ(uitest::PrintJobs().size(), 1u) << C.From << ".." << C.To;
                EXPECT_EQ(uitest::PrintJobs()[0].Pages.size(), C.Pages);
            }
        }
        // The handler is unhooked before the window closes, since it captures the local Raised.
        Application->OnException = nullptr;
        PressKey('C', uitest::ksAlt);
    });
    F->ShowModal();
}

namespace {

// Adds a helper that exports Make's grid under a chosen name and a helper that reads a file back
// whole.
class PrintPreviewExportTest : public PrintPreviewFormTest {
protected:
    // The list (Make's grid) exported to Name, every question answered with Key; returns the
    // messages shown, in order.
    std::vector<AnsiString> ExportAnswering(TPrintPreviewForm* F, const std::string& Name, UINT Key)
    {
        // The save-dialog answer is queued before the click, because the dialog opens inside
        // Click.
        uitest::AnswerSaveDialog(Name);
        return AnsweredAll([F] { F->exportButton->Click(); }, Key);
    }

    static std::string Content(const std::filesystem::path& P)
    {
        std::ifstream In(P, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }
};

} // namespace

// A file name the system takes (up to 255 bytes) takes an export too, whatever the writer: the
// list is written and the question that claims it is asked; nothing is left beside it.
TEST_F(PrintPreviewExportTest, ExportToALongFileNameIsWritten)
{
    // Make(5) gives a header and four data rows, hence "4 records" in the message. Escape answers
    // the open question.
    TOwned<TPrintPreviewForm> F(Make(5));
    const struct {
        size_t Length; // of the whole file name, ending included
        const char* Ending;
    } Cases[] = {{200, "csv"}, {244, "csv"}, {255, "csv"}, {200, "xls"},
                 {230, "xls"}, {250, "xls"}, {250, "htm"}};
    for (const auto& C : Cases) {
        // The length counts the dot and the three-letter ending: for 255, that is 251 'p's
        // followed by ".csv".
        const std::string Base = std::string(C.Length - 4, 'p') + "." + C.Ending;
        const std::filesystem::path Target = Folder / Base;
        const std::vector<AnsiString> Said = ExportAnswering(F.get(), Target.string(), VK_ESCAPE);
        ASSERT_EQ(Said.size(), 1u) << C.Length << " " << C.Ending;
        EXPECT_EQ(Said[0],
                  fitPathInMessage("4 records have been exported to ", Target.string(), ", open it now?"))
            << C.Length << " " << C.Ending;
        EXPECT_TRUE(std::filesystem::exists(Target)) << C.Length << " " << C.Ending;
        // No entry starting with '.' may remain beside the export.
        for (const auto& Entry : std::filesystem::directory_iterator(Folder))
            EXPECT_NE(Entry.path().filename().string()[0], '.') << Entry.path() << " left after " << C.Length;
        std::filesystem::remove(Target);
    }
}

// A file with a second name (a hard link, as a list kept in two folders is) is replaced as
// itself: after the export both names hold the new list, as the spreadsheet writer keeps them
// when it replaces a file, and as an export through a symbolic link does.
TEST_F(PrintPreviewExportTest, ExportOverAFileWithASecondNameReachesBothNames)
{
    // F4 answers both questions that come: first the replace question, then the open question.
    TOwned<TPrintPreviewForm> F(Make(5));
    for (const char* Ending : {"csv", "htm", "xls"}) {
        const std::filesystem::path Target = Folder / (std::string("prizes.") + Ending),
                                    Second = Folder / (std::string("shared-prizes.") + Ending);
        std::ofstream(Target) << "old";
        std::filesystem::create_hard_link(Target, Second);
        const std::vector<AnsiString> Said = ExportAnswering(F.get(), Target.string(), VK_F4);
        ASSERT_EQ(Said.size(), 2u) << Ending;
        EXPECT_EQ(Said[0], "File exists, replace it?");
        EXPECT_NE(Content(Target), "old") << Ending;
        EXPECT_EQ(Content(Second), Content(Target)) << Ending << ": the second name keeps the old list";
        // After the export both names still refer to the same file, so the hard link survived.
        EXPECT_TRUE(std::filesystem::equivalent(Target, Second)) << Ending;
        std::filesystem::remove(Target);
        std::filesystem::remove(Second);
    }
}

// Long names of characters of several bytes, with every writer: the export is written under the
// name chosen, whole characters of it are kept in the temporary's name, and a person's own
// hidden file shaped as a temporary made from that name stays, as does the second name of a
// file replaced through a symbolic link to one with a hard link.
TEST_F(PrintPreviewExportTest, LongNamesOfWideCharactersAndLinksKeepEveryOtherFile)
{
    // Each character in the stem takes three bytes in UTF-8. The loop stops at 249 bytes, giving a
    // file name of 253 bytes.
    TOwned<TPrintPreviewForm> F(Make(5));
    for (const char* Ending : {"csv", "xls", "htm"}) {
        std::string Stem;
        while (Stem.size() + 3 + 4 <= 255)
            Stem += "獎";
        const std::filesystem::path Target = Folder / (Stem + "." + Ending);
        // The first 150 bytes of the stem are 50 whole characters. The file is hidden and shaped
        // as a temporary, and the export must leave it untouched.
        const std::filesystem::path Own = Folder / ("." + Stem.substr(0, 150) + ".notes1.tmp");
        std::ofstream(Own) << "mine";
        const std::vector<AnsiString> Said = ExportAnswering(F.get(), Target.string(), VK_ESCAPE);
        ASSERT_EQ(Said.size(), 1u) << Ending;
        EXPECT_EQ(Said[0],
                  fitPathInMessage("4 records have been exported to ", Target.string(), ", open it now?"))
            << Ending;
        EXPECT_GT(std::filesystem::file_size(Target), 0u) << Ending;
        EXPECT_EQ(Content(Own), "mine") << Ending;
        // Only the export and the person's own file may be left in the folder.
        for (const auto& Entry : std::filesystem::directory_iterator(Folder))
            EXPECT_TRUE(Entry.path() == Target || Entry.path() == Own)
                << Entry.path() << " left by " << Ending;

        // Through a symbolic link to a file with a second name: the link stays a link, and both
        // names of the file it leads to hold the new list.
        const std::filesystem::path Link = Folder / (std::string("link.") + Ending),
                                    Second = Folder / (std::string("second.") + Ending);
        // Second is a hard link to Target and Link a symbolic link to it. Writing "old" through
        // Target changes both names before the export goes through Link.
        std::filesystem::create_hard_link(Target, Second);
        std::filesystem::create_symlink(Target, Link);
        {
            std::ofstream(Target, std::ios::trunc) << "old";
        }
        ExportAnswering(F.get(), Link.string(), VK_F4);
        EXPECT_TRUE(std::filesystem::is_symlink(Link)) << Ending;
        EXPECT_NE(Content(Target), "old") << Ending;
        EXPECT_EQ(Content(Second), Content(Target)) << Ending;
        for (const auto& P : {Target, Own, Link, Second})
            std::filesystem::remove(P);
    }
}

// Links that go round in a loop name no file: the export is refused and says so, the links stay
// as they were, and nothing is left beside them.
TEST_F(PrintPreviewExportTest, ExportThroughLinksInALoopIsRefusedAndKeepsTheLinks)
{
    TOwned<TPrintPreviewForm> F(Make(5));
    // Each link holds only the other's file name, so each resolves inside Folder and the two form
    // a loop.
    for (const std::string Ending : {"csv", "xls"}) {
        const std::filesystem::path Ping = Folder / ("ping." + Ending), Pong = Folder / ("pong." + Ending);
        std::filesystem::create_symlink(Pong.filename(), Ping);
        std::filesystem::create_symlink(Ping.filename(), Pong);
        const std::vector<AnsiString> Said = ExportAnswering(F.get(), Ping.string(), VK_ESCAPE);
        // The only message is the refusal; no replace or open question comes.
        EXPECT_EQ(Said, std::vector<AnsiString>{fitPathInMessage("Cannot export to ", Ping.string(), ".")})
            << Ending;
        EXPECT_TRUE(std::filesystem::is_symlink(Ping)) << Ending;
        EXPECT_TRUE(std::filesystem::is_symlink(Pong)) << Ending;
        EXPECT_EQ(std::filesystem::read_symlink(Ping), Pong.filename()) << Ending;
        for (const auto& Entry : std::filesystem::directory_iterator(Folder))
            EXPECT_TRUE(Entry.path() == Ping || Entry.path() == Pong)
                << Entry.path() << " left by " << Ending;
        std::filesystem::remove(Ping);
        std::filesystem::remove(Pong);
    }
}
