// Cell hints and balloon tool tips: the application's hint over a cell (comment, anchor, cell
// text, clipped text, events) on the virtual clock, the HTML hint window's size and place, and
// the balloon tool tip with its settings, its per-cell text, title and icon.

#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/support/DerOdoz.h"
#include "platform/win/CommCtrl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A grid whose loading state a test can switch, as reading it from a stream does.
class TLoadingGrid : public TDidAririzEvar {
public:
    using TDidAririzEvar::TDidAririzEvar;
    void BeginLoading() { IncludeState(csLoading); }
    void EndLoading()
    {
        ExcludeState(csLoading);
        Loaded();
    }
};

class CellHintsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 10);
        for (Integer R = 1; R < 10; ++R)
            for (Integer C = 1; C < 5; ++C)
                G->SetCells(C, R, std::to_string(C) + ":" + std::to_string(R));
    }
    void TearDown() override
    {
        Application->CancelHint();
        HintWindowClass = HintWindowClassOf<THintWindow>;
        Form->Free();
    }

    TPoint Mid(Integer C, Integer R)
    {
        const TRect Rc = G->CellRect(C, R);
        return TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2};
    }
    // Two moves, so that the hint machinery sees the pointer rest on the cell.
    void RestOn(Integer C, Integer R)
    {
        const TPoint P = Mid(C, R);
        uitest::MoveMouse(G->Handle(), P.X, P.Y);
        uitest::MoveMouse(G->Handle(), P.X + 1, P.Y);
    }
    // What the grid answers to the application's hint request at a client point.
    THintInfo AskHint(TPoint At, LRESULT* Result = nullptr)
    {
        THintInfo Info;
        Info.CursorPos = At;
        Info.HintWindowClass = HintWindowClass;
        const LRESULT R = G->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&Info));
        if (Result)
            *Result = R;
        return Info;
    }
    static bool HintShown()
    {
        THintWindow* H = Application->HintWindow();
        return H && H->HandleAllocated() && IsWindowVisible(H->Handle());
    }
    bool BalloonShown() const
    {
        HWND Tip = G->ToolTipHandle();
        return Tip && IsWindowVisible(Tip);
    }
    AnsiString BalloonText()
    {
        char Buf[256] = {};
        TOOLINFO Ti;
        Ti.hwnd = G->Handle();
        Ti.uId = reinterpret_cast<UINT_PTR>(G->Handle());
        Ti.lpszText = Buf;
        ::SendMessage(G->ToolTipHandle(), TTM_GETTEXTA, sizeof Buf, reinterpret_cast<LPARAM>(&Ti));
        return Buf;
    }
    bool BalloonShowsColour(COLORREF Colour)
    {
        HWND Tip = G->ToolTipHandle();
        ::UpdateWindow(Tip);
        RECT R;
        ::GetClientRect(Tip, &R);
        for (int Y = 0; Y < R.Bottom; ++Y)
            for (int X = 0; X < R.Right; ++X)
                if (uitest::PixelAt(Tip, X, Y) == Colour)
                    return true;
        return false;
    }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

TEST_F(CellHintsTest, CellHintAppearsAfterThePauseAndGoesWhenThePointerLeavesTheCell)
{
    G->SetShowHint(true);
    G->SetHintShowCells(true);
    G->SetCells(3, 4, "<B>bold</B> prize");
    RestOn(2, 3);
    uitest::AdvanceTime(Application->HintPause() - 100);
    EXPECT_FALSE(HintShown()) << "not before the pause";
    uitest::AdvanceTime(150);
    ASSERT_TRUE(HintShown());
    EXPECT_EQ(Application->HintWindow()->Caption(), "2:3");
    EXPECT_EQ(G->HintCell(), (TGridCoord{2, 3}));
    // At the cell's left edge, its top moved to the cell's top.
    const TRect Cell = G->CellRect(2, 3);
    const TPoint Origin = G->ClientToScreen(TPoint{Cell.Left, Cell.Top});
    EXPECT_EQ(Application->HintWindow()->BoundsRect().Left, Origin.X);
    EXPECT_EQ(Application->HintWindow()->BoundsRect().Top, Origin.Y);
    EXPECT_EQ(dynamic_cast<THTMLHintWindow*>(Application->HintWindow()), nullptr)
        << "plain text, plain window";

    // Onto another cell: the hint goes at once, and comes for the new cell after the pause.
    RestOn(3, 4);
    EXPECT_FALSE(HintShown());
    EXPECT_EQ(G->HintCell(), (TGridCoord{-1, -1}));
    uitest::AdvanceTime(Application->HintPause() + 50);
    ASSERT_TRUE(HintShown());
    EXPECT_EQ(Application->HintWindow()->Caption(), "bold prize") << "stripped without HTMLHint";

    // HTMLHint keeps the markup, and the grid's HTML hint window shows it.
    G->SetHTMLHint(true);
    RestOn(2, 3);
    RestOn(3, 4);
    uitest::AdvanceTime(Application->HintPause() + 50);
    ASSERT_TRUE(HintShown());
    EXPECT_EQ(Application->HintWindow()->Caption(), "<B>bold</B> prize");
    auto* Html = dynamic_cast<THTMLHintWindow*>(Application->HintWindow());
    ASSERT_NE(Html, nullptr);
    EXPECT_GT(Html->TextWidth(), 0);
    EXPECT_EQ(Html->Width(), Html->TextWidth() + 16);

    // The hide pause ends it.
    uitest::AdvanceTime(Application->HintHidePause() + 10);
    EXPECT_FALSE(HintShown());
}

TEST_F(CellHintsTest, LaterSourcesOverrideEarlierOnesWithTheirPositions)
{
    const TRect Cell = G->CellRect(2, 3);
    const TPoint At = Mid(2, 3);
    auto Screen = [this](Integer X, Integer Y) { return G->ClientToScreen(TPoint{X, Y}); };

    // Nothing asked for: no text, but the hint colour still goes to the window.
    G->SetHintColor(clYellow);
    LRESULT Result = -1;
    THintInfo I = AskHint(At, &Result);
    EXPECT_EQ(Result, 0) << "the grid never refuses";
    EXPECT_EQ(I.HintStr, "");
    EXPECT_EQ(I.HintColor, clYellow);
    EXPECT_EQ(I.HintPos, Screen(Cell.Left, Cell.Bottom + 6));

    // A comment: at the top right corner.
    G->AddComment(2, 3, "a comment");
    I = AskHint(At);
    EXPECT_EQ(I.HintStr, "a comment");
    EXPECT_EQ(I.HintPos, Screen(Cell.Right, Cell.Top));

    // With HintShowCells the cell text replaces it, still at the corner's height.
    G->SetHintShowCells(true);
    I = AskHint(At);
    EXPECT_EQ(I.HintStr, "2:3");
    EXPECT_EQ(I.HintPos, Screen(Cell.Right, Cell.Top));
    // Fixed cells have no text hint.
    I = AskHint(Mid(0, 3));
    EXPECT_EQ(I.HintStr, "");

    // The events have the last word.
    G->OnGridHint = [](TObject*, Integer ARow, Integer ACol, AnsiString& Hint) {
        if (ACol == 2 && ARow == 3)
            Hint = "from the event";
    };
    EXPECT_EQ(AskHint(At).HintStr, "from the event");
    G->OnGridHint = nullptr;

    // Outside the cells: nothing but the colour.
    G->SetColWidths(4, 40);
    I = AskHint(TPoint{590, 5});
    EXPECT_EQ(I.HintStr, "");
    EXPECT_EQ(I.HintColor, clYellow);
}

TEST_F(CellHintsTest, LargeTextHintOnlyForCellsTheirTextDoesNotFit)
{
    G->SetHintShowLargeText(true);
    G->SetColWidths(2, 60);
    G->SetCells(2, 4, "this prize text is far too wide for its column");
    G->SetCells(2, 5, "<B>wide</B> and <I>marked up</I> text that runs past the column");
    struct Case {
        Integer Row;
        bool HTMLHint;
        const char* Want;
    };
    const Case Cases[] = {
        {3, false, ""},
        {4, false, "this prize text is far too wide for its column"},
        {5, false, "wide and marked up text that runs past the column"},
        {5, true, "<B>wide</B> and <I>marked up</I> text that runs past the column"},
    };
    for (const Case& K : Cases) {
        G->SetHTMLHint(K.HTMLHint);
        const THintInfo I = AskHint(Mid(2, K.Row));
        EXPECT_EQ(I.HintStr, K.Want) << "row " << K.Row;
        if (*K.Want) {
            const TRect Cell = G->CellRect(2, K.Row);
            EXPECT_EQ(I.HintPos.Y, G->ClientToScreen(TPoint{0, Cell.Top}).Y);
        }
    }
}

TEST_F(CellHintsTest, AnchorsGiveTheirTitleOrHrefAndTheEventMayChangeIt)
{
    G->SetColWidths(2, 200);
    G->SetAnchorHint(true);
    G->SetCells(2, 3, "<A href=\"http://prizes\" title=\"The prize list\">prizes</A>");
    G->SetCells(2, 4, "<A href=\"http://draw\">draw</A>");
    const TRect C3 = G->CellRect(2, 3), C4 = G->CellRect(2, 4);
    const TPoint OnFirst{C3.Left + 8, C3.Top + 9}, OnSecond{C4.Left + 8, C4.Top + 9};
    THintInfo I = AskHint(OnFirst);
    EXPECT_EQ(I.HintStr, "The prize list");
    EXPECT_EQ(I.HintPos, G->ClientToScreen(TPoint{OnFirst.X + 8, OnFirst.Y - 16})) << "beside the pointer";
    EXPECT_EQ(AskHint(OnSecond).HintStr, "http://draw");
    // Beside the anchor's text there is no anchor.
    EXPECT_EQ(AskHint(TPoint{C3.Left + 180, C3.Top + 9}).HintStr, "");

    std::vector<std::pair<Integer, Integer>> Asked;
    G->OnAnchorHint = [&](TObject*, Integer ARow, Integer ACol, AnsiString& Anchor) {
        Asked.emplace_back(ACol, ARow);
        Anchor = "Open " + Anchor;
    };
    EXPECT_EQ(AskHint(OnSecond).HintStr, "Open http://draw");
    EXPECT_EQ(Asked, (std::vector<std::pair<Integer, Integer>>{{2, 4}}));
    // Off: no anchor hint.
    G->SetAnchorHint(false);
    EXPECT_EQ(AskHint(OnFirst).HintStr, "");
}

// Right of a hidden column the anchor is hit-tested where its own cell paints it: after the
// cell's own check box, and not after a check box of the hidden column.
TEST_F(CellHintsTest, AnchorsRightOfAHiddenColumnAreFoundWhereTheyArePainted)
{
    struct Case {
        const char* Name;
        Integer BoxCol; // real column of the check box
        bool OverBox;   // the pointer over where the cell's box is, else over the anchor's text
        const char* Hint;
    };
    const Case Cases[] = {
        {"a box in the hidden column, the pointer on the text", 1, false, "The prize list"},
        {"a box in the hidden column, the pointer at the cell's start", 1, true, "The prize list"},
        {"the cell's own box, the pointer over it", 2, true, ""},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        G->SetAnchorHint(true);
        G->SetCells(1, 3, "<A href=\"http://hidden\">hidden</A>");
        G->SetCells(2, 3, "<A href=\"http://prizes\" title=\"The prize list\">prizes</A>");
        G->AddCheckBox(K.BoxCol, 3, false, false);
        G->HideColumn(1);
        // Shown column 1 is real column 2.
        G->SetColWidths(1, 200);
        const TRect C = G->CellRect(1, 3);
        const Integer X = K.OverBox ? C.Left + 4 : C.Left + 8;
        EXPECT_EQ(AskHint(TPoint{X, C.Top + 9}).HintStr, K.Hint);
        G->UnHideColumn(1);
        G->RemoveCheckBox(K.BoxCol, 3);
    }
}

TEST_F(CellHintsTest, MarkedUpAndWideHintsGoToTheHTMLWindowWhileTheInternalClassIsOn)
{
    G->OnGridHint = [](TObject*, Integer, Integer ACol, AnsiString& Hint) {
        Hint = ACol == 1   ? AnsiString("<B>bold</B>")
               : ACol == 2 ? EncodeWideStr(u"獎品")
                           : AnsiString("plain");
    };
    const THintWindowClass Html = HintWindowClassOf<THTMLHintWindow>;
    EXPECT_EQ(AskHint(Mid(1, 2)).HintWindowClass, Html);
    EXPECT_EQ(AskHint(Mid(2, 2)).HintWindowClass, Html);
    EXPECT_EQ(AskHint(Mid(3, 2)).HintWindowClass, HintWindowClass);
    G->SetUseInternalHintClass(false);
    EXPECT_EQ(AskHint(Mid(1, 2)).HintWindowClass, HintWindowClass);

    // SetUseHTMLHints makes the HTML window every hint's window.
    G->SetUseHTMLHints(true);
    EXPECT_EQ(HintWindowClass, Html);
    G->SetUseHTMLHints(false);
    EXPECT_NE(HintWindowClass, Html);
}

TEST_F(CellHintsTest, HTMLHintWindowStaysTwoPixelsInsideTheMonitor)
{
    THTMLHintWindow* W = G->ScrollHintWindow();
    const TSize Screen = uitest::Screen().ScreenSize();
    // Measured without margins; shown with 16 pixels of width and 4 of height around the text.
    const TRect Need = W->CalcHintRect(1000, "cw=<b>100</b>", nullptr);
    EXPECT_EQ(Need.Left, 0);
    EXPECT_GT(Need.Width(), 0);
    W->ActivateHint(Bounds(100, 100, 10, 10), "cw=<b>100</b>");
    EXPECT_EQ(W->BoundsRect(), Bounds(100, 100, Need.Width() + 16, Need.Height() + 4));
    EXPECT_TRUE(IsWindowVisible(W->Handle()));
    // Past the right edge it moves left; past the bottom it moves up.
    W->ActivateHint(Bounds(Screen.cx - 10, Screen.cy - 5, 10, 10), "cw=<b>100</b>");
    const TRect R = W->BoundsRect();
    EXPECT_EQ(R.Right, Screen.cx - 2);
    EXPECT_EQ(R.Bottom, Screen.cy - 2);
    EXPECT_EQ(R.Width(), Need.Width() + 16);
    EXPECT_EQ(R.Height(), Need.Height() + 4);
    // Wide text: a margin of 8.
    const AnsiString Wide = EncodeWideStr(u"獎品清單");
    const TRect WideNeed = W->CalcHintRect(1000, Wide, nullptr);
    W->ActivateHint(Bounds(50, 50, 1, 1), Wide);
    EXPECT_EQ(W->Width(), WideNeed.Width() + 8);
    // The frame: light on the top, dark on the bottom, the face in the window's colour.
    W->SetColor(clYellow);
    ::UpdateWindow(W->Handle());
    EXPECT_EQ(uitest::PixelAt(W->Handle(), 5, 0), ColorToRGB(cl3DLight));
    EXPECT_EQ(uitest::PixelAt(W->Handle(), 5, W->Height() - 1), ColorToRGB(cl3DDkShadow));
    EXPECT_EQ(uitest::PixelAt(W->Handle(), 2, 2), ColorToRGB(clYellow));
    W->ReleaseHandle();
}

TEST_F(CellHintsTest, BalloonWindowFollowsEnableAndItsSettings)
{
    TBalloonSettings* B = G->Balloon();
    B->InitialDelay = 300;
    B->SetEnable(true);
    HWND First = G->ToolTipHandle();
    ASSERT_NE(First, nullptr) << "made at once at run time";
    EXPECT_EQ(::GetParent(First), Form->Handle()) << "owned by the grid's form";
    EXPECT_EQ(::SendMessage(First, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 300);
    EXPECT_EQ(::SendMessage(First, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), ToolTipDelay(TTDT_AUTOPOP))
        << "-1 leaves the system's delay";
    EXPECT_EQ(::SendMessage(First, TTM_GETTOOLCOUNT, 0, 0), 1);
    // Enabling again makes no second window.
    B->SetEnable(true);
    EXPECT_EQ(G->ToolTipHandle(), First);
    // Off destroys it; on again makes a new one.
    B->SetEnable(false);
    EXPECT_FALSE(::IsWindow(First));
    EXPECT_EQ(G->ToolTipHandle(), nullptr);
    // Made again with a transparency: a layered window with the alpha 255 - Transparency.
    B->Transparency = 100;
    B->SetEnable(true);
    HWND Layered = G->ToolTipHandle();
    ASSERT_TRUE(::IsWindow(Layered));
    EXPECT_TRUE(::GetWindowLong(Layered, GWL_EXSTYLE) & WS_EX_LAYERED);
    BYTE Alpha = 0;
    DWORD Flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(Layered, nullptr, &Alpha, &Flags));
    EXPECT_EQ(Alpha, 155);
    EXPECT_EQ(Flags, DWORD(LWA_ALPHA));
    B->SetEnable(false);

    // Assign copies everything but the transparency, without firing OnEnableChange.
    TBalloonSettings Source;
    Source.TextColor = clRed;
    Source.BackgroundColor = clBlue;
    Source.InitialDelay = 10;
    Source.AutoHideDelay = 20;
    Source.ReshowDelay = 30;
    Source.Transparency = 100;
    Source.SetEnable(true);
    TBalloonSettings Target;
    Target.Transparency = 7;
    bool Fired = false;
    Target.OnEnableChange = [&](TObject*) { Fired = true; };
    Target.Assign(&Source);
    EXPECT_EQ(Target.TextColor, clRed);
    EXPECT_EQ(Target.BackgroundColor, clBlue);
    EXPECT_EQ(Target.InitialDelay, 10);
    EXPECT_EQ(Target.AutoHideDelay, 20);
    EXPECT_EQ(Target.ReshowDelay, 30);
    EXPECT_TRUE(Target.Enable());
    EXPECT_EQ(Target.Transparency, 7);
    EXPECT_FALSE(Fired);
}

TEST_F(CellHintsTest, BalloonEnabledWhileLoadingWaitsForTheGridsStartUp)
{
    auto* L = New<TLoadingGrid>(Form);
    L->BeginLoading();
    L->Balloon()->SetEnable(true);
    EXPECT_EQ(L->ToolTipHandle(), nullptr) << "not while loading";
    L->SetParent(Form);
    L->SetBounds(0, 0, 300, 200);
    L->HandleNeeded();
    ASSERT_NE(L->ToolTipHandle(), nullptr) << "the window's creation starts the balloons";
    const HWND Tip = L->ToolTipHandle();
    L->EndLoading();
    EXPECT_EQ(L->ToolTipHandle(), Tip) << "once";
    L->Free();
    EXPECT_FALSE(::IsWindow(Tip)) << "the grid takes its tool tip along";
}

// A balloon whose text is one long word breaks it inside: the balloon stays as wide as its
// width limit, half the screen, instead of running off the screen.
TEST_F(CellHintsTest, BalloonBreaksAWordLongerThanItsWidth)
{
    TBalloonSettings* B = G->Balloon();
    B->InitialDelay = 200;
    B->SetEnable(true);
    const Integer Screen = ::GetSystemMetrics(SM_CXSCREEN);
    for (const std::size_t Length : {std::size_t(300), std::size_t(5000)}) {
        G->AddBalloon(2, 3, "Word", std::string(Length, 'W'), biInfo);
        RestOn(1, 1);
        RestOn(2, 3);
        uitest::AdvanceTime(250);
        ASSERT_TRUE(BalloonShown()) << Length;
        RECT R{};
        ::GetWindowRect(G->ToolTipHandle(), &R);
        EXPECT_LE(R.Right - R.Left, std::max(200, Screen / 2) + 40) << Length;
        EXPECT_GT(R.Bottom - R.Top, 40) << Length << ": the word takes several lines";
    }
}

// While balloons are on, a cell's text shows in the balloon only: the hint that shows a cell's
// text (all cells, or those too small for it) does not open a second window beside it.
TEST_F(CellHintsTest, BalloonAloneShowsTheCellsText)
{
    std::string Big;
    while (Big.size() < 1000000)
        Big += "prize" + std::to_string(Big.size()) + " ";
    G->SetShowHint(true);
    G->SetHintShowCells(true);
    G->SetHintShowLargeText(true);
    G->SetCells(2, 3, Big);
    TBalloonSettings* B = G->Balloon();
    B->InitialDelay = 200;
    B->SetEnable(true);
    Application->CancelHint();
    RestOn(1, 1);
    RestOn(2, 3);
    uitest::AdvanceTime(std::max<Integer>(Application->HintPause(), 200) + 100);
    EXPECT_TRUE(BalloonShown());
    EXPECT_FALSE(HintShown());
    // Without balloons the hint shows it.
    B->SetEnable(false);
    Application->CancelHint();
    RestOn(1, 1);
    RestOn(2, 3);
    uitest::AdvanceTime(Application->HintPause() + 50);
    EXPECT_TRUE(HintShown());
    Application->CancelHint();
}

TEST_F(CellHintsTest, BalloonShowsEachCellsTextTitleAndIconOnTheVirtualClock)
{
    TBalloonSettings* B = G->Balloon();
    B->InitialDelay = 200;
    B->AutoHideDelay = 1500;
    B->SetEnable(true);
    G->AddBalloon(2, 3, "Grand prize", "A holiday for two", biWarning);

    RestOn(2, 3);
    uitest::AdvanceTime(150);
    EXPECT_FALSE(BalloonShown()) << "not before the initial delay";
    uitest::AdvanceTime(100);
    ASSERT_TRUE(BalloonShown());
    EXPECT_EQ(BalloonText(), "A holiday for two");
    EXPECT_EQ(G->BalloonCell(), (TGridCoord{2, 3}));
    EXPECT_TRUE(BalloonShowsColour(RGB(230, 170, 20))) << "the warning icon";
    // Moving inside the cell keeps it.
    const TPoint P = Mid(2, 3);
    uitest::MoveMouse(G->Handle(), P.X + 5, P.Y + 2);
    EXPECT_TRUE(BalloonShown());

    // Another cell: it goes at once, and comes back with that cell's text.
    std::vector<std::pair<Integer, Integer>> Asked;
    G->OnCellBalloon = [&](TObject*, Integer ACol, Integer ARow, AnsiString& Title, AnsiString& Text,
                           Integer& Icon) {
        Asked.emplace_back(ACol, ARow);
        if (ARow == 5) {
            Title = "Event";
            Text += " (checked)";
            Icon = biError;
        }
    };
    RestOn(3, 4);
    EXPECT_FALSE(BalloonShown());
    EXPECT_EQ(G->BalloonCell(), (TGridCoord{-1, -1}));
    uitest::AdvanceTime(250);
    ASSERT_TRUE(BalloonShown());
    EXPECT_EQ(BalloonText(), "3:4");
    EXPECT_FALSE(BalloonShowsColour(RGB(230, 170, 20)));
    RestOn(3, 5);
    uitest::AdvanceTime(250);
    ASSERT_TRUE(BalloonShown());
    EXPECT_EQ(BalloonText(), "3:5 (checked)");
    EXPECT_TRUE(BalloonShowsColour(RGB(200, 40, 40))) << "the error icon the event chose";
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked.back(), (std::make_pair(3, 5)));

    // The auto-hide delay ends it.
    uitest::AdvanceTime(1600);
    EXPECT_FALSE(BalloonShown());

    // An empty cell shows no balloon.
    G->SetCells(4, 6, "");
    RestOn(4, 6);
    uitest::AdvanceTime(250);
    EXPECT_FALSE(BalloonShown());

    // Switched off, no balloon comes.
    B->SetEnable(false);
    RestOn(2, 3);
    uitest::AdvanceTime(500);
    EXPECT_EQ(G->ToolTipHandle(), nullptr);
}

// A cell holding a megabyte of text: its hint (plain, marked up, of many lines) and its balloon
// show a cut text, wrapped, in a window that is not empty and lies wholly on the screen.
TEST_F(CellHintsTest, HintsAndBalloonsOfHugeTextsFitOnTheScreen)
{
    std::string Words;
    while (Words.size() < 1000000)
        Words += "prize" + std::to_string(Words.size()) + " ";
    std::string Lines;
    while (Lines.size() < 1000000)
        Lines += "line " + std::to_string(Lines.size()) + "\n";
    const TRect Screen{0, 0, ::Screen->Width(), ::Screen->Height()};
    auto OnScreen = [&](const TRect& R) {
        return R.Left >= Screen.Left && R.Top >= Screen.Top && R.Right <= Screen.Right &&
               R.Bottom <= Screen.Bottom;
    };
    G->SetShowHint(true);
    G->SetHintShowCells(true);
    struct Case {
        std::string Text;
        bool HTMLHint;
    };
    for (const Case& K : {Case{Words, false}, Case{Lines, false}, Case{"<B>" + Words + "</B>", true}}) {
        SCOPED_TRACE(K.Text.substr(0, 12));
        G->SetHTMLHint(K.HTMLHint);
        G->SetCells(2, 3, K.Text);
        Application->CancelHint();
        RestOn(1, 1);
        RestOn(2, 3);
        uitest::AdvanceTime(Application->HintPause() + 50);
        ASSERT_TRUE(HintShown());
        const TRect R = Application->HintWindow()->BoundsRect();
        EXPECT_TRUE(OnScreen(R)) << R.Left << "," << R.Top << " " << R.Right << "," << R.Bottom;
        EXPECT_GT(R.Width(), 40);
        EXPECT_GT(R.Height(), 30);
        const AnsiString Shown = Application->HintWindow()->Caption();
        EXPECT_LE(Shown.size(), 1024u);
        EXPECT_EQ(Shown.substr(Shown.size() - 3), "...");
        EXPECT_EQ(Shown.find('<'), std::string::npos) << "a cut mark-up shows its text";
    }
    Application->CancelHint();

    TBalloonSettings* B = G->Balloon();
    B->InitialDelay = 200;
    B->SetEnable(true);
    for (const std::string& Text : {Words, Lines}) {
        G->SetCells(3, 4, Text);
        RestOn(1, 1);
        RestOn(3, 4);
        uitest::AdvanceTime(250);
        ASSERT_TRUE(BalloonShown());
        RECT W{};
        ::GetWindowRect(G->ToolTipHandle(), &W);
        EXPECT_TRUE(OnScreen(TRect{W.Left, W.Top, W.Right, W.Bottom}))
            << W.Left << "," << W.Top << " " << W.Right << "," << W.Bottom;
        EXPECT_LE(W.Right - W.Left, Screen.Width() / 2 + 40) << "wrapped";
        EXPECT_GT(W.Bottom - W.Top, 40);
    }
}

TEST_F(CellHintsTest, BalloonTitleIsCutToItsBuffer)
{
    // AddToolTip's title goes through a 256-byte buffer: 255 characters and the zero.
    struct TTitleGrid : public TDidAririzEvar {
        using TDidAririzEvar::AddToolTip;
        using TDidAririzEvar::TDidAririzEvar;
    };
    auto* T = New<TTitleGrid>(Form);
    T->SetParent(Form);
    T->Balloon()->SetEnable(true);
    ASSERT_NE(T->ToolTipHandle(), nullptr);
    // A title of 300 characters neither overruns the buffer nor is refused.
    T->AddToolTip(7, "unused", std::string(300, 'T'));
    EXPECT_EQ(::SendMessage(T->ToolTipHandle(), TTM_GETTOOLCOUNT, 0, 0), 1) << "the same tool again";
    T->Free();
}

} // namespace
