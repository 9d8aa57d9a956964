// The line engine of the mini-HTML: lays a markup text out in lines, draws it or hit-tests it.
//
// Every line is read twice. The measure pass decides where the line ends and how wide and tall
// it is; after the line has been aligned, the second pass draws it or looks for the point over
// exactly the markup the measure pass took. Both passes start from the state in which the
// previous line's second pass ended (its own canvas font aside), so anchor, image and list
// numbers agree between the pass that lays out and the pass that draws.

#include "RudUvud/support/Daehtmle.h"

#include "RudUvud/support/PictureContainer.h"
#include "RudUvud/support/VadXPVS.h"

#include "platform/forms/Graphics.h"
#include "platform/forms/ImgList.h"
#include "platform/rtl/Strings.h"
#include "platform/win/FileIcons.h"
#include "platform/win/Gdi.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Measuring and drawing use the same flags, so the width DT_CALCRECT reports for a run is the
// width DrawText paints. DT_NOPREFIX keeps '&' literal. With DT_SINGLELINE, DT_BOTTOM sets every
// run on the bottom edge of its rectangle, which DrawRun places at the line's text bottom.
constexpr UINT RunFormat = DT_BOTTOM | DT_SINGLELINE | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_NOPREFIX;
constexpr TColor clHighlightColor = TColor(0x8000000D);
constexpr TColor clHighlightTextColor = TColor(0x8000000E);

// The measure pass decides where a line ends. The second pass over the same line is psDraw, or
// psHitTest when the caller asks for a hot spot.
enum TPass { psMeasure, psDraw, psHitTest };

// Sizes and places read from markup are kept within what a screen or a page can show, so that no
// sum of them with a position or another size leaves the integers.
constexpr Integer kMarkupExtent = 0x7FFF;

// Answers whether the whole value was one number, but clamps whatever was read in either case. For
// example, "99999" gives 32767 and true, "-40000" gives -32767 and true, and "12px" gives 12 and
// false.
bool ReadExtent(const AnsiString& Value, Integer& Number)
{
    const bool Read = HTMLReadNumber(Value, Number);
    Number = std::clamp(Number, -kMarkupExtent, kMarkupExtent);
    return Read;
}

// Characters of a UTF-8 text (continuation bytes do not count).
std::size_t CharacterCount(const AnsiString& S)
{
    // Counts every byte that is not of the form 10xxxxxx. For example, "é" is the two bytes C3 A9:
    // C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so the count is 1. A password box
    // shows one '*' per counted character.
    return std::size_t(std::count_if(S.begin(), S.end(),
                                     [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }));
}

// What tags change and what carries from line to line within one pass.
struct TRenderState {
    // An A without HREF sets only AnchorTagOpen. A closing A restores the hover colours only while
    // AnchorTagOpen is set, and reports a link only while AnchorOpen is set.
    bool AnchorOpen = false;    // an anchor with a target is open
    bool AnchorTagOpen = false; // an A tag, with or without a target, is open
    AnsiString AnchorTarget, AnchorTitle;
    // Keeps counting over every line of the call, and its final value becomes HyperLinks.
    // AnchorNumber is compared with FocusLink + 1 and HoverLink.
    Integer AnchorCounter = 0; // A tags met so far
    Integer AnchorNumber = 0;  // number of the last A met
    // Set when a hit-test run of the open anchor contains XPos and YPos lies strictly inside the
    // line; the closing A then writes MouseRect and MouseLink.
    bool AnchorUnderPoint = false;
    // RunLine sets this from AnchorOpen at the start of each line and an A clears it, so MouseRect
    // starts at FullLeft when the anchor began on an earlier line.
    bool AnchorFromEarlierLine = false;
    Integer AnchorStartX = 0;
    // Colours saved by an A with a hover look, put back by its closing tag.
    TColor HoverSavedBrush = clNone, HoverSavedFont = 0;
    // Only Left and Top are used, as the start of the focus rectangle of the focused anchor.
    TRect FocusRect{};
    // Hidden comes from Z, ErrorMark from E, and ParaBackground from a P with BGCOLOR. HTMLDrawEx
    // clears Sub and Sup before each line, so they never carry over to the next line.
    bool Hidden = false, Shadow = false, ErrorMark = false, ParaBackground = false, Sub = false, Sup = false;
    // Colours that closing FONT, HI and P tags restore.
    TColor FontBgSaved = clNone, HiFontSaved = 0, HiBrushSaved = clNone, ParaBgSaved = clNone;
    // Raised by UL and lowered by a closing UL; each level indents a list item by 12 pixels.
    Integer ListLevel = 0;
    // Numbers IMG tags so they can be matched against HoveredImage; Image undoes the count when
    // the tag is given back to the next line.
    Integer ImageCounter = 0;
    // Open R tags, innermost last, as escapements in tenths of a degree.
    std::vector<Integer> Rotations;
};

// The vertical quantities of a line, shared by its two passes.
struct TLineMetrics {
    // Height starts at the "gh" height and only grows, by max, with runs and boxes. SubDepth and
    // SupHeight are a quarter of the tallest sub or sup run. ImageOffset lifts the text for an
    // image aligned TOP or MIDDLE.
    Integer Height = 0, SubDepth = 0, SupHeight = 0, ImageOffset = 0;
};

// What one pass over one line keeps.
struct TPassResult {
    // X and the hit tests are relative to the line rectangle's left edge. DrawX is an absolute
    // canvas coordinate.
    Integer X = 0;     // running width from the rectangle's left
    Integer DrawX = 0; // drawing position
    // The width of a space when the last run ended in a plain space. It is subtracted from the
    // line width, so alignment ignores that space.
    Integer TrailingSpace = 0;
    // The rectangle's bottom less SubDepth, leaving room under the text for subscripts.
    Integer TextBottom = 0;
    // LineEnded and NoRoom stop the token loop. NoRoom means the current token was not taken and
    // starts the next line. Consumed records whether the line has taken anything yet.
    bool LineEnded = false, NoRoom = false, LISeen = false, Consumed = false;
    bool AnchorHit = false, ObjectHit = false;
    AnsiString LineText;
    AnsiString HitTarget, HitTitle;
    // The reader position after the last token taken. HTMLDrawEx hands the second pass exactly the
    // markup from the line's start up to here.
    std::size_t ConsumedEnd = 0;
};

// Binds the call's parameters and output references for one HTMLDrawEx call. Align, Indent and
// HoveredImage live here rather than in TRenderState. A P tag or a hovered image met in the
// measure pass therefore already affects the second pass of the same line.
class THTMLRenderer {
public:
    TCanvas* Canvas;
    TCustomImageList* Images;
    Integer XPos, YPos, FocusLink, HoverLink, ShadowOffset;
    bool CheckHotSpot, CheckHeight, Print, Selected, Blink, HoverStyle, WordWrap, Down;
    double ResFactor;
    TColor URLColor, HoverColor, HoverFontColor, ShadowColor;
    // These references are HTMLDrawEx's output parameters, so every write reaches the caller at
    // once.
    AnsiString& AnchorVal;
    AnsiString& StripVal;
    AnsiString& FocusAnchor;
    AnsiString& AnchorHint;
    Integer& XSize;
    TRect& MouseRect;
    Integer& MouseLink;
    TRect& CtrlRect;
    AnsiString& CtrlID;
    AnsiString& CtrlVal;
    AnsiString& CtrlType;
    THTMLPictureCache* PictureCache;
    TPictureContainer* PictureContainer;
    HWND ThemeWindow;

    // The canvas font at entry. Closing tags return to its colour, name and height, and the canvas
    // gets it back at the end.
    TFont BaseFont;
    // The brush colour at entry. BL paints text in it, and it fills the area behind animated
    // pictures.
    TColor EntryBrushColor = clNone;
    bool Themed = false;
    // Align is 0 for left, 1 for right and 2 for centre. Indent is a pixel shift added after
    // aligning.
    Integer Align = 0, Indent = 0;
    // Number of the image found under the point; -1 when none has been found. Once set, that image
    // shows its ALT picture instead of SRC.
    Integer HoveredImage = -1;
    Integer FullLeft = 0; // the line rectangle's left edge
    // BODY tiles its background picture over this rectangle and fills its BGCOLOR into it.
    TRect Bounds{};       // the caller's rectangle
    // What the pictures of the drawing spend, together: once one is refused for its cost or the
    // budget is spent, no other picture is opened.
    PictureMeter* Pictures = nullptr;

    // Takes tokens until a tag ends the line, a token does not fit, or the text runs out. Pass
    // decides whether it measures, draws or hit-tests.
    void RunLine(TPass Pass, THTMLReader& Reader, const TRect& R, TRenderState& S, TLineMetrics& L,
                 TPassResult& Q);

private:
    HDC Dc() { return Canvas->Handle(); }
    // The text height of the current font, used as the line's reference height.
    Integer GhHeight() { return Canvas->TextHeight("gh"); }
    // Reports a clear brush as clNone, so a colour saved here round-trips through SetBrushColor.
    TColor BrushColorOrNone()
    {
        return Canvas->Brush()->Style() == bsClear ? clNone : Canvas->Brush()->Color();
    }
    // clNone clears the brush instead of setting a colour.
    void SetBrushColor(TColor Color)
    {
        if (Color == clNone)
            Canvas->Brush()->SetStyle(bsClear);
        else
            Canvas->Brush()->SetColor(Color);
    }
    void SetStyle(TFontStyle Style, bool On)
    {
        TFontStyles Styles = Canvas->Font()->Style();
        if (On)
            Styles.Include(Style);
        else
            Styles.Exclude(Style);
        Canvas->Font()->SetStyle(Styles);
    }
    // Without HoverStyle every anchor gets the hover look; with it, only the anchor numbered
    // HoverLink.
    bool HoverApplies(Integer Number) const { return !HoverStyle || Number == HoverLink; }
    Integer MeasureRun(const AnsiString& Run);
    void DrawRunText(const AnsiString& Run, TRect R, UINT Format, const TRenderState& S);
    void DrawRun(const AnsiString& Run, Integer Width, const TRect& R, const TRenderState& S,
                 const TLineMetrics& L, const TPassResult& Q);
    void FillBand(const TRect& Band);
    void Tag(TPass Pass, const AnsiString& Tag, const TRect& R, TRenderState& S, TLineMetrics& L,
             TPassResult& Q);
    void Image(TPass Pass, const AnsiString& Tag, const TRect& R, TRenderState& S, TLineMetrics& L,
               TPassResult& Q);
    void Control(TPass Pass, const AnsiString& Tag, const TRect& R, TRenderState& S, TLineMetrics& L,
                 TPassResult& Q);
    void Body(const AnsiString& Tag, TRenderState& S);
    // Places a box of a picture or control on the line; false when it starts the next line.
    bool PlaceBox(TPass Pass, Integer BoxW, Integer BoxH, const TRect& R, TLineMetrics& L, TPassResult& Q);
    // A picture of the cache is shown at ShowW x ShowH device pixels (0 x 0: its own size).
    THTMLPicture* FindNamedPicture(const AnsiString& Name, Integer ShowW = 0, Integer ShowH = 0);
    void DrawThemed(const char16_t* ClassName, int Part, int State, TRect Box, UINT FrameType,
                    UINT FrameState);
};

Integer THTMLRenderer::MeasureRun(const AnsiString& Run)
{
    // An empty run has no width, and DrawText is not called for it.
    if (Run.empty())
        return 0;
    // A right edge far beyond any text, so DT_CALCRECT never has to break or clip the run.
    TRect R{0, 0, 0x3FFFFFFF, 0};
    DrawText(Dc(), Run.c_str(), int(Run.size()), &R, RunFormat | DT_CALCRECT);
    return R.Right - R.Left;
}

void THTMLRenderer::DrawRunText(const AnsiString& Run, TRect R, UINT Format, const TRenderState& S)
{
    if (S.Rotations.empty()) {
        DrawText(Dc(), Run.c_str(), int(Run.size()), &R, Format);
        return;
    }
    // A rotated copy of the font for this run only: the canvas's own font stays selected
    // between runs, so an R left open can neither leak a font nor leave the device rotated.
    LOGFONTA Log = Canvas->Font()->LogFont();
    // The innermost open R decides the angle, in tenths of a degree.
    Log.lfEscapement = Log.lfOrientation = S.Rotations.back();
    TOwnedFont Rotated(CreateFontIndirect(&Log));
    HDC D = Dc();
    TSelectObject Selected(D, Rotated.get());
    DrawText(D, Run.c_str(), int(Run.size()), &R, Format);
}

void THTMLRenderer::DrawRun(const AnsiString& Run, Integer Width, const TRect& R, const TRenderState& S,
                            const TLineMetrics& L, const TPassResult& Q)
{
    // The run's bottom is the text bottom, lifted by ImageOffset, then moved up by SupHeight for
    // superscript or down by SubDepth for subscript. For example, TextBottom 100, ImageOffset 4
    // and a sup run with SupHeight 3 give 93.
    Integer Bottom = Q.TextBottom - L.ImageOffset;
    if (S.Sup)
        Bottom -= L.SupHeight;
    if (S.Sub)
        Bottom += L.SubDepth;
    // Without word wrap, a run that reaches R.Right is cut with an ellipsis.
    const UINT Format = RunFormat | (WordWrap ? 0u : UINT(DT_END_ELLIPSIS));
    // The shadow goes first, moved ShadowOffset right and down in ShadowColor, so the text itself
    // is painted over it.
    if (S.Shadow) {
        const TColor Own = Canvas->Font()->Color();
        Canvas->Font()->SetColor(ShadowColor);
        DrawRunText(Run,
                    TRect{Q.DrawX + ShadowOffset, R.Top + ShadowOffset, R.Right + ShadowOffset,
                          Bottom + ShadowOffset},
                    Format, S);
        Canvas->Font()->SetColor(Own);
    }
    DrawRunText(Run, TRect{Q.DrawX, R.Top, R.Right, Bottom}, Format, S);
    if (S.ErrorMark) {
        // A red zigzag under the run, its phase fixed by x so neighbouring runs join up.
        const TColor PenColor = Canvas->Pen()->Color();
        const Integer PenWidth = Canvas->Pen()->Width();
        Canvas->Pen()->SetColor(0x0000FF);
        Canvas->Pen()->SetWidth(1);
        const Integer B = Q.TextBottom;
        const Integer Right = Q.DrawX + Width;
        // X is rounded down to even, and the start height depends on X mod 4. For example, DrawX 7
        // gives X 6 and starts at B-1, then B+1 at 8. This is the point a run starting at 4 would
        // also pass through, so the zigzags line up.
        Integer X = (Q.DrawX / 2) * 2;
        Integer Y = X % 4 == 0 ? B + 1 : B - 1;
        Canvas->MoveTo(X, Y);
        while (X < Right) {
            X += 2;
            Y = Y == B + 1 ? B - 1 : B + 1;
            Canvas->LineTo(X, Y);
        }
        Canvas->Pen()->SetColor(PenColor);
        Canvas->Pen()->SetWidth(PenWidth);
    }
}

// Paints only when the brush is not clear and the band is not empty.
void THTMLRenderer::FillBand(const TRect& Band)
{
    const TColor Color = BrushColorOrNone();
    if (Color == clNone || Band.Right <= Band.Left || Band.Bottom <= Band.Top)
        return;
    const TColor PenColor = Canvas->Pen()->Color();
    Canvas->Pen()->SetColor(Color);
    Canvas->FillRect(Band);
    Canvas->Pen()->SetColor(PenColor);
}

void THTMLRenderer::RunLine(TPass Pass, THTMLReader& Reader, const TRect& R, TRenderState& S, TLineMetrics& L,
                            TPassResult& Q)
{
    // Every pass over a line starts from a fresh result. The line metrics and render state are
    // what carry over.
    Q = TPassResult();
    Q.DrawX = R.Left;
    Q.TextBottom = R.Bottom - L.SubDepth;
    // A line that takes nothing leaves ConsumedEnd here, so its second pass gets empty text.
    Q.ConsumedEnd = Reader.Position();
    S.AnchorFromEarlierLine = S.AnchorOpen;
    // StripVal is collected once per line: in the second pass, or in the measure pass when
    // CheckHeight means there is no second pass.
    const bool FinalPass = Pass != psMeasure || CheckHeight;
    const Integer RectWidth = R.Right - R.Left;
    // A paragraph background opened on an earlier line is filled across this line's band before
    // any text is drawn.
    if (Pass == psDraw && S.ParaBackground)
        FillBand(TRect{R.Left, R.Top, R.Right, R.Top + L.Height});

    while (!Reader.AtEnd() && !Q.LineEnded && !Q.NoRoom) {
        const THTMLToken Token = Reader.Peek(WordWrap);
        // A tkEnd token is taken so the reader moves past a dangling '<'.
        if (Token.Kind == tkEnd) {
            Reader.Consume(Token);
            Q.ConsumedEnd = Reader.Position();
            continue;
        }
        if (Token.Kind == tkTag) {
            // A tag that sets NoRoom (a box that does not fit, or a second LI) stays unread, so
            // the next line reads it again.
            Tag(Pass, Token.Text, R, S, L, Q);
            if (!Q.NoRoom) {
                Reader.Consume(Token);
                Q.ConsumedEnd = Reader.Position();
                Q.Consumed = true;
            }
            continue;
        }

        // Hidden runs still raise the line height and still go into StripVal; they only take no
        // width.
        const AnsiString Run = HTMLRunEntities(Token.Text);
        const Integer RunHeight = Canvas->TextHeight(Run);
        L.Height = std::max(L.Height, RunHeight);
        if (S.Sub)
            L.SubDepth = std::max(L.SubDepth, RunHeight / 4);
        if (S.Sup)
            L.SupHeight = std::max(L.SupHeight, RunHeight / 4);
        if (FinalPass)
            StripVal += Run;
        if (S.Hidden) {
            Reader.Consume(Token);
            Q.ConsumedEnd = Reader.Position();
            Q.Consumed = true;
            continue;
        }

        const Integer Width = MeasureRun(Run);
        if (Pass == psDraw) {
            DrawRun(Run, Width, R, S, L, Q);
            // FocusLink is zero-based and anchors are numbered from 1, so the focused anchor is
            // the one numbered FocusLink + 1.
            if (S.AnchorOpen && S.AnchorNumber == FocusLink + 1)
                FocusAnchor = S.AnchorTarget;
        }
        const Integer Before = Q.X;
        Q.X += Width;
        // The horizontal test includes both ends of the run. The vertical test here is strict
        // against the line, and HTMLDrawEx narrows it further to the text band.
        if (Pass == psHitTest && S.AnchorOpen && XPos - R.Left >= Before && XPos - R.Left <= Q.X) {
            Q.AnchorHit = true;
            Q.HitTarget = S.AnchorTarget;
            Q.HitTitle = S.AnchorTitle;
            if (YPos > R.Top && YPos < R.Bottom)
                S.AnchorUnderPoint = true;
        }

        // The second pass takes every run the measure pass gave the line.
        const bool Fits = Pass != psMeasure || Q.X < RectWidth || Width >= RectWidth ||
                          (!Q.LineText.empty() && Q.LineText.back() != ' ');
        // In the measure pass, a run fits when the line stays under the width, when the run alone
        // is at least the full width, or when the line so far ends in something other than a
        // space. For example, with width 100, X 80, a 30-pixel run and text ending in a space, 110
        // does not fit, so the run starts the next line. Without word wrap every run is taken.
        if (Fits || !WordWrap) {
            const bool HadText = !Q.LineText.empty();
            Reader.Consume(Token);
            Q.ConsumedEnd = Reader.Position();
            Q.Consumed = true;
            Q.LineText += Run;
            Q.DrawX += Width;
            // Only a plain space counts. A run whose token held an entity, such as "&nbsp;", keeps
            // its width. Each run overwrites the value, so only the last run's trailing space is
            // removed.
            Q.TrailingSpace = !Run.empty() && Run.back() == ' ' && Token.Text.find('&') == AnsiString::npos
                                  ? MeasureRun(" ")
                                  : 0;
            if (!Fits && HadText) {
                // Without word wrap an overflowing line is the last: it ends in an ellipsis.
                Reader.SetPosition(Reader.Text().size());
            }
        } else {
            // The run is given back: its width leaves X, and the reader still points at it for the
            // next line.
            Q.LineEnded = true;
            Q.X -= Width;
        }
    }

    Q.X -= Q.TrailingSpace;
    // XSize becomes the widest measured line, without its trailing space.
    if (Pass == psMeasure)
        XSize = std::max(XSize, Q.X);
    // When the focused anchor goes on past this line, its focus rectangle is closed at the line's
    // end. Its next part starts at the line rectangle's left edge on the following line.
    if (Pass == psDraw && S.AnchorOpen && S.AnchorNumber == FocusLink + 1) {
        TRect Focus{S.FocusRect.Left - 1, S.FocusRect.Top - 1, Q.DrawX + 1, Q.TextBottom + 1};
        Canvas->DrawFocusRect(Focus);
        S.FocusRect = TRect{FullLeft + 1, Q.TextBottom, 0, 0};
    }
}

bool THTMLRenderer::PlaceBox(TPass Pass, Integer BoxW, Integer BoxH, const TRect& R, TLineMetrics& L,
                             TPassResult& Q)
{
    const Integer RectWidth = R.Right - R.Left;
    // Only the measure pass ends lines, and never before the line holds something, so that
    // every line takes at least one token whatever the rectangle's width.
    if (Pass == psMeasure && Q.Consumed && BoxW < RectWidth && Q.X + BoxW > RectWidth) {
        Q.NoRoom = true;
        return false;
    }
    Q.X += BoxW;
    Q.DrawX += BoxW;
    L.Height = std::max(L.Height, BoxH);
    return true;
}

// A name without ':' is looked up in the container, and a name with "://" in the cache, so at most
// one source is searched. A cached picture is re-sized to the shown size unless the budget
// refuses. A new picture is added and loaded synchronously only while the budget still allows it.
THTMLPicture* THTMLRenderer::FindNamedPicture(const AnsiString& Name, Integer ShowW, Integer ShowH)
{
    THTMLPicture* Picture = nullptr;
    if (Name.find(':') == AnsiString::npos && PictureContainer)
        Picture = PictureContainer->FindPicture(Name);
    if (Name.find("://") != AnsiString::npos && PictureCache) {
        if (THTMLPicture* Found = PictureCache->FindPicture(Name)) {
            if (!Pictures || !Pictures->Refused())
                Found->ShowAt(ShowW, ShowH);
        } else {
            if (Pictures && Pictures->Refused())
                return nullptr;
            THTMLPicture* Added = PictureCache->AddPicture();
            Added->SetAsynchronous(false);
            Added->ShowAt(ShowW, ShowH);
            Added->LoadFromURL(Name);
            Added->SetID(Name);
        }
        // The picture is found again after adding, so the result is the cache's entry for Name.
        Picture = PictureCache->FindPicture(Name);
    }
    return Picture;
}

void THTMLRenderer::Image(TPass Pass, const AnsiString& Tag, const TRect& R, TRenderState& S, TLineMetrics& L,
                          TPassResult& Q)
{
    // Counted on every pass, so the measure and second passes number the same tag alike.
    const Integer Number = ++S.ImageCounter;
    const AnsiString Upper = UpperCase(Tag);
    // Names are read as written: file and resource names on this platform are case-sensitive.
    AnsiString Name = HTMLAttribute(Tag, "SRC", true);
    // HoveredImage can be set by the measure pass of this same line, so its second pass already
    // draws the ALT picture.
    if (Number == HoveredImage && Upper.find("ALT") != AnsiString::npos) {
        const AnsiString Alt = HTMLAttribute(Tag, "ALT", true);
        if (!Alt.empty())
            Name = Alt;
    }
    Integer W = 0, H = 0;
    ReadExtent(HTMLAttribute(Tag, "WIDTH", false), W);
    ReadExtent(HTMLAttribute(Tag, "HEIGHT", false), H);
    // Only a picture given both a width and a height of at least 1 is stretched.
    const bool Sized = W >= 1 && H >= 1;
    // Boxes are logical 96-dpi sizes scaled to the device. For example, a 16-pixel image list at
    // 144 dpi takes 16 * 144 / 96 = 24.
    const Integer PpiX = GetDeviceCaps(Dc(), LOGPIXELSX), PpiY = GetDeviceCaps(Dc(), LOGPIXELSY);
    Integer BoxW = 0, BoxH = 0;

    // "IDX:" may stand anywhere in the name. An index that cannot be read gives 0, and an index
    // outside the list gives no box at all.
    const std::size_t Idx = UpperCase(Name).find("IDX:");
    if (Idx != AnsiString::npos) {
        Integer N = -1;
        HTMLReadNumber(Name.substr(Idx + 4), N);
        if (Images && N >= 0 && N < Images->Count()) {
            BoxW = Images->Width() * PpiX / 96;
            BoxH = Images->Height() * PpiY / 96;
            if (Pass == psDraw) {
                // A printout gets a bitmap of the image-list entry, stretched to its size times
                // ResFactor. The box for the layout still uses the device's pixels per inch.
                if (Print) {
                    TBitmap Bitmap;
                    Images->GetBitmap(N, &Bitmap);
                    PrintBitmap(Canvas,
                                TRect{Q.DrawX, R.Top,
                                      Q.DrawX + Integer(std::lround(Images->Width() * ResFactor)),
                                      R.Top + Integer(std::lround(Images->Height() * ResFactor))},
                                &Bitmap);
                } else {
                    Images->Draw(Canvas, Q.DrawX, R.Top, N);
                }
            }
        }
    } else if (const AnsiString Prefix = UpperCase(Name.substr(0, 5));
               Prefix == "SSYS:" || Prefix == "LSYS:") {
        // The desktop's icon for an entry of the system list (a number) or for files of a type
        // (a name, by its ending only), small or large.
        const Integer Size = Prefix[0] == 'S' ? 16 : 32;
        const AnsiString What = Name.substr(5);
        // A value of one to five digits is a system list entry, and anything else is a file type.
        // For example, "SSYS:12" is entry 12 at 16 pixels, and "LSYS:.txt" is the large icon for
        // that type. A size given by WIDTH and HEIGHT replaces 16 or 32.
        const bool Number =
            !What.empty() && What.size() < 6 &&
            std::all_of(What.begin(), What.end(), [](char C) { return C >= '0' && C <= '9'; });
        if (HICON Icon = Number ? SystemListIcon(std::atoi(What.c_str()), Size) : FileTypeIcon(What, Size)) {
            const Integer DrawW = Sized ? W : Size, DrawH = Sized ? H : Size;
            BoxW = DrawW * PpiX / 96;
            BoxH = DrawH * PpiY / 96;
            if (Pass == psDraw)
                DrawIconEx(Canvas->Handle(), Q.DrawX, R.Top, Icon, DrawW, DrawH, 0, nullptr, DI_NORMAL);
        }
    } else if (CheckHeight && Sized) {
        // Measured, not painted: a picture given a size takes it, nothing of it read or decoded.
        BoxW = W * PpiX / 96;
        BoxH = H * PpiY / 96;
    } else {
        // Stretched into W x H when sized: decoded for as many pixels of the device.
        Integer ShowW = 0, ShowH = 0;
        // The requested size is converted to device pixels, so the picture is decoded at the size
        // the device really shows. For example, two device pixels per logical unit turn 100x50
        // into 200x100.
        if (Sized) {
            POINT Shown[2] = {{0, 0}, {W, H}};
            LPtoDP(Dc(), Shown, 2);
            ShowW = std::abs(Shown[1].X - Shown[0].X);
            ShowH = std::abs(Shown[1].Y - Shown[0].Y);
        }
        THTMLPicture* Picture = FindNamedPicture(Name, ShowW, ShowH);
        if (Picture && !Picture->Empty()) {
            if (Pass == psDraw) {
                if (!Sized) {
                    // A picture with more than one frame has the area of its largest frame filled
                    // with the entry brush, so the previous frame does not show through. The brush
                    // and pen are put back afterwards.
                    if (Picture->GetFrameCount() > 1) {
                        const TColor Brush = BrushColorOrNone(), Pen = Canvas->Pen()->Color();
                        Canvas->Brush()->SetColor(EntryBrushColor);
                        Canvas->Pen()->SetColor(EntryBrushColor);
                        if (EntryBrushColor != clNone)
                            Canvas->FillRect(TRect{Q.DrawX, R.Top, Q.DrawX + Picture->GetMaxWidth(),
                                                   R.Top + Picture->GetMaxHeight()});
                        SetBrushColor(Brush);
                        Canvas->Pen()->SetColor(Pen);
                    }
                    const Integer X = Q.DrawX + Picture->FrameXPos(), Y = R.Top + Picture->FrameYPos();
                    Picture->Draw(Canvas, TRect{X, Y, X + Picture->Width(), Y + Picture->Height()});
                } else {
                    Picture->SetStretched(true);
                    Picture->Draw(Canvas, TRect{Q.DrawX, R.Top, Q.DrawX + W, R.Top + H});
                }
            }
            // The box of an unsized picture is its largest frame, so an animation does not change
            // the line's size.
            BoxW = (Sized ? W : Picture->GetMaxWidth()) * PpiX / 96;
            BoxH = (Sized ? H : Picture->GetMaxHeight()) * PpiY / 96;
        }
    }

    // This runs before PlaceBox, so Q.X is still the box's left edge. The test is strict on all
    // sides. HoveredImage is recorded in any pass, but the hit is reported only by the second
    // pass.
    const Integer RelX = XPos - R.Left;
    if (S.AnchorOpen && RelX > Q.X && RelX < Q.X + BoxW && YPos > R.Top && YPos < R.Top + BoxH) {
        HoveredImage = Number;
        if (Pass != psMeasure) {
            Q.ObjectHit = true;
            AnchorVal = S.AnchorTarget;
        }
    }
    if (!PlaceBox(Pass, BoxW, BoxH, R, L, Q)) {
        // Undoing the count keeps the numbers the same when this tag is read again.
        --S.ImageCounter; // the tag is read again on the next line
        return;
    }
    if (Upper.find("ALIGN") != AnsiString::npos) {
        const Integer Gh = GhHeight();
        if (Upper.find("\"TOP") != AnsiString::npos)
            L.ImageOffset = L.Height - Gh;
        else if (Upper.find("\"MIDDLE") != AnsiString::npos)
            L.ImageOffset = (L.Height - Gh) / 2;
    }
}

void THTMLRenderer::DrawThemed(const char16_t* ClassName, int Part, int State, TRect Box, UINT FrameType,
                               UINT FrameState)
{
    // The theme part is used when themes are on and the class opens; otherwise the classic frame
    // control is drawn. The theme handle is closed after every draw.
    if (Themed) {
        themeapi::TThemeLoader& Theme = VadXPVS();
        if (HTHEME Data = Theme.OpenThemeData(ThemeWindow, ClassName)) {
            Theme.DrawThemeBackground(Data, Dc(), Part, State, &Box, nullptr);
            Theme.CloseThemeData(Data);
            return;
        }
    }
    DrawFrameControl(Dc(), &Box, FrameType, FrameState);
}

void THTMLRenderer::Control(TPass Pass, const AnsiString& Tag, const TRect& R, TRenderState&, TLineMetrics& L,
                            TPassResult& Q)
{
    const AnsiString WidthText = HTMLAttribute(Tag, "WIDTH", true);
    // A CONTROL without a readable WIDTH is skipped: no box, no hit and no height.
    if (WidthText.empty())
        return;
    Integer W = 0;
    if (!ReadExtent(WidthText, W))
        return;
    const AnsiString Type = UpperCase(HTMLAttribute(Tag, "TYPE", true));
    const AnsiString ID = HTMLAttribute(Tag, "ID", true);
    const AnsiString Value = HTMLDecodeControlValue(HTMLAttribute(Tag, "VALUE", true));
    const Integer Gh = GhHeight();
    // Check and radio boxes are 16x16, combos and buttons are 25 tall, and other types are gh + 10
    // tall.
    Integer BoxW = W, BoxH = Gh + 10;
    if (Type == "CHECK" || Type == "RADIO")
        BoxW = BoxH = 16;
    else if (Type == "COMBO" || Type == "BUTTON")
        BoxH = 25;
    // Sets the line height to exactly 23, replacing what earlier tokens of the line reached; later
    // runs and boxes can still raise it by max.
    L.Height = 23;

    if (Pass == psDraw) {
        const Integer Lx = Q.DrawX, B = Q.TextBottom;
        const bool Checked = UpperCase(Value) == "TRUE";
        const Integer HotHeight = Type == "COMBO" ? Gh + 10 : 24;
        // Hot is judged in absolute canvas coordinates, with a margin of 2 pixels, over a band
        // HotHeight tall above the text bottom.
        const bool Hot = Lx - 2 < XPos && XPos < Lx + BoxW - 2 && B - HotHeight - 2 < YPos && YPos < B - 2;
        const TColor FramePen = Themed ? TColor(0xB99D7F) : TColor(0x808080);
        const TColor PenColor = Canvas->Pen()->Color();
        const Integer PenWidth = Canvas->Pen()->Width();
        const TColor Brush = BrushColorOrNone();
        // A white box W wide from 19 pixels above the bottom to 2 below. The brush is cleared
        // afterwards, so the value text is drawn transparent over it.
        auto EditFrame = [&] {
            Canvas->Pen()->SetColor(FramePen);
            Canvas->Pen()->SetWidth(1);
            Canvas->Brush()->SetColor(0xFFFFFF);
            Canvas->Rectangle(Lx, B - 19, Lx + W, B + 2);
            Canvas->Brush()->SetStyle(bsClear);
        };
        auto Text = [&](const AnsiString& S, TRect Box, UINT Extra) {
            DrawText(Dc(), S.c_str(), int(S.size()), &Box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | Extra);
        };
        if (Type == "EDIT" || Type == "MASK" || Type == "PASSWORD") {
            EditFrame();
            // The password shows one '*' per character, not per byte.
            Text(Type == "PASSWORD" ? AnsiString(CharacterCount(Value), '*') : Value,
                 TRect{Lx + 2, B - 19, Lx + W, B}, 0);
        } else if (Type == "COMBO") {
            EditFrame();
            Text(Value, TRect{Lx + 4, B - 19, Lx + W - 18, B}, 0);
            // The drop button takes the last 18 pixels of the box.
            DrawThemed(u"combobox", 1, Hot ? 2 : 1, TRect{Lx + W - 18, B - 18, Lx + W - 1, B + 1}, DFC_SCROLL,
                       DFCS_SCROLLCOMBOBOX);
        } else if (Type == "CHECK") {
            DrawThemed(u"button", 3, Checked ? 5 : 1, TRect{Lx + 2, B - 15, Lx + 15, B}, DFC_BUTTON,
                       DFCS_BUTTONCHECK | DFCS_FLAT | (Checked ? UINT(DFCS_CHECKED) : 0u));
        } else if (Type == "RADIO") {
            DrawThemed(u"button", 2, Checked ? 5 : 1, TRect{Lx + 2, B - 14, Lx + 14, B}, DFC_BUTTON,
                       DFCS_BUTTONRADIO | DFCS_FLAT | (Checked ? UINT(DFCS_CHECKED) : 0u));
        } else if (Type == "BUTTON") {
            const TRect Face{Lx + 2, B - 25, Lx + W - 2, B};
            // Themed, Down picks the state whatever the point. Classic, the pushed look needs both
            // Down and Hot.
            DrawThemed(u"button", 1, Down ? 3 : (Hot ? 2 : 1), Face, DFC_BUTTON,
                       DFCS_BUTTONPUSH | (Hot && Down ? UINT(DFCS_PUSHED) : 0u));
            Canvas->Brush()->SetStyle(bsClear);
            Text(Value, TRect{Face.Left + 2, Face.Top + 2, Face.Right - 2, Face.Bottom - 2}, DT_CENTER);
        }
        Canvas->Pen()->SetColor(PenColor);
        Canvas->Pen()->SetWidth(PenWidth);
        SetBrushColor(Brush);
    }

    const Integer RelX = XPos - R.Left;
    const bool Over = RelX > Q.X && RelX < Q.X + BoxW && YPos > R.Top && YPos < R.Top + BoxH;
    // In a hot-spot call, CtrlID is kept from entry, so the control whose ID matches is reported
    // even away from the point. Each later match overwrites the earlier one.
    if (Pass != psMeasure && (Over || (CheckHotSpot && !CtrlID.empty() && CtrlID == ID))) {
        Q.ObjectHit = true;
        AnchorVal = "ctrl";
        CtrlRect = TRect{R.Left + Q.X, R.Top, R.Left + Q.X + BoxW, R.Top + BoxH};
        CtrlVal = Value;
        CtrlID = ID;
        CtrlType = Type;
    }
    // Nothing needs undoing when the box does not fit. The tag is simply read again on the next
    // line.
    PlaceBox(Pass, BoxW, BoxH, R, L, Q);
}

// Called only in the draw pass. Tiling starts at the top-left of Bounds and is clipped to Bounds,
// and the device context is saved and restored around it.
void THTMLRenderer::Body(const AnsiString& Tag, TRenderState& S)
{
    const AnsiString Background = HTMLAttribute(Tag, "BACKGROUND", true);
    if (!Background.empty()) {
        THTMLPicture* Picture = FindNamedPicture(Background);
        if (Picture && !Picture->Empty() && Picture->Width() > 0 && Picture->Height() > 0) {
            HDC D = Dc();
            const int Saved = SaveDC(D);
            IntersectClipRect(D, Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
            for (Integer Y = Bounds.Top; Y < Bounds.Bottom; Y += Picture->Height())
                for (Integer X = Bounds.Left; X < Bounds.Right; X += Picture->Width())
                    Picture->Draw(Canvas, TRect{X, Y, X + Picture->Width(), Y + Picture->Height()});
            RestoreDC(D, Saved);
            Canvas->Refresh();
        }
    }
    TColor Color = 0;
    // BODY colours are read with the BODY rule. The colour fills all of Bounds and stays the brush
    // for the text that follows.
    if (HTMLReadColor(HTMLAttribute(Tag, "BGCOLOR", false), true, Color)) {
        SetBrushColor(Color);
        // What a closing FONT goes back to.
        S.FontBgSaved = Color;
        const TColor PenColor = Canvas->Pen()->Color();
        Canvas->Pen()->SetColor(Color);
        Canvas->FillRect(Bounds);
        Canvas->Pen()->SetColor(PenColor);
    }
}

// Font style, name, size and the anchor colour change in every pass, because they change widths
// and heights. Backgrounds, highlight, error marks and most colour restores happen only while
// drawing.
void THTMLRenderer::Tag(TPass Pass, const AnsiString& Tag, const TRect& R, TRenderState& S, TLineMetrics& L,
                        TPassResult& Q)
{
    const bool Drawing = Pass == psDraw;
    TFont* Font = Canvas->Font();
    switch (HTMLTagKind(Tag)) {
    case htA: {
        // The focus rectangle starts at the A reached while the counter still equals FocusLink.
        // For example, FocusLink 0 records the first A, which then gets number 1.
        if (S.AnchorCounter == FocusLink && Drawing)
            S.FocusRect = TRect{Q.DrawX, R.Top, 0, 0};
        const Integer Number = ++S.AnchorCounter;
        S.AnchorNumber = Number;
        S.AnchorTagOpen = true;
        if (HoverApplies(Number) && Drawing) {
            SetStyle(fsUnderline, true);
            if (HoverColor != clNone) {
                S.HoverSavedBrush = BrushColorOrNone();
                SetBrushColor(HoverColor);
            }
            if (HoverFontColor != clNone) {
                S.HoverSavedFont = Font->Color();
                Font->SetColor(HoverFontColor);
            }
        }
        // The URL colour is set unless Selected, or unless the hover font colour already applies
        // to this anchor.
        if (!Selected && !(HoverFontColor != clNone && HoverStyle && Number == HoverLink))
            Font->SetColor(URLColor);
        const AnsiString Upper = UpperCase(Tag);
        // "HREF" anywhere in the tag, in any case, makes it a link. The target is read as written.
        S.AnchorOpen = Upper.find("HREF") != AnsiString::npos;
        S.AnchorTarget = S.AnchorOpen ? HTMLAttribute(Tag, "HREF", true) : AnsiString();
        S.AnchorTitle = HTMLAttribute(Tag, "TITLE", true);
        // A hit-test reports the title of the anchor it hits; the other modes keep the last one.
        if (!CheckHotSpot && !S.AnchorTitle.empty())
            AnchorHint = S.AnchorTitle;
        S.AnchorStartX = Q.X;
        S.AnchorFromEarlierLine = false;
        S.AnchorUnderPoint = false;
        break;
    }
    case htEndA: {
        const Integer Number = S.AnchorNumber;
        // MouseRect runs from the anchor's start, or the line's left edge when the anchor began on
        // an earlier line, to the current X, and from the line top to the text bottom.
        if (S.AnchorOpen && S.AnchorUnderPoint) {
            MouseRect = TRect{S.AnchorFromEarlierLine ? FullLeft : R.Left + S.AnchorStartX, R.Top,
                              R.Left + Q.X, Q.TextBottom};
            MouseLink = Number;
        }
        // The focused anchor's last part is framed from its recorded left to the drawing position,
        // one gh band above the text bottom.
        if (S.AnchorOpen && Number == FocusLink + 1) {
            const Integer Bottom = Q.TextBottom - L.ImageOffset;
            const TRect Focus{S.FocusRect.Left - 1, Bottom - GhHeight() - 1, Q.DrawX + 1, Bottom + 1};
            if (Drawing)
                Canvas->DrawFocusRect(Focus);
        }
        // A stray closing tag must not restore colours that no opening tag saved.
        if (S.AnchorTagOpen && HoverApplies(Number) && Drawing) {
            SetStyle(fsUnderline, false);
            if (HoverColor != clNone)
                SetBrushColor(S.HoverSavedBrush);
            if (HoverFontColor != clNone)
                Font->SetColor(S.HoverSavedFont);
        }
        if (!Selected)
            Font->SetColor(BaseFont.Color());
        S.AnchorOpen = false;
        S.AnchorTagOpen = false;
        S.AnchorUnderPoint = false;
        break;
    }
    case htB:
        SetStyle(fsBold, true);
        break;
    case htEndB:
        SetStyle(fsBold, false);
        break;
    case htEndColor:
        Font->SetColor(BaseFont.Color());
        break;
    case htBR:
        Q.LineEnded = true;
        // A line break puts a CR into the plain text. HTMLStrip's entity handling is not involved
        // here.
        if (Pass != psMeasure || CheckHeight)
            StripVal += "\r";
        break;
    case htBL:
        // Unless Blink is set, the text takes the entry brush colour.
        if (!Blink)
            Font->SetColor(EntryBrushColor);
        break;
    case htBODY:
        if (Drawing)
            Body(Tag, S);
        break;
    case htCONTROL:
        Control(Pass, Tag, R, S, L, Q);
        break;
    case htE:
        if (Drawing)
            S.ErrorMark = true;
        break;
    case htEndE:
        if (Drawing)
            S.ErrorMark = false;
        break;
    case htFONT: {
        const AnsiString Face = HTMLAttribute(Tag, "FACE", false);
        if (!Face.empty())
            Font->SetName(Face);
        TColor Color = 0;
        if (!Selected && HTMLReadColor(HTMLAttribute(Tag, " COLOR", false), false, Color))
            Font->SetColor(Color);
        const AnsiString BgColor = HTMLAttribute(Tag, "BGCOLOR", false);
        if (Drawing && !Selected && HTMLReadColor(BgColor, false, Color)) {
            S.FontBgSaved = BrushColorOrNone();
            SetBrushColor(Color);
        }
        const AnsiString Size = HTMLFontSizeValue(Tag);
        if (!Size.empty()) {
            Integer Points = 0;
            HTMLReadNumber(Size, Points);
            Font->SetSize(HTMLFontSize(Points));
        }
        break;
    }
    case htEndFONT:
        Font->SetName(BaseFont.Name());
        Font->SetHeight(BaseFont.Height());
        if (Drawing && !Selected) {
            Font->SetColor(BaseFont.Color());
            SetBrushColor(S.FontBgSaved);
        }
        break;
    case htHI:
        if (Drawing) {
            S.HiFontSaved = Font->Color();
            S.HiBrushSaved = BrushColorOrNone();
            SetBrushColor(clHighlightColor);
            Font->SetColor(clHighlightTextColor);
        }
        break;
    case htEndHI:
        if (Drawing) {
            Font->SetColor(S.HiFontSaved);
            SetBrushColor(S.HiBrushSaved);
        }
        break;
    case htHR:
        Q.LineEnded = true;
        if (Drawing) {
            const TColor PenColor = Canvas->Pen()->Color();
            const Integer PenWidth = Canvas->Pen()->Width();
            Canvas->Pen()->SetColor(0);
            Canvas->Pen()->SetWidth(1);
            Canvas->MoveTo(R.Left, Q.TextBottom + 1);
            Canvas->LineTo(R.Right, Q.TextBottom + 1);
            Canvas->Pen()->SetColor(PenColor);
            Canvas->Pen()->SetWidth(PenWidth);
        }
        break;
    case htI:
        SetStyle(fsItalic, true);
        break;
    case htEndI:
        SetStyle(fsItalic, false);
        break;
    case htIND: {
        Integer Value = 0;
        // X only moves forward, and only when the whole value is one number. For example, X="50"
        // at X 30 moves to 50, but at X 70 nothing changes.
        if (ReadExtent(HTMLAttribute(Tag, "X", false), Value) && Q.X < Value) {
            Q.X = Value;
            Q.DrawX = R.Left + Value;
        }
        break;
    }
    case htIMG:
        Image(Pass, Tag, R, S, L, Q);
        break;
    case htLI: {
        // A second LI on a line that has already taken something starts the next line, but only in
        // the measure pass.
        if (Q.LISeen && Pass == psMeasure && Q.Consumed) {
            Q.NoRoom = true; // a second item on the line starts the next one
            break;
        }
        Q.LISeen = true;
        // Each list level shifts the item by 12 pixels. The bullet is drawn in the 12 pixels left
        // of the text: the dot at odd levels and "o" at even ones.
        const Integer Offset = 12 * S.ListLevel;
        Q.X += Offset;
        Q.DrawX += Offset;
        if (Drawing) {
            // The bullet is drawn in the text's own font: U+2022 is in every face we map to.
            const AnsiString Bullet = S.ListLevel % 2 == 1 ? AnsiString("\u2022") : AnsiString("o");
            TRect Box{Q.DrawX - 12, R.Top, Q.DrawX, Q.TextBottom - L.ImageOffset};
            DrawText(Dc(), Bullet.c_str(), int(Bullet.size()), &Box, RunFormat);
        }
        break;
    }
    case htEndLI:
        Q.LineEnded = true;
        break;
    case htP: {
        // RIGHT, LEFT and CENTER are tested in that order, so the last one found wins. Align and
        // Indent are renderer fields, so a P set during the measure pass already aligns its own
        // line.
        const AnsiString Value = HTMLAttribute(Tag, "ALIGN", false);
        if (Value.find("RIGHT") != AnsiString::npos)
            Align = 1;
        if (Value.find("LEFT") != AnsiString::npos)
            Align = 0;
        if (Value.find("CENTER") != AnsiString::npos)
            Align = 2;
        Integer Number = 0;
        if (ReadExtent(HTMLAttribute(Tag, "INDENT", false), Number))
            Indent = Number;
        const AnsiString BgColor = HTMLAttribute(Tag, "BGCOLOR", false);
        // An unreadable BGCOLOR leaves clNone, which clears the brush. The current line is filled
        // from its top to the text bottom here, and RunLine fills the following lines while
        // ParaBackground is set.
        if (Drawing && UpperCase(Tag).find("BGCOLOR") != AnsiString::npos) {
            TColor Color = clNone;
            HTMLReadColor(BgColor, false, Color);
            S.ParaBackground = true;
            S.ParaBgSaved = BrushColorOrNone();
            SetBrushColor(Color);
            FillBand(TRect{R.Left, R.Top, R.Right, Q.TextBottom});
        }
        break;
    }
    case htEndP:
        Q.LineEnded = true;
        if (Drawing) {
            SetBrushColor(S.ParaBgSaved);
            S.ParaBackground = false;
        }
        break;
    case htR: {
        Integer Angle = 0;
        // Degrees are turned into tenths and clamped to ±36000, in 64 bits so a huge value cannot
        // overflow. For example, A="90" pushes 900.
        HTMLReadNumber(HTMLAttribute(Tag, "A", false), Angle);
        S.Rotations.push_back(Integer(std::clamp<long long>(10LL * Angle, -36000, 36000)));
        break;
    }
    case htEndR:
        // A closing R with none open is ignored.
        if (!S.Rotations.empty())
            S.Rotations.pop_back();
        break;
    case htS:
        SetStyle(fsStrikeOut, true);
        break;
    case htEndS:
        SetStyle(fsStrikeOut, false);
        break;
    case htSHAD:
        S.Shadow = true;
        break;
    case htEndSHAD:
        S.Shadow = false;
        break;
    case htSUB:
        S.Sub = true;
        break;
    case htSUP:
        S.Sup = true;
        break;
    case htEndSUBSUP:
        S.Sub = S.Sup = false;
        break;
    case htU:
        SetStyle(fsUnderline, true);
        break;
    case htEndU:
        SetStyle(fsUnderline, false);
        break;
    case htUL:
        // A list opens on a new line.
        ++S.ListLevel;
        Q.LineEnded = true;
        break;
    case htEndUL:
        // At level 0 this closing tag turns underline off instead.
        if (S.ListLevel > 0)
            --S.ListLevel;
        else
            SetStyle(fsUnderline, false);
        break;
    case htZ:
        S.Hidden = true;
        break;
    case htEndZ:
        S.Hidden = false;
        break;
    case htUnknown:
        break;
    }
}

} // namespace

// Saves the canvas state and clears the outputs, then prepares the markup. Each line is measured
// with the measure font, aligned, and then drawn or hit-tested over exactly the markup the measure
// consumed, with the draw font. Line heights add up in YSize. Drawing and hit-testing stop once
// the next line would not start inside Rect, and the canvas state is restored at the end.
bool HTMLDrawEx(TCanvas* Canvas, const AnsiString& Markup, const TRect& Rect, TCustomImageList* Images,
                Integer XPos, Integer YPos, Integer FocusLink, Integer HoverLink, Integer ShadowOffset,
                bool CheckHotSpot, bool CheckHeight, bool Print, bool Selected, bool Blink, bool HoverStyle,
                bool WordWrap, bool Down, double ResFactor, TColor URLColor, TColor HoverColor,
                TColor HoverFontColor, TColor ShadowColor, AnsiString& AnchorVal, AnsiString& StripVal,
                AnsiString& FocusAnchor, AnsiString& AnchorHint, Integer& XSize, Integer& YSize,
                Integer& HyperLinks, Integer& MouseLink, TRect& MouseRect, TRect& CtrlRect,
                AnsiString& CtrlID, AnsiString& CtrlVal, AnsiString& CtrlType,
                THTMLPictureCache* PictureCache, TPictureContainer* PictureContainer, HWND__* ThemeWindow)
{
    // Aggregate initialisation in member order. The last eight values are BaseFont,
    // EntryBrushColor, Themed, Align, Indent, HoveredImage (-1, none), FullLeft and Bounds.
    // Pictures stays null until its meter exists.
    THTMLRenderer E{Canvas,
                    Images,
                    XPos,
                    YPos,
                    FocusLink,
                    HoverLink,
                    ShadowOffset,
                    CheckHotSpot,
                    CheckHeight,
                    Print,
                    Selected,
                    Blink,
                    HoverStyle,
                    WordWrap,
                    Down,
                    ResFactor,
                    URLColor,
                    HoverColor,
                    HoverFontColor,
                    ShadowColor,
                    AnchorVal,
                    StripVal,
                    FocusAnchor,
                    AnchorHint,
                    XSize,
                    MouseRect,
                    MouseLink,
                    CtrlRect,
                    CtrlID,
                    CtrlVal,
                    CtrlType,
                    PictureCache,
                    PictureContainer,
                    ThemeWindow,
                    {},
                    clNone,
                    false,
                    0,
                    0,
                    -1,
                    0,
                    TRect{}};

    // Everything the call changes on the canvas, to be put back at the end.
    const TColor PenColor = Canvas->Pen()->Color();
    const Integer PenWidth = Canvas->Pen()->Width();
    const TColor BrushColor = Canvas->Brush()->Color();
    const TBrushStyle BrushStyle = Canvas->Brush()->Style();
    HDC Dc = Canvas->Handle();
    const int BkMode = GetBkMode(Dc);
    const COLORREF BkColor = GetBkColor(Dc);
    const COLORREF TextColor = GetTextColor(Dc);
    const TPoint PenPos = Canvas->PenPos();

    E.BaseFont.Assign(Canvas->Font());
    E.EntryBrushColor = BrushColor;
    // Runs are drawn over a clear brush. BODY, FONT, HI and P set a colour only where they need
    // one.
    Canvas->Brush()->SetStyle(bsClear);
    E.Themed = IsWinXP && VadXPVS().ThemeActive();
    E.Bounds = Rect;
    RECT Clip{};
    // When the clip box cannot be read, it counts as empty, so the pictures get the budget of an
    // area showing nothing.
    if (GetClipBox(Dc, &Clip) == ERROR)
        Clip = RECT{};
    // The part of the cell the canvas shows, in pixels of the device (a mapping mode may lay a
    // page's logical units onto a few pixels).
    POINT Shown[2] = {{std::max(Rect.Left, Clip.Left), std::max(Rect.Top, Clip.Top)},
                      {std::min(Rect.Right, Clip.Right), std::min(Rect.Bottom, Clip.Bottom)}};
    const bool ShowsAny = Shown[0].X < Shown[1].X && Shown[0].Y < Shown[1].Y;
    LPtoDP(Dc, Shown, 2);
    const Integer ShownWidth = ShowsAny ? std::abs(Shown[1].X - Shown[0].X) : 0;
    const Integer ShownHeight = ShowsAny ? std::abs(Shown[1].Y - Shown[0].Y) : 0;
    // The cell's pictures share the budget of one picture shown in the part of the cell the canvas
    // shows (its clip box), whatever rectangle the caller lays the markup out in (a measure lays it
    // out 65,535 pixels down, a printout over a whole page), up to a cell's ceiling; each picture
    // spends at most what the size it is shown at is worth.
    PictureMeter Pictures(CellPicturesBudget(ShownWidth, ShownHeight));
    E.Pictures = &Pictures;
    CtrlRect = TRect{0, 0, 0, 0};
    CtrlVal.clear();
    CtrlType.clear();
    // A hot-spot call keeps the caller's CtrlID, so Control can find the control with that ID.
    if (!CheckHotSpot)
        CtrlID.clear();
    XSize = YSize = HyperLinks = 0;
    StripVal.clear();
    FocusAnchor.clear();
    AnchorHint.clear();
    MouseLink = -1;
    SetBkMode(Canvas->Handle(), TRANSPARENT);

    bool Result = false;
    const AnsiString Prepared = HTMLPrepare(Markup);
    THTMLReader Reader(Prepared);
    TRect LineRect = Rect;
    // Lines start one pixel in from the rectangle's left edge.
    LineRect.Left += 1;
    E.FullLeft = LineRect.Left;
    // Each pass kind carries its own font from line to line: the measure font from each measure
    // pass, and the draw font from each second pass.
    TFont MeasureFont, DrawFont;
    MeasureFont.Assign(Canvas->Font());
    DrawFont.Assign(Canvas->Font());
    TRenderState State;
    // A closing HI with no HI before it returns to the base colour.
    State.HiFontSaved = E.BaseFont.Color();

    while (!Reader.AtEnd()) {
        Canvas->Font()->Assign(&MeasureFont);
        const Integer StartGh = Canvas->TextHeight("gh");
        TLineMetrics Line;
        // A line with no runs is still one text height tall.
        Line.Height = StartGh;
        // The measure pass works on a copy, so the second pass starts from the same state the
        // measure did.
        TRenderState Measured = State;
        Measured.Sub = Measured.Sup = false;
        const std::size_t Start = Reader.Position();
        TPassResult Pass;
        E.RunLine(psMeasure, Reader, LineRect, Measured, Line, Pass);
        MeasureFont.Assign(Canvas->Font());

        TRect DrawRect = LineRect;
        const Integer Width = Pass.X;
        // Alignment uses the measured width without the trailing space. For example, with Left 1,
        // Right 201 and width 80, centring moves Left to 61, and right alignment moves it to 121.
        if (E.Align == 1 && DrawRect.Right - Width > DrawRect.Left)
            DrawRect.Left = DrawRect.Right - Width;
        else if (E.Align == 2 && DrawRect.Right - DrawRect.Left - Width > 0)
            DrawRect.Left += (DrawRect.Right - DrawRect.Left - Width) / 2;
        DrawRect.Left += E.Indent;
        DrawRect.Bottom = DrawRect.Top + Line.Height + Line.SubDepth + Line.SupHeight;

        // A measure-only call has no second pass, so the measured state carries on to the next
        // line.
        if (CheckHeight) {
            State = Measured;
        } else {
            Canvas->Font()->Assign(&DrawFont);
            State.Sub = State.Sup = false;
            // A reader over only the consumed markup keeps the second pass from taking more than
            // the measure gave the line.
            THTMLReader LineReader(Prepared.substr(Start, Pass.ConsumedEnd - Start));
            TPassResult Second;
            E.RunLine(CheckHotSpot ? psHitTest : psDraw, LineReader, DrawRect, State, Line, Second);
            DrawFont.Assign(Canvas->Font());
            const Integer Gh = Canvas->TextHeight("gh");
            const Integer Bottom = DrawRect.Bottom - Line.ImageOffset;
            // An anchor counts only when YPos lies strictly inside the gh band above the text
            // bottom; image and control hits do not need this.
            if (Second.AnchorHit && YPos > Bottom - Gh && YPos < Bottom) {
                Result = true;
                AnchorVal = Second.HitTarget;
                if (CheckHotSpot)
                    AnchorHint = Second.HitTitle;
            }
            if (Second.ObjectHit)
                Result = true;
        }

        const Integer Height = Line.Height + Line.SubDepth + Line.SupHeight;
        LineRect.Top += Height;
        YSize += Height;
        // Stops once the next line's gh would pass Rect.Bottom. For example, top 90 plus 16 is
        // 106, over a bottom of 100. A measure-only call lays out everything.
        if (!CheckHeight && LineRect.Top + StartGh > Rect.Bottom)
            break;
    }

    // Under CheckHeight, State is the measured state, so the count is the same either way.
    HyperLinks = State.AnchorCounter;
    Canvas->Font()->Assign(&E.BaseFont);
    // An empty text still reports one text height.
    if (YSize == 0)
        YSize = Canvas->TextHeight("gh");
    Canvas->Pen()->SetColor(PenColor);
    Canvas->Pen()->SetWidth(PenWidth);
    Canvas->Brush()->SetColor(BrushColor);
    Canvas->Brush()->SetStyle(BrushStyle);
    Dc = Canvas->Handle();
    SetBkMode(Dc, BkMode);
    SetBkColor(Dc, BkColor);
    SetTextColor(Dc, TextColor);
    Canvas->MoveTo(PenPos.X, PenPos.Y);
    return Result;
}

void PrintBitmap(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap, DWORD Rop)
{
    // Nothing is drawn for a missing canvas or bitmap, or an empty bitmap.
    if (!Canvas || !Bitmap || Bitmap->Empty())
        return;
    const Integer W = Bitmap->Width(), H = Bitmap->Height();
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = W;
    // A positive height makes GetDIBits write the rows bottom-up, which is the order StretchDIBits
    // reads with the same header.
    Info.bmiHeader.biHeight = H;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> Bits(std::size_t(W) * std::size_t(H));
    HDC Dc = Canvas->Handle();
    // When GetDIBits copies no rows, nothing is stretched.
    if (GetDIBits(Dc, Bitmap->Handle(), 0, UINT(H), Bits.data(), &Info, DIB_RGB_COLORS) == 0)
        return;
    StretchDIBits(Dc, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, 0, 0, W, H,
                  Bits.data(), &Info, DIB_RGB_COLORS, Rop);
}
