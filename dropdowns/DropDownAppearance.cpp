/*
 * Implements the popup's header and footer settings, their button collections and the popup button
 * colours. A button's caption, enabled state or width change goes through PropChanged to the
 * collection's Update, then to Change and OnChange, which the owning appearance raises again as
 * OnButtonListChange. Each Assign copies field by field only from a source of the exact same
 * dynamic type.
 */
#include "dropdowns/DropDownAppearance.h"

#include <typeinfo>

// ---- Header and footer buttons ----------------------------------------------------------------

void THeaderButton::PropChanged()
{
    // The collection tells its change at once, or once at the end of an update.
    Changed(false);
}

// The setters compare first, so storing an unchanged caption, enabled state or width raises no
// notification.
void THeaderButton::SetCaption(const AnsiString& Value)
{
    if (FCaption != Value) {
        FCaption = Value;
        PropChanged();
    }
}

void THeaderButton::SetEnabled(bool Value)
{
    if (FEnabled != Value) {
        FEnabled = Value;
        PropChanged();
    }
}

void THeaderButton::SetWidth(Integer Value)
{
    if (FWidth != Value) {
        FWidth = Value;
        PropChanged();
    }
}

void THeaderButton::Assign(TPersistent* Source)
{
    auto* B = dynamic_cast<THeaderButton*>(Source);
    // The typeid test turns away a footer button given to a header button and the reverse, so only
    // same-type sources reach the copies below.
    if (!B || typeid(*B) != typeid(*this)) {
        TCollectionItem::Assign(Source);
        return;
    }
    // Caption, enabled and width go through their setters and may each notify separately; image
    // index and height are stored without notification.
    SetCaption(B->Caption());
    FImageIndex = B->ImageIndex();
    SetEnabled(B->Enabled());
    SetWidth(B->Width());
    SerHeight(B->Height());
}

void TFooterButton::Assign(TPersistent* Source)
{
    // A footer button source passes the base typeid test; the modal result is then added here.
    THeaderButton::Assign(Source);
    if (auto* B = dynamic_cast<TFooterButton*>(Source))
        FModalResult = B->ModalResult();
}

THeaderButtons::THeaderButtons(TPersistent* AOwner) : THeaderButtons(AOwner, ItemClassOf<THeaderButton>()) {}

THeaderButtons::THeaderButtons(TPersistent* AOwner, TCollectionItemClass ItemClass)
    : TCollection(std::move(ItemClass)), FOwner(AOwner)
{
}

void THeaderButtons::Change()
{
    if (OnChange)
        OnChange(this);
}

void THeaderButtons::Update(TCollectionItem* Item)
{
    // Every update the collection reports reaches OnChange after the base handling.
    TCollection::Update(Item);
    Change();
}

TFooterButtons::TFooterButtons(TPersistent* AOwner) : THeaderButtons(AOwner, ItemClassOf<TFooterButton>()) {}

// ---- Header and footer appearances --------------------------------------------------------------

THeaderAppearance::THeaderAppearance(TPersistent* AOwner)
    : THeaderAppearance(AOwner, std::make_unique<THeaderButtons>(AOwner))
{
    // Only this constructor sets the face; the protected one that TFooterAppearance uses leaves
    // the font's default face.
    FFont->SetName("Tahoma");
}

THeaderAppearance::THeaderAppearance(TPersistent* AOwner, std::unique_ptr<THeaderButtons> Buttons)
    : FOwner(AOwner), FFont(std::make_unique<TFont>()), FButtons(std::move(Buttons))
{
    // The lambda refers to this appearance, which owns the collection through FButtons. Button
    // changes become OnButtonListChange, not OnChange.
    FButtons->OnChange = [this](TObject* Sender) { OnButtonChanged(Sender); };
}

THeaderAppearance::~THeaderAppearance() = default;

void THeaderAppearance::Changed()
{
    if (OnChange)
        OnChange(this);
}

void THeaderAppearance::OnButtonChanged(TObject*)
{
    if (OnButtonListChange)
        OnButtonListChange(this);
}

void THeaderAppearance::SetVisible(bool Value)
{
    if (FVisible != Value) {
        FVisible = Value;
        Changed();
    }
}

void THeaderAppearance::AssignColors(THeaderAppearance* Source)
{
    // A null source or one of another dynamic type is ignored; the font and gradient direction are
    // copied with the colours.
    if (!Source || typeid(*Source) != typeid(*this))
        return;
    FColorTo = Source->ColorTo();
    FColor = Source->Color();
    FBorderColor = Source->BorderColor();
    FFont->Assign(Source->Font());
    FGradientDirection = Source->GradientDirection();
}

void THeaderAppearance::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<THeaderAppearance*>(Source);
    if (!S || typeid(*S) != typeid(*this))
        return; // only appearances of the same kind copy
    // These fields are copied directly, so none of them raises OnChange; only SetVisible below
    // can, when the visibility differs.
    FColorTo = S->FColorTo;
    FColor = S->FColor;
    FCaption = S->FCaption;
    FFont->Assign(S->FFont.get());
    FGradientDirection = S->FGradientDirection;
    FHeight = S->FHeight;
    FBorderColor = S->FBorderColor;
    FBorderWidth = S->FBorderWidth;
    FImageIndex = S->FImageIndex;
    // The static_cast holds because the typeid check above makes S a TFooterAppearance whenever
    // this is one.
    if (auto* F = dynamic_cast<TFooterAppearance*>(this))
        F->SetSizeGrip(static_cast<TFooterAppearance*>(S)->SizeGrip());
    SetVisible(S->FVisible);
    FButtonAlignment = S->FButtonAlignment;
    // Items are copied into the existing collection, so the OnChange handler set in the
    // constructor stays attached.
    FButtons->Assign(S->FButtons.get());
}

TFooterAppearance::TFooterAppearance(TPersistent* AOwner)
    : THeaderAppearance(AOwner, std::make_unique<TFooterButtons>(AOwner))
{
    // Replaces the handler the base constructor set; it forwards to OnButtonChanged, so footer
    // button changes also raise OnButtonListChange.
    FButtons->OnChange = [this](TObject* Sender) { OnButtonsChange(Sender); };
}

// ---- Button appearance ------------------------------------------------------------------------------

TVadButtonAppearance::TVadButtonAppearance() : FFont(std::make_unique<TFont>())
{
    FFont->SetName("Tahoma");
}

TVadButtonAppearance::~TVadButtonAppearance() = default;

void TVadButtonAppearance::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TVadButtonAppearance::SetGradient(TGradientDirection Value)
{
    if (FGradient != Value) {
        FGradient = Value;
        Changed();
    }
}

void TVadButtonAppearance::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TVadButtonAppearance*>(Source);
    // Any TVadButtonAppearance, a derived one included, is accepted; other sources go to
    // TPersistent::Assign.
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    SetBorderColor(S->BorderColor());
    SetBorderColorHot(S->BorderColorHot());
    SetBorderColorDown(S->BorderColorDown());
    SetBorderColorDisabled(S->BorderColorDisabled());
    SetBorderColorChecked(S->BorderColorChecked());
    SetColor(S->Color());
    SetColorTo(S->ColorTo());
    SetColorHot(S->ColorHot());
    SetColorHotTo(S->ColorHotTo());
    SetColorDown(S->ColorDown());
    SetColorDownTo(S->ColorDownTo());
    SetColorChecked(S->ColorChecked());
    SetColorCheckedTo(S->ColorCheckedTo());
    SetColorDisabled(S->ColorDisabled());
    SetColorDisabledTo(S->ColorDisabledTo());
    // SetGradient raises OnChange only when the direction differs.
    SetGradient(S->Gradient());
}
