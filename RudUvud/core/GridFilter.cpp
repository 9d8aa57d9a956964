// Filtering rows against the grid's conditions in hide levels, narrowing and removing filters,
// the column filter list's choice, and the floating footer's figures.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridFilterState.h"
#include "RudUvud/core/GridSelectionState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/support/DerOdoz.h"

#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"

#include <cmath>

namespace {

// "*Text*", quoted when the text holds a blank or a character the condition language reads as
// an operator, so that the typed text is looked for as it is.
AnsiString SubstringCondition(const AnsiString& Text)
{
    const AnsiString C = "*" + Text + "*";
    if (C.find_first_of(" &(;^|") != AnsiString::npos)
        return "\"" + C + "\"";
    return C;
}

} // namespace

// ---- Matching -------------------------------------------------------------------------------------

AnsiString TDidAririzEvar::FilterText(const TFilterData& F, Integer ARow)
{
    AnsiString Text;
    switch (F.Data) {
    case fcVirtual:
        Text = GetCellEx(F.Column, ARow);
        break;
    case fcNormal:
        Text = GetGridCell(F.Column, ARow);
        break;
    case fcStripHTML:
        Text = GetStrippedCell(F.Column, ARow);
        break;
    case fcCalculated:
        Text = CalcCell(F.Column, ARow);
        break;
    case fcRow:
        for (Integer C = 0; C < ColCount(); ++C)
            Text += Cells(C, ARow) + "\r\n";
        break;
    }
    if (Text.find("|\\") != AnsiString::npos)
        Text = WideToAnsi(DecodeWideStr(Text));
    return Text;
}

bool TDidAririzEvar::MatchFilter(Integer ARow)
{
    bool Result = true;
    TFilter* Conditions = FFilter.get();
    for (Integer I = 0; I < Conditions->Count(); ++I) {
        const TFilterData& F = *Conditions->Items(I);
        AnsiString Text = FilterText(F, ARow);
        bool Match;
        if (F.Data == fcRow) {
            Match = UpperCase(Text).find(UpperCase(F.Condition)) != AnsiString::npos;
        } else {
            if (!F.Prefix.empty() && Text.compare(0, F.Prefix.size(), F.Prefix) == 0)
                Text.erase(0, F.Prefix.size());
            if (!F.Suffix.empty()) {
                const size_t At = Text.find(F.Suffix);
                if (At != AnsiString::npos && At + F.Suffix.size() == Text.size())
                    Text.erase(At);
            }
            if (F.Condition.empty()) {
                Match = true;
            } else {
                try {
                    Match = MatchStrEx(F.Condition, Text, F.CaseSensitive);
                } catch (const std::exception&) {
                    Match = false;
                }
            }
        }
        bool Stop = false;
        switch (F.Operation) {
        case foSHORT:
            Result = Match;
            Stop = !Match;
            break;
        case foNONE:
            Result = Match;
            break;
        case foAND:
            Result = Result && Match;
            break;
        case foXOR:
            Result = Result != Match;
            break;
        case foOR:
            Result = Result || Match;
            break;
        }
        if (Stop)
            break;
    }
    if (OnCustomFilter) {
        bool Accept = Result;
        OnCustomFilter(this, ARow, Accept);
        Result = Accept;
    }
    return Result;
}

void TDidAririzEvar::FilterRow(Integer ARow)
{
    if (!MatchFilter(ARow))
        HideRow(RealRowIndex(ARow));
}

// ---- Filter levels --------------------------------------------------------------------------------

void TDidAririzEvar::ApplyFilter()
{
    StructureChanging(); // an open edit ends on its cell, and is filtered with its value
    // The header rows are never tested or hidden, also while an earlier level hid every row
    // below them; a grid with no rows below them gets an empty level.
    const Integer First = HeaderRowCount();
    FFilt.FFilterFixedRows = First;
    const Integer End = RowCount() - FCore.FixedFooters;
    const Integer Total = End - First;
    std::vector<Integer> Failing;
    for (Integer A = First; A < End; ++A) {
        if (!MatchFilter(A))
            Failing.push_back(A);
        if (OnFilterProgress && Total > 0)
            OnFilterProgress(this, static_cast<SmallInt>(std::lround((A - First + 1) * 100.0 / Total)));
    }
    // One compaction for every failing row, in one new level (opened even when none fails).
    HideRowList(Failing);
    // A progress handler that cancels now takes the level back with its rows.
    TScopeExit Back([this] { RemoveLastHideLevel(); });
    if (OnFilterProgress && Total > 0)
        OnFilterProgress(this, 100);
    Back.Dismiss();
}

void TDidAririzEvar::RestoreFilterFixedRows()
{
    // While no row below the header is shown the platform grid keeps fewer fixed rows; the count
    // asked for comes back with the rows.
    if (FFilt.FFilterFixedRows < RowCount())
        SetFixedRows(FFilt.FFilterFixedRows);
    else
        FCore.RequestedFixedRows = FFilt.FFilterFixedRows;
}

bool TDidAririzEvar::FilterActive() const
{
    return FFilt.FilterActive;
}

void TDidAririzEvar::SetFilterActive(bool Value)
{
    if (Value != FFilt.FilterActive) {
        if (Value) {
            // Active once applied: a handler that cancels leaves the filter off and its level
            // unopened, so that switching it off later takes no earlier filter's rows away.
            {
                const TUpdateBracket Bracket(this);
                ApplyFilter();
            }
            FFilt.FilterActive = true;
            FSel.FSelectionHidden = false;
        } else {
            FFilt.FilterActive = false;
            // The level the filter opened is taken away with its rows: a filter applied before
            // it is then the last one again.
            RemoveLastHideLevel();
            RestoreFilterFixedRows();
            if (FSel.FSelectionHidden)
                UnHideSelection();
        }
    }
    CalcFooter(-1);
}

bool TDidAririzEvar::RemoveLastFilter()
{
    if (FCore.Rows.HideLevel() < 1)
        return false;
    // The level closes with its rows before anyone is told (the footer's handlers).
    UnHideRowList();
    FCore.Rows.LevelClosed();
    RestoreFilterFixedRows();
    if (FSel.FSelectionHidden)
        UnHideSelection();
    CalcFooter(-1);
    return FCore.Rows.HideLevel() > 1;
}

void TDidAririzEvar::RemoveAllFilters()
{
    if (FCore.Rows.HideLevel() == 0) {
        FFilter->Clear();
        return;
    }
    while (FCore.Rows.HideLevel() >= 1)
        RemoveLastFilter();
}

void TDidAririzEvar::SetNarrowCondition(const AnsiString& Text, Integer Column)
{
    FFilter->Clear();
    TFilterData* F = FFilter->Add();
    if (Column == -1) {
        F->Data = fcRow;
        F->Condition = Text;
    } else {
        F->Data = fcNormal;
        F->Condition = SubstringCondition(Text);
    }
    F->CaseSensitive = false;
    F->Column = static_cast<SmallInt>(Column);
}

void TDidAririzEvar::NarrowDown(const AnsiString& Text, Integer Column)
{
    const AnsiString Last = FFilt.FNarrowText;
    FCore.FixedRowAlways = true;
    if (!Last.empty() && Text.size() == Last.size() + 1 && Text.compare(0, Last.size(), Last) == 0) {
        // One character more: filter the rows still shown in a level of their own.
        SetNarrowCondition(Text, Column);
        ApplyFilter();
    } else if (!Text.empty() && Text.size() + 1 == Last.size() && Last.compare(0, Text.size(), Text) == 0) {
        RemoveLastFilter();
    } else {
        RemoveAllFilters();
        if (!Text.empty()) {
            SetNarrowCondition(Text, Column);
            ApplyFilter();
        }
    }
    FFilt.FNarrowText = Text;
}

void TDidAririzEvar::FilterSelect(TObject*, Integer ItemIndex)
{
    if (CanFocus())
        SetFocus();
    const Integer Col = FFilt.FFilterColumn;
    if (Col >= 0 && Col < ColCount() && ItemIndex >= 0) {
        // The value list is shared: painting the filter glyphs of other columns refills it while
        // the drop list is open, so it is filled for this column again before the entry is read.
        GetFilter(Col);
        if (ItemIndex < FFilterList->Count()) {
            const AnsiString Entry = FFilterList->Strings(ItemIndex);
            const size_t Eq = Entry.find('=');
            const AnsiString FriendlyName = Eq == AnsiString::npos ? Entry : Entry.substr(0, Eq);
            AnsiString Condition = Eq == AnsiString::npos ? Entry : Entry.substr(Eq + 1);
            if (FCore.AutoFilterUpdate)
                SetFilterActive(false);
            if (Condition == FCore.FilterDropDownClear)
                Condition.clear();
            if (OnFilterSelect)
                OnFilterSelect(this, Col, ItemIndex, FriendlyName, Condition);
            FFilter->GetColFilter(Col)->Condition = Condition;
            if (FCore.AutoFilterUpdate) {
                FCore.FixedRowAlways = true;
                SetFilterActive(true);
                if (RowCount() != FixedRows() && RowCount() != 1)
                    SetRow(FixedRows());
                DoFilterDone();
            }
        }
    }
    FFilt.FFilterColumn = -1;
}

Integer TDidAririzEvar::FilterDropDownRow() const
{
    return FPaint.FilterDropDownRow;
}

void TDidAririzEvar::SetFilterRow(Integer Value)
{
    if (Value < FixedRows()) {
        FPaint.FilterDropDownRow = Value;
        Invalidate();
    }
}

bool TDidAririzEvar::AutoFilterUpdate() const
{
    return FCore.AutoFilterUpdate;
}

void TDidAririzEvar::SetAutoFilterUpdate(bool Value)
{
    FCore.AutoFilterUpdate = Value;
}

Integer TDidAririzEvar::FilterColumn() const
{
    return FFilt.FFilterColumn;
}

void TDidAririzEvar::SetFilterColumn(Integer Value)
{
    FFilt.FFilterColumn = Value;
}

// ---- Column figures -------------------------------------------------------------------------------

template <class F> Integer TDidAririzEvar::WalkColumn(Integer ACol, Integer FromRow, Integer ToRow, F Add)
{
    Integer Rows = std::max<Integer>(ToRow - FromRow + 1, 0);
    const bool Footer = FFloatingFooter && FFloatingFooter->Visible();
    const bool RealRows = ToRow > RowCount() - (Footer ? 2 : 1);
    ExportNotification(esExportStart, FromRow);
    // While grouped, the rows grouping made (headers and summaries, shown or hidden) and summary
    // rows hold no figures of the column; a node the program put on a data row is a data row.
    const bool Grouped = GroupColumn() != -1;
    for (Integer R = FromRow; R <= ToRow; ++R) {
        try {
            if (Grouped) {
                const bool Shown = !(RealRows && IsHiddenRow(R));
                const Integer D = !Shown ? -1 : RealRows ? DisplRowIndex(R) : R;
                if (GroupMadeRow(RealRows ? R : RealRowIndex(R)) || (Shown && IsSummary(D))) {
                    --Rows;
                    continue;
                }
            }
            if (RealRows) {
                // By real row every row of a block is walked, its base cell's in a hidden row too:
                // only the base cell counts (not the shown cell standing for a hidden one).
                if (!IsHiddenRow(R) && IsMergedNonBaseCell(ACol, DisplRowIndex(R)))
                    continue;
                ExportNotification(esExportNextRow, R);
                Add(GetAllFloats(ACol, R));
            } else {
                if (!IsBaseCell(ACol, R))
                    continue;
                ExportNotification(esExportNextRow, R);
                Add(GetFloats(ACol, R));
            }
        } catch (const ERudUvudError&) {
            // A cell that is not a number is left out.
        }
    }
    ExportNotification(esExportDone, -1);
    return Rows;
}

Double TDidAririzEvar::ColumnSum(Integer ACol, Integer FromRow, Integer ToRow)
{
    Double Sum = 0;
    WalkColumn(ACol, FromRow, ToRow, [&](Double V) { Sum += V; });
    return Sum;
}

Double TDidAririzEvar::ColumnAvg(Integer ACol, Integer FromRow, Integer ToRow)
{
    // Header and summary rows of a grouped grid are no rows of the column: they are not counted.
    Double Sum = 0;
    const Integer N = WalkColumn(ACol, FromRow, ToRow, [&](Double V) { Sum += V; });
    return N > 0 ? Sum / N : 0;
}

Double TDidAririzEvar::ColumnMin(Integer ACol, Integer FromRow, Integer ToRow)
{
    Double Min = GetFloats(ACol, FromRow);
    WalkColumn(ACol, FromRow, ToRow, [&](Double V) { Min = V < Min ? V : Min; });
    return Min;
}

Double TDidAririzEvar::ColumnMax(Integer ACol, Integer FromRow, Integer ToRow)
{
    Double Max = GetFloats(ACol, FromRow);
    WalkColumn(ACol, FromRow, ToRow, [&](Double V) { Max = V > Max ? V : Max; });
    return Max;
}

// ---- Footer ---------------------------------------------------------------------------------------

void TDidAririzEvar::CalcFooter(Integer ACol)
{
    DoCalcFooter(ACol);
}

void TDidAririzEvar::DoCalcFooter(Integer ACol)
{
    TFloatingFooter* FF = FFloatingFooter.get();
    if (!FF || !FF->Visible() || FF->FooterStyle() != fsFixedLastRow || !FF->EnableCalculation())
        return;
    const Integer FromCol = ACol == -1 ? 0 : ACol;
    const Integer ToCol = ACol == -1 ? TotalColCount() - 1 : ACol;
    const Integer Last = RowCount() - 1;
    for (Integer K = FromCol; K <= ToCol; ++K) {
        if (K < 0 || Last < 0 || !HasCellProperties(K, Last))
            continue;
        const Integer H = FF->CalculateHiddenRows ? NumHiddenRows() : 0;
        const Integer First = FixedRows();
        const Integer To = Last - 1 + H;
        const TColumnCalcType CT = GetCellProperties(K, Last)->CalcType();
        switch (CT) {
        case acNONE:
        case acSPREAD:
            break;
        case acSUM:
            SetFloats(K, Last, ColumnSum(K, First, To));
            break;
        case acAVG:
            SetFloats(K, Last, ColumnAvg(K, First, To));
            break;
        case acCOUNT:
            SetInts(K, Last, Last - First + H);
            break;
        case acMIN:
        case acMAX:
            // A first data cell that is no number makes the figure fail; the footer cell is then
            // left empty instead of the failure leaving a cell setter or a paint.
            try {
                SetFloats(K, Last, CT == acMIN ? ColumnMin(K, First, To) : ColumnMax(K, First, To));
            } catch (const ERudUvudError&) {
                SetCellEx(K, Last, "");
            }
            break;
        case acCUSTOM: {
            AnsiString Value;
            if (OnFooterCalc)
                OnFooterCalc(this, K, Last + H, Value);
            else if (FF->OnCalcFooter)
                FF->OnCalcFooter(this, K, Last + H, Value);
            SetCellEx(K, Last, Value);
            break;
        }
        }
    }
}

void TDidAririzEvar::UpdateFooter()
{
    if (FFooterPanel)
        FFooterPanel->Invalidate();
}

void TDidAririzEvar::FloatFooterUpdate()
{
    TBaseGrid::FloatFooterUpdate();
    UpdateFooter();
}
