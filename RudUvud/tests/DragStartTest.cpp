// Cells and columns leaving the grid by drag: the threshold, the veto, what a move, a copy and
// the settings do to the source, the move button and the picture, and the arrows and cursor of
// an enhanced column move.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/testing/DragScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A drop target on the second grid that takes text and records what the source showed meanwhile.
class TRecordingTarget : public TDAEDropTarget {
public:
    // Keeps the source grid so that DragMouseMove can inspect its picture and buttons while a drag
    // passes over the other grid; the target never frees it.
    explicit TRecordingTarget(TDidAririzEvar* ASource) : Source(ASource) {}
    // Stores the dropped text for the tests to compare, and returns true so the drop counts as
    // taken.
    bool DropText(TPoint, const AnsiString& Text) override
    {
        Dropped = Text;
        return true;
    }
    // Accepts every format on every move, so any effect the source ends with comes from the source
    // side. It samples the source's state at each move because the picture and the button exist
    // only while the drag lasts.
    void DragMouseMove(TPoint, bool& Accept, TDropFormats) override
    {
        Accept = true;
        // Latches: once any move has seen a picture, later moves cannot set ImageSeen back to
        // false. Only a test can reset it.
        ImageSeen = ImageSeen || Source->DragImageForm() != nullptr;
        // Scans all of the source's components; if several popup buttons are visible, the last one
        // found supplies the caption and width.
        for (Integer I = 0; I < Source->ComponentCount(); ++I)
            if (auto* B = dynamic_cast<TPopupButton*>(Source->Components(I)); B && B->Visible()) {
                ButtonCaption = B->Caption();
                ButtonWidth = B->Width();
            }
    }
    TDidAririzEvar* Source;
    AnsiString Dropped;
    AnsiString ButtonCaption;
    // -1 means no visible button has been seen since the last reset, so a width check cannot pass
    // on a stale value.
    Integer ButtonWidth = -1;
    bool ImageSeen = false;
};

class DragStartTest : public ::testing::Test {
protected:
    // Each test gets a new form with the 8 by 10 source grid on the left and a second grid 400
    // pixels to its right, so the two never overlap.
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 8, 10);
        G->SetBounds(0, 0, 380, 400);
        Other = New<TDidAririzEvar>(Form);
        Other->SetParent(Form);
        Other->SetBounds(400, 0, 380, 400);
        // Lets the grids finish being created and laid out before their cells and handles are
        // used.
        uitest::PumpUntilIdle();
        // Every cell holds "col:row", e.g. "3:0" in the header of column 3, so a cell's text shows
        // where it came from after a move.
        for (Integer R = 0; R < 10; ++R)
            for (Integer C = 0; C < 8; ++C)
                G->SetCells(C, R, std::to_string(C) + ":" + std::to_string(R));
        G->SetOptions(G->Options() - TGridOptions{goEditing});
        G->DragDropSettings()->OleDropSource = true;
        // OLE must be initialized before RegisterDragDrop is called, and it stays initialized
        // until TearDown.
        OleInitialize(nullptr);
        // The target watches G, the drag source, even though it is registered on Other's window.
        Target = OlePtr<TRecordingTarget>(new TRecordingTarget(G));
        // Failing here ends SetUp, so no test runs without a drop target.
        ASSERT_EQ(RegisterDragDrop(Other->Handle(), Target.get()), S_OK);
    }
    void TearDown() override
    {
        // Ends any script still pending, then pumps so queued messages are handled while the
        // windows still exist.
        uitest::EndDragScript();
        uitest::PumpUntilIdle();
        // Tests check Screen->Cursor, so the cursor is reset here rather than left for the next
        // test.
        Screen->SetCursor(crDefault);
        // Revoked before Form->Free destroys Other's window, whose handle is needed here.
        RevokeDragDrop(Other->Handle());
        Form->Free();
        // The target is let go before OleUninitialize, while OLE is still up.
        Target = OlePtr<TRecordingTarget>();
        OleUninitialize();
    }
    // Centre of a cell in the grid's client coordinates, with integer division: a cell spanning
    // 40..80 by 20..40 gives (60, 30).
    TPoint Mid(TDidAririzEvar* Grid, Integer C, Integer R)
    {
        const TRect Rc = Grid->GetCellRect(C, R);
        return TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2};
    }
    // Presses on (C, R) of the source and moves by (DX, DY); the drag, when one starts, follows
    // the steps.
    void PressAndMove(Integer C, Integer R, Integer DX, Integer DY, std::vector<uitest::DragStep> Steps)
    {
        uitest::AdvanceTime(1000); // never a double click
        // The script is queued before the press, so a drag loop started by the move below plays
        // these steps.
        uitest::ScriptDrag(std::move(Steps));
        const TPoint P = Mid(G, C, R);
        uitest::MouseDown(G->Handle(), P.X, P.Y);
        // A single move decides the case: it either crosses the drag threshold or leaves the press
        // a press.
        uitest::MoveMouse(G->Handle(), P.X + DX, P.Y + DY);
        // Ends a press that did not become a drag; after a drag the script has already released.
        uitest::MouseUp(G->Handle(), P.X + DX, P.Y + DY);
        uitest::EndDragScript(); // lets go of the modifiers
        uitest::PumpUntilIdle();
    }
    // Over the other grid's cell (2, 3), then let go there.
    std::vector<uitest::DragStep> DropOnOther(unsigned Shift = 0)
    {
        // Client coordinates of Other's cell (2, 3), used as the drop point.
        const TPoint T = Mid(Other, 2, 3);
        // The pointer arrives 5 pixels to the left, steps onto the point and releases there. Shift
        // is held at every step, so a Ctrl case copies from the first move onward.
        return {{Other->Handle(), T.X - 5, T.Y, Shift, uitest::DragAction::Move},
                {Other->Handle(), T.X, T.Y, Shift, uitest::DragAction::Move},
                {Other->Handle(), T.X, T.Y, Shift, uitest::DragAction::Release}};
    }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
    TDidAririzEvar* Other = nullptr;
    OlePtr<TRecordingTarget> Target;
};

// The case (-3, 3) has a length of about 4.24 pixels but stays a press. So the threshold is
// applied to each axis separately, not to the distance.
TEST_F(DragStartTest, ThreePixelsStayAPressFourStartTheDrag)
{
    struct Case {
        Integer DX, DY;
        bool Starts;
    };
    for (const Case K :
         {Case{3, 0, false}, Case{0, 3, false}, Case{-3, 3, false}, Case{4, 0, true}, Case{0, -4, true}}) {
        // The selection is set again on every pass so that the press on (1, 1) always lands inside
        // it.
        G->SetSelection(TGridRect{1, 1, 2, 2});
        Integer Starts = 0;
        G->OnOleDragStart = [&](TObject*, Integer, Integer) { ++Starts; };
        // Escape cancels any drag that starts, so only the start event and the unchanged cell are
        // measured.
        PressAndMove(1, 1, K.DX, K.DY, {{G->Handle(), 5, 5, 0, uitest::DragAction::Escape}});
        EXPECT_EQ(Starts, K.Starts ? 1 : 0) << K.DX << "," << K.DY;
        EXPECT_FALSE(G->InputState().DragArmed);
        EXPECT_EQ(G->Cells(1, 1), "1:1") << "a cancelled drag changes nothing";
    }
    // A press on a cell outside the selection selects instead of arming.
    G->SetSelection(TGridRect{1, 1, 2, 2});
    Integer Starts = 0;
    G->OnOleDragStart = [&](TObject*, Integer, Integer) { ++Starts; };
    // The press on (4, 6) lies outside the 1..2 selection; a 10-pixel move there raises no start
    // event.
    PressAndMove(4, 6, 10, 0, {});
    EXPECT_EQ(Starts, 0);
}

TEST_F(DragStartTest, AMoveRemovesOrClearsTheSourceUnlessCopying)
{
    struct Case {
        const char* Name;
        bool RemoveRows, CopyAlways;
        unsigned Shift;
        Integer Effect;
        const char* Cell11; // the source's cell (1, 1) afterwards
        Integer RowCount;
    };
    // The selection covers rows 1 and 2. Removing them moves row 3 up to row 1 and leaves 8 rows.
    // Clearing blanks the cells but keeps 10 rows. With copy always, or with Ctrl held, the source
    // is unchanged; Ctrl also turns the reported effect into a copy, even with row removal on.
    const Case Cases[] = {
        {"remove rows", true, false, 0, DROPEFFECT_MOVE, "1:3", 8},
        {"clear", false, false, 0, DROPEFFECT_MOVE, "", 10},
        {"copy always", false, true, 0, DROPEFFECT_MOVE, "1:1", 10},
        {"Ctrl copies", true, false, uitest::ksCtrl, DROPEFFECT_COPY, "1:1", 10},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // Earlier cases removed or cleared rows, so the row count and the texts are restored
        // before each case.
        G->SetRowCount(10);
        for (Integer R = 0; R < 10; ++R)
            for (Integer C = 0; C < 8; ++C)
                G->SetCells(C, R, std::to_string(C) + ":" + std::to_string(R));
        G->SetOptions(G->Options() + TGridOptions{goRowSelect});
        G->DragDropSettings()->OleRemoveRows = K.RemoveRows;
        G->DragDropSettings()->OleCopyAlways = K.CopyAlways;
        // Columns 1 to 7 of rows 1 to 2; with row selection the fixed column 0 stays out of the
        // dragged text.
        G->SetSelection(TGridRect{1, 1, 7, 2});
        Target->Dropped.clear();
        Target->ImageSeen = false;
        std::vector<Integer> Stops;
        G->OnOleDragStop = [&](TObject*, Integer Effect) { Stops.push_back(Effect); };
        PressAndMove(1, 1, 10, 0, DropOnOther(K.Shift));
        // Cells are joined by tabs and start at column 1: "1:1", tab, "2:1", tab is eight
        // characters.
        EXPECT_EQ(Target->Dropped.substr(0, 8), "1:1\t2:1\t") << "the dragged rows' text";
        EXPECT_NE(Target->Dropped.find("7:2"), AnsiString::npos);
        // Exactly one stop event per drag, carrying the effect the target answered.
        EXPECT_EQ(Stops, std::vector<Integer>{K.Effect});
        EXPECT_EQ(G->Cells(1, 1), K.Cell11);
        EXPECT_EQ(G->RowCount(), K.RowCount);
        EXPECT_EQ(G->Cells(1, 0), "1:0") << "the header stays";
        // After removal, row 3's fixed cell "0:3" sits in row 1 because whole rows went. Clearing
        // leaves the fixed cell "0:1" untouched.
        EXPECT_EQ(G->Cells(0, 1), K.RowCount == 10 ? "0:1" : "0:3") << "the fixed column is not dragged";
        EXPECT_EQ(G->DragImageForm(), nullptr) << "the picture goes with the drag";
        EXPECT_TRUE(Target->ImageSeen) << "the picture follows the drag";
    }
}

TEST_F(DragStartTest, AVetoTurnsThePressIntoASelection)
{
    G->SetSelection(TGridRect{1, 1, 1, 1});
    Integer Asked = 0, Starts = 0;
    // The handler receives the row before the column, together with the pressed cell's text.
    G->OnOleDrag = [&](TObject*, Integer ARow, Integer ACol, const AnsiString& Data, bool& Allow) {
        ++Asked;
        EXPECT_EQ(ACol, 1);
        EXPECT_EQ(ARow, 1);
        EXPECT_EQ(Data, "1:1");
        Allow = false;
    };
    G->OnOleDragStart = [&](TObject*, Integer, Integer) { ++Starts; };
    const TPoint P = Mid(G, 1, 1);
    uitest::MouseDown(G->Handle(), P.X, P.Y);
    // A 5-pixel move passes the threshold, so the veto is asked here; the refused press falls back
    // to selecting.
    uitest::MoveMouse(G->Handle(), P.X + 5, P.Y);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Starts, 0);
    EXPECT_EQ(G->GridState(), gsSelecting);
    const TPoint Q = Mid(G, 3, 4);
    uitest::MoveMouse(G->Handle(), Q.X, Q.Y);
    uitest::MouseUp(G->Handle(), Q.X, Q.Y);
    // The selection grows from the pressed cell (1, 1) to the cell where the mouse was released.
    EXPECT_EQ(G->Selection(), (TGridRect{1, 1, 3, 4}));
    // The veto is asked only once per press, not again on the later moves.
    EXPECT_EQ(Asked, 1);
}

TEST_F(DragStartTest, AColumnDragShowsTheMoveButtonWithTheHeaderText)
{
    // The enhanced move is off and column dragging is on, so pressing a header and moving down
    // starts a column drag instead of a column move.
    G->SetEnhRowColMove(false);
    G->DragDropSettings()->OleColumnDragDrop = true;
    G->DragDropSettings()->SetShowCells(false);
    std::vector<Integer> Starts;
    G->OnOleDragStart = [&](TObject*, Integer, Integer ACol) { Starts.push_back(ACol); };
    PressAndMove(3, 0, 0, 10, DropOnOther());
    // The start event's last argument is the dragged column's index.
    EXPECT_EQ(Starts, std::vector<Integer>{3});
    EXPECT_EQ(Target->ButtonCaption, "3:0");
    EXPECT_FALSE(Target->ImageSeen) << "no picture with ShowCells off";
    // Checked after the drag: no popup button of G is still visible.
    for (Integer I = 0; I < G->ComponentCount(); ++I)
        if (auto* B = dynamic_cast<TPopupButton*>(G->Components(I)))
            EXPECT_FALSE(B->Visible()) << "the button goes with the drag";
    EXPECT_EQ(G->Cells(3, 1), "3:1") << "a column drag leaves the cells";
}

// The move button is as wide as the column dragged, also right of a hidden column, where the
// column's real index names another shown column.
TEST_F(DragStartTest, TheMoveButtonTakesTheDraggedColumnsWidth)
{
    G->SetEnhRowColMove(false);
    G->DragDropSettings()->OleColumnDragDrop = true;
    G->DragDropSettings()->SetShowCells(false);
    const struct {
        Integer Hidden; // real column hidden first, -1 for none
        Integer Drag;   // display column dragged
        const char* Caption;
    } Cases[] = {{-1, 2, "2:0"}, {1, 2, "3:0"}, {2, 3, "4:0"}};
    for (const auto& K : Cases) {
        if (K.Hidden >= 0)
            G->HideColumn(K.Hidden);
        // Widths are set by display index, so only the dragged display column is 70 pixels wide. A
        // button sized from the real index would be 30 pixels.
        for (Integer D = 0; D < G->ColCount(); ++D)
            G->SetColWidths(D, D == K.Drag ? 70 : 30);
        Target->ButtonWidth = -1;
        PressAndMove(K.Drag, 0, 0, 10, DropOnOther());
        EXPECT_EQ(Target->ButtonCaption, K.Caption) << "hidden " << K.Hidden;
        EXPECT_EQ(Target->ButtonWidth, 70) << "hidden " << K.Hidden;
        // The column is shown again so the next case starts from all columns visible.
        if (K.Hidden >= 0)
            G->UnHideColumn(K.Hidden);
    }
}

class MoveFeedbackTest : public DragStartTest {
protected:
    // Returns the first arrow window among G's components pointing in D, or null if none exists
    // yet.
    TArrowWindow* Arrow(TArrowDirection D)
    {
        for (Integer I = 0; I < G->ComponentCount(); ++I)
            if (auto* A = dynamic_cast<TArrowWindow*>(G->Components(I)); A && A->Direction() == D)
                return A;
        return nullptr;
    }
};

TEST_F(MoveFeedbackTest, ArrowsMarkTheBorderTheColumnLandsAt)
{
    G->SetOptions(G->Options() + TGridOptions{goColMoving});
    G->SetDefaultColWidth(40); // all eight columns in view: no scrolling
    struct Case {
        Integer To;
        bool RightBorder;
    };
    for (const Case K : {Case{2, false}, Case{6, true}}) {
        const TPoint From = Mid(G, 4, 0);
        uitest::AdvanceTime(1000);
        uitest::MouseDown(G->Handle(), From.X, From.Y);
        // With column moving on, the press on the header enters the move at once, without any
        // threshold.
        ASSERT_EQ(G->GridState(), gsColMoving);
        const TPoint To = Mid(G, K.To, 0);
        uitest::MoveMouse(G->Handle(), To.X, To.Y);
        uitest::MoveMouse(G->Handle(), To.X + 1, To.Y); // the arrows follow at the next move
        const TRect R = G->GetCellRect(K.To, 0);
        const TPoint TL = G->ClientToScreen(TPoint{R.Left, R.Top});
        const TPoint BR = G->ClientToScreen(TPoint{R.Right, R.Bottom});
        // Screen x of the border the column lands at, minus 5. For a 40-pixel cell whose left edge
        // is at 120 on screen, that gives 115 when moving left and 155 when moving right.
        const Integer X = (K.RightBorder ? TL.X + G->ColWidths(K.To) : TL.X) - 5;
        TArrowWindow* Up = Arrow(arrUp);
        TArrowWindow* Down = Arrow(arrDown);
        ASSERT_TRUE(Up && Down);
        EXPECT_TRUE(Up->Visible());
        EXPECT_EQ(Up->BoundsRect().Left, X) << "to " << K.To;
        // The up arrow sits just below the header cell and the down arrow 8 pixels above it.
        EXPECT_EQ(Up->BoundsRect().Top, BR.Y);
        EXPECT_EQ(Down->BoundsRect().Left, X);
        EXPECT_EQ(Down->BoundsRect().Top, TL.Y - 8);
        EXPECT_EQ(Screen->Cursor(), crDrag);
        TForm* Image = G->DragImageForm();
        ASSERT_NE(Image, nullptr) << "the picture of the column follows";
        EXPECT_TRUE(Image->AlphaBlend());
        EXPECT_EQ(Image->AlphaBlendValue(), 192);
        BYTE Alpha = 0;
        // Checks the window's actual layered alpha as well as the form's property.
        ASSERT_TRUE(GetLayeredWindowAttributes(Image->Handle(), nullptr, &Alpha, nullptr));
        EXPECT_EQ(Alpha, 192) << "the window is drawn translucent";
        EXPECT_EQ(Image->FormStyle(), fsStayOnTop);
        EXPECT_EQ(Image->Width(), G->ColWidths(4) + 1);
        // Releasing ends the feedback: the arrows are hidden, the picture is gone and the cursor
        // is restored.
        uitest::MouseUp(G->Handle(), To.X + 1, To.Y);
        EXPECT_FALSE(Up->Visible());
        EXPECT_EQ(G->DragImageForm(), nullptr);
        EXPECT_EQ(Screen->Cursor(), crDefault);
        EXPECT_EQ(G->Cells(K.To, 1), "4:1") << "the column moved there";
        // The move reordered the columns, so the texts are rewritten by display index before the
        // next case.
        for (Integer R = 0; R < 10; ++R)
            for (Integer C = 0; C < 8; ++C)
                G->SetCells(C, R, std::to_string(C) + ":" + std::to_string(R));
    }
}

TEST_F(MoveFeedbackTest, ARefusedPlaceShowsNoDropAndTheMoveGoesOn)
{
    G->SetOptions(G->Options() + TGridOptions{goColMoving});
    std::vector<Integer> Asked;
    G->OnColumnMoving = [&](TObject*, Integer ACol, bool& Allow) {
        Asked.push_back(ACol);
        // Only place 2 is refused; every other place is allowed.
        Allow = ACol != 2;
    };
    const TPoint From = Mid(G, 4, 0);
    uitest::MouseDown(G->Handle(), From.X, From.Y);
    const TPoint Two = Mid(G, 2, 0);
    uitest::MoveMouse(G->Handle(), Two.X, Two.Y);
    EXPECT_EQ(Screen->Cursor(), crNoDrop);
    EXPECT_EQ(G->GridState(), gsColMoving) << "the move goes on";
    const TPoint Three = Mid(G, 3, 0);
    uitest::MoveMouse(G->Handle(), Three.X, Three.Y);
    EXPECT_EQ(Screen->Cursor(), crDrag);
    uitest::MoveMouse(G->Handle(), Two.X, Two.Y);
    uitest::MouseUp(G->Handle(), Two.X, Two.Y);
    // Further places may be asked later, for example on release, so only the first three are
    // compared.
    ASSERT_GE(Asked.size(), 3u);
    EXPECT_EQ(std::vector<Integer>(Asked.begin(), Asked.begin() + 3), (std::vector<Integer>{2, 3, 2}));
    EXPECT_EQ(G->Cells(2, 1), "2:1") << "released on a refused place: nothing moves";
    EXPECT_EQ(G->Cells(4, 1), "4:1");
    EXPECT_EQ(G->GridState(), gsNormal);
}

// A fixed column's sizing line, started while a column is moved, holds the move's feedback: the
// places are not asked and the arrows stay until the line is let go.
TEST_F(MoveFeedbackTest, AFixedSizingLineHoldsTheMoveFeedback)
{
    G->SetOptions(G->Options() + TGridOptions{goColMoving});
    G->SetDefaultColWidth(40);
    G->MouseActions()->SizeFixedCol = true;
    std::vector<Integer> Asked;
    G->OnColumnMoving = [&](TObject*, Integer ACol, bool&) { Asked.push_back(ACol); };
    const TPoint From = Mid(G, 4, 0);
    uitest::AdvanceTime(1000);
    uitest::MouseDown(G->Handle(), From.X, From.Y);
    ASSERT_EQ(G->GridState(), gsColMoving);
    const TPoint Three = Mid(G, 3, 0);
    uitest::MoveMouse(G->Handle(), Three.X, Three.Y);
    ASSERT_FALSE(Asked.empty()) << "the move asks for its places";
    // Over the fixed column's border the line may start: a press there starts it.
    const Integer Border = G->ColWidths(0) + 1;
    uitest::MoveMouse(G->Handle(), Border, From.Y);
    // A second press while the column move is still under way.
    uitest::MouseDown(G->Handle(), Border, From.Y);
    ASSERT_TRUE(G->FixedColSizing());
    ASSERT_EQ(G->GridState(), gsColMoving);
    TArrowWindow* Up = Arrow(arrUp);
    ASSERT_NE(Up, nullptr);
    // The arrows' position before the sizing line moves, kept for comparison.
    const TRect ArrowAt = Up->BoundsRect();
    // Places asked before the line started are dropped, so only those asked while sizing remain.
    Asked.clear();
    const TPoint Six = Mid(G, 6, 0);
    uitest::MoveMouse(G->Handle(), Six.X, Six.Y);
    uitest::MoveMouse(G->Handle(), Six.X + 1, Six.Y);
    EXPECT_TRUE(Asked.empty()) << "no place is asked while the line is sized";
    EXPECT_EQ(Up->BoundsRect(), ArrowAt) << "the arrows stay";
    uitest::MouseUp(G->Handle(), Six.X + 1, Six.Y);
    // Releasing the mouse ends the sizing line.
    EXPECT_FALSE(G->FixedColSizing());
}

} // namespace
