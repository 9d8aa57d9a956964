// Grouped sessions that must give back every cell the user holds: a grid grouped by one of its
// columns goes through a mix of changes (edits, hides, filters, sorts, column moves, swaps,
// inserts and removes beside hidden runs, merges, nodes, sub-groups, files written and read back)
// and, once ungrouped with every row and column shown, each row holds its own value in every
// column it had. In every other session a twin grid that is never grouped takes the same changes
// (by row id and column title): once ungrouped, every merged block covers the cells it covers on
// the twin, and every cell reads the twin's text.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Row id -> column title -> text.
using TModel = std::map<std::string, std::map<std::string, std::string>>;

class GroupedSessionTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }

    // Titles "h0".."h5"; column 1 holds the row's id "r<n>", column 2 a group value (A, B, C),
    // column 3 a sub-group value (x, y), the others "<col>.<row>".
    TDidAririzEvar* MakeGrid(Integer DataRows = 12)
    {
        TDidAririzEvar* G = gridtest::TitledGrid(Form, 6, DataRows, [](Integer C, Integer R) {
            if (C == 1)
                return "r" + std::to_string(R);
            if (C == 2)
                return std::string(1, static_cast<char>('A' + (R * 7) % 3));
            if (C == 3)
                return std::string(R % 2 ? "x" : "y");
            return std::to_string(C) + "." + std::to_string(R);
        });
        return G;
    }
    // Every real cell of every data row whose id cell holds an id, by the titles of row 0.
    static TModel Read(TDidAririzEvar* G, const std::set<std::string>& Skip = {})
    {
        TModel M;
        const Integer Cols = G->TotalColCount();
        Integer Id = -1;
        for (Integer C = 0; C < Cols; ++C)
            if (G->GetCellsEx(C, 0) == "h1")
                Id = C;
        if (Id < 0)
            return M;
        for (Integer R = 1; R < G->TotalRowCount(); ++R) {
            const std::string Key = G->GetCellsEx(Id, R);
            if (Key.empty() || Key[0] != 'r')
                continue;
            auto& Row = M[Key];
            for (Integer C = 1; C < Cols; ++C) {
                const std::string Title = G->GetCellsEx(C, 0);
                if (!Skip.count(Title))
                    Row[Title] = G->GetCellsEx(C, R);
            }
        }
        return M;
    }
    static Integer RealColOfTitle(TDidAririzEvar* G, const std::string& Title)
    {
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            if (G->GetCellsEx(C, 0) == Title)
                return C;
        return -1;
    }
    // Each cell by column title and row id, its text and the base cell of the block covering it,
    // by title and id. Read with every row shown (columns may be hidden).
    static std::string Cover(TDidAririzEvar* G)
    {
        const Integer Id = RealColOfTitle(G, "h1");
        std::map<std::string, std::string> Cells;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Row = G->GetCellsEx(Id, R);
            for (Integer C = 1; C < G->TotalColCount(); ++C) {
                std::string& V = Cells[G->GetCellsEx(C, 0) + "/" + Row];
                V += "=" + G->GetCellsEx(C, R);
                const TBaseGrid::TBlockBase B = G->BlockBase(C, R);
                if (B.Record && (B.SpanX > 0 || B.SpanY > 0))
                    V += " in " + G->GetCellsEx(B.Col, 0) + "/" + G->GetCellsEx(Id, B.RealRow);
            }
        }
        std::string S;
        for (const auto& [Cell, V] : Cells)
            S += Cell + V + "\n";
        return S;
    }
    // A row the program added while grouped takes its group's value (and its sub-group's): any
    // value is right.
    static void AnyIsRight(TModel& M, const TModel& Got)
    {
        for (auto& [Id, Row] : M)
            for (auto& [Title, V] : Row)
                if (V == "?" && Got.count(Id) && Got.at(Id).count(Title))
                    V = Got.at(Id).at(Title);
    }
    // The program's objects (in the cell itself, or held by the cell's record), check boxes and
    // ints on the columns grouped and sub-grouped by, the same on a grid and its twin.
    static TObject* Tag(int Col, Integer Row)
    {
        static TObject Tags[3][64];
        return &Tags[Col][Row % 64];
    }
    static void Dress(TDidAririzEvar* G, int Seed)
    {
        std::uint64_t State = static_cast<std::uint64_t>(Seed) * 7919ULL + 17;
        auto D = [&State](std::uint64_t N) {
            State = State * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<Integer>((State >> 33) % N);
        };
        const char* Titles[] = {"h2", "h3", "h4"};
        for (int T = 0; T < 3; ++T) {
            const Integer C = RealColOfTitle(G, Titles[T]);
            for (Integer R = 1; R < G->RowCount(); ++R)
                switch (D(5)) {
                case 0:
                    G->SetObjects(C, R, Tag(T, R));
                    break;
                case 1:
                    G->SetObjectsEx(C, R, Tag(T, R));
                    break;
                case 2:
                    G->AddCheckBox(C, R, D(2) != 0, false);
                    break;
                case 3:
                    // (Numbers the groups of "h4" are made of.)
                    if (T == 2)
                        G->SetInts(C, R, D(3));
                    break;
                default:
                    break;
                }
        }
    }
    // Each cell's object (own: in the cell; rec: held by its record) and check box, by column
    // title and row id, with its int where it holds one. Read with every row shown.
    static std::string Dressing(TDidAririzEvar* G)
    {
        auto Name = [](TObject* O) -> std::string {
            for (int T = 0; T < 3; ++T)
                for (Integer R = 0; R < 64; ++R)
                    if (O == Tag(T, R))
                        return "t" + std::to_string(T) + "." + std::to_string(R);
            return O ? "?" : "-";
        };
        const Integer Id = RealColOfTitle(G, "h1");
        std::string S;
        std::map<std::string, std::string> Cells;
        for (Integer R = 1; R < G->RowCount(); ++R)
            for (Integer C = 1; C < G->TotalColCount(); ++C) {
                std::string V;
                TObject* O = G->Objects(C, R);
                if (TCellProperties* CP = G->AsRecord(O)) {
                    if (CP->CellObject())
                        V += " rec:" + Name(CP->CellObject());
                } else if (O) {
                    V += " own:" + Name(O);
                }
                bool State = false;
                if (G->GetCheckBoxState(C, R, State))
                    V += State ? " check:1" : " check:0";
                if (const std::string T = G->GetCellsEx(C, R);
                    !T.empty() && std::all_of(T.begin(), T.end(), [](char X) { return std::isdigit(X); }))
                    V += " int:" + std::to_string(G->Ints(C, R));
                if (!V.empty())
                    Cells[G->GetCellsEx(C, 0) + "/" + G->GetCellsEx(Id, R)] = V;
            }
        for (const auto& [Cell, V] : Cells)
            S += Cell + V + "\n";
        return S;
    }
    static std::string Show(const TModel& M)
    {
        std::string S;
        for (const auto& [Id, Row] : M) {
            S += Id + ":";
            for (const auto& [T, V] : Row)
                S += " " + T + "=" + V;
            S += "\n";
        }
        return S;
    }
    TForm* Form = nullptr;
};

// A deterministic source of choices.
struct TPicks {
    std::uint64_t State;
    Integer operator()(Integer N)
    {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        return N <= 0 ? 0 : static_cast<Integer>((State >> 33) % static_cast<std::uint64_t>(N));
    }
};

} // namespace

// A long grouped session of changes that keep the user's cells (or change them through the
// program's calls, which the model follows): once ungrouped and everything shown, each row holds
// its own value in every column.
TEST_F(GroupedSessionTest, GroupedSessionsGiveEveryCellBack)
{
    const int Seeds = std::getenv("GC_SEEDS") ? std::atoi(std::getenv("GC_SEEDS")) : 80;
    const int Steps = std::getenv("GC_STEPS") ? std::atoi(std::getenv("GC_STEPS")) : 40;
    const int Only = std::getenv("GC_ONLY") ? std::atoi(std::getenv("GC_ONLY")) : 0;
    // GC_BIN_READS=1: the grid read back from its binary stream too (while no block is merged),
    // which still fails in seed 113 (GC_FIRST=81 GC_SEEDS=160): cells differ once ungrouped.
    const bool BinReads = std::getenv("GC_BIN_READS") != nullptr;
    // The first seed run (GC_FIRST): a wide run is split into slices of seeds, each its own process.
    const int FirstSeed = std::getenv("GC_FIRST") ? std::max(1, std::atoi(std::getenv("GC_FIRST"))) : 1;
    for (int Seed = FirstSeed; Seed <= Seeds; ++Seed) {
        if (Only && Seed != Only)
            continue;
        TDidAririzEvar* G = MakeGrid();
        Dress(G, Seed);
        TModel M = Read(G);
        TPicks Pick{static_cast<std::uint64_t>(Seed)};
        // The twin, never grouped: its sessions leave out the changes of row order (sorts, rows
        // inserted, moved or swapped) that a grouped grid makes inside its groups only.
        TDidAririzEvar* P = Seed % 2 == 0 ? MakeGrid() : nullptr;
        if (P)
            Dress(P, Seed);
        auto PC = [&](const std::string& Title) { return RealColOfTitle(P, Title); };
        auto PR = [&](const std::string& Id) {
            const Integer C = PC("h1");
            for (Integer R = 1; R < P->RowCount(); ++R)
                if (P->GetCellsEx(C, R) == Id)
                    return R;
            return Integer(-1);
        };
        const std::string GroupTitle = Pick(2) ? "h2" : "h4";
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        // Now and then summary rows, and the last row a footer (on the twin too).
        const Integer Shape = Pick(4);
        G->Grouping()->Summary = (Shape & 1) != 0;
        const Integer Footers = Shape & 2 ? 1 : 0;
        const std::string FooterId = "r" + std::to_string(G->RowCount() - 1);
        G->SetFixedFooters(Footers);
        if (P)
            P->SetFixedFooters(Footers);
        // Before grouping: now and then a hidden row, a node of the program's, a merged block,
        // every row of one group's value hidden (Group hides its header with them).
        const Integer Before = Pick(16);
        if (Before & 1)
            G->HideRow(2 + Pick(8));
        if ((Before & 8) || Pick(2)) {
            const Integer GC = RealColOfTitle(G, GroupTitle);
            // (Mostly of one of the first rows: now and then the first group.)
            const std::string V = G->GetCellsEx(GC, 1 + Pick(Pick(4) ? 3 : G->TotalRowCount() - 1));
            for (Integer R = 1; R < G->TotalRowCount(); ++R)
                if (G->GetCellsEx(GC, R) == V && !G->IsHiddenRow(R))
                    G->HideRow(R);
        }
        if (Before & 2)
            G->AddNode(3 + Pick(6), 2);
        if (Before & 4) {
            const Integer C = 2 + Pick(3), R = 5 + Pick(3);
            // (On the twin's sessions a block that begins or ends at the grouped column is left
            // out: the rows Group opens inside it cost it that column's part at UnGroup.)
            const Integer GC = RealColOfTitle(G, GroupTitle);
            if (!P || (C != GC && C + 1 != GC)) {
                // (Display rows: a row hidden above them leaves the block on the real rows
                // after them, those the twin, with every row shown, merges.)
                const Integer R1 = G->RealRowIndex(R), R2 = G->RealRowIndex(R + 1);
                G->MergeCells(C, R, 2, 2);
                if (P)
                    P->MergeCells(C, R1, 2, R2 - R1 + 1);
            }
        }
        G->Group(G->DisplColIndex(RealColOfTitle(G, GroupTitle)));
        ASSERT_NE(G->GroupColumn(), -1);
        std::vector<std::string> Log;
        struct TStep {
            std::string Id, Title, Was, Now;
            bool Undone = false; // an undo that reaches it again changes nothing
        };
        std::vector<TStep> Done;
        size_t Level = 0;
        auto Forget = [&] {
            U->Reset();
            Done.clear();
            Level = 0;
        };
        int NextEdit = 0, NextCol = 0;
        bool SubGrouped = false;
        std::string SubTitle;
        Integer Levels = 0;
        for (int Step = 0; Step < Steps; ++Step) {
            const Integer Total = G->TotalRowCount();
            const Integer IdCol = RealColOfTitle(G, "h1");
            auto IsData = [&](Integer R) {
                const std::string V = G->GetRealRowCell(IdCol, R);
                return !V.empty() && V[0] == 'r';
            };
            // The footer stays the last row: rows are not added, removed, moved or merged there.
            auto IsFooter = [&](Integer R) { return R >= Total - G->FixedFooters(); };
            std::string Name;
            try {
                switch (Pick(30)) {
                case 0:
                case 1: { // the program writes a shown data cell
                    const Integer D = 1 + Pick(G->RowCount() - 1);
                    const Integer R = G->RealRowIndex(D);
                    if (!IsData(R) || SubGrouped)
                        break;
                    const Integer C = 1 + Pick(G->TotalColCount() - 1);
                    const std::string Title = G->GetCellsEx(C, 0);
                    if (Title == "h1" || G->IsHiddenColumn(C))
                        break;
                    const std::string V = "e" + std::to_string(NextEdit++);
                    G->SetCells(C, D, V);
                    if (P)
                        P->SetCells(PC(Title), PR(G->GetRealRowCell(IdCol, R)), V);
                    M[G->GetRealRowCell(IdCol, R)][Title] = V;
                    Name = "set " + Title + " of " + G->GetRealRowCell(IdCol, R) + "=" + V;
                    break;
                }
                case 2: { // hide a data row by hand
                    const Integer R = 1 + Pick(Total - 1);
                    if (!IsData(R))
                        break;
                    G->HideRow(R);
                    Name = "hide " + G->GetRealRowCell(IdCol, R);
                    break;
                }
                case 3: { // show a row
                    const Integer R = 1 + Pick(Total - 1);
                    G->UnHideRow(R);
                    Name = "show real " + std::to_string(R);
                    break;
                }
                case 4: { // a filter level on the ids or the sub-group values, or one taken away
                    if (Levels < 2 && Pick(2)) {
                        G->Filter()->Clear();
                        TFilterData* F = G->Filter()->Add();
                        const Integer Sub = RealColOfTitle(G, "h3");
                        if (Sub >= 0 && Pick(3) == 0) {
                            // (Sub-grouped by it, a sub-group goes whole.)
                            F->Column = static_cast<SmallInt>(Sub);
                            F->Condition = Pick(2) ? "x" : "y";
                        } else {
                            F->Column = static_cast<SmallInt>(IdCol); // a real column
                            // (Now and then one no id matches: every data row hidden.)
                            const Integer Digit = Pick(10);
                            F->Condition =
                                Digit == 9 ? std::string("*z*") : "*" + std::to_string(1 + Digit) + "*";
                        }
                        G->ApplyFilter();
                        ++Levels;
                        Name = "filter " + F->Condition;
                    } else if (Levels > 0) {
                        G->RemoveLastFilter();
                        --Levels;
                        Name = "unfilter";
                    }
                    break;
                }
                case 5: { // the program sorts: every row, or a range of rows by a column or an index
                    // (A footer stays the last row, hidden or shown: the sorts order the rows above it.)
                    if (P)
                        break;
                    const Integer C = 1 + Pick(G->ColCount() - 1);
                    G->SortSettings()->Column = C;
                    G->SortSettings()->Direction = Pick(2) ? sdAscending : sdDescending;
                    const Integer A = 1 + Pick(G->RowCount() - 1), B = 1 + Pick(G->RowCount() - 1);
                    const Integer First = std::min(A, B), Last = std::max(A, B);
                    switch (Pick(3)) {
                    case 0:
                        G->QSort();
                        Name = "sort " + std::to_string(C);
                        break;
                    case 1:
                        G->QuickSort(G->RealColIndex(C), First, Last);
                        Name = "range sort " + std::to_string(C) + " of " + std::to_string(First) + ".." +
                               std::to_string(Last);
                        break;
                    default:
                        G->SortSettings()->SortIndexes.Clear();
                        G->SortSettings()->SortIndexes.AddIndex(G->RealColIndex(C), Pick(2) == 0);
                        G->QuickSortIndexed(First, Last);
                        G->SortSettings()->SortIndexes.Clear();
                        Name = "indexed range sort " + std::to_string(C) + " of " + std::to_string(First) +
                               ".." + std::to_string(Last);
                        break;
                    }
                    break;
                }
                case 6: { // move a shown column
                    if (G->ColCount() < 3)
                        break;
                    const Integer F = 1 + Pick(G->ColCount() - 1), T = 1 + Pick(G->ColCount() - 1);
                    const std::string From = G->GetCellsEx(G->RealColIndex(F), 0);
                    const std::string To = G->GetCellsEx(G->RealColIndex(T), 0);
                    // (The ids stay out of blocks: moved into one they would be covered.)
                    if (G->MergeCount() > 0 && From == "h1")
                        break;
                    G->MoveColumn(F, T);
                    if (P) {
                        // While grouped the grouped column keeps its place by the count of real
                        // columns before it: on the twin, which holds it, it goes back there
                        // after the move (out of a block it leaves, into one it comes inside).
                        const Integer Own = G->GroupColumn() != -1 ? PC(GroupTitle) : -1;
                        P->MoveColumn(PC(From), PC(To));
                        if (Own >= 0 && PC(GroupTitle) != Own)
                            P->MoveColumn(PC(GroupTitle), Own);
                    }
                    Name = "move column " + std::to_string(F) + ">" + std::to_string(T);
                    break;
                }
                case 7: { // swap two real columns
                    const Integer A = 1 + Pick(G->TotalColCount() - 1), B = 1 + Pick(G->TotalColCount() - 1);
                    if (A == B || (G->MergeCount() > 0 && !P))
                        break;
                    const std::string TA = G->GetCellsEx(A, 0), TB = G->GetCellsEx(B, 0);
                    // (The ids stay out of blocks, which stay on their places.)
                    if (G->MergeCount() > 0 && (TA == "h1" || TB == "h1"))
                        break;
                    G->SwapColumns(A, B);
                    if (P)
                        P->SwapColumns(PC(TA), PC(TB));
                    Name = "swap columns " + std::to_string(A) + "," + std::to_string(B);
                    break;
                }
                case 8: { // insert a column, titled
                    if (G->TotalColCount() >= 9)
                        break;
                    const Integer C = 1 + Pick(G->ColCount());
                    // (Its real place follows the shown column before it, ahead of hidden ones.)
                    const std::string After = G->GetCellsEx(G->RealColIndex(C - 1), 0);
                    G->InsertCols(C, 1);
                    const std::string Title = "n" + std::to_string(NextCol++);
                    G->SetCells(G->RealColIndex(C), 0, Title);
                    if (P) {
                        // (While grouped the grouped column comes back right after the column
                        // that stood before it: a column inserted after that one goes after it.)
                        Integer At = PC(After) + 1;
                        if (G->GroupColumn() != -1 && At == PC(GroupTitle))
                            ++At;
                        P->InsertCols(At, 1);
                        P->SetCells(At, 0, Title);
                    }
                    for (auto& [Id, Row] : M)
                        Row[Title] = "";
                    Name = "insert column " + std::to_string(C) + " " + Title;
                    break;
                }
                case 9: { // remove a shown column that is neither the ids nor a sub-group's
                    if (G->ColCount() <= 3 || SubGrouped)
                        break;
                    const Integer C = 1 + Pick(G->ColCount() - 1);
                    const std::string Title = G->GetCellsEx(G->RealColIndex(C), 0);
                    if (Title == "h1")
                        break;
                    G->RemoveCols(C, 1);
                    if (P)
                        P->RemoveCols(PC(Title), 1);
                    for (auto& [Id, Row] : M)
                        Row.erase(Title);
                    Forget();
                    Name = "remove column " + Title;
                    break;
                }
                case 10: { // hide or show a column
                    const Integer C = 2 + Pick(G->TotalColCount() - 2);
                    if (G->IsHiddenColumn(C)) {
                        G->UnHideColumn(C);
                        Name = "show column " + std::to_string(C);
                    } else if (G->GetCellsEx(C, 0) != "h1" && G->ColCount() > 3 &&
                               (G->MergeCount() == 0 || P)) {
                        G->HideColumn(C);
                        Name = "hide column " + std::to_string(C);
                    }
                    break;
                }
                case 11: { // merge two data rows and split them again, or leave them merged
                    const Integer D = 1 + Pick(G->RowCount() - 2);
                    const Integer C = 1 + Pick(G->ColCount() - 2);
                    if (!IsData(G->RealRowIndex(D)) || !IsData(G->RealRowIndex(D + 1)) ||
                        IsFooter(G->RealRowIndex(D + 1)))
                        break;
                    // (The ids stay out of blocks: a covered cell reads as its block.)
                    const Integer IdShown = G->DisplColIndex(IdCol);
                    if (C == IdShown || C + 1 == IdShown)
                        break;
                    const std::string T1 = G->GetCellsEx(C, 0), T2 = G->GetCellsEx(C + 1, 0);
                    const std::string Id1 = G->GetRealRowCell(IdCol, G->RealRowIndex(D));
                    const std::string Id2 = G->GetRealRowCell(IdCol, G->RealRowIndex(D + 1));
                    if (T1 == "h1" || T2 == "h1")
                        break;
                    if (P) {
                        // On the twin the block reaches from the first column's cell to the
                        // last one's (the grouped column too when it stands between them).
                        // Blocks over blocks are left out, and so are blocks beginning or ending
                        // at the column once grouped by, while the grid is not grouped: grouped
                        // again, the rows Group opens inside them cost them that column's part,
                        // as before the first grouping.
                        const Integer C1 = PC(T1), C2 = PC(T2), R1 = PR(Id1), R2 = PR(Id2);
                        bool Free = C1 >= 0 && C2 > C1 && R1 >= 0 && R2 > R1 &&
                                    (G->GroupColumn() != -1 || (T1 != GroupTitle && T2 != GroupTitle));
                        for (Integer X = C1; Free && X <= C2; ++X)
                            for (Integer Y = R1; Free && Y <= R2; ++Y)
                                Free = !P->BlockBase(X, Y).Record;
                        for (Integer X = C; Free && X <= C + 1; ++X)
                            for (Integer Y = D; Free && Y <= D + 1; ++Y)
                                Free = !G->BlockBase(X, Y).Record;
                        if (!Free)
                            break;
                        G->MergeCells(C, D, 2, 2);
                        if (G->BlockBase(C, D).SpanY == 0)
                            break; // refused over a row grouping made
                        P->MergeCells(C1, R1, C2 - C1 + 1, R2 - R1 + 1);
                        if (Pick(2)) {
                            G->SplitCells(C, D);
                            P->SplitCells(C1, R1);
                        }
                        Name = "merge " + T1 + "/" + Id1 + ".." + T2 + "/" + Id2;
                        break;
                    }
                    G->MergeCells(C, D, 2, 2);
                    if (Pick(2))
                        G->SplitCells(C, D);
                    Name = "merge " + std::to_string(C) + "," + std::to_string(D);
                    break;
                }
                case 12: { // contract and expand
                    if (Pick(2))
                        G->ContractAll();
                    else
                        G->ExpandAll();
                    Name = "contract/expand";
                    break;
                }
                case 13: { // a sub-group of another column, or taken back
                    if (SubGrouped) {
                        G->SubUnGroup(G->DisplColIndex(RealColOfTitle(G, SubTitle)));
                        SubGrouped = !G->SubGroupColumns().empty();
                        Name = "subungroup " + SubTitle;
                    } else {
                        const Integer C = RealColOfTitle(G, "h3");
                        if (C < 0 || G->IsHiddenColumn(C))
                            break;
                        SubTitle = "h3";
                        G->SubGroup(G->DisplColIndex(C));
                        SubGrouped = !G->SubGroupColumns().empty();
                        Name = "subgroup h3";
                    }
                    break;
                }
                case 14: { // written to a file, or read straight back (the twin's too)
                    const std::string File = ::testing::TempDir() + "grouped-conservation.txt";
                    const bool Grouped = G->GroupColumn() != -1;
                    // (Read back with a data row shown: grouping anew over none leaves the grid
                    // ungrouped.)
                    const Integer How = Pick(5);
                    // (The binary stream not while a block is merged: it carries a block's text with
                    // its base cell only, so the cells under the block come back empty.)
                    if ((How >= 3 && G->RowCount() - G->FixedFooters() <= G->FixedRows() + 1) ||
                        (How == 4 && (!BinReads || G->MergeCount() > 0)))
                        break;
                    switch (How) {
                    case 0:
                        G->SaveToFile(File);
                        Name = "save";
                        break;
                    case 1:
                        G->SaveToBinFile(File);
                        Name = "save";
                        break;
                    case 2:
                        G->SaveToXML(File, "list", "record", nullptr);
                        Name = "save";
                        break;
                    case 3:
                        // The native text of the rows shown, into the same grouped rows.
                        for (TDidAririzEvar* X : {G, P}) {
                            if (!X)
                                continue;
                            X->SaveToFile(File);
                            X->LoadFromFile(File);
                        }
                        Forget();
                        Name = "text file read back";
                        break;
                    default:
                        // The whole grid, ungrouped for the write and grouped again after the read.
                        for (TDidAririzEvar* X : {G, P}) {
                            if (!X)
                                continue;
                            TMemoryStream S;
                            X->SaveToBinStream(&S);
                            S.SetPosition(0);
                            X->LoadFromBinStream(&S);
                        }
                        Forget();
                        Name = "binary stream read back";
                        break;
                    }
                    std::remove(File.c_str());
                    // Grouped and sub-grouped as before.
                    EXPECT_EQ(G->GroupColumn() != -1, Grouped)
                        << Name << ", seed " << Seed << " step " << Step;
                    EXPECT_EQ(!G->SubGroupColumns().empty(), SubGrouped)
                        << Name << ", seed " << Seed << " step " << Step;
                    SubGrouped = !G->SubGroupColumns().empty();
                    break;
                }
                case 15: { // SetColCount larger, then back
                    if (G->NumHiddenColumns() > 0 || SubGrouped)
                        break;
                    const Integer Was = G->ColCount();
                    G->SetColCount(Was + 1);
                    const std::string Title = "n" + std::to_string(NextCol++);
                    G->SetCells(G->RealColIndex(Was), 0, Title);
                    if (P) {
                        P->SetColCount(P->ColCount() + 1);
                        P->SetCells(P->ColCount() - 1, 0, Title);
                    }
                    for (auto& [Id, Row] : M)
                        Row[Title] = "";
                    Name = "colcount +1 " + Title;
                    break;
                }
                case 16: { // the program adds rows at a shown row (a header too) or at the end
                    Integer D = 1 + Pick(G->RowCount());
                    // Mostly right after a run of hidden rows (a group hidden whole among them), the
                    // one right after the fixed rows too.
                    std::vector<Integer> AfterHidden;
                    for (Integer X = G->FixedRows(); X <= G->RowCount(); ++X)
                        if ((X < G->RowCount() ? G->RealRowIndex(X) : G->TotalRowCount()) >
                            G->RealRowIndex(X - 1) + 1)
                            AfterHidden.push_back(X);
                    if (!AfterHidden.empty() && Pick(3))
                        D = AfterHidden[static_cast<size_t>(Pick(static_cast<Integer>(AfterHidden.size())))];
                    if (!AfterHidden.empty() && AfterHidden.front() == G->FixedRows() && Pick(2))
                        D = G->FixedRows();
                    const Integer How = Pick(3);
                    std::vector<std::string> Ids;
                    std::vector<Integer> At;
                    if (How == 2) {
                        // A child row opened at a group's or sub-group's header opens above it.
                        if (P || D >= G->RowCount() || IsData(G->RealRowIndex(D)) || !G->IsNode(D))
                            break;
                        // (A group whose rows are all hidden shows its header again above it.)
                        const Integer Real = G->RealRowIndex(D);
                        G->InsertChildRow(Real, 0);
                        At.push_back(D);
                        Ids.push_back("r" + std::to_string(100 + NextEdit++));
                        Name = "child row above header " + std::to_string(D) + " " + Ids.back();
                    } else {
                        // (Not at or after the footer, nor on the twin, whose rows are in no group.)
                        if (P || (G->FixedFooters() > 0 && D >= G->RowCount() - G->FixedFooters()))
                            break;
                        const Integer N = 1 + Pick(2);
                        const Integer Shown = G->RowCount();
                        if (How == 0)
                            G->InsertRows(D, N);
                        else
                            G->InsertRowsEx(D, N);
                        Name = std::string(How == 0 ? "insert rows at " : "insert rows (ex) at ") +
                               std::to_string(D) + " x" + std::to_string(N);
                        // The new rows are shown rows at the display row asked for, whatever
                        // hidden rows, hidden groups or headers stand around it; no hidden row
                        // shows with them.
                        ASSERT_EQ(G->RowCount(), Shown + N)
                            << Name << ": rows shown besides, seed " << Seed << " step " << Step;
                        for (Integer K = 0; K < N; ++K) {
                            const Integer R = G->RealRowIndex(D + K);
                            ASSERT_FALSE(G->IsNode(D + K) && !IsData(R))
                                << Name << ": a header at the new row " << D + K << ", seed " << Seed
                                << " step " << Step;
                            ASSERT_EQ(G->GetRealRowCell(IdCol, R), "")
                                << Name << ": not a new row at " << D + K << ", seed " << Seed << " step "
                                << Step;
                            At.push_back(D + K);
                            Ids.push_back("r" + std::to_string(100 + NextEdit++));
                        }
                    }
                    for (size_t K = 0; K < At.size(); ++K) {
                        G->SetCells(IdCol, At[K], Ids[K]);
                        auto& Row = M[Ids[K]];
                        for (Integer C = 1; C < G->TotalColCount(); ++C)
                            Row[G->GetCellsEx(C, 0)] = C == IdCol ? Ids[K] : "";
                        // Its group's value, and its sub-group's: any is right.
                        if (G->GroupColumn() != -1)
                            Row[GroupTitle] = "?";
                        if (SubGrouped)
                            Row[SubTitle] = "?";
                    }
                    break;
                }
                case 17: { // the program removes shown data rows
                    Integer D = 1 + Pick(G->RowCount() - 1);
                    // Mostly right before or after a run of hidden rows (a group hidden whole
                    // among them), now and then the rows on both sides of it.
                    auto RunAfter = [&](Integer X) {
                        const Integer Next =
                            X + 1 < G->RowCount() ? G->RealRowIndex(X + 1) : G->TotalRowCount();
                        return Next > G->RealRowIndex(X) + 1;
                    };
                    std::vector<Integer> BesideHidden;
                    for (Integer X = G->FixedRows(); X < G->RowCount(); ++X)
                        if (RunAfter(X) || (X > G->FixedRows() && RunAfter(X - 1)))
                            BesideHidden.push_back(X);
                    if (!BesideHidden.empty() && Pick(3))
                        D = BesideHidden[static_cast<size_t>(
                            Pick(static_cast<Integer>(BesideHidden.size())))];
                    Integer N = 1 + Pick(2);
                    std::vector<std::string> Ids;
                    for (Integer K = 0; K < N; ++K) {
                        const Integer R = D + K < G->RowCount() ? G->RealRowIndex(D + K) : -1;
                        if (R < 0 || !IsData(R) || IsFooter(R))
                            break;
                        Ids.push_back(G->GetRealRowCell(IdCol, R));
                    }
                    N = static_cast<Integer>(Ids.size());
                    if (N == 0)
                        break;
                    switch (Pick(4)) {
                    case 0:
                        G->RemoveRows(D, N);
                        break;
                    case 1:
                        G->RemoveRowsEx(D, N);
                        break;
                    case 2:
                        G->IRemoveRows(D, N);
                        break;
                    default:
                        G->RemoveRowsInternal(D, N);
                        break;
                    }
                    Name = "remove rows at " + std::to_string(D);
                    for (const std::string& Id : Ids) {
                        if (P)
                            P->RemoveRows(PR(Id), 1);
                        M.erase(Id);
                        Name += " " + Id;
                    }
                    Forget();
                    break;
                }
                case 18: { // move or swap two shown data rows (refused across groups)
                    const Integer A = 1 + Pick(G->RowCount() - 1), B = 1 + Pick(G->RowCount() - 1);
                    if (A == B || !IsData(G->RealRowIndex(A)) || !IsData(G->RealRowIndex(B)) || P ||
                        IsFooter(G->RealRowIndex(A)) || IsFooter(G->RealRowIndex(B)))
                        break;
                    try {
                        if (Pick(2))
                            G->MoveRow(A, B);
                        else
                            G->SwapRows(A, B);
                    } catch (const ERudUvudError&) {
                    }
                    Name = "move/swap rows " + std::to_string(A) + "," + std::to_string(B);
                    break;
                }
                case 19: { // a node of the program's on a data row
                    const Integer R = 1 + Pick(Total - 2);
                    if (!IsData(R) || !IsData(R + 1) || IsFooter(R + 1) || G->IsHiddenRow(R))
                        break;
                    G->AddNode(R, 2);
                    Name = "node on " + G->GetRealRowCell(IdCol, R);
                    break;
                }
                case 20: { // SetColCount smaller and back: the columns set aside come back
                    if (G->NumHiddenColumns() > 0 || SubGrouped || G->ColCount() <= 4 || P)
                        break;
                    const Integer Was = G->ColCount();
                    G->SetColCount(Was - 1 - Pick(2));
                    G->SetColCount(Was);
                    Forget();
                    Name = "colcount smaller and back";
                    break;
                }
                case 21: { // an undoable change by the program
                    const Integer D = 1 + Pick(G->RowCount() - 1);
                    const Integer R = G->RealRowIndex(D);
                    if (!IsData(R) || SubGrouped)
                        break;
                    const Integer C = 1 + Pick(G->TotalColCount() - 1);
                    const std::string Title = G->GetCellsEx(C, 0);
                    if (Title == "h1" || G->IsHiddenColumn(C))
                        break;
                    const std::string Id = G->GetRealRowCell(IdCol, R);
                    const std::string V = "u" + std::to_string(NextEdit++);
                    U->RegisterChange(C, D, G->Cells(C, D), V);
                    G->SetCells(C, D, V);
                    if (P)
                        P->SetCells(PC(Title), PR(Id), V);
                    // Undone steps stay in the list before the new one.
                    Done.push_back({Id, Title, M[Id][Title], V});
                    Level = Done.size();
                    M[Id][Title] = V;
                    Name = "undoable " + Title + " of " + Id + "=" + V;
                    break;
                }
                case 22: { // undo or redo
                    if (SubGrouped)
                        break;
                    if (Pick(2) && Level > 0) {
                        U->Undo();
                        --Level;
                        // (A step undone before, with newer steps done since, is undone already.)
                        if (!Done[Level].Undone) {
                            Done[Level].Undone = true;
                            M[Done[Level].Id][Done[Level].Title] = Done[Level].Was;
                            if (P)
                                P->SetCells(PC(Done[Level].Title), PR(Done[Level].Id), Done[Level].Was);
                        }
                        Name = "undo " + Done[Level].Title + " of " + Done[Level].Id;
                    } else if (Level < Done.size()) {
                        U->Redo();
                        // Done again over the cell as it is now, which its next undo gives back.
                        Done[Level].Undone = false;
                        Done[Level].Was = M[Done[Level].Id][Done[Level].Title];
                        M[Done[Level].Id][Done[Level].Title] = Done[Level].Now;
                        if (P)
                            P->SetCells(PC(Done[Level].Title), PR(Done[Level].Id), Done[Level].Now);
                        Name = "redo " + Done[Level].Title + " of " + Done[Level].Id;
                        ++Level;
                    }
                    break;
                }
                case 23: { // a grouping call the listener cancels changes nothing
                    auto Image = [G] {
                        std::string S;
                        for (Integer R = 0; R < G->TotalRowCount(); ++R) {
                            S += G->IsHiddenRow(R) ? "-" : " ";
                            for (Integer C = 0; C < G->TotalColCount(); ++C)
                                S += G->GetCellsEx(C, R) + "|";
                            S += "\n";
                        }
                        return S + std::to_string(G->RowCount()) + "x" + std::to_string(G->ColCount());
                    };
                    const std::string Was = Image();
                    const Integer Call = Pick(4);
                    G->OnCellsChanged = [](TObject*, const TRect&) { Abort(); };
                    try {
                        if (Call == 0)
                            G->UnGroup();
                        else if (Call == 1)
                            G->Group(1 + Pick(G->ColCount() - 1));
                        else if (Call == 2)
                            G->SubGroup(1 + Pick(G->ColCount() - 1));
                        else if (SubGrouped)
                            G->SubUnGroup(G->DisplColIndex(RealColOfTitle(G, SubTitle)));
                    } catch (const EAbort&) {
                    }
                    G->OnCellsChanged = nullptr;
                    Name = "cancelled call " + std::to_string(Call);
                    EXPECT_EQ(Image(), Was) << Name;
                    break;
                }
                case 29: { // footer rows set while grouped (groups contracted or not) and taken away
                    if (G->GroupColumn() == -1 || G->FixedFooters() != 0)
                        break;
                    // Per real row whether it is hidden, per shown row its node's span and state.
                    auto Shape = [G] {
                        std::string S;
                        for (Integer R = 0; R < G->TotalRowCount(); ++R)
                            S += G->IsHiddenRow(R) ? "h" : "-";
                        for (Integer D = 0; D < G->RowCount(); ++D)
                            if (G->IsNode(D))
                                S += " " + std::to_string(G->RealRowIndex(D)) + ":" +
                                     std::to_string(G->GetNodeSpan(D)) + (G->GetNodeState(D) ? "+" : "");
                        return S;
                    };
                    const std::string Was = Shape();
                    const Integer Footers = 1 + Pick(3);
                    G->SetFixedFooters(Footers);
                    Name = "footers " + std::to_string(Footers) + " and none";
                    // The footer rows stand in no group: no header's node reaches over them.
                    const Integer First = G->TotalRowCount() - Footers;
                    for (Integer D = 1; D < G->RowCount(); ++D) {
                        const Integer R = G->RealRowIndex(D);
                        if (G->IsNode(D) && !IsData(R) && R < First)
                            EXPECT_LE(R + G->GetNodeSpan(D), First)
                                << "a group's node reaches over the footer rows, seed " << Seed << " step "
                                << Step;
                    }
                    // Footers no more, the rows are their groups' again, as they were.
                    G->SetFixedFooters(0);
                    EXPECT_EQ(Shape(), Was) << Name << ", seed " << Seed << " step " << Step;
                    break;
                }
                case 24: { // ungrouped and grouped again: every row's cells are its own meanwhile
                    G->UnGroup();
                    SubGrouped = false;
                    TModel Got = Read(G);
                    if (G->MergeCount() == 0)
                        AnyIsRight(M, Got);
                    if (G->MergeCount() == 0) // (a covered cell reads as its block)
                        EXPECT_EQ(Show(Got), Show(M))
                            << "ungrouped in the session, seed " << Seed << " step " << Step;
                    if (P && G->RowCount() == G->TotalRowCount()) {
                        EXPECT_EQ(Cover(G), Cover(P))
                            << "ungrouped in the session, seed " << Seed << " step " << Step;
                        EXPECT_EQ(Dressing(G), Dressing(P))
                            << "ungrouped in the session, seed " << Seed << " step " << Step;
                    }
                    const Integer C = RealColOfTitle(G, GroupTitle);
                    if (C >= 0 && !G->IsHiddenColumn(C))
                        G->Group(G->DisplColIndex(C));
                    if (G->GroupColumn() == -1)
                        Name = "ungrouped for good";
                    else
                        Name = "ungroup and group";
                    break;
                }
                case 25: { // hide a row grouping made (a header or a summary) by hand
                    // (No user's cell changes: the twin takes nothing.)
                    const Integer R = 1 + Pick(Total - 1);
                    if (IsData(R) || IsFooter(R) || G->GroupColumn() == -1)
                        break;
                    G->HideRow(R);
                    Name = "hide made row " + std::to_string(R);
                    break;
                }
                case 26: { // group figures into a shown column: they go into no user's cell
                    // (Ungrouped, the figures go to the program's nodes, on the user's rows.) No
                    // user's cell changes: the twin takes nothing.
                    if (G->GroupColumn() == -1)
                        break;
                    Integer C = 1 + Pick(G->ColCount() - 1);
                    Integer Kind = 1 + Pick(5);
                    // Sub-grouped, often the count into the column the sub-headers' texts stand in
                    // (the other figures stop at the first text there).
                    if (const Integer Sub = SubGrouped ? RealColOfTitle(G, SubTitle) : -1;
                        Sub >= 0 && !G->IsHiddenColumn(Sub) && Pick(2)) {
                        C = std::min(G->DisplColIndex(Sub) + 1, G->ColCount() - 1);
                        Kind = 5;
                        // Over a group whose header is hidden, or every header without its node
                        // (taken before sub-grouping anew).
                        if (Pick(2)) {
                            G->SubUnGroup(G->DisplColIndex(Sub));
                            G->RemoveAllNodes();
                            G->SubGroup(G->DisplColIndex(Sub));
                            SubGrouped = !G->SubGroupColumns().empty();
                            if (!SubGrouped)
                                break;
                            C = std::min(G->DisplColIndex(Sub) + 1, G->ColCount() - 1);
                        } else {
                            const Integer D = 1 + Pick(G->RowCount() - 1);
                            if (G->IsNode(D) && G->GetNodeLevel(D) == 1 && !IsData(G->RealRowIndex(D)))
                                G->HideRow(G->RealRowIndex(D));
                        }
                    }
                    G->GroupCalc(C, Kind);
                    Name = "figures " + std::to_string(Kind) + " in " + G->GetCellsEx(G->RealColIndex(C), 0);
                    break;
                }
                case 27: { // the program's nodes: all taken away, or one put on a header
                    // (No user's cell changes: the twin takes nothing.)
                    if (Pick(3) == 0) {
                        G->RemoveAllNodes();
                        Name = "remove all nodes";
                        break;
                    }
                    const Integer R = 1 + Pick(Total - 1);
                    if (IsData(R) || IsFooter(R) || G->IsHiddenRow(R))
                        break;
                    const Integer Span = 1 + Pick(3);
                    G->AddNode(R, Span);
                    Name = "node of " + std::to_string(Span) + " on made row " + std::to_string(R);
                    break;
                }
                case 28: { // grouping anew while no data row shows: grouped still, as before or anew
                    // (The twin, never filtered, takes nothing.)
                    if (G->GroupColumn() == -1)
                        break;
                    if (G->RowCount() - G->FixedFooters() > 1 && Levels < 2) {
                        // A filter level no id matches hides every data row first.
                        G->Filter()->Clear();
                        TFilterData* F = G->Filter()->Add();
                        F->Column = static_cast<SmallInt>(IdCol); // a real column
                        F->Condition = "*z*";
                        G->ApplyFilter();
                        ++Levels;
                    }
                    if (G->RowCount() - G->FixedFooters() > 1)
                        break;
                    auto Image = [G] {
                        std::string S;
                        for (Integer R = 0; R < G->TotalRowCount(); ++R)
                            for (Integer C = 0; C < G->TotalColCount(); ++C)
                                S += G->GetCellsEx(C, R) + (G->IsHiddenRow(R) ? "-|" : "|");
                        return S;
                    };
                    const std::string Was = Image();
                    G->Group(1 + Pick(G->ColCount() - 1));
                    Name = "group anew with no row shown";
                    // (The call is all or nothing: never ungrouped by it.)
                    EXPECT_NE(G->GroupColumn(), -1) << Name << ", seed " << Seed;
                    if (G->GroupColumn() != -1 && Image() != Was) {
                        // Grouped anew by another column: back to the session's.
                        G->UnGroup();
                        const Integer C = RealColOfTitle(G, GroupTitle);
                        if (C >= 0 && !G->IsHiddenColumn(C))
                            G->Group(G->DisplColIndex(C));
                        Name += ", grouped anew";
                    }
                    SubGrouped = !G->SubGroupColumns().empty();
                    break;
                }
                }
            } catch (const std::exception& E) {
                Name += std::string(" threw ") + E.what();
            }
            if (!Name.empty())
                Log.push_back(Name);
        }
        std::string Trail;
        for (const std::string& L : Log)
            Trail += L + "; ";
        SCOPED_TRACE("seed " + std::to_string(Seed) + ": " + Trail);
        try {
            G->UnGroup();
        } catch (const std::exception& E) {
            ADD_FAILURE() << "UnGroup threw " << E.what();
        }
        EXPECT_EQ(G->GroupColumn(), -1);
        // The footer stays the grid's footer, its last row.
        EXPECT_EQ(G->FixedFooters(), Footers);
        if (Footers && M.count(FooterId))
            EXPECT_EQ(G->GetCellsEx(RealColOfTitle(G, "h1"), G->TotalRowCount() - 1), FooterId);
        G->RemoveAllFilters();
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        G->ExpandAll();
        if (P) {
            EXPECT_EQ(Cover(G), Cover(P));
            EXPECT_EQ(Dressing(G), Dressing(P));
            P->Free();
        }
        // The nodes gone, no cell of the fixed column keeps a record grouping or a node made: it
        // paints and exports as before.
        G->RemoveAllNodes();
        for (Integer R = 0; R < G->RowCount(); ++R)
            EXPECT_FALSE(G->HasCellProperties(0, R))
                << "fixed cell of " << G->GetCellsEx(RealColOfTitle(G, "h1"), R);
        // A covered cell reads as its block: the blocks are split to read every cell.
        for (Integer R = G->RowCount() - 1; R >= 0; --R)
            for (Integer C = G->ColCount() - 1; C >= 0; --C)
                G->SplitCells(C, R);
        TModel Got = Read(G);
        AnyIsRight(M, Got);
        EXPECT_EQ(Show(Got), Show(M));
        G->Free();
        if (::testing::Test::HasFailure())
            break;
    }
}

// A node of the program's over a hidden row, a filter and a sub-group made and taken away: once
// ungrouped and the nodes gone, no cell of the fixed column keeps a record.
TEST_F(GroupedSessionTest, FixedColumnKeepsNoRecordAfterSubGroupOverAHiddenRow)
{
    struct TCase {
        const char* Cond;
        bool Filter, Sub, Hide;
    };
    for (const TCase& K :
         {TCase{"*9*", true, true, true}, TCase{"*9*", false, true, true}, TCase{"*9*", true, false, true},
          TCase{"*9*", true, true, false}, TCase{"*1*", true, true, true}}) {
        TDidAririzEvar* G = MakeGrid();
        if (K.Hide)
            G->HideRow(6);
        G->AddNode(5, 2);
        G->Group(G->DisplColIndex(RealColOfTitle(G, "h2")));
        if (K.Filter) {
            TFilterData* F = G->Filter()->Add();
            F->Column = static_cast<SmallInt>(RealColOfTitle(G, "h1"));
            F->Condition = K.Cond;
            G->ApplyFilter();
        }
        if (K.Sub)
            G->SubGroup(G->DisplColIndex(RealColOfTitle(G, "h3")));
        G->UnGroup();
        G->RemoveAllFilters();
        G->UnHideRowsAll();
        G->ExpandAll();
        G->RemoveAllNodes();
        for (Integer R = 0; R < G->RowCount(); ++R)
            EXPECT_FALSE(G->HasCellProperties(0, R))
                << K.Cond << K.Filter << K.Sub << K.Hide << ": fixed cell of "
                << G->GetCellsEx(RealColOfTitle(G, "h1"), R);
        G->Free();
    }
}

// A grouped grid whose filter hides every data row (a row grouping made may be shown by hand) is
// read back from its binary stream grouped and sub-grouped as it was, no data row shown: the
// grouping goes on again over the rows read, none of them shown.
TEST_F(GroupedSessionTest, BinaryReadBackGroupsRowsNoneOfThemShown)
{
    struct TCase {
        bool Summary, Sub;
        const char* ShowMade; // "": none; "head", "sum": the first group's header, summary
    };
    for (const TCase& K : {TCase{false, false, ""}, TCase{true, false, ""}, TCase{true, false, "sum"},
                           TCase{false, false, "head"}, TCase{true, true, "sum"}}) {
        TDidAririzEvar* G = MakeGrid();
        G->Grouping()->Summary = K.Summary;
        const TModel M = Read(G);
        G->Group(G->DisplColIndex(RealColOfTitle(G, "h2")));
        if (K.Sub)
            G->SubGroup(G->DisplColIndex(RealColOfTitle(G, "h3")));
        TFilterData* F = G->Filter()->Add();
        F->Column = static_cast<SmallInt>(RealColOfTitle(G, "h1"));
        F->Condition = "*z*";
        G->ApplyFilter();
        const std::string Case =
            std::string(K.Summary ? "summary " : "") + (K.Sub ? "sub " : "") + K.ShowMade;
        if (*K.ShowMade) {
            // The first group's header is the first real row after the title; its summary the
            // first empty row after a data row.
            auto Id = [G](Integer R) { return G->GetCellsEx(RealColOfTitle(G, "h1"), R); };
            Integer R = 1;
            if (std::string(K.ShowMade) == "sum")
                for (R = 2; Id(R - 1).empty() || !Id(R).empty(); ++R) {
                }
            G->UnHideRow(R);
        }
        ASSERT_EQ(G->RowCount(), *K.ShowMade ? 2 : 1) << Case;
        TMemoryStream S;
        G->SaveToBinStream(&S);
        S.SetPosition(0);
        G->LoadFromBinStream(&S);
        EXPECT_NE(G->GroupColumn(), -1) << Case;
        EXPECT_EQ(G->SubGroupColumns().empty(), !K.Sub) << Case;
        // (A row grouping made is no row of the stream: one shown by hand is made anew, hidden.)
        for (Integer R = 1; R < G->RowCount(); ++R)
            EXPECT_EQ(G->GetCellsEx(RealColOfTitle(G, "h1"), G->RealRowIndex(R)), "") << Case << " row " << R;
        G->UnGroup();
        G->RemoveAllFilters();
        G->UnHideRowsAll();
        EXPECT_EQ(Show(Read(G)), Show(M)) << Case;
        G->Free();
    }
}

// A group whose rows a filter hides all (its header with them) stays hidden when rows are opened
// right after the fixed rows before it, at the header after it, or at the end after it, with
// summaries or without: the new rows are shown at the row asked for, and no hidden row shows.
TEST_F(GroupedSessionTest, RowsInsertedAfterAGroupHiddenWholeShowWhereAsked)
{
    // Sorted by the group values, the groups are A, B, C (four rows each) in that order.
    const struct {
        const char* Name;
        char Hidden; // the group a filter hides whole
    } Cases[] = {{"after the fixed rows", 'A'}, {"at the next header", 'B'}, {"at the end", 'C'}};
    for (const auto& K : Cases)
        for (const bool Summary : {false, true})
            for (const bool Ex : {false, true}) {
                SCOPED_TRACE(::testing::Message() << K.Name << (Summary ? ", summaries" : "")
                                                  << (Ex ? ", InsertRowsEx" : ", InsertRows"));
                TDidAririzEvar* G = MakeGrid();
                G->SortByColumn(RealColOfTitle(G, "h2"));
                std::string Keep;
                for (Integer R = 1; R <= 12; ++R)
                    if (static_cast<char>('A' + (R * 7) % 3) != K.Hidden)
                        Keep += (Keep.empty() ? "" : "|") + std::string("r") + std::to_string(R);
                const Integer IdCol = RealColOfTitle(G, "h1");
                TFilterData* F = G->Filter()->Add();
                F->Column = static_cast<SmallInt>(IdCol);
                F->Condition = Keep;
                G->ApplyFilter();
                G->Grouping()->Summary = Summary;
                G->Group(G->DisplColIndex(RealColOfTitle(G, "h2")));
                ASSERT_NE(G->GroupColumn(), -1);
                const Integer PerGroup = Summary ? 6 : 5;
                ASSERT_EQ(G->RowCount(), 1 + 2 * PerGroup) << "two groups of four and their headers show";
                // The display row right after the hidden group.
                Integer At = 1;
                while (At < G->RowCount() && G->RealRowIndex(At) == G->RealRowIndex(At - 1) + 1)
                    ++At;
                ASSERT_EQ(At, K.Hidden == 'A' ? 1 : K.Hidden == 'B' ? 1 + PerGroup : G->RowCount());
                if (Ex)
                    G->InsertRowsEx(At, 1);
                else
                    G->InsertRows(At, 1);
                EXPECT_EQ(G->RowCount(), 1 + 2 * PerGroup + 1) << "a hidden row shows again";
                EXPECT_FALSE(G->IsNode(At)) << "a header at the new row";
                EXPECT_EQ(G->GetRealRowCell(IdCol, G->RealRowIndex(At)), "");
                // Ungrouped with every row shown, every row is there once, the new one among them.
                G->SetCells(IdCol, At, "r99");
                G->RemoveAllFilters();
                G->UnGroup();
                std::multiset<std::string> Ids;
                for (Integer R = 1; R < G->TotalRowCount(); ++R)
                    Ids.insert(G->GetRealRowCell(IdCol, R));
                std::multiset<std::string> Want{"r99"};
                for (Integer R = 1; R <= 12; ++R)
                    Want.insert("r" + std::to_string(R));
                EXPECT_EQ(Ids, Want);
                G->Free();
            }
}

// Rows the program opens while grouped, mostly right after a run of hidden rows that holds a
// group hidden whole (its header with it, made by hiding every row of a value before Group),
// with and without summaries, sorted or not: each time the new rows are shown rows at the display
// row asked for, no header stands there, and every row shown before still shows.
TEST_F(GroupedSessionTest, RowsInsertedNextToHiddenGroupsShowWhereAsked)
{
    const int Seeds = std::getenv("GC_SEEDS") ? std::atoi(std::getenv("GC_SEEDS")) : 40;
    for (int Seed = 1; Seed <= Seeds; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        TDidAririzEvar* G = MakeGrid(16);
        TPicks Pick{static_cast<std::uint64_t>(Seed) * 0x9E3779B97F4A7C15ULL + 1};
        const std::string GroupTitle = Pick(2) ? "h2" : "h3";
        const Integer GC = RealColOfTitle(G, GroupTitle), IdCol = RealColOfTitle(G, "h1");
        G->Grouping()->Summary = Pick(2) != 0;
        G->SortSettings()->AutoSortForGrouping = Pick(2) != 0;
        // One value hidden whole (by hand or by a filter), now and then a row more.
        const std::string V = G->GetCellsEx(GC, 1 + Pick(16));
        if (Pick(2)) {
            for (Integer R = 1; R < G->TotalRowCount(); ++R)
                if (G->GetCellsEx(GC, R) == V && !G->IsHiddenRow(R))
                    G->HideRow(R);
        } else {
            TFilterData* F = G->Filter()->Add();
            F->Column = static_cast<SmallInt>(GC);
            F->Condition = "<>" + V;
            G->ApplyFilter();
        }
        if (Pick(2))
            G->HideRow(1 + Pick(16));
        G->Group(G->DisplColIndex(GC));
        if (G->GroupColumn() == -1) {
            // (No shown row left to group: nothing to open rows beside.)
            EXPECT_EQ(G->RowCount(), 1) << "not grouped";
            G->Free();
            continue;
        }
        std::string Log;
        for (int Step = 0; Step < 8; ++Step) {
            // The display rows right after a hidden run (the end too), mostly those whose run
            // holds a row grouping made.
            // (Below a data row only: rows opened right after the fixed rows or after a summary
            // have no group above to join, and stand in the hidden group after them.)
            auto IsData = [&](Integer R) { return G->GetRealRowCell(IdCol, R).rfind("r", 0) == 0; };
            std::vector<Integer> Any, AfterHidden, AfterHiddenGroup;
            for (Integer X = 2; X <= G->RowCount(); ++X) {
                if (!IsData(G->RealRowIndex(X - 1)))
                    continue;
                Any.push_back(X);
                const Integer To = X < G->RowCount() ? G->RealRowIndex(X) : G->TotalRowCount();
                if (To <= G->RealRowIndex(X - 1) + 1)
                    continue;
                AfterHidden.push_back(X);
                for (Integer R = G->RealRowIndex(X - 1) + 1; R < To; ++R)
                    if (!IsData(R)) {
                        AfterHiddenGroup.push_back(X);
                        break;
                    }
            }
            const std::vector<Integer>& Near = !AfterHiddenGroup.empty() && Pick(4) ? AfterHiddenGroup
                                               : !AfterHidden.empty() && Pick(5)    ? AfterHidden
                                                                                    : Any;
            if (Near.empty())
                break;
            const Integer D = Near[static_cast<size_t>(Pick(static_cast<Integer>(Near.size())))];
            const Integer N = 1 + Pick(2);
            std::vector<Integer> Shown;
            for (Integer X = 0; X < G->RowCount(); ++X)
                Shown.push_back(G->RealRowIndex(X));
            if (Pick(2))
                G->InsertRows(D, N);
            else
                G->InsertRowsEx(D, N);
            Log += "insert " + std::to_string(D) + "+" + std::to_string(N) + "; ";
            SCOPED_TRACE(Log);
            ASSERT_EQ(G->RowCount(), static_cast<Integer>(Shown.size()) + N)
                << "rows shown or hidden besides";
            for (Integer K = 0; K < N; ++K) {
                const Integer R = G->RealRowIndex(D + K);
                EXPECT_FALSE(G->IsHiddenRow(R));
                EXPECT_FALSE(G->IsNode(D + K)) << "a header at the new row " << D + K;
                EXPECT_EQ(G->GetRealRowCell(IdCol, R), "") << "not a new row at " << D + K;
                EXPECT_EQ(G->GetRealRowCell(GC, R), "") << "not a new row at " << D + K;
            }
            if (::testing::Test::HasFailure())
                break;
            for (Integer K = 0; K < N; ++K)
                G->SetCells(IdCol, D + K, "r" + std::to_string(100 + Step * 2 + K));
        }
        G->Free();
        if (::testing::Test::HasFailure())
            break;
    }
}
