#include "dropdowns/ItemSelector.h"

#include "dropdowns/DadOrorUdurDraw.h"
#include "dropdowns/ListNavigation.h"

#include "RudUvud/support/Daehtmle.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

namespace {

bool HasPicture(TPicture* P)
{
    return P && P->Graphic() && !P->Graphic()->Empty();
}

// The caption as the type-ahead compares it: without markup and spaces at either end, in
// capitals.
void FoldCaption(const AnsiString& Caption, AnsiString& Folded)
{
    // A caption of plain ASCII without markup (most of them) folds in one pass, as the general
    // way folds it.
    const bool Plain = std::all_of(Caption.begin(), Caption.end(),
                                   [](char C) { return static_cast<unsigned char>(C) < 0x80 && C != '<'; });
    if (Plain) {
        std::size_t First = 0, Last = Caption.size();
        while (First < Last && static_cast<unsigned char>(Caption[First]) <= ' ')
            ++First;
        while (Last > First && static_cast<unsigned char>(Caption[Last - 1]) <= ' ')
            --Last;
        Folded.assign(Caption, First, Last - First);
        for (char& C : Folded)
            if (C >= 'a' && C <= 'z')
                C = char(C - 'a' + 'A');
    } else {
        Folded = AnsiUpperCase(Trim(HTMLStrip(Caption)));
    }
}

} // namespace

// ---- Items -----------------------------------------------------------------------------------------

TSelectorItem::TSelectorItem(TCollection* Collection) : TCollectionItem(Collection) {}

TPicture* TSelectorItem::Image() const
{
    if (!FImage)
        FImage = std::make_unique<TPicture>();
    return FImage.get();
}

bool TSelectorItem::HasImage() const
{
    return HasPicture(FImage.get());
}

TSelectorItem::~TSelectorItem() = default;

void TSelectorItem::ItemChanged()
{
    // While the collection is being updated the change is told once, by its EndUpdate.
    auto* Items = dynamic_cast<TSelectorItems*>(Collection());
    if (Items && Items->UpdateCount() == 0)
        Items->Change();
}

void TSelectorItem::SetCaption(const AnsiString& Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    FFoldedMade = false;
    // The search takes the new caption in (the last item's place is known at once).
    // Many captions of other items changed between two searches are sorted again at the next.
    auto* Items = dynamic_cast<TSelectorItems*>(Collection());
    if (Items && Items->FLookup.Built()) {
        Integer At = -1;
        if (Items->IsLast(this)) {
            At = Items->Count() - 1;
        } else if (Items->FPlacesFound < TSelectorItems::MostPlacesFound) {
            ++Items->FPlacesFound;
            At = Index();
        } else {
            Items->FLookup.Clear();
        }
        if (At >= 0)
            Items->FLookup.Replace(At, FoldedCaption());
    }
    ItemChanged();
}

void TSelectorItem::SetIndex(Integer Value)
{
    // A move inside an update tells the collection nothing until its end: the search follows it
    // at once.
    auto* Items = dynamic_cast<TSelectorItems*>(Collection());
    const Integer From = !Items ? -1 : Items->IsLast(this) ? Items->Count() - 1 : Index();
    TCollectionItem::SetIndex(Value);
    if (Items && From >= 0 && From != Value)
        Items->FLookup.Move(From, Value);
}

const AnsiString& TSelectorItem::FoldedCaption() const
{
    if (!FFoldedMade) {
        FoldCaption(FCaption, FFolded);
        FFoldedMade = true;
    }
    return FFolded;
}

void TSelectorItem::SetImageIndex(Integer Value)
{
    if (FImageIndex != Value) {
        FImageIndex = Value;
        ItemChanged();
    }
}

void TSelectorItem::SetColor(TColor Value)
{
    if (FColor != Value) {
        FColor = Value;
        ItemChanged();
    }
}

void TSelectorItem::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TSelectorItem*>(Source);
    if (!S) {
        TCollectionItem::Assign(Source);
        return;
    }
    SetCaption(S->Caption());
    SetColor(S->Color());
    SetImageIndex(S->ImageIndex());
    if (S->FImage || FImage)
        Image()->Assign(S->Image());
    FLazyImage = S->LazyImage();
    FEnabledItem = S->EnabledItem();
    FHint = S->Hint();
}

TSelectorItems::TSelectorItems(TPersistent* AOwner)
    : TCollection(ItemClassOf<TSelectorItem>()), FOwner(AOwner)
{
    // No items: the search is ready for the items to come.
    FLookup.Build(0, {});
}

bool TSelectorItems::IsLast(const TSelectorItem* Item) const
{
    return Count() > 0 && Items(Count() - 1) == Item;
}

void TSelectorItems::Change()
{
    if (OnChange)
        OnChange(this);
}

void TSelectorItems::Update(TCollectionItem* Item)
{
    TCollection::Update(Item);
    Change();
}

// ---- Sources -------------------------------------------------------------------------------------

const AnsiString& TSelectorSource::FoldedCaption(Integer Index) const
{
    FoldCaption(Caption(Index), FFolded);
    return FFolded;
}

Integer TSelectorSource::FirstWithFoldedPrefix(const AnsiString& S)
{
    if (S.empty())
        return -1;
    // Sorted at the first key after a change of the items (again should the count differ from
    // that sorted without a change told).
    const Integer N = Count();
    if (FLookup.Built() && N != FLookup.Count())
        FLookup.Clear();
    if (!FLookup.Built())
        FLookup.Build(N, [this](Integer I) { return std::string_view(FoldedCaption(I)); });
    return FLookup.FirstWithPrefix(S);
}

void TSelectorSource::AddedFrom(Integer From)
{
    const Integer N = Count();
    if (N - From > std::max<Integer>(1024, From / 8)) {
        // Many added at once (at the end of an update): sorted with the rest in one pass.
        FLookup.Build(N, [this](Integer I) { return std::string_view(FoldedCaption(I)); });
        return;
    }
    for (Integer I = From; I < N; ++I)
        FLookup.Append(FoldedCaption(I));
}

void TSelectorSource::ChangedFrom(Integer From)
{
    if (!FLog) {
        const TCollection* Items = ItemsCollection();
        FLog = Items ? TItemsChangedFrom::Of(Items) : nullptr;
    }
    std::vector<TItemChange>& Changes = FChanges;
    const bool Told = FLog && FLog->TakeChanges(Changes);
    FChangesTold = Told;
    if (!FLookup.Built())
        return; // sorted at the next key
    const Integer N = Count();
    if (!Told) {
        if (From >= FLookup.Count() && N >= FLookup.Count())
            AddedFrom(FLookup.Count());
        else
            Changed();
        return;
    }
    const bool InsertedBefore =
        Changes.size() == 1 && Changes[0].Kind == TItemChange::Added && Changes[0].At < FLookup.Count();
    if (Changes.size() == 1 && Changes[0].Kind != TItemChange::Moved && !InsertedBefore) {
        // One change (as each change outside an update is told): its positions are those of now.
        // Items inserted before others are taken as the changes of an update are.
        const TItemChange& C = Changes[0];
        if (C.Kind == TItemChange::Added && C.At == FLookup.Count() && C.At + C.Other == N)
            AddedFrom(C.At);
        else if (C.Kind == TItemChange::Touched && FLookup.Count() == N && C.At < N)
            FLookup.Replace(C.At, FoldedCaption(C.At));
        else if (C.Kind == TItemChange::Removed && FLookup.Count() == N + 1)
            FLookup.Remove(C.At);
        else
            Changed();
        return;
    }
    // Each change taken in turn; the captions of the items added or touched are read once all
    // are (the positions they were told at are those of then).
    for (const TItemChange& C : Changes) {
        switch (C.Kind) {
        case TItemChange::Added:
            if (C.At == FLookup.Count() && C.Other > std::max<Integer>(1024, C.At / 8)) {
                // Many added at the end at once: the rest may follow the sort in one pass.
                if (&C == &Changes.back() && C.At + C.Other == N) {
                    FLookup.Resolve([this](Integer I) { return std::string_view(FoldedCaption(I)); });
                    AddedFrom(C.At);
                    return;
                }
            }
            for (Integer I = 0; I < C.Other; ++I)
                FLookup.InsertPending(C.At + I);
            break;
        case TItemChange::Touched:
            FLookup.TouchPending(C.At);
            break;
        case TItemChange::Removed:
            FLookup.Remove(C.At);
            break;
        case TItemChange::Moved:
            FLookup.Move(C.At, C.Other);
            break;
        }
    }
    if (FLookup.Count() != N) {
        // The changes told do not add up to the items: sorted again at the next key.
        Changed();
        return;
    }
    FLookup.Resolve([this](Integer I) { return std::string_view(FoldedCaption(I)); });
}

void TSelectorSource::Changed()
{
    FLookup.Clear();
    FFolded = AnsiString();
    if (Count() == 0)
        FLookup.Build(0, {});
}

// ---- Changes told ----------------------------------------------------------------------------------

namespace {

std::unordered_map<const TCollection*, TItemsChangedFrom*>& ChangeLogs()
{
    static std::unordered_map<const TCollection*, TItemsChangedFrom*> Logs;
    return Logs;
}

} // namespace

void TCaptionedItem::SetCaption(const AnsiString& Value)
{
    if (FCaption != Value) {
        FCaption = Value;
        if (auto* Items = dynamic_cast<TNotingItems*>(Collection()))
            Items->FChangedFrom.Note(*Items, this);
        // The collection tells its change at once, or once at the end of an update.
        Changed(false);
    }
}

void TCaptionedItem::SetIndex(Integer Value)
{
    if (auto* Items = dynamic_cast<TNotingItems*>(Collection()))
        Items->FChangedFrom.NoteMove(*Items, this, Value);
    TCollectionItem::SetIndex(Value);
}

void TNotingItems::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    TCollection::Notify(Item, Action);
    FChangedFrom.Note(*this, Item);
}

TItemsChangedFrom::~TItemsChangedFrom()
{
    if (FItems) {
        auto It = ChangeLogs().find(FItems);
        if (It != ChangeLogs().end() && It->second == this)
            ChangeLogs().erase(It);
    }
}

TItemsChangedFrom* TItemsChangedFrom::Of(const TCollection* Items)
{
    auto It = ChangeLogs().find(Items);
    return It == ChangeLogs().end() ? nullptr : It->second;
}

void TItemsChangedFrom::Join(const TCollection& Items)
{
    if (FItems == &Items)
        return;
    FItems = &Items;
    ChangeLogs()[&Items] = this;
}

void TItemsChangedFrom::TooMany()
{
    FTooMany = true;
    FChanges.clear();
    FLastNoted = -1;
}

void TItemsChangedFrom::Push(const TItemChange& Change)
{
    if (FTooMany)
        return;
    if (FChanges.size() >= MostChanges) {
        TooMany();
        return;
    }
    FChanges.push_back(Change);
}

void TItemsChangedFrom::Settle(const TCollection& Items)
{
    // Every change but a removal is noted as it is made; a removal is noted before the item
    // leaves. The item noted last has left when another stands at its place now (the items before
    // it are as they were; one added since stands at the end).
    const Integer N = Items.Count();
    if (FLastNoted >= 0) {
        const bool Gone = FLastNoted >= N || Items.Items(FLastNoted)->ID() != FLastID;
        if (Gone && !FTooMany) {
            TItemChange* Back = FChanges.empty() ? nullptr : &FChanges.back();
            if (Back && Back->Kind == TItemChange::Added && Back->At + Back->Other - 1 == FLastNoted) {
                if (--Back->Other == 0)
                    FChanges.pop_back();
            } else if (Back && Back->Kind == TItemChange::Touched && Back->At == FLastNoted) {
                Back->Kind = TItemChange::Removed;
            } else {
                Push(TItemChange{TItemChange::Removed, FLastNoted, 0});
            }
        }
        if (Gone)
            --FCount;
        FLastNoted = -1;
    }
    if (N < FCount) {
        // A removal not noted: the count is taken as it is.
        TooMany();
        FCount = N;
    }
}

void TItemsChangedFrom::Noted(Integer At, const TCollectionItem* Item)
{
    FLastNoted = At;
    FLastID = Item->ID();
}

void TItemsChangedFrom::Note(const TCollection& Items, const TCollectionItem* Item)
{
    Join(Items);
    const Integer NotedLast = FLastNoted;
    Settle(Items);
    const Integer N = Items.Count();
    const Integer Last = N - 1;
    const bool IsLast = Last >= 0 && Items.Items(Last) == Item;
    FFrom = std::min(FFrom, IsLast ? Last : 0);
    if (N == FCount + 1 && IsLast) {
        // Added (always at the end).
        TItemChange* Back = FChanges.empty() ? nullptr : &FChanges.back();
        if (Back && Back->Kind == TItemChange::Added && Back->At + Back->Other == Last)
            ++Back->Other;
        else
            Push(TItemChange{TItemChange::Added, Last, 1});
        FCount = N;
        Noted(Last, Item);
        return;
    }
    if (N != FCount) {
        TooMany();
        FCount = N;
        return;
    }
    // Touched, or about to leave (told by the count at the next note).
    if (FTooMany)
        return;
    if (IsLast && !FChanges.empty() && FChanges.back().Kind == TItemChange::Added &&
        FChanges.back().At + FChanges.back().Other == N) {
        // One just added: its caption is read with the others added.
        Noted(Last, Item);
        return;
    }
    // The item noted last (one just inserted, given its caption) is found where it was noted.
    const bool AtNoted = NotedLast >= 0 && NotedLast < N && Items.Items(NotedLast) == Item;
    if (AtNoted && !FChanges.empty() && FChanges.back().Kind == TItemChange::Added &&
        NotedLast >= FChanges.back().At && NotedLast < FChanges.back().At + FChanges.back().Other) {
        Noted(NotedLast, Item);
        return; // one of the items just added: read with them
    }
    if (FChanges.size() >= MostChanges) {
        TooMany();
        return;
    }
    const Integer At = IsLast ? Last : AtNoted ? NotedLast : Item->Index();
    if (At < 0)
        return;
    Noted(At, Item);
    if (!FChanges.empty() && FChanges.back().Kind == TItemChange::Touched && FChanges.back().At == At)
        return;
    Push(TItemChange{TItemChange::Touched, At, 0});
}

void TItemsChangedFrom::NoteMove(const TCollection& Items, const TCollectionItem* Item, Integer To)
{
    Join(Items);
    Settle(Items);
    const Integer N = Items.Count();
    const Integer Last = N - 1;
    const bool IsLast = Last >= 0 && Items.Items(Last) == Item;
    if (!(To == Last && IsLast))
        FFrom = 0;
    if (FTooMany)
        return;
    if (FChanges.size() >= MostChanges) {
        TooMany();
        return;
    }
    const Integer From = IsLast ? Last : Item->Index();
    // A move the collection refuses (or to where the item is) changes nothing.
    if (From < 0 || From == To || To < 0 || To >= N)
        return;
    TItemChange* Back = FChanges.empty() ? nullptr : &FChanges.back();
    if (IsLast && Back && Back->Kind == TItemChange::Added && Back->At + Back->Other == N) {
        // The item just added moves into the list (an insertion): it is told as added where it
        // goes, and joins the items added just before it when it goes among them or beside them,
        // so that a run of insertions is told as one change whatever their count.
        Noted(To, Item);
        if (To >= Back->At)
            return; // among the items added with it: they are all read anyway
        if (--Back->Other == 0)
            FChanges.pop_back();
        Back = FChanges.empty() ? nullptr : &FChanges.back();
        if (Back && Back->Kind == TItemChange::Added && To >= Back->At && To <= Back->At + Back->Other)
            ++Back->Other;
        else
            Push(TItemChange{TItemChange::Added, To, 1});
        return;
    }
    Push(TItemChange{TItemChange::Moved, From, To});
}

Integer TItemsChangedFrom::Take()
{
    if (FItems) {
        Settle(*FItems);
        FCount = FItems->Count();
    }
    FTaken.swap(FChanges);
    FChanges.clear();
    FTakenTooMany = FTooMany;
    FTooMany = false;
    FLastNoted = -1;
    const Integer From = FFrom;
    FFrom = std::numeric_limits<Integer>::max();
    return From;
}

bool TItemsChangedFrom::TakeChanges(std::vector<TItemChange>& Changes)
{
    Changes.clear();
    if (FTakenTooMany)
        return false;
    // Copied, so that each list keeps its room.
    Changes.assign(FTaken.begin(), FTaken.end());
    FTaken.clear();
    FTakenTooMany = true;
    return true;
}

namespace {

// The selector's own items.
class TOwnSelectorItems final : public TSelectorSource {
public:
    explicit TOwnSelectorItems(TSelectorItems* Items) : FItems(Items) {}
    Integer Count() const override { return FItems->Count(); }
    const AnsiString& Caption(Integer Index) const override { return Item(Index)->Caption(); }
    const AnsiString& FoldedCaption(Integer Index) const override { return Item(Index)->FoldedCaption(); }
    Integer FirstWithFoldedPrefix(const AnsiString& S) override { return FItems->FirstWithFoldedPrefix(S); }
    TColor Color(Integer Index) const override { return Item(Index)->Color(); }
    Integer ImageIndex(Integer Index) const override { return Item(Index)->ImageIndex(); }
    TGraphic* Picture(Integer Index) const override
    {
        const TSelectorItem* I = Item(Index);
        return I->HasImage() ? I->Image()->Graphic() : nullptr;
    }
    TLazyPicture* LazyImage(Integer Index) const override { return Item(Index)->LazyImage().get(); }
    bool EnabledItem(Integer Index) const override { return Item(Index)->EnabledItem(); }
    AnsiString Hint(Integer Index) const override { return Item(Index)->Hint(); }

private:
    const TSelectorItem* Item(Integer Index) const { return FItems->Items(Index); }
    TSelectorItems* FItems;
};

} // namespace

void TSelectorItems::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    TCollection::Notify(Item, Action);
    // The search follows an item added (always at the end) and one removed (the last found at
    // once; a deletion is told again as the item leaves), and is ready again once the list is
    // empty.
    switch (Action) {
    case cnAdded:
        FLookup.Append(static_cast<TSelectorItem*>(Item)->FoldedCaption());
        break;
    case cnExtracting:
        if (Count() == 1) {
            FLookup.Build(0, {});
        } else if (FLookup.Built()) {
            const Integer At = IsLast(static_cast<TSelectorItem*>(Item)) ? Count() - 1 : Item->Index();
            if (At >= 0)
                FLookup.Remove(At);
        }
        break;
    case cnDeleting:
        break;
    }
}

Integer TSelectorItems::FirstWithFoldedPrefix(const AnsiString& S)
{
    if (S.empty())
        return -1;
    FPlacesFound = 0;
    if (!FLookup.Built())
        FLookup.Build(Count(), [this](Integer I) { return std::string_view(Items(I)->FoldedCaption()); });
    return FLookup.FirstWithPrefix(S);
}

// ---- Item appearance -----------------------------------------------------------------------------

TItemAppearance::TItemAppearance(TPersistent* AOwner) : FOwner(AOwner), FFont(std::make_unique<TFont>())
{
    FFont->SetName("Tahoma");
    SetColorStyle(scOffice2007);
    ColorHotText = 0;
    ColorSelectedText = 0;
}

TItemAppearance::~TItemAppearance() = default;

void TItemAppearance::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TItemAppearance::SetColorStyle(TSelectionColorStyle Value)
{
    if (FColorStyle == Value)
        return;
    FColorStyle = Value;
    struct Preset {
        TColor Hot, HotTo, MirrorHot, MirrorHotTo, Top, Bottom, Border, Edge, Sel, SelTo, MirrorSel,
            MirrorSelTo;
    };
    static const Preset Presets[3] = {
        {0xD7FFFD, 0x58D4FC, 0x58D4FC, 0xB3F1FC, 0xF4FEFF, 0xCAF8FF, 0x8DD7D3, 0xC3D9DF, 0xA6FFFB, 0x04B9F4,
         0x15C1FB, 0x68E3F9},
        {0xFDF8F1, 0xFCEFD5, clNone, clNone, 0xFDFBF6, 0xFDF5E7, 0xFDDE99, 0xFCEDCB, 0xFAEEDE, 0xFAE3B4,
         clNone, clNone},
        {0xFCEBDC, 0xFCDBC1, clNone, clNone, 0xFDF4EB, 0xFDEADB, 0xCEA27D, 0xE0C5AE, 0xF9D8B9, 0xFBCAA2,
         clNone, clNone},
    };
    if (Value == scCustom)
        return;
    const Preset& P = Presets[Value - scOffice2007];
    ColorHot = P.Hot, ColorHotTo = P.HotTo, ColorMirrorHot = P.MirrorHot, ColorMirrorHotTo = P.MirrorHotTo;
    BorderColorTop = P.Top, BorderColorBottom = P.Bottom, BorderColor = P.Border, EdgeColor = P.Edge;
    ColorSelected = P.Sel, ColorSelectedTo = P.SelTo, ColorMirrorSelected = P.MirrorSel;
    ColorMirrorSelectedTo = P.MirrorSelTo;
}

void TItemAppearance::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TItemAppearance*>(Source);
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    ColorHot = S->ColorHot, ColorHotTo = S->ColorHotTo, ColorMirrorHot = S->ColorMirrorHot;
    ColorMirrorHotTo = S->ColorMirrorHotTo, BorderColorTop = S->BorderColorTop;
    BorderColorBottom = S->BorderColorBottom, BorderColor = S->BorderColor, EdgeColor = S->EdgeColor;
    ColorSelected = S->ColorSelected, ColorSelectedTo = S->ColorSelectedTo;
    ColorMirrorSelected = S->ColorMirrorSelected, ColorMirrorSelectedTo = S->ColorMirrorSelectedTo;
    FFont->Assign(S->Font());
    SetColorStyle(S->ColorStyle());
    ColorSelectedText = S->ColorSelectedText;
}

// ---- Panel -----------------------------------------------------------------------------------------

TCustomItemSelector::TCustomItemSelector(TComponent* AOwner) : TCustomControl(AOwner)
{
    FOwnerSelector = dynamic_cast<TVadCustomItemSelector*>(AOwner);
    if (!FOwnerSelector)
        throw Exception("Invalid parent");
    SetParentColor(true);
}

TSelectorSource* TCustomItemSelector::Source() const
{
    return FOwnerSelector->Source();
}

Integer TCustomItemSelector::Count() const
{
    return Source()->Count();
}

Integer TCustomItemSelector::GetColumns() const
{
    return FOwnerSelector->Columns();
}
TSelectorItems* TCustomItemSelector::GetItems() const
{
    return FOwnerSelector->Items();
}
TSelectorType TCustomItemSelector::GetSelectorType() const
{
    return FOwnerSelector->SelectorType();
}
TItemLayout TCustomItemSelector::GetItemLayout() const
{
    return FOwnerSelector->ItemLayout();
}
TCustomImageList* TCustomItemSelector::GetImages() const
{
    return FOwnerSelector->Images();
}
TSelectionColorStyle TCustomItemSelector::GetItemColorStyle() const
{
    return FOwnerSelector->ItemAppearance()->ColorStyle();
}
TColor TCustomItemSelector::GetItemColorHot() const
{
    return FOwnerSelector->ItemAppearance()->ColorHot;
}
TColor TCustomItemSelector::GetItemColorHotTo() const
{
    return FOwnerSelector->ItemAppearance()->ColorHotTo;
}
TColor TCustomItemSelector::GetItemColorSelected() const
{
    return FOwnerSelector->ItemAppearance()->ColorSelected;
}
TColor TCustomItemSelector::GetItemColorSelectedTo() const
{
    return FOwnerSelector->ItemAppearance()->ColorSelectedTo;
}
Integer TCustomItemSelector::GetColorBoxHeight() const
{
    return FOwnerSelector->ColorBoxHeight();
}
Integer TCustomItemSelector::GetColorBoxWidth() const
{
    return FOwnerSelector->ColorBoxWidth();
}

bool TCustomItemSelector::Selectable(Integer Index)
{
    return Index < 0 || Index >= Count() || Source()->EnabledItem(Index);
}

void TCustomItemSelector::SetItemOffSetX(Integer Value)
{
    if (FItemOffSetX != Value) {
        FItemOffSetX = Value;
        UpdateRectAndSize();
    }
}

void TCustomItemSelector::SetItemOffSetY(Integer Value)
{
    if (FItemOffSetY != Value) {
        FItemOffSetY = Value;
        UpdateRectAndSize();
    }
}

void TCustomItemSelector::SetCaptionGap(Integer Value)
{
    if (FCaptionGap != Value) {
        FCaptionGap = Value;
        UpdateRectAndSize();
    }
}

TRect TCustomItemSelector::GetInnerRect()
{
    const TRect R = ClientRect();
    return TRect{R.Left + FMarginX, R.Top + FMarginY, R.Right - FMarginX, R.Bottom - FMarginY};
}

TSize TCustomItemSelector::GetItemSize()
{
    TSize Size{0, 0};
    if (FOwnerSelector->OnItemSize) {
        FOwnerSelector->OnItemSize(this, Size);
        return Size;
    }
    Canvas()->Font()->Assign(FOwnerSelector->ItemAppearance()->Font());
    // Each caption is measured once: again only when the font or the images change.
    const AnsiString Key = MeasureKey();
    if (Key != FMeasureKey) {
        FMeasureKey = Key;
        FCaptionSizes.clear();
        FSampled = false;
    }
    if (!FSampled)
        MeasureSample();
    else if (!FMeasuredAll)
        MeasureAroundSelection(); // the selection may have moved since
    FSizedByItems = true;
    return MeasuredCell();
}

void TCustomItemSelector::MeasureSample()
{
    FSampled = true;
    FMostBox = TSize{0, 0};
    FMostText = TSize{0, 0};
    const Integer N = Count();
    FMeasuredAll = N <= WholeMeasureLimit;
    if (FMeasuredAll) {
        for (Integer I = 0; I < N; ++I)
            MeasureItem(I);
        return;
    }
    // Of a long list a sample, so that an opening costs the same whatever its length; the rows
    // painted later are measured as they show (FitRows).
    for (Integer I = 0; I < SampleEnds; ++I) {
        MeasureItem(I);
        MeasureItem(N - 1 - I);
    }
    for (Integer I = 1; I <= SampleSpread; ++I)
        MeasureItem(Integer(Int64(N) * I / (SampleSpread + 1)));
    MeasureAroundSelection();
}

void TCustomItemSelector::MeasureAroundSelection()
{
    // The rows an opening shows with the selection scrolled into view.
    const Integer N = Count();
    if (FItemIndex >= 0 && FItemIndex < N)
        for (Integer I = std::max(0, FItemIndex - SampleAround),
                     Last = std::min(N - 1, FItemIndex + SampleAround);
             I <= Last; ++I)
            MeasureItem(I);
}

bool TCustomItemSelector::MeasureItem(Integer Index)
{
    TSelectorSource* S = Source();
    TSize Box{0, 0};
    if (TLazyPicture* Lazy = S->LazyImage(Index))
        Box = TSize{Lazy->Width(), Lazy->Height()};
    else if (TGraphic* Picture = S->Picture(Index))
        Box = TSize{Picture->Width(), Picture->Height()};
    else if (TCustomImageList* Images = FOwnerSelector->Images(); Images && S->ImageIndex(Index) >= 0)
        Box = TSize{Images->Width(), Images->Height()};
    const TSize Text = CaptionSize(S->Caption(Index));
    const TSize Old[2] = {FMostBox, FMostText};
    FMostBox = TSize{std::max(FMostBox.cx, Box.cx), std::max(FMostBox.cy, Box.cy)};
    FMostText = TSize{std::max(FMostText.cx, Text.cx), std::max(FMostText.cy, Text.cy)};
    return FMostBox != Old[0] || FMostText != Old[1];
}

TSize TCustomItemSelector::CaptionSize(const AnsiString& Caption)
{
    if (const auto Kept = FCaptionSizes.find(Caption); Kept != FCaptionSizes.end())
        return Kept->second;
    if (FCaptionSizes.size() >= CaptionSizesKept)
        FCaptionSizes.clear();
    TSize Size{0, 0};
    MeasureCaption(Caption, Size);
    ++FCaptionsMeasured;
    FCaptionSizes.emplace(Caption, Size);
    return Size;
}

namespace {

// Padding or a gap as far as a drawing goes either way, so that the sums of a cell stay in range
// whatever was set.
Integer DrawnSpacing(Integer Value)
{
    return std::clamp(Value, -DadOrorUdur::kMaxDrawnExtent, DadOrorUdur::kMaxDrawnExtent);
}

} // namespace

TSize TCustomItemSelector::MeasuredCell()
{
    const Integer OffX = DrawnSpacing(FItemOffSetX), OffY = DrawnSpacing(FItemOffSetY);
    const Integer Gap = DrawnSpacing(FCaptionGap);
    Integer BW = FMostBox.cx, BH = FMostBox.cy;
    // A colour box is drawn no larger than a drawing goes, so that the cell's sums stay in range.
    if (FOwnerSelector->SelectorType() == stColor) {
        BW = DadOrorUdur::DrawnExtent(FOwnerSelector->ColorBoxWidth());
        BH = DadOrorUdur::DrawnExtent(FOwnerSelector->ColorBoxHeight());
    }
    Integer TW = FMostText.cx;
    const Integer TH = FMostText.cy;
    if (TW > 0)
        TW += 4;
    TSize Size{0, 0};
    const TItemLayout Layout = FOwnerSelector->ItemLayout();
    if (Layout == ilCaptionLeft || Layout == ilCaptionRight) {
        Size.cx = 2 * OffX + BW + (BW > 0 && TW > 0 ? Gap : 0) + TW;
        Size.cy = std::max(TH, BH) + 2 * OffY;
    } else {
        Size.cx = std::max(TW, BW) + 2 * OffX;
        Size.cy = 2 * OffY + BH + (BH > 0 && TH > 0 ? Gap : 0) + TH;
    }
    return Size;
}

void TCustomItemSelector::MeasureCaption(const AnsiString& Caption, TSize& Size)
{
    TSize Plain{0, 0};
    if (IsPlainCaption(Caption) && (Plain = Canvas()->TextExtent(Caption)).cx < 900)
        Size = Plain;
    else
        DadOrorUdur::DrawHTMLEX(Canvas(), Caption, TRect{0, 0, 1000, 500}, FOwnerSelector->Images(), false,
                                nullptr, Size);
}

bool TCustomItemSelector::IsPlainCaption(const AnsiString& S)
{
    if (S.empty() || S.front() == ' ' || S.back() == ' ')
        return false;
    return S.find_first_of("<>&\t\r\n") == AnsiString::npos;
}

AnsiString TCustomItemSelector::MeasureKey()
{
    TFont* F = Canvas()->Font();
    AnsiString Key = F->Name() + "/" + IntToStr(F->Height()) + "/";
    for (TFontStyle Style : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        Key += F->Style().Contains(Style) ? "1" : "0";
    TCustomImageList* Images = FOwnerSelector->Images();
    // The images' size, which mini-HTML pictures from the list take.
    if (Images)
        Key += "/" + IntToStr(Images->Width()) + "x" + IntToStr(Images->Height());
    return Key;
}

void TCustomItemSelector::UpdateRectAndSize()
{
    FCell = TSize{0, 0};
    FSizedByItems = false;
    if (Count() == 0) {
        FContent = TSize{100, 50};
        FOwnerSelector->UpdateScrollRange();
        Invalidate();
        return;
    }
    FItemHot = -1;
    LayOut(GetItemSize());
}

void TCustomItemSelector::LayOut(TSize Cell)
{
    const Integer N = Count();
    const TRect Inner = GetInnerRect();
    const Integer Columns = std::max(1, FOwnerSelector->Columns());
    // A cell is at most so large that a row and a column of them stay well within the integers
    // (whatever sizes, counts and Columns were asked for): larger shows nothing more.
    const Int64 Across = std::min<Int64>(Columns, N), Down = (Int64(N) + Columns - 1) / Columns;
    constexpr Int64 kMostContent = std::numeric_limits<Integer>::max() / 4;
    Cell.cx = Integer(std::min<Int64>(DadOrorUdur::DrawnExtent(Cell.cx), kMostContent / Across));
    Cell.cy = Integer(std::min<Int64>(DadOrorUdur::DrawnExtent(Cell.cy), kMostContent / Down));
    FCell = Cell;
    FOrigin = TPoint{Inner.Left, Inner.Top};
    FLaidColumns = Columns;
    // The cells lie in rows from the origin on (see CellRect): the content ends at the last row
    // and at the widest row's last cell, found without visiting the cells.
    const Integer LastRow = Integer((Int64(N) - 1) / Columns);
    const Integer WidestColumn = Integer(std::min<Int64>(Columns, N) - 1);
    FContent = TSize{Inner.Left + WidestColumn * Cell.cx + Cell.cx + Inner.Left,
                     Inner.Top + LastRow * Cell.cy + Cell.cy + Inner.Top};
    FOwnerSelector->UpdateScrollRange();
    Invalidate();
}

void TCustomItemSelector::FitRows(Integer First, Integer Last)
{
    if (!FSizedByItems || FMeasuredAll || First > Last || FOwnerSelector->OnItemSize)
        return;
    Canvas()->Font()->Assign(FOwnerSelector->ItemAppearance()->Font());
    if (MeasureKey() != FMeasureKey)
        return; // the next layout measures again
    bool Grew = false;
    for (Integer I = First; I <= Last; ++I)
        Grew = MeasureItem(I) || Grew;
    if (!Grew)
        return;
    const TSize Cell = MeasuredCell();
    if (Cell.cx <= FCell.cx && Cell.cy <= FCell.cy)
        return;
    // The row at the top stays at the top, and the selected one, when it showed, in view.
    const Integer TopRow = FCell.cy > 0 ? std::max(0, (ScrollOffset().Y - FOrigin.Y) / FCell.cy) : 0;
    LayOut(TSize{std::max(Cell.cx, FCell.cx), std::max(Cell.cy, FCell.cy)});
    FOwnerSelector->VertScrollBar()->SetPosition(
        Integer(std::min<Int64>(Int64(TopRow) * FCell.cy, std::numeric_limits<Integer>::max())));
    if (FItemIndex >= First && FItemIndex <= Last)
        FOwnerSelector->ScrollItemInView(FItemIndex);
}

TPoint TCustomItemSelector::ScrollOffset() const
{
    return TPoint{FOwnerSelector->HorzScrollBar()->ScrollPos(), FOwnerSelector->VertScrollBar()->ScrollPos()};
}

TRect TCustomItemSelector::CellRect(Integer Index) const
{
    // Within the integers: the layout keeps a row and a column of cells well inside them.
    const Integer Column = Index % FLaidColumns, Row = Index / FLaidColumns;
    const Integer X = FOrigin.X + Column * FCell.cx, Y = FOrigin.Y + Row * FCell.cy;
    return TRect{X, Y, X + FCell.cx, Y + FCell.cy};
}

TRect TCustomItemSelector::GetItemRect(Integer Index)
{
    if (Index < 0 || Index >= Count())
        return TRect{-1, -1, -1, -1};
    const TRect R = CellRect(Index);
    const TPoint Off = ScrollOffset();
    return TRect{R.Left - Off.X, R.Top - Off.Y, R.Right - Off.X, R.Bottom - Off.Y};
}

Integer TCustomItemSelector::ItemAtPos(Integer X, Integer Y)
{
    // The cells lie in rows of equal cells from the origin on: the cell under the point is
    // found by its row and column.
    const TPoint Off = ScrollOffset();
    X += Off.X;
    Y += Off.Y;
    if (FCell.cx <= 0 || FCell.cy <= 0 || X < FOrigin.X || Y < FOrigin.Y)
        return -1;
    const Integer Column = (X - FOrigin.X) / FCell.cx;
    if (Column >= FLaidColumns)
        return -1;
    const Int64 Index = Int64((Y - FOrigin.Y) / FCell.cy) * FLaidColumns + Column;
    if (Index >= Count())
        return -1;
    const TRect R = CellRect(Integer(Index));
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom ? Integer(Index) : -1;
}

void TCustomItemSelector::VisibleRange(const TRect& Area, Integer& First, Integer& Last)
{
    First = 0;
    Last = -1;
    const Integer N = Count();
    if (N == 0 || FCell.cx <= 0 || FCell.cy <= 0 || Area.Bottom <= FOrigin.Y)
        return;
    const Integer TopRow = std::max(0, (Area.Top - FOrigin.Y) / FCell.cy);
    const Integer BottomRow = (Area.Bottom - 1 - FOrigin.Y) / FCell.cy;
    First = Integer(std::min<Int64>(Int64(TopRow) * FLaidColumns, N));
    Last = Integer(std::min<Int64>((Int64(BottomRow) + 1) * FLaidColumns, N) - 1);
}

void TCustomItemSelector::InvalidateItem(Integer Index)
{
    if (Index < 0 || Index >= Count() || !HandleAllocated())
        return;
    RECT R = GetItemRect(Index);
    InvalidateRect(Handle(), &R, TRUE);
}

void TCustomItemSelector::PaintItemNow(Integer Index)
{
    if (HandleAllocated() && Index >= 0)
        InvalidateItem(Index);
}

void TCustomItemSelector::SetItemIndex(Integer Index)
{
    if (!Selectable(Index))
        return;
    if (FItemIndex >= 0 && FItemIndex != Index) {
        const Integer Old = FItemIndex;
        FItemIndex = -1;
        InvalidateItem(Old);
    }
    FItemIndex = Index;
    if (Index >= 0) {
        PaintItemNow(Index);
        if (FOnSelectCell)
            FOnSelectCell(this);
    }
}

void TCustomItemSelector::SetItemHot(Integer Index)
{
    if (Index == FItemHot || !Selectable(Index))
        return;
    if (FItemHot >= 0) {
        const Integer Old = FItemHot;
        FItemHot = -1;
        InvalidateItem(Old);
    }
    FItemHot = Index;
    PaintItemNow(Index);
}

void TCustomItemSelector::SelectFirst()
{
    DadOrorUdur::MoveTo(DadOrorUdur::FirstIndex(Count()), [this](Integer I) { SetItemIndex(I); });
}

void TCustomItemSelector::SelectLast()
{
    DadOrorUdur::MoveTo(DadOrorUdur::LastIndex(Count()), [this](Integer I) { SetItemIndex(I); });
}

void TCustomItemSelector::SelectNext()
{
    DadOrorUdur::MoveTo(DadOrorUdur::NextIndex(Count(), FItemIndex), [this](Integer I) { SetItemIndex(I); });
}

void TCustomItemSelector::SelectPrevious()
{
    DadOrorUdur::MoveTo(DadOrorUdur::PreviousIndex(Count(), FItemIndex),
                        [this](Integer I) { SetItemIndex(I); });
}

void TCustomItemSelector::HotNext()
{
    DadOrorUdur::MoveTo(DadOrorUdur::NextIndex(Count(), FItemHot), [this](Integer I) { SetItemHot(I); });
}

void TCustomItemSelector::HotPrevious()
{
    DadOrorUdur::MoveTo(DadOrorUdur::PreviousIndex(Count(), FItemHot), [this](Integer I) { SetItemHot(I); });
}

bool TCustomItemSelector::LookupItem(const AnsiString& S)
{
    const Integer I = Source()->FirstWithFoldedPrefix(S);
    if (I < 0)
        return false;
    SetItemIndex(I);
    return true;
}

// ---- Painting ------------------------------------------------------------------------------------

void TCustomItemSelector::DrawItem(Integer Index, TCanvas* ACanvas)
{
    if (!ACanvas || Index < 0 || Index >= Count())
        return;
    TSelectorSource* Source = this->Source();
    const TRect R = GetItemRect(Index);
    TItemAppearance* A = FOwnerSelector->ItemAppearance();
    const bool Hot = Index == FItemHot, Selected = Index == FItemIndex;
    TColor C1 = 0, C2 = 0, M1 = 0, M2 = 0;
    if (Hot)
        C1 = A->ColorHot, C2 = A->ColorHotTo, M1 = A->ColorMirrorHot, M2 = A->ColorMirrorHotTo;
    if (Selected)
        C1 = A->ColorSelected, C2 = A->ColorSelectedTo, M1 = A->ColorMirrorSelected,
        M2 = A->ColorMirrorSelectedTo;
    if (Hot || Selected) {
        if (A->BorderColorTop == clNone)
            DadOrorUdur::DrawRectFill(ACanvas, R, C1, C2, A->BorderColor, 1, gdVertical);
        else
            DrawSelectionGradient(ACanvas, C1, C2, M1, M2, A->BorderColorTop, A->BorderColorBottom,
                                  A->BorderColor, A->EdgeColor, FOwnerSelector->Color(), R, gpFull);
    } else {
        ACanvas->Brush()->SetStyle(bsSolid);
        ACanvas->Brush()->SetColor(FOwnerSelector->Color());
        ACanvas->FillRect(R);
    }
    if (FOwnerSelector->OnDrawItem) {
        FOwnerSelector->OnDrawItem(this, ACanvas, R, Index);
        return;
    }
    TCustomImageList* Images = FOwnerSelector->Images();
    const bool Colour = FOwnerSelector->SelectorType() == stColor;
    TLazyPicture* Lazy = Colour ? nullptr : Source->LazyImage(Index);
    TGraphic* Graphic = Colour || Lazy ? nullptr : Source->Picture(Index);
    const bool Picture = Lazy || Graphic;
    const Integer ImageIndex = Colour || Picture || !Images ? -1 : Source->ImageIndex(Index);
    const bool ListImage = ImageIndex >= 0;
    Integer BW = 0, BH = 0;
    if (Colour)
        BW = DadOrorUdur::DrawnExtent(FOwnerSelector->ColorBoxWidth()),
        BH = DadOrorUdur::DrawnExtent(FOwnerSelector->ColorBoxHeight());
    else if (Lazy)
        BW = Lazy->Width(), BH = Lazy->Height();
    else if (Graphic)
        BW = Graphic->Width(), BH = Graphic->Height();
    else if (ListImage)
        BW = Images->Width(), BH = Images->Height();
    const bool HasBox = Colour || Picture || ListImage;
    const Integer OffX = DrawnSpacing(FItemOffSetX), OffY = DrawnSpacing(FItemOffSetY);
    const Integer Gap = DrawnSpacing(FCaptionGap);
    TRect K{R.Left + OffX, R.Top + OffY, R.Right - OffX, R.Bottom - OffY};
    TRect T = K;
    ACanvas->Font()->Assign(A->Font());
    if (Hot)
        ACanvas->Font()->SetColor(A->ColorHotText);
    if (Selected)
        ACanvas->Font()->SetColor(A->ColorSelectedText);
    auto Box = [&](Integer X, Integer Y) {
        if (Lazy) {
            Lazy->Draw(ACanvas, X, Y);
        } else if (Graphic) {
            ACanvas->Draw(X, Y, Graphic);
        } else if (ListImage) {
            Images->Draw(ACanvas, X, Y, ImageIndex, Source->EnabledItem(Index));
        } else if (Colour) {
            ACanvas->Pen()->SetColor(0x000000);
            ACanvas->Pen()->SetWidth(1);
            ACanvas->Brush()->SetStyle(bsSolid);
            ACanvas->Brush()->SetColor(Source->Color(Index));
            ACanvas->Rectangle(X, Y, X + BW, Y + BH);
        }
    };
    auto CentredY = [&] { return Colour ? K.Top : K.Top + (K.Height() - BH) / 2; };
    const AnsiString& Caption = Source->Caption(Index);
    auto Caption_ = [&](bool Centre) {
        TSize S;
        DadOrorUdur::DrawHTMLEX(ACanvas, Caption, T, Images, false, nullptr, S);
        if (Centre && T.Height() > S.cy)
            T.Top += (T.Height() - S.cy) / 2;
        ACanvas->Brush()->SetStyle(bsClear);
        DadOrorUdur::DrawHTMLEX(ACanvas, Caption, T, Images, true, nullptr, S);
        return S;
    };
    switch (FOwnerSelector->ItemLayout()) {
    case ilCaptionLeft:
        if (!Caption.empty()) {
            T.Right -= BW;
            const TSize S = Caption_(true);
            K.Left = T.Left + S.cx + Gap;
        }
        if (HasBox)
            Box(K.Left, CentredY());
        break;
    case ilCaptionRight:
        if (HasBox) {
            Box(K.Left, CentredY());
            T.Left = K.Left + BW + Gap;
        }
        if (!Caption.empty())
            Caption_(true);
        break;
    case ilCaptionTop:
        if (!Caption.empty()) {
            T.Bottom -= BH;
            const TSize S = Caption_(false);
            K.Top = T.Top + S.cy + Gap;
        } else {
            K.Top += (K.Height() - BH) / 2;
        }
        K.Left += (K.Width() - BW) / 2;
        if (HasBox)
            Box(K.Left, K.Top);
        break;
    case ilCaptionBottom:
        if (Caption.empty())
            K.Top += (K.Height() - BH) / 2;
        K.Left += (K.Width() - BW) / 2;
        if (HasBox) {
            Box(K.Left, K.Top);
            T.Top = K.Top + BH + Gap;
        }
        if (!Caption.empty())
            Caption_(false);
        break;
    }
}

void TCustomItemSelector::DrawItems(TCanvas* ACanvas)
{
    // Only the cells in the part being painted (the visible part of a long list).
    RECT Clip{};
    TRect Area = ClientRect();
    if (ACanvas && ACanvas->HandleAllocated() && GetClipBox(ACanvas->Handle(), &Clip) != ERROR &&
        Clip.Right > Clip.Left && Clip.Bottom > Clip.Top)
        Area = TRect{Clip.Left, Clip.Top, Clip.Right, Clip.Bottom};
    const TPoint Off = ScrollOffset();
    Area = TRect{Area.Left + Off.X, Area.Top + Off.Y, Area.Right + Off.X, Area.Bottom + Off.Y};
    Integer First = 0, Last = -1;
    VisibleRange(Area, First, Last);
    // A row larger than the cells (of a long list, not all measured) makes them grow first.
    const TSize Cell = FCell;
    FitRows(First, Last);
    if (FCell != Cell) {
        const TPoint Moved = ScrollOffset();
        Area = TRect{Area.Left - Off.X + Moved.X, Area.Top - Off.Y + Moved.Y, Area.Right - Off.X + Moved.X,
                     Area.Bottom - Off.Y + Moved.Y};
        VisibleRange(Area, First, Last);
    }
    for (Integer I = First; I <= Last; ++I)
        DrawItem(I, ACanvas);
}

void TCustomItemSelector::Paint()
{
    TCustomControl::Paint();
    DrawItems(Canvas());
}

void TCustomItemSelector::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    const Integer I = ItemAtPos(X, Y);
    if (I >= 0 && Source()->EnabledItem(I))
        SetItemIndex(I);
}

void TCustomItemSelector::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    const Integer I = ItemAtPos(X, Y);
    if (I < 0) {
        SetItemHot(-1);
        return;
    }
    if (I != FItemHot) {
        if (Source()->EnabledItem(I))
            SetItemHot(I);
        else
            SetItemHot(-1);
        SetHint(Source()->Hint(I));
        if (Application)
            Application->CancelHint();
    }
}

void TCustomItemSelector::WndProc(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    if (Message.Msg == CM_MOUSELEAVE)
        SetItemHot(-1);
}

// ---- Container -----------------------------------------------------------------------------------

TVadCustomItemSelector::TVadCustomItemSelector(TComponent* AOwner)
    : TScrollingWinControl(AOwner), FItems(std::make_unique<TSelectorItems>(this)),
      FItemAppearance(std::make_unique<TItemAppearance>(this))
{
    // The panel fills the client area and draws the part of the cells the scroll bars show: a
    // panel as large as a long list would pass the largest window there is.
    SetAutoScroll(false);
    SetColor(clWindow);
    FOwnSource = std::make_unique<TOwnSelectorItems>(FItems.get());
    FItems->OnChange = [this](TObject*) {
        if (!FSource)
            ItemsChanged();
    };
    FItemAppearance->OnChange = [](TObject*) {};
    CreateSelectorPanel();
}

TVadCustomItemSelector::~TVadCustomItemSelector()
{
    // The panel reads the items to its end: it goes while they are there.
    if (TCustomItemSelector* Panel = FPanel) {
        FPanel = nullptr;
        Panel->Free();
    }
    FSource = nullptr;
}

void TVadCustomItemSelector::CreateSelectorPanel()
{
    if (FPanel)
        return;
    FPanel = New<TCustomItemSelector>(this);
    FPanel->SetParent(this);
    FPanel->SetAlign(alClient);
    FPanel->FOnSelectCell = [this](TObject*) {
        if (OnItemSelect)
            OnItemSelect(this);
    };
    FPanel->UpdateRectAndSize();
}

void TVadCustomItemSelector::SetSource(TSelectorSource* Value)
{
    if (Value == FSource)
        return;
    // The source keeps what it made of its items: only their cells are laid out again.
    FSource = Value;
    ItemsLaidOut();
}

void TVadCustomItemSelector::ItemsChanged()
{
    Source()->Changed();
    ItemsLaidOut();
}

void TVadCustomItemSelector::ItemsLaidOut()
{
    if (FPanel) {
        FPanel->ItemsChanged();
        FPanel->UpdateRectAndSize();
    }
}

void TVadCustomItemSelector::UpdateScrollRange()
{
    if (!FPanel)
        return;
    const TSize Content = FPanel->ContentSize();
    HorzScrollBar()->SetRange(Content.cx);
    VertScrollBar()->SetRange(Content.cy);
    FPanel->Invalidate();
}

void TVadCustomItemSelector::UpdateSelectorPanel()
{
    if (FPanel)
        FPanel->UpdateRectAndSize();
}

void TVadCustomItemSelector::SetColumns(Integer Value)
{
    if (Value < 1 || Value == FColumns)
        return;
    FColumns = Value;
    UpdateSelectorPanel();
}

void TVadCustomItemSelector::SetSelectorType(TSelectorType Value)
{
    if (Value != FSelectorType) {
        FSelectorType = Value;
        UpdateSelectorPanel();
    }
}

void TVadCustomItemSelector::SetColorBoxHeight(Integer Value)
{
    if (Value != FColorBoxHeight) {
        FColorBoxHeight = Value;
        UpdateSelectorPanel();
    }
}

void TVadCustomItemSelector::SetColorBoxWidth(Integer Value)
{
    if (Value != FColorBoxWidth) {
        FColorBoxWidth = Value;
        UpdateSelectorPanel();
    }
}

void TVadCustomItemSelector::SetImages(TCustomImageList* Value)
{
    if (Value == FImages)
        return;
    FImages = Value;
    if (Value)
        Value->FreeNotification(this);
    UpdateSelectorPanel();
}

void TVadCustomItemSelector::Notification(TComponent* AComponent, TOperation Operation)
{
    TScrollingWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FImages && !ComponentState().Contains(csDestroying))
        FImages = nullptr;
    if (AComponent == FPanel)
        FPanel = nullptr;
}

void TVadCustomItemSelector::SetItemIndex(Integer Index)
{
    if (!FPanel)
        return;
    FPanel->SetItemIndex(Index);
    ScrollItemInView(FPanel->ItemIndex());
}

void TVadCustomItemSelector::SelectFirst()
{
    if (FPanel) {
        FPanel->SelectFirst();
        ScrollItemInView(ItemIndex());
    }
}

void TVadCustomItemSelector::SelectLast()
{
    if (FPanel) {
        FPanel->SelectLast();
        ScrollItemInView(ItemIndex());
    }
}

void TVadCustomItemSelector::SelectNext()
{
    if (FPanel) {
        FPanel->SelectNext();
        ScrollItemInView(ItemIndex());
    }
}

void TVadCustomItemSelector::SelectPrevious()
{
    if (FPanel) {
        FPanel->SelectPrevious();
        ScrollItemInView(ItemIndex());
    }
}

void TVadCustomItemSelector::HotNext()
{
    if (FPanel) {
        FPanel->HotNext();
        ScrollItemInView(GetItemHot());
    }
}

void TVadCustomItemSelector::HotPrevious()
{
    if (FPanel) {
        FPanel->HotPrevious();
        ScrollItemInView(GetItemHot());
    }
}

void TVadCustomItemSelector::ScrollItemInView(Integer Index)
{
    if (!FPanel || Index < 0 || Index >= ItemCount() || !VertScrollBar()->IsScrollBarVisible())
        return;
    TRect R = FPanel->GetItemRect(Index);
    const Integer Margin = VertScrollBar()->Margin();
    R.Top -= Margin;
    R.Bottom += Margin;
    // To the container's client coordinates.
    R = TRect{R.Left + FPanel->Left(), R.Top + FPanel->Top(), R.Right + FPanel->Left(),
              R.Bottom + FPanel->Top()};
    const Integer Client = ClientHeight();
    const Integer Was = VertScrollBar()->Position();
    if (R.Top < 0) {
        VertScrollBar()->SetPosition(Was + R.Top);
    } else if (R.Bottom > Client) {
        if (R.Height() > Client)
            R.Bottom = R.Top + Client;
        VertScrollBar()->SetPosition(Was + R.Bottom - Client);
    }
    // The panel draws the cells from the scroll position on: scrolled, it is drawn again (the
    // container's own repainting leaves its child alone).
    if (VertScrollBar()->Position() != Was)
        FPanel->Invalidate();
}

Integer TVadCustomItemSelector::GetVisibleItemCount()
{
    if (!FPanel || ItemCount() == 0)
        return 0;
    const Integer CellHeight = FPanel->CellSize().cy;
    // A cell size of nothing (an OnItemSize handler's) shows nothing rather than dividing by zero.
    if (CellHeight <= 0)
        return 0;
    const Integer H = Height() - (HorzScrollBar()->IsScrollBarVisible() ? 20 : 0);
    // No more than there are: a huge Columns must not leave the integers.
    return Integer(std::min<Int64>(Int64(H / CellHeight) * FColumns, ItemCount()));
}

void TVadCustomItemSelector::GetItemPanelSize(TSize& Size)
{
    Size = FPanel ? FPanel->ContentSize() : TSize{100, 50};
}

void TVadCustomItemSelector::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_GETDLGCODE) {
        Message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return;
    }
    // Dragging the thumb: the position of the drag in full (the message's 16 bits do not hold
    // the positions of a long list).
    if ((Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) && Message.LParam == 0 &&
        (LOWORD(Message.WParam) == SB_THUMBTRACK || LOWORD(Message.WParam) == SB_THUMBPOSITION)) {
        SCROLLINFO Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = SIF_TRACKPOS;
        const bool Vertical = Message.Msg == WM_VSCROLL;
        if (HandleAllocated() && GetScrollInfo(Handle(), Vertical ? SB_VERT : SB_HORZ, &Info)) {
            (Vertical ? VertScrollBar() : HorzScrollBar())->SetPosition(Info.nTrackPos);
            FPanel->Invalidate();
            return;
        }
    }
    TScrollingWinControl::WndProc(Message);
    if ((Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) && FPanel)
        FPanel->Invalidate();
}
