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
    // empty S). The folded captions are kept sorted as the items change (see TPrefixIndex): an
    // item added, inserted, removed, moved or given another caption is taken in a little at a
    // time, and a search compares S with a number of captions that grows with the logarithm of
    // the count.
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
    // The places of items other than the last looked for (a pass over the items each) since the
    // last search: past MostPlacesFound, the captions are sorted again at the next search.
    Integer FPlacesFound = 0;
    static constexpr Integer MostPlacesFound = 64;
};

// A change of a collection's items, as TItemsChangedFrom tells it.
struct TItemChange {
    enum TKind : unsigned char { Added, Touched, Removed, Moved };
    TKind Kind;
    // The item's position (Added: the first added).
    Integer At;
    // Added: how many; Moved: the position it moved to.
    Integer Other;
};

// The changes of a collection's items since they were last taken, for a picker to tell its
// source with ChangedFrom: the lowest index changed (the largest Integer for none) and, while
// they are few, the changes one by one in order (items added, touched (given another caption),
// removed, moved). The collection notes every item added, removed or touched (Note) and moved
// (NoteMove); which of the three a Note is follows from the count of the items. Finding the
// place of an item other than the last costs a pass over the items: at most MostChanges are told
// one by one, more are told as many.
class TItemsChangedFrom {
public:
    TItemsChangedFrom() = default;
    TItemsChangedFrom(const TItemsChangedFrom&) = delete;
    TItemsChangedFrom& operator=(const TItemsChangedFrom&) = delete;
    ~TItemsChangedFrom();
    void Note(const TCollection& Items, const TCollectionItem* Item);
    // Item is about to be moved to To.
    void NoteMove(const TCollection& Items, const TCollectionItem* Item, Integer To);
    // The lowest index changed; the changes are kept for TakeChanges.
    Integer Take();
    // The changes handed over by the last Take, in order; false (and none) when there were too
    // many to tell one by one.
    bool TakeChanges(std::vector<TItemChange>& Changes);
    // The changes of the collection Items (nullptr when it told none).
    static TItemsChangedFrom* Of(const TCollection* Items);

    static constexpr std::size_t MostChanges = 64;

private:
    void Join(const TCollection& Items);
    // Takes in the removal of the item noted last, if it left.
    void Settle(const TCollection& Items);
    // The item noted last, at At.
    void Noted(Integer At, const TCollectionItem* Item);
    void Push(const TItemChange& Change);
    void TooMany();

    Integer FFrom = std::numeric_limits<Integer>::max();
    std::vector<TItemChange> FChanges, FTaken;
    bool FTooMany = false, FTakenTooMany = true;
    // The count of the items after the changes noted, and the position and ID of the item noted
    // last (-1 when not known).
    Integer FCount = 0;
    Integer FLastNoted = -1;
    Integer FLastID = -1;
    const TCollection* FItems = nullptr;
};

// An item a picker shows by its caption (a colour, an image, a detail): its collection, one of
// TCaptionedItems, notes a new caption and a move for the type-ahead index.
class TCaptionedItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    const AnsiString& Caption() const { return FCaption; }
    void SetCaption(const AnsiString& Value);
    void SetIndex(Integer Value) override;

private:
    AnsiString FCaption;
};

// The collection of a picker's captioned items: it notes which items changed for the type-ahead
// index (TakeChangedFrom), items added and removed too.
class TNotingItems : public TCollection {
public:
    using TCollection::TCollection;
    // The lowest index of the items changed since last asked (see TItemsChangedFrom).
    Integer TakeChangedFrom() { return FChangedFrom.Take(); }

protected:
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
    friend class TCaptionedItem;
    TItemsChangedFrom FChangedFrom;
};

// The same, of items TItem, that tells OnChange of every change (items added and removed too).
template <class TItem> class TCaptionedItems : public TNotingItems {
public:
    explicit TCaptionedItems(TPersistent* AOwner) : TNotingItems(ItemClassOf<TItem>()), FOwner(AOwner) {}
    TItem* Add() { return static_cast<TItem*>(TCollection::Add()); }
    TItem* Insert(Integer Index) { return static_cast<TItem*>(TCollection::Insert(Index)); }
    TItem* Items(Integer Index) const { return static_cast<TItem*>(TCollection::Items(Index)); }
    TPersistent* GetOwner() override { return FOwner; }
    void Change()
    {
        if (OnChange)
            OnChange(this);
    }
    TNotifyEvent OnChange;

protected:
    void Update(TCollectionItem* Item) override
    {
        TCollection::Update(Item);
        Change();
    }

private:
    TPersistent* FOwner;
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
    // capitals); the search takes a copy of it.
    virtual const AnsiString& FoldedCaption(Integer Index) const;
    // The first item (the lowest index) whose folded caption starts with S, or -1 (also for an
    // empty S). The folded captions are sorted at the first search after Changed (a pass over
    // them) and kept sorted as the items change one at a time; a search then compares S with a
    // number of captions that grows with the logarithm of the count.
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
    // The items from From on changed. When the items' collection (ItemsCollection) told each
    // change (see TItemsChangedFrom), the sorted captions take those changes one by one (many
    // added at once are sorted with the rest in one pass); else the items from From on are taken
    // as added at the end when From is at or past those sorted, and as Changed otherwise.
    void ChangedFrom(Integer From);
    // The changes the last ChangedFrom was told one by one (nullptr when it was told none so).
    const std::vector<TItemChange>* ChangesTaken() const { return FChangesTold ? &FChanges : nullptr; }
    // The captions added since the last sort.
    Integer LookupUnsorted() const { return FLookup.Unsorted(); }

protected:
    // The collection the items are read from, when they are one's (for its changes told).
    virtual const TCollection* ItemsCollection() const { return nullptr; }

private:
    // The items from the sorted ones on, added.
    void AddedFrom(Integer From);
    mutable AnsiString FFolded;
    DadOrorUdur::TPrefixIndex FLookup;
    // The changes of ItemsCollection, found at the first change told, and those taken last.
    TItemsChangedFrom* FLog = nullptr;
    std::vector<TItemChange> FChanges;
    bool FChangesTold = false;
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
