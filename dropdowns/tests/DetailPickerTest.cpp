#include "dropdowns/RozUvodudIvavAvuv.h"

#include "dropdowns/tests/FormFixture.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using uitest::PressKey;
using uitest::PumpUntilIdle;

namespace {

class DetailPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = droptest::StartForm(500, 400);
        Form->Show();
        D = droptest::Place<TRozUvodudIvavAvuv>(Form, 20, 20, 200, 21);
        D->OnSelect = [this](TObject*) { ++Selects; };
        for (const char* C : {"Apple", "Apricot", "Banana"})
            D->Items()->Add()->SetCaption(C);
        droptest::Focus(D);
    }
    void TearDown() override { droptest::FreeForms(); }
    void Open() { droptest::OpenByF4(D, false); }
    AnsiString Selected() { return D->Text().substr(D->SelStart(), D->SelLength()); }
    TPoint RowCentre(Integer Index)
    {
        const TRect R = D->Selector()->Panel()->GetItemRect(Index);
        return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }

    TForm* Form = nullptr;
    TRozUvodudIvavAvuv* D = nullptr;
    int Selects = 0;
};

// Typed text whose characters differ from the caption's (in case, length or bytes) is replaced
// by the whole caption, as "ap" is by "Apple", and the caption's tail past what was typed is
// selected, never a cut through a character.
TEST_F(DetailPickerTest, TheCaptionReplacesTypedTextOfOtherCharacters)
{
    struct Case {
        const char* Typed;
        const char* Caption;
        const char* Selected;
    };
    const Case Cases[] = {
        {"ss",
         "\xC3\x9F"
         "abc",
         "abc"},
        {"fi",
         "\xEF\xAC\x81"
         "x",
         "x"},
        {"SS",
         "\xC3\x9F"
         "abc",
         "abc"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Caption);
        D->Items()->Clear();
        D->Items()->Add()->SetCaption(C.Caption);
        D->SetItemIndex(-1);
        D->SetText("");
        uitest::TypeText(C.Typed);
        EXPECT_EQ(D->Text(), C.Caption);
        EXPECT_EQ(Selected(), C.Selected);
        EXPECT_EQ(D->ItemIndex(), 0);
    }
}

// The items changed one at a time after the captions were sorted for completion: each key
// completes from the items as they are now, reading only the caption that changed.
TEST_F(DetailPickerTest, CompletionFollowsEachItemChangedWithoutReadingThemAll)
{
    constexpr Integer N = 20000;
    D->Items()->Clear();
    for (Integer I = 0; I < N; ++I)
        D->Items()->Add()->SetCaption("Item " + std::to_string(I));
    uitest::TypeText("i");
    ASSERT_EQ(D->Text(), "Item 0");
    D->WaitForCompletionIndex();
    struct Step {
        const char* Name;
        std::function<void()> Change;
        const char* Keys;
        const char* Text;
        Integer Index;
        // The values read at most (those changed, and the one a key may look at again).
        Integer MostRead = 2;
    };
    const std::vector<Step> Steps = {
        {"append", [&] { D->Items()->Add()->SetCaption("Zebra"); }, "z", "Zebra", N},
        {"remove", [&] { D->Items()->Delete(0); }, "i", "Item 1", 0},
        {"rename", [&] { D->Items()->Items(5)->SetCaption("Yak"); }, "y", "Yak", 5},
        {"move", [&] { D->Items()->Items(N - 1)->SetIndex(2); }, "z", "Zebra", 2},
        {"insert", [&] { D->Items()->Insert(1)->SetCaption("Xylophone"); }, "x", "Xylophone", 1},
        // Many inserted in the middle at once: read as many, not the whole list.
        {"insert a run",
         [&] {
             D->Items()->BeginUpdate();
             for (Integer I = 0; I < 300; ++I)
                 D->Items()->Insert(N / 2 + I)->SetCaption("Walrus " + std::to_string(I));
             D->Items()->EndUpdate();
         },
         "w", "Walrus 0", N / 2, 302},
        {"insert before one another",
         [&] {
             D->Items()->BeginUpdate();
             for (Integer I = 0; I < 300; ++I)
                 D->Items()->Insert(100)->SetCaption("Vole " + std::to_string(I));
             D->Items()->EndUpdate();
         },
         "v", "Vole 299", 100, 302},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Name);
        const Int64 Read = D->CompletionValuesRead(), Placed = D->CompletionPlaced();
        S.Change();
        D->SetItemIndex(-1);
        D->SetText("");
        uitest::TypeText(S.Keys);
        EXPECT_EQ(D->Text(), S.Text);
        EXPECT_EQ(D->ItemIndex(), S.Index);
        EXPECT_LE(D->CompletionValuesRead() - Read, S.MostRead);
        EXPECT_LE(D->CompletionPlaced() - Placed, 2048);
    }
}

TEST_F(DetailPickerTest, TypingCompletesFromTheCaptions)
{
    uitest::TypeText("ap");
    EXPECT_EQ(D->Text(), "Apple");
    EXPECT_EQ(Selected(), "ple");
    EXPECT_EQ(D->ItemIndex(), 0);
    const int AfterAp = Selects;
    EXPECT_GE(AfterAp, 1);
    // The completion is chosen (OnSelect) when the key is released, not before.
    uitest::KeyDown('R');
    EXPECT_EQ(D->Text(), "Apricot");
    EXPECT_EQ(Selected(), "icot");
    EXPECT_EQ(D->ItemIndex(), 1);
    EXPECT_EQ(Selects, AfterAp);
    uitest::KeyUp('R');
    EXPECT_EQ(Selects, AfterAp + 1);
    EXPECT_EQ(Selected(), "icot");
    // Backspace removes the tail without completing again.
    PressKey(VK_BACK);
    EXPECT_EQ(D->Text(), "Apr");
    // A prefix that matches nothing cuts the text back at the caret.
    D->SetText("Banana");
    D->SetSelStart(2);
    D->SetSelLength(0);
    uitest::TypeText("z");
    EXPECT_EQ(D->Text(), "Baz");
    // Enter takes only a caption that matches exactly, letter case included.
    D->SetText("banana");
    PressKey(VK_RETURN);
    EXPECT_EQ(D->ItemIndex(), 1);
    D->SetText("Banana");
    PressKey(VK_RETURN);
    EXPECT_EQ(D->ItemIndex(), 2);
}

TEST_F(DetailPickerTest, PopupByKeysAndMouse)
{
    Open();
    TVadCustomItemSelector* S = D->Selector();
    ASSERT_EQ(S->Parent(), D->DropDownForm());
    EXPECT_EQ(GetFocus(), D->Handle());
    // One full-width row per item, ItemHeight high.
    const TRect R0 = S->Panel()->GetItemRect(0);
    EXPECT_EQ(R0.Height(), 22);
    EXPECT_EQ(S->Panel()->GetItemRect(1).Top, R0.Bottom);
    EXPECT_GT(R0.Width(), D->Width() - 20);
    // Keys move the selection and keep the popup open.
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    EXPECT_TRUE(D->DroppedDown());
    EXPECT_EQ(D->ItemIndex(), 1);
    EXPECT_EQ(D->Text(), "Apricot");
    // Esc goes back to the item of the opening (none here: the text of the last choice stays).
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(D->DroppedDown());

    D->SetItemIndex(2);
    Open();
    PressKey(VK_UP);
    EXPECT_EQ(D->ItemIndex(), 1);
    PressKey(VK_ESCAPE);
    EXPECT_EQ(D->ItemIndex(), 2);
    EXPECT_EQ(D->Text(), "Banana");

    // A click chooses the row, closes and fires OnSelect once.
    Open();
    const int Before = Selects;
    const TPoint P = RowCentre(0);
    uitest::Click(S->Panel()->Handle(), P.X, P.Y);
    EXPECT_FALSE(D->DroppedDown());
    EXPECT_EQ(D->ItemIndex(), 0);
    EXPECT_EQ(D->Text(), "Apple");
    EXPECT_EQ(Selects, Before + 1);
    EXPECT_EQ(GetFocus(), D->Handle());
}

TEST_F(DetailPickerTest, TypeAheadOnAPickerNotTypedInto)
{
    D->SetEditorEnabled(false);
    Open();
    uitest::TypeText("b");
    EXPECT_TRUE(D->DroppedDown());
    EXPECT_EQ(D->ItemIndex(), 2);
    uitest::TypeText("x"); // "BX" matches nothing
    EXPECT_EQ(D->ItemIndex(), 2);
    uitest::AdvanceTime(600); // the buffer is emptied
    uitest::TypeText("apr");
    EXPECT_EQ(D->ItemIndex(), 1);
    EXPECT_TRUE(D->DroppedDown());
    PressKey(VK_RETURN);
    EXPECT_FALSE(D->DroppedDown());
    EXPECT_EQ(D->Text(), "Apricot");
    // Closed: Home and End choose the ends.
    PressKey(VK_END);
    EXPECT_EQ(D->ItemIndex(), 2);
    PressKey(VK_HOME);
    EXPECT_EQ(D->ItemIndex(), 0);
}

TEST_F(DetailPickerTest, ClearingTheChoiceAndCopyingItems)
{
    D->SetItemIndex(1);
    const int Before = Selects;
    D->SetItemIndex(-1); // no item -1 is looked up
    EXPECT_EQ(D->ItemIndex(), -1);
    EXPECT_EQ(D->Text(), "");
    EXPECT_EQ(Selects, Before + 1);
    D->SetItemIndex(3); // beyond the items
    EXPECT_EQ(D->ItemIndex(), -1);

    D->Items()->Items(0)->SetNotes("<b>red</b> and round");
    D->Items()->Items(0)->SetImageIndex(4);
    auto* Other = New<TRozUvodudIvavAvuv>(Form);
    Other->SetParent(Form);
    Other->SetItems(D->Items());
    ASSERT_EQ(Other->Items()->Count(), 3);
    EXPECT_EQ(Other->Items()->Items(0)->Notes(), "<b>red</b> and round");
    EXPECT_EQ(Other->Items()->Items(0)->ImageIndex(), 4);
    EXPECT_EQ(Other->Items()->IndexOf("Banana"), 2);
    EXPECT_EQ(Other->Items()->IndexOf("banana"), -1);
}

// The popup's rows are the picker's own items read in place: an opening makes no row and copies
// no picture, and the rows follow every change of the items between openings.
TEST_F(DetailPickerTest, OpeningCopiesNoItemAndFollowsChanges)
{
    std::unique_ptr<TBitmap> Picture(New<TBitmap>());
    Picture->SetSize(16, 16);
    D->Items()->Items(0)->Image()->Assign(Picture.get());
    Open();
    TVadCustomItemSelector* S = D->Selector();
    TSelectorSource* Rows = S->Source();
    EXPECT_EQ(S->Items()->Count(), 0);
    ASSERT_EQ(S->ItemCount(), 3);
    EXPECT_EQ(Rows->Picture(0), nullptr);
    PressKey(VK_ESCAPE);
    ASSERT_FALSE(D->DroppedDown());

    D->Items()->Items(2)->SetCaption("Cherry");
    D->Items()->Add()->SetCaption("Date");
    Open();
    EXPECT_EQ(S->Items()->Count(), 0);
    ASSERT_EQ(S->ItemCount(), 4);
    EXPECT_EQ(Rows->Caption(2), "Cherry");
    EXPECT_EQ(Rows->Caption(3), "Date");
    PressKey(VK_ESCAPE);
    D->Items()->Delete(0);
    D->Items()->Delete(0);
    Open();
    ASSERT_EQ(S->ItemCount(), 2);
    EXPECT_EQ(Rows->Caption(0), "Cherry");
    PressKey(VK_ESCAPE);
}

TEST_F(DetailPickerTest, RowsDrawCaptionAndNotesInsideTheRow)
{
    D->Items()->Items(0)->SetNotes("WWWW<br>WWWW<br>WWWW<br>WWWW");
    D->NotesFont()->SetColor(0x0000FF);
    D->NotesFont()->SetSize(12);
    D->ItemAppearance()->ColorSelectedText = 0x0000FF;
    Open();
    PumpUntilIdle();
    HWND H = D->Selector()->Panel()->Handle();
    auto RedIn = [&](const TRect& R) {
        int N = 0;
        for (Integer Y = R.Top; Y < R.Bottom; ++Y)
            for (Integer X = R.Left; X < R.Right; X += 2)
                N += uitest::PixelAt(H, X, Y) == 0x0000FFu;
        return N;
    };
    const TRect R0 = D->Selector()->Panel()->GetItemRect(0), R1 = D->Selector()->Panel()->GetItemRect(1);
    EXPECT_GT(RedIn(R0), 0); // the first note line shows
    EXPECT_EQ(RedIn(R1), 0); // the rest is cut at the row's bottom
    PressKey(VK_ESCAPE);

    // A handler of its own draws over the selector's backgrounds instead.
    int Calls = 0;
    D->OnDrawSelectedImage = [&](TObject*, TCanvas* C, TRect R) {
        ++Calls;
        C->Brush()->SetColor(0x00FF00);
        C->FillRect(TRect{R.Left + 2, R.Top + 2, R.Left + 12, R.Top + 12});
    };
    Open();
    PumpUntilIdle();
    EXPECT_GE(Calls, 3);
    EXPECT_EQ(uitest::PixelAt(H, R1.Left + 5, R1.Top + 5), 0x00FF00u);
    EXPECT_EQ(RedIn(R0), 0);
}

// The popup is exactly as tall as the header, the selector and the footer: no scroll bar of
// the popup takes room from them, and the footer sits at its bottom.
TEST_F(DetailPickerTest, FooterSitsAtThePopupsBottom)
{
    D->DropDownHeader()->SetVisible(true);
    D->DropDownFooter()->SetVisible(true);
    Open();
    TForm* Popup = D->DropDownForm();
    TControl* Header = nullptr;
    TControl* Footer = nullptr;
    for (Integer I = 0; I < Popup->ControlCount(); ++I) {
        TControl* C = Popup->Controls(I);
        if (C->Align() == alTop)
            Header = C;
        if (C->Align() == alBottom)
            Footer = C;
    }
    ASSERT_NE(Header, nullptr);
    ASSERT_NE(Footer, nullptr);
    const Integer Border = D->DropDownBorderWidth();
    EXPECT_EQ(Popup->ClientHeight(), Popup->Height());
    EXPECT_EQ(Popup->Height(), 2 * Border + Header->Height() + 100 + Footer->Height());
    EXPECT_EQ(Footer->Top() + Footer->Height(), Popup->ClientHeight() - Border);
    EXPECT_EQ(D->Selector()->Top(), Header->Top() + Header->Height());
    EXPECT_EQ(D->Selector()->Top() + D->Selector()->Height(), Footer->Top());
}

} // namespace
