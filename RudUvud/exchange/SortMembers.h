// Members of TDidAririzEvar declared by sorting (exchange/Sorting.cpp). Included only inside the
// class body in core/RudUvud.h; the types these declarations use are included there.

public:
// ======== Sorting (exchange/Sorting.cpp) ========
virtual void QSort();
void Sort(Integer ACol, TSortDirection ADirection);
void SortByColumn(Integer ACol);
virtual void QSortIndexed();
// Sorts inside the groups of the deepest node level: each expanded node of that level that
// covers more than one row besides its own has its rows ordered by SortSettings.Column in the
// current direction (QSortGroup, nothing when Column is below 0) or by SortIndexes
// (QSortGroupIndexed, nothing when the index is empty). Node rows and the rows of shallower levels
// keep their places.
virtual void QSortGroup();
virtual void QSortGroupIndexed();
virtual void QUnSort();
void InitSortXRef();
// Sorts rows ALeft..ARight by the column (real index) in the current direction.
void QuickSort(Integer ACol, Integer ALeft, Integer ARight);
void QuickSortIndexed(Integer ALeft, Integer ARight);
// The passes QuickSort and QuickSortIndexed run: rows ALeft..ARight by the column, or by the index
// entries from AIndex on (each with its direction, the following ones breaking ties with Full).
void QuickSortRows(Integer ACol, Integer ALeft, Integer ARight);
void QuickSortRowsIndexed(Integer AIndex, Integer ALeft, Integer ARight);
// The pass QUnSort runs: rows ALeft..ARight back in the order of their places in the first order
// (ACol is not used). The cross-reference list is left as it is.
void QuickSortRowsRef(Integer ACol, Integer ALeft, Integer ARight);
// -1, 0 or 1: how row ARow1 orders against ARow2 in the real column ACol.
Integer Compare(Integer ACol, Integer ARow1, Integer ARow2, TSortDirection ADirection);
// Compare with the tie-break over the following columns.
Integer CompareLine(Integer ACol, Integer ARow1, Integer ARow2);
// -1, 0 or 1 by index entry AIndex in its direction and, with Full, the following entries.
Integer CompareLineIndexed(Integer AIndex, Integer ARow1, Integer ARow2);
// Exchanges rows ARow1 and ARow2 when they are out of order by the column (the following
// columns breaking ties); answers whether it did.
bool SortLine(Integer ACol, Integer ARow1, Integer ARow2);
// Exchanges two display rows with everything that travels with a row.
virtual void SortSwapRows(Integer ARow1, Integer ARow2);
Integer SortedRowIndex(Integer ARow) const;
Integer UnSortedRowIndex(Integer AIndex) const;
AnsiString GetUnSortedCell(Integer ACol, Integer ARow);
AnsiString UnSortedCell(Integer ACol, Integer ARow)
{
    return GetUnSortedCell(ACol, ARow);
}
void SetUnSortedCell(Integer ACol, Integer ARow, const AnsiString& Value);
// What a click on a sortable header does: toggle, index building, undo, then the sort.
void HeaderClickSort(Integer RC, TShiftState Shift);
const std::vector<Integer>& SortXRef() const;
// Merged blocks over more than one row that reach into the rows First..Last a sort orders, kept
// by the keys of the rows they cover: after the sort a block is merged again over its own rows
// where they stand, when they still stand together; rows the sort parted are left apart (each
// keeps its own cells), and a block never takes in the cells of other rows.
struct TSortBlock {
    Integer Col = 0, SpanX = 0;
    std::vector<Integer> Keys;
};
std::vector<TSortBlock> TakeSortBlocks(Integer First, Integer Last);
// How a sort of column ACol orders two of its values, as it orders rows holding them (the
// column's style, detected from Texts, the values of the rows it ordered, when the style is
// automatic; the program's format and comparison; the direction; the place of blanks): below 0,
// 0 or above 0. Null when the sort compares rows rather than values (ssRaw).
std::function<int(const AnsiString&, const AnsiString&)> SortValueOrder(Integer ACol,
                                                                        const std::vector<AnsiString>& Texts);
void PutSortBlocksBack(const std::vector<TSortBlock>& Blocks);
// Whether GetCellEx gives each cell of column ACol that has no record its stored text: no display
// handler, no link shown in the text, no group count added, no display text of a derived class.
bool ShowsStoredText(Integer ACol);

private:
// Puts display rows First .. First + From.size() - 1 in a new order: row First + I takes the row
// at First + From[I] (From a permutation), with everything that travels with a row; Followed
// (a display row) follows its row. Each row moves once when nothing but the grid's own
// SortSwapRows would exchange them, else through SortSwapRows, at most one exchange a row.
void OrderRows(Integer First, const std::vector<Integer>& From, Integer& Followed);
// Whether a sort now moves only the sort column's cells (SingleColumn, outside QUnSort).
bool SortsOneColumn() const;
// Every cell a single-column sort moved goes back to the row it belongs to, the rows staying;
// a cell whose row was removed takes the place of one that went with a removed row.
void PutSortedCellsHome();
// FirstOrder: the rows of each group go back to the order of their places in the first order
// (QUnSort on a grouped grid) instead of being sorted.
void QSortGroupInt(bool Indexed, bool FirstOrder = false);
// Sorts display rows First..Last of a grouped grid, or one with nodes, inside their groups or
// nodes: SortPass orders each run of rows between the rows grouping made (and the program's
// nodes) on a grouped grid, the rows of each node of the deepest level otherwise. A pass that
// throws puts every row of the range back where it was. Answers where the current row went.
Integer SortInsideGroups(Integer First, Integer Last, const std::function<void(Integer, Integer)>& SortPass);

public:
TCustomCompareEvent OnCustomCompare;
TRawCompareEvent OnRawCompare;
