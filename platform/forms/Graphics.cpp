/*
 * Implements the drawing tools and pictures. Fonts, pens and brushes create their handle only when
 * it is asked for, from their description, and drop it on each change. A canvas selects them into
 * its device context on demand through RequiredState, and FState records which of them are
 * selected. The OnChange hooks of the tools deselect a stale object so that the next drawing call
 * selects a fresh one. Bitmaps, icons and metafiles share TGraphic's change flag and streaming,
 * and each reads its data through ReadPictureBytes. A TPicture owns one private copy of a graphic,
 * whose class it picks from an extension registry, and passes that graphic's changes on.
 */
#include "platform/forms/Graphics.h"

#include "platform/forms/Jpeg.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Resources.h"
#include "platform/rtl/Strings.h"
#include "platform/win/GraphicsOwners.h"
#include "platform/win/PictureRead.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

// A picture whose data reaches further than this is refused before it is read: far above any
// real picture, small enough that a forged stream cannot make us allocate without bound.
constexpr Int64 MaxPictureBytes = Int64(256) << 20;

// Indexed by the ordinal of TPenMode in CreatePen, so its order must follow the order of that
// enum.
const int PenModeRop2[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                           R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                           R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                           R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};

} // namespace

// Reads the picture at Stream's position: only as far as its format says it reaches, within what
// a picture of its declared size may cost to read, and never more than the picture limit.
std::vector<Byte> ReadPictureBytes(TStream* Stream)
{
    // Start and Left let the position be set back afterwards; a stream that cannot report its size
    // yields a negative Left, which is passed on as -1.
    const Int64 Start = Stream->Position();
    const Int64 Left = Stream->Size() - Start;
    // ReadPictureData pulls bytes through the lambda at most Most at a time and stops where the
    // picture's own header says it ends, or at MaxPictureBytes.
    std::vector<Byte> Data = ReadPictureData(
        [Stream](std::uint8_t* Into, std::int64_t Most) {
            return std::int64_t(Stream->Read(Into, Integer(Most)));
        },
        Left >= 0 ? Left : -1, MaxPictureBytes);
    // What was read ahead of the picture's end is left for whoever reads on.
    if (Left >= 0 && Stream->Position() != Start + Int64(Data.size()))
        Stream->SetPosition(Start + Int64(Data.size()));
    return Data;
}

// Draws a picture with premultiplied alpha onto Rect of a context, blending it with what is
// there. The blend is done on a copy of the destination so that map modes and clipping of the
// context apply as they do for any other copy.
void DrawAlphaBitmap(HDC Dest, const TRect& Rect, HBITMAP Image, Integer SrcWidth, Integer SrcHeight)
{
    // The picture is stretched from SrcWidth x SrcHeight onto W x H; any empty size or missing
    // image draws nothing.
    const Integer W = Rect.Width(), H = Rect.Height();
    if (W <= 0 || H <= 0 || !Image || SrcWidth <= 0 || SrcHeight <= 0)
        return;
    // A 32-bit bitmap of the target size receives a copy of the destination pixels, so the blend
    // has something to mix with.
    const TOwnedBitmap Tmp(CreateBitmap(W, H, 1, 32, nullptr));
    if (!Tmp)
        return;
    const TOwnedDC TmpDC(CreateCompatibleDC(Dest));
    const TSelectObject Selected(TmpDC.get(), Tmp.get());
    BitBlt(TmpDC.get(), 0, 0, W, H, Dest, Rect.Left, Rect.Top, SRCCOPY);
    cairo_surface_t* Target = GetBitmapSurface(Tmp.get());
    cairo_surface_t* Source = GetBitmapSurface(Image);
    if (Target && Source) {
        // The GDI copy wrote into the surface behind cairo's back, so it is flushed before cairo
        // draws.
        cairo_surface_flush(Target);
        {
            const TOwnedCairo Cr(cairo_create(Target));
            // The scale maps source pixels to the target, e.g. a 32x32 image on a 64x64 rect gives
            // 2.0 on each axis; nearest filtering keeps the pixels sharp.
            cairo_scale(Cr.get(), double(W) / SrcWidth, double(H) / SrcHeight);
            cairo_set_source_surface(Cr.get(), Source, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(Cr.get()), CAIRO_FILTER_NEAREST);
            // cairo_paint uses the default OVER operator, which blends the premultiplied source
            // over the copied destination.
            cairo_paint(Cr.get());
        }
        cairo_surface_flush(Target);
        // mark_dirty tells cairo the pixels changed, so the BitBlt back to Dest sees the blended
        // result.
        cairo_surface_mark_dirty(Target);
    }
    // The blended copy replaces Rect in the destination.
    BitBlt(Dest, Rect.Left, Rect.Top, W, H, TmpDC.get(), 0, 0, SRCCOPY);
}

// ---- TGraphicsObject ---------------------------------------------------------------------------

TGraphicsObject::~TGraphicsObject()
{
    FreeHandle();
}

// The handle is moved into a local so it is deleted only when this function returns, after every
// listener has run.
void TGraphicsObject::Changed()
{
    // The old handle lives until the listeners have deselected it; a listener that asks for the
    // handle (a window taking its new font) gets one made from the new description.
    TOwnedGdiObject Old = std::move(FHandle);
    if (OnChange)
        OnChange(this);
}

void TGraphicsObject::FreeHandle()
{
    // The owning handle deletes the GDI object; the next Handle() call rebuilds it from the
    // description.
    FHandle.reset();
}

// ---- TFont ---------------------------------------------------------------------------------------

TFont::TFont() = default;

namespace {

// Value * Num / Den rounded half away from zero, as MulDiv does, but held to +-INT_MAX where it
// does not fit: MulDiv's -1 for an overflow would make a huge font a one-pixel one, and negating
// its INT_MIN has no value.
int ScaledHeight(std::int64_t Value, int Num, int Den)
{
    // Done in 64 bits so Value * Num cannot overflow. Example: -16 * 72 = -1152; the signs differ,
    // so (-1152 - 48) / 96 = -12, since division truncates toward zero.
    const std::int64_t P = Value * Num;
    const std::int64_t Q = (P < 0) != (Den < 0) ? (P - Den / 2) / Den : (P + Den / 2) / Den;
    // The range is symmetric, so a negated result still fits in an int.
    return static_cast<int>(std::clamp<std::int64_t>(Q, -INT32_MAX, INT32_MAX));
}

} // namespace

// Assigning from a non-font falls through to TPersistent.
void TFont::Assign(TPersistent* Source)
{
    if (auto* F = dynamic_cast<TFont*>(Source)) {
        FName = F->FName;
        FHeight = F->FHeight;
        FColor = F->FColor;
        FStyle = F->FStyle;
        FCharset = F->FCharset;
        FPitch = F->FPitch;
        // The height is in pixels of the source's resolution: keep the point size.
        if (F->FPixelsPerInch != FPixelsPerInch)
            FHeight = ScaledHeight(F->FHeight, FPixelsPerInch, F->FPixelsPerInch);
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// Builds the description that Handle() passes to CreateFontIndirect from the font's fields.
LOGFONTA TFont::LogFont() const
{
    LOGFONTA Lf;
    Lf.lfHeight = FHeight;
    Lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    Lf.lfItalic = FStyle.Contains(fsItalic);
    Lf.lfUnderline = FStyle.Contains(fsUnderline);
    Lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
    Lf.lfCharSet = FCharset;
    // 1 and 2 are FIXED_PITCH and VARIABLE_PITCH; 0 is DEFAULT_PITCH.
    Lf.lfPitchAndFamily = FPitch == fpFixed ? 1 : FPitch == fpVariable ? 2 : 0;
    // Cut the face name on a character boundary so that no half UTF-8 sequence is left.
    size_t Len = std::min<size_t>(FName.size(), LF_FACESIZE - 1);
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence: stepping back over them lands on the
    // sequence's lead byte, so the cut never splits a character.
    while (Len > 0 && Len < FName.size() && (static_cast<Byte>(FName[Len]) & 0xC0) == 0x80)
        --Len;
    std::memcpy(Lf.lfFaceName, FName.data(), Len);
    return Lf;
}

// The font handle is made lazily and reused until Changed or FreeHandle drops it.
HFONT TFont::Handle()
{
    if (!FHandle) {
        const LOGFONTA Lf = LogFont();
        FHandle.reset(CreateFontIndirect(&Lf));
    }
    return static_cast<HFONT>(FHandle.get());
}

// A null handle, or one GetObject cannot describe, leaves the font unchanged.
void TFont::SetHandle(HFONT Value)
{
    LOGFONTA Lf;
    if (!Value || GetObject(Value, sizeof(Lf), &Lf) == 0)
        return;
    // strnlen bounds the copy in case the name fills the buffer with no terminator.
    FName.assign(Lf.lfFaceName, strnlen(Lf.lfFaceName, LF_FACESIZE));
    FHeight = Lf.lfHeight;
    FStyle.Clear();
    // Only weights of FW_BOLD (700) or more count as bold, so a weight of 600 reads back as
    // normal.
    if (Lf.lfWeight >= FW_BOLD)
        FStyle.Include(fsBold);
    if (Lf.lfItalic)
        FStyle.Include(fsItalic);
    if (Lf.lfUnderline)
        FStyle.Include(fsUnderline);
    if (Lf.lfStrikeOut)
        FStyle.Include(fsStrikeOut);
    FCharset = Lf.lfCharSet;
    // The low two bits hold the pitch, mapped the same way LogFont writes it.
    const int Pitch = Lf.lfPitchAndFamily & 3;
    FPitch = Pitch == 1 ? fpFixed : Pitch == 2 ? fpVariable : fpDefault;
    Changed();
}

void TFont::SetName(const AnsiString& Value)
{
    // An empty name is ignored, so the font keeps its current face.
    if (!Value.empty() && Value != FName) {
        FName = Value;
        Changed();
    }
}

Integer TFont::Size() const
{
    // The height is negative pixels (character height); e.g. a height of -16 at 96 ppi gives (1152
    // + 48) / 96 = 12 points.
    return ScaledHeight(-std::int64_t(FHeight), 72, FPixelsPerInch);
}

void TFont::SetSize(Integer Value)
{
    // Example: 10 points at 96 ppi: (-960 - 36) / 72 truncates to -13 pixels.
    SetHeight(ScaledHeight(-std::int64_t(Value), FPixelsPerInch, 72));
}

void TFont::SetHeight(Integer Value)
{
    // Equal values skip Changed, so the handle and any selection in a canvas survive.
    if (Value != FHeight) {
        FHeight = Value;
        Changed();
    }
}

// OnChange is called directly rather than through Changed, so the cached font handle is kept.
void TFont::SetColor(TColor Value)
{
    if (Value != FColor) {
        FColor = Value;
        // The colour is not part of the font object, but canvases set it with the font.
        if (OnChange)
            OnChange(this);
    }
}

void TFont::SetStyle(TFontStyles Value)
{
    if (!(Value == FStyle)) {
        FStyle = Value;
        Changed();
    }
}

void TFont::SetCharset(TFontCharset Value)
{
    if (Value != FCharset) {
        FCharset = Value;
        Changed();
    }
}

void TFont::SetPitch(TFontPitch Value)
{
    if (Value != FPitch) {
        FPitch = Value;
        Changed();
    }
}

// ---- TPen -----------------------------------------------------------------------------------------

void TPen::Assign(TPersistent* Source)
{
    // The pen handle is dropped by Changed and rebuilt from the copied fields on the next Handle()
    // call.
    if (auto* P = dynamic_cast<TPen*>(Source)) {
        FColor = P->FColor;
        FWidth = P->FWidth;
        FStyle = P->FStyle;
        FMode = P->FMode;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// The style's ordinal goes straight to CreatePen as its style argument.
HPEN TPen::Handle()
{
    if (!FHandle)
        FHandle.reset(CreatePen(static_cast<int>(FStyle), FWidth, ColorToRGB(FColor)));
    return static_cast<HPEN>(FHandle.get());
}

void TPen::SetColor(TColor Value)
{
    if (Value != FColor) {
        FColor = Value;
        Changed();
    }
}

void TPen::SetWidth(Integer Value)
{
    // A negative width is ignored.
    if (Value >= 0 && Value != FWidth) {
        FWidth = Value;
        Changed();
    }
}

void TPen::SetStyle(TPenStyle Value)
{
    if (Value != FStyle) {
        FStyle = Value;
        Changed();
    }
}

// As with the font colour, only the listeners are told; the pen handle stays.
void TPen::SetMode(TPenMode Value)
{
    if (Value != FMode) {
        FMode = Value;
        // The mode is a state of the context, not of the pen object.
        if (OnChange)
            OnChange(this);
    }
}

// ---- TBrush ---------------------------------------------------------------------------------------

TBrush::~TBrush()
{
    FreeHandle();
}

void TBrush::Assign(TPersistent* Source)
{
    // The pattern bitmap is deep-copied, so the two brushes never share one.
    if (auto* B = dynamic_cast<TBrush*>(Source)) {
        FColor = B->FColor;
        FStyle = B->FStyle;
        if (B->FBitmap) {
            FBitmap = std::unique_ptr<TBitmap>(New<TBitmap>());
            FBitmap->Assign(B->FBitmap.get());
        } else {
            FBitmap.reset();
        }
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// Precedence: a non-empty pattern bitmap, then solid, then clear, then hatch.
HBRUSH TBrush::Handle()
{
    if (!FHandle) {
        if (FBitmap && !FBitmap->Empty()) {
            FHandle.reset(CreatePatternBrush(FBitmap->Handle()));
        } else if (FStyle == bsSolid) {
            FHandle.reset(CreateSolidBrush(ColorToRGB(FColor)));
        } else if (FStyle == bsClear) {
            LOGBRUSH Lb;
            Lb.lbStyle = BS_NULL;
            FHandle.reset(CreateBrushIndirect(&Lb));
        } else {
            // The hatch index is the style's distance from bsHorizontal, so the hatch styles must
            // follow bsHorizontal in enum order.
            FHandle.reset(CreateHatchBrush(static_cast<int>(FStyle) - bsHorizontal, ColorToRGB(FColor)));
        }
    }
    return static_cast<HBRUSH>(FHandle.get());
}

void TBrush::SetColor(TColor Value)
{
    // On a clear brush even the same colour counts as a change, since it turns the brush solid.
    if (Value != FColor || FStyle == bsClear) {
        FColor = Value;
        // A colour given to a clear brush makes it solid again.
        if (FStyle == bsClear)
            FStyle = bsSolid;
        Changed();
    }
}

void TBrush::SetStyle(TBrushStyle Value)
{
    if (Value != FStyle) {
        FStyle = Value;
        Changed();
    }
}

// The brush keeps its own copy; the caller still owns Value. A null Value removes the pattern.
void TBrush::SetBitmap(TBitmap* Value)
{
    if (Value) {
        auto Copy = std::unique_ptr<TBitmap>(New<TBitmap>());
        Copy->Assign(Value);
        FBitmap = std::move(Copy);
    } else {
        FBitmap.reset();
    }
    Changed();
}

// ---- TCanvas --------------------------------------------------------------------------------------

TCanvas::TCanvas() : FFont(New<TFont>()), FPen(New<TPen>()), FBrush(New<TBrush>())
{
    // The tool is deselected by putting a stock object in its place, so the tool's old handle is
    // no longer selected when TGraphicsObject::Changed deletes it; the next drawing call selects
    // the new one.
    FFont->OnChange = [this](TObject*) {
        if (FState.Contains(csFontValid)) {
            FState.Exclude(csFontValid);
            if (FHandle)
                SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
        }
    };
    FPen->OnChange = [this](TObject*) {
        if (FState.Contains(csPenValid)) {
            FState.Exclude(csPenValid);
            if (FHandle)
                SelectObject(FHandle, GetStockObject(BLACK_PEN));
        }
    };
    FBrush->OnChange = [this](TObject*) {
        if (FState.Contains(csBrushValid)) {
            FState.Exclude(csBrushValid);
            if (FHandle)
                SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
        }
    };
}

// Clears the valid flags and deselects what the canvas had selected into the context.
TCanvas::~TCanvas()
{
    // Descendants release their context first; a context set from outside only loses our objects.
    DeselectHandles();
}

// Ensures all four states, selecting the font, pen and brush into the context.
HDC TCanvas::Handle()
{
    // Whoever takes the handle draws with the canvas's font, pen and brush through the API.
    RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
    return FHandle;
}

// Changing the context deselects from the old one and resets every state; a non-null context is
// marked valid, and tools get selected on first use.
void TCanvas::SetHandle(HDC Value)
{
    if (FHandle != Value) {
        if (FHandle)
            DeselectHandles();
        FHandle = Value;
        FState.Clear();
        if (Value)
            FState.Include(csHandleValid);
    }
}

// Stock objects take the place of the canvas's own objects, so those can be deleted while the
// context lives on.
void TCanvas::DeselectHandles()
{
    if (FHandle &&
        (FState.Contains(csFontValid) || FState.Contains(csPenValid) || FState.Contains(csBrushValid))) {
        SelectObject(FHandle, GetStockObject(BLACK_PEN));
        SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
        SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
    }
    // The flags are cleared even without a context, so the next RequiredState selects again.
    FState.Exclude(csFontValid);
    FState.Exclude(csPenValid);
    FState.Exclude(csBrushValid);
}

// Only the missing states are built. The handle comes first because the font, pen and brush are
// selected into it.
void TCanvas::RequiredState(TCanvasState ReqState)
{
    const TCanvasState Needed = ReqState - FState;
    if (Needed.Empty())
        return;
    if (Needed.Contains(csHandleValid)) {
        // CreateHandle is virtual; a canvas that cannot make a context leaves FHandle null and the
        // call throws.
        CreateHandle();
        if (!FHandle)
            throw EInvalidOperation(SNoCanvasHandle);
        FState.Include(csHandleValid);
    }
    if (Needed.Contains(csFontValid))
        CreateFont();
    if (Needed.Contains(csPenValid))
        CreatePen();
    if (Needed.Contains(csBrushValid))
        CreateBrush();
}

// The text colour is set here as well, which is why TFont::SetColor must invalidate the font.
void TCanvas::CreateFont()
{
    SelectObject(FHandle, FFont->Handle());
    SetTextColor(FHandle, ColorToRGB(FFont->Color()));
    FState.Include(csFontValid);
}

void TCanvas::CreatePen()
{
    SelectObject(FHandle, FPen->Handle());
    // The pen mode lives in the context, so SetROP2 is repeated each time the pen is selected.
    SetROP2(FHandle, PenModeRop2[FPen->Mode()]);
    FState.Include(csPenValid);
}

void TCanvas::CreateBrush()
{
    SelectObject(FHandle, FBrush->Handle());
    if (FBrush->Style() == bsSolid) {
        SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
        SetBkMode(FHandle, OPAQUE);
    } else {
        // Hatched and clear brushes leave the background between their lines alone.
        SetBkColor(FHandle, ~ColorToRGB(FBrush->Color()) & 0xFFFFFF);
        SetBkMode(FHandle, TRANSPARENT);
    }
    FState.Include(csBrushValid);
}

// TBitmapCanvas overrides this to mark its bitmap changed as well.
void TCanvas::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TCanvas::Changing()
{
    if (OnChanging)
        OnChanging(this);
}

TPoint TCanvas::PenPos()
{
    RequiredState({csHandleValid});
    POINT P{};
    GetCurrentPositionEx(FHandle, &P);
    return P;
}

TRect TCanvas::ClipRect()
{
    RequiredState({csHandleValid});
    RECT R{};
    GetClipBox(FHandle, &R);
    return R;
}

TColor TCanvas::Pixels(Integer X, Integer Y)
{
    RequiredState({csHandleValid});
    return GetPixel(FHandle, X, Y);
}

// Every drawing call is wrapped in Changing and Changed, so listeners see the state before and
// after.
void TCanvas::SetPixels(Integer X, Integer Y, TColor Value)
{
    Changing();
    RequiredState({csHandleValid, csPenValid});
    SetPixel(FHandle, X, Y, ColorToRGB(Value));
    Changed();
}

void TCanvas::MoveTo(Integer X, Integer Y)
{
    RequiredState({csHandleValid});
    MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::LineTo(Integer X, Integer Y)
{
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::LineTo(FHandle, X, Y);
    Changed();
}

void TCanvas::Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2)
{
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::Rectangle(FHandle, X1, Y1, X2, Y2);
    Changed();
}

void TCanvas::RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3)
{
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3);
    Changed();
}

void TCanvas::Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2)
{
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::Ellipse(FHandle, X1, Y1, X2, Y2);
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points)
{
    if (Points.empty())
        return;
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::Polygon(FHandle, Points.data(), static_cast<int>(Points.size()));
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& Points)
{
    if (Points.empty())
        return;
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    ::Polyline(FHandle, Points.data(), static_cast<int>(Points.size()));
    Changed();
}

void TCanvas::FillRect(const TRect& Rect)
{
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    ::FillRect(FHandle, &Rect, FBrush->Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& Rect)
{
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    ::FrameRect(FHandle, &Rect, FBrush->Handle());
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& Rect)
{
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    ::DrawFocusRect(FHandle, &Rect);
    Changed();
}

void TCanvas::FloodFill(Integer X, Integer Y, TColor Color, TFillStyle FillStyle)
{
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    ExtFloodFill(FHandle, X, Y, ColorToRGB(Color),
                 FillStyle == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
    Changed();
}

void TCanvas::TextOut(Integer X, Integer Y, const AnsiString& Text)
{
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    // The text runs on from X, Y using FTextFlags alone, with no clipping rect.
    ExtTextOut(FHandle, X, Y, FTextFlags, nullptr, Text.data(), static_cast<UINT>(Text.size()), nullptr);
    // The current position moves to the end of the text, so the next text or line continues from
    // there.
    MoveTo(X + TextWidth(Text), Y);
    Changed();
}

void TCanvas::TextRect(const TRect& Rect, Integer X, Integer Y, const AnsiString& Text)
{
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    // ETO_CLIPPED keeps the text inside Rect; ETO_OPAQUE fills Rect with the background colour
    // unless the brush is clear.
    UINT Options = ETO_CLIPPED | FTextFlags;
    if (FBrush->Style() != bsClear)
        Options |= ETO_OPAQUE;
    ExtTextOut(FHandle, X, Y, Options, &Rect, Text.data(), static_cast<UINT>(Text.size()), nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const AnsiString& Text)
{
    RequiredState({csHandleValid, csFontValid});
    SIZE Size{};
    GetTextExtentPoint32(FHandle, Text.data(), static_cast<int>(Text.size()), &Size);
    return Size;
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic)
{
    // A null or empty graphic draws nothing and fires no change.
    if (Graphic && !Graphic->Empty()) {
        Changing();
        RequiredState({csHandleValid});
        // The graphic is drawn at its own size, with X, Y as its top-left corner.
        Graphic->Draw(this, Bounds(X, Y, Graphic->Width(), Graphic->Height()));
        Changed();
    }
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic)
{
    if (Graphic && !Graphic->Empty()) {
        Changing();
        RequiredState({csHandleValid});
        Graphic->Draw(this, Rect);
        Changed();
    }
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source)
{
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    // The source canvas must have a context too, since its FHandle is read directly.
    Canvas->RequiredState({csHandleValid, csBrushValid});
    // Stretches Source onto Dest using the canvas's copy mode as the raster operation.
    StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Canvas->FHandle, Source.Left,
               Source.Top, Source.Width(), Source.Height(), FCopyMode);
    Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color)
{
    if (!Bitmap || Bitmap->Empty())
        return;
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    // The brush shows where the picture had Color: fill, then copy every other pixel.
    ::FillRect(FHandle, &Dest, FBrush->Handle());
    TransparentBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Bitmap->Canvas()->Handle(),
                   Source.Left, Source.Top, Source.Width(), Source.Height(), ColorToRGB(Color));
    Changed();
}

void TCanvas::Lock()
{
    FLock.lock();
    // FLockCount counts the current holds on FLock.
    ++FLockCount;
}

void TCanvas::Unlock()
{
    --FLockCount;
    FLock.unlock();
}

bool TCanvas::TryLock()
{
    // Returns false at once when the lock is taken, leaving the count unchanged.
    if (!FLock.try_lock())
        return false;
    ++FLockCount;
    return true;
}

// ---- TGraphic -------------------------------------------------------------------------------------

void TGraphic::SetTransparent(bool Value)
{
    if (Value != FTransparent) {
        FTransparent = Value;
        Changed();
    }
}

void TGraphic::SetModified(bool Value)
{
    // Only true fires the change; false merely clears the flag.
    if (Value)
        Changed();
    else
        FModified = false;
}

void TGraphic::Changed()
{
    // Every change marks the graphic modified before its listeners run.
    FModified = true;
    if (OnChange)
        OnChange(this);
}

void TGraphic::LoadFromFile(const AnsiString& FileName)
{
    // The file is opened for reading and others are kept from writing it while it loads.
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&Stream);
}

void TGraphic::SaveToFile(const AnsiString& FileName)
{
    // SaveFileReplacing hands a stream to the lambda, which writes the graphic through
    // SaveToStream.
    SaveFileReplacing(FileName, [this](TStream* Stream) { SaveToStream(Stream); });
}

// The base class knows no clipboard format; graphic classes that support one override this.
void TGraphic::LoadFromClipboardFormat(UINT, const std::vector<Byte>&)
{
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(UINT&, std::vector<Byte>&)
{
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::DefineProperties(TFiler* Filer)
{
    // Streams the picture as a binary property named Data; the last argument tells the filer
    // whether there is data, and an empty graphic has none.
    Filer->DefineBinaryProperty(
        "Data", [this](TStream* S) { ReadData(S); }, [this](TStream* S) { WriteData(S); }, !Empty());
}

void TGraphic::ReadData(TStream* Stream)
{
    LoadFromStream(Stream);
}

void TGraphic::WriteData(TStream* Stream)
{
    SaveToStream(Stream);
}

// ---- TBitmap --------------------------------------------------------------------------------------

namespace {

// The bit depth used to create a bitmap of this format; 15- and 16-bit both use 16, and pfDevice
// and other formats get 32.
int DeclaredBits(TPixelFormat Format)
{
    switch (Format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    default:
        return 32;
    }
}

// The inverse, so pf15bit comes back as pf16bit; an unknown depth is pfDevice.
TPixelFormat FormatOfBits(int Bits)
{
    switch (Bits) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        return pf16bit;
    case 24:
        return pf24bit;
    case 32:
        return pf32bit;
    default:
        return pfDevice;
    }
}

// A new bitmap of the size, white, holding what fits of Old.
HBITMAP MakeBitmap(Integer W, Integer H, int Bits, HBITMAP Old, Integer OldW, Integer OldH)
{
    // Monochrome-plane bitmap of the requested depth; failure throws rather than leaving the
    // bitmap without a handle.
    TOwnedBitmap Result(CreateBitmap(W, H, 1, Bits, nullptr));
    if (!Result)
        throw EOutOfMemory("Out of system resources");
    {
        const TOwnedDC Dc(CreateCompatibleDC(nullptr));
        const TSelectObject Selected(Dc.get(), Result.get());
        // Fill with white first, then copy the overlap from Old at the top-left. Example: old
        // 100x50 into new 80x80 copies 80x50 and leaves the bottom 30 rows white.
        PatBlt(Dc.get(), 0, 0, W, H, WHITENESS);
        if (Old) {
            const TOwnedDC Src(CreateCompatibleDC(nullptr));
            const TSelectObject SrcSelected(Src.get(), Old);
            BitBlt(Dc.get(), 0, 0, std::min(W, OldW), std::min(H, OldH), Src.get(), 0, 0, SRCCOPY);
        }
    }
    // Ownership passes to the caller.
    return Result.release();
}

} // namespace

TBitmap::TBitmap() = default;

TBitmap::~TBitmap()
{
    // The canvas's context lets go of the bitmap before the bitmap is deleted.
    FCanvas.reset();
}

void TBitmap::FreeContext()
{
    if (FCanvas)
        FCanvas->FreeContext();
}

// The context is freed first so the bitmap is not selected into any context when it is replaced or
// deleted.
void TBitmap::TakeHandle(HBITMAP Value, bool SetFormat)
{
    FreeContext();
    // Resetting to the same handle would delete it, so that case keeps it.
    if (FHandle.get() != Value)
        FHandle.reset(Value);
    // Width and height come from GetObject; a null or unreadable handle leaves both zero.
    FWidth = FHeight = 0;
    if (Value) {
        BITMAP Bm;
        if (GetObject(Value, sizeof(Bm), &Bm)) {
            FWidth = Bm.bmWidth;
            FHeight = Bm.bmHeight;
        }
        // Only handles from outside set the pixel format from their depth; internal rebuilds keep
        // the current format.
        if (SetFormat)
            FPixelFormat = FormatOfBits(GetBitmapDeclaredBits(Value));
    }
    Changed();
}

void TBitmap::Assign(TPersistent* Source)
{
    if (Source == this)
        return;
    if (auto* B = dynamic_cast<TBitmap*>(Source)) {
        HBITMAP Copy = nullptr;
        // A bitmap is selected into one context at a time: the source's canvas lets go of it.
        B->FreeContext();
        if (B->FHandle)
            Copy = MakeBitmap(B->FWidth, B->FHeight, GetBitmapDeclaredBits(B->FHandle.get()),
                              B->FHandle.get(), B->FWidth, B->FHeight);
        FPixelFormat = B->FPixelFormat;
        FTransparent = B->FTransparent;
        FTransparentColor = B->FTransparentColor;
        FTransparentMode = B->FTransparentMode;
        // The copy keeps the source's pixel format, so false stops TakeHandle from reading it
        // back.
        TakeHandle(Copy, false);
        // The source's recorded size is restored after TakeHandle, so a bitmap with no handle but
        // a nonzero size keeps that size too.
        FWidth = B->FWidth;
        FHeight = B->FHeight;
        return;
    }
    if (auto* G = dynamic_cast<TGraphic*>(Source)) {
        // Any other picture: draw it on a white bitmap of its size.
        SetSize(0, 0);
        SetSize(G->Width(), G->Height());
        if (!Empty())
            Canvas()->Draw(0, 0, G);
        return;
    }
    // Assign(nullptr) empties the bitmap.
    if (!Source) {
        SetSize(0, 0);
        return;
    }
    TGraphic::Assign(Source);
}

void TBitmap::SetSize(Integer AWidth, Integer AHeight)
{
    // Negative sizes clamp to zero; with either side zero there is no handle.
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    // Nothing is done only when the size is unchanged and a handle exists exactly when both sides
    // are positive.
    if (AWidth == FWidth && AHeight == FHeight && (FHandle != nullptr) == (AWidth > 0 && AHeight > 0))
        return;
    HBITMAP New = nullptr;
    if (AWidth > 0 && AHeight > 0) {
        FreeContext();
        // The new bitmap keeps the old pixels that fit, at the depth of the current format.
        New = MakeBitmap(AWidth, AHeight, DeclaredBits(FPixelFormat), FHandle.get(), FWidth, FHeight);
    }
    TakeHandle(New, false);
    // The recorded size is set after TakeHandle, so e.g. SetSize(10, 0) leaves Width 10, Height 0
    // and no handle.
    FWidth = AWidth;
    FHeight = AHeight;
}

HBITMAP TBitmap::Handle()
{
    return FHandle.get();
}

void TBitmap::SetHandle(HBITMAP Value)
{
    if (Value != FHandle.get())
        TakeHandle(Value, true);
}

// The caller owns the returned handle; the bitmap is left empty and fires a change.
HBITMAP TBitmap::ReleaseHandle()
{
    FreeContext();
    HBITMAP Result = FHandle.release();
    FWidth = FHeight = 0;
    Changed();
    return Result;
}

TCanvas* TBitmap::Canvas()
{
    // The canvas is made on first use and holds a memory context for this bitmap.
    if (!FCanvas)
        FCanvas = std::make_unique<TBitmapCanvas>(this);
    return FCanvas.get();
}

void TBitmap::SetPixelFormat(TPixelFormat Value)
{
    if (Value == FPixelFormat)
        return;
    FPixelFormat = Value;
    if (FHandle) {
        FreeContext();
        // The pixels are copied into a new bitmap of the new depth; without a handle only the
        // format is recorded.
        TakeHandle(MakeBitmap(FWidth, FHeight, DeclaredBits(Value), FHandle.get(), FWidth, FHeight), false);
    } else {
        Changed();
    }
}

TColor TBitmap::TransparentColor()
{
    // An explicit colour in fixed mode wins; otherwise the bottom-left pixel is taken as the
    // transparent colour.
    if (FTransparentMode == tmFixed && FTransparentColor != clDefault)
        return FTransparentColor;
    if (Empty())
        return clDefault;
    return Canvas()->Pixels(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor Value)
{
    if (Value != FTransparentColor) {
        FTransparentColor = Value;
        // Setting clDefault switches to automatic mode, and any other colour switches to fixed
        // mode.
        FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
        Changed();
    }
}

void TBitmap::SetTransparentMode(TTransparentMode Value)
{
    if (Value != FTransparentMode) {
        FTransparentMode = Value;
        // Automatic mode forgets any fixed colour.
        if (Value == tmAuto)
            FTransparentColor = clDefault;
        Changed();
    }
}

void TBitmap::LoadFromStream(TStream* Stream)
{
    // A stream that yields no bytes is rejected before any decoding.
    const std::vector<Byte> Data = ReadPictureBytes(Stream);
    if (Data.empty())
        throw EInvalidGraphic(SInvalidBitmap);
    // The loaded bitmap's depth becomes the pixel format.
    TakeHandle(LoadBmp(Data.data(), Data.size()), true);
}

void TBitmap::SaveToStream(TStream* Stream)
{
    if (!FHandle)
        return;
    int Bits = 0;
    // 1-bit and 32-bit formats are kept as they are, pfDevice passes 0 to SaveBmp, and 4-, 8-, 15-
    // and 16-bit bitmaps are written as 24-bit.
    switch (FPixelFormat) {
    case pfDevice:
        Bits = 0;
        break;
    case pf1bit:
        Bits = 1;
        break;
    case pf32bit:
        Bits = 32;
        break;
    default:
        Bits = 24;
        break;
    }
    const Bytes Data = SaveBmp(FHandle.get(), Bits);
    // Nothing is written when SaveBmp returns no bytes.
    if (!Data.empty())
        Stream->WriteBuffer(Data.data(), static_cast<Integer>(Data.size()));
}

// The first argument is not used; the bitmap is found by name among the embedded resources of type
// BITMAP.
void TBitmap::LoadFromResourceName(const void*, const AnsiString& ResName)
{
    const TEmbeddedResource* Res = FindEmbeddedResource(ResName, "BITMAP");
    if (!Res)
        throw EResNotFound("Resource " + ResName + " not found");
    TakeHandle(LoadBmp(Res->Data, Res->Size), true);
}

void TBitmap::LoadFromClipboardFormat(UINT Format, const std::vector<Byte>& Data)
{
    // 8 is the standard CF_DIB clipboard format.
    constexpr UINT CfDib = 8;
    if (Format != CfDib || Data.size() < sizeof(BITMAPINFOHEADER))
        throw EInvalidGraphic(SInvalidBitmap);
    // A packed DIB is a BMP file without its 14-byte file header: put one in front.
    BITMAPINFOHEADER Header;
    std::memcpy(&Header, Data.data(), sizeof(Header));
    // 12 bytes is the smallest header; a header longer than the data is rejected.
    if (Header.biSize < 12 || Header.biSize > Data.size())
        throw EInvalidGraphic(SInvalidBitmap);
    size_t Colors = Header.biClrUsed;
    // A zero colour count means the full table for depths of 8 bits or fewer, e.g. 8 bits gives
    // 256 entries.
    if (Colors == 0 && Header.biBitCount <= 8)
        Colors = size_t(1) << Header.biBitCount;
    if (Colors > 256)
        throw EInvalidGraphic(SInvalidBitmap);
    // Pixels start after the file header, the info header and the colour table. Example: 8-bit
    // with a 40-byte header gives 14 + 40 + 256 * 4 = 1078.
    size_t Offset = 14 + Header.biSize + Colors * 4;
    if (Header.biCompression == BI_BITFIELDS && Header.biSize == 40)
        Offset += 12;
    // The vector is zero-filled, so the reserved bytes 6 to 9 of the file header stay zero.
    std::vector<Byte> File(14 + Data.size());
    const uint32_t FileSize = static_cast<uint32_t>(File.size());
    const uint32_t BitsOffset = static_cast<uint32_t>(Offset);
    File[0] = 'B';
    File[1] = 'M';
    // Bytes 2 to 5 of the file header hold the file size and bytes 10 to 13 the offset of the
    // pixels.
    std::memcpy(&File[2], &FileSize, 4);
    std::memcpy(&File[10], &BitsOffset, 4);
    std::memcpy(&File[14], Data.data(), Data.size());
    TakeHandle(LoadBmp(File.data(), File.size()), true);
}

void TBitmap::SaveToClipboardFormat(UINT& Format, std::vector<Byte>& Data)
{
    Format = 8; // CF_DIB
    Data.clear();
    if (!FHandle)
        return;
    // A 24-bit BMP with its 14-byte file header dropped is a packed DIB.
    const Bytes File = SaveBmp(FHandle.get(), 24);
    if (File.size() > 14)
        Data.assign(File.begin() + 14, File.end());
}

void TBitmap::ReadData(TStream* Stream)
{
    // The streamed form is the size of the BMP data, then the data.
    Integer Size = 0;
    Stream->ReadBuffer(&Size, 4);
    // The size must be non-negative and fit within what is left in the stream.
    if (Size < 0 || Size > Stream->Size() - Stream->Position())
        throw EInvalidGraphic(SInvalidBitmap);
    TMemoryStream Data;
    // The bytes are copied into their own stream, so reading the picture cannot go past this
    // property's data.
    if (Size > 0)
        Data.CopyFrom(Stream, Size);
    Data.SetPosition(0);
    // A size of zero stands for an empty bitmap.
    if (Size == 0)
        SetSize(0, 0);
    else
        LoadFromStream(&Data);
}

void TBitmap::WriteData(TStream* Stream)
{
    TMemoryStream Data;
    SaveToStream(&Data);
    // An empty bitmap writes nothing through SaveToStream, so its size prefix is 0.
    const Integer Size = static_cast<Integer>(Data.Size());
    Stream->WriteBuffer(&Size, 4);
    if (Size > 0)
        Stream->WriteBuffer(Data.Memory(), Size);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect)
{
    if (!FHandle)
        return;
    // The bitmap is drawn from its own canvas's context, which holds the bitmap selected.
    HDC Src = Canvas()->Handle();
    HDC Dest = ACanvas->Handle();
    if (FTransparent) {
        // The whole bitmap is stretched onto Rect, skipping pixels that match the transparent
        // colour.
        TransparentBlt(Dest, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Src, 0, 0, FWidth, FHeight,
                       ColorToRGB(TransparentColor()));
    } else {
        // Opaque drawing uses the destination canvas's copy mode.
        StretchBlt(Dest, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Src, 0, 0, FWidth, FHeight,
                   ACanvas->CopyMode());
    }
}

void TBitmap::CanvasChanged()
{
    TGraphic::Changed();
}

void TBitmapCanvas::CreateHandle()
{
    // A context that already exists is kept.
    if (FHandle)
        return;
    FContext.reset(CreateCompatibleDC(nullptr));
    // Never selected back out: deleting the context lets go of the bitmap.
    if (FBitmap->FHandle)
        SelectObject(FContext.get(), FBitmap->FHandle.get());
    // SetHandle marks the context valid; tools are selected on first use.
    SetHandle(FContext.get());
}

void TBitmapCanvas::FreeContext()
{
    if (FHandle) {
        // Deselecting through SetHandle clears the states, so a later RequiredState builds a new
        // context.
        SetHandle(nullptr); // the canvas's objects come out of the context first
        FContext.reset();
    }
}

void TBitmapCanvas::Changed()
{
    TCanvas::Changed();
    // Drawing on the canvas marks the bitmap modified and notifies its listeners.
    FBitmap->CanvasChanged();
}

// ---- TIcon ----------------------------------------------------------------------------------------

TIcon::~TIcon()
{
    Clear();
}

void TIcon::Clear()
{
    FImage.reset();
    FWidth = FHeight = 0;
    FData.clear();
}

void TIcon::Assign(TPersistent* Source)
{
    if (auto* I = dynamic_cast<TIcon*>(Source)) {
        if (I == this)
            return;
        Clear();
        // The icon is rebuilt from the source's file bytes, so the copy decodes its own image.
        if (!I->FData.empty()) {
            TMemoryStream S;
            S.WriteBuffer(I->FData.data(), static_cast<Integer>(I->FData.size()));
            S.SetPosition(0);
            LoadFromStream(&S);
        } else {
            Changed();
        }
        return;
    }
    if (!Source) {
        // Assign(nullptr) empties the icon and fires a change.
        Clear();
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TIcon::SetWidth(Integer Value)
{
    // Setting the same size is allowed; any other value throws.
    if (Value != FWidth)
        throw EInvalidGraphic("Cannot change the size of an icon");
}

void TIcon::SetHeight(Integer Value)
{
    if (Value != FHeight)
        throw EInvalidGraphic("Cannot change the size of an icon");
}

void TIcon::LoadFromStream(TStream* Stream)
{
    std::vector<Byte> Data = ReadPictureBytes(Stream);
    // The image nearest the system icon size, the deepest of equal sizes: only it is decoded.
    const IconImage Nearest = LoadIcoNearest(Data.data(), Data.size(), 32);
    TOwnedBitmap Image(Nearest.Image);
    Clear();
    FImage = std::move(Image);
    FWidth = Nearest.Width;
    FHeight = Nearest.Height;
    // The whole file is kept, so saving writes back every image it held, not only the decoded one.
    FData = std::move(Data);
    Changed();
}

void TIcon::SaveToStream(TStream* Stream)
{
    // Nothing is written for an icon that holds no file data.
    if (!FData.empty())
        Stream->WriteBuffer(FData.data(), static_cast<Integer>(FData.size()));
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect)
{
    // The image is stretched from its own size onto Rect and blended with what is there.
    if (FImage)
        DrawAlphaBitmap(ACanvas->Handle(), Rect, FImage.get(), FWidth, FHeight);
}

// ---- TMetafile ------------------------------------------------------------------------------------

TMetafile::~TMetafile()
{
    Clear();
}

void TMetafile::Clear()
{
    // The metafile owns its handle and deletes it here.
    if (FHandle)
        DeleteEnhMetaFile(FHandle);
    FHandle = nullptr;
    FWidth = FHeight = FMMWidth = FMMHeight = 0;
}

void TMetafile::SetHandle(HENHMETAFILE Value)
{
    if (Value == FHandle)
        return;
    // The old handle is deleted before the new one is taken, and the new one is owned from here
    // on.
    Clear();
    FHandle = Value;
    MetafileInfo Info;
    if (Value && GetMetafileInfo(Value, &Info)) {
        // Width and Height come from the bounds; MMWidth and MMHeight come from the frame.
        FWidth = Info.Bounds.Width();
        FHeight = Info.Bounds.Height();
        FMMWidth = Info.Frame.Width();
        FMMHeight = Info.Frame.Height();
    }
    Changed();
}

void TMetafile::SetWidth(Integer Value)
{
    if (Value != FWidth) {
        // A negative value is stored as zero.
        FWidth = std::max(Value, 0);
        Changed();
    }
}

void TMetafile::SetHeight(Integer Value)
{
    if (Value != FHeight) {
        FHeight = std::max(Value, 0);
        Changed();
    }
}

void TMetafile::Assign(TPersistent* Source)
{
    if (Source == this)
        return;
    if (auto* M = dynamic_cast<TMetafile*>(Source)) {
        // Each metafile owns a copy of the handle; SetHandle's sizes are then replaced by the
        // source's own, which may have been set apart from the handle.
        HENHMETAFILE Copy = M->FHandle ? CopyEnhMetaFile(M->FHandle, nullptr) : nullptr;
        SetHandle(Copy);
        FWidth = M->FWidth;
        FHeight = M->FHeight;
        FMMWidth = M->FMMWidth;
        FMMHeight = M->FMMHeight;
        return;
    }
    if (!Source) {
        Clear();
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TMetafile::LoadFromStream(TStream* Stream)
{
    const std::vector<Byte> Data = ReadPictureBytes(Stream);
    // The whole byte block must form an enhanced metafile; otherwise the load throws and the
    // current handle stays.
    HENHMETAFILE H = SetEnhMetaFileBits(static_cast<UINT>(Data.size()), Data.data());
    if (!H)
        throw EInvalidGraphic("Metafile is not valid");
    SetHandle(H);
}

void TMetafile::SaveToStream(TStream* Stream)
{
    if (!FHandle)
        return;
    // The first call asks for the size; the data is written only when the second call returns all
    // of it.
    const UINT Size = GetEnhMetaFileBits(FHandle, 0, nullptr);
    std::vector<Byte> Data(Size);
    if (Size > 0 && GetEnhMetaFileBits(FHandle, Size, Data.data()) == Size)
        Stream->WriteBuffer(Data.data(), static_cast<Integer>(Size));
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect)
{
    // The metafile is played scaled into Rect.
    if (FHandle)
        PlayEnhMetaFile(ACanvas->Handle(), FHandle, &Rect);
}

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice) : FMetafile(AMetafile)
{
    // Frame is in GDI's hundredths of a millimetre; a frame that is not positive is passed as
    // null, and GDI then works out the frame from the drawing.
    RECT Frame = Rect(0, 0, AMetafile->MMWidth(), AMetafile->MMHeight());
    HDC DC = CreateEnhMetaFile(ReferenceDevice, nullptr,
                               Frame.Right > 0 && Frame.Bottom > 0 ? &Frame : nullptr, nullptr);
    if (!DC)
        throw EInvalidOperation(SNoCanvasHandle);
    // The recording context becomes this canvas's handle.
    SetHandle(DC);
}

TMetafileCanvas::~TMetafileCanvas()
{
    HDC DC = FHandle;
    // Deselecting the canvas's objects comes before the context is closed.
    SetHandle(nullptr);
    if (DC)
        FMetafile->SetHandle(CloseEnhMetaFile(DC));
}

// ---- TPicture -------------------------------------------------------------------------------------

namespace {

struct FileFormat {
    AnsiString Description;
    TGraphicClass Class;
};

// A function-local static, so the table exists before any registration; keys are lower-case
// extensions without the dot.
std::map<AnsiString, FileFormat>& FileFormats()
{
    static std::map<AnsiString, FileFormat> Formats = {
        {"bmp", {"Bitmaps", []() -> TGraphic* { return New<TBitmap>(); }}},
        {"ico", {"Icons", []() -> TGraphic* { return New<TIcon>(); }}},
        {"jpg", {"JPEG Image File", []() -> TGraphic* { return New<TJPEGImage>(); }}},
        {"jpeg", {"JPEG Image File", []() -> TGraphic* { return New<TJPEGImage>(); }}},
        {"jpe", {"JPEG Image File", []() -> TGraphic* { return New<TJPEGImage>(); }}},
        {"emf", {"Enhanced Metafiles", []() -> TGraphic* { return New<TMetafile>(); }}},
        {"wmf", {"Metafiles", []() -> TGraphic* { return New<TMetafile>(); }}},
    };
    return Formats;
}

AnsiString ExtensionOf(const AnsiString& FileName)
{
    // Example: "Photo.JPG" gives "jpg".
    AnsiString Ext = ExtractFileExt(FileName);
    if (!Ext.empty() && Ext[0] == '.')
        Ext.erase(0, 1);
    return LowerCase(Ext);
}

std::unique_ptr<TGraphic> CopyOf(TGraphic* Value)
{
    std::unique_ptr<TGraphic> Result;
    // Known kinds are copied as their own class through that class's Assign.
    if (dynamic_cast<TBitmap*>(Value))
        Result.reset(New<TBitmap>());
    else if (dynamic_cast<TIcon*>(Value))
        Result.reset(New<TIcon>());
    else if (dynamic_cast<TJPEGImage*>(Value))
        Result.reset(New<TJPEGImage>());
    else if (dynamic_cast<TMetafile*>(Value))
        Result.reset(New<TMetafile>());
    else
        Result.reset(New<TBitmap>()); // other kinds of picture come over as their pixels
    Result->Assign(Value);
    return Result;
}

} // namespace

void TPicture::RegisterFileFormat(const AnsiString& Extension, const AnsiString& Description,
                                  TGraphicClass GraphicClass)
{
    // Registering an extension again replaces its entry.
    FileFormats()[LowerCase(Extension)] = {Description, GraphicClass};
}

TGraphicClass TPicture::FileFormatClass(const AnsiString& Extension)
{
    auto It = FileFormats().find(LowerCase(Extension));
    // Returns nullptr for an unregistered extension.
    return It == FileFormats().end() ? nullptr : It->second.Class;
}

TPicture::~TPicture() = default;

void TPicture::SetOwned(std::unique_ptr<TGraphic> Value)
{
    FGraphic = std::move(Value);
    // Changes of the owned graphic are passed on as changes of the picture.
    if (FGraphic)
        FGraphic->OnChange = [this](TObject* Sender) { Changed(Sender); };
    // Every replacement fires a change, including a change to no graphic.
    Changed(this);
}

void TPicture::Changed(TObject*)
{
    if (OnChange)
        OnChange(this);
}

void TPicture::SetGraphic(TGraphic* Value)
{
    if (Value == FGraphic.get())
        return;
    // The picture always owns a copy; the caller keeps Value.
    SetOwned(Value ? CopyOf(Value) : nullptr);
}

void TPicture::Assign(TPersistent* Source)
{
    // Assign(nullptr) empties the picture; a picture source gives a copy of its graphic.
    if (!Source)
        SetGraphic(nullptr);
    else if (auto* P = dynamic_cast<TPicture*>(Source))
        SetGraphic(P->Graphic());
    else if (auto* G = dynamic_cast<TGraphic*>(Source))
        SetGraphic(G);
    else
        TPersistent::Assign(Source);
}

TBitmap* TPicture::Bitmap()
{
    // When a graphic of another kind is held it is replaced by an empty bitmap. Example: a picture
    // holding an icon returns a new, empty bitmap.
    if (!dynamic_cast<TBitmap*>(FGraphic.get()))
        SetOwned(std::unique_ptr<TGraphic>(New<TBitmap>()));
    return static_cast<TBitmap*>(FGraphic.get());
}

TIcon* TPicture::Icon()
{
    if (!dynamic_cast<TIcon*>(FGraphic.get()))
        SetOwned(std::unique_ptr<TGraphic>(New<TIcon>()));
    return static_cast<TIcon*>(FGraphic.get());
}

TMetafile* TPicture::Metafile()
{
    if (!dynamic_cast<TMetafile*>(FGraphic.get()))
        SetOwned(std::unique_ptr<TGraphic>(New<TMetafile>()));
    return static_cast<TMetafile*>(FGraphic.get());
}

void TPicture::LoadFromFile(const AnsiString& FileName)
{
    const AnsiString Ext = ExtensionOf(FileName);
    TGraphicClass Class = FileFormatClass(Ext);
    if (!Class)
        throw EInvalidGraphic(Format(SUnknownExtension, {Ext}));
    // The new graphic is loaded before it is installed, so a failed load leaves the current
    // graphic in place and frees the new one.
    std::unique_ptr<TGraphic> NewGraphic(Class());
    NewGraphic->LoadFromFile(FileName);
    SetOwned(std::move(NewGraphic));
}

void TPicture::SaveToFile(const AnsiString& FileName)
{
    // A picture without a graphic writes no file.
    if (FGraphic)
        FGraphic->SaveToFile(FileName);
}
