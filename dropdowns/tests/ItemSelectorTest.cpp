/*
 * Tests a selector control and the panel it shows its items on, on a form built fresh for each
 * test and freed after it. Each test sets properties or items on the selector and then reads the
 * result back: cell rectangles through the panel's GetItemRect, pixels painted on the panel's
 * window, the selected and hot index, and how many times OnItemSelect fired. CaptionSize measures
 * a caption with the item font on the panel's canvas, so the expected cell sizes come from the
 * same text extents the cells are laid out from. Keys, mouse moves and clicks go through the test
 * harness, and the message queue is pumped until idle before painted results are read.
 */
#include "dropdowns/ItemSelector.h"

#include "dropdowns/tests/FormFixture.h"
#include "platform/forms/Forms.h"
#include "platform/forms/ImgList.h"
#include "platform/rtl/Conversions.h"
#include "platform/testing/Harness.h"
#include "platform/win/Colors.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

using uitest::PumpUntilIdle;

namespace {

class ItemSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = droptest::StartForm(400, 300);
        Sel = droptest::Place<TVadCustomItemSelector>(Form, 10, 10, 300, 250);
        // Checks each event comes from this selector and counts it; tests compare Selects to count
        // selections that really changed.
        Sel->OnItemSelect = [this](TObject* Sender) {
            EXPECT_EQ(Sender, Sel);
            ++Selects;
        };
        Form->Show();
        PumpUntilIdle();
    }
    void TearDown() override { droptest::FreeForms(); }
    void AddItems(std::initializer_list<const char*> Captions)
    {
        for (const char* C : Captions)
            Sel->Items()->Add()->SetCaption(C);
    }
    TSize CaptionSize(const AnsiString& S)
    {
        TCanvas* C = Sel->Panel()->Canvas();
        // The canvas takes the item font first, so the size matches the text as the cells draw it.
        C->Font()->Assign(Sel->ItemAppearance()->Font());
        TSize Size;
        // The extent of the drawn caption comes back in Size; the 1000 by 500 rectangle only
        // bounds the drawing.
        DadOrorUdur::DrawHTMLEX(C, S, TRect{0, 0, 1000, 500}, nullptr, false, nullptr, Size);
        return Size;
    }

    TForm* Form = nullptr;
    TVadCustomItemSelector* Sel = nullptr;
    int Selects = 0;
};

TEST_F(ItemSelectorTest, CellsAreSizedByTheWidestCaptionAndLargestBox)
{
    auto* Images = New<TImageList>(Form);
    Images->SetWidth(16);
    Images->SetHeight(16);
    Sel->SetImages(Images);
    AddItems({"Red", "Yellowish", "Blue"});
    for (int I = 0; I < 3; ++I)
        Sel->Items()->Items(I)->SetImageIndex(0);
    const int TextWidth =
        std::max({CaptionSize("Red").cx, CaptionSize("Yellowish").cx, CaptionSize("Blue").cx});
    const int TextHeight = CaptionSize("Yellowish").cy;
    const TRect R = Sel->Panel()->GetItemRect(0);
    // Image width 16 and text sit between paddings: 4 before the image, 4 between image and text,
    // and 4 + 4 after the text.
    EXPECT_EQ(R.Width(), 4 + 16 + 4 + TextWidth + 4 + 4);
    // The cell is as high as the taller of the text and the 16-pixel image, plus 8.
    EXPECT_EQ(R.Height(), std::max(TextHeight, 16) + 8);
    EXPECT_EQ(R.Left, 2);
    EXPECT_EQ(Sel->Panel()->GetItemRect(1).Top, R.Bottom); // one column: one under the other

    // Colour boxes without captions: the box and the padding.
    Sel->Items()->Clear();
    Sel->SetSelectorType(stColor);
    for (int I = 0; I < 10; ++I)
        Sel->Items()->Add()->SetColor(TColor(0x10 * I));
    // A colour item with no caption is only its box and padding: 22 by 22.
    EXPECT_EQ(Sel->Panel()->GetItemRect(0).Width(), 22);
    EXPECT_EQ(Sel->Panel()->GetItemRect(0).Height(), 22);
    // A count of zero is refused and the selector keeps its single column.
    Sel->SetColumns(0); // ignored
    EXPECT_EQ(Sel->Columns(), 1);
    Sel->SetColumns(4);
    // With four columns the first four boxes share the top row at y = 2.
    EXPECT_EQ(Sel->Panel()->GetItemRect(3).Top, 2);
    EXPECT_EQ(Sel->Panel()->GetItemRect(4).Left, 2);
    // Item 9 is in row 9 / 4 = 2 and column 9 % 4 = 1, so its cell starts at 2 + 2 × 22 down and 2
    // + 22 across; ten items leave the third row with two.
    EXPECT_EQ(Sel->Panel()->GetItemRect(9).Top, 2 + 2 * 22); // three rows, the last with two
    EXPECT_EQ(Sel->Panel()->GetItemRect(9).Left, 2 + 22);
    // Index 10 is past the last item and gets a rectangle whose Left is -1.
    EXPECT_EQ(Sel->Panel()->GetItemRect(10).Left, -1);
}

// Colour boxes as large as an integer goes are drawn at the most a drawing takes: the cells keep
// a size that adds up, in every layout, and paint.
TEST_F(ItemSelectorTest, ColourBoxesAtTheEndOfTheIntegersGiveCellsThatAddUp)
{
    Sel->SetSelectorType(stColor);
    AddItems({"Red", "Green"});
    for (const Integer Side : {std::numeric_limits<Integer>::max(), std::numeric_limits<Integer>::max() / 2})
        for (const TItemLayout Layout : {ilCaptionLeft, ilCaptionRight, ilCaptionTop, ilCaptionBottom}) {
            SCOPED_TRACE(::testing::Message() << "side " << Side << " layout " << Layout);
            Sel->SetItemLayout(Layout);
            Sel->SetColorBoxWidth(Side);
            Sel->SetColorBoxHeight(Side);
            const TRect R = Sel->Panel()->GetItemRect(0);
            // Whatever the layout, the cell stays positive and within a quarter of the range, so
            // that sums of a few cells still fit in an Integer.
            EXPECT_GT(R.Width(), 0);
            EXPECT_GT(R.Height(), 0);
            EXPECT_LE(R.Width(), std::numeric_limits<Integer>::max() / 4);
            EXPECT_LE(R.Height(), std::numeric_limits<Integer>::max() / 4);
            // Painting with these sizes must also finish before the next combination is set.
            Sel->Panel()->Repaint();
            PumpUntilIdle();
        }
}

// A long list is sized from a sample of its captions, and its cells grow to take a wider or higher
// caption when that one's row is painted: once it shows, the cells are as wide and as high as the
// widest and highest caption, whatever letters it is made of, as a short list's are from the start.
TEST_F(ItemSelectorTest, ALongListGrowsToItsWidestCaptionWhenItShows)
{
    const char* Widest[] = {"AVAVAVAVAVAVAVAVAVAVAVAVAV",
                            "WWWWWWWWWWWWWWWWWW",
                            "Tyrannosaurus office fjord",
                            "\xC3\x9C"
                            "n\xC3\xAF"
                            "c\xC3\xB6"
                            "d\xC3\xA9 caption of some length",
                            "<b>Bold</b> caption, wide",
                            "Two<br>lines"};
    for (const Integer FontSize : {8, 13})
        for (const char* W : Widest) {
            SCOPED_TRACE(std::string(W) + " at " + std::to_string(FontSize));
            // The old selection is dropped before clearing, so that selecting row 311 later is a
            // change that scrolls and paints.
            Sel->SetItemIndex(-1);
            Sel->Items()->Clear();
            Sel->ItemAppearance()->Font()->SetSize(FontSize);
            std::vector<AnsiString> Captions;
            for (Integer I = 0; I < 600; ++I)
                Captions.push_back(I % 7 == 0 ? "Av " + IntToStr(I * 37) : "Item " + IntToStr(I));
            // The widest caption goes into the middle at 311, where a sample of the first rows
            // does not reach it; the list then has 601 captions.
            Captions.insert(Captions.begin() + 311, W);
            Integer TextWidth = 0, TextHeight = 0;
            // The expected size is the largest width and the largest height over all captions,
            // which may come from different captions.
            for (const AnsiString& C : Captions) {
                TextWidth = std::max(TextWidth, CaptionSize(C).cx);
                TextHeight = std::max(TextHeight, CaptionSize(C).cy);
            }
            // Adding inside BeginUpdate and EndUpdate lays the list out once, from the sample,
            // after the last caption.
            Sel->Items()->BeginUpdate();
            for (const AnsiString& C : Captions)
                Sel->Items()->Add()->SetCaption(C);
            Sel->Items()->EndUpdate();
            PumpUntilIdle();
            const TRect Before = Sel->Panel()->GetItemRect(0);
            // Before the widest row is painted the cells may be smaller, but never larger, than
            // the final size.
            EXPECT_LE(Before.Width(), 4 + TextWidth + 4 + 4);
            EXPECT_LE(Before.Height(), TextHeight + 8);
            // Selecting row 311 scrolls it into view and paints it, which is what makes the cells
            // grow.
            Sel->SetItemIndex(311);
            PumpUntilIdle();
            const TRect R = Sel->Panel()->GetItemRect(0);
            // After growing, the cells match the widest and highest captions exactly, with the 4 +
            // 4 + 4 horizontal and 8 vertical padding.
            EXPECT_EQ(R.Width(), 4 + TextWidth + 4 + 4);
            EXPECT_EQ(R.Height(), TextHeight + 8);
            // The widest row shows whole after the cells grew.
            const TRect Shown = Sel->Panel()->GetItemRect(311);
            EXPECT_GE(Shown.Top, 0);
            EXPECT_LE(Shown.Bottom, Sel->Panel()->ClientHeight());
        }
}

TEST_F(ItemSelectorTest, PanelSizeFromTheCells)
{
    // Every cell is forced to 20 by 18, so the panel size follows from the count of items and
    // columns alone.
    Sel->OnItemSize = [](TObject*, TSize& Size) { Size = TSize{20, 18}; };
    Sel->SetColumns(3);
    AddItems({"a", "b", "c", "d", "e", "f", "g"});
    TSize Size;
    Sel->GetItemPanelSize(Size);
    // Seven items in three columns make three rows: 3 × 20 + 4 = 64 wide and 3 × 18 + 4 = 58 high.
    EXPECT_EQ(Size.cx, 64);
    EXPECT_EQ(Size.cy, 58);
    Sel->Items()->Clear();
    Sel->GetItemPanelSize(Size);
    // With no items the panel size is 100 by 50.
    EXPECT_EQ(Size.cx, 100);
    EXPECT_EQ(Size.cy, 50);
    // A zero cell height shows nothing instead of dividing by zero.
    Sel->OnItemSize = [](TObject*, TSize& Size) { Size = TSize{20, 0}; };
    AddItems({"a"});
    EXPECT_EQ(Sel->GetVisibleItemCount(), 0);
}

TEST_F(ItemSelectorTest, KeysOfThePickerAndTypeAhead)
{
    AddItems({"<b>Green</b>", "Grey", "Blue", "Black"});
    Sel->Items()->Items(2)->SetEnabledItem(false);
    // With nothing selected, moving back selects the first item, which fires the first event.
    Sel->SelectPrevious(); // nothing selected: the first
    EXPECT_EQ(Sel->ItemIndex(), 0);
    Sel->SelectPrevious();
    EXPECT_EQ(Sel->ItemIndex(), 0);
    Sel->SelectNext();
    EXPECT_EQ(Sel->ItemIndex(), 1);
    // Item 2 is disabled, so moving on from item 1 stays there rather than skipping over it.
    Sel->SelectNext(); // the disabled item cannot be selected
    EXPECT_EQ(Sel->ItemIndex(), 1);
    Sel->SelectLast();
    EXPECT_EQ(Sel->ItemIndex(), 3);
    Sel->SelectNext();
    EXPECT_EQ(Sel->ItemIndex(), 3);
    // Setting the disabled index directly is refused as well and item 3 stays selected.
    Sel->SetItemIndex(2);
    EXPECT_EQ(Sel->ItemIndex(), 3);
    // Three events, for the moves to 0, 1 and 3; the moves that stayed in place fired none.
    EXPECT_EQ(Selects, 3);
    // Type-ahead: the markup does not count, the first match wins.
    EXPECT_TRUE(Sel->LookupItem("GR"));
    // "GR" matches Green without its bold tags and case, and Green comes before Grey, so index 0
    // wins.
    EXPECT_EQ(Sel->ItemIndex(), 0);
    EXPECT_TRUE(Sel->LookupItem("GREY"));
    EXPECT_EQ(Sel->ItemIndex(), 1);
    EXPECT_FALSE(Sel->LookupItem("X"));
    // An empty search matches nothing and leaves the selection where it was.
    EXPECT_FALSE(Sel->LookupItem(""));
    EXPECT_EQ(Sel->ItemIndex(), 1);
    // A caption changed after a search is searched as it is now.
    Sel->Items()->Items(3)->SetCaption(" <i>xenon</i>");
    // The leading space and the italic tags are skipped, so "XE" finds the changed caption of item
    // 3.
    EXPECT_TRUE(Sel->LookupItem("XE"));
    EXPECT_EQ(Sel->ItemIndex(), 3);
    Sel->HotNext();
    Sel->HotNext();
    EXPECT_EQ(Sel->GetItemHot(), 1);
}

TEST_F(ItemSelectorTest, MouseMakesHotAndSelects)
{
    AddItems({"One", "Two", "Three"});
    Sel->Items()->Items(1)->SetEnabledItem(false);
    PumpUntilIdle();
    TCustomItemSelector* P = Sel->Panel();
    const TRect R0 = P->GetItemRect(0), R1 = P->GetItemRect(1), R2 = P->GetItemRect(2);
    uitest::MoveMouse(P->Handle(), R0.Left + 3, R0.Top + 3);
    EXPECT_EQ(Sel->GetItemHot(), 0);
    // The hot cell is painted over the window colour, while a cell that is neither hot nor
    // selected shows the plain window colour.
    EXPECT_NE(uitest::PixelAt(P->Handle(), R0.Left + 2, R0.Top + R0.Height() / 2), ColorToRGB(clWindow));
    EXPECT_EQ(uitest::PixelAt(P->Handle(), R2.Left + 2, R2.Top + R2.Height() / 2), ColorToRGB(clWindow));
    uitest::MoveMouse(P->Handle(), R1.Left + 3, R1.Top + 3);
    // A disabled item does not become hot under the mouse, and clicking it selects nothing.
    EXPECT_EQ(Sel->GetItemHot(), -1); // disabled
    uitest::Click(P->Handle(), R1.Left + 3, R1.Top + 3);
    EXPECT_EQ(Sel->ItemIndex(), -1);
    uitest::Click(P->Handle(), R2.Left + 3, R2.Top + 3);
    EXPECT_EQ(Sel->ItemIndex(), 2);
    // Only the click on item 2 selected anything, so the event fired once.
    EXPECT_EQ(Selects, 1);
}

TEST_F(ItemSelectorTest, OwnerDrawingComesAfterTheHighlight)
{
    // Custom colours with no borders and no gradient end, so a pixel inside the selected cell must
    // be exactly the selection colour.
    Sel->ItemAppearance()->SetColorStyle(scCustom);
    Sel->ItemAppearance()->BorderColorTop = clNone;
    Sel->ItemAppearance()->ColorSelected = 0x00FF00;
    Sel->ItemAppearance()->ColorSelectedTo = clNone;
    Sel->ItemAppearance()->BorderColor = clNone;
    std::vector<Integer> Drawn;
    // The handler draws nothing; the test only records that it ran for some cell.
    Sel->OnDrawItem = [&](TObject*, TCanvas*, TRect, Integer Index) { Drawn.push_back(Index); };
    AddItems({"One", "Two"});
    Sel->SetItemIndex(1);
    Sel->Panel()->Repaint();
    PumpUntilIdle();
    const TRect R = Sel->Panel()->GetItemRect(1);
    // The highlight is still there after owner drawing, so it was painted before the handler ran
    // and not over what it drew.
    EXPECT_EQ(uitest::PixelAt(Sel->Panel()->Handle(), R.Left + 5, R.Top + 5), 0x00FF00u);
    EXPECT_FALSE(Drawn.empty());
}

TEST_F(ItemSelectorTest, SelectingScrollsTheItemIntoView)
{
    // Only 60 pixels high for 20 items, so the vertical scroll bar must appear.
    Sel->SetBounds(10, 10, 200, 60);
    for (int I = 0; I < 20; ++I)
        Sel->Items()->Add()->SetCaption("Item " + IntToStr(I));
    PumpUntilIdle();
    ASSERT_TRUE(Sel->VertScrollBar()->IsScrollBarVisible());
    Sel->SetItemIndex(15);
    PumpUntilIdle();
    const TRect R = Sel->Panel()->GetItemRect(15);
    // Cell rectangles are in panel coordinates; adding the panel's Top gives where the cell sits
    // in the scrolled client area.
    const int Bottom = R.Bottom + Sel->Panel()->Top();
    EXPECT_LE(Bottom, Sel->ClientHeight());
    EXPECT_GE(R.Top + Sel->Panel()->Top(), 0);
    // The cells are painted where they were scrolled to: the selected one shows selected, the
    // one above it not.
    const COLORREF Back = COLORREF(ColorToRGB(Sel->Color()));
    EXPECT_NE(uitest::PixelAt(Sel->Panel()->Handle(), R.Left + 2, (R.Top + R.Bottom) / 2), Back);
    // Half a cell above the selected one lies inside the row before it, which must show the plain
    // background.
    EXPECT_EQ(uitest::PixelAt(Sel->Panel()->Handle(), R.Right - 2, R.Top - R.Height() / 2), Back);
    Sel->SelectFirst();
    PumpUntilIdle();
    const TRect First = Sel->Panel()->GetItemRect(0);
    // Selecting the first item scrolls the panel back so that item 0 sits at the very top.
    EXPECT_EQ(First.Top + Sel->Panel()->Top(), 0);
    EXPECT_NE(uitest::PixelAt(Sel->Panel()->Handle(), First.Left + 2, (First.Top + First.Bottom) / 2), Back);
    EXPECT_EQ(uitest::PixelAt(Sel->Panel()->Handle(), First.Right - 2, First.Bottom + First.Height() / 2),
              Back);
}

TEST(ItemAppearance, StylesAndAssign)
{
    TItemAppearance A(nullptr);
    // A new appearance starts in the Office 2007 style with that style's colours.
    EXPECT_EQ(A.ColorStyle(), scOffice2007);
    EXPECT_EQ(A.ColorHot, 0xD7FFFDu);
    EXPECT_EQ(A.ColorSelectedText, 0u);
    // Changing the style loads that style's preset colours.
    A.SetColorStyle(scWindows7);
    EXPECT_EQ(A.BorderColor, 0xCEA27Du);
    EXPECT_EQ(A.ColorMirrorHot, clNone);
    // A styled source into a target of another style: the target's preset is reloaded.
    TItemAppearance B(nullptr);
    A.ColorHot = 0x123456;
    // Assign takes the source's style, and the preset of that style is loaded again, so the
    // hand-set ColorHot is not carried over.
    B.Assign(&A);
    EXPECT_EQ(B.ColorStyle(), scWindows7);
    EXPECT_EQ(B.ColorHot, 0xFCEBDCu);
}

TEST(ItemSelectorPanel, NeedsASelectorAsOwner)
{
    uitest::Start();
    TForm* F = New<TForm>(Application);
    // The panel cannot be created with a plain form as its owner; the constructor throws.
    EXPECT_THROW(New<TCustomItemSelector>(F), Exception);
    F->Free();
}

} // namespace

// Padding and gaps as large as an integer goes, set on the panel, give cells whose sums stay in
// range in every layout, with colour boxes, pictures from an image list and captions alone.
TEST_F(ItemSelectorTest, PaddingAndGapsAtTheEndOfTheIntegersGiveCellsThatAddUp)
{
    AddItems({"Red", "Green"});
    const Integer Big = std::numeric_limits<Integer>::max();
    // Each case names one setter on the panel, called through a member pointer, and the value it
    // is pushed to.
    const struct {
        const char* Name;
        void (TCustomItemSelector::*Set)(Integer);
        Integer Value;
    } Cases[] = {{"offset x", &TCustomItemSelector::SetItemOffSetX, Big},
                 {"offset y", &TCustomItemSelector::SetItemOffSetY, Big},
                 {"caption gap", &TCustomItemSelector::SetCaptionGap, Big},
                 {"offset x, half", &TCustomItemSelector::SetItemOffSetX, Big / 2 + 1},
                 {"caption gap, negative", &TCustomItemSelector::SetCaptionGap, -Big}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // In a child of its own, so that an overflow fails this case alone.
        EXPECT_EXIT(
            {
                for (const TSelectorType Type : {stColor, stImage})
                    for (const TItemLayout Layout :
                         {ilCaptionLeft, ilCaptionRight, ilCaptionTop, ilCaptionBottom}) {
                        Sel->SetSelectorType(Type);
                        Sel->SetItemLayout(Layout);
                        (Sel->Panel()->*C.Set)(C.Value);
                        const TRect R = Sel->Panel()->GetItemRect(0);
                        // A negative side from an overflowed sum ends the child with code 2
                        // instead of 0.
                        if (R.Width() < 0 || R.Height() < 0)
                            std::exit(2);
                        Sel->Panel()->Repaint();
                        PumpUntilIdle();
                        (Sel->Panel()->*C.Set)(4);
                    }
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
