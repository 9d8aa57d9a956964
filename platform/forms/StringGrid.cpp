// TDrawGrid (events), TStringGrid (texts and objects in the sparse store) and the string-list
// views of its rows and columns.

#include "platform/forms/Grids.h"

#include <algorithm>
#include <utility>

namespace {

// Indexes past this are refused rather than allocated.
constexpr Integer MaxCellIndex = 0x1000000;

// Throws EInvalidGridOperation for negative indexes and for ones at or past MaxCellIndex. Cell
// reads and writes are not bounded by ColCount or RowCount, so cells outside the shown counts can
// still be stored and read.
void CheckCellIndex(Integer ACol, Integer ARow)
{
    if (ACol < 0 || ARow < 0 || ACol >= MaxCellIndex || ARow >= MaxCellIndex)
        throw EInvalidGridOperation(SGridIndexOutOfRange);
}

} // namespace

// ---- TDrawGrid ------------------------------------------------------------------------------------

bool TDrawGrid::SelectCell(Integer ACol, Integer ARow)
{
    // With no OnSelectCell handler every cell can be selected. A handler refuses a cell by setting
    // CanSelect to false.
    bool CanSelect = true;
    if (OnSelectCell)
        OnSelectCell(this, ACol, ARow, CanSelect);
    return CanSelect;
}

void TDrawGrid::DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState)
{
    if (OnDrawCell)
        OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TDrawGrid::TopLeftChanged()
{
    // The base class runs first, and then the OnTopLeftChanged event fires.
    TCustomGrid::TopLeftChanged();
    if (OnTopLeftChanged)
        OnTopLeftChanged(this);
}

void TDrawGrid::ColumnMoved(Integer FromIndex, Integer ToIndex)
{
    if (OnColumnMoved)
        OnColumnMoved(this, FromIndex, ToIndex);
}

void TDrawGrid::RowMoved(Integer FromIndex, Integer ToIndex)
{
    if (OnRowMoved)
        OnRowMoved(this, FromIndex, ToIndex);
}

AnsiString TDrawGrid::GetEditMask(Integer ACol, Integer ARow)
{
    // The result stays empty unless an OnGetEditMask handler fills it.
    AnsiString Result;
    if (OnGetEditMask)
        OnGetEditMask(this, ACol, ARow, Result);
    return Result;
}

AnsiString TDrawGrid::GetEditText(Integer ACol, Integer ARow)
{
    AnsiString Result;
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, Result);
    return Result;
}

void TDrawGrid::SetEditText(Integer ACol, Integer ARow, const AnsiString& Value)
{
    if (OnSetEditText)
        OnSetEditText(this, ACol, ARow, Value);
}

// ---- TStringGrid ----------------------------------------------------------------------------------

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}

TStringGrid::~TStringGrid() = default;

// A cell that was never stored reads as an empty string, so reading never adds an entry to the
// store.
AnsiString TStringGrid::Cells(Integer ACol, Integer ARow) const
{
    CheckCellIndex(ACol, ARow);
    const TGridCell* C = FStore.Find(ACol, ARow);
    return C ? C->Text : AnsiString();
}

void TStringGrid::SetCells(Integer ACol, Integer ARow, const AnsiString& Value)
{
    CheckCellIndex(ACol, ARow);
    FStore.SetText(ACol, ARow, Value, ColCount());
    // Every text write goes through CellTextSet, which repaints the cell and may update a shown
    // in-place editor.
    CellTextSet(ACol, ARow);
}

void TStringGrid::SetCells(Integer ACol, Integer ARow, AnsiString&& Value)
{
    CheckCellIndex(ACol, ARow);
    FStore.SetText(ACol, ARow, std::move(Value), ColCount());
    CellTextSet(ACol, ARow);
}

void TStringGrid::CellTextSet(Integer ACol, Integer ARow)
{
    InvalidateCell(ACol, ARow);
    // A shown editor on this cell that the user has not touched follows the new text.
    if (FInplaceEdit && FEditorMode && FInplaceCol == ACol && FInplaceRow == ARow &&
        FInplaceEdit->Visible() && !FInplaceEdit->Modified()) {
        // The text is read back from the store rather than passed in, because the rvalue overload
        // of SetCells has already moved its Value away.
        const TGridCell* C = FStore.Find(ACol, ARow);
        const AnsiString Value = C ? C->Text : AnsiString();
        if (FInplaceEdit->Text() != Value) {
            FInplaceEdit->SetText(Value);
            // SetText may mark the editor as modified. Clearing the flag keeps the
            // untouched-editor condition above true, so later writes to this cell keep following
            // into the editor.
            FInplaceEdit->SetModified(false);
        }
    }
}

TObject* TStringGrid::Objects(Integer ACol, Integer ARow) const
{
    // Like Cells, a missing cell gives nullptr rather than creating an entry.
    CheckCellIndex(ACol, ARow);
    const TGridCell* C = FStore.Find(ACol, ARow);
    return C ? C->Object : nullptr;
}

void TStringGrid::SetObjects(Integer ACol, Integer ARow, TObject* Value)
{
    CheckCellIndex(ACol, ARow);
    FStore.SetObject(ACol, ARow, Value, ColCount());
    InvalidateCell(ACol, ARow);
}

// Creates one string view per index on first request and caches it in the grid-owned vector, so
// later calls return the same pointer. For example, Cols(5) on an empty cache grows the vector to
// six slots, and only slot 5 is filled. The index is bounded by MaxCellIndex, not by the current
// counts.
TStringGridStrings* TStringGrid::View(std::vector<std::unique_ptr<TStringGridStrings>>& Views, Integer Index,
                                      bool IsColumn)
{
    if (Index < 0 || Index >= MaxCellIndex)
        throw EInvalidGridOperation(SGridIndexOutOfRange);
    if (Index >= static_cast<Integer>(Views.size()))
        Views.resize(static_cast<size_t>(Index) + 1);
    if (!Views[Index])
        Views[Index] = std::make_unique<TStringGridStrings>(this, Index, IsColumn);
    return Views[Index].get();
}

TStrings* TStringGrid::Cols(Integer Index)
{
    return View(FColViews, Index, true);
}

TStrings* TStringGrid::Rows(Integer Index)
{
    return View(FRowViews, Index, false);
}

void TStringGrid::DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState)
{
    if (FDefaultDrawing) {
        const TGridCell* C = FStore.Find(ACol, ARow);
        // Default drawing writes the stored text inset 2 pixels from the rect's top-left. The
        // OnDrawCell event then fires after it and can draw over it.
        Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, C ? C->Text : AnsiString());
    }
    TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

// Data moves with its column or row through the whole store, beyond the counts too, so that
// cells kept past ColCount travel with the rest of their row.
void TStringGrid::ColumnMoved(Integer FromIndex, Integer ToIndex)
{
    FStore.MoveColumn(FromIndex, ToIndex);
    // The whole grid is repainted because every column or row between FromIndex and ToIndex
    // changes place.
    InvalidateGrid();
    TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::RowMoved(Integer FromIndex, Integer ToIndex)
{
    FStore.MoveRow(FromIndex, ToIndex);
    InvalidateGrid();
    TDrawGrid::RowMoved(FromIndex, ToIndex);
}

void TStringGrid::ExchangeRows(Integer A, Integer B)
{
    // Unlike cell access, an exchange is bounded by the current RowCount.
    if (A < 0 || B < 0 || A >= RowCount() || B >= RowCount())
        throw EInvalidGridOperation(SGridIndexOutOfRange);
    FStore.ExchangeRows(A, B);
    TDrawGrid::ExchangeRows(A, B);
}

void TStringGrid::DeleteRows(Integer ARow, Integer ACount)
{
    // Checked before the store changes, so that a refused deletion moves nothing.
    CheckRowDeletion(ARow, ACount);
    // The store is rearranged for the removed rows, using the current RowCount, before the base
    // class changes the grid.
    FStore.MoveRowsToEnd(ARow, ACount, RowCount());
    TDrawGrid::DeleteRows(ARow, ACount);
}

AnsiString TStringGrid::GetEditText(Integer ACol, Integer ARow)
{
    // The cell's text is the starting value, so an OnGetEditText handler can adjust it or leave it
    // as it is.
    AnsiString Result = Cells(ACol, ARow);
    if (OnGetEditText)
        OnGetEditText(this, ACol, ARow, Result);
    return Result;
}

void TStringGrid::SetEditText(Integer ACol, Integer ARow, const AnsiString& Value)
{
    // The cell is written only when the text differs, which saves a repaint and an editor update.
    // OnSetEditText fires in either case.
    if (Value != Cells(ACol, ARow))
        SetCells(ACol, ARow, Value);
    TDrawGrid::SetEditText(ACol, ARow, Value);
}

// ---- TStringGridStrings -----------------------------------------------------------------------------

void TStringGridStrings::CheckIndex(Integer Index) const
{
    // View indexes are bounded by the grid's current count, which is tighter than the store's
    // MaxCellIndex limit.
    if (Index < 0 || Index >= GetCount())
        throw EInvalidGridOperation(SGridIndexOutOfRange);
}

Integer TStringGridStrings::GetCount() const
{
    // A column view has one entry per row, and a row view has one entry per column.
    return FIsColumn ? FGrid->RowCount() : FGrid->ColCount();
}

AnsiString TStringGridStrings::Get(Integer Index) const
{
    CheckIndex(Index);
    return FIsColumn ? FGrid->Cells(FIndex, Index) : FGrid->Cells(Index, FIndex);
}

TObject* TStringGridStrings::GetObject(Integer Index) const
{
    CheckIndex(Index);
    return FIsColumn ? FGrid->Objects(FIndex, Index) : FGrid->Objects(Index, FIndex);
}

void TStringGridStrings::Put(Integer Index, const AnsiString& S)
{
    CheckIndex(Index);
    if (FIsColumn)
        FGrid->SetCells(FIndex, Index, S);
    else
        FGrid->SetCells(Index, FIndex, S);
}

void TStringGridStrings::PutObject(Integer Index, TObject* AObject)
{
    CheckIndex(Index);
    if (FIsColumn)
        FGrid->SetObjects(FIndex, Index, AObject);
    else
        FGrid->SetObjects(Index, FIndex, AObject);
}

// Normally Add writes to the first slot whose text is empty, whatever its object. For example,
// with slots 0 and 1 filled and slot 2 empty it writes slot 2 and returns 2. It returns -1 when
// every slot has text. After a Clear made during an update, FNextAdd fills slots in order instead,
// even with empty strings, and returns -1 once the count is reached.
Integer TStringGridStrings::Add(const AnsiString& S)
{
    const Integer N = GetCount();
    if (FNextAdd >= 0) {
        if (FNextAdd >= N)
            return -1;
        Put(FNextAdd, S);
        return FNextAdd++;
    }
    for (Integer I = 0; I < N; ++I)
        if (Get(I).empty()) {
            Put(I, S);
            return I;
        }
    return -1;
}

void TStringGridStrings::Assign(TPersistent* Source)
{
    // A source that is not a TStrings is passed to the base class's Assign.
    auto* From = dynamic_cast<TStrings*>(Source);
    if (!From) {
        TStrings::Assign(Source);
        return;
    }
    // Read the source first: it may be a view of the same grid overlapping this one.
    const Integer N = GetCount();
    // Only the first min(N, source count) items are copied, and the remaining slots are cleared.
    // For example, a five-slot view given three strings keeps those three, followed by two empty
    // slots with null objects.
    const Integer M = std::min(N, From->Count());
    std::vector<std::pair<AnsiString, TObject*>> Items;
    Items.reserve(static_cast<size_t>(M));
    for (Integer I = 0; I < M; ++I)
        Items.emplace_back(From->Strings(I), From->Objects(I));
    BeginUpdate();
    for (Integer I = 0; I < N; ++I) {
        Put(I, I < M ? Items[I].first : AnsiString());
        PutObject(I, I < M ? Items[I].second : nullptr);
    }
    EndUpdate();
}

Integer TStringGridStrings::AddObject(const AnsiString& S, TObject* AObject)
{
    // The object is stored only when Add found a slot, so a full view leaves it unattached and
    // returns -1.
    const Integer Result = Add(S);
    if (Result >= 0)
        PutObject(Result, AObject);
    return Result;
}

void TStringGridStrings::Clear()
{
    // Clearing empties the text and the object of every slot, but the length stays the grid's
    // count, because the view cannot shrink.
    const Integer N = GetCount();
    for (Integer I = 0; I < N; ++I) {
        Put(I, AnsiString());
        PutObject(I, nullptr);
    }
    // A list refilled after a Clear (Text, CommaText) takes its strings in order, empty ones too.
    if (UpdateCount() > 0)
        FNextAdd = 0;
}

void TStringGridStrings::SetUpdateState(bool Updating)
{
    // When this is called with false, in-order filling ends, and later Add calls search for empty
    // slots again.
    if (!Updating)
        FNextAdd = -1;
}

void TStringGridStrings::Delete(Integer)
{
    // A view's length is fixed by the grid's counts, so removing an item through it is refused.
    throw EInvalidGridOperation(SInvalidStringGridOp);
}

void TStringGridStrings::Insert(Integer, const AnsiString&)
{
    // Inserting is refused for the same reason. Add and AddObject write into existing slots
    // instead.
    throw EInvalidGridOperation(SInvalidStringGridOp);
}
