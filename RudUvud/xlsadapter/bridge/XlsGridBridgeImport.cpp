#include "RudUvud/exchange/PlainReadBack.h"
#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdoz.h"
#include "RudUvud/xlsadapter/XlsMessages.h"
#include "RudUvud/xlsadapter/XlsNumberFormat.h"
#include "RudUvud/xlsadapter/bridge/XlsGridBridge.h"
#include "RudUvud/xlsadapter/bridge/XlsSheetRows.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <functional>
#include <map>

// The import half of the grid bridge: one sheet of a spreadsheet file into the current grid.
//
// The sheet is read in full before the grid is touched: a file that fails half-way (a bad
// record, a cell the engine cannot read) leaves the grid exactly as it was.

namespace {

// The file object, connected while it is read, then closed and disconnected on every way out
// (the members go in reverse order); the runtime's guards keep a failure there from hiding an
// earlier one.
struct TConnectedFile {
    explicit TConnectedFile(std::unique_ptr<TExcelFile> F) : File(std::move(F)) { File->Connect(); }
    std::unique_ptr<TExcelFile> File;
    TScopeExit<std::function<void()>> Disconnecting{[this] { File->Disconnect(); }};
    TScopeExit<std::function<void()>> Closing{[this] { File->CloseFile(); }};
};

// A sheet's text, whoever wrote the file, names no picture file the grid would open when it
// paints the cell.
WideString WithoutFilePictures(const WideString& W)
{
    const AnsiString Encoded = EncodeWideStr(W);
    const AnsiString Kept = HTMLWithoutFilePictures(Encoded);
    return Kept == Encoded ? W : DecodeWideStr(Kept);
}

Integer RoundInt(Extended V)
{
    return static_cast<Integer>(std::nearbyint(V));
}

// What one sheet cell becomes in the grid, read before the grid changes.
struct TCellPlan {
    Integer Col = 0, Row = 0; // grid cell
    Integer MergeCols = 1, MergeRows = 1;
    bool HasReadOnly = false, ReadOnly = false;
    bool HasProps = false;
    TColor FontColor = 0;
    Integer FontSize = 0;
    AnsiString FontName;
    TFontStyles AddStyles;
    TColor CellColor = 0xFFFFFF;
    TAlignment Align = taLeftJustify;
    TXlsVariant Value;
    WideString NumberFormat;
};

struct TCommentPlan {
    Integer Col = 0, Row = 0; // grid cell
    AnsiString Text;
};

struct TLinePlan {
    Integer Index = 0; // grid row or column
    Integer Size = -1; // -1: unchanged
    bool HasColor = false;
    TColor Color = 0;
    bool HasFontColor = false;
    TColor FontColor = 0;
};

} // namespace

void TDozAzevIzaroIO::XLSImport(const AnsiString& FileName)
{
    XLSImport(FileName, 1);
}

void TDozAzevIzaroIO::XLSImport(const AnsiString& FileName, Integer SheetNumber)
{
    CheckGrid();
    TConnectedFile X(NewFile());
    AnsiString Ext = UpperCase(ExtractFileExt(FileName));
    // Delimited text has no reader: the file object stays without sheets.
    if (Ext != ".CSV" && Ext != ".TXT")
        X.File->OpenFile(FileName);
    ImportSheet(*X.File, SheetNumber, WideString());
}

void TDozAzevIzaroIO::XLSImport(const AnsiString& FileName, const WideString& SheetName)
{
    if (SheetName.empty())
        throw EExcelException(XlsFormat("Invalid sheet name: \"%s\"", {AnsiString()}));
    CheckGrid();
    TConnectedFile X(NewFile());
    AnsiString Ext = UpperCase(ExtractFileExt(FileName));
    if (Ext != ".CSV" && Ext != ".TXT")
        X.File->OpenFile(FileName);
    ImportSheet(*X.File, 0, SheetName);
}

void TDozAzevIzaroIO::LoadSheetNames(const AnsiString& FileName)
{
    TConnectedFile X(NewFile());
    AnsiString Ext = UpperCase(ExtractFileExt(FileName));
    if (Ext != ".CSV" && Ext != ".TXT")
        X.File->OpenFile(FileName);
    std::vector<WideString> Names;
    for (Integer i = 1; i <= X.File->SheetCount(); ++i) {
        X.File->SetActiveSheet(i);
        Names.push_back(X.File->GetActiveSheetName());
    }
    FSheetNames = std::move(Names);
    FProgressTotal = GetSheetNamesCount();
}

void TDozAzevIzaroIO::ImportSheet(TExcelFile& X, Integer n, const WideString& N)
{
    Integer Count = X.SheetCount();
    FSheetNames.clear();
    FProgressTotal = Count;
    WideString Wanted = WideUpperCase98(N);
    bool Found = false;
    for (Integer i = 1; i <= Count; ++i) {
        FProgressSheet = i;
        X.SetActiveSheet(i);
        WideString Name = X.GetActiveSheetName();
        FSheetNames.push_back(Name);
        if (!N.empty() && WideUpperCase98(Name) == Wanted && !Found) {
            n = i;
            Found = true;
        }
    }
    if (!N.empty() && !Found)
        throw EExcelException(XlsFormat("Invalid sheet name: \"%s\"", {WideToAnsi(N)}));
    if (n <= 0)
        n = 1;
    FProgressSheet = 1;
    FProgressTotal = 1;
    if (n > Count)
        XlsError(zivXlsMessages::ErrXlsIndexOutBounds,
                 {Int64(n), AnsiString("ActiveSheet"), Int64(1), Int64(Count)});
    X.SetActiveSheet(n);
    // A hidden sheet is read without being shown.
    if (X.GetActiveSheetVisible() == sv_Visible)
        X.SelectSheet(n);
    X.ParseComments();
    ImportData(X);
    FGrid->SetVAlignment(vtaBottom);
}

void TDozAzevIzaroIO::ImportData(TExcelFile& X)
{
    CheckGrid();
    // An edit under way ends first, writing nothing: ended later, it would put its text over the
    // sheet's. The sheet holds the grid plain (see ExportData): its rows go into the rows of the
    // grid ungrouped, and the grouping is laid on again over them.
    FGrid->CancelEdit();
    plainreadback::ReadPlain(FGrid, [&] {
        TDidAririzEvar::TReadBack Back(FGrid);
        const TSheetRows Walk(FGrid);
        ImportPlain(X);
    });
}

void TDozAzevIzaroIO::ImportPlain(TExcelFile& X)
{
    TDidAririzEvar* G = FGrid;
    const TDAEIOOptions& O = *FOptions;
    const TPoint Offset = G->XYOffset();

    // ---- Read the whole sheet. ----
    Extended Z = (ZoomSaved ? X.GetSheetZoom() : FZoom) / 100.0;
    bool HasOrientation = false, Portrait = true;
    if (O.ImportPrintOptions) {
        Byte Opt = X.GetPrintOptions();
        if ((Opt & 4) == 0) {
            HasOrientation = true;
            Portrait = (Opt & 2) != 0;
        }
    }
    const Integer MaxRow = X.MaxRow(), MaxCol = X.MaxCol();
    // The sheet's columns are numbered as the export numbers them: real columns when the hidden
    // ones are exported too, else shown ones. ColCount counts in that numbering; a cell is stored
    // in the real column of its number.
    const bool RealCols = O.ExportHiddenColumns;
    const Integer Hidden = RealCols ? G->NumHiddenColumns() : 0;
    Integer RowCount = G->GetRowCountEx(), ColCount = G->GetColCountEx() + Hidden;
    if (AutoResizeGrid) {
        Integer R = MaxRow - FXlsStartRow + 1 + FGridStartRow;
        if (R > G->GetFixedRowsEx())
            RowCount = R;
        Integer C = MaxCol - FXlsStartCol + 1 + FGridStartCol;
        if (C - Hidden > G->GetFixedColsEx())
            ColCount = C;
    }
    Integer DefRowHeight = -1, DefColWidth = -1;
    if (O.ImportCellSizes) {
        DefRowHeight = RoundInt(X.GetDefaultRowHeight() / RowMult * Z) + Offset.Y;
        DefColWidth = RoundInt(X.GetDefaultColWidth() / ColMult * Z) + Offset.X;
    }
    std::vector<TImportedPicture> Pictures = ImportImages(X, Z, RowCount, ColCount);
    const Integer L = std::min(MaxRow, RowCount + FXlsStartRow - FGridStartRow - 1);
    const Integer K = std::min(MaxCol, ColCount + FXlsStartCol - FGridStartCol - 1);
    auto GridRow = [&](Integer s) { return FGridStartRow + s - FXlsStartRow; };
    auto GridCol = [&](Integer t) { return FGridStartCol + t - FXlsStartCol; };

    std::map<Integer, TVovFormat> Formats;
    auto Format = [&](Integer XF) -> const TVovFormat& {
        auto It = Formats.find(XF);
        if (It == Formats.end())
            It = Formats.emplace(XF, X.GetFormatList(XF)).first;
        return It->second;
    };
    auto Palette = [&](Integer Index) { return X.GetColorPalette(Index); };

    std::vector<TLinePlan> Rows, Cols;
    for (Integer s = FXlsStartRow; s <= L; ++s) {
        TLinePlan P;
        P.Index = GridRow(s);
        if (O.ImportCellSizes)
            P.Size = RoundInt(X.GetRowHeight(s) / RowMult * Z) + Offset.Y;
        Integer XF = X.GetRowFormat(s);
        if (XF >= 0 && O.ImportCellProperties) {
            const TVovFormat& F = Format(XF);
            P.HasColor = true;
            P.Color = GetColor(X, F);
            if (F.FontInfo.PaletteIndex >= 1 && F.FontInfo.PaletteIndex <= 56) {
                P.HasFontColor = true;
                P.FontColor = Palette(F.FontInfo.PaletteIndex);
            }
        }
        Rows.push_back(P);
    }
    if (O.ImportCellSizes)
        for (Integer t = FXlsStartCol; t <= K; ++t) {
            TLinePlan P;
            P.Index = GridCol(t);
            P.Size = RoundInt(X.GetColumnWidth(t) / ColMult * Z) + Offset.X;
            Cols.push_back(P);
        }

    const bool Is1904 = X.GetOptions1904Dates();
    std::vector<TCellPlan> Cells;
    std::vector<TCommentPlan> Comments;
    for (Integer s = FXlsStartRow; s <= L; ++s) {
        for (Integer t = FXlsStartCol; t <= K; ++t) {
            TXlsCellRange B = X.GetCellMergedBounds(s, t);
            if ((B.FirstRow != s || B.FirstCol != t) && B.LastRow >= B.FirstRow && B.LastCol >= B.FirstCol &&
                B.FirstRow > 0 && B.FirstCol > 0)
                continue; // covered by its block's first cell
            TCellPlan C;
            C.Col = GridCol(t);
            C.Row = GridRow(s);
            if (B.FirstRow == s && B.FirstCol == t) {
                C.MergeCols = B.LastCol - B.FirstCol + 1;
                C.MergeRows = B.LastRow - B.FirstRow + 1;
            }
            const TVovFormat& F = Format(CellFormatDef(X, s, t));
            if (O.ImportLockedCellsAsReadonly) {
                C.HasReadOnly = true;
                C.ReadOnly = F.IsLocked;
            }
            C.Value = X.GetCellValue(s, t);
            if (O.ImportCellProperties) {
                C.HasProps = true;
                C.FontColor = F.FontInfo.PaletteIndex >= 1 && F.FontInfo.PaletteIndex <= 56
                                  ? Palette(F.FontInfo.PaletteIndex)
                                  : 0;
                C.FontSize = static_cast<Integer>(F.FontInfo.HeightTwips / 20.0 * Z);
                C.FontName = WideToAnsi(F.FontInfo.FontName);
                if (F.FontInfo.StyleSet & (1u << flsBold))
                    C.AddStyles.Include(fsBold);
                if (F.FontInfo.StyleSet & (1u << flsItalic))
                    C.AddStyles.Include(fsItalic);
                if (F.FontInfo.StyleSet & (1u << flsStrikeOut))
                    C.AddStyles.Include(fsStrikeOut);
                if (F.FontInfo.UnderlineKind != fu_None)
                    C.AddStyles.Include(fsUnderline);
                C.CellColor = GetColor(X, F);
                if (F.HorizontalAlign == fha_left)
                    C.Align = taLeftJustify;
                else if (F.HorizontalAlign == fha_center)
                    C.Align = taCenter;
                else if (F.HorizontalAlign == fha_right)
                    C.Align = taRightJustify;
                else if (C.Value.VarType == xvBoolean)
                    C.Align = taCenter;
                else if (C.Value.VarType == xvString)
                    C.Align = taLeftJustify;
                else
                    C.Align = taRightJustify;
                if (O.ImportFormulas) {
                    WideString Formula = X.GetCellFormula(s, t);
                    if (!Formula.empty() && Formula[0] == u'=')
                        C.Value = TXlsVariant::FromString(Formula);
                }
            }
            C.NumberFormat = F.NumberFormat;
            Cells.push_back(std::move(C));
        }
        if (O.ImportCellProperties)
            for (Integer i = 0; i < X.GetCommentsCount(s); ++i)
                Comments.push_back(
                    {GridCol(X.GetCommentColumn(s, i)), GridRow(s), WideToAnsi(X.GetCommentText(s, i))});
        if (OnProgress)
            OnProgress(this, FProgressSheet, FProgressTotal, s - FXlsStartRow, L - FXlsStartRow);
    }

    // ---- Apply it. Nothing below reads the file. ----
    TUpdateBracket Lock(G);
    if (HasOrientation)
        G->PrintSettings()->Orientation = Portrait ? RudUvudPrint::poPortrait : RudUvudPrint::poLandscape;
    if (RowCount != G->GetRowCountEx())
        G->SetRowCountEx(RowCount);
    if (ColCount - Hidden != G->GetColCountEx())
        G->SetColCountEx(std::max<Integer>(1, ColCount - Hidden));
    G->DropCutLines(); // what the counts cut belonged to the content the file replaces
    const Integer Numbered = G->GetColCountEx() + Hidden;
    // The real column of a column number, -1 for one outside the grid.
    auto StoredCol = [&](Integer K) {
        if (K < 0 || K >= Numbered)
            return -1;
        return RealCols ? K : G->RealColIndex(K);
    };
    // The real columns a merge over sheet columns From .. From + Span - 1 covers, kept inside the
    // grid: from the first one's real column to the last one's, hidden ones between included.
    auto StoredSpan = [&](Integer From, Integer Span) {
        return StoredCol(std::min(From + std::max<Integer>(Span, 1), Numbered) - 1) - StoredCol(From) + 1;
    };
    // The cells the sheet's numbering reaches are emptied, and only those: the fixed rows and
    // columns before its first cell, the hidden columns the sheet leaves out and the rows a filter
    // hides keep theirs. A block that reaches such a cell holds what the sheet does not carry: it
    // stays whole as it is, its cells take the sheet's values as a read's fields (see
    // LoadSavedCell), and the sheet's part of it merges nothing. A cell covered by a block keeps
    // what it holds under the block, which the sheet does not carry either, once the sheet's block
    // covers it again.
    const Integer Total = G->TotalColCount(), Shown = G->GetRowCountEx();
    std::vector<char> InSheet(static_cast<size_t>(Total), 0); // by real column
    for (Integer K = FGridStartCol; K < Numbered; ++K)
        InSheet[static_cast<size_t>(StoredCol(K))] = 1;
    std::vector<char> Kept(static_cast<size_t>(Total * Shown), 0); // by real column and display row
    auto KeptAt = [&](Integer C, Integer R) -> char& { return Kept[static_cast<size_t>(R * Total + C)]; };
    struct TCovered {
        Integer Col, Row;
        AnsiString Text;
    };
    std::vector<TCovered> Covered;
    for (Integer K = FGridStartCol; K < Numbered; ++K)
        for (Integer R = FGridStartRow, C = StoredCol(K); R < Shown; ++R) {
            if (!G->IsMergedCell(C, R) || KeptAt(C, R))
                continue;
            const TDidAririzEvar::TBlockBase B = G->BlockBase(C, R);
            bool Whole = true;
            for (Integer c = B.Col; c <= B.Col + B.SpanX && c < Total; ++c)
                Whole = Whole && InSheet[static_cast<size_t>(c)];
            for (Integer r = B.RealRow; r <= B.RealRow + B.SpanY && r < G->TotalRowCount(); ++r)
                Whole = Whole && !G->IsHiddenRow(r) && G->DisplRowIndex(r) >= FGridStartRow;
            if (!Whole) {
                for (Integer c = B.Col; c <= B.Col + B.SpanX && c < Total; ++c)
                    for (Integer r = B.RealRow; r <= B.RealRow + B.SpanY && r < G->TotalRowCount(); ++r)
                        if (!G->IsHiddenRow(r) && G->DisplRowIndex(r) < Shown)
                            KeptAt(c, G->DisplRowIndex(r)) = 1;
            } else if (G->IsMergedNonBaseCell(C, R)) {
                Covered.push_back({C, R, G->Cells(C, R)});
            }
        }
    // (A clear splits every block it touches whole: the blocks are looked at before any clear.)
    for (Integer K = FGridStartCol; K < Numbered; ++K)
        for (Integer R = FGridStartRow, C = StoredCol(K); R < Shown; ++R) {
            Integer End = R;
            while (End < Shown && !KeptAt(C, End))
                ++End;
            if (End > R)
                G->ClearForRead(TRealCol(C), TDisplRow(R), TDisplRow(End - 1));
            R = End;
        }
    if (DefRowHeight >= 0) {
        G->SetDefRowHeightEx(DefRowHeight);
        G->SetDefaultColWidth(DefColWidth);
    }
    for (const TLinePlan& P : Rows) {
        if (P.Index < 0 || P.Index >= G->GetRowCountEx())
            continue;
        if (P.Size >= 0)
            G->SetRowHeights(P.Index, P.Size);
        if (P.HasColor)
            G->SetRowColor(P.Index, P.Color);
        if (P.HasFontColor)
            G->SetRowFontColor(P.Index, P.FontColor);
    }
    // A width goes to the shown column; a hidden one keeps its own.
    for (const TLinePlan& P : Cols)
        if (const Integer C = StoredCol(P.Index); C >= 0 && !(RealCols && G->IsHiddenColumn(C)))
            G->SetColWidths(RealCols ? G->DisplColIndex(C) : P.Index, P.Size);

    for (TImportedPicture& P : Pictures) {
        const Integer Col = StoredCol(P.Col), RowsNow = G->GetRowCountEx();
        if (Col < 0 || P.Row < 0 || P.Row >= RowsNow)
            continue;
        G->CreatePicture(Col, P.Row, false, noStretch, 0, haLeft, vaTop)->SetGraphic(P.Bitmap.get());
        // The merge stays inside the grid.
        const Integer SpanCols = StoredSpan(P.Col, P.SpanCols),
                      SpanRows = std::min(P.SpanRows, RowsNow - P.Row);
        if (SpanCols > 1 || SpanRows > 1)
            G->MergeCells(Col, P.Row, SpanCols, SpanRows);
    }

    for (const TCellPlan& C : Cells) {
        const Integer g = StoredCol(C.Col), q = C.Row;
        if (g < 0 || q < 0 || q >= G->GetRowCountEx())
            continue;
        const bool InKept = q < Shown && KeptAt(g, q);
        if ((C.MergeCols > 1 || C.MergeRows > 1) && !InKept)
            G->MergeCells(g, q, StoredSpan(C.Col, C.MergeCols), C.MergeRows);
        if (C.HasReadOnly)
            G->SetReadOnly(g, q, C.ReadOnly);
        if (C.HasProps) {
            G->SetFontColors(g, q, C.FontColor);
            G->SetFontSizes(g, q, C.FontSize);
            G->SetFontNames(g, q, C.FontName);
            TFontStyles Styles = G->GetFontStyles(g, q);
            for (TFontStyle S : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
                if (C.AddStyles.Contains(S))
                    Styles.Include(S);
            G->SetFontStyles(g, q, Styles);
            G->SetColors(g, q, C.CellColor);
            G->SetAlignments(g, q, C.Align);
        }
        Integer Color = static_cast<Integer>(G->GetFontColors(g, q));
        WideString D = XlsFormatValue1904(C.Value, C.NumberFormat, Is1904, Color);
        if (C.HasProps)
            G->SetFontColors(g, q, static_cast<TColor>(Color));
        const TStoredCell At{TRealCol(g), TDisplRow(q)};
        if (O.ImportCellFormats) {
            if (UseUnicode)
                plainreadback::LoadSavedCell(G, At,
                                             EncodeWideStr(WithoutFilePictures(WideAdjustLineBreaks(D))));
            else
                plainreadback::LoadSavedCell(G, At,
                                             HTMLWithoutFilePictures(Trim(AdjustLineBreaks(WideToAnsi(D)))));
            continue;
        }
        // Without formats a number keeps its own text; a date or time format still decides
        // whether it is a date, a time or both.
        AnsiString Text = WideToAnsi(D);
        if (C.Value.VarType == xvNumber) {
            bool HasDate = false, HasTime = false;
            HasXlsDateTime(C.NumberFormat, HasDate, HasTime);
            TDateTime V = C.Value.Number + (Is1904 ? 1462 : 0);
            if (HasDate && !HasTime)
                Text = DateToStr(V);
            else if (HasTime && !HasDate)
                Text = TimeToStr(V);
            else if (!HasDate && !HasTime)
                Text = WideToAnsi(VariantToString(C.Value));
        } else if (C.Value.VarType == xvDate) {
            Text = DateToStr(C.Value.Number);
        }
        plainreadback::LoadSavedCell(G, At, HTMLWithoutFilePictures(Text));
    }
    for (const TCovered& C : Covered)
        if (C.Row < G->GetRowCountEx() && G->IsMergedNonBaseCell(C.Col, C.Row))
            G->SetCells(C.Col, C.Row, C.Text);
    for (const TCommentPlan& C : Comments)
        if (StoredCol(C.Col) >= 0 && C.Row >= 0 && C.Row < G->GetRowCountEx())
            G->AddComment(StoredCol(C.Col), C.Row, C.Text);
    if (O.ImportCellProperties)
        ImportAllNodes(X, FXlsStartRow, L);
}

void TDozAzevIzaroIO::ImportAllNodes(TExcelFile& X, Integer FirstRow, Integer LastRow)
{
    for (Integer Level = 1; Level <= 7; ++Level)
        ImportNodes(X, Level, FirstRow, LastRow);
}

void TDozAzevIzaroIO::ImportNodes(TExcelFile& X, Integer Level, Integer FirstRow, Integer LastRow)
{
    CheckGrid();
    for (Integer a = FirstRow; a <= LastRow; ++a) {
        if (X.GetRowOutlineLevel(a) != Level)
            continue;
        Integer b = a;
        while (b < LastRow && X.GetRowOutlineLevel(b + 1) >= Level)
            ++b;
        // The node stands on the row above the run; a run that starts the imported rows has no
        // row of the grid above it to carry the node.
        if (a - 1 >= FXlsStartRow)
            FGrid->AddNode(FGridStartRow + (a - 1) - FXlsStartRow, b - a + 2);
        a = b;
    }
}
