// Grouping calls that a program's handler cancels, and what a grouped grid keeps of the cells it
// takes out: each case starts from a small titled grid grouped (or not) by its column 2.

#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class GroupingTransactionsTest : public gridtest::GroupedGridFixture {};

// Grouping a grouped grid anew is one change: a sort handler that cancels while the rows are
// sorted for the new grouping leaves the grid grouped as it was.
TEST_F(GroupingTransactionsTest, RegroupCancelledWhileSortingLeavesTheOldGrouping)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Call;
    };
    const Case Cases[] = {
        {"Group by the same column", [](TDidAririzEvar* G) { G->Group(2); }},
        {"Group by another column", [](TDidAririzEvar* G) { G->Group(3); }},
        {"SetGroupColumn", [](TDidAririzEvar* G) { G->SetGroupColumn(3); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        G->Group(2);
        const std::string Grouped = AllCells(G);
        G->SortSettings()->AutoSortForGrouping = true;
        G->OnGetFormat = [](TObject*, Integer, TSortStyle&, AnsiString&, AnsiString&) { Abort(); };
        EXPECT_THROW(K.Call(G), EAbort);
        G->OnGetFormat = nullptr;
        EXPECT_EQ(G->GroupColumn(), 2);
        EXPECT_EQ(AllCells(G), Grouped);
        G->Free();
    }
}

// The footer's figures are worked out once a grouping call has changed the rows: a custom
// footer handler that cancels there leaves the grid as it was before the call, as a cancel from
// the changed-cells listener does.
TEST_F(GroupingTransactionsTest, FooterHandlerCancellingAGroupingCallLeavesTheGridAsItWas)
{
    struct Case {
        const char* Name;
        bool Grouped, SubGrouped;
        std::function<void(TDidAririzEvar*)> Call;
    };
    const Case Cases[] = {
        {"Group", false, false, [](TDidAririzEvar* G) { G->Group(2); }},
        {"UnGroup", true, false, [](TDidAririzEvar* G) { G->UnGroup(); }},
        {"SubGroup", true, false, [](TDidAririzEvar* G) { G->SubGroup(3); }},
        {"SubUnGroup", true, true, [](TDidAririzEvar* G) { G->SubUnGroup(3); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        // The last row is the footer, its column 1 worked out by the program.
        G->FloatingFooter()->SetVisible(true);
        G->SetFixedFooters(1);
        G->GetCellProperties(1, G->RowCount() - 1)->SetCalcType(acCUSTOM);
        if (K.Grouped)
            G->Group(2);
        if (K.SubGrouped)
            G->SubGroup(3);
        const Integer Column = G->GroupColumn();
        const Integer Rows = G->RowCount();
        const std::string Before = AllCells(G);
        G->OnFooterCalc = [](TObject*, Integer, Integer, AnsiString&) { Abort(); };
        EXPECT_THROW(K.Call(G), EAbort);
        G->OnFooterCalc = nullptr;
        EXPECT_EQ(G->GroupColumn(), Column);
        EXPECT_EQ(G->RowCount(), Rows);
        EXPECT_EQ(AllCells(G), Before);
        G->Free();
    }
}

// The grouped column's cells in the title and footer rows keep what they hold besides their text
// through Group and UnGroup, as its data cells do: a check box, a colour, a comment, the footer's
// calculation.
TEST_F(GroupingTransactionsTest, TitleAndFooterCellsOfTheGroupedColumnKeepTheirRecords)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*, Integer)> Put;
        std::function<bool(TDidAririzEvar*, Integer)> Has;
    };
    const Case Cases[] = {
        {"check box", [](TDidAririzEvar* G, Integer R) { G->AddCheckBox(2, R, true, false); },
         [](TDidAririzEvar* G, Integer R) {
             bool State = false;
             return G->HasCheckBox(2, R) && G->GetCheckBoxState(2, R, State) && State;
         }},
        {"colour", [](TDidAririzEvar* G, Integer R) { G->SetColors(2, R, clRed); },
         [](TDidAririzEvar* G, Integer R) { return G->GetColors(2, R) == clRed; }},
        {"comment", [](TDidAririzEvar* G, Integer R) { G->AddComment(2, R, "note"); },
         [](TDidAririzEvar* G, Integer R) {
             AnsiString Note;
             return G->IsComment(2, R, Note) && Note == "note";
         }},
        {"footer calculation",
         [](TDidAririzEvar* G, Integer R) { G->GetCellProperties(2, R)->SetCalcType(acCOUNT); },
         [](TDidAririzEvar* G, Integer R) {
             return G->HasCellProperties(2, R) && G->GetCellProperties(2, R)->CalcType() == acCOUNT;
         }},
    };
    for (const Case& K : Cases)
        for (const bool Footer : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << K.Name << (Footer ? " in the footer row" : " in the title row"));
            TDidAririzEvar* G = MakeGrid();
            G->SetFixedFooters(1);
            const Integer R = Footer ? G->RowCount() - 1 : 0;
            K.Put(G, R);
            ASSERT_TRUE(K.Has(G, R));
            const std::string Before = AllCells(G);
            G->Group(2);
            G->UnGroup();
            EXPECT_EQ(AllCells(G), Before);
            EXPECT_TRUE(K.Has(G, R));
            G->Free();
        }
}

// Taking the sort back (QUnSort) on a grouped grid works inside the groups, as a sort does: the
// rows grouping made keep their places. Here grouping sorted the rows by the grouped column and
// each group holds its rows in their first order already, so nothing moves.
TEST_F(GroupingTransactionsTest, UnSortOfAGroupedGridKeepsEveryRowInItsGroup)
{
    struct Case {
        const char* Name;
        bool Summary, SubGroup;
    };
    const Case Cases[] = {
        {"grouped", false, false},
        {"grouped with summaries", true, false},
        {"sub-grouped", false, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // Column 2 holds B, A, B, A, B, A; column 3 the row's own text.
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 5, 6, [](Integer C, Integer R) {
            if (C == 2)
                return std::string(R % 2 ? "B" : "A");
            return std::to_string(C) + "." + std::to_string(R);
        });
        G->InitSortXRef();
        G->Grouping()->Summary = K.Summary;
        G->SortSettings()->AutoSortForGrouping = true;
        G->Group(2);
        if (K.SubGroup)
            G->SubGroup(2);
        // Each shown row: "N" for a node, "S" for a summary, then its column-1 text.
        auto View = [G] {
            std::string V;
            for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
                V += std::string(G->IsNode(R) ? "N" : G->IsSummary(R) ? "S" : "") + G->Cells(1, R) + " ";
            return V;
        };
        const std::string Grouped = View();
        G->QUnSort();
        EXPECT_EQ(View(), Grouped);
        G->Free();
    }
}

// A sub-grouped column's cell shows its value in the sub-header only and comes back at
// SubUnGroup, unless the user changed it since. A user who typed a value there and then emptied
// the cell again keeps it empty, whichever way it was emptied.
TEST_F(GroupingTransactionsTest, ASubGroupedCellTheUserEmptiedStaysEmptyAtSubUnGroup)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Empty; // the current cell (2, 3)
    };
    const Case Cases[] = {
        {"the editor",
         [](TDidAririzEvar*) {
             uitest::PressKey(VK_F2);
             SendMessage(GetFocus(), EM_SETSEL, 0, -1);
             uitest::PressKey(VK_BACK);
             uitest::PressKey(VK_RETURN);
         }},
        {"cut", [](TDidAririzEvar* G) { G->CutSelectionToClipboard(); }},
        {"ClearSelection", [](TDidAririzEvar* G) { G->ClearSelection(); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        for (Integer R = 1; R <= 8; ++R)
            G->SetCells(3, R, "x");
        G->Group(2);
        // Display column 2 is column 3 now: one sub-group "x" in each group.
        G->SubGroup(2);
        G->SetFocus();
        uitest::PumpUntilIdle();
        // Row 1 is A's header, row 2 its sub-header, row 3 the first data row.
        ASSERT_TRUE(G->IsNode(2));
        ASSERT_EQ(G->Cells(0, 3), "0.1");
        ASSERT_EQ(G->Cells(2, 3), "");
        G->SetCol(2);
        G->SetRow(3);
        uitest::PressKey(VK_F2);
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText("Y");
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        ASSERT_EQ(G->Cells(2, 3), "Y");
        G->SetCol(2);
        G->SetRow(3);
        G->SetSelection(TGridRect{2, 3, 2, 3});
        K.Empty(G);
        uitest::PumpUntilIdle();
        ASSERT_EQ(G->Cells(2, 3), "");
        G->SubUnGroup(2);
        Integer Row = -1;
        for (Integer R = 0; R < G->RowCount(); ++R)
            if (G->Cells(0, R) == "0.1")
                Row = R;
        ASSERT_GE(Row, 0);
        EXPECT_EQ(G->Cells(2, Row), "");
        // Every other row of the column has its own value back.
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
            if (R != Row && !G->IsNode(R))
                EXPECT_EQ(G->Cells(2, R), "x") << "row " << R;
        G->Free();
    }
}

// A marked column (SetColSelect) keeps its mark through Group and UnGroup, the grouped column
// too, as its selected cells do.
TEST_F(GroupingTransactionsTest, ColumnMarksComeBackWithTheGroupedColumn)
{
    struct Case {
        const char* Name;
        std::vector<Integer> Marked; // display columns marked before Group (2)
    };
    const Case Cases[] = {
        {"the grouped column", {2}},
        {"the grouped column and the next", {2, 3}},
        {"the column before it and the last", {1, 4}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        auto Marks = [G] {
            std::string M;
            for (Integer C = 0; C < G->ColCount(); ++C)
                M += G->GetColSelect(C) ? '1' : '0';
            return M;
        };
        for (Integer C : K.Marked)
            G->SetColSelect(C, true);
        const std::string Before = Marks();
        G->Group(2);
        G->UnGroup();
        EXPECT_EQ(Marks(), Before);
        G->Free();
    }
}

// A row appended to a grouped grid without summaries stands in the last group: the last header's
// node covers it, and UnGroup gives it that group's value, however the row was added.
TEST_F(GroupingTransactionsTest, ARowAppendedWhileGroupedJoinsTheLastGroup)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Append;
    };
    const Case Cases[] = {
        {"AddRow", [](TDidAririzEvar* G) { G->AddRow(); }},
        {"InsertRows at the end", [](TDidAririzEvar* G) { G->InsertRows(G->RowCount(), 1); }},
        {"a larger RowCount", [](TDidAririzEvar* G) { G->SetRowCount(G->RowCount() + 1); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        G->Group(2);
        // Rows: title, A's header and 2 rows, B's header and 3 rows, C's header (8) and 3 rows.
        ASSERT_TRUE(G->IsNode(8));
        K.Append(G);
        const Integer New = G->RowCount() - 1;
        ASSERT_EQ(New, 12);
        G->SetCells(0, New, "new");
        EXPECT_EQ(8 + G->GetNodeSpan(8), New + 1) << "C's node covers the new row";
        G->ContractNode(8);
        EXPECT_EQ(G->RowCount(), 9) << "the new row is hidden with its group";
        G->UnGroup();
        G->UnHideRowsAll();
        ASSERT_EQ(G->Cells(0, 9), "new");
        EXPECT_EQ(G->Cells(2, 9), "C");
        G->Free();
    }
}

// A merged block over cells of the grouped column is whole again after Group and UnGroup, with
// the same base cell and size, whether it lies inside the column, starts or ends there, or
// reaches into the title row; a block across the column's place already is.
TEST_F(GroupingTransactionsTest, BlocksOverTheGroupedColumnAreWholeAfterUnGroup)
{
    struct Case {
        const char* Name;
        Integer Col, Row, Cols, Rows; // as MergeCells takes them
    };
    const Case Cases[] = {
        {"across the column", 1, 1, 3, 1},          {"inside the column", 2, 1, 1, 2},
        {"starting at the column", 2, 1, 2, 1},     {"ending at the column", 1, 1, 2, 1},
        {"two by two from the column", 2, 3, 2, 2}, {"two by two up to the column", 1, 4, 2, 2},
        {"title row from the column", 2, 0, 2, 1},  {"title row up to the column", 1, 0, 2, 1},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        G->MergeCells(K.Col, K.Row, K.Cols, K.Rows);
        // Every block as "col,row:spanX x spanY".
        auto Blocks = [G] {
            std::string S;
            for (Integer R = 0; R < G->RowCount(); ++R)
                for (Integer C = 0; C < G->ColCount(); ++C) {
                    const TPoint Span = G->CellSpan(C, R);
                    if (G->IsBaseCell(C, R) && (Span.X > 0 || Span.Y > 0))
                        S += std::to_string(C) + "," + std::to_string(R) + ":" + std::to_string(Span.X) +
                             "x" + std::to_string(Span.Y) + " ";
                }
            return S;
        };
        const std::string Before = Blocks();
        ASSERT_FALSE(Before.empty());
        const std::string Cells = AllCells(G);
        G->Group(2);
        G->UnGroup();
        EXPECT_EQ(Blocks(), Before);
        EXPECT_EQ(AllCells(G), Cells);
        G->Free();
    }
}

// Every column keeps its width through Group and UnGroup, whatever columns were moved, swapped,
// inserted or removed while grouped: column "hC" is 40 + C pixels wide, a column inserted while
// grouped has the default width.
TEST_F(GroupingTransactionsTest, ColumnsKeepTheirWidthsThroughChangesWhileGrouped)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> While;
    };
    const Case Cases[] = {
        {"nothing", [](TDidAririzEvar*) {}},
        {"the last column moved to 1", [](TDidAririzEvar* G) { G->MoveColumn(3, 1); }},
        {"column 1 moved to the end", [](TDidAririzEvar* G) { G->MoveColumn(1, 3); }},
        {"columns 1 and 3 swapped", [](TDidAririzEvar* G) { G->SwapColumns(1, 3); }},
        {"column 1 removed", [](TDidAririzEvar* G) { G->RemoveCols(1, 1); }},
        {"a column inserted at 2", [](TDidAririzEvar* G) { G->InsertCols(2, 1); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        for (Integer C = 0; C < G->ColCount(); ++C)
            G->SetColWidths(C, 40 + C);
        G->Group(2);
        K.While(G);
        G->UnGroup();
        std::string Want, Have;
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const std::string Title = G->Cells(C, 0);
            const Integer Width = Title.empty() ? G->DefaultColWidth() : 40 + std::stoi(Title.substr(1));
            Want += Title + "=" + std::to_string(Width) + " ";
            Have += Title + "=" + std::to_string(G->ColWidths(C)) + " ";
        }
        EXPECT_EQ(Have, Want);
        G->Free();
    }
}

// SubGroup puts every shown data row under a sub-header and empties its cell of the sub-grouped
// column, also when rows above it (its group's header among them) are hidden.
TEST_F(GroupingTransactionsTest, SubGroupReachesEveryShownRowUnderAHiddenHeader)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Hide;
    };
    const Case Cases[] = {
        {"nothing hidden", [](TDidAririzEvar*) {}},
        {"A's header hidden", [](TDidAririzEvar* G) { G->HideRow(1); }},
        {"B's header hidden", [](TDidAririzEvar* G) { G->HideRow(4); }},
        // A's last shown row and B's first hold p both: no sub-group reaches over B's header.
        {"B's header and the row above it hidden",
         [](TDidAririzEvar* G) {
             G->HideRow(3);
             G->HideRow(4);
         }},
        {"A's header and first row hidden",
         [](TDidAririzEvar* G) {
             G->HideRow(1);
             G->HideRow(2);
         }},
        {"every header filtered out",
         [](TDidAririzEvar* G) {
             TFilterData* F = G->Filter()->Add();
             F->Column = 0;
             F->Condition = "0.*";
             G->ApplyFilter();
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // Column 3 holds p and q by turns: every data row is a sub-group of its own.
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 5, 8, [](Integer C, Integer R) {
            if (C == 2)
                return std::string(R <= 2 ? "A" : R <= 5 ? "B" : "C");
            if (C == 3)
                return std::string(R % 2 ? "p" : "q");
            return std::to_string(C) + "." + std::to_string(R);
        });
        G->Group(2);
        K.Hide(G);
        // Display column 2 is column 3 now.
        G->SubGroup(2);
        std::string Left;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
            if (!G->IsNode(R) && !G->Cells(0, R).empty()) {
                if (!G->Cells(2, R).empty())
                    Left += G->Cells(0, R) + " holds " + G->Cells(2, R) + "; ";
                if (R == G->FixedRows() || !G->IsNode(R - 1))
                    Left += G->Cells(0, R) + " has no sub-header; ";
            }
        EXPECT_EQ(Left, "");
        G->Free();
    }
}

// A node the program put on data rows and contracted keeps its rows through Group and UnGroup:
// UnGroup expands every node first, so it comes back expanded, every row shown in its place.
TEST_F(GroupingTransactionsTest, AProgramsContractedNodeComesBackExpandedWithItsRowsAtUnGroup)
{
    struct Case {
        const char* Name;
        bool Summary, SubGroup;
    };
    const Case Cases[] = {
        {"grouped", false, false},
        {"grouped with summaries", true, false},
        {"sub-grouped", false, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        G->Grouping()->Summary = K.Summary;
        // A node over the three B rows, contracted: rows 4 and 5 are hidden under row 3.
        G->AddNode(3, 3);
        G->ContractNode(3);
        // Each shown row's column-0 text, "+" before a contracted node's.
        auto View = [G] {
            std::string V;
            for (Integer R = 0; R < G->RowCount(); ++R)
                V += std::string(G->IsNode(R) && G->GetNodeState(G->RealRowIndex(R)) ? "+" : "") +
                     G->Cells(0, R) + " ";
            return V;
        };
        const std::string Before = View();
        ASSERT_EQ(Before, "h0 0.1 0.2 +0.3 0.6 0.7 0.8 ");
        const std::string Cells = AllCells(G);
        G->Group(2);
        if (K.SubGroup) {
            G->SubGroup(2);
            G->SubUnGroup(2);
        }
        G->UnGroup();
        EXPECT_EQ(View(), "h0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 ");
        EXPECT_TRUE(G->IsNode(3));
        EXPECT_EQ(G->GetNodeSpan(3), 3);
        EXPECT_EQ(AllCells(G), Cells);
        G->Free();
    }
}

// A text the user types into a row grouping made, outside the column holding its header text, is
// either refused or still in the grid after UnGroup: a typed value accepted is never dropped when
// the row goes.
TEST_F(GroupingTransactionsTest, TextTypedIntoAHeaderOrSummaryRowIsNotDroppedAtUnGroup)
{
    struct Case {
        const char* Name;
        bool Summary, SubGroup;
        Integer Col, Row; // the display cell typed into
    };
    const Case Cases[] = {
        {"A's header, column 3", false, false, 3, 1},
        {"A's header, column 2", false, false, 2, 1},
        {"A's summary, column 3", true, false, 3, 4},
        {"the first sub-header, column 1", false, true, 1, 2},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->Grouping()->Summary = K.Summary;
        G->Group(2);
        if (K.SubGroup)
            G->SubGroup(2);
        ASSERT_TRUE(G->IsNode(K.Row) || G->IsSummary(K.Row));
        G->SetFocus();
        uitest::PumpUntilIdle();
        G->SetCol(K.Col);
        G->SetRow(K.Row);
        uitest::PressKey(VK_F2);
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText("77");
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        const bool Accepted = G->Cells(K.Col, K.Row) == "77";
        if (K.SubGroup)
            G->SubUnGroup(2);
        G->UnGroup();
        if (Accepted)
            EXPECT_NE(AllCells(G).find("77"), std::string::npos) << "the typed text is gone";
        G->Free();
    }
}

// SubGroup makes its sub-groups inside the groups and leaves a group the user contracted
// contracted: its rows, sub-headers now among them, stay hidden under its header.
TEST_F(GroupingTransactionsTest, SubGroupLeavesAContractedGroupContracted)
{
    struct Case {
        const char* Name;
        Integer Header; // display row of the group contracted
    };
    const Case Cases[] = {
        {"A", 1},
        {"B", 4},
        {"C", 8},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        G->Group(2);
        ASSERT_TRUE(G->IsNode(K.Header));
        const AnsiString Value = G->Cells(1, K.Header);
        G->ContractNode(G->RealRowIndex(K.Header));
        const Integer Shown = G->RowCount();
        G->SubGroup(2);
        Integer At = -1;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
            if (G->IsNode(R) && G->Cells(1, R) == Value)
                At = R;
        ASSERT_GE(At, 0);
        EXPECT_TRUE(G->GetNodeState(G->RealRowIndex(At))) << "the group is expanded";
        // Every other group has a sub-header per row: three for A, B and C less the contracted one.
        const Integer Rows = K.Header == 1 ? 2 : 3;
        EXPECT_EQ(G->RowCount(), Shown + 8 - Rows);
        G->Free();
    }
}

// Group with AutoSortForGrouping sorts every row by the grouped column, hidden ones too: each
// value makes one group, while rows are hidden and once they are shown again.
TEST_F(GroupingTransactionsTest, SortedGroupingMakesOneGroupPerValueWithRowsHidden)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Hide, Show;
    };
    const Case Cases[] = {
        {"nothing hidden", [](TDidAririzEvar*) {}, [](TDidAririzEvar*) {}},
        {"a B row hidden by hand", [](TDidAririzEvar* G) { G->HideRow(3); },
         [](TDidAririzEvar* G) { G->UnHideRowsAll(); }},
        {"a B row filtered out",
         [](TDidAririzEvar* G) {
             TFilterData* F = G->Filter()->Add();
             F->Column = 0;
             F->Condition = "!0.3";
             G->ApplyFilter();
         },
         [](TDidAririzEvar* G) { G->RemoveLastFilter(); }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        // Column 2 holds B, A, B, A, B, A.
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 4, 6, [](Integer C, Integer R) {
            if (C == 2)
                return std::string(R % 2 ? "B" : "A");
            return std::to_string(C) + "." + std::to_string(R);
        });
        G->SortSettings()->AutoSortForGrouping = true;
        K.Hide(G);
        G->Group(2);
        auto Headers = [G] {
            std::string V;
            for (Integer R = G->FixedRows(); R < G->RowCount(); ++R)
                if (G->IsNode(R))
                    V += G->Cells(1, R) + " ";
            return V;
        };
        EXPECT_EQ(Headers(), "A B ") << "while hidden";
        K.Show(G);
        EXPECT_EQ(Headers(), "A B ") << "shown again";
        G->Free();
    }
}

} // namespace
