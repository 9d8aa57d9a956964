// Pickers with lists of every size: the popup stays inside the work area and scrolls, paints
// only the rows it shows, lays a list out once when it is filled, and decodes only the pictures
// it shows. (Their speeds are measured in bench/dropdowns.)

#include "dropdowns/ColorPicker.h"
#include "dropdowns/DavEdevaRuvuviZaroDizu.h"
#include "dropdowns/RozUvodudIvavAvuv.h"
#include "dropdowns/VadColGrid.h"
#include "dropdowns/VarAzadeViveriVuveDove.h"

#include "dropdowns/tests/FormFixture.h"
#include "dropdowns/tests/PickerFill.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Jpeg.h"
#include "platform/rtl/Conversions.h"
#include "platform/testing/Harness.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

using uitest::PressKey;
using uitest::PumpUntilIdle;

namespace {

class ListSizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = droptest::StartForm(500, 400);
        Form->Show();
        PumpUntilIdle();
    }
    void TearDown() override
    {
        droptest::FreeForms();
        if (!Dir.empty())
            std::filesystem::remove_all(Dir);
    }
    template <class T> T* Make()
    {
        auto* P = droptest::Place<T>(Form, 20, 20, 200, 24);
        droptest::Focus(P);
        return P;
    }
    // Opens the popup by F4 and checks that it lies wholly inside the work area.
    void OpenInsideTheWorkArea(TDizEveverAvivIzar* P)
    {
        uitest::AdvanceTime(300);
        PressKey(VK_F4);
        PumpUntilIdle();
        ASSERT_TRUE(P->DroppedDown());
        RECT Work{};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &Work, 0);
        const TRect R = P->DropDownForm()->BoundsRect();
        EXPECT_GE(R.Left, Work.Left);
        EXPECT_GE(R.Top, Work.Top);
        EXPECT_LE(R.Right, Work.Right);
        EXPECT_LE(R.Bottom, Work.Bottom);
        EXPECT_GT(R.Width(), 0);
        EXPECT_GT(R.Height(), 0);
    }
    void MakeDir()
    {
        char Name[] = "/tmp/listsizeXXXXXX";
        ASSERT_NE(mkdtemp(Name), nullptr);
        Dir = Name;
    }

    TForm* Form = nullptr;
    std::string Dir;
};

// The selector shows the rest of a long list by scrolling: its last cell can be scrolled to.
void ExpectScrollsToTheEnd(TVadCustomItemSelector* S)
{
    const Integer Last = S->ItemCount() - 1;
    S->VertScrollBar()->SetPosition(S->Panel()->ContentSize().cy);
    PumpUntilIdle();
    const TRect R = S->Panel()->GetItemRect(Last);
    EXPECT_GE(R.Top + S->Panel()->Top(), 0);
    EXPECT_LE(R.Bottom + S->Panel()->Top(), S->ClientHeight());
}

TEST_F(ListSizeTest, DetailPickerPaintsOnlyTheRowsItShows)
{
    for (const Integer Count : {10, 1000, 100000}) {
        SCOPED_TRACE(Count);
        auto* D = Make<TRozUvodudIvavAvuv>();
        droptest::FillNotedDetails(D, Count);
        int Layouts = 0;
        const TItemSizeEvent Measure = D->Selector()->OnItemSize;
        D->Selector()->OnItemSize = [&](TObject* Sender, TSize& Size) {
            ++Layouts;
            Measure(Sender, Size);
        };
        int Painted = 0;
        D->OnDrawSelectedImage = [&](TObject*, TCanvas*, TRect) { ++Painted; };
        OpenInsideTheWorkArea(D);
        // A few layouts for the opening, not one per item.
        EXPECT_LE(Layouts, 10);
        EXPECT_GT(Painted, 0);
        EXPECT_LE(Painted, 3 * (D->Selector()->ClientHeight() / D->ItemHeight() + 2));
        ExpectScrollsToTheEnd(D->Selector());
        PressKey(VK_ESCAPE);
        D->Free();
    }
}

TEST_F(ListSizeTest, ColourListIsLaidOutOnceAndStaysInsideTheWorkArea)
{
    for (const Integer Count : {10, 1000, 100000}) {
        SCOPED_TRACE(Count);
        auto* C = Make<TZerUdiraZiruziZidaZore>();
        C->SetColorSelectionStyle(csList);
        droptest::FillColours(C, Count, droptest::Numbered("Colour "));
        int Layouts = 0;
        C->ItemList()->OnItemSize = [&](TObject*, TSize& Size) {
            ++Layouts;
            Size = TSize{120, 20};
        };
        OpenInsideTheWorkArea(C);
        EXPECT_LE(Layouts, 10);
        ExpectScrollsToTheEnd(C->ItemList());
        PressKey(VK_ESCAPE);
        C->Free();
    }
}

// An opening does the same work however long the list: the popup shows the picker's own items
// (it makes no rows of them) and measures a sample of the captions and the rows it paints.
// Opening again measures nothing; a caption changed is measured at the next opening, not the
// list.
TEST_F(ListSizeTest, OpeningWorkDoesNotGrowWithTheList)
{
    struct Picker {
        const char* Name;
        std::function<TDizEveverAvivIzar*(Integer Count)> Make;
        std::function<TVadCustomItemSelector*(TDizEveverAvivIzar*)> List;
        std::function<void(TDizEveverAvivIzar*, Integer Index, const AnsiString&)> Rename;
    };
    const Picker Pickers[] = {
        {"colour list",
         [this](Integer Count) {
             auto* C = Make<TZerUdiraZiruziZidaZore>();
             C->SetColorSelectionStyle(csList);
             droptest::FillColours(C, Count, droptest::Numbered("Colour "));
             return C;
         },
         [](TDizEveverAvivIzar* P) { return static_cast<TZerUdiraZiruziZidaZore*>(P)->ItemList(); },
         [](TDizEveverAvivIzar* P, Integer I, const AnsiString& S) {
             static_cast<TZerUdiraZiruziZidaZore*>(P)->Colors()->Items(I)->SetCaption(S);
         }},
        {"image",
         [this](Integer Count) {
             auto* P = Make<TVarAzadeViveriVuveDove>();
             droptest::FillCaptions(P->Items(), Count, droptest::Numbered("Image "));
             return P;
         },
         [](TDizEveverAvivIzar* P) { return static_cast<TVarAzadeViveriVuveDove*>(P)->ItemList(); },
         [](TDizEveverAvivIzar* P, Integer I, const AnsiString& S) {
             static_cast<TVarAzadeViveriVuveDove*>(P)->Items()->Items(I)->SetCaption(S);
         }},
        {"detail",
         [this](Integer Count) {
             auto* D = Make<TRozUvodudIvavAvuv>();
             droptest::FillCaptions(D->Items(), Count, droptest::Numbered("Item "));
             return D;
         },
         [](TDizEveverAvivIzar* P) { return static_cast<TRozUvodudIvavAvuv*>(P)->Selector(); },
         [](TDizEveverAvivIzar* P, Integer I, const AnsiString& S) {
             static_cast<TRozUvodudIvavAvuv*>(P)->Items()->Items(I)->SetCaption(S);
         }},
    };
    // The sample and a popup's rows.
    constexpr Int64 MostMeasured = 400;
    for (const Picker& Case : Pickers)
        for (const Integer Count : {1000, 100000}) {
            SCOPED_TRACE(std::string(Case.Name) + " of " + std::to_string(Count));
            TDizEveverAvivIzar* P = Case.Make(Count);
            OpenInsideTheWorkArea(P);
            TVadCustomItemSelector* List = Case.List(P);
            ASSERT_NE(List, nullptr);
            EXPECT_EQ(List->Items()->Count(), 0);
            EXPECT_EQ(List->ItemCount(), Count);
            const Int64 Measured = List->Panel()->CaptionsMeasured();
            EXPECT_LE(Measured, MostMeasured);
            PressKey(VK_ESCAPE);
            OpenInsideTheWorkArea(P);
            EXPECT_EQ(List->Panel()->CaptionsMeasured(), Measured);
            PressKey(VK_ESCAPE);
            Case.Rename(P, Count - 1, "Renamed");
            OpenInsideTheWorkArea(P);
            EXPECT_LE(List->Panel()->CaptionsMeasured() - Measured, 1);
            EXPECT_EQ(List->Source()->Caption(Count - 1), "Renamed");
            ExpectScrollsToTheEnd(List);
            PressKey(VK_ESCAPE);
            P->Free();
        }
}

// A choice made before the popup opens, far into a long list: the opening measures the rows it
// shows around the choice before it takes its size, so that they fit without scrolling sideways.
TEST_F(ListSizeTest, OpeningFitsTheRowsAroundAChoiceMadeWhileClosed)
{
    auto* C = Make<TZerUdiraZiruziZidaZore>();
    C->SetColorSelectionStyle(csList);
    C->Colors()->Clear();
    C->Colors()->BeginUpdate();
    for (Integer I = 0; I < 10000; ++I) {
        TColorItem* Item = C->Colors()->Add();
        Item->SetColor(TColor(I * 37 % 0xFFFFFF));
        Item->SetCaption(I == 5003 ? AnsiString("A colour with a name much wider than the others")
                                   : "C " + IntToStr(I));
    }
    C->Colors()->EndUpdate();
    C->SetItemIndex(5000);
    OpenInsideTheWorkArea(C);
    TVadCustomItemSelector* List = C->ItemList();
    const TRect Cell = List->Panel()->GetItemRect(5003);
    EXPECT_GE(Cell.Top, 0);
    EXPECT_LE(Cell.Right, List->Panel()->ClientWidth());
    EXPECT_FALSE(List->HorzScrollBar()->IsScrollBarVisible());
    PressKey(VK_ESCAPE);
}

TEST_F(ListSizeTest, LookupPopupStaysInsideTheWorkArea)
{
    for (const Integer Count : {10, 1000, 100000}) {
        SCOPED_TRACE(Count);
        auto* L = Make<TDavEdevaRuvuviZaroDizu>();
        L->Columns()->Add()->SetWidth(150);
        droptest::FillRows(L, Count, droptest::Numbered("Row "));
        OpenInsideTheWorkArea(L);
        PressKey(VK_ESCAPE);
        L->Free();
    }
}

// A lookup column sized to its cells measures a sample of a long list at each opening, not every
// row; a wider row widens the column when it shows, as wide as the widest cell.
TEST_F(ListSizeTest, LookupAutoSizeMeasuresASampleAndWidensForARowShown)
{
    constexpr Int64 MostMeasured = 400;
    for (const Integer Count : {100, 1000, 100000}) {
        SCOPED_TRACE(Count);
        auto* L = Make<TDavEdevaRuvuviZaroDizu>();
        L->Columns()->Add()->SetAutoSize(true);
        const Integer Wide = Count / 2 + 7;
        droptest::FillRows(L, Count, [Wide](Integer I) {
            return I == Wide ? AnsiString("A much wider row than the others") : "Row " + IntToStr(I);
        });
        OpenInsideTheWorkArea(L);
        TVadColGrid* Grid = L->Grid();
        ASSERT_NE(Grid, nullptr);
        const Int64 Measured = Grid->CellsMeasured();
        EXPECT_LE(Measured, std::min<Int64>(Count, MostMeasured));
        TCanvas* C = L->DropDownForm()->Canvas();
        C->Font()->Assign(L->Columns()->Items(0)->Font());
        const Integer Widest = C->TextWidth("A much wider row than the others") + 6;
        EXPECT_LE(Grid->ColWidths(0), Widest);
        PressKey(VK_ESCAPE);
        OpenInsideTheWorkArea(L);
        EXPECT_LE(Grid->CellsMeasured() - Measured, MostMeasured);
        Grid->SetRow(Wide + 1);
        PumpUntilIdle();
        EXPECT_EQ(Grid->ColWidths(0), Widest);
        PressKey(VK_ESCAPE);
        L->Free();
    }
}

// Rows grown for wrapped text: of a long list an opening measures the rows around the current
// one, not every row, and a row takes the height its text needs when it shows.
TEST_F(ListSizeTest, LookupWrappedRowsTakeTheirHeightWhenTheyShow)
{
    constexpr Int64 MostMeasured = 400;
    const AnsiString Long = "A text long enough to wrap over several lines in a narrow column";
    for (const Integer Count : {100, 100000}) {
        SCOPED_TRACE(Count);
        auto* L = Make<TDavEdevaRuvuviZaroDizu>();
        TDropDownColumn* Column = L->Columns()->Add();
        Column->SetWidth(80);
        Column->SetWordwrap(true);
        const Integer Wide = Count / 2 + 7;
        droptest::FillRows(L, Count,
                           [Wide, &Long](Integer I) { return I == Wide ? Long : "Row " + IntToStr(I); });
        OpenInsideTheWorkArea(L);
        TVadColGrid* Grid = L->Grid();
        ASSERT_NE(Grid, nullptr);
        EXPECT_LE(Grid->CellsMeasured(), std::min<Int64>(Count, MostMeasured));
        TCanvas* C = L->DropDownForm()->Canvas();
        C->Font()->Assign(Column->Font());
        RECT Box{0, 0, Grid->ColWidths(0), 500};
        DrawText(C->Handle(), Long.c_str(), int(Long.size()), &Box,
                 DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
        ASSERT_GT(Box.Bottom - Box.Top + 6, 24);
        Grid->SetRow(Wide + 1);
        PumpUntilIdle();
        EXPECT_EQ(Grid->RowHeights(Wide + 1), Box.Bottom - Box.Top + 6);
        EXPECT_EQ(Grid->RowHeights(Wide), 24);
        EXPECT_EQ(Grid->RowHeights(1), 24);
        PressKey(VK_ESCAPE);
        L->Free();
    }
}

// 10,000 picture files: the popup takes the visible cells' decoding, not the folder's.
TEST_F(ListSizeTest, ImagePickerDecodesOnlyThePicturesItShows)
{
    MakeDir();
    std::stringstream Bytes;
    {
        auto B = droptest::SolidBitmap(16, 16, 0x0000FF);
        const AnsiString One = Dir + "/one.bmp";
        B->SaveToFile(One);
        Bytes << std::ifstream(One, std::ios::binary).rdbuf();
        std::filesystem::remove(One);
    }
    const std::string Picture = Bytes.str();
    for (int I = 0; I < 10000; ++I) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "/p%05d.bmp", I);
        std::ofstream(Dir + Name, std::ios::binary) << Picture;
    }
    auto* P = Make<TVarAzadeViveriVuveDove>();
    P->SetColumns(4);
    const Int64 Before = TLazyPicture::DecodeCount();
    P->AddImagesFromFolder(Dir + "/*.bmp", true);
    P->WaitForFolders();
    ASSERT_EQ(P->Items()->Count(), 10000);
    EXPECT_EQ(TLazyPicture::DecodeCount(), Before); // adding reads no pixels
    OpenInsideTheWorkArea(P);
    TVadCustomItemSelector* S = P->ItemList();
    EXPECT_TRUE(S->VertScrollBar()->IsScrollBarVisible());
    const TRect Cell = S->Panel()->GetItemRect(0);
    ASSERT_GT(Cell.Height(), 0);
    const Int64 Visible = Int64(S->ClientHeight() / Cell.Height() + 2) * 4;
    const Int64 Shown = TLazyPicture::DecodeCount() - Before;
    EXPECT_GT(Shown, 0);
    EXPECT_LE(Shown, Visible);
    EXPECT_LE(TLazyPicture::CachedPixels(), TLazyPicture::CacheLimit());
    // The pictures show; the last is reached by scrolling; a click chooses.
    // The picture at the cell's left (the caption beside it).
    const TPoint Centre{Cell.Left + S->Panel()->ItemOffSetX() + 8, (Cell.Top + Cell.Bottom) / 2};
    EXPECT_EQ(uitest::PixelAt(S->Panel()->Handle(), Centre.X, Centre.Y), 0x0000FFu);
    ExpectScrollsToTheEnd(S);
    PressKey(VK_ESCAPE);
    // The same pictures shown again are not decoded again.
    const Int64 AfterFirst = TLazyPicture::DecodeCount();
    S->SetItemIndex(0);
    OpenInsideTheWorkArea(P);
    EXPECT_LE(TLazyPicture::DecodeCount() - AfterFirst, Visible);
}

// One picture far larger than the screen: shown scaled down to the bound, in a popup inside the
// work area.
TEST_F(ListSizeTest, ImagePickerScalesAHugePicture)
{
    MakeDir();
    {
        auto B = droptest::SolidBitmap(3000, 2000, 0x00FF00);
        std::unique_ptr<TJPEGImage> Jpeg(New<TJPEGImage>());
        Jpeg->Assign(B.get());
        Jpeg->SaveToFile(Dir + "/huge.jpg");
    }
    auto* P = Make<TVarAzadeViveriVuveDove>();
    P->AddImagesFromFolder(Dir + "/*.jpg", false);
    P->WaitForFolders();
    ASSERT_EQ(P->Items()->Count(), 1);
    ASSERT_NE(P->Items()->Items(0)->LazyImage(), nullptr);
    EXPECT_EQ(P->Items()->Items(0)->LazyImage()->FileWidth(), 3000);
    OpenInsideTheWorkArea(P);
    const TRect Cell = P->ItemList()->Panel()->GetItemRect(0);
    EXPECT_LE(Cell.Width(), TLazyPicture::DefaultBound + 40);
    EXPECT_LE(Cell.Height(), TLazyPicture::DefaultBound + 40);
    const COLORREF Middle = uitest::PixelAt(P->ItemList()->Panel()->Handle(), (Cell.Left + Cell.Right) / 2,
                                            (Cell.Top + Cell.Bottom) / 2);
    EXPECT_LT(GetRValue(Middle), 0x20);
    EXPECT_GT(GetGValue(Middle), 0xE0);
    // Chosen, it shows in the edit part, as large as in the popup.
    PressKey(VK_RETURN);
    P->SetItemIndex(0);
    EXPECT_EQ(P->Items()->Items(0)->Image()->Width(), TLazyPicture::DefaultBound);
    EXPECT_EQ(P->Items()->Items(0)->Image()->Height(), TLazyPicture::DefaultBound * 2 / 3);
}

} // namespace

namespace {

// The selector measures a plain caption (no markup, tab, line break or outer space) by its text
// extent, the size the mini-HTML measuring gives it.
TEST(ItemSelectorCaptions, PlainCaptionsMeasureAsMiniHtmlDoes)
{
    uitest::Start();
    std::unique_ptr<TBitmap> B(New<TBitmap>());
    B->SetSize(10, 10);
    TCanvas* C = B->Canvas();
    for (const char* Font : {"Tahoma", "DejaVu Serif"})
        for (const Integer Size : {8, 13}) {
            C->Font()->SetName(Font);
            C->Font()->SetSize(Size);
            for (const char* S : {"a", "Item 1", "p00000.bmp", "Colour 12345", "Wide WWW", "ij ij", "x  y",
                                  "\xC3\xBC \xC3\xA9 \xC3\x9F", "Lorem ipsum dolor sit amet, consectetur"}) {
                SCOPED_TRACE(S);
                ASSERT_TRUE(TCustomItemSelector::IsPlainCaption(S));
                TSize Html;
                DadOrorUdur::DrawHTMLEX(C, S, TRect{0, 0, 1000, 500}, nullptr, false, nullptr, Html);
                const TSize Text = C->TextExtent(S);
                EXPECT_EQ(Html.cx, Text.cx);
                EXPECT_EQ(Html.cy, Text.cy);
            }
        }
    for (const char* S : {"<b>bold</b>", "a &amp; b", "tab\there", "ends ", " starts", "two\nlines", ""})
        EXPECT_FALSE(TCustomItemSelector::IsPlainCaption(S)) << S;
}

} // namespace
