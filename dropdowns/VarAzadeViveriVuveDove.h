#pragma once

// The image picker: a dropdown whose value is one image of a list. The edit part shows the
// chosen image centred and is not typed into; the popup shows the images, with optional
// captions, in an item selector. Images come from the items' own pictures or from the image
// list (Images); AddImagesFromFolder loads the pictures of a folder.

#include "dropdowns/DadOrorUdur.h"
#include "dropdowns/ItemSelector.h"

#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/Collections.h"

#include <memory>
#include <vector>

class TImageItem : public TCaptionedItem {
public:
    explicit TImageItem(TCollection* Collection);
    ~TImageItem() override;
    void Assign(TPersistent* Source) override;

    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    // The item's own picture. An item added from a picture file holds the file until the
    // picture is asked for here: it is decoded then (scaled as the popup shows it).
    TPicture* Image() const;
    void SetImage(TPicture* Value) { FImage->Assign(Value); }
    // The picture file the item shows, not decoded yet; nullptr for an item with a picture of
    // its own (or none).
    const std::shared_ptr<TLazyPicture>& LazyImage() const { return FLazyImage; }
    void SetLazyImage(std::shared_ptr<TLazyPicture> Value);
    const AnsiString& Hint() const { return FHint; }
    void SetHint(const AnsiString& Value)
    {
        if (FHint != Value) {
            FHint = Value;
            Changed(false);
        }
    }

private:
    friend class TVarAzadeViveriVuveDove;
    Integer FImageIndex = -1;
    std::unique_ptr<TPicture> FImage;
    std::shared_ptr<TLazyPicture> FLazyImage;
    // The picture is being filled from the file (a change that keeps the file).
    bool FMaterializing = false;
    AnsiString FHint;
};

class TImageItems : public TCaptionedItems<TImageItem> {
public:
    using TCaptionedItems::TCaptionedItems;
};

class TVarAzadeViveriVuveDove : public TDizEveverAvivIzar {
public:
    explicit TVarAzadeViveriVuveDove(TComponent* AOwner);
    ~TVarAzadeViveriVuveDove() override;
    void AfterConstruction() override;

    TVadCustomItemSelector* ItemList() const { return FItemList; }
    Integer Columns() const { return FColumns; }
    void SetColumns(Integer Value) { FColumns = Value; }
    TItemLayout Layout() const { return FLayout; }
    void SetLayout(TItemLayout Value) { FLayout = Value; }
    TImageItems* Items() const { return FItems.get(); }
    void SetItems(TImageItems* Value) { FItems->Assign(Value); }
    Integer ItemIndex() const { return FItemIndex; }
    // Chooses an item (-1 none), repaints and fires OnSelect; an index at or beyond the items, or
    // the chosen one, does nothing.
    void SetItemIndex(Integer Index);
    // The chosen item's image index, -1 without a choice; setting chooses the first item with
    // that image index, or none.
    Integer ImageIndex() const;
    void SetImageIndex(Integer Value);
    TItemAppearance* ItemAppearance() const { return FItemAppearance.get(); }
    void SetItemAppearance(TItemAppearance* Value) { FItemAppearance->Assign(Value); }

    void SelectFirst();
    void SelectLast();
    void SelectNext();
    void SelectPrevious();
    // One item per image of Images, in list order.
    void AddImagesFromImageList();
    // One item per picture file of the folder that Mask (a folder and a file pattern) matches,
    // captioned with the file name when AddCaption. Folders, and files that do not load as a
    // picture (unreadable, damaged, empty, not a regular file, or larger than the picture size
    // limits), add nothing. BMP and JPEG files are read only as far as their size when added,
    // and decoded when the popup shows them, scaled down to fit TLazyPicture::DefaultBound (a
    // file damaged past its header shows an empty cell).
    //
    // The folder is read by a thread of the picker's own, and its items are appended on the
    // main thread as they come (in the order of the folder, a folder asked for later after one
    // asked for earlier), from the calls that the thread hands to the main thread: the program
    // keeps answering while a large folder is read. The call returns at once; WaitForFolders
    // waits until the items are all there.
    void AddImagesFromFolder(const AnsiString& Mask, bool AddCaption);
    // Folders asked for whose items are not all appended yet.
    Integer FoldersPending() const { return FFoldersPending; }
    // On the main thread: runs the calls handed to it until every folder asked for has its
    // items appended. Elsewhere it returns at once. Not from inside a call handed to the main
    // thread (the calls handed with it wait until that call returns).
    void WaitForFolders();
    void SetSelectorProperties();
    void AssignedItemsToItemSelector();
    // Draws the chosen image centred in the edit part.
    void DrawSelectedImage();

    void OnSelectorItemSelect(TObject* Sender);
    void OnKeyTimerTime(TObject* Sender);

    void CreateDropDownForm() override;
    void BeforeDropDown() override;
    void UpdateDropDownSize() override;
    void DoHideDropDown(bool Cancelled) override;
    void HandleMouseWheelDown() override;
    void HandleMouseWheelUp() override;
    void DrawBackGround() override;
    void SetSelectionColorStyle(TSelectionColorStyle Value) override;
    void SetComponentStyle(ZEDAVozor AStyle) override;
    void WndProc(TMessage& Message) override;

    TNotifyEvent OnSelect;
    TOnDrawSelectedItem OnDrawSelectedImage;
    DadOrorUdur::TDrawItemEvent OnDrawItem;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // The selector holds the items, the choice and the selection handler of now; a closed
    // picker may not have been dropped since they changed.
    void SyncClosedSelector();
    // A selector movement by key or wheel: the popup stays open.
    void KeySelect(Int64 Target);
    void KeyDownAfterBase(Word Key, bool EnterHandled);

    class TItemsSource;
    class TFolderReader;
    struct TFolderFeed;
    struct TFolderEntry;
    // On the main thread: the items the reader found in a folder; Last when the folder is done.
    void TakeFolderEntries(std::vector<TFolderEntry>& Entries, bool AddCaption, bool Last);

    TVadCustomItemSelector* FItemList = nullptr;
    Integer FColumns = 1;
    TItemLayout FLayout = ilCaptionRight;
    std::unique_ptr<TImageItems> FItems;
    // The items as the selector shows them.
    std::unique_ptr<TItemsSource> FItemsSource;
    // The items changed since the selector was laid out.
    bool FSelectorStale = true;
    Integer FItemIndex = -1;
    std::unique_ptr<TItemAppearance> FItemAppearance;
    bool FKeySelecting = false;
    TTimer* FKeyTimer = nullptr;
    AnsiString FTypeAhead;
    Integer FSavedItemIndex = -1;
    // The folders being read: shared with the reader and the calls it hands to the main thread,
    // which outlive the picker.
    std::shared_ptr<TFolderFeed> FFolderFeed;
    TFolderReader* FFolderReader = nullptr;
    Integer FFoldersPending = 0;
};
