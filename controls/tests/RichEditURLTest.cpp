/*
 * Tests for TRichEditURL. The fixture builds a form holding the rich edit, records each link
 * reported to OnURLClick in Clicked, and counts OnSelectionChange calls. Tests drive the edit with
 * simulated typing, mouse moves and clicks. They check that link notifications join the edit's own
 * in its event mask, and that only the button going down reports a link and selects it. They also
 * check that a missing or throwing handler still leaves the link selected, and that positions
 * agree with text outside ASCII.
 */
#include "controls/RichEditURL.h"

#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"
#include "platform/win/RichEdit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RichEditURLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        Application->OnException = nullptr;
        Form = New<TForm>(Application);
        Form->SetBounds(100, 100, 500, 300);
        Edit = New<TRichEditURL>(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 460, 200);
        Edit->OnURLClick = [this](TObject*, const AnsiString& URL) { Clicked.push_back(URL); };
        Edit->OnSelectionChange = [this](TObject*) { ++SelectionChanges; };
        Form->Show();
        // Pumped until idle so the form's pending messages are handled before a test sends its
        // own.
        uitest::PumpUntilIdle();
    }
    void TearDown() override
    {
        // The loop ends only because each Free takes its form off Screen's list; freeing the last
        // each time leaves the indices of the rest unchanged.
        while (Screen->FormCount() > 0)
            Screen->Forms(Screen->FormCount() - 1)->Free();
    }

    // The client point of the character at Index.
    POINT CharAt(Integer Index)
    {
        POINT P{};
        SendMessage(Edit->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&P), Index);
        // EM_POSFROMCHAR gives the character's top-left corner; moving a few pixels right and down
        // puts the mouse inside the character rather than on its edge.
        return POINT{P.X + 2, P.Y + 4};
    }

    TForm* Form = nullptr;
    TRichEditURL* Edit = nullptr;
    std::vector<AnsiString> Clicked;
    int SelectionChanges = 0;
};

TEST_F(RichEditURLTest, ATypedAddressIsALinkOnlyTheButtonGoingDownReports)
{
    Edit->SetFocus();
    uitest::TypeText("see https://example.com/prizes today");
    const LRESULT Mask = SendMessage(Edit->Handle(), EM_GETEVENTMASK, 0, 0);
    EXPECT_NE(Mask & ENM_LINK, 0);
    EXPECT_NE(Mask & ENM_SELCHANGE, 0) << "the edit's own notifications stay in the mask";

    const POINT P = CharAt(10);
    uitest::MoveMouse(Edit->Handle(), P.X, P.Y);
    EXPECT_TRUE(Clicked.empty()) << "moving over a link reports nothing";
    // Taken before the press, so the check after it shows the press itself changed the selection.
    const int ChangesBefore = SelectionChanges;
    uitest::MouseDown(Edit->Handle(), P.X, P.Y);
    ASSERT_EQ(Clicked.size(), 1u);
    EXPECT_EQ(Clicked[0], "https://example.com/prizes");
    EXPECT_EQ(Edit->SelText(), Clicked[0]) << "the link is the selection";
    EXPECT_GT(SelectionChanges, ChangesBefore) << "selection changes are still reported";
    uitest::MouseUp(Edit->Handle(), P.X, P.Y);
    EXPECT_EQ(Clicked.size(), 1u) << "releasing the button reports nothing";

    // Plain text is no link.
    const POINT Plain = CharAt(1);
    uitest::Click(Edit->Handle(), Plain.X, Plain.Y);
    EXPECT_EQ(Clicked.size(), 1u);
}

TEST_F(RichEditURLTest, WithoutAHandlerAClickOnlySelectsTheLink)
{
    Edit->OnURLClick = nullptr;
    Edit->SetText("mail www.example.org now");
    const POINT P = CharAt(8);
    uitest::Click(Edit->Handle(), P.X, P.Y);
    EXPECT_EQ(Edit->SelText(), "www.example.org");

    // A handler that raises leaves the edit working.
    Edit->OnURLClick = [](TObject*, const AnsiString&) { throw Exception("handler failed"); };
    Edit->SetSelStart(0);
    uitest::AdvanceTime(1000); // a second press, not a double click
    uitest::Click(Edit->Handle(), P.X, P.Y);
    EXPECT_EQ(Edit->SelText(), "www.example.org");
}

// Positions count characters everywhere in the rich edit: the link's range, the selection and
// the selected text agree with text outside ASCII before, inside and after the link.
TEST_F(RichEditURLTest, LinksInTextBeyondAsciiAreReportedWhole)
{
    struct Case {
        const char* Text;
        const char* Link;
        Integer Inside; // a character index within the link
    } Cases[] = {
        {"\xE4\xB8\xAD\xE6\x96\x87 https://example.com/z end", "https://example.com/z", 6},
        {"menu https://example.com/caf\xC3\xA9 ok", "https://example.com/caf\xC3\xA9", 8},
        {"\xF0\x9F\x8E\x81 prize www.example.org/\xC3\xBC \xF0\x9F\x8E\x81", "www.example.org/\xC3\xBC", 12},
    };
    for (const Case& C : Cases) {
        Clicked.clear();
        Edit->SetText(C.Text);
        const POINT P = CharAt(C.Inside);
        // Each click must be a fresh press and not part of a double click with the previous case's
        // click.
        uitest::AdvanceTime(1000);
        uitest::Click(Edit->Handle(), P.X, P.Y);
        ASSERT_EQ(Clicked.size(), 1u) << C.Text;
        EXPECT_EQ(Clicked[0], C.Link);
        EXPECT_EQ(Edit->SelText(), C.Link);
        // SelStart and SelLength are in the same characters as the messages' ranges.
        CHARRANGE Range{};
        // The edit's own range from EM_EXGETSEL is compared with the control's SelStart and
        // SelLength.
        SendMessage(Edit->Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&Range));
        EXPECT_EQ(Edit->SelStart(), Range.cpMin) << C.Text;
        EXPECT_EQ(Edit->SelLength(), Range.cpMax - Range.cpMin) << C.Text;
        // Setting the selection from the message's range must select the link again, so the
        // setters count the same characters.
        Edit->SetSelStart(Range.cpMin);
        Edit->SetSelLength(Range.cpMax - Range.cpMin);
        EXPECT_EQ(Edit->SelText(), C.Link) << C.Text;
    }
}

} // namespace
