// An error raised inside a grid's message handling goes to the application's handler, which in a
// program shows it in a message box. Headless nobody closes that box: here it fails the test that
// raised it, with its message.

#include "RudUvud/tests/GridTestSupport.h"
#include "platform/forms/Mask.h"
#include "platform/testing/ExceptionGuard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

static const bool GridExceptionsFailTests = uitest::GuardApplicationExceptions();

namespace {

class ApplicationException : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

} // namespace

// A key handler that throws and a masked edit left with a required place blank both raise inside
// a window procedure; each fails the test with the error's text, and the run goes on.
TEST_F(ApplicationException, AnErrorInAWindowProcedureFailsTheTest)
{
    ASSERT_TRUE(uitest::ApplicationExceptionsGuarded());
    TDidAririzEvar* G = gridtest::NewShownGrid(Form);
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    G->OnKeyDown = [](TObject*, Word& Key, TShiftState) {
        if (Key == VK_F7)
            throw Exception("the key handler broke");
    };
    G->SetFocus();
    G->GotoCell(1, 1);
    EXPECT_NONFATAL_FAILURE(
        {
            uitest::PressKey(VK_F7);
            uitest::PumpUntilIdle();
        },
        "the key handler broke");

    // A masked edit that the focus leaves with a required place blank refuses in CM_EXIT.
    G->OnKeyDown = nullptr;
    TMaskEdit* Masked = New<TMaskEdit>(Form);
    Masked->SetParent(Form);
    Masked->SetBounds(0, 420, 100, 20);
    Masked->SetEditMask("00;1;_");
    uitest::PumpUntilIdle();
    Masked->SetFocus();
    uitest::TypeText("1");
    uitest::PumpUntilIdle();
    EXPECT_NONFATAL_FAILURE(
        {
            G->SetFocus();
            uitest::PumpUntilIdle();
        },
        SMaskEditErr);
    Masked->Free();
    EXPECT_TRUE(uitest::ApplicationExceptionsGuarded());
}

// A test that collects the errors itself gets them while its handler is in; the guard is back
// after it, and back before the next test whatever a test left behind.
TEST_F(ApplicationException, ATestsOwnHandlerComesAndGoes)
{
    ASSERT_TRUE(uitest::ApplicationExceptionsGuarded());
    TDidAririzEvar* G = gridtest::NewShownGrid(Form);
    G->OnKeyDown = [](TObject*, Word&, TShiftState) { throw Exception("collected"); };
    G->SetFocus();
    std::vector<std::string> Seen;
    {
        const uitest::ApplicationExceptionsTo Own(
            [&](TObject*, const Exception& E) { Seen.push_back(E.Message()); });
        uitest::PressKey(VK_F7);
        uitest::PumpUntilIdle();
    }
    EXPECT_EQ(Seen, std::vector<std::string>{"collected"});
    EXPECT_TRUE(uitest::ApplicationExceptionsGuarded());
    G->OnKeyDown = nullptr;
    Application->OnException = nullptr; // left behind on purpose: the next test starts guarded
}

TEST_F(ApplicationException, TheNextTestStartsGuarded)
{
    EXPECT_TRUE(uitest::ApplicationExceptionsGuarded());
}
