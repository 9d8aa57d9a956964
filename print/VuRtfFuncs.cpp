/*
 * Moves RTF between rich-edit controls and streams or strings by sending EM_STREAMIN or
 * EM_STREAMOUT with a callback that reads from or writes to the TStream passed as the cookie. Most
 * public calls wrap their work in a TemporaryParent, which lends a parent to a memo that has none
 * and takes it back when the scope ends. The lowered class name picks the path: the Rx and Jvx
 * rich edits get their text through SetSelText, clearing or EM_GETTEXTLENGTHEX, and the others
 * through streaming.
 */
#include "print/VuRtfFuncs.h"

#include "platform/forms/Forms.h"
#include "platform/win/Messages.h"

#include <algorithm>
#include <cctype>

namespace {

DWORD StreamIn(DWORD_PTR Cookie, BYTE* Buffer, LONG Count, LONG* Done)
{
    auto* S = reinterpret_cast<TStream*>(Cookie);
    // Reads at most what is left, and a position past the end counts as nothing left. With Size
    // 10, Position 4 and Count 4096, Want is 6; the next call finds 0 left and reports Done 0,
    // which ends the transfer.
    Int64 Left = S->Size() - S->Position();
    LONG Want = static_cast<LONG>(std::min<Int64>(Count, std::max<Int64>(Left, 0)));
    LONG Read = Want > 0 ? S->Read(Buffer, Want) : 0;
    *Done = Read;
    // A short read reports failure, which stops the control's streaming.
    return Read == Want ? 0 : DWORD(0x80004005); // E_FAIL
}

DWORD StreamOut(DWORD_PTR Cookie, BYTE* Buffer, LONG Count, LONG* Done)
{
    auto* S = reinterpret_cast<TStream*>(Cookie);
    *Done = Count > 0 ? S->Write(Buffer, Count) : 0;
    // Reports success every time; Done carries how many bytes Write took.
    return 0;
}

AnsiString LowerClassName(TCustomMemo* Memo)
{
    AnsiString N = Memo->ClassName();
    // Lowered so the class-name checks below match whatever the case of the class name.
    std::transform(N.begin(), N.end(), N.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return N;
}

void StreamInto(TCustomMemo* Memo, TStream* Stream, bool Selection = true)
{
    EDITSTREAM Es;
    Es.dwCookie = reinterpret_cast<DWORD_PTR>(Stream);
    Es.pfnCallback = StreamIn;
    // The handle is asked for before Perform, so callers run this inside a TemporaryParent because
    // a rich edit without a parent has no window.
    Memo->Handle();
    // With SFF_SELECTION the RTF replaces only the current selection; without it, it replaces the
    // whole content.
    Memo->Perform(EM_STREAMIN, SF_RTF | (Selection ? WPARAM(SFF_SELECTION) : WPARAM(0)),
                  reinterpret_cast<LPARAM>(&Es));
}

// A rich edit needs a parent window to have a window of its own. A memo without one gets the
// application's main form (or, before there is one, a hidden form made for the call) for the
// time of the operation, and its own parent (none) back afterwards, also on failure.
class TemporaryParent {
public:
    explicit TemporaryParent(TCustomMemo* Memo) : FMemo(Memo)
    {
        if (Memo->Parent())
            return;
        TWinControl* Host = Application ? Application->MainForm() : nullptr;
        if (!Host) {
            FOwnHost = New<TForm>(nullptr);
            FOwnHost->SetBorderStyle(bsNone);
            FOwnHost->SetBounds(0, 0, 0, 0);
            Host = FOwnHost;
        }
        Memo->SetParent(Host);
        FSet = true;
    }
    ~TemporaryParent()
    {
        // FSet is only true when the constructor lent a parent, so a memo that came with its own
        // parent keeps it.
        if (FSet)
            FMemo->SetParent(nullptr);
        if (FOwnHost)
            FOwnHost->Free();
    }
    TemporaryParent(const TemporaryParent&) = delete;
    TemporaryParent& operator=(const TemporaryParent&) = delete;

private:
    TCustomMemo* FMemo;
    TForm* FOwnHost = nullptr;
    bool FSet = false;
};

} // namespace

void InsertRtfStream(TCustomMemo* Memo, TStream* Stream)
{
    TemporaryParent Parent(Memo);
    StreamInto(Memo, Stream);
}

void InsertRtfText(TCustomMemo* Memo, const AnsiString& Text)
{
    // These controls take the text through SetSelText instead of streaming, so for them an empty
    // text still reaches SetSelText.
    if (IsRxRichEdit(Memo)) {
        Memo->SetSelText(Text);
        return;
    }
    if (Text.empty())
        return;
    TMemoryStream S;
    S.WriteString(Text);
    S.SetPosition(0);
    TemporaryParent Parent(Memo); // the rich edits of the table have their host already
    StreamInto(Memo, &S);
}

void SetRtfText(TCustomMemo* Memo, const AnsiString& Text)
{
    if (IsRxRichEdit(Memo)) {
        // Emptied first, so inserting at the selection leaves the text as the whole content.
        Memo->SetText("");
        InsertRtfText(Memo, Text);
        return;
    }
    TMemoryStream S;
    S.WriteString(Text);
    S.SetPosition(0);
    TemporaryParent Parent(Memo);
    StreamInto(Memo, &S, false);
}

void GetRtfTextStream(TCustomMemo* Memo, TStream* Stream)
{
    EDITSTREAM Es;
    Es.dwCookie = reinterpret_cast<DWORD_PTR>(Stream);
    Es.pfnCallback = StreamOut;
    Memo->Handle();
    Memo->Perform(EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&Es));
}

AnsiString GetRtfText(TCustomMemo* Memo)
{
    TMemoryStream S;
    TemporaryParent Parent(Memo);
    GetRtfTextStream(Memo, &S);
    // An empty stream gives an empty string without reading Memory.
    return S.Size() ? AnsiString(static_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()))
                    : AnsiString();
}

TRichEdit* CreateTRichEdit()
{
    TRichEdit* R = New<TRichEdit>(nullptr);
    R->SetWidth(0);
    R->SetHeight(0);
    R->SetWordWrap(false);
    R->SetMaxLength(1000000);
    return R;
}

Integer GetLastOffset(TCustomMemo* Memo, GETTEXTLENGTHEX& Info)
{
    if (IsRxRichEdit(Memo)) {
        TemporaryParent Parent(Memo);
        // The caller's Info sets how the length is counted; the other memos ignore Info and answer
        // with WM_GETTEXTLENGTH.
        return static_cast<Integer>(Memo->Perform(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&Info), 0));
    }
    return GetTextLength(Memo);
}

bool IsRichEdit98(TCustomMemo* Memo)
{
    return LowerClassName(Memo) == "trichedit98";
}

bool IsRxRichEdit(TCustomMemo* Memo)
{
    AnsiString N = LowerClassName(Memo);
    return N == "trxrichedit" || N == "trxdbrichedit" || N == "tjvxrichedit" || N == "tjvxdbrichedit";
}

Integer GetTextLength(TCustomMemo* Memo)
{
    TemporaryParent Parent(Memo);
    return static_cast<Integer>(Memo->Perform(WM_GETTEXTLENGTH, 0, 0));
}
