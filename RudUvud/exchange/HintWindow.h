#pragma once

// The grid's hint window: mini-HTML and wide text in a pop-up with a 3-D frame. The grid keeps one
// for its scroll and sizing hints; the application makes its own for a cell hint whose text needs
// it (THintInfo::HintWindowClass).

#include "platform/forms/Forms.h"

// OnAnchorHint: Anchor (the anchor's title, or its href) may be changed.
using TAnchorHintEvent = std::function<void(TObject* Sender, Integer ARow, Integer ACol, AnsiString& Anchor)>;

// The font family wide-text hints are drawn in: the font of the grid that last built a cell hint
// (all grids of the program share it). User-interface thread only.
const AnsiString& HintFontName();
void SetHintFontName(const AnsiString& Value);

class THTMLHintWindow : public THintWindow {
public:
    explicit THTMLHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}
    // Measures AHint (wide text on one line, other text as mini-HTML), sizes Rect to it with the
    // margins, keeps it inside the monitor nearest its top left corner and shows it topmost
    // without activating it.
    void ActivateHint(TRect Rect, const AnsiString& AHint) override;
    // The size AHint needs inside MaxWidth, without margins: (0, 0, width, height).
    TRect CalcHintRect(Integer MaxWidth, const AnsiString& AHint, void* AData) override;

    Integer TextWidth() const { return FTextWidth; }
    Integer TextHeight() const { return FTextHeight; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void CMTextChanged(TMessage& Message);

private:
    // Measures AHint as ActivateHint and CalcHintRect do; a wide text is decoded into
    // FWideCaption on the way.
    TSize Measure(Integer MaxWidth, const AnsiString& AHint, bool& Wide);

    Integer FTextWidth = 0;
    Integer FTextHeight = 0;
    WideString FWideCaption;
};
