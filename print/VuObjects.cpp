/*
 * Draws, saves and loads the objects that a print document records, and keeps them in an owning
 * list. CreateVuObject builds an object from its ID, and TVuBaseObjectList forwards each object's
 * change notice. Draw skips non-printable objects on a printer canvas, then calls DrawToCanvas,
 * where each shape class first lets its base select pen, brush and font onto the canvas. Positions
 * are held in inches and turned into device pixels by Px at the resolution of each drawing. Pens,
 * brushes, fonts and pictures sit in a shared resource table: objects point into it, edit private
 * copies that are written back on change, and store table indexes that ResolveStored turns back
 * into entries on load.
 */
#include "print/VuObjects.h"

#include "platform/forms/Jpeg.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/Gdi.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

Integer Px(Extended Inches, Integer Ppi)
{
    // Inches times pixels per inch, rounded: 1.5 in at 96 ppi is 144 px.
    return static_cast<Integer>(VuRound(Inches * Ppi));
}

// The device's drawing library holds coordinates in fixed point (about ±8 million units): a
// line drawn beyond that comes out wrong or not at all. Lines are cut to this square of pixels
// around the page's corner first, far larger than any page (1000 in at 1200 dpi).
constexpr Extended DrawableLimit = 4000000;

// Cuts the segment to the square [-Limit, Limit]²; false when none of it is inside.
bool ClipSegment(Extended& X1, Extended& Y1, Extended& X2, Extended& Y2, Extended Limit)
{
    // The part kept runs from parameter T0 to T1 along the segment, 0 being the first point and 1
    // the second; each edge can only raise T0 or lower T1.
    Extended T0 = 0, T1 = 1;
    const Extended DX = X2 - X1, DY = Y2 - Y1;
    // Each edge: P * t <= Q for the points kept.
    const Extended P[4] = {-DX, DX, -DY, DY};
    const Extended Q[4] = {X1 + Limit, Limit - X1, Y1 + Limit, Limit - Y1};
    for (int I = 0; I < 4; ++I) {
        // A segment parallel to this edge lies either wholly outside it (Q < 0) or is not limited
        // by it.
        if (P[I] == 0) {
            if (Q[I] < 0)
                return false;
            continue;
        }
        const Extended T = Q[I] / P[I];
        // From (−10M, 0) to (10M, 0) with a limit of 4M, the left edge gives T0 = 0.3 and the
        // right edge gives T1 = 0.7, so the kept part runs from −4M to 4M.
        if (P[I] < 0)
            T0 = std::max(T0, T);
        else
            T1 = std::min(T1, T);
    }
    // The entry and exit parameters crossed, so the segment misses the square.
    if (T0 > T1)
        return false;
    // The original first point is kept, since X1 and Y1 are overwritten before the second point is
    // computed.
    const Extended X0 = X1, Y0 = Y1;
    X1 = X0 + T0 * DX;
    Y1 = Y0 + T0 * DY;
    X2 = X0 + T1 * DX;
    Y2 = Y0 + T1 * DY;
    return true;
}

// The entry a stored index names, with one reference taken for the object that will point at
// it. A table that has just been loaded answers through its index map, since entries merged
// while loading no longer sit at their stored positions.
TObject* ResolveStored(TVuResourceList* List, Integer Index, bool Required)
{
    // −1 is the "none" index, and it is allowed only when the entry is optional.
    if (Index == -1 && !Required)
        return nullptr;
    if (!List->LoadedIndex().empty()) {
        // Entries found through the loaded-index map get no reference count here.
        if (TObject* Entry = List->ResolveLoaded(Index))
            return Entry;
        if (!Required)
            return nullptr;
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    }
    TObject* Entry = List->Item(Index); // EListError when out of range
    // The reference is counted only after Item has found the entry, so an out-of-range index
    // counts nothing.
    List->Counts()->IncValueAtIndex(Index);
    return Entry;
}

} // namespace

// ---- Base ----

void TVuBaseObject::Draw(TCanvas* Canvas, const TVuObjectDrawData& DrawData)
{
    // Non-printable objects still draw on screen and on any other canvas.
    if (!Printable && IsPrinterCanvas(Canvas))
        return;
    DrawToCanvas(Canvas, DrawData);
}

void TVuBaseObject::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TVuBaseObject::SaveToValueList(TVuValueList* List)
{
    // Two empty lines come first, before the ID and the user ID.
    List->Add("");
    List->Add("");
    List->WriteIntValue("ID", GetObjectID());
    List->WriteIntValue("UI", UserID);
}

void TVuBaseObject::LoadFromValueList(TVuValueList* List)
{
    // Objects saved without a user ID load with −1.
    UserID = List->ReadIntValue("UI", -1);
}

void TVuBaseObject::SaveToStream(TStream* Stream)
{
    // The ID is written ahead of the value list; LoadFromStream reads only the list, so the caller
    // must already have taken the ID from the stream.
    Stream->WriteInteger(GetObjectID());
    TVuValueList List;
    SaveToValueList(&List);
    List.SaveToStream(Stream);
}

void TVuBaseObject::LoadFromStream(TStream* Stream)
{
    TVuValueList List;
    List.LoadFromStream(Stream);
    LoadFromValueList(&List);
}

TVuRectPoints TVuVisibleObject::BoundingRect(const TVuObjectDrawData& DrawData)
{
    // Drawn into a path on an off-screen bitmap; the path's region box is the drawn area.
    std::unique_ptr<TBitmap> B(New<TBitmap>());
    // The bitmap only provides a device context for the path; nothing is kept from its pixels.
    B->SetSize(1, 1);
    HDC Dc = B->Canvas()->Handle();
    BeginPath(Dc);
    Draw(B->Canvas(), DrawData);
    EndPath(Dc);
    RECT Box{};
    // If no region can be made from the path, the box stays all zero.
    if (TOwnedRegion Rgn{PathToRegion(Dc)})
        GetRgnBox(Rgn.get(), &Box);
    return RectToVuRectPoints(Box);
}

// ---- Shared resources, copy on write ----

TVuOutlineShape::~TVuOutlineShape()
{
    // Releases this object's share of the table's pen.
    if (FPen)
        FResourceTable->Pens()->DeleteResource(FPen);
}

void TVuOutlineShape::SetPen(TVuPen* Pen)
{
    // The first pen is kept as given. A later pen goes into the table as a copy, and the share of
    // the old one is released.
    if (!FPen) {
        FPen = Pen;
        return;
    }
    TVuPen Value;
    Value.Assign(Pen);
    FResourceTable->Pens()->DeleteResource(FPen);
    FPen = FResourceTable->AddPen(&Value);
}

TVuPen* TVuOutlineShape::GetPen()
{
    // Callers edit a private copy, never the shared entry. When the copy changes, it is detached,
    // the old entry is released and the copy is added to the table in its place, so the next
    // GetPen starts a fresh copy from the new entry.
    if (!FPenCopy) {
        FPenCopy = std::make_unique<TVuPen>();
        FPenCopy->Assign(FPen);
        FPenCopy->OnChange = [this](TObject*) {
            std::unique_ptr<TVuPen> Copy = std::move(FPenCopy);
            FResourceTable->Pens()->DeleteResource(FPen);
            FPen = FResourceTable->AddPen(Copy.get());
            Changed();
        };
    }
    return FPenCopy.get();
}

void TVuOutlineShape::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& DrawData)
{
    // The pen is applied at the horizontal resolution of this drawing.
    if (FPen)
        FPen->AssignToCanvas(Canvas, DrawData.PpiX);
}

void TVuOutlineShape::SaveToValueList(TVuValueList* List)
{
    TVuVisibleObject::SaveToValueList(List);
    // Without a pen no "P" is written, and loading reads the missing key as −1, which means no
    // pen.
    if (FPen)
        List->WriteIntValue("P", FResourceTable->Pens()->IndexOfEntry(FPen));
}

void TVuOutlineShape::LoadFromValueList(TVuValueList* List)
{
    TVuVisibleObject::LoadFromValueList(List);
    // An optional index: −1 leaves the shape without a pen.
    FPen = static_cast<TVuPen*>(ResolveStored(FResourceTable->Pens(), List->ReadIntValue("P", -1), false));
}

TVuSolidShape::~TVuSolidShape()
{
    // Releases this object's share of the table's brush.
    if (FBrush)
        FResourceTable->Brushes()->DeleteResource(FBrush);
}

void TVuSolidShape::SetBrush(TVuBrush* Brush)
{
    // Same rule as SetPen: the first brush is kept as given, and a later one is added to the table
    // as a copy.
    if (!FBrush) {
        FBrush = Brush;
        return;
    }
    TVuBrush Value;
    Value.Assign(Brush);
    FResourceTable->Brushes()->DeleteResource(FBrush);
    FBrush = FResourceTable->AddBrush(&Value);
}

TVuBrush* TVuSolidShape::GetBrush()
{
    // Copy on write as in GetPen; here a shape that had no brush simply gains the table entry.
    if (!FBrushCopy) {
        FBrushCopy = std::make_unique<TVuBrush>();
        FBrushCopy->Assign(FBrush);
        FBrushCopy->OnChange = [this](TObject*) {
            std::unique_ptr<TVuBrush> Copy = std::move(FBrushCopy);
            if (FBrush)
                FResourceTable->Brushes()->DeleteResource(FBrush);
            FBrush = FResourceTable->AddBrush(Copy.get());
            Changed();
        };
    }
    return FBrushCopy.get();
}

void TVuSolidShape::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& DrawData)
{
    // The pen first, then the brush, so both are set before a subclass draws.
    TVuOutlineShape::DrawToCanvas(Canvas, DrawData);
    if (FBrush)
        FBrush->AssignToCanvas(Canvas);
}

void TVuSolidShape::SaveToValueList(TVuValueList* List)
{
    TVuOutlineShape::SaveToValueList(List);
    // Without a brush no "B" is written, and the brush loads back as none.
    if (FBrush)
        List->WriteIntValue("B", FResourceTable->Brushes()->IndexOfEntry(FBrush));
}

void TVuSolidShape::LoadFromValueList(TVuValueList* List)
{
    TVuOutlineShape::LoadFromValueList(List);
    FBrush =
        static_cast<TVuBrush*>(ResolveStored(FResourceTable->Brushes(), List->ReadIntValue("B", -1), false));
}

// ---- Rectangle-based shapes ----

TRect TVuBaseSolidShape::CoordsAsPixels(Integer PpiX, Integer PpiY) const
{
    // Each side is converted on its own axis; the rectangle is not reordered.
    return TRect{Px(FCoords.Left, PpiX), Px(FCoords.Top, PpiY), Px(FCoords.Right, PpiX),
                 Px(FCoords.Bottom, PpiY)};
}

Extended TVuBaseSolidShape::Coordinate(Extended V, TVuMeasurement M)
{
    // Converted to inches and checked before anything is stored, so a rejected value leaves the
    // shape as it was.
    const Extended Inches = ConvertValue(V, M, vuInches);
    VuCheckLength(Inches, "A coordinate of");
    return Inches;
}

void TVuBaseSolidShape::SetCoords(TVuMeasurement M, const TVuRect& R)
{
    const TVuRect Inches = ConvertVuRect(R, M, vuInches);
    // All four sides are checked before any of them replaces FCoords.
    VuCheckRect(Inches, "A coordinate of");
    FCoords = Inches;
}

void TVuBaseSolidShape::OffsetObject(Extended DX, Extended DY, TVuMeasurement M)
{
    // Moved on a copy, so a rejected move changes nothing.
    TVuRect Moved = FCoords;
    OffsetVuRect(Moved, ConvertValue(DX, M, vuInches), ConvertValue(DY, M, vuInches));
    VuCheckRect(Moved, "A moved coordinate of");
    FCoords = Moved;
    Changed();
}

void TVuSimpleSolidShape::SaveToValueList(TVuValueList* List)
{
    TVuBaseSolidShape::SaveToValueList(List);
    List->WriteVuRectValue("XY", FCoords);
}

void TVuSimpleSolidShape::LoadFromValueList(TVuValueList* List)
{
    TVuBaseSolidShape::LoadFromValueList(List);
    // A missing "XY" loads as the default rectangle.
    FCoords = List->ReadVuRectValue("XY", {});
}

void TVuLineObject::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& D)
{
    // Applies the pen; no brush is used for a line.
    TVuSimpleSolidShape::DrawToCanvas(Canvas, D);
    // Only the part the device can draw: a line may run on far beyond the page.
    Extended X1 = FCoords.Left * D.PpiX, Y1 = FCoords.Top * D.PpiY, X2 = FCoords.Right * D.PpiX,
             Y2 = FCoords.Bottom * D.PpiY;
    // A line wholly outside the drawable square draws nothing.
    if (!ClipSegment(X1, Y1, X2, Y2, DrawableLimit))
        return;
    Canvas->MoveTo(static_cast<Integer>(VuRound(X1)), static_cast<Integer>(VuRound(Y1)));
    Canvas->LineTo(static_cast<Integer>(VuRound(X2)), static_cast<Integer>(VuRound(Y2)));
}

TVuRectPoints TVuLineObject::BoundingRect(const TVuObjectDrawData& D)
{
    TRect R = CoordsAsPixels(D.PpiX, D.PpiY);
    // The box is normalised whatever the line's direction and widened by 3 px on every side, so a
    // thin line still has an area to hit.
    return RectToVuRectPoints(TRect{std::min(R.Left, R.Right) - 3, std::min(R.Top, R.Bottom) - 3,
                                    std::max(R.Left, R.Right) + 3, std::max(R.Top, R.Bottom) + 3});
}

void TVuRectangleShape::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& D)
{
    TVuSimpleSolidShape::DrawToCanvas(Canvas, D);
    // Drawn with VuDrawRect in the pen and brush selected above.
    VuDrawRect(Canvas, CoordsAsPixels(D.PpiX, D.PpiY));
}

void TVuEllipseShape::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& D)
{
    // The pen and brush must be on the canvas before the path is stroked and filled.
    TVuSimpleSolidShape::DrawToCanvas(Canvas, D);
    TRect R = CoordsAsPixels(D.PpiX, D.PpiY);
    HDC Dc = Canvas->Handle();
    BeginPath(Dc);
    // The Bezier outline is made inside a path, and StrokeAndFillPath then outlines and fills it
    // in one step.
    VuDrawEllipse(Canvas, R.Left, R.Top, R.Right, R.Bottom);
    EndPath(Dc);
    StrokeAndFillPath(Dc);
}

void TVuSemiComplexShape::SetX3(TVuMeasurement M, Extended V)
{
    Extended I = Coordinate(V, M);
    // Notifies only when the checked value in inches actually differs.
    if (I != FX3) {
        FX3 = I;
        Changed();
    }
}

void TVuSemiComplexShape::SetY3(TVuMeasurement M, Extended V)
{
    Extended I = Coordinate(V, M);
    if (I != FY3) {
        FY3 = I;
        Changed();
    }
}

void TVuSemiComplexShape::SaveToValueList(TVuValueList* List)
{
    TVuSimpleSolidShape::SaveToValueList(List);
    // The third point is stored under its own key, after the rectangle.
    List->WriteVuPointValue("XY3", VuPoint(FX3, FY3));
}

void TVuSemiComplexShape::LoadFromValueList(TVuValueList* List)
{
    TVuSimpleSolidShape::LoadFromValueList(List);
    TVuPoint P = List->ReadVuPointValue("XY3", {});
    FX3 = P.X;
    FY3 = P.Y;
}

void TVuRoundRectShape::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& D)
{
    TVuSemiComplexShape::DrawToCanvas(Canvas, D);
    TRect R = CoordsAsPixels(D.PpiX, D.PpiY);
    HDC Dc = Canvas->Handle();
    BeginPath(Dc);
    // FX3 and FY3 give the corner size, converted to pixels on each axis.
    VuDrawRoundRect(Canvas, R.Left, R.Top, R.Right, R.Bottom, Px(FX3, D.PpiX), Px(FY3, D.PpiY));
    EndPath(Dc);
    StrokeAndFillPath(Dc);
}

void TVuComplexShape::SetX4(TVuMeasurement M, Extended V)
{
    Extended I = Coordinate(V, M);
    // Notifies only when the checked value in inches actually differs.
    if (I != FX4) {
        FX4 = I;
        Changed();
    }
}

void TVuComplexShape::SetY4(TVuMeasurement M, Extended V)
{
    Extended I = Coordinate(V, M);
    if (I != FY4) {
        FY4 = I;
        Changed();
    }
}

TVuComplexCoords TVuComplexShape::GetCoords(TVuMeasurement M) const
{
    // All eight values are held in inches and converted together to the unit asked for.
    return ConvertVuComplexCoords(
        VuComplexCoords(FCoords.Left, FCoords.Top, FCoords.Right, FCoords.Bottom, FX3, FY3, FX4, FY4),
        vuInches, M);
}

void TVuComplexShape::SetCoords(TVuMeasurement M, const TVuComplexCoords& C)
{
    // All eight values are checked before any is stored, so a rejected set leaves the shape
    // unchanged.
    TVuComplexCoords I = ConvertVuComplexCoords(C, M, vuInches);
    for (Extended V : {I.X, I.Y, I.X2, I.Y2, I.X3, I.Y3, I.X4, I.Y4})
        VuCheckLength(V, "A coordinate of");
    FCoords = VuRect(I.X, I.Y, I.X2, I.Y2);
    // These setters notify only for a corner point that differs; assigning FCoords itself sends no
    // notice.
    SetX3(vuInches, I.X3);
    SetY3(vuInches, I.Y3);
    SetX4(vuInches, I.X4);
    SetY4(vuInches, I.Y4);
}

void TVuComplexShape::OffsetObject(Extended DX, Extended DY, TVuMeasurement M)
{
    // The moved corner points are computed and checked before the base moves the rectangle.
    Extended X = ConvertValue(DX, M, vuInches), Y = ConvertValue(DY, M, vuInches);
    const Extended X3 = FX3 + X, X4 = FX4 + X, Y3 = FY3 + Y, Y4 = FY4 + Y;
    for (Extended V : {X3, X4, Y3, Y4})
        VuCheckLength(V, "A moved coordinate of");
    // If the base refuses the rectangle, the corner points below are never assigned, so the shape
    // stays whole.
    TVuSemiComplexShape::OffsetObject(DX, DY, M); // checks the rectangle before it moves anything
    FX3 = X3;
    FX4 = X4;
    FY3 = Y3;
    FY4 = Y4;
}

void TVuComplexShape::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& D)
{
    TVuSemiComplexShape::DrawToCanvas(Canvas, D);
    TRect R = CoordsAsPixels(D.PpiX, D.PpiY);
    HDC Dc = Canvas->Handle();
    int X3 = Px(FX3, D.PpiX), Y3 = Px(FY3, D.PpiY), X4 = Px(FX4, D.PpiX), Y4 = Px(FY4, D.PpiY);
    // The IDs are those CreateVuObject gives the arc (5) and the chord (6); every other ID, the
    // pie's 7 included, draws a pie.
    switch (GetObjectID()) {
    case 5:
        Arc(Dc, R.Left, R.Top, R.Right, R.Bottom, X3, Y3, X4, Y4);
        break;
    case 6:
        Chord(Dc, R.Left, R.Top, R.Right, R.Bottom, X3, Y3, X4, Y4);
        break;
    default:
        Pie(Dc, R.Left, R.Top, R.Right, R.Bottom, X3, Y3, X4, Y4);
        break;
    }
}

void TVuComplexShape::SaveToValueList(TVuValueList* List)
{
    TVuSemiComplexShape::SaveToValueList(List);
    // The fourth point follows the third in the same value list.
    List->WriteVuPointValue("XY4", VuPoint(FX4, FY4));
}

void TVuComplexShape::LoadFromValueList(TVuValueList* List)
{
    TVuSemiComplexShape::LoadFromValueList(List);
    TVuPoint P = List->ReadVuPointValue("XY4", {});
    FX4 = P.X;
    FY4 = P.Y;
}

// ---- Pictures ----

TVuGraphicObject::~TVuGraphicObject()
{
    // Releases this object's share of the table's picture.
    if (FGraphic)
        FResourceTable->Graphics()->DeleteResource(FGraphic);
}

void TVuGraphicObject::SetGraphic(TGraphic* Graphic)
{
    // A nil picture leaves the current one in place.
    if (!Graphic)
        return;
    std::unique_ptr<TGraphic> Converted;
    TGraphic* Source = Graphic;
    // An icon is drawn onto a bitmap of its own size and stored as that bitmap.
    if (auto* Icon = dynamic_cast<TIcon*>(Graphic)) {
        auto* B = New<TBitmap>();
        B->SetSize(Icon->Width(), Icon->Height());
        B->Canvas()->Draw(0, 0, Icon);
        Converted.reset(B);
        Source = B;
    } else if (!dynamic_cast<TBitmap*>(Graphic) && !dynamic_cast<TMetafile*>(Graphic) &&
               !dynamic_cast<TJPEGImage*>(Graphic)) {
        // A picture that is not a bitmap, metafile or JPEG is converted to a JPEG through Assign.
        auto* J = New<TJPEGImage>();
        J->Assign(Graphic);
        Converted.reset(J);
        Source = J;
    }
    // The converted picture lives until this method ends, so it outlasts the AddGraphic call.
    if (FGraphic)
        FResourceTable->Graphics()->DeleteResource(FGraphic);
    FGraphic = FResourceTable->AddGraphic(Source);
    // A bitmap entry sets the pixel format used later when printing.
    if (auto* B = dynamic_cast<TBitmap*>(FGraphic))
        PixelFormat = B->PixelFormat();
}

void TVuGraphicObject::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& D)
{
    // An object without a picture draws nothing.
    if (!FGraphic)
        return;
    TRect R = CoordsAsPixels(D.PpiX, D.PpiY);
    Canvas->SetCopyMode(static_cast<TCopyMode>(CopyMode));
    // A picture is drawn as it is, stretched by the canvas: a JPEG from the bitmap it keeps, decoded
    // once at its own size whatever size or resolution the page is shown at. The printer gets a
    // bitmap in the object's pixel format, of the picture's own size.
    if (dynamic_cast<TMetafile*>(FGraphic) || !IsPrinterCanvas(Canvas)) {
        Canvas->StretchDraw(R, FGraphic);
        return;
    }
    std::unique_ptr<TBitmap> Temp(New<TBitmap>());
    // For the printer, a temporary bitmap in the stored pixel format is stretched into the box and
    // freed afterwards.
    Temp->Assign(FGraphic);
    Temp->SetPixelFormat(PixelFormat);
    Canvas->StretchDraw(R, Temp.get());
}

void TVuGraphicObject::SaveToValueList(TVuValueList* List)
{
    TVuSimpleSolidShape::SaveToValueList(List);
    List->WriteIntValue("CM", CopyMode);
    List->WriteIntValue("PF", PixelFormat);
    // A picture is stored by its index in the table.
    if (FGraphic)
        List->WriteIntValue("G", FResourceTable->Graphics()->IndexOfEntry(FGraphic));
}

void TVuGraphicObject::LoadFromValueList(TVuValueList* List)
{
    TVuSimpleSolidShape::LoadFromValueList(List);
    CopyMode = List->ReadIntValue("CM", 13369376);
    // An out-of-range stored format is pulled back into 0..pfCustom rather than cast as it is.
    PixelFormat = static_cast<TPixelFormat>(std::clamp(List->ReadIntValue("PF", 3), 0, int(pfCustom)));
    FGraphic =
        static_cast<TGraphic*>(ResolveStored(FResourceTable->Graphics(), List->ReadIntValue("G", -1), false));
}

// ---- Text ----

TVuBaseTextObject::~TVuBaseTextObject()
{
    // Releases this object's share of the table's font.
    if (FFont)
        FResourceTable->Fonts()->DeleteResource(FFont);
}

void TVuBaseTextObject::SetCaption(const AnsiString& Text)
{
    // Setting the same text again sends no change notice.
    if (Text == FCaption)
        return;
    FCaption = Text;
    Changed();
}

void TVuBaseTextObject::SetClipRect(TVuMeasurement M, const TVuRect& R)
{
    TVuRect I = ConvertVuRect(R, M, vuInches);
    // Checked in inches before the comparison, so a rejected rectangle leaves the old one and
    // sends no notice.
    VuCheckRect(I, "A clip rectangle side of");
    if (EqualVuRects(I, FClipRect))
        return;
    FClipRect = I;
    Changed();
}

void TVuBaseTextObject::SetFont(TVuFont* Font)
{
    // Same rule as SetPen: the first font is kept as given, and a later one is added to the table
    // as a copy.
    if (!FFont) {
        FFont = Font;
        return;
    }
    TVuFont Value;
    Value.Assign(Font);
    FResourceTable->Fonts()->DeleteResource(FFont);
    FFont = FResourceTable->AddFont(&Value);
}

TVuFont* TVuBaseTextObject::GetFont()
{
    // Copy on write as in GetPen. The copy is filled before it is stored, so a failed Assign
    // leaves no half-made copy behind.
    if (!FFontCopy) {
        auto Copy = std::make_unique<TVuFont>();
        Copy->Assign(FFont); // no font: the assignment error
        FFontCopy = std::move(Copy);
        FFontCopy->OnChange = [this](TObject*) {
            std::unique_ptr<TVuFont> Copy = std::move(FFontCopy);
            FResourceTable->Fonts()->DeleteResource(FFont);
            FFont = FResourceTable->AddFont(Copy.get());
            Changed();
        };
    }
    return FFontCopy.get();
}

void TVuBaseTextObject::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& D)
{
    TVuBaseSolidShape::DrawToCanvas(Canvas, D);
    if (FFont) {
        // The font is sized at the horizontal resolution of this drawing before it is applied.
        Canvas->Font()->SetPixelsPerInch(D.PpiX);
        FFont->AssignToCanvas(Canvas);
    }
}

void TVuBaseTextObject::SaveToValueList(TVuValueList* List)
{
    TVuBaseSolidShape::SaveToValueList(List);
    List->WriteStringValue("T", FCaption);
    List->WriteVuRectValue("CR", FClipRect);
    // Only the top-left corner is saved here; the text box adds the bottom-right under "XY2".
    List->WriteVuPointValue("XY", VuPoint(FCoords.Left, FCoords.Top));
    if (FFont)
        List->WriteIntValue("F", FResourceTable->Fonts()->IndexOfEntry(FFont));
}

void TVuBaseTextObject::LoadFromValueList(TVuValueList* List)
{
    TVuBaseSolidShape::LoadFromValueList(List);
    FCaption = List->ReadStringValue("T", "");
    // A missing clip rectangle loads as all −1.
    FClipRect = List->ReadVuRectValue("CR", VuRect(-1, -1, -1, -1));
    TVuPoint P = List->ReadVuPointValue("XY", {});
    FCoords.Left = P.X;
    FCoords.Top = P.Y;
    // A text object given no font draws with the canvas's font and is saved without one (F
    // absent, or -1 from a text box): it loads that way again. Any other index must resolve.
    const Integer F = List->ReadIntValue("F", -1);
    // A stored font index is required: one that does not resolve raises an error instead of
    // quietly leaving the text without a font.
    FFont = F == -1 ? nullptr : static_cast<TVuFont*>(ResolveStored(FResourceTable->Fonts(), F, true));
}

void TVuTextObject::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& D)
{
    TVuBaseTextObject::DrawToCanvas(Canvas, D);
    // Page tokens are filled in for each drawing, from the page number and page count of the draw
    // data.
    AnsiString Text = Tokenize(FCaption, D.Page, D.NumPages, GlobalDateTokenFormat, GlobalTimeTokenFormat);
    HDC Dc = Canvas->Handle();
    RECT Clip{};
    bool Clipped = this->Clipped();
    if (Clipped)
        Clip = {Px(FClipRect.Left, D.PpiX), Px(FClipRect.Top, D.PpiY), Px(FClipRect.Right, D.PpiX),
                Px(FClipRect.Bottom, D.PpiY)};
    // The background is painted behind the text only when the canvas brush is not clear.
    SetBkMode(Dc, Canvas->Brush()->Style() == bsClear ? TRANSPARENT : OPAQUE);
    // The platform font keeps no angle: a rotated text gets a font handle of its own.
    TOwnedFont Rotated;
    std::optional<TSelectObject> Selected;
    if (Font() && Font()->Angle() != 0) {
        LOGFONTA Lf = Canvas->Font()->LogFont();
        // The angle is given to the platform in tenths of a degree: 45° becomes 450.
        Lf.lfEscapement = Lf.lfOrientation = static_cast<LONG>(VuRound(Font()->Angle() * 10));
        Rotated.reset(CreateFontIndirect(&Lf));
        // The rotated font is selected into the context for the ExtTextOut below.
        Selected.emplace(Dc, Rotated.get());
    }
    // The text starts at the top-left point; when clipped, it is cut to the clip rectangle in
    // pixels.
    ExtTextOut(Dc, Px(FCoords.Left, D.PpiX), Px(FCoords.Top, D.PpiY), Clipped ? UINT(ETO_CLIPPED) : 0u,
               Clipped ? &Clip : nullptr, Text.data(), static_cast<UINT>(Text.size()), nullptr);
}

void TVuTextObject::OffsetObject(Extended DX, Extended DY, TVuMeasurement M)
{
    // Both moved values are computed and checked before either is stored.
    const Extended X = FCoords.Left + ConvertValue(DX, M, vuInches),
                   Y = FCoords.Top + ConvertValue(DY, M, vuInches);
    VuCheckLength(X, "A moved coordinate of");
    VuCheckLength(Y, "A moved coordinate of");
    FCoords.Left = X;
    FCoords.Top = Y;
}

TVuRectPoints TVuTextObject::BoundingRect(const TVuObjectDrawData& D)
{
    std::unique_ptr<TBitmap> B(New<TBitmap>());
    B->SetSize(1, 1);
    // Measured in the font at the drawing's resolution, as it would be drawn.
    B->Canvas()->Font()->SetPixelsPerInch(D.PpiX);
    if (Font())
        Font()->AssignToCanvas(B->Canvas());
    // The caption is measured before page tokens are filled in, so the box follows the stored
    // text.
    TSize S = B->Canvas()->TextExtent(FCaption);
    Integer X = Px(FCoords.Left, D.PpiX), Y = Px(FCoords.Top, D.PpiY);
    // The box starts at the text's top-left corner and is as large as the measured extent.
    return RectToVuRectPoints(TRect{X, Y, X + S.cx, Y + S.cy});
}

#define VU_BOX_SETTER(Setter, Field, Type)                                                                   \
    void TVuTextBoxObject::Setter(Type V)                                                                    \
    {                                                                                                        \
        if (V == Field)                                                                                      \
            return;                                                                                          \
        Field = V;                                                                                           \
        Changed();                                                                                           \
    }
// Each of these setters notifies only when the new value differs.
VU_BOX_SETTER(SetAlignment, FAlignment, TAlignment)
VU_BOX_SETTER(SetClipText, FClipText, bool)
VU_BOX_SETTER(SetVertAlignment, FVertAlignment, TVuVertAlignment)
VU_BOX_SETTER(SetWordBreak, FWordBreak, bool)
#undef VU_BOX_SETTER

void TVuTextBoxObject::SetPadding(Extended V)
{
    // A rejected padding leaves the old value and sends no notice.
    VuCheckLength(V, "A padding of");
    if (V == FPadding)
        return;
    FPadding = V;
    Changed();
}

void TVuTextBoxObject::SetTextHeight(Extended Inches)
{
    // Stored without a change notice; DrawToCanvas uses it to place the text vertically.
    VuCheckLength(Inches, "A text height of");
    FTextHeight = Inches;
}

void TVuTextBoxObject::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& D)
{
    TVuBaseTextObject::DrawToCanvas(Canvas, D);
    AnsiString Text = Tokenize(FCaption, D.Page, D.NumPages, GlobalDateTokenFormat, GlobalTimeTokenFormat);
    TRect Box = CoordsAsPixels(D.PpiX, D.PpiY);
    Integer Th = Px(FTextHeight, D.PpiY);
    TRect T = Box;
    // A box 100 px high holding text 40 px high moves the text down by (100 − 40) / 2 = 30 px when
    // centred.
    if (FVertAlignment == vuMiddle)
        T.Top += (Box.Bottom - Box.Top - Th) / 2;
    else if (FVertAlignment == vuBottom)
        T.Top = Box.Bottom - Th;
    // The padding insets the text on all four sides, on each axis at that axis's resolution.
    Integer PadX = Px(FPadding, D.PpiX), PadY = Px(FPadding, D.PpiY);
    T.Left += PadX;
    T.Right -= PadX;
    T.Top += PadY;
    T.Bottom -= PadY;
    // The box outline and fill come first, and the text is drawn over them without a background.
    VuDrawRect(Canvas, Box);
    HDC Dc = Canvas->Handle();
    SetBkMode(Dc, TRANSPARENT);
    // Tabs are expanded and "&" is printed as it stands; lines break at words only when word break
    // is on.
    UINT Format = DT_EXPANDTABS | DT_NOPREFIX | (FWordBreak ? UINT(DT_WORDBREAK) : 0u);
    if (FAlignment == taRightJustify)
        Format |= DT_RIGHT;
    else if (FAlignment == taCenter)
        Format |= DT_CENTER;
    RECT R{T.Left, T.Top, T.Right, T.Bottom};
    DrawText(Dc, Text.data(), static_cast<int>(Text.size()), &R, Format);
}

void TVuTextBoxObject::SaveToValueList(TVuValueList* List)
{
    TVuBaseTextObject::SaveToValueList(List);
    List->WriteVuPointValue("XY2", VuPoint(FCoords.Right, FCoords.Bottom));
    List->WriteExtValue("TP", FPadding);
    List->WriteExtValue("TH", FTextHeight);
    List->WriteStringValue("T", FCaption);
    if (FAlignment != taLeftJustify)
        List->WriteIntValue("TA", FAlignment);
    if (FVertAlignment != vuTop)
        List->WriteIntValue("VA", FVertAlignment);
    if (!FClipText)
        List->WriteBoolValue("CT", false);
    if (!FWordBreak)
        List->WriteBoolValue("WB", false);
    // −1 marks a box with no font, which the base load reads back as none.
    List->WriteIntValue("F", Font() ? FResourceTable->Fonts()->IndexOfEntry(Font()) : -1);
}

void TVuTextBoxObject::LoadFromValueList(TVuValueList* List)
{
    TVuBaseTextObject::LoadFromValueList(List);
    TVuPoint P = List->ReadVuPointValue("XY2", {});
    FCoords.Right = P.X;
    FCoords.Bottom = P.Y;
    FPadding = List->ReadExtValue("TP", 0);
    FTextHeight = List->ReadExtValue("TH", 0);
    // Alignments missing from the list load as 0, and out-of-range values are pulled back into the
    // enum.
    FAlignment = static_cast<TAlignment>(std::clamp(List->ReadIntValue("TA", 0), 0, int(taCenter)));
    FVertAlignment = static_cast<TVuVertAlignment>(std::clamp(List->ReadIntValue("VA", 0), 0, int(vuBottom)));
    // Clipping and word break are saved only when off, so a missing key loads them as on.
    FClipText = List->ReadBoolValue("CT", true);
    FWordBreak = List->ReadBoolValue("WB", true);
}

// ---- Poly objects ----

TVuPolyPoints TVuPolyBaseObject::GetPoints(TVuMeasurement M) const
{
    TVuPolyPoints P = FPoints;
    // Points are held in inches and converted on a copy, so the stored points are not changed.
    ConvertVuPolyPoints(P, vuInches, M);
    return P;
}

void TVuPolyBaseObject::SetPoints(TVuMeasurement M, const TVuPolyPoints& Points)
{
    TVuPolyPoints Inches = Points;
    ConvertVuPolyPoints(Inches, M, vuInches);
    // Every point is checked before any replaces the old ones.
    for (const TVuPoint& P : Inches) {
        VuCheckLength(P.X, "A point of");
        VuCheckLength(P.Y, "A point of");
    }
    FPoints = std::move(Inches);
    Changed();
}

void TVuPolyBaseObject::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& D)
{
    TVuSolidShape::DrawToCanvas(Canvas, D);
    std::vector<TPoint> Pts;
    Pts.reserve(FPoints.size());
    for (const TVuPoint& P : FPoints)
        Pts.push_back(TPoint{Px(P.X, D.PpiX), Px(P.Y, D.PpiY)});
    // The object's ID selects which polygon or polyline call draws the points.
    VuDrawPolyShape(GetObjectID(), Canvas, Pts);
}

void TVuPolyBaseObject::OffsetObject(Extended DX, Extended DY, TVuMeasurement M)
{
    Extended X = ConvertValue(DX, M, vuInches), Y = ConvertValue(DY, M, vuInches);
    // Moved on a copy and stored only when every point passes its check.
    TVuPolyPoints Moved = FPoints;
    for (TVuPoint& P : Moved) {
        OffsetVuPoint(P, X, Y);
        VuCheckLength(P.X, "A moved point of");
        VuCheckLength(P.Y, "A moved point of");
    }
    FPoints = std::move(Moved);
}

void TVuPolyBaseObject::SaveToValueList(TVuValueList* List)
{
    TVuSolidShape::SaveToValueList(List);
    List->WriteIntValue("SZ", static_cast<Integer>(FPoints.size()));
    // The points are written under the keys "XY0", "XY1" and so on, after their count "SZ".
    for (size_t i = 0; i < FPoints.size(); ++i)
        List->WriteVuPointValue("XY" + IntToStr(static_cast<long long>(i)), FPoints[i]);
}

void TVuPolyBaseObject::LoadFromValueList(TVuValueList* List)
{
    TVuSolidShape::LoadFromValueList(List);
    Integer N = List->ReadIntValue("SZ", 0);
    // Every stored point has its own line, so a count beyond the list's lines is a damaged
    // value: refuse it rather than allocate what it claims.
    if (N < 0 || N > List->Count())
        throw EConvertError("'" + IntToStr(N) + "' is not a valid point count");
    // Points missing from the list load as the default point.
    FPoints.assign(static_cast<size_t>(N), TVuPoint{});
    for (Integer i = 0; i < N; ++i)
        FPoints[static_cast<size_t>(i)] = List->ReadVuPointValue("XY" + IntToStr(i), {});
}

// ---- Paths and clipping ----

void TVuPathObject::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData&)
{
    HDC Dc = Canvas->Handle();
    // Each object replays one path call on the device context, in the order the objects are drawn.
    switch (PathType) {
    case vuBeginPath:
        BeginPath(Dc);
        break;
    case vuEndPath:
        EndPath(Dc);
        break;
    case vuFillPath:
        FillPath(Dc);
        break;
    case vuStrokePath:
        StrokePath(Dc);
        break;
    case vuStrokeAndFillPath:
        StrokeAndFillPath(Dc);
        break;
    case vuCloseFigure:
        CloseFigure(Dc);
        break;
    }
}

void TVuPathObject::SaveToValueList(TVuValueList* List)
{
    TVuBaseObject::SaveToValueList(List);
    List->WriteIntValue("PT", PathType);
}

void TVuPathObject::LoadFromValueList(TVuValueList* List)
{
    TVuBaseObject::LoadFromValueList(List);
    // An out-of-range stored type is pulled back into the enum's range.
    PathType = static_cast<TVuPathObjectType>(std::clamp(List->ReadIntValue("PT", 1), 0, int(vuCloseFigure)));
}

void TVuRemoveClipObject::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData&)
{
    // Selecting no region removes the clipping from the device context.
    SelectClipRgn(Canvas->Handle(), nullptr);
}

void TVuBaseClipObject::DrawToCanvas(TCanvas* Canvas, const TVuObjectDrawData& D)
{
    TRect R{Px(FClipRect.Left, D.PpiX), Px(FClipRect.Top, D.PpiY), Px(FClipRect.Right, D.PpiX),
            Px(FClipRect.Bottom, D.PpiY)};
    HDC Dc = Canvas->Handle();
    BeginPath(Dc);
    // The outline becomes a path, and the region made from it becomes the clip. If no region can
    // be made, the clip stays as it was.
    AddOutline(Canvas, R, D);
    EndPath(Dc);
    if (TOwnedRegion Rgn{PathToRegion(Dc)})
        SelectClipRgn(Dc, Rgn.get());
}

void TVuBaseClipObject::SetClipRect(const TVuRect& Inches)
{
    // A rejected rectangle leaves the old one in place.
    VuCheckRect(Inches, "A clip rectangle side of");
    FClipRect = Inches;
}

void TVuBaseClipObject::SaveToValueList(TVuValueList* List)
{
    TVuBaseObject::SaveToValueList(List);
    List->WriteVuRectValue("XY", FClipRect);
}

void TVuBaseClipObject::LoadFromValueList(TVuValueList* List)
{
    TVuBaseObject::LoadFromValueList(List);
    FClipRect = List->ReadVuRectValue("XY", {});
}

void TVuClipRectObject::AddOutline(TCanvas* Canvas, const TRect& R, const TVuObjectDrawData&)
{
    VuDrawRect(Canvas, R);
}

void TVuClipEllipseObject::AddOutline(TCanvas* Canvas, const TRect& R, const TVuObjectDrawData&)
{
    VuDrawEllipse(Canvas, R.Left, R.Top, R.Right, R.Bottom);
}

void TVuClipRoundRectObject::AddOutline(TCanvas* Canvas, const TRect& R, const TVuObjectDrawData& D)
{
    // The corner size is converted to pixels on each axis.
    VuDrawRoundRect(Canvas, R.Left, R.Top, R.Right, R.Bottom, Px(FCornerSize.X, D.PpiX),
                    Px(FCornerSize.Y, D.PpiY));
}

void TVuClipRoundRectObject::SetCornerSize(const TVuPoint& Inches)
{
    // Both sizes are checked before either is stored.
    VuCheckLength(Inches.X, "A corner size of");
    VuCheckLength(Inches.Y, "A corner size of");
    FCornerSize = Inches;
}

void TVuClipRoundRectObject::SaveToValueList(TVuValueList* List)
{
    TVuClipRectObject::SaveToValueList(List);
    List->WriteVuPointValue("XY3", FCornerSize);
}

void TVuClipRoundRectObject::LoadFromValueList(TVuValueList* List)
{
    TVuClipRectObject::LoadFromValueList(List);
    FCornerSize = List->ReadVuPointValue("XY3", {});
}

// ---- Factory and list ----

TVuBaseObject* CreateVuObject(Integer ObjectID, TVuResourceTable* T)
{
    // These IDs are what GetObjectID gives back for each class and what the saved streams store;
    // an unknown ID gives nullptr.
    switch (ObjectID) {
    case 0:
        return New<TVuTextObject>(T);
    case 1:
        return New<TVuLineObject>(T);
    case 2:
        return New<TVuRectangleShape>(T);
    case 3:
        return New<TVuEllipseShape>(T);
    case 4:
        return New<TVuRoundRectShape>(T);
    case 5:
        return New<TVuArcShape>(T);
    case 6:
        return New<TVuChordShape>(T);
    case 7:
        return New<TVuPieShape>(T);
    case 8:
        return New<TVuPathObject>(T);
    case 9:
        return New<TVuRemoveClipObject>(T);
    case 10:
        return New<TVuClipRectObject>(T);
    case 11:
        return New<TVuClipRoundRectObject>(T);
    case 12:
        return New<TVuClipEllipseObject>(T);
    case 13:
        return New<TVuGraphicObject>(T);
    case 14:
        return New<TVuTextBoxObject>(T);
    case 15:
        return New<TVuPolygonObject>(T);
    case 16:
        return New<TVuPolylineObject>(T);
    case 17:
        return New<TVuPolyBezierObject>(T);
    case 18:
        return New<TVuPolylineToObject>(T);
    case 19:
        return New<TVuPolyBezierToObject>(T);
    default:
        return nullptr;
    }
}

void TVuBaseObjectList::AddObject(TVuBaseObject* Object)
{
    InsertObject(Count(), Object);
}

void TVuBaseObjectList::InsertObject(Integer Index, TVuBaseObject* Object)
{
    // An index below 0 inserts at the front, and one past the end appends.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Object);
    // The list's handler replaces any handler the object had, so each change of the object becomes
    // a change of the list.
    Object->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

TVuBaseObject* TVuBaseObjectList::GetObject(Integer Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return FItems[static_cast<size_t>(Index)];
}

void TVuBaseObjectList::SetObject(Integer Index, TVuBaseObject* Object)
{
    // GetObject checks the index before the slot is written.
    TVuBaseObject* Old = GetObject(Index);
    FItems[static_cast<size_t>(Index)] = Object;
    // The old object is freed, unless the same object is put back into its own slot.
    if (Old != Object && Old)
        Old->Free();
}

TVuBaseObject* TVuBaseObjectList::Extract(Integer Index)
{
    // The object is removed from the list but not freed; the caller then owns it.
    TVuBaseObject* O = GetObject(Index);
    FItems.erase(FItems.begin() + Index);
    return O;
}

void TVuBaseObjectList::Delete(Integer Index)
{
    Extract(Index)->Free();
}

void TVuBaseObjectList::Clear()
{
    // Every object still in the list is freed with it.
    for (TVuBaseObject* O : FItems)
        O->Free();
    FItems.clear();
}

void TVuBaseObjectList::Changed()
{
    if (OnChange)
        OnChange(this);
}

// ---- Drawing helpers ----

void VuDrawRect(TCanvas* Canvas, const TRect& R)
{
    // The points run round the corners clockwise and repeat the first edge at the end.
    POINT P[6] = {{R.Left, R.Top},    {R.Right, R.Top}, {R.Right, R.Bottom},
                  {R.Left, R.Bottom}, {R.Left, R.Top},  {R.Right, R.Top}};
    Polygon(Canvas->Handle(), P, 6);
}

void VuDrawRoundRect(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3)
{
    // X3 and Y3 are full corner sizes: 40 gives a radius of 20 and a Bezier handle of round(10) −
    // 1 = 9.
    Integer W = X2 - X1, H = Y2 - Y1;
    Integer Cx = static_cast<Integer>(VuRound(X3 / 4.0)) - 1,
            Cy = static_cast<Integer>(VuRound(Y3 / 4.0)) - 1;
    Integer Rx = X3 / 2, Ry = Y3 / 2;
    // A radius larger than the box is cut to the box's width or height.
    if (Rx > W)
        Rx = W;
    if (Ry > H)
        Ry = H;
    HDC Dc = Canvas->Handle();
    auto Bez = [&](POINT A, POINT B, POINT C) {
        POINT P[3] = {A, B, C};
        PolyBezierTo(Dc, P, 3);
    };
    // The outline starts on the top edge and runs through the four corners, each corner a Bezier
    // and each side a line, back to its start.
    MoveToEx(Dc, X1 + Rx, Y1, nullptr);
    Bez({X1 + Cx, Y1}, {X1, Y1 + Cy}, {X1, Y1 + Ry});
    LineTo(Dc, X1, Y2 - Ry);
    Bez({X1, Y2 - Cy}, {X1 + Cx, Y2}, {X1 + Rx, Y2});
    LineTo(Dc, X2 - Rx, Y2);
    Bez({X2 - Cx, Y2}, {X2, Y2 - Cy}, {X2, Y2 - Ry});
    LineTo(Dc, X2, Y1 + Ry);
    Bez({X2, Y1 + Cy}, {X2 - Cx, Y1}, {X2 - Rx, Y1});
    LineTo(Dc, X1 + Rx, Y1);
}

void VuDrawEllipse(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2)
{
    Integer W = X2 - X1, H = Y2 - Y1, Hw = W / 2, Hh = H / 2;
    // For a box 100 px wide, the half width is 50 and the handle is round(100 / 4.45) = 22.
    Integer Cx = static_cast<Integer>(VuRound(W / 4.45)), Cy = static_cast<Integer>(VuRound(H / 4.45));
    HDC Dc = Canvas->Handle();
    auto Bez = [&](POINT A, POINT B, POINT C) {
        POINT P[3] = {A, B, C};
        PolyBezierTo(Dc, P, 3);
    };
    // Four Beziers from the top middle round to the top middle again, drawn from the current point
    // each time.
    MoveToEx(Dc, X1 + Hw, Y1, nullptr);
    Bez({X1 + Cx, Y1}, {X1, Y1 + Cy}, {X1, Y1 + Hh});
    Bez({X1, Y2 - Cy}, {X1 + Cx, Y2}, {X1 + Hw, Y2});
    Bez({X2 - Cx, Y2}, {X2, Y2 - Cy}, {X2, Y2 - Hh});
    Bez({X2, Y1 + Cy}, {X2 - Cx, Y1}, {X2 - Hw, Y1});
}

void VuDrawPolyShape(Integer ObjectID, TCanvas* Canvas, const std::vector<TPoint>& Points)
{
    // An empty point list draws nothing, and the "to" shapes then need no first point.
    if (Points.empty())
        return;
    std::vector<POINT> P;
    P.reserve(Points.size());
    for (const TPoint& T : Points)
        P.push_back({T.X, T.Y});
    HDC Dc = Canvas->Handle();
    switch (ObjectID) {
    // The IDs are the same as those CreateVuObject gives the polygon (15) to the poly-Bezier-to
    // (19); any other ID draws nothing.
    case 15:
        Polygon(Dc, P.data(), static_cast<int>(P.size()));
        break;
    case 16:
        Polyline(Dc, P.data(), static_cast<int>(P.size()));
        break;
    case 17:
        PolyBezier(Dc, P.data(), static_cast<DWORD>(P.size()));
        break;
    case 18:
        // The "to" shapes start at their own first point, not wherever the context's current
        // point was left by what was drawn before (which would add a stray line to them).
        MoveToEx(Dc, P[0].X, P[0].Y, nullptr);
        PolylineTo(Dc, P.data(), static_cast<DWORD>(P.size()));
        break;
    case 19:
        MoveToEx(Dc, P[0].X, P[0].Y, nullptr);
        PolyBezierTo(Dc, P.data(), static_cast<DWORD>(P.size()));
        break;
    default:
        break;
    }
}

bool IsPrinterCanvas(TCanvas* Canvas)
{
    // A canvas is taken as a printer canvas by its class name; a nil canvas is not one.
    return Canvas && Canvas->ClassNameIs("TPrinterCanvas");
}
