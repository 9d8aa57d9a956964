/*
 * Checks the spin edit on a live form, using direct setters and IsValidChar or simulated keys,
 * mouse presses, clipboard pastes and a fake clock from the uitest harness, then reading back
 * text, value, caret, focus, beeps or pixels. SetUp pins the global separators and date and time
 * formats to known values, builds a form holding the spin edit and a plain edit that can take the
 * focus, shows it and clears the harness records. TearDown switches the built-in theme off, frees
 * the form and puts back the saved format settings.
 */
#include "RudUvud/support/daespin.h"

#include "RudUvud/support/VadXPVS.h"

#include "platform/forms/Clipbrd.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/testing/Harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy is taken before any separator changes, so TearDown can restore the settings
        // even after a test changes DateSeparator or ShortDateFormat itself.
        Saved = FormatSettings;
        DecimalSeparator = '.';
        ThousandSeparator = ',';
        DateSeparator = '/';
        TimeSeparator = ':';
        ShortDateFormat = "dd/MM/yyyy";
        LongTimeFormat = "h:nn:ss";
        uitest::Start();
        Form = New<TForm>(Application);
        Form->SetBounds(40, 40, 240, 120);
        Edit = New<TVadSpinEdit>(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 120, 24);
        Other = New<TEdit>(Form);
        Other->SetParent(Form);
        Other->SetBounds(10, 50, 120, 24);
        Form->Show();
        // The spin edit gets the focus because simulated key presses go to the focused window.
        Edit->SetFocus();
        uitest::PumpUntilIdle();
        // Pumping first lets the messages from showing and focusing run, so clearing afterwards
        // leaves no records from setup to be counted by a later Beeps check.
        uitest::ClearRecords();
    }
    void TearDown() override
    {
        // This runs for every test, so a theme switched on by one test is off for the next even if
        // that test never reached its own reset.
        SetBuiltInThemeActive(false);
        // Edit and Other were created with Form as owner and are never freed on their own.
        Form->Free();
        FormatSettings = Saved;
    }
    // Sets the text and puts the caret at Caret.
    void Put(const char* Text, Integer Caret = 0)
    {
        Edit->SetText(Text);
        Edit->SetSelStart(Caret);
        Edit->SetSelLength(0);
    }

    TFormatSettings Saved;
    TForm* Form = nullptr;
    TVadSpinEdit* Edit = nullptr;
    TEdit* Other = nullptr;
};

// Each row sets kind, text, selection, EditorEnabled and Precision, then asks IsValidChar whether
// Key is accepted. A float row with Precision 2 rejects a digit after "1.25" but accepts it at
// caret 0, in front of the point, or after "1.2", where it is only the second decimal. A second
// point is refused unless the selection covers the one already there, and backspace (8) is
// accepted only while the editor is enabled.
TEST_F(SpinEditTest, CharacterFilterByKind)
{
    struct Case {
        TVadSpinType Kind;
        const char* Text;
        Integer SelStart, SelLength;
        WideChar Key;
        bool EditorEnabled;
        Integer Precision;
        bool Accepted;
    } Cases[] = {
        {sptNormal, "12", 0, 0, u'-', true, 0, true},
        {sptNormal, "12", 1, 0, u'-', true, 0, false},  // not first
        {sptNormal, "-12", 0, 0, u'-', true, 0, false}, // not twice
        {sptNormal, "-12", 0, 1, u'-', true, 0, true},  // replacing the one there
        {sptNormal, "12", 2, 0, u'a', true, 0, false},
        {sptNormal, "12", 2, 0, u'.', true, 0, false},
        {sptNormal, "12", 2, 0, 3, true, 0, false},  // Ctrl+C
        {sptNormal, "12", 2, 0, 22, true, 0, false}, // Ctrl+V
        {sptNormal, "12", 2, 0, 27, true, 0, false}, // Esc
        {sptNormal, "12", 2, 0, 8, true, 0, true},
        {sptNormal, "12", 2, 0, 8, false, 0, false},
        {sptNormal, "12", 2, 0, u'5', false, 0, false},
        {sptFloat, "1", 1, 0, 13, true, 0, false},
        {sptFloat, "1", 1, 0, 10, true, 0, false}, // Ctrl+Enter would add a line break
        {sptFloat, "1", 1, 0, 3, true, 0, true},
        {sptFloat, "1", 1, 0, 27, true, 0, true},
        {sptFloat, "1.25", 4, 0, u'7', true, 2, false},
        {sptFloat, "1.25", 0, 0, u'7', true, 2, true},
        {sptFloat, "1.2", 3, 0, u'7', true, 2, true},
        {sptFloat, "1.25", 2, 0, u'.', true, 0, false},
        {sptFloat, "1.25", 1, 1, u'.', true, 0, true},
        {sptFloat, "1", 1, 0, u',', true, 0, false},
        {sptFloat, "1", 1, 0, u':', true, 0, false},
        {sptDate, "1/2", 3, 0, u'/', true, 0, true},
        {sptDate, "1/2", 3, 0, u':', true, 0, false},
        {sptDate, "1/2", 3, 0, 13, true, 0, false},
        {sptTime, "1:2", 3, 0, u':', true, 0, true},
        {sptTime, "1:2:3", 5, 0, u':', true, 0, false},
        {sptTime, "1:2", 3, 0, u'/', true, 0, false},
    };
    for (const Case& C : Cases) {
        Edit->SetSpinType(C.Kind);
        Edit->SetEditorEnabled(C.EditorEnabled);
        Edit->SetPrecision(C.Precision);
        Edit->SetText(C.Text);
        Edit->SetSelStart(C.SelStart);
        Edit->SetSelLength(C.SelLength);
        WideChar Key = C.Key;
        EXPECT_EQ(Edit->IsValidChar(Key), C.Accepted)
            << C.Kind << " \"" << C.Text << "\" key " << int(C.Key) << " at " << C.SelStart;
    }
}

// With '-' as the date separator, minus is kept in a date. Enter and Ctrl+Enter each beep once
// without changing the text, which gives the two beeps.
TEST_F(SpinEditTest, DateSeparatorMinusIsTypedInDatesAndEnterAddsNoLine)
{
    DateSeparator = '-';
    ShortDateFormat = "yyyy-MM-dd";
    Edit->SetSpinType(sptDate);
    Put("", 0);
    uitest::TypeText("2024-05-06");
    EXPECT_EQ(Edit->Text(), "2024-05-06");
    uitest::PressKey(VK_RETURN);
    uitest::PressKey(VK_RETURN, uitest::ksCtrl);
    EXPECT_EQ(Edit->Text(), "2024-05-06");
    EXPECT_EQ(uitest::Beeps().size(), 2u);

    // In a normal spin edit, the letter and the minus that is not first are dropped, so "1a2-3"
    // becomes "123".
    Edit->SetSpinType(sptNormal);
    Put("", 0);
    uitest::TypeText("1a2-3");
    EXPECT_EQ(Edit->Text(), "123");
}

TEST_F(SpinEditTest, NumbersStepAndClamp)
{
    // Here the default limits behave as 0 to 100: 95+7=102 is clamped to 100, and -5 becomes 0.
    Put("95");
    Edit->SetIncrement(7);
    uitest::PressKey(VK_UP);
    EXPECT_EQ(Edit->Text(), "100") << "clamped to MaxValue";
    uitest::PressKey(VK_PRIOR);
    EXPECT_EQ(Edit->Value(), 100);
    uitest::PressKey(VK_NEXT);
    EXPECT_EQ(Edit->Value(), 93) << "Page keys step by Increment too";
    Edit->SetValue(-5);
    EXPECT_EQ(Edit->Text(), "0");

    Edit->SetMinValue(7);
    Edit->SetMaxValue(7);
    Edit->SetValue(500);
    EXPECT_EQ(Edit->Text(), "500") << "equal limits do not clamp";
    Edit->SetText("abc");
    // With equal limits, text that is not a number reads as MinValue, 7 here.
    EXPECT_EQ(Edit->Value(), 7);

    Edit->SetSpinType(sptFloat);
    Edit->SetMinFloatValue(5.5);
    Edit->SetMaxFloatValue(10);
    Edit->SetText("x");
    EXPECT_EQ(Edit->FloatValue(), 5.5) << "an unparsable text reads as the float minimum";
    Edit->SetPrecision(2);
    Put("6");
    // With precision 2, Up steps by 0.1 ("6" to "6.10") and PageUp steps by 1 ("7.10"). Five more
    // PageUps would reach 12.10, but the value stops at the float maximum, "10.00".
    uitest::PressKey(VK_UP);
    EXPECT_EQ(Edit->Text(), "6.10");
    uitest::PressKey(VK_PRIOR);
    EXPECT_EQ(Edit->Text(), "7.10");
    for (int I = 0; I < 5; ++I)
        uitest::PressKey(VK_PRIOR);
    EXPECT_EQ(Edit->Text(), "10.00");
    uitest::PressKey(VK_DOWN);
    EXPECT_EQ(Edit->Text(), "9.90");

    // A read-only edit ignores the step and beeps once. Records are cleared just before, so only
    // this beep is counted.
    Edit->SetReadOnly(true);
    uitest::ClearRecords();
    uitest::PressKey(VK_UP);
    EXPECT_EQ(Edit->Text(), "9.90");
    EXPECT_EQ(uitest::Beeps().size(), 1u);
}

// Without limits the value stops at the ends of the range of Integer; a number written beyond
// them reads as the nearest end.
TEST_F(SpinEditTest, UnlimitedIntegersStopAtTheEndsOfTheirRange)
{
    // Setting both limits to 0 leaves the value unlimited, so only the range of Integer applies.
    Edit->SetMinValue(0);
    Edit->SetMaxValue(0);
    struct Case {
        const char* Text;
        UINT Key;
        const char* After;
    } Cases[] = {
        {"2147483647", VK_UP, "2147483647"},
        {"2147483646", VK_UP, "2147483647"},
        {"-2147483648", VK_DOWN, "-2147483648"},
        {"99999999999999", VK_UP, "2147483647"},
        {"-99999999999999", VK_DOWN, "-2147483648"},
        {"99999999999999999999999", VK_DOWN, "2147483646"},
        {"12", VK_UP, "13"},
    };
    for (const Case& C : Cases) {
        Put(C.Text);
        uitest::PressKey(C.Key);
        EXPECT_EQ(Edit->Text(), C.After) << C.Text;
    }
    // 2147483000+1000 would pass 2147483647, and the step stops at that end instead.
    Edit->SetIncrement(1000);
    Put("2147483000");
    uitest::PressKey(VK_PRIOR);
    EXPECT_EQ(Edit->Text(), "2147483647");
    Edit->SetText("99999999999999");
    EXPECT_EQ(Edit->Value(), 2147483647);
    Edit->SetText("12abc");
    EXPECT_EQ(Edit->Value(), 0) << "not a number at all: MinValue";
}

// Dates stop at 1 January of year 1 and 31 December 9999 in every field.
TEST_F(SpinEditTest, DatesStopAtTheEndsOfTheCalendar)
{
    // In dd/MM/yyyy, caret 0 is in the day, 4 in the month and 8 in the year. The last two rows
    // show that only the stepped field stops at the end: day 30 goes to 31, and month 11 goes to
    // 12 with the day kept at 15.
    Edit->SetSpinType(sptDate);
    struct Case {
        const char* Text;
        Integer Caret;
        UINT Key;
        Word Y, M, D; // the date after the step
    } Cases[] = {
        {"31/12/9999", 0, VK_UP, 9999, 12, 31}, {"31/12/9999", 4, VK_UP, 9999, 12, 31},
        {"31/12/9999", 8, VK_UP, 9999, 12, 31}, {"01/01/0001", 0, VK_DOWN, 1, 1, 1},
        {"01/01/0001", 4, VK_DOWN, 1, 1, 1},    {"01/01/0001", 8, VK_DOWN, 1, 1, 1},
        {"30/12/9999", 0, VK_UP, 9999, 12, 31}, {"15/11/9999", 4, VK_UP, 9999, 12, 15},

    };
    for (const Case& C : Cases) {
        Put(C.Text, C.Caret);
        uitest::PressKey(C.Key);
        EXPECT_EQ(Edit->DateValue(), EncodeDate(C.Y, C.M, C.D))
            << C.Text << " caret " << C.Caret << ": " << Edit->Text();
    }
}

// The field under the caret is stepped in each field order the format gives. After the step the
// caret is back at its old position.
TEST_F(SpinEditTest, DatesStepTheFieldUnderTheCaretInEveryFieldOrder)
{
    Edit->SetSpinType(sptDate);
    struct Case {
        const char* Format;
        const char* Text;
        Integer Caret;
        int Sign;
        const char* After;
    } Cases[] = {
        {"dd/MM/yyyy", "15/03/2024", 0, 1, "16/03/2024"},  {"dd/MM/yyyy", "15/03/2024", 4, 1, "15/04/2024"},
        {"dd/MM/yyyy", "15/03/2024", 8, -1, "15/03/2023"}, {"M/d/yyyy", "3/15/2024", 0, 1, "4/15/2024"},
        {"M/d/yyyy", "3/15/2024", 3, 1, "3/16/2024"},      {"yyyy/M/d", "2024/3/15", 1, 1, "2025/3/15"},
        {"yyyy/M/d", "2024/3/15", 5, 1, "2024/4/15"},      {"yyyy/M/d", "2024/3/15", 8, -1, "2024/3/14"},
        {"dd/MM/yyyy", "29/02/2024", 8, 1, "28/02/2025"}, // no 29 February in 2025
        {"dd/MM/yyyy", "31/01/2024", 4, 1, "29/02/2024"},
    };
    for (const Case& C : Cases) {
        ShortDateFormat = C.Format;
        Put(C.Text, C.Caret);
        uitest::PressKey(C.Sign > 0 ? VK_UP : VK_DOWN);
        EXPECT_EQ(Edit->Text(), C.After) << C.Format << " " << C.Text << " caret " << C.Caret;
        EXPECT_EQ(Edit->SelStart(), C.Caret) << "the caret stays in its field";
    }
    // The last format in the table was day-first, so MonthFirst is false.
    EXPECT_TRUE(Edit->MonthFirst() == false);

    Edit->SetText("0");
    // "0" reads as the current moment. The one-second margin allows for clock granularity between
    // the read of Now and the read of DateValue.
    const TDateTime Before = Now();
    EXPECT_GE(Edit->DateValue(), Before - 1.0 / 86400);
    Edit->SetMinDateValue(EncodeDate(2000, 1, 1));
    Edit->SetMaxDateValue(EncodeDate(2001, 1, 1));
    // Once date limits are set, unreadable text reads as the minimum date.
    Edit->SetText("nonsense");
    EXPECT_EQ(Edit->DateValue(), EncodeDate(2000, 1, 1));
}

// Caret 0 steps hours, 3 steps minutes and 6 steps seconds, and steps wrap at midnight. An hour
// step of 25 from 1:00 lands on 2:00 (26 mod 24), and 48 hours down returns to 1:00. Seconds carry
// into minutes, so 1:00:59 becomes 1:01:00.
TEST_F(SpinEditTest, TimesWrapAroundMidnight)
{
    Edit->SetSpinType(sptTime);
    struct Case {
        const char* Text;
        Integer Caret;
        int Sign;
        Integer Hours;
        const char* After;
    } Cases[] = {
        {"23:30:00", 0, 1, 1, "0:30:00"},  {"0:30:00", 0, -1, 1, "23:30:00"},
        {"1:00:00", 0, -1, 1, "0:00:00"},  {"1:00:00", 3, 1, 1, "1:01:00"},
        {"1:00:59", 6, 1, 1, "1:01:00"},   {"1:00:00", 0, 1, 25, "2:00:00"},
        {"1:00:00", 0, -1, 48, "1:00:00"},
    };
    for (const Case& C : Cases) {
        Edit->SetIncrementHours(C.Hours);
        Put(C.Text, C.Caret);
        uitest::PressKey(C.Sign > 0 ? VK_UP : VK_DOWN);
        EXPECT_EQ(Edit->Text(), C.After) << C.Text << " caret " << C.Caret << " step " << C.Hours;
    }
    // A 90-minute step from the minute field carries into the hour: 1:00:00 becomes 2:30:00.
    Edit->SetIncrementMinutes(90);
    Put("1:00:00", 3);
    uitest::PressKey(VK_UP);
    EXPECT_EQ(Edit->Text(), "2:30:00");
    // Without seconds the text keeps hour and minute only, so 7:05:00 shows as "7:05".
    Edit->SetShowSeconds(false);
    Edit->SetTimeValue(EncodeTime(7, 5, 0, 0));
    EXPECT_EQ(Edit->Text(), "7:05");
}

// Holding the arrow steps nothing on the press. The first repeat comes at 400 ms (value 1), then
// one more every 100 ms: 2 at 500 ms and 5 at 800 ms. The release adds one more step, giving 6.
TEST_F(SpinEditTest, HeldArrowRepeatsAfter400ThenEvery100Milliseconds)
{
    Put("0");
    TVadSpinButton* Pair = Edit->Spinner();
    TVadTimerSpeedButton* Up = Pair->UpArrow();
    const Integer X = Up->Left() + Up->Width() / 2, Y = Up->Top() + Up->Height() / 2;
    uitest::MouseDown(Pair->Handle(), X, Y);
    EXPECT_EQ(Edit->Value(), 0) << "the click comes on release";
    uitest::AdvanceTime(399);
    EXPECT_EQ(Edit->Value(), 0);
    uitest::AdvanceTime(1);
    EXPECT_EQ(Edit->Value(), 1);
    uitest::AdvanceTime(99);
    EXPECT_EQ(Edit->Value(), 1);
    uitest::AdvanceTime(1);
    EXPECT_EQ(Edit->Value(), 2);
    uitest::AdvanceTime(300);
    EXPECT_EQ(Edit->Value(), 5);
    uitest::MouseUp(Pair->Handle(), X, Y);
    EXPECT_EQ(Edit->Value(), 6) << "and the release clicks once more";
    uitest::AdvanceTime(1000);
    EXPECT_EQ(Edit->Value(), 6) << "no repeat after the release";

    // Dragged off the arrow: the timer runs on but clicks nothing; the release outside no click.
    TVadTimerSpeedButton* Down = Pair->DownArrow();
    const Integer DY = Down->Top() + Down->Height() / 2;
    uitest::MouseDown(Pair->Handle(), X, DY);
    // The press is on the down arrow, then the mouse moves 60 pixels aside. One second of timer
    // ticks and the release outside leave the value at 6.
    uitest::MoveMouse(Pair->Handle(), X + 60, DY);
    uitest::AdvanceTime(1000);
    uitest::MouseUp(Pair->Handle(), X + 60, DY);
    EXPECT_EQ(Edit->Value(), 6);
    EXPECT_EQ(GetFocus(), Edit->Handle()) << "pressing an arrow keeps the focus in the edit";
}

TEST_F(SpinEditTest, LeavingClampsOnlyWhatIsOutOfRangeAndPasteIsFiltered)
{
    // Leaving the field keeps "007" as written because it is in range. "500" is above the default
    // maximum and is clamped to "100".
    Put("007");
    Other->SetFocus();
    uitest::PumpUntilIdle();
    EXPECT_EQ(Edit->Text(), "007") << "an in-range text keeps its form";
    Edit->SetText("500");
    // The focus is given back and taken away again so that the edit is left once more and its exit
    // check runs on "500".
    Edit->SetFocus();
    Other->SetFocus();
    uitest::PumpUntilIdle();
    EXPECT_EQ(Edit->Text(), "100");

    Edit->SetFocus();
    uitest::PumpUntilIdle();
    // Pastes go in at the caret, at the end of "12". Letters from the clipboard are refused on
    // both Ctrl+V and WM_PASTE, digits are inserted, and with the editor disabled nothing is
    // pasted.
    Put("12", 2);
    Clipboard()->SetAsText("ab");
    uitest::PressKey('V', uitest::ksCtrl);
    SendMessage(Edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(Edit->Text(), "12");
    Clipboard()->SetAsText("34");
    SendMessage(Edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(Edit->Text(), "1234");
    Edit->SetEditorEnabled(false);
    Clipboard()->SetAsText("5");
    SendMessage(Edit->Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(Edit->Text(), "1234");

    // With ReturnIsTab set, Enter moves the focus to the next control, Other.
    Edit->SetReturnIsTab(true);
    uitest::PressKey(VK_RETURN);
    EXPECT_EQ(GetFocus(), Other->Handle()) << "Enter moves on like Tab";
}

TEST_F(SpinEditTest, ArrowLooksIdleHotPressed)
{
    // Under the built-in theme, the pixel near the up arrow's top-left corner must differ between
    // idle, hot and pressed. Moving the mouse to the far corner of the form first makes sure the
    // arrow is not hot when the idle pixel is read.
    VadXPVS().Initialize();
    SetBuiltInThemeActive(true);
    Edit->SetIsWinXP(true);
    TVadSpinButton* Pair = Edit->Spinner();
    TVadTimerSpeedButton* Up = Pair->UpArrow();
    const Integer X = Up->Left() + 2, Y = Up->Top() + 2;
    uitest::MoveMouse(Form->Handle(), 200, 100);
    Pair->Invalidate();
    uitest::PumpUntilIdle();
    const COLORREF Idle = uitest::PixelAt(Pair->Handle(), X, Y);
    uitest::MoveMouse(Pair->Handle(), X, Y);
    EXPECT_TRUE(Up->Hot());
    const COLORREF Hot = uitest::PixelAt(Pair->Handle(), X, Y);
    uitest::MouseDown(Pair->Handle(), X, Y);
    const COLORREF Pressed = uitest::PixelAt(Pair->Handle(), X, Y);
    uitest::MouseUp(Pair->Handle(), X, Y);
    EXPECT_NE(Idle, Hot);
    EXPECT_NE(Hot, Pressed);
    EXPECT_NE(Idle, Pressed);
    SetBuiltInThemeActive(false);

    // Classic: the pressed arrow is drawn sunken, so its top-left pixel darkens.
    Edit->SetIsWinXP(false);
    uitest::MoveMouse(Form->Handle(), 200, 100);
    Pair->Invalidate();
    uitest::PumpUntilIdle();
    const COLORREF ClassicIdle = uitest::PixelAt(Pair->Handle(), Up->Left() + 1, Up->Top() + 1);
    uitest::MouseDown(Pair->Handle(), X, Y);
    const COLORREF ClassicPressed = uitest::PixelAt(Pair->Handle(), Up->Left() + 1, Up->Top() + 1);
    uitest::MouseUp(Pair->Handle(), X, Y);
    EXPECT_NE(ClassicIdle, ClassicPressed);
}

// The classic arrows sit in the middle of their buttons: the black triangle's box is centred in
// each button, whole (seven pixels wide at its base, four rows high), in every size of the pair.
TEST_F(SpinEditTest, ClassicArrowsAreCentredInTheirButtons)
{
    // At each height, the test collects the box of pure black pixels inside each arrow button. The
    // starting values 1000 and -1 leave Right below Left when no black pixel is found, which the
    // ASSERT reports. Setting the SPIN_PNG variable also saves the pair as a PNG, with the height
    // appended to the path.
    Edit->SetIsWinXP(false);
    TVadSpinButton* Pair = Edit->Spinner();
    for (Integer Height : {24, 40}) {
        Edit->SetHeight(Height);
        uitest::MoveMouse(Form->Handle(), 200, 100);
        Pair->Invalidate();
        uitest::PumpUntilIdle();
        if (std::getenv("SPIN_PNG"))
            uitest::SaveWindowPng(Pair->Handle(), std::getenv("SPIN_PNG") + std::to_string(Height) + ".png");
        for (TVadTimerSpeedButton* Arrow : {Pair->UpArrow(), Pair->DownArrow()}) {
            Integer Left = 1000, Right = -1, Top = 1000, Bottom = -1;
            for (Integer Y = Arrow->Top(); Y < Arrow->Top() + Arrow->Height(); ++Y)
                for (Integer X = Arrow->Left(); X < Arrow->Left() + Arrow->Width(); ++X)
                    if (uitest::PixelAt(Pair->Handle(), X, Y) == RGB(0, 0, 0)) {
                        Left = std::min(Left, X), Right = std::max(Right, X);
                        Top = std::min(Top, Y), Bottom = std::max(Bottom, Y);
                    }
            const char* Which = Arrow == Pair->UpArrow() ? "up" : "down";
            ASSERT_GE(Right, Left) << Which << " arrow not drawn";
            EXPECT_EQ(7, Right - Left + 1) << Which;
            EXPECT_EQ(4, Bottom - Top + 1) << Which;
            // Pixel columns run from Left to Left+Width-1, so the centre is Left+(Width-1)/2. For
            // example, a width of 15 puts the centre at Left+7, and a seven-wide box from Left+4
            // to Left+10 matches it exactly. The box may be off by up to one pixel across and 1.5
            // down.
            const double Mid = Arrow->Left() + (Arrow->Width() - 1) / 2.0;
            EXPECT_NEAR(Mid, (Left + Right) / 2.0, 1.0) << Which << " at height " << Height;
            const double MidY = Arrow->Top() + (Arrow->Height() - 1) / 2.0;
            EXPECT_NEAR(MidY, (Top + Bottom) / 2.0, 1.5) << Which << " at height " << Height;
        }
    }
}

} // namespace
