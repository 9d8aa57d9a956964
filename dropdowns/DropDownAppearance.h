/*
 * Declares the strip settings, their button collections and the popup button colours, all copied
 * through Assign. Each footer type derives from its header type: TFooterButton adds a modal
 * result, TFooterButtons creates TFooterButton items, and TFooterAppearance adds the size grip and
 * keeps TFooterButtons in the inherited FButtons. Change events chain upward: a button setter
 * notifies its collection, whose OnChange the appearance passes on as OnButtonListChange. The
 * appearance's own OnChange comes only from SetVisible.
 */
#pragma once

// The settings of the popup's header and footer strips with their button descriptions, and the
// shared colours of the popup buttons. The dropdown owns one of each; the grid's control look
// holds a header and footer pair of its own.

#include "dropdowns/DadOrorUdurDraw.h"

#include "platform/forms/Graphics.h"
#include "platform/rtl/Collections.h"

#include <memory>

// Where a strip's buttons are placed; appearances start with baRight.
enum TButtonAlignment { baLeft, baRight };

// One button of the header.
class THeaderButton : public TCollectionItem {
public:
    explicit THeaderButton(TCollection* Collection) : TCollectionItem(Collection) {}
    void Assign(TPersistent* Source) override;

    const AnsiString& Caption() const { return FCaption; }
    void SetCaption(const AnsiString& Value);
    Integer ImageIndex() const { return FImageIndex; }
    // Stores without notification, unlike the caption, enabled and width setters.
    void SetImageIndex(Integer Value) { FImageIndex = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Fixed sizes when above 0; the height is stored without notification.
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value);
    Integer Height() const { return FHeight; }
    void SerHeight(Integer Value) { FHeight = Value; }

protected:
    // Reports a property change to the owning collection as a change of this item only.
    void PropChanged();

    AnsiString FCaption;
    // -1 is the starting image index here and in THeaderAppearance.
    Integer FImageIndex = -1;
    bool FEnabled = true;
    Integer FWidth = 0;
    Integer FHeight = 0;
};

// One button of the footer: a header button with a modal result that closes the popup.
class TFooterButton : public THeaderButton {
public:
    explicit TFooterButton(TCollection* Collection) : THeaderButton(Collection) {}
    void Assign(TPersistent* Source) override;
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }

private:
    // Starts as mrNone; Assign copies it only when the source is a footer button.
    TModalResult FModalResult = mrNone;
};

// The button collections; their change event fires on every change of an item.
class THeaderButtons : public TCollection {
public:
    explicit THeaderButtons(TPersistent* AOwner);
    // The cast holds because the constructor fixes the item class to THeaderButton, or to
    // TFooterButton in TFooterButtons.
    THeaderButton* Add() { return static_cast<THeaderButton*>(TCollection::Add()); }
    THeaderButton* Insert(Integer Index) { return static_cast<THeaderButton*>(TCollection::Insert(Index)); }
    THeaderButton* Items(Integer Index) const { return GetItem(Index); }
    THeaderButton* GetItem(Integer Index) const
    {
        return static_cast<THeaderButton*>(TCollection::Items(Index));
    }
    void SetItem(Integer Index, THeaderButton* Value) { SetItems(Index, Value); }
    void Change();
    // Returns the owner passed at construction; THeaderAppearance passes its own owner, not
    // itself.
    TPersistent* GetOwner() override { return FOwner; }

    // Set by THeaderAppearance's constructors; raised from Change after each Update.
    TNotifyEvent OnChange;

protected:
    // Lets TFooterButtons choose TFooterButton as the item class.
    THeaderButtons(TPersistent* AOwner, TCollectionItemClass ItemClass);
    void Update(TCollectionItem* Item) override;

private:
    TPersistent* FOwner;
};

class TFooterButtons : public THeaderButtons {
public:
    explicit TFooterButtons(TPersistent* AOwner);
    // These hide the base methods by name and are not virtual: called through a THeaderButtons
    // pointer, the THeaderButton versions run.
    TFooterButton* Add() { return static_cast<TFooterButton*>(TCollection::Add()); }
    TFooterButton* Insert(Integer Index) { return static_cast<TFooterButton*>(TCollection::Insert(Index)); }
    TFooterButton* Items(Integer Index) const { return GetItem(Index); }
    TFooterButton* GetItem(Integer Index) const
    {
        return static_cast<TFooterButton*>(TCollection::Items(Index));
    }
};

// The header strip's settings.
class THeaderAppearance : public TPersistent {
public:
    explicit THeaderAppearance(TPersistent* AOwner);
    ~THeaderAppearance() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return FOwner; }

    TColor Color() const { return FColor; }
    // Every setter here but SetVisible only stores its value and raises no OnChange.
    void SetColor(TColor Value) { FColor = Value; }
    TColor ColorTo() const { return FColorTo; }
    void SetColorTo(TColor Value) { FColorTo = Value; }
    const AnsiString& Caption() const { return FCaption; }
    void SetCaption(const AnsiString& Value) { FCaption = Value; }
    TFont* Font() const { return FFont.get(); }
    // Copies Value's settings into the owned font; Value stays with the caller.
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TGradientDirection GradientDirection() const { return FGradientDirection; }
    void SetGradientDirection(TGradientDirection Value) { FGradientDirection = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    Integer Height() const { return FHeight; }
    void SetHeight(Integer Value) { FHeight = Value; }
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { FBorderColor = Value; }
    Integer BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(Integer Value) { FBorderWidth = Value; }
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value) { FImageIndex = Value; }
    THeaderButtons* Buttons() const { return FButtons.get(); }
    // Copies Value's items into the owned collection, which keeps its OnChange link.
    void SetButtons(THeaderButtons* Value) { FButtons->Assign(Value); }
    TButtonAlignment ButtonAlignment() const { return FButtonAlignment; }
    void SetButtonAlignment(TButtonAlignment Value) { FButtonAlignment = Value; }

    // Copies the colours only.
    void AssignColors(THeaderAppearance* Source);

    // Raised only by SetVisible when the visibility changes, Assign included.
    TNotifyEvent OnChange;
    // Raised whenever any item of Buttons reports a change.
    TNotifyEvent OnButtonListChange;

protected:
    // Takes the collection so TFooterAppearance can supply TFooterButtons; unlike the public
    // constructor it leaves the font face unset.
    THeaderAppearance(TPersistent* AOwner, std::unique_ptr<THeaderButtons> Buttons);
    void Changed();
    void OnButtonChanged(TObject* Sender);

    TPersistent* FOwner;
    TColor FColor = 0xC0C0C0;
    TColor FColorTo = 0xFFFFFF;
    AnsiString FCaption;
    std::unique_ptr<TFont> FFont;
    TGradientDirection FGradientDirection = gdVertical;
    bool FVisible = true;
    Integer FHeight = 22;
    TColor FBorderColor = 0;
    Integer FBorderWidth = 1;
    Integer FImageIndex = -1;
    // Holds TFooterButtons when this is a TFooterAppearance; that class's Buttons() relies on it.
    std::unique_ptr<THeaderButtons> FButtons;
    TButtonAlignment FButtonAlignment = baRight;
};

// The footer strip's settings: the header's plus the size grip; its font keeps the platform's
// default face.
class TFooterAppearance : public THeaderAppearance {
public:
    explicit TFooterAppearance(TPersistent* AOwner);
    // The static_cast holds because the only TFooterAppearance constructor passes TFooterButtons
    // to the base.
    TFooterButtons* Buttons() const { return static_cast<TFooterButtons*>(FButtons.get()); }
    void SetButtons(TFooterButtons* Value) { FButtons->Assign(Value); }
    bool SizeGrip() const { return FSizeGrip; }
    // Only stores; Assign calls it when both sides are footer appearances.
    void SetSizeGrip(bool Value) { FSizeGrip = Value; }

private:
    // Target of the handler the footer constructor installs; it forwards to OnButtonChanged.
    void OnButtonsChange(TObject* Sender) { OnButtonChanged(Sender); }
    bool FSizeGrip = true;
};

// The colours every popup button of one dropdown paints with.
class TVadButtonAppearance : public TPersistent {
public:
    TVadButtonAppearance();
    ~TVadButtonAppearance() override;
    void Assign(TPersistent* Source) override;

#include "dropdowns/ColourProperty.h"
    // Each use gives the getter and setter pair, such as BorderColor and SetBorderColor, that
    // Assign calls; the macro is undefined after the last use.
    DROPDOWN_COLOUR(BorderColor)
    DROPDOWN_COLOUR(BorderColorHot)
    DROPDOWN_COLOUR(BorderColorDown)
    DROPDOWN_COLOUR(BorderColorDisabled)
    DROPDOWN_COLOUR(BorderColorChecked)
    DROPDOWN_COLOUR(Color)
    DROPDOWN_COLOUR(ColorTo)
    DROPDOWN_COLOUR(ColorHot)
    DROPDOWN_COLOUR(ColorHotTo)
    DROPDOWN_COLOUR(ColorDown)
    DROPDOWN_COLOUR(ColorDownTo)
    DROPDOWN_COLOUR(ColorChecked)
    DROPDOWN_COLOUR(ColorCheckedTo)
    DROPDOWN_COLOUR(ColorDisabled)
    DROPDOWN_COLOUR(ColorDisabledTo)
#undef DROPDOWN_COLOUR
    TGradientDirection Gradient() const
    {
        return FGradient;
    }
    void SetGradient(TGradientDirection Value);
    TFont* Font() const
    {
        return FFont.get();
    }
    void SetFont(TFont* Value)
    {
        // Copies the settings into the owned font, as the header's SetFont does.
        FFont->Assign(Value);
    }

    // Raised by SetGradient when the direction changes.
    TNotifyEvent OnChange;

private:
    void Changed();

    // The normal-state border and face colours start as clNone; the hot, down, checked and
    // disabled states each have their own values.
    TColor FBorderColor = clNone;
    TColor FBorderColorHot = 0x808080;
    TColor FBorderColorDown = 0x800000;
    TColor FBorderColorDisabled = 0x808080;
    TColor FBorderColorChecked = 0xFF0000;
    TColor FColor = clNone;
    TColor FColorTo = clNone;
    TColor FColorHot = 0xF5F0E1;
    TColor FColorHotTo = 0xF9D2B2;
    TColor FColorDown = 0xF5D8CA;
    TColor FColorDownTo = 0xF9BDA0;
    // The hot colours darkened by 10 % in red and green.
    TColor FColorChecked = DadOrorUdur::BrightnessColor(0xF5F0E1, -10, -10, 0);
    TColor FColorCheckedTo = DadOrorUdur::BrightnessColor(0xF9D2B2, -10, -10, 0);
    TColor FColorDisabled = 0xF2F2F2;
    TColor FColorDisabledTo = clNone;
    TGradientDirection FGradient = gdVertical;
    // Created in the constructor, which sets its face to Tahoma.
    std::unique_ptr<TFont> FFont;
};
