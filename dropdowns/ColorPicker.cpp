/*
 * Keeps a colour value as a pair: an index into the named colours (FItemIndex, -1 for none) and
 * the colour itself. It paints a box of that colour, with its text, over the dropdown's edit part.
 * The popup holds one of four contents, each created on the drop-down form when first needed and
 * picked by FColorSelectionStyle: the named-colour list fed through TColorItemsSource, the
 * gallery, the cube or the spectrum. BeforeDropDown readies the content and saves the value, so
 * that a cancelled DoHideDropDown can restore it; the contents' select handlers store the choice
 * and close the popup unless FKeySelecting marks a key or wheel move. Keys arrive through WndProc
 * into WMKeyDown and, for the list, ListKey, which also collects typed letters for a lookup until
 * the timer clears them.
 */
#include "dropdowns/ColorPicker.h"

#include "dropdowns/ListNavigation.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Colors.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {

// A caption and its colour, one row of the table AddDefaultColors appends.
struct PickerNamedColor {
    const char* Caption;
    TColor Color;
};

constexpr PickerNamedColor PickerDefaultColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

// The keys whose codes are the letters and digits of a name. Others (F4 that opened the popup,
// Shift held for a capital, Esc) are no part of the name being typed.
bool IsColorTypeAheadKey(Word Key)
{
    // Letter key codes are the capital ASCII letters whatever the Shift state, so the collected
    // name is always in capitals.
    return Key == VK_SPACE || (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z');
}

AnsiString ColorHexByte(Integer Value)
{
    // Two zero-padded hex digits: 10 gives "0A", 255 gives "FF".
    return IntToHex(Value, 2);
}

// The named colours as the list in the popup shows them, read in place.
class TColorItemsSource final : public TSelectorSource {
public:
    // Keeps a pointer, not a copy; FColors is declared before FColorSource, so it is built before
    // the source and destroyed after it.
    explicit TColorItemsSource(const TColorItems* Colors) : FColors(Colors) {}
    // Every accessor reads the collection at call time, so additions show with no copying.
    Integer Count() const override { return FColors->Count(); }
    const AnsiString& Caption(Integer Index) const override { return FColors->Items(Index)->Caption(); }
    TColor Color(Integer Index) const override { return FColors->Items(Index)->Color(); }
    AnsiString Hint(Integer Index) const override { return FColors->Items(Index)->Hint(); }

protected:
    const TCollection* ItemsCollection() const override { return FColors; }

private:
    const TColorItems* FColors;
};

} // namespace

// Members build in declaration order: the collection owned by this picker, then the source over
// it, then the appearance.
TZerUdiraZiruziZidaZore::TZerUdiraZiruziZidaZore(TComponent* AOwner)
    : TDizEveverAvivIzar(AOwner), FColors(std::make_unique<TColorItems>(this)),
      FColorSource(std::make_unique<TColorItemsSource>(FColors.get())),
      FItemAppearance(std::make_unique<TItemAppearance>(this))
{
    FColors->OnChange = [this](TObject*) {
        // Colours added at the end keep the type-ahead's sorted captions.
        FSelectorStale = true;
        // The source is told from which item the colours changed, as the collection reports it.
        FColorSource->ChangedFrom(FColors->TakeChangedFrom());
        // An open list shows the change at once.
        if (FItemList && DroppedDown())
            AssignedItemsToItemSelector();
    };
}

TZerUdiraZiruziZidaZore::~TZerUdiraZiruziZidaZore()
{
    // Stopped first so that no tick runs OnKeyTimerTime while the picker is being torn down.
    if (FKeyTimer)
        FKeyTimer->SetEnabled(false);
    // The handler captures this; it is detached so that a change reported while the members are
    // destroyed after this body cannot reach the picker.
    FColors->OnChange = nullptr;
    // The list holds a pointer to FColorSource, which goes with the picker's members, so it is
    // unhooked first.
    if (FItemList)
        FItemList->SetSource(nullptr);
}

void TZerUdiraZiruziZidaZore::AfterConstruction()
{
    TDizEveverAvivIzar::AfterConstruction();
    SetAutoSize(false);
    // The edit part cannot be typed in; it only shows the box drawn by DrawSelectedItem.
    SetEditorEnabled(false);
    SetDropDownEnabled(true);
    // Owned by the picker, so Notification clears FKeyTimer if it is freed first.
    FKeyTimer = New<TTimer>(this);
    FKeyTimer->SetEnabled(false);
    // The tick 500 ms after a typed key enables the timer clears the collected text, and the next
    // key starts a new name.
    FKeyTimer->SetInterval(500);
    FKeyTimer->OnTimer = [this](TObject* Sender) { OnKeyTimerTime(Sender); };
    // The standard colours come with a picker placed on a form at design time only.
    TComponent* O = Owner();
    // Dropping a new picker in the designer gives true; a form read from its stream has an owner
    // in csReading or csLoading, so the stored colours are not joined by a second set.
    FAddDefaultColors =
        ComponentState().Contains(csDesigning) &&
        !(O && (O->ComponentState().Contains(csReading) || O->ComponentState().Contains(csLoading)));
    // A height of 1 or more is kept by SizeToList; only a value below 1 lets the popup follow the
    // list's height.
    SetDropDownHeight(200);
    // With both strips hidden, SizeToPanel counts only the frame and the content.
    DropDownHeader()->SetVisible(false);
    DropDownFooter()->SetVisible(false);
    SetCursor(crArrow);
}

void TZerUdiraZiruziZidaZore::CreateWnd()
{
    TDizEveverAvivIzar::CreateWnd();
    // Added only into an empty collection; the flag is cleared first, so a recreated window adds
    // nothing again.
    if (FAddDefaultColors && FColors->Count() == 0) {
        FAddDefaultColors = false;
        AddDefaultColors();
    }
}

void TZerUdiraZiruziZidaZore::Notification(TComponent* AComponent, TOperation Operation)
{
    TDizEveverAvivIzar::Notification(AComponent, Operation);
    // Only removals matter: each content and the timer are dropped from their pointer, so later
    // checks such as "if (FItemList)" see them gone.
    if (Operation != opRemove)
        return;
    if (AComponent == FItemList)
        FItemList = nullptr;
    if (AComponent == FGallery)
        FGallery = nullptr;
    if (AComponent == FCubePanel)
        FCubePanel = nullptr;
    if (AComponent == FSpectrumPanel)
        FSpectrumPanel = nullptr;
    if (AComponent == FKeyTimer)
        FKeyTimer = nullptr;
}

// ---- Value ---------------------------------------------------------------------------------------

void TZerUdiraZiruziZidaZore::DoSelect()
{
    if (OnSelect)
        OnSelect(this);
}

void TZerUdiraZiruziZidaZore::SetSelectedColor(TColor Value)
{
    // An equal value returns at once, with no OnSelect.
    if (Value == FSelectedColor)
        return;
    FSelectedColor = Value;
    // The scan stops at the first match: with the same colour at indexes 3 and 9, index 3 is
    // selected. With no match, FItemIndex stays and OnSelect does not fire.
    for (Integer I = 0; I < FColors->Count(); ++I)
        if (FColors->Items(I)->Color() == Value) {
            SetItemIndex(I);
            break;
        }
    Invalidate();
}

void TZerUdiraZiruziZidaZore::SetItemIndex(Integer Index)
{
    // Only the upper bound is tested: with 16 colours, 16 or more returns with no change and no
    // OnSelect.
    if (Index >= FColors->Count())
        return;
    FItemIndex = Index;
    if (Index >= 0)
        FSelectedColor = FColors->Items(Index)->Color();
    Invalidate();
    // Fires on every accepted call, even when the index is the one already selected.
    DoSelect();
}

void TZerUdiraZiruziZidaZore::SelectFirst()
{
    // The target comes from the count (and, for next and previous, the current FItemIndex); a move
    // is applied through SetItemIndex, so it notifies like a direct assignment.
    DadOrorUdur::MoveTo(DadOrorUdur::FirstIndex(FColors->Count()), [this](Integer I) { SetItemIndex(I); });
}

void TZerUdiraZiruziZidaZore::SelectLast()
{
    DadOrorUdur::MoveTo(DadOrorUdur::LastIndex(FColors->Count()), [this](Integer I) { SetItemIndex(I); });
}

void TZerUdiraZiruziZidaZore::SelectNext()
{
    DadOrorUdur::MoveTo(DadOrorUdur::NextIndex(FColors->Count(), FItemIndex),
                        [this](Integer I) { SetItemIndex(I); });
}

void TZerUdiraZiruziZidaZore::SelectPrevious()
{
    DadOrorUdur::MoveTo(DadOrorUdur::PreviousIndex(FColors->Count(), FItemIndex),
                        [this](Integer I) { SetItemIndex(I); });
}

void TZerUdiraZiruziZidaZore::AddDefaultColors()
{
    for (const PickerNamedColor& C : PickerDefaultColors) {
        // Appended after any colours already there; a name or colour already present is not
        // checked for.
        TColorItem* Item = FColors->Add();
        Item->SetCaption(C.Caption);
        Item->SetColor(C.Color);
    }
}

void TZerUdiraZiruziZidaZore::SetShowText(bool Value)
{
    if (Value != FShowText) {
        FShowText = Value;
        Invalidate();
    }
}

void TZerUdiraZiruziZidaZore::ChooseUnnamedColor(TColor Value)
{
    // One choice, one notification: the colour is stored as it is rather than searched among
    // the named colours (whose selection would notify first and the clearing a second time).
    FSelectedColor = Value;
    // -1 marks the value as unnamed, so GetSelectedColorText formats the colour rather than a
    // caption.
    FItemIndex = -1;
    Invalidate();
    DoSelect();
}

// ---- Text and drawing -----------------------------------------------------------------------------

AnsiString TZerUdiraZiruziZidaZore::GetSelectedColorText()
{
    // Only the list style with a valid index shows a caption; the other styles always format the
    // colour, even when it matches a named one.
    if (FColorSelectionStyle == csList && FItemIndex >= 0 && FItemIndex < FColors->Count())
        return FColors->Items(FItemIndex)->Caption();
    // ColorToRGB resolves a system colour to its actual RGB before the bytes are split.
    const COLORREF RGBValue = ColorToRGB(FSelectedColor);
    const Integer R = GetRValue(RGBValue), G = GetGValue(RGBValue), B = GetBValue(RGBValue);
    switch (FColorValueText) {
    case cvtHex:
        // The stored value is printed as it is, with six digits, with no reordering into red,
        // green and blue.
        return IntToHex(static_cast<unsigned>(FSelectedColor), 6);
    case cvtWebName:
    case cvtHTML:
        // A web colour names red first, whatever order the colour value keeps its bytes in.
        return "#" + ColorHexByte(R) + ColorHexByte(G) + ColorHexByte(B);
    case cvtRGB:
        // For example "Red:255,Green:128,Blue:0".
        return "Red:" + IntToStr(R) + ",Green:" + IntToStr(G) + ",Blue:" + IntToStr(B);
    case cvtNone:
        break;
    }
    // cvtNone gives empty text, so only the box shows.
    return AnsiString();
}

void TZerUdiraZiruziZidaZore::DrawSelectedItem()
{
    if (!HandleAllocated())
        return;
    // A window DC covers the whole window, so the coordinates below are window-relative; the DC is
    // released after the canvas drops it.
    HDC DC = GetWindowDC(Handle());
    {
        TCanvas Canvas;
        Canvas.SetHandle(DC);
        // The edit part less the button and a margin: with Width 120 and a 17-pixel button, Right
        // is 101.
        const TRect R{1, 1, Width() - DropDownButtonWidth() - 2, Height() - 2};
        // A handler takes over all drawing of the edit part.
        if (OnDrawSelectedColor) {
            OnDrawSelectedColor(this, &Canvas, R);
        } else if (FSelectedColor != clNone) {
            const Integer BoxW = DadOrorUdur::DrawnExtent(FColorBoxWidth);
            const Integer BoxH = DadOrorUdur::DrawnExtent(FColorBoxHeight);
            // The box sits 4 pixels inside the area and is centred on the control's height: Height
            // 22 and BoxH 14 give BoxTop 4.
            const Integer BoxLeft = R.Left + 4, BoxTop = R.Top + (Height() - BoxH) / 2;
            const TRect Box{BoxLeft, BoxTop, BoxLeft + BoxW, BoxTop + BoxH};
            Canvas.Pen()->SetColor(0x000000);
            Canvas.Brush()->SetStyle(bsSolid);
            Canvas.Brush()->SetColor(FSelectedColor);
            Canvas.Rectangle(Box);
            if (FShowText) {
                const bool Focused = GetFocus() == Handle();
                Canvas.Font()->Assign(Font());
                // Highlight text only when the focused picker is not editable, matching the
                // highlight brush below.
                if (!EditorEnabled() && Focused)
                    Canvas.Font()->SetColor(clHighlightText);
                const AnsiString S = GetSelectedColorText();
                // The text starts 4 pixels right of the box and is cut with an ellipsis at the
                // edge of the area.
                RECT TextBox = TRect{Box.Right + 4, R.Top, R.Right, R.Bottom};
                Canvas.Brush()->SetColor(Focused ? clHighlight : Color());
                DrawText(Canvas.Handle(), S.c_str(), int(S.size()), &TextBox,
                         DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
            }
        }
        // Detached before ReleaseDC so that the canvas never uses the released DC.
        Canvas.SetHandle(nullptr);
    }
    ReleaseDC(Handle(), DC);
}

void TZerUdiraZiruziZidaZore::DrawBackGround()
{
    TDizEveverAvivIzar::DrawBackGround();
    DrawSelectedItem();
}

// ---- Contents ------------------------------------------------------------------------------------

void TZerUdiraZiruziZidaZore::PlaceContent(TWinControl* Content)
{
    Content->SetLeft(0);
    Content->SetTop(0);
    // Content takes the popup colour and its top-left corner before it becomes the popup's
    // control.
    Content->SetColor(DropDownColor());
    SetControl(Content);
}

void TZerUdiraZiruziZidaZore::CreateItemListPanel()
{
    // Without a popup form nothing is created; callers test the content pointer afterwards.
    if (!DropDownForm())
        return;
    // Created once per popup form and reused; OnDestroyDropDownForm clears the pointer when that
    // form goes.
    if (!FItemList) {
        FItemList = New<TVadCustomItemSelector>(this);
        FItemList->SetParent(DropDownForm());
        FItemList->SetSelectorType(stColor);
        FItemList->SetSource(FColorSource.get());
        // A starting height; SizeToList sets the real one when the popup height is automatic.
        FItemList->SetHeight(150);
        FItemList->UpdateSelectorPanel();
    }
    PlaceContent(FItemList);
}

void TZerUdiraZiruziZidaZore::CreateColorSelectorPanel()
{
    if (!DropDownForm())
        return;
    if (!FGallery) {
        FGallery = New<TCustomColorSelector>(this);
        FGallery->SetParent(DropDownForm());
        FGallery->CreateDefaultColors();
        FGallery->UpdateRectAndSize();
    }
    PlaceContent(FGallery);
}

void TZerUdiraZiruziZidaZore::CreateColorCubePanel()
{
    if (!DropDownForm())
        return;
    if (!FCubePanel) {
        FCubePanel = New<TVadColorCubePanel>(this);
        FCubePanel->SetParent(DropDownForm());
    }
    PlaceContent(FCubePanel);
}

void TZerUdiraZiruziZidaZore::CreateSpectrumPanel()
{
    if (!DropDownForm())
        return;
    if (!FSpectrumPanel) {
        FSpectrumPanel = New<TVadColorSpectrumPanel>(this);
        FSpectrumPanel->SetParent(DropDownForm());
    }
    PlaceContent(FSpectrumPanel);
}

void TZerUdiraZiruziZidaZore::CreateDropDownForm()
{
    TDizEveverAvivIzar::CreateDropDownForm();
    // The popup takes the size of its content; scroll bars it showed while a panel did not
    // fit yet would stay and squeeze the panel.
    if (DropDownForm())
        DropDownForm()->SetAutoScroll(false);
    // Only the current style's content is made with the form; another one is made when the style
    // changes or the popup opens.
    switch (FColorSelectionStyle) {
    case csList:
        CreateItemListPanel();
        break;
    case csDiscrete:
        CreateColorSelectorPanel();
        break;
    case csColorCube:
        CreateColorCubePanel();
        break;
    case csSpectrum:
        CreateSpectrumPanel();
        break;
    }
}

void TZerUdiraZiruziZidaZore::OnDestroyDropDownForm()
{
    TDizEveverAvivIzar::OnDestroyDropDownForm();
    // While the picker itself is being destroyed, the pointers are left as they are.
    if (ComponentState().Contains(csDestroying))
        return;
    // The contents are parented on the form being destroyed, so all four are cleared and made
    // again on the next form.
    FItemList = nullptr;
    FGallery = nullptr;
    FCubePanel = nullptr;
    FSpectrumPanel = nullptr;
}

TWinControl* TZerUdiraZiruziZidaZore::CurrentContent() const
{
    switch (FColorSelectionStyle) {
    case csList:
        return FItemList;
    case csDiscrete:
        return FGallery;
    case csColorCube:
        return FCubePanel;
    case csSpectrum:
        return FSpectrumPanel;
    }
    return nullptr;
}

void TZerUdiraZiruziZidaZore::HideContentsBut(TWinControl* Keep)
{
    // Only one content is visible at a time; absent ones are skipped.
    for (TWinControl* C : {static_cast<TWinControl*>(FItemList), static_cast<TWinControl*>(FGallery),
                           static_cast<TWinControl*>(FCubePanel), static_cast<TWinControl*>(FSpectrumPanel)})
        if (C && C != Keep)
            C->SetVisible(false);
}

void TZerUdiraZiruziZidaZore::AssignedItemsToItemSelector()
{
    // The list shows the colours where they are (it makes no rows of them): a change of them
    // since is laid out again, and an opening costs the same however many there are.
    if (!FItemList || !FSelectorStale)
        return;
    // Cleared before the layout, so a change reported during the layout marks the list stale
    // again.
    FSelectorStale = false;
    FItemList->ItemsLaidOut();
}

void TZerUdiraZiruziZidaZore::SetSelectorProperties()
{
    if (!FItemList)
        return;
    // Detached while the selection is set below, so that setting the list's index neither fires
    // OnSelect nor closes the popup; it is attached again at the end.
    FItemList->OnItemSelect = nullptr;
    FItemList->SetColumns(FColumns);
    FItemList->SetImages(Images());
    FItemList->SetItemLayout(FLayout);
    FItemList->SetColor(DropDownColor());
    // The selection first, so that the layout measures the rows the opening shows around it.
    if (FItemList->Panel())
        FItemList->Panel()->SetItemIndex(FItemIndex);
    AssignedItemsToItemSelector();
    FItemList->SetColorBoxHeight(FColorBoxHeight);
    FItemList->SetColorBoxWidth(FColorBoxWidth);
    FItemList->ItemAppearance()->Assign(FItemAppearance.get());
    FItemList->UpdateSelectorPanel();
    FItemList->SetItemIndex(FItemIndex);
    FItemList->OnItemSelect = [this](TObject* Sender) { OnSelectorItemSelect(Sender); };
    FItemList->SetShowHint(ShowHint());
}

void TZerUdiraZiruziZidaZore::PrepareContent()
{
    switch (FColorSelectionStyle) {
    case csList:
        CreateItemListPanel();
        if (!FItemList)
            break;
        HideContentsBut(FItemList);
        SetSelectorProperties();
        if (OnDrawColor)
            FItemList->OnDrawItem = [this](TObject* Sender, TCanvas* Canvas, TRect R, Integer Index) {
                if (OnDrawColor)
                    OnDrawColor(Sender, Canvas, R, Index);
            };
        else
            FItemList->OnDrawItem = nullptr;
        FItemList->SetVisible(true);
        break;
    case csDiscrete:
        CreateColorSelectorPanel();
        if (!FGallery)
            break;
        HideContentsBut(FGallery);
        // Detached for the same reason as the list's: showing the current colour must not count as
        // a choice.
        FGallery->OnSelect = nullptr;
        FGallery->SetSelectedColor(FSelectedColor);
        FGallery->UpdateRectAndSize();
        FGallery->OnSelect = [this](TObject* Sender) { ColorSelectorOnItemSelect(Sender); };
        FGallery->SetItemColorStyle(SelectionColorStyle());
        FGallery->SetVisible(true);
        break;
    case csColorCube:
        CreateColorCubePanel();
        if (!FCubePanel)
            break;
        HideContentsBut(FCubePanel);
        FCubePanel->SetSelectedColor(FSelectedColor);
        FCubePanel->Initialize();
        FCubePanel->SetItemsPosition();
        FCubePanel->OnSelect = [this](TObject* Sender) { CubePanelOnSelect(Sender); };
        FCubePanel->SetVisible(true);
        break;
    case csSpectrum:
        CreateSpectrumPanel();
        if (!FSpectrumPanel)
            break;
        HideContentsBut(FSpectrumPanel);
        FSpectrumPanel->SetSelectedColor(FSelectedColor);
        FSpectrumPanel->SetItemsPosition();
        FSpectrumPanel->OnSelect = [this](TObject* Sender) { SpectrumPanelOnSelect(Sender); };
        FSpectrumPanel->SetVisible(true);
        break;
    }
}

void TZerUdiraZiruziZidaZore::BeforeDropDown()
{
    TDizEveverAvivIzar::BeforeDropDown();
    PrepareContent();
    // Both parts of the value are kept for a cancelled close, whatever the style.
    FSavedItemIndex = FItemIndex;
    FSavedColor = FSelectedColor;
}

void TZerUdiraZiruziZidaZore::SetCenterControl()
{
    TDizEveverAvivIzar::SetCenterControl();
    // Only the list popup may be resized by hand.
    if (FColorSelectionStyle != csList && DropDownForm())
        DropDownForm()->FSizeable = false;
}

void TZerUdiraZiruziZidaZore::SizeToList()
{
    // Measured unaligned, so the list reports its own size and not the popup's.
    FItemList->SetAlign(alNone);
    TSize Size{0, 0};
    FItemList->GetItemPanelSize(Size);
    // No larger than the work area, with room for the scroll bar: a longer list scrolls.
    const TSize Most = MaxPopupContentSize();
    const Integer ScrollBar = GetSystemMetrics(SM_CXVSCROLL);
    // Scrolls only when the height is automatic and the list is taller than the work area: 600
    // pixels of rows with 400 available give a 400-pixel list that scrolls.
    const bool Scrolls = DropDownHeight() < 1 && Size.cy > Most.cy;
    if (DropDownHeight() < 1)
        FItemList->SetHeight(std::min(Size.cy, Most.cy));
    const bool Bar = Scrolls || FItemList->VertScrollBar()->IsScrollBarVisible();
    // The list is as wide as the popup will be (its own width inside the frame, so that it needs
    // no horizontal scroll bar), so that the popup takes its size once.
    if (DropDownWidth() < 1)
        FItemList->SetWidth(std::min(Size.cx, std::max<Integer>(Most.cx - ScrollBar, 1)) +
                            2 * DropDownBorderWidth() + (Bar ? ScrollBar : 0));
    TDizEveverAvivIzar::UpdateDropDownSize();
    // With a fixed width, the form is widened by the bar so the rows keep their room.
    if (Bar && DropDownWidth() >= 1)
        DropDownForm()->SetWidth(DropDownForm()->Width() + ScrollBar);
}

void TZerUdiraZiruziZidaZore::SizeToPanel()
{
    TWinControl* Content = Control();
    const bool Shown = Content && Content->Visible();
    if (Shown) {
        // Measured at the panel's own size, not at the size the popup gave it last time.
        Content->SetAlign(alNone);
        if (Content == FGallery)
            FGallery->UpdateRectAndSize();
        else if (Content == FCubePanel)
            FCubePanel->SetPanelSize();
        else if (Content == FSpectrumPanel)
            FSpectrumPanel->SetPanelSize();
    }
    // These popups are never resized by hand: a size kept from an earlier opening (of another
    // style, say) must not replace the panel's.
    FLastDropDownWidth = -1;
    FLastDropDownHeight = -1;
    const Integer Border = 2 * DropDownBorderWidth();
    // With no content shown, the popup is as wide as the picker.
    const Integer W = Shown ? Content->Width() + Border : Width();
    // For example a 1-pixel border, both strips hidden and content 180 high give 182.
    Integer H = Border;
    if (DropDownHeader()->Visible())
        H += DropDownHeader()->Height();
    if (DropDownFooter()->Visible())
        H += DropDownFooter()->Height();
    if (Shown)
        H += Content->Height();
    // Keeps the form where it is; only the size changes.
    DropDownForm()->SetBounds(DropDownForm()->Left(), DropDownForm()->Top(), W, H);
}

void TZerUdiraZiruziZidaZore::UpdateDropDownSize()
{
    if (!DropDownForm())
        return;
    if (FColorSelectionStyle == csList) {
        if (FItemList)
            SizeToList();
        else
            TDizEveverAvivIzar::UpdateDropDownSize();
        return;
    }
    SizeToPanel();
}

void TZerUdiraZiruziZidaZore::SetColorSelectionStyle(TColorSelectionStyle Value)
{
    if (Value == FColorSelectionStyle)
        return;
    FColorSelectionStyle = Value;
    // At design time only the style is stored; no content is made.
    if (ComponentState().Contains(csDesigning))
        return;
    FLastDropDownWidth = -1;
    FLastDropDownHeight = -1;
    PrepareContent();
    // Saved again, so a later cancel returns to the value as it was at the style change.
    FSavedItemIndex = FItemIndex;
    FSavedColor = FSelectedColor;
    TWinControl* Content = CurrentContent();
    if (!Content || !DropDownForm())
        return;
    UpdateDropDownSize();
    Content->SetAlign(alClient);
    DropDownForm()->Invalidate();
}

// ---- Closing and choosing ------------------------------------------------------------------------

void TZerUdiraZiruziZidaZore::DoHideDropDown(bool Cancelled)
{
    // Read before the base hides the form.
    const bool WasOpen = DropDownForm() && DropDownForm()->Visible();
    TDizEveverAvivIzar::DoHideDropDown(Cancelled);
    // Esc on a closed picker is no cancelled choice: the saved value is the last drop-down's.
    if (!Cancelled || !WasOpen)
        return;
    // The gallery is shown the saved colour without its OnSelect, which would count that as a new
    // choice and close again.
    if (FColorSelectionStyle == csDiscrete && FGallery) {
        FGallery->OnSelect = nullptr;
        FGallery->SetSelectedColor(FSavedColor);
        FGallery->OnSelect = [this](TObject* Sender) { ColorSelectorOnItemSelect(Sender); };
    }
    // A cancelled close gives back the value the popup opened with, name and colour alike.
    const bool Changed = FItemIndex != FSavedItemIndex || FSelectedColor != FSavedColor;
    // In the list style the restore and OnSelect run even when nothing changed.
    if (!Changed && !(FColorSelectionStyle == csList && FItemList))
        return;
    // An index no longer valid after colours were removed becomes -1: saved 12 with 10 colours
    // gives -1.
    FItemIndex = FSavedItemIndex < FColors->Count() ? FSavedItemIndex : -1;
    FSelectedColor = FSavedColor;
    Invalidate();
    DoSelect();
}

void TZerUdiraZiruziZidaZore::OnSelectorItemSelect(TObject*)
{
    if (!FItemList)
        return;
    SetItemIndex(FItemList->ItemIndex());
    // Key and wheel moves set FKeySelecting and keep the popup open; a click closes it.
    if (!FKeySelecting)
        DoHideDropDown(false);
}

void TZerUdiraZiruziZidaZore::ColorSelectorOnItemSelect(TObject*)
{
    if (!FGallery)
        return;
    ChooseUnnamedColor(FGallery->SelectedColor());
    if (!FKeySelecting)
        DoHideDropDown(false);
}

void TZerUdiraZiruziZidaZore::CubePanelOnSelect(TObject*)
{
    if (!FCubePanel)
        return;
    ChooseUnnamedColor(FCubePanel->SelectedColor());
    // The cube and spectrum close on every choice, whatever FKeySelecting holds.
    DoHideDropDown(false);
}

void TZerUdiraZiruziZidaZore::SpectrumPanelOnSelect(TObject*)
{
    if (!FSpectrumPanel)
        return;
    ChooseUnnamedColor(FSpectrumPanel->SelectedColor());
    DoHideDropDown(false);
}

// ---- Keys and wheel ------------------------------------------------------------------------------

void TZerUdiraZiruziZidaZore::OnKeyTimerTime(TObject*)
{
    // One tick per enabling: the timer stops and the collected name is dropped.
    FKeyTimer->SetEnabled(false);
    FTypeAhead.clear();
}

void TZerUdiraZiruziZidaZore::ApplyListTarget(Int64 Target)
{
    // Out-of-range targets are ignored, as with Down on the last row or Page Down with no colours
    // (target -1).
    if (Target < 0 || Target >= FItemList->ItemCount())
        return;
    FItemList->SetItemIndex(Integer(Target));
}

void TZerUdiraZiruziZidaZore::ListKey(Word Key, bool Handled, bool Ctrl)
{
    const bool Open = DroppedDown();
    // Set for the whole key, so list selections made here never close the popup.
    FKeySelecting = true;
    switch (Key) {
    case VK_RETURN:
        // When WMKeyDown already applied the hot item, the list's own select handler notified, so
        // OnSelect is not fired twice.
        if (!Handled)
            DoSelect();
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        // A stale list is laid out before its visible row count is read.
        if (FSelectorStale)
            SetSelectorProperties();
        const Integer N = FItemList->GetVisibleItemCount();
        if (N > 0) {
            const Integer Index = FItemList->ItemIndex();
            // With index 5 and 8 visible rows, Page Up gives max(-3, 0) = 0; Page Down with 16
            // colours gives min(13, 15) = 13.
            ApplyListTarget(Key == VK_PRIOR ? std::max<Int64>(Int64(Index) - N, 0)
                                            : std::min<Int64>(Int64(Index) + N, FColors->Count() - 1));
        }
        break;
    }
    case VK_END:
        if (Open)
            FItemList->SelectLast();
        else
            SelectLast();
        break;
    case VK_HOME:
        if (Open)
            FItemList->SelectFirst();
        else
            SelectFirst();
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (!EditorEnabled() && Open) {
            if (Key == VK_LEFT)
                FItemList->SelectPrevious();
            else
                FItemList->SelectNext();
        }
        break;
    case VK_UP:
    case VK_DOWN:
        if (Open) {
            const Integer Index = FItemList->ItemIndex();
            // With 4 columns and index 6, Up gives 2 and Down 10; with nothing selected, either
            // key goes to 0.
            ApplyListTarget(Index < 0 ? 0 : Int64(Index) + (Key == VK_UP ? -Int64(FColumns) : FColumns));
        } else if (Key == VK_UP) {
            SelectPrevious();
        } else {
            SelectNext();
        }
        break;
    default:
        if (!Ctrl && IsColorTypeAheadKey(Key) && FKeyTimer) {
            // The key code is appended as a character; the list looks up the whole text typed so
            // far.
            FTypeAhead += char(Key);
            FItemList->LookupItem(FTypeAhead);
            FKeyTimer->SetEnabled(true);
        }
        break;
    }
    FKeySelecting = false;
}

void TZerUdiraZiruziZidaZore::WMKeyDown(TMessage& Message)
{
    // The virtual-key code of WM_KEYDOWN.
    const Word Key = Word(Message.WParam);
    bool Handled = false;
    // Enter on an open popup first takes the hot item as the choice, before the base handles the
    // key.
    if (Enabled() && DroppedDown() && Key == VK_RETURN) {
        if (FColorSelectionStyle == csList && FItemList && FItemList->GetItemHot() >= 0) {
            FItemList->SetItemIndex(FItemList->GetItemHot());
            Handled = true;
        } else if (FColorSelectionStyle == csDiscrete && FGallery && FGallery->ItemHot() >= 0) {
            FGallery->SetItemIndex(FGallery->ItemHot());
            Handled = true;
        }
    }
    // The base handles the message first, which may close the popup before the handling below.
    TDizEveverAvivIzar::WndProc(Message);
    // A negative GetKeyState means the key is down; keys pressed with Alt are left to the base.
    const bool Alt = GetKeyState(VK_MENU) < 0, Ctrl = GetKeyState(VK_CONTROL) < 0;
    if (!Enabled() || Alt || FKeyTakenByForm)
        return;
    if (FColorSelectionStyle == csList && FItemList) {
        ListKey(Key, Handled, Ctrl);
    } else if (FColorSelectionStyle == csDiscrete && FGallery) {
        FKeySelecting = true;
        FGallery->HandleKey(Key, EditorEnabled(), DroppedDown());
        FKeySelecting = false;
        // Enter with no hot gallery item notifies once for the current value.
        if (Key == VK_RETURN && !Handled)
            DoSelect();
    }
}

void TZerUdiraZiruziZidaZore::HandleMouseWheelDown()
{
    TDizEveverAvivIzar::HandleMouseWheelDown();
    if (!Enabled() || ReadOnly())
        return;
    FKeySelecting = true;
    if (FColorSelectionStyle == csList && FItemList) {
        // Open, the wheel moves only the hot item, chosen later by Enter or a click; closed, it
        // changes the selection itself.
        if (DroppedDown())
            FItemList->HotNext();
        else
            FItemList->SelectNext();
    } else if (FColorSelectionStyle == csDiscrete && FGallery) {
        if (DroppedDown())
            FGallery->HotNext();
        else
            FGallery->SelectNext();
    }
    FKeySelecting = false;
}

void TZerUdiraZiruziZidaZore::HandleMouseWheelUp()
{
    TDizEveverAvivIzar::HandleMouseWheelUp();
    if (!Enabled() || ReadOnly())
        return;
    FKeySelecting = true;
    if (FColorSelectionStyle == csList && FItemList) {
        if (DroppedDown())
            FItemList->HotPrevious();
        else
            FItemList->SelectPrevious();
    } else if (FColorSelectionStyle == csDiscrete && FGallery) {
        if (DroppedDown())
            FGallery->HotPrevious();
        else
            FGallery->SelectPrevious();
    }
    FKeySelecting = false;
}

// ---- Looks ---------------------------------------------------------------------------------------

void TZerUdiraZiruziZidaZore::SetSelectionColorStyle(TSelectionColorStyle Value)
{
    TDizEveverAvivIzar::SetSelectionColorStyle(Value);
    // The list's appearance follows at once; the stored FItemAppearance is not changed here.
    if (FItemList)
        FItemList->ItemAppearance()->SetColorStyle(Value);
}

void TZerUdiraZiruziZidaZore::SetComponentStyle(ZEDAVozor AStyle)
{
    TDizEveverAvivIzar::SetComponentStyle(AStyle);
    // Styles the stored appearance, which SetSelectorProperties copies into the list at the next
    // opening.
    SetAppearanceStyle(FItemAppearance.get(), AStyle);
}

void TZerUdiraZiruziZidaZore::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYDOWN:
        // WMKeyDown calls the base WndProc itself, so the message is not passed on again here.
        WMKeyDown(Message);
        return;
    case WM_PAINT:
        TDizEveverAvivIzar::WndProc(Message);
        // Drawn after the base paint, so the box and text lie on top of it.
        DrawSelectedItem();
        return;
    default:
        TDizEveverAvivIzar::WndProc(Message);
    }
}
