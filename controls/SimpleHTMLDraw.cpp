// Measuring, drawing and link finding of a simple HTML document on one line, and the helpers they
// use: the canvas recall that scopes each node's font and flags to its subtree, the picture cache
// and the link list.

#include "controls/SimpleHTML.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Colors.h"
#include "platform/win/Gdi.h"

#include <algorithm>
#include <cmath>

namespace {

// The attribute text goes through StrToIntDef, so a value that does not parse as an integer gives
// Default.
Integer IntAttribute(const TSimpleHTMLNode* Node, const char* Name, Integer Default)
{
    return StrToIntDef(Node->GetAttributes(Name), Default);
}

// The product is divided in floating point and rounded to the nearest integer: a size of 10 at 70
// gives 7, and 7 at 70 gives 4.9, so 5.
Integer Percent(Integer Size, Integer Percent)
{
    return Integer(std::nearbyint(Size * Percent / 100.0));
}

// True when any bit of Bit is set in the canvas's text flags.
bool Flag(TCanvas* Canvas, Integer Bit)
{
    return (Canvas->TextFlags() & Bit) != 0;
}

// Moves the running edge of Rect past a node Width wide.
void Advance(TCanvas* Canvas, TRect& Rect, Integer Width)
{
    // Either way the rectangle shrinks from the side already used: for Rect 0..100 and Width 30,
    // left-to-right gives Left 30, right-to-left gives Right 70.
    if (Flag(Canvas, htmlRightToLeft))
        Rect.Right -= Width;
    else
        Rect.Left += Width;
}

// The top of something Height high placed in Rect as the layout flags say.
Integer PlacedTop(TCanvas* Canvas, const TRect& Rect, Integer Height, Integer Space)
{
    // Raised is tested first, so it wins when both flags are set. The centred case ignores Space:
    // for Rect.Top 0, Rect.Bottom 20 and Height 10 the top is 5.
    if (Flag(Canvas, htmlRaised))
        return Rect.Top + Space;
    if (Flag(Canvas, htmlLowered))
        return Rect.Bottom - Height - Space;
    return (Rect.Top + Rect.Bottom - Height) / 2;
}

// Picture is whatever the document's GetImage returned; the box does not free it. HSpace and
// VSpace are margins added on each side.
struct TImageBox {
    TPicture* Picture = nullptr;
    Integer Width = 0, Height = 0, HSpace = 0, VSpace = 0;
};

// An IMG element's picture and size; a source that yields no picture measures nothing.
TImageBox ImageBox(TSimpleHTMLNode* Node)
{
    TImageBox Box;
    TSimpleHTML* Document = Node->GetDocument();
    // A node with no document gets no picture, so the image measures and draws as nothing.
    Box.Picture = Document ? Document->GetImage(UTF8Decode(Node->GetAttributes("SRC"))) : nullptr;
    if (!Box.Picture)
        return Box;
    // A WIDTH or HEIGHT attribute overrides the picture's own size; one that does not parse
    // becomes 0.
    Box.Width = Node->HasAttribute("WIDTH") ? IntAttribute(Node, "WIDTH", 0) : Box.Picture->Width();
    Box.Height = Node->HasAttribute("HEIGHT") ? IntAttribute(Node, "HEIGHT", 0) : Box.Picture->Height();
    Box.HSpace = IntAttribute(Node, "HSPACE", 0);
    Box.VSpace = IntAttribute(Node, "VSPACE", 0);
    return Box;
}

} // namespace

// ---- TCanvasRecall ------------------------------------------------------------------------------

TCanvasRecall::TCanvasRecall(TCanvas* Canvas)
    : FCanvas(Canvas), FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>())
{
    // The snapshot taken here is put back by the destructor, so whatever Prepare changes on the
    // canvas lasts only while the node and its children run.
    Store();
}

TCanvasRecall::~TCanvasRecall()
{
    Retrieve();
}

void TCanvasRecall::Store()
{
    // With no canvas, Store and Retrieve do nothing.
    if (!FCanvas)
        return;
    // Assign copies into the recall's own objects, so later changes to the canvas font, pen or
    // brush leave the snapshot as it was.
    FFont->Assign(FCanvas->Font());
    FPen->Assign(FCanvas->Pen());
    FBrush->Assign(FCanvas->Brush());
    FCopyMode = FCanvas->CopyMode();
    FTextFlags = FCanvas->TextFlags();
}

void TCanvasRecall::Retrieve()
{
    if (!FCanvas)
        return;
    FCanvas->SetFont(FFont.get());
    FCanvas->SetPen(FPen.get());
    FCanvas->SetBrush(FBrush.get());
    FCanvas->SetCopyMode(FCopyMode);
    FCanvas->SetTextFlags(FTextFlags);
}

// The old canvas gets its state back before the switch, and the new one is snapshotted so the
// destructor restores it instead.
void TCanvasRecall::SetReference(TCanvas* Canvas)
{
    Retrieve();
    FCanvas = Canvas;
    Store();
}

// ---- TImageCache --------------------------------------------------------------------------------

TImageCache::~TImageCache()
{
    Clear();
}

// Rotates the hash left by 2 bits and XORs in each character: for "AB", 0 becomes 0x41, then 0x104
// XOR 0x42 = 0x146.
Cardinal TImageCache::HashOf(const WideString& Name) const
{
    Cardinal Hash = 0;
    for (WideChar C : Name)
        Hash = ((Hash << 2) | (Hash >> 30)) ^ C;
    return Hash;
}

// Pictures are freed only when the cache was set as their owner.
void TImageCache::Drop(TPicture* Picture)
{
    if (FOwning && Picture)
        Picture->Free();
}

// Returns the slot (a bucket head or an item's Next) that holds the matching item, or the empty
// slot ending the chain. Callers can then unlink by reassigning the slot. Names match exactly,
// case included.
std::unique_ptr<TImageCacheItem>* TImageCache::Find(const WideString& Name)
{
    std::unique_ptr<TImageCacheItem>* Link = &FBuckets[HashOf(Name) % BucketCount];
    while (*Link && (*Link)->Name != Name)
        Link = &(*Link)->Next;
    return Link;
}

// The new item goes in front of its bucket without a check for the name. A repeated name hides the
// earlier entry from ImageOf, Modify and Delete, which find the newest first; deleting it uncovers
// the older one.
void TImageCache::Add(const WideString& Name, TPicture* Picture)
{
    std::unique_ptr<TImageCacheItem>& Head = FBuckets[HashOf(Name) % BucketCount];
    auto Item = std::make_unique<TImageCacheItem>();
    Item->Picture = Picture;
    Item->Name = Name;
    Item->Next = std::move(Head);
    Head = std::move(Item);
}

TPicture* TImageCache::ImageOf(const WideString& Name)
{
    const std::unique_ptr<TImageCacheItem>* Link = Find(Name);
    return *Link ? (*Link)->Picture : nullptr;
}

// An absent name returns false and adds nothing. Setting the same picture again does not free it.
bool TImageCache::Modify(const WideString& Name, TPicture* Picture)
{
    std::unique_ptr<TImageCacheItem>* Link = Find(Name);
    if (!*Link)
        return false;
    if ((*Link)->Picture != Picture)
        Drop((*Link)->Picture);
    (*Link)->Picture = Picture;
    return true;
}

bool TImageCache::Delete(const WideString& Name)
{
    std::unique_ptr<TImageCacheItem>* Link = Find(Name);
    if (!*Link)
        return false;
    // The item is moved out before its Next is spliced into the slot, so the chain stays whole and
    // the item is destroyed alone at the end of scope.
    std::unique_ptr<TImageCacheItem> Item = std::move(*Link);
    *Link = std::move(Item->Next);
    Drop(Item->Picture);
    return true;
}

void TImageCache::Clear()
{
    // Items are unlinked one at a time from each head rather than by destroying the head, which
    // would destroy the chain through nested destructor calls.
    for (std::unique_ptr<TImageCacheItem>& Head : FBuckets)
        while (Head) {
            std::unique_ptr<TImageCacheItem> Item = std::move(Head);
            Head = std::move(Item->Next);
            Drop(Item->Picture);
        }
}

// Visits buckets in order and each chain newest first. The callback stops the walk by clearing
// Continue, which makes the result false; a null callback visits nothing and returns true.
bool TImageCache::ForEach(const TImageCacheCallback& Callback, void* UserData)
{
    bool Continue = true;
    if (!Callback)
        return Continue;
    for (std::unique_ptr<TImageCacheItem>& Head : FBuckets)
        for (TImageCacheItem* Item = Head.get(); Item; Item = Item->Next.get()) {
            Callback(this, Item->Name, Item->Picture, UserData, Continue);
            if (!Continue)
                return false;
        }
    return Continue;
}

// ---- TSimpleLinks -------------------------------------------------------------------------------

TSimpleLinks::~TSimpleLinks()
{
    Clear();
}

const TSimpleLinks::TLink& TSimpleLinks::At(Integer Index) const
{
    // Out-of-range indexes, negative ones included, go to TList::Error.
    if (Index < 0 || Index >= GetCount())
        TList::Error("List index out of bounds (%d)", Index);
    return FLinks[std::size_t(Index)];
}

WideString TSimpleLinks::GetLinks(Integer Index) const
{
    // Targets are stored as UTF-8 and decoded on the way out.
    return UTF8Decode(At(Index).Target);
}

HRGN TSimpleLinks::GetRegions(Integer Index) const
{
    return At(Index).Region;
}

TRect TSimpleLinks::GetBounds(Integer Index) const
{
    // Box starts zeroed, so the result is an empty rectangle if GetRgnBox fills nothing.
    RECT Box{};
    GetRgnBox(At(Index).Region, &Box);
    return Box;
}

void TSimpleLinks::Add(const WideString& Target, const TRect& Rect)
{
    // The region made here belongs to the list and is deleted by Clear.
    Add(Target, CreateRectRgn(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom));
}

void TSimpleLinks::Add(const WideString& Target, HRGN Region)
{
    // The list takes the region handle as its own; Clear deletes it.
    FLinks.push_back(TLink{UTF8Encode(Target), Region});
}

Integer TSimpleLinks::IndexOfLinkAt(Integer X, Integer Y) const
{
    // Links are tried in the order they were added, so where regions overlap the earliest wins; -1
    // means no region holds the point.
    for (std::size_t I = 0; I < FLinks.size(); ++I)
        if (PtInRegion(FLinks[I].Region, X, Y))
            return Integer(I);
    return -1;
}

void TSimpleLinks::Clear()
{
    for (const TLink& Link : FLinks)
        DeleteObject(Link.Region);
    FLinks.clear();
}

// ---- Nodes on a canvas --------------------------------------------------------------------------

void TSimpleHTMLNode::Prepare(TCanvas* Canvas)
{
    // RTL sets the flag and LTR clears it; any other value keeps the direction inherited from the
    // parent.
    if (HasAttribute("DIR")) {
        const AnsiString Dir = GetAttributes("DIR");
        if (SameText(Dir, "RTL"))
            Canvas->SetTextFlags(Canvas->TextFlags() | htmlRightToLeft);
        else if (SameText(Dir, "LTR"))
            Canvas->SetTextFlags(Canvas->TextFlags() & ~htmlRightToLeft);
    }
    TFont* Font = Canvas->Font();
    const WideString& Tag = FTagName;
    if (Tag == u"FONT") {
        if (HasAttribute("FACE"))
            Font->SetName(GetAttributes("FACE"));
        if (HasAttribute("SIZE")) {
            const AnsiString Size = GetAttributes("SIZE");
            // A leading sign makes the size relative: at 10, "+2" gives 12 and "-1" gives 9. An
            // unsigned value that does not parse keeps the current size.
            if (Size[0] == '+' || Size[0] == '-')
                Font->SetSize(Font->Size() + StrToIntDef(Size, 0));
            else
                Font->SetSize(StrToIntDef(Size, Font->Size()));
        }
        // DecodeWebColor is given the current colour as its fallback, so a colour it cannot read
        // changes nothing.
        if (HasAttribute("COLOR"))
            Font->SetColor(DecodeWebColor(UTF8Decode(GetAttributes("COLOR")), Font->Color()));
        // The brush colour set here is what Draw's solid brush fills behind text.
        if (HasAttribute("BGCOLOR"))
            Canvas->Brush()->SetColor(
                DecodeWebColor(UTF8Decode(GetAttributes("BGCOLOR")), Canvas->Brush()->Color()));
    } else if (Tag == u"B" || Tag == u"STRONG") {
        Font->SetStyle(Font->Style() + TFontStyles{fsBold});
    } else if (Tag == u"I") {
        Font->SetStyle(Font->Style() + TFontStyles{fsItalic});
    } else if (Tag == u"U") {
        Font->SetStyle(Font->Style() + TFontStyles{fsUnderline});
    } else if (Tag == u"S" || Tag == u"STRIKE") {
        Font->SetStyle(Font->Style() + TFontStyles{fsStrikeOut});
    } else if (Tag == u"SUP") {
        // Nested SUP or SUB shrinks again: 10 becomes 7, then 5.
        Font->SetSize(Percent(Font->Size(), 70));
        Canvas->SetTextFlags(Canvas->TextFlags() | htmlRaised);
    } else if (Tag == u"SUB") {
        Font->SetSize(Percent(Font->Size(), 70));
        Canvas->SetTextFlags(Canvas->TextFlags() | htmlLowered);
    } else if (Tag == u"SMALL") {
        Font->SetSize(Percent(Font->Size(), 75));
    } else if (Tag == u"BIG") {
        Font->SetSize(Percent(Font->Size(), 125));
    }
}

// Children's widths add up and the height is the tallest child's; an IMG adds its margins on both
// sides, and a non-IMG leaf without text measures 0 × 0.
void TSimpleHTMLNode::Extend(TCanvas* Canvas, TSize& Size)
{
    const TCanvasRecall Recall(Canvas);
    Prepare(Canvas);
    Size = TSize{0, 0};
    if (HasChildren()) {
        for (const auto& Child : *FChildren) {
            TSize ChildSize;
            Child->Extend(Canvas, ChildSize);
            Size.cx += ChildSize.cx;
            Size.cy = std::max(Size.cy, ChildSize.cy);
        }
    } else if (FTagName == u"IMG") {
        const TImageBox Box = ImageBox(this);
        if (Box.Picture)
            Size = TSize{Box.Width + 2 * Box.HSpace, Box.Height + 2 * Box.VSpace};
    } else if (!FText.empty()) {
        Size = Canvas->TextExtent(UTF8Encode(FText));
    }
}

void TSimpleHTMLNode::Draw(TCanvas* Canvas, const TRect& Rect)
{
    const TCanvasRecall Recall(Canvas);
    Prepare(Canvas);
    if (HasChildren()) {
        TRect Running = Rect;
        for (const auto& Child : *FChildren) {
            // Each child is measured after it is drawn, under this node's prepared canvas, and the
            // running rectangle moves past it, so siblings follow one another in the text
            // direction.
            Child->Draw(Canvas, Running);
            TSize Size;
            Child->Extend(Canvas, Size);
            Advance(Canvas, Running, Size.cx);
        }
    } else if (FTagName == u"IMG") {
        const TImageBox Box = ImageBox(this);
        // A picture with no graphic or an empty one draws nothing; the parent still advances by
        // the size Extend gives.
        if (!Box.Picture || !Box.Picture->Graphic() || Box.Picture->Graphic()->Empty())
            return;
        // Right-to-left places the image against the right edge, inset by HSpace.
        const Integer Left =
            Flag(Canvas, htmlRightToLeft) ? Rect.Right - Box.Width - Box.HSpace : Rect.Left + Box.HSpace;
        const Integer Top = PlacedTop(Canvas, Rect, Box.Height, Box.VSpace);
        Canvas->StretchDraw(Bounds(Left, Top, Box.Width, Box.Height), Box.Picture->Graphic());
    } else if (!FText.empty()) {
        // DrawText honours DT_VCENTER and DT_BOTTOM only with DT_SINGLELINE; DT_NOPREFIX keeps '&'
        // as a plain character.
        UINT Format = DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP;
        Format |= Flag(Canvas, htmlRaised) ? DT_TOP : Flag(Canvas, htmlLowered) ? DT_BOTTOM : DT_VCENTER;
        if (Flag(Canvas, htmlRightToLeft))
            Format |= DT_RIGHT | DT_RTLREADING;
        // A solid brush fills behind the text, so a BGCOLOR shows.
        Canvas->RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
        // DrawTextW takes a writable RECT, so the rectangle is copied.
        RECT R = Rect;
        DrawTextW(Canvas->Handle(), FText.data(), int(FText.size()), &R, Format);
    }
}

Integer TSimpleHTMLNode::GetLinks(TCanvas* Canvas, TRect& Rect, TSimpleLinks* Links)
{
    const TCanvasRecall Recall(Canvas);
    Prepare(Canvas);
    // An anchor with HREF is measured whole and recorded as one rectangle; its children are not
    // searched, so any anchor nested inside adds no link.
    if (FTagName == u"A" && HasAttribute("HREF")) {
        TSize Size;
        Extend(Canvas, Size);
        const bool RightToLeft = Flag(Canvas, htmlRightToLeft);
        const Integer Left = RightToLeft ? Rect.Right - Size.cx : Rect.Left;
        // The same placement as PlacedTop with no spacing: for Rect.Top 0, Rect.Bottom 20 and
        // Size.cy 12 the link's top is 4.
        Integer Top;
        if (Flag(Canvas, htmlRaised))
            Top = Rect.Top;
        else if (Flag(Canvas, htmlLowered))
            Top = Rect.Bottom - Size.cy;
        else
            Top = Rect.Top + (Rect.Bottom - Rect.Top - Size.cy) / 2;
        Links->Add(UTF8Decode(GetAttributes("HREF")), Bounds(Left, Top, Size.cx, Size.cy));
        // Rect is the caller's running rectangle, so the siblings after this node start past it.
        Advance(Canvas, Rect, Size.cx);
        return 1;
    }
    if (HasChildren()) {
        Integer Count = 0;
        for (const auto& Child : *FChildren)
            Count += Child->GetLinks(Canvas, Rect, Links);
        return Count;
    }
    TSize Size;
    // A non-anchor leaf adds no link but still moves the running rectangle past its width.
    Extend(Canvas, Size);
    Advance(Canvas, Rect, Size.cx);
    return 0;
}

// ---- Document -----------------------------------------------------------------------------------

TSimpleHTML::~TSimpleHTML() = default;

TPicture* TSimpleHTML::GetImage(const WideString& URI)
{
    // When OnAdvanceGetImage is set it answers alone; the cache is not used.
    if (OnAdvanceGetImage)
        return OnAdvanceGetImage(this, URI);
    if (!FImageCache) {
        FImageCache = std::make_unique<TImageCache>();
        // The pictures made here are the document's own.
        FImageCache->SetOwning(true);
    }
    // Keys are lower-cased, so sources differing only in case share one picture; loading still
    // uses the URI as given.
    const WideString Key = WideLowerCase(URI);
    if (TPicture* Cached = FImageCache->ImageOf(Key))
        return Cached;
    TPicture* Picture = New<TPicture>();
    // The picture is cached before it is loaded, so a source that fails to load stays cached as an
    // empty picture and is not tried again.
    FImageCache->Add(Key, Picture);
    if (OnGetImage) {
        OnGetImage(this, URI, Picture);
    } else {
        // A source written on the original platform may break its folders with '\'.
        const AnsiString FileName = StoredFileName(UTF8Encode(URI));
        if (!FileName.empty() && FileExists(FileName)) {
            try {
                Picture->LoadFromFile(FileName);
            } catch (const Exception&) {
                // A picture that cannot be read shows as nothing.
            }
        }
    }
    // The picture is returned even when nothing was loaded into it.
    return Picture;
}

Integer TSimpleHTML::CollectLinks(TCanvas* Canvas, const TRect& Rect, TSimpleLinks* Links)
{
    // GetLinks moves the rectangle it is given, so a copy keeps the caller's unchanged.
    TRect Running = Rect;
    return GetLinks(Canvas, Running, Links);
}

void DrawHTML(TCanvas* Canvas, const TRect& Rect, const WideString& Text)
{
    HDC Dc = Canvas->Handle();
    const TOwnedRegion Saved(CreateRectRgn(0, 0, 0, 0));
    // GetClipRgn returns 1 only when the device context has a clip region, which it copies into
    // Saved.
    const bool HadClip = GetClipRgn(Dc, Saved.get()) == 1;
    IntersectClipRect(Dc, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
    // Declared after Saved, so at scope exit it runs first and selects the saved region back, or
    // removes clipping when there was none, before Saved is destroyed.
    const TScopeExit ClipBack([&] { SelectClipRgn(Dc, HadClip ? Saved.get() : nullptr); });
    TSimpleHTML Document(Text);
    Document.Draw(Canvas, Rect);
}
