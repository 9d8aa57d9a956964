#pragma once

// The item selector: a scrolling grid of equally sized cells, each a colour box or an image
// with a mini-HTML caption, that the colour, image and detail pickers show in their popups.
// TVadCustomItemSelector holds the items (its own, or a picker's read through a TSelectorSource)
// and settings; its inner TCustomItemSelector lays the cells out, paints them and hit-tests the
// mouse.

#include "dropdowns/DadOrorUdur.h"
#include "dropdowns/LazyPicture.h"
#include "dropdowns/PrefixIndex.h"

#include "platform/forms/Forms.h"
#include "platform/forms/Graphics.h"
#include "platform/rtl/Collections.h"

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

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

// The items a selector shows, read where they are: the selector's own, or those of the picker
// that shows the selector in its popup (which then makes no rows of its own). Indexes are from
// 0 to Count - 1.
class TSelectorSource {
public:
    // No items yet: the search is ready for those to come.
    TSelectorSource() { FLookup.Build(0, {}); }
    virtual ~TSelectorSource() = default;
    virtual Integer Count() const = 0;
    virtual const AnsiString& Caption(Integer Index) const = 0;
    // The caption as the type-ahead compares it (without markup and spaces at either end, in
    // capitals), made when first asked for and kept until Changed. One overriding this returns
    // a text that stays where it is until the items change: the sorted search refers to it.
    virtual const AnsiString& FoldedCaption(Integer Index) const;
    // The first item (the lowest index) whose folded caption starts with S, or -1 (also for an
    // empty S). The folded captions are sorted at the first search after Changed (a pass over
    // them); a search then compares S with a number of captions that grows with the logarithm
    // of the count.
    virtual Integer FirstWithFoldedPrefix(const AnsiString& S);
    // The captions searches compared S with so far, and those put in their place in the sort.
    Int64 LookupComparisons() const { return FLookup.Comparisons(); }
    Int64 LookupPlaced() const { return FLookup.Placed(); }
    virtual TColor Color(Integer) const { return clNone; }
    virtual Integer ImageIndex(Integer) const { return -1; }
    // The item's own picture when it has one that is not empty, else nullptr.
    virtual TGraphic* Picture(Integer) const { return nullptr; }
    // The picture file shown in place of a picture, decoded when drawn; nullptr for none.
    virtual TLazyPicture* LazyImage(Integer) const { return nullptr; }
    virtual bool EnabledItem(Integer) const { return true; }
    virtual AnsiString Hint(Integer) const { return AnsiString(); }
    // The items changed: what was kept of them is made again when next asked for (with none
    // left, the search is ready for those to come).
    virtual void Changed();
    // The items from From on changed (added at the end, removed, moved or given other
    // captions), those before are as they were. When the sorted captions are kept from From on
    // only among those added since the last sort (as a list is filled at its end, each item's
    // caption set after it was added), they are kept and the items from From on are added to
    // them as the selector's own are; else as Changed.
    void ChangedFrom(Integer From);
    // The captions added since the last sort.
    Integer LookupUnsorted() const { return FLookup.Unsorted(); }

private:
    mutable std::deque<AnsiString> FFolded;
    mutable std::vector<bool> FFoldedMade;
    DadOrorUdur::TPrefixIndex FLookup;
    Integer FLookupCount = 0;
};

// The lowest index of a collection's items changed since it was last taken (the largest Integer for none),
// for a picker to tell its source with ChangedFrom. A change of the last item (one added, its
// caption set, it removed) counts from there; one of any other item from 0.
class TItemsChangedFrom {
public:
    void Note(const TCollection& Items, const TCollectionItem* Item)
    {
        const Integer Last = Items.Count() - 1;
        const Integer At = Last >= 0 && Items.Items(Last) == Item ? Last : 0;
        if (At < FFrom)
            FFrom = At;
    }
    // Item is moved to To (the last item left where it is changes nothing).
    void NoteMove(const TCollection& Items, const TCollectionItem* Item, Integer To)
    {
        const Integer Last = Items.Count() - 1;
        if (!(To == Last && Last >= 0 && Items.Items(Last) == Item))
            FFrom = 0;
    }
    Integer Take()
    {
        const Integer From = FFrom;
        FFrom = std::numeric_limits<Integer>::max();
        return From;
    }

private:
    Integer FFrom = std::numeric_limits<Integer>::max();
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
    // The captions measured so far (each measuring of a caption's size, once per caption while
    // the font and images stay).
    Int64 CaptionsMeasured() const { return FCaptionsMeasured; }
    // The source's items changed: their sizes are measured again at the next layout.
    void ItemsChanged() { FSampled = false; }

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
    TSelectorSource* Source() const;
    Integer Count() const;
    bool Selectable(Integer Index);
    void PaintItemNow(Integer Index);
    // The items whose cells meet Area (First > Last for none).
    void VisibleRange(const TRect& Area, Integer& First, Integer& Last);
    // What the captions' sizes depend on besides their text: the font and the images.
    AnsiString MeasureKey();
    // A caption's size as drawn.
    void MeasureCaption(const AnsiString& Caption, TSize& Size);
    // A caption's size, measured once while the font and images stay.
    TSize CaptionSize(const AnsiString& Caption);
    // The cells are as large as the largest item measured: all of a short list; of a long one,
    // its first and last items, some spread between, those around the selection, and every row
    // painted since. The largest box and caption are kept until the items, the font or the
    // images change.
    void MeasureSample();
    void MeasureAroundSelection();
    // Takes an item's box and caption into the largest; true when either grew.
    bool MeasureItem(Integer Index);
    // The cell for the largest box and caption measured, with the settings of now.
    TSize MeasuredCell();
    // Lays out cells of size Cell, from the count of the items.
    void LayOut(TSize Cell);
    // Before rows are painted: when one is larger than the cells, the cells grow to take it (the
    // first row shown stays first).
    void FitRows(Integer First, Integer Last);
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
    // The largest box and caption measured (see MeasureSample), and whether the sample of the
    // items of now was measured.
    TSize FMostBox{0, 0}, FMostText{0, 0};
    bool FSampled = false;
    // Every item was measured: painting measures nothing more.
    bool FMeasuredAll = false;
    // The cells of the last layout are sized by the items (not by OnItemSize or an override).
    bool FSizedByItems = false;
    std::unordered_map<AnsiString, TSize> FCaptionSizes;
    Int64 FCaptionsMeasured = 0;
    // A list up to this long is measured whole; of a longer one, SampleEnds items at either end,
    // SampleSpread between and SampleAround on either side of the selection.
    static constexpr Integer WholeMeasureLimit = 256;
    static constexpr Integer SampleEnds = 64, SampleSpread = 64, SampleAround = 48;
    // The captions' sizes kept (the measures of the rows painted while scrolling through a long
    // list are let go beyond this many).
    static constexpr std::size_t CaptionSizesKept = 4096;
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
    // What the selector shows: the items of Value, read in place, or its own Items (nullptr).
    // The source outlives its use; whoever changes its items calls ItemsChanged.
    TSelectorSource* Source() const { return FSource ? FSource : FOwnSource.get(); }
    void SetSource(TSelectorSource* Value);
    // The number of items shown.
    Integer ItemCount() const { return Source()->Count(); }
    // The source's items changed: they are laid out again, their sizes measured again.
    void ItemsChanged();
    // The items changed and their source was told (by TSelectorSource::ChangedFrom): the cells
    // are laid out again.
    void ItemsLaidOut();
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
    std::unique_ptr<TSelectorSource> FOwnSource;
    TSelectorSource* FSource = nullptr;
    std::unique_ptr<TItemAppearance> FItemAppearance;
    TCustomItemSelector* FPanel = nullptr;
    Integer FColumns = 1;
    TSelectorType FSelectorType = stImage;
    TItemLayout FItemLayout = ilCaptionRight;
    TCustomImageList* FImages = nullptr;
    Integer FColorBoxHeight = 14;
    Integer FColorBoxWidth = 14;
};
