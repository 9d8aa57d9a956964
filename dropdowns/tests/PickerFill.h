#pragma once

// Filling the pickers' lists with many numbered items, and pictures of one colour, the same way in
// the tests and in the benchmark of the dropdowns.

#include "dropdowns/ColorPicker.h"
#include "dropdowns/DavEdevaRuvuviZaroDizu.h"
#include "dropdowns/RozUvodudIvavAvuv.h"

#include "platform/forms/Graphics.h"
#include "platform/rtl/Conversions.h"

#include <memory>

namespace droptest {

// The captions Stem + "0", Stem + "1", ...
inline auto Numbered(const char* Stem)
{
    return [Stem](Integer I) { return Stem + IntToStr(I); };
}

// The same, but the last of Count called Last (a caption the type-ahead finds at the far end).
inline auto NumberedTo(const char* Stem, Integer Count, const char* Last)
{
    return [Stem, Count, Last](Integer I) { return I == Count - 1 ? AnsiString(Last) : Stem + IntToStr(I); };
}

// The colour picker's list made Count colours, the I-th of colour I * 37 and caption CaptionOf(I).
template <class TCaption> void FillColours(TZerUdiraZiruziZidaZore* C, Integer Count, TCaption CaptionOf)
{
    C->Colors()->Clear();
    C->Colors()->BeginUpdate();
    for (Integer I = 0; I < Count; ++I) {
        TColorItem* Item = C->Colors()->Add();
        Item->SetColor(TColor(I * 37 % 0xFFFFFF));
        Item->SetCaption(CaptionOf(I));
    }
    C->Colors()->EndUpdate();
}

// Count items added to a picker's Items (the image or the detail picker's), of captions
// CaptionOf(I), in one update.
template <class TItems, class TCaption> void FillCaptions(TItems* Items, Integer Count, TCaption CaptionOf)
{
    Items->BeginUpdate();
    for (Integer I = 0; I < Count; ++I)
        Items->Add()->SetCaption(CaptionOf(I));
    Items->EndUpdate();
}

// Count detail items "Item <I>", each with the note "<b>note</b> <I>" (markup in every row).
inline void FillNotedDetails(TRozUvodudIvavAvuv* D, Integer Count)
{
    D->Items()->BeginUpdate();
    for (Integer I = 0; I < Count; ++I) {
        TDetailItem* Item = D->Items()->Add();
        Item->SetCaption("Item " + IntToStr(I));
        Item->SetNotes("<b>note</b> " + IntToStr(I));
    }
    D->Items()->EndUpdate();
}

// Count rows added to the lookup picker, each of one cell CaptionOf(I), in one update.
template <class TCaption> void FillRows(TDavEdevaRuvuviZaroDizu* L, Integer Count, TCaption CaptionOf)
{
    L->BeginUpdate();
    for (Integer I = 0; I < Count; ++I)
        L->Items()->Add()->Text()->Add(CaptionOf(I));
    L->EndUpdate();
}

// A bitmap of W by H pixels all of Color.
inline std::unique_ptr<TBitmap> SolidBitmap(Integer W, Integer H, TColor Color)
{
    std::unique_ptr<TBitmap> B(New<TBitmap>());
    B->SetSize(W, H);
    B->Canvas()->Brush()->SetColor(Color);
    B->Canvas()->FillRect(TRect{0, 0, W, H});
    return B;
}

} // namespace droptest
