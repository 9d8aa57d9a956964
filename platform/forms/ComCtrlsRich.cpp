// TRichEdit over the rich edit window class.

#include "platform/forms/ComCtrls.h"

#include "platform/win/RichEdit.h"

#include <cstring>

// ---- TTextAttributes -----------------------------------------------------------------------------------

void TTextAttributes::Get(CHARFORMATA& Format) const
{
    Format = CHARFORMATA{};
    // The atSelected kind reads the selection's format, and any other kind reads the default text
    // format.
    FRichEdit->Perform(EM_GETCHARFORMAT, FType == atSelected ? SCF_SELECTION : SCF_DEFAULT,
                       reinterpret_cast<LPARAM>(&Format));
}

void TTextAttributes::Set(CHARFORMATA& Format)
{
    FRichEdit->Perform(EM_SETCHARFORMAT, FType == atSelected ? SCF_SELECTION : SCF_DEFAULT,
                       reinterpret_cast<LPARAM>(&Format));
}

TColor TTextAttributes::Color() const
{
    CHARFORMATA F;
    Get(F);
    // Automatic colour is reported as clWindowText, which matches what SetColor sends for that
    // colour.
    return (F.dwEffects & CFE_AUTOCOLOR) ? clWindowText : TColor(F.crTextColor);
}

void TTextAttributes::SetColor(TColor Value)
{
    CHARFORMATA F;
    F.dwMask = CFM_COLOR;
    // clWindowText is sent as automatic colour rather than as RGB, so the text follows the system
    // colour.
    if (Value == clWindowText)
        F.dwEffects = CFE_AUTOCOLOR;
    else
        F.crTextColor = ColorToRGB(Value);
    Set(F);
}

AnsiString TTextAttributes::Name() const
{
    CHARFORMATA F;
    Get(F);
    return AnsiString(F.szFaceName);
}

void TTextAttributes::SetName(const AnsiString& Value)
{
    CHARFORMATA F;
    F.dwMask = CFM_FACE;
    // At most one byte less than the buffer is copied into the face name.
    std::strncpy(F.szFaceName, Value.c_str(), sizeof(F.szFaceName) - 1);
    Set(F);
}

Integer TTextAttributes::Size() const
{
    CHARFORMATA F;
    Get(F);
    // yHeight is in twips, 20 to a point, so 240 gives 12.
    return F.yHeight / 20;
}

void TTextAttributes::SetSize(Integer Value)
{
    CHARFORMATA F;
    F.dwMask = CFM_SIZE;
    F.yHeight = Value * 20;
    Set(F);
}

Integer TTextAttributes::Height() const
{
    // Points become pixels at 96 per inch: 12 points give MulDiv(12, 96, 72) = 16.
    return MulDiv(Size(), 96, 72);
}

void TTextAttributes::SetHeight(Integer Value)
{
    // Pixels become points: 16 gives 12, and MulDiv rounds the result.
    SetSize(MulDiv(Value, 72, 96));
}

TFontStyles TTextAttributes::Style() const
{
    CHARFORMATA F;
    Get(F);
    TFontStyles S;
    if (F.dwEffects & CFE_BOLD)
        S.Include(fsBold);
    if (F.dwEffects & CFE_ITALIC)
        S.Include(fsItalic);
    if (F.dwEffects & CFE_UNDERLINE)
        S.Include(fsUnderline);
    if (F.dwEffects & CFE_STRIKEOUT)
        S.Include(fsStrikeOut);
    return S;
}

void TTextAttributes::SetStyle(TFontStyles Value)
{
    CHARFORMATA F;
    // All four flags are in the mask, so any style missing from Value is switched off and not left
    // as it was.
    F.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    F.dwEffects = (Value.Contains(fsBold) ? DWORD(CFE_BOLD) : 0u) |
                  (Value.Contains(fsItalic) ? DWORD(CFE_ITALIC) : 0u) |
                  (Value.Contains(fsUnderline) ? DWORD(CFE_UNDERLINE) : 0u) |
                  (Value.Contains(fsStrikeOut) ? DWORD(CFE_STRIKEOUT) : 0u);
    Set(F);
}

Integer TTextAttributes::Offset() const
{
    CHARFORMATA F;
    Get(F);
    return F.yOffset;
}

void TTextAttributes::SetOffset(Integer Value)
{
    CHARFORMATA F;
    F.dwMask = CFM_OFFSET;
    F.yOffset = Value;
    Set(F);
}

// ---- Streams -------------------------------------------------------------------------------------------

namespace {

DWORD ReadFromStream(DWORD_PTR Cookie, BYTE* Buffer, LONG Count, LONG* Done)
{
    *Done = reinterpret_cast<TStream*>(Cookie)->Read(Buffer, Count);
    return 0;
}

DWORD WriteToStream(DWORD_PTR Cookie, BYTE* Buffer, LONG Count, LONG* Done)
{
    *Done = reinterpret_cast<TStream*>(Cookie)->Write(Buffer, Count);
    return 0;
}

} // namespace

TRichEditStrings::TRichEditStrings(TCustomRichEdit* ARichEdit) : TMemoStrings(ARichEdit), FRichEdit(ARichEdit)
{
}

void TRichEditStrings::LoadFromStream(TStream* Stream)
{
    // Loading and saving go through the rich edit, so FPlainText decides between RTF and plain
    // text.
    FRichEdit->LoadFromStream(Stream);
}

void TRichEditStrings::SaveToStream(TStream* Stream)
{
    FRichEdit->SaveToStream(Stream);
}

// ---- TCustomRichEdit -----------------------------------------------------------------------------------

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner)
    : TCustomMemo(AOwner), FRichLines(std::make_unique<TRichEditStrings>(this)),
      FSelAttributes(std::make_unique<TTextAttributes>(this, TTextAttributes::atSelected)),
      FDefAttributes(std::make_unique<TTextAttributes>(this, TTextAttributes::atDefaultText))
{
}

TCustomRichEdit::~TCustomRichEdit() = default;

void TCustomRichEdit::CreateParams(TCreateParams& Params)
{
    RegisterRichEditClass();
    TCustomMemo::CreateParams(Params);
    // RegisterRichEditClass runs first so that the RichEdit20A class can be copied into Params.
    CreateSubClass(Params, "RichEdit20A");
}

void TCustomRichEdit::CreateWnd()
{
    TCustomMemo::CreateWnd();
    // The kept text is moved out of the member, so it is streamed in once and freed at the end of
    // the block.
    if (std::unique_ptr<TMemoryStream> Kept = std::move(FKeptRichText)) {
        // The modified flag is read before the stream-in and written back after it, so restoring
        // the kept text leaves the flag as it was.
        const LRESULT Modified = Perform(EM_GETMODIFY, 0, 0);
        Kept->SetPosition(0);
        EDITSTREAM Es;
        Es.dwCookie = reinterpret_cast<DWORD_PTR>(Kept.get());
        Es.pfnCallback = ReadFromStream;
        Perform(EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&Es));
        Perform(EM_SETMODIFY, Modified ? TRUE : FALSE, 0);
    }
    // Without this mask the window sends no EN_SELCHANGE or EN_REQUESTRESIZE, and WndProc never
    // sees them.
    Perform(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE | ENM_REQUESTRESIZE);
}

void TCustomRichEdit::DestroyWnd()
{
    // The formatted text is saved as RTF before the window goes, so a RecreateWnd keeps fonts and
    // colours that the plain text alone would lose.
    if (HandleAllocated() && IsWindow(Handle())) {
        auto Kept = std::make_unique<TMemoryStream>();
        EDITSTREAM Es;
        Es.dwCookie = reinterpret_cast<DWORD_PTR>(Kept.get());
        Es.pfnCallback = WriteToStream;
        Perform(EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&Es));
        FKeptRichText = std::move(Kept);
    }
    TCustomMemo::DestroyWnd();
}

void TCustomRichEdit::SetTextValue(const AnsiString& Value)
{
    // Without a window the new text replaces whatever was kept, so CreateWnd does not stream the
    // old text over it.
    if (!HandleAllocated())
        FKeptRichText.reset();
    TCustomMemo::SetTextValue(Value);
}

Integer TCustomRichEdit::GetTextLen()
{
    GETTEXTLENGTHEX G;
    return Integer(Perform(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&G), 0));
}

void TCustomRichEdit::LoadFromStream(TStream* Stream, bool Selection)
{
    EDITSTREAM Es;
    Es.dwCookie = reinterpret_cast<DWORD_PTR>(Stream);
    Es.pfnCallback = ReadFromStream;
    // With FPlainText false and Selection true this is SF_RTF | SFF_SELECTION, which replaces only
    // the selection.
    WPARAM Format = (FPlainText ? SF_TEXT : SF_RTF) | (Selection ? WPARAM(SFF_SELECTION) : WPARAM(0));
    // Handle() makes the window if it does not exist yet, so the stream has a target.
    Handle();
    Perform(EM_STREAMIN, Format, reinterpret_cast<LPARAM>(&Es));
}

void TCustomRichEdit::SaveToStream(TStream* Stream, bool Selection)
{
    EDITSTREAM Es;
    Es.dwCookie = reinterpret_cast<DWORD_PTR>(Stream);
    Es.pfnCallback = WriteToStream;
    WPARAM Format = (FPlainText ? SF_TEXT : SF_RTF) | (Selection ? WPARAM(SFF_SELECTION) : WPARAM(0));
    // As in LoadFromStream, the window is made first so that there is text to stream out.
    Handle();
    Perform(EM_STREAMOUT, Format, reinterpret_cast<LPARAM>(&Es));
}

void TCustomRichEdit::SelectionChange()
{
    if (OnSelectionChange)
        OnSelectionChange(this);
}

void TCustomRichEdit::RequestSize(const TRect& Rect)
{
    if (OnResizeRequest)
        OnResizeRequest(this, Rect);
}

void TCustomRichEdit::WndProc(TMessage& Message)
{
    // Without a window the text set by message is the control's own; the kept rich text is old.
    if (Message.Msg == WM_SETTEXT && !HandleAllocated())
        FKeptRichText.reset();
    // Reflected notifications are handled here and are not passed to TCustomMemo::WndProc.
    if (Message.Msg == CN_NOTIFY && Message.LParam) {
        const auto* N = reinterpret_cast<const NMHDR*>(Message.LParam);
        if (N->code == EN_SELCHANGE)
            SelectionChange();
        else if (N->code == EN_REQUESTRESIZE)
            RequestSize(reinterpret_cast<const REQRESIZE*>(Message.LParam)->rc);
        return;
    }
    TCustomMemo::WndProc(Message);
}
