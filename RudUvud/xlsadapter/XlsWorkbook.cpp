#include "RudUvud/xlsadapter/XlsWorkbook.h"

#include "RudUvud/xlsadapter/XlsCondFormats.h"
#include "RudUvud/xlsadapter/XlsFormula.h"
#include "RudUvud/xlsadapter/XlsFormulaTokens.h"
#include "RudUvud/xlsadapter/XlsTokenArray.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>

using namespace zivXlsMessages;

namespace {

constexpr Word xlr_BOF = 0x0809;
constexpr Word BOFGlobals = 0x0005;
constexpr Word BOFWorksheet = 0x0010;
constexpr Word BOFChart = 0x0020;

bool IsAsciiDigit(char16_t C)
{
    return C >= u'0' && C <= u'9';
}

} // namespace

TWorkbook::~TWorkbook()
{
    FSheets.clear();
}

void TWorkbook::LoadFromStream(TOle2File& DataStream)
{
    FSheets.clear();
    FGlobals.Clear();
    FSheetsChanged = false;
    FChangedNames.clear();
    TRecordHeader header;
    ReadRecordHeader(DataStream, header);
    bool globalsRead = false;
    while (!DataStream.NextEof(3) && header.Id != 0) {
        const Word id = header.Id;
        std::unique_ptr<TBaseRecord> r = LoadRecords(DataStream, header);
        if (id == xlr_BOF) {
            auto* bof = dynamic_cast<TBOFRecord*>(r.get());
            if (!bof)
                XlsError(ErrExcelInvalid);
            std::unique_ptr<TBOFRecord> first(bof);
            r.release();
            const Word type = first->GetBOFType();
            if (type == BOFGlobals) {
                // The globals come once, before every sheet: a second globals section would
                // replace the string table that the sheets already read point into.
                if (globalsRead || !FSheets.empty())
                    XlsError(ErrExcelInvalid);
                globalsRead = true;
                FGlobals.LoadFromStream(DataStream, header, std::move(first), &FGlobals.SST());
            } else {
                std::unique_ptr<TSheet> sheet;
                if (type == BOFWorksheet)
                    sheet = std::make_unique<TWorkSheet>(&FGlobals);
                else if (type == BOFChart)
                    sheet = std::make_unique<TVovChart>(&FGlobals);
                else
                    sheet = std::make_unique<TVovUnsupportedSheet>(&FGlobals);
                TSheet* s = sheet.get();
                FSheets.push_back(std::move(sheet));
                s->LoadFromStream(DataStream, header, std::move(first), &FGlobals.SST());
            }
        } else if (id != xlr_EOF) {
            XlsError(ErrExcelInvalid);
        }
        // Whatever follows the last sheet the directory announces is not read.
        if (FGlobals.GetSheetCount() > 0 && SheetCount() >= FGlobals.GetSheetCount())
            break;
    }
    // Sheets without a single directory entry: no save could write them, so they are not taken.
    if (FGlobals.GetSheetCount() == 0 && !FSheets.empty())
        XlsError(ErrExcelInvalid);
    FGlobals.SST().Sort();
}

void TWorkbook::FixCodeNames()
{
    if (!FGlobals.HasMacro())
        return;
    // Taken names, compared without case.
    std::set<WideString> taken;
    taken.insert(UpperCase(FGlobals.CodeName()));
    for (auto& s : FSheets) {
        const WideString name = s->GetCodeName();
        if (!name.empty())
            taken.insert(UpperCase(name));
    }
    for (Integer i = 0; i < SheetCount(); ++i) {
        TSheet& s = *FSheets[static_cast<size_t>(i)];
        if (!s.GetCodeName().empty())
            continue;
        const WideString name = FGlobals.GetSheetName(i);
        size_t cut = name.size();
        while (cut > 0 && IsAsciiDigit(name[cut - 1]))
            --cut;
        const WideString prefix = name.substr(0, cut);
        WideString suffix = name.substr(cut);
        Int64 number = 0;
        for (char16_t c : suffix)
            number = number * 10 + (c - u'0') % 10;
        const WideString upper = UpperCase(prefix);
        while (taken.count(upper + suffix)) {
            ++number;
            suffix = UTF8Decode(std::to_string(number));
        }
        s.SetCodeName(prefix + suffix);
        taken.insert(upper + suffix);
    }
}

void TWorkbook::FixRows()
{
    for (auto& s : FSheets)
        s->FixRows();
}

void TWorkbook::FixBoundSheetsOffset(bool Recalc)
{
    if (FGlobals.GetSheetCount() != SheetCount())
        XlsError(ErrExcelInvalid);
    // The sheets' sizes come first: working them out settles the rows, which drops the cells a
    // damaged row gave twice with their labels' references, so that the string table written after
    // it keeps no text only a dropped cell used.
    std::vector<Int64> sizes;
    for (Integer i = 0; i < SheetCount(); ++i)
        sizes.push_back(FSheets[static_cast<size_t>(i)]->FixTotalSize(Recalc));
    FGlobals.SST().FixRefs();
    Int64 offset = FGlobals.TotalSize();
    FOffsets.clear();
    for (Integer i = 0; i < SheetCount(); ++i) {
        // A BOUNDSHEET holds a 32-bit offset: a stream past 4 GiB cannot be written.
        if (offset > Int64(0xFFFFFFFF))
            XlsError(ErrExcelInvalid);
        FGlobals.SheetSetOffset(i, static_cast<LongWord>(offset));
        FOffsets.push_back(offset);
        offset += sizes[static_cast<size_t>(i)];
    }
}

void TWorkbook::FixRangeBoundSheetsOffset(Integer Sheet, const TXlsCellRange& Range, bool Recalc)
{
    if (FGlobals.GetSheetCount() != SheetCount())
        XlsError(ErrExcelInvalid);
    // The sheet first, as FixBoundSheetsOffset does.
    FSheets.at(static_cast<size_t>(Sheet))->FixTotalSize(Recalc);
    FGlobals.SST().FixRefs();
    const Int64 offset = FGlobals.TotalRangeSize(Sheet, Range);
    FGlobals.SheetSetOffset(Sheet, static_cast<LongWord>(offset));
    FOffsets.assign(1, offset);
}

// ---- Stored formula results ------------------------------------------------------------------------

namespace {

// Functions whose result depends on more than their arguments' values.
bool IsVolatileFunction(Word Id)
{
    switch (Id) {
    case 63:  // RAND
    case 74:  // NOW
    case 78:  // OFFSET
    case 125: // CELL
    case 148: // INDIRECT
    case 221: // TODAY
    case 244: // INFO
    case 255: // an add-in or macro function
        return true;
    default:
        return false;
    }
}

// The anchors of the sheets' array formulas, by sheet and by key (row + 65536 * column).
using TArrayAnchors = std::vector<std::unordered_map<LongWord, const TArrayRecord*>>;

// Decides whether a formula's value may differ from its stored result: it refers to a changed cell
// (plain references are to its own sheet), through an array formula's or a defined name's tokens
// too, or to something whose value this walk cannot place (a table, a name of another kind, a
// volatile function, a damaged token, a reference that was deleted). References to other
// workbooks do not change with this workbook.
class TStaleCheck {
public:
    TStaleCheck(const std::vector<TChangedCells>& Changed, const std::vector<TChangedCells>& Hidden,
                const TReferences& Refs, const TNameRecordList& Names, const std::set<Integer>& ChangedNames,
                const TArrayAnchors& Arrays)
        : FChanged(Changed), FHidden(Hidden), FRefs(Refs), FNames(Names), FChangedNames(ChangedNames),
          FArrays(Arrays)
    {
    }

    bool IsStale(const TFormulaRecord& F, Integer OwnSheet)
    {
        FNamesSeen.clear();
        FSubtotal = FReadsHidden = FFutureFunction = false;
        try {
            // A subtotal reads whether the rows it sums are hidden.
            return TokensStale(F.Data(), 22, 22 + F.TokenSize(), OwnSheet, false) ||
                   (FSubtotal && FReadsHidden);
        } catch (const ETokenException&) {
            return true;
        }
    }

private:
    const std::vector<TChangedCells>& FChanged;
    const std::vector<TChangedCells>& FHidden;
    const TReferences& FRefs;
    const TNameRecordList& FNames;
    const std::set<Integer>& FChangedNames;
    const TArrayAnchors& FArrays;
    std::unordered_set<Integer> FNamesSeen;
    bool FSubtotal = false, FReadsHidden = false;
    // The formula calls a function newer than the file format, stored as a call of function 255
    // with the function's name ("_xlfn." and its name) as a defined or external name: such a
    // call is not volatile because of its number.
    bool FFutureFunction = false;

    static bool IsFutureFunctionName(const WideString& Name)
    {
        return Name.size() > 6 && UpperCase(Name.substr(0, 6)) == u"_XLFN.";
    }

    bool NameIsFutureFunction(Integer Index) const
    {
        const TNameRecord* n = Index >= 1 && Index <= FNames.Count() ? FNames.Items(Index - 1) : nullptr;
        return n && IsFutureFunctionName(n->Name());
    }

    bool ExternNameIsFutureFunction(Word Sheet, Integer Index) const
    {
        const TExternRefList& list = FRefs.ExternRefs();
        if (Sheet >= list.Count())
            return false;
        const Integer supBook = list.Items(Sheet).SupBook;
        if (supBook == FRefs.LocalSupBook())
            return NameIsFutureFunction(Index);
        const TSupBookRecord* book =
            supBook >= 0 && supBook < FRefs.SupBookCount() ? FRefs.SupBook(supBook) : nullptr;
        if (!book || Index < 1 || Index > book->ExternNames().Count() ||
            !book->ExternNames().Items(Index - 1))
            return false;
        return IsFutureFunctionName(book->ExternNames().Items(Index - 1)->Name());
    }

    bool ChangedOn(Integer Sheet, const TXlsCellRange& R)
    {
        if (Sheet < 0 || Sheet >= static_cast<Integer>(FChanged.size()))
            return false;
        if (FHidden[static_cast<size_t>(Sheet)].Intersects(R))
            FReadsHidden = true;
        return FChanged[static_cast<size_t>(Sheet)].Intersects(R);
    }

    bool ChangedIn(Word Index, const TXlsCellRange& R)
    {
        const TExternRefList& list = FRefs.ExternRefs();
        if (Index >= list.Count())
            return true;
        const TExternRef& ref = list.Items(Index);
        if (ref.SupBook != FRefs.LocalSupBook())
            return false;
        // A deleted sheet turned the reference into an error.
        if (ref.FirstSheet == 0xFFFF || ref.FirstSheet == 0xFFFE)
            return true;
        for (Integer s = ref.FirstSheet; s <= ref.LastSheet; ++s)
            if (ChangedOn(s, R))
                return true;
        return false;
    }

    // The tokens of an array formula whose anchor is at the key in the pointer at Pos.
    bool ArrayStale(const Byte* Data, Integer Pos, Integer OwnSheet)
    {
        if (OwnSheet < 0 || OwnSheet >= static_cast<Integer>(FArrays.size()))
            return true;
        const auto& anchors = FArrays[static_cast<size_t>(OwnSheet)];
        const auto it =
            anchors.find(static_cast<LongWord>(GetWord(Data, Pos + 1)) + 65536u * GetWord(Data, Pos + 3));
        if (it == anchors.end())
            return true;
        const TArrayRecord& a = *it->second;
        if (a.DataSize() < 14 || 14 + GetWord(a.Data(), 12) > a.DataSize())
            return true;
        return TokensStale(a.Data(), 14, 14 + GetWord(a.Data(), 12), OwnSheet, false);
    }

    // The tokens of the defined name numbered Index (from 1). A name that refers to itself, or
    // whose plain references would be placed by the cell that uses it, counts as stale.
    bool NameStale(Integer Index, Integer OwnSheet)
    {
        if (Index < 1 || Index > FNames.Count() || FChangedNames.count(Index - 1) ||
            !FNamesSeen.insert(Index).second)
            return true;
        const TNameRecord* n = FNames.Items(Index - 1);
        if (!n)
            return true;
        const Integer start = n->TokenStart();
        if (start + n->TokenSize() > n->DataSize())
            return true;
        const bool stale = TokensStale(n->Data(), start, start + n->TokenSize(), OwnSheet, true);
        FNamesSeen.erase(Index);
        return stale;
    }

    bool TokensStale(const Byte* Data, Integer Pos, Integer End, Integer OwnSheet, bool InName)
    {
        auto cell = [&](Integer At) {
            const Integer row = GetWord(Data, At), col = GetWord(Data, At + 2) & 0xFF;
            return TXlsCellRange{col, row, col, row};
        };
        auto area = [&](Integer At) {
            return TXlsCellRange{GetWord(Data, At + 4) & 0xFF, GetWord(Data, At),
                                 GetWord(Data, At + 6) & 0xFF, GetWord(Data, At + 2)};
        };
        while (Pos < End) {
            const Integer size = FmTokenSize(Data, Pos, End);
            const Byte raw = Data[Pos];
            if (raw < ptgFirstClassed) {
                if (raw == ptgTbl)
                    return true;
                if (raw == ptgExp && (InName || ArrayStale(Data, Pos, OwnSheet)))
                    return true;
                if (raw == ptgAttr && (Data[Pos + 1] & attrVolatile))
                    return true;
            } else {
                switch (PtgBase(raw)) {
                case ptgName:
                    if (NameIsFutureFunction(GetWord(Data, Pos + 1)))
                        FFutureFunction = true;
                    else if (NameStale(GetWord(Data, Pos + 1), OwnSheet))
                        return true;
                    break;
                case ptgNameX:
                    if (ExternNameIsFutureFunction(GetWord(Data, Pos + 1), GetWord(Data, Pos + 3))) {
                        FFutureFunction = true;
                        break;
                    }
                    return true;
                case ptgRefErr:
                case ptgAreaErr:
                case ptgRefErr3d:
                case ptgAreaErr3d:
                    return true;
                case ptgFunc:
                    if (IsVolatileFunction(GetWord(Data, Pos + 1)))
                        return true;
                    break;
                case ptgFuncVar:
                    if (IsVolatileFunction(GetWord(Data, Pos + 2) & 0x7FFF) &&
                        !((GetWord(Data, Pos + 2) & 0x7FFF) == 255 && FFutureFunction))
                        return true;
                    if ((GetWord(Data, Pos + 2) & 0x7FFF) == 344) // SUBTOTAL
                        FSubtotal = true;
                    break;
                case ptgRef:
                    if (InName || ChangedOn(OwnSheet, cell(Pos + 1)))
                        return true;
                    break;
                case ptgArea:
                    if (InName || ChangedOn(OwnSheet, area(Pos + 1)))
                        return true;
                    break;
                case ptgRefN:
                case ptgAreaN:
                    if (InName || ChangedOn(OwnSheet, XlsWholeSheet))
                        return true;
                    break;
                case ptgRef3d:
                    if (ChangedIn(GetWord(Data, Pos + 1), cell(Pos + 3)))
                        return true;
                    break;
                case ptgArea3d:
                    if (ChangedIn(GetWord(Data, Pos + 1), area(Pos + 3)))
                        return true;
                    break;
                default:
                    break;
                }
            }
            Pos += size;
        }
        return false;
    }
};

} // namespace

void TWorkbook::ClearStaleResults()
{
    const size_t n = FSheets.size();
    std::vector<TChangedCells> changed(n), hidden(n);
    bool any = !FChangedNames.empty();
    for (size_t i = 0; i < n; ++i) {
        changed[i] = FSheets[i]->ChangedCells();
        hidden[i] = FSheets[i]->HiddenChanged();
        any = any || !hidden[i].Empty();
        if (FSheetsChanged)
            changed[i].MarkWhole();
        any = any || !changed[i].Empty();
    }
    // Asked to recalculate with no edit known: any cell may have changed.
    if (!any)
        for (TChangedCells& c : changed)
            c.MarkWhole();
    // A formula whose result goes is a changed cell in turn: repeat until no result goes. A long
    // chain of formulas that each refer to a later one would take a pass per formula; after a
    // few passes every sheet counts as changed.
    TArrayAnchors arrays(n);
    for (size_t i = 0; i < n; ++i)
        if (auto* ws = dynamic_cast<TWorkSheet*>(FSheets[i].get()))
            ws->Cells().CellList().ClearStaleResults([&](const TFormulaRecord& F) {
                if (const TArrayRecord* a = F.AttachedArray())
                    arrays[i][static_cast<LongWord>(F.GetRow()) + 65536u * F.GetColumn()] = a;
                return false;
            });
    TStaleCheck check(changed, hidden, FGlobals.References(), FGlobals.Names(), FChangedNames, arrays);
    std::unordered_set<const TFormulaRecord*> cleared;
    for (Integer pass = 0; pass < 100; ++pass) {
        if (pass == 8)
            for (TChangedCells& c : changed)
                c.MarkWhole();
        bool more = false;
        for (size_t i = 0; i < n; ++i) {
            auto* ws = dynamic_cast<TWorkSheet*>(FSheets[i].get());
            if (!ws)
                continue;
            const Integer own = static_cast<Integer>(i);
            ws->Cells().CellList().ClearStaleResults([&](const TFormulaRecord& F) {
                if (cleared.count(&F) || !check.IsStale(F, own))
                    return false;
                cleared.insert(&F);
                changed[i].Add({F.GetColumn(), F.GetRow(), F.GetColumn(), F.GetRow()});
                more = true;
                return true;
            });
        }
        if (!more)
            break;
    }
}

void TWorkbook::CheckVisibleSheets()
{
    Integer firstVisible = -1;
    for (Integer i = SheetCount() - 1; i >= 0; --i) {
        if (FGlobals.GetSheetVisible(i) == sv_Visible)
            firstVisible = i;
        else if (FSheets[static_cast<size_t>(i)]->GetSelected())
            XlsError(ErrHiddenSheetSelected);
    }
    if (firstVisible < 0)
        XlsError(ErrNoSheetVisible);
    FGlobals.SetFirstSheetVisible(firstVisible);
}

void TWorkbook::CheckOffset(TOle2File& DataStream, Int64 Start, size_t Sheet) const
{
    // A sheet that does not start where its BOUNDSHEET says would make the file unreadable.
    if (Sheet >= FOffsets.size() || DataStream.Get_Position() - Start != FOffsets[Sheet])
        XlsError(ErrInternal);
}

void TWorkbook::SaveToStream(TOle2File& DataStream, bool Recalc)
{
    if (Recalc)
        ClearStaleResults();
    FixCodeNames();
    FixRows();
    FixBoundSheetsOffset(Recalc);
    CheckVisibleSheets();
    const Int64 start = DataStream.Get_Position();
    FGlobals.SaveToStream(DataStream);
    for (size_t i = 0; i < FSheets.size(); ++i) {
        CheckOffset(DataStream, start, i);
        FSheets[i]->SaveToStream(DataStream);
    }
}

void TWorkbook::SaveRangeToStream(TOle2File& DataStream, Integer Sheet, const TXlsCellRange& Range,
                                  bool Recalc)
{
    if (Recalc)
        ClearStaleResults();
    FixCodeNames();
    FixRows();
    FixRangeBoundSheetsOffset(Sheet, Range, Recalc);
    const Int64 start = DataStream.Get_Position();
    FGlobals.SaveRangeToStream(DataStream, Sheet, Range);
    CheckOffset(DataStream, start, 0);
    FSheets.at(static_cast<size_t>(Sheet))->SaveRangeToStream(DataStream, Sheet, Range);
}

void TWorkbook::SetActiveSheet(Integer Sheet)
{
    FGlobals.SetActiveSheet(Sheet);
    for (auto& s : FSheets)
        s->SetSelected(false);
    if (Sheet >= 0 && Sheet < SheetCount())
        FSheets[static_cast<size_t>(Sheet)]->SetSelected(true);
}

bool TWorkbook::IsWorksheet(Integer Sheet) const
{
    return dynamic_cast<TWorkSheet*>(FSheets.at(static_cast<size_t>(Sheet)).get()) != nullptr;
}

TWorkSheet& TWorkbook::GetWorkSheets(Integer Sheet)
{
    auto* w = dynamic_cast<TWorkSheet*>(FSheets.at(static_cast<size_t>(Sheet)).get());
    if (!w)
        throw EInvalidCast("Invalid class typecast");
    return *w;
}

// ---- Sheets ----------------------------------------------------------------------------------------

void TWorkbook::CheckSheetDirectory() const
{
    // A damaged file may list more or fewer sheets than it holds: such a workbook reads, but its
    // sheets cannot be inserted or deleted (nor saved) without the two going further apart.
    if (FGlobals.GetSheetCount() != SheetCount())
        XlsError(ErrExcelInvalid);
}

namespace {

// Tells whether an EXTERNSHEET entry is this workbook's own, for names of another sheet.
std::function<bool(Integer)> LocalRefTest(const TReferences& Refs)
{
    return [&Refs](Integer SheetRef) { return Refs.IsLocalRef(SheetRef); };
}

// Raises "Formula at Row %d, column %d is not supported. Token Id: 0x%2x" (row and column 0 for a
// defined name's) when a token of Data..End cannot be stepped over, and the references' own error
// for a 3-D reference to an entry the EXTERNSHEET list does not have.
void CheckTokenWalk(const TReferences& Refs, Integer NameCount, const Byte* Data, Integer Pos, Integer End,
                    Integer Row, Integer Col)
{
    try {
        while (Pos < End) {
            const Integer size = FmTokenSize(Data, Pos, End);
            if (size <= 0 || size > End - Pos)
                throw ETokenException(Data[Pos]);
            if (Data[Pos] >= ptgFirstClassed && size >= 3) {
                switch (PtgBase(Data[Pos])) {
                case ptgRef3d:
                case ptgArea3d:
                case ptgRefErr3d:
                case ptgAreaErr3d:
                    (void)Refs.GetSheet(GetWord(Data, Pos + 1));
                    break;
                case ptgNameX:
                    (void)Refs.GetSheet(GetWord(Data, Pos + 1));
                    // The workbook's own names through an EXTERNSHEET entry: as a ptgName.
                    if (size >= 5 && LocalRefTest(Refs)(GetWord(Data, Pos + 1)) &&
                        GetWord(Data, Pos + 3) > NameCount)
                        throw ETokenException(Data[Pos]);
                    break;
                case ptgName:
                    // A damaged file's name past the end of the list: a name added later would
                    // take its place and give the formula a meaning it never had.
                    if (GetWord(Data, Pos + 1) > NameCount)
                        throw ETokenException(Data[Pos]);
                    break;
                default:
                    break;
                }
            }
            Pos += size;
        }
    } catch (const ETokenException& e) {
        XlsError(ErrBadFormula, {Int64(Row + 1), Int64(Col + 1), Int64(e.TokenId)});
    }
}

} // namespace

void TWorkbook::CheckFormulaTokens() const
{
    // The walks that move references on an edit meet every formula, array formula and name: a
    // damaged one refuses the edit before anything changes instead of stopping it halfway.
    const TReferences& refs = const_cast<TWorkbookGlobals&>(FGlobals).References();
    const Integer nameCount = const_cast<TWorkbookGlobals&>(FGlobals).Names().Count();
    for (const auto& s : FSheets) {
        const auto* ws = dynamic_cast<const TWorkSheet*>(s.get());
        if (!ws)
            continue;
        const_cast<TWorkSheet*>(ws)->Cells().CellList().ForEachFormula([&](const TFormulaRecord& F) {
            CheckTokenWalk(refs, nameCount, F.Data(), 22, 22 + F.TokenSize(), F.GetRow(), F.GetColumn());
            if (const TArrayRecord* a = F.AttachedArray())
                CheckTokenWalk(refs, nameCount, a->Data(), 14, 14 + GetWord(a->Data(), 12), F.GetRow(),
                               F.GetColumn());
        });
    }
    const TNameRecordList& names = const_cast<TWorkbookGlobals&>(FGlobals).Names();
    for (Integer i = 0; i < names.Count(); ++i)
        if (const TNameRecord* n = names.Items(i))
            CheckTokenWalk(refs, nameCount, n->Data(), n->TokenStart(), n->TokenStart() + n->TokenSize(), -1,
                           -1);
    // Conditional formats and charts too (those on a sheet among them).
    const_cast<TWorkbook*>(this)->ForEachTokenArray(0, 0, [&](Byte* Data, Integer Start, Integer End) {
        CheckTokenWalk(refs, nameCount, Data, Start, End, -1, -1);
    });
}

void TWorkbook::InsertSheets(Integer CopyFrom, Integer InsertBefore, Integer SheetCount)
{
    CheckSheetDirectory();
    CheckFormulaTokens();
    const Integer count = this->SheetCount();
    if (CopyFrom >= count)
        XlsError(ErrInvalidSheetNo, {Int64(CopyFrom), Int64(-1), Int64(count - 1)});
    if (InsertBefore > count || InsertBefore < 0)
        XlsError(ErrInvalidSheetNo, {Int64(InsertBefore), Int64(0), Int64(count)});
    if (SheetCount <= 0)
        return;
    TSheet* source = CopyFrom >= 0 ? FSheets[static_cast<size_t>(CopyFrom)].get() : nullptr;
    const Word options = source ? FGlobals.GetSheetOptionFlags(CopyFrom) : Word(0);
    // The sheets are made first: a copy that fails (a damaged drawing) changes nothing, and the
    // directory's checks have refused whatever it refuses before a copy's drawing joins the
    // workbook's drawing group.
    FGlobals.CheckInsertSheets(InsertBefore, SheetCount);
    std::vector<std::unique_ptr<TSheet>> made;
    for (Integer i = 0; i < SheetCount; ++i)
        made.push_back(source ? source->CopyTo() : std::make_unique<TWorkSheet>(&FGlobals, &FGlobals.SST()));
    // The directory next, so that the sheet list never holds a sheet without its entry.
    const Integer active = GetActiveSheet();
    FGlobals.InsertSheets(CopyFrom, InsertBefore, options, UTF8Decode(BaseSheetName), SheetCount);
    FSheetsChanged = true;
    // The selected sheet stays selected where it moves to; the sheets made are not selected.
    if (active >= InsertBefore)
        FGlobals.SetActiveSheet(active + SheetCount);
    // The source moves right when the copies go before it.
    const Integer fixed = source && CopyFrom >= InsertBefore ? CopyFrom + SheetCount : CopyFrom;
    for (Integer i = 0; i < SheetCount; ++i) {
        TSheetInfo info = FGlobals.MakeSheetInfo(InsertBefore + SheetCount - 1 - i, fixed);
        info.Names = &FGlobals.Names();
        std::unique_ptr<TSheet> sheet = std::move(made[static_cast<size_t>(i)]);
        TSheet* s = sheet.get();
        FSheets.insert(FSheets.begin() + InsertBefore, std::move(sheet));
        s->SetSelected(false);
        if (source)
            s->ArrangeCopySheet(info);
    }
}

void TWorkbook::DeleteSheets(Integer Sheet, Integer SheetCount)
{
    CheckSheetDirectory();
    CheckFormulaTokens();
    const Integer count = this->SheetCount();
    if (Sheet > count || Sheet < 0)
        XlsError(ErrInvalidSheetNo, {Int64(Sheet), Int64(0), Int64(count)});
    // At most the sheets there are: the directory and the sheet list must stay in step.
    const Integer n = std::min(SheetCount, count - Sheet);
    if (n <= 0)
        return;
    // A workbook whose sheets left are all hidden could not be saved: refused, nothing changed.
    bool visibleLeft = false;
    for (Integer i = 0; i < count; ++i)
        visibleLeft =
            visibleLeft || ((i < Sheet || i >= Sheet + n) && FGlobals.GetSheetVisible(i) == sv_Visible);
    if (!visibleLeft)
        XlsError(ErrNoSheetVisible);
    // The names local to the deleted sheets go with them, and every later name moves up: the
    // formulas and names that stay refer to names by place and are renumbered.
    const std::vector<Integer> names = NamesAfterDeletingSheets(Sheet, n);
    const Integer active = GetActiveSheet();
    FGlobals.DeleteSheets(Sheet, n);
    FSheetsChanged = true;
    for (Integer i = 0; i < n; ++i) {
        auto it = FSheets.begin() + Sheet;
        // A worksheet is emptied first: its comments give their boxes back to its drawing.
        (*it)->Clear();
        FSheets.erase(it);
    }
    // The sheet the workbook opens on follows its sheet; when it went, the first visible sheet
    // after it is shown, else the last visible one before it.
    if (active >= Sheet + n) {
        FGlobals.SetActiveSheet(active - n);
    } else if (active >= Sheet) {
        Integer shown = -1;
        for (Integer i = Sheet; i < this->SheetCount() && shown < 0; ++i)
            if (FGlobals.GetSheetVisible(i) == sv_Visible)
                shown = i;
        for (Integer i = std::min(Sheet, this->SheetCount()) - 1; i >= 0 && shown < 0; --i)
            if (FGlobals.GetSheetVisible(i) == sv_Visible)
                shown = i;
        SetActiveSheet(std::max<Integer>(shown, 0));
    }
    if (names.empty())
        return;
    const auto isLocal = LocalRefTest(FGlobals.References());
    ForEachTokenArray(0, 0, [&](Byte* Data, Integer Start, Integer End) {
        UXlsTokenArray_RenumberNames(Data, Start, End, isLocal, names);
    });
    TNameRecordList& list = FGlobals.Names();
    for (Integer i = 0; i < list.Count(); ++i)
        if (TNameRecord* r = list.Items(i))
            UXlsTokenArray_RenumberNames(r->Data(), r->TokenStart(), r->TokenStart() + r->TokenSize(),
                                         isLocal, names);
    std::set<Integer> changed;
    for (Integer i : FChangedNames)
        if (i >= static_cast<Integer>(names.size()))
            changed.insert(i);
        else if (names[static_cast<size_t>(i)] >= 0)
            changed.insert(names[static_cast<size_t>(i)]);
    FChangedNames = std::move(changed);
}

void TWorkbook::ForEachTokenArray(Integer First, Integer Count,
                                  const std::function<void(Byte* Data, Integer Start, Integer End)>& Fn)
{
    const auto charts = [&](const std::vector<TChartAIRecord*>& AIs) {
        for (TChartAIRecord* ai : AIs)
            if (ai->FormulaSize() > 0)
                Fn(ai->Data(), 8, 8 + ai->FormulaSize());
    };
    for (Integer s = 0; s < SheetCount(); ++s) {
        if (s >= First && s < First + Count)
            continue;
        TSheet* sheet = FSheets[static_cast<size_t>(s)].get();
        if (auto* chart = dynamic_cast<TVovChart*>(sheet)) {
            charts(chart->ChartRecords().AIRecords());
            continue;
        }
        auto* ws = dynamic_cast<TWorkSheet*>(sheet);
        if (!ws)
            continue;
        ws->Cells().CellList().ForEachFormula([&](const TFormulaRecord& F) {
            auto& f = const_cast<TFormulaRecord&>(F);
            Fn(f.Data(), 22, 22 + f.TokenSize());
            if (TArrayRecord* a = f.AttachedArray())
                Fn(a->Data(), 14, 14 + GetWord(a->Data(), 12));
        });
        for (const auto& e : ws->RangeList().Items)
            if (auto* cf = dynamic_cast<TCondFmt*>(e.get()))
                for (Integer i = 0; i < cf->CFs().Count(); ++i)
                    if (TCFRecord* r = cf->CFs().Items(i)) {
                        const Integer end2 = r->DataSize(), start2 = end2 - r->Formula2Size(),
                                      start1 = start2 - r->Formula1Size();
                        if (r->Formula1Size() > 0)
                            Fn(r->Data(), start1, start2);
                        if (r->Formula2Size() > 0)
                            Fn(r->Data(), start2, end2);
                    }
        ws->ForEachValidationFormula(Fn);
        const TEscherDwgCache& caches = ws->Drawing().Caches();
        if (caches.ObjList)
            for (Integer i = 0; i < caches.ObjList->Count(); ++i)
                if (auto* obj = dynamic_cast<ZIvObj*>(caches.ObjList->Obj(i)->ClientData())) {
                    std::vector<TChartAIRecord*> ais;
                    for (const auto& r : obj->EmbeddedChart)
                        if (auto* ai = dynamic_cast<TChartAIRecord*>(r.get()))
                            ais.push_back(ai);
                    charts(ais);
                    obj->ForEachControlFormula(Fn);
                }
    }
}

std::vector<Integer> TWorkbook::NamesAfterDeletingSheets(Integer First, Integer Count)
{
    TNameRecordList& list = FGlobals.Names();
    std::vector<Integer> places(static_cast<size_t>(list.Count()));
    Integer next = 0;
    bool moved = false;
    for (Integer i = 0; i < list.Count(); ++i) {
        const TNameRecord* r = list.Items(i);
        const Integer sheet = r ? r->RangeSheet() : -1;
        const bool gone = r && sheet >= First && sheet < First + Count;
        places[static_cast<size_t>(i)] = gone ? -1 : next++;
        moved = moved || places[static_cast<size_t>(i)] != i;
    }
    if (!moved)
        return {};
    const auto isLocal = LocalRefTest(FGlobals.References());
    const auto check = [&](const Byte* Data, Integer Start, Integer End) {
        UXlsTokenArray_ForEachNameRef(Data, Start, End, isLocal, [&](Integer, Integer Index) {
            if (Index >= 0 && Index < list.Count() && places[static_cast<size_t>(Index)] < 0)
                XlsError(ErrDeletedNameInUse, {UTF8Encode(list.Items(Index)->FormulaName())});
        });
    };
    ForEachTokenArray(First, Count, check);
    for (Integer i = 0; i < list.Count(); ++i)
        if (const TNameRecord* r = list.Items(i); r && places[static_cast<size_t>(i)] >= 0)
            check(r->Data(), r->TokenStart(), r->TokenStart() + r->TokenSize());
    return places;
}

// ---- Rows and columns ------------------------------------------------------------------------------

void TWorkbook::CheckSheetNo(Integer SheetNo) const
{
    if (SheetNo < 0 || SheetNo >= SheetCount())
        XlsError(ErrInvalidSheetNo, {Int64(SheetNo), Int64(0), Int64(SheetCount() - 1)});
}

namespace {

// The span of rows (or columns) an array formula covers.
struct TSpan {
    Integer First, Last;
};

std::vector<TSpan> ArraySpans(TSheet& Sheet, bool Cols)
{
    std::vector<TSpan> spans;
    if (auto* ws = dynamic_cast<TWorkSheet*>(&Sheet))
        for (const TXlsCellRange& r : ws->Cells().CellList().ArrayRanges())
            spans.push_back(Cols ? TSpan{r.FirstCol, r.LastCol} : TSpan{r.FirstRow, r.LastRow});
    return spans;
}

// Refuses, before anything changes, rows (columns) First..Last copied Count times to be inserted
// at Dest when that would insert inside an array formula or copy part of one.
void CheckArraysCopiedWhole(TSheet& Sheet, bool Cols, Integer First, Integer Last, Integer Dest,
                            Integer Count)
{
    if (Count <= 0)
        return;
    for (const TSpan& a : ArraySpans(Sheet, Cols))
        if ((a.First < Dest && Dest <= a.Last) ||
            (a.Last >= First && a.First <= Last && (a.First < First || a.Last > Last)))
            XlsError(ErrArrayPart);
}

// Refuses, before anything changes, deleting rows (columns) From..From + Count - 1 when that would
// take an array formula's first row (column), where the formula is kept, but not all of it. Rows
// deleted after its first leave a smaller array.
void CheckArraysDeletedWhole(TSheet& Sheet, bool Cols, Integer From, Integer Count)
{
    if (Count <= 0)
        return;
    const Integer last = From + Count - 1;
    for (const TSpan& a : ArraySpans(Sheet, Cols))
        if (From <= a.First && a.First <= last && last < a.Last)
            XlsError(ErrArrayPart);
}

std::vector<TCellList::TTableExtent> TablesOf(TSheet& Sheet)
{
    if (auto* ws = dynamic_cast<TWorkSheet*>(&Sheet))
        return ws->Cells().CellList().Tables();
    return {};
}

TSpan SpanOf(const TXlsCellRange& R, bool Cols)
{
    return Cols ? TSpan{R.FirstCol, R.LastCol} : TSpan{R.FirstRow, R.LastRow};
}

// Refuses, before anything changes, rows (columns) First..Last copied Count times to be inserted
// at Dest when that would insert inside a data table, copy part of one, or move a table or an input
// cell (of a table or of a copy) off the sheet. A data table moves and is copied only whole.
void CheckTablesCopiedWhole(TSheet& Sheet, bool Cols, Integer First, Integer Last, Integer Dest,
                            Integer Count)
{
    if (Count <= 0)
        return;
    const Integer max = Cols ? 255 : 65535;
    const Integer height = Last - First + 1, added = Count * height;
    // Where the source block is once the room for the copies is made.
    const Integer moved = First >= Dest ? First + added : First;
    for (const auto& t : TablesOf(Sheet)) {
        const TSpan a = SpanOf(t.Range, Cols);
        if ((a.First < Dest && Dest <= a.Last) ||
            (a.Last >= First && a.First <= Last && (a.First < First || a.Last > Last)))
            XlsError(ErrArrayPart);
        if (a.Last >= Dest && a.Last + added > max)
            XlsError(ErrTooManyEntries, {Int64(a.Last + added), Int64(max)});
        const bool copied = a.First >= First && a.Last <= Last;
        for (const TXlsCellRange& in : t.Inputs) {
            const Integer at = SpanOf(in, Cols).First;
            const Integer now = at >= Dest ? at + added : at;
            if (now > max)
                XlsError(ErrTooManyEntries, {Int64(now), Int64(max)});
            // A copy's input cells move by the copy's offset.
            for (Integer k : {0, Count - 1}) {
                const Integer c = now + Dest + k * height - moved;
                if (copied && (c < 0 || c > max))
                    XlsError(ErrTooManyEntries, {Int64(c), Int64(max)});
            }
        }
    }
}

// Refuses, before anything changes, rows (columns) First..Last copied Count times to be inserted at
// Dest when that would move a formula's pointer to its array or table formula (a damaged file's
// pointer at no formula) off the sheet, in its cell or in a copy of it.
void CheckPointersMoved(TSheet& Sheet, bool Cols, Integer First, Integer Last, Integer Dest, Integer Count)
{
    auto* ws = dynamic_cast<TWorkSheet*>(&Sheet);
    if (Count <= 0 || !ws)
        return;
    const Integer max = Cols ? 0xFF : 0xFFFF;
    const Integer height = Last - First + 1, added = Count * height;
    const Integer moved = First >= Dest ? First + added : First;
    ws->Cells().CellList().ForEachFormula([&](const TFormulaRecord& F) {
        LongWord key;
        if (!F.PointsAtAnchor(key))
            return;
        // As the walk that moves it reads it: the row word, the column's low byte.
        const Integer at = Cols ? Integer(F.Data()[25]) : Integer(key & 0xFFFF);
        const Integer now = at >= Dest ? at + added : at;
        bool fits = now <= max;
        const Integer cell = Cols ? F.GetColumn() : F.GetRow();
        if (cell >= First && cell <= Last)
            for (Integer k : {0, Count - 1}) {
                const Integer c = now + Dest + k * height - moved;
                fits = fits && c >= 0 && c <= max;
            }
        if (!fits)
            XlsError(ErrBadFormula, {Int64(F.GetRow() + 1), Int64(F.GetColumn() + 1), Int64(F.Data()[22])});
    });
}

// Refuses, before anything changes, deleting rows (columns) From..From + Count - 1 when that would
// take part of a data table, or an input cell of a table that stays.
void CheckTablesDeletedWhole(TSheet& Sheet, bool Cols, Integer From, Integer Count)
{
    if (Count <= 0)
        return;
    const Integer last = From + Count - 1;
    for (const auto& t : TablesOf(Sheet)) {
        const TSpan a = SpanOf(t.Range, Cols);
        const bool gone = From <= a.First && a.Last <= last;
        if (gone)
            continue;
        if (a.First <= last && a.Last >= From)
            XlsError(ErrArrayPart);
        for (const TXlsCellRange& in : t.Inputs) {
            const Integer at = SpanOf(in, Cols).First;
            if (From <= at && at <= last)
                XlsError(ErrArrayPart);
        }
    }
}

} // namespace

void TWorkbook::InsertAndCopyRowsAndCols(Integer SheetNo, Integer FirstRow, Integer LastRow, Integer DestRow,
                                         Integer RowCount, Integer FirstCol, Integer LastCol, Integer DestCol,
                                         Integer ColCount, bool OnlyFormulas)
{
    // 64-bit products: a count near the top of the integer range must fail the check, not wrap.
    const Int64 rowsAdded = Int64(RowCount) * (Int64(LastRow) - FirstRow + 1);
    const Int64 colsAdded = Int64(ColCount) * (Int64(LastCol) - FirstCol + 1);
    if (LastRow < FirstRow || FirstRow < 0 || LastRow > 65535 || (FirstRow < DestRow && DestRow <= LastRow) ||
        DestRow + rowsAdded > 65535 || DestRow < 0 || RowCount < 0)
        XlsError(ErrBadCopyRows);
    if (LastCol < FirstCol || FirstCol < 0 || LastCol >= 256 || (FirstCol < DestCol && DestCol <= LastCol) ||
        DestCol + colsAdded >= 256 || DestCol < 0 || ColCount < 0)
        XlsError(ErrBadCopyRows);
    CheckSheetNo(SheetNo);
    CheckFormulaTokens();
    TSheet& sheet = *FSheets[static_cast<size_t>(SheetNo)];
    CheckArraysCopiedWhole(sheet, false, FirstRow, LastRow, DestRow, RowCount);
    CheckArraysCopiedWhole(sheet, true, FirstCol, LastCol, DestCol, ColCount);
    CheckTablesCopiedWhole(sheet, false, FirstRow, LastRow, DestRow, RowCount);
    CheckTablesCopiedWhole(sheet, true, FirstCol, LastCol, DestCol, ColCount);
    CheckPointersMoved(sheet, false, FirstRow, LastRow, DestRow, RowCount);
    CheckPointersMoved(sheet, true, FirstCol, LastCol, DestCol, ColCount);
    sheet.CheckInsertAndCopyRowsAndCols(FirstRow, LastRow, DestRow, RowCount, FirstCol, LastCol, DestCol,
                                        ColCount, FGlobals.MakeSheetInfo(SheetNo, SheetNo));
    FSheets[static_cast<size_t>(SheetNo)]->MarkValuesChanged();
    TSheetInfo info = FGlobals.MakeSheetInfo(SheetNo, SheetNo);
    FSheets[static_cast<size_t>(SheetNo)]->InsertAndCopyRowsAndCols(
        FirstRow, LastRow, DestRow, RowCount, FirstCol, LastCol, DestCol, ColCount, info, OnlyFormulas);
    for (Integer i = 0; i < SheetCount(); ++i) {
        if (i == SheetNo)
            continue;
        info.FormulaSheet = i;
        FSheets[static_cast<size_t>(i)]->ArrangeInsertRowsAndCols(
            DestRow, static_cast<Integer>(rowsAdded), DestCol, static_cast<Integer>(colsAdded), info);
    }
    info.FormulaSheet = SheetNo;
    FGlobals.InsertAndCopyRowsAndCols(FirstRow, LastRow, DestRow, RowCount, FirstCol, LastCol, DestCol,
                                      ColCount, info);
}

void TWorkbook::DeleteRowsAndCols(Integer SheetNo, Word Row, Word RowCount, Word Col, Word ColCount)
{
    CheckSheetNo(SheetNo);
    CheckFormulaTokens();
    CheckArraysDeletedWhole(*FSheets[static_cast<size_t>(SheetNo)], false, Row, RowCount);
    CheckArraysDeletedWhole(*FSheets[static_cast<size_t>(SheetNo)], true, Col, ColCount);
    CheckTablesDeletedWhole(*FSheets[static_cast<size_t>(SheetNo)], false, Row, RowCount);
    CheckTablesDeletedWhole(*FSheets[static_cast<size_t>(SheetNo)], true, Col, ColCount);
    FSheets[static_cast<size_t>(SheetNo)]->CheckDeleteRowsAndCols(Row, RowCount, Col, ColCount,
                                                                  FGlobals.MakeSheetInfo(SheetNo, SheetNo));
    FSheets[static_cast<size_t>(SheetNo)]->MarkValuesChanged();
    TSheetInfo info = FGlobals.MakeSheetInfo(SheetNo, SheetNo);
    FSheets[static_cast<size_t>(SheetNo)]->DeleteRowsAndCols(Row, RowCount, Col, ColCount, info);
    for (Integer i = 0; i < SheetCount(); ++i) {
        if (i == SheetNo)
            continue;
        info.FormulaSheet = i;
        FSheets[static_cast<size_t>(i)]->ArrangeInsertRowsAndCols(Row, -Integer(RowCount), Col,
                                                                  -Integer(ColCount), info);
    }
    info.FormulaSheet = SheetNo;
    FGlobals.DeleteRowsAndCols(Row, RowCount, Col, ColCount, info);
}
