#include "dropdowns/VarAzadeViveriVuveDove.h"

#include "dropdowns/DropDownCompletion.h"
#include "dropdowns/LazyPicture.h"
#include "dropdowns/ListNavigation.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// A picture file larger than this is not loaded into the picker: reading and decoding it would
// hold the person up for nothing a list of images can show.
constexpr Int64 MaxImageFileBytes = Int64(32) << 20;

bool HasPictureGraphic(TPicture* P)
{
    return P && P->Graphic() && !P->Graphic()->Empty();
}

// The picture of a folder entry, or nullptr. An entry of size 0 is a special file (a pipe, a
// device) as often as an empty one: opening a pipe would wait for a writer.
std::unique_ptr<TPicture> LoadFolderPicture(const AnsiString& Path, Int64 Size)
{
    if (Size <= 0 || Size > MaxImageFileBytes)
        return nullptr;
    auto Picture = std::make_unique<TPicture>();
    try {
        Picture->LoadFromFile(Path);
    } catch (...) {
        // Boundary: a file the picker cannot show is left out of the list, whatever the reason
        // (unreadable, damaged, or of a kind no picture class reads).
        return nullptr;
    }
    if (!HasPictureGraphic(Picture.get()))
        return nullptr;
    return Picture;
}

} // namespace

// The items as the selector in the popup shows them, read in place: a picture file not decoded
// yet shows through the file (the selector decodes it when it draws the cell).
class TVarAzadeViveriVuveDove::TItemsSource final : public TSelectorSource {
public:
    explicit TItemsSource(const TImageItems* Items) : FItems(Items) {}
    Integer Count() const override { return FItems->Count(); }
    const AnsiString& Caption(Integer Index) const override { return FItems->Items(Index)->Caption(); }
    Integer ImageIndex(Integer Index) const override { return FItems->Items(Index)->ImageIndex(); }
    TGraphic* Picture(Integer Index) const override
    {
        TPicture* Own = FItems->Items(Index)->FImage.get();
        return HasPictureGraphic(Own) ? Own->Graphic() : nullptr;
    }
    TLazyPicture* LazyImage(Integer Index) const override
    {
        const TImageItem* Item = FItems->Items(Index);
        return HasPictureGraphic(Item->FImage.get()) ? nullptr : Item->FLazyImage.get();
    }
    AnsiString Hint(Integer Index) const override { return FItems->Items(Index)->Hint(); }

protected:
    const TCollection* ItemsCollection() const override { return FItems; }

private:
    const TImageItems* FItems;
};

// ---- Folders -----------------------------------------------------------------------------------------

// A file the reader found, as the main thread appends it: a picture file read as far as its size,
// or (a kind of picture only the picture classes read) the path the main thread loads it from.
struct TVarAzadeViveriVuveDove::TFolderEntry {
    AnsiString Name;
    std::shared_ptr<TLazyPicture> Lazy;
    AnsiString Path;
    Int64 Size = 0;
};

// What the picker and its reader share. The reader takes the folders asked for in turn; it hands
// the main thread at most MostInFlight batches at a time, so that the main thread never has a
// long run of them to append before it answers a key.
struct TVarAzadeViveriVuveDove::TFolderFeed {
    struct TJob {
        AnsiString Mask;
        bool AddCaption = false;
    };
    static constexpr int MostInFlight = 2;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<TJob> Jobs;
    int InFlight = 0;
    bool Stop = false;
    // Main thread only: the picker, nullptr once it is gone.
    TVarAzadeViveriVuveDove* Picker = nullptr;
};

class TVarAzadeViveriVuveDove::TFolderReader final : public TThread {
public:
    explicit TFolderReader(std::shared_ptr<TFolderFeed> Feed) : TThread(false), FFeed(std::move(Feed)) {}

    void Stop()
    {
        {
            std::lock_guard Lock(FFeed->Mutex);
            FFeed->Stop = true;
        }
        FFeed->Changed.notify_all();
        Terminate();
    }

protected:
    void Execute() override
    {
        for (;;) {
            TFolderFeed::TJob Job;
            {
                std::unique_lock Lock(FFeed->Mutex);
                FFeed->Changed.wait(Lock, [this] { return FFeed->Stop || !FFeed->Jobs.empty(); });
                if (FFeed->Stop)
                    return;
                Job = std::move(FFeed->Jobs.front());
                FFeed->Jobs.pop_front();
            }
            ReadFolder(Job);
        }
    }

private:
    // A first batch small, so that the first items show at once; the rest larger, so that the
    // main thread appends many at a time.
    static constexpr std::size_t FirstBatch = 64;
    static constexpr std::size_t Batch = 512;

    void ReadFolder(const TFolderFeed::TJob& Job)
    {
        const AnsiString Folder = ExtractFilePath(Job.Mask);
        std::vector<TFolderEntry> Entries;
        std::size_t Limit = FirstBatch;
        TSearchRec Found;
        const TScopeExit CloseSearch([&Found] { FindClose(Found); });
        if (FindFirst(Job.Mask, faAnyFile, Found) == 0) {
            do {
                if (Terminated())
                    return;
                if (Found.Name == "." || Found.Name == ".." || (Found.Attr & faDirectory))
                    continue;
                // An entry of size 0 is a special file (a pipe, a device) as often as an empty
                // one: opening a pipe would wait for a writer.
                if (Found.Size <= 0 || Found.Size > MaxImageFileBytes)
                    continue;
                TFolderEntry Entry;
                Entry.Name = Found.Name;
                try {
                    if (TLazyPicture::Reads(ExtractFileExt(Found.Name))) {
                        Entry.Lazy = TLazyPicture::FromFile(Folder + Found.Name);
                        if (!Entry.Lazy)
                            continue;
                    } else {
                        Entry.Path = Folder + Found.Name;
                        Entry.Size = Found.Size;
                    }
                    Entries.push_back(std::move(Entry));
                } catch (...) {
                    // Boundary: a file that cannot be read (out of memory for it) is left out.
                    continue;
                }
                if (Entries.size() >= Limit) {
                    if (!Hand(Entries, Job.AddCaption, false))
                        return;
                    Entries.clear();
                    Limit = Batch;
                }
            } while (FindNext(Found) == 0);
        }
        Hand(Entries, Job.AddCaption, true);
    }

    // Hands a batch to the main thread once it has room for it; false when the picker stops.
    bool Hand(std::vector<TFolderEntry>& Entries, bool AddCaption, bool Last)
    {
        {
            std::unique_lock Lock(FFeed->Mutex);
            FFeed->Changed.wait(
                Lock, [this] { return FFeed->Stop || FFeed->InFlight < TFolderFeed::MostInFlight; });
            if (FFeed->Stop)
                return false;
            ++FFeed->InFlight;
        }
        auto Items = std::make_shared<std::vector<TFolderEntry>>(std::move(Entries));
        Queue([Feed = FFeed, Items, AddCaption, Last] {
            {
                std::lock_guard Lock(Feed->Mutex);
                --Feed->InFlight;
            }
            Feed->Changed.notify_all();
            if (Feed->Picker)
                Feed->Picker->TakeFolderEntries(*Items, AddCaption, Last);
        });
        return true;
    }

    std::shared_ptr<TFolderFeed> FFeed;
};

// ---- Items -------------------------------------------------------------------------------------------

TImageItem::TImageItem(TCollection* Collection)
    : TCaptionedItem(Collection), FImage(std::make_unique<TPicture>())
{
    // A picture given to the item replaces the file it showed; the picker's popup shows it.
    FImage->OnChange = [this](TObject*) {
        if (!FMaterializing) {
            FLazyImage.reset();
            Changed(false);
        }
    };
}

TPicture* TImageItem::Image() const
{
    if (FLazyImage && !HasPictureGraphic(FImage.get())) {
        auto* Self = const_cast<TImageItem*>(this);
        Self->FMaterializing = true;
        if (TBitmap* Pixels = FLazyImage->Bitmap())
            FImage->Bitmap()->Assign(Pixels);
        Self->FMaterializing = false;
    }
    return FImage.get();
}

void TImageItem::SetLazyImage(std::shared_ptr<TLazyPicture> Value)
{
    FMaterializing = true;
    FImage->SetGraphic(nullptr);
    FMaterializing = false;
    FLazyImage = std::move(Value);
    Changed(false);
}

TImageItem::~TImageItem() = default;

void TImageItem::SetImageIndex(Integer Value)
{
    if (FImageIndex != Value) {
        FImageIndex = Value;
        Changed(false);
    }
}

void TImageItem::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TImageItem*>(Source);
    if (!S) {
        TCollectionItem::Assign(Source);
        return;
    }
    SetCaption(S->Caption());
    SetImageIndex(S->ImageIndex());
    // A file not decoded yet is shared rather than decoded to be copied.
    if (S->FLazyImage && !HasPictureGraphic(S->FImage.get()))
        SetLazyImage(S->FLazyImage);
    else
        FImage->Assign(S->Image());
    FHint = S->Hint();
}

// ---- Picker ------------------------------------------------------------------------------------------

TVarAzadeViveriVuveDove::TVarAzadeViveriVuveDove(TComponent* AOwner)
    : TDizEveverAvivIzar(AOwner), FItems(std::make_unique<TImageItems>(this)),
      FItemsSource(std::make_unique<TItemsSource>(FItems.get())),
      FItemAppearance(std::make_unique<TItemAppearance>(this))
{
}

TVarAzadeViveriVuveDove::~TVarAzadeViveriVuveDove()
{
    if (FFolderFeed) {
        // The batches handed to the main thread and not appended yet are dropped.
        FFolderFeed->Picker = nullptr;
        FFolderReader->Stop();
        FFolderReader->WaitFor();
        FFolderReader->Free();
        FFolderReader = nullptr;
    }
    if (FKeyTimer) {
        FKeyTimer->SetEnabled(false);
        FKeyTimer->OnTimer = nullptr;
    }
    FItems->OnChange = nullptr;
    if (FItemList) {
        FItemList->OnItemSelect = nullptr;
        FItemList->OnDrawItem = nullptr;
        FItemList->SetSource(nullptr);
    }
}

void TVarAzadeViveriVuveDove::AfterConstruction()
{
    TDizEveverAvivIzar::AfterConstruction();
    FItems->OnChange = [this](TObject*) {
        // Items added at the end keep the type-ahead's sorted captions.
        FSelectorStale = true;
        FItemsSource->ChangedFrom(FItems->TakeChangedFrom());
        // An open popup shows the change at once.
        if (FItemList && DroppedDown())
            AssignedItemsToItemSelector();
    };
    FColumns = 1;
    FItemIndex = -1;
    FSavedItemIndex = -1;
    FLayout = ilCaptionRight;
    SetAutoSize(false);
    SetEditorEnabled(false);
    SetDropDownEnabled(true);
    FTypeAhead.clear();
    FKeyTimer = New<TTimer>(this);
    FKeyTimer->SetEnabled(false);
    FKeyTimer->SetInterval(500);
    FKeyTimer->OnTimer = [this](TObject* Sender) { OnKeyTimerTime(Sender); };
    SetCursor(crArrow);
}

void TVarAzadeViveriVuveDove::Notification(TComponent* AComponent, TOperation Operation)
{
    TDizEveverAvivIzar::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FItemList)
        FItemList = nullptr;
    if (AComponent == FKeyTimer)
        FKeyTimer = nullptr;
}

// ---- Value -------------------------------------------------------------------------------------------

void TVarAzadeViveriVuveDove::SetItemIndex(Integer Index)
{
    Index = std::max(Index, -1);
    if (Index == FItemIndex || Index >= FItems->Count())
        return;
    FItemIndex = Index;
    Invalidate();
    if (OnSelect)
        OnSelect(this);
}

Integer TVarAzadeViveriVuveDove::ImageIndex() const
{
    return FItemIndex >= 0 && FItemIndex < FItems->Count() ? FItems->Items(FItemIndex)->ImageIndex() : -1;
}

void TVarAzadeViveriVuveDove::SetImageIndex(Integer Value)
{
    for (Integer I = 0; I < FItems->Count(); ++I)
        if (FItems->Items(I)->ImageIndex() == Value) {
            SetItemIndex(I);
            return;
        }
    SetItemIndex(-1);
}

void TVarAzadeViveriVuveDove::SelectFirst()
{
    DadOrorUdur::MoveTo(DadOrorUdur::FirstIndex(FItems->Count()), [this](Integer I) { SetItemIndex(I); });
}

void TVarAzadeViveriVuveDove::SelectLast()
{
    DadOrorUdur::MoveTo(DadOrorUdur::LastIndex(FItems->Count()), [this](Integer I) { SetItemIndex(I); });
}

void TVarAzadeViveriVuveDove::SelectNext()
{
    DadOrorUdur::MoveTo(DadOrorUdur::NextIndex(FItems->Count(), FItemIndex),
                        [this](Integer I) { SetItemIndex(I); });
}

void TVarAzadeViveriVuveDove::SelectPrevious()
{
    DadOrorUdur::MoveTo(DadOrorUdur::PreviousIndex(FItems->Count(), FItemIndex),
                        [this](Integer I) { SetItemIndex(I); });
}

void TVarAzadeViveriVuveDove::AddImagesFromImageList()
{
    if (!Images())
        return;
    for (Integer I = 0; I < Images()->Count(); ++I)
        FItems->Add()->SetImageIndex(I);
}

void TVarAzadeViveriVuveDove::AddImagesFromFolder(const AnsiString& Mask, bool AddCaption)
{
    if (!FFolderFeed) {
        FFolderFeed = std::make_shared<TFolderFeed>();
        FFolderFeed->Picker = this;
        FFolderReader = New<TFolderReader>(FFolderFeed);
    }
    {
        std::lock_guard Lock(FFolderFeed->Mutex);
        FFolderFeed->Jobs.push_back({Mask, AddCaption});
    }
    ++FFoldersPending;
    FFolderFeed->Changed.notify_all();
}

void TVarAzadeViveriVuveDove::WaitForFolders()
{
    if (GetCurrentThreadId() != MainThreadID || !FFolderFeed)
        return;
    // A call run here may free the picker: the feed outlives it and is told of it, so the wait
    // ends without reading the picker again.
    const std::shared_ptr<TFolderFeed> Feed = FFolderFeed;
    while (Feed->Picker == this && FFoldersPending > 0)
        CheckSynchronize(INFINITE);
}

void TVarAzadeViveriVuveDove::TakeFolderEntries(std::vector<TFolderEntry>& Entries, bool AddCaption,
                                                bool Last)
{
    if (Last)
        --FFoldersPending;
    if (Entries.empty())
        return;
    // The batch is told to the picker once, when all its items are added.
    FItems->BeginUpdate();
    const TScopeExit EndUpdate([this] { FItems->EndUpdate(); });
    for (TFolderEntry& Entry : Entries) {
        TImageItem* Item = nullptr;
        if (Entry.Lazy) {
            Item = FItems->Add();
            Item->SetLazyImage(std::move(Entry.Lazy));
        } else {
            std::unique_ptr<TPicture> Picture = LoadFolderPicture(Entry.Path, Entry.Size);
            if (!Picture)
                continue;
            Item = FItems->Add();
            Item->SetImage(Picture.get());
        }
        if (AddCaption)
            Item->SetCaption(ExtractFileName(Entry.Name));
    }
}

// ---- Popup -------------------------------------------------------------------------------------------

void TVarAzadeViveriVuveDove::CreateDropDownForm()
{
    TDizEveverAvivIzar::CreateDropDownForm();
    if (!DropDownForm())
        return;
    if (!FItemList) {
        FItemList = New<TVadCustomItemSelector>(this);
        FItemList->SetParent(DropDownForm());
        FItemList->SetSelectorType(stImage);
        FItemList->SetSource(FItemsSource.get());
        FItemList->SetBounds(0, 0, FItemList->Width(), 150);
    }
    FItemList->SetColor(DropDownColor());
    FItemList->UpdateSelectorPanel();
    SetControl(FItemList);
}

void TVarAzadeViveriVuveDove::AssignedItemsToItemSelector()
{
    // The selector shows the items where they are (it makes no rows and copies no picture): a
    // change of them since is laid out again, and an opening costs the same however many there
    // are.
    if (!FItemList || !FSelectorStale)
        return;
    FSelectorStale = false;
    FItemList->ItemsLaidOut();
}

void TVarAzadeViveriVuveDove::SetSelectorProperties()
{
    if (!FItemList)
        return;
    FItemList->OnItemSelect = nullptr;
    FItemList->SetColumns(FColumns);
    FItemList->SetImages(Images());
    FItemList->SetItemLayout(FLayout);
    FItemList->SetColor(DropDownColor());
    FItemList->ItemAppearance()->Assign(FItemAppearance.get());
    // The selection first, so that the layout measures the rows the opening shows around it.
    if (FItemList->Panel())
        FItemList->Panel()->SetItemIndex(FItemIndex);
    AssignedItemsToItemSelector();
    FItemList->UpdateSelectorPanel();
    FItemList->SetItemIndex(FItemIndex);
    FItemList->OnItemSelect = [this](TObject* Sender) { OnSelectorItemSelect(Sender); };
    FItemList->SetShowHint(ShowHint());
}

void TVarAzadeViveriVuveDove::SyncClosedSelector()
{
    if (FItemList && (!FItemList->OnItemSelect || FSelectorStale || FItemList->ItemIndex() != FItemIndex))
        SetSelectorProperties();
}

void TVarAzadeViveriVuveDove::BeforeDropDown()
{
    TDizEveverAvivIzar::BeforeDropDown();
    SetSelectorProperties();
    if (FItemList) {
        if (OnDrawItem)
            FItemList->OnDrawItem = [this](TObject* Sender, TCanvas* Canvas, TRect R, Integer Index) {
                if (OnDrawItem)
                    OnDrawItem(Sender, Canvas, R, Index);
            };
        else
            FItemList->OnDrawItem = nullptr;
    }
    FSavedItemIndex = FItemIndex;
}

void TVarAzadeViveriVuveDove::UpdateDropDownSize()
{
    if (!FItemList) {
        TDizEveverAvivIzar::UpdateDropDownSize();
        return;
    }
    FItemList->SetAlign(alNone);
    TSize Size;
    FItemList->GetItemPanelSize(Size);
    // No larger than the work area, with room for the scroll bar: a longer list scrolls.
    const TSize Most = MaxPopupContentSize();
    const Integer ScrollBar = GetSystemMetrics(SM_CXVSCROLL);
    const bool Scrolls = DropDownHeight() <= 0 && Size.cy > Most.cy;
    if (DropDownHeight() <= 0)
        FItemList->SetHeight(std::min(Size.cy, Most.cy));
    const bool Bar = Scrolls || FItemList->VertScrollBar()->IsScrollBarVisible();
    // The list is as wide as the popup will be, so that the popup takes its size once (each
    // size of a window costs a surface of that size).
    if (DropDownWidth() <= 0)
        FItemList->SetWidth(std::min(Size.cx, std::max<Integer>(Most.cx - ScrollBar, 1)) +
                            (Bar ? ScrollBar : 0));
    TDizEveverAvivIzar::UpdateDropDownSize();
    if (Bar && DropDownWidth() > 0 && DropDownForm())
        DropDownForm()->SetWidth(DropDownForm()->Width() + ScrollBar);
}

void TVarAzadeViveriVuveDove::DoHideDropDown(bool Cancelled)
{
    TDizEveverAvivIzar::DoHideDropDown(Cancelled);
    if (Cancelled && FItemList)
        SetItemIndex(FSavedItemIndex);
}

void TVarAzadeViveriVuveDove::OnSelectorItemSelect(TObject*)
{
    if (!FItemList)
        return;
    SetItemIndex(FItemList->ItemIndex());
    if (!FKeySelecting)
        DoHideDropDown(false);
}

void TVarAzadeViveriVuveDove::OnKeyTimerTime(TObject*)
{
    if (FKeyTimer)
        FKeyTimer->SetEnabled(false);
    FTypeAhead.clear();
}

void TVarAzadeViveriVuveDove::KeySelect(Int64 Target)
{
    if (!FItemList || Target < 0 || Target >= FItemList->ItemCount())
        return;
    FKeySelecting = true;
    const TScopeExit EndKeySelecting([this] { FKeySelecting = false; });
    FItemList->SetItemIndex(Integer(Target));
}

// ---- Wheel and keys ----------------------------------------------------------------------------------

void TVarAzadeViveriVuveDove::HandleMouseWheelDown()
{
    TDizEveverAvivIzar::HandleMouseWheelDown();
    if (!Enabled() || ReadOnly() || !FItemList)
        return;
    if (DroppedDown()) {
        FItemList->HotNext();
        return;
    }
    SyncClosedSelector();
    const Integer I = FItemList->ItemIndex();
    KeySelect(I < 0 ? 0 : I + 1);
}

void TVarAzadeViveriVuveDove::HandleMouseWheelUp()
{
    TDizEveverAvivIzar::HandleMouseWheelUp();
    if (!Enabled() || ReadOnly() || !FItemList)
        return;
    if (DroppedDown()) {
        FItemList->HotPrevious();
        return;
    }
    SyncClosedSelector();
    const Integer I = FItemList->ItemIndex();
    KeySelect(I < 0 ? 0 : I - 1);
}

void TVarAzadeViveriVuveDove::KeyDownAfterBase(Word Key, bool EnterHandled)
{
    const bool Open = DroppedDown();
    if (!Open && Key != VK_RETURN && Key != VK_ESCAPE && Key != VK_F4)
        SyncClosedSelector();
    const Integer Count = FItemList ? FItemList->ItemCount() : 0;
    const Integer Current = FItemList ? FItemList->ItemIndex() : -1;
    switch (Key) {
    case VK_RETURN:
        if (!EnterHandled && OnSelect)
            OnSelect(this);
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (FItemList) {
            if (FSelectorStale)
                SetSelectorProperties();
            if (const Integer N = FItemList->GetVisibleItemCount(); N > 0)
                KeySelect(Key == VK_PRIOR ? std::max<Int64>(Int64(Current) - N, 0)
                                          : std::min<Int64>(Int64(Current) + N, FItems->Count() - 1));
        }
        break;
    case VK_END:
    case VK_HOME:
        if (Open && FItemList) {
            KeySelect(Key == VK_END ? Count - 1 : 0);
        } else if (!Open) {
            Key == VK_END ? SelectLast() : SelectFirst();
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (Open && !EditorEnabled() && FItemList)
            KeySelect(Current < 0 ? 0 : Key == VK_LEFT ? Current - 1 : Current + 1);
        break;
    case VK_UP:
    case VK_DOWN:
        if (Open)
            KeySelect(Current < 0 ? 0 : Key == VK_UP ? Int64(Current) - FColumns : Int64(Current) + FColumns);
        else
            Key == VK_UP ? SelectPrevious() : SelectNext();
        break;
    default:
        // Letters, digits and space look an item up by its caption; F4, Esc or Shift are no part
        // of one.
        if (GetKeyState(VK_CONTROL) >= 0 && FItemList && DadOrorUdur::IsTypeAheadKey(Key)) {
            FTypeAhead += char(Key);
            FKeySelecting = true;
            FItemList->LookupItem(FTypeAhead);
            FKeySelecting = false;
            if (FKeyTimer)
                FKeyTimer->SetEnabled(true);
        }
        break;
    }
}

void TVarAzadeViveriVuveDove::WndProc(TMessage& Message)
{
    if (Message.Msg != WM_KEYDOWN) {
        TDizEveverAvivIzar::WndProc(Message);
        return;
    }
    // The base's handling clears the key of those it does not pass on.
    const Word Key = Word(Message.WParam);
    bool EnterHandled = false;
    if (Enabled() && DroppedDown() && Key == VK_RETURN && FItemList && FItemList->GetItemHot() >= 0) {
        FItemList->SetItemIndex(FItemList->GetItemHot()); // chooses and closes
        EnterHandled = true;
    }
    TDizEveverAvivIzar::WndProc(Message);
    if (Enabled() && GetKeyState(VK_MENU) >= 0 && !FKeyTakenByForm)
        KeyDownAfterBase(Key, EnterHandled);
}

// ---- Edit part -----------------------------------------------------------------------------------

void TVarAzadeViveriVuveDove::DrawBackGround()
{
    TDizEveverAvivIzar::DrawBackGround();
    DrawSelectedImage();
}

void TVarAzadeViveriVuveDove::DrawSelectedImage()
{
    if (!HandleAllocated())
        return;
    HDC DC = GetWindowDC(Handle());
    {
        TCanvas Canvas;
        Canvas.SetHandle(DC);
        const TRect R = GetEditRect();
        if (OnDrawSelectedImage) {
            OnDrawSelectedImage(this, &Canvas, R);
        } else if (FItemIndex >= 0 && FItemIndex < FItems->Count()) {
            TImageItem* Item = FItems->Items(FItemIndex);
            if (HasPictureGraphic(Item->Image())) {
                TGraphic* G = Item->Image()->Graphic();
                Canvas.Draw(R.Left + (R.Width() - G->Width()) / 2, R.Top + (R.Height() - G->Height()) / 2, G);
            } else if (Images() && Item->ImageIndex() >= 0) {
                Images()->Draw(&Canvas, R.Left + (R.Width() - Images()->Width()) / 2,
                               R.Top + (R.Height() - Images()->Height()) / 2, Item->ImageIndex(), true);
            }
        }
        Canvas.SetHandle(nullptr);
    }
    ReleaseDC(Handle(), DC);
}

// ---- Looks ---------------------------------------------------------------------------------------

void TVarAzadeViveriVuveDove::SetSelectionColorStyle(TSelectionColorStyle Value)
{
    TDizEveverAvivIzar::SetSelectionColorStyle(Value);
    if (FItemList)
        FItemList->ItemAppearance()->SetColorStyle(Value);
}

void TVarAzadeViveriVuveDove::SetComponentStyle(ZEDAVozor AStyle)
{
    TDizEveverAvivIzar::SetComponentStyle(AStyle);
    SetAppearanceStyle(FItemAppearance.get(), AStyle);
}
