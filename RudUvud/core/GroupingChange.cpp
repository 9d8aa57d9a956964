// A grouping call as one change: the grid written down before it, put back after a cancel.
//
// What is written down is what a grouping call changes: the counts and fixed counts, the cell
// store's rows (their order, and each cell the call writes into as it was), the row heights and column
// widths, the row tables (hidden rows with their cells, keys, marks, hidden columns), the
// grouping state, the selected cells, and the contents of every live record and node graphic.
// Records are put back in place, so that a pointer the program holds stays good. The undo list
// keeps what it held (nothing of it is dropped while the change runs), and an open edit its cell,
// kind and text.

#include "RudUvud/core/GroupingChange.h"

#include "RudUvud/core/CellGraphic.h"
#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridGraphicState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/core/GridSelectionState.h"
#include "RudUvud/core/RudUvud.h"
#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/edit/GridEditState.h"

#include <algorithm>
#include <exception>

struct TGroupingChange::TImage {
    Integer RowCount = 0, ColCount = 0, FixedRows = 0, FixedCols = 0;
    Integer Row = 0, Col = 0, TopRow = 0, LeftCol = 0, DisplayLimit = 0;
    // The selected range (its anchor and whether the anchor is the end that moves).
    TGridCoord Anchor{0, 0};
    bool AnchorMoves = false;
    // What is kept by column outside the cells and the row tables: the sort column and
    // direction, a multi-column sort's columns, each filter condition's column and the
    // program's column order.
    Integer SortColumn = -1;
    TSortDirection SortDirection = sdAscending;
    std::vector<Integer> SortIndexes, FilterCols, ColumnOrder;
    std::vector<Integer> Heights, Widths;
    TGridRowTables Rows;
    Integer FixedFooters = 0, LargestRowCount = 0, LargestColCount = 0, NodeCount = 0;
    Integer RequestedFixedRows = 0, RequestedFixedCols = 0;
    TGridNodeState Nodes;
    TSelectedCellList Selected;
    std::unordered_map<TCellProperties*, TCellProperties::TImage> Records;
    std::unordered_map<TCellGraphic*, TGraphicImage> Graphics;
    // The graphics the looks grouping keeps outside the store hold (of the cells of blocks).
    std::vector<std::pair<TCellProperties*, TObject*>> LookGraphics;
    // The undo list: its items, the done ones and its limit, lifted while the change runs.
    TRudUvudUndoRedo* Undo = nullptr;
    Integer UndoCount = 0, UndoLevel = 0, UndoMax = 0;
    // The edit open at the start: its kind, how it was opened and the value typed so far.
    bool Editing = false, EditChanged = false;
    TEditorType EditType = edNormal;
    TEditOpenedBy EditBy = TEditOpenedBy::Keyboard;
    AnsiString EditText;
};

TGroupingChange::TGroupingChange(TDidAririzEvar* Grid, bool TakenBack)
    : FGrid(Grid), FExceptions(std::uncaught_exceptions()), FTakenBack(TakenBack)
{
    if (FGrid->FreedKept())
        return;
    Take();
    FGrid->SetFreedKept(&FFreed);
}

TGroupingChange::~TGroupingChange()
{
    if (!FImage)
        return;
    FGrid->SetFreedKept(nullptr);
    if (FTakenBack || std::uncaught_exceptions() > FExceptions) {
        try {
            // An edit whose end the cancel broke off goes without writing anything; it is opened
            // again below.
            if (FImage->Editing && FGrid->FEdit.Editing.Active)
                FGrid->CancelEdit();
        } catch (...) {
            // The cell is put back below whatever the edit did.
        }
        try {
            PutBack();
        } catch (...) {
            // Putting back raises nothing of its own; the failure that got here is the one told.
        }
        FGrid->CellStore().DropKept();
        try {
            OpenEditAgain();
        } catch (...) {
            // A handler that refuses the edit now leaves it closed; the cell keeps its text.
        }
    } else {
        FGrid->CellStore().DropKept();
        FreeKept();
        if (TRudUvudUndoRedo* U = FImage->Undo) {
            U->SetMaxLevel(FImage->UndoMax);
            while (U->MaxLevel() > 0 && U->Items()->Count() > U->MaxLevel() && U->DropOldest()) {
            }
        }
    }
}

void TGroupingChange::Take()
{
    TDidAririzEvar* G = FGrid;
    FImage = std::make_unique<TImage>();
    TImage& I = *FImage;
    I.RowCount = G->RowCount();
    I.ColCount = G->ColCount();
    I.FixedRows = G->FixedRows();
    I.FixedCols = G->FixedCols();
    I.Row = G->Row();
    I.Col = G->Col();
    I.TopRow = G->TopRow();
    I.LeftCol = G->LeftCol();
    I.DisplayLimit = G->DisplayLimit();
    I.Anchor = G->FAnchor;
    I.AnchorMoves = G->FAnchorMoves;
    I.SortColumn = G->FSortSettings->Column;
    I.SortDirection = G->FSortSettings->Direction;
    for (Integer K = 0; K < G->FSortSettings->SortIndexes.Count(); ++K)
        I.SortIndexes.push_back(G->FSortSettings->SortIndexes.Items(K));
    for (Integer K = 0; K < G->Filter()->Count(); ++K)
        I.FilterCols.push_back(G->Filter()->Items(K)->Column);
    I.ColumnOrder = G->FCore.FColumnOrder;
    for (Integer R = 0; R < I.RowCount; ++R)
        I.Heights.push_back(G->RowHeights(R));
    for (Integer C = 0; C < I.ColCount; ++C)
        I.Widths.push_back(G->ColWidths(C));
    I.Rows = G->FCore.Rows;
    I.FixedFooters = G->FCore.FixedFooters;
    I.LargestRowCount = G->FCore.LargestRowCount;
    I.LargestColCount = G->FCore.LargestColCount;
    I.NodeCount = G->FCore.FNodeCount;
    I.RequestedFixedRows = G->FCore.RequestedFixedRows;
    I.RequestedFixedCols = G->FCore.RequestedFixedCols;
    I.Nodes = G->FNodes;
    for (const auto& Kept : G->FNodes.GroupLooks)
        if (TObject* Gr = Kept.second->GraphicObject())
            I.LookGraphics.emplace_back(Kept.second, Gr);
    I.Selected = G->FSel.SelectedCells;
    if (TRudUvudUndoRedo* U = G->UndoRedo()) {
        I.Undo = U;
        I.UndoCount = U->Items()->Count();
        I.UndoLevel = U->Level();
        I.UndoMax = U->MaxLevel();
        U->SetMaxLevel(0);
    }
    const TGridEditingState& E = G->FEdit.Editing;
    if (E.Active && E.Kind && E.Kind->HasValue() && (E.Shown || G->EditorMode())) {
        I.Editing = true;
        I.EditType = E.Type;
        I.EditBy = E.OpenedBy;
        I.EditText = E.Kind->Read(*G, E.Shown);
        I.EditChanged = G->EditChanged();
    }
    const std::vector<void*> Slots = G->LiveRecordSlots();
    I.Records.reserve(Slots.size());
    for (void* Slot : Slots) {
        auto* CP = static_cast<TCellProperties*>(Slot);
        I.Records.emplace(CP, CP->TakeImage());
        if (auto* Gr = dynamic_cast<TCellGraphic*>(CP->GraphicObject()))
            I.Graphics.emplace(Gr, TGraphicImage{Gr->CellType, Gr->CellIndex, Gr->CellBoolean, Gr->CellAngle,
                                                 Gr->CellErrFrom, Gr->GroupTag()});
    }
    // Last, once nothing here can fail: the cell store notes the order of its rows, and each cell
    // the change writes into as it was.
    G->CellStore().BeginKeep();
}

void TGroupingChange::FreeKept()
{
    // What the change freed goes now, each once.
    std::unordered_set<TCellProperties*> Records(FFreed.Records.begin(), FFreed.Records.end());
    for (TCellProperties* CP : Records)
        FGrid->FreeCellRecord(CP);
    std::unordered_set<TObject*> Graphics(FFreed.Graphics.begin(), FFreed.Graphics.end());
    for (TObject* O : Graphics)
        O->Free();
    std::unordered_set<TCellProperties*> Loose(FFreed.Loose.begin(), FFreed.Loose.end());
    for (TCellProperties* CP : Loose)
        delete CP;
}

void TGroupingChange::PutBack()
{
    TDidAririzEvar* G = FGrid;
    TImage& I = *FImage;
    // A graphic the grid may free: its own, no shared one.
    auto Owned = [G](TCellGraphic* Gr) {
        return Gr && Gr != G->FGraph.RowCheckGraphic.get() && Gr->CellType != ctVirtCheckBox &&
               Gr->CellType != ctRowCheckBox;
    };
    // Graphics made by the change (on any record) or freed by it, but those the grid held before.
    std::unordered_set<TObject*> Graphics(FFreed.Graphics.begin(), FFreed.Graphics.end());
    std::vector<TCellProperties*> Made;
    for (void* Slot : G->LiveRecordSlots()) {
        auto* CP = static_cast<TCellProperties*>(Slot);
        if (auto* Gr = dynamic_cast<TCellGraphic*>(CP->GraphicObject()); Owned(Gr))
            Graphics.insert(Gr);
        if (!I.Records.count(CP))
            Made.push_back(CP);
    }
    // The records the change made go (their graphics are dealt with below); those it freed and
    // the grid held before come back with all they held.
    for (TCellProperties* CP : Made) {
        CP->SetGraphicObject(nullptr);
        FGrid->FreeCellRecord(CP);
    }
    for (auto& [CP, Image] : I.Records)
        CP->PutImage(Image);
    for (auto& [Gr, Image] : I.Graphics) {
        Graphics.erase(Gr);
        Gr->CellType = static_cast<TCellType>(Image.Type);
        Gr->CellIndex = Image.Index;
        Gr->CellBoolean = Image.Boolean;
        Gr->CellAngle = Image.Angle;
        Gr->CellErrFrom = Image.ErrFrom;
        Gr->SetGroupTag(Image.Tag);
    }
    // The kept looks hold their graphics again (lent to a cell, or let go of, by the change).
    for (const auto& [Look, Gr] : I.LookGraphics) {
        Look->SetGraphicObject(Gr);
        Graphics.erase(Gr);
    }
    for (TObject* O : Graphics)
        O->Free();
    // Looks grouping kept outside the store: those made by the change go.
    std::unordered_set<TCellProperties*> Looks(FFreed.Loose.begin(), FFreed.Loose.end());
    for (const auto& Kept : G->FNodes.GroupLooks)
        Looks.insert(Kept.second);
    for (const auto& Kept : I.Nodes.GroupLooks)
        Looks.erase(Kept.second);
    for (TCellProperties* CP : Looks)
        delete CP;

    // The counts, then every row of the store as it was.
    if (G->ColCount() != I.ColCount)
        G->TStringGrid::SetColCount(I.ColCount);
    if (G->RowCount() != I.RowCount)
        G->TStringGrid::SetRowCount(I.RowCount);
    G->CellStore().PutKeptBack();
    if (G->FixedRows() != I.FixedRows)
        G->TStringGrid::SetFixedRows(I.FixedRows);
    if (G->FixedCols() != I.FixedCols)
        G->TStringGrid::SetFixedCols(I.FixedCols);
    for (Integer R = 0; R < I.RowCount; ++R)
        if (G->RowHeights(R) != I.Heights[static_cast<size_t>(R)])
            G->TStringGrid::SetRowHeights(R, I.Heights[static_cast<size_t>(R)]);
    for (Integer C = 0; C < I.ColCount; ++C)
        if (G->ColWidths(C) != I.Widths[static_cast<size_t>(C)])
            G->TStringGrid::SetColWidths(C, I.Widths[static_cast<size_t>(C)]);
    G->SetDisplayLimit(I.DisplayLimit);

    G->FCore.Rows = I.Rows;
    G->FCore.FixedFooters = I.FixedFooters;
    G->FCore.LargestRowCount = I.LargestRowCount;
    G->FCore.LargestColCount = I.LargestColCount;
    G->FCore.FNodeCount = I.NodeCount;
    G->FCore.RequestedFixedRows = I.RequestedFixedRows;
    G->FCore.RequestedFixedCols = I.RequestedFixedCols;
    G->FNodes = I.Nodes;
    G->FSel.SelectedCells = I.Selected;
    G->FCore.FColumnOrder = I.ColumnOrder;
    G->FSortSettings->Column = I.SortColumn;
    G->FSortSettings->Direction = I.SortDirection;
    TSortIndexList& Indexes = G->FSortSettings->SortIndexes;
    std::vector<Integer> Now;
    for (Integer K = 0; K < Indexes.Count(); ++K)
        Now.push_back(Indexes.Items(K));
    if (Now != I.SortIndexes) {
        while (Indexes.Count() > 0)
            Indexes.Delete(Indexes.Count() - 1);
        for (Integer V : I.SortIndexes)
            Indexes.Add(V);
    }
    if (G->Filter()->Count() == static_cast<Integer>(I.FilterCols.size()))
        for (Integer K = 0; K < G->Filter()->Count(); ++K)
            G->Filter()->Items(K)->Column = static_cast<SmallInt>(I.FilterCols[static_cast<size_t>(K)]);

    // The current cell, the selected range and the view, quietly: no handler is asked again.
    const bool WasQuiet = G->FSel.QuietSelect;
    G->FSel.QuietSelect = true;
    if (G->Row() != I.Row && I.Row < G->RowCount())
        G->TStringGrid::SetRow(I.Row);
    if (G->Col() != I.Col && I.Col < G->ColCount())
        G->TStringGrid::SetCol(I.Col);
    G->FSel.QuietSelect = WasQuiet;
    if (G->Row() == I.Row && G->Col() == I.Col && I.Anchor.X < G->ColCount() && I.Anchor.Y < G->RowCount()) {
        G->FAnchor = I.Anchor;
        G->FAnchorMoves = I.AnchorMoves;
    }
    if (TGridCoord{I.LeftCol, I.TopRow} != G->FTopLeft && I.LeftCol < G->ColCount() &&
        I.TopRow < G->RowCount()) {
        G->FTopLeft = TGridCoord{I.LeftCol, I.TopRow};
        G->UpdateScrollPos();
    }
    G->Invalidate();

    // What the change recorded for undo goes; the items it found are done and undone as before.
    if (TRudUvudUndoRedo* U = I.Undo) {
        while (U->Items()->Count() > I.UndoCount)
            U->Items()->Delete(U->Items()->Count() - 1);
        U->FLevel = std::min(I.UndoLevel, U->Items()->Count());
        U->SetMaxLevel(I.UndoMax);
    }
}

void TGroupingChange::OpenEditAgain()
{
    TDidAririzEvar* G = FGrid;
    const TImage& I = *FImage;
    TGridEditingState& E = G->FEdit.Editing;
    if (!I.Editing || E.Active || G->Row() != I.Row || G->Col() != I.Col)
        return;
    // The validation armed when the change ended the edit read the value it wrote: it reads the
    // cell as it is again.
    G->InitValidate(I.Col, I.Row);
    G->OpenEditor(I.EditBy);
    if (!E.Active || !E.Kind || E.Type != I.EditType)
        return;
    E.Kind->Load(*G, E.Shown, I.EditText);
    if (E.Kind->TextEditor() && G->InplaceEditor())
        G->InplaceEditor()->SetModified(I.EditChanged);
}
