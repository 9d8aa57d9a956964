/*
 * A picker whose items carry a caption, an image (their own picture or an image-list index) and
 * HTML notes, shown as rows of an item selector in the popup and chosen into the edit. The
 * selector reads the items in place through TDetailItemsSource. A change of the items marks the
 * selector stale and updates the completion's sorted captions; the layout is redone at the next
 * opening, or at once if the popup is open. A choice goes through SetItemIndex and ChooseItem,
 * which set the text and fire OnSelect. Typing completes a caption in Change, and the chosen item
 * is applied at KeyUp; WndProc hands navigation keys to PopupKey.
 */
#include "dropdowns/RozUvodudIvavAvuv.h"

#include "dropdowns/DropDownCompletion.h"
#include "dropdowns/ListNavigation.h"

#include "RudUvud/support/Daehtmle.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Colors.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {

// A picture counts only when it holds a graphic that is not empty.
bool HasGraphic(TPicture* P)
{
    return P && P->Graphic() && !P->Graphic()->Empty();
}

// The items as the selector in the popup knows them, read in place: their captions (for the
// type-ahead) and image indexes. The picker paints and sizes the rows itself.
class TDetailItemsSource final : public TSelectorSource {
public:
    // Keeps only a pointer, so every call reads the items as they are now.
    explicit TDetailItemsSource(const TDetailItems* Items) : FItems(Items) {}
    Integer Count() const override { return FItems->Count(); }
    const AnsiString& Caption(Integer Index) const override { return FItems->Items(Index)->Caption(); }
    Integer ImageIndex(Integer Index) const override { return FItems->Items(Index)->ImageIndex(); }

protected:
    const TCollection* ItemsCollection() const override { return FItems; }

private:
    const TDetailItems* FItems;
};

} // namespace

// ---- Items -------------------------------------------------------------------------------------------

TDetailItem::TDetailItem(TCollection* Collection)
    : TCaptionedItem(Collection), FImage(std::make_unique<TPicture>())
{
}

TDetailItem::~TDetailItem() = default;

// Reports a change only when the index really differs, sparing a relayout.
void TDetailItem::SetImageIndex(Integer Value)
{
    if (FImageIndex != Value) {
        FImageIndex = Value;
        Changed(false);
    }
}

// Sources of any other type are left to the base collection item.
void TDetailItem::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TDetailItem*>(Source);
    if (!S) {
        TCollectionItem::Assign(Source);
        return;
    }
    SetCaption(S->Caption());
    SetImageIndex(S->ImageIndex());
    FImage->Assign(S->Image());
    // The notes too: copying the items must not lose them.
    FNotes = S->Notes();
}

// Returns the first item whose caption equals S exactly, so of duplicates the first wins; -1 when
// none does.
Integer TDetailItems::IndexOf(const AnsiString& S) const
{
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->Caption() == S)
            return I;
    return -1;
}

// ---- Picker ------------------------------------------------------------------------------------------

TRozUvodudIvavAvuv::TRozUvodudIvavAvuv(TComponent* AOwner)
    : TDizEveverAvivIzar(AOwner), FItems(std::make_unique<TDetailItems>(this)),
      FItemsSource(std::make_unique<TDetailItemsSource>(FItems.get())),
      FItemAppearance(std::make_unique<TItemAppearance>(this)), FCaptionFont(std::make_unique<TFont>()),
      FNotesFont(std::make_unique<TFont>())
{
}

// Detaches the timer, selector and items handlers, so that no event reaches this picker once its
// destruction has begun.
TRozUvodudIvavAvuv::~TRozUvodudIvavAvuv()
{
    if (FKeyTimer) {
        FKeyTimer->SetEnabled(false);
        FKeyTimer->OnTimer = nullptr;
    }
    if (FCompletionTimer) {
        FCompletionTimer->SetEnabled(false);
        FCompletionTimer->OnTimer = nullptr;
    }
    if (FSelector) {
        FSelector->OnItemSelect = nullptr;
        FSelector->OnDrawItem = nullptr;
        FSelector->OnItemSize = nullptr;
        FSelector->OnResize = nullptr;
        FSelector->SetSource(nullptr);
    }
    FItems->OnChange = nullptr;
}

void TRozUvodudIvavAvuv::AfterConstruction()
{
    TDizEveverAvivIzar::AfterConstruction();
    // Bound here rather than in the constructor, after the base has finished constructing.
    FItems->OnChange = [this](TObject* Sender) { OnItemsChanged(Sender); };
    FItemIndex = -1;
    FDropIndex = -1;
    FLayout = ilCaptionRight;
    SetAutoSize(false);
    SetEditorEnabled(true);
    SetDropDownEnabled(true);
    FTypeAhead.clear();
    FKeyTimer = New<TTimer>(this);
    FKeyTimer->SetEnabled(false);
    // The timer is restarted by each type-ahead key and clears the typed letters when it fires, so
    // keys more than 500 ms apart start a new search.
    FKeyTimer->SetInterval(500);
    FKeyTimer->OnTimer = [this](TObject* Sender) { OnKeyTimerTime(Sender); };
    FItemHeight = 22;
    FCaptionFont->Assign(Font());
    FNotesFont->Assign(Font());
    FAutoComplete = true;
}

// Forgets the selector or key timer when it is freed, so later calls see nullptr.
void TRozUvodudIvavAvuv::Notification(TComponent* AComponent, TOperation Operation)
{
    TDizEveverAvivIzar::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FSelector)
        FSelector = nullptr;
    if (AComponent == FKeyTimer)
        FKeyTimer = nullptr;
}

// ---- Popup -------------------------------------------------------------------------------------------

void TRozUvodudIvavAvuv::CreateDropDownForm()
{
    TDizEveverAvivIzar::CreateDropDownForm();
    if (!DropDownForm())
        return;
    // The popup takes the size of the selector, header and footer; a scroll bar it showed while
    // they did not fit yet would take room from the client and leave them aligned above it.
    DropDownForm()->SetAutoScroll(false);
    // The selector is made once, keeping its own width and starting 150 high.
    if (!FSelector) {
        FSelector = New<TVadCustomItemSelector>(this);
        FSelector->SetParent(DropDownForm());
        FSelector->SetSelectorType(stImage);
        FSelector->SetSource(FItemsSource.get());
        FSelector->SetBounds(0, 0, FSelector->Width(), 150);
        FSelector->SetDoubleBuffered(true);
        FSelector->OnDrawItem = [this](TObject* Sender, TCanvas* Canvas, TRect R, Integer Index) {
            DrawItem(Sender, Canvas, R, Index);
        };
        FSelector->OnItemSize = [this](TObject* Sender, TSize& Size) { ItemSize(Sender, Size); };
        FSelector->UpdateSelectorPanel();
        FSelector->OnResize = [this](TObject* Sender) { DropDownResize(Sender); };
    }
    FSelector->SetColor(DropDownColor());
    FSelector->UpdateSelectorPanel();
    // Makes the selector the popup's control.
    SetControl(FSelector);
}

// FDropIndex remembers the choice at opening, so that a cancel can put it back.
void TRozUvodudIvavAvuv::BeforeDropDown()
{
    TDizEveverAvivIzar::BeforeDropDown();
    SetSelectorProperties();
    FDropIndex = FItemIndex;
}

void TRozUvodudIvavAvuv::AssignedItemsToItemSelector()
{
    // The rows are painted from the picker's own items (DrawItem) and sized by ItemSize; the
    // selector reads the items where they are (no row and no picture is copied): a change of
    // them since is laid out again, and an opening costs the same however many there are.
    if (!FSelector || !FSelectorStale)
        return;
    // Cleared before the layout, so a change reported during it marks the selector stale again.
    FSelectorStale = false;
    FSelector->ItemsLaidOut();
}

void TRozUvodudIvavAvuv::OnItemsChanged(TObject*)
{
    // Items added at the end keep the type-ahead's sorted captions.
    FSelectorStale = true;
    // The first changed index is passed on, so the source and the completion redo only the items
    // from there.
    const Integer From = FItems->TakeChangedFrom();
    FItemsSource->ChangedFrom(From);
    // The completion's sorted captions take the same changes (the captions added or given
    // another text read now), so that no key reads them all again.
    FCompletion.ValuesChanged(FItemsSource->ChangesTaken(), From, FItems->Count(),
                              [this](Integer I) { return FItems->Items(I)->Caption(); });
    // An open popup shows the change at once.
    if (FSelector && DroppedDown())
        AssignedItemsToItemSelector();
}

// OnItemSelect is detached while the selector is set up, so setting its index here neither chooses
// again nor closes the popup; it is bound again at the end.
void TRozUvodudIvavAvuv::SetSelectorProperties()
{
    if (!FSelector)
        return;
    FSelector->OnItemSelect = nullptr;
    FSelector->SetColumns(1);
    FSelector->SetImages(Images());
    FSelector->SetItemLayout(FLayout);
    FSelector->SetColor(DropDownColor());
    FSelector->ItemAppearance()->Assign(FItemAppearance.get());
    AssignedItemsToItemSelector();
    FSelector->UpdateSelectorPanel();
    FSelector->SetItemIndex(FItemIndex);
    FSelector->OnItemSelect = [this](TObject* Sender) { OnSelectorItemSelect(Sender); };
}

// Without a set size the selector takes the edit's width and a height of 100.
void TRozUvodudIvavAvuv::UpdateDropDownSize()
{
    if (FSelector) {
        FSelector->SetAlign(alNone);
        if (DropDownWidth() <= 0)
            FSelector->SetWidth(Width());
        if (DropDownHeight() <= 0)
            FSelector->SetHeight(100);
    }
    TDizEveverAvivIzar::UpdateDropDownSize();
}

// Width of a row: the popup's width less a visible vertical scroll bar, two borders and 4. For
// example, 230 with a 17-wide scroll bar and 1-wide borders gives 230 - 17 - 6 = 207; the height
// is FItemHeight, 22 by default.
void TRozUvodudIvavAvuv::ItemSize(TObject*, TSize& Size)
{
    Integer W = DropDownWidth() > 0 ? DropDownWidth() : (DropDownForm() ? DropDownForm()->Width() : Width());
    if (FSelector && FSelector->VertScrollBar()->IsScrollBarVisible())
        W -= GetSystemMetrics(SM_CXVSCROLL);
    W -= 2 * GetSystemMetrics(SM_CXBORDER) + 4;
    Size = TSize{W, FItemHeight};
}

void TRozUvodudIvavAvuv::DropDownResize(TObject*)
{
    if (FSelector)
        FSelector->UpdateSelectorPanel();
}

void TRozUvodudIvavAvuv::OnDropDownSizing()
{
    TDizEveverAvivIzar::OnDropDownSizing();
    if (FSelector)
        FSelector->UpdateSelectorPanel();
}

void TRozUvodudIvavAvuv::DoHideDropDown(bool Cancelled)
{
    TDizEveverAvivIzar::DoHideDropDown(Cancelled);
    // A cancel puts back the item chosen at opening, which fires OnSelect again if the choice had
    // moved.
    if (Cancelled && FSelector && FDropIndex != -1)
        SetItemIndex(FDropIndex);
}

// ---- Rows ----------------------------------------------------------------------------------------

void TRozUvodudIvavAvuv::DrawItem(TObject*, TCanvas* Canvas, TRect R, Integer Index)
{
    // A handler for OnDrawSelectedImage replaces all drawing of the row.
    if (OnDrawSelectedImage) {
        OnDrawSelectedImage(this, Canvas, R);
        return;
    }
    if (Index < 0 || Index >= FItems->Count())
        return;
    TDetailItem* Item = FItems->Items(Index);
    const AnsiString& S = Item->Caption();
    // The full row is kept for clipping the notes, since R shrinks as the image and caption are
    // placed.
    const TRect Row = R;
    // The box left of the caption, or centred in the row when there is no caption.
    auto Box = [&](Integer W, Integer H, auto&& Draw) {
        const Integer X = S.empty() ? (R.Width() - W) / 2 : 2;
        Draw(R.Left + X, R.Top + (R.Height() - H) / 2);
        R.Left += W + 4;
    };
    // An item's own picture takes precedence over its image-list index.
    if (HasGraphic(Item->Image())) {
        TGraphic* G = Item->Image()->Graphic();
        if (auto* B = dynamic_cast<TBitmap*>(G))
            B->SetTransparent(true);
        Box(G->Width(), G->Height(), [&](Integer X, Integer Y) { Canvas->Draw(X, Y, G); });
    } else if (Images() && Item->ImageIndex() >= 0) {
        Box(Images()->Width(), Images()->Height(),
            [&](Integer X, Integer Y) { Images()->Draw(Canvas, X, Y, Item->ImageIndex(), true); });
    }
    // The selected colour is set after the hot one, so it wins for a row that is both.
    auto TextColour = [&](TFont* F) {
        Canvas->Font()->Assign(F);
        if (FSelector && Index == FSelector->GetItemHot())
            Canvas->Font()->SetColor(FItemAppearance->ColorHotText);
        if (Index == FItemIndex)
            Canvas->Font()->SetColor(FItemAppearance->ColorSelectedText);
    };
    TextColour(FCaptionFont.get());
    Canvas->Brush()->SetStyle(bsClear);
    R.Left += 4;
    R.Top += 2;
    R.Right -= 4;
    HDC DC = Canvas->Handle();
    SetBkMode(DC, TRANSPARENT);
    RECT Box_ = R;
    // The caption stays on one line, ending in an ellipsis when too wide.
    DrawText(DC, S.c_str(), int(S.size()), &Box_, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (Item->Notes().empty())
        return;
    // The notes start one text line below the caption's top.
    R.Top += Canvas->TextHeight("gh");
    TextColour(FNotesFont.get());
    // Notes taller than the row are cut at its bottom.
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, Row.Left, Row.Top, Row.Right, Row.Bottom);
    AnsiString Anchor, Strip, FocusAnchor, AnchorHint, CtrlID, CtrlVal, CtrlType;
    Integer XSize = 0, YSize = 0, HyperLinks = 0, MouseLink = 0;
    TRect MouseRect, CtrlRect;
    HTMLDrawEx(Canvas, Item->Notes(), R, Images(), -1, -1, -1, -1, 2, false, false, false, false, false,
               false, true, false, 1.0, clBlue, clNone, clNone, clGray, Anchor, Strip, FocusAnchor,
               AnchorHint, XSize, YSize, HyperLinks, MouseLink, MouseRect, CtrlRect, CtrlID, CtrlVal,
               CtrlType, nullptr, nullptr, nullptr);
    RestoreDC(DC, Saved);
}

// ---- Selection -----------------------------------------------------------------------------------

void TRozUvodudIvavAvuv::ChooseItem(Integer Value)
{
    // No range check: callers pass -1 or a valid index; -1 empties the text.
    FItemIndex = Value;
    SetText(Value >= 0 ? FItems->Items(Value)->Caption() : AnsiString());
    SetSelStart(Integer(Prefix().size()));
    // Selects the whole caption after the prefix.
    SetSelLength(Integer(Text().size()));
    Invalidate();
    if (FSelector)
        FSelector->Invalidate();
    if (OnSelect)
        OnSelect(this);
}

void TRozUvodudIvavAvuv::SetItemIndex(Integer Value)
{
    // Any index below -1 clears the choice as -1 does (-5 acts as -1). An index equal to the
    // current one or past the last item is ignored, so OnSelect fires only on a change.
    Value = std::max(Value, -1);
    if (Value == FItemIndex || Value >= FItems->Count())
        return;
    ChooseItem(Value);
}

void TRozUvodudIvavAvuv::SelectFirst()
{
    DadOrorUdur::MoveTo(DadOrorUdur::FirstIndex(FItems->Count()), [this](Integer I) { SetItemIndex(I); });
}

void TRozUvodudIvavAvuv::SelectLast()
{
    DadOrorUdur::MoveTo(DadOrorUdur::LastIndex(FItems->Count()), [this](Integer I) { SetItemIndex(I); });
}

void TRozUvodudIvavAvuv::SelectNext()
{
    DadOrorUdur::MoveTo(DadOrorUdur::NextIndex(FItems->Count(), FItemIndex),
                        [this](Integer I) { SetItemIndex(I); });
}

void TRozUvodudIvavAvuv::SelectPrevious()
{
    DadOrorUdur::MoveTo(DadOrorUdur::PreviousIndex(FItems->Count(), FItemIndex),
                        [this](Integer I) { SetItemIndex(I); });
}

void TRozUvodudIvavAvuv::OnSelectorItemSelect(TObject*)
{
    if (!FSelector)
        return;
    const Integer I = FSelector->ItemIndex();
    SetItemIndex(I);
    if (I >= 0 && I < FItems->Count()) {
        // The caption is written even when SetItemIndex ignored an unchanged index, undoing any
        // edits typed over it.
        SetText(FItems->Items(I)->Caption());
        SelectAll();
    }
    // A mouse choice closes the popup; moves by keyboard keep it open.
    if (!FKeyboardSelect)
        DoHideDropDown(false);
}

void TRozUvodudIvavAvuv::OnKeyTimerTime(TObject*)
{
    if (FKeyTimer)
        FKeyTimer->SetEnabled(false);
    FTypeAhead.clear();
}

// ---- Typing --------------------------------------------------------------------------------------

void TRozUvodudIvavAvuv::SetValueText(const AnsiString& S)
{
    // FCompleting makes Change ignore this write, so a completion does not set off another
    // completion.
    FCompleting = true;
    const TScopeExit EndCompleting([this] { FCompleting = false; });
    SetTextDirect(Prefix() + S + Suffix());
}

void TRozUvodudIvavAvuv::Change()
{
    // Cleared on every change and set again only when this change completed to an item, so KeyUp
    // applies only fresh completions.
    FAutoCompleted = false;
    TDizEveverAvivIzar::Change();
    if (FCompleting || ComponentState().Contains(csDesigning) || !FAutoComplete)
        return;
    // The picker counts as modified only while it has text.
    SetModified(!Text().empty());
    AnsiString Completed;
    DadOrorUdur::CompleteTypedText(
        *this, FItems->Count(), [this](Integer N) { return FItems->Items(N)->Caption(); },
        [this, &Completed](const AnsiString& S) {
            Completed = S;
            SetValueText(S);
        },
        [this, &Completed](Integer I, Integer Typed) {
            // The completed item is only recorded here; KeyUp chooses it.
            FItemIndex = I;
            FCompletedIndex = I;
            // The caption takes the typed text's place at KeyUp: the tail selected is the
            // caption's past the characters the typed text stands for ("ss" stands for "ß").
            const std::size_t Length = DadOrorUdur::MatchedPrefixLength(
                Completed.substr(0, std::size_t(Typed)), FItems->Items(I)->Caption());
            // When no prefix match is found, the typed length is used.
            FCompletedLength = Length == AnsiString::npos ? Typed : Integer(Length);
            FAutoCompleted = true;
        },
        &FCompletion);
    DadOrorUdur::MakeIndexOffKeys(
        this, FCompletionTimer, FCompletion, [this] { return FItems->Count(); },
        [this](Integer N) { return FItems->Items(N)->Caption(); });
}

void TRozUvodudIvavAvuv::KeyUp(Word& Key, TShiftState Shift)
{
    TDizEveverAvivIzar::KeyUp(Key, Shift);
    // The index is checked again because the items may have shrunk since the completion.
    if (!FAutoCompleted || FCompletedIndex >= FItems->Count())
        return;
    FAutoCompleted = false;
    // The completion chose the item without telling: choosing it now shows its caption and
    // fires OnSelect, and the completed tail is selected again.
    ChooseItem(FCompletedIndex);
    // The selection runs from the end of the text back to the typed part: with caption "Apple", no
    // prefix and "ap" typed, EM_SETSEL(5, 2) selects "ple".
    SendMessage(Handle(), EM_SETSEL, WPARAM(Prefix().size() + Text().size()),
                LPARAM(Prefix().size() + std::min<std::size_t>(FCompletedLength, Text().size())));
}

void TRozUvodudIvavAvuv::KeyDown(Word& Key, TShiftState Shift)
{
    // Without items, keys get only the base handling.
    if (FItems->Count() == 0) {
        TDizEveverAvivIzar::KeyDown(Key, Shift);
        return;
    }
    const Word Pressed = Key;
    switch (Key) {
    // Deleting turns completion off, so the deleted tail is not completed straight back; any other
    // key turns it on again.
    case VK_BACK:
    case VK_ESCAPE:
    case VK_DELETE:
        FAutoComplete = false;
        break;
    case VK_RETURN:
        // Enter on text that equals a caption chooses that item.
        if (const Integer I = FItems->IndexOf(Text()); I >= 0) {
            SetText(FItems->Items(I)->Caption());
            SetItemIndex(I);
            Change();
        }
        break;
    default:
        FAutoComplete = true;
        break;
    }
    TDizEveverAvivIzar::KeyDown(Key, Shift);
    // After the base has handled Esc, the item whose caption matches the text is chosen.
    if (Pressed == VK_ESCAPE)
        if (const Integer I = FItems->IndexOf(Text()); I >= 0)
            SetItemIndex(I);
}

void TRozUvodudIvavAvuv::KeyboardSelect(Integer Target)
{
    // Targets outside the selector are ignored, so Up on the first row does nothing.
    if (!FSelector || Target < 0 || Target >= FSelector->ItemCount())
        return;
    // The flag keeps OnSelectorItemSelect from closing the popup, and the guard clears it even if
    // selecting throws.
    FKeyboardSelect = true;
    const TScopeExit EndKeyboardSelect([this] { FKeyboardSelect = false; });
    FSelector->SetItemIndex(Target);
}

bool TRozUvodudIvavAvuv::PopupKey(Word Key, bool Ctrl)
{
    const bool Open = DroppedDown();
    switch (Key) {
    case VK_PRIOR:
    case VK_NEXT: {
        if (!FSelector)
            break;
        // A stale selector is laid out first, so its visible count is current.
        if (FSelectorStale)
            SetSelectorProperties();
        const Integer V = FSelector->GetVisibleItemCount();
        if (V > 0) {
            const Integer I = FSelector->ItemIndex();
            // Pages by the visible count: with row 7 and 5 visible, PgUp goes to 2 and PgDn to 12,
            // kept within 0 and the last row.
            KeyboardSelect(Key == VK_PRIOR ? std::max(I - V, 0)
                                           : std::min(I + V, FSelector->ItemCount() - 1));
        }
        break;
    }
    case VK_END:
    case VK_HOME:
        if (Open && FSelector) {
            FKeyboardSelect = true;
            Key == VK_END ? FSelector->SelectLast() : FSelector->SelectFirst();
            FKeyboardSelect = false;
        } else if (!Open && !EditorEnabled()) {
            // A closed picker moves the choice only when it cannot be typed into; otherwise the
            // edit keeps Home and End.
            Key == VK_END ? SelectLast() : SelectFirst();
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (Open && !EditorEnabled() && FSelector) {
            FKeyboardSelect = true;
            Key == VK_LEFT ? FSelector->SelectPrevious() : FSelector->SelectNext();
            FKeyboardSelect = false;
        }
        break;
    case VK_UP:
    case VK_DOWN:
        if (Open && FSelector) {
            const Integer I = FSelector->ItemIndex();
            // With no row selected, Up or Down goes to the first row.
            KeyboardSelect(I < 0 ? 0 : Key == VK_UP ? I - 1 : I + 1);
            Invalidate();
        } else if (!Open) {
            Key == VK_UP ? SelectPrevious() : SelectNext();
        }
        break;
    default:
        // Type-ahead on a picker that is not typed into (typing into the edit completes there
        // instead, and a type-ahead choice would replace what is being typed), by the keys of
        // letters, digits and space: F4, Enter or Shift are no part of a caption.
        if (!Ctrl && FSelector && !EditorEnabled() && DadOrorUdur::IsTypeAheadKey(Key)) {
            // Virtual-key codes of letters are those of the upper-case letters, so the search text
            // is built from them.
            FTypeAhead += char(Key);
            FKeyboardSelect = true;
            FSelector->LookupItem(FTypeAhead);
            FKeyboardSelect = false;
            if (FKeyTimer) {
                // Disabling and enabling restarts the timer's interval.
                FKeyTimer->SetEnabled(false);
                FKeyTimer->SetEnabled(true);
            }
        }
        break;
    }
    // Only navigation keys on an open popup are consumed; Home, End and closed-popup keys also
    // reach the edit.
    return Open && (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP ||
                    Key == VK_DOWN);
}

void TRozUvodudIvavAvuv::WndProc(TMessage& Message)
{
    // Keys with Alt held are left to the base.
    if (Message.Msg == WM_KEYDOWN && Enabled() && GetKeyState(VK_MENU) >= 0 &&
        PopupKey(Word(Message.WParam), GetKeyState(VK_CONTROL) < 0)) {
        // A consumed key is cleared and marked handled, so the edit does not move its caret as
        // well.
        Message.WParam = 0;
        Message.Result = 1;
        return;
    }
    TDizEveverAvivIzar::WndProc(Message);
}

// ---- Looks ---------------------------------------------------------------------------------------

void TRozUvodudIvavAvuv::SetComponentStyle(ZEDAVozor AStyle)
{
    TDizEveverAvivIzar::SetComponentStyle(AStyle);
    // The item look reaches the selector at the next SetSelectorProperties.
    SetAppearanceStyle(FItemAppearance.get(), AStyle);
}

void TRozUvodudIvavAvuv::SetSelectionColorStyle(TSelectionColorStyle Value)
{
    TDizEveverAvivIzar::SetSelectionColorStyle(Value);
    if (FSelector)
        FSelector->ItemAppearance()->SetColorStyle(Value);
}
