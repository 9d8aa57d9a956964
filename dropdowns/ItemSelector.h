#pragma once

// The item selector: a scrolling grid of equally sized cells, each a colour box or an image
// with a mini-HTML caption, that the colour, image and detail pickers show in their popups.
// TVadCustomItemSelector holds the items and settings; its inner TCustomItemSelector lays the
// cells out, paints them and hit-tests the mouse.

#include "dropdowns/DadOrorUdur.h"
#include "dropdowns/LazyPicture.h"
#include "dropdowns/PrefixIndex.h"

#include "platform/forms/Forms.h"
#include "platform/forms/Graphics.h"
#include "platform/rtl/Collections.h"

#include <array>
#include <functional>
#include <memory>

class TSelectorItem : public TCollectionItem {
public:
    explicit TSelectorItem(TCollection* Collection);
    ~TSelectorItem() override;
    void Assign(TPersistent* Source) override;
    void SetIndex(Integer Value) override;

    const AnsiString& Caption() const { return FCaption; }
    void SetCaption(const AnsiString& Value);
    // The caption as the type-ahead compares it: without markup and spaces at either end, in
    // capitals (made when first asked for after a change of the caption).
    const AnsiString& FoldedCaption() const;
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    bool EnabledItem() const { return FEnabledItem; }
    void SetEnabledItem(bool Value) { FEnabledItem = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // The item's own picture (made when first asked for: a colour list of thousands of items
    // has none).
    TPicture* Image() const;
    void SetImage(TPicture* Value) { Image()->Assign(Value); }
    // Whether the item has a picture with a graphic, without making one.
    bool HasImage() const;
    // A picture file shown in place of Image, decoded when its cell is drawn (shared, not
    // copied, with the item it came from).
    const std::shared_ptr<TLazyPicture>& LazyImage() const { return FLazyImage; }
    void SetLazyImage(std::shared_ptr<TLazyPicture> Value) { FLazyImage = std::move(Value); }
    const AnsiString& Hint() const { return FHint; }
    void SetHint(const AnsiString& Value) { FHint = Value; }
    // The caption's size as last measured, and whether that is still its size.
    TSize FCaptionSize{0, 0};
    bool FCaptionMeasured = false;
    // The size is an estimate from the caption's characters (see GetItemSize).
    bool FCaptionEstimated = false;

protected:
    void ItemChanged();

private:
    AnsiString FCaption;
    mutable AnsiString FFolded;
    mutable bool FFoldedMade = false;
    Integer FImageIndex = -1;
    bool FEnabledItem = true;
    TColor FColor = clNone;
    mutable std::unique_ptr<TPicture> FImage;
    std::shared_ptr<TLazyPicture> FLazyImage;
    AnsiString FHint;
};

class TSelectorItems : public TCollection {
public:
    explicit TSelectorItems(TPersistent* AOwner);
    TSelectorItem* Add() { return static_cast<TSelectorItem*>(TCollection::Add()); }
    TSelectorItem* Insert(Integer Index) { return static_cast<TSelectorItem*>(TCollection::Insert(Index)); }
    TSelectorItem* Items(Integer Index) const { return GetItem(Index); }
    TSelectorItem* GetItem(Integer Index) const
    {
        return static_cast<TSelectorItem*>(TCollection::Items(Index));
    }
    void SetItem(Integer Index, TSelectorItem* Value) { SetItems(Index, Value); }
    void Change();
    TPersistent* GetOwner() override { return FOwner; }
    // The first item (the lowest index) whose folded caption starts with S, or -1 (also for an
    // empty S). The folded captions are kept sorted as items are added at the end and their
    // captions set (as a list is filled), those added last looked through one by one until
    // they come to an eighth of the rest; any other change of the items (an item removed
    // other than the last, one moved, another caption changed) has them sorted again at the
    // next search. A search then compares S with a number of captions that grows with the
    // logarithm of the count, plus those added since the last sort.
    Integer FirstWithFoldedPrefix(const AnsiString& S);
    // The captions searches compared S with so far, and those put in their place in the sort.
    Int64 LookupComparisons() const { return FLookup.Comparisons(); }
    Int64 LookupPlaced() const { return FLookup.Placed(); }
    // The captions added since the last sort.
    Integer LookupUnsorted() const { return FLookup.Unsorted(); }
    bool IsLast(const TSelectorItem* Item) const;

    TNotifyEvent OnChange;

protected:
    void Update(TCollectionItem* Item) override;
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
    friend class TSelectorItem;
    TPersistent* FOwner;
    DadOrorUdur::TPrefixIndex FLookup;
};

// The hot and selected colours of item lists, with presets for the selection colour styles.
class TItemAppearance : public TPersistent {
public:
    explicit TItemAppearance(TPersistent* AOwner);
    ~TItemAppearance() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return FOwner; }

    TSelectionColorStyle ColorStyle() const { return FColorStyle; }
    void SetColorStyle(TSelectionColorStyle Value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    void Changed();

    TColor BorderColor = 0, BorderColorTop = 0, BorderColorBottom = 0;
    TColor ColorHot = 0, ColorHotTo = 0, ColorHotText = 0, ColorMirrorHot = 0, ColorMirrorHotTo = 0;
    TColor ColorSelected = 0, ColorSelectedTo = 0, ColorMirrorSelected = 0, ColorMirrorSelectedTo = 0;
    TColor ColorSelectedText = 0, EdgeColor = 0;
    TNotifyEvent OnChange;

private:
    TPersistent* FOwner;
    // scCustom until the constructor loads the Office 2007 preset.
    TSelectionColorStyle FColorStyle = scCustom;
    std::unique_ptr<TFont> FFont;
};

enum TSelectorType { stImage, stColor };
enum TItemLayout { ilCaptionLeft, ilCaptionRight, ilCaptionTop, ilCaptionBottom };
namespace DadOrorUdur {
// In the unit's namespace: the standard controls' owner-draw event has the same name.
using TDrawItemEvent = std::function<void(TObject* Sender, TCanvas* Canvas, TRect R, Integer Index)>;
} // namespace DadOrorUdur
using TItemSizeEvent = std::function<void(TObject* Sender, TSize& ASize)>;
// The pickers' own drawing of a selected item (in the edit part or a popup row).
using TOnDrawSelectedItem = std::function<void(TObject* Sender, TCanvas* Canvas, TRect R)>;

class TVadCustomItemSelector;

// The painted panel inside the selector.
class TCustomItemSelector : public TCustomControl {
public:
    // Raises Exception "Invalid parent" when AOwner is not a TVadCustomItemSelector.
    explicit TCustomItemSelector(TComponent* AOwner);

    Integer ItemIndex() const { return FItemIndex; }
    void SetItemIndex(Integer Index);
    Integer ItemHot() const { return FItemHot; }
    void SetItemHot(Integer Index);
    void SelectFirst();
    void SelectLast();
    void SelectNext();
    void SelectPrevious();
    void HotNext();
    void HotPrevious();
    bool LookupItem(const AnsiString& S);
    // Positions and rectangles in the panel's client area, which shows the cells from the
    // owner's scroll positions on.
    Integer ItemAtPos(Integer X, Integer Y);
    TRect GetItemRect(Integer Index);
    // Whether a caption is plain text (no markup, tab, line break or space at either end, not
    // long enough to wrap): its size is then its text's extent, which is quicker to measure.
    static bool IsPlainCaption(const AnsiString& S);
    // The size of all cells with the margins (what the scroll bars scroll over).
    TSize ContentSize() const { return FContent; }
    // The size of a cell as last laid out.
    TSize CellSize() const { return FCell; }
    void DrawItems(TCanvas* ACanvas);

    virtual void DrawItem(Integer Index, TCanvas* ACanvas);
    virtual TRect GetInnerRect();
    virtual TSize GetItemSize();
    virtual void InvalidateItem(Integer Index);
    virtual void UpdateRectAndSize();

    Integer ItemOffSetX() const { return FItemOffSetX; }
    void SetItemOffSetX(Integer Value);
    Integer ItemOffSetY() const { return FItemOffSetY; }
    void SetItemOffSetY(Integer Value);
    Integer CaptionGap() const { return FCaptionGap; }
    void SetCaptionGap(Integer Value);
    void WndProc(TMessage& Message) override;

    // The owner's settings and colours.
    Integer GetColumns() const;
    TSelectorItems* GetItems() const;
    TSelectorType GetSelectorType() const;
    TItemLayout GetItemLayout() const;
    TCustomImageList* GetImages() const;
    TSelectionColorStyle GetItemColorStyle() const;
    TColor GetItemColorHot() const;
    TColor GetItemColorHotTo() const;
    TColor GetItemColorSelected() const;
    TColor GetItemColorSelectedTo() const;
    Integer GetColorBoxHeight() const;
    Integer GetColorBoxWidth() const;

    TNotifyEvent FOnSelectCell;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;

private:
    TSelectorItems* Items();
    bool Selectable(Integer Index);
    void PaintItemNow(Integer Index);
    // The items whose cells meet Area (First > Last for none).
    void VisibleRange(const TRect& Area, Integer& First, Integer& Last);
    // What the captions' sizes depend on besides their text: the font and the images.
    AnsiString MeasureKey();
    // A caption's size as drawn.
    void MeasureCaption(const AnsiString& Caption, TSize& Size);
    // A plain caption of printable ASCII: its size from its characters' advances (false for
    // any other).
    bool EstimateCaption(const AnsiString& Caption, TSize& Size);
    // Measures whole the estimated captions whose estimates come near the widest.
    void MeasureWidestEstimated();
    // How far the owner's scroll bars have moved the cells.
    TPoint ScrollOffset() const;
    // A cell's place in the content as last laid out (before scrolling).
    TRect CellRect(Integer Index) const;

    Integer FItemIndex = -1;
    Integer FItemHot = -1;
    Integer FMarginX = 2, FMarginY = 2;
    Integer FItemOffSetX = 4, FItemOffSetY = 4;
    Integer FCaptionGap = 4;
    TVadCustomItemSelector* FOwnerSelector = nullptr;
    // The layout: the cell size, the first cell's corner and the cells in a row.
    TSize FCell{0, 0};
    TPoint FOrigin{0, 0};
    Integer FLaidColumns = 1;
    AnsiString FMeasureKey;
    TSize FContent{100, 50};
    // New captions up to this many are all measured whole; of more, the plain ones are
    // estimated, and up to WidestMeasured of those whose estimate comes within EstimateSlack
    // pixels of the widest are measured whole.
    static constexpr Integer WholeMeasureLimit = 256;
    static constexpr Integer WidestMeasured = 32;
    static constexpr Integer EstimateSlack = 3;
    static constexpr Integer AdvanceRun = 16;
    // The advances of the printable ASCII characters in the measuring font (-1 not measured yet)
    // and the height of a line of them.
    std::array<double, 128> FAdvances = MakeUnmeasuredAdvances();
    Integer FPlainHeight = 0;
    static std::array<double, 128> MakeUnmeasuredAdvances()
    {
        std::array<double, 128> A{};
        A.fill(-1);
        return A;
    }
};

class TVadCustomItemSelector : public TScrollingWinControl {
public:
    explicit TVadCustomItemSelector(TComponent* AOwner);
    ~TVadCustomItemSelector() override;

    TCustomItemSelector* Panel() const { return FPanel; }
    Integer Columns() const { return FColumns; }
    void SetColumns(Integer Value);
    TSelectorItems* Items() const { return FItems.get(); }
    void SetItems(TSelectorItems* Value) { FItems->Assign(Value); }
    Integer ItemIndex() const { return GetItemIndex(); }
    Integer GetItemIndex() const { return FPanel ? FPanel->ItemIndex() : -1; }
    void SetItemIndex(Integer Index);
    Integer GetItemHot() const { return FPanel ? FPanel->ItemHot() : -1; }
    TSelectorType SelectorType() const { return FSelectorType; }
    void SetSelectorType(TSelectorType Value);
    TItemLayout ItemLayout() const { return FItemLayout; }
    void SetItemLayout(TItemLayout Value) { FItemLayout = Value; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TItemAppearance* ItemAppearance() const { return FItemAppearance.get(); }
    void SetItemAppearance(TItemAppearance* Value) { FItemAppearance->Assign(Value); }
    Integer ColorBoxHeight() const { return FColorBoxHeight; }
    void SetColorBoxHeight(Integer Value);
    Integer ColorBoxWidth() const { return FColorBoxWidth; }
    void SetColorBoxWidth(Integer Value);

    void SelectFirst();
    void SelectLast();
    void SelectNext();
    void SelectPrevious();
    void HotNext();
    void HotPrevious();
    bool LookupItem(const AnsiString& S) { return FPanel && FPanel->LookupItem(S); }
    void ScrollItemInView(Integer Index);
    Integer GetVisibleItemCount();
    void GetItemPanelSize(TSize& Size);
    void CreateSelectorPanel();
    void UpdateSelectorPanel();
    // The scroll bars' ranges from the panel's cells.
    void UpdateScrollRange();
    void WndProc(TMessage& Message) override;

    TNotifyEvent OnItemSelect;
    DadOrorUdur::TDrawItemEvent OnDrawItem;
    TItemSizeEvent OnItemSize;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TSelectorItems> FItems;
    std::unique_ptr<TItemAppearance> FItemAppearance;
    TCustomItemSelector* FPanel = nullptr;
    Integer FColumns = 1;
    TSelectorType FSelectorType = stImage;
    TItemLayout FItemLayout = ilCaptionRight;
    TCustomImageList* FImages = nullptr;
    Integer FColorBoxHeight = 14;
    Integer FColorBoxWidth = 14;
};
