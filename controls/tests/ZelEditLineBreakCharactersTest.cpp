// The one-line entry box and the line breaks of Unicode besides CR and LF: a vertical tab, a form
// feed, NEXT LINE, LINE SEPARATOR and PARAGRAPH SEPARATOR end a line for the text drawing, the
// RTF writer (a vertical tab is its \line) and the spreadsheet programs the exports are read in.
// Typed by an input method or a typing tool, or pasted, none of them may enter the box.

#include "controls/ZelEdit.h"

#include "platform/forms/Clipbrd.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"
#include "platform/win/StdControls.h"

#include <gtest/gtest.h>

namespace {

struct LineBreak {
    const char* What;
    char16_t Unit;
    const char* Utf8;
};

const LineBreak LineBreaks[] = {
    {"a vertical tab", u'\v', "\v"},
    {"a form feed", u'\f', "\f"},
    {"NEXT LINE", u'\u0085', "\xc2\x85"},
    {"LINE SEPARATOR", u'\u2028', "\xe2\x80\xa8"},
    {"PARAGRAPH SEPARATOR", u'\u2029', "\xe2\x80\xa9"},
};

class ZelEditLineBreakCharacters : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        Application->OnException = nullptr;
        Form = New<TForm>(Application);
        Form->SetBounds(100, 100, 300, 200);
        Box = New<TZelEdit>(Form);
        Box->SetBounds(10, 10, 121, 24);
        Box->SetParent(Form);
        Form->Show();
        uitest::PumpUntilIdle();
    }
    void TearDown() override
    {
        while (Screen->FormCount() > 0)
            Screen->Forms(Screen->FormCount() - 1)->Free();
    }
    void Fresh()
    {
        Box->SetText("");
        Box->SetFocus();
        uitest::PumpUntilIdle();
    }

    TForm* Form = nullptr;
    TZelEdit* Box = nullptr;
};

} // namespace

TEST_F(ZelEditLineBreakCharacters, NoneIsTypedOrPastedIntoTheBox)
{
    for (const LineBreak& B : LineBreaks) {
        SCOPED_TRACE(B.What);
        Fresh();
        uitest::TypeText("One");
        InputChar(B.Unit); // an input method's or a typing tool's character alone
        uitest::TypeText("Two");
        uitest::PumpUntilIdle();
        EXPECT_EQ(Box->Text().find(B.Utf8), AnsiString::npos) << "typed: " << Box->Text();

        Fresh();
        Clipboard()->SetAsText(std::string("One") + B.Utf8 + "Two");
        SendMessage(Box->Handle(), WM_PASTE, 0, 0);
        EXPECT_EQ(Box->Text().find(B.Utf8), AnsiString::npos) << "pasted: " << Box->Text();
    }
}
