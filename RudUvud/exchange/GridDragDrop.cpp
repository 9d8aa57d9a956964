// OLE drag and drop settings, the grid's drop source and drop target.
//
// Dropped data comes from other programs: every hook checks the cell it lands on again (a drag
// of another program may be dropped where the drag-over refused it), text is checked against
// the import limits before the grid changes, and a drop that cannot be applied changes nothing
// and answers no effect, so that a moving source keeps what it offered. An error of a loader
// goes to the application's exception handler instead of through the drag loop.

#include "RudUvud/exchange/DragDropSettings.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/core/RudUvud.h"
#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/edit/GridText.h"
#include "RudUvud/exchange/CellStream.h"
#include "RudUvud/exchange/ClipboardText.h"
#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/exchange/ImportLimits.h"
#include "RudUvud/support/Daehtmle.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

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

namespace {

// The files a grid loads from a drop: one .csv or .xls file, its kind told by its extension
// ("a.csv.bak" is no CSV file, "b.xlsx" no xls file).
bool LoadedFileKind(TStrings* Files, bool* Csv = nullptr)
{
    if (!Files || Files->Count() != 1)
        return false;
    const AnsiString Ext = UpperCase(ExtractFileExt(Files->Strings(0)));
    if (Csv)
        *Csv = Ext == ".CSV";
    return Ext == ".CSV" || Ext == ".XLS";
}

// Whether a drag offers files (their names into List); false when it cannot be read.
bool OffersFiles(IDataObject* Data, TStrings* List)
{
    try {
        TEnumFormats Reader(Data);
        if (!Reader.HasFile())
            return false;
        Reader.SomeFiles(List);
        return true;
    } catch (const EAssertionFailed&) {
        return false;
    }
}

} // namespace

HRESULT TGridDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect)
{
    if (FGrid)
        FGrid->DragDropLoaded();
    FFileDrop = FFilesLoad = false;
    if (FGrid && data && AllowFiles) {
        TStringList Files;
        FFileDrop = OffersFiles(data, &Files);
        FFilesLoad = FFileDrop && LoadedFileKind(&Files);
    }
    const HRESULT Result = TDAEDropTarget::DragEnter(data, keyState, pt, effect);
    if (FFileDrop && !FFilesLoad && effect)
        *effect = DROPEFFECT_NONE;
    return Result;
}

HRESULT TGridDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect)
{
    if (!FFileDrop)
        return TDAEDropTarget::Drop(data, keyState, pt, effect);
    FFileDrop = false;
    // A file is only read: taken, it is answered as a copy, so that the program that offered it
    // never deletes it; its path offered as text lands nowhere.
    const DWORD Allowed = effect ? *effect : DROPEFFECT_NONE;
    if (effect)
        *effect = DROPEFFECT_NONE;
    TStringList Files;
    if (data && OffersFiles(data, &Files) && DropFiles(TPoint{pt.X, pt.Y}, &Files) && effect)
        *effect = Allowed & DROPEFFECT_COPY;
    return S_OK;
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
    if (!FGrid || (FFileDrop && !FFilesLoad)) {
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
        // Text the grid cannot take is refused before anything changes; no text is no drop.
        if (S.empty())
            return false;
        if (!G->Options().Contains(goEditing) && !Nav.AllowClipboardAlways &&
            !G->MouseActions()->RangeSelectAndEdit)
            return false;
        if (std::strlen(S.c_str()) > importlimits::MaxTextBytes)
            return false;
        // Every line is a row of the block, an empty one too (a moving source has a row there);
        // the empty remainder after the last line end carries nothing.
        std::vector<TDidAririzEvar::TDropCell> Cells;
        Integer W = 0, H = 0;
        for (cliptext::TPasteLine& L : cliptext::SplitPasteText(S.c_str())) {
            if (L.Remainder)
                break;
            for (std::size_t F = 0; F < L.Fields.size(); ++F)
                Cells.push_back({static_cast<Integer>(F), H, std::move(L.Fields[F]), nullptr});
            W = std::max(W, static_cast<Integer>(L.Fields.size()));
            ++H;
        }
        if (Cells.empty())
            return false;
        const bool RowSelect = G->Options().Contains(goRowSelect);
        if (RowSelect)
            ACol = DD.OleEntireRows ? 0 : G->FixedCols();
        const Integer DropRow = G->FixedRowAlways() && G->RowCount() == 1 && ARow == 0 ? 1 : ARow;

        bool Allow = true;
        if (G->OnOleDrop)
            G->OnOleDrop(G, ARow, ACol, S, Allow);
        if (!Allow) {
            HideFeedback(true);
            return false;
        }
        TDidAririzEvar::TDropWay Way;
        // The rows open once, whether the drop or the paste setting asks for them.
        Way.InsertRows = DD.OleInsertRows || Nav.ClipboardPasteAction == paInsert;
        Way.EntireRows = RowSelect && DD.OleEntireRows;
        Way.PasteEvents = true;
        TGridRect Landed;
        if (!G->LandDrop(Cells, W, H, TDisplCell{TDisplCol(ACol), TDisplRow(DropRow)}, Way, Landed)) {
            HideFeedback(true);
            return false;
        }
        TGridRect Area;
        Area.Left = std::max(ACol, G->FixedCols());
        Area.Top = DropRow;
        Area.Bottom = std::min(DropRow + H - 1, G->RowCount() - 1);
        Area.Right = RowSelect ? Area.Left + W - G->FixedCols() : Area.Left + W - 1;
        Area.Right = std::max(Area.Left, std::min(Area.Right, G->ColCount() - 1));
        G->SetSelection(Area);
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
        // this one).
        MS->SetPosition(0);
        TParsedCellStream P = ParseCellStream(MS);
        if (P.ColCount <= 0 || P.RowCount <= 0 || !AreaAllows(ACol, ARow, false))
            return false;
        // In a row-select grid cells land where text would: rows, not the column under the mouse.
        const TDragDropSettings& DD = *G->DragDropSettings();
        const bool RowSelect = G->Options().Contains(goRowSelect);
        if (RowSelect)
            ACol = DD.OleEntireRows ? 0 : G->FixedCols();
        std::vector<TDidAririzEvar::TDropCell> Cells;
        Cells.reserve(P.Cells.size());
        for (std::size_t I = 0; I < P.Cells.size(); ++I)
            Cells.push_back({static_cast<Integer>(I % static_cast<std::size_t>(P.ColCount)),
                             static_cast<Integer>(I / static_cast<std::size_t>(P.ColCount)), P.Cells[I].Text,
                             &P.Cells[I]});
        TDidAririzEvar::TDropWay Way;
        Way.EntireRows = RowSelect && DD.OleEntireRows;
        Way.NoMerged = true;
        TGridRect Area;
        if (!G->LandDrop(Cells, P.ColCount, P.RowCount, TDisplCell{TDisplCol(ACol), TDisplRow(ARow)}, Way,
                         Area))
            return false;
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
bool TGridDropTarget::DropInCell(TPoint Pt, const AnsiString& S, const AskEvent& Ask, bool RTFSlot)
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
        // Nothing to put in the cell is no drop (an empty link would only erase the cell), and a
        // text with a NUL inside is not taken cut at it.
        if (S.empty() || S.find('\0') != AnsiString::npos || S.size() > importlimits::MaxTextBytes)
            return false;
        bool Allow = true;
        if (Ask)
            Ask(G, ARow, ACol, S, Allow);
        if (!Allow)
            return false;
        // One cell, checked as any cell a drop writes.
        std::vector<TDidAririzEvar::TDropCell> Cells{{0, 0, S, nullptr}};
        TDidAririzEvar::TDropWay Way;
        Way.Taken =
            RTFSlot ? TDidAririzEvar::TCellDragRecord::dtRTFCell : TDidAririzEvar::TCellDragRecord::dtBlock;
        TGridRect Area;
        return G->LandDrop(Cells, 1, 1, TDisplCell{TDisplCol(ACol), TDisplRow(ARow)}, Way, Area);
    });
}

bool TGridDropTarget::DropRTF(TPoint Pt, const AnsiString& S)
{
    return FGrid && DropInCell(Pt, S, FGrid->OnOleDrop, true);
}

bool TGridDropTarget::DropURL(TPoint Pt, const AnsiString& S)
{
    return FGrid && DropInCell(Pt, S, FGrid->OnOleDropURL, false);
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
        bool Csv = false;
        if (!LoadedFileKind(Files, &Csv))
            return false;
        if (G->OnOleDrop)
            G->OnOleDrop(G, -1, -1, Name, Allow);
        if (!Allow)
            return false;
        // A file lands through the checks of every drop: a load that would change a protected
        // cell is refused whole.
        return G->LandFile(Name, Csv);
    });
}

// ---- The drop pipeline -------------------------------------------------------------------------------
//
// Every payload a drop brings (text, cell stream, link, RTF) lands the same way: the payload is
// read whole, its cells are planned at the drop point, every planned cell is checked where it will
// be written (in the rows the drop opens too), and then all of them are written or none. The drag
// source of this program hears what was taken, and a move empties exactly the carried cells that
// landed, found where they are after the drop's own row inserts. That is what keeps every text of
// both grids either where it was or where it landed.

namespace {

// The grid whose cell drag runs in this program (at most one: the drag loop is modal).
TDidAririzEvar* GCellDragSource = nullptr;

} // namespace

bool TDidAririzEvar::LandDrop(std::vector<TDropCell>& Cells, Integer W, Integer H, TDisplCell At,
                              const TDropWay& Way, TGridRect& Area)
{
    const Integer ACol = At.Col.Value(), ARow = At.Row.Value();
    if (Cells.empty() || W <= 0 || H <= 0 || ACol < 0 || ARow < 0)
        return false;
    const TNavigation& Nav = *Navigation();
    const Int64 Right = Int64(ACol) + W - 1, Bottom = Int64(ARow) + H - 1;
    const Int64 NewRows = Way.InsertRows ? Int64(RowCount()) + H : std::max<Int64>(RowCount(), Bottom + 1);
    const Int64 NewCols = std::max<Int64>(ColCount(), Right + 1);
    if (Right >= importlimits::MaxCols || NewRows > importlimits::MaxRows ||
        GrowsPastCellLimit(NewCols, NewRows))
        return false;
    // The grid grows below its last row or right of its last column only where its options let it
    // and no footer or right fixed column would end up inside the block.
    const bool FooterRow = FloatingFooter()->Visible() && FloatingFooter()->FooterStyle() == fsFixedLastRow;
    const Integer End = RowCount() - FixedFooters() - (FooterRow ? 1 : 0);
    if (Way.InsertRows) {
        if (ARow > RowCount())
            return false;
    } else if (ARow >= End || (Bottom >= End && (!Nav.AllowClipboardRowGrow || End != RowCount()))) {
        return false;
    }
    if (Right >= ColCount() && (!Nav.AllowClipboardColGrow || FixedRightCols() > 0))
        return false;

    // From here on every change is taken back when a planned cell refuses.
    const TOpening Opening = WatchOpening();
    const Integer OldRows = RowCount(), OldCols = ColCount(), OldTop = TopRow();
    // Growing the grid may bring back fixed columns and rows the program asked for: a drop taken
    // back leaves the ones it found.
    const Integer OldFixedCols = TBaseGrid::FixedCols(), OldFixedRows = TBaseGrid::FixedRows();
    bool Opened = false;
    if (Way.InsertRows) {
        const Integer T = TopRow() + (TopRow() > FixedRows() ? 1 : 0);
        InsertRows(At.Row, H, true);
        Opened = true;
        if (T > 0 && T < RowCount())
            SetTopRow(T);
    } else if (Bottom >= RowCount()) {
        SetRowCount(static_cast<Integer>(Bottom) + 1);
    }
    if (Right >= ColCount())
        SetColCount(static_cast<Integer>(Right) + 1);
    auto TakeBack = [&] {
        if (Opened)
            RemoveRows(At.Row, H);
        if (RowCount() != OldRows)
            SetRowCount(OldRows);
        if (ColCount() != OldCols)
            SetColCount(OldCols);
        if (TBaseGrid::FixedCols() != OldFixedCols && OldFixedCols < ColCount())
            TBaseGrid::SetFixedCols(OldFixedCols);
        if (TBaseGrid::FixedRows() != OldFixedRows && OldFixedRows < RowCount())
            TBaseGrid::SetFixedRows(OldFixedRows);
        if (TopRow() != OldTop && OldTop < RowCount())
            SetTopRow(OldTop);
    };

    // Every planned cell is checked before any is written.
    std::vector<AnsiString> Values(Cells.size());
    auto Planned = [&](const TDropCell& Cell) { return TDisplCell{At.Col + Cell.DX, At.Row + Cell.DY}; };
    // An event handler that raises takes the whole drop back: the rows it opened and the texts it
    // wrote.
    TScopeExit Raised(TakeBack);
    for (std::size_t I = 0; I < Cells.size(); ++I) {
        const TDisplCell P = Planned(Cells[I]);
        Values[I] = Cells[I].Text;
        // A cell with a check box takes a text only as its state (its checked or unchecked
        // text): any other text would set the box and be lost, while a move empties its source.
        const TStoredCell S{RealCol(P.Col), P.Row};
        const bool Box = !Cells[I].Carried && HasCheckBox(S.Col.Value(), P.Row.Value()) &&
                         Values[I] != GetCheckTrue(S.Col.Value(), P.Row.Value()) &&
                         Values[I] != GetCheckFalse(S.Col.Value(), P.Row.Value());
        if (Box || !TakesArrivingCell(P, Way.EntireRows, Way.NoMerged) ||
            (Way.PasteEvents && !AskPastedField(P, Values[I]))) {
            Raised.Dismiss();
            TakeBack();
            return false;
        }
    }

    {
        std::vector<TStoredCell> Targets;
        Targets.reserve(Cells.size());
        for (const TDropCell& Cell : Cells)
            Targets.push_back(TStoredCell{RealCol(Planned(Cell).Col), Planned(Cell).Row});
        EndEditBeforeArrival(Targets);
    }
    std::vector<TStoredCell> Written;
    Written.reserve(Cells.size());
    std::vector<AnsiString> Before;
    Before.reserve(Cells.size());
    TScopeExit Restore([&] {
        for (std::size_t I = Before.size(); I-- > 0;)
            SetGridCell(Written[I], Before[I]);
    });
    std::vector<TArrivedCell> Arrived;
    {
        TRudUvudUndoRedo* U = UndoRedo();
        if (U)
            U->StartSequence();
        TScopeExit Stop([U] {
            if (U)
                U->StopSequence();
        });
        // The rows and columns the drop opened come first in its step: undo takes them away last.
        RegisterOpening(Opening);
        for (std::size_t I = 0; I < Cells.size(); ++I) {
            const TDisplCell P = Planned(Cells[I]);
            const TStoredCell S{RealCol(P.Col), P.Row};
            Before.push_back(GetGridCell(S));
            Written.push_back(S);
            if (TStreamCell* Cell = Cells[I].Carried) {
                const AnsiString Look = U && Cell->Props ? CellLook(S) : AnsiString();
                PlaceStreamCell(*Cell, S);
                Arrived.push_back({Cell, P});
                if (U && GetGridCell(S) != Before.back())
                    U->RegisterGridChange(this, S.Col.Value(), RealRow(S.Row).Value(), Before.back(),
                                          GetGridCell(S));
                if (U && Cell->Props)
                    U->RegisterLook(this, S.Col.Value(), RealRow(S.Row).Value(), Look, CellLook(S));
            } else {
                PasteInCell(P, Values[I]);
                if (Way.PasteEvents)
                    AfterPastedField(P, Values[I]);
            }
        }
        Restore.Dismiss();
        Raised.Dismiss();
        // The blocks merged are in the drop's step, which takes them back with the texts.
        MergeArrivedBlocks(Arrived, U);
    }

    // The drag of this program hears what was taken; a drag of this grid's own cells also where
    // its rows went and which cells it must not empty.
    if (TDidAririzEvar* Source = GCellDragSource; Source && Source->FCellDrag) {
        TCellDragRecord& D = *Source->FCellDrag;
        D.Taken = Way.Taken;
        D.PropsTaken = Cells.front().Carried != nullptr;
        if (TRudUvudUndoRedo* U = UndoRedo()) {
            D.Undo = U;
            D.UndoCount = U->Items()->Count();
        }
        if (Source == this) {
            if (Opened) {
                for (TDisplRow& R : D.Rows)
                    if (R >= At.Row)
                        R = R + H;
                if (D.RTFCell.Row >= At.Row)
                    D.RTFCell.Row = D.RTFCell.Row + H;
                if (FDragSourceRect.Top >= ARow) {
                    FDragSourceRect.Top += H;
                    FDragSourceRect.Bottom += H;
                }
            }
            D.Landed.insert(D.Landed.end(), Written.begin(), Written.end());
            for (const TStoredCell& W : Written)
                D.LandedKeys.push_back(UndoRowKey(W.Row.Value()));
        }
    }
    Area = TGridRect{ACol, ARow, static_cast<Integer>(Right), static_cast<Integer>(Bottom)};
    CellsChanged(TRect{RealCol(At.Col).Value(), ARow, RealCol(TDisplCol(static_cast<Integer>(Right))).Value(),
                       static_cast<Integer>(Bottom)});
    return true;
}

bool TDidAririzEvar::LandFile(const AnsiString& FileName, bool Csv)
{
    // The file's rows go to the grid's own rows: the grouping ends first, as for any file read,
    // and comes back with the grid when the load is refused or undone.
    const Integer Grouped = GroupColumn();
    const std::vector<Integer> SubGrouped = SubGroupColumns();
    UnGroupBeforeReading();
    const std::shared_ptr<TGridImage> Before = TakeGridImage();
    // The load's own read gives nothing back: the drop does, its way.
    ++FXchg.ReadDepth;
    TScopeExit Read([this] { --FXchg.ReadDepth; });
    Before->GroupCol = Grouped;
    Before->SubGroups = SubGrouped;
    // The text of every protected cell, found again after the load by the keys undo keeps.
    struct TKept {
        Integer RowKey, ColKey;
        AnsiString Text;
    };
    std::vector<TKept> Kept;
    const bool FixedToo = !IncludeFixedCells();
    for (Integer R = 0, Rows = TotalRowCount(); R < Rows; ++R) {
        const Integer Shown = HiddenRow(R) ? -1 : ShownRowOf(R);
        for (Integer C = 0, Cols = TotalColCount(); C < Cols; ++C) {
            bool Protected = false;
            if (Shown >= 0) {
                Protected = IsProtectedCell(TRealCol(C), TDisplRow(Shown), FixedToo);
            } else {
                // A hidden row has no display row to ask OnCanEditCell about: its read-only
                // records and fixed columns keep it.
                const TCellProperties* CP = RealRecordAt(C, R);
                const Integer D = DisplColIndex(C);
                Protected = (CP && CP->ReadOnly()) ||
                            (FixedToo && D >= 0 && (D < FixedCols() || D >= ColCount() - FixedRightCols()));
            }
            if (Protected)
                Kept.push_back({UndoRealRowKey(R), UndoColKey(C), GetRealRowCell(C, R)});
        }
    }
    // The rows and columns a smaller count cut belong to the content the file replaces, and the
    // load drops them; they are kept aside meanwhile. A load that raises or changes a protected
    // text gives the grid back as it was, those included (and none the load or giving the grid
    // back cut, which hold the file's texts).
    std::deque<TCutLine> CutRows, CutCols;
    CutRows.swap(FCore.Rows.CutRows());
    CutCols.swap(FCore.Rows.CutCols());
    auto KeptCut = [&] {
        DropCutLines();
        CutRows.swap(FCore.Rows.CutRows());
        CutCols.swap(FCore.Rows.CutCols());
    };
    TScopeExit Back([&] {
        PutGridImage(*Before);
        KeptCut();
    });
    if (Csv)
        InputFromCSV(FileName, false, -1);
    else
        LoadFromXLS(FileName);
    for (const TKept& K : Kept) {
        const Integer R = UndoKeyRow(K.RowKey), C = UndoKeyCol(K.ColKey);
        if ((R < 0 || C < 0 ? AnsiString() : GetRealRowCell(C, R)) != K.Text)
            return false;
    }
    Back.Dismiss();
    // Landed: the rows and columns cut before go, as with any load (those the load itself cut
    // stay cut).
    CutRows.swap(FCore.Rows.CutRows());
    CutCols.swap(FCore.Rows.CutCols());
    KeptCut();
    // Undo and redo make exactly the change the load made, found by the rows' and columns' keys:
    // rows the program inserts or removes and cells it writes after the drop stay as they are.
    if (TRudUvudUndoRedo* U = UndoRedo()) {
        const std::shared_ptr<const TGridImage> After = TakeGridImage();
        auto Undone = std::make_shared<TGridStep>(), Redone = std::make_shared<TGridStep>();
        Undone->From = After;
        Undone->To = Before;
        Redone->From = Before;
        Redone->To = After;
        U->RegisterImage(this, std::move(Undone), std::move(Redone));
    }
    return true;
}

bool TDidAririzEvar::IsProtectedCell(TRealCol ACol, TDisplRow ARow, bool FixedToo)
{
    TPoint B{ACol.Value(), ARow.Value()};
    if (TCellProperties* BP = BaseRecordOf(ACol.Value(), ARow.Value(), &B); BP && BP->ReadOnly())
        return true;
    bool CanEdit = true;
    DoCanEditCell(B.X, B.Y, CanEdit);
    // The rows grouping made are its own: their texts are no data a move may take away.
    return !CanEdit || (FixedToo && IsFixed(DisplCol(ACol).Value(), ARow.Value())) ||
           GroupMadeRow(RealRowIndex(ARow.Value()));
}

bool TDidAririzEvar::RowKeepsValues(TDisplRow ARow)
{
    if (FNodes.GroupColumn == -1)
        return false;
    const Integer Real = RealRowIndex(ARow.Value());
    AnsiString Value;
    if (KeptCell(FNodes.GroupColKey, Real, Value, false) && !Value.empty())
        return true;
    for (const TGridNodeState::TSubGroupKeep& K : FNodes.SubGroups)
        if (!UndoOwnText(K.ColKey, Real, AnsiString()).empty())
            return true;
    return false;
}

TGridRect TDidAririzEvar::CarriedSelection()
{
    TGridRect S = Selection();
    // Whole rows of a row-select grid travel from column 0, as they land with OleEntireRows: the
    // fixed columns too, so that every field lands in the column it came from.
    if (Options().Contains(goRowSelect) && DragDropSettings()->OleEntireRows) {
        S.Left = 0;
        S.Right = ColCount() - 1;
    }
    const Integer Last = ColCount() - FixedRightCols() - 1;
    if (FixedRightCols() > 0 && std::min(S.Left, S.Right) <= Last) {
        S.Left = std::min(S.Left, Last);
        S.Right = std::min(S.Right, Last);
    }
    return S;
}

void TDidAririzEvar::BeginCellDrag(TStoredCell RTFCell)
{
    auto D = std::make_unique<TCellDragRecord>();
    const TGridRect S = CarriedSelection();
    const Integer L = std::min(S.Left, S.Right), Rt = std::max(S.Left, S.Right);
    const Integer T = std::min(S.Top, S.Bottom), B = std::max(S.Top, S.Bottom);
    // The rows the text carries: the marked ones with disjunct row selection, else the selection's.
    if (MouseActions()->DisjunctRowSelect()) {
        for (Integer R = FixedRows(); R < RowCount(); ++R)
            if (RowMarkShown(R))
                D->Rows.push_back(TDisplRow(R));
    } else {
        for (Integer R = T; R <= B; ++R)
            D->Rows.push_back(TDisplRow(R));
    }
    for (Integer K = L; K <= Rt; ++K)
        D->Cols.push_back(RealCol(TDisplCol(K)));
    D->Carried.reserve(D->Rows.size() * D->Cols.size());
    for (TDisplRow R : D->Rows)
        for (TRealCol C : D->Cols)
            D->Carried.push_back(!IsMergedNonBaseCell(TStoredCell{C, R}));
    D->RTFCell = RTFCell;
    for (TDisplRow R : D->Rows)
        D->RowKeys.push_back(UndoRowKey(R.Value()));
    if (RTFCell.Row.Value() >= 0 && RTFCell.Row.Value() < RowCount())
        D->RTFRowKey = UndoRowKey(RTFCell.Row.Value());
    FCellDrag = std::move(D);
    GCellDragSource = this;
}

void TDidAririzEvar::EndCellDrag()
{
    if (GCellDragSource == this)
        GCellDragSource = nullptr;
    FCellDrag.reset();
}

void TDidAririzEvar::ApplyCellMove()
{
    if (!FCellDrag)
        return;
    const TCellDragRecord& D = *FCellDrag;
    const TDragDropSettings& DD = *DragDropSettings();
    const bool Remove = DD.OleRemoveRows && Options().Contains(goRowSelect);
    if (!Remove && DD.OleCopyAlways)
        return;
    // The emptied cells join the drop's undo step, so that one undo gives the text back to the
    // source as it takes it from the target; without one they are a step of this grid's own undo.
    TRudUvudUndoRedo* U = nullptr;
    if (D.Undo && D.Undo->ReopenSequence(D.UndoCount))
        U = D.Undo;
    bool Opened = U != nullptr;
    TScopeExit Stop([&] {
        if (Opened)
            U->StopSequence();
    });
    auto Undo = [&] {
        if (!Opened && (U = UndoRedo()) != nullptr) {
            U->StartSequence();
            Opened = true;
        }
        return U;
    };
    auto Record = [&](TStoredCell Cell, const AnsiString& Was) {
        if (Undo())
            U->RegisterGridChange(this, Cell.Col.Value(), RealRow(Cell.Row).Value(), Was, AnsiString());
    };
    // The dragged rows and the cells the drop wrote, where they are now: found by their rows'
    // keys, since the drop's own inserts and a handler of the drop (a sort in OnOleDropped) may
    // have moved them. A row gone or hidden meanwhile is -1 and left alone.
    auto Now = [&](Integer Key, TDisplRow Was) {
        if (Key < 0)
            return Was;
        const Integer Real = UndoKeyRow(Key);
        return TDisplRow(Real < 0 ? -1 : ShownRowOf(Real));
    };
    std::vector<TDisplRow> Rows(D.Rows.size());
    for (std::size_t I = 0; I < Rows.size(); ++I)
        Rows[I] = Now(I < D.RowKeys.size() ? D.RowKeys[I] : -1, D.Rows[I]);
    TStoredCell RTFCell = D.RTFCell;
    RTFCell.Row = Now(D.RTFRowKey, RTFCell.Row);
    std::vector<TStoredCell> Landed = D.Landed;
    for (std::size_t I = 0; I < Landed.size() && I < D.LandedKeys.size(); ++I)
        Landed[I].Row = Now(D.LandedKeys[I], Landed[I].Row);
    std::sort(Landed.begin(), Landed.end());
    auto WasLanded = [&](TStoredCell C) { return std::binary_search(Landed.begin(), Landed.end(), C); };
    const std::size_t NC = D.Cols.size();
    // Whether the move empties the carried cell at (row index, column index): its data travelled
    // and landed, the drop did not write it, and it is not protected.
    auto Travelled = [&](std::size_t Ri, std::size_t Ci) {
        const TStoredCell C{D.Cols[Ci], Rows[Ri]};
        if (D.Taken == TCellDragRecord::dtRTFCell && !(C == RTFCell))
            return false;
        // A text whose markup names a picture file lands without it (no drop takes a file name
        // from the exchange): the source keeps that cell, so that the markup stays somewhere.
        if (const AnsiString T = GetGridCell(C); T != HTMLWithoutFilePictures(T))
            return false;
        // The drag's text offers a cell as SelectedText writes it: its displayed text, a rich text
        // as its plain text. Where that is not what the cell holds and the text was taken, what
        // landed is not what left: the source keeps the cell, so that its text stays somewhere.
        // (The cell stream and the RTF slot carry the stored text itself.)
        if (!D.PropsTaken && D.Taken != TCellDragRecord::dtRTFCell && D.Carried[Ri * NC + Ci]) {
            AnsiString Offered = GetCellEx(C);
            if (Offered.find("{\\") != AnsiString::npos)
                Offered = RTFPlainText(Offered);
            if (Offered != GetGridCell(C))
                return false;
        }
        return !WasLanded(C) && !IsProtectedCell(C.Col, C.Row);
    };
    auto EmptyRow = [&](std::size_t Ri) {
        const TDisplRow R = Rows[Ri];
        for (std::size_t Ci = 0; Ci < NC; ++Ci) {
            if (!Travelled(Ri, Ci))
                continue;
            const TStoredCell Cell{D.Cols[Ci], R};
            // A covered cell of a moved merged block leaves the block but keeps its own text,
            // which did not travel. Properties go only where they travelled: a cell whose graphic
            // stayed (a picture the program lent it) keeps them with it. A node stays with its
            // row, whose hidden rows are its own: emptied, they would stay hidden with no node.
            if (!FXchg.KeepPropsOnClear && D.PropsTaken && !NodeStaysIn(Cell) &&
                (!GetCellGraphic(Cell.Col.Value(), R.Value()) || CellGraphicTravels(Cell))) {
                // A block the cell lies in is split whole before its properties go (a block the
                // move takes only part of would be left cut), and the step takes it back.
                if (IsMergedCell(Cell)) {
                    const TBlockBase B = BlockBase(Cell.Col.Value(), R.Value());
                    if (B.Record && Undo())
                        U->RegisterBlock(this, B.Col, B.RealRow, B.SpanX + 1, B.SpanY + 1, false);
                    SplitCells(Cell.Col.Value(), R.Value());
                }
                // Undo gives the look back, the picture the program lent the cell included.
                const AnsiString Look = CellLook(Cell);
                ClearPropRect(Cell, Cell);
                if (Look != CellLook(Cell) && Undo())
                    U->RegisterLook(this, Cell.Col.Value(), RealRow(R).Value(), Look, CellLook(Cell));
            }
            if (D.Carried[Ri * NC + Ci] && !GetGridCell(Cell).empty()) {
                Record(Cell, GetGridCell(Cell));
                SetGridCell(Cell, "");
            }
        }
    };
    // A row is removed only when nothing of its own would go with it: every cell of it but those
    // of the left fixed columns shown (its header, which goes with it) holds no text and no
    // graphic (a comment, a check box, a progress bar) that did not travel and land elsewhere, hidden
    // columns (wherever they lie, left of the fixed ones too) and the right fixed columns (which
    // the drag never carries) included; and no carried cell of it is protected or was written by
    // the drop. A text drag carries texts only: a carried cell's graphic keeps the row; so does a
    // graphic that does not travel with the cell (a picture the program lent it).
    auto RemovesWhole = [&](std::size_t Ri) {
        const TDisplRow R = Rows[Ri];
        // The values grouping keeps for the row (of the grouped column, of a sub-group's column)
        // travel nowhere: the row stays for them.
        if (RowKeepsValues(R))
            return false;
        const Integer Total = ColCount() + NumHiddenColumns();
        for (Integer C = 0; C < Total; ++C) {
            if (!IsHiddenColumn(C) && DisplColIndex(C) >= 0 && DisplColIndex(C) < FixedCols())
                continue;
            const auto It = std::find(D.Cols.begin(), D.Cols.end(), TRealCol(C));
            const TStoredCell Cell{TRealCol(C), R};
            const bool Record = GetCellGraphic(C, R.Value()) != nullptr;
            if (It == D.Cols.end()) {
                if (!GetGridCell(Cell).empty() || Record)
                    return false;
                continue;
            }
            const std::size_t Ci = static_cast<std::size_t>(It - D.Cols.begin());
            if (WasLanded(Cell) || IsProtectedCell(Cell.Col, Cell.Row))
                return false;
            const bool Went = D.Carried[Ri * NC + Ci] && Travelled(Ri, Ci);
            if ((!GetGridCell(Cell).empty() && !Went) ||
                (Record && !(Went && D.PropsTaken && CellGraphicTravels(Cell))))
                return false;
        }
        return true;
    };
    Integer Top = -1, Bottom = -1;
    // Bottom up, so the rows above a removed one keep their places.
    std::vector<std::size_t> Order(Rows.size());
    for (std::size_t I = 0; I < Order.size(); ++I)
        Order[I] = I;
    std::stable_sort(Order.begin(), Order.end(),
                     [&](std::size_t X, std::size_t Y) { return Rows[X] > Rows[Y]; });
    for (const std::size_t Ri : Order) {
        const TDisplRow DR = Rows[Ri];
        const Integer R = DR.Value();
        if (R < 0 || R >= RowCount())
            continue;
        if (Remove && D.Taken != TCellDragRecord::dtRTFCell && RemovesWhole(Ri)) {
            // The rows a contracted node hides stay: the node is opened first, so that they are
            // not left hidden with no node to show them (only the rows below this one move down,
            // and those are done). Undo closes it again once the row is back.
            if (const TCellGraphic* N = NodeGraphic(R); N && N->CellBoolean) {
                const std::shared_ptr<const TGridImage> Shut = Undo() ? TakeGridImage() : nullptr;
                const Integer Shown = RowCount();
                ExpandNodeInt(RealRow(DR).Value());
                // The rows emptied below it have moved down by the rows it shows.
                if (Top > R) {
                    Top += RowCount() - Shown;
                    Bottom += RowCount() - Shown;
                }
                if (Shut) {
                    const std::shared_ptr<const TGridImage> Open = TakeGridImage();
                    auto Undone = std::make_shared<TGridStep>(), Redone = std::make_shared<TGridStep>();
                    Undone->From = Open;
                    Undone->To = Shut;
                    Redone->From = Shut;
                    Redone->To = Open;
                    U->RegisterImage(this, std::move(Undone), std::move(Redone));
                }
            }
            // Undo puts the row back with its key, then its texts and looks by their columns'
            // keys (registered first, so that undo takes them back after the row is back, into
            // the columns that held them whatever moved since).
            if (Undo()) {
                const Integer Real = RealRow(DR).Value();
                for (Integer C = 0, Total = ColCount() + NumHiddenColumns(); C < Total; ++C) {
                    const TStoredCell S{TRealCol(C), DR};
                    if (const AnsiString T = GetGridCell(S); !T.empty())
                        U->RegisterGridChange(this, C, Real, T, AnsiString());
                    U->RegisterLook(this, C, Real, CellLook(S), AnsiString());
                }
                U->RegisterRowRemoval(this, Real, {});
            }
            RemoveRowsInternal(DR, 1);
        } else if (!DD.OleCopyAlways) {
            EmptyRow(Ri);
            Top = Top < 0 ? R : std::min(Top, R);
            Bottom = std::max(Bottom, R);
        }
    }
    if (Top >= 0 && !D.Cols.empty() && !ComponentState().Contains(csDestroying)) {
        const auto [Lo, Hi] = std::minmax_element(D.Cols.begin(), D.Cols.end());
        CellsChanged(TRect{Lo->Value(), Top, Hi->Value(), Bottom});
    }
}
