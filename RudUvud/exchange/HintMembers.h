// Members of TDidAririzEvar declared by the cell hints and the balloon tool tips
// (exchange/GridHints.cpp, exchange/GridToolTips.cpp). Included only inside the class body in
// core/RudUvud.h.

public:
// ======== Cell hints (exchange/GridHints.cpp) ========
// The application's hint for the cell under HintInfo.CursorPos: its comment, the title (or href)
// of a mini-HTML anchor under the mouse, its text (HintShowCells), its clipped text
// (HintShowLargeText), then what OnGridHint and OnGridWideHint make of it; mini-HTML and wide
// text go to THTMLHintWindow while UseInternalHintClass is on. Never sets CanShow.
void ShowHintProc(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo);
// Every normal cell shows its text as its hint.
bool HintShowCells() const;
void SetHintShowCells(bool Value);
// A cell whose text is larger than the cell shows the whole text as its hint.
bool HintShowLargeText() const;
void SetHintShowLargeText(bool Value);
// Cell text hints keep their mini-HTML (shown formatted) instead of being stripped of it.
bool HTMLHint() const;
void SetHTMLHint(bool Value);
// A mini-HTML anchor under the mouse gives its title (or href) as the hint.
bool AnchorHint() const;
void SetAnchorHint(bool Value);
// Hints with mini-HTML or wide text are shown in THTMLHintWindow.
bool UseInternalHintClass() const;
void SetUseInternalHintClass(bool Value);
// Makes THTMLHintWindow the hint window class of the whole program (true) or the platform's
// plain one (false): the last grid that sets it wins.
bool UseHTMLHints() const;
void SetUseHTMLHints(bool Value);
// The cell whose application hint was built last, (-1, -1) when none.
TGridCoord HintCell() const
{
    return FHintCell;
}
TAnchorHintEvent OnAnchorHint;

// ======== Balloon tool tips (exchange/GridToolTips.cpp) ========
// The handler of Balloon.OnEnableChange: balloons start or end (not while loading).
void BalloonChange(TObject* Sender);
// Creates the balloon tool tip over the grid's client area with Balloon's delays and
// transparency, once; BalloonDone destroys it.
void BalloonInit();
void BalloonDone();
// The balloon tool-tip window, nullptr when there is none.
HWND ToolTipHandle() const
{
    return FToolTip;
}
// The cell whose balloon shows, (-1, -1) when none.
TGridCoord BalloonCell() const
{
    return FBalloonCell;
}

protected:
void CMHintShow(TMessage& Message);
void CreateToolTip();
void DestroyToolTip();
// Adds the grid's client area as the tool tip's one tool, its text asked for at each showing;
// Title (cut to 255 characters) and IconType (0 .. 3, else 0) head the balloon. Text is unused.
void AddToolTip(Integer IconType, const AnsiString& Text, const AnsiString& Title);
// The mouse is over (ACol, ARow): a hint or balloon shown for another cell goes.
void MoveHints(Integer ACol, Integer ARow);

private:
TGridCoord FHintCell{-1, -1};
TGridCoord FBalloonCell{-1, -1};
// The balloon text the tool tip shows (at most 1024 characters); it stays with the grid while the
// tool tip reads it.
AnsiString FBalloonText;
HWND FToolTip = nullptr;
bool FHintShowCells = false;
bool FHintShowLargeText = false;
bool FHTMLHint = false;
bool FAnchorHint = false;
bool FUseHTMLHints = false;
