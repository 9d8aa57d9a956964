#pragma once

// TBaseGrid: the layer between the platform string grid and the full string grid. It keeps a
// property record per cell in the cell's object slot (created on first use), merged blocks of
// cells encoded in those records, its own cell painting skeleton and the text accessors that
// redirect a merged cell to its base cell and pass displayed text through the display hooks.
//
// Ownership of the records: every record belongs to the grid that created it and lives in a slot
// of the grid's record store (core/CellRecordStore.h). Freeing a record through the grid
// (ClearPropCell, ClearPropRect, SetCellProperties) returns it once; a second free of the same
// pointer — which happens when a record was shared by two slots after CopyRows, or parked in a
// row moved past the end — finds its slot no longer live and does nothing. What is left when the
// grid is destroyed (records in hidden rows, in rows beyond the counts) is freed with the grid.
// A record made with new outside a grid (a stream carrier's) belongs to whoever made it; delete
// frees either kind.
//
// Size: a record keeps the fields most cells set in 48 bytes (narrow enumerations in bit fields,
// the font name as an id in the store's name table); the rarely set ones (objects, control,
// gradient end colour, border, paint stamp, node level, an out-of-range font size) live in a
// side block made when one of them first takes a value other than its default.

#include "RudUvud/core/CellRecordStore.h"
#include "RudUvud/core/GridIndex.h"
#include "RudUvud/core/GridTypes.h"

#include <memory>
#include <new>
#include <optional>
#include <vector>

class TBaseGrid;
class TRudUvudUndoRedo;

// The whole grid as a grid writes it down for undo (see TBaseGrid::UndoGridImage); each grid class
// derives its own.
class TUndoGridImage {
public:
    virtual ~TUndoGridImage() = default;
};

class TCellProperties : public TPersistent {
public:
    TCellProperties(TBaseGrid* AOwner, Integer ACol, Integer ARow);
    ~TCellProperties() override;
    // Records of a grid's store go back to their slot; others to the heap.
    void operator delete(TCellProperties* P, std::destroying_delete_t);

    // Copies the listed fields straight (no repaint); not BrushColorTo, GradientDirection,
    // CellObject, the graphic object, the calc fields or the paint stamp.
    void Assign(TPersistent* Source) override;

    // The base cell of the block this record's cell (ACol, ARow) belongs to.
    TPoint GetBaseCell(Integer ACol, Integer ARow) const;

    TBaseGrid* OwnerGrid() const;
    Integer OwnerCol() const { return FOwnerCol; }
    void SetOwnerCol(Integer V) { FOwnerCol = V; }
    Integer OwnerRow() const { return FOwnerRow; }
    void SetOwnerRow(Integer V) { FOwnerRow = V; }
    TObject* CellObject() const { return FExtra ? FExtra->CellObject : nullptr; }
    void SetCellObject(TObject* V)
    {
        if (V || FExtra)
            Extra().CellObject = V;
    }
    TObject* GraphicObject() const { return FExtra ? FExtra->GraphicObject : nullptr; }
    void SetGraphicObject(TObject* V)
    {
        if (V || FExtra)
            Extra().GraphicObject = V;
    }
    TBrushStyle BrushStyle() const { return static_cast<TBrushStyle>(FBrushStyle); }
    void SetBrushStyle(TBrushStyle V) { FBrushStyle = static_cast<unsigned>(V) & 7u; }
    TColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(TColor V);
    TColor BrushColorTo() const { return FExtra ? FExtra->BrushColorTo : clNone; }
    void SetBrushColorTo(TColor V);
    Integer FontSize() const { return FWideFontSize ? FExtra->FontSize : FFontSize; }
    void SetFontSize(Integer V);
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor V) { FFontColor = V; }
    TFontStyles FontStyle() const;
    void SetFontStyle(TFontStyles V);
    Integer CellSpanX() const { return FCellSpanX; }
    void SetCellSpanX(Integer V) { SetBlockPlace(FIsBaseCell, V, FCellSpanY); }
    Integer CellSpanY() const { return FCellSpanY; }
    void SetCellSpanY(Integer V) { SetBlockPlace(FIsBaseCell, FCellSpanX, V); }
    Integer BorderWidth() const { return FExtra ? FExtra->BorderWidth : 0; }
    void SetBorderWidth(Integer V)
    {
        if (V || FExtra)
            Extra().BorderWidth = V;
    }
    TColor BorderColor() const { return FExtra ? FExtra->BorderColor : 0; }
    void SetBorderColor(TColor V)
    {
        if (V || FExtra)
            Extra().BorderColor = V;
    }
    TAlignment Alignment() const { return static_cast<TAlignment>(FAlignment); }
    void SetAlignment(TAlignment V) { FAlignment = static_cast<unsigned>(V) & 3u; }
    TVAlignment VAlignment() const { return static_cast<TVAlignment>(FVAlignment); }
    void SetVAlignment(TVAlignment V);
    Integer PaintStamp() const { return FExtra ? FExtra->PaintStamp : 0; }
    void SetPaintStamp(Integer V)
    {
        if (V || FExtra)
            Extra().PaintStamp = V;
    }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool V);
    bool IsBaseCell() const { return FIsBaseCell; }
    void SetIsBaseCell(bool V) { SetBlockPlace(V, FCellSpanX, FCellSpanY); }
    // The first cell of a merged block of more than one cell.
    bool IsBlockBase() const
    {
        return FIsBaseCell && FCellSpanX >= 0 && FCellSpanY >= 0 && (FCellSpanX > 0 || FCellSpanY > 0);
    }
    TColumnCalcType CalcType() const { return static_cast<TColumnCalcType>(FCalcType); }
    void SetCalcType(TColumnCalcType V) { FCalcType = static_cast<unsigned>(V) & 7u; }
    TObject* CalcObject() const { return FExtra ? FExtra->CalcObject : nullptr; }
    void SetCalcObject(TObject* V)
    {
        if (V || FExtra)
            Extra().CalcObject = V;
    }
    Integer NodeLevel() const { return FExtra ? FExtra->NodeLevel : 0; }
    void SetNodeLevel(Integer V)
    {
        if (V || FExtra)
            Extra().NodeLevel = V;
    }
    TEditorType Editor() const { return static_cast<TEditorType>(FEditor); }
    void SetEditor(TEditorType V) { FEditor = static_cast<unsigned>(V) & 63u; }
    const AnsiString& FontName() const;
    void SetFontName(const AnsiString& V);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool V) { FReadOnly = V; }
    TCellGradientDirection GradientDirection() const
    {
        return static_cast<TCellGradientDirection>(FGradientDirection);
    }
    void SetGradientDirection(TCellGradientDirection V)
    {
        FGradientDirection = static_cast<unsigned>(V) & 1u;
    }
    TControl* Control() const { return FExtra ? FExtra->Control : nullptr; }
    void SetControl(TControl* V)
    {
        if (V || FExtra)
            Extra().Control = V;
    }

    // Everything the record holds (its place in a block, its look, its objects), to be put back
    // as it was when a change is taken back.
    struct TImage;
    TImage TakeImage() const;
    void PutImage(const TImage& Image);
    // Whether the record holds what it held when its image Made was taken, wherever it stands
    // now (a side block holding nothing counts as none).
    bool HoldsAsMade(const TImage& Made) const;

private:
    friend class TBaseGrid;
    struct TInStore {};
    // A record in a slot of AOwner's store.
    TCellProperties(TBaseGrid* AOwner, Integer ACol, Integer ARow, TInStore);
    void Repaint();
    // Every change of the record's place in a block: the store counts the block bases it holds.
    void SetBlockPlace(bool Base, Integer SpanX, Integer SpanY);

    // The fields few cells set.
    struct TExtra {
        TBaseGrid* Owner = nullptr; // a record made outside a grid's store
        TObject* CellObject = nullptr;
        TObject* GraphicObject = nullptr;
        TObject* CalcObject = nullptr;
        TControl* Control = nullptr;
        TColor BrushColorTo = clNone;
        Integer BorderWidth = 0;
        TColor BorderColor = 0;
        Integer PaintStamp = 0;
        Integer NodeLevel = 0;
        Integer FontSize = 0; // when it does not fit FFontSize
        AnsiString FontName;  // a record outside a store, or a store whose name table is full
        bool operator==(const TExtra&) const = default;
    };
    TExtra& Extra()
    {
        if (!FExtra)
            FExtra = std::make_unique<TExtra>();
        return *FExtra;
    }
    TCellRecordStore* Store() const { return FInStore ? TCellRecordStore::StoreOf(this) : nullptr; }

    std::unique_ptr<TExtra> FExtra;
    Integer FOwnerCol;
    Integer FOwnerRow;
    TColor FBrushColor = clNone;
    TColor FFontColor = clNone;
    Integer FCellSpanX = -1;
    Integer FCellSpanY = -1;
    std::int16_t FFontSize = 0;
    std::uint16_t FFontName = TCellRecordStore::EmptyName;
    unsigned FBrushStyle : 3 = bsSolid;
    unsigned FFontStyle : 4 = 0;
    unsigned FAlignment : 2 = taLeftJustify;
    unsigned FVAlignment : 2 = vtaTop;
    unsigned FCalcType : 3 = acNONE;
    unsigned FEditor : 6 = edNormal;
    unsigned FGradientDirection : 1 = GradientVertical;
    bool FWordWrap : 1 = true;
    bool FIsBaseCell : 1 = true;
    bool FReadOnly : 1 = false;
    bool FInStore : 1 = false;
    bool FWideFontSize : 1 = false; // the font size is in the side block
    bool FNameInExtra : 1 = false;  // the font name is in the side block

public:
    struct TImage {
        std::optional<TExtra> Extra;
        Integer OwnerCol = 0, OwnerRow = 0;
        TColor BrushColor = clNone, FontColor = clNone;
        Integer CellSpanX = -1, CellSpanY = -1;
        std::int16_t FontSize = 0;
        std::uint16_t FontName = TCellRecordStore::EmptyName;
        unsigned BrushStyle = 0, FontStyle = 0, Alignment = 0, VAlignment = 0, CalcType = 0, Editor = 0,
                 GradientDirection = 0;
        bool WordWrap = true, IsBaseCell = true, ReadOnly = false, WideFontSize = false, NameInExtra = false;
        bool operator==(const TImage&) const = default;
    };
};

class TBaseGrid : public TStringGrid {
public:
    explicit TBaseGrid(TComponent* AOwner);
    ~TBaseGrid() override;

    // ---- Published properties ----
    bool ActiveRowShow() const { return FActiveRowShow; }
    void SetActiveRowShow(bool Value);
    TColor ActiveRowColor() const { return FActiveRowColor; }
    void SetActiveRowColor(TColor Value);
    // Only stored: the platform's own default drawing stays off.
    bool DefaultDrawing() const { return FOwnDefaultDrawing; }
    void SetDefaultDrawing(bool Value);
    // The width of the lines DrawCell draws itself; the platform's own line width stays 0.
    Integer GridLineWidth() const { return FGridLineWidth2; }
    Integer GetGridLineWidth() const { return FGridLineWidth2; }
    void SetGridLineWidth(Integer Value);
    TColor GridLineColor() const { return FGridLineColor; }
    void SetGridLineColor(TColor Value);
    TColor GridFixedLineColor() const { return FGridFixedLineColor; }
    void SetGridFixedLineColor(TColor Value);
    TRudUvudUndoRedo* UndoRedo() const { return FUndoRedo; }
    void SetUndoRedo(TRudUvudUndoRedo* Value);
    TGetDisplTextEvent OnGetDisplText;
    TGetDisplWideTextEvent OnGetDisplWideText;

    TGridSelectionStyle SelectionStyle() const { return FSelectionStyle; }
    void SetSelectionStyle(TGridSelectionStyle Value);
    bool ShowSelection() const { return FShowSelection; }
    void SetShowSelection(bool Value);
    // True while the floating footer shows the last row (fsFixedLastRow).
    bool FooterRowFlag() const { return FFooterRow; }
    void SetFooterRowFlag(bool Value) { FFooterRow = Value; }
    // Rows at or beyond this index are read without the display-text hooks.
    Integer DisplayLimit() const { return FDisplayLimit; }
    void SetDisplayLimit(Integer Value) { FDisplayLimit = Value; }
    bool DefaultWordWrap() const { return FDefaultWordWrap; }
    void SetDefaultWordWrap(bool Value) { FDefaultWordWrap = Value; }
    bool PropertiesCreated() const { return FPropsCreated; }
    void SetPropertiesCreated(bool Value) { FPropsCreated = Value; }
    // The merged blocks in the store's records: every record that is the first cell of a block
    // counts itself, whatever change made it one (a merge, a read, undo, rows moved).
    Integer MergeCount() const { return static_cast<Integer>(FRecordStore.BlockBaseCount()); }
    Integer PaintCounter() const { return FPaintCounter; }

    // ---- Virtual operations introduced here ----
    virtual bool IsFixed(Integer ACol, Integer ARow);
    virtual Integer NodeIndent(Integer ARow);
    virtual bool HasNodes();
    // A record GetCellProperties hands to its caller, who may hold it from then on.
    virtual void RecordHandedOut(Integer ACol, Integer ARow);
    virtual void DrawGridCell(TCanvas* Canvas, Integer ACol, Integer ARow, TRect ARect,
                              TGridDrawState AState);
    virtual void FloatFooterUpdate();
    virtual void GetDisplText(Integer ACol, Integer ARow, AnsiString& Value);
    virtual void GetDisplWideText(Integer ACol, Integer ARow, WideString& Value);
    virtual void GetDefaultProps(Integer ACol, Integer ARow, TFont* AFont, TBrush* ABrush, TColor& ColorTo,
                                 TColor& MirrorColor, TColor& MirrorColorTo, TAlignment& HAlign,
                                 TVAlignment& VAlign, bool& WordWrap, TCellGradientDirection& GradientDir);
    virtual void CellTextChange(Integer ACol, Integer ARow);
    virtual bool HasCustomCellBorder();
    virtual void GetVisualProperties(Integer ACol, Integer ARow, TGridDrawState& AState, bool Print,
                                     bool Select, bool Remap, TBrush* ABrush, TColor& ColorTo,
                                     TColor& MirrorColor, TColor& MirrorColorTo, TFont* AFont,
                                     TAlignment& HAlign, TVAlignment& VAlign, bool& WordWrap,
                                     TCellGradientDirection& GradientDir);
    virtual Integer DisplColIndex(Integer ACol);
    // The real column of shown column ACol (the same without hidden columns).
    virtual Integer RealColIndex(Integer ACol) { return ACol; }
    // Where undo finds a changed cell again: a key for display row ARow that still names the
    // same row after rows were hidden, sorted, moved, inserted or removed; the real row of a key
    // (-1 once the row is gone); the cell texts by real row; the display row of a real row (-1
    // while it is hidden). Without hidden rows or keys, rows are their own keys.
    virtual Integer UndoRowKey(Integer ARow) { return ARow; }
    virtual Integer UndoKeyRow(Integer Key) { return Key; }
    // The same for a real column: a key that still names it after columns were moved, inserted
    // or removed, and the real column of a key (-1 once the column is gone).
    virtual Integer UndoColKey(Integer ARealCol) { return ARealCol; }
    virtual Integer UndoKeyCol(Integer Key) { return Key; }
    virtual AnsiString GetRealRowCell(Integer ACol, Integer ARealRow) { return GetCellEx(ACol, ARealRow); }
    virtual void SetRealRowCell(Integer ACol, Integer ARealRow, const AnsiString& Value)
    {
        SetCellEx(ACol, ARealRow, Value);
    }
    virtual Integer ShownRowOf(Integer ARealRow) { return ARealRow; }
    // A row or column set aside by a smaller count keeps its cells by key: the cell of column
    // ColKey in row RowKey is written there from Text. False when neither is set aside.
    virtual bool WriteSetAsideCell(Integer ColKey, Integer RowKey, const AnsiString& Text)
    {
        (void)ColKey;
        (void)RowKey;
        (void)Text;
        return false;
    }
    // The same for the cell's look (see UndoCellLook), also in a column out of the grid for a while
    // that keeps its cells (the grouped column).
    virtual bool WriteSetAsideLook(Integer ColKey, Integer RowKey, const AnsiString& Look)
    {
        (void)ColKey;
        (void)RowKey;
        (void)Look;
        return false;
    }
    // A merged block split by undo or redo leaves no part of itself in the cells of its columns
    // (ColKeys) and rows (RowKeys) that a row or column set aside by a smaller count keeps.
    virtual void SplitSetAsideBlock(const std::vector<Integer>& ColKeys, const std::vector<Integer>& RowKeys)
    {
        (void)ColKeys;
        (void)RowKeys;
    }
    // A column taken out of the grid for a while (the grouped column) keeps its cells apart:
    // the cell of the column with key ColKey in real row ARealRow is read into Value, or written
    // from it with Write. False when no column of that key is kept.
    virtual bool KeptCell(Integer ColKey, Integer ARealRow, AnsiString& Value, bool Write)
    {
        (void)ColKey, (void)ARealRow, (void)Value, (void)Write;
        return false;
    }
    // A row's own value of a column that the grid keeps apart while the cell shows another text
    // (a sub-grouped column's emptied cell, a data row's value of the grouped column, which only
    // a clear changes, leaving its group's header as it is): the value of the cell of the column with key
    // ColKey in real row ARealRow is written there from Text (an empty one: the grid keeps none for the cell
    // from then on). False when the grid keeps no value for that cell now.
    virtual bool WriteKeptValue(Integer ColKey, Integer ARealRow, const AnsiString& Text)
    {
        (void)ColKey, (void)ARealRow, (void)Text;
        return false;
    }
    // The text a change of the cell of the column with key ColKey in real row ARealRow takes back
    // to on undo, Shown being what the cell showed: the row's own value where the grid shows
    // another text there for a while (a sub-grouped column's emptied cell).
    virtual AnsiString UndoOwnText(Integer ColKey, Integer ARealRow, const AnsiString& Shown)
    {
        (void)ColKey, (void)ARealRow;
        return Shown;
    }
    // And the text undo or redo writes into that cell for the row's own value Own: the text the
    // grid shows there for it while it shows another (empty while the row's column is sub-grouped).
    virtual AnsiString UndoShownText(Integer ColKey, Integer ARealRow, const AnsiString& Own)
    {
        (void)ColKey, (void)ARealRow;
        return Own;
    }
    // Undo or redo wrote the cell of the column with key ColKey in real row ARealRow: a row shown
    // under a header of that column's values goes over to the header of the value it holds now.
    virtual void UndoWroteCell(Integer ColKey, Integer ARealRow) { (void)ColKey, (void)ARealRow; }
    // A row the grid took away stood for other rows (a group's header, whose text was the value
    // of its rows' cells of a column): a change of its cell in the column with key ColKey, undone
    // or redone after it went, is made in the cells of those rows (RowKeys, column ValueColKey)
    // that still hold the value it stood for (Current), which then follows the change. Null when
    // the row of key RowKey stood for none.
    // (TUndoStandIn: see GridTypes.h.)
    virtual TUndoStandIn* UndoStandIn(Integer ColKey, Integer RowKey)
    {
        (void)ColKey, (void)RowKey;
        return nullptr;
    }
    // A row removed by a change undo takes back: inserted again as real row ARealRow (the hidden
    // rows from there on follow it; at the end past the last row) with Texts by real column,
    // taking back Key, the key it had (when no row holds it now); answers the row's key, -1 when
    // the grid cannot. And removes the row of key Key again.
    virtual Integer UndoInsertRow(Integer ARealRow, const std::vector<AnsiString>& Texts, Integer Key)
    {
        (void)ARealRow, (void)Texts, (void)Key;
        return -1;
    }
    virtual void UndoRemoveRow(Integer Key) { (void)Key; }
    // A merged block undo or redo makes (Merge) or splits again: base cell at real column ACol
    // and real row ARealRow, NCols real columns by NRows real rows.
    virtual void UndoMergeBlock(Integer ACol, Integer ARealRow, Integer NCols, Integer NRows, bool Merge);
    // Puts back the look of the cell at real column ACol and real row ARealRow that a paste or a
    // drop changed (see TRudUvudUndoRedo::RegisterLook). The base grid keeps no looks.
    virtual void UndoCellLook(Integer ACol, Integer ARealRow, const AnsiString& Look)
    {
        (void)ACol, (void)ARealRow, (void)Look;
    }
    // And reads it into Look, written down as RegisterLook takes it; false where the grid cannot
    // (the base grid keeps no looks).
    virtual bool UndoReadCellLook(Integer ACol, Integer ARealRow, AnsiString& Look)
    {
        (void)ACol, (void)ARealRow, (void)Look;
        return false;
    }
    // Rows (display row and key each, ascending) and columns (display column and key each,
    // ascending) a paste or a drop opened: removed again, found by their keys, or, with Open,
    // opened again at their display rows and columns with their keys; the fixed columns and rows
    // go back to what Fixed says they were before (after, with Open). The base grid does neither.
    virtual void UndoOpened(const std::vector<std::pair<Integer, Integer>>& Rows,
                            const std::vector<std::pair<Integer, Integer>>& Cols, bool Open,
                            const TOpenedFixed& Fixed)
    {
        (void)Rows, (void)Cols, (void)Open, (void)Fixed;
    }
    // Gives the grid back as an image it wrote down (see TRudUvudUndoRedo::RegisterImage). The
    // base grid writes down none.
    virtual void UndoGridImage(const TUndoGridImage& Image) { (void)Image; }
    // The key of real row ARealRow (see UndoRowKey), for a change of a cell out of view.
    virtual Integer UndoRealRowKey(Integer ARealRow) { return ARealRow; }
    // The rows a merged block reaches: blocks are kept by real row (a covered cell's offset is
    // its distance from the base in real rows), the cells of shown rows by display row and those
    // of hidden rows in their row's store entry. The real row of display row ARow; the display
    // row of real row ARealRow, or of the first shown row after it when it is hidden; whether
    // real row ARealRow is hidden; the stored cell of a hidden row (nullptr when the row is
    // shown or the column was never stored). Without hidden rows, rows are their own.
    virtual Integer BlockRealRow(Integer ARow) const { return ARow; }
    virtual Integer BlockShownRow(Integer ARealRow) const { return ARealRow; }
    virtual bool BlockRowHidden(Integer ARealRow) const
    {
        (void)ARealRow;
        return false;
    }
    // Make: the column's cell is stored when the row had none there yet.
    virtual TGridCell* BlockHiddenCell(Integer ACol, Integer ARealRow, bool Make = false) const
    {
        (void)ACol;
        (void)ARealRow;
        (void)Make;
        return nullptr;
    }
    virtual void MergeCells(Integer ACol, Integer ARow, Integer NCols, Integer NRows);
    virtual void SplitCells(Integer ACol, Integer ARow);

    // ---- Cell property store ----
    // The slot holds a record of this grid (a foreign object in the slot counts as no record).
    bool HasCellProperties(Integer ACol, Integer ARow) const;
    // The cell's record, created on first use and seeded through GetDefaultProps.
    TCellProperties* GetCellProperties(Integer ACol, Integer ARow);
    // Frees the old record (and its owned graphic) and stores Value.
    void SetCellProperties(Integer ACol, Integer ARow, TCellProperties* Value);
    TObject* GetGridObject(Integer ACol, Integer ARow) const { return Objects(ACol, ARow); }
    void SetGridObject(Integer ACol, Integer ARow, TObject* Obj) { SetObjects(ACol, ARow, Obj); }
    AnsiString GetGridCell(Integer ACol, Integer ARow) const { return Cells(ACol, ARow); }
    void SetGridCell(Integer ACol, Integer ARow, const AnsiString& Value) { SetCells(ACol, ARow, Value); }
    // The raw text of a stored cell (real column, display row), read and written without merge
    // redirection or repaint, as the grid's own code reaches it.
    AnsiString GetGridCell(TStoredCell At) const { return Cells(At.Col.Value(), At.Row.Value()); }
    void SetGridCell(TStoredCell At, const AnsiString& Value)
    {
        SetCells(At.Col.Value(), At.Row.Value(), Value);
    }
    TObject* GetObjectEx(Integer ACol, Integer ARow) const;
    void SetObjectEx(Integer ACol, Integer ARow, TObject* Obj);
    TObject* GetGraphicObjectEx(Integer ACol, Integer ARow) const;
    void SetGraphicObjectEx(Integer ACol, Integer ARow, TObject* Obj);
    TObject* GetCPGraphicObject(TCellProperties* CP) const { return CP ? CP->GraphicObject() : nullptr; }
    void ClearPropCell(Integer ACol, Integer ARow);
    void ClearPropRect(Integer ACol1, Integer ARow1, Integer ACol2, Integer ARow2);
    // Records are kept by real column and display row.
    void ClearPropRect(TStoredCell From, TStoredCell To)
    {
        ClearPropRect(From.Col.Value(), From.Row.Value(), To.Col.Value(), To.Row.Value());
    }
    void ClearPropRow(Integer ARow);
    void ClearProps();
    void CopyRows(Integer ToRow, Integer FromRow);
    void CopyCols(Integer ToCol, Integer FromCol);
    void NilRow(Integer ARow);
    void NilCol(Integer ACol);
    void NilCell(Integer ACol, Integer ARow);
    // Returns a record to the grid: frees it (and its owned graphic) unless it was freed before.
    // While a change that may be taken back runs, the record is kept aside instead.
    void FreeCellRecord(TCellProperties* CP);
    // What a change that may be taken back frees (see TGroupingChange): kept aside while it runs,
    // freed once it holds, put back when it is taken back. Records of the store, graphics taken
    // off their records, records made outside the store.
    struct TFreedKept {
        std::vector<TCellProperties*> Records;
        std::vector<TObject*> Graphics;
        std::vector<TCellProperties*> Loose;
    };
    TFreedKept* FreedKept() const { return FFreedKept; }
    void SetFreedKept(TFreedKept* Kept) { FFreedKept = Kept; }
    // The live records of the store, in no particular order.
    std::vector<void*> LiveRecordSlots() const { return FRecordStore.LiveSlots(); }
    // The object as a live record of this grid, or nullptr (a foreign object, or a record that
    // was freed already). Never touches the object itself.
    TCellProperties* AsRecord(TObject* O) const
    {
        return O && FRecordStore.Holds(O) ? static_cast<TCellProperties*>(O) : nullptr;
    }
    // Records created and not yet freed.
    std::size_t LiveRecordCount() const { return FRecordStore.LiveCount(); }

    // ---- Merged cells ----
    // The block of cell (ACol, ARow) (real column, display row): its base cell by real column
    // and real row, whether the base row is hidden, and the first and last display rows of its
    // shown part. A hidden base row leaves the block's first shown row to stand for it in view
    // (BaseCell gives that row) while its text and record stay in the hidden row.
    struct TBlockBase {
        TCellProperties* Record = nullptr; // the base cell's record; nullptr: the cell is plain
        Integer Col = 0, RealRow = 0;      // the base cell
        bool Hidden = false;               // the base row is hidden
        Integer Top = 0, Bottom = 0;       // display rows of the block's shown part
        Integer SpanX = 0, SpanY = 0;      // extra columns and real rows of the block
    };
    TBlockBase BlockBase(Integer ACol, Integer ARow) const;
    // The raw text of the base cell of (ACol, ARow)'s block (the cell itself outside a block),
    // read and written where it is, in a shown or a hidden row.
    AnsiString BaseText(Integer ACol, Integer ARow) const;
    void SetBaseText(Integer ACol, Integer ARow, const AnsiString& Value);
    TPoint BaseCell(Integer ACol, Integer ARow) const;
    // Not covered by a block, or the first shown cell of a block whose base row is hidden.
    bool IsBaseCell(Integer ACol, Integer ARow) const;
    bool IsBaseCell(TStoredCell C) const { return IsBaseCell(C.Col.Value(), C.Row.Value()); }
    // The cell's record marks it covered by a block (the first shown cell of a block whose base
    // row is hidden too).
    bool IsBaseCellEx(Integer ACol, Integer ARow, Integer& BaseCol, Integer& BaseRow) const;
    bool IsMergedCell(Integer ACol, Integer ARow) const;
    bool IsMergedNonBaseCell(Integer ACol, Integer ARow) const;
    bool IsMergedCell(TStoredCell C) const { return IsMergedCell(C.Col.Value(), C.Row.Value()); }
    bool IsMergedNonBaseCell(TStoredCell C) const
    {
        return IsMergedNonBaseCell(C.Col.Value(), C.Row.Value());
    }
    bool IsXMergedCell(Integer ACol, Integer ARow) const;
    bool IsYMergedCell(Integer ACol, Integer ARow) const;
    TPoint CellSpan(Integer ACol, Integer ARow) const;
    TPoint CellExt(Integer ACol, Integer ARow) const;
    TGridRect FullCell(Integer ACol, Integer ARow) const;
    // The rectangle of shown cell (ACol, ARow): the whole block for a merged cell (also out of view).
    TRect CellRect(Integer ACol, Integer ARow);
    TPoint CellSize(Integer ACol, Integer ARow);
    // The rectangle of one cell from the sums of sizes, also for cells out of view.
    TRect GetCellRect(Integer ACol, Integer ARow);
    Integer MinRowSpan(Integer ARow) const;
    Integer MaxRowSpan(Integer ARow) const;
    bool RowSpanIdentical(Integer ARow1, Integer ARow2) const;
    bool ColSpanIdentical(Integer ACol1, Integer ACol2) const;
    void SelectBaseCell();
    // The merged block of shown cell (ACol, ARow) in shown columns (display rows): blocks are
    // kept by real column while the cursor, the editor and the keyboard go by shown column, so
    // every one of them finds a block's base and edges here. A cell in no block is its own block;
    // a hidden column of the block counts as the shown column after it.
    TGridRect ShownBlock(Integer ACol, Integer ARow);
    TPoint ShownBaseCell(Integer ACol, Integer ARow)
    {
        const TGridRect B = ShownBlock(ACol, ARow);
        return TPoint{B.Left, B.Top};
    }
    // Whether shown cell (ACol, ARow) is the first shown cell of its block (or in none): the cell
    // that stands for the block where it is painted, printed and exported, also when the block's
    // base column or row is hidden.
    bool StartsShownBlock(Integer ACol, Integer ARow)
    {
        const TGridRect B = ShownBlock(ACol, ARow);
        return B.Left == ACol && B.Top == ARow;
    }

    // ---- Text, painting and focus ----
    AnsiString GetCellEx(Integer ACol, Integer ARow);
    void SetCellEx(Integer ACol, Integer ARow, const AnsiString& Value);
    // The text the cell (its block's base cell) stores, without the display hooks.
    AnsiString StoredCellText(Integer ACol, Integer ARow);
    // The same by stored cell (real column, display row).
    AnsiString GetCellEx(TStoredCell At) { return GetCellEx(At.Col.Value(), At.Row.Value()); }
    void SetCellEx(TStoredCell At, const AnsiString& Value)
    {
        SetCellEx(At.Col.Value(), At.Row.Value(), Value);
    }
    void RepaintCell(Integer ACol, Integer ARow);
    bool IsSelected(Integer ACol, Integer ARow);
    Integer FixedColsWidth() const;
    Integer FixedRowsHeight() const;
    void RepaintFixedMergedCols();
    void RepaintFixedMergedRows();

    void KeyDown(Word& Key, TShiftState Shift) override;
    void ChangeScale(Integer M, Integer D) override;

protected:
    // The record in a slot, or nullptr for an empty slot or a foreign object.
    TCellProperties* RecordAt(Integer ACol, Integer ARow) const;
    // The record a cell paints its look with: the base cell's for the first shown cell of a block
    // whose base row is hidden (that cell paints the block), else its own.
    TCellProperties* LookRecordAt(Integer ACol, Integer ARow) const;
    // The base cell's record of the block holding (ACol, ARow): nullptr when the cell has no
    // record or its base cell lost its record (the cell then acts as unmerged).
    TCellProperties* BaseRecordOf(Integer ACol, Integer ARow, TPoint* Base = nullptr) const;
    // Merges real columns ACol .. ACol + NCols - 1 of real rows Top .. Last (hidden ones too, the
    // first as well): a block taken apart and put back keeps its rows whatever is hidden.
    void MergeRealRows(Integer ACol, Integer Top, Integer NCols, Integer Last);
    // The record of real cell (ACol, ARealRow), in a shown row or in a hidden row's store entry.
    TCellProperties* RealRecordAt(Integer ACol, Integer ARealRow) const;
    // The same, created on first use (a hidden row's new record takes the defaults a shown cell's
    // would); an object of the program's in the slot is held by the new record.
    TCellProperties* RealCellProperties(Integer ACol, Integer ARealRow);
    // Gives a new record the grid's defaults for the cell at column ACol, display row ARow.
    void SeedRecord(TCellProperties* CP, Integer ACol, Integer ARow);
    // The same for a record that is not the cell's own (a hidden row's, one written through a row
    // past the grid's end): the defaults are read with CP standing in the shown cell (ACol, ARow),
    // whose own record holds that cell's look and no default of this one.
    void SeedRecordAsShown(TCellProperties* CP, Integer ACol, Integer ARow);
    // Splits the block whose base cell is real cell (ACol, ARealRow), also when every row of it
    // is hidden (it has no shown cell to be split through then).
    void SplitRealBlock(Integer ACol, Integer ARealRow);
    void InvalidateRectOf(const TRect& R, bool Erase);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override;
    bool SelectCell(Integer ACol, Integer ARow) override;
    void TopLeftChanged() override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    AnsiString GetEditText(Integer ACol, Integer ARow) override;
    void SetEditText(Integer ACol, Integer ARow, const AnsiString& Value) override;
    // The edit text of the base cell of (ACol, ARow)'s block (real column), read and written
    // where that cell is, the edit text events told of the block's first shown cell.
    AnsiString BaseEditText(Integer ACol, Integer ARow);
    void SetBaseEditText(Integer ACol, Integer ARow, const AnsiString& Value);

    // Sum of the sizes of columns/rows 0 .. Index - 1 (the default size beyond the count).
    Int64 ColOffset(Integer Index);
    Int64 RowOffset(Integer Index);

    TObject* FSharedGraphic = nullptr; // never freed with a record (the row check graphic)

private:
    friend class TCellProperties;
    // Puts the current cell where a key's one-step move over a merged block starts.
    void StartKeyMoveAt(Integer ACol, Integer ARow);

    bool FOwnDefaultDrawing = false;
    Integer FGridLineWidth2 = 1;
    TColor FGridLineColor = 0xC0C0C0;
    TColor FGridFixedLineColor = 0x808080;
    Integer FPaintCounter = 1;
    bool FFooterRow = false;
    Integer FDisplayLimit = 0;
    TRudUvudUndoRedo* FUndoRedo = nullptr;
    bool FDefaultWordWrap = true;
    bool FActiveRowShow = false;
    TColor FActiveRowColor = static_cast<TColor>(0x80000018); // clInfoBk
    TGridSelectionStyle FSelectionStyle = ssDefault;
    bool FShowSelection = true;
    bool FPropsCreated = false;
    TCellRecordStore FRecordStore{this, sizeof(TCellProperties)};
    TFreedKept* FFreedKept = nullptr;
};
