#include "RudUvud/core/BaseGrid.h"
#include "RudUvud/core/UndoRedo.h"

#include "RudUvud/support/DerOdoz.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Gdi.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <limits>
#include <memory>

// ---- TCellProperties ------------------------------------------------------------------------------

static_assert(sizeof(TCellProperties) <= 48, "a cell record keeps its common fields in 48 bytes");

TCellProperties::TCellProperties(TBaseGrid* AOwner, Integer ACol, Integer ARow)
    : FOwnerCol(ACol), FOwnerRow(ARow)
{
    if (AOwner) {
        FWordWrap = AOwner->DefaultWordWrap();
        Extra().Owner = AOwner;
    }
}

TCellProperties::TCellProperties(TBaseGrid* AOwner, Integer ACol, Integer ARow, TInStore)
    : FOwnerCol(ACol), FOwnerRow(ARow), FWordWrap(AOwner->DefaultWordWrap()), FInStore(true)
{
}

TCellProperties::~TCellProperties()
{
    if (IsBlockBase())
        if (TCellRecordStore* S = Store())
            S->BlockBaseChanged(false);
}

void TCellProperties::SetBlockPlace(bool Base, Integer SpanX, Integer SpanY)
{
    const bool Was = IsBlockBase();
    FIsBaseCell = Base;
    FCellSpanX = SpanX;
    FCellSpanY = SpanY;
    if (Was != IsBlockBase())
        if (TCellRecordStore* S = Store())
            S->BlockBaseChanged(!Was);
}

void TCellProperties::operator delete(TCellProperties* P, std::destroying_delete_t)
{
    TCellRecordStore* S = P->Store();
    P->~TCellProperties();
    if (S)
        S->Release(P);
    else
        ::operator delete(P);
}

bool TCellProperties::HoldsAsMade(const TImage& Made) const
{
    TImage Now = TakeImage(), Was = Made;
    const TExtra NowExtra = Now.Extra.value_or(TExtra{}), WasExtra = Was.Extra.value_or(TExtra{});
    Now.Extra.reset();
    Was.Extra.reset();
    Now.OwnerCol = Was.OwnerCol;
    Now.OwnerRow = Was.OwnerRow;
    return NowExtra == WasExtra && Now == Was;
}

TCellProperties::TImage TCellProperties::TakeImage() const
{
    TImage I;
    if (FExtra)
        I.Extra = *FExtra;
    I.OwnerCol = FOwnerCol;
    I.OwnerRow = FOwnerRow;
    I.BrushColor = FBrushColor;
    I.FontColor = FFontColor;
    I.CellSpanX = FCellSpanX;
    I.CellSpanY = FCellSpanY;
    I.FontSize = FFontSize;
    I.FontName = FFontName;
    I.BrushStyle = FBrushStyle;
    I.FontStyle = FFontStyle;
    I.Alignment = FAlignment;
    I.VAlignment = FVAlignment;
    I.CalcType = FCalcType;
    I.Editor = FEditor;
    I.GradientDirection = FGradientDirection;
    I.WordWrap = FWordWrap;
    I.IsBaseCell = FIsBaseCell;
    I.ReadOnly = FReadOnly;
    I.WideFontSize = FWideFontSize;
    I.NameInExtra = FNameInExtra;
    return I;
}

void TCellProperties::PutImage(const TImage& I)
{
    if (I.Extra)
        Extra() = *I.Extra;
    else
        FExtra.reset();
    FOwnerCol = I.OwnerCol;
    FOwnerRow = I.OwnerRow;
    FBrushColor = I.BrushColor;
    FFontColor = I.FontColor;
    SetBlockPlace(I.IsBaseCell, I.CellSpanX, I.CellSpanY);
    FFontSize = I.FontSize;
    FFontName = I.FontName;
    FBrushStyle = I.BrushStyle;
    FFontStyle = I.FontStyle;
    FAlignment = I.Alignment;
    FVAlignment = I.VAlignment;
    FCalcType = I.CalcType;
    FEditor = I.Editor;
    FGradientDirection = I.GradientDirection;
    FWordWrap = I.WordWrap;
    FReadOnly = I.ReadOnly;
    FWideFontSize = I.WideFontSize;
    FNameInExtra = I.NameInExtra;
}

TBaseGrid* TCellProperties::OwnerGrid() const
{
    if (TCellRecordStore* S = Store())
        return S->Owner();
    return FExtra ? FExtra->Owner : nullptr;
}

void TCellProperties::Assign(TPersistent* Source)
{
    auto* S = dynamic_cast<TCellProperties*>(Source);
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    if (S == this)
        return;
    SetBlockPlace(S->FIsBaseCell, S->FCellSpanX, S->FCellSpanY);
    FOwnerRow = S->FOwnerRow;
    FOwnerCol = S->FOwnerCol;
    FAlignment = S->FAlignment;
    SetBorderColor(S->BorderColor());
    SetBorderWidth(S->BorderWidth());
    FBrushColor = S->FBrushColor;
    FBrushStyle = S->FBrushStyle;
    FFontColor = S->FFontColor;
    FFontStyle = S->FFontStyle;
    SetFontName(S->FontName());
    SetFontSize(S->FontSize());
    FReadOnly = S->FReadOnly;
    FEditor = S->FEditor;
    FVAlignment = S->FVAlignment;
    FWordWrap = S->FWordWrap;
    SetNodeLevel(S->NodeLevel());
    SetControl(S->Control());
}

TFontStyles TCellProperties::FontStyle() const
{
    TFontStyles R;
    for (unsigned I = 0; I < 4; ++I)
        if (FFontStyle >> I & 1u)
            R.Include(static_cast<TFontStyle>(I));
    return R;
}

void TCellProperties::SetFontStyle(TFontStyles V)
{
    unsigned Bits = 0;
    for (unsigned I = 0; I < 4; ++I)
        if (V.Contains(static_cast<TFontStyle>(I)))
            Bits |= 1u << I;
    FFontStyle = Bits;
}

void TCellProperties::SetFontSize(Integer V)
{
    if (V >= INT16_MIN && V <= INT16_MAX) {
        FFontSize = static_cast<std::int16_t>(V);
        FWideFontSize = false;
        return;
    }
    Extra().FontSize = V;
    FWideFontSize = true;
}

const AnsiString& TCellProperties::FontName() const
{
    static const AnsiString Empty;
    if (FNameInExtra)
        return FExtra->FontName;
    if (TCellRecordStore* S = Store())
        return S->Name(FFontName);
    return Empty;
}

void TCellProperties::SetFontName(const AnsiString& V)
{
    TCellRecordStore* S = Store();
    const std::uint16_t Id = S ? S->NameId(V) : TCellRecordStore::NoName;
    if (Id != TCellRecordStore::NoName) {
        FFontName = Id;
        FNameInExtra = false;
        if (FExtra)
            FExtra->FontName.clear();
        return;
    }
    if (!V.empty() || FExtra || FNameInExtra) {
        // Assigned before the flag changes: V may be this record's own name.
        Extra().FontName = V;
        FNameInExtra = true;
    }
    FFontName = TCellRecordStore::EmptyName;
}

TPoint TCellProperties::GetBaseCell(Integer ACol, Integer ARow) const
{
    if (!FIsBaseCell && FCellSpanX != -1 && FCellSpanY != -1)
        return TPoint{ACol - FCellSpanX, ARow - FCellSpanY};
    return TPoint{ACol, ARow};
}

void TCellProperties::Repaint()
{
    if (TBaseGrid* G = OwnerGrid())
        G->RepaintCell(FOwnerCol, FOwnerRow);
}

void TCellProperties::SetBrushColor(TColor V)
{
    FBrushColor = V;
    Repaint();
}

void TCellProperties::SetBrushColorTo(TColor V)
{
    if (V != clNone || FExtra)
        Extra().BrushColorTo = V;
    Repaint();
}

void TCellProperties::SetVAlignment(TVAlignment V)
{
    FVAlignment = static_cast<unsigned>(V) & 3u;
    Repaint();
}

void TCellProperties::SetWordWrap(bool V)
{
    FWordWrap = V;
    Repaint();
}

// ---- TBaseGrid: construction ------------------------------------------------------------------------

TBaseGrid::TBaseGrid(TComponent* AOwner) : TStringGrid(AOwner)
{
    TStringGrid::SetGridLineWidth(0);
    TStringGrid::SetDefaultDrawing(false);
}

TBaseGrid::~TBaseGrid()
{
    ClearProps();
    // Records the cell scan did not reach (rows beyond the counts, rows parked elsewhere) go too.
    for (void* Slot : FRecordStore.LiveSlots())
        FreeCellRecord(static_cast<TCellProperties*>(Slot));
}

void TBaseGrid::FreeCellRecord(TCellProperties* CP)
{
    if (!CP || !FRecordStore.Holds(CP))
        return;
    if (FFreedKept) {
        FFreedKept->Records.push_back(CP);
        return;
    }
    TObject* G = CP->GraphicObject();
    if (G && G != FSharedGraphic && G->ClassName() == "TCellGraphic")
        delete G;
    delete CP;
}

void TBaseGrid::Notification(TComponent* AComponent, TOperation Operation)
{
    TStringGrid::Notification(AComponent, Operation);
    if (Operation == opRemove && FUndoRedo && AComponent == static_cast<TComponent*>(FUndoRedo))
        FUndoRedo = nullptr;
}

// ---- Published properties -------------------------------------------------------------------------

void TBaseGrid::SetActiveRowShow(bool Value)
{
    if (FActiveRowShow == Value)
        return;
    FActiveRowShow = Value;
    Invalidate();
}

void TBaseGrid::SetActiveRowColor(TColor Value)
{
    if (FActiveRowColor == Value)
        return;
    FActiveRowColor = Value;
    Invalidate();
}

void TBaseGrid::SetDefaultDrawing(bool Value)
{
    FOwnDefaultDrawing = Value;
    TStringGrid::SetDefaultDrawing(false);
}

void TBaseGrid::SetGridLineWidth(Integer Value)
{
    FGridLineWidth2 = Value;
    TStringGrid::SetGridLineWidth(0);
    Invalidate();
}

void TBaseGrid::SetGridLineColor(TColor Value)
{
    FGridLineColor = Value;
    Invalidate();
}

void TBaseGrid::SetGridFixedLineColor(TColor Value)
{
    FGridFixedLineColor = Value;
    Invalidate();
}

void TBaseGrid::SetUndoRedo(TRudUvudUndoRedo* Value)
{
    // A step the grid holds open on the list it leaves (a paste under way) is joined there: what
    // it recorded on that list stays one step of it.
    if (FUndoRedo && FUndoRedo != Value && FUndoRedo->Holding())
        FUndoRedo->JoinHeld();
    FUndoRedo = Value;
    if (Value) {
        // Each side is told when the other goes away.
        Value->LinkGrid(this);
        Value->FreeNotification(this);
    }
}

void TBaseGrid::SetSelectionStyle(TGridSelectionStyle Value)
{
    if (FSelectionStyle == Value)
        return;
    FSelectionStyle = Value;
    Invalidate();
}

void TBaseGrid::SetShowSelection(bool Value)
{
    if (FShowSelection == Value)
        return;
    FShowSelection = Value;
    Invalidate();
}

// ---- Virtual operations: base behaviour ---------------------------------------------------------

bool TBaseGrid::IsFixed(Integer, Integer)
{
    return false;
}
Integer TBaseGrid::NodeIndent(Integer)
{
    return 0;
}
bool TBaseGrid::HasNodes()
{
    return false;
}
void TBaseGrid::FloatFooterUpdate() {}
void TBaseGrid::CellTextChange(Integer, Integer) {}
bool TBaseGrid::HasCustomCellBorder()
{
    return false;
}
Integer TBaseGrid::DisplColIndex(Integer ACol)
{
    return ACol;
}

void TBaseGrid::GetDisplText(Integer ACol, Integer ARow, AnsiString& Value)
{
    if (OnGetDisplText)
        OnGetDisplText(this, ACol, ARow, Value);
}

void TBaseGrid::GetDisplWideText(Integer ACol, Integer ARow, WideString& Value)
{
    if (OnGetDisplWideText)
        OnGetDisplWideText(this, ACol, ARow, Value);
}

void TBaseGrid::GetDefaultProps(Integer, Integer, TFont* AFont, TBrush* ABrush, TColor& ColorTo,
                                TColor& MirrorColor, TColor& MirrorColorTo, TAlignment& HAlign,
                                TVAlignment& VAlign, bool& WordWrap, TCellGradientDirection& GradientDir)
{
    AFont->Assign(Font());
    ABrush->SetColor(Color());
    ColorTo = clNone;
    MirrorColor = clNone;
    MirrorColorTo = clNone;
    HAlign = taLeftJustify;
    VAlign = vtaTop;
    WordWrap = FDefaultWordWrap;
    GradientDir = GradientVertical;
}

void TBaseGrid::GetVisualProperties(Integer, Integer, TGridDrawState&, bool, bool, bool, TBrush*, TColor&,
                                    TColor&, TColor&, TFont*, TAlignment&, TVAlignment&, bool&,
                                    TCellGradientDirection&)
{
}

// ---- Cell property store ----------------------------------------------------------------------------

TCellProperties* TBaseGrid::RecordAt(Integer ACol, Integer ARow) const
{
    if (ACol < 0 || ARow < 0)
        return nullptr;
    // Only live records of this grid count, found by address without touching the object: a user
    // object placed in the raw slot is never taken for one, and a slot still pointing at a record
    // freed through another slot that shared it reads as empty.
    return AsRecord(Objects(ACol, ARow));
}

bool TBaseGrid::HasCellProperties(Integer ACol, Integer ARow) const
{
    return RecordAt(ACol, ARow) != nullptr;
}

void TBaseGrid::RecordHandedOut(Integer, Integer) {}

TCellProperties* TBaseGrid::GetCellProperties(Integer ACol, Integer ARow)
{
    if (TCellProperties* CP = RecordAt(ACol, ARow)) {
        RecordHandedOut(ACol, ARow);
        return CP;
    }
    // An object the program put in the slot stays the cell's: the new record holds it, as it
    // holds one set on the cell (a merge or a column moved into a block would lose it otherwise).
    TObject* Own = Objects(ACol, ARow);
    // Held until the cell owns it: a record the cell never took goes back to the store.
    std::unique_ptr<TCellProperties> Held(new (FRecordStore.Allocate())
                                              TCellProperties(this, ACol, ARow, TCellProperties::TInStore{}));
    SetObjects(ACol, ARow, Held.get());
    TCellProperties* CP = Held.release();
    FPropsCreated = true;
    SeedRecord(CP, ACol, ARow);
    CP->SetCellObject(Own);
    return CP;
}

void TBaseGrid::SeedRecord(TCellProperties* CP, Integer ACol, Integer ARow)
{
    auto F = std::make_unique<TFont>();
    auto B = std::make_unique<TBrush>();
    TColor ColorTo = clNone, MirrorColor = clNone, MirrorColorTo = clNone;
    TAlignment HAlign = taLeftJustify;
    TVAlignment VAlign = vtaTop;
    bool WW = FDefaultWordWrap;
    TCellGradientDirection GD = GradientVertical;
    GetDefaultProps(ACol, ARow, F.get(), B.get(), ColorTo, MirrorColor, MirrorColorTo, HAlign, VAlign, WW,
                    GD);
    CP->SetCalcType(acNONE);
    CP->SetAlignment(HAlign);
    // Seeding writes the fields directly: a new record needs no repaint of its cell.
    CP->FVAlignment = static_cast<unsigned>(VAlign) & 3u;
    CP->FWordWrap = WW;
    CP->SetFontName(F->Name());
    CP->SetFontSize(F->Size());
    CP->SetFontStyle(F->Style());
    CP->SetFontColor(F->Color());
    CP->FBrushColor = B->Color();
    if (ColorTo != clNone)
        CP->Extra().BrushColorTo = ColorTo;
    CP->SetGradientDirection(GD);
}

void TBaseGrid::SetCellProperties(Integer ACol, Integer ARow, TCellProperties* Value)
{
    TCellProperties* Old = RecordAt(ACol, ARow);
    if (Old && Old != Value)
        FreeCellRecord(Old);
    SetObjects(ACol, ARow, Value);
}

TObject* TBaseGrid::GetObjectEx(Integer ACol, Integer ARow) const
{
    TCellProperties* CP = RecordAt(ACol, ARow);
    return CP ? CP->CellObject() : nullptr;
}

void TBaseGrid::SetObjectEx(Integer ACol, Integer ARow, TObject* Obj)
{
    // A cell with an empty text may be skipped by code that walks only filled cells, so the blank
    // is written for the moment the record is created and taken away again afterwards. Empty is
    // what the cell stores: a display text handler's answer must neither keep the blank in a cell
    // it shows filled nor have a stored text overwritten because it shows the cell empty.
    const bool Empty = StoredCellText(ACol, ARow).empty();
    if (Empty)
        SetCellEx(ACol, ARow, " ");
    GetCellProperties(ACol, ARow)->SetCellObject(Obj);
    if (Empty)
        SetCellEx(ACol, ARow, "");
}

// The first shown cell of a block whose base row is hidden holds the base cell's graphic.
TObject* TBaseGrid::GetGraphicObjectEx(Integer ACol, Integer ARow) const
{
    TCellProperties* CP = LookRecordAt(ACol, ARow);
    return CP ? CP->GraphicObject() : nullptr;
}

void TBaseGrid::SetGraphicObjectEx(Integer ACol, Integer ARow, TObject* Obj)
{
    if (ComponentState().Contains(csDestroying))
        return;
    // Read as SetObjectEx does: the stored text, not the displayed one.
    const bool Empty = StoredCellText(ACol, ARow).empty();
    if (Empty)
        SetCellEx(ACol, ARow, " ");
    TCellProperties* CP = LookRecordAt(ACol, ARow);
    (CP ? CP : GetCellProperties(ACol, ARow))->SetGraphicObject(Obj);
    if (Empty)
        SetCellEx(ACol, ARow, "");
}

void TBaseGrid::ClearPropCell(Integer ACol, Integer ARow)
{
    TCellProperties* CP = RecordAt(ACol, ARow);
    if (!CP)
        return;
    SetObjects(ACol, ARow, nullptr);
    FreeCellRecord(CP);
}

void TBaseGrid::ClearPropRect(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2)
{
    if (!FPropsCreated || ACol2 < ACol1)
        return;
    ACol1 = std::max<Integer>(ACol1, 0);
    ARow1 = std::max<Integer>(ARow1, 0);
    for (Integer C = ACol1; C <= ACol2; ++C)
        for (Integer R = ARow1; R <= ARow2; ++R) {
            TCellProperties* CP = RecordAt(C, R);
            if (!CP)
                continue;
            SetObjects(C, R, nullptr);
            FreeCellRecord(CP);
        }
}

void TBaseGrid::ClearPropRow(Integer ARow)
{
    ClearPropRect(0, ARow, ColCount() - 1, ARow);
}

void TBaseGrid::ClearProps()
{
    ClearPropRect(0, 0, ColCount() - 1, RowCount() - 1);
}

void TBaseGrid::CopyRows(Integer ToRow, Integer FromRow)
{
    for (Integer C = 0; C < ColCount(); ++C) {
        SetCellEx(C, ToRow, GetCellEx(C, FromRow));
        SetObjects(C, ToRow, Objects(C, FromRow));
    }
}

void TBaseGrid::CopyCols(Integer ToCol, Integer FromCol)
{
    for (Integer R = 0; R < RowCount(); ++R) {
        SetCells(ToCol, R, Cells(FromCol, R));
        SetObjects(ToCol, R, Objects(FromCol, R));
    }
}

void TBaseGrid::NilRow(Integer ARow)
{
    for (Integer C = 0; C < ColCount(); ++C) {
        SetObjects(C, ARow, nullptr);
        SetCellEx(C, ARow, "");
    }
}

void TBaseGrid::NilCol(Integer ACol)
{
    for (Integer R = 0; R < RowCount(); ++R) {
        SetObjects(ACol, R, nullptr);
        SetCellEx(ACol, R, "");
    }
}

void TBaseGrid::NilCell(Integer ACol, Integer ARow)
{
    SetCellEx(ACol, ARow, "");
    SetObjects(ACol, ARow, nullptr);
}

// ---- Merged cells ------------------------------------------------------------------------------

TBaseGrid::TBlockBase TBaseGrid::BlockBase(Integer ACol, Integer ARow) const
{
    TBlockBase B;
    B.Col = ACol;
    B.RealRow = BlockRealRow(ARow);
    B.Top = B.Bottom = ARow;
    TCellProperties* CP = RecordAt(ACol, ARow);
    if (!CP)
        return B;
    const bool Covered = !CP->IsBaseCell() && CP->CellSpanX() != -1 && CP->CellSpanY() != -1;
    if (!Covered) {
        B.Record = CP;
    } else {
        const Integer DX = CP->CellSpanX(), DY = CP->CellSpanY();
        B.Col = ACol - DX;
        if (DY == 0) {
            B.Record = RecordAt(B.Col, ARow);
        } else {
            // The offset is a distance in real rows: rows hidden inside the block since it was
            // merged do not move its base.
            B.RealRow -= DY;
            if (B.RealRow >= 0 && BlockRowHidden(B.RealRow)) {
                const TGridCell* H = BlockHiddenCell(B.Col, B.RealRow);
                B.Record = H ? AsRecord(H->Object) : nullptr;
                B.Hidden = true;
            } else if (B.RealRow >= 0) {
                B.Record = RecordAt(B.Col, BlockShownRow(B.RealRow));
            }
        }
        // A covered cell whose base lost its record acts as an unmerged cell.
        if (!B.Record) {
            B = TBlockBase{};
            B.Col = ACol;
            B.RealRow = BlockRealRow(ARow);
            B.Top = B.Bottom = ARow;
            return B;
        }
    }
    B.SpanX = std::max<Integer>(B.Record->CellSpanX(), 0);
    B.SpanY = std::max<Integer>(B.Record->CellSpanY(), 0);
    if (B.SpanY > 0) {
        B.Top = std::min(ARow, BlockShownRow(B.RealRow));
        // The last shown row of the block: the one before the first shown row after it.
        B.Bottom = std::max(ARow, BlockShownRow(B.RealRow + B.SpanY + 1) - 1);
    }
    return B;
}

TCellProperties* TBaseGrid::BaseRecordOf(Integer ACol, Integer ARow, TPoint* Base) const
{
    const TBlockBase B = BlockBase(ACol, ARow);
    if (Base)
        *Base = TPoint{B.Col, B.Top};
    return B.Record;
}

TCellProperties* TBaseGrid::LookRecordAt(Integer ACol, Integer ARow) const
{
    TCellProperties* CP = RecordAt(ACol, ARow);
    if (!CP || CP->IsBaseCell())
        return CP;
    const TBlockBase B = BlockBase(ACol, ARow);
    return B.Hidden && B.Col == ACol && B.Top == ARow ? B.Record : CP;
}

TPoint TBaseGrid::BaseCell(Integer ACol, Integer ARow) const
{
    const TBlockBase B = BlockBase(ACol, ARow);
    return TPoint{B.Col, B.Top};
}

AnsiString TBaseGrid::BaseText(Integer ACol, Integer ARow) const
{
    const TBlockBase B = BlockBase(ACol, ARow);
    if (B.Hidden) {
        const TGridCell* H = BlockHiddenCell(B.Col, B.RealRow);
        return H ? H->Text : AnsiString();
    }
    return Cells(B.Col, B.Top);
}

void TBaseGrid::SetBaseText(Integer ACol, Integer ARow, const AnsiString& Value)
{
    const TBlockBase B = BlockBase(ACol, ARow);
    if (B.Hidden) {
        if (TGridCell* H = BlockHiddenCell(B.Col, B.RealRow))
            H->Text = Value;
        RepaintCell(ACol, ARow);
        return;
    }
    SetCells(B.Col, B.Top, Value);
}

bool TBaseGrid::IsBaseCell(Integer ACol, Integer ARow) const
{
    TCellProperties* CP = RecordAt(ACol, ARow);
    if (!CP || CP->IsBaseCell())
        return true;
    // The first shown cell of a block whose base row is hidden stands for the base in view (it is
    // painted, printed and exported as the block; its own record still marks it covered).
    const TBlockBase B = BlockBase(ACol, ARow);
    return B.Hidden && B.Col == ACol && B.Top == ARow;
}

bool TBaseGrid::IsBaseCellEx(Integer ACol, Integer ARow, Integer& BaseCol, Integer& BaseRow) const
{
    const TPoint B = BaseCell(ACol, ARow);
    BaseCol = B.X;
    BaseRow = B.Y;
    return B.X == ACol && B.Y == ARow;
}

bool TBaseGrid::IsMergedCell(Integer ACol, Integer ARow) const
{
    TCellProperties* CP = RecordAt(ACol, ARow);
    return CP && (CP->CellSpanX() > 0 || CP->CellSpanY() > 0);
}

bool TBaseGrid::IsMergedNonBaseCell(Integer ACol, Integer ARow) const
{
    TCellProperties* CP = RecordAt(ACol, ARow);
    return CP && (CP->CellSpanX() > 0 || CP->CellSpanY() > 0) && !CP->IsBaseCell();
}

bool TBaseGrid::IsXMergedCell(Integer ACol, Integer ARow) const
{
    TCellProperties* B = BaseRecordOf(ACol, ARow);
    return B && B->CellSpanX() > 0;
}

bool TBaseGrid::IsYMergedCell(Integer ACol, Integer ARow) const
{
    TCellProperties* B = BaseRecordOf(ACol, ARow);
    return B && B->CellSpanY() > 0;
}

TPoint TBaseGrid::CellSpan(Integer ACol, Integer ARow) const
{
    TCellProperties* CP = RecordAt(ACol, ARow);
    if (!CP || CP->CellSpanX() == -1 || CP->CellSpanY() == -1)
        return TPoint{0, 0};
    const TBlockBase B = BlockBase(ACol, ARow);
    if (!B.Record || B.Record->CellSpanX() < 0 || B.Record->CellSpanY() < 0)
        return TPoint{0, 0};
    // In display rows: the block's shown part.
    return TPoint{B.SpanX, B.Bottom - B.Top};
}

TPoint TBaseGrid::CellExt(Integer ACol, Integer ARow) const
{
    const TPoint S = CellSpan(ACol, ARow);
    if (S.X == 0 && S.Y == 0)
        return TPoint{0, 0};
    const TPoint B = BaseCell(ACol, ARow);
    return TPoint{B.X + S.X - ACol, B.Y + S.Y - ARow};
}

TGridRect TBaseGrid::FullCell(Integer ACol, Integer ARow) const
{
    const TPoint B = BaseCell(ACol, ARow);
    const TPoint S = CellSpan(ACol, ARow);
    return TGridRect{B.X, B.Y, B.X + S.X, B.Y + S.Y};
}

void TBaseGrid::MergeCells(Integer ACol, Integer ARow, Integer NCols, Integer NRows)
{
    // Blocks reaching before the first cell have no place in the store.
    if (ACol < 0 || ARow < 0 || NCols < 1 || NRows < 1)
        return;
    // The block takes the real rows from the first display row's to the last one's: rows hidden
    // between them are in it too, their cells covered in their store entries.
    MergeRealRows(ACol, BlockRealRow(ARow), NCols, BlockRealRow(ARow + NRows - 1));
}

void TBaseGrid::MergeRealRows(Integer ACol, Integer Top, Integer NCols, Integer Last)
{
    if (ACol < 0 || Top < 0 || NCols < 1 || Last < Top)
        return;
    // The block takes the place of every block it reaches: a block it covered in part would keep
    // its other cells, named as covered by a base that now stands for another block.
    for (Integer I = ACol; I < ACol + NCols; ++I)
        for (Integer J = Top; J <= Last; ++J) {
            const TCellProperties* CP = RealRecordAt(I, J);
            if (!CP || CP->CellSpanX() < 0 || CP->CellSpanY() < 0)
                continue;
            const Integer BC = CP->IsBaseCell() ? I : I - CP->CellSpanX();
            const Integer BR = CP->IsBaseCell() ? J : J - CP->CellSpanY();
            const TCellProperties* BP = BC == I && BR == J ? CP : RealRecordAt(BC, BR);
            if (BP && BP->IsBaseCell() && BP->CellSpanX() >= 0 && BP->CellSpanY() >= 0 &&
                (BP->CellSpanX() > 0 || BP->CellSpanY() > 0) && BC + BP->CellSpanX() >= I &&
                BR + BP->CellSpanY() >= J)
                SplitRealBlock(BC, BR);
        }
    for (Integer I = ACol; I < ACol + NCols; ++I)
        for (Integer J = Top; J <= Last; ++J) {
            TCellProperties* CP = RealCellProperties(I, J);
            if (!CP)
                continue;
            const bool Base = I == ACol && J == Top;
            CP->SetIsBaseCell(Base);
            CP->SetCellSpanX(Base ? NCols - 1 : I - ACol);
            CP->SetCellSpanY(Base ? Last - Top : J - Top);
        }
    // The shown part: from the first shown row at or after Top to the last one up to Last.
    for (Integer I = ACol; I < ACol + NCols; ++I)
        for (Integer J = BlockShownRow(Top); J < BlockShownRow(Last + 1); ++J)
            RepaintCell(I, J);
}

TCellProperties* TBaseGrid::RealCellProperties(Integer ACol, Integer ARealRow)
{
    if (ACol < 0 || ARealRow < 0)
        return nullptr;
    if (!BlockRowHidden(ARealRow))
        return GetCellProperties(ACol, BlockShownRow(ARealRow));
    TGridCell* H = BlockHiddenCell(ACol, ARealRow, true);
    if (!H)
        return nullptr;
    if (TCellProperties* CP = AsRecord(H->Object))
        return CP;
    // The program's object in the slot: the record holds it (as on a shown row).
    TObject* Own = H->Object;
    auto* CP =
        new (FRecordStore.Allocate()) TCellProperties(this, ACol, ARealRow, TCellProperties::TInStore{});
    H->Object = CP;
    FPropsCreated = true;
    // With the defaults of a shown cell: those of the row it shows before when shown again.
    SeedRecordAsShown(CP, ACol,
                      RowCount() <= 0 ? 0 : std::clamp<Integer>(BlockShownRow(ARealRow), 0, RowCount() - 1));
    CP->SetCellObject(Own);
    return CP;
}

void TBaseGrid::SeedRecordAsShown(TCellProperties* CP, Integer ACol, Integer ARow)
{
    if (ARow < 0 || ARow >= RowCount()) {
        SeedRecord(CP, ACol, std::max<Integer>(ARow, 0));
        return;
    }
    const TGridCell* There = CellStore().Find(ACol, ARow);
    TObject* Was = There ? There->Object : nullptr;
    CellStore().SetObject(ACol, ARow, CP);
    TScopeExit Back([&] { CellStore().SetObject(ACol, ARow, Was); });
    SeedRecord(CP, ACol, ARow);
}

TCellProperties* TBaseGrid::RealRecordAt(Integer ACol, Integer ARealRow) const
{
    if (ACol < 0 || ARealRow < 0)
        return nullptr;
    if (BlockRowHidden(ARealRow)) {
        const TGridCell* H = BlockHiddenCell(ACol, ARealRow);
        return H ? AsRecord(H->Object) : nullptr;
    }
    return RecordAt(ACol, BlockShownRow(ARealRow));
}

void TBaseGrid::SplitRealBlock(Integer ACol, Integer ARealRow)
{
    TCellProperties* BP = RealRecordAt(ACol, ARealRow);
    if (!BP || !BP->IsBaseCell())
        return;
    const Integer SX = std::max<Integer>(BP->CellSpanX(), 0);
    const Integer SY = std::max<Integer>(BP->CellSpanY(), 0);
    for (Integer I = ACol; I <= ACol + SX; ++I)
        for (Integer J = ARealRow; J <= ARealRow + SY; ++J)
            if (TCellProperties* P = RealRecordAt(I, J)) {
                P->SetIsBaseCell(true);
                P->SetCellSpanX(-1);
                P->SetCellSpanY(-1);
            }
    for (Integer I = ACol; I <= ACol + SX; ++I)
        for (Integer J = BlockShownRow(ARealRow); J < BlockShownRow(ARealRow + SY + 1); ++J)
            RepaintCell(I, J);
}

void TBaseGrid::UndoMergeBlock(Integer ACol, Integer ARealRow, Integer NCols, Integer NRows, bool Merge)
{
    if (Merge)
        MergeRealRows(ACol, ARealRow, NCols, ARealRow + NRows - 1);
    else
        SplitRealBlock(ACol, ARealRow);
}

void TBaseGrid::SplitCells(Integer ACol, Integer ARow)
{
    TCellProperties* CP = GetCellProperties(ACol, ARow);
    const TBlockBase B = BlockBase(ACol, ARow);
    TCellProperties* BP = B.Record;
    const Integer SX = BP ? std::max<Integer>(BP->CellSpanX(), 0) : 0;
    const Integer SY = BP ? std::max<Integer>(BP->CellSpanY(), 0) : 0;
    // Every cell of the block, in shown and hidden rows.
    for (Integer I = B.Col; I <= B.Col + SX; ++I)
        for (Integer J = B.RealRow; J <= B.RealRow + SY; ++J) {
            TCellProperties* P = nullptr;
            if (BlockRowHidden(J)) {
                const TGridCell* H = BlockHiddenCell(I, J);
                P = H ? AsRecord(H->Object) : nullptr;
            } else {
                P = RecordAt(I, BlockShownRow(J));
            }
            if (P) {
                P->SetIsBaseCell(true);
                P->SetCellSpanX(-1);
                P->SetCellSpanY(-1);
            }
        }
    CP->SetIsBaseCell(true);
    CP->SetCellSpanX(-1);
    CP->SetCellSpanY(-1);
    for (Integer I = B.Col; I <= B.Col + SX; ++I)
        for (Integer J = B.Top; J <= B.Bottom; ++J)
            RepaintCell(I, J);
}

Integer TBaseGrid::MinRowSpan(Integer ARow) const
{
    Integer Result = RowCount();
    for (Integer C = 0; C < ColCount(); ++C) {
        const Integer Y = CellSpan(C, ARow).Y;
        if (Y > 0 && Y < Result)
            Result = Y;
    }
    return Result;
}

Integer TBaseGrid::MaxRowSpan(Integer ARow) const
{
    Integer Result = 0;
    for (Integer C = 0; C < ColCount(); ++C)
        Result = std::max(Result, CellSpan(C, ARow).Y);
    return Result;
}

bool TBaseGrid::RowSpanIdentical(Integer ARow1, Integer ARow2) const
{
    bool Result = true, Merged = false;
    for (Integer C = 0; C < ColCount(); ++C) {
        if (CellSpan(C, ARow1).Y > 0 && CellSpan(C, ARow2).Y > 0) {
            Merged = true;
            if (BaseCell(C, ARow1).Y != BaseCell(C, ARow2).Y) {
                Result = false;
                break;
            }
        }
    }
    return Result && Merged;
}

bool TBaseGrid::ColSpanIdentical(Integer ACol1, Integer ACol2) const
{
    bool Result = true, Merged = false;
    for (Integer R = 0; R < RowCount(); ++R) {
        const Integer X1 = CellSpan(ACol1, R).X, X2 = CellSpan(ACol2, R).X;
        if (X1 > 0 && X2 > 0) {
            Merged = true;
            if (BaseCell(ACol1, R).X != BaseCell(ACol2, R).X) {
                Result = false;
                break;
            }
        } else if (X1 != X2) {
            Result = false;
            break;
        }
    }
    return Result && Merged;
}

TGridRect TBaseGrid::ShownBlock(Integer ACol, Integer ARow)
{
    const Integer RC = RealColIndex(ACol);
    const TBlockBase B = BlockBase(RC, ARow);
    if (!B.Record || (B.Col == RC && B.Top == ARow && B.SpanX == 0 && B.Bottom == ARow))
        return TGridRect{ACol, ARow, ACol, ARow};
    const Integer Left = B.Col == RC ? ACol : DisplColIndex(B.Col);
    // The last shown column of the block: the one before the first shown column after it.
    // (A record's span is whatever was stored in it: the column after the block is taken no
    // further than the last column a number can name.)
    const Integer After = static_cast<Integer>(
        std::min<Int64>(Int64(B.Col) + B.SpanX + 1, std::numeric_limits<Integer>::max()));
    const Integer Right = std::max(Left, DisplColIndex(After) - 1);
    return TGridRect{Left, B.Top, Right, B.Bottom};
}

void TBaseGrid::SelectBaseCell()
{
    if (!RecordAt(RealColIndex(Col()), Row()))
        return;
    const TPoint B = ShownBaseCell(Col(), Row());
    if (B.X != Col() && B.X >= 0 && B.X < ColCount())
        SetCol(B.X);
    if (B.Y != Row() && B.Y >= 0 && B.Y < RowCount())
        SetRow(B.Y);
}

// ---- Geometry ----------------------------------------------------------------------------------

Int64 TBaseGrid::ColOffset(Integer Index)
{
    if (Index <= 0)
        return 0;
    TGridAxis& A = ColAxis();
    const Integer N = std::min(Index, A.Count());
    return A.Offset(N) + static_cast<Int64>(Index - N) * DefaultColWidth();
}

Int64 TBaseGrid::RowOffset(Integer Index)
{
    if (Index <= 0)
        return 0;
    TGridAxis& A = RowAxis();
    const Integer N = std::min(Index, A.Count());
    return A.Offset(N) + static_cast<Int64>(Index - N) * DefaultRowHeight();
}

TRect TBaseGrid::GetCellRect(Integer ACol, Integer ARow)
{
    Int64 X = ColOffset(ACol), Y = RowOffset(ARow);
    const Integer W = ColWidths(ACol), H = RowHeights(ARow);
    if (ACol >= FixedCols())
        X -= ColOffset(LeftCol()) - ColOffset(FixedCols());
    if (ARow >= FixedRows())
        Y -= RowOffset(TopRow()) - RowOffset(FixedRows());
    // The platform draws the first scrollable cell right after the fixed ones; the sums above
    // already place it there, so the client origin is 0 in both directions.
    return TRect{static_cast<Integer>(X), static_cast<Integer>(Y), static_cast<Integer>(X + W),
                 static_cast<Integer>(Y + H)};
}

TRect TBaseGrid::CellRect(Integer ACol, Integer ARow)
{
    // ACol is a shown column: the cell's record is kept under its real column, and the block it
    // lies in is measured in shown cells.
    TCellProperties* CP = RecordAt(RealColIndex(ACol), ARow);
    if (CP && (CP->CellSpanX() != -1 || CP->CellSpanY() != -1)) {
        const TGridRect F = ShownBlock(ACol, ARow);
        const TRect A = GetCellRect(F.Left, F.Top), B = GetCellRect(F.Right, F.Bottom);
        return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                     std::max(A.Bottom, B.Bottom)};
    }
    if (CP && CP->Control())
        return GetCellRect(ACol, ARow);
    const TRect P = TStringGrid::CellRect(ACol, ARow);
    return TRect{P.Left, P.Top, P.Left + ColWidths(ACol), P.Top + RowHeights(ARow)};
}

TPoint TBaseGrid::CellSize(Integer ACol, Integer ARow)
{
    // A shown cell, as CellRect takes it.
    TCellProperties* CP = RecordAt(RealColIndex(ACol), ARow);
    TRect R;
    if (CP && (CP->CellSpanX() != -1 || CP->CellSpanY() != -1)) {
        const TGridRect F = ShownBlock(ACol, ARow);
        const TRect A = GetCellRect(F.Left, F.Top), B = GetCellRect(F.Right, F.Bottom);
        R = TRect{A.Left, A.Top, B.Right, B.Bottom};
    } else
        R = GetCellRect(ACol, ARow);
    return TPoint{R.Right - R.Left, R.Bottom - R.Top};
}

Integer TBaseGrid::FixedColsWidth() const
{
    Integer W = 0;
    for (Integer C = 0; C < FixedCols(); ++C)
        W += ColWidths(C);
    return W;
}

Integer TBaseGrid::FixedRowsHeight() const
{
    Integer H = 0;
    for (Integer R = 0; R < FixedRows(); ++R)
        H += RowHeights(R);
    return H;
}

// ---- Text ------------------------------------------------------------------------------------

AnsiString TBaseGrid::StoredCellText(Integer ACol, Integer ARow)
{
    // A cell without an object has no record: one lookup gives its text. The others may be part
    // of a merged cell, whose base cell holds the text.
    const TGridCell* C = ACol >= 0 && ARow >= 0 ? CellStore().Find(ACol, ARow) : nullptr;
    if (C && !C->Object)
        return C->Text;
    if (RecordAt(ACol, ARow))
        return BaseText(ACol, ARow);
    return Cells(ACol, ARow);
}

AnsiString TBaseGrid::GetCellEx(Integer ACol, Integer ARow)
{
    TPoint B{ACol, ARow};
    AnsiString Result;
    // As StoredCellText, with the base cell kept for the display hooks.
    const TGridCell* C = ACol >= 0 && ARow >= 0 ? CellStore().Find(ACol, ARow) : nullptr;
    if (C && !C->Object) {
        Result = C->Text;
    } else {
        if (RecordAt(ACol, ARow)) {
            B = BaseCell(ACol, ARow);
            Result = BaseText(ACol, ARow);
        } else
            Result = Cells(B.X, B.Y);
    }
    if (B.Y < FDisplayLimit) {
        GetDisplText(B.X, B.Y, Result);
        if (OnGetDisplWideText) {
            WideString W = DecodeWideStr(Result);
            GetDisplWideText(B.X, B.Y, W);
            Result = EncodeWideStr(W);
        }
    }
    return Result;
}

void TBaseGrid::SetCellEx(Integer ACol, Integer ARow, const AnsiString& Value)
{
    if (RecordAt(ACol, ARow)) {
        SetBaseText(ACol, ARow, Value);
        if (Parent())
            RepaintCell(ACol, ARow);
    } else
        SetCells(ACol, ARow, Value);
    if (FFooterRow && ARow == RowCount() - 1)
        FloatFooterUpdate();
}

// ---- Painting helpers --------------------------------------------------------------------------

void TBaseGrid::InvalidateRectOf(const TRect& R, bool Erase)
{
    if (!HandleAllocated())
        return;
    RECT W{R.Left, R.Top, R.Right, R.Bottom};
    ::InvalidateRect(Handle(), &W, Erase ? TRUE : FALSE);
}

void TBaseGrid::RepaintCell(Integer ACol, Integer ARow)
{
    if (!HandleAllocated())
        return;
    InvalidateRectOf(CellRect(ACol, ARow), true);
}

bool TBaseGrid::IsSelected(Integer ACol, Integer ARow)
{
    const TGridRect S = Selection();
    const Integer L = std::min(S.Left, S.Right), R = std::max(S.Left, S.Right);
    const Integer T = std::min(S.Top, S.Bottom), B = std::max(S.Top, S.Bottom);
    if (ACol >= L && ACol <= R && ARow >= T && ARow <= B)
        return true;
    // A shown cell: its record is kept under its real column, its block is measured as shown.
    TCellProperties* CP = RecordAt(RealColIndex(ACol), ARow);
    if (CP && ((CP->CellSpanX() != -1 && CP->CellSpanX() != 0) ||
               (CP->CellSpanY() != -1 && CP->CellSpanY() != 0))) {
        const TGridRect F = ShownBlock(ACol, ARow);
        return Col() >= F.Left && Col() <= F.Right && Row() >= F.Top && Row() <= F.Bottom;
    }
    return false;
}

void TBaseGrid::RepaintFixedMergedCols()
{
    if (FixedCols() == 0)
        return;
    for (Integer C = 0; C < FixedCols(); ++C)
        for (Integer R = TopRow(); R <= TopRow() + VisibleRowCount(); ++R)
            if (IsMergedCell(C, R))
                RepaintCell(C, R);
}

void TBaseGrid::RepaintFixedMergedRows()
{
    if (FixedRows() == 0)
        return;
    for (Integer R = 0; R < FixedRows(); ++R)
        for (Integer C = LeftCol(); C <= LeftCol() + VisibleColCount(); ++C)
            if (IsMergedCell(C, R))
                RepaintCell(C, R);
}

// ---- Focus and keys ----------------------------------------------------------------------------

bool TBaseGrid::SelectCell(Integer ACol, Integer ARow)
{
    if (UseRightToLeftAlignment()) {
        const bool Result = TStringGrid::SelectCell(ACol, ARow);
        Invalidate();
        return Result;
    }
    RepaintCell(Col(), Row());
    const bool Result = TStringGrid::SelectCell(ACol, ARow);
    RepaintCell(ACol, ARow);
    return Result;
}

void TBaseGrid::StartKeyMoveAt(Integer ACol, Integer ARow)
{
    if (ACol != Col())
        SetCol(ACol);
    if (ARow != Row())
        SetRow(ARow);
    // A grid that refuses covered cells as current (no range selection) keeps the focus on the
    // block's base cell; the key's one-step move must still start from the block's edge, or it
    // would never leave the block.
    if (Col() != ACol || Row() != ARow) {
        FCurrent = TGridCoord{ACol, ARow};
        FAnchor = FCurrent;
    }
}

void TBaseGrid::KeyDown(Word& Key, TShiftState Shift)
{
    // The current cell's block in shown columns (a cell in no block is its own).
    const TGridRect K = ShownBlock(Col(), Row());
    const bool BP = RecordAt(RealColIndex(Col()), Row()) != nullptr;
    const TPoint B{K.Left, K.Top};
    const Integer SX = K.Right - K.Left, SY = K.Bottom - K.Top;
    switch (Key) {
    case VK_NEXT:
        if (FFooterRow && RowCount() > 1 && VisibleRowCount() + TopRow() - FixedRows() == RowCount() - 1)
            SetRow(RowCount() - 2);
        break;
    case VK_RIGHT:
        if (BP && B.X + SX >= Col() && Col() < ColCount() - 1 && B.X < ColCount() - 1 &&
            B.X + SX < ColCount())
            StartKeyMoveAt(B.X + SX, Row());
        break;
    case VK_DOWN:
        if (BP && B.Y + SY >= Row() && Row() < RowCount() - 1 && B.Y < RowCount() - 1 &&
            B.Y + SY < RowCount())
            StartKeyMoveAt(Col(), B.Y + SY);
        break;
    case VK_LEFT:
        // From a covered cell the move starts at the block's left edge, so the platform's one-step
        // move leaves the block on its left side.
        if (BP && Col() > B.X && Col() > FixedCols() && B.X > 0)
            StartKeyMoveAt(B.X, Row());
        break;
    case VK_UP:
        if (BP && Row() > B.Y && Row() > FixedRows() && B.Y > 0)
            StartKeyMoveAt(Col(), B.Y);
        break;
    default:
        break;
    }
    TStringGrid::KeyDown(Key, Shift);
    SelectBaseCell();
}

bool TBaseGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    const bool Result = TStringGrid::DoMouseWheelUp(Shift, MousePos);
    SelectBaseCell();
    return Result;
}

bool TBaseGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    const bool Result = TStringGrid::DoMouseWheelDown(Shift, MousePos);
    if (VisibleRowCount() < Row() - TopRow() && Row() < RowCount() - 1 && FFooterRow)
        SetTopRow(TopRow() + 1);
    SelectBaseCell();
    return Result;
}

void TBaseGrid::TopLeftChanged()
{
    TStringGrid::TopLeftChanged();
    RepaintFixedMergedRows();
    RepaintFixedMergedCols();
}

void TBaseGrid::ChangeScale(Integer M, Integer D)
{
    TStringGrid::ChangeScale(M, D);
    if (!ComponentState().Contains(csDesigning) && M != D)
        SetDefaultRowHeight(MulDiv(DefaultRowHeight(), M, D));
}

AnsiString TBaseGrid::GetEditText(Integer ACol, Integer ARow)
{
    return TStringGrid::GetEditText(ACol, ARow);
}

void TBaseGrid::SetEditText(Integer ACol, Integer ARow, const AnsiString& Value)
{
    TStringGrid::SetEditText(ACol, ARow, Value);
}

AnsiString TBaseGrid::BaseEditText(Integer ACol, Integer ARow)
{
    const TBlockBase B = BlockBase(ACol, ARow);
    if (!B.Hidden)
        return TBaseGrid::GetEditText(B.Col, B.Top);
    AnsiString Result = BaseText(ACol, ARow);
    if (OnGetEditText)
        OnGetEditText(this, B.Col, B.Top, Result);
    return Result;
}

void TBaseGrid::SetBaseEditText(Integer ACol, Integer ARow, const AnsiString& Value)
{
    const TBlockBase B = BlockBase(ACol, ARow);
    if (!B.Hidden) {
        TBaseGrid::SetEditText(B.Col, B.Top, Value);
        return;
    }
    if (Value != BaseText(ACol, ARow))
        SetBaseText(ACol, ARow, Value);
    TDrawGrid::SetEditText(B.Col, B.Top, Value);
}
