// The grid's own line format: the size, the column widths and every non-empty cell, to a file
// (absolute coordinates) or to a stream (relative to the save range, several grids one after
// another). Readers parse everything first, so a file that does not parse leaves the grid as
// it was.

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/RudUvud.h"
#include "RudUvud/exchange/CsvCodec.h"
#include "RudUvud/exchange/GridExchangeState.h"
#include "RudUvud/exchange/ImportLimits.h"
#include "RudUvud/exchange/PlainReadBack.h"
#include "RudUvud/exchange/TextFormats.h"
#include "RudUvud/support/DerOdoz.h"

#include "platform/forms/Grids.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Streams.h"

#include <cmath>
#include <string_view>
#include <utility>

namespace {

AnsiString Line3(Integer A, Integer B, const AnsiString& Text)
{
    return std::to_string(A) + "," + std::to_string(B) + "," + Text + "\r\n";
}

// A cell's text as the file holds it, decoded: copied out of the file's text once and decoded
// in place.
AnsiString Decoded(std::string_view Encoded, bool Multi)
{
    AnsiString Text;
    csvcodec::AssignText(Text, Encoded);
    return textformats::DecodeCellText(std::move(Text), Multi);
}

} // namespace

void TDidAririzEvar::SaveToFile(const AnsiString& FileName)
{
    const bool Hidden = IncludeHiddenColumns();
    const Integer H = Hidden ? NumHiddenColumns() : 0;
    const Integer C0 = GetSaveStartCol(), C1 = GetSaveEndCol() + H;
    const Integer R0 = GetSaveStartRow(), R1 = GetSaveEndRow();
    AnsiString Out = std::to_string(GetSaveColCount() + H) + "," + std::to_string(GetSaveRowCount()) + "\r\n";
    for (Integer K = C0; K <= C1; ++K) {
        // With hidden columns the positions are real columns; a hidden one has its kept width.
        Integer W = 0;
        if (!Hidden)
            W = ColWidths(K);
        else if (IsHiddenColumn(K))
            W = K <= TGridRowTables::MaxHideCol ? FCore.Rows.HiddenColWidth(TRealCol(K)) : DefaultColWidth();
        else
            W = ColWidths(DisplColIndex(K));
        Out += "cw " + std::to_string(K) + "," + std::to_string(W) + "\r\n";
    }
    Integer Last = -1;
    ExportNotification(esExportStart, R0);
    for (Integer R = R0; R <= R1; ++R) {
        ExportNotification(esExportNewRow, R);
        for (Integer K = C0; K <= C1; ++K) {
            // Display positions are read from their real columns, as the other exports do, so
            // hidden columns neither show up nor push visible ones out.
            const AnsiString S = SaveCell(TStoredCell{TRealCol(Hidden ? K : RemapCol(K)), TDisplRow(R)});
            if (!S.empty())
                Out += Line3(K, R, textformats::EncodeCellText(S));
        }
        if (OnFileProgress) {
            const Integer P = textformats::ProgressPercent(R, GetSaveRowCount() - 1);
            if (P != Last)
                OnFileProgress(this, Last = P);
        }
    }
    ExportNotification(esExportDone, -1);
    csvcodec::WriteFileAtomic(FileName, Out);
}

void TDidAririzEvar::LoadFromFile(const AnsiString& FileName)
{
    importlimits::CheckFileBytes(FileName);
    const AnsiString Text = csvcodec::ReadFile(FileName);
    textformats::TNativeData D;
    const Integer FC = IncludeFixedCells() ? 0 : FixedCols();
    const Integer FR = IncludeFixedCells() ? 0 : FixedRows();
    // The whole file is checked before the grid changes; its cells are read in a second pass
    // that stores them, so that they are never all held aside.
    if (!textformats::ParseNativeFile(Text, D, nullptr) ||
        (D.HasHeader && (D.Cols < 0 || D.Cols + ColCount() - GetSaveColCount() <= 0 || D.Rows + FR <= 0)))
        throw ERudUvudError("File contains no data or corrupt file " + FileName);
    importlimits::CheckBytes("File " + FileName, Int64(Text.size()));
    // An edit under way ends first, writing nothing: ended later, it would put its text over the
    // file's.
    CancelEdit();
    // A grouped grid keeps its grouping for a file of its shown size (its own, saved grouped).
    TReadBack Back(this, false);
    if (D.HasHeader)
        UngroupForSize(ColCountForSaved(D.Cols), D.Rows + FR + (IncludeFixedCells() ? 0 : FixedFooters()));
    // The file's columns are real ones when it was written with the hidden columns: those are not
    // counted twice, and a width goes to the shown column of that real column (a hidden column
    // keeps its own). The fixed columns on the right and the footer rows, which a file without
    // fixed cells leaves out, stay after its cells.
    const bool Hidden = IncludeHiddenColumns();
    const bool Fixed = IncludeFixedCells();
    if (D.HasHeader) {
        importlimits::CheckSize("File " + FileName, Int64(D.Rows) + FR, Int64(D.Cols) + FC);
        DropCutLines();
        SetLoadColCount(ColCountForSaved(D.Cols));
        SetLoadRowCount(D.Rows + FR + (Fixed ? 0 : FixedFooters()));
        DropCutLines();
    }
    for (const auto& [C, W] : D.Widths) {
        if (C < 0 || C >= ColCount() + (Hidden ? NumHiddenColumns() : 0))
            continue;
        if (!Hidden)
            SetColWidths(C, W);
        else if (!IsHiddenColumn(C))
            SetColWidths(DisplCol(TRealCol(C)).Value(), W);
    }
    // Messages are not pumped between lines: the user could close or change the grid under the
    // load. The cells are stored from memory, which is quick even for large files: each text is
    // taken out of the file's text once, decoded in place and handed to its cell.
    Integer Last = -1;
    const bool Multi = FXchg.Csv.Multilinecells;
    textformats::TNativeData Again;
    textformats::ParseNativeFile(Text, Again, [&](const textformats::TNativeCell& Cell) {
        if (Cell.Col < 0 || Cell.Row < 0 || Cell.Col >= ColCount() + (Hidden ? NumHiddenColumns() : 0) ||
            Cell.Row >= RowCount() || ReadSkipsRow(Cell.Row))
            return;
        // A column is a real one when the file was written with the hidden columns, else a shown
        // one, as SaveToFile writes them.
        const TRealCol C = Hidden ? TRealCol(Cell.Col) : RealCol(TDisplCol(Cell.Col));
        plainreadback::LoadSavedCell(this, TStoredCell{C, TDisplRow(Cell.Row)}, Decoded(Cell.Text, Multi));
        if (OnFileProgress) {
            const Integer P = textformats::ProgressPercent(Cell.Row, RowCount() - 1);
            if (P != Last)
                OnFileProgress(this, Last = P);
        }
    });
    CellsChanged(TRect{0, 0, ColCount(), RowCount()});
    CellsLoaded();
}

void TDidAririzEvar::SaveToStream(TStream* Stream)
{
    const Integer C0 = GetSaveStartCol(), C1 = GetSaveEndCol();
    const Integer R0 = GetSaveStartRow(), R1 = GetSaveEndRow();
    AnsiString Out = std::to_string(GetSaveColCount()) + "," + std::to_string(GetSaveRowCount()) + "\r\n";
    for (Integer K = 0; K < ColCount(); ++K)
        Out += "cw " + std::to_string(K) + "," + std::to_string(ColWidths(K)) + "\r\n";
    ExportNotification(esExportStart, R0);
    for (Integer R = R0; R <= R1; ++R) {
        ExportNotification(esExportNewRow, R);
        for (Integer K = C0; K <= C1; ++K) {
            const AnsiString S = SaveCell(TStoredCell{RealCol(TDisplCol(K)), TDisplRow(R)});
            if (!S.empty())
                Out += Line3(K - C0, R - R0, textformats::EncodeCellText(S));
        }
    }
    ExportNotification(esExportDone, -1);
    Stream->WriteBuffer(Out.data(), static_cast<Integer>(Out.size()));
}

void TDidAririzEvar::LoadFromStream(TStream* Stream)
{
    // The rest of the stream is read at once and parsed; the stream is then set to the first
    // byte after this grid's lines (or left where it was when they do not parse).
    const Int64 Start = Stream->Position();
    const Int64 Avail = Stream->Size() - Start;
    AnsiString Data(static_cast<std::size_t>(Avail > 0 ? Avail : 0), '\0');
    if (!Data.empty())
        Stream->ReadBuffer(Data.data(), static_cast<Integer>(Data.size()));
    textformats::TNativeData D;
    TScopeExit Rewind([Stream, Start] { Stream->SetPosition(Start); });
    textformats::ParseNativeStream(Data.data(), Data.size(), D);
    // An edit under way ends first, writing nothing: ended later, it would put its text over the
    // stream's.
    CancelEdit();
    // A grouped grid keeps its grouping for a stream of its shown size (its own, saved grouped).
    TReadBack Back(this, false);
    const Integer C0 = GetSaveStartCol(), R0 = GetSaveStartRow();
    if (D.HasHeader)
        UngroupForSize(ColCount() - GetSaveColCount() + D.Cols,
                       D.Rows + R0 + (IncludeFixedCells() ? 0 : FixedFooters()));
    if (D.HasHeader)
        importlimits::CheckSize("The stream", Int64(D.Rows) + R0, Int64(D.Cols) + C0);
    // The fixed columns on the right and the footer rows, which a stream without fixed cells
    // leaves out, stay after its cells (the widths it lists cover them).
    const bool Fixed = IncludeFixedCells();
    const Integer NewCols = D.HasHeader ? ColCount() - GetSaveColCount() + D.Cols : ColCount();
    for (const auto& [C, W] : D.Widths) {
        if (C < 0 || C >= NewCols)
            throw EInvalidGridOperation(SGridIndexOutOfRange);
    }
    Rewind.Dismiss();
    if (D.HasHeader) {
        DropCutLines();
        SetLoadColCount(NewCols);
        SetLoadRowCount(D.Rows + R0 + (Fixed ? 0 : FixedFooters()));
        DropCutLines();
    }
    for (const auto& [C, W] : D.Widths)
        SetColWidths(C, W);
    const bool Multi = FXchg.Csv.Multilinecells;
    for (const textformats::TNativeCell& Cell : D.Cells) {
        // Coordinates outside the grid are skipped, never written outside the cell store.
        const Int64 C = Int64(C0) + Cell.Col, R = Int64(R0) + Cell.Row;
        if (Cell.Col < 0 || Cell.Row < 0 || C >= ColCount() || R >= RowCount() ||
            ReadSkipsRow(static_cast<Integer>(R)))
            continue;
        // SaveToStream writes shown columns.
        plainreadback::LoadSavedCell(
            this,
            TStoredCell{RealCol(TDisplCol(static_cast<Integer>(C))), TDisplRow(static_cast<Integer>(R))},
            Decoded(Cell.Text, Multi));
    }
    Stream->SetPosition(Start + static_cast<Int64>(D.Consumed));
    CellsChanged(TRect{0, 0, ColCount(), RowCount()});
    CellsLoaded();
}
