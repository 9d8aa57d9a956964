/*
 * Tests the page document TVuPageList: adding, inserting and deleting pages while keeping a
 * current page, holding hooks during nested updates, band and margin geometry, paper sizes and
 * orientation, finding objects, round trips through streams, and refusing broken streams without
 * changing the document. Other tests print to a PDF file printer and read the result back with
 * pdftotext and pdfinfo, or draw pages onto bitmaps and metafiles. The fixture installs a fresh
 * global TPrinter before each test and removes it afterwards. UseFilePrinter switches to a PDF
 * printer that writes "Title.pdf" into the test's temporary folder. Fill and MarkCorners put text
 * on pages, and TextOf, WordsOfSheet, SheetSizes and InkOf read it back.
 */
#include "print/VuPageList.h"

#include "print/VuRtfFuncs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/testing/Commands.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using uitest::CommandOutput;

// Counts of every document hook, so a test can compare what fired with what it expects.
struct HookCounts {
    // Only the count and content hooks append to Order, so Order records their firing sequence as
    // a string such as "NC" that the update and load tests compare directly.
    int Count = 0, Content = 0, Num = 0, NumChanging = 0, NewPage = 0, Margins = 0, Bands = 0, Clear = 0;
    std::string Order;
    // This replaces any handlers already on D, and the lambdas capture this, so the HookCounts
    // must stay alive for as long as D may fire these hooks.
    void Wire(TVuPageList& D)
    {
        D.OnPageCountChanged = [this](TVuPageList*) {
            ++Count;
            Order += "N";
        };
        D.OnPageContentChanged = [this](TVuPageList*) {
            ++Content;
            Order += "C";
        };
        D.OnPageNumChanged = [this](TVuPageList*) { ++Num; };
        D.OnPageNumChanging = [this](TVuPageList*) { ++NumChanging; };
        D.OnNewPage = [this](TVuPageList*) { ++NewPage; };
        D.OnMarginsChanged = [this](TVuPageList*) { ++Margins; };
        D.OnHeaderFooterChanged = [this](TVuPageList*) { ++Bands; };
        D.OnClear = [this](TVuPageList*) { ++Clear; };
    }
};

class VuPageListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::UsePrinters("");
        // SetPrinter returns the printer it replaces, which is deleted here, so each test starts
        // with a new TPrinter built after the printer configuration was set.
        delete SetPrinter(new TPrinter);
    }
    void TearDown() override
    {
        // Passing nullptr removes the global printer and returns the old one for deletion, and the
        // configuration is reset so a file printer set by one test does not reach the next.
        delete SetPrinter(nullptr);
        uitest::UsePrinters("");
    }
    void UseFilePrinter()
    {
        // A PDF printer at 300 dpi on A4 writing into this test's folder; a new TPrinter is built
        // after the configuration changes so that it picks up these settings.
        uitest::UsePrinters("[PDF]\nFolder=" + Folder.string() + "\nResolution=300\nPaper=A4\n");
        delete SetPrinter(new TPrinter);
    }
    // A document of N pages, each with a text object naming the page.
    static void Fill(TVuPageList& D, int N)
    {
        for (int I = 1; I <= N; ++I) {
            D.AddPage();
            D.Canvas()->SetFontValues("Arial", 14, 0, TFontStyles{});
            D.Canvas()->TextOut(1, 1, "Prize page " + std::to_string(I), vuInches);
        }
    }
    static std::string TextOf(TVuPage* P)
    {
        std::string S;
        // Joins the captions of the text objects in list order, each followed by ';', and skips
        // shapes, e.g. "Prize page 2;two\r\nlines;", so two pages compare equal only when their
        // text objects match in order.
        for (Integer I = 0; I < P->Count(); ++I)
            if (auto* T = dynamic_cast<TVuBaseTextObject*>(P->VuObject(I)))
                S += T->Caption() + ";";
        return S;
    }
    // Members are initialised in declaration order, so Temp exists before Folder reads its path.
    uitest::TempFolder Temp{"drawmere-vupages"};
    fs::path Folder = Temp.Path();
};

TEST_F(VuPageListTest, InsertingAndDeletingPagesKeepsACurrentPage)
{
    TVuPageList D;
    EXPECT_EQ(0, D.Count());
    // DeletePage takes a zero-based index, while GetPage and SetCurrentPage take one-based page
    // numbers.
    D.AddPage();
    D.DeletePage(0); // the only page: a new empty one takes its place
    EXPECT_EQ(1, D.Count());
    EXPECT_EQ(1, D.CurrentPage());

    Fill(D, 4); // five pages
    D.SetCurrentPage(2);
    D.DeletePage(4); // the last page
    EXPECT_EQ(4, D.Count());
    EXPECT_EQ(1, D.CurrentPage());

    D.SetCurrentPage(4);
    D.DeletePage(0); // before the current page: the number must stay within the count
    EXPECT_EQ(3, D.Count());
    // With page 4 of 4 current and the first page removed, 3 pages remain, so the number 4 is
    // pulled back to 3, the new last page.
    EXPECT_EQ(3, D.CurrentPage());
    EXPECT_NO_THROW(D.GetPage(D.CurrentPage()));

    // Indexes outside 0..2 are ignored: -1, and 3, which is one past the last index of three
    // pages, leave the count at 3.
    D.DeletePage(-1);
    D.DeletePage(3);
    EXPECT_EQ(3, D.Count());

    // The page inserted at index 0 becomes page number 1, and the three old pages shift to 2..4.
    TVuPage* Inserted = D.InsertPage(0);
    EXPECT_EQ(Inserted, D.GetPage(1));
    EXPECT_EQ(4, D.CurrentPage()); // the last page, also when inserting in front
    EXPECT_EQ(1, Inserted->PageNum());
    // Only four pages exist, so number 5 raises EListError rather than returning null.
    EXPECT_THROW(D.GetPage(5), EListError);

    HookCounts H;
    H.Wire(D);
    // The hooks are wired only now, so the counts below cover ClearPages alone.
    D.ClearPages(false, true);
    EXPECT_EQ(1, D.Count());
    EXPECT_EQ(1, D.CurrentPage());
    EXPECT_EQ(1, H.Clear);
}

TEST_F(VuPageListTest, UpdatesHoldCountAndContentHooksUntilTheLastEndUpdate)
{
    TVuPageList D;
    D.AddPage();
    HookCounts H;
    H.Wire(D);
    // Updates nest: the count and content hooks are held until the outermost EndUpdate and then
    // fire once each, count first.
    D.BeginUpdate();
    D.BeginUpdate();
    for (int I = 0; I < 10; ++I)
        D.AddPage();
    D.DeletePage(3);
    D.Margins()->Left()->SetAsInches(1);
    D.Header()->SetVisible(true);
    D.EndUpdate();
    EXPECT_EQ(0, H.Count);
    EXPECT_EQ(0, H.Content);
    D.EndUpdate();
    EXPECT_EQ("NC", H.Order);
    // Margin and band changes made inside the update are not reported afterwards either; only the
    // two held hooks fire.
    EXPECT_EQ(0, H.Margins);
    EXPECT_EQ(0, H.Bands);
    EXPECT_EQ(10, H.NewPage); // not held back
    EXPECT_EQ(10, H.Num);     // nor are page numbers
    D.EndUpdate();            // at 0: nothing
    EXPECT_EQ("NC", H.Order);

    // Outside an update each change fires at once: one margin change, and both the caption text
    // and its font size fire the band hook.
    D.Margins()->Top()->SetAsInches(2);
    D.Footer()->CaptionLeft()->SetCaption("x");
    D.Footer()->CaptionLeft()->Font()->SetSize(20);
    EXPECT_EQ(1, H.Margins);
    EXPECT_EQ(2, H.Bands);
    H.Order.clear();
    // Setting the number already current, or numbers outside 1..Count such as 0 and Count+1, fires
    // no OnPageNumChanged, so the count stays at the 10 from the added pages.
    D.SetCurrentPage(D.CurrentPage());
    D.SetCurrentPage(0);
    D.SetCurrentPage(D.Count() + 1);
    EXPECT_EQ(10, H.Num);
    // Moving to page 1 is a real change, so both Changing and Changed fire once; the 10 earlier
    // NumChanging calls came from AddPage.
    D.SetCurrentPage(1);
    EXPECT_EQ(11, H.Num);
    EXPECT_EQ(11, H.NumChanging);
}

TEST_F(VuPageListTest, GeometryOfBandsAndAvailableArea)
{
    TVuPageList D;
    D.AddPage();
    TVuHeader* Hd = D.Header();
    Hd->CaptionLeft()->Font()->SetSize(10);
    Hd->CaptionCenter()->Font()->SetSize(14);
    Hd->CaptionRight()->Font()->SetSize(14);
    EXPECT_EQ(Hd->CaptionCenter(), Hd->GetLargestCaption());
    // Until SetHeight is called, the header's height is the font height of its largest caption.
    EXPECT_DOUBLE_EQ(static_cast<double>(GetFontHeightInch(Hd->CaptionCenter()->Font())),
                     static_cast<double>(Hd->GetHeight(vuInches)));
    Hd->SetHeight(vuInches, 0.75);
    D.Footer()->SetHeight(vuInches, 0.25);
    EXPECT_FALSE(Hd->Visible());
    EXPECT_FALSE(D.Footer()->Visible());
    TVuRect A = D.AvailablePageRect()->GetAsInchRect(); // bands count while invisible
    // Worked numbers: the left edge 0.5 is the default left margin; the top 1.25 is the 0.5 top
    // margin plus the 0.75 header; the bottom is the paper height minus the 0.5 bottom margin and
    // the 0.25 footer.
    EXPECT_DOUBLE_EQ(0.5, static_cast<double>(A.Left));
    EXPECT_DOUBLE_EQ(1.25, static_cast<double>(A.Top));
    const TVuSize Paper = GetPaperSizeInch(A4);
    EXPECT_NEAR(static_cast<double>(Paper.Width - 0.5), static_cast<double>(A.Right), 1e-9);
    EXPECT_NEAR(static_cast<double>(Paper.Height - 0.75), static_cast<double>(A.Bottom), 1e-9);
    // The footer starts where the available area ends, and the header ends where it begins, so the
    // bands sit directly against it.
    TVuRect F = D.FooterRect()->GetAsInchRect();
    EXPECT_NEAR(static_cast<double>(Paper.Height - 0.75), static_cast<double>(F.Top), 1e-9);
    TVuRect Hr = D.HeaderRect()->GetAsInchRect();
    EXPECT_DOUBLE_EQ(1.25, static_cast<double>(Hr.Bottom));
}

TEST_F(VuPageListTest, SizesAndOrientation)
{
    TVuPageList D;
    D.AddPage();
    D.AddPage();
    // Orientation applies to the pages already there too: page 2's width becomes A4's long side.
    D.SetOrientation(vuLandscape);
    const double Long = static_cast<double>(GetPaperSizeInch(A4).Height);
    EXPECT_DOUBLE_EQ(Long, static_cast<double>(D.GetPage(2)->PageSize().Width));
    EXPECT_DOUBLE_EQ(Long, static_cast<double>(D.DefaultPageSize().Width));
    D.SetPageSize(100, 200, vuMillimeters); // unswapped although landscape
    // A size that no named paper matches sets the paper to Custom and is applied to every page.
    EXPECT_EQ(Custom, D.PaperSize());
    for (int N = 1; N <= 2; ++N) {
        EXPECT_NEAR(100, static_cast<double>(D.GetPage(N)->GetPageSize(vuMillimeters).Width), 1e-9);
        EXPECT_NEAR(200, static_cast<double>(D.GetPage(N)->GetPageSize(vuMillimeters).Height), 1e-9);
    }
    // A named paper follows the document's landscape orientation again, so A5's long side becomes
    // the width.
    D.SetPaperSize(A5);
    TVuSize A5Size = GetPaperSizeInch(A5);
    EXPECT_DOUBLE_EQ(static_cast<double>(A5Size.Height), static_cast<double>(D.GetPage(1)->PageSize().Width));
    // New pages take the document's orientation.
    EXPECT_EQ(vuLandscape, D.AddPage()->Orientation());
}

TEST_F(VuPageListTest, ObjectsFoundByTextAndPosition)
{
    TVuPageList D;
    Fill(D, 2);
    D.Canvas()->TextBox(1, 3, 4, 4, "The Grand PRIZE", vuInches);
    TList Found;
    // With false, all three texts containing "prize" in any letter case are found (two page
    // captions and the text box); with true, none of them matches.
    D.FindText("prize", false, &Found);
    EXPECT_EQ(3, Found.Count());
    TList Exact;
    D.FindText("prize", true, &Exact);
    EXPECT_EQ(0, Exact.Count());

    D.Canvas()->SetBrushValues(0x00FF00, bsSolid);
    D.Canvas()->Rectangle(1, 5, 3, 7, vuInches);
    D.Canvas()->Rectangle(2, 6, 4, 8, vuInches);
    TVuPage* P = D.GetPage(2);
    TVuBaseObject* Hit = nullptr;
    // (2.5, 6.5) lies inside both rectangles; the later object in the page's list wins.
    ASSERT_TRUE(P->ObjectAtPos(2.5, 6.5, vuInches, Hit));
    EXPECT_EQ(P->VuObject(P->Count() - 1), Hit); // the later of two overlapping ones
    // (1.5, 5.5) lies only inside the first rectangle.
    ASSERT_TRUE(P->ObjectAtPos(1.5, 5.5, vuInches, Hit));
    EXPECT_EQ(P->VuObject(P->Count() - 2), Hit);
    // A miss returns false and also sets Hit back to null, even though it still held the previous
    // hit.
    EXPECT_FALSE(P->ObjectAtPos(6, 10, vuInches, Hit));
    EXPECT_EQ(nullptr, Hit);

    // Z-order: the first rectangle to the front.
    TVuBaseObject* First = P->VuObject(P->Count() - 2);
    // The cast relies on the object being a rectangle drawn above, which is a visible object.
    static_cast<TVuVisibleObject*>(First)->Arrange(vuToFront);
    EXPECT_EQ(First, P->VuObject(P->Count() - 1));
    static_cast<TVuVisibleObject*>(First)->Arrange(vuToBack);
    EXPECT_EQ(First, P->VuObject(0));
}

TEST_F(VuPageListTest, AddObjectMovesFromTheNamedOrigin)
{
    TVuPageList D;
    D.AddPage();
    D.Margins()->SetAsInches(TVuRect{1, 2, 1, 1});
    D.Header()->SetHeight(vuInches, 0.5);
    // Coordinates are now measured from the header line instead of the page corner.
    D.Canvas()->CoordsRelativeTo = vuFromHeaderLine;
    D.Canvas()->Rectangle(0, 0, 1, 1, vuInches);
    auto* R = dynamic_cast<TVuBaseSolidShape*>(D.GetPage(1)->VuObject(0));
    ASSERT_NE(nullptr, R);
    // Traced: x 0 lands at the 1 in left margin; y 0 lands at 2.5, the 2 in top margin plus the
    // 0.5 in header.
    EXPECT_DOUBLE_EQ(1, static_cast<double>(R->GetX(vuInches)));
    EXPECT_DOUBLE_EQ(2.5, static_cast<double>(R->GetY(vuInches)));
}

TEST_F(VuPageListTest, SavedAndLoadedDocumentHasTheSameContent)
{
    TVuPageList D;
    Fill(D, 3);
    D.SetOrientation(vuLandscape);
    D.GetPage(2)->ShowFooter = false;
    D.Header()->CaptionCenter()->SetCaption("Prize list");
    D.Header()->CaptionCenter()->Font()->SetSize(16);
    D.Header()->SetVisible(true);
    D.Footer()->SetHeight(vuInches, 0.4);
    D.Footer()->SetShowLine(false);
    D.Margins()->SetAsInches(TVuRect{0.25, 0.5, 0.75, 1});
    D.Margins()->SetClipMargins(true);
    D.SetCurrentPage(2);
    D.Canvas()->TextBox(1, 2, 5, 0, "two\r\nlines", vuInches);
    TMemoryStream S;
    D.SaveToStream(&S);

    TVuPageList E;
    // E starts with a page of its own and wired hooks, which shows that a load replaces its pages
    // and fires count then content once.
    E.AddPage();
    HookCounts H;
    H.Wire(E);
    S.SetPosition(0);
    // ReadStreamVersion reads only the leading block, so the position is reset before the full
    // load.
    EXPECT_NEAR(2.96, static_cast<double>(TVuPageList::ReadStreamVersion(&S)), 1e-12);
    S.SetPosition(0);
    E.LoadFromStream(&S);
    // The load must use up exactly the bytes that were written, no more and no less.
    EXPECT_EQ(S.Size(), S.Position());
    EXPECT_EQ("NC", H.Order);
    EXPECT_FALSE(E.Updating());
    ASSERT_EQ(3, E.Count());
    // Page 2 was current when saved, but the loaded document starts on page 1.
    EXPECT_EQ(1, E.CurrentPage());
    EXPECT_EQ(vuLandscape, E.Orientation());
    for (int N = 1; N <= 3; ++N) {
        EXPECT_EQ(TextOf(D.GetPage(N)), TextOf(E.GetPage(N)));
        EXPECT_EQ(vuLandscape, E.GetPage(N)->Orientation());
        // The tolerance of 1e-3 matches sizes being stored with three decimals.
        EXPECT_NEAR(static_cast<double>(D.GetPage(N)->PageSize().Width),
                    static_cast<double>(E.GetPage(N)->PageSize().Width), 1e-3);
    }
    EXPECT_EQ("Prize page 2;two\r\nlines;", TextOf(E.GetPage(2)));
    EXPECT_FALSE(E.GetPage(2)->ShowFooter);
    EXPECT_TRUE(E.GetPage(1)->ShowFooter);
    EXPECT_EQ("Prize list", E.Header()->CaptionCenter()->Caption());
    EXPECT_EQ(16, E.Header()->CaptionCenter()->Font()->Size());
    EXPECT_TRUE(E.Header()->Visible());
    EXPECT_FALSE(E.Footer()->ShowLine());
    EXPECT_NEAR(0.4, static_cast<double>(E.Footer()->StoredHeight()), 1e-9);
    EXPECT_NEAR(0.75, static_cast<double>(E.Margins()->Right()->GetAsInches()), 1e-9);
    EXPECT_TRUE(E.Margins()->ClipMargins());

    // Saving what was loaded gives the same bytes.
    TMemoryStream T;
    // Byte-for-byte equality shows that every saved setting is read back and written again
    // unchanged.
    E.SaveToStream(&T);
    ASSERT_EQ(S.Size(), T.Size());
    EXPECT_EQ(0, memcmp(S.Memory(), T.Memory(), static_cast<size_t>(S.Size())));
}

TEST_F(VuPageListTest, PageRecordKeysAndSkippedObjects)
{
    TVuPageList D;
    Fill(D, 1);
    D.GetPage(1)->ShowFooter = false;
    TMemoryStream S;
    // A single page saves as a value list of keys followed by its objects, so reading only the
    // list gives its keys.
    D.GetPage(1)->SaveToStream(&S);
    S.SetPosition(0);
    TVuValueList L;
    L.LoadFromStream(&S);
    // The key M reads -1, not the default 0, when the page has no rich text.
    EXPECT_EQ(-1, L.ReadIntValue("M", 0)); // no rich text
    EXPECT_EQ(-1, L.IndexOfName("SH"));
    EXPECT_NE(-1, L.IndexOfName("SF"));

    // A record with an object of an unknown id between two known ones.
    TMemoryStream R;
    // A hand-built page record: a key list with NO 3, then three objects each starting with its
    // id; the middle one has the unknown id 77 and a value list, which the loader must pass over
    // to load the third object.
    TVuValueList Rec;
    Rec.WriteIntValue("NO", 3);
    Rec.SaveToStream(&R);
    TVuWriter W(&R);
    TVuPage* P = D.GetPage(1);
    P->VuObject(0)->SaveToStream(&R);
    W.WriteInteger(77);
    TVuValueList Junk;
    Junk.WriteStringValue("T", "skipped");
    Junk.SaveToStream(&R);
    P->VuObject(0)->SaveToStream(&R);
    R.SetPosition(0);
    TVuPage* Fresh = D.AddPage();
    // Only the two known objects are created, both copies of the first page's caption.
    Fresh->LoadFromStream(&R);
    EXPECT_EQ(2, Fresh->Count());
    EXPECT_EQ("Prize page 1;Prize page 1;", TextOf(Fresh));
}

TEST_F(VuPageListTest, FailedOrRefusedLoadLeavesTheDocumentAlone)
{
    TVuPageList D;
    Fill(D, 4);
    TMemoryStream S;
    D.SaveToStream(&S);

    TVuPageList E;
    Fill(E, 2);
    E.SetCurrentPage(1);
    // Cut the stream in the middle of the last page.
    TMemoryStream Cut;
    // Dropping the last 10 bytes breaks the final page record, so the failure comes only after the
    // earlier pages were read.
    Cut.WriteBuffer(S.Memory(), static_cast<Integer>(S.Size() - 10));
    Cut.SetPosition(0);
    // After the failure E must keep its two pages, their content and a closed update, which the
    // checks below confirm.
    EXPECT_THROW(E.LoadFromStream(&Cut), Exception);
    EXPECT_FALSE(E.Updating());
    ASSERT_EQ(2, E.Count());
    EXPECT_EQ("Prize page 2;", TextOf(E.GetPage(2)));
    // The document's own resources are intact: recording still works.
    E.Canvas()->TextOut(1, 2, "after", vuInches);
    EXPECT_EQ("Prize page 1;after;", TextOf(E.GetPage(1)));

    Extended Seen = 0;
    // OnBeforeLoad receives the stream's version and can refuse the load by clearing LoadFile; the
    // load then returns without an exception and leaves the pages as they were.
    E.OnBeforeLoad = [&](TVuPageList*, Extended Version, bool& LoadFile) {
        Seen = Version;
        LoadFile = false;
    };
    S.SetPosition(0);
    E.LoadFromStream(&S);
    EXPECT_NEAR(2.96, static_cast<double>(Seen), 1e-12);
    EXPECT_EQ(2, E.Count());

    // A header that claims more pages than the stream could hold.
    TMemoryStream Huge;
    TVuValueList H;
    // NP of 100000000 with hardly any bytes behind it must be rejected before pages are made for
    // it.
    H.WriteIntValue("NP", 100000000);
    H.SaveToStream(&Huge);
    TVuResourceTable T;
    // An empty resource table after the key list gives the stream the usual shape up to the page
    // data.
    T.SaveToStream(&Huge);
    Huge.SetPosition(0);
    E.OnBeforeLoad = nullptr;
    EXPECT_THROW(E.LoadFromStream(&Huge), Exception);
    EXPECT_EQ(2, E.Count());

    // Page sizes no paper has.
    for (const char* Width : {"0", "-3", "1e30"}) {
        TMemoryStream Bad;
        TVuValueList B;
        // The raw "PW=" entry lets values like "1e30" and "-3" go into the stream exactly as
        // written.
        B.Add(std::string("PW=") + Width);
        B.SaveToStream(&Bad);
        T.SaveToStream(&Bad);
        Bad.SetPosition(0);
        // Each width, zero, negative or huge, must fail with EReadError, and E must still have its
        // two pages.
        EXPECT_THROW(E.LoadFromStream(&Bad), EReadError) << Width;
    }
    EXPECT_EQ(2, E.Count());
}

TEST_F(VuPageListTest, StreamWithoutPagesGivesOneEmptyPage)
{
    TVuPageList D;
    D.AddPage();
    TMemoryStream S;
    D.SaveToStream(&S);
    // The same stream with NP 0 and its page record left off.
    TVuPageList Empty;
    Empty.AddPage();
    Empty.DeletePage(0);
    TMemoryStream Z;
    TVuValueList Head;
    Head.WriteExtValue("V", 2.96);
    Head.WriteIntValue("NP", 0);
    Head.SaveToStream(&Z);
    TVuResourceTable T;
    T.SaveToStream(&Z);
    // Bands and margins as the full stream writes them: copy them from S after its two blocks.
    S.SetPosition(0);
    TVuValueList Skip;
    Skip.LoadFromStream(&S);
    TVuResourceTable T2;
    T2.LoadFromStream(&S);
    T2.EndLoad();
    // The bands and margins start right after the leading key list and the resource table.
    Int64 BandsAt = S.Position();
    Int64 PagesAt = S.Size();
    {
        TVuPageList Probe;
        Probe.AddPage();
        TMemoryStream PageOnly;
        D.GetPage(1)->SaveToStream(&PageOnly);
        // The page record is the last part of S, so saving page 1 alone gives its length and
        // therefore where it starts.
        PagesAt = S.Size() - PageOnly.Size();
    }
    // Only the bands and margins are copied, so Z has NP 0 and no page record.
    Z.WriteBuffer(static_cast<const char*>(S.Memory()) + BandsAt, static_cast<Integer>(PagesAt - BandsAt));
    Z.SetPosition(0);
    TVuPageList E;
    E.LoadFromStream(&Z);
    // A stream with no pages still gives one empty current page, not an empty document.
    EXPECT_EQ(1, E.Count());
    EXPECT_EQ(1, E.CurrentPage());
    EXPECT_EQ(0, E.GetPage(1)->Count());
}

TEST_F(VuPageListTest, PrintRangeInEitherDirectionOnAFilePrinter)
{
    UseFilePrinter();
    TVuPageList D;
    Fill(D, 5);
    D.Printer()->Title = "Range";
    std::vector<std::pair<Integer, Integer>> Progress;
    D.OnPrintProgress = [&](TVuPageList*, Integer Printed, Integer Total) {
        Progress.emplace_back(Printed, Total);
    };
    // Printing from 5 down to 2 prints four pages in that order; progress reports (printed, total)
    // after each page, ending at (4, 4).
    D.PrintRange(5, 2);
    ASSERT_EQ(4u, Progress.size());
    EXPECT_EQ(std::make_pair(4, 4), Progress.back());
    fs::path Pdf = Folder / "Range.pdf";
    ASSERT_TRUE(fs::exists(Pdf));
    // pdftotext writes pages in sheet order, so the positions of the captions in Text give the
    // printed order.
    std::string Text = CommandOutput("pdftotext '" + Pdf.string() + "' -");
    size_t P5 = Text.find("Prize page 5"), P4 = Text.find("Prize page 4"), P3 = Text.find("Prize page 3"),
           P2 = Text.find("Prize page 2");
    ASSERT_NE(std::string::npos, P2) << Text;
    EXPECT_LT(P5, P4);
    EXPECT_LT(P4, P3);
    EXPECT_LT(P3, P2);
    EXPECT_EQ(std::string::npos, Text.find("Prize page 1"));

    // Numbers the document does not have are left out instead of reaching the page list.
    fs::remove(Pdf);
    Progress.clear();
    // Of 0..7 only pages 1..5 exist, so five pages print and report progress.
    EXPECT_NO_THROW(D.PrintRange(0, 7));
    EXPECT_EQ(5u, Progress.size());
    Progress.clear();
    // A range with no existing page prints nothing and reports no progress.
    EXPECT_NO_THROW(D.PrintRange(-3, -1));
    EXPECT_TRUE(Progress.empty());

    // Two pages to a sheet: pages 1 and 2 share the first sheet, page 3 has the second.
    fs::remove(Pdf);
    // Three pages at two to a sheet need two sheets.
    D.PagesPerSheet = vuTwoPage;
    D.PrintRange(1, 3);
    std::string Info = CommandOutput("pdfinfo '" + Pdf.string() + "'");
    // pdfinfo pads the value, so the search string includes its exact spacing.
    EXPECT_NE(std::string::npos, Info.find("Pages:           2")) << Info;
    std::string First = CommandOutput("pdftotext -f 1 -l 1 '" + Pdf.string() + "' -");
    EXPECT_NE(std::string::npos, First.find("Prize page 1")) << First;
    EXPECT_NE(std::string::npos, First.find("Prize page 2")) << First;
}

// Words of one sheet of a PDF with their boxes in points (pdftotext -bbox).
struct PdfWord {
    std::string Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};
// pdftotext -bbox writes one <word> element per word; sscanf reads the four box values, and the
// text lies between the element's '>' and the next '<'. Words are keyed by their text, so a
// repeated word keeps only its last box; the corner marks are unique per page.
std::map<std::string, PdfWord> WordsOfSheet(const fs::path& Pdf, int Sheet)
{
    std::string Out = CommandOutput("pdftotext -bbox -f " + std::to_string(Sheet) + " -l " +
                                    std::to_string(Sheet) + " '" + Pdf.string() + "' -");
    std::map<std::string, PdfWord> Words;
    for (size_t At = Out.find("<word "); At != std::string::npos; At = Out.find("<word ", At + 1)) {
        PdfWord W;
        std::sscanf(Out.c_str() + At, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &W.XMin,
                    &W.YMin, &W.XMax, &W.YMax);
        size_t Start = Out.find('>', At) + 1;
        W.Text = Out.substr(Start, Out.find('<', Start) - Start);
        Words[W.Text] = W;
    }
    return Words;
}
// Width and height in points of each sheet of a PDF (pdfinfo).
std::vector<std::pair<double, double>> SheetSizes(const fs::path& Pdf, int Sheets)
{
    std::string Info = CommandOutput("pdfinfo -f 1 -l " + std::to_string(Sheets) + " '" + Pdf.string() + "'");
    std::vector<std::pair<double, double>> Sizes;
    for (size_t At = Info.find(" size: "); At != std::string::npos; At = Info.find(" size: ", At + 1)) {
        if (At == 0 || !std::isdigit(static_cast<unsigned char>(Info[At - 1])))
            continue; // "Page size:" of the whole file, not "Page    N size:"
        double W = 0, H = 0;
        // With -f and -l pdfinfo prints one "Page N size: W x H" line per page, and scanning from
        // At reads W and H.
        std::sscanf(Info.c_str() + At, " size: %lf x %lf", &W, &H);
        Sizes.emplace_back(W, H);
    }
    return Sizes;
}

// Every page marked in its top-left and bottom-right corners, so where a page lands on its
// sheet can be read back from the PDF.
void MarkCorners(TVuPageList& D, int N)
{
    // Marks are placed from each page's own size: TopLeft 0.3 in from the corner, BottomRight 1.5
    // in from the right and 0.6 in from the bottom, so both stay on the page.
    for (int I = 1; I <= N; ++I) {
        D.AddPage();
        // GetPage(I) is the page just added only when D starts empty.
        TVuSize S = D.GetPage(I)->PageSize();
        D.Canvas()->SetFontValues("Arial", 14, 0, TFontStyles{});
        D.Canvas()->TextOut(0.3, 0.3, "TopLeft" + std::to_string(I), vuInches);
        D.Canvas()->TextOut(S.Width - 1.5, S.Height - 0.6, "BottomRight" + std::to_string(I), vuInches);
    }
}

TEST_F(VuPageListTest, TwoPagesToASheetSitSideBySideEachInItsHalf)
{
    UseFilePrinter();
    TVuPageList D;
    MarkCorners(D, 4);
    D.PagesPerSheet = vuTwoPage;
    D.Printer()->Title = "Two";
    D.Print();
    fs::path Pdf = Folder / "Two.pdf";
    auto Sizes = SheetSizes(Pdf, 2);
    ASSERT_EQ(2u, Sizes.size());
    for (int Sheet = 1; Sheet <= 2; ++Sheet) {
        // Every sheet is landscape A4, the first page in the left half, the second in the right.
        const auto [W, H] = Sizes[size_t(Sheet - 1)];
        // 841.9 × 595.3 points is A4 turned sideways: 297 mm / 25.4 × 72 ≈ 841.9 and 210 mm ≈
        // 595.3.
        EXPECT_NEAR(841.9, W, 0.5) << Sheet;
        EXPECT_NEAR(595.3, H, 0.5) << Sheet;
        auto Words = WordsOfSheet(Pdf, Sheet);
        const std::string Left = std::to_string(2 * Sheet - 1), Right = std::to_string(2 * Sheet);
        for (const std::string& Name :
             {"TopLeft" + Left, "BottomRight" + Left, "TopLeft" + Right, "BottomRight" + Right})
            ASSERT_EQ(1u, Words.count(Name)) << Name << " on sheet " << Sheet;
        // The left page must end before the sheet's middle and the right page must start after it.
        EXPECT_LT(Words["BottomRight" + Left].XMax, W / 2) << Sheet;
        EXPECT_GT(Words["TopLeft" + Right].XMin, W / 2) << Sheet;
        EXPECT_LT(Words["BottomRight" + Right].XMax, W) << Sheet;
        for (const std::string& Name : {"BottomRight" + Left, "BottomRight" + Right})
            EXPECT_LT(Words[Name].YMax, H) << Name;
        // Both pages at the same height: one is not pushed below the other.
        EXPECT_NEAR(Words["TopLeft" + Left].YMin, Words["TopLeft" + Right].YMin, 1) << Sheet;
    }
}

TEST_F(VuPageListTest, EachSheetTakesTheOrientationOfItsOwnPage)
{
    UseFilePrinter();
    TVuPageList D;
    for (int I = 1; I <= 4; ++I)
        D.AddPage()->SetOrientation(I == 3 ? vuLandscape : vuPortrait);
    for (int I = 1; I <= 4; ++I) {
        D.SetCurrentPage(I);
        TVuSize S = D.GetPage(I)->PageSize();
        D.Canvas()->SetFontValues("Arial", 14, 0, TFontStyles{});
        D.Canvas()->TextOut(S.Width - 1.5, S.Height - 0.6, "BottomRight" + std::to_string(I), vuInches);
    }
    D.Printer()->Title = "Mixed";
    // Printing 2..4 gives three sheets holding pages 2, 3 and 4, so only the second sheet should
    // be wider than it is tall.
    D.PrintRange(2, 4);
    fs::path Pdf = Folder / "Mixed.pdf";
    auto Sizes = SheetSizes(Pdf, 3);
    ASSERT_EQ(3u, Sizes.size());
    const bool Landscape[] = {false, true, false};
    for (int Sheet = 1; Sheet <= 3; ++Sheet) {
        const auto [W, H] = Sizes[size_t(Sheet - 1)];
        EXPECT_EQ(Landscape[Sheet - 1], W > H) << Sheet;
        auto Words = WordsOfSheet(Pdf, Sheet);
        const std::string Name = "BottomRight" + std::to_string(Sheet + 1);
        ASSERT_EQ(1u, Words.count(Name)) << Name;
        EXPECT_LT(Words[Name].XMax, W) << Name;
        EXPECT_LT(Words[Name].YMax, H) << Name;
    }
}

TEST_F(VuPageListTest, SavedLoadedAndPrintedDocumentGivesTheSamePages)
{
    UseFilePrinter();
    TVuPageList D;
    Fill(D, 3);
    // {PAGE} and {NUMPAGES} are filled in for each page at print time, e.g. "Page 2 of 3".
    D.Footer()->CaptionRight()->SetCaption("Page {PAGE} of {NUMPAGES}");
    D.Footer()->SetVisible(true);
    D.Printer()->Title = "Before";
    D.Print();
    TMemoryStream S;
    D.SaveToStream(&S);
    S.SetPosition(0);
    TVuPageList E;
    E.LoadFromStream(&S);
    E.Printer()->Title = "After";
    E.Print();
    std::string Before = CommandOutput("pdftotext -layout '" + (Folder / "Before.pdf").string() + "' -");
    std::string After = CommandOutput("pdftotext -layout '" + (Folder / "After.pdf").string() + "' -");
    EXPECT_NE(std::string::npos, Before.find("Prize page 3")) << Before;
    EXPECT_NE(std::string::npos, Before.find("Page 2 of 3")) << Before;
    // With -layout the text keeps its positions, so equality shows that the layout, not just the
    // words, survives the stream.
    EXPECT_EQ(Before, After);
}

TEST_F(VuPageListTest, RichTextBlockPrintsDrawsAndSurvivesTheStream)
{
    uitest::Start();
    UseFilePrinter();
    TVuPageList D;
    D.AddPage();
    std::unique_ptr<TRichEdit> Source(CreateTRichEdit());
    InsertRtfText(Source.get(),
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Grand {\\b prize} list\\par}");
    TVuPageRtfInfo* R = D.GetPage(1)->RtfInfo();
    // The rich text is stored as a memo in the document's resource table, and the page's RtfInfo
    // refers to that memo.
    R->SetRichEdit(D.ResourceTable()->AddMemo(Source.get()));
    R->Margins()->SetAsInchRect(TVuRect{1, 1, 7, 5});
    R->SetOffset(TPoint{0, -1});
    D.Printer()->Title = "Rich";
    D.Print();
    std::string Text = CommandOutput("pdftotext '" + (Folder / "Rich.pdf").string() + "' -");
    EXPECT_NE(std::string::npos, Text.find("Grand prize list")) << Text;

    // Off the printer the block goes through a metafile scaled to the target.
    // The block starts an inch in at 96 dpi.
    std::unique_ptr<TBitmap> B(New<TBitmap>());
    B->SetSize(400, 300);
    B->Canvas()->Brush()->SetColor(0xFFFFFF);
    B->Canvas()->FillRect(TRect{0, 0, 400, 300});
    // At 96 pixels per inch the block's 1 in left and top margin start at pixel 96.
    D.GetPage(1)->DrawToCanvas(B->Canvas(), 96, 96, false);
    int Inked = 0, Outside = 0;
    for (int Y = 0; Y < 300; ++Y)
        for (int X = 0; X < 400; ++X) {
            // GetPixel gives a COLORREF whose low byte is red; on white paper with black text, red
            // below 128 counts as ink.
            bool Dark = (GetPixel(B->Canvas()->Handle(), X, Y) & 0xFF) < 128;
            // Rows 96..139 leave room for one line of 12-point text (\fs24 is in half-points)
            // drawn at the block's top, shifted by the offset.
            bool InBlock = X >= 96 && Y >= 96 && Y < 140;
            (InBlock ? Inked : Outside) += Dark;
        }
    EXPECT_GT(Inked, 20);
    EXPECT_EQ(0, Outside);

    TMemoryStream S;
    D.SaveToStream(&S);
    S.SetPosition(0);
    TVuPageList E;
    E.LoadFromStream(&S);
    TCustomMemo* Loaded = E.GetPage(1)->RtfInfo()->RichEdit();
    ASSERT_NE(nullptr, Loaded);
    // Exactly one page refers to the loaded memo, so its reference count is 1.
    EXPECT_EQ(1, E.ResourceTable()->Memos()->RefCount(0));
    EXPECT_NE(AnsiString::npos, GetRtfText(Loaded).find("prize"));
    // The offset set before saving comes back unchanged.
    EXPECT_EQ(-1, E.GetPage(1)->RtfInfo()->Offset().Y);
    E.Printer()->Title = "Rich again";
    E.Print();
    EXPECT_EQ(Text, CommandOutput("pdftotext '" + (Folder / "Rich again.pdf").string() + "' -"));
}

// The rich edits of a loaded stream are made through the owner's request, as those added later
// are: it can supply controls of its own kind.
TEST_F(VuPageListTest, RichEditsOfALoadedStreamComeFromTheOwner)
{
    uitest::Start();
    TVuPageList D;
    D.AddPage();
    std::unique_ptr<TRichEdit> Source(CreateTRichEdit());
    InsertRtfText(Source.get(), "{\\rtf1\\ansi Grand prize\\par}");
    D.GetPage(1)->RtfInfo()->SetRichEdit(D.ResourceTable()->AddMemo(Source.get()));
    TMemoryStream S;
    D.SaveToStream(&S);
    S.SetPosition(0);

    TVuPageList E;
    E.AddPage();
    std::vector<TCustomMemo*> Supplied;
    // The handler is called for each rich edit the resource table needs, with the document as
    // Sender, and returns the new control in RichEdit.
    E.OnNeedRichEdit = [&](TVuPageList* Sender, TCustomMemo*& RichEdit) {
        EXPECT_EQ(&E, Sender);
        RichEdit = CreateTRichEdit();
        Supplied.push_back(RichEdit);
    };
    E.LoadFromStream(&S);
    ASSERT_FALSE(Supplied.empty());
    TCustomMemo* Loaded = E.GetPage(1)->RtfInfo()->RichEdit();
    ASSERT_NE(nullptr, Loaded);
    EXPECT_NE(Supplied.end(), std::find(Supplied.begin(), Supplied.end(), Loaded));
    EXPECT_NE(AnsiString::npos, GetRtfText(Loaded).find("Grand prize"));
    // Rich edits added after the load go the same way.
    const size_t Before = Supplied.size();
    // Adding a memo after the load asks the owner once more.
    E.ResourceTable()->AddMemo(Source.get());
    EXPECT_EQ(Before + 1, Supplied.size());
}

// Page lengths are stored with three decimals: a length that would be stored as 0.000 is never
// taken from a stream, and one set through the document is stored as the smallest that loads.
TEST_F(VuPageListTest, EveryPageLengthThatIsSavedLoadsAgain)
{
    TVuPageList D;
    D.AddPage();
    // A side that three decimals would write as 0.000 is refused; the shortest kept one loads.
    EXPECT_THROW(D.GetPage(1)->SetPageSize(TVuSize{0.0001, 1.5}), EVuValueError);
    EXPECT_THROW(D.SetPageSize(8, 1e-7, vuInches), EVuValueError);
    // 0.001 is the smallest width that still writes as a nonzero value with three decimals.
    D.GetPage(1)->SetPageSize(TVuSize{0.001, 1.5});
    TMemoryStream S;
    D.SaveToStream(&S);
    S.SetPosition(0);
    TVuPageList E;
    ASSERT_NO_THROW(E.LoadFromStream(&S));
    EXPECT_NEAR(0.001, static_cast<double>(E.GetPage(1)->PageSize().Width), 1e-12);
    EXPECT_NEAR(1.5, static_cast<double>(E.GetPage(1)->PageSize().Height), 1e-12);

    // The same page with a width of 0.0001 in written into the stream (same length as "1.500").
    AnsiString Bytes(static_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
    const size_t At = Bytes.rfind("PH=1.500");
    ASSERT_NE(AnsiString::npos, At);
    // Both strings are 8 characters, so the stream's layout is unchanged and only the value
    // becomes 0.0001, which would store as 0.000.
    Bytes.replace(At, 8, "PH=.0001");
    TMemoryStream Bad;
    Bad.WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
    Bad.SetPosition(0);
    TVuPageList F;
    F.AddPage();
    // The load fails with EReadError and F keeps its single page.
    EXPECT_THROW(F.LoadFromStream(&Bad), EReadError);
    EXPECT_EQ(1, F.Count());
}

// The ink box of everything dark drawn on a white bitmap.
TRect InkOf(TBitmap* B)
{
    // The box starts inverted (left at the width, right at -1) so the first dark pixel sets all
    // four sides; Right and Bottom are exclusive, and a bitmap with no ink returns the inverted
    // box.
    TRect R{B->Width(), B->Height(), -1, -1};
    for (int Y = 0; Y < B->Height(); ++Y)
        for (int X = 0; X < B->Width(); ++X)
            if ((GetPixel(B->Canvas()->Handle(), X, Y) & 0xFF) < 128) {
                R.Left = std::min(R.Left, X);
                R.Top = std::min(R.Top, Y);
                R.Right = std::max(R.Right, X + 1);
                R.Bottom = std::max(R.Bottom, Y + 1);
            }
    return R;
}

TEST_F(VuPageListTest, BandCaptionsScaleWithTheResolutionThePageIsDrawnAt)
{
    TVuPageList D;
    D.AddPage();
    D.SetPageSize(4, 2, vuInches);
    D.Margins()->SetAsInches(TVuRect{0.5, 0.5, 0.5, 0.5});
    D.Header()->SetVisible(true);
    D.Header()->SetShowLine(false);
    D.Header()->CaptionLeft()->SetCaption("PRIZE");
    D.Header()->CaptionLeft()->Font()->SetSize(20);
    TRect Ink[2];
    for (int I = 0; I < 2; ++I) {
        // The page is drawn at 48 and then at 96 pixels per inch on a bitmap of 4 × 2 inches.
        const int Ppi = 48 * (I + 1);
        std::unique_ptr<TBitmap> B(New<TBitmap>());
        B->SetSize(4 * Ppi, 2 * Ppi);
        B->Canvas()->Brush()->SetColor(0xFFFFFF);
        B->Canvas()->FillRect(TRect{0, 0, 4 * Ppi, 2 * Ppi});
        D.GetPage(1)->DrawToCanvas(B->Canvas(), Ppi, Ppi, false);
        Ink[I] = InkOf(B.get());
        // Left-aligned at the left margin, sitting on the band's lower edge.
        EXPECT_NEAR(Ppi / 2, Ink[I].Left, 2) << Ppi;
        // The ink must not go below the header's lower edge, the 0.5 in top margin plus the header
        // height in pixels, plus one pixel for rounding.
        EXPECT_LE(Ink[I].Bottom, static_cast<int>((0.5 + D.Header()->GetHeight(vuInches)) * Ppi) + 1) << Ppi;
    }
    // Doubling the resolution should double the ink box; height gets a wider tolerance because
    // glyph heights round to whole pixels more coarsely.
    EXPECT_NEAR(2.0, double(Ink[1].Right - Ink[1].Left) / (Ink[0].Right - Ink[0].Left), 0.15);
    EXPECT_NEAR(2.0, double(Ink[1].Bottom - Ink[1].Top) / (Ink[0].Bottom - Ink[0].Top), 0.25);
}

TEST_F(VuPageListTest, PageToMetafileIsSizedInPrinterPixels)
{
    TVuPageList D;
    Fill(D, 1);
    // Page numbers here are one-based, and the caller owns the returned metafile, which the
    // unique_ptr frees.
    std::unique_ptr<TMetafile> Mf(D.PrintPageToMetafile(1));
    ASSERT_NE(nullptr, Mf);
    EXPECT_EQ(2480, Mf->Width()); // 210 × 297 mm at 300 dpi
    EXPECT_EQ(3508, Mf->Height());
}

} // namespace
