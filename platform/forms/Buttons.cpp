/*
 * Lays out, paints and drives two kinds of buttons that show a glyph strip and a caption, both
 * drawn through DrawButtonGlyphAndCaption. TSpeedButton is a windowless control that keeps its own
 * state (up, down, exclusive, disabled) from mouse events and keeps the buttons of a group
 * exclusive through UpdateExclusive. TBitBtn leaves its behaviour to a window-class button and
 * paints only the face, reading pushed and focus from BM_GETSTATE. Setters store the value and
 * invalidate, so the next Paint or PaintButton shows it.
 */
#include "platform/forms/Buttons.h"

#include "platform/forms/Forms.h"
#include "platform/win/Colors.h"

#include <algorithm>

// Places glyph and caption one after the other along the layout's axis, centred on the other axis;
// for example, glyph left, a 16-wide slice, 40-wide text, spacing 4, width 100 and margin -1 give
// Total 60 and Start 20, so the glyph sits at Left+20 and the text at Left+40.
void DrawButtonGlyphAndCaption(TCanvas* Canvas, const TRect& Client, TBitmap* Glyph, Integer NumGlyphs,
                               TButtonState State, const AnsiString& Caption, TButtonLayout Layout,
                               Integer Margin, Integer Spacing, bool Enabled, TFont* Font)
{
    HDC Dc = Canvas->Handle();
    // The font is selected before measuring, so DT_CALCRECT and the later drawing use the same
    // font.
    SelectObject(Dc, Font->Handle());
    // The glyph slice for the state; missing slices fall back to the first.
    Integer GW = 0, GH = 0, Slice = 0;
    if (Glyph && !Glyph->Empty()) {
        // The strip is cut into equal slices: a 64-wide strip with 4 glyphs gives 16-wide slices;
        // bsDown wants slice 2, which a 2-glyph strip lacks, so slice 0 is drawn.
        NumGlyphs = std::clamp(NumGlyphs, 1, 4);
        GW = Glyph->Width() / NumGlyphs;
        GH = Glyph->Height();
        Integer Wanted = State == bsDisabled ? 1 : State == bsDown ? 2 : State == bsExclusive ? 3 : 0;
        Slice = Wanted < NumGlyphs ? Wanted : 0;
    }
    // No caption takes no room: the glyph alone is centred.
    RECT TextSize{0, 0, 0, 0};
    if (!Caption.empty()) {
        // With DT_CALCRECT and a single line, DrawText only measures, narrowing Right to the
        // text's width.
        TextSize.Right = Client.Width();
        DrawText(Dc, Caption.c_str(), int(Caption.size()), &TextSize, DT_CALCRECT | DT_SINGLELINE);
    }
    Integer TW = TextSize.Right - TextSize.Left, TH = TextSize.Bottom - TextSize.Top;
    bool Horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    // The spacing counts only when there is both a glyph and text.
    Integer Gap = (GW > 0 && TW > 0) ? Spacing : 0;
    Integer Total = Horizontal ? GW + Gap + TW : GH + Gap + TH;
    Integer Avail = Horizontal ? Client.Width() : Client.Height();
    // A negative margin centres the pair; otherwise the pair starts that far from the left or top
    // edge, whichever side the glyph is on.
    Integer Start = Margin >= 0 ? Margin : (Avail - Total) / 2;
    Integer GX, GY, TX, TY;
    if (Horizontal) {
        GY = Client.Top + (Client.Height() - GH) / 2;
        TY = Client.Top + (Client.Height() - TH) / 2;
        if (Layout == blGlyphLeft) {
            GX = Client.Left + Start;
            TX = GX + GW + Gap;
        } else {
            TX = Client.Left + Start;
            GX = TX + TW + Gap;
        }
    } else {
        GX = Client.Left + (Client.Width() - GW) / 2;
        TX = Client.Left + (Client.Width() - TW) / 2;
        if (Layout == blGlyphTop) {
            GY = Client.Top + Start;
            TY = GY + GH + Gap;
        } else {
            TY = Client.Top + Start;
            GY = TY + TH + Gap;
        }
    }
    // Pushed and latched faces move their content one pixel right and down.
    if (State == bsDown || State == bsExclusive) {
        ++GX, ++GY, ++TX, ++TY;
    }
    if (GW > 0) {
        HDC Src = Glyph->Canvas()->Handle();
        // The bottom-left pixel of the whole strip, inside the first slice, sets the transparent
        // colour used for every slice.
        COLORREF Transparent = GetPixel(Src, 0, GH - 1);
        TransparentBlt(Dc, GX, GY, GW, GH, Src, Slice * GW, 0, GW, GH, Transparent);
    }
    if (TW > 0) {
        SetBkMode(Dc, TRANSPARENT);
        RECT T{TX, TY, TX + TW, TY + TH};
        // Disabled text is drawn twice: a highlight copy one pixel down and right, then the shadow
        // copy in place.
        if (!Enabled) {
            SetTextColor(Dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            OffsetRect(&T, 1, 1);
            DrawText(Dc, Caption.c_str(), int(Caption.size()), &T, DT_SINGLELINE);
            OffsetRect(&T, -1, -1);
            SetTextColor(Dc, GetSysColor(COLOR_BTNSHADOW));
        } else {
            SetTextColor(Dc, ColorToRGB(Font->Color()));
        }
        DrawText(Dc, Caption.c_str(), int(Caption.size()), &T, DT_SINGLELINE);
    }
}

// ---- TSpeedButton ---------------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>())
{
    FControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks};
    // The default size is 23 by 22.
    SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(Integer Value)
{
    FNumGlyphs = std::clamp(Value, 1, 4);
    Invalidate();
}

void TSpeedButton::SetGroupIndex(Integer Value)
{
    FGroupIndex = Value;
    UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value)
{
    // Only a button in a group (index other than 0) can be down.
    if (FGroupIndex == 0)
        Value = false;
    if (Value == FDown)
        return;
    // A down button is raised here only when AllowAllUp is set; otherwise only another button of
    // its group going down releases it, through UpdateExclusive.
    if (FDown && !FAllowAllUp)
        return;
    FDown = Value;
    FState = Value ? bsExclusive : bsUp;
    Invalidate();
    // Only going down releases the others.
    if (Value)
        UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value)
{
    FAllowAllUp = Value;
    UpdateExclusive();
}

void TSpeedButton::SetFlat(bool Value)
{
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value)
{
    FLayout = Value;
    Invalidate();
}

void TSpeedButton::SetMargin(Integer Value)
{
    FMargin = Value;
    Invalidate();
}

void TSpeedButton::SetSpacing(Integer Value)
{
    FSpacing = Value;
    Invalidate();
}

// The other buttons of the group let go when this one is down, and share AllowAllUp.
void TSpeedButton::UpdateExclusive()
{
    // A group is made up of the speed buttons sharing both this parent and this group index.
    if (FGroupIndex == 0 || !FParent)
        return;
    for (Integer I = 0; I < FParent->ControlCount(); ++I) {
        auto* B = dynamic_cast<TSpeedButton*>(FParent->Controls(I));
        if (!B || B == this || B->FGroupIndex != FGroupIndex)
            continue;
        if (FDown && B->FDown) {
            B->FDown = false;
            B->FState = bsUp;
            B->Invalidate();
        }
        // AllowAllUp is copied to every button of the group, even when none is released.
        B->FAllowAllUp = FAllowAllUp;
    }
}

void TSpeedButton::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    // The disabled state is worked out again on each paint: once enabled again, a down grouped
    // button shows exclusive and any other shows up.
    if (!Enabled())
        FState = bsDisabled;
    else if (FState == bsDisabled)
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    bool Pushed = FState == bsDown || FState == bsExclusive;
    C->Brush()->SetColor(clBtnFace);
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(R);
    RECT Face = R;
    if (FFlat) {
        if (Pushed || (FMouseInControl && Enabled()))
            DrawEdge(C->Handle(), &Face, Pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    } else {
        DrawFrameControl(C->Handle(), &Face, DFC_BUTTON, DFCS_BUTTONPUSH | (Pushed ? UINT(DFCS_PUSHED) : 0u));
    }
    if (FState == bsExclusive && !FFlat) {
        // A latched button shows a dithered face.
        RECT Inner = R;
        InflateRect(&Inner, -2, -2);
        C->Brush()->SetColor(cl3DLight);
        C->FillRect(Inner);
    }
    TRect Content = R;
    // Glyph and caption stay inside the one-pixel frame.
    InflateRect(&Content, -1, -1);
    DrawButtonGlyphAndCaption(C, Content, FGlyph.get(), FNumGlyphs, FState, GetText(), FLayout, FMargin,
                              FSpacing, Enabled(), Font());
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled())
        return;
    // A button already down keeps its exclusive face while pressed; FDragging marks a left press
    // to be followed by moves and the release.
    if (!FDown) {
        FState = bsDown;
        Invalidate();
    }
    FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging)
        return;
    bool Inside = X >= 0 && X < Width() && Y >= 0 && Y < Height();
    // While dragging, a button that is not down shows down over itself and up outside; a down
    // button stays exclusive either way.
    TButtonState New = Inside ? (FDown ? bsExclusive : bsDown) : (FDown ? bsExclusive : bsUp);
    if (New != FState) {
        FState = New;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!FDragging)
        return;
    FDragging = false;
    bool Inside = X >= 0 && X < Width() && Y >= 0 && Y < Height();
    // An ungrouped button clicks only when released over itself.
    if (FGroupIndex == 0) {
        FState = bsUp;
        Invalidate();
        if (Inside)
            Click();
        return;
    }
    if (Inside) {
        // SetDown may refuse (a down button without AllowAllUp), so the face follows FDown
        // afterwards; Click fires either way.
        SetDown(!FDown);
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
        Click();
    } else {
        // Released outside: no toggle and no click, only the resting face again.
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
    }
}

void TSpeedButton::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        // A flat button shows its edge only while the mouse is over it, so entering and leaving
        // redraws it.
        FMouseInControl = Message.Msg == CM_MOUSEENTER;
        if (FFlat)
            Invalidate();
        break;
    case CM_DIALOGCHAR:
        // The caption's accelerator clicks an enabled, visible button; Result 1 marks the
        // character as taken.
        if (IsAccel(Word(Message.WParam), GetText()) && Enabled() && Visible()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    case CM_ENABLEDCHANGED:
        // The base class handles the change before the repaint is asked for.
        TGraphicControl::WndProc(Message);
        Invalidate();
        return;
    default:
        break;
    }
    TGraphicControl::WndProc(Message);
}

// ---- TBitBtn
// ------------------------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    // Any glyph set directly makes the kind custom.
    if (FKind != bkCustom)
        FKind = bkCustom;
    Invalidate();
}

void TBitBtn::SetNumGlyphs(Integer Value)
{
    FNumGlyphs = std::clamp(Value, 1, 4);
    Invalidate();
}

void TBitBtn::SetKind(TBitBtnKind Value)
{
    struct KindInfo {
        const char* Caption;
        TModalResult Result;
    };
    // Indexed by the kind's value, so this order must follow TBitBtnKind; bkCustom returns before
    // indexing.
    static const KindInfo Kinds[] = {{"", mrNone},          {"OK", mrOk},       {"Cancel", mrCancel},
                                     {"&Help", mrNone},     {"&Yes", mrYes},    {"&No", mrNo},
                                     {"&Close", mrNone},    {"Abort", mrAbort}, {"&Retry", mrRetry},
                                     {"&Ignore", mrIgnore}, {"&All", mrAll}};
    FKind = Value;
    if (Value == bkCustom)
        return;
    SetCaption(Kinds[Value].Caption);
    SetModalResult(Kinds[Value].Result);
    // OK and Yes become the default button, Cancel and No the cancel button.
    if (Value == bkOK || Value == bkYes)
        SetDefault(true);
    if (Value == bkCancel || Value == bkNo)
        SetCancel(true);
    Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout Value)
{
    FLayout = Value;
    Invalidate();
}

void TBitBtn::SetMargin(Integer Value)
{
    FMargin = Value;
    Invalidate();
}

void TBitBtn::SetSpacing(Integer Value)
{
    FSpacing = Value;
    Invalidate();
}

void TBitBtn::Click()
{
    // A Close button closes its form.
    if (FKind == bkClose) {
        // A Close button with no parent form falls back to the ordinary click.
        if (TCustomForm* Form = GetParentForm(this)) {
            Form->Close();
            return;
        }
    }
    TButton::Click();
}

void TBitBtn::PaintButton(HDC Dc)
{
    RECT R;
    GetClientRect(FHandle, &R);
    LRESULT State = SendMessage(FHandle, BM_GETSTATE, 0, 0);
    bool Pushed = State & BST_PUSHED;
    bool Focus = State & BST_FOCUS;
    FillRect(Dc, &R, GetSysColorBrush(COLOR_BTNFACE));
    RECT Face = R;
    // A default or focused button gets a black outline, and the face shrinks one pixel inside it.
    if (Default() || Focus) {
        FrameRect(Dc, &Face, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&Face, -1, -1);
    }
    DrawFrameControl(Dc, &Face, DFC_BUTTON, DFCS_BUTTONPUSH | (Pushed ? UINT(DFCS_PUSHED) : 0u));
    TCanvas Canvas;
    // The canvas borrows the paint DC and is detached from it before it goes out of scope.
    Canvas.SetHandle(Dc);
    TRect Content = Face;
    InflateRect(&Content, -2, -2);
    // A bitmap button is never shown latched: only disabled, down or up.
    DrawButtonGlyphAndCaption(&Canvas, Content, FGlyph.get(), FNumGlyphs,
                              !Enabled() ? bsDisabled
                              : Pushed   ? bsDown
                                         : bsUp,
                              GetText(), FLayout, FMargin, FSpacing, Enabled(), Font());
    Canvas.SetHandle(nullptr);
    if (Focus) {
        RECT F = Face;
        InflateRect(&F, -3, -3);
        DrawFocusRect(Dc, &F);
    }
}

void TBitBtn::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_PAINT && HandleAllocated()) {
        // The button's behaviour stays the window class's; its face is drawn here.
        PAINTSTRUCT Ps;
        // A DC in WParam means painting into that DC; otherwise the window's own paint cycle is
        // used, and SaveDC/RestoreDC undo the font and colours selected while drawing.
        HDC Dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : BeginPaint(FHandle, &Ps);
        int Saved = SaveDC(Dc);
        PaintButton(Dc);
        RestoreDC(Dc, Saved);
        if (!Message.WParam)
            EndPaint(FHandle, &Ps);
        Message.Result = 0;
        return;
    }
    TButton::WndProc(Message);
}
