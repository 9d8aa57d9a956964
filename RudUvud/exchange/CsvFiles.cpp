// Comma-separated files: writing the save range, appending to a file, reading with separator
// detection, in load or insert mode. The text rules themselves are in CsvCodec.cpp.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/exchange/CsvCodec.h"
#include "RudUvud/exchange/GridExchangeState.h"
#include "RudUvud/exchange/ImportLimits.h"
#include "RudUvud/exchange/PlainReadBack.h"
#include "RudUvud/exchange/TextFormats.h"
#include "RudUvud/support/DerOdoz.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

void TDidAririzEvar::OutputToCSV(const AnsiString& FileName, bool Append)
{
    const Integer H = IncludeHiddenColumns() ? NumHiddenColumns() : 0;
    csvcodec::TCsvWriteOptions Opt;
    Opt.Separator = FXchg.Csv.Separator ? FXchg.Csv.Separator : ',';
    Opt.TildeLineBreaks = FXchg.Csv.TildeLineBreaks;
    Opt.QuoteAll = FXchg.Csv.QuoteAll;
    Opt.EmptyCellsAsQuotes = FXchg.Csv.EmptyCellsAsQuotes;
    Opt.Multilinecells = FXchg.Csv.Multilinecells;
    Opt.QuoteCandidates = !FXchg.Csv.Separator;

    // The file is written as it is made, a block at a time, to a temporary file that replaces
    // the old one only when everything is written. Appending reads the existing lines first; a
    // missing file is an error, as for the reader.
    AnsiString Existing;
    if (Append)
        Existing = csvcodec::ReadFile(FileName);
    csvcodec::TAtomicFileWriter File(FileName);
    AnsiString Out;
    Out.reserve(1 << 20);
    for (const AnsiString& L : csvcodec::SplitFileLines(Existing)) {
        Out += L;
        Out += "\r\n";
    }
    const Integer R0 = GetSaveStartRow(), R1 = GetSaveEndRow();
    const Integer C0 = GetSaveStartCol(), C1 = GetSaveEndCol() + H;
    Integer Last = -1;
    ExportNotification(esExportStart, R0);
    for (Integer R = R0; R <= R1; ++R) {
        ExportNotification(esExportNewRow, R);
        const std::size_t LineStart = Out.size();
        for (Integer K = C0; K <= C1; ++K) {
            if (K > C0)
                Out += Opt.Separator;
            const Integer C = IncludeHiddenColumns() ? K : RemapCol(K);
            if (FXchg.Csv.OemConvert) {
                AnsiString T = SaveCell(TStoredCell{TRealCol(C), TDisplRow(R)});
                StringToOem(T);
                csvcodec::AppendField(Out, T, Opt);
            } else {
                csvcodec::AppendField(Out, SaveCell(TStoredCell{TRealCol(C), TDisplRow(R)}), Opt);
            }
        }
        // A line of one empty field would be an empty line, which readers take as a line of no
        // field: the field goes as two quotes, which they read as one empty field.
        if (C0 == C1 && Out.size() == LineStart)
            Out += "\"\"";
        Out += "\r\n";
        if (Out.size() >= (1 << 20) - 4096) {
            File.Write(Out);
            Out.clear();
        }
        if (OnFileProgress) {
            const Integer P = textformats::ProgressPercent(R, RowCount() - 1);
            if (P != Last)
                OnFileProgress(this, Last = P);
        }
    }
    ExportNotification(esExportDone, -1);
    File.Write(Out);
    File.Commit();
}

void TDidAririzEvar::InputFromCSV(const AnsiString& FileName, bool Insert, Integer MaxRows)
{
    const Integer FC = IncludeFixedCells() ? 0 : FixedCols();
    const Integer FR = IncludeFixedCells() ? 0 : FixedRows();
    // The whole file is read before the grid changes, so a file that cannot be read leaves the
    // grid as it was. Its lines are taken in place, without a copy of each.
    importlimits::CheckFileBytes(FileName);
    AnsiString Text = csvcodec::ReadFile(FileName);
    if (FXchg.Csv.OemConvert)
        OemToString(Text);
    size_t LineCount = 0;
    std::string_view L1, L2; // within Text
    const size_t First = FXchg.Csv.ReadFirstLine ? 0 : 1;
    {
        // Lines are counted only as far as they can be taken: a file of more lines than a grid
        // has rows is refused without reading it to its end.
        const size_t Enough =
            First + (MaxRows > 0 ? std::min<size_t>(static_cast<size_t>(MaxRows), importlimits::MaxRows + 1)
                                 : importlimits::MaxRows + 1);
        size_t Pos = 0;
        std::string_view L;
        while (LineCount < Enough && csvcodec::NextLine(Text, Pos, L)) {
            if (LineCount == 0)
                L1 = L;
            else if (LineCount == 1)
                L2 = L;
            ++LineCount;
        }
    }
    if (LineCount == 0)
        throw Exception("File is empty");

    char Sep = FXchg.Csv.Separator;
    if (!Sep)
        Sep = csvcodec::DetectSeparator(L1, L2);
    // An edit under way in the cells a load writes ends first, writing nothing: ended later, it
    // would put its text over the file's.
    if (!Insert)
        CancelEdit();
    // The lines go to the grid's own rows and columns, a grouped grid's too; a file refused or a
    // read cancelled leaves the grid as it was. A grouped grid keeps its grouping for a file of
    // its shown size (its own, saved grouped); lines inserted belong to no group.
    TReadBack Back(this, Insert);
    const bool Tilde = FXchg.Csv.TildeLineBreaks;
    const bool Hidden = IncludeHiddenColumns();
    const Integer H = Hidden ? NumHiddenColumns() : 0;
    // Inserted lines follow the last normal row: the footer rows move down and stay last.
    const Integer Row0 = Insert ? RowCount() - FixedFooters() : FR;
    size_t Need = LineCount - std::min(First, LineCount);
    if (MaxRows > 0 && Need > static_cast<size_t>(MaxRows))
        Need = static_cast<size_t>(MaxRows);
    const Integer NeedRows = static_cast<Integer>(std::min<size_t>(Need, importlimits::MaxRows + 1));
    importlimits::Check(FileName, Row0 + NeedRows + FixedFooters(), 0);

    // Every line's fields are counted before the grid changes: the widest line decides the
    // columns, a file beyond the limits is refused as a whole, and the grid is sized once. The
    // lines are split only to store them, each field taken out of the file's text once and
    // handed to its cell without another copy.
    const size_t MaxFields = static_cast<size_t>(importlimits::MaxCols - FC);
    auto EachLine = [&](auto&& Take) {
        size_t Pos = 0, Done = 0;
        std::string_view Line;
        for (size_t I = 0; Done < Need && csvcodec::NextLine(Text, Pos, Line); ++I) {
            if (I < First)
                continue;
            Take(static_cast<Integer>(Done++), Line);
        }
    };
    size_t Widest = 0;
    Integer Lines = 0;
    bool AllBlank = true;
    EachLine([&](Integer, std::string_view Line) {
        const size_t N = csvcodec::CountFields(Line, Sep, MaxFields);
        if (N > MaxFields)
            importlimits::Check(FileName, 0, FC + static_cast<Integer>(N));
        Widest = std::max(Widest, N);
        AllBlank = AllBlank && Line.empty();
        ++Lines;
    });
    // A grid whose normal columns are all hidden writes its rows as blank lines. Read back into
    // such a grid they bring rows without a field: the empty field a blank line otherwise holds
    // has no column to go to but a fixed one on the right (or one added for it).
    if (AllBlank && GetSaveColCount() + H <= 0)
        Widest = 0;

    // The grid the file makes, and the text it brings.
    importlimits::CheckBytes("File " + FileName, Int64(Text.size()));
    importlimits::Check(FileName, std::max(RowCount(), Row0 + Lines + FixedFooters()),
                        std::max(ColCount(), FC + static_cast<Integer>(Widest) - H));
    // A file written with the fixed cells holds the footer rows among its lines: loaded, they
    // take their own rows back, and no footer rows are added after them.
    const Integer Footers = !Insert && IncludeFixedCells() ? 0 : FixedFooters();
    if (!Insert)
        UngroupForSize(GetSaveColCount() + H < static_cast<Integer>(Widest)
                           ? ColCount() + static_cast<Integer>(Widest) - GetSaveColCount() - H
                           : ColCount(),
                       Row0 + Lines + Footers);
    if (!Insert)
        DropCutLines();
    if (Insert && FixedFooters() > 0)
        InsertRows(TDisplRow(Row0), Lines);
    else
        SetLoadRowCount(Row0 + Lines + Footers);
    // New columns go at the end of the range, before the fixed ones on the right that a file
    // without fixed cells leaves out.
    if (GetSaveColCount() + H < static_cast<Integer>(Widest))
        SetLoadColCount(ColCount() + static_cast<Integer>(Widest) - GetSaveColCount() - H);
    if (!Insert)
        DropCutLines();
    // Field K of a line goes where the writer took it from: the K-th real column when hidden
    // columns are written too, else the K-th shown column.
    std::vector<Integer> Target(Widest);
    for (size_t K = 0; K < Widest; ++K)
        Target[K] = Hidden ? FC + static_cast<Integer>(K) : RemapCol(FC + static_cast<Integer>(K));

    Integer Last = -1;
    std::vector<AnsiString> Fields;
    EachLine([&](Integer L, std::string_view Line) {
        const size_t N = std::min(csvcodec::SplitLineInto(Line, Sep, Tilde, Fields, MaxFields), Widest);
        const Integer Row = Row0 + L;
        // Without a handler watching the order, a line is stored from its last field, so that
        // the row's storage is sized once instead of growing field by field.
        // A row grouping made takes no line's fields.
        if (!ReadSkipsRow(Row)) {
            if (OnLoadCell)
                for (size_t K = 0; K < N; ++K)
                    plainreadback::LoadSavedCell(this, TStoredCell{TRealCol(Target[K]), TDisplRow(Row)},
                                                 std::move(Fields[K]));
            else
                for (size_t K = N; K-- > 0;)
                    plainreadback::LoadSavedCell(this, TStoredCell{TRealCol(Target[K]), TDisplRow(Row)},
                                                 std::move(Fields[K]));
        }
        if (OnFileProgress && Lines >= 1) {
            const Integer P = textformats::ProgressPercent(L + 1, Lines);
            if (P != Last)
                OnFileProgress(this, Last = P);
        }
    });
    SetRowCount(Row0 + Lines + Footers);
    CellsChanged(TRect{0, 0, ColCount(), RowCount()});
    CellsLoaded();
}

namespace importlimits {

void Check(const AnsiString& FileName, Integer Rows, Integer Cols)
{
    CheckSize("File " + FileName, Rows, Cols);
}

void CheckSize(const AnsiString& What, Int64 Rows, Int64 Cols)
{
    if (Rows > MaxRows)
        throw ERudUvudError(What + " has too many rows (more than " + IntToStr(MaxRows) + ")");
    if (Cols > MaxCols)
        throw ERudUvudError(What + " has too many columns (more than " + IntToStr(MaxCols) + ")");
    CheckCells(What, Rows * Cols);
}

void CheckCells(const AnsiString& What, Int64 Cells)
{
    if (Cells > MaxCells)
        throw ERudUvudError(What + " has too many cells (more than " + IntToStr(MaxCells) + ")");
}

void CheckBytes(const AnsiString& What, Int64 Bytes)
{
    if (Bytes > Int64(MaxImportBytes))
        throw ERudUvudError(What + " is too large (more than " + IntToStr(Int64(MaxImportBytes)) + " bytes)");
}

void CheckFileBytes(const AnsiString& FileName)
{
    std::error_code Ec;
    const std::uintmax_t Size = std::filesystem::file_size(FileName, Ec);
    if (!Ec)
        CheckBytes("File " + FileName, Int64(std::min<std::uintmax_t>(Size, std::uintmax_t(INT64_MAX))));
}

} // namespace importlimits
