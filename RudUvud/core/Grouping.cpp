// Grouping rows by the values of a column into header nodes (with optional summary rows),
// sub-grouping inside the groups, ungrouping, and the per-group figures.
//
// Group finds every run of equal values in one walk, then opens all header and summary rows in
// one pass over the grid, so the cost grows with the rows, not with groups times rows. UnGroup
// takes every sub-group away first and removes all header and summary rows in one pass. The
// sub-group columns are kept apart from the grouped column: a sub-group never changes what
// UnGroup brings back.

#include "RudUvud/core/GroupingChange.h"
#include "RudUvud/core/RudUvud.h"
#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/core/UpdateGuards.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/core/GridSelectionState.h"
#include "RudUvud/exchange/GridSortState.h"

#include "platform/rtl/Guards.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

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

void TDidAririzEvar::MergeGroupRow(Integer RC, Integer ARow, TColor Color, TColor ColorTo, TColor TextColor)
{
    if (RC < 0 || RC >= TotalColCount())
        return;
    // The block is kept by real columns: it starts at the one holding the row's text. A row opened
    // inside a merged data block keeps that block's cells: the header reaches up to the first of
    // them only.
    Integer End = RC;
    while (End < TotalColCount()) {
        const TBlockBase B = BlockBase(End, ARow);
        if (B.Record && (B.SpanX > 0 || B.SpanY > 0))
            break;
        ++End;
    }
    if (End - RC > 1)
        MergeCells(RC, ARow, End - RC, 1);
    ApplyCellColors(RC, ARow, Color, ColorTo, TextColor);
}

void TDidAririzEvar::SplitGroupRow(Integer ARow)
{
    for (Integer RC = 1; RC < TotalColCount(); ++RC) {
        // The header's own block (one row, starting on it), never a data block through the row.
        const TBlockBase B = BlockBase(RC, ARow);
        if (B.Record && B.SpanX > 0 && B.SpanY == 0 && B.RealRow == RealRowIndex(ARow)) {
            SplitCells(B.Col, ARow);
            return;
        }
    }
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
    std::vector<Integer> Cols;
    for (const auto& K : FNodes.SubGroups)
        Cols.push_back(K.Col);
    return Cols;
}

// ---- What grouping keeps -------------------------------------------------------------------------

namespace {

// The program's cells-changed listener, held while a grouping operation runs: told once when the
// change is whole, so that a cancel from it meets a grid it can be taken back from.
class THeldListener {
public:
    explicit THeldListener(TCellsChangedEvent& Slot) : FSlot(Slot), FHeld(std::move(Slot))
    {
        FSlot = nullptr;
    }
    THeldListener(const THeldListener&) = delete;
    THeldListener& operator=(const THeldListener&) = delete;
    ~THeldListener() { Release(); }
    void Release()
    {
        if (FReleased)
            return;
        FReleased = true;
        if (!FSlot)
            FSlot = std::move(FHeld);
    }

private:
    TCellsChangedEvent& FSlot;
    TCellsChangedEvent FHeld;
    bool FReleased = false;
};

// Copies a cell's look (colours, font, alignment, borders, editing flags) onto another record:
// everything but the cell's place in its block, its node level and its control.
void CopyCellLook(TCellProperties* To, TCellProperties* From)
{
    const bool Base = To->IsBaseCell();
    const Integer SpanX = To->CellSpanX(), SpanY = To->CellSpanY(), OwnerCol = To->OwnerCol(),
                  OwnerRow = To->OwnerRow(), Level = To->NodeLevel();
    TControl* Control = To->Control();
    To->Assign(From);
    To->SetIsBaseCell(Base);
    To->SetCellSpanX(SpanX);
    To->SetCellSpanY(SpanY);
    To->SetOwnerCol(OwnerCol);
    To->SetOwnerRow(OwnerRow);
    To->SetNodeLevel(Level);
    To->SetControl(Control);
    To->SetBrushColorTo(From->BrushColorTo());
    To->SetGradientDirection(From->GradientDirection());
}

// The keys of the rows the grid's undo list names (done or undone steps of the grid itself).
std::unordered_set<Integer> UndoRowKeysInUse(const TBaseGrid* Grid)
{
    std::unordered_set<Integer> Keys;
    const TRudUvudUndoRedo* U = Grid->UndoRedo();
    if (!U)
        return Keys;
    for (Integer K = 0; K < U->Items()->Count(); ++K)
        if (const TUndoRedoItem* I = U->Items()->Items(K); !I->OtherGrid() && I->RowKey() >= 0)
            Keys.insert(I->RowKey());
    return Keys;
}

// The headers gone that grouping kept for undo, but those a step still names.
void DropUnusedStandIns(std::unordered_map<Integer, TGridNodeState::TStandIn>& StandIns,
                        const std::unordered_set<Integer>& InUse)
{
    for (auto It = StandIns.begin(); It != StandIns.end();)
        It = InUse.count(It->first) ? std::next(It) : StandIns.erase(It);
}

} // namespace

AnsiString TDidAririzEvar::OwnCell(Integer RC, Integer ARealRow)
{
    if (IsHiddenRow(ARealRow))
        return GetCellsEx(RC, ARealRow);
    return GetGridCell(RC, DisplRowIndex(ARealRow));
}

void TDidAririzEvar::SetOwnCell(Integer RC, Integer ARealRow, const AnsiString& Value)
{
    if (IsHiddenRow(ARealRow)) {
        if (TGridCell* C = FCore.Rows.HiddenCell(TRealRow(ARealRow), TRealCol(RC), !Value.empty()))
            C->Text = Value;
        return;
    }
    const Integer D = DisplRowIndex(ARealRow);
    if (GetGridCell(RC, D) != Value)
        SetGridCell(RC, D, Value);
}

void TDidAririzEvar::KeepGroupRecords(Integer RC)
{
    DropGroupRecords();
    // Every row, the title and footer rows too: their cells of the column come back whole.
    const Integer Total = TotalRowCount();
    for (Integer R = 0; R < Total; ++R) {
        const Integer Key = GroupRowKey(R);
        if (FNodes.GroupRows.count(Key))
            continue;
        TGridCell* Hidden = IsHiddenRow(R) ? FCore.Rows.HiddenCell(TRealRow(R), TRealCol(RC)) : nullptr;
        const Integer D = Hidden ? -1 : DisplRowIndex(R);
        TObject* Object = Hidden ? Hidden->Object : D >= 0 ? Objects(RC, D) : nullptr;
        TCellProperties* CP = AsRecord(Object);
        if (!CP && Object) {
            // The program's own object in the cell: it goes with the row, not with the place the
            // cell stood in (the column's cells left behind would follow the display rows).
            FNodes.GroupObjects[Key] = Object;
            if (Hidden)
                Hidden->Object = nullptr;
            else
                SetObjects(RC, D, nullptr);
            continue;
        }
        if (!CP)
            continue;
        if (!CP->IsBaseCell() || CP->CellSpanX() > 0 || CP->CellSpanY() > 0) {
            // A cell of a block: its record stays with the block, a copy of its look is kept.
            // The program's object held by the cell's record goes with the look: the column's
            // cells leave the block with the column, a hidden row's record too.
            auto* Look = new TCellProperties(this, RC, R);
            CopyCellLook(Look, CP);
            Look->SetCellObject(CP->CellObject());
            // So does the cell's own graphic (a check box, a comment, a picture): the record
            // leaves with the column and would free it.
            if (TObject* Gr = CP->GraphicObject();
                Gr && Gr != FSharedGraphic && Gr->ClassName() == "TCellGraphic") {
                Look->SetGraphicObject(Gr);
                CP->SetGraphicObject(nullptr);
            }
            FNodes.GroupLooks[Key] = Look;
            continue;
        }
        FNodes.GroupRecords[Key] = CP;
        if (Hidden)
            Hidden->Object = nullptr;
        else
            SetObjects(RC, D, nullptr);
    }
}

bool TDidAririzEvar::PutCellLook(Integer RC, Integer ARealRow, TCellProperties* Kept, bool Take)
{
    if (TCellProperties* Has = RealRecordAt(RC, ARealRow)) {
        // A block laid over the cell since holds a record of its own: the cell keeps its place
        // in the block and takes its look on that record, and its graphic (check box, comment,
        // picture) and object when that record has none.
        CopyCellLook(Has, Kept);
        // (A kept look lends its graphic as well: the look lets go of it once the change holds.)
        if (!Has->GraphicObject() && Kept->GraphicObject()) {
            Has->SetGraphicObject(Kept->GraphicObject());
            if (Take)
                Kept->SetGraphicObject(nullptr);
        }
        // (A kept look lends its object: a cancelled change finds the look as it was.)
        if (!Has->CellObject() && Kept->CellObject()) {
            Has->SetCellObject(Kept->CellObject());
            if (Take)
                Kept->SetCellObject(nullptr);
        }
        return false;
    }
    if (Take) {
        if (IsHiddenRow(ARealRow)) {
            TGridCell* C = FCore.Rows.HiddenCell(TRealRow(ARealRow), TRealCol(RC), true);
            if (!C || C->Object)
                return false; // an object of the program's keeps its slot
            C->Object = Kept;
        } else {
            const Integer D = DisplRowIndex(ARealRow);
            if (Objects(RC, D))
                return false;
            SetObjects(RC, D, Kept);
        }
        return true;
    }
    if (TCellProperties* To = RealCellProperties(RC, ARealRow)) {
        CopyCellLook(To, Kept);
        if (!To->CellObject() && Kept->CellObject())
            To->SetCellObject(Kept->CellObject());
        if (!To->GraphicObject() && Kept->GraphicObject())
            To->SetGraphicObject(Kept->GraphicObject());
    }
    return false;
}

void TDidAririzEvar::PutGroupRecordsBack(Integer RC)
{
    const Integer Total = TotalRowCount();
    for (auto It = FNodes.GroupRecords.begin(); It != FNodes.GroupRecords.end();) {
        const Integer R = FCore.Rows.RowOfKey(It->first, Total);
        if (R >= 0 && !FNodes.GroupRows.count(It->first) && PutCellLook(RC, R, It->second, true)) {
            It = FNodes.GroupRecords.erase(It);
            continue;
        }
        ++It;
    }
    // The program's own objects, into the cells of their rows: a record the cell has now holds it
    // (as a record does an object set on its cell), or the cell itself.
    for (const auto& [Key, Object] : FNodes.GroupObjects) {
        const Integer R = FCore.Rows.RowOfKey(Key, Total);
        if (R < 0 || FNodes.GroupRows.count(Key))
            continue;
        if (TCellProperties* Has = RealRecordAt(RC, R)) {
            if (!Has->CellObject())
                Has->SetCellObject(Object);
        } else if (IsHiddenRow(R)) {
            if (TGridCell* C = FCore.Rows.HiddenCell(TRealRow(R), TRealCol(RC), true); C && !C->Object)
                C->Object = Object;
        } else if (const Integer D = DisplRowIndex(R); !Objects(RC, D)) {
            SetObjects(RC, D, Object);
        }
    }
    // The looks of the cells that stood in blocks, onto the records the cells have now (a block
    // made again over them keeps its shape), or onto new ones.
    for (const auto& [Key, Look] : FNodes.GroupLooks) {
        const Integer R = FCore.Rows.RowOfKey(Key, Total);
        if (R >= 0 && !FNodes.GroupRows.count(Key))
            PutCellLook(RC, R, Look, false);
        // A graphic the cell has taken is the cell's record's now (a cancelled change gives the
        // look its graphic back); one no cell took goes with the look.
        const TCellProperties* Has = R >= 0 ? RealRecordAt(RC, R) : nullptr;
        if (Look->GraphicObject() && Has && Has->GraphicObject() == Look->GraphicObject())
            Look->SetGraphicObject(nullptr);
    }
    DropGroupRecords();
}

void TDidAririzEvar::DropGroupRecords()
{
    for (const auto& Kept : FNodes.GroupRecords)
        FreeCellRecord(Kept.second);
    FNodes.GroupRecords.clear();
    FNodes.GroupObjects.clear();
    for (const auto& Kept : FNodes.GroupLooks) {
        TObject* Gr = Kept.second->GraphicObject();
        if (TFreedKept* Freed = FreedKept()) {
            Freed->Loose.push_back(Kept.second);
            if (Gr)
                Freed->Graphics.push_back(Gr);
        } else {
            delete Kept.second;
            if (Gr)
                Gr->Free();
        }
    }
    FNodes.GroupLooks.clear();
}

Integer TDidAririzEvar::GroupRowKey(Integer ARealRow)
{
    return FCore.Rows.RowKey(TRealRow(ARealRow), TotalRowCount());
}

bool TDidAririzEvar::GroupMadeRow(Integer ARealRow)
{
    if (FNodes.GroupColumn == -1)
        return false;
    const Integer Key = GroupRowKey(ARealRow);
    if (FNodes.GroupRows.count(Key))
        return true;
    for (const auto& K : FNodes.SubGroups)
        if (K.Rows.count(Key))
            return true;
    return false;
}

bool TDidAririzEvar::RowsOfOneGroup(Integer ARow1, Integer ARow2)
{
    if (FNodes.GroupColumn == -1)
        return true;
    const Integer Last = RealRowIndex(std::max(ARow1, ARow2));
    for (Integer R = RealRowIndex(std::min(ARow1, ARow2)); R <= Last; ++R)
        if (GroupMadeRow(R))
            return false;
    return true;
}

bool TDidAririzEvar::KeptCell(Integer ColKey, Integer ARealRow, AnsiString& Value, bool Write)
{
    if (FNodes.GroupColumn == -1 || ColKey != FNodes.GroupColKey || ARealRow < 0 ||
        ARealRow >= TotalRowCount())
        return false;
    const Integer Key = GroupRowKey(ARealRow);
    if (FNodes.GroupRows.count(Key))
        return false; // a header row has no cell of the column
    if (Write) {
        FNodes.GroupValues[Key] = Value;
        // The row goes over to a header of its value first: a header follows the value of a row
        // that stays (its group's rows all of that value), and one the row left stays for a redo.
        HeaderFollowsKept(RowJoinsItsGroup(ARealRow));
    } else if (const auto It = FNodes.GroupValues.find(Key); It != FNodes.GroupValues.end())
        Value = It->second;
    else
        Value.clear();
    return true;
}

Integer TDidAririzEvar::GroupHeadOf(Integer ARealRow)
{
    // The nearest row above that Group made (a sub-group's rows lie inside the group); a summary
    // closes the group before, and a row after it stands in none. The nodes covering the row
    // above name the header from node to node, whatever the rows between; a row no header of
    // Group covers (past a summary) looks up the rows.
    Integer Head = -1;
    for (const auto& [R, Node] : NodesAround({ARealRow}))
        if (R < ARealRow && FNodes.GroupRows.count(GroupRowKey(R)))
            Head = R;
    if (Head < 0) {
        Head = ARealRow - 1;
        while (Head >= 0 && !FNodes.GroupRows.count(GroupRowKey(Head)))
            --Head;
    }
    return Head;
}

bool TDidAririzEvar::HeaderOfValue(Integer ARealRow, const AnsiString& Value)
{
    const Integer Key = GroupRowKey(ARealRow);
    const auto It = FNodes.GroupRows.find(Key);
    if (It == FNodes.GroupRows.end() || FNodes.GroupSummaries.count(Key) || It->second != Value)
        return false;
    // A header whose text was changed since gives that text to its rows at UnGroup: a row of
    // another value does not join it.
    const auto Shown = FNodes.GroupHeaderTexts.find(Key);
    const Integer TC = FCore.Rows.ColOfKey(FNodes.GroupTextColKey);
    return Shown == FNodes.GroupHeaderTexts.end() ||
           (Shown->second == Value && TC >= 0 && OwnCell(TC, ARealRow) == Value);
}

Integer TDidAririzEvar::GroupDepth(Integer ARealRow)
{
    const Integer Key = GroupRowKey(ARealRow);
    if (FNodes.GroupRows.count(Key))
        return 0;
    for (size_t Index = 0; Index < FNodes.SubGroups.size(); ++Index)
        if (FNodes.SubGroups[Index].Rows.count(Key))
            return static_cast<Integer>(Index) + 1;
    return -1;
}

Integer TDidAririzEvar::SubHeaderIn(size_t Index, Integer Head, const AnsiString& Own)
{
    const auto& K = FNodes.SubGroups[Index];
    const Integer Depth = GroupDepth(Head);
    const Integer TC = FCore.Rows.ColOfKey(K.TextColKey);
    const Integer End = TotalRowCount() - FCore.FixedFooters;
    // The header's rows: up to the next row grouping made at its depth or above.
    for (Integer R = Head + 1; R < End; ++R) {
        const Integer D = GroupDepth(R);
        if (D >= 0 && D <= Depth)
            break;
        if (D != static_cast<Integer>(Index) + 1 || IsHiddenRow(R))
            continue;
        // A sub-header whose text was changed since gives that text to its rows: no row of
        // another value joins it.
        if (const auto T = K.Texts.find(GroupRowKey(R));
            T != K.Texts.end() && T->second == Own && TC >= 0 && OwnCell(TC, R) == Own)
            return R;
    }
    return -1;
}

Integer TDidAririzEvar::PlaceableHead(Integer ARealRow)
{
    const Integer End = TotalRowCount() - FCore.FixedFooters;
    if (FNodes.GroupColumn == -1 || ARealRow < FNodes.GroupHeaderRows || ARealRow >= End ||
        GroupMadeRow(ARealRow) || IsHiddenRow(ARealRow) || RealNodeGraphic(ARealRow))
        return -1;
    // A node the program put on a data row keeps covering its rows: a row under one stays.
    for (const auto& [R, Node] : NodesAround({ARealRow}))
        if (R < ARealRow && R + Node->CellIndex > ARealRow && !GroupMadeRow(R))
            return -1;
    // So does a row of a block merged over several rows: the move would tear it out of the block.
    const Integer D = DisplRowIndex(ARealRow);
    for (Integer C = 0; C < ColCount(); ++C)
        if (IsMergedCell(C, D) && BlockBase(C, D).SpanY > 0)
            return -1;
    // A row past a summary stands in no group.
    const Integer Head = GroupHeadOf(ARealRow);
    return Head < 0 || FNodes.GroupSummaries.count(GroupRowKey(Head)) ? -1 : Head;
}

AnsiString TDidAririzEvar::KeptOrGroupValue(Integer ARealRow, Integer Head)
{
    // Read without adding an entry: a row added while grouped has none, and takes its group's
    // value at UnGroup.
    if (const auto It = FNodes.GroupValues.find(GroupRowKey(ARealRow)); It != FNodes.GroupValues.end())
        return It->second;
    const auto It = FNodes.GroupRows.find(GroupRowKey(Head));
    return It != FNodes.GroupRows.end() ? It->second : AnsiString();
}

std::vector<AnsiString> TDidAririzEvar::SubGroupOwnValues(Integer ARealRow)
{
    const Integer Key = GroupRowKey(ARealRow);
    std::vector<AnsiString> Own;
    for (const auto& K : FNodes.SubGroups) {
        if (const auto It = K.Emptied.find(Key); It != K.Emptied.end())
            Own.push_back(It->second);
        else if (const Integer RC = FCore.Rows.ColOfKey(K.ColKey); RC >= 0)
            Own.push_back(OwnCell(RC, ARealRow));
        else
            Own.emplace_back();
    }
    return Own;
}

std::vector<Integer> TDidAririzEvar::PlaceOfRow(Integer Head, const AnsiString& Value,
                                                const std::vector<AnsiString>& Own)
{
    const auto PathIn = [&](Integer Header) {
        std::vector<Integer> Path{Header};
        for (size_t Index = 0; Index < Own.size(); ++Index) {
            const Integer Sub = SubHeaderIn(Index, Path.back(), Own[Index]);
            if (Sub < 0)
                break;
            Path.push_back(Sub);
        }
        return Path;
    };
    std::vector<Integer> Path;
    if (const auto It = FNodes.GroupRows.find(GroupRowKey(Head));
        It != FNodes.GroupRows.end() && It->second == Value)
        Path = PathIn(Head);
    const Integer End = TotalRowCount() - FCore.FixedFooters;
    for (Integer R = FNodes.GroupHeaderRows; R < End && Path.size() <= Own.size(); ++R)
        if (R != Head && !IsHiddenRow(R) && HeaderOfValue(R, Value))
            if (std::vector<Integer> P = PathIn(R); P.size() > Path.size())
                Path = std::move(P);
    // A hidden header on the way, or a contracted one (opening it would show the rows its group
    // hides away, closing it hide the row): the row stays where it is.
    for (const Integer R : Path)
        if (const TCellGraphic* N = RealNodeGraphic(R); IsHiddenRow(R) || (N && N->CellBoolean))
            return {};
    return Path;
}

Integer TDidAririzEvar::RowJoinsItsGroup(Integer ARealRow)
{
    const Integer Head = PlaceableHead(ARealRow);
    if (Head < 0)
        return ARealRow;
    const Integer Key = GroupRowKey(ARealRow);
    std::vector<Integer> Path =
        PlaceOfRow(Head, KeptOrGroupValue(ARealRow, Head), SubGroupOwnValues(ARealRow));
    if (Path.empty())
        return ARealRow;
    // Already there: the nearest row grouping made above it is the innermost header.
    Integer Above = ARealRow - 1;
    while (Above >= FNodes.GroupHeaderRows && !GroupMadeRow(Above))
        --Above;
    if (Above == Path.back())
        return ARealRow;
    for (Integer& R : Path)
        R = GroupRowKey(R);
    const auto RealOf = [this](Integer RowKey) { return FCore.Rows.RowOfKey(RowKey, TotalRowCount()); };
    // Right after the innermost header: inside every node on the way.
    const Integer From = DisplRowIndex(RealOf(Key));
    const Integer At = DisplRowIndex(RealOf(Path.back()));
    const Integer To = From < At ? At : At + 1;
    if (To == From)
        return ARealRow;
    // Up, it lands before the first shown row after the header, after the rows hidden there: a
    // hidden row grouping made among them would take it into another group.
    if (From > At)
        for (Integer R = RealOf(Path.back()) + 1; R < RealRowIndex(To); ++R)
            if (GroupMadeRow(R))
                return ARealRow;
    MoveRowInt(From, To);
    // A header whose group was left empty covers no row the move could land inside: it takes the
    // row in here.
    const Integer Now = RealOf(Key);
    for (const Integer PK : Path) {
        const Integer R = RealOf(PK);
        if (TCellGraphic* N = RealNodeGraphic(R); N && !(Now > R && Now < R + N->CellIndex)) {
            ++N->CellIndex;
            if (TCellProperties* CP = NodeRecord(Now))
                CP->SetNodeLevel(CP->NodeLevel() + 1);
        }
    }
    Invalidate();
    return Now;
}

void TDidAririzEvar::UndoWroteCell(Integer ColKey, Integer ARealRow)
{
    if (ARealRow < 0 || ARealRow >= TotalRowCount())
        return;
    const Integer Key = GroupRowKey(ARealRow);
    for (const auto& K : FNodes.SubGroups)
        if (K.ColKey == ColKey && K.Emptied.count(Key)) {
            RowJoinsItsGroup(ARealRow);
            return;
        }
}

void TDidAririzEvar::HeaderFollowsKept(Integer ARealRow)
{
    const Integer Total = TotalRowCount();
    const Integer TC = FCore.Rows.ColOfKey(FNodes.GroupTextColKey);
    // The title and footer rows are in no group: their values leave every header as it is.
    if (TC < 0 || ARealRow < FNodes.GroupHeaderRows || ARealRow >= Total - FCore.FixedFooters)
        return;
    const Integer Head = GroupHeadOf(ARealRow);
    if (Head < 0)
        return;
    const Integer HeadKey = GroupRowKey(Head);
    if (FNodes.GroupSummaries.count(HeadKey))
        return;
    const auto Shown = FNodes.GroupHeaderTexts.find(HeadKey);
    if (Shown == FNodes.GroupHeaderTexts.end() || OwnCell(TC, Head) != Shown->second)
        return;
    const AnsiString Value = FNodes.GroupValues[GroupRowKey(ARealRow)];
    // The header shows that value already: nothing to follow, and the group's other rows need
    // not be read.
    if (FNodes.GroupRows[HeadKey] == Value)
        return;
    for (Integer R = Head + 1; R < Total - FCore.FixedFooters; ++R) {
        const Integer Key = GroupRowKey(R);
        if (FNodes.GroupRows.count(Key))
            break;
        if (GroupMadeRow(R))
            continue;
        // A row added while grouped holds no value of its own: it takes its group's.
        if (const auto It = FNodes.GroupValues.find(Key);
            It != FNodes.GroupValues.end() && It->second != Value)
            return;
    }
    FNodes.GroupRows[HeadKey] = Value;
    Shown->second = Value;
    SetOwnCell(TC, Head, Value);
    Invalidate();
}

bool TDidAririzEvar::WriteKeptValue(Integer ColKey, Integer ARealRow, const AnsiString& Text)
{
    // A data row's value of the grouped column, as a clear emptied it: put as the clear put it,
    // its group's header keeping its text (a clear leaves the headers as they are).
    if (FNodes.GroupColumn != -1 && ColKey == FNodes.GroupColKey && ARealRow >= 0 &&
        ARealRow < TotalRowCount()) {
        const Integer Key = GroupRowKey(ARealRow);
        if (FNodes.GroupRows.count(Key))
            return false;
        FNodes.GroupValues[Key] = Text;
        return true;
    }
    // A row of a sub-group of the column whose cell is empty: the sub-group keeps the row's value
    // there (the newest of the column's that had the row when it was made).
    if (FNodes.SubGroups.empty() || ARealRow < 0 || ARealRow >= TotalRowCount())
        return false;
    const Integer Key = GroupRowKey(ARealRow);
    if (const Integer RC = FCore.Rows.ColOfKey(ColKey); RC >= 0 && !OwnCell(RC, ARealRow).empty())
        return false;
    for (auto K = FNodes.SubGroups.rbegin(); K != FNodes.SubGroups.rend(); ++K) {
        if (K->ColKey != ColKey || !K->Before.count(Key))
            continue;
        if (!Text.empty()) {
            K->Emptied[Key] = Text;
            return true;
        }
        for (auto& Each : FNodes.SubGroups)
            if (Each.ColKey == ColKey)
                Each.Emptied.erase(Key);
        return true;
    }
    return false;
}

AnsiString TDidAririzEvar::UndoOwnText(Integer ColKey, Integer ARealRow, const AnsiString& Shown)
{
    // A sub-group shows its column's value in the sub-header only: the row's cell is empty while
    // the row keeps its own value, which is what a change of that cell takes back to.
    if (!Shown.empty() || ARealRow < 0 || ARealRow >= TotalRowCount())
        return Shown;
    const Integer Key = GroupRowKey(ARealRow);
    for (auto K = FNodes.SubGroups.rbegin(); K != FNodes.SubGroups.rend(); ++K)
        if (K->ColKey == ColKey)
            if (const auto It = K->Emptied.find(Key); It != K->Emptied.end())
                return It->second;
    return Shown;
}

AnsiString TDidAririzEvar::UndoShownText(Integer ColKey, Integer ARealRow, const AnsiString& Own)
{
    if (ARealRow < 0 || ARealRow >= TotalRowCount())
        return Own;
    const Integer Key = GroupRowKey(ARealRow);
    // A row of a sub-group of the column given another value of it, which goes over to a
    // sub-header of that value (RowJoinsItsGroup, from UndoWroteCell): the sub-group keeps the
    // value, the cell stays empty.
    if (const Integer Head = Own.empty() ? -1 : PlaceableHead(ARealRow); Head >= 0)
        for (size_t Index = FNodes.SubGroups.size(); Index-- > 0;)
            if (auto* K = &FNodes.SubGroups[Index]; K->ColKey == ColKey)
                if (const auto It = K->Emptied.find(Key); It != K->Emptied.end()) {
                    std::vector<AnsiString> Values = SubGroupOwnValues(ARealRow);
                    Values[Index] = Own;
                    if (It->second != Own &&
                        PlaceOfRow(Head, KeptOrGroupValue(ARealRow, Head), Values).size() > Index + 1) {
                        It->second = Own;
                        return AnsiString();
                    }
                    break;
                }
    return SubGroupOwnWritten(ColKey, Key, Own);
}

AnsiString TDidAririzEvar::SubGroupOwnWritten(Integer ColKey, Integer RowKey, const AnsiString& Own)
{
    // While the sub-group stands, the row's own value shows in its sub-header: the cell stays
    // empty, and SubUnGroup gives the value back. Any other value written (an empty one too) is
    // the row's own from then on: it shows in the cell, and SubUnGroup leaves it there.
    bool Kept = false;
    for (auto K = FNodes.SubGroups.rbegin(); K != FNodes.SubGroups.rend(); ++K)
        if (K->ColKey == ColKey)
            if (const auto It = K->Emptied.find(RowKey); It != K->Emptied.end()) {
                if (It->second == Own && !Own.empty())
                    Kept = true;
                else
                    K->Emptied.erase(It);
            }
    return Kept ? AnsiString() : Own;
}

TUndoStandIn* TDidAririzEvar::UndoStandIn(Integer ColKey, Integer RowKey)
{
    const auto It = FNodes.StandIns.find(RowKey);
    if (It == FNodes.StandIns.end() || It->second.TextColKey != ColKey)
        return nullptr;
    return &It->second.Rows;
}

// ---- Group and UnGroup ----------------------------------------------------------------------------

void TDidAririzEvar::Group(Integer ACol)
{
    // Column 0 holds the nodes and could not be put back; a column outside the grid has no rows.
    if (ACol < std::max<Integer>(FixedCols(), 1) || ACol >= ColCount())
        return;
    if (FNodes.GroupColumn != -1) {
        // Grouping anew is one change: the listener is told once, before anything changes, so
        // that a cancel leaves the grid grouped as it was.
        // An open edit ends on its own cell, inside the change: a cancel opens it again.
        // Ungrouped with no shown row left to group (a filter hides them all): the change is
        // taken back whole, the grid grouped as before.
        struct TNothingToGroup {};
        try {
            const TGroupingChange Change(this);
            StructureChanging();
            TellBeforeGrouping(TRect{0, FixedRows(), ColCount(), RowCount() - 1});
            // The sort's format handler is asked of the column the rows will be sorted by, before
            // the old grouping goes: a cancel from it leaves the grid grouped as it was.
            if (FSortSettings->AutoSortForGrouping && FNodes.GroupColumn != -1) {
                TSortStyle Style = ssAutomatic;
                AnsiString Prefix, Suffix;
                GetColFormat(RealColAfterUnGroup(ACol), Style, Prefix, Suffix);
            }
            const bool MoveRow = MoveRowBeforeGrouping(HeaderRowCount());
            THeldListener Held(OnCellsChanged);
            const bool WasGrouped = FNodes.GroupColumn != -1;
            if (WasGrouped)
                UnGroupRows();
            if (ACol < ColCount() && RowCount() - FCore.FixedFooters > HeaderRowCount())
                GroupRowsBy(ACol, MoveRow);
            else if (WasGrouped)
                throw TNothingToGroup{};
        } catch (const TNothingToGroup&) {
        }
        return;
    }
    GroupPlain(ACol, false);
}

TDidAririzEvar::TPlainGrouping TDidAririzEvar::PlainGrouping()
{
    TPlainGrouping P;
    const Integer Place = GroupColPlace();
    if (Place < 0)
        return P;
    // The grouped column goes back in at Place: the real columns from there on move one right.
    auto Plain = [Place](Integer RC) { return RC >= Place ? RC + 1 : RC; };
    const Integer Text = FCore.Rows.ColOfKey(FNodes.GroupTextColKey);
    P.Group = {FNodes.GroupColumn, Place, Text >= 0 ? Plain(Text) : -1, {}};
    // The sub-groups' columns stay as they are: the grouping laid on again takes the grouped column
    // out at Place again.
    for (const auto& K : FNodes.SubGroups)
        P.SubGroups.push_back({K.Col, FCore.Rows.ColOfKey(K.ColKey), FCore.Rows.ColOfKey(K.TextColKey), {}});
    return P;
}

TDidAririzEvar::TPlainGrouping TDidAririzEvar::KeptGrouping()
{
    TPlainGrouping P = PlainGrouping();
    if (P.Group.Column < 0)
        return P;
    // One walk over the data rows: a shown header whose group has no row shown. The rows grouping
    // made are counted out to give each data row its real row in the plain grid.
    const Integer End = TotalRowCount() - FCore.FixedFooters;
    Integer Made = 0, FirstPlain = -1;
    bool HeaderShown = false, RowShown = false;
    auto Close = [&] {
        if (HeaderShown && !RowShown && FirstPlain >= 0)
            P.Group.HeadersShown.push_back(FirstPlain);
    };
    for (Integer R = HeaderRowCount(); R < End; ++R) {
        const Integer Key = GroupRowKey(R);
        if (FNodes.GroupRows.count(Key) && !FNodes.GroupSummaries.count(Key)) {
            Close();
            HeaderShown = !IsHiddenRow(R);
            RowShown = false;
            FirstPlain = -1;
        }
        if (GroupMadeRow(R)) {
            ++Made;
            continue;
        }
        if (FirstPlain < 0)
            FirstPlain = R - Made;
        RowShown = RowShown || !IsHiddenRow(R);
    }
    Close();
    // Each made row by the plain row of its group; every real row before the data rows is a
    // plain one.
    std::vector<Integer> PlainOf(static_cast<std::size_t>(TotalRowCount()), -1);
    for (Integer R = 0, Plain = 0; R < TotalRowCount(); ++R)
        if (!GroupMadeRow(R))
            PlainOf[static_cast<std::size_t>(R)] = Plain++;
    for (const auto& [R, Place] :
         MadeRowPlaces([&PlainOf](Integer R) { return PlainOf[static_cast<std::size_t>(R)]; }))
        P.MadeRows.push_back({Place, MadeRowCells(R)});
    P.GroupColWidth = FNodes.GroupColWidth;
    return P;
}

std::vector<std::pair<Integer, TDidAririzEvar::TPlainGrouping::TMadePlace>>
TDidAririzEvar::MadeRowPlaces(const std::function<Integer(Integer)>& PlainOf)
{
    std::vector<std::pair<Integer, TPlainGrouping::TMadePlace>> Out;
    const Integer End = TotalRowCount() - FCore.FixedFooters;
    Integer LastData = -1;            // plain row of the data row last walked
    Integer SummaryStep = 0;          // summaries since it
    std::vector<std::size_t> Waiting; // headers over no data row yet, in order
    for (Integer R = HeaderRowCount(); R < End; ++R) {
        if (!GroupMadeRow(R)) {
            LastData = PlainOf(R);
            SummaryStep = 0;
            // The nearest header is step 0, the one above it step 1, and so on.
            for (std::size_t I = 0; I < Waiting.size(); ++I)
                Out[Waiting[I]].second = {false, LastData, static_cast<Integer>(Waiting.size() - 1 - I)};
            Waiting.clear();
            continue;
        }
        if (FNodes.GroupSummaries.count(GroupRowKey(R))) {
            Out.push_back({R, {true, LastData, SummaryStep++}});
            continue;
        }
        Waiting.push_back(Out.size());
        Out.push_back({R, {false, -1, 0}});
    }
    // Headers over no data row (their groups' rows all gone) have no group to stand for.
    for (const std::size_t I : Waiting)
        Out[I].second.Anchor = -1;
    return Out;
}

std::vector<TDidAririzEvar::TPlainGrouping::TMadeCell> TDidAririzEvar::MadeRowCells(Integer ARealRow)
{
    std::vector<TPlainGrouping::TMadeCell> Row(static_cast<std::size_t>(TotalColCount()));
    for (Integer C = 0; C < TotalColCount(); ++C) {
        auto& Cell = Row[static_cast<std::size_t>(C)];
        Cell.Text = OwnCell(C, ARealRow);
        UndoReadCellLook(C, ARealRow, Cell.Look);
    }
    return Row;
}

void TDidAririzEvar::PutMadeRows(const TPlainGrouping& P, const std::function<Integer(Integer)>& PlainOf)
{
    // Each kept row goes to the made row of its own group, wherever the grouping put that group
    // now; a group that is gone, or new, has none.
    std::map<TPlainGrouping::TMadePlace, const TPlainGrouping::TMadeRow*> Kept;
    for (const auto& M : P.MadeRows)
        if (M.Place.Anchor >= 0)
            Kept.emplace(M.Place, &M);
    for (const auto& [R, Place] : MadeRowPlaces(PlainOf)) {
        const auto It = Place.Anchor >= 0 ? Kept.find(Place) : Kept.end();
        if (It == Kept.end())
            continue;
        const auto& Row = It->second->Cells;
        for (Integer C = 0; C < TotalColCount() && C < static_cast<Integer>(Row.size()); ++C) {
            const auto& Cell = Row[static_cast<std::size_t>(C)];
            // Column 0 holds the node or summary mark the grouping just made: it stays its own.
            if (C > 0) {
                AnsiString Now;
                UndoReadCellLook(C, R, Now);
                if (Now != Cell.Look)
                    UndoCellLook(C, R, Cell.Look);
            }
            if (OwnCell(C, R) != Cell.Text)
                SetOwnCell(C, R, Cell.Text);
        }
    }
}

void TDidAririzEvar::GroupAfterReading(const TPlainGrouping& P)
{
    const Integer RC = P.Group.RealColumn;
    if (FNodes.GroupColumn != -1 || RC < 1 || RC >= TotalColCount() || IsHiddenColumn(RC))
        return;
    const Integer D = DisplColIndex(RC);
    if (D < std::max<Integer>(FixedCols(), 1))
        return;
    // The rows as read, by key: the plain rows the kept made rows know their groups by.
    std::unordered_map<Integer, Integer> PlainRows;
    if (!P.MadeRows.empty())
        for (Integer R = 0; R < TotalRowCount(); ++R)
            PlainRows.emplace(GroupRowKey(R), R);
    GroupPlain(D, true, &P.Group);
    if (P.GroupColWidth >= 0 && FNodes.GroupColumn != -1)
        FNodes.GroupColWidth = P.GroupColWidth;
    // A sub-group's column hidden after it was made is shown for the sub-group and hidden again,
    // as it was.
    for (const TPlainGrouping::TLevel& Sub : P.SubGroups) {
        if (FNodes.GroupColumn == -1 || Sub.RealColumn < 0 || Sub.RealColumn >= TotalColCount())
            return;
        const bool Hidden = IsHiddenColumn(Sub.RealColumn);
        if (Hidden)
            UnHideColumn(Sub.RealColumn);
        SubGroupAt(DisplColIndex(Sub.RealColumn), &Sub);
        if (Hidden)
            HideColumn(Sub.RealColumn);
    }
    // The rows the grouping made take back what the program wrote into them (a record of
    // KeptGrouping's; PlainGrouping's holds none).
    if (!P.MadeRows.empty())
        PutMadeRows(P, [this, &PlainRows](Integer R) {
            const auto It = PlainRows.find(GroupRowKey(R));
            return It == PlainRows.end() ? -1 : It->second;
        });
}

void TDidAririzEvar::GroupPlain(Integer ACol, bool HiddenToo, const TPlainGrouping::TLevel* Laid)
{
    // The data rows to group: the shown ones, or every real one.
    auto NoRows = [this, HiddenToo] {
        return (HiddenToo ? TotalRowCount() : RowCount()) - FCore.FixedFooters <= HeaderRowCount();
    };
    if (NoRows())
        return;
    const Integer First = HeaderRowCount();
    // A cancel from any handler the call reaches, before or after the rows change, leaves the
    // grid as it was.
    const TGroupingChange Change(this);
    // An open edit ends on its own cell first (its validation is the program's say too); a
    // cancel opens it again with its text.
    StructureChanging();
    // Told once, before anything changes, as when grouping anew: taking the grouping back would
    // expand the program's contracted nodes and open the rows hidden under them, so a cancel has
    // to come first.
    TellBeforeGrouping(TRect{0, First, ColCount() - 1, RowCount() - 1});
    // The listener may have changed the grid itself: the call is checked again.
    if (FNodes.GroupColumn != -1 || ACol >= ColCount() || NoRows())
        return;
    const bool MoveRow = MoveRowBeforeGrouping(HeaderRowCount());
    THeldListener Held(OnCellsChanged);
    GroupRowsBy(ACol, MoveRow, Laid);
}

Integer TDidAririzEvar::RealColAfterUnGroup(Integer ACol)
{
    // The grouped column comes back right after the real column that stood before it.
    Integer Want = 0;
    for (Integer Key : FNodes.GroupColPrevKeys)
        if (const Integer Prev = FCore.Rows.ColOfKey(Key); Prev >= 0) {
            Want = Prev + 1;
            break;
        }
    if (ACol == FNodes.GroupColumn)
        return Want;
    const Integer Shown = ACol > FNodes.GroupColumn ? ACol - 1 : ACol;
    if (Shown < 0 || Shown >= ColCount())
        return -1;
    const Integer P = RealColIndex(Shown);
    return P >= Want ? P + 1 : P;
}

Integer TDidAririzEvar::GroupColPlace()
{
    if (FNodes.GroupColumn == -1 || FNodes.ColsReshaping > 0)
        return -1;
    for (Integer Key : FNodes.GroupColPrevKeys)
        if (const Integer Prev = FCore.Rows.ColOfKey(Key); Prev >= 0)
            return Prev + 1;
    return 0;
}

void TDidAririzEvar::KeepGroupColPlace(Integer Place)
{
    if (Place < 0 || FNodes.GroupColumn == -1)
        return;
    // The keys of columns set aside by a smaller column count, nearest first, stay ahead: the
    // column goes aside after them when they are.
    std::vector<Integer> Keys;
    for (Integer Key : FNodes.GroupColPrevKeys) {
        if (FCore.Rows.ColOfKey(Key) >= 0)
            break;
        Keys.push_back(Key);
    }
    for (Integer C = std::min(Place, TotalColCount()) - 1; C >= 0; --C)
        Keys.push_back(FCore.Rows.ColKey(TRealCol(C)));
    FNodes.GroupColPrevKeys = std::move(Keys);
}

bool TDidAririzEvar::MoveRowBeforeGrouping(Integer Target)
{
    if (Target >= RowCount() || Target == Row())
        return true;
    SetRow(Target);
    return Row() == Target;
}

void TDidAririzEvar::SetRowAfterGrouping(Integer Target)
{
    if (Target >= RowCount() || Target == Row())
        return;
    const bool WasQuiet = FSel.QuietSelect;
    FSel.QuietSelect = true;
    TScopeExit Back([this, WasQuiet] { FSel.QuietSelect = WasQuiet; });
    SetRow(Target);
}

std::vector<std::pair<Integer, Integer>> TDidAririzEvar::SortedRuns(Integer First, Integer End)
{
    // Without the program's nodes: every data row the sort ordered (a floating footer kept as the
    // last row stays out, once: the fixed footers count it when it made itself one).
    std::vector<std::pair<Integer, Integer>> Runs;
    if (!HasNodes()) {
        if (FloatingFooter()->Visible() && FloatingFooter()->FooterStyle() == fsFixedLastRow &&
            FCore.FixedFooters == 0) {
            const Integer Footer = RowCount() - 1 - FCore.FixedFooters;
            if (Footer >= FixedRows())
                End = std::min(End, RealRowIndex(Footer));
        }
        if (End > First)
            Runs.emplace_back(First, End);
        return Runs;
    }
    // With them the sort orders the rows of each innermost expanded node among themselves, as a
    // header click does: those runs, by real rows (hidden rows inside a node's span are its own).
    // The shown rows between: a real row's display row counts the hidden rows before it.
    const Integer Last = std::min(RowCount() - 1 - FCore.FixedFooters, End - HiddenBelow(End) - 1);
    const Integer From = std::max(FixedRows(), First - HiddenBelow(First));
    Integer Deepest = 0;
    for (Integer R = From; R <= Last; ++R)
        if (NodeGraphic(R))
            Deepest = std::max(Deepest, GetNodeLevel(R));
    for (Integer E = From; E <= Last; ++E) {
        TCellGraphic* N = NodeGraphic(E);
        if (!N || N->CellBoolean || N->CellIndex <= 2 || GetNodeLevel(E) != Deepest)
            continue;
        const Integer Real = RealRowIndex(E);
        const Integer RunEnd = std::min<Integer>(Real + N->CellIndex, End);
        // A node row hidden inside the span has rows of its own there: they are not moved apart.
        bool Nested = false;
        for (Integer K = HiddenBelow(Real + 1); K < FCore.Rows.Hidden().Count(); ++K) {
            const Integer H = FCore.Rows.Hidden().IdxAt(K);
            if (H >= RunEnd)
                break;
            Nested = Nested || RealNodeGraphic(H);
        }
        if (!Nested && RunEnd > Real + 1)
            Runs.emplace_back(Real + 1, RunEnd);
    }
    return Runs;
}

void TDidAririzEvar::HiddenRowsToTheirValues(Integer RC, Integer First, Integer End)
{
    const auto& Store = FCore.Rows.Hidden();
    if (Store.Count() == 0)
        return;
    std::vector<Integer> Target(Store.size());
    for (Integer I = 0; I < Store.Count(); ++I)
        Target[static_cast<size_t>(I)] = Store.IdxAt(I);
    // A merged block over more than one row keeps its rows: the hidden rows of a run it reaches
    // stay where they stand (a block of one row travels with its row).
    std::vector<std::pair<Integer, Integer>> Blocks; // first and last real row
    if (MergeCount() > 0) {
        std::vector<Integer> Cols(static_cast<size_t>(TotalColCount()));
        for (Integer C = 0; C < TotalColCount(); ++C)
            Cols[static_cast<size_t>(C)] = C;
        for (const TRealBlock& B : BlocksInRealCols(Cols))
            if (B.SpanY > 0)
                Blocks.emplace_back(B.RealRow, B.RealRow + B.SpanY);
    }
    bool Moves = false;
    for (const auto& [RunFirst, RunEnd] : SortedRuns(First, End)) {
        const bool Held =
            std::any_of(Blocks.begin(), Blocks.end(), [&, F = RunFirst, E = RunEnd](const auto& B) {
                return B.first < E && B.second >= F;
            });
        if (!Held)
            Moves = HiddenRowsOfRun(RC, RunFirst, RunEnd, Target) || Moves;
    }
    if (Moves)
        FCore.Rows.HiddenTo(Target, RowCount(), MouseActions()->RowSelectPersistent);
}

bool TDidAririzEvar::HiddenRowsOfRun(Integer RC, Integer First, Integer End, std::vector<Integer>& Target)
{
    const auto& Store = FCore.Rows.Hidden();
    // One walk over the rows of the run: the shown rows' values in their order, and each hidden
    // row's value with the shown rows before it.
    struct THiddenRow {
        Integer Store, Slot, Rank; // its entry, the shown rows it goes after, its value's order
        bool Orphan;
    };
    std::vector<THiddenRow> Hidden;
    std::vector<AnsiString> ShownValues;
    std::unordered_map<AnsiString, Integer> LastShown;
    std::vector<AnsiString> HiddenValues;
    Integer K = HiddenBelow(First);
    for (Integer R = First; R < End; ++R) {
        if (K < Store.Count() && Store.IdxAt(K) == R) {
            Hidden.push_back({K, static_cast<Integer>(ShownValues.size()), 0, false});
            HiddenValues.push_back(GetCellsEx(RC, R));
            ++K;
            continue;
        }
        ShownValues.push_back(GetGridCell(RC, R - K));
        LastShown[ShownValues.back()] = static_cast<Integer>(ShownValues.size()) - 1;
    }
    if (Hidden.empty())
        return false;
    const Integer Shown = static_cast<Integer>(ShownValues.size());
    // A value no shown row holds goes where the sort puts it among the shown values, past the run
    // of equal values it lands in; its rows together, the values that land in one place in their
    // order. When the sort compares rows, not values, they go where the first of them stands.
    std::vector<AnsiString> Orphans;
    for (size_t I = 0; I < Hidden.size(); ++I)
        if (!LastShown.count(HiddenValues[I]) &&
            std::find(Orphans.begin(), Orphans.end(), HiddenValues[I]) == Orphans.end())
            Orphans.push_back(HiddenValues[I]);
    // How the sort orders two values of the column (null when it compares rows, not values),
    // asked for only when such a value is met: the program's format handler has its say then. The
    // style is the one the shown values gave the sort, or with none the hidden ones' own.
    const bool AnyShown =
        std::any_of(ShownValues.begin(), ShownValues.end(), [](const AnsiString& V) { return !V.empty(); });
    const std::function<int(const AnsiString&, const AnsiString&)> Cmp =
        Orphans.empty() ? nullptr : SortValueOrder(RC, AnyShown ? ShownValues : HiddenValues);
    if (Cmp)
        std::stable_sort(Orphans.begin(), Orphans.end(),
                         [&](const AnsiString& A, const AnsiString& B) { return Cmp(A, B) < 0; });
    std::unordered_map<AnsiString, std::pair<Integer, Integer>> Places; // slot, rank
    for (size_t I = 0; I < Hidden.size(); ++I) {
        THiddenRow& H = Hidden[I];
        if (const auto It = LastShown.find(HiddenValues[I]); It != LastShown.end()) {
            H.Slot = It->second + 1;
            continue;
        }
        H.Orphan = true;
        auto [It, New] = Places.try_emplace(HiddenValues[I], H.Slot, 0);
        if (New) {
            const AnsiString& V = HiddenValues[I];
            It->second.second =
                static_cast<Integer>(std::find(Orphans.begin(), Orphans.end(), V) - Orphans.begin());
            if (Cmp)
                It->second.first =
                    static_cast<Integer>(std::upper_bound(ShownValues.begin(), ShownValues.end(), V,
                                                          [&](const AnsiString& A, const AnsiString& B) {
                                                              return Cmp(A, B) < 0;
                                                          }) -
                                         ShownValues.begin());
            while (It->second.first > 0 && It->second.first < Shown &&
                   ShownValues[static_cast<size_t>(It->second.first)] ==
                       ShownValues[static_cast<size_t>(It->second.first - 1)])
                ++It->second.first;
        }
        H.Slot = It->second.first;
        H.Rank = It->second.second;
    }
    // Within a place: the rows of the value before it first, then the others by value.
    std::vector<size_t> Placed(Hidden.size());
    for (size_t I = 0; I < Placed.size(); ++I)
        Placed[I] = I;
    std::stable_sort(Placed.begin(), Placed.end(), [&](size_t A, size_t B) {
        const THiddenRow &X = Hidden[A], &Y = Hidden[B];
        if (X.Slot != Y.Slot)
            return X.Slot < Y.Slot;
        if (X.Orphan != Y.Orphan)
            return !X.Orphan;
        return X.Rank < Y.Rank;
    });
    bool Moves = false;
    for (size_t P = 0; P < Placed.size(); ++P) {
        const THiddenRow& H = Hidden[Placed[P]];
        const Integer To = First + H.Slot + static_cast<Integer>(P);
        Moves = Moves || To != Target[static_cast<size_t>(H.Store)];
        Target[static_cast<size_t>(H.Store)] = To;
    }
    return Moves;
}

void TDidAririzEvar::GroupRowsBy(Integer ACol, bool MoveRow, const TPlainGrouping::TLevel* Laid)
{
    const Integer First = HeaderRowCount();
    const TUpdateBracket Update(this);
    TCounterHold Bulk(FNodes.Bulk);
    TGrouping* Look = FGrouping.get();
    const bool Summary = Look->Summary;
    const Integer RC = RealColIndex(ACol);
    // The program's handlers (formats and comparisons of the sort) have their say before the
    // grid changes: one that cancels leaves the grid as it was, its sort column too. With the
    // program's nodes the rows are sorted inside them, as a header click does: every node keeps
    // covering its own rows.
    // The sort is grouping's own: the program's sort settings (its column, and the columns of a
    // multi-column sort, which a sort by one column lets go) stay as the program set them.
    if (FSortSettings->AutoSortForGrouping) {
        const Integer WasColumn = FSortSettings->Column;
        TSortIndexList& Indexes = FSortSettings->SortIndexes;
        std::vector<Integer> WasIndexes;
        for (Integer K = 0; K < Indexes.Count(); ++K)
            WasIndexes.push_back(Indexes.Items(K));
        auto PutBack = [this, WasColumn, &Indexes, &WasIndexes] {
            FSortSettings->Column = WasColumn;
            std::vector<Integer> Now;
            for (Integer K = 0; K < Indexes.Count(); ++K)
                Now.push_back(Indexes.Items(K));
            if (Now == WasIndexes)
                return;
            while (Indexes.Count() > 0)
                Indexes.Delete(Indexes.Count() - 1);
            for (Integer V : WasIndexes)
                Indexes.Add(V);
        };
        TScopeExit Back(PutBack);
        FSortSettings->Column = RC;
        // Rows move whole: a single-column sort would hand the grouped column's values to other
        // rows.
        FSort.WholeRows = true;
        TScopeExit Whole([this] { FSort.WholeRows = false; });
        // A grouping laid on again (a tab switch, a read) sorts by the grouped column alone: the
        // sort keeps equal rows in their order, so the rows come back in the order they were left
        // in, where the following columns would reorder the rows of each group.
        const bool WasFull = FSortSettings->Full;
        if (Laid)
            FSortSettings->Full = false;
        TScopeExit FullBack([this, WasFull] { FSortSettings->Full = WasFull; });
        QSort();
        Back.Dismiss();
        PutBack();
        HiddenRowsToTheirValues(RC, First, TotalRowCount() - FCore.FixedFooters);
    }
    // The column that receives the header texts once the grouped column is gone.
    const Integer H = ACol == 1 ? 2 : 1;
    // One walk over the real rows, hidden ones too: a group starts at the first data row and
    // wherever the value changes, so that a hidden row stands in the group of its own value and
    // is found there once it is shown again.
    const Integer Total = TotalRowCount();
    const Integer End = Total - FCore.FixedFooters;
    const auto& Store = FCore.Rows.Hidden();
    std::vector<Integer> Starts;   // real row of each group's first row
    std::vector<Integer> Before;   // shown rows before it
    std::vector<Integer> Shown;    // its shown rows
    std::vector<Integer> HideLike; // a group with no row shown: the hide level of its first row
    std::vector<AnsiString> Values;
    // Every data row keeps its own value by its key, hidden rows too: UnGroup gives each its own
    // back whatever happens to the rows and columns in between.
    FNodes.GroupValues.clear();
    FNodes.GroupRows.clear();
    FNodes.GroupHeaderTexts.clear();
    FNodes.GroupSummaries.clear();
    FNodes.GroupHiddenRows.clear();
    FNodes.FooterCutNodes.clear();
    Integer ShownEnd = First; // shown rows before End
    {
        Integer K = HiddenBelow(First);
        for (Integer R = First; R < End; ++R) {
            const bool Hidden = K < Store.Count() && Store.IdxAt(K) == R;
            AnsiString Cur = Hidden ? GetCellsEx(RC, R) : GetGridCell(RC, R - K);
            FNodes.GroupValues[FCore.Rows.RowKey(TRealRow(R), Total)] = Cur;
            if (Values.empty() || Cur != Values.back()) {
                Starts.push_back(R);
                Before.push_back(R - K);
                Shown.push_back(0);
                HideLike.push_back(Hidden ? Store[K].Level : 0);
                Values.push_back(std::move(Cur));
            }
            if (Hidden)
                ++K;
            else
                ++Shown.back();
        }
        ShownEnd = End - K;
    }
    // The fixed rows above and below the data keep theirs as well: every title and footer line
    // of the column comes back.
    for (Integer R = 0; R < Total; R = R + 1 == First ? End : R + 1)
        FNodes.GroupValues[FCore.Rows.RowKey(TRealRow(R), Total)] = OwnCell(RC, R);
    // Final places: each group's header before its first row, its summary after its last one
    // (display rows, and real rows so that hidden rows fall on the right side of them).
    struct TPlan {
        bool Header;
        AnsiString Value;
        Integer Span; // a header's node span (real rows)
        bool Hide;    // the group has no row shown: hidden with it
        Integer Level;
    };
    std::vector<TPlan> Plan;
    std::vector<Integer> Pos, RealPos;
    {
        const Integer Added = Summary ? 2 : 1;
        const Integer N = static_cast<Integer>(Starts.size());
        auto GroupEnd = [&](Integer K) { return K + 1 < N ? Starts[K + 1] : End; };
        auto ShownEndOf = [&](Integer K) { return K + 1 < N ? Before[K + 1] : ShownEnd; };
        Pos.reserve(static_cast<size_t>(N * Added));
        RealPos.reserve(static_cast<size_t>(N * Added));
        for (Integer K = 0; K < N; ++K) {
            const Integer Rows = GroupEnd(K) - Starts[K];
            const bool Hide =
                Shown[K] == 0 && !(Laid && std::find(Laid->HeadersShown.begin(), Laid->HeadersShown.end(),
                                                     Starts[K]) != Laid->HeadersShown.end());
            Pos.push_back(Before[K] + K * Added);
            RealPos.push_back(Starts[K] + K * Added);
            Plan.push_back({true, Values[K], Rows + 1, Hide, HideLike[K]});
            if (Summary) {
                Pos.push_back(ShownEndOf(K) + K * Added + 1);
                RealPos.push_back(GroupEnd(K) + K * Added + 1);
                Plan.push_back({false, Values[K], 0, Hide, HideLike[K]});
            }
        }
    }
    // Anything that fails while the rows and the column change takes the grouping back: UnGroup
    // once the grouping is recorded, else the rows opened for it go again (with their records).
    TScopeExit Rollback([this, &Pos] {
        if (FNodes.GroupColumn != -1) {
            UnGroupRows();
            return;
        }
        for (Integer P : Pos)
            DropNode(P);
        RemoveRowsAt(Pos);
        FNodes.GroupValues.clear();
        FNodes.GroupRows.clear();
        FNodes.GroupHeaderTexts.clear();
        FNodes.GroupSummaries.clear();
        FNodes.GroupHiddenRows.clear();
        FNodes.FooterCutNodes.clear();
    });
    InsertRowsAt(Pos, RealPos);
    // Grouped by the last shown column, no column is left to show the header texts: the headers
    // stay empty then (a text past the shown columns would be dropped with a hidden header and
    // taken for a new group value at UnGroup). A grouping laid on again has them where they were.
    const Integer HC = !Laid ? (H < ColCount() ? RealColIndex(H) : -1)
                       : Laid->TextRealColumn != RC && Laid->TextRealColumn < TotalColCount()
                           ? Laid->TextRealColumn
                           : -1;
    for (size_t K = 0; K < Plan.size(); ++K) {
        const Integer D = Pos[K];
        FNodes.GroupRows[GroupRowKey(RealRowIndex(D))] = Plan[K].Value;
        if (Plan[K].Header) {
            // Into the header's own cell: a header opened inside a merged block must not write
            // over the block's text.
            if (HC >= 0) {
                SetGridCell(HC, D, Plan[K].Value);
                FNodes.GroupHeaderTexts[GroupRowKey(RealRowIndex(D))] = Plan[K].Value;
            }
            if (!Look->MergeHeader)
                ApplyRowColors(D, Look->HeaderColor, Look->HeaderColorTo, Look->HeaderTextColor);
            AddNode(RealRowIndex(D), Plan[K].Span);
        } else {
            FNodes.GroupSummaries.insert(GroupRowKey(RealRowIndex(D)));
            AddSummary(RealRowIndex(D));
            if (!Look->MergeSummary)
                ApplyRowColors(D, Look->SummaryColor, Look->SummaryColorTo, Look->SummaryTextColor);
        }
    }
    // What UnGroup needs to put the column back as it was: its place among the real columns, its
    // key (undo keeps finding its changes) and its selected cells, by row key.
    FNodes.GroupColWidth = ColWidths(ACol);
    FNodes.GroupHeaderRows = First;
    FNodes.GroupColKey = FCore.Rows.ColKey(TRealCol(RC));
    FNodes.GroupTextColKey = HC >= 0 ? FCore.Rows.ColKey(TRealCol(HC)) : -1;
    FNodes.GroupColPrevKeys.clear();
    for (Integer C = RC - 1; C >= 0; --C)
        FNodes.GroupColPrevKeys.push_back(FCore.Rows.ColKey(TRealCol(C)));
    FNodes.GroupColSelected.clear();
    for (const TRealRow R : FSel.SelectedCells.RealRowsIn(TRealCol(RC)))
        FNodes.GroupColSelected.push_back(FCore.Rows.RowKey(R, TotalRowCount()));
    FNodes.GroupColMarked = FCore.Rows.ColMarks().Get(ACol);
    FNodes.GroupColumn = Laid ? Laid->Column : ACol;
    // Rows a smaller row count set aside keep their value of the column here too, an empty one
    // as well: the one place every write reaches while grouped, and UnGroup gives it back.
    // A row set aside with no cell at all comes back as a new row would: in its group.
    for (TCutLine& L : FCore.Rows.CutRows()) {
        if (L.Key < 0 || L.Cells.empty())
            continue;
        AnsiString& Value = FNodes.GroupValues[L.Key];
        Value.clear();
        for (auto It = L.Cells.begin(); It != L.Cells.end(); ++It)
            if (It->first == FNodes.GroupColKey) {
                Value = std::move(It->second.Text);
                It->second.Text.clear();
                if (!It->second.Object)
                    L.Cells.erase(It);
                break;
            }
    }
    // A block that begins or ends at the column would lose the column's part with it: it is split
    // here (its other columns merged again while grouped) and made whole again at UnGroup.
    FNodes.GroupBlocks.clear();
    for (const TRealBlock& B : BlocksInRealCols({RC})) {
        if (B.Col < RC && B.Col + B.SpanX > RC)
            continue; // across the column: it keeps its other columns
        const Integer Last = B.RealRow + B.SpanY;
        TGridNodeState::TGroupBlock Kept;
        for (Integer C = B.Col; C <= B.Col + B.SpanX; ++C)
            Kept.ColKeys.push_back(FCore.Rows.ColKey(TRealCol(C)));
        for (Integer C = 0; C < TotalColCount(); ++C)
            Kept.ColsAtGroup.insert(FCore.Rows.ColKey(TRealCol(C)));
        Kept.RestBefore = B.Col < RC;
        // Its data rows (not the rows Group opened inside it): the sort above kept the block on
        // its rows, so these are the rows it covers on a grid sorted and never grouped.
        for (Integer R = B.RealRow; R <= Last; ++R)
            if (const Integer Key = GroupRowKey(R); !FNodes.GroupRows.count(Key))
                Kept.RowKeys.push_back(Key);
        FNodes.GroupBlocks.push_back(std::move(Kept));
        SplitRealBlock(B.Col, B.RealRow);
        const Integer From = B.Col == RC ? RC + 1 : B.Col;
        const Integer Cols = B.SpanX; // the block's columns but this one
        if (Cols > 1 || (Cols == 1 && B.SpanY > 0))
            MergeRealRows(From, B.RealRow, Cols, Last);
    }
    KeepGroupRecords(RC);
    RemoveCols(ACol, 1);
    if (const Integer TC = FCore.Rows.ColOfKey(FNodes.GroupTextColKey);
        TC >= 0 && (Look->MergeHeader || (Look->MergeSummary && Summary))) {
        for (Integer J = First; J < RowCount(); ++J) {
            // Only the rows made here: a node the program put on a data row keeps its cells.
            if (!FNodes.GroupRows.count(GroupRowKey(RealRowIndex(J))))
                continue;
            if (Look->MergeHeader && NodeGraphic(J))
                MergeGroupRow(TC, J, Look->HeaderColor, Look->HeaderColorTo, Look->HeaderTextColor);
            else if (Look->MergeSummary && Summary && IsSummary(J))
                MergeGroupRow(TC, J, Look->SummaryColor, Look->SummaryColorTo, Look->SummaryTextColor);
        }
    }
    // A group whose rows are all hidden has its header and summary hidden with them (in the hide
    // level of its first row); they come back when a row of the group is shown.
    {
        std::vector<std::pair<Integer, Integer>> Hide; // hide level, display row
        for (size_t K = 0; K < Plan.size(); ++K)
            if (Plan[K].Hide)
                Hide.emplace_back(Plan[K].Level, Pos[K]);
        std::stable_sort(Hide.begin(), Hide.end(),
                         [](const auto& A, const auto& B) { return A.first < B.first; });
        for (size_t K = 0; K < Hide.size(); ++K)
            FNodes.GroupHiddenRows.insert(GroupRowKey(RealRowIndex(Hide[K].second)));
        for (size_t K = 0; K < Hide.size();) {
            // Display rows of one level, hidden in one pass (each pass leaves the rows before the
            // others where they were, so the later passes count them out).
            std::vector<Integer> Rows;
            size_t J = K;
            for (; J < Hide.size() && Hide[J].first == Hide[K].first; ++J)
                Rows.push_back(Hide[J].second);
            std::vector<Integer> Now;
            for (Integer D : Rows) {
                Integer Gone = 0;
                for (size_t Q = 0; Q < K; ++Q)
                    if (Hide[Q].second < D)
                        ++Gone;
                Now.push_back(D - Gone);
            }
            HideRowsInLevel(Now, Hide[K].first);
            K = J;
        }
    }
    if (MoveRow)
        SetRowAfterGrouping(First);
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
    const TGroupingChange Change(this);
    StructureChanging();
    // The program's listener is told before anything changes (of the whole grid, the column that
    // comes back included): a cancel from it leaves the grid exactly as it was, whatever changed
    // while grouped.
    TellBeforeGrouping(TRect{0, FixedRows(), ColCount(), RowCount() - 1});
    if (FNodes.GroupColumn <= 0)
        return; // the listener ungrouped the grid itself
    THeldListener Held(OnCellsChanged);
    UnGroupRows();
}

void TDidAririzEvar::UnGroupBeforeReading()
{
    if (FNodes.GroupColumn == -1)
        return;
    // Part of the reading: the program hears of the cells read once, when they are in.
    THeldListener Held(OnCellsChanged);
    UnGroupRows();
}

void TDidAririzEvar::ClearKeptCells(Integer ARow1, Integer ARow2, bool HiddenToo)
{
    if (FNodes.GroupColumn == -1)
        return;
    const Integer Total = TotalRowCount();
    Integer First = 0, Last = Total - 1;
    if (!HiddenToo) {
        if (ARow1 > ARow2 || ARow2 < 0 || ARow1 >= RowCount())
            return;
        First = RealRowIndex(std::max<Integer>(ARow1, 0));
        Last = RealRowIndex(std::min(ARow2, RowCount() - 1));
    }
    for (Integer R = First; R <= Last; ++R) {
        if (!HiddenToo && IsHiddenRow(R))
            continue;
        const Integer Key = GroupRowKey(R);
        if (FNodes.GroupRows.count(Key))
            continue;
        // The clear's undo step gives the value back (none for a reset of the whole content).
        AnsiString& Value = FNodes.GroupValues[Key];
        if (TRudUvudUndoRedo* U = Value.empty() ? nullptr : ClearStep(true))
            U->RegisterKeptChange(this, FNodes.GroupColKey, R, Value, AnsiString());
        Value.clear();
        // So are the values sub-groups keep for the row.
        for (auto& K : FNodes.SubGroups)
            if (const auto It = K.Emptied.find(Key); It != K.Emptied.end()) {
                if (TRudUvudUndoRedo* U = It->second.empty() ? nullptr : ClearStep(true))
                    U->RegisterKeptChange(this, K.ColKey, R, It->second, AnsiString());
                K.Emptied.erase(It);
            }
    }
}

void TDidAririzEvar::UserEmptiedCell(Integer RC, Integer ARealRow)
{
    if (FNodes.SubGroups.empty() || RC < 0 || RC >= TotalColCount() || ARealRow < 0 ||
        ARealRow >= TotalRowCount())
        return;
    FNodes.UserEmptied(FCore.Rows.ColKey(TRealCol(RC)), GroupRowKey(ARealRow));
}

bool TDidAririzEvar::GroupRowTakesText(Integer RC, Integer ARealRow)
{
    if (FNodes.GroupColumn == -1 || ARealRow < 0 || ARealRow >= TotalRowCount())
        return true;
    const Integer Key = GroupRowKey(ARealRow);
    if (FNodes.GroupRows.count(Key))
        return FNodes.GroupHeaderTexts.count(Key) && RC == FCore.Rows.ColOfKey(FNodes.GroupTextColKey);
    for (const auto& K : FNodes.SubGroups)
        if (K.Rows.count(Key))
            return K.Texts.count(Key) && RC == FCore.Rows.ColOfKey(K.TextColKey);
    return true;
}

void TDidAririzEvar::AddRealNodeLevels(Integer First, Integer End, Integer Delta)
{
    std::vector<Integer> Bare;
    for (Integer Real = std::max<Integer>(First, 0); Real < std::min(End, TotalRowCount()); ++Real) {
        TCellProperties* CP = Delta > 0 ? NodeRecord(Real) : RealRecordAt(0, Real);
        if (!CP)
            continue;
        CP->SetNodeLevel(std::max<Integer>(CP->NodeLevel() + Delta, 0));
        if (Delta < 0 && CP->NodeLevel() == 0)
            Bare.push_back(Real);
    }
    for (Integer Real : Bare)
        FreeNodeRecord(Real);
}

void TDidAririzEvar::FootersLeaveGroups()
{
    if (FNodes.GroupColumn == -1 || FCore.FixedFooters <= 0)
        return;
    const Integer Total = TotalRowCount();
    const Integer First = Total - std::min(FCore.FixedFooters, Total);
    if (First <= 0)
        return;
    // The nodes grouping made (headers of groups and sub-groups, shown or inside a contracted
    // one) that reach over the footer rows end before them; the rows leaving them lose a level.
    // Each keeps where it ended, so that the rows join it again once they are footers no more.
    for (const auto& [At, N] : NodesAround({First})) {
        if (At >= First || At + N->CellIndex <= First || !GroupMadeRow(At))
            continue;
        const Integer End = At + N->CellIndex;
        TGridNodeState::TFooterCut& Cut =
            FNodes.FooterCutNodes
                .try_emplace(GroupRowKey(At),
                             TGridNodeState::TFooterCut{End < Total ? GroupRowKey(End) : -1, {}})
                .first->second;
        AddRealNodeLevels(First, End, -1);
        N->CellIndex = First - At;
        // A contracted node's rows that leave it are shown: the footer rows are the grid's last
        // rows, never a contracted group's.
        if (N->CellBoolean && !IsHiddenRow(At)) {
            for (Integer R = First; R < End; ++R)
                if (!IsHiddenRow(R))
                    Cut.KeptShown.insert(GroupRowKey(R));
            RestoreEntries(FCore.Rows.TakeHiddenInLevel(TRealRow(First), TRealRow(End - 1), NodeHideLevel));
        }
    }
}

void TDidAririzEvar::FootersJoinGroups(Integer OldFooters)
{
    if (FNodes.GroupColumn == -1 || FNodes.FooterCutNodes.empty())
        return;
    const Integer Total = TotalRowCount();
    const Integer OldFirst = Total - std::clamp<Integer>(OldFooters, 0, Total);
    const Integer First = Total - std::clamp<Integer>(FCore.FixedFooters, 0, Total);
    if (First <= OldFirst)
        return;
    // Each node cut short at the old footers reaches again over the rows it held that are data
    // rows now; a contracted one hides them (but those shown in it when they left).
    std::vector<Integer> Hide; // real rows
    for (auto It = FNodes.FooterCutNodes.begin(); It != FNodes.FooterCutNodes.end();) {
        const Integer At = FCore.Rows.RowOfKey(It->first, Total);
        const Integer EndKey = It->second.EndKey;
        const Integer Was = EndKey < 0 ? Total : FCore.Rows.RowOfKey(EndKey, Total);
        TCellGraphic* N = At >= 0 ? RealNodeGraphic(At) : nullptr;
        if (!N || Was < 0 || !GroupMadeRow(At) || At + N->CellIndex != OldFirst || Was <= OldFirst) {
            It = FNodes.FooterCutNodes.erase(It);
            continue;
        }
        const Integer End = std::min(Was, First);
        AddRealNodeLevels(OldFirst, End, 1);
        N->CellIndex = End - At;
        const bool Contracted = N->CellBoolean && !IsHiddenRow(At);
        for (Integer R = OldFirst; R < End; ++R)
            if (!It->second.KeptShown.erase(GroupRowKey(R)) && Contracted && !IsHiddenRow(R))
                Hide.push_back(R);
        It = End == Was ? FNodes.FooterCutNodes.erase(It) : std::next(It);
    }
    if (Hide.empty())
        return;
    std::sort(Hide.begin(), Hide.end());
    Hide.erase(std::unique(Hide.begin(), Hide.end()), Hide.end());
    std::vector<Integer> Rows;
    for (Integer R : Hide) {
        const Integer D = DisplRowIndex(R);
        // A node going into a contracted one's rows is expanded, as contracting makes it.
        if (TCellGraphic* G = NodeGraphic(D))
            G->CellBoolean = false;
        Rows.push_back(D);
    }
    HideNodeRows(Rows);
}

void TDidAririzEvar::ShowRowsOfShownGroups()
{
    if (FNodes.GroupHiddenRows.empty() || FNodes.GroupColumn == -1)
        return;
    const Integer Total = TotalRowCount();
    // A header's group: the rows after it up to the next row Group made; a summary's: the rows
    // before it up to the one before that. The title rows and the footer rows are in no group.
    const Integer End = Total - FCore.FixedFooters;
    auto AnyShown = [&](Integer R, Integer Step) {
        for (Integer J = R + Step; J >= FNodes.GroupHeaderRows && J < End; J += Step) {
            if (FNodes.GroupRows.count(GroupRowKey(J)))
                return false;
            if (!IsHiddenRow(J))
                return true;
        }
        return false;
    };
    std::vector<Integer> Show;
    for (auto It = FNodes.GroupHiddenRows.begin(); It != FNodes.GroupHiddenRows.end();) {
        const Integer R = FCore.Rows.RowOfKey(*It, Total);
        if (R < 0 || !IsHiddenRow(R)) {
            It = FNodes.GroupHiddenRows.erase(It);
            continue;
        }
        if (AnyShown(R, FNodes.GroupSummaries.count(*It) ? -1 : 1)) {
            Show.push_back(R);
            It = FNodes.GroupHiddenRows.erase(It);
            continue;
        }
        ++It;
    }
    // Showing a row changes no real index: the rows come back one by one.
    for (Integer R : Show)
        RestoreEntries(FCore.Rows.TakeHidden(TRealRow(R), TRealRow(R)));
}

void TDidAririzEvar::TellBeforeGrouping(const TRect& R)
{
    if (FNodes.TellingBefore)
        return;
    FNodes.TellingBefore = true;
    TScopeExit Done([this] { FNodes.TellingBefore = false; });
    CellsChanged(R);
    // The footer's handlers, which work the figures out again once the rows changed, have their
    // say before too: a cancel from them leaves the grid as it was.
    CalcFooter(-1);
}

void TDidAririzEvar::UnGroupRows()
{
    {
        const TUpdateBracket Update(this);
        TCounterHold Bulk(FNodes.Bulk);
        ExpandAll();
        // The sub-groups go first, newest first, so that every column is back where Group found it.
        while (!FNodes.SubGroups.empty())
            SubUnGroupRows(FNodes.SubGroups.size() - 1);
        TGrouping* Look = FGrouping.get();
        Integer Prev = -1;
        for (Integer Key : FNodes.GroupColPrevKeys)
            if ((Prev = FCore.Rows.ColOfKey(Key)) >= 0)
                break;
        // The column that stood before the grouped one, when a smaller column count set it aside:
        // the grouped column goes aside right after it, to come back after it.
        Integer PrevAsideKey = -1;
        for (Integer Key : FNodes.GroupColPrevKeys) {
            if (FCore.Rows.ColOfKey(Key) >= 0)
                break;
            const auto& Kept = FCore.Rows.CutCols();
            if (std::any_of(Kept.begin(), Kept.end(), [Key](const TCutLine& L) { return L.Key == Key; })) {
                PrevAsideKey = Key;
                break;
            }
        }
        // A merged block over the column's place (reaching from its column before to the one
        // after) takes the column in: split here, merged again one column wider below.
        struct TWide {
            Integer Col, FirstKey, LastKey, SpanX;
        };
        std::vector<TWide> Wide;
        // Found over every real row: a block whose rows are all hidden is widened too.
        if (Prev >= 0 && Prev + 1 < TotalColCount())
            for (const TRealBlock& B : BlocksInRealCols({Prev}))
                if (B.Col + B.SpanX > Prev && !GroupMadeRow(B.RealRow)) {
                    Wide.push_back(
                        {B.Col, GroupRowKey(B.RealRow), GroupRowKey(B.RealRow + B.SpanY), B.SpanX});
                    SplitRealBlock(B.Col, B.RealRow);
                }
        // Columns hidden or removed while grouped leave fewer shown columns: the column comes
        // back at the end then, and moves to its own real place below.
        Integer GC = std::min(FNodes.GroupColumn, ColCount());
        // Blocks beside that first place are kept by their columns' keys and merged again once
        // the column stands in its own place: the column joins only a block it lands inside.
        const std::vector<TKeptColBlock> Beside = TakeColBlocks({GC - 1, GC});
        InsertCols(GC, 1);
        // Back in its own real place: right after the real column that stood before it, hidden
        // or not (the new column first follows the shown column before it).
        Integer RC = RealColIndex(GC);
        for (Integer Key : FNodes.GroupColPrevKeys)
            if ((Prev = FCore.Rows.ColOfKey(Key)) >= 0)
                break;
        if (Prev >= 0) {
            const Integer Want = Prev < RC ? Prev + 1 : Prev;
            if (Want != RC) {
                // The widths are the shown columns': each column keeps its own as the new one
                // moves past them.
                std::unordered_map<Integer, Integer> Widths;
                for (Integer D = 0; D < ColCount(); ++D)
                    Widths[FCore.Rows.ColKey(RealCol(TDisplCol(D)))] = ColWidths(D);
                RealColumnMoved(RC, Want);
                RC = Want;
                GC = DisplColIndex(RC);
                for (Integer D = 0; D < ColCount(); ++D)
                    if (const auto W = Widths.find(FCore.Rows.ColKey(RealCol(TDisplCol(D))));
                        W != Widths.end() && ColWidths(D) != W->second)
                        SetColWidths(D, W->second);
            }
        }
        FCore.Rows.RestoreColKey(TRealCol(RC), FNodes.GroupColKey);
        PutColBlocksBack(Beside);
        FNodes.GroupColKey = -1;
        FNodes.GroupColPrevKeys.clear();
        SetColWidths(GC, FNodes.GroupColWidth);
        // The rows Group made go whether shown or hidden (by hand or by a filter) now.
        {
            const Integer Total = TotalRowCount();
            std::vector<Integer> Hidden;
            for (const auto& Made : FNodes.GroupRows)
                if (const Integer R = FCore.Rows.RowOfKey(Made.first, Total); R >= 0 && IsHiddenRow(R))
                    Hidden.push_back(R);
            std::sort(Hidden.begin(), Hidden.end());
            for (auto It = Hidden.rbegin(); It != Hidden.rend(); ++It)
                UnHideRow(*It);
        }
        // Each data row gets its own value back, by its key; a row the program added while
        // grouped takes the value of the group it stands in, and one it added after a group's
        // summary (in no group: a group whose rows are all hidden shows no header over it) an
        // empty cell, as does a fixed row added while grouped. Header and summary rows (known by
        // their keys) are emptied here and removed together in one pass.
        const Integer Total = TotalRowCount();
        const Integer Head = FNodes.GroupHeaderRows;
        // A header whose text was changed while grouped gives its new text to the rows of its
        // group that held the group's value (Was): the change shown as taken is never dropped.
        const Integer TC = FCore.Rows.ColOfKey(FNodes.GroupTextColKey);
        AnsiString Value, Was;
        bool Renamed = false;
        // A header a step of the undo list names stands, once gone, for the rows of its group.
        const std::unordered_set<Integer> InUse = UndoRowKeysInUse(this);
        DropUnusedStandIns(FNodes.StandIns, InUse);
        TUndoStandIn* StandIn = nullptr;
        const Integer ValueColKey = FCore.Rows.ColKey(TRealCol(RC));
        std::vector<Integer> Gone;
        // A row Group made goes even when fixed rows or footers set while grouped took it in.
        Integer GoneTitles = 0, GoneFooters = 0;
        for (Integer R = 0; R < Total; ++R) {
            const Integer Key = FCore.Rows.RowKey(TRealRow(R), Total);
            if (const auto It = FNodes.GroupRows.find(Key); It != FNodes.GroupRows.end()) {
                Value = FNodes.GroupSummaries.count(Key) ? AnsiString() : It->second;
                Renamed = false;
                if (const auto T = FNodes.GroupHeaderTexts.find(Key);
                    !FNodes.OwnValuesOut && T != FNodes.GroupHeaderTexts.end() && TC >= 0 &&
                    !FNodes.GroupSummaries.count(Key))
                    if (AnsiString Now = OwnCell(TC, R); Now != T->second) {
                        Renamed = true;
                        Was = std::move(Value);
                        Value = std::move(Now);
                    }
                StandIn = nullptr;
                if (!FNodes.GroupSummaries.count(Key) && InUse.count(Key)) {
                    auto& Kept = FNodes.StandIns[Key];
                    Kept = {FNodes.GroupTextColKey, {ValueColKey, {}, Value}};
                    StandIn = &Kept.Rows;
                }
                if (!IsHiddenRow(R)) {
                    const Integer D = DisplRowIndex(R);
                    Gone.push_back(D);
                    GoneTitles += D < FixedRows() ? 1 : 0;
                    // The footers are the last real rows: a hidden footer row leaves the row
                    // above it no footer.
                    GoneFooters += R >= Total - FCore.FixedFooters ? 1 : 0;
                }
                continue;
            }
            if (R < Head || R >= Total - FCore.FixedFooters) {
                // A footer row the program added while grouped was a row of the group it was
                // added in, whose value it took, as any row added while grouped does.
                const auto It = FNodes.GroupValues.find(Key);
                SetOwnCell(RC, R,
                           It != FNodes.GroupValues.end() ? It->second
                           : R < Head                     ? AnsiString()
                                                          : Value);
                continue;
            }
            const auto It = FNodes.GroupValues.find(Key);
            const bool Kept = It != FNodes.GroupValues.end();
            SetOwnCell(RC, R, Kept && !(Renamed && It->second == Was) ? It->second : Value);
            if (StandIn)
                StandIn->RowKeys.push_back(Key);
        }
        // The rows go with their cells and records in one pass, which keeps the data blocks they
        // stand in (over a group's edge) by their other rows: clearing their cells first would
        // take those blocks apart.
        for (Integer I : Gone) {
            // A header by its key (its node may be gone, or a node the program put on a summary).
            const bool Header = !FNodes.GroupSummaries.count(GroupRowKey(RealRowIndex(I)));
            DropNode(I);
            ClearPropCell(0, I);
            if (Header ? Look->MergeHeader : Look->MergeSummary)
                SplitGroupRow(I);
            else if (Header)
                ResetRowColors(I, Look->HeaderColor, Look->HeaderColorTo);
            else
                ResetRowColors(I, Look->SummaryColor, Look->SummaryColorTo);
        }
        RemoveRowsAt(Gone);
        // The fixed rows and footers that took such rows in keep the user's rows only.
        if (GoneTitles > 0)
            SetFixedRows(FixedRows() - GoneTitles);
        FCore.FixedFooters -= GoneFooters;
        for (const TWide& W : Wide) {
            const Integer First = FCore.Rows.RowOfKey(W.FirstKey, TotalRowCount());
            const Integer Last = FCore.Rows.RowOfKey(W.LastKey, TotalRowCount());
            // By real rows: hidden rows of the block, its first one too, stay in it.
            if (First >= 0 && Last >= First)
                MergeRealRows(W.Col, First, std::min(W.SpanX + 2, TotalColCount() - W.Col), Last);
        }
        // Rows a smaller row count set aside while grouped: those Group made go for good, and each
        // data row takes its own value of the column along, for when it comes back.
        DropCutRowsOf([this](Integer Key) { return FNodes.GroupRows.count(Key) > 0; });
        std::vector<Integer> CutKeys;
        for (const TCutLine& L : FCore.Rows.CutRows())
            CutKeys.push_back(L.Key);
        for (const Integer Key : CutKeys)
            if (const auto It = FNodes.GroupValues.find(Key); Key >= 0 && It != FNodes.GroupValues.end()) {
                TGridCell Cell{It->second, nullptr};
                if (const auto Rec = FNodes.GroupRecords.find(Key); Rec != FNodes.GroupRecords.end()) {
                    Cell.Object = Rec->second;
                    FNodes.GroupRecords.erase(Rec);
                } else if (const auto Obj = FNodes.GroupObjects.find(Key); Obj != FNodes.GroupObjects.end()) {
                    Cell.Object = Obj->second;
                    FNodes.GroupObjects.erase(Obj);
                }
                PutCellByKeys(ValueColKey, Key, std::move(Cell), true);
            }
        PutGroupRecordsBack(RC);
        // The blocks Group split at the column, whole again over their columns and rows as they
        // stand now: columns inserted between its first and last column while grouped are in it,
        // as a column inserted inside a block is, and columns removed from it are not.
        for (const auto& B : FNodes.GroupBlocks) {
            const Integer Total = TotalRowCount();
            // The first and last of its columns and rows still there (-1 for none).
            auto Ends = [](const std::vector<Integer>& Keys, auto&& Of) {
                std::pair<Integer, Integer> E{-1, -1};
                for (const Integer Key : Keys)
                    if (const Integer At = Of(Key); At >= 0) {
                        E.first = E.first < 0 ? At : std::min(E.first, At);
                        E.second = std::max(E.second, At);
                    }
                return E;
            };
            const bool InIt = std::find_if(B.ColKeys.begin(), B.ColKeys.end(), [&](Integer K) {
                                  return FCore.Rows.ColOfKey(K) == RC;
                              }) != B.ColKeys.end();
            auto Own = [&](Integer C) {
                return std::find(B.ColKeys.begin(), B.ColKeys.end(), FCore.Rows.ColKey(TRealCol(C))) !=
                       B.ColKeys.end();
            };
            const auto [R1, R2] = Ends(B.RowKeys, [&](Integer K) { return FCore.Rows.RowOfKey(K, Total); });
            Integer C1 = -1, C2 = -1;
            if (InIt) {
                // The grouped column came back at its place by the count of columns before it, and
                // never left the block: the block is what stands beside it of its own columns (and
                // of columns inserted among them while grouped), on the side they stood at Group.
                // A column of it moved away while grouped has left it, as a column moved out of a
                // block does on a grid never grouped, and so does the block the rest made while
                // grouped when that rest was one column and the move took it along whole: it is
                // split again.
                auto Joins = [&](Integer C) {
                    return Own(C) || !B.ColsAtGroup.count(FCore.Rows.ColKey(TRealCol(C)));
                };
                C1 = C2 = RC;
                while (B.RestBefore && C1 > 0 && Joins(C1 - 1))
                    --C1;
                while (!B.RestBefore && C2 + 1 < TotalColCount() && Joins(C2 + 1))
                    ++C2;
                while (C1 < RC && !Own(C1))
                    ++C1;
                while (C2 > RC && !Own(C2))
                    --C2;
                for (const Integer Key : B.ColKeys) {
                    const Integer C = FCore.Rows.ColOfKey(Key);
                    if (C < 0 || (C >= C1 && C <= C2) || R1 < 0)
                        continue;
                    const TCellProperties* CP = RealRecordAt(C, R1);
                    if (!CP || CP->CellSpanX() < 0 || CP->CellSpanY() < 0)
                        continue;
                    const Integer BC = CP->IsBaseCell() ? C : C - CP->CellSpanX();
                    const Integer BR = CP->IsBaseCell() ? R1 : R1 - CP->CellSpanY();
                    const TCellProperties* BP = RealRecordAt(BC, BR);
                    if (!BP || !BP->IsBaseCell() || BP->CellSpanX() < 0 || BP->CellSpanY() < 0 || BR < R1 ||
                        BR + BP->CellSpanY() > R2)
                        continue;
                    bool Rest = true; // the block covers columns of the rest that left only
                    for (Integer X = BC; X <= BC + BP->CellSpanX(); ++X)
                        Rest = Rest && Own(X) && (X < C1 || X > C2);
                    if (Rest)
                        SplitRealBlock(BC, BR);
                }
            } else {
                // The grouped column is gone: the block is what is left of its other columns.
                std::tie(C1, C2) = Ends(B.ColKeys, [&](Integer K) { return FCore.Rows.ColOfKey(K); });
            }
            if (C1 >= 0 && R1 >= 0 && (C2 > C1 || R2 > R1))
                MergeRealRows(C1, R1, C2 - C1 + 1, R2);
        }
        FNodes.GroupBlocks.clear();
        if (FNodes.GroupColMarked && GC >= 0 && GC < ColCount())
            SetColSelect(GC, true);
        FNodes.GroupColMarked = false;
        for (Integer Key : FNodes.GroupColSelected)
            if (const Integer R = FCore.Rows.RowOfKey(Key, TotalRowCount()); R >= 0)
                FSel.SelectedCells.AddReal(TRealCol(RC), TRealRow(R));
        FNodes.GroupValues.clear();
        FNodes.GroupRows.clear();
        FNodes.GroupHeaderTexts.clear();
        FNodes.GroupTextColKey = -1;
        FNodes.GroupSummaries.clear();
        FNodes.GroupHiddenRows.clear();
        FNodes.FooterCutNodes.clear();
        FNodes.GroupColSelected.clear();
        FNodes.GroupColumn = -1;
        if (PrevAsideKey >= 0) {
            // Made the last shown column, set aside as such, and put after the one before it.
            RC = FCore.Rows.ColOfKey(ValueColKey);
            const Integer Width = ColWidths(DisplColIndex(RC));
            if (RC != TotalColCount() - 1)
                RealColumnMoved(RC, TotalColCount() - 1);
            CutShownCols(ColCount() - 1);
            auto& Kept = FCore.Rows.CutCols();
            TCutLine L = std::move(Kept.front());
            Kept.pop_front();
            L.Size = Width;
            auto At = std::find_if(Kept.begin(), Kept.end(),
                                   [PrevAsideKey](const TCutLine& K) { return K.Key == PrevAsideKey; });
            if (At != Kept.end()) {
                // It comes back right after that one, before the column that follows it.
                L.HiddenBefore = At->HiddenBefore;
                L.NextKey = At->NextKey;
                ++At;
            }
            Kept.insert(At, std::move(L));
        }
    }
    Invalidate();
    NodeFooter();
}

// ---- Sub-groups -----------------------------------------------------------------------------------

void TDidAririzEvar::SubGroup(Integer ACol)
{
    SubGroupAt(ACol, nullptr);
}

void TDidAririzEvar::SubGroupAt(Integer ACol, const TPlainGrouping::TLevel* Laid)
{
    // Sub-groups are made inside groups: a grid that is not grouped has none to make them in.
    if (ACol < FixedCols() || ACol < 0 || ACol >= ColCount() || FNodes.GroupColumn == -1)
        return;
    const TGroupingChange Change(this);
    StructureChanging();
    // Told before anything changes, as UnGroup and SubUnGroup: making the sub-group opens the
    // contracted groups, rows shown by hand under them, merged blocks and filtered rows, which
    // taking it back could not close again as they stood, so a cancel has to come first.
    TellBeforeGrouping(TRect{0, FixedRows(), ColCount() - 1, RowCount() - 1});
    // The listener may have changed the grid itself: the call is checked again.
    if (ACol >= ColCount() || FNodes.GroupColumn == -1)
        return;
    const bool MoveRow = MoveRowBeforeGrouping(FixedRows());
    THeldListener Held(OnCellsChanged);
    SubGroupRows(ACol, MoveRow, Laid);
}

void TDidAririzEvar::SubGroupRows(Integer ACol, bool MoveRow, const TPlainGrouping::TLevel* Laid)
{
    const TUpdateBracket Update(this);
    TCounterHold Bulk(FNodes.Bulk);
    // Contracted groups would hide the rows the walk has to see: they are expanded for it and
    // contracted again after, their new sub-groups with them.
    std::vector<Integer> Contracted;
    for (Integer R = 0; R < TotalRowCount(); ++R)
        if (const TCellGraphic* N = RealNodeGraphic(R); N && N->CellBoolean)
            Contracted.push_back(GroupRowKey(R));
    ExpandAll();
    TGrouping* Look = FGrouping.get();
    // The sub-header's text stands in the column after the sub-grouped one, or in that column
    // itself when it is the last: a header row has no cell past the last column.
    // A sub-group laid on again has them where they were.
    const Integer H = ACol + 1 < ColCount() ? ACol + 1 : ACol;
    const Integer RC = RealColIndex(ACol);
    const Integer HC = Laid && Laid->TextRealColumn >= 0 && Laid->TextRealColumn < TotalColCount()
                           ? Laid->TextRealColumn
                           : RealColIndex(H);
    const Integer AsCol = Laid ? Laid->Column : ACol;
    FNodes.SubGroups.push_back(
        {AsCol, FCore.Rows.ColKey(TRealCol(RC)), {}, {}, {}, FCore.Rows.ColKey(TRealCol(HC)), {}});
    const size_t Index = FNodes.SubGroups.size() - 1;
    {
        // The walk sees the shown rows only: the hidden data rows keep their own values, yet are
        // rows of the sub-group they stand in (a header's new text reaches them too). So do the
        // footer rows, which join the last sub-group once they are footers no more: they were
        // there before it, and are no rows added inside it.
        auto& Before = FNodes.SubGroups[Index].Before;
        const Integer Total = TotalRowCount();
        for (Integer R = FNodes.GroupHeaderRows; R < Total; ++R)
            if (!GroupMadeRow(R))
                Before[GroupRowKey(R)] = OwnCell(RC, R);
        // Rows a smaller row count set aside are data rows with values of their own as well (one
        // with no cell at all comes back as a new row would).
        const Integer ColKey = FNodes.SubGroups[Index].ColKey;
        for (const TCutLine& L : FCore.Rows.CutRows()) {
            if (L.Key < 0 || L.Cells.empty() || FNodes.GroupRows.count(L.Key) ||
                std::any_of(FNodes.SubGroups.begin(), FNodes.SubGroups.end(),
                            [&L](const auto& K) { return K.Rows.count(L.Key) > 0; }))
                continue;
            AnsiString& Value = Before[L.Key];
            Value.clear();
            for (const auto& [Key, Cell] : L.Cells)
                if (Key == ColKey)
                    Value = Cell.Text;
        }
    }
    // Anything that fails on the way takes the sub-group back.
    TScopeExit Rollback([this, Index] { SubUnGroupRows(Index); });
    auto Keep = [&]() -> TGridNodeState::TSubGroupKeep& { return FNodes.SubGroups[Index]; };
    // Rows grouping made before (known by their keys) break the runs; the sub-headers of this
    // call and a node the program put on a data row do not.
    auto Plain = [&](Integer R) {
        if (R >= RowCount())
            return false;
        const Integer Key = GroupRowKey(RealRowIndex(R));
        if (FNodes.GroupRows.count(Key))
            return false;
        for (size_t K = 0; K < Index; ++K)
            if (FNodes.SubGroups[K].Rows.count(Key))
                return false;
        return true;
    };
    // The same by real row: a hidden row grouping made before (a group's header or summary hidden
    // by hand, by a filter, with its group) breaks the runs as a shown one does.
    auto PlainReal = [&](Integer R) {
        const Integer Key = GroupRowKey(R);
        if (FNodes.GroupRows.count(Key))
            return false;
        for (size_t K = 0; K < Index; ++K)
            if (FNodes.SubGroups[K].Rows.count(Key))
                return false;
        return true;
    };
    // Whether such a hidden row stands between display row J and the shown row before it.
    auto HiddenBreak = [&](Integer J) {
        if (J <= 0 || J >= RowCount())
            return false;
        for (Integer R = RealRowIndex(J - 1) + 1, E = RealRowIndex(J); R < E; ++R)
            if (!PlainReal(R))
                return true;
        return false;
    };
    // A sub-group spans real rows: up to the row before display row End, the rows hidden after
    // its last shown row among them (up to the next row grouping made, or the next sub-group's
    // header opened right before End), so that no hidden row stands between two sub-groups.
    auto MakeNode = [&](Integer At, Integer End) {
        const Integer From = RealRowIndex(At);
        Integer RealEnd = End < RowCount() ? RealRowIndex(End) : TotalRowCount() - FCore.FixedFooters;
        const auto& Store = FCore.Rows.Hidden();
        for (Integer K = HiddenBelow(From + 1); K < Store.Count() && Store.IdxAt(K) < RealEnd; ++K)
            if (!PlainReal(Store.IdxAt(K))) {
                RealEnd = Store.IdxAt(K);
                break;
            }
        AddNode(From, RealEnd - From);
        if (TCellGraphic* G = NodeGraphic(At))
            G->SetGroupTag(AsCol);
    };
    // Prev: the value of the sub-group running; none right after a header or summary row, so
    // that the next data row always opens a sub-group.
    AnsiString Prev;
    bool HavePrev = false;
    Integer Last = -1;
    // From the first row below the title rows: the first group's header may be hidden, its first
    // shown row a data row.
    Integer J = std::max(FNodes.GroupHeaderRows, FixedRows());
    while (J < RowCount() - FCore.FixedFooters) {
        const AnsiString Cur = GetGridCell(RC, J);
        if (!HavePrev || Cur != Prev || !Plain(J) || HiddenBreak(J)) {
            if (Last != -1 && Plain(Last))
                MakeNode(Last, J);
            if (Plain(J)) {
                // Above a node the program put on the row: the row keeps its node, selection and
                // mark, and the header is a row of its own.
                OpenChildRow(RealRowIndex(J), 0, true);
                Keep().Rows.insert(GroupRowKey(RealRowIndex(J)));
                // Into the header's own cell: a header opened inside a merged block must not
                // write over the block's text.
                SetGridCell(HC, J, Cur);
                Keep().Texts[GroupRowKey(RealRowIndex(J))] = Cur;
                if (Look->MergeHeader) {
                    MergeGroupRow(HC, J, Look->HeaderColor, Look->HeaderColorTo, Look->HeaderTextColor);
                } else {
                    ApplyRowColors(J, Look->HeaderColor, Look->HeaderColorTo, Look->HeaderTextColor);
                }
            }
            Last = J;
            ++J;
        }
        if (J < RowCount() && Plain(J - 1) && Plain(J)) {
            // The value now shows in the sub-header only; the row keeps it for SubUnGroup.
            Prev = GetGridCell(RC, J);
            HavePrev = true;
            const Integer Key = GroupRowKey(RealRowIndex(J));
            Keep().Emptied[Key] = Prev;
            // One sub-group at a time keeps a row's value of a column: an older sub-group of this
            // column that emptied the cell hands the value on (the cell still empty), and one the
            // cell was written since (its value now the row's own) lets it go. Whichever of them
            // goes first, the row's value then comes back once.
            for (size_t K = 0; K < Index; ++K) {
                auto& Older = FNodes.SubGroups[K];
                if (Older.ColKey != Keep().ColKey)
                    continue;
                if (const auto It = Older.Emptied.find(Key); It != Older.Emptied.end()) {
                    if (Prev.empty())
                        Keep().Emptied[Key] = It->second;
                    Older.Emptied.erase(It);
                }
            }
            if (!Prev.empty())
                SetGridCell(RC, J, "");
            ++J;
        } else {
            HavePrev = false;
        }
    }
    if (Last != -1 && Plain(Last)) {
        MakeNode(Last, J);
        if (Look->Summary) {
            InsertRows(J, 1, true);
            Keep().Rows.insert(GroupRowKey(RealRowIndex(J)));
            AddSummary(RealRowIndex(J));
            if (Look->MergeSummary) {
                MergeGroupRow(HC, J, Look->SummaryColor, Look->SummaryColorTo, Look->SummaryTextColor);
            } else {
                ApplyRowColors(J, Look->SummaryColor, Look->SummaryColorTo, Look->SummaryTextColor);
            }
        }
    }
    // Innermost first: an outer node contracted first would hide the rows of the nodes in it.
    for (auto It = Contracted.rbegin(); It != Contracted.rend(); ++It)
        if (const Integer R = FCore.Rows.RowOfKey(*It, TotalRowCount()); R >= 0 && !IsHiddenRow(R))
            ContractNode(R);
    if (MoveRow)
        SetRowAfterGrouping(FixedRows());
    Rollback.Dismiss();
    Bulk.End();
    NodeFooter();
}

void TDidAririzEvar::SubUnGroup(Integer ACol)
{
    // The newest sub-group made on this column (found by the column's key, so that it is found
    // after columns moved), else the newest made at this display column.
    if (FNodes.SubGroups.empty())
        return;
    const Integer Key = ACol >= 0 && ACol < ColCount() ? FCore.Rows.ColKey(RealCol(TDisplCol(ACol))) : -1;
    Integer Index = -1;
    for (Integer K = static_cast<Integer>(FNodes.SubGroups.size()) - 1; K >= 0 && Index < 0; --K)
        if (FNodes.SubGroups[static_cast<size_t>(K)].ColKey == Key)
            Index = K;
    for (Integer K = static_cast<Integer>(FNodes.SubGroups.size()) - 1; K >= 0 && Index < 0; --K)
        if (FNodes.SubGroups[static_cast<size_t>(K)].Col == ACol)
            Index = K;
    if (Index < 0)
        return;
    const TGroupingChange Change(this);
    StructureChanging();
    // Told before anything changes, as UnGroup: a cancel leaves the sub-group in force.
    const Integer Made = FNodes.SubGroups[static_cast<size_t>(Index)].ColKey;
    TellBeforeGrouping(TRect{0, FixedRows(), ColCount() - 1, RowCount() - 1});
    // The listener may have changed the sub-groups itself: the same one is looked for again.
    if (static_cast<size_t>(Index) >= FNodes.SubGroups.size() ||
        FNodes.SubGroups[static_cast<size_t>(Index)].ColKey != Made)
        return;
    THeldListener Held(OnCellsChanged);
    SubUnGroupRows(static_cast<size_t>(Index));
}

void TDidAririzEvar::SubUnGroupRows(size_t Index)
{
    if (Index >= FNodes.SubGroups.size())
        return;
    TCounterHold Bulk(FNodes.Bulk);
    ExpandAll();
    TGridNodeState::TSubGroupKeep Keep = FNodes.SubGroups[Index];
    const Integer Total = TotalRowCount();
    // A sub-header whose text was changed while the sub-group stood gives its new text to the
    // rows of its sub-group (up to the next row grouping made) that held the old one, hidden
    // rows the walk did not see too; a row added inside it while it stood takes its text.
    // Written (by row key) once the sub-group's rows are gone.
    std::vector<std::pair<Integer, AnsiString>> Give;
    const Integer ValueCol = FCore.Rows.ColOfKey(Keep.ColKey);
    // A header a step of the undo list names stands, once gone, for the rows of its sub-group.
    const std::unordered_set<Integer> InUse = UndoRowKeysInUse(this);
    DropUnusedStandIns(FNodes.StandIns, InUse);
    if (const Integer TC = FCore.Rows.ColOfKey(Keep.TextColKey); TC >= 0 && ValueCol >= 0)
        for (const auto& [HeadKey, Was] : Keep.Texts) {
            const Integer R = FCore.Rows.RowOfKey(HeadKey, Total);
            if (R < 0)
                continue;
            const AnsiString Now = OwnCell(TC, R);
            TUndoStandIn* StandIn = nullptr;
            if (InUse.count(HeadKey)) {
                auto& Kept = FNodes.StandIns[HeadKey];
                Kept = {Keep.TextColKey, {Keep.ColKey, {}, Now}};
                StandIn = &Kept.Rows;
            }
            // The footer rows below the last sub-group are rows of it here: one added inside it
            // while it stood took its value as any row added there (as a row added in a group
            // and made a footer does at UnGroup); those there before it hold their own.
            for (Integer J = R + 1; J < Total && !GroupMadeRow(J); ++J) {
                const Integer Key = GroupRowKey(J);
                if (StandIn)
                    StandIn->RowKeys.push_back(Key);
                if (const auto It = Keep.Emptied.find(Key); It != Keep.Emptied.end()) {
                    if (It->second == Was)
                        It->second = Now;
                } else if (const auto U = Keep.Before.find(Key); U != Keep.Before.end()) {
                    if (Now != Was && U->second == Was && OwnCell(ValueCol, J) == Was)
                        Give.emplace_back(Key, Now);
                } else if (OwnCell(ValueCol, J).empty()) {
                    Give.emplace_back(Key, Now);
                }
            }
        }
    // The rows it made are no longer rows grouping made once they go.
    FNodes.SubGroups.erase(FNodes.SubGroups.begin() + static_cast<std::ptrdiff_t>(Index));
    TGrouping* Look = FGrouping.get();
    // The rows it made go, hidden or shown, in one pass: each row of the grid moves once however
    // many sub-groups there are.
    std::vector<Integer> Made;
    for (Integer Key : Keep.Rows)
        if (const Integer R = FCore.Rows.RowOfKey(Key, Total); R >= 0)
            Made.push_back(R);
    std::sort(Made.begin(), Made.end());
    for (auto It = Made.rbegin(); It != Made.rend(); ++It)
        if (IsHiddenRow(*It))
            UnHideRow(*It);
    std::vector<Integer> Gone;
    Gone.reserve(Made.size());
    // Fixed rows or footers set since that took such rows in keep the user's rows only.
    Integer Titles = 0, Footers = 0;
    for (const Integer R : Made) {
        const Integer D = DisplRowIndex(R);
        // A header by its key: its node may be gone, and a summary may hold a node of the
        // program's.
        const bool Header = Keep.Texts.count(GroupRowKey(R)) > 0;
        if (NodeGraphic(D))
            RemoveNode(R);
        if (Header ? !Look->MergeHeader : !Look->MergeSummary)
            ResetRowColors(D, Header ? Look->HeaderColor : Look->SummaryColor,
                           Header ? Look->HeaderColorTo : Look->SummaryColorTo);
        Titles += D < FixedRows() ? 1 : 0;
        // By real row: the footers are the last real rows, hidden ones too.
        Footers += R >= Total - FCore.FixedFooters ? 1 : 0;
        Gone.push_back(D);
    }
    // Every node left shrinks by the rows it loses (its span counts real rows, hidden ones too)
    // with their removal; its sub-node count here.
    if (!Made.empty())
        for (Integer D = FixedRows(); D < RowCount(); ++D) {
            TCellGraphic* G = NodeGraphic(D);
            if (!G || G->CellIndex <= 1)
                continue;
            const Integer At = RealRowIndex(D);
            const auto Lost = std::lower_bound(Made.begin(), Made.end(), At + G->CellIndex) -
                              std::upper_bound(Made.begin(), Made.end(), At);
            if (Lost <= 0)
                continue;
            G->CellErrFrom -= std::min<Integer>(static_cast<Integer>(Lost), G->CellIndex - 1);
        }
    RemoveRowsAt(Gone);
    FCore.LargestRowCount = std::max<Integer>(FCore.LargestRowCount - static_cast<Integer>(Gone.size()), 0);
    if (Titles > 0)
        SetFixedRows(FixedRows() - Titles);
    FCore.FixedFooters -= Footers;
    // The rows it made that a smaller row count set aside go for good.
    DropCutRowsOf([&Keep](Integer Key) { return Keep.Rows.count(Key) > 0; });
    // Each row it emptied gets its own value back, unless something was written there since;
    // where the row or the column is set aside by a smaller count, for when it comes back.
    const Integer RC = FCore.Rows.ColOfKey(Keep.ColKey);
    const Integer Left = TotalRowCount();
    for (const auto& [Key, Text] : Keep.Emptied)
        if (RC < 0 || FCore.Rows.RowOfKey(Key, Left) < 0)
            PutCellByKeys(Keep.ColKey, Key, TGridCell{Text, nullptr}, false);
    if (RC >= 0) {
        for (const auto& [Key, Text] : Keep.Emptied)
            if (const Integer R = FCore.Rows.RowOfKey(Key, Left); R >= 0 && OwnCell(RC, R).empty())
                SetOwnCell(RC, R, Text);
        for (const auto& [Key, Text] : Give)
            if (const Integer R = FCore.Rows.RowOfKey(Key, Left); R >= 0)
                SetOwnCell(RC, R, Text);
    }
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
        // S: the span in real rows, the node's row included; End: the display row after it.
        Integer S = 0, End = B + 1;
        if (FNodes.GroupColumn != -1) {
            // While grouped the figures go to the groups' headers only, known by their keys, never
            // by a node: a node the program put on a data row, or a sub-group's header (met where
            // its group's header is hidden, or the header lost its node), holds user's cells, and
            // a sub-header's text is the value SubUnGroup gives its rows. A group's rows run up to
            // the next row Group made (its summary or the next header) or the footers.
            const Integer R = RealRowIndex(B);
            const Integer Key = GroupRowKey(R);
            if (!FNodes.GroupRows.count(Key) || FNodes.GroupSummaries.count(Key) || (G && G->CellBoolean)) {
                ++B;
                continue;
            }
            const Integer Total = TotalRowCount();
            const Integer Stop = Total - std::min(FCore.FixedFooters, Total);
            Integer Next = R + 1;
            while (Next < Stop && !FNodes.GroupRows.count(GroupRowKey(Next)))
                ++Next;
            S = Next - R;
            End = std::max(Next >= Total ? RowCount() : std::min(DisplRowIndex(Next), RowCount()), B + 1);
        } else {
            // A contracted group gets no figure.
            if (!G || G->CellBoolean) {
                ++B;
                continue;
            }
            S = G->CellIndex;
            // The span counts real rows: rows hidden in it (by hand, by a filter, under a
            // contracted sub-group) take no display row, so the group's shown rows end at the
            // display row of the first real row after it, never in the next group.
            End = std::max(NodeEnd(B, G), B + 1);
        }
        // The summary row when there is one (right after the span, shown or hidden), else the
        // header row.
        const Integer After = S > 0 ? RealRowIndex(B) + S : -1;
        Integer Target = B;
        bool TargetHidden = false;
        if (FGrouping->Summary && After >= 0 && After < TotalRowCount()) {
            if (!IsHiddenRow(After) && IsSummary(DisplRowIndex(After))) {
                Target = DisplRowIndex(After);
            } else if (IsHiddenRow(After) && FNodes.GroupSummaries.count(GroupRowKey(After))) {
                Target = After;
                TargetHidden = true;
            }
        }
        auto Put = [&](const AnsiString& Text) {
            if (TargetHidden)
                SetCellsEx(ACol, Target, Text);
            else if (const TBlockBase Block = BlockBase(ACol, Target);
                     Block.Top == Target && (!Block.Record || Block.RealRow == RealRowIndex(Target)))
                SetCellEx(ACol, Target, Text);
            // else: a data block a group row was opened in covers the cell; its text is a user's
            // row's and takes no figure. (With the block's first row hidden the group row is the
            // first shown cell of the block: its text is that hidden row's still.)
            // A figure written over a header's text is no new value of the group: UnGroup gives
            // the group's rows their own values still.
            if (FNodes.GroupHeaderTexts.empty())
                return;
            const Integer RT = TargetHidden ? Target : RealRowIndex(Target);
            if (const auto T = FNodes.GroupHeaderTexts.find(GroupRowKey(RT));
                T != FNodes.GroupHeaderTexts.end())
                if (const Integer TC = FCore.Rows.ColOfKey(FNodes.GroupTextColKey); TC >= 0)
                    T->second = OwnCell(TC, RT);
        };
        auto PutFloat = [&](Double V) { Put(Format(FCore.FloatFormat, {V})); };
        switch (Kind) {
        case 1:
            PutFloat(ColumnSum(ACol, B + 1, End - 1));
            break;
        case 2:
            PutFloat(ColumnAvg(ACol, B + 1, End - 1));
            break;
        case 3:
            PutFloat(ColumnMin(ACol, B + 1, End - 1));
            break;
        case 4:
            PutFloat(ColumnMax(ACol, B + 1, End - 1));
            break;
        case 5: {
            // The data rows of the span (hidden ones too): the rows a sub-group made in it are
            // no data rows.
            Integer N = 0;
            const Integer Base = RealRowIndex(B);
            for (Integer R = Base + 1; R < Base + S && R < TotalRowCount(); ++R)
                if (!GroupMadeRow(R))
                    ++N;
            Put(IntToStr(N));
            break;
        }
        case 6:
            PutFloat(ColumnCustomCalc(ACol, B + 1, End - 1));
            break;
        }
        // Nodes inside the span are not visited; a span of 0 still moves on.
        B = End;
    }
}
