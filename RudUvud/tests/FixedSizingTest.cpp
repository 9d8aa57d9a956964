// Sizing fixed columns and rows by their borders (split cursors, the dotted XOR line that follows
// the pointer, the sizing events and hint, the new size at the release), and the hot cell the
// list-view look follows.

#include "RudUvud/tests/GridTestSupport.h"

#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FixedSizingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 10);
        for (Integer R = 1; R < 10; ++R)
            for (Integer C = 1; C < 5; ++C)
                G->SetCells(C, R, std::to_string(C) + ":" + std::to_string(R));
        uitest::PumpUntilIdle();
    }
    void TearDown() override { Form->Free(); }

    void MoveTo(Integer X, Integer Y) { uitest::MoveMouse(G->Handle(), X, Y); }
    HCURSOR CursorShown()
    {
        ::SendMessage(G->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(G->Handle()), HTCLIENT);
        return ::GetCursor();
    }
    COLORREF Pixel(Integer X, Integer Y)
    {
        const HDC DC = ::GetDC(G->Handle());
        const COLORREF C = ::GetPixel(DC, X, Y);
        ::ReleaseDC(G->Handle(), DC);
        return C;
    }
    // Row 3's vertical middle: fixed column borders size anywhere along them.
    Integer DataY()
    {
        const TRect R = G->CellRect(1, 3);
        return (R.Top + R.Bottom) / 2;
    }

    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

// With SizeFixedCol the border of the fixed column shows the split cursor; a drag moves a dotted
// line with the pointer, reports the width and shows it in the hint, and the release sizes the
// column, which OnUpdateColumnSize may still change.
TEST_F(FixedSizingTest, FixedColumnBorderDragSizesTheColumn)
{
    G->MouseActions()->SizeFixedCol = true;
    G->SetHintShowSizing(true);
    std::vector<std::string> Log;
    G->OnColumnSizing = [&](TObject*, Integer C, Integer W) {
        Log.push_back("sizing " + std::to_string(C) + " " + std::to_string(W));
    };
    G->OnEndColumnSize = [&](TObject*, Integer C) { Log.push_back("end " + std::to_string(C)); };
    const Integer Border = G->ColWidths(0);
    const Integer Y = DataY();
    MoveTo(Border + 1, Y);
    EXPECT_EQ(CursorShown(), Screen->Cursors(crHSplit));
    MoveTo(Border + 10, Y);
    EXPECT_NE(CursorShown(), Screen->Cursors(crHSplit));

    MoveTo(Border + 1, Y);
    const COLORREF At0 = Pixel(Border + 1, 0), At100 = Pixel(100, 0);
    uitest::MouseDown(G->Handle(), Border + 1, Y);
    EXPECT_TRUE(G->FixedColSizing());
    EXPECT_EQ(Pixel(Border + 1, 0), At0 ^ 0xFFFFFF);
    MoveTo(100, Y);
    EXPECT_EQ(Pixel(Border + 1, 0), At0);
    EXPECT_EQ(Pixel(100, 0), At100 ^ 0xFFFFFF);
    EXPECT_EQ(CursorShown(), Screen->Cursors(crHSplit));
    ASSERT_NE(G->ScrollHintWindow(), nullptr);
    EXPECT_EQ(G->ScrollHintWindow()->Caption(), "cw=<b>100</b>");
    EXPECT_EQ(G->ColWidths(0), Border);
    uitest::MouseUp(G->Handle(), 100, Y);
    EXPECT_FALSE(G->FixedColSizing());
    EXPECT_EQ(G->ColWidths(0), 100);
    ASSERT_GE(Log.size(), 2u);
    EXPECT_EQ(Log[Log.size() - 2], "sizing 0 100");
    EXPECT_EQ(Log.back(), "end 0");
    EXPECT_EQ(G->Selection().Top, 1) << "the press selected nothing";

    G->OnUpdateColumnSize = [](TObject*, Integer, Integer& W) { W = 80; };
    MoveTo(101, Y);
    uitest::MouseDown(G->Handle(), 101, Y);
    MoveTo(120, Y);
    uitest::MouseUp(G->Handle(), 120, Y);
    EXPECT_EQ(G->ColWidths(0), 80);
}

// Without SizeFixedCol the border is an ordinary place to press.
TEST_F(FixedSizingTest, WithoutSizeFixedColTheBorderDoesNotSize)
{
    const Integer Border = G->ColWidths(0);
    const Integer Y = DataY();
    MoveTo(Border + 1, Y);
    EXPECT_NE(CursorShown(), Screen->Cursors(crHSplit));
    uitest::MouseDown(G->Handle(), Border + 1, Y);
    EXPECT_FALSE(G->FixedColSizing());
    MoveTo(100, Y);
    uitest::MouseUp(G->Handle(), 100, Y);
    EXPECT_EQ(G->ColWidths(0), Border);
}

// A border let go where it was leaves the size and no line behind; one let go left of the
// column's own left edge leaves the size too.
TEST_F(FixedSizingTest, ReleasesThatGiveNoNewSize)
{
    G->SetFixedCols(2);
    G->MouseActions()->SizeFixedCol = true;
    const Integer W1 = G->ColWidths(1);
    const Integer Border = G->ColWidths(0) + W1 + 1;
    const Integer Y = DataY();
    MoveTo(Border, Y);
    const COLORREF Before = Pixel(Border, 0);
    uitest::MouseDown(G->Handle(), Border, Y);
    uitest::MouseUp(G->Handle(), Border, Y);
    EXPECT_EQ(G->ColWidths(1), W1);
    EXPECT_EQ(Pixel(Border, 0), Before);

    MoveTo(Border, Y);
    uitest::MouseDown(G->Handle(), Border, Y);
    MoveTo(G->ColWidths(0) - 10, Y);
    uitest::MouseUp(G->Handle(), G->ColWidths(0) - 10, Y);
    EXPECT_EQ(G->ColWidths(1), W1);
}

// With SizeFixedRow the fixed row's bottom border sizes the row; where a column border and a
// row border meet, the row's cursor wins; the pointer leaving ends both candidates.
TEST_F(FixedSizingTest, FixedRowBorderDragSizesTheRow)
{
    G->MouseActions()->SizeFixedRow = true;
    std::vector<std::string> Log;
    G->OnRowSizing = [&](TObject*, Integer R, Integer H) {
        Log.push_back("sizing " + std::to_string(R) + " " + std::to_string(H));
    };
    G->OnEndRowSize = [&](TObject*, Integer R) { Log.push_back("end " + std::to_string(R)); };
    const Integer Border = G->RowHeights(0);
    const TRect C2 = G->CellRect(2, 0);
    const Integer X = (C2.Left + C2.Right) / 2;
    MoveTo(X, Border + 1);
    EXPECT_EQ(CursorShown(), Screen->Cursors(crVSplit));
    uitest::MouseDown(G->Handle(), X, Border + 1);
    EXPECT_TRUE(G->FixedRowSizing());
    MoveTo(X, 40);
    uitest::MouseUp(G->Handle(), X, 40);
    EXPECT_EQ(G->RowHeights(0), 40);
    ASSERT_GE(Log.size(), 2u);
    EXPECT_EQ(Log[Log.size() - 2], "sizing 0 40");
    EXPECT_EQ(Log.back(), "end 0");

    G->MouseActions()->SizeFixedCol = true;
    MoveTo(G->ColWidths(0), 40);
    EXPECT_EQ(CursorShown(), Screen->Cursors(crVSplit));
    G->Perform(CM_MOUSELEAVE, 0, 0);
    const HCURSOR After = CursorShown();
    EXPECT_NE(After, Screen->Cursors(crVSplit));
    EXPECT_NE(After, Screen->Cursors(crHSplit));
}

// The list-view look follows the cell under the pointer; the pointer leaving clears it, so that
// no header stays lit.
// Other looks record none.
TEST_F(FixedSizingTest, ListViewHotCellFollowsThePointer)
{
    auto MoveToCell = [this](Integer C, Integer R) {
        const TRect Rc = G->CellRect(C, R);
        MoveTo((Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2);
    };
    MoveToCell(2, 0);
    EXPECT_EQ(G->ListViewHotCell(), (TGridCoord{-1, -1}));
    G->SetLook(glListView);
    MoveToCell(2, 0);
    EXPECT_EQ(G->ListViewHotCell(), (TGridCoord{2, 0}));
    MoveToCell(0, 4);
    EXPECT_EQ(G->ListViewHotCell(), (TGridCoord{0, 4}));
    G->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(G->ListViewHotCell(), (TGridCoord{-1, -1}));
}

} // namespace
