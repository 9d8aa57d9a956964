/*
 * Tests of a typed edit control (TDadOrorUdur) and of the free routines in the DadOrorUdur
 * namespace. The fixture starts the UI harness, sets the separators to '.' and ',', places the
 * edit on a shown form, focuses it and counts its OnChange calls. Each test then types, presses
 * keys or pastes through the real window, and checks the text, the caret and the change count.
 * Start puts the edit in a known empty state before each case, and Paste goes through the
 * clipboard so the edit's own paste handling runs.
 */
#include "dropdowns/DadOrorUdur.h"

#include "dropdowns/tests/FormFixture.h"
#include "platform/forms/Clipbrd.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/testing/Harness.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

using uitest::PressKey;
using uitest::PumpUntilIdle;
using uitest::TypeText;

namespace {

class TypedEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::Start();
        // The separators are global and every expectation here is written with '.' and ',';
        // SetTextFormatsByType switches them, so each test resets them.
        DecimalSeparator = '.';
        ThousandSeparator = ',';
        Form = New<TForm>(Application);
        Form->SetBounds(100, 100, 400, 300);
        Edit = droptest::Place<TDadOrorUdur>(Form, 20, 20, 200, 21);
        // The counter is zeroed after setup steps so that only a test's own input is counted.
        Edit->OnChange = [this](TObject*) { ++Changes; };
        Form->Show();
        Edit->SetFocus();
        // The pump lets the show and focus settle, so typed keys reach the edit.
        PumpUntilIdle();
    }
    void TearDown() override { droptest::FreeForms(); }
    // An empty value of the type, the caret in it.
    void Start(TDropDownEditType Type, Integer Precision = 0)
    {
        Edit->SetEditType(Type);
        Edit->SetPrecision(Precision);
        // SetTextDirect gives a truly empty value, where SetText("") on a numeric edit would show
        // "0".
        Edit->SetTextDirect("");
        PumpUntilIdle();
        // Zeroed after the pump so the type switch and the cleared text are not counted.
        Changes = 0;
    }
    void Paste(const AnsiString& S)
    {
        Clipboard()->SetAsText(S);
        // WM_PASTE sent to the handle runs the edit's own paste filtering and its OnClipboardPaste
        // veto, just as Ctrl+V would.
        SendMessage(Edit->Handle(), WM_PASTE, 0, 0);
        PumpUntilIdle();
    }

    TForm* Form = nullptr;
    TDadOrorUdur* Edit = nullptr;
    int Changes = 0;
};

TEST(TypedEditRoutines, TextTypeOfAndHex)
{
    DecimalSeparator = '.';
    ThousandSeparator = ',';
    using namespace DadOrorUdur;
    // "1,234.5" is float because of the decimal point, and even a grouped integer such as
    // "12,345,678" reads as float. "1,2,34" and ",5" have misplaced groups, so they are strings.
    const std::pair<const char*, TAutoType> Cases[] = {
        {"12", atNumeric},   {"1,234.5", atFloat},    {"1F", atHex},        {"", atString},
        {"1.2.3", atString}, {"1-2-3", atString},     {"1,2,34", atString}, {",5", atString},
        {"-5", atNumeric},   {"12,345,678", atFloat},
    };
    for (const auto& [Text, Type] : Cases)
        EXPECT_EQ(TextTypeOf(Text), Type) << Text;
    EXPECT_EQ(HexStrToInt("1F"), 31);
    // The parse is 32-bit, so eight F digits give -1 and a ninth digit shifts out of range.
    EXPECT_EQ(HexStrToInt("FFFFFFFF"), -1);
    EXPECT_EQ(HexStrToInt("100000000"), 0); // wraps, no overflow
    EXPECT_TRUE(IsRangeSeparator(';'));
    EXPECT_FALSE(IsRangeSeparator('.'));
}

TEST_F(TypedEditTest, MoneyGroupsThousandsAndKeepsItsDecimals)
{
    Start(etMoney, 2);
    // With precision 2, typing groups the whole part as it grows, takes at most two decimals and
    // refuses '-' and ','.
    TypeText("1234");
    EXPECT_EQ(Edit->Text(), "1,234");
    TypeText(".56");
    EXPECT_EQ(Edit->Text(), "1,234.56");
    TypeText("7"); // the decimals are full
    EXPECT_EQ(Edit->Text(), "1,234.56");
    PressKey(VK_LEFT);
    PressKey(VK_LEFT);
    // The caret ends at 8 after "1,234.56", so two lefts put it at 6, before the 5. A digit typed
    // inside full decimals overwrites rather than inserts.
    TypeText("9"); // overwrites the 5
    EXPECT_EQ(Edit->Text(), "1,234.96");
    EXPECT_TRUE(Edit->Modified());
    EXPECT_DOUBLE_EQ(Edit->GetFloat(), 1234.96);
    TypeText("-,");
    EXPECT_EQ(Edit->Text(), "1,234.96");
}

TEST_F(TypedEditTest, FloatSeparatorsAndMinus)
{
    Start(etFloat, 2);
    // A leading separator gets a zero in front of it, and the caret lands behind the separator at
    // 2.
    TypeText(".");
    EXPECT_EQ(Edit->Text(), "0.");
    EXPECT_EQ(Edit->SelStart(), 2);
    TypeText("5");
    PressKey(VK_HOME);
    TypeText("."); // a second separator: the caret jumps behind the first
    EXPECT_EQ(Edit->Text(), "0.5");
    EXPECT_EQ(Edit->SelStart(), 2);
    for (TDropDownEditType Type : {etNumeric, etFloat, etMoney}) {
        SCOPED_TRACE(Type);
        // Numeric has no decimals, so it gets precision 0. In all three types a minus is refused
        // both typed and pasted.
        Start(Type, Type == etNumeric ? 0 : 2);
        TypeText("-7");
        EXPECT_EQ(Edit->Text(), "7");
        Paste("-5");
        EXPECT_EQ(Edit->Text(), "7");
    }
}

TEST_F(TypedEditTest, SetTextFormatsByType)
{
    Edit->SetEditType(etNumeric);
    Edit->SetText("");
    // SetText formats by type. Float rounds "3.14159" to two decimals, money groups "1234567.5"
    // and pads it to two decimals (GetInt gives the whole part 1234567), and hex upper-cases "ff",
    // which reads as 255.
    EXPECT_EQ(Edit->Text(), "0");
    Edit->SetEditType(etFloat);
    Edit->SetPrecision(2);
    Edit->SetText("3.14159");
    EXPECT_EQ(Edit->Text(), "3.14");
    Edit->SetEditType(etMoney);
    Edit->SetText("1234567.5");
    EXPECT_EQ(Edit->Text(), "1,234,567.50");
    EXPECT_EQ(Edit->GetInt(), 1234567);
    Edit->SetEditType(etHex);
    Edit->SetText("ff");
    EXPECT_EQ(Edit->Text(), "FF");
    EXPECT_EQ(Edit->GetInt(), 255);
    // An integer edit writes plain integers, which read back whole.
    Edit->SetEditType(etNumeric);
    // SetFloat on an integer edit writes no decimals and marks the edit modified.
    Edit->SetFloat(1234);
    EXPECT_EQ(Edit->Text(), "1234");
    EXPECT_EQ(Edit->GetInt(), 1234);
    EXPECT_TRUE(Edit->Modified());
    // Other locales' separators.
    DecimalSeparator = ',';
    ThousandSeparator = '.';
    Edit->SetEditType(etMoney);
    Edit->SetText("1234,5");
    // With ',' as the decimal separator and '.' as the group separator, "1234,5" shows as
    // "1.234,50" and still reads as 1234.5.
    EXPECT_EQ(Edit->Text(), "1.234,50");
    EXPECT_DOUBLE_EQ(Edit->GetFloat(), 1234.5);
}

TEST_F(TypedEditTest, PrefixAndSuffixStayOutOfReach)
{
    Edit->SetPrefix("$");
    Edit->SetSuffix(" kg");
    Edit->SetText("12");
    EXPECT_EQ(Edit->Text(), "12");
    // Text() leaves out the prefix and suffix, while the window holds "$12 kg", 1+2+3 = 6
    // characters. Selection, Home, Left and Backspace stop at position 1, and End and Right stop
    // at 3.
    EXPECT_EQ(GetWindowTextLength(Edit->Handle()), 6);
    Edit->SelectAll();
    EXPECT_EQ(Edit->SelStart(), 1);
    EXPECT_EQ(Edit->SelLength(), 2);
    PressKey(VK_HOME);
    EXPECT_EQ(Edit->SelStart(), 1);
    PressKey(VK_LEFT);
    EXPECT_EQ(Edit->SelStart(), 1);
    PressKey(VK_BACK);
    EXPECT_EQ(Edit->Text(), "12");
    PressKey(VK_END);
    EXPECT_EQ(Edit->SelStart(), 3); // the value's end, before the suffix
    PressKey(VK_RIGHT);
    EXPECT_EQ(Edit->SelStart(), 3);
    TypeText("5");
    EXPECT_EQ(Edit->Text(), "125");
}

TEST_F(TypedEditTest, CharactersAndPastesByType)
{
    struct Case {
        TDropDownEditType Type;
        const char* Typed;
        const char* Shown;
        const char* Pasted; // pasted into an empty value
        const char* AfterPaste;
    };
    // Typed characters are filtered one by one, so "1a2.3" keeps "123" in a numeric edit. A paste
    // is taken or refused whole, so "ab12" leaves the numeric edit empty. A range edit drops a
    // leading separator and a doubled one.
    const Case Cases[] = {
        {etString, "Ab-1", "Ab-1", "x y", "x y"}, {etNumeric, "1a2.3", "123", "ab12", ""},
        {etUppercase, "abc", "ABC", "de", "DE"},  {etLowerCase, "ABC", "abc", "DE", "de"},
        {etHex, "1fxg-", "1f-", "1F", ""},        {etAlphaNumeric, "a1-b_", "a1b", "ab12", "ab12"},
        {etRange, ";1-5;;7", "1-5;7", "1-3", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Type);
        Start(C.Type);
        TypeText(C.Typed);
        EXPECT_EQ(Edit->Text(), C.Shown);
        Start(C.Type);
        Paste(C.Pasted);
        EXPECT_EQ(Edit->Text(), C.AfterPaste);
    }
    // Valid characters only.
    Start(etValidChars);
    Edit->SetValidChars("xy");
    TypeText("axbyc");
    EXPECT_EQ(Edit->Text(), "xy");
    // A refused paste leaves the caret where it was.
    Start(etHex);
    TypeText("AB");
    PressKey(VK_HOME);
    Paste("12");
    EXPECT_EQ(Edit->Text(), "AB");
    EXPECT_EQ(Edit->SelStart(), 0);
}

TEST_F(TypedEditTest, ClipboardVetoes)
{
    Edit->SetText("keep");
    Clipboard()->SetAsText("before");
    std::vector<AnsiString> Seen;
    // The cut handler sees the selected text and vetoes it, so neither the value nor the clipboard
    // changes.
    Edit->OnClipboardCut = [&](TObject*, const AnsiString& Value, bool& Allow) {
        Seen.push_back(Value);
        Allow = false;
    };
    Edit->SelectAll();
    SendMessage(Edit->Handle(), WM_CUT, 0, 0);
    EXPECT_EQ(Edit->Text(), "keep");
    EXPECT_EQ(Clipboard()->AsText(), "before");
    EXPECT_EQ(Seen, std::vector<AnsiString>{"keep"});
    Edit->OnClipboardCut = nullptr;
    bool Copied = false;
    Edit->OnClipboardCopy = [&](TObject*, const AnsiString&, bool&) { Copied = true; };
    // The selection from SelectAll is still in place, so this cut takes the whole value onto the
    // clipboard.
    SendMessage(Edit->Handle(), WM_CUT, 0, 0);
    EXPECT_EQ(Edit->Text(), "");
    EXPECT_EQ(Clipboard()->AsText(), "keep");
    EXPECT_FALSE(Copied); // a cut's copy is no copy of its own
    // Only the exact text "nope" is refused; the empty value stays until "yes" is pasted.
    Edit->OnClipboardPaste = [](TObject*, const AnsiString& Value, bool& Allow) { Allow = Value != "nope"; };
    Paste("nope");
    EXPECT_EQ(Edit->Text(), "");
    Paste("yes");
    EXPECT_EQ(Edit->Text(), "yes");
}

// A paste that gets no text leaves the selection where it was.
TEST_F(TypedEditTest, APasteOfNoTextDeletesNothing)
{
    Edit->SetText("keep");
    Edit->SelectAll();
    Paste("");
    EXPECT_EQ(Edit->Text(), "keep");
}

TEST_F(TypedEditTest, ReplacingTheWholeValueFiresNoChangeForThatKey)
{
    Edit->SetText("abc");
    Edit->SelectAll();
    // Zeroed after SetText and SelectAll so only the typed keys count.
    Changes = 0;
    TypeText("x");
    EXPECT_EQ(Edit->Text(), "x");
    EXPECT_EQ(Changes, 0);
    TypeText("y");
    EXPECT_EQ(Changes, 1);
    // Backspace that empties a fully selected value reports the change.
    Edit->SelectAll();
    Changes = 0;
    PressKey(VK_BACK);
    EXPECT_EQ(Edit->Text(), "");
    EXPECT_EQ(Changes, 1);
}

TEST_F(TypedEditTest, LeavingFormatsNumbers)
{
    Start(etFloat, 2);
    TypeText("3.1");
    // Win32 SetFocus with null takes focus from the edit. On leaving, the edit formats its value:
    // float 3.1 is padded to "3.10" and an empty numeric becomes "0".
    SetFocus(nullptr);
    PumpUntilIdle();
    EXPECT_EQ(Edit->Text(), "3.10");
    // Focus is given back first so the second case also has focus to leave.
    Edit->SetFocus();
    Start(etNumeric);
    SetFocus(nullptr);
    PumpUntilIdle();
    EXPECT_EQ(Edit->Text(), "0");
}

} // namespace
