// Grouping rows by the values of a column into header nodes (with optional summary rows),
// sub-grouping inside the groups, ungrouping, and the per-group figures.
//
// Group finds every run of equal values in one walk, then opens all header and summary rows in
// one pass over the grid, so the cost grows with the rows, not with groups times rows. UnGroup
// takes every sub-group away first and removes all header and summary rows in one pass. The
// sub-group columns are kept apart from the grouped column: a sub-group never changes what
// UnGroup brings back.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/core/UpdateGuards.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/core/GridSelectionState.h"

#include "platform/rtl/Guards.h"

#include <algorithm>

// ---- Colours ---------------------------------------------------------------------------------------

void TDidAririzEvar::ApplyRowColors(Integer ARow, TColor Color, TColor ColorTo, TColor TextColor)
{
    if (Color != clNone)
        SetRowColor(ARow, Color);
    if (ColorTo != clNone)
        SetRowColorTo(ARow, ColorTo);
    if (TextColor != clNone)
        SetRowFontColor(ARow, TextColor);
}

void TDidAririzEvar::ApplyCellColors(Integer ACol, Integer ARow, TColor Color, TColor ColorTo,
                                     TColor TextColor)
{
    if (Color != clNone)
        SetColors(ACol, ARow, Color);
    if (ColorTo != clNone)
        SetColorsTo(ACol, ARow, ColorTo);
    if (TextColor != clNone)
        SetFontColors(ACol, ARow, TextColor);
}

void TDidAririzEvar::ResetRowColors(Integer ARow, TColor Color, TColor ColorTo)
{
    if (Color != clNone)
        SetRowColor(ARow, clNone);
    if (ColorTo != clNone)
        SetRowColorTo(ARow, clNone);
}

// ---- Grouping -------------------------------------------------------------------------------------

Integer TDidAririzEvar::GroupColumn() const
{
    return FNodes.GroupColumn;
}

void TDidAririzEvar::SetGroupColumn(Integer ACol)
{
    if (ACol == -1)
        UnGroup();
    else if (ACol > 0)
        Group(ACol);
}

std::vector<Integer> TDidAririzEvar::SubGroupColumns() const
{
    return FNodes.SubGroups;
}

void TDidAririzEvar::Group(Integer ACol)
{
    // Column 0 holds the nodes and could not be put back; a column outside the grid has no rows.
    if (ACol < std::max<Integer>(FixedCols(), 1) || ACol >= ColCount())
        return;
    if (FNodes.GroupColumn != -1)
        UnGroup();
    const Integer First = HeaderRowCount();
    if (RowCount() - FCore.FixedFooters <= First)
        return;
    // An open edit ends on its own cell first (its validation is the program's say too).
    StructureChanging();
    const TUpdateBracket Update(this);
    TCounterHold Bulk(FNodes.Bulk);
    TGrouping* Look = FGrouping.get();
    const bool Summary = Look->Summary;
    const Integer RC = RealColIndex(ACol);
    // The program's handlers (formats and comparisons of the sort) have their say before the
    // grid changes: one that cancels leaves the grid as it was, its sort column too.
    if (FSortSettings->AutoSortForGrouping) {
        const Integer WasColumn = FSortSettings->Column;
        TScopeExit Back([this, WasColumn] { FSortSettings->Column = WasColumn; });
        FSortSettings->Column = RC;
        QSort();
        Back.Dismiss();
    }
    // The column that receives the header texts once the grouped column is gone.
    const Integer H = ACol == 1 ? 2 : 1;
    // One walk: a group starts at the first data row and wherever the value changes.
    const Integer End = RowCount() - FCore.FixedFooters;
    std::vector<Integer> Starts;
    std::vector<AnsiString> Values;
    for (Integer J = First; J < End; ++J) {
        AnsiString Cur = GetGridCell(RC, J);
        if (Values.empty() || Cur != Values.back()) {
            Starts.push_back(J);
            Values.push_back(std::move(Cur));
        }
    }
    // Final places: each group's header before its rows, its summary after them.
    const Integer Added = Summary ? 2 : 1;
    const Integer N = static_cast<Integer>(Starts.size());
    auto GroupEnd = [&](Integer K) { return K + 1 < N ? Starts[K + 1] : End; };
    std::vector<Integer> Pos;
    Pos.reserve(static_cast<size_t>(N * Added));
    for (Integer K = 0; K < N; ++K) {
        Pos.push_back(Starts[K] + K * Added);
        if (Summary)
            Pos.push_back(GroupEnd(K) + K * Added + 1);
    }
    // A listener that cancels while the rows and the column change takes the grouping back:
    // UnGroup once the grouping is recorded, else the rows opened for it go again (with their
    // records). The program's listener is not told of the way back, so that it cannot stop it.
    TScopeExit Rollback([this, &Pos] {
        TCellsChangedEvent Listener = std::move(OnCellsChanged);
        OnCellsChanged = nullptr;
        TScopeExit Back([this, &Listener] { OnCellsChanged = std::move(Listener); });
        if (FNodes.GroupColumn != -1) {
            UnGroup();
            return;
        }
        for (Integer P : Pos)
            DropNode(P);
        RemoveRowsAt(Pos);
    });
    InsertRowsAt(Pos);
    const Integer HC = RealColIndex(H);
    for (Integer K = 0; K < N; ++K) {
        const Integer Rows = GroupEnd(K) - Starts[K];
        const Integer Header = Starts[K] + K * Added;
        SetCellEx(HC, Header, Values[K]);
        if (!Look->MergeHeader)
            ApplyRowColors(Header, Look->HeaderColor, Look->HeaderColorTo, Look->HeaderTextColor);
        AddNode(RealRowIndex(Header), Rows + 1);
        if (Summary) {
            const Integer S = Header + Rows + 1;
            AddSummary(RealRowIndex(S));
            if (!Look->MergeSummary)
                ApplyRowColors(S, Look->SummaryColor, Look->SummaryColorTo, Look->SummaryTextColor);
        }
    }
    // What UnGroup needs to put the column back as it was: its place among the real columns, its
    // key (undo keeps finding its changes), the texts of the rows the walk did not see (hidden
    // ones) and its selected cells, by row key.
    const Integer Total = TotalRowCount();
    FNodes.GroupColWidth = ColWidths(ACol);
    FNodes.GroupColHeader = FixedRows() > 0 ? GetGridCell(RC, 0) : AnsiString();
    FNodes.GroupColFooter = FCore.FixedFooters > 0 ? GetGridCell(RC, RowCount() - 1) : AnsiString();
    FNodes.GroupColKey = RowTables().ColKey(RC);
    FNodes.GroupColPrevKey = RowTables().ColKey(RC - 1);
    FNodes.GroupColHidden.clear();
    for (const TGridItem& E : RowTables().Hidden())
        if (RC < static_cast<Integer>(E.Items.size()) && !E.Items[static_cast<size_t>(RC)].Text.empty())
            FNodes.GroupColHidden[RowTables().RowKey(E.Idx, Total)] = E.Items[static_cast<size_t>(RC)].Text;
    FNodes.GroupColSelected.clear();
    for (Integer R : FSel.SelectedCells.RealRowsIn(RC))
        FNodes.GroupColSelected.push_back(RowTables().RowKey(R, Total));
    FNodes.GroupColumn = ACol;
    RemoveCols(ACol, 1);
    if (Look->MergeHeader || (Look->MergeSummary && Summary)) {
        for (Integer J = First; J < RowCount(); ++J) {
            if (Look->MergeHeader && NodeGraphic(J)) {
                MergeCells(1, J, ColCount() - 1, 1);
                ApplyCellColors(1, J, Look->HeaderColor, Look->HeaderColorTo, Look->HeaderTextColor);
            } else if (Look->MergeSummary && Summary && IsSummary(J)) {
                MergeCells(1, J, ColCount() - 1, 1);
                ApplyCellColors(1, J, Look->SummaryColor, Look->SummaryColorTo, Look->SummaryTextColor);
            }
        }
    }
    if (RowCount() > First)
        SetRow(First);
    Rollback.Dismiss();
    if (FSearchFooter->Visible() && FSearchPanel) {
        // Widened and narrowed again, the panel lays itself out anew.
        const Integer W = FSearchPanel->Width();
        FSearchPanel->SetWidth(W + 1);
        FSearchPanel->SetWidth(W);
    }
    Bulk.End();
    NodeFooter();
}

void TDidAririzEvar::UnGroup()
{
    if (FNodes.GroupColumn <= 0)
        return;
    {
        const TUpdateBracket Update(this);
        TCounterHold Bulk(FNodes.Bulk);
        ExpandAll();
        // The sub-groups go first, newest first, so that every column is back where Group found it.
        while (!FNodes.SubGroups.empty())
            SubUnGroup(FNodes.SubGroups.back());
        TGrouping* Look = FGrouping.get();
        Integer GC = FNodes.GroupColumn;
        InsertCols(GC, 1);
        // Back in its own real place: right after the real column that stood before it, hidden
        // or not (the new column first follows the shown column before it).
        Integer RC = RealColIndex(GC);
        if (const Integer Prev = RowTables().ColOfKey(FNodes.GroupColPrevKey); Prev >= 0) {
            const Integer Want = Prev < RC ? Prev + 1 : Prev;
            if (Want != RC) {
                RealColumnMoved(RC, Want);
                RC = Want;
                GC = DisplColIndex(RC);
            }
        }
        RowTables().RestoreColKey(RC, FNodes.GroupColKey);
        FNodes.GroupColKey = FNodes.GroupColPrevKey = -1;
        SetColWidths(GC, FNodes.GroupColWidth);
        const Integer H = GC == 1 ? 2 : 1;
        const Integer HC = RealColIndex(H);
        if (FixedRows() > 0)
            SetCellEx(RC, 0, FNodes.GroupColHeader);
        if (FCore.FixedFooters > 0)
            SetCellEx(RC, RowCount() - 1, FNodes.GroupColFooter);
        // The rows Group did not see (hidden then) get their own texts back, shown or hidden now.
        const Integer Total = TotalRowCount();
        auto Saved = [&](Integer Real) -> const AnsiString* {
            if (FNodes.GroupColHidden.empty())
                return nullptr;
            const auto It = FNodes.GroupColHidden.find(RowTables().RowKey(Real, Total));
            return It == FNodes.GroupColHidden.end() ? nullptr : &It->second;
        };
        for (const auto& [Key, Text] : FNodes.GroupColHidden)
            if (const Integer R = RowTables().RowOfKey(Key, Total); R >= 0 && IsHiddenRow(R))
                SetCellsEx(RC, R, Text);
        // Each data row gets its group's value back; header and summary rows are emptied here and
        // removed together in one pass.
        AnsiString Value;
        std::vector<Integer> Gone;
        for (Integer I = FixedRows(); I <= RowCount() - FCore.FixedFooters - 1; ++I) {
            if (NodeGraphic(I)) {
                Value = GetGridCell(HC, I);
                DropNode(I);
                ClearPropCell(0, I);
                if (Look->MergeHeader)
                    SplitCells(1, I);
                else
                    ResetRowColors(I, Look->HeaderColor, Look->HeaderColorTo);
            } else if (IsSummary(I)) {
                if (Look->MergeSummary)
                    SplitCells(1, I);
                else
                    ResetRowColors(I, Look->SummaryColor, Look->SummaryColorTo);
            } else {
                const AnsiString* T = Saved(RealRowIndex(I));
                SetCellEx(RC, I, T ? *T : Value);
                continue;
            }
            ClearRect(0, I, ColCount() - 1, I);
            Gone.push_back(I);
        }
        RemoveRowsAt(Gone);
        for (Integer Key : FNodes.GroupColSelected)
            if (const Integer R = RowTables().RowOfKey(Key, TotalRowCount()); R >= 0)
                FSel.SelectedCells.AddReal(RC, R);
        FNodes.GroupColHidden.clear();
        FNodes.GroupColSelected.clear();
        FNodes.GroupColumn = -1;
    }
    Invalidate();
    NodeFooter();
}

// ---- Sub-groups -----------------------------------------------------------------------------------

void TDidAririzEvar::SubGroup(Integer ACol)
{
    // Sub-groups are made inside groups: a grid that is not grouped has none to make them in.
    if (ACol < FixedCols() || ACol < 0 || ACol >= ColCount() || FNodes.GroupColumn == -1)
        return;
    StructureChanging();
    const TUpdateBracket Update(this);
    TCounterHold Bulk(FNodes.Bulk);
    // Contracted groups would hide the rows the walk has to see.
    ExpandAll();
    FNodes.SubGroups.push_back(ACol);
    TGrouping* Look = FGrouping.get();
    const Integer H = ACol + 1;
    const Integer RC = RealColIndex(ACol);
    const Integer HC = H < ColCount() ? RealColIndex(H) : H + NumHiddenColumns();
    auto Plain = [&](Integer R) { return !NodeGraphic(R) && !IsSummary(R); };
    auto MakeNode = [&](Integer At, Integer Span) {
        AddNode(RealRowIndex(At), Span);
        if (TCellGraphic* G = NodeGraphic(At))
            G->SetGroupTag(ACol);
    };
    // Prev: the value of the sub-group running; none right after a header or summary row, so
    // that the next data row always opens a sub-group.
    AnsiString Prev;
    bool HavePrev = false;
    Integer Last = -1;
    Integer J = FixedRows() + 1;
    while (J < RowCount() - FCore.FixedFooters) {
        const AnsiString Cur = GetCellEx(RC, J);
        if (!HavePrev || Cur != Prev || !Plain(J)) {
            if (Last != -1 && Plain(Last))
                MakeNode(Last, J - Last);
            if (Plain(J)) {
                InsertChildRow(RealRowIndex(J), 0);
                SetCellEx(HC, J, Cur);
                if (Look->MergeHeader) {
                    MergeCells(H, J, ColCount() - H, 1);
                    ApplyCellColors(H, J, Look->HeaderColor, Look->HeaderColorTo, Look->HeaderTextColor);
                } else {
                    ApplyRowColors(J, Look->HeaderColor, Look->HeaderColorTo, Look->HeaderTextColor);
                }
            }
            Last = J;
            ++J;
        }
        if (J < RowCount() && Plain(J - 1)) {
            // The value now shows in the sub-header only.
            Prev = GetCellEx(RC, J);
            HavePrev = true;
            SetCellEx(RC, J, "");
            ++J;
        } else {
            HavePrev = false;
        }
    }
    if (Last != -1 && Plain(Last)) {
        MakeNode(Last, J - Last);
        if (Look->Summary) {
            InsertRows(J, 1, true);
            AddSummary(RealRowIndex(J));
            if (Look->MergeSummary) {
                MergeCells(H, J, ColCount() - H, 1);
                ApplyCellColors(H, J, Look->SummaryColor, Look->SummaryColorTo, Look->SummaryTextColor);
            } else {
                ApplyRowColors(J, Look->SummaryColor, Look->SummaryColorTo, Look->SummaryTextColor);
            }
        }
    }
    if (RowCount() > FixedRows())
        SetRow(FixedRows());
    Bulk.End();
    NodeFooter();
}

void TDidAririzEvar::SubUnGroup(Integer ACol)
{
    StructureChanging();
    TCounterHold Bulk(FNodes.Bulk);
    ExpandAll();
    TGrouping* Look = FGrouping.get();
    const Integer RC = RealColIndex(ACol);
    const Integer H = ACol + 1;
    const Integer HC = H < ColCount() ? RealColIndex(H) : H + NumHiddenColumns();
    AnsiString Value;
    Integer I = FixedRows();
    while (I <= RowCount() - FCore.FixedFooters - 1) {
        TCellGraphic* G = NodeGraphic(I);
        if (G && G->GroupTag() == ACol) {
            Value = GetCellEx(HC, I);
            RemoveNode(RealRowIndex(I));
            if (!Look->MergeHeader)
                ResetRowColors(I, Look->HeaderColor, Look->HeaderColorTo);
            RemoveChildRow(RealRowIndex(I));
        } else {
            if (!G && !IsSummary(I))
                SetCellEx(RC, I, Value);
            ++I;
        }
    }
    // The newest sub-group of this column is gone.
    auto It = std::find(FNodes.SubGroups.rbegin(), FNodes.SubGroups.rend(), ACol);
    if (It != FNodes.SubGroups.rend())
        FNodes.SubGroups.erase(std::next(It).base());
    Bulk.End();
    NodeFooter();
}

// ---- Group figures --------------------------------------------------------------------------------

void TDidAririzEvar::GroupSum(Integer ACol)
{
    GroupCalc(ACol, 1);
}

void TDidAririzEvar::GroupAvg(Integer ACol)
{
    GroupCalc(ACol, 2);
}

void TDidAririzEvar::GroupMin(Integer ACol)
{
    GroupCalc(ACol, 3);
}

void TDidAririzEvar::GroupMax(Integer ACol)
{
    GroupCalc(ACol, 4);
}

void TDidAririzEvar::GroupCount(Integer ACol)
{
    GroupCalc(ACol, 5);
}

void TDidAririzEvar::GroupCustomCalc(Integer ACol)
{
    GroupCalc(ACol, 6);
}

void TDidAririzEvar::GroupCalc(Integer ACol, Integer Kind)
{
    if (Kind < 1 || Kind > 6)
        return;
    Integer B = FixedRows();
    while (B < RowCount()) {
        TCellGraphic* G = NodeGraphic(B);
        if (!G || G->CellBoolean) {
            // A contracted group gets no figure.
            ++B;
            continue;
        }
        const Integer S = G->CellIndex;
        const Integer End = B + S;
        // The summary row when there is one, else the header row.
        const Integer Target = FGrouping->Summary && IsSummary(End) ? End : B;
        switch (Kind) {
        case 1:
            SetFloats(ACol, Target, ColumnSum(ACol, B + 1, End - 1));
            break;
        case 2:
            SetFloats(ACol, Target, ColumnAvg(ACol, B + 1, End - 1));
            break;
        case 3:
            SetFloats(ACol, Target, ColumnMin(ACol, B + 1, End - 1));
            break;
        case 4:
            SetFloats(ACol, Target, ColumnMax(ACol, B + 1, End - 1));
            break;
        case 5:
            SetInts(ACol, Target, S - 1);
            break;
        case 6:
            SetFloats(ACol, Target, ColumnCustomCalc(ACol, B + 1, End - 1));
            break;
        }
        // Nodes inside the span are not visited; a span of 0 still moves on.
        B = std::max(End, B + 1);
    }
}
