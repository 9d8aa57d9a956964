// Members of TDidAririzEvar declared by outline nodes and grouping (core/Nodes.cpp,
// core/Grouping.cpp). Included only inside the class body in core/RudUvud.h; the types these
// declarations use are included there.

// A grouping call as one change, put back whole after a cancel (core/GroupingChange.cpp).
friend class TGroupingChange;

public:
// ======== Outline nodes (core/Nodes.cpp) ========
// A node is a row whose column-0 graphic has kind ctNode: CellBoolean is its state (true:
// contracted), CellIndex its span (rows covered, its own included; 0: up to the next node row),
// CellErrFrom its sub-node count, CellAngle the display row it was made at. The column-0 record's
// NodeLevel of a row counts the nodes covering it. Operations that act on a node take a real
// row; the queries take a display row and answer -1 (level, span, parent), 0 (sub-node count) or
// false for a row that is no node. Contracted rows go to the hidden-row store in a level of their
// own that no filter level restores.

// Makes real row ARow a node covering Span rows (expanded; any graphic in column 0 is replaced)
// and raises the node level of the rows it covers.
void AddNode(Integer ARow, Integer Span);
// Gives real row ARow a ctSummary graphic in column 0 and returns it.
TCellGraphic* AddSummary(Integer ARow);
// Expands the node at real row ARow, lowers the levels of its span and removes its graphic.
void RemoveNode(Integer ARow);
void RemoveAllNodes();
bool IsSummary(Integer ARow);
bool GetNodeState(Integer ARow);
void SetNodeState(Integer ARow, bool Contracted);
Integer GetNodeLevel(Integer ARow);
void SetNodeSpan(Integer ARow, Integer Span);
void UpdateNodeSpan(Integer ARow, Integer Delta);
void UpdateSubNodeCount(Integer ARow, Integer Delta);
void ExpandAll();
void ContractAll();
// With CellNode.ExpandOne every other expanded node is contracted first.
void ExpandNode(Integer ARow);
void ExpandNodeInt(Integer ARow);
void ContractNode(Integer ARow);
// The display row of the node covering display row ARow; a node row without a covering node
// answers itself; -1 for any other row.
Integer GetParentRow(Integer ARow);
void InsertNormalRow(Integer ARow);
void RemoveNormalRow(Integer ARow);
// Inserts a row inside the node covering real row ARow (Position 0: at ARow, 1: after it); the
// covering nodes grow by one row and are expanded.
void InsertChildRow(Integer ARow, Integer Position);
// Removes real row ARow from inside its node; the covering nodes shrink by one row.
void RemoveChildRow(Integer ARow);
// Tree line kind of display row ARow: 0 for a node row, 2 when the next row lies at the same or
// a deeper level, else 1.
Integer GetNodeSpanType(Integer ARow);
// Whether x position X hits the node glyph of display row ARow.
bool InNodeRect(Integer ARow, Integer X);
// A node glyph clicked with the left button: the before-events may refuse the change (Allow
// false), the after-events report a change made. ExpandNode and ContractNode fire none of them.
TNodeAllowEvent OnBeforeExpandNode;
TNodeClickEvent OnExpandNode;
TNodeAllowEvent OnBeforeContractNode;
TNodeClickEvent OnContractNode;

protected:
// The paint step of the tree lines in column 0 of the data rows: the line from a row to its
// node's line, the node lines passing down the rows, and the ends of the levels a row closes.
void PaintTreeLines(TGridCellPaint& P);
// The node steps of a left button press on cell (ACol, ARow) (the base cell) at (X, Y): a header
// node's glyph expands or contracts every node, a data node's glyph its own node, and a press
// elsewhere in the node column only clicks the cell. True when the press ends here.
bool NodePress(Integer ACol, Integer ARow, Integer X, Integer Y, TShiftState Shift, bool NodeRow);

public:
// ======== Grouping (core/Grouping.cpp) ========
// The grouping in force told by real columns, so that it can be laid on again over the grid made
// plain and read back whatever columns are hidden or moved since it was made: the grouped column
// as the grid ungrouped has it, and the real column its headers' texts stand in there (-1: none);
// each sub-group, oldest first, with its column and its headers' column as the grid grouped has
// them. Column is what GroupColumn and SubGroupColumns answer. Group.Column -1: not grouped.
struct TPlainGrouping {
    struct TLevel {
        Integer Column = -1;
        Integer RealColumn = -1;
        Integer TextRealColumn = -1;
        // The groups whose header was shown over rows all hidden (hidden after the grouping was
        // made), by the real row of the group's first row in the plain grid: laid on again, their
        // headers stay shown, where grouping anew hides a header with its rows. KeptGrouping's
        // record only.
        std::vector<Integer> HeadersShown;
    };
    TLevel Group;
    std::vector<TLevel> SubGroups;
    // What the rows grouping made (headers, summaries, sub-group headers) held: each one's own
    // text and look in every real column, known by the group it stands for (Place), not by where
    // it stood: grouped again over rows that sort otherwise, each goes back to its own group, and
    // one whose group is gone is left out. KeptGrouping's record only.
    struct TMadeCell {
        AnsiString Text, Look;
    };
    // A header by the plain real row of the first data row under it, a summary by that of the
    // last data row above it; Step tells apart the rows of one kind stacked over the same row (a
    // group's header and its first sub-group's header).
    struct TMadePlace {
        bool Summary = false;
        Integer Anchor = -1, Step = 0;
        auto operator<=>(const TMadePlace&) const = default;
    };
    struct TMadeRow {
        TMadePlace Place;
        std::vector<TMadeCell> Cells;
    };
    std::vector<TMadeRow> MadeRows;
    // The grouped column's own width, which it takes back at UnGroup (-1: the width it has when
    // the grouping is laid on). KeptGrouping's record only.
    Integer GroupColWidth = -1;
};
// The grouped column (-1: not grouped). Sub-groups never change it: their columns are kept
// apart, and ungrouping takes every sub-group away before the grouped column comes back.
Integer GroupColumn() const;
// -1: UnGroup; a column above 0: Group; anything else: nothing.
void SetGroupColumn(Integer ACol);
// Groups the data rows by display column ACol (1 .. ColCount - 1, not below FixedCols) into
// header nodes in one pass; the column is taken out and comes back with UnGroup.
virtual void Group(Integer ACol);
virtual void UnGroup();
// Groups the rows inside each group by a further column (only on a grouped grid).
virtual void SubGroup(Integer ACol);
virtual void SubUnGroup(Integer ACol);
// The columns of the sub-groups in force, oldest first.
std::vector<Integer> SubGroupColumns() const;
void GroupSum(Integer ACol);
void GroupAvg(Integer ACol);
void GroupMin(Integer ACol);
void GroupMax(Integer ACol);
void GroupCount(Integer ACol);
void GroupCustomCalc(Integer ACol);
// Writes one figure per expanded group into column ACol: Kind 1 sum, 2 average, 3 minimum,
// 4 maximum, 5 count of the group's rows, 6 OnGroupCalc; other kinds write nothing.
void GroupCalc(Integer ACol, Integer Kind);

protected:
// Hides display rows (ascending, inside the grid) in the node level, in one compaction pass.
void HideNodeRows(const std::vector<Integer>& Displ);
// Opens empty rows at the final display positions Pos (ascending) in one pass, with every
// per-row table, the current cell and the listeners told once.
void InsertRowsAt(const std::vector<Integer>& Pos);
// The same with the real index each new row takes (ascending; hidden rows before a new row stay
// before it only where RealPos puts them there).
void InsertRowsAt(const std::vector<Integer>& Pos, const std::vector<Integer>& RealPos);
// Removes the display rows Displ (ascending, distinct) with their records in one pass, with
// every per-row table and the current cell following.
void RemoveRowsAt(const std::vector<Integer>& Displ);

private:
// InsertChildRow; AboveNode: at a node row (Position 0) the new row opens above it, in the node
// around it, and the node row keeps its texts.
void OpenChildRow(Integer ARow, Integer Position, bool AboveNode);
// The node graphic of display row R (nullptr for a row that is no node).
TCellGraphic* NodeGraphic(Integer R);
// End (exclusive) of the rows a node at display row R covers.
Integer NodeEnd(Integer R, TCellGraphic* G);
// Adds Delta to the node level of the rows a span of Span rows from display row R covers (hidden
// rows among them included).
void AddNodeLevels(Integer R, Integer Span, Integer Delta);
void DropNode(Integer R);
// The record of column 0 in real row ARealRow for a node, made when the cell has none (its
// image kept in NodeRecords); FreeNodeRecord frees such a record once it holds nothing more
// than when it was made (no level, no graphic, no look the program gave it since).
TCellProperties* NodeRecord(Integer ARealRow);
void FreeNodeRecord(Integer ARealRow);
// A node's record handed out by GetCellProperties is the caller's from then on: never freed.
void RecordHandedOut(Integer ACol, Integer ARow) override;
// The node graphic of real row ARealRow, shown or hidden (nullptr for a row that is no node).
TCellGraphic* RealNodeGraphic(Integer ARealRow);
// The nodes around rows about to open or go, by their real rows (ascending; a place where rows
// open is the real row they open before, or the row count for the end): the nodes covering the
// row above the first of them and the one at it, and the nodes starting among them.
std::vector<std::pair<Integer, TCellGraphic*>> NodesAround(const std::vector<Integer>& Real);
// Rows opening at the real places At (as NodesAround takes them): every node covering the row
// before a place and the row at it grows by the rows opened there. Returns, per place, the node
// level the rows opened there take; NodesOpened gives it to them once they are in (at display
// rows Displ, one per place).
std::vector<Integer> NodesOpening(const std::vector<Integer>& At);
void NodesOpened(const std::vector<Integer>& Levels, const std::vector<Integer>& Displ);
// Real rows Gone (ascending) about to be removed: every node covering one of them below its own
// row shrinks by those it loses; a node whose own row goes is gone with it, and the rows it
// covered that stay lose its level.
void NodesRemoving(const std::vector<Integer>& Gone);
// The footer after a node changed, unless a bulk operation recalculates it once at its end.
void NodeFooter();
void ApplyRowColors(Integer ARow, TColor Color, TColor ColorTo, TColor TextColor);
void ApplyCellColors(Integer ACol, Integer ARow, TColor Color, TColor ColorTo, TColor TextColor);
void ResetRowColors(Integer ARow, TColor Color, TColor ColorTo);
// A header or summary row made by grouping, merged from real column RC (the one holding its text)
// to the last column (hidden columns among them and after them included, so the row stays whole
// when they are shown), its merged cell coloured; and the block of such a row taken apart again.
void MergeGroupRow(Integer RC, Integer ARow, TColor Color, TColor ColorTo, TColor TextColor);
void SplitGroupRow(Integer ARow);
// The four grouping operations without the program's listener: each is made whole or taken back
// by the public operation around it.
// Laid: a grouping laid on again (GroupAfterReading), its header texts in the real column it had
// and answering for the column it did.
void GroupRowsBy(Integer ACol, bool MoveRow = true, const TPlainGrouping::TLevel* Laid = nullptr);
// Group on a grid not grouped; with HiddenToo hidden data rows are rows to group as well.
void GroupPlain(Integer ACol, bool HiddenToo, const TPlainGrouping::TLevel* Laid = nullptr);
void UnGroupRows();
void SubGroupAt(Integer ACol, const TPlainGrouping::TLevel* Laid);
void SubGroupRows(Integer ACol, bool MoveRow = true, const TPlainGrouping::TLevel* Laid = nullptr);
// After the shown rows were sorted for grouping by real column RC: each hidden data row (real
// rows First .. End - 1) the sort's runs hold goes right after the last shown row of its run
// holding its value, and one whose value no shown row there holds where the sort puts that value
// among them, with the others of its value, so that every value makes one group of its run,
// hidden rows in it. A run a merged block of more than one row reaches keeps its hidden rows
// where they stand: the block keeps its rows.
void HiddenRowsToTheirValues(Integer RC, Integer First, Integer End);
// The runs of real rows (first, end) among First .. End - 1 a sort for grouping ordered: every
// data row, or with the program's nodes the rows of each innermost expanded node.
std::vector<std::pair<Integer, Integer>> SortedRuns(Integer First, Integer End);
// The places of the hidden rows of one run (Target, by hidden entry); true when one moves.
bool HiddenRowsOfRun(Integer RC, Integer First, Integer End, std::vector<Integer>& Target);
// The current row a grouping call ends on, moved to before anything changes: the program's
// handlers (row and cell changing, cell selection) have their say while a cancel still leaves
// the grid as it was. False when they kept the row where it was. Once the grid changed, the
// row is set again (the same index) without asking them twice.
bool MoveRowBeforeGrouping(Integer Target);
void SetRowAfterGrouping(Integer Target);
void SubUnGroupRows(size_t Index);

public:
// Before a file or stream is read into the grid: a grouped grid is ungrouped first (its rows and
// columns back as they were), so that what is read lands in the grid's own rows and columns and
// no grouping state is left over rows the reading replaced. Nothing happens when not grouped.
void UnGroupBeforeReading();
// The grouping in force, by real columns (see TPlainGrouping): its layout only, what any read
// into the grid lays on again over what it read.
TPlainGrouping PlainGrouping();
// The layout with the grid's own record of the rows grouping made (which headers stand shown
// over rows all hidden, what the program wrote into them): a store of the grid's own (the
// workbook's sheets) lays it on again over the rows it kept, which come back as they were left.
// No stream carries it: the result of reading a stream depends on the stream alone.
TPlainGrouping KeptGrouping();
// After a read into the plain grid: the grouping PlainGrouping told before it is laid on again
// over every real row the read put back, each level by its own real column with its headers'
// texts in their own real column, and GroupColumn and SubGroupColumns answer as before.
void GroupAfterReading(const TPlainGrouping& P);
// Whole rows emptied while grouped (display rows ARow1 to ARow2, with HiddenToo the hidden rows
// among and around them as well): the rows' kept texts of the grouped column and of the
// sub-grouped columns are emptied with them, so that neither UnGroup nor SubUnGroup brings them
// back.
void ClearKeptCells(Integer ARow1, Integer ARow2, bool HiddenToo);
// The user emptied a cell (real column, real row): a value a sub-group took out of it is no longer
// the row's own.
void UserEmptiedCell(Integer RC, Integer ARealRow);
// Whether the cell of real column RC in real row ARealRow keeps a text written there: true for
// the user's rows, and for a row grouping made only in the column holding its header's text.
bool GroupRowTakesText(Integer RC, Integer ARealRow);
// The real column display column ACol of a grouped grid will be once the grid is ungrouped.
Integer RealColAfterUnGroup(Integer ACol);
// The grouped column's place among the real columns (how many stand before it; -1 when the grid
// is not grouped), taken before columns move or are exchanged, and kept after: the others move
// around it, so UnGroup puts it where the same moves would leave it on a grid never grouped.
Integer GroupColPlace();
void KeepGroupColPlace(Integer Place);

private:
// The own text of real column RC in real row ARealRow, hidden or shown (never a merged block's
// base cell), read and written.
AnsiString OwnCell(Integer RC, Integer ARealRow);
void SetOwnCell(Integer RC, Integer ARealRow, const AnsiString& Value);
// The grouped column's records of the data rows: taken out of real column RC at Group (plain
// cells only, a block keeps its own and a copy of the cell's look is kept), put back into it at
// UnGroup by row key; a cell that holds a record by then (a block laid over it) takes the kept
// look on that record. A record whose row is gone is freed.
void KeepGroupRecords(Integer RC);
void PutGroupRecordsBack(Integer RC);
void DropGroupRecords();
// Puts a kept record (Take: the record itself, else a copy of its look) into real cell (RC,
// ARealRow), shown or hidden; a record the cell holds already takes the look instead. Returns
// whether Kept was taken in.
bool PutCellLook(Integer RC, Integer ARealRow, TCellProperties* Kept, bool Take);
// The key of real row ARealRow, and whether that row is one grouping made (a group header or
// summary, or a row of a sub-group).
Integer GroupRowKey(Integer ARealRow);
bool GroupMadeRow(Integer ARealRow);
// The own text and look of real row ARealRow in every real column, and their putting back into
// the rows grouping made (see TPlainGrouping::MadeRows).
std::vector<TPlainGrouping::TMadeCell> MadeRowCells(Integer ARealRow);
// Each row grouping made, by real row, with its place; PlainOf gives a data row's plain real row.
std::vector<std::pair<Integer, TPlainGrouping::TMadePlace>>
MadeRowPlaces(const std::function<Integer(Integer)>& PlainOf);
void PutMadeRows(const TPlainGrouping& P, const std::function<Integer(Integer)>& PlainOf);
// The kept value of the grouped column changed in real row ARealRow (undo or redo while grouped):
// when every data row of its group now holds one value, its header shows that value (a header
// whose text was changed since stays as it is).
void HeaderFollowsKept(Integer ARealRow);
// The header of Group's over real row ARealRow (a summary for a row past one); -1: none.
Integer GroupHeadOf(Integer ARealRow);
// Whether real row ARealRow is a header Group made for Value, its text still that value.
bool HeaderOfValue(Integer ARealRow, const AnsiString& Value);
// A data row's value of the grouped column or of a sub-grouped one changed while grouped (undo,
// redo): the row goes right after the header of its value, inside the sub-headers of its values
// of the sub-grouped columns there. Its own group's header first when it is of that value, then
// the first shown header of the value whose text is still that value where more of those
// sub-headers are found, as far as they are found. The row stays where it is when it stands there
// already; when it is hidden, carries a node, stands under one the program put on a data row or
// lies in a block merged over several rows; when no header of its value is found, or a header on
// the way is hidden or contracted; and, moving up, when a hidden row grouping made stands between
// the header and the first shown row after it (where the row would land). A move never shows nor
// hides a row, nor opens or closes a node. Returns the row's real row then.
Integer RowJoinsItsGroup(Integer ARealRow);
// The header of the group of real row ARealRow, a shown data row undo and redo may place
// (RowJoinsItsGroup); -1: none, the row stays where it is.
Integer PlaceableHead(Integer ARealRow);
// Real row ARealRow's value of the grouped column: the one kept for it, or for a row added while
// grouped that of its group (header Head).
AnsiString KeptOrGroupValue(Integer ARealRow, Integer Head);
// Real row ARealRow's values of the sub-grouped columns (a value a sub-group keeps for the row
// where it emptied the cell), oldest sub-group first.
std::vector<AnsiString> SubGroupOwnValues(Integer ARealRow);
// Where a row of group header Head with value Value of the grouped column and values Own of the
// sub-grouped columns goes (RowJoinsItsGroup): the header, then the sub-headers as far as they
// are found (real rows); empty: it stays where it is.
std::vector<Integer> PlaceOfRow(Integer Head, const AnsiString& Value, const std::vector<AnsiString>& Own);
// 0 for a group's header or summary, Index + 1 for a row sub-group Index made, -1 for a data row.
Integer GroupDepth(Integer ARealRow);
// The first shown header of sub-group Index (of FNodes.SubGroups) with text Own, still showing
// it, among the rows of header Head (real rows up to the next row grouping made at Head's depth
// or above); -1: none.
Integer SubHeaderIn(size_t Index, Integer Head, const AnsiString& Own);
void UndoWroteCell(Integer ColKey, Integer ARealRow) override;
// Whether display rows ARow1 and ARow2 are data rows of one group (or the grid is not grouped):
// no row grouping made lies between them or on them, hidden ones included.
bool RowsOfOneGroup(Integer ARow1, Integer ARow2);
// Shows the rows Group hid with a group whose rows were all hidden, once a row of it is shown.
void ShowRowsOfShownGroups();
// Rows made footers while grouped leave the nodes grouping made over them (a contracted one's
// rows are shown); rows that are footers no more (OldFooters the count before) join those nodes
// again.
void FootersLeaveGroups();
void FootersJoinGroups(Integer OldFooters);
// Adds Delta to the node level of real rows First..End-1, hidden ones too.
void AddRealNodeLevels(Integer First, Integer End, Integer Delta);
// Tells the changed-cells listener of a grouping change before it begins (a cancel from it then
// leaves the grid as it was); a grouping call the listener makes while told is not told again.
void TellBeforeGrouping(const TRect& R);
// The text a cell of the row with key RowKey shows for its own value Own of the column with key
// ColKey, written by undo or redo while a sub-group of the column may keep the row's value.
AnsiString SubGroupOwnWritten(Integer ColKey, Integer RowKey, const AnsiString& Own);

public:
bool KeptCell(Integer ColKey, Integer ARealRow, AnsiString& Value, bool Write) override;
bool WriteKeptValue(Integer ColKey, Integer ARealRow, const AnsiString& Text) override;
AnsiString UndoOwnText(Integer ColKey, Integer ARealRow, const AnsiString& Shown) override;
AnsiString UndoShownText(Integer ColKey, Integer ARealRow, const AnsiString& Own) override;
TUndoStandIn* UndoStandIn(Integer ColKey, Integer RowKey) override;

public:
