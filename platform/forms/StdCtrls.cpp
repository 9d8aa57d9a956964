// The standard controls: labels, edits and memos, buttons, check boxes and radio buttons, group
// boxes and scroll bars. The list controls are in StdCtrlsLists.cpp.

#include "platform/forms/StdCtrls.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/StdCtrlsInternal.h"
#include "platform/rtl/Guards.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Colors.h"
#include "platform/win/RichEdit.h"

#include <algorithm>

using namespace stdctrls_internal;

namespace {

// Maps a Windows scroll-bar notification code to a TScrollCode. Any other code, such as
// SB_ENDSCROLL, becomes scEndScroll.
TScrollCode ToScrollCode(WORD Code)
{
    switch (Code) {
    case SB_LINEUP:
        return scLineUp;
    case SB_LINEDOWN:
        return scLineDown;
    case SB_PAGEUP:
        return scPageUp;
    case SB_PAGEDOWN:
        return scPageDown;
    case SB_THUMBPOSITION:
        return scPosition;
    case SB_THUMBTRACK:
        return scTrack;
    case SB_TOP:
        return scTop;
    case SB_BOTTOM:
        return scBottom;
    default:
        return scEndScroll;
    }
}

// Measures the font's full line height (tmHeight) on a measuring DC, so it works before any window
// exists. The guards undo the selection and release the DC on return.
Integer FontHeight(TFont* Font)
{
    const TOwnedDC Dc(CreateMeasuringDC());
    const TSelectObject Selected(Dc.get(), Font->Handle());
    TEXTMETRICW Tm;
    GetTextMetricsW(Dc.get(), &Tm);
    return Tm.tmHeight;
}

} // namespace

// ---- TCustomLabel -------------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // Starts opaque to match FTransparent being false. SetTransparent keeps this flag in step with
    // whether Paint fills the background.
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csReplicatable);
    FParentColor = true;
    FColor = clBtnFace;
    SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment Value)
{
    if (FAlignment != Value) {
        FAlignment = Value;
        Invalidate();
    }
}

void TCustomLabel::SetLayout(TTextLayout Value)
{
    if (FLayout != Value) {
        FLayout = Value;
        Invalidate();
    }
}

void TCustomLabel::SetAutoSize(bool Value)
{
    if (FAutoSize != Value) {
        FAutoSize = Value;
        // AdjustBounds returns at once while AutoSize is off, so turning it off keeps the current
        // size.
        AdjustBounds();
    }
}

void TCustomLabel::SetWordWrap(bool Value)
{
    if (FWordWrap != Value) {
        FWordWrap = Value;
        AdjustBounds();
        Invalidate();
    }
}

void TCustomLabel::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    // csOpaque must be off while Paint leaves the background unfilled, which it does when the
    // label is transparent.
    if (Value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value)
{
    if (FShowAccelChar != Value) {
        FShowAccelChar = Value;
        AdjustBounds();
        Invalidate();
    }
}

void TCustomLabel::SetFocusControl(TWinControl* Value)
{
    FFocusControl = Value;
    // FreeNotification makes the focus control report its removal to Notification, which clears
    // this pointer so it never dangles.
    if (Value)
        Value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags)
{
    AnsiString Text = GetText();
    // When measuring, an empty caption or a lone '&' (which draws nothing while prefixes are
    // shown) is measured as a space. This way an auto-sized label keeps one line's height instead
    // of collapsing to zero.
    if ((Flags & DT_CALCRECT) && (Text.empty() || (FShowAccelChar && Text == "&")))
        Text = " ";
    if (!FShowAccelChar)
        Flags |= DT_NOPREFIX;
    Flags = DrawTextBiDiModeFlags(Flags);
    Canvas()->SetFont(Font());
    HDC Dc = Canvas()->Handle();
    // The gray is set both on the DC and on the canvas font, so the disabled color holds whichever
    // of the two is used to draw.
    if (!Enabled()) {
        SetTextColor(Dc, GetSysColor(COLOR_GRAYTEXT));
        Canvas()->Font()->SetColor(clGrayText);
    }
    // The background is already filled by Paint, or deliberately left unfilled, so the text must
    // not paint its own.
    SetBkMode(Dc, TRANSPARENT);
    RECT R = Rect;
    DrawText(Dc, Text.c_str(), int(Text.size()), &R, Flags);
    Rect = R;
}

void TCustomLabel::Paint()
{
    // Indexed by FAlignment, so the order of the entries must follow the values of TAlignment.
    static const UINT Alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    TRect Rect = ClientRect();
    if (!FTransparent) {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->Brush()->SetStyle(bsSolid);
        Canvas()->FillRect(Rect);
    }
    Canvas()->Brush()->SetStyle(bsClear);
    UINT Flags = DT_EXPANDTABS | (FWordWrap ? UINT(DT_WORDBREAK) : 0u) | Alignments[FAlignment];
    if (FLayout != tlTop) {
        TRect Calc = Rect;
        DoDrawText(Calc, Flags | DT_CALCRECT);
        // For centered or bottom layout the text is measured first. For example, a client 40 high
        // with text 16 high gives Offset 24, so the top moves down 24 for tlBottom or 12 for
        // center. Text taller than the client gives a negative offset and starts above the top.
        Integer Offset = Rect.Height() - Calc.Height();
        Rect.Top += FLayout == tlBottom ? Offset : Offset / 2;
    }
    DoDrawText(Rect, Flags);
}

void TCustomLabel::AdjustBounds()
{
    // While loading, the stored bounds are kept, and the size is not recomputed from half-read
    // properties.
    if (!FAutoSize || ComponentState().Contains(csLoading))
        return;
    TRect Rect = ClientRect();
    if (!FWordWrap)
        Rect.Right = Rect.Left + 100000;
    // DoDrawText draws on the label's canvas, which needs the parent's window. Without it the same
    // measurement is done by hand with the same flags.
    if (FParent && FParent->HandleAllocated()) {
        DoDrawText(Rect, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? UINT(DT_WORDBREAK) : 0u));
    } else {
        // Without a window to draw on, measure on a screen-like context.
        const TOwnedDC Dc(CreateMeasuringDC());
        const TSelectObject Selected(Dc.get(), Font()->Handle());
        // An empty caption is measured as a space, as in DoDrawText, so the label keeps one line's
        // height.
        AnsiString Text = GetText().empty() ? AnsiString(" ") : GetText();
        RECT R = Rect;
        DrawText(Dc.get(), Text.c_str(), int(Text.size()), &R,
                 DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? UINT(DT_WORDBREAK) : 0u) |
                     (FShowAccelChar ? 0u : UINT(DT_NOPREFIX)));
        Rect = R;
    }
    Integer X = FLeft;
    // A right-justified label keeps its right edge. For example, at left 10 with width 65,
    // shrinking to width 40 moves the left to 35.
    if (FAlignment == taRightJustify)
        X += FWidth - Rect.Width();
    SetBounds(X, FTop, Rect.Width(), Rect.Height());
}

void TCustomLabel::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        // The base handler runs first, so the new text and font are in place before the bounds are
        // recomputed.
        TGraphicControl::WndProc(Message);
        AdjustBounds();
        Invalidate();
        return;
    case CM_DIALOGCHAR:
        // An accelerator key moves the focus to FocusControl. A Result of 1 tells the sender the
        // key was taken.
        if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(Word(Message.WParam), GetText()) &&
            FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TGraphicControl::WndProc(Message);
}

// ---- TCustomEdit ------------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TStandardWinControl(AOwner)
{
    FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    SetBounds(0, 0, 121, 25);
}

bool TCustomEdit::IsMultiLine()
{
    // The window's own style decides once the window exists. Before that, only a memo counts as
    // multi-line.
    if (HandleAllocated())
        return (GetWindowLong(FHandle, GWL_STYLE) & ES_MULTILINE) != 0;
    return dynamic_cast<TCustomMemo*>(this) != nullptr;
}

void TCustomEdit::CreateParams(TCreateParams& Params)
{
    // Both tables are indexed by enum values, so their order must follow TAlignment and
    // TEditCharCase. Normal case adds no style.
    static const DWORD Alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    static const DWORD Cases[] = {0, ES_UPPERCASE, ES_LOWERCASE};
    RegisterStandardControlClasses();
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "EDIT");
    Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL | Alignments[FAlignment] | Cases[FCharCase];
    if (FReadOnly)
        Params.Style |= ES_READONLY;
    if (!FHideSelection)
        Params.Style |= ES_NOHIDESEL;
    // Any nonzero character turns on ES_PASSWORD. The character itself is sent in CreateWnd.
    if (FPasswordChar)
        Params.Style |= ES_PASSWORD;
    if (FBorderStyle == bsSingle) {
        if (Ctl3D())
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

void TCustomEdit::CreateWnd()
{
    // Text given before the window existed is no change the user made.
    {
        // FCreating is raised only while the base creates the window, so the EN_CHANGE from
        // setting the initial text does not reach Change. The scope guard lowers it again even if
        // creation throws.
        FCreating = true;
        TScopeExit Created([this] { FCreating = false; });
        TWinControl::CreateWnd();
    }
    // A negative MaxLength is sent as 0, which the edit control takes as its default limit.
    SendMessage(FHandle, EM_LIMITTEXT, WPARAM(std::max(FMaxLength, 0)), 0);
    if (FPasswordChar)
        SendMessage(FHandle, EM_SETPASSWORDCHAR, WPARAM(FPasswordChar), 0);
    // Restores the flag saved by DestroyWnd, so a recreated window keeps its modified state.
    SendMessage(FHandle, EM_SETMODIFY, FModified ? TRUE : FALSE, 0);
    AdjustHeight();
}

void TCustomEdit::DestroyWnd()
{
    // Saved before the window goes, because Modified() reads the window while it exists and the
    // field only after.
    FModified = Modified();
    TWinControl::DestroyWnd();
}

void TCustomEdit::AdjustHeight()
{
    if (!FAutoSize || IsMultiLine())
        return;
    // Adds 4 pixels for a 3D client edge or 2 for a flat border, plus 4 of padding. For example, a
    // font 16 high with a 3D border gives a height of 24.
    Integer Border = FBorderStyle == bsSingle ? (Ctl3D() ? 4 : 2) : 0;
    SetHeight(FontHeight(Font()) + Border + 4);
}

void TCustomEdit::SetAutoSize(bool Value)
{
    if (FAutoSize != Value) {
        FAutoSize = Value;
        if (Value)
            AdjustHeight();
    }
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle != Value) {
        FBorderStyle = Value;
        // The border is a window style, so the window is recreated. The height is recomputed
        // because the border width is part of AdjustHeight.
        RecreateWnd();
        AdjustHeight();
    }
}

void TCustomEdit::SetCharCase(TEditCharCase Value)
{
    if (FCharCase == Value)
        return;
    FCharCase = Value;
    if (HandleAllocated()) {
        // The window converts the text it is given: give it again.
        AnsiString Text = GetText();
        RecreateWnd();
        // Set after RecreateWnd so the new window converts the text to the new case.
        SetWindowText(FHandle, Text.c_str());
    }
}

void TCustomEdit::SetHideSelection(bool Value)
{
    if (FHideSelection != Value) {
        FHideSelection = Value;
        // ES_NOHIDESEL is read only when the window is created, so changing it needs a new window.
        RecreateWnd();
    }
}

void TCustomEdit::SetMaxLength(Integer Value)
{
    FMaxLength = Value;
    if (HandleAllocated())
        SendMessage(FHandle, EM_LIMITTEXT, WPARAM(std::max(Value, 0)), 0);
}

bool TCustomEdit::Modified()
{
    if (HandleAllocated())
        return SendMessage(FHandle, EM_GETMODIFY, 0, 0) != 0;
    return FModified;
}

void TCustomEdit::SetModified(bool Value)
{
    FModified = Value;
    if (HandleAllocated())
        SendMessage(FHandle, EM_SETMODIFY, Value ? TRUE : FALSE, 0);
}

void TCustomEdit::SetPasswordChar(WideChar Value)
{
    if (FPasswordChar == Value)
        return;
    FPasswordChar = Value;
    if (HandleAllocated()) {
        SendMessage(FHandle, EM_SETPASSWORDCHAR, WPARAM(Value), 0);
        Invalidate();
    }
}

void TCustomEdit::SetReadOnly(bool Value)
{
    if (FReadOnly == Value)
        return;
    FReadOnly = Value;
    if (HandleAllocated())
        SendMessage(FHandle, EM_SETREADONLY, Value ? TRUE : FALSE, 0);
}

Integer TCustomEdit::SelStart()
{
    DWORD Start = 0, End = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    return Integer(Start);
}

void TCustomEdit::SetSelStart(Integer Value)
{
    // Collapses the selection to an empty one at Value, which places the caret there.
    SendMessage(Handle(), EM_SETSEL, WPARAM(Value), LPARAM(Value));
}

Integer TCustomEdit::SelLength()
{
    DWORD Start = 0, End = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    return Integer(End) - Integer(Start);
}

void TCustomEdit::SetSelLength(Integer Value)
{
    Integer Start = SelStart();
    // The end is counted from the current start, so the length is measured from wherever the
    // selection starts now. EM_SCROLLCARET then brings the caret into view.
    SendMessage(Handle(), EM_SETSEL, WPARAM(Start), LPARAM(Start + Value));
    SendMessage(FHandle, EM_SCROLLCARET, 0, 0);
}

AnsiString TCustomEdit::SelText()
{
    DWORD Start = 0, End = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    if (dynamic_cast<TCustomRichEdit*>(this)) {
        // A rich edit counts its positions in characters (UTF-16 units), as its messages do, not
        // in bytes of the text: it hands out the selected text itself.
        if (End <= Start)
            return "";
        // Allows 3 bytes per UTF-16 unit plus the terminator, so 5 characters get a 16-byte
        // buffer. The buffer is then cut to the count the message returns, and a negative count is
        // taken as 0.
        AnsiString Selected(std::size_t(End - Start) * 3 + 1, '\0');
        LRESULT N = SendMessage(FHandle, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(Selected.data()));
        Selected.resize(std::size_t(std::max<LRESULT>(N, 0)));
        return Selected;
    }
    AnsiString Text = GetText();
    // Both ends are clamped to the text, with End kept at or after Start. That way substr never
    // starts past the end and the length is never negative.
    Start = std::min<DWORD>(Start, DWORD(Text.size()));
    End = std::clamp<DWORD>(End, Start, DWORD(Text.size()));
    return Text.substr(Start, End - Start);
}

void TCustomEdit::SetSelText(const AnsiString& Value)
{
    SendMessage(Handle(), EM_REPLACESEL, 0, Str(Value));
}

void TCustomEdit::SelectAll()
{
    // An end of -1 selects through to the end of the text.
    if (HandleAllocated())
        SendMessage(FHandle, EM_SETSEL, 0, -1);
}

void TCustomEdit::ClearSelection()
{
    SendMessage(Handle(), WM_CLEAR, 0, 0);
}

void TCustomEdit::Clear()
{
    SetText("");
}

void TCustomEdit::CopyToClipboard()
{
    SendMessage(Handle(), WM_COPY, 0, 0);
}

void TCustomEdit::CutToClipboard()
{
    SendMessage(Handle(), WM_CUT, 0, 0);
}

void TCustomEdit::PasteFromClipboard()
{
    SendMessage(Handle(), WM_PASTE, 0, 0);
}

bool TCustomEdit::CanUndo()
{
    // Without a window there is nothing to undo.
    return HandleAllocated() && SendMessage(FHandle, EM_CANUNDO, 0, 0) != 0;
}

void TCustomEdit::Undo()
{
    if (HandleAllocated())
        SendMessage(FHandle, WM_UNDO, 0, 0);
}

void TCustomEdit::ClearUndo()
{
    if (HandleAllocated())
        SendMessage(FHandle, EM_EMPTYUNDOBUFFER, 0, 0);
}

void TCustomEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::DoEnter()
{
    // A click that gives the focus places the caret instead of selecting everything.
    if (FAutoSelect && !FControlState.Contains(csLButtonDown) && !IsMultiLine())
        SelectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND:
        // The edit's notifications arrive as CN_COMMAND. EN_CHANGE is dropped while the window is
        // being created, and the message goes no further either way.
        if (NotifyCode(Message) == EN_CHANGE && !FCreating)
            Change();
        return;
    case CM_TEXTCHANGED:
        TStandardWinControl::WndProc(Message);
        // A multi-line window (and no window at all) reports no programmatic change itself.
        if (!HandleAllocated() || IsMultiLine())
            Change();
        return;
    case CM_FONTCHANGED:
        TStandardWinControl::WndProc(Message);
        // A new font changes the line height that a single-line AdjustHeight fits to.
        AdjustHeight();
        return;
    default:
        TStandardWinControl::WndProc(Message);
        return;
    }
}

// ---- TMemoStrings ---------------------------------------------------------------------------------------

std::vector<AnsiString> TMemoStrings::Split() const
{
    // Lines break at CRLF, a lone CR or a lone LF. A break at the very end adds no empty last
    // line, and empty text gives no lines. For example, "a\r\nb\n" gives {"a","b"} and "a\r\rb"
    // gives {"a","","b"}.
    std::vector<AnsiString> Lines;
    AnsiString Text = FMemo->Text();
    std::size_t Start = 0;
    while (Start < Text.size()) {
        std::size_t Br = Text.find_first_of("\r\n", Start);
        if (Br == AnsiString::npos) {
            Lines.push_back(Text.substr(Start));
            break;
        }
        Lines.push_back(Text.substr(Start, Br - Start));
        Start = Br + ((Text[Br] == '\r' && Br + 1 < Text.size() && Text[Br + 1] == '\n') ? 2 : 1);
    }
    return Lines;
}

void TMemoStrings::Join(const std::vector<AnsiString>& Lines)
{
    // Puts CRLF between lines and none after the last. Split followed by Join therefore turns lone
    // CR or LF breaks into CRLF and drops a break at the end.
    AnsiString Text;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        if (I)
            Text += "\r\n";
        Text += Lines[I];
    }
    FMemo->SetText(Text);
}

bool TMemoStrings::WindowLine(Integer Index, LRESULT& Start, std::size_t& Length, AnsiString* Text) const
{
    if (Index < 0)
        return false;
    HWND H = FMemo->Handle();
    std::u16string Line;
    Start = SendMessage(H, EditHardLineMessage(), WPARAM(Index), reinterpret_cast<LPARAM>(&Line));
    // A negative start from the window is taken as no such line.
    if (Start < 0)
        return false;
    AnsiString Narrow = WideToAnsi(Line);
    // Length is in the window's own units: UTF-16 units for a Unicode window, bytes of the
    // narrowed text otherwise. Start plus Length can therefore serve as a selection end.
    Length = IsWindowUnicode(H) ? Line.size() : Narrow.size();
    if (Text)
        *Text = std::move(Narrow);
    return true;
}

void TMemoStrings::ReplaceRange(LRESULT From, LRESULT To, const AnsiString& S)
{
    HWND H = FMemo->Handle();
    // Selecting then replacing edits the text in place. FALSE keeps the change off the control's
    // undo buffer.
    SendMessage(H, EM_SETSEL, WPARAM(From), LPARAM(To));
    SendMessage(H, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(S.c_str()));
}

AnsiString TMemoStrings::Get(Integer Index) const
{
    if (WindowEditsLines()) {
        // Only the one line is taken from the window.
        LRESULT Start;
        std::size_t Length;
        AnsiString Text;
        if (!WindowLine(Index, Start, Length, &Text))
            Error("List index out of bounds (%d)", Index);
        return Text;
    }
    auto Lines = Split();
    if (Index < 0 || Index >= Integer(Lines.size()))
        Error("List index out of bounds (%d)", Index);
    return Lines[std::size_t(Index)];
}

bool TMemoStrings::WindowEditsLines() const
{
    return FMemo->HandleAllocated();
}

Integer TMemoStrings::GetCount() const
{
    // The window counts its lines without handing over the whole text.
    if (WindowEditsLines())
        return Integer(SendMessage(FMemo->Handle(), EditHardLineMessage(), WPARAM(-1), 0));
    return Integer(Split().size());
}

void TMemoStrings::Put(Integer Index, const AnsiString& S)
{
    if (WindowEditsLines()) {
        // The line's text is replaced in place; its break and the other lines stay as they are.
        LRESULT Start;
        std::size_t Length;
        if (!WindowLine(Index, Start, Length, nullptr))
            Error("List index out of bounds (%d)", Index);
        // Only the line's own characters are replaced, so its break stays.
        ReplaceRange(Start, Start + LRESULT(Length), S);
        return;
    }
    auto Lines = Split();
    if (Index < 0 || Index >= Integer(Lines.size()))
        Error("List index out of bounds (%d)", Index);
    Lines[std::size_t(Index)] = S;
    Join(Lines);
}

void TMemoStrings::Insert(Integer Index, const AnsiString& S)
{
    if (WindowEditsLines()) {
        // Only the new line goes into the window, which lays out again only the lines it touches.
        HWND H = FMemo->Handle();
        const Integer Count = GetCount();
        // Index may equal Count, which appends a line.
        if (Index < 0 || Index > Count)
            Error("List index out of bounds (%d)", Index);
        AnsiString Piece;
        LRESULT At;
        if (Index < Count) {
            At = SendMessage(H, EditHardLineMessage(), WPARAM(Index), 0);
            // Before an existing line, the new text and a CRLF go in at that line's start, so the
            // old line moves down with its own break kept.
            Piece = S + "\r\n";
        } else {
            At = GetWindowTextLength(H);
            // After a line break at the very end the new line needs none of its own.
            const bool Open = SendMessage(H, EditHardLineMessage(), WPARAM(-2), 0) != 0;
            // For example, text "a" (Count 1, no open end) takes "\r\nS", text ending in a break
            // takes S as it is, and an empty memo takes S alone.
            Piece = (Count == 0 || Open) ? S : "\r\n" + S;
        }
        SendMessage(H, EM_SETSEL, WPARAM(At), LPARAM(At));
        SendMessage(H, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Piece.c_str()));
        return;
    }
    // Without a window the same splice on the text: the lines around keep their breaks.
    AnsiString Text = FMemo->Text();
    Integer Line = 0;
    std::size_t At = 0;
    while (Line < Index && At < Text.size()) {
        std::size_t Br = Text.find_first_of("\r\n", At);
        if (Br == AnsiString::npos) {
            At = Text.size();
            ++Line;
            break;
        }
        At = Br + ((Text[Br] == '\r' && Br + 1 < Text.size() && Text[Br + 1] == '\n') ? 2 : 1);
        ++Line;
    }
    if (Index < 0 || Line < Index)
        Error("List index out of bounds (%d)", Index);
    const bool Open = Text.empty() || Text.back() == '\r' || Text.back() == '\n';
    if (At >= Text.size())
        Text += Open ? S : "\r\n" + S;
    else
        Text.insert(At, S + "\r\n");
    FMemo->SetText(Text);
}

void TMemoStrings::Delete(Integer Index)
{
    if (WindowEditsLines()) {
        // The line goes with its break; the last line takes the break before it instead, so the
        // text neither gains nor keeps an empty line. The other lines keep their breaks.
        HWND H = FMemo->Handle();
        LRESULT Start;
        std::size_t Length;
        if (!WindowLine(Index, Start, Length, nullptr))
            Error("List index out of bounds (%d)", Index);
        const LRESULT Next = SendMessage(H, EditHardLineMessage(), WPARAM(Index + 1), 0);
        // A valid start for the next line means this line is not the last. Removing up to that
        // start takes the line together with its break, whatever kind the break is.
        if (Next >= 0) {
            ReplaceRange(Start, Next, "");
            return;
        }
        const LRESULT End = GetWindowTextLength(H);
        const bool Open = SendMessage(H, EditHardLineMessage(), WPARAM(-2), 0) != 0;
        if (Open || Index == 0) {
            ReplaceRange(Start, End, "");
            return;
        }
        LRESULT PrevStart;
        std::size_t PrevLength;
        WindowLine(Index - 1, PrevStart, PrevLength, nullptr);
        // For the last line of "a\r\nb", the range runs from the end of "a" (1) to the end (4),
        // taking "\r\nb" and leaving "a".
        ReplaceRange(PrevStart + LRESULT(PrevLength), End, "");
        return;
    }
    auto Lines = Split();
    if (Index < 0 || Index >= Integer(Lines.size()))
        Error("List index out of bounds (%d)", Index);
    // Join rewrites every break as CRLF.
    Lines.erase(Lines.begin() + Index);
    Join(Lines);
}

void TMemoStrings::Clear()
{
    FMemo->SetText("");
}

AnsiString TMemoStrings::GetTextStr() const
{
    return FMemo->Text();
}

void TMemoStrings::SetTextStr(const AnsiString& Value)
{
    FMemo->SetText(Value);
}

// ---- TCustomMemo ------------------------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* AOwner)
    : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this))
{
    FWordWrapStyle = true;
    FWantReturns = true;
    // A memo keeps the height it is given instead of fitting it to one line of the font.
    SetAutoSize(false);
    SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::CreateParams(TCreateParams& Params)
{
    // Indexed by TScrollStyle, so the order must follow its values: none, horizontal, vertical,
    // both.
    static const DWORD Bars[] = {0, WS_HSCROLL, WS_VSCROLL, WS_HSCROLL | WS_VSCROLL};
    TCustomEdit::CreateParams(Params);
    Params.Style |= ES_MULTILINE | Bars[FScrollBars] | (FWantReturns ? DWORD(ES_WANTRETURN) : 0u);
    // The edit base always adds ES_AUTOHSCROLL, and it must be cleared here for long lines to wrap
    // at the window's edge instead of scrolling.
    if (FWordWrapStyle)
        Params.Style &= ~DWORD(ES_AUTOHSCROLL);
}

void TCustomMemo::SetAlignment(TAlignment Value)
{
    if (FAlignment != Value) {
        FAlignment = Value;
        // A memo's alignment is read as a window style in CreateParams, so the window is rebuilt.
        RecreateWnd();
    }
}

void TCustomMemo::SetScrollBars(TScrollStyle Value)
{
    if (FScrollBars != Value) {
        FScrollBars = Value;
        RecreateWnd();
    }
}

void TCustomMemo::SetWordWrap(bool Value)
{
    if (FWordWrapStyle != Value) {
        FWordWrapStyle = Value;
        RecreateWnd();
    }
}

TPoint TCustomMemo::CaretPos()
{
    DWORD Start = 0, End = 0;
    SendMessage(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    // The caret is the end the user moved last; EM_GETSEL gives the selection in order, and
    // the start is where the caret is after a click or typing.
    LRESULT Line = SendMessage(FHandle, EM_LINEFROMCHAR, WPARAM(End), 0);
    LRESULT LineStart = SendMessage(FHandle, EM_LINEINDEX, WPARAM(Line), 0);
    // The column is counted from the start of End's line. For example, End 12 on a line starting
    // at 10 gives the point (2, line).
    return TPoint{Integer(End) - Integer(LineStart), Integer(Line)};
}

void TCustomMemo::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        TCustomEdit::WndProc(Message);
        // The answer tells the dialog handling which keys the memo keeps. DLGC_WANTTAB stops Tab
        // from moving the focus, and dropping DLGC_WANTALLKEYS lets Enter reach the form.
        if (FWantTabs)
            Message.Result |= DLGC_WANTTAB;
        else
            Message.Result &= ~LRESULT(DLGC_WANTTAB);
        if (!FWantReturns)
            Message.Result &= ~LRESULT(DLGC_WANTALLKEYS);
        return;
    case WM_CHAR:
        // Enter and Tab insert nothing unless the memo wants them (they still reach OnKeyPress).
        if ((Message.WParam == 13 && !FWantReturns) || (Message.WParam == 9 && !FWantTabs)) {
            if (!DoKeyPress(Message))
                Message.Result = 0;
            return;
        }
        break;
    default:
        break;
    }
    TCustomEdit::WndProc(Message);
}

// ---- Buttons ------------------------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TStandardWinControl(AOwner)
{
    FTabStop = true;
    FColor = clBtnFace;
    FParentColor = true;
    // The brush follows the button-face color set just above.
    FBrush->SetColor(FColor);
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    SetBounds(0, 0, 75, 25);
}

void TButton::CreateParams(TCreateParams& Params)
{
    RegisterStandardControlClasses();
    TButtonControl::CreateParams(Params);
    CreateSubClass(Params, "BUTTON");
    // FActive is read at creation, so a recreated window keeps the default look the button had.
    Params.Style |= FActive ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool Value)
{
    if (FDefault == Value)
        return;
    FDefault = Value;
    // The default look follows the focus: a focused button has it; a default one has it while no
    // other button has the focus.
    TCustomForm* Form = GetParentForm(this);
    TWinControl* Active = Form ? Form->ActiveControl() : nullptr;
    // For example, with an edit focused, a default button shows the default look; with another
    // button focused, it does not.
    SetButtonStyle(Active == this || (FDefault && !dynamic_cast<TButton*>(Active)));
}

void TButton::SetButtonStyle(bool Active)
{
    FActive = Active;
    // The low four bits of the style hold the button type. BM_SETSTYLE is sent only when the type
    // differs, and TRUE redraws the button.
    if (HandleAllocated() && ((GetWindowLong(FHandle, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) != Active)
        SendMessage(FHandle, BM_SETSTYLE, Active ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click()
{
    // The form's modal result is set before the base Click runs the OnClick handler.
    if (FModalResult != mrNone)
        if (TCustomForm* Form = GetParentForm(this))
            Form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND:
        if (NotifyCode(Message) == BN_CLICKED)
            Click();
        return;
    case CM_FOCUSCHANGED: {
        // Told to every control of the form; the result stays 0 so that all buttons hear it.
        auto* Sender = reinterpret_cast<TWinControl*>(Message.LParam);
        // The same rule as SetDefault, with Sender as the control that now has the focus.
        SetButtonStyle(Sender == this || (FDefault && !dynamic_cast<TButton*>(Sender)));
        return;
    }
    case CM_DIALOGKEY: {
        // Enter clicks the focused button, else the default button unless another button has the
        // focus; Esc clicks the cancel button.
        TCustomForm* Form = GetParentForm(this);
        TWinControl* Active = Form ? Form->ActiveControl() : nullptr;
        // For example, with an edit focused, Enter clicks the default button; with another button
        // focused, only that button takes Enter. Any Shift, Ctrl or Alt held stops both Enter and
        // Esc.
        bool OtherButtonFocused = Active && Active != this && dynamic_cast<TButton*>(Active);
        bool Enter = Message.WParam == VK_RETURN && (Active == this || (FDefault && !OtherButtonFocused));
        bool Escape = Message.WParam == VK_ESCAPE && FCancel;
        if ((Enter || Escape) && KeyDataToShiftState(Message.LParam).Empty() && CanFocus()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    }
    case CM_DIALOGCHAR:
        // The caption's accelerator clicks the button without moving the focus to it.
        if (IsAccel(Word(Message.WParam), GetText()) && CanFocus()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TButtonControl::WndProc(Message);
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner)
{
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    SetBounds(0, 0, 97, 17);
}

void TCustomCheckBox::CreateParams(TCreateParams& Params)
{
    RegisterStandardControlClasses();
    TButtonControl::CreateParams(Params);
    CreateSubClass(Params, "BUTTON");
    // The state is the component's: the window only shows it.
    Params.Style |= BS_3STATE;
    if (FAlignment == taLeftJustify)
        Params.Style |= BS_LEFTTEXT;
}

void TCustomCheckBox::CreateWnd()
{
    TButtonControl::CreateWnd();
    // Puts the stored state into a new or recreated window, passing FState's value as the check
    // state.
    SendMessage(FHandle, BM_SETCHECK, WPARAM(FState), 0);
}

void TCustomCheckBox::SetAlignment(TLeftRight Value)
{
    if (FAlignment != Value) {
        FAlignment = Value;
        RecreateWnd();
    }
}

void TCustomCheckBox::SetState(TCheckBoxState Value)
{
    if (FState == Value)
        return;
    FState = Value;
    if (HandleAllocated())
        SendMessage(FHandle, BM_SETCHECK, WPARAM(Value), 0);
    // Click fires for changes made from code as well, unless clicks are disabled.
    if (!ClicksDisabled())
        Click();
}

void TCustomCheckBox::Toggle()
{
    switch (FState) {
    case cbUnchecked:
        // The cycle is unchecked, then grayed (only if AllowGrayed), then checked, then unchecked
        // again.
        SetState(FAllowGrayed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    }
}

void TCustomCheckBox::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND:
        if (NotifyCode(Message) == BN_CLICKED)
            Toggle();
        return;
    case CM_DIALOGCHAR:
        if (IsAccel(Word(Message.WParam), GetText()) && CanFocus()) {
            SetFocus();
            // Toggles only if this box really ended up with the focus.
            if (Focused())
                Toggle();
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TButtonControl::WndProc(Message);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    // Only a checked radio button is a tab stop, and SetChecked keeps that true.
    FTabStop = false;
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::CreateParams(TCreateParams& Params)
{
    RegisterStandardControlClasses();
    TButtonControl::CreateParams(Params);
    CreateSubClass(Params, "BUTTON");
    Params.Style |= BS_RADIOBUTTON;
    if (FAlignment == taLeftJustify)
        Params.Style |= BS_LEFTTEXT;
}

void TRadioButton::CreateWnd()
{
    TButtonControl::CreateWnd();
    // Puts the stored check into a new or recreated window.
    SendMessage(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetAlignment(TLeftRight Value)
{
    if (FAlignment != Value) {
        FAlignment = Value;
        RecreateWnd();
    }
}

void TRadioButton::SetChecked(bool Value)
{
    if (FChecked == Value)
        return;
    FChecked = Value;
    SetTabStop(Value);
    if (HandleAllocated())
        SendMessage(FHandle, BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!Value)
        return;
    // Checking one button unchecks every other TRadioButton with the same parent. Each of those
    // calls returns before any Click, so only this button fires.
    if (FParent)
        for (Integer I = 0; I < FParent->ControlCount(); ++I)
            if (auto* Sibling = dynamic_cast<TRadioButton*>(FParent->Controls(I)); Sibling && Sibling != this)
                Sibling->SetChecked(false);
    if (!ClicksDisabled())
        Click();
}

void TRadioButton::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CN_COMMAND:
        if (NotifyCode(Message) == BN_CLICKED)
            SetChecked(true);
        return;
    case CM_DIALOGCHAR:
        if (IsAccel(Word(Message.WParam), GetText()) && CanFocus()) {
            SetFocus();
            if (Focused())
                SetChecked(true);
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TButtonControl::WndProc(Message);
}

// ---- TCustomGroupBox ------------------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner)
{
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents,
                                  csSetCaption,      csDoubleClicks, csReplicatable};
    FColor = clBtnFace;
    FParentColor = true;
    FBrush->SetColor(FColor);
    SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect)
{
    TCustomControl::AdjustClientRect(Rect);
    // Leaves room for the caption's line height plus a 2-pixel inset on every side, so aligned
    // children stay inside the frame.
    Rect.Top += FontHeight(Font());
    Rect.Left += 2;
    Rect.Top += 2;
    Rect.Right -= 2;
    Rect.Bottom -= 2;
}

void TCustomGroupBox::Paint()
{
    TCanvas* C = Canvas();
    C->SetFont(Font());
    Integer H = C->TextHeight("0");
    TRect R = ClientRect();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(R);
    // The frame starts half a text line down, so the caption sits across its top edge.
    RECT Frame{R.Left, R.Top + H / 2, R.Right, R.Bottom};
    DrawEdge(C->Handle(), &Frame, EDGE_ETCHED, BF_RECT);
    AnsiString Text = GetText();
    if (!Text.empty()) {
        RECT T{8, 0, 8, H};
        DrawText(C->Handle(), Text.c_str(), int(Text.size()), &T, DT_CALCRECT | DT_SINGLELINE);
        // The caption box starts 8 pixels in and is widened by 4, but ends at least 4 short of the
        // right side. Filling it with the background breaks the frame line behind the text, which
        // is then drawn 2 pixels in.
        T.Right = std::min<Integer>(T.Right + 4, R.Right - 4);
        C->FillRect(TRect{T.Left, T.Top, T.Right, T.Bottom});
        SetBkMode(C->Handle(), TRANSPARENT);
        SetTextColor(C->Handle(), Enabled() ? ColorToRGB(Font()->Color()) : GetSysColor(COLOR_GRAYTEXT));
        RECT Tt{T.Left + 2, T.Top, T.Right, T.Bottom};
        DrawText(C->Handle(), Text.c_str(), int(Text.size()), &Tt, DT_SINGLELINE);
    }
}

void TCustomGroupBox::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_DIALOGCHAR:
        if (IsAccel(Word(Message.WParam), GetText()) && CanFocus()) {
            // The accelerator gives the focus to the first control inside the box.
            SelectFirst();
            Message.Result = 1;
            return;
        }
        break;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        TCustomControl::WndProc(Message);
        Invalidate();
        // Realigned because AdjustClientRect depends on the font height.
        Realign();
        return;
    default:
        break;
    }
    TCustomControl::WndProc(Message);
}

// ---- TScrollBar -------------------------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner) : TStandardWinControl(AOwner)
{
    FControlStyle = TControlStyle{csFramed, csDoubleClicks};
    FTabStop = true;
    // The height is the system's standard height for a horizontal scroll bar.
    SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
}

void TScrollBar::CreateParams(TCreateParams& Params)
{
    RegisterStandardControlClasses();
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, "SCROLLBAR");
    Params.Style |= FKind == sbHorizontal ? SBS_HORZ : SBS_VERT;
}

void TScrollBar::CreateWnd()
{
    TWinControl::CreateWnd();
    // Puts the stored range, page and position into the new window.
    UpdateWindow();
}

void TScrollBar::UpdateWindow()
{
    if (!HandleAllocated())
        return;
    SCROLLINFO Si;
    Si.fMask = SIF_ALL;
    Si.nMin = FMin;
    // With a page, the window's range is extended by the page size minus 1. For example, Min 0,
    // Max 100 and PageSize 10 send nMax 109 and nPage 10.
    Si.nMax = FMax + (FPageSize > 0 ? FPageSize - 1 : 0);
    Si.nPage = UINT(std::max(FPageSize, 0));
    Si.nPos = FPosition;
    SetScrollInfo(FHandle, SB_CTL, &Si, TRUE);
}

void TScrollBar::SetKind(TScrollBarKind Value)
{
    if (FKind == Value)
        return;
    FKind = Value;
    if (!ComponentState().Contains(csLoading))
        SetBounds(FLeft, FTop, FHeight, FWidth);
    RecreateWnd();
}

void TScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax)
{
    if (AMax < AMin)
        throw EInvalidOperation(SScrollBarRange);
    // A reversed range raises. The position is clamped into the range (150 in 0..100 becomes 100),
    // and OnChange fires only if the position really changed.
    APosition = std::clamp(APosition, AMin, AMax);
    bool Changed = APosition != FPosition;
    FMin = AMin;
    FMax = AMax;
    FPosition = APosition;
    UpdateWindow();
    if (Changed)
        Change();
}

void TScrollBar::SetPageSize(Integer Value)
{
    // The page may run from 0 up to the size of the whole range, which is 101 for 0..100.
    if (Value < 0 || Value > FMax - FMin + 1)
        throw EInvalidOperation(SScrollBarRange);
    FPageSize = Value;
    UpdateWindow();
}

void TScrollBar::Change()
{
    if (OnChange)
        OnChange(this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, Integer& ScrollPos)
{
    if (OnScroll)
        OnScroll(this, ScrollCode, ScrollPos);
}

void TScrollBar::WndProc(TMessage& Message)
{
    if (Message.Msg != CN_HSCROLL && Message.Msg != CN_VSCROLL) {
        TStandardWinControl::WndProc(Message);
        return;
    }
    WORD Code = LOWORD(Message.WParam);
    Integer Pos = FPosition;
    // The last position a page can start at.
    Integer Last = FPageSize > 0 ? FMax - FPageSize + 1 : FMax;
    switch (Code) {
    case SB_LINEUP:
        Pos -= FSmallChange;
        break;
    case SB_LINEDOWN:
        Pos += FSmallChange;
        break;
    case SB_PAGEUP:
        Pos -= FLargeChange;
        break;
    case SB_PAGEDOWN:
        Pos += FLargeChange;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        SCROLLINFO Si;
        Si.fMask = SIF_TRACKPOS;
        // SIF_TRACKPOS gives the full 32-bit thumb position. The 16-bit HIWORD is used only if
        // GetScrollInfo fails.
        Pos = GetScrollInfo(FHandle, SB_CTL, &Si) ? Si.nTrackPos : Integer(HIWORD(Message.WParam));
        break;
    }
    case SB_TOP:
        Pos = FMin;
        break;
    case SB_BOTTOM:
        Pos = Last;
        break;
    default:
        break;
    }
    // std::max keeps the upper bound from falling below FMin, which std::clamp needs.
    Pos = std::clamp(Pos, FMin, std::max(FMin, Last));
    // OnScroll sees the clamped position and may change it through the reference. SetPosition then
    // applies whatever value it holds.
    Scroll(ToScrollCode(Code), Pos);
    SetPosition(Pos);
    Message.Result = 0;
}
