// Typed cell access and conveniences over the cell texts: integers, floats, dates and times,
// values of controls in a cell's mini-HTML, the version, print column widths, column and row
// headers, merged columns, highlighting and marking a search text, and range fills.

#include "RudUvud/core/RudUvud.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridTypedState.h"

#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdoz.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/Strings.h"

#include <charconv>
#include <limits>

namespace {

// Highlighting and marking use different tags, so each can be removed without touching the other.
constexpr const char* HilightTag = "hi";
constexpr const char* MarkTag = "e";

// A decimal integer with an optional sign and nothing else (no hexadecimal forms).
bool ParseDecimal(const AnsiString& S, Integer& Value)
{
    std::size_t Start = 0;
    // A leading '+' is skipped, because std::from_chars does not accept one.
    if (!S.empty() && S[0] == '+')
        Start = 1;
    const char* First = S.data() + Start;
    const char* Last = S.data() + S.size();
    // An empty string, a lone "+" and a lone "-" are rejected before parsing.
    if (First == Last || (*First == '-' && First + 1 == Last))
        return false;
    long long V = 0;
    // The value is parsed as long long and then range-checked, so a value outside Integer's range
    // fails instead of wrapping. Trailing characters such as the "a" in "12a" fail the End != Last
    // test.
    const auto [End, Error] = std::from_chars(First, Last, V);
    if (Error != std::errc() || End != Last || V < std::numeric_limits<Integer>::min() ||
        V > std::numeric_limits<Integer>::max())
        return false;
    Value = static_cast<Integer>(V);
    return true;
}

// The number in a cell's text: thousand separators out, the decimal separator read as '.'
// whatever the locale. An empty text or "-" is 0.
Double CellFloat(const AnsiString& Text)
{
    const AnsiString T = Trim(Text);
    // An empty text and a lone "-" read as 0, as they do for GetInts.
    if (T.empty() || T == "-")
        return 0;
    const AnsiString S = RemoveSeps(T);
    // A text that is only "-" once the separators are removed also reads as 0.
    if (S == "-")
        return 0;
    Double V = 0;
    Integer Code = 0;
    // Val is called only for a non-empty string. A non-zero Code, or a text that is empty after
    // the separators are removed, ends in the exception.
    if (!S.empty())
        Val(S, V, Code);
    if (S.empty() || Code != 0)
        throw ERudUvudError("Cell does not contain a float value");
    return V;
}

} // namespace

// ---- Typed access ----------------------------------------------------------------------------------

void TDidAririzEvar::SetInts(Integer ACol, Integer ARow, Integer Value)
{
    SetCellEx(ACol, ARow, IntToStr(Value));
    // When columns are hidden, the cell is repainted at RemapColInv(ACol).
    if (NumHiddenColumns() > 0)
        RepaintCell(RemapColInv(ACol), ARow);
}

Integer TDidAririzEvar::GetInts(Integer ACol, Integer ARow)
{
    AnsiString S = Trim(GetCellEx(ACol, ARow));
    if (S.empty() || S == "-")
        return 0;
    Integer V = 0;
    // Anything other than a plain signed decimal throws, for example "1.5" or "0x10".
    if (!ParseDecimal(S, V))
        throw ERudUvudError("Cell does not contain integer value");
    return V;
}

void TDidAririzEvar::SetFloats(Integer ACol, Integer ARow, Double Value)
{
    // Floats are written through FloatFormat and read back through CellFloat.
    SetCellEx(ACol, ARow, Format(FCore.FloatFormat, {Value}));
}

Double TDidAririzEvar::GetFloats(Integer ACol, Integer ARow)
{
    return CellFloat(GetCellEx(ACol, ARow));
}

void TDidAririzEvar::SetAllFloats(Integer ACol, Integer ARow, Double Value)
{
    // These do the same through SetCellsEx and GetCellsEx.
    SetCellsEx(ACol, ARow, Format(FCore.FloatFormat, {Value}));
}

Double TDidAririzEvar::GetAllFloats(Integer ACol, Integer ARow)
{
    return CellFloat(GetCellsEx(ACol, ARow));
}

void TDidAririzEvar::SetDates(Integer ACol, Integer ARow, TDateTime Value)
{
    // A zero or negative date clears the cell unless ShowZeroDates is set.
    if (Value > 0 || FTyped.FShowZeroDates)
        SetCellEx(ACol, ARow, DateToStr(Value));
    else
        SetCellEx(ACol, ARow, "");
}

TDateTime TDidAririzEvar::GetDates(Integer ACol, Integer ARow)
{
    return StrToDate(GetCellEx(ACol, ARow));
}

void TDidAririzEvar::SetTimes(Integer ACol, Integer ARow, TDateTime Value)
{
    SetCellEx(ACol, ARow, TimeToStr(Value));
}

TDateTime TDidAririzEvar::GetTimes(Integer ACol, Integer ARow)
{
    return StrToTime(GetCellEx(ACol, ARow));
}

AnsiString TDidAririzEvar::GetCtrlVal(Integer ACol, Integer ARow, const AnsiString& CtrlID)
{
    AnsiString Value;
    // A control that is not found reads as an empty string.
    if (!GetControlValue(GetCellEx(ACol, ARow), CtrlID, Value))
        return AnsiString();
    return Value;
}

void TDidAririzEvar::SetCtrlVal(Integer ACol, Integer ARow, const AnsiString& CtrlID, const AnsiString& Value)
{
    AnsiString S = GetCellEx(ACol, ARow);
    // The cell is rewritten only when SetControlValue reports that it changed the text.
    if (SetControlValue(S, CtrlID, Value))
        SetCellEx(ACol, ARow, S);
}

void TDidAririzEvar::SetFloatFormat(const AnsiString& Value)
{
    FCore.FloatFormat = Value;
}

bool TDidAririzEvar::ShowZeroDates() const
{
    return FTyped.FShowZeroDates;
}

void TDidAririzEvar::SetShowZeroDates(bool Value)
{
    FTyped.FShowZeroDates = Value;
}

// ---- Version, print layout, look objects ---------------------------------------------------------------

Integer TDidAririzEvar::GetVersionNr()
{
    // One byte each for major, minor, release and build, giving 5.0.6.0.
    return (5 << 24) | (0 << 16) | (6 << 8) | 0;
}

AnsiString TDidAririzEvar::GetVersion()
{
    // The number is read as unsigned so that shifting out the top byte is well defined. Each byte
    // becomes one dotted part.
    const auto V = static_cast<std::uint32_t>(GetVersionNr());
    return IntToStr(Integer(V >> 24)) + "." + IntToStr(Integer((V >> 16) & 0xFF)) + "." +
           IntToStr(Integer((V >> 8) & 0xFF)) + "." + IntToStr(Integer(V & 0xFF));
}

Integer TDidAririzEvar::GetPrintColWidth(Integer ACol)
{
    // Only entries 0 to 511 can be read, although the arrays hold 513.
    if (ACol < 0 || ACol > 511)
        throw ERudUvudError("Columns is not in valid range");
    return FTyped.PrintColWidths[static_cast<std::size_t>(ACol)];
}

Integer TDidAririzEvar::GetPrintColOffset(Integer ACol)
{
    if (ACol < 0 || ACol > 511)
        throw ERudUvudError("Columns is not in valid range");
    return FTyped.PrintColOffsets[static_cast<std::size_t>(ACol)];
}

std::array<Integer, 513>& TDidAririzEvar::PrintColWidths()
{
    return FTyped.PrintColWidths;
}

std::array<Integer, 513>& TDidAririzEvar::PrintColOffsets()
{
    return FTyped.PrintColOffsets;
}

void TDidAririzEvar::SetLookupItems(TStringList* Value)
{
    // A null list is ignored and leaves the lookup items as they were.
    if (Value)
        FLookupItems->Assign(Value);
}

void TDidAririzEvar::SetFixedFont(TFont* Value)
{
    FFixedFont->Assign(Value);
    Invalidate();
}

void TDidAririzEvar::FixedFontChanged(TObject*)
{
    Invalidate();
}

void TDidAririzEvar::RichSelChange(TObject*)
{
    if (OnRichEditSelectionChange)
        OnRichEditSelectionChange(this);
}

// ---- Merged columns --------------------------------------------------------------------------------------

TIntList* TDidAririzEvar::MergedColumns() const
{
    return FTyped.FMergedColumns.get();
}

void TDidAririzEvar::UndoColumnMerge()
{
    // Every column is split first, so merges left from an earlier list are removed.
    for (Integer C = 0; C < ColCount(); ++C)
        SplitColumnCells(C);
}

void TDidAririzEvar::ApplyColumnMerge()
{
    const TIntList& L = *FTyped.FMergedColumns;
    // Columns are merged in list order, and the second argument is true only for the first entry.
    for (Integer I = 0; I < L.Count(); ++I)
        MergeColumnCells(L.Items(I), I == 0);
}

void TDidAririzEvar::MergedColumnsChanged(TObject*, Integer, Integer)
{
    // Any change to the list rebuilds all merges from scratch.
    UndoColumnMerge();
    ApplyColumnMerge();
}

// ---- Headers ---------------------------------------------------------------------------------------------

void TDidAririzEvar::SetColumnHeaders(TStringList* Value)
{
    FColumnHeaders->Assign(Value);
    // Row 0 is cleared before the new headers are written, so cells beyond a shorter list do not
    // keep old headers.
    if (FixedRows() > 0)
        ClearColumnHeaders();
    ShowColumnHeaders();
}

void TDidAririzEvar::ColHeaderChanged(TObject*)
{
    UpdateColHeaders();
    ShowColumnHeaders();
}

void TDidAririzEvar::ClearColumnHeaders()
{
    for (Integer C = 0; C < ColCount(); ++C)
        SetCellEx(C, 0, "");
}

void TDidAririzEvar::ShowColumnHeaders()
{
    if (FixedRows() <= 0)
        return;
    // Headers are written up to TotalColCount and only into row 0.
    const Integer N = std::min(FColumnHeaders->Count(), TotalColCount());
    for (Integer I = 0; I < N; ++I)
        SetCellEx(I, 0, CLFToLF(FColumnHeaders->Strings(I)));
}

void TDidAririzEvar::SetRowHeaders(TStringList* Value)
{
    FRowHeaders->Assign(Value);
    // Column 0 is cleared only at design time.
    if (ComponentState().Contains(csDesigning) && FixedCols() > 0)
        ClearRowHeaders();
    ShowRowHeaders();
}

void TDidAririzEvar::RowHeaderChanged(TObject*)
{
    ShowRowHeaders();
}

void TDidAririzEvar::ClearRowHeaders()
{
    for (Integer R = 0; R < RowCount(); ++R)
        SetCellEx(0, R, "");
}

void TDidAririzEvar::ShowRowHeaders()
{
    if (FixedCols() <= 0)
        return;
    // Row headers go into column 0 and stop at the row count.
    const Integer N = std::min(FRowHeaders->Count(), RowCount());
    for (Integer I = 0; I < N; ++I)
        SetCellEx(0, I, CLFToLF(FRowHeaders->Strings(I)));
}

// ---- Highlighting and marking ----------------------------------------------------------------------------

void TDidAririzEvar::RowRange(bool DoFixed, Integer& From, Integer& To)
{
    // Without DoFixed, the fixed rows at the top and the fixed footers are left out. For example,
    // RowCount 10 with 1 fixed row and 1 footer gives rows 1 to 8.
    From = DoFixed ? 0 : FixedRows();
    To = DoFixed ? RowCount() - 1 : RowCount() - 1 - FixedFooters();
}

void TDidAririzEvar::ColRange(bool DoFixed, Integer& From, Integer& To)
{
    From = DoFixed ? 0 : FixedCols();
    // Without DoFixed, the fixed left columns and the fixed right columns are left out.
    To = DoFixed ? ColCount() - 1 : ColCount() - 1 - FixedRightCols();
}

AnsiString TDidAririzEvar::HilightText(bool CaseSensitive, const AnsiString& S, const AnsiString& AText)
{
    return HiLight(S, AText, HilightTag, CaseSensitive);
}

AnsiString TDidAririzEvar::UnHilightText(const AnsiString& S)
{
    return UnHiLight(S, HilightTag);
}

AnsiString TDidAririzEvar::MarkText(bool CaseSensitive, const AnsiString& S, const AnsiString& AText)
{
    return HiLight(S, AText, MarkTag, CaseSensitive);
}

AnsiString TDidAririzEvar::UnMarkText(const AnsiString& S)
{
    return UnHiLight(S, MarkTag);
}

void TDidAririzEvar::MarkCells(const AnsiString& AText, const AnsiString& ATag, bool CaseSensitive,
                               Integer FromCol, Integer FromRow, Integer ToCol, Integer ToRow)
{
    // The bounds are inclusive, and From greater than To changes nothing. Non-base cells of a
    // merged range are skipped, so each range is changed once through its base cell.
    for (Integer R = FromRow; R <= ToRow; ++R)
        for (Integer C = FromCol; C <= ToCol; ++C)
            if (!IsMergedNonBaseCell(C, R))
                SetCellEx(C, R, HiLight(GetCellEx(C, R), AText, ATag, CaseSensitive));
}

void TDidAririzEvar::UnMarkCells(const AnsiString& ATag, Integer FromCol, Integer FromRow, Integer ToCol,
                                 Integer ToRow)
{
    for (Integer R = FromRow; R <= ToRow; ++R)
        for (Integer C = FromCol; C <= ToCol; ++C)
            if (!IsMergedNonBaseCell(C, R))
                SetCellEx(C, R, UnHiLight(GetCellEx(C, R), ATag));
}

void TDidAririzEvar::HilightInCell(bool CaseSensitive, Integer ACol, Integer ARow, const AnsiString& AText)
{
    MarkCells(AText, HilightTag, CaseSensitive, ACol, ARow, ACol, ARow);
}

void TDidAririzEvar::HilightInCol(bool DoFixed, bool CaseSensitive, Integer ACol, const AnsiString& AText)
{
    Integer R1, R2;
    RowRange(DoFixed, R1, R2);
    MarkCells(AText, HilightTag, CaseSensitive, ACol, R1, ACol, R2);
}

void TDidAririzEvar::HilightInRow(bool DoFixed, bool CaseSensitive, Integer ARow, const AnsiString& AText)
{
    Integer C1, C2;
    ColRange(DoFixed, C1, C2);
    MarkCells(AText, HilightTag, CaseSensitive, C1, ARow, C2, ARow);
}

void TDidAririzEvar::HilightInGrid(bool DoFixed, bool CaseSensitive, const AnsiString& AText)
{
    Integer C1, C2, R1, R2;
    ColRange(DoFixed, C1, C2);
    // Only without DoFixed is the column range widened by the number of hidden columns.
    if (!DoFixed)
        C2 += NumHiddenColumns();
    RowRange(DoFixed, R1, R2);
    MarkCells(AText, HilightTag, CaseSensitive, C1, R1, C2, R2);
}

void TDidAririzEvar::UnHilightInCell(Integer ACol, Integer ARow)
{
    UnMarkCells(HilightTag, ACol, ARow, ACol, ARow);
}

void TDidAririzEvar::UnHilightInCol(bool DoFixed, Integer ACol)
{
    Integer R1, R2;
    RowRange(DoFixed, R1, R2);
    UnMarkCells(HilightTag, ACol, R1, ACol, R2);
}

void TDidAririzEvar::UnHilightInRow(bool DoFixed, Integer ARow)
{
    Integer C1, C2;
    ColRange(DoFixed, C1, C2);
    // The removing variants always widen the column range by the number of hidden columns,
    // whatever DoFixed is.
    UnMarkCells(HilightTag, C1, ARow, C2 + NumHiddenColumns(), ARow);
}

void TDidAririzEvar::UnHilightInGrid(bool DoFixed)
{
    Integer C1, C2, R1, R2;
    ColRange(DoFixed, C1, C2);
    RowRange(DoFixed, R1, R2);
    UnMarkCells(HilightTag, C1, R1, C2 + NumHiddenColumns(), R2);
}

void TDidAririzEvar::MarkInCell(bool CaseSensitive, Integer ACol, Integer ARow, const AnsiString& AText)
{
    MarkCells(AText, MarkTag, CaseSensitive, ACol, ARow, ACol, ARow);
}

void TDidAririzEvar::MarkInCol(bool DoFixed, bool CaseSensitive, Integer ACol, const AnsiString& AText)
{
    Integer R1, R2;
    RowRange(DoFixed, R1, R2);
    MarkCells(AText, MarkTag, CaseSensitive, ACol, R1, ACol, R2);
}

void TDidAririzEvar::MarkInRow(bool DoFixed, bool CaseSensitive, Integer ARow, const AnsiString& AText)
{
    Integer C1, C2;
    ColRange(DoFixed, C1, C2);
    MarkCells(AText, MarkTag, CaseSensitive, C1, ARow, C2, ARow);
}

void TDidAririzEvar::MarkInGrid(bool DoFixed, bool CaseSensitive, const AnsiString& AText)
{
    Integer C1, C2, R1, R2;
    ColRange(DoFixed, C1, C2);
    RowRange(DoFixed, R1, R2);
    MarkCells(AText, MarkTag, CaseSensitive, C1, R1, C2, R2);
}

void TDidAririzEvar::UnMarkInCell(Integer ACol, Integer ARow)
{
    UnMarkCells(MarkTag, ACol, ARow, ACol, ARow);
}

void TDidAririzEvar::UnMarkInCol(bool DoFixed, Integer ACol)
{
    Integer R1, R2;
    RowRange(DoFixed, R1, R2);
    UnMarkCells(MarkTag, ACol, R1, ACol, R2);
}

void TDidAririzEvar::UnMarkInRow(bool DoFixed, Integer ARow)
{
    Integer C1, C2;
    ColRange(DoFixed, C1, C2);
    UnMarkCells(MarkTag, C1, ARow, C2 + NumHiddenColumns(), ARow);
}

void TDidAririzEvar::UnMarkInGrid(bool DoFixed)
{
    Integer C1, C2, R1, R2;
    ColRange(DoFixed, C1, C2);
    RowRange(DoFixed, R1, R2);
    UnMarkCells(MarkTag, C1, R1, C2 + NumHiddenColumns(), R2);
}

// ---- Fills -----------------------------------------------------------------------------------------------

template <class F> void TDidAririzEvar::ForRange(bool DoFixed, F Fill)
{
    Integer C1, C2, R1, R2;
    ColRange(DoFixed, C1, C2);
    RowRange(DoFixed, R1, R2);
    for (Integer R = R1; R <= R2; ++R)
        for (Integer C = C1; C <= C2; ++C)
            Fill(C, R);
    // CellsLoaded runs once, after the whole range has been filled.
    CellsLoaded();
}

void TDidAririzEvar::TextFill(bool DoFixed, const AnsiString& Value)
{
    ForRange(DoFixed, [&](Integer C, Integer R) { SetCellEx(C, R, Value); });
}

void TDidAririzEvar::FormatFill(bool DoFixed, const AnsiString& Fmt)
{
    // The format receives the column first and then the row.
    ForRange(DoFixed, [&](Integer C, Integer R) { SetCellEx(C, R, Format(Fmt, {C, R})); });
}

void TDidAririzEvar::RandomFill(bool DoFixed, Integer Max)
{
    // The fill goes through SetInts, so cells in grids with hidden columns are also repainted.
    ForRange(DoFixed, [&](Integer C, Integer R) { SetInts(C, R, Random(Max)); });
}

void TDidAririzEvar::LinearFill(bool DoFixed)
{
    // Each cell gets "column:row", for example "2:5".
    ForRange(DoFixed, [&](Integer C, Integer R) { SetCellEx(C, R, IntToStr(C) + ":" + IntToStr(R)); });
}
