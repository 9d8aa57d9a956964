/*
 * A label that paints its own background, an optional frame and its caption, with the caption
 * drawn more than once to look raised, recessed or shadowed, and optionally turned by an angle.
 * Paint fills the background and draws the frame, then calls DoDrawText. DoDrawText builds the
 * DrawText flags and draws each offset copy and then the caption through DrawCopy. For a non-zero
 * angle, DrawCopy goes to DrawAngleText, which places the text with CalcTextPos and writes it with
 * a turned font. For link styles, mouse enter and leave swap the underline, cursor and colour, and
 * Click opens the address through the shell.
 */
#include "controls/Label3D.h"

#include "platform/forms/Forms.h"
#include "platform/win/Colors.h"
#include "platform/win/Gdi.h"
#include "platform/win/ShellExecute.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;

// std::nearbyint follows the current rounding mode, which by default rounds halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
Integer RoundHalfEven(double Value)
{
    return static_cast<Integer>(std::nearbyint(Value));
}

// Keeps an angle within 0..360 as adding or taking 360 until it fits would: 360 stays 360.
Integer NormalisedAngle(Integer Value)
{
    // Negative angles are brought up into range: -30 % 360 is -30, plus 360 gives 330, and -360
    // gives 0. Above 360, (Value - 1) % 360 + 1 keeps whole turns at 360: 720 gives 360 and 361
    // gives 1.
    if (Value < 0) {
        Value %= 360;
        if (Value < 0)
            Value += 360;
    } else if (Value > 360) {
        Value = (Value - 1) % 360 + 1;
    }
    return Value;
}

TRect Moved(const TRect& Rect, Integer By)
{
    // Both corners move by the same amount, so a positive By shifts the rectangle down and right
    // and a negative one shifts it up and left.
    return {Rect.Left + By, Rect.Top + By, Rect.Right + By, Rect.Bottom + By};
}

} // namespace

TLabel3D::TLabel3D(TComponent* AOwner) : TCustomLabel(AOwner)
{
    Font()->SetName("Arial");
}

// ---- Properties ---------------------------------------------------------------------------------

void TLabel3D::SetBorderColor(TColor Value)
{
    FBorderColor = Value;
    // The canvas pen is set here as well, because the btDefault frame in Paint draws with whatever
    // pen the canvas holds.
    Canvas()->Pen()->SetColor(Value);
    Repaint();
}

void TLabel3D::SetBorderPenStyle(TPenStyle Value)
{
    FBorderPenStyle = Value;
    Canvas()->Pen()->SetStyle(Value);
    Repaint();
}

void TLabel3D::SetBorderWidth(Integer Value)
{
    FBorderWidth = Value;
    Canvas()->Pen()->SetWidth(Value);
    Repaint();
}

void TLabel3D::SetBorder(bool Value)
{
    FBorder = Value;
    Repaint();
}

void TLabel3D::SetBorderType(TBorderType Value)
{
    if (FBorderType == Value)
        return;
    FBorderType = Value;
    Repaint();
}

void TLabel3D::SetEscapement(Integer Value)
{
    if (FEscapement == Value)
        return;
    FEscapement = NormalisedAngle(Value);
    Invalidate();
}

void TLabel3D::SetTextStyle(TTextStyle Value)
{
    if (FTextStyle == Value)
        return;
    FTextStyle = Value;
    Invalidate();
}

void TLabel3D::SetEllipsesStyle(TEllipsesStyle Value)
{
    if (FEllipsesStyle == Value)
        return;
    // An ellipsis only appears when the text is cut at a fixed width, so AutoSize is switched off
    // first; otherwise the label could grow to fit the whole text.
    if (Value != esNone)
        SetAutoSize(false);
    FEllipsesStyle = Value;
    Invalidate();
}

void TLabel3D::SetShift(Integer Value)
{
    if (FShift == Value)
        return;
    FShift = Value;
    Repaint();
}

void TLabel3D::SetColorRR(TColor Shadow, TColor Highlight)
{
    // Both colours are stored every time, but the label only repaints when one of them actually
    // differs.
    const bool Changed = FShadowColor != Shadow || FHighlightColor != Highlight;
    FShadowColor = Shadow;
    FHighlightColor = Highlight;
    if (Changed)
        Repaint();
}

// ---- Drawing ------------------------------------------------------------------------------------

void TLabel3D::Paint()
{
    // This table is indexed by Alignment(), so its order must stay left, right, centre.
    static const UINT Alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    if (!Transparent()) {
        C->Brush()->SetColor(Color());
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(Client);
    }
    // A clear brush keeps the frame's Rectangle and the text from filling over the background.
    C->Brush()->SetStyle(bsClear);

    if (FBorder && FBorderWidth > 0) {
        // W and H are the last pixel column and row. LineTo leaves out its end point, so the final
        // LineTo(-1, H) runs one pixel past the left edge to draw the corner at (0, H).
        const Integer W = Width() - 1;
        const Integer H = Height() - 1;
        // The same figure BorderWidth times: the pen's width already widens a plain frame.
        for (Integer I = 0; I < FBorderWidth; ++I) {
            if (FBorderType == btDefault) {
                C->Rectangle(0, 0, Width(), Height());
                continue;
            }
            // Recessed draws 0x808080 on the top-left and white on the bottom-right; raised swaps
            // the two.
            const TColor TopLeft = FBorderType == btRecessed ? TColor(0x808080) : clWhite;
            const TColor BottomRight = FBorderType == btRecessed ? clWhite : TColor(0x808080);
            C->Pen()->SetColor(TopLeft);
            C->MoveTo(0, H);
            C->LineTo(0, 0);
            C->LineTo(W, 0);
            C->Pen()->SetColor(BottomRight);
            C->LineTo(W, H);
            C->LineTo(-1, H);
        }
    }

    TRect Rect = Client;
    DoDrawText(Rect, DT_EXPANDTABS | (WordWrap() ? UINT(DT_WORDBREAK) : 0u) | Alignments[Alignment()]);
}

void TLabel3D::DoDrawText(TRect& Rect, UINT Flags)
{
    // Measuring for AutoSize goes straight to the base class, so the offset copies and the angle
    // never change the size it computes.
    if (Flags & DT_CALCRECT) {
        TCustomLabel::DoDrawText(Rect, Flags);
        return;
    }
    const AnsiString Text = GetText();
    if (!ShowAccelChar())
        Flags |= DT_NOPREFIX;
    if (FEllipsesStyle == esEnd)
        Flags |= DT_END_ELLIPSIS;
    else if (FEllipsesStyle == esPath)
        Flags |= DT_PATH_ELLIPSIS;
    // Vertical layout is applied only to text that is not turned. DrawText honours DT_VCENTER and
    // DT_BOTTOM only together with DT_SINGLELINE, so centred or bottom layout also turns off word
    // wrap.
    if (FEscapement == 0) {
        if (Layout() == tlCenter)
            Flags |= DT_VCENTER | DT_SINGLELINE;
        else if (Layout() == tlBottom)
            Flags |= DT_BOTTOM | DT_SINGLELINE;
    }
    Canvas()->SetFont(Font());

    // Offset copies are drawn before the caption so that the caption lies on top. Example,
    // tsLightRaised: the shadow colour goes 1 pixel down and right, the highlight 1 pixel up and
    // left, then the caption. tsShadow shifts its single copy by FShift instead of 1.
    if (FTextStyle != tsNone) {
        const Integer D = FTextStyle == tsShadow ? FShift : 1;
        const bool Raised = FTextStyle == tsRaised || FTextStyle == tsLightRaised || FTextStyle == tsShadow;
        DrawCopy(Moved(Rect, D), Flags, Text, Raised ? FShadowColor : FHighlightColor);
        if (FTextStyle == tsLightRaised || FTextStyle == tsHeavyRecessed)
            DrawCopy(Moved(Rect, -1), Flags, Text,
                     FTextStyle == tsLightRaised ? FHighlightColor : FShadowColor);
    }
    // A disabled label draws its caption in clGrayText instead of the font colour.
    DrawCopy(Rect, Flags, Text, Enabled() ? Font()->Color() : clGrayText);
}

void TLabel3D::DrawCopy(TRect Rect, UINT Flags, const AnsiString& Text, TColor Color)
{
    // The colour is set on the canvas font, because DrawAngleText reads it back from there for
    // SetTextColor.
    Canvas()->Font()->SetColor(Color);
    if (FEscapement != 0) {
        DrawAngleText(Canvas(), Rect, Text, FEscapement);
        return;
    }
    HDC Dc = Canvas()->Handle();
    // A transparent background mode lets each copy draw over the earlier ones without painting out
    // their pixels.
    SetBkMode(Dc, TRANSPARENT);
    RECT R = Rect;
    DrawText(Dc, Text.c_str(), int(Text.size()), &R, Flags);
}

// Moves the text origin so that the turned text stays inside Rect; Windows turns text
// anticlockwise around its starting point. Example, Angle 90 with a 50 by 12 extent: Y = 50 and X
// = 0, giving a 12 by 50 box. Angle 180: X = 50 and Y = 12, giving a 50 by 12 box.
void TLabel3D::CalcTextPos(TRect& Rect, Integer Angle, const AnsiString& Text)
{
    Canvas()->SetFont(Font());
    const TSize Extent = Canvas()->TextExtent(Text);
    const double Cx = Extent.cx;
    const double Cy = Extent.cy;
    const double A = Angle * DegreesToRadians;
    Integer X = 0;
    Integer Y = 0;
    if (Angle <= 90) {
        Y = RoundHalfEven(std::sin(A) * Cx);
    } else if (Angle <= 180) {
        X = RoundHalfEven(-std::cos(A) * Cx);
        Y = RoundHalfEven(std::cos((180 - Angle) * DegreesToRadians) * Cy + std::sin(A) * Cx);
    } else if (Angle <= 270) {
        X = RoundHalfEven(std::sin((Angle - 180) * DegreesToRadians) * Cy - std::cos(A) * Cx);
        Y = RoundHalfEven(std::sin((270 - Angle) * DegreesToRadians) * Cy);
    } else {
        X = RoundHalfEven(std::sin((360 - Angle) * DegreesToRadians) * Cy);
    }
    // W and H are the bounding box of the turned text rectangle: the width and height projected
    // onto each axis and summed.
    const Integer W = std::abs(RoundHalfEven(std::cos(A) * Cx)) + std::abs(RoundHalfEven(std::sin(A) * Cy));
    const Integer H = std::abs(RoundHalfEven(std::sin(A) * Cx)) + std::abs(RoundHalfEven(std::cos(A) * Cy));
    // With AutoSize the label takes the size of the box. Otherwise centre or right alignment only
    // shifts X within the current width; there is no vertical shift.
    if (AutoSize()) {
        if (Width() != W || Height() != H)
            SetBounds(Left(), Top(), W, H);
    } else if (Alignment() == taCenter) {
        X += (Width() - W) / 2;
    } else if (Alignment() == taRightJustify) {
        X += Width() - W;
    }
    Rect.Left += X;
    Rect.Top += Y;
}

void TLabel3D::DrawAngleText(TCanvas* Canvas, TRect Rect, const AnsiString& Text, Integer Angle)
{
    CalcTextPos(Rect, Angle, Text);
    LOGFONTA Log{};
    // The turned font is made from the canvas font's own description, so it keeps the face, size
    // and style and only gains the angle.
    GetObject(Canvas->Font()->Handle(), sizeof Log, &Log);
    // Both fields are in tenths of a degree: 45 degrees becomes 450.
    Log.lfEscapement = Angle * 10;
    Log.lfOrientation = Angle * 10;
    const TOwnedGdiObject Turned(CreateFontIndirect(&Log));
    HDC Dc = Canvas->Handle();
    const TSelectObject Selected(Dc, Turned.get());
    SetTextColor(Dc, ColorToRGB(Canvas->Font()->Color()));
    SetBkMode(Dc, TRANSPARENT);
    TextOut(Dc, Rect.Left, Rect.Top, Text.c_str(), int(Text.size()));
}

// ---- Link behaviour -----------------------------------------------------------------------------

void TLabel3D::CMMouseEnter(TMessage&)
{
    // Only link styles react to the mouse. The font colour is saved before the link colour
    // replaces it, so that leaving can put it back.
    if (IsLink()) {
        FSavedFontColor = Font()->Color();
        Font()->SetStyle(Font()->Style() + TFontStyles{fsUnderline});
        SetCursor(crHandPoint);
        Application->ProcessMessages();
        Font()->SetColor(FLinkColor);
    }
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TLabel3D::CMMouseLeave(TMessage&)
{
    if (IsLink()) {
        SetCursor(crDefault);
        Font()->SetStyle(Font()->Style() - TFontStyles{fsUnderline});
        Application->ProcessMessages();
        Font()->SetColor(FSavedFontColor);
    }
    if (OnMouseExit)
        OnMouseExit(this);
}

void TLabel3D::Click()
{
    // Nothing opens without an address. The e-mail style gets a "mailto:" prefix, and the cursor
    // shows app-start while the shell call runs, then returns to the hand.
    if (IsLink() && !FAddress.empty()) {
        SetCursor(crAppStart);
        Application->ProcessMessages();
        const AnsiString Target = FLabelStyle == lsEMailAddress ? "mailto:" + FAddress : FAddress;
        // The address is the user's to open; a desktop without a handler for it is no error of
        // the label's.
        ShellExecute(nullptr, "open", Target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        SetCursor(crHandPoint);
    }
    // The inherited Click still runs for every label, link or not, so OnClick keeps firing.
    TCustomLabel::Click();
}

void TLabel3D::WndProc(TMessage& Message)
{
    // Mouse enter and leave are handled here alone and are not passed to the base class.
    switch (Message.Msg) {
    case CM_MOUSEENTER:
        CMMouseEnter(Message);
        return;
    case CM_MOUSELEAVE:
        CMMouseLeave(Message);
        return;
    default:
        TCustomLabel::WndProc(Message);
        return;
    }
}
