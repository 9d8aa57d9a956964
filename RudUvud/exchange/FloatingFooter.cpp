// The floating footer: its settings and the panel that paints it. The panel shows the columns
// in the order the grid shows them (the fixed ones, then the scrolling ones from LeftCol), so it
// follows horizontal scrolling; being a child window docked at the bottom, it stays in place
// while the rows scroll. The fsFixedLastRow style paints the grid's last row through the grid's
// own cell painting, so footer and grid look alike.

#include "RudUvud/exchange/FloatingFooter.h"

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/edit/GridPaintState.h"

#include "RudUvud/support/Daehtmle.h"
#include "platform/rtl/Conversions.h"

// ---- Settings ---------------------------------------------------------------------------------------

TFloatingFooter::TFloatingFooter(TDidAririzEvar* AGrid) : FGrid(AGrid) {}

// Holds the floating footer's settings and paints them in a panel that the grid owns. Each setter
// stores its value first and only then reaches the panel through the grid, so a value set before
// the panel exists is kept, and CreateWnd applies the height later. Paint picks one of three
// styles. Each style fills the width summed over FooterSequence, paints its content and returns a
// right edge for the border line. The same sequence turns a mouse X into a column for hints, moves
// and clicks, so painting and hit testing agree on column order.
TFooterPanel* TFloatingFooter::Panel() const
{
    return FGrid ? FGrid->FooterPanel() : nullptr;
}

void TFloatingFooter::Assign(TPersistent* Source)
{
    // Any source that is not a floating footer leaves this object unchanged.
    auto* S = dynamic_cast<TFloatingFooter*>(Source);
    if (!S)
        return;
    CalculateHiddenRows = S->CalculateHiddenRows;
    FColor = S->FColor;
    FColumn = S->FColumn;
    FCustomTemplate = S->FCustomTemplate;
    FFooterStyle = S->FFooterStyle;
    // Visibility and hint go through their setters after FFooterStyle is copied, because
    // SetVisible works out the grid's footer count and row flag from the style.
    SetVisible(S->FVisible);
    SetShowHint(S->FShowHint);
}

void TFloatingFooter::Invalidate()
{
    if (TFooterPanel* P = Panel())
        P->Invalidate();
}

void TFloatingFooter::SetHeight(Integer Value)
{
    FHeight = Value;
    // The panel is one pixel shorter than the stored height, so 20 gives a panel of 19. A height
    // of zero or less is stored but leaves the panel as it was.
    if (TFooterPanel* P = Panel(); P && Value > 0)
        P->SetHeight(Value - 1);
}

void TFloatingFooter::SetVisible(bool Value)
{
    FVisible = Value;
    TFooterPanel* P = Panel();
    if (P) {
        // A hidden footer also gets a panel height of 0, so it takes no room at the bottom.
        P->SetHeight(Value ? FHeight - 1 : 0);
        P->SetVisible(Value);
    }
    if (!FGrid)
        return;
    // The grid gets one fixed footer only when a panel exists, reports itself visible and uses the
    // last-row style; in every other case it gets 0.
    FGrid->SetFixedFooters(P && P->Visible() && FFooterStyle == fsFixedLastRow ? 1 : 0);
    FGrid->SetFooterRowFlag(FFooterStyle == fsFixedLastRow && Value);
    FGrid->Invalidate();
}

void TFloatingFooter::SetColor(TColor Value)
{
    FColor = Value;
    Invalidate();
}

void TFloatingFooter::SetFooterStyle(TFooterStyle Value)
{
    FFooterStyle = Value;
    if (FGrid) {
        // Only the row flag follows the style here; the grid is repainted because the last-row
        // style changes how its last row is drawn.
        FGrid->SetFooterRowFlag(Value == fsFixedLastRow && FVisible);
        FGrid->Invalidate();
    }
    Invalidate();
}

void TFloatingFooter::SetColumn(Integer Value)
{
    FColumn = Value;
    Invalidate();
}

void TFloatingFooter::SetCustomTemplate(const AnsiString& Value)
{
    FCustomTemplate = Value;
    Invalidate();
}

void TFloatingFooter::SetEnableCalculation(bool Value)
{
    // Stored only: nothing is repainted.
    FCalculationEnabled = Value;
}

void TFloatingFooter::SetShowHint(bool Value)
{
    FShowHint = Value;
    if (TFooterPanel* P = Panel())
        P->SetShowHint(Value);
}

void TFloatingFooter::SetBorderColor(TColor Value)
{
    // Setting the same colour again returns early and skips the repaint.
    if (Value == FBorderColor)
        return;
    FBorderColor = Value;
    Invalidate();
}

TColumnCalcType TFloatingFooter::GetColumnCalc(Integer ACol) const
{
    // A column's calculation is kept in the cell properties of the grid's last row. An empty grid
    // (Last = -1), a negative column or a cell without properties all give acNONE.
    const Integer Last = FGrid->GetRowCountEx() - 1;
    if (ACol < 0 || Last < 0 || !FGrid->HasCellProperties(ACol, Last))
        return acNONE;
    return FGrid->GetCellProperties(ACol, Last)->CalcType();
}

void TFloatingFooter::SetColumnCalc(Integer ACol, TColumnCalcType Value)
{
    const Integer Last = FGrid->GetRowCountEx() - 1;
    if (ACol < 0 || Last < 0)
        return;
    FGrid->GetCellProperties(ACol, Last)->SetCalcType(Value);
    // The footer cell is refreshed after its calculation type changes.
    FGrid->UpdateCell(TStoredCell{TRealCol(ACol), TDisplRow(Last)});
}

// ---- The grid's side ----------------------------------------------------------------------------

TCanvas* TDidAririzEvar::GetFooterCanvas()
{
    return FFooterPanel ? FFooterPanel->Canvas() : nullptr;
}

// ---- Panel ------------------------------------------------------------------------------------------

TFooterPanel::TFooterPanel(TComponent* AOwner)
    : TCustomPanel(AOwner), FGrid(dynamic_cast<TDidAririzEvar*>(AOwner))
{
}

// Each time the window is created, the panel takes the full stored height, or 0 while hidden. Only
// then does OnCreatedFloatingFooter fire.
void TFooterPanel::CreateWnd()
{
    TCustomPanel::CreateWnd();
    if (!FGrid || !FGrid->FloatingFooter())
        return;
    TFloatingFooter* FF = FGrid->FloatingFooter();
    SetHeight(FF->Visible() ? FF->Height() : 0);
    if (FGrid->OnCreatedFloatingFooter)
        FGrid->OnCreatedFloatingFooter(FGrid);
}

void TFooterPanel::WndProc(TMessage& Message)
{
    // Hint and mouse-leave messages are handled here; every other message goes to the panel's
    // usual handling.
    switch (Message.Msg) {
    case CM_HINTSHOW:
        CMHintShow(Message);
        return;
    case CM_MOUSELEAVE:
        CMMouseLeave(Message);
        return;
    default:
        TCustomPanel::WndProc(Message);
    }
}

// Fixed columns come first, then scrolling columns from LeftCol, but never from below the fixed
// count. With 1 fixed column, LeftCol 4 and 7 columns the result is 0, 4, 5, 6.
std::vector<Integer> TFooterPanel::FooterSequence()
{
    std::vector<Integer> Seq;
    for (Integer K = 0; K < FGrid->GetFixedColsEx(); ++K)
        Seq.push_back(K);
    for (Integer K = std::max(FGrid->LeftCol(), FGrid->GetFixedColsEx()); K < FGrid->GetColCountEx(); ++K)
        Seq.push_back(K);
    return Seq;
}

// Column widths are summed in sequence order until they reach X, so a point on a boundary belongs
// to the left column. With widths 64 and 80, X = 64 gives the first column and X = 65 the second.
// Any X beyond the total gives -1.
Integer TFooterPanel::FooterColumnAt(Integer X)
{
    Integer Right = 0;
    for (Integer K : FooterSequence()) {
        Right += FGrid->ColWidths(K);
        if (Right >= X)
            return K;
    }
    return -1;
}

// Mirrors across the client width and swaps the edges' roles: with a width of 300, Left 10 and
// Right 70 become 290 and 230.
TRect TFooterPanel::RTLCoord(bool RightToLeft, const TRect& Rect)
{
    if (!RightToLeft)
        return Rect;
    const Integer W = ClientWidth();
    return TRect{W - Rect.Left, Rect.Top, W - Rect.Right, Rect.Bottom};
}

// Replaces each <#N> with the text of column N in the grid's current row. For example, "Sum: <#2>"
// becomes "Sum: " followed by that cell's text.
AnsiString TFooterPanel::HTMLColReplace(const AnsiString& Template)
{
    AnsiString Out;
    AnsiString Rest = Template;
    for (auto Open = Rest.find("<#"); Open != AnsiString::npos; Open = Rest.find("<#")) {
        Out += Rest.substr(0, Open);
        const auto Close = Rest.find('>', Open + 2);
        if (Close == AnsiString::npos) {
            // An unterminated placeholder stays as text; looking for its end again would never
            // finish.
            Out += Rest.substr(Open);
            return Out;
        }
        const AnsiString Content = Rest.substr(Open + 2, Close - Open - 2);
        // The consumed text and placeholder are erased, so the next search starts after this
        // placeholder.
        Rest.erase(0, Close + 1);
        Integer N = 0, Code = 0;
        // Content that is not a number leaves Code non-zero, so the placeholder is dropped.
        Val(Content, N, Code);
        // A column outside the grid shows nothing, like a cell that holds nothing.
        if (Code == 0 && N >= 0 && N < FGrid->GetColCountEx())
            Out += FGrid->GetCellEx(N, FGrid->Row());
    }
    return Out + Rest;
}

// ---- Painting ---------------------------------------------------------------------------------------

TRect TFooterPanel::FillFooterArea(Integer FooterWidth)
{
    const TRect Client = ClientRect();
    TRect Area = Client;
    // The footer colour covers only the columns' total width, anchored at the right edge in
    // right-to-left layouts.
    if (FGrid->UseRightToLeftAlignment()) {
        Area.Left = Client.Right - FooterWidth;
    } else {
        Area.Right = FooterWidth;
    }
    TCanvas* C = Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FGrid->FloatingFooter()->Color());
    C->Pen()->SetColor(FGrid->FloatingFooter()->Color());
    C->Pen()->SetWidth(1);
    C->FillRect(Area);
    // The rest of the client area gets the grid's own colour.
    FillOutsideFooterArea(Area);
    return Area;
}

void TFooterPanel::FillOutsideFooterArea(const TRect& Area)
{
    const TRect Client = ClientRect();
    TCanvas* C = Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FGrid->Color());
    C->Pen()->SetColor(FGrid->Color());
    if (Area.Left > Client.Left)
        C->FillRect(TRect{Client.Left, Client.Top, Area.Left, Client.Bottom});
    // The left edge is clamped so an area ending left of the client does not reverse the
    // rectangle.
    if (Area.Right < Client.Right)
        C->FillRect(TRect{std::max(Area.Right, Client.Left), Client.Top, Client.Right, Client.Bottom});
}

void TFooterPanel::DrawPreviewFrame(const TRect& Area)
{
    // Gray bottom and right edges with white top and left edges give the preview a sunken frame.
    TCanvas* C = Canvas();
    C->Pen()->SetColor(clGray);
    C->MoveTo(Area.Left, Area.Bottom);
    C->LineTo(Area.Right - 1, Area.Bottom);
    C->LineTo(Area.Right - 1, Area.Top);
    C->Pen()->SetColor(clWhite);
    C->LineTo(Area.Left, Area.Top);
    C->LineTo(Area.Left, Area.Bottom);
}

void TFooterPanel::Paint()
{
    if (!FGrid || !FGrid->FloatingFooter())
        return;
    SetBiDiMode(FGrid->BiDiMode());
    // A style outside the three cases leaves the border line across the whole client width.
    Integer Right = ClientWidth();
    switch (FGrid->FloatingFooter()->FooterStyle()) {
    case fsFixedLastRow:
        Right = PaintLastRow();
        break;
    case fsColumnPreview:
        Right = PaintColPreview();
        break;
    case fsCustomPreview:
        Right = PaintCustomPreview();
        break;
    }
    const TColor Border = FGrid->FloatingFooter()->BorderColor();
    // clNone turns off the top border line.
    if (Border != clNone) {
        Canvas()->Pen()->SetColor(Border);
        Canvas()->MoveTo(0, 0);
        Canvas()->LineTo(Right, 0);
    }
}

namespace {

bool RaisedLook(TGridLook L)
{
    // These looks get the white left edges and the one-pixel inset in PaintLastRow.
    return L == glSoft || L == glZIV || L == glXP || L == glVista;
}

// Clears the grid's footer-painting flag however the painting ends.
struct TFooterPaintingScope {
    explicit TFooterPaintingScope(bool& AFlag) : Flag(AFlag) { Flag = true; }
    ~TFooterPaintingScope() { Flag = false; }
    TFooterPaintingScope(const TFooterPaintingScope&) = delete;
    TFooterPaintingScope& operator=(const TFooterPaintingScope&) = delete;
    bool& Flag;
};

// Black text for the preview styles, the grid's selection text colour back afterwards.
struct TSelectionTextScope {
    explicit TSelectionTextScope(TDidAririzEvar* AGrid) : Grid(AGrid), Saved(AGrid->SelectionTextColor())
    {
        Grid->SetSelectionTextColor(clBlack);
    }
    ~TSelectionTextScope() { Grid->SetSelectionTextColor(Saved); }
    TSelectionTextScope(const TSelectionTextScope&) = delete;
    TSelectionTextScope& operator=(const TSelectionTextScope&) = delete;
    TDidAririzEvar* Grid;
    TColor Saved;
};

} // namespace

Integer TFooterPanel::PaintLastRow()
{
    TDidAririzEvar* G = FGrid;
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    const bool RTL = G->UseRightToLeftAlignment();
    const std::vector<Integer> Seq = FooterSequence();
    Integer FW = 0;
    for (Integer K : Seq)
        FW += G->ColWidths(K);
    // The grid's last row is the row shown in the footer.
    const Integer L = G->GetRowCountEx() - 1;
    const Integer FixedCols = G->GetFixedColsEx();
    const TGridOptions O = G->Options();
    const bool VertLines = O.Contains(goFixedVertLine);
    const bool HorzLines = O.Contains(goFixedHorzLine);
    // A raised look counts only when the grid is not flat.
    const bool Raised = RaisedLook(G->Look()) && !G->Flat();
    // 1.
    FillFooterArea(FW);
    // 2. Column lines: a white left edge in the raised looks, the grid line along the top and at
    // the right of each column.
    Integer X = RTL ? Client.Width() : 0;
    // X walks from the leading edge, left to right or right to left, drawing each column's
    // separator lines as it goes.
    for (Integer K : Seq) {
        const Integer W = G->ColWidths(K);
        C->Pen()->SetColor(clWhite);
        C->MoveTo(X, Client.Bottom);
        if (VertLines && Raised)
            C->LineTo(X, Client.Top);
        C->MoveTo(X, Client.Top);
        X += RTL ? -W : W;
        C->Pen()->SetColor(G->GridLineColor());
        if (HorzLines)
            C->LineTo(X - 1, Client.Top);
        C->MoveTo(X - 1, Client.Top);
        // Separators of scrolling columns are gray, except in the Vista look; fixed columns keep
        // the grid line colour.
        if (K >= FixedCols && G->Look() != glVista)
            C->Pen()->SetColor(clGray);
        if (VertLines)
            C->LineTo(X - 1, Client.Bottom);
    }
    // 3. Cells.
    TRect R = Client;
    if (HorzLines)
        R.Top += 1;
    // Cells are laid out from 0 in left-to-right order and mirrored per cell by RTLCoord.
    R.Left = 0;
    TFooterPaintingScope Painting(G->FFooterPainting);
    for (Integer K : Seq) {
        // K is a shown column; the footer row's blocks are kept by real column.
        const Integer RK = G->RealColIndex(K);
        // A merged cell reaches the right edge the grid computes for the merge. Otherwise the cell
        // stops one pixel short of its column width, leaving the separator line uncovered.
        R.Right = G->IsMergedCell(RK, L) ? G->CellRect(K, L).Right - 1 : R.Left + G->ColWidths(K) - 1;
        if (HorzLines && Raised)
            R.Left += 1;
        const TRect Drawn = RTLCoord(RTL, R);
        const bool Scrolling = K >= FixedCols;
        // Only scrolling columns get custom colours. The brush starts as clNone, so a handler that
        // sets no colour fills nothing. A colour stored for the cell is painted over the
        // handler's.
        if (Scrolling) {
            const Integer RC = RK;
            if (G->OnGetCellColor) {
                C->Brush()->SetColor(clNone);
                G->OnGetCellColor(G, L, RC, TGridDrawState{gdFixed}, C->Brush(), C->Font());
                if (C->Brush()->Color() != clNone)
                    C->Rectangle(Drawn);
            }
            if (const TColor Own = G->GetColors(RC, L); Own != clNone) {
                C->Brush()->SetColor(Own);
                C->Rectangle(Drawn);
            }
        }
        // Only a merge's base cell is painted. The other cells are skipped, but R.Left still
        // advances past them.
        if (G->IsBaseCell(RK, L)) {
            if (Scrolling && G->OnFooterPaint)
                G->OnFooterPaint(this, K, C, Drawn);
            else
                G->DrawGridCell(C, K, L, Drawn, TGridDrawState{gdFixed});
        }
        R.Left = R.Right + 1;
    }
    // The right edge is measured before mirroring, so in right-to-left layouts it is the painted
    // width.
    return R.Right;
}

Integer TFooterPanel::PaintColPreview()
{
    TDidAririzEvar* G = FGrid;
    TFloatingFooter* FF = G->FloatingFooter();
    const bool RTL = G->UseRightToLeftAlignment();
    Integer FW = 0;
    for (Integer K : FooterSequence())
        FW += G->ColWidths(K);
    const TRect Area = FillFooterArea(FW);
    DrawPreviewFrame(Area);
    const TRect Client = ClientRect();
    const TRect R{0, Client.Top, FW, Client.Bottom};
    {
        TFooterPaintingScope Painting(G->FFooterPainting);
        TSelectionTextScope Black(G);
        const Integer K = FF->Column();
        // A handler gets the whole footer rectangle. Without one, the chosen column is drawn for
        // the grid's current row, and a column outside the grid draws nothing.
        if (G->OnFooterPaint)
            G->OnFooterPaint(this, K, Canvas(), RTLCoord(RTL, R));
        else if (K >= 0 && K < G->GetColCountEx())
            G->DrawGridCell(Canvas(), K, G->Row(), RTLCoord(RTL, R), TGridDrawState{});
    }
    FillOutsideFooterArea(Area);
    return Area.Right;
}

Integer TFooterPanel::PaintCustomPreview()
{
    TDidAririzEvar* G = FGrid;
    TFloatingFooter* FF = G->FloatingFooter();
    Integer FW = 0;
    for (Integer K : FooterSequence())
        FW += G->ColWidths(K);
    TRect Area = FillFooterArea(FW);
    DrawPreviewFrame(Area);
    TCanvas* C = Canvas();
    {
        TSelectionTextScope Black(G);
        // At design time the template is drawn as plain text, with no placeholders replaced and no
        // HTML laid out.
        if (ComponentState().Contains(csDesigning)) {
            const AnsiString& T = FF->CustomTemplate();
            RECT DR{Area.Left, Area.Top, Area.Right, Area.Bottom};
            C->Brush()->SetStyle(bsClear);
            ::DrawText(C->Handle(), T.c_str(), static_cast<int>(T.size()), &DR, 0);
        } else {
            const AnsiString Text = HTMLColReplace(FF->CustomTemplate());
            // The HTML text is inset two pixels from the top. The inset is undone afterwards, so
            // the outside fill uses the same area FillFooterArea returned.
            Area.Top += 2;
            AnsiString Anchor, Strip, FocusAnchor, Hint, CtrlID, CtrlVal, CtrlType;
            Integer XSize = 0, YSize = 0, Links = 0, MouseLink = 0;
            TRect MouseRect{}, CtrlRect{};
            // Pictures are drawn at screen size (factor 1): a factor of 0 would draw none.
            HTMLDrawEx(C, Text, Area, G->GridImages(), 0, 0, -1, 0, 1, false, false, false, false, false,
                       false, !G->EnhTextSize(), false, 1.0, G->URLColor(), clNone, clNone, clGray, Anchor,
                       Strip, FocusAnchor, Hint, XSize, YSize, Links, MouseLink, MouseRect, CtrlRect, CtrlID,
                       CtrlVal, CtrlType, G->FPictureCache.get(), nullptr,
                       HandleAllocated() ? Handle() : nullptr);
            Area.Top -= 2;
        }
    }
    FillOutsideFooterArea(Area);
    return Area.Right;
}

// ---- Hints and mouse ------------------------------------------------------------------------------

void TFooterPanel::CMHintShow(TMessage& Message)
{
    // LParam carries the hint info. Without it, the column is -1 and no hint event fires.
    auto* Info = reinterpret_cast<THintInfo*>(Message.LParam);
    const Integer K = Info ? FooterColumnAt(Info->CursorPos.X) : -1;
    if (FGrid->OnGridHint && K >= 0)
        FGrid->OnGridHint(FGrid, FGrid->GetRowCountEx() - 1, K, Info->HintStr);
    // The column under the hint is remembered only while hints are on; MouseMove compares against
    // it.
    FLastHintCol = ShowHint() && K >= 0 ? K : -1;
    // A result of 0 lets the hint show and 1 suppresses it.
    Message.Result = ShowHint() ? 0 : 1;
}

void TFooterPanel::CMMouseLeave(TMessage& Message)
{
    TCustomPanel::WndProc(Message);
    // Forgetting the column means the next hint starts fresh after the mouse comes back.
    FLastHintCol = -1;
}

void TFooterPanel::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TCustomPanel::MouseMove(Shift, X, Y);
    Integer K = FooterColumnAt(X);
    if (K < 0)
        K = FGrid->GetColCountEx() - 1;
    // A shown hint is cancelled when the mouse crosses into another column, which lets the next
    // column's hint appear.
    if (ShowHint() && FLastHintCol >= 0 && K != FLastHintCol) {
        Application->CancelHint();
        FLastHintCol = K;
    }
}

void TFooterPanel::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TCustomPanel::MouseUp(Button, Shift, X, Y);
    // OnClick fires on every release. OnClickCell fires only over a column and reports the last
    // row as the clicked row.
    if (FGrid->OnClick)
        FGrid->OnClick(FGrid);
    const Integer K = FooterColumnAt(X);
    if (FGrid->OnClickCell && K >= 0)
        FGrid->OnClickCell(FGrid, FGrid->GetRowCountEx() - 1, K);
}
