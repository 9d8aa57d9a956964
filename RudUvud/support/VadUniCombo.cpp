// The Unicode combo boxes (VadUni.h).

#include "RudUvud/support/VadUni.h"

#include "platform/rtl/Strings.h"

namespace {

constexpr const char* ChildOwnerProperty = "UniComboBox.Owner";
constexpr const char* ChildProcProperty = "UniComboBox.Proc";

LRESULT UniComboChildProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // The owner and the original procedure are the two properties SubclassChild sets; a window
    // lacking either gets the default wide procedure, so a message arriving before they are set,
    // or after they are removed, never reaches the combo.
    auto* Combo = static_cast<TCustomUNIComboBox*>(GetProp(Wnd, ChildOwnerProperty));
    auto Proc = reinterpret_cast<WNDPROC>(GetProp(Wnd, ChildProcProperty));
    if (!Combo || !Proc)
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    // The properties are removed before the original procedure gets its last message, so nothing
    // reads them once the window is gone.
    if (Msg == WM_NCDESTROY) {
        RemoveProp(Wnd, ChildOwnerProperty);
        RemoveProp(Wnd, ChildProcProperty);
        return CallWindowProcW(Proc, Wnd, Msg, WParam, LParam);
    }
    // The message is wrapped so the combo can handle it; whatever the combo leaves in Result is
    // returned to the window layer.
    TMessage M{Msg, WParam, LParam, 0};
    Combo->ComboWndProc(M, Wnd, Proc);
    return M.Result;
}

} // namespace

// ---- TComboBoxStrings --------------------------------------------------------------------------

bool TComboBoxStrings::Unicode() const
{
    // Before the window exists, and for an 8-bit window, every item call below goes to the
    // platform list instead of the window.
    return OwnerCombo->HandleAllocated() && IsWindowUnicode(OwnerCombo->Handle());
}

HWND TComboBoxStrings::Wnd() const
{
    return OwnerCombo->Handle();
}

TStrings* TComboBoxStrings::PlatformItems() const
{
    return OwnerCombo->TCustomComboBox::Items();
}

Integer TComboBoxStrings::GetCount() const
{
    if (Unicode())
        return Integer(SendMessageW(Wnd(), CB_GETCOUNT, 0, 0));
    return PlatformItems()->Count();
}

WideString TComboBoxStrings::Get(Integer Index) const
{
    if (!Unicode())
        return AnsiToWide(PlatformItems()->Strings(Index));
    // A negative length means the window rejected the index; the item then reads as empty.
    const LRESULT Len = SendMessageW(Wnd(), CB_GETLBTEXTLEN, WPARAM(Index), 0);
    if (Len < 0)
        return WideString();
    // One extra character leaves room for the terminator; the resize then cuts at the first null,
    // so a reply shorter than Len leaves no trailing nulls.
    WideString S(std::size_t(Len) + 1, u'\0');
    const LRESULT Got = SendMessageW(Wnd(), CB_GETLBTEXT, WPARAM(Index), reinterpret_cast<LPARAM>(S.data()));
    if (Got < 0)
        return WideString();
    S.resize(S.find(u'\0'));
    return S;
}

TObject* TComboBoxStrings::GetObject(Integer Index) const
{
    if (Unicode())
        return reinterpret_cast<TObject*>(SendMessageW(Wnd(), CB_GETITEMDATA, WPARAM(Index), 0));
    return PlatformItems()->Objects(Index);
}

void TComboBoxStrings::PutObject(Integer Index, TObject* AObject)
{
    if (Unicode())
        SendMessageW(Wnd(), CB_SETITEMDATA, WPARAM(Index), reinterpret_cast<LPARAM>(AObject));
    else
        PlatformItems()->SetObjects(Index, AObject);
}

void TComboBoxStrings::SetUpdateState(bool Updating)
{
    if (Updating)
        PlatformItems()->BeginUpdate();
    else
        PlatformItems()->EndUpdate();
}

Integer TComboBoxStrings::Add(const WideString& S)
{
    if (!Unicode())
        return PlatformItems()->Add(WideToAnsi(S));
    const LRESULT Index = SendMessageW(Wnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str()));
    // A negative index means the window could not add the string, reported as the list's insert
    // error.
    if (Index < 0)
        throw EOutOfResources(SInsertLineError);
    return Integer(Index);
}

void TComboBoxStrings::Insert(Integer Index, const WideString& S)
{
    if (!Unicode()) {
        PlatformItems()->Insert(Index, WideToAnsi(S));
        return;
    }
    if (SendMessageW(Wnd(), CB_INSERTSTRING, WPARAM(Index), reinterpret_cast<LPARAM>(S.c_str())) < 0)
        throw EOutOfResources(SInsertLineError);
}

void TComboBoxStrings::Delete(Integer Index)
{
    if (Unicode())
        SendMessageW(Wnd(), CB_DELETESTRING, WPARAM(Index), 0);
    else
        PlatformItems()->Delete(Index);
}

void TComboBoxStrings::Clear()
{
    // The text is saved before the reset and written back afterwards, so clearing the items leaves
    // the edit text as it was.
    const WideString Text = ReadWindowWideText(OwnerCombo);
    if (Unicode())
        SendMessageW(Wnd(), CB_RESETCONTENT, 0, 0);
    else
        PlatformItems()->Clear();
    WriteWindowWideText(OwnerCombo, Text);
    OwnerCombo->Update();
}

Integer TComboBoxStrings::IndexOf(const WideString& S)
{
    if (!Unicode())
        return PlatformItems()->IndexOf(WideToAnsi(S));
    // An index of -1 makes the search cover the whole list; -1 comes back when no item matches.
    return Integer(SendMessageW(Wnd(), CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(S.c_str())));
}

// ---- TCustomUNIComboBox ------------------------------------------------------------------------

TCustomUNIComboBox::TCustomUNIComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner), FWideItems(std::make_unique<TComboBoxStrings>(this))
{
    Font()->SetCharset(OEM_CHARSET);
}

TCustomUNIComboBox::~TCustomUNIComboBox() = default;

void TCustomUNIComboBox::CreateWindowHandle(const TCreateParams& Params)
{
    CreateWideWindow(this, Params, u"COMBOBOX");
}

void TCustomUNIComboBox::SubclassChild(HWND Child)
{
    // A child that already carries the owner property is skipped; subclassing it again would store
    // this procedure as the "original" and make each message call itself endlessly.
    if (!Child || GetProp(Child, ChildOwnerProperty))
        return;
    const LONG_PTR Old = GetWindowLongPtr(Child, GWLP_WNDPROC);
    SetProp(Child, ChildOwnerProperty, this);
    SetProp(Child, ChildProcProperty, reinterpret_cast<HANDLE>(Old));
    // Set with the wide function: the child becomes a Unicode window.
    SetWindowLongPtrW(Child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(UniComboChildProc));
}

void TCustomUNIComboBox::CreateWnd()
{
    // Items given while there was no window are added wide once the window is Unicode: the
    // platform list would send them as 8-bit text.
    std::vector<std::pair<WideString, TObject*>> Pending = std::move(FKeptItems);
    // The moved-from vector is cleared so its contents are known to be empty before DestroyWnd
    // fills it again.
    FKeptItems.clear();
    TStrings* Platform = TCustomComboBox::Items();
    for (Integer I = 0; I < Platform->Count(); ++I)
        Pending.emplace_back(AnsiToWide(Platform->Strings(I)), Platform->Objects(I));
    // The platform list is emptied before the window is created, so the base class adds nothing as
    // 8-bit text; those items join Pending and are added wide further down.
    Platform->Clear();
    TCustomComboBox::CreateWnd();
    SubclassChild(ListHandle());
    SubclassChild(EditHandle());
    // The text is read before items are added and the index is set, and written back afterwards
    // for the styles with an edit, so SetItemIndex cannot replace it.
    const WideString Text = ReadWindowWideText(this);
    for (const auto& [S, Object] : Pending)
        FWideItems->AddObject(S, Object);
    if (FKeptIndex >= 0)
        SetItemIndex(FKeptIndex);
    // Reset so that a later CreateWnd with no DestroyWnd in between does not select the old index
    // again.
    FKeptIndex = -1;
    if (Style() == csDropDown || Style() == csSimple)
        WriteWindowWideText(this, Text);
}

void TCustomUNIComboBox::DestroyWnd()
{
    // Only a Unicode window has items to keep; for an 8-bit window the base class keeps them
    // itself.
    if (HandleAllocated() && IsWindowUnicode(Handle())) {
        // The wide items and text are kept here and in the caption holder; the platform list
        // finds an empty window and keeps nothing in 8 bits.
        FKeptItems.clear();
        for (Integer I = 0; I < FWideItems->Count(); ++I)
            FKeptItems.emplace_back(FWideItems->Strings(I), FWideItems->Objects(I));
        // Restored by CreateWnd after the items are back, so the same row is selected again.
        FKeptIndex = ItemIndex();
        const WideString Text = ReadWindowWideText(this);
        SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
        WriteWindowWideText(this, Text);
        FindCaptionHolder(this, Text)->StoredText = Text;
    }
    TCustomComboBox::DestroyWnd();
}

WideString TCustomUNIComboBox::GetSelText()
{
    // With no window, or an 8-bit one, the platform's selected text is widened instead.
    if (!HandleAllocated() || !IsWindowUnicode(Handle()))
        return AnsiToWide(TCustomComboBox::SelText());
    if (Style() != csDropDown && Style() != csSimple)
        return WideString();
    DWORD Start = 0, End = 0;
    SendMessageW(Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    const WideString All = Text();
    // The selection is in characters of the wide text: with "hello", Start 1 and End 3 give "el";
    // an empty selection, or one starting past the end, gives an empty string.
    if (Start >= All.size() || End <= Start)
        return WideString();
    return All.substr(Start, End - Start);
}

void TCustomUNIComboBox::SetSelText(const WideString& Value)
{
    if (HandleAllocated() && !IsWindowUnicode(Handle())) {
        // The platform combo has no selected-text setter: replace through its edit.
        if (HWND Edit = EditHandle())
            SendMessage(Edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(WideToAnsi(Value).c_str()));
        return;
    }
    if (Style() != csDropDown && Style() != csSimple)
        return;
    // The window is created first when it does not exist yet, so the replacement has an edit to go
    // to.
    HandleNeeded();
    if (HWND Edit = EditHandle())
        SendMessageW(Edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomUNIComboBox::KeyPress(WideChar& Key)
{
    // This key skips the base class and reaches only OnKeyPress, when one is set.
    if (Key == 8) {
        if (OnKeyPress)
            OnKeyPress(this, Key);
        return;
    }
    TCustomComboBox::KeyPress(Key);
}

void TCustomUNIComboBox::WndProc(TMessage& Message)
{
    // The selection change is handled entirely here and never reaches the base class: the text is
    // taken from the wide items, or emptied for an index outside them, before the events fire.
    if (Message.Msg == CN_COMMAND && HIWORD(Message.WParam) == CBN_SELCHANGE) {
        const Integer Index = ItemIndex();
        SetText(Index >= 0 && Index < FWideItems->Count() ? FWideItems->Strings(Index) : WideString());
        // A pick is reported as the platform combo reports it (Select: OnSelect, else a change).
        Click();
        Select();
        return;
    }
    // The index at drop-down is kept, so Escape can bring it back in ComboWndProc.
    if (Message.Msg == CN_COMMAND && HIWORD(Message.WParam) == CBN_DROPDOWN)
        FSelAtDrop = ItemIndex();
    TCustomComboBox::WndProc(Message);
}

void TCustomUNIComboBox::ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc)
{
    const auto Own = [&] {
        Message.Result = CallWindowProcW(ComboProc, ComboWnd, Message.Msg, Message.WParam, Message.LParam);
    };
    // For an 8-bit child only character messages get the edit's character handling; every other
    // message goes straight to the original procedure.
    if (!IsWindowUnicode(ComboWnd)) {
        if (Message.Msg == WM_CHAR)
            DoEditCharMsg(Message);
        Own();
        return;
    }
    try {
        // Text messages go unchanged to the original procedure, which handles them wide.
        if (IsWindowTextMessage(Message.Msg)) {
            Own();
            return;
        }
        if (Message.Msg == WM_CHAR) {
            MaskWideChar(Message);
            // The high word is saved before the handlers run; if they clear it, it is put back
            // before unmasking, so the character reaches the window complete.
            const WPARAM Masked = Message.WParam >> 16;
            DoEditCharMsg(Message);
            // A key the press handler takes is consumed: the original procedure never sees it.
            if (DoKeyPress(Message))
                return;
            // The key dispatch hands on the low word only.
            if ((Message.WParam >> 16) == 0)
                Message.WParam |= Masked << 16;
            UnmaskWideChar(Message);
            // With the list open, Return and Escape only close it. Escape also brings back the
            // index from drop-down and its text; for example, the index was 2 at drop-down and is
            // 5 now, so item 2 is selected again.
            if ((Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) && DroppedDown()) {
                const Integer Before = FSelAtDrop;
                SetDroppedDown(false);
                if (Message.WParam == VK_ESCAPE && Before != ItemIndex()) {
                    SetItemIndex(Before);
                    SetText(Before >= 0 ? FWideItems->Strings(Before) : WideString());
                }
                return;
            }
            Own();
            return;
        }
        // A message DeliverImeResult does not take goes to the original procedure.
        if (!DeliverImeResult(ComboWnd, Message))
            Own();
    } catch (...) {
        // The edit window's subclassed procedure, called by the window layer, which cannot carry
        // an error: whatever the key and change handlers raise is shown here, as the control's own
        // messages are (TWinControl::MainWndProc); without an application the caller gets it.
        if (Application)
            Application->HandleException(this);
        else
            throw;
    }
}
