// Construction, destruction, window set-up and copying of the string grid.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridFilterState.h"
#include "RudUvud/core/GridGraphicState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/core/GridScrollState.h"
#include "RudUvud/core/GridSelectionState.h"
#include "RudUvud/core/GridSizingState.h"
#include "RudUvud/core/GridTypedState.h"
#include "RudUvud/edit/GridEditState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/exchange/GridExchangeState.h"
#include "RudUvud/exchange/GridSortState.h"

#include "platform/forms/Forms.h"
#include "platform/win/Messages.h"
#include "platform/win/UxTheme.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <vector>

namespace {

constexpr UINT_PTR GridTimerIdent = 111;
constexpr UINT GridTimerInterval = 500;

} // namespace

// Every part's state block, allocated at once with the grid.
struct TGridStateBlocks {
    TGridCoreState Core;
    TGridSelectionState Sel;
    TGridScrollState Scroll;
    TGridSizingState Sizing;
    TGridTypedState Typed;
    TGridFilterState Filt;
    TGridPaintState Paint;
    TGridEditState Edit;
    TGridExchangeState Xchg;
    TGridSortState Sort;
    TGridGraphicState Graph;
    TGridNodeState Nodes;
};

// The coordinate pair.
TGridCoord GridCoord(Integer X, Integer Y)
{
    return TGridCoord{X, Y};
}

// Adds WS_EX_TRANSPARENT to a window's extended style.
void SetTransparentExStyle(HWND Handle)
{
    ::SetWindowLong(Handle, GWL_EXSTYLE, ::GetWindowLong(Handle, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
}

// The file version of a module from its version resource (major << 16 | minor), -1 for a module
// without one.
Integer GetDllFileVersion(const AnsiString& FileName)
{
    DWORD Handle = 0;
    const DWORD Size = ::GetFileVersionInfoSize(FileName.c_str(), &Handle);
    if (Size == 0)
        return -1;
    std::vector<char> Block(Size);
    if (!::GetFileVersionInfo(FileName.c_str(), Handle, Size, Block.data()))
        return -1;
    void* Info = nullptr;
    UINT Len = 0;
    if (!::VerQueryValue(Block.data(), "\\", &Info, &Len) || Len < sizeof(VS_FIXEDFILEINFO))
        return -1;
    const auto* Fixed = static_cast<const VS_FIXEDFILEINFO*>(Info);
    if (Fixed->dwSignature != 0xFEEF04BD)
        return -1;
    return static_cast<Integer>(Fixed->dwFileVersionMS);
}

TDidAririzEvar::TDidAririzEvar(TComponent* AOwner)
    : TBaseGrid(AOwner), FStateBlocks(std::make_unique<TGridStateBlocks>()), FCore(FStateBlocks->Core),
      FSel(FStateBlocks->Sel), FScroll(FStateBlocks->Scroll), FSizing(FStateBlocks->Sizing),
      FTyped(FStateBlocks->Typed), FFilt(FStateBlocks->Filt), FPaint(FStateBlocks->Paint),
      FEdit(FStateBlocks->Edit), FXchg(FStateBlocks->Xchg), FSort(FStateBlocks->Sort),
      FGraph(FStateBlocks->Graph), FNodes(FStateBlocks->Nodes)
{
    const bool Designing = ComponentState().Contains(csDesigning);
    // The row check box graphic lives with the state blocks; records never free it.
    FSharedGraphic = FGraph.RowCheckGraphic.get();
    // 1.
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
    // 2. Footer and search panels.
    FFooterPanel = New<TFooterPanel>(this);
    FFooterPanel->SetAlign(alBottom);
    FFooterPanel->SetHeight(0);
    FSearchPanel = New<TSearchPanel>(this);
    FSearchPanel->SetAlign(alBottom);
    FSearchPanel->SetHeight(0);
    // 3. Settings and option objects.
    FSearchFooter = std::make_unique<TSearchFooter>();
    WireSearchPanel();
    FFloatingFooter = std::make_unique<TFloatingFooter>(this);
    FPrintSettings = std::make_unique<TPrintSettings>(this);
    FHTMLSettings = std::make_unique<THTMLSettings>();
    FSortSettings = std::make_unique<TSortSettings>(this);
    FDragDropSettings = std::make_unique<TDragDropSettings>(this);
    FDragScrollOptions = std::make_unique<TDragScrollOptions>();
    FControlLook = std::make_unique<TControlLook>(this);
    FNavigation = std::make_unique<TNavigation>();
    FNavigation->OnChange = [this](TObject*) { OnNavigationChanged(); };
    FColumnSize = std::make_unique<TColumnSize>(this);
    FCellNode = std::make_unique<TCellNode>(this);
    FBands = std::make_unique<TBands>(this);
    FSizeWhileTyping = std::make_unique<TSizeWhileTyping>();
    FMouseActions = std::make_unique<TMouseActions>(this);
    FMouseActions->OnChange = [this](TObject*) { OnMouseActionsChanged(); };
    FGrouping = std::make_unique<TGrouping>();
    // 4.
    FColumnHeaders = std::make_unique<TStringList>();
    FColumnHeaders->OnChange = [this](TObject* Sender) { ColHeaderChanged(Sender); };
    FPictureCache = std::make_unique<THTMLPictureCache>();
    // 6. Fonts and active-cell defaults (5. are member initialisers).
    FFixedFont = std::make_unique<TFont>();
    FFixedFont->SetName("Tahoma");
    FFixedFont->SetStyle(TFontStyles{fsBold});
    FFixedFont->OnChange = [this](TObject* Sender) { FixedFontChanged(Sender); };
    FActiveCellFont = std::make_unique<TFont>();
    if (Designing)
        FActiveCellFont->SetName("Tahoma");
    FActiveCellFont->SetStyle(TFontStyles{fsBold});
    FActiveCellFont->OnChange = [this](TObject*) { Invalidate(); };
    // 7.
    FRowHeaders = std::make_unique<TStringList>();
    FRowHeaders->OnChange = [this](TObject* Sender) { RowHeaderChanged(Sender); };
    FTyped.FMergedColumns->OnChange = [this](TObject* Sender, Integer C, Integer R) {
        MergedColumnsChanged(Sender, C, R);
    };
    FExtraList = std::make_unique<TStringList>();
    FLookupItems = std::make_unique<TStringList>();
    FRowIndicator = std::make_unique<TBitmap>();
    FBackGround = std::make_unique<TBackGround>(this);
    FScrollHintWindow = New<THTMLHintWindow>(this);
    // 8.
    TBaseGrid::SetScrollBars(ssBoth);
    FCellControlList = std::make_unique<TControlList>();
    FProgressAppearance = std::make_unique<TGridProgressAppearance>();
    FProgressAppearance->OnChange = [this](TObject*) { Invalidate(); };
    // 9. Dimensions through the grid's own setters.
    TBaseGrid::SetColCount(5);
    SetRowCount(10);
    TBaseGrid::SetBounds(Left(), Top(), 400, 250);
    // 10. The hidden-row store is a member; the filter.
    FFilter = std::make_unique<TFilter>();
    // 12.
    FBalloon = std::make_unique<TBalloonSettings>();
    FBalloon->OnEnableChange = [this](TObject* Sender) { BalloonChange(Sender); };
    FShowModified = std::make_unique<TShowModified>();
    FShowModified->OnChange = [this](TObject* Sender) { ModifiedChanged(Sender); };
    // 13.
    if (!Designing)
        HookOwnerForm();
    // 14. and 15. are member initialisers (all columns visible, check texts, float format).
    // 16.
    SetDefaultRowHeight(22);
    FCore.FixedRowHeight = DefaultRowHeight();
    // 17.
    FScroll.ScrollWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    // 18. and 19.
    ProbePlatform();
    // 20.
    FFilterDropDown = std::make_unique<TFilterDropDown>();
    FDropList = New<TDropList>(this);
    FDropList->SetName("droplist");
    FDropList->SetVisible(false);
    FDropList->SetBounds(0, 0, 0, 0);
    FDropList->SetParent(this);
    FDropList->OnSelect = [this](TObject* Sender, Integer ItemIndex) { FilterSelect(Sender, ItemIndex); };
    FFilterList = std::make_unique<TStringList>();
    FFilterList->SetDuplicates(dupIgnore);
    FFilterList->SetSorted(true);
    FCore.SavedTopLeft = TGridCoord{LeftCol(), TopRow()};
    // 21.
    if (!Designing)
        CreateOwnedControls();
    FCore.RequestedFixedRows = TBaseGrid::FixedRows();
    FCore.RequestedFixedCols = TBaseGrid::FixedCols();
    FCore.FLastUpdateRow = Row();
    // 22. The disjunct cells are kept by real row and follow every structural row edit.
    FSel.SelectedCells.SetRowMap([this](Integer D) { return RealRowIndex(D); },
                                 [this](Integer R) { return IsHiddenRow(R) ? -1 : DisplRowIndex(R); });
    FSel.SelectedCells.SetColMap(
        [this](Integer C) { return C >= 0 && C < ColCount() ? RealColIndex(C) : C + NumHiddenColumns(); },
        [this](Integer C) { return IsHiddenColumn(C) ? -1 : DisplColIndex(C); });
    // The editor host hears of every structural change first: an open edit ends before anything
    // moves.
    FCore.EditorHostHook.SetAction([this] { HideInplaceEdit(); });
    FCore.Rows.Register(&FCore.EditorHostHook);
    FCore.Rows.Register(&FSel.SelectedCells);
}

void TDidAririzEvar::CreateOwnedControls()
{
    auto Hidden = [this]<class T>(T* C, bool Disabled) {
        C->SetVisible(false);
        if (Disabled)
            C->SetEnabled(false);
        FOwnedControls.push_back(C);
        return C;
    };
    FRichMeasure = Hidden(New<TZurIdodAdod>(this), false);
    FRichEditor = Hidden(New<TZurIdodAdod>(this), false);
    FRichEditor->OnSelectionChange = [this](TObject* Sender) { RichSelChange(Sender); };
    for (TArrowDirection D : {arrUp, arrDown, arrLeft, arrRight})
        Hidden(New<TArrowWindow>(this, D), false);
    FTransEdit = Hidden(New<TGridTransEdit>(this), false);
    // The editor controls are made by their kinds on first use (AdoptEditorControl); the date
    // pickers among them can be made because this platform's common controls have them.
    FCore.DatePickersCreated = true;
    Hidden(New<TPopupButton>(this), true);
    for (TControl* C : FOwnedControls)
        if (auto* W = dynamic_cast<TWinControl*>(C))
            if (!dynamic_cast<TZurIdodAdod*>(C))
                W->SetParent(this);
    auto* CE = FControlEdit = New<TControlEdit>(this);
    CE->SetVisible(false);
    CE->SetParent(this);
    FOwnedControls.push_back(CE);
    auto* CC = FControlCombo = New<TControlCombo>(this);
    CC->SetVisible(false);
    CC->SetParent(this);
    FOwnedControls.push_back(CC);
    // One scroll bar for cells that show one; it gets its parent with the window.
    FCellScrollBar = New<TScrollBar>(this);
    FCellScrollBar->SetKind(sbVertical);
    FCellScrollBar->SetTabStop(false);
}

void TDidAririzEvar::AdoptEditorControl(std::type_index Type, TWinControl* C)
{
    C->SetVisible(false);
    C->SetEnabled(false);
    FOwnedControls.push_back(C);
    FEditorControls.emplace_back(Type, C);
    C->SetParent(this);
}

void TDidAririzEvar::ProbePlatform()
{
    OSVERSIONINFO Version;
    ::GetVersionEx(&Version);
    const DWORD Major = Version.dwMajorVersion, Minor = Version.dwMinorVersion;
    FCore.IsXP = Major > 5 || (Major == 5 && Minor >= 1);
    FCore.IsWin7 = Major > 6 || (Major == 6 && Minor >= 1);
    FCore.IsVista = Major >= 6;
    FCore.IsComCtl6 = (GetDllFileVersion("COMCTL32.DLL") >> 16) > 5;
    UINT Lines = 3;
    if (::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0))
        FScroll.WheelScrollLines = static_cast<Integer>(Lines);
    FScroll.WheelMsg = WM_MOUSEWHEEL;
}

// ---- Owner form's resize ------------------------------------------------------------------------

// Every grid on a form hooks the form's OnResize: the form calls the newest grid's link, each
// link calls its grid, and each grid the handler below it (the next grid's link, at the bottom
// the form's own handler). A grid that goes takes its link out of the chain, so that grids made
// and freed on a form leave neither a call into a freed grid nor a longer chain behind.
struct TDidAririzEvar::TFormResizeHook {
    TDidAririzEvar* Grid = nullptr; // null once the grid has gone
    TNotifyEvent Below;             // the handler under this link
    // The link hooked over this one (whose Below calls this one) and the link Below calls, when
    // they are grids' links.
    std::weak_ptr<TFormResizeHook> Above, Under;
};

struct TDidAririzEvar::TFormResizeCall {
    std::shared_ptr<TFormResizeHook> Hook;
    void operator()(TObject* Sender) const
    {
        // Held while it runs: a handler below may free a grid, which changes the chain.
        const std::shared_ptr<TFormResizeHook> H = Hook;
        if (H->Grid) {
            H->Grid->GridResize(Sender);
        } else if (H->Below) {
            const TNotifyEvent Below = H->Below;
            Below(Sender);
        }
    }
};

void TDidAririzEvar::HookOwnerForm()
{
    auto* Form = dynamic_cast<TCustomForm*>(Owner());
    if (!Form)
        return;
    auto Hook = std::make_shared<TFormResizeHook>();
    Hook->Grid = this;
    Hook->Below = Form->OnResize;
    if (const auto* Top = Form->OnResize.target<TFormResizeCall>()) {
        Hook->Under = Top->Hook;
        Top->Hook->Above = Hook;
    }
    FResizeHook = Hook;
    FCore.FormResizeHooked = true;
    FCore.FormWidth = Form->Width();
    FCore.FormHeight = Form->Height();
    Form->OnResize = TFormResizeCall{Hook};
}

bool TDidAririzEvar::ResizeHookGridGone(const TFormResizeHook& Hook)
{
    return Hook.Grid == nullptr;
}

TNotifyEvent TDidAririzEvar::ResizeHandlerBelow() const
{
    return FResizeHook ? FResizeHook->Below : TNotifyEvent();
}

void TDidAririzEvar::UnhookOwnerForm()
{
    FCore.FormResizeHooked = false;
    const std::shared_ptr<TFormResizeHook> Hook = std::move(FResizeHook);
    if (!Hook)
        return;
    Hook->Grid = nullptr;
    const auto Above = Hook->Above.lock();
    const auto Under = Hook->Under.lock();
    if (Above) {
        // A newer grid's link calls what this one called.
        Above->Below = Hook->Below;
        Above->Under = Hook->Under;
        if (Under)
            Under->Above = Above;
        return;
    }
    // The newest link: the form calls what it called, unless the program set another handler
    // since (the link then stays, passing the call on). A form being freed drops the chain.
    auto* Form = dynamic_cast<TCustomForm*>(Owner());
    if (!Form || Form->ComponentState().Contains(csDestroying))
        return;
    if (const auto* Top = Form->OnResize.target<TFormResizeCall>(); Top && Top->Hook == Hook) {
        if (Under)
            Under->Above.reset();
        Form->OnResize = Hook->Below;
    }
}

// ---- Destruction ------------------------------------------------------------------------------------

TDidAririzEvar::~TDidAririzEvar()
{
    const bool Designing = ComponentState().Contains(csDesigning);
    if (!Designing) {
        BalloonDone();
        UnhookOwnerForm();
    }
    if (HandleAllocated() && FCore.GridTimer)
        ::KillTimer(Handle(), FCore.GridTimer);
    FreeDragTimer();
    ReleaseOleDropTarget();
    // 2. The column widths go to their store; a store that cannot be written does not stop the
    // grid from going.
    if (FColumnSize->Save) {
        try {
            SaveColSizes();
        } catch (const std::exception&) {
        }
    }
    // What a grouping keeps of the grouped column's cells goes with a grid freed while grouped.
    DropGroupRecords();
    // 4. Cells up to the largest counts ever set, hidden rows included (their records are
    // released with the grid's record registry).
    Integer Rows = RowCount(), Cols = ColCount();
    if (NumHiddenRows() == 0 && FCore.FNodeCount == 0) {
        Rows = std::max(Rows, FCore.LargestRowCount);
        Cols = std::max(Cols, FCore.LargestColCount);
    }
    Cols = std::max(Cols, TotalColCount());
    if (Rows > 0 && Cols > 0 && PropertiesCreated())
        ClearPropRect(0, 0, Cols - 1, Rows - 1);
    for (TGridItem& E : FCore.Rows.TakeAllHidden())
        for (TGridCell& C : E.Items)
            if (TCellProperties* CP = AsRecord(C.Object)) {
                C.Object = nullptr;
                FreeCellRecord(CP);
            }
    // And the rows and columns a smaller count cut and keeps aside.
    DropCutLines();
    // 5. Owned objects; the child controls before the base grid goes.
    if (!Designing) {
        FEdit.Editing.Shown = nullptr;
        FEditorControls.clear();
        for (auto It = FOwnedControls.rbegin(); It != FOwnedControls.rend(); ++It)
            (*It)->Free();
        FOwnedControls.clear();
        if (FCellScrollBar)
            FCellScrollBar->Free();
        FCellScrollBar = nullptr;
    }
    FDropList->Free();
    FScrollHintWindow->Free();
    FSearchPanel->Free();
    FFooterPanel->Free();
}

// ---- Window ------------------------------------------------------------------------------------

void TDidAririzEvar::CreateWnd()
{
    if (ComponentState().Contains(csDestroying))
        return;
    TBaseGrid::CreateWnd();
    if (!Parent())
        return;
    if (!ComponentState().Contains(csDesigning) && FCellScrollBar) {
        FCellScrollBar->SetVisible(false);
        FCellScrollBar->SetParent(this);
    }
    if (!ComponentState().Contains(csDesigning) && FBalloon->Enable())
        BalloonInit();
    FFooterPanel->SetParent(this);
    FFooterPanel->SetVisible(FFloatingFooter->Visible());
    FSearchPanel->SetParent(this);
    FSearchPanel->SetVisible(FSearchFooter->Visible());
    FSearchPanel->SetHeight(FSearchFooter->Visible() ? 32 : 0);
    if (FColumnSize->Save)
        LoadColSizes();
    FCore.GridTimer = ::SetTimer(Handle(), GridTimerIdent, GridTimerInterval, nullptr);
    // A new window of the grid is a drop target again.
    if (FDragDropSettings->OleDropTarget() && !ComponentState().Contains(csDesigning))
        RegisterOleDropTarget();
    if (FScroll.ScrollType != ssNormal) {
        FlatInit();
        FlatUpdate();
    }
}

void TDidAririzEvar::Loaded()
{
    TBaseGrid::Loaded();
    FCore.SavedCursor = Cursor();
    // The look is applied once, now that every loaded property is in place.
    if (FCore.Look == glZIV) {
        FCore.Look = glCustom;
        SetLook(glZIV);
    }
    if (FCore.AutoSize)
        AutoSizeColumns(false, 4);
    if (FColumnSize->Save)
        LoadColSizes();
    MinRowHeight = DefaultRowHeight();
    MinColWidth = 10;
    FCore.RequestedFixedRows = TBaseGrid::FixedRows();
    FCore.RequestedFixedCols = TBaseGrid::FixedCols();
    FCore.LargestRowCount = std::max(FCore.LargestRowCount, RowCount());
    FCore.Loaded = true;
    if (Options().Contains(goAlwaysShowEditor)) {
        FNavigation->AlwaysEdit = true;
        SetOptions(Options() - TGridOptions{goAlwaysShowEditor});
    }
    if (!FCore.IsXP && FControlLook->ControlStyle == RudUvudLook::csTheme &&
        !ComponentState().Contains(csDesigning))
        FControlLook->ControlStyle = RudUvudLook::csClassic;
    // The search footer keeps the grid's AutoThemeAdapt.
    UpdateScrollBars(false);
    if (FSearchFooter->AutoThemeAdapt())
        ThemeAdapt();
    InitOrigColSizes();
    SetColumnOrder();
    if (FBalloon->Enable())
        BalloonInit();
    DragDropLoaded();
}

void TDidAririzEvar::Invalidate()
{
    if (FCore.FSkipInvalidate) {
        FCore.FSkipInvalidate = false;
        return;
    }
    TBaseGrid::Invalidate();
    if (!ComponentState().Contains(csLoading) && FFloatingFooter && FFloatingFooter->Visible() &&
        FFooterPanel)
        FFooterPanel->Invalidate();
}

void TDidAririzEvar::Resize()
{
    TBaseGrid::Resize();
    if ((FBackGround->Display == bdGradientHorz || FBackGround->Display == bdGradientVert) &&
        FBackGround->ColorTo != clNone)
        Invalidate();
    UpdateScrollBars(false);
    CellControlsUpdate();
    if (ComponentState().Contains(csDesigning))
        Invalidate();
}

void TDidAririzEvar::UpdateScrollBars(bool Force)
{
    if (!HandleAllocated())
        return;
    const bool RowsFit = VisibleRowCount() + FixedRows() >= RowCount();
    const bool ColsFit = VisibleColCount() + FixedCols() >= ColCount();
    const TScrollBarAlways A = FScroll.ScrollBarAlways;
    if (A != saNone) {
        if (RowsFit)
            ::ShowScrollBar(Handle(), SB_VERT, A == saVert || A == saBoth);
        if (ColsFit)
            ::ShowScrollBar(Handle(), SB_HORZ, A == saHorz || A == saBoth);
        ::EnableScrollBar(Handle(), SB_VERT, RowsFit ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
        ::EnableScrollBar(Handle(), SB_HORZ, ColsFit ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
    } else if (Force) {
        if (RowsFit)
            ::ShowScrollBar(Handle(), SB_VERT, FALSE);
        if (ColsFit)
            ::ShowScrollBar(Handle(), SB_HORZ, FALSE);
    }
}

void TDidAririzEvar::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight)
{
    if (FCore.IntegralHeight && FPaint.UpdateCount == 0 && DefaultRowHeight() > 0) {
        const Integer S = VisibleColCount() + FixedCols() < ColCount() ? ::GetSystemMetrics(SM_CYHSCROLL) : 0;
        const Integer B = BorderStyle() == bsSingle ? 2 : 0;
        Integer H = AHeight - S - B;
        H -= H % DefaultRowHeight();
        AHeight = H + S + 2 * B;
    }
    TBaseGrid::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TDidAririzEvar::WndProc(TMessage& Message)
{
    if (RuntimeWndProc(Message) || MouseExtrasWndProc(Message))
        return;
    if (ScrollWndProc(Message))
        return;
    if (PaintWndProc(Message) || EditWndProc(Message))
        return;
    switch (Message.Msg) {
    case WM_NOTIFY:
        WMNotify(Message);
        return;
    case CM_HINTSHOW:
        CMHintShow(Message);
        return;
    case WM_CHAR:
        WMChar(Message);
        return;
    case CM_DIALOGCHAR:
        // Only the search footer's accelerators; other characters are left to the form.
        Message.Result = SearchDialogChar(static_cast<Word>(Message.WParam)) ? 1 : 0;
        return;
    case WM_SIZE:
        WMSize(Message);
        return;
    case WM_SETCURSOR:
        if (HandleAllocated() && reinterpret_cast<HWND>(Message.WParam) == Handle()) {
            WMSetCursor(Message);
            return;
        }
        break;
    default:
        break;
    }
    TBaseGrid::WndProc(Message);
}

// ---- Copying -----------------------------------------------------------------------------------

namespace {

void RefuseGroupedSource(const TDidAririzEvar* T, const TDidAririzEvar* S)
{
    // A grouped grid shows the rows grouping made (headers, summaries, sub-group rows) among the
    // user's, without the grouped column, and with sub-grouped cells emptied: its cells are not
    // the user's data. The copy is refused before anything changes; ungrouped, the grid copies.
    if (S != T && S->GroupColumn() != -1)
        throw ERudUvudError("A grouped grid cannot be copied: ungroup it first");
}

} // namespace

void TDidAririzEvar::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TDidAririzEvar*>(Source);
    if (!S)
        return;
    RefuseGroupedSource(this, S);
    // The copy replaces the grid's rows and columns: a grouped grid is ungrouped first, so that
    // no grouping state is left over rows the copy replaced.
    UnGroupBeforeReading();
    Font()->Assign(S->Font());
    FCore.ActiveCellColor = S->FCore.ActiveCellColor;
    FCore.ActiveCellColorTo = S->FCore.ActiveCellColorTo;
    FActiveCellFont->Assign(S->FActiveCellFont.get());
    FCore.ActiveCellShow = S->FCore.ActiveCellShow;
    SetActiveRowShow(S->ActiveRowShow());
    SetAlign(S->Align());
    SetAnchorHint(S->AnchorHint());
    FCore.AutoSize = S->FCore.AutoSize;
    FCore.AutoFilterUpdate = S->FCore.AutoFilterUpdate;
    FMouseActions->SetDisjunctRowSelect(S->FMouseActions->DisjunctRowSelect());
    {
        // The mouse settings have their Assign with the exchange part; copy the fields here.
        TMouseActions& D = *FMouseActions;
        const TMouseActions& M = *S->FMouseActions;
        D.AllColumnSize = M.AllColumnSize;
        D.AllRowSize = M.AllRowSize;
        D.AllSelect = M.AllSelect;
        D.DirectEdit = M.DirectEdit;
        D.RangeSelectAndEdit = M.RangeSelectAndEdit;
        D.RowSelect = M.RowSelect;
        D.RowSelectPersistent = M.RowSelectPersistent;
        D.SetDisjunctColSelect(M.DisjunctColSelect());
        D.SetDisjunctCellSelect(M.DisjunctCellSelect());
        D.SetEditOnDblClickOnly(M.EditOnDblClickOnly());
        D.SetHotmailRowSelect(M.HotmailRowSelect());
    }
    FNavigation->Assign(S->FNavigation.get());
    FPrintSettings->Assign(S->FPrintSettings.get());
    FHTMLSettings->Assign(S->FHTMLSettings.get());
    FCellNode->Assign(S->FCellNode.get());
    FDragScrollOptions->Assign(S->FDragScrollOptions.get());
    FDragDropSettings->Assign(S->FDragDropSettings.get());
    FColumnSize->Assign(S->FColumnSize.get());
    FCore.FixedRowAlways = S->FCore.FixedRowAlways;
    DropCutLines();
    SetColCount(S->ColCount());
    SetRowCount(S->RowCount());
    DropCutLines();
    SetFixedRows(S->FixedRows());
    SetFixedCols(S->FixedCols());
    SetDefaultColWidth(S->DefaultColWidth());
    SetDefaultRowHeight(S->DefaultRowHeight());
    SetFixedRowHeight(S->FixedRowHeight());
    SetFixedColWidth(S->FixedColWidth());
    FCore.InvalidEntryIcon = S->FCore.InvalidEntryIcon;
    SetOptions(S->Options());
    for (Integer C = 0; C < S->ColCount(); ++C)
        SetColWidths(C, S->ColWidths(C));
    FColumnHeaders->Assign(S->FColumnHeaders.get());
    // Row heights after RowCount, so every row of a longer source gets its height.
    for (Integer R = 0; R < S->RowCount(); ++R)
        SetRowHeights(R, S->RowHeights(R));
    FScroll.ScrollBarAlways = S->FScroll.ScrollBarAlways;
    SetScrollBarsEx(S->GetScrollBarsEx());
    FScroll.ScrollColor = S->FScroll.ScrollColor;
    FScroll.ScrollType = S->FScroll.ScrollType;
    FScroll.ScrollWidth = S->FScroll.ScrollWidth;
    AssignCells(Source);
}

void TDidAririzEvar::AssignCells(TPersistent* Source)
{
    auto* S = dynamic_cast<TDidAririzEvar*>(Source);
    if (!S)
        return;
    RefuseGroupedSource(this, S);
    // The cells land in the grid's own rows and columns, a grouped grid's too.
    UnGroupBeforeReading();
    // The cells travel as texts, as the grid's text stream carries them.
    for (Integer R = 0; R < S->RowCount(); ++R)
        for (Integer C = 0; C < S->TotalColCount(); ++C)
            SetCells(C, R, S->Cells(C, R));
}

void TDidAririzEvar::SetActiveCellShow(bool V)
{
    FCore.ActiveCellShow = V;
    Invalidate();
}
