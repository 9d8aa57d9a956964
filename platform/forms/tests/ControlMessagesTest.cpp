// How components and their windows share messages: the window class sees its own mouse input
// before the component's events, a parent hands notifications, owner drawing and colour
// questions back to the child control that asked, and a right click opens the control's popup
// menu.

#include "FormsTestSupport.h"

#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"

using uitest::Click;
using uitest::PixelAt;
using uitest::PumpUntilIdle;
using uitest::TypeText;

namespace {

// An edit window wrapped by the plain windowed control, with none of the standard controls'
// own handling in between.
class TBareEdit : public TWinControl {
public:
    // The constructor's only change is FTabStop, which puts the bare edit in the form's tab order.
    explicit TBareEdit(TComponent* AOwner) : TWinControl(AOwner) { FTabStop = true; }

protected:
    // The standard classes are registered before the subclass is built on the system EDIT class.
    // ES_AUTOHSCROLL lets typed text run past the right edge instead of stopping there.
    void CreateParams(TCreateParams& Params) override
    {
        RegisterStandardControlClasses();
        TWinControl::CreateParams(Params);
        CreateSubClass(Params, "EDIT");
        Params.Style |= ES_AUTOHSCROLL;
    }
};

// The height of a line of text in a font, as the standard controls measure it.
int FontLineHeight(HFONT Font)
{
    // The font is selected into a screen DC and its metrics are read; the old object is put back
    // before the DC is released, so the DC goes back as it came.
    HDC Dc = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(Dc, Font);
    TEXTMETRIC Tm{};
    GetTextMetrics(Dc, &Tm);
    SelectObject(Dc, Old);
    ReleaseDC(nullptr, Dc);
    // tmHeight is the font's full cell height, ascent plus descent.
    return Tm.tmHeight;
}

class ControlMessagesTest : public FormsTest {
protected:
    TForm* Form = nullptr;
    void SetUp() override
    {
        FormsTest::SetUp();
        Form = MakeForm("Messages", 400, 300);
        Form->Show();
        PumpUntilIdle();
    }
};

TEST_F(ControlMessagesTest, AButtonClickedOnceClicksOnceBeforeTheRelease)
{
    auto* B = Add<TButton>(Form, "Draw", 10, 10, 75, 25);
    std::vector<std::string> Log;
    B->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { Log.push_back("down"); };
    B->OnClick = [&](TObject*) { Log.push_back("click"); };
    B->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { Log.push_back("up"); };
    // One press and release must give exactly one OnClick, logged between OnMouseDown and
    // OnMouseUp.
    Click(B->Handle(), 30, 12);
    EXPECT_EQ(Log, (std::vector<std::string>{"down", "click", "up"}));
}

TEST_F(ControlMessagesTest, AnEditPutsItsCaretWhereClickedBeforeOnMouseDown)
{
    auto* Standard = Add<TEdit>(Form, "Standard", 10, 10, 200, 24);
    auto* Bare = Add<TBareEdit>(Form, "Bare", 10, 50, 200, 24);
    // TEdit and the bare edit go through the same steps, so the expected caret positions hold with
    // or without the standard control's own handling.
    for (TWinControl* E : std::initializer_list<TWinControl*>{Standard, Bare}) {
        SCOPED_TRACE(E->Name());
        E->SetFocus();
        // Typing ten characters leaves the caret, read as the start of the selection from
        // EM_GETSEL, at 10.
        TypeText(u"prize draw");
        auto Caret = [&] {
            DWORD S = 0, End = 0;
            SendMessage(E->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&End));
            return int(S);
        };
        ASSERT_EQ(Caret(), 10);
        int AtPress = -1;
        E->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { AtPress = Caret(); };
        // The left edge of "d" (index 6).
        const LRESULT Pos = SendMessage(E->Handle(), EM_POSFROMCHAR, 6, 0);
        // EM_POSFROMCHAR packs the character's client x and y into the low and high words, and
        // answers -1 when it has no position.
        ASSERT_NE(Pos, -1);
        // "prize " is six characters. Clicking 1 right of and 4 below the corner of the "d" lands
        // near its left edge, so the caret goes before it, at 6.
        Click(E->Handle(), LOWORD(Pos) + 1, HIWORD(Pos) + 4);
        // AtPress equal to 6 shows that the window had already moved the caret when OnMouseDown
        // ran.
        EXPECT_EQ(AtPress, 6);
        EXPECT_EQ(Caret(), 6);
    }
}

TEST_F(ControlMessagesTest, ColoursOfStandardControlsComeFromTheControl)
{
    auto* E = Add<TEdit>(Form, "Edit", 10, 10, 120, 24);
    auto* L = Add<TListBox>(Form, "List", 10, 50, 120, 60);
    auto* C = Add<TCheckBox>(Form, "Check", 10, 130, 120, 20);
    auto* Panel = Add<TTestPanel>(Form, "Panel", 150, 10, 200, 100);
    auto* Inner = Add<TEdit>(Panel, "Inner", 10, 10, 120, 24);
    // Inner sits in a panel, not on the form, so its colour requests go to the panel's window.
    const struct {
        TWinControl* Control;
        TColor Back;
        TPoint Probe; // a client pixel without text
    } Cases[] = {
        {E, clYellow, {100, 10}},
        {L, clAqua, {100, 50}},
        {C, clLime, {110, 10}},
        {Inner, clFuchsia, {100, 10}}, // its parent is no form
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Control->Name());
        // Each control gets its own back colour and red text, and the probe pixel must show the
        // back colour.
        Case.Control->SetColor(Case.Back);
        Case.Control->Font()->SetColor(clRed);
        PumpUntilIdle();
        EXPECT_EQ(PixelAt(Case.Control->Handle(), Case.Probe.X, Case.Probe.Y), ColorToRGB(Case.Back));
        // The colours handed to the window with its brush.
        HDC Dc = GetDC(Case.Control->Handle());
        // The parent is sent WM_CTLCOLOREDIT for the child, as the system sends it when the child
        // paints. It must hand the request back to that control, so the reply is a brush and the
        // DC takes the control's text and back colours.
        const LRESULT Brush =
            SendMessage(GetParent(Case.Control->Handle()), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(Dc),
                        reinterpret_cast<LPARAM>(Case.Control->Handle()));
        EXPECT_NE(Brush, 0);
        EXPECT_EQ(GetTextColor(Dc), ColorToRGB(clRed));
        EXPECT_EQ(GetBkColor(Dc), ColorToRGB(Case.Back));
        ReleaseDC(Case.Control->Handle(), Dc);
    }
}

TEST_F(ControlMessagesTest, StandardControlsDrawInTheFontOfTheirControl)
{
    Form->Font()->SetName("細明體");
    // A negative height asks for 24-pixel characters, well above the default, so a window left
    // with another font shows up in the measured heights.
    Form->Font()->SetHeight(-24);
    auto* E = Add<TEdit>(Form, "Edit", 10, 10, 150, 30);
    auto* M = Add<TMemo>(Form, "Memo", 10, 50, 150, 90);
    M->Lines()->Add("獎品");
    M->Lines()->Add("b");
    auto* L = Add<TListBox>(Form, "List", 170, 10, 150, 90);
    L->Items()->Add("一等獎");
    auto* C = Add<TComboBox>(Form, "Combo", 170, 110, 150, 30);
    auto* B = Add<TButton>(Form, "Button", 10, 150, 100, 30);
    PumpUntilIdle();

    // Each window must report the very font handle its Font holds, and both the memo's line step
    // and the list's item height must equal that font's line height.
    auto Check = [&](const char* When) {
        SCOPED_TRACE(When);
        for (TWinControl* Control : std::initializer_list<TWinControl*>{E, M, L, C, B}) {
            SCOPED_TRACE(Control->Name());
            EXPECT_EQ(SendMessage(Control->Handle(), WM_GETFONT, 0, 0),
                      reinterpret_cast<LRESULT>(Control->Font()->Handle()));
        }
        const int Line = FontLineHeight(M->Font()->Handle());
        // The second line of the memo starts one line of the font below the first ("獎品" is 6 bytes).
        const LRESULT First = SendMessage(M->Handle(), EM_POSFROMCHAR, 0, 0);
        // The line break after the first line's 6 bytes takes indexes 6 and 7, so index 8 is the
        // first character of the second line.
        const LRESULT Second = SendMessage(M->Handle(), EM_POSFROMCHAR, 8, 0);
        ASSERT_NE(First, -1);
        ASSERT_NE(Second, -1);
        // The y values are in the high words, so their difference is the memo's line step.
        EXPECT_EQ(HIWORD(Second) - HIWORD(First), Line);
        EXPECT_EQ(SendMessage(L->Handle(), LB_GETITEMHEIGHT, 0, 0), Line);
    };
    Check("on creation");
    EXPECT_GE(FontLineHeight(M->Font()->Handle()), 24) << "far above the system font";

    // A change of the form's font reaches the windows of the controls that follow it.
    Form->Font()->SetHeight(-36);
    // The pump lets the form's new font reach the controls that follow it before they are checked;
    // the line height must then reach at least 36.
    PumpUntilIdle();
    Check("after the font changed");
    EXPECT_GE(FontLineHeight(M->Font()->Handle()), 36);
    // A change of a control's own font reaches its window as a live font of the new description.
    for (TWinControl* Control : std::initializer_list<TWinControl*>{E, M, L, C, B}) {
        SCOPED_TRACE(Control->Name());
        // A new style gives the Font a new description. The window must hold the new handle, and
        // GetObject succeeds on it only while the font is still alive.
        Control->Font()->SetStyle(TFontStyles{fsBold});
        const auto F = reinterpret_cast<HFONT>(SendMessage(Control->Handle(), WM_GETFONT, 0, 0));
        EXPECT_EQ(F, Control->Font()->Handle());
        LOGFONTA Lf{};
        ASSERT_NE(GetObject(F, sizeof Lf, &Lf), 0) << "the window keeps a deleted font";
        EXPECT_GE(Lf.lfWeight, FW_BOLD);
    }
    // A window made again gets the font again.
    E->RecreateWnd();
    // RecreateWnd makes the edit's window anew, and the new window must be given the control's
    // font handle at once.
    EXPECT_EQ(SendMessage(E->Handle(), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(E->Font()->Handle()));
}

TEST_F(ControlMessagesTest, AReadOnlyEditPaintsItsColour)
{
    auto* E = Add<TEdit>(Form, "Edit", 10, 10, 120, 24);
    auto* M = Add<TMemo>(Form, "Memo", 10, 50, 120, 60);
    for (TCustomEdit* Control : std::initializer_list<TCustomEdit*>{E, M}) {
        SCOPED_TRACE(Control->Name());
        // A read-only edit asks its parent for colours with WM_CTLCOLORSTATIC instead of
        // WM_CTLCOLOREDIT, so the yellow it must show checks that path as well.
        Control->SetReadOnly(true);
        Control->SetColor(clYellow);
        PumpUntilIdle();
        EXPECT_EQ(PixelAt(Control->Handle(), 100, 10), ColorToRGB(clYellow));
    }
}

TEST_F(ControlMessagesTest, OwnerDrawnListsAskTheirControlToMeasureAndDraw)
{
    // The list box is made without a parent and gets its style, handlers and colour before
    // SetParent, so its window is created with all of them in place.
    auto* L = New<TListBox>(Form);
    L->SetStyle(lbOwnerDrawVariable);
    L->SetBounds(10, 10, 150, 150);
    std::vector<Integer> Measured, Drawn;
    L->OnMeasureItem = [&](TWinControl* Control, Integer Index, Integer& Height) {
        EXPECT_EQ(Control, L);
        Measured.push_back(Index);
        // Item heights grow with the index, 20, 30 and 40 for items 0, 1 and 2, which ItemRect
        // must report.
        Height = 20 + 10 * Index;
    };
    L->OnDrawItem = [&](TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState) {
        EXPECT_EQ(Control, L);
        Drawn.push_back(Index);
        // The canvas comes with the colours of the item's state.
        L->Canvas()->FillRect(Rect);
    };
    L->SetColor(clAqua);
    L->SetParent(Form);
    for (const char* S : {"first", "second", "third"})
        L->Items()->Add(S);
    PumpUntilIdle();
    // Each item is measured exactly once, in order, as it is added.
    EXPECT_EQ(Measured, (std::vector<Integer>{0, 1, 2}));
    EXPECT_EQ(L->ItemRect(1).Height(), 30);
    EXPECT_EQ(L->ItemRect(2).Height(), 40);
    EXPECT_EQ(std::count(Drawn.begin(), Drawn.end(), 2), 1);
    L->SetItemIndex(1);
    PumpUntilIdle();
    const TRect Second = L->ItemRect(1), Third = L->ItemRect(2);
    // After item 1 is selected, its fill shows the highlight colour the canvas was given for a
    // selected item, while item 2 keeps the list's aqua. Top + 15 lies within both items, which
    // are 30 and 40 high.
    EXPECT_EQ(PixelAt(L->Handle(), Second.Left + 20, Second.Top + 15), ColorToRGB(clHighlight));
    EXPECT_EQ(PixelAt(L->Handle(), Third.Left + 20, Third.Top + 15), ColorToRGB(clAqua));

    auto* C = New<TComboBox>(Form);
    C->SetStyle(csOwnerDrawFixed);
    C->SetBounds(200, 10, 150, 24);
    std::vector<std::pair<Integer, bool>> ComboDrawn; // index, drawn in the field
    C->OnDrawItem = [&](TWinControl*, Integer Index, TRect, TOwnerDrawState State) {
        // odComboBoxEdit marks a draw of the item shown in the combo's field rather than in its
        // list, and selecting item 0 must bring at least one such draw.
        ComboDrawn.push_back({Index, State.Contains(odComboBoxEdit)});
    };
    C->SetParent(Form);
    C->Items()->Add("prize");
    C->SetItemIndex(0);
    PumpUntilIdle();
    EXPECT_NE(std::find(ComboDrawn.begin(), ComboDrawn.end(), std::make_pair(Integer(0), true)),
              ComboDrawn.end());
}

TEST_F(ControlMessagesTest, ARightClickOpensThePopupMenuOfTheControlOrOfItsParent)
{
    auto* FormMenu = New<TPopupMenu>(Form);
    auto* BoxMenu = New<TPopupMenu>(Form);
    auto* ShapeMenu = New<TPopupMenu>(Form);
    auto* QuietMenu = New<TPopupMenu>(Form);
    QuietMenu->SetAutoPopup(false);
    TPopupMenu* Opened = nullptr;
    for (TPopupMenu* M : {FormMenu, BoxMenu, ShapeMenu, QuietMenu}) {
        auto* I = New<TMenuItem>(Form);
        I->SetCaption("Draw");
        M->Items()->Add(I);
        // Each menu's OnPopup records itself, so Opened names the one menu that showed; M is
        // captured by value because the loop variable moves on.
        M->OnPopup = [&Opened, M](TObject*) { Opened = M; };
    }
    Form->SetPopupMenu(FormMenu);
    auto* Box = Add<TTestBox>(Form, "Box", 10, 10, 60, 24);
    Box->SetPopupMenu(BoxMenu);
    auto* Shape = Add<TTestShape>(Form, "Shape", 10, 50, 40, 20);
    Shape->SetPopupMenu(ShapeMenu);
    auto* Plain = Add<TTestBox>(Form, "Plain", 10, 90, 60, 24);
    auto* Quiet = Add<TTestBox>(Form, "Quiet", 10, 130, 60, 24);
    Quiet->SetPopupMenu(QuietMenu);
    auto* Edit = Add<TEdit>(Form, "Edit", 100, 10, 100, 24);

    const struct {
        TControl* Target;
        TPopupMenu* Shown;
        TComponent* PopupComponent;
    } Cases[] = {
        {Box, BoxMenu, Box},     {Shape, ShapeMenu, Shape}, // windowless: found by its parent
        {Plain, FormMenu, Form},                            // none of its own: the parent's
        {Edit, FormMenu, Form},                             // a standard control passes the request up too
        {Quiet, FormMenu, Form},                            // its own menu does not pop up by itself
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Target->Name());
        Opened = nullptr;
        HWND MenuWindow = nullptr;
        RECT MenuRect{};
        // Steps is cleared around each case, so nothing queued for one case is left over for the
        // next.
        Steps.clear();
        // The step runs while the menu is open: it records the menu's window and screen rectangle,
        // then Escape closes the menu so that the click call can return.
        WhenIdle([&] {
            MenuWindow = TPopupMenu::OpenMenuWindow();
            GetWindowRect(MenuWindow, &MenuRect);
            uitest::PressKey(VK_ESCAPE);
        });
        const TPoint At = Case.Target->ClientToScreen(TPoint{5, 5});
        // The click goes to a screen point 5 pixels inside the target, so a windowless control is
        // reached through the window under the pointer.
        uitest::ClickAt(POINT{At.X, At.Y}, 1);
        Steps.clear();
        EXPECT_EQ(Opened, Case.Shown);
        if (Case.Shown) {
            EXPECT_NE(MenuWindow, nullptr);
            EXPECT_EQ(Case.Shown->PopupComponent(), Case.PopupComponent);
            // At the pointer.
            EXPECT_EQ(MenuRect.Left, At.X);
            EXPECT_EQ(MenuRect.Top, At.Y);
        }
        // After Escape, no menu window may still be open.
        EXPECT_EQ(TPopupMenu::OpenMenuWindow(), nullptr);
    }
    // A menu freed first is forgotten by the control.
    BoxMenu->Free();
    // Freeing the menu must clear the control's reference, so Box does not keep pointing at a
    // freed object.
    EXPECT_EQ(Box->PopupMenu(), nullptr);
}

TEST_F(ControlMessagesTest, EachRightClickOrMenuKeyOpensOnePopup)
{
    auto* Menu = New<TPopupMenu>(Form);
    auto* Item = New<TMenuItem>(Form);
    Item->SetCaption("Draw");
    Menu->Items()->Add(Item);
    int Popups = 0;
    // A single menu serves every target, and each way of asking must raise its OnPopup exactly
    // once.
    Menu->OnPopup = [&](TObject*) { ++Popups; };
    Form->SetPopupMenu(Menu);
    auto* Box = Add<TTestBox>(Form, "Box", 10, 10, 60, 24);
    auto* Shape = Add<TTestShape>(Form, "Shape", 10, 50, 40, 20);
    auto* Edit = Add<TEdit>(Form, "Edit", 100, 10, 100, 24);
    auto* List = Add<TListBox>(Form, "List", 100, 50, 100, 60);
    PumpUntilIdle();

    const struct {
        const char* Name;
        std::function<void()> Ask;
    } Cases[] = {
        {"right click on the form", [&] { uitest::Click(Form->Handle(), 300, 200, 1); }},
        {"right click on a custom control", [&] { uitest::Click(Box->Handle(), 5, 5, 1); }},
        {"right click on a windowless control",
         [&] {
             const TPoint P = Shape->ClientToScreen(TPoint{5, 5});
             uitest::ClickAt(POINT{P.X, P.Y}, 1);
         }},
        {"right click on an edit", [&] { uitest::Click(Edit->Handle(), 5, 5, 1); }},
        {"right click on a list box", [&] { uitest::Click(List->Handle(), 5, 5, 1); }},
        {"Shift+F10 in the edit",
         [&] {
             Edit->SetFocus();
             // Shift+F10 and the menu key ask from the keyboard for the popup of the focused
             // control.
             uitest::PressKey(VK_F10, uitest::ksShift);
         }},
        {"the menu key on the custom control",
         [&] {
             Box->SetFocus();
             uitest::PressKey(VK_APPS);
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Popups = 0;
        Steps.clear();
        // Escape is queued for when the menu is up, so each case closes the menu it opened.
        WhenIdle([&] { uitest::PressKey(VK_ESCAPE); });
        Case.Ask();
        Steps.clear();
        PumpUntilIdle();
        // A request passed from a control up to the form must be answered once, not both on the
        // way and again at the form.
        EXPECT_EQ(Popups, 1);
        EXPECT_EQ(TPopupMenu::OpenMenuWindow(), nullptr);
    }
}

} // namespace
