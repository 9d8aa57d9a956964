/*
 * Keeps a paged print document: a page list owns its pages, and each page holds drawable objects
 * and an optional range of rich text, while margins, a header band and a footer band are shared by
 * every page. Changes travel upward through OnChange callbacks, from values, fonts and pens to
 * captions, bands and margins, then to the page list, which turns them into its own events unless
 * an update is open. Drawing converts inch measures to device pixels at a given resolution and
 * paints rich text, then objects in list order, then the header and footer. Setters check values
 * against what the stored document form can hold, with three decimals and fixed limits, and throw
 * EVuValueError, leaving the old value in place. Printing filters the page numbers, sets the
 * printer's orientation and extent for each page before it starts, clips, draws and reports
 * progress.
 */
#include "print/VuPageList.h"

#include "platform/rtl/Guards.h"
#include "platform/win/Colors.h"
#include "platform/win/Gdi.h"
#include "platform/win/RichEdit.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>

namespace {

// Converts inches to device pixels at Ppi, rounded by VuRound; for example 8.5 in at 600 ppi gives
// 5100, and 0.5 in at 96 ppi gives 48.
Integer Px(Extended Inches, Integer Ppi)
{
    return static_cast<Integer>(VuRound(Inches * Ppi));
}

// Makes the rectangle (device pixels) the clip region of the canvas through a path, as a
// printer DC wants it.
void ClipToRect(TCanvas* Canvas, const TRect& R)
{
    HDC Dc = Canvas->Handle();
    // If the path cannot be started, the canvas keeps whatever clip it had.
    if (!BeginPath(Dc))
        return;
    VuDrawRect(Canvas, R);
    EndPath(Dc);
    // If PathToRegion yields no region, no clip is selected. SelectClipRgn takes a copy of the
    // region, so the handle held here only has to live for this call.
    if (TOwnedRegion Rgn{PathToRegion(Dc)})
        SelectClipRgn(Dc, Rgn.get());
}

// Resolution of the device a metafile records against (the screen when there is none).
void ReferenceDpi(HDC Reference, Integer& DpiX, Integer& DpiY)
{
    // A screen DC is fetched only when no reference is given; with a reference, Screen holds
    // nothing.
    TWindowDC Screen(nullptr, Reference ? nullptr : GetDC(nullptr));
    HDC Dc = Reference ? Reference : Screen.get();
    // The floor of 1 keeps the later division by the resolution in FrameMetafile away from zero.
    DpiX = std::max(1, GetDeviceCaps(Dc, LOGPIXELSX));
    DpiY = std::max(1, GetDeviceCaps(Dc, LOGPIXELSY));
}

// A metafile whose frame is W × H pixels of the reference device's resolution, so that it plays
// back at (0, 0) one to one instead of being fitted to what was drawn in it.
void FrameMetafile(TMetafile* Mf, HDC Reference, Integer W, Integer H)
{
    Integer DpiX, DpiY;
    ReferenceDpi(Reference, DpiX, DpiY);
    // The metafile frame is in hundredths of a millimetre, and there are 2540 of them per inch;
    // 5100 px at 600 dpi gives 5100 × 2540 / 600 = 21590, which is 215.9 mm.
    Mf->SetMMWidth(static_cast<Integer>(VuRound(Extended(W) * 2540 / DpiX)));
    Mf->SetMMHeight(static_cast<Integer>(VuRound(Extended(H) * 2540 / DpiY)));
}

AnsiString Lowered(const AnsiString& S)
{
    AnsiString R = S;
    // Each char goes through unsigned char before std::tolower, because passing a negative char to
    // it is undefined.
    std::transform(R.begin(), R.end(), R.begin(),
                   [](char C) { return static_cast<char>(std::tolower(static_cast<unsigned char>(C))); });
    return R;
}

} // namespace

namespace {

// Rich-text character positions are stored as points, in thousandths, as 32-bit integers.
constexpr Integer MaxStoredOffset = 2147483;

// Sides of a page are stored with three decimals; a stream holds none longer than 1000 in.
// Lengths are stored with three decimals: a positive one that would be written as 0.000 cannot
// be kept.
bool KeptAsZero(Extended Inches)
{
    // Round-trips the length through the document's number format; 0.0004 is written as 0.000 and
    // reads back as 0, so it counts as kept as zero.
    return VuParseExt(VuFormatExt(Inches)) == 0;
}

void CheckPageSize(const TVuSize& Size)
{
    // Each side must lie in (0, 1000] and survive formatting. NaN fails the range test because its
    // comparisons are false, and 0.0004 passes the range but is refused by KeptAsZero.
    for (Extended Side : {Size.Width, Size.Height})
        if (!(Side > 0 && Side <= 1000) || KeptAsZero(Side))
            throw EVuValueError("A page of " + FloatToStr(Size.Width) + " x " + FloatToStr(Size.Height) +
                                " in is not a size a document can keep (each side from 0.001 to 1000 in)");
}

// A font size is stored as a whole number of points and set again on loading: one the font
// cannot set and read back the same (its pixel height overflows) cannot be kept.
bool FontSizeKept(TFont* Font)
{
    // A fresh font at the same resolution is given the same size; if it reads back a different
    // size, the size could not be restored on loading.
    std::unique_ptr<TFont> Again(New<TFont>());
    Again->SetPixelsPerInch(Font->PixelsPerInch());
    Again->SetSize(Font->Size());
    return Again->Size() == Font->Size();
}

} // namespace

// ---- TVuPageRtfInfo ----

TVuPageRtfInfo::TVuPageRtfInfo(TVuResourceTable* ResourceTable) : FResourceTable(ResourceTable)
{
    // Each side of the rich-text rectangle is checked as a length before it is set, so a refused
    // value leaves the old rectangle.
    FMargins.SetOnCheck([](Extended Inches) { VuCheckLength(Inches, "A rich-text rectangle side of"); });
}

TVuPageRtfInfo::~TVuPageRtfInfo() = default;

void TVuPageRtfInfo::SetOffset(const TPoint& Value)
{
    // Both coordinates are checked before FOffset is written, so a refused point changes nothing
    // and raises no OnChange.
    for (Integer Position : {Value.X, Value.Y})
        if (Position < -MaxStoredOffset || Position > MaxStoredOffset)
            throw EVuValueError("A rich-text position of " + IntToStr(Position) +
                                " is not one a document can keep (-2147483 to 2147483)");
    FOffset = Value;
    if (OnChange)
        OnChange(this);
}

void TVuPageRtfInfo::SetRichEdit(TCustomMemo* Value)
{
    // Setting the same memo again returns early, so the memo in use is never handed back to the
    // table.
    if (Value == FRichEdit)
        return;
    // The memo being replaced is handed to the resource table's DeleteResource; without a table it
    // is simply dropped from this object.
    if (FRichEdit && FResourceTable)
        FResourceTable->Memos()->DeleteResource(FRichEdit);
    FRichEdit = Value;
}

void TVuPageRtfInfo::Clear()
{
    // Resets to the empty state: offset at origin, empty margin rectangle and no memo, with the
    // old memo handed to the table first.
    FOffset = TPoint{0, 0};
    FMargins.SetAsInchRect(TVuRect{});
    if (FRichEdit && FResourceTable)
        FResourceTable->Memos()->DeleteResource(FRichEdit);
    FRichEdit = nullptr;
}

void TVuPageRtfInfo::SaveToValueList(TVuValueList* List)
{
    List->WritePointValue("XY", FOffset);
    // The memo is stored as its index in the table's memo list, and -1 stands for no memo or no
    // table.
    Integer M = FRichEdit && FResourceTable ? FResourceTable->Memos()->IndexOfEntry(FRichEdit) : -1;
    List->WriteIntValue("M", M);
    List->WriteVuRectValue("MV", FMargins.GetAsInchRect());
    List->WriteBoolValue("C_WRT", C_WRT);
}

void TVuPageRtfInfo::LoadFromValueList(TVuValueList* List)
{
    // The offset and flag are written directly, so loading skips SetOffset's range check and
    // raises no OnChange.
    FOffset = List->ReadPointValue("XY", TPoint{0, 0});
    Integer M = List->ReadIntValue("M", -1);
    // The stored index is resolved through the load's index map; the page takes its own
    // reference on the control.
    TCustomMemo* Memo = nullptr;
    if (M >= 0 && FResourceTable)
        Memo = static_cast<TCustomMemo*>(FResourceTable->Memos()->ResolveLoaded(M));
    // The new memo is resolved before the old one is handed back, and only then does the page
    // switch to it.
    if (FRichEdit && FResourceTable)
        FResourceTable->Memos()->DeleteResource(FRichEdit);
    FRichEdit = Memo;
    FMargins.SetAsInchRect(List->ReadVuRectValue("MV", TVuRect{}));
    // Missing keys fall back to origin, no memo, an empty rectangle and a C_WRT of true.
    C_WRT = List->ReadBoolValue("C_WRT", true);
}

// ---- TVuPage ----

TVuPage::TVuPage(TVuPageList* Document) : FDocument(Document)
{
    // The rich-text info releases memos into the document's resource table, or into none when the
    // page has no document.
    FRtfInfo = std::make_unique<TVuPageRtfInfo>(Document ? Document->ResourceTable() : nullptr);
    // Any change to the object list is raised as a change of the whole page.
    FObjects.OnChange = [this](TObject*) { Changed(); };
}

TVuPage::~TVuPage()
{
    // The callbacks are cleared first, so clearing the objects and rich text below does not call
    // back into a page list during teardown.
    OnChange = nullptr;
    OnOrientationChange = nullptr;
    FObjects.OnChange = nullptr;
    FObjects.Clear();
    FRtfInfo->Clear();
}

void TVuPage::SetDocument(TVuPageList* Document)
{
    FDocument = Document;
    // The rich-text info follows the page to the new document's resource table, so later memo
    // releases go to that table.
    FRtfInfo->SetResourceTable(Document ? Document->ResourceTable() : nullptr);
}

TVuResourceTable* TVuPage::Table() const
{
    return FDocument ? FDocument->ResourceTable() : nullptr;
}

Integer TVuPage::PageNum() const
{
    if (!FDocument)
        return 0;
    // Finds the page's 1-based number by a linear search of the document; it returns 0 when the
    // page is detached or not listed.
    for (Integer N = 1; N <= FDocument->Count(); ++N)
        if (FDocument->GetPage(N) == this)
            return N;
    return 0;
}

void TVuPage::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TVuPage::SetOrientation(TVuOrientation Value)
{
    // The size keeps its two lengths and only orders them; an 8.5 × 11 page set to landscape
    // becomes 11 × 8.5, and setting the same orientation twice gives the same size.
    Extended Small = MinFloat(FPageSize.Width, FPageSize.Height);
    Extended Large = MaxFloat(FPageSize.Width, FPageSize.Height);
    FPageSize = Value == vuPortrait ? TVuSize{Small, Large} : TVuSize{Large, Small};
    FOrientation = Value;
    // Only OnOrientationChange is raised here, not OnChange.
    if (OnOrientationChange)
        OnOrientationChange(this);
}

void TVuPage::SetPageSize(const TVuSize& Size)
{
    // The size is checked before it is stored, so an unkeepable size leaves the page as it was.
    CheckPageSize(Size);
    FPageSize = Size;
    Changed();
}

void TVuPage::AddObject(TVuBaseObject* Object)
{
    FObjects.AddObject(Object);
    Changed();
}

void TVuPage::DeleteVuObject(TVuBaseObject* Object)
{
    // Only the first entry equal to Object is removed, and Changed is raised even when nothing
    // matched.
    for (Integer I = 0; I < FObjects.Count(); ++I)
        if (FObjects.GetObject(I) == Object) {
            FObjects.Delete(I);
            break;
        }
    Changed();
}

void TVuPage::DeleteLastVuObject()
{
    if (FObjects.Count() > 0)
        DeleteVuObject(FObjects.GetObject(FObjects.Count() - 1));
}

void TVuPage::Clear()
{
    FObjects.Clear();
    Changed();
}

TVuBaseObject* TVuPage::CreateVuObject(Integer ObjectID)
{
    return ::CreateVuObject(ObjectID, Table());
}

bool TVuPage::ObjectAtPos(Extended X, Extended Y, TVuMeasurement M, TVuBaseObject*& Object)
{
    Object = nullptr;
    // Hit testing works on a fixed 600 ppi grid, so X = 1 in becomes pixel 600 whatever the
    // drawing resolution is.
    const Integer Ppi = 600;
    Integer Px0 = Px(ConvertValue(X, M, vuInches), Ppi);
    Integer Py0 = Px(ConvertValue(Y, M, vuInches), Ppi);
    // A detached page tests its objects as page 0 of 1.
    TVuObjectDrawData Data{PageNum(), Ppi, Ppi, FDocument ? FDocument->Count() : 1, false};
    for (Integer I = 0; I < FObjects.Count(); ++I) {
        auto* V = dynamic_cast<TVuVisibleObject*>(FObjects.GetObject(I));
        // Objects that are not visible objects have no bounds and are skipped.
        if (!V)
            continue;
        TVuRectPoints B = V->BoundingRect(Data);
        POINT Pts[4] = {{B.TopLeft.X, B.TopLeft.Y},
                        {B.TopRight.X, B.TopRight.Y},
                        {B.BottomRight.X, B.BottomRight.Y},
                        {B.BottomLeft.X, B.BottomLeft.Y}};
        // Each bounding rectangle may be rotated, so it is tested as a four-point polygon; if the
        // region cannot be made, that object is skipped.
        TOwnedRegion Rgn(CreatePolygonRgn(Pts, 4, ALTERNATE));
        // The loop does not stop at a hit, so the last object in the list that contains the point
        // wins, which is the one drawn on top.
        if (Rgn && PtInRegion(Rgn.get(), Px0, Py0))
            Object = V;
    }
    return Object != nullptr;
}

void TVuPage::DrawToCanvas(TCanvas* Canvas, Integer PpiX, Integer PpiY, bool Thumbnail)
{
    // Rich text is painted first, so the page's objects draw over it.
    if (FRtfInfo->RichEdit())
        DrawRichText(Canvas, PpiX, PpiY, FRtfInfo->C_WRT);
    Integer N = PageNum();
    Integer Total = FDocument ? FDocument->Count() : 1;
    TVuObjectDrawData Data{N, PpiX, PpiY, Total, Thumbnail};
    for (Integer I = 0; I < FObjects.Count(); ++I)
        FObjects.GetObject(I)->Draw(Canvas, Data);
    // Header and footer belong to the document, so a detached page draws neither.
    if (!FDocument)
        return;
    // A band is drawn only when both the page's Show flag and the band's own Visible flag are set.
    if (ShowHeader)
        FDocument->Header()->DrawToCanvas(Canvas, FDocument->Margins(), FPageSize, PpiX, PpiY, N, Total);
    if (ShowFooter)
        FDocument->Footer()->DrawToCanvas(Canvas, FDocument->Margins(), FPageSize, PpiX, PpiY, N, Total);
}

void TVuPage::DrawRichText(TCanvas* Canvas, Integer PpiX, Integer PpiY, bool Wrap)
{
    TCustomMemo* Memo = FRtfInfo->RichEdit();
    if (!Memo)
        return;
    TVuRect R = FRtfInfo->Margins()->GetAsInchRect();
    FORMATRANGE Fr{};
    Fr.hdcTarget = FDocument ? FDocument->Printer()->GetHandle() : nullptr;
    // EM_FORMATRANGE measures in twips, 1440 per inch, so a left edge at 1 in becomes 1440; the
    // bottom edge reaches one twip past the rounded bottom.
    Fr.rc = RECT{static_cast<LONG>(VuRound(R.Left * 1440)), static_cast<LONG>(VuRound(R.Top * 1440)),
                 static_cast<LONG>(VuRound(R.Right * 1440)), static_cast<LONG>(VuRound(R.Bottom * 1440)) + 1};
    if (!Wrap)
        Fr.rc.Right *= 10;
    LONG PageW = static_cast<LONG>(VuRound(FPageSize.Width * 1440));
    LONG PageH = static_cast<LONG>(VuRound(FPageSize.Height * 1440));
    Fr.rcPage = RECT{0, 0, PageW, PageH};
    // The offset's X is the first character position and Y the last one formatted.
    Fr.chrg.cpMin = FRtfInfo->Offset().X;
    Fr.chrg.cpMax = FRtfInfo->Offset().Y;
    if (IsPrinterCanvas(Canvas)) {
        Fr.hdc = Canvas->Handle();
        SendMessage(Memo->Handle(), EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&Fr));
        // An EM_FORMATRANGE with a null lParam frees the formatting data the control cached for
        // the previous call.
        SendMessage(Memo->Handle(), EM_FORMATRANGE, 0, 0);
        return;
    }
    // Off the printer the text is rendered against the printer, into a metafile framed as the
    // whole page at the printer's resolution, and that page is then stretched onto the target:
    // lines break where they break on paper. (The rich edit renders at its DC's own resolution,
    // so the scaling is the playback's, not a mapping mode's.)
    std::unique_ptr<TMetafile> Mf(New<TMetafile>());
    Integer ResX, ResY;
    ReferenceDpi(Fr.hdcTarget, ResX, ResY);
    // The frame is the whole page at the reference resolution; an 8.5 in wide page at 600 dpi is
    // 5100 px wide.
    FrameMetafile(Mf.get(), Fr.hdcTarget, Px(FPageSize.Width, ResX), Px(FPageSize.Height, ResY));
    {
        // The block ends the metafile canvas, and so the recording, before the metafile is played
        // back below.
        std::unique_ptr<TMetafileCanvas> Mc(new TMetafileCanvas(Mf.get(), Fr.hdcTarget));
        Mc->Font()->SetPixelsPerInch(PpiX);
        Fr.hdc = Mc->Handle();
        SendMessage(Memo->Handle(), EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&Fr));
        SendMessage(Memo->Handle(), EM_FORMATRANGE, 0, 0);
    }
    // Playback stretches the page onto the target's own resolution; at 96 ppi an 8.5 in page is
    // 816 px wide.
    Canvas->StretchDraw(TRect{0, 0, Px(FPageSize.Width, PpiX), Px(FPageSize.Height, PpiY)}, Mf.get());
}

// ---- Header and footer ----

TVuHeaderFooterCaption::TVuHeaderFooterCaption(TVuHeaderFooter* Band)
    : FFont(New<TFont>()), FKept(New<TFont>()), FBand(Band)
{
    // The caption starts in 12 pt Arial, and FKept holds the last font accepted, which is what a
    // refused change is rolled back to.
    FFont->SetName("Arial");
    FFont->SetSize(12);
    FKept->Assign(FFont.get());
    // The font is the caller's to change: a change the document cannot keep is undone and
    // refused, every other one is kept and told to the band.
    FFont->OnChange = [this](TObject*) {
        // Rolling back by Assign raises OnChange again; the flag makes that nested call return at
        // once.
        if (FUndoing)
            return;
        if (!FontSizeKept(FFont.get())) {
            // The refused size is taken before the rollback overwrites it, so the message can show
            // it.
            const Integer Size = FFont->Size();
            FUndoing = true;
            // The scope guard clears the flag even though the throw below leaves the handler.
            TScopeExit Done([this] { FUndoing = false; });
            FFont->Assign(FKept.get());
            throw EVuValueError("A caption font size of " + IntToStr(Size) +
                                " is not a size a document can keep");
        }
        // An accepted change becomes the new rollback point before the band is told.
        FKept->Assign(FFont.get());
        if (FBand)
            FBand->Changed();
    };
}

TVuHeaderFooterCaption::~TVuHeaderFooterCaption()
{
    // The handler is detached so a font change during teardown cannot reach a caption that is
    // being destroyed.
    FFont->OnChange = nullptr;
}

void TVuHeaderFooterCaption::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TVuHeaderFooterCaption::SetCaption(const AnsiString& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    Changed();
}

void TVuHeaderFooterCaption::SetFont(TFont* Value)
{
    // Assign passes through the font's OnChange, so an unkeepable size throws here and Changed is
    // not reached.
    FFont->Assign(Value);
    Changed();
}

void TVuHeaderFooterCaption::Assign(TPersistent* Source)
{
    if (auto* C = dynamic_cast<TVuHeaderFooterCaption*>(Source)) {
        // Caption and font are copied through their setters, so the usual checks and notifications
        // apply; other source types go to the base Assign.
        SetCaption(C->Caption());
        SetFont(C->Font());
        return;
    }
    TPersistent::Assign(Source);
}

void TVuHeaderFooterCaption::DrawToCanvas(TCanvas* Canvas, const TRect& Band, TVuCaptionAlign Alignment,
                                          bool HangFromTop, Integer Ppi, Integer PageNum, Integer PageCount)
{
    // An empty caption draws nothing, and no text is measured.
    if (FCaption.empty())
        return;
    // The page number, page count and the global date and time formats are handed to Tokenize,
    // which builds the text drawn.
    AnsiString Text = Tokenize(FCaption, PageNum, PageCount, GlobalDateTokenFormat, GlobalTimeTokenFormat);
    // The resolution the page is drawn at, which on a printer is the device's own; on a
    // preview that maps a higher logical resolution onto the screen it is that logical one.
    Integer Res = std::max(1, Ppi);
    Canvas->Font()->SetPixelsPerInch(Res);
    Canvas->Font()->Assign(FFont.get());
    // The mapper's extent is in inches and is turned into pixels at the same resolution the font
    // was set to.
    TVuSize Ext = VuFontMapper()->TextExtent(Canvas, Text);
    Integer W = Px(Ext.Width, Res);
    Integer H = Px(Ext.Height, Res);
    Integer X = Band.Left;
    if (Alignment == vuCenter)
        X = (Band.Right + Band.Left - W) / 2;
    else if (Alignment == vuRight)
        X = Band.Right - W;
    // With HangFromTop the text's top meets the band's top, and otherwise its bottom meets the
    // band's bottom.
    Integer Y = HangFromTop ? Band.Top : Band.Bottom - H;
    // A clear brush leaves the background behind the text unpainted.
    Canvas->Brush()->SetStyle(bsClear);
    VuFontMapper()->TextOut(Canvas, X, Y, nullptr, Text, false);
}

TVuHeaderFooter::TVuHeaderFooter() : FPen(New<TPen>())
{
    for (auto& C : FCaptions) {
        // Each of the three captions gets the band as its owner, so a font change on any of them
        // reaches the band.
        C = std::make_unique<TVuHeaderFooterCaption>(this);
        C->OnChange = [this](TObject*) { Changed(); };
    }
    FHeight.SetOnChange([this](TObject*) { Changed(); });
    // Zero means automatic height. A negative height is refused, and so is a positive one too
    // small to store, because it would load back as automatic.
    FHeight.SetOnCheck([](Extended Inches) {
        VuCheckLength(Inches, "A band height of");
        if (Inches < 0)
            throw EVuValueError("A band height of " + FloatToStr(Inches) + " in is below 0 (0 is automatic)");
        // It would be stored as 0, which loads as the automatic height.
        if (Inches > 0 && KeptAsZero(Inches))
            throw EVuValueError("A band height of " + FloatToStr(Inches) +
                                " in is below 0.0005 in, the least a document keeps (0 is automatic)");
    });
}

TVuHeaderFooter::~TVuHeaderFooter()
{
    OnChange = nullptr;
}

void TVuHeaderFooter::Changed()
{
    if (OnChange)
        OnChange(this);
}

Extended TVuHeaderFooter::GetHeight(TVuMeasurement M) const
{
    // A set height is returned in the asked unit, while 0 derives the height from the largest
    // caption font.
    if (FHeight.GetAsInches() != 0)
        return FHeight.GetVuValue(M);
    return ConvertValue(GetFontHeightInch(GetLargestFont()), vuInches, M);
}

void TVuHeaderFooter::SetHeight(TVuMeasurement M, Extended Value)
{
    const Extended Inches = ConvertValue(Value, M, vuInches);
    // -0 would be stored as "-0.000"; it is the automatic height like 0.
    FHeight.SetAsInches(Inches == 0 ? 0 : Inches);
}

TVuHeaderFooterCaption* TVuHeaderFooter::GetLargestCaption() const
{
    TVuHeaderFooterCaption* Best = FCaptions[0].get();
    // The comparison is strict, so among equal sizes the earliest caption wins.
    for (Integer I = 1; I < 3; ++I)
        if (FCaptions[I]->Font()->Size() > Best->Font()->Size())
            Best = FCaptions[I].get();
    return Best;
}

void TVuHeaderFooter::SetShowLine(bool Value)
{
    if (Value == FShowLine)
        return;
    FShowLine = Value;
    Changed();
}

void TVuHeaderFooter::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    Changed();
}

void TVuHeaderFooter::Assign(TPersistent* Source)
{
    if (auto* B = dynamic_cast<TVuHeaderFooter*>(Source)) {
        // The three captions are copied in order, while the band's height, pen, line and
        // visibility stay as they were.
        for (Integer I = 0; I < 3; ++I)
            FCaptions[I]->Assign(B->Caption(I));
        return;
    }
    TPersistent::Assign(Source);
}

void TVuHeaderFooter::DrawBand(TCanvas* Canvas, const TRect& Band, bool Footer, Integer Ppi, Integer PageNum,
                               Integer PageCount)
{
    // Left, centre and right captions are drawn in that order; Footer is passed as HangFromTop, so
    // footer text hangs from its band's top and header text sits on its band's bottom.
    FCaptions[0]->DrawToCanvas(Canvas, Band, vuLeft, Footer, Ppi, PageNum, PageCount);
    FCaptions[1]->DrawToCanvas(Canvas, Band, vuCenter, Footer, Ppi, PageNum, PageCount);
    FCaptions[2]->DrawToCanvas(Canvas, Band, vuRight, Footer, Ppi, PageNum, PageCount);
    if (!FShowLine)
        return;
    Canvas->Pen()->Assign(FPen.get());
    // The line runs along the edge facing the page body: the top of a footer band or the bottom of
    // a header band.
    Integer Y = Footer ? Band.Top : Band.Bottom;
    Canvas->MoveTo(Band.Left, Y);
    Canvas->LineTo(Band.Right, Y);
}

void TVuHeader::DrawToCanvas(TCanvas* Canvas, TVuMargins* Margins, const TVuSize& PageSize, Integer PpiX,
                             Integer PpiY, Integer PageNum, Integer PageCount)
{
    if (!Visible())
        return;
    Extended L = Margins->Left()->GetAsInches(), T = Margins->Top()->GetAsInches();
    // The band spans the margins horizontally and starts at the top margin; with 0.5 in margins,
    // an 8.5 in width and a 0.25 in height at 96 ppi it is {48, 48, 768, 72}.
    TRect Band{Px(L, PpiX), Px(T, PpiY), Px(PageSize.Width - Margins->Right()->GetAsInches(), PpiX),
               Px(T + GetHeight(vuInches), PpiY)};
    // The caption font is sized at the horizontal resolution.
    DrawBand(Canvas, Band, false, PpiX, PageNum, PageCount);
}

void TVuFooter::DrawToCanvas(TCanvas* Canvas, TVuMargins* Margins, const TVuSize& PageSize, Integer PpiX,
                             Integer PpiY, Integer PageNum, Integer PageCount)
{
    if (!Visible())
        return;
    Extended L = Margins->Left()->GetAsInches(), B = Margins->Bottom()->GetAsInches();
    // The band ends at the bottom margin; with an 11 in page, a 0.5 in bottom margin and a 0.25 in
    // height at 96 ppi it runs from y 984 to 1008.
    TRect Band{Px(L, PpiX), Px(PageSize.Height - B - GetHeight(vuInches), PpiY),
               Px(PageSize.Width - Margins->Right()->GetAsInches(), PpiX), Px(PageSize.Height - B, PpiY)};
    DrawBand(Canvas, Band, true, PpiX, PageNum, PageCount);
}

// ---- Margins ----

Single TVuMarginValues::GetValue(Integer Index) const
{
    TVuValue* V = nullptr;
    // Indexes 0 to 3 stand for left, top, right and bottom; any other index reads as 0.
    switch (Index) {
    case 0:
        V = FMargins->Left();
        break;
    case 1:
        V = FMargins->Top();
        break;
    case 2:
        V = FMargins->Right();
        break;
    case 3:
        V = FMargins->Bottom();
        break;
    default:
        return 0;
    }
    // The value is converted to ValueMeasurement and then narrowed to Single.
    return static_cast<Single>(V->GetVuValue(ValueMeasurement));
}

void TVuMarginValues::SetValue(Integer Index, Single Value)
{
    TVuValue* V = nullptr;
    switch (Index) {
    case 0:
        V = FMargins->Left();
        break;
    case 1:
        V = FMargins->Top();
        break;
    case 2:
        V = FMargins->Right();
        break;
    case 3:
        V = FMargins->Bottom();
        break;
    default:
        // An index outside 0 to 3 is ignored.
        return;
    }
    V->SetVuValue(ValueMeasurement, Value);
}

TVuMargins::TVuMargins(TVuPrinter* Printer)
    : FPen(New<TPen>()), FPrinterMarginPen(New<TPen>()), FPrinter(Printer)
{
    for (TVuValue* V : {&FLeft, &FTop, &FRight, &FBottom}) {
        // Each side defaults to 0.5 in before the change and check hooks are attached, so setting
        // the defaults raises nothing and is not checked.
        V->SetAsInches(0.5);
        V->SetOnChange([this](TObject*) { Changed(); });
        V->SetOnCheck([](Extended Inches) { VuCheckLength(Inches, "A margin of"); });
    }
    FPen->SetColor(clSilver);
    FPen->SetStyle(psDot);
    // The printer-margin pen copies the dotted silver pen before either pen gets a hook.
    FPrinterMarginPen->Assign(FPen.get());
    FPen->OnChange = [this](TObject*) { Changed(); };
    FPrinterMarginPen->OnChange = [this](TObject*) { Changed(); };
}

TVuMargins::~TVuMargins()
{
    // Hooks are cleared so the pens' teardown raises nothing into this object.
    OnChange = nullptr;
    FPen->OnChange = nullptr;
    FPrinterMarginPen->OnChange = nullptr;
}

void TVuMargins::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TVuMargins::SetClipMargins(bool Value)
{
    if (Value == FClipMargins)
        return;
    FClipMargins = Value;
    Changed();
}

void TVuMargins::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    Changed();
}

void TVuMargins::SetShowPrinterMargins(bool Value)
{
    if (Value == FShowPrinterMargins)
        return;
    FShowPrinterMargins = Value;
    Changed();
}

void TVuMargins::SetUsePrinterMargins(bool Value)
{
    if (Value == FUsePrinterMargins)
        return;
    FUsePrinterMargins = Value;
    Changed();
}

void TVuMargins::Assign(TPersistent* Source)
{
    if (auto* M = dynamic_cast<TVuMargins*>(Source)) {
        // OnChange is held aside while the sides and pens are copied, so these many changes end in
        // the one Changed at the end.
        TNotifyEvent Hook = std::move(OnChange);
        OnChange = nullptr;
        SetAsInches(M->GetAsInches());
        FPen->Assign(M->Pen());
        FPrinterMarginPen->Assign(M->PrinterMarginPen());
        // These two flags are copied into the fields directly; ClipMargins and UsePrinterMargins
        // are not copied.
        FShowPrinterMargins = M->FShowPrinterMargins;
        FVisible = M->FVisible;
        OnChange = std::move(Hook);
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

TVuRect TVuMargins::GetAsInches() const
{
    return TVuRect{FLeft.GetAsInches(), FTop.GetAsInches(), FRight.GetAsInches(), FBottom.GetAsInches()};
}

void TVuMargins::SetAsInches(const TVuRect& Rect)
{
    // The whole rectangle is checked before any side is written; each side then raises its own
    // change, four in all.
    VuCheckRect(Rect, "A margin of");
    FLeft.SetAsInches(Rect.Left);
    FTop.SetAsInches(Rect.Top);
    FRight.SetAsInches(Rect.Right);
    FBottom.SetAsInches(Rect.Bottom);
}

TVuRect TVuMargins::GetPrinterMargins(TVuMeasurement M, TVuOrientation Orientation)
{
    // Without a printer the printer margins read as an empty rectangle.
    if (!FPrinter)
        return TVuRect{};
    // The printer's gutters depend on orientation and are converted from inches to the asked unit.
    return ConvertVuRect(FPrinter->Metrics()->GetGuttersInch(Orientation), vuInches, M);
}

TRect TVuMargins::MarginRect(const TVuSize& PageSize, Integer Ppi) const
{
    // For 0.5 in margins on an 8.5 × 11 page at 96 ppi, this gives {48, 48, 768, 1008}.
    return TRect{Px(FLeft.GetAsInches(), Ppi), Px(FTop.GetAsInches(), Ppi),
                 Px(PageSize.Width - FRight.GetAsInches(), Ppi),
                 Px(PageSize.Height - FBottom.GetAsInches(), Ppi)};
}

void TVuMargins::Clip(const TVuSize& PageSize, TVuOrientation Orientation, TCanvas* Canvas, Integer Ppi)
{
    if (FUsePrinterMargins && FPrinter)
        SetAsInches(GetPrinterMargins(vuInches, Orientation));
    if (FClipMargins)
        ClipToRect(Canvas, MarginRect(PageSize, Ppi));
}

void TVuMargins::Draw(const TVuSize& PageSize, TVuOrientation Orientation, TCanvas* Canvas, Integer Ppi)
{
    if (!FVisible)
        return;
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Pen()->Assign(FPen.get());
    // As in Clip, the printer's gutters replace the user margins before the rectangle is drawn.
    if (FPrinter && FUsePrinterMargins)
        SetAsInches(GetPrinterMargins(vuInches, Orientation));
    Canvas->Rectangle(MarginRect(PageSize, Ppi));
    if (FPrinter && FShowPrinterMargins) {
        Canvas->Pen()->Assign(FPrinterMarginPen.get());
        TVuRect G = GetPrinterMargins(vuInches, Orientation);
        TVuSize Paper{FPrinter->Metrics()->GetPhysicalSizeX(), FPrinter->Metrics()->GetPhysicalSizeY()};
        Extended Small = MinFloat(Paper.Width, Paper.Height), Large = MaxFloat(Paper.Width, Paper.Height);
        // The physical paper sides are ordered to match the orientation, so landscape is the wider
        // one.
        Paper = Orientation == vuLandscape ? TVuSize{Large, Small} : TVuSize{Small, Large};
        Canvas->Rectangle(Px(G.Left, Ppi), Px(G.Top, Ppi), Px(Paper.Width - G.Right, Ppi),
                          Px(Paper.Height - G.Bottom, Ppi));
    }
}

// ---- TVuPageList ----

TVuPageList::TVuPageList()
    : FPrinter(std::make_unique<TVuPrinter>()), FResourceTable(std::make_unique<TVuResourceTable>()),
      FFooter(std::make_unique<TVuFooter>()), FHeader(std::make_unique<TVuHeader>()),
      FMargins(std::make_unique<TVuMargins>(FPrinter.get()))
{
    // The canvas is created with the document as its owner.
    FCanvas = std::make_unique<TVuCanvas>(this);
    FHeader->OnChange = [this](TObject*) { HeaderFooterChanged(); };
    FFooter->OnChange = [this](TObject*) { HeaderFooterChanged(); };
    FMargins->OnChange = [this](TObject*) { PageMarginsChanged(); };
    // Requests for new rich-edit memos from the resource table are routed to OnNeedRichEdit.
    WireResourceTable();
}

TVuPageList::~TVuPageList()
{
    // Pages are held as raw pointers that the list owns and deletes; the canvas is then reset
    // explicitly.
    for (TVuPage* P : FPages)
        delete P;
    FPages.clear();
    FCanvas.reset();
}

void TVuPageList::WireResourceTable()
{
    FResourceTable->Memos()->OnCreateMemo = [this](TObject* Sender, TCustomMemo*& RichEdit) {
        NeedRichEdit(Sender, RichEdit);
    };
}

void TVuPageList::WirePage(TVuPage* Page)
{
    Page->SetDocument(this);
    // A page's content and orientation changes both reach the document as a content change.
    Page->OnChange = [this](TObject*) { PageChanged(); };
    Page->OnOrientationChange = [this](TObject*) { PageChanged(); };
}

TVuPage* TVuPageList::GetPage(Integer N) const
{
    // Page numbers are 1-based, while the error message shows the 0-based index; TList::Error
    // raises.
    if (N < 1 || N > Count())
        TList::Error("List index out of bounds (%d)", N - 1);
    return FPages[static_cast<size_t>(N - 1)];
}

void TVuPageList::SetPage(Integer N, TVuPage* Page)
{
    if (N < 1 || N > Count())
        TList::Error("List index out of bounds (%d)", N - 1);
    TVuPage*& Slot = FPages[static_cast<size_t>(N - 1)];
    // Setting the page already in the slot returns early, so that page is not deleted.
    if (Slot == Page)
        return;
    // The list owns the new page from here on and deletes the one it replaces.
    delete Slot;
    Slot = Page;
    WirePage(Page);
    PageChanged();
}

TVuPage* TVuPageList::ActivePage() const
{
    if (FCurrentPage < 1 || FCurrentPage > Count())
        return nullptr;
    return FPages[static_cast<size_t>(FCurrentPage - 1)];
}

TVuPage* TVuPageList::InsertPage(Integer Index)
{
    auto* Page = New<TVuPage>(this);
    // The page takes the document's orientation, then the paper's default size is refreshed; for a
    // custom paper size the last default is kept.
    Page->SetOrientation(FOrientation);
    InitPaperSize();
    Page->SetPageSize(FDefaultPageSize);
    WirePage(Page);
    // An index that is negative or at or past the end appends the page.
    if (Index < 0 || Index >= Count())
        FPages.push_back(Page);
    else
        FPages.insert(FPages.begin() + Index, Page);
    PageCountChanged();
    PageChanged();
    // The current page becomes the last page, whatever index the new page was inserted at.
    SetCurrentPage(Count());
    if (OnNewPage)
        OnNewPage(this);
    return Page;
}

void TVuPageList::ClampCurrentPage()
{
    if (FCurrentPage > Count())
        FCurrentPage = Count();
}

void TVuPageList::DeletePage(Integer Index)
{
    // Unlike GetPage, this index is 0-based; an index out of range is ignored.
    if (Index < 0 || Index > Count() - 1)
        return;
    // Deleting the last page moves the current page back by one before the list shrinks.
    if (Index == Count() - 1)
        --FCurrentPage;
    TVuPage* Page = FPages[static_cast<size_t>(Index)];
    FPages.erase(FPages.begin() + Index);
    delete Page;
    // A page deleted before the current one would otherwise leave the number past the end.
    ClampCurrentPage();
    // Deleting the only page takes the current number to 0, and the document gets a fresh page
    // with page 1 current. For 3 pages with 3 current, deleting index 0 clamps the current page to
    // 2.
    if (FCurrentPage <= 0) {
        FCurrentPage = 1;
        if (Count() == 0)
            AddPage();
    }
    PageCountChanged();
    PageChanged();
}

TVuPageList::TAppendMark TVuPageList::MarkAppends() const
{
    // The mark records the number of objects on each page, the current page and the default page
    // size.
    TAppendMark Mark;
    for (TVuPage* P : FPages)
        Mark.Objects.push_back(P->Count());
    Mark.CurrentPage = FCurrentPage;
    Mark.DefaultPageSize = FDefaultPageSize;
    return Mark;
}

void TVuPageList::UndoAppends(const TAppendMark& Mark)
{
    const Integer Pages = static_cast<Integer>(Mark.Objects.size());
    // (A document keeps one page at least: deleting its last one makes a new one.)
    while (Count() > std::max<Integer>(Pages, 1))
        DeletePage(Count() - 1);
    for (Integer N = 1; N <= Count(); ++N) {
        TVuPage* P = GetPage(N);
        // Each kept page is trimmed from the end to its recorded count; a page past the mark, the
        // one left when the mark had no pages, is emptied.
        const Integer Keep = N <= Pages ? Mark.Objects[static_cast<size_t>(N - 1)] : 0;
        while (P->Count() > Keep)
            P->DeleteVuObject(P->VuObject(P->Count() - 1));
    }
    FDefaultPageSize = Mark.DefaultPageSize;
    SetCurrentPage(Mark.CurrentPage);
}

void TVuPageList::ClearPages(bool NoNewPage, bool ClearResources)
{
    for (TVuPage* P : FPages)
        delete P;
    FPages.clear();
    // The page count and content events are not raised here; only OnClear reports the clearing.
    FCurrentPage = 0;
    if (ClearResources)
        FResourceTable->Clear();
    if (!NoNewPage) {
        // The current page is set to 1 before AddPage, so the new page becomes current.
        FCurrentPage = 1;
        AddPage();
    }
    if (OnClear)
        OnClear(this);
}

void TVuPageList::SetCurrentPage(Integer N)
{
    // Numbers out of range and the page already current are ignored, so neither event fires.
    if (N == FCurrentPage || N <= 0 || N > Count())
        return;
    if (OnPageNumChanging)
        OnPageNumChanging(this);
    FCurrentPage = N;
    if (OnPageNumChanged)
        OnPageNumChanged(this);
}

void TVuPageList::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored; only the outermost one raises the
    // count and content events, once each.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0) {
        PageCountChanged();
        PageChanged();
    }
}

void TVuPageList::AddObject(TVuBaseObject* Object, TVuCoordsRelative Origin)
{
    switch (Origin) {
    case vuFromPage:
        break;
    case vuFromPrinterMargins: {
        // Origins are shifted in inches; from the printer margins, the object moves by the left
        // and top gutters of the current orientation.
        TVuRect G = FMargins->GetPrinterMargins(vuInches, FOrientation);
        Object->OffsetObject(G.Left, G.Top, vuInches);
        break;
    }
    case vuFromUserMargins:
        Object->OffsetObject(FMargins->Left()->GetAsInches(), FMargins->Top()->GetAsInches(), vuInches);
        break;
    case vuFromHeaderLine:
        // From the header line, a top margin of 0.5 in and a header of 0.25 in move the object
        // down 0.75 in.
        Object->OffsetObject(FMargins->Left()->GetAsInches(),
                             FMargins->Top()->GetAsInches() + FHeader->GetHeight(vuInches), vuInches);
        break;
    }
    TVuPage* Page = ActivePage();
    if (!Page) {
        // Recording into a document without pages starts its first page.
        AddPage();
        Page = ActivePage();
    }
    Page->AddObject(Object);
    if (auto* V = dynamic_cast<TVuVisibleObject*>(Object))
        V->OnArrange = [this](TVuVisibleObject* Sender, TVuArrangeObject How) {
            ChangeObjectLevel(Sender, How);
        };
}

void TVuPageList::ChangeObjectLevel(TVuBaseObject* Object, TVuArrangeObject Arrange)
{
    TVuPage* Page = ActivePage();
    if (!Page)
        return;
    TVuBaseObjectList* L = Page->Objects();
    Integer Old = -1;
    // The last entry matching Object is the one moved; an object that is not on the active page
    // leaves the list unchanged.
    for (Integer I = 0; I < L->Count(); ++I)
        if (L->GetObject(I) == Object)
            Old = I;
    if (Old < 0)
        return;
    L->Extract(Old);
    switch (Arrange) {
    case vuToFront:
        L->InsertObject(L->Count(), Object);
        break;
    case vuForward:
        // Indexes are taken after Extract; moving A forward in [A, B, C] extracts it to [B, C],
        // then inserts it at 1, giving [B, A, C].
        L->InsertObject(Old + 1, Object);
        break;
    case vuBackword:
        L->InsertObject(Old - 1, Object);
        break;
    case vuToBack:
        L->InsertObject(0, Object);
        break;
    }
    Page->Changed();
}

void TVuPageList::FindText(const AnsiString& Text, bool MatchCase, TList* List)
{
    // Without MatchCase both the search text and each caption are lowered, so the match ignores
    // case; an empty search text matches every text object.
    AnsiString Needle = MatchCase ? Text : Lowered(Text);
    for (Integer N = 1; N <= Count(); ++N) {
        TVuPage* Page = GetPage(N);
        for (Integer I = 0; I < Page->Count(); ++I) {
            TVuBaseObject* O = Page->VuObject(I);
            if (!dynamic_cast<TVuTextObject*>(O) && !dynamic_cast<TVuTextBoxObject*>(O))
                continue;
            // The static cast counts on both matched types deriving from TVuBaseTextObject.
            const AnsiString& Caption = static_cast<TVuBaseTextObject*>(O)->Caption();
            AnsiString Hay = MatchCase ? Caption : Lowered(Caption);
            // Matches are added as object pointers, in page order and then in object order.
            if (Hay.find(Needle) != AnsiString::npos)
                List->Add(O);
        }
    }
}

TVuValueRect* TVuPageList::HeaderRect()
{
    TVuPage* P = ActivePage();
    // Without an active page the default page size is used.
    TVuSize S = P ? P->PageSize() : FDefaultPageSize;
    Extended T = FMargins->Top()->GetAsInches();
    FResultRect.SetAsInchRect(TVuRect{FMargins->Left()->GetAsInches(), T,
                                      S.Width - FMargins->Right()->GetAsInches(),
                                      T + FHeader->GetHeight(vuInches)});
    // All three rectangle getters fill and return the same FResultRect, so each call overwrites
    // the result of the one before.
    return &FResultRect;
}

TVuValueRect* TVuPageList::FooterRect()
{
    TVuPage* P = ActivePage();
    TVuSize S = P ? P->PageSize() : FDefaultPageSize;
    Extended B = S.Height - FMargins->Bottom()->GetAsInches();
    FResultRect.SetAsInchRect(TVuRect{FMargins->Left()->GetAsInches(), B - FFooter->GetHeight(vuInches),
                                      S.Width - FMargins->Right()->GetAsInches(), B});
    return &FResultRect;
}

TVuValueRect* TVuPageList::AvailablePageRect()
{
    TVuPage* P = ActivePage();
    TVuSize S = P ? P->PageSize() : FDefaultPageSize;
    TVuRect M = FMargins->GetAsInches();
    // Unlike the band rectangles, the area between the bands uses the printer's gutters when
    // UsePrinterMargins is set.
    if (FMargins->UsePrinterMargins())
        M = FMargins->GetPrinterMargins(vuInches, P ? P->Orientation() : FOrientation);
    // An 8.5 × 11 page with 0.5 in margins and 0.25 in bands gives {0.5, 0.75, 8.0, 10.25}.
    FResultRect.SetAsInchRect(TVuRect{M.Left, FHeader->GetHeight(vuInches) + M.Top, S.Width - M.Right,
                                      S.Height - (FFooter->GetHeight(vuInches) + M.Bottom)});
    return &FResultRect;
}

void TVuPageList::InitPaperSize()
{
    if (FPaperSize == Custom)
        return;
    FDefaultPageSize = GetPaperSizeInch(FPaperSize);
    // The named paper size is in portrait, and landscape swaps its sides.
    if (FOrientation == vuLandscape)
        std::swap(FDefaultPageSize.Width, FDefaultPageSize.Height);
}

void TVuPageList::SetPaperSize(TVuPaperSize Value)
{
    if (Value == FPaperSize)
        return;
    // The update bracket gathers every page's size change into the single pair of events raised at
    // EndUpdate.
    BeginUpdate();
    FPaperSize = Value;
    InitPaperSize();
    for (TVuPage* P : FPages)
        P->SetPageSize(FDefaultPageSize);
    EndUpdate();
    if (OnPaperSizeChanged)
        OnPaperSizeChanged(this);
}

void TVuPageList::SetPageSize(Extended Width, Extended Height, TVuMeasurement M)
{
    const TVuSize Size{ConvertValue(Width, M, vuInches), ConvertValue(Height, M, vuInches)};
    // The size is converted to inches and checked before anything is stored; with no update
    // bracket, each page raises its own change.
    CheckPageSize(Size);
    FDefaultPageSize = Size;
    FPaperSize = Custom;
    for (TVuPage* P : FPages)
        P->SetPageSize(FDefaultPageSize);
    if (OnPaperSizeChanged)
        OnPaperSizeChanged(this);
}

void TVuPageList::SetOrientation(TVuOrientation Value)
{
    BeginUpdate();
    for (TVuPage* P : FPages)
        P->SetOrientation(Value);
    FOrientation = Value;
    if (Count() > 0)
        FDefaultPageSize = GetPage(1)->PageSize();
    else
        InitPaperSize();
    EndUpdate();
    if (OnOrientationChanged)
        OnOrientationChanged(this);
}

void TVuPageList::UsePrinterPageSize()
{
    BeginUpdate();
    SetPaperSize(FPrinter->GetPaperSize());
    // Paper the printer reports as Custom is taken over by its measured dimensions.
    if (FPaperSize == Custom) {
        TVuSize S = FPrinter->GetPaperDimensions(vuInches);
        SetPageSize(S.Width, S.Height, vuInches);
    }
    SetOrientation(FPrinter->Orientation());
    EndUpdate();
}

void TVuPageList::PrintRange(Integer From, Integer To)
{
    std::vector<Integer> Pages;
    // Ranges may run downward; in a 4-page document, 5 to 3 prints pages 4 and 3, and From equal
    // to To prints that single page.
    Integer Step = From < To ? 1 : -1;
    for (Integer N = From;; N += Step) {
        // Page numbers come from users; those the document does not have are left out.
        if (N >= 1 && N <= Count())
            Pages.push_back(N);
        if (N == To)
            break;
    }
    PrintPages(Pages);
}

void TVuPageList::PrintPages(const std::vector<Integer>& Pages)
{
    std::vector<Integer> Valid;
    for (Integer N : Pages)
        if (N >= 1 && N <= Count())
            Valid.push_back(N);
    if (Valid.empty())
        return;
    // The printer is set for the first page before BeginDoc and, further down, for each next page
    // before NewPage.
    FPrinter->SetOrientation(GetPage(Valid.front())->Orientation());
    FPrinter->SetPageExtent(GetPage(Valid.front())->PageSize());
    // The printer places the next job's pages by their paper again.
    TScopeExit PaperExtent([this] { FPrinter->SetPageExtent(TVuSize{}); });
    FPrinter->PagesPerSheet = PagesPerSheet;
    FPrinter->SetVuPaperSize(FPaperSize);
    FPrinter->BeginDoc();
    // If the job did not start, or was aborted, this returns without EndDoc.
    if (FPrinter->Aborted() || !FPrinter->Printing())
        return;
    Integer Total = static_cast<Integer>(Valid.size());
    for (Integer I = 0; I < Total; ++I) {
        TVuPage* Page = GetPage(Valid[static_cast<size_t>(I)]);
        Integer PpiX = FPrinter->Metrics()->GetPpiX();
        Integer PpiY = FPrinter->Metrics()->GetPpiY();
        TVuSize S = Page->PageSize();
        // With ClipMargins the drawing is clipped to the user margins, and otherwise to the whole
        // page.
        TRect Clip = FMargins->ClipMargins() ? TRect{Px(FMargins->Left()->GetAsInches(), PpiX),
                                                     Px(FMargins->Top()->GetAsInches(), PpiY),
                                                     Px(S.Width - FMargins->Right()->GetAsInches(), PpiX),
                                                     Px(S.Height - FMargins->Bottom()->GetAsInches(), PpiY)}
                                             : TRect{0, 0, Px(S.Width, PpiX), Px(S.Height, PpiY)};
        ClipToRect(FPrinter->GetCanvas(), Clip);
        Page->DrawToCanvas(FPrinter->GetCanvas(), PpiX, PpiY, false);
        if (I + 1 < Total) {
            FPrinter->SetOrientation(GetPage(Valid[static_cast<size_t>(I + 1)])->Orientation());
            FPrinter->SetPageExtent(GetPage(Valid[static_cast<size_t>(I + 1)])->PageSize());
            FPrinter->NewPage();
        }
        DoPrintProgress(I + 1, Total);
        // After an abort this returns without EndDoc.
        if (FPrinter->Aborted())
            return;
    }
    FPrinter->EndDoc();
}

TMetafile* TVuPageList::PrintPageToMetafile(Integer PageNum)
{
    TVuPage* Page = GetPage(PageNum);
    Integer PpiX = FPrinter->Metrics()->GetPpiX();
    Integer PpiY = FPrinter->Metrics()->GetPpiY();
    Integer W = Px(Page->PageSize().Width, PpiX);
    Integer H = Px(Page->PageSize().Height, PpiY);
    // The caller owns the returned metafile.
    TMetafile* Mf = New<TMetafile>();
    FrameMetafile(Mf, FPrinter->GetHandle(), W, H);
    {
        // The metafile canvas ends, closing the recording, before the size is set and the metafile
        // returned.
        std::unique_ptr<TMetafileCanvas> C(new TMetafileCanvas(Mf, FPrinter->GetHandle()));
        ClipToRect(C.get(), TRect{0, 0, W, H});
        Page->DrawToCanvas(C.get(), PpiX, PpiY, false);
    }
    // Without a printer the reference (the screen) has another resolution than the page's.
    Mf->SetWidth(W);
    Mf->SetHeight(H);
    return Mf;
}

void TVuPageList::NeedRichEdit(TObject* Sender, TCustomMemo*& RichEdit)
{
    if (OnNeedRichEdit)
        OnNeedRichEdit(this, RichEdit);
}

void TVuPageList::DoPrintProgress(Integer Printed, Integer Total)
{
    if (OnPrintProgress)
        OnPrintProgress(this, Printed, Total);
}

void TVuPageList::HeaderFooterChanged()
{
    // While an update is open these notifications are dropped, and EndUpdate raises only the count
    // and content events again, not the header, footer or margin events.
    if (!Updating() && OnHeaderFooterChanged)
        OnHeaderFooterChanged(this);
}

void TVuPageList::PageChanged()
{
    if (!Updating() && OnPageContentChanged)
        OnPageContentChanged(this);
}

void TVuPageList::PageCountChanged()
{
    if (!Updating() && OnPageCountChanged)
        OnPageCountChanged(this);
}

void TVuPageList::PageMarginsChanged()
{
    if (!Updating() && OnMarginsChanged)
        OnMarginsChanged(this);
}
