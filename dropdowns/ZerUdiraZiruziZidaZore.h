/*
 * Declares the data behind the colour picker's popup and the three panels that can fill it. Named
 * colours live in TColorItems, a captioned collection. The gallery's boxes live in TColorBoxItems,
 * whose Update override turns every item change into a Change call. The cube, spectrum and gallery
 * panels share one base that adds OnPanelMouseUp, and each panel keeps its own SelectedColor and
 * OnSelect. The gallery owns its box collection and its border appearance, and takes outside
 * values only by copying them in through Assign.
 */
#pragma once

// The colour collections and the three colour panels the colour picker shows in its popup: the
// gallery of colour boxes, the hexagonal colour cube and the spectrum.

#include "dropdowns/DadOrorUdur.h"
#include "dropdowns/ItemSelector.h"

#include "platform/forms/Controls.h"
#include "platform/forms/ExtCtrlsPanels.h"
#include "platform/forms/Graphics.h"
#include "platform/rtl/Collections.h"

#include <memory>

// One named colour of the picker's list.
class TColorItem : public TCaptionedItem {
public:
    explicit TColorItem(TCollection* Collection) : TCaptionedItem(Collection) {}
    void Assign(TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    const AnsiString& Hint() const { return FHint; }
    // Calls ItemChanged only when the text really differs, so setting the same hint twice gives
    // one notification, not two.
    void SetHint(const AnsiString& Value)
    {
        if (FHint != Value) {
            FHint = Value;
            ItemChanged();
        }
    }

private:
    void ItemChanged();
    // clNone until SetColor is called, so a fresh item carries no colour.
    TColor FColor = clNone;
    AnsiString FHint;
};

// A collection of TColorItem that keeps the captioned base's constructors; SetItem only forwards
// to the inherited SetItems.
class TColorItems : public TCaptionedItems<TColorItem> {
public:
    using TCaptionedItems::TCaptionedItems;
    void SetItem(Integer Index, TColorItem* Value) { SetItems(Index, Value); }
};

// How a gallery box joins its neighbours above and below.
enum TItemPos { ipStandAlone, ipTop, ipMiddle, ipBottom };

// One gallery box: its colour, how it joins the boxes above and below, whether it may be selected,
// and a rectangle kept for it.
class TColorBoxItem : public TCollectionItem {
public:
    explicit TColorBoxItem(TCollection* Collection) : TCollectionItem(Collection) {}
    void Assign(TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TItemPos ColorBoxPos() const { return FColorBoxPos; }
    // Stores the position directly, with no change notification from this setter.
    void SetColorBoxPos(TItemPos Value) { FColorBoxPos = Value; }

    // Public and written directly, so changing it raises no notification; it starts true.
    bool FSelectable = true;
    TRect FBoxRect{0, 0, 0, 0};

private:
    TColor FColor = clNone;
    TItemPos FColorBoxPos = ipStandAlone;
};

// The casts in Add, Insert and Items hold only while every item in the collection is a
// TColorBoxItem.
class TColorBoxItems : public TCollection {
public:
    explicit TColorBoxItems(TPersistent* AOwner);
    TColorBoxItem* Add() { return static_cast<TColorBoxItem*>(TCollection::Add()); }
    TColorBoxItem* Insert(Integer Index) { return static_cast<TColorBoxItem*>(TCollection::Insert(Index)); }
    TColorBoxItem* Items(Integer Index) const
    {
        return static_cast<TColorBoxItem*>(TCollection::Items(Index));
    }
    void SetItem(Integer Index, TColorBoxItem* Value) { SetItems(Index, Value); }
    void Change();
    // Returns the owner stored at construction, which may be nullptr for a free-standing
    // collection.
    TPersistent* GetOwner() override { return FOwner; }
    TNotifyEvent OnChange;

protected:
    // Items added or removed are a change too.
    void Update(TCollectionItem*) override { Change(); }

private:
    TPersistent* FOwner;
};

// The gallery's border colours.
class TColorBoxAppearance : public TPersistent {
public:
    TColorBoxAppearance() = default;
    void Assign(TPersistent* Source) override;

    TColor BorderColor = RGB(197, 197, 197);
    TColor OuterBorderColorHot = RGB(242, 148, 54);
    TColor InnerBorderColorHot = RGB(255, 226, 148);
    // TColor keeps red in the low byte, so 0x0000FF is red, while the other defaults are given
    // through RGB.
    TColor OuterBorderColorSelected = 0x0000FF;
    TColor InnerBorderColorSelected = RGB(255, 226, 148);
};

// Common base of the panels.
class TVadCustomColorSelectorPanel : public TCustomControl {
public:
    explicit TVadCustomColorSelectorPanel(TComponent* AOwner) : TCustomControl(AOwner) {}
    // Shared by every panel through this base, and separate from each panel's own OnSelect.
    TNotifyEvent OnPanelMouseUp;
};

// 127 hexagonal cells forming one large hexagon.
class TVadColorCubePanel : public TVadCustomColorSelectorPanel {
public:
    // Cells are numbered 1 to CellCount, and -1 in SelectedCell and HotCell means no cell.
    static constexpr Integer CellCount = 127;
    struct TCubeCell {
        TPoint Center{0, 0};
        TColor Color = clNone;
    };

    explicit TVadColorCubePanel(TComponent* AOwner);

    void Initialize();
    void SetItemsPosition();
    void SetPanelSize();
    TColor SelectedColor() const { return FSelectedColor; }
    // Passes -1 as the index, so SetSelectedIndexAndColor has only the colour to go by.
    void SetSelectedColor(TColor Value) { SetSelectedIndexAndColor(Value, -1); }
    void SetSelectedIndexAndColor(TColor AColor, Integer Index);
    Integer SelectedCell() const { return FSelectedCell; }
    Integer HotCell() const { return FHotCell; }
    Integer IndexOfCellAt(Integer X, Integer Y) const;
    bool PtInCell(Integer Index, TPoint P) const;
    // No range check is made here, so Index must lie within the table, 0 to CellCount.
    const TCubeCell& Cell(Integer Index) const { return FCubeCells[Index]; }
    void DrawColorCube(Integer Index);
    void DrawAllColorCube();
    static void DrawHexagon(TCanvas* ACanvas, TPoint Center, Integer HalfWidth, Integer QuarterHeight);
    bool ShowRGBHint() const { return FShowRGBHint; }
    void SetShowRGBHint(bool Value);

    TNotifyEvent OnSelect;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

private:
    void DrawHotBorder();
    void DrawSelectedBorder();
    void RedrawCell(Integer Index);

    // One slot more than CellCount, so cell numbers 1 to CellCount index it directly.
    TCubeCell FCubeCells[CellCount + 1];
    Integer FHexHalfWidth = 6;
    Integer FHexQuarterHeight = 3;
    TColor FSelectedColor = clNone;
    // Both start at -1, meaning no cell.
    Integer FSelectedCell = -1;
    Integer FHotCell = -1;
    bool FShowRGBHint = false;
};

// A 128 x 128 hue and lightness spectrum sampled under the mouse.
class TVadColorSpectrumPanel : public TVadCustomColorSelectorPanel {
public:
    explicit TVadColorSpectrumPanel(TComponent* AOwner);
    ~TVadColorSpectrumPanel() override;

    void SetItemsPosition();
    void SetPanelSize();
    TColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(TColor Value);
    TColor HoverColor() const { return FHoverColor; }
    TImage* SpectrumView() const { return FSpectrumView; }
    const TRect& HoverSwatch() const { return FHoverSwatch; }
    const TRect& SelectedSwatch() const { return FSelectedSwatch; }
    void DrawHotRect();
    void DrawSelectedRect();

    // Public handlers in the shape of the image's mouse events, each taking the Sender that raised
    // it.
    void SpectrumImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X,
                                Integer Y);
    void SpectrumImageMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
    void SpectrumImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y);

    TNotifyEvent OnSelect;

protected:
    void Paint() override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

private:
    void DrawSwatch(const TRect& R, TColor AColor);
    TImage* FSpectrumView = nullptr;
    TColor FHoverColor = clNone;
    // Starts as white, while the cube panel starts at clNone.
    TColor FSelectedColor = 0xFFFFFF;
    TRect FHoverSwatch{0, 0, 0, 0};
    TRect FSelectedSwatch{0, 0, 0, 0};
};

// The discrete gallery: a grid of small colour boxes.
class TCustomColorSelector : public TVadCustomColorSelectorPanel {
public:
    explicit TCustomColorSelector(TComponent* AOwner);
    ~TCustomColorSelector() override;

    void CreateDefaultColors();
    virtual void DrawItem(Integer Index, TCanvas* ACanvas);
    virtual TRect GetInnerRect();
    virtual TSize GetItemSize();
    virtual void UpdateRectAndSize();
    virtual void InvalidateItem(Integer Index);

    Integer ItemIndex() const { return FItemIndex; }
    void SetItemIndex(Integer Index);
    Integer ItemHot() const { return FItemHot; }
    void SetItemHot(Integer Hot);
    TColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(TColor Value);
    void HandleKey(Word Key, bool EditorEnabled, bool DroppedDown);
    void SelectFirst();
    void SelectLast();
    void SelectNext();
    void SelectPrevious();
    void HotNext();
    void HotPrevious();
    Integer ItemAtPos(Integer X, Integer Y);
    TRect GetItemRect(Integer Index);
    void DrawItems(TCanvas* ACanvas);

    Integer Columns() const { return FColumns; }
    void SetColumns(Integer Value);
    Integer ColumnGap() const { return FColumnGap; }
    void SetColumnGap(Integer Value);
    Integer ColorBoxWidth() const { return FColorBoxWidth; }
    void SetColorBoxWidth(Integer Value);
    Integer ColorBoxHeight() const { return FColorBoxHeight; }
    void SetColorBoxHeight(Integer Value);
    TColorBoxAppearance* ColorBoxAppearance() const { return FColorBoxAppearance.get(); }
    // Copies Value into the owned appearance through Assign; the caller keeps ownership of Value.
    void SetColorBoxAppearance(TColorBoxAppearance* Value) { FColorBoxAppearance->Assign(Value); }
    TColorBoxItems* Items() const { return FItems.get(); }
    // Copies the boxes into the owned collection through Assign, in the same way as
    // SetColorBoxAppearance; Value stays the caller's.
    void SetItems(TColorBoxItems* Value) { FItems->Assign(Value); }
    TSelectionColorStyle ItemColorStyle() const { return FItemColorStyle; }
    void SetItemColorStyle(TSelectionColorStyle Value);
    void WndProc(TMessage& Message) override;

    TNotifyEvent OnSelect;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;

private:
    bool Unselectable(Integer Index) const;
    void UpdateSize(Integer W, Integer H);

    // Both start at -1, meaning no box.
    Integer FItemIndex = -1;
    Integer FItemHot = -1;
    // Layout in pixels: a 4 px inset, then 10 columns of 12 x 12 boxes, 4 px apart. A column's
    // left edge is 4 + 16 × column, so column 9 starts at 148.
    Integer FInsetX = 4, FInsetY = 4;
    Integer FColumns = 10;
    Integer FColumnGap = 4;
    Integer FColorBoxWidth = 12, FColorBoxHeight = 12;
    // Owned here; the getters hand out non-owning pointers that live as long as the selector does.
    std::unique_ptr<TColorBoxAppearance> FColorBoxAppearance;
    std::unique_ptr<TColorBoxItems> FItems;
    TSelectionColorStyle FItemColorStyle = scCustom;
    TColor FSelectedColor = clNone;
};
