// Sorting of the string grid: by one column with the tie-break over the following columns, by a
// multi-column index, and back to the first order.
//
// Each sort reads every key once (the text, and for number and date styles its value). A sort
// column whose order folds into integers (numbers, dates, byte-wise texts) is put in order by a
// stable radix sort over flat 12-byte keys, runs of equal keys then by the full comparison; other
// styles sort a permutation with a stable merge sort. Either way rows that compare equal keep
// their order. The permutation is then applied at once: every row object moves once in the cell
// store, the heights once, and the tables kept by row (disjunct marks, modified flags, the
// cross-reference, the row keys, the selected cells) follow in one pass each. A class derived
// from the grid, whose SortSwapRows may do more, and a single-column sort have their rows
// exchanged through SortSwapRows instead, at most one exchange a row.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/core/UpdateGuards.h"

#include "RudUvud/core/GridCoreState.h"
#include "RudUvud/core/GridNodeState.h"
#include "RudUvud/exchange/GridSortState.h"

#include "RudUvud/support/DerOdoz.h"

#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <set>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include <charconv>
#include <clocale>
#include <locale.h>
#include <stdlib.h>

// ---- Sort index list and settings -------------------------------------------------------------------

TSortSettings::TSortSettings(TDidAririzEvar* AGrid)
    : FGrid(AGrid), FUpGlyph(std::make_unique<TBitmap>()), FDownGlyph(std::make_unique<TBitmap>()),
      FIndexUpGlyph(std::make_unique<TBitmap>()), FIndexDownGlyph(std::make_unique<TBitmap>())
{
}

TSortSettings::~TSortSettings() = default;

void TSortSettings::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TSortSettings*>(Source);
    if (!S)
        return;
    // Every property but SortOnVirtualCells and IgnoreCase, which keep their values.
    AutoSortForGrouping = S->AutoSortForGrouping;
    AutoColumnMerge = S->AutoColumnMerge;
    Column = S->Column;
    Show = S->Show;
    IndexShow = S->IndexShow;
    IndexColor = S->IndexColor;
    IndexSortKey = S->IndexSortKey;
    Full = S->Full;
    SingleColumn = S->SingleColumn;
    IgnoreBlanks = S->IgnoreBlanks;
    BlankPos = S->BlankPos;
    AutoFormat = S->AutoFormat;
    Direction = S->Direction;
    InitSortDirection = S->InitSortDirection;
    FixedCols = S->FixedCols;
    NormalCellsOnly = S->NormalCellsOnly;
    UndoSort = S->UndoSort;
    HeaderColor = S->HeaderColor;
    HeaderColorTo = S->HeaderColorTo;
    HeaderMirrorColor = S->HeaderMirrorColor;
    HeaderMirrorColorTo = S->HeaderMirrorColorTo;
    SortIndexes.SetStrValue(S->SortIndexes.GetStrValue());
    FRow = S->FRow;
    FUpGlyph->Assign(S->FUpGlyph.get());
    FDownGlyph->Assign(S->FDownGlyph.get());
    FIndexUpGlyph->Assign(S->FIndexUpGlyph.get());
    FIndexDownGlyph->Assign(S->FIndexDownGlyph.get());
}

AnsiString TSortSettings::SaveToString() const
{
    // "i;" and the index's own text for an index sort, else "u" or "d" and the column.
    if (IndexShow)
        return "i;" + SortIndexes.SaveToString();
    return (Direction == sdDescending ? "d" : "u") + IntToStr(Column);
}

void TSortSettings::LoadFromString(const AnsiString& S)
{
    if (S.empty())
        return;
    Show = true;
    if (S.size() < 2)
        throw Exception("Invalid sort settings specifier");
    if (S.find("i;") != AnsiString::npos) {
        IndexShow = true;
        SortIndexes.LoadFromString(S.substr(2));
        // "i;" alone (saved with an empty index) loads as it was saved, without a sort.
        if (FGrid && SortIndexes.Count() > 0)
            FGrid->QSortIndexed();
        return;
    }
    IndexShow = false;
    Direction = S.find('u') != AnsiString::npos ? sdAscending : sdDescending;
    // A column that is not a number, or not one of the grid's, is left as it was: the text comes
    // from a settings file.
    Integer C = 0;
    if (!TryStrToInt(S.substr(1), C) || C < -1 ||
        (FGrid && C >= FGrid->ColCount() + FGrid->NumHiddenColumns()))
        return;
    Column = C;
    if (FGrid && Column >= 0)
        FGrid->QSort();
}

void TSortSettings::Remove()
{
    Column = -1;
    SortIndexes.Clear();
    if (FGrid && FGrid->FixedRows() > 0)
        FGrid->RepaintRow(FGrid->FixedRows() - 1);
}

void TSortSettings::SetRow(Integer Value)
{
    if (FGrid && (Value < 0 || Value >= FGrid->FixedRows()))
        return;
    FRow = Value;
}

// ---- Keys --------------------------------------------------------------------------------------------

namespace {

const AnsiString NoText;

// The value of a key of a number or date column.
struct TSortValue {
    double Value = 0;
    bool Valid = false;
};

int Sign(int V)
{
    return V < 0 ? -1 : (V > 0 ? 1 : 0);
}

int CompareBytes(const AnsiString& A, const AnsiString& B)
{
    return Sign(A.compare(B));
}

AnsiString UpperAscii(AnsiString S)
{
    for (char& C : S)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return S;
}

// How text TA orders against text TB, ascending, in a style the sort compares texts in (every
// style but the numeric and date ones and the caller's raw comparison); G and Custom for the
// caller's own comparison of texts.
int CompareSortTexts(TSortStyle Style, const AnsiString& TA, const AnsiString& TB, TDidAririzEvar* G,
                     const TCustomCompareEvent& Custom)
{
    switch (Style) {
    case ssAlphaNoCase: {
        int R = 0;
        const size_t N = std::min(TA.size(), TB.size());
        for (size_t I = 0; I < N && R == 0; ++I) {
            unsigned char A1 = static_cast<unsigned char>(TA[I]), B1 = static_cast<unsigned char>(TB[I]);
            if (A1 >= 'a' && A1 <= 'z')
                A1 = static_cast<unsigned char>(A1 - 32);
            if (B1 >= 'a' && B1 <= 'z')
                B1 = static_cast<unsigned char>(B1 - 32);
            R = A1 < B1 ? -1 : (A1 > B1 ? 1 : 0);
        }
        if (R == 0)
            R = TA.size() < TB.size() ? -1 : (TA.size() > TB.size() ? 1 : 0);
        if (R == 0)
            R = CompareBytes(TA, TB);
        return R;
    }
    case ssAnsiAlphaCase:
        return Sign(AnsiCompareStr(TA, TB));
    case ssAnsiAlphaNoCase:
    case ssUnicode:
        return Sign(AnsiCompareText(TA, TB));
    case ssCustom: {
        Integer Res = 0;
        if (Custom)
            Custom(G, TA, TB, Res);
        return Sign(Res);
    }
    default:
        return CompareBytes(TA, TB);
    }
}
bool IsNumberText(const AnsiString& S)
{
    // The common forms "-123" and "123.45" are answered here as IsType answers them.
    if (FormatSettings.DecimalSeparator == '.' && FormatSettings.ThousandSeparator != '.' &&
        FormatSettings.ThousandSeparator != '-') {
        size_t I = !S.empty() && S[0] == '-' ? 1 : 0;
        const size_t From = I;
        while (I < S.size() && S[I] >= '0' && S[I] <= '9')
            ++I;
        if (I > From && I < S.size() && S[I] == '.')
            for (++I; I < S.size() && S[I] >= '0' && S[I] <= '9';)
                ++I;
        if (I > From && I == S.size())
            return true;
    }
    const TAutoType T = IsType(S);
    return T == atNumeric || T == atFloat || T == atScientific;
}

// A text that starts like a date: the date separator within the first three characters with
// digits on both sides.
bool LooksLikeDate(const AnsiString& S)
{
    const char Sep = FormatSettings.DateSeparator;
    const size_t P = S.find(Sep);
    return P != AnsiString::npos && P >= 1 && P < 3 && P + 1 < S.size() &&
           std::isdigit(static_cast<unsigned char>(S[P - 1])) &&
           std::isdigit(static_cast<unsigned char>(S[P + 1]));
}

// The style a column left to detection takes from what its texts turned out to be: numbers or
// dates when every non-empty text is one, otherwise texts (without case when asked).
TSortStyle DetectedStyle(TSortStyle Style, const TSortSettings* S, bool Any, bool AllNum, bool AllDate)
{
    if (Any && AllNum)
        return ssNumeric;
    if (Any && AllDate)
        return ssDate;
    if (Style == ssAlphaNumeric)
        return ssAlphabetic;
    return S->IgnoreCase || Style == ssAlphaNumericNoCase ? ssAlphaNoCase : ssAlphabetic;
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// The number of a plain decimal text ("-12.5", "3e4", trailing blanks allowed) that needs none of
// ParseNumber's rewriting; false when the text is anything else, which ParseNumber then decides.
bool PlainNumber(const AnsiString& S, double& V)
{
    // Read through a plain pointer: every index below is checked against N.
    const char* P = S.data();
    const size_t N = S.size();
    size_t I = 0;
    if (N > 0 && (P[0] == '+' || P[0] == '-'))
        ++I;
    std::uint64_t Mantissa = 0;
    const size_t IntFrom = I;
    for (; I < N && IsDigit(P[I]); ++I)
        Mantissa = Mantissa * 10 + static_cast<std::uint64_t>(P[I] - '0');
    size_t Digits = I - IntFrom, Fraction = 0;
    if (I < N && P[I] == '.') {
        const size_t FracFrom = ++I;
        for (; I < N && IsDigit(P[I]); ++I)
            Mantissa = Mantissa * 10 + static_cast<std::uint64_t>(P[I] - '0');
        Fraction = I - FracFrom;
        Digits += Fraction;
    }
    if (Digits == 0)
        return false;
    if (Digits <= 15 && (I == N || P[I] == ' ')) {
        size_t J = I;
        while (J < N && P[J] == ' ')
            ++J;
        if (J == N) {
            // Up to 15 digits and no exponent: the digits and the power of ten are both exact
            // doubles, so their quotient is the correctly rounded value, as from_chars gives it.
            static constexpr double Pow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            V = static_cast<double>(Mantissa) / Pow10[Fraction];
            if (P[0] == '-')
                V = -V;
            return true;
        }
    }
    if (I < N && (P[I] == 'e' || P[I] == 'E')) {
        size_t J = I + 1, Exp = 0;
        if (J < N && (P[J] == '+' || P[J] == '-'))
            ++J;
        for (; J < N && IsDigit(P[J]); ++J)
            ++Exp;
        if (Exp == 0)
            return false;
        I = J;
    }
    const size_t End = I;
    while (I < N && P[I] == ' ')
        ++I;
    if (I != N)
        return false;
    const char* From = P + (P[0] == '+' ? 1 : 0);
    const auto R = std::from_chars(From, P + End, V);
    return R.ec == std::errc() && R.ptr == P + End;
}

// Numbers are read with '.' as the decimal point whatever the process's locale says.
double StrToDoubleC(const char* S, char** End)
{
    static const locale_t C = ::newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return C ? ::strtod_l(S, End, C) : std::strtod(S, End);
}

bool ParseNumber(AnsiString S, const AnsiString& Prefix, const AnsiString& Suffix, bool Financial, double& V)
{
    if (!Suffix.empty()) {
        const size_t P = S.find(Suffix);
        if (P != AnsiString::npos)
            S.erase(P, Suffix.size());
    }
    if (!Prefix.empty()) {
        const size_t P = S.find(Prefix);
        if (P != AnsiString::npos)
            S.erase(P, Prefix.size());
    }
    if (Financial && FormatSettings.ThousandSeparator)
        S.erase(std::remove(S.begin(), S.end(), FormatSettings.ThousandSeparator), S.end());
    if (FormatSettings.DecimalSeparator != '.') {
        const size_t P = S.find(FormatSettings.DecimalSeparator);
        if (P != AnsiString::npos)
            S[P] = '.';
    }
    while (!S.empty() && S.front() == ' ')
        S.erase(0, 1);
    // Only the strict decimal form is read (sign, digits, '.', digits, exponent): no hexadecimal,
    // infinity or NaN spelling. A text is a number when that form is all of it (blanks after it
    // aside); the value of any other is that of the form it starts with, 0 when none.
    const size_t N = S.size();
    size_t I = 0, Digits = 0;
    if (I < N && (S[I] == '+' || S[I] == '-'))
        ++I;
    for (; I < N && IsDigit(S[I]); ++I)
        ++Digits;
    if (I < N && S[I] == '.')
        for (++I; I < N && IsDigit(S[I]); ++I)
            ++Digits;
    if (Digits == 0) {
        V = 0;
        return false;
    }
    if (I < N && (S[I] == 'e' || S[I] == 'E')) {
        size_t J = I + 1;
        if (J < N && (S[J] == '+' || S[J] == '-'))
            ++J;
        const size_t From = J;
        while (J < N && IsDigit(S[J]))
            ++J;
        if (J > From)
            I = J;
    }
    V = StrToDoubleC(S.substr(0, I).c_str(), nullptr);
    while (I < N && S[I] == ' ')
        ++I;
    return I == N;
}

// ParseNumber, without its copy for the texts it would not change.
bool ReadNumber(const AnsiString& S, const AnsiString& Prefix, const AnsiString& Suffix, bool Financial,
                double& V)
{
    const char Thousands = FormatSettings.ThousandSeparator;
    const char Decimal = FormatSettings.DecimalSeparator;
    if (Prefix.empty() && Suffix.empty() &&
        (!Financial || !Thousands || S.find(Thousands) == AnsiString::npos) &&
        (Decimal == '.' || S.find(Decimal) == AnsiString::npos) && PlainNumber(S, V))
        return true;
    return ParseNumber(S, Prefix, Suffix, Financial, V);
}

// The value a text of a number column orders by. A text that reads as a number (an empty one as 0)
// is Valid; any other orders by the number it starts with ("12abc" as 12, "3.5kg" as 3.5) and, when
// it starts with none, as 0.
TSortValue NumberValue(const AnsiString& T, const AnsiString& Prefix, const AnsiString& Suffix,
                       bool Financial)
{
    TSortValue V;
    V.Valid = ReadNumber(T, Prefix, Suffix, Financial, V.Value);
    if (!V.Valid && T.empty())
        V.Valid = true, V.Value = 0;
    // What a text that is no number starts with is a number or nothing: not infinity or NaN.
    if (!V.Valid && !std::isfinite(V.Value))
        V.Value = 0;
    return V;
}

bool ParseDate(TSortStyle Style, const AnsiString& S, double& V)
{
    if (S.empty())
        return false;
    try {
        if (Style == ssShortDateEU) {
            V = StrToShortDateEU(S);
            return V != 0;
        }
        if (Style == ssShortDateUS) {
            V = StrToShortdateUS(S);
            return V != 0;
        }
        // The plain form is read without the general scanner, to the same value.
        TDateTime D = 0;
        if (!TryStrToPlainDateTime(S, D, FormatSettings) && !TryStrToDateTime(S, D))
            return false;
        V = D;
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool IsCheckBoxCell(TDidAririzEvar* G, Integer ACol, Integer ARow)
{
    const TCellType T = G->GetCellType(ACol, ARow);
    return T == ctCheckBox || T == ctDataCheckBox || T == ctVirtCheckBox || T == ctRowCheckBox;
}

// Styles that order by what a cell shows rather than by its text: check boxes by their states, HTML
// cells by the text they show with the tags taken out.
bool OrdersByShown(TSortStyle S)
{
    return S == ssCheckBox || S == ssHTML;
}

// The key of a cell in such a style, compared byte-wise: "0" or "1" for a check state (a cell
// without a check box is unchecked), the shown text of an HTML cell.
AnsiString ShownKey(TDidAririzEvar* G, TSortStyle Style, Integer ACol, Integer ARow)
{
    if (Style == ssHTML)
        return G->GetStrippedCell(ACol, ARow);
    bool Checked = false;
    return G->GetCheckBoxState(ACol, ARow, Checked) && Checked ? "1" : "0";
}

bool IsNumericStyle(TSortStyle S)
{
    return S == ssNumeric || S == ssFinancial;
}

bool IsDateStyle(TSortStyle S)
{
    return S == ssDate || S == ssShortDateEU || S == ssShortDateUS;
}

} // namespace

// Twelve bytes: the rank in the top two bits of Tag, the row's offset from First below them.
struct __attribute__((packed, aligned(4))) TFoldedKey {
    static constexpr std::uint32_t RowMask = (1u << 30) - 1;
    std::uint64_t Key;
    std::uint32_t Tag;

    TFoldedKey() = default;
    TFoldedKey(std::uint64_t AKey, std::uint32_t ARank, std::uint32_t ARow)
        : Key(AKey), Tag(ARank << 30 | ARow)
    {
    }
    std::uint32_t Rank() const { return Tag >> 30; }
    Integer Row() const { return static_cast<Integer>(Tag & RowMask); }
};
static_assert(sizeof(TFoldedKey) == 12);

// The work arrays of a sort, kept by the grid for the next one (FSort.Scratch): a sort of many rows
// then writes into memory it already has instead of faulting in fresh pages each time (about 32
// bytes a row, as long as the grid lives).
// One row of a run of rows that tie so far, keyed by what orders them next: the blank rank, a
// folded integer (a number's value, or eight bytes of a text) and, for a text, its length when it
// ends inside those eight bytes (of two texts that agree up to the end of one, that one comes
// first). Sixteen bytes: the rank in the top two bits of Tag, the row's offset below them.
struct TSortTieKey {
    std::uint64_t Key = 0;
    std::uint32_t End = 0;
    std::uint32_t Tag = 0;

    TSortTieKey() = default;
    TSortTieKey(std::uint64_t AKey, std::uint32_t AEnd, std::uint32_t ARank, Integer ARow)
        : Key(AKey), End(AEnd), Tag(ARank << 30 | static_cast<std::uint32_t>(ARow))
    {
    }
    std::uint32_t Rank() const { return Tag >> 30; }
    Integer Row() const { return static_cast<Integer>(Tag & ((1u << 30) - 1)); }
    bool operator<(const TSortTieKey& B) const
    {
        if (Rank() != B.Rank())
            return Rank() < B.Rank();
        if (Key != B.Key)
            return Key < B.Key;
        return End < B.End;
    }
    bool Same(const TSortTieKey& B) const { return Rank() == B.Rank() && Key == B.Key && End == B.End; }
};

// Places First .. Last - 1 of the order found, whose rows tie on the columns before the one the run
// is kept for and, from At on, on the first At bytes of that column's texts (padded with zero
// bytes): Column, the column orders them from its start; Prefix, the eight bytes at At already read
// by row order them next; Text, the texts from At on.
struct TSortTieRun {
    enum TKind : std::uint8_t { Column, Prefix, Text };
    size_t First = 0, Last = 0, At = 0;
    TKind Kind = Column;
};

struct TSortScratch {
    std::vector<TFoldedKey> Folded, Buffer;
    // Value and state arrays of number and date columns, lent to one sort's keys at a time.
    std::vector<std::vector<double>> Values;
    std::vector<std::vector<std::uint8_t>> States;
    // A text's second eight bytes, by row; then the first eight of the columns that break ties,
    // when read whole: Key2 those at odd places among the columns that order, Key3 at even ones.
    std::vector<std::uint64_t> Key2, Key3;
    std::vector<std::uint8_t> Tied; // the rows that tie, flagged by row
    std::vector<Integer> From;      // the order found, by place
    std::vector<TSortTieKey> Ties;  // the keys of one run of rows that tie, when not in order
    // The runs still to order, by the place of their column among the columns that order.
    std::vector<std::vector<TSortTieRun>> TieRuns;
};

// The keys of one column over the sorted rows, read once per sort, with the column's style. A key's
// text is the stored one, looked up again on each use (nothing here points into the store while
// the sort runs), or a copy when the text read differs; number and date values are parsed on
// first use.
struct TSortColumnKeys {
    TSortStyle Style = ssAlphabetic;
    AnsiString Prefix, Suffix;
    const TGridCellStore* Store = nullptr;
    Integer Col = 0, First = 0, Count = 0;
    std::vector<std::int32_t> OwnIndex; // by display row - First; empty while no text is a copy
    std::deque<AnsiString> Own;
    std::vector<double> Values;      // number and date styles
    std::vector<std::uint8_t> State; // by row: Parsed, Valid, Blank
    Integer Asked = 0;
    TSortScratch* Pool = nullptr; // lends and takes back the arrays, when set
    // The first eight bytes of every key's text as TextPrefix gives them (upper-cased with
    // PrefixesUpper), read with the texts when asked for: null when not read.
    const std::vector<std::uint64_t>* Prefixes = nullptr;
    bool PrefixesUpper = false;
    // Every text read ends within this many bytes and holds no zero byte (npos when not known):
    // texts that agree on that many bytes, padded with zero bytes, are then the same text.
    size_t Within = AnsiString::npos;
    // Whether Style was found from the texts read (a column left to detection).
    bool Detected = false;

    TSortColumnKeys() = default;
    TSortColumnKeys(const TSortColumnKeys&) = delete;
    TSortColumnKeys& operator=(const TSortColumnKeys&) = delete;
    ~TSortColumnKeys()
    {
        if (!Pool)
            return;
        if (Values.capacity())
            Pool->Values.push_back(std::move(Values));
        if (State.capacity())
            Pool->States.push_back(std::move(State));
    }

    // Gives the value arrays back to the pool, for the next column this sort reads; values asked
    // afterwards are parsed again.
    void ReleaseValues()
    {
        if (Pool && Values.capacity())
            Pool->Values.push_back(std::exchange(Values, {}));
        if (Pool && State.capacity())
            Pool->States.push_back(std::exchange(State, {}));
    }

    // Values and states for every row, none parsed.
    void AllocateValues()
    {
        if (Pool && !Values.capacity() && !Pool->Values.empty()) {
            Values = std::move(Pool->Values.back());
            Pool->Values.pop_back();
        }
        if (Pool && !State.capacity() && !Pool->States.empty()) {
            State = std::move(Pool->States.back());
            Pool->States.pop_back();
        }
        // A value is read only once its state says it is parsed: values an array lent again
        // holds from an earlier column stay (filling the array would cost a pass over it).
        Values.resize(static_cast<size_t>(Count));
        State.assign(static_cast<size_t>(Count), 0);
    }

    static constexpr std::uint8_t Parsed = 1, Valid = 2, Blank = 4;

    const AnsiString& Text(Integer I) const
    {
        if (!OwnIndex.empty() && OwnIndex[static_cast<size_t>(I)] >= 0)
            return Own[static_cast<size_t>(OwnIndex[static_cast<size_t>(I)])];
        const TGridCell* C = Store->Find(Col, First + I);
        return C ? C->Text : NoText;
    }

    // Fn(I, text of key I) for every key in order: the stored texts are read a chunk of rows at a
    // time in one pass over the store (nothing runs between that could change it).
    template <class F> void EachText(F Fn) const
    {
        constexpr Integer Chunk = 256;
        const TGridCell* Cells[Chunk];
        for (Integer From = 0; From < Count; From += Chunk) {
            const Integer M = std::min(Chunk, Count - From);
            Store->ColumnCells(Col, First + From, M, Cells);
            for (Integer J = 0; J < M; ++J) {
                const Integer I = From + J;
                if (!OwnIndex.empty() && OwnIndex[static_cast<size_t>(I)] >= 0)
                    Fn(I, Own[static_cast<size_t>(OwnIndex[static_cast<size_t>(I)])]);
                else
                    Fn(I, Cells[J] ? Cells[J]->Text : NoText);
            }
        }
    }

    void Keep(Integer I, AnsiString T)
    {
        if (OwnIndex.empty())
            OwnIndex.assign(static_cast<size_t>(Count), -1);
        OwnIndex[static_cast<size_t>(I)] = static_cast<std::int32_t>(Own.size());
        Own.push_back(std::move(T));
    }

    // The value of key I of a number or date column, whose text is T.
    TSortValue Parse(const AnsiString& T) const { return ParseAs(Style, T); }

    TSortValue ParseAs(TSortStyle AStyle, const AnsiString& T) const
    {
        TSortValue V;
        if (IsNumericStyle(AStyle)) {
            V = NumberValue(T, Prefix, Suffix, AStyle == ssFinancial);
        } else if (IsDateStyle(AStyle)) {
            V.Valid = ParseDate(AStyle, T, V.Value);
            if (!V.Valid)
                V.Value = 0, V.Valid = true;
        }
        return V;
    }

    // Parse, remembered for the comparisons to come once a column is asked often (a column
    // that only breaks a few ties is parsed where asked).
    TSortValue At(Integer I)
    {
        // Most often the value was read with the keys: answered without a call.
        const size_t J = static_cast<size_t>(I);
        if (!State.empty() && (State[J] & Parsed) && (IsNumericStyle(Style) || IsDateStyle(Style)))
            return TSortValue{Values[J], (State[J] & Valid) != 0};
        return ParseAt(I);
    }

    // At, for a value not parsed yet (or a column of another style).
    [[gnu::noinline]] TSortValue ParseAt(Integer I)
    {
        if (!IsNumericStyle(Style) && !IsDateStyle(Style))
            return {};
        if (Values.empty() && ++Asked < Count / 8 + 16)
            return Parse(Text(I));
        if (Values.empty())
            AllocateValues();
        const size_t J = static_cast<size_t>(I);
        if (!(State[J] & Parsed)) {
            const AnsiString& T = Text(I);
            Remember(I, Parse(T), T.empty());
        }
        return TSortValue{Values[J], (State[J] & Valid) != 0};
    }

    void Remember(Integer I, TSortValue V, bool IsBlank)
    {
        const size_t J = static_cast<size_t>(I);
        Values[J] = V.Value;
        State[J] = static_cast<std::uint8_t>(Parsed | (V.Valid ? Valid : 0) | (IsBlank ? Blank : 0));
    }

    // Whether key I is an empty text, without reading the store again once its value is known.
    bool IsBlank(Integer I) const
    {
        const size_t J = static_cast<size_t>(I);
        if (!State.empty() && (State[J] & Parsed))
            return (State[J] & Blank) != 0;
        return Text(I).empty();
    }
};

// ---- Comparison --------------------------------------------------------------------------------------

Integer TDidAririzEvar::Compare(Integer ACol, Integer ARow1, Integer ARow2, TSortDirection ADirection)
{
    TSortSettings* S = FSortSettings.get();
    TSortStyle Style = S->AutoFormat ? ssAutomatic : (S->IgnoreCase ? ssAlphaNoCase : ssAlphabetic);
    AnsiString Prefix, Suffix;
    GetColFormat(ACol, Style, Prefix, Suffix);
    auto Read = [&](Integer R) { return S->SortOnVirtualCells ? GetCellEx(ACol, R) : GetGridCell(ACol, R); };
    AnsiString T1 = Read(ARow1), T2 = Read(ARow2);
    if (Style == ssAutomatic) {
        if (IsCheckBoxCell(this, ACol, ARow1))
            Style = ssCheckBox;
        else if (IsNumberText(T1))
            Style = ssNumeric;
        else if (LooksLikeDate(T1) && T2.find(FormatSettings.DateSeparator) != AnsiString::npos)
            Style = ssDate;
        else
            Style = S->IgnoreCase ? ssAlphaNoCase : ssAlphabetic;
    }
    if (Style == ssAlphaNumeric || Style == ssAlphaNumericNoCase) {
        if (IsNumberText(T1) && IsNumberText(T2))
            Style = ssNumeric;
        else
            Style = Style == ssAlphaNumeric ? ssAlphabetic : ssAlphaNoCase;
    }
    Integer R = 0;
    switch (Style) {
    case ssNumeric:
    case ssFinancial: {
        const double V1 = NumberValue(T1, Prefix, Suffix, Style == ssFinancial).Value;
        const double V2 = NumberValue(T2, Prefix, Suffix, Style == ssFinancial).Value;
        R = V1 < V2 ? -1 : (V1 > V2 ? 1 : 0);
        break;
    }
    case ssDate:
    case ssShortDateEU:
    case ssShortDateUS: {
        double V1 = 0, V2 = 0;
        ParseDate(Style, T1, V1);
        ParseDate(Style, T2, V2);
        R = V1 < V2 ? -1 : (V1 > V2 ? 1 : 0);
        break;
    }
    case ssAlphaNoCase:
        R = CompareBytes(UpperAscii(T1), UpperAscii(T2));
        if (R == 0)
            R = CompareBytes(T1, T2);
        break;
    case ssAnsiAlphaCase:
        R = Sign(AnsiCompareStr(T1, T2));
        break;
    case ssAnsiAlphaNoCase:
    case ssUnicode:
        R = Sign(AnsiCompareText(T1, T2));
        break;
    case ssCustom:
        if (OnCustomCompare)
            OnCustomCompare(this, T1, T2, R);
        break;
    case ssRaw:
        if (OnRawCompare)
            OnRawCompare(this, ACol, ARow1, ARow2, R);
        break;
    case ssHTML:
    case ssCheckBox:
        T1 = ShownKey(this, Style, ACol, ARow1);
        T2 = ShownKey(this, Style, ACol, ARow2);
        R = CompareBytes(T1, T2);
        break;
    default:
        R = CompareBytes(T1, T2);
        break;
    }
    if (S->IgnoreBlanks && (T1.empty() != T2.empty())) {
        const int B = S->BlankPos == blFirst ? -1 : 1;
        R = T1.empty() ? B : -B;
        if (ADirection == sdDescending)
            R = -R;
    }
    return R;
}

Integer TDidAririzEvar::CompareLine(Integer ACol, Integer ARow1, Integer ARow2)
{
    const Integer Last = ColCount() + NumHiddenColumns() - 1;
    for (Integer C = ACol; C <= Last; ++C) {
        const Integer R = IsIgnoredColumn(C) ? 0 : Compare(C, ARow1, ARow2, FSortSettings->Direction);
        if (R != 0 || !FSortSettings->Full)
            return R;
    }
    return 0;
}

Integer TDidAririzEvar::CompareLineIndexed(Integer AIndex, Integer ARow1, Integer ARow2)
{
    const TSortIndexList& Idx = FSortSettings->SortIndexes;
    for (Integer I = std::max<Integer>(AIndex, 0); I < Idx.Count(); ++I) {
        const bool Descending = !Idx.GetSortDirections(I);
        const Integer C = Idx.GetSortColumns(I);
        const Integer R = IsIgnoredColumn(C) || C >= ColCount() + NumHiddenColumns()
                              ? 0
                              : Compare(C, ARow1, ARow2, Descending ? sdDescending : sdAscending);
        if (R != 0 || !FSortSettings->Full)
            return Descending ? -R : R;
    }
    return 0;
}

bool TDidAririzEvar::SortLine(Integer ACol, Integer ARow1, Integer ARow2)
{
    // Every column from ACol to the last real one decides in turn, ignored columns too.
    const Integer Swap = FSortSettings->Direction == sdDescending ? -1 : 1;
    const Integer Last = ColCount() + NumHiddenColumns() - 1;
    for (Integer C = ACol; C <= Last; ++C) {
        const Integer R = Compare(C, ARow1, ARow2, FSortSettings->Direction);
        if (R == Swap) {
            SortSwapRows(ARow1, ARow2);
            return true;
        }
        if (R != 0)
            return false;
    }
    return false;
}

// ---- The sort ----------------------------------------------------------------------------------------

namespace {

// A column's sort style, prefix and suffix, asked once per sort.
struct TColumnFormat {
    TSortStyle Style;
    AnsiString Prefix, Suffix;
};

std::uint64_t TextPrefix(const AnsiString& S, size_t From, bool Upper);
std::uint64_t LoadShort(const char* P, size_t N);
bool HoldsZero(const AnsiString& S);

// The number of a text IsNumberText takes without asking IsType ("-123", "123.45") and of at most
// 15 digits, as ReadNumber gives it without a prefix or suffix; false for any other text.
bool PlainDecimal(const AnsiString& S, double& V)
{
    const char* P = S.data();
    const size_t N = S.size();
    size_t I = N > 0 && P[0] == '-' ? 1 : 0;
    const size_t From = I;
    std::uint64_t Mantissa = 0;
    for (; I < N && IsDigit(P[I]); ++I)
        Mantissa = Mantissa * 10 + static_cast<std::uint64_t>(P[I] - '0');
    size_t Digits = I - From, Fraction = 0;
    if (Digits == 0)
        return false;
    if (I < N && P[I] == '.') {
        const size_t FracFrom = ++I;
        for (; I < N && IsDigit(P[I]); ++I)
            Mantissa = Mantissa * 10 + static_cast<std::uint64_t>(P[I] - '0');
        Fraction = I - FracFrom;
        Digits += Fraction;
    }
    if (I != N || Digits > 15)
        return false;
    // As PlainNumber: the digits and the power of ten are both exact doubles.
    static constexpr double Pow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    V = static_cast<double>(Mantissa) / Pow10[Fraction];
    if (From)
        V = -V;
    return true;
}

// The folded keys of the sort column, taken in the pass that reads its texts for its keys, so that
// folding them reads no row again: the first eight bytes of each text (upper-cased with Upper,
// complemented when descending) with its blank rank in Out, the next eight in Key2, by row.
struct TSortFold {
    std::vector<TFoldedKey>& Out;
    std::vector<std::uint64_t>& Key2;
    bool Descending = false;
    std::uint32_t BlankRank = 1; // an empty text's; 1 when blanks keep no place of their own
    bool Upper = false;          // set by the read: the case the prefixes were taken in
    bool Done = false;           // set by the read: the keys of rows From on are in
    size_t From = 0;             // set by the read: rows before it read as numbers or dates
    bool SkippedText = false;    // set by the read: whether one of those rows has a text
};

// Texts up to this long are checked for zero bytes as they are read (see TSortColumnKeys::Within).
constexpr size_t WithinBytes = 16;

// Reads the keys of a column over rows First..Last, or over the rows Only (offsets from First)
// when given: the column's style is fixed once for the whole sort (a mixed column would otherwise
// give an order that depends on which rows meet), from the texts of the rows DetectOver flags
// when given (the rows the column is asked about), else of every row read.
// A text read through the display hooks that equals the stored one is not copied; with Copy every
// text is (comparison events get texts that stay whatever they do to the cells).
// The rows are read a chunk at a time (ReadChunk), so that the readers of several columns can take
// each chunk in turn: the rows' cells are then fetched once for all of them.
class TKeyReader {
public:
    static constexpr Integer Chunk = 256;

    TKeyReader(TDidAririzEvar* AG, TSortSettings* AS, Integer ACol, Integer AFirst, Integer ALast,
               const TColumnFormat& AFormat, bool ACopy, bool AEager, TSortScratch* APool,
               const std::vector<Integer>* AOnly, const std::vector<std::uint8_t>* ADetectOver,
               std::vector<std::uint64_t>* APrefixes, TSortFold* AFold)
        : G(AG), S(AS), Col(ACol), First(AFirst), Last(ALast), Format(AFormat), Copy(ACopy), Eager(AEager),
          Pool(APool), Only(AOnly), DetectOver(ADetectOver), Prefixes(AOnly ? nullptr : APrefixes),
          Fold(AFold), K(std::make_unique<TSortColumnKeys>()), Style(AFormat.Style),
          N(std::max<Integer>(0, ALast - AFirst + 1)),
          Detect(Style == ssAutomatic || Style == ssAlphaNumeric || Style == ssAlphaNumericNoCase),
          AllDate(Style == ssAutomatic),
          // With Eager (the column every row is ordered by), the values of a number or date
          // column are read in the same pass as the texts: the rows stand anywhere in memory
          // after an earlier sort, and each pass over them costs a cache miss a row. A column
          // whose style is still being detected is read as the style its texts so far give;
          // values of a style it then does not take are dropped and read again where asked. A
          // column that only breaks ties reads the values of the rows it is asked about.
          Valued(Eager), ValueStyle(Detect ? ssAlphabetic : Style),
          // Without display hooks a cell that has no record shows its stored text: it is neither
          // asked for nor compared.
          Plain(S->SortOnVirtualCells && G->ShowsStoredText(ACol)),
          // With Prefixes (every row read), the first eight bytes of each text are kept too,
          // upper-cased as a text style would compare them: a column that orders ties then reads
          // no text again.
          PrefixUpper(Style == ssAlphaNoCase ||
                      (Detect && Style != ssAlphaNumeric && (S->IgnoreCase || Style == ssAlphaNumericNoCase)))
    {
        K->Pool = Pool;
        K->Prefix = Format.Prefix;
        K->Suffix = Format.Suffix;
        K->Store = &G->CellStore();
        K->Col = Col;
        K->First = First;
        K->Count = N;
        // Only a read of every row folds the keys.
        if (Fold && (Only || static_cast<std::uint32_t>(N) > TFoldedKey::RowMask))
            Fold = nullptr;
        if (OrdersByShown(Style)) {
            Fold = nullptr;
            if (Prefixes)
                Prefixes->assign(static_cast<size_t>(N), 0);
            return;
        }
        if (Fold) {
            Fold->Out.resize(static_cast<size_t>(N));
            Fold->Upper = PrefixUpper;
            Fold->From = 0;
            Fold->SkippedText = false;
        }
    }

    // Whether the column is read a chunk of rows at a time in one pass over the store: when no
    // display hook runs before a text is read and every row is read.
    bool Chunked() const { return !Only && !OrdersByShown(Style) && (Plain || !S->SortOnVirtualCells); }

    // Reads the rows From .. From + M - 1 (M at most Chunk).
    // Given: the chunk's cells, fetched with another column's since nothing ran (else fetched
    // here).
    void ReadChunk(Integer From, Integer M, const TGridCell* const* Given = nullptr)
    {
        const TGridCell* Fetched[Chunk];
        const TGridCell* const* Cells = Given ? Given : Fetched;
        // A hook, run for a cell with a record, may change the store: the rest of the chunk is
        // then looked up row by row (Fresh cleared).
        Fresh = Chunked();
        Hooked = false;
        if (Fresh && !Given)
            K->Store->ColumnCells(Col, First + From, M, Fetched);
        // A cell with a record and no object runs no hook and, with no copies asked for, is
        // taken as its stored text (in column 0 of a column left to its texts, the cell's type
        // is asked first: Read).
        const bool Quick = !Copy && !OrdersByShown(Style) && !(Style == ssAutomatic && Col == 0);
        for (Integer J = 0; J < M; ++J) {
            const TGridCell* C = Fresh ? Cells[J] : nullptr;
            if (Quick && C && !C->Object) {
                const Integer I = From + J;
                if (Repeats(I, C->Text)) {
                    Repeat(I);
                } else {
                    At = I;
                    Take(I, C->Text);
                }
                Prev = {&C->Text, I, false};
                continue;
            }
            Read(From + J, C);
        }
        // Another column's reader may run display hooks before this one's next chunk.
        Detach();
    }

    // Whether the last chunk read ran a display hook or a handler, which may have changed the
    // store.
    bool RanHooks() const { return Hooked; }

    // Reads every row (the rows Only when given).
    void ReadAll()
    {
        if (Only)
            for (Integer I : *Only)
                Read(I, nullptr);
        else
            for (Integer From = 0; From < N; From += Chunk)
                ReadChunk(From, std::min(Chunk, N - From));
    }

    std::unique_ptr<TSortColumnKeys> Finish()
    {
        if (OrdersByShown(Style)) {
            K->Style = ssAlphabetic;
            K->Prefixes = Prefixes;
            return std::move(K);
        }
        if (CheckBoxes) {
            TColumnFormat ByState = Format;
            ByState.Style = ssCheckBox;
            TKeyReader R(G, S, Col, First, Last, ByState, Copy, Eager, Pool, Only, DetectOver, Prefixes,
                         nullptr);
            R.ReadAll();
            return R.Finish();
        }
        if (Detect) {
            Style = DetectedStyle(Style, S, Any, AllNum, AllDate);
            K->Detected = true;
        }
        if (Mixed || (Detect && Style != ValueStyle)) {
            K->Values.clear();
            K->State.clear();
        }
        K->Style = Style;
        // A number or date column is ordered by its values; the prefixes of a text column's rows
        // read as numbers or dates before a text ended that are taken now.
        if (Prefixes && !IsNumericStyle(Style) && !IsDateStyle(Style)) {
            SizePrefixes();
            // Rows with no text have no bytes: only those with one are read again.
            for (Integer I = 0; I < PrefixFrom; ++I)
                (*Prefixes)[static_cast<size_t>(I)] =
                    SkippedText ? TextPrefix(K->Text(I), 0, PrefixUpper) : 0;
            K->Prefixes = Prefixes;
            K->PrefixesUpper = PrefixUpper;
        }
        if (Longest <= WithinBytes && !Zero && !Unmeasured)
            K->Within = Longest;
        if (Fold)
            Fold->Done = true;
        return std::move(K);
    }

private:
    void Look(const AnsiString& T)
    {
        if (T.empty() || (!AllNum && !AllDate) || (DetectOver && !(*DetectOver)[static_cast<size_t>(At)]))
            return;
        Any = true;
        AllNum = AllNum && IsNumberText(T);
        AllDate = AllDate && LooksLikeDate(T);
    }

    void Value(Integer I, const AnsiString& T)
    {
        // A column of a text style has no values.
        if (!Valued || Mixed || (!Detect && !IsNumericStyle(Style) && !IsDateStyle(Style)))
            return;
        TSortStyle Now = Style;
        if (Detect) {
            Now = AllNum ? ssNumeric : (AllDate ? ssDate : ssAlphabetic);
            if (T.empty())
                Now = ValueStyle; // an empty text is 0 in either style
            else if (ValueStyle != ssAlphabetic && Now != ValueStyle)
                Mixed = true;
            if (Mixed || Now == ssAlphabetic)
                return;
            ValueStyle = Now;
        }
        if (K->Values.empty())
            K->AllocateValues();
        K->Remember(I, T.empty() ? TSortValue{0, true} : K->ParseAs(Now, T), T.empty());
    }

    // Whether the column reads as numbers or dates so far: from the first text that ends that on,
    // it reads as texts.
    bool ReadsAsValues() const
    {
        return Detect ? (AllNum || AllDate) && !Mixed : IsNumericStyle(Style) || IsDateStyle(Style);
    }

    // The prefix arrays are sized (and their pages touched) only for a column read as texts.
    void SizePrefixes()
    {
        if (!PrefixesSized)
            Prefixes->resize(static_cast<size_t>(N));
        PrefixesSized = true;
    }

    // A column that reads as numbers or dates so far is folded by its values, once they are all
    // read; should a text end that, the rows read before it are folded from their texts later.
    void Folded(Integer I, const AnsiString& T)
    {
        if (ReadsAsValues()) {
            Fold->From = static_cast<size_t>(I) + 1;
            Fold->SkippedText = Fold->SkippedText || !T.empty();
            return;
        }
        if (!FoldSized)
            Fold->Key2.resize(static_cast<size_t>(N));
        FoldSized = true;
        std::uint64_t V = TextPrefix(T, 0, PrefixUpper), V2 = TextPrefix(T, 8, PrefixUpper);
        if (Fold->Descending) {
            V = ~V;
            V2 = ~V2;
        }
        Fold->Key2[static_cast<size_t>(I)] = V2;
        Fold->Out[static_cast<size_t>(I)] =
            TFoldedKey(V, T.empty() ? Fold->BlankRank : 1u, static_cast<std::uint32_t>(I));
    }

    void Take(Integer I, const AnsiString& T)
    {
        double V = 0;
        if (Fast && AllNum && !AllDate && !Mixed && !T.empty() &&
            (!DetectOver || (*DetectOver)[static_cast<size_t>(I)]) && PlainDecimal(T, V)) {
            // What Look and Value find for a plain number, read in one pass over its text; the
            // column reads as numbers still, so the row takes no prefix or folded key, and its
            // text is not looked through (what the rest of Take does for it).
            Any = true;
            ValueStyle = ssNumeric;
            if (K->Values.empty())
                K->AllocateValues();
            K->Remember(I, TSortValue{V, true}, false);
            if (Prefixes) {
                PrefixFrom = I + 1;
                SkippedText = true;
            }
            if (Fold) {
                Fold->From = static_cast<size_t>(I) + 1;
                Fold->SkippedText = true;
            }
            Longest = std::max(Longest, T.size());
            Unmeasured = true;
            return;
        }
        if (Detect)
            Look(T);
        Value(I, T);
        if (Prefixes && ReadsAsValues()) {
            PrefixFrom = I + 1;
            SkippedText = SkippedText || !T.empty();
        } else if (Prefixes) {
            SizePrefixes();
            (*Prefixes)[static_cast<size_t>(I)] = TextPrefix(T, 0, PrefixUpper);
        }
        if (Fold)
            Folded(I, T);
        // The longest text read, and whether a text up to WithinBytes long holds a zero byte; the
        // texts of rows read as numbers or dates are not looked through (a column they turn out
        // texts in is then not known to hold none).
        Longest = std::max(Longest, T.size());
        if (ReadsAsValues())
            Unmeasured = Unmeasured || !T.empty();
        else if (T.size() <= WithinBytes && !Zero)
            Zero = HoldsZero(T);
    }

    // Reads row I (an offset from First); Given: its cell, when read in a chunk.
    void Read(Integer I, const TGridCell* Given)
    {
        if (OrdersByShown(Style)) {
            AnsiString T = ShownKey(G, Style, Col, First + I);
            if (Prefixes)
                (*Prefixes)[static_cast<size_t>(I)] = TextPrefix(T, 0, false);
            K->Keep(I, std::move(T));
            return;
        }
        At = I;
        auto Find = [&] { return Fresh ? Given : K->Store->Find(Col, First + I); };
        const TGridCell* C = Plain ? Find() : nullptr;
        const bool Virtual = S->SortOnVirtualCells && !(C && !C->Object);
        // The display hooks run first: they may change the store.
        AnsiString Shown;
        if (Virtual) {
            Detach();
            Hooked = true;
            Shown = G->GetCellEx(Col, First + I);
            Fresh = false;
            C = K->Store->Find(Col, First + I);
        } else if (!Plain)
            C = Find();
        // A column left to its texts that holds check boxes (cells with records) is ordered by
        // their states.
        if (Style == ssAutomatic && !CheckBoxes && ((C && C->Object) || Col == 0)) {
            Detach(); // the cell's type may be asked of a handler
            Hooked = true;
            CheckBoxes = IsCheckBoxCell(G, Col, First + I);
            C = K->Store->Find(Col, First + I);
            Fresh = false;
        }
        const AnsiString& Stored = C ? C->Text : NoText;
        if (Copy || (Virtual && Shown != Stored)) {
            AnsiString T = Virtual ? std::move(Shown) : Stored;
            TakeOrRepeat(I, T);
            K->Keep(I, std::move(T));
            Prev = {&K->Own.back(), I, true};
            return;
        }
        TakeOrRepeat(I, Stored);
        Prev = {&Stored, I, false};
    }

    // A row whose text is, byte for byte, the text of the row read before it takes what Take made
    // of that one (its keys, value and prefix) without the text being read again: a column of
    // categories repeats its texts from row to row. What Take makes of a text depends only on
    // the text, on the state of the column's reading (which the same text read again leaves as
    // it is) and on whether the row is one the column takes its style from (DetectOver).
    void TakeOrRepeat(Integer I, const AnsiString& T)
    {
        if (Repeats(I, T))
            Repeat(I);
        else
            Take(I, T);
    }

    [[gnu::always_inline]] bool Repeats(Integer I, const AnsiString& T) const
    {
        return Prev.Text && SameText(T, *Prev.Text) &&
               (!Detect || !DetectOver ||
                (*DetectOver)[static_cast<size_t>(I)] == (*DetectOver)[static_cast<size_t>(Prev.Row)]);
    }

    // What Take made of the last row's text, for row I.
    [[gnu::always_inline]] void Repeat(Integer I)
    {
        const size_t J = static_cast<size_t>(I), P = static_cast<size_t>(Prev.Row);
        // Values are kept by row from the first one remembered on; a row before it has none.
        if (!K->Values.empty()) {
            K->Values[J] = K->Values[P];
            K->State[J] = K->State[P];
        }
        // The last row was read in the state the column is in still (reading its text again
        // changes nothing), so it took what this row would take.
        const bool AsValues = ReadsAsValues();
        if (Prefixes && AsValues)
            PrefixFrom = I + 1;
        else if (Prefixes)
            (*Prefixes)[J] = (*Prefixes)[P];
        if (Fold && AsValues) {
            Fold->From = J + 1;
        } else if (Fold) {
            Fold->Key2[J] = Fold->Key2[P];
            Fold->Out[J] = TFoldedKey(Fold->Out[P].Key, Fold->Out[P].Rank(), static_cast<std::uint32_t>(I));
        }
    }

    // Whether two texts are the same; their last bytes, where texts that differ most often do
    // (numbers, names with a serial), compared first.
    [[gnu::always_inline]] static bool SameText(const AnsiString& A, const AnsiString& B)
    {
        const size_t N = A.size();
        if (N != B.size())
            return false;
        if (N < 8)
            return LoadShort(A.data(), N) == LoadShort(B.data(), N);
        std::uint64_t X, Y;
        std::memcpy(&X, A.data() + N - 8, 8);
        std::memcpy(&Y, B.data() + N - 8, 8);
        return X == Y && std::memcmp(A.data(), B.data(), N - 8) == 0;
    }

    // The last text is kept apart from the store before anything runs that could change the
    // store: a display hook, a handler, another column's reader.
    void Detach()
    {
        if (Prev.Text && !Prev.Own && Prev.Text != &PrevCopy) {
            PrevCopy = *Prev.Text;
            Prev.Text = &PrevCopy;
        }
    }

    TDidAririzEvar* G;
    TSortSettings* S;
    Integer Col, First, Last;
    TColumnFormat Format;
    bool Copy, Eager;
    TSortScratch* Pool;
    const std::vector<Integer>* Only;
    const std::vector<std::uint8_t>* DetectOver;
    std::vector<std::uint64_t>* Prefixes;
    TSortFold* Fold;
    std::unique_ptr<TSortColumnKeys> K;
    TSortStyle Style;
    Integer N;
    bool Detect;
    bool AllNum = true, AllDate, Any = false;
    Integer At = 0; // the row being read
    bool Valued;
    TSortStyle ValueStyle; // the style of the values read so far
    bool Mixed = false;
    bool Plain;
    bool Fresh = false;  // reading a chunk of cells read in one pass
    bool Hooked = false; // the chunk read last ran a hook
    bool PrefixUpper;
    // A column whose style is detected, read with its values, takes a plain number's style and
    // value in one reading of its text (IsNumberText's own reading, ReadNumber's as PlainNumber).
    bool Fast = Detect && Valued && Format.Prefix.empty() && Format.Suffix.empty() &&
                FormatSettings.DecimalSeparator == '.' && FormatSettings.ThousandSeparator != '.' &&
                FormatSettings.ThousandSeparator != '-';
    size_t Longest = 0;
    bool Zero = false, Unmeasured = false;
    bool CheckBoxes = false;
    Integer PrefixFrom = 0;   // rows before it read as numbers or dates: no prefix taken
    bool SkippedText = false; // whether one of those rows has a text
    bool PrefixesSized = false, FoldSized = false;
    // The text of the row read last (an offset from First), in the store, in K->Own (which moves
    // no text it holds) or, detached from the store, in PrevCopy.
    struct {
        const AnsiString* Text = nullptr;
        Integer Row = 0;
        bool Own = false;
    } Prev;
    AnsiString PrevCopy;
};

std::unique_ptr<TSortColumnKeys> BuildKeys(TDidAririzEvar* G, TSortSettings* S, Integer ACol, Integer First,
                                           Integer Last, const TColumnFormat& Format, bool Copy, bool Eager,
                                           TSortScratch* Pool, const std::vector<Integer>* Only = nullptr,
                                           const std::vector<std::uint8_t>* DetectOver = nullptr,
                                           std::vector<std::uint64_t>* Prefixes = nullptr,
                                           TSortFold* Fold = nullptr)
{
    TKeyReader R(G, S, ACol, First, Last, Format, Copy, Eager, Pool, Only, DetectOver, Prefixes, Fold);
    R.ReadAll();
    return R.Finish();
}

} // namespace

namespace {

struct TRowSorter {
    TDidAririzEvar* G;
    TSortSettings* S;
    Integer First, Last;
    bool Copy = false;
    std::shared_ptr<TSortScratch> Scratch; // lends the keys their arrays (outlives them), when set
    std::vector<std::unique_ptr<TSortColumnKeys>> Cols;
    std::vector<std::unique_ptr<TColumnFormat>> Formats;
    std::vector<Integer> Probes; // pairs compared by their texts alone, by column

    TRowSorter(TDidAririzEvar* AGrid, TSortSettings* ASettings, Integer AFirst, Integer ALast,
               std::shared_ptr<TSortScratch> AScratch = nullptr)
        : G(AGrid), S(ASettings), First(AFirst), Last(ALast), Scratch(std::move(AScratch))
    {
        Copy = G->OnCustomCompare || G->OnRawCompare;
    }

    // Asks the formats of the columns that may order once, before any key is read.
    void AskFormats(const std::vector<Integer>& Columns)
    {
        for (Integer C : Columns) {
            if (C < 0)
                continue;
            if (static_cast<Integer>(Formats.size()) <= C)
                Formats.resize(static_cast<size_t>(C) + 1);
            if (Formats[C])
                continue;
            auto F = std::make_unique<TColumnFormat>();
            F->Style = S->AutoFormat ? ssAutomatic : (S->IgnoreCase ? ssAlphaNoCase : ssAlphabetic);
            G->GetColFormat(C, F->Style, F->Prefix, F->Suffix);
            Formats[C] = std::move(F);
        }
    }

    // Whether the column shows every cell without a record as stored (asked once a column).
    std::vector<std::int8_t> Stored;
    bool ShowsStored(Integer ACol)
    {
        if (static_cast<Integer>(Stored.size()) <= ACol)
            Stored.resize(static_cast<size_t>(ACol) + 1, -1);
        std::int8_t& Known = Stored[static_cast<size_t>(ACol)];
        if (Known < 0)
            Known = G->ShowsStoredText(ACol) ? 1 : 0;
        return Known != 0;
    }

    // Whether rows A and B of the column order by what their cells show (check states, HTML
    // texts): equal texts say nothing then.
    bool ByShown(Integer ACol, Integer A, Integer B)
    {
        AskFormats({ACol});
        const TSortStyle St = Formats[static_cast<size_t>(ACol)]->Style;
        if (OrdersByShown(St))
            return true;
        // Only a cell with a record holds a check box.
        auto Box = [&](Integer R) {
            const TGridCell* C = G->CellStore().Find(ACol, First + R);
            return (ACol == 0 || (C && C->Object)) && IsCheckBoxCell(G, ACol, First + R);
        };
        return St == ssAutomatic && (Box(A) || Box(B));
    }

    // Whether a pair of the column's texts may still be compared without its keys.
    bool Probe(Integer ACol)
    {
        if (static_cast<Integer>(Probes.size()) <= ACol)
            Probes.resize(static_cast<size_t>(ACol) + 1);
        return Probes[static_cast<size_t>(ACol)]++ < std::max<Integer>(16, (Last - First + 1) / 4);
    }

    // The keys of a column; with Eager, every value of a number or date column is read at once.
    // Once TiedOnly is set, a column read from then on is read over the rows TiedRows only.
    // With Prefixes, a column read whole keeps the first eight bytes of its texts there.
    // With Fold, a column read whole folds its keys as it is read.
    TSortColumnKeys& Keys(Integer ACol, bool Eager = false, std::vector<std::uint64_t>* Prefixes = nullptr,
                          TSortFold* Fold = nullptr)
    {
        if (static_cast<Integer>(Cols.size()) <= ACol)
            Cols.resize(static_cast<size_t>(ACol) + 1);
        if (!Cols[ACol]) {
            AskFormats({ACol});
            Cols[ACol] = BuildKeys(G, S, ACol, First, Last, *Formats[ACol], Copy, Eager, Scratch.get(),
                                   TiedOnly && !Eager ? &TiedRows : nullptr, Tied.empty() ? nullptr : &Tied,
                                   Prefixes, Fold);
        }
        return *Cols[ACol];
    }

    // Reads the columns A and B whole, with their values and the first eight bytes of their texts
    // (into PA and PB), in one pass: a chunk of rows for one, then the same chunk for the other,
    // whose rows' cells are then at hand. False, with nothing read, when either is read already or
    // either reads its rows one by one.
    bool KeysTogether(Integer A, std::vector<std::uint64_t>* PA, Integer B, std::vector<std::uint64_t>* PB)
    {
        const auto Read = [this](Integer C) { return static_cast<Integer>(Cols.size()) > C && Cols[C]; };
        if (A == B || Read(A) || Read(B))
            return false;
        AskFormats({A, B});
        const std::vector<std::uint8_t>* Over = Tied.empty() ? nullptr : &Tied;
        TKeyReader RA(G, S, A, First, Last, *Formats[A], Copy, true, Scratch.get(), nullptr, Over, PA,
                      nullptr);
        TKeyReader RB(G, S, B, First, Last, *Formats[B], Copy, true, Scratch.get(), nullptr, Over, PB,
                      nullptr);
        if (!RA.Chunked() || !RB.Chunked())
            return false;
        const Integer N = std::max<Integer>(0, Last - First + 1);
        const TGridCell* CA[TKeyReader::Chunk];
        const TGridCell* CB[TKeyReader::Chunk];
        for (Integer From = 0; From < N; From += TKeyReader::Chunk) {
            const Integer M = std::min(TKeyReader::Chunk, N - From);
            G->CellStore().ColumnCells(A, B, First + From, M, CA, CB);
            RA.ReadChunk(From, M, CA);
            // A hook A's reading ran may have changed the store: B's cells are then fetched anew.
            RB.ReadChunk(From, M, RA.RanHooks() ? nullptr : CB);
        }
        Cols.resize(std::max(Cols.size(), static_cast<size_t>(std::max(A, B)) + 1));
        Cols[static_cast<size_t>(A)] = RA.Finish();
        Cols[static_cast<size_t>(B)] = RB.Finish();
        return true;
    }

    // The rows (offsets) that tie on every column before the one being ordered: flagged by row,
    // the only rows that column takes its style from; and ascending, when few, the only rows it
    // is read for (TiedOnly). Empty while the first column is read.
    std::vector<std::uint8_t> Tied;
    std::vector<Integer> TiedRows;
    bool TiedOnly = false;

    // How row A (offset from First) orders against row B in the column, ascending.
    int Cmp(Integer ACol, Integer A, Integer B, TSortDirection Dir, TCustomCompareEvent& Custom,
            TRawCompareEvent& Raw)
    {
        // Two equal texts order as equals in every style but the caller's own comparisons, so a
        // column that only breaks ties is read whole (its keys built, its style detected) only
        // once two of its texts differ, or once it has been asked about a quarter as many
        // pairs as it has rows (a column of many ties is then cheaper with its keys).
        if (!Copy && (static_cast<Integer>(Cols.size()) <= ACol || !Cols[ACol]) && !ByShown(ACol, A, B) &&
            Probe(ACol)) {
            if (S->SortOnVirtualCells) {
                // Cells without records in a column shown as stored are compared where they are.
                const TGridCell* CA = G->CellStore().Find(ACol, First + A);
                const TGridCell* CB = G->CellStore().Find(ACol, First + B);
                if (CA && CB && !CA->Object && !CB->Object && ShowsStored(ACol)) {
                    if (CA->Text == CB->Text)
                        return 0;
                } else if (G->GetCellEx(ACol, First + A) == G->GetCellEx(ACol, First + B))
                    return 0;
            } else {
                const TGridCell* CA = G->CellStore().Find(ACol, First + A);
                const TGridCell* CB = G->CellStore().Find(ACol, First + B);
                if ((CA ? CA->Text : NoText) == (CB ? CB->Text : NoText))
                    return 0;
            }
        }
        TSortColumnKeys& K = Keys(ACol);
        if (IsNumericStyle(K.Style) || IsDateStyle(K.Style)) {
            // Values read with the keys need no text.
            const TSortValue KA = K.At(A);
            const TSortValue KB = K.At(B);
            int R = KA.Value < KB.Value ? -1 : (KA.Value > KB.Value ? 1 : 0);
            if (Dir == sdDescending)
                R = -R;
            if (S->IgnoreBlanks) {
                const bool BA = K.IsBlank(A), BB = K.IsBlank(B);
                if (BA != BB)
                    R = BA ? (S->BlankPos == blFirst ? -1 : 1) : (S->BlankPos == blFirst ? 1 : -1);
            }
            return R;
        }
        const AnsiString& TA = K.Text(A);
        const AnsiString& TB = K.Text(B);
        int R = 0;
        if (K.Style == ssRaw) {
            Integer Res = 0;
            if (Raw)
                Raw(G, ACol, First + A, First + B, Res);
            R = Sign(Res);
        } else {
            R = CompareSortTexts(K.Style, TA, TB, G, Custom);
        }
        if (Dir == sdDescending)
            R = -R;
        if (S->IgnoreBlanks && TA.empty() != TB.empty()) {
            // Blanks go to their place whatever the direction.
            const int Bl = S->BlankPos == blFirst ? -1 : 1;
            R = TA.empty() ? Bl : -Bl;
        }
        return R;
    }
};

} // namespace

bool TDidAririzEvar::ShowsStoredText(Integer ACol)
{
    // A class derived from the grid may show other texts through its own GetDisplText.
    return typeid(*this) == typeid(TDidAririzEvar) && !OnGetDisplText && !OnGetDisplWideText &&
           !URLShowInText() && !(FGrouping->ShowGroupCount && ACol == 1);
}

bool TDidAririzEvar::SortsOneColumn() const
{
    return FSortSettings->SingleColumn && FSortSettings->Column >= 0 && !FSort.WholeRows;
}

void TDidAririzEvar::InitSortXRef()
{
    // Kept by real row, hidden rows included, so that hiding or showing rows never shifts it.
    FCore.Rows.ResetOrder(TotalRowCount());
}

void TDidAririzEvar::SortSwapRows(Integer ARow1, Integer ARow2)
{
    if (ARow1 == ARow2)
        return;
    if (SortsOneColumn()) {
        const Integer C = FSortSettings->Column;
        TGridCell& A = CellStore().Ensure(C, ARow1);
        TGridCell& B = CellStore().Ensure(C, ARow2);
        std::swap(A, B);
        // The rows stay, and the first order with them: the cells are kept apart, so that QUnSort
        // takes them back to their rows whatever becomes of the rows meanwhile.
        if (C < TotalColCount())
            FCore.Rows.CellsExchanged(UndoColKey(C), UndoRowKey(ARow1), UndoRowKey(ARow2));
        return;
    }
    ExchangeRowData(ARow1, ARow2);
    // Marks are exchanged when there is a disjunct selection; the modified flags and the
    // cross-reference always.
    const TDisplRow DA(ARow1), DB(ARow2);
    FCore.Rows.Exchanged(DA, DB, RealRow(DA), RealRow(DB), MouseActions()->RowSelectPersistent,
                         MouseActions()->DisjunctRowSelect());
}

namespace {

// Puts the rows First..First + N - 1 in the order Perm gives (Perm(i): the offset of the row that
// goes to offset i) with at most one exchange per row.
template <class Swap>
void ApplyOrder(size_t N, const auto& Perm, Integer First, Integer& Followed, Swap DoSwap)
{
    // Cycle by cycle: the row for place P stands at Perm(P) until P is settled, and each exchange
    // settles one place.
    std::vector<bool> Done(N);
    for (size_t I = 0; I < N; ++I) {
        if (Done[I])
            continue;
        Done[I] = true;
        size_t P = I;
        for (size_t Q = static_cast<size_t>(Perm(P)); Q != I; P = Q, Q = static_cast<size_t>(Perm(Q))) {
            const Integer A = First + static_cast<Integer>(P), B = First + static_cast<Integer>(Q);
            DoSwap(A, B);
            if (Followed == A)
                Followed = B;
            else if (Followed == B)
                Followed = A;
            Done[Q] = true;
        }
    }
}

} // namespace

void TDidAririzEvar::OrderRows(Integer First, const std::vector<Integer>& From, Integer& Followed)
{
    // Only the span of rows that move is touched.
    Integer Lo = 0, Hi = static_cast<Integer>(From.size()) - 1;
    while (Lo <= Hi && From[static_cast<size_t>(Lo)] == Lo)
        ++Lo;
    while (Hi > Lo && From[static_cast<size_t>(Hi)] == Hi)
        --Hi;
    if (Lo >= Hi)
        return;
    // A class derived from the grid may exchange more in its SortSwapRows; a single-column sort
    // exchanges one column's cells.
    const bool OneColumn = SortsOneColumn();
    if (typeid(*this) != typeid(TDidAririzEvar) || OneColumn) {
        // The rows of a single-column sort stay where they are, and the current row with them.
        Integer Stays = Followed;
        ApplyOrder(
            From.size(), [&](size_t I) { return From[I]; }, First, OneColumn ? Stays : Followed,
            [this](Integer A, Integer B) { SortSwapRows(A, B); });
        return;
    }
    const Integer N = Hi - Lo + 1;
    // Kept by the grid: a fresh array each sort would be given back to the system and faulted in
    // again.
    std::vector<Integer> Span = std::move(FSort.Span);
    Span.resize(static_cast<size_t>(N));
    for (Integer I = 0; I < N; ++I)
        Span[static_cast<size_t>(I)] = From[static_cast<size_t>(Lo + I)] - Lo;
    const Integer Start = First + Lo;
    // Cells and heights move once each; the tables kept by row follow in one pass.
    CellStore().PermuteRows(Start, Span.data(), N);
    RowAxis().Permute(Start, Span.data(), N);
    std::vector<Integer> Real;
    if (!RowTables().Hidden().empty()) {
        Real.resize(static_cast<size_t>(N));
        for (Integer I = 0; I < N; ++I)
            Real[static_cast<size_t>(I)] = RealRowIndex(Start + I);
    }
    FCore.Rows.Permuted(TDisplRow(Start), Real, Span, MouseActions()->RowSelectPersistent,
                        MouseActions()->DisjunctRowSelect());
    if (Followed >= Start && Followed < Start + N)
        for (Integer I = 0; I < N; ++I)
            if (Span[static_cast<size_t>(I)] == Followed - Start) {
                Followed = Start + I;
                break;
            }
    FSort.Span = std::move(Span);
}

// The rows a sort orders: below the fixed rows, above the fixed footers and a visible floating
// footer row (the last row, a fixed footer itself once the footer has made it one).
static void SortRange(TDidAririzEvar* G, Integer& First, Integer& Last)
{
    First = G->FixedRows();
    // The footers are the last real rows: a hidden one takes no display row, and the last shown
    // data row is sorted with the others.
    Integer Footers = 0;
    for (Integer R = G->TotalRowCount() - G->FixedFooters(); R < G->TotalRowCount(); ++R)
        Footers += R >= 0 && !G->IsHiddenRow(R) ? 1 : 0;
    Last = G->RowCount() - 1 - Footers;
    if (G->FloatingFooter()->Visible() && G->FloatingFooter()->FooterStyle() == fsFixedLastRow &&
        G->FixedFooters() == 0)
        --Last;
}

// A range of rows to sort cut to the rows SortRange gives: the data rows.
static void DataRowsOnly(TDidAririzEvar* G, Integer& First, Integer& Last)
{
    Integer DataFirst, DataLast;
    SortRange(G, DataFirst, DataLast);
    First = std::max(First, DataFirst);
    Last = std::min(Last, DataLast);
}

namespace {

// A row's place by the first sort column folded into integers, when the column's style allows
// it: the blank rank (IgnoreBlanks), then a 64-bit key whose order is the column's order in the
// sort's direction (for a text its first eight bytes; the next eight are kept apart), so that the
// rows are put in order by a radix sort over flat integers. Rows whose keys are equal are then
// ordered by the full comparison, which gives the same order as comparing throughout.
} // namespace

namespace {

// Eight bytes of S from From (upper-cased for a case-blind column) as a big-endian integer, padded
// with zero bytes: two texts whose integers differ order as their integers do.
// The N bytes at P (N below eight) in the low bytes of an integer, in memory order, the others
// zero: two loads that may overlap instead of a copy of N bytes, which costs a call and a stall.
std::uint64_t LoadShort(const char* P, size_t N)
{
    if (N >= 4) {
        std::uint32_t Lo, Hi;
        std::memcpy(&Lo, P, sizeof Lo);
        std::memcpy(&Hi, P + N - 4, sizeof Hi);
        return Lo | std::uint64_t{Hi} << (8 * (N - 4));
    }
    if (N == 0)
        return 0;
    auto Byte = [P](size_t I) { return std::uint64_t{static_cast<unsigned char>(P[I])} << (8 * I); };
    return Byte(0) | Byte(N / 2) | Byte(N - 1);
}

// Whether a text of at most 16 bytes holds a zero byte, a word at a time.
bool HoldsZero(const AnsiString& S)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ull, High = Ones * 0x80;
    auto Has = [](std::uint64_t W) { return ((W - Ones) & ~W & High) != 0; };
    // N bytes at P (1 to 8), the bytes past them set.
    auto Word = [](const char* P, size_t N) {
        if (N == 8) {
            std::uint64_t W;
            std::memcpy(&W, P, sizeof W);
            return W;
        }
        return LoadShort(P, N) | ~std::uint64_t{0} << (8 * N);
    };
    const size_t N = S.size();
    if (N == 0)
        return false;
    if (N <= 8)
        return Has(Word(S.data(), N));
    return Has(Word(S.data(), 8)) || Has(Word(S.data() + 8, N - 8));
}

std::uint64_t TextPrefix(const AnsiString& S, size_t From, bool Upper)
{
    // The bytes in memory order, zero past the text's end.
    std::uint64_t K = 0;
    if (S.size() >= From + 8)
        std::memcpy(&K, S.data() + From, sizeof K);
    else if (S.size() > From)
        K = LoadShort(S.data() + From, S.size() - From);
    if (Upper) {
        // 'a' to 'z' take 32 off, every other byte (those above 0x7F too) stays: a byte's high bit
        // marks, in Lower, the bytes from 'a' up that are not past 'z' and had it clear.
        constexpr std::uint64_t Ones = 0x0101010101010101ull, High = Ones * 0x80;
        const std::uint64_t Low7 = K & ~High;
        const std::uint64_t FromA = Low7 + Ones * (0x80 - 'a');
        const std::uint64_t PastZ = Low7 + Ones * (0x80 - 'z' - 1);
        const std::uint64_t Lower = FromA & ~PastZ & ~K & High;
        K -= Lower >> 2;
    }
    return __builtin_bswap64(K);
}

// A number as an integer of the same order (-0 and 0 the same); false for NaN, which orders
// against nothing.
bool NumberKey(double V, std::uint64_t& K)
{
    if (std::isnan(V))
        return false;
    if (V == 0)
        V = 0;
    std::uint64_t B;
    std::memcpy(&B, &V, sizeof B);
    K = (B & 0x8000000000000000ull) ? ~B : (B | 0x8000000000000000ull);
    return true;
}

// The folded keys of the column (and for a text the second eight bytes by row, in Key2), or false
// when its style compares otherwise (events, locale collation).
bool FoldKeys(TSortColumnKeys& K, TSortDirection Dir, const TSortSettings& S, std::vector<TFoldedKey>& Out,
              std::vector<std::uint64_t>& Key2, const TSortFold* Fold = nullptr)
{
    const bool Number = IsNumericStyle(K.Style) || IsDateStyle(K.Style);
    if (!Number && K.Style != ssAlphabetic && K.Style != ssAlphaNoCase)
        return false;
    const Integer N = K.Count;
    if (static_cast<std::uint32_t>(N) > TFoldedKey::RowMask)
        return false;
    Out.resize(static_cast<size_t>(N));
    Key2.resize(Number ? 0 : static_cast<size_t>(N));
    const std::uint32_t BlankRank = S.BlankPos == blFirst ? 0 : 2;
    const bool Upper = K.Style == ssAlphaNoCase;
    auto FoldText = [&](Integer I, const AnsiString& T) {
        std::uint64_t V = TextPrefix(T, 0, Upper), V2 = TextPrefix(T, 8, Upper);
        if (Dir == sdDescending) {
            V = ~V;
            V2 = ~V2;
        }
        Key2[static_cast<size_t>(I)] = V2;
        Out[static_cast<size_t>(I)] =
            TFoldedKey(V, S.IgnoreBlanks && T.empty() ? BlankRank : 1u, static_cast<std::uint32_t>(I));
    };
    // Folded as the texts were read, in the case the column compares in, but for the rows that
    // read as numbers or dates before a text ended that.
    if (!Number && Fold && Fold->Done && Fold->Upper == Upper && &Fold->Out == &Out && &Fold->Key2 == &Key2 &&
        Fold->Descending == (Dir == sdDescending) && Fold->BlankRank == (S.IgnoreBlanks ? BlankRank : 1u)) {
        for (size_t I = 0; I < Fold->From && I < static_cast<size_t>(N); ++I)
            FoldText(static_cast<Integer>(I), Fold->SkippedText ? K.Text(static_cast<Integer>(I)) : NoText);
        return true;
    }
    if (!Number) {
        // Both prefixes read here, in the rows' order: looked up later in sorted order they
        // would cost a cache miss each.
        K.EachText(FoldText);
        return true;
    }
    for (Integer I = 0; I < N; ++I) {
        // The values were mostly read with the texts; the store is read again only for the rest.
        const TSortValue Key = K.At(I);
        std::uint64_t V = 0;
        if (!NumberKey(Key.Value, V))
            return false;
        if (Dir == sdDescending)
            V = ~V;
        Out[I] =
            TFoldedKey(V, S.IgnoreBlanks && K.IsBlank(I) ? BlankRank : 1u, static_cast<std::uint32_t>(I));
    }
    return true;
}

// Stable radix sort by (Rank, Key), least significant digit first, over the bits that differ
// between the keys only (eleven bits a pass; a digit that is the same in every key costs no pass).
void RadixSort(std::vector<TFoldedKey>& A, std::vector<TFoldedKey>& B)
{
    const size_t N = A.size();
    if (N < 2)
        return;
    std::uint64_t Or = 0, And = ~std::uint64_t{0};
    std::uint32_t RankOr = 0, RankAnd = 3;
    for (const TFoldedKey& E : A) {
        Or |= E.Key;
        And &= E.Key;
        RankOr |= E.Rank();
        RankAnd &= E.Rank();
    }
    constexpr unsigned Bits = 11;
    constexpr std::uint32_t Buckets = 1u << Bits, Mask = Buckets - 1;
    const std::uint64_t Varying = Or ^ And;
    unsigned Low = 0, Digits = 0;
    if (Varying) {
        Low = static_cast<unsigned>(__builtin_ctzll(Varying));
        const unsigned High = 63 - static_cast<unsigned>(__builtin_clzll(Varying));
        Digits = (High - Low) / Bits + 1;
    }
    // Every digit's counts in one pass (all six counted, those past the last cost little).
    constexpr unsigned MaxDigits = (64 + Bits - 1) / Bits;
    std::vector<std::array<std::uint32_t, Buckets>> Count(Digits ? MaxDigits : 0);
    if (Digits)
        for (const TFoldedKey& E : A) {
            const std::uint64_t K = E.Key >> Low;
            for (unsigned D = 0; D < MaxDigits; ++D)
                ++Count[D][(K >> (Bits * D)) & Mask];
        }
    for (unsigned D = 0; D < Digits; ++D) {
        auto& C = Count[D];
        if (std::find(C.begin(), C.end(), static_cast<std::uint32_t>(N)) != C.end())
            continue;
        // The buffer is taken only for a pass that moves keys: a fresh one costs page faults.
        B.resize(N);
        std::uint32_t Sum = 0;
        for (std::uint32_t& X : C) {
            const std::uint32_t T = X;
            X = Sum;
            Sum += T;
        }
        const unsigned Shift = Low + Bits * D;
        for (const TFoldedKey& E : A)
            B[C[(E.Key >> Shift) & Mask]++] = E;
        A.swap(B);
    }
    if (RankOr != RankAnd) {
        B.resize(N);
        std::array<std::uint32_t, 4> C{};
        for (const TFoldedKey& E : A)
            ++C[E.Rank()];
        std::uint32_t Sum = 0;
        for (std::uint32_t& X : C) {
            const std::uint32_t T = X;
            X = Sum;
            Sum += T;
        }
        for (const TFoldedKey& E : A)
            B[C[E.Rank()]++] = E;
        A.swap(B);
    }
}

// Stable sort of a short or long sequence.
template <class T, class Less> void StableSort(T* First, T* Last, Less L)
{
    if (Last - First > 32) {
        std::stable_sort(First, Last, L);
        return;
    }
    // Insertion, which keeps equal items in their order and needs no buffer.
    for (T* K = First + 1; K < Last; ++K) {
        const T E = *K;
        T* P = K;
        for (; P > First && L(E, *(P - 1)); --P)
            *P = *(P - 1);
        *P = E;
    }
}

unsigned char SortByte(char C, bool Upper)
{
    auto B = static_cast<unsigned char>(C);
    if (Upper && B >= 'a' && B <= 'z')
        B = static_cast<unsigned char>(B - 32);
    return B;
}

// The length of the start A and B share (upper-cased with Upper), their bytes compared from From
// on: From when either ends there.
size_t CommonFrom(const AnsiString& A, const AnsiString& B, size_t From, bool Upper)
{
    const size_t N = std::min(A.size(), B.size());
    if (From >= N)
        return From;
    const char* PA = A.data();
    const char* PB = B.data();
    size_t I = From;
    if (!Upper)
        // Eight bytes at a time: the first differing byte is the lowest set one of their difference.
        for (; I + 8 <= N; I += 8) {
            std::uint64_t X, Y;
            std::memcpy(&X, PA + I, 8);
            std::memcpy(&Y, PB + I, 8);
            if (X != Y)
                return I + static_cast<size_t>(__builtin_ctzll(X ^ Y)) / 8;
        }
    while (I < N && SortByte(PA[I], Upper) == SortByte(PB[I], Upper))
        ++I;
    return I;
}

// Whether two texts that agree on their first From bytes (padded with zero bytes) are the same
// text (upper-cased with Upper).
bool SameFrom(const AnsiString& A, const AnsiString& B, size_t From, bool Upper)
{
    return A.size() == B.size() && CommonFrom(A, B, From, Upper) >= A.size();
}

// Orders the runs of rows that tie on the sort column, one column of Order after another: a run
// is ordered by the folded keys of the next column that orders (a number's value; eight bytes of
// a text, taken past the bytes all the run's texts share), and each part of it that still ties by
// the next eight bytes or the next column. No text is compared whole, and a run already in order
// (one of equal keys) costs a pass and no memory. A column whose style folds into no integer order
// (events, locale collation) orders its runs by its comparison. Each column takes its style from
// the rows handed to it, those that tie on every column before it. Places are offsets into W.From,
// rows offsets from the sort's first row.
struct TTieBreaker {
    TRowSorter& Sorter;
    TSortScratch& W;
    const std::vector<Integer>& Order;
    TSortDirection Dir;
    TCustomCompareEvent& Custom;
    TRawCompareEvent& Raw;
    Integer Rows = 0;                // the rows the sort orders
    std::vector<std::uint8_t> Eager; // by column place: read whole, with its values and prefixes
    // The direction of each column place, when they differ (an index sort); Dir otherwise.
    const std::vector<TSortDirection>* Dirs = nullptr;
    // Whether the column at place 0 was folded by the caller, its second eight bytes in W.Key2
    // (complemented when descending); otherwise it is ordered here from one run of every row.
    bool FirstFolded = true;
    size_t TiedCount = 0; // the rows flagged tied for the place being ordered

    TSortDirection DirAt(size_t C) const { return Dirs ? (*Dirs)[C] : Dir; }

    void Add(size_t C, TSortTieRun R)
    {
        if (R.Last - R.First > 1 && C < Order.size())
            W.TieRuns[C].push_back(R);
    }

    // Prepares the lists of runs, before the first Add.
    void Begin()
    {
        W.TieRuns.resize(std::max(W.TieRuns.size(), Order.size()));
        for (auto& L : W.TieRuns)
            L.clear();
        Eager.assign(Order.size(), 0);
    }

    // Flags the rows of the runs handed to the column at place C, the rows that tie on every
    // column before it: the only rows its style is taken from, and the only rows it is read for
    // when they are few. They are the rows flagged for the place before, or fewer.
    void FlagTies(size_t C)
    {
        const std::vector<TSortTieRun>& L = W.TieRuns[C];
        size_t Count = 0;
        for (const TSortTieRun& R : L)
            Count += R.Last - R.First;
        std::vector<std::uint8_t>& Flags = Sorter.Tied;
        const size_t N = static_cast<size_t>(Rows);
        if (Flags.size() == N && Count == TiedCount)
            return;
        if (Flags.size() != N || !Sorter.TiedOnly)
            Flags.assign(N, 0);
        else
            for (Integer Row : Sorter.TiedRows)
                Flags[static_cast<size_t>(Row)] = 0;
        for (const TSortTieRun& R : L)
            for (size_t I = R.First; I < R.Last; ++I)
                Flags[static_cast<size_t>(W.From[I])] = 1;
        TiedCount = Count;
        Sorter.TiedRows.clear();
        Sorter.TiedOnly = Count * 8 < N;
        if (Sorter.TiedOnly) {
            Sorter.TiedRows.reserve(Count);
            for (const TSortTieRun& R : L)
                Sorter.TiedRows.insert(Sorter.TiedRows.end(),
                                       W.From.begin() + static_cast<std::ptrdiff_t>(R.First),
                                       W.From.begin() + static_cast<std::ptrdiff_t>(R.Last));
            std::sort(Sorter.TiedRows.begin(), Sorter.TiedRows.end());
        }
    }

    // Orders all N rows from one run, the first column by its comparison as the others are.
    void RunAll(size_t N)
    {
        FirstFolded = false;
        W.From.resize(N);
        std::iota(W.From.begin(), W.From.end(), 0);
        Begin();
        Add(0, {0, N, 0, TSortTieRun::Column});
        Run();
    }

    void Run()
    {
        for (size_t C = 0; C < Order.size(); ++C) {
            std::vector<TSortTieRun>& L = W.TieRuns[C];
            if (C > 0)
                FlagTies(C);
            // A column that orders many rows is read whole in the rows' order, its values and the
            // first eight bytes of its texts with it; one that orders few reads what is asked.
            size_t Count = 0, Runs = 0;
            for (const TSortTieRun& R : L)
                if (R.Kind == TSortTieRun::Column) {
                    Count += R.Last - R.First;
                    ++Runs;
                }
            Eager[C] = Count * 8 >= static_cast<size_t>(Rows);
            // Many rows in long runs that tie on every column before this one are likely to tie
            // on it too: the next column is read in the same pass over the rows.
            // Read so, the next column takes its style from the rows that tie on the columns
            // before this one, which may be more than tie on this one too: a run of it that holds
            // only numbers or dates is still told by its own texts (RunStyle).
            if (Eager[C] && C + 1 < Order.size() && Count >= 32 * Runs)
                Sorter.KeysTogether(Order[C], PrefixesAt(C), Order[C + 1], PrefixesAt(C + 1));
            while (!L.empty()) {
                const TSortTieRun R = L.back();
                L.pop_back();
                OrderRun(C, R);
            }
            // Done with the column: its values serve the next one.
            const auto Col = static_cast<size_t>(Order[C]);
            if (Col < Sorter.Cols.size() && Sorter.Cols[Col])
                Sorter.Cols[Col]->ReleaseValues();
        }
    }

    // Where the first eight bytes of the texts of the column at place C go when it is read whole:
    // W.Key2 at odd places (the sort column's second eight bytes are done with by then), W.Key3
    // at even ones, so that two columns read in one pass keep theirs apart.
    std::vector<std::uint64_t>* PrefixesAt(size_t C) const { return C % 2 ? &W.Key2 : &W.Key3; }

    // The keys of the column at place C.
    TSortColumnKeys& Keys(size_t C)
    {
        return Sorter.Keys(Order[C], Eager[C] != 0, Eager[C] ? PrefixesAt(C) : nullptr);
    }

    void OrderRun(size_t C, const TSortTieRun& R)
    {
        TSortColumnKeys& K = Keys(C);
        // A column that found texts among the rows that tie may still hold only numbers or dates
        // among the rows of one run: those are ordered by value, as their comparison orders them.
        if (R.Kind == TSortTieRun::Column && C > 0 && K.Detected && !IsNumericStyle(K.Style)) {
            const TSortStyle Own = RunStyle(C, K, R);
            if (Own != K.Style && (IsNumericStyle(Own) || IsDateStyle(Own))) {
                Values(C, K, R, Own);
                return;
            }
        }
        const bool Upper = K.Style == ssAlphaNoCase;
        if (R.Kind == TSortTieRun::Prefix) {
            Prefixed(C, R);
        } else if (R.Kind == TSortTieRun::Text) {
            Texts(C, K, R);
        } else if (IsNumericStyle(K.Style) || IsDateStyle(K.Style)) {
            Numbers(C, K, R);
        } else if (K.Style != ssAlphabetic && !Upper) {
            Compared(C, R);
        } else if (!Sorter.S->IgnoreBlanks && K.Prefixes && K.Prefixes == PrefixesAt(C) &&
                   K.PrefixesUpper == Upper && K.Prefixes->size() == static_cast<size_t>(K.Count)) {
            Prefixed(C, {R.First, R.Last, 0, TSortTieRun::Prefix});
        } else {
            Texts(C, K, {R.First, R.Last, 0, TSortTieRun::Text});
        }
    }

    std::uint32_t BlankRank(bool IsBlank) const
    {
        return Sorter.S->IgnoreBlanks && IsBlank ? (Sorter.S->BlankPos == blFirst ? 0 : 2) : 1;
    }

    Integer RowAt(const TSortTieRun& R, size_t I) const { return W.From[R.First + I]; }

    // Orders the run at place C by the keys Key(I, Out) gives its places (false: the keys do not
    // give the column's order, which the full comparison then decides), stably, puts its rows in
    // that order and hands each part of equal keys on, to the column at place Next from byte At.
    template <class KeyOf>
    void OrderBy(size_t C, const TSortTieRun& R, size_t Next, size_t At, TSortTieRun::TKind Kind, KeyOf Key)
    {
        const size_t N = R.Last - R.First;
        auto Hand = [&](auto KeyAt) {
            TSortTieKey Prev = KeyAt(0);
            size_t From = 0;
            for (size_t I = 1; I <= N; ++I) {
                const TSortTieKey This = I < N ? KeyAt(I) : TSortTieKey{};
                if (I == N || !This.Same(Prev)) {
                    Add(Next, {R.First + From, R.First + I, At, Kind});
                    From = I;
                }
                Prev = This;
            }
        };
        // A run in order stays as it is, its keys worked out again rather than kept.
        TSortTieKey Prev, This;
        bool InOrder = true;
        for (size_t I = 0; I < N; ++I) {
            if (!Key(I, This)) {
                ComparedThrough(C, R);
                return;
            }
            if (I > 0 && This < Prev) {
                InOrder = false;
                break;
            }
            Prev = This;
        }
        if (InOrder) {
            Hand([&](size_t I) {
                TSortTieKey E;
                Key(I, E);
                return E;
            });
            return;
        }
        W.Ties.resize(N);
        TSortTieKey* E = W.Ties.data();
        for (size_t I = 0; I < N; ++I)
            if (!Key(I, E[I])) {
                ComparedThrough(C, R);
                return;
            }
        if (N < 256) {
            StableSort(E, E + N, std::less<TSortTieKey>());
            for (size_t I = 0; I < N; ++I)
                W.From[R.First + I] = E[I].Row();
            Hand([E](size_t I) { return E[I]; });
            return;
        }
        // Many rows: a radix sort by rank and key, then by where the texts end among equal keys.
        std::vector<TFoldedKey>& F = W.Folded;
        F.resize(N);
        for (size_t I = 0; I < N; ++I)
            F[I] = TFoldedKey(E[I].Key, E[I].Rank(), static_cast<std::uint32_t>(I));
        RadixSort(F, W.Buffer);
        auto Shorter = [E](const TFoldedKey& X, const TFoldedKey& Y) {
            return E[X.Row()].End < E[Y.Row()].End;
        };
        for (size_t I = 0; I < N;) {
            size_t J = I + 1;
            while (J < N && F[J].Key == F[I].Key && F[J].Rank() == F[I].Rank())
                ++J;
            if (J - I > 1 && !std::is_sorted(F.data() + I, F.data() + J, Shorter))
                StableSort(F.data() + I, F.data() + J, Shorter);
            I = J;
        }
        for (size_t I = 0; I < N; ++I)
            W.From[R.First + I] = E[F[I].Row()].Row();
        Hand([E, &F](size_t I) { return E[F[I].Row()]; });
    }

    // The eight bytes at R.At of each row's text, read by row in W.Key2 for a folded sort column
    // (complemented when descending), in the column's prefixes for the others.
    void Prefixed(size_t C, const TSortTieRun& R)
    {
        const bool Folded = C == 0 && FirstFolded;
        const std::uint64_t Flip = !Folded && DirAt(C) == sdDescending ? ~std::uint64_t{0} : 0;
        const std::vector<std::uint64_t>& P = Folded ? W.Key2 : *Keys(C).Prefixes;
        OrderBy(C, R, C, R.At + 8, TSortTieRun::Text, [&](size_t I, TSortTieKey& E) {
            const Integer Row = RowAt(R, I);
            E = TSortTieKey(P[static_cast<size_t>(Row)] ^ Flip, 0, 1, Row);
            return true;
        });
    }

    void Texts(size_t C, TSortColumnKeys& K, const TSortTieRun& R)
    {
        const size_t N = R.Last - R.First;
        const bool Upper = K.Style == ssAlphaNoCase;
        // Texts that agree on their first R.At bytes, where every text read ends, are the same:
        // none is read again.
        if (!Upper && K.Within <= R.At) {
            Add(C + 1, {R.First, R.Last, 0, TSortTieRun::Column});
            return;
        }
        const AnsiString& T0 = K.Text(RowAt(R, 0));
        bool Same = true;
        for (size_t I = 1; I < N && Same; ++I)
            Same = SameFrom(T0, K.Text(RowAt(R, I)), R.At, Upper);
        if (Same) {
            // Texts equal but for their case order by their bytes.
            for (size_t I = 1; I < N && Upper; ++I)
                if (K.Text(RowAt(R, I)) != T0) {
                    Compared(C, R);
                    return;
                }
            Add(C + 1, {R.First, R.Last, 0, TSortTieRun::Column});
            return;
        }
        // The bytes every text of the run shares are compared once, here, not per pair.
        size_t At = T0.size();
        for (size_t I = 1; I < N && At > R.At; ++I)
            At = std::min(At, CommonFrom(T0, K.Text(RowAt(R, I)), R.At, Upper));
        At = std::max(At, R.At);
        const std::uint64_t Flip = DirAt(C) == sdDescending ? ~std::uint64_t{0} : 0;
        constexpr std::uint64_t Longest = std::numeric_limits<std::uint32_t>::max();
        OrderBy(C, R, C, At + 8, TSortTieRun::Text, [&](size_t I, TSortTieKey& E) {
            const Integer Row = RowAt(R, I);
            const AnsiString& T = K.Text(Row);
            const std::uint64_t End = std::min<std::uint64_t>(T.size(), At + 8);
            if (End >= Longest)
                return false;
            E = TSortTieKey(TextPrefix(T, At, Upper) ^ Flip, static_cast<std::uint32_t>(End ^ Flip),
                            BlankRank(T.empty()), Row);
            return true;
        });
    }

    void Numbers(size_t C, TSortColumnKeys& K, const TSortTieRun& R)
    {
        const std::uint64_t Flip = DirAt(C) == sdDescending ? ~std::uint64_t{0} : 0;
        OrderBy(C, R, C + 1, 0, TSortTieRun::Column, [&](size_t I, TSortTieKey& E) {
            const Integer Row = RowAt(R, I);
            const TSortValue V = K.At(Row);
            std::uint64_t Key = 0;
            // NaN orders against nothing: the comparison decides.
            if (!NumberKey(V.Value, Key))
                return false;
            E = TSortTieKey(Key ^ Flip, 0, BlankRank(Sorter.S->IgnoreBlanks && K.IsBlank(Row)), Row);
            return true;
        });
    }

    // The style a detected column takes from the texts of the run's rows alone.
    TSortStyle RunStyle(size_t C, TSortColumnKeys& K, const TSortTieRun& R)
    {
        const TSortStyle Asked = Sorter.Formats[static_cast<size_t>(Order[C])]->Style;
        bool Any = false, AllNum = true, AllDate = Asked == ssAutomatic;
        for (size_t I = R.First; I < R.Last && (AllNum || AllDate); ++I) {
            const AnsiString& T = K.Text(W.From[I]);
            if (T.empty())
                continue;
            Any = true;
            AllNum = AllNum && IsNumberText(T);
            AllDate = AllDate && LooksLikeDate(T);
        }
        return DetectedStyle(Asked, Sorter.S, Any, AllNum, AllDate);
    }

    // The run by the values of its texts read in style St (an empty text as 0).
    void Values(size_t C, TSortColumnKeys& K, const TSortTieRun& R, TSortStyle St)
    {
        const std::uint64_t Flip = DirAt(C) == sdDescending ? ~std::uint64_t{0} : 0;
        OrderBy(C, R, C + 1, 0, TSortTieRun::Column, [&](size_t I, TSortTieKey& E) {
            const Integer Row = RowAt(R, I);
            const AnsiString& T = K.Text(Row);
            std::uint64_t Key = 0;
            if (!NumberKey(T.empty() ? 0 : K.ParseAs(St, T).Value, Key))
                return false;
            E = TSortTieKey(Key ^ Flip, 0, BlankRank(T.empty()), Row);
            return true;
        });
    }

    // The run by the full comparison of the columns from place C on: for keys that give no
    // order (NaN, which compares equal to every value), so that the columns after it decide
    // each pair as the row comparison does.
    void ComparedThrough(size_t C, const TSortTieRun& R)
    {
        StableSort(W.From.data() + R.First, W.From.data() + R.Last, [&](Integer A, Integer B) {
            for (size_t I = C; I < Order.size(); ++I) {
                const int Res = Sorter.Cmp(Order[I], A, B, DirAt(I), Custom, Raw);
                if (Res != 0)
                    return Res < 0;
            }
            return false;
        });
    }

    // The run by the full comparison of the column at place C; each part of it that ties is
    // handed on to the next column, which then takes its style from the rows that tie on this one.
    void Compared(size_t C, const TSortTieRun& R)
    {
        const Integer Col = Order[C];
        const TSortDirection D = DirAt(C);
        Integer* P = W.From.data();
        StableSort(P + R.First, P + R.Last,
                   [&](Integer A, Integer B) { return Sorter.Cmp(Col, A, B, D, Custom, Raw) < 0; });
        if (C + 1 >= Order.size())
            return;
        size_t From = R.First;
        for (size_t I = R.First + 1; I <= R.Last; ++I)
            if (I == R.Last || Sorter.Cmp(Col, P[I - 1], P[I], D, Custom, Raw) != 0) {
                Add(C + 1, {From, I, 0, TSortTieRun::Column});
                From = I;
            }
    }
};

// The order the sorted folded keys give: the offset of the row for each place.
const std::vector<Integer>& FoldedOrder(const std::vector<TFoldedKey>& A, std::vector<Integer>& From)
{
    From.resize(A.size());
    for (size_t I = 0; I < A.size(); ++I)
        From[I] = A[I].Row();
    return From;
}

// The grid's work arrays, taken for one sort (a sort started inside it gets its own).
std::shared_ptr<TSortScratch> TakeScratch(TGridSortState& State)
{
    std::shared_ptr<TSortScratch> W = std::move(State.Scratch);
    return W ? W : std::make_shared<TSortScratch>();
}

// The rows as a sort found them. A handler the sort runs (a format or a comparison) may insert,
// remove or move rows: an order found over the rows as they were would then move rows past the
// end or onto others, so it is not put in place, and the rows stay as the handler left them.
class TRowsSeen {
public:
    explicit TRowsSeen(TDidAririzEvar* G)
        : FG(G), FChanges(G->RowTables().ChangeCount()), FRows(G->RowCount()), FTotal(G->TotalRowCount())
    {
    }
    bool Changed() const
    {
        return FG->RowTables().ChangeCount() != FChanges || FG->RowCount() != FRows ||
               FG->TotalRowCount() != FTotal;
    }

private:
    TDidAririzEvar* FG;
    std::uint64_t FChanges;
    Integer FRows, FTotal;
};

} // namespace

void TDidAririzEvar::QuickSort(Integer ACol, Integer ALeft, Integer ARight)
{
    // The fixed rows and the footers are not data: a range that reaches them sorts the data rows
    // inside it, as QSort does, and a footer stays the grid's last row.
    DataRowsOnly(this, ALeft, ARight);
    // On a grouped grid, or one with nodes, the rows of the range are sorted inside their groups
    // or nodes, as QSort sorts them: header and summary rows keep their places.
    if (GroupColumn() != -1 || HasNodes()) {
        FSort.Followed =
            SortInsideGroups(ALeft, ARight, [&](Integer From, Integer To) { QuickSortRows(ACol, From, To); });
        return;
    }
    QuickSortRows(ACol, ALeft, ARight);
}

void TDidAririzEvar::QuickSortRows(Integer ACol, Integer ALeft, Integer ARight)
{
    const TRowsSeen Seen(this);
    std::shared_ptr<TSortScratch> Work = TakeScratch(FSort);
    TSortScratch& W = *Work;
    TRowSorter Sorter(this, FSortSettings.get(), ALeft, ARight, Work);
    const Integer LastCol = ColCount() + NumHiddenColumns() - 1;
    const TSortDirection Dir = FSortSettings->Direction;
    const bool Full = FSortSettings->Full && !FSortSettings->SingleColumn;
    Integer Followed = Row();
    // The columns that order, ignored ones left out: the sort column, then (Full) the following.
    std::vector<Integer> Order;
    for (Integer C = ACol; C <= LastCol && (Full || C == ACol); ++C)
        if (!IsIgnoredColumn(C))
            Order.push_back(C);
    Sorter.AskFormats(Order);
    // The tie flags, set for each column that breaks ties (none while the first column is read:
    // its style is taken from every row).
    Sorter.Tied = std::move(W.Tied);
    Sorter.Tied.clear();
    const size_t N = ARight >= ALeft ? static_cast<size_t>(ARight - ALeft + 1) : 0;
    TTieBreaker Ties{Sorter, W, Order, Dir, OnCustomCompare, OnRawCompare, static_cast<Integer>(N), {}};
    TSortFold Fold{W.Folded, W.Key2, Dir == sdDescending,
                   FSortSettings->IgnoreBlanks ? (FSortSettings->BlankPos == blFirst ? 0u : 2u) : 1u};
    if (N > 1 && !Order.empty() && Order.front() == ACol &&
        FoldKeys(Sorter.Keys(ACol, true, nullptr, &Fold), Dir, *FSortSettings, W.Folded, W.Key2, &Fold)) {
        TSortColumnKeys& K = Sorter.Keys(ACol);
        const bool Number = IsNumericStyle(K.Style) || IsDateStyle(K.Style);
        // The values of a number or date column are folded now: its arrays serve the columns that
        // break its ties.
        if (Number)
            K.ReleaseValues();
        RadixSort(W.Folded, W.Buffer);
        const std::vector<TFoldedKey>& A = W.Folded;
        FoldedOrder(A, W.From);
        // Equal number keys are equal values: the sort column decides nothing more. Equal text keys
        // are equal first eight bytes: the next eight, read with them, order them next, and the
        // rows whose texts are the same are handed on to the following columns from there.
        Ties.Begin();
        for (size_t I = 0; I < N;) {
            size_t J = I + 1;
            while (J < N && A[J].Key == A[I].Key && A[J].Rank() == A[I].Rank())
                ++J;
            if (Number)
                Ties.Add(1, {I, J, 0, TSortTieRun::Column});
            else
                Ties.Add(0, {I, J, 8, TSortTieRun::Prefix});
            I = J;
        }
        Ties.Run();
        if (!Seen.Changed())
            OrderRows(ALeft, W.From, Followed);
    } else if (N > 1 && !Order.empty()) {
        // A first column that folds into no integer order is ordered by its comparison, column by
        // column as above.
        Ties.RunAll(N);
        if (!Seen.Changed())
            OrderRows(ALeft, W.From, Followed);
    }
    // The tie flags were lent to the sorter.
    if (Sorter.Tied.capacity() > W.Tied.capacity())
        W.Tied = std::move(Sorter.Tied);
    FSort.Scratch = std::move(Work);
    FSort.Followed = Followed; // read by the sort frame
}

void TDidAririzEvar::QuickSortIndexed(Integer ALeft, Integer ARight)
{
    DataRowsOnly(this, ALeft, ARight);
    if (GroupColumn() != -1 || HasNodes()) {
        FSort.Followed = SortInsideGroups(
            ALeft, ARight, [&](Integer From, Integer To) { QuickSortRowsIndexed(0, From, To); });
        return;
    }
    QuickSortRowsIndexed(0, ALeft, ARight);
}

void TDidAririzEvar::QuickSortRowsIndexed(Integer AIndex, Integer ALeft, Integer ARight)
{
    const TRowsSeen Seen(this);
    std::shared_ptr<TSortScratch> Work = TakeScratch(FSort);
    TSortScratch& W = *Work;
    TRowSorter Sorter(this, FSortSettings.get(), ALeft, ARight, Work);
    const TSortIndexList& Idx = FSortSettings->SortIndexes;
    const bool Full = FSortSettings->Full;
    Integer Followed = Row();
    AIndex = std::max<Integer>(AIndex, 0);
    // The columns that order, each with its direction. A column named again orders nothing more:
    // the rows that reach it tie on it already.
    std::vector<Integer> Columns;
    std::vector<TSortDirection> Dirs;
    for (Integer I = AIndex; I < Idx.Count() && (Full || I == AIndex); ++I) {
        const Integer C = Idx.GetSortColumns(I);
        if (!IsIgnoredColumn(C) && C < ColCount() + NumHiddenColumns() &&
            std::find(Columns.begin(), Columns.end(), C) == Columns.end()) {
            Columns.push_back(C);
            Dirs.push_back(!Idx.GetSortDirections(I) ? sdDescending : sdAscending);
        }
    }
    Sorter.AskFormats(Columns);
    Sorter.Tied = std::move(W.Tied);
    Sorter.Tied.clear();
    const size_t N = ARight >= ALeft ? static_cast<size_t>(ARight - ALeft + 1) : 0;
    if (N > 1 && !Columns.empty()) {
        // Column by column: each that breaks ties takes its style from the rows that tie on every
        // column before it.
        TTieBreaker Ties{
            Sorter, W, Columns, Dirs.front(), OnCustomCompare, OnRawCompare, static_cast<Integer>(N), {}};
        Ties.Dirs = &Dirs;
        Ties.RunAll(N);
        if (!Seen.Changed())
            OrderRows(ALeft, W.From, Followed);
    }
    if (Sorter.Tied.capacity() > W.Tied.capacity())
        W.Tied = std::move(Sorter.Tied);
    FSort.Scratch = std::move(Work);
    FSort.Followed = Followed;
}

namespace {

// The frame every sort runs in: the editor closed, the update lock held, the cross-reference list
// sized, column 0 kept with NormalCellsOnly, and the current row following its data (or staying,
// with OnRowUpdate reporting the row that now holds it).
class TSortFrame {
public:
    TSortFrame(TDidAririzEvar* G, TSortSettings* S, Integer FirstRow, Integer LastRow)
        : FG(G), FS(S), FFirst(FirstRow), FLast(LastRow)
    {
        FG->StructureChanging();
        if (static_cast<Integer>(FG->SortXRef().size()) != FG->TotalRowCount())
            FG->InitSortXRef();
        FG->BeginUpdate();
        FBlocks = FG->TakeSortBlocks(FFirst, FLast);
        FSeen.emplace(FG);
        FTop = FG->TopRow();
        FOldRow = FG->Row();
        if (FS->NormalCellsOnly && FG->FixedCols() > 0)
            for (Integer R = FFirst; R <= FLast; ++R)
                FCol0.push_back(TGridCell{FG->GetGridCell(0, R), FG->GetGridObject(0, R)});
    }
    ~TSortFrame()
    {
        // Rows a handler changed while the sort ran are not those column 0 was read from.
        if (!FCol0.empty() && !FSeen->Changed())
            for (Integer R = FFirst; R <= FLast; ++R) {
                FG->SetGridObject(0, R, FCol0[R - FFirst].Object);
                FG->SetGridCell(0, R, FCol0[R - FFirst].Text);
            }
        FG->PutSortBlocksBack(FBlocks);
        FG->EndUpdate();
    }
    void Finish(Integer Followed)
    {
        if (FG->Navigation()->MoveRowOnSort) {
            if (Followed != FG->Row() && Followed >= FG->FixedRows() && Followed < FG->RowCount())
                FG->SetRowEx(Followed);
        } else if (FG->OnRowUpdate) {
            FG->OnRowUpdate(FG, FOldRow, Followed);
        }
        if (!FG->Navigation()->KeepScrollOnSort && FG->TopRow() != FTop)
            FG->SetTopRow(FTop);
    }

private:
    TDidAririzEvar* FG;
    TSortSettings* FS;
    Integer FFirst, FLast, FTop = 0, FOldRow = 0;
    std::vector<TGridCell> FCol0;
    std::vector<TDidAririzEvar::TSortBlock> FBlocks;
    std::optional<TRowsSeen> FSeen;
};

} // namespace

std::vector<TDidAririzEvar::TSortBlock> TDidAririzEvar::TakeSortBlocks(Integer First, Integer Last)
{
    std::vector<TSortBlock> Out;
    if (MergeCount() <= 0 || Last < First)
        return Out;
    std::vector<Integer> Rows;
    for (Integer R = std::max<Integer>(First, 0); R <= Last && R < RowCount(); ++R)
        Rows.push_back(R);
    // The rows are found by their keys once the sort has put them in place.
    for (TKeptBlock& K : TakeBlocks(Rows))
        Out.push_back({K.Col, K.SpanX, std::move(K.Keys)});
    return Out;
}

void TDidAririzEvar::PutSortBlocksBack(const std::vector<TSortBlock>& Blocks)
{
    const Integer Total = TotalRowCount();
    for (const TSortBlock& B : Blocks) {
        std::vector<Integer> Real;
        for (Integer Key : B.Keys)
            if (const Integer R = FCore.Rows.RowOfKey(Key, Total); R >= 0)
                Real.push_back(R);
        if (Real.size() < 2)
            continue;
        std::sort(Real.begin(), Real.end());
        // Merged only over its own rows standing together: a block over rows the sort parted
        // would cover the cells of the rows between them.
        if (Real.back() - Real.front() + 1 == static_cast<Integer>(Real.size()))
            MergeRealRows(B.Col, Real.front(), B.SpanX + 1, Real.back());
    }
}

std::function<int(const AnsiString&, const AnsiString&)>
TDidAririzEvar::SortValueOrder(Integer ACol, const std::vector<AnsiString>& Texts)
{
    TSortSettings* S = FSortSettings.get();
    TSortStyle Style = S->AutoFormat ? ssAutomatic : (S->IgnoreCase ? ssAlphaNoCase : ssAlphabetic);
    AnsiString Prefix, Suffix;
    GetColFormat(ACol, Style, Prefix, Suffix);
    if (Style == ssRaw)
        return nullptr;
    // A style still to be detected is the one the sort's texts give, as when it read them.
    if (Style == ssAutomatic || Style == ssAlphaNumeric || Style == ssAlphaNumericNoCase) {
        bool AllNum = true, AllDate = Style == ssAutomatic, Any = false;
        for (const AnsiString& T : Texts)
            if (!T.empty()) {
                Any = true;
                AllNum = AllNum && IsNumberText(T);
                AllDate = AllDate && LooksLikeDate(T);
            }
        Style = DetectedStyle(Style, S, Any, AllNum, AllDate);
    }
    const TSortDirection Dir = S->Direction;
    const bool IgnoreBlanks = S->IgnoreBlanks;
    const int Blank = S->BlankPos == blFirst ? -1 : 1;
    return [this, Style, Prefix, Suffix, Dir, IgnoreBlanks, Blank](const AnsiString& A, const AnsiString& B) {
        int R = 0;
        if (IsNumericStyle(Style) || IsDateStyle(Style)) {
            TSortColumnKeys K;
            K.Style = Style;
            K.Prefix = Prefix;
            K.Suffix = Suffix;
            const TSortValue VA = K.Parse(A), VB = K.Parse(B);
            R = VA.Value < VB.Value ? -1 : (VA.Value > VB.Value ? 1 : 0);
        } else {
            R = CompareSortTexts(Style, A, B, this, OnCustomCompare);
        }
        if (Dir == sdDescending)
            R = -R;
        // Blanks go to their place whatever the direction.
        if (IgnoreBlanks && A.empty() != B.empty())
            R = A.empty() ? Blank : -Blank;
        return R;
    };
}

void TDidAririzEvar::QSort()
{
    TSortSettings* S = FSortSettings.get();
    if (S->Column < 0)
        return;
    // On a grouped grid, or one with nodes, the rows are sorted inside their groups or nodes, as
    // a header click does: header and summary rows keep their places, and every node keeps
    // covering its own rows.
    if (GroupColumn() != -1 || HasNodes()) {
        QSortGroup();
        return;
    }
    S->SortIndexes.Clear();
    Integer First, Last;
    SortRange(this, First, Last);
    TSortFrame Frame(this, S, First, Last);
    QuickSort(S->Column, First, Last);
    Frame.Finish(FSort.Followed);
}

void TDidAririzEvar::Sort(Integer ACol, TSortDirection ADirection)
{
    // A sort a handler cancels leaves the rows as they were, and the column and direction too.
    const Integer WasColumn = FSortSettings->Column;
    const TSortDirection WasDirection = FSortSettings->Direction;
    TScopeExit Back([this, WasColumn, WasDirection] {
        FSortSettings->Column = WasColumn;
        FSortSettings->Direction = WasDirection;
    });
    FSortSettings->Column = ACol;
    FSortSettings->Direction = ADirection;
    QSort();
    Back.Dismiss();
}

void TDidAririzEvar::SortByColumn(Integer ACol)
{
    if (RowCount() < 2)
        return;
    const Integer WasColumn = FSortSettings->Column;
    TScopeExit Back([this, WasColumn] { FSortSettings->Column = WasColumn; });
    FSortSettings->Column = ACol;
    QSort();
    Back.Dismiss();
}

void TDidAririzEvar::QSortIndexed()
{
    TSortSettings* S = FSortSettings.get();
    if (S->SortIndexes.Count() == 0)
        throw ERudUvudError("No indexes specified for indexed sort");
    if (GroupColumn() != -1 || HasNodes()) {
        QSortGroupIndexed();
        return;
    }
    Integer First, Last;
    SortRange(this, First, Last);
    TSortFrame Frame(this, S, First, Last);
    QuickSortIndexed(First, Last);
    Frame.Finish(FSort.Followed);
}

void TDidAririzEvar::QSortGroup()
{
    if (FSortSettings->Column >= 0)
        QSortGroupInt(false);
}

void TDidAririzEvar::QSortGroupIndexed()
{
    if (FSortSettings->SortIndexes.Count() > 0)
        QSortGroupInt(true);
}

void TDidAririzEvar::QSortGroupInt(bool Indexed, bool FirstOrder)
{
    TSortSettings* S = FSortSettings.get();
    Integer First, Last;
    SortRange(this, First, Last);
    TSortFrame Frame(this, S, First, Last);
    const Integer Followed = SortInsideGroups(First, Last, [&](Integer From, Integer To) {
        if (FirstOrder)
            QuickSortRowsRef(0, From, To);
        else if (Indexed)
            QuickSortRowsIndexed(0, From, To);
        else
            QuickSortRows(S->Column, From, To);
    });
    Frame.Finish(Followed);
}

Integer TDidAririzEvar::SortInsideGroups(Integer First, Integer Last,
                                         const std::function<void(Integer, Integer)>& SortPass)
{
    First = std::max<Integer>(First, 0);
    Last = std::min<Integer>(Last, RowCount() - 1);
    // The groups are apart: at most one of them holds the current row and moves it.
    Integer Followed = Row();
    if (Last <= First)
        return Followed;
    // The groups are sorted one by one: a comparison that cancels in a later group puts the
    // groups sorted before it back as they were, so that a cancelled sort changes nothing.
    const Integer Total = TotalRowCount();
    std::vector<Integer> KeysBefore;
    for (Integer R = First; R <= Last; ++R)
        KeysBefore.push_back(FCore.Rows.RowKey(TRealRow(RealRowIndex(R)), Total));
    // A handler that changed the rows ends the sort: the rows stay as it left them.
    const TRowsSeen Seen(this);
    TScopeExit Back([&] {
        if (Seen.Changed())
            return;
        std::unordered_map<Integer, Integer> Was;
        for (size_t I = 0; I < KeysBefore.size(); ++I)
            Was[KeysBefore[I]] = static_cast<Integer>(I);
        std::vector<Integer> Now(KeysBefore.size());
        for (Integer R = First; R <= Last; ++R)
            Now[static_cast<size_t>(Was[FCore.Rows.RowKey(TRealRow(RealRowIndex(R)), Total)])] = R - First;
        Integer Ignored = Row();
        OrderRows(First, Now, Ignored);
    });
    auto SortRows = [&](Integer From, Integer To) {
        SortPass(From, To);
        if (FSort.Followed != Row())
            Followed = FSort.Followed;
    };
    if (GroupColumn() != -1) {
        // Grouped: the rows grouping made (known as such, whatever the node spans say after the
        // rows changed) keep their places; the data rows between them are sorted. A hidden one
        // (the header of a group whose rows are all hidden) parts the shown rows around it too:
        // no row is sorted into another group. A node the program put on a data row stays too,
        // and the rows it covers are sorted among themselves: every node keeps its own rows.
        Integer Start = First;
        Integer PrevReal = First > 0 ? RealRowIndex(First - 1) : -1;
        std::multiset<Integer> Ends; // the first real row after each node met
        // A group's node ends a run too: a row after its rows and before the next header (one
        // opened there while grouped) stands in no group, and is sorted into none.
        auto Stays = [&](Integer Real) {
            TCellGraphic* N = RealNodeGraphic(Real);
            if (N)
                Ends.insert(Real + std::max<Integer>(N->CellIndex, 1));
            return N || GroupMadeRow(Real);
        };
        auto Parts = [&](Integer Real) {
            const bool End = Ends.erase(Real) > 0;
            return Stays(Real) || End;
        };
        // A node above the range whose rows reach into it ends a run there too.
        for (Integer J = 0; J <= PrevReal; ++J)
            if (TCellGraphic* N = RealNodeGraphic(J))
                if (const Integer End = J + std::max<Integer>(N->CellIndex, 1); End > PrevReal)
                    Ends.insert(End);
        for (Integer R = First; R <= Last + 1 && !Seen.Changed(); ++R) {
            bool Break = R > Last;
            bool Stay = false;
            if (!Break) {
                const Integer Real = RealRowIndex(R);
                // Every real row up to this one is looked at: a hidden node's end counts too.
                for (Integer J = PrevReal + 1; J <= Real; ++J)
                    Break = Parts(J) || Break;
                Stay = Break && (GroupMadeRow(Real) || RealNodeGraphic(Real));
                PrevReal = Real;
            }
            if (!Break)
                continue;
            if (R - 1 > Start)
                SortRows(Start, R - 1);
            // A shown row made by grouping or holding a node stays; a data row after a hidden one,
            // or after the rows of a node, opens a run.
            Start = Stay ? R + 1 : R;
        }
        Back.Dismiss();
        return Followed;
    }
    // The nodes reaching into the range: those in it, and those above it whose rows reach it.
    auto Reaching = [&](Integer E) -> TCellGraphic* {
        TCellGraphic* G = NodeGraphic(E);
        return G && (E >= First || NodeEnd(E, G) > First) ? G : nullptr;
    };
    Integer Deepest = 0;
    for (Integer R = 0; R <= Last; ++R)
        if (Reaching(R))
            Deepest = std::max(Deepest, GetNodeLevel(R));
    for (Integer E = 0; E <= Last && !Seen.Changed(); ++E) {
        TCellGraphic* G = Reaching(E);
        if (!G || G->CellBoolean || G->CellIndex <= 2 || GetNodeLevel(E) != Deepest)
            continue;
        // The span counts real rows: rows a filter hid inside it take no display row.
        const Integer From = std::max(E + 1, First), To = std::min(NodeEnd(E, G) - 1, Last);
        if (To <= From)
            continue;
        // A node reaching past the end of the node it starts in stands at that node's level, not
        // below it: its rows may hold a node of the same level. A row heading a node keeps its
        // place (and the levels of the rows it covers stay with them).
        bool HeadsNode = false;
        for (Integer R = From; R <= To && !HeadsNode; ++R)
            HeadsNode = NodeGraphic(R) != nullptr;
        if (HeadsNode)
            continue;
        SortRows(From, To);
    }
    Back.Dismiss();
    return Followed;
}

void TDidAririzEvar::QuickSortRowsRef(Integer, Integer ALeft, Integer ARight)
{
    // Each row's place in the first order, read once and sorted as flat integers.
    const auto& X = RowTables().XRef();
    Integer Followed = Row();
    FSort.Followed = -1;
    ALeft = std::max<Integer>(ALeft, 0);
    if (ARight <= ALeft)
        return;
    std::shared_ptr<TSortScratch> Work = TakeScratch(FSort);
    std::vector<TFoldedKey>& Ref = Work->Folded;
    Ref.resize(static_cast<size_t>(ARight - ALeft + 1));
    for (Integer R = ALeft; R <= ARight; ++R) {
        const Integer Real = RealRowIndex(R);
        const Integer Place = Real >= 0 && Real < static_cast<Integer>(X.size()) ? X[Real] : Real;
        Ref[R - ALeft] =
            TFoldedKey(static_cast<std::uint64_t>(static_cast<std::int64_t>(Place)) ^ 0x8000000000000000ull,
                       0, static_cast<std::uint32_t>(R - ALeft));
    }
    RadixSort(Ref, Work->Buffer);
    OrderRows(ALeft, FoldedOrder(Ref, Work->From), Followed);
    FSort.Scratch = std::move(Work);
    FSort.Followed = Followed;
}

void TDidAririzEvar::QUnSort()
{
    const auto& X = RowTables().XRef();
    if (static_cast<Integer>(X.size()) != TotalRowCount())
        return; // no order to go back to
    // The first order is the rows' own: they go back whole, and then the cells a single-column
    // sort moved go back to their rows.
    FSort.WholeRows = true;
    TScopeExit Whole([this] { FSort.WholeRows = false; });
    // Grouped: the sort is taken back inside the groups, as a sort works there; the rows grouping
    // made keep their places, and the first order is kept for the rows once ungrouped.
    if (GroupColumn() != -1) {
        QSortGroupInt(false, true);
        PutSortedCellsHome();
        return;
    }
    Integer First, Last;
    SortRange(this, First, Last);
    TSortFrame Frame(this, FSortSettings.get(), First, Last);
    Integer Followed = Row();
    QuickSortRowsRef(0, First, Last);
    if (FSort.Followed >= 0)
        Followed = FSort.Followed;
    if (!RowTables().Hidden().empty())
        FCore.Rows.HiddenToFirstOrder(RowCount(), MouseActions()->RowSelectPersistent);
    PutSortedCellsHome();
    InitSortXRef();
    Frame.Finish(Followed);
}

void TDidAririzEvar::PutSortedCellsHome()
{
    const TGridRowTables::TCellHomes Homes = FCore.Rows.CellHomes();
    const Integer Total = TotalRowCount();
    for (const auto& [Column, Moved] : Homes) {
        const Integer ColKey = Column;
        const Integer C = FCore.Rows.ColOfKey(ColKey);
        if (C < 0 || C >= TotalColCount())
            continue; // the column is gone, its cells with it
        // The cell of the row with key Key: a hidden row's where the row is kept (made there when
        // the row has none), a row cut off the end by the row count where it waits to come back;
        // nullptr for a row that is gone.
        auto CellOf = [&](Integer Key) -> TGridCell* {
            const Integer Real = FCore.Rows.RowOfKey(Key, Total);
            if (Real < 0)
                return SetAsideSlot(ColKey, Key, true);
            if (IsHiddenRow(Real))
                return FCore.Rows.HiddenCell(TRealRow(Real), TRealCol(C), true);
            return &CellStore().Ensure(C, DisplRowIndex(Real));
        };
        auto Present = [&](Integer Key) { return CellOf(Key) != nullptr; };
        // The row each cell comes from, by the row it goes to (keys). A cell whose row was removed
        // went with it; a cell whose own row was removed has none to go back to: those fill the
        // rows that lost theirs, in row order.
        std::unordered_map<Integer, Integer> Source;
        std::vector<std::pair<Integer, Integer>> Homeless, Bereft; // (real row or past the end, key)
        auto Order = [&](Integer Key) {
            const Integer Real = FCore.Rows.RowOfKey(Key, Total);
            return Real >= 0 ? Real : Total;
        };
        for (const auto& [HolderKey, HomeKey] : Moved) {
            const bool From = Present(HolderKey), To = Present(HomeKey);
            if (From && To)
                Source[HomeKey] = HolderKey;
            else if (From)
                Homeless.emplace_back(Order(HolderKey), HolderKey);
            else if (To)
                Bereft.emplace_back(Order(HomeKey), HomeKey);
        }
        std::sort(Homeless.begin(), Homeless.end());
        std::sort(Bereft.begin(), Bereft.end());
        for (size_t I = 0; I < Homeless.size() && I < Bereft.size(); ++I)
            Source[Bereft[I].second] = Homeless[I].second;
        // Cycle by cycle, each exchange settling one row and noted as a sort's exchange is, so that
        // the cells that went home are no longer kept apart: a grouped grid keeps its first order
        // for the rows once ungrouped, and these cells are not taken back again then.
        std::unordered_map<Integer, bool> Done;
        for (const auto& [Start, Unused] : Source) {
            (void)Unused;
            if (Done[Start])
                continue;
            Done[Start] = true;
            Integer P = Start;
            for (auto Q = Source.find(P); Q != Source.end() && Q->second != Start; Q = Source.find(P)) {
                const Integer From = Q->second;
                Done[From] = true;
                // One at a time: reaching one cell may move the others of its row.
                TGridCell Was = std::move(*CellOf(P));
                TGridCell Comes = std::move(*CellOf(From));
                *CellOf(P) = std::move(Comes);
                *CellOf(From) = std::move(Was);
                FCore.Rows.CellsExchanged(ColKey, P, From);
                P = From;
            }
        }
    }
}

Integer TDidAririzEvar::SortedRowIndex(Integer ARow) const
{
    const auto& X = RowTables().XRef();
    const Integer R = RealRowIndex(ARow);
    return R >= 0 && R < static_cast<Integer>(X.size()) ? X[R] : R;
}

Integer TDidAririzEvar::UnSortedRowIndex(Integer AIndex) const
{
    const auto& X = RowTables().XRef();
    if (X.empty())
        return AIndex;
    const Integer R = RowTables().RealOfUnsorted(AIndex);
    if (R < 0)
        return static_cast<Integer>(X.size());
    return DisplRowIndex(R);
}

AnsiString TDidAririzEvar::GetUnSortedCell(Integer ACol, Integer ARow)
{
    const Integer N = static_cast<Integer>(RowTables().XRef().size());
    const Integer R = ARow < N ? UnSortedRowIndex(ARow) : ARow;
    return R < RowCount() ? GetCellEx(ACol, R) : AnsiString();
}

void TDidAririzEvar::SetUnSortedCell(Integer ACol, Integer ARow, const AnsiString& Value)
{
    const Integer N = static_cast<Integer>(RowTables().XRef().size());
    const Integer R = ARow < N ? UnSortedRowIndex(ARow) : ARow;
    if (R < RowCount())
        SetCellEx(ACol, R, Value);
}

// ---- Header click ------------------------------------------------------------------------------------

void TDidAririzEvar::HeaderClickSort(Integer RC, TShiftState Shift)
{
    TSortSettings* S = FSortSettings.get();
    // The click is the user's: an open edit ends validated, and a refused value keeps it open on
    // its cell with what was typed; the rows are not sorted then.
    if (!CommitEdit())
        return;
    if (static_cast<Integer>(RowTables().XRef().size()) != TotalRowCount())
        InitSortXRef();
    bool Undo = false;
    if (S->AutoColumnMerge)
        SplitColumnCells(RC);
    const bool Keep = Options().Contains(goRowSelect) && Navigation()->KeepHorizScroll;
    const Integer L0 = LeftCol();
    const TKeepLeftColumn KeepLeft(this, Keep, L0);
    const bool Ascending = S->InitSortDirection == sdAscending;
    if (S->IndexShow) {
        const bool KeyHeld = S->IndexSortKey == ikCtrl ? Shift.Contains(ssCtrl) : Shift.Contains(ssShift);
        TSortIndexList& Idx = S->SortIndexes;
        if (KeyHeld) {
            if (Idx.FindIndex(RC) < 0)
                Idx.AddIndex(RC, Ascending);
            else
                Idx.ToggleIndex(RC);
        } else if (Idx.Count() == 1 && Idx.GetSortColumns(0) == RC) {
            Idx.ToggleIndex(RC);
        } else {
            Idx.Clear();
            Idx.AddIndex(RC, Ascending);
        }
        if (HasNodes())
            QSortGroupIndexed();
        else
            QSortIndexed();
        S->Column = Idx.Count() > 0 ? Idx.GetSortColumns(0) : -1;
    } else {
        if (S->Column == RC) {
            if (S->Direction != S->InitSortDirection && S->UndoSort)
                Undo = true;
            S->Direction = S->Direction == sdAscending ? sdDescending : sdAscending;
        } else {
            S->Direction = S->InitSortDirection;
            S->Column = RC;
        }
        if (HasNodes()) {
            QSortGroup();
        } else if (Undo) {
            QUnSort();
            S->Column = -1;
        } else {
            QSort();
        }
    }
    if (S->AutoColumnMerge)
        MergeColumnCells(RC, true);
    if (OnClickSort)
        OnClickSort(this, S->Column);
}

const std::vector<Integer>& TDidAririzEvar::SortXRef() const
{
    return FCore.Rows.XRef();
}
