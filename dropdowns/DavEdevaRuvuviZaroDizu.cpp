/*
 * Keeps a list of items with columns, shows them in a column grid inside the base class's popup,
 * and makes the edit's text the value of the lookup column of the chosen row (FItemIndex, -1 for
 * none). Grid row N shows item N - 1, the grid's first row being the header. BeforeDropDown primes
 * the grid and saves the index; DoHideDropDown either restores it on a cancel or takes the grid's
 * confirmed row. While the popup is closed, typing goes through Change for completion against the
 * lookup values, and row keys and the wheel step FItemIndex through the Select methods; while it
 * is open, row keys and the wheel move the grid's rows instead. SetComponentStyle sets header,
 * line and selection colours for each style.
 */
#include "dropdowns/DavEdevaRuvuviZaroDizu.h"

#include "dropdowns/DropDownCompletion.h"
#include "dropdowns/ListNavigation.h"

#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Colors.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {

// The keys that move the popup's rows while it shows.
bool IsRowKey(Word Key)
{
    // Home and End are not among these; WndProc hands them to the open grid separately, and only
    // these four bypass the base's control-key handling.
    return Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT;
}

} // namespace

TDavEdevaRuvuviZaroDizu::TDavEdevaRuvuviZaroDizu(TComponent* AOwner)
    : TDizEveverAvivIzar(AOwner), FItems(std::make_unique<TDropDownItems>(this)),
      FColumns(std::make_unique<TDropDownColumns>(this)), FHeaderFont(std::make_unique<TFont>())
{
    // Lets the completion refresh only the changed rows; the change list is passed only when
    // TakeChanges reports one, else null.
    FItems->OnChange = [this](TObject*) {
        // The completion's sorted values take the rows changed (those added or given other
        // texts read now), so that no key reads them all again.
        const Integer From = FItems->TakeChangedFrom();
        const bool Told = FItems->TakeChanges(FChanges);
        // LookupCount is 0 when the lookup column is negative, so the completion then holds no
        // values.
        FCompletion.ValuesChanged(Told ? &FChanges : nullptr, From, LookupCount(),
                                  [this](Integer I) { return LookupValue(I); });
        // A chosen row that is gone is no choice.
        if (FItemIndex >= FItems->Count())
            FItemIndex = -1;
    };
}

TDavEdevaRuvuviZaroDizu::~TDavEdevaRuvuviZaroDizu()
{
    // Handlers that capture this are cleared first, so no callback from the items, the timer or
    // the grid reaches the object while it is torn down.
    FItems->OnChange = nullptr;
    if (FCompletionTimer) {
        FCompletionTimer->SetEnabled(false);
        FCompletionTimer->OnTimer = nullptr;
    }
    if (FGrid) {
        FGrid->OnSelectCell = nullptr;
        FGrid->OnSelect = nullptr;
        FGrid->OnKeyDown = nullptr;
        FGrid->OnKeyUp = nullptr;
        FGrid->OnKeyPress = nullptr;
        // Undoes the back link set in CreateDropDownForm.
        FGrid->SetDadOrorUdur(nullptr);
    }
}

void TDavEdevaRuvuviZaroDizu::AfterConstruction()
{
    // The base creates the popup and the button first, which runs this class's CreateDropDownForm
    // and so creates the grid.
    TDizEveverAvivIzar::AfterConstruction();
    FColumnSizing = false;
    FLookupColumn = 0;
    FHeaderColorTo = 0x808080;
    FHeaderColor = 0xFFFFFF;
    FHeaderHeight = 25;
    FLineColor = 0xC0C0C0;
    SetDropDownColor(0xFFFFFF);
    SetDropDownHeight(200);
    FItemIndex = -1;
    FSavedItemIndex = -1;
    FAutoComplete = true;
    SetAutoSelect(true);
    FDropDownAutoWidth = true;
    // Comes last and replaces the FLineColor set above with 0xF1EDEB, the scOffice2007 line
    // colour.
    SetSelectionColorStyle(scOffice2007);
    FSelectionTextColor = 0;
    FColumnSizeWithDropDown = true;
    FDropDownRowHeight = 22;
}

void TDavEdevaRuvuviZaroDizu::Loaded()
{
    TDizEveverAvivIzar::Loaded();
    // Runs after the streamed properties are read, so UpdateLookupList sees the loaded items and
    // columns.
    UpdateLookupList();
}

void TDavEdevaRuvuviZaroDizu::Notification(TComponent* AComponent, TOperation Operation)
{
    TDizEveverAvivIzar::Notification(AComponent, Operation);
    // Every use of FGrid checks it for null, so clearing it here is enough once the grid goes
    // away.
    if (Operation == opRemove && AComponent == FGrid)
        FGrid = nullptr;
}

// ---- Value -------------------------------------------------------------------------------------------

void TDavEdevaRuvuviZaroDizu::SetItemIndex(Integer Index)
{
    // Indexes below -1 become -1; the current index and any past the end are ignored. With 4
    // items, SetItemIndex(4) does nothing, and SetItemIndex(-7) clears the text unless nothing was
    // chosen already.
    Index = std::max(Index, -1);
    if (Index == FItemIndex || Index >= FItems->Count())
        return;
    FItemIndex = Index;
    if (Index < 0 || FLookupColumn < 0)
        SetText("");
    else
        SetText(FItems->Items(Index)->TextOf(FLookupColumn));
}

void TDavEdevaRuvuviZaroDizu::SetLookupColumn(Integer Value)
{
    if (FLookupColumn != Value) {
        FLookupColumn = Value;
        // The completion's sorted values were read from the old column.
        FCompletion.MakeStale();
    }
}

void TDavEdevaRuvuviZaroDizu::SelectFirst()
{
    // Every Select method routes its move through SetItemIndex, so the text follows the new row.
    DadOrorUdur::MoveTo(DadOrorUdur::FirstIndex(FItems->Count()), [this](Integer I) { SetItemIndex(I); });
}

void TDavEdevaRuvuviZaroDizu::SelectLast()
{
    DadOrorUdur::MoveTo(DadOrorUdur::LastIndex(FItems->Count()), [this](Integer I) { SetItemIndex(I); });
}

void TDavEdevaRuvuviZaroDizu::SelectNext()
{
    DadOrorUdur::MoveTo(DadOrorUdur::NextIndex(FItems->Count(), FItemIndex),
                        [this](Integer I) { SetItemIndex(I); });
}

void TDavEdevaRuvuviZaroDizu::SelectPrevious()
{
    DadOrorUdur::MoveTo(DadOrorUdur::PreviousIndex(FItems->Count(), FItemIndex),
                        [this](Integer I) { SetItemIndex(I); });
}

void TDavEdevaRuvuviZaroDizu::SelectNextPage()
{
    // A page is a fixed 10 rows, whatever number of rows the grid shows.
    DadOrorUdur::MoveTo(DadOrorUdur::NextPageIndex(FItems->Count(), FItemIndex, 10),
                        [this](Integer I) { SetItemIndex(I); });
}

void TDavEdevaRuvuviZaroDizu::SelectPrevPage()
{
    DadOrorUdur::MoveTo(DadOrorUdur::PreviousPageIndex(FItems->Count(), FItemIndex, 10),
                        [this](Integer I) { SetItemIndex(I); });
}

Integer TDavEdevaRuvuviZaroDizu::LookupCount() const
{
    return FLookupColumn < 0 ? 0 : FItems->Count();
}

AnsiString TDavEdevaRuvuviZaroDizu::LookupValue(Integer Row) const
{
    // Requires a row within 0..Count - 1 and a non-negative lookup column.
    return FItems->Items(Row)->TextOf(FLookupColumn);
}

Integer TDavEdevaRuvuviZaroDizu::LookupRow(const AnsiString& S)
{
    // Case-insensitive; with duplicate values the first row wins, and -1 means no row matches.
    for (Integer I = 0, N = LookupCount(); I < N; ++I)
        if (AnsiSameText(LookupValue(I), S))
            return I;
    return -1;
}

void TDavEdevaRuvuviZaroDizu::SetValueText(const AnsiString& S)
{
    // FCompleting makes Change return early, so writing the completed text starts no second
    // completion; the guard resets it even if SetTextDirect throws.
    FCompleting = true;
    const TScopeExit EndCompleting([this] { FCompleting = false; });
    // SetTextDirect shows the whole line, so prefix and suffix are added here, and the completed
    // text does not become the accepted value.
    SetTextDirect(Prefix() + S + Suffix());
}

// ---- Popup -------------------------------------------------------------------------------------------

void TDavEdevaRuvuviZaroDizu::CreateDropDownForm()
{
    TDizEveverAvivIzar::CreateDropDownForm();
    // The grid is made only once, and only when the base created a form to hold it.
    if (FGrid || !DropDownForm())
        return;
    FGrid = New<TVadColGrid>(this);
    FGrid->SetParent(DropDownForm());
    FGrid->SetDadOrorUdur(this);
    FGrid->SetBounds(0, 0, FGrid->Width(), 180);
    FGrid->SetColor(DropDownColor());
    FGrid->SetDoubleBuffered(true);
}

void TDavEdevaRuvuviZaroDizu::SetCenterControl()
{
    if (FGrid && Control() != FGrid) {
        SetControl(FGrid); // comes back here with the grid as the centre control
        return;
    }
    TDizEveverAvivIzar::SetCenterControl();
}

void TDavEdevaRuvuviZaroDizu::BeforeDropDown()
{
    TDizEveverAvivIzar::BeforeDropDown();
    if (DropDownForm())
        DropDownForm()->FCancelOnDeactivate = false;
    if (FGrid) {
        // Initialize moves the grid's current row; that is no choice of the person's and must
        // not reach ItemIndex (a second opening would otherwise select the first row).
        FGrid->OnSelectCell = nullptr;
        FGrid->Initialize(this);
        FGrid->SetColor(DropDownColor());
        // The selection handler is attached again only after Initialize and the colour are done.
        FGrid->OnSelectCell = [this](TObject* Sender, Integer Column, Integer Row, bool& CanSelect) {
            OnColGridSelectCell(Sender, Column, Row, CanSelect);
        };
        FGrid->OnSelect = [this](TObject* Sender) { OnColGridSelect(Sender); };
        FGrid->OnKeyDown = [this](TObject* Sender, Word& Key, TShiftState Shift) {
            OnColGridKeyDown(Sender, Key, Shift);
        };
        // Item 2 goes to grid row 3; an index past the grid's last row leaves the row where
        // Initialize put it.
        if (FItemIndex + 1 < FGrid->RowCount())
            FGrid->SetRow(FItemIndex + 1);
        TGridOptions Options = FGrid->Options();
        // The rows scroll while the scrollbar thumb is dragged, not only when it is released.
        Options.Include(goThumbTracking);
        FGrid->SetOptions(Options);
    }
    // The index a cancelled close returns to.
    FSavedItemIndex = FItemIndex;
}

void TDavEdevaRuvuviZaroDizu::DoShowDropDown()
{
    TDizEveverAvivIzar::DoShowDropDown();
    // Runs after the base has sized the popup, so the columns fit its final width.
    SyncColWidths();
}

void TDavEdevaRuvuviZaroDizu::UpdateDropDownSize()
{
    TDizEveverAvivIzar::UpdateDropDownSize();
    if (!FDropDownAutoWidth || !DropDownForm() || !FGrid)
        return;
    const Integer W = FGrid->GetDesiredWidth();
    // The grid is unaligned while its width is set, then filled into the form again. A desired
    // width of 300 with a border width of 1 gives a form 302 wide.
    FGrid->SetAlign(alNone);
    FGrid->SetWidth(W);
    DropDownForm()->SetWidth(FGrid->Width() + 2 * DropDownBorderWidth());
    FGrid->SetAlign(alClient);
}

void TDavEdevaRuvuviZaroDizu::DoHideDropDown(bool Cancelled)
{
    // A popup that is not showing takes no row and restores none.
    if (!DropDownForm() || !DropDownForm()->Visible()) {
        TDizEveverAvivIzar::DoHideDropDown(Cancelled);
        return;
    }
    TDizEveverAvivIzar::DoHideDropDown(Cancelled);
    if (Cancelled) {
        // Restores the index, and through SetItemIndex its text, from before the popup opened.
        SetItemIndex(FSavedItemIndex);
        return;
    }
    if (FGrid && FGrid->SelectionConfirmed())
        SetItemIndex(FGrid->Row() - 1);
    // The new choice is what a later cancel returns to.
    FSavedItemIndex = FItemIndex;
}

void TDavEdevaRuvuviZaroDizu::OnDropDownSizing()
{
    TDizEveverAvivIzar::OnDropDownSizing();
    SyncColWidths();
}

void TDavEdevaRuvuviZaroDizu::SyncColWidths()
{
    if (!FColumnSizeWithDropDown || !FGrid || !DropDownForm())
        return;
    FGrid->SetScrollBars(ssVertical);
    if (FColumns->Count() == 0)
        return;
    // Starting at 1 keeps the ratio finite when every column width is 0, at the cost of filling
    // slightly less than the available width.
    double Total = 1;
    for (Integer I = 0; I < FColumns->Count(); ++I)
        Total += FColumns->Items(I)->Width();
    Integer Avail = DropDownForm()->Width();
    // The vertical scrollbar's width is left out when not every data row fits.
    if (FGrid->VisibleRowCount() < FGrid->RowCount() - FGrid->FixedRows())
        Avail -= GetSystemMetrics(SM_CXVSCROLL);
    const double Ratio = Avail / Total;
    double Carry = 0;
    // Each column takes its share rounded; what the rounding loses or gains is carried on, and a
    // column takes a pixel more whenever more than one has gathered.
    for (Integer I = 0; I < std::min(FGrid->ColCount(), FColumns->Count()); ++I) {
        const double Exact = FColumns->Items(I)->Width() * Ratio;
        const Integer Nearest = Integer(Round(Exact));
        Carry += Exact - Nearest;
        if (Carry > 1.0) {
            FGrid->SetColWidths(I, Nearest + 1);
            Carry -= 1.0;
        } else {
            FGrid->SetColWidths(I, Nearest);
        }
    }
}

// ---- Choosing in the popup ---------------------------------------------------------------------------

void TDavEdevaRuvuviZaroDizu::OnColGridSelectCell(TObject*, Integer, Integer Row, bool&)
{
    // Only row moves not made by the wheel change the choice while the popup is open.
    if (FGrid && !FGrid->WheelMoving())
        SetItemIndex(Row - 1);
}

void TDavEdevaRuvuviZaroDizu::OnColGridSelect(TObject*)
{
    if (!FGrid || !FGrid->SelectionConfirmed())
        return;
    // The popup closes before OnSelect runs, so the handler sees it closed and the new text shown.
    SetItemIndex(FGrid->Row() - 1);
    DoHideDropDown(false);
    if (OnSelect)
        OnSelect(this);
}

void TDavEdevaRuvuviZaroDizu::OnColGridKeyDown(TObject*, Word& Key, TShiftState)
{
    // Return closes keeping the row; Escape restores the index saved at opening.
    if (Key == VK_RETURN)
        DoHideDropDown(false);
    else if (Key == VK_ESCAPE)
        DoHideDropDown(true);
}

void TDavEdevaRuvuviZaroDizu::OnDropDownControlKeyDown(Word& Key, TShiftState Shift)
{
    // A key the edit handed to the grid: the edit handles it itself.
    if (FKeyToGrid || (IsRowKey(Key) && !Shift.Contains(ssAlt)))
        return;
    // Other keys, and row keys with Alt, get the base's handling.
    TDizEveverAvivIzar::OnDropDownControlKeyDown(Key, Shift);
}

void TDavEdevaRuvuviZaroDizu::OnDropDownControlKeyUp(Word& Key, TShiftState Shift)
{
    if (FKeyToGrid || (IsRowKey(Key) && !Shift.Contains(ssAlt)))
        return;
    TDizEveverAvivIzar::OnDropDownControlKeyUp(Key, Shift);
}

void TDavEdevaRuvuviZaroDizu::HandleMouseWheelDown()
{
    TDizEveverAvivIzar::HandleMouseWheelDown();
    // Open, the wheel rolls the popup's rows without choosing one; closed, it chooses.
    if (DroppedDown() && FGrid)
        FGrid->DoMouseWheelDown(TShiftState{}, TPoint{0, 0});
    else
        SelectNext();
}

void TDavEdevaRuvuviZaroDizu::HandleMouseWheelUp()
{
    TDizEveverAvivIzar::HandleMouseWheelUp();
    // Mirrors HandleMouseWheelDown: open rolls the grid, closed selects the previous row.
    if (DroppedDown() && FGrid)
        FGrid->DoMouseWheelUp(TShiftState{}, TPoint{0, 0});
    else
        SelectPrevious();
}

// ---- Typing ------------------------------------------------------------------------------------------

void TDavEdevaRuvuviZaroDizu::Change()
{
    // Any change drops a completion waiting for KeyUp.
    FCompletionPending = false;
    TDizEveverAvivIzar::Change();
    // Nothing completes during this class's own text writes, at design time, or after Backspace,
    // Escape or Delete have turned AutoComplete off in KeyDown.
    if (FCompleting || ComponentState().Contains(csDesigning) || !FAutoComplete)
        return;
    // Modified against the accepted value, the text of the last choice.
    SetModified(Text() != FAcceptedText);
    // Matches the typed text against the lookup values, writes the completed text through
    // SetValueText and records the row and typed length; KeyUp then passes the recorded row to
    // SetItemIndex.
    DadOrorUdur::CompleteTypedText(
        *this, LookupCount(), [this](Integer I) { return LookupValue(I); },
        [this](const AnsiString& S) { SetValueText(S); },
        [this](Integer Row, Integer Typed) {
            FItemIndex = Row;
            FCompletedIndex = Row;
            FTypedLength = Typed;
            FCompletionPending = true;
        },
        &FCompletion);
    DadOrorUdur::MakeIndexOffKeys(
        this, FCompletionTimer, FCompletion, [this] { return LookupCount(); },
        [this](Integer I) { return LookupValue(I); });
}

void TDavEdevaRuvuviZaroDizu::KeyUp(Word& Key, TShiftState Shift)
{
    TDizEveverAvivIzar::KeyUp(Key, Shift);
    if (!FCompletionPending)
        return;
    FCompletionPending = false;
    SetItemIndex(FCompletedIndex);
}

void TDavEdevaRuvuviZaroDizu::KeyDown(Word& Key, TShiftState Shift)
{
    // Without a lookup column or without items, there is no completion and no Return lookup.
    if (FLookupColumn < 0 || FItems->Count() == 0) {
        TDizEveverAvivIzar::KeyDown(Key, Shift);
        return;
    }
    const Word Pressed = Key;
    switch (Key) {
    case VK_BACK:
    case VK_ESCAPE:
    case VK_DELETE:
        // Deleting keys turn completion off so the text just removed is not completed back at
        // once; any other key turns it on again.
        FAutoComplete = false;
        break;
    case VK_RETURN:
        // An exact match up to case takes the list's spelling: typed "abc" with an item "ABC"
        // shows "ABC" and chooses that row.
        if (const Integer Row = LookupRow(Text()); Row >= 0) {
            SetText(LookupValue(Row));
            FItemIndex = Row;
            Change();
        }
        break;
    default:
        FAutoComplete = true;
        break;
    }
    TDizEveverAvivIzar::KeyDown(Key, Shift);
    // After the base has handled Escape, the index follows the text now shown, -1 when no row
    // matches it.
    if (Pressed == VK_ESCAPE)
        SetItemIndex(LookupRow(Text()));
}

void TDavEdevaRuvuviZaroDizu::WndProc(TMessage& Message)
{
    if (Message.Msg != WM_KEYDOWN) {
        TDizEveverAvivIzar::WndProc(Message);
        return;
    }
    const Word Key = Word(Message.WParam);
    // The key-down message carries no shift state, so Alt is read from the keyboard state.
    const bool Alt = GetKeyState(VK_MENU) < 0;
    const bool WasDropped = DroppedDown();
    // Open: the popup's rows move with the keys the edit receives, as they would in the grid.
    if (WasDropped && FGrid && Enabled() && !Alt &&
        (IsRowKey(Key) || Key == VK_HOME || Key == VK_END || Key == VK_RETURN)) {
        Word GridKey = Key;
        {
            FKeyToGrid = true;
            // The flag makes OnDropDownControlKeyDown and KeyUp skip this key while the grid
            // handles it, and is cleared even if the grid throws.
            const TScopeExit EndKeyToGrid([this] { FKeyToGrid = false; });
            FGrid->KeyDown(GridKey, KeyDataToShiftState(Message.LParam));
        }
        // Row keys stop here so the caret stays put; Home, End and Return still reach the base
        // after the grid.
        if (IsRowKey(Key)) {
            Message.Result = 0;
            return;
        }
    }
    TDizEveverAvivIzar::WndProc(Message);
    // Taken before the base runs, so the popup's state at the key press decides; open, the key
    // already went to the grid.
    if (WasDropped || !Enabled() || Alt)
        return;
    switch (Key) {
    case VK_PRIOR:
        SelectPrevPage();
        break;
    case VK_NEXT:
        SelectNextPage();
        break;
    case VK_END:
        // Home and End choose a row only when the text cannot be edited; otherwise they stay caret
        // keys.
        if (!EditorEnabled())
            SelectLast();
        break;
    case VK_HOME:
        if (!EditorEnabled())
            SelectFirst();
        break;
    case VK_UP:
        SelectPrevious();
        break;
    case VK_DOWN:
        SelectNext();
        break;
    default:
        break;
    }
}

// ---- Looks -------------------------------------------------------------------------------------------

void TDavEdevaRuvuviZaroDizu::SetSelectionColorStyle(TSelectionColorStyle Value)
{
    // scCustom keeps the current line colours; the base's handling follows.
    switch (Value) {
    case scOffice2007:
        FLineColor = 0xF1EDEB;
        FFixedLineColor = 0xD1BBA4;
        break;
    case scWindowsVista:
    case scWindows7:
        FLineColor = 0xECECF0;
        FFixedLineColor = 0xD4D2D1;
        break;
    case scCustom:
        break;
    }
    TDizEveverAvivIzar::SetSelectionColorStyle(Value);
}

void TDavEdevaRuvuviZaroDizu::SetComponentStyle(ZEDAVozor AStyle)
{
    TDizEveverAvivIzar::SetComponentStyle(AStyle);
    // Header top and bottom, header font (clNone: unchanged), selection style (scCustom: the
    // highlight colours), line colour.
    struct Look {
        TColor Header, HeaderTo, Font;
        TSelectionColorStyle Selection;
        TColor Line;
    };
    auto Apply = [this](const Look& L) {
        FHeaderColor = L.Header;
        FHeaderColorTo = L.HeaderTo;
        if (L.Font != clNone)
            FHeaderFont->SetColor(L.Font);
        SetSelectionColorStyle(L.Selection);
        // scCustom takes the system highlight colours; the other styles use text colour 0.
        if (L.Selection == scCustom) {
            SetSelectionColor(clHighlight);
            SetSelectionColorTo(clHighlight);
            FSelectionTextColor = clHighlightText;
        } else {
            FSelectionTextColor = 0;
        }
        FLineColor = L.Line;
        FFixedLineColor = L.Line;
    };
    switch (AStyle) {
    case tsOffice2003Blue:
        Apply({0xD68759, 0x933803, 0xFFFFFF, scOffice2007, 0x962D00});
        break;
    case tsOffice2003Silver:
        Apply({0xBDA4A5, 0x957475, clNone, scOffice2007, 0x947C7C});
        break;
    case tsOffice2003Olive:
        Apply({0x82C0AF, 0x447A63, clNone, scOffice2007, 0x588060});
        break;
    case tsOffice2003Classic:
        Apply({0x808080, 0x808080, clNone, scOffice2007, 0x808080});
        break;
    case tsOffice2007Luna:
        Apply({0xFFEFE3, 0xFFD2AF, 0x723708, scOffice2007, 0xFFD2AF});
        break;
    case tsOffice2007Obsidian:
        Apply({0xF2F1F0, 0xC9C2BD, 0x433C37, scOffice2007, 0x5C534C});
        break;
    case tsWindowsXP:
        Apply({clBtnFace, clBtnFace, 0, scCustom, 0xC0C0C0});
        // Apply gave the fixed lines the line colour; this style sets them to 0 instead.
        FFixedLineColor = 0;
        break;
    case tsWhidbey:
        Apply({0xEBEEEF, 0x7E9898, 0xFFFFFF, scOffice2007, 0x962D00});
        break;
    case tsCustom:
        // tsCustom leaves every colour as it is.
        break;
    case tsOffice2007Silver:
        Apply({0xF8F7F6, 0xE8E0DB, 0x8B4215, scOffice2007, 0x74706F});
        break;
    case tsWindowsVista:
        Apply({0xFFFDF9, 0xFFFAF0, 0, scWindowsVista, 0xFCF2DA});
        break;
    case tsWindows7:
        Apply({0xFDFBFA, 0xFDF3EB, 0, scWindows7, 0xFBD6B8});
        break;
    case tsTerminal:
        Apply({clBtnFace, clBtnFace, 0, scCustom, 0x808080});
        break;
    }
}
