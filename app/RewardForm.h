#pragma once

// The prize editor: a prize's name and quantity, saved with F4 or left with Esc. It fills from
// a prize and is read back into one; the list decides what is stored.

#include "app/DrawStore.h"
#include "controls/ZelEdit.h"
#include "controls/ZevButton.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/ExtCtrlsPanels.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TRewardForm : public TForm {
public:
    explicit TRewardForm(TComponent* AOwner);

    TLabel* nameLabel = nullptr;
    TLabel* quantityLabel = nullptr;
    TZelEdit* name = nullptr;
    TZelEdit* quantity = nullptr;
    TPanel* Panel1 = nullptr;
    TZevButton* saveButton = nullptr;
    TZevButton* cancelButton = nullptr;
    TActionList* ActionList1 = nullptr;
    TAction* saveAction = nullptr;
    TAction* exitAction = nullptr;

    void saveActionExecute(TObject* Sender);
    void exitActionExecute(TObject* Sender);
    void idKeyPress(TObject* Sender, WideChar& Key);

    void Fill(const TPrizeStock& Prize);
    // The entries as a prize (the id untouched). Exception with the refusal's text when the
    // quantity is not one the store takes (Save refuses such a quantity first).
    void Read(TPrizeStock& Prize) const;
};

// Why Text is not a quantity a prize can have ("" when it is one, Quantity then holding it): a
// text that is no integer, or a negative number. The editor and the import share this rule.
AnsiString QuantityRefusal(const AnsiString& Text, Integer& Quantity);
