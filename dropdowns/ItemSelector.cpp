#include "dropdowns/ItemSelector.h"

#include "RudUvud/support/Daehtmle.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

namespace {

bool HasPicture(TPicture* P)
{
    return P && P->Graphic() && !P->Graphic()->Empty();
}

} // namespace

// ---- Items -----------------------------------------------------------------------------------------

TSelectorItem::TSelectorItem(TCollection* Collection) : TCollectionItem(Collection) {}

TPicture* TSelectorItem::Image() const
{
    if (!FImage)
        FImage = std::make_unique<TPicture>();
    return FImage.get();
}

bool TSelectorItem::HasImage() const
{
    return HasPicture(FImage.get());
}

TSelectorItem::~TSelectorItem() = default;

void TSelectorItem::ItemChanged()
{
    // While the collection is being updated the change is told once, by its EndUpdate.
    auto* Items = dynamic_cast<TSelectorItems*>(Collection());
    if (Items && Items->UpdateCount() == 0)
        Items->Change();
}

void TSelectorItem::SetCaption(const AnsiString& Value)
{
    if (FCaption == Value)
        return;
    // The search refers to the folded caption. That of the last item (one just added, as a
    // list is filled) is folded at once and told to the search, which keeps it while it is not
    // sorted yet; any other is sorted again before the next search.
    auto* Items = dynamic_cast<TSelectorItems*>(Collection());
    const bool Last = Items && Items->IsLast(this);
    if (Items && !Last)
        Items->FLookup.Clear();
    FCaption = Value;
    FCaptionMeasured = false;
    FFoldedMade = false;
    if (Last && Items->FLookup.Built())
        Items->FLookup.ReplaceLast(FoldedCaption());
    if (Items && Items->UpdateCount() == 0)
        Items->Change();
}

void TSelectorItem::SetIndex(Integer Value)
{
    // A move inside an update tells the collection nothing until its end: the order of the
    // search goes at once (the last item left where it is keeps it).
    auto* Items = dynamic_cast<TSelectorItems*>(Collection());
    if (Items && !(Items->IsLast(this) && Value == Items->Count() - 1))
        Items->FLookup.Clear();
    TCollectionItem::SetIndex(Value);
}

const AnsiString& TSelectorItem::FoldedCaption() const
{
    if (!FFoldedMade) {
        // A caption of plain ASCII without markup (most of them) folds in one pass, as the
        // general way folds it.
        const bool Plain = std::all_of(FCaption.begin(), FCaption.end(), [](char C) {
            return static_cast<unsigned char>(C) < 0x80 && C != '<';
        });
        if (Plain) {
            std::size_t First = 0, Last = FCaption.size();
            while (First < Last && static_cast<unsigned char>(FCaption[First]) <= ' ')
                ++First;
            while (Last > First && static_cast<unsigned char>(FCaption[Last - 1]) <= ' ')
                --Last;
            FFolded.assign(FCaption, First, Last - First);
            for (char& C : FFolded)
                if (C >= 'a' && C <= 'z')
                    C = char(C - 'a' + 'A');
        } else {
            FFolded = AnsiUpperCase(Trim(HTMLStrip(FCaption)));
        }
        FFoldedMade = true;
    }
    return FFolded;
}

void TSelectorItem::SetImageIndex(Integer Value)
{
    if (FImageIndex != Value) {
        FImageIndex = Value;
        ItemChanged();
    }
}

void TSelectorItem::SetColor(TColor Value)
{
    if (FColor != Value) {
        FColor = Value;
        ItemChanged();
    }
}

void TSelectorItem::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TSelectorItem*>(Source);
    if (!S) {
        TCollectionItem::Assign(Source);
        return;
    }
    SetCaption(S->Caption());
    SetColor(S->Color());
    SetImageIndex(S->ImageIndex());
    if (S->FImage || FImage)
        Image()->Assign(S->Image());
    FLazyImage = S->LazyImage();
    FEnabledItem = S->EnabledItem();
    FHint = S->Hint();
}

TSelectorItems::TSelectorItems(TPersistent* AOwner)
    : TCollection(ItemClassOf<TSelectorItem>()), FOwner(AOwner)
{
    // No items: the search is ready for the items to come.
    FLookup.Build(0, {});
}

bool TSelectorItems::IsLast(const TSelectorItem* Item) const
{
    return Count() > 0 && Items(Count() - 1) == Item;
}

void TSelectorItems::Change()
{
    if (OnChange)
        OnChange(this);
}

void TSelectorItems::Update(TCollectionItem* Item)
{
    TCollection::Update(Item);
    Change();
}

void TSelectorItems::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    TCollection::Notify(Item, Action);
    // The search follows an item added (always at the end) and the last item removed, and
    // is ready again once the list is empty; any other item removed makes it sort again
    // before the next search. A deletion is told again as the item leaves (extracting).
    switch (Action) {
    case cnAdded:
        FLookup.Append(static_cast<TSelectorItem*>(Item)->FoldedCaption());
        break;
    case cnExtracting:
        if (Count() == 1)
            FLookup.Build(0, {});
        else if (IsLast(static_cast<TSelectorItem*>(Item)))
            FLookup.RemoveLast();
        else
            FLookup.Clear();
        break;
    case cnDeleting:
        break;
    }
}

Integer TSelectorItems::FirstWithFoldedPrefix(const AnsiString& S)
{
    if (S.empty())
        return -1;
    if (!FLookup.Built())
        FLookup.Build(Count(), [this](Integer I) { return std::string_view(Items(I)->FoldedCaption()); });
    return FLookup.FirstWithPrefix(S);
}

// ---- Item appearance -----------------------------------------------------------------------------

TItemAppearance::TItemAppearance(TPersistent* AOwner) : FOwner(AOwner), FFont(std::make_unique<TFont>())
{
    FFont->SetName("Tahoma");
    SetColorStyle(scOffice2007);
    ColorHotText = 0;
    ColorSelectedText = 0;
}

TItemAppearance::~TItemAppearance() = default;

void TItemAppearance::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TItemAppearance::SetColorStyle(TSelectionColorStyle Value)
{
    if (FColorStyle == Value)
        return;
    FColorStyle = Value;
    struct Preset {
        TColor Hot, HotTo, MirrorHot, MirrorHotTo, Top, Bottom, Border, Edge, Sel, SelTo, MirrorSel,
            MirrorSelTo;
    };
    static const Preset Presets[3] = {
        {0xD7FFFD, 0x58D4FC, 0x58D4FC, 0xB3F1FC, 0xF4FEFF, 0xCAF8FF, 0x8DD7D3, 0xC3D9DF, 0xA6FFFB, 0x04B9F4,
         0x15C1FB, 0x68E3F9},
        {0xFDF8F1, 0xFCEFD5, clNone, clNone, 0xFDFBF6, 0xFDF5E7, 0xFDDE99, 0xFCEDCB, 0xFAEEDE, 0xFAE3B4,
         clNone, clNone},
        {0xFCEBDC, 0xFCDBC1, clNone, clNone, 0xFDF4EB, 0xFDEADB, 0xCEA27D, 0xE0C5AE, 0xF9D8B9, 0xFBCAA2,
         clNone, clNone},
    };
    if (Value == scCustom)
        return;
    const Preset& P = Presets[Value - scOffice2007];
    ColorHot = P.Hot, ColorHotTo = P.HotTo, ColorMirrorHot = P.MirrorHot, ColorMirrorHotTo = P.MirrorHotTo;
    BorderColorTop = P.Top, BorderColorBottom = P.Bottom, BorderColor = P.Border, EdgeColor = P.Edge;
    ColorSelected = P.Sel, ColorSelectedTo = P.SelTo, ColorMirrorSelected = P.MirrorSel;
    ColorMirrorSelectedTo = P.MirrorSelTo;
}

void TItemAppearance::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TItemAppearance*>(Source);
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    ColorHot = S->ColorHot, ColorHotTo = S->ColorHotTo, ColorMirrorHot = S->ColorMirrorHot;
    ColorMirrorHotTo = S->ColorMirrorHotTo, BorderColorTop = S->BorderColorTop;
    BorderColorBottom = S->BorderColorBottom, BorderColor = S->BorderColor, EdgeColor = S->EdgeColor;
    ColorSelected = S->ColorSelected, ColorSelectedTo = S->ColorSelectedTo;
    ColorMirrorSelected = S->ColorMirrorSelected, ColorMirrorSelectedTo = S->ColorMirrorSelectedTo;
    FFont->Assign(S->Font());
    SetColorStyle(S->ColorStyle());
    ColorSelectedText = S->ColorSelectedText;
}

// ---- Panel -----------------------------------------------------------------------------------------

TCustomItemSelector::TCustomItemSelector(TComponent* AOwner) : TCustomControl(AOwner)
{
    FOwnerSelector = dynamic_cast<TVadCustomItemSelector*>(AOwner);
    if (!FOwnerSelector)
        throw Exception("Invalid parent");
    SetParentColor(true);
}

TSelectorItems* TCustomItemSelector::Items()
{
    return FOwnerSelector->Items();
}

Integer TCustomItemSelector::GetColumns() const
{
    return FOwnerSelector->Columns();
}
TSelectorItems* TCustomItemSelector::GetItems() const
{
    return FOwnerSelector->Items();
}
TSelectorType TCustomItemSelector::GetSelectorType() const
{
    return FOwnerSelector->SelectorType();
}
TItemLayout TCustomItemSelector::GetItemLayout() const
{
    return FOwnerSelector->ItemLayout();
}
TCustomImageList* TCustomItemSelector::GetImages() const
{
    return FOwnerSelector->Images();
}
TSelectionColorStyle TCustomItemSelector::GetItemColorStyle() const
{
    return FOwnerSelector->ItemAppearance()->ColorStyle();
}
TColor TCustomItemSelector::GetItemColorHot() const
{
    return FOwnerSelector->ItemAppearance()->ColorHot;
}
TColor TCustomItemSelector::GetItemColorHotTo() const
{
    return FOwnerSelector->ItemAppearance()->ColorHotTo;
}
TColor TCustomItemSelector::GetItemColorSelected() const
{
    return FOwnerSelector->ItemAppearance()->ColorSelected;
}
TColor TCustomItemSelector::GetItemColorSelectedTo() const
{
    return FOwnerSelector->ItemAppearance()->ColorSelectedTo;
}
Integer TCustomItemSelector::GetColorBoxHeight() const
{
    return FOwnerSelector->ColorBoxHeight();
}
Integer TCustomItemSelector::GetColorBoxWidth() const
{
    return FOwnerSelector->ColorBoxWidth();
}

bool TCustomItemSelector::Selectable(Integer Index)
{
    return Index < 0 || Index >= Items()->Count() || Items()->Items(Index)->EnabledItem();
}

void TCustomItemSelector::SetItemOffSetX(Integer Value)
{
    if (FItemOffSetX != Value) {
        FItemOffSetX = Value;
        UpdateRectAndSize();
    }
}

void TCustomItemSelector::SetItemOffSetY(Integer Value)
{
    if (FItemOffSetY != Value) {
        FItemOffSetY = Value;
        UpdateRectAndSize();
    }
}

void TCustomItemSelector::SetCaptionGap(Integer Value)
{
    if (FCaptionGap != Value) {
        FCaptionGap = Value;
        UpdateRectAndSize();
    }
}

TRect TCustomItemSelector::GetInnerRect()
{
    const TRect R = ClientRect();
    return TRect{R.Left + FMarginX, R.Top + FMarginY, R.Right - FMarginX, R.Bottom - FMarginY};
}

TSize TCustomItemSelector::GetItemSize()
{
    TSize Size{0, 0};
    if (FOwnerSelector->OnItemSize) {
        FOwnerSelector->OnItemSize(this, Size);
        return Size;
    }
    TCustomImageList* Images = FOwnerSelector->Images();
    Integer BW = 0, BH = 0;
    if (FOwnerSelector->SelectorType() == stColor) {
        BW = FOwnerSelector->ColorBoxWidth();
        BH = FOwnerSelector->ColorBoxHeight();
    } else {
        for (Integer I = 0; I < Items()->Count(); ++I) {
            TSelectorItem* Item = Items()->Items(I);
            if (const auto& Lazy = Item->LazyImage()) {
                BW = std::max(BW, Lazy->Width());
                BH = std::max(BH, Lazy->Height());
            } else if (Item->HasImage()) {
                BW = std::max(BW, Item->Image()->Width());
                BH = std::max(BH, Item->Image()->Height());
            } else if (Images && Item->ImageIndex() >= 0) {
                BW = std::max(BW, Images->Width());
                BH = std::max(BH, Images->Height());
            }
        }
    }
    Integer TW = 0, TH = 0;
    Canvas()->Font()->Assign(FOwnerSelector->ItemAppearance()->Font());
    // Each caption is measured once: again only when its text, the font or the images change.
    const AnsiString Key = MeasureKey();
    if (Key != FMeasureKey) {
        FMeasureKey = Key;
        for (Integer I = 0; I < Items()->Count(); ++I)
            Items()->Items(I)->FCaptionMeasured = false;
        FAdvances.fill(-1);
        FPlainHeight = 0;
    }
    // Many new captions: the plain ones are sized by the advances of their characters (each
    // character of the font measured once), and only those that may be the widest are measured
    // whole, so that filling a long list costs about as much as reading its captions.
    Integer Unmeasured = 0;
    for (Integer I = 0; I < Items()->Count(); ++I)
        Unmeasured += Items()->Items(I)->FCaptionMeasured ? 0 : 1;
    const bool Estimate = Unmeasured > WholeMeasureLimit;
    Integer Estimated = 0;
    for (Integer I = 0; I < Items()->Count() && Unmeasured > 0; ++I) {
        TSelectorItem* Item = Items()->Items(I);
        if (Item->FCaptionMeasured)
            continue;
        Item->FCaptionEstimated = Estimate && EstimateCaption(Item->Caption(), Item->FCaptionSize);
        if (Item->FCaptionEstimated)
            ++Estimated;
        else
            MeasureCaption(Item->Caption(), Item->FCaptionSize);
        Item->FCaptionMeasured = true;
    }
    if (Estimated > 0)
        MeasureWidestEstimated();
    for (Integer I = 0; I < Items()->Count(); ++I) {
        const TSize& Caption = Items()->Items(I)->FCaptionSize;
        TW = std::max(TW, Caption.cx);
        TH = std::max(TH, Caption.cy);
    }
    if (TW > 0)
        TW += 4;
    const TItemLayout Layout = FOwnerSelector->ItemLayout();
    if (Layout == ilCaptionLeft || Layout == ilCaptionRight) {
        Size.cx = 2 * FItemOffSetX + BW + (BW > 0 && TW > 0 ? FCaptionGap : 0) + TW;
        Size.cy = std::max(TH, BH) + 2 * FItemOffSetY;
    } else {
        Size.cx = std::max(TW, BW) + 2 * FItemOffSetX;
        Size.cy = 2 * FItemOffSetY + BH + (BH > 0 && TH > 0 ? FCaptionGap : 0) + TH;
    }
    return Size;
}

void TCustomItemSelector::MeasureWidestEstimated()
{
    // Kerning makes a text a little narrower or wider than its characters' advances: the
    // estimated captions that come near the widest estimate are measured whole, the widest
    // first.
    Integer Widest = 0;
    for (Integer I = 0; I < Items()->Count(); ++I) {
        const TSelectorItem* Item = Items()->Items(I);
        if (Item->FCaptionEstimated)
            Widest = std::max(Widest, Item->FCaptionSize.cx);
    }
    const auto Narrower = [](const TSelectorItem* A, const TSelectorItem* B) {
        return A->FCaptionSize.cx > B->FCaptionSize.cx;
    };
    // The widest ones seen so far, as a heap whose front is the narrowest of them.
    std::vector<TSelectorItem*> Widests;
    Widests.reserve(WidestMeasured + 1);
    for (Integer I = 0; I < Items()->Count(); ++I) {
        TSelectorItem* Item = Items()->Items(I);
        if (!Item->FCaptionEstimated || Item->FCaptionSize.cx < Widest - EstimateSlack)
            continue;
        if (Integer(Widests.size()) == WidestMeasured) {
            if (!Narrower(Item, Widests.front()))
                continue;
            std::pop_heap(Widests.begin(), Widests.end(), Narrower);
            Widests.pop_back();
        }
        Widests.push_back(Item);
        std::push_heap(Widests.begin(), Widests.end(), Narrower);
    }
    for (TSelectorItem* Item : Widests) {
        MeasureCaption(Item->Caption(), Item->FCaptionSize);
        Item->FCaptionEstimated = false;
    }
}

void TCustomItemSelector::MeasureCaption(const AnsiString& Caption, TSize& Size)
{
    TSize Plain{0, 0};
    if (IsPlainCaption(Caption) && (Plain = Canvas()->TextExtent(Caption)).cx < 900)
        Size = Plain;
    else
        DadOrorUdur::DrawHTMLEX(Canvas(), Caption, TRect{0, 0, 1000, 500}, FOwnerSelector->Images(), false,
                                nullptr, Size);
}

bool TCustomItemSelector::EstimateCaption(const AnsiString& Caption, TSize& Size)
{
    if (!IsPlainCaption(Caption))
        return false;
    double Width = 0;
    for (const char Ch : Caption) {
        const auto Code = static_cast<unsigned char>(Ch);
        // Printable ASCII only: other bytes are parts of characters the font may not have.
        if (Code < 0x20 || Code >= 0x7F)
            return false;
        double& Advance = FAdvances[Code];
        if (Advance < 0) {
            // A run of the character, so that the advance is known to a fraction of a pixel.
            const TSize Run = Canvas()->TextExtent(AnsiString(AdvanceRun, Ch));
            Advance = double(Run.cx) / AdvanceRun;
            FPlainHeight = std::max(FPlainHeight, Run.cy);
        }
        Width += Advance;
    }
    // The mini-HTML measuring wraps a caption this wide: it is measured whole.
    if (Width >= 900)
        return false;
    Size = TSize{Integer(std::ceil(Width)), FPlainHeight};
    return true;
}

bool TCustomItemSelector::IsPlainCaption(const AnsiString& S)
{
    if (S.empty() || S.front() == ' ' || S.back() == ' ')
        return false;
    return S.find_first_of("<>&\t\r\n") == AnsiString::npos;
}

AnsiString TCustomItemSelector::MeasureKey()
{
    TFont* F = Canvas()->Font();
    AnsiString Key = F->Name() + "/" + IntToStr(F->Height()) + "/";
    for (TFontStyle Style : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        Key += F->Style().Contains(Style) ? "1" : "0";
    TCustomImageList* Images = FOwnerSelector->Images();
    // The images' size, which mini-HTML pictures from the list take.
    if (Images)
        Key += "/" + IntToStr(Images->Width()) + "x" + IntToStr(Images->Height());
    return Key;
}

void TCustomItemSelector::UpdateRectAndSize()
{
    const Integer Count = Items()->Count();
    FCell = TSize{0, 0};
    if (Count == 0) {
        FContent = TSize{100, 50};
        FOwnerSelector->UpdateScrollRange();
        Invalidate();
        return;
    }
    FItemHot = -1;
    const TRect Inner = GetInnerRect();
    const Integer Columns = std::max(1, FOwnerSelector->Columns());
    // A cell is at most so large that a row and a column of them stay well within the integers
    // (whatever sizes, counts and Columns were asked for): larger shows nothing more.
    TSize Cell = GetItemSize();
    const Int64 Across = std::min<Int64>(Columns, Count), Down = (Int64(Count) + Columns - 1) / Columns;
    constexpr Int64 kMostContent = std::numeric_limits<Integer>::max() / 4;
    Cell.cx = Integer(std::min<Int64>(DadOrorUdur::DrawnExtent(Cell.cx), kMostContent / Across));
    Cell.cy = Integer(std::min<Int64>(DadOrorUdur::DrawnExtent(Cell.cy), kMostContent / Down));
    FCell = Cell;
    FOrigin = TPoint{Inner.Left, Inner.Top};
    FLaidColumns = Columns;
    // The cells lie in rows from the origin on (see CellRect): the content ends at the last row
    // and at the widest row's last cell, found without visiting the cells.
    const Integer LastRow = Integer((Int64(Count) - 1) / Columns);
    const Integer WidestColumn = Integer(std::min<Int64>(Columns, Count) - 1);
    FContent = TSize{Inner.Left + WidestColumn * Cell.cx + Cell.cx + Inner.Left,
                     Inner.Top + LastRow * Cell.cy + Cell.cy + Inner.Top};
    FOwnerSelector->UpdateScrollRange();
    Invalidate();
}

TPoint TCustomItemSelector::ScrollOffset() const
{
    return TPoint{FOwnerSelector->HorzScrollBar()->ScrollPos(), FOwnerSelector->VertScrollBar()->ScrollPos()};
}

TRect TCustomItemSelector::CellRect(Integer Index) const
{
    // Within the integers: the layout keeps a row and a column of cells well inside them.
    const Integer Column = Index % FLaidColumns, Row = Index / FLaidColumns;
    const Integer X = FOrigin.X + Column * FCell.cx, Y = FOrigin.Y + Row * FCell.cy;
    return TRect{X, Y, X + FCell.cx, Y + FCell.cy};
}

TRect TCustomItemSelector::GetItemRect(Integer Index)
{
    if (Index < 0 || Index >= Items()->Count())
        return TRect{-1, -1, -1, -1};
    const TRect R = CellRect(Index);
    const TPoint Off = ScrollOffset();
    return TRect{R.Left - Off.X, R.Top - Off.Y, R.Right - Off.X, R.Bottom - Off.Y};
}

Integer TCustomItemSelector::ItemAtPos(Integer X, Integer Y)
{
    // The cells lie in rows of equal cells from the origin on: the cell under the point is
    // found by its row and column.
    const TPoint Off = ScrollOffset();
    X += Off.X;
    Y += Off.Y;
    if (FCell.cx <= 0 || FCell.cy <= 0 || X < FOrigin.X || Y < FOrigin.Y)
        return -1;
    const Integer Column = (X - FOrigin.X) / FCell.cx;
    if (Column >= FLaidColumns)
        return -1;
    const Int64 Index = Int64((Y - FOrigin.Y) / FCell.cy) * FLaidColumns + Column;
    if (Index >= Items()->Count())
        return -1;
    const TRect R = CellRect(Integer(Index));
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom ? Integer(Index) : -1;
}

void TCustomItemSelector::VisibleRange(const TRect& Area, Integer& First, Integer& Last)
{
    First = 0;
    Last = -1;
    const Integer Count = Items()->Count();
    if (Count == 0 || FCell.cx <= 0 || FCell.cy <= 0 || Area.Bottom <= FOrigin.Y)
        return;
    const Integer TopRow = std::max(0, (Area.Top - FOrigin.Y) / FCell.cy);
    const Integer BottomRow = (Area.Bottom - 1 - FOrigin.Y) / FCell.cy;
    First = Integer(std::min<Int64>(Int64(TopRow) * FLaidColumns, Count));
    Last = Integer(std::min<Int64>((Int64(BottomRow) + 1) * FLaidColumns, Count) - 1);
}

void TCustomItemSelector::InvalidateItem(Integer Index)
{
    if (Index < 0 || Index >= Items()->Count() || !HandleAllocated())
        return;
    RECT R = GetItemRect(Index);
    InvalidateRect(Handle(), &R, TRUE);
}

void TCustomItemSelector::PaintItemNow(Integer Index)
{
    if (HandleAllocated() && Index >= 0)
        InvalidateItem(Index);
}

void TCustomItemSelector::SetItemIndex(Integer Index)
{
    if (!Selectable(Index))
        return;
    if (FItemIndex >= 0 && FItemIndex != Index) {
        const Integer Old = FItemIndex;
        FItemIndex = -1;
        InvalidateItem(Old);
    }
    FItemIndex = Index;
    if (Index >= 0) {
        PaintItemNow(Index);
        if (FOnSelectCell)
            FOnSelectCell(this);
    }
}

void TCustomItemSelector::SetItemHot(Integer Index)
{
    if (Index == FItemHot || !Selectable(Index))
        return;
    if (FItemHot >= 0) {
        const Integer Old = FItemHot;
        FItemHot = -1;
        InvalidateItem(Old);
    }
    FItemHot = Index;
    PaintItemNow(Index);
}

void TCustomItemSelector::SelectFirst()
{
    if (Items()->Count() > 0)
        SetItemIndex(0);
}

void TCustomItemSelector::SelectLast()
{
    if (Items()->Count() > 0)
        SetItemIndex(Items()->Count() - 1);
}

void TCustomItemSelector::SelectNext()
{
    if (Items()->Count() == 0)
        return;
    if (FItemIndex < 0)
        SetItemIndex(0);
    else if (FItemIndex < Items()->Count() - 1)
        SetItemIndex(FItemIndex + 1);
}

void TCustomItemSelector::SelectPrevious()
{
    if (Items()->Count() == 0)
        return;
    if (FItemIndex < 0)
        SetItemIndex(0);
    else if (FItemIndex > 0)
        SetItemIndex(FItemIndex - 1);
}

void TCustomItemSelector::HotNext()
{
    if (Items()->Count() == 0)
        return;
    if (FItemHot < 0)
        SetItemHot(0);
    else if (FItemHot < Items()->Count() - 1)
        SetItemHot(FItemHot + 1);
}

void TCustomItemSelector::HotPrevious()
{
    if (Items()->Count() == 0)
        return;
    if (FItemHot < 0)
        SetItemHot(0);
    else if (FItemHot > 0)
        SetItemHot(FItemHot - 1);
}

bool TCustomItemSelector::LookupItem(const AnsiString& S)
{
    const Integer I = Items()->FirstWithFoldedPrefix(S);
    if (I < 0)
        return false;
    SetItemIndex(I);
    return true;
}

// ---- Painting ------------------------------------------------------------------------------------

void TCustomItemSelector::DrawItem(Integer Index, TCanvas* ACanvas)
{
    if (!ACanvas || Index < 0 || Index >= Items()->Count())
        return;
    TSelectorItem* Item = Items()->Items(Index);
    const TRect R = GetItemRect(Index);
    TItemAppearance* A = FOwnerSelector->ItemAppearance();
    const bool Hot = Index == FItemHot, Selected = Index == FItemIndex;
    TColor C1 = 0, C2 = 0, M1 = 0, M2 = 0;
    if (Hot)
        C1 = A->ColorHot, C2 = A->ColorHotTo, M1 = A->ColorMirrorHot, M2 = A->ColorMirrorHotTo;
    if (Selected)
        C1 = A->ColorSelected, C2 = A->ColorSelectedTo, M1 = A->ColorMirrorSelected,
        M2 = A->ColorMirrorSelectedTo;
    if (Hot || Selected) {
        if (A->BorderColorTop == clNone)
            DadOrorUdur::DrawRectFill(ACanvas, R, C1, C2, A->BorderColor, 1, gdVertical);
        else
            DrawSelectionGradient(ACanvas, C1, C2, M1, M2, A->BorderColorTop, A->BorderColorBottom,
                                  A->BorderColor, A->EdgeColor, FOwnerSelector->Color(), R, gpFull);
    } else {
        ACanvas->Brush()->SetStyle(bsSolid);
        ACanvas->Brush()->SetColor(FOwnerSelector->Color());
        ACanvas->FillRect(R);
    }
    if (FOwnerSelector->OnDrawItem) {
        FOwnerSelector->OnDrawItem(this, ACanvas, R, Index);
        return;
    }
    TCustomImageList* Images = FOwnerSelector->Images();
    const bool Colour = FOwnerSelector->SelectorType() == stColor;
    TLazyPicture* Lazy = Colour ? nullptr : Item->LazyImage().get();
    const bool Picture = !Colour && (Lazy || Item->HasImage());
    const bool ListImage = !Colour && !Picture && Images && Item->ImageIndex() >= 0;
    Integer BW = 0, BH = 0;
    if (Colour)
        BW = FOwnerSelector->ColorBoxWidth(), BH = FOwnerSelector->ColorBoxHeight();
    else if (Lazy)
        BW = Lazy->Width(), BH = Lazy->Height();
    else if (Picture)
        BW = Item->Image()->Width(), BH = Item->Image()->Height();
    else if (ListImage)
        BW = Images->Width(), BH = Images->Height();
    const bool HasBox = Colour || Picture || ListImage;
    TRect K{R.Left + FItemOffSetX, R.Top + FItemOffSetY, R.Right - FItemOffSetX, R.Bottom - FItemOffSetY};
    TRect T = K;
    ACanvas->Font()->Assign(A->Font());
    if (Hot)
        ACanvas->Font()->SetColor(A->ColorHotText);
    if (Selected)
        ACanvas->Font()->SetColor(A->ColorSelectedText);
    auto Box = [&](Integer X, Integer Y) {
        if (Lazy) {
            Lazy->Draw(ACanvas, X, Y);
        } else if (Picture) {
            ACanvas->Draw(X, Y, Item->Image()->Graphic());
        } else if (ListImage) {
            Images->Draw(ACanvas, X, Y, Item->ImageIndex(), Item->EnabledItem());
        } else if (Colour) {
            ACanvas->Pen()->SetColor(0x000000);
            ACanvas->Pen()->SetWidth(1);
            ACanvas->Brush()->SetStyle(bsSolid);
            ACanvas->Brush()->SetColor(Item->Color());
            ACanvas->Rectangle(X, Y, X + BW, Y + BH);
        }
    };
    auto CentredY = [&] { return Colour ? K.Top : K.Top + (K.Height() - BH) / 2; };
    const AnsiString& Caption = Item->Caption();
    auto Caption_ = [&](bool Centre) {
        TSize S;
        DadOrorUdur::DrawHTMLEX(ACanvas, Caption, T, Images, false, nullptr, S);
        if (Centre && T.Height() > S.cy)
            T.Top += (T.Height() - S.cy) / 2;
        ACanvas->Brush()->SetStyle(bsClear);
        DadOrorUdur::DrawHTMLEX(ACanvas, Caption, T, Images, true, nullptr, S);
        return S;
    };
    switch (FOwnerSelector->ItemLayout()) {
    case ilCaptionLeft:
        if (!Caption.empty()) {
            T.Right -= BW;
            const TSize S = Caption_(true);
            K.Left = T.Left + S.cx + FCaptionGap;
        }
        if (HasBox)
            Box(K.Left, CentredY());
        break;
    case ilCaptionRight:
        if (HasBox) {
            Box(K.Left, CentredY());
            T.Left = K.Left + BW + FCaptionGap;
        }
        if (!Caption.empty())
            Caption_(true);
        break;
    case ilCaptionTop:
        if (!Caption.empty()) {
            T.Bottom -= BH;
            const TSize S = Caption_(false);
            K.Top = T.Top + S.cy + FCaptionGap;
        } else {
            K.Top += (K.Height() - BH) / 2;
        }
        K.Left += (K.Width() - BW) / 2;
        if (HasBox)
            Box(K.Left, K.Top);
        break;
    case ilCaptionBottom:
        if (Caption.empty())
            K.Top += (K.Height() - BH) / 2;
        K.Left += (K.Width() - BW) / 2;
        if (HasBox) {
            Box(K.Left, K.Top);
            T.Top = K.Top + BH + FCaptionGap;
        }
        if (!Caption.empty())
            Caption_(false);
        break;
    }
}

void TCustomItemSelector::DrawItems(TCanvas* ACanvas)
{
    // Only the cells in the part being painted (the visible part of a long list).
    RECT Clip{};
    TRect Area = ClientRect();
    if (ACanvas && ACanvas->HandleAllocated() && GetClipBox(ACanvas->Handle(), &Clip) != ERROR &&
        Clip.Right > Clip.Left && Clip.Bottom > Clip.Top)
        Area = TRect{Clip.Left, Clip.Top, Clip.Right, Clip.Bottom};
    const TPoint Off = ScrollOffset();
    Area = TRect{Area.Left + Off.X, Area.Top + Off.Y, Area.Right + Off.X, Area.Bottom + Off.Y};
    Integer First = 0, Last = -1;
    VisibleRange(Area, First, Last);
    for (Integer I = First; I <= Last; ++I)
        DrawItem(I, ACanvas);
}

void TCustomItemSelector::Paint()
{
    TCustomControl::Paint();
    DrawItems(Canvas());
}

void TCustomItemSelector::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    const Integer I = ItemAtPos(X, Y);
    if (I >= 0 && Items()->Items(I)->EnabledItem())
        SetItemIndex(I);
}

void TCustomItemSelector::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    const Integer I = ItemAtPos(X, Y);
    if (I < 0) {
        SetItemHot(-1);
        return;
    }
    if (I != FItemHot) {
        if (Items()->Items(I)->EnabledItem())
            SetItemHot(I);
        else
            SetItemHot(-1);
        SetHint(Items()->Items(I)->Hint());
        if (Application)
            Application->CancelHint();
    }
}

void TCustomItemSelector::WndProc(TMessage& Message)
{
    TCustomControl::WndProc(Message);
    if (Message.Msg == CM_MOUSELEAVE)
        SetItemHot(-1);
}

// ---- Container -----------------------------------------------------------------------------------

TVadCustomItemSelector::TVadCustomItemSelector(TComponent* AOwner)
    : TScrollingWinControl(AOwner), FItems(std::make_unique<TSelectorItems>(this)),
      FItemAppearance(std::make_unique<TItemAppearance>(this))
{
    // The panel fills the client area and draws the part of the cells the scroll bars show: a
    // panel as large as a long list would pass the largest window there is.
    SetAutoScroll(false);
    SetColor(clWindow);
    FItems->OnChange = [this](TObject*) { UpdateSelectorPanel(); };
    FItemAppearance->OnChange = [](TObject*) {};
    CreateSelectorPanel();
}

TVadCustomItemSelector::~TVadCustomItemSelector() = default;

void TVadCustomItemSelector::CreateSelectorPanel()
{
    if (FPanel)
        return;
    FPanel = New<TCustomItemSelector>(this);
    FPanel->SetParent(this);
    FPanel->SetAlign(alClient);
    FPanel->FOnSelectCell = [this](TObject*) {
        if (OnItemSelect)
            OnItemSelect(this);
    };
    FPanel->UpdateRectAndSize();
}

void TVadCustomItemSelector::UpdateScrollRange()
{
    if (!FPanel)
        return;
    const TSize Content = FPanel->ContentSize();
    HorzScrollBar()->SetRange(Content.cx);
    VertScrollBar()->SetRange(Content.cy);
    FPanel->Invalidate();
}

void TVadCustomItemSelector::UpdateSelectorPanel()
{
    if (FPanel)
        FPanel->UpdateRectAndSize();
}

void TVadCustomItemSelector::SetColumns(Integer Value)
{
    if (Value < 1 || Value == FColumns)
        return;
    FColumns = Value;
    UpdateSelectorPanel();
}

void TVadCustomItemSelector::SetSelectorType(TSelectorType Value)
{
    if (Value != FSelectorType) {
        FSelectorType = Value;
        UpdateSelectorPanel();
    }
}

void TVadCustomItemSelector::SetColorBoxHeight(Integer Value)
{
    if (Value != FColorBoxHeight) {
        FColorBoxHeight = Value;
        UpdateSelectorPanel();
    }
}

void TVadCustomItemSelector::SetColorBoxWidth(Integer Value)
{
    if (Value != FColorBoxWidth) {
        FColorBoxWidth = Value;
        UpdateSelectorPanel();
    }
}

void TVadCustomItemSelector::SetImages(TCustomImageList* Value)
{
    if (Value == FImages)
        return;
    FImages = Value;
    if (Value)
        Value->FreeNotification(this);
    UpdateSelectorPanel();
}

void TVadCustomItemSelector::Notification(TComponent* AComponent, TOperation Operation)
{
    TScrollingWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FImages && !ComponentState().Contains(csDestroying))
        FImages = nullptr;
    if (AComponent == FPanel)
        FPanel = nullptr;
}

void TVadCustomItemSelector::SetItemIndex(Integer Index)
{
    if (!FPanel)
        return;
    FPanel->SetItemIndex(Index);
    ScrollItemInView(FPanel->ItemIndex());
}

void TVadCustomItemSelector::SelectFirst()
{
    if (FPanel) {
        FPanel->SelectFirst();
        ScrollItemInView(ItemIndex());
    }
}

void TVadCustomItemSelector::SelectLast()
{
    if (FPanel) {
        FPanel->SelectLast();
        ScrollItemInView(ItemIndex());
    }
}

void TVadCustomItemSelector::SelectNext()
{
    if (FPanel) {
        FPanel->SelectNext();
        ScrollItemInView(ItemIndex());
    }
}

void TVadCustomItemSelector::SelectPrevious()
{
    if (FPanel) {
        FPanel->SelectPrevious();
        ScrollItemInView(ItemIndex());
    }
}

void TVadCustomItemSelector::HotNext()
{
    if (FPanel) {
        FPanel->HotNext();
        ScrollItemInView(GetItemHot());
    }
}

void TVadCustomItemSelector::HotPrevious()
{
    if (FPanel) {
        FPanel->HotPrevious();
        ScrollItemInView(GetItemHot());
    }
}

void TVadCustomItemSelector::ScrollItemInView(Integer Index)
{
    if (!FPanel || Index < 0 || Index >= FItems->Count() || !VertScrollBar()->IsScrollBarVisible())
        return;
    TRect R = FPanel->GetItemRect(Index);
    const Integer Margin = VertScrollBar()->Margin();
    R.Top -= Margin;
    R.Bottom += Margin;
    // To the container's client coordinates.
    R = TRect{R.Left + FPanel->Left(), R.Top + FPanel->Top(), R.Right + FPanel->Left(),
              R.Bottom + FPanel->Top()};
    const Integer Client = ClientHeight();
    if (R.Top < 0) {
        VertScrollBar()->SetPosition(VertScrollBar()->Position() + R.Top);
    } else if (R.Bottom > Client) {
        if (R.Height() > Client)
            R.Bottom = R.Top + Client;
        VertScrollBar()->SetPosition(VertScrollBar()->Position() + R.Bottom - Client);
    }
}

Integer TVadCustomItemSelector::GetVisibleItemCount()
{
    if (!FPanel || FItems->Count() == 0)
        return 0;
    const Integer CellHeight = FPanel->CellSize().cy;
    // A cell size of nothing (an OnItemSize handler's) shows nothing rather than dividing by zero.
    if (CellHeight <= 0)
        return 0;
    const Integer H = Height() - (HorzScrollBar()->IsScrollBarVisible() ? 20 : 0);
    // No more than there are: a huge Columns must not leave the integers.
    return Integer(std::min<Int64>(Int64(H / CellHeight) * FColumns, FItems->Count()));
}

void TVadCustomItemSelector::GetItemPanelSize(TSize& Size)
{
    Size = FPanel ? FPanel->ContentSize() : TSize{100, 50};
}

void TVadCustomItemSelector::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_GETDLGCODE) {
        Message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return;
    }
    // Dragging the thumb: the position of the drag in full (the message's 16 bits do not hold
    // the positions of a long list).
    if ((Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) && Message.LParam == 0 &&
        (LOWORD(Message.WParam) == SB_THUMBTRACK || LOWORD(Message.WParam) == SB_THUMBPOSITION)) {
        SCROLLINFO Info{};
        Info.cbSize = sizeof(Info);
        Info.fMask = SIF_TRACKPOS;
        const bool Vertical = Message.Msg == WM_VSCROLL;
        if (HandleAllocated() && GetScrollInfo(Handle(), Vertical ? SB_VERT : SB_HORZ, &Info)) {
            (Vertical ? VertScrollBar() : HorzScrollBar())->SetPosition(Info.nTrackPos);
            FPanel->Invalidate();
            return;
        }
    }
    TScrollingWinControl::WndProc(Message);
    if ((Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) && FPanel)
        FPanel->Invalidate();
}
