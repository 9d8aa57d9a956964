// The pointer over the grid: hover of fixed cells, sizing cursors and the sizing hint, link
// cursors and anchor events, select drags; the double click (auto-size or edit), the right
// button, and row and column moves carrying their state.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/forms/Menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh form and a shown grid of 5 columns by 10 rows. Data cell (C, R) in
// columns 1 to 4 and rows 1 to 9 holds "C:R", so its text names where it started; the move tests
// read that back. Row 0 and column 0 hold no text.
class MouseMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 10);
        for (Integer R = 1; R < 10; ++R)
            for (Integer C = 1; C < 5; ++C)
                G->SetCells(C, R, std::to_string(C) + ":" + std::to_string(R));
    }
    void TearDown() override { Form->Free(); }

    // Gives the centre of a cell in client pixels, halfway across its rectangle. For example, a
    // rectangle 64..128 by 0..24 gives (96, 12). The centre keeps the point clear of cell borders,
    // where the sizing zones lie.
    TPoint Mid(Integer C, Integer R)
    {
        const TRect Rc = G->GetCellRect(C, R);
        return TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2};
    }
    void MoveTo(Integer X, Integer Y) { uitest::MoveMouse(G->Handle(), X, Y); }
    // Sends WM_SETCURSOR as the system does for a pointer over the client area, so the grid
    // chooses its cursor for the last pointer position. GetCursor then reads back that choice as a
    // handle the tests compare with Screen->Cursors.
    HCURSOR CursorShown()
    {
        ::SendMessage(G->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(G->Handle()), HTCLIENT);
        return ::GetCursor();
    }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

TEST_F(MouseMoveTest, HoverFollowsThePointerAndEndsWhenItLeaves)
{
    G->SetHoverFixedCells(hfFixedRows);
    struct Case {
        Integer C, R;
    };
    // Two header cells, a data cell and a fixed-column cell; each in turn must be recorded as the
    // hover cell once the pointer reaches its centre.
    for (const Case K : {Case{2, 0}, Case{3, 0}, Case{3, 4}, Case{0, 2}}) {
        const TPoint P = Mid(K.C, K.R);
        MoveTo(P.X, P.Y);
        EXPECT_EQ(G->InputState().HoverCell, (TGridCoord{K.C, K.R}));
    }
    MoveTo(Mid(1, 0).X, Mid(1, 0).Y);
    // The leave message is sent directly after a move onto header cell (1, 0); afterwards
    // HoverCell must be (-1, -1), the value for no cell.
    G->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(G->InputState().HoverCell, (TGridCoord{-1, -1}));
    // Without hovering nothing is recorded.
    G->SetHoverFixedCells(hfNone);
    MoveTo(Mid(2, 0).X, Mid(2, 0).Y);
    EXPECT_EQ(G->InputState().HoverCell, (TGridCoord{-1, -1}));
}

TEST_F(MouseMoveTest, SizingCursorOnHeaderBordersUnlessTheColumnRefuses)
{
    G->SetOptions(G->Options() + TGridOptions{goColSizing});
    const TRect R2 = G->GetCellRect(2, 0);
    // One pixel inside column 2's right edge lies in the border's sizing zone; the middle of the
    // same header (next check) does not.
    MoveTo(R2.Right - 1, 5);
    EXPECT_EQ(CursorShown(), Screen->Cursors(crHSplit));
    MoveTo(Mid(2, 0).X, 5);
    EXPECT_NE(CursorShown(), Screen->Cursors(crHSplit));
    std::vector<Integer> Asked;
    // The grid asks this handler while the pointer is over a border, before it picks the cursor.
    // Refusing column 2 must keep the split cursor away there, while column 3's border still shows
    // it.
    G->OnColumnSize = [&](TObject*, Integer C, bool& Allow) {
        Asked.push_back(C);
        Allow = C != 2;
    };
    MoveTo(R2.Right - 1, 5);
    EXPECT_NE(CursorShown(), Screen->Cursors(crHSplit)) << "column 2 refuses to be sized";
    EXPECT_FALSE(Asked.empty());
    EXPECT_EQ(Asked.back(), 2);
    const TRect R3 = G->GetCellRect(3, 0);
    MoveTo(R3.Right - 1, 5);
    EXPECT_EQ(CursorShown(), Screen->Cursors(crHSplit));
}

TEST_F(MouseMoveTest, DraggingABorderReportsTheWidthAndShowsItInTheHint)
{
    G->SetOptions(G->Options() + TGridOptions{goColSizing});
    G->SetHintShowSizing(true);
    std::vector<Integer> Sizes;
    G->OnColumnSizing = [&](TObject*, Integer C, Integer W) {
        if (C == 2)
            Sizes.push_back(W);
    };
    const TRect R2 = G->GetCellRect(2, 0);
    // Grabbed 2 pixels left of the border, let go where the column is 100 pixels wide.
    const Integer X0 = R2.Right - 2;
    uitest::MouseDown(G->Handle(), X0, 5);
    MoveTo(R2.Left + 50, 5);
    MoveTo(R2.Left + 98, 5);
    ASSERT_FALSE(Sizes.empty());
    EXPECT_EQ(Sizes.back(), 100);
    ASSERT_NE(G->ScrollHintWindow(), nullptr);
    // The sizing hint shows the width in bold markup after a "cw=" prefix.
    EXPECT_EQ(G->ScrollHintWindow()->Caption(), "cw=<b>100</b>");
    uitest::MouseUp(G->Handle(), R2.Left + 98, 5);
    EXPECT_EQ(G->ColWidths(2), 100);
}

TEST_F(MouseMoveTest, LinksShowTheHandAndReportAnchors)
{
    G->SetCells(2, 3, "<a href=\"prize\">prize list</a>");
    G->SetURLShow(true);
    G->SetCells(3, 3, "http://example.org");
    std::vector<std::string> Log;
    // The grid passes the row before the column; the log writes them column first.
    G->OnAnchorEnter = [&](TObject*, Integer R, Integer C, const AnsiString& A) {
        Log.push_back("enter " + std::to_string(C) + "," + std::to_string(R) + " " + A);
    };
    G->OnAnchorExit = [&](TObject*, Integer, Integer, const AnsiString&) { Log.push_back("exit"); };
    const TRect Rc = G->GetCellRect(2, 3);
    MoveTo(Rc.Left + 6, (Rc.Top + Rc.Bottom) / 2);
    EXPECT_EQ(G->Cursor(), crHandPoint);
    // A second move inside the same anchor must not report another enter; the log expects exactly
    // one enter and one exit.
    MoveTo(Rc.Left + 8, (Rc.Top + Rc.Bottom) / 2);
    MoveTo(Mid(3, 3).X, Mid(3, 3).Y);
    // Cell (3, 3) holds a bare URL with no anchor markup. It shows the hand only because URLShow
    // is on, and it adds nothing to the log.
    EXPECT_EQ(G->Cursor(), crHandPoint) << "a link text with URLShow";
    MoveTo(Mid(1, 5).X, Mid(1, 5).Y);
    EXPECT_EQ(G->Cursor(), crDefault);
    EXPECT_EQ(Log, (std::vector<std::string>{"enter 2,3 prize", "exit"}));
}

TEST_F(MouseMoveTest, RowHeaderDragSelectsTheRowsItPasses)
{
    // Row select through the mouse actions plus goRangeSelect makes a drag down the fixed column
    // select whole rows. Rows 2 to 5 become the rectangle over data columns 1 to 4.
    G->MouseActions()->RowSelect = true;
    G->SetOptions(G->Options() + TGridOptions{goRangeSelect});
    const TPoint A = Mid(0, 2), B = Mid(0, 5);
    MoveTo(A.X, A.Y);
    EXPECT_EQ(CursorShown(),
              ::LoadCursor(reinterpret_cast<HINSTANCE>(std::uintptr_t(0x400000)), MAKEINTRESOURCE(8010)))
        << "the zone is known before the press";
    uitest::Drag(G->Handle(), A.X, A.Y, B.X, B.Y);
    EXPECT_EQ(G->Selection(), (TGridRect{1, 2, 4, 5}));
}

TEST_F(MouseMoveTest, DoubleClickOnAHeaderBorderAutoSizesTheColumn)
{
    G->SetOptions(G->Options() + TGridOptions{goColSizing});
    G->SetCells(2, 4, "a much longer text than the column shows");
    G->SetCells(4, 6, "another long text in the last column");
    std::vector<std::string> Log;
    G->OnColumnSize = [&](TObject*, Integer C, bool&) { Log.push_back("size " + std::to_string(C)); };
    G->OnEndColumnSize = [&](TObject*, Integer C) { Log.push_back("end " + std::to_string(C)); };
    Integer DblClicks = 0;
    G->OnDblClick = [&](TObject*) { ++DblClicks; };
    const Integer W2 = G->ColWidths(2);
    const TRect R2 = G->GetCellRect(2, 0);
    Log.clear();
    // Two pixels left of column 2's header border sits in the sizing zone. The double click there
    // widens the column to fit the long text in row 4, by well over 50 pixels, and ends with
    // OnEndColumnSize for column 2. OnDblClick still fires once.
    uitest::DoubleClick(G->Handle(), R2.Right - 2, 5);
    EXPECT_GT(G->ColWidths(2), W2 + 50);
    EXPECT_NE(std::find(Log.begin(), Log.end(), "end 2"), Log.end());
    EXPECT_EQ(DblClicks, 1);
    // Right of the last column, in a data row: the last column's border.
    const Integer W4 = G->ColWidths(4);
    const TRect R4 = G->GetCellRect(4, 0);
    // There must be empty client area right of the last column, so the click at Right + 2 lands
    // inside the grid and not past its window.
    ASSERT_LT(R4.Right + 3, G->ClientWidth());
    uitest::DoubleClick(G->Handle(), R4.Right + 2, Mid(1, 5).Y);
    EXPECT_GT(G->ColWidths(4), W4 + 50);
    // The left border of the first data column does not size the fixed column.
    const Integer W0 = G->ColWidths(0);
    const TRect R1 = G->GetCellRect(1, 0);
    // Column 1's left edge touches the fixed column's right edge. A double click there must not
    // resize column 0.
    uitest::DoubleClick(G->Handle(), R1.Left + 1, 5);
    EXPECT_EQ(G->ColWidths(0), W0);
    // A refused sizing leaves the width.
    G->OnColumnSize = [&](TObject*, Integer, bool& Allow) { Allow = false; };
    G->SetColWidths(2, 40);
    uitest::DoubleClick(G->Handle(), G->GetCellRect(2, 0).Right - 2, 5);
    EXPECT_EQ(G->ColWidths(2), 40);
}

TEST_F(MouseMoveTest, DoubleClickOnACellReportsItAndOpensTheEditorWhenAsked)
{
    std::vector<std::string> Log;
    G->OnDblClick = [&](TObject*) { Log.push_back("dbl"); };
    G->OnDblClickCell = [&](TObject*, Integer R, Integer C) {
        Log.push_back("cell " + std::to_string(C) + "," + std::to_string(R));
    };
    // With edit-on-double-click, a double click on a data cell must turn goEditing on and open the
    // editor. OnDblClick is reported before OnDblClickCell, and the cell handler also gets the row
    // before the column.
    G->MouseActions()->SetEditOnDblClickOnly(true);
    const TPoint P = Mid(3, 4);
    uitest::DoubleClick(G->Handle(), P.X, P.Y);
    EXPECT_EQ(Log, (std::vector<std::string>{"dbl", "cell 3,4"}));
    EXPECT_TRUE(G->Options().Contains(goEditing));
    EXPECT_TRUE(G->EditorMode());
}

TEST_F(MouseMoveTest, RightButtonSelectsTheCellAndKeepsMarksForTheMenu)
{
    G->MouseActions()->SelectOnRightClick = true;
    std::vector<std::string> Log;
    G->OnRightClickCell = [&](TObject*, Integer R, Integer C) {
        Log.push_back(std::to_string(C) + "," + std::to_string(R));
    };
    auto RightPress = [&](Integer C, Integer R) {
        const TPoint P = Mid(C, R);
        ::SendMessage(G->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(P.X, P.Y));
        uitest::PumpUntilIdle();
    };
    RightPress(3, 4);
    EXPECT_EQ(G->Col(), 3);
    EXPECT_EQ(G->Row(), 4);
    RightPress(0, 2); // a fixed cell is reported, not selected
    EXPECT_EQ(G->Row(), 4);
    EXPECT_EQ(Log, (std::vector<std::string>{"3,4", "0,2"}));

    // Disjunct rows: with a menu, a right press inside the marks keeps them all.
    G->SetOptions(G->Options() + TGridOptions{goRowSelect} - TGridOptions{goEditing});
    G->MouseActions()->SetDisjunctRowSelect(true);
    auto Marked = [&] {
        std::vector<Integer> M;
        for (Integer R = 0; R < G->RowCount(); ++R)
            if (G->GetRowSelect(R))
                M.push_back(R);
        return M;
    };
    auto Mark = [&](std::vector<Integer> Rows) {
        G->ClearRowSelect();
        for (Integer R : Rows)
            G->SetRowSelect(R, true);
    };
    // With a popup menu assigned, a right press on a marked row (4) keeps all the marks for the
    // menu. A press on an unmarked row (5) replaces them with that row alone.
    auto* Menu = New<TPopupMenu>(Form);
    G->SetPopupMenu(Menu);
    Mark({2, 4, 6});
    RightPress(2, 4);
    EXPECT_EQ(Marked(), (std::vector<Integer>{2, 4, 6}));
    RightPress(2, 5);
    EXPECT_EQ(Marked(), std::vector<Integer>{5});
    // Without a menu only the pressed row stays marked.
    G->SetPopupMenu(nullptr);
    Mark({2, 4, 6});
    RightPress(2, 4);
    EXPECT_EQ(Marked(), std::vector<Integer>{4});
}

TEST_F(MouseMoveTest, ColumnMovesCarryCellsWidthsSortColumnsAndTheCurrentColumn)
{
    G->SetColWidths(1, 91);
    G->SetColors(1, 3, clRed);
    struct Case {
        Integer From, To, SortCol, SortAfter, Cur, CurAfter;
    };
    // Every column between the two ends shifts by one towards From; the one at To too.
    const Case Cases[] = {
        {1, 3, 2, 1, 2, 1}, {1, 3, 3, 2, 3, 2}, {1, 3, 1, 3, 1, 3},
        {3, 1, 1, 2, 1, 2}, {3, 1, 3, 1, 3, 1}, {3, 1, 4, 4, 4, 4},
    };
    for (const Case& K : Cases) {
        // Each case builds its own form and grid, so widths, colours and sort settings from one
        // case cannot reach the next.
        TForm* F = gridtest::NewForm();
        TDidAririzEvar* H = gridtest::NewShownGrid(F, 5, 10);
        for (Integer C = 1; C < 5; ++C)
            H->SetCells(C, 2, "c" + std::to_string(C));
        H->SetColWidths(K.From, 91);
        H->SetColors(K.From, 3, clRed);
        H->SortSettings()->Column = K.SortCol;
        H->SortSettings()->IndexShow = true;
        // The sort index is added with direction false; the check below requires the move to keep
        // that direction.
        H->SortSettings()->SortIndexes.AddIndex(K.SortCol, false);
        H->SetCol(K.Cur);
        H->MoveColumn(K.From, K.To);
        const std::string Where = std::to_string(K.From) + "->" + std::to_string(K.To);
        EXPECT_EQ(H->Cells(K.To, 2), "c" + std::to_string(K.From)) << Where;
        EXPECT_EQ(H->ColWidths(K.To), 91) << Where;
        EXPECT_EQ(H->GetColors(K.To, 3), clRed) << Where;
        EXPECT_EQ(H->SortSettings()->Column, K.SortAfter) << Where << " sort " << K.SortCol;
        EXPECT_EQ(H->SortSettings()->SortIndexes.GetSortColumns(0), K.SortAfter) << Where;
        EXPECT_FALSE(H->SortSettings()->SortIndexes.GetSortDirections(0)) << "the direction stays";
        EXPECT_EQ(H->Col(), K.CurAfter) << Where << " current " << K.Cur;
        F->Free();
    }
}

TEST_F(MouseMoveTest, RowMovesCarryHeightsAndReportOnceEverythingMoved)
{
    G->SetRowHeights(2, 40);
    G->SetColors(1, 2, clRed);
    Integer Reports = 0, HeightSeen = 0;
    // The handler reads the height of the target row while it runs. A value of 40 there proves the
    // event fires only after the heights have moved as well as the cells.
    G->OnRowMoved = [&](TObject*, Integer From, Integer To) {
        ++Reports;
        EXPECT_EQ(From, 2);
        EXPECT_EQ(To, 5);
        HeightSeen = G->RowHeights(5);
    };
    G->MoveRow(2, 5);
    EXPECT_EQ(Reports, 1);
    EXPECT_EQ(HeightSeen, 40);
    EXPECT_EQ(G->Cells(1, 5), "1:2");
    EXPECT_EQ(G->GetColors(1, 5), clRed);
    // Row 2 now holds what was row 3, which had the default height.
    EXPECT_EQ(G->RowHeights(2), G->DefaultRowHeight());
}

// A row dragged by its fixed cell while grouped lands inside its own group only, with the enhanced
// move and without: a drop in another group leaves every row where it was and the groups whole.
TEST_F(MouseMoveTest, RowDragWhileGroupedLandsInsideItsGroupOnly)
{
    // Once grouped by column 2: 1 header A, 2-5 rows 1-4, 6 header B, 7-11 rows 5-9.
    struct Case {
        const char* Name;
        Integer From, To;
        bool Moved;
    };
    const Case Cases[] = {{"inside its group", 2, 4, true}, {"into the next group", 3, 8, false}};
    for (const bool Enhanced : {false, true})
        for (const Case& K : Cases) {
            SCOPED_TRACE(::testing::Message() << K.Name << (Enhanced ? ", enhanced" : ", plain"));
            // Every pass restores 10 rows with fresh text, since the previous pass may have
            // reordered them. Column 2 puts rows 1 to 4 in group A and rows 5 to 9 in group B.
            G->SetRowCount(10);
            for (Integer R = 1; R < 10; ++R) {
                G->SetCells(1, R, "1:" + std::to_string(R));
                G->SetCells(2, R, R <= 4 ? "A" : "B");
            }
            G->SetEnhRowColMove(Enhanced);
            // With row sizing on, a press in the node column reaches the platform's row drag.
            G->SetOptions(G->Options() + TGridOptions{goRowMoving, goRowSizing});
            G->Group(2);
            ASSERT_TRUE(G->IsNode(6));
            // A snapshot of each row's column 1 text, with " N" and the span added for node rows.
            // Comparing two snapshots checks row order and group spans together.
            auto Rows = [&] {
                std::vector<std::string> V;
                for (Integer R = 0; R < G->RowCount(); ++R)
                    V.push_back(G->Cells(1, R) +
                                (G->IsNode(R) ? " N" + std::to_string(G->GetNodeSpan(R)) : ""));
                return V;
            };
            const std::vector<std::string> Before = Rows();
            const std::string Id = G->Cells(1, K.From);
            // Presses and drops go to the fixed column, where the row drag starts. "Into the next
            // group" carries row 3, inside A, to row 8, inside B.
            const TPoint P = Mid(0, K.From), Q = Mid(0, K.To);
            uitest::MouseDown(G->Handle(), P.X, P.Y);
            ASSERT_EQ(G->GridState(), gsRowMoving);
            MoveTo(Q.X, Q.Y - 2);
            MoveTo(Q.X, Q.Y);
            if (Enhanced) {
                // The cursor tells whether the row may land there.
                EXPECT_EQ(Screen->Cursor(), K.Moved ? crDrag : crNoDrop);
                Screen->SetCursor(crDrag);
            }
            uitest::MouseUp(G->Handle(), Q.X, Q.Y);
            // The cursor goes back to default so the next pass starts the same way.
            Screen->SetCursor(crDefault);
            EXPECT_EQ(G->GridState(), gsNormal);
            if (K.Moved)
                EXPECT_EQ(G->Cells(1, K.To), Id);
            else
                EXPECT_EQ(Rows(), Before);
            G->UnGroup();
            EXPECT_EQ(G->RowCount(), 10);
            for (Integer R = 1; R < 10; ++R) {
                // After UnGroup the original row number is read from the "1:N" text. Rows 1 to 4
                // must still be in A, so no row crossed into the other group.
                const Integer Was = std::stoi(G->Cells(1, R).substr(2));
                EXPECT_EQ(G->Cells(2, R), Was <= 4 ? "A" : "B") << "row " << Was;
            }
        }
}

TEST_F(MouseMoveTest, RightReleaseDuringAnEnhancedMoveShowsNoMenu)
{
    G->SetOptions(G->Options() + TGridOptions{goColMoving});
    Integer Popups = 0;
    // Handled is set so the counter is the only effect of the popup request.
    G->OnContextPopup = [&](TObject*, const TPoint&, bool& Handled) {
        ++Popups;
        Handled = true;
    };
    const TPoint H = Mid(2, 0);
    uitest::MouseDown(G->Handle(), H.X, H.Y);
    ASSERT_EQ(G->GridState(), gsColMoving);
    Screen->SetCursor(crDrag);
    ::SendMessage(G->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(H.X, H.Y));
    uitest::PumpUntilIdle();
    EXPECT_EQ(Popups, 0);
    Screen->SetCursor(crDefault);
    uitest::MouseUp(G->Handle(), H.X, H.Y);
    ::SendMessage(G->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(H.X, H.Y));
    uitest::PumpUntilIdle();
    EXPECT_EQ(Popups, 1);
}

TEST_F(MouseMoveTest, DisjunctCellsToggleWithCtrlAndStartOverWithAPlainClick)
{
    G->MouseActions()->SetDisjunctCellSelect(true);
    G->SetOptions(G->Options() - TGridOptions{goEditing});
    // The modifier key is held only around the click. AdvanceTime(1000) keeps the next click from
    // pairing with this one into a double click, which matters for the repeated click on (3, 5).
    auto Click = [&](Integer C, Integer R, UINT Modifier = 0) {
        if (Modifier)
            uitest::KeyDown(Modifier);
        uitest::Click(G->Handle(), Mid(C, R).X, Mid(C, R).Y);
        if (Modifier)
            uitest::KeyUp(Modifier);
        uitest::AdvanceTime(1000); // never a double click
    };
    Click(2, 3);
    Click(3, 5, VK_CONTROL);
    EXPECT_TRUE(G->GetSelectedCells(2, 3));
    EXPECT_TRUE(G->GetSelectedCells(3, 5));
    Click(3, 5, VK_CONTROL); // twice: unselected
    EXPECT_FALSE(G->GetSelectedCells(3, 5));
    Click(4, 7);
    EXPECT_FALSE(G->GetSelectedCells(2, 3)) << "a plain click starts over";
    EXPECT_TRUE(G->GetSelectedCells(4, 7));
    // Space marks the current cell; a range joins the list once however often it is clicked.
    G->SetSelection(TGridRect{1, 1, 2, 2});
    uitest::PressKey(VK_SPACE);
    uitest::PressKey(VK_SPACE);
    EXPECT_TRUE(G->GetSelectedCells(2, 2));
    EXPECT_EQ(G->GetSelectedCellsCount(), 4) << "four cells, none twice";
}

TEST_F(MouseMoveTest, SizingLetGoOutsideTheGridChangesNothing)
{
    G->SetOptions(G->Options() + TGridOptions{goColSizing});
    // Pumping after adding columns lets the layout settle before column 7's rectangle is read. The
    // assertion makes sure its right border lies inside the grid so the press hits the sizing
    // zone.
    G->SetColCount(8);
    uitest::PumpUntilIdle();
    const Integer W = G->ColWidths(7);
    const TRect R = G->GetCellRect(7, 0);
    ASSERT_LT(R.Right, G->Width());
    uitest::MouseDown(G->Handle(), R.Right - 1, 5);
    MoveTo(G->Width() + 30, 5);
    // Let go 30 pixels past the grid's width: the width must stay as it was and the state must
    // return to gsNormal.
    uitest::MouseUp(G->Handle(), G->Width() + 30, 5);
    EXPECT_EQ(G->ColWidths(7), W);
    EXPECT_EQ(G->GridState(), gsNormal);
}

TEST_F(MouseMoveTest, MovingKeysEndTheIncrementalSearchTextButHomeDoesNot)
{
    G->SetOptions(G->Options() - TGridOptions{goEditing});
    G->SetFocus();
    uitest::PumpUntilIdle();
    // 'a' is placed in the lookup buffer directly. Home must keep it, while End clears it.
    G->AddLookupKey('a');
    uitest::PressKey(VK_HOME);
    EXPECT_EQ(G->LookupBuffer(), "a");
    uitest::PressKey(VK_END);
    EXPECT_EQ(G->LookupBuffer(), "");
}

} // namespace
