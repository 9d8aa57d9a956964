#pragma once

// The per-row tables of the string grid, kept by one owner: the hidden-row store, the disjunct
// row marks, the modified flags and the sort's cross-reference. Every structural row edit (insert,
// remove, move, exchange, hide, unhide) reaches all of them through one call here, ranges in one
// pass, so that no caller keeps them in step by hand. A table added later (node levels, check
// states) is added here and to each of these calls. The column side goes through here too: a real
// column moved, exchanged or emptied takes the hidden rows' cells, the undo keys and every
// registered table (the selected cells) along in one call.
//
// Index spaces: the modified flags are kept by display row; the disjunct marks by real row when
// they persist over hiding (MarksReal), else by display row; the cross-reference and the hidden
// rows by real row. A hidden row takes its display-indexed marks along and brings them back
// when it is shown again.

#include "RudUvud/core/GridIndex.h"
#include "platform/forms/Grids.h"
#include "platform/rtl/IndexIterator.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <type_traits>
#include <unordered_map>
#include <vector>

// A tiered array that copies, item by item: the row tables are copied whole while a change
// that may be taken back runs.
template <class T> class TCopiedTiers : public TTieredArray<T> {
public:
    TCopiedTiers() = default;
    TCopiedTiers(const TCopiedTiers& Other) : TTieredArray<T>() { CopyFrom(Other); }
    TCopiedTiers(TCopiedTiers&&) = default;
    TCopiedTiers& operator=(const TCopiedTiers& Other)
    {
        if (this != &Other)
            CopyFrom(Other);
        return *this;
    }
    TCopiedTiers& operator=(TCopiedTiers&&) = default;

private:
    void CopyFrom(const TCopiedTiers& Other)
    {
        this->Resize(0);
        this->Resize(Other.Count());
        for (Integer I = 0; I < Other.Count(); ++I)
            (*this)[I] = Other[I];
    }
};

// The flags of a disjunct selection by index with their count, and the order in which indexes
// were selected. Membership, selecting and unselecting cost O(1); opening or closing one index
// (a row hidden, shown, inserted or removed) shifts the flags behind it at a cost that does not
// grow with the number selected (each flag is the selection's sequence number, kept in a tiered
// array). The selection order is worked out once after a change and then read in O(1).
class TSelectionList {
public:
    bool Get(Integer Index) const { return Index >= 0 && Index < Size() && FSeq[Index] != 0; }
    // Returns whether the flag changed.
    bool Set(Integer Index, bool Value);
    void Grow(Integer Count);
    Integer Size() const { return FSeq.Count(); }
    Integer Count() const { return FCount; }
    // Set flags among the first Limit indexes.
    Integer CountBelow(Integer Limit) const;
    // Selected indexes in the order they were selected.
    const std::vector<Integer>& Order() const;
    // The K-th index selected, -1 beyond the count.
    Integer At(Integer K) const;
    // The indexes whose flags are set (ascending), then all flags cleared.
    std::vector<Integer> Clear();
    // Moves every set flag to Map(index) (dropped when below 0), keeping the selection order.
    template <class F> void Remap(F Map)
    {
        if (FCount == 0)
            return;
        std::vector<std::pair<Integer, std::uint32_t>> Was;
        Was.reserve(static_cast<size_t>(FCount));
        for (Integer I = 0; I < Size(); ++I)
            if (FSeq[I] != 0)
                Was.emplace_back(I, FSeq[I]);
        const Integer Old = Size();
        FSeq = {};
        FSeq.Resize(Old);
        FCount = 0;
        for (const auto& [I, Seq] : Was) {
            const Integer N = Map(I);
            if (N < 0)
                continue;
            Grow(N + 1);
            if (FSeq[N] == 0)
                ++FCount;
            FSeq[N] = Seq;
        }
        FOrderStale = true;
    }
    // The indexes Gone (ascending, distinct) leave; those behind move up.
    void Close(const std::vector<Integer>& Gone);
    // Unset indexes open at the final places Pos (ascending); those behind move down.
    void Open(const std::vector<Integer>& Pos);
    // The flag at From moves to To, those between shifting.
    void Move(Integer From, Integer To);
    // The flag at Index(From[I]) moves to Index(I), for I below From's size (From a permutation),
    // keeping the selection order.
    template <class F> void Permute(const std::vector<Integer>& From, F Index)
    {
        if (FCount == 0)
            return;
        std::vector<std::uint32_t> Seq(From.size());
        for (size_t I = 0; I < From.size(); ++I) {
            const Integer J = Index(From[I]);
            Seq[I] = J < Size() ? FSeq[J] : 0;
        }
        for (size_t I = 0; I < From.size(); ++I) {
            const Integer J = Index(static_cast<Integer>(I));
            if (Seq[I] != 0)
                Grow(J + 1);
            if (J < Size())
                FSeq[J] = Seq[I];
        }
        FOrderStale = true;
    }

private:
    TCopiedTiers<std::uint32_t> FSeq; // 0: not selected; else the selection's sequence number
    Integer FCount = 0;
    std::uint32_t FNextSeq = 0;
    mutable std::vector<Integer> FOrder;
    mutable bool FOrderStale = false;
};

// A listener of the row-structure service, registered with TGridRowTables: told once before
// every structural change of rows or columns begins (the editor host ends an open edit there),
// and, when it keeps entries by real row or real column (the disjunct cells), of every change of
// their numbers, so that its entries stay with their rows and columns. Undo needs no telling: it
// keeps row and column keys, which the service resolves.
class TRealRowTable {
public:
    virtual ~TRealRowTable() = default;
    // A structural change of rows or columns is about to begin; nothing has moved yet.
    virtual void StructureChanging() {}
    // Every real row I is now row Map(I); Map gives -1 for a removed row. Rows opened have no
    // entries yet.
    virtual void RealRowsMapped(const std::function<Integer(Integer)>& Map) = 0;
    // Two real rows exchanged places (one step of a sort): cheap when neither has entries.
    virtual void RealRowsExchanged(Integer A, Integer B) = 0;
    // Every real column I is now real column Map(I) (-1: removed); columns opened have no entries.
    virtual void ColumnsMapped(const std::function<Integer(Integer)>& Map) { (void)Map; }
};

// The cells of a disjunct cell selection in the order they were added, each once, kept by real
// row and real column so that they stay on their cells through hiding, sorting, moving,
// inserting and removing rows and columns. The interface takes and gives display cells (the maps
// set convert them; a hidden cell's row or column is given as -1). Membership, adding, removing
// and counting cost O(1) on average.
class TSelectedCellList : public TRealRowTable {
public:
    bool Contains(TDisplCell ACell) const;
    // Returns whether the cell was added (false: it was there already).
    bool Add(TDisplCell ACell);
    void Remove(TDisplCell ACell);
    void Clear();
    Integer Count() const { return static_cast<Integer>(FPos.size()); }
    // The AIndex-th cell added; std::out_of_range beyond the count.
    TDisplCell At(Integer AIndex) const;
    void SetRowMap(std::function<Integer(Integer)> ToReal, std::function<Integer(Integer)> ToShown)
    {
        FToReal = std::move(ToReal);
        FToShown = std::move(ToShown);
    }
    void SetColMap(std::function<Integer(Integer)> ToReal, std::function<Integer(Integer)> ToShown)
    {
        FColToReal = std::move(ToReal);
        FColToShown = std::move(ToShown);
    }
    // The real rows of the cells selected in real column RealCol, in the order added.
    std::vector<TRealRow> RealRowsIn(TRealCol RealCol) const;
    // Adds the cell of a real column and a real row.
    void AddReal(TRealCol RealCol, TRealRow RealRow);

    void RealRowsMapped(const std::function<Integer(Integer)>& Map) override;
    void RealRowsExchanged(Integer A, Integer B) override;
    void ColumnsMapped(const std::function<Integer(Integer)>& Map) override;

private:
    static std::uint64_t Key(Integer ACol, Integer ARealRow)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ARealRow)) << 32) |
               static_cast<std::uint32_t>(ACol);
    }
    static Integer RowOf(std::uint64_t K) { return static_cast<Integer>(K >> 32); }
    Integer Real(Integer ARow) const { return FToReal ? FToReal(ARow) : ARow; }
    Integer RealCol(Integer ACol) const { return FColToReal ? FColToReal(ACol) : ACol; }
    void Compact() const;
    void Rebuild(const std::vector<std::uint64_t>& Keys);
    static constexpr std::uint64_t Dropped = ~std::uint64_t{0};
    mutable std::vector<std::uint64_t> FOrder; // keys in the order added; Dropped for a removed one
    mutable std::unordered_map<std::uint64_t, size_t> FPos; // key -> place in FOrder
    mutable size_t FDropped = 0;
    std::unordered_map<Integer, Integer> FRowCells; // real row -> cells selected in it
    std::function<Integer(Integer)> FToReal, FToShown, FColToReal, FColToShown;
};

// A listener that runs one call before every structural change (the grid's editor host).
class TStructureHook : public TRealRowTable {
public:
    void SetAction(std::function<void()> OnChanging) { FOnChanging = std::move(OnChanging); }
    void StructureChanging() override
    {
        if (FOnChanging)
            FOnChanging();
    }
    void RealRowsMapped(const std::function<Integer(Integer)>&) override {}
    void RealRowsExchanged(Integer, Integer) override {}

private:
    std::function<void()> FOnChanging;
};

// The hide level of rows hidden one by one or by range (HideRow, HideRows): apart from the
// levels filters and row lists open (0 on) and from contracted nodes (-1), so that taking a
// filter away never shows them.
constexpr Integer HandHideLevel = -2;
// The hide level of rows hidden by contracted nodes: below every level a filter pushes.
constexpr Integer NodeHideLevel = -1;

// One hidden row: its cells (texts and object slots of every real column, moved out of the
// grid), its height, its real row index, the hide level it belongs to and the marks it carries
// while hidden.
struct TGridItem {
    Integer Idx = 0;
    Integer Height = 0;
    Integer Level = 0;
    std::vector<TGridCell> Items;
    bool Modified = false; // its modified flag (kept by display row while shown)
    bool Marked = false;   // its disjunct mark, when marks are kept by display row
};

// The index of item I after the item at From moved to To and those between shifted.
Integer MovedIndex(Integer I, Integer From, Integer To);

// Moves the item at From to To, those between shifting; out-of-range indexes change nothing.
template <class V> void MoveItem(V& Items, Integer From, Integer To)
{
    const Integer N = static_cast<Integer>(Items.size());
    if (From == To || From < 0 || To < 0 || From >= N || To >= N)
        return;
    if (From < To)
        std::rotate(Items.begin() + From, Items.begin() + From + 1, Items.begin() + To + 1);
    else
        std::rotate(Items.begin() + To, Items.begin() + From, Items.begin() + From + 1);
}

// A row or column cut at the grid's end by a smaller count, kept until a larger count brings it
// back: its undo key (-1: none), its height or width, and its cells that hold something, each by
// the key of its column (a cut row) or of its real row (a cut column), so that the cells find
// their columns and rows again whatever moved, was inserted or removed meanwhile.
struct TCutLine {
    Integer Key = -1;
    Integer Size = 0;
    // The hidden rows (columns) before it when it was cut: it comes back after as many.
    Integer HiddenBefore = 0;
    // The key of the first row (column) after it that stayed (hidden then), -1 when none. Shown by
    // the time the line comes back, that row (column) has it before itself again.
    Integer NextKey = -1;
    std::vector<std::pair<Integer, TGridCell>> Cells;
    // A merged block this line was the first of its lines to be cut from, while lines of it after
    // this one stayed (the block based in the line, or based before it): the lines that stayed
    // after it are plain meanwhile (their cells leave the block), and the block is merged again
    // over its lines by their keys when the line comes back. Across is the key of the base's
    // column (of a row) or row (of a column), Span the block's extent that way, Own the columns
    // (rows) it covered that way when cut; Keys are all of the block's lines along the cut, from
    // its base on.
    struct TBlock {
        Integer Across = -1, Span = 0, Own = 0;
        std::vector<Integer> Keys;
    };
    std::vector<TBlock> Blocks;
};

// The hidden rows, ordered by real index, in blocks of a few hundred. One row goes in or out at a
// cost that does not grow with the number of rows hidden, and so does shifting the real indexes
// of every entry from some place on (rows inserted or removed among shown ones): each block keeps
// a shift still owed to its entries, paid when the block is next read through an item reference.
// IdxAt and LowerBound read the indexes without paying it.
class THiddenRows {
public:
    static constexpr size_t BlockSize = 256;

    Integer Count() const { return FCount; }
    size_t size() const { return static_cast<size_t>(FCount); }
    bool empty() const { return FCount == 0; }
    TGridItem& operator[](Integer I) { return Item(I); }
    const TGridItem& operator[](Integer I) const { return Item(I); }
    TGridItem& front() { return Item(0); }
    const TGridItem& front() const { return Item(0); }
    // The real index of entry I, shift included.
    Integer IdxAt(Integer I) const
    {
        const size_t B = BlockOf(I);
        return FBlocks[B].Items[static_cast<size_t>(I - FStart[B])].Idx + FBlocks[B].Shift;
    }
    // Entries whose real index is below Row.
    Integer LowerBound(Integer Row) const;
    // Every entry from place I on moves Delta real rows.
    void ShiftFrom(Integer I, Integer Delta);
    void Insert(Integer I, TGridItem Value);
    TGridItem Erase(Integer I);
    // Entries First .. Last - 1 leave.
    void EraseRange(Integer First, Integer Last);
    void push_back(TGridItem Value) { Insert(FCount, std::move(Value)); }
    // The store becomes Entries (ordered by real index), moved in block by block.
    void Assign(std::vector<TGridItem>&& Entries);
    void clear()
    {
        FBlocks.clear();
        FStart.clear();
        FCount = 0;
    }

    // The store as a container, for the standard algorithms.
    template <bool Const> using Iter = TIndexIterator<THiddenRows, TGridItem, Const>;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, FCount); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, FCount); }

private:
    struct Block {
        std::vector<TGridItem> Items;
        Integer Shift = 0; // owed to every item's Idx
    };
    size_t BlockOf(Integer I) const
    {
        return static_cast<size_t>(std::upper_bound(FStart.begin(), FStart.end(), I) - FStart.begin()) - 1;
    }
    static void Settle(Block& B)
    {
        if (B.Shift == 0)
            return;
        for (TGridItem& E : B.Items)
            E.Idx += B.Shift;
        B.Shift = 0;
    }
    TGridItem& Item(Integer I) const
    {
        const size_t B = BlockOf(I);
        Settle(FBlocks[B]);
        return FBlocks[B].Items[static_cast<size_t>(I - FStart[B])];
    }
    void Restart(size_t From);
    mutable std::vector<Block> FBlocks;
    std::vector<Integer> FStart; // place of each block's first entry
    Integer FCount = 0;
};

class TGridRowTables {
public:
    // Read-only views: every change goes through the named operations below.
    const THiddenRows& Hidden() const { return FHiddenRowStore; }
    Integer HiddenCount() const { return static_cast<Integer>(FHiddenRowStore.size()); }
    // The hide levels opened by filters and row lists (0 on): the next one to open.
    Integer HideLevel() const { return FHideLevel; }
    void LevelOpened() { ++FHideLevel; }
    void LevelClosed()
    {
        if (FHideLevel > 0)
            --FHideLevel;
    }
    const TSelectionList& Marks() const { return FMarks; }
    // Sets or clears the disjunct mark of a row: by its real row when the marks are kept by real
    // row, by its display row when they are kept by display row; returns whether it changed.
    bool SetMark(TRealRow R, bool Value) { return FMarks.Set(R.Value(), Value); }
    bool SetMark(TDisplRow D, bool Value) { return FMarks.Set(D.Value(), Value); }
    const TSelectionList& Modified() const { return FModified; }
    // Sets or clears the modified flag of display row I.
    void SetModified(TDisplRow I, bool Value) { FModified.Set(I.Value(), Value); }
    // Clears every modified flag.
    void ClearModified() { FModified.Clear(); }
    // Entry i: the unsorted index of the row now at real row i; empty when there is no order.
    const std::vector<Integer>& XRef() const
    {
        CompactXRef();
        return FXRef;
    }
    // The present order of the Total real rows becomes the first order, and every cell of a column
    // sorted alone belongs to the row it stands in.
    void ResetOrder(Integer Total);
    // A sort of one column's cells leaves the rows, and so the first order, where they are; the
    // cells it moved are kept apart. For each column so sorted (by its key): the key of each row
    // holding a cell that is not its own -> the key of the row the cell belongs to. Keys follow
    // their rows through every structural edit, so this needs no telling of them.
    using TCellHomes = std::map<Integer, std::unordered_map<Integer, Integer>>;
    const TCellHomes& CellHomes() const { return FCellHomes; }
    // The cells of column ColKey in the rows RowA and RowB (keys) exchanged.
    void CellsExchanged(Integer ColKey, Integer RowA, Integer RowB);
    // The real row of the row whose unsorted index is AIndex, -1 when there is none. O(1): the
    // inverse of the cross-reference is made again once after the list changed, found out by
    // the entry it points at no longer pointing back.
    Integer RealOfUnsorted(Integer AIndex) const;

    // Hidden rows before a real row (the position of its entry in the store).
    Integer HiddenBelow(TRealRow RealRow) const { return HiddenBefore(RealRow.Value()); }
    // The hidden entry of a real row, or null.
    const TGridItem* HiddenEntry(TRealRow RealRow) const;
    // The cell of real column Col of the hidden real row RealRow, for its contents to be read or
    // written; null when the row is shown or the entry holds no such column (Grow: the entry is
    // widened to hold it, for a column never stored).
    TGridCell* HiddenCell(TRealRow RealRow, TRealCol Col, bool Grow = false);
    // Empties the texts of every hidden row's cells.
    void ClearHiddenTexts();

    // Count rows inserted at display row D (real row RealAt) into a grid of OldTotal rows.
    void Inserted(TDisplRow D, TRealRow RealAt, Integer Count, Integer OldTotal, bool MarksReal);
    // Rows opened at once at the final display rows Pos, whose final real rows are RealPos (both
    // ascending), in a grid of OldTotal rows: every table in one pass.
    void InsertedAt(TDisplRowList Pos, TRealRowList RealPos, Integer OldTotal, bool MarksReal);
    // Count display rows removed at D; RealGone: their real rows (ascending); OldTotal: rows
    // before. Hidden rows keep their places and move up past the removed ones.
    void Removed(TDisplRow D, Integer Count, TRealRowList RealGone, Integer OldTotal, bool MarksReal);
    // The display rows Displ (ascending, distinct; real rows RealGone) removed at once.
    void RemovedAt(TDisplRowList Displ, TRealRowList RealGone, Integer OldTotal, bool MarksReal);
    // The row at display row From (real RealFrom) moved to To (real RealTo).
    void Moved(TDisplRow From, TDisplRow To, TRealRow RealFrom, TRealRow RealTo, bool MarksReal);
    // Two shown rows exchanged (their disjunct marks too when WithMarks).
    void Exchanged(TDisplRow A, TDisplRow B, TRealRow RealA, TRealRow RealB, bool MarksReal,
                   bool WithMarks = true);
    // The shown rows at display rows First + I were put in a new order at once: display row
    // First + I now holds the row that was at First + From[I] (From a permutation). Real: the
    // real rows of those display rows (ascending), or empty when they are the display rows
    // themselves (no row hidden). Everything kept by row follows its row, as with Exchanged.
    void Permuted(TDisplRow First, const std::vector<Integer>& Real, const std::vector<Integer>& From,
                  bool MarksReal, bool WithMarks);
    // The display rows Displ (ascending) left the grid as Entries (their real indexes set): each
    // takes its display-indexed marks along; the marks below move up; the entries join the store.
    void Hid(TDisplRowList Displ, std::vector<TGridItem>&& Entries, bool MarksReal);
    // Entries taken out of the store come back at the display rows Pos (ascending): the marks
    // they carried return there and the marks below move down.
    void Showing(TDisplRowList Pos, const std::vector<TGridItem>& Entries, bool MarksReal);
    // A key that finds real row RealRow again after any structural edit (undo items keep it).
    // Keys are handed out from the first request on; Total: the grid's real row count.
    Integer RowKey(TRealRow RealRow, Integer Total);
    // The real row of a key, -1 when that row was removed.
    Integer RowOfKey(Integer Key, Integer Total);
    // Real row RealRow, opened again by redo, takes back the key of the row undo removed there (a
    // key no row holds now), so that the step's changes find it.
    void RestoreKey(TRealRow RealRow, Integer Key, Integer Total);
    // The grid's real row count changed at its end without its rows being told (rows appended
    // there get new keys, the keys of rows gone past it are retired).
    void Resized(Integer Total);
    // SetRowCount changed the real row count at the end from OldTotal to Total: besides the keys,
    // the rows appended take the next places in the first order, and the rows gone past the end
    // leave theirs, as removed rows do, so that the order kept for QUnSort stays whole.
    void CountChanged(Integer OldTotal, Integer Total);
    // The shown rows at the real rows Cut (ascending) of a grid of OldTotal rows are cut at its
    // end by a smaller count: the rows kept, shown and hidden, close up in their order, and the
    // cut ones follow them past the end, in order, so that what is kept by real row for them
    // stays theirs when a larger count brings them back there. Returns their keys, in order
    // (-1 for none yet), which no row holds meanwhile.
    std::vector<Integer> CutAtEnd(TRealRowList Cut, Integer OldTotal, bool MarksReal);
    // Rows cut before came back at the end of the grid (after every hidden row, Back of them,
    // the display rows Shown .. Shown + Back - 1): each goes back among the hidden rows after
    // as many as were before it when it was cut (Before, in order; no fewer than the hidden rows
    // before the shown row above it), and everything kept by real row follows.
    void BroughtBack(Integer Shown, const std::vector<Integer>& Before, bool MarksReal);
    // The real rows (as they stand before BroughtBack) that the rows brought back will stand
    // right before, for those placed among the hidden rows (none for one that stays at the end).
    std::vector<Integer> BroughtBackBefore(Integer Shown, const std::vector<Integer>& Before) const;
    // The rows and columns a smaller count cut, the one cut last first: a larger count brings
    // them back in this order. Their keys belong to no row or column of the grid meanwhile.
    std::deque<TCutLine>& CutRows() { return FCutRows; }
    std::deque<TCutLine>& CutCols() { return FCutCols; }
    // Real rows renumbered at once: row I is now row NewIndex[I] (marks kept by real row, the
    // keys; the caller places the hidden entries).
    void Renumbered(const std::vector<Integer>& NewIndex, bool MarksReal);
    // The first order comes back around hidden rows: the Shown shown rows already stand in the
    // order of their places; each hidden row goes back to its own place (XRef) and the shown rows
    // fill the real rows between them in order. Everything kept by real row follows its row.
    void HiddenToFirstOrder(Integer Shown, bool MarksReal);
    // Each hidden row goes to the real row Target gives it (one entry per hidden row, in the
    // store's order; distinct, below Shown plus the hidden rows) and the Shown shown rows fill
    // the real rows between them in order. Everything kept by real row follows its row, the
    // first order too.
    void HiddenTo(const std::vector<Integer>& Target, Integer Shown, bool MarksReal);

    // A key that finds real column RealCol again after columns are moved, inserted or removed
    // (undo items keep it); the column's key is handed out on the first request.
    Integer ColKey(TRealCol RealCol);
    // The real column of a key, -1 when that column was removed.
    Integer ColOfKey(Integer Key);
    // The real column From moved to To, those between shifting: the hidden rows' cells, the
    // keys, which columns are hidden and every registered table follow.
    void RealColumnMoved(TRealCol From, TRealCol To);
    // Real column Col was emptied, to be removed or to serve as a new column: its key is retired,
    // what other tables keep of it goes, and the hidden rows' cells of it are emptied (FreeCell
    // frees what a cell holds besides its text).
    void RealColumnCleared(TRealCol Col, const std::function<void(TGridCell&)>& FreeCell = nullptr);
    // Real column Col is again the column that had Key (taken out for a while and put back).
    void RestoreColKey(TRealCol Col, Integer Key);
    // Real columns A and B exchanged their cells: the hidden rows' cells, the keys and every
    // registered table follow.
    void RealColumnsExchanged(TRealCol A, TRealCol B);
    // The grid was given back as a whole (undo or redo of a change of it as a whole): real row R is
    // again the row of RowKeys[R] and real column C the column of ColKeys[C] (-1: none yet), as
    // they were when the grid was written down, so that the changes recorded before and after
    // find their rows and columns. Keys not named are gone with their rows and columns.
    void RestoreAllKeys(const std::vector<Integer>& RowKeys, const std::vector<Integer>& ColKeys);

    // The disjunct column marks, by display column. A hidden column takes its mark along and
    // brings it back when it is shown again.
    const TSelectionList& ColMarks() const { return FColMarks; }
    // Sets or clears the mark of display column C; returns whether it changed.
    bool SetColMark(TDisplCol C, bool Value) { return FColMarks.Set(C.Value(), Value); }
    // Clears every column mark, those hidden columns carry too; returns the columns that were
    // marked.
    std::vector<Integer> ClearColMarks()
    {
        std::fill(FHiddenColMarked.begin(), FHiddenColMarked.end(), std::uint8_t{0});
        return FColMarks.Clear();
    }
    // The display column From moved to To, those between shifting: the column marks follow.
    void DisplayColumnMoved(TDisplCol From, TDisplCol To)
    {
        FColMarks.Remap([F = From.Value(), T = To.Value()](Integer I) { return MovedIndex(I, F, T); });
    }

    // ---- Hidden columns: which real columns are hidden (real columns 0 .. MaxHideCol - 1) and
    // the width each had when it was shown.
    static constexpr Integer MaxHideCol = 512;
    // Whether real column RealCol is hidden (false outside the table).
    bool ColHidden(TRealCol Col) const
    {
        const Integer RealCol = Col.Value();
        return RealCol >= 0 && RealCol < MaxHideCol && !FVisibleCols[static_cast<size_t>(RealCol)];
    }
    // The shown flag of real column RealCol; every column outside the table counts as shown.
    bool ColShown(TRealCol Col) const
    {
        const Integer RealCol = Col.Value();
        return RealCol < 0 || RealCol > MaxHideCol || FVisibleCols[static_cast<size_t>(RealCol)];
    }
    Integer HiddenColCount() const { return FHiddenColCount; }
    // The width real column RealCol had when it was last shown (or was given while hidden); 0
    // outside the table.
    Integer HiddenColWidth(TRealCol Col) const
    {
        const Integer RealCol = Col.Value();
        return RealCol >= 0 && RealCol <= MaxHideCol ? FHiddenColWidths[static_cast<size_t>(RealCol)] : 0;
    }
    // Keeps Width (clamped to 0 .. 32767) as the width of real column RealCol for when it is shown.
    void SetHiddenColWidth(TRealCol RealCol, Integer Width);
    // Real column RealCol, Width wide, is hidden (it must be shown); its column mark goes along.
    void ColumnHidden(TRealCol RealCol, Integer Width);
    // Real column RealCol, hidden, is shown again with its column mark; returns the width it had.
    Integer ColumnShown(TRealCol RealCol);
    // Sets the shown flag of one real column alone (the hidden count does not follow).
    void SetColShownFlag(TRealCol RealCol, bool Shown);
    // The real column of display column D, and the display column of real column R (hidden
    // columns before it left out); past the table every column is shown.
    TRealCol RealColOf(TDisplCol D) const;
    TDisplCol DisplColOf(TRealCol R) const;

    // How many structural changes have begun: one that runs a handler (a sort asking for
    // formats and comparisons) tells from it whether the handler changed the rows.
    std::uint64_t ChangeCount() const { return FChanges; }
    // Tells every listener that a structural change of rows or columns begins. Every structural
    // operation of the grid calls it first, before anything moves.
    void Changing()
    {
        ++FChanges;
        for (TRealRowTable* T : std::vector<TRealRowTable*>(FFollowers))
            T->StructureChanging();
    }

    // Listeners and tables kept by real row elsewhere: each follows every structural edit from
    // then on.
    void Register(TRealRowTable* T) { FFollowers.push_back(T); }
    void Unregister(TRealRowTable* T)
    {
        FFollowers.erase(std::remove(FFollowers.begin(), FFollowers.end(), T), FFollowers.end());
    }

    // Clears every disjunct mark, those hidden rows carry too; returns the marked indexes.
    std::vector<Integer> ClearMarks();
    // Takes the store's entries of real rows From .. To out, in order.
    std::vector<TGridItem> TakeHidden(TRealRow From, TRealRow To);
    // The same for the entries of one level only; the others stay.
    std::vector<TGridItem> TakeHiddenInLevel(TRealRow From, TRealRow To, Integer Level);
    // Takes the entries of one hide level out, in order.
    std::vector<TGridItem> TakeLevel(Integer Level);
    // Takes every entry out of the store, in order (the grid going away frees their records).
    std::vector<TGridItem> TakeAllHidden();

private:
    Integer HiddenBefore(Integer RealRow) const;
    // The hidden rows each row brought back by BroughtBack will stand after, in order.
    std::vector<Integer> HiddenBeforeBroughtBack(Integer Shown, const std::vector<Integer>& Before) const;
    Integer DisplColAt(Integer RealCol) const;
    // The store becomes Entries (ascending real index).
    void SetHidden(std::vector<TGridItem>&& Entries);
    // The row keys become Keys, in real row order.
    void AssignKeys(const std::vector<Integer>& Keys);
    THiddenRows FHiddenRowStore;
    Integer FHideLevel = 0;
    TSelectionList FMarks;
    TSelectionList FModified;
    // The unsorted indexes. A removed row leaves its index unused for a while: the indexes are
    // numbered 0 .. n - 1 again, in one pass, only when the order is next read (FXRefGaps), so
    // that rows removed from a sorted grid cost no pass over the rows that stay. New rows take
    // the indexes from FXRefEnd on (one past the highest given).
    mutable std::vector<Integer> FXRef;
    mutable Integer FXRefEnd = 0;
    mutable bool FXRefGaps = false;
    void CompactXRef() const;
    mutable std::vector<Integer> FXRefInverse;
    TCellHomes FCellHomes;
    // Key of each real row (empty until the first key is asked for), the next key to give, and
    // the real row of each key (rebuilt on demand after a change; -1 for a removed row). The keys
    // are kept in blocks, so that one row inserted, removed or moved costs the same at 10,000 and
    // at 100,000 rows.
    TCopiedTiers<Integer> FKeys;
    Integer FNextKey = 0;
    std::vector<Integer> FKeyRow;
    bool FKeyRowStale = true;
    std::deque<TCutLine> FCutRows, FCutCols;
    // Key of each real column (-1: none yet), the next key to give, and the real column of each
    // key (rebuilt on demand after a change).
    std::vector<Integer> FColKeys;
    Integer FNextColKey = 0;
    std::vector<Integer> FKeyCol;
    bool FKeyColStale = true;
    std::vector<TRealRowTable*> FFollowers;
    std::uint64_t FChanges = 0;
    TSelectionList FColMarks;
    // The hidden columns: shown flags and kept widths by real column, the number hidden, and the
    // column maps made from the flags (rebuilt on demand after a change).
    std::vector<std::uint8_t> FVisibleCols = std::vector<std::uint8_t>(MaxHideCol + 1, 1);
    std::vector<std::int16_t> FHiddenColWidths = std::vector<std::int16_t>(MaxHideCol + 1, 0);
    std::vector<std::uint8_t> FHiddenColMarked =
        std::vector<std::uint8_t>(MaxHideCol + 1, 0); // carried marks
    Integer FHiddenColCount = 0;
    mutable std::vector<Integer> FDisplToRealCol;
    mutable std::vector<Integer> FRealToDisplCol;
    mutable bool FColMapsStale = true;
    void RebuildColMaps() const;
    void Follow(const std::function<Integer(Integer)>& Map)
    {
        for (TRealRowTable* T : FFollowers)
            T->RealRowsMapped(Map);
    }
};
