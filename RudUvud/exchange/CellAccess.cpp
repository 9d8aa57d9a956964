// Cell accessors: the current cell, wide and markup-free text, the per-cell property arrays,
// row colours, the column order, selection queries and the zoom.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridSelectionState.h"
#include "RudUvud/edit/GridPaintState.h"
#include "RudUvud/edit/GridText.h"
#include "RudUvud/exchange/ClipboardText.h"
#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdoz.h"

#include "platform/forms/ImgList.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

// ---- Current cell and text forms ----------------------------------------------------------------------

AnsiString TDidAririzEvar::GetGridCellsEx(Integer ACol, Integer ARow)
{
    // ARow is a real row index: a shown row is read at display row ARow - K, while a hidden row's
    // text comes from its kept item list.
    const Integer K = HiddenBelow(ARow);
    if (const TGridItem* Hidden = RowTables().HiddenEntry(TRealRow(ARow))) {
        const auto& Items = Hidden->Items;
        // A column outside the hidden row's stored items throws EListError instead of reading as
        // empty.
        if (ACol < 0 || ACol >= static_cast<Integer>(Items.size()))
            throw EListError("List index out of bounds (" + IntToStr(ACol) + ")");
        return Items[ACol].Text;
    }
    return GetGridCell(ACol, ARow - K);
}

void TDidAririzEvar::SetGridCellsEx(Integer ACol, Integer ARow, const AnsiString& Value)
{
    const Integer K = HiddenBelow(ARow);
    // A hidden row's text goes straight into its kept cell; HiddenCell yields null for a column
    // that row never stored, and that throws.
    if (IsHiddenRow(ARow)) {
        TGridCell* C = FCore.Rows.HiddenCell(TRealRow(ARow), TRealCol(ACol));
        if (!C)
            throw EListError("List index out of bounds (" + IntToStr(ACol) + ")");
        C->Text = Value;
        return;
    }
    SetGridCell(ACol, ARow - K, Value);
    // SetGridCell takes the real column; when hidden or moved columns place the cell at another
    // display column, that shown position is repainted too.
    const Integer DC = DisplColIndex(ACol);
    if (DC != ACol)
        RepaintCell(DC, ARow - K);
}

void TDidAririzEvar::SetEditCell(const AnsiString& Value)
{
    // The editor's text goes by shown cell: the current cell, or the shown base of its block.
    const TPoint B = ShownBaseCell(Col(), Row());
    SetEditText(B.X, B.Y, Value);
}

void TDidAririzEvar::SetCursorEx(TCursor Value)
{
    SetCursor(Value);
    FCore.SavedCursor = Value;
}

void TDidAririzEvar::SetGridImages(TCustomImageList* Value)
{
    FPaint.GridImages = Value;
    // FreeNotification makes the image list tell this grid when it is destroyed.
    if (Value)
        Value->FreeNotification(this);
    Invalidate();
}

// The current cell's block is found by its real column; its base cell may lie in a hidden row.
AnsiString TDidAririzEvar::GetCurrentCell()
{
    return BaseText(RealColIndex(Col()), Row());
}

AnsiString TDidAririzEvar::GetCurrentDisplCell()
{
    return GetCellEx(RealColIndex(Col()), Row());
}

void TDidAririzEvar::SetCurrentCell(const AnsiString& Value)
{
    SetCellEx(RealColIndex(Col()), Row(), Value);
}

bool TDidAririzEvar::IsWideCell(Integer ACol, Integer ARow)
{
    const AnsiString S = GetCellEx(ACol, ARow);
    // A wide cell is marked by text starting with the two characters '|' and '\\': "|\\abc"
    // counts, "|" alone does not.
    return S.size() >= 2 && S[0] == '|' && S[1] == '\\';
}

WideString TDidAririzEvar::GetWideCells(Integer ACol, Integer ARow)
{
    return DecodeWideStr(GetCellEx(ACol, ARow));
}

void TDidAririzEvar::SetWideCells(Integer ACol, Integer ARow, const WideString& Value)
{
    SetGridCell(ACol, ARow, EncodeWideStr(Value));
}

WideString TDidAririzEvar::GetWideCellsEx(Integer ACol, Integer ARow)
{
    return DecodeWideStr(GetCellsEx(ACol, ARow));
}

void TDidAririzEvar::SetWideCellsEx(Integer ACol, Integer ARow, const WideString& Value)
{
    SetCellsEx(ACol, ARow, EncodeWideStr(Value));
}

// The stored cell of column ACol of the hidden row at real index ARow, or nullptr when the
// row is shown (Displ then holds its display row) or the column was never stored.
static TGridCell* HiddenCell(TDidAririzEvar* G, TGridRowTables& Rows, Integer ACol, Integer ARow,
                             Integer& Displ)
{
    // Starts at -1 so that, for a hidden row, callers testing Displ >= 0 fall through to the
    // hidden-cell path or to nothing.
    Displ = -1;
    if (!G->IsHiddenRow(ARow)) {
        Displ = G->DisplRowIndex(ARow);
        return nullptr;
    }
    return Rows.HiddenCell(TRealRow(ARow), TRealCol(ACol));
}

TObject* TDidAririzEvar::GetObjectsEx(Integer ACol, Integer ARow)
{
    if (ACol < 0 || ARow < 0)
        return nullptr;
    Integer D = -1;
    if (TGridCell* C = HiddenCell(this, FCore.Rows, ACol, ARow, D)) {
        // A hidden cell's Object may be a property record wrapping the user's object; AsRecord
        // tells the two apart, and the wrapped object is returned.
        TCellProperties* CP = AsRecord(C->Object);
        return CP ? CP->CellObject() : C->Object;
    }
    // A shown row is read at its display row, range-checked against RowCount; a hidden row with no
    // stored cell gives nullptr.
    return D >= 0 && D < RowCount() ? GetObjectEx(ACol, D) : nullptr;
}

void TDidAririzEvar::SetObjectsEx(Integer ACol, Integer ARow, TObject* AObject)
{
    if (ACol < 0 || ARow < 0)
        return;
    Integer D = -1;
    if (TGridCell* C = HiddenCell(this, FCore.Rows, ACol, ARow, D)) {
        // In a hidden row the object can only be placed inside the cell's property record.
        if (TCellProperties* CP = AsRecord(C->Object))
            CP->SetCellObject(AObject);
        return;
    }
    if (D >= 0 && D < RowCount())
        SetObjectEx(ACol, D, AObject);
}

TObject* TDidAririzEvar::GetAllGraphicsObject(Integer ACol, Integer ARow)
{
    if (ACol < 0 || ARow < 0)
        return nullptr;
    Integer D = -1;
    // Unlike GetObjectsEx, this returns the raw stored Object, which is the property record itself
    // when the cell has one.
    if (TGridCell* C = HiddenCell(this, FCore.Rows, ACol, ARow, D))
        return C->Object;
    return D >= 0 && D < RowCount() && ACol < TotalColCount() ? GetGridObject(ACol, D) : nullptr;
}

Integer TDidAririzEvar::GetAllColWidths(Integer ACol)
{
    if (ACol < 0 || ACol >= TotalColCount())
        return 0;
    // A hidden column has no display width, so the width kept for it in the hidden-column table is
    // answered.
    if (IsHiddenColumn(ACol))
        return FCore.Rows.HiddenColWidth(TRealCol(ACol));
    return ColWidths(DisplColIndex(ACol));
}

void TDidAririzEvar::SetAllColWidths(Integer ACol, Integer W)
{
    if (ACol < 0 || ACol >= 512)
        return;
    // The width is stored in the hidden-column table for every column in range; a column that is
    // currently shown also gets its display width set.
    FCore.Rows.SetHiddenColWidth(TRealCol(ACol), W);
    if (ACol < TotalColCount() && !IsHiddenColumn(ACol))
        SetColWidths(DisplColIndex(ACol), W);
}

AnsiString TDidAririzEvar::GetStrippedCell(Integer ACol, Integer ARow)
{
    // HTMLStrip removes the markup, so the text comes back without its tags.
    return HTMLStrip(GetCellEx(ACol, ARow));
}

Integer TDidAririzEvar::GetLinesInCell(Integer ACol, Integer ARow)
{
    return LinesInText(GetCellEx(ACol, ARow), true);
}

// ---- Per-cell property arrays ------------------------------------------------------------------------

#define RUDUVUD_CELL_GETTER(Type, Name, Field, Default)                                                      \
    Type TDidAririzEvar::Name(Integer ACol, Integer ARow) const                                              \
    {                                                                                                        \
        const TCellProperties* CP = RecordAt(ACol, ARow);                                                    \
        return CP ? CP->Field() : Default;                                                                   \
    }

// These getters read through RecordAt, which may return null, so a cell without a property record
// reads as the default: clNone, an empty font name, size 0, taLeftJustify, GradientVertical.
RUDUVUD_CELL_GETTER(TColor, GetColors, BrushColor, clNone)
RUDUVUD_CELL_GETTER(TColor, GetColorsTo, BrushColorTo, clNone)
RUDUVUD_CELL_GETTER(TColor, GetFontColors, FontColor, clNone)
RUDUVUD_CELL_GETTER(TFontStyles, GetFontStyles, FontStyle, TFontStyles{})
RUDUVUD_CELL_GETTER(AnsiString, GetFontNames, FontName, AnsiString())
RUDUVUD_CELL_GETTER(Integer, GetFontSizes, FontSize, 0)
RUDUVUD_CELL_GETTER(TAlignment, GetAlignments, Alignment, taLeftJustify)
RUDUVUD_CELL_GETTER(TCellGradientDirection, GetGradientDir, GradientDirection, GradientVertical)

#undef RUDUVUD_CELL_GETTER

void TDidAririzEvar::SetColors(Integer ACol, Integer ARow, TColor Value)
{
    GetCellProperties(ACol, ARow)->SetBrushColor(Value);
    // Only the background colour setter skips its repaint while UpdateCount is above zero; the
    // other setters repaint at once.
    if (FPaint.UpdateCount == 0)
        RepaintCell(DisplColIndex(ACol), ARow);
}

void TDidAririzEvar::SetColorsTo(Integer ACol, Integer ARow, TColor Value)
{
    GetCellProperties(ACol, ARow)->SetBrushColorTo(Value);
    RepaintCell(DisplColIndex(ACol), ARow);
}

void TDidAririzEvar::SetFontColors(Integer ACol, Integer ARow, TColor Value)
{
    GetCellProperties(ACol, ARow)->SetFontColor(Value);
    RepaintCell(DisplColIndex(ACol), ARow);
}

void TDidAririzEvar::SetFontStyles(Integer ACol, Integer ARow, TFontStyles Value)
{
    GetCellProperties(ACol, ARow)->SetFontStyle(Value);
    RepaintCell(DisplColIndex(ACol), ARow);
}

void TDidAririzEvar::SetFontNames(Integer ACol, Integer ARow, const AnsiString& Value)
{
    GetCellProperties(ACol, ARow)->SetFontName(Value);
    RepaintCell(DisplColIndex(ACol), ARow);
}

void TDidAririzEvar::SetFontSizes(Integer ACol, Integer ARow, Integer Value)
{
    GetCellProperties(ACol, ARow)->SetFontSize(Value);
    RepaintCell(DisplColIndex(ACol), ARow);
}

void TDidAririzEvar::SetAlignments(Integer ACol, Integer ARow, TAlignment Value)
{
    GetCellProperties(ACol, ARow)->SetAlignment(Value);
    RepaintCell(DisplColIndex(ACol), ARow);
}

void TDidAririzEvar::SetGradientDir(Integer ACol, Integer ARow, TCellGradientDirection Value)
{
    GetCellProperties(ACol, ARow)->SetGradientDirection(Value);
    RepaintCell(DisplColIndex(ACol), ARow);
}

void TDidAririzEvar::SetReadOnly(Integer ACol, Integer ARow, bool Value)
{
    GetCellProperties(ACol, ARow)->SetReadOnly(Value);
    RepaintCell(DisplColIndex(ACol), ARow);
}

bool TDidAririzEvar::GetWordWraps(Integer ACol, Integer ARow)
{
    // Unlike the macro getters, this reads through GetCellProperties, the accessor the setters
    // use.
    return GetCellProperties(ACol, ARow)->WordWrap();
}

void TDidAririzEvar::SetWordWraps(Integer ACol, Integer ARow, bool Value)
{
    GetCellProperties(ACol, ARow)->SetWordWrap(Value);
    RepaintCell(DisplColIndex(ACol), ARow);
}

void TDidAririzEvar::SetRowColor(Integer ARow, TColor Value)
{
    const Integer Last = TotalColCount() - 1;
    // clNone calls ClearPropRect over the row's non-fixed cells, which runs on the whole cell
    // records rather than on the colour alone; any other colour is set cell by cell from FixedCols
    // to the last real column.
    if (Value == clNone)
        ClearPropRect(FixedCols(), ARow, Last, ARow);
    else
        for (Integer C = FixedCols(); C <= Last; ++C)
            GetCellProperties(C, ARow)->SetBrushColor(Value);
    RepaintRow(ARow);
}

void TDidAririzEvar::SetRowColorTo(Integer ARow, TColor Value)
{
    const Integer Last = TotalColCount() - 1;
    if (Value == clNone)
        ClearPropRect(FixedCols(), ARow, Last, ARow);
    else
        for (Integer C = FixedCols(); C <= Last; ++C)
            GetCellProperties(C, ARow)->SetBrushColorTo(Value);
    RepaintRow(ARow);
}

void TDidAririzEvar::SetRowFontColor(Integer ARow, TColor Value)
{
    const Integer Last = TotalColCount() - 1;
    for (Integer C = FixedCols(); C <= Last; ++C) {
        // Clearing the font colour drops a cell's record only when it has no brush colour, so a
        // background set by SetRowColor survives.
        if (Value == clNone) {
            if (GetColors(C, ARow) == clNone)
                ClearPropCell(C, ARow);
        } else {
            GetCellProperties(C, ARow)->SetFontColor(Value);
        }
    }
    RepaintRow(ARow);
}

// ---- Column order -----------------------------------------------------------------------------------

void TDidAririzEvar::ResetColumnOrder()
{
    // With no recorded order, SetColumnOrder is called and no column is moved.
    if (FCore.FColumnOrder.empty()) {
        SetColumnOrder();
        return;
    }
    // Passes repeat until one moves nothing: each column whose recorded initial position lies left
    // of its current one is moved back, and because a move shifts the columns in between, one pass
    // may not settle them all.
    bool Moved = true;
    while (Moved) {
        Moved = false;
        const Integer N = std::min<Integer>(ColCount(), static_cast<Integer>(FCore.FColumnOrder.size()));
        for (Integer I = 0; I < N; ++I) {
            const Integer Initial = FCore.FColumnOrder[static_cast<size_t>(I)];
            if (Initial < I) {
                MoveColumn(I, Initial);
                Moved = true;
            }
        }
    }
}

Integer TDidAririzEvar::ColumnPosition(Integer ACol) const
{
    // Searches the recorded order for ACol; a column not listed answers its own index. With order
    // {2,0,1}, ColumnPosition(0) is 1.
    const Integer N = std::min<Integer>(static_cast<Integer>(FCore.FColumnOrder.size()), TotalColCount());
    for (Integer I = 0; I < N; ++I)
        if (FCore.FColumnOrder[static_cast<size_t>(I)] == ACol)
            return I;
    return ACol;
}

Integer TDidAririzEvar::ColumnAtPosition(Integer APos) const
{
    // The inverse lookup: with order {2,0,1}, ColumnAtPosition(1) is 0; a position outside the
    // list answers itself.
    if (APos >= 0 && APos < static_cast<Integer>(FCore.FColumnOrder.size()))
        return FCore.FColumnOrder[static_cast<size_t>(APos)];
    return APos;
}

Integer TDidAririzEvar::ColumnByHeader(const AnsiString& S)
{
    // Matches the row-0 text of each real column exactly; the first match wins, and no match gives
    // -1.
    for (Integer C = 0; C < TotalColCount(); ++C)
        if (GetCellsEx(C, 0) == S)
            return C;
    return -1;
}

AnsiString TDidAririzEvar::GetOriginalCells(Integer ACol, Integer ARow)
{
    // ACol is taken as an original column index and read at the position it now has.
    return GetCellEx(ColumnPosition(ACol), ARow);
}

void TDidAririzEvar::SetOriginalCells(Integer ACol, Integer ARow, const AnsiString& Value)
{
    SetCellEx(ColumnPosition(ACol), ARow, Value);
}

// ---- Selection --------------------------------------------------------------------------------------

void TDidAririzEvar::SelectCells(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2)
{
    SetSelectionEx(TGridRect{ACol1, ARow1, ACol2, ARow2});
}

bool TDidAririzEvar::IsCellSelected(Integer ACol, Integer ARow)
{
    // Fixed cells never count as selected.
    if (ARow < FixedRows() || ACol < FixedCols())
        return false;
    // In disjunct row or column mode the marks decide; otherwise the selection rectangle is
    // normalised, because its corners may come in any order.
    if (FMouseActions->DisjunctRowSelect())
        return RowMarkShown(ARow);
    if (FMouseActions->DisjunctColSelect())
        return RowTables().ColMarks().Get(ACol);
    const TGridRect S = Selection();
    return ACol >= std::min(S.Left, S.Right) && ACol <= std::max(S.Left, S.Right) &&
           ARow >= std::min(S.Top, S.Bottom) && ARow <= std::max(S.Top, S.Bottom);
}

AnsiString TDidAririzEvar::SelectedText(std::vector<AnsiString>* Fields)
{
    TGridRect S = CarriedSelection();
    const Integer L = std::min(S.Left, S.Right), Rt = std::max(S.Left, S.Right);
    const Integer T = std::min(S.Top, S.Bottom), B = std::max(S.Top, S.Bottom);
    std::vector<Integer> Rows;
    // In disjunct row mode every marked non-fixed row is taken, while the columns still come from
    // the selection rectangle.
    if (FMouseActions->DisjunctRowSelect()) {
        for (Integer R = FixedRows(); R < RowCount(); ++R)
            if (RowMarkShown(R))
                Rows.push_back(R);
    } else {
        for (Integer R = T; R <= B; ++R)
            Rows.push_back(R);
    }
    // A cell holding a TAB, a line break or a leading quote is quoted as a copy quotes it, so that
    // a paste or a drop of the text gives it back as one cell; rows are separated by line ends
    // (none after the last one, whichever rows are marked).
    AnsiString Out;
    for (std::size_t I = 0; I < Rows.size(); ++I) {
        const Integer R = Rows[I];
        if (I > 0)
            Out += "\r\n";
        for (Integer C = L; C <= Rt; ++C) {
            // C is a display column; the text is read from its real column.
            AnsiString V = GetCellEx(RealCol(TDisplCol(C)).Value(), R);
            // Text containing "{\\" is treated as RTF and replaced by its plain text.
            if (V.find("{\\") != AnsiString::npos)
                V = RTFPlainText(V);
            // Fields receives each cell's unquoted text, row by row and left to right.
            if (Fields)
                Fields->push_back(V);
            if (cliptext::NeedsQuotes(V)) {
                // FCopyMultiLineAsCSV picks CSV quoting with line feeds converted; otherwise
                // cliptext's own quoting is used.
                if (FCopyMultiLineAsCSV) {
                    V = CSVQuotes(V);
                    LineFeedsToCSV(V);
                } else {
                    V = cliptext::QuoteField(V);
                }
            }
            Out += V;
            if (C < Rt)
                Out += '\t';
        }
    }
    return Out;
}

TPoint TDidAririzEvar::GetSelectedCell(Integer AIndex) const
{
    if (FMouseActions->DisjunctCellSelect()) {
        const TDisplCell P = FSel.SelectedCells.At(AIndex);
        return TPoint{P.Col.Value(), P.Row.Value()};
    }
    // The selected range, column by column.
    const TGridRect S = Selection();
    const Integer L = std::min(S.Left, S.Right), T = std::min(S.Top, S.Bottom);
    // Int64 keeps W * H from overflowing. Cells are counted column by column: for columns 2..4 and
    // rows 5..6, W=3 and H=2, so index 4 gives (2 + 4/2, 5 + 4%2) = (4, 5).
    const Int64 W = std::max(S.Left, S.Right) - L + 1, H = std::max(S.Top, S.Bottom) - T + 1;
    if (AIndex < 0 || AIndex >= W * H)
        throw std::out_of_range("selected cell index");
    return TPoint{static_cast<Integer>(L + AIndex / H), static_cast<Integer>(T + AIndex % H)};
}

Integer TDidAririzEvar::GetSelectedCellsCount()
{
    const TGridRect S = Selection();
    const Integer L = std::min(S.Left, S.Right), Rt = std::max(S.Left, S.Right);
    const Integer T = std::min(S.Top, S.Bottom), B = std::max(S.Top, S.Bottom);
    // Outside disjunct cell mode the list is emptied and the rectangle's area returned, multiplied
    // in Int64.
    if (!FMouseActions->DisjunctCellSelect()) {
        // The range alone: its area, without visiting its cells.
        FSel.SelectedCells.Clear();
        return static_cast<Integer>(static_cast<Int64>(Rt - L + 1) * (B - T + 1));
    }
    // The listed cells and the selected range (the current cell) join the list.
    TSelectedCellList& List = FSel.SelectedCells;
    // Each call adds the current range to FSel.SelectedCells before counting: a one-cell range
    // adds the current cell, a larger one every cell of it.
    if (L == Rt && T == B)
        List.Add(TDisplCell{TDisplCol(Col()), TDisplRow(Row())});
    else
        for (Integer C = L; C <= Rt; ++C)
            for (Integer R = T; R <= B; ++R)
                List.Add(TDisplCell{TDisplCol(C), TDisplRow(R)});
    return List.Count();
}

bool TDidAririzEvar::GetSelectedCells(Integer ACol, Integer ARow) const
{
    if (FMouseActions->DisjunctCellSelect()) {
        return FSel.SelectedCells.Contains(TDisplCell{TDisplCol(ACol), TDisplRow(ARow)});
    }
    const TGridRect S = Selection();
    return ACol >= std::min(S.Left, S.Right) && ACol <= std::max(S.Left, S.Right) &&
           ARow >= std::min(S.Top, S.Bottom) && ARow <= std::max(S.Top, S.Bottom);
}

void TDidAririzEvar::SetSelectedCells(Integer ACol, Integer ARow, bool Value)
{
    if (Value)
        FSel.SelectedCells.Add(TDisplCell{TDisplCol(ACol), TDisplRow(ARow)});
    else
        FSel.SelectedCells.Remove(TDisplCell{TDisplCol(ACol), TDisplRow(ARow)});
    // ACol and ARow are display coordinates here, repainted as given.
    RepaintCell(ACol, ARow);
}

Integer TDidAririzEvar::GetSelectedRowCount()
{
    if (FMouseActions->DisjunctRowSelect())
        return RowTables().Marks().Count();
    // The selection's corners are shown cells; their blocks are kept under their real columns.
    const TGridRect S = Selection();
    // Merged blocks are looked up by the real column of the selection's left corner.
    const Integer L = S.Left, T = S.Top, B = S.Bottom, RL = RealColIndex(L);
    // A block based at the top row counts its span: with T=3 and a span of 2, B=4 gives 3 rows
    // because the block reaches past B, while B=6 gives |3-6|+1 = 4.
    if (IsMergedCell(RL, T)) {
        const TPoint Sp = CellSpan(RL, T);
        return T + Sp.Y > B ? Sp.Y + 1 : std::abs(T - B) + 1;
    }
    // A block based at the bottom row adds its extra rows: T=3, B=4 and a span of 1 give 3.
    if (IsMergedCell(RL, B))
        return std::abs(T - B) + CellSpan(RL, B).Y + 1;
    return std::abs(T - B) + 1;
}

Integer TDidAririzEvar::GetSelectedColCount()
{
    if (FMouseActions->DisjunctColSelect())
        return RowTables().ColMarks().Count();
    // The selection's corners are shown cells, and a block's span counts its shown columns.
    const TGridRect S = Selection();
    const Integer L = S.Left, T = S.Top, R = S.Right;
    // Counts only the block's shown columns, so a hidden column inside the block is left out.
    auto ShownSpan = [this](Integer C, Integer Row) {
        const TGridRect Bl = ShownBlock(C, Row);
        return Bl.Right - Bl.Left;
    };
    if (IsMergedCell(RealColIndex(L), T)) {
        const Integer SX = ShownSpan(L, T);
        return L + SX > R ? SX + 1 : std::abs(L - R) + 1;
    }
    if (IsMergedCell(RealColIndex(R), T))
        return std::abs(L - R) + ShownSpan(R, T) + 1;
    return std::abs(L - R) + 1;
}

Integer TDidAririzEvar::GetSelectedRow(Integer AIndex)
{
    if (FMouseActions->DisjunctRowSelect()) {
        return RowTables().Marks().At(AIndex);
    }
    const TGridRect S = Selection();
    const Integer R = std::min(S.Top, S.Bottom) + AIndex;
    // An index past the range gives -1; in disjunct mode the marks list answers it.
    return R > std::max(S.Top, S.Bottom) ? -1 : R;
}

void TDidAririzEvar::ClearSelectedCells()
{
    // The selection collapses to the first normal cell, and the disjunct cell list is emptied.
    SetSelectionEx(TGridRect{FixedCols(), FixedRows(), FixedCols(), FixedRows()});
    FSel.SelectedCells.Clear();
    Invalidate();
}

void TDidAririzEvar::ClearModifiedRows()
{
    FCore.Rows.ClearModified();
    Invalidate();
}

void TDidAririzEvar::InvalidateGridRect(const TGridRect& R)
{
    // Without a window handle there is nothing to invalidate.
    if (!HandleAllocated())
        return;
    // The union of the two corner cells' rectangles covers the range whichever way its corners
    // lie; FALSE leaves the background unerased.
    const TRect A = CellRect(R.Left, R.Top), B = CellRect(R.Right, R.Bottom);
    RECT U{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
           std::max(A.Bottom, B.Bottom)};
    ::InvalidateRect(Handle(), &U, FALSE);
}

void TDidAririzEvar::Zoom(Integer AStep)
{
    // The step is added as given, with no bound checked here; a negative step zooms out.
    FPaint.Zoom += AStep;
    Invalidate();
}

// ---- Painting switches ------------------------------------------------------------------------------

void TDidAririzEvar::SetEnhTextSize(bool V)
{
    FPaint.EnhTextSize = V;
    Invalidate();
}

void TDidAririzEvar::SetURLShow(bool V)
{
    FPaint.URLShow = V;
    Invalidate();
}

void TDidAririzEvar::SetURLFull(bool V)
{
    FPaint.URLFull = V;
    Invalidate();
}
