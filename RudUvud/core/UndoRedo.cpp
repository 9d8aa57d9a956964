#include "RudUvud/core/UndoRedo.h"

#include "RudUvud/core/BaseGrid.h"

#include <algorithm>

namespace {

bool IsSequenceMarker(const TUndoRedoItem* I)
{
    return I->SequenceStart() || I->SequenceStop();
}

} // namespace

TRudUvudUndoRedo::TRudUvudUndoRedo(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TUndoRedoCollection>())
{
}

TRudUvudUndoRedo::~TRudUvudUndoRedo() = default;

void TRudUvudUndoRedo::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (FGrid && AComponent == static_cast<TComponent*>(FGrid))
        FGrid = nullptr;
    for (Integer K = 0; K < FItems->Count(); ++K)
        if (TUndoRedoItem* I = FItems->Items(K);
            I->Grid() && AComponent == static_cast<TComponent*>(I->Grid()))
            I->GridFreed();
}

TUndoRedoItem* TRudUvudUndoRedo::AddItem()
{
    return static_cast<TUndoRedoItem*>(FItems->Add());
}

// The oldest step: the items from the first one to its sequence's stop marker (a change outside
// a sequence, or a stop marker left alone, is a step of one item). 0 for a sequence still open:
// that is the step being recorded.
Integer TRudUvudUndoRedo::OldestStepLength() const
{
    const Integer N = FItems->Count();
    if (N == 0 || FHold == 0)
        return 0;
    if (!FItems->Items(0)->SequenceStart())
        return 1;
    for (Integer K = 1; K < N; ++K)
        if (FItems->Items(K)->SequenceStop())
            return K + 1;
    return 0;
}

bool TRudUvudUndoRedo::DropStep(bool KeepLast)
{
    const Integer Len = OldestStepLength();
    if (Len == 0 || (KeepLast && Len == FItems->Count()))
        return false;
    for (Integer K = 0; K < Len; ++K)
        FItems->Delete(0);
    FLevel = std::max<Integer>(0, FLevel - Len);
    if (FHold > 0)
        FHold = std::max<Integer>(0, FHold - Len);
    return true;
}

bool TRudUvudUndoRedo::DropOldest()
{
    return DropStep(true);
}

// Room for one more item: whole older steps go, never the step being recorded, which is kept
// whole however long it grows.
void TRudUvudUndoRedo::MakeRoom()
{
    while (FMaxLevel > 0 && FItems->Count() >= FMaxLevel && DropStep(false)) {
    }
}

void TRudUvudUndoRedo::RegisterChange(Integer ACol, Integer ARow, const AnsiString& OrigValue,
                                      const AnsiString& NewValue)
{
    MakeRoom();
    TUndoRedoItem* I = AddItem();
    I->SetCol(ACol);
    I->SetRow(ARow);
    I->SetRowKey(FGrid ? FGrid->UndoRowKey(ARow) : -1);
    I->SetColKey(FGrid ? FGrid->UndoColKey(ACol) : -1);
    I->SetValue(NewValue);
    I->SetOrigValue(FGrid && I->RowKey() >= 0
                        ? FGrid->UndoOwnText(I->ColKey(), FGrid->UndoKeyRow(I->RowKey()), OrigValue)
                        : OrigValue);
    FLevel = FItems->Count();
    ++FRegistered;
}

void TRudUvudUndoRedo::RegisterRealChange(Integer ACol, Integer ARow, Integer ARealRow,
                                          const AnsiString& OrigValue, const AnsiString& NewValue)
{
    const std::uint64_t Was = FRegistered;
    RegisterChange(ACol, ARow, OrigValue, NewValue);
    // Only an item this call added (an override may have kept it out) takes the real row's key.
    if (FGrid && FRegistered != Was && FItems->Count() > 0) {
        TUndoRedoItem* I = FItems->Items(FItems->Count() - 1);
        I->SetRowKey(FGrid->UndoRealRowKey(ARealRow));
        I->SetOrigValue(FGrid->UndoOwnText(I->ColKey(), ARealRow, OrigValue));
    }
}

TUndoRedoItem* TRudUvudUndoRedo::AddCellItem(TBaseGrid* AGrid, Integer ACol, Integer ARealRow)
{
    MakeRoom();
    TUndoRedoItem* I = AddItem();
    I->SetCol(ACol);
    const Integer Shown = AGrid->ShownRowOf(ARealRow);
    I->SetRow(Shown >= 0 ? Shown : ARealRow);
    I->SetRowKey(AGrid->UndoRealRowKey(ARealRow));
    I->SetColKey(AGrid->UndoColKey(ACol));
    return I;
}

void TRudUvudUndoRedo::RegisterGridChange(TBaseGrid* AGrid, Integer ACol, Integer ARealRow,
                                          const AnsiString& OrigValue, const AnsiString& NewValue)
{
    if (!AGrid)
        return;
    if (AGrid == FGrid) {
        const Integer Shown = AGrid->ShownRowOf(ARealRow);
        RegisterRealChange(ACol, Shown >= 0 ? Shown : ARealRow, ARealRow, OrigValue, NewValue);
        return;
    }
    TUndoRedoItem* I = AddCellItem(AGrid, ACol, ARealRow);
    I->SetValue(NewValue);
    I->SetOrigValue(AGrid->UndoOwnText(I->ColKey(), ARealRow, OrigValue));
    I->SetGrid(AGrid);
    // Told when that grid goes, so that its items are left out from then on.
    AGrid->FreeNotification(this);
    FLevel = FItems->Count();
    ++FRegistered;
}

void TRudUvudUndoRedo::RegisterKeptChange(TBaseGrid* AGrid, Integer AColKey, Integer ARealRow,
                                          const AnsiString& OrigValue, const AnsiString& NewValue)
{
    if (!AGrid || AColKey < 0)
        return;
    MakeRoom();
    TUndoRedoItem* I = AddItem();
    I->SetCol(-1);
    const Integer Shown = AGrid->ShownRowOf(ARealRow);
    I->SetRow(Shown >= 0 ? Shown : ARealRow);
    I->SetRowKey(AGrid->UndoRealRowKey(ARealRow));
    I->SetColKey(AColKey);
    I->SetValue(NewValue);
    I->SetOrigValue(OrigValue);
    I->SetKept(true);
    if (AGrid != FGrid) {
        I->SetGrid(AGrid);
        AGrid->FreeNotification(this);
    }
    FLevel = FItems->Count();
    ++FRegistered;
}

bool TRudUvudUndoRedo::ReopenSequence(Integer Count)
{
    if (Count <= 0 || FItems->Count() != Count || FLevel != Count ||
        !FItems->Items(Count - 1)->SequenceStop())
        return false;
    FItems->Delete(Count - 1);
    FLevel = FItems->Count();
    return true;
}

void TRudUvudUndoRedo::RegisterRowRemoval(TBaseGrid* AGrid, Integer ARealRow, std::vector<AnsiString> Texts)
{
    if (!AGrid)
        return;
    MakeRoom();
    TUndoRedoItem* I = AddItem();
    I->SetCol(-1);
    I->SetRow(ARealRow);
    I->SetRowKey(AGrid->UndoRealRowKey(ARealRow));
    I->SetRemovedRow(std::move(Texts));
    if (AGrid != FGrid) {
        I->SetGrid(AGrid);
        AGrid->FreeNotification(this);
    }
    FLevel = FItems->Count();
    ++FRegistered;
}

void TRudUvudUndoRedo::RegisterBlock(TBaseGrid* AGrid, Integer ACol, Integer ARealRow, Integer NCols,
                                     Integer NRows, bool Merged)
{
    if (!AGrid || NCols < 1 || NRows < 1)
        return;
    TUndoRedoItem* I = AddCellItem(AGrid, ACol, ARealRow);
    I->SetBlock(NCols, NRows, Merged);
    std::vector<Integer> Keys;
    for (Integer C = ACol; C < ACol + NCols; ++C)
        Keys.push_back(AGrid->UndoColKey(C));
    I->SetBlockColKeys(std::move(Keys));
    std::vector<Integer> Rows;
    for (Integer R = ARealRow; R < ARealRow + NRows; ++R)
        Rows.push_back(AGrid->UndoRealRowKey(R));
    I->SetBlockRowKeys(std::move(Rows));
    if (AGrid != FGrid) {
        I->SetGrid(AGrid);
        AGrid->FreeNotification(this);
    }
    FLevel = FItems->Count();
    ++FRegistered;
}

void TRudUvudUndoRedo::RegisterLook(TBaseGrid* AGrid, Integer ACol, Integer ARealRow,
                                    const AnsiString& Before, const AnsiString& After)
{
    if (!AGrid || Before == After)
        return;
    TUndoRedoItem* I = AddCellItem(AGrid, ACol, ARealRow);
    I->SetLook(Before, After);
    if (AGrid != FGrid) {
        I->SetGrid(AGrid);
        AGrid->FreeNotification(this);
    }
    FLevel = FItems->Count();
    ++FRegistered;
}

void TRudUvudUndoRedo::RegisterImage(TBaseGrid* AGrid, std::shared_ptr<const TUndoGridImage> Before,
                                     std::shared_ptr<const TUndoGridImage> After)
{
    if (!AGrid || !Before || !After)
        return;
    MakeRoom();
    TUndoRedoItem* I = AddItem();
    I->SetCol(-1);
    I->SetRow(-1);
    I->SetImages(std::move(Before), std::move(After));
    if (AGrid != FGrid) {
        I->SetGrid(AGrid);
        AGrid->FreeNotification(this);
    }
    FLevel = FItems->Count();
    ++FRegistered;
}

void TRudUvudUndoRedo::RegisterOpened(TBaseGrid* AGrid, std::vector<std::pair<Integer, Integer>> Rows,
                                      std::vector<std::pair<Integer, Integer>> Cols,
                                      const TOpenedFixed& Fixed)
{
    if (!AGrid || (Rows.empty() && Cols.empty()))
        return;
    MakeRoom();
    TUndoRedoItem* I = AddItem();
    I->SetCol(-1);
    I->SetRow(-1);
    I->SetOpened(std::move(Rows), std::move(Cols), Fixed);
    if (AGrid != FGrid) {
        I->SetGrid(AGrid);
        AGrid->FreeNotification(this);
    }
    FLevel = FItems->Count();
    ++FRegistered;
}

void TRudUvudUndoRedo::AddMarker(bool Start)
{
    TUndoRedoItem* I = AddItem();
    I->SetCol(-1);
    I->SetRow(-1);
    I->SetSequenceStart(Start);
    I->SetSequenceStop(!Start);
    FLevel = FItems->Count();
    // A step done: the older steps it leaves no room for go.
    if (!Start)
        while (FMaxLevel > 0 && FItems->Count() > FMaxLevel && DropStep(true)) {
        }
}

void TRudUvudUndoRedo::StartSequence()
{
    AddMarker(true);
}

void TRudUvudUndoRedo::StopSequence()
{
    AddMarker(false);
}

void TRudUvudUndoRedo::JoinHeld()
{
    const Integer Since = FHold;
    FHold = -1;
    if (Since >= 0) {
        JoinSince(Since);
        // Only empty sequences came (a paste that changed no cell): they are gone, and what was
        // undone before stays undone, to be redone.
        if (FItems->Count() == Since)
            FLevel = std::min(FHoldLevel, Since);
    }
    while (FMaxLevel > 0 && FItems->Count() > FMaxLevel && DropStep(true)) {
    }
}

void TRudUvudUndoRedo::Reset()
{
    FHold = -1;
    FItems->Clear();
    FLevel = 0;
}

// Focus follows the change to the display column of its column in both directions (with hidden
// columns the stored column can lie past the grid); a cell no longer in the grid is not focused.
void TRudUvudUndoRedo::FocusCell(Integer ACol, Integer ARow)
{
    const Integer C = FGrid->DisplColIndex(ACol);
    if (C < 0 || C >= FGrid->ColCount() || ARow < 0 || ARow >= FGrid->RowCount())
        return;
    // A current cell no longer in the grid (a hidden selection, rows or columns removed since)
    // is no place to move from: the cell is made the selection at once, as FocusCell does.
    if (FGrid->Col() < 0 || FGrid->Col() >= FGrid->ColCount() || FGrid->Row() < 0 ||
        FGrid->Row() >= FGrid->RowCount()) {
        FGrid->SetSelection(TGridRect{C, ARow, C, ARow});
        return;
    }
    FGrid->SetCol(C);
    FGrid->SetRow(ARow);
}

Integer TRudUvudUndoRedo::WriteItem(TUndoRedoItem* I, const AnsiString& Text,
                                    const TRudUvudUndoRedoEvent& Event)
{
    if (IsSequenceMarker(I))
        return -1;
    if (I->OtherGrid())
        return WriteOtherGrid(I, Text, Event);
    const Integer Real = I->RowKey() >= 0 ? FGrid->UndoKeyRow(I->RowKey()) : I->Row();
    if (Real < 0) {
        // A row set aside by a smaller count keeps its cells for when it comes back.
        if (I->RowKey() >= 0 && I->ColKey() >= 0 && FGrid->WriteSetAsideCell(I->ColKey(), I->RowKey(), Text))
            return -1;
        // The row was removed; a group header gone with its grouping stands for its rows.
        WriteStandIn(FGrid, I, Text, Event);
        return -1;
    }
    if (I->Kept() && FGrid->WriteKeptValue(I->ColKey(), Real, Text))
        return -1;
    const Integer Col = I->ColKey() >= 0 ? FGrid->UndoKeyCol(I->ColKey()) : I->Col();
    if (Col < 0) {
        // A column out of the grid for a while (grouped) keeps its cells: the change is made
        // there. Else the column was removed.
        // The program's event names grid cells: it is not told of a cell out of the grid.
        // A column set aside by a smaller count keeps them as well.
        AnsiString Value = Text;
        if (I->ColKey() >= 0 && !FGrid->KeptCell(I->ColKey(), Real, Value, true) && I->RowKey() >= 0)
            FGrid->WriteSetAsideCell(I->ColKey(), I->RowKey(), Text);
        return -1;
    }
    const Integer Shown = FGrid->ShownRowOf(Real);
    const AnsiString Put = I->ColKey() >= 0 ? FGrid->UndoShownText(I->ColKey(), Real, Text) : Text;
    if (Event)
        Event(this, FGrid, Col, Shown >= 0 ? Shown : Real, FGrid->GetRealRowCell(Col, Real), Put);
    FGrid->SetRealRowCell(Col, Real, Put);
    if (I->ColKey() >= 0) {
        // The row may go over to the header of its value: focused where it stands then.
        FGrid->UndoWroteCell(I->ColKey(), Real);
        const Integer Now = I->RowKey() >= 0 ? FGrid->UndoKeyRow(I->RowKey()) : Real;
        const Integer At = Now >= 0 ? FGrid->ShownRowOf(Now) : -1;
        if (At >= 0)
            FocusCell(Col, At);
        return At;
    }
    if (Shown >= 0)
        FocusCell(Col, Shown);
    return Shown;
}

// A change of another grid than the linked one is written there; its grid is neither focused nor
// repainted by the caller.
Integer TRudUvudUndoRedo::WriteOtherGrid(TUndoRedoItem* I, const AnsiString& Text,
                                         const TRudUvudUndoRedoEvent& Event)
{
    TBaseGrid* G = I->Grid();
    if (!G)
        return -1; // the grid was freed
    const Integer Real = G->UndoKeyRow(I->RowKey());
    if (Real < 0) {
        if (I->RowKey() >= 0 && I->ColKey() >= 0 && G->WriteSetAsideCell(I->ColKey(), I->RowKey(), Text))
            return -1;
        WriteStandIn(G, I, Text, Event); // as in the linked grid
        return -1;
    }
    if (I->Kept() && G->WriteKeptValue(I->ColKey(), Real, Text))
        return -1;
    const Integer Col = G->UndoKeyCol(I->ColKey());
    if (Col < 0) {
        AnsiString Value = Text; // a column out of the grid for a while keeps its cells
        if (!G->KeptCell(I->ColKey(), Real, Value, true) && I->RowKey() >= 0)
            G->WriteSetAsideCell(I->ColKey(), I->RowKey(), Text);
        return -1;
    }
    const Integer Shown = G->ShownRowOf(Real);
    const AnsiString Put = G->UndoShownText(I->ColKey(), Real, Text);
    if (Event)
        Event(this, G, Col, Shown >= 0 ? Shown : Real, G->GetRealRowCell(Col, Real), Put);
    G->SetRealRowCell(Col, Real, Put);
    G->UndoWroteCell(I->ColKey(), Real);
    G->Invalidate();
    return -1;
}

// The change of a row gone that stood for others (a group's header: its text was the value of its
// group's rows) is made in those of the rows that still hold the value it stood for, in the
// column out of the grid for a while as well.
void TRudUvudUndoRedo::WriteStandIn(TBaseGrid* G, TUndoRedoItem* I, const AnsiString& Text,
                                    const TRudUvudUndoRedoEvent& Event)
{
    if (I->RowKey() < 0 || I->ColKey() < 0)
        return;
    TUndoStandIn* S = G->UndoStandIn(I->ColKey(), I->RowKey());
    if (!S)
        return;
    for (const Integer Key : S->RowKeys) {
        const Integer Real = G->UndoKeyRow(Key);
        if (Real < 0)
            continue;
        const Integer Col = G->UndoKeyCol(S->ValueColKey);
        if (Col < 0) {
            AnsiString Own;
            if (G->KeptCell(S->ValueColKey, Real, Own, false) && Own == S->Current) {
                AnsiString Value = Text;
                G->KeptCell(S->ValueColKey, Real, Value, true);
            }
            continue;
        }
        const AnsiString Shown = G->GetRealRowCell(Col, Real);
        if (G->UndoOwnText(S->ValueColKey, Real, Shown) != S->Current)
            continue;
        const AnsiString Put = G->UndoShownText(S->ValueColKey, Real, Text);
        if (Event) {
            const Integer At = G->ShownRowOf(Real);
            Event(this, G, Col, At >= 0 ? At : Real, Shown, Put);
        }
        G->SetRealRowCell(Col, Real, Put);
        G->UndoWroteCell(S->ValueColKey, Real);
    }
    S->Current = Text;
    G->Invalidate();
}

// A removed row comes back at its real row (before the hidden rows that followed it), with its own
// key, and goes again on redo.
void TRudUvudUndoRedo::PlaceRemovedRow(TUndoRedoItem* I, bool Back)
{
    TBaseGrid* G = I->OtherGrid() ? I->Grid() : FGrid;
    if (!G || I->RowOut() != Back)
        return;
    if (Back)
        I->SetRowKey(G->UndoInsertRow(I->Row(), I->RowTexts(), I->RowKey()));
    else if (I->RowKey() >= 0)
        G->UndoRemoveRow(I->RowKey());
    I->SetRowOut(!Back);
}

// The grid of an item's cell, with the cell's column and real row where it is now; none once its
// grid, row or column is gone.
TBaseGrid* TRudUvudUndoRedo::CellNow(TUndoRedoItem* I, Integer& Col, Integer& Real)
{
    TBaseGrid* G = I->OtherGrid() ? I->Grid() : FGrid;
    if (!G)
        return nullptr;
    Real = G->UndoKeyRow(I->RowKey());
    Col = G->UndoKeyCol(I->ColKey());
    return Real < 0 || Col < 0 ? nullptr : G;
}

// A block is made or split where its columns are now, from the first of them still there to the
// last; nothing once its row or all its columns are gone.
void TRudUvudUndoRedo::PlaceBlock(TUndoRedoItem* I, bool Merged)
{
    TBaseGrid* G = I->OtherGrid() ? I->Grid() : FGrid;
    if (!G)
        return;
    Integer First = -1, Last = -1, Top = -1, Bottom = -1;
    for (const Integer Key : I->BlockColKeys())
        if (const Integer C = Key < 0 ? -1 : G->UndoKeyCol(Key); C >= 0) {
            First = First < 0 ? C : std::min(First, C);
            Last = std::max(Last, C);
        }
    for (const Integer Key : I->BlockRowKeys())
        if (const Integer R = Key < 0 ? -1 : G->UndoKeyRow(Key); R >= 0) {
            Top = Top < 0 ? R : std::min(Top, R);
            Bottom = std::max(Bottom, R);
        }
    // A split reaches the block's cells that rows or columns set aside keep, as their looks.
    if (!Merged)
        G->SplitSetAsideBlock(I->BlockColKeys(), I->BlockRowKeys());
    if (Top < 0 || First < 0)
        return;
    G->UndoMergeBlock(First, Top, Last - First + 1, Bottom - Top + 1, Merged);
}

void TRudUvudUndoRedo::ColsInserted(TBaseGrid* AGrid, const std::vector<Integer>& ColKeys)
{
    if (!AGrid)
        return;
    for (Integer N = 0; N < FItems->Count(); ++N) {
        TUndoRedoItem* I = FItems->Items(N);
        if (!I->Block() || (I->OtherGrid() ? I->Grid() : FGrid) != AGrid)
            continue;
        Integer First = -1, Last = -1;
        for (const Integer Key : I->BlockColKeys())
            if (const Integer C = Key < 0 ? -1 : AGrid->UndoKeyCol(Key); C >= 0) {
                First = First < 0 ? C : std::min(First, C);
                Last = std::max(Last, C);
            }
        std::vector<Integer> Keys = I->BlockColKeys();
        for (const Integer Key : ColKeys)
            if (const Integer C = AGrid->UndoKeyCol(Key); C > First && C < Last && First >= 0)
                Keys.push_back(Key);
        if (Keys.size() != I->BlockColKeys().size())
            I->SetBlockColKeys(std::move(Keys));
    }
}

// A cell's look is put back where the cell is now, also where a row or column set aside by a
// smaller count keeps it, as its text is; nothing once its row or column is gone.
void TRudUvudUndoRedo::PlaceLook(TUndoRedoItem* I, const AnsiString& Look)
{
    Integer Col = -1, Real = -1;
    if (TBaseGrid* G = CellNow(I, Col, Real)) {
        G->UndoCellLook(Col, Real, Look);
        return;
    }
    TBaseGrid* G = I->OtherGrid() ? I->Grid() : FGrid;
    if (G && I->RowKey() >= 0 && I->ColKey() >= 0)
        G->WriteSetAsideLook(I->ColKey(), I->RowKey(), Look);
}

// A whole grid is given back as it was written down; nothing once its grid is freed.
void TRudUvudUndoRedo::PlaceImage(TUndoRedoItem* I, const TUndoGridImage& Image)
{
    if (TBaseGrid* G = I->OtherGrid() ? I->Grid() : FGrid)
        G->UndoGridImage(Image);
}

Integer TRudUvudUndoRedo::UndoItem(TUndoRedoItem* I)
{
    // A change undone before and not redone since has nothing left to take back: an undo that
    // reaches it again leaves the cells to what other steps wrote there in between.
    if (I->Undone())
        return -1;
    I->SetUndone(true);
    if (I->Opened()) {
        if (TBaseGrid* G = I->OtherGrid() ? I->Grid() : FGrid)
            G->UndoOpened(I->OpenedRows(), I->OpenedCols(), false, I->OpenedFixed());
        return -1;
    }
    if (I->Image()) {
        PlaceImage(I, *I->ImageBefore());
        return -1;
    }
    if (I->Look()) {
        PlaceLook(I, I->OrigValue());
        return -1;
    }
    if (I->RemovedRow()) {
        PlaceRemovedRow(I, true);
        return -1;
    }
    if (I->Block()) {
        PlaceBlock(I, !I->Merged());
        return -1;
    }
    return WriteItem(I, I->OrigValue(), OnUndo);
}

// The text the item's cell holds now, found as WriteItem finds it; false where the item names no
// cell of a grid now (its row or column removed or set aside, its grid freed).
bool TRudUvudUndoRedo::ReadItem(TUndoRedoItem* I, AnsiString& Text)
{
    if (IsSequenceMarker(I))
        return false;
    TBaseGrid* G = I->OtherGrid() ? I->Grid() : FGrid;
    if (!G)
        return false;
    const Integer Real = I->OtherGrid() || I->RowKey() >= 0 ? G->UndoKeyRow(I->RowKey()) : I->Row();
    if (Real < 0)
        return false;
    const Integer Col = I->OtherGrid() || I->ColKey() >= 0 ? G->UndoKeyCol(I->ColKey()) : I->Col();
    if (Col < 0)
        return I->ColKey() >= 0 && G->KeptCell(I->ColKey(), Real, Text, false);
    const AnsiString Shown = G->GetRealRowCell(Col, Real);
    Text = I->ColKey() >= 0 ? G->UndoOwnText(I->ColKey(), Real, Shown) : Shown;
    return true;
}

Integer TRudUvudUndoRedo::RedoItem(TUndoRedoItem* I)
{
    I->SetUndone(false);
    // Done again over the cell as it is now (other steps may have written it since the change was
    // undone): its next undo gives back what the cell holds before the redo.
    if (I->Look()) {
        Integer Col = -1, Real = -1;
        AnsiString Now;
        if (TBaseGrid* G = CellNow(I, Col, Real); G && G->UndoReadCellLook(Col, Real, Now))
            I->SetLook(Now, I->Value());
    } else if (!I->Opened() && !I->Image() && !I->RemovedRow() && !I->Block() && !I->Kept()) {
        if (AnsiString Now; ReadItem(I, Now))
            I->SetOrigValue(Now);
    }
    if (I->Opened()) {
        if (TBaseGrid* G = I->OtherGrid() ? I->Grid() : FGrid)
            G->UndoOpened(I->OpenedRows(), I->OpenedCols(), true, I->OpenedFixed());
        return -1;
    }
    if (I->Image()) {
        PlaceImage(I, *I->ImageAfter());
        return -1;
    }
    if (I->Look()) {
        PlaceLook(I, I->Value());
        return -1;
    }
    if (I->RemovedRow()) {
        PlaceRemovedRow(I, false);
        return -1;
    }
    if (I->Block()) {
        PlaceBlock(I, I->Merged());
        return -1;
    }
    return WriteItem(I, I->Value(), OnRedo);
}

void TRudUvudUndoRedo::Undo()
{
    if (!FGrid || FLevel <= 0 || FItems->Count() < FLevel)
        return;
    TUndoRedoItem* I = FItems->Items(FLevel - 1);
    if (I->SequenceStop()) {
        --FLevel;
        // The rows and columns the step opened go after its other changes are taken back.
        std::vector<TUndoRedoItem*> Opened;
        while (FLevel > 0 && !FItems->Items(FLevel - 1)->SequenceStart()) {
            TUndoRedoItem* Item = FItems->Items(FLevel - 1);
            if (Item->Opened())
                Opened.push_back(Item);
            else
                UndoItem(Item);
            --FLevel;
        }
        for (TUndoRedoItem* Item : Opened)
            UndoItem(Item);
        // Over the start marker; a sequence that lost its start ends at the first item.
        if (FLevel > 0)
            --FLevel;
        FGrid->Invalidate();
        return;
    }
    const Integer Shown = UndoItem(I);
    if (Shown >= 0)
        FGrid->RepaintCell(FGrid->Col(), Shown);
    --FLevel;
}

void TRudUvudUndoRedo::Redo()
{
    if (!FGrid || FLevel < 0 || FLevel >= FItems->Count())
        return;
    ++FLevel;
    TUndoRedoItem* I = FItems->Items(FLevel - 1);
    if (I->SequenceStart()) {
        // The rows and columns the step opened come first, so that its other changes find them.
        for (Integer K = FLevel; K < FItems->Count() && !FItems->Items(K)->SequenceStop(); ++K)
            if (FItems->Items(K)->Opened())
                RedoItem(FItems->Items(K));
        ++FLevel;
        while (FLevel <= FItems->Count() && !FItems->Items(FLevel - 1)->SequenceStop()) {
            if (FItems->Items(FLevel - 1)->Opened()) {
                ++FLevel;
                continue;
            }
            RedoItem(FItems->Items(FLevel - 1));
            ++FLevel;
        }
        // Past the stop marker, so that the next undo takes the whole sequence back; a sequence
        // left open ends at the last item.
        if (FLevel > FItems->Count())
            FLevel = FItems->Count();
        FGrid->Invalidate();
        return;
    }
    RedoItem(I);
}

void TRudUvudUndoRedo::JoinSince(Integer Count)
{
    if (Count < 0 || Count >= FItems->Count() || FLevel != FItems->Count())
        return;
    for (Integer I = FItems->Count(); I-- > Count;)
        if (IsSequenceMarker(FItems->Items(I)))
            FItems->Delete(I);
    if (FItems->Count() > Count) {
        auto* Start = static_cast<TUndoRedoItem*>(FItems->Insert(Count));
        Start->SetCol(-1);
        Start->SetRow(-1);
        Start->SetSequenceStart(true);
        AddMarker(false);
    }
    FLevel = FItems->Count();
}
