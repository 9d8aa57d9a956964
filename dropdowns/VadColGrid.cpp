/*
 * Implements the popup grid's column and row collections and the grid itself. Rows report every
 * change to their texts and index, and every addition or removal, to TDropDownItems, which records
 * it in FChangedFrom and fires OnChange. Initialize copies the columns, row count, colours and
 * fonts from the dropdown. AutoSizeColumns and DoWordWrap then measure cells on the popup form's
 * canvas. For lists longer than WholeSizeLimit, only a sample is measured, and DrawCell completes
 * the measuring row by row through WidenForRow and FitRowHeight. The key, mouse and wheel handlers
 * set FSelectionConfirmed and FWheelMoving and call SelectionChanged, which raises OnSelect.
 */
#include "dropdowns/VadColGrid.h"

#include "dropdowns/DavEdevaRuvuviZaroDizu.h"

#include "platform/win/Windows.h"

#include <algorithm>

// ---- Columns and rows --------------------------------------------------------------------------------

TDropDownColumn::TDropDownColumn(TCollection* Collection)
    : TCollectionItem(Collection), FFont(std::make_unique<TFont>())
{
}

TDropDownColumn::~TDropDownColumn() = default;

void TDropDownColumn::Assign(TPersistent* Source)
{
    // A source of any other type is left to the base class.
    auto* S = dynamic_cast<TDropDownColumn*>(Source);
    if (!S) {
        TCollectionItem::Assign(Source);
        return;
    }
    FWordwrap = S->FWordwrap;
    FWidth = S->FWidth;
    FAutoSize = S->FAutoSize;
    FHeader = S->FHeader;
    FAlignment = S->FAlignment;
    FColor = S->FColor;
    FColumnType = S->FColumnType;
    // The font is copied into this column's own font, not shared.
    FFont->Assign(S->FFont.get());
    FEllipsis = S->FEllipsis;
}

TDropDownColumns::TDropDownColumns(TPersistent* AOwner)
    : TCollection(ItemClassOf<TDropDownColumn>()), FOwner(AOwner)
{
}

TDropDownItem::TDropDownItem(TCollection* Collection)
    : TCollectionItem(Collection), FText(std::make_unique<TStringList>())
{
    // A row whose texts change changes the collection: the dropdown's lookup list follows.
    FText->OnChange = [this](TObject*) {
        // The change is noted before Changed, so OnChange, fired from Update, already finds this
        // row among the changes.
        if (auto* Items = dynamic_cast<TDropDownItems*>(TCollectionItem::Collection()))
            Items->FChangedFrom.Note(*Items, this);
        Changed(false);
    };
}

TDropDownItem::~TDropDownItem()
{
    // The handler is cleared before the row's members go, so no later change of the texts reaches
    // the collection through a row being destroyed.
    FText->OnChange = nullptr;
}

void TDropDownItem::SetImageIndex(Integer Value)
{
    if (FImageIndex != Value) {
        FImageIndex = Value;
        Changed(false);
    }
}

void TDropDownItem::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TDropDownItem*>(Source);
    if (!S) {
        TCollectionItem::Assign(Source);
        return;
    }
    // SetImageIndex raises Changed only when the index differs.
    SetImageIndex(S->ImageIndex());
    // The texts too: copying the rows of a dropdown must not leave them empty.
    FText->Assign(S->Text());
}

AnsiString TDropDownItem::TextOf(Integer Column) const
{
    // A column past the row's texts gives an empty string. For example, a row holding 2 texts
    // returns "" for column 3, and also for column -1.
    return Column >= 0 && Column < FText->Count() ? FText->Strings(Column) : AnsiString();
}

void TDropDownItem::SetIndex(Integer Value)
{
    // The move is noted before the base moves the row, while Index still gives the old position.
    if (auto* Items = dynamic_cast<TDropDownItems*>(Collection()))
        Items->FChangedFrom.NoteMove(*Items, this, Value);
    TCollectionItem::SetIndex(Value);
}

TDropDownItems::TDropDownItems(TPersistent* AOwner)
    : TCollection(ItemClassOf<TDropDownItem>()), FOwner(AOwner)
{
}

void TDropDownItems::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    TCollection::Notify(Item, Action);
    // Every addition and removal the base collection reports is recorded for TakeChangedFrom and
    // TakeChanges.
    FChangedFrom.Note(*this, Item);
}

void TDropDownItems::Update(TCollectionItem* Item)
{
    TCollection::Update(Item);
    // OnChange fires after the base update, for a single row and for the whole collection alike.
    if (OnChange)
        OnChange(this);
}

// ---- Grid --------------------------------------------------------------------------------------------

TVadColGrid::TVadColGrid(TComponent* AOwner)
    : TStringGrid(AOwner), FColumns(std::make_unique<TDropDownColumns>(this)),
      FHeaderFont(std::make_unique<TFont>())
{
    // Row 0 is the header. There are no fixed columns, so every column holds data.
    SetFixedRows(1);
    SetFixedCols(0);
    TGridOptions Options = this->Options();
    Options.Include(goHorzLine);
    Options.Include(goRowSelect);
    Options.Exclude(goRangeSelect);
    Options.Exclude(goDrawFocusSelected);
    SetOptions(Options);
    SetDefaultDrawing(false);
    SetParentCtl3D(false);
    SetCtl3D(false);
    // This call also sets FColLineWidth to 0, so the next line restores the default width of the
    // self-drawn lines.
    SetGridLineWidth(0);
    FColLineWidth = 1;
    SetBorderStyle(bsNone);
}

TVadColGrid::~TVadColGrid() = default;

void TVadColGrid::SetGridLineWidth(Integer Value)
{
    FColLineWidth = Value;
    // The platform grid keeps zero-width lines whatever the value, so cells touch and DrawCell
    // draws the lines inside them.
    TStringGrid::SetGridLineWidth(0);
    Invalidate();
}

void TVadColGrid::SetImages(TCustomImageList* Value)
{
    FImages = Value;
    // Registering for free notification lets Notification drop FImages when the list is destroyed.
    if (Value)
        Value->FreeNotification(this);
}

void TVadColGrid::Notification(TComponent* AComponent, TOperation Operation)
{
    TStringGrid::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages && !ComponentState().Contains(csDestroying))
        FImages = nullptr;
}

bool TVadColGrid::InPopup() const
{
    // Measuring uses the popup form's canvas, so it is done only while the grid sits on that form.
    return FDadOrorUdur && FDadOrorUdur->DropDownForm() && Parent() == FDadOrorUdur->DropDownForm();
}

void TVadColGrid::Initialize(TDavEdevaRuvuviZaroDizu* DropDown)
{
    if (!DropDown)
        return;
    FDadOrorUdur = DropDown;
    FColumns->Assign(DropDown->Columns());
    SetColCount(FColumns->Count());
    // One row more than there are items, because row r shows item r - 1.
    const Integer Rows = DropDown->Items()->Count() + 1;
    SetRowCount(Rows);
    // With no items, the grid may be left without a fixed row (DrawCell still treats row 0 as the
    // header). Once there are items, the current row moves to the first item, and the header is
    // made fixed again with the count reapplied.
    if (RowCount() > 1) {
        SetRow(1);
        SetFixedRows(1);
        SetRowCount(Rows);
    }
    for (Integer I = 0; I < FColumns->Count(); ++I)
        SetColWidths(I, FColumns->Items(I)->Width());
    FLineColor = DropDown->LineColor();
    FFixedLineColor = DropDown->FixedLineColor();
    FHeaderColor = DropDown->HeaderColor();
    FHeaderColorTo = DropDown->HeaderColorTo();
    FHeaderHeight = DropDown->HeaderHeight();
    FHeaderFont->Assign(DropDown->HeaderFont());
    SetImages(DropDown->Images());
    SetDefaultRowHeight(DropDown->DropDownRowHeight());
    // The default row height set just before also applies to row 0, so the header height is set
    // after it.
    SetRowHeights(0, DropDown->HeaderHeight());
    TGridOptions Options = this->Options();
    if (DropDown->ColumnSizing())
        Options.Include(goColSizing);
    else
        Options.Exclude(goColSizing);
    SetOptions(Options);
    AutoSizeColumns();
    DoWordWrap();
}

Integer TVadColGrid::CellImage(Integer Column, Integer Row) const
{
    // Only image columns and grid rows 1 to Count (items 0 to Count - 1) have an image. Anything
    // else gives -1.
    if (!FDadOrorUdur || Column < 0 || Column >= FColumns->Count() || Row < 1 ||
        Row > FDadOrorUdur->Items()->Count() || FColumns->Items(Column)->ColumnType() != ctImage)
        return -1;
    return FDadOrorUdur->Items()->Items(Row - 1)->ImageIndex();
}

Integer TVadColGrid::AutoSizeWidth(Integer Column, Integer Row, TCanvas* C)
{
    // A row past the items is measured as empty text.
    const AnsiString S =
        Row - 1 < FDadOrorUdur->Items()->Count() ? FDadOrorUdur->Items()->Items(Row - 1)->TextOf(Column) : "";
    Integer W = 0;
    if (CellImage(Column, Row) >= 0 && FImages)
        W += FImages->Width() + 4;
    if (!S.empty()) {
        W += C->TextWidth(S) + 6;
        // Only cells with text count as measured.
        ++FCellsMeasured;
    }
    return W;
}

void TVadColGrid::AutoSizeColumn(Integer Index)
{
    if (Index < 0 || Index >= FColumns->Count() || !FColumns->Items(Index)->AutoSize() || !InPopup())
        return;
    // The column's font is set on the popup form's canvas, so the widths match what DrawCell
    // draws.
    TCanvas* C = FDadOrorUdur->DropDownForm()->Canvas();
    C->Font()->Assign(FColumns->Items(Index)->Font());
    Integer Widest = 0;
    const Integer Rows = RowCount() - 1;
    auto Take = [&](Integer R) {
        // Rows outside 1 to Rows are skipped, so sample positions near the ends or outside the
        // list are harmless. A row taken twice only repeats the same width.
        if (R >= 1 && R <= Rows)
            Widest = std::max(Widest, AutoSizeWidth(Index, R, C));
    };
    if (Rows <= WholeSizeLimit) {
        for (Integer R = 1; R <= Rows; ++R)
            Take(R);
    } else {
        // A sample, so that an opening costs the same however long the list; the rows painted
        // later widen the column as they show (WidenForRow).
        FSampledWidths = true;
        // For 1000 rows, the ends give rows 1 to 64 and 937 to 1000.
        for (Integer I = 0; I < SampleEnds; ++I) {
            Take(1 + I);
            Take(Rows - I);
        }
        for (Integer I = 1; I <= SampleSpread; ++I)
            Take(1 + Integer(Int64(Rows) * I / (SampleSpread + 1)));
        // Rows within SampleAround of the grid's current row and of the dropdown's current item
        // are measured, so the rows shown on opening are sized.
        for (const Integer Around : {Row(), FDadOrorUdur->ItemIndex() + 1})
            for (Integer R = Around - SampleAround; R <= Around + SampleAround; ++R)
                Take(R);
    }
    // The grid column and the column settings both take the width, so a later Initialize copies it
    // back.
    SetColWidths(Index, Widest);
    FColumns->Items(Index)->SetWidth(Widest);
}

void TVadColGrid::WidenForRow(Integer Column, Integer Row)
{
    // Once the widths were measured in full, there is nothing to widen.
    if (!FSampledWidths || Row < 1 || Column < 0 || Column >= FColumns->Count() ||
        !FColumns->Items(Column)->AutoSize() || !InPopup())
        return;
    TCanvas* C = FDadOrorUdur->DropDownForm()->Canvas();
    C->Font()->Assign(FColumns->Items(Column)->Font());
    const Integer W = AutoSizeWidth(Column, Row, C);
    // The width only grows. A narrower row leaves the column as it is.
    if (W <= ColWidths(Column))
        return;
    SetColWidths(Column, W);
    FColumns->Items(Column)->SetWidth(W);
}

void TVadColGrid::AutoSizeColumns()
{
    // A new full sizing resets the sampled state. AutoSizeColumn sets it again for a long list.
    FSampledWidths = false;
    for (Integer I = 0; I < FColumns->Count(); ++I)
        if (FColumns->Items(I)->AutoSize())
            AutoSizeColumn(I);
}

Integer TVadColGrid::WrappedRowHeight(Integer Row, TCanvas* C)
{
    // 24 is the least height a row takes once any column wraps. Columns that do not wrap do not
    // add to it.
    Integer Height = 24;
    for (Integer I = 0; I < FColumns->Count(); ++I) {
        TDropDownColumn* Column = FColumns->Items(I);
        if (!Column->Wordwrap())
            continue;
        Integer Cell = 0;
        // An image cell needs the image height plus 6.
        if (CellImage(I, Row) >= 0 && FImages)
            Cell = FImages->Height() + 6;
        const AnsiString S =
            Row - 1 < FDadOrorUdur->Items()->Count() ? FDadOrorUdur->Items()->Items(Row - 1)->TextOf(I) : "";
        if (!S.empty()) {
            C->Font()->Assign(Column->Font());
            RECT Box{0, 0, ColWidths(I), 500};
            // DT_CALCRECT only measures. It wraps the text to the column's width and sets Box's
            // height to what the text needs, without drawing. For example, three 13-pixel lines
            // give 39 plus 6, that is 45.
            DrawText(C->Handle(), S.c_str(), int(S.size()), &Box,
                     DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
            Cell = std::max(Cell, Integer(Box.Bottom - Box.Top) + 6);
            ++FCellsMeasured;
        }
        Height = std::max(Height, Cell);
    }
    return Height;
}

void TVadColGrid::DoWordWrap()
{
    FSampledHeights = false;
    bool AnyWrap = false;
    for (Integer I = 0; I < FColumns->Count(); ++I)
        AnyWrap = AnyWrap || FColumns->Items(I)->Wordwrap();
    // Nothing changes when no column wraps, or when the grid is not on its popup, whose canvas the
    // measuring needs.
    if (!AnyWrap || !InPopup())
        return;
    TCanvas* C = FDadOrorUdur->DropDownForm()->Canvas();
    const Integer Rows = RowCount() - 1;
    if (Rows <= WholeSizeLimit) {
        // A list of up to WholeSizeLimit rows gets every row's height now.
        for (Integer R = 1; R <= Rows; ++R)
            SetRowHeights(R, WrappedRowHeight(R, C));
        return;
    }
    // A long list: every row 24 high, the least a row takes once a column wraps, and the rows
    // around the current one as high as their cells need; the others take their height when
    // they are painted (FitRowHeight), so that an opening costs the same however long the list.
    FSampledHeights = true;
    // Setting the default height resets every row's height, the header's too, so the header's
    // height is kept and put back.
    const Integer Header = RowHeights(0);
    SetDefaultRowHeight(24);
    SetRowHeights(0, Header);
    for (const Integer Around : {Row(), FDadOrorUdur->ItemIndex() + 1})
        for (Integer R = std::max(1, Around - SampleAround), Last = std::min(Rows, Around + SampleAround);
             R <= Last; ++R)
            FitRowHeight(R);
}

void TVadColGrid::FitRowHeight(Integer Row)
{
    // The height is fitted only after DoWordWrap has sampled a long list, and only for data rows
    // on the popup.
    if (!FSampledHeights || Row < 1 || Row >= RowCount() || !InPopup())
        return;
    const Integer Height = WrappedRowHeight(Row, FDadOrorUdur->DropDownForm()->Canvas());
    // Heights only grow, so a row already fitted is not shrunk.
    if (Height > RowHeights(Row))
        SetRowHeights(Row, Height);
}

Integer TVadColGrid::GetDesiredWidth()
{
    Integer W = 2 * BorderWidth();
    for (Integer I = 0; I < ColCount(); ++I)
        W += ColWidths(I);
    // When some rows do not show, the vertical scroll bar shows too and its width is added. For
    // example, three 80-pixel columns with no border give 240 plus the scroll bar.
    if (VisibleRowCount() + FixedRows() != RowCount())
        W += GetSystemMetrics(SM_CXVSCROLL);
    return W;
}

TRect TVadColGrid::CellRect(Integer Column, Integer Row)
{
    const TRect R = TStringGrid::CellRect(Column, Row);
    // The right and bottom edges come from the stored width and height, not from the platform's
    // rectangle.
    return TRect{R.Left, R.Top, R.Left + ColWidths(Column), R.Top + RowHeights(Row)};
}

void TVadColGrid::SelectionChanged()
{
    if (OnSelect)
        OnSelect(this);
}

// ---- Drawing -----------------------------------------------------------------------------------------

void TVadColGrid::DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState)
{
    // Without a dropdown there are no items or colours to draw from, so nothing is drawn.
    if (!FDadOrorUdur)
        return;
    TCanvas* C = Canvas();
    // A dropdown's draw event takes over the whole cell, lines and selection included.
    if (FDadOrorUdur->OnDropDownDrawItem) {
        FDadOrorUdur->OnDropDownDrawItem(FDadOrorUdur, ACol, ARow, C, ARect);
        return;
    }
    // Where the cell sits in the row, for the ends of the selection look.
    TGradientPart Part = gpMiddle;
    // The selection background needs to know the cell's position in the row. The first column
    // counts as the left end, the last as the right end, and a lone column as both.
    if (ColCount() == 1)
        Part = gpFull;
    else if (ACol == FixedCols())
        Part = gpLeft;
    else if (ACol == ColCount() - 1)
        Part = gpRight;

    if (ARow > 0) {
        // Painting a data cell completes the sampled sizing: its column widens if needed, and its
        // row is fitted once per row, at the leftmost visible column.
        WidenForRow(ACol, ARow);
        if (ACol == LeftCol())
            FitRowHeight(ARow);
    }
    TRect R = CellRect(ACol, ARow);
    Integer Image = -1;
    AnsiString Text = Cells(ACol, ARow);
    TDropDownColumn* Column =
        ACol >= FixedCols() && ACol < FColumns->Count() ? FColumns->Items(ACol) : nullptr;
    TColor Back = Color();
    TAlignment Alignment = taLeftJustify;
    bool Wrap = false, Ellipsis = false;
    TFont* Font = FHeaderFont.get();
    // Row 0 is the header, also when it is the only row and the grid has no fixed row left.
    const bool Fixed = ARow == 0;
    if (Column) {
        Back = Column->Color();
        Alignment = Column->Alignment();
        Wrap = Column->Wordwrap();
        Ellipsis = Column->Ellipsis();
        Font = Column->Font();
        // Data rows read their image and text from the dropdown's items. A column past the row's
        // texts keeps the grid's own cell text.
        if (!Fixed && ARow - 1 < FDadOrorUdur->Items()->Count()) {
            TDropDownItem* Item = FDadOrorUdur->Items()->Items(ARow - 1);
            if (Column->ColumnType() == ctImage)
                Image = Item->ImageIndex();
            if (ACol < Item->Text()->Count())
                Text = Item->Text()->Strings(ACol);
        }
    }
    // The dropdown's text event may replace the text of any cell, the header included.
    if (FDadOrorUdur->OnDropDownGetItemText)
        FDadOrorUdur->OnDropDownGetItemText(FDadOrorUdur, ACol, ARow, Text);

    const bool Selected = !Fixed && AState.Contains(gdSelected);
    C->Brush()->SetStyle(bsSolid);
    if (!Fixed && !Selected) {
        C->Pen()->SetColor(Back);
        C->Brush()->SetColor(Back);
        C->Pen()->SetWidth(1);
        C->Rectangle(R);
    } else if (Selected) {
        // A selected data cell gets the dropdown's selection background, with its ends by Part.
        FDadOrorUdur->DrawSelectionBackground(C, R, Back, Part);
    } else {
        // The header shows the column's header text, without an image.
        Text = Column ? Column->Header() : AnsiString();
        Image = -1;
        // The header gets a gradient when both colours are set, a solid fill when only the first
        // is set, and no fill when the first is clNone.
        if (FHeaderColor == clNone || FHeaderColorTo == clNone) {
            if (FHeaderColor != clNone) {
                C->Brush()->SetColor(FHeaderColor);
                C->FillRect(R);
            }
        } else {
            FDadOrorUdur->DrawGradientBackground(C, FHeaderColor, FHeaderColorTo, 80, R, false);
        }
    }

    // Lines inside the cell, at its right and bottom edges.
    Integer H = 1;
    if (!Fixed) {
        if (FColLineWidth > 0)
            C->Pen()->SetColor(FLineColor);
        C->Pen()->SetWidth(FColLineWidth);
        // H keeps the line inside the cell. For example, a width of 3 gives H = 2, and the bottom
        // line is drawn at Bottom - 2.
        H = (FColLineWidth + 1) / 2;
    } else {
        C->Pen()->SetColor(FFixedLineColor);
        C->Pen()->SetWidth(1);
    }
    const TGridOptions O = Options();
    if (Fixed ? O.Contains(goFixedHorzLine) : O.Contains(goHorzLine)) {
        C->MoveTo(R.Left - H + 1, R.Bottom - H);
        C->LineTo(R.Right - H + 1, R.Bottom - H);
    }
    if (Fixed ? O.Contains(goFixedVertLine) : O.Contains(goVertLine)) {
        // Right-to-left layout moves the vertical line one pixel.
        const Integer X = UseRightToLeftAlignment() ? R.Right - H + 1 : R.Right - H;
        C->MoveTo(X, R.Bottom - H);
        C->LineTo(X, R.Top - H);
    }

    // The content area leaves FColLineWidth free on every side, so text and images do not cover
    // the lines.
    R = TRect{R.Left + FColLineWidth, R.Top + FColLineWidth, R.Right - FColLineWidth,
              R.Bottom - FColLineWidth};
    TRect T = R;
    TCustomImageList* Images = FDadOrorUdur->Images();
    if (Images && Image >= 0) {
        Integer Y = R.Top;
        // An image shorter than the cell is centred vertically. A taller one starts at the top.
        if (Images->Height() < R.Height())
            Y += (R.Height() - Images->Height()) / 2;
        Images->Draw(C, R.Left + 2, Y, Image, true);
        T.Left += Images->Width() + 4;
    } else {
        T.Left += 2;
    }
    // An empty text leaves only the background, the lines and any image.
    if (Text.empty())
        return;
    C->Brush()->SetStyle(bsClear);
    C->Font()->Assign(Fixed ? FHeaderFont.get() : Font);
    if (Selected)
        C->Font()->SetColor(FDadOrorUdur->SelectionTextColor());
    UINT Flags = DT_NOPREFIX | DT_EXPANDTABS | DT_VCENTER;
    Flags |= Alignment == taRightJustify ? DT_RIGHT : Alignment == taCenter ? DT_CENTER : DT_LEFT;
    // Text that does not wrap stays on one line, centred vertically by DT_VCENTER.
    Flags |= Wrap ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE;
    if (Ellipsis)
        Flags |= DT_END_ELLIPSIS;
    RECT Box = T;
    HDC DC = C->Handle();
    SetBkMode(DC, TRANSPARENT);
    DrawText(DC, Text.c_str(), int(Text.size()), &Box, Flags);
}

// ---- Keys and mouse ----------------------------------------------------------------------------------

void TVadColGrid::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYDOWN:
        // Tab is swallowed, so it neither moves the grid's cell nor leaves the grid.
        if (Message.WParam == VK_TAB)
            return;
        break;
    case WM_GETDLGCODE:
        // The grid asks for arrows and Tab, so the dialog does not take them as navigation.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB;
        return;
    default:
        break;
    }
    TStringGrid::WndProc(Message);
}

void TVadColGrid::KeyDown(Word& Key, TShiftState Shift)
{
    FSelectionConfirmed = true;
    // Alt with Up or Down goes to the dropdown's window, not to the grid, and only while that
    // window exists.
    if ((Key == VK_UP || Key == VK_DOWN) && Shift.Contains(ssAlt)) {
        if (FDadOrorUdur && FDadOrorUdur->HandleAllocated())
            SendMessage(FDadOrorUdur->Handle(), WM_KEYDOWN, Key, 0);
        return;
    }
    // The key is kept before the base call, which may change it.
    const Word Pressed = Key;
    TStringGrid::KeyDown(Key, Shift);
    // Enter confirms the current row once the base has handled the key.
    if (Pressed == VK_RETURN)
        SelectionChanged();
}

void TVadColGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    FSelectionConfirmed = true;
    TStringGrid::MouseDown(Button, Shift, X, Y);
}

void TVadColGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TStringGrid::MouseUp(Button, Shift, X, Y);
    Integer Col = -1, Row = -1;
    MouseToCell(X, Y, Col, Row);
    // A release over the header or outside all cells, where MouseToCell leaves -1, selects
    // nothing.
    if (Row >= FixedRows() && Row < RowCount())
        SelectionChanged();
}

bool TVadColGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    // While the base scrolls, WheelMoving reads true and SelectionConfirmed false, so anything
    // that runs during the scroll can tell a wheel move from a chosen row.
    FWheelMoving = true;
    FSelectionConfirmed = false;
    const bool Result = TStringGrid::DoMouseWheelDown(Shift, MousePos);
    FWheelMoving = false;
    return Result;
}

bool TVadColGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    FWheelMoving = true;
    FSelectionConfirmed = false;
    const bool Result = TStringGrid::DoMouseWheelUp(Shift, MousePos);
    FWheelMoving = false;
    return Result;
}
