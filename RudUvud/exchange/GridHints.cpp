// Cell hints: what the application's hint shows for the cell under the mouse, and the text and
// title a cell's balloon shows.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/edit/GridText.h"
#include "RudUvud/exchange/GridExchangeState.h"
#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdoz.h"
#include "platform/win/CommCtrl.h"

#include <algorithm>

namespace {

// A hint or balloon shows at most this many characters and lines, so that it fits on the screen.
constexpr std::size_t MostHintChars = 1024;
constexpr int MostHintLines = 20;

// Text cut to the most characters and lines a hint shows, "..." marking the cut.
AnsiString FittedHintText(const AnsiString& Text)
{
    std::size_t End = std::min(Text.size(), MostHintChars);
    int Lines = 1;
    for (std::size_t I = 0; I < End; ++I)
        if (Text[I] == '\n' && ++Lines > MostHintLines) {
            End = I;
            break;
        }
    if (End == Text.size())
        return Text;
    End = std::min(End, MostHintChars - 3);
    // Not inside a UTF-8 sequence.
    while (End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80)
        --End;
    return Text.substr(0, End) + "...";
}

} // namespace

// ---- Properties -----------------------------------------------------------------------------------

bool TDidAririzEvar::HintShowCells() const
{
    return FHintShowCells;
}

void TDidAririzEvar::SetHintShowCells(bool Value)
{
    FHintShowCells = Value;
}

bool TDidAririzEvar::HintShowLargeText() const
{
    return FHintShowLargeText;
}

void TDidAririzEvar::SetHintShowLargeText(bool Value)
{
    FHintShowLargeText = Value;
}

bool TDidAririzEvar::HTMLHint() const
{
    return FHTMLHint;
}

void TDidAririzEvar::SetHTMLHint(bool Value)
{
    FHTMLHint = Value;
}

bool TDidAririzEvar::AnchorHint() const
{
    return FAnchorHint;
}

void TDidAririzEvar::SetAnchorHint(bool Value)
{
    FAnchorHint = Value;
}

bool TDidAririzEvar::UseInternalHintClass() const
{
    return FCore.UseInternalHintClass;
}

void TDidAririzEvar::SetUseInternalHintClass(bool Value)
{
    FCore.UseInternalHintClass = Value;
}

bool TDidAririzEvar::UseHTMLHints() const
{
    return FUseHTMLHints;
}

void TDidAririzEvar::SetUseHTMLHints(bool Value)
{
    FUseHTMLHints = Value;
    HintWindowClass = Value ? HintWindowClassOf<THTMLHintWindow> : HintWindowClassOf<THintWindow>;
}

// ---- The application's hint ------------------------------------------------------------------------

void TDidAririzEvar::CMHintShow(TMessage& Message)
{
    bool CanShow = true;
    if (auto* Info = reinterpret_cast<THintInfo*>(Message.LParam))
        ShowHintProc(Info->HintStr, CanShow, *Info);
    Message.Result = CanShow ? 0 : 1;
}

void TDidAririzEvar::ShowHintProc(AnsiString& HintStr, bool& /*CanShow*/, THintInfo& HintInfo)
{
    Integer ACol = -1, ARow = -1;
    MouseToCell(HintInfo.CursorPos.X, HintInfo.CursorPos.Y, ACol, ARow);
    SetHintFontName(Font()->Name());
    if (ACol >= 0 && ARow >= 0) {
        // 1.
        FHintCell = TGridCoord{ACol, ARow};
        const TRect CR = CellRect(ACol, ARow);
        const Integer W = CR.Width(), H = CR.Height();
        const Integer RC = RemapCol(ACol);
        const AnsiString Text = Cells(RC, ARow);
        const TTextType Kind = TextType(Text, FCore.EnableHTML);
        // 2. A comment shows at the cell's top right corner.
        TPoint HintPos =
            IsComment(RC, ARow, HintStr) ? TPoint{CR.Right, CR.Top} : TPoint{CR.Left, CR.Bottom + 6};
        // 3. An anchor under the mouse gives its title, or its href. The text is hit-tested where
        // painting puts it, as the link cursor is.
        if (Kind == ttHTML && FAnchorHint) {
            TRect R = CR;
            const TPoint O = XYOffset();
            R.Left += O.X + 1;
            R.Top += O.Y + 1;
            if (HasCheckBox(RC, ARow))
                R.Left += ControlLook()->CheckSize;
            TCanvas* C = Canvas();
            C->Font()->Assign(Font());
            AnsiString Anchor, Strip, FocusAnchor, Title, CtrlID, CtrlVal, CtrlType;
            Integer XSize = 0, YSize = 0, Links = 0, MouseLink = 0;
            TRect MouseRect{}, CtrlRect{};
            if (HTMLDrawEx(C, Text, R, FPaint.GridImages, HintInfo.CursorPos.X, HintInfo.CursorPos.Y, -1, -1,
                           1, true, false, false, false, false, false, !FPaint.EnhTextSize, false, 1.0,
                           FCore.URLColor, clNone, clNone, clGray, Anchor, Strip, FocusAnchor, Title, XSize,
                           YSize, Links, MouseLink, MouseRect, CtrlRect, CtrlID, CtrlVal, CtrlType,
                           FPictureCache.get(), nullptr, HandleAllocated() ? Handle() : nullptr) &&
                !Anchor.empty()) {
                AnsiString Hint = Title.empty() ? Anchor : Title;
                if (OnAnchorHint)
                    OnAnchorHint(this, ARow, RC, Hint);
                HintStr = Hint;
                HintPos = TPoint{HintInfo.CursorPos.X + 8, HintInfo.CursorPos.Y - 16};
            }
        }
        // 4. The text of a normal cell. While balloons are on, the balloon shows the cell's text:
        // the hint does not show it a second time, in a second window.
        const bool Normal = ACol >= FixedCols() && ACol < ColCount() - FixedRightCols() &&
                            ARow >= FixedRows() && ARow < RowCount() - FixedFooters();
        const bool Balloons = FBalloon->Enable();
        if (FHintShowCells && Normal && !Balloons) {
            HintPos.Y = CR.Top;
            if (Kind == ttUnicode)
                HintStr = WideToAnsi(GetWideCells(RC, ARow));
            else if (FHTMLHint)
                HintStr = Text;
            else
                HintStr = GetStrippedCell(RC, ARow);
        }
        // 5. The whole text of a cell too small for it.
        if (FHintShowLargeText && !Balloons) {
            const TPoint Size = GetCellTextSize(RC, ARow, WordWrap(), false);
            if (Size.X > W || Size.Y > H) {
                HintPos.Y = CR.Top;
                HintStr =
                    (Kind == ttUnicode || FHTMLHint || Kind != ttHTML) ? Text : GetStrippedCell(RC, ARow);
            }
        }
        // 6. The events have the last word, except on the floating footer's row.
        if (!(FloatingFooter()->Visible() && ARow == RowCount() - 1)) {
            WideString WideHint;
            GetCellHint(ACol, ARow, HintStr, WideHint);
        }
        // A text too long for the screen is cut; cut mark-up would be read wrongly, so a long
        // marked-up hint shows its text.
        if (HintStr.size() > MostHintChars ||
            std::count(HintStr.begin(), HintStr.end(), '\n') >= MostHintLines) {
            if (TextType(HintStr, true) == ttHTML)
                HintStr = HTMLStrip(HintStr);
            HintStr = FittedHintText(HintStr);
        }
        // 7.
        const TTextType HintKind = TextType(HintStr, true);
        if ((HintKind == ttHTML || HintKind == ttUnicode) && FCore.UseInternalHintClass)
            HintInfo.HintWindowClass = HintWindowClassOf<THTMLHintWindow>;
        // 8.
        HintInfo.HintPos = ClientToScreen(HintPos);
    }
    HintInfo.HintColor = FCore.HintColor;
}

void TDidAririzEvar::MoveHints(Integer ACol, Integer ARow)
{
    const TGridCoord At{ACol, ARow};
    if (FHintCell.X != -1 && !(At == FHintCell)) {
        if (Application)
            Application->CancelHint();
        FHintCell = TGridCoord{-1, -1};
    }
    if (FBalloon->Enable() && ACol >= 0 && ARow >= 0 && !(At == FBalloonCell)) {
        if (FToolTip)
            ::SendMessage(FToolTip, TTM_POP, 0, 0);
        FBalloonCell = TGridCoord{-1, -1};
    }
}

// ---- Balloons -------------------------------------------------------------------------------------

void TDidAririzEvar::CellBalloonText(Integer ACol, Integer ARow, AnsiString& Title, AnsiString& Text,
                                     Integer& Icon)
{
    AnsiString S;
    Integer RealCol = -1;
    if (ACol != -1 && ARow != -1) {
        RealCol = RealColIndex(ACol);
        S = GetCellEx(RealCol, ARow);
        switch (TextType(S, FCore.EnableHTML)) {
        case ttHTML:
            S = HTMLStrip(S);
            break;
        case ttRTF:
            S = RTFPlainText(S);
            break;
        case ttUnicode:
            S = WideToAnsi(DecodeWideStr(S));
            break;
        default:
            break;
        }
    }
    for (size_t I = 0; I + 1 < S.size(); ++I)
        if (S[I] == '\t')
            S[I] = ' ';
    size_t First = 0;
    while (First < S.size() && (S[First] == '\r' || S[First] == '\n' || S[First] == '\t'))
        ++First;
    Text = FittedHintText(S.substr(First));
    Icon = biInfo;
    Title = " ";
    if (ACol >= 0 && ARow >= 0) {
        // The cell's own balloon.
        AnsiString OwnTitle, OwnText;
        TBalloonIcon OwnIcon = biNone;
        if (IsBalloon(RealCol, ARow, OwnTitle, OwnText, OwnIcon)) {
            Title = OwnTitle;
            Text = OwnText;
            Icon = OwnIcon;
        }
    }
    if (OnCellBalloon)
        OnCellBalloon(this, RealCol, ARow, Title, Text, Icon);
    FBalloonCell = TGridCoord{ACol, ARow};
    FBalloonText = FittedHintText(Text);
    Text = FBalloonText;
    if (Title.size() > 100)
        Title = Title.substr(0, 97) + "...";
}
