// Copy, cut and paste through the clipboard: text, the top-left cell's RTF and the binary cell
// stream; the smart selection paste with its fills, series and patterns.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/edit/GridText.h"
#include "RudUvud/exchange/CellStream.h"
#include "RudUvud/exchange/ClipboardText.h"
#include "RudUvud/exchange/ImportLimits.h"
#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdoz.h"
#include "RudUvud/support/VadDD.h"
#include "platform/forms/Clipbrd.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Clipboard data beyond these sizes is refused before anything is read into the grid: more
// than any table a person copies, far less than what would exhaust memory.
constexpr std::size_t MaxPasteTextBytes = importlimits::MaxTextBytes;
constexpr std::size_t MaxPasteCellBytes = std::size_t(64) << 20;
constexpr std::size_t MaxPasteRtfBytes = std::size_t(16) << 20;

const char* const RtfFormatName = "Rich Text Format";

// The undo step of one paste, while an undo is linked: opened when made, with what the paste may
// open watched; Close, or the end of its scope should the paste raise, records the rows and
// columns opened since and closes the step.
class TPasteStep {
public:
    explicit TPasteStep(TDidAririzEvar& Grid)
        : FGrid(Grid), FOpening(Grid.WatchOpening()), FUndo(Grid.UndoRedo())
    {
        if (FUndo)
            FUndo->StartSequence();
    }
    ~TPasteStep() noexcept(false)
    {
        if (FOpen)
            guards_detail::RunClosing(FUncaught, [this] { Close(); });
    }
    TPasteStep(const TPasteStep&) = delete;
    TPasteStep& operator=(const TPasteStep&) = delete;
    void Close()
    {
        if (!FOpen)
            return;
        FOpen = false;
        FGrid.RegisterOpening(FOpening);
        if (FUndo)
            FUndo->StopSequence();
    }

private:
    TDidAririzEvar& FGrid;
    const TDidAririzEvar::TOpening FOpening;
    TRudUvudUndoRedo* const FUndo;
    bool FOpen = true;
    const int FUncaught = std::uncaught_exceptions();
};

bool StartsWith(const AnsiString& S, const char* P)
{
    return S.rfind(P, 0) == 0;
}

// The bytes of a clipboard block of at most Max bytes; false when there is none or it cannot be
// read, and false with TooLarge set when it is larger (the caller refuses it).
bool ReadBlock(TClipboard* CB, UINT Format, std::size_t Max, AnsiString& Out, bool& TooLarge)
{
    TooLarge = false;
    auto* H = static_cast<HGLOBAL>(CB->GetAsHandle(Format));
    if (!H)
        return false;
    const std::size_t Size = GlobalSize(H);
    if (Size > Max) {
        TooLarge = true;
        return false;
    }
    const void* P = GlobalLock(H);
    if (!P)
        return false;
    Out.assign(static_cast<const char*>(P), Size);
    GlobalUnlock(H);
    return true;
}

[[noreturn]] void TooLargeToPaste()
{
    throw ERudUvudError("The clipboard holds more than a grid can take");
}

// Text with a zero inside is not whole: it is refused as a drop of it is, not taken cut there.
void CheckPastedTextWhole(const AnsiString& Block)
{
    if (TextCutAtZero(Block.data(), Block.size()))
        throw ERudUvudError("The clipboard's text holds a zero inside: it is not pasted");
}

bool Contains(const AnsiString& S, char C)
{
    return S.find(C) != AnsiString::npos;
}

bool IsDateOrTime(const AnsiString& S)
{
    return IsDateStr(S) || Contains(S, FormatSettings.TimeSeparator);
}

TDateTime DateOrTimeOf(const AnsiString& S)
{
    const bool HasDate = Contains(S, FormatSettings.DateSeparator);
    const bool HasTime = Contains(S, FormatSettings.TimeSeparator);
    if (HasDate && HasTime)
        return StrToDateTime(S);
    return HasDate ? StrToDate(S) : StrToTime(S);
}

} // namespace

// ---- Copy ---------------------------------------------------------------------------------------

AnsiString TDidAririzEvar::CopyCellText(TStoredCell At, AnsiString* Plain)
{
    const AnsiString Saved = SaveCell(At);
    AnsiString S = Saved;
    if (StartsWith(S, "|\\"))
        S = WideToAnsi(DecodeWideStr(S));
    if (!Navigation()->CopyHTMLTagsToClipboard && Saved.find("</") != AnsiString::npos)
        S = HTMLStrip(GetCellEx(At));
    else if (Saved.find("{\\") != AnsiString::npos)
        S = RTFPlainText(GetCellEx(At));
    if (Plain)
        *Plain = S;
    // A cell with a TAB, a line break or a leading quote is quoted, so that it comes back as one
    // cell.
    if (!cliptext::NeedsQuotes(S))
        return S;
    if (FCopyMultiLineAsCSV) {
        S = CSVQuotes(S);
        LineFeedsToCSV(S);
        return S;
    }
    return cliptext::QuoteField(S);
}

void TDidAririzEvar::CopyFunc(const TGridRect& R, bool Disjunct, std::vector<TStoredCell>* Carried)
{
    FCopyOrigin = TPoint{R.Left, R.Top};
    ExportNotification(esExportStart, -1);
    TMouseActions& MA = *MouseActions();
    const bool RowFilter = Disjunct && MA.DisjunctRowSelect() && !MA.DisjunctColSelect();
    const bool ColFilter = Disjunct && MA.DisjunctColSelect();
    const bool Part = R.Top > FixedRows() || R.Bottom < RowCount() - FixedFooters() - 1;
    AnsiString Text;
    std::vector<AnsiString> Fields;
    for (Integer J = R.Top; J <= R.Bottom; ++J) {
        if (RowFilter && !RowMarkShown(TDisplRow(J)))
            continue;
        ExportNotification(Part ? esExportSelRow : esExportNewRow, J);
        ExportNotification(esExportNewRow, J);
        bool First = true;
        for (Integer K = R.Left; K <= R.Right; ++K) {
            if (ColFilter && !GetColSelect(K))
                continue;
            if (!First)
                Text += '\t';
            First = false;
            const TStoredCell At{RealCol(TDisplCol(K)), TDisplRow(J)};
            Fields.emplace_back();
            Text += CopyCellText(At, &Fields.back());
            if (Carried && !IsMergedNonBaseCell(At))
                Carried->push_back(At);
        }
        if (R.Bottom > R.Top)
            Text += "\r\n";
    }
    Clipboard()->SetAsText(Text);
    cliptext::RememberWritten(Text, std::move(Fields));
    if (Navigation()->AllowRTFClipboard)
        CopyRTFFunc(R.Left, R.Top);
    // The cell stream is a rectangle: rows or columns taken apart go as text only.
    if (Navigation()->AllowFmtClipboard && !RowFilter && !ColFilter)
        CopyBinFunc(R);
    ExportNotification(esExportDone, -1);
}

void TDidAririzEvar::CopyRTFFunc(Integer ACol, Integer ARow)
{
    const AnsiString S = GetGridCell(TStoredCell{RealCol(TDisplCol(ACol)), TDisplRow(ARow)});
    if (S.find("{\\") == AnsiString::npos)
        return;
    THandleOwner<GlobalBlock, GlobalFree> Block(GlobalAlloc(GMEM_MOVEABLE, S.size() + 1));
    if (!Block)
        return;
    std::memcpy(GlobalLock(Block.get()), S.c_str(), S.size() + 1); // with its terminating NUL
    GlobalUnlock(Block.get());
    if (!OpenClipboard(Handle()))
        return; // the block is freed with its owner
    const UINT Format = RegisterClipboardFormat(RtfFormatName);
    if (SetClipboardData(Format, Block.get()))
        Block.release();
    CloseClipboard();
}

void TDidAririzEvar::CopyBinFunc(const TGridRect& R)
{
    TStringStream Stream;
    SaveRectToBinStream(TRect{R.Left, R.Top, R.Right, R.Bottom}, &Stream);
    const AnsiString Data = Stream.DataString();
    THandleOwner<GlobalBlock, GlobalFree> Block(GlobalAlloc(GMEM_MOVEABLE, Data.size()));
    if (!Block)
        throw EOutOfMemory("Out of memory");
    if (!Data.empty())
        std::memcpy(GlobalLock(Block.get()), Data.data(), Data.size());
    GlobalUnlock(Block.get());
    if (!OpenClipboard(Handle()))
        throw Exception("Cannot open clipboard");
    const bool Set = SetClipboardData(GridCellsClipboardFormat(), Block.get()) != nullptr;
    CloseClipboard();
    if (!Set)
        throw Exception("Cannot put data on the clipboard");
    Block.release();
}

void TDidAririzEvar::CopyToClipBoard()
{
    CopyForCut(false);
    FLastClipOperation = coCopy;
}

void TDidAririzEvar::CopySelectionToClipboard()
{
    CopyForCut(true);
    FLastClipOperation = coCopy;
}

std::vector<TStoredCell> TDidAririzEvar::CopyForCut(bool SelectionOnly, bool Cut)
{
    std::vector<TStoredCell> Carried;
    const TGridRect Saved{GetSaveStartCol(), GetSaveStartRow(), GetSaveEndCol(), GetSaveEndRow()};
    if (!SelectionOnly) {
        CopyFunc(Saved, false, &Carried);
        return Carried;
    }
    CorrectSelection();
    TMouseActions& MA = *MouseActions();
    // Marked rows or columns go as text; a copy with the formats on the clipboard (which cannot
    // hold rows apart) takes the selection, a cut still the marked rows or columns.
    if ((MA.DisjunctRowSelect() || MA.DisjunctColSelect()) && (Cut || !Navigation()->AllowFmtClipboard))
        CopyFunc(Saved, true, &Carried);
    else
        CopyFunc(Selection(), false, &Carried);
    return Carried;
}

// ---- Cut ----------------------------------------------------------------------------------------

void TDidAririzEvar::CutToClipboard()
{
    CutCarried(CopyForCut(false), Navigation()->AllowFmtClipboard);
}

void TDidAririzEvar::CutSelectionToClipboard()
{
    // Marked rows or columns go as text only (see CopyForCut): their cells keep their formats.
    const TMouseActions& MA = *MouseActions();
    const bool Marked = MA.DisjunctRowSelect() || MA.DisjunctColSelect();
    CutCarried(CopyForCut(true, true), Navigation()->AllowFmtClipboard && !Marked);
}

void TDidAririzEvar::CutCarried(const std::vector<TStoredCell>& Carried, bool FormatsCarried)
{
    const bool Always = Navigation()->AllowClipboardAlways;
    TRudUvudUndoRedo* U = UndoRedo();
    if (U)
        U->StartSequence();
    TScopeExit Stop([U] {
        if (U)
            U->StopSequence();
    });
    // Exactly the cells emptied lose their properties with their texts (with the formats on the
    // clipboard): a protected cell keeps its read-only flag, a hidden column its cells, and a cell
    // holding a picture the program lent it (which stays the program's and is not carried) keeps
    // its properties with the picture, as a move of cells does. A node stays with its row, whose
    // hidden rows are its own.
    const bool Formats = FormatsCarried;
    Integer LastRow = -1;
    for (const TStoredCell& C : Carried) {
        const Integer RC = C.Col.Value(), J = C.Row.Value();
        if (J != LastRow && ShowModified()->Enabled)
            SetRowModified(J, true);
        LastRow = J;
        if (!Always && !IsEditable(C.Col, C.Row))
            continue;
        // A row grouping made (a group's header or summary) shows the value its group's rows
        // share: it is no data a cut takes, and emptying it would empty them at the next UnGroup.
        if (GroupMadeRow(RealRow(C.Row).Value()))
            continue;
        // Named as this grid's change: the undo may be shared with the grid the cells go to.
        if (U)
            U->RegisterGridChange(this, RC, RealRow(C.Row).Value(), GetGridCell(C), AnsiString());
        const bool Had = !GetGridCell(C).empty();
        SetGridCell(C, AnsiString());
        if (Had)
            UserEmptiedCell(RC, RealRow(C.Row).Value());
        if (Formats && !NodeStaysIn(C) && (!GetCellGraphic(RC, J) || CellGraphicTravels(C))) {
            // A block loses its cells' properties only whole: it is split first, and undo merges
            // it again.
            if (IsMergedCell(C)) {
                const TBlockBase B = BlockBase(RC, J);
                if (U && B.Record)
                    U->RegisterBlock(this, B.Col, B.RealRow, B.SpanX + 1, B.SpanY + 1, false);
                SplitCells(RC, J);
            }
            // Undo gives the look back.
            const AnsiString Look = U ? CellLook(C) : AnsiString();
            ClearPropRect(C, C);
            if (U && Look != CellLook(C))
                U->RegisterLook(this, RC, RealRow(C.Row).Value(), Look, CellLook(C));
        }
    }
    FLastClipOperation = coCut;
    if (NumHiddenColumns() > 0)
        Invalidate();
}

// ---- Paste --------------------------------------------------------------------------------------

bool TDidAririzEvar::DoAllowFmtPaste()
{
    return Navigation()->AllowFmtClipboard;
}

void TDidAririzEvar::PasteNotify(TPoint, TGridRect PastedArea, TClipOperation)
{
    if (!ShowModified()->Enabled)
        return;
    // A row of the rectangle that took nothing (merged blocks or protected cells kept every cell
    // of it) is not modified by the paste.
    for (const Integer J : FPastedRows)
        if (J >= std::max<Integer>(0, PastedArea.Top) && J <= PastedArea.Bottom && J < RowCount())
            SetRowModified(J, true);
}

void TDidAririzEvar::PasteInCell(TDisplCell At, const AnsiString& Field)
{
    const Integer ACol = At.Col.Value(), ARow = At.Row.Value();
    // A field of another program names no picture file the grid would open when it paints it.
    const AnsiString Value = HTMLWithoutFilePictures(Field);
    const TStoredCell S{RealCol(At.Col), At.Row};
    const Integer RC = S.Col.Value();
    // (Registered as this grid's change also when the undo is linked to another grid.)
    TRudUvudUndoRedo* U = UndoRedo();
    const Integer Real = RealRow(At.Row).Value();
    if (HasCheckBox(RC, ARow)) {
        // The field sets the check box: undo gives back its state (and its text, where the state
        // is kept in the text).
        const AnsiString Text = GetGridCell(S), Look = U ? CellLook(S) : AnsiString();
        SetCheckBoxStateInt(RC, ARow, Value == GetCheckTrue(RC, ARow));
        if (U && GetGridCell(S) != Text)
            U->RegisterGridChange(this, RC, Real, Text, GetGridCell(S));
        if (U)
            U->RegisterLook(this, RC, Real, Look, CellLook(S));
    } else {
        if (U)
            U->RegisterGridChange(this, RC, Real, GetGridCell(S), Value);
        const bool Had = !GetGridCell(S).empty();
        SetGridCell(S, Value);
        if (Had && Value.empty())
            UserEmptiedCell(RC, Real);
    }
    if (RC != ACol)
        RepaintCell(ACol, ARow);
}

bool TDidAririzEvar::AskPastedField(TDisplCell At, AnsiString& Value)
{
    const Integer ACol = At.Col.Value(), ARow = At.Row.Value();
    bool Allow = true;
    if (StartsWith(Value, "|\\")) {
        // Encoded anew only when the handler changed it: a field of an odd number of bytes after
        // the mark holds one the wide text does not, which must not be lost on the way.
        const WideString Was = DecodeWideStr(Value);
        WideString W = Was;
        if (OnClipboardBeforePasteWideCell)
            OnClipboardBeforePasteWideCell(this, ACol, ARow, W, Allow);
        if (W != Was)
            Value = EncodeWideStr(W);
        return Allow;
    }
    if (OnClipboardBeforePasteCell)
        OnClipboardBeforePasteCell(this, ACol, ARow, Value, Allow);
    return Allow;
}

void TDidAririzEvar::AfterPastedField(TDisplCell At, const AnsiString& Value)
{
    const Integer ACol = At.Col.Value(), ARow = At.Row.Value();
    if (StartsWith(Value, "|\\")) {
        if (OnClipboardAfterPasteWideCell)
            OnClipboardAfterPasteWideCell(this, ACol, ARow, DecodeWideStr(Value));
    } else if (OnClipboardAfterPasteCell) {
        OnClipboardAfterPasteCell(this, ACol, ARow, Value);
    }
}

void TDidAririzEvar::StorePastedField(TDisplCell At, AnsiString Value)
{
    if (!AskPastedField(At, Value))
        return;
    PasteInCell(At, Value);
    if (FPastedRows.empty() || FPastedRows.back() != At.Row.Value())
        FPastedRows.push_back(At.Row.Value());
    AfterPastedField(At, Value);
}

TPoint TDidAririzEvar::PasteSize(const char* Text)
{
    TPoint P{0, -1};
    for (const cliptext::TPasteLine& L : cliptext::SplitPasteText(Text)) {
        if (L.Remainder)
            continue;
        P.X = std::max<Integer>(P.X, static_cast<Integer>(L.Fields.size()));
        if (L.Fields.size() > 1 || !L.Fields.front().empty())
            ++P.Y;
    }
    return P;
}

bool TDidAririzEvar::PasteTakesFixedCells() const
{
    return FPastingAll && IncludeFixedCells();
}

void TDidAririzEvar::GrowPasteCols(Integer From, Int64 End)
{
    if (!Navigation()->AllowClipboardColGrow)
        return;
    const Integer Right = PasteTakesFixedCells() ? 0 : std::min(FixedRightCols(), ColCount());
    const Integer Data = ColCount() - Right;
    if (End <= Data || From >= Data)
        return;
    if (Right > 0)
        InsertCols(TDisplCol(Data), static_cast<Integer>(End - Data));
    else
        SetColCount(static_cast<Integer>(End));
}

void TDidAririzEvar::GrowPasteRows(Integer From, Int64 End)
{
    if (!Navigation()->AllowClipboardRowGrow)
        return;
    // A floating footer shown as the grid's last row is a footer row too.
    const bool FooterRow = FloatingFooter()->Visible() && FloatingFooter()->FooterStyle() == fsFixedLastRow;
    const Integer Footers =
        PasteTakesFixedCells() ? 0 : std::min(FixedFooters() + (FooterRow ? 1 : 0), RowCount());
    const Integer Data = RowCount() - Footers;
    if (End <= Data || From >= Data)
        return;
    if (Footers > 0)
        InsertRows(TDisplRow(Data), static_cast<Integer>(End - Data));
    else
        SetRowCount(static_cast<Integer>(End));
}

Integer TDidAririzEvar::PasteText(Integer ACol, Integer ARow, const char* Text, Integer& Cols, Integer& Rows)
{
    TNavigation& Nav = *Navigation();
    if (ACol < 0 || ARow < 0)
        return 0;
    if (!Options().Contains(goEditing) && !Nav.AllowClipboardAlways && !MouseActions()->RangeSelectAndEdit)
        return 0;
    if (Text && std::strlen(Text) > MaxPasteTextBytes)
        TooLargeToPaste();
    const std::vector<cliptext::TPasteLine> Lines = cliptext::SplitPasteText(Text);
    const bool Insert = Nav.ClipboardPasteAction == paInsert;
    // The grid the text would make is checked before anything changes.
    {
        Int64 Width = 0, Height = 0;
        for (const cliptext::TPasteLine& L : Lines)
            if (!L.Remainder) {
                Width = std::max<Int64>(Width, static_cast<Int64>(L.Fields.size()));
                ++Height;
            }
        if ((Nav.AllowClipboardColGrow && ACol + Width > importlimits::MaxCols) ||
            ((Nav.AllowClipboardRowGrow || Insert) && RowCount() + Height > importlimits::MaxRows))
            TooLargeToPaste();
        const Int64 NewCols =
            Nav.AllowClipboardColGrow ? std::max<Int64>(ColCount(), ACol + Width) : ColCount();
        const Int64 NewRows = Nav.AllowClipboardRowGrow || Insert ? RowCount() + Height : RowCount();
        if (GrowsPastCellLimit(NewCols, NewRows))
            TooLargeToPaste();
    }

    if (!Insert) {
        Int64 Width = 0, Height = 0;
        for (const cliptext::TPasteLine& L : Lines)
            if (!L.Remainder) {
                Width = std::max<Int64>(Width, static_cast<Int64>(L.Fields.size()));
                ++Height;
            }
        if (Width > 0 && Height > 0)
            EndEditBeforeArrival(TGridRect{ACol, ARow,
                                           static_cast<Integer>(std::min<Int64>(ACol + Width - 1, MaxInt)),
                                           static_cast<Integer>(std::min<Int64>(ARow + Height - 1, MaxInt))});
    }
    TPasteStep Step(*this);
    FPastedRows.clear();
    FFirstOffered = false;
    Integer Count = 0, MaxCol = ACol, LastRow = ARow;
    Integer Row = ARow;
    Rows = 0;
    Cols = 0;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        const cliptext::TPasteLine& L = Lines[I];
        if (L.Remainder) {
            ++Count;
            break;
        }
        ++Rows;
        ImportNotification(FPastingAll ? isImportNewRow : isImportSelRow, Row);
        const bool Empty = L.Fields.size() == 1 && L.Fields.front().empty();
        if (Insert && !Empty)
            Row = InsertPastedRows(Row, 1);
        Integer Col = ACol;
        Cols = 0;
        for (std::size_t F = 0; F < L.Fields.size(); ++F) {
            if (Count == 0)
                FFirstPasted = L.Fields[F];
            ++Count;
            ++Cols;
            const bool LastField = F + 1 == L.Fields.size();
            // A field past the last data column opens a new one, before the fixed columns on the
            // right: they stay the grid's last.
            GrowPasteCols(ACol, Int64(Col) + 1);
            bool Stored = false;
            // Fields beyond the grid's last row or column are dropped, not written where no
            // cell shows them. The fixed columns on the right and the footer rows take none
            // either, unless the whole grid is pasted with its fixed cells.
            // An empty line in insert mode opened no row: it empties no cell of the row it meets.
            // A covered cell of a merged block takes no field: its text would be stored where no
            // cell shows it, over the text kept there. Nor does a row grouping made (a group's
            // header or summary, a sub-group's row), whose texts go with the next UnGroup.
            if (!(Insert && Empty) && PasteTakesField(TDisplCell{TDisplCol(Col), TDisplRow(Row)})) {
                FFirstOffered = FFirstOffered || Count == 1;
                StorePastedField(TDisplCell{TDisplCol(Col), TDisplRow(Row)}, L.Fields[F]);
                Stored = true;
            }
            MaxCol = std::max(MaxCol, Col);
            if (!LastField || Stored)
                ++Col;
        }
        LastRow = Row;
        const bool More = I + 1 < Lines.size() && !Lines[I + 1].Remainder;
        if (More) {
            ++Row;
            // A line past the last data row opens a new one, before the footer rows: they stay
            // the grid's last.
            GrowPasteRows(ARow, Int64(Row) + 1);
        }
    }
    Step.Close();
    const TGridRect Area{ACol, ARow, MaxCol, LastRow};
    PasteNotify(FCopyOrigin, Area, FLastClipOperation);
    const Integer Right = std::min(MaxCol, ColCount() - 1), Bottom = std::min(LastRow, RowCount() - 1);
    if (Right >= ACol && Bottom >= ARow)
        CellsChanged(TRect{RemapCol(ACol), ARow, RemapCol(Right), Bottom});
    return Count;
}

bool TDidAririzEvar::PasteTakesField(TDisplCell At)
{
    const Integer Col = At.Col.Value(), Row = At.Row.Value();
    return Col >= 0 && Row >= 0 && Col < ColCount() && Row < RowCount() && !GroupMadeRow(RealRowIndex(Row)) &&
           (PasteTakesFixedCells() || !IsFarFixedCell(At)) &&
           !IsMergedNonBaseCell(TStoredCell{RealCol(At.Col), At.Row}) &&
           (Navigation()->AllowClipboardAlways || IsEditable(RealCol(At.Col), At.Row));
}

void TDidAririzEvar::EndEditBeforeArrival(const TGridRect& Area)
{
    const TGridEditingState& E = FEdit.Editing;
    if (!E.Active)
        return;
    const Integer X = E.Cell.X, Y = E.Cell.Y;
    if (X < std::min(Area.Left, Area.Right) || X > std::max(Area.Left, Area.Right) ||
        Y < std::min(Area.Top, Area.Bottom) || Y > std::max(Area.Top, Area.Bottom))
        return;
    // The edit's step comes before the arrival's, also when a hold for the arrival (a selection
    // paste's) has begun and holds nothing yet. Items undone before stay in the list (they are
    // not redone now), so the hold counts items, not the undo level.
    TRudUvudUndoRedo* U = UndoRedo();
    const bool Held = U && U->Holding() && U->HeldSince() == U->Items()->Count();
    HideInplaceEdit();
    if (Held && UndoRedo() == U && U->Holding())
        U->HoldSince(U->Items()->Count());
}

void TDidAririzEvar::EndEditBeforeArrival(const std::vector<TStoredCell>& Cells)
{
    const TGridEditingState& E = FEdit.Editing;
    if (!E.Active || E.Cell.Y < 0 || E.Cell.Y >= RowCount())
        return;
    const TPoint B = BaseCell(E.RealCol, E.Cell.Y);
    for (const TStoredCell& S : Cells)
        if ((S.Col.Value() == E.RealCol || S.Col.Value() == B.X) && S.Row.Value() == E.Cell.Y) {
            EndEditBeforeArrival(TGridRect{E.Cell.X, E.Cell.Y, E.Cell.X, E.Cell.Y});
            return;
        }
}

Integer TDidAririzEvar::InsertPastedRows(Integer ARow, Integer Count)
{
    // The rows open before the real row shown at ARow; opening them may show rows above them
    // (the header of a group whose rows were all hidden, which they join), so the first of them
    // is found again by its real row: showing a row changes no real index.
    const Integer Real = ARow < RowCount() ? RealRowIndex(ARow) : -1;
    InsertRows(TDisplRow(ARow), Count);
    if (Real < 0 || IsHiddenRow(Real))
        return ARow;
    return DisplRowIndex(Real);
}

Integer TDidAririzEvar::PasteFunc(Integer ACol, Integer ARow, Integer& Cols, Integer& Rows)
{
    TNavigation& Nav = *Navigation();
    TClipboard* CB = Clipboard();
    AnsiString Data;
    bool TooLarge = false;
    FFirstPasted.reset();
    FFirstOffered = false;
    FPastedRows.clear();

    if (DoAllowFmtPaste() && CB->HasFormat(GridCellsClipboardFormat())) {
        if (ReadBlock(CB, GridCellsClipboardFormat(), MaxPasteCellBytes, Data, TooLarge)) {
            PasteStart();
            // The whole stream is read and checked before the grid changes.
            TStringStream Stream(Data);
            TParsedCellStream P = ParseCellStream(&Stream);
            const bool Insert = Nav.ClipboardPasteAction == paInsert;
            if (ACol + Int64(P.ColCount) > importlimits::MaxCols ||
                ARow + Int64(P.RowCount) > importlimits::MaxRows ||
                (Insert && RowCount() + Int64(P.RowCount) > importlimits::MaxRows))
                TooLargeToPaste();
            {
                const Int64 NewCols =
                    Nav.AllowClipboardColGrow ? std::max<Int64>(ColCount(), ACol + P.ColCount) : ColCount();
                const Int64 NewRows =
                    Insert ? RowCount() + Int64(P.RowCount)
                           : (Nav.AllowClipboardRowGrow ? std::max<Int64>(RowCount(), ARow + P.RowCount)
                                                        : RowCount());
                if (GrowsPastCellLimit(NewCols, NewRows))
                    TooLargeToPaste();
            }
            if (!Insert && P.ColCount > 0 && P.RowCount > 0)
                EndEditBeforeArrival(TGridRect{ACol, ARow, ACol + P.ColCount - 1, ARow + P.RowCount - 1});
            const TOpening Opening = WatchOpening();
            if (Nav.AllowClipboardRowGrow || Nav.AllowClipboardColGrow || Insert) {
                // The grid grows as for a text paste of the block's shape; the rows inserted at
                // the paste point take the whole block, so inserting grows no rows besides them.
                GrowPasteCols(ACol, Int64(ACol) + P.ColCount);
                if (!Insert)
                    GrowPasteRows(ARow, Int64(ARow) + P.RowCount);
                if (Insert)
                    ARow = InsertPastedRows(ARow, P.RowCount);
            }
            // The block's shape, as a text paste gives its lines and fields: a smart paste repeats
            // the block over the selection by it, whatever payload brought the block.
            Cols = P.ColCount;
            Rows = P.RowCount;
            // The cells land at the paste point, whatever grid the stream says it came from;
            // cells that may not take what arrives keep what they hold (see TakesArrivingCell).
            if (!P.Cells.empty())
                FFirstPasted = P.Cells.front().Text;
            const TDisplCell Origin{TDisplCol(ACol), TDisplRow(ARow)};
            FFirstOffered = !P.Cells.empty() && TakesArrivingCell(Origin, false, true);
            PlaceCellStream(P, Origin, Opening);
            const Integer Own =
                HandleAllocated() ? static_cast<Integer>(reinterpret_cast<std::intptr_t>(Handle())) : 0;
            const TPoint From = Own != 0 && P.ID == Own ? FCopyOrigin : TPoint{-1, -1};
            PasteNotify(From, TGridRect{ACol, ARow, ACol + P.ColCount - 1, ARow + P.RowCount - 1},
                        FLastClipOperation);
            PasteDone();
            return P.ColCount * P.RowCount;
        }
        if (TooLarge)
            TooLargeToPaste();
    }
    const UINT RtfFormat = RegisterClipboardFormat(RtfFormatName);
    if (Nav.AllowRTFClipboard && CB->HasFormat(RtfFormat)) {
        if (ReadBlock(CB, RtfFormat, MaxPasteRtfBytes, Data, TooLarge)) {
            CheckPastedTextWhole(Data);
            Data.resize(std::strlen(Data.c_str()));
            Cols = 1;
            Rows = 1;
            // Only RTF goes into a cell as RTF: anything else under the format is not pasted.
            if (!StartsWith(Data, "{\\rtf"))
                return 0;
            // A grid that takes no text paste takes no RTF either (and opens no row for it).
            if (!Options().Contains(goEditing) && !Nav.AllowClipboardAlways &&
                !MouseActions()->RangeSelectAndEdit)
                return 0;
            // The RTF is one value pasted as a text of one field would be: with paInsert it
            // opens its row first, the program is asked for it as for any pasted field, the row
            // it lands in is marked modified, and the row it opened is in its undo step.
            const bool Insert = Nav.ClipboardPasteAction == paInsert;
            if (Insert && Int64(RowCount()) + 1 > importlimits::MaxRows)
                TooLargeToPaste();
            if (!Insert)
                EndEditBeforeArrival(TGridRect{ACol, ARow, ACol, ARow});
            FFirstPasted = Data;
            TPasteStep Step(*this);
            if (Insert)
                ARow = InsertPastedRows(ARow, 1);
            const TDisplCell At{TDisplCol(ACol), TDisplRow(ARow)};
            FFirstOffered = PasteTakesField(At);
            if (FFirstOffered)
                StorePastedField(At, Data);
            Step.Close();
            PasteNotify(FCopyOrigin, TGridRect{ACol, ARow, ACol, ARow}, FLastClipOperation);
            if (ACol < ColCount() && ARow < RowCount())
                CellsChanged(TRect{RemapCol(ACol), ARow, RemapCol(ACol), ARow});
            return 1;
        }
        if (TooLarge)
            TooLargeToPaste();
    }
    if (!CB->HasFormat(CF_TEXT))
        return 0;
    if (!ReadBlock(CB, CF_TEXT, MaxPasteTextBytes, Data, TooLarge)) {
        if (TooLarge)
            TooLargeToPaste();
        return 0;
    }
    CheckPastedTextWhole(Data);
    Data.resize(std::strlen(Data.c_str()));
    return PasteText(ACol, ARow, Data.c_str(), Cols, Rows);
}

void TDidAririzEvar::PasteFromClipboard()
{
    ImportNotification(isImportStart, -1);
    FPastingAll = true;
    TScopeExit Reset([this] { FPastingAll = false; });
    Integer Cols = 0, Rows = 0;
    PasteFunc(GetSaveStartCol(), GetSaveStartRow(), Cols, Rows);
    Reset.Dismiss();
    FPastingAll = false;
    ImportNotification(isImportDone, -1);
    CellsLoaded();
}

void TDidAririzEvar::PasteSelectionFromClipboard()
{
    ImportNotification(isImportStart, -1);
    CorrectSelection();
    const TGridRect S = Selection();
    const Integer Left = Options().Contains(goRowSelect) ? FixedCols() : S.Left;
    // A smart paste may fill the whole selection: an edit open in it ends before the paste's step.
    if (Navigation()->AllowSmartClipboard)
        EndEditBeforeArrival(S);
    // The whole selection paste is one step of the undo, however many pastes and cells it takes:
    // what it registers after the items there are now (undone ones too, which stay in the list
    // before what comes next) is joined.
    TRudUvudUndoRedo* U = UndoRedo();
    const Integer Done = U ? U->Items()->Count() : -1;
    if (Done >= 0)
        U->HoldSince(Done);
    TScopeExit Join([&] {
        if (Done >= 0 && UndoRedo() == U)
            U->JoinHeld();
    });
    Integer Cols = 0, Rows = 0;
    const bool Insert = Navigation()->ClipboardPasteAction == paInsert;
    const Integer RowsBefore = RowCount();
    const Integer N = PasteFunc(Left, S.Top, Cols, Rows);
    const Int64 Selected = Int64(S.Right - S.Left + 1) * (S.Bottom - S.Top + 1);
    if (Navigation()->AllowSmartClipboard && N - 1 != Selected) {
        // A paste that inserts its rows writes no row the grid had: where the fill reaches
        // further down than the rows the paste opened, as many more open below them.
        const bool Fills = Selected > 1 && (N == 1 || (N >= 2 && (S.Left == S.Right || S.Top == S.Bottom)));
        const Integer Opened = std::max<Integer>(0, RowCount() - RowsBefore);
        // They are rows the paste opened: its undo step takes them away with the rest.
        if (Insert && Fills && S.Bottom - S.Top + 1 > Opened && S.Top + Opened <= RowCount()) {
            TPasteStep Step(*this);
            InsertRows(TDisplRow(S.Top + Opened), S.Bottom - S.Top + 1 - Opened);
        }
        SmartPaste(S, N, Rows, Cols);
        // A block repeats over a selection of several rows and columns (one value has filled it
        // already: repeated by insert, it would open rows of its own).
        if (S.Bottom > S.Top && S.Right > S.Left && !(Insert && N == 1)) {
            Integer C = 0, R = 0;
            if (Rows == 1) {
                for (Integer J = S.Top + 1; J <= S.Bottom; ++J)
                    PasteFunc(S.Left, J, C, R);
            } else if (Cols == 1) {
                // By insert the first paste opened the block's rows for the whole selection: the
                // block goes into them in every following column, opening no more.
                TNavigation& Nav = *Navigation();
                const TClipboardPasteAction Action = Nav.ClipboardPasteAction;
                Nav.ClipboardPasteAction = paReplace;
                TScopeExit Restore([&] { Nav.ClipboardPasteAction = Action; });
                for (Integer K = S.Left + 1; K <= S.Right; ++K)
                    PasteFunc(K, S.Top, C, R);
            }
        }
    }
    ImportNotification(isImportDone, -1);
    CellsLoaded();
}

// The smart part of a selection paste: one value fills the selection; two or more in one row or
// column continue as a date, time, whole-number or decimal series, or repeat as a pattern.
void TDidAririzEvar::SmartPaste(const TGridRect& S, Integer N, Integer Lines, Integer Fields)
{
    PasteStart();
    const bool Always = Navigation()->AllowClipboardAlways;
    const Int64 Selected = Int64(S.Right - S.Left + 1) * (S.Bottom - S.Top + 1);
    // The selection is in shown cells; a text is read from, and a check box looked up in, the
    // cell that stores it.
    auto At = [](Integer C, Integer R) { return TDisplCell{TDisplCol(C), TDisplRow(R)}; };
    auto Stored = [&](TDisplCell D) { return TStoredCell{RealCol(D.Col), D.Row}; };
    auto ShownText = [&](TDisplCell D) { return GetGridCell(Stored(D)); };
    // As in the text paste, the fixed columns on the right, the footer rows and the covered cells
    // of a merged block take no value: it would land where no cell shows it.
    // Nor do the rows grouping made (a group's header or summary): their texts are no data.
    auto Open = [&](TDisplCell D) {
        return D.Row.Value() < RowCount() && !IsFarFixedCell(D) && !IsMergedNonBaseCell(Stored(D)) &&
               !GroupMadeRow(RealRowIndex(D.Row.Value()));
    };
    const TDisplCell TopLeft = At(S.Left, S.Top);

    if (N == 1 && Selected > 1) {
        const TStoredCell First = Stored(TopLeft);
        const Integer FC = First.Col.Value(), FR = First.Row.Value();
        // The value the clipboard brought; the first cell's own text only where the paste read
        // no value (the first cell may have refused it and kept a text nobody pasted).
        AnsiString V = GetGridCell(First);
        bool State = false;
        if (FFirstPasted)
            V = *FFirstPasted;
        else if (HasCheckBox(FC, FR) && GetCheckBoxState(FC, FR, State))
            V = State ? GetCheckTrue(FC, FR) : GetCheckFalse(FC, FR);
        for (Integer C = S.Left; C <= S.Right; ++C)
            for (Integer R = S.Top; R <= S.Bottom; ++R) {
                const TDisplCell D = At(C, R);
                if (!Open(D) || (!Always && !IsEditable(Stored(D).Col, D.Row)))
                    continue;
                AnsiString W = V;
                bool Allow = true;
                // The first cell was offered the value by the paste itself, and took or refused
                // it, unless the paste offered it none (a cell stream lands in no cell of a
                // merged block): then it is offered here as every other cell is.
                const bool Offered = D == TopLeft && FFirstPasted && FFirstOffered;
                const bool Ask = D != TopLeft || (FFirstPasted && !FFirstOffered);
                if (Ask && OnClipboardBeforePasteCell)
                    OnClipboardBeforePasteCell(this, C, R, W, Allow);
                FPastedRows.clear();
                if (Allow && !Offered) {
                    PasteInCell(D, W);
                    FPastedRows.push_back(R);
                }
                PasteNotify(FCopyOrigin, TGridRect{C, R, C, R}, coCopy);
                if (Ask && OnClipboardAfterPasteCell)
                    OnClipboardAfterPasteCell(this, C, R, W);
            }
    }

    const bool OneCol = S.Left == S.Right, OneRow = S.Top == S.Bottom;
    if (N >= 2 && (OneCol || OneRow) && Selected > 1) {
        std::vector<TDisplCell> Targets;
        for (Integer R = S.Top; R <= S.Bottom; ++R)
            for (Integer C = S.Left; C <= S.Right; ++C)
                Targets.push_back(At(C, R));
        // Offers a value to one editable cell; AfterAlways fires the after-paste event also for
        // a refused value.
        auto Put = [&](TDisplCell D, AnsiString V, bool AfterAlways) {
            if (!Open(D) || !IsEditable(Stored(D).Col, D.Row))
                return;
            const bool TL = D == TopLeft;
            bool Allow = true;
            if (!TL && OnClipboardBeforePasteCell)
                OnClipboardBeforePasteCell(this, D.Col.Value(), D.Row.Value(), V, Allow);
            if (Allow) {
                PasteInCell(D, V);
                // A row the series or pattern writes is a pasted row as any other.
                if (ShowModified()->Enabled)
                    SetRowModified(D.Row.Value(), true);
            }
            if (!TL && (Allow || AfterAlways) && OnClipboardAfterPasteCell)
                OnClipboardAfterPasteCell(this, D.Col.Value(), D.Row.Value(), V);
        };
        const AnsiString A = ShownText(TopLeft);
        const AnsiString B = ShownText(OneCol ? At(S.Left, S.Top + 1) : At(S.Left + 1, S.Top));
        const char DecSep = FormatSettings.DecimalSeparator;
        Integer IA = 0, IB = 0;
        try {
            if (IsDateOrTime(A) && IsDateOrTime(B)) {
                const TDateTime DA = DateOrTimeOf(A), DB = DateOrTimeOf(B);
                Word YA, MA_, DA_, YB, MB, DB_;
                DecodeDate(DA, YA, MA_, DA_);
                DecodeDate(DB, YB, MB, DB_);
                const bool AsDate = Contains(A, FormatSettings.DateSeparator);
                TDateTime V = DA;
                for (std::size_t I = 0; I < Targets.size(); ++I) {
                    if (I > 0)
                        V = GetNextDate(V, Word(YB - YA), Word(MB - MA_), Word(DB_ - DA_), DB - DA);
                    Put(Targets[I], AsDate ? DateToStr(V) : TimeToStr(V), true);
                }
            } else if (!Contains(A, DecSep) && !Contains(B, DecSep) && TryStrToInt(A, IA) &&
                       TryStrToInt(B, IB)) {
                const Int64 Step = Int64(IB) - IA;
                for (std::size_t I = 0; I < Targets.size(); ++I)
                    Put(Targets[I], IntToStr(Int64(IA) + Step * Int64(I)), false);
            } else if (Contains(A, DecSep) || Contains(B, DecSep)) {
                const Extended FA = StrToFloat(A), FB = StrToFloat(B);
                for (std::size_t I = 0; I < Targets.size(); ++I)
                    Put(Targets[I], Format(FloatFormat(), {FA + (FB - FA) * Extended(I)}), false);
            } else if (OneCol) {
                // The pattern repeats every pasted line: a text ending in a line end counts one
                // more in N than it has lines.
                const Integer P = Fields == 1 && Lines >= 1 && Lines <= N ? Lines : N - 1;
                for (Integer R = S.Top + P; P > 0 && R <= S.Bottom; ++R)
                    Put(At(S.Left, R), ShownText(At(S.Left, R - P)), false);
            } else {
                const Integer P = Lines == 1 && Fields >= 1 && Fields <= N ? Fields : N;
                for (Integer C = S.Left + P; P > 0 && C <= S.Right; ++C)
                    Put(At(C, S.Top), ShownText(At(C - P, S.Top)), false);
            }
        } catch (const EConvertError&) {
            // A value that does not convert ends the series where it stands.
        }
    }
    PasteDone();
}

void TDidAririzEvar::CorrectSelection()
{
    // The selection is in shown cells, so the blocks at its corners are taken as shown.
    const TGridRect S = Selection();
    TGridRect N = S;
    const TGridRect TL = ShownBlock(S.Left, S.Top);
    N.Left = std::min(N.Left, TL.Left);
    N.Top = std::min(N.Top, TL.Top);
    const TGridRect BR = ShownBlock(S.Right, S.Bottom);
    N.Right = std::max(N.Right, BR.Right);
    N.Bottom = std::max(N.Bottom, BR.Bottom);
    if (N.Left != S.Left || N.Top != S.Top || N.Right != S.Right || N.Bottom != S.Bottom)
        SetSelection(N);
}

// ---- Keys ---------------------------------------------------------------------------------------

bool TDidAririzEvar::ClipboardShortCut(Word Key, TShiftState Shift)
{
    if (!Navigation()->AllowClipboardShortCuts || Key == 0)
        return false;
    const bool Ctrl = Shift.Contains(ssCtrl), ShiftKey = Shift.Contains(ssShift);
    enum { None, Cut, Paste, Copy } Action = None;
    if (Ctrl && Key == 'X')
        Action = Cut;
    else if (Ctrl && Key == 'V')
        Action = Paste;
    else if (Ctrl && (Key == VK_INSERT || Key == 'C'))
        Action = Copy;
    else if (ShiftKey && Key == VK_INSERT)
        Action = Paste;
    else if (ShiftKey && Key == VK_DELETE)
        Action = Cut;
    if (Action == None)
        return false;
    bool Allow = true;
    const TClipboardEvent& Event = Action == Cut     ? OnClipboardCut
                                   : Action == Paste ? OnClipboardPaste
                                                     : OnClipboardCopy;
    if (Event)
        Event(this, Allow);
    if (!Allow)
        return true;
    if (Action == Cut)
        CutSelectionToClipboard();
    else if (Action == Paste)
        PasteSelectionFromClipboard();
    else
        CopySelectionToClipboard();
    return true;
}
