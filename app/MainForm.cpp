/*
 * Builds the program's start window: a title and four large buttons for prize, draw, help and
 * exit, each run through an action with its own function key. On its first showing it takes a lock
 * that tells whether another running copy exists, and then opens the draw store; any failure is
 * reported and the window closes. Once the store is open, closing asks for confirmation, hides the
 * window, disables every action and closes the store. The destructor releases the lock. The prize
 * and draw buttons run modal windows that work on the same store.
 */
#include "app/MainForm.h"

#include "app/DrawStore.h"
#include "app/FormActions.h"
#include "app/Glyphs.h"
#include "app/LotteryForm.h"
#include "app/RewardListForm.h"
#include "app/SelectOptionForm.h"
#include "app/YesNoForm.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Random.h"
#include "platform/win/ShellExecute.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

namespace {

// Takes the running-copy lock without waiting; -1 when another copy holds it.
int TakeInstanceLock()
{
    // O_CREAT makes the lock file on the first run; only the flock held on the descriptor matters,
    // and O_CLOEXEC keeps the descriptor out of programs this one starts.
    const int Fd = ::open(InstanceLockFileName, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (Fd < 0)
        return -1;
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting. The lock lasts as long
    // as the descriptor stays open, so the descriptor is returned and kept.
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(Fd);
        return -1;
    }
    return Fd;
}

} // namespace

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Prize Draw Software");
    SetBorderStyle(bsDialog);
    SetPosition(poDesktopCenter);
    Font()->SetName("細明體");
    Font()->SetHeight(-11);
    SetClientWidth(788);
    SetClientHeight(511);

    ActionList1 = New<TActionList>(this);
    // Wraps a member handler in a closure so each action calls back into this form; Key is the
    // shortcut given to the action.
    auto MakeAction = [this](const char* Name, const char* Caption, TShortCut Key,
                             void (TMainForm::*Handler)(TObject*)) {
        return MakeFormAction(this, ActionList1, Name, Caption, nullptr, Key,
                              [this, Handler](TObject* S) { (this->*Handler)(S); });
    };
    helpAction = MakeAction("helpAction", "Help F1", VK_F1, &TMainForm::helpActionExecute);
    categoryAction = MakeAction("categoryAction", "Prize F2", VK_F2, &TMainForm::categoryActionExecute);
    recordAction = MakeAction("recordAction", "Draw F3", VK_F3, &TMainForm::recordActionExecute);
    exitAction = MakeAction("exitAction", "Exit F12", VK_F12, &TMainForm::exitActionExecute);

    Label2 = New<TLabel>(this);
    Label2->SetName("Label2");
    Label2->SetParent(this);
    Label2->SetAutoSize(false);
    Label2->SetCaption("");
    Label2->SetAlign(alTop);
    Label2->SetHeight(11);

    companyName = New<TLabel>(this);
    companyName->SetName("companyName");
    companyName->SetParent(this);
    companyName->SetAutoSize(false);
    // With both labels aligned to the top, Top 11 keeps the title under the 11-pixel empty Label2.
    companyName->SetTop(11);
    companyName->SetAlign(alTop);
    companyName->SetAlignment(taCenter);
    companyName->SetParentFont(false);
    companyName->Font()->SetName("細明體");
    companyName->Font()->SetHeight(-48);
    companyName->Font()->SetStyle(TFontStyles{fsBold});
    companyName->SetHeight(48);
    companyName->SetCaption("Demo Limited");

    auto MakeButton = [this](const char* Name, TAction* Action, int X, int Y, TGlyphKind Glyph) {
        auto* B = MakeGlyphButton(this, this, Name, Action, Glyph);
        B->SetBounds(X, Y, 200, 80);
        B->SetParentFont(false);
        B->Font()->SetName("細明體");
        B->Font()->SetHeight(-24);
        B->Font()->SetStyle(TFontStyles{fsBold});
        return B;
    };
    // Two rows of two, centred below the title.
    categoryButton = MakeButton("categoryButton", categoryAction, 164, 150, gkPrize);
    // 164 + 200 + 60 + 200 + 164 = 788, the client width, so each pair is centred with a 60-pixel
    // gap; the rows at 150 and 300 leave 70 pixels between the 80-pixel buttons.
    recordButton = MakeButton("recordButton", recordAction, 424, 150, gkDraw);
    helpButton = MakeButton("helpButton", helpAction, 164, 300, gkHelp);
    exitButton = MakeButton("exitButton", exitAction, 424, 300, gkExit);
    // The tab order goes Draw, Prize, Exit, Help, which differs from the on-screen order.
    recordButton->SetTabOrder(0);
    categoryButton->SetTabOrder(1);
    exitButton->SetTabOrder(2);
    helpButton->SetTabOrder(3);

    OnShow = [this](TObject* S) { FormShow(S); };
    OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
}

TMainForm::~TMainForm()
{
    // FInstanceLock stays -1 when the lock was never taken; closing the descriptor releases the
    // flock for the next copy.
    if (FInstanceLock >= 0)
        ::close(FInstanceLock);
}

void TMainForm::FormShow(TObject*)
{
    // FInstanceLock is tested as well: after a failed open the lock is held but FOpened is false,
    // and a later showing must not try again.
    if (FOpened || FInstanceLock >= 0)
        return; // only the first showing opens
    // The running copy is recognised before the database is touched: a copy that opened the
    // file first could wait without end for the other copy's transaction.
    FInstanceLock = TakeInstanceLock();
    if (FInstanceLock < 0) {
        showInformation("The database has been opened.", this);
        Close();
        return;
    }
    switch (DrawStore()->Open()) {
    case TDrawStore::orFailed: {
        // The reason, when the database gave one, stands under the message.
        const AnsiString Reason = DrawStore()->OpenFailure();
        showInformation(Reason.empty() ? AnsiString("Fail to open database.")
                                       : "Fail to open database.\n" + Reason,
                        this);
        Close();
        return;
    }
    // Gives the same message as a lock held by another copy, this time because the store reported
    // the database in use.
    case TDrawStore::orInUse:
        showInformation("The database has been opened.", this);
        Close();
        return;
    case TDrawStore::orOpened:
        break;
    }
    FOpened = true;
    // Runs only after a successful open, never on the failure paths above.
    Randomize();
}

void TMainForm::FormClose(TObject*, TCloseAction& Action)
{
    // A window whose store never opened (the failure paths of FormShow) closes without asking.
    if (!FOpened)
        return;
    if (!askConfirmation("Exit program?", this)) {
        // caNone keeps the window open and leaves the store untouched.
        Action = caNone;
        return;
    }
    Hide();
    // Every action is disabled, so no shortcut key can start prize or draw work after the window
    // is hidden.
    for (Integer I = 0; I < ActionList1->ActionCount(); ++I)
        if (auto* A = dynamic_cast<TCustomAction*>(ActionList1->Actions(I)))
            A->SetEnabled(false);
    // What the windows changed since the last commit (column widths, a cancelled options
    // row) is kept, and the file is left closed cleanly.
    DrawStore()->Close();
    // Cleared so that a later close event neither asks again nor closes the store a second time.
    FOpened = false;
}

void TMainForm::exitActionExecute(TObject*)
{
    Close();
}

void TMainForm::helpActionExecute(TObject*)
{
    // A DatabaseDirectory of "/data" gives "/data/manual.doc". When that file is missing, the key
    // does nothing. A ShellExecute result of 32 or less is the Windows sign of failure.
    const AnsiString Path = DrawStore()->DatabaseDirectory() + "/manual.doc";
    // A machine without a program to open documents would otherwise ignore the key silently.
    if (FileExists(Path) && reinterpret_cast<std::intptr_t>(ShellExecute(
                                nullptr, "open", Path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) <= 32)
        showInformation("Fail to open manual.doc.", this);
}

void TMainForm::categoryActionExecute(TObject*)
{
    // TOwned frees the list window when this method returns.
    TOwned<TRewardListForm> List(New<TRewardListForm>(this));
    List->ShowModal();
}

void TMainForm::recordActionExecute(TObject*)
{
    // A total of zero or less means there is nothing to draw, so no window is built.
    const std::int64_t Total = DrawStore()->TotalQuantity();
    if (Total <= 0) {
        showInformation("No prize, press [Prize] to set the prize and quantity.", this);
        return;
    }
    TOwned<TLotteryForm> Board(New<TLotteryForm>(this));
    TOwned<TSelectOptionForm> Options(New<TSelectOptionForm>(this));
    // The options window starts with the store's whole quantity as its suggestion.
    Options->quantity->SetText(IntToStr(static_cast<long long>(Total)));
    // Only result 1 commits and runs the board; any other result frees both windows without
    // drawing.
    if (Options->ShowModal() == 1) {
        DrawStore()->Commit();
        const TDrawOptions O = Options->EnteredOptions();
        Board->SetPersonsLeft(O.Person);
        Board->grid->SetRowCount(O.Row);
        Board->grid->SetColCount(O.Col);
        Board->SetNoPrizeText(O.NoReward);
        Board->showPanel->SetVisible(O.ShowGift);
        Board->ShowModal();
    }
    // Options is freed before Board, the reverse of the order they were created in.
    Options.reset();
    Board.reset();
}
