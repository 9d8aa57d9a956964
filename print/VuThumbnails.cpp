#include "print/VuThumbnails.h"

#include "platform/forms/Menus.h"
#include "platform/rtl/Conversions.h"

#include <algorithm>

// ---- TVuThumbnail ----

TVuThumbnail::TVuThumbnail(TComponent* AOwner, TVuThumbnails* Thumbnails)
    : TVuPaperImage(AOwner), FThumbnails(Thumbnails)
{
    SetThumbnail(true);
}

void TVuThumbnail::SetSelected(bool Value)
{
    if (Value != FSelected) {
        FSelected = Value;
        Invalidate();
    }
}

void TVuThumbnail::Paint()
{
    TVuThumbnails* T = FThumbnails;
    // While an update is open, nothing is drawn.
    if (T->FUpdateCount > 0)
        return;
    TCanvas* C = Canvas();
    // The background highlight is filled before the page so the page is drawn over it.
    if (T->FHighlightStyle == vuBackground && FSelected) {
        C->Pen()->SetColor(clBlack);
        C->Pen()->SetWidth(1);
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(T->FSelectedColor);
        C->FillRect(TRect{0, 0, Width(), Height()});
    }
    SetShowContent(!T->FPlainPages);
    TVuPaperImage::Paint();

    HDC DC = C->Handle();
    // The device context is saved so the mapping mode set for the caption does not stay on the
    // canvas after this paint.
    const int Saved = SaveDC(DC);
    SetMapMode(DC, MM_TEXT);
    if (T->FShowCaption) {
        // The caption number is the thumbnail's position in the list plus one, so the third
        // thumbnail gets 3 in place of the '#' field of FPageCaptions.
        const Integer Index = static_cast<Integer>(
            std::find(T->FThumbnails.begin(), T->FThumbnails.end(), this) - T->FThumbnails.begin());
        const AnsiString Text = ReplaceStringFields(T->FPageCaptions, "#", IntToStr(Index + 1));
        C->SetFont(T->FCaptionFont.get());
        C->Font()->SetPixelsPerInch(96);
        C->Brush()->SetStyle(bsClear);
        TColor Color = T->FCaptionFont->Color();
        if (FSelected) {
            Color = T->FSelectedColor;
            // On the filled background the caption in the same colour would vanish.
            if (T->FHighlightStyle == vuBackground)
                Color = InvertColor(Color);
        }
        C->Font()->SetColor(Color);
        const Integer W = C->TextWidth(Text);
        // The caption is centred and starts 4 pixels into the bottom gutter, the band that
        // RescaleThumbnails reserves below the page.
        C->TextOut((Width() - W) / 2, Height() - Gutters().Bottom + 4, Text);
        C->Pen()->SetMode(pmCopy);
    }
    // The other highlight styles draw a frame around the page after the page and caption, one
    // pixel wide, or two for vuThickLine.
    if (T->FHighlightStyle != vuBackground && FSelected) {
        C->Pen()->SetColor(T->FSelectedColor);
        if (T->FHighlightStyle == vuThickLine)
            C->Pen()->SetWidth(2);
        C->Pen()->SetStyle(psSolid);
        C->Brush()->SetStyle(bsClear);
        C->Rectangle(PageRect());
    }
    RestoreDC(DC, Saved);
    C->Refresh();
}

// ---- TVuThumbnails ----

TVuThumbnails::TVuThumbnails(TComponent* AOwner)
    : TVuScrollingPageControl(AOwner), FCaptionFont(std::make_unique<TFont>()),
      FShadow(std::make_unique<TVuShadow>())
{
    SetBounds(0, 0, 240, 115);
    FShadow->SetWidth(2);
    // A shadow change only repaints, while a caption-font change rebuilds, because the font height
    // sets the caption band in each thumbnail's size.
    FShadow->OnChange = [this](TObject*) { RepaintThumbnails(); };
    FCaptionFont->OnChange = [this](TObject*) { UpdateThumbnails(); };
}

TVuThumbnails::~TVuThumbnails()
{
    // Detached so that changes to the font during teardown do not start a rebuild.
    FCaptionFont->OnChange = nullptr;
    if (FPreview) {
        // Undoes the registration from SetPreview so the preview keeps no reference to this
        // control.
        FPreview->RemoveAssociatedComponent(this);
        FPreview->RemoveFreeNotification(this);
        FPreview = nullptr;
    }
    // The thumbnails use the shadow held here.
    FreeThumbnails();
}

void TVuThumbnails::FreeThumbnails()
{
    // Swapped out first, so the list is already empty while each thumbnail is freed.
    std::vector<TVuThumbnail*> Old;
    Old.swap(FThumbnails);
    for (TVuThumbnail* T : Old)
        T->Free();
}

void TVuThumbnails::SetPreview(TVuPreview* Value)
{
    if (Value == FPreview)
        return;
    if (FPreview) {
        // The old preview's thumbnails go before switching, because they show that preview's
        // pages.
        FreeThumbnails();
        FPreview->RemoveAssociatedComponent(this);
        FPreview->RemoveFreeNotification(this);
    }
    FPreview = Value;
    if (FPreview) {
        FPreview->AddAssociatedComponent(this);
        // The free notification lets Notification drop the pointer and the thumbnails when the
        // preview is destroyed.
        FPreview->FreeNotification(this);
        UpdateThumbnails();
    }
}

void TVuThumbnails::Notification(TComponent* AComponent, TOperation Operation)
{
    TVuScrollingPageControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPreview) {
        FreeThumbnails();
        FPreview = nullptr;
    }
}

TVuThumbnail* TVuThumbnails::GetThumbnail(Integer Index) const
{
    if (Index < 0 || Index >= ThumbnailCount())
        return nullptr;
    return FThumbnails[Index];
}

void TVuThumbnails::SetThumbnail(Integer Index, TVuThumbnail* Thumbnail)
{
    if (Index >= 0 && Index < ThumbnailCount())
        FThumbnails[Index] = Thumbnail;
}

void TVuThumbnails::UpdateThumbnails()
{
    DisableAutoRange();
    // After the list is freed, ResizeThumbList finds a count of 0 and creates one thumbnail for
    // every page, which then gets its page through Repaginate.
    FreeThumbnails();
    ResizeThumbList();
    RescaleThumbnails();
    RedrawThumbnails();
    EnableAutoRange();
    if (FPreview)
        SetItemIndex(FPreview->GetCurrentPageNum() - 1);
}

void TVuThumbnails::ResizeThumbList()
{
    // Nothing changes without a preview or when the count already matches; otherwise thumbnails
    // are added or removed at the end until there is one for each page.
    if (!FPreview || ThumbnailCount() == FPreview->GetNumPages())
        return;
    while (ThumbnailCount() < FPreview->GetNumPages())
        AddThumbnail();
    while (ThumbnailCount() > FPreview->GetNumPages())
        DeleteThumbnail();
    Repaginate();
}

void TVuThumbnails::Repaginate()
{
    for (Integer I = 0; I < ThumbnailCount(); ++I)
        FThumbnails[I]->SetPage(FPreview->GetPage(I + 1));
}

void TVuThumbnails::AddThumbnail()
{
    // Each new thumbnail gets the shared shadow, the current popup menu, and a mouse handler that
    // selects it.
    auto* T = New<TVuThumbnail>(this, this);
    T->SetShadow(FShadow.get());
    T->SetPopupMenu(FThumbPopup);
    T->OnMouseDown = [this](TObject* Sender, TMouseButton, TShiftState, Integer, Integer) {
        ThumbMouseDown(Sender);
    };
    FThumbnails.push_back(T);
}

void TVuThumbnails::DeleteThumbnail()
{
    if (FThumbnails.empty())
        return;
    TVuThumbnail* T = FThumbnails.back();
    FThumbnails.pop_back();
    T->Free();
}

void TVuThumbnails::RescaleThumbnails()
{
    // A font Height is negative when it gives the character height in pixels, so Height -11 makes
    // a band of 15: 4 pixels of space plus 11 for the text.
    const Integer Band = FShowCaption ? 4 - FCaptionFont->Height() : 0;
    const Integer S = FThumbSpacing;
    for (TVuThumbnail* T : FThumbnails) {
        T->SetGutters(TRect{S, S, S, S + Band});
        T->SetZoom(FThumbSize + 2);
        const TSize E = T->GetPageExtent(96);
        // With spacing 5 and band 15, a thumbnail is 10 pixels wider and 25 taller than its page
        // extent.
        T->SetBounds(T->Left(), T->Top(), E.cx + 2 * S, E.cy + 2 * S + Band);
    }
}

void TVuThumbnails::RedrawThumbnails()
{
    // A grid needs at least one thumbnail a row.
    const Integer Columns = std::max(FGridWidth, 1);
    const Integer Current = FPreview ? FPreview->GetCurrentPageNum() : 0;
    // Positions are offset by the scroll positions so thumbnails land in the right place while the
    // control is scrolled.
    const Integer HPos = HorzScrollBar()->Position(), VPos = VertScrollBar()->Position();
    Integer X = 0, Y = 0;
    DisableAutoRange();
    for (Integer I = 0; I < ThumbnailCount(); ++I) {
        TVuThumbnail* T = FThumbnails[I];
        // Selection is set again from the preview's current page, because the thumbnails were just
        // rebuilt.
        T->SetSelected(FHighlight && I + 1 == Current);
        T->SetBounds(X - HPos, Y - VPos, T->Width(), T->Height());
        if (T->Parent() != this)
            T->SetParent(this);
        switch (FLayout) {
        case vuThumbHorz:
            // Each step is one pixel less than the thumbnail's size, so neighbours share a border
            // line.
            X += T->Width() - 1;
            break;
        case vuThumbVert:
            Y += T->Height() - 1;
            break;
        case vuThumbGrid:
            // With 3 columns, I = 0 and 1 move right, and I = 2 starts a new row at X 0.
            if ((I + 1) % Columns != 0) {
                X += T->Width() - 1;
            } else {
                X = 0;
                Y += T->Height() - 1;
            }
            break;
        }
    }
    EnableAutoRange();
}

void TVuThumbnails::SetItemIndex(Integer Value)
{
    // An unchanged index does nothing, so callers set -1 first when they need the selection
    // applied again.
    if (Value == FItemIndex)
        return;
    // An index of -1 or beyond the list finds no thumbnail, so nothing is deselected or selected
    // for it.
    if (TVuThumbnail* Old = GetThumbnail(FItemIndex))
        Old->SetSelected(false);
    FItemIndex = Value;
    TVuThumbnail* New = GetThumbnail(FItemIndex);
    if (New && FHighlight)
        New->SetSelected(true);
    if (FPreview && FScrollIntoView && New)
        ScrollInView(New);
}

void TVuThumbnails::ThumbMouseDown(TObject* Sender)
{
    // Clicks during an update are ignored, as the list may be out of step with the pages.
    if (FUpdateCount > 0)
        return;
    auto It = std::find(FThumbnails.begin(), FThumbnails.end(), Sender);
    if (It == FThumbnails.end())
        return;
    SetItemIndex(static_cast<Integer>(It - FThumbnails.begin()));
    // The click also moves the preview to that page, which is one more than the index.
    if (FPreview)
        FPreview->SetCurrentPageNum(FItemIndex + 1);
}

void TVuThumbnails::RepaintThumbnails()
{
    for (TVuThumbnail* T : FThumbnails)
        T->Invalidate();
}

void TVuThumbnails::SetCaptionFont(TFont* Value)
{
    FCaptionFont->Assign(Value);
    UpdateThumbnails();
}

void TVuThumbnails::SetPageCaptions(const AnsiString& Value)
{
    if (Value != FPageCaptions) {
        FPageCaptions = Value;
        RepaintThumbnails();
    }
}

void TVuThumbnails::SetGridWidth(Integer Value)
{
    if (Value != FGridWidth) {
        FGridWidth = Value;
        RedrawThumbnails();
    }
}

void TVuThumbnails::SetHighlight(bool Value)
{
    if (Value != FHighlight) {
        FHighlight = Value;
        RepaintThumbnails();
    }
}

void TVuThumbnails::SetHighlightStyle(TVuHighlightStyle Value)
{
    if (Value != FHighlightStyle) {
        FHighlightStyle = Value;
        RepaintThumbnails();
    }
}

void TVuThumbnails::SetLayout(TVuThumbNailLayout Value)
{
    if (Value != FLayout) {
        FLayout = Value;
        RedrawThumbnails();
    }
}

void TVuThumbnails::SetPlainPages(bool Value)
{
    if (Value != FPlainPages) {
        FPlainPages = Value;
        RepaintThumbnails();
    }
}

void TVuThumbnails::SetSelectedColor(TColor Value)
{
    if (Value != FSelectedColor) {
        FSelectedColor = Value;
        RepaintThumbnails();
    }
}

void TVuThumbnails::SetShadow(TVuShadow* Value)
{
    FShadow->Assign(Value);
    RepaintThumbnails();
}

void TVuThumbnails::SetShowCaption(bool Value)
{
    if (Value != FShowCaption) {
        FShowCaption = Value;
        UpdateThumbnails();
    }
}

void TVuThumbnails::SetThumbPopup(TPopupMenu* Value)
{
    FThumbPopup = Value;
    for (TVuThumbnail* T : FThumbnails)
        T->SetPopupMenu(Value);
}

void TVuThumbnails::SetThumbSize(Integer Value)
{
    if (Value != FThumbSize) {
        FThumbSize = Value;
        UpdateThumbnails();
    }
}

void TVuThumbnails::SetThumbSpacing(Integer Value)
{
    if (Value != FThumbSpacing) {
        FThumbSpacing = Value;
        UpdateThumbnails();
    }
}

void TVuThumbnails::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case VU_BEGINUPDATE:
        ++FUpdateCount;
        return;
    case VU_ENDUPDATE:
        // Updates nest: only the end that closes the outermost begin rebuilds, and an end without
        // a begin is ignored.
        if (FUpdateCount > 0 && --FUpdateCount == 0)
            UpdateThumbnails();
        return;
    case VU_HEADERFOOTERCHANGED:
        for (TVuThumbnail* T : FThumbnails)
            T->InvalidatePage();
        return;
    case VU_NUMPAGESCHANGED:
    case VU_PAPERSIZECHANGED:
        UpdateThumbnails();
        return;
    case VU_PAGECONTENTCHANGED:
        if (FPreview) {
            // The current page is the one being drawn on or dragged about.
            if (TVuThumbnail* T = GetThumbnail(FPreview->GetCurrentPageNum() - 1))
                T->InvalidatePage();
            // A page turned or resized, the current one or any other, takes its new shape and
            // the thumbnails after it move.
            bool Reshaped = false;
            // A thumbnail whose paper size differs from its page's size gets the page set again so
            // it takes the page's new shape.
            for (TVuThumbnail* T : FThumbnails)
                if (TVuPage* P = T->Page();
                    P && !EqualVuPoints(TVuPoint{P->PageSize().Width, P->PageSize().Height},
                                        TVuPoint{T->PaperSize().Width, T->PaperSize().Height})) {
                    T->SetPage(P);
                    Reshaped = true;
                }
            if (Reshaped) {
                RescaleThumbnails();
                RedrawThumbnails();
            }
            // Setting -1 first forces the current page to be selected and scrolled into view
            // again, even when the index did not change.
            SetItemIndex(-1);
            SetItemIndex(FPreview->GetCurrentPageNum() - 1);
        }
        return;
    case VU_PAGENUMCHANGED:
        if (FPreview)
            SetItemIndex(FPreview->GetCurrentPageNum() - 1);
        return;
    default:
        break;
    }
    TVuScrollingPageControl::WndProc(Message);
}
