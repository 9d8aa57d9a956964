// OLE drag and drop settings, the grid's drop source and drop target.
//
// Dropped data comes from other programs: every hook checks the cell it lands on again (a drag
// of another program may be dropped where the drag-over refused it), text is checked against
// the import limits before the grid changes, and a drop that cannot be applied changes nothing
// and answers no effect, so that a moving source keeps what it offered. An error of a loader
// goes to the application's exception handler instead of through the drag loop.

#include "RudUvud/exchange/DragDropSettings.h"

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/exchange/CellStream.h"
#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/exchange/ImportLimits.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs a drop hook; an exception is shown by the application and the drop answers no effect.
template <class F> bool Guarded(TObject* Sender, F Hook)
{
    try {
        return Hook();
    } catch (...) {
        // The hooks run inside the platform's drag loop, which cannot carry an error: whatever
        // they raise is shown here; without an application the caller gets it.
        if (!Application)
            throw;
        Application->HandleException(Sender);
        return false;
    }
}

} // namespace

// ---- TDragDropSettings -------------------------------------------------------------------------------

void TDragDropSettings::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TDragDropSettings*>(Source);
    if (!S)
        return;
    FOleDropRTF = S->FOleDropRTF;
    OleAcceptText = S->OleAcceptText;
    OleEntireRows = S->OleEntireRows;
    OleDropSource = S->OleDropSource;
    OleRemoveRows = S->OleRemoveRows;
    OleAcceptFiles = S->OleAcceptFiles;
    OleAcceptURLs = S->OleAcceptURLs;
    FOleDropTarget = S->FOleDropTarget;
    OleInsertRows = S->OleInsertRows;
    OleCopyAlways = S->OleCopyAlways;
    OleColumnDragDrop = S->OleColumnDragDrop;
    FShowCells = S->FShowCells;
}

void TDragDropSettings::SetOleDropRTF(bool Value)
{
    FOleDropRTF = Value;
    SetRTFAware(Value);
}

void TDragDropSettings::SetOleDropTarget(bool Value)
{
    FOleDropTarget = Value;
    if (!FGrid || FGrid->ComponentState().Contains(csDesigning))
        return;
    if (Value)
        FGrid->RegisterOleDropTarget();
    else
        FGrid->RevokeOleDropTarget();
}

// ---- The grid's registration ---------------------------------------------------------------------------

TArrowWindow* TDidAririzEvar::ArrowWindow(TArrowDirection Direction) const
{
    for (TControl* C : FOwnedControls)
        if (auto* A = dynamic_cast<TArrowWindow*>(C); A && A->Direction() == Direction)
            return A;
    return nullptr;
}

TPopupButton* TDidAririzEvar::MoveButton() const
{
    for (TControl* C : FOwnedControls)
        if (auto* B = dynamic_cast<TPopupButton*>(C))
            return B;
    return nullptr;
}

void TDidAririzEvar::RegisterOleDropTarget()
{
    GridUnitStartUp();
    if (!FOleDropTargetObject)
        FOleDropTargetObject = new TGridDropTarget(this);
    DragDropLoaded();
    // Without a window the registration waits for the window's creation.
    if (FOleDropTargetRegistered || !HandleAllocated())
        return;
    FOleDropTargetRegistered = ::RegisterDragDrop(Handle(), FOleDropTargetObject) == S_OK;
}

void TDidAririzEvar::RevokeOleDropTarget()
{
    if (FOleDropTargetRegistered && HandleAllocated())
        ::RevokeDragDrop(Handle());
    FOleDropTargetRegistered = false;
}

void TDidAririzEvar::DragDropLoaded()
{
    if (TGridDropTarget* T = FOleDropTargetObject) {
        T->AllowText = FDragDropSettings->OleAcceptText;
        T->AllowFiles = FDragDropSettings->OleAcceptFiles;
        T->AllowURLs = FDragDropSettings->OleAcceptURLs;
    }
}

void TDidAririzEvar::ReleaseOleDropTarget()
{
    RevokeOleDropTarget();
    if (TGridDropTarget* T = FOleDropTargetObject) {
        FOleDropTargetObject = nullptr;
        // A drag loop still holding the target finds it without a grid.
        T->DetachGrid();
        T->Release();
    }
}

// ---- TGridDropSource ---------------------------------------------------------------------------------

void TGridDropSource::DragDropStop()
{
    TDAEDropSource::DragDropStop();
    if (FGrid->DragDropSettings()->ShowCells() && FGrid->FDragImageForm) {
        TForm* F = FGrid->FDragImageForm;
        FGrid->FDragImageForm = nullptr;
        F->Free();
    }
}

void TGridDropSource::CurrentEffect(DWORD Effect)
{
    if (Effect == DROPEFFECT_COPY || Effect == DROPEFFECT_MOVE)
        FLastEffect = Integer(Effect);
}

void TGridDropSource::QueryDrag()
{
    POINT P{};
    ::GetCursorPos(&P);
    if (!FGrid->DragDropSettings()->ShowCells()) {
        if (TPopupButton* B = FGrid->MoveButton())
            B->SetBounds(P.X, P.Y - B->Height(), B->Width(), B->Height());
    } else if (TForm* F = FGrid->FDragImageForm) {
        F->SetBounds(P.X + 4, P.Y + 4, F->Width(), F->Height());
    }
}

// ---- TGridDropTarget: drag-over --------------------------------------------------------------------------

HRESULT TGridDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect)
{
    if (FGrid)
        FGrid->DragDropLoaded();
    return TDAEDropTarget::DragEnter(data, keyState, pt, effect);
}

bool TGridDropTarget::AreaAllows(Integer ACol, Integer ARow, bool Column) const
{
    TDidAririzEvar* G = FGrid;
    if (Column)
        return ARow >= 0 && ARow < G->FixedRows() && ACol >= G->FixedCols();
    return !(ARow < G->FixedRows()) || (G->FixedRowAlways() && G->RowCount() == 1);
}

void TGridDropTarget::HideFeedback(bool WithMoveButton)
{
    for (TArrowDirection D : {arrLeft, arrDown, arrUp})
        if (TArrowWindow* A = FGrid->ArrowWindow(D))
            A->SetVisible(false);
    if (WithMoveButton)
        if (TPopupButton* B = FGrid->MoveButton())
            B->SetVisible(false);
}

namespace {

// Shows an arrow window with its top left at the screen point (X, Y).
void PlaceArrow(TArrowWindow* A, Integer X, Integer Y)
{
    if (!A)
        return;
    Integer W = 0, H = 0;
    for (const TPoint& P : A->Arrow()) {
        W = std::max(W, P.X + 1);
        H = std::max(H, P.Y + 1);
    }
    A->SetBounds(X, Y, W, H);
    A->SetVisible(true);
}

} // namespace

void TGridDropTarget::DragMouseMove(TPoint Pt, bool& Allow, TDropFormats DropFormats)
{
    TDAEDropTarget::DragMouseMove(Pt, Allow, DropFormats);
    if (!FGrid) {
        Allow = false;
        return;
    }
    TDidAririzEvar* G = FGrid;
    Integer ACol = -1, ARow = -1;
    G->ScreenToCell(Pt, ACol, ARow);
    const TPoint P = G->ScreenToClient(Pt);
    const bool Column = DropFormats.Contains(dfCol);
    Allow = ACol >= 0 && ARow >= 0;

    // Automatic scrolling: a row per move, a column at most per tick of the grid timer.
    if (Allow && !Column) {
        const Integer Top = G->TopRow();
        if (ARow == 0 && Top > G->FixedRows())
            G->SetTopRow(Top - 1);
        else if (P.Y < 8 && G->FixedRows() == 0 && Top > 0)
            G->SetTopRow(Top - 1);
        else if (ARow == Top + G->VisibleRowCount() && Top + G->VisibleRowCount() < G->RowCount())
            G->SetTopRow(Top + 1);
        Integer& Ticks = G->FPaint.TimerTicks;
        if (Ticks % 2 == 0) {
            const Integer Left = G->LeftCol();
            if (ACol == 0 && Left > G->FixedCols()) {
                G->SetLeftCol(Left - 1);
                ++Ticks;
            } else if (ACol == Left + G->VisibleColCount() && Left + G->VisibleColCount() < G->ColCount()) {
                G->SetLeftCol(Left + 1);
                ++Ticks;
            }
        }
    }

    if (!AreaAllows(ACol, ARow, Column))
        Allow = false;
    Allow = Allow || DropFormats.Contains(dfFile) || DropFormats.Contains(dfGridCells);
    if (G->OnOleDragOver)
        G->OnOleDragOver(G, ARow, ACol, Allow);
    Allow = Allow && ((ARow >= 0 && ACol >= 0) || DropFormats.Contains(dfFile));

    // The arrows: above and below the header of a column, left of the row of text.
    if (Allow && Column) {
        const TRect R = G->CellRect(ACol, ARow);
        const TPoint S = G->ClientToScreen(TPoint{R.Left, R.Top});
        PlaceArrow(G->ArrowWindow(arrDown), S.X, S.Y - 8);
        PlaceArrow(G->ArrowWindow(arrUp), S.X, S.Y + (R.Bottom - R.Top));
        if (TArrowWindow* A = G->ArrowWindow(arrLeft))
            A->SetVisible(false);
    } else if (Allow && ACol >= 0 && ARow >= 0) {
        const Integer C = G->DragDropSettings()->OleEntireRows ? G->FixedCols() : ACol;
        TRect R = G->CellRect(C, ARow);
        if (G->FixedRowAlways() && ARow == 0) {
            // Row 0 stands for row 1, where the text will land; a grid of one row has it below.
            if (G->RowCount() > 1)
                R = G->CellRect(C, 1);
            else
                R.Top = R.Bottom;
        }
        const TPoint S = G->ClientToScreen(TPoint{R.Left, R.Top});
        PlaceArrow(G->ArrowWindow(arrLeft), S.X - 10, S.Y);
        for (TArrowDirection D : {arrDown, arrUp})
            if (TArrowWindow* A = G->ArrowWindow(D))
                A->SetVisible(false);
    } else {
        HideFeedback(false);
    }
}

void TGridDropTarget::DragMouseLeave()
{
    TDAEDropTarget::DragMouseLeave();
    if (FGrid)
        HideFeedback(false);
}

// ---- TGridDropTarget: drops
// --------------------------------------------------------------------------------

bool TGridDropTarget::DropText(TPoint Pt, const AnsiString& S)
{
    if (!FGrid)
        return false;
    return Guarded(FGrid, [&] {
        TDidAririzEvar* G = FGrid;
        TDragDropSettings& DD = *G->DragDropSettings();
        TNavigation& Nav = *G->Navigation();
        Integer ACol = -1, ARow = -1;
        G->ScreenToCell(Pt, ACol, ARow);
        if (ACol < 0 || ARow < 0 || !AreaAllows(ACol, ARow, false))
            return false;
        // Text the grid cannot take is refused before anything changes.
        if (!G->Options().Contains(goEditing) && !Nav.AllowClipboardAlways &&
            !G->MouseActions()->RangeSelectAndEdit)
            return false;
        if (std::strlen(S.c_str()) > importlimits::MaxTextBytes)
            return false;
        const TPoint Size = G->PasteSize(S.c_str());
        if (Size.X <= 0 || Size.Y < 0)
            return false;
        const bool RowSelect = G->Options().Contains(goRowSelect);
        if (RowSelect)
            ACol = DD.OleEntireRows ? 0 : G->FixedCols();
        const Integer DropRow = G->FixedRowAlways() && G->RowCount() == 1 && ARow == 0 ? 1 : ARow;
        const Int64 Inserted = DD.OleInsertRows ? Int64(Size.Y) + 1 : 0;
        const bool Grows = Nav.AllowClipboardRowGrow || Nav.ClipboardPasteAction == paInsert;
        if (G->RowCount() + Inserted + (Grows ? Int64(Size.Y) + 1 : 0) > importlimits::MaxRows ||
            (Nav.AllowClipboardColGrow && ACol + Int64(Size.X) > importlimits::MaxCols))
            return false;
        if (G->GrowsPastCellLimit(Nav.AllowClipboardColGrow
                                      ? std::max<Int64>(G->ColCount(), ACol + Int64(Size.X))
                                      : G->ColCount(),
                                  G->RowCount() + Inserted + (Grows ? Int64(Size.Y) + 1 : 0)))
            return false;
        // A drop lands whole or not at all: text that runs past the grid's last row or column
        // is refused unless the grid may grow there (a moving source then keeps its cells).
        if (!DD.OleInsertRows && Nav.ClipboardPasteAction != paInsert) {
            const bool FooterRow =
                G->FloatingFooter()->Visible() && G->FloatingFooter()->FooterStyle() == fsFixedLastRow;
            const Integer End = FooterRow ? G->RowCount() - 1 : G->RowCount();
            if (DropRow >= End || (DropRow + Int64(Size.Y) >= End && !Nav.AllowClipboardRowGrow))
                return false;
        }
        if (ACol + Int64(Size.X) > G->ColCount() && !Nav.AllowClipboardColGrow)
            return false;
        // Every cell the text lands on takes it, or the drop is refused: a fixed, read-only or
        // merged-over cell would drop its field, and a moving source would lose it. Rows opened
        // for the text are fresh; only their fixed column counts.
        const bool EntireRows = RowSelect && DD.OleEntireRows;
        if (DD.OleInsertRows ? (ACol < G->FixedCols() && !EntireRows)
                             : !G->TakesArrivingBlock(ACol, DropRow, Size.X, Size.Y + 1, EntireRows, false))
            return false;

        bool Allow = true;
        if (G->OnOleDrop)
            G->OnOleDrop(G, ARow, ACol, S, Allow);
        if (!Allow) {
            HideFeedback(true);
            return false;
        }
        // A move inside this grid that inserts rows above its own dragged rows: they move down.
        if (DD.OleInsertRows && DD.OleRemoveRows && G->FDragSourceRect.Top >= ARow) {
            G->FDragSourceRect.Top += Size.Y + 1;
            G->FDragSourceRect.Bottom += Size.Y + 1;
        }
        ARow = DropRow;
        if (DD.OleInsertRows) {
            const Integer T = G->TopRow() + (G->TopRow() > G->FixedRows() ? 1 : 0);
            G->InsertRows(ARow, Size.Y + 1, true);
            if (T > 0 && T < G->RowCount())
                G->SetTopRow(T);
        }
        Integer Cols = 0, Rows = 0;
        G->PasteText(ACol, ARow, S.c_str(), Cols, Rows);

        TGridRect Area;
        Area.Left = std::max(ACol, G->FixedCols());
        Area.Top = ARow;
        Area.Bottom = std::min(ARow + Size.Y, G->RowCount() - 1);
        Area.Right = RowSelect ? Area.Left + Size.X - G->FixedCols() : Area.Left + Size.X - 1;
        Area.Right = std::max(Area.Left, std::min(Area.Right, G->ColCount() - 1));
        G->SetSelection(Area);
        if (G->FDragSourceRect.Top >= 0)
            G->FDragDropArea = Area;
        HideFeedback(true);
        if (G->OnOleDropped)
            G->OnOleDropped(G, Area);
        return true;
    });
}

bool TGridDropTarget::DropStream(TPoint Pt, TMemoryStream* MS)
{
    if (!FGrid || !MS)
        return false;
    return Guarded(FGrid, [&] {
        TDidAririzEvar* G = FGrid;
        Integer ACol = -1, ARow = -1;
        G->ScreenToCell(Pt, ACol, ARow);
        if (ACol < 0 || ARow < 0)
            return false;
        // The stream is parsed and checked whole before the grid changes, and lands whole at the
        // drop point or not at all: it is data for the cells it lands on, whatever it says of
        // the grid it came from (a stream marked as a whole grid neither clears nor resizes
        // this one). Cells that would fall past the grid's last row or column make the grid grow
        // where its options let it; a cell that may not take what arrives (a fixed or read-only
        // cell, a merged block, the header row) refuses the drop, so a moving source keeps its
        // cells.
        MS->SetPosition(0);
        TParsedCellStream P = ParseCellStream(MS);
        if (P.ColCount <= 0 || P.RowCount <= 0 || !AreaAllows(ACol, ARow, false))
            return false;
        const TNavigation& Nav = *G->Navigation();
        const Int64 Right = Int64(ACol) + P.ColCount - 1, Bottom = Int64(ARow) + P.RowCount - 1;
        if (Right >= importlimits::MaxCols || Bottom >= importlimits::MaxRows ||
            G->GrowsPastCellLimit(std::max<Int64>(G->ColCount(), Right + 1),
                                  std::max<Int64>(G->RowCount(), Bottom + 1)))
            return false;
        if ((Right >= G->ColCount() && !Nav.AllowClipboardColGrow) ||
            (Bottom >= G->RowCount() && !Nav.AllowClipboardRowGrow))
            return false;
        if (!G->TakesArrivingBlock(ACol, ARow, P.ColCount, P.RowCount, false, true))
            return false;
        const bool FooterRow =
            G->FloatingFooter()->Visible() && G->FloatingFooter()->FooterStyle() == fsFixedLastRow;
        if (FooterRow && Bottom >= G->RowCount() - 1)
            return false;
        if (Right >= G->ColCount())
            G->SetColCount(static_cast<Integer>(Right) + 1);
        if (Bottom >= G->RowCount())
            G->SetRowCount(static_cast<Integer>(Bottom) + 1);
        const TGridRect Area{ACol, ARow, static_cast<Integer>(Right), static_cast<Integer>(Bottom)};
        G->PlaceCellStream(P, ACol, ARow);
        if (G->FDragSourceRect.Top >= 0)
            G->FDragDropArea = Area;
        // The cells that landed become the selection (their normal part) and are what the
        // handler hears of.
        TGridRect Selected = Area;
        Selected.Left = std::max(Selected.Left, G->FixedCols());
        Selected.Top = std::max(Selected.Top, G->FixedRows());
        if (Selected.Left <= Selected.Right && Selected.Top <= Selected.Bottom)
            G->SetSelection(Selected);
        HideFeedback(true);
        if (G->OnOleDropped)
            G->OnOleDropped(G, Area);
        return true;
    });
}

template <class AskEvent>
bool TGridDropTarget::DropInCell(TPoint Pt, const AnsiString& S, const AskEvent& Ask)
{
    if (!FGrid)
        return false;
    return Guarded(FGrid, [&] {
        TDidAririzEvar* G = FGrid;
        Integer ACol = -1, ARow = -1;
        G->ScreenToCell(Pt, ACol, ARow);
        HideFeedback(false);
        if (ACol < 0 || ARow < 0 || !AreaAllows(ACol, ARow, false) || ARow >= G->RowCount())
            return false;
        bool Allow = true;
        if (Ask)
            Ask(G, ARow, ACol, S, Allow);
        if (!Allow)
            return false;
        G->SetCells(ACol, ARow, S);
        return true;
    });
}

bool TGridDropTarget::DropRTF(TPoint Pt, const AnsiString& S)
{
    return FGrid && DropInCell(Pt, S, FGrid->OnOleDrop);
}

bool TGridDropTarget::DropURL(TPoint Pt, const AnsiString& S)
{
    return FGrid && DropInCell(Pt, S, FGrid->OnOleDropURL);
}

bool TGridDropTarget::DropCol(TPoint Pt, Integer Col)
{
    if (!FGrid || !OfferedFormats.Contains(dfCol))
        return false;
    return Guarded(FGrid, [&] {
        TDidAririzEvar* G = FGrid;
        Integer ACol = -1, ARow = -1;
        G->ScreenToCell(Pt, ACol, ARow);
        HideFeedback(true);
        if (!AreaAllows(ACol, ARow, true))
            return false;
        if (G->OnOleDropCol)
            G->OnOleDropCol(G, ARow, ACol, Col);
        return true;
    });
}

bool TGridDropTarget::DropFiles(TPoint Pt, TStrings* Files)
{
    if (!FGrid || !Files || Files->Count() != 1)
        return false;
    return Guarded(FGrid, [&] {
        TDidAririzEvar* G = FGrid;
        const AnsiString Name = Files->Strings(0);
        HideFeedback(false);
        bool Allow = true;
        if (G->OnOleDropFile) {
            Integer ACol = -1, ARow = -1;
            G->ScreenToCell(Pt, ACol, ARow);
            G->OnOleDropFile(G, ARow, ACol, Name, Allow);
        }
        if (!Allow)
            return false;
        // The kind of file is its extension ("a.csv.bak" is no CSV file, "b.xlsx" no xls file).
        const AnsiString Ext = UpperCase(ExtractFileExt(Name));
        if (Ext != ".CSV" && Ext != ".XLS")
            return false;
        if (G->OnOleDrop)
            G->OnOleDrop(G, -1, -1, Name, Allow);
        if (!Allow)
            return false;
        if (Ext == ".CSV")
            G->LoadFromCSV(Name, -1);
        else
            G->LoadFromXLS(Name);
        return true;
    });
}

// ---- After a move ------------------------------------------------------------------------------------

void TDidAririzEvar::ClearDragSourceCells()
{
    const TGridRect S = FDragSourceRect, D = FDragDropArea;
    if (S.Top < 0)
        return;
    const bool Overlap =
        D.Top >= 0 && D.Left <= S.Right && D.Right >= S.Left && D.Top <= S.Bottom && D.Bottom >= S.Top;
    if (!Overlap) {
        ClearRect(S.Left, S.Top, S.Right, S.Bottom);
        return;
    }
    // The source without the dropped area: the bands above and below it, then left and right of
    // it beside the rows they share.
    const Integer Top = std::max(S.Top, D.Top), Bottom = std::min(S.Bottom, D.Bottom);
    if (S.Top < Top)
        ClearRect(S.Left, S.Top, S.Right, Top - 1);
    if (Bottom < S.Bottom)
        ClearRect(S.Left, Bottom + 1, S.Right, S.Bottom);
    if (S.Left < D.Left)
        ClearRect(S.Left, Top, D.Left - 1, Bottom);
    if (D.Right < S.Right)
        ClearRect(D.Right + 1, Top, S.Right, Bottom);
}
