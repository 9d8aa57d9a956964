// The program's node calls on the rows of a grouped grid: whatever rows they open, UnGroup
// removes exactly the group headers Group made and gives every data row its own value back.

#include "RudUvud/tests/GroupedGridFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

class GroupedNodeCallsTest : public gridtest::GroupedGridFixture {};

} // namespace

// A row opened by InsertChildRow at a group header (Position 0: above it) is a data row of the
// grid: the header stays a header, and UnGroup takes it away with the others.
TEST_F(GroupedNodeCallsTest, ChildRowOpenedAboveAGroupHeaderLeavesTheGroupItsValue)
{
    for (const char* Group : {"A", "B"}) {
        SCOPED_TRACE(std::string("above the header of ") + Group);
        TDidAririzEvar* G = GroupedIdGrid(4, 6);
        Integer Header = -1;
        for (Integer R = 1; R < G->RowCount(); ++R)
            if (G->IsNode(R) && G->Cells(1, R) == Group)
                Header = R;
        ASSERT_GT(Header, 0);
        G->InsertChildRow(G->RealRowIndex(Header), 0);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        // The six data rows and the one opened; no header left.
        EXPECT_EQ(G->RowCount(), 1 + 6 + 1);
        int Rows = 0;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Id = G->Cells(1, R);
            EXPECT_FALSE(G->IsNode(R)) << "row " << R;
            if (Id.empty())
                continue;
            ++Rows;
            EXPECT_EQ(G->Cells(2, R), Value[Id]) << "row " << Id;
        }
        EXPECT_EQ(Rows, 6);
        G->Free();
    }
}

// The same above a sub-group's header: SubUnGroup takes that header away, not the row opened,
// and the sub-group's rows get their own values of the sub-grouped column back.
TEST_F(GroupedNodeCallsTest, ChildRowOpenedAboveASubGroupHeaderLeavesTheSubGroupItsValue)
{
    TDidAririzEvar* G = IdGrid(5, 6, true);
    G->SortSettings()->AutoSortForGrouping = true;
    G->Group(2);
    G->SubGroup(2); // column 3, now shown at 2
    // Row 1 is A's header, row 2 the header of its sub-group "x" (its text in column 3), row 3
    // its row r3.
    ASSERT_TRUE(G->IsNode(2));
    ASSERT_EQ(G->Cells(3, 2), "x");
    ASSERT_EQ(G->Cells(1, 3), "r3");
    G->InsertChildRow(G->RealRowIndex(2), 0);
    G->SubUnGroup(2);
    EXPECT_TRUE(G->SubGroupColumns().empty());
    for (Integer R = 1; R < G->RowCount(); ++R) {
        const std::string Id = G->Cells(1, R);
        if (Id.size() > 1 && Id[0] == 'r')
            EXPECT_EQ(G->Cells(2, R), std::stoi(Id.substr(1)) % 2 ? "x" : "y") << "row " << Id;
        else
            EXPECT_EQ(G->Cells(2, R) + G->Cells(3, R), "")
                << "display row " << R << " is a sub-group header left behind";
    }
    G->UnGroup();
    EXPECT_EQ(G->RowCount(), 1 + 6 + 1);
    G->Free();
}

// Rows opened on a grouped grid by the row service InsertRowsEx, at a group header or among the
// data rows, are rows of the grid like those InsertRows opens: UnGroup keeps every data row with
// its own value and leaves no header behind.
TEST_F(GroupedNodeCallsTest, RowsOpenedByInsertRowsExKeepEveryRowAtUnGroup)
{
    for (Integer At : {1, 2}) {
        SCOPED_TRACE("at display row " + std::to_string(At));
        TDidAririzEvar* G = GroupedIdGrid(4, 6);
        ASSERT_TRUE(G->IsNode(1));
        G->InsertRowsEx(At, 1);
        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        EXPECT_EQ(ValuesById(G), Value);
        G->Free();
    }
}

// Every public call that opens or removes a row, on a data row of a grouped grid, keeps the
// groups: each group's node covers its own rows (contracted, only the headers show) and UnGroup
// gives every row left its own value and leaves no header.
TEST_F(GroupedNodeCallsTest, RowCallsKeepEveryGroupOnItsOwnRows)
{
    struct Case {
        const char* Name;
        Integer Delta;
        std::function<void(TDidAririzEvar*, Integer)> Call;
    };
    const Case Cases[] = {
        {"InsertRows", 1, [](TDidAririzEvar* G, Integer D) { G->InsertRows(D, 1); }},
        {"InsertRowsEx", 1, [](TDidAririzEvar* G, Integer D) { G->InsertRowsEx(D, 1); }},
        {"InsertNormalRow", 1, [](TDidAririzEvar* G, Integer D) { G->InsertNormalRow(G->RealRowIndex(D)); }},
        {"InsertChildRow", 1, [](TDidAririzEvar* G, Integer D) { G->InsertChildRow(G->RealRowIndex(D), 0); }},
        {"RemoveRows", -1, [](TDidAririzEvar* G, Integer D) { G->RemoveRows(D, 1); }},
        {"RemoveRowsEx", -1, [](TDidAririzEvar* G, Integer D) { G->RemoveRowsEx(D, 1); }},
        {"IRemoveRows", -1, [](TDidAririzEvar* G, Integer D) { G->IRemoveRows(D, 1); }},
        {"RemoveRowsInternal", -1, [](TDidAririzEvar* G, Integer D) { G->RemoveRowsInternal(D, 1); }},
        {"RemoveNormalRow", -1, [](TDidAririzEvar* G, Integer D) { G->RemoveNormalRow(G->RealRowIndex(D)); }},
        {"RemoveChildRow", -1, [](TDidAririzEvar* G, Integer D) { G->RemoveChildRow(G->RealRowIndex(D)); }},
    };
    for (const Case& K : Cases)
        // Grouped: A r3 r6 | B r1 r4 | C r2 r5. At the first row of group B, and the last of A.
        for (Integer D : {5, 3}) {
            SCOPED_TRACE(std::string(K.Name) + " at display row " + std::to_string(D));
            TDidAririzEvar* G = GroupedIdGrid(4, 6);
            ASSERT_EQ(G->RowCount(), 1 + 3 + 6);
            ASSERT_FALSE(G->IsNode(D));
            const std::string Id = G->Cells(1, D);
            K.Call(G, D);
            if (K.Delta < 0)
                Value.erase(Id);
            G->ContractAll();
            EXPECT_EQ(G->RowCount(), 1 + 3) << "contracted, the headers alone show";
            for (Integer R = 1; R < G->RowCount(); ++R)
                EXPECT_TRUE(G->IsNode(R)) << "display row " << R;
            G->ExpandAll();
            EXPECT_EQ(G->RowCount(), 1 + 3 + 6 + K.Delta);
            G->UnGroup();
            ASSERT_EQ(G->GroupColumn(), -1);
            EXPECT_EQ(G->RowCount(), 1 + 6 + K.Delta);
            EXPECT_EQ(ValuesById(G), Value);
            G->Free();
        }
}

// A node the program adds on a sub-group's header takes the place of the header's node, as one
// added on a group's header does: the row stays the sub-group's header, and SubUnGroup and
// UnGroup (or UnGroup alone) take exactly the rows grouping made away, every data row with its
// own values back.
TEST_F(GroupedNodeCallsTest, NodeAddedOnASubGroupHeaderKeepsTheGroupingSound)
{
    for (const bool Sub : {true, false})
        for (const Integer Span : {1, 2, 4}) {
            SCOPED_TRACE(std::string(Sub ? "SubUnGroup and UnGroup" : "UnGroup") + ", node of " +
                         std::to_string(Span));
            TDidAririzEvar* G = IdGrid(5, 6, true);
            const std::string Before = AllCells(G);
            G->SortSettings()->AutoSortForGrouping = true;
            G->Group(2);
            G->SubGroup(2); // column 3, now shown at 2
            // Row 1 is A's header, row 2 the header of its sub-group "x" (its text in column 3).
            ASSERT_TRUE(G->IsNode(2));
            ASSERT_EQ(G->Cells(3, 2), "x");
            G->AddNode(G->RealRowIndex(2), Span);
            G->ContractAll();
            G->ExpandAll();
            if (Sub) {
                G->SubUnGroup(2);
                EXPECT_TRUE(G->SubGroupColumns().empty());
            }
            G->UnGroup();
            ASSERT_EQ(G->GroupColumn(), -1);
            EXPECT_EQ(G->RowCount(), 1 + 6);
            // Every row holds its own cells (in the order the grouping sort left them): by the id
            // in column 1, each row's line of cells.
            auto Rows = [](const std::string& Cells) {
                std::map<std::string, std::string> M;
                size_t At = 0;
                while (At < Cells.size()) {
                    const size_t End = Cells.find('\n', At);
                    const std::string Line = Cells.substr(At, End - At);
                    const size_t Id = Line.find('|') + 1;
                    M[Line.substr(Id, Line.find('|', Id) - Id)] = Line;
                    At = End + 1;
                }
                return M;
            };
            EXPECT_EQ(Rows(AllCells(G)), Rows(Before));
            for (Integer R = 0; R < G->RowCount(); ++R)
                EXPECT_FALSE(G->IsNode(R)) << "a node left on display row " << R;
            G->Free();
        }
}

// A filter before grouping hides one group whole (its header with it), one while grouped the
// header of the group after it alone: that group's first row is the first shown one after the
// fixed rows, or after the rows of the group before. A sub-group header SubGroup opens above it,
// and a row InsertChildRow opens above it, stand right above it in its own group: every row's
// node level counts the nodes covering it.
TEST_F(GroupedNodeCallsTest, RowsOpenedAboveARowAfterAGroupHiddenWholeStayInItsGroup)
{
    // Grouped: A r3 r6 | B r1 r4 | C r2 r5; sub-groups by column 3: x for r1, r3, r5.
    const struct {
        const char* Name;
        const char* Keep;    // the rows a filter keeps (the headers to come too)
        const char* Headers; // the rows a second one keeps while grouped: every data row, one header
        const char* Header;  // the header that filter hides, its group's rows shown
    } Places[] = {{"after the fixed rows", "r1|r4|r2|r5|A|B|C", "r*|C", "B"},
                  {"after the rows of another group", "r3|r6|r2|r5|A|B|C", "r*|A", "C"}};
    const struct {
        const char* Name;
        std::function<void(TDidAririzEvar*, Integer)> Call;
    } Calls[] = {
        {"SubGroup", [](TDidAririzEvar* G, Integer) { G->SubGroup(2); }},
        {"InsertChildRow", [](TDidAririzEvar* G, Integer D) { G->InsertChildRow(G->RealRowIndex(D), 0); }}};
    // The column-0 record of a real row, shown or hidden.
    auto Record = [](TDidAririzEvar* G, Integer R) -> const TCellProperties* {
        TObject* O = nullptr;
        if (!G->IsHiddenRow(R))
            O = G->Objects(0, G->DisplRowIndex(R));
        else if (const TGridItem* H = G->HiddenRow(R); H && !H->Items.empty())
            O = H->Items[0].Object;
        return dynamic_cast<const TCellProperties*>(O);
    };
    for (const auto& P : Places)
        for (const auto& K : Calls) {
            SCOPED_TRACE(std::string(K.Name) + " " + P.Name);
            TDidAririzEvar* G = IdGrid(5, 6, true);
            auto Filter = [G](const char* Condition) {
                TFilterData* F = G->Filter()->Add();
                F->Column = 1;
                F->Condition = Condition;
                G->ApplyFilter();
            };
            Filter(P.Keep);
            G->SortSettings()->AutoSortForGrouping = true;
            G->Group(2);
            Filter(P.Headers);
            ASSERT_EQ(G->RowCount(), 1 + 2 + 3) << ShownCells(G);
            // The first row of the group whose header the filter hides, shown right after the
            // fixed rows or after the last shown row of the group before.
            Integer Header = 1;
            while (Header < G->TotalRowCount() && G->GetCellsEx(1, Header) != P.Header)
                ++Header;
            ASSERT_TRUE(Header + 1 < G->TotalRowCount() && G->IsHiddenRow(Header));
            const std::string Id = G->GetCellsEx(1, Header + 1);
            const Integer D = G->DisplRowIndex(Header + 1);
            ASSERT_FALSE(G->IsHiddenRow(Header + 1));
            ASSERT_FALSE(G->IsNode(D - 1)) << ShownCells(G);
            const Integer Total = G->TotalRowCount();
            K.Call(G, D);
            ASSERT_GT(G->TotalRowCount(), Total);
            Integer First = 1;
            while (First < G->TotalRowCount() && G->GetCellsEx(1, First) != Id)
                ++First;
            ASSERT_LT(First, G->TotalRowCount());
            EXPECT_EQ(G->GetCellsEx(1, First - 1), "") << "a row opened right above " << Id;
            EXPECT_FALSE(G->IsHiddenRow(First - 1));
            std::vector<Integer> Covering(static_cast<size_t>(G->TotalRowCount()), 0);
            for (Integer R = 1; R < G->TotalRowCount(); ++R) {
                const TCellProperties* CP = Record(G, R);
                const auto* N = CP ? dynamic_cast<const TCellGraphic*>(CP->GraphicObject()) : nullptr;
                if (N && N->CellType == ctNode)
                    for (Integer J = R; J < R + N->CellIndex && J < G->TotalRowCount(); ++J)
                        ++Covering[static_cast<size_t>(J)];
            }
            for (Integer R = 1; R < G->TotalRowCount(); ++R) {
                const TCellProperties* CP = Record(G, R);
                EXPECT_EQ(CP ? CP->NodeLevel() : 0, Covering[static_cast<size_t>(R)])
                    << "real row " << R << " '" << G->GetCellsEx(1, R) << "'";
            }
            G->Free();
        }
}
