/*
 * Keeps an ordered list of items owned by a collection. Items join and leave through
 * SetCollection, which calls the collection's InsertItem and RemoveItem. Those two keep FItems,
 * the item's FCollection and its ID in step. Each then calls the Notify hook and then Changed,
 * which calls the Update hook only while no BeginUpdate is open. Delete, Clear and the destructor
 * empty the list by freeing items, and rely on each item leaving the list as it goes. Assign
 * rebuilds the list by adding one item per source item and copying into it.
 */
#include "platform/rtl/Collections.h"

#include "platform/rtl/Guards.h"
#include "platform/rtl/Lists.h"

#include <algorithm>
#include <iterator>

// ---- TCollectionItem ----------------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) : FPendingCollection(Collection) {}

TCollectionItem::~TCollectionItem()
{
    // Deleted without Free (or while its collection is going away): still leave the list.
    if (FCollection != nullptr)
        FCollection->RemoveItem(this);
}

// Joining waits until here, as leaving happens in BeforeDestruction, so InsertItem's Notify and
// Update see a finished item. The pending pointer is cleared first so it does not outlive this
// call.
void TCollectionItem::AfterConstruction()
{
    TPersistent::AfterConstruction();
    TCollection* Collection = FPendingCollection;
    FPendingCollection = nullptr;
    SetCollection(Collection);
}

void TCollectionItem::BeforeDestruction()
{
    // Leave the collection while the item is still whole, so the collection's notification sees
    // the item's own class.
    SetCollection(nullptr);
    TPersistent::BeforeDestruction();
}

void TCollectionItem::SetCollection(TCollection* Value)
{
    // Moving to another collection leaves the old one before joining the new, so the item is in at
    // most one list. InsertItem and RemoveItem, not this method, set FCollection.
    if (FCollection == Value)
        return;
    if (FCollection != nullptr)
        FCollection->RemoveItem(this);
    if (Value != nullptr)
        Value->InsertItem(this);
}

Integer TCollectionItem::Index() const
{
    if (FCollection == nullptr)
        return -1;
    auto& Items = FCollection->FItems;
    // This is a linear search, so Index costs O(n). -1 also covers an item whose FCollection is
    // set but which is not in the list.
    auto It = std::find(Items.begin(), Items.end(), this);
    return It == Items.end() ? -1 : static_cast<Integer>(It - Items.begin());
}

void TCollectionItem::SetIndex(Integer Value)
{
    const Integer CurIndex = Index();
    if (CurIndex < 0 || CurIndex == Value)
        return;
    auto& Items = FCollection->FItems;
    if (Value < 0 || Value >= static_cast<Integer>(Items.size()))
        TList::Error("List index out of bounds (%d)", Value);
    // The item is erased before it is inserted. Value is checked against the old size, so it is at
    // most the reduced size. Moving index 0 to index 2 of three items lands at the end.
    Items.erase(Items.begin() + CurIndex);
    Items.insert(Items.begin() + Value, this);
    // Passing true reports the whole collection, since a move shifts the indexes of other items.
    Changed(true);
}

void TCollectionItem::SetDisplayName(const AnsiString&)
{
    Changed(false);
}

AnsiString TCollectionItem::GetDisplayName() const
{
    return ClassName();
}

TPersistent* TCollectionItem::GetOwner()
{
    return FCollection;
}

AnsiString TCollectionItem::GetNamePath()
{
    if (FCollection == nullptr)
        return ClassName();
    // This gives the collection's path with the index appended, for example a path ending in "[2]"
    // for the third item.
    return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Changed(bool AllItems)
{
    // While an update is open, nothing is reported here. The closing EndUpdate reports it later,
    // as a whole-collection Update.
    if (FCollection != nullptr && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

// ---- TCollection --------------------------------------------------------------------------------

TCollection::TCollection(TCollectionItemClass ItemClass) : FItemClass(std::move(ItemClass)) {}

TCollection::~TCollection()
{
    // No Update while the collection is going away.
    FUpdateCount = 1;
    // The loop ends only because each Free takes the last item out of FItems. Freeing from the
    // back keeps RemoveItem's reverse search at one step.
    while (!FItems.empty())
        FItems.back()->Free();
}

TCollectionItem* TCollection::Add()
{
    if (!FItemClass)
        throw EListError("Collection has no item class");
    TCollectionItem* Item = FItemClass(this);
    // A factory that made an item without joining this collection would leak it otherwise.
    if (Item != nullptr && Item->FCollection != this)
        Item->SetCollection(this);
    return Item;
}

TCollectionItem* TCollection::Insert(Integer Index)
{
    if (Index < 0 || Index > Count())
        TList::Error("List index out of bounds (%d)", Index);
    TCollectionItem* Item = Add();
    // Add appends the item at the end and SetIndex then moves it. With Index equal to the old
    // Count(), the item is already in place and SetIndex returns early.
    Item->SetIndex(Index);
    return Item;
}

void TCollection::Delete(Integer Index)
{
    TCollectionItem* Item = Items(Index);
    // cnDeleting is sent while the item is still in the list. RemoveItem later sends cnExtracting
    // for the same item.
    Notify(Item, cnDeleting);
    Item->Free();
}

void TCollection::Clear()
{
    if (FItems.empty())
        return;
    TUpdateBracket Bracket(this);
    while (!FItems.empty())
        FItems.back()->Free();
}

void TCollection::BeginUpdate()
{
    ++FUpdateCount;
}

void TCollection::EndUpdate()
{
    // An unmatched EndUpdate does not take the count below zero. Changed runs on every call but
    // reaches Update only once the count is back to zero.
    if (FUpdateCount > 0)
        --FUpdateCount;
    Changed();
}

TCollectionItem* TCollection::Items(Integer Index) const
{
    if (Index < 0 || Index >= Count())
        TList::Error("List index out of bounds (%d)", Index);
    return FItems[static_cast<std::size_t>(Index)];
}

void TCollection::SetItems(Integer Index, TCollectionItem* Value)
{
    // The data is copied into the existing item. Value itself is not stored in the list.
    Items(Index)->Assign(Value);
}

TCollectionItem* TCollection::FindItemID(Integer ID) const
{
    for (TCollectionItem* Item : FItems)
        if (Item->FID == ID)
            return Item;
    return nullptr;
}

void TCollection::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TCollection*>(Source);
    if (Other == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    // Assigning a collection to itself would have Clear empty the source before anything is
    // copied.
    if (Other == this)
        return;
    TUpdateBracket Bracket(this);
    Clear();
    for (Integer I = 0; I < Other->Count(); ++I)
        Add()->Assign(Other->Items(I));
}

AnsiString TCollection::GetNamePath()
{
    TPersistent* Owner = GetOwner();
    if (Owner == nullptr)
        return ClassName();
    const AnsiString OwnerPath = Owner->GetNamePath();
    // An owner with an empty path gives the class name alone, with no leading dot.
    return OwnerPath.empty() ? ClassName() : OwnerPath + "." + ClassName();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item)
{
    FItems.push_back(Item);
    Item->FCollection = this;
    // FNextID only grows in the shown code, so an ID is not handed out again after its item
    // leaves.
    Item->FID = FNextID++;
    Notify(Item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item)
{
    Notify(Item, cnExtracting);
    // Searched from the end: clearing and destroying free the items last first, each then found
    // at once (a search from the front made emptying a long collection quadratic).
    auto It = std::find(FItems.rbegin(), FItems.rend(), Item);
    if (It != FItems.rend())
        FItems.erase(std::next(It).base());
    // FCollection is cleared after the erase, so the item's destructor check sees nullptr and does
    // not remove the item a second time.
    Item->FCollection = nullptr;
    Changed();
}
