/*
 * Lays the rows of a text grid out over a print document's pages, reading them, in TVuGridPrint,
 * from a string grid. GridToPage checks that a target and a grid are bound and runs LayOutGrid,
 * undoing its appends if it throws. LayOutGrid fixes the scale and builds the column widths once.
 * Then, for each row, it measures the height, turns the page through NewPage when the row would
 * pass the cut-off, draws it with DrawRow and moves the cursor down. These steps share the cursor,
 * FRowRect, FPageOrigin and FRowPlaced with CloseRow, which outlines each page's block when the
 * page is left and after the last row.
 */
#include "print/VuGridPrint.h"

#include "platform/forms/Forms.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Guards.h"

// ---- TVuDecimalList ----

void TVuDecimalList::AddValue(Extended Value)
{
    // Kept as FloatToStr text; GetValue parses it back with StrToFloat, so a value only
    // round-trips as exactly as that text form allows.
    Add(FloatToStr(Value));
}

Extended TVuDecimalList::GetValue(Integer Index) const
{
    return StrToFloat(Strings(Index));
}

void TVuDecimalList::SetValue(Integer Index, Extended Value)
{
    SetStrings(Index, FloatToStr(Value));
}

Extended TVuDecimalList::GetTotal() const
{
    // An empty list totals 0.
    Extended Total = 0;
    for (Integer I = 0; I < Count(); ++I)
        Total += GetValue(I);
    return Total;
}

// ---- TVuAbstractGridPrint ----

TVuAbstractGridPrint::TVuAbstractGridPrint(TComponent* AOwner)
    : TVuCustomGridPrint(AOwner), FColWidths(New<TVuDecimalList>()), FFont(New<TFont>()),
      FFixedCellFont(New<TFont>())
{
    FFont->SetName("Arial");
    FFont->SetSize(8);
    // The fixed cell font starts as a copy of the body font, so it is still named "Arial" until
    // the application assigns another one.
    FFixedCellFont->Assign(FFont.get());
}

TVuAbstractGridPrint::~TVuAbstractGridPrint()
{
    // Unregisters from the preview so it does not notify this component after it is gone.
    if (FPreview)
        FPreview->RemoveFreeNotification(this);
}

void TVuAbstractGridPrint::SetPreview(TVuPreview* Value)
{
    // Setting the same preview again would otherwise rebuild the target wrapper and reset the
    // bottom margin value.
    if (Value == FPreview)
        return;
    if (FPreview)
        FPreview->RemoveFreeNotification(this);
    FPreview = Value;
    // Destroys the wrapper of the previous preview; a nil preview leaves no wrapper, so SetTarget
    // below clears the target.
    FPreviewTarget.reset(Value ? new TVuPreviewGridTarget(Value) : nullptr);
    if (FPreview)
        FPreview->FreeNotification(this);
    // Replaces any target set directly and recomputes the bottom margin value from the new
    // document.
    SetTarget(FPreviewTarget.get());
}

void TVuAbstractGridPrint::Notification(TComponent* AComponent, TOperation Operation)
{
    TVuCustomGridPrint::Notification(AComponent, Operation);
    // A target that was set directly (not this preview's wrapper) is kept; only the wrapper and
    // the pointers into the destroyed preview are dropped.
    if (Operation == opRemove && AComponent == FPreview && FPreview) {
        FPreview = nullptr;
        if (FTarget == FPreviewTarget.get())
            FTarget = nullptr;
        FPreviewTarget.reset();
    }
}

void TVuAbstractGridPrint::SetTarget(TVuGridPrintTarget* Value)
{
    FTarget = Value;
    if (FTarget) {
        TVuPageList* D = FTarget->Document();
        // A footer 0.5 in high over a 0.75 in bottom margin gives a bottom margin value of 1.25
        // in.
        FBottomMargin.SetAsInches(D->Footer()->GetHeight(vuInches) + D->Margins()->Bottom()->GetAsInches());
    }
}

Extended TVuAbstractGridPrint::GetColWidth(Integer ACol, TVuMeasurement M) const
{
    // Widths are held in inches and converted only on the way out.
    return ConvertValue(FColWidths->GetValue(ACol), vuInches, M);
}

TVuValue* TVuAbstractGridPrint::GetScreenGridWidth()
{
    // Returns the member FGridWidth, so each call overwrites the value an earlier caller still
    // points at.
    Extended W = 0;
    for (Integer C = 0; C < GetColCount(); ++C)
        W += GetColWidthInch(C);
    FGridWidth.SetAsInches(W);
    return &FGridWidth;
}

Extended TVuAbstractGridPrint::GetCutOffInch()
{
    TVuPageList* D = FTarget->Document();
    const Extended Height = D->DefaultPageSize().Height;
    const Extended FooterHeight = D->Footer()->GetHeight(vuInches);
    // An 11 in page with a 0.5 in footer and a 1.25 in bottom margin value cuts off at 9.25 in.
    const Extended CutOff = Height - (FooterHeight + FBottomMargin.GetAsInches());
    // The footer band sits on the page's bottom margin: a bottom margin value smaller than that
    // margin must not let the rows run into the footer's text.
    if (D->Footer()->Visible())
        return MinFloat(CutOff, Height - D->Margins()->Bottom()->GetAsInches() - FooterHeight);
    // With the footer visible over a 0.75 in margin, the floor is 11 − 0.75 − 0.5 = 9.75 in. A
    // bottom margin value shrunk to 0.2 in would give 10.3 in, but the minimum keeps 9.75 in.
    return CutOff;
}

TFont* TVuAbstractGridPrint::CellFont(Integer ACol, Integer ARow)
{
    // A fixed cell font still named "Arial" has not been chosen by anyone: the body font
    // stands in for it.
    if (IsFixedCell(ACol, ARow) && FFixedCellFont->Name() != "Arial")
        return FFixedCellFont.get();
    return FFont.get();
}

void TVuAbstractGridPrint::BuildColWidths()
{
    // Rebuilt on every run, since the scale and the OnGetColWidth answers can change between runs.
    FColWidths->Clear();
    TVuValue W;
    for (Integer C = 0; C < GetColCount(); ++C) {
        // The screen width times the run's scale is what OnGetColWidth sees and may replace.
        W.SetAsInches(GetColWidthInch(C) * FScale);
        if (OnGetColWidth)
            OnGetColWidth(this, C, &W);
        FColWidths->AddValue(W.GetAsInches());
    }
    FTotalWidth = FColWidths->GetTotal();
    // FWidths caches the parsed values so that measuring and drawing each cell does not parse
    // strings again.
    FWidths.clear();
    for (Integer C = 0; C < FColWidths->Count(); ++C)
        FWidths.push_back(FColWidths->GetValue(C));
}

Extended TVuAbstractGridPrint::GetRowHeightInch(Integer ARow)
{
    // The grid's height, possibly changed by OnGetRowHeight, is a floor: the cell texts below can
    // only raise it.
    Extended H = GetDefaultRowHeight(ARow);
    if (OnGetRowHeight) {
        TVuValue V;
        V.SetAsInches(H);
        OnGetRowHeight(this, ARow, &V);
        H = V.GetAsInches();
    }
    TVuCanvas* C = Canvas();
    TFont* Saved = nullptr;
    // A copy of the canvas font, restored after measuring, so measuring leaves the canvas font as
    // it was.
    std::unique_ptr<TFont> Keep(New<TFont>());
    Keep->Assign(C->Font());
    Saved = Keep.get();
    for (Integer Col = 0; Col < static_cast<Integer>(FWidths.size()); ++Col) {
        AnsiString Text = GetCellText(Col, ARow);
        if (Text.empty())
            continue;
        // Each cell is measured in the font it will be drawn in, not in whatever font the
        // previous cell left on the canvas, so that rows are neither too low nor too high.
        C->SetFont(CellFont(Col, ARow));
        // Wrapped text is measured as wrapped, so a cell of several lines gets a row tall enough
        // for them.
        C->TextBoxWordBreak = WordWrap;
        // The row takes the tallest cell; empty cells were skipped and do not count.
        H = MaxFloat(H, C->TextBoxHeight(FWidths[static_cast<size_t>(Col)], Text, vuInches));
    }
    C->SetFont(Saved);
    return H;
}

void TVuAbstractGridPrint::GridToPage(Extended X, Extended Y, Extended Width, TVuMeasurement M)
{
    // Without a target there is no document to lay out on: an error is shown and nothing is added.
    if (!FTarget) {
        ShowVuError(this, "The \"Preview\" property must be set to a TVuPreview component");
        return;
    }
    if (!HasGrid()) {
        ShowVuError(this, "The \"Grid\" property must be set to a valid grid component\"");
        return;
    }
    // A grid is laid out whole or not at all: when a call refuses part way (a length the
    // document cannot keep, a handler that raises), the pages and objects added so far are taken
    // away again, so that the document is as it was.
    TVuPageList* D = FTarget->Document();
    const TVuPageList::TAppendMark Before = D->MarkAppends();
    try {
        LayOutGrid(X, Y, Width, M);
    } catch (...) {
        // The pages and objects appended since the mark are removed before the exception goes on
        // to the caller.
        D->UndoAppends(Before);
        throw;
    }
}

void TVuAbstractGridPrint::LayOutGrid(Extended X, Extended Y, Extended Width, TVuMeasurement M)
{
    // Clears the cached row count, so this run reads it from the grid afresh.
    ForgetRowCount();
    FScale = 1;
    // A Width of 6 in over a grid 8 in wide on screen gives a scale of 0.75; a Width of 0 keeps a
    // scale of 1.
    if (Width != 0) {
        // A grid without any screen width has nothing to scale: it keeps its widths.
        Extended Screen = GetScreenGridWidth()->GetVuValue(M);
        if (Screen != 0)
            FScale = Width / Screen;
    }
    FTarget->BeginUpdate();
    // EndUpdate runs on every way out of this method, exceptions included, so the update bracket
    // stays balanced.
    TScopeExit Updated([this] { FTarget->EndUpdate(); });
    BuildColWidths();
    FCursorX = ConvertValue(X, M, vuInches);
    FCursorY = ConvertValue(Y, M, vuInches);
    // The top-left corner of the block that CloseRow outlines on the first page.
    FPageOrigin = TVuPoint{FCursorX, FCursorY};
    // Continuation pages start at this same Y unless OnGridNewPage moves the top margin value.
    FTopMargin.SetAsInches(FCursorY);
    FRowPlaced = false;
    FRowRect = TVuRect{FCursorX, FCursorY, FCursorX + FTotalWidth, FCursorY};
    Canvas()->SetFont(FFont.get());
    // Read once, so the cached count also serves the progress percentage below.
    Integer Rows = GetRowCount();
    for (Integer R = 0; R < Rows; ++R) {
        // The height is measured before BeforeDrawRow runs, and the page break is decided after
        // it.
        FRowHeight = GetRowHeightInch(R);
        if (BeforeDrawRow)
            BeforeDrawRow(this, R);
        // With a cut-off of 9.25 in, a cursor at 9.0 in and a row 0.3 in high, 9.3 > 9.25, so the
        // row goes to a new page.
        if (GetCutOffInch() < FCursorY + FRowHeight) {
            NewPage();
            // A row taller than a whole page would run past the footer and off the paper: it
            // is cut at the footer (its cells clip their text).
            Extended Room = GetCutOffInch() - FCursorY;
            if (FRowHeight > Room)
                FRowHeight = MaxFloat(Room, 0);
        }
        FRowRect = TVuRect{FCursorX, FCursorY, FCursorX + FTotalWidth, FCursorY + FRowHeight};
        DrawRow(FRowRect, R);
        FRowPlaced = true;
        FCursorY += FRowHeight;
        if (AfterDrawRow)
            AfterDrawRow(this, R);
        if (OnDrawProgress)
            OnDrawProgress(this, Extended(R + 1) / Rows * 100);
        NextRecord(R);
    }
    // The handler gets, in inches, the Y at which the last row ended.
    if (OnFinishGrid) {
        TVuValue YPos;
        YPos.SetAsInches(FCursorY);
        OnFinishGrid(this, &YPos);
    }
    // Outlines the last page's block, which no page turn has closed.
    CloseRow(FRowRect);
}

void TVuAbstractGridPrint::NewPage()
{
    // Closes the outline of the page being left, before the row rectangle is replaced.
    CloseRow(FRowRect);
    TVuPageList* D = FTarget->Document();
    // On the last page a page is added; otherwise the grid moves on to the existing next page.
    if (D->CurrentPage() == D->Count())
        FTarget->NewPage();
    else
        FTarget->NextPage();
    if (OnGridNewPage) {
        TVuValue* Top = &FTopMargin;
        TVuValue* Bottom = &FBottomMargin;
        // The handler may change the values these point at. Reassigning the pointers themselves
        // changes nothing, since they are local copies.
        OnGridNewPage(this, Top, Bottom);
    }
    FCursorX = FPageOrigin.X;
    // Each continuation page starts at the top margin value and the first page's X.
    FCursorY = FTopMargin.GetAsInches();
    FPageOrigin = TVuPoint{FCursorX, FCursorY};
    FRowPlaced = false;
    // Row 0's height is the room kept at the top of the page, whether or not row 0 is repeated
    // there.
    Extended H0 = GetRowHeightInch(0);
    FRowRect = TVuRect{FCursorX, FCursorY, FCursorX + FTotalWidth, FCursorY + H0};
    // With vuFixedRowPerPage, row 0 is drawn again as the header of the new page.
    if (GridOptions.Contains(vuFixedRowPerPage)) {
        DrawRow(FRowRect, 0);
        FRowPlaced = true;
    }
    FCursorY += H0;
}

void TVuAbstractGridPrint::DrawRow(const TVuRect& Rect, Integer Row)
{
    TVuCanvas* C = Canvas();
    // Cells are placed left to right, each as wide as its entry in FWidths.
    Extended X = Rect.Left;
    TVuValueRect Cell;
    for (Integer Col = 0; Col < static_cast<Integer>(FWidths.size()); ++Col) {
        Extended W = FWidths[static_cast<size_t>(Col)];
        Cell.SetAsInchRect(TVuRect{X, Rect.Top, X + W, Rect.Bottom});
        C->SetFont(CellFont(Col, Row));
        // Fixed cells get the grid's fixed colour. Other cells get 0xFFFFFF, which
        // DrawCellBackground leaves unfilled.
        C->Brush()->SetColor(IsFixedCell(Col, Row) ? GetFixedCellColor() : TColor(0xFFFFFF));
        // An application handler replaces the default background and text drawing altogether.
        if (OnDrawCellAssigned())
            CallOnDrawCell(Col, Row, &Cell);
        else
            DefaultDrawCell(&Cell, Col, Row);
        X += W;
    }
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetColor(CellPenColor);
    // Row 0 gets no top line.
    if (GridOptions.Contains(vuHorzLine) && Row > 0)
        C->Line(Rect.Left, Rect.Top, Rect.Right, Rect.Top, vuInches);
    if (GridOptions.Contains(vuVertLine)) {
        X = Rect.Left;
        for (Extended W : FWidths) {
            // One line is drawn at the left edge of each column; the right edge of the last column
            // is not drawn here.
            C->Line(X, Rect.Top, X, Rect.Bottom, vuInches);
            X += W;
        }
    }
}

void TVuAbstractGridPrint::CloseRow(const TVuRect& Rect)
{
    // Nothing placed on this page yet (a grid without rows): there is no block to outline.
    if (!FRowPlaced || !GridOptions.Contains(vuGridBorder))
        return;
    Canvas()->Brush()->SetStyle(bsClear);
    // Covers from the page's origin down to the bottom-right corner of the last row placed.
    Canvas()->Rectangle(FPageOrigin.X, FPageOrigin.Y, Rect.Right, Rect.Bottom, vuInches);
}

void TVuAbstractGridPrint::DefaultDrawCell(TVuValueRect* ARect, Integer ACol, Integer ARow)
{
    DrawCellBackground(ARect, ACol, ARow);
    DrawCellText(ARect, ACol, ARow);
}

void TVuAbstractGridPrint::DrawCellBackground(TVuValueRect* ARect, Integer ACol, Integer ARow)
{
    TVuCanvas* C = Canvas();
    // Nothing is filled when printing in monochrome, for cells of 0xFFFFFF, or when the target's
    // brush is clear.
    if (Monochrome || C->Brush()->Color() == TColor(0xFFFFFF) || FTarget->ClearBrush())
        return;
    // The pen is cleared so the fill gets no outline; the grid lines come from DrawRow.
    C->Pen()->SetStyle(psClear);
    TVuRect R = ARect->GetAsInchRect();
    C->Rectangle(R.Left, R.Top, R.Right, R.Bottom, vuInches);
}

void TVuAbstractGridPrint::DrawCellText(TVuValueRect* ARect, Integer ACol, Integer ARow)
{
    AnsiString Text = GetCellText(ACol, ARow);
    if (Text.empty())
        return;
    TAlignment Alignment = DefaultCellAlignment;
    TVuVertAlignment VertAlignment = DefaultCellVertAlignment;
    // The handler may change either alignment for this one cell.
    if (OnGetCellAlignment)
        OnGetCellAlignment(this, ACol, ARow, Alignment, VertAlignment);
    TVuCanvas* C = Canvas();
    C->Pen()->SetStyle(psClear);
    C->Brush()->SetStyle(bsClear);
    C->TextBoxWordBreak = false;
    TVuRect R = ARect->GetAsInchRect();
    // The text is inset 0.025 in within the cell. The box is recorded without word break; the
    // recorded object then receives WordWrap and clipping, so the text stays inside its cell, even
    // in a row cut at the footer.
    C->TextBoxExt(R.Left, R.Top, R.Right, R.Bottom, 0.025, Text, Alignment, VertAlignment, vuInches);
    if (auto* Box = dynamic_cast<TVuTextBoxObject*>(C->LastObject())) {
        Box->SetWordBreak(WordWrap);
        Box->SetClipText(true);
    }
}

// ---- TVuGridPrint ----

namespace {

Integer ScreenPpi()
{
    // Falls back to 96 pixels per inch when no Screen object exists.
    return Screen ? Screen->PixelsPerInch() : 96;
}

} // namespace

TVuGridPrint::~TVuGridPrint()
{
    // Detaches from the grid so the grid will not notify this component after it is destroyed.
    SetGrid(nullptr);
}

void TVuGridPrint::SetGrid(TStringGrid* Value)
{
    // Rebinding the same grid would otherwise register a second free notification.
    if (Value == FGrid)
        return;
    if (FGrid)
        FGrid->RemoveFreeNotification(this);
    FGrid = Value;
    if (FGrid)
        FGrid->FreeNotification(this);
}

void TVuGridPrint::Notification(TComponent* AComponent, TOperation Operation)
{
    TVuAbstractGridPrint::Notification(AComponent, Operation);
    // A destroyed grid is forgotten, so HasGrid turns false and GridToPage refuses to run.
    if (Operation == opRemove && AComponent == FGrid)
        FGrid = nullptr;
}

Extended TVuGridPrint::GetColWidthInch(Integer ACol)
{
    // Pixels over pixels per inch: a 120 px column at 96 ppi is 1.25 in.
    return Extended(FGrid->ColWidths(ACol)) / ScreenPpi();
}

Extended TVuGridPrint::GetDefaultRowHeight(Integer ARow)
{
    return Extended(FGrid->RowHeights(ARow)) / ScreenPpi();
}

Integer TVuGridPrint::GetRowCount()
{
    // Read from the grid once per run; ForgetRowCount sets the cache back to −1.
    if (FRowCount < 0)
        FRowCount = FGrid->RowCount();
    return FRowCount;
}

void TVuGridPrint::CallOnDrawCell(Integer ACol, Integer ARow, TVuValueRect* ARect)
{
    // Passes the layout canvas along, so the handler records into the same document.
    OnDrawCell(this, ACol, ARow, ARect, Canvas());
}
