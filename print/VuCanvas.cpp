/*
 * Records drawing calls as objects placed on a document page, using the current brush, pen and
 * font. Coordinates arrive in any measurement and are converted by each object or by In(). The
 * Record helpers set an object's coordinates and attach resources interned from the current tools,
 * and AddObjectToPage hands the object to the document and tags it with DragEnabled. TUnplaced
 * frees an object if a step throws before the document has taken it. Text measuring and text-box
 * height use the current font, and the measuring calls share one FMeasure that each call
 * overwrites.
 */
#include "print/VuCanvas.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Guards.h"

namespace {
// Converts V from measurement M to inches, the unit used for stored pen positions, padding and
// heights.
Extended In(Extended V, TVuMeasurement M)
{
    return ConvertValue(V, M, vuInches);
}

// An object being recorded, until the document has placed it: when a value of the call is
// refused on the way, the object is freed, which gives back the resources it took, so that a
// refused call leaves the document as it was.
class TUnplaced {
public:
    // Takes charge of Object until Release. If the guard is destroyed first, for example by an
    // exception, the object is freed.
    explicit TUnplaced(TVuBaseObject* Object) : FObject(Object) {}
    ~TUnplaced()
    {
        if (FObject)
            FObject->Free();
    }
    TUnplaced(const TUnplaced&) = delete;
    TUnplaced& operator=(const TUnplaced&) = delete;
    // Returns the object unchanged so the call can be passed straight into the next step. After
    // this the guard no longer frees it.
    template <class T> T* Release(T* Object)
    {
        FObject = nullptr;
        return Object;
    }

private:
    TVuBaseObject* FObject;
};
} // namespace

// New objects start with a clear brush, 10-point Arial, and text-box padding of 1 mm.
TVuCanvas::TVuCanvas(TVuCanvasTarget* Document)
    : FDocument(Document), FBrush(New<TBrush>()), FFont(New<TFont>()), FPen(New<TPen>()),
      FMeasure(New<TVuValueSize>()), FSaved(New<TVuCanvasSavedValues>()),
      FTextBoxPadding(New<TVuValue>(1, vuMillimeters))
{
    FBrush->SetStyle(bsClear);
    FFont->SetName("Arial");
    FFont->SetSize(10);
}

TVuCanvas::~TVuCanvas() = default;

// The flag lives on the resource table's graphics rather than on this canvas.
bool TVuCanvas::CompareGraphics() const
{
    return Table()->Graphics()->CompareGraphics;
}
void TVuCanvas::SetCompareGraphics(bool Value)
{
    Table()->Graphics()->CompareGraphics = Value;
}

void TVuCanvas::SetBrushValues(TColor Color, TBrushStyle Style)
{
    FBrush->SetColor(Color);
    FBrush->SetStyle(Style);
}

void TVuCanvas::SetPenValues(Integer Width, TColor Color, TPenStyle Style)
{
    FPen->SetWidth(Width);
    FPen->SetColor(Color);
    FPen->SetStyle(Style);
}

void TVuCanvas::SetFontValues(const AnsiString& Name, Integer Size, TColor Color, TFontStyles Style)
{
    // An empty name keeps the current font name. Size, color and style are always replaced.
    if (!Name.empty())
        FFont->SetName(Name);
    FFont->SetSize(Size);
    FFont->SetColor(Color);
    FFont->SetStyle(Style);
}

void TVuCanvas::SetFontHeight(Extended Value, TVuMeasurement M)
{
    // The height is the value in inches times 96, rounded; for example, 0.25 inches gives a font
    // height of 24.
    FFont->SetHeight(static_cast<Integer>(VuRound(In(Value, M) * 96)));
}

// There is a single saved slot, not a stack, so a second save overwrites the first.
void TVuCanvas::SaveCanvasProperties()
{
    FSaved->CoordsRelativeTo = CoordsRelativeTo;
    FSaved->Brush->Assign(FBrush.get());
    FSaved->Font->Assign(FFont.get());
    FSaved->Pen->Assign(FPen.get());
}

void TVuCanvas::LoadCanvasProperties()
{
    CoordsRelativeTo = FSaved->CoordsRelativeTo;
    FBrush->Assign(FSaved->Brush.get());
    FFont->Assign(FSaved->Font.get());
    FPen->Assign(FSaved->Pen.get());
}

// The same scratch brush is returned on each call, so its contents change with the next call.
TVuBrush* TVuCanvas::AsVuBrush()
{
    FScratchBrush.Assign(FBrush.get());
    return &FScratchBrush;
}

TVuPen* TVuCanvas::AsVuPen()
{
    FScratchPen.Assign(FPen.get());
    return &FScratchPen;
}

// The scratch font picks up FTextAngle, which is nonzero only inside TextOutExt.
TVuFont* TVuCanvas::AsVuFont()
{
    FScratchFont.Assign(FFont.get());
    FScratchFont.SetAngle(FTextAngle);
    return &FScratchFont;
}

TVuBaseObject* TVuCanvas::AddObjectToPage(TVuBaseObject* Object)
{
    // If AddObject throws, the guard frees the object. Once it returns, the document owns it.
    TUnplaced Unplaced(Object);
    FDocument->AddObject(Object, CoordsRelativeTo);
    Unplaced.Release(Object);
    // Only visible objects get DragEnabled and become FLastObject. Clips and paths that go through
    // FDocument directly never change FLastObject.
    if (auto* V = dynamic_cast<TVuVisibleObject*>(Object)) {
        V->DragEnabled = DragEnabled;
        FLastObject = V;
    }
    return Object;
}

void TVuCanvas::Intern(TVuBaseObject* Object, bool WithPen, bool WithBrush, bool WithFont)
{
    TVuResourceTable* T = Table();
    // Each flag applies only when the object has the matching base: brush for solid shapes, pen
    // for outline shapes, font for text objects.
    if (auto* S = dynamic_cast<TVuSolidShape*>(Object); S && WithBrush)
        S->SetBrush(T->AddBrush(AsVuBrush()));
    if (auto* S = dynamic_cast<TVuOutlineShape*>(Object); S && WithPen)
        S->SetPen(T->AddPen(AsVuPen()));
    if (auto* S = dynamic_cast<TVuBaseTextObject*>(Object); S && WithFont)
        S->SetFont(T->AddFont(AsVuFont()));
}

void TVuCanvas::RecordRect(TVuBaseSolidShape* Shape, Extended X1, Extended Y1, Extended X2, Extended Y2,
                           TVuMeasurement M, bool WithBrush)
{
    // The object is freed if setting coordinates or interning fails. Ownership then passes to
    // AddObjectToPage, which guards it again.
    TUnplaced Unplaced(Shape);
    Shape->SetCoords(M, VuRect(X1, Y1, X2, Y2));
    Intern(Shape, true, WithBrush, false);
    AddObjectToPage(Unplaced.Release(Shape));
}

void TVuCanvas::Line(Extended X1, Extended Y1, Extended X2, Extended Y2, TVuMeasurement M)
{
    // Lines get a pen but no brush.
    RecordRect(New<TVuLineObject>(Table()), X1, Y1, X2, Y2, M, false);
}

void TVuCanvas::MoveTo(Extended X, Extended Y, TVuMeasurement M)
{
    // The position is kept in inches, so a later LineTo in another measurement joins up correctly.
    FPenPos = VuPoint(In(X, M), In(Y, M));
}

void TVuCanvas::LineTo(Extended X, Extended Y, TVuMeasurement M)
{
    TVuPoint To = VuPoint(In(X, M), In(Y, M));
    // Both ends are already in inches, hence vuInches here. The end point then becomes the start
    // of the next LineTo.
    RecordRect(New<TVuLineObject>(Table()), FPenPos.X, FPenPos.Y, To.X, To.Y, vuInches, false);
    FPenPos = To;
}

void TVuCanvas::Rectangle(Extended X1, Extended Y1, Extended X2, Extended Y2, TVuMeasurement M)
{
    RecordRect(New<TVuRectangleShape>(Table()), X1, Y1, X2, Y2, M, true);
}

void TVuCanvas::Ellipse(Extended X1, Extended Y1, Extended X2, Extended Y2, TVuMeasurement M)
{
    RecordRect(New<TVuEllipseShape>(Table()), X1, Y1, X2, Y2, M, true);
}

void TVuCanvas::RoundRect(Extended X1, Extended Y1, Extended X2, Extended Y2, Extended X3, Extended Y3,
                          TVuMeasurement M)
{
    auto* R = New<TVuRoundRectShape>(Table());
    {
        TUnplaced Unplaced(R);
        R->SetX3(M, X3);
        R->SetY3(M, Y3);
        Unplaced.Release(R);
    }
    RecordRect(R, X1, Y1, X2, Y2, M, true);
}

void TVuCanvas::RecordComplex(TVuComplexShape* Shape, const TVuComplexCoords& C, TVuMeasurement M)
{
    TUnplaced Unplaced(Shape);
    Shape->SetCoords(M, C);
    Intern(Shape, true, true, false);
    AddObjectToPage(Unplaced.Release(Shape));
}

void TVuCanvas::RecordPoly(Integer Id, const TVuPolyPoints& Points, TVuMeasurement M)
{
    // The object made for Id is cast without checking, so Id must yield a poly object.
    auto* P = static_cast<TVuPolyBaseObject*>(CreateVuObject(Id, Table()));
    TUnplaced Unplaced(P);
    P->SetPoints(M, Points);
    // A brush is interned only when Id is 15. Every poly object gets a pen.
    Intern(P, true, Id == 15, false);
    AddObjectToPage(Unplaced.Release(P));
}

TVuTextObject* TVuCanvas::TextOutExt(Extended X, Extended Y, Extended Angle, const TVuRect* Rect,
                                     const AnsiString& Text, TVuMeasurement M)
{
    auto* T = New<TVuTextObject>(Table());
    TUnplaced Unplaced(T);
    T->SetX(M, X);
    T->SetY(M, Y);
    T->SetCaption(Text);
    if (Rect)
        T->SetClipRect(M, *Rect);
    {
        // The angle turns this text's font only.
        FTextAngle = Angle;
        TScopeExit Level([this] { FTextAngle = 0; });
        T->SetFont(Table()->AddFont(AsVuFont()));
    }
    // The font flag is false so the angled font set above is not replaced by one without the
    // angle.
    Intern(T, true, true, false);
    AddObjectToPage(Unplaced.Release(T));
    return T;
}

void TVuCanvas::TextOutCenter(Extended X, Extended Y, const AnsiString& Text, TVuMeasurement M)
{
    // Centers on X by moving left half the measured width. For example, text 2 units wide at X = 5
    // starts at 4.
    TextOut(X - TextWidth(Text)->GetVuValue(M) / 2, Y, Text, M);
}

void TVuCanvas::TextOutRight(Extended X, Extended Y, const AnsiString& Text, TVuMeasurement M)
{
    TextOut(X - TextWidth(Text)->GetVuValue(M), Y, Text, M);
}

void TVuCanvas::TextClipped(Extended X, Extended Y, const AnsiString& Text, Extended W,
                            TVuCaptionAlign Alignment, TVuMeasurement M)
{
    TVuValueSize* E = TextExtent(Text);
    Extended Width = E->Width()->GetVuValue(M), Height = E->Height()->GetVuValue(M);
    // Left alignment clips from X to X + W. For example, with X = 5, W = 2 and text width 1, right
    // alignment clips from 3 to 5 and starts the text at 4, while center alignment clips from 4 to
    // 6 and starts it at 4.5.
    TVuRect R = VuRect(X, Y, X + W, Y + Height);
    Extended Anchor = X;
    if (Alignment == vuRight) {
        R.Left = X - W;
        R.Right = X;
        Anchor = X - Width;
    } else if (Alignment == vuCenter) {
        R.Left = X - W / 2;
        R.Right = X + W / 2;
        Anchor = X - Width / 2;
    }
    TextOutExt(Anchor, Y, 0, &R, Text, M);
}

void TVuCanvas::FloatOut(Extended X, Extended Y, Extended Value, const AnsiString& Format, TVuMeasurement M)
{
    // The formatted number is right-aligned so that it ends at X.
    TextOutRight(X, Y, FormatFloat(Format, Value), M);
}

TVuTextBoxObject* TVuCanvas::TextBox(Extended X1, Extended Y1, Extended X2, Extended Y2,
                                     const AnsiString& Text, TVuMeasurement M)
{
    return TextBox(X1, Y1, X2, Y2, Text, DefaultAlignment, DefaultVertAlignment, M);
}

TVuTextBoxObject* TVuCanvas::TextBox(Extended X1, Extended Y1, Extended X2, Extended Y2,
                                     const AnsiString& Text, TAlignment Alignment,
                                     TVuVertAlignment VertAlignment, TVuMeasurement M)
{
    return TextBoxExt(X1, Y1, X2, Y2, FTextBoxPadding->GetVuValue(M), Text, Alignment, VertAlignment, M);
}

TVuTextBoxObject* TVuCanvas::TextBoxExt(Extended X1, Extended Y1, Extended X2, Extended Y2, Extended Padding,
                                        const AnsiString& Text, TAlignment Alignment,
                                        TVuVertAlignment VertAlignment, TVuMeasurement M)
{
    auto* B = New<TVuTextBoxObject>(Table());
    TUnplaced Unplaced(B);
    B->SetX(M, X1);
    B->SetY(M, Y1);
    B->SetX2(M, X2);
    Extended P = In(Padding, M);
    // Checked before the text is laid out in the width it leaves.
    B->SetPadding(P);
    Extended H;
    // Y2 == 0 asks for a height that fits the text. Boxes not aligned to the top also measure the
    // text but keep the given Y2. Otherwise the text height is the box height.
    if (Y2 == 0 || VertAlignment != vuTop) {
        H = TextBoxHeightExt(In(X2, M) - In(X1, M), P, Text, vuInches);
        if (Y2 == 0)
            B->SetY2(vuInches, In(Y1, M) + H);
        else
            B->SetY2(M, Y2);
    } else {
        B->SetY2(M, Y2);
        H = In(Y2, M) - In(Y1, M);
    }
    // H is in inches on every path.
    B->SetTextHeight(H);
    B->SetAlignment(Alignment);
    B->SetVertAlignment(VertAlignment);
    Intern(B, true, true, true);
    B->SetCaption(Text);
    B->SetWordBreak(TextBoxWordBreak);
    AddObjectToPage(Unplaced.Release(B));
    return B;
}

TVuValueSize* TVuCanvas::TextExtent(const AnsiString& Text)
{
    // Measured with the current font. The result is written into the shared FMeasure, which the
    // next measuring call overwrites.
    TVuSize S = ::TextExtent(Text, FFont.get());
    FMeasure->Height()->SetAsInches(S.Height);
    FMeasure->Width()->SetAsInches(S.Width);
    return FMeasure.get();
}

Extended TVuCanvas::TextBoxHeightExt(Extended Width, Extended Padding, const AnsiString& Text,
                                     TVuMeasurement M)
{
    TVuFontMapper* Mapper = VuFontMapper();
    const Integer R = CALC_PPI;
    // The wrap width is the box width minus padding on both sides, in inches times CALC_PPI,
    // rounded to whole units.
    TRect Box{0, 0, static_cast<Integer>(VuRound(ConvertValue(Width - 2 * Padding, M, vuInches) * R)), 0};
    Mapper->WordWrap = TextBoxWordBreak;
    Extended T = Mapper->TextBoxHeight(FFont.get(), Box, Text);
    // Text height is rounded to the nearest 1/CALC_PPI inch, then padding for top and bottom is
    // added. The result is converted back to M.
    Extended Inches = Extended(VuRound(T * R)) / R + 2 * In(Padding, M);
    return ConvertValue(Inches, vuInches, M);
}

TVuValueSize* TVuCanvas::GraphicExtent(TGraphic* Graphic)
{
    // Pixel sizes divided by 96 give inches. A null graphic measures 0 by 0.
    FMeasure->Height()->SetAsInches(Graphic ? Extended(Graphic->Height()) / 96 : 0);
    FMeasure->Width()->SetAsInches(Graphic ? Extended(Graphic->Width()) / 96 : 0);
    return FMeasure.get();
}

void TVuCanvas::StretchDraw(Extended X1, Extended Y1, Extended X2, Extended Y2, TGraphic* Graphic,
                            TVuMeasurement M)
{
    auto* G = New<TVuGraphicObject>(Table());
    TUnplaced Unplaced(G);
    G->SetCoords(M, VuRect(X1, Y1, X2, Y2));
    G->SetGraphic(Graphic);
    G->CopyMode = PictureCopyMode;
    AddObjectToPage(Unplaced.Release(G));
}

void TVuCanvas::Draw(Extended X, Extended Y, TGraphic* Graphic, Extended Scale, TVuMeasurement M)
{
    // Width and height are taken as pixels, converted to M and multiplied by Scale. A null graphic
    // gives a zero-sized rectangle at X, Y.
    Extended W = Graphic ? ConvertValue(Graphic->Width(), vuPixels, M) : 0,
             H = Graphic ? ConvertValue(Graphic->Height(), vuPixels, M) : 0;
    StretchDraw(X, Y, X + Scale * W, Y + Scale * H, Graphic, M);
}

void TVuCanvas::RecordPath(TVuPathObjectType Type)
{
    auto* P = New<TVuPathObject>(Table());
    P->PathType = Type;
    FDocument->AddObject(P, CoordsRelativeTo);
}

void TVuCanvas::RecordClip(TVuBaseClipObject* Clip, Extended X1, Extended Y1, Extended X2, Extended Y2,
                           TVuMeasurement M)
{
    TUnplaced Unplaced(Clip);
    // The clip rectangle is stored in inches whatever M was.
    Clip->SetClipRect(ConvertVuRect(VuRect(X1, Y1, X2, Y2), M, vuInches));
    FDocument->AddObject(Clip, CoordsRelativeTo);
    Unplaced.Release(Clip);
}

void TVuCanvas::SetClipRect(Extended X1, Extended Y1, Extended X2, Extended Y2, TVuMeasurement M)
{
    RecordClip(New<TVuClipRectObject>(Table()), X1, Y1, X2, Y2, M);
}

void TVuCanvas::SetClipEllipse(Extended X1, Extended Y1, Extended X2, Extended Y2, TVuMeasurement M)
{
    RecordClip(New<TVuClipEllipseObject>(Table()), X1, Y1, X2, Y2, M);
}

void TVuCanvas::SetClipRoundRect(Extended X1, Extended Y1, Extended X2, Extended Y2, Extended X3, Extended Y3,
                                 TVuMeasurement M)
{
    auto* C = New<TVuClipRoundRectObject>(Table());
    {
        TUnplaced Unplaced(C);
        // Corner sizes are converted to inches here, before RecordClip sets the rectangle.
        C->SetCornerSize(VuPoint(In(X3, M), In(Y3, M)));
        Unplaced.Release(C);
    }
    RecordClip(C, X1, Y1, X2, Y2, M);
}

void TVuCanvas::RemoveClipRgn()
{
    // Adds an object that ends the current clip, positioned relative to CoordsRelativeTo like the
    // others.
    FDocument->AddObject(New<TVuRemoveClipObject>(Table()), CoordsRelativeTo);
}
