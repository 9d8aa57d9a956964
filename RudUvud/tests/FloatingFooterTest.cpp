// The floating footer: its settings and their effects on the grid, the footer's figures set per
// column, placeholders of the custom template, the columns it shows and finds under the mouse,
// hints and clicks, painting (right-to-left rectangles, the border line) and its staying in
// place while the rows scroll.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FloatingFooterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 12);
        G->SetFixedRows(1);
        for (Integer R = 1; R < 11; ++R)
            for (Integer C = 0; C < 5; ++C)
                G->SetCells(C, R, std::to_string(R * 10 + C));
        FF = G->FloatingFooter();
        P = G->FooterPanel();
    }
    void TearDown() override { Form->Free(); }
    // Invalidates both the grid and the footer panel and then pumps messages, so that the paint
    // events and the pixels read afterwards come from a finished paint of both windows.
    void Repaint()
    {
        G->Invalidate();
        P->Invalidate();
        uitest::PumpUntilIdle();
    }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
    TFloatingFooter* FF = nullptr;
    TFooterPanel* P = nullptr;
};

TEST_F(FloatingFooterTest, VisibilityAndStyleSetTheFooterRowAndThePanel)
{
    // Before any setting the footer takes the grid's default row height, and the panel stays
    // hidden until Visible is set.
    EXPECT_EQ(FF->Height(), G->DefaultRowHeight());
    EXPECT_FALSE(P->Visible());
    FF->SetVisible(true);
    EXPECT_TRUE(P->Visible());
    // The panel's window is made at its first showing, which gives it the whole height.
    EXPECT_EQ(P->Height(), FF->Height());
    EXPECT_EQ(G->FixedFooters(), 1);
    EXPECT_TRUE(G->FooterRowFlag());
    // A style change moves the covered flag only.
    FF->SetFooterStyle(fsColumnPreview);
    EXPECT_FALSE(G->FooterRowFlag());
    EXPECT_EQ(G->FixedFooters(), 1);
    FF->SetVisible(false);
    EXPECT_FALSE(P->Visible());
    EXPECT_EQ(P->Height(), 0);
    EXPECT_EQ(G->FixedFooters(), 0);
    FF->SetVisible(true);
    EXPECT_EQ(P->Height(), FF->Height() - 1);
    EXPECT_EQ(G->FixedFooters(), 0) << "a preview leaves the last row to the grid";
    EXPECT_FALSE(G->FooterRowFlag());
    // Heights: the setter sizes the panel one less, 0 changes nothing, the default row height
    // the whole height.
    FF->SetHeight(30);
    EXPECT_EQ(P->Height(), 29);
    FF->SetHeight(0);
    EXPECT_EQ(P->Height(), 29);
    EXPECT_EQ(FF->Height(), 0);
    G->SetDefaultRowHeight(25);
    EXPECT_EQ(FF->Height(), 25);
    EXPECT_EQ(P->Height(), 25);
}

// The source footer belongs to a second grid; each of its settings differs from this footer's
// defaults, so that every copied or skipped value shows in the checks below.
TEST_F(FloatingFooterTest, AssignCopiesAllButHeightCalculationBorderAndEvent)
{
    TDidAririzEvar* Other = gridtest::NewShownGrid(Form, 3, 4);
    TFloatingFooter* S = Other->FloatingFooter();
    S->CalculateHiddenRows = false;
    S->SetColor(clRed);
    S->SetColumn(2);
    S->SetCustomTemplate("<#1>");
    S->SetFooterStyle(fsFixedLastRow);
    S->SetVisible(true);
    S->SetShowHint(true);
    S->SetHeight(40);
    S->SetEnableCalculation(false);
    S->SetBorderColor(clBlue);
    S->OnCalcFooter = [](TObject*, Integer, Integer, AnsiString&) {};
    FF->Assign(S);
    EXPECT_FALSE(FF->CalculateHiddenRows);
    EXPECT_EQ(FF->Color(), clRed);
    EXPECT_EQ(FF->Column(), 2);
    EXPECT_EQ(FF->CustomTemplate(), "<#1>");
    EXPECT_TRUE(FF->Visible());
    EXPECT_EQ(G->FixedFooters(), 1) << "Visible went through its setter";
    EXPECT_TRUE(FF->ShowHint());
    EXPECT_TRUE(P->ShowHint());
    // Not copied: the height stays the default row height, calculation stays on, the border stays
    // clNone and the event stays empty, though the source set all four.
    EXPECT_EQ(FF->Height(), G->DefaultRowHeight());
    EXPECT_TRUE(FF->EnableCalculation());
    EXPECT_EQ(FF->BorderColor(), clNone);
    EXPECT_FALSE(FF->OnCalcFooter);
    // Anything else is ignored.
    TStringList Strings;
    FF->Assign(&Strings);
    EXPECT_EQ(FF->Column(), 2);
}

// Ten data rows (1..10) sit above footer row 11; hiding two of them drops RowCount from 12 to 10,
// so the footer row becomes row 9.
TEST_F(FloatingFooterTest, ColumnCalcCountsRowsAndSurvivesNonNumericFirstCells)
{
    // Row 11 is the footer row below 10 data rows; hidden rows count when they are asked for.
    G->SetRowCount(12);
    // Set while the footer is hidden, the calculation writes nothing; the same call is repeated
    // once the footer is shown.
    FF->SetColumnCalc(2, acCOUNT);
    EXPECT_EQ(G->Cells(2, 11), "") << "an invisible footer calculates nothing";
    FF->SetVisible(true);
    FF->SetColumnCalc(2, acCOUNT);
    EXPECT_EQ(FF->ColumnCalc(2), acCOUNT);
    EXPECT_EQ(FF->ColumnCalc(3), acNONE);
    EXPECT_EQ(G->Cells(2, 11), "10");
    G->HideRows(2, 3);
    ASSERT_EQ(G->RowCount(), 10);
    G->CalcFooter(-1);
    EXPECT_EQ(G->Cells(2, 9), "10") << "with the hidden rows";
    FF->CalculateHiddenRows = false;
    G->CalcFooter(-1);
    // Ten rows with the two hidden ones, eight without them.
    EXPECT_EQ(G->Cells(2, 9), "8");
    // Switched off, the row keeps its text.
    FF->SetEnableCalculation(false);
    G->SetCells(2, 9, "kept");
    G->CalcFooter(-1);
    EXPECT_EQ(G->Cells(2, 9), "kept");
    FF->SetEnableCalculation(true);
    // A minimum whose first data cell is no number leaves the footer cell empty instead of
    // failing out of the cell setter.
    G->SetCells(1, 1, "n/a");
    G->SetCells(1, 9, "old");
    EXPECT_NO_THROW(FF->SetColumnCalc(1, acMIN));
    EXPECT_EQ(G->Cells(1, 9), "");
    G->SetCells(1, 1, "5");
    FF->SetColumnCalc(1, acMIN);
    // Column 1 holds 5 in row 1 and 21, 31 and so on below it, so the minimum read back is 5.
    EXPECT_EQ(G->GetFloats(1, 9), 5);
}

// Row 4 of column C holds 40 + C, so the placeholders read "41" and "42"; column 3 of that row is
// emptied for the empty case.
TEST_F(FloatingFooterTest, PlaceholdersTakeTheCurrentRowsTexts)
{
    G->FocusCell(1, 4);
    ASSERT_EQ(G->Row(), 4);
    G->SetCells(3, 4, "");
    struct Case {
        const char* Template;
        const char* Want;
    };
    const Case Cases[] = {
        {"plain <b>bold</b>", "plain <b>bold</b>"},
        {"a=<#1>, b=<#2>.", "a=41, b=42."},
        {"[<#3>]", "[]"},               // an empty cell
        {"[<#x>][<#>]", "[][]"},        // no integer
        {"[<#$2>]", "[42]"},            // hexadecimal
        {"[<#99>][<#-1>]", "[][]"},     // no such column
        {"<#1> and <#2", "41 and <#2"}, // no closing '>': the rest stays text
        {"<#<#1>>", ">"},               // "<" is no integer
    };
    for (const Case& K : Cases)
        EXPECT_EQ(P->HTMLColReplace(K.Template), K.Want) << K.Template;
}

// Ten columns of 40 pixels with one fixed, scrolled so that column 5 is the first one shown after
// the fixed column.
TEST_F(FloatingFooterTest, ColumnsFollowHorizontalScrollingAndAnswerHintsAndClicks)
{
    G->SetColCount(10);
    G->SetFixedCols(1);
    for (Integer C = 0; C < 10; ++C)
        G->SetColWidths(C, 40);
    FF->SetVisible(true);
    G->SetLeftCol(5);
    ASSERT_EQ(G->LeftCol(), 5);
    EXPECT_EQ(P->FooterSequence(), (std::vector<Integer>{0, 5, 6, 7, 8, 9}));
    // Column 0 covers x 0 to 40 with 40 included, column 5 starts at 41, x 130 falls in the third
    // scrolled column (7), and six columns end at 240, so 241 finds none.
    EXPECT_EQ(P->FooterColumnAt(10), 0);
    EXPECT_EQ(P->FooterColumnAt(40), 0);
    EXPECT_EQ(P->FooterColumnAt(41), 5);
    EXPECT_EQ(P->FooterColumnAt(130), 7);
    EXPECT_EQ(P->FooterColumnAt(241), -1);

    std::vector<TPoint> Hints;
    G->OnGridHint = [&](TObject*, Integer ARow, Integer ACol, AnsiString& Hint) {
        Hints.push_back(TPoint{ACol, ARow});
        Hint = "column " + std::to_string(ACol);
    };
    // Sends CM_HINTSHOW to the panel with the pointer at x and returns the message result together
    // with the hint text the panel put into the info record.
    const auto AskHint = [&](Integer X, AnsiString& Text) {
        THintInfo Info;
        Info.CursorPos = TPoint{X, 5};
        const LRESULT R = P->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&Info));
        Text = Info.HintStr;
        return R;
    };
    AnsiString Text;
    FF->SetShowHint(true);
    // Right of the last column the message still answers 0, but OnGridHint is not asked and no
    // hint column is recorded.
    EXPECT_EQ(AskHint(300, Text), 0);
    EXPECT_TRUE(Hints.empty()) << "right of the last column";
    EXPECT_EQ(P->LastHintColumn(), -1);
    EXPECT_EQ(AskHint(100, Text), 0);
    ASSERT_EQ(Hints.size(), 1u);
    // x 100 is in column 6; the hint event gets the grid's last row as its row.
    EXPECT_EQ(Hints[0].X, 6);
    EXPECT_EQ(Hints[0].Y, G->RowCount() - 1);
    EXPECT_EQ(Text, "column 6");
    EXPECT_EQ(P->LastHintColumn(), 6);
    P->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(P->LastHintColumn(), -1);
    FF->SetShowHint(false);
    EXPECT_EQ(AskHint(100, Text), 1) << "no hint without ShowHint";

    Integer Clicks = 0;
    std::vector<TPoint> CellClicks;
    G->OnClick = [&](TObject*) { ++Clicks; };
    G->OnClickCell = [&](TObject*, Integer ARow, Integer ACol) { CellClicks.push_back(TPoint{ACol, ARow}); };
    // A click beyond the last column fires OnClick only; x 50 is in column 5, so OnClickCell gets
    // column 5 and the last row.
    uitest::Click(P->Handle(), 300, 5);
    uitest::PumpUntilIdle();
    EXPECT_EQ(Clicks, 1);
    EXPECT_TRUE(CellClicks.empty()) << "no footer column there";
    uitest::Click(P->Handle(), 50, 5);
    uitest::PumpUntilIdle();
    EXPECT_EQ(Clicks, 2);
    ASSERT_EQ(CellClicks.size(), 1u);
    EXPECT_EQ(CellClicks[0].X, 5);
    EXPECT_EQ(CellClicks[0].Y, G->RowCount() - 1);
}

// With right-to-left, each rectangle the event gets has Left greater than Right, and the columns
// come from the right edge leftward.
TEST_F(FloatingFooterTest, RightToLeftRectanglesComeMirrored)
{
    std::vector<std::pair<Integer, TRect>> Painted;
    G->OnFooterPaint = [&](TObject* Sender, Integer ACol, TCanvas*, TRect R) {
        EXPECT_EQ(Sender, P);
        Painted.push_back({ACol, R});
    };
    G->SetFixedCols(1);
    FF->SetVisible(true);
    G->SetBiDiMode(bdRightToLeft);
    Repaint();
    // The fixed column is painted by the grid; the others through the event, right to left.
    ASSERT_EQ(Painted.size(), 4u);
    // Starts beyond the client width, so the first rectangle passes the leftward check whatever
    // its position.
    Integer PrevLeft = P->ClientWidth() + 1;
    for (const auto& [Col, R] : Painted) {
        EXPECT_GT(R.Left, R.Right) << Col;
        EXPECT_LT(R.Left, PrevLeft) << Col;
        PrevLeft = R.Left;
    }
    EXPECT_EQ(Painted[0].first, 1);
    Painted.clear();
    // In the preview style only the chosen column is painted, still mirrored until the mode turns
    // back to left-to-right.
    FF->SetFooterStyle(fsColumnPreview);
    FF->SetColumn(2);
    Repaint();
    ASSERT_EQ(Painted.size(), 1u);
    EXPECT_EQ(Painted[0].first, 2);
    EXPECT_GT(Painted[0].second.Left, Painted[0].second.Right);
    G->SetBiDiMode(bdLeftToRight);
    Painted.clear();
    Repaint();
    ASSERT_EQ(Painted.size(), 1u);
    EXPECT_LT(Painted[0].second.Left, Painted[0].second.Right);
}

// Hiding column 1 shifts real columns 2..4 to shown columns 1..3, and the merge joins real columns
// 2 and 3 in the footer row.
TEST_F(FloatingFooterTest, AMergedFooterCellRightOfAHiddenColumnIsPaintedOnceOverItsBlock)
{
    std::vector<std::pair<Integer, TRect>> Painted;
    G->OnFooterPaint = [&](TObject*, Integer ACol, TCanvas*, TRect R) { Painted.push_back({ACol, R}); };
    G->SetFixedCols(1);
    FF->SetVisible(true);
    // Shown columns 1 to 3 are real columns 2 to 4; the footer row's real columns 2 and 3 (shown
    // 1 and 2) are one block.
    G->HideColumn(1);
    G->MergeCells(2, G->RowCount() - 1, 2, 1);
    Repaint();
    // The merged block paints once as shown column 1 and shown column 3 follows it, so two paints
    // for three shown columns.
    ASSERT_EQ(Painted.size(), 2u);
    EXPECT_EQ(Painted[0].first, 1);
    EXPECT_EQ(Painted[1].first, 3);
    // The block's rectangle spans both its shown columns; the next column starts after it.
    EXPECT_GE(Painted[0].second.Right - Painted[0].second.Left + 2, G->ColWidths(1) + G->ColWidths(2));
    EXPECT_GT(Painted[1].second.Left, Painted[0].second.Right);
    EXPECT_EQ(G->CellRect(2, G->RowCount() - 1), G->CellRect(1, G->RowCount() - 1));
}

TEST_F(FloatingFooterTest, RightToLeftPreviewDrawsTheCellText)
{
    // Dark pixels of the footer (the text; the frame is grey and white).
    const auto DarkPixels = [&] {
        Integer N = 0;
        for (Integer Y = 2; Y < P->ClientHeight() - 2; ++Y)
            for (Integer X = 0; X < P->ClientWidth(); ++X) {
                const COLORREF C = uitest::PixelAt(P->Handle(), X, Y);
                N += (C & 0xFF) < 0x60 && ((C >> 8) & 0xFF) < 0x60 && ((C >> 16) & 0xFF) < 0x60 ? 1 : 0;
            }
        return N;
    };
    G->FocusCell(2, 4);
    G->SetCells(2, 4, "WWWW 4242");
    FF->SetFooterStyle(fsColumnPreview);
    FF->SetColumn(2);
    FF->SetVisible(true);
    Repaint();
    const Integer LeftToRight = DarkPixels();
    ASSERT_GT(LeftToRight, 0);
    G->SetBiDiMode(bdRightToLeft);
    Repaint();
    // Half the left-to-right count is allowed, since the mirrored text need not cover the same
    // pixels.
    EXPECT_GT(DarkPixels(), LeftToRight / 2) << "the mirrored cell still gets its text";
}

// Five 50-pixel columns end at x 250, so x 240 lies inside the footer's columns and x 300 lies
// beyond them.
TEST_F(FloatingFooterTest, BorderLineRunsToThePaintedEdgeOnly)
{
    for (Integer C = 0; C < 5; ++C)
        G->SetColWidths(C, 50);
    FF->SetVisible(true);
    FF->SetFooterStyle(fsCustomPreview);
    FF->SetCustomTemplate("total");
    Repaint();
    const COLORREF Red = ColorToRGB(clRed);
    EXPECT_NE(uitest::PixelAt(P->Handle(), 10, 0), Red);
    FF->SetBorderColor(clRed);
    Repaint();
    EXPECT_EQ(uitest::PixelAt(P->Handle(), 10, 0), Red);
    EXPECT_EQ(uitest::PixelAt(P->Handle(), 240, 0), Red);
    EXPECT_NE(uitest::PixelAt(P->Handle(), 300, 0), Red) << "beyond the footer's columns";
}

TEST_F(FloatingFooterTest, StaysInPlaceWhileRowsScroll)
{
    // Column 1 of rows 1..198 holds R, so the sum in footer row 199 is 198 * 199 / 2 = 19701 = 199
    // * 99.
    G->SetRowCount(200);
    for (Integer R = 1; R < 199; ++R)
        G->SetCells(1, R, std::to_string(R));
    FF->SetVisible(true);
    FF->SetColumnCalc(1, acSUM);
    ASSERT_EQ(G->GetFloats(1, 199), 199 * 99);
    Repaint();
    const TRect Before = P->BoundsRect();
    EXPECT_EQ(Before.Bottom, G->ClientHeight());
    EXPECT_GT(Before.Height(), 0);
    const auto Snapshot = [&](HWND H, Integer Width, Integer Top, Integer Height) {
        std::vector<COLORREF> Px;
        for (Integer Y = Top; Y < Top + Height; ++Y)
            for (Integer X = 0; X < Width; ++X)
                Px.push_back(uitest::PixelAt(H, X, Y));
        return Px;
    };
    const Integer Width = P->ClientWidth();
    const std::vector<COLORREF> FooterBefore = Snapshot(P->Handle(), Width, 0, P->ClientHeight());
    const TRect Cell = G->CellRect(1, 2);
    const std::vector<COLORREF> RowsBefore = Snapshot(G->Handle(), Width, Cell.Top, Cell.Height());
    // The sum is painted: the footer's cell of column 1 holds more than its background.
    const TRect FooterCell{G->ColWidths(0) + 2, 2, G->ColWidths(0) + G->ColWidths(1) - 2,
                           P->ClientHeight() - 2};
    bool Text = false;
    const COLORREF Back = uitest::PixelAt(P->Handle(), FooterCell.Left, FooterCell.Top);
    for (Integer Y = FooterCell.Top; Y < FooterCell.Bottom; ++Y)
        for (Integer X = FooterCell.Left; X < FooterCell.Right; ++X)
            Text = Text || uitest::PixelAt(P->Handle(), X, Y) != Back;
    EXPECT_TRUE(Text);

    // Scrolling to row 120 must change the pixels of the rows but leave both the panel's bounds
    // and its pixels as they were.
    G->SetTopRow(120);
    uitest::PumpUntilIdle();
    ASSERT_EQ(G->TopRow(), 120);
    EXPECT_EQ(P->BoundsRect(), Before);
    EXPECT_NE(Snapshot(G->Handle(), Width, Cell.Top, Cell.Height()), RowsBefore) << "the rows moved";
    EXPECT_EQ(Snapshot(P->Handle(), Width, 0, P->ClientHeight()), FooterBefore) << "the footer did not";
}

} // namespace
