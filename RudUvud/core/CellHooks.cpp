// The per-cell query hooks (each applies the grid's own rules, then fires its event, which has
// the last word), the seeding of new cell records and the dimension properties.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/support/DerOdoz.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <iterator>

// ---- Hooks -------------------------------------------------------------------------------------

void TDidAririzEvar::GetCellColor(Integer ACol, Integer ARow, TGridDrawState AState, TBrush* ABrush,
                                  TFont* AFont)
{
    if (FCore.ActiveCellShow) {
        const Integer D = DisplColIndex(ACol);
        if ((ARow == Row() && D == FixedCols() - 1 && FixedCols() > 0) ||
            (D == Col() && ARow == FixedRows() - 1 && FixedRows() > 0)) {
            AFont->Assign(FActiveCellFont.get());
            ABrush->SetColor(FCore.ActiveCellColor);
        }
    }
    if (TCellProperties* CP = LookRecordAt(ACol, ARow)) {
        const TCellType T = GetCellType(ACol, ARow);
        const bool PlainKind =
            T == ctIcon || T == ctNone || T == ctImageList || T == ctEmpty || T == ctImages || T == ctComment;
        if (PlainKind && CP->BrushColor() != clNone)
            ABrush->SetColor(CP->BrushColor());
        if (CP->FontColor() != clNone)
            AFont->SetColor(CP->FontColor());
        if (!CP->FontStyle().Empty())
            AFont->SetStyle(CP->FontStyle());
        if (CP->FontSize() != 0)
            AFont->SetSize(CP->FontSize());
        if (!CP->FontName().empty())
            AFont->SetName(CP->FontName());
    }
    if (OnGetCellColor)
        OnGetCellColor(this, ARow, ACol, AState, ABrush, AFont);
}

void TDidAririzEvar::GetCellPrintColor(Integer ACol, Integer ARow, TGridDrawState AState, TBrush* ABrush,
                                       TFont* AFont)
{
    if (OnGetCellPrintColor)
        OnGetCellPrintColor(this, ARow, ACol, AState, ABrush, AFont);
}

void TDidAririzEvar::GetCellBorder(Integer ACol, Integer ARow, TPen* APen, TCellBorders& Borders)
{
    // Node and summary rows come with the nodes; until then no row is either.
    const bool NodeRow = false, SummaryRow = false;
    if (FGrouping->HeaderUnderline && NodeRow && ACol > 0) {
        Borders = TCellBorders{cbBottom};
        APen->SetColor(FGrouping->HeaderLineColor);
        APen->SetWidth(FGrouping->HeaderLineWidth);
    }
    if (FGrouping->SummaryLine && SummaryRow && ACol > 0) {
        Borders = TCellBorders{cbTop};
        APen->SetColor(FGrouping->SummaryLineColor);
        APen->SetWidth(FGrouping->SummaryLineWidth);
    }
    if (OnGetCellBorder)
        OnGetCellBorder(this, ARow, ACol, APen, Borders);
}

void TDidAririzEvar::GetCellPrintBorder(Integer ACol, Integer ARow, TPen* APen, TCellBorders& Borders)
{
    if (OnGetCellPrintBorder)
        OnGetCellPrintBorder(this, ARow, ACol, APen, Borders);
}

void TDidAririzEvar::GetCellAlign(Integer ACol, Integer ARow, TAlignment& HAlign, TVAlignment& VAlign)
{
    if (ACol == 0 && FMouseActions->HotmailRowSelect())
        HAlign = taCenter;
    if (OnGetAlignment)
        OnGetAlignment(this, ARow, ACol, HAlign, VAlign);
}

void TDidAririzEvar::GetColFormat(Integer ACol, TSortStyle& AStyle, AnsiString& APrefix, AnsiString& ASuffix)
{
    if (OnGetFormat)
        OnGetFormat(this, ACol, AStyle, APrefix, ASuffix);
}

void TDidAririzEvar::GetStaticCellEditor(Integer ACol, Integer ARow, TEditorType& AEditor)
{
    if (OnGetEditorType)
        OnGetEditorType(this, ACol, ARow, AEditor);
}

void TDidAririzEvar::GetCellEditor(Integer ACol, Integer ARow, TEditorType& AEditor)
{
    if (OnGetEditorType)
        OnGetEditorType(this, ACol, ARow, AEditor);
}

void TDidAririzEvar::GetCellFixed(Integer ACol, Integer ARow, bool& IsFixed)
{
    IsFixed =
        IsFixed ||
        (FCore.FixedRowAlways && ARow < FCore.RequestedFixedRows && RowCount() == FCore.RequestedFixedRows) ||
        (FCore.FixedColAlways && ACol < FCore.RequestedFixedCols && ColCount() == FCore.RequestedFixedCols) ||
        ACol < FixedCols() || ARow < FixedRows();
    if (!IsFixed && OnIsFixedCell)
        OnIsFixedCell(this, ARow, ACol, IsFixed);
}

bool TDidAririzEvar::IsFixed(Integer ACol, Integer ARow)
{
    // The base cell of a merged block answers for the block; footer rows and the right fixed
    // columns are fixed whatever the hooks say.
    TPoint B = BaseCell(RealColIndex(ACol), ARow);
    B.X = DisplColIndex(B.X);
    if (B.Y >= RowCount() - FCore.FixedFooters)
        return true;
    if (B.X >= ColCount() - FCore.FixedRightCols && B.X < ColCount())
        return true;
    bool Result = false;
    GetCellFixed(B.X, B.Y, Result);
    return Result;
}

void TDidAririzEvar::GetCellReadOnly(Integer ACol, Integer ARow, bool& CanEdit)
{
    TPoint B{ACol, ARow};
    TCellProperties* BP = BaseRecordOf(ACol, ARow, &B);
    if (BP && CanEdit) {
        CanEdit = !BP->ReadOnly(); // the base cell's record, also in a hidden row
        if (!Options().Contains(goEditing) && !FCore.EditingSuspended && !FMouseActions->RangeSelectAndEdit)
            CanEdit = false;
    }
    // A row grouping made takes a text in its header's text column only (the group's new value):
    // any other cell of it goes with the row at UnGroup or SubUnGroup.
    if (CanEdit && B.Y >= 0 && B.Y < RowCount() && !GroupRowTakesText(B.X, RealRowIndex(B.Y)))
        CanEdit = false;
    DoCanEditCell(B.X, B.Y, CanEdit);
}

void TDidAririzEvar::GetCellPassword(Integer ACol, Integer ARow, bool& IsPassword)
{
    if (OnIsPasswordCell)
        OnIsPasswordCell(this, ARow, ACol, IsPassword);
}

char TDidAririzEvar::CellPasswordChar() const
{
    return FCore.CellPasswordChar;
}

void TDidAririzEvar::SetCellPasswordChar(char Value)
{
    if (FCore.CellPasswordChar == Value)
        return;
    FCore.CellPasswordChar = Value;
    Invalidate();
}

void TDidAririzEvar::GetCellWordWrap(Integer ACol, Integer ARow, bool& WordWrap)
{
    if (OnGetWordWrap)
        OnGetWordWrap(this, ACol, ARow, WordWrap);
}

bool TDidAririzEvar::HasCombo(Integer ACol, Integer ARow)
{
    bool Result = false;
    if (OnHasComboBox)
        OnHasComboBox(this, ACol, ARow, Result);
    else if (FControlLook->DropDownAlwaysVisible) {
        TEditorType E = FCore.DefaultEditor;
        GetCellEditor(ACol, ARow, E);
        Result = GridEditorKind(E).DropButton();
    }
    return Result;
}

bool TDidAririzEvar::HasSpinEdit(Integer ACol, Integer ARow)
{
    if (ACol < FixedCols() || ARow < FixedRows())
        return false;
    bool Result = false;
    if (OnHasSpinEdit)
        OnHasSpinEdit(this, ACol, ARow, Result);
    else if (FControlLook->SpinButtonsAlwaysVisible) {
        TEditorType E = FCore.DefaultEditor;
        GetStaticCellEditor(ACol, ARow, E);
        Result = GridEditorKind(E).SpinButtons();
    }
    return Result;
}

AnsiString TDidAririzEvar::GetCheckTrue(Integer ACol, Integer ARow)
{
    AnsiString Result = FCore.FCheckTrue;
    if (OnGetCheckTrue)
        OnGetCheckTrue(this, ACol, ARow, Result);
    return Result;
}

AnsiString TDidAririzEvar::GetCheckFalse(Integer ACol, Integer ARow)
{
    AnsiString Result = FCore.FCheckFalse;
    if (OnGetCheckFalse)
        OnGetCheckFalse(this, ACol, ARow, Result);
    return Result;
}

bool TDidAririzEvar::GetFilter(Integer ACol)
{
    TStringList* L = FFilterList.get();
    L->Clear();
    if (FCore.FilterDropDownAuto && ACol >= FixedCols()) {
        // Distinct values are collected in one pass and handed to the list once, already sorted
        // with the list's own comparison.
        L->SetSorted(true);
        {
            const TUpdateBracket Update(L);
            const Integer Last = GetAllRowCount() - 1 - FCore.FixedFooters;
            for (Integer R = FixedRows(); R <= Last; ++R) {
                AnsiString S = Trim(GetCellsEx(ACol, R));
                if (S.find(' ') != AnsiString::npos)
                    S = S + "=\"" + S + "\"";
                L->Add(S);
            }
        }
        L->SetSorted(false);
        if (!FCore.FilterDropDownClear.empty())
            L->Insert(0, FCore.FilterDropDownClear);
    }
    if (OnGetColumnFilter)
        OnGetColumnFilter(this, ACol, L);
    return L->Count() > 0;
}

void TDidAririzEvar::GetCellHint(Integer ACol, Integer ARow, AnsiString& AHint, WideString& AWideHint)
{
    if (OnGridHint)
        OnGridHint(this, ARow, ACol, AHint);
    if (OnGridWideHint) {
        OnGridWideHint(this, ARow, ACol, AWideHint);
        if (!AWideHint.empty())
            AHint = EncodeWideStr(AWideHint);
    }
}

void TDidAririzEvar::DoCanEditCell(Integer ACol, Integer ARow, bool& CanEdit)
{
    if (OnCanEditCell)
        OnCanEditCell(this, ARow, ACol, CanEdit);
}

void TDidAririzEvar::DoSearchFooterAction(const AnsiString& Value, Integer ACol, Integer ARow,
                                          TSearchAction SearchAction)
{
    if (OnSearchFooterAction)
        OnSearchFooterAction(this, Value, ACol, ARow, SearchAction);
}

void TDidAririzEvar::GetDefaultProps(Integer ACol, Integer ARow, TFont* AFont, TBrush* ABrush,
                                     TColor& ColorTo, TColor& MirrorColor, TColor& MirrorColorTo,
                                     TAlignment& HAlign, TVAlignment& VAlign, bool& WordWrap,
                                     TCellGradientDirection& GradientDir)
{
    // The grid's plain defaults first, so a new record starts from them when the visual
    // properties leave a value as it is.
    TBaseGrid::GetDefaultProps(ACol, ARow, AFont, ABrush, ColorTo, MirrorColor, MirrorColorTo, HAlign, VAlign,
                               WordWrap, GradientDir);
    TGridDrawState State;
    GetVisualProperties(ACol, ARow, State, false, false, false, ABrush, ColorTo, MirrorColor, MirrorColorTo,
                        AFont, HAlign, VAlign, WordWrap, GradientDir);
    if (IsFixed(ACol, ARow) || FBands->Active || FBackGround->Display == bdGradientHorz ||
        FBackGround->Display == bdGradientVert || State.Contains(gdSelected)) {
        ABrush->SetColor(clNone);
        ColorTo = clNone;
    }
}

bool TDidAririzEvar::HasStaticEdit(Integer ACol, Integer ARow)
{
    const TPoint B = BaseCell(ACol, ARow);
    switch (GetCellType(B.X, B.Y)) {
    case ctCheckBox:
    case ctDataCheckBox:
    case ctRadio:
    case ctButton:
    case ctVirtCheckBox:
    case ctRowCheckBox:
    case ctRadioButton:
        return true;
    default:
        return false;
    }
}

bool TDidAririzEvar::GetReadOnly(Integer ACol, Integer ARow)
{
    TCellProperties* CP = RecordAt(ACol, ARow);
    return CP && CP->ReadOnly();
}

// ---- Dimensions ----------------------------------------------------------------------------------

void TDidAririzEvar::RestoreRequestedFixed()
{
    // The platform grid lowers the fixed rows and columns when the counts shrink to them; they
    // come back as requested once the counts allow, else a grid that once had a single row (all
    // data rows hidden or removed) would keep its header row scrolling for good. While loading,
    // the stored counts arrive in any order and Loaded takes what they give.
    if (ComponentState().Contains(csLoading))
        return;
    if (TBaseGrid::FixedRows() < FCore.RequestedFixedRows && FCore.RequestedFixedRows < RowCount())
        TBaseGrid::SetFixedRows(FCore.RequestedFixedRows);
    if (TBaseGrid::FixedCols() < FCore.RequestedFixedCols && FCore.RequestedFixedCols < ColCount())
        TBaseGrid::SetFixedCols(FCore.RequestedFixedCols);
}

void TDidAririzEvar::SetRowCountRaw(Integer Value)
{
    TBaseGrid::SetRowCount(Value);
    RestoreRequestedFixed();
    FCore.LargestRowCount = std::max(FCore.LargestRowCount, Value);
    SetDisplayLimit(Value);
}

void TDidAririzEvar::SetRowCount(Integer Value)
{
    const Integer Old = RowCount();
    if (Old == FixedRows() && FCore.FixedRowAlways)
        UnHideSelection();
    // The floating footer's row moves to the new last row below, with what the platform grid
    // keeps past its end.
    const bool Footer = FFloatingFooter && FFloatingFooter->Visible();
    const bool Grouped = !(Footer && Old > 0) && FNodes.GroupColumn != -1;
    // Rows appended to a grouped grid stand in its last group, as rows inserted at the end do:
    // the group's node reaches over them.
    const Integer OldTotal = TotalRowCount();
    std::vector<Integer> Levels;
    if (Value > Old && Grouped)
        Levels = NodesOpening(std::vector<Integer>(static_cast<size_t>(Value - Old), OldTotal));
    // Rows cut off the end leave the group they stood in (a grown grid set back shrinks back).
    if (Value < Old && Value >= 0 && Grouped) {
        std::vector<Integer> Gone;
        for (Integer R = Value; R < Old; ++R)
            Gone.push_back(RealRowIndex(R));
        NodesRemoving(Gone);
    }
    if (!Footer && Value < Old)
        CutShownRows(std::max<Integer>(Value, 1));
    const Integer TotalBefore = TotalRowCount();
    TBaseGrid::SetRowCount(Value);
    FCore.Rows.CountChanged(TotalBefore, TotalRowCount());
    if (!Footer && RowCount() > Old)
        BringBackRows(Old);
    if (!Levels.empty() && Levels.front() > 0) {
        std::vector<Integer> Opened;
        for (Integer R = Old; R < Value; ++R)
            Opened.push_back(R);
        NodesOpened(Levels, Opened);
    }
    if (FCore.RequestedFixedRows < RowCount() && FCore.FixedRowAlways)
        SetFixedRows(FCore.RequestedFixedRows);
    RestoreRequestedFixed();
    FCore.LargestRowCount = std::max(FCore.LargestRowCount, Value);
    SetDisplayLimit(Value);
    UpdateScrollBars(false);
    UpdateVScroller();
    UpdateHScroller();
    if (FFloatingFooter && FFloatingFooter->Visible() && Value != Old && Value > 0 && Old > 0) {
        // The footer row's texts and record pointers move to the new last row; the old row then
        // only drops its pointers (the records now belong to the new last row).
        FCore.MoveFlag = true;
        std::vector<TGridCell> Footer = TakeRowCells(Old - 1);
        PutRowCells(Value - 1, std::move(Footer));
        FCore.MoveFlag = false;
        CalcFooter(-1);
    }
}

namespace {

// The kept-aside row or column with undo key Key, or null.
TCutLine* FindCutLine(std::deque<TCutLine>& Kept, Integer Key)
{
    if (Key < 0)
        return nullptr;
    for (TCutLine& L : Kept)
        if (L.Key == Key)
            return &L;
    return nullptr;
}

} // namespace

void TDidAririzEvar::CutShownRows(Integer From)
{
    const Integer Old = RowCount(), Total = TotalRowCount(), Cols = TotalColCount();
    if (From >= Old)
        return;
    StructureChanging();
    std::vector<Integer> ColKeys;
    for (Integer C = 0; C < Cols; ++C)
        ColKeys.push_back(FCore.Rows.ColKey(TRealCol(C)));
    std::vector<Integer> Real;
    for (Integer D = From; D < Old; ++D)
        Real.push_back(RealRow(TDisplRow(D)).Value());
    const std::vector<std::vector<TCutLine::TBlock>> Blocks = LoosenCutBlocks(Real, true);
    std::vector<TCutLine> Cut;
    for (Integer D = From; D < Old; ++D) {
        const Integer R = Real[static_cast<size_t>(D - From)];
        TCutLine L;
        L.Blocks = Blocks[static_cast<size_t>(D - From)];
        L.Size = RowHeights(D);
        L.HiddenBefore = HiddenBelow(R);
        std::vector<TGridCell> Cells = TakeRowCells(D);
        for (Integer C = 0; C < static_cast<Integer>(Cells.size()) && C < Cols; ++C)
            if (!Cells[C].Text.empty() || Cells[C].Object)
                L.Cells.push_back({ColKeys[static_cast<size_t>(C)], std::move(Cells[C])});
        Cut.push_back(std::move(L));
    }
    // The row after each that stays (a hidden one): shown by the time the row comes back, it
    // stands after the row again.
    for (size_t K = 0, N = 0; K < Real.size(); ++K) {
        Integer Next = Real[K] + 1;
        for (N = K + 1; N < Real.size() && Real[N] == Next; ++N)
            ++Next;
        if (Next < Total)
            Cut[K].NextKey = FCore.Rows.RowKey(TRealRow(Next), Total);
    }
    // Every row cut keeps its key, so that what is kept of it by key (a grouping made or in
    // force while it is aside) finds it again when it comes back.
    FCore.Rows.RowKey(TRealRow(0), Total);
    // Hidden rows among and after them stay, before them.
    const std::vector<Integer> Keys =
        FCore.Rows.CutAtEnd(TRealRowList(Real), Total, MouseActions()->RowSelectPersistent);
    for (size_t K = 0; K < Cut.size(); ++K)
        Cut[K].Key = Keys[K];
    auto& Kept = FCore.Rows.CutRows();
    Kept.insert(Kept.begin(), std::make_move_iterator(Cut.begin()), std::make_move_iterator(Cut.end()));
}

void TDidAririzEvar::BringBackRows(Integer From)
{
    auto& Kept = FCore.Rows.CutRows();
    // At the end first, then each among the hidden rows where it was.
    std::vector<Integer> Before;
    for (size_t K = 0; K < Kept.size() && From + static_cast<Integer>(K) < RowCount(); ++K)
        Before.push_back(Kept[K].HiddenBefore);
    const Integer Total = TotalRowCount();
    std::vector<std::pair<Integer, Integer>> Follow; // a row brought back and the row after it
    std::vector<std::pair<Integer, Integer>> Back;   // the cells brought back with a record (keys)
    std::vector<TCutLine::TBlock> Loosened;          // blocks kept by them, to merge again
    for (Integer D = From; D < RowCount() && !Kept.empty(); ++D) {
        TCutLine L = std::move(Kept.front());
        Kept.pop_front();
        std::move(L.Blocks.begin(), L.Blocks.end(), std::back_inserter(Loosened));
        const TRealRow R = RealRow(TDisplRow(D));
        if (L.Key >= 0 && L.NextKey >= 0)
            Follow.emplace_back(L.Key, L.NextKey);
        if (L.Key >= 0)
            FCore.Rows.RestoreKey(R, L.Key, Total);
        if (RowHeights(D) != L.Size)
            SetRowHeights(D, L.Size);
        for (auto& [Key, Cell] : L.Cells) {
            const Integer C = FCore.Rows.ColOfKey(Key);
            if (C < 0 && FNodes.GroupColumn != -1 && Key == FNodes.GroupColKey) {
                // Its cell of the grouped column (it was set aside before Group): kept by the
                // row's key with every other row's value, for UnGroup to give back.
                const Integer RowKey = FCore.Rows.RowKey(R, Total);
                if (!Cell.Text.empty() || !FNodes.GroupValues.count(RowKey))
                    FNodes.GroupValues[RowKey] = std::move(Cell.Text);
                if (TCellProperties* CP = AsRecord(Cell.Object)) {
                    if (CP->IsBaseCell() && CP->CellSpanX() == 0 && CP->CellSpanY() == 0 &&
                        !FNodes.GroupRecords.count(RowKey))
                        FNodes.GroupRecords[RowKey] = CP;
                    else
                        FreeCellRecord(CP);
                } else if (Cell.Object && !FNodes.GroupRecords.count(RowKey)) {
                    FNodes.GroupObjects.emplace(RowKey, Cell.Object);
                }
                continue;
            }
            if (C < 0) {
                // Its column is cut too: the cell waits with it for this row.
                if (TCutLine* Col = FindCutLine(FCore.Rows.CutCols(), Key)) {
                    Col->Cells.push_back({FCore.Rows.RowKey(R, Total), std::move(Cell)});
                    continue;
                }
                // Its column was removed meanwhile.
                if (TCellProperties* CP = AsRecord(Cell.Object))
                    FreeCellRecord(CP);
                continue;
            }
            TGridCell& Y = CellStore().Ensure(C, D);
            Y.Text = std::move(Cell.Text);
            Y.Object = Cell.Object;
            if (AsRecord(Y.Object))
                Back.emplace_back(Key, FCore.Rows.RowKey(R, Total));
        }
    }
    // A row coming back between two rows of a merged block (its hidden rows) joins the block, as
    // a row inserted there does: the block is kept by its rows' keys and merged again over them,
    // else its base would reach over the row that came back and leave its last row out.
    const std::vector<TKeptBlock> Blocks = TakeBlocksOpenedAt(FCore.Rows.BroughtBackBefore(From, Before));
    FCore.Rows.BroughtBack(From, Before, MouseActions()->RowSelectPersistent);
    PutBlocksBack(Blocks);
    // A row that stayed hidden after a cut row and is shown now gets the row before itself again
    // (a row still hidden is passed by the placing among the hidden rows above).
    if (FNodes.GroupColumn == -1)
        for (const auto& [Key, NextKey] : Follow) {
            const Integer Rows = TotalRowCount();
            const Integer R = FCore.Rows.RowOfKey(Key, Rows), Next = FCore.Rows.RowOfKey(NextKey, Rows);
            if (R < 0 || Next < 0 || Next > R || IsHiddenRow(R) || IsHiddenRow(Next))
                continue;
            const Integer D = DisplRowIndex(R), To = DisplRowIndex(Next);
            if (To >= FixedRows() && D < RowCount() - FCore.FixedFooters)
                MoveRow(D, To);
        }
    // Each row in its place, a block kept by one of them takes its rows that stayed in again.
    std::vector<TKeptBlock> Rejoin;
    for (TCutLine::TBlock& B : Loosened)
        if (const Integer C = FCore.Rows.ColOfKey(B.Across); C >= 0)
            Rejoin.push_back({C, B.Span, std::move(B.Keys), B.Own});
    PutBlocksBack(Rejoin);
    UncoverStrayCells(Back);
    Invalidate();
}

void TDidAririzEvar::SetColCount(Integer Value)
{
    const Integer Old = ColCount();
    if (Value < Old)
        CutShownCols(std::max<Integer>(Value, 1));
    SetColCountRaw(Value);
    if (ColCount() > Old)
        BringBackCols(Old);
}

void TDidAririzEvar::SetColCountRaw(Integer Value)
{
    TBaseGrid::SetColCount(Value);
    if (FCore.RequestedFixedCols < ColCount() && FCore.FixedColAlways)
        SetFixedCols(FCore.RequestedFixedCols);
    RestoreRequestedFixed();
    FCore.LargestColCount = std::max(FCore.LargestColCount, Value);
    SetBounds(Left(), Top(), Width(), Height());
    UpdateScrollBars(false);
    UpdateVScroller();
    UpdateHScroller();
}

void TDidAririzEvar::CutShownCols(Integer From)
{
    if (From >= ColCount())
        return;
    StructureChanging();
    const Integer Rows = TotalRowCount();
    std::vector<Integer> RowKeys;
    for (Integer R = 0; R < Rows; ++R)
        RowKeys.push_back(FCore.Rows.RowKey(TRealRow(R), Rows));
    auto& Kept = FCore.Rows.CutCols();
    std::vector<Integer> Real;
    for (Integer D = From; D < ColCount(); ++D)
        Real.push_back(RealColIndex(D));
    const std::vector<std::vector<TCutLine::TBlock>> Blocks = LoosenCutBlocks(Real, false);
    // The column after each that stays (a hidden one): shown by the time the column comes back, it
    // stands after the column again.
    std::vector<Integer> NextKeys;
    for (Integer D = From, Total = TotalColCount(); D < ColCount(); ++D) {
        Integer Next = RealColIndex(D) + 1;
        for (Integer N = D + 1; N < ColCount() && RealColIndex(N) == Next; ++N)
            ++Next;
        NextKeys.push_back(Next < Total ? FCore.Rows.ColKey(TRealCol(Next)) : -1);
    }
    // From the last: each is the last shown column when it goes, and goes past the hidden ones.
    for (Integer D = ColCount() - 1; D >= From; --D) {
        const Integer C = RealColIndex(D);
        TCutLine L;
        L.Key = FCore.Rows.ColKey(TRealCol(C));
        L.NextKey = NextKeys[static_cast<size_t>(D - From)];
        L.Blocks = Blocks[static_cast<size_t>(D - From)];
        L.Size = ColWidths(D);
        L.HiddenBefore = C - D;
        for (Integer R = 0; R < Rows; ++R) {
            // A stored cell is taken through Ensure, so that a change being kept (a read that may
            // fail) notes it as it was.
            const Integer Shown = IsHiddenRow(R) ? -1 : DisplRowIndex(R);
            TGridCell* Cell = Shown < 0                    ? FCore.Rows.HiddenCell(TRealRow(R), TRealCol(C))
                              : CellStore().Find(C, Shown) ? &CellStore().Ensure(C, Shown)
                                                           : nullptr;
            if (!Cell || (Cell->Text.empty() && !Cell->Object))
                continue;
            L.Cells.push_back({RowKeys[static_cast<size_t>(R)], std::move(*Cell)});
            Cell->Text.clear();
            Cell->Object = nullptr;
        }
        // Emptied, the column leaves as a removed one does, its key kept aside.
        ClearRealColumn(C);
        const Integer End = TotalColCount() - 1;
        if (C != End)
            RealColumnMoved(C, End);
        FCore.Rows.SetColMark(TDisplCol(D), false);
        SetColCountRaw(D);
        Kept.push_front(std::move(L));
    }
}

void TDidAririzEvar::BringBackCols(Integer From)
{
    auto& Kept = FCore.Rows.CutCols();
    const Integer Rows = TotalRowCount();
    // The blocks a column placed before real column W falls inside (W covered by a block that
    // begins left of it), hidden rows too: split, and kept by their columns' keys.
    auto ColBlocksOpenedAt = [&](Integer W) {
        std::vector<TKeptColBlock> Found;
        if (MergeCount() <= 0 || W <= 0)
            return Found;
        for (Integer R = 0; R < Rows; ++R) {
            const TCellProperties* CP = RealRecordAt(W, R);
            if (!CP || CP->IsBaseCell() || CP->CellSpanX() <= 0 || CP->CellSpanY() < 0)
                continue;
            const Integer BC = W - CP->CellSpanX(), BR = R - CP->CellSpanY();
            const TCellProperties* BP = RealRecordAt(BC, BR);
            if (!BP || !BP->IsBaseCell() || BP->CellSpanY() < 0 || BC + BP->CellSpanX() < W)
                continue;
            TKeptColBlock K{FCore.Rows.RowKey(TRealRow(BR), Rows), BP->CellSpanY(), {}};
            for (Integer X = BC; X <= BC + BP->CellSpanX() && X < TotalColCount(); ++X)
                K.ColKeys.push_back(FCore.Rows.ColKey(TRealCol(X)));
            Found.push_back(std::move(K));
            SplitRealBlock(BC, BR);
        }
        return Found;
    };
    std::vector<std::pair<Integer, Integer>> Follow; // a column brought back and the one after it
    std::vector<std::pair<Integer, Integer>> Back;   // the cells brought back with a record (keys)
    std::vector<Integer> Came;                       // the keys of the columns brought back
    std::vector<TCutLine::TBlock> Loosened;          // blocks kept by them, to merge again
    for (Integer D = From; D < ColCount() && !Kept.empty(); ++D) {
        TCutLine L = std::move(Kept.front());
        Kept.pop_front();
        std::move(L.Blocks.begin(), L.Blocks.end(), std::back_inserter(Loosened));
        if (L.Key >= 0 && L.NextKey >= 0)
            Follow.emplace_back(L.Key, L.NextKey);
        Integer C = RealColIndex(D);
        // Among the hidden columns where it was, after those before the shown column left of it.
        const Integer Low = D > 0 ? RealColIndex(D - 1) - (D - 1) : 0;
        const Integer Want = D + std::clamp(L.HiddenBefore, Low, NumHiddenColumns());
        // A column coming back between two columns of a merged block (its hidden ones) joins the
        // block, as a column inserted there does: the block is kept by its columns' keys and
        // merged again over them once the column's cells are in.
        std::vector<TKeptColBlock> Opened;
        if (Want != C) {
            Opened = ColBlocksOpenedAt(Want);
            RealColumnMoved(C, Want);
            C = Want;
        }
        if (L.Key >= 0)
            FCore.Rows.RestoreColKey(TRealCol(C), L.Key);
        Came.push_back(FCore.Rows.ColKey(TRealCol(C)));
        SetColWidths(D, L.Size);
        for (auto& [Key, Cell] : L.Cells) {
            const Integer R = FCore.Rows.RowOfKey(Key, Rows);
            TGridCell* Y = R < 0            ? nullptr
                           : IsHiddenRow(R) ? FCore.Rows.HiddenCell(TRealRow(R), TRealCol(C), true)
                                            : &CellStore().Ensure(C, DisplRowIndex(R));
            if (!Y) {
                // Its row is cut too: the cell waits with it for this column.
                if (TCutLine* Row = R < 0 ? FindCutLine(FCore.Rows.CutRows(), Key) : nullptr) {
                    Row->Cells.push_back({FCore.Rows.ColKey(TRealCol(C)), std::move(Cell)});
                    continue;
                }
                // Its row was removed.
                if (TCellProperties* CP = AsRecord(Cell.Object))
                    FreeCellRecord(CP);
                continue;
            }
            Y->Text = std::move(Cell.Text);
            Y->Object = Cell.Object;
            if (AsRecord(Y->Object))
                Back.emplace_back(FCore.Rows.ColKey(TRealCol(C)), Key);
        }
        PutColBlocksBack(Opened);
    }
    // A column that stayed hidden after a cut column and is shown now gets the column before
    // itself again, as rows do. The program's column order stays as it was.
    if (FNodes.GroupColumn == -1)
        for (const auto& [Key, NextKey] : Follow) {
            const Integer C = FCore.Rows.ColOfKey(Key), Next = FCore.Rows.ColOfKey(NextKey);
            if (C < 0 || Next < 0 || Next > C || IsHiddenColumn(C) || IsHiddenColumn(Next))
                continue;
            const Integer D = DisplColIndex(C), To = DisplColIndex(Next);
            if (To < FixedCols() || D >= ColCount() - FixedRightCols())
                continue;
            const bool NoOrder = FCore.FColumnOrder.empty();
            MoveColumn(D, To);
            if (NoOrder)
                FCore.FColumnOrder.clear();
        }
    // Each column in its place, a block kept by one of them takes its columns that stayed in
    // again, over the rows it covered; it keeps its span over rows set aside meanwhile.
    for (const TCutLine::TBlock& B : Loosened) {
        const Integer R = FCore.Rows.RowOfKey(B.Across, Rows);
        Integer First = -1, Last = -1;
        for (const Integer Key : B.Keys)
            if (const Integer C = FCore.Rows.ColOfKey(Key); C >= 0) {
                First = First < 0 ? C : std::min(First, C);
                Last = std::max(Last, C);
            }
        if (R < 0 || First < 0 || (Last == First && B.Own <= 1))
            continue;
        MergeRealRows(First, R, Last - First + 1, std::min(R + B.Own - 1, Rows - 1));
        if (TCellProperties* BP = RealRecordAt(First, R); BP && B.Span > BP->CellSpanY())
            BP->SetCellSpanY(B.Span);
    }
    UncoverStrayCells(Back);
    CoverClaimedCells(Came);
    Invalidate();
}

// Not only blocks based in a cut line: a block whose base stays and whose lines are cut between
// lines of it that stay is kept by its first line cut, as its lines after that one shift.
std::vector<std::vector<TCutLine::TBlock>> TDidAririzEvar::LoosenCutBlocks(const std::vector<Integer>& Lines,
                                                                           bool AreRows)
{
    std::vector<std::vector<TCutLine::TBlock>> Found(Lines.size());
    if (MergeCount() <= 0)
        return Found;
    const Integer Rows = TotalRowCount(), Cols = TotalColCount();
    // Along the cut: rows for rows, columns for columns; Across the other way.
    const Integer Along = AreRows ? Rows : Cols, Across = AreRows ? Cols : Rows;
    auto Record = [&](Integer A, Integer X) { return AreRows ? RealRecordAt(X, A) : RealRecordAt(A, X); };
    auto Covered = [&](Integer A, Integer X, Integer DA, Integer DX) {
        const TCellProperties* CP = Record(A, X);
        return CP && !CP->IsBaseCell() && (AreRows ? CP->CellSpanY() : CP->CellSpanX()) == DA &&
               (AreRows ? CP->CellSpanX() : CP->CellSpanY()) == DX;
    };
    // Lines ascends: the shown lines from the first cut on, in their order.
    auto IsCut = [&](Integer A) { return std::binary_search(Lines.begin(), Lines.end(), A); };
    for (size_t K = 0; K < Lines.size(); ++K) {
        const Integer A = Lines[K];
        for (Integer X = 0; X < Across; ++X) {
            // The block's base, found from its first line across in this line.
            const TCellProperties* CP = Record(A, X);
            if (!CP || CP->CellSpanX() < 0 || CP->CellSpanY() < 0 ||
                (!CP->IsBaseCell() && (AreRows ? CP->CellSpanX() : CP->CellSpanY()) != 0))
                continue;
            const Integer A0 = CP->IsBaseCell() ? A : A - (AreRows ? CP->CellSpanY() : CP->CellSpanX());
            const TCellProperties* BP = A0 == A ? CP : Record(A0, X);
            if (!BP || !BP->IsBaseCell() || BP->CellSpanX() < 0 || BP->CellSpanY() < 0)
                continue;
            const Integer SpanAlong = AreRows ? BP->CellSpanY() : BP->CellSpanX();
            const Integer SpanAcross = AreRows ? BP->CellSpanX() : BP->CellSpanY();
            // Its own lines each way: those it covers from its base on (a span may reach over
            // lines set aside before, whose places other lines hold now).
            Integer Last = A0, Wide = 1;
            while (Last < A0 + SpanAlong && Last + 1 < Along && Covered(Last + 1, X, Last + 1 - A0, 0))
                ++Last;
            while (Wide <= SpanAcross && X + Wide < Across && Covered(A0, X + Wide, 0, Wide))
                ++Wide;
            // Looked at from its first line cut only, and only when lines of it after that one
            // stay: a block losing its last lines keeps its span for them.
            bool Before = A > Last, Stays = false;
            for (Integer B = A0; B < A && !Before; ++B)
                Before = IsCut(B);
            for (Integer B = A + 1; B <= Last && !Stays; ++B)
                Stays = !IsCut(B);
            if (Before || !Stays)
                continue;
            TCutLine::TBlock Block;
            Block.Across = AreRows ? FCore.Rows.ColKey(TRealCol(X)) : FCore.Rows.RowKey(TRealRow(X), Rows);
            Block.Span = SpanAcross;
            Block.Own = Wide;
            for (Integer B = A0; B <= Last; ++B) {
                Block.Keys.push_back(AreRows ? FCore.Rows.RowKey(TRealRow(B), Rows)
                                             : FCore.Rows.ColKey(TRealCol(B)));
                // The lines after the first one cut that stay are plain meanwhile; those before
                // it stay in the block with its base.
                if (B < A || IsCut(B))
                    continue;
                for (Integer Y = 0; Y < Wide; ++Y)
                    if (Covered(B, X + Y, B - A0, Y)) {
                        TCellProperties* Cell = Record(B, X + Y);
                        Cell->SetIsBaseCell(true);
                        Cell->SetCellSpanX(-1);
                        Cell->SetCellSpanY(-1);
                    }
            }
            Found[K].push_back(std::move(Block));
        }
    }
    return Found;
}

void TDidAririzEvar::CoverClaimedCells(const std::vector<Integer>& ColKeys)
{
    if (MergeCount() <= 0)
        return;
    const Integer Cols = TotalColCount(), Rows = TotalRowCount();
    std::vector<Integer> Real;
    for (const Integer Key : ColKeys)
        if (const Integer C = FCore.Rows.ColOfKey(Key); C > 0 && C < Cols)
            Real.push_back(C);
    // Left to right: a block claiming two columns that came back covers the first before the
    // second is looked at.
    std::sort(Real.begin(), Real.end());
    for (const Integer C : Real)
        for (Integer R = 0; R < Rows; ++R) {
            // The block the cell left of it stands in, by its base.
            const TCellProperties* L = RealRecordAt(C - 1, R);
            if (!L || L->CellSpanX() < 0 || L->CellSpanY() < 0)
                continue;
            const Integer BC = L->IsBaseCell() ? C - 1 : C - 1 - L->CellSpanX();
            const Integer BR = L->IsBaseCell() ? R : R - L->CellSpanY();
            const TCellProperties* BP = BC == C - 1 && BR == R ? L : RealRecordAt(BC, BR);
            if (!BP || !BP->IsBaseCell() || BP->CellSpanY() < 0 || BC + BP->CellSpanX() < C ||
                BR + BP->CellSpanY() < R)
                continue;
            // A cell of a block of its own stays in it.
            const TCellProperties* CP = RealRecordAt(C, R);
            if (CP && CP->CellSpanX() >= 0 && CP->CellSpanY() >= 0 &&
                (!CP->IsBaseCell() || CP->CellSpanX() > 0 || CP->CellSpanY() > 0))
                continue;
            if (TCellProperties* Cell = RealCellProperties(C, R)) {
                Cell->SetIsBaseCell(false);
                Cell->SetCellSpanX(C - BC);
                Cell->SetCellSpanY(R - BR);
            }
        }
}

void TDidAririzEvar::UncoverStrayCells(const std::vector<std::pair<Integer, Integer>>& Cells)
{
    const Integer Cols = TotalColCount(), Rows = TotalRowCount();
    for (const auto& [ColKey, RowKey] : Cells) {
        const Integer C = FCore.Rows.ColOfKey(ColKey), R = FCore.Rows.RowOfKey(RowKey, Rows);
        TCellProperties* CP = C >= 0 && R >= 0 && C < Cols && R < Rows ? RealRecordAt(C, R) : nullptr;
        if (!CP || CP->IsBaseCell() || CP->CellSpanX() < 0 || CP->CellSpanY() < 0)
            continue;
        const Integer DX = CP->CellSpanX(), DY = CP->CellSpanY();
        const Integer BC = C - DX, BR = R - DY;
        const TCellProperties* BP = BC >= 0 && BR >= 0 ? RealRecordAt(BC, BR) : nullptr;
        if (BP && BP->IsBaseCell() && BP->CellSpanX() >= DX && BP->CellSpanY() >= DY)
            continue;
        CP->SetIsBaseCell(true);
        CP->SetCellSpanX(-1);
        CP->SetCellSpanY(-1);
    }
}

TGridCell* TDidAririzEvar::SetAsideSlot(Integer ColKey, Integer RowKey, bool Make)
{
    const Integer C = FCore.Rows.ColOfKey(ColKey);
    const Integer R = FCore.Rows.RowOfKey(RowKey, TotalRowCount());
    if (C >= 0 && R >= 0)
        return nullptr;
    // A cut column keeps its cells by row key, a cut row by column key; a cell of a cut row and a
    // cut column waits with the one cut first, which holds it (with the column when it is empty;
    // it moves to the row when the column comes back first).
    TCutLine* CutRow = R < 0 ? FindCutLine(FCore.Rows.CutRows(), RowKey) : nullptr;
    if (C < 0 && CutRow)
        for (auto& [K, Y] : CutRow->Cells)
            if (K == ColKey)
                return &Y;
    TCutLine* Line = C < 0 ? FindCutLine(FCore.Rows.CutCols(), ColKey) : nullptr;
    Integer Key = RowKey;
    if (!Line && C >= 0) {
        Line = CutRow;
        Key = ColKey;
    }
    if (!Line || (C < 0 && R < 0 && !CutRow))
        return nullptr;
    for (auto& [K, Y] : Line->Cells)
        if (K == Key)
            return &Y;
    if (!Make)
        return nullptr;
    Line->Cells.push_back({Key, TGridCell{}});
    return &Line->Cells.back().second;
}

void TDidAririzEvar::PutCellByKeys(Integer ColKey, Integer RowKey, TGridCell&& Cell, bool Over)
{
    const Integer Total = TotalRowCount();
    const Integer C = FCore.Rows.ColOfKey(ColKey);
    const Integer R = FCore.Rows.RowOfKey(RowKey, Total);
    auto Write = [&](TGridCell& Y) {
        if (!Over && !Y.Text.empty()) {
            if (TCellProperties* CP = AsRecord(Cell.Object))
                FreeCellRecord(CP);
            return;
        }
        Y.Text = std::move(Cell.Text);
        if (Cell.Object && !Y.Object)
            Y.Object = Cell.Object;
        else if (TCellProperties* CP = AsRecord(Cell.Object))
            FreeCellRecord(CP);
    };
    if (C >= 0 && R >= 0) {
        TGridCell* Y = IsHiddenRow(R) ? FCore.Rows.HiddenCell(TRealRow(R), TRealCol(C), true)
                                      : &CellStore().Ensure(C, DisplRowIndex(R));
        if (Y)
            Write(*Y);
        return;
    }
    if (TGridCell* Y = SetAsideSlot(ColKey, RowKey, true))
        Write(*Y);
    else if (TCellProperties* CP = AsRecord(Cell.Object))
        FreeCellRecord(CP);
}

void TDidAririzEvar::DropCutRowsOf(const std::function<bool(Integer Key)>& Made)
{
    auto& Kept = FCore.Rows.CutRows();
    for (auto It = Kept.begin(); It != Kept.end();) {
        if (It->Key < 0 || !Made(It->Key)) {
            ++It;
            continue;
        }
        for (auto& [Key, C] : It->Cells)
            if (TCellProperties* CP = AsRecord(C.Object)) {
                C.Object = nullptr;
                FreeCellRecord(CP);
            }
        It = Kept.erase(It);
    }
}

void TDidAririzEvar::DropCutLines()
{
    for (auto* Kept : {&FCore.Rows.CutRows(), &FCore.Rows.CutCols()}) {
        for (TCutLine& L : *Kept)
            for (auto& [Key, C] : L.Cells)
                if (TCellProperties* CP = AsRecord(C.Object)) {
                    C.Object = nullptr;
                    FreeCellRecord(CP);
                }
        Kept->clear();
    }
}

Integer TDidAririzEvar::FixedRows() const
{
    const Integer F = TBaseGrid::FixedRows();
    return F == 0 && FCore.FixedRowAlways ? 1 : F;
}

Integer TDidAririzEvar::FixedCols() const
{
    const Integer F = TBaseGrid::FixedCols();
    return F == 0 && FCore.FixedColAlways ? 1 : F;
}

Integer TDidAririzEvar::HeaderRowCount() const
{
    return std::max(FixedRows(), std::min(FCore.RequestedFixedRows, RowCount()));
}

void TDidAririzEvar::SetFixedRows(Integer Value)
{
    Integer V = Value;
    if (Value >= RowCount() && FCore.FixedRowAlways)
        V = RowCount() - 1;
    TBaseGrid::SetFixedRows(V);
    if (!ComponentState().Contains(csLoading))
        FCore.RequestedFixedRows = Value;
}

void TDidAririzEvar::SetFixedCols(Integer Value)
{
    Integer V = Value;
    if (Value >= ColCount() && FCore.FixedColAlways)
        V = ColCount() - 1;
    TBaseGrid::SetFixedCols(V);
    if (!ComponentState().Contains(csLoading))
        FCore.RequestedFixedCols = Value;
}

void TDidAririzEvar::SetDefaultRowHeight(Integer Value)
{
    TBaseGrid::SetDefaultRowHeight(Value);
    if (ComponentState().Contains(csDesigning))
        FCore.FixedRowHeight = Value;
    if (FFloatingFooter) {
        FFloatingFooter->FHeight = Value;
        if (FFloatingFooter->Visible() && FFooterPanel)
            FFooterPanel->SetHeight(Value);
    }
}

void TDidAririzEvar::SetFixedRowHeight(Integer Value)
{
    FCore.FixedRowHeight = Value;
    if (ComponentState().Contains(csLoading))
        return;
    if (Value == DefaultRowHeight())
        SetDefaultRowHeight(Value);
    else
        for (Integer R = 0; R < TBaseGrid::FixedRows(); ++R)
            SetRowHeights(R, Value);
}

void TDidAririzEvar::SetFixedColWidth(Integer Value)
{
    if (ComponentState().Contains(csLoading) || Value == DefaultColWidth())
        return;
    for (Integer C = 0; C < TBaseGrid::FixedCols(); ++C)
        SetColWidths(C, Value);
}

void TDidAririzEvar::SetFixedFooters(Integer Value)
{
    const Integer Old = FCore.FixedFooters;
    FCore.FixedFooters = Value;
    // While grouped, rows that are footers no more stand in their group again: a header or
    // summary Group hid with all the rows of its group comes back when one of them is shown.
    // Rows made footers stand in no group: contracting one leaves them shown.
    if (Value < Old) {
        ShowRowsOfShownGroups();
        FootersJoinGroups(Old);
    } else if (Value > Old)
        FootersLeaveGroups();
    Invalidate();
}

void TDidAririzEvar::SetFixedRightCols(Integer Value)
{
    FCore.FixedRightCols = Value;
    Invalidate();
}

void TDidAririzEvar::SetWordWrap(bool Value)
{
    SetDefaultWordWrap(Value);
    FCore.WordWrap = Value;
    if (FPaint.UpdateCount == 0)
        Invalidate();
}

// ---- Rows of merged blocks -------------------------------------------------------------------------

// The rows of merged blocks beside hidden rows. A block is kept by real row: a covered cell's
// offset from its base is a distance in real rows, so hiding rows inside or at the top of a block
// never moves its base. The base of a block whose first row is hidden stays in that row's store
// entry with its text and record; the block's first shown row stands for it in view.

Integer TDidAririzEvar::BlockRealRow(Integer ARow) const
{
    return RealRowIndex(ARow);
}

Integer TDidAririzEvar::BlockShownRow(Integer ARealRow) const
{
    // A hidden row's display index is that of the first shown row after it.
    return DisplRowIndex(ARealRow);
}

bool TDidAririzEvar::BlockRowHidden(Integer ARealRow) const
{
    return IsHiddenRow(ARealRow);
}

TGridCell* TDidAririzEvar::BlockHiddenCell(Integer ACol, Integer ARealRow, bool Make) const
{
    // The store entry is the grid's own: a block's base text and the records of a block merged
    // over the row are written there while it is hidden.
    auto* H = const_cast<TGridItem*>(HiddenRow(ARealRow));
    if (!H || ACol < 0 || (ACol >= static_cast<Integer>(H->Items.size()) && !Make))
        return nullptr;
    if (ACol >= static_cast<Integer>(H->Items.size()))
        H->Items.resize(static_cast<size_t>(ACol) + 1);
    return &H->Items[static_cast<size_t>(ACol)];
}

Integer TDidAririzEvar::UndoRealRowKey(Integer ARealRow)
{
    return FCore.Rows.RowKey(TRealRow(ARealRow), TotalRowCount());
}
