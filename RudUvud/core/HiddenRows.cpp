// Hidden rows and columns, the maps between real and display indexes, and the row moves they
// rest on.
//
// Hidden rows leave the platform grid: their cells (every real column) and heights move into the
// hidden-row store, ordered by real row index. Every entry keeps its real index, whichever call
// hid it, so the maps stay right across several hide levels; the display rows of a level are
// worked out from the real indexes when it is restored. With the store ordered, IsHiddenRow and
// both row maps are binary searches, and hiding or showing any set of rows moves every other row
// once.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridFilterState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/core/GridSelectionState.h"

#include "platform/rtl/Guards.h"

#include <algorithm>
#include <limits>

// ---- Row cells -------------------------------------------------------------------------------------

std::vector<TGridCell> TDidAririzEvar::TakeRowCells(Integer ARow)
{
    // The row's cells leave the store whole; cells past the real columns stay there.
    TGridCellStore& S = CellStore();
    const Integer W = TotalColCount();
    std::vector<TGridCell> Out = S.TakeRow(ARow);
    for (Integer C = W; C < static_cast<Integer>(Out.size()); ++C)
        if (!Out[C].Text.empty() || Out[C].Object)
            S.Ensure(C, ARow) = std::move(Out[C]);
    Out.resize(static_cast<size_t>(W));
    return Out;
}

void TDidAririzEvar::PutRowCells(Integer ARow, std::vector<TGridCell>&& Cells)
{
    TGridCellStore& S = CellStore();
    if (S.PutRow(ARow, std::move(Cells)))
        return;
    const Integer W = std::max<Integer>(TotalColCount(), static_cast<Integer>(Cells.size()));
    for (Integer C = 0; C < W; ++C) {
        const bool Have =
            C < static_cast<Integer>(Cells.size()) && (!Cells[C].Text.empty() || Cells[C].Object);
        if (Have) {
            TGridCell& Y = S.Ensure(C, ARow);
            Y.Text = std::move(Cells[C].Text);
            Y.Object = Cells[C].Object;
        } else if (S.Find(C, ARow)) {
            TGridCell& Y = S.Ensure(C, ARow);
            Y.Text.clear();
            Y.Object = nullptr;
        }
    }
}

void TDidAririzEvar::ExchangeRowData(Integer A, Integer B)
{
    // Whole row objects (every real column) and heights swap in O(1) and O(log n).
    CellStore().ExchangeRows(A, B);
    RowAxis().Exchange(A, B);
}

namespace {

// The runs of consecutive values in Rows (ascending), as [first, last + 1) pairs.
std::vector<std::pair<Integer, Integer>> RunsOf(const std::vector<Integer>& Rows)
{
    std::vector<std::pair<Integer, Integer>> Runs;
    for (Integer R : Rows)
        if (!Runs.empty() && Runs.back().second == R)
            ++Runs.back().second;
        else
            Runs.emplace_back(R, R + 1);
    return Runs;
}

// About how many rows the row store moves to rotate Span rows whose shorter side holds Short:
// one row is taken out and put back in (a block's rows and one a block); a shorter side below a
// block moves past the other by whole blocks (that many rows a block); a longer one moves every
// row of the span.
Int64 RotateCost(Int64 Span, Int64 Short)
{
    constexpr Int64 Block = TTieredArray<Integer>::BlockSize;
    if (Short <= 0)
        return 0;
    if (Short == 1)
        return 2 * Block + Span / Block;
    return Short >= Block ? Span : 2 * Block + (Span / Block + 1) * Short;
}

// Whether moving the runs one at a time (costing Runs rows moved, in the cell store and the
// heights alike) costs less than one pass of Exchanges exchanges, each a row of cells and a
// height in the tree of heights.
bool RunsCostLess(Int64 Runs, Int64 Exchanges)
{
    return 2 * Runs < 4 * Exchanges;
}

} // namespace

void TDidAririzEvar::CompactRows(const std::vector<Integer>& Rows, std::vector<TGridItem>* Out)
{
    if (Rows.empty())
        return;
    const Integer Count = RowCount();
    auto Take = [&](Integer I) {
        TGridItem E;
        E.Height = RowHeights(I);
        if (!Out)
            ClearPropRect(0, I, TotalColCount() - 1, I);
        E.Items = TakeRowCells(I);
        return E;
    };
    const auto Runs = RunsOf(Rows);
    Int64 RunCost = 0;
    Integer End = Count;
    for (auto It = Runs.rbegin(); It != Runs.rend(); ++It) {
        RunCost += RotateCost(End - It->first, std::min(It->second - It->first, End - It->second));
        End -= It->second - It->first;
    }
    // The pass exchanges every row kept after the first one removed.
    if (RunsCostLess(RunCost, Count - Rows.front() - static_cast<Integer>(Rows.size()))) {
        // From the last: each run of emptied rows moves to the end, past the rows already moved
        // there.
        std::vector<TGridItem> Taken;
        End = Count;
        for (auto It = Runs.rbegin(); It != Runs.rend(); ++It) {
            for (Integer R = It->second - 1; R >= It->first; --R)
                Taken.push_back(Take(R));
            CellStore().RotateRows(It->first, It->second, End);
            RowAxis().Rotate(It->first, It->second, End);
            End -= It->second - It->first;
        }
        if (Out)
            for (auto It = Taken.rbegin(); It != Taken.rend(); ++It)
                Out->push_back(std::move(*It));
        SetRowCountRaw(End);
        RowHeightsChanged();
        return;
    }
    size_t Next = 0;
    Integer W = 0;
    for (Integer I = 0; I < Count; ++I) {
        if (Next < Rows.size() && Rows[Next] == I) {
            ++Next;
            TGridItem E = Take(I);
            if (Out)
                Out->push_back(std::move(E));
            continue;
        }
        if (I != W)
            ExchangeRowData(I, W);
        ++W;
    }
    // The emptied rows now lie past the new end.
    SetRowCountRaw(W);
    RowHeightsChanged();
}

void TDidAririzEvar::ExpandRows(const std::vector<Integer>& Positions, std::vector<TGridItem>* Fill)
{
    if (Positions.empty())
        return;
    const Integer N = static_cast<Integer>(Positions.size());
    const Integer OldCount = RowCount();
    const Integer NewCount = OldCount + N;
    SetRowCountRaw(NewCount);
    auto Put = [&](Integer D, Integer K) {
        if (Fill) {
            TGridItem& E = (*Fill)[static_cast<size_t>(K)];
            PutRowCells(D, std::move(E.Items));
            if (RowHeights(D) != E.Height)
                SetRowHeights(D, E.Height);
        } else {
            PutRowCells(D, {});
            if (RowHeights(D) != DefaultRowHeight())
                SetRowHeights(D, DefaultRowHeight());
        }
    };
    const auto Runs = RunsOf(Positions);
    Int64 RunCost = 0;
    Integer Before = 0; // new rows already in place
    for (const auto& [At, End] : Runs) {
        RunCost +=
            RotateCost(OldCount + Before + (End - At) - At, std::min(OldCount + Before - At, End - At));
        Before += End - At;
    }
    // The pass exchanges every row shown after the first new one.
    if (RunsCostLess(RunCost, NewCount - Positions.front() - N)) {
        // Each run of new rows past the old end moves into its places; the earlier places stay
        // put.
        Integer K = 0;
        for (const auto& [At, End] : Runs) {
            const Integer Length = End - At;
            CellStore().RotateRows(At, OldCount + K, OldCount + K + Length);
            RowAxis().Rotate(At, OldCount + K, OldCount + K + Length);
            for (Integer D = At; D < End; ++D, ++K)
                Put(D, K);
        }
        RowHeightsChanged();
        return;
    }
    // From the end: every shown row swaps into its final place, and each opened position then
    // holds a row that was swapped out of the way (or one past the old end), which gets filled.
    Integer K = N - 1;
    for (Integer D = NewCount - 1; D >= 0 && K >= 0; --D) {
        if (Positions[static_cast<size_t>(K)] == D) {
            Put(D, K);
            --K;
            continue;
        }
        ExchangeRowData(D - (K + 1), D);
    }
    RowHeightsChanged();
}

void TDidAririzEvar::InsertRowsEx(Integer D, Integer N)
{
    InsertRows(D, N);
}

void TDidAririzEvar::IRemoveRows(Integer D, Integer N)
{
    RemoveRowsInternal(D, N);
}

void TDidAririzEvar::OpenStoredRows(Integer D, Integer N)
{
    std::vector<Integer> P;
    for (Integer I = 0; I < N; ++I)
        P.push_back(D + I);
    ExpandRows(P, nullptr);
}

void TDidAririzEvar::DropStoredRows(Integer D, Integer N)
{
    std::vector<Integer> P;
    for (Integer I = 0; I < N && D + I < RowCount(); ++I)
        P.push_back(D + I);
    CompactRows(P, nullptr);
}

// ---- The store -------------------------------------------------------------------------------------

Integer TDidAririzEvar::HiddenBelow(Integer RealRow) const
{
    return FCore.Rows.HiddenBelow(TRealRow(RealRow));
}

void TDidAririzEvar::RestoreEntries(std::vector<TGridItem>&& Entries)
{
    if (Entries.empty())
        return;
    // Final display position of each restored row: its real index less the rows still hidden
    // before it (the store no longer holds the restored entries).
    std::vector<Integer> Pos;
    Pos.reserve(Entries.size());
    const auto& H = FCore.Rows.Hidden();
    // Entries before the first restored row all lie before every restored row.
    size_t J = static_cast<size_t>(HiddenBelow(Entries.front().Idx));
    for (const TGridItem& E : Entries) {
        while (J < H.size() && H.IdxAt(static_cast<Integer>(J)) < E.Idx)
            ++J;
        Pos.push_back(E.Idx - static_cast<Integer>(J));
    }
    // Rows past the end of the grid (a caller removed rows meanwhile) come back at the end.
    const Integer Last = RowCount() + static_cast<Integer>(Entries.size()) - 1;
    for (Integer K = static_cast<Integer>(Pos.size()) - 1; K >= 0; --K) {
        const Integer Limit = K + 1 < static_cast<Integer>(Pos.size()) ? Pos[K + 1] - 1 : Last;
        Pos[K] = std::min(Pos[K], Limit);
    }
    FCore.Rows.Showing(TDisplRowList(Pos), Entries, MouseActions()->RowSelectPersistent);
    ExpandRows(Pos, &Entries);
    // A group's header and summary hidden with all its rows come back with the first of them.
    ShowRowsOfShownGroups();
    CellControlsUpdate();
}

const TGridItem* TDidAririzEvar::HiddenRow(Integer AIdx) const
{
    const Integer K = HiddenBelow(AIdx);
    return K < NumHiddenRows() && FCore.Rows.Hidden().IdxAt(K) == AIdx ? &FCore.Rows.Hidden()[K] : nullptr;
}

bool TDidAririzEvar::IsHiddenRow(Integer ARow) const
{
    return HiddenRow(ARow) != nullptr;
}

Integer TDidAririzEvar::DisplRowIndex(Integer ARow) const
{
    if (FCore.Rows.Hidden().empty())
        return ARow;
    return ARow - HiddenBelow(ARow);
}

Integer TDidAririzEvar::RealRowIndex(Integer ARow) const
{
    const auto& H = FCore.Rows.Hidden();
    if (H.empty())
        return ARow;
    if (ARow < 0)
        return -1;
    // Idx[k] - k never decreases; the answer is ARow + (the first k where it exceeds ARow).
    Integer Lo = 0, Hi = static_cast<Integer>(H.size());
    while (Lo < Hi) {
        const Integer Mid = (Lo + Hi) / 2;
        if (H.IdxAt(Mid) - Mid > ARow)
            Hi = Mid;
        else
            Lo = Mid + 1;
    }
    return ARow + Lo;
}

// ---- Hiding and showing rows -------------------------------------------------------------------------

void TDidAririzEvar::HideRow(Integer ARow)
{
    HideRows(ARow, ARow);
}

void TDidAririzEvar::HideRows(Integer FromRow, Integer ToRow)
{
    if (ToRow < FromRow)
        return;
    StructureChanging(); // an open edit ends on its cell before rows move
    std::vector<Integer> Real;
    for (Integer R = FromRow; R <= ToRow; ++R)
        if (!IsHiddenRow(R))
            Real.push_back(R);
    if (Real.empty())
        return;
    const Integer D = FromRow - HiddenBelow(FromRow);
    std::vector<Integer> Displ;
    for (Integer K = 0; K < static_cast<Integer>(Real.size()); ++K)
        if (D + K < RowCount())
            Displ.push_back(D + K);
    Real.resize(Displ.size());
    std::vector<TGridItem> Entries;
    CompactRows(Displ, &Entries);
    for (size_t K = 0; K < Entries.size(); ++K) {
        Entries[K].Idx = Real[K];
        Entries[K].Level = HandHideLevel;
    }
    FCore.Rows.Hid(TDisplRowList(Displ), std::move(Entries), MouseActions()->RowSelectPersistent);
    KeepTopRowInRange();
    CellControlsUpdate();
}

void TDidAririzEvar::HideRowsEx(Integer FromRow, Integer ToRow)
{
    // The caller passes a range whose rows are all shown; only its first row is tested.
    if (IsHiddenRow(FromRow))
        return;
    HideRows(FromRow, ToRow);
}

void TDidAririzEvar::HideRowList(const std::vector<Integer>& List)
{
    // Closing the level gives back the header rows the grid has now, also when the list hides
    // every row below them (the platform grid then keeps fewer fixed rows).
    FFilt.FFilterFixedRows = HeaderRowCount();
    HideRowsInLevel(List, FCore.Rows.HideLevel());
    FCore.Rows.LevelOpened();
}

void TDidAririzEvar::HideRowsInLevel(const std::vector<Integer>& List, Integer Level)
{
    StructureChanging(); // an open edit ends on its cell before rows move
    std::vector<Integer> Displ;
    std::vector<Integer> Real;
    Displ.reserve(List.size());
    Real.reserve(List.size());
    Integer Prev = -1;
    for (Integer R : List) {
        // The list must be ascending and inside the grid; anything else is skipped.
        if (R <= Prev || R < 0 || R >= RowCount())
            continue;
        Displ.push_back(R);
        Prev = R;
    }
    // Real indexes before anything moves: walk the display rows and the store together.
    {
        const auto& H = FCore.Rows.Hidden();
        // The store's entries before the first listed row (its real index less its display one).
        size_t J = Displ.empty() ? 0 : static_cast<size_t>(RealRowIndex(Displ.front()) - Displ.front());
        for (Integer D : Displ) {
            Integer Realr = D + static_cast<Integer>(J);
            while (J < H.size() && H.IdxAt(static_cast<Integer>(J)) <= Realr) {
                ++J;
                Realr = D + static_cast<Integer>(J);
            }
            Real.push_back(Realr);
        }
    }
    std::vector<TGridItem> Entries;
    Entries.reserve(Displ.size());
    CompactRows(Displ, &Entries);
    for (size_t K = 0; K < Entries.size(); ++K) {
        Entries[K].Idx = Real[K];
        Entries[K].Level = Level;
    }
    FCore.Rows.Hid(TDisplRowList(Displ), std::move(Entries), MouseActions()->RowSelectPersistent);
    KeepTopRowInRange();
    CellControlsUpdate();
}

void TDidAririzEvar::KeepTopRowInRange()
{
    if (!HandleAllocated())
        return;
    TGridDrawInfo Info;
    CalcDrawInfo(Info);
    const Integer Max = CalcMaxTopLeft(TGridCoord{ColCount() - 1, RowCount() - 1}, Info).Y;
    if (TopRow() > Max && Max >= FixedRows())
        SetTopRow(Max);
}

void TDidAririzEvar::UnHideRow(Integer ARow)
{
    UnHideRows(ARow, ARow);
}

void TDidAririzEvar::UnHideRows(Integer FromRow, Integer ToRow)
{
    if (!IsHiddenRow(FromRow))
        return;
    StructureChanging(); // an open edit ends on its cell before rows move
    RestoreEntries(FCore.Rows.TakeHidden(TRealRow(FromRow), TRealRow(ToRow)));
}

void TDidAririzEvar::UnHideRowsAll()
{
    StructureChanging(); // an open edit ends on its cell before rows move
    RestoreEntries(FCore.Rows.TakeHidden(TRealRow(0), TRealRow(std::numeric_limits<Integer>::max())));
}

void TDidAririzEvar::UnHideRowList()
{
    if (FCore.Rows.HideLevel() == 0)
        return;
    StructureChanging(); // an open edit ends on its cell before rows move
    RestoreEntries(FCore.Rows.TakeLevel(FCore.Rows.HideLevel() - 1));
}

void TDidAririzEvar::RemoveLastHideLevel()
{
    if (FCore.Rows.HideLevel() == 0)
        return;
    UnHideRowList();
    FCore.Rows.LevelClosed();
}

// ---- Columns ------------------------------------------------------------------------------------

bool TDidAririzEvar::IsHiddenColumn(Integer ACol) const
{
    return FCore.Rows.ColHidden(TRealCol(ACol));
}

bool TDidAririzEvar::GetVisibleCol(Integer ACol) const
{
    // Outside the table every column counts as visible.
    return FCore.Rows.ColShown(TRealCol(ACol));
}

void TDidAririzEvar::SetVisibleCol(Integer ACol, bool Value)
{
    // A column made invisible is hidden whole (the count, the shown columns and the maps follow);
    // a bare flag would leave the maps counting a column that is still shown.
    if (Value)
        UnHideColumn(ACol);
    else
        HideColumn(ACol);
}

Integer TDidAririzEvar::RealColIndex(Integer ACol)
{
    if (FCore.Rows.HiddenColCount() == 0)
        return ACol;
    return FCore.Rows.RealColOf(TDisplCol(ACol)).Value();
}

Integer TDidAririzEvar::DisplColIndex(Integer ACol)
{
    if (FCore.Rows.HiddenColCount() == 0 || ACol < 0)
        return ACol;
    return FCore.Rows.DisplColOf(TRealCol(ACol)).Value();
}

void TDidAririzEvar::HideColumn(Integer ACol)
{
    HideColumns(ACol, ACol);
}

void TDidAririzEvar::HideColumns(Integer FromCol, Integer ToCol)
{
    StructureChanging();
    for (Integer X = std::max<Integer>(FromCol, 0); X <= ToCol && X < TGridRowTables::MaxHideCol; ++X) {
        if (FCore.Rows.ColHidden(TRealCol(X)) || X >= TotalColCount() || ColCount() < 2)
            continue;
        const Integer D = DisplColIndex(X);
        const Integer Width = ColWidths(D);
        for (Integer I = D; I <= ColCount() - 2; ++I)
            SetColWidths(I, ColWidths(I + 1));
        FCore.Rows.ColumnHidden(TRealCol(X), Width);
        SetColCountRaw(ColCount() - 1);
    }
    Invalidate();
}

void TDidAririzEvar::UnHideColumn(Integer ACol)
{
    UnHideColumns(ACol, ACol);
}

void TDidAririzEvar::UnHideColumns(Integer FromCol, Integer ToCol)
{
    StructureChanging();
    for (Integer X = std::max<Integer>(FromCol, 0); X <= ToCol && X < TGridRowTables::MaxHideCol; ++X) {
        if (!FCore.Rows.ColHidden(TRealCol(X)))
            continue;
        const Integer Width = FCore.Rows.ColumnShown(TRealCol(X));
        SetColCountRaw(ColCount() + 1);
        const Integer Target = DisplColIndex(X);
        for (Integer I = ColCount() - 1; I > Target; --I)
            SetColWidths(I, ColWidths(I - 1));
        SetColWidths(Target, Width);
    }
    Invalidate();
}

void TDidAririzEvar::UnHideColumnsAll()
{
    UnHideColumns(0, TotalColCount());
}

bool TDidAririzEvar::IsIgnoredColumn(Integer ACol) const
{
    return std::find(FCore.FIgnoredCols.begin(), FCore.FIgnoredCols.end(), ACol) != FCore.FIgnoredCols.end();
}

// ---- Focus, view and moves ---------------------------------------------------------------------------

void TDidAririzEvar::SetRowEx(Integer Value)
{
    SetRow(Value);
    if (Row() != FCore.FLastUpdateRow && OnRowUpdate) {
        OnRowUpdate(this, FCore.FLastUpdateRow, Row());
        FCore.FLastUpdateRow = Row();
    }
    if (FMouseActions->DisjunctRowSelect())
        SelectToRowSelect(false);
}

void TDidAririzEvar::ScrollInView(Integer ACol, Integer ARow)
{
    if (ACol >= ColCount() || ARow >= RowCount() || ACol < 0 || ARow < 0)
        return;
    Integer L = LeftCol(), T = TopRow();
    if (ACol < LeftCol() || ACol >= LeftCol() + VisibleColCount()) {
        SetCol(ACol);
        L = std::max(ACol - VisibleColCount() / 2, FixedCols());
    }
    if (ARow < TopRow() || ARow >= TopRow() + VisibleRowCount()) {
        SetRowEx(ARow);
        T = std::max(ARow - VisibleRowCount() / 2, FixedRows());
    }
    L = std::min(L, ColCount() - VisibleColCount() + 1);
    if (FixedCols() + VisibleColCount() < ColCount())
        SetLeftCol(L);
    T = std::min(T, RowCount() - VisibleRowCount() + 1);
    if (FixedRows() + VisibleRowCount() >= RowCount())
        return;
    SetTopRow(T);
    if (FSearchFooter->Visible() && TopRow() == RowCount() - VisibleRowCount())
        SetTopRow(T + 1);
}

void TDidAririzEvar::SetColumnOrder()
{
    FCore.FColumnOrder.clear();
    for (Integer C = 0; C < ColCount(); ++C)
        FCore.FColumnOrder.push_back(C);
}

void TDidAririzEvar::StructureChanging()
{
    FCore.Rows.Changing();
}

void TDidAririzEvar::MoveColumn(Integer FromIndex, Integer ToIndex)
{
    StructureChanging();
    if (FCore.FColumnOrder.empty())
        SetColumnOrder();
    // Merged blocks move with their cells: a block the column leaves keeps its other columns, one
    // it comes into takes it in.
    // A column moved onto its own place leaves no block.
    const Integer Moving = FromIndex >= 0 && FromIndex < ColCount() && FromIndex != ToIndex
                               ? FCore.Rows.ColKey(TRealCol(RealColIndex(FromIndex)))
                               : -1;
    const std::vector<TKeptColBlock> Blocks = TakeColBlocks({FromIndex, ToIndex});
    TBaseGrid::MoveColumn(FromIndex, ToIndex);
    PutColBlocksBack(Blocks, Moving);
    CellControlsUpdate();
}

std::vector<TDidAririzEvar::TKeptColBlock>
TDidAririzEvar::TakeColBlocks(const std::vector<Integer>& DisplCols)
{
    std::vector<TKeptColBlock> Kept;
    if (MergeCount() <= 0)
        return Kept;
    const Integer Total = TotalRowCount(), Cols = TotalColCount();
    // Blocks are kept by real column: hidden columns inside a block are part of it, and so is a
    // block standing in the hidden columns beside a listed column (a column coming in there may
    // land inside it). Blocks whose rows are hidden, some or all, are kept as well.
    std::vector<Integer> Real;
    for (Integer D : DisplCols) {
        if (D < 0 || D >= ColCount())
            continue;
        const Integer From = D > 0 ? RealColIndex(D - 1) + 1 : 0;
        const Integer To = D + 1 < ColCount() ? RealColIndex(D + 1) - 1 : Cols - 1;
        for (Integer C = From; C <= To; ++C)
            Real.push_back(C);
    }
    for (const TRealBlock& B : BlocksInRealCols(Real)) {
        if (B.SpanX == 0)
            continue;
        TKeptColBlock K{FCore.Rows.RowKey(TRealRow(B.RealRow), Total), B.SpanY, {}};
        for (Integer C = B.Col; C <= B.Col + B.SpanX && C < Cols; ++C)
            K.ColKeys.push_back(FCore.Rows.ColKey(TRealCol(C)));
        Kept.push_back(std::move(K));
        SplitRealBlock(B.Col, B.RealRow);
    }
    return Kept;
}

std::vector<TDidAririzEvar::TRealBlock>
TDidAririzEvar::BlocksInRealCols(const std::vector<Integer>& RealCols) const
{
    std::vector<TRealBlock> Found;
    if (MergeCount() <= 0)
        return Found;
    const Integer Total = TotalRowCount(), Cols = TotalColCount();
    for (Integer C : RealCols) {
        if (C < 0 || C >= Cols)
            continue;
        for (Integer R = 0; R < Total; ++R) {
            const TCellProperties* CP = RealRecordAt(C, R);
            if (!CP || CP->CellSpanX() < 0 || CP->CellSpanY() < 0)
                continue;
            const Integer BC = CP->IsBaseCell() ? C : C - CP->CellSpanX();
            const Integer BR = CP->IsBaseCell() ? R : R - CP->CellSpanY();
            const TCellProperties* BP = BC == C && BR == R ? CP : RealRecordAt(BC, BR);
            if (!BP || !BP->IsBaseCell() || BP->CellSpanX() < 0 || BP->CellSpanY() < 0 ||
                BC + BP->CellSpanX() < C || BR + BP->CellSpanY() < R ||
                (BP->CellSpanX() == 0 && BP->CellSpanY() == 0))
                continue;
            const auto Same = [&](const TRealBlock& B) { return B.Col == BC && B.RealRow == BR; };
            if (std::find_if(Found.begin(), Found.end(), Same) == Found.end())
                Found.push_back({BC, BR, BP->CellSpanX(), BP->CellSpanY()});
            R = BR + BP->CellSpanY(); // the rest of the block's rows in this column
        }
    }
    return Found;
}

void TDidAririzEvar::PutColBlocksBack(const std::vector<TKeptColBlock>& Blocks, Integer Leaving)
{
    const Integer Total = TotalRowCount();
    for (const TKeptColBlock& K : Blocks) {
        const Integer R = FCore.Rows.RowOfKey(K.RowKey, Total);
        if (R < 0)
            continue;
        Integer First = -1, Last = -1;
        for (Integer Key : K.ColKeys) {
            const Integer RC = Key == Leaving ? -1 : FCore.Rows.ColOfKey(Key);
            if (RC < 0)
                continue;
            First = First < 0 ? RC : std::min(First, RC);
            Last = std::max(Last, RC);
        }
        if (First < 0)
            continue;
        // By real rows: hidden rows of the block, its first one too, stay in it.
        const Integer Bottom = std::min(R + K.SpanY, Total - 1);
        if (Last > First || Bottom > R)
            MergeRealRows(First, R, Last - First + 1, Bottom);
    }
}

std::vector<TDidAririzEvar::TKeptBlock> TDidAririzEvar::TakeBlocks(const std::vector<Integer>& Displ)
{
    std::vector<TKeptBlock> Kept;
    if (MergeCount() <= 0)
        return Kept;
    const Integer Total = TotalRowCount(), Cols = TotalColCount();
    std::vector<std::pair<Integer, Integer>> Seen; // base column and real row
    for (Integer D : Displ) {
        if (D < 0 || D >= RowCount())
            continue;
        for (Integer C = 0; C < Cols; ++C) {
            const TBlockBase B = BlockBase(C, D);
            // A block of one row travels whole with its row: it is left as it is. One whose first
            // row is hidden is kept like any other.
            if (!B.Record || B.SpanY == 0 ||
                std::find(Seen.begin(), Seen.end(), std::make_pair(B.Col, B.RealRow)) != Seen.end())
                continue;
            Seen.emplace_back(B.Col, B.RealRow);
            TKeptBlock K{B.Col, B.SpanX, {}, OwnBlockCols(B.Col, B.RealRow, B.SpanX, B.RealRow + B.SpanY)};
            for (Integer R = B.RealRow; R <= B.RealRow + B.SpanY && R < Total; ++R)
                K.Keys.push_back(FCore.Rows.RowKey(TRealRow(R), Total));
            Kept.push_back(std::move(K));
            TBaseGrid::SplitCells(B.Col, DisplRowIndex(B.RealRow));
        }
    }
    return Kept;
}

std::vector<TDidAririzEvar::TKeptBlock>
TDidAririzEvar::TakeBlocksOpenedAt(const std::vector<Integer>& RealRows)
{
    std::vector<TKeptBlock> Kept;
    if (MergeCount() <= 0)
        return Kept;
    const Integer Total = TotalRowCount(), Cols = TotalColCount();
    for (Integer R : RealRows) {
        if (R <= 0 || R >= Total)
            continue;
        for (Integer C = 0; C < Cols; ++C) {
            // A covered cell of the row names its base; the block is opened when it began above.
            const TCellProperties* CP = RealRecordAt(C, R);
            if (!CP || CP->IsBaseCell() || CP->CellSpanX() < 0 || CP->CellSpanY() <= 0)
                continue;
            const Integer BC = C - CP->CellSpanX(), BR = R - CP->CellSpanY();
            const TCellProperties* BP = RealRecordAt(BC, BR);
            if (!BP || !BP->IsBaseCell() || BP->CellSpanX() < 0 || BR + BP->CellSpanY() < R)
                continue;
            TKeptBlock K{
                BC, BP->CellSpanX(), {}, OwnBlockCols(BC, BR, BP->CellSpanX(), BR + BP->CellSpanY())};
            for (Integer Y = BR; Y <= BR + BP->CellSpanY() && Y < Total; ++Y)
                K.Keys.push_back(FCore.Rows.RowKey(TRealRow(Y), Total));
            Kept.push_back(std::move(K));
            SplitRealBlock(BC, BR);
        }
    }
    return Kept;
}

void TDidAririzEvar::PutBlocksBack(const std::vector<TKeptBlock>& Blocks, Integer Leaving)
{
    const Integer Total = TotalRowCount();
    for (const TKeptBlock& K : Blocks) {
        Integer First = -1, Last = -1;
        for (Integer Key : K.Keys) {
            const Integer R = Key == Leaving ? -1 : FCore.Rows.RowOfKey(Key, Total);
            // A row grouping opened inside the block is none of its own: the block reaches over it
            // only between two of its rows. With its last row before or after it gone, the block
            // ends at the row it has left there (else UnGroup would leave a block over one cell,
            // and a figure written to the header would go into the user's cell it covers).
            if (R < 0 || GroupMadeRow(R))
                continue;
            First = First < 0 ? R : std::min(First, R);
            Last = std::max(Last, R);
        }
        if (First < 0)
            continue;
        // By real rows: hidden rows of the block, its first one too, stay in it. Over its own
        // columns only: a column standing where one of its columns set aside stood stays out.
        const Integer Own = std::clamp<Integer>(K.OwnCols, 1, K.SpanX + 1);
        if (Last > First || K.SpanX > 0)
            MergeRealRows(K.Col, First, Own, Last);
        if (Own < K.SpanX + 1)
            if (TCellProperties* BP = RealCellProperties(K.Col, First)) {
                BP->SetIsBaseCell(true);
                BP->SetCellSpanX(K.SpanX);
                BP->SetCellSpanY(Last - First);
            }
    }
}

Integer TDidAririzEvar::OwnBlockCols(Integer ACol, Integer ARealRow, Integer SpanX, Integer ALast) const
{
    const Integer Cols = TotalColCount(), Rows = TotalRowCount();
    Integer Own = 1;
    for (Integer X = 1; X <= SpanX && ACol + X < Cols; ++X) {
        bool Covered = false;
        for (Integer R = ARealRow; R <= ALast && R < Rows && !Covered; ++R) {
            const TCellProperties* CP = RealRecordAt(ACol + X, R);
            Covered = CP && !CP->IsBaseCell() && CP->CellSpanX() == X && CP->CellSpanY() == R - ARealRow;
        }
        if (!Covered)
            break;
        Own = X + 1;
    }
    return Own;
}

void TDidAririzEvar::MoveRow(Integer FromIndex, Integer ToIndex)
{
    // While grouped, a row moves inside its own group only: over a header, summary or sub-group
    // row it would land under the header of another value, outside the spans of the nodes it
    // stood in (or carry a header away from its group's rows).
    if (FromIndex >= 0 && ToIndex >= 0 && FromIndex < RowCount() && ToIndex < RowCount() &&
        !RowsOfOneGroup(FromIndex, ToIndex))
        throw ERudUvudError("Rows of different groups cannot be moved");
    MoveRowInt(FromIndex, ToIndex);
}

void TDidAririzEvar::MoveRowInt(Integer FromIndex, Integer ToIndex)
{
    StructureChanging();
    // A node row moves with its node: a contracted one shows its rows first, which stay where
    // they are (else they would stay hidden under whatever row comes to stand above them). The
    // place it goes to is the shown row it was asked for.
    TCellGraphic* MovingNode = nullptr;
    if (FCore.FNodeCount > 0 && FromIndex != ToIndex && FromIndex >= FixedRows() && ToIndex >= FixedRows() &&
        FromIndex < RowCount() && ToIndex < RowCount())
        MovingNode = NodeGraphic(FromIndex);
    if (MovingNode && MovingNode->CellBoolean) {
        const Integer RealTo = RealRowIndex(ToIndex);
        ExpandNodeInt(RealRowIndex(FromIndex));
        ToIndex = DisplRowIndex(RealTo);
    }
    const Integer Moving = FromIndex >= 0 && FromIndex < RowCount()
                               ? FCore.Rows.RowKey(TRealRow(RealRowIndex(FromIndex)), TotalRowCount())
                               : -1;
    // The nodes keep covering their own rows: the moved row leaves the span of a node it stood
    // in unless it lands inside that span again, and joins the span of a node it lands inside
    // (between the node's row and the last row it covers).
    std::vector<std::pair<TCellGraphic*, Integer>> Spans;
    Integer LevelDelta = 0;
    if (FCore.FNodeCount > 0 && FromIndex != ToIndex && FromIndex >= FixedRows() && ToIndex >= FixedRows() &&
        FromIndex < RowCount() && ToIndex < RowCount()) {
        const Integer RealFrom = RealRowIndex(FromIndex), RealTo = RealRowIndex(ToIndex);
        auto Visit = [&](Integer At, TCellGraphic* N) {
            if (At == RealFrom || !N || N->CellIndex <= 0)
                return;
            const Integer Span = N->CellIndex;
            const Integer Now = MovedIndex(At, RealFrom, RealTo);
            const bool Was = RealFrom > At && RealFrom < At + Span;
            const bool Is = RealTo > Now && RealTo < Now + Span;
            if (Was != Is) {
                Spans.emplace_back(N, Is ? 1 : -1);
                LevelDelta += Is ? 1 : -1;
            }
        };
        // Only nodes between the two rows (by real rows: hidden ones too), and nodes above them
        // covering the upper one, can gain or lose the row: the rest of the grid is not walked.
        const Integer Low = std::min(RealFrom, RealTo), High = std::max(RealFrom, RealTo);
        // A node above covering both rows keeps the row, wherever in it the row goes: those
        // above are looked for only when one covering the upper row ends before the lower one.
        // The levels tell: the nodes starting above the upper row and covering the lower one are
        // those covering the lower one (the level, less its own node) less those starting between
        // the two rows that reach it; each of them covers the upper row too, so when they are as
        // many as the nodes covering the upper row from above, they are the same nodes.
        auto Level = [&](Integer R) {
            const TCellProperties* CP = RealRecordAt(0, R);
            const TCellGraphic* N = RealNodeGraphic(R);
            return (CP ? CP->NodeLevel() : 0) - (N && N->CellIndex > 0 ? 1 : 0);
        };
        Integer Reaching = 0;
        for (Integer R = Low; R <= High; ++R)
            if (TCellGraphic* N = RealNodeGraphic(R); N && N->CellIndex > 0) {
                Visit(R, N);
                if (R < High && R + N->CellIndex > High)
                    ++Reaching;
            }
        if (Level(High) - Reaching != Level(Low))
            for (const auto& [At, N] : NodesAround({Low}))
                if (At < Low && At + N->CellIndex > Low)
                    Visit(At, N);
        // The node index follows the rows between the two places; a node row moving takes it
        // with it.
        if (RealNodeGraphic(RealFrom))
            FNodes.Index.Clear();
        else if (RealFrom < RealTo)
            FNodes.Index.Shift(RealFrom + 1, RealTo, -1);
        else
            FNodes.Index.Shift(RealTo, RealFrom - 1, 1);
    }
    // The node of a moved node row covers as many rows after its new place as it did after the
    // old one: the rows it leaves lose its level, those it comes over gain it.
    const Integer MovingSpan = MovingNode ? MovingNode->CellIndex : 0;
    if (MovingSpan > 0)
        AddNodeLevels(FromIndex, MovingSpan, -1);
    const std::vector<TKeptBlock> Blocks = TakeBlocks({FromIndex, ToIndex});
    // OnRowMoved hears of the move once it is whole (at the end): a handler that cancels finds
    // the blocks merged again and the nodes' spans settled.
    bool Moved = false;
    {
        TMovedEvent Told = std::move(OnRowMoved);
        OnRowMoved = [&Moved](TObject*, Integer, Integer) { Moved = true; };
        TScopeExit Back([this, &Told] { OnRowMoved = std::move(Told); });
        TBaseGrid::MoveRow(FromIndex, ToIndex);
    }
    PutBlocksBack(Blocks, Moving);
    for (const auto& [N, Delta] : Spans)
        N->CellIndex += Delta;
    if (MovingSpan > 0)
        AddNodeLevels(ToIndex, MovingSpan, 1);
    if (LevelDelta > 0 || (LevelDelta < 0 && RecordAt(0, ToIndex)))
        if (TCellProperties* CP = NodeRecord(RealRowIndex(ToIndex))) {
            CP->SetNodeLevel(std::max<Integer>(CP->NodeLevel() + LevelDelta, 0));
            if (CP->NodeLevel() == 0)
                FreeNodeRecord(RealRowIndex(ToIndex));
        }
    CellControlsUpdate();
    if (Moved && OnRowMoved)
        OnRowMoved(this, FromIndex, ToIndex);
}

void TDidAririzEvar::MergeCells(Integer ACol, Integer ARow, Integer NCols, Integer NRows)
{
    // While grouped, a block over more than one shown row covers no row grouping made (a header,
    // a summary or a sub-group's row): its base cell's text would stand over the header's, and a
    // sort inside the groups moves other rows' texts under it, which UnGroup and a hidden column
    // then take for the header's. Such a block is not made, and an open edit stays open. The
    // block covers the real rows between its shown ones too: a hidden header there counts.
    if (FNodes.GroupColumn != -1 && NRows > 1 && ARow >= 0 && ARow < RowCount()) {
        const Integer Last = RealRowIndex(std::min(ARow + NRows - 1, RowCount() - 1));
        for (Integer R = RealRowIndex(ARow); R <= Last; ++R)
            if (GroupMadeRow(R))
                return;
    }
    StructureChanging();
    // A block asked past the last column ends there (hidden columns at the end counted): cells
    // past it are in no column and would be taken in by columns added later.
    NCols = std::min(NCols, TotalColCount() - ACol);
    TBaseGrid::MergeCells(ACol, ARow, NCols, NRows);
}

void TDidAririzEvar::SplitCells(Integer ACol, Integer ARow)
{
    StructureChanging();
    TBaseGrid::SplitCells(ACol, ARow);
}

void TDidAririzEvar::HideSelection()
{
    FSel.FSavedSelection = Selection();
    SetSelection(TGridRect{ColCount(), RowCount(), ColCount(), RowCount()});
    FSel.FSelectionHidden = true;
}

void TDidAririzEvar::UnHideSelection()
{
    FSel.FSelectionHidden = false;
    const TGridRect& S = FSel.FSavedSelection;
    if (S.Top < RowCount() && S.Left < ColCount()) {
        SetSelection(S);
        return;
    }
    const Integer C = FCore.FixedColAlways && FixedCols() == ColCount() ? 0 : FixedCols();
    const Integer R = FCore.FixedRowAlways && FixedRows() == RowCount() ? 0 : FixedRows();
    SetSelection(TGridRect{C, R, C, R});
}

void TDidAririzEvar::UpdateEditMode()
{
    SelectCell(Col(), Row());
}

TRect TDidAririzEvar::GetUsedCells()
{
    Integer L = ColCount() - 1, T = RowCount() - 1, R = 0, B = 0;
    for (Integer I = 0; I < ColCount(); ++I)
        for (Integer J = 0; J < RowCount(); ++J)
            if (!GetCellEx(I, J).empty()) {
                L = std::min(L, I);
                T = std::min(T, J);
                R = std::max(R, I);
                B = std::max(B, J);
            }
    if (R < L || B < T)
        return TRect{0, 0, 0, 0};
    return TRect{L, T, R, B};
}

Integer TDidAririzEvar::GetSaveStartCol() const
{
    return FCore.FExportFixedCells ? 0 : FixedCols();
}
Integer TDidAririzEvar::GetSaveStartRow() const
{
    return FCore.FExportFixedCells ? 0 : FixedRows();
}

// With columns or rows hidden, the fixed ones on both sides may together outnumber the shown
// ones: the range between them is then empty, never of a negative size.
Integer TDidAririzEvar::GetSaveEndCol() const
{
    return FCore.FExportFixedCells ? ColCount() - 1
                                   : std::max(GetSaveStartCol(), ColCount() - FCore.FixedRightCols) - 1;
}

Integer TDidAririzEvar::GetSaveEndRow() const
{
    return FCore.FExportFixedCells ? RowCount() - 1
                                   : std::max(GetSaveStartRow(), RowCount() - FCore.FixedFooters) - 1;
}

Integer TDidAririzEvar::GetSaveColCount() const
{
    return GetSaveEndCol() - GetSaveStartCol() + 1;
}

Integer TDidAririzEvar::GetSaveRowCount() const
{
    return GetSaveEndRow() - GetSaveStartRow() + 1;
}

Integer TDidAririzEvar::ColCountForSaved(Integer SavedCols) const
{
    const Integer H = IncludeHiddenColumns() ? NumHiddenColumns() : 0;
    return std::max<Integer>(1, ColCount() - GetSaveColCount() + SavedCols - H);
}

// ---- Real-row text access ------------------------------------------------------------------------------

AnsiString TDidAririzEvar::GetCellsEx(Integer ACol, Integer ARow)
{
    const Integer K = HiddenBelow(ARow);
    if (K < NumHiddenRows() && FCore.Rows.Hidden()[K].Idx == ARow) {
        const auto& Items = FCore.Rows.Hidden()[K].Items;
        return ACol >= 0 && ACol < static_cast<Integer>(Items.size()) ? Items[ACol].Text : AnsiString();
    }
    return GetCellEx(ACol, ARow - K);
}

void TDidAririzEvar::SetCellsEx(Integer ACol, Integer ARow, const AnsiString& Value)
{
    const Integer K = HiddenBelow(ARow);
    if (IsHiddenRow(ARow)) {
        if (TGridCell* C = FCore.Rows.HiddenCell(TRealRow(ARow), TRealCol(ACol), true))
            C->Text = Value;
        return;
    }
    SetCellEx(ACol, ARow - K, Value);
}

// ---- Undo keys -------------------------------------------------------------------------------------------

Integer TDidAririzEvar::UndoRowKey(Integer ARow)
{
    return FCore.Rows.RowKey(RealRow(TDisplRow(ARow)), TotalRowCount());
}

Integer TDidAririzEvar::UndoKeyRow(Integer Key)
{
    return FCore.Rows.RowOfKey(Key, TotalRowCount());
}

Integer TDidAririzEvar::UndoColKey(Integer ARealCol)
{
    // A column past the grid's (of a block reaching into columns a smaller count set aside) has
    // no key: asking for one would make up a column there that undo then finds.
    if (ARealCol >= TotalColCount())
        return -1;
    return FCore.Rows.ColKey(TRealCol(ARealCol));
}

Integer TDidAririzEvar::UndoKeyCol(Integer Key)
{
    return FCore.Rows.ColOfKey(Key);
}

bool TDidAririzEvar::SetAsideByKeys(Integer ColKey, Integer RowKey)
{
    const auto Has = [](const std::deque<TCutLine>& Kept, Integer Key) {
        return std::any_of(Kept.begin(), Kept.end(), [Key](const TCutLine& L) { return L.Key == Key; });
    };
    return (FCore.Rows.RowOfKey(RowKey, TotalRowCount()) < 0 && Has(FCore.Rows.CutRows(), RowKey)) ||
           (FCore.Rows.ColOfKey(ColKey) < 0 && Has(FCore.Rows.CutCols(), ColKey));
}

bool TDidAririzEvar::WriteSetAsideCell(Integer ColKey, Integer RowKey, const AnsiString& Text)
{
    if (!SetAsideByKeys(ColKey, RowKey))
        return false;
    const bool RowAside = FCore.Rows.RowOfKey(RowKey, TotalRowCount()) < 0 &&
                          std::any_of(FCore.Rows.CutRows().begin(), FCore.Rows.CutRows().end(),
                                      [RowKey](const TCutLine& L) { return L.Key == RowKey; });
    if (RowAside && FNodes.GroupColumn != -1 && ColKey == FNodes.GroupColKey) {
        // The grouped column's value of a row set aside is kept with every other row's.
        FNodes.GroupValues[RowKey] = Text;
        return true;
    }
    // A cell a sub-group emptied stays empty for the value it keeps, as it does in the grid.
    PutCellByKeys(ColKey, RowKey, TGridCell{SubGroupOwnWritten(ColKey, RowKey, Text), nullptr}, true);
    return true;
}

bool TDidAririzEvar::WriteSetAsideLook(Integer ColKey, Integer RowKey, const AnsiString& Look)
{
    // The record takes the look in a column of the grid: the cell's own when it is there, else
    // any (a look belongs to no column).
    const Integer C = FCore.Rows.ColOfKey(ColKey);
    const Integer Stand = C >= 0 ? C : std::max<Integer>(TotalColCount() - 1, 0);
    if (SetAsideByKeys(ColKey, RowKey)) {
        // A cell that holds nothing there needs no place for no look.
        if (TGridCell* Kept = SetAsideSlot(ColKey, RowKey, !Look.empty()))
            PutKeptLook(*Kept, Stand, Look);
        return true;
    }
    // The grouped column, out of the grid while grouped, keeps its cells' records by row key for
    // UnGroup to give back (a cell of a block keeps a copy of its look, which the block's record
    // answers for: it is left as it is); the rows grouping made have no cell of it.
    if (FNodes.GroupColumn == -1 || ColKey != FNodes.GroupColKey || RowKey < 0 ||
        FNodes.GroupRows.count(RowKey) || FNodes.GroupLooks.count(RowKey))
        return false;
    // The program's own object in the cell meets the look as it would in the cell.
    TGridCell Kept;
    if (const auto It = FNodes.GroupRecords.find(RowKey); It != FNodes.GroupRecords.end())
        Kept.Object = It->second;
    else if (const auto Obj = FNodes.GroupObjects.find(RowKey); Obj != FNodes.GroupObjects.end())
        Kept.Object = Obj->second;
    PutKeptLook(Kept, Stand, Look);
    FNodes.GroupRecords.erase(RowKey);
    FNodes.GroupObjects.erase(RowKey);
    if (TCellProperties* CP = AsRecord(Kept.Object))
        FNodes.GroupRecords[RowKey] = CP;
    else if (Kept.Object)
        FNodes.GroupObjects[RowKey] = Kept.Object;
    return true;
}

void TDidAririzEvar::SplitSetAsideBlock(const std::vector<Integer>& ColKeys,
                                        const std::vector<Integer>& RowKeys)
{
    for (const Integer ColKey : ColKeys)
        for (const Integer RowKey : RowKeys) {
            if (ColKey < 0 || RowKey < 0 || !SetAsideByKeys(ColKey, RowKey))
                continue;
            const TGridCell* Kept = SetAsideSlot(ColKey, RowKey, false);
            TCellProperties* CP = Kept ? AsRecord(Kept->Object) : nullptr;
            if (!CP || (CP->CellSpanX() <= 0 && CP->CellSpanY() <= 0))
                continue;
            CP->SetIsBaseCell(true);
            CP->SetCellSpanX(-1);
            CP->SetCellSpanY(-1);
        }
}

// Undo reads and writes the very cell it recorded: a cell that a block merged later covers keeps
// its own text (the block's text is its base cell's, which undo records by itself).
AnsiString TDidAririzEvar::GetRealRowCell(Integer ACol, Integer ARealRow)
{
    const Integer D = IsHiddenRow(ARealRow) ? -1 : DisplRowIndex(ARealRow);
    if (D >= 0 && IsMergedNonBaseCell(ACol, D))
        return Cells(ACol, D);
    return GetCellsEx(ACol, ARealRow);
}

void TDidAririzEvar::SetRealRowCell(Integer ACol, Integer ARealRow, const AnsiString& Value)
{
    const Integer D = IsHiddenRow(ARealRow) ? -1 : DisplRowIndex(ARealRow);
    if (D >= 0 && IsMergedNonBaseCell(ACol, D)) {
        SetCells(ACol, D, Value);
        return;
    }
    SetCellsEx(ACol, ARealRow, Value);
}

Integer TDidAririzEvar::ShownRowOf(Integer ARealRow)
{
    return IsHiddenRow(ARealRow) ? -1 : DisplRowIndex(ARealRow);
}
