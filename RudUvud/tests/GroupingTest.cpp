// Grouping rows by a column: the rows Group makes (headers, summaries, merged cells), UnGroup
// giving back the original rows and column, sub-groups and their removal, and the group figures.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

class GroupingTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    // A fixed header row, then one row per entry of Data; each entry's fields fill columns 1 on.
    void MakeGrid(const std::vector<std::vector<std::string>>& Data, Integer Cols)
    {
        G = gridtest::NewShownGrid(Form, Cols, static_cast<Integer>(Data.size()) + 1);
        G->SetFixedRows(1);
        G->SortSettings()->AutoSortForGrouping = false;
        for (Integer C = 1; C < Cols; ++C) {
            G->SetCells(C, 0, "h" + std::to_string(C));
            G->SetColWidths(C, 60 + C);
        }
        for (size_t R = 0; R < Data.size(); ++R)
            for (size_t C = 0; C < Data[R].size(); ++C)
                G->SetCells(static_cast<Integer>(C) + 1, static_cast<Integer>(R) + 1, Data[R][C]);
    }
    // Every row below the fixed row: "N<span>" for a node, "S" for a summary, then the texts of
    // columns 1 on, joined by "|".
    std::vector<std::string> Dump()
    {
        std::vector<std::string> V;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R) {
            std::string Line = G->IsNode(R)      ? "N" + std::to_string(G->GetNodeSpan(R))
                               : G->IsSummary(R) ? "S"
                                                 : "";
            for (Integer C = 1; C < G->ColCount(); ++C)
                Line += "|" + G->Cells(C, R);
            V.push_back(Line);
        }
        return V;
    }
    // The fixed row and the column widths from column 1 on.
    std::vector<std::string> Headers()
    {
        std::vector<std::string> V;
        for (Integer C = 1; C < G->ColCount(); ++C)
            V.push_back(G->Cells(C, 0) + ":" + std::to_string(G->ColWidths(C)));
        return V;
    }
    using Rows = std::vector<std::string>;
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

TEST_F(GroupingTest, GroupMakesHeaderAndSummaryRows)
{
    struct Case {
        const char* Name;
        bool Summary, AutoSort;
        std::vector<std::vector<std::string>> Data;
        Rows Expected;
    };
    const Case Cases[] = {
        {"plain",
         false,
         false,
         {{"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "3"}},
         {"N3|A|", "|a1|1", "|a2|2", "N2|B|", "|b1|3"}},
        {"summary",
         true,
         false,
         {{"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "3"}},
         {"N3|A|", "|a1|1", "|a2|2", "S||", "N2|B|", "|b1|3", "S||"}},
        {"unsorted",
         false,
         false,
         {{"a1", "A", "1"}, {"b1", "B", "2"}, {"a2", "A", "3"}},
         {"N2|A|", "|a1|1", "N2|B|", "|b1|2", "N2|A|", "|a2|3"}},
        {"sorted first",
         false,
         true,
         {{"b1", "B", "2"}, {"a1", "A", "1"}, {"b2", "B", "3"}},
         {"N2|A|", "|a1|1", "N3|B|", "|b1|2", "|b2|3"}},
        {"one row", true, false, {{"a1", "A", "1"}}, {"N2|A|", "|a1|1", "S||"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        MakeGrid(C.Data, 4);
        G->Grouping()->Summary = C.Summary;
        G->SortSettings()->AutoSortForGrouping = C.AutoSort;
        G->Group(2);
        EXPECT_EQ(G->GroupColumn(), 2);
        EXPECT_EQ(G->ColCount(), 3);
        EXPECT_EQ(Dump(), C.Expected);
        EXPECT_EQ(G->Row(), 1);
        // Headers and their rows are at level 1; summaries lie outside the spans.
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (!G->IsSummary(R))
                EXPECT_EQ(G->GetCellProperties(0, R)->NodeLevel(), 1) << R;
        G->Free();
    }
}

TEST_F(GroupingTest, UnGroupGivesBackRowsOrderAndColumn)
{
    const std::vector<std::vector<std::string>> Data = {
        {"a1", "A", "1"}, {"b1", "B", "2"}, {"a2", "A", "3"}, {"a3", "A", "4"}, {"c1", "", "5"}};
    struct Case {
        const char* Name;
        bool Summary, MergeHeader, MergeSummary;
    };
    const Case Cases[] = {
        {"plain", false, false, false},
        {"summary", true, false, false},
        {"merged", true, true, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        MakeGrid(Data, 4);
        const Rows Before = Dump(), HeadersBefore = Headers();
        TGrouping* Look = G->Grouping();
        Look->Summary = C.Summary;
        Look->MergeHeader = C.MergeHeader;
        Look->MergeSummary = C.MergeSummary;
        Look->HeaderColor = 0x00FF00;
        Look->SummaryColor = 0x0000FF;
        G->Group(2);
        if (C.MergeHeader) {
            EXPECT_TRUE(G->IsMergedCell(1, 1));
            EXPECT_EQ(G->GetColors(1, 1), 0x00FF00u);
        } else {
            EXPECT_EQ(G->GetColors(2, 1), 0x00FF00u);
        }
        G->ContractNode(1);
        G->UnGroup();
        EXPECT_EQ(G->GroupColumn(), -1);
        EXPECT_FALSE(G->HasNodes());
        EXPECT_EQ(G->NumHiddenRows(), 0);
        EXPECT_EQ(Dump(), Before);
        EXPECT_EQ(Headers(), HeadersBefore);
        for (Integer R = 1; R < G->RowCount(); ++R) {
            EXPECT_FALSE(G->IsMergedCell(1, R));
            EXPECT_EQ(G->GetCellProperties(0, R)->NodeLevel(), 0);
        }
        G->Free();
    }
}

TEST_F(GroupingTest, FooterRowStaysOutsideTheGroups)
{
    MakeGrid({{"a1", "A", "1"}, {"b1", "B", "2"}, {"total", "kf", "3"}}, 4);
    G->SetFixedFooters(1);
    G->Grouping()->Summary = true;
    G->Grouping()->MergeSummary = true;
    G->Group(2);
    EXPECT_EQ(Dump(), (Rows{"N2|A|", "|a1|1", "S||", "N2|B|", "|b1|2", "S||", "|total|3"}));
    EXPECT_FALSE(G->IsMergedCell(1, G->RowCount() - 1));
    G->UnGroup();
    EXPECT_EQ(Dump(), (Rows{"|a1|A|1", "|b1|B|2", "|total|kf|3"}));
    EXPECT_EQ(G->Cells(2, 0), "h2");
}

// A footer row made a row again while grouped stands in the last group: the header Group hid with
// all the other rows of that group comes back with it, shown, as with any row of the group shown.
TEST_F(GroupingTest, FooterRowNoMoreShowsTheHeaderOfItsGroup)
{
    MakeGrid({{"a1", "A"}, {"b1", "B"}, {"b2", "B"}}, 3);
    const Rows Before = Dump();
    G->HideRow(2); // b1: group B has no shown row but the footer
    G->SetFixedFooters(1);
    G->Group(2);
    ASSERT_EQ(G->GroupColumn(), 2);
    EXPECT_EQ(Dump(), (Rows{"N2|A", "|a1", "|b2"}));
    G->SetFixedFooters(0);
    const Integer Last = G->RowCount() - 1;
    ASSERT_EQ(G->Cells(1, Last), "b2");
    EXPECT_TRUE(G->IsNode(Last - 1));
    EXPECT_EQ(G->Cells(1, Last - 1), "B");
    G->UnGroup();
    G->UnHideRowsAll();
    EXPECT_EQ(Dump(), Before);
}

// The last row made a footer while grouped (and sub-grouped) stands in no group: contracting its
// group, or every group, leaves it shown, the last row.
TEST_F(GroupingTest, RowMadeAFooterWhileGroupedStaysShownWhenItsGroupIsContracted)
{
    for (const bool Sub : {false, true})
        for (const bool All : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << (Sub ? "sub-grouped" : "grouped") << (All ? ", contract all" : ""));
            MakeGrid({{"a1", "A", "x"}, {"b1", "B", "x"}, {"b2", "B", "y"}, {"total", "B", "y"}}, 4);
            G->Group(2);
            if (Sub)
                G->SubGroup(2);
            G->SetFixedFooters(1);
            if (All)
                G->ContractAll();
            else // the header of group B
                for (Integer R = 0; R < G->RowCount(); ++R)
                    if (G->IsNode(R) && G->Cells(1, R) == "B")
                        G->ContractNode(G->RealRowIndex(R));
            EXPECT_EQ(G->Cells(1, G->RowCount() - 1), "total");
            EXPECT_FALSE(G->IsHiddenRow(G->TotalRowCount() - 1));
            G->ExpandAll();
            G->SetFixedFooters(0);
            G->UnGroup();
            EXPECT_EQ(Dump(), (Rows{"|a1|A|x", "|b1|B|x", "|b2|B|y", "|total|B|y"}));
            G->Free();
        }
}

// A sub-group's end gives its header text to rows added inside it: never to the footer row,
// whose cell of the column may be empty.
TEST_F(GroupingTest, FooterRowTakesNoSubHeaderTextWhenTheSubGroupEnds)
{
    for (const bool ByUnGroup : {false, true}) {
        MakeGrid({{"a1", "A", "x"}, {"a2", "A", "y"}, {"total", "kf", ""}}, 4);
        const Rows Before = Dump();
        G->SetFixedFooters(1);
        G->Group(2);
        G->SubGroup(2);
        if (ByUnGroup) {
            G->UnGroup();
        } else {
            G->SubUnGroup(2);
            EXPECT_EQ(G->Cells(2, G->RowCount() - 1), "") << "sub-ungroup";
            G->UnGroup();
        }
        EXPECT_EQ(Dump(), Before) << (ByUnGroup ? "ungroup" : "sub-ungroup");
        G->Free();
    }
}

TEST_F(GroupingTest, IgnoredCallsChangeNothing)
{
    MakeGrid({{"a1", "A"}, {"b1", "B"}}, 3);
    const Rows Before = Dump();
    G->SetGroupColumn(0);
    G->SetGroupColumn(-1);
    G->SubGroup(1); // not grouped
    G->Group(3);    // outside the grid
    G->UnGroup();
    EXPECT_EQ(G->GroupColumn(), -1);
    EXPECT_EQ(Dump(), Before);
    // Without fixed columns column 0 still holds the nodes and is never grouped.
    G->SetFixedCols(0);
    G->Group(0);
    EXPECT_EQ(G->GroupColumn(), -1);
    EXPECT_EQ(Dump(), Before);
    // Regrouping ungroups first.
    G->SetGroupColumn(2);
    G->SetGroupColumn(1);
    EXPECT_EQ(G->GroupColumn(), 1);
    EXPECT_EQ(Dump(), (Rows{"N2|a1", "|A", "N2|b1", "|B"}));
    G->SetGroupColumn(-1);
    EXPECT_EQ(Dump(), Before);
    G->Free();
    // A grid without data rows (a footer row only) has nothing to group.
    MakeGrid({{"f", "F"}}, 3);
    G->SetFixedFooters(1);
    G->Group(2);
    EXPECT_EQ(G->GroupColumn(), -1);
    EXPECT_EQ(Dump(), (Rows{"|f|F"}));
}

TEST_F(GroupingTest, GroupFiguresGoToSummaryOrHeaderRows)
{
    MakeGrid({{"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "4"}, {"c1", "C", "8"}}, 4);
    G->Grouping()->Summary = true;
    G->Group(2);
    G->ContractNode(8); // group C: no figure
    G->GroupSum(2);
    G->GroupCount(1);
    EXPECT_EQ(Dump(),
              (Rows{"N3|A|", "|a1|1", "|a2|2", "S|2|3.00", "N2|B|", "|b1|4", "S|1|4.00", "N2|C|", "S||"}));
    // The column figures leave header and summary rows out while grouped.
    G->ExpandAll();
    EXPECT_DOUBLE_EQ(G->ColumnSum(2, 1, G->RowCount() - 1), 15.0);
    G->GroupAvg(2);
    EXPECT_EQ(G->Cells(2, 4), "1.50");
    G->GroupMax(2);
    EXPECT_EQ(G->Cells(2, 4), "2.00");
    G->GroupMin(2);
    EXPECT_EQ(G->Cells(2, 4), "1.00");
    std::vector<std::string> Calls;
    G->OnGroupCalc = [&](TObject*, Integer ACol, Integer From, Integer To, Double& Res) {
        Calls.push_back(std::to_string(ACol) + ":" + std::to_string(From) + "-" + std::to_string(To));
        Res = From * 10;
    };
    G->GroupCustomCalc(2);
    EXPECT_EQ(Calls, (Rows{"2:2-3", "2:6-6", "2:9-9"}));
    EXPECT_EQ(G->Cells(2, 7), "60.00");
    G->GroupCalc(2, 7); // no such figure
    EXPECT_EQ(G->Cells(2, 7), "60.00");
    G->Free();
    // Without summaries the header row takes the figure.
    MakeGrid({{"a1", "A", "1"}, {"a2", "A", "2"}}, 4);
    G->Group(2);
    G->GroupSum(2);
    G->GroupCount(1);
    EXPECT_EQ(Dump(), (Rows{"N3|2|3.00", "|a1|1", "|a2|2"}));
}

TEST_F(GroupingTest, SubGroupsAndTheirRemoval)
{
    const std::vector<std::vector<std::string>> Data = {
        {"x1", "A", "p", "1"}, {"x2", "A", "p", "2"}, {"x3", "A", "q", "3"}, {"y1", "B", "p", "4"}};
    MakeGrid(Data, 5);
    const Rows Original = Dump(), HeadersBefore = Headers();
    G->Group(2);
    const Rows Grouped = Dump();
    G->SubGroup(2);
    EXPECT_EQ(Dump(), (Rows{"N6|A||", "N3|||p", "|x1||1", "|x2||2", "N2|||q", "|x3||3", "N3|B||", "N2|||p",
                            "|y1||4"}));
    EXPECT_EQ(G->GetSubNodeCount(1), 2);
    EXPECT_EQ(G->GetNodeLevel(2), 2);
    EXPECT_EQ(G->GetParentRow(3), 2);
    EXPECT_EQ(G->GetParentRow(2), 1);
    EXPECT_EQ(G->GroupColumn(), 2); // the sub-group leaves the grouped column alone
    EXPECT_EQ(G->SubGroupColumns(), std::vector<Integer>{2});
    // Contracting the group hides its sub-groups with it.
    G->ContractNode(1);
    EXPECT_EQ(G->RowCount(), 5);
    G->ExpandNode(1);
    G->SubUnGroup(2);
    EXPECT_EQ(Dump(), Grouped);
    EXPECT_TRUE(G->SubGroupColumns().empty());
    EXPECT_EQ(G->GetNodeLevel(1), 1);
    // Ungrouping with a sub-group in force gives back the original rows and columns.
    G->SubGroup(2);
    G->ContractNode(1);
    G->UnGroup();
    EXPECT_EQ(Dump(), Original);
    EXPECT_EQ(Headers(), HeadersBefore);
    EXPECT_FALSE(G->HasNodes());
}

TEST_F(GroupingTest, SubGroupsWithSummaryRows)
{
    MakeGrid({{"x1", "A", "p", "1"}, {"x2", "A", "q", "2"}, {"y1", "B", "p", "3"}}, 5);
    const Rows Original = Dump();
    G->Grouping()->Summary = true;
    G->Group(2);
    G->SubGroup(2);
    EXPECT_EQ(Dump(), (Rows{"N5|A||", "N2|||p", "|x1||1", "N2|||q", "|x2||2", "S|||", "N3|B||", "N2|||p",
                            "|y1||3", "S|||"}));
    G->GroupSum(3);
    EXPECT_EQ(G->Cells(3, 6), "3.00");
    G->UnGroup();
    EXPECT_EQ(Dump(), Original);
}

} // namespace

namespace {

// A grid of 5 columns and 10 rows (one fixed) whose cell (C, R) holds C * 100 + R.
TDidAririzEvar* NumberedGrid(TForm* Form)
{
    TDidAririzEvar* G = gridtest::NewShownGrid(Form, 5, 10);
    G->SetFixedRows(1);
    G->SortSettings()->AutoSortForGrouping = false;
    for (Integer R = 0; R < 10; ++R)
        for (Integer C = 0; C < 5; ++C)
            G->SetCells(C, R, std::to_string(C * 100 + R));
    return G;
}

// Every real cell of every real row, hidden ones included, as "text" in real order.
std::vector<std::string> AllCells(TDidAririzEvar* G)
{
    std::vector<std::string> V;
    for (Integer R = 0; R < G->TotalRowCount(); ++R)
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            V.push_back(G->GetCellsEx(C, R));
    return V;
}

} // namespace

// Group then UnGroup gives back every cell of the grouped column, also of the rows hidden by hand
// or by a filter (which Group never sees), and of a grouped column after a hidden one, in its own
// real place with its hidden neighbour still hidden; the disjunct cells selected in it stay.
TEST_F(GroupingTest, UnGroupGivesBackHiddenRowsAndColumnsWhole)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Hide, Show;
    };
    const Case Cases[] = {
        {"row hidden by hand", [](TDidAririzEvar* G) { G->HideRow(3); },
         [](TDidAririzEvar* G) { G->UnHideRowsAll(); }},
        {"rows hidden by a filter",
         [](TDidAririzEvar* G) {
             G->OnCustomFilter = [](TObject*, Integer ARow, bool& Accept) { Accept = ARow % 3 != 0; };
             G->Filter()->Add()->Column = 1;
             G->SetFilterActive(true);
         },
         [](TDidAririzEvar* G) { G->SetFilterActive(false); }},
        {"column before the grouped one hidden", [](TDidAririzEvar* G) { G->HideColumn(2); },
         [](TDidAririzEvar* G) { G->UnHideColumn(2); }},
        {"both", [](TDidAririzEvar* G) { G->HideColumn(2), G->HideRows(4, 5); },
         [](TDidAririzEvar* G) { G->UnHideColumn(2), G->UnHideRowsAll(); }},
    };
    for (const Case& C : Cases)
        for (const bool Summary : {false, true}) {
            SCOPED_TRACE(::testing::Message() << C.Name << (Summary ? " / summary" : ""));
            G = NumberedGrid(Form);
            G->Grouping()->Summary = Summary;
            G->MouseActions()->SetDisjunctCellSelect(true);
            const std::vector<std::string> Before = AllCells(G);
            C.Hide(G);
            const bool ColumnHidden = G->IsHiddenColumn(2);
            const Integer Cols = G->ColCount(), Rows = G->RowCount();
            G->SetSelectedCells(2, 1, true);
            G->SetSelectedCells(2, 2, true);
            G->Group(2);
            EXPECT_EQ(G->GroupColumn(), 2);
            EXPECT_EQ(G->ColCount(), Cols - 1);
            G->UnGroup();
            EXPECT_EQ(G->GroupColumn(), -1);
            EXPECT_EQ(G->ColCount(), Cols);
            EXPECT_EQ(G->RowCount(), Rows);
            EXPECT_EQ(G->IsHiddenColumn(2), ColumnHidden) << "the hidden column stays hidden";
            EXPECT_TRUE(G->GetSelectedCells(2, 1));
            EXPECT_TRUE(G->GetSelectedCells(2, 2));
            C.Show(G);
            EXPECT_EQ(AllCells(G), Before);
            EXPECT_EQ(G->UpdateLockCount(), 0);
            G->Free();
        }
}

// A handler that cancels (Abort) while Group sorts leaves the grid as it was: not grouped, every
// column in place, redrawing on; the next Group and UnGroup work as on a fresh grid.
TEST_F(GroupingTest, GroupCancelledByAHandlerChangesNothing)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Arm;
    };
    const Case Cases[] = {
        {"compare",
         [](TDidAririzEvar* G) {
             G->OnCustomCompare = [](TObject*, const AnsiString&, const AnsiString&, Integer&) { Abort(); };
             G->OnGetFormat = [](TObject*, Integer, TSortStyle& S, AnsiString&, AnsiString&) {
                 S = ssCustom;
             };
         }},
        {"format",
         [](TDidAririzEvar* G) {
             G->OnGetFormat = [](TObject*, Integer, TSortStyle&, AnsiString&, AnsiString&) { Abort(); };
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        G = NumberedGrid(Form);
        G->SortSettings()->AutoSortForGrouping = true;
        const std::vector<std::string> Before = AllCells(G);
        C.Arm(G);
        EXPECT_THROW(G->Group(2), EAbort);
        EXPECT_EQ(G->GroupColumn(), -1);
        EXPECT_EQ(G->ColCount(), 5);
        EXPECT_EQ(G->UpdateLockCount(), 0);
        EXPECT_EQ(AllCells(G), Before);
        G->OnCustomCompare = nullptr;
        G->OnGetFormat = nullptr;
        G->Group(2);
        EXPECT_EQ(G->ColCount(), 4);
        G->UnGroup();
        EXPECT_EQ(G->ColCount(), 5);
        EXPECT_EQ(AllCells(G), Before);
        G->Free();
    }
}

// A listener of the changed cells that cancels at any point of Group takes the grouping back
// whole: the rows opened for it go, the column comes back, redrawing is on.
TEST_F(GroupingTest, GroupCancelledByAChangeListenerIsTakenBack)
{
    for (const bool Summary : {false, true})
        for (Integer At = 1; At <= 6; ++At) {
            SCOPED_TRACE(::testing::Message()
                         << "cancelled at change " << At << (Summary ? " / summary" : ""));
            G = NumberedGrid(Form);
            G->Grouping()->Summary = Summary;
            G->Grouping()->MergeHeader = true;
            G->HideRow(4);
            const std::vector<std::string> Before = AllCells(G);
            Integer Seen = 0;
            G->OnCellsChanged = [&Seen, At](TObject*, const TRect&) {
                if (++Seen == At)
                    Abort();
            };
            bool Cancelled = false;
            try {
                G->Group(2);
            } catch (const EAbort&) {
                Cancelled = true;
            }
            G->OnCellsChanged = nullptr;
            if (!Cancelled)
                G->UnGroup();
            EXPECT_EQ(G->GroupColumn(), -1);
            EXPECT_EQ(G->ColCount(), 5);
            EXPECT_EQ(G->RowCount(), 9);
            EXPECT_EQ(G->UpdateLockCount(), 0);
            EXPECT_FALSE(G->HasNodes());
            EXPECT_EQ(AllCells(G), Before);
            G->Free();
        }
}

namespace {

// The data rows of a numbered grid grouped by display column 2 (real cells "2RR"), each found by
// its column-0 text: after UnGroup (and every row shown again) the grid has its ten rows and five
// columns less Removed, and the column whose row-0 text is Header holds each row's own cell.
std::string GroupedColumnBack(TDidAririzEvar* G, const std::string& Header, Integer Removed = 0)
{
    G->UnHideRowsAll();
    if (G->GroupColumn() != -1)
        return "still grouped";
    if (G->TotalRowCount() != 10 || G->TotalColCount() != 5 - Removed)
        return "rows " + std::to_string(G->TotalRowCount()) + ", columns " +
               std::to_string(G->TotalColCount());
    Integer Col = -1;
    for (Integer C = 0; C < G->TotalColCount(); ++C)
        if (G->GetCellsEx(C, 0) == Header)
            Col = C;
    if (Col < 0)
        return "the column is gone";
    for (Integer R = 1; R < 10; ++R) {
        const std::string Id = G->GetCellsEx(0, R);
        const std::string Want = std::to_string(std::stoi(Header) + std::stoi(Id));
        if (G->GetCellsEx(Col, R) != Want)
            return "row " + Id + " holds '" + G->GetCellsEx(Col, R) + "', not " + Want;
    }
    return "";
}

// The real row whose column-0 text is Id.
Integer RowOf(TDidAririzEvar* G, Integer Id)
{
    for (Integer R = 0; R < G->TotalRowCount(); ++R)
        if (G->GetCellsEx(0, R) == std::to_string(Id))
            return R;
    return -1;
}

} // namespace

// Whatever changes while grouped, UnGroup gives every row its own cell of the grouped column back
// in the column's own place, removes exactly the rows Group made and nothing else.
TEST_F(GroupingTest, ChangesWhileGroupedKeepEveryCell)
{
    struct Case {
        const char* Name;
        Integer Column; // grouped display column
        std::function<void(TDidAririzEvar*)> While, After;
        Integer Removed = 0;
    };
    const Case Cases[] = {
        {"a data row hidden by hand", 2, [](TDidAririzEvar* G) { G->HideRow(RowOf(G, 5)); }, nullptr},
        {"rows hidden as a list", 2,
         [](TDidAririzEvar* G) {
             G->HideRowList({G->DisplRowIndex(RowOf(G, 4)), G->DisplRowIndex(RowOf(G, 7))});
         },
         nullptr},
        {"a filter (header rows hidden too)", 2,
         [](TDidAririzEvar* G) {
             TFilterData* F = G->Filter()->Add();
             F->Column = 0;
             F->Condition = "*5*";
             G->ApplyFilter();
         },
         [](TDidAririzEvar* G) { G->RemoveLastFilter(); }},
        {"the header column moved", 2, [](TDidAririzEvar* G) { G->MoveColumn(1, 3); }, nullptr},
        {"the header column hidden", 2, [](TDidAririzEvar* G) { G->HideColumn(1); },
         [](TDidAririzEvar* G) { G->UnHideColumnsAll(); }},
        {"a column inserted before", 2, [](TDidAririzEvar* G) { G->InsertCols(1, 1); }, nullptr, -1},
        {"columns swapped", 2, [](TDidAririzEvar* G) { G->SwapColumns(1, 2); }, nullptr},
        {"the last column grouped, another removed", 4, [](TDidAririzEvar* G) { G->RemoveCols(1, 1); },
         nullptr, 1},
        {"the last column grouped, another hidden", 4, [](TDidAririzEvar* G) { G->HideColumn(1); },
         [](TDidAririzEvar* G) { G->UnHideColumnsAll(); }},
        {"a node on a data row", 2, [](TDidAririzEvar* G) { G->AddNode(RowOf(G, 3), 2); }, nullptr},
        {"every row below the header hidden", 2,
         [](TDidAririzEvar* G) {
             for (Integer R = G->TotalRowCount() - 1; R > 0; --R)
                 G->HideRow(R);
         },
         nullptr},
        {"sorted by the program", 2,
         [](TDidAririzEvar* G) {
             G->SortSettings()->Column = 3;
             G->SortSettings()->Direction = sdDescending;
             G->QSort();
         },
         nullptr},
        {"a block merged over the column's place", 2,
         [](TDidAririzEvar* G) { G->MergeCells(1, G->DisplRowIndex(RowOf(G, 4)), 2, 2); },
         [](TDidAririzEvar* G) { G->SplitCells(1, G->DisplRowIndex(RowOf(G, 4))); }},
    };
    for (const Case& K : Cases)
        for (const bool Summary : {false, true}) {
            SCOPED_TRACE(::testing::Message() << K.Name << (Summary ? " / summary" : ""));
            G = NumberedGrid(Form);
            // Runs of equal values, so that groups hold several rows.
            for (Integer R = 1; R < 10; ++R)
                G->SetCells(K.Column, R, std::to_string(K.Column * 100 + R));
            G->Grouping()->Summary = Summary;
            const std::string Header = G->Cells(K.Column, 0);
            G->Group(K.Column);
            ASSERT_EQ(G->GroupColumn(), K.Column);
            K.While(G);
            EXPECT_NO_THROW(G->UnGroup());
            if (K.After)
                K.After(G);
            EXPECT_EQ(GroupedColumnBack(G, Header, K.Removed), "");
            G->Free();
        }
}

// A program's sort of a grouped grid sorts inside the groups: header and summary rows stay where
// they are, each group keeps its rows.
TEST_F(GroupingTest, ProgramSortOfAGroupedGridSortsInsideTheGroups)
{
    MakeGrid({{"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "3"}, {"b2", "B", "4"}}, 4);
    G->Grouping()->Summary = true;
    G->Group(2);
    G->SortSettings()->Column = 2;
    G->SortSettings()->Direction = sdDescending;
    G->QSort();
    EXPECT_EQ(Dump(), (Rows{"N3|A|", "|a2|2", "|a1|1", "S||", "N3|B|", "|b2|4", "|b1|3", "S||"}));
    G->Sort(1, sdAscending);
    EXPECT_EQ(Dump(), (Rows{"N3|A|", "|a1|1", "|a2|2", "S||", "N3|B|", "|b1|3", "|b2|4", "S||"}));
}

// A node the program puts on a data row, whatever its span, is no group: a sort by the program or
// by a header click moves the data rows inside their groups and leaves every header and summary
// row where it stands. The node keeps its row and the rows it covers: they are sorted among
// themselves, and the rows of the group around them among themselves.
TEST_F(GroupingTest, SortsKeepTheRowsGroupingMadeBesideAProgramNode)
{
    struct Case {
        const char* Name;
        Integer NodeRow, Span; // display row of the program's node
        bool ByHeader;
        Rows Sorted, Back;
    };
    const Case Cases[] = {
        {"node over its group's end",
         2,
         3,
         false,
         {"A", "a1", "a2", "S", "B", "b2", "b1", "S"},
         {"a1A", "a2A", "b2B", "b1B"}},
        {"node over the next header",
         2,
         5,
         false,
         {"A", "a1", "a2", "S", "B", "b1", "b2", "S"},
         {"a1A", "a2A", "b1B", "b2B"}},
        {"node over its group's end, header click",
         2,
         3,
         true,
         {"A", "a1", "a2", "S", "B", "b2", "b1", "S"},
         {"a1A", "a2A", "b2B", "b1B"}},
        {"node of one row, header click",
         6,
         1,
         true,
         {"A", "a2", "a1", "S", "B", "b1", "b2", "S"},
         {"a2A", "a1A", "b1B", "b2B"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TearDown();
        SetUp();
        MakeGrid({{"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "3"}, {"b2", "B", "4"}}, 4);
        G->Grouping()->Summary = true;
        G->Group(2);
        ASSERT_EQ(Dump(), (Rows{"N3|A|", "|a1|1", "|a2|2", "S||", "N3|B|", "|b1|3", "|b2|4", "S||"}));
        G->AddNode(G->RealRowIndex(K.NodeRow), K.Span);
        G->SortSettings()->Column = 2;
        G->SortSettings()->Direction = sdAscending;
        if (K.ByHeader)
            G->HeaderClickSort(2, TShiftState{});
        else
            G->Sort(2, sdDescending);
        std::vector<std::string> Texts;
        for (Integer R = 1; R < G->RowCount(); ++R)
            Texts.push_back(G->Cells(1, R) + (G->IsSummary(R) ? "S" : ""));
        EXPECT_EQ(Texts, K.Sorted);
        G->UnGroup();
        std::vector<std::string> Back;
        for (Integer R = 1; R < G->RowCount(); ++R)
            Back.push_back(G->Cells(1, R) + G->Cells(2, R));
        EXPECT_EQ(Back, K.Back);
    }
}

// A merged block over data rows of a group, beside a hidden header, and over the place the grouped
// column comes back to: an UnGroup a listener cancels leaves the block as it stood, the next
// UnGroup and a split give every cell its own text. A block over rows of two groups, the header
// between them hidden, would take that header in: it is not made.
TEST_F(GroupingTest, CancelledUnGroupKeepsAMergedBlockWhole)
{
    for (const bool Summary : {false, true}) {
        SCOPED_TRACE(Summary ? "summary" : "no summary");
        TearDown();
        SetUp();
        MakeGrid({{"a1", "A", "1"}, {"a2", "A", "2"}, {"b1", "B", "3"}, {"b2", "B", "4"}}, 4);
        G->Grouping()->Summary = Summary;
        G->Group(2);
        // Rows: header A, a1, a2, (summary), header B, b1, b2, (summary).
        const Integer A2 = 3, HeaderB = Summary ? 5 : 4;
        G->HideRow(HeaderB);
        if (Summary)
            G->HideRow(4);
        ASSERT_EQ(G->Cells(1, A2 + 1), "b1");
        G->MergeCells(1, A2, 2, 2);
        EXPECT_FALSE(G->IsMergedCell(1, A2)) << "a block over a2 and b1";
        G->MergeCells(1, A2 - 1, 2, 2);
        auto Block = [&] {
            return std::vector<Integer>{G->CellSpan(1, A2 - 1).X, G->CellSpan(1, A2 - 1).Y,
                                        G->BaseCell(2, A2).X, G->BaseCell(2, A2).Y};
        };
        const std::vector<Integer> Was = Block();
        ASSERT_EQ(Was, (std::vector<Integer>{1, 1, 1, A2 - 1}));
        G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
        EXPECT_THROW(G->UnGroup(), EAbort);
        G->OnCellsChanged = nullptr;
        ASSERT_EQ(G->GroupColumn(), 2);
        EXPECT_EQ(Block(), Was) << "the block as it stood";
        G->UnGroup();
        G->SplitCells(1, 1);
        std::vector<std::string> Back;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            Back.push_back(G->GetCellEx(1, R) + G->GetCellEx(2, R) + G->GetCellEx(3, R));
            for (Integer C = 0; C < G->ColCount(); ++C)
                EXPECT_FALSE(G->IsMergedCell(C, R)) << C << "," << R;
        }
        EXPECT_EQ(Back, (Rows{"a1A1", "a2A2", "b1B3", "b2B4"}));
    }
}

// Which real rows are hidden (by contracted groups among others).
static std::vector<bool> HiddenRows(TDidAririzEvar* G)
{
    std::vector<bool> V;
    for (Integer R = 0; R < G->TotalRowCount(); ++R)
        V.push_back(G->IsHiddenRow(R));
    return V;
}

// A listener of the changed cells that cancels UnGroup, SubGroup or SubUnGroup leaves the grid as
// it was: still grouped (and sub-grouped) with the same rows, the contracted groups contracted;
// the next UnGroup gives everything back.
TEST_F(GroupingTest, CancelledUnGroupAndSubGroupLeaveTheGridAsItWas)
{
    struct Case {
        const char* Name;
        bool SubFirst;
        std::function<void(TDidAririzEvar*)> Call;
    };
    const Case Cases[] = {
        {"UnGroup", false, [](TDidAririzEvar* G) { G->UnGroup(); }},
        {"UnGroup of a sub-grouped grid", true, [](TDidAririzEvar* G) { G->UnGroup(); }},
        {"SubGroup", false, [](TDidAririzEvar* G) { G->SubGroup(2); }},
        {"SubUnGroup", true, [](TDidAririzEvar* G) { G->SubUnGroup(2); }},
    };
    for (const Case& K : Cases)
        for (Integer At = 1; At <= 4; ++At) {
            // 1, 2: every group open; 3, 4: the first group (real row 1) contracted, then all.
            const Integer Contract = At > 2 ? At - 2 : 0;
            SCOPED_TRACE(::testing::Message() << K.Name << " cancelled at change " << 2 - At % 2
                                              << (Contract == 1   ? ", first group contracted"
                                                  : Contract == 2 ? ", all contracted"
                                                                  : ""));
            G = NumberedGrid(Form);
            for (Integer R = 1; R < 10; ++R) {
                G->SetCells(2, R, std::to_string(200 + R / 4));
                G->SetCells(3, R, std::to_string(300 + R / 2));
            }
            const std::vector<std::string> Ungrouped = AllCells(G);
            G->Group(2);
            if (K.SubFirst)
                G->SubGroup(2);
            if (Contract == 1)
                G->ContractNode(1);
            else if (Contract == 2)
                G->ContractAll();
            const std::vector<std::string> Before = AllCells(G);
            const std::vector<bool> Hidden = HiddenRows(G);
            const Integer Cols = G->ColCount(), Rows = G->RowCount();
            Integer Seen = 0;
            G->OnCellsChanged = [&Seen, At](TObject*, const TRect&) {
                if (++Seen == 2 - At % 2)
                    Abort();
            };
            bool Cancelled = false;
            try {
                K.Call(G);
            } catch (const EAbort&) {
                Cancelled = true;
            }
            G->OnCellsChanged = nullptr;
            if (Cancelled) {
                EXPECT_EQ(G->GroupColumn(), 2);
                EXPECT_EQ(G->ColCount(), Cols);
                EXPECT_EQ(AllCells(G), Before);
                EXPECT_EQ(G->RowCount(), Rows);
                EXPECT_EQ(HiddenRows(G), Hidden);
            }
            EXPECT_EQ(G->UpdateLockCount(), 0);
            G->UnGroup();
            EXPECT_EQ(AllCells(G), Ungrouped);
            G->Free();
        }
}

// SubUnGroup gives each row its own value of the sub-grouped column back, also to rows hidden
// at SubGroup and shown since, or hidden since.
TEST_F(GroupingTest, SubUnGroupGivesHiddenRowsTheirOwnValues)
{
    for (const bool HiddenBefore : {true, false}) {
        SCOPED_TRACE(HiddenBefore ? "hidden at SubGroup, shown before SubUnGroup" : "hidden after SubGroup");
        G = NumberedGrid(Form);
        for (Integer R = 1; R < 10; ++R)
            G->SetCells(2, R, std::to_string(200 + R / 5));
        const std::vector<std::string> Ungrouped = AllCells(G);
        G->Group(2);
        if (HiddenBefore)
            G->HideRow(RowOf(G, 4));
        G->SubGroup(2);
        if (HiddenBefore)
            G->UnHideRowsAll();
        else
            G->HideRow(RowOf(G, 6));
        G->SubUnGroup(2);
        G->UnHideRowsAll();
        G->UnGroup();
        EXPECT_EQ(AllCells(G), Ungrouped);
        G->Free();
    }
}

// A sub-group that starts at a row the program put a node on opens its header above that row:
// the row keeps its node, its selected cells and its texts, whether the SubGroup stands (and is
// taken away again) or a listener cancels it.
TEST_F(GroupingTest, SubGroupAtAProgramNodeLeavesThatRowWhole)
{
    for (const bool Cancel : {false, true}) {
        SCOPED_TRACE(Cancel ? "SubGroup cancelled" : "SubGroup, then SubUnGroup");
        G = NumberedGrid(Form);
        for (Integer R = 1; R < 10; ++R) {
            G->SetCells(2, R, std::to_string(200 + R / 4));
            G->SetCells(3, R, std::to_string(300 + R / 2));
        }
        G->MouseActions()->SetDisjunctCellSelect(true);
        G->Group(2);
        G->AddNode(RowOf(G, 6), 1);
        G->SetSelectedCells(1, G->DisplRowIndex(RowOf(G, 6)), true);
        const std::vector<std::string> Before = AllCells(G);
        auto Whole = [&](const char* When) {
            SCOPED_TRACE(When);
            const Integer D = G->DisplRowIndex(RowOf(G, 6));
            EXPECT_TRUE(G->IsNode(D));
            EXPECT_TRUE(G->GetSelectedCells(1, D));
            EXPECT_EQ(G->Cells(1, D), "106");
        };
        if (Cancel) {
            G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
            EXPECT_THROW(G->SubGroup(2), EAbort);
            G->OnCellsChanged = nullptr;
            EXPECT_TRUE(G->SubGroupColumns().empty());
        } else {
            G->SubGroup(2);
            Whole("sub-grouped");
            G->SubUnGroup(2);
        }
        Whole("no sub-group");
        EXPECT_EQ(AllCells(G), Before);
        G->Free();
    }
}

// Undo and redo of a change in the grouped column while grouped reach the row's own cell: it is
// undone once, counted once, and UnGroup brings the undone value back.
TEST_F(GroupingTest, UndoWhileGroupedReachesTheGroupedColumn)
{
    G = NumberedGrid(Form);
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    U->RegisterChange(2, 5, G->Cells(2, 5), "x");
    G->SetCells(2, 5, "x");
    U->RegisterChange(3, 6, G->Cells(3, 6), "y");
    G->SetCells(3, 6, "y");
    G->Group(2);
    U->Undo(); // the change of column 3
    U->Undo(); // the change of the grouped column
    EXPECT_FALSE(U->CanUndo());
    G->UnGroup();
    EXPECT_EQ(G->Cells(2, 5), "205");
    EXPECT_EQ(G->Cells(3, 6), "306");
    G->Group(2);
    U->Redo();
    G->UnGroup();
    EXPECT_EQ(G->Cells(2, 5), "x");
    EXPECT_EQ(G->Cells(3, 6), "306");
}

// Group merges the cells of the header and summary rows it makes, never those of a data row the
// program put a node on: after UnGroup (also one a listener cancelled, which groups again) every
// cell of that row is its own, and a column moved later brings no other cell's text into it.
TEST_F(GroupingTest, NodeOnADataRowKeepsItsCellsUnmerged)
{
    for (const bool CancelUnGroup : {false, true})
        for (const bool NodeBefore : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (NodeBefore ? "node before Group" : "node while grouped")
                                              << (CancelUnGroup ? ", an UnGroup cancelled" : ""));
            G = NumberedGrid(Form);
            for (Integer R = 1; R < 10; ++R)
                G->SetCells(2, R, std::to_string(200 + R / 4));
            G->Grouping()->MergeHeader = true;
            G->Grouping()->MergeSummary = true;
            G->Grouping()->Summary = true;
            if (NodeBefore)
                G->AddNode(5, 1);
            G->Group(2);
            if (!NodeBefore)
                G->AddNode(RowOf(G, 5), 1);
            if (CancelUnGroup) {
                G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
                EXPECT_THROW(G->UnGroup(), EAbort);
                G->OnCellsChanged = nullptr;
            }
            G->UnGroup();
            const Integer R = G->DisplRowIndex(RowOf(G, 5));
            for (Integer C = 0; C < G->ColCount(); ++C) {
                EXPECT_TRUE(G->IsBaseCell(C, R)) << "column " << C;
                EXPECT_EQ(G->BaseCell(C, R).X, C) << "column " << C;
            }
            G->MoveColumn(1, 4);
            EXPECT_EQ(AllCells(G)[static_cast<size_t>(RowOf(G, 5) * 5 + 4)], "105");
            G->Free();
        }
}

// A node the program put on a data row is the program's: UnGroup leaves it on that row whether
// the row is shown, hidden by hand, hidden by a filter or set aside by a smaller row count then,
// and takes away every header node Group made, shown or hidden. Once every row is back, the
// program's node is the grid's only node, with its span, and removing it leaves no node counted.
TEST_F(GroupingTest, ProgramNodeOnARowHiddenAtUnGroupStaysOnItsRow)
{
    enum TAway { None, ByHand, ByFilter, SetAside };
    for (const TAway Away : {None, ByHand, ByFilter, SetAside})
        for (const bool NodeBefore : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "away " << Away << (NodeBefore ? ", node before Group" : ""));
            G = NumberedGrid(Form);
            for (Integer R = 1; R < 10; ++R)
                G->SetCells(2, R, std::to_string(200 + R / 4));
            const std::vector<std::string> Before = AllCells(G);
            const Integer Rows = G->RowCount();
            if (NodeBefore)
                G->AddNode(5, 2);
            G->Group(2);
            ASSERT_EQ(G->GroupColumn(), 2);
            if (!NodeBefore)
                G->AddNode(RowOf(G, 5), 2);
            ASSERT_TRUE(G->IsNode(G->DisplRowIndex(RowOf(G, 5))));
            switch (Away) {
            case ByHand:
                G->HideRow(RowOf(G, 5));
                break;
            case ByFilter: { // only row 8 shown: the headers of the other groups are hidden too
                TFilterData* F = G->Filter()->Add();
                F->Column = 0;
                F->Condition = "*8*";
                G->ApplyFilter();
                break;
            }
            case SetAside:
                G->SetRowCount(RowOf(G, 5));
                break;
            case None:
                break;
            }
            G->UnGroup();
            ASSERT_EQ(G->GroupColumn(), -1);
            G->RemoveAllFilters();
            G->UnHideRowsAll();
            if (Away == SetAside)
                G->SetRowCount(Rows);
            G->ExpandAll();
            EXPECT_EQ(AllCells(G), Before);
            std::vector<std::string> Nodes;
            for (Integer R = 0; R < G->RowCount(); ++R)
                if (G->IsNode(R) || G->IsSummary(R))
                    Nodes.push_back(G->Cells(0, R) +
                                    (G->IsNode(R) ? "+" + std::to_string(G->GetNodeSpan(R)) : " summary"));
            EXPECT_EQ(Nodes, std::vector<std::string>{"5+2"});
            G->RemoveNode(RowOf(G, 5));
            EXPECT_FALSE(G->HasNodes());
            G->Free();
        }
}

// An UnGroup a listener cancels leaves the rows Group made exactly where they stood, hidden where
// they were hidden, also after a row moved inside its group and a header hidden by hand.
TEST_F(GroupingTest, CancelledUnGroupKeepsTheRowsGroupMadeInPlace)
{
    for (const bool Summary : {false, true}) {
        SCOPED_TRACE(Summary ? "with summaries" : "headers only");
        G = NumberedGrid(Form);
        for (Integer R = 1; R < 10; ++R)
            G->SetCells(2, R, std::to_string(200 + R / 4));
        G->Grouping()->Summary = Summary;
        G->Group(2);
        // The first data row of the second group moves to its last place, a header is hidden.
        G->MoveRow(G->DisplRowIndex(RowOf(G, 4)), G->DisplRowIndex(RowOf(G, 7)));
        G->HideRow(RowOf(G, 8) - 1);
        const std::vector<std::string> Before = AllCells(G);
        const std::vector<bool> Hidden = HiddenRows(G);
        const Integer Rows = G->RowCount();
        G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
        EXPECT_THROW(G->UnGroup(), EAbort);
        G->OnCellsChanged = nullptr;
        EXPECT_EQ(G->GroupColumn(), 2);
        EXPECT_EQ(AllCells(G), Before);
        EXPECT_EQ(HiddenRows(G), Hidden);
        EXPECT_EQ(G->RowCount(), Rows);
        G->Free();
    }
}

// A listener cancelling UnGroup after the program changed the grouped grid (a header row hidden or
// removed, a row moved inside its group, a filter, the header column moved) leaves the grid as
// it was before the call: the same rows, cells and hidden rows, still grouped.
TEST_F(GroupingTest, CancelledUnGroupAfterChangesWhileGroupedLeavesTheGridAsItWas)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> While;
    };
    const Case Cases[] = {
        {"a data row hidden", [](TDidAririzEvar* G) { G->HideRow(RowOf(G, 5)); }},
        {"a header row hidden", [](TDidAririzEvar* G) { G->HideRow(1); }},
        {"a row inserted",
         [](TDidAririzEvar* G) {
             G->InsertRows(3, 1);
             G->SetCells(1, 3, "new");
         }},
        {"a header row removed", [](TDidAririzEvar* G) { G->RemoveRows(1, 1); }},
        {"a data row moved inside its group", [](TDidAririzEvar* G) { G->MoveRow(2, 4); }},
        {"filtered",
         [](TDidAririzEvar* G) {
             TFilterData* F = G->Filter()->Add();
             F->Column = 0;
             F->Condition = "*5*";
             G->ApplyFilter();
         }},
        {"the header column moved", [](TDidAririzEvar* G) { G->MoveColumn(1, 3); }},
        {"a column removed", [](TDidAririzEvar* G) { G->RemoveCols(3, 1); }},
        {"a node on a data row", [](TDidAririzEvar* G) { G->AddNode(RowOf(G, 3), 2); }},
    };
    for (const Case& K : Cases)
        for (const bool Summary : {false, true}) {
            SCOPED_TRACE(::testing::Message() << K.Name << (Summary ? " / summary" : ""));
            G = NumberedGrid(Form);
            for (Integer R = 1; R < 10; ++R) {
                G->SetCells(2, R, std::to_string(200 + R / 4));
                G->SetCells(3, R, std::to_string(300 + R / 2));
            }
            G->Grouping()->Summary = Summary;
            G->Group(2);
            K.While(G);
            const std::vector<std::string> Before = AllCells(G);
            const std::vector<bool> Hidden = HiddenRows(G);
            const Integer Cols = G->ColCount(), Rows = G->RowCount();
            G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
            EXPECT_THROW(G->UnGroup(), EAbort);
            G->OnCellsChanged = nullptr;
            EXPECT_EQ(G->GroupColumn(), 2);
            EXPECT_EQ(G->ColCount(), Cols);
            EXPECT_EQ(G->RowCount(), Rows);
            EXPECT_EQ(AllCells(G), Before);
            EXPECT_EQ(HiddenRows(G), Hidden);
            G->Free();
        }
}

// A filter that leaves no data row shown while grouped: UnGroup still gives the grouped column
// its title in the fixed row (and every data cell), whatever column is grouped.
TEST_F(GroupingTest, UnGroupUnderAFilterShowingNoRowKeepsTheColumnTitle)
{
    for (Integer Col : {2, 4})
        for (const char* Cond : {"*5*", "*x*"})
            for (bool Summary : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "column " << Col << ", filter " << Cond << (Summary ? ", summary" : ""));
                G = NumberedGrid(Form);
                for (Integer R = 1; R < 10; ++R)
                    G->SetCells(Col, R, std::to_string(Col * 100 + R / 4));
                G->Grouping()->Summary = Summary;
                const std::vector<std::string> Before = AllCells(G);
                G->Group(Col);
                TFilterData* F = G->Filter()->Add();
                F->Column = 0;
                F->Condition = Cond;
                G->ApplyFilter();
                G->UnGroup();
                G->Filter()->Clear();
                G->ApplyFilter();
                G->UnHideRowsAll();
                EXPECT_EQ(AllCells(G), Before);
                G->Free();
            }
}

// A listener cancelling SubUnGroup, or UnGroup of a sub-grouped grid, after the program changed
// the grid (a row hidden, inserted or moved, a filter, a column moved or hidden) leaves the grid as
// it was before the call: the same sub-groups, rows, cells and hidden rows.
TEST_F(GroupingTest, CancelledSubUnGroupAfterChangesLeavesTheGridAsItWas)
{
    struct Change {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Change Changes[] = {
        {"no change", [](TDidAririzEvar*) {}},
        {"a data row hidden", [](TDidAririzEvar* G) { G->HideRow(RowOf(G, 5)); }},
        {"a row inserted",
         [](TDidAririzEvar* G) {
             G->InsertRows(3, 1);
             G->SetCells(1, 3, "new");
         }},
        {"a data row moved inside its sub-group", [](TDidAririzEvar* G) { G->MoveRow(6, 5); }},
        {"filtered",
         [](TDidAririzEvar* G) {
             TFilterData* F = G->Filter()->Add();
             F->Column = 0;
             F->Condition = "*5*";
             G->ApplyFilter();
         }},
        {"a column moved", [](TDidAririzEvar* G) { G->MoveColumn(3, 1); }},
        {"a column hidden", [](TDidAririzEvar* G) { G->HideColumn(1); }},
        {"a node on a data row", [](TDidAririzEvar* G) { G->AddNode(RowOf(G, 3), 2); }},
        {"sorted", [](TDidAririzEvar* G) { G->Sort(2, sdDescending); }},
        {"contracted", [](TDidAririzEvar* G) { G->ContractNode(1); }},
    };
    struct Call {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Call Calls[] = {
        {"SubUnGroup", [](TDidAririzEvar* G) { G->SubUnGroup(G->SubGroupColumns().front()); }},
        {"UnGroup sub-grouped", [](TDidAririzEvar* G) { G->UnGroup(); }},
    };
    for (const Call& C : Calls)
        for (const Change& K : Changes)
            for (const bool Summary : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << C.Name << " after " << K.Name << (Summary ? " / summary" : ""));
                G = NumberedGrid(Form);
                for (Integer R = 1; R < 10; ++R) {
                    G->SetCells(2, R, std::to_string(200 + R / 4));
                    G->SetCells(3, R, std::to_string(300 + R / 2));
                }
                G->Grouping()->Summary = Summary;
                G->Group(2);
                G->SubGroup(2);
                K.Do(G);
                const std::vector<std::string> Before = AllCells(G);
                const std::vector<bool> Hidden = HiddenRows(G);
                const Integer Cols = G->ColCount(), Rows = G->RowCount(), GC = G->GroupColumn();
                const auto Subs = G->SubGroupColumns();
                G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
                EXPECT_THROW(C.Do(G), EAbort);
                G->OnCellsChanged = nullptr;
                EXPECT_EQ(G->GroupColumn(), GC);
                EXPECT_EQ(G->SubGroupColumns(), Subs);
                EXPECT_EQ(G->ColCount(), Cols);
                EXPECT_EQ(G->RowCount(), Rows);
                EXPECT_EQ(AllCells(G), Before);
                EXPECT_EQ(HiddenRows(G), Hidden);
                G->Free();
            }
}

namespace {

// What a cancelled grouping call must leave untouched beyond the texts and hidden rows: per shown
// row its node span or summary mark and the base cell of every cell (merged blocks).
std::vector<std::string> Shape(TDidAririzEvar* G)
{
    std::vector<std::string> V;
    for (Integer R = 0; R < G->RowCount(); ++R) {
        std::string Line = G->IsNode(R)      ? "N" + std::to_string(G->GetNodeSpan(R))
                           : G->IsSummary(R) ? "S"
                                             : "-";
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const TPoint B = G->BaseCell(C, R);
            Line += " " + std::to_string(B.X) + "," + std::to_string(B.Y);
        }
        V.push_back(Line);
    }
    return V;
}

} // namespace

// A listener that cancels at its first or its second notice, during any of the four grouping calls
// on a grid sub-grouped and changed since, leaves every cell, hidden row, node, summary and merged
// block as before the call; a call it lets through is whole (grouped or not, never half-way).
TEST_F(GroupingTest, CancelAtAnyNoticeOfAGroupingCallLeavesTheGridAsItWas)
{
    struct Step {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Step Changes[] = {
        {"no change", [](TDidAririzEvar*) {}},
        {"a data row hidden", [](TDidAririzEvar* G) { G->HideRow(RowOf(G, 5)); }},
        {"a row inserted", [](TDidAririzEvar* G) { G->InsertRows(3, 1); }},
        {"a data row moved inside its sub-group", [](TDidAririzEvar* G) { G->MoveRow(6, 5); }},
        {"filtered",
         [](TDidAririzEvar* G) {
             TFilterData* F = G->Filter()->Add();
             F->Column = 0;
             F->Condition = "*5*";
             G->ApplyFilter();
         }},
        {"a column moved", [](TDidAririzEvar* G) { G->MoveColumn(3, 1); }},
        {"a merged block", [](TDidAririzEvar* G) { G->MergeCells(3, 3, 1, 2); }},
        {"contracted", [](TDidAririzEvar* G) { G->ContractNode(1); }},
    };
    // Grouping anew takes the grouping in force away first: a cancel at a second notice counts too.
    const std::pair<Step, Integer> Calls[] = {
        {{"Group by another column", [](TDidAririzEvar* G) { G->Group(3); }}, 2},
        {{"SubGroup", [](TDidAririzEvar* G) { G->SubGroup(3); }}, 1},
        {{"SubUnGroup", [](TDidAririzEvar* G) { G->SubUnGroup(G->SubGroupColumns().front()); }}, 1},
        {{"UnGroup", [](TDidAririzEvar* G) { G->UnGroup(); }}, 1},
    };
    for (const auto& [C, Notices] : Calls)
        for (const Step& K : Changes)
            for (Integer At = 1; At <= Notices; ++At) {
                SCOPED_TRACE(::testing::Message()
                             << C.Name << " after " << K.Name << ", cancelled at notice " << At);
                G = NumberedGrid(Form);
                for (Integer R = 1; R < 10; ++R) {
                    G->SetCells(2, R, std::to_string(200 + R / 4));
                    G->SetCells(3, R, std::to_string(300 + R / 2));
                }
                G->Grouping()->Summary = true;
                G->Grouping()->MergeHeader = true;
                G->Group(2);
                G->SubGroup(2);
                K.Do(G);
                const std::vector<std::string> Cells = AllCells(G), Look = Shape(G);
                const std::vector<bool> Hidden = HiddenRows(G);
                const Integer GC = G->GroupColumn();
                const auto Subs = G->SubGroupColumns();
                Integer Seen = 0;
                G->OnCellsChanged = [&Seen, At](TObject*, const TRect&) {
                    if (++Seen == At)
                        Abort();
                };
                bool Cancelled = false;
                try {
                    C.Do(G);
                } catch (const EAbort&) {
                    Cancelled = true;
                }
                G->OnCellsChanged = nullptr;
                EXPECT_EQ(G->UpdateLockCount(), 0);
                if (Cancelled) {
                    EXPECT_EQ(G->GroupColumn(), GC);
                    EXPECT_EQ(G->SubGroupColumns(), Subs);
                    EXPECT_EQ(AllCells(G), Cells);
                    EXPECT_EQ(HiddenRows(G), Hidden);
                    EXPECT_EQ(Shape(G), Look);
                }
                G->Free();
            }
}

// A listener that makes a grouping call itself while it is told of one (before that one changes
// anything) is not told of its own call without end, and the outer call then does what is left:
// ungrouped in the end, the grid has every cell back where it was.
TEST_F(GroupingTest, GroupingCallFromTheListenerIsNotToldAgain)
{
    struct Step {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Step Calls[] = {
        {"UnGroup", [](TDidAririzEvar* G) { G->UnGroup(); }},
        {"SubUnGroup", [](TDidAririzEvar* G) { G->SubUnGroup(G->SubGroupColumns().front()); }},
        {"Group by another column", [](TDidAririzEvar* G) { G->Group(3); }},
    };
    const Step Inner[] = {
        {"UnGroup", [](TDidAririzEvar* G) { G->UnGroup(); }},
        {"SubUnGroup",
         [](TDidAririzEvar* G) {
             if (!G->SubGroupColumns().empty())
                 G->SubUnGroup(G->SubGroupColumns().front());
         }},
    };
    for (const Step& C : Calls)
        for (const Step& I : Inner) {
            SCOPED_TRACE(::testing::Message() << C.Name << ", the listener calling " << I.Name);
            G = NumberedGrid(Form);
            for (Integer R = 1; R < 10; ++R) {
                G->SetCells(2, R, std::to_string(200 + R / 4));
                G->SetCells(3, R, std::to_string(300 + R / 2));
            }
            const std::vector<std::string> Before = AllCells(G);
            G->Group(2);
            G->SubGroup(2);
            Integer Told = 0;
            G->OnCellsChanged = [&Told, &I](TObject* Sender, const TRect&) {
                if (++Told < 50)
                    I.Do(static_cast<TDidAririzEvar*>(Sender));
            };
            C.Do(G);
            G->OnCellsChanged = nullptr;
            EXPECT_LT(Told, 50);
            if (G->GroupColumn() != -1)
                G->UnGroup();
            EXPECT_EQ(G->ColCount(), 5);
            EXPECT_EQ(G->RowCount(), 10);
            EXPECT_FALSE(G->HasNodes());
            EXPECT_EQ(AllCells(G), Before);
            G->Free();
        }
}

// Merged header and summary rows of groups and sub-groups with hidden columns before, inside and
// after their span: each row's block starts at the shown column holding its text and reaches the
// grid's last column, hidden columns inside it included, so every shown cell right of that column
// is covered while hidden and once shown again; ungrouped, every cell is back and nothing merged.
TEST_F(GroupingTest, MergedGroupRowsWithHiddenColumnsCoverTheirSpan)
{
    struct Case {
        const char* Name;
        std::vector<Integer> Hidden; // real columns hidden before grouping
    };
    // Grouped by real column 2, then sub-grouped by real column 4.
    const Case Cases[] = {
        {"none", {}},
        {"before both spans", {1}},
        {"between the grouped and the sub-grouped column", {3}},
        {"between the sub-grouped column and its headers", {5}},
        {"inside both spans", {6}},
        {"the last column", {7}},
        {"before, between, inside and last", {1, 3, 5, 7}},
    };
    // Real columns holding the texts of the group rows and of the sub-group headers.
    Integer GroupText = -1, SubText = -1;
    auto CheckBlocks = [&](bool SubGrouped, const char* When) {
        SCOPED_TRACE(When);
        Integer Made = 0;
        for (Integer R = G->FixedRows(); R < G->RowCount(); ++R) {
            const bool Summary = G->IsSummary(R);
            if (!Summary && !G->IsNode(R))
                continue;
            ++Made;
            const Integer Text = Summary || G->GetNodeLevel(R) == 1 ? GroupText : SubText;
            const Integer From = G->DisplColIndex(Text);
            for (Integer C = 1; C < G->ColCount(); ++C) {
                const TGridRect B = G->ShownBlock(C, R);
                const bool In = C >= From;
                EXPECT_EQ(B.Left, In ? From : C) << "row " << R << " column " << C;
                EXPECT_EQ(B.Right, In ? G->ColCount() - 1 : C) << "row " << R << " column " << C;
                EXPECT_EQ(B.Top, R);
                EXPECT_EQ(B.Bottom, R);
            }
            if (!Summary)
                EXPECT_FALSE(G->Cells(Text, R).empty()) << "row " << R;
            EXPECT_EQ(G->GetColors(Text, R), Summary ? 0x0000FFu : 0x00FF00u) << "row " << R;
        }
        EXPECT_EQ(Made, SubGrouped ? 11 : 6);
    };
    for (const Case& K : Cases)
        for (const bool ShowFirst : {false, true}) {
            SCOPED_TRACE(::testing::Message() << K.Name << (ShowFirst ? ", shown before UnGroup" : ""));
            G = gridtest::NewShownGrid(Form, 8, 10);
            G->SetFixedRows(1);
            G->SortSettings()->AutoSortForGrouping = false;
            for (Integer R = 0; R < 10; ++R)
                for (Integer C = 0; C < 8; ++C)
                    G->SetCells(C, R,
                                std::to_string(C * 100 + (R == 0   ? 0
                                                          : C == 2 ? R / 4
                                                          : C == 4 ? R / 2
                                                                   : R)));
            const std::vector<std::string> Before = AllCells(G);
            TGrouping* Look = G->Grouping();
            Look->Summary = true;
            Look->MergeHeader = true;
            Look->MergeSummary = true;
            Look->HeaderColor = 0x00FF00;
            Look->SummaryColor = 0x0000FF;
            for (Integer C : K.Hidden)
                G->HideColumn(C);
            G->Group(G->DisplColIndex(2));
            ASSERT_NE(G->GroupColumn(), -1);
            GroupText = G->RealColIndex(1);
            CheckBlocks(false, "grouped");
            // The grouped column is out: real column 4 is real column 3 now.
            G->SubGroup(G->DisplColIndex(3));
            ASSERT_EQ(G->SubGroupColumns().size(), 1u);
            SubText = G->RealColIndex(G->DisplColIndex(3) + 1);
            CheckBlocks(true, "sub-grouped");
            if (ShowFirst) {
                G->UnHideColumnsAll();
                CheckBlocks(true, "every column shown");
            }
            G->UnGroup();
            G->UnHideColumnsAll();
            EXPECT_EQ(G->ColCount(), 8);
            EXPECT_EQ(G->RowCount(), 10);
            EXPECT_EQ(AllCells(G), Before);
            for (Integer R = 0; R < G->RowCount(); ++R)
                for (Integer C = 0; C < G->ColCount(); ++C)
                    EXPECT_FALSE(G->IsMergedCell(C, R)) << "row " << R << " column " << C;
            G->Free();
        }
}
