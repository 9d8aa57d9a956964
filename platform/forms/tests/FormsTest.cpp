/*
 * Tests of the forms library that build forms with MakeForm and Add, drive them with synthetic
 * keys, mouse events, window messages and a virtual clock, and then check focus, event order,
 * layout, hints, painting, clipboard and scrolling. WhenIdle steps are queued before a call that
 * runs a message loop, such as ShowModal, MessageDlg, Run or a click that raises an error box, and
 * the expectations rely on them running inside that loop. AdvanceTime moves the virtual clock, so
 * timers and hint pauses fire without real waiting. Several tests read or assign state on the
 * global Application and Screen objects.
 */
#include "FormsTestSupport.h"

#include "platform/forms/Clipbrd.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/CommCtrl.h"

using uitest::AdvanceTime;
using uitest::Click;
using uitest::DoubleClick;
using uitest::Drag;
using uitest::ksAlt;
using uitest::ksCtrl;
using uitest::ksShift;
using uitest::MouseDown;
using uitest::MouseUp;
using uitest::MoveMouse;
using uitest::PixelAt;
using uitest::PressKey;
using uitest::PumpUntilIdle;
using uitest::SaveWindowPng;

// ---- Focus and tab order ------------------------------------------------------------------------

TEST_F(FormsTest, TabMovesFocusInTabOrderWithEnterAndExitEvents)
{
    TForm* F = MakeForm("Tabs");
    auto* A = Add<TTestBox>(F, "A", 10, 10, 60, 24);
    auto* Panel = Add<TTestPanel>(F, "Panel", 10, 50, 200, 60);
    auto* B = Add<TTestBox>(Panel, "B", 5, 5, 60, 24);
    auto* C = Add<TTestBox>(Panel, "C", 80, 5, 60, 24);
    auto* D = Add<TTestBox>(F, "D", 10, 130, 60, 24);
    auto* Off = Add<TTestBox>(F, "Off", 100, 130, 60, 24);
    Off->SetEnabled(false);
    // D comes first in the tab order of the form, C before B inside the panel.
    D->SetTabOrder(0);
    C->SetTabOrder(0);

    // Each box and the panel log their enter and exit events by name, so the whole order of focus
    // changes can be compared as one list, including the panel's own enter and exit as focus
    // passes into and out of its children.
    std::vector<std::string> Log;
    for (TTestBox* Box : {A, B, C, D, Off}) {
        Box->OnEnter = [&Log](TObject* S) { Log.push_back("enter " + static_cast<TControl*>(S)->Name()); };
        Box->OnExit = [&Log](TObject* S) { Log.push_back("exit " + static_cast<TControl*>(S)->Name()); };
    }
    Panel->OnEnter = [&Log](TObject*) { Log.push_back("enter Panel"); };
    Panel->OnExit = [&Log](TObject*) { Log.push_back("exit Panel"); };

    // The form's tab order is now D, A, Panel, then the disabled Off, and inside Panel it is C
    // then B. Focus starts on D, and the Tabs below walk D, A, C, B and back to D.
    F->Show();
    PumpUntilIdle();
    EXPECT_EQ(F->ActiveControl(), D) << "the first control in tab order gets the focus";
    EXPECT_TRUE(D->Focused());

    Log.clear();
    PressKey(VK_TAB);
    EXPECT_TRUE(A->Focused());
    PressKey(VK_TAB);
    EXPECT_TRUE(C->Focused()) << "the panel is passed through to its first child in tab order";
    PressKey(VK_TAB);
    EXPECT_TRUE(B->Focused());
    PressKey(VK_TAB);
    EXPECT_TRUE(D->Focused()) << "the disabled control is skipped and the order wraps";
    const std::vector<std::string> Expected = {"exit D", "enter A", "exit A", "enter Panel", "enter C",
                                               "exit C", "enter B", "exit B", "exit Panel",  "enter D"};
    EXPECT_EQ(Log, Expected);

    // From D, Shift+Tab wraps backwards to the last control in the order, which is B, the panel's
    // last child.
    PressKey(VK_TAB, ksShift);
    EXPECT_TRUE(B->Focused()) << "Shift+Tab goes backwards";
    EXPECT_EQ(Screen->ActiveControl(), B);

    // A hidden control leaves the order too; SetFocus on it is refused.
    A->SetVisible(false);
    // D is given the focus directly. With A hidden, Tab from D goes past A straight to C, the
    // panel's first child.
    D->SetFocus();
    PressKey(VK_TAB);
    EXPECT_TRUE(C->Focused());
    EXPECT_THROW(A->SetFocus(), EInvalidOperation);
    EXPECT_FALSE(Off->CanFocus());
}

TEST_F(FormsTest, NextDialogControlMovesTheFocusInTabOrderOrToTheGivenControl)
{
    TForm* F = MakeForm("Next control");
    auto* A = Add<TTestBox>(F, "A", 10, 10, 60, 24);
    auto* Panel = Add<TTestPanel>(F, "Panel", 10, 50, 200, 60);
    auto* B = Add<TTestBox>(Panel, "B", 5, 5, 60, 24);
    auto* C = Add<TTestBox>(F, "C", 10, 130, 60, 24);
    F->Show();
    PumpUntilIdle();
    ASSERT_TRUE(A->Focused());
    // Each step sends WM_NEXTDLGCTL. With LParam 0, a WParam of 0 moves to the next control and 1
    // moves to the previous one. With a nonzero LParam, WParam is taken as the window to focus,
    // and the null handle used here leaves the focus on B.
    const struct {
        WPARAM WParam;
        LPARAM LParam;
        TTestBox* Expected;
    } Steps[] = {
        {0, 0, B},            // next, into the panel
        {0, 0, C}, {0, 0, A}, // wraps
        {1, 0, C},            // previous, wrapping back
        {1, 0, B}, {0, 1, B}, // lParam set: wParam names the window, here none
    };
    for (const auto& Step : Steps) {
        SendMessage(F->Handle(), WM_NEXTDLGCTL, Step.WParam, Step.LParam);
        PumpUntilIdle();
        EXPECT_TRUE(Step.Expected->Focused()) << Step.Expected->Name();
        EXPECT_EQ(F->ActiveControl(), Step.Expected);
    }
    // LParam is 1 and WParam carries A's window handle, so the focus jumps from B straight to A.
    SendMessage(F->Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(A->Handle()), 1);
    EXPECT_TRUE(A->Focused());
    EXPECT_EQ(F->ActiveControl(), A);
}

TEST_F(FormsTest, ControlsAskingForTabGetItAsAKey)
{
    TForm* F = MakeForm("Want tab");
    auto* A = Add<TTestBox>(F, "A", 10, 10, 60, 24);
    auto* B = Add<TTestBox>(F, "B", 10, 50, 60, 24);
    // DLGC_WANTTAB makes A receive Tab both as a key down and as a typed character, instead of the
    // form using it to move the focus. Clearing DlgCode afterwards gives Tab back to focus
    // movement.
    A->DlgCode = DLGC_WANTTAB;
    F->Show();
    PumpUntilIdle();
    ASSERT_TRUE(A->Focused());
    PressKey(VK_TAB);
    EXPECT_TRUE(A->Focused());
    EXPECT_EQ(A->KeysDown, std::vector<Word>{VK_TAB});
    EXPECT_EQ(A->Typed, u"\t");
    A->DlgCode = 0;
    PressKey(VK_TAB);
    EXPECT_TRUE(B->Focused());
    EXPECT_TRUE(B->Typed.empty()) << "the Tab that moved the focus is not typed into the next control";
}

// ---- Keys ---------------------------------------------------------------------------------------------

TEST_F(FormsTest, KeyOrderIsShortcutThenDialogKeyThenPreviewThenControl)
{
    TForm* F = MakeForm("Keys");
    auto* Box = Add<TTestBox>(F, "Box", 10, 10, 60, 24);
    // Ctrl+S is bound through an action in the form's action list, and Saved counts the action's
    // runs.
    auto* List = New<TActionList>(F);
    auto* Save = New<TAction>(F);
    Save->SetActionList(List);
    Save->SetShortCut(TextToShortCut("Ctrl+S"));
    int Saved = 0;
    Save->OnExecute = [&](TObject*) { ++Saved; };

    std::vector<std::string> Log;
    // KeyPreview makes the form's OnKeyDown see each key before the focused control does, and
    // setting Key to 0 there stops the key from going any further.
    F->SetKeyPreview(true);
    F->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Log.push_back("form " + std::to_string(Key));
        if (Key == VK_F2)
            Key = 0; // the form eats F2
    };
    Box->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { Log.push_back("box " + std::to_string(Key)); };
    F->Show();
    PumpUntilIdle();

    // The shortcut is handled first: the action runs, and the key (83 is the character code of
    // 'S') never reaches the box's OnKeyDown.
    PressKey('S', ksCtrl);
    EXPECT_EQ(Saved, 1);
    EXPECT_TRUE(std::find(Log.begin(), Log.end(), "box 83") == Log.end())
        << "the shortcut never reaches the control";

    Log.clear();
    PressKey(VK_F2);
    PressKey(VK_F3);
    // 113 and 114 are VK_F2 and VK_F3. The form sees both keys, but only F3 reaches the box,
    // because the form zeroed F2.
    const std::vector<std::string> Expected = {"form 113", "form 114", "box 114"};
    EXPECT_EQ(Log, Expected);

    // A disabled action keeps its key from the control but does not run.
    Save->SetEnabled(false);
    Log.clear();
    PressKey('S', ksCtrl);
    EXPECT_EQ(Saved, 1);
    EXPECT_TRUE(std::find(Log.begin(), Log.end(), "box 83") == Log.end());
}

TEST_F(FormsTest, AcceleratorClicksTheControlWithTheUnderlinedLetter)
{
    TForm* F = MakeForm("Accel");
    auto* Go = Add<TTestBox>(F, "Go", 10, 10, 60, 24);
    // '&Go' underlines G, so Alt+G clicks this box. In the other caption '&&' stands for one
    // literal ampersand and makes no accelerator.
    Go->SetCaption("&Go");
    auto* Other = Add<TTestBox>(F, "Other", 10, 50, 60, 24);
    Other->SetCaption("Stop && go");
    int GoClicks = 0, OtherClicks = 0;
    Go->OnClick = [&](TObject*) { ++GoClicks; };
    Other->OnClick = [&](TObject*) { ++OtherClicks; };
    F->Show();
    PumpUntilIdle();
    PressKey('G', ksAlt);
    EXPECT_EQ(GoClicks, 1);
    EXPECT_EQ(OtherClicks, 0) << "&& is a literal ampersand, not an accelerator";
    // IsAccel is checked directly with the same captions, and the lowercase 'g' matches the
    // uppercase G in '&Go'.
    EXPECT_TRUE(IsAccel('g', "&Go"));
    EXPECT_FALSE(IsAccel('g', "Stop && go"));
}

TEST_F(FormsTest, ActionShortcutsReachTheActiveModalFormOnly)
{
    TForm* Main = MakeForm("Main");
    Add<TTestBox>(Main, "MainBox", 10, 10, 60, 24);
    auto* MainList = New<TActionList>(Main);
    auto* MainAction = New<TAction>(Main);
    MainAction->SetActionList(MainList);
    MainAction->SetShortCut(ShortCut(VK_F5, {}));
    int MainRuns = 0;
    MainAction->OnExecute = [&](TObject*) { ++MainRuns; };

    // Both forms bind plain F5 to an action of their own, so which action runs shows which form's
    // shortcuts are active.
    TForm* Dialog = MakeForm("Dialog", 200, 120);
    Add<TTestBox>(Dialog, "DialogBox", 10, 10, 60, 24);
    auto* DialogList = New<TActionList>(Dialog);
    auto* DialogAction = New<TAction>(Dialog);
    DialogAction->SetActionList(DialogList);
    DialogAction->SetShortCut(ShortCut(VK_F5, {}));
    int DialogRuns = 0;
    DialogAction->OnExecute = [&](TObject* S) {
        ++DialogRuns;
        EXPECT_EQ(static_cast<TAction*>(S), DialogAction);
    };

    Main->Show();
    PumpUntilIdle();
    // Both steps are queued before ShowModal and run inside its loop. The first presses F5 while
    // the dialog is active, and the second closes the dialog with mrOk.
    WhenIdle([] { PressKey(VK_F5); });
    WhenIdle([&] {
        // The main form is disabled while the dialog runs: clicks on it do nothing.
        EXPECT_FALSE(IsWindowEnabled(Main->Handle()));
        Dialog->SetModalResult(mrOk);
    });
    // ShowModal returns the modal result, and the checks that follow expect the dialog hidden and
    // the main form enabled again.
    EXPECT_EQ(Dialog->ShowModal(), mrOk);
    EXPECT_EQ(DialogRuns, 1);
    EXPECT_EQ(MainRuns, 0);
    EXPECT_FALSE(Dialog->Visible());
    EXPECT_TRUE(IsWindowEnabled(Main->Handle()));

    // After pumping, the focus is back on the main form, so F5 now reaches the main form's action
    // and the dialog's count stays at 1.
    PumpUntilIdle();
    PressKey(VK_F5);
    EXPECT_EQ(MainRuns, 1) << "back on the main form its own action runs";
    EXPECT_EQ(DialogRuns, 1);
}

// ---- Modal forms and closing ------------------------------------------------------------------------

TEST_F(FormsTest, ShowModalReturnsTheResultOfTheButtonChosen)
{
    // Enter presses the default (first) button, Esc the cancel one, a click the button clicked.
    WhenIdle([] { PressKey(VK_RETURN); });
    // mbYesNoCancel makes Yes the first button, so Enter answers mrYes, and Esc picks Cancel.
    EXPECT_EQ(MessageDlg("Save the draw?", mtConfirmation, mbYesNoCancel, 0), mrYes);

    WhenIdle([] { PressKey(VK_ESCAPE); });
    EXPECT_EQ(MessageDlg("Save the draw?", mtConfirmation, mbYesNoCancel, 0), mrCancel);

    WhenIdle([] {
        TCustomForm* Box = Screen->ActiveForm();
        ASSERT_NE(Box, nullptr);
        // The message box has a component named No, which is found by name and clicked through its
        // own window at 5,5.
        auto* No = static_cast<TControl*>(Box->FindComponent("No"));
        ASSERT_NE(No, nullptr);
        auto* W = dynamic_cast<TWinControl*>(No);
        Click(W->Handle(), 5, 5);
    });
    EXPECT_EQ(MessageDlg("Save the draw?", mtConfirmation, mbYesNoCancel, 0), mrNo);

    // Alt+N is expected to choose No through the button's accelerator.
    WhenIdle([] { PressKey('N', ksAlt); });
    EXPECT_EQ(MessageDlg("Save the draw?", mtConfirmation, mbYesNoCancel, 0), mrNo);

    WhenIdle([] { PressKey(VK_RETURN); });
    // MB_DEFBUTTON2 makes the second button, Cancel, the default, so Enter gives IDCANCEL.
    EXPECT_EQ(Application->MessageBox("Retry?", "Question", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);

    // A form shown already cannot be made modal.
    TForm* F = MakeForm("Shown");
    F->Show();
    EXPECT_THROW(F->ShowModal(), EInvalidOperation);
}

TEST_F(FormsTest, CloseQueryCanRefuseAndCloseActionDecides)
{
    TForm* F = MakeForm("Closing");
    int Queries = 0;
    bool Allow = false;
    // OnCloseQuery counts each query and allows the close only while Allow is true. OnClose then
    // sets the close action from Action.
    F->OnCloseQuery = [&](TObject*, bool& CanClose) {
        ++Queries;
        CanClose = Allow;
    };
    TCloseAction Action = caHide;
    F->OnClose = [&](TObject*, TCloseAction& A) { A = Action; };

    // Modal: a refused close keeps the loop running with no result.
    WhenIdle([&] { F->SetModalResult(mrOk); });
    WhenIdle([&] {
        EXPECT_TRUE(F->Visible()) << "the refused close left the form up";
        EXPECT_EQ(F->ModalResult(), mrNone);
        Allow = true;
        F->Close(); // a modal form closes with mrCancel
    });
    EXPECT_EQ(F->ShowModal(), mrCancel);
    EXPECT_EQ(Queries, 2);

    // Not modal: refusal, caNone, caHide, caFree.
    Allow = false;
    // Shown modeless, the form goes through a refused close, then caNone, then caHide, and finally
    // caFree.
    F->Show();
    F->Close();
    EXPECT_TRUE(F->Visible());
    Allow = true;
    Action = caNone;
    F->Close();
    EXPECT_TRUE(F->Visible());
    Action = caHide;
    F->Close();
    EXPECT_FALSE(F->Visible());
    F->Show();
    Action = caFree;
    // With caFree the form stays counted by Screen until the message pump runs, and then the count
    // drops by one.
    const int Before = Screen->FormCount();
    F->Close();
    EXPECT_EQ(Screen->FormCount(), Before) << "freed only once the queued messages are handled";
    PumpUntilIdle();
    EXPECT_EQ(Screen->FormCount(), Before - 1);
}

TEST_F(FormsTest, ClosingTheMainFormEndsRun)
{
    TForm* Main = nullptr;
    // CreateForm makes this form the application's main form. Run shows it, as the idle step
    // checks, and the posted WM_CLOSE ends Run.
    Application->CreateForm(Main);
    EXPECT_EQ(Application->MainForm(), Main);
    Main->SetBounds(0, 0, 200, 100);
    WhenIdle([&] {
        EXPECT_TRUE(Main->Visible());
        PostMessage(Main->Handle(), WM_CLOSE, 0, 0);
    });
    Application->Run();
    EXPECT_FALSE(Main->Visible() && Application->Terminated());
    // Freeing the main form clears Application's MainForm.
    Main->Free();
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// ---- Exceptions ----------------------------------------------------------------------------------------

TEST_F(FormsTest, ExceptionInAHandlerIsShownByTheApplication)
{
    TForm* F = MakeForm("Errors");
    auto* Box = Add<TTestBox>(F, "Box", 10, 10, 60, 24);
    // The handler's exception escapes the click. The application catches it and shows a box whose
    // text adds a final period to the message and whose caption is the application title.
    Box->OnClick = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
    F->Show();
    PumpUntilIdle();

    std::string Shown, Title;
    // Queued before the click, this step runs while the error box is up. It reads the box's
    // caption and its Message label, saves a picture of the box and presses Enter to close it.
    WhenIdle([&] {
        TCustomForm* Dialog = Screen->ActiveForm();
        ASSERT_NE(Dialog, nullptr);
        ASSERT_NE(Dialog, F);
        Title = Dialog->Caption();
        if (auto* Text = dynamic_cast<TControl*>(Dialog->FindComponent("Message")))
            Shown = Text->Caption();
        ASSERT_TRUE(SaveWindowPng(Dialog->Handle(), uitest::TempFolder("forms").File("exception_box.png")));
        PressKey(VK_RETURN);
    });
    Click(Box->Handle(), 10, 10);
    EXPECT_EQ(Shown, "'x' is not a valid integer value.");
    EXPECT_EQ(Title, Application->Title());
    EXPECT_EQ(Screen->ActiveForm(), F) << "the box is gone and the form is active again";

    // With OnException assigned the application leaves the showing to it; EAbort stays silent.
    std::vector<std::string> Seen;
    // With OnException assigned, the second click's EConvertError goes to the handler alone, with
    // no period added. The third click's Abort reaches neither the handler nor a box, so Seen
    // holds one message.
    Application->OnException = [&](TObject*, const Exception& E) { Seen.push_back(E.Message()); };
    Click(Box->Handle(), 10, 10);
    Box->OnClick = [](TObject*) { Abort(); };
    Click(Box->Handle(), 10, 10);
    EXPECT_EQ(Seen, std::vector<std::string>{"'x' is not a valid integer value"});
}

// ---- Layout --------------------------------------------------------------------------------------------

TEST_F(FormsTest, AlignStacksControlsAndFollowsResizes)
{
    TForm* F = MakeForm("Align");
    F->SetBorderStyle(bsNone);
    F->SetBounds(0, 0, 300, 200);
    // Alignment is held off while the controls are added and given their Align values, and is then
    // done once by EnableAlign.
    F->DisableAlign();
    auto* Top = Add<TTestShape>(F, "Top", 0, 0, 10, 30);
    auto* Top2 = Add<TTestShape>(F, "Top2", 0, 40, 10, 10);
    auto* Bottom = Add<TTestShape>(F, "Bottom", 0, 0, 10, 20);
    auto* Left = Add<TTestShape>(F, "Left", 0, 0, 50, 10);
    auto* Right = Add<TTestBox>(F, "Right", 0, 0, 40, 10);
    auto* Client = Add<TTestPanel>(F, "Client", 0, 0, 10, 10);
    auto* Inner = Add<TTestShape>(Client, "Inner", 0, 0, 10, 10);
    Top->SetAlign(alTop);
    Top2->SetAlign(alTop);
    Bottom->SetAlign(alBottom);
    Left->SetAlign(alLeft);
    Right->SetAlign(alRight);
    Client->SetAlign(alClient);
    Inner->SetAlign(alClient);
    Client->SetBorderWidth(5);
    F->EnableAlign();

    struct Expect {
        TControl* C;
        TRect R;
    };
    auto Check = [&](const std::vector<Expect>& List) {
        for (const Expect& E : List)
            EXPECT_EQ(E.C->BoundsRect(), E.R) << E.C->Name();
    };
    // Worked through for 300 by 200: Top takes rows 0 to 30, Top2 rows 30 to 40, and Bottom rows
    // 180 to 200. Left and Right share the band from 40 to 180, Left in columns 0 to 50 and Right
    // in 260 to 300. Client fills 50..260 by 40..180, which is 210 by 140, so Inner, inside the
    // 5-pixel border, is 5..205 by 5..135.
    Check({{Top, Rect(0, 0, 300, 30)},
           {Top2, Rect(0, 30, 300, 40)},
           {Bottom, Rect(0, 180, 300, 200)},
           {Left, Rect(0, 40, 50, 180)},
           {Right, Rect(260, 40, 300, 180)},
           {Client, Rect(50, 40, 260, 180)},
           {Inner, Rect(5, 5, 205, 135)}});

    // At 400 by 260 the fixed heights and widths stay the same and only the stretching sides move:
    // Bottom now starts at 240 and Right at 360.
    F->SetBounds(0, 0, 400, 260);
    Check({{Top, Rect(0, 0, 400, 30)},
           {Bottom, Rect(0, 240, 400, 260)},
           {Right, Rect(360, 40, 400, 240)},
           {Client, Rect(50, 40, 360, 240)}});

    // A hidden control gives its room to the others.
    Top->SetVisible(false);
    // With Top hidden, Top2 moves up to row 0, and the band below it begins at 10.
    Check({{Top2, Rect(0, 0, 400, 10)}, {Client, Rect(50, 10, 360, 240)}});
}

TEST_F(FormsTest, AnchorsKeepDistancesToTheirEdges)
{
    TForm* F = MakeForm("Anchors");
    F->SetBorderStyle(bsNone);
    F->SetBounds(0, 0, 300, 200);
    // Ok keeps 10 pixels to the right and bottom edges of the 300 by 200 form, so at 400 by 250 it
    // moves to 320,210. Stretch keeps a gap of 10 on each side and widens to 390. Fixed, given no
    // anchors here, stays where it is.
    auto* Ok = Add<TTestBox>(F, "Ok", 220, 160, 70, 30);
    Ok->SetAnchors({akRight, akBottom});
    auto* Stretch = Add<TTestBox>(F, "Stretch", 10, 10, 280, 24);
    Stretch->SetAnchors({akLeft, akTop, akRight});
    auto* Fixed = Add<TTestBox>(F, "Fixed", 10, 50, 50, 24);

    F->SetBounds(0, 0, 400, 250);
    EXPECT_EQ(Ok->BoundsRect(), Rect(320, 210, 390, 240));
    EXPECT_EQ(Stretch->BoundsRect(), Rect(10, 10, 390, 34));
    EXPECT_EQ(Fixed->BoundsRect(), Rect(10, 50, 60, 74));
    F->SetBounds(0, 0, 300, 200);
    EXPECT_EQ(Ok->BoundsRect(), Rect(220, 160, 290, 190));
}

TEST_F(FormsTest, PositionWindowStateAndBorderStyle)
{
    TForm* F = MakeForm("Centred", 200, 100);
    F->SetPosition(poScreenCenter);
    F->Show();
    // The form is centred on the screen: a screen 1024 wide would put this 200-wide form at (1024
    // - 200) / 2 = 412.
    EXPECT_EQ(F->Left(), (Screen->Width() - 200) / 2);
    EXPECT_EQ(F->Top(), (Screen->Height() - 100) / 2);

    TForm* Plain = MakeForm("Plain", 200, 100);
    Plain->SetBorderStyle(bsNone);
    EXPECT_EQ(Plain->ClientWidth(), 200) << "no frame without a border";
    TForm* Dialog = MakeForm("Dialog", 200, 100);
    Dialog->SetBorderStyle(bsDialog);
    EXPECT_LT(Dialog->ClientHeight(), 100) << "caption and frame take room";
    // SetClientWidth sizes the frame around the wanted client width. The dialog frame is marked
    // with the WS_EX_DLGMODALFRAME extended style.
    Dialog->SetClientWidth(150);
    EXPECT_EQ(Dialog->ClientWidth(), 150);
    EXPECT_EQ(GetWindowLong(Dialog->Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, LONG(WS_EX_DLGMODALFRAME));

    TForm* Big = MakeForm("Big", 200, 100);
    // Maximized before Show, the form covers Screen's work area, and its window reports itself as
    // zoomed.
    Big->SetWindowState(wsMaximized);
    Big->Show();
    PumpUntilIdle();
    EXPECT_EQ(Big->BoundsRect(), Screen->WorkAreaRect()) << "maximized over the work area";
    EXPECT_EQ(Big->WindowState(), wsMaximized);
    EXPECT_TRUE(IsZoomed(Big->Handle()));
}

// ---- Mouse, hints, drag and drop ------------------------------------------------------------------------

TEST_F(FormsTest, HintAppearsAfterThePauseOnTheVirtualClock)
{
    TForm* F = MakeForm("Hints");
    auto* Box = Add<TTestBox>(F, "Box", 20, 20, 80, 30);
    Box->SetHint("Draw|Start the prize draw");
    Box->SetShowHint(true);
    auto* Quiet = Add<TTestBox>(F, "Quiet", 20, 80, 80, 30);
    Quiet->SetHint("never shown");
    std::vector<std::string> StatusLine;
    Application->OnHint = [&](TObject*) { StatusLine.push_back(Application->Hint()); };
    F->Show();
    PumpUntilIdle();

    // The hint counts as visible only when a hint window exists, its handle is allocated and the
    // window is shown.
    auto HintVisible = [] {
        THintWindow* H = Application->HintWindow();
        return H && H->HandleAllocated() && IsWindowVisible(H->Handle());
    };
    // Two moves inside the box start the hint pause. The clock is then advanced 100 ms short of
    // the pause, and then 50 ms past it.
    MoveMouse(Box->Handle(), 10, 10);
    MoveMouse(Box->Handle(), 12, 10);
    AdvanceTime(Application->HintPause() - 100);
    EXPECT_FALSE(HintVisible()) << "not before the pause";
    AdvanceTime(150);
    ASSERT_TRUE(HintVisible());
    // The hint text is split at '|'. The part before it is shown in the window, and the part after
    // it goes to Application->Hint, where OnHint records it.
    EXPECT_EQ(Application->HintWindow()->Caption(), "Draw") << "the short part of the hint";
    EXPECT_EQ(StatusLine.back(), "Start the prize draw") << "the long part goes to the status line";
    ASSERT_TRUE(uitest::SaveScreenPng(uitest::TempFolder("forms").File("hint_screen.png")));
    const TRect R = Application->HintWindow()->BoundsRect();
    // Both rectangle edges are compared in screen coordinates with the cursor position, taken as
    // the box's client origin plus 12,10.
    EXPECT_GE(R.Top, Box->ClientOrigin().Y + 10) << "below the cursor";
    EXPECT_EQ(R.Left, Box->ClientOrigin().X + 12) << "at the cursor";
    EXPECT_LT(R.Width(), 100) << "as wide as its text";

    AdvanceTime(Application->HintHidePause() + 10);
    EXPECT_FALSE(HintVisible()) << "hidden after the hide pause";

    // A control without ShowHint shows none; CM_HINTSHOW can refuse.
    MoveMouse(Quiet->Handle(), 10, 10);
    AdvanceTime(1000);
    EXPECT_FALSE(HintVisible());
}

namespace {

// A box that gives its hint per request, in a hint window class of its own when asked to.
class THintBox : public TTestBox {
public:
    using TTestBox::TTestBox;
    // Answer is the hint text handed out for each CM_HINTSHOW request, and OwnClass makes that
    // request ask for TOwnHintWindow.
    AnsiString Answer;
    bool OwnClass = false;
    // CM_HINTSHOW carries a THintInfo pointer in LParam. The box fills in its text and, when
    // asked, its window class, then sets Result to 0 so the hint may show. Every other message
    // goes to TTestBox.
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == CM_HINTSHOW) {
            auto* Info = reinterpret_cast<THintInfo*>(Message.LParam);
            Info->HintStr = Answer;
            if (OwnClass)
                Info->HintWindowClass = HintWindowClassOf<TOwnHintWindow>;
            Message.Result = 0;
            return;
        }
        TTestBox::WndProc(Message);
    }
    // It adds nothing to THintWindow. It exists only so that a dynamic_cast can tell whether the
    // hint window was made of the class the request named.
    class TOwnHintWindow : public THintWindow {
    public:
        using THintWindow::THintWindow;
    };
};

} // namespace

// Hints of controls look and time like the tips of the window layer: the same pauses, font,
// colours and frame. A control without hint text of its own may still give one per request,
// and ask for another hint window class for it.
TEST_F(FormsTest, HintsLookAndTimeLikeToolTipsAndTakeTheirWindowClassFromTheRequest)
{
    // The application's hint timings must equal the tooltip delays: initial, reshow and autopop.
    EXPECT_EQ(Application->HintPause(), ToolTipDelay(TTDT_INITIAL));
    EXPECT_EQ(Application->HintShortPause(), ToolTipDelay(TTDT_RESHOW));
    EXPECT_EQ(Application->HintHidePause(), ToolTipDelay(TTDT_AUTOPOP));

    TForm* F = MakeForm("Hint classes");
    auto* Box = Add<THintBox>(F, "Box", 20, 20, 120, 40);
    Box->SetShowHint(true);
    Box->Answer = "per request";
    F->Show();
    PumpUntilIdle();
    auto HintVisible = [] {
        THintWindow* H = Application->HintWindow();
        return H && H->HandleAllocated() && IsWindowVisible(H->Handle());
    };
    MoveMouse(Box->Handle(), 10, 10);
    MoveMouse(Box->Handle(), 12, 10);
    AdvanceTime(Application->HintPause() + 50);
    ASSERT_TRUE(HintVisible()) << "the control has no Hint, but answers the request";
    THintWindow* W = Application->HintWindow();
    EXPECT_EQ(W->Caption(), "per request");
    // The hint window's font must match the face name and height of the tooltip font.
    LOGFONTA Tip{};
    GetObject(ToolTipFont(), sizeof Tip, &Tip);
    EXPECT_EQ(W->Font()->Name(), AnsiString(Tip.lfFaceName));
    EXPECT_EQ(W->Font()->Height(), Tip.lfHeight);
    // UpdateWindow paints the window before its pixels are read. The corner must be the frame
    // colour, and the pixel just inside it the hint colour.
    UpdateWindow(W->Handle());
    EXPECT_EQ(PixelAt(W->Handle(), 0, 0), GetSysColor(COLOR_WINDOWFRAME)) << "the tip's frame";
    EXPECT_EQ(PixelAt(W->Handle(), 1, 1), ColorToRGB(Application->HintColor())) << "the tip's face";
    // The width must be exactly what CalcHintRect gives for the same text, with 1000 as the width
    // limit.
    EXPECT_EQ(W->Width(), W->CalcHintRect(1000, "per request", nullptr).Width());
    EXPECT_EQ(dynamic_cast<THintBox::TOwnHintWindow*>(W), nullptr);

    // The next hint asks for its own class: the window is made anew of that class.
    Application->CancelHint();
    Box->OwnClass = true;
    MoveMouse(Box->Handle(), 30, 12);
    MoveMouse(Box->Handle(), 31, 12);
    AdvanceTime(Application->HintPause() + 50);
    ASSERT_TRUE(HintVisible());
    EXPECT_NE(dynamic_cast<THintBox::TOwnHintWindow*>(Application->HintWindow()), nullptr);
    // An empty answer shows nothing.
    Application->CancelHint();
    Box->Answer = "";
    MoveMouse(Box->Handle(), 40, 12);
    MoveMouse(Box->Handle(), 41, 12);
    AdvanceTime(Application->HintPause() + 50);
    EXPECT_FALSE(HintVisible());
}

TEST_F(FormsTest, MouseReachesWindowlessControlsWithTheirOwnCoordinates)
{
    TForm* F = MakeForm("Mouse");
    auto* Shape = Add<TTestShape>(F, "Shape", 50, 40, 60, 30);
    std::vector<std::string> Log;
    // Each handler logs what it received, so the expected lists show the button value, the
    // coordinates, and whether a click or a double click fired.
    Shape->OnMouseDown = [&](TObject*, TMouseButton B, TShiftState, Integer X, Integer Y) {
        Log.push_back("down " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y));
    };
    Shape->OnClick = [&](TObject*) { Log.push_back("click"); };
    Shape->OnDblClick = [&](TObject*) { Log.push_back("dblclick"); };
    int Wheels = 0;
    F->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& Handled) {
        ++Wheels;
        Handled = true;
    };
    F->Show();
    PumpUntilIdle();

    // The shape starts at 50,40 on the form, so a click at 55,45 reaches it as 5,5: first the
    // mouse-down, then the click.
    Click(F->Handle(), 55, 45);
    EXPECT_EQ(Log, (std::vector<std::string>{"down 0 5,5", "click"}));
    Log.clear();
    // Pressed on the control, released outside: no click.
    AdvanceTime(1000);
    MouseDown(F->Handle(), 55, 45);
    MouseUp(F->Handle(), 200, 150);
    EXPECT_EQ(Log, (std::vector<std::string>{"down 0 5,5"}));
    Log.clear();
    AdvanceTime(1000);
    // The double click at 60,50 lands inside the shape, so the log must contain a dblclick entry.
    DoubleClick(F->Handle(), 60, 50);
    EXPECT_NE(std::find(Log.begin(), Log.end(), "dblclick"), Log.end());

    // A negative WHEEL_DELTA turns the wheel down by one notch. The form's OnMouseWheelDown counts
    // it and marks it handled.
    uitest::Wheel(F->Handle(), 20, 20, -WHEEL_DELTA);
    EXPECT_EQ(Wheels, 1);
}

TEST_F(FormsTest, DragAndDropBetweenControls)
{
    TForm* F = MakeForm("Drag");
    auto* Source = Add<TTestShape>(F, "Source", 10, 10, 40, 40);
    Source->SetDragMode(dmAutomatic);
    auto* Target = Add<TTestBox>(F, "Target", 150, 10, 80, 80);
    auto* Refuser = Add<TTestBox>(F, "Refuser", 150, 100, 80, 40);
    std::vector<std::string> Log;
    // Target accepts only drags that come from Source, and it logs the moment a drag enters it.
    Target->OnDragOver = [&](TObject*, TObject* S, Integer, Integer, TDragState State, bool& Accept) {
        Accept = S == Source;
        if (State == dsDragEnter)
            Log.push_back("enter");
    };
    Target->OnDragDrop = [&](TObject*, TObject* S, Integer X, Integer Y) {
        Log.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
    };
    Source->OnEndDrag = [&](TObject*, TObject* T, Integer, Integer) {
        Log.push_back(T ? "end on " + static_cast<TControl*>(T)->Name() : "end nowhere");
    };
    F->Show();
    PumpUntilIdle();

    // The drag goes from 20,20 in Source to 170,30 on the form, in six steps. That ends over
    // Target, which starts at 150,10, so the drop arrives at 20,20 in Target's coordinates,
    // followed by an OnEndDrag that names Target.
    Drag(F->Handle(), 20, 20, 170, 30, 6);
    EXPECT_EQ(Log, (std::vector<std::string>{"enter", "drop 20,20", "end on Target"}));
    Log.clear();
    // This drag ends on Refuser, which has no OnDragOver. Nothing is dropped, and OnEndDrag
    // receives no target.
    Drag(F->Handle(), 20, 20, 170, 110, 6);
    EXPECT_EQ(Log, (std::vector<std::string>{"end nowhere"})) << "a control without OnDragOver refuses";
    EXPECT_FALSE(Source->Dragging());
    (void)Refuser;
}

// ---- Windows of controls
// -----------------------------------------------------------------------------------

namespace {

// A message number above WM_USER that only StandardProc answers. Its fixed answer shows that a
// message reached the class procedure.
constexpr UINT WM_TESTPING = WM_USER + 77;

LRESULT StandardProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_TESTPING)
        return 4242;
    return DefWindowProc(Wnd, Msg, WParam, LParam);
}

// A control made over a window class of the window layer keeps that class's behaviour.
class TSubclassed : public TWinControl {
public:
    explicit TSubclassed(TComponent* AOwner) : TWinControl(AOwner) {}
    int Creations = 0;

protected:
    // CreateSubClass makes the control's window of the registered FORMSTESTSTD class, so messages
    // the control does not handle go on to StandardProc.
    void CreateParams(TCreateParams& Params) override
    {
        TWinControl::CreateParams(Params);
        CreateSubClass(Params, "FORMSTESTSTD");
    }
    // Creations counts each window made, which lets the test see RecreateWnd build a second one.
    void CreateWnd() override
    {
        TWinControl::CreateWnd();
        ++Creations;
    }
};

} // namespace

TEST_F(FormsTest, HandlesAreMadeOnDemandAndMessagesEndInTheClassProcedure)
{
    // The class that TSubclassed builds on is registered here, before any window of it is made.
    WNDCLASS Wc;
    Wc.lpfnWndProc = StandardProc;
    Wc.lpszClassName = "FORMSTESTSTD";
    RegisterClass(&Wc);

    TForm* F = MakeForm("Handles");
    auto* S = New<TSubclassed>(F);
    S->SetBounds(5, 5, 50, 20);
    // A child window cannot be made without a parent, so asking for the handle throws.
    EXPECT_THROW(S->Handle(), EInvalidOperation) << "a child window needs its parent";
    S->SetParent(F);
    EXPECT_FALSE(S->HandleAllocated());
    // No window exists yet, so nothing answers WM_TESTPING and Perform returns 0.
    EXPECT_EQ(S->Perform(WM_TESTPING, 0, 0), 0) << "no window yet, nothing answers";
    S->SetCaption("before");
    // Handle() makes the window on demand, making the parent form's window first.
    HWND First = S->Handle();
    EXPECT_TRUE(F->HandleAllocated()) << "the parent's window comes first";
    EXPECT_EQ(GetParent(First), F->Handle());
    EXPECT_EQ(S->Perform(WM_TESTPING, 0, 0), 4242);
    EXPECT_EQ(SendMessage(First, WM_TESTPING, 0, 0), 4242);
    EXPECT_EQ(TWinControl::FindControl(First), S);

    // Subclassing through WindowProc sees the messages first.
    int Seen = 0;
    // The old window procedure is kept and called from the new one, so the class procedure still
    // answers. The old procedure is put back afterwards.
    TWndMethod Old = S->WindowProc();
    S->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_TESTPING)
            ++Seen;
        Old(M);
    });
    EXPECT_EQ(SendMessage(First, WM_TESTPING, 0, 0), 4242);
    EXPECT_EQ(Seen, 1);
    S->SetWindowProc(Old);

    // RecreateWnd destroys the first window and makes a new one. The caption set earlier carries
    // over, and FindControl no longer knows the old handle.
    S->RecreateWnd();
    EXPECT_EQ(S->Creations, 2);
    EXPECT_FALSE(IsWindow(First));
    EXPECT_EQ(S->Caption(), "before") << "the text survives the new window";
    EXPECT_EQ(TWinControl::FindControl(First), nullptr);
}

TEST_F(FormsTest, ParentFontAndColourFlowDown)
{
    TForm* F = MakeForm("Fonts");
    auto* Panel = Add<TTestPanel>(F, "Panel", 0, 0, 100, 50);
    auto* Box = Add<TTestBox>(Panel, "Box", 0, 0, 50, 20);
    // ParentColor ties Box's colour to the panel's. The font size set on the form reaches Box
    // through the panel, as the size check shows.
    Box->SetParentColor(true);
    F->Font()->SetSize(14);
    EXPECT_EQ(Box->Font()->Size(), 14);
    Panel->SetColor(clTeal);
    EXPECT_EQ(Box->Color(), clTeal);
    // Changing any part of Box's own font clears ParentFont, so later changes to the form's font
    // stop at the panel.
    Box->Font()->SetStyle({fsBold});
    EXPECT_FALSE(Box->ParentFont());
    F->Font()->SetSize(20);
    EXPECT_EQ(Box->Font()->Size(), 14) << "an own font no longer follows";
    EXPECT_EQ(Panel->Font()->Size(), 20);
}

TEST_F(FormsTest, TimerFiresOnTheVirtualClock)
{
    auto* T = New<TTimer>(nullptr);
    int Ticks = 0;
    T->OnTimer = [&](TObject*) { ++Ticks; };
    // At an interval of 100 ms, 350 ms of virtual time give three ticks, at 100, 200 and 300. Once
    // disabled, the timer adds none.
    T->SetInterval(100);
    AdvanceTime(350);
    EXPECT_EQ(Ticks, 3);
    T->SetEnabled(false);
    AdvanceTime(500);
    EXPECT_EQ(Ticks, 3);

    // An exception in OnTimer goes to the application and the timer goes on.
    std::vector<std::string> Seen;
    Application->OnException = [&](TObject*, const Exception& E) { Seen.push_back(E.Message()); };
    // Re-enabled for 200 ms, the timer ticks twice more, bringing the count to 5. Each tick's
    // exception goes to OnException without stopping the timer. After Free, the timer does not
    // tick again.
    T->OnTimer = [&](TObject*) {
        ++Ticks;
        throw Exception("tick failed");
    };
    T->SetEnabled(true);
    AdvanceTime(200);
    EXPECT_EQ(Ticks, 5);
    EXPECT_EQ(Seen.size(), 2u);
    T->Free();
    AdvanceTime(300);
    EXPECT_EQ(Ticks, 5);
}

TEST_F(FormsTest, ActionLinkCarriesCaptionEnabledAndExecute)
{
    TForm* F = MakeForm("Actions");
    auto* Box = Add<TTestBox>(F, "Box", 10, 10, 80, 24);
    auto* A = New<TAction>(F);
    A->SetCaption("&Draw");
    A->SetHint("Start");
    int Runs = 0;
    A->OnExecute = [&](TObject*) { ++Runs; };
    // The action link copies the action's caption and hint onto the box and keeps Enabled and
    // Caption in step with it. A click runs the action's OnExecute.
    Box->SetAction(A);
    EXPECT_EQ(Box->Caption(), "&Draw");
    EXPECT_EQ(Box->Hint(), "Start");
    A->SetEnabled(false);
    EXPECT_FALSE(Box->Enabled());
    A->SetEnabled(true);
    A->SetCaption("&Redraw");
    EXPECT_EQ(Box->Caption(), "&Redraw");
    Box->Click();
    EXPECT_EQ(Runs, 1);
    // Freeing the action clears the box's Action, and after that a click runs nothing.
    A->Free();
    EXPECT_EQ(Box->Action(), nullptr) << "the link goes with the action";
    Box->Click();
    EXPECT_EQ(Runs, 1);
}

TEST_F(FormsTest, AssigningAnActionOverridesWhatTheControlHad)
{
    TForm* F = MakeForm("Actions");
    auto* Box = Add<TTestBox>(F, "Box", 10, 10, 80, 24);
    Box->SetCaption("Old caption");
    Box->SetHint("Old hint");
    int OwnClicks = 0;
    Box->OnClick = [&](TObject*) { ++OwnClicks; };
    auto* A = New<TAction>(F);
    A->SetCaption("&Draw");
    A->SetHint("Start");
    A->SetEnabled(false);
    A->SetVisible(false);
    int Runs = 0;
    A->OnExecute = [&](TObject*) { ++Runs; };
    // Assigning the action replaces the box's own caption and hint and takes on the action's
    // disabled and hidden state. Once the action handles clicks, the box's own OnClick is not
    // called.
    Box->SetAction(A);
    EXPECT_EQ(Box->Caption(), "&Draw");
    EXPECT_EQ(Box->Hint(), "Start");
    EXPECT_FALSE(Box->Enabled());
    EXPECT_FALSE(Box->Visible());
    A->SetEnabled(true);
    A->SetVisible(true);
    Box->Click();
    EXPECT_EQ(Runs, 1) << "a click runs the action";
    EXPECT_EQ(OwnClicks, 0);
}

// ---- Painting ---------------------------------------------------------------------------------------------

TEST_F(FormsTest, FormSnapshotShowsItsControls)
{
    TForm* F = MakeForm("Prize draw", 320, 200);
    F->SetColor(clBtnFace);
    auto* Header = Add<TTestShape>(F, "Header", 0, 0, 10, 30);
    // The header is painted in its Fill colour and aligned to the top 30 rows, which the navy
    // pixel at 5,5 confirms.
    Header->Fill = clNavy;
    Header->SetAlign(alTop);
    auto* Box = Add<TTestBox>(F, "Box", 20, 50, 120, 30);
    Box->SetCaption("First prize");
    auto* Other = Add<TTestBox>(F, "Other", 20, 100, 120, 30);
    Other->SetCaption("Second prize");
    Other->Fill = clAqua;
    int Painted = 0;
    // OnPaint draws a red line on the form's canvas from 200,60 to 300,160, and Painted shows that
    // the handler ran.
    F->OnPaint = [&](TObject*) {
        ++Painted;
        F->Canvas()->Pen()->SetColor(clRed);
        F->Canvas()->MoveTo(200, 60);
        F->Canvas()->LineTo(300, 160);
    };
    F->Show();
    PumpUntilIdle();
    EXPECT_GT(Painted, 0);
    ASSERT_TRUE(SaveWindowPng(F->Handle(), uitest::TempFolder("forms").File("snapshot.png")));

    EXPECT_EQ(PixelAt(F->Handle(), 5, 5), ColorToRGB(clNavy)) << "the windowless header";
    // The line's slope is 1, so 250,110 lies on it: 250 - 200 = 50 and 60 + 50 = 110.
    EXPECT_EQ(PixelAt(F->Handle(), 250, 110), ColorToRGB(clRed)) << "OnPaint's line";
    EXPECT_EQ(PixelAt(F->Handle(), 180, 140), ColorToRGB(clBtnFace)) << "the form's colour";
    // Box has the focus and is expected to paint yellow. Other, without the focus, shows its Fill
    // colour.
    EXPECT_EQ(PixelAt(Box->Handle(), 60, 20), ColorToRGB(clYellow)) << "the focused box";
    EXPECT_EQ(PixelAt(Other->Handle(), 100, 20), ColorToRGB(clAqua));
}

TEST_F(FormsTest, ClipboardCarriesTextAndPictures)
{
    Clipboard()->SetAsText("獎品 list");
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->AsText(), "獎品 list");
    // A 4-byte buffer takes three bytes of the text plus the terminator, so GetTextBuf returns 3
    // and the buffer holds the text's first three bytes.
    char Small[4];
    EXPECT_EQ(Clipboard()->GetTextBuf(Small, sizeof Small), 3);
    EXPECT_STREQ(Small, "\xE7\x8D\x8E");

    auto* B = New<TBitmap>();
    B->SetSize(3, 2);
    B->Canvas()->SetPixels(2, 1, clMaroon);
    // Assigning a bitmap puts it on the clipboard as CF_DIB and drops the text that was there.
    Clipboard()->Assign(B);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT)) << "new data replaces the old";
    TPicture P;
    // The picture reads back the 3 by 2 bitmap, with the maroon pixel at 2,1 intact.
    P.Assign(Clipboard());
    EXPECT_EQ(P.Width(), 3);
    EXPECT_EQ(P.Bitmap()->Canvas()->Pixels(2, 1), clMaroon);
    B->Free();

    // After Clear no text is left, and there is no picture for Assign to read, so it throws
    // EInvalidGraphic.
    Clipboard()->Clear();
    EXPECT_EQ(Clipboard()->AsText(), "");
    EXPECT_THROW(P.Assign(Clipboard()), EInvalidGraphic);
}

// A range past what a SHORT holds: a thumb position in the scroll message from 32,768 to 65,535
// is taken as it is (the message's 16 bits are never a negative position).
TEST_F(FormsTest, ThumbPositionsPast32767AreTakenAsTheyAre)
{
    TForm* F = MakeForm("Long", 200, 150);
    F->SetBorderStyle(bsNone);
    F->SetAutoScroll(false);
    // The range of 200000 goes beyond what the message's 16-bit position can carry, so every
    // position tried fits in that word. The 100 at the end checks a move back down.
    F->VertScrollBar()->SetRange(200000);
    uitest::PumpUntilIdle();
    ASSERT_TRUE(F->VertScrollBar()->IsScrollBarVisible());
    for (const int Pos : {40000, 65535, 32768, 100}) {
        for (const int Code : {SB_THUMBTRACK, SB_THUMBPOSITION}) {
            // MAKEWPARAM puts the scroll code in the low word and the position in the high word.
            // Both the tracking code and the final thumb code are checked for each position.
            SendMessage(F->Handle(), WM_VSCROLL, MAKEWPARAM(Code, Pos), 0);
            EXPECT_EQ(F->VertScrollBar()->Position(), Pos) << Code;
        }
    }
}

TEST_F(FormsTest, ScrollingFormFollowsItsContents)
{
    TForm* F = MakeForm("Scroll", 200, 150);
    F->SetBorderStyle(bsNone);
    auto* Far = Add<TTestBox>(F, "Far", 20, 400, 60, 24);
    auto* Near = Add<TTestBox>(F, "Near", 20, 10, 60, 24);
    // The range is the lowest control bottom: Far at 400 plus 24 high gives 424. That is more than
    // the 150-pixel form, so only the vertical bar shows.
    EXPECT_EQ(F->VertScrollBar()->Range(), 424);
    EXPECT_TRUE(F->VertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(F->HorzScrollBar()->IsScrollBarVisible());
    // ScrollInView scrolls until Far lies within the client area, moving every control by the same
    // scroll position.
    F->ScrollInView(Far);
    EXPECT_GE(Far->Top(), 0);
    EXPECT_LE(Far->Top() + Far->Height(), F->ClientHeight());
    EXPECT_EQ(Near->Top(), 10 - F->VertScrollBar()->Position()) << "everything moved together";
    F->VertScrollBar()->SetPosition(0);
    EXPECT_EQ(Far->Top(), 400);

    // Moving many controls with the range calculation suspended.
    F->DisableAutoRange();
    Far->SetTop(50);
    EXPECT_EQ(F->VertScrollBar()->Range(), 424);
    F->EnableAutoRange();
    EXPECT_EQ(F->VertScrollBar()->Range(), 74);
}
