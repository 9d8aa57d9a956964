// The per-row tables of the string grid and the structural row edits applied to all of them.

#include "RudUvud/core/RowTables.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>

// ---- TSelectionList ---------------------------------------------------------------------------------

void TSelectionList::Grow(Integer Count)
{
    // Only grows: a smaller Count leaves the list as it is, and indexes past the end read as
    // unset.
    if (Count > Size())
        FSeq.Resize(Count);
}

// Returns true only when the flag changes. A set flag holds a nonzero sequence number taken from
// FNextSeq, which rises with each Set(true), so Order() can list the set indexes in the order they
// were set; 0 means unset.
bool TSelectionList::Set(Integer Index, bool Value)
{
    if (Index < 0)
        return false;
    // Clearing an index past the end changes nothing, so the list is not grown for it.
    if (!Value && Index >= Size())
        return false;
    Grow(Index + 1);
    const bool Was = FSeq[Index] != 0;
    if (Was == Value)
        return false;
    if (Value) {
        // Order() is read before any number is rewritten, so the relative order survives: with
        // three flags set, they become 1, 2 and 3 and the new one takes 4.
        if (FNextSeq == std::numeric_limits<std::uint32_t>::max()) {
            // Renumber the selection order from 1 before the numbers run out.
            const std::vector<Integer> O = Order();
            for (size_t K = 0; K < O.size(); ++K)
                FSeq[O[K]] = static_cast<std::uint32_t>(K + 1);
            FNextSeq = static_cast<std::uint32_t>(O.size());
        }
        FSeq[Index] = ++FNextSeq;
        ++FCount;
        // While the cached order is current, the new flag is the latest set and belongs at its
        // end; once stale, Order() rebuilds it from the sequence numbers anyway.
        if (!FOrderStale)
            FOrder.push_back(Index);
    } else {
        FSeq[Index] = 0;
        --FCount;
        // The cleared index still stands in FOrder, so the cache is marked stale rather than
        // searched and edited.
        FOrderStale = true;
    }
    return true;
}

Integer TSelectionList::CountBelow(Integer Limit) const
{
    // When Limit reaches the end of the list, every set flag lies below it and the kept count
    // answers without a scan.
    if (Limit >= Size())
        return FCount;
    Integer N = 0;
    for (Integer I = 0; I < Limit; ++I)
        N += FSeq[I] != 0;
    return N;
}

const std::vector<Integer>& TSelectionList::Order() const
{
    // Rebuilt lazily: pairs of (sequence number, index) sorted ascending give the indexes in the
    // order they were set. The method is const, so FOrder and FOrderStale are cache fields it may
    // rewrite.
    if (FOrderStale) {
        std::vector<std::pair<std::uint32_t, Integer>> S;
        S.reserve(static_cast<size_t>(FCount));
        for (Integer I = 0; I < Size(); ++I)
            if (FSeq[I] != 0)
                S.emplace_back(FSeq[I], I);
        std::sort(S.begin(), S.end());
        FOrder.clear();
        FOrder.reserve(S.size());
        for (const auto& P : S)
            FOrder.push_back(P.second);
        FOrderStale = false;
    }
    return FOrder;
}

Integer TSelectionList::At(Integer K) const
{
    const std::vector<Integer>& O = Order();
    // Returns -1 for any K outside the set flags.
    return K >= 0 && K < static_cast<Integer>(O.size()) ? O[static_cast<size_t>(K)] : -1;
}

// Returns the indexes that were set, ascending by index rather than by set order; the list keeps
// its size with every entry zero.
std::vector<Integer> TSelectionList::Clear()
{
    std::vector<Integer> Was;
    Was.reserve(static_cast<size_t>(FCount));
    if (FCount > 0)
        for (Integer I = 0; I < Size(); ++I)
            if (FSeq[I] != 0) {
                Was.push_back(I);
                FSeq[I] = 0;
            }
    FCount = 0;
    FOrder.clear();
    FOrderStale = false;
    return Was;
}

namespace {

// Few indexes shift one by one (each at a cost that does not grow with the flags set); many in
// one pass.
bool FewIndexes(size_t N, Integer Size)
{
    // For example, 100 indexes in a list of 200000 are few (100 * 1024 = 102400 < 200000), while
    // 100 in a list of 50000 are many and take the single pass.
    return N <= 64 || static_cast<Int64>(N) * 1024 < Size;
}

} // namespace

// Gone must be ascending: the binary search and the front() check depend on it. The entries at
// those indexes are removed and the ones after them close up.
void TSelectionList::Close(const std::vector<Integer>& Gone)
{
    // Because Gone is ascending, a first index at or past the end means no index in it touches the
    // list.
    if (Gone.empty() || Gone.front() >= Size())
        return;
    if (!FewIndexes(Gone.size(), Size())) {
        // The mapping gives -1 for a removed index and otherwise the index less the removed ones
        // below it; with Gone {2, 5}, index 6 becomes 4 and index 5 gives -1.
        Remap([&](Integer I) {
            const auto It = std::lower_bound(Gone.begin(), Gone.end(), I);
            return It != Gone.end() && *It == I ? -1 : I - static_cast<Integer>(It - Gone.begin());
        });
        return;
    }
    bool Changed = false;
    // From the last index down, so each erase leaves the indexes still to erase where they were; a
    // nonzero value erased was a set flag, so the count drops with it.
    for (auto It = Gone.rbegin(); It != Gone.rend(); ++It) {
        if (*It < 0 || *It >= Size())
            continue;
        if (FSeq.Erase(*It) != 0)
            --FCount;
        Changed = true;
    }
    // With flags left, FOrder still holds indexes from before the shift and must be rebuilt.
    if (Changed && FCount > 0)
        FOrderStale = true;
}

// Pos holds the ascending final positions of the new entries, which open unset.
void TSelectionList::Open(const std::vector<Integer>& Pos)
{
    // Positions at or past the end move no existing entry, and the new entries there read as unset
    // anyway.
    if (Pos.empty() || Pos.front() >= Size())
        return;
    if (!FewIndexes(Pos.size(), Size())) {
        // Same search as OpenedIndex: with Pos {1, 3}, old indexes 0, 1 and 2 go to 0, 2 and 4.
        Remap([&](Integer I) {
            Integer Lo = 0, Hi = static_cast<Integer>(Pos.size());
            while (Lo < Hi) {
                const Integer Mid = (Lo + Hi) / 2;
                if (Pos[static_cast<size_t>(Mid)] - Mid <= I)
                    Lo = Mid + 1;
                else
                    Hi = Mid;
            }
            return I + Lo;
        });
        return;
    }
    // Ascending final positions: each insert lands after the earlier ones are already in place, so
    // P is the new entry's index at that moment.
    for (Integer P : Pos)
        if (P >= 0 && P <= Size())
            FSeq.Insert(P, 0);
    if (FCount > 0)
        FOrderStale = true;
}

void TSelectionList::Move(Integer From, Integer To)
{
    // With no flag set every entry is zero and a move changes nothing.
    if (From == To || From < 0 || To < 0 || FCount == 0)
        return;
    // Both ends must exist before the sequence can move an entry between them.
    Grow(std::max(From, To) + 1);
    FSeq.Move(From, To);
    FOrderStale = true;
}

// ---- TSelectedCellList ------------------------------------------------------------------------------

bool TSelectedCellList::Contains(TDisplCell ACell) const
{
    // The key is built from the column and row as Real and RealCol give them, so it matches keys
    // stored by Add and AddReal.
    return FPos.count(Key(RealCol(ACell.Col.Value()), Real(ACell.Row.Value()))) != 0;
}

// FPos maps each key to its slot in FOrder, FOrder keeps the cells in the order added, and
// FRowCells counts the cells of each row. A cell already present returns false and changes
// nothing.
bool TSelectedCellList::Add(TDisplCell ACell)
{
    const Integer R = Real(ACell.Row.Value());
    const std::uint64_t K = Key(RealCol(ACell.Col.Value()), R);
    if (!FPos.emplace(K, FOrder.size()).second)
        return false;
    FOrder.push_back(K);
    ++FRowCells[R];
    return true;
}

void TSelectedCellList::AddReal(TRealCol ARealCol, TRealRow ARealRow)
{
    // Like Add but with real indexes given directly; a duplicate is ignored.
    const std::uint64_t K = Key(ARealCol.Value(), ARealRow.Value());
    if (!FPos.emplace(K, FOrder.size()).second)
        return;
    FOrder.push_back(K);
    ++FRowCells[ARealRow.Value()];
}

std::vector<TRealRow> TSelectedCellList::RealRowsIn(TRealCol ARealCol) const
{
    std::vector<TRealRow> Rows;
    // The low 32 bits of a key are the column; dropped slots are skipped, so rows come in the
    // order their cells were added.
    for (const std::uint64_t K : FOrder)
        if (K != Dropped && static_cast<Integer>(static_cast<std::uint32_t>(K)) == ARealCol.Value())
            Rows.push_back(TRealRow(RowOf(K)));
    return Rows;
}

void TSelectedCellList::Remove(TDisplCell ACell)
{
    const Integer R = Real(ACell.Row.Value());
    const auto It = FPos.find(Key(RealCol(ACell.Col.Value()), R));
    if (It == FPos.end())
        return;
    // The slot becomes a tombstone instead of being erased, so the slots FPos holds for later
    // cells stay valid.
    FOrder[It->second] = Dropped;
    FPos.erase(It);
    // A row's count is erased at zero, so a row appears in FRowCells only while it has selected
    // cells.
    if (--FRowCells[R] == 0)
        FRowCells.erase(R);
    // Compacts only past 64 tombstones that are over half the slots: 65 dropped of 100 compacts,
    // 65 of 200 does not.
    if (++FDropped > 64 && FDropped > FOrder.size() / 2)
        Compact();
}

void TSelectedCellList::Clear()
{
    FOrder.clear();
    FPos.clear();
    FRowCells.clear();
    FDropped = 0;
}

void TSelectedCellList::Compact() const
{
    // Const but rewrites FOrder, FPos and FDropped as caches: live keys slide down in order and
    // each key's slot in FPos is rewritten to its new place.
    size_t W = 0;
    for (const std::uint64_t K : FOrder)
        if (K != Dropped) {
            FPos[K] = W;
            FOrder[W++] = K;
        }
    FOrder.resize(W);
    FDropped = 0;
}

TDisplCell TSelectedCellList::At(Integer AIndex) const
{
    // Compacting first makes AIndex count live cells only; std::vector::at throws
    // std::out_of_range for an index past them.
    if (FDropped > 0)
        Compact();
    const std::uint64_t K = FOrder.at(static_cast<std::size_t>(AIndex));
    const Integer R = RowOf(K), C = static_cast<Integer>(static_cast<std::uint32_t>(K));
    // Real indexes are turned back into shown ones through FColToShown and FToShown when they are
    // set, and returned unchanged otherwise.
    return TDisplCell{TDisplCol(FColToShown ? FColToShown(C) : C), TDisplRow(FToShown ? FToShown(R) : R)};
}

void TSelectedCellList::Rebuild(const std::vector<std::uint64_t>& Keys)
{
    Clear();
    // A key repeated in Keys keeps only its first place.
    for (const std::uint64_t K : Keys)
        if (FPos.emplace(K, FOrder.size()).second) {
            FOrder.push_back(K);
            ++FRowCells[RowOf(K)];
        }
}

// Rebuilds every key through Map in the cells' current order; a negative result drops the cell,
// and two cells mapped to the same key keep the first.
void TSelectedCellList::RealRowsMapped(const std::function<Integer(Integer)>& Map)
{
    if (FPos.empty())
        return;
    std::vector<std::uint64_t> Keys;
    Keys.reserve(FPos.size());
    for (const std::uint64_t K : FOrder) {
        if (K == Dropped)
            continue;
        const Integer R = Map(RowOf(K));
        if (R >= 0)
            Keys.push_back(Key(static_cast<Integer>(static_cast<std::uint32_t>(K)), R));
    }
    Rebuild(Keys);
}

void TSelectedCellList::ColumnsMapped(const std::function<Integer(Integer)>& Map)
{
    if (FPos.empty())
        return;
    std::vector<std::uint64_t> Keys;
    Keys.reserve(FPos.size());
    // Same walk as RealRowsMapped, mapping the column half of each key instead of the row.
    for (const std::uint64_t K : FOrder) {
        if (K == Dropped)
            continue;
        const Integer C = Map(static_cast<Integer>(static_cast<std::uint32_t>(K)));
        if (C >= 0)
            Keys.push_back(Key(C, RowOf(K)));
    }
    Rebuild(Keys);
}

void TSelectedCellList::RealRowsExchanged(Integer A, Integer B)
{
    if (FRowCells.empty())
        return;
    // The rebuild is skipped when neither row has a selected cell, which is the common case during
    // a sort's many exchanges.
    if (FRowCells.count(A) == 0 && FRowCells.count(B) == 0)
        return;
    RealRowsMapped([A, B](Integer I) { return I == A ? B : I == B ? A : I; });
}

// ---- THiddenRows ------------------------------------------------------------------------------------

void THiddenRows::Restart(size_t From)
{
    // FStart[B] is the number of items in the blocks before B; starts below From are kept. Block
    // sizes 3, 5 and 2 give starts 0, 3 and 8 and FCount 10.
    FStart.resize(FBlocks.size());
    for (size_t B = From; B < FBlocks.size(); ++B)
        FStart[B] = B == 0 ? 0 : FStart[B - 1] + static_cast<Integer>(FBlocks[B - 1].Items.size());
    FCount = FBlocks.empty() ? 0 : FStart.back() + static_cast<Integer>(FBlocks.back().Items.size());
}

Integer THiddenRows::LowerBound(Integer Row) const
{
    // Finds the first block whose last index, with its block's Shift added, reaches Row, then the
    // first item in it that does; the result counts the entries below Row. Blocks must be nonempty
    // and indexes ascending.
    const auto B = std::partition_point(FBlocks.begin(), FBlocks.end(),
                                        [Row](const Block& K) { return K.Items.back().Idx + K.Shift < Row; });
    if (B == FBlocks.end())
        return FCount;
    const Integer Shift = B->Shift;
    const auto It = std::partition_point(B->Items.begin(), B->Items.end(),
                                         [Row, Shift](const TGridItem& E) { return E.Idx + Shift < Row; });
    return FStart[static_cast<size_t>(B - FBlocks.begin())] + static_cast<Integer>(It - B->Items.begin());
}

void THiddenRows::ShiftFrom(Integer I, Integer Delta)
{
    // Out-of-range positions and a zero Delta change nothing.
    if (I < 0 || I >= FCount || Delta == 0)
        return;
    const size_t B = BlockOf(I);
    auto& Items = FBlocks[B].Items;
    for (size_t K = static_cast<size_t>(I - FStart[B]); K < Items.size(); ++K)
        Items[K].Idx += Delta;
    for (size_t K = B + 1; K < FBlocks.size(); ++K)
        FBlocks[K].Shift += Delta;
}

void THiddenRows::Insert(Integer I, TGridItem Value)
{
    // The position is clamped into 0..FCount; at FCount the item goes to the end of the last
    // block.
    I = std::clamp<Integer>(I, 0, FCount);
    if (FBlocks.empty()) {
        FBlocks.emplace_back();
        FStart.push_back(0);
    }
    const size_t B = I == FCount ? FBlocks.size() - 1 : BlockOf(I);
    Block& K = FBlocks[B];
    // The block is settled before any item is placed in it or split off.
    Settle(K);
    K.Items.insert(K.Items.begin() + (I - FStart[B]), std::move(Value));
    // A block that reaches twice BlockSize splits: the first BlockSize items stay and the rest
    // become a new block right after it.
    if (K.Items.size() >= 2 * BlockSize) {
        Block Tail;
        Tail.Items.assign(std::make_move_iterator(K.Items.begin() + BlockSize),
                          std::make_move_iterator(K.Items.end()));
        K.Items.resize(BlockSize);
        FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(B) + 1, std::move(Tail));
    }
    // Only the starts from the changed block on need recounting.
    Restart(B);
}

TGridItem THiddenRows::Erase(Integer I)
{
    const size_t B = BlockOf(I);
    Block& K = FBlocks[B];
    Settle(K);
    const auto At = K.Items.begin() + (I - FStart[B]);
    TGridItem Out = std::move(*At);
    K.Items.erase(At);
    // An emptied block is dropped so LowerBound never reads back() of an empty one; otherwise a
    // next block that fits with it in BlockSize is merged in.
    if (K.Items.empty()) {
        FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(B));
    } else if (B + 1 < FBlocks.size() && K.Items.size() + FBlocks[B + 1].Items.size() <= BlockSize) {
        Block& N = FBlocks[B + 1];
        Settle(N);
        K.Items.insert(K.Items.end(), std::make_move_iterator(N.Items.begin()),
                       std::make_move_iterator(N.Items.end()));
        FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(B) + 1);
    }
    // When the last block was dropped, B equals the block count and Restart only recounts FCount.
    Restart(std::min(B, FBlocks.size()));
    return Out;
}

void THiddenRows::Assign(std::vector<TGridItem>&& Entries)
{
    clear();
    // Entries must be ascending by Idx. Each block takes up to BlockSize of them, with room for
    // half a block more before an insert reallocates.
    for (size_t From = 0; From < Entries.size(); From += BlockSize) {
        const size_t To = std::min(Entries.size(), From + BlockSize);
        Block B;
        B.Items.reserve(BlockSize + BlockSize / 2);
        B.Items.assign(std::make_move_iterator(Entries.begin() + static_cast<std::ptrdiff_t>(From)),
                       std::make_move_iterator(Entries.begin() + static_cast<std::ptrdiff_t>(To)));
        FBlocks.push_back(std::move(B));
    }
    Restart(0);
}

void THiddenRows::EraseRange(Integer First, Integer Last)
{
    // Erases positions First to Last-1, clamped to the store.
    First = std::max<Integer>(First, 0);
    Last = std::min(Last, FCount);
    if (First >= Last)
        return;
    for (size_t B = BlockOf(First); B < FBlocks.size() && FStart[B] < Last; ++B) {
        auto& Items = FBlocks[B].Items;
        const Integer From = std::max(First, FStart[B]) - FStart[B];
        const Integer To = std::min(Last, FStart[B] + static_cast<Integer>(Items.size())) - FStart[B];
        Items.erase(Items.begin() + From, Items.begin() + To);
    }
    // Blocks emptied by the erase are dropped, and all starts are recounted since any block may
    // have gone.
    FBlocks.erase(
        std::remove_if(FBlocks.begin(), FBlocks.end(), [](const Block& K) { return K.Items.empty(); }),
        FBlocks.end());
    Restart(0);
}

// ---- The tables ------------------------------------------------------------------------------------

Integer MovedIndex(Integer I, Integer From, Integer To)
{
    // Index after the item at From moves to To. With From 2 and To 5: 2 goes to 5, 3 to 5 go to 2
    // to 4, and the rest stay.
    if (I == From)
        return To;
    if (From < To && I > From && I <= To)
        return I - 1;
    if (From > To && I >= To && I < From)
        return I + 1;
    return I;
}

namespace {

// Index after removing the items at the ascending indexes Gone; -1 for a removed one.
Integer RemovedIndex(Integer I, const std::vector<Integer>& Gone)
{
    // With Gone {1, 4}: index 3 becomes 2, 4 gives -1, and 6 becomes 4.
    const auto It = std::lower_bound(Gone.begin(), Gone.end(), I);
    if (It != Gone.end() && *It == I)
        return -1;
    return I - static_cast<Integer>(It - Gone.begin());
}

// Index after items open at the ascending final positions Pos: the old index I takes the I-th
// place that stays unopened (Pos[j] - j never decreases).
Integer OpenedIndex(Integer I, const std::vector<Integer>& Pos)
{
    // Binary search for the number of new entries placed at or before the old index's final place.
    // With Pos {1, 3}, Pos[j] - j is {1, 2}, so old 0, 1 and 2 go to 0, 2 and 4.
    Integer Lo = 0, Hi = static_cast<Integer>(Pos.size());
    while (Lo < Hi) {
        const Integer Mid = (Lo + Hi) / 2;
        if (Pos[static_cast<size_t>(Mid)] - Mid <= I)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    return I + Lo;
}

void SwapFlags(TSelectionList& L, Integer A, Integer B)
{
    if (L.Count() == 0)
        return; // nothing to read: a sort's many exchanges cost no lookups here
    const bool FA = L.Get(A), FB = L.Get(B);
    // Set is called only when the two flags differ, so equal flags cost two reads.
    if (FA != FB) {
        L.Set(A, FB);
        L.Set(B, FA);
    }
}

} // namespace

Integer TGridRowTables::HiddenBefore(Integer RealRow) const
{
    // The number of hidden entries with a real row below RealRow, which is also the store position
    // where that row is found or would be inserted.
    return FHiddenRowStore.LowerBound(RealRow);
}

const TGridItem* TGridRowTables::HiddenEntry(TRealRow Row) const
{
    const Integer RealRow = Row.Value();
    const Integer K = HiddenBefore(RealRow);
    // Null when RealRow is not in the hidden store.
    return K < HiddenCount() && FHiddenRowStore.IdxAt(K) == RealRow ? &FHiddenRowStore[K] : nullptr;
}

TGridCell* TGridRowTables::HiddenCell(TRealRow Row, TRealCol RealCol, bool Grow)
{
    const Integer RealRow = Row.Value(), Col = RealCol.Value();
    const Integer K = HiddenBefore(RealRow);
    // Null for a negative column or a row not hidden.
    if (Col < 0 || K >= HiddenCount() || FHiddenRowStore.IdxAt(K) != RealRow)
        return nullptr;
    auto& Items = FHiddenRowStore[K].Items;
    // With Grow the row's cells extend to Col+1 with default cells; without it a column past the
    // stored cells gives null.
    if (Col >= static_cast<Integer>(Items.size())) {
        if (!Grow)
            return nullptr;
        Items.resize(static_cast<size_t>(Col) + 1);
    }
    return &Items[static_cast<size_t>(Col)];
}

void TGridRowTables::ClearHiddenTexts()
{
    // Only the texts go; each row's cells, objects and flags are kept.
    for (TGridItem& E : FHiddenRowStore)
        for (TGridCell& C : E.Items)
            C.Text.clear();
}

std::vector<TGridItem> TGridRowTables::TakeAllHidden()
{
    // Every entry moves out in store order, ascending by real row, and the store is left empty.
    std::vector<TGridItem> Out;
    Out.reserve(FHiddenRowStore.size());
    for (TGridItem& E : FHiddenRowStore)
        Out.push_back(std::move(E));
    FHiddenRowStore.clear();
    return Out;
}

void TGridRowTables::ResetOrder(Integer Total)
{
    // FXRef becomes the identity: each real row holds its own unsorted index, and FXRefEnd is the
    // next index to hand out. A negative Total empties it.
    FXRef.resize(static_cast<size_t>(std::max<Integer>(Total, 0)));
    std::iota(FXRef.begin(), FXRef.end(), 0);
    FXRefEnd = static_cast<Integer>(FXRef.size());
    FXRefGaps = false;
    FCellHomes.clear();
}

// FCellHomes keeps per column key which holder row has the cell that belongs to another home row;
// a row holding its own cell has no entry.
void TGridRowTables::CellsExchanged(Integer ColKey, Integer RowA, Integer RowB)
{
    if (ColKey < 0 || RowA < 0 || RowB < 0 || RowA == RowB)
        return;
    auto& Homes = FCellHomes[ColKey];
    auto HomeOf = [&Homes](Integer Holder) {
        const auto I = Homes.find(Holder);
        return I == Homes.end() ? Holder : I->second;
    };
    auto Put = [&Homes](Integer Holder, Integer Home) {
        if (Holder == Home)
            Homes.erase(Holder);
        else
            Homes[Holder] = Home;
    };
    // Both homes are read before either is written. Exchanging rows 2 and 5 with no entries gives
    // {2: 5, 5: 2}; exchanging them again erases both and the column's map with them.
    const Integer HomeA = HomeOf(RowA), HomeB = HomeOf(RowB);
    Put(RowA, HomeB);
    Put(RowB, HomeA);
    if (Homes.empty())
        FCellHomes.erase(ColKey);
}

void TGridRowTables::CompactXRef() const
{
    if (!FXRefGaps)
        return;
    FXRefGaps = false;
    // Each index becomes the number of indexes in use below it.
    std::vector<Integer> Below(static_cast<size_t>(FXRefEnd) + 1, 0);
    for (const Integer V : FXRef)
        if (V >= 0 && V < FXRefEnd)
            Below[static_cast<size_t>(V) + 1] = 1;
    for (size_t I = 1; I < Below.size(); ++I)
        Below[I] += Below[I - 1];
    for (Integer& V : FXRef)
        if (V >= 0 && V < FXRefEnd)
            V = Below[static_cast<size_t>(V)];
    FXRefEnd = static_cast<Integer>(FXRef.size());
}

void TGridRowTables::Inserted(TDisplRow D, TRealRow RealAt, Integer Count, Integer OldTotal, bool MarksReal)
{
    std::vector<Integer> Pos, RealPos;
    for (Integer I = 0; I < Count; ++I) {
        // A block of Count rows: display D to D+Count-1 at real RealAt to RealAt+Count-1.
        Pos.push_back(D.Value() + I);
        RealPos.push_back(RealAt.Value() + I);
    }
    InsertedAt(TDisplRowList(Pos), TRealRowList(RealPos), OldTotal, MarksReal);
}

void TGridRowTables::InsertedAt(TDisplRowList DisplPos, TRealRowList RealList, Integer OldTotal,
                                bool MarksReal)
{
    // Pos and RealPos are the ascending final display and real positions of the new rows. The
    // hidden store, keys, follower tables, marks, modified flags and unsorted order are brought to
    // the new numbering in turn.
    const std::vector<Integer>& Pos = DisplPos.Values();
    const std::vector<Integer>& RealPos = RealList.Values();
    if (Pos.empty())
        return;
    // Hidden rows before the first new row keep their indexes; each new row moves the entries
    // from its place on by one (the last first, so that each place is found among indexes not yet
    // moved past it).
    if (RealPos.size() <= 16) {
        // RealPos[J] - J is the new row's place in the old numbering. Going from the last, every
        // entry already moved lies at or past it, so the search still counts only untouched
        // entries. With RealPos {2, 3}, a hidden row at 2 moves to 3 and then to 4.
        for (Integer J = static_cast<Integer>(RealPos.size()) - 1; J >= 0; --J)
            FHiddenRowStore.ShiftFrom(HiddenBefore(RealPos[static_cast<size_t>(J)] - J), 1);
    } else {
        // Many rows: each entry from the first affected one maps in one pass.
        for (Integer H = HiddenBefore(RealPos.front()); H < HiddenCount(); ++H)
            FHiddenRowStore[H].Idx = OpenedIndex(FHiddenRowStore[H].Idx, RealPos);
    }
    if (!FKeys.empty() && RealPos.size() <= 16) {
        // Each new row takes its final place in turn (ascending, so the rows before it are all
        // there already).
        Resized(OldTotal);
        for (Integer P : RealPos)
            FKeys.Insert(std::min<Integer>(P, FKeys.Count()), FNextKey++);
        FKeyRowStale = true;
    } else if (!FKeys.empty()) {
        Resized(OldTotal);
        std::vector<Integer> K;
        K.reserve(FKeys.size() + RealPos.size());
        Integer Old = 0;
        size_t J = 0;
        while (Old < FKeys.Count() || J < RealPos.size()) {
            // Merges the old keys with fresh ones: a fresh key goes where the merged list has
            // reached the next new row's position.
            if (J < RealPos.size() && RealPos[J] == static_cast<Integer>(K.size())) {
                K.push_back(FNextKey++);
                ++J;
            } else {
                K.push_back(FKeys[Old++]);
            }
        }
        AssignKeys(K);
        FKeyRowStale = true;
    }
    // Follow hands the same index mapping to the tables kept by real row.
    Follow([&](Integer I) { return OpenedIndex(I, RealPos); });
    // Marks go by real rows when MarksReal and by display rows otherwise; modified flags always go
    // by display row.
    FMarks.Open(MarksReal ? RealPos : Pos);
    FModified.Open(Pos);
    // The unsorted order is kept only while it covers every old row; a single new row takes the
    // next unsorted index at its place.
    if (static_cast<Integer>(FXRef.size()) == OldTotal && RealPos.size() == 1) {
        FXRef.insert(FXRef.begin() + RealPos[0], FXRefEnd++);
    } else if (static_cast<Integer>(FXRef.size()) == OldTotal) {
        // New rows are unsorted rows after all the others.
        std::vector<Integer> X;
        X.reserve(FXRef.size() + RealPos.size());
        size_t Old = 0, K = 0;
        while (Old < FXRef.size() || K < RealPos.size()) {
            // New rows take consecutive unsorted indexes from FXRefEnd, in their order.
            if (K < RealPos.size() && RealPos[K] == static_cast<Integer>(X.size()))
                X.push_back(FXRefEnd + static_cast<Integer>(K++));
            else
                X.push_back(FXRef[Old++]);
        }
        FXRef = std::move(X);
        FXRefEnd += static_cast<Integer>(RealPos.size());
    } else {
        // Out of step with the row count: the order is dropped, and the size checks fail until
        // ResetOrder.
        FXRef.clear();
        FXRefEnd = 0;
        FXRefGaps = false;
    }
}

void TGridRowTables::Removed(TDisplRow D, Integer Count, TRealRowList RealGone, Integer OldTotal,
                             bool MarksReal)
{
    // A block of Count display rows from D; the real rows gone come as a list.
    std::vector<Integer> Displ;
    for (Integer I = 0; I < Count; ++I)
        Displ.push_back(D.Value() + I);
    RemovedAt(TDisplRowList(Displ), RealGone, OldTotal, MarksReal);
}

void TGridRowTables::RemovedAt(TDisplRowList DisplList, TRealRowList RealList, Integer OldTotal,
                               bool MarksReal)
{
    const std::vector<Integer>& Displ = DisplList.Values();
    const std::vector<Integer>& RealGone = RealList.Values();
    // RealGone must be ascending; with no real row gone nothing changes.
    if (RealGone.empty())
        return;
    if (RealGone.size() <= 16) {
        // The rows removed are shown ones: the entries behind each move up by one.
        for (auto G = RealGone.rbegin(); G != RealGone.rend(); ++G)
            FHiddenRowStore.ShiftFrom(HiddenBefore(*G), -1);
    } else {
        for (Integer H = HiddenBefore(RealGone.front()); H < HiddenCount(); ++H) {
            TGridItem& E = FHiddenRowStore[H];
            // Many rows: each entry drops by the number of removed rows below it.
            E.Idx -= static_cast<Integer>(std::lower_bound(RealGone.begin(), RealGone.end(), E.Idx) -
                                          RealGone.begin());
        }
    }
    if (!FKeys.empty() && RealGone.size() <= 16) {
        // A few rows: each goes on its own, the last first (the rows of the other blocks only
        // shift their block's start).
        Resized(OldTotal);
        // From the last, so each erase leaves the earlier positions in place.
        for (auto G = RealGone.rbegin(); G != RealGone.rend(); ++G)
            if (*G >= 0 && *G < FKeys.Count())
                FKeys.Erase(*G);
        FKeyRowStale = true;
    } else if (!FKeys.empty()) {
        Resized(OldTotal);
        // In-place compaction from the first row gone: the kept keys slide down over the removed
        // ones.
        Integer W = RealGone.front();
        size_t G = 0;
        for (Integer I = RealGone.front(); I < FKeys.Count(); ++I) {
            if (G < RealGone.size() && RealGone[G] == I) {
                ++G;
                continue;
            }
            FKeys[W++] = FKeys[I];
        }
        FKeys.Resize(W);
        FKeyRowStale = true;
    }
    // RemovedIndex gives -1 for rows gone.
    Follow([&](Integer I) { return RemovedIndex(I, RealGone); });
    FMarks.Close(MarksReal ? RealGone : Displ);
    FModified.Close(Displ);
    if (static_cast<Integer>(FXRef.size()) == OldTotal) {
        // The indexes of the rows that stay keep their order; they are numbered again when the
        // order is next read (CompactXRef).
        FXRefGaps = true;
        // The few-row path returns here; the compaction below is the many-row path.
        if (RealGone.size() <= 16) {
            // A few rows: the entries after each close up in one move.
            for (auto G = RealGone.rbegin(); G != RealGone.rend(); ++G)
                if (*G >= 0 && *G < static_cast<Integer>(FXRef.size()))
                    FXRef.erase(FXRef.begin() + *G);
            return;
        }
        Integer W = RealGone.front();
        for (size_t I = static_cast<size_t>(RealGone.front()), G = 0; I < FXRef.size(); ++I) {
            if (G < RealGone.size() && RealGone[G] == static_cast<Integer>(I)) {
                ++G;
                continue;
            }
            FXRef[static_cast<size_t>(W++)] = FXRef[I];
        }
        FXRef.resize(static_cast<size_t>(W));
    } else {
        FXRef.clear();
        FXRefEnd = 0;
        FXRefGaps = false;
    }
}

void TGridRowTables::Moved(TDisplRow DisplFrom, TDisplRow DisplTo, TRealRow RealRowFrom, TRealRow RealRowTo,
                           bool MarksReal)
{
    // One shown row moves: From and To are its display places, RealFrom and RealTo its real
    // places.
    const Integer From = DisplFrom.Value(), To = DisplTo.Value();
    const Integer RealFrom = RealRowFrom.Value(), RealTo = RealRowTo.Value();
    // The hidden rows between the two places shift by one real index like the shown ones (the
    // moved row is shown, so the store stays ordered).
    const Integer Lo = std::min(RealFrom, RealTo), Hi = std::max(RealFrom, RealTo);
    // Only entries from Lo through Hi change, so the walk stops at the first entry past Hi.
    for (Integer K = HiddenBefore(Lo); K < HiddenCount() && FHiddenRowStore[K].Idx <= Hi; ++K)
        FHiddenRowStore[K].Idx = MovedIndex(FHiddenRowStore[K].Idx, RealFrom, RealTo);
    Follow([&](Integer I) { return MovedIndex(I, RealFrom, RealTo); });
    const Integer MF = MarksReal ? RealFrom : From, MT = MarksReal ? RealTo : To;
    FMarks.Move(MF, MT);
    FModified.Move(From, To);
    MoveItem(FXRef, RealFrom, RealTo);
    // Keys move only when both ends lie within them; otherwise they stay as they are.
    if (!FKeys.empty() && RealFrom != RealTo && RealFrom >= 0 && RealTo >= 0 && RealFrom < FKeys.Count() &&
        RealTo < FKeys.Count()) {
        FKeys.Move(RealFrom, RealTo);
        FKeyRowStale = true;
    }
}

void TGridRowTables::Exchanged(TDisplRow DisplA, TDisplRow DisplB, TRealRow RealRowA, TRealRow RealRowB,
                               bool MarksReal, bool WithMarks)
{
    // WithMarks false leaves the marks where they are; modified flags always go with display rows.
    const Integer A = DisplA.Value(), B = DisplB.Value(), RealA = RealRowA.Value(), RealB = RealRowB.Value();
    if (WithMarks)
        SwapFlags(FMarks, MarksReal ? RealA : A, MarksReal ? RealB : B);
    SwapFlags(FModified, A, B);
    // The unsorted order is swapped only when both rows lie within it.
    if (RealA < static_cast<Integer>(FXRef.size()) && RealB < static_cast<Integer>(FXRef.size()))
        std::swap(FXRef[static_cast<size_t>(RealA)], FXRef[static_cast<size_t>(RealB)]);
    for (TRealRowTable* T : FFollowers)
        T->RealRowsExchanged(RealA, RealB);
    if (RealA >= 0 && RealB >= 0 && RealA < FKeys.Count() && RealB < FKeys.Count()) {
        FKeys.Swap(RealA, RealB);
        // While the key-to-row table is current, the two swapped keys are fixed in place instead
        // of marking it for rebuild.
        if (!FKeyRowStale) {
            FKeyRow[static_cast<size_t>(FKeys[RealA])] = RealA;
            FKeyRow[static_cast<size_t>(FKeys[RealB])] = RealB;
        }
    }
}

void TGridRowTables::Permuted(TDisplRow FirstRow, const std::vector<Integer>& Real,
                              const std::vector<Integer>& From, bool MarksReal, bool WithMarks)
{
    // From[I] is the old place of the entry that goes to place I. Real, when given, lists the
    // ascending real rows of display rows First to First+N-1; when empty, real equals display.
    const Integer First = FirstRow.Value();
    const Integer N = static_cast<Integer>(From.size());
    if (N <= 1)
        return;
    auto Displ = [First](Integer I) { return First + I; };
    auto RealOf = [&](Integer I) { return Real.empty() ? First + I : Real[static_cast<size_t>(I)]; };
    if (WithMarks) {
        if (MarksReal)
            FMarks.Permute(From, RealOf);
        else
            FMarks.Permute(From, Displ);
    }
    FModified.Permute(From, Displ);
    const Integer LastReal = RealOf(N - 1);
    // Entries by real row: entry RealOf(I) takes entry RealOf(From[I]), cycle by cycle in place
    // (a copy of the entries would be a fresh allocation each sort, faulted in each time).
    std::vector<bool> Done;
    auto Reorder = [&](auto& Items) {
        Done.assign(From.size(), false);
        for (Integer S = 0; S < N; ++S) {
            if (Done[static_cast<size_t>(S)])
                continue;
            Done[static_cast<size_t>(S)] = true;
            Integer I = S;
            const Integer Kept = Items[RealOf(S)];
            for (Integer J = From[static_cast<size_t>(I)]; J != S; I = J, J = From[static_cast<size_t>(J)]) {
                Items[RealOf(I)] = Items[RealOf(J)];
                Done[static_cast<size_t>(J)] = true;
            }
            Items[RealOf(I)] = Kept;
        }
    };
    // The unsorted order is reordered only when all rows lie within it.
    if (First >= 0 && LastReal < static_cast<Integer>(FXRef.size()))
        Reorder(FXRef);
    if (!FFollowers.empty()) {
        // Old real row -> new real row, for the tables that keep entries by real row.
        std::vector<Integer> To(From.size());
        // To inverts From: the old place of each row gives its new one.
        for (Integer I = 0; I < N; ++I)
            To[static_cast<size_t>(From[static_cast<size_t>(I)])] = I;
        const Integer FirstReal = RealOf(0);
        Follow([&](Integer R) {
            if (R < FirstReal || R > LastReal)
                return R;
            Integer K = R - First;
            if (!Real.empty()) {
                // Real must be ascending for the search.
                const auto It = std::lower_bound(Real.begin(), Real.end(), R);
                if (It == Real.end() || *It != R)
                    return R; // a hidden row between them stays
                K = static_cast<Integer>(It - Real.begin());
            }
            return RealOf(To[static_cast<size_t>(K)]);
        });
    }
    // The keys are reordered only when every row has one; when the key-to-row table is current,
    // the moved rows' entries are rewritten in place.
    if (First >= 0 && LastReal < FKeys.Count()) {
        Reorder(FKeys);
        if (!FKeyRowStale)
            for (Integer I = 0; I < N; ++I)
                FKeyRow[static_cast<size_t>(FKeys[RealOf(I)])] = RealOf(I);
    }
}

Integer TGridRowTables::RealOfUnsorted(Integer AIndex) const
{
    // The real row holding unsorted index AIndex, or -1 when out of range or when no row holds it;
    // compacting first makes the indexes dense.
    CompactXRef();
    const Integer N = static_cast<Integer>(FXRef.size());
    if (AIndex < 0 || AIndex >= N)
        return -1;
    auto Found = [&] {
        // The cached inverse is used only when its size matches and the row it names really holds
        // AIndex; otherwise it is rebuilt.
        if (static_cast<Integer>(FXRefInverse.size()) != N)
            return false;
        const Integer R = FXRefInverse[static_cast<size_t>(AIndex)];
        return R >= 0 && R < N && FXRef[static_cast<size_t>(R)] == AIndex;
    };
    if (Found())
        return FXRefInverse[static_cast<size_t>(AIndex)];
    // The first real row holding each index, as a search from the start would find it.
    FXRefInverse.assign(static_cast<size_t>(N), -1);
    // From the last row down, so where two rows hold one index the lower row wins.
    for (Integer I = N - 1; I >= 0; --I) {
        const Integer V = FXRef[static_cast<size_t>(I)];
        if (V >= 0 && V < N)
            FXRefInverse[static_cast<size_t>(V)] = I;
    }
    return FXRefInverse[static_cast<size_t>(AIndex)];
}

void TGridRowTables::Resized(Integer Total)
{
    // Keys are kept only once some key has been handed out; until then nothing is kept.
    if (FKeys.empty() || static_cast<Integer>(FKeys.size()) == Total)
        return;
    Total = std::max<Integer>(Total, 0);
    // Rows cut by a smaller count are kept aside with their keys (CutRows); a row gone past the
    // end otherwise is gone for undo, and a row opened there is new.
    if (static_cast<Integer>(FKeys.size()) > Total)
        FKeys.Resize(Total);
    while (static_cast<Integer>(FKeys.size()) < Total)
        FKeys.push_back(FNextKey++);
    FKeyRowStale = true;
}

void TGridRowTables::CountChanged(Integer OldTotal, Integer Total)
{
    Total = std::max<Integer>(Total, 0);
    // The unsorted order follows the count only while it is in step; a shrink leaves gaps for
    // CompactXRef, and new rows take the next indexes.
    if (static_cast<Integer>(FXRef.size()) == OldTotal && OldTotal != Total) {
        if (Total < OldTotal) {
            FXRef.resize(static_cast<size_t>(Total));
            FXRefGaps = true;
        } else {
            while (static_cast<Integer>(FXRef.size()) < Total)
                FXRef.push_back(FXRefEnd++);
        }
    }
    Resized(Total);
}

std::vector<Integer> TGridRowTables::CutAtEnd(TRealRowList CutList, Integer OldTotal, bool MarksReal)
{
    const std::vector<Integer>& Cut = CutList.Values();
    std::vector<Integer> Keys;
    if (Cut.empty())
        return Keys;
    // Cut must be ascending. Kept rows take 0 to NewTotal-1 in order and cut rows follow in
    // theirs: with OldTotal 5 and Cut {1, 3}, rows 0 to 4 go to 0, 3, 1, 4 and 2.
    const Integer NewTotal = OldTotal - static_cast<Integer>(Cut.size());
    std::vector<Integer> NewIndex(static_cast<size_t>(OldTotal));
    for (Integer I = 0, Kept = 0, Gone = 0; I < OldTotal; ++I) {
        const bool IsCut = Gone < static_cast<Integer>(Cut.size()) && Cut[static_cast<size_t>(Gone)] == I;
        NewIndex[static_cast<size_t>(I)] = IsCut ? NewTotal + Gone++ : Kept++;
    }
    auto Map = [&](Integer I) { return I >= 0 && I < OldTotal ? NewIndex[static_cast<size_t>(I)] : I; };
    if (!FKeys.empty()) {
        Resized(OldTotal);
        Integer W = 0;
        size_t G = 0;
        // The cut rows' keys are taken out in Cut order and only the kept rows keep keys in FKeys.
        for (Integer I = 0; I < FKeys.Count(); ++I) {
            if (G < Cut.size() && Cut[G] == I) {
                Keys.push_back(FKeys[I]);
                ++G;
                continue;
            }
            FKeys[W++] = FKeys[I];
        }
        FKeys.Resize(W);
        FKeyRowStale = true;
    }
    // Without keys in use each cut row reports -1.
    Keys.resize(Cut.size(), -1);
    for (Integer H = HiddenBefore(Cut.front()); H < HiddenCount(); ++H) {
        TGridItem& E = FHiddenRowStore[H];
        E.Idx = Map(E.Idx);
    }
    // Display marks are left alone; only real-row marks follow the remap.
    if (MarksReal)
        FMarks.Remap(Map);
    Follow(Map);
    if (static_cast<Integer>(FXRef.size()) == OldTotal) {
        std::vector<Integer> X(FXRef.size());
        for (Integer I = 0; I < OldTotal; ++I)
            X[static_cast<size_t>(Map(I))] = FXRef[static_cast<size_t>(I)];
        FXRef = std::move(X);
    }
    return Keys;
}

std::vector<Integer> TGridRowTables::HiddenBeforeBroughtBack(Integer Shown,
                                                             const std::vector<Integer>& Before) const
{
    const Integer Hidden = HiddenCount(), Back = static_cast<Integer>(Before.size());
    // The hidden rows before the shown row above the first one: it stays after them.
    Integer Low = 0;
    // IdxAt(Low) - Low is the number of shown rows before that entry, so Low counts the hidden
    // entries before shown row number Shown.
    while (Low < Hidden && FHiddenRowStore.IdxAt(Low) - Low < Shown)
        ++Low;
    std::vector<Integer> After(static_cast<size_t>(Back));
    // Each result is at least Low, at most Hidden and never below the one before: with Low 2,
    // Hidden 5 and Before {1, 4, 3}, the result is {2, 4, 4}.
    for (Integer K = 0; K < Back; ++K)
        After[static_cast<size_t>(K)] =
            std::clamp(std::max(Before[static_cast<size_t>(K)], K ? After[static_cast<size_t>(K - 1)] : Low),
                       Low, Hidden);
    return After;
}

std::vector<Integer> TGridRowTables::BroughtBackBefore(Integer Shown,
                                                       const std::vector<Integer>& Before) const
{
    std::vector<Integer> Rows;
    if (Before.empty() || HiddenCount() == 0)
        return Rows;
    // A row that goes after every hidden entry has none to name, so the result can be shorter than
    // Before.
    for (const Integer H : HiddenBeforeBroughtBack(Shown, Before))
        if (H < HiddenCount())
            Rows.push_back(FHiddenRowStore.IdxAt(H));
    return Rows;
}

void TGridRowTables::BroughtBack(Integer Shown, const std::vector<Integer>& Before, bool MarksReal)
{
    const Integer Hidden = HiddenCount(), Back = static_cast<Integer>(Before.size());
    if (Back == 0 || Hidden == 0)
        return;
    // The brought-back rows stand after all Shown shown and Hidden hidden rows; the total comes
    // from the keys when kept.
    const Integer Total = static_cast<Integer>(FKeys.size()) > 0 ? FKeys.Count() : Shown + Back + Hidden;
    const std::vector<Integer> After = HiddenBeforeBroughtBack(Shown, Before); // hidden rows before each
    // Now: the shown rows and the hidden ones in their order, then the rows brought back.
    const Integer Brought = Shown + Hidden;
    std::vector<Integer> NewIndex(static_cast<size_t>(std::max(Total, Brought + Back)));
    for (Integer I = 0; I < static_cast<Integer>(NewIndex.size()); ++I)
        NewIndex[static_cast<size_t>(I)] = I;
    size_t K = 0;
    // Each hidden entry moves down by the brought-back rows placed before it, and each
    // brought-back row lands after every shown row, the ones brought back before it, and its
    // hidden entries. With Shown 3, hidden rows at 1 and 4 and Before {0}: Low and After are 1,
    // the brought-back row 5 goes to 4, and hidden 4 goes to 5.
    for (Integer H = 0; H < Hidden; ++H) {
        while (K < After.size() && After[K] <= H)
            ++K;
        const Integer Idx = FHiddenRowStore.IdxAt(H);
        NewIndex[static_cast<size_t>(Idx)] = Idx + static_cast<Integer>(K);
    }
    for (Integer B = 0; B < Back; ++B)
        NewIndex[static_cast<size_t>(Brought + B)] = Shown + B + After[static_cast<size_t>(B)];
    for (Integer H = 0; H < Hidden; ++H) {
        TGridItem& E = FHiddenRowStore[H];
        E.Idx = NewIndex[static_cast<size_t>(E.Idx)];
    }
    // The unsorted order follows only while it covers every row.
    if (static_cast<Integer>(FXRef.size()) == Total) {
        std::vector<Integer> X(FXRef.size());
        for (Integer I = 0; I < Total; ++I)
            X[static_cast<size_t>(NewIndex[static_cast<size_t>(I)])] = FXRef[static_cast<size_t>(I)];
        FXRef = std::move(X);
    }
    Renumbered(NewIndex, MarksReal);
}

Integer TGridRowTables::RowKey(TRealRow Row, Integer Total)
{
    const Integer RealRow = Row.Value();
    // Keys start lazily: the first request fills every row with a fresh key.
    if (FKeys.empty())
        while (static_cast<Integer>(FKeys.size()) < Total)
            FKeys.push_back(FNextKey++);
    Resized(Total);
    if (RealRow < 0 || RealRow >= static_cast<Integer>(FKeys.size()))
        return -1;
    return FKeys[RealRow];
}

void TGridRowTables::RestoreKey(TRealRow RealRow, Integer Key, Integer Total)
{
    const Integer R = RealRow.Value();
    // Only a key handed out before and held by no row now goes back, and only to an existing row;
    // the key the row had is dropped.
    if (Key < 0 || Key >= FNextKey || RowOfKey(Key, Total) >= 0 || RowKey(RealRow, Total) < 0)
        return;
    FKeys[R] = Key;
    FKeyRowStale = true;
}

Integer TGridRowTables::RowOfKey(Integer Key, Integer Total)
{
    Resized(Total);
    if (Key < 0 || Key >= FNextKey || FKeys.empty())
        return -1;
    // The key-to-row table is rebuilt from FKeys only when stale; it is sized for every key handed
    // out, with -1 for keys no row holds.
    if (FKeyRowStale) {
        FKeyRow.assign(static_cast<size_t>(FNextKey), -1);
        for (Integer R = 0; R < FKeys.Count(); ++R)
            FKeyRow[static_cast<size_t>(FKeys[R])] = R;
        FKeyRowStale = false;
    }
    return FKeyRow[static_cast<size_t>(Key)];
}

Integer TGridRowTables::ColKey(TRealCol Col)
{
    const Integer RealCol = Col.Value();
    if (RealCol < 0)
        return -1;
    // Columns get keys lazily; new slots read -1 until asked for.
    if (RealCol >= static_cast<Integer>(FColKeys.size()))
        FColKeys.resize(static_cast<size_t>(RealCol) + 1, -1);
    Integer& K = FColKeys[static_cast<size_t>(RealCol)];
    if (K < 0) {
        K = FNextColKey++;
        FKeyColStale = true;
    }
    return K;
}

Integer TGridRowTables::ColOfKey(Integer Key)
{
    if (Key < 0 || Key >= FNextColKey)
        return -1;
    // The key-to-column table is rebuilt only when stale, with -1 for keys no column holds.
    if (FKeyColStale) {
        FKeyCol.assign(static_cast<size_t>(FNextColKey), -1);
        for (size_t C = 0; C < FColKeys.size(); ++C)
            if (FColKeys[C] >= 0)
                FKeyCol[static_cast<size_t>(FColKeys[C])] = static_cast<Integer>(C);
        FKeyColStale = false;
    }
    return FKeyCol[static_cast<size_t>(Key)];
}

void TGridRowTables::RealColumnMoved(TRealCol ColFrom, TRealCol ColTo)
{
    const Integer From = ColFrom.Value(), To = ColTo.Value();
    if (From < 0 || To < 0 || From == To)
        return;
    // Each hidden row's cells grow to cover both columns before MoveItem shifts them.
    const auto Need = static_cast<size_t>(std::max(From, To)) + 1;
    for (TGridItem& E : FHiddenRowStore) {
        if (E.Items.size() < Need)
            E.Items.resize(Need);
        MoveItem(E.Items, From, To);
    }
    for (TRealRowTable* T : FFollowers)
        T->ColumnsMapped([From, To](Integer I) { return MovedIndex(I, From, To); });
    // Which real columns are hidden moves with their cells: a hidden column between the two
    // places shifts by one real index like its texts.
    if (From <= MaxHideCol && To <= MaxHideCol) {
        MoveItem(FVisibleCols, From, To);
        MoveItem(FHiddenColWidths, From, To);
        MoveItem(FHiddenColMarked, From, To);
        FColMapsStale = true;
    }
    if (FColKeys.empty())
        return;
    // FColKeys grows with -1 so both ends exist before the move.
    if (FColKeys.size() < Need)
        FColKeys.resize(Need, -1);
    MoveItem(FColKeys, From, To);
    FKeyColStale = true;
}

void TGridRowTables::SetHiddenColWidth(TRealCol Col, Integer Width)
{
    const Integer RealCol = Col.Value();
    // Widths outside 0..32767 are clamped to fit the 16-bit store.
    if (RealCol >= 0 && RealCol <= MaxHideCol)
        FHiddenColWidths[static_cast<size_t>(RealCol)] =
            static_cast<std::int16_t>(std::clamp<Integer>(Width, 0, 32767));
}

void TGridRowTables::ColumnHidden(TRealCol Col, Integer Width)
{
    const Integer RealCol = Col.Value();
    // Only a shown column below MaxHideCol can hide; otherwise nothing changes.
    if (RealCol < 0 || RealCol >= MaxHideCol || !FVisibleCols[static_cast<size_t>(RealCol)])
        return;
    FHiddenColWidths[static_cast<size_t>(RealCol)] = static_cast<std::int16_t>(Width);
    // D is taken while the column is still shown, so it is its display place; its mark is kept
    // aside and its place closed in the display-indexed column marks.
    const Integer D = DisplColAt(RealCol);
    FHiddenColMarked[static_cast<size_t>(RealCol)] = FColMarks.Get(D) ? 1 : 0;
    FColMarks.Close({D});
    FVisibleCols[static_cast<size_t>(RealCol)] = 0;
    ++FHiddenColCount;
    FColMapsStale = true;
}

Integer TGridRowTables::ColumnShown(TRealCol Col)
{
    const Integer RealCol = Col.Value();
    // Returns 0 and changes nothing unless a hidden column below MaxHideCol is given; otherwise
    // returns its saved width.
    if (RealCol < 0 || RealCol >= MaxHideCol || FVisibleCols[static_cast<size_t>(RealCol)])
        return 0;
    FVisibleCols[static_cast<size_t>(RealCol)] = 1;
    --FHiddenColCount;
    FColMapsStale = true;
    // D is taken after the flag is set, so it is the place the column now shows at; the place
    // opens unmarked and the kept mark is restored.
    const Integer D = DisplColAt(RealCol);
    FColMarks.Open({D});
    if (FHiddenColMarked[static_cast<size_t>(RealCol)])
        FColMarks.Set(D, true);
    FHiddenColMarked[static_cast<size_t>(RealCol)] = 0;
    return FHiddenColWidths[static_cast<size_t>(RealCol)];
}

void TGridRowTables::SetColShownFlag(TRealCol Col, bool Shown)
{
    const Integer RealCol = Col.Value();
    if (RealCol < 0 || RealCol > MaxHideCol)
        return;
    // Sets the flag and marks the maps for rebuild; hidden count, widths and marks are left as
    // they are.
    FVisibleCols[static_cast<size_t>(RealCol)] = Shown ? 1 : 0;
    FColMapsStale = true;
}

void TGridRowTables::RebuildColMaps() const
{
    FDisplToRealCol.clear();
    FRealToDisplCol.assign(static_cast<size_t>(MaxHideCol) + 1, 0);
    Integer Hidden = 0;
    // A hidden column maps to the display place of the next shown one. With column 1 hidden: real
    // 0, 1, 2 and 3 map to 0, 1, 1 and 2, and the display list starts {0, 2, 3}.
    for (Integer I = 0; I < MaxHideCol; ++I) {
        FRealToDisplCol[static_cast<size_t>(I)] = I - Hidden; // hidden columns before I
        if (FVisibleCols[static_cast<size_t>(I)])
            FDisplToRealCol.push_back(I);
        else
            ++Hidden;
    }
    FColMapsStale = false;
}

TRealCol TGridRowTables::RealColOf(TDisplCol Col) const
{
    if (FColMapsStale)
        RebuildColMaps();
    const Integer D = Col.Value();
    // A negative display column gives real column 0.
    if (D < 0)
        return TRealCol(0);
    // Past the table every real column is shown: the hidden ones all lie before it.
    return TRealCol(D < static_cast<Integer>(FDisplToRealCol.size()) ? FDisplToRealCol[static_cast<size_t>(D)]
                                                                     : D + FHiddenColCount);
}

TDisplCol TGridRowTables::DisplColOf(TRealCol R) const
{
    return TDisplCol(DisplColAt(R.Value()));
}

Integer TGridRowTables::DisplColAt(Integer R) const
{
    // Negative columns pass through; past MaxHideCol every hidden column lies before, so their
    // count is subtracted.
    if (R < 0)
        return R;
    if (R >= MaxHideCol)
        return R - FHiddenColCount;
    if (FColMapsStale)
        RebuildColMaps();
    return FRealToDisplCol[static_cast<size_t>(R)];
}

void TGridRowTables::RealColumnsExchanged(TRealCol ColA, TRealCol ColB)
{
    const Integer A = ColA.Value(), B = ColB.Value();
    if (A < 0 || B < 0 || A == B)
        return;
    // Hidden rows' cells grow to cover both columns before the swap.
    const auto Need = static_cast<size_t>(std::max(A, B)) + 1;
    for (TGridItem& E : FHiddenRowStore) {
        if (E.Items.size() < Need)
            E.Items.resize(Need);
        std::swap(E.Items[static_cast<size_t>(A)], E.Items[static_cast<size_t>(B)]);
    }
    for (TRealRowTable* T : FFollowers)
        T->ColumnsMapped([A, B](Integer I) { return I == A ? B : I == B ? A : I; });
    // The user's mark goes with the column's cells: on its display column when the column is
    // shown, kept aside by its real column while it is hidden.
    auto Marked = [this](Integer C) {
        if (ColHidden(TRealCol(C)))
            return FHiddenColMarked[static_cast<size_t>(C)] != 0;
        return FColMarks.Get(DisplColAt(C));
    };
    auto SetMarked = [this](Integer C, bool Value) {
        if (ColHidden(TRealCol(C)))
            FHiddenColMarked[static_cast<size_t>(C)] = Value ? 1 : 0;
        else
            FColMarks.Set(DisplColAt(C), Value);
    };
    // Both marks are read before either is written, and written only when they differ.
    const bool MarkA = Marked(A), MarkB = Marked(B);
    if (MarkA != MarkB) {
        SetMarked(A, MarkB);
        SetMarked(B, MarkA);
    }
    if (FColKeys.empty())
        return;
    // FColKeys grows with -1 so both columns have slots before the swap.
    if (FColKeys.size() < Need)
        FColKeys.resize(Need, -1);
    std::swap(FColKeys[static_cast<size_t>(A)], FColKeys[static_cast<size_t>(B)]);
    FKeyColStale = true;
}

void TGridRowTables::RealColumnCleared(TRealCol RealCol, const std::function<void(TGridCell&)>& FreeCell)
{
    const Integer Col = RealCol.Value();
    if (Col < 0)
        return;
    // Each hidden row's cell in the column loses its text and object; FreeCell, when given, gets
    // the cell first.
    for (TGridItem& E : FHiddenRowStore) {
        if (Col >= static_cast<Integer>(E.Items.size()))
            continue;
        TGridCell& Cell = E.Items[static_cast<size_t>(Col)];
        Cell.Text.clear();
        if (FreeCell && Cell.Object)
            FreeCell(Cell);
        Cell.Object = nullptr;
    }
    // What other tables keep of the column goes with its cells.
    for (TRealRowTable* T : FFollowers)
        T->ColumnsMapped([Col](Integer I) { return I == Col ? -1 : I; });
    // The column's key is dropped, so a later ColKey gives it a fresh one.
    if (Col >= static_cast<Integer>(FColKeys.size()) || FColKeys[static_cast<size_t>(Col)] < 0)
        return;
    FColKeys[static_cast<size_t>(Col)] = -1;
    FKeyColStale = true;
}

void TGridRowTables::RestoreColKey(TRealCol RealCol, Integer Key)
{
    const Integer Col = RealCol.Value();
    // Only a key handed out before is restored, and only to a nonnegative column.
    if (Col < 0 || Key < 0 || Key >= FNextColKey)
        return;
    if (Col >= static_cast<Integer>(FColKeys.size()))
        FColKeys.resize(static_cast<size_t>(Col) + 1, -1);
    // No other column holds the key any more; drop it wherever it might still stand.
    std::replace(FColKeys.begin(), FColKeys.end(), Key, -1);
    FColKeys[static_cast<size_t>(Col)] = Key;
    FKeyColStale = true;
}

void TGridRowTables::AssignKeys(const std::vector<Integer>& Keys)
{
    // FKeys takes exactly the keys given, in order.
    FKeys.Resize(static_cast<Integer>(Keys.size()));
    for (Integer R = 0; R < FKeys.Count(); ++R)
        FKeys[R] = Keys[static_cast<size_t>(R)];
}

void TGridRowTables::RestoreAllKeys(const std::vector<Integer>& RowKeys, const std::vector<Integer>& ColKeys)
{
    // FNextKey and FNextColKey rise past every restored key, so fresh keys never repeat one.
    AssignKeys(RowKeys);
    for (Integer K : RowKeys)
        FNextKey = std::max(FNextKey, K + 1);
    FColKeys = ColKeys;
    for (Integer K : ColKeys)
        FNextColKey = std::max(FNextColKey, K + 1);
    // A row or column cut before and kept aside keeps its cells, but not a key a live one has
    // again: it takes a new one, and the cells cut with it at its other end (kept in the cut
    // columns by the row's key, in the cut rows by the column's key) follow it there, as does
    // the link of each line cut before it that it followed (it comes back before that line, not
    // before the live one that has the old key).
    auto Rekey = [](std::deque<TCutLine>& Lines, const std::vector<Integer>& Live, Integer& Next,
                    std::deque<TCutLine>& Others) {
        // Each cut line whose key a live row or column holds takes a fresh key; the other kind of
        // cut lines rename their cells filed under the old key, and NextKey links through Fresh
        // follow it.
        std::map<Integer, Integer> Fresh; // old key: new key
        for (TCutLine& L : Lines) {
            if (L.Key < 0 || std::find(Live.begin(), Live.end(), L.Key) == Live.end())
                continue;
            const Integer New = Next++;
            Fresh[L.Key] = New;
            for (TCutLine& O : Others)
                for (auto& [Key, Cell] : O.Cells)
                    if (Key == L.Key)
                        Key = New;
            L.Key = New;
        }
        for (TCutLine& L : Lines)
            if (const auto It = Fresh.find(L.NextKey); It != Fresh.end())
                L.NextKey = It->second;
    };
    // Rows are rekeyed first, so cut columns already hold the new row keys when cut columns are
    // rekeyed.
    Rekey(FCutRows, RowKeys, FNextKey, FCutCols);
    Rekey(FCutCols, ColKeys, FNextColKey, FCutRows);
    FKeyRowStale = true;
    FKeyColStale = true;
}

void TGridRowTables::Renumbered(const std::vector<Integer>& NewIndex, bool MarksReal)
{
    auto Map = [&](Integer I) {
        // An index out of range or mapped to a negative value keeps its place.
        return I >= 0 && I < static_cast<Integer>(NewIndex.size()) && NewIndex[static_cast<size_t>(I)] >= 0
                   ? NewIndex[static_cast<size_t>(I)]
                   : I;
    };
    if (MarksReal)
        FMarks.Remap(Map);
    Follow(Map);
    // Keys move only when they cover exactly the indexes mapped.
    if (!FKeys.empty() && FKeys.size() == NewIndex.size()) {
        std::vector<Integer> K(FKeys.size());
        for (Integer I = 0; I < FKeys.Count(); ++I)
            K[static_cast<size_t>(Map(I))] = FKeys[I];
        AssignKeys(K);
        FKeyRowStale = true;
    }
}

void TGridRowTables::Hid(TDisplRowList DisplList, std::vector<TGridItem>&& Entries, bool MarksReal)
{
    const std::vector<Integer>& Displ = DisplList.Values();
    // Entries pair by position with Displ: each takes its row's modified flag, and its display
    // mark when marks go by display row.
    for (size_t K = 0; K < Entries.size() && K < Displ.size(); ++K) {
        Entries[K].Modified = FModified.Get(Displ[K]);
        Entries[K].Marked = !MarksReal && FMarks.Get(Displ[K]);
    }
    FModified.Close(Displ);
    if (!MarksReal)
        FMarks.Close(Displ);
    // A handful of rows is inserted one by one; 3 entries into a store of 2000 do that (3 * 512 =
    // 1536 < 2000).
    if (Entries.size() == 1 || Entries.size() * 512 < FHiddenRowStore.size()) {
        // A few rows (a node's rows among many hidden ones): each straight into its place, at a
        // cost that does not grow with the rows hidden before.
        for (TGridItem& E : Entries)
            FHiddenRowStore.Insert(HiddenBefore(E.Idx), std::move(E));
        return;
    }
    if (FHiddenRowStore.empty()) {
        SetHidden(std::move(Entries));
        return;
    }
    // Otherwise the store and Entries, both ascending by Idx, merge in one pass;
    // std::inplace_merge is stable, so a stored entry comes before a new one with the same Idx.
    std::vector<TGridItem> All;
    All.reserve(FHiddenRowStore.size() + Entries.size());
    for (TGridItem& E : FHiddenRowStore)
        All.push_back(std::move(E));
    const size_t Mid = All.size();
    for (TGridItem& E : Entries)
        All.push_back(std::move(E));
    std::inplace_merge(All.begin(), All.begin() + static_cast<std::ptrdiff_t>(Mid), All.end(),
                       [](const TGridItem& A, const TGridItem& B) { return A.Idx < B.Idx; });
    SetHidden(std::move(All));
}

void TGridRowTables::Showing(TDisplRowList DisplPos, const std::vector<TGridItem>& Entries, bool MarksReal)
{
    const std::vector<Integer>& Pos = DisplPos.Values();
    // The reverse of Hid: the display places open unflagged, then each entry's saved flags return
    // to its place, paired by position.
    FModified.Open(Pos);
    if (!MarksReal)
        FMarks.Open(Pos);
    for (size_t K = 0; K < Entries.size() && K < Pos.size(); ++K) {
        if (Entries[K].Modified)
            FModified.Set(Pos[K], true);
        if (!MarksReal && Entries[K].Marked)
            FMarks.Set(Pos[K], true);
    }
}

std::vector<Integer> TGridRowTables::ClearMarks()
{
    // Hidden rows' marks clear in place; the returned indexes are only those of shown rows.
    for (TGridItem& E : FHiddenRowStore)
        E.Marked = false;
    return FMarks.Clear();
}

std::vector<TGridItem> TGridRowTables::TakeHidden(TRealRow RowFrom, TRealRow RowTo)
{
    const Integer From = RowFrom.Value(), To = RowTo.Value();
    // Takes the hidden entries with real rows from From through To, in store order, then erases
    // their slots.
    const Integer First = HiddenBefore(From);
    Integer Last = First;
    while (Last < HiddenCount() && FHiddenRowStore[Last].Idx <= To)
        ++Last;
    std::vector<TGridItem> Out;
    for (Integer K = First; K < Last; ++K)
        Out.push_back(std::move(FHiddenRowStore[K]));
    if (Last > First)
        FHiddenRowStore.EraseRange(First, Last);
    return Out;
}

std::vector<TGridItem> TGridRowTables::TakeHiddenInLevel(TRealRow RowFrom, TRealRow RowTo, Integer Level)
{
    const Integer From = RowFrom.Value(), To = RowTo.Value();
    const Integer First = HiddenBefore(From);
    Integer Last = First;
    while (Last < HiddenCount() && FHiddenRowStore[Last].Idx <= To)
        ++Last;
    std::vector<TGridItem> Out;
    // From the last down, so each erase leaves earlier positions in place; the reverse makes the
    // result ascending.
    for (Integer K = Last - 1; K >= First; --K)
        if (FHiddenRowStore[K].Level == Level)
            Out.push_back(FHiddenRowStore.Erase(K));
    std::reverse(Out.begin(), Out.end());
    return Out;
}

std::vector<TGridItem> TGridRowTables::TakeLevel(Integer Level)
{
    std::vector<TGridItem> Out, Keep;
    Out.reserve(FHiddenRowStore.size());
    Keep.reserve(FHiddenRowStore.size());
    // Both parts keep store order, so the kept entries stay ascending.
    for (TGridItem& E : FHiddenRowStore)
        (E.Level == Level ? Out : Keep).push_back(std::move(E));
    SetHidden(std::move(Keep));
    return Out;
}

namespace {

// The real rows not in the hidden store, ascending: the real row of each display row.
std::vector<Integer> ShownRealRows(const THiddenRows& H, Integer Shown)
{
    std::vector<Integer> Out;
    Out.reserve(static_cast<size_t>(std::max<Integer>(Shown, 0)));
    Integer J = 0;
    // Walks the real rows from 0, with J on the next hidden entry; the store must be ascending.
    for (Integer R = 0; static_cast<Integer>(Out.size()) < Shown; ++R) {
        if (J < H.Count() && H.IdxAt(J) == R) {
            ++J;
            continue;
        }
        Out.push_back(R);
    }
    return Out;
}

} // namespace

void TGridRowTables::HiddenToFirstOrder(Integer Shown, bool MarksReal)
{
    // Each hidden row goes to the real row numbered by its unsorted index; compacting first makes
    // those indexes dense.
    CompactXRef();
    std::vector<Integer> Target;
    Target.reserve(FHiddenRowStore.size());
    for (const TGridItem& E : FHiddenRowStore)
        Target.push_back(FXRef[static_cast<size_t>(E.Idx)]);
    HiddenTo(Target, Shown, MarksReal);
}

void TGridRowTables::HiddenTo(const std::vector<Integer>& Target, Integer Shown, bool MarksReal)
{
    auto& X = FXRef;
    auto& H = FHiddenRowStore;
    // Target[K] is the new real row of the K-th hidden entry, and the shown rows fill the rest in
    // their old order; NewIndex maps each old real row to its new one.
    const Integer Total = Shown + static_cast<Integer>(H.size());
    const std::vector<Integer> OldShown = ShownRealRows(H, Shown);
    std::vector<Integer> OldHidden;
    OldHidden.reserve(H.size());
    {
        size_t K = 0;
        for (TGridItem& E : H) {
            OldHidden.push_back(E.Idx);
            E.Idx = Target[K++];
        }
    }
    std::vector<size_t> Order(H.size());
    std::iota(Order.begin(), Order.end(), size_t{0});
    // The store is sorted again by the new indexes before ShownRealRows reads it.
    std::sort(Order.begin(), Order.end(), [&](size_t A, size_t B) {
        return H[static_cast<Integer>(A)].Idx < H[static_cast<Integer>(B)].Idx;
    });
    std::vector<TGridItem> Sorted;
    Sorted.reserve(H.size());
    for (size_t K : Order)
        Sorted.push_back(std::move(H[static_cast<Integer>(K)]));
    SetHidden(std::move(Sorted));
    const std::vector<Integer> NewShown = ShownRealRows(H, Shown);
    std::vector<Integer> NewIndex(static_cast<size_t>(Total), -1);
    for (size_t D = 0; D < OldShown.size(); ++D)
        NewIndex[static_cast<size_t>(OldShown[D])] = NewShown[D];
    for (size_t K = 0; K < OldHidden.size(); ++K)
        NewIndex[static_cast<size_t>(OldHidden[K])] = Target[K];
    // The unsorted order moves only while it covers every row.
    if (static_cast<Integer>(X.size()) == Total) {
        std::vector<Integer> Moved(X.size());
        for (size_t I = 0; I < X.size(); ++I)
            Moved[static_cast<size_t>(NewIndex[I])] = X[I];
        X = std::move(Moved);
    }
    Renumbered(NewIndex, MarksReal);
}

void TGridRowTables::SetHidden(std::vector<TGridItem>&& Entries)
{
    // Entries must be ascending by Idx: LowerBound and the merges depend on it.
    FHiddenRowStore.Assign(std::move(Entries));
}
