// Row and column edits of the string grid: moving, inserting, removing, clearing, merging and
// splitting. Rows move as whole row objects (pointer exchanges in the cell store), and every
// structure kept per row (disjunct marks, modified flags, hidden-row indexes, the sort's
// cross-reference list, the current row) moves in step.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/core/GridSelectionState.h"
#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/core/UpdateGuards.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/exchange/GridExchangeState.h"

#include "platform/rtl/Guards.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace {

// Index after inserting Count items at At.
Integer Shifted(Integer I, Integer At, Integer Count)
{
    return I >= At ? I + Count : I;
}

// The real rows of display rows (in their order).
std::vector<Integer> RealRowsOf(TDidAririzEvar* G, const std::vector<Integer>& Displ)
{
    std::vector<Integer> Real;
    Real.reserve(Displ.size());
    for (Integer D : Displ)
        Real.push_back(G->RealRowIndex(D));
    return Real;
}

} // namespace

// ---- Moves ------------------------------------------------------------------------------------------

void TDidAririzEvar::RealColumnMoved(Integer RF, Integer RT)
{
    // The cell store, hidden rows and the column tables are kept by real column.
    TBaseGrid::ColumnMoved(RF, RT);
    FCore.Rows.RealColumnMoved(TRealCol(RF), TRealCol(RT));
    // The sort column follows its cells, and so do the columns of a multi-column sort (the
    // direction kept in the high bits).
    if (FSortSettings->Column >= 0)
        FSortSettings->Column = MovedIndex(FSortSettings->Column, RF, RT);
    // A filter condition stays on its column's cells as the sort column does.
    for (Integer I = 0; I < Filter()->Count(); ++I)
        if (TFilterData* F = Filter()->Items(I); F->Column >= 0)
            F->Column = static_cast<SmallInt>(MovedIndex(F->Column, RF, RT));
    if (FSortSettings->IndexShow) {
        TSortIndexList& L = FSortSettings->SortIndexes;
        for (Integer I = 0; I < L.Count(); ++I) {
            const Integer V = L.Items(I);
            const Integer C = MovedIndex(V & 0xFFFF, RF, RT);
            L.SetInteger(I, static_cast<Integer>((static_cast<std::uint32_t>(V) & 0xFFFF0000u) |
                                                 static_cast<std::uint32_t>(C & 0xFFFF)));
        }
    }
}

void TDidAririzEvar::ColumnMoved(Integer FromIndex, Integer ToIndex)
{
    const Integer Place = GroupColPlace();
    RealColumnMoved(RealColIndex(FromIndex), RealColIndex(ToIndex));
    KeepGroupColPlace(Place);
    MoveItem(FCore.FColumnOrder, FromIndex, ToIndex);
    if (FCore.EnhRowColMove) {
        ColAxis().Move(FromIndex, ToIndex);
        ColWidthsChanged();
    }
    FCurrent.X = MovedIndex(FCurrent.X, FromIndex, ToIndex);
    FAnchor.X = MovedIndex(FAnchor.X, FromIndex, ToIndex);
    FCore.Rows.DisplayColumnMoved(TDisplCol(FromIndex), TDisplCol(ToIndex));
    FEdit.Input.Moved = true;
    if (FloatingFooter()->Visible() && FFooterPanel)
        FFooterPanel->Invalidate();
}

void TDidAririzEvar::RowMoved(Integer FromIndex, Integer ToIndex)
{
    {
        // OnRowMoved fires once the heights and the row tables have moved too.
        TMovedEvent Moved = std::move(OnRowMoved);
        OnRowMoved = nullptr;
        TScopeExit Back([this, &Moved] { OnRowMoved = std::move(Moved); });
        TBaseGrid::RowMoved(FromIndex, ToIndex);
    }
    if (FCore.EnhRowColMove) {
        RowAxis().Move(FromIndex, ToIndex);
        RowHeightsChanged();
    }
    const TDisplRow From(FromIndex), To(ToIndex);
    FCore.Rows.Moved(From, To, RealRow(From), RealRow(To), MouseActions()->RowSelectPersistent);
    FEdit.Input.Moved = true;
    if (OnRowMoved)
        OnRowMoved(this, FromIndex, ToIndex);
}

// ---- Rows -------------------------------------------------------------------------------------------

Integer TDidAririzEvar::InsertedRowsRealPlace(Integer ARow)
{
    // Rows opened at a display row go right before its real row, after the hidden rows above it,
    // which keep their real indexes. While grouped, a group whose rows are all hidden (its header
    // hidden with them) may lie among those: rows opened after it would stand in it, and its
    // header would show again above them, so that the display row asked for is a header. They
    // go before the first such header instead, at the end of the shown row's own group; right
    // after the fixed rows, before every group. After a group's summary there is no group
    // above to join: they stand in the hidden one.
    const Integer At = ARow < RowCount() ? RealRowIndex(ARow) : TotalRowCount();
    if (FNodes.GroupColumn == -1 || FNodes.GroupHiddenRows.empty() || ARow < FixedRows() || ARow == 0 ||
        FNodes.GroupSummaries.count(GroupRowKey(RealRowIndex(ARow - 1))))
        return At;
    for (Integer R = RealRowIndex(ARow - 1) + 1; R < At; ++R)
        if (FNodes.GroupHiddenRows.count(GroupRowKey(R)))
            return R;
    return At;
}

void TDidAririzEvar::InsertRows(Integer ARow, Integer ACount, bool)
{
    if (ACount <= 0 || ARow < 0 || ARow > RowCount())
        return;
    StructureChanging();
    const Integer RealAt = InsertedRowsRealPlace(ARow);
    const Integer OldCount = TotalRowCount();
    const TGridCoord Cur = FCurrent, Anc = FAnchor;
    // Rows opened inside a merged block join it; at its first row they go above it.
    const std::vector<TKeptBlock> Blocks = TakeBlocks({ARow});
    // Rows opened between two rows of a node join it.
    const std::vector<Integer> Levels =
        NodesOpening(std::vector<Integer>(static_cast<size_t>(ACount), RealAt));
    OpenStoredRows(ARow, ACount);
    FCore.Rows.Inserted(TDisplRow(ARow), TRealRow(RealAt), ACount, OldCount,
                        MouseActions()->RowSelectPersistent);
    std::vector<Integer> Opened;
    for (Integer K = 0; K < ACount && Levels.front() > 0; ++K)
        Opened.push_back(ARow + K);
    NodesOpened(Levels, Opened);
    PutBlocksBack(Blocks);
    // A hidden header above the new rows stays hidden (they stand before it): nothing to show.
    ShowRowsOfShownGroups();
    // The current cell stays with its row.
    FCurrent.Y = Shifted(Cur.Y, ARow, ACount);
    FAnchor.Y = Shifted(Anc.Y, ARow, ACount);
    Invalidate();
    if (!ComponentState().Contains(csDestroying))
        CellsChanged(TRect{0, ARow, ColCount() - 1, ARow + ACount});
}

void TDidAririzEvar::RemoveRows(Integer ARow, Integer ACount)
{
    if (ACount <= 0 || ARow < 0 || ARow >= RowCount())
        return;
    ACount = std::min(ACount, RowCount() - ARow);
    StructureChanging();
    const TGridCoord Cur = FCurrent, Anc = FAnchor;
    // A merged block loses the removed rows and keeps the rest.
    std::vector<Integer> Gone;
    for (Integer R = ARow; R < ARow + ACount; ++R)
        Gone.push_back(R);
    // While grouped, the headers right above the removed rows may be left without a row.
    const std::vector<Integer> Heads = HeadsAbove(RealRowsOf(this, Gone));
    NodesRemoving(RealRowsOf(this, Gone));
    const std::vector<TKeptBlock> Blocks = TakeBlocks(Gone);
    RemoveRowsWithTables(ARow, ACount);
    PutBlocksBack(Blocks);
    DropEmptyGroups(Heads);
    // The current cell stays with its row; one inside the run goes to the row taking its place.
    auto Keep = [&](Integer R) {
        Integer N = R >= ARow + ACount ? R - ACount : std::min(R, ARow);
        return std::max(std::min(N, RowCount() - 1), std::min(FixedRows(), RowCount() - 1));
    };
    FCurrent.Y = Keep(Cur.Y);
    FAnchor.Y = Keep(Anc.Y);
    Invalidate();
    // The listeners hear of the change once it is whole: one that cancels finds the rows gone
    // and the blocks, nodes and current cell already settled.
    CellsChanged(TRect{0, ARow, ColCount() - 1, ARow + ACount});
}

std::vector<Integer> TDidAririzEvar::HeadsAbove(const std::vector<Integer>& RealRows)
{
    // The rows grouping made right above each row (a group's header, its sub-headers), by key.
    std::vector<Integer> Keys;
    if (FNodes.GroupColumn == -1)
        return Keys;
    for (const Integer R : RealRows)
        for (Integer J = R - 1; J >= FNodes.GroupHeaderRows && GroupMadeRow(J); --J)
            if (const Integer Key = GroupRowKey(J); std::find(Keys.begin(), Keys.end(), Key) == Keys.end())
                Keys.push_back(Key);
    return Keys;
}

void TDidAririzEvar::DropEmptyGroups(const std::vector<Integer>& HeadKeys)
{
    // A group (or sub-group) with no row left, hidden or shown, has no header: regrouping would
    // make none. The innermost headers go first, so that a group whose sub-groups all went goes
    // too, and a group's summary with its header.
    if (FNodes.GroupColumn == -1 || HeadKeys.empty())
        return;
    const Integer Total = TotalRowCount(), End = Total - FCore.FixedFooters;
    auto IsSummary = [this](Integer Key) {
        if (FNodes.GroupSummaries.count(Key))
            return true;
        for (const auto& K : FNodes.SubGroups)
            if (K.Rows.count(Key) && !K.Texts.count(Key))
                return true;
        return false;
    };
    std::vector<std::pair<Integer, Integer>> Heads; // depth, real row
    for (const Integer Key : HeadKeys)
        if (const Integer R = FCore.Rows.RowOfKey(Key, Total); R >= 0 && GroupMadeRow(R) && !IsSummary(Key))
            Heads.emplace_back(GroupDepth(R), R);
    std::sort(Heads.rbegin(), Heads.rend());
    std::set<Integer> Gone; // real rows
    for (const auto& [Depth, R] : Heads) {
        bool Empty = true;
        Integer Summary = -1;
        for (Integer J = R + 1; J < End; ++J) {
            if (Gone.count(J))
                continue;
            const Integer Key = GroupRowKey(J);
            if (!GroupMadeRow(J) || (!IsSummary(Key) && GroupDepth(J) > Depth))
                Empty = false;
            else if (Depth == 0 && FNodes.GroupSummaries.count(Key))
                Summary = J;
            break;
        }
        // A row hidden with its group stays: no removal reaches it.
        if (!Empty || IsHiddenRow(R) || (Summary >= 0 && IsHiddenRow(Summary)))
            continue;
        Gone.insert(R);
        if (Summary >= 0)
            Gone.insert(Summary);
    }
    if (Gone.empty())
        return;
    std::vector<Integer> Displ;
    for (const Integer R : Gone) {
        const Integer Key = GroupRowKey(R);
        FNodes.GroupRows.erase(Key);
        FNodes.GroupSummaries.erase(Key);
        FNodes.GroupHeaderTexts.erase(Key);
        for (auto& K : FNodes.SubGroups) {
            K.Rows.erase(Key);
            K.Texts.erase(Key);
        }
        Displ.push_back(DisplRowIndex(R));
    }
    RemoveRowsAt(Displ);
}

void TDidAririzEvar::RemoveRowsEx(Integer ARow, Integer RCount)
{
    // The program's call: the rows go as RemoveRows takes them, nodes, blocks and groups kept.
    RemoveRows(ARow, RCount);
}

void TDidAririzEvar::RemoveRowsWithTables(Integer ARow, Integer RCount)
{
    // Removes display rows with their records; the per-row tables follow (each hidden row moves
    // up one real index per removed row before it: hidden rows may lie between the removed ones).
    if (RCount <= 0 || ARow < 0 || ARow >= RowCount())
        return;
    std::vector<Integer> RealGone;
    for (Integer R = ARow; R < ARow + RCount && R < RowCount(); ++R)
        RealGone.push_back(RealRowIndex(R));
    const Integer OldCount = TotalRowCount();
    DropStoredRows(ARow, RCount);
    FCore.Rows.Removed(TDisplRow(ARow), static_cast<Integer>(RealGone.size()), TRealRowList(RealGone),
                       OldCount, MouseActions()->RowSelectPersistent);
    // The view stays inside the shorter grid (a later key would scroll it, ending the edit it opens).
    KeepTopRowInRange();
}

void TDidAririzEvar::RemoveRowsInternal(Integer ARow, Integer ACount)
{
    if (ACount <= 0 || ARow < 0 || ARow >= RowCount())
        return;
    ACount = std::min(ACount, RowCount() - ARow);
    // A merged block loses the removed rows and keeps the rest (clearing their records alone
    // would take it apart).
    std::vector<Integer> Gone;
    for (Integer R = ARow; R < ARow + ACount; ++R)
        Gone.push_back(R);
    // The nodes around lose the rows (a node on one of them goes) before their records are cleared.
    NodesRemoving(RealRowsOf(this, Gone));
    const std::vector<TKeptBlock> Blocks = TakeBlocks(Gone);
    ClearPropRect(0, ARow, ColCount() - 1, ARow + ACount - 1);
    RemoveRowsWithTables(ARow, ACount);
    PutBlocksBack(Blocks);
    CellsChanged(TRect{0, ARow, ColCount() - 1, ARow + ACount});
}

Integer TDidAririzEvar::UndoInsertRow(Integer ARealRow, const std::vector<AnsiString>& Texts, Integer Key)
{
    // The row goes back to its real place: the hidden rows that followed it when it was removed
    // (a contracted node's, rows hidden by HideRow) follow it again. Its display row is the number
    // of shown rows before that place.
    Integer Real = std::clamp<Integer>(ARealRow, 0, TotalRowCount());
    Integer R = Real - HiddenBelow(Real);
    if (R < FixedRows() || R > RowCount()) {
        R = std::clamp<Integer>(R, FixedRows(), RowCount());
        Real = R < RowCount() ? RealRowIndex(R) : TotalRowCount();
    }
    InsertRowsAt({R}, {Real});
    if (R >= RowCount())
        return -1;
    FCore.Rows.RestoreKey(RealRow(TDisplRow(R)), Key, TotalRowCount());
    const Integer Total = ColCount() + NumHiddenColumns();
    for (Integer C = 0; C < Total && C < static_cast<Integer>(Texts.size()); ++C)
        SetGridCell(TStoredCell{TRealCol(C), TDisplRow(R)}, Texts[static_cast<std::size_t>(C)]);
    return UndoRowKey(R);
}

void TDidAririzEvar::UndoRemoveRow(Integer Key)
{
    // A row hidden since is shown to go.
    if (const Integer Hidden = UndoKeyRow(Key); Hidden >= 0 && IsHiddenRow(Hidden))
        UnHideRow(Hidden);
    const Integer Real = UndoKeyRow(Key);
    const Integer Shown = Real < 0 ? -1 : ShownRowOf(Real);
    if (Shown >= 0)
        RemoveRowsInternal(Shown, 1);
}

void TDidAririzEvar::UndoOpened(const std::vector<std::pair<Integer, Integer>>& Rows,
                                const std::vector<std::pair<Integer, Integer>>& Cols, bool Open,
                                const TOpenedFixed& Fixed)
{
    // Growing the grid may have brought back fixed columns and rows the program asked for, and
    // taking the rows and columns away again may lower them: each way the step ends with the
    // fixed ones it had, unless the program changed them since.
    const Integer WantCols = Open ? Fixed.ColsAfter : Fixed.ColsBefore,
                  WantRows = Open ? Fixed.RowsAfter : Fixed.RowsBefore;
    const bool PutCols =
        WantCols >= 0 && TBaseGrid::FixedCols() == (Open ? Fixed.ColsBefore : Fixed.ColsAfter);
    const bool PutRows =
        WantRows >= 0 && TBaseGrid::FixedRows() == (Open ? Fixed.RowsBefore : Fixed.RowsAfter);
    auto PutFixed = [&] {
        if (PutCols && TBaseGrid::FixedCols() != WantCols && WantCols < ColCount())
            TBaseGrid::SetFixedCols(WantCols);
        if (PutRows && TBaseGrid::FixedRows() != WantRows && WantRows < RowCount())
            TBaseGrid::SetFixedRows(WantRows);
    };
    // Rows and columns the step brought back from those a smaller count set aside are set aside
    // again by undo, with what they hold, and brought back by redo: as the last shown ones, in
    // their order (the places the growth gave them). Where they no longer are (the program moved
    // things since), they go, and come back empty, as any other opened row or column.
    const std::vector<Integer>&AsideRows = Fixed.SetAsideRowKeys, &AsideCols = Fixed.SetAsideColKeys;
    auto Aside = [](const std::vector<Integer>& Keys, Integer Key) {
        return std::find(Keys.begin(), Keys.end(), Key) != Keys.end();
    };
    const Integer NRows = static_cast<Integer>(AsideRows.size()),
                  NCols = static_cast<Integer>(AsideCols.size());
    if (!Open) {
        // Fewer fixed ones first, so that the columns and rows that go are not fixed ones.
        if (PutCols && WantCols < TBaseGrid::FixedCols())
            TBaseGrid::SetFixedCols(WantCols);
        if (PutRows && WantRows < TBaseGrid::FixedRows())
            TBaseGrid::SetFixedRows(WantRows);
        // The new rows go first (they stand after those brought back); then the rows brought
        // back are set aside again when they are the last shown ones, in their order.
        for (auto It = Rows.rbegin(); It != Rows.rend(); ++It)
            if (!Aside(AsideRows, It->second))
                UndoRemoveRow(It->second);
        bool RowsAsLines = NRows > 0 && RowCount() - NRows >= 1;
        for (Integer K = 0; RowsAsLines && K < NRows; ++K) {
            const Integer Real = UndoKeyRow(AsideRows[static_cast<std::size_t>(K)]);
            RowsAsLines = Real >= 0 && !IsHiddenRow(Real) && ShownRowOf(Real) == RowCount() - NRows + K;
        }
        if (RowsAsLines)
            SetRowCount(RowCount() - NRows);
        else
            for (auto It = AsideRows.rbegin(); It != AsideRows.rend(); ++It)
                UndoRemoveRow(*It);
        // Each column goes where it is now: columns moved or inserted since keep their places and
        // texts. A column hidden since is shown to go.
        auto RemoveCol = [&](Integer Key) {
            const Integer Real = UndoKeyCol(Key);
            if (Real < 0)
                return;
            if (IsHiddenColumn(Real))
                UnHideColumn(Real);
            const Integer Shown = DisplColIndex(Real);
            if (Shown >= FixedCols() && Shown < ColCount())
                RemoveCols(TDisplCol(Shown), 1);
        };
        for (auto It = Cols.rbegin(); It != Cols.rend(); ++It)
            if (!Aside(AsideCols, It->second))
                RemoveCol(It->second);
        bool ColsAsLines = NCols > 0 && ColCount() - NCols >= 1;
        for (Integer K = 0; ColsAsLines && K < NCols; ++K) {
            const Integer Real = UndoKeyCol(AsideCols[static_cast<std::size_t>(K)]);
            ColsAsLines = Real >= 0 && !IsHiddenColumn(Real) && DisplColIndex(Real) == ColCount() - NCols + K;
        }
        if (ColsAsLines)
            SetColCount(ColCount() - NCols);
        else
            for (auto It = AsideCols.rbegin(); It != AsideCols.rend(); ++It)
                RemoveCol(*It);
        PutFixed();
        return;
    }
    // Redo brings back the rows and columns set aside first, when they are still the first ones
    // aside, in their order.
    auto Front = [](const std::deque<TCutLine>& Kept, const std::vector<Integer>& Keys) {
        if (Keys.empty() || Kept.size() < Keys.size())
            return false;
        for (std::size_t K = 0; K < Keys.size(); ++K)
            if (Kept[K].Key != Keys[K])
                return false;
        return true;
    };
    const bool RowsAsLines = Front(FCore.Rows.CutRows(), AsideRows);
    const bool ColsAsLines = Front(FCore.Rows.CutCols(), AsideCols);
    if (ColsAsLines)
        SetColCount(ColCount() + NCols);
    // Each column opens again at its real place, also behind hidden columns there (a grid grown
    // at its end puts a new column after its hidden last one, inserting puts it before them).
    for (const auto& [Real, Key] : Cols) {
        if (ColsAsLines && Aside(AsideCols, Key))
            continue;
        Integer C = 0;
        while (C < ColCount() && RealColIndex(C) < Real)
            ++C;
        InsertCols(TDisplCol(C), 1);
        if (C >= ColCount())
            continue;
        const Integer Want = std::clamp<Integer>(Real, 0, TotalColCount() - 1);
        if (RealColIndex(C) != Want)
            RealColumnMoved(RealColIndex(C), Want);
        FCore.Rows.RestoreColKey(TRealCol(RealColIndex(C)), Key);
    }
    // Rows opened at the end stand after every hidden row; those the step opened before hidden
    // last rows (a grid grown at its end) go back among them as the step left them.
    Integer EndFrom = -1;
    std::vector<Integer> EndBefore;
    if (RowsAsLines)
        SetRowCount(RowCount() + NRows);
    for (std::size_t K = 0; K < Rows.size(); ++K) {
        if (RowsAsLines && Aside(AsideRows, Rows[K].second))
            continue;
        // Where the rows were opened, above the fixed rows too. A row opened among others goes
        // back to its real place (rows shown or hidden since moved its display row); the display
        // row is the number of shown rows before that place.
        Integer R = std::clamp<Integer>(Rows[K].first, 0, RowCount());
        const bool AtEnd = R == RowCount();
        const Integer Real = K < Fixed.RowsReal.size() ? Fixed.RowsReal[K] : -1;
        if (!AtEnd && Real >= 0 && Real < TotalRowCount()) {
            R = Real - HiddenBelow(Real);
            InsertRowsAt({R}, {Real});
        } else {
            InsertRows(R, 1);
        }
        if (R >= RowCount())
            continue;
        FCore.Rows.RestoreKey(RealRow(TDisplRow(R)), Rows[K].second, TotalRowCount());
        if (AtEnd && K < Fixed.RowsHiddenBefore.size()) {
            if (EndFrom < 0)
                EndFrom = R;
            EndBefore.push_back(Fixed.RowsHiddenBefore[K]);
        }
    }
    if (!EndBefore.empty()) {
        // A row placed between two rows of a merged block (among its hidden rows) joins it, as a
        // row brought back by a larger count does.
        const std::vector<TKeptBlock> Blocks =
            TakeBlocksOpenedAt(FCore.Rows.BroughtBackBefore(EndFrom, EndBefore));
        FCore.Rows.BroughtBack(EndFrom, EndBefore, MouseActions()->RowSelectPersistent);
        PutBlocksBack(Blocks);
        Invalidate();
    }
    PutFixed();
}

TDidAririzEvar::TOpening TDidAririzEvar::WatchOpening()
{
    TOpening O;
    if (!UndoRedo())
        return O;
    O.Watching = true;
    O.FixedCols = TBaseGrid::FixedCols();
    O.FixedRows = TBaseGrid::FixedRows();
    const Integer Total = TotalRowCount();
    O.Keys.reserve(static_cast<std::size_t>(Total));
    for (Integer R = 0; R < Total; ++R)
        O.Keys.push_back(UndoRealRowKey(R));
    std::sort(O.Keys.begin(), O.Keys.end());
    for (Integer C = 0; C < TotalColCount(); ++C)
        O.ColKeys.push_back(UndoColKey(C));
    std::sort(O.ColKeys.begin(), O.ColKeys.end());
    for (const TCutLine& L : FCore.Rows.CutRows())
        O.CutRowKeys.push_back(L.Key);
    std::sort(O.CutRowKeys.begin(), O.CutRowKeys.end());
    for (const TCutLine& L : FCore.Rows.CutCols())
        O.CutColKeys.push_back(L.Key);
    std::sort(O.CutColKeys.begin(), O.CutColKeys.end());
    return O;
}

void TDidAririzEvar::RegisterOpening(const TOpening& Before)
{
    TRudUvudUndoRedo* U = UndoRedo();
    if (!Before.Watching || !U)
        return;
    std::vector<std::pair<Integer, Integer>> Rows, Cols;
    if (TotalRowCount() > static_cast<Integer>(Before.Keys.size()))
        for (Integer R = 0; R < RowCount(); ++R) {
            const Integer Key = UndoRowKey(R);
            if (!std::binary_search(Before.Keys.begin(), Before.Keys.end(), Key))
                Rows.push_back({R, Key});
        }
    if (TotalColCount() > static_cast<Integer>(Before.ColKeys.size()))
        for (Integer C = 0; C < ColCount(); ++C) {
            const Integer Key = UndoColKey(RealColIndex(C));
            if (!std::binary_search(Before.ColKeys.begin(), Before.ColKeys.end(), Key))
                Cols.push_back({RealColIndex(C), Key});
        }
    // Rows and columns a smaller count had set aside come back with the cells the grid kept of
    // them: undo sets them aside again and redo brings them back, what they hold with them (see
    // UndoOpened). Otherwise rows and columns cut at the grid's end come back with the cells the
    // grid kept of them (a cell set aside with a row or column cut): redo opens them empty, so
    // their texts and looks are changes of the step, which redo writes again after opening them
    // (and undo empties them before taking them away), in hidden rows too.
    auto WasAside = [](const std::vector<Integer>& Keys, Integer Key) {
        return std::binary_search(Keys.begin(), Keys.end(), Key);
    };
    std::vector<Integer> AsideRows, AsideCols; // real rows and columns, ascending
    auto Revived = [&](Integer Col, Integer Real) {
        if (const AnsiString T = GetRealRowCell(Col, Real); !T.empty())
            U->RegisterGridChange(this, Col, Real, AnsiString(), T);
        AnsiString Look;
        if (!IsHiddenRow(Real)) {
            Look = CellLook(TStoredCell{TRealCol(Col), TDisplRow(ShownRowOf(Real))});
        } else if (TCellProperties* CP = RealRecordAt(Col, Real)) {
            auto* G = dynamic_cast<TCellGraphic*>(CP->GraphicObject());
            Look = RecordLook(CP, G, G ? G->CellType : ctEmpty);
        }
        if (!Look.empty())
            U->RegisterLook(this, Col, Real, AnsiString(), Look);
    };
    const Integer TotalCols = TotalColCount();
    std::vector<Integer> OpenedRows, OpenedCols;
    TOpenedFixed Fixed{
        Before.FixedCols, Before.FixedRows, TBaseGrid::FixedCols(), TBaseGrid::FixedRows(), {}, {}, {}, {}};
    for (const auto& [R, Key] : Rows) {
        OpenedRows.push_back(RealRow(TDisplRow(R)).Value());
        Fixed.RowsReal.push_back(OpenedRows.back());
        if (WasAside(Before.CutRowKeys, Key)) {
            Fixed.SetAsideRowKeys.push_back(Key);
            AsideRows.push_back(OpenedRows.back());
        }
    }
    std::sort(OpenedRows.begin(), OpenedRows.end());
    std::sort(AsideRows.begin(), AsideRows.end());
    // Cols holds real columns already.
    for (const auto& [C, Key] : Cols) {
        OpenedCols.push_back(C);
        if (WasAside(Before.CutColKeys, Key)) {
            Fixed.SetAsideColKeys.push_back(Key);
            AsideCols.push_back(C);
        }
    }
    std::sort(AsideCols.begin(), AsideCols.end());
    for (const Integer Real : OpenedRows)
        Fixed.RowsHiddenBefore.push_back(HiddenBelow(Real));
    U->RegisterOpened(this, std::move(Rows), std::move(Cols), Fixed);
    for (const Integer Real : OpenedRows)
        if (!std::binary_search(AsideRows.begin(), AsideRows.end(), Real))
            for (Integer C = 0; C < TotalCols; ++C)
                if (!std::binary_search(AsideCols.begin(), AsideCols.end(), C))
                    Revived(C, Real);
    // Hidden rows keep the cells of columns cut at the end too.
    for (Integer Real = 0, Total = TotalRowCount(); Real < Total && !OpenedCols.empty(); ++Real)
        if (!std::binary_search(OpenedRows.begin(), OpenedRows.end(), Real))
            for (const Integer C : OpenedCols)
                if (!std::binary_search(AsideCols.begin(), AsideCols.end(), C))
                    Revived(C, Real);
}

void TDidAririzEvar::UndoMergeBlock(Integer ACol, Integer ARealRow, Integer NCols, Integer NRows, bool Merge)
{
    // A block reaching past the grid's last row ends there; one past its last column, or that lost
    // all but one cell, is not made.
    if (Merge) {
        NRows = std::min(NRows, TotalRowCount() - ARealRow);
        if ((NCols <= 1 && NRows <= 1) || ACol < 0 || ARealRow < 0 || ACol + NCols > TotalColCount())
            return;
    }
    StructureChanging();
    TBaseGrid::UndoMergeBlock(ACol, ARealRow, NCols, NRows, Merge);
}

void TDidAririzEvar::AddRow()
{
    if (FloatingFooter()->Visible() && RowCount() > FixedRows() + 1)
        InsertRows(TDisplRow(RowCount() - 1), 1);
    else
        InsertRows(TDisplRow(RowCount()), 1);
}

// ---- Columns ----------------------------------------------------------------------------------------

void TDidAririzEvar::InsertCols(Integer ACol, Integer ACount)
{
    if (ACount <= 0 || ACol < 0 || ACol > ColCount())
        return;
    StructureChanging();
    const Integer Old = ColCount();
    // Merged blocks at the place are kept by their columns' keys while the new columns find their
    // real places (hidden columns of a block beside them included), and merged again over the
    // real columns from their first to their last: new columns between them join them.
    const std::vector<TKeptColBlock> Blocks = TakeColBlocks({ACol - 1, ACol});
    TCounterHold Reshaping(FNodes.ColsReshaping);
    SetColCountRaw(Old + ACount);
    // Each new column starts at the end and moves into place, carrying nothing along. The cells
    // are kept by real column: the new display column's real column is the one cleared. Its real
    // place follows the display column before it, ahead of hidden columns there, so that removing
    // a column and inserting one at its place keeps every other column where it was.
    for (Integer I = 0; I < ACount; ++I) {
        const Integer From = Old + I, To = ACol + I;
        ClearRealColumn(RealColIndex(From));
        if (From != To)
            MoveColumn(From, To);
        const Integer Want = To == 0 ? 0 : RealColIndex(To - 1) + 1;
        if (RealColIndex(To) != Want)
            RealColumnMoved(RealColIndex(To), Want);
        SetColWidths(To, DefaultColWidth());
    }
    PutColBlocksBack(Blocks);
    FEdit.Input.Moved = false;
    if (TRudUvudUndoRedo* U = UndoRedo()) {
        std::vector<Integer> Keys;
        for (Integer I = 0; I < ACount; ++I)
            Keys.push_back(UndoColKey(RealColIndex(ACol + I)));
        U->ColsInserted(this, Keys);
    }
}

void TDidAririzEvar::RemoveCols(Integer ACol, Integer ACount)
{
    if (ACount <= 0 || ACol < 0 || ACol >= ColCount())
        return;
    ACount = std::min(ACount, ColCount() - ACol);
    if (ColCount() - ACount < 1)
        return;
    StructureChanging();
    // A merged block loses the removed columns and keeps the rest (their keys go with them).
    // Every block the removed columns pass on their way to the end is kept as well: one moved
    // past a block's hidden column would land inside the block and be counted in its span.
    std::vector<Integer> Passed;
    for (Integer C = ACol; C < ColCount(); ++C)
        Passed.push_back(C);
    const std::vector<TKeptColBlock> Blocks = TakeColBlocks(Passed);
    TCounterHold Reshaping(FNodes.ColsReshaping);
    for (Integer I = 0; I < ACount; ++I) {
        const Integer Last = ColCount() - 1;
        ClearRealColumn(RealColIndex(ACol));
        if (ACol != Last)
            MoveColumn(ACol, Last);
        FCore.Rows.SetColMark(TDisplCol(Last), false);
        // The emptied column goes past every real column, hidden ones at the end too, before
        // the count drops it.
        const Integer End = TotalColCount() - 1;
        if (RealColIndex(Last) != End)
            RealColumnMoved(RealColIndex(Last), End);
        SetColCountRaw(Last);
    }
    PutColBlocksBack(Blocks);
    FEdit.Input.Moved = false;
    CellsChanged(TRect{ACol, 0, ACol + ACount, RowCount() - 1});
}

void TDidAririzEvar::SetLoadColCount(Integer Count)
{
    const Integer Right = IncludeFixedCells() ? 0 : std::min(FixedRightCols(), ColCount());
    if (Right <= 0 || Count == ColCount()) {
        SetColCount(Count);
        return;
    }
    const Integer At = GetSaveEndCol() + 1;
    if (Count < ColCount()) {
        // Only columns of the range go: the fixed ones on either side stay.
        const Integer N = std::min(ColCount() - Count, GetSaveColCount());
        RemoveCols(At - N, N);
        return;
    }
    const Integer N = Count - ColCount();
    InsertCols(At, N);
    // The new columns stand before the fixed ones on the right in the real order too, after any
    // hidden column of the range, so that a real field index reaches them after the range's own.
    for (Integer D = At; D < At + N; ++D) {
        const Integer Want = RealColIndex(At + N) - 1;
        if (RealColIndex(D) < Want)
            RealColumnMoved(RealColIndex(D), Want);
    }
}

void TDidAririzEvar::SetLoadRowCount(Integer Count)
{
    const Integer Footers = IncludeFixedCells() ? 0 : std::min(FixedFooters(), RowCount());
    const Integer First = RowCount() - Footers;
    // Rows the load leaves out are removed as rows are, so that the hidden rows below them stay
    // hidden rows of the grid instead of falling past its end.
    if (Footers <= 0 && NumHiddenRows() > 0 && Count >= 1 && Count < RowCount()) {
        RemoveRowsInternal(Count, RowCount() - Count);
        return;
    }
    if (Footers <= 0 || Count == RowCount() || Count < FixedRows() + Footers) {
        SetRowCount(Count);
        return;
    }
    if (Count > RowCount()) {
        InsertRows(First, Count - RowCount());
        return;
    }
    // Only normal rows go: the fixed rows on either side stay.
    const Integer N = std::min(RowCount() - Count, First - FixedRows());
    RemoveRowsInternal(First - N, N);
}

void TDidAririzEvar::ClearRealColumn(Integer RC)
{
    ClearPropRect(RC, 0, RC, RowCount() - 1);
    // The program's objects in the cells go too: left in the store past the last column, they
    // would turn up in the next column added there.
    for (Integer R = 0; R < RowCount(); ++R) {
        if (!Cells(RC, R).empty())
            SetCells(RC, R, "");
        if (Objects(RC, R))
            SetObjects(RC, R, nullptr);
    }
    // Undo no longer finds the column's changes (it is removed or becomes a new column), and the
    // hidden rows' texts and records of it go too.
    FCore.Rows.RealColumnCleared(TRealCol(RC), [this](TGridCell& Cell) {
        if (TCellProperties* CP = AsRecord(Cell.Object))
            FreeCellRecord(CP);
    });
}

void TDidAririzEvar::AddColumn()
{
    InsertCols(TDisplCol(ColCount()), 1);
}

// ---- Clearing ---------------------------------------------------------------------------------------

void TDidAririzEvar::BeginClearStep()
{
    ++FXchg.ClearDepth;
}

void TDidAririzEvar::EndClearStep()
{
    if (--FXchg.ClearDepth > 0 || !FXchg.ClearUndo)
        return;
    TRudUvudUndoRedo* U = FXchg.ClearUndo;
    FXchg.ClearUndo = nullptr;
    U->StopSequence();
}

TRudUvudUndoRedo* TDidAririzEvar::ClearStep(bool Open)
{
    if (FXchg.ClearUndo)
        return FXchg.ClearUndo;
    if (FXchg.UnrecordedClears > 0 || ComponentState().Contains(csDestroying))
        return nullptr;
    TRudUvudUndoRedo* U = UndoRedo();
    if (U && Open) {
        U->StartSequence();
        FXchg.ClearUndo = U;
    }
    return U;
}

void TDidAririzEvar::ClearRect(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2)
{
    BeginClearStep();
    TScopeExit End([this] { EndClearStep(); });
    const Integer Cols = TotalColCount(), Rows = RowCount();
    if (!FXchg.KeepPropsOnClear) {
        // A block loses its cells' properties only whole: it is split first (also where the
        // rectangle holds part of it), and undo merges it again.
        const bool Blocks = MergeCount() > 0 && !ComponentState().Contains(csDestroying);
        for (Integer C = std::max<Integer>(ACol1, 0); C <= ACol2 && C < Cols && Blocks; ++C)
            for (Integer R = std::max<Integer>(ARow1, 0); R <= ARow2 && R < Rows; ++R)
                if (IsMergedCell(C, R)) {
                    const TBlockBase B = BlockBase(C, R);
                    if (TRudUvudUndoRedo* U = B.Record ? ClearStep(true) : nullptr)
                        U->RegisterBlock(this, B.Col, B.RealRow, B.SpanX + 1, B.SpanY + 1, false);
                    SplitCells(C, R);
                }
        for (Integer C = std::max<Integer>(ACol1, 0); C <= ACol2 && C < Cols; ++C)
            for (Integer R = std::max<Integer>(ARow1, 0); R <= ARow2 && R < Rows; ++R) {
                if (!RecordAt(C, R))
                    continue;
                // Undo gives the look back, the picture the program lent the cell included.
                const TStoredCell S{TRealCol(C), TDisplRow(R)};
                const AnsiString Look = ClearStep(false) ? CellLook(S) : AnsiString();
                ClearPropRect(C, R, C, R);
                if (TRudUvudUndoRedo* U = ClearStep(false); U && Look != CellLook(S))
                    ClearStep(true)->RegisterLook(this, C, RealRowIndex(R), Look, CellLook(S));
            }
    }
    for (Integer C = ACol1; C <= ACol2; ++C)
        for (Integer R = ARow1; R <= ARow2; ++R)
            if (const AnsiString Was = Cells(C, R); !Was.empty()) {
                if (TRudUvudUndoRedo* U = ClearStep(true))
                    U->RegisterGridChange(this, C, RealRowIndex(R), Was, AnsiString());
                SetCells(C, R, "");
                UserEmptiedCell(C, RealRowIndex(R));
            }
    if (!ComponentState().Contains(csDestroying))
        CellsChanged(TRect{ACol1, ARow1, ACol2, ARow2});
}

void TDidAririzEvar::ClearForRead(TRealCol Col, TDisplRow From, TDisplRow To)
{
    ++FXchg.UnrecordedClears;
    TScopeExit Recorded([this] { --FXchg.UnrecordedClears; });
    ClearRect(TStoredCell{Col, From}, TStoredCell{Col, To});
}

void TDidAririzEvar::ClearRows(Integer ARow, Integer ACount)
{
    // One step with the values grouping keeps for the rows.
    BeginClearStep();
    TScopeExit End([this] { EndClearStep(); });
    ClearKeptCells(ARow, ARow + ACount - 1, false);
    ClearRect(TStoredCell{TRealCol(0), TDisplRow(ARow)},
              TStoredCell{TRealCol(TotalColCount() - 1), TDisplRow(ARow + ACount - 1)});
}

void TDidAririzEvar::ClearCols(Integer ACol, Integer ACount)
{
    ClearRect(TStoredCell{TRealCol(ACol), TDisplRow(0)},
              TStoredCell{TRealCol(ACol + ACount - 1), TDisplRow(RowCount() - 1)});
}

void TDidAririzEvar::ClearNormalRows(Integer ARow, Integer ACount)
{
    // The normal cells run from the first shown normal column to the last one by real column
    // (hidden columns between them included); the fixed columns on either side keep theirs,
    // wherever hidden columns lie.
    const TDisplCol First(FixedCols()), Last(ColCount() - FixedRightCols() - 1);
    if (Last < First)
        return;
    BeginClearStep();
    TScopeExit End([this] { EndClearStep(); });
    ClearKeptCells(ARow, ARow + ACount - 1, false);
    ClearRect(TStoredCell{RealCol(First), TDisplRow(ARow)},
              TStoredCell{RealCol(Last), TDisplRow(ARow + ACount - 1)});
}

void TDidAririzEvar::ClearNormalCols(Integer ACol, Integer ACount)
{
    ClearRect(TStoredCell{TRealCol(ACol), TDisplRow(FixedRows())},
              TStoredCell{TRealCol(ACol + ACount - 1), TDisplRow(RowCount() - FixedFooters() - 1)});
}

void TDidAririzEvar::ClearNormalCells()
{
    // The normal columns as ClearNormalRows takes them.
    const TDisplCol First(FixedCols()), Last(ColCount() - FixedRightCols() - 1);
    if (Last < First)
        return;
    BeginClearStep();
    TScopeExit End([this] { EndClearStep(); });
    ClearKeptCells(FixedRows(), RowCount() - FixedFooters() - 1, false);
    ClearRect(TStoredCell{RealCol(First), TDisplRow(FixedRows())},
              TStoredCell{RealCol(Last), TDisplRow(RowCount() - FixedFooters() - 1)});
}

void TDidAririzEvar::ClearSelection()
{
    // One undo step for every cell it empties.
    BeginClearStep();
    TScopeExit End([this] { EndClearStep(); });
    // Marked rows or columns are what is selected: their normal cells are emptied (marked
    // columns by their real column), the fixed cells keep theirs.
    // The rows grouping made (a group's header or summary) keep their texts: they show the value
    // their group's rows share, which the next UnGroup gives back to those rows. Runs calls Clear
    // for each run of other rows from Top to Bottom.
    auto Runs = [this](Integer Top, Integer Bottom, const auto& Clear) {
        for (Integer R = Top; R <= Bottom;) {
            if (R < RowCount() && GroupMadeRow(RealRowIndex(R))) {
                ++R;
                continue;
            }
            Integer End = R;
            while (End + 1 <= Bottom && !(End + 1 < RowCount() && GroupMadeRow(RealRowIndex(End + 1))))
                ++End;
            Clear(R, End);
            R = End + 1;
        }
    };
    TMouseActions& MA = *MouseActions();
    if (MA.DisjunctRowSelect()) {
        for (Integer R = FixedRows(); R < RowCount() - FixedFooters(); ++R)
            if (RowSelectedShown(TDisplRow(R)) && !GroupMadeRow(RealRowIndex(R)))
                ClearNormalRows(R, 1);
        return;
    }
    if (MA.DisjunctColSelect()) {
        for (Integer C = FixedCols(); C < ColCount() - FixedRightCols(); ++C)
            if (GetColSelect(C)) {
                const TRealCol Real = RealCol(TDisplCol(C));
                Runs(FixedRows(), RowCount() - FixedFooters() - 1, [&](Integer Top, Integer Bottom) {
                    ClearRect(TStoredCell{Real, TDisplRow(Top)}, TStoredCell{Real, TDisplRow(Bottom)});
                });
            }
        return;
    }
    // The shown columns of the selection, as runs of neighbouring real columns: a hidden column
    // between two selected ones is not part of the selection and keeps its texts.
    const TGridRect S = Selection();
    const TDisplCol Last(std::max(S.Left, S.Right));
    for (TDisplCol C(std::min(S.Left, S.Right)); C <= Last;) {
        const TRealCol First = RealCol(C);
        TRealCol End = First;
        for (++C; C <= Last && RealCol(C) == End + 1; ++C)
            End = End + 1;
        Runs(std::min(S.Top, S.Bottom), std::max(S.Top, S.Bottom), [&](Integer Top, Integer Bottom) {
            ClearRect(TStoredCell{First, TDisplRow(Top)}, TStoredCell{End, TDisplRow(Bottom)});
        });
    }
}

void TDidAririzEvar::Clear()
{
    // A reset of the whole content, as a load makes (the loads clear with it): no step of undo.
    ++FXchg.UnrecordedClears;
    TScopeExit Recorded([this] { --FXchg.UnrecordedClears; });
    DropCutLines();
    ClearKeptCells(0, RowCount() - 1, false);
    ClearRect(TStoredCell{TRealCol(0), TDisplRow(0)},
              TStoredCell{TRealCol(TotalColCount() - 1), TDisplRow(RowCount() - 1)});
}

void TDidAririzEvar::ClearAll()
{
    Clear();
    ClearKeptCells(0, RowCount() - 1, true);
    FCore.Rows.ClearHiddenTexts();
}

// ---- Removing by selection --------------------------------------------------------------------------

void TDidAririzEvar::RemoveSelectedRows()
{
    // Collected first, removed as runs from the bottom so each removal is one pass.
    std::vector<Integer> Rows;
    for (Integer R = FixedRows(); R < RowCount() - FixedFooters(); ++R)
        if (RowSelectedShown(TDisplRow(R)))
            Rows.push_back(R);
    for (size_t I = Rows.size(); I > 0;) {
        size_t J = I - 1;
        while (J > 0 && Rows[J - 1] == Rows[J] - 1)
            --J;
        RemoveRows(TDisplRow(Rows[J]), static_cast<Integer>(I - J));
        I = J;
    }
    ClearRowSelect();
}

void TDidAririzEvar::RemoveUnSelectedRows()
{
    std::vector<Integer> Rows;
    for (Integer R = FixedRows(); R < RowCount() - FixedFooters(); ++R)
        if (!RowSelectedShown(TDisplRow(R)))
            Rows.push_back(R);
    for (size_t I = Rows.size(); I > 0;) {
        size_t J = I - 1;
        while (J > 0 && Rows[J - 1] == Rows[J] - 1)
            --J;
        RemoveRows(TDisplRow(Rows[J]), static_cast<Integer>(I - J));
        I = J;
    }
}

void TDidAririzEvar::RemoveSelectedCols()
{
    if (MouseActions()->DisjunctColSelect()) {
        // From the last, so that the columns still to go keep their places.
        for (Integer X = ColCount() - 1; X >= FixedCols(); --X)
            if (GetColSelect(X))
                RemoveCols(TDisplCol(X), 1);
        ClearColSelect();
        return;
    }
    const TGridRect S = Selection();
    const Integer L = std::min(S.Left, S.Right), R = std::max(S.Left, S.Right);
    RemoveCols(TDisplCol(L), R - L + 1);
}

void TDidAririzEvar::RemoveUnSelectedCols()
{
    if (MouseActions()->DisjunctColSelect()) {
        for (Integer X = ColCount() - 1; X >= FixedCols(); --X)
            if (!GetColSelect(X))
                RemoveCols(TDisplCol(X), 1);
    } else {
        const TGridRect S = Selection();
        const Integer L = std::min(S.Left, S.Right), R = std::max(S.Left, S.Right);
        RemoveCols(TDisplCol(R + 1), ColCount() - R - 1);
        RemoveCols(TDisplCol(FixedCols()), L - FixedCols());
    }
    ClearColSelect();
}

void TDidAririzEvar::HideSelectedRows()
{
    std::vector<Integer> Rows;
    for (Integer R = FixedRows(); R < RowCount() - FixedFooters(); ++R)
        if (RowSelectedShown(TDisplRow(R)))
            Rows.push_back(R);
    if (!Rows.empty())
        HideRowList(Rows);
}

void TDidAririzEvar::HideUnSelectedRows()
{
    std::vector<Integer> Rows;
    for (Integer R = FixedRows(); R < RowCount() - FixedFooters(); ++R)
        if (!RowSelectedShown(TDisplRow(R)))
            Rows.push_back(R);
    if (!Rows.empty())
        HideRowList(Rows);
}

void TDidAririzEvar::RemoveDuplicates(Integer ACol, bool)
{
    // The column as shown: its texts are stored under its real column.
    const Integer RC = RemapCol(ACol);
    // One pass with a set of the texts seen: O(n log n) instead of comparing every pair. In a
    // grouped grid the rows grouping made are no data and stay, and a row's value of a
    // sub-grouped column is its own (shown in its sub-header, its cell empty).
    const Integer ColKey = FCore.Rows.ColKey(TRealCol(RC));
    std::vector<Integer> Rows;
    std::set<AnsiString> Seen;
    for (Integer R = FixedRows(); R < RowCount() - FixedFooters(); ++R) {
        const Integer Real = RealRowIndex(R);
        if (GroupMadeRow(Real))
            continue;
        if (!Seen.insert(UndoOwnText(ColKey, Real, Cells(RC, R))).second)
            Rows.push_back(R);
    }
    // The duplicates go together in one pass over the rows, however scattered they are.
    RemoveRowsAt(Rows);
}

// ---- Merging and splitting --------------------------------------------------------------------------

void TDidAririzEvar::MergeColumnCells(Integer ACol, bool B)
{
    const Integer Last = RowCount() - FixedFooters() - 1;
    // A cell lying in a block that reaches out of the column, or out of the rows merged, ends a
    // run and starts none: a block made over it would cut that block, whose cells lie elsewhere.
    const Integer FirstReal = BlockRealRow(FixedRows()), LastReal = BlockRealRow(std::max(Last, 0));
    auto Free = [&](Integer R) {
        const TBlockBase K = BlockBase(ACol, R);
        return !K.Record || (K.SpanX == 0 && K.SpanY == 0) ||
               (K.Col == ACol && K.SpanX == 0 && K.RealRow >= FirstReal && K.RealRow + K.SpanY <= LastReal);
    };
    Integer R = FixedRows();
    while (R <= Last) {
        Integer E = R;
        while (Free(R) && E + 1 <= Last && Free(E + 1) && Cells(ACol, E + 1) == Cells(ACol, R) &&
               (B || ACol == 0 || RowSpanIdentical(R, E + 1)))
            ++E;
        if (E > R)
            MergeCells(ACol, R, 1, E - R + 1);
        R = E + 1;
    }
}

void TDidAririzEvar::SplitColumnCells(Integer ACol)
{
    for (Integer R = 0; R < RowCount() - FixedFooters(); ++R)
        if (IsBaseCell(ACol, R) && IsMergedCell(ACol, R))
            SplitCells(ACol, R);
}

void TDidAririzEvar::MergeRowCells(Integer ARow, bool B)
{
    // Runs of equal texts as the row shows them, between the fixed columns on both sides: a run's
    // block takes the real columns from its first shown column's to its last one's, the hidden
    // ones between them too (unless one of those lies in a block of its own, which a block over it
    // would cut).
    const Integer Last = ColCount() - FixedRightCols() - 1;
    auto Shown = [&](Integer D) { return GetCellEx(RemapCol(D), ARow); };
    // A cell lying in a block that reaches out of the row, or into the fixed columns, ends a run
    // and starts none: a block made over it would cut that block, whose cells lie elsewhere.
    const Integer FirstReal = RemapCol(FixedCols()), LastReal = RemapCol(std::max(Last, 0));
    auto Free = [&](Integer D) {
        const TBlockBase K = BlockBase(RemapCol(D), ARow);
        return !K.Record || (K.SpanX == 0 && K.SpanY == 0) ||
               (K.SpanY == 0 && K.Col >= FirstReal && K.Col + K.SpanX <= LastReal);
    };
    Integer C = FixedCols();
    while (C <= Last) {
        Integer E = C;
        while (Free(C) && E + 1 <= Last && Free(E + 1) && Shown(E + 1) == Shown(C) &&
               (B || ColSpanIdentical(RemapCol(C), RemapCol(E + 1))))
            ++E;
        if (E > C) {
            const Integer First = RemapCol(C), Through = RemapCol(E);
            bool Free = true;
            for (Integer X = First + 1; Free && X < Through; ++X)
                Free = !IsHiddenColumn(X) || !IsMergedCell(X, ARow);
            if (Free)
                MergeCells(First, ARow, Through - First + 1, 1);
        }
        C = E + 1;
    }
}

void TDidAririzEvar::SplitRowCells(Integer ARow)
{
    // Every block a cell of the row lies in, in shown and hidden columns alike (also one that
    // comes down from the rows above), but for the right fixed columns.
    std::vector<bool> RightFixed(static_cast<std::size_t>(std::max<Integer>(0, TotalColCount())));
    for (Integer D = std::max<Integer>(0, ColCount() - FixedRightCols()); D < ColCount(); ++D)
        if (const Integer C = RemapCol(D); C >= 0 && C < TotalColCount())
            RightFixed[static_cast<std::size_t>(C)] = true;
    for (Integer C = 0; C < TotalColCount(); ++C)
        if (!RightFixed[static_cast<std::size_t>(C)] && IsMergedCell(C, ARow))
            SplitCells(C, ARow);
}

void TDidAririzEvar::SplitAllCells()
{
    for (Integer R = 0; R < RowCount(); ++R)
        SplitRowCells(R);
}

void TDidAririzEvar::MergeCols(Integer ACol1, Integer ACol2, const AnsiString& Separator)
{
    if (ACol1 == ACol2 || ACol1 < 0 || ACol2 < 0 || ACol1 >= ColCount() || ACol2 >= ColCount())
        return;
    for (Integer R = 0; R < RowCount(); ++R)
        SetCells(ACol1, R, Cells(ACol1, R) + Separator + Cells(ACol2, R));
    RemoveCols(TDisplCol(ACol2), 1);
}

bool TDidAririzEvar::IsCell(const AnsiString& S, Integer& ACol, Integer& ARow)
{
    for (Integer R = 0; R < RowCount(); ++R)
        for (Integer C = 0; C < ColCount(); ++C)
            if (Cells(C, R) == S) {
                ACol = C;
                ARow = R;
                return true;
            }
    return false;
}
