/*
 * Edits one prize, a name and a whole-number quantity. Save (F4) closes with modal result 1 and
 * Cancel (Esc) with 2. Fill loads both boxes from a TPrizeStock, and Read writes them back.
 * QuantityRefusal is the single check both Save and Read use, so a quantity that Save accepted is
 * one Read will take. Enter or Tab in either box moves the focus to the next control.
 */
#include "app/RewardForm.h"

#include "app/FormActions.h"
#include "app/Glyphs.h"
#include "app/YesNoForm.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Strings.h"

namespace {

// Background an edit takes while it has the focus.
constexpr TColor FocusColour = 8253677;

} // namespace

TRewardForm::TRewardForm(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Prize Record");
    SetPosition(poDesktopCenter);
    SetBounds(0, 0, 800, 600);
    Font()->SetName("細明體");
    Font()->SetHeight(-16);
    SetShowHint(true);

    ActionList1 = New<TActionList>(this);
    saveAction = MakeFormAction(this, ActionList1, "saveAction", "Save F4", "Save ", VK_F4,
                                [this](TObject* S) { saveActionExecute(S); });
    exitAction = MakeFormAction(this, ActionList1, "exitAction", "Cancel Esc", "Cancel", VK_ESCAPE,
                                [this](TObject* S) { exitActionExecute(S); });

    // Each line is a right-justified label ending at x 370 and an edit starting at x 384. The
    // label sits 4 pixels lower to line up with the edit's text. Both edits send Enter and Tab to
    // idKeyPress.
    auto MakeLine = [this](int Top, const char* LabelName, const char* Caption, const char* EditName,
                           TLabel*& LabelOut) {
        auto* L = New<TLabel>(this);
        L->SetName(LabelName);
        L->SetParent(this);
        L->SetAutoSize(false);
        L->SetAlignment(taRightJustify);
        L->SetBounds(150, Top + 4, 220, 20);
        L->SetCaption(Caption);
        LabelOut = L;
        auto* E = New<TZelEdit>(this);
        E->SetName(EditName);
        E->SetParent(this);
        E->SetBounds(384, Top, 113, 26);
        E->SetColor(clWhite);
        E->SetColorOnFocus(FocusColour);
        E->OnKeyPress = [this](TObject* S, WideChar& K) { idKeyPress(S, K); };
        return E;
    };
    name = MakeLine(70, "nameLabel", "Prize:", "name", nameLabel);
    quantity = MakeLine(126, "quantityLabel", "Quantity:", "quantity", quantityLabel);
    quantity->SetText("1");

    Panel1 = New<TPanel>(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(alBottom);
    Panel1->SetHeight(61);
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetCaption("");
    auto MakeButton = [this](const char* Name, TAction* Action, TGlyphKind Glyph) {
        auto* B = MakeGlyphButton(this, Panel1, Name, Action, Glyph);
        B->SetWidth(100);
        B->SetAlign(alRight);
        return B;
    };
    // Aligned right in creation order: the first one stays at the far right.
    cancelButton = MakeButton("cancelButton", exitAction, gkCancel);
    saveButton = MakeButton("saveButton", saveAction, gkStart);
    // Cancel, 100 wide, went first to the far right; giving Save a Left 100 pixels before Cancel's
    // puts it directly to Cancel's left.
    saveButton->SetLeft(cancelButton->Left() - 100);
    // The keys follow the panel from left to right: after the quantity, Enter reaches Save.
    saveButton->SetTabOrder(0);
    cancelButton->SetTabOrder(1);

    name->SetTabOrder(0);
    quantity->SetTabOrder(1);
    Panel1->SetTabOrder(2);
}

// Returns an empty string when Text is a decimal number of zero or more, storing it in Quantity.
// Otherwise it returns a message starting in lower case, so the message can stand inside a
// sentence. For example, " -3" gives "the quantity -3 is negative" and "abc" gives the not-valid
// message. Zero is accepted.
AnsiString QuantityRefusal(const AnsiString& Text, Integer& Quantity)
{
    if (!TryEntryNumber(Text, Quantity))
        return "'" + Text + "' is not a valid integer value";
    // The draw hands out units: a negative quantity would be taken as units to give.
    if (Quantity < 0)
        return "the quantity " + Trim(Text) + " is negative";
    return "";
}

void TRewardForm::saveActionExecute(TObject*)
{
    if (Trim(name->Text()).empty()) {
        showInformation("Please enter prize.", this);
        return;
    }
    // A quantity the store cannot take is refused here, with the editor still open: what was
    // typed stays, and the keys go back to the quantity to mend it.
    Integer Quantity = 0;
    const AnsiString Refusal = QuantityRefusal(quantity->Text(), Quantity);
    if (!Refusal.empty()) {
        AnsiString Shown = Refusal;
        // Refusal is never empty here, so Shown[0] exists. "the quantity -3 is negative" is shown
        // as "The quantity -3 is negative", while the other message begins with a quote and stays
        // as it is.
        if (Shown[0] >= 'a' && Shown[0] <= 'z')
            Shown[0] = char(Shown[0] - 'a' + 'A');
        showInformation(Shown, this);
        // The focus move is skipped when the box cannot take the focus, but its text is still
        // selected.
        if (quantity->CanFocus())
            quantity->SetFocus();
        quantity->SelectAll();
        return;
    }
    // Closes the modal window with result 1; nothing is stored here.
    SetModalResult(1);
}

void TRewardForm::exitActionExecute(TObject*)
{
    SetModalResult(2);
}

void TRewardForm::idKeyPress(TObject* Sender, WideChar& Key)
{
    if (Key != '\r' && Key != '\t')
        return;
    // Clearing the key keeps Enter and Tab from reaching the edit itself.
    Key = 0;
    // Moves forward through the tab order, only to tab stops: from name to quantity, and from
    // quantity into the panel, where Save comes first.
    SelectNext(dynamic_cast<TWinControl*>(Sender), true, true);
}

void TRewardForm::Fill(const TPrizeStock& Prize)
{
    name->SetText(Prize.Name);
    quantity->SetText(IntToStr(Prize.Quantity));
}

void TRewardForm::Read(TPrizeStock& Prize) const
{
    Integer Q = 0;
    const AnsiString Refusal = QuantityRefusal(quantity->Text(), Q);
    // Read repeats the check and throws with the lower-case refusal text when the box holds a
    // quantity that Save would have refused.
    if (!Refusal.empty())
        throw Exception(Refusal);
    Prize.Name = name->Text();
    Prize.Quantity = Q;
}
