// Property accessors of the grid core over its state blocks.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridScrollState.h"
#include "RudUvud/core/GridSelectionState.h"
#include "RudUvud/edit/GridEditState.h"

bool TDidAririzEvar::IntegralHeight() const
{
    return FCore.IntegralHeight;
}

void TDidAririzEvar::SetIntegralHeight(bool V)
{
    // Only stores the flag; SetBounds reads it on the next resize and trims the height to whole
    // default rows. For example, 250 with a single border and no horizontal bar gives 248, less
    // 248 % 22 = 6, plus 4, so 246.
    FCore.IntegralHeight = V;
}

TScrollBarAlways TDidAririzEvar::ScrollBarAlways() const
{
    return FScroll.ScrollBarAlways;
}

void TDidAririzEvar::SetScrollBarAlways(TScrollBarAlways V)
{
    // Stores the mode only; UpdateScrollBars applies it the next time it runs with a window
    // handle.
    FScroll.ScrollBarAlways = V;
}

TScrollType TDidAririzEvar::ScrollType() const
{
    return FScroll.ScrollType;
}

Integer TDidAririzEvar::ScrollWidth() const
{
    // Set once at construction from the system's vertical scroll bar width.
    return FScroll.ScrollWidth;
}

TGridLook TDidAririzEvar::Look() const
{
    return FCore.Look;
}

TEditorType TDidAririzEvar::DefaultEditor() const
{
    return FCore.DefaultEditor;
}

void TDidAririzEvar::SetDefaultEditor(TEditorType V)
{
    FCore.DefaultEditor = V;
}

bool TDidAririzEvar::FilterDropDownAuto() const
{
    return FCore.FilterDropDownAuto;
}

void TDidAririzEvar::SetFilterDropDownAuto(bool V)
{
    FCore.FilterDropDownAuto = V;
}

const AnsiString& TDidAririzEvar::FilterDropDownClear() const
{
    // Returns a reference into the core state, so a later SetFilterDropDownClear changes the text
    // behind it; the default is "(All)".
    return FCore.FilterDropDownClear;
}

void TDidAririzEvar::SetFilterDropDownClear(const AnsiString& V)
{
    FCore.FilterDropDownClear = V;
}

const AnsiString& TDidAririzEvar::FloatFormat() const
{
    // Defaults to "%.2f" and has no setter here.
    return FCore.FloatFormat;
}

bool TDidAririzEvar::IncludeFixedCells() const
{
    // The published IncludeFixedCells flag lives in the core's FExportFixedCells field, which
    // defaults to true.
    return FCore.FExportFixedCells;
}

void TDidAririzEvar::SetIncludeFixedCells(bool V)
{
    FCore.FExportFixedCells = V;
}

bool TDidAririzEvar::IncludeHiddenColumns() const
{
    return FCore.IncludeHiddenColumns;
}

void TDidAririzEvar::SetIncludeHiddenColumns(bool V)
{
    FCore.IncludeHiddenColumns = V;
}

bool TDidAririzEvar::ActiveCellShow() const
{
    return FCore.ActiveCellShow;
}

TColor TDidAririzEvar::ActiveCellColor() const
{
    return FCore.ActiveCellColor;
}

void TDidAririzEvar::SetActiveCellColor(TColor V)
{
    FCore.ActiveCellColor = V;
}

bool TDidAririzEvar::IsXPFlag() const
{
    // Set by ProbePlatform and true from OS version 5.1 on; when it is false, Loaded switches the
    // theme control style to the classic one.
    return FCore.IsXP;
}

UINT_PTR TDidAririzEvar::GridTimerId() const
{
    // Zero until CreateWnd sets the grid's timer; the destructor kills the timer only when this is
    // nonzero and a window handle exists.
    return FCore.GridTimer;
}

Integer TDidAririzEvar::FixedRowHeight() const
{
    // Starts at the default row height of 22, set in the constructor.
    return FCore.FixedRowHeight;
}

Integer TDidAririzEvar::FixedFooters() const
{
    return FCore.FixedFooters;
}

Integer TDidAririzEvar::FixedRightCols() const
{
    return FCore.FixedRightCols;
}

bool TDidAririzEvar::FixedRowAlways() const
{
    return FCore.FixedRowAlways;
}

void TDidAririzEvar::SetFixedRowAlways(bool V)
{
    FCore.FixedRowAlways = V;
}

bool TDidAririzEvar::FixedColAlways() const
{
    return FCore.FixedColAlways;
}

void TDidAririzEvar::SetFixedColAlways(bool V)
{
    FCore.FixedColAlways = V;
}

bool TDidAririzEvar::WordWrap() const
{
    return FCore.WordWrap;
}

Integer TDidAririzEvar::LargestRowCount() const
{
    // Loaded raises it to at least RowCount. When no rows are hidden and no nodes exist, the
    // destructor clears cell properties up to it.
    return FCore.LargestRowCount;
}

Integer TDidAririzEvar::LargestColCount() const
{
    return FCore.LargestColCount;
}

const TGridRowTables& TDidAririzEvar::RowTables() const
{
    return FCore.Rows;
}

Integer TDidAririzEvar::NumHiddenRows() const
{
    // The hidden-row table's count is narrowed to Integer.
    return static_cast<Integer>(FCore.Rows.HiddenCount());
}

Integer TDidAririzEvar::HideLevel() const
{
    return FCore.Rows.HideLevel();
}

const THiddenRows& TDidAririzEvar::HiddenRowStore() const
{
    return FCore.Rows.Hidden();
}

Integer TDidAririzEvar::NumHiddenColumns() const
{
    return FCore.Rows.HiddenColCount();
}

Integer TDidAririzEvar::TotalColCount() const
{
    // Display columns plus hidden ones: 5 shown with 2 hidden gives 7, which is the range
    // AssignCells reads from a source.
    return ColCount() + FCore.Rows.HiddenColCount();
}

std::vector<Integer> TDidAririzEvar::SelectedRowOrder() const
{
    // The caller gets its own vector in mark order, so later changes to the marks do not alter it.
    return FCore.Rows.Marks().Order();
}

Integer TDidAririzEvar::ModifiedRowCount() const
{
    return FCore.Rows.Modified().Count();
}

TColor TDidAririzEvar::SelectionColor() const
{
    return FSel.SelectionColor;
}

TColor TDidAririzEvar::SelectionColorTo() const
{
    return FSel.SelectionColorTo;
}

TColor TDidAririzEvar::SelectionMirrorColor() const
{
    return FSel.SelectionMirrorColor;
}

TColor TDidAririzEvar::SelectionMirrorColorTo() const
{
    return FSel.SelectionMirrorColorTo;
}

TColor TDidAririzEvar::SelectionTextColor() const
{
    return FSel.SelectionTextColor;
}

bool TDidAririzEvar::SelectionRectangle() const
{
    return FSel.SelectionRectangle;
}

THoverFixedCells TDidAririzEvar::HoverFixedCells() const
{
    return FCore.HoverFixedCells;
}

void TDidAririzEvar::SetHoverFixedCells(THoverFixedCells V)
{
    FCore.HoverFixedCells = V;
}

bool TDidAririzEvar::FixedAsButtons() const
{
    return FCore.FixedAsButtons;
}

void TDidAririzEvar::SetFixedAsButtons(bool V)
{
    FCore.FixedAsButtons = V;
}

bool TDidAririzEvar::SelectionResizer() const
{
    return FSel.SelectionResizer;
}

Integer TDidAririzEvar::MaxEditLength() const
{
    return FCore.MaxEditLength;
}

void TDidAririzEvar::SetMaxEditLength(Integer V)
{
    FCore.MaxEditLength = V;
}

TVAlignment TDidAririzEvar::VAlignment() const
{
    return FCore.VAlignment;
}

bool TDidAririzEvar::AutoSize() const
{
    return FCore.AutoSize;
}

bool TDidAririzEvar::Flat() const
{
    return FCore.Flat;
}

bool TDidAririzEvar::EditingSuspended() const
{
    return FCore.EditingSuspended;
}

const AnsiString& TDidAririzEvar::EditCache() const
{
    // Refers to the editing cache inside the edit state block; a later edit can change the text
    // behind the reference.
    return FEdit.Editing.Cache;
}

void TDidAririzEvar::SetQuietSelect(bool V)
{
    // Stores the flag only; no selection changes here.
    FSel.QuietSelect = V;
}
