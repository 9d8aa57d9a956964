// Grouping that sorts first, with rows hidden: every hidden row joins the group of its value among
// the rows the sort ordered with it, and a value only hidden rows hold makes its group where the
// sort puts that value. Grids are drawn at random over the options that change where the rows go:
// texts or numbers, blanks, the direction, the program's own comparison, blanks placed apart, rows
// hidden by hand or by a filter, the program's nodes (expanded or contracted; the rows of each are
// sorted among themselves), a merged block beside the grouped column over shown rows or over rows
// hidden under it, summaries, and a footer row (a fixed footer, or the floating footer's last row).
// The footer row stays the last row, out of every group, and keeps its cells.
// After Group, in each run of rows the sort ordered (but one a block of more than one row
// reaches, which keeps its rows), no value makes two groups and the groups follow the sort's
// order; after UnGroup every row holds its own cells again, and every block covers the cells of
// the same rows as on a twin grid sorted the same way and never grouped.
//
// GROUPING_PLACES_SEEDS=<n> runs more grids than the CI's.

#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct TPlan {
    Integer Rows = 0;
    bool Numbers = false, Descending = false, Custom = false, IgnoreBlanks = false, BlanksFirst = false;
    bool Summary = false, Filter = false;
    std::vector<std::string> Values; // the grouped column by data row (1-based: [R - 1])
    std::set<Integer> Hidden;        // data rows hidden
    struct TNode {
        Integer Row, Span;
        bool Contracted;
    };
    std::vector<TNode> Nodes;
    // 0 none, 1 a block of two shown rows beside the grouped column, 2 a block of MergeSpan rows
    // there with rows of it hidden (its first one too)
    Integer Merge = 0;
    Integer MergeRow = 0, MergeSpan = 2;
    Integer Footer = 0; // 0 none, 1 a fixed footer row, 2 the floating footer's last row

    std::string Name() const
    {
        std::string S = std::to_string(Rows) + " rows" + (Numbers ? " numbers" : " texts") +
                        (Descending ? " descending" : "") + (Custom ? " custom" : "") +
                        (IgnoreBlanks ? (BlanksFirst ? " blanks first" : " blanks last") : "") +
                        (Summary ? " summary" : "") + (Filter ? " filter" : " hidden by hand") + " values";
        for (const std::string& V : Values)
            S += " '" + V + "'";
        S += " hidden";
        for (Integer R : Hidden)
            S += " " + std::to_string(R);
        for (const TNode& N : Nodes)
            S += " node " + std::to_string(N.Row) + "+" + std::to_string(N.Span) + (N.Contracted ? "c" : "");
        if (Merge)
            S += " block beside at " + std::to_string(MergeRow) + "+" + std::to_string(MergeSpan) +
                 (Merge == 2 ? " over hidden rows" : "");
        if (Footer)
            S += Footer == 1 ? " fixed footer" : " floating footer row";
        return S;
    }

    static TPlan Draw(unsigned Seed)
    {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        TPlan P;
        P.Rows = 5 + Pick(12);
        P.Numbers = Pick(2);
        P.Descending = Pick(2);
        P.Custom = !P.Numbers && Pick(4) == 0;
        P.IgnoreBlanks = Pick(4) == 0;
        P.BlanksFirst = Pick(2);
        P.Summary = Pick(2);
        P.Filter = Pick(3) == 0;
        P.Footer = Pick(3);
        static const char* Texts[] = {"b", "aa", "c", "ab", "d", "ba", "e"};
        static const char* Numbers[] = {"9", "10", "2", "31", "4", "100", "7"};
        const Integer Kinds = 3 + Pick(5);
        const bool Blanks = Pick(3) == 0;
        for (Integer R = 0; R < P.Rows; ++R)
            P.Values.push_back(Blanks && Pick(6) == 0 ? "" : (P.Numbers ? Numbers : Texts)[Pick(Kinds)]);
        for (Integer R = 1; R <= P.Rows; ++R)
            if (Pick(3) == 0)
                P.Hidden.insert(R);
        // Nodes of one level, apart: each covers its row and the rows after it.
        if (Pick(3) == 0)
            for (Integer R = 1 + Pick(3); R + 2 <= P.Rows; R += 1 + Pick(3)) {
                const Integer Span = 2 + Pick(5);
                if (R + Span - 1 > P.Rows)
                    break;
                P.Nodes.push_back({R, Span, Pick(5) == 0});
                R += Span - 1;
            }
        if (Pick(3) == 0) {
            P.Merge = 1 + Pick(2);
            P.MergeSpan = P.Merge == 1 ? 2 : 2 + Pick(3);
            P.MergeRow = 1 + Pick(P.Rows - P.MergeSpan + 1);
        }
        // A node's own row stays shown: its rows are the ones looked at. So do the rows of a
        // block of shown rows; a block over hidden rows keeps one row shown at least.
        for (const TNode& N : P.Nodes)
            P.Hidden.erase(N.Row);
        if (P.Merge == 1) {
            P.Hidden.erase(P.MergeRow);
            P.Hidden.erase(P.MergeRow + 1);
        } else if (P.Merge == 2) {
            bool AnyShown = false;
            for (Integer R = P.MergeRow; R < P.MergeRow + P.MergeSpan; ++R)
                AnyShown = AnyShown || !P.Hidden.count(R);
            if (!AnyShown)
                P.Hidden.erase(P.MergeRow + P.MergeSpan - 1);
            else if (AnyShown &&
                     P.Hidden.lower_bound(P.MergeRow) == P.Hidden.lower_bound(P.MergeRow + P.MergeSpan))
                P.Hidden.insert(P.MergeRow + Pick(P.MergeSpan - 1));
        }
        return P;
    }
};

class GroupingHiddenPlacesTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

// How the sort orders two values of the plan's column.
int Order(const TPlan& P, const std::string& A, const std::string& B)
{
    int R = 0;
    if (P.Numbers) {
        const double X = A.empty() ? 0 : std::stod(A), Y = B.empty() ? 0 : std::stod(B);
        R = X < Y ? -1 : X > Y ? 1 : 0;
    } else if (P.Custom) {
        R = A.size() != B.size() ? (A.size() < B.size() ? -1 : 1) : A.compare(B) < 0 ? -1 : A.compare(B) > 0;
    } else {
        R = A.compare(B) < 0 ? -1 : A.compare(B) > 0;
    }
    if (P.Descending)
        R = -R;
    if (P.IgnoreBlanks && A.empty() != B.empty())
        R = A.empty() == P.BlanksFirst ? -1 : 1;
    return R;
}

// Which rows are hidden, by id.
std::set<std::string> HiddenIds(TDidAririzEvar* G)
{
    std::set<std::string> H;
    for (Integer R = 1; R < G->TotalRowCount(); ++R)
        if (G->IsHiddenRow(R))
            H.insert(G->GetCellsEx(0, R));
    return H;
}

// Every cell of a block (real column and row id) with its base cell, every row shown.
std::map<std::pair<Integer, std::string>, std::pair<Integer, std::string>> Cover(TDidAririzEvar* G)
{
    G->ExpandAll();
    G->UnHideRowsAll();
    std::map<std::pair<Integer, std::string>, std::pair<Integer, std::string>> M;
    for (Integer R = 1; R < G->RowCount(); ++R)
        for (Integer C = 1; C < G->ColCount(); ++C)
            if (G->IsMergedCell(C, R)) {
                const TPoint B = G->BaseCell(C, R);
                M[{C, G->GetCellsEx(0, R)}] = {B.X, G->GetCellsEx(0, B.Y)};
            }
    return M;
}

// Each row's own texts by its id, every row shown and every block split (a block shows its base
// cell's text over the others).
std::map<std::string, std::string> OwnTexts(TDidAririzEvar* G)
{
    G->ExpandAll();
    G->UnHideRowsAll();
    for (Integer R = 0; R < G->RowCount(); ++R)
        for (Integer C = 0; C < G->ColCount(); ++C)
            if (G->IsMergedCell(C, R)) {
                const TPoint B = G->BaseCell(C, R);
                G->SplitCells(B.X, B.Y);
            }
    std::map<std::string, std::string> M;
    for (Integer R = 1; R < G->TotalRowCount(); ++R) {
        std::string S;
        for (Integer C = 1; C < G->TotalColCount(); ++C)
            S += G->GetCellsEx(C, R) + "|";
        M[G->GetCellsEx(0, R)] = S;
    }
    return M;
}

TEST_F(GroupingHiddenPlacesTest, HiddenRowsJoinTheGroupOfTheirValueWhereTheSortPutsIt)
{
    const char* Env = std::getenv("GROUPING_PLACES_SEEDS");
    const unsigned Seeds = Env ? static_cast<unsigned>(std::atoi(Env)) : 300;
    for (unsigned Seed = 1; Seed <= Seeds; ++Seed) {
        const TPlan P = TPlan::Draw(Seed);
        SCOPED_TRACE(::testing::Message() << "seed " << Seed << ": " << P.Name());
        // The grid of the plan, hidden rows hidden; the twin is made the same way and never grouped.
        auto Make = [&]() {
            // The footer row after the data rows.
            TDidAririzEvar* G = gridtest::TitledGrid(
                Form, 4, P.Rows + (P.Footer ? 1 : 0), [&](Integer C, Integer R) -> std::string {
                    if (R > P.Rows)
                        return C == 0 ? "foot" : "f" + std::to_string(C);
                    if (C == 0)
                        return "r" + std::to_string(R);
                    if (C == 1)
                        return P.Values[static_cast<size_t>(R - 1)];
                    if (C == 3 && P.Filter && P.Hidden.count(R))
                        return "out";
                    return "c" + std::to_string(C) + "r" + std::to_string(R);
                });
            TSortSettings* S = G->SortSettings();
            S->AutoSortForGrouping = true;
            S->AutoFormat = true;
            S->Direction = P.Descending ? sdDescending : sdAscending;
            S->IgnoreBlanks = P.IgnoreBlanks;
            S->BlankPos = P.BlanksFirst ? blFirst : blLast;
            if (P.Custom) {
                G->OnGetFormat = [](TObject*, Integer, TSortStyle& Style, AnsiString&, AnsiString&) {
                    Style = ssCustom;
                };
                G->OnCustomCompare = [](TObject*, const AnsiString& A, const AnsiString& B, Integer& R) {
                    R = A.size() != B.size() ? (A.size() < B.size() ? -1 : 1) : A.compare(B);
                };
            }
            G->Grouping()->Summary = P.Summary;
            if (P.Footer == 1)
                G->SetFixedFooters(1);
            else if (P.Footer == 2) {
                G->FloatingFooter()->SetFooterStyle(fsFixedLastRow);
                G->FloatingFooter()->SetVisible(true);
            }
            for (const TPlan::TNode& N : P.Nodes) {
                G->AddNode(N.Row, N.Span);
                if (N.Contracted)
                    G->ContractNode(N.Row);
            }
            // The block covers its rows only (no row hidden under a contracted node between).
            bool Shown = P.Merge != 0;
            for (Integer R = P.MergeRow; Shown && R < P.MergeRow + P.MergeSpan; ++R)
                Shown = !G->IsHiddenRow(R);
            // Two columns wide (over the rows to hide, not where column 3 holds the filter's marks).
            if (Shown)
                G->MergeCells(2, G->DisplRowIndex(P.MergeRow), P.Merge == 1 || !P.Filter ? 2 : 1,
                              P.MergeSpan);
            if (P.Filter) {
                // The hidden rows are marked in column 3, filtered out there.
                TFilterData* F = G->Filter()->Add();
                F->Column = 3;
                F->Condition = "!out";
                G->ApplyFilter();
            } else {
                for (auto R = P.Hidden.rbegin(); R != P.Hidden.rend(); ++R)
                    if (!G->IsHiddenRow(*R))
                        G->HideRow(*R);
            }
            return G;
        };
        TDidAririzEvar* G = Make();
        // The run of rows the sort orders with each row (-1: none), by id.
        std::map<std::string, Integer> Run;
        if (P.Nodes.empty())
            for (Integer R = 1; R <= P.Rows; ++R)
                Run["r" + std::to_string(R)] = 0;
        for (size_t K = 0; K < P.Nodes.size(); ++K) {
            const TPlan::TNode& N = P.Nodes[K];
            if (!N.Contracted && N.Span > 2)
                for (Integer R = N.Row + 1; R < N.Row + N.Span; ++R)
                    Run["r" + std::to_string(R)] = static_cast<Integer>(K);
        }
        // A block of more than one row keeps its rows: the hidden rows of a run it reaches stay apart.
        if (P.Merge) {
            std::set<Integer> Held;
            for (Integer R = P.MergeRow; R < P.MergeRow + P.MergeSpan; ++R)
                if (const auto It = Run.find("r" + std::to_string(R)); It != Run.end())
                    Held.insert(It->second);
            for (auto It = Run.begin(); It != Run.end();)
                It = Held.count(It->second) ? Run.erase(It) : std::next(It);
        }
        // The value each row holds for the grouping, by id.
        std::map<std::string, std::string> Value;
        for (Integer R = 1; R <= P.Rows; ++R)
            Value["r" + std::to_string(R)] = P.Values[static_cast<size_t>(R - 1)];
        // The rows hidden by hand or by the filter stay hidden (those under a contracted node
        // may be shown again with it).
        std::set<std::string> Hidden = HiddenIds(G);
        for (const TPlan::TNode& N : P.Nodes)
            for (Integer R = N.Row + 1; N.Contracted && R < N.Row + N.Span; ++R)
                Hidden.erase("r" + std::to_string(R));
        std::map<std::string, std::string> Own;
        for (Integer R = 1; R <= P.Rows; ++R)
            Own["r" + std::to_string(R)] =
                P.Values[static_cast<size_t>(R - 1)] + "|c2r" + std::to_string(R) + "|" +
                (P.Filter && P.Hidden.count(R) ? "out" : "c3r" + std::to_string(R)) + "|";
        if (P.Footer)
            Own["foot"] = "f1|f2|f3|";
        std::map<std::pair<Integer, std::string>, std::pair<Integer, std::string>> TwinCover;
        {
            // Sorted as Group sorts, never grouped.
            TDidAririzEvar* T = Make();
            T->SortSettings()->Column = 1;
            T->QSort();
            TwinCover = Cover(T);
            T->Free();
        }

        G->Group(1);
        if (G->RowCount() - G->FixedFooters() <= G->FixedRows()) {
            // No data row shown: nothing to group.
            ASSERT_EQ(G->GroupColumn(), -1);
            G->Free();
            continue;
        }
        ASSERT_EQ(G->GroupColumn(), 1);
        // The groups in real order: a row Group made whose next row is a data row is a header,
        // the data rows after it up to the next row Group made are its group.
        struct TGroup {
            bool Rows = false;
            std::string Value;
            std::set<Integer> Runs;
        };
        std::vector<TGroup> Groups;
        // The footer row stays the last one, out of every group, with its cells.
        const Integer Total = G->TotalRowCount() - (P.Footer ? 1 : 0);
        if (P.Footer) {
            ASSERT_EQ(G->FixedFooters(), 1);
            const Integer F = G->RowCount() - 1;
            ASSERT_EQ(G->GetCellsEx(0, Total), "foot");
            ASSERT_FALSE(G->IsNode(F) || G->IsSummary(F)) << "the footer row is a row grouping made";
            ASSERT_EQ(G->Cells(1, F) + "|" + G->Cells(2, F), "f2|f3");
        }
        for (Integer R = 1; R < Total; ++R) {
            const std::string Id = G->GetCellsEx(0, R);
            if (Id.empty()) {
                if (R + 1 < Total && !G->GetCellsEx(0, R + 1).empty())
                    Groups.push_back({});
                continue;
            }
            ASSERT_FALSE(Groups.empty()) << Id << " stands before every header";
            TGroup& Gr = Groups.back();
            if (!Gr.Rows)
                Gr.Value = Value[Id];
            Gr.Rows = true;
            ASSERT_EQ(Value[Id], Gr.Value) << Id << " in the group of another value";
            if (const auto It = Run.find(Id); It != Run.end())
                Gr.Runs.insert(It->second);
        }
        // In each run: one group a value, in the sort's order.
        std::map<Integer, std::vector<std::string>> ByRun;
        for (const TGroup& Gr : Groups)
            for (Integer K : Gr.Runs)
                ByRun[K].push_back(Gr.Value);
        for (const auto& [K, Values] : ByRun)
            for (size_t I = 1; I < Values.size(); ++I)
                ASSERT_LT(Order(P, Values[I - 1], Values[I]), 0)
                    << "run " << K << ": group '" << Values[I - 1] << "' before group '" << Values[I] << "'";

        G->UnGroup();
        ASSERT_EQ(G->GroupColumn(), -1);
        if (P.Footer) {
            ASSERT_EQ(G->FixedFooters(), 1);
            ASSERT_EQ(G->GetCellsEx(0, G->TotalRowCount() - 1), "foot");
        }
        const std::set<std::string> HiddenNow = HiddenIds(G);
        for (const std::string& Id : Hidden)
            ASSERT_TRUE(HiddenNow.count(Id)) << Id << " is shown again";
        ASSERT_EQ(Cover(G), TwinCover);
        ASSERT_EQ(OwnTexts(G), Own);
        G->Free();
    }
}

// A group whose rows are all hidden has its header (and summary) hidden with it, and they come
// back once a row of the group is shown: a footer row below the last group, shown, is no row of
// it, whether a fixed footer or the floating footer's row, with summaries or without.
TEST_F(GroupingHiddenPlacesTest, AFooterRowShowsNoHiddenGroup)
{
    for (const int Footer : {1, 2})
        for (const bool Summary : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "footer " << Footer << " summary " << Summary);
            // Data rows a, a, b and the footer row; the b row hidden.
            TDidAririzEvar* G = gridtest::TitledGrid(Form, 3, 4, [](Integer C, Integer R) -> std::string {
                if (R == 4)
                    return C == 0 ? "foot" : "f" + std::to_string(C);
                return C == 1 ? (R < 3 ? "a" : "b") : "c" + std::to_string(C) + "r" + std::to_string(R);
            });
            G->Grouping()->Summary = Summary;
            if (Footer == 1)
                G->SetFixedFooters(1);
            else {
                G->FloatingFooter()->SetFooterStyle(fsFixedLastRow);
                G->FloatingFooter()->SetVisible(true);
            }
            G->HideRow(3);
            G->Group(1);
            ASSERT_EQ(G->GroupColumn(), 1);
            const Integer Shown = G->RowCount();
            // A row of group a hidden and shown again: group b stays hidden, its header too.
            const Integer A = G->RealRowIndex(2);
            G->HideRow(A);
            G->UnHideRow(A);
            EXPECT_EQ(G->RowCount(), Shown);
            EXPECT_EQ(G->Cells(0, G->RowCount() - 1), "foot");
            G->UnGroup();
            EXPECT_TRUE(G->IsHiddenRow(3));
            EXPECT_EQ(G->GetCellsEx(0, 4) + G->GetCellsEx(1, 4), "footf1");
            G->Free();
        }
}

} // namespace
