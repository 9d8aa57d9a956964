/*
 * A scrolling marquee control showing a collection of items (plain text, simple HTML or
 * owner-drawn), each rendered on demand into its own bitmap and copied to the window. A one-shot
 * multimedia timer calls TimerProc on the timer's thread, which only posts CM_STEP. WndProc then
 * runs StepIt on the window's thread. StepIt moves the head and tail distances, scrolls the
 * window's pixels and draws the strip that comes in, then starts the next timer. The on-screen
 * window is the ring of items from FHead (leaving) to FTail (entering), FOnScreen of them. This
 * shared state is read and changed only under the marquee's Lock and Unlock, which MarqueeLock and
 * the collection's update brackets hold.
 */
#include "controls/RealTimeMarquee.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Gdi.h"
#include "platform/win/ShellExecute.h"

#include <algorithm>
#include <cwctype>

namespace {

// Holds a marquee's lock for a scope.
class MarqueeLock {
public:
    // Takes the marquee's lock on construction and releases it on destruction, so every return
    // path unlocks.
    explicit MarqueeLock(TRealTimeMarquee* Marquee) : M(Marquee) { M->Lock(); }
    ~MarqueeLock() { M->Unlock(); }
    MarqueeLock(const MarqueeLock&) = delete;
    MarqueeLock& operator=(const MarqueeLock&) = delete;

private:
    TRealTimeMarquee* M;
};

// Only characters below 128 are lowered, so image cache keys ignore ASCII case alone: "Logo.PNG"
// and "logo.png" share one entry.
WideString Lower(const WideString& S)
{
    WideString L = S;
    for (char16_t& C : L)
        if (C < 128)
            C = static_cast<char16_t>(std::towlower(C));
    return L;
}

} // namespace

// ---- TCompatibleCanvas -------------------------------------------------------------------------

TCompatibleCanvas::TCompatibleCanvas() : FDC(CreateCompatibleDC(nullptr))
{
    // A memory DC compatible with the screen gives a canvas for measuring text and reading font
    // metrics without a window.
    SetHandle(FDC);
}

TCompatibleCanvas::~TCompatibleCanvas()
{
    // The handle is taken off the canvas before DeleteDC, so the canvas is never left holding a
    // deleted DC.
    SetHandle(nullptr);
    DeleteDC(FDC);
}

// ---- TMarqueeItem --------------------------------------------------------------------------------

TMarqueeItem::TMarqueeItem(TCollection* Collection)
    : TCollectionItem(Collection), FBitmap(std::make_unique<TBitmap>())
{
}

TMarqueeItem::~TMarqueeItem() = default;

TRealTimeMarquee* TMarqueeItem::GetMarquee() const
{
    auto* Items = static_cast<TMarqueeCollection*>(Collection());
    // Returns null for an item that belongs to no collection.
    return Items ? Items->GetMarquee() : nullptr;
}

void TMarqueeItem::SetText(const WideString& Value)
{
    // Unchanged values return at once. A change drops a prepared bitmap so the next size query or
    // Draw rebuilds it. Changed(false) goes through TMarqueeCollection::Update to the marquee's
    // ItemChanged.
    if (Value == FText)
        return;
    TRealTimeMarquee* M = GetMarquee();
    M->Lock();
    FText = Value;
    if (FPrepared)
        Reset();
    Changed(false);
    M->Unlock();
}

void TMarqueeItem::SetStyle(TMarqueeStyle Value)
{
    if (Value == FStyle)
        return;
    TRealTimeMarquee* M = GetMarquee();
    M->Lock();
    FStyle = Value;
    if (FPrepared)
        Reset();
    Changed(false);
    M->Unlock();
}

void TMarqueeItem::SetAlignment(TMarqueeAlignment Value)
{
    if (Value == FAlignment)
        return;
    TRealTimeMarquee* M = GetMarquee();
    M->Lock();
    FAlignment = Value;
    // Only a vertical marquee aligns lines inside the bitmap; across the scroll the alignment
    // is applied when the bitmap is copied.
    if (FPrepared && M->Orientation() == moVertical)
        Reset();
    Changed(false);
    M->Unlock();
}

void TMarqueeItem::Assign(TPersistent* Source)
{
    // Only the text and style are taken from another item, both under one hold of the lock.
    if (auto* Other = dynamic_cast<TMarqueeItem*>(Source)) {
        TRealTimeMarquee* M = GetMarquee();
        M->Lock();
        SetText(Other->Text());
        SetStyle(Other->Style());
        M->Unlock();
        return;
    }
    TCollectionItem::Assign(Source);
}

AnsiString TMarqueeItem::GetDisplayName() const
{
    // The UTF-8 text is used as the display name; an empty text falls back to the inherited name.
    AnsiString Name = UTF8Encode(FText);
    return Name.empty() ? TCollectionItem::GetDisplayName() : Name;
}

Integer TMarqueeItem::GetWidth()
{
    // The size is known only after the bitmap is built, so asking for it prepares the item.
    if (!FPrepared)
        Prepare();
    return FWidth;
}

Integer TMarqueeItem::GetHeight()
{
    if (!FPrepared)
        Prepare();
    return FHeight;
}

Integer TMarqueeItem::GetSize()
{
    // The item's length along the scroll direction: its height when vertical, its width otherwise.
    return GetMarquee()->Orientation() == moVertical ? GetHeight() : GetWidth();
}

bool TMarqueeItem::GetShowing() const
{
    TRealTimeMarquee* M = GetMarquee();
    // More items on screen than there are items means some item shows twice, so every item counts
    // as showing.
    Integer Count = M->OnScreenCount();
    if (Count == 0)
        return false;
    if (Count > Collection()->Count())
        return true;
    Integer H = M->HeadIndex(), T = M->TailIndex(), I = Index();
    // Head to tail may wrap around the end of the ring. Example with 6 items, head 4 and tail 1:
    // items 4, 5, 0 and 1 show, and item 2 does not.
    return H <= T ? (H <= I && I <= T) : (I >= H || I <= T);
}

void TMarqueeItem::Reset()
{
    TRealTimeMarquee* M = GetMarquee();
    M->Lock();
    if (FPrepared) {
        // A reset item reports size 0 and no links until it is prepared again.
        FPrepared = false;
        if (FLinks)
            FLinks->Clear();
        FBitmap->SetSize(0, 0);
        FWidth = FHeight = 0;
    }
    M->Unlock();
}

void TMarqueeItem::Prepare()
{
    if (FLinks)
        FLinks->Clear();
    switch (FStyle) {
    case msText:
        PrepareText();
        break;
    case msHTML:
        PrepareHTML();
        break;
    case msOwnerDraw:
        PrepareOwnerDraw();
        break;
    }
    FPrepared = true;
}

void TMarqueeItem::PrepareText()
{
    TRealTimeMarquee* M = GetMarquee();
    const bool Vertical = M->Orientation() == moVertical;
    // A vertical marquee wraps words at the client width, aligned as the item asks. A horizontal
    // one keeps a single centred line.
    UINT Flags = DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS;
    if (Vertical)
        Flags |= (FAlignment == maCenter      ? DT_CENTER
                  : FAlignment == maLeftOrTop ? DT_LEFT
                                              : DT_RIGHT) |
                 DT_WORDBREAK;
    else
        Flags |= DT_CENTER | DT_SINGLELINE;
    Flags = M->DrawTextBiDiModeFlags(Flags);

    TCompatibleCanvas Measure;
    Measure.Font()->Assign(M->Font());
    TEXTMETRICA Metrics{};
    GetTextMetrics(Measure.Handle(), &Metrics);
    const Integer Ave = Metrics.tmAveCharWidth;
    // For a horizontal marquee the measuring width is the largest Integer, so the line is never
    // broken.
    TRect R{0, 0, Vertical ? M->ClientWidth() - Ave : 0x7FFFFFFF, 0};
    DrawTextW(Measure.Handle(), FText.c_str(), static_cast<int>(FText.size()), &R, Flags | DT_CALCRECT);
    // One average character width is added, half on each side. Example: Ave 8 and a 100-pixel text
    // give a width of 108, with the text drawn from 4 to 104.
    FWidth = R.Width() + Ave;
    FHeight = R.Height();

    FBitmap->SetSize(FWidth, FHeight);
    TCanvas* C = FBitmap->Canvas();
    C->Brush()->SetColor(M->Color());
    C->FillRect(TRect{0, 0, FWidth, FHeight});
    C->Font()->Assign(M->Font());
    C->Brush()->SetStyle(bsClear);
    TRect Text{Ave / 2, 0, FWidth - Ave / 2, FHeight};
    DrawTextW(C->Handle(), FText.c_str(), static_cast<int>(FText.size()), &Text, Flags);
}

TPicture* TMarqueeItem::HtmlImage(TObject*, const WideString& URI)
{
    return GetMarquee()->DoGetImage(URI);
}

void TMarqueeItem::PrepareHTML()
{
    TRealTimeMarquee* M = GetMarquee();
    TSimpleHTML Doc(FText);
    // Images named in the HTML are fetched through the marquee's cache.
    Doc.OnAdvanceGetImage = [this](TObject* Sender, const WideString& URI) { return HtmlImage(Sender, URI); };
    TCompatibleCanvas Measure;
    Measure.Font()->Assign(M->Font());
    TSize Size{0, 0};
    Doc.Extend(&Measure, Size);
    TEXTMETRICA Metrics{};
    GetTextMetrics(Measure.Handle(), &Metrics);
    const Integer Ave = Metrics.tmAveCharWidth;
    FWidth = Size.cx + Ave;
    FHeight = Size.cy;

    FBitmap->SetSize(FWidth, FHeight);
    TCanvas* C = FBitmap->Canvas();
    C->Brush()->SetColor(M->Color());
    C->FillRect(TRect{0, 0, FWidth, FHeight});
    C->Font()->Assign(M->Font());
    // The right-to-left layout mirrors drawing and link collection in the bitmap. It is reset
    // afterwards so that copying the bitmap out is not mirrored.
    SetLayout(C->Handle(), M->UseRightToLeftReading() ? LAYOUT_RTL : 0);
    TRect R{Ave / 2, 0, FWidth - Ave / 2, FHeight};
    Doc.Draw(C, R);
    if (!FLinks)
        FLinks = std::make_unique<TSimpleLinks>();
    // Links are collected in bitmap coordinates, which is why LinkAt takes coordinates relative to
    // the item.
    Doc.CollectLinks(C, R, FLinks.get());
    SetLayout(C->Handle(), 0);
}

void TMarqueeItem::PrepareOwnerDraw()
{
    TRealTimeMarquee* M = GetMarquee();
    // The handler gets an empty bitmap with the marquee's brush colour and font, and sets its size
    // itself. Without a handler the item stays 0 by 0 and Draw copies nothing.
    FBitmap->SetSize(0, 0);
    FBitmap->Canvas()->Brush()->SetColor(M->Color());
    FBitmap->Canvas()->Font()->Assign(M->Font());
    M->DoDrawItem(this, FBitmap.get());
    FWidth = FBitmap->Width();
    FHeight = FBitmap->Height();
}

void TMarqueeItem::Draw(HDC DC, Integer X, Integer Y)
{
    if (!FPrepared)
        Prepare();
    TRect R{X, Y, X + FWidth, Y + FHeight};
    // Nothing is copied for an empty bitmap or one that lies wholly outside the DC's clipping
    // region.
    if (FWidth > 0 && FHeight > 0 && RectVisible(DC, &R))
        BitBlt(DC, X, Y, FWidth, FHeight, FBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
}

bool TMarqueeItem::LinkAt(Integer X, Integer Y, WideString& Link)
{
    Link.clear();
    // Only a prepared HTML item with collected links can report one.
    if (!FPrepared || FStyle != msHTML || !FLinks || FLinks->GetCount() == 0)
        return false;
    Integer I = FLinks->IndexOfLinkAt(X, Y);
    if (I < 0)
        return false;
    Link = FLinks->GetLinks(I);
    return true;
}

// ---- TMarqueeCollection --------------------------------------------------------------------------

TMarqueeCollection::TMarqueeCollection(TRealTimeMarquee* AOwner)
    : TOwnedCollection(AOwner, ItemClassOf<TMarqueeItem>()), FMarquee(AOwner)
{
}

void TMarqueeCollection::Update(TCollectionItem* Item)
{
    // A null Item stands for a change to the whole collection, which ItemChanged handles on its
    // own branch.
    FMarquee->ItemChanged(static_cast<TMarqueeItem*>(Item));
}

void TMarqueeCollection::BeginUpdate()
{
    // The update count is recorded before it rises. Example: our BeginUpdate at 0 records 0; Clear
    // inside it moves the count 1 to 2 to 1 and unlocks nothing; the matching EndUpdate returns to
    // 0, matches the record and unlocks.
    FMarquee->Lock();
    FLockedAt.push_back(UpdateCount());
    TOwnedCollection::BeginUpdate();
}

// The collection's own brackets (Clear, Assign) call the inherited BeginUpdate, which takes no
// lock, and this EndUpdate: the lock is left only by the EndUpdate that matches a BeginUpdate
// of ours.
void TMarqueeCollection::EndUpdate()
{
    TOwnedCollection::EndUpdate();
    if (!FLockedAt.empty() && UpdateCount() == FLockedAt.back()) {
        FLockedAt.pop_back();
        FMarquee->Unlock();
    }
}

TMarqueeItem* TMarqueeCollection::Add()
{
    // Adding, inserting and deleting run under the lock, so a step never walks a collection while
    // it changes.
    MarqueeLock L(FMarquee);
    return static_cast<TMarqueeItem*>(TOwnedCollection::Add());
}

TMarqueeItem* TMarqueeCollection::Insert(Integer Index)
{
    MarqueeLock L(FMarquee);
    return static_cast<TMarqueeItem*>(TOwnedCollection::Insert(Index));
}

void TMarqueeCollection::Delete(Integer Index)
{
    MarqueeLock L(FMarquee);
    TOwnedCollection::Delete(Index);
}

void TMarqueeCollection::Reset()
{
    MarqueeLock L(FMarquee);
    for (Integer I = 0; I < Count(); ++I)
        GetItems(I)->Reset();
}

void TMarqueeCollection::LoadFromStrings(TStrings* Strings, TMarqueeStyle Style)
{
    // The bracket holds the lock for the whole reload; each line is decoded from UTF-8.
    const TUpdateBracket Bracket(this);
    Clear();
    for (Integer I = 0; I < Strings->Count(); ++I) {
        TMarqueeItem* Item = Add();
        Item->SetText(UTF8Decode(Strings->Strings(I)));
        Item->SetStyle(Style);
    }
}

void TMarqueeCollection::SaveToStrings(TStrings* Strings)
{
    Strings->BeginUpdate();
    Strings->Clear();
    for (Integer I = 0; I < Count(); ++I)
        Strings->Add(UTF8Encode(GetItems(I)->Text()));
    Strings->EndUpdate();
}

// ---- TRealTimeMarquee ----------------------------------------------------------------------------

TRealTimeMarquee::TRealTimeMarquee(TComponent* AOwner)
    : TCustomControl(AOwner), FItems(std::make_unique<TMarqueeCollection>(this)),
      FImageCache(std::make_unique<TImageCache>())
{
    // The device's minimum and maximum periods are read before SetInterval, which clamps to them.
    timeGetDevCaps(&FTimeCaps, sizeof FTimeCaps);
    // The marquee's pictures are its own; the cache frees them with it.
    FImageCache->SetOwning(true);
    // A 10 ms interval by default, clamped to what the device allows.
    SetInterval(10);
    SetBounds(Left(), Top(), 200, 20);
}

TRealTimeMarquee::~TRealTimeMarquee()
{
    // No tick may reach the marquee once it is gone.
    StopTimer();
    // The timer is stopped first, then the window destroyed, and only then are the cache and items
    // freed.
    if (HandleAllocated())
        DestroyHandle();
    FImageCache.reset();
    FItems.reset();
}

void TRealTimeMarquee::TimerProc(UINT TimerID, UINT, DWORD_PTR User, DWORD_PTR, DWORD_PTR)
{
    // Runs on the multimedia timer's thread. It changes state only under the lock and leaves the
    // step to the window's thread.
    auto* M = reinterpret_cast<TRealTimeMarquee*>(User);
    MarqueeLock L(M);
    // A tick that was stopped meanwhile does nothing.
    if (M->FTimerID != TimerID)
        return;
    // The timer is one-shot, so its ID is cleared once it has fired. At most one CM_STEP is
    // pending at a time, because FStepRequested stays set until WndProc takes it.
    M->FTimerID = 0;
    if (!M->FStepRequested) {
        M->FStepRequested = true;
        PostMessage(M->FStepTarget, CM_STEP, 0, 0);
    }
}

void TRealTimeMarquee::StartTimer()
{
    MarqueeLock L(this);
    // No new timer starts while one is pending or a posted step has not run. StepIt restarts the
    // timer after each step, so each interval is counted from the end of the previous step.
    if (FTimerID != 0 || FStepRequested || !HandleAllocated() || ComponentState().Contains(csLoading))
        return;
    // The handle is captured here so that the timer thread posts to it without asking the control
    // for its handle.
    FStepTarget = Handle();
    FTimerID = timeSetEvent(FInterval, FResolution, TimerProc, reinterpret_cast<DWORD_PTR>(this),
                            TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
}

void TRealTimeMarquee::StopTimer()
{
    std::vector<UINT> Ids;
    {
        MarqueeLock L(this);
        // The ID is kept in FStaleTimers, so a kill skipped below is carried out by a later stop.
        // Clearing FStepRequested makes WndProc ignore a CM_STEP already posted.
        if (FTimerID)
            FStaleTimers.push_back(FTimerID);
        FTimerID = 0;
        FStepRequested = false;
        // The caller holds the lock as well (a setter, an update bracket): a tick under way waits
        // for that lock, so waiting here for the tick would never end. The tick finds its timer
        // stopped and does nothing; the timer is killed by the next stop made outside the lock,
        // at the latest by the destructor's.
        if (FLockDepth > 1)
            return;
        Ids.swap(FStaleTimers);
    }
    // Outside the lock: a callback under way may be waiting for it, and the kill waits for the
    // callback.
    for (UINT Id : Ids)
        timeKillEvent(Id);
}

void TRealTimeMarquee::CheckTimer()
{
    // The timer runs only when active, fully loaded, with a window and with at least one item;
    // every other case stops it.
    if (FActive && !ComponentState().Contains(csLoading) && HandleAllocated() && FItems->Count() > 0)
        StartTimer();
    else
        StopTimer();
}

void TRealTimeMarquee::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    MarqueeLock L(this);
    FActive = Value;
    CheckTimer();
}

void TRealTimeMarquee::SetInterval(Cardinal Value)
{
    // Resolution is a tenth of the interval but never below the device minimum. Example, minimum
    // 1: interval 10 gives 1 and interval 50 gives 5. The period is raised and lowered only while
    // a window exists, matching CreateWnd and DestroyWnd.
    Value = std::clamp<Cardinal>(Value, FTimeCaps.wPeriodMin, FTimeCaps.wPeriodMax);
    if (Value == FInterval)
        return;
    if (HandleAllocated() && FResolution)
        timeEndPeriod(FResolution);
    FInterval = Value;
    FResolution = std::max<UINT>(FInterval / 10, FTimeCaps.wPeriodMin);
    if (HandleAllocated())
        timeBeginPeriod(FResolution);
}

void TRealTimeMarquee::SetStep(Byte Value)
{
    // A step of 0 would never move the items, so it becomes 1 pixel.
    if (Value == 0)
        Value = 1;
    if (Value == FStep)
        return;
    MarqueeLock L(this);
    FStep = Value;
}

void TRealTimeMarquee::SetSpacing(TPercent Value)
{
    if (Value == FSpacing)
        return;
    // Spacing is a percentage of the extent, at most 100. Example: extent 200 and spacing 33 give
    // (6600 + 50) / 100 = 66 pixels.
    FSpacing = std::min<TPercent>(Value, 100);
    if (HandleAllocated()) {
        MarqueeLock L(this);
        RecalcSpacing();
        if (FOnScreen > 0) {
            RecalcPositions();
            Invalidate();
        }
    }
}

void TRealTimeMarquee::SetLoopSpacing(TPercent Value)
{
    if (Value == FLoopSpacing)
        return;
    FLoopSpacing = std::min<TPercent>(Value, 100);
    if (HandleAllocated()) {
        MarqueeLock L(this);
        RecalcSpacing();
        if (FOnScreen > 0) {
            RecalcPositions();
            Invalidate();
        }
    }
}

void TRealTimeMarquee::SetOrientation(TMarqueeOrientation Value)
{
    if (Value == FOrientation)
        return;
    MarqueeLock L(this);
    // A new direction rebuilds every bitmap and restarts the scroll from an empty view and zero
    // loops.
    FOrientation = Value;
    if (HandleAllocated())
        RecalcSpacing();
    FItems->Reset();
    FOnScreen = 0;
    FLoopsStarted = FLoopsCompleted = 0;
    Invalidate();
}

void TRealTimeMarquee::SetItems(TMarqueeCollection* Value)
{
    // The given collection's items are copied into the marquee's own collection.
    FItems->Assign(Value);
}

void TRealTimeMarquee::ItemChanged(TMarqueeItem* Item)
{
    MarqueeLock L(this);
    // A change to the whole collection repositions what is shown and may start or stop the timer
    // as the count changes. A single item matters only while it is showing.
    if (!Item) {
        if (FOnScreen > 0) {
            RecalcPositions();
            Invalidate();
        }
        CheckTimer();
    } else if (Item->GetShowing()) {
        RecalcPositions();
        Invalidate();
    }
}

void TRealTimeMarquee::Reset()
{
    MarqueeLock L(this);
    // Clearing the items also empties the view and the loop counts.
    FItems->Clear();
    FOnScreen = 0;
    FLoopsStarted = FLoopsCompleted = 0;
    Invalidate();
}

Integer TRealTimeMarquee::Extent()
{
    return FOrientation == moVertical ? ClientHeight() : ClientWidth();
}

void TRealTimeMarquee::RecalcSpacing()
{
    const Integer E = Extent();
    FSpacingPx = static_cast<Integer>((static_cast<Int64>(E) * FSpacing + 50) / 100);
    FLoopSpacingPx = static_cast<Integer>((static_cast<Int64>(E) * FLoopSpacing + 50) / 100);
}

Integer TRealTimeMarquee::PrevIndex(Integer I) const
{
    // Steps back around the ring: before item 0 comes the last item.
    return I == 0 ? FItems->Count() - 1 : I - 1;
}

// Keeps the tail item and its distance and walks back over the items that still reach into the
// client area, through no more passes than have been started, to find the head and the count.
void TRealTimeMarquee::RecalcPositions()
{
    const Integer Count = FItems->Count();
    if (FOnScreen == 0 || Count == 0) {
        if (Count == 0)
            FOnScreen = 0;
        return;
    }
    // The tail is kept within a collection that may have shrunk, then moved back to a prepared
    // item, or to 0.
    FTail = std::min(FTail, Count - 1);
    while (FTail > 0 && !FItems->GetItems(FTail)->Prepared())
        --FTail;
    const Integer E = Extent();
    Integer Index = FTail, Dist = FTailDist, OnScreen = 1;
    Cardinal Wraps = 0;
    for (;;) {
        Integer Gap = GapBefore(Index);
        // The walk stops once the next gap reaches the far edge of the extent. At item 0 it also
        // stops when as many passes have been walked as loops were started. That way a first pass
        // shows no items from before item 0.
        if (Dist + Gap >= E || (Index == 0 && Wraps + 1 >= std::max<Cardinal>(FLoopsStarted, 1)))
            break;
        Integer Prev = PrevIndex(Index);
        Dist += Gap + FItems->GetItems(Prev)->GetSize();
        if (Index == 0)
            ++Wraps;
        Index = Prev;
        ++OnScreen;
        // This bound ends the walk even when items and gaps add up to almost no length.
        if (OnScreen > 100000)
            break;
    }
    FHead = Index;
    FHeadDist = Dist;
    FOnScreen = OnScreen;
}

void TRealTimeMarquee::ItemOrigin(TMarqueeItem* Item, Integer Along, Integer& X, Integer& Y)
{
    if (FOrientation == moVertical) {
        Y = Along;
        Integer Free = ClientWidth() - Item->GetWidth();
        // The across-axis position follows the item's alignment. Example: a 200-wide client and a
        // 120-wide item leave Free 80, so a centred item starts at X 40.
        X = Item->Alignment() == maCenter ? Free / 2 : Item->Alignment() == maLeftOrTop ? 0 : Free;
    } else {
        X = Along;
        Integer Free = ClientHeight() - Item->GetHeight();
        Y = Item->Alignment() == maCenter ? Free / 2 : Item->Alignment() == maLeftOrTop ? 0 : Free;
    }
}

void TRealTimeMarquee::UpdateRect(HDC DC, const TRect& Rect)
{
    // The whole rectangle is filled with the background first, so areas with no item stay clean.
    HBRUSH Brush = CreateSolidBrush(ColorToRGB(Color()));
    FillRect(DC, &Rect, Brush);
    DeleteObject(Brush);
    if (FOnScreen == 0 || FItems->Count() == 0)
        return;
    const bool Vertical = FOrientation == moVertical;
    const bool Rtl = !Vertical && UseRightToLeftAlignment();
    Integer Index = std::min(FTail, FItems->Count() - 1);
    TMarqueeItem* Item = FItems->GetItems(Index);
    // The tail has come FTailDist pixels into view from the entering edge. Example, left to right
    // with a 200-wide client and FTailDist 30: the tail starts at X 170. Right to left it enters
    // from the left, so its right edge is at FTailDist.
    Integer Along = Vertical ? ClientHeight() - FTailDist
                             : (Rtl ? FTailDist - Item->GetWidth() : ClientWidth() - FTailDist);
    for (Integer N = 0; N < FOnScreen; ++N) {
        Integer X, Y;
        ItemOrigin(Item, Along, X, Y);
        Item->Draw(DC, X, Y);
        Integer Gap = GapBefore(Index);
        if (Rtl) {
            Along += Item->GetWidth() + Gap;
            // The walk goes from tail to head and stops once it passes the rectangle's far edge,
            // so only items that reach into Rect are drawn.
            if (Along > Rect.Right)
                break;
        } else {
            Along -= Gap;
            if (Vertical ? Along < Rect.Top : Along < Rect.Left)
                break;
        }
        Index = PrevIndex(Index);
        Item = FItems->GetItems(Index);
        if (!Rtl)
            Along -= Item->GetSize();
    }
}

void TRealTimeMarquee::StepIt()
{
    bool Wrapped = false;
    {
        MarqueeLock L(this);
        // Runs on the window's thread from CM_STEP.
        if (FItems->Count() == 0 || !HandleAllocated())
            return;
        const Integer E = Extent();
        HDC DC = GetDC(Handle());
        // With nothing on screen a new loop begins: item 0 enters at distance 0.
        if (FOnScreen == 0) {
            FHead = FTail = 0;
            FHeadDist = FTailDist = 0;
            ++FLoopsStarted;
            FOnScreen = 1;
        }
        FHeadDist += FStep;
        FTailDist += FStep;
        TRect Client = ClientRect();
        TRect Strip = Client;
        RECT Pending{};
        // Existing pixels are scrolled only when no part of the window awaits a repaint and the
        // control is not in design mode. Otherwise Strip stays the whole client area and is
        // redrawn in full. After a scroll only the FStep-pixel strip at the entering edge is
        // drawn.
        if (!GetUpdateRect(Handle(), &Pending, FALSE) && !ComponentState().Contains(csDesigning)) {
            if (FOrientation == moVertical) {
                ScrollDC(DC, 0, -FStep, &Client, &Client, nullptr, nullptr);
                Strip.Top = std::max(Client.Top, Client.Bottom - FStep);
            } else if (UseRightToLeftAlignment()) {
                ScrollDC(DC, FStep, 0, &Client, &Client, nullptr, nullptr);
                Strip.Right = std::min(Client.Right, Client.Left + FStep);
            } else {
                ScrollDC(DC, -FStep, 0, &Client, &Client, nullptr, nullptr);
                Strip.Left = std::max(Client.Left, Client.Right - FStep);
            }
        }
        // The head item has left.
        TMarqueeItem* HeadItem = FItems->GetItems(std::min(FHead, FItems->Count() - 1));
        // The head has left once it has moved the extent plus its own size. Example: extent 200
        // and a head 50 long leave at 250. The distance then passes to the next item, less the gap
        // before it.
        if (FOnScreen > 0 && FHeadDist >= E + HeadItem->GetSize()) {
            FHeadDist -= HeadItem->GetSize();
            --FOnScreen;
            if (++FHead >= FItems->Count()) {
                FHead = 0;
                Wrapped = true;
                ++FLoopsCompleted;
                // When the set number of loops has completed, the marquee turns itself off and
                // resets its counts. The timer is then not restarted below.
                if (FNumLoops != 0 && FLoopsCompleted >= FNumLoops) {
                    FActive = false;
                    FLoopsStarted = FLoopsCompleted = 0;
                }
                FHeadDist -= FLoopSpacingPx;
            } else
                FHeadDist -= FSpacingPx;
        }
        // The next item enters.
        if (FActive) {
            const bool Last = FTail >= FItems->Count() - 1;
            const Integer Gap = Last ? FLoopSpacingPx : FSpacingPx;
            TMarqueeItem* TailItem = FItems->GetItems(std::min(FTail, FItems->Count() - 1));
            // The next item enters once the tail is fully in view plus its gap; after the last
            // item that gap is the loop spacing. No new pass starts once FNumLoops passes have
            // started.
            if (FTailDist >= TailItem->GetSize() + Gap &&
                !(FNumLoops != 0 && FLoopsStarted >= FNumLoops && Last)) {
                FTailDist -= TailItem->GetSize() + Gap;
                if (Last) {
                    FTail = 0;
                    ++FLoopsStarted;
                } else
                    ++FTail;
                ++FOnScreen;
            }
        }
        UpdateRect(DC, Strip);
        ReleaseDC(Handle(), DC);
    }
    // Items move under a still mouse, so the cursor is checked again for a link.
    if (FMouseInside && Enabled() && !Dragging())
        PostCursorCheck();
    // CM_WRAP is posted after the lock is released, so OnWrap runs later from the message loop and
    // not inside the step.
    if (Wrapped)
        PostMessage(Handle(), CM_WRAP, 0, 0);
    if (FActive)
        StartTimer();
}

void TRealTimeMarquee::PostCursorCheck()
{
    // A WM_SETCURSOR made up as if for a mouse move makes WndProc look again for a link under the
    // cursor.
    PostMessage(Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle()),
                MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

bool TRealTimeMarquee::LinkAt(const TPoint& Point, WideString& Link)
{
    MarqueeLock L(this);
    Link.clear();
    if (FOnScreen == 0 || FItems->Count() == 0)
        return false;
    const bool Vertical = FOrientation == moVertical;
    const bool Rtl = !Vertical && UseRightToLeftAlignment();
    Integer Index = std::min(FTail, FItems->Count() - 1);
    TMarqueeItem* Item = FItems->GetItems(Index);
    Integer Along = Vertical ? ClientHeight() - FTailDist
                             : (Rtl ? FTailDist - Item->GetWidth() : ClientWidth() - FTailDist);
    // Walks tail to head the same way UpdateRect does. The point is made relative to each item
    // before it is tested.
    for (Integer N = 0; N < FOnScreen; ++N) {
        Integer X, Y;
        ItemOrigin(Item, Along, X, Y);
        if (Item->LinkAt(Point.X - X, Point.Y - Y, Link))
            return true;
        Integer Gap = GapBefore(Index);
        Index = PrevIndex(Index);
        if (Rtl)
            Along += Item->GetWidth() + Gap;
        Item = FItems->GetItems(Index);
        if (!Rtl)
            Along -= Gap + Item->GetSize();
    }
    return false;
}

void TRealTimeMarquee::DoMouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TRealTimeMarquee::DoMouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TRealTimeMarquee::DoWrap()
{
    if (OnWrap)
        OnWrap(this);
}

void TRealTimeMarquee::DoLink(const WideString& Link)
{
    // An OnLink handler takes the place of opening the link through the shell.
    if (OnLink)
        OnLink(this, Link);
    else if (!Link.empty())
        ShellExecuteW(Handle(), u"open", Link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

TPicture* TRealTimeMarquee::DoGetImage(const WideString& URI)
{
    const WideString Key = Lower(URI);
    // Pictures are cached by their lowered URI. The new picture is added before it is filled, so
    // an empty or unreadable one stays cached and is not fetched again.
    if (TPicture* Cached = FImageCache->ImageOf(Key))
        return Cached;
    auto* Picture = new TPicture;
    FImageCache->Add(Key, Picture);
    // OnImage fills the picture; without a handler the URI is read as a file name when such a file
    // exists.
    if (OnImage)
        OnImage(this, URI, Picture);
    // A source written on the original platform may break its folders with '\'.
    else if (FileExists(StoredFileName(UTF8Encode(URI)))) {
        try {
            Picture->LoadFromFile(StoredFileName(UTF8Encode(URI)));
        } catch (const Exception&) {
            // A picture that cannot be read stays empty.
        }
    }
    // The cache owns the picture, so callers must not free it.
    return Picture;
}

void TRealTimeMarquee::DoDrawItem(TMarqueeItem* Item, TBitmap* Bitmap)
{
    if (OnDrawItem)
        OnDrawItem(this, Item, Bitmap);
}

void TRealTimeMarquee::SetParentBiDiMode(bool Value)
{
    FParentBiDiMode = Value;
    // Following the parent takes its bidirectional mode at once when a parent exists.
    if (Value && Parent())
        SetBiDiMode(Parent()->BiDiMode());
}

void TRealTimeMarquee::SetParent(TWinControl* AParent)
{
    TCustomControl::SetParent(AParent);
    if (FParentBiDiMode && AParent)
        SetBiDiMode(AParent->BiDiMode());
}

void TRealTimeMarquee::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight)
{
    // Only a change of size is checked. OnCanResize can refuse it, which keeps the current size.
    // OnConstrainedResize gives limits, where 0 means no limit. The minimum is applied last, so it
    // wins over a smaller maximum: min 50 with max 40 gives 50.
    if (AWidth != Width() || AHeight != Height()) {
        bool Resize = true;
        if (OnCanResize)
            OnCanResize(this, AWidth, AHeight, Resize);
        if (!Resize) {
            AWidth = Width();
            AHeight = Height();
        }
        Integer MinW = 0, MinH = 0, MaxW = 0, MaxH = 0;
        if (OnConstrainedResize)
            OnConstrainedResize(this, MinW, MinH, MaxW, MaxH);
        if (MaxW > 0)
            AWidth = std::min(AWidth, MaxW);
        if (MaxH > 0)
            AHeight = std::min(AHeight, MaxH);
        AWidth = std::max(AWidth, MinW);
        AHeight = std::max(AHeight, MinH);
    }
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TRealTimeMarquee::Invalidate()
{
    // Without a window there is nothing to invalidate and no cursor to check.
    if (!HandleAllocated())
        return;
    TCustomControl::Invalidate();
    if (FMouseInside && Enabled() && !Dragging())
        PostCursorCheck();
}

void TRealTimeMarquee::Loaded()
{
    TCustomControl::Loaded();
    // StartTimer refuses to start while loading, so the timer can start only now.
    CheckTimer();
}

void TRealTimeMarquee::CreateWnd()
{
    TCustomControl::CreateWnd();
    // The raised timer period is paired with the lowering in DestroyWnd.
    timeBeginPeriod(FResolution);
    RecalcSpacing();
    CheckTimer();
}

void TRealTimeMarquee::DestroyWnd()
{
    // The timer stops before the window goes, so no step is posted to a destroyed handle.
    StopTimer();
    timeEndPeriod(FResolution);
    TCustomControl::DestroyWnd();
}

void TRealTimeMarquee::Paint()
{
    MarqueeLock L(this);
    // Painting redraws the whole client area under the lock, so a step cannot move items halfway
    // through.
    UpdateRect(Canvas()->Handle(), ClientRect());
}

void TRealTimeMarquee::Click()
{
    TCustomControl::Click();
    // The link used is the one found by the last WM_SETCURSOR, under the cursor.
    if (!FHoverLink.empty())
        DoLink(FHoverLink);
}

void TRealTimeMarquee::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_DESTROY:
        StopTimer();
        TCustomControl::WndProc(Message);
        return;
    case WM_SIZE: {
        MarqueeLock L(this);
        TCustomControl::WndProc(Message);
        // Vertical items wrap at the client width, so a new size rebuilds them. The spacing, a
        // percentage of the extent, is recalculated as well.
        if (FOrientation == moVertical)
            FItems->Reset();
        RecalcSpacing();
        RecalcPositions();
        return;
    }
    case WM_PAINT: {
        MarqueeLock L(this);
        TCustomControl::WndProc(Message);
        return;
    }
    case WM_ERASEBKGND:
        // The background is not erased here, since UpdateRect fills it itself.
        Message.Result = 1;
        return;
    case WM_SETCURSOR:
        if (!Dragging() && Enabled()) {
            POINT P{};
            GetCursorPos(&P);
            ::ScreenToClient(Handle(), &P);
            WideString Link;
            if (LinkAt(TPoint{P.X, P.Y}, Link)) {
                // The link is kept for Click, and the hand cursor is set without the base class,
                // which would put its own cursor back.
                FHoverLink = Link;
                ::SetCursor(Screen->Cursors(crHandPoint));
                Message.Result = 1;
                return;
            }
            FHoverLink.clear();
        }
        TCustomControl::WndProc(Message);
        return;
    case CM_STEP: {
        bool Requested;
        {
            // The flag is read and cleared under the lock. StepIt runs after this lock is released
            // and takes its own. A CM_STEP that arrives after StopTimer finds the flag cleared and
            // does nothing.
            MarqueeLock L(this);
            Requested = FStepRequested;
            FStepRequested = false;
        }
        if (Requested)
            StepIt();
    }
        return;
    case CM_WRAP:
        DoWrap();
        return;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_BIDIMODECHANGED: {
        MarqueeLock L(this);
        // Bitmaps are built with the control's colour, font and reading direction, so a change to
        // any of them rebuilds them.
        FItems->Reset();
        TCustomControl::WndProc(Message);
        RecalcPositions();
        return;
    }
    case CM_MOUSEENTER:
        // FMouseInside decides whether steps and invalidation post cursor checks.
        FMouseInside = true;
        TCustomControl::WndProc(Message);
        DoMouseEnter();
        return;
    case CM_MOUSELEAVE:
        FMouseInside = false;
        TCustomControl::WndProc(Message);
        DoMouseLeave();
        return;
    default:
        TCustomControl::WndProc(Message);
    }
}
