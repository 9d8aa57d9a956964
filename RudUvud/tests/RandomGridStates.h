#pragma once

// Random grid states for the property tests: a titled grid of unique cell texts, and a state drawn
// from a seed (grouped, sub-grouped or contracted, hidden rows and columns, the grouped column's
// neighbours among them, a column hidden once grouped, a merged block, a filter, a sort, a node, a
// footer row, a column moved last) laid on it the same way every time, so that twin grids can be compared
// cell by cell.

#include "RudUvud/tests/GridTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace gridstates {

constexpr Integer Cols = 7, DataRows = 9;
// The column grouped by (A, B, C in turn) and the one sub-grouped by (x, y).
constexpr Integer GroupBy = 3, SubBy = 4;

// One random state, drawn once and laid on twins alike.
struct TState {
    bool Node = false;
    Integer NodeRow = 0, NodeSpan = 0;
    bool Merge = false;
    Integer MergeCol = 0, MergeRow = 0, MergeW = 2, MergeH = 1;
    Integer SortCol = -1;
    std::vector<Integer> HideRows;     // display rows, one after the other
    std::vector<std::string> HideCols; // by title
    bool Filter = false;
    std::string FilterOn;
    Integer Grouping = 0; // 0 none, 1 grouped, 2 sub-grouped too, 3 grouped and contracted
    bool Footer = false;  // a footer row after the data rows
    // A column hidden (by title) once the grid is grouped and sub-grouped, by its real index: it
    // may hold the group headers' texts, or be the sub-grouped column.
    std::string HideAfter;
    // A shown column moved to another place last (display columns, -1: none).
    Integer MoveFrom = -1, MoveTo = -1;
    // Grouping sorts the rows by the grouped column first (the grid's default), and a row is
    // inserted into the grouped grid at display row InsertAt (-1: none; never above the first
    // header) and filled, last of all.
    bool AutoSort = false;
    Integer InsertAt = -1;
    std::string Describe() const
    {
        std::string S = "node " + (Node ? std::to_string(NodeRow) + "+" + std::to_string(NodeSpan) : "-");
        S += ", merge " + (Merge ? std::to_string(MergeCol) + "," + std::to_string(MergeRow) + " " +
                                       std::to_string(MergeW) + "x" + std::to_string(MergeH)
                                 : "-");
        S += ", sort " + std::to_string(SortCol) + ", hidden rows";
        for (const Integer R : HideRows)
            S += " " + std::to_string(R);
        S += ", hidden columns";
        for (const std::string& C : HideCols)
            S += " " + C;
        S += Filter ? ", filter " + FilterOn : ", no filter";
        S += ", grouping " + std::to_string(Grouping);
        S += Footer ? ", footer" : "";
        S += HideAfter.empty() ? "" : ", then hidden column " + HideAfter;
        S += MoveFrom < 0 ? ""
                          : ", column " + std::to_string(MoveFrom) + " moved to " + std::to_string(MoveTo);
        S += AutoSort ? ", sorted for grouping" : "";
        S += InsertAt < 0 ? "" : ", row inserted at " + std::to_string(InsertAt);
        return S;
    }
};

inline TState Draw(unsigned Seed)
{
    std::mt19937 Rng(Seed);
    auto Pick = [&Rng](Integer Lo, Integer Hi) {
        return std::uniform_int_distribution<Integer>(Lo, Hi)(Rng);
    };
    TState S;
    S.Node = Pick(0, 3) == 0;
    S.NodeRow = Pick(1, DataRows - 2);
    S.NodeSpan = Pick(2, 3);
    S.Merge = Pick(0, 2) == 0;
    // A block of one or more rows and columns anywhere among the normal columns, over the grouped
    // column's neighbours and hidden rows and columns too.
    S.MergeRow = Pick(1, DataRows - 1);
    S.MergeCol = Pick(1, Cols - 2);
    S.MergeW = Pick(1, std::min<Integer>(3, Cols - S.MergeCol));
    S.MergeH = Pick(1, std::min<Integer>(3, DataRows + 1 - S.MergeRow));
    if (S.MergeW == 1 && S.MergeH == 1)
        S.MergeW = 2;
    S.SortCol = Pick(0, 2) == 0 ? Pick(1, Cols - 1) : -1;
    for (Integer N = Pick(0, 2); N-- > 0;)
        S.HideRows.push_back(Pick(1, DataRows - 2));
    // The grouped column's neighbours the most often.
    const std::string Titles[] = {"h2", "h4", "h1", "h5", "h6"};
    for (Integer N = Pick(0, 2); N-- > 0;)
        S.HideCols.push_back(Titles[Pick(0, Pick(0, 1) ? 1 : 4)]);
    S.Filter = Pick(0, 3) == 0;
    S.FilterOn = Pick(0, 1) ? "x" : "y";
    S.Grouping = Pick(0, 4);
    if (S.Grouping == 4)
        S.Grouping = 1;
    S.Footer = Pick(0, 2) == 0;
    // Drawn last, so that the states drawn before it stay what they were.
    if (Pick(0, 1))
        S.HideAfter = Titles[Pick(0, Pick(0, 1) ? 1 : 4)];
    if (Pick(0, 2) == 0) {
        S.MoveFrom = Pick(1, Cols - 2);
        S.MoveTo = Pick(1, Cols - 2);
    }
    // Not yet with a filter (grouping's sort over rows a filter hides), nor into sub-groups or
    // contracted groups.
    S.AutoSort = Pick(0, 2) == 0 && !S.Filter;
    if (Pick(0, 2) == 0 && S.Grouping == 1)
        S.InsertAt = Pick(2, DataRows + 2);
    return S;
}

inline Integer ShownColOf(TDidAririzEvar* G, const std::string& Title)
{
    for (Integer C = 0; C < G->ColCount(); ++C)
        if (G->Cells(C, 0) == Title)
            return C;
    return -1;
}

// The real column titled Title (hidden or shown), -1 when none is: the grouped column is none.
inline Integer RealColOf(TDidAririzEvar* G, const std::string& Title)
{
    for (Integer C = 0; C < G->TotalColCount(); ++C)
        if (G->GetCellsEx(C, 0) == Title)
            return C;
    return -1;
}

// Column 0 the row's title, GroupBy A, B, C in turn, SubBy x or y, the others "c<col>r<row>".
inline void Fill(TDidAririzEvar* G)
{
    G->SetColCount(Cols);
    G->SetRowCount(DataRows + 1);
    G->SetFixedRows(1);
    G->SetFixedCols(1);
    G->SortSettings()->AutoSortForGrouping = false;
    for (Integer C = 0; C < Cols; ++C)
        G->SetCells(C, 0, "h" + std::to_string(C));
    for (Integer R = 1; R <= DataRows; ++R)
        for (Integer C = 0; C < Cols; ++C)
            G->SetCells(C, R,
                        C == GroupBy ? std::string(1, static_cast<char>('A' + R % 3))
                        : C == SubBy ? std::string(R % 2 ? "x" : "y")
                                     : "c" + std::to_string(C) + "r" + std::to_string(R));
}

inline void Lay(TDidAririzEvar* G, const TState& S)
{
    Fill(G);
    G->SortSettings()->AutoSortForGrouping = S.AutoSort;
    if (S.Footer) {
        G->SetRowCount(DataRows + 2);
        for (Integer C = 0; C < Cols; ++C)
            G->SetCells(C, DataRows + 1, "f" + std::to_string(C));
        G->SetFixedFooters(1);
    }
    if (S.Node)
        G->AddNode(S.NodeRow, S.NodeSpan);
    if (S.Merge)
        G->MergeCells(S.MergeCol, S.MergeRow, S.MergeW, S.MergeH);
    if (S.SortCol >= 0)
        G->SortByColumn(S.SortCol);
    for (const Integer R : S.HideRows)
        if (R < G->RowCount() - 1)
            G->HideRow(R);
    // HideColumn takes a real column: once one is hidden, shown and real columns part.
    for (const std::string& T : S.HideCols)
        if (const Integer C = RealColOf(G, T); C > 0 && !G->IsHiddenColumn(C))
            G->HideColumn(C);
    if (S.Filter) {
        TFilterData* F = G->Filter()->Add();
        F->Column = SubBy;
        F->Condition = S.FilterOn;
        G->SetFilterActive(true);
    }
    if (S.Grouping > 0)
        if (const Integer C = ShownColOf(G, "h" + std::to_string(GroupBy)); C > 0) {
            G->Group(C);
            if (S.Grouping == 2)
                if (const Integer D = ShownColOf(G, "h" + std::to_string(SubBy)); D > 0)
                    G->SubGroup(D);
            if (S.Grouping == 3)
                G->ContractAll();
        }
    if (!S.HideAfter.empty())
        if (const Integer C = RealColOf(G, S.HideAfter); C > 0)
            G->HideColumn(C);
    if (S.MoveFrom >= G->FixedCols() && S.MoveFrom < G->ColCount() && S.MoveTo >= G->FixedCols() &&
        S.MoveTo < G->ColCount())
        G->MoveColumn(S.MoveFrom, S.MoveTo);
    // A data row of the program's, titled as the others, its cells of texts no other cell holds.
    if (S.InsertAt >= 0 && G->GroupColumn() != -1 && S.InsertAt < G->RowCount() - G->FixedFooters()) {
        G->InsertRows(S.InsertAt, 1);
        G->SetCells(0, S.InsertAt, "c0r" + std::to_string(DataRows + 1));
        for (Integer C = 1; C < G->ColCount(); ++C)
            G->SetCells(C, S.InsertAt, "new" + std::to_string(C));
    }
}

// What a grid holds, every real cell by its real row and column, once it is made plain: a block's
// text at its base cell (a star), and what each covered cell holds under the block (a tilde), or
// nothing with CoveredTexts false (for a read that empties covered cells).
inline std::string Plain(TDidAririzEvar* G, bool CoveredTexts = true)
{
    if (G->GroupColumn() != -1)
        G->UnGroup();
    if (G->FilterActive())
        G->SetFilterActive(false);
    G->ExpandAll();
    G->UnHideRowsAll();
    G->UnHideColumnsAll();
    std::string S = std::to_string(G->TotalColCount()) + " x " + std::to_string(G->TotalRowCount()) + "\n";
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            S += !G->IsMergedNonBaseCell(C, R) ? G->GetCellsEx(C, R) + (G->IsMergedCell(C, R) ? "*|" : "|")
                 : CoveredTexts                ? G->Cells(C, R) + "~|"
                                               : "~|";
        S += "\n";
    }
    return S;
}

// What the grid shows once its nodes are expanded and its filter is off: the hidden real columns,
// and every shown cell by display row and column (a cell of a block but its base cell as a tilde:
// the binary stream empties them), so the group headers with their texts where they stand.
inline std::string Shown(TDidAririzEvar* G)
{
    G->ExpandAll();
    if (G->FilterActive())
        G->SetFilterActive(false);
    std::string S = "hidden columns";
    for (Integer C = 0; C < G->TotalColCount(); ++C)
        if (G->IsHiddenColumn(C))
            S += " " + std::to_string(C);
    S += ", " + std::to_string(G->ColCount()) + " x " + std::to_string(G->RowCount()) + "\n";
    for (Integer R = 0; R < G->RowCount(); ++R) {
        for (Integer D = 0; D < G->ColCount(); ++D)
            S += G->IsMergedCell(G->RealColIndex(D), R) && !G->IsBaseCell(G->RealColIndex(D), R)
                     ? "~|"
                     : G->Cells(D, R) + "|";
        S += "\n";
    }
    return S;
}

inline std::string Grouping(TDidAririzEvar* G)
{
    std::string S = std::to_string(G->GroupColumn());
    for (const Integer C : G->SubGroupColumns())
        S += " " + std::to_string(C);
    return S;
}

} // namespace gridstates
