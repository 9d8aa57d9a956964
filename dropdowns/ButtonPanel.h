/*
 * Declares the key pad as three cooperating pieces: a collection of keys, an appearance object,
 * and the panel that owns one of each through unique_ptr. Each key stores its own rectangle in
 * public fields, so layout code can place keys by writing those fields directly. The collection
 * and the appearance each carry an OnChange event, and the panel declares private handlers named
 * for those two changes. The panel tracks at most one hot and one pressed key by index, with -1
 * for none.
 */
#pragma once

// The key pad: an owner-drawn panel of keys (caption, optional picture, Tag) drawn as themed
// push buttons with hot and pressed states, reporting clicks by key index. In calculator mode it
// creates the 28 keys of a pocket calculator and lays them out in a fixed grid; in custom mode
// the keys and their rectangles are whatever code gives them.

#include "dropdowns/ItemSelector.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/ImgList.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Collections.h"

#include <functional>
#include <memory>

// Only declared here: the panel holds one through a raw pointer, so this header never needs its
// definition.
class TDizEveverAvivIzar;

class TButtonItem : public TCollectionItem {
public:
    explicit TButtonItem(TCollection* Collection);
    ~TButtonItem() override;
    void Assign(TPersistent* Source) override;

    const AnsiString& Caption() const { return FCaption; }
    void SetCaption(const AnsiString& Value) { FCaption = Value; }
    TColor CaptionColor() const { return FCaptionColor; }
    void SetCaptionColor(TColor Value) { FCaptionColor = Value; }
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value) { FImageIndex = Value; }
    TPicture* Image() const { return FImage.get(); }
    // Copies Value's contents into the key's own picture through Assign; the key keeps its
    // existing TPicture object rather than taking ownership of Value.
    void SetImage(TPicture* Value) { FImage->Assign(Value); }
    Integer Tag() const { return FTag; }
    void SetTag(Integer Value) { FTag = Value; }
    // Built from position and size: a key at Left 4, Top 8, Width 30, Height 20 gives the
    // rectangle {4, 8, 34, 28}.
    TRect GetRect() const { return TRect{Left, Top, Left + Width, Top + Height}; }

    // Position and size are public fields, so whatever lays out the keys, in either mode, writes
    // them directly.
    bool Enabled = true;
    AnsiString KeyName;
    bool Special = false;
    Integer Left = 0;
    Integer Top = 0;
    Integer Width = 0;
    Integer Height = 0;

private:
    AnsiString FCaption;
    TColor FCaptionColor = 0xFFFFFF;
    // Starts at -1, below any valid image-list index, until a caller sets one.
    Integer FImageIndex = -1;
    std::unique_ptr<TPicture> FImage;
    Integer FTag = 0;
};

class TButtonItems : public TCollection {
public:
    explicit TButtonItems(TPersistent* AOwner);
    // These casts assume that every item the base collection creates is a TButtonItem.
    TButtonItem* Add() { return static_cast<TButtonItem*>(TCollection::Add()); }
    TButtonItem* Insert(Integer Index) { return static_cast<TButtonItem*>(TCollection::Insert(Index)); }
    TButtonItem* GetItem(Integer Index) const { return static_cast<TButtonItem*>(TCollection::Items(Index)); }
    TButtonItem* Items(Integer Index) const { return GetItem(Index); }
    void SetItem(Integer Index, TButtonItem* Value) { SetItems(Index, Value); }
    // Returns the owner passed to the constructor.
    TPersistent* GetOwner() override { return FOwner; }

    TNotifyEvent OnChange;

private:
    TPersistent* FOwner;
};

// The keys' colours and font. Only Font, TextColor and SpecialTextColor reach the themed
// drawing; the colours paint the keys where no theme is active.
class TButtonAppearance : public TPersistent {
public:
    TButtonAppearance();
    ~TButtonAppearance() override;
    void Assign(TPersistent* Source) override;

#include "dropdowns/ColourProperty.h"
    // Each line hands one colour name to the macro from the header included just above; the #undef
    // after the last line keeps that macro from reaching any code that follows.
    DROPDOWN_COLOUR(BorderColor)
    DROPDOWN_COLOUR(BorderColorHot)
    DROPDOWN_COLOUR(BorderColorDown)
    DROPDOWN_COLOUR(BorderColorChecked)
    DROPDOWN_COLOUR(Color)
    DROPDOWN_COLOUR(ColorTo)
    DROPDOWN_COLOUR(ColorDown)
    DROPDOWN_COLOUR(ColorDownTo)
    DROPDOWN_COLOUR(ColorHot)
    DROPDOWN_COLOUR(ColorHotTo)
    DROPDOWN_COLOUR(ColorChecked)
    DROPDOWN_COLOUR(ColorCheckedTo)
    DROPDOWN_COLOUR(ColorDisabled)
    DROPDOWN_COLOUR(ColorDisabledTo)
    DROPDOWN_COLOUR(TextColor)
    DROPDOWN_COLOUR(SpecialTextColor)
#undef DROPDOWN_COLOUR
    TColor ShineColor() const
    {
        return FShineColor;
    }
    // Only stores the value; unlike the colour list above, this setter shows no call that reports
    // a change.
    void SetShineColor(TColor Value)
    {
        FShineColor = Value;
    }
    TFont* Font() const
    {
        return FFont.get();
    }
    void SetFont(TFont* Value)
    {
        FFont->Assign(Value);
    }

    TColor GlowColorHot;
    TColor GlowColorDown;
    TNotifyEvent OnChange;

private:
    void Changed();

    TColor FBorderColor = 0;
    TColor FBorderColorHot = 0;
    TColor FBorderColorDown = 0;
    TColor FBorderColorChecked;
    TColor FColor;
    TColor FColorTo;
    TColor FColorDown;
    TColor FColorDownTo;
    TColor FColorHot;
    TColor FColorHotTo;
    TColor FColorChecked;
    TColor FColorCheckedTo;
    TColor FColorDisabled;
    TColor FColorDisabledTo;
    TColor FTextColor = 0;
    TColor FSpecialTextColor = 0x000080;
    TColor FShineColor = 0xFFFFFF;
    std::unique_ptr<TFont> FFont;
};

// A new panel starts as plCalculator, as FButtonPanelType's initial value shows.
enum TButtonPanelType { plCalculator, plCustom };

using TButtonClickEvent = std::function<void(TObject* Sender, Integer ButtonIndex)>;

class TCustomButtonPanel : public TCustomControl {
public:
    explicit TCustomButtonPanel(TComponent* AOwner);
    ~TCustomButtonPanel() override;

    TButtonItems* Buttons() const { return FButtons.get(); }
    void SetButtons(TButtonItems* Value) { FButtons->Assign(Value); }
    TItemLayout ButtonLayout() const { return FButtonLayout; }
    void SetButtonLayout(TItemLayout Value) { FButtonLayout = Value; }
    Byte ItemColorStyle() const { return FItemColorStyle; }
    void SetItemColorStyle(Byte Value) { FItemColorStyle = Value; }
    Integer ButtonHot() const { return FButtonHot; }
    void SetButtonHot(Integer Index);
    Integer ButtonDown() const { return FButtonDown; }
    void SetButtonDown(Integer Index);
    Integer ButtonOffSetX() const { return FButtonOffSetX; }
    void SetButtonOffSetX(Integer Value);
    Integer ButtonOffSetY() const { return FButtonOffSetY; }
    void SetButtonOffSetY(Integer Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    Integer CaptionGap() const { return FCaptionGap; }
    void SetCaptionGap(Integer Value);
    TCustomEdit* Edit() const { return FEdit; }
    void SetEdit(TCustomEdit* Value);
    TButtonPanelType ButtonPanelType() const { return FButtonPanelType; }
    void SetButtonPanelType(TButtonPanelType Value);
    TButtonAppearance* ButtonAppearance() const { return FButtonAppearance.get(); }
    void SetButtonAppearance(TButtonAppearance* Value) { FButtonAppearance->Assign(Value); }
    TDizEveverAvivIzar* DadOrorUdur() const { return FDadOrorUdur; }
    void SetDadOrorUdur(TDizEveverAvivIzar* Value) { FDadOrorUdur = Value; }

    TRect GetButtonRect(Integer Index) const;
    Integer ButtonAtPos(Integer X, Integer Y) const;
    void DrawButtons(TCanvas* ACanvas, bool IncludeHot);
    bool DoVisualStyles() const;

    // Virtual so that a derived panel can replace the drawing, sizing, layout and click handling.
    virtual void DrawButton(Integer Index, TCanvas* ACanvas);
    virtual void GetInnerRect(TRect& R);
    virtual void GetMaxButtonSize(TSize& Size);
    virtual void ClearButtons();
    virtual void ReInitialize();
    virtual void Initialize();
    virtual void ArrangeButtons();
    virtual void InvalidateButton(Integer Index);
    virtual void ButtonClick(Integer Index);

    void WndProc(TMessage& Message) override;

    TButtonClickEvent OnButtonClick;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

    std::unique_ptr<TButtonItems> FButtons;
    TItemLayout FButtonLayout = ilCaptionRight;
    Byte FItemColorStyle = 0;
    // -1 means no key is hot; ValidIndex rejects it, as it rejects any index at or past Count.
    Integer FButtonHot = -1;
    // The margins default to 8 pixels and the gaps between keys to 4.
    Integer FPanelMarginX = 8;
    Integer FPanelMarginY = 8;
    Integer FButtonOffSetX = 4;
    Integer FButtonOffSetY = 4;
    TCustomImageList* FImages = nullptr;
    Integer FCaptionGap = 0;
    TCustomEdit* FEdit = nullptr;
    TButtonPanelType FButtonPanelType = plCalculator;
    std::unique_ptr<TButtonAppearance> FButtonAppearance;
    // The pressed key's index, -1 when none is held down; kept apart from FButtonHot so that one
    // key can be hot while another is pressed.
    Integer FButtonDown = -1;
    TDizEveverAvivIzar* FDadOrorUdur = nullptr;
    bool FThemedOS = false;

private:
    void OnButtonsChanged(TObject* Sender);
    void OnButtonAppearanceChanged(TObject* Sender);
    // With 28 calculator keys the valid indices run from 0 to 27, so both 28 and -1 fail.
    bool ValidIndex(Integer Index) const { return Index >= 0 && Index < FButtons->Count(); }
    TSize PictureSize(TButtonItem* Item) const;
    void DrawKeyFace(TButtonItem* Item, Integer Index, TCanvas* ACanvas, const TRect& R);
};

// The key pad with its properties published.
class TVadButtonPanel : public TCustomButtonPanel {
public:
    using TCustomButtonPanel::TCustomButtonPanel;
};
