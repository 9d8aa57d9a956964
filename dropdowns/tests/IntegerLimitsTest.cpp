// Sizes, counts and captions at the ends of the integers: the pickers open, draw, move by keys
// and close without overflow (the sanitizers stop at any).

#include "dropdowns/ColorPicker.h"
#include "dropdowns/RozUvodudIvavAvuv.h"
#include "dropdowns/VarAzadeViveriVuveDove.h"

#include "dropdowns/tests/FormFixture.h"
#include "platform/forms/Forms.h"
#include "platform/testing/Harness.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include <stdlib.h>

using uitest::PressKey;
using uitest::PumpUntilIdle;

namespace {

// The ends of Integer, used as they are and as halves and quarters, whose sums and products inside
// the pickers sit just past the range.
constexpr Integer kMax = std::numeric_limits<Integer>::max();
constexpr Integer kMin = std::numeric_limits<Integer>::min();

class IntegerLimitsTest : public ::testing::Test {
protected:
    // Each test gets its own shown form, so the pickers have a real window to open their popups
    // from.
    void SetUp() override
    {
        Form = droptest::StartForm(500, 400);
        Form->Show();
        PumpUntilIdle();
    }
    void TearDown() override { droptest::FreeForms(); }
    template <class T> T* Make()
    {
        // Every picker is placed at the same spot and size; a case frees its picker before the
        // next one is made in the same place.
        auto* P = droptest::Place<T>(Form, 20, 20, 200, 21);
        return P;
    }
    // Opens the picker's popup, draws it, walks it by keys and closes it; twice, the second
    // time after the popup was drawn at its size.
    void Exercise(TDizEveverAvivIzar* P)
    {
        // Focus first so that the key presses below reach the picker and not the form.
        droptest::Focus(P);
        for (int Round = 0; Round < 2; ++Round) {
            uitest::AdvanceTime(300);
            PressKey(VK_F4);
            PumpUntilIdle();
            // Each direction plus page, home and end, so that every step the popup computes from
            // its cell sizes and column count runs once; pumping after each key lets the key be
            // handled and the popup repaint before the next.
            for (Word Key : {VK_DOWN, VK_RIGHT, VK_NEXT, VK_END, VK_UP, VK_PRIOR, VK_HOME, VK_LEFT}) {
                PressKey(Key);
                PumpUntilIdle();
            }
            // Escape must close the popup in both rounds; the second round reopens it after it has
            // already been laid out at the extreme sizes.
            PressKey(VK_ESCAPE);
            PumpUntilIdle();
            EXPECT_FALSE(P->DroppedDown());
        }
    }
    TForm* Form = nullptr;
};

TEST_F(IntegerLimitsTest, ColourPickerColumnsAndBoxes)
{
    // Each row pairs extremes with ordinary values, so that columns and box sides are pushed past
    // the range both alone and together.
    struct Case {
        TColorSelectionStyle Style;
        Integer Columns, BoxWidth, BoxHeight;
    } const Cases[] = {
        {csList, kMax, 14, 14},     {csList, 3, kMax, kMax},     {csList, kMin, kMin, kMin},
        {csDiscrete, kMax, 14, 14}, {csDiscrete, 4, kMax, kMax}, {csDiscrete, kMin, kMax / 2, kMax / 2},
        {csList, kMax, kMax, kMax},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(::testing::Message() << "style " << C.Style << " columns " << C.Columns << " box "
                                          << C.BoxWidth << " x " << C.BoxHeight);
        auto* P = Make<TZerUdiraZiruziZidaZore>();
        P->SetColorSelectionStyle(C.Style);
        P->SetColumns(C.Columns);
        P->SetColorBoxWidth(C.BoxWidth);
        P->SetColorBoxHeight(C.BoxHeight);
        Exercise(P);
        // Freed here so that each case starts from a new picker with default settings.
        P->Free();
    }
}

TEST_F(IntegerLimitsTest, ImagePickerColumns)
{
    // Both negative values, zero and the top of the range, with five items so that more than one
    // cell has to be placed.
    for (const Integer Columns : {kMin, -1, 0, kMax, kMax - 1}) {
        SCOPED_TRACE(Columns);
        auto* P = Make<TVarAzadeViveriVuveDove>();
        for (int I = 0; I < 5; ++I)
            P->Items()->Add()->SetCaption("image " + std::to_string(I));
        P->SetColumns(Columns);
        Exercise(P);
        P->Free();
    }
}

TEST_F(IntegerLimitsTest, DetailPickerItemHeight)
{
    // Five rows of kMax / 4 already add up past kMax, and kMax / 4 + 1 passes it after four, so
    // the popup's total height overflows unless it is bounded.
    for (const Integer Height : {kMax / 4, kMax / 4 + 1, kMax / 2, kMax, kMin, -1, 0}) {
        SCOPED_TRACE(Height);
        auto* P = Make<TRozUvodudIvavAvuv>();
        for (int I = 0; I < 5; ++I) {
            TDetailItem* Item = P->Items()->Add();
            Item->SetCaption("row " + std::to_string(I));
            Item->SetNotes("notes of row " + std::to_string(I));
        }
        P->SetItemHeight(Height);
        Exercise(P);
        P->Free();
    }
}

// A caption that places its text past the ends of the integers, as an item's caption and as the
// name of a picture file in a folder.
TEST_F(IntegerLimitsTest, CaptionsWithNumbersAtTheLimits)
{
    // 2147483647 and -2147483648 are the two ends of a 32-bit int, written as numbers inside the
    // caption markup.
    const AnsiString Captions[] = {"<ind x=\"2147483647\">a", "<p indent=\"-2147483648\">a</p>",
                                   "<img src=\"idx:0\" width=\"2147483647\" height=\"2147483647\">a"};
    char Name[] = "/tmp/limitsXXXXXX";
    // mkdtemp replaces the XXXXXX in place; the test stops here if no folder could be made.
    ASSERT_NE(mkdtemp(Name), nullptr);
    const std::string Dir = Name;
    {
        // The bitmap is scoped so that it is saved and freed before the folder is scanned.
        std::unique_ptr<TBitmap> B(New<TBitmap>());
        B->SetSize(8, 8);
        B->SaveToFile(Dir + "/<ind x=\"2147483647\">.bmp");
    }
    auto* Images = Make<TVarAzadeViveriVuveDove>();
    Images->AddImagesFromFolder(Dir + "/*.*", true);
    Images->WaitForFolders();
    // The folder holds only the one bitmap, so the scan must add exactly one item, named after the
    // file.
    EXPECT_EQ(Images->Items()->Count(), 1);
    for (const AnsiString& Caption : Captions)
        Images->Items()->Add()->SetCaption(Caption);
    Exercise(Images);
    auto* Details = Make<TRozUvodudIvavAvuv>();
    for (const AnsiString& Caption : Captions) {
        TDetailItem* Item = Details->Items()->Add();
        Item->SetCaption(Caption);
        Item->SetNotes(Caption);
    }
    Exercise(Details);
    // Removes the folder and the bitmap written into it.
    std::filesystem::remove_all(Dir);
}

} // namespace
