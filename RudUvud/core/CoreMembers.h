// Members of TDidAririzEvar declared by the grid core: construction, window set-up and copying,
// per-cell hooks, dimensions, hidden rows and columns, selection and the column sizing services
// (core/). Included only inside the class body in core/RudUvud.h; the types these declarations use
// are included there.

public:
// ======== Construction, window set-up, copying (core/GridCreate.cpp) ========
// Copies settings and cells from another string grid; any other source is ignored.
void Assign(TPersistent* Source) override;
virtual void AssignCells(TPersistent* Source);
void Invalidate() override;
void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
void UpdateScrollBars(bool Force);
void Loaded() override;

TCellNode* CellNode() const
{
    return FCellNode.get();
}
TSizeWhileTyping* SizeWhileTyping() const
{
    return FSizeWhileTyping.get();
}
TMouseActions* MouseActions() const
{
    return FMouseActions.get();
}
TColumnSize* ColumnSize() const
{
    return FColumnSize.get();
}
TNavigation* Navigation() const
{
    return FNavigation.get();
}
THTMLSettings* HTMLSettings() const
{
    return FHTMLSettings.get();
}
TPrintSettings* PrintSettings() const
{
    return FPrintSettings.get();
}
TFloatingFooter* FloatingFooter() const
{
    return FFloatingFooter.get();
}
TSearchFooter* SearchFooter() const
{
    return FSearchFooter.get();
}
TControlLook* ControlLook() const
{
    return FControlLook.get();
}
TGrouping* Grouping() const
{
    return FGrouping.get();
}
TBands* Bands() const
{
    return FBands.get();
}
TBackGround* BackGround() const
{
    return FBackGround.get();
}
TBalloonSettings* Balloon() const
{
    return FBalloon.get();
}
TFont* FixedFont() const
{
    return FFixedFont.get();
}
TFont* ActiveCellFont() const
{
    return FActiveCellFont.get();
}
TStringList* ColumnHeaders() const
{
    return FColumnHeaders.get();
}
TStringList* RowHeaders() const
{
    return FRowHeaders.get();
}
TStringList* LookupItems() const
{
    return FLookupItems.get();
}
TStringList* FilterValues() const
{
    return FFilterList.get();
}
bool IntegralHeight() const;
void SetIntegralHeight(bool V);
TScrollBarAlways ScrollBarAlways() const;
void SetScrollBarAlways(TScrollBarAlways V);
TScrollType ScrollType() const;
Integer ScrollWidth() const;
TGridLook Look() const;
TEditorType DefaultEditor() const;
void SetDefaultEditor(TEditorType V);
bool FilterDropDownAuto() const;
void SetFilterDropDownAuto(bool V);
const AnsiString& FilterDropDownClear() const;
void SetFilterDropDownClear(const AnsiString& V);
const AnsiString& FloatFormat() const;
bool IncludeFixedCells() const;
void SetIncludeFixedCells(bool V);
bool IncludeHiddenColumns() const;
void SetIncludeHiddenColumns(bool V);
bool ActiveCellShow() const;
void SetActiveCellShow(bool V);
TColor ActiveCellColor() const;
void SetActiveCellColor(TColor V);
bool IsXPFlag() const;
UINT_PTR GridTimerId() const;

// ======== Per-cell query hooks (core/CellHooks.cpp) ========
virtual void GetCellColor(Integer ACol, Integer ARow, TGridDrawState AState, TBrush* ABrush, TFont* AFont);
virtual void GetCellPrintColor(Integer ACol, Integer ARow, TGridDrawState AState, TBrush* ABrush,
                               TFont* AFont);
virtual void GetCellBorder(Integer ACol, Integer ARow, TPen* APen, TCellBorders& Borders);
virtual void GetCellPrintBorder(Integer ACol, Integer ARow, TPen* APen, TCellBorders& Borders);
virtual void GetCellAlign(Integer ACol, Integer ARow, TAlignment& HAlign, TVAlignment& VAlign);
virtual void GetColFormat(Integer ACol, TSortStyle& AStyle, AnsiString& APrefix, AnsiString& ASuffix);
virtual void GetStaticCellEditor(Integer ACol, Integer ARow, TEditorType& AEditor);
virtual void GetCellEditor(Integer ACol, Integer ARow, TEditorType& AEditor);
virtual void GetCellFixed(Integer ACol, Integer ARow, bool& IsFixed);
virtual void GetCellReadOnly(Integer ACol, Integer ARow, bool& CanEdit);
// The same by stored cell (real column, display row), as the grid's own code asks it; a
// descendant overrides the virtual form.
void GetCellReadOnly(TStoredCell At, bool& CanEdit)
{
    GetCellReadOnly(At.Col.Value(), At.Row.Value(), CanEdit);
}
virtual void GetCellPassword(Integer ACol, Integer ARow, bool& IsPassword);
// The character a password cell shows for each of its characters.
char CellPasswordChar() const;
void SetCellPasswordChar(char Value);
virtual void GetCellWordWrap(Integer ACol, Integer ARow, bool& WordWrap);
virtual bool HasCombo(Integer ACol, Integer ARow);
virtual bool HasSpinEdit(Integer ACol, Integer ARow);
virtual AnsiString GetCheckTrue(Integer ACol, Integer ARow);
virtual AnsiString GetCheckFalse(Integer ACol, Integer ARow);
virtual bool GetFilter(Integer ACol);
virtual void GetCellHint(Integer ACol, Integer ARow, AnsiString& AHint, WideString& AWideHint);
virtual void DoCanEditCell(Integer ACol, Integer ARow, bool& CanEdit);
virtual void DoSearchFooterAction(const AnsiString& Value, Integer ACol, Integer ARow,
                                  TSearchAction SearchAction);
void GetDefaultProps(Integer ACol, Integer ARow, TFont* AFont, TBrush* ABrush, TColor& ColorTo,
                     TColor& MirrorColor, TColor& MirrorColorTo, TAlignment& HAlign, TVAlignment& VAlign,
                     bool& WordWrap, TCellGradientDirection& GradientDir) override;
// Fixed state of a display cell (the hook, then the column sizing rules of the sizing part).
bool IsFixed(Integer ACol, Integer ARow) override;
// Whether the base cell's decoration is edited without the text editor (check boxes,
// radio buttons, buttons).
bool HasStaticEdit(Integer ACol, Integer ARow);
// The read-only state of a cell's record.
bool GetReadOnly(Integer ACol, Integer ARow);
// Real-row text access (hidden rows read inside their store entry).
AnsiString GetCellsEx(Integer ACol, Integer ARow);
Integer UndoRowKey(Integer ARow) override;
Integer UndoKeyRow(Integer Key) override;
Integer UndoColKey(Integer ARealCol) override;
Integer UndoKeyCol(Integer Key) override;
AnsiString GetRealRowCell(Integer ACol, Integer ARealRow) override;
void SetRealRowCell(Integer ACol, Integer ARealRow, const AnsiString& Value) override;
Integer ShownRowOf(Integer ARealRow) override;
bool WriteSetAsideCell(Integer ColKey, Integer RowKey, const AnsiString& Text) override;
bool WriteSetAsideLook(Integer ColKey, Integer RowKey, const AnsiString& Look) override;
void SplitSetAsideBlock(const std::vector<Integer>& ColKeys, const std::vector<Integer>& RowKeys) override;
// Whether the row RowKey or the column ColKey is set aside by a smaller count.
bool SetAsideByKeys(Integer ColKey, Integer RowKey);
Integer UndoRealRowKey(Integer ARealRow) override;
// The rows of merged blocks (core/CellHooks.cpp).
Integer BlockRealRow(Integer ARow) const override;
Integer BlockShownRow(Integer ARealRow) const override;
bool BlockRowHidden(Integer ARealRow) const override;
TGridCell* BlockHiddenCell(Integer ACol, Integer ARealRow, bool Make = false) const override;
void SetCellsEx(Integer ACol, Integer ARow, const AnsiString& Value);
Integer GetAllRowCount()
{
    return TotalRowCount();
}
Integer GetAllColCount()
{
    return TotalColCount();
}

TGridHintEvent OnGridHint;
TGridWideHintEvent OnGridWideHint;
TGridColorEvent OnGetCellColor;
TGridColorEvent OnGetCellPrintColor;
TGridBorderEvent OnGetCellBorder;
TGridBorderEvent OnGetCellPrintBorder;
TGridAlignEvent OnGetAlignment;
TGridFormatEvent OnGetFormat;
TGetEditorTypeEvent OnGetEditorType;
TIsFixedCellEvent OnIsFixedCell;
TCanEditCellEvent OnCanEditCell;
TIsPasswordCellEvent OnIsPasswordCell;
TWordWrapEvent OnGetWordWrap;
THasComboEvent OnHasComboBox;
THasSpinEditEvent OnHasSpinEdit;
TGetCheckEvent OnGetCheckTrue;
TGetCheckEvent OnGetCheckFalse;
TGetColumnFilterEvent OnGetColumnFilter;
TSearchFooterActionEvent OnSearchFooterAction;

// ======== Dimensions (core/CellHooks.cpp) ========
Integer RowCount() const
{
    return TBaseGrid::RowCount();
}
void SetRowCount(Integer Value);
Integer ColCount() const
{
    return TBaseGrid::ColCount();
}
void SetColCount(Integer Value);
Integer FixedRows() const;
void SetFixedRows(Integer Value);
// The fixed rows the program asked for, also while every row below them is hidden (the platform
// grid then lowers its own count): rows a filter or grouping never tests, hides or moves.
Integer HeaderRowCount() const;
Integer FixedCols() const;
void SetFixedCols(Integer Value);
Integer DefaultRowHeight() const
{
    return TBaseGrid::DefaultRowHeight();
}
void SetDefaultRowHeight(Integer Value);
Integer FixedRowHeight() const;
void SetFixedRowHeight(Integer Value);
Integer FixedColWidth() const
{
    return ColWidths(0);
}
void SetFixedColWidth(Integer Value);
Integer FixedFooters() const;
void SetFixedFooters(Integer Value);
Integer FixedRightCols() const;
void SetFixedRightCols(Integer Value);
bool FixedRowAlways() const;
void SetFixedRowAlways(bool V);
bool FixedColAlways() const;
void SetFixedColAlways(bool V);
bool WordWrap() const;
void SetWordWrap(bool Value);
// Whatever replaces the grid's whole content drops the rows and columns a smaller count kept
// aside (with their cell records), before it sizes the grid and again after (those its own
// counts cut): a larger count afterwards brings back nothing from before.
void DropCutLines();
// The names the application and the spreadsheet bridge call.
Integer GetRowCountEx() const
{
    return RowCount();
}
void SetRowCountEx(Integer Value)
{
    SetRowCount(Value);
}
Integer GetColCountEx() const
{
    return ColCount();
}
void SetColCountEx(Integer Value)
{
    SetColCount(Value);
}
Integer GetFixedRowsEx() const
{
    return FixedRows();
}
void SetFixedRowsEx(Integer Value)
{
    SetFixedRows(Value);
}
Integer GetFixedColsEx() const
{
    return FixedCols();
}
void SetFixedColsEx(Integer Value)
{
    SetFixedCols(Value);
}
void SetDefRowHeightEx(Integer Value)
{
    SetDefaultRowHeight(Value);
}
bool GetWordWrapEx() const
{
    return WordWrap();
}
Integer LargestRowCount() const;
Integer LargestColCount() const;

// ======== Hidden rows and columns (core/HiddenRows.cpp) ========
void HideRow(Integer ARow);
void HideRows(Integer FromRow, Integer ToRow);
void HideRowsEx(Integer FromRow, Integer ToRow);
// Hides the listed display rows (ascending, no duplicates) as one new hide level.
void HideRowList(const std::vector<Integer>& List);
void UnHideRow(Integer ARow);
void UnHideRows(Integer FromRow, Integer ToRow);
void UnHideRowsAll();
// Restores the rows of the topmost hide level (the level is not popped).
void UnHideRowList();
// Restores the topmost hide level and pops it.
void RemoveLastHideLevel();
bool IsHiddenRow(Integer ARow) const;
// The stored row of the hidden row whose real index is AIdx; null when that row is not hidden.
const TGridItem* HiddenRow(Integer AIdx) const;
// The per-row tables, to be read: every change goes through the grid's structural edits, which
// apply it to all of them.
const TGridRowTables& RowTables() const;
Integer NumHiddenRows() const;
Integer TotalRowCount() const
{
    return RowCount() + NumHiddenRows();
}
Integer HideLevel() const;
const THiddenRows& HiddenRowStore() const;
void HideColumn(Integer ACol);
void HideColumns(Integer FromCol, Integer ToCol);
void UnHideColumn(Integer ACol);
void UnHideColumns(Integer FromCol, Integer ToCol);
void UnHideColumnsAll();
bool IsHiddenColumn(Integer ACol) const;
Integer NumHiddenColumns() const;
Integer TotalColCount() const;
bool GetVisibleCol(Integer ACol) const;
void SetVisibleCol(Integer ACol, bool Value);
// The raw entry of the column visibility table: no count, width or repaint follows a write.
bool VisibleCol(Integer ACol) const
{
    return GetVisibleCol(ACol);
}
Integer RealRowIndex(Integer ARow) const;
Integer DisplRowIndex(Integer ARow) const;
Integer RealColIndex(Integer ACol) override;
Integer DisplColIndex(Integer ACol) override;
Integer RemapRow(Integer ARow) const
{
    return DisplRowIndex(ARow);
}
Integer RemapRowInv(Integer ARow) const
{
    return RealRowIndex(ARow);
}
Integer RemapCol(Integer ACol)
{
    return RealColIndex(ACol);
}
// The same conversions between typed indices; a conversion between the numberings is always written
// out at the call.
TRealCol RealCol(TDisplCol ACol)
{
    return TRealCol(RealColIndex(ACol.Value()));
}
TDisplCol DisplCol(TRealCol ACol)
{
    return TDisplCol(DisplColIndex(ACol.Value()));
}
TRealRow RealRow(TDisplRow ARow) const
{
    return TRealRow(RealRowIndex(ARow.Value()));
}
// A hidden real row has no display row: the display row it would come back at.
TDisplRow DisplRow(TRealRow ARow) const
{
    return TDisplRow(DisplRowIndex(ARow.Value()));
}
Integer RemapColInv(Integer ACol)
{
    return DisplColIndex(ACol);
}
Integer GetRealRow() const
{
    return RealRowIndex(Row());
}
Integer GetRealCol()
{
    return RealColIndex(Col());
}
Integer GetRowEx() const
{
    return Row();
}
void SetRowEx(Integer Value);
Integer GetTopRowEx() const
{
    return TopRow();
}
void SetTopRowEx(Integer Value)
{
    SetTopRow(Value);
}
bool IsIgnoredColumn(Integer ACol) const;
void ScrollInView(Integer ACol, Integer ARow);
void MoveColumn(Integer FromIndex, Integer ToIndex);
void MoveRow(Integer FromIndex, Integer ToIndex);
// MoveRow without the check that the rows are of one group: a row whose grouped value changed
// while grouped goes over to its group's header (RowJoinsItsGroup).
void MoveRowInt(Integer FromIndex, Integer ToIndex);
// Rows or columns are about to change place, come or go, or cells to be merged: an open edit
// ends on its own cell first (its value validated and written there, a refused one dropped).
// Every structural operation calls it before it changes anything.
void StructureChanging();
void MergeCells(Integer ACol, Integer ARow, Integer NCols, Integer NRows) override;
void SplitCells(Integer ACol, Integer ARow) override;
void HideSelection();
void UnHideSelection();
void UpdateEditMode();
virtual TRect GetUsedCells();
Integer GetSaveStartCol() const;
Integer GetSaveStartRow() const;
Integer GetSaveEndCol() const;
Integer GetSaveEndRow() const;
Integer GetSaveColCount() const;
Integer GetSaveRowCount() const;
// The column count a grid gets from a file or stream of SavedCols columns written from its save
// range (real columns when hidden ones are written too): the columns outside the range stay.
Integer ColCountForSaved(Integer SavedCols) const;
TRowChangedEvent OnRowUpdate;

// The program's row services: open N empty rows at display row D, remove N display rows at D
// (their records freed). They are InsertRows and RemoveRowsInternal: the rows change through
// the one service that keeps nodes, merged blocks, groups and the per-row tables with them.
void InsertRowsEx(Integer D, Integer N);
void IRemoveRows(Integer D, Integer N);

// ======== Selection (core/Selection.cpp) ========
virtual void DoCellChanging(Integer ACol, Integer ARow, bool& Allow);
TGridRect GetSelectionEx() const
{
    return Selection();
}
void SetSelectionEx(const TGridRect& Value);
void FocusCell(Integer ACol, Integer ARow);
void GotoCell(Integer ACol, Integer ARow);
void SelectRange(Integer FromCol, Integer ToCol, Integer FromRow, Integer ToRow);
void SelectRows(Integer RowIndex, Integer RCount);
void UnSelectRows(Integer RowIndex, Integer RCount);
void SelectCols(Integer ColIndex, Integer CCount);
void UnSelectCols(Integer ColIndex, Integer CCount);
// Disjunct selection. Row indexes are checked against the total row count (hidden rows
// included): ERudUvudError "Invalid row accessed"; columns against ColCount: "Invalid column
// accessed".
bool GetRowSelect(Integer ARow);
// Whether display row ADisplRow carries a disjunct mark, whichever index the marks are kept by
// (real rows when they persist over hiding): what painting and editing read.
bool RowMarkShown(Integer ADisplRow) const
{
    return RowMarkShown(TDisplRow(ADisplRow));
}
bool RowMarkShown(TDisplRow R) const;
// SetRowSelect takes the row the marks are kept by (the real row when they persist over hiding);
// MarkShownRow takes the display row and finds that row itself.
void SetRowSelect(Integer ARow, bool Value);
void MarkShownRow(TDisplRow R, bool Value);
// Whether display row R is selected: its disjunct mark, or the selection's rows without them.
bool RowSelectedShown(TDisplRow R);
bool GetColSelect(Integer ACol);
void SetColSelect(Integer ACol, bool Value);
Integer GetRowSelectCount();
Integer GetColSelectCount();
Integer RowSelectCount()
{
    return GetRowSelectCount();
}
Integer ColSelectCount()
{
    return GetColSelectCount();
}
void ClearRowSelect();
void ClearColSelect();
void SelectToRowSelect(bool All);
void SelectToColSelect(bool All);
// The disjunct rows in the order they were selected.
std::vector<Integer> SelectedRowOrder() const;
bool GetRowModified(Integer ARow) const;
bool RowModified(Integer ARow) const
{
    return GetRowModified(ARow);
}
void SetRowModified(Integer ARow, bool Value);
Integer ModifiedRowCount() const;
void RepaintRow(Integer ARow);
void RepaintCol(Integer ACol);
void RepaintRect(const TRect& R);
void SwapCells(const TGridCoord& A, const TGridCoord& B);
void UpdateActiveCells(Integer OldCol, Integer OldRow, Integer NewCol, Integer NewRow);
void WMNotify(TMessage& Message);

TColor SelectionColor() const;
void SetSelectionColor(TColor V);
TColor SelectionColorTo() const;
void SetSelectionColorTo(TColor V);
TColor SelectionMirrorColor() const;
void SetSelectionMirrorColor(TColor V);
TColor SelectionMirrorColorTo() const;
void SetSelectionMirrorColorTo(TColor V);
TColor SelectionTextColor() const;
void SetSelectionTextColor(TColor V);
bool SelectionRectangle() const;
THoverFixedCells HoverFixedCells() const;
void SetHoverFixedCells(THoverFixedCells V);
bool FixedAsButtons() const;
void SetFixedAsButtons(bool V);
void SetSelectionRectangle(bool V);
bool SelectionResizer() const;
void SetSelectionResizer(bool V);
Integer MaxEditLength() const;
void SetMaxEditLength(Integer V);
TVAlignment VAlignment() const;
void SetVAlignment(TVAlignment V);
bool AutoSize() const;
void SetAutoSize(bool V);
bool Flat() const;
void SetFlat(bool V);
bool EditingSuspended() const;
const AnsiString& EditCache() const;
void SetQuietSelect(bool V);

TChangingEvent OnRowChanging;
TChangingEvent OnColChanging;
TCellChangingEvent OnCellChanging;
TRowDisjunctSelectEvent OnRowDisjunctSelect;
TRowDisjunctSelectedEvent OnRowDisjunctSelected;
TDateTimeChangeEvent OnDateTimeChange;

// ======== Services of the column sizing part (core/GridSizing.cpp) ========
virtual void StretchColumn(Integer ACol);
virtual void OnMouseActionsChanged();
virtual void OnNavigationChanged();

// Bridge access.
bool SelectCell(Integer ACol, Integer ARow) override;
void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
void WndProc(TMessage& Message) override;
void CreateWnd() override;
void Resize() override;

// Row cells of the whole real-column width: move a row's cells out, put them back; swap
// two rows (every real column) with their heights.
std::vector<TGridCell> TakeRowCells(Integer ARow);
void PutRowCells(Integer ARow, std::vector<TGridCell>&& Cells);
void ExchangeRowData(Integer A, Integer B);
// Plain count change with the bookkeeping of the RowCount setter but without moving a footer
// row (the hiding code moves every row itself).
// Fixed rows and columns the counts had lowered come back when the counts allow.
void RestoreRequestedFixed();
void SetRowCountRaw(Integer Value);
// The same for columns: the hiding and column edits move every column themselves.
void SetColCountRaw(Integer Value);
// A smaller count cuts the shown rows (columns) from display row (column) From on: they go aside
// with their keys, heights (widths) and cells, hidden ones before or after them stay; a larger
// count brings them back from display row (column) From on, the one cut last first.
void CutShownRows(Integer From);
void BringBackRows(Integer From);
void CutShownCols(Integer From);
void BringBackCols(Integer From);
// Once cells came back with their rows or columns: a cell among Cells (column key, row key) whose
// record marks it covered by a base that no longer has a block reaching it (the block was
// split, or merged again narrower, while the cell was set aside) is a plain cell again.
void UncoverStrayCells(const std::vector<std::pair<Integer, Integer>>& Cells);
// Once columns came back (by their keys): a cell of one of them that a block left of it claims
// (its span kept for the column while it was set aside, the block merged meanwhile over its
// columns in the grid only) is covered by that block again, unless it is part of a block of its
// own.
void CoverClaimedCells(const std::vector<Integer>& ColKeys);
// The merged blocks that lose lines to the cut of the real rows (columns) Lines (ascending) while
// lines of them after the first one cut stay in the grid, for each line the blocks it is the first
// cut line of: a block based in a cut line or based before it. The lines that stay after that
// first cut line leave the block, plain again (those before it stay in the block with its base),
// and each block is kept by its lines' keys to be merged again over them when the line comes
// back. A block losing only its last lines keeps its span for them and is not listed.
std::vector<std::vector<TCutLine::TBlock>> LoosenCutBlocks(const std::vector<Integer>& Lines, bool AreRows);
// Writes the cell of column ColKey in row RowKey where it is kept now: in the grid, hidden or
// shown, or with its row or column set aside by a smaller count. A cell holding text keeps it
// unless Over. The cell's record goes with it, or is freed when the cell is not written.
void PutCellByKeys(Integer ColKey, Integer RowKey, TGridCell&& Cell, bool Over);
// The place where a row or column set aside by a smaller count keeps the cell of column ColKey in
// row RowKey (see PutCellByKeys), made there empty when it holds none and Make; null when neither
// is set aside, or the one the cell waits with is gone.
TGridCell* SetAsideSlot(Integer ColKey, Integer RowKey, bool Make);
// Rows set aside by a smaller count that a grouping or sub-grouping made (by their keys) go for
// good: they never come back as rows of the user's.
void DropCutRowsOf(const std::function<bool(Integer Key)>& Made);
Integer HiddenBelow(Integer RealRow) const; // hidden entries with Idx < RealRow
// Puts entries (ascending real index, removed from the store already) back as rows.
void RestoreEntries(std::vector<TGridItem>&& Entries);
// Removes the listed display rows (ascending, distinct) in one pass that moves every later
// row once; the removed rows' cells and heights go to Out when given (else their records are
// freed).
void CompactRows(const std::vector<Integer>& Rows, std::vector<TGridItem>* Out);
// Hides the listed display rows (ascending; others skipped) in one compaction pass, their store
// entries carrying Level; the hide level counter is left alone.
void HideRowsInLevel(const std::vector<Integer>& List, Integer Level);
// Fewer rows: the top row comes back to the last one that still fills the grid (no empty band
// below the last row, and no scroll back later, when an editor opens).
void KeepTopRowInRange();
// Merged blocks kept over a change of rows: each block covering one of the listed display rows
// is split and remembered by its rows' keys; PutBlocksBack merges each again from its first
// row still there to its last (rows that came in between join it; the row with key Leaving,
// which moved away, is left out). A block whose span reaches past its last column in the grid
// (its next columns set aside by a smaller count) is merged again over its own columns only and
// keeps its span for when they come back: the columns standing at those real places now are not
// taken into it.
struct TKeptBlock {
    Integer Col = 0, SpanX = 0;
    std::vector<Integer> Keys;
    Integer OwnCols = 0; // the block's columns from Col on that are in the grid
};
// How many of the real columns from ACol on, up to ACol + SpanX, the block based at (ACol,
// ARealRow) covers in one of its real rows up to ALast: its own columns in the grid.
Integer OwnBlockCols(Integer ACol, Integer ARealRow, Integer SpanX, Integer ALast) const;
std::vector<TKeptBlock> TakeBlocks(const std::vector<Integer>& Displ);
// The same for the blocks a row opened before each listed real row would fall inside (the row
// and the one before it in one block), their rows hidden or not.
std::vector<TKeptBlock> TakeBlocksOpenedAt(const std::vector<Integer>& RealRows);
void PutBlocksBack(const std::vector<TKeptBlock>& Blocks, Integer Leaving = -1);
// The same over a change of columns: each block reaching over more than one column and covering
// one of the listed display columns is split and remembered by its real columns' keys, hidden
// ones too (its rows by its first row's key and its span); PutColBlocksBack merges each again
// from its first real column still there to its last (columns that came in between join it; the
// column with key Leaving, which moved away, and removed columns, whose keys are gone, are left
// out).
struct TKeptColBlock {
    Integer RowKey = -1, SpanY = 0;
    std::vector<Integer> ColKeys;
};
std::vector<TKeptColBlock> TakeColBlocks(const std::vector<Integer>& DisplCols);
// Every merged block reaching one of the real columns given, found over every real row, hidden
// ones too: a block whose rows are all hidden has no shown cell to be found by. Base cell by
// real column and real row, and the block's extra columns and rows.
struct TRealBlock {
    Integer Col = 0, RealRow = 0, SpanX = 0, SpanY = 0;
};
std::vector<TRealBlock> BlocksInRealCols(const std::vector<Integer>& RealCols) const;
void PutColBlocksBack(const std::vector<TKeptColBlock>& Blocks, Integer Leaving = -1);
// Opens rows at the given final display positions (ascending) in one pass from the end,
// filled from Fill (same order) or empty with the default height.
void ExpandRows(const std::vector<Integer>& Positions, std::vector<TGridItem>* Fill);
// The bare moves of the rows the row services build on: open N empty rows at display row D,
// and remove N display rows at D with their records; the per-row tables, nodes, blocks and
// groups are left to the caller.
void OpenStoredRows(Integer D, Integer N);
void DropStoredRows(Integer D, Integer N);

private:
void CreateOwnedControls();
void ProbePlatform();
void HookOwnerForm();
void UnhookOwnerForm();
void GridResize(TObject* Sender);
// The handler the form called before this grid hooked its resize (the form's own, or the next
// grid's link), as it stands now.
TNotifyEvent ResizeHandlerBelow() const;
// This grid's link in the owner form's resize handler chain (see GridCreate.cpp), which
// outlives the grid: the grid takes its link out of the chain when it goes.
struct TFormResizeHook;
struct TFormResizeCall;
std::shared_ptr<TFormResizeHook> FResizeHook;
// Whether the grid of a link has gone (read through a link held, never through the grid).
static bool ResizeHookGridGone(const TFormResizeHook& Hook);

std::unique_ptr<TSearchFooter> FSearchFooter;
std::unique_ptr<TFloatingFooter> FFloatingFooter;
std::unique_ptr<TPrintSettings> FPrintSettings;
std::unique_ptr<THTMLSettings> FHTMLSettings;
std::unique_ptr<TSortSettings> FSortSettings;
std::unique_ptr<TDragDropSettings> FDragDropSettings;
std::unique_ptr<TDragScrollOptions> FDragScrollOptions;
std::unique_ptr<TControlLook> FControlLook;
std::unique_ptr<TNavigation> FNavigation;
std::unique_ptr<TColumnSize> FColumnSize;
std::unique_ptr<TCellNode> FCellNode;
std::unique_ptr<TBands> FBands;
std::unique_ptr<TSizeWhileTyping> FSizeWhileTyping;
std::unique_ptr<TMouseActions> FMouseActions;
std::unique_ptr<TGrouping> FGrouping;
std::unique_ptr<TStringList> FColumnHeaders;
std::unique_ptr<THTMLPictureCache> FPictureCache;
std::unique_ptr<TFont> FFixedFont;
std::unique_ptr<TFont> FActiveCellFont;
std::unique_ptr<TStringList> FRowHeaders;
std::unique_ptr<TStringList> FExtraList;
std::unique_ptr<TStringList> FLookupItems;
std::unique_ptr<TBitmap> FRowIndicator;
std::unique_ptr<TBackGround> FBackGround;
std::unique_ptr<TControlList> FCellControlList;
std::unique_ptr<TGridProgressAppearance> FProgressAppearance;
std::unique_ptr<TFilter> FFilter;
std::unique_ptr<TBalloonSettings> FBalloon;
std::unique_ptr<TShowModified> FShowModified;
std::unique_ptr<TFilterDropDown> FFilterDropDown;
std::unique_ptr<TStringList> FFilterList;
// Child controls (components owned by the grid).
TFooterPanel* FFooterPanel = nullptr;
TSearchPanel* FSearchPanel = nullptr;
THTMLHintWindow* FScrollHintWindow = nullptr;
TDropList* FDropList = nullptr;
std::vector<TControl*> FOwnedControls; // editors, arrows, rich edits, scroll bar
// The editor controls made so far, by their class (among the owned controls).
std::vector<std::pair<std::type_index, TWinControl*>> FEditorControls;
// The hidden rich edits: the first paints, measures and converts RTF cells; the second edits.
TZurIdodAdod* FRichMeasure = nullptr;
TZurIdodAdod* FRichEditor = nullptr;
TScrollBar* FCellScrollBar = nullptr;
