// Edits of a workbook through the file interface (TXLSFile), the way the program and the grid bridge
// make them, each checked against a model of what it should do.
//
// The workbook is one of a few books the target holds from its start (books made through the
// interface with formulas of every reference kind, names of every scope, merged cells and a hidden
// sheet, one with a chart sheet, and books a spreadsheet wrote with validations, conditional
// formats, charts and lists), chosen by the input's first byte; every byte after it is an edit, its
// arguments drawn from the byte and the edit's place, and a short input is read over again (the
// edits taking other arguments each round), so that the few bytes a fuzzer starts with already make
// a sequence of edits on every book and a mutation changes one edit. An input that starts as a
// "Workbook" stream does (its BOF record) is that stream instead, edited by its last eight bytes
// mixed with a digest of the whole: damaged books take the same edits and checks.
//
// The edits: cell values, texts and formulas written, rows and columns inserted, copied and
// deleted, sheets copied and deleted, another active sheet, merged cells, a sheet cleared, hidden
// or shown, names defined in the workbook or for a sheet. After each one the whole workbook is
// read (every sheet's cells with their values,
// formulas' texts and tokens, merged ranges, array formulas, data tables, conditional formats and
// validations with their ranges and their rules' tokens, the data ranges of chart sheets and of
// the charts embedded in worksheets, the defined names with their formulas, the sheets' states,
// which sheets are selected, the sheet references) and checked:
// - an edit that is refused leaves it as it was, and saves to the same bytes as before;
// - one that is done changes it as the model says: a cell written holds what was written (a
//   formula reads back as given, each name in it bound in its sheet's scope first); a worksheet
//   cleared holds nothing and keeps its name and state; every formula, rule, name and chart range
//   reads as before with each reference into the edited sheet moved as the edit moves its cells (to
//   its #REF! form when the edit deletes them all; a rule's relative references count from its
//   range's first cell, wherever that went), and other sheets' content as it was; the cells, merged
//   ranges, arrays, tables, conditional formats and validations the edit does not reach are at
//   the place the edit moves them to; a sheet deleted leaves every reference to it reading #REF!
//   and every other formula, rule, chart range and name as it was, with their names in place and
//   the other sheets' states; a sheet copied has its source's content; a name defined for a sheet
//   reads the names of that sheet, whichever is active, and every other name and formula as
//   before; a merge makes its block, widened over the merged ranges it overlaps in their place, a
//   sheet hidden or shown has the state asked for, and neither (nor another sheet made active or
//   selected) changes anything else; the selected sheets stay visible ones; no edit of the active
//   sheet is done while that is past the last sheet;
// - a done edit never makes a workbook that saved unsaveable, and its save opens again with the
//   same content.
// With FUZZ_XLS_EDIT_TRACE set in the environment, each edit is printed with whether it was done or
// the reason it was refused, and each failed check with what differs.

#include "RudUvud/xlsadapter/XlsChart.h"
#include "RudUvud/xlsadapter/XlsClientData.h"
#include "RudUvud/xlsadapter/XlsCondFormats.h"
#include "RudUvud/xlsadapter/XlsFile.h"
#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsFormulaParser.h"
#include "RudUvud/xlsadapter/XlsFormulaTokens.h"
#include "RudUvud/xlsadapter/XlsSheet.h"
#include "RudUvud/xlsadapter/XlsTemplate.h"
#include "RudUvud/xlsadapter/XlsTokenArray.h"
#include "RudUvud/xlsadapter/XlsWorkbook.h"
#include "RudUvud/xlsadapter/XlsWorkbookGlobals.h"

#include "FuzzDocument.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace xlsfuzz;

namespace {

bool Trace()
{
    static const bool On = std::getenv("FUZZ_XLS_EDIT_TRACE") != nullptr;
    return On;
}

void Check(bool Ok, const char* What)
{
    if (Ok)
        return;
    if (Trace())
        std::fprintf(stderr, "check failed: %s\n", What);
    __builtin_trap();
}

// The stream in a compound document, as a file holds it.
ByteArray Document(const uint8_t* Data, size_t Size)
{
    Doc d;
    d.File->WriteMem(Data, static_cast<Integer>(Size));
    d.Finish();
    return d.Out.Bytes();
}

bool Open(TXLSFile& F, const ByteArray& Bytes)
{
    TMemoryStream M;
    M.Write(Bytes.data(), static_cast<Integer>(Bytes.size()));
    M.Seek(0, soBeginning);
    try {
        F.LoadFromStream(&M);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// The saved document; empty when the save was refused.
ByteArray Save(TXLSFile& F)
{
    TMemoryStream M;
    try {
        F.Save(false, "", nullptr, nullptr, &M);
    } catch (const Exception& E) {
        if (Trace())
            std::fprintf(stderr, "save refused: %s\n", E.what());
        return {};
    }
    const Byte* P = static_cast<const Byte*>(M.Memory());
    return ByteArray(P, P + M.Size());
}

// ---- The workbook as read --------------------------------------------------------------------

// A cell as read: a value (type, number bits, text) or a formula's text.
struct TCell {
    Integer Type = 0;
    uint64_t Bits = 0;
    std::u16string Text;
    std::u16string Formula;
    // A formula's tokens, which the model compares where an edit moves references; the texts
    // stand for them everywhere else (a save may write a name's index anew).
    ByteArray Tokens;
    friend bool operator==(const TCell& A, const TCell& B)
    {
        return A.Type == B.Type && A.Bits == B.Bits && A.Text == B.Text && A.Formula == B.Formula;
    }
};

using TPos = std::pair<Integer, Integer>;                      // row, column from 0
using TRange = std::tuple<Integer, Integer, Integer, Integer>; // first row, last row, first col, last col

struct TSheetView {
    std::u16string Name;
    Integer Visible = 0;
    // The sheet is one of those a reader shows selected (its window's flag).
    bool Selected = false;
    bool Work = false;
    std::map<TPos, TCell> Cells;
    std::vector<TRange> Merged, Arrays, Tables, CondFormats, Validations;
    // The formulas' texts of the conditional formats and of the validations (each one's two formulas
    // joined), and of the linked data of a chart sheet or of the charts embedded in a worksheet.
    std::vector<std::u16string> CondFormulas, ValidFormulas, ChartFormulas;
    // The linked data's tokens, in the order of ChartFormulas.
    std::vector<ByteArray> ChartTokens;
    // Each conditional format's and validation's rules in the sheet's order, with the cell their
    // relative references count from.
    struct TRules {
        Integer Row = 0, Col = 0;
        std::vector<ByteArray> Tokens;
        friend bool operator==(const TRules&, const TRules&) = default;
    };
    std::vector<TRules> CondRules, ValidRules;
    friend bool operator==(const TSheetView&, const TSheetView&) = default;
};

struct TName {
    std::u16string Name;
    Integer Scope = -1; // the sheet of a local name, from 0
    Integer Sheet = 0;
    Integer R1 = 0, R2 = 0, C1 = 0, C2 = 0;
    std::u16string Formula;
    ByteArray Tokens;
    friend bool operator==(const TName&, const TName&) = default;
};

struct TBookView {
    std::vector<TSheetView> Sheets;
    std::vector<TName> Names;
    // The sheet (from 0) each EXTERNSHEET entry names, when it names one sheet of this workbook;
    // -1 else.
    std::vector<Integer> RefSheets;
    // The EXTERNSHEET entries of this workbook that name a deleted sheet (their references read
    // #REF!).
    std::vector<bool> RefGone;
    // Too many cells to read them all: cells are then not compared.
    bool Partial = false;
    // The workbook's selected sheet (the one a reader opens on) is there and visible.
    bool SelectedVisible = false;
    friend bool operator==(const TBookView&, const TBookView&) = default;
};

// Every cell of the largest inputs the fuzzer makes is read; only a stream built to hold more is
// left uncompared.
constexpr size_t MaxCells = 200000;

TRange RangeOf(const TXlsCellRange& R)
{
    return {R.FirstRow, R.LastRow, R.FirstCol, R.LastCol};
}

std::u16string Hex(const Byte* D, Integer Size)
{
    std::u16string H;
    for (Integer i = 0; i < Size; ++i) {
        H += u"0123456789abcdef"[D[i] >> 4];
        H += u"0123456789abcdef"[D[i] & 15];
    }
    return H;
}

// The text of Size bytes of tokens at D. Tokens that need the workbook to read (names, 3-D
// references) or that do not read are kept as their bytes, which compare just as well.
std::u16string TokensText(const Byte* D, Integer Size)
{
    ByteArray Buf{static_cast<Byte>(Size & 0xFF), static_cast<Byte>(Size >> 8)};
    Buf.insert(Buf.end(), D, D + Size);
    try {
        return RPNToString(Buf, 2, nullptr);
    } catch (const Exception&) {
        return u"tokens:" + Hex(D, Size);
    }
}

// The validations of a sheet: the ranges of all (sorted), and each one's formulas. A record that
// does not read is kept whole, as its bytes.
void ReadValidations(TWorkSheet& W, TSheetView& S)
{
    for (TBaseRecordList* List : {&W.FrontList(), &W.WindowList()})
        for (Integer i = 0; i < List->Count(); ++i) {
            const TBaseRecord* R = List->Items(i);
            if (!R || R->Id() != 0x01BE)
                continue;
            const Byte* D = R->Data().get();
            const Integer Size = R->DataSize();
            Integer Pos = 4;
            bool Ok = !R->Continue();
            for (int k = 0; k < 4 && Ok; ++k) {
                Integer n = 0;
                Ok = FmReadString(D, Pos, Size, true, n, nullptr);
                Pos += n;
            }
            std::u16string Text;
            TSheetView::TRules Rules;
            for (int k = 0; k < 2 && Ok; ++k) {
                Ok = Pos + 4 <= Size && GetWord(D, Pos) <= Size - Pos - 4;
                if (!Ok)
                    break;
                const Integer n = GetWord(D, Pos);
                Text += (k ? u" | " : u"") + TokensText(D + Pos + 4, n);
                Rules.Tokens.emplace_back(D + Pos + 4, D + Pos + 4 + n);
                Pos += 4 + n;
            }
            const Integer Count = Ok && Pos + 2 <= Size ? GetWord(D, Pos) : -1;
            if (Count < 0 || Count > (Size - Pos - 2) / 8) {
                S.ValidFormulas.push_back(u"record:" + Hex(D, Size));
                continue;
            }
            S.ValidFormulas.push_back(Text);
            // The rules' relative references count from the first range's first cell.
            if (Count > 0) {
                Rules.Row = GetWord(D, Pos + 2);
                Rules.Col = GetWord(D, Pos + 6);
            }
            S.ValidRules.push_back(std::move(Rules));
            for (Integer k = 0; k < Count; ++k) {
                const Byte* At = D + Pos + 2 + 8 * k;
                S.Validations.push_back({GetWord(At, 0), GetWord(At, 2), GetWord(At, 4), GetWord(At, 6)});
            }
        }
    std::sort(S.Validations.begin(), S.Validations.end());
    std::sort(S.ValidFormulas.begin(), S.ValidFormulas.end());
}

void ReadChartRange(const TChartAIRecord& AI, TSheetView& S)
{
    const Integer n = AI.DataSize() >= 8 ? std::min<Integer>(AI.FormulaSize(), AI.DataSize() - 8) : 0;
    const Byte* D = AI.Data().get() + 8;
    S.ChartFormulas.push_back(TokensText(D, n));
    S.ChartTokens.emplace_back(D, D + n);
}

TBookView Read(TXLSFile& F)
{
    TBookView V;
    const Integer Active = F.GetActiveSheet();
    TWorkbook* Book = F.GetTWorkbook();
    size_t Cells = 0;
    for (Integer s = 1; s <= F.SheetCount(); ++s) {
        F.SetActiveSheet(s);
        TSheetView S;
        try {
            S.Name = F.GetActiveSheetName();
            S.Visible = F.GetActiveSheetVisible();
        } catch (const Exception&) {
            S.Visible = -1; // a damaged directory reads as such, the same way each time
        }
        S.Work = s - 1 < Book->SheetCount() && Book->IsWorksheet(s - 1);
        S.Selected = s - 1 < Book->SheetCount() && Book->Sheets(s - 1).GetSelected();
        if (S.Work) {
            TWorkSheet& W = Book->GetWorkSheets(s - 1);
            TCellList& List = W.Cells().CellList();
            for (Integer r = 0; r < List.Count() && !V.Partial; ++r) {
                TCellRecordList* Row = List.GetCells(r);
                if (!Row)
                    continue;
                Integer At;
                Row->Find(0, At); // sorts a row a damaged file gave out of order
                for (Integer i = 0; i < Row->Count(); ++i) {
                    if (++Cells > MaxCells) {
                        V.Partial = true;
                        break;
                    }
                    const Integer c = Row->Items(i)->GetColumn();
                    TCell C;
                    if (const auto* Fm = dynamic_cast<const TFormulaRecord*>(Row->Items(i));
                        Fm && Fm->DataSize() >= 22) {
                        const Byte* D = Fm->Data().get();
                        const Integer n = std::min<Integer>(GetWord(D, 20), Fm->DataSize() - 22);
                        C.Tokens.assign(D + 22, D + 22 + n);
                    }
                    try {
                        C.Formula = F.GetCellFormula(r + 1, c + 1);
                        if (C.Formula.empty()) {
                            const TXlsVariant X = F.GetCellValue(r + 1, c + 1);
                            C.Type = X.VarType;
                            std::memcpy(&C.Bits, &X.Number, sizeof C.Bits);
                            C.Bits ^= X.Boolean ? 1 : 0;
                            C.Text = X.Text;
                        }
                    } catch (const Exception& E) {
                        // A damaged formula reads as its error, the same way each time. A cell
                        // pointing at a shared formula that is not there reads as one error
                        // whatever stands at the place it points at, which a write may change.
                        const std::string What = E.what();
                        const bool Dangling =
                            What == "Can't find Shared Formula" ||
                            What.find("is not supported. Token Id: 0x 1") != std::string::npos;
                        C.Formula = Dangling ? u"error: no shared formula" : u"error: " + UTF8Decode(What);
                    }
                    S.Cells[{r, c}] = C;
                }
            }
            for (Integer i = 0; i < W.CellMergedListCount(); ++i)
                S.Merged.push_back(RangeOf(W.CellMergedList(i)));
            for (const TXlsCellRange& A : List.ArrayRanges())
                S.Arrays.push_back(RangeOf(A));
            for (const auto& T : List.Tables()) {
                S.Tables.push_back(RangeOf(T.Range));
                // A data table is kept with the formula at its first cell, as an array is.
                const TXlsCellRange& R = T.Range;
                const auto* A = dynamic_cast<const TFormulaRecord*>(List.FindCell(R.FirstRow, R.FirstCol));
                Check(A && A->AttachedTable() && R.FirstRow <= R.LastRow && R.FirstCol <= R.LastCol,
                      "a data table does not start at the formula that carries it");
            }
            for (const auto& E : W.RangeList().Items)
                if (auto* CF = dynamic_cast<TCondFmt*>(E.get())) {
                    for (const TExcelRange& R : CF->Ranges().Items)
                        S.CondFormats.push_back({R.R1, R.R2, R.C1, R.C2});
                    // The rules' relative references count from the enclosing range's first cell.
                    TSheetView::TRules Rules;
                    Rules.Row = CF->Enclosing().R1;
                    Rules.Col = CF->Enclosing().C1;
                    for (Integer k = 0; k < CF->CFs().Count(); ++k) {
                        const TCFRecord* C = CF->CFs().Items(k);
                        if (!C)
                            continue;
                        const Integer Size = C->DataSize(), n1 = C->Formula1Size(), n2 = C->Formula2Size();
                        const Byte* D = C->Data().get();
                        S.CondFormulas.push_back(TokensText(D + Size - n1 - n2, n1) + u" | " +
                                                 TokensText(D + Size - n2, n2));
                        Rules.Tokens.emplace_back(D + Size - n1 - n2, D + Size - n2);
                        Rules.Tokens.emplace_back(D + Size - n2, D + Size);
                    }
                    S.CondRules.push_back(std::move(Rules));
                }
            ReadValidations(W, S);
            std::sort(S.CondFormats.begin(), S.CondFormats.end());
            std::sort(S.CondFormulas.begin(), S.CondFormulas.end());
            std::sort(S.Merged.begin(), S.Merged.end());
            std::sort(S.Arrays.begin(), S.Arrays.end());
            std::sort(S.Tables.begin(), S.Tables.end());
            const TEscherDwgCache& Caches = W.Drawing().Caches();
            if (Caches.ObjList)
                for (Integer i = 0; i < Caches.ObjList->Count(); ++i)
                    if (auto* Obj = dynamic_cast<ZIvObj*>(Caches.ObjList->Obj(i)->ClientData()))
                        for (const auto& R : Obj->EmbeddedChart)
                            if (auto* AI = dynamic_cast<const TChartAIRecord*>(R.get()))
                                ReadChartRange(*AI, S);
        } else if (s - 1 < Book->SheetCount()) {
            if (auto* Chart = dynamic_cast<TVovChart*>(&Book->Sheets(s - 1)))
                for (const TChartAIRecord* AI : Chart->ChartRecords().AIRecords())
                    ReadChartRange(*AI, S);
        }
        V.Sheets.push_back(std::move(S));
    }
    F.SetActiveSheet(Active);
    for (Integer i = 1; i <= F.GetExcelNameCount(); ++i) {
        TName N;
        if (const TNameRecord* R = Book->Globals().Names().Items(i - 1)) {
            N.Scope = R->RangeSheet();
            const Integer At = R->TokenStart(), n = std::min<Integer>(R->TokenSize(), R->DataSize() - At);
            N.Formula = TokensText(R->Data().get() + At, std::max<Integer>(n, 0));
            N.Tokens.assign(R->Data().get() + At, R->Data().get() + At + std::max<Integer>(n, 0));
        }
        try {
            N.Name = F.GetRangeName(i);
            N.Sheet = F.GetRangeSheet(i);
            N.R1 = F.GetRangeR1(i);
            N.R2 = F.GetRangeR2(i);
            N.C1 = F.GetRangeC1(i);
            N.C2 = F.GetRangeC2(i);
        } catch (const Exception&) {
            N.Sheet = -2; // a damaged name reads as such, the same way each time
        }
        V.Names.push_back(N);
    }
    const TReferences& Refs = Book->Globals().References();
    for (Integer i = 0; i < Refs.ExternRefs().Count(); ++i) {
        V.RefSheets.push_back(Refs.GetSheet(i));
        V.RefGone.push_back(Refs.ExternRefs().Items(i).SupBook == Refs.LocalSupBook() &&
                            Refs.ExternRefs().Items(i).FirstSheet == 0xFFFF);
    }
    const Integer Selected = Book->GetActiveSheet();
    V.SelectedVisible = Selected >= 0 && Selected < Book->Globals().GetSheetCount() &&
                        Selected < Book->SheetCount() &&
                        Book->Globals().GetSheetVisible(Selected) == sv_Visible;
    // A sheet shown selected is shown: a reader opens every selected sheet as a group.
    for (Integer s = 0; s < Book->SheetCount() && s < Book->Globals().GetSheetCount(); ++s)
        V.SelectedVisible = V.SelectedVisible && (!Book->Sheets(s).GetSelected() ||
                                                  Book->Globals().GetSheetVisible(s) == sv_Visible);
    if (V.Partial)
        for (TSheetView& S : V.Sheets)
            S.Cells.clear();
    return V;
}

std::string Utf8(const std::u16string& S)
{
    return UTF8Encode(S);
}

void Differ(const TBookView& A, const TBookView& B, const char* What)
{
    if (!Trace() || A == B)
        return;
    std::fprintf(stderr, "%s: workbooks differ:", What);
    if (A.Sheets.size() != B.Sheets.size())
        std::fprintf(stderr, " %zu and %zu sheets", A.Sheets.size(), B.Sheets.size());
    for (size_t s = 0; s < std::min(A.Sheets.size(), B.Sheets.size()); ++s) {
        const TSheetView &X = A.Sheets[s], &Y = B.Sheets[s];
        if (X.Name != Y.Name || X.Visible != Y.Visible || X.Selected != Y.Selected)
            std::fprintf(stderr, " sheet %zu name, visibility or selection;", s + 1);
        if (X.CondRules != Y.CondRules || X.ValidRules != Y.ValidRules || X.ChartTokens != Y.ChartTokens)
            std::fprintf(stderr, " sheet %zu rules' or charts' tokens;", s + 1);
        for (const auto& [P, C] : X.Cells)
            if (!Y.Cells.count(P) || !(Y.Cells.at(P) == C))
                std::fprintf(stderr, " sheet %zu cell %d,%d \"%s\" \"%s\";", s + 1, P.first, P.second,
                             Utf8(C.Formula).c_str(),
                             Y.Cells.count(P) ? Utf8(Y.Cells.at(P).Formula).c_str() : "gone");
        for (const auto& [P, C] : Y.Cells)
            if (!X.Cells.count(P))
                std::fprintf(stderr, " sheet %zu new cell %d,%d;", s + 1, P.first, P.second);
        if (X.Merged != Y.Merged) {
            std::fprintf(stderr, " sheet %zu merged", s + 1);
            for (const auto* M : {&X.Merged, &Y.Merged}) {
                std::fprintf(stderr, " [");
                for (const auto& [r1, r2, c1, c2] : *M)
                    std::fprintf(stderr, " %d-%d,%d-%d", r1, r2, c1, c2);
                std::fprintf(stderr, " ]");
            }
            std::fprintf(stderr, ";");
        }
        if (X.Arrays != Y.Arrays)
            std::fprintf(stderr, " sheet %zu arrays %zu/%zu;", s + 1, X.Arrays.size(), Y.Arrays.size());
        if (X.Tables != Y.Tables)
            std::fprintf(stderr, " sheet %zu tables;", s + 1);
        if (X.CondFormats != Y.CondFormats)
            std::fprintf(stderr, " sheet %zu conditional formats %zu/%zu;", s + 1, X.CondFormats.size(),
                         Y.CondFormats.size());
        if (X.CondFormulas != Y.CondFormulas) {
            std::fprintf(stderr, " sheet %zu conditional format formulas", s + 1);
            for (const auto* M : {&X.CondFormulas, &Y.CondFormulas}) {
                std::fprintf(stderr, " [");
                for (const std::u16string& T : *M)
                    std::fprintf(stderr, " \"%s\"", UTF8Encode(T).c_str());
                std::fprintf(stderr, " ]");
            }
            std::fprintf(stderr, ";");
        }
        if (X.Validations != Y.Validations) {
            std::fprintf(stderr, " sheet %zu validations", s + 1);
            for (const auto* M : {&X.Validations, &Y.Validations}) {
                std::fprintf(stderr, " [");
                for (const auto& [r1, r2, c1, c2] : *M)
                    std::fprintf(stderr, " %d-%d,%d-%d", r1, r2, c1, c2);
                std::fprintf(stderr, " ]");
            }
            std::fprintf(stderr, ";");
        }
        if (X.ValidFormulas != Y.ValidFormulas)
            std::fprintf(stderr, " sheet %zu validation formulas;", s + 1);
        if (X.ChartFormulas != Y.ChartFormulas) {
            std::fprintf(stderr, " sheet %zu chart ranges", s + 1);
            for (const auto* M : {&X.ChartFormulas, &Y.ChartFormulas}) {
                std::fprintf(stderr, " [");
                for (const std::u16string& T : *M)
                    std::fprintf(stderr, " \"%s\"", UTF8Encode(T).c_str());
                std::fprintf(stderr, " ]");
            }
            std::fprintf(stderr, ";");
        }
    }
    if (A.Names != B.Names)
        std::fprintf(stderr, " names (%zu and %zu)", A.Names.size(), B.Names.size());
    for (size_t i = 0; i < std::min(A.Names.size(), B.Names.size()); ++i)
        if (!(A.Names[i] == B.Names[i]))
            std::fprintf(stderr, " name %zu \"%s\" \"%s\" / \"%s\";", i + 1,
                         UTF8Encode(A.Names[i].Name).c_str(), UTF8Encode(A.Names[i].Formula).c_str(),
                         UTF8Encode(B.Names[i].Formula).c_str());
    std::fprintf(stderr, "\n");
}

// ---- The edits -------------------------------------------------------------------------------

// A row (or column) edit of the active sheet, from 0: Count copies of First..Last inserted at
// Dest, or (Delete) Count of them deleted from First.
struct TLineEdit {
    bool Columns = false;
    bool Delete = false;
    Integer First = 0, Last = 0, Dest = 0, Count = 0;
};

// The formulas an edit writes: references of every kind, to this sheet, to others and to names
// (Loc most often: the workbook's and a sheet's own, where a formula binds the sheet's).
// The last two name a range of sheets (which no book here refers to yet) and then a name that is
// not there: refused, after the range's sheet reference was made.
const char16_t* const Formulas[] = {
    u"=A1+SUM(A1:B3)*2",
    u"=Sheet1!A1*3",
    u"=SUM($B$2:$C$5)+B7",
    u"=One!A2+Two!$B$3:$C$4",
    u"=Loc*2",
    u"=SUM(Three!A1:D4)-Span",
    u"=Prices",
    u"=IF(A3>2,C9,D10)",
    u"=Loc+A1",
    u"=SUM(Loc,Span)",
    u"=MAX(Loc)*3",
    u"=SUM(One:Two!B2)+Nowhere",
    u"=SUM(Sheet1:Sheet2!A1)-Nowhere",
};

// The names an edit defines (in the workbook or local to a sheet), and their formulas: names of
// either scope by their text alone, cells of this sheet and of others.
const char* const NameTexts[] = {"Loc", "Q", "Span", "Fresh"};
const char* const NameFormulas[] = {
    "=Loc*2",           "=SUM(Loc)+Span", "=One!$A$1:$B$2",
    "=Sheet1!$C$3+Loc", "=Two!$A$1+Q",    "=Sheet1:Sheet2!A1+Nowhere",
};

struct TEdit {
    enum {
        None,
        Line,
        Write,
        Formula,
        Clear,
        CopySheet,
        DeleteSheet,
        Active,
        Merge,
        Visible,
        Name
    } Kind = None;
    Integer Sheet = 0; // the active sheet, from 0
    TPos Cell;
    TLineEdit L;
    // The sheet made active, the sheets deleted, the visibility, the formula; a name's sheet (from
    // 1, 0 for the workbook's), its text and formula in Cell.
    Integer Arg = 0;
    Integer Op = 0;
};

// The edit of Op (0..15) with arguments A and B (0..255), on a workbook of Count sheets.
TEdit Plan(Integer Op, Integer A, Integer B, Integer Active, Integer Count)
{
    TEdit E;
    E.Op = Op;
    E.Sheet = Active - 1;
    const Integer Row = A % 24, Col = B % 8;
    switch (Op) {
    case 0:
    case 1:
    case 3:
        E.Kind = TEdit::Write;
        E.Cell = {Row, Col};
        E.Arg = Op;
        break;
    case 13:
        E.Kind = TEdit::Name;
        E.Arg = A % (Count + 1);
        E.Cell = {(A >> 4) % static_cast<Integer>(std::size(NameTexts)),
                  B % static_cast<Integer>(std::size(NameFormulas))};
        break;
    case 2:
        E.Kind = TEdit::Formula;
        E.Cell = {Row, Col};
        E.Arg = (B >> 3) % static_cast<Integer>(std::size(Formulas));
        break;
    case 4:
        // Rows copied and inserted: the copies in the middle of the sheet's content, or empty rows.
        E.Kind = TEdit::Line;
        E.L = {false, false, A % 20, A % 20 + (B >> 6), B % 24, 1 + ((B >> 5) & 1)};
        break;
    case 5:
        E.Kind = TEdit::Line;
        E.L = {false, false, 59, 59, A % 24, 1 + B % 3};
        break;
    case 6:
        E.Kind = TEdit::Line;
        E.L = {false, true, Row, Row, Row, 1 + B % 4};
        break;
    case 7:
        E.Kind = TEdit::Line;
        E.L = {true, false, A % 8, A % 8, B % 10, 1};
        break;
    case 8:
        E.Kind = TEdit::Line;
        E.L = {true, false, 199, 199, A % 10, 1 + B % 2};
        break;
    case 9:
        E.Kind = TEdit::Line;
        E.L = {true, true, A % 10, A % 10, A % 10, 1 + B % 2};
        break;
    case 10:
        E.Kind = TEdit::CopySheet;
        break;
    case 11:
        E.Kind = TEdit::DeleteSheet;
        E.Arg = 1 + (B >> 7);
        break;
    case 12:
        E.Kind = TEdit::Active;
        E.Arg = A % (Count + 1) + 1;
        break;
    case 14:
        E.Kind = TEdit::Clear;
        break;
    default:
        if (B < 96) {
            E.Kind = TEdit::Merge;
            E.Cell = {Row, Col};
        } else {
            // Hidden, very hidden, shown; or another sheet selected.
            E.Kind = TEdit::Visible;
            E.Arg = A % 4;
        }
        break;
    }
    return E;
}

// True when the edit was done, false when it was refused.
bool Do(TXLSFile& F, const TEdit& E)
{
    const auto [Row, Col] = E.Cell;
    try {
        switch (E.Kind) {
        case TEdit::Write:
            if (E.Arg == 0)
                F.SetCellValue(Row + 1, Col + 1, TXlsVariant::FromNumber(Row * 1.5));
            else if (E.Arg == 1)
                F.SetCellValue(Row + 1, Col + 1, TXlsVariant::FromString(u"text"));
            else
                F.SetCellValue(Row + 1, Col + 1, TXlsVariant());
            break;
        case TEdit::Formula:
            F.SetCellFormula(Row + 1, Col + 1, Formulas[E.Arg]);
            break;
        case TEdit::Line:
            if (E.L.Delete && E.L.Columns)
                F.DeleteCols(E.L.First + 1, E.L.Count);
            else if (E.L.Delete)
                F.DeleteRows(E.L.First + 1, E.L.Count);
            else if (E.L.Columns)
                F.InsertAndCopyCols(E.L.First + 1, E.L.Last + 1, E.L.Dest + 1, E.L.Count, false);
            else
                F.InsertAndCopyRows(E.L.First + 1, E.L.Last + 1, E.L.Dest + 1, E.L.Count, false);
            break;
        case TEdit::CopySheet:
            F.InsertAndCopySheets(F.GetActiveSheet(), F.SheetCount() + 1, 1);
            break;
        case TEdit::DeleteSheet:
            F.DeleteSheet(E.Arg);
            break;
        case TEdit::Active:
            F.SetActiveSheet(E.Arg);
            break;
        case TEdit::Name: {
            TXlsNamedRange N;
            N.RangeName = NameTexts[E.Cell.first];
            N.RefersTo = NameFormulas[E.Cell.second];
            N.LocalSheet = E.Arg;
            F.AddRange(N);
            break;
        }
        case TEdit::Clear:
            F.ClearSheet();
            break;
        case TEdit::Merge:
            F.MergeCells(Row + 1, Col + 1, Row + 2, Col + 2);
            break;
        case TEdit::Visible:
            if (E.Arg == 3)
                F.SelectSheet(F.GetActiveSheet());
            else
                F.SetActiveSheetVisible(E.Arg == 0 ? sv_Hidden : E.Arg == 1 ? sv_VeryHidden : sv_Visible);
            break;
        default:
            F.SetInvalidateFormulas(true);
            break;
        }
    } catch (const Exception& X) {
        if (Trace())
            std::fprintf(stderr, "edit %d on sheet %d (%d,%d arg %d) refused: %s\n", E.Op, E.Sheet + 1, Row,
                         Col, E.Arg, X.what());
        return false;
    }
    if (Trace())
        std::fprintf(stderr, "edit %d on sheet %d (%d,%d arg %d) done\n", E.Op, E.Sheet + 1, Row, Col, E.Arg);
    return true;
}

// ---- What a done edit leaves -----------------------------------------------------------------

// Where a row (column) number of the edited sheet goes; -1 when it is deleted or the edit moves
// it no definite way (a block the edit inserts into).
Integer Moved(Integer At, const TLineEdit& L)
{
    if (L.Delete) {
        if (At < L.First)
            return At;
        return At >= L.First + L.Count ? At - L.Count : -1;
    }
    return At >= L.Dest ? At + (L.Last - L.First + 1) * L.Count : At;
}

// A range moved whole, or false when the edit reaches into it.
bool MovedRange(TRange R, const TLineEdit& L, TRange& Out)
{
    auto [r1, r2, c1, c2] = R;
    Integer& a = L.Columns ? c1 : r1;
    Integer& b = L.Columns ? c2 : r2;
    const Integer Pos = L.Delete ? L.First : L.Dest;
    const bool Before = b < Pos, After = a >= (L.Delete ? L.First + L.Count : L.Dest);
    if (!Before && !After)
        return false;
    a = Moved(a, L);
    b = Moved(b, L);
    Out = {r1, r2, c1, c2};
    return true;
}

// What a row (column) edit does to the lines First..Last of a reference on the edited sheet: they
// move (a deleted first line takes the place of the deleted ones, a deleted last line the line
// above them, an area all deleted is lost), as formulas move with their cells. Unknown for what
// the edit leaves a reference no definite way: a whole column (row), or lines pushed off the sheet.
enum class TFate { Moved, Lost, Unknown };

TFate MoveLines(Integer& First, Integer& Last, const TLineEdit& L)
{
    const Integer Max = L.Columns ? 255 : 65535;
    if (First > Last || Last >= Max)
        return TFate::Unknown;
    if (L.Delete) {
        const Integer P = L.First, N = L.Count;
        if (First >= P && Last < P + N)
            return TFate::Lost;
        First = First < P ? First : std::max(P, First - N);
        Last = Last < P ? Last : std::max(P - 1, Last - N);
        return TFate::Moved;
    }
    const Integer P = L.Dest, N = (L.Last - L.First + 1) * L.Count;
    if (Last + N > Max)
        return TFate::Unknown;
    if (First >= P)
        First += N;
    if (Last >= P)
        Last += N;
    return TFate::Moved;
}

// The tokens of a name or a chart's linked data after a row or column edit of sheet Edited (After)
// are those before it (Before) with each 3-D reference to that sheet moved as MoveLines says, lost
// ones turned to their #REF! form, and every other token as it was. References of the 2-D forms
// (which a name reads on whatever sheet uses it) are left unchecked. Inputs whose tokens do not read
// are compared by size only.
bool TokensMoved(const ByteArray& Before, const ByteArray& After, const std::vector<Integer>& RefSheets,
                 Integer Edited, const TLineEdit& L, std::string& Why)
{
    if (Before.size() != After.size()) {
        Why = "size";
        return false;
    }
    const Integer End = static_cast<Integer>(Before.size());
    const Byte* B = Before.data();
    const Byte* A = After.data();
    for (Integer Pos = 0; Pos < End;) {
        Integer Size = 0;
        try {
            Size = FmTokenSize(B, Pos, End);
        } catch (const Exception&) {
            return true;
        }
        const Byte Raw = B[Pos];
        const Byte Id = Raw < 0x20 ? Raw : static_cast<Byte>((Raw & 0x1F) | 0x20);
        const auto Same = [&](Integer From, Integer To) {
            return std::equal(B + Pos + From, B + Pos + To, A + Pos + From);
        };
        Why = "token at " + std::to_string(Pos);
        if (Id == ptgRef3d || Id == ptgArea3d) {
            const Integer Ref = GetWord(B, Pos + 1);
            const bool Here =
                Ref < static_cast<Integer>(RefSheets.size()) && RefSheets[static_cast<size_t>(Ref)] == Edited;
            if (!Here) {
                if (!Same(0, Size))
                    return false;
            } else {
                const bool Area = Id == ptgArea3d;
                // Rows at 3 (and 5), column words after them.
                const Integer ColAt = Pos + (Area ? 7 : 5);
                Integer R1 = GetWord(B, Pos + 3), R2 = Area ? GetWord(B, Pos + 5) : R1;
                Integer C1 = GetWord(B, ColAt) & 0xFF, C2 = Area ? GetWord(B, ColAt + 2) & 0xFF : C1;
                Integer& First = L.Columns ? C1 : R1;
                Integer& Last = L.Columns ? C2 : R2;
                const TFate Fate = MoveLines(First, Last, L);
                if (Fate == TFate::Lost) {
                    if (A[Pos] != Raw + (ptgRefErr3d - ptgRef3d))
                        return false;
                } else if (Fate == TFate::Moved) {
                    ByteArray Want(B + Pos, B + Pos + Size);
                    SetWord(Want.data(), 3, static_cast<Word>(R1));
                    const Integer Col = ColAt - Pos;
                    SetWord(Want.data(), Col, static_cast<Word>((GetWord(B, ColAt) & 0xFF00) | C1));
                    if (Area) {
                        SetWord(Want.data(), 5, static_cast<Word>(R2));
                        SetWord(Want.data(), Col + 2,
                                static_cast<Word>((GetWord(B, ColAt + 2) & 0xFF00) | C2));
                    }
                    if (!std::equal(Want.begin(), Want.end(), A + Pos))
                        return false;
                }
            }
        } else if (Id == ptgRefErr3d || Id == ptgAreaErr3d || Id == ptgRef || Id == ptgArea ||
                   Id == ptgRefErr || Id == ptgAreaErr || Id == ptgRefN || Id == ptgAreaN) {
            const bool ToError = (Id == ptgRef || Id == ptgArea) && A[Pos] == Raw + (ptgRefErr - ptgRef);
            if (A[Pos] != Raw && !ToError)
                return false;
        } else if (!Same(0, Size)) {
            return false;
        }
        Pos += Size;
    }
    return true;
}

// ---- The model of references -------------------------------------------------------------------

// What an edit does to the references of one formula, rule, name or chart range: a row or column
// edit L of sheet Edited, or the sheet Deleted gone. A rule's relative references (ptgRefN,
// ptgAreaN) are offsets from each cell the rule is on: (Row, Col) is one of them that the edit
// keeps, at (NewRow, NewCol) after it, and an offset changes as the edit moves the cell it reaches
// from there apart from that cell.
struct TModel {
    const TLineEdit* L = nullptr;
    Integer Edited = -1;
    Integer Deleted = -1, DeletedCount = 0; // the sheets Deleted.. deleted
    bool Gone(Integer S) const { return S >= Deleted && S < Deleted + DeletedCount; }
    Integer Row = -1, Col = -1, NewRow = -1, NewCol = -1;
};

// The tokens T of a formula on sheet Sheet of book B, one word each, in a form that two books
// share where they mean the same: 3-D references by their sheet's name, names by their scope's
// and their own text, an error form however it is written. With a model, each reference as the
// model's edit leaves it. False where the model cannot say (tokens that do not read, a reference
// the edit leaves no definite way, a name or sheet range the deleted sheet took along). ToDeleted
// tells whether a reference to the deleted sheet was met.
bool Norm(const ByteArray& T, const TBookView& B, Integer Sheet, const TModel& M,
          std::vector<std::string>& Out, bool* ToDeleted = nullptr)
{
    Out.clear();
    const Integer End = static_cast<Integer>(T.size());
    const Byte* D = T.data();
    const auto SheetName = [&](Integer S) -> std::string {
        if (S < 0 || S >= static_cast<Integer>(B.Sheets.size()) || M.Gone(S))
            return "#REF";
        return Utf8(UpperCase(B.Sheets[static_cast<size_t>(S)].Name));
    };
    // Lines First..Last of a reference on sheet On moved by the model: false when unknown, Lost
    // when deleted.
    const auto Move = [&](Integer On, Integer& First, Integer& Last, bool Columns, bool& Lost) {
        Lost = false;
        if (!M.L || On != M.Edited || M.L->Columns != Columns)
            return true;
        const TFate Fate = MoveLines(First, Last, *M.L);
        Lost = Fate == TFate::Lost;
        return Fate != TFate::Unknown;
    };
    for (Integer Pos = 0; Pos < End;) {
        Integer Size = 0;
        try {
            Size = FmTokenSize(D, Pos, End);
        } catch (const Exception&) {
            return false;
        }
        if (Size <= 0 || Pos + Size > End)
            return false;
        const Byte Raw = D[Pos];
        const Byte Id = Raw < 0x20 ? Raw : static_cast<Byte>((Raw & 0x1F) | 0x20);
        const std::string Class = std::to_string(Raw & 0x60);
        const bool Area = Id == ptgArea || Id == ptgArea3d || Id == ptgAreaN;
        const bool ThreeD = Id == ptgRef3d || Id == ptgArea3d;
        if (Id == ptgRef || Id == ptgArea || ThreeD) {
            Integer On = Sheet;
            std::string Where = "here";
            if (ThreeD) {
                const Integer Ix = GetWord(D, Pos + 1);
                On =
                    Ix < static_cast<Integer>(B.RefSheets.size()) ? B.RefSheets[static_cast<size_t>(Ix)] : -1;
                if (On < 0 && M.Deleted >= 0 &&
                    !(Ix < static_cast<Integer>(B.RefGone.size()) && B.RefGone[static_cast<size_t>(Ix)]))
                    return false; // a sheet range, or another book's: the delete may take it
                const bool Gone =
                    Ix < static_cast<Integer>(B.RefGone.size()) && B.RefGone[static_cast<size_t>(Ix)];
                Where = Gone ? "#REF" : On < 0 ? "X" + std::to_string(Ix) : SheetName(On);
                if (M.Gone(On) && ToDeleted)
                    *ToDeleted = true;
            }
            const Integer At = Pos + (ThreeD ? 3 : 1);
            Integer R1 = GetWord(D, At), R2 = Area ? GetWord(D, At + 2) : R1;
            const Integer CW1 = GetWord(D, At + (Area ? 4 : 2)), CW2 = Area ? GetWord(D, At + 6) : CW1;
            Integer C1 = CW1 & 0xFF, C2 = CW2 & 0xFF;
            bool LostR = false, LostC = false;
            if (!Move(On, R1, R2, false, LostR) || !Move(On, C1, C2, true, LostC))
                return false;
            if (Where == "#REF" || LostR || LostC)
                Out.push_back(std::string(ThreeD ? "err3d " : "err ") + (Area ? "area " : "ref ") + Class);
            else
                Out.push_back("ref " + Class + " " + Where + " " + std::to_string(R1) + ":" +
                              std::to_string(R2) + " " + std::to_string(C1) + ":" + std::to_string(C2) + " " +
                              std::to_string(CW1 & 0xC000) + " " + std::to_string(CW2 & 0xC000));
        } else if (Id == ptgRefErr || Id == ptgAreaErr || Id == ptgRefErr3d || Id == ptgAreaErr3d) {
            const bool E3 = Id == ptgRefErr3d || Id == ptgAreaErr3d;
            Out.push_back(std::string(E3 ? "err3d " : "err ") +
                          (Id == ptgAreaErr || Id == ptgAreaErr3d ? "area " : "ref ") + Class);
        } else if (Id == ptgRefN || Id == ptgAreaN) {
            // Relative parts are offsets from the anchor: signed, 16 bits for a row, 8 for a
            // column.
            const Integer R1w = GetWord(D, Pos + 1), R2w = Area ? GetWord(D, Pos + 3) : R1w;
            const Integer CW1 = GetWord(D, Pos + (Area ? 5 : 3)), CW2 = Area ? GetWord(D, Pos + 7) : CW1;
            const auto RowOf = [](Integer W, Integer CW) { return (CW & 0x8000) ? Integer(int16_t(W)) : W; };
            const auto ColOf = [](Integer CW) {
                return (CW & 0x4000) ? Integer(int8_t(CW & 0xFF)) : (CW & 0xFF);
            };
            Integer R1 = RowOf(R1w, CW1), R2 = RowOf(R2w, CW2), C1 = ColOf(CW1), C2 = ColOf(CW2);
            if (M.L && Sheet == M.Edited) {
                if (M.Row < 0 || M.NewRow < 0)
                    return false;
                // Each part to the cell it names from the kept cell, moved, and back.
                const auto Abs = [](Integer V, bool Rel, Integer Base) { return Rel ? V + Base : V; };
                Integer a1 = Abs(R1, CW1 & 0x8000, M.Row), a2 = Abs(R2, CW2 & 0x8000, M.Row);
                Integer b1 = Abs(C1, CW1 & 0x4000, M.Col), b2 = Abs(C2, CW2 & 0x4000, M.Col);
                if (a1 < 0 || b1 < 0 || a2 < a1 || b2 < b1)
                    return false;
                bool LostR = false, LostC = false;
                if (!Move(Sheet, a1, a2, false, LostR) || !Move(Sheet, b1, b2, true, LostC) || LostR || LostC)
                    return false;
                R1 = (CW1 & 0x8000) ? a1 - M.NewRow : a1;
                R2 = (CW2 & 0x8000) ? a2 - M.NewRow : a2;
                C1 = (CW1 & 0x4000) ? b1 - M.NewCol : b1;
                C2 = (CW2 & 0x4000) ? b2 - M.NewCol : b2;
            }
            Out.push_back("refn " + Class + " " + std::to_string(R1) + ":" + std::to_string(R2) + " " +
                          std::to_string(C1) + ":" + std::to_string(C2) + " " + std::to_string(CW1 & 0xC000) +
                          " " + std::to_string(CW2 & 0xC000));
        } else if (Id == ptgName) {
            const Integer Ix = GetWord(D, Pos + 1) - 1;
            if (Ix < 0 || Ix >= static_cast<Integer>(B.Names.size())) {
                Out.push_back("name? " + std::to_string(Ix));
            } else {
                const TName& N = B.Names[static_cast<size_t>(Ix)];
                if (M.Gone(N.Scope))
                    return false; // a name the delete takes along
                Out.push_back("name " + Class + " " + (N.Scope < 0 ? std::string("*") : SheetName(N.Scope)) +
                              " " + Utf8(UpperCase(N.Name)));
            }
        } else if (Id == ptgNameX) {
            if (M.Deleted >= 0)
                return false; // its EXTERNSHEET entry may be written anew
            Out.push_back("namex " + Utf8(Hex(D + Pos, Size)));
        } else if (Id == ptgExp || Id == ptgTbl) {
            // The first cell of the block the formula belongs to, on its own sheet.
            Integer R = GetWord(D, Pos + 1), R2 = R, C = GetWord(D, Pos + 3), C2 = C;
            bool LostR = false, LostC = false;
            if (!Move(Sheet, R, R2, false, LostR) || !Move(Sheet, C, C2, true, LostC) || LostR || LostC)
                return false;
            Out.push_back("block " + std::to_string(Id) + " " + std::to_string(R) + " " + std::to_string(C));
        } else {
            Out.push_back(Utf8(Hex(D + Pos, Size)));
        }
        Pos += Size;
    }
    return true;
}

// Tokens Before on sheet SheetBefore of B, moved by the model, read as tokens After on sheet
// SheetAfter of A. True where the model cannot say.
bool ModelHolds(const ByteArray& Before, const TBookView& B, Integer SheetBefore, const TModel& M,
                const ByteArray& After, const TBookView& A, Integer SheetAfter, const char* What,
                bool* ToDeleted = nullptr)
{
    std::vector<std::string> Want, Got;
    if (!Norm(Before, B, SheetBefore, M, Want, ToDeleted))
        return true;
    TModel None;
    if (!Norm(After, A, SheetAfter, None, Got))
        return false;
    if (Want != Got && Trace()) {
        std::fprintf(stderr, "%s: want", What);
        for (const std::string& W : Want)
            std::fprintf(stderr, " [%s]", W.c_str());
        std::fprintf(stderr, "\n  got");
        for (const std::string& W : Got)
            std::fprintf(stderr, " [%s]", W.c_str());
        std::fprintf(stderr, "\n");
    }
    return Want == Got;
}

// The rules of the conditional formats (validations) of sheet X, before the edit, read as those of
// Y after it, where the edit left as many: each one's references moved by the model, its relative
// ones seen from its first cell when the edit keeps that cell, else from its first cell after the
// edit (the first one a delete kept).
void CheckRules(const std::vector<TSheetView::TRules>& X, const std::vector<TSheetView::TRules>& Y,
                const TBookView& B, Integer SheetBefore, const TBookView& A, Integer SheetAfter, TModel M,
                const char* What)
{
    if (X.size() != Y.size())
        return;
    for (size_t i = 0; i < X.size(); ++i) {
        if (X[i].Tokens.size() != Y[i].Tokens.size())
            continue;
        M.Row = M.NewRow = X[i].Row;
        M.Col = M.NewCol = X[i].Col;
        if (M.L && SheetBefore == M.Edited) {
            Integer& At = M.L->Columns ? M.NewCol : M.NewRow;
            Integer Last = At;
            const TFate Fate = MoveLines(At, Last, *M.L);
            if (Fate == TFate::Unknown)
                continue;
            if (Fate == TFate::Lost) {
                // Deleted: the first cell after the edit was where the deleted lines ended.
                M.Row = M.NewRow = Y[i].Row;
                M.Col = M.NewCol = Y[i].Col;
                const Integer Now = M.L->Columns ? M.NewCol : M.NewRow;
                (M.L->Columns ? M.Col : M.Row) = Now < M.L->First ? Now : Now + M.L->Count;
            }
        }
        for (size_t k = 0; k < X[i].Tokens.size(); ++k)
            Check(ModelHolds(X[i].Tokens[k], B, SheetBefore, M, Y[i].Tokens[k], A, SheetAfter, What), What);
    }
}

bool ReferencesOtherSheets(const std::u16string& Formula)
{
    return Formula.find(u'!') != std::u16string::npos;
}

// The ranges of Before that Expect says where they go are in After.
template <class Fn>
void CheckRangesKept(const std::vector<TRange>& Before, const std::vector<TRange>& After, Fn Expect,
                     const char* What)
{
    for (const TRange& R : Before) {
        // A damaged file's range past the sheet's end is brought within it by any edit.
        const auto [r1, r2, c1, c2] = R;
        if (r1 > r2 || c1 > c2 || r2 > 65535 || c2 > 255)
            continue;
        TRange Where;
        if (Expect(R, Where))
            Check(std::find(After.begin(), After.end(), Where) != After.end(), What);
    }
}

// The linked data of the charts on sheet X (Y after a row or column edit) moved as the edit moves
// the cells they plot. The charts of the edited sheet itself (Own) are compared when the edit left
// as many: rows of drawings it deletes or copies take theirs along.
void CheckChartsMoved(const TBookView& B, const TBookView& A, const TSheetView& X, const TSheetView& Y,
                      const TEdit& E, bool Own)
{
    if (Own && X.ChartTokens.size() != Y.ChartTokens.size())
        return;
    Check(X.ChartTokens.size() == Y.ChartTokens.size(), "a chart's ranges went");
    for (size_t i = 0; i < X.ChartTokens.size(); ++i) {
        std::string Why;
        const bool Moved = TokensMoved(X.ChartTokens[i], Y.ChartTokens[i], B.RefSheets, E.Sheet, E.L, Why);
        if (!Moved && Trace())
            std::fprintf(stderr, "chart range %zu: %s, \"%s\" now \"%s\"\n", i + 1, Why.c_str(),
                         UTF8Encode(X.ChartFormulas[i]).c_str(), UTF8Encode(Y.ChartFormulas[i]).c_str());
        Check(Moved, "a chart's range did not move with the cells it plots");
    }
    Check(A.RefSheets == B.RefSheets, "a row or column edit changed the sheet references");
}

// A done row or column edit: the cells, merged ranges, arrays and tables of the edited sheet it
// does not reach are at their new places, the edited sheet's cells outside the inserted rows
// (columns) are exactly the moved ones, and other sheets' cells are as they were.
void CheckLineEdit(const TBookView& B, const TBookView& A, const TEdit& E)
{
    Check(A.Sheets.size() == B.Sheets.size(), "a row or column edit changed the sheets");
    TModel M;
    M.L = &E.L;
    M.Edited = E.Sheet;
    for (size_t s = 0; s < B.Sheets.size(); ++s) {
        const TSheetView &X = B.Sheets[s], &Y = A.Sheets[s];
        const Integer Here = static_cast<Integer>(s);
        Check(X.Name == Y.Name && X.Visible == Y.Visible && X.Work == Y.Work, "sheet renamed or hidden");
        // Every rule reads as the model moves it, on this sheet or another.
        CheckRules(X.CondRules, Y.CondRules, B, Here, A, Here, M,
                   "a conditional format's rule did not move with the cells it names");
        CheckRules(X.ValidRules, Y.ValidRules, B, Here, A, Here, M,
                   "a validation's rule did not move with the cells it names");
        if (Here != E.Sheet) {
            for (const auto& [P, C] : X.Cells) {
                Check(Y.Cells.count(P) == 1, "a cell of another sheet went");
                const TCell& D = Y.Cells.at(P);
                if (C.Formula.empty() || !ReferencesOtherSheets(C.Formula))
                    Check(D == C, "a cell of another sheet changed");
                else
                    Check(!D.Formula.empty(), "a formula of another sheet went");
                if (!C.Formula.empty())
                    Check(ModelHolds(C.Tokens, B, Here, M, D.Tokens, A, Here, "formula of another sheet"),
                          "a formula of another sheet did not move with the cells it names");
            }
            Check(
                X.Merged == Y.Merged && X.Arrays == Y.Arrays && X.Tables == Y.Tables &&
                    X.CondFormats == Y.CondFormats && X.Validations == Y.Validations,
                "merged cells, arrays, tables, conditional formats or validations of another sheet changed");
            CheckChartsMoved(B, A, X, Y, E, false);
            continue;
        }
        CheckChartsMoved(B, A, X, Y, E, true);
        if (!X.Work)
            continue;
        const TLineEdit& L = E.L;
        const auto Line = [&](const TPos& P) { return L.Columns ? P.second : P.first; };
        const auto Place = [&](TPos P, Integer To) {
            (L.Columns ? P.second : P.first) = To;
            return P;
        };
        // Inserted lines: Dest .. Dest + added - 1 after the edit.
        const Integer Added = L.Delete ? 0 : (L.Last - L.First + 1) * L.Count;
        const auto Inserted = [&](const TPos& P) {
            return !L.Delete && Line(P) >= L.Dest && Line(P) < L.Dest + Added;
        };
        for (const auto& [P, C] : X.Cells) {
            const Integer To = Moved(Line(P), L);
            if (To < 0)
                continue;
            const TPos Q = Place(P, To);
            Check(Y.Cells.count(Q) == 1, "a cell did not move with its row or column");
            const TCell& D = Y.Cells.at(Q);
            Check(C.Formula.empty() == D.Formula.empty(), "a cell became or stopped being a formula");
            if (!C.Formula.empty())
                Check(ModelHolds(C.Tokens, B, Here, M, D.Tokens, A, Here, "formula"),
                      "a formula did not move with the cells it names");
            if (C.Formula.empty() && !(D == C) && Trace())
                std::fprintf(stderr, "cell %d,%d of sheet %zu: type %d text \"%s\" now type %d text \"%s\"\n",
                             P.first, P.second, s + 1, C.Type, UTF8Encode(C.Text).c_str(), D.Type,
                             UTF8Encode(D.Text).c_str());
            if (C.Formula.empty())
                Check(D == C, "a moved cell changed its value");
        }
        for (const auto& [P, C] : Y.Cells) {
            if (Inserted(P))
                continue;
            // Every other cell came from a moved one.
            bool Found = false;
            for (Integer From : {Line(P), Line(P) - Added, Line(P) + (L.Delete ? L.Count : 0)})
                if (From >= 0 && Moved(From, L) == Line(P) && X.Cells.count(Place(P, From)))
                    Found = true;
            if (!Found && Trace())
                std::fprintf(stderr, "cell %d,%d of sheet %zu\n", P.first, P.second, s + 1);
            Check(Found, "a cell appeared that no row or column edit put there");
        }
        const auto Expect = [&](const TRange& R, TRange& Where) { return MovedRange(R, L, Where); };
        CheckRangesKept(X.Merged, Y.Merged, Expect, "a merged range did not move with its cells");
        CheckRangesKept(X.Arrays, Y.Arrays, Expect, "an array formula did not move with its cells");
        CheckRangesKept(X.Tables, Y.Tables, Expect, "a data table did not move with its cells");
        // A conditional format that ends or starts right at inserted copies grows over them.
        const auto ExpectFormat = [&](const TRange& R, TRange& Where) {
            const Integer a = L.Columns ? std::get<2>(R) : std::get<0>(R),
                          b = L.Columns ? std::get<3>(R) : std::get<1>(R);
            return (L.Delete || (b != L.Dest - 1 && a != L.Dest)) && MovedRange(R, L, Where);
        };
        CheckRangesKept(X.CondFormats, Y.CondFormats, ExpectFormat,
                        "a conditional format did not move with its cells");
        CheckRangesKept(X.Validations, Y.Validations, Expect, "a validation did not move with its cells");
        Check(Y.CondFormulas.size() <= X.CondFormulas.size(), "a row or column edit made conditions");
    }
    // Names keep their order; one that is a range of another sheet stays as it is, one of the
    // edited sheet that the edit does not reach moves with its cells, and the references of each
    // one's formula move as the edit moves them.
    Check(A.Names.size() == B.Names.size(), "a row or column edit changed the names");
    for (size_t i = 0; i < B.Names.size(); ++i) {
        const TName &X = B.Names[i], &Y = A.Names[i];
        Check(X.Name == Y.Name && X.Scope == Y.Scope, "a row or column edit renamed a name");
        std::string Why;
        const bool Moved = TokensMoved(X.Tokens, Y.Tokens, B.RefSheets, E.Sheet, E.L, Why);
        if (!Moved && Trace())
            std::fprintf(stderr, "name %zu \"%s\": %s, \"%s\" now \"%s\"\n", i + 1,
                         UTF8Encode(X.Name).c_str(), Why.c_str(), UTF8Encode(X.Formula).c_str(),
                         UTF8Encode(Y.Formula).c_str());
        Check(Moved, "a name's formula did not move with the cells it refers to");
        if (X.Sheet <= 0 || X.R1 <= 0 || X.C1 <= 0 || X.Sheet != Y.Sheet)
            continue;
        if (X.Sheet != E.Sheet + 1) {
            Check(X == Y, "a row or column edit changed a name of another sheet");
            continue;
        }
        TRange Where;
        const TRange R{X.R1 - 1, X.R2 - 1, X.C1 - 1, X.C2 - 1};
        if (std::get<0>(R) <= std::get<1>(R) && std::get<2>(R) <= std::get<3>(R) && MovedRange(R, E.L, Where))
            Check(Where == TRange{Y.R1 - 1, Y.R2 - 1, Y.C1 - 1, Y.C2 - 1},
                  "a name did not move with its cells");
    }
}

bool Inside(const TRange& R, const TPos& P)
{
    return std::get<0>(R) <= P.first && P.first <= std::get<1>(R) && std::get<2>(R) <= P.second &&
           P.second <= std::get<3>(R);
}

// The indexes (from 0) of the names that tokens T name.
std::vector<Integer> NamesIn(const ByteArray& T)
{
    std::vector<Integer> Out;
    const Integer End = static_cast<Integer>(T.size());
    for (Integer Pos = 0; Pos < End;) {
        Integer Size = 0;
        try {
            Size = FmTokenSize(T.data(), Pos, End);
        } catch (const Exception&) {
            break;
        }
        if (Size <= 0 || Pos + Size > End)
            break;
        const Byte Raw = T[static_cast<size_t>(Pos)];
        if (Raw >= 0x20 && ((Raw & 0x1F) | 0x20) == ptgName)
            Out.push_back(GetWord(T.data(), Pos + 1) - 1);
        Pos += Size;
    }
    return Out;
}

// The sheet (from 0) whose name of that text a formula on Sheet means: its own where it has one,
// else the workbook's (-1).
Integer ScopeOf(const TBookView& B, const std::u16string& Name, Integer Sheet)
{
    for (const TName& X : B.Names)
        if (X.Scope == Sheet && UpperCase(X.Name) == UpperCase(Name))
            return Sheet;
    return -1;
}

// A done write into one cell: that cell only changed, to what was written (a formula's names bound
// in its sheet's scope first), and no array or data table kept a cell written over (a block is
// written only whole: a one-cell array goes).
void CheckWrite(const TBookView& B, const TBookView& A, const TEdit& E)
{
    Check(A.Sheets.size() == B.Sheets.size() && A.Names == B.Names, "a cell write changed sheets or names");
    for (size_t s = 0; s < B.Sheets.size(); ++s) {
        const TSheetView &X = B.Sheets[s], &Y = A.Sheets[s];
        if (static_cast<Integer>(s) != E.Sheet || !X.Work) {
            Check(X == Y, "a cell write changed another sheet");
            continue;
        }
        Check(X.Merged == Y.Merged && X.CondFormats == Y.CondFormats && X.CondFormulas == Y.CondFormulas &&
                  X.Validations == Y.Validations && X.ValidFormulas == Y.ValidFormulas &&
                  X.ChartTokens == Y.ChartTokens,
              "a cell write changed merged ranges, conditional formats, validations or charts");
        for (const auto& [P, C] : X.Cells)
            if (P != E.Cell)
                Check(Y.Cells.count(P) == 1 && Y.Cells.at(P) == C, "a cell write changed another cell");
        for (const auto& [P, C] : Y.Cells)
            if (P != E.Cell)
                Check(X.Cells.count(P) == 1, "a cell write made another cell");
        // The cell written reads what was written: the number, the text, no value for an empty
        // one, the formula's text.
        const auto At = Y.Cells.find(E.Cell);
        const TCell* Got = At == Y.Cells.end() ? nullptr : &At->second;
        if (E.Kind == TEdit::Formula) {
            // Read back with each sheet name quoted, which the formulas written here need not be.
            std::u16string Text = Got ? UpperCase(Got->Formula) : u"";
            std::erase(Text, u'\'');
            const std::u16string Want = UpperCase(std::u16string(Formulas[E.Arg]));
            if (Trace() && Text != Want)
                std::fprintf(stderr, "%s written reads %s\n", Utf8(Want).c_str(),
                             Got ? Utf8(Got->Formula).c_str() : "nothing");
            Check(Got && Text == Want, "a formula written reads otherwise");
            // Each name in it is the sheet's own of that text where the sheet has one, the
            // workbook's else, whichever scope the text alone would read as.
            for (const Integer Ix : NamesIn(Got->Tokens)) {
                Check(Ix >= 0 && Ix < static_cast<Integer>(A.Names.size()),
                      "a formula written names no name");
                const TName& Named = A.Names[static_cast<size_t>(Ix)];
                if (Trace() && Named.Scope != ScopeOf(B, Named.Name, E.Sheet))
                    std::fprintf(stderr, "a formula of sheet %d names %s of sheet %d\n", E.Sheet + 1,
                                 Utf8(Named.Name).c_str(), Named.Scope + 1);
                Check(Named.Scope == ScopeOf(B, Named.Name, E.Sheet),
                      "a formula written reads another scope's name");
            }
        } else if (E.Arg == 0) {
            // A date format on the cell reads the number as a date.
            const double Want = E.Cell.first * 1.5;
            uint64_t Bits = 0;
            std::memcpy(&Bits, &Want, sizeof Bits);
            Check(Got && Got->Formula.empty() && (Got->Type == xvNumber || Got->Type == xvDate) &&
                      Got->Bits == Bits,
                  "a number written reads otherwise");
        } else if (E.Arg == 1) {
            Check(Got && Got->Formula.empty() && Got->Type == xvString && Got->Text == u"text",
                  "a text written reads otherwise");
        } else {
            Check(!Got || (Got->Formula.empty() && Got->Type == xvEmpty), "a cell emptied still has a value");
        }
        // A cell of a block reads as its braced formula. (A damaged file's block may claim cells
        // it has no formula in: a write there is taken.)
        const auto WasBlockCell = [&] {
            const auto At = X.Cells.find(E.Cell);
            return At != X.Cells.end() && At->second.Formula.rfind(u"{", 0) == 0;
        };
        for (const std::vector<TRange>* Blocks : {&X.Arrays, &X.Tables})
            for (const TRange& R : *Blocks)
                if (Inside(R, E.Cell) && WasBlockCell())
                    Check(R == TRange{E.Cell.first, E.Cell.first, E.Cell.second, E.Cell.second},
                          "a cell of an array or data table was written over");
        for (const auto& [Before, After] : {std::pair{&X.Arrays, &Y.Arrays}, std::pair{&X.Tables, &Y.Tables}})
            for (const TRange& R : *Before)
                if (!Inside(R, E.Cell))
                    Check(std::find(After->begin(), After->end(), R) != After->end(),
                          "a cell write took an array or data table away");
    }
}

// A done sheet copy or delete: the other sheets keep their content and their formulas' texts
// (but those that refer to a deleted sheet), and their names stay in order.
void CheckSheets(const TBookView& B, const TBookView& A, const TEdit& E)
{
    const bool Deleted = E.Kind == TEdit::DeleteSheet;
    const Integer Gone = Deleted ? E.Arg : 0; // the sheets deleted from E.Sheet on
    Check(static_cast<Integer>(A.Sheets.size()) ==
              static_cast<Integer>(B.Sheets.size()) + (Deleted ? -Gone : 1),
          "sheet count");
    for (size_t s = 0; s < B.Sheets.size(); ++s) {
        if (Deleted && static_cast<Integer>(s) >= E.Sheet && static_cast<Integer>(s) < E.Sheet + Gone)
            continue;
        const TSheetView& X = B.Sheets[s];
        const TSheetView& Y = A.Sheets[Deleted && static_cast<Integer>(s) > E.Sheet ? s - Gone : s];
        Check(X.Name == Y.Name && X.Visible == Y.Visible && X.Work == Y.Work && X.Merged == Y.Merged &&
                  X.Arrays == Y.Arrays && X.Tables == Y.Tables && X.CondFormats == Y.CondFormats &&
                  X.Validations == Y.Validations && X.ChartFormulas.size() == Y.ChartFormulas.size(),
              "a sheet edit changed another sheet");
        if (!Deleted)
            Check(X.CondFormulas == Y.CondFormulas && X.ValidFormulas == Y.ValidFormulas,
                  "a sheet copy changed another sheet's conditional formats or validations");
        const Integer Here = static_cast<Integer>(s), There = Deleted && Here > E.Sheet ? Here - Gone : Here;
        TModel M;
        M.Deleted = Deleted ? E.Sheet : -1;
        M.DeletedCount = Gone;
        for (const auto& [P, C] : X.Cells) {
            Check(Y.Cells.count(P) == 1, "a sheet edit took a cell of another sheet");
            const TCell& D = Y.Cells.at(P);
            if (!Deleted || C.Formula.empty()) {
                Check(D == C, "a sheet edit changed a cell or formula of another sheet");
                continue;
            }
            // Each reference to the deleted sheet reads #REF!, and a formula without one reads as
            // it did.
            Check(!D.Formula.empty(), "a formula of another sheet went");
            bool ToDeleted = false;
            std::vector<std::string> Want;
            const bool Known = Norm(C.Tokens, B, Here, M, Want, &ToDeleted);
            Check(ModelHolds(C.Tokens, B, Here, M, D.Tokens, A, There, "formula after a sheet delete"),
                  "a sheet delete changed what a formula of another sheet names");
            if (Trace() && Known &&
                (ToDeleted ? D.Formula.find(u"#REF!") == std::u16string::npos : D.Formula != C.Formula))
                std::fprintf(stderr, "%s now reads %s\n", Utf8(C.Formula).c_str(), Utf8(D.Formula).c_str());
            if (Known && ToDeleted)
                Check(D.Formula.find(u"#REF!") != std::u16string::npos,
                      "a reference to a deleted sheet reads as a reference to another");
            else if (Known)
                Check(D.Formula == C.Formula, "a sheet delete changed a formula of another sheet");
        }
        Check(X.Cells.size() == Y.Cells.size(), "a sheet edit made cells on another sheet");
        CheckRules(X.CondRules, Y.CondRules, B, Here, A, There, M,
                   "a sheet edit changed what a conditional format's rule of another sheet names");
        CheckRules(X.ValidRules, Y.ValidRules, B, Here, A, There, M,
                   "a sheet edit changed what a validation's rule of another sheet names");
        // A chart of another sheet plots what it did, or #REF! where it plotted a deleted sheet.
        for (size_t i = 0; i < X.ChartTokens.size() && i < Y.ChartTokens.size(); ++i)
            Check(ModelHolds(X.ChartTokens[i], B, Here, M, Y.ChartTokens[i], A, There, "chart range"),
                  "a sheet edit changed what a chart of another sheet plots");
    }
    if (!Deleted) {
        const TSheetView &Source = B.Sheets[static_cast<size_t>(E.Sheet)], &Copy = A.Sheets.back();
        Check(Copy.Merged == Source.Merged && Copy.Arrays == Source.Arrays && Copy.Tables == Source.Tables &&
                  Copy.CondFormats == Source.CondFormats && Copy.Validations == Source.Validations &&
                  Copy.CondFormulas.size() == Source.CondFormulas.size() &&
                  Copy.ValidFormulas.size() == Source.ValidFormulas.size() &&
                  Copy.Cells.size() == Source.Cells.size(),
              "a copied sheet differs from its source");
        // A formula that does not name the source reads the same in the copy: its names are the
        // same names, or the copies of the source's own ones, which have their text.
        const std::u16string Upper = UpperCase(Source.Name);
        for (const auto& [P, C] : Source.Cells)
            if (!C.Formula.empty() && C.Formula.rfind(u"error: ", 0) != 0 &&
                UpperCase(C.Formula).find(Upper) == std::u16string::npos && Copy.Cells.count(P) == 1) {
                if (Trace() && Copy.Cells.at(P).Formula != C.Formula)
                    std::fprintf(stderr, "copied %s reads %s\n", UTF8Encode(C.Formula).c_str(),
                                 UTF8Encode(Copy.Cells.at(P).Formula).c_str());
                Check(Copy.Cells.at(P).Formula == C.Formula, "a copied formula reads otherwise");
            }
        // A scope holds one name of a text: a copy does not make a second one.
        const auto Twins = [](const std::vector<TName>& Names) {
            std::map<std::pair<Integer, std::u16string>, int> Seen;
            bool Twin = false;
            for (const TName& N : Names)
                Twin = ++Seen[{N.Scope, UpperCase(N.Name)}] > 1 || Twin;
            return Twin;
        };
        Check(Twins(B.Names) || !Twins(A.Names), "a sheet copy made two names of one text in a scope");
        return;
    }
    // The names of the deleted sheet go; the others stay in their order, with their text, and name
    // what they named.
    std::vector<std::u16string> Kept, Now;
    std::vector<const TName*> KeptNames;
    for (const TName& N : B.Names)
        if (N.Scope < E.Sheet || N.Scope >= E.Sheet + Gone) {
            Kept.push_back(N.Name);
            KeptNames.push_back(&N);
        }
    for (const TName& N : A.Names)
        Now.push_back(N.Name);
    Check(Kept == Now, "a sheet delete lost or renumbered other names");
    TModel M;
    M.Deleted = E.Sheet;
    M.DeletedCount = Gone;
    for (size_t i = 0; i < KeptNames.size() && i < A.Names.size(); ++i)
        Check(
            ModelHolds(KeptNames[i]->Tokens, B, -1, M, A.Names[i].Tokens, A, -1, "name after a sheet delete"),
            "a sheet delete changed what a name names");
}

// A done name definition: the sheets read as before; the names are those before, the one of that
// text and scope defined anew in its place or a new one after the others; each name its formula
// names is the one of the new name's own sheet where that sheet has one of the text, whichever
// sheet is active, and the workbook's else.
void CheckName(const TBookView& B, const TBookView& A, const TEdit& E)
{
    // A formula of the name's sheet that names the workbook's name of that text reads it as
    // "!Name" from now on: the cells' formulas are compared by their tokens.
    const auto ByTokens = [](std::vector<TSheetView> Sheets) {
        for (TSheetView& S : Sheets)
            for (auto& [P, C] : S.Cells)
                if (!C.Tokens.empty())
                    C.Formula = u"tokens:" + Hex(C.Tokens.data(), static_cast<Integer>(C.Tokens.size()));
        return Sheets;
    };
    Check(ByTokens(A.Sheets) == ByTokens(B.Sheets), "a name definition changed a sheet");
    const Integer Scope = E.Arg - 1;
    const std::u16string Text = UpperCase(UTF8Decode(NameTexts[E.Cell.first]));
    size_t At = B.Names.size();
    for (size_t i = 0; i < B.Names.size(); ++i)
        if (B.Names[i].Scope == Scope && UpperCase(B.Names[i].Name) == Text)
            At = i;
    Check(A.Names.size() == B.Names.size() + (At == B.Names.size() ? 1 : 0),
          "a name definition lost names or made more than one");
    if (A.Names.size() <= At)
        return;
    for (size_t i = 0; i < B.Names.size(); ++i)
        if (i != At)
            Check(A.Names[i] == B.Names[i], "a name definition changed another name");
    const TName& N = A.Names[At];
    Check(N.Scope == Scope && UpperCase(N.Name) == Text, "a name was defined in another scope");
    for (const Integer Ix : NamesIn(N.Tokens)) {
        Check(Ix >= 0 && Ix < static_cast<Integer>(A.Names.size()), "a name's formula names no name");
        const TName& Named = A.Names[static_cast<size_t>(Ix)];
        if (Trace() && Named.Scope != ScopeOf(B, Named.Name, Scope))
            std::fprintf(stderr, "name %s of sheet %d names %s of sheet %d\n", Utf8(Text).c_str(), Scope + 1,
                         Utf8(Named.Name).c_str(), Named.Scope + 1);
        Check(Named.Scope == ScopeOf(B, Named.Name, Scope),
              "a local name's formula reads another sheet's names");
    }
}

// The merged ranges of a sheet after a block is merged: the block widened over every range it
// overlaps (again, until it overlaps no more), which it takes the place of.
std::vector<TRange> MergedWith(std::vector<TRange> Merged, TRange Block)
{
    for (bool Grew = true; Grew;) {
        Grew = false;
        auto& [a1, a2, b1, b2] = Block;
        for (auto It = Merged.begin(); It != Merged.end();) {
            const auto [r1, r2, c1, c2] = *It;
            if (r1 > a2 || r2 < a1 || c1 > b2 || c2 < b1) {
                ++It;
                continue;
            }
            a1 = std::min(a1, r1);
            a2 = std::max(a2, r2);
            b1 = std::min(b1, c1);
            b2 = std::max(b2, c2);
            It = Merged.erase(It);
            Grew = true;
        }
    }
    Merged.push_back(Block);
    std::sort(Merged.begin(), Merged.end());
    return Merged;
}

// A done merge, a sheet hidden, shown or selected, another sheet made active: the merged ranges
// of the edited sheet are those MergedWith says, its visibility is the one asked for, the selection
// changes only where a sheet was selected, and nothing else changes.
void CheckState(const TBookView& B, const TBookView& A, const TEdit& E)
{
    Check(A.Sheets.size() == B.Sheets.size() && A.Names == B.Names && A.RefSheets == B.RefSheets &&
              A.RefGone == B.RefGone,
          "a merge or a sheet's state changed the sheets, names or sheet references");
    for (size_t s = 0; s < B.Sheets.size(); ++s) {
        TSheetView X = B.Sheets[s];
        const TSheetView& Y = A.Sheets[s];
        const bool Edited = static_cast<Integer>(s) == E.Sheet;
        if (E.Kind == TEdit::Visible && E.Arg == 3)
            X.Selected = Y.Selected;
        if (Edited && E.Kind == TEdit::Visible && E.Arg < 3) {
            const Integer Want = E.Arg == 0 ? sv_Hidden : E.Arg == 1 ? sv_VeryHidden : sv_Visible;
            Check(Y.Visible == Want, "a sheet's visibility is not the one set");
            X.Visible = Y.Visible;
        }
        if (Edited && E.Kind == TEdit::Merge && X.Work) {
            const auto [Row, Col] = E.Cell;
            X.Merged = MergedWith(X.Merged, {Row, Row + 1, Col, Col + 1});
            if (X.Merged != Y.Merged && Trace())
                std::fprintf(stderr, "merged %d,%d: %zu ranges, want %zu\n", Row, Col, Y.Merged.size(),
                             X.Merged.size());
            Check(X.Merged == Y.Merged, "a merge did not make the block widened over those it overlaps");
        }
        Check(X == Y, "a merge or a sheet's state changed other content");
    }
}

// A done clear: the worksheet cleared keeps its name and state and holds nothing (no cell, merged
// range, array, table, conditional format, validation or chart); the other sheets, the names and
// the sheet references are as they were. A clear selects the sheet cleared (when it is shown):
// only the selection changes beyond that.
void CheckClear(const TBookView& B, const TBookView& A, const TEdit& E)
{
    Check(A.Sheets.size() == B.Sheets.size(), "a clear changed the sheets");
    TBookView Expect = B;
    for (size_t s = 0; s < B.Sheets.size(); ++s)
        Expect.Sheets[s].Selected = A.Sheets[s].Selected;
    Expect.SelectedVisible = A.SelectedVisible;
    TSheetView& S = Expect.Sheets[static_cast<size_t>(E.Sheet)];
    if (S.Work) {
        TSheetView Empty;
        Empty.Name = S.Name;
        Empty.Visible = S.Visible;
        Empty.Selected = S.Selected;
        Empty.Work = true;
        S = Empty;
    }
    Differ(Expect, A, "clear model");
    Check(A == Expect, "a clear left content on its sheet or changed another");
}

void CheckDone(const TBookView& B, const TBookView& A, const TEdit& E)
{
    // A reader opens the workbook on its selected sheet, which it cannot show hidden.
    Check(!B.SelectedVisible || A.SelectedVisible, "an edit left the selected sheet hidden or gone");
    if (E.Kind == TEdit::Name) {
        if (!B.Partial && !A.Partial)
            CheckName(B, A, E);
        return;
    }
    // Every edit of the active sheet is refused while that is past the last sheet: none is
    // reported done with nothing done.
    Check(E.Kind == TEdit::Active || E.Sheet < static_cast<Integer>(B.Sheets.size()),
          "an edit of a sheet past the last was reported done");
    if (B.Partial || A.Partial || E.Sheet < 0 || E.Sheet >= static_cast<Integer>(B.Sheets.size()))
        return;
    switch (E.Kind) {
    case TEdit::Line:
        CheckLineEdit(B, A, E);
        break;
    case TEdit::Write:
    case TEdit::Formula:
        CheckWrite(B, A, E);
        break;
    case TEdit::CopySheet:
    case TEdit::DeleteSheet:
        CheckSheets(B, A, E);
        break;
    case TEdit::Merge:
    case TEdit::Visible:
    case TEdit::Active:
        CheckState(B, A, E);
        break;
    case TEdit::Clear:
        CheckClear(B, A, E);
        break;
    default:
        break;
    }
}

// The edits made of one input at most.
constexpr size_t MaxEdits = 32;

uint64_t Digest(const uint8_t* Data, size_t Size)
{
    uint64_t H = 1469598103934665603ull;
    for (size_t i = 0; i < Size; ++i)
        H = (H ^ Data[i]) * 1099511628211ull;
    return H;
}

// ---- The books edited ------------------------------------------------------------------------

// Sheets One, Two and Three (the last hidden when Hidden) with values in A1:D12, formulas of every
// reference kind in E..H (relative and absolute cells and areas, whole columns, 3-D references to
// each sheet, names of each scope), merged cells, and the names Loc (the workbook's, and Two's
// own), Span and Three's own Q, whose formula names other names.
ByteArray MadeBook(bool Hidden)
{
    TXLSFile F(nullptr);
    F.Connect();
    F.NewFile(3);
    const char16_t* const Names[] = {u"One", u"Two", u"Three"};
    for (Integer s = 1; s <= 3; ++s) {
        F.SetActiveSheet(s);
        F.SetActiveSheetName(Names[s - 1]);
        for (Integer r = 1; r <= 12; ++r)
            for (Integer c = 1; c <= 4; ++c)
                F.SetCellValue(r, c,
                               c == 4 && r % 3 == 0
                                   ? TXlsVariant::FromString(u"t" + std::u16string(1, u'a' + r))
                                   : TXlsVariant::FromNumber(s * 1000 + r * 10 + c));
    }
    const auto Name = [&F](const char* Text, const char* RefersTo, Integer Local) {
        TXlsNamedRange N;
        N.RangeName = Text;
        N.RefersTo = RefersTo;
        N.LocalSheet = Local;
        F.AddRange(N);
    };
    F.SetActiveSheet(1);
    Name("Loc", "=One!$A$1:$B$3", 0);
    Name("Loc", "=Two!$C$2", 2);
    Name("Span", "=Three!$B$2:$D$5", 0);
    Name("Q", "=Loc+SUM(Span)", 3);
    for (Integer s = 1; s <= 3; ++s) {
        F.SetActiveSheet(s);
        for (Integer r = 1; r <= 10; ++r) {
            const std::u16string R = UTF8Decode(std::to_string(r)), R1 = UTF8Decode(std::to_string(r + 1));
            F.SetCellFormula(r, 5, u"=A" + R + u"+B" + R1);
            F.SetCellFormula(r, 6, u"=SUM($A$1:$B$4)+Two!C" + R + u"*One!$A$" + R1);
            F.SetCellFormula(r, 7, u"=Loc*2+SUM(Three!A" + R + u":B" + R1 + u")");
        }
        F.SetCellFormula(11, 5, u"=SUM(A:A)+COUNT(2:3)");
        F.SetCellFormula(12, 6, u"=Span+One!D9");
        F.MergeCells(14, 1, 15, 2);
        F.MergeCells(3, 8, 5, 8);
    }
    F.SetActiveSheet(3);
    F.SetCellFormula(13, 5, u"=Q");
    if (Hidden)
        F.SetActiveSheetVisible(sv_Hidden);
    TMemoryStream M;
    F.Save(false, "", nullptr, nullptr, &M);
    const Byte* P = static_cast<const Byte*>(M.Memory());
    return ByteArray(P, P + M.Size());
}

// The empty workbook with a chart sheet after its worksheet: the chart's one range (Sheet1!A1:A3)
// follows the worksheet's rows, and every edit of the active sheet meets a sheet that is no
// worksheet.
ByteArray ChartSheetBook()
{
    const ByteArray Template = EmptyWorkbookTemplate();
    TOle2MemoryStream Source(Template);
    TOle2File In(&Source);
    In.SelectStream(u"Workbook");
    ByteArray Stream(static_cast<size_t>(In.Get_Length()));
    In.ReadMem(Stream.data(), static_cast<Integer>(Stream.size()));
    ByteArray Out;
    const auto Put = [&Out](Word Id, std::initializer_list<int> Data) {
        for (const Integer W : {Integer(Id), static_cast<Integer>(Data.size())}) {
            Out.push_back(static_cast<Byte>(W & 0xFF));
            Out.push_back(static_cast<Byte>(W >> 8));
        }
        for (const int B : Data)
            Out.push_back(static_cast<Byte>(B));
    };
    bool Added = false;
    for (size_t At = 0; At + 4 <= Stream.size();) {
        const Word Id = GetWord(Stream.data(), static_cast<Integer>(At));
        const size_t Size = GetWord(Stream.data(), static_cast<Integer>(At + 2));
        if (Id == 0 || At + 4 + Size > Stream.size())
            break;
        if (Id == 0x00FC) // SST: one string, "Q", for the chart's LABELSST
            Put(Id, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 'Q'});
        else
            Out.insert(Out.end(), Stream.begin() + static_cast<std::ptrdiff_t>(At),
                       Stream.begin() + static_cast<std::ptrdiff_t>(At + 4 + Size));
        At += 4 + Size;
        if (Id == 0x0085 && !Added) {
            Added = true;
            Put(0x0085, {0, 0, 0, 0, 0, 2, 6, 0, 'C', 'h', 'a', 'r', 't', '1'}); // the chart sheet
            Put(0x01AE, {2, 0, 1, 4});                                           // SUPBOOK: this workbook
            Put(0x0017, {1, 0, 0, 0, 0, 0, 0, 0});                               // EXTERNSHEET: Sheet1
        }
    }
    Put(0x0809, {0, 6, 0x20, 0, 0x38, 0x13, 0xCD, 7, 0xC1, 0xC0, 0, 0, 6, 3, 0, 0});
    Put(0x0014, {});                              // HEADER
    Put(0x00FD, {0, 0, 0, 0, 15, 0, 0, 0, 0, 0}); // LABELSST: string 0
    Put(0x1002, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (Integer l = 0; l < 2; ++l) {
        Put(0x1033, {});
        Put(0x1003, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    // AI: the values, a reference to Sheet1!A1:A3.
    Put(0x1051, {1, 2, 0, 0, 0, 0, 11, 0, 0x3B, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0});
    for (Integer l = 0; l < 2; ++l)
        Put(0x1034, {});
    Put(0x000A, {});
    return Document(Out.data(), Out.size());
}

// A book the edits start from: its document, as read and as saved once read.
struct TBook {
    ByteArray Bytes;
    TBookView View;
    ByteArray Saved;
};

std::vector<TBook>& Books()
{
    static std::vector<TBook> Made;
    return Made;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::vector<ByteArray> B;
    B.push_back(MadeBook(false));
    B.push_back(MadeBook(true));
    B.push_back(ChartSheetBook());
    // Books a spreadsheet wrote: validations with lists and names, conditional formats over
    // several ranges, charts embedded and on their own sheets, names and lists.
    const char* const Written[] = {
        "validation-names/lo-validation-names.xls",
        "validation-names/lo-validation-other-sheet.xls",
        "cond-ranges/lo-cond-ranges.xls",
        "chart-edits/lo-charts.xls",
        "sheet-deletes/lo-names.xls",
        "sheet-deletes/lo-lists.xls",
        // A conditional format whose rules name other cells, absolute and relative.
        "row-edits/lo-validation.xls",
    };
    for (const char* Name : Written) {
        std::ifstream In(std::filesystem::path(XLS_EDIT_BOOKS) / Name, std::ios::binary);
        ByteArray Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        if (Bytes.empty()) {
            std::fprintf(stderr, "fuzz_xls_edit: no book %s in %s\n", Name, XLS_EDIT_BOOKS);
            std::abort();
        }
        B.push_back(std::move(Bytes));
    }
    // Each is read and saved once here, not for every input.
    for (ByteArray& Bytes : B) {
        TXLSFile F(nullptr);
        F.Connect();
        if (!Open(F, Bytes)) {
            std::fprintf(stderr, "fuzz_xls_edit: a book does not open\n");
            std::abort();
        }
        TBook Book;
        Book.View = Read(F);
        Book.Saved = Save(F);
        Book.Bytes = std::move(Bytes);
        Books().push_back(std::move(Book));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > (1u << 20))
        return 0;
    // A "Workbook" stream starts with its BOF record; anything else picks a book and its edits.
    const bool Stream = Size >= 8 && Data[0] == 0x09 && Data[1] == 0x08;
    TXLSFile F(nullptr);
    F.Connect();
    // Each edit: which (0..15), its two arguments, and the sheet (from 1) made active for it first,
    // 0 to make it on the one active.
    std::vector<std::tuple<Integer, Integer, Integer, Integer>> Edits;
    // Read before each save: reading sorts rows a damaged file gave out of order, which the save
    // then writes sorted.
    TBookView Was;
    ByteArray Before;
    if (Stream) {
        if (!Open(F, Document(Data, Size - 8)))
            return 0;
        const uint64_t H = Digest(Data, Size - 8);
        for (size_t i = 0; i < 8; ++i) {
            const uint8_t Op = Data[Size - 8 + i] ^ static_cast<uint8_t>(H >> (8 * i));
            Edits.emplace_back(Op & 15, Op >> 4, static_cast<uint8_t>(H >> ((8 * i + 4) % 64)), 0);
        }
        Was = Read(F);
        Before = Save(F);
    } else {
        if (Size < 1)
            return 0;
        const TBook& B = Books()[Data[0] % Books().size()];
        if (!Open(F, B.Bytes))
            __builtin_trap();
        Was = B.View;
        Before = B.Saved;
        // The bytes after the first are the edits, one each: the low four bits say which, the
        // byte with the edit's place in the sequence its arguments. A short input is read over
        // again, its edits taking other arguments each round, so that the few bytes a fuzzer
        // starts with already make a sequence of edits; a mutation of one byte changes that edit
        // in each round.
        const size_t Bytes = Size - 1,
                     Count = std::min(MaxEdits, std::max(Bytes, std::min(Bytes * 4, MaxEdits / 2)));
        for (size_t k = 0; k < Count; ++k) {
            const uint8_t At = Data[1 + k % Bytes];
            uint32_t H = (At + 1u) * 0x9E3779B1u ^ static_cast<uint32_t>(k + 1) * 0x85EBCA77u;
            H ^= H >> 15;
            H *= 0x2C1B3C6Du;
            H ^= H >> 12;
            // Three edits in four are made on a sheet of their own, so that no edit waits for one
            // that makes its sheet active.
            Edits.emplace_back(At & 15, H & 0xFF, (H >> 8) & 0xFF,
                               (H >> 16) & 3 ? 1 + ((H >> 18) & 0xFF) : 0);
        }
    }
    for (const auto& [Op, A, Arg, On] : Edits) {
        if (On > 0 && Op != 12 && F.SheetCount() > 0)
            F.SetActiveSheet(1 + (On - 1) % F.SheetCount());
        const TEdit E = Plan(Op, A, Arg, F.GetActiveSheet(), F.SheetCount());
        const bool Done = Do(F, E);
        TBookView Now = Read(F);
        ByteArray After = Save(F);
        if (!Done) {
            // Refused: nothing changed.
            Differ(Was, Now, "refused edit");
            Check(Now == Was, "a refused edit changed the workbook");
            if (After != Before && Trace())
                std::fprintf(stderr, "saves differ (%zu and %zu bytes)\n", Before.size(), After.size());
            Check(After == Before, "a refused edit changed the saved bytes");
        } else {
            Differ(Was, Now, "done edit");
            CheckDone(Was, Now, E);
            Check(Before.empty() || !After.empty(), "a done edit made the workbook unsaveable");
            if (!After.empty()) {
                // The engine reads what it wrote.
                TXLSFile G(nullptr);
                G.Connect();
                Check(Open(G, After), "a save does not open");
                G.SetActiveSheet(F.GetActiveSheet());
                const TBookView Again = Read(G);
                Differ(Now, Again, "reopened save");
                Check(Again == Now, "a save reopens with other content");
                // Reading sorts a row read from a file whose cells were out of order: the next
                // save may write them in order, which is not a change. (The books made here
                // hold their rows in order.)
                if (Stream)
                    After = Save(F);
            }
        }
        Before = std::move(After);
        Was = std::move(Now);
    }
    if (Before.empty())
        return 0;
    TXLSFile G(nullptr);
    G.Connect();
    Check(Open(G, Before), "the last save does not open");
    Check(!Save(G).empty(), "the last save does not save again");
    return 0;
}
