/*
 * Tests the prize-draw program end to end by pressing keys, typing text and advancing a simulated
 * clock. Then queues steps that run once Application->Run starts pumping. Inside attaches checks
 * to the modal window the next key opens. Answered returns the text of the message an action
 * raised. The long test follows one run through the main window, the options window, the board and
 * the exit prompt. The short tests cover a second copy, a failed database open and the help key
 * with and without a manual to open.
 */
#include "AppTestSupport.h"

#include "app/LotteryForm.h"
#include "app/MainForm.h"
#include "app/SelectOptionForm.h"

#include "platform/rtl/Random.h"
#include "platform/win/Backend.h"
#include "platform/win/Colors.h"

using uitest::AdvanceTime;
using uitest::PixelAt;
using uitest::PressKey;
using uitest::PumpUntilIdle;
using uitest::SaveWindowPng;

namespace {

// Counts the grid cells whose text equals Text across every row and column; each match adds a
// bool, so 1 or 0.
int CountCells(TLotteryForm* B, const AnsiString& Text)
{
    int N = 0;
    for (Integer R = 0; R < B->grid->RowCount(); ++R)
        for (Integer C = 0; C < B->grid->ColCount(); ++C)
            N += B->grid->Cells(C, R) == Text;
    return N;
}

// Where a test saves what a window shows: the test's own folder (TestDirectory.h).
std::string Snapshot(const std::string& Name)
{
    return (TestDirectory() / Name).string();
}

} // namespace

// A whole run of the program: no prizes, prizes, the options window with bad entries, a board,
// every draw to the last person, and the exit.
TEST_F(AppTest, WholeDrawRunsFromTheKeyboard)
{
    TMainForm* Main = nullptr;
    Application->CreateForm(Main);
    // Pen and Cup get their ids in the second step; they are declared here so the board step can
    // compare the drawn outcomes against them.
    TPrizeId Pen = 0, Cup = 0;
    // This is still empty when the step below captures it, but step bodies only run inside
    // Application->Run, and by then it has been assigned.
    std::function<void()> OptionsWindow;

    Then([&] {
        ASSERT_TRUE(Store->IsOpen());
        RandSeed = 20261210; // the window seeded from the clock; the test fixes the sequence
        EXPECT_EQ(Main->ClientWidth(), 788);
        EXPECT_EQ(Main->ClientHeight(), 511);
        EXPECT_EQ(Main->Caption(), "Prize Draw Software");
        EXPECT_EQ(Main->recordButton->Caption(), "Draw F3");
        EXPECT_TRUE(Main->recordButton->Focused()) << "the draw button is first in tab order";
        EXPECT_TRUE(SaveWindowPng(Main->Handle(), Snapshot("drawmere-main.png")));
        EXPECT_EQ(PixelAt(Main->categoryButton->Handle(), 100, 1), ColorToRGB(0xB9E7FF))
            << "the buttons' inner edge in the scheme's light colour";
        // With no prizes stored, F3 only shows this message; the options window must not open.
        EXPECT_EQ(Answered([] { PressKey(VK_F3); }),
                  "No prize, press [Prize] to set the prize and quantity.");
        EXPECT_EQ(Active<TSelectOptionForm>(), nullptr);
    });
    Then([&] {
        // The stored units add up to 3 (Pen 2, Cup 1), which the options window shows as its
        // read-only quantity.
        Pen = Store->AddPrize("Pen", 2);
        Cup = Store->AddPrize("Cup", 1);
        Inside(OptionsWindow);
        PressKey(VK_F3); // opens the options window
    });
    OptionsWindow = [&] {
        auto* O = Active<TSelectOptionForm>();
        ASSERT_NE(O, nullptr);
        EXPECT_EQ(O->Caption(), "Option Record");
        EXPECT_EQ(O->quantity->Text(), "3");
        EXPECT_TRUE(O->quantity->ReadOnly());
        EXPECT_EQ(O->person->Text(), "");
        EXPECT_EQ(O->row->Text(), "5");
        EXPECT_EQ(O->col->Text(), "5");
        EXPECT_EQ(O->noReward->Text(), "No prize");
        EXPECT_TRUE(O->showGift->Checked());
        EXPECT_TRUE(SaveWindowPng(O->Handle(), Snapshot("drawmere-options.png")));

        struct Case {
            const char *Person, *Row, *Col;
            const char* Message;
            TZelEdit* Focus;
        };
        // Every case must leave the window open with the message shown and focus on the named box.
        // Row is judged before column, so "-5" x "-5" reports the row. 2000000000 and 70000 are
        // rejected as out of range. 1 x 3 = 3 is not greater than the 3 units, so it fails, with
        // focus on row. Blanks around the numbers still parse and reach the product check.
        const Case Cases[] = {
            {"", "2", "3", "Please enter person.", O->person},
            {"0", "2", "3", "Please enter person.", O->person},
            {"-3", "2", "3", "Please enter person.", O->person},
            {"abc", "2", "3", "Please enter person.", O->person},
            {"2000000000", "2", "3", "Please enter person.", O->person},
            {"3", "x", "3", "Please enter person.", O->person},
            {"x3", "2", "3", "Please enter person.", O->person}, // no hexadecimal
            {"$3", "2", "3", "Please enter person.", O->person},
            {"3", "0x2", "3", "Please enter person.", O->person},
            {"3", "0", "3", "Please enter row.", O->row},
            {"3", "-5", "-5", "Please enter row.", O->row},
            {"3", "2", "0", "Please enter column.", O->col},
            {"3", "70000", "70000", "Please enter row.", O->row},
            {"3", "1", "3", "RowXColumn=3 must be greater than prize quantity.", O->row},
            {"3", "1", "2", "RowXColumn=2 must be greater than prize quantity.", O->row},
            {" 3 ", "1 ", " 2", "RowXColumn=2 must be greater than prize quantity.", O->row}, // blanks around
        };
        for (const Case& C : Cases) {
            O->person->SetText(C.Person);
            O->row->SetText(C.Row);
            O->col->SetText(C.Col);
            EXPECT_EQ(Answered([] { PressKey(VK_F4); }), C.Message)
                << C.Person << " " << C.Row << "x" << C.Col;
            EXPECT_EQ(O->ActiveControl(), C.Focus) << C.Person << " " << C.Row << "x" << C.Col;
            EXPECT_EQ(Active<TSelectOptionForm>(), O) << "the window stays open";
        }
        // The entries typed: entering a box selects its text, Enter goes on to the next box.
        O->row->SetText("9");
        O->person->SetFocus();
        uitest::TypeText("3");
        PressKey(VK_RETURN);
        EXPECT_EQ(O->ActiveControl(), O->showGift);
        O->row->SetFocus();
        uitest::TypeText("2");
        PressKey(VK_RETURN);
        EXPECT_EQ(O->ActiveControl(), O->col);
        uitest::TypeText("3");
        EXPECT_EQ(O->person->Text(), "3");
        EXPECT_EQ(O->row->Text(), "2");
        EXPECT_EQ(O->col->Text(), "3");
        // 2 x 3 = 6 cells is greater than 3 units, so the board opens.
        PressKey(VK_F4); // starts: the board opens
    };
    Then([&] {
        auto* B = Active<TLotteryForm>();
        ASSERT_NE(B, nullptr);
        EXPECT_EQ(B->Caption(), "Prize Draw");
        EXPECT_EQ(B->BoundsRect(), Screen->WorkAreaRect()) << "maximized";
        ASSERT_EQ(B->grid->RowCount(), 2);
        ASSERT_EQ(B->grid->ColCount(), 3);
        EXPECT_EQ(CountCells(B, "Pen"), 2);
        EXPECT_EQ(CountCells(B, "Cup"), 1);
        // Of the 6 cells, 3 hold prize units and the other 3 carry the no-prize text.
        EXPECT_EQ(CountCells(B, "No prize"), 3);
        EXPECT_EQ(B->grid->VisibleRowCount(), 2) << "the whole board is in view";
        EXPECT_EQ(B->grid->VisibleColCount(), 3);
        EXPECT_EQ(B->gift->Caption(), "Prize: 3");
        EXPECT_EQ(B->person->Caption(), "Person: 3");
        EXPECT_TRUE(B->showPanel->Visible());
        ASSERT_TRUE(Store->Committed.Options) << "starting commits the options";
        EXPECT_EQ(Store->Committed.Options->Person, 3);
        EXPECT_EQ(Store->Committed.Options->Row, 2);

        // One draw for each of the 3 persons; each F4 starts a draw and commits its result at
        // once.
        for (int Draw = 0; Draw < 3; ++Draw) {
            uitest::ClearRecords();
            const Integer PersonsBefore = Store->Committed.Options->Person;
            PressKey(VK_F4);
            // S is the number of steps the highlight still has to move; the landing time below is
            // derived from it.
            const Integer S = B->Board().StepsLeft();
            ASSERT_GE(S, 10);
            EXPECT_FALSE(B->exitAction->Enabled());
            EXPECT_FALSE(B->saveAction->Enabled());
            // The person count drops when the draw starts, not when the highlight lands.
            EXPECT_EQ(B->person->Caption(), "Person: " + std::to_string(2 - Draw));
            // Decided at the start, stored together: the won unit and the person.
            const TPrizeId Won = B->Board().Outcomes()[size_t(2 - Draw)];
            EXPECT_EQ(Store->Committed.Options->Person, PersonsBefore - 1);
            for (TPrizeId Id : {Pen, Cup}) {
                const Integer Was = Id == Pen ? 2 : 1;
                // The starting quantity minus the committed quantity is the number of units
                // already given out, so the won prize must show at least one.
                const Integer WonBefore = Was - Store->Find(Store->Committed, Id)->Quantity;
                EXPECT_GE(WonBefore, Id == Won ? 1 : 0);
            }
            // Escape is ignored while the highlight is still moving.
            PressKey(VK_ESCAPE);
            EXPECT_EQ(Active<TLotteryForm>(), B) << "no closing while the highlight runs";

            if (Draw == 0) {
                // Three steps of 50 ms put the highlight mid-run for the snapshot. Those 150 ms
                // are then taken off the remaining wait, so both branches stop 1 ms before the
                // landing.
                AdvanceTime(50 * 3);
                PumpUntilIdle();
                EXPECT_TRUE(SaveWindowPng(B->Handle(), Snapshot("drawmere-board.png")));
                const TRect R = B->grid->CellRect(B->Board().HighlightCol(), B->Board().HighlightRow());
                EXPECT_EQ(PixelAt(B->grid->Handle(), R.Left + 3, R.Top + 3), ColorToRGB(clHighlight));
                // For example, S = 10 gives 50 x 6 + 1750 = 2050 ms to landing; after the 150 ms
                // already spent, the wait is 1899 ms.
                AdvanceTime(50 * (S - 4) + 1750 - 150 - 1);
            } else {
                AdvanceTime(50 * (S - 4) + 1750 - 1);
            }
            EXPECT_FALSE(B->exitAction->Enabled()) << "1 ms before the landing";
            AdvanceTime(1);
            EXPECT_TRUE(B->exitAction->Enabled()) << "landed after 50 x (S - 4) + 1750 ms";
            // ClearRecords at the top of each draw resets the beep record, so the 5 beeps belong
            // to this draw.
            EXPECT_EQ(uitest::Beeps().size(), 5u);
            const Integer Col = B->Board().HighlightCol(), Row = B->Board().HighlightRow();
            EXPECT_EQ(B->Board().CellPrize(Col, Row), Won);
            EXPECT_EQ(B->grid->Cells(Col, Row), Won == Pen ? "Pen" : Won == Cup ? "Cup" : "No prize");
        }
        EXPECT_EQ(B->gift->Caption(), "Prize: 0");
        EXPECT_EQ(B->person->Caption(), "Person: 0");
        EXPECT_FALSE(B->saveAction->Enabled()) << "the last person finished the draw";
        EXPECT_TRUE(B->ZevButton1->Focused());
        EXPECT_EQ(Store->Committed.Options->Person, 0);
        EXPECT_EQ(Store->Find(Store->Committed, Pen)->Quantity, 0);
        EXPECT_EQ(Store->Find(Store->Committed, Cup)->Quantity, 0);
        // Take keeps the quantities the board opened with, while the stored quantities fall to
        // zero.
        EXPECT_EQ(Store->Committed.Take, (std::vector<Integer>{2, 1}))
            << "the quantities the board opened with";
        // With the draw finished, Escape now closes the board and the queue moves on.
        PressKey(VK_ESCAPE);
    });
    Then([&] {
        EXPECT_EQ(Active<TLotteryForm>(), nullptr);
        // Exit: No keeps the program, Yes ends it.
        EXPECT_EQ(Answered([] { PressKey(VK_F12); }, VK_ESCAPE), "Exit program?");
        EXPECT_TRUE(Main->Visible());
        // These checks run inside the second prompt; F4 there chooses Yes, which ends
        // Application->Run.
        Inside([&] {
            auto* M = Active<TYesNoForm>();
            ASSERT_NE(M, nullptr);
            EXPECT_EQ(M->ActiveControl(), M->NoButton) << "the focus starts on No";
            EXPECT_EQ(M->msg->Top(), 40);
            PressKey(VK_F4);
        });
        PressKey(VK_F12);
    });
    Application->Run();
    // An empty queue means every step was reached and run.
    EXPECT_TRUE(Steps.empty());
    EXPECT_FALSE(Store->IsOpen()) << "a confirmed exit commits and closes the database";
    EXPECT_FALSE(Main->Visible());
}

TEST_F(AppTest, SecondCopyIsRefusedWithoutTouchingTheDatabase)
{
    TMainForm* First = nullptr;
    Application->CreateForm(First);
    First->Show();
    PumpUntilIdle();
    ASSERT_TRUE(Store->IsOpen());
    // The commit count is taken here so the test can show that the second copy never committed
    // anything.
    const int Commits = Store->Commits;

    auto* Second = New<TMainForm>(Application);
    EXPECT_EQ(Answered([&] {
                  Second->Show();
                  PumpUntilIdle();
              }),
              "The database has been opened.");
    // The second copy shows the message and hides itself while the first stays open.
    EXPECT_FALSE(Second->Visible()) << "the second copy ends";
    EXPECT_EQ(Store->Commits, Commits) << "and never reached the database";
    EXPECT_TRUE(First->Visible());
    Second->Free();

    // Once the first copy has gone, a new one starts.
    First->Free();
    PumpUntilIdle();
    auto* Third = New<TMainForm>(Application);
    Third->Show();
    PumpUntilIdle();
    EXPECT_TRUE(Third->Visible());
}

TEST_F(AppTest, FailingOpenEndsWithItsMessage)
{
    // The store is made to fail its open, so showing the main window must report this and end.
    Store->OpenResult = TDrawStore::orFailed;
    auto* Main = New<TMainForm>(Application);
    EXPECT_EQ(Answered([&] {
                  Main->Show();
                  PumpUntilIdle();
              }),
              "Fail to open database.");
    EXPECT_FALSE(Main->Visible());
}

TEST_F(AppTest, HelpOpensTheManualOnlyWhenItExists)
{
    auto* Main = New<TMainForm>(Application);
    Main->Show();
    PumpUntilIdle();
    PressKey(VK_F1);
    // Without manual.doc in the working folder, F1 asks the shell to open nothing.
    EXPECT_TRUE(uitest::ShellOpens().empty());
    {
        // Creating an empty file is enough for F1 to find the manual.
        std::FILE* F = std::fopen("manual.doc", "w");
        std::fclose(F);
    }
    PressKey(VK_F1);
    ASSERT_EQ(uitest::ShellOpens().size(), 1u);
    // The manual is opened with a path relative to the working folder.
    EXPECT_EQ(uitest::ShellOpens()[0].Target, "./manual.doc");
    EXPECT_EQ(uitest::ShellOpens()[0].Verb, "open");
}

namespace {

// A desktop without a program that opens documents.
class TNoOpenerBackend : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    // Reporting false makes every shell open fail, as if no program could open documents.
    bool ShellOpen(const std::string&, const std::string&) override { return false; }
};

} // namespace

TEST_F(AppTest, HelpThatCannotOpenTheManualSaysSo)
{
    // The backend is swapped between two resets of the window layer, before any form exists, so
    // the main window is made on the new backend.
    ResetWindowLayer();
    InstallBackend(std::make_unique<TNoOpenerBackend>(TSize{1024, 768}));
    ResetWindowLayer();
    // The manual exists, so F1 tries to open it and hits the failing opener.
    std::fclose(std::fopen("manual.doc", "w"));
    auto* Main = New<TMainForm>(Application);
    Main->Show();
    PumpUntilIdle();
    EXPECT_EQ(Answered([] { PressKey(VK_F1); }), "Fail to open manual.doc.");
    // A failed open of the manual only shows a message; the main window stays visible.
    EXPECT_TRUE(Main->Visible()) << "the program goes on";
}
