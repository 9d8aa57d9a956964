// Members of TDidAririzEvar declared by the exchange part: cell accessors, files, streams,
// automation, XML and row and column edits (exchange/). Included only inside the class body in
// core/RudUvud.h; the types these declarations use are included there.

public:
// ======== Cell accessors, selection and display services (exchange/CellAccess.cpp) ========
AnsiString GetCurrentCell();
AnsiString GetCurrentDisplCell();
void SetCurrentCell(const AnsiString& Value);
bool IsWideCell(Integer ACol, Integer ARow);
WideString GetWideCells(Integer ACol, Integer ARow);
void SetWideCells(Integer ACol, Integer ARow, const WideString& Value);
WideString GetWideCellsEx(Integer ACol, Integer ARow);
// By real row and real column, hidden rows served from their store: the cell's user object,
// the raw object slot, and the widths of real columns (a hidden column's saved width).
TObject* GetObjectsEx(Integer ACol, Integer ARow);
void SetObjectsEx(Integer ACol, Integer ARow, TObject* AObject);
TObject* GetAllGraphicsObject(Integer ACol, Integer ARow);
Integer GetAllColWidths(Integer ACol);
void SetAllColWidths(Integer ACol, Integer W);
void SetWideCellsEx(Integer ACol, Integer ARow, const WideString& Value);
AnsiString GetStrippedCell(Integer ACol, Integer ARow);
Integer GetLinesInCell(Integer ACol, Integer ARow);
TColor GetColors(Integer ACol, Integer ARow) const;
void SetColors(Integer ACol, Integer ARow, TColor Value);
TColor GetColorsTo(Integer ACol, Integer ARow) const;
void SetColorsTo(Integer ACol, Integer ARow, TColor Value);
TColor GetFontColors(Integer ACol, Integer ARow) const;
void SetFontColors(Integer ACol, Integer ARow, TColor Value);
TFontStyles GetFontStyles(Integer ACol, Integer ARow) const;
void SetFontStyles(Integer ACol, Integer ARow, TFontStyles Value);
AnsiString GetFontNames(Integer ACol, Integer ARow) const;
void SetFontNames(Integer ACol, Integer ARow, const AnsiString& Value);
Integer GetFontSizes(Integer ACol, Integer ARow) const;
void SetFontSizes(Integer ACol, Integer ARow, Integer Value);
TAlignment GetAlignments(Integer ACol, Integer ARow) const;
void SetAlignments(Integer ACol, Integer ARow, TAlignment Value);
TCellGradientDirection GetGradientDir(Integer ACol, Integer ARow) const;
void SetGradientDir(Integer ACol, Integer ARow, TCellGradientDirection Value);
void SetReadOnly(Integer ACol, Integer ARow, bool Value);
bool GetWordWraps(Integer ACol, Integer ARow);
void SetWordWraps(Integer ACol, Integer ARow, bool Value);
void SetRowColor(Integer ARow, TColor Value);
void SetRowColorTo(Integer ARow, TColor Value);
void SetRowFontColor(Integer ARow, TColor Value);
void ResetColumnOrder();
Integer ColumnPosition(Integer ACol) const;
Integer ColumnAtPosition(Integer APos) const;
Integer ColumnByHeader(const AnsiString& S);
AnsiString GetOriginalCells(Integer ACol, Integer ARow);
void SetOriginalCells(Integer ACol, Integer ARow, const AnsiString& Value);
void SelectCells(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2);
// Whether a display cell shows as selected by the selection mode in force.
bool IsCellSelected(Integer ACol, Integer ARow);
// The selected cells as copied text (a row selection without the right fixed columns); Fields, when
// given, receives each cell's own text in the order written.
AnsiString SelectedText(std::vector<AnsiString>* Fields = nullptr);
TPoint GetSelectedCell(Integer AIndex) const;
Integer GetSelectedCellsCount();
bool GetSelectedCells(Integer ACol, Integer ARow) const;
void SetSelectedCells(Integer ACol, Integer ARow, bool Value);
Integer GetSelectedRowCount();
Integer GetSelectedColCount();
// By real row (hidden rows from their store): the raw stored text. On a hidden row a column
// the stored row does not have raises EListError.
AnsiString GetGridCellsEx(Integer ACol, Integer ARow);
void SetGridCellsEx(Integer ACol, Integer ARow, const AnsiString& Value);
// The edit text of the current cell (of its block's base cell when it is merged).
virtual void SetEditCell(const AnsiString& Value);
// The cursor; the one set here is the normal cursor the grid comes back to.
TCursor GetCursorEx() const
{
    return Cursor();
}
void SetCursorEx(TCursor Value);
// Pictures of mini-HTML "idx:" images.
TCustomImageList* GridImages() const;
void SetGridImages(TCustomImageList* Value);
bool SelectionRTFKeep() const;
void SetSelectionRTFKeep(bool V);
Integer GetSelectedRow(Integer AIndex);
void ClearSelectedCells();
void ClearModifiedRows();
void InvalidateGridRect(const TGridRect& R);
// Grows (positive) or shrinks every cell font by AStep points.
void Zoom(Integer AStep);
Integer ZoomStep() const;
TFilter* Filter() const
{
    return FFilter.get();
}
TFilterDropDown* FilterDropDown() const
{
    return FFilterDropDown.get();
}

// ======== Balloon hints (exchange/GridHints.cpp) ========
// The balloon text a cell offers (tabs as blanks, leading line breaks skipped, at most 1024
// characters) and its title; what the tool tip shows for TTN_NEEDTEXT.
void CellBalloonText(Integer ACol, Integer ARow, AnsiString& Title, AnsiString& Text, Integer& Icon);
TCellBalloonEvent OnCellBalloon;

// ======== Services of the exchange part the core calls (base behaviour until it lands) ========
void SetColumnOrder();

// ======== Comma-separated files (exchange/CsvFiles.cpp) ========
char CSVSeparator() const;
void SetCSVSeparator(char V);
bool CSVTildeLineBreaks() const;
void SetCSVTildeLineBreaks(bool V);
bool CSVQuoteAll() const;
void SetCSVQuoteAll(bool V);
bool EmptyCellsAsQuotes() const;
void SetEmptyCellsAsQuotes(bool V);
bool CSVReadFirstLine() const;
void SetCSVReadFirstLine(bool V);
bool Multilinecells() const;
void SetMultilinecells(bool V);
bool OemConvert() const;
void SetOemConvert(bool V);
void SaveToCSV(const AnsiString& FileName)
{
    OutputToCSV(FileName, false);
}
void AppendToCSV(const AnsiString& FileName)
{
    OutputToCSV(FileName, true);
}
void OutputToCSV(const AnsiString& FileName, bool Append);
void LoadFromCSV(const AnsiString& FileName, Integer MaxRows = 0)
{
    InputFromCSV(FileName, false, MaxRows);
}
void InsertFromCSV(const AnsiString& FileName, Integer MaxRows = 0)
{
    InputFromCSV(FileName, true, MaxRows);
}
// Reads the whole file before the grid changes; a file that would make more than 1,048,576
// rows or 16,384 columns raises ERudUvudError and leaves the grid as it was.
void InputFromCSV(const AnsiString& FileName, bool Insert, Integer MaxRows);
// Called after every import: the rectangle whose cells changed, then the end of the load.
// CellsChanged fires OnCellsChanged, then tells every registered notifier in the order they
// were registered.
virtual void CellsChanged(const TRect& R);
virtual void CellsLoaded();
// A notifier is told of every change until it is unregistered or destroyed; one already
// registered is not added again.
void RegisterNotifier(TGridChangeNotifier* Notifier);
void UnRegisterNotifier(TGridChangeNotifier* Notifier);
TCellsChangedEvent OnCellsChanged;

// ======== Fixed-width files, text tables, HTML export, native text format
// (exchange/FixedFiles.cpp, exchange/HtmlExport.cpp, exchange/NativeText.cpp) ========
// One width per written column; missing widths are appended (the longest text + 1).
void SaveToFixed(const AnsiString& FileName, std::vector<Integer>& Widths);
// Positions are 1-based character positions; the last one ends the last field. MaxRows -1
// reads every line.
void LoadFromFixed(const AnsiString& FileName, std::vector<Integer>& Positions, bool Trim = true,
                   Integer MaxRows = -1);
void SaveToASCII(const AnsiString& FileName)
{
    SaveToASCIIInt(FileName, false);
}
void AppendToASCII(const AnsiString& FileName)
{
    SaveToASCIIInt(FileName, true);
}
void SaveToASCIIInt(const AnsiString& FileName, bool Append);
// The longest line (in characters) of the column's saved texts.
Integer MaxCharsInCol(Integer ACol);
void SaveToHTML(const AnsiString& FileName, bool Open = false);
void AppendToHTML(const AnsiString& FileName)
{
    OutputToHTML(FileName, true);
}
void OutputToHTML(const AnsiString& FileName, bool Append);
// The whole HTML text; pictures go to Prefix + "images/".
void SaveToHTMLString(const AnsiString& Prefix, AnsiString& Result);
void CopyToClipBoardAsHTML();
void SaveToFile(const AnsiString& FileName);
void LoadFromFile(const AnsiString& FileName);
void SaveToStream(TStream* Stream);
void LoadFromStream(TStream* Stream);
TGridProgressEvent OnFileProgress;

// ======== Automation exchange, binary cell stream, XML (exchange/AutomationExchange.cpp,
// exchange/CellStream.cpp, exchange/XmlExchange.cpp) ========
// Word processor ("Word.Application"): the whole grid, fixed cells included, as a table.
void SaveToDOC(const AnsiString& FileName, bool NewDocument);
void AppendToDoc(const AnsiString& FileName, const AnsiString& Bookmark);
void SaveToDOCInt(const AnsiString& FileName, const AnsiString& Bookmark, bool NewDocument, bool Append);
// Spreadsheet ("Excel.Application", registered by the xls library).
void SaveToXLS(const AnsiString& FileName, bool NewWorkbook);
void SaveToXLSSheet(const AnsiString& FileName, const AnsiString& SheetName);
void SaveXLS(const AnsiString& FileName, const AnsiString& SheetName, bool NewWorkbook);
// The workbook's worksheet names; the caller owns the list.
TStringList* GetXLSSheets(const AnsiString& FileName);
void LoadFromXLS(const AnsiString& FileName);
void LoadFromXLSSheet(const AnsiString& FileName, const AnsiString& SheetName);
void LoadXLS(const AnsiString& FileName, const AnsiString& SheetName);
// Record sets ("ADODB.Connection", "ADODB.RecordSet").
void LoadFromMDBTable(const AnsiString& FileName, const AnsiString& Table);
void LoadFromMDBSQL(const AnsiString& FileName, const AnsiString& SQL);
void ChangeScale(Integer M, Integer D) override;
// Binary cell stream: a rectangle of cells (inclusive) with their properties, widths and heights.
void SaveRectToBinStream(const TRect& R, TStream* Stream);
void LoadAtPointFromBinStream(const TPoint& P, TStream* Stream);
// Places a stream already read and checked at P (a full grid's stream at its own first cell).
void PlaceParsedBinStream(TParsedCellStream& P, const TPoint& Pt);
// Cells arriving from outside the grid (drops and pastes) are data for the cells they land on,
// never a command to resize or clear the grid. TakesArrivingCell: whether the display cell At may
// take one: a normal cell (no fixed row, no fixed column unless
// EntireRows, not the fixed footer row) that can be edited (or AllowClipboardAlways), and neither
// covered by a merged block nor, with NoMerged, part of one.
bool TakesArrivingCell(TDisplCell At, bool EntireRows, bool NoMerged);
// Whether the display cell At lies in a fixed column on the right, a footer row or the fixed last
// row of the floating footer.
bool IsFarFixedCell(TDisplCell At);
// Whether every cell of the block of Cols by Rows with its top left at the display cell At that
// lies inside the grid takes an arriving cell.
bool TakesArrivingBlock(TDisplCell At, Integer Cols, Integer Rows, bool EntireRows, bool NoMerged);
// What a paste or drop may open, written down before it changes the grid (only while an undo is
// linked): the keys of the real rows and of the real columns. RegisterOpening then records in the
// open undo step the rows and columns opened since (see TRudUvudUndoRedo::RegisterOpened).
struct TOpening {
    bool Watching = false;
    std::vector<Integer> Keys;    // ascending
    std::vector<Integer> ColKeys; // ascending
    // The keys of the rows and columns set aside by a smaller count (ascending).
    std::vector<Integer> CutRowKeys, CutColKeys;
    Integer FixedCols = -1, FixedRows = -1;
};
// Writes the cells of a parsed stream with their top left at the display cell At, whatever place
// the stream says it was written from; only cells that TakesArrivingCell allows change, each text
// recorded for undo as one step, with the rows and columns opened since Opening. Answers how many
// did.
Integer PlaceCellStream(TParsedCellStream& P, TDisplCell At, const TOpening& Opening);
// Writes one carried cell (text, properties, graphic) at the stored cell At, unchecked; the cell
// lands outside any block (see MergeArrivedBlocks).
void PlaceStreamCell(TStreamCell& Cell, TStoredCell At);
// The look of the stored cell At (its record's carried values, its spans left out, and its own
// graphic) written down as cell stream images, after the name of the graphic the program lent the
// cell (AddBitmap and the like), if any; empty when it has no record. PutCellLook gives the cell
// that look back (no record: every value at its default and no graphic of its own), its spans
// kept. A paste or drop records the look of each cell it changes for undo (see
// TRudUvudUndoRedo::RegisterLook).
AnsiString CellLook(TStoredCell At);
// Whether the graphic of the stored cell At travels with the cell in a cell stream (none does
// without a graphic; a picture the program lent the cell does not).
bool CellGraphicTravels(TStoredCell At);
// Whether the stored cell At holds a node (column 0 of a node row): a move or a cut that empties
// the cell leaves the node with its row, since the rows it hides would stay hidden without it.
bool NodeStaysIn(TStoredCell At);
// SeedRow: the display row whose defaults a record left without a look takes (a hidden row's
// cell written through a row past the grid's end takes those of the row it shows at); -1: the
// cell's own.
void PutCellLook(TStoredCell At, const AnsiString& Look, Integer SeedRow = -1);
// Gives the cell (ACol, ARow) the graphic Lent the program had lent it, or, with none, frees a
// lent graphic the cell holds (its object stays the program's).
void PutLentGraphic(Integer ACol, Integer ARow, const TCellGraphic* Lent);
// Once an image's blocks are in place: the cell of real column ACol and real row ARealRow (hidden
// or not), which the image gives no record, keeps none either (a record PutCellLook kept for a
// block the grid had then, or one a block the image does not have left behind when it was
// split), but for the base of a block and a record holding a graphic.
void DropLeftRecord(Integer ACol, Integer ARealRow);
void UndoCellLook(Integer ACol, Integer ARealRow, const AnsiString& Look) override;
bool UndoReadCellLook(Integer ACol, Integer ARealRow, AnsiString& Look) override;
// Gives the cell Kept out of the cell store (a hidden row's, or one a row or column set aside
// holds) the look Look as PutCellLook would in real column ACol.
void PutKeptLook(TGridCell& Kept, Integer ACol, const AnsiString& Look, Integer SeedRow = -1);
// The look of a record with the graphic G of type Type (see CellLook); empty without a record.
AnsiString RecordLook(TCellProperties* CP, TCellGraphic* G, TCellType Type);
// The whole grid as its user has it, for a change of it as a whole that undo takes back: the
// fixed cells, the shown columns' real columns, and for every real row (hidden ones marked) the
// texts and looks of every real column, with the graphics the program lent to cells (AddBitmap
// and the like: the look writes down only a cell's own graphic), which stay the program's; and the
// undo keys of every real row and column, which the rows and columns take back with the image.
struct TGridImage : TUndoGridImage {
    Integer FixedC = 0, FixedR = 0;
    std::vector<Integer> Shown;
    std::vector<Integer> RowKeys, ColKeys;
    std::vector<char> Hidden;
    // The hide level of each hidden row (a contracted node's, a filter's, a hand-hidden one's).
    std::vector<Integer> HideLevels;
    // The grouped column (-1: none) and the sub-grouped ones, oldest first, given back on top of
    // the texts (which are the ungrouped grid's).
    Integer GroupCol = -1;
    std::vector<Integer> SubGroups;
    std::vector<std::vector<AnsiString>> Texts, Looks;
    std::vector<std::vector<std::shared_ptr<TCellGraphic>>> Lent;
    // The merged blocks (the looks leave spans out): each by its base cell's column and row keys,
    // its real columns and real rows, and the keys of its columns (a block is put back over those
    // of them still there, from the first to the last, as column inserts and removals reshape it).
    struct TBlock {
        Integer ColKey = -1, RowKey = -1, Cols = 0, Rows = 0;
        std::vector<Integer> ColKeys;
        friend bool operator==(const TBlock&, const TBlock&) = default;
    };
    std::vector<TBlock> Blocks;
    // The rows and columns a smaller count cut, kept aside as they were (the last cut first): each
    // by its key, size and place among the hidden ones, with the texts and looks of its cells by
    // the key of their column (row); an object of the program's in a cell is named as it is.
    struct TKeptCell {
        Integer Key = -1;
        AnsiString Text, Look;
        TObject* Foreign = nullptr;
    };
    struct TKeptLine {
        // NextKey: the line it comes back before (see TCutLine).
        Integer Key = -1, Size = 0, HiddenBefore = 0, NextKey = -1;
        std::vector<TKeptCell> Cells;
    };
    std::vector<TKeptLine> CutRows, CutCols;
};
std::shared_ptr<TGridImage> TakeGridImage();
// A read of a file, stream or other grid into this one, made from its first change of the grid:
// the grid is ungrouped for it (UnGroupBeforeReading), and a read that leaves by an exception (a
// file refused, a cancel from a handler) gives the grid back as it was, its grouping, its looks
// and the rows and columns a smaller count cut included. The read is one change of the grid (see
// TGroupingChange): nothing is copied up front but the tables beside the cells; each cell keeps
// what it held as the read writes over it, so a read that holds costs little more than its own
// writes. A read within a read (a drop's file load, a stream read whole) is part of the outer
// one, which gives the grid back.
// A read of cells the grid shows (its own text formats) may keep the grouping (Ungroup false):
// it then ungroups only when it changes the grid's size (UngroupForSize), and its cells skip the
// rows grouping made (ReadSkipsRow), so that a grouped grid's own file comes back as it was.
class TReadBack {
public:
    explicit TReadBack(TDidAririzEvar* AGrid, bool Ungroup = true);
    ~TReadBack();
    TReadBack(const TReadBack&) = delete;
    TReadBack& operator=(const TReadBack&) = delete;

private:
    TDidAririzEvar* FGrid;
    std::unique_ptr<TGroupingChange> FChange; // none within another read
    int FUnwinding;
};
// Gives the grid the image back: its size, fixed cells, texts, looks and lent graphics, its
// hidden rows (each at its own hide level) and columns, its rows' and columns' undo keys and its
// grouping.
void PutGridImage(const TGridImage& Image);
// A change of the grid as a whole (a file a drop loaded) as undo and redo make it: the grid was
// From before the change (or redo) and is made To only where the two images differ, each row,
// column and cell found by its key (see PutGridStep). Undo hands From = after, To = before; redo
// the other way round.
struct TGridStep : TUndoGridImage {
    std::shared_ptr<const TGridImage> From, To;
};
// Makes of the grid what the change from the image From to the image To made of it, and nothing
// else: the rows and columns From holds and To does not go, those To holds and From does not come
// back at their places with their keys, texts and looks, the cells whose text or look differ
// between the two take To's, and the fixed cells, hidden rows and columns and grouping that differ
// follow To. Rows and columns added, moved or removed since, and cells the change did not touch,
// stay as they are.
void PutGridStep(const TGridImage& From, const TGridImage& To);
// The merged blocks the shown rows show, and those every row of which is hidden, as an image
// writes them down.
std::vector<TGridImage::TBlock> ImageBlocks();
// Splits the blocks the grid holds that To does not (of those From holds, when given; all of them
// otherwise) and merges those of To that From does not hold, each found by its keys.
void PutImageBlocks(const TGridImage* From, const TGridImage& To);
// The rows and columns kept aside as To has them where From's differ: those From kept and To does
// not go, those To kept come back as they were kept, and those cut since stay, cut last.
void PutImageCutLines(const TGridImage& From, const TGridImage& To);
// The look (see CellLook) of a cell kept aside that holds Object, and the object a kept cell of
// that look holds (a new record; none for no look).
AnsiString KeptCellLook(TObject* Object);
TObject* KeptCellObject(const AnsiString& Look);
void UndoGridImage(const TUndoGridImage& Image) override;
// A carried cell and the display cell it was written to.
struct TArrivedCell {
    const TStreamCell* Cell;
    TDisplCell At;
};
// Merges the carried blocks whose cells all arrived, clipped to the grid: a block's spans count
// the shown columns it covers, so a hidden column it lands on joins it (unless that column's cells
// are in a block of their own, which leaves the arrived cells plain). Each block merged is
// recorded in Undo when given, so that the step that wrote its cells takes it back.
void MergeArrivedBlocks(const std::vector<TArrivedCell>& Arrived, TRudUvudUndoRedo* Undo = nullptr);
// Sets the spans a carried record holds to the block of the display cell At as shown: base and
// extent in shown columns and display rows, hidden columns and rows left out.
void CarryShownSpans(TDisplCell At, TCellProperties& Carried);
// Whether growing the grid to Cols by Rows would take it past the cells an import may make
// (a grid made larger than that by its program may keep its size).
bool GrowsPastCellLimit(Int64 Cols, Int64 Rows) const;
void SaveToBinStream(TStream* Stream);
void LoadFromBinStream(TStream* Stream);
// The grid's own stream (a workbook's sheet): picture files it names are this program's and are
// read; LoadFromBinStream takes every stream as coming from outside and opens no file it names.
// With CoveredTexts the stream is one SaveToOwnBinStream wrote, and every covered cell takes the
// text it carries as its own.
void LoadFromOwnBinStream(TStream* Stream, bool CoveredTexts = false);
// The whole grid as SaveToBinStream writes it, but every cell of a merged block carries what it
// holds under the block, for the grid's own store (a workbook's sheet), which gives every value
// back: a file carries a covered cell's block text, and a reader empties it.
void SaveToOwnBinStream(TStream* Stream);
void SaveToBinFile(const AnsiString& FileName);
void LoadFromBinFile(const AnsiString& FileName);
// XML documents: a list element of record elements of field elements. SaveToXML writes under
// UTF-8 or an encoding of single bytes that agrees with ASCII (US-ASCII, ISO-8859-n, windows-125n,
// KOI8) and refuses any other encoding name (ERudUvudError) before it writes.
void SaveToXML(const AnsiString& FileName, const AnsiString& ListName, const AnsiString& RecordName,
               TStrings* FieldNames, bool WriteEmptyCells = false);
void LoadFromXML(const AnsiString& FileName, bool RowsFromAttributes = false);
const AnsiString& XMLEncodingName() const;
void SetXMLEncodingName(const AnsiString& V);
// Fires OnFileProgress for row Pos of Span (Pos * 100 / max(1, Span), ties to even) when the
// value differs from Last (-1 before the first row); updates Last.
void FileProgress(Integer Pos, Integer Span, Integer& Last);

// ======== Row and column edits (exchange/RowEdits.cpp) ========
// The rows and columns these take are display rows and display columns. A descendant overrides
// the virtual forms; the grid's own code calls the typed forms, which reach them.
virtual void RemoveRows(Integer ARow, Integer ACount);
virtual void RemoveRowsEx(Integer ARow, Integer RCount);
virtual void InsertRows(Integer ARow, Integer ACount, bool UpdateControls = true);
// The real index rows opened at display row ARow take (the first of them).
Integer InsertedRowsRealPlace(Integer ARow);
Integer UndoInsertRow(Integer ARealRow, const std::vector<AnsiString>& Texts, Integer Key) override;
void UndoRemoveRow(Integer Key) override;
void UndoOpened(const std::vector<std::pair<Integer, Integer>>& Rows,
                const std::vector<std::pair<Integer, Integer>>& Cols, bool Open,
                const TOpenedFixed& Fixed) override;
TOpening WatchOpening();
void RegisterOpening(const TOpening& Before);
void UndoMergeBlock(Integer ACol, Integer ARealRow, Integer NCols, Integer NRows, bool Merge) override;
void RemoveRows(TDisplRow ARow, Integer ACount)
{
    RemoveRows(ARow.Value(), ACount);
}
void RemoveRowsEx(TDisplRow ARow, Integer RCount)
{
    RemoveRowsEx(ARow.Value(), RCount);
}
void InsertRows(TDisplRow ARow, Integer ACount, bool UpdateControls = true)
{
    InsertRows(ARow.Value(), ACount, UpdateControls);
}
void AddRow();
virtual void RemoveCols(Integer ACol, Integer ACount);
virtual void InsertCols(Integer ACol, Integer ACount);
void RemoveCols(TDisplCol ACol, Integer ACount)
{
    RemoveCols(ACol.Value(), ACount);
}
void InsertCols(TDisplCol ACol, Integer ACount)
{
    InsertCols(ACol.Value(), ACount);
}
void AddColumn();
// The real column RF moves to RT in the cell store, the hidden rows and the column tables (the
// display columns stay where they are).
void RealColumnMoved(Integer RF, Integer RT);
// Sizes the grid for a file or stream being read to Count columns. Without the fixed cells
// written, the columns come and go at the end of the save range, before the fixed columns on the
// right, which keep their texts; a new column takes the real place after the range's last one.
void SetLoadColCount(Integer Count);
// Sizes the grid for a file or stream being read to Count rows. Without the fixed cells written,
// the rows come and go before the footer rows, which stay last with their texts.
void SetLoadRowCount(Integer Count);
// A read that keeps the grouping: ungroups the grid when the read makes it Cols by Rows (a count
// of -1 keeps its own), as rows added or cut at a grouped grid's end belong to no group; whether a
// cell it reads on display row ARow is left out, the row being one grouping made (a group's
// header or summary, a sub-group's row), which holds no data of the grid's.
void UngroupForSize(Integer Cols, Integer Rows);
bool ReadSkipsRow(Integer ARow);
// Empties real column RC in every row, shown or hidden: texts and cell properties.
void ClearRealColumn(Integer RC);
// Frees the cells' properties too, unless KeepPropsOnClear is set; a merged block a freed
// property lies in is split whole first. With an undo linked, what it empties (texts, looks and
// blocks) is one undo step, joined by every clear it makes itself (ClearSelection makes one step of
// all its own). Clear and ClearAll reset the whole content as a load does and record nothing.
virtual void ClearRect(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2);
// The same by stored cells (real columns, display rows), as the grid's own code calls it.
void ClearRect(TStoredCell From, TStoredCell To)
{
    ClearRect(From.Col.Value(), From.Row.Value(), To.Col.Value(), To.Row.Value());
}
// Empties for a read the cells of real column Col on display rows From..To as ClearRect does, and
// records nothing: a read is no step of undo.
void ClearForRead(TRealCol Col, TDisplRow From, TDisplRow To);
bool KeepPropsOnClear() const;
void SetKeepPropsOnClear(bool V);
// Clear, then the texts of every hidden row emptied (the rows stay hidden).
void ClearAll();
// Removes display rows with their cells' properties; rows from RowCount on are ignored.
virtual void RemoveRowsInternal(Integer ARow, Integer ACount);
void RemoveRowsInternal(TDisplRow ARow, Integer ACount)
{
    RemoveRowsInternal(ARow.Value(), ACount);
}
void RemoveSelectedCols();
void RemoveUnSelectedCols();
void ClearRows(Integer ARow, Integer ACount);
void ClearCols(Integer ACol, Integer ACount);
void ClearNormalRows(Integer ARow, Integer ACount);
void ClearNormalCols(Integer ACol, Integer ACount);
void ClearNormalCells();
void ClearSelection();
void Clear();
void RemoveSelectedRows();
void RemoveUnSelectedRows();
void HideSelectedRows();
void HideUnSelectedRows();
void RemoveDuplicates(Integer ACol, bool B);
void MergeColumnCells(Integer ACol, bool B);
void SplitColumnCells(Integer ACol);
void MergeRowCells(Integer ARow, bool B);
void SplitRowCells(Integer ARow);
void SplitAllCells();
void MergeCols(Integer ACol1, Integer ACol2, const AnsiString& Separator);
bool IsCell(const AnsiString& S, Integer& ACol, Integer& ARow);

protected:
// Removes display rows with their records and the per-row tables (hidden rows move up one real
// index per removed row before them): the bare removal RemoveRows and RemoveRowsInternal build
// on, nodes, blocks, groups and telling the listeners left to them.
void RemoveRowsWithTables(Integer ARow, Integer RCount);
// While grouped: the keys of the rows grouping made right above the real rows RealRows, and
// the removal of those of them (with a group's summary) whose group has no row left.
std::vector<Integer> HeadsAbove(const std::vector<Integer>& RealRows);
void DropEmptyGroups(const std::vector<Integer>& HeadKeys);
// Set while LoadFromOwnBinStream reads.
bool FStreamFilesOwn = false;
// A whole grid's stream carries what each covered cell holds under its block, written and read
// so, only in the grid's own store (a workbook's sheet). Any other stream (a file, a peer's
// stream) carries a covered cell's block text, and its reader empties the cell, whatever the
// writing or the reading grid is grouped by: the same bytes always give the same cells.
bool FStreamCoveredTexts = false;
// The rectangle written by shown columns and display rows (SaveRectToBinStream) or, Whole, by
// real columns and real rows (a full grid's stream: every column and row, hidden ones too, and
// every block whole; R's rows are then real ones).
void WriteBinRect(const TRect& R, TStream* Stream, bool Whole);
// Moves of display columns and rows (the editing part's handlers; their smallest forms).
void ColumnMoved(Integer FromIndex, Integer ToIndex) override;
void RowMoved(Integer FromIndex, Integer ToIndex) override;
// The undo step of the outermost clear (see ClearRect): Begin and End enclose a clear; ClearStep
// opens the step on the first change (Open) and answers the undo it records in, null when none.
void BeginClearStep();
void EndClearStep();
TRudUvudUndoRedo* ClearStep(bool Open);
