/*
 * A workbook control that shows several sheets through one grid. Each TGridSheet keeps a sheet's
 * grid image in a memory stream, with its cursor, scroll, column widths, row heights, fixed
 * counts, default sizes, sort column and grouping. Switching sheets stores the grid into the
 * active sheet and then loads the next one into the same grid. The sheet collection reports its
 * changes to the control, which copies the sheet names onto a tab set. A tab change goes through
 * OnSheetChange and then SetActiveSheet. TTabLook holds the tab colors and font and passes each
 * change on to the tab set.
 */
#include "RudUvud/core/VorUvovIzerirez.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Messages.h"
#include "platform/win/Windows.h"

#include <algorithm>

// ---- TGridSheet ------------------------------------------------------------------------------------

TGridSheet::TGridSheet(TCollection* Collection)
    : TCollectionItem(Collection), FSheetData(std::make_unique<TMemoryStream>())
{
}

TGridSheet::~TGridSheet() = default;

void TGridSheet::Assign(TPersistent* Source)
{
    // A source that is another sheet is copied field by field; any other source goes to the base
    // Assign.
    auto* S = dynamic_cast<TGridSheet*>(Source);
    if (!S) {
        TCollectionItem::Assign(Source);
        return;
    }
    FTag = S->FTag;
    // The stream is emptied first and written only when the source has data, so an empty source
    // leaves an empty stream, which SetActiveSheet treats as a sheet never stored. Writing leaves
    // the position at the end, so SetActiveSheet rewinds it before loading.
    FSheetData->Clear();
    if (S->FSheetData->Size() > 0)
        FSheetData->Write(S->FSheetData->Memory(), static_cast<Integer>(S->FSheetData->Size()));
    FSheetCol = S->FSheetCol;
    FSheetRow = S->FSheetRow;
    FSheetLeftCol = S->FSheetLeftCol;
    FSheetTopRow = S->FSheetTopRow;
    FSheetColWidths = S->FSheetColWidths;
    FSheetRowHeights = S->FSheetRowHeights;
    FSheetSortColumn = S->FSheetSortColumn;
    FSheetFixedRows = S->FSheetFixedRows;
    FSheetFixedCols = S->FSheetFixedCols;
    FSheetFixedFooters = S->FSheetFixedFooters;
    FSheetDefaultRowHeight = S->FSheetDefaultRowHeight;
    FSheetDefaultColWidth = S->FSheetDefaultColWidth;
    FSheetGrouping = S->FSheetGrouping;
    // The name is set last, through SetName, so the collection's OnChange fires once everything
    // else has been copied.
    SetName(S->FName);
}

void TGridSheet::SetName(const AnsiString& Value)
{
    FName = Value;
    // Fires only inside a TGridSheetCollection that has a handler; the workbook sets that handler
    // to SheetChange, which renames the tabs.
    if (auto* C = dynamic_cast<TGridSheetCollection*>(Collection()); C && C->OnChange)
        C->OnChange(C);
}

// ---- TGridSheetCollection --------------------------------------------------------------------------

TGridSheetCollection::TGridSheetCollection(TVorUvovIzerirez* AOwner)
    : TCollection(ItemClassOf<TGridSheet>()), FOwner(AOwner)
{
}

TPersistent* TGridSheetCollection::GetOwner()
{
    // Makes the workbook control the owner of the collection.
    return FOwner;
}

void TGridSheetCollection::Update(TCollectionItem*)
{
    // Every item change reaches OnChange; CreateWnd points it at SheetChange.
    if (OnChange)
        OnChange(this);
}

void TGridSheetCollection::Clear()
{
    // Each sheet goes through the owner's RemoveSheet so its tab goes too. Every call frees item
    // 0, which is what lets the loop end.
    while (Count() > 0)
        FOwner->RemoveSheet(0);
}

// ---- TTabLook --------------------------------------------------------------------------------------

TTabLook::TTabLook() : FFont(std::make_unique<TFont>())
{
    // Font changes reach OnChange through Changed, the same way the setters do.
    FFont->OnChange = [this](TObject*) { Changed(); };
}

TTabLook::~TTabLook()
{
    // Cleared so the font, freed after this body, cannot call back into this object while it is
    // being destroyed.
    FFont->OnChange = nullptr;
}

void TTabLook::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TTabLook::SetFont(TFont* Value)
{
    FFont->Assign(Value);
    Changed();
}

void TTabLook::SetSelectColor(TColor Value)
{
    FSelectColor = Value;
    Changed();
}

void TTabLook::SetUnSelectColor(TColor Value)
{
    FUnSelectColor = Value;
    Changed();
}

void TTabLook::SetDitherBackground(bool Value)
{
    FDitherBackground = Value;
    Changed();
}

void TTabLook::SetBackgroundColor(TColor Value)
{
    FBackgroundColor = Value;
    Changed();
}

// ---- TVorUvovIzerirez ------------------------------------------------------------------------------

TVorUvovIzerirez::TVorUvovIzerirez(TComponent* AOwner)
    : TCustomControl(AOwner), FSheets(std::make_unique<TGridSheetCollection>(this)),
      FTabLook(std::make_unique<TTabLook>())
{
    // Starts with three named sheets whose streams are empty, so the first load of any of them
    // clears the grid to its starting counts.
    SetBorderWidth(1);
    SetCtl3D(false);
    FSheets->Add()->SetName("Sheet 1");
    FSheets->Add()->SetName("Sheet 2");
    FSheets->Add()->SetName("Sheet 3");
    SetWidth(320);
    SetHeight(150);
    // Lets a grid be placed inside the control; CreateWnd then uses that first child as the
    // workbook grid instead of making one.
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
}

TVorUvovIzerirez::~TVorUvovIzerirez()
{
    // The handlers are cleared before the sheets, the tab look and the tab set go, so freeing them
    // calls back into nothing.
    FSheets->OnChange = nullptr;
    FTabLook->OnChange = nullptr;
    if (FTabSet)
        FTabSet->OnChange = nullptr;
    FSheets.reset();
    FTabLook.reset();
    // Only a grid this control made is freed; a supplied one is left to its owner. The pointer is
    // cleared first, so Notification finds nothing to clear.
    if (FWorkbookGrid && !FGridSupplied) {
        TDidAririzEvar* G = FWorkbookGrid;
        FWorkbookGrid = nullptr;
        G->Free();
    }
    if (FTabSet) {
        TTabSet* T = FTabSet;
        FTabSet = nullptr;
        T->Free();
    }
}

void TVorUvovIzerirez::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // WS_BORDER gives the nonclient edge that NCPaintProc draws over.
    Params.Style |= WS_TABSTOP | WS_BORDER;
}

void TVorUvovIzerirez::CreateWnd()
{
    TCustomControl::CreateWnd();
    // Lets GetChildren include the made grid from now on.
    FWindowCreated = true;
    // Read before anything is made: when the window is made again the tab set already exists and
    // is not built a second time.
    const bool NoTabs = FTabSet == nullptr;
    // A window made again keeps its grid.
    if (!FWorkbookGrid) {
        // Only the first child is checked. A grid found there is marked supplied, so the
        // destructor leaves it and GetChildren skips it.
        TDidAririzEvar* Placed = ControlCount() > 0 ? dynamic_cast<TDidAririzEvar*>(Controls(0)) : nullptr;
        if (Placed) {
            FWorkbookGrid = Placed;
            FGridSupplied = true;
        } else {
            FWorkbookGrid = New<TDidAririzEvar>(this);
            FWorkbookGrid->SetParent(this);
            FWorkbookGrid->SetVisible(true);
            FWorkbookGrid->SetBorderStyle(bsNone);
        }
        // These counts and sizes are what SetActiveSheet gives the grid when it shows a sheet that
        // has no stored image.
        FInitRowCount = FWorkbookGrid->RowCount();
        FInitColCount = FWorkbookGrid->ColCount();
        FInitRowHeight = FWorkbookGrid->DefaultRowHeight();
        FInitColWidth = FWorkbookGrid->DefaultColWidth();
        FInitFixedRows = FWorkbookGrid->FixedRows();
        FInitFixedCols = FWorkbookGrid->FixedCols();
        FInitFixedFooters = FWorkbookGrid->FixedFooters();
        if (!FGridSupplied)
            FWorkbookGrid->SetName("WorkBookGrid" + IntToStr(Parent() ? Parent()->ControlCount() : 0));
    }
    if (NoTabs) {
        FTabSet = New<TTabSet>(this);
        FTabSet->SetParent(this);
        FTabSet->SetAlign(alBottom);
        FWorkbookGrid->SetAlign(alClient);
        FWorkbookGrid->SetOptions(FWorkbookGrid->Options() + TGridOptions{goEditing});
        // The tabs are filled in sheet order, so a tab's index is always its sheet's index.
        for (Integer I = 0; I < FSheets->Count(); ++I)
            FTabSet->Tabs()->Add(FSheets->Items(I)->Name());
    }
    // The sheet shown: the first, or after the window is made again the active one.
    if (FTabSet->Tabs()->Count() > 0)
        SelectTab(std::max<Integer>(FActiveSheet, 0));
    // The handlers are set after the first tab is selected; that selection also goes through
    // SelectTab, which passes over TabChange.
    FSheets->OnChange = [this](TObject* Sender) { SheetChange(Sender); };
    FTabSet->OnChange = [this](TObject* Sender, Integer NewTab, bool& Allow) {
        TabChange(Sender, NewTab, Allow);
    };
    FTabLook->OnChange = [this](TObject* Sender) { TabLookChange(Sender); };
    // Called once here so the new tab set gets the current colors and font.
    TabLookChange(this);
}

void TVorUvovIzerirez::GetChildren(TGetChildProc Proc, TComponent* Root)
{
    TCustomControl::GetChildren(Proc, Root);
    // Only the grid made here is handed to Proc, and only once the window exists.
    if (FWorkbookGrid && !FGridSupplied && FWindowCreated)
        Proc(FWorkbookGrid);
}

void TVorUvovIzerirez::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Forgets a grid or tab set freed elsewhere, so neither the destructor nor the handlers touch
    // it.
    if (FWorkbookGrid && AComponent == static_cast<TComponent*>(FWorkbookGrid))
        FWorkbookGrid = nullptr;
    if (FTabSet && AComponent == static_cast<TComponent*>(FTabSet))
        FTabSet = nullptr;
}

void TVorUvovIzerirez::SetSheets(TGridSheetCollection* Value)
{
    // Copying the own collection onto itself would clear it before the copy.
    if (Value == FSheets.get())
        return;
    // Goes through RemoveSheet, so the old sheets' tabs go as well.
    FSheets->Clear();
    for (Integer I = 0; I < Value->Count(); ++I)
        FSheets->Add()->Assign(Value->Items(I));
    // When the clear removed any sheet, the active index ends at -1, so SetActiveSheet(0) loads
    // the first copied sheet without storing the grid over it. Without a grid only the index is
    // set.
    if (FWorkbookGrid)
        SetActiveSheet(0);
    else if (FSheets->Count() > 0)
        FActiveSheet = 0;
}

void TVorUvovIzerirez::SetTabLook(TTabLook* Value)
{
    // Each property goes through a setter, so each one fires Changed and the tab set follows.
    FTabLook->SetSelectColor(Value->SelectColor());
    FTabLook->SetUnSelectColor(Value->UnSelectColor());
    FTabLook->SetDitherBackground(Value->DitherBackground());
    FTabLook->SetBackgroundColor(Value->BackgroundColor());
    FTabLook->SetFont(Value->Font());
}

void TVorUvovIzerirez::SelectTab(Integer Index)
{
    // Inside TabChange the tab set is already moving, so nothing is selected again here.
    if (!FTabSet || FInTabChange)
        return;
    // The handler is taken off while the index is set, so a selection made by code does not reach
    // TabChange or OnSheetChange; it is put back right after.
    TTabChangeEvent Handler = std::move(FTabSet->OnChange);
    FTabSet->OnChange = nullptr;
    FTabSet->SetTabIndex(Index);
    FTabSet->OnChange = std::move(Handler);
}

// Takes off grouping, contracted nodes, the filter, hide levels and hidden rows and columns, so a
// load or clear meets every real row and column.
void TVorUvovIzerirez::MakeGridPlain()
{
    TDidAririzEvar* G = FWorkbookGrid;
    G->UnGroupBeforeReading();
    G->ExpandAll();
    if (G->FilterActive())
        G->SetFilterActive(false);
    while (G->HideLevel() > 0)
        G->RemoveLastHideLevel();
    if (G->NumHiddenRows() > 0)
        G->UnHideRowsAll();
    if (G->NumHiddenColumns() > 0)
        G->UnHideColumnsAll();
}

void TVorUvovIzerirez::LayFixed(Integer Rows, Integer Cols, Integer Footers)
{
    TDidAririzEvar* G = FWorkbookGrid;
    // Each count is set only when it differs and fits the grid. Example: Rows 2 in a grid of 2
    // rows is skipped, because 2 < 2 fails.
    if (G->FixedFooters() != Footers && Footers >= 0 && Footers < G->RowCount())
        G->SetFixedFooters(Footers);
    if (G->FixedRows() != Rows && Rows >= 0 && Rows < G->RowCount())
        G->SetFixedRows(Rows);
    if (G->FixedCols() != Cols && Cols >= 0 && Cols < G->ColCount())
        G->SetFixedCols(Cols);
}

void TVorUvovIzerirez::StoreActiveSheet()
{
    // Nothing is stored without a grid, or while the active index is -1 during an insert or
    // removal.
    if (!FWorkbookGrid || FActiveSheet < 0 || FActiveSheet >= FSheets->Count())
        return;
    TDidAririzEvar* G = FWorkbookGrid;
    TGridSheet* S = FSheets->Items(FActiveSheet);
    S->FSheetData->Clear();
    // Contracted nodes open first, so that no row is left in the hidden-row store.
    G->ExpandAll();
    // The stream holds the grid plain and every real row and column, with the rows and columns
    // the grid hides and what each covered cell holds under its block; the grid stays grouped as
    // it is, and the grouping is kept beside the image. Fixed rows, fixed columns and footers are
    // stored too, and their counts.
    S->FSheetGrouping = G->KeptGrouping();
    // The save always includes the fixed cells; the guard restores the old setting even if the
    // save throws.
    const bool ExportFixed = G->IncludeFixedCells();
    G->SetIncludeFixedCells(true);
    {
        const TScopeExit Back([G, ExportFixed] { G->SetIncludeFixedCells(ExportFixed); });
        G->SaveToOwnBinStream(S->FSheetData.get());
    }
    S->FSheetFixedRows = G->FixedRows();
    S->FSheetFixedCols = G->FixedCols();
    S->FSheetFixedFooters = G->FixedFooters();
    S->FSheetDefaultRowHeight = G->DefaultRowHeight();
    S->FSheetDefaultColWidth = G->DefaultColWidth();
    // The places and sizes shown, which come back once the sheet is grouped again. Rows are kept
    // by real index, the hidden ones too: the sheet comes back unfiltered, its display rows
    // others than now.
    S->FSheetRow = G->RealRowIndex(G->Row());
    S->FSheetCol = G->Col();
    S->FSheetTopRow = G->RealRowIndex(G->TopRow());
    S->FSheetLeftCol = G->LeftCol();
    S->FSheetSortColumn = G->SortSettings()->Column;
    S->FSheetRowHeights.clear();
    // One height per real row: a hidden row gives the height kept in its record, a shown row that
    // of its display row. Example: with 10 rows and row 3 hidden, there are 10 entries and entry 3
    // comes from HiddenRow(3).
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        const TGridItem* H = G->HiddenRow(R);
        S->FSheetRowHeights.push_back(H ? H->Height : G->RowHeights(G->DisplRowIndex(R)));
    }
    S->FSheetColWidths.clear();
    for (Integer C = 0; C < G->ColCount(); ++C)
        S->FSheetColWidths.push_back(G->ColWidths(C));
}

void TVorUvovIzerirez::SetActiveSheet(Integer Value)
{
    // Nothing happens for the same index, an index out of range, or no grid; that is why
    // InsertSheet and RemoveSheet set the index to -1 to force a load.
    if (!FWorkbookGrid || Value == FActiveSheet || Value < 0 || Value >= FSheets->Count())
        return;
    TDidAririzEvar* G = FWorkbookGrid;
    // Closes the editor first so text still being typed ends up in the stored image.
    G->HideInplaceEdit();
    // Read before StoreActiveSheet and the load change the setting, and put back at the end.
    const bool ExportFixed = G->IncludeFixedCells();
    if (FActiveSheet >= 0)
        StoreActiveSheet();
    TGridSheet* T = FSheets->Items(Value);
    // Nothing the sheet the grid held laid over its cells stays over the next one's.
    MakeGridPlain();
    if (T->FSheetData->Size() > 0) {
        // The image goes into the plain grid, every cell into its own real row and column (those
        // under blocks too), and hides the rows and columns the sheet hid; the fixed counts come
        // back before the grouping is laid on again over it, so that it groups the rows it did.
        T->FSheetData->SetPosition(0);
        // Rewound, because saving or Assign left the position at the end of the stream.
        G->LoadFromOwnBinStream(T->FSheetData.get(), true);
        // The default sizes first: the rows grouping opens take the sheet's own, and the stored
        // sizes are laid over them below.
        G->SetDefaultRowHeight(T->FSheetDefaultRowHeight);
        G->SetDefaultColWidth(T->FSheetDefaultColWidth);
        LayFixed(T->FSheetFixedRows, T->FSheetFixedCols, T->FSheetFixedFooters);
        G->GroupAfterReading(T->FSheetGrouping);
        // Widths are set only for columns that were both stored and are present now.
        for (Integer C = 0; C < Integer(T->FSheetColWidths.size()) && C < G->ColCount(); ++C)
            G->SetColWidths(C, T->FSheetColWidths[C]);
        // Rows by real index: each shown one takes its height back, the cursor and the top row
        // their rows.
        auto Shown = [G](Integer Real) {
            // Maps a real row to its display row, or -1 when it is out of range or hidden, so
            // heights, the cursor and the top row go only to shown rows.
            return Real >= 0 && Real < G->TotalRowCount() && !G->IsHiddenRow(Real) ? G->DisplRowIndex(Real)
                                                                                   : -1;
        };
        for (Integer R = 0; R < Integer(T->FSheetRowHeights.size()); ++R)
            if (const Integer D = Shown(R); D >= 0)
                G->SetRowHeights(D, T->FSheetRowHeights[R]);
        if (const Integer D = Shown(T->FSheetRow); D >= 0)
            G->SetRow(D);
        if (T->FSheetCol < G->ColCount())
            G->SetCol(T->FSheetCol);
        if (const Integer D = Shown(T->FSheetTopRow); D >= 0)
            G->SetTopRow(D);
        G->SetLeftCol(T->FSheetLeftCol);
        G->SortSettings()->Column = T->FSheetSortColumn;
    } else {
        auto Home = [G] {
            G->SetCol(G->FixedCols());
            G->SetRow(G->FixedRows());
            G->SetTopRow(G->FixedRows());
            G->SetLeftCol(G->FixedCols());
        };
        // The cursor and scroll go to the first non-fixed cell before the counts change, and again
        // once the initial fixed counts are laid, since those move that cell.
        G->Clear();
        Home();
        G->SetColCount(FInitColCount);
        G->SetRowCount(FInitRowCount);
        G->DropCutLines(); // those the counts just cut were the other sheet's
        // The fixed rows, columns and footers the grid had when the workbook took it.
        LayFixed(FInitFixedRows, FInitFixedCols, FInitFixedFooters);
        Home();
        G->SetDefaultRowHeight(FInitRowHeight);
        G->SetDefaultColWidth(FInitColWidth);
    }
    G->SetIncludeFixedCells(ExportFixed);
    // The index is set only after the load; SelectTab then moves the tab without going through
    // TabChange.
    FActiveSheet = Value;
    SelectTab(Value);
}

void TVorUvovIzerirez::AddSheet(const AnsiString& Name)
{
    // A new sheet has an empty stream, so showing it clears the grid to its starting counts.
    FSheets->Add()->SetName(Name);
    SetActiveSheet(FSheets->Count() - 1);
}

void TVorUvovIzerirez::InsertSheet(Integer Index, const AnsiString& Name)
{
    // The index must name an existing sheet; AddSheet appends.
    if (Index < 0 || Index >= FSheets->Count())
        return;
    // The grid goes into the current sheet before the indexes shift, with what is being typed.
    if (FWorkbookGrid)
        FWorkbookGrid->HideInplaceEdit();
    StoreActiveSheet();
    // -1 stops SetActiveSheet from skipping and from storing the grid into the shifted sheet.
    // Example: with sheet 1 active, inserting at 1 moves it to 2, and SetActiveSheet(1) would
    // otherwise return at once.
    FActiveSheet = -1;
    FSheets->Insert(Index)->SetName(Name);
    SetActiveSheet(Index);
}

void TVorUvovIzerirez::RemoveSheet(Integer Index)
{
    if (Index < 0 || Index >= FSheets->Count())
        return;
    // Showing the sheet to remove first stores the sheet that was active. The later -1 keeps the
    // grid, which now holds the removed sheet, from being stored over sheet 0.
    SetActiveSheet(Index);
    // The tab is deleted at its index so the other tabs keep their places.
    if (FTabSet && Index < FTabSet->Tabs()->Count())
        FTabSet->Tabs()->Delete(Index);
    FSheets->Items(Index)->Free();
    FActiveSheet = -1;
    SetActiveSheet(0);
}

void TVorUvovIzerirez::SheetChange(TObject*)
{
    if (!FTabSet)
        return;
    TStrings* Tabs = FTabSet->Tabs();
    while (Tabs->Count() > FSheets->Count())
        Tabs->Delete(Tabs->Count() - 1);
    while (Tabs->Count() < FSheets->Count())
        Tabs->Add("");
    for (Integer I = 0; I < FSheets->Count(); ++I)
        if (Tabs->Strings(I) != FSheets->Items(I)->Name())
            Tabs->SetStrings(I, FSheets->Items(I)->Name());
}

void TVorUvovIzerirez::TabChange(TObject*, Integer NewTab, bool& AllowChange)
{
    // OnSheetChange can refuse the change by clearing AllowChange; the sheet shown then stays.
    if (OnSheetChange)
        OnSheetChange(this, NewTab, AllowChange);
    if (!AllowChange)
        return;
    // The flag makes SelectTab, called at the end of SetActiveSheet, do nothing while the tab set
    // moves itself; the guard clears it even when the load throws.
    FInTabChange = true;
    const TScopeExit EndTabChange([this] { FInTabChange = false; });
    SetActiveSheet(NewTab);
}

void TVorUvovIzerirez::TabLookChange(TObject*)
{
    if (!FTabSet)
        return;
    // Copied whole whenever any color or the font changes.
    FTabSet->SetSelectedColor(FTabLook->SelectColor());
    FTabSet->SetUnselectedColor(FTabLook->UnSelectColor());
    FTabSet->SetDitherBackground(FTabLook->DitherBackground());
    FTabSet->SetBackgroundColor(FTabLook->BackgroundColor());
    FTabSet->Font()->Assign(FTabLook->Font());
}

Integer TVorUvovIzerirez::GetVersionNr()
{
    return (3 << 24) | (3 << 16) | (0 << 8) | 1;
}

AnsiString TVorUvovIzerirez::GetVersion()
{
    const Integer V = GetVersionNr();
    return IntToStr((V >> 24) & 0xFF) + "." + IntToStr((V >> 16) & 0xFF) + "." + IntToStr((V >> 8) & 0xFF) +
           "." + IntToStr(V & 0xFF);
}

void TVorUvovIzerirez::WndProc(TMessage& Message)
{
    // The default handling runs first, so this frame is drawn over whatever it painted; Result 0
    // marks the message handled.
    TCustomControl::WndProc(Message);
    if (Message.Msg == WM_NCPAINT) {
        NCPaintProc();
        Message.Result = 0;
    }
}

void TVorUvovIzerirez::NCPaintProc()
{
    // Nothing to draw without a border width or a window.
    if (BorderWidth() == 0 || !HandleAllocated())
        return;
    TWindowDC DC(Handle(), GetWindowDC(Handle()));
    TCanvas Canvas;
    Canvas.SetHandle(DC.get());
    const Integer W = Width(), H = Height();
    // An inner frame one pixel in; the outer edge is then drawn in the parent's color.
    Canvas.Pen()->SetColor(0xB99D7F);
    Canvas.MoveTo(1, H);
    Canvas.LineTo(1, 1);
    Canvas.LineTo(W - 2, 1);
    Canvas.LineTo(W - 2, H - 2);
    Canvas.LineTo(1, H - 2);
    if (Parent()) {
        Canvas.Pen()->SetColor(Parent()->Color());
        Canvas.MoveTo(0, H);
        Canvas.LineTo(0, 0);
        Canvas.LineTo(W - 1, 0);
        Canvas.LineTo(W - 1, H - 1);
        Canvas.LineTo(0, H - 1);
    }
    // Detaches the handle so the canvas no longer uses the DC once this method returns.
    Canvas.SetHandle(nullptr);
}
