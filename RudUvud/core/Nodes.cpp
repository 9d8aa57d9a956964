// Outline nodes: rows whose column-0 graphic is a node covering the rows below it, contracted
// into and expanded out of the hidden-row store, and rows inserted and removed inside nodes.
//
// Contracted rows go to the store in a level of their own (NodeHideLevel), apart from the
// levels filters push and pop: taking a filter away never shows the rows of a contracted node,
// and expanding a node never shows the rows a filter hid. The end of the rows a node covers is
// worked out from real rows, so rows hidden inside its span (by a nested contracted node or by a
// filter) are never counted twice. Operations over every node (ExpandAll, ContractAll) move the
// rows once in one pass and recalculate the footer once at their end.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/core/UpdateGuards.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/core/GridSelectionState.h"

#include "platform/rtl/Guards.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <limits>

// ---- Node graphics and levels ---------------------------------------------------------------------

TCellGraphic* TDidAririzEvar::NodeGraphic(Integer R)
{
    if (R < 0 || R >= RowCount() || GetCellType(0, R) != ctNode)
        return nullptr;
    return GetCellGraphic(0, R);
}

Integer TDidAririzEvar::NodeEnd(Integer R, TCellGraphic* G)
{
    if (G->CellIndex > 0) {
        // The first real row after the span, as a display row: rows hidden inside the span
        // (nested contracted nodes, filtered rows) take no display row.
        const Int64 RealEnd = Int64(RealRowIndex(R)) + G->CellIndex;
        if (RealEnd >= TotalRowCount())
            return RowCount();
        return std::min(DisplRowIndex(static_cast<Integer>(RealEnd)), RowCount());
    }
    Integer E = R + 1;
    while (E < RowCount() && GetCellType(0, E) != ctNode)
        ++E;
    return E;
}

void TDidAririzEvar::AddNodeLevels(Integer R, Integer Span, Integer Delta)
{
    if (Span <= 0 || R < 0)
        return;
    // A record back at level 0 that was made for the level alone goes.
    std::vector<Integer> Bare;
    auto Add = [&](TCellProperties* CP, Integer Real) {
        CP->SetNodeLevel(std::max<Integer>(CP->NodeLevel() + Delta, 0));
        if (Delta < 0 && CP->NodeLevel() == 0)
            Bare.push_back(Real);
    };
    // The span counts real rows: the shown ones, and the hidden ones in the store.
    const Integer RealR = RealRowIndex(R);
    const Integer End = std::min(DisplRowIndex(RealR + Span), RowCount());
    for (Integer D = R; D < End; ++D) {
        if (Delta > 0) {
            if (TCellProperties* CP = NodeRecord(RealRowIndex(D)))
                Add(CP, RealRowIndex(D));
        } else if (TCellProperties* CP = RecordAt(0, D))
            Add(CP, RealRowIndex(D));
    }
    // A hidden row without a record of column 0 gets one to hold its level.
    const auto& Hidden = FCore.Rows.Hidden();
    for (Integer K = HiddenBelow(RealR); K < NumHiddenRows() && Hidden.IdxAt(K) < RealR + Span; ++K) {
        const Integer Real = Hidden.IdxAt(K);
        if (TCellProperties* CP = Delta > 0 ? NodeRecord(Real) : RealRecordAt(0, Real))
            Add(CP, Real);
    }
    for (Integer Real : Bare)
        FreeNodeRecord(Real);
}

TCellProperties* TDidAririzEvar::NodeRecord(Integer ARealRow)
{
    if (TCellProperties* CP = RealRecordAt(0, ARealRow))
        return CP;
    TCellProperties* CP = RealCellProperties(0, ARealRow);
    if (CP)
        FNodes.NodeRecords[GroupRowKey(ARealRow)] = CP->TakeImage();
    return CP;
}

void TDidAririzEvar::RecordHandedOut(Integer ACol, Integer ARow)
{
    if (ACol != 0 || FNodes.NodeRecords.empty() || ARow < 0 || ARow >= RowCount())
        return;
    FNodes.NodeRecords.erase(GroupRowKey(RealRowIndex(ARow)));
}

void TDidAririzEvar::FreeNodeRecord(Integer ARealRow)
{
    if (FNodes.NodeRecords.empty() || ARealRow < 0 || ARealRow >= TotalRowCount())
        return;
    const auto It = FNodes.NodeRecords.find(GroupRowKey(ARealRow));
    if (It == FNodes.NodeRecords.end())
        return;
    TCellProperties* CP = RealRecordAt(0, ARealRow);
    if (!CP) {
        FNodes.NodeRecords.erase(It);
        return;
    }
    if (!CP->HoldsAsMade(It->second))
        return; // still a node's, or the program gave it a look of its own
    FNodes.NodeRecords.erase(It);
    if (!IsHiddenRow(ARealRow)) {
        ClearPropCell(0, DisplRowIndex(ARealRow));
    } else if (TGridCell* H = BlockHiddenCell(0, ARealRow)) {
        H->Object = nullptr;
        FreeCellRecord(CP);
    }
}

void TDidAririzEvar::NodeFooter()
{
    if (FNodes.Bulk == 0)
        CalcFooter(-1);
}

// ---- Adding and removing nodes --------------------------------------------------------------------

void TDidAririzEvar::AddNode(Integer ARow, Integer Span)
{
    const Integer R = DisplRowIndex(ARow);
    // A hidden row or a row outside the grid has no display row to carry the node.
    if (ARow < 0 || R >= RowCount() || IsHiddenRow(ARow))
        return;
    // A node on the row already gives way to the new one, its levels with it: the rows it
    // covered would keep a level (and a record of column 0) for a node no longer there.
    if (NodeGraphic(R))
        RemoveNode(ARow);
    NodeRecord(ARow);
    TCellGraphic* G = CreateCellGraphic(0, R);
    G->CellType = ctNode;
    G->CellAngle = R;
    G->CellBoolean = false;
    G->CellIndex = Span;
    G->CellHAlign = haBeforeText;
    G->CellVAlign = vaCenter;
    G->CellErrFrom = 0;
    G->SetGroupTag(-1);
    AddNodeLevels(R, Span, 1);
    if (FCore.FNodeCount == 0)
        InvalidateCol(0);
    ++FCore.FNodeCount;
    // The node column is no resting place for the cursor.
    if (Col() == 0 && ColCount() > 1)
        SetCol(1);
}

TCellGraphic* TDidAririzEvar::AddSummary(Integer ARow)
{
    const Integer R = DisplRowIndex(ARow);
    if (ARow < 0 || R >= RowCount() || IsHiddenRow(ARow))
        return nullptr;
    TCellGraphic* G = CreateCellGraphic(0, R);
    G->CellType = ctSummary;
    return G;
}

void TDidAririzEvar::DropNode(Integer R)
{
    TCellGraphic* G = NodeGraphic(R);
    if (!G)
        return;
    AddNodeLevels(R, G->CellIndex, -1);
    RemoveCellGraphic(0, R, ctNode);
    FCore.FNodeCount = std::max<Integer>(FCore.FNodeCount - 1, 0);
    FreeNodeRecord(RealRowIndex(R));
}

void TDidAririzEvar::RemoveNode(Integer ARow)
{
    if (IsHiddenRow(ARow) || !NodeGraphic(DisplRowIndex(ARow)))
        return;
    ExpandNodeInt(ARow);
    DropNode(DisplRowIndex(ARow));
}

void TDidAririzEvar::RemoveAllNodes()
{
    TCounterHold Bulk(FNodes.Bulk);
    // Outer nodes go first; the nested ones they showed are met further down the walk.
    for (Integer I = 0; I < RowCount(); ++I)
        if (NodeGraphic(I)) {
            ExpandNodeInt(RealRowIndex(I));
            DropNode(I);
        }
    Bulk.End();
    NodeFooter();
    Invalidate();
}

// ---- Queries ---------------------------------------------------------------------------------------

bool TDidAririzEvar::IsSummary(Integer ARow)
{
    return ARow >= 0 && GetCellType(0, ARow) == ctSummary;
}

bool TDidAririzEvar::GetNodeState(Integer ARow)
{
    TCellGraphic* G = NodeGraphic(ARow);
    return G && G->CellBoolean;
}

void TDidAririzEvar::SetNodeState(Integer ARow, bool Contracted)
{
    TCellGraphic* G = NodeGraphic(ARow);
    if (!G || G->CellBoolean == Contracted)
        return;
    if (Contracted)
        ContractNode(RealRowIndex(ARow));
    else
        ExpandNode(RealRowIndex(ARow));
}

Integer TDidAririzEvar::GetNodeLevel(Integer ARow)
{
    if (!NodeGraphic(ARow))
        return -1;
    TCellProperties* CP = RecordAt(0, ARow);
    return CP ? CP->NodeLevel() : 0;
}

void TDidAririzEvar::SetNodeSpan(Integer ARow, Integer Span)
{
    if (TCellGraphic* G = NodeGraphic(ARow))
        G->CellIndex = Span;
}

void TDidAririzEvar::UpdateNodeSpan(Integer ARow, Integer Delta)
{
    if (TCellGraphic* G = NodeGraphic(ARow))
        G->CellIndex += Delta;
}

void TDidAririzEvar::UpdateSubNodeCount(Integer ARow, Integer Delta)
{
    if (TCellGraphic* G = NodeGraphic(ARow))
        G->CellErrFrom += Delta;
}

Integer TDidAririzEvar::GetParentRow(Integer ARow)
{
    if (FCore.FNodeCount == 0)
        return -1;
    Integer Limit = 0xFFFF, Result = -1;
    if (NodeGraphic(ARow)) {
        Limit = GetNodeLevel(ARow);
        Result = ARow;
    }
    Integer Hidden = 0;
    for (Integer I = std::min(ARow, RowCount() - 1); I >= FixedRows(); --I) {
        TCellGraphic* G = NodeGraphic(I);
        if (!G || GetNodeLevel(I) >= Limit)
            continue;
        const Integer S = G->CellIndex;
        if (G->CellBoolean)
            Hidden += S - 1;
        if (I + S - Hidden > ARow)
            return I;
    }
    return Result;
}

Integer TDidAririzEvar::GetNodeSpanType(Integer ARow)
{
    if (NodeGraphic(ARow))
        return 0;
    if (ARow >= RowCount() - FCore.FixedFooters - 1)
        return 1;
    TCellProperties* Next = RecordAt(0, ARow + 1);
    TCellProperties* This = RecordAt(0, ARow);
    if (Next && Next->NodeLevel() >= (This ? This->NodeLevel() : 0))
        return 2;
    return 1;
}

bool TDidAririzEvar::InNodeRect(Integer ARow, Integer X)
{
    if (!FMouseActions->PreciseNodeClick)
        return true;
    const Integer Level = GetNodeLevel(ARow);
    const Integer Indent = FCellNode->NodeIndent();
    Integer W = 4, B = 4;
    switch (FCellNode->NodeType()) {
    case cnFlat:
    case cnXP:
        break;
    case cn3D:
        W = 6;
        B = 0;
        break;
    case cnGlyph: {
        TBitmap* Glyph = FCellNode->ExpandGlyph();
        const bool Has = Glyph && !Glyph->Empty();
        W = Has ? Glyph->Width() / 2 : 0;
        B = Has ? 2 : 0;
        break;
    }
    case cnLeaf:
        W = 8;
        B = 2;
        break;
    }
    if (BiDiMode() != bdRightToLeft)
        return (Level - 1) * Indent + B < X && X < Level * Indent + W;
    if (VisibleRowCount() < RowCount() - FixedRows())
        X += ::GetSystemMetrics(SM_CXVSCROLL);
    return X >= Width() - 2 - Level * Indent - W && X < Width() - (Level - 1) * Indent;
}

// ---- Hiding into the node level --------------------------------------------------------------------

void TDidAririzEvar::HideNodeRows(const std::vector<Integer>& Displ)
{
    HideRowsInLevel(Displ, NodeHideLevel);
}

// ---- Expanding and contracting ---------------------------------------------------------------------

void TDidAririzEvar::ExpandNodeInt(Integer ARow)
{
    if (IsHiddenRow(ARow))
        return;
    const Integer R = DisplRowIndex(ARow);
    TCellGraphic* G = NodeGraphic(R);
    if (!G || !G->CellBoolean)
        return;
    StructureChanging();
    G->CellBoolean = false;
    // The rows of the span (real rows), or with span 0 the rows up to the next node row.
    const Integer First = ARow + 1;
    Integer Last = ARow + G->CellIndex - 1;
    if (G->CellIndex == 0) {
        Integer E = R + 1;
        while (E < RowCount() && GetCellType(0, E) != ctNode)
            ++E;
        Last = E < RowCount() ? RealRowIndex(E) - 1 : TotalRowCount() - 1;
    }
    const Integer SavedTop = TopRow(), SavedRow = Row();
    const bool Disjunct = FMouseActions->DisjunctRowSelect();
    FMouseActions->SetDisjunctRowSelect(false);
    const bool RowSelect = Options().Contains(goRowSelect);
    if (RowSelect)
        SetOptions(Options() - TGridOptions{goRowSelect});
    {
        const TUpdateBracket Update(this);
        // The switches come back however the rows do.
        TScopeExit Switches([&] {
            FMouseActions->SetDisjunctRowSelect(Disjunct);
            if (RowSelect && !Options().Contains(goRowSelect))
                SetOptions(Options() + TGridOptions{goRowSelect});
        });
        RestoreEntries(FCore.Rows.TakeHiddenInLevel(TRealRow(First), TRealRow(Last), NodeHideLevel));
        if (RowSelect) {
            SetOptions(Options() + TGridOptions{goRowSelect});
            const Integer Lowest = std::min(FixedRows(), RowCount() - 1);
            SetRow(std::clamp(SavedRow, Lowest, RowCount() - 1));
            SetTopRow(std::clamp(SavedTop, Lowest, RowCount() - 1));
        }
    }
    NodeFooter();
}

void TDidAririzEvar::ExpandNode(Integer ARow)
{
    if (FCellNode->ExpandOne()) {
        const Integer Count = RowCount();
        // Contracting a node moves the rows below it up: the bound is re-read so that the walk
        // never reads past the grid.
        for (Integer I = FixedRows(); I < Count && I < RowCount(); ++I) {
            TCellGraphic* G = NodeGraphic(I);
            if (G && !G->CellBoolean)
                ContractNode(RealRowIndex(I));
        }
    }
    ExpandNodeInt(ARow);
}

void TDidAririzEvar::ContractNode(Integer ARow)
{
    StructureChanging();
    const bool WasQuiet = FSel.QuietSelect;
    FSel.QuietSelect = true;
    const Integer R = DisplRowIndex(ARow);
    TCellGraphic* G = IsHiddenRow(ARow) ? nullptr : NodeGraphic(R);
    if (!G || G->CellBoolean) {
        FSel.QuietSelect = WasQuiet;
        return;
    }
    G->CellBoolean = true;
    const Integer A = R + 1;
    const Integer E = NodeEnd(R, G);
    // A nested contracted node is switched to expanded as it goes into the store (its rows are
    // there already), so that expanding this node shows every row again.
    std::vector<Integer> Rows;
    for (Integer I = A; I < E; ++I) {
        if (TCellGraphic* N = NodeGraphic(I))
            N->CellBoolean = false;
        Rows.push_back(I);
    }
    HideNodeRows(Rows);
    FSel.QuietSelect = WasQuiet;
    NodeFooter();
}

void TDidAririzEvar::ExpandAll()
{
    const TUpdateBracket Update(this);
    TCounterHold Bulk(FNodes.Bulk);
    // Every contracted node's rows come back in one pass.
    bool Any = false;
    for (const TGridItem& E : FCore.Rows.Hidden())
        if (E.Level == NodeHideLevel) {
            Any = true;
            break;
        }
    if (Any) {
        StructureChanging();
        RestoreEntries(FCore.Rows.TakeLevel(NodeHideLevel));
    }
    for (Integer I = 0; I < RowCount(); ++I)
        if (TCellGraphic* G = NodeGraphic(I))
            G->CellBoolean = false;
    // Node rows a filter hid are expanded as well.
    for (const TGridItem& E : FCore.Rows.Hidden())
        if (!E.Items.empty())
            if (TCellProperties* CP = AsRecord(E.Items[0].Object))
                if (auto* G = dynamic_cast<TCellGraphic*>(CP->GraphicObject()); G && G->CellType == ctNode)
                    G->CellBoolean = false;
    Bulk.End();
    NodeFooter();
}

void TDidAririzEvar::ContractAll()
{
    StructureChanging();
    const TUpdateBracket Update(this);
    TCounterHold Bulk(FNodes.Bulk);
    ExpandAll();
    // Top-level nodes only: nested nodes inside a span are neither visited nor marked.
    std::vector<Integer> Rows;
    Integer A = FixedRows();
    while (A < RowCount()) {
        TCellGraphic* G = NodeGraphic(A);
        if (!G) {
            ++A;
            continue;
        }
        G->CellBoolean = true;
        const Integer E = NodeEnd(A, G);
        for (Integer I = A + 1; I < E; ++I)
            Rows.push_back(I);
        A = std::max(E, A + 1);
    }
    HideNodeRows(Rows);
    CellControlsUpdate();
    Bulk.End();
    NodeFooter();
}

// ---- Rows inside nodes -----------------------------------------------------------------------------

void TDidAririzEvar::InsertNormalRow(Integer ARow)
{
    // InsertRows renumbers the hidden rows after the new one.
    InsertRows(DisplRow(TRealRow(ARow)), 1, true);
}

void TDidAririzEvar::RemoveNormalRow(Integer ARow)
{
    // ARow is a real row, as InsertNormalRow takes; a hidden one stays.
    if (ARow < 0 || IsHiddenRow(ARow))
        return;
    const TDisplRow R = DisplRow(TRealRow(ARow));
    if (R.Value() >= RowCount())
        return;
    RemoveRows(R, 1);
    FCore.LargestRowCount = std::max<Integer>(FCore.LargestRowCount - 1, 0);
}

void TDidAririzEvar::InsertChildRow(Integer ARow, Integer Position)
{
    OpenChildRow(ARow, Position, false);
}

void TDidAririzEvar::OpenChildRow(Integer ARow, Integer Position, bool AboveNode)
{
    Integer R = DisplRowIndex(ARow);
    if (ARow < 0 || R > RowCount())
        return;
    // The nodes around the row grow here, whichever edge of them the row opens at.
    TCounterHold ByHand(FNodes.SpansByHand);
    // A row opened above a node belongs to the node around that one (none: to no node). A group
    // or sub-group header keeps its row, key and texts: the row opened at it is a data row above
    // it, never one its texts move into.
    const bool Header = ARow < TotalRowCount() && GroupMadeRow(ARow);
    const bool Above = (AboveNode || Header) && Position == 0 && NodeGraphic(R);
    const bool MoveDown = !Above && NodeGraphic(R) && Position == 0;
    if (MoveDown)
        Position = 1;
    // The nodes the row opens in, by real rows (hidden rows and nodes among them too): those
    // covering ARow, and for a row opened above it only those covering the row before it as well.
    // A node ending at the row before is not one of them.
    // At a node row whose texts move down into the new row, the nodes around it take the row (the
    // node itself only when no other covers it).
    std::vector<Integer> Heads;
    if (ARow < TotalRowCount())
        for (const auto& [Head, G] : NodesAround({ARow}))
            if (Head + G->CellIndex > ARow && (Position > 0 || Head < ARow) && (!MoveDown || Head < ARow))
                Heads.push_back(Head);
    if (MoveDown && Heads.empty())
        Heads.push_back(ARow);
    for (Integer Head : Heads) {
        TCellGraphic* G = RealNodeGraphic(Head);
        G->CellIndex += 1;
        G->CellErrFrom += 1;
        ExpandNode(Head);
    }
    const Integer Level = static_cast<Integer>(Heads.size());
    // Expanding may have shown rows above the row: find it again.
    R = DisplRowIndex(ARow);
    // The row opens at the real place its nodes were found for: right above ARow (not where
    // InsertRows puts a row opened at that display row, before a group hidden whole above it,
    // outside those nodes), or right below it, ahead of hidden rows there, so that the node's
    // texts keep their place among the rows.
    InsertRowsAt({R + Position}, {ARow + Position});
    if (MoveDown) {
        // The node keeps its row, graphic and properties; its texts and user objects move into
        // the new row under it.
        for (Integer C = 0; C < TotalColCount(); ++C) {
            SetGridCell(C, R + 1, GetGridCell(C, R));
            SetGridCell(C, R, "");
            if (C > 0)
                if (TCellProperties* CP = RecordAt(C, R); CP && CP->CellObject()) {
                    GetCellProperties(C, R + 1)->SetCellObject(CP->CellObject());
                    CP->SetCellObject(nullptr);
                }
        }
    }
    if (Level > 0)
        if (TCellProperties* CP = NodeRecord(RealRowIndex(R + Position)))
            CP->SetNodeLevel(Level);
}

void TDidAririzEvar::RemoveChildRow(Integer ARow)
{
    if (ARow < 0 || IsHiddenRow(ARow))
        return;
    const Integer R = DisplRowIndex(ARow);
    if (R >= RowCount())
        return;
    Integer B = GetParentRow(R);
    if (B != -1) {
        const Integer Level = GetNodeLevel(B);
        // The spans shrink with the removal itself (every node covering the row, shown or not);
        // the sub-node counts here.
        auto Shrink = [&](Integer N) {
            if (GetNodeSpan(N) > 1)
                UpdateSubNodeCount(N, -1);
        };
        Shrink(B);
        for (;;) {
            ExpandNode(RealRowIndex(B));
            if (GetNodeLevel(B) <= 1)
                break;
            const Integer Up = GetParentRow(B);
            if (Up == B || Up == -1 || GetNodeLevel(Up) >= Level)
                break;
            B = Up;
            Shrink(B);
        }
    }
    RemoveRowsInternal(DisplRowIndex(ARow), 1);
    FCore.LargestRowCount = std::max<Integer>(FCore.LargestRowCount - 1, 0);
}

// ---- Node spans over rows opened and removed ---------------------------------------------------

TCellGraphic* TDidAririzEvar::RealNodeGraphic(Integer ARealRow)
{
    const TCellProperties* CP =
        ARealRow >= 0 && ARealRow < TotalRowCount() ? RealRecordAt(0, ARealRow) : nullptr;
    auto* G = CP ? dynamic_cast<TCellGraphic*>(CP->GraphicObject()) : nullptr;
    return G && G->CellType == ctNode ? G : nullptr;
}

std::vector<std::pair<Integer, TCellGraphic*>> TDidAririzEvar::NodesAround(const std::vector<Integer>& Real)
{
    std::vector<std::pair<Integer, TCellGraphic*>> Found;
    if (FCore.FNodeCount <= 0 || Real.empty())
        return Found;
    const Integer Total = TotalRowCount();
    const Integer First = Real.front(), Last = std::min(Real.back(), Total - 1);
    if (First > 0) {
        // The nodes covering the row above the first one (those covering the first one among
        // them): its level counts them, itself too when it is a node. The node index names them
        // from node to node; failing that, the walk up the rows stops once they are all found.
        const Integer Above = std::min(First, Total) - 1;
        const TCellProperties* CP = RealRecordAt(0, Above);
        Integer Want = CP ? CP->NodeLevel() : 0;
        // The index is built in one pass over the real rows, the shown ones and the store's
        // entries side by side.
        auto Build = [&] {
            std::vector<Integer> Rows, Ends;
            const auto& H = FCore.Rows.Hidden();
            const Integer Hidden = NumHiddenRows();
            Integer K = 0;
            for (Integer R = 0; R < Total; ++R) {
                const TCellProperties* P = nullptr;
                if (K < Hidden && H.IdxAt(K) == R) {
                    const TGridItem& E = H[K++];
                    P = E.Items.empty() ? nullptr : AsRecord(E.Items[0].Object);
                } else {
                    P = RecordAt(0, R - K);
                }
                const auto* G = P ? dynamic_cast<const TCellGraphic*>(P->GraphicObject()) : nullptr;
                if (G && G->CellType == ctNode) {
                    Rows.push_back(R);
                    Ends.push_back(R + std::max<Integer>(G->CellIndex, 1));
                }
            }
            FNodes.Index.Build(std::move(Rows), Ends);
        };
        if (Want > 0 && !FNodes.Index.Covering(
                            Above, Want, Total, FCore.FNodeCount, Found,
                            [&](Integer R) { return RealNodeGraphic(R); }, Build)) {
            Integer R = Above;
            for (; R >= 0 && Want > 0; --R)
                if (TCellGraphic* G = RealNodeGraphic(R); G && R + G->CellIndex > Above) {
                    Found.emplace_back(R, G);
                    --Want;
                }
            FNodes.Index.Walked(Above - R);
            std::reverse(Found.begin(), Found.end());
        }
    }
    for (Integer R = std::max<Integer>(First, 0); R <= Last; ++R)
        if (TCellGraphic* G = RealNodeGraphic(R); G && G->CellIndex > 0)
            Found.emplace_back(R, G);
    return Found;
}

namespace {

// Rows opened or removed at more places than this at once drop the node index rather than shift
// it place by place.
constexpr size_t ManyPlaces = 64;

} // namespace

std::vector<Integer> TDidAririzEvar::NodesOpening(const std::vector<Integer>& At)
{
    std::vector<Integer> Levels(At.size(), 0);
    // Once the nodes around are found, the nodes at or after each place move down by the rows
    // opening before them (from the last place: the places are numbered before anything opens).
    // Many places at once drop the index instead.
    TScopeExit Shift([&] {
        if (At.size() > ManyPlaces)
            FNodes.Index.Clear();
        for (auto It = At.rbegin(); It != At.rend() && FNodes.Index.Built(); ++It)
            FNodes.Index.Shift(*It, std::numeric_limits<Integer>::max() - 1, 1);
    });
    if (FNodes.SpansByHand > 0)
        return Levels;
    // Rows open inside a node of the program's only between two of its rows: above the node's
    // row or after its last row they stay out of it. A group's rows reach up to the next row
    // grouping made (a header or summary) or the end: rows opened after a group's last row stand
    // in that group, as UnGroup gives them its value.
    std::vector<Integer> Diff(At.size() + 1, 0);
    for (const auto& [Head, G] : NodesAround(At)) {
        const Integer End = Head + G->CellIndex - (GroupMadeRow(Head) ? 0 : 1);
        const auto Lo = std::upper_bound(At.begin(), At.end(), Head) - At.begin();
        const auto Hi = std::upper_bound(At.begin(), At.end(), End) - At.begin();
        if (Hi <= Lo)
            continue;
        G->CellIndex += static_cast<Integer>(Hi - Lo);
        ++Diff[static_cast<size_t>(Lo)];
        --Diff[static_cast<size_t>(Hi)];
    }
    Integer Level = 0;
    for (size_t K = 0; K < At.size(); ++K)
        Levels[K] = Level += Diff[K];
    return Levels;
}

void TDidAririzEvar::NodesOpened(const std::vector<Integer>& Levels, const std::vector<Integer>& Displ)
{
    for (size_t K = 0; K < Levels.size() && K < Displ.size(); ++K)
        if (Levels[K] > 0 && Displ[K] >= 0 && Displ[K] < RowCount())
            if (TCellProperties* CP = NodeRecord(RealRowIndex(Displ[K])))
                CP->SetNodeLevel(Levels[K]);
}

void TDidAririzEvar::NodesRemoving(const std::vector<Integer>& Gone)
{
    // Once the nodes around are found, the nodes after each removed row move up; a node whose
    // row goes leaves the index (each costs a pass over the index: many rows, or more than a few
    // nodes, going at once drop it instead).
    TScopeExit Shift([&] {
        if (Gone.size() > ManyPlaces)
            FNodes.Index.Clear();
        Integer Erased = 0;
        for (auto It = Gone.rbegin(); It != Gone.rend() && FNodes.Index.Built(); ++It) {
            if (FNodes.Index.Has(*It) && ++Erased > 4)
                FNodes.Index.Clear();
            FNodes.Index.Erase(*It);
            FNodes.Index.Shift(*It + 1, std::numeric_limits<Integer>::max() - 1, -1);
        }
    });
    if (FNodes.SpansByHand > 0)
        return;
    const Integer Total = TotalRowCount();
    auto Going = [&](Integer R) { return std::binary_search(Gone.begin(), Gone.end(), R); };
    std::vector<Integer> Bare;
    TScopeExit Free([&] {
        for (Integer R : Bare)
            FreeNodeRecord(R);
    });
    for (const auto& [Head, G] : NodesAround(Gone)) {
        const Integer Last = Head + G->CellIndex - 1;
        if (Going(Head)) {
            // The node goes with its row: the rows it covered that stay are under one node less.
            for (Integer R = Head + 1; R <= Last && R < Total; ++R)
                if (!Going(R))
                    if (TCellProperties* CP = RealRecordAt(0, R)) {
                        CP->SetNodeLevel(std::max<Integer>(CP->NodeLevel() - 1, 0));
                        if (CP->NodeLevel() == 0)
                            Bare.push_back(R);
                    }
            FCore.FNodeCount = std::max<Integer>(FCore.FNodeCount - 1, 0);
            continue;
        }
        const auto Lost = std::upper_bound(Gone.begin(), Gone.end(), Last) -
                          std::upper_bound(Gone.begin(), Gone.end(), Head);
        G->CellIndex = std::max<Integer>(G->CellIndex - static_cast<Integer>(Lost), 1);
    }
}

// ---- Rows opened and removed at once -------------------------------------------------------------

void TDidAririzEvar::InsertRowsAt(const std::vector<Integer>& Pos)
{
    if (Pos.empty())
        return;
    const Integer OldTotal = TotalRowCount(), OldCount = RowCount();
    std::vector<Integer> RealPos;
    RealPos.reserve(Pos.size());
    for (size_t K = 0; K < Pos.size(); ++K) {
        // New row K goes right before the row now at display row D (or at the end), after the
        // K new rows before it.
        const Integer D = Pos[K] - static_cast<Integer>(K);
        RealPos.push_back((D < OldCount ? RealRowIndex(D) : OldTotal) + static_cast<Integer>(K));
    }
    InsertRowsAt(Pos, RealPos);
}

void TDidAririzEvar::InsertRowsAt(const std::vector<Integer>& Pos, const std::vector<Integer>& RealPos)
{
    if (Pos.empty() || RealPos.size() != Pos.size())
        return;
    StructureChanging();
    const Integer OldTotal = TotalRowCount();
    const TGridCoord Cur = FCurrent, Anc = FAnchor;
    // Merged blocks at the places are kept by their rows' keys and merged again from their first
    // row to their last: rows opened between them join them, as with InsertRows.
    std::vector<Integer> At;
    At.reserve(Pos.size());
    for (size_t K = 0; K < Pos.size(); ++K)
        At.push_back(Pos[K] - static_cast<Integer>(K));
    std::vector<TKeptBlock> Blocks = TakeBlocks(At);
    // Rows opened between two rows of a node join it.
    std::vector<Integer> Before;
    Before.reserve(RealPos.size());
    for (size_t K = 0; K < RealPos.size(); ++K)
        Before.push_back(RealPos[K] - static_cast<Integer>(K));
    // A place between two hidden rows of a block is no display row: those blocks are found by
    // the real rows, else the rows after the place would stay covered by a base now too near.
    for (TKeptBlock& K : TakeBlocksOpenedAt(Before))
        Blocks.push_back(std::move(K));
    const std::vector<Integer> Levels = NodesOpening(Before);
    ExpandRows(Pos, nullptr);
    FCore.Rows.InsertedAt(TDisplRowList(Pos), TRealRowList(RealPos), OldTotal,
                          MouseActions()->RowSelectPersistent);
    NodesOpened(Levels, Pos);
    PutBlocksBack(Blocks);
    // The current cell stays with its row.
    auto Opened = [&](Integer Y) {
        Integer N = 0;
        while (N < static_cast<Integer>(Pos.size()) && Pos[N] - N <= Y)
            ++N;
        return Y + N;
    };
    FCurrent.Y = Opened(Cur.Y);
    FAnchor.Y = Opened(Anc.Y);
    Invalidate();
    CellsChanged(TRect{0, Pos.front(), ColCount() - 1, Pos.back()});
}

void TDidAririzEvar::RemoveRowsAt(const std::vector<Integer>& Displ)
{
    if (Displ.empty())
        return;
    StructureChanging();
    std::vector<Integer> RealGone;
    RealGone.reserve(Displ.size());
    for (Integer D : Displ)
        RealGone.push_back(RealRowIndex(D));
    const Integer OldTotal = TotalRowCount();
    const TGridCoord Cur = FCurrent, Anc = FAnchor;
    NodesRemoving(RealGone);
    // A merged block loses the removed rows and keeps the rest, as with RemoveRows.
    const std::vector<TKeptBlock> Blocks = TakeBlocks(Displ);
    CompactRows(Displ, nullptr);
    FCore.Rows.RemovedAt(TDisplRowList(Displ), TRealRowList(RealGone), OldTotal,
                         MouseActions()->RowSelectPersistent);
    PutBlocksBack(Blocks);
    KeepTopRowInRange();
    // The current cell stays with its row; one on a removed row goes to the row taking its place.
    auto Keep = [&](Integer Y) {
        const Integer N =
            static_cast<Integer>(std::lower_bound(Displ.begin(), Displ.end(), Y) - Displ.begin());
        const Integer Lowest = std::min(FixedRows(), RowCount() - 1);
        return std::clamp(Y - N, Lowest, RowCount() - 1);
    };
    FCurrent.Y = Keep(Cur.Y);
    FAnchor.Y = Keep(Anc.Y);
    Invalidate();
    CellsChanged(TRect{0, Displ.front(), ColCount() - 1, Displ.back()});
}
