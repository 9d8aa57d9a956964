// Members of TDidAririzEvar for copy, cut and paste through the clipboard (exchange/Clipboard.cpp).
// Included only inside the class body in core/RudUvud.h.
//
// A copy puts tab-separated text on the clipboard and, when Navigation allows them, the top-left
// cell's RTF and the binary cell stream under "TDidAririzEvar Cells". A paste takes the cell
// stream, else RTF, else text. Clipboard data may come from any program: a paste checks it whole
// before the grid changes, refuses data beyond the import limits (ERudUvudError, nothing
// changed) and never stores outside the grid's cells except where the growth settings allow it.

public:
// ======== Clipboard (exchange/Clipboard.cpp) ========
// The save range / the selection (widened over merged blocks) as text and the enabled formats.
void CopyToClipBoard();
void CopySelectionToClipboard();
// Copy, then empty the cells whose texts the copy carried and that may be edited (or every one
// with AllowClipboardAlways). A covered cell of a merged block, whose text does not travel, and
// every cell the copy left out keep their texts.
void CutToClipboard();
void CutSelectionToClipboard();
// Pastes at the first save cell.
void PasteFromClipboard();
// Pastes at the selection; with AllowSmartClipboard one value fills it, two values in a row or
// column continue as a series or a repeated pattern, and a block repeats over it.
void PasteSelectionFromClipboard();
// Pastes at a display cell; returns the number of pasted fields (cells of the cell stream).
Integer PasteFunc(Integer ACol, Integer ARow, Integer& Cols, Integer& Rows);
// Pastes tab-separated lines (CR LF, CR or LF line ends; a field in double quotes may hold line
// breaks and doubled quotes). Rows gets the number of lines, Cols the fields of the last one.
Integer PasteText(Integer ACol, Integer ARow, const char* Text, Integer& Cols, Integer& Rows);
// X = the most fields in a line, Y = the non-empty lines - 1.
TPoint PasteSize(const char* Text);
// Whether a paste writes the fixed cells too (a whole-grid paste with IncludeFixedCells).
bool PasteTakesFixedCells() const;
// Opens columns (rows) where the paste options let the grid grow, so that a block from display
// column From (row) reaches End (its last plus one) in data columns (rows): before the right fixed
// columns (the footer rows), which stay the grid's last. A block that starts in them opens none.
void GrowPasteCols(Integer From, Int64 End);
void GrowPasteRows(Integer From, Int64 End);
// Opens Count rows for a paste in insert mode at display row ARow; returns the display row of the
// first of them.
Integer InsertPastedRows(Integer ARow, Integer Count);
// Stores one pasted value at a display cell (a check box is set by the check-true text).
virtual void PasteInCell(TDisplCell At, const AnsiString& Value);
// Widens the selection over merged blocks at its corners.
void CorrectSelection();
bool CopyMultiLineAsCSV() const
{
    return FCopyMultiLineAsCSV;
}
void SetCopyMultiLineAsCSV(bool V)
{
    FCopyMultiLineAsCSV = V;
}
// The top-left cell of the last copy ((-1, -1) before any) and the last operation.
TPoint CopyOrigin() const
{
    return FCopyOrigin;
}
TClipOperation LastClipOperation() const
{
    return FLastClipOperation;
}
TClipboardBeforePasteWideEvent OnClipboardBeforePasteWideCell;
TClipboardAfterPasteWideEvent OnClipboardAfterPasteWideCell;

protected:
// Carried, when given, receives the cells whose own texts the copy carried (not the covered cells
// of merged blocks, which carry their base cell's text).
void CopyFunc(const TGridRect& R, bool Disjunct, std::vector<TStoredCell>* Carried = nullptr);
void CopyRTFFunc(Integer ACol, Integer ARow);
void CopyBinFunc(const TGridRect& R);
virtual void PasteStart() {}
virtual void PasteDone() {}
// After a paste: marks the rows of the pasted rectangle that took a value modified when
// ShowModified is enabled.
virtual void PasteNotify(TPoint Origin, TGridRect PastedArea, TClipOperation Operation);
virtual void CellSelect(Integer, Integer) {}
virtual bool DoAllowFmtPaste();
// The clipboard keys of the keyboard handling (Ctrl+X/V/C, Ctrl/Shift+Insert, Shift+Delete);
// true when the key was one of them.
bool ClipboardShortCut(Word Key, TShiftState Shift);

private:
AnsiString CopyCellText(TStoredCell At, AnsiString* Plain = nullptr);
// The copy of a cut: the cells it carried. CutCarried empties them as a cut does. A cut of marked
// rows or columns carries them as text, also with the formats on the clipboard (which cannot
// hold rows apart): a cut takes what is marked, never the row of the current cell instead.
std::vector<TStoredCell> CopyForCut(bool SelectionOnly, bool Cut = false);
// FormatsCarried: the copy put the cells' formats on the clipboard (else the cells keep them).
void CutCarried(const std::vector<TStoredCell>& Carried, bool FormatsCarried);
void StorePastedField(TDisplCell At, AnsiString Value);
// Whether a pasted field may land at a display cell: inside the grid, not in a row grouping made,
// not in the fixed columns on the right or a footer row (unless the whole grid is pasted with its
// fixed cells), not in a covered cell of a merged block, and editable unless AllowClipboardAlways.
bool PasteTakesField(TDisplCell At);
// Before an arrival (a paste or a drop) writes cells: an edit open on one of them ends first and
// stores what was typed as its own step of the undo (the arrival then writes over it, and its undo
// gives the typed text back), so that ending the edit later puts nothing over what arrived. Area:
// the display cells the arrival may write; Cells: the stored cells it writes.
void EndEditBeforeArrival(const TGridRect& Area);
void EndEditBeforeArrival(const std::vector<TStoredCell>& Cells);
// The before-paste events of a field at a display cell: Value becomes what is stored; false when
// a handler refuses it. AfterPastedField fires the after-paste event of a stored field.
bool AskPastedField(TDisplCell At, AnsiString& Value);
void AfterPastedField(TDisplCell At, const AnsiString& Value);
// Lines and Fields: the pasted text's lines and the fields of its last line (see PasteFunc).
void SmartPaste(const TGridRect& S, Integer N, Integer Lines, Integer Fields);
// The value of the first cell the last paste brought (before any cell took or refused it);
// unset before a paste reads the clipboard.
std::optional<AnsiString> FFirstPasted;
// Whether the last paste offered that value to its first cell itself (a cell stream offers none
// to a cell of a merged block): the smart fill offers it where the paste did not.
bool FFirstOffered = false;
// The display rows the running paste stored a value in (PasteNotify marks those of its rectangle
// modified, not a row whose cells merged blocks or protections kept).
std::vector<Integer> FPastedRows;
TPoint FCopyOrigin{-1, -1};
TClipOperation FLastClipOperation = coCut;
bool FCopyMultiLineAsCSV = false;
bool FPastingAll = false;
