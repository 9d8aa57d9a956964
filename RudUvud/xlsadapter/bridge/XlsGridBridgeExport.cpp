#include "RudUvud/exchange/PlainReadBack.h"
#include "RudUvud/support/Daehtmle.h"
#include "RudUvud/support/DerOdoz.h"
#include "RudUvud/xlsadapter/XlsMessages.h"
#include "RudUvud/xlsadapter/bridge/ImageHelpers.h"
#include "RudUvud/xlsadapter/bridge/XlsGridBridge.h"
#include "RudUvud/xlsadapter/bridge/XlsSheetRows.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Colors.h"
#include "platform/win/ShellExecute.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

// The export half of the grid bridge: the current grid into one sheet of a spreadsheet file.

namespace {

// The file object, connected while the export runs and disconnected on every way out; the
// runtime's guard keeps a failure there from hiding an earlier one.
struct TConnectedFile {
    explicit TConnectedFile(std::unique_ptr<TExcelFile> F) : File(std::move(F)) { File->Connect(); }
    TExcelFile& operator*() { return *File; }
    std::unique_ptr<TExcelFile> File;
    TScopeExit<std::function<void()>> Disconnecting{[this] { File->Disconnect(); }};
};

Integer RoundInt(Extended V)
{
    return static_cast<Integer>(std::nearbyint(V));
}

bool StartsWithEquals(const WideString& S)
{
    return !S.empty() && S[0] == u'=';
}

WideString ReplaceNoCase(const WideString& S, const WideString& Old, const WideString& New)
{
    return StringReplace(S, Old, New, {rfReplaceAll, rfIgnoreCase});
}

} // namespace

Integer TDozAzevIzaroIO::NearestColorIndex(TExcelFile& File, TColor Color, BooleanArray& UsedColors)
{
    return MatchNearestColor(&File, static_cast<TColor>(ColorToRGB(Color)), UsedColors);
}

void TDozAzevIzaroIO::GetUsedPaletteColors(TExcelFile& File, BooleanArray& UsedColors)
{
    UsedColors = File.GetUsedPaletteColors();
}

void TDozAzevIzaroIO::XLSExport(const AnsiString& FileName, const WideString& SheetName, Integer SheetPos,
                                Integer SelectedSheet, TInsertInSheet Mode)
{
    CheckGrid();
    // The former file is replaced only by a complete new one (see the save below), so the
    // overwrite policy decides here only whether the export goes ahead and whether the former
    // file's sheets are kept.
    bool Replace = false;
    if (FileExists(FileName)) {
        if (FOptions->ExportOverwrite == omAlways) {
            Replace = true;
        } else if (FOptions->ExportOverwrite == omWarn) {
            AnsiString Msg = Format(FOptions->ExportOverwriteMessage, {FileName});
            if (MessageDlg(Msg, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
                return;
            Replace = true;
        }
    }

    TConnectedFile X(NewFile());
    if (!Replace && FileExists(FileName)) {
        (*X).OpenFile(FileName);
        Integer Found = 0;
        WideString Wanted = WideUpperCase98(SheetName);
        for (Integer i = 1; i <= (*X).SheetCount() && !Found; ++i) {
            (*X).SetActiveSheet(i);
            if (!SheetName.empty() && WideUpperCase98((*X).GetActiveSheetName()) == Wanted)
                Found = i;
        }
        if (Found) {
            (*X).SetActiveSheet(Found);
            Integer Rows = FGrid->GetRowCountEx() - FGridStartRow;
            Integer Cols = FGrid->GetColCountEx() +
                           (FOptions->ExportHiddenColumns ? FGrid->NumHiddenColumns() : 0) - FGridStartCol;
            auto InsertRows = [&](Integer Before, Integer Count) {
                if (Count > 0)
                    (*X).InsertAndCopyRows(65536, 65536, Before, Count, true);
            };
            auto InsertCols = [&](Integer Before, Integer Count) {
                if (Count > 0)
                    (*X).InsertAndCopyCols(256, 256, Before, Count, true);
            };
            switch (Mode) {
            case InsertInSheet_Clear:
                (*X).ClearSheet();
                break;
            case InsertInSheet_OverwriteCells:
                break;
            case InsertInSheet_InsertRows:
                InsertRows(FXlsStartRow, Rows);
                break;
            case InsertInSheet_InsertRowsExceptFirstAndSecond:
                InsertRows(FXlsStartRow + 1, Rows - 2);
                break;
            case InsertInSheet_InsertCols:
                InsertCols(FXlsStartCol, Cols);
                break;
            case InsertInSheet_InsertColsExceptFirstAndSecond:
                InsertCols(FXlsStartCol + 1, Cols - 2);
                break;
            }
        } else {
            Integer Count = (*X).SheetCount();
            Integer At = SheetPos >= 1 && SheetPos <= Count ? SheetPos : Count + 1;
            (*X).InsertAndCopySheets(-1, At, 1);
            (*X).SetActiveSheet(At);
        }
    } else {
        (*X).NewFile(1);
        (*X).SetActiveSheet(1);
    }

    FProgressSheet = 1;
    FProgressTotal = 1;
    ExportData(*X);
    if (!SheetName.empty())
        (*X).SetActiveSheetName(SheetName);
    (*X).SelectSheet(SelectedSheet);

    // The workbook is made in memory and put in the target's place only when complete, by the
    // file replacement (written beside it under a name nothing stands at, links to the target
    // followed, its owner, mode and attributes kept): a failing save leaves the former file as it
    // was, and nothing planted beside it is written through.
    TMemoryStream Workbook;
    (*X).Save(false, FileName, nullptr, nullptr, &Workbook);
    const bool Written = WriteFileReplacing(FileName, [&Workbook](int Fd) {
        const char* Data = static_cast<const char*>(Workbook.Memory());
        size_t Done = 0;
        const size_t Size = static_cast<size_t>(Workbook.Size());
        while (Done < Size) {
            const ssize_t N = ::write(Fd, Data + Done, Size - Done);
            if (N < 0 && errno == EINTR)
                continue;
            if (N <= 0)
                return false;
            Done += static_cast<size_t>(N);
        }
        return true;
    });
    if (!Written)
        XlsError(zivXlsMessages::ErrCantWrite, {FileName});
    if (FOptions->ExportShowInExcel)
        ShellExecute(nullptr, "open", FileName.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TDozAzevIzaroIO::ExportData(TExcelFile& X)
{
    CheckGrid();
    TDidAririzEvar* G = FGrid;
    const TDAEIOOptions& O = *FOptions;
    TPoint Offset = FOptions->ExportCellMargins ? TPoint{0, 0} : G->XYOffset();

    if (O.ExportPrintOptions) {
        X.SetPrintScale(100);
        Byte Opt = X.GetPrintOptions();
        Opt &= static_cast<Byte>(~4);
        if (G->PrintSettings()->Orientation == RudUvudPrint::poLandscape)
            Opt &= static_cast<Byte>(~2);
        else
            Opt |= 2;
        X.SetPrintOptions(Opt);
        bool Rows = G->PrintSettings()->RepeatFixedRows && G->GetFixedRowsEx() > 0;
        bool Cols = G->PrintSettings()->RepeatFixedCols && G->GetFixedColsEx() > 0;
        if (Rows || Cols) {
            TXlsNamedRange Name;
            InitializeNamedRange(Name);
            Name.RangeName = AnsiString(1, '\x07'); // the built-in print titles
            Name.NameOptions = 0x20;
            Name.LocalSheet = X.GetActiveSheet();
            AnsiString Text;
            if (Rows)
                Text = "=$A$1:$" + EncodeColumn(256) + "$" + IntToStr(G->GetFixedRowsEx());
            if (Cols)
                Text +=
                    AnsiString(Rows ? ", " : "=") + "$A$1:$" + EncodeColumn(G->GetFixedColsEx()) + "$65536";
            Name.RefersTo = Text;
            X.AddRange(Name);
        }
    }
    X.SetOutlineSummaryRowsBelowDetail(O.ExportSummaryRowsBelowDetail);
    X.SetOutlineSummaryColsRightOfDetail(O.ExportSummaryRowsBelowDetail);
    X.SetShowGridLines(O.ExportShowGridLines);

    BooleanArray Used;
    if (!O.UseExcelStandardColorPalette)
        GetUsedPaletteColors(X, Used);

    // A grouped grid is written plain, every value in its own row and the grouped column in its
    // place (see WritePlain), and given back as it was. Rows under contracted nodes and rows hidden
    // by hand are written too, each on the sheet row of its own place, and hidden in the sheet
    // (under their outline levels); rows a filter hides stay out (see TSheetRows).
    std::optional<TGroupingChange> Plain;
    plainreadback::WritePlain(G, Plain);
    const TSheetRows Walk(G);
    const std::vector<Integer>& Contracted = Walk.Contracted();
    const std::vector<Integer>& HandHidden = Walk.HandHidden();

    G->ExportNotification(esExportStart, -1);
    const Integer ColCount = G->GetColCountEx();
    const Integer Hidden = G->NumHiddenColumns();
    const Integer LastCol = ColCount - 1 + (O.ExportHiddenColumns ? Hidden : 0);
    // The columns to export run up to the original count (plus the hidden ones when asked); the
    // count goes back down on every way out.
    TScopeExit Restore([G, ColCount] { G->SetColCountEx(ColCount); });
    if (Hidden > 0)
        G->SetColCountEx(ColCount + Hidden);

    if (O.ExportCellSizes) {
        // A row's height goes to the sheet row its cells go to (see TSheetRows).
        for (Integer q = FGridStartRow; q < G->GetRowCountEx(); ++q) {
            Integer H = RoundInt((G->RowHeights(q) - Offset.Y) * RowMult);
            X.SetRowHeight(q + FXlsStartRow - FGridStartRow, H < 0 ? 0 : H);
        }
        Integer Xc = FXlsStartCol;
        for (Integer s = FGridStartCol; s <= LastCol; ++s) {
            // With the hidden columns, s is a real column; a width belongs to the shown one.
            bool IsHidden = O.ExportHiddenColumns ? G->IsHiddenColumn(s) : false;
            Integer Px = IsHidden                ? G->DefaultColWidth()
                         : O.ExportHiddenColumns ? G->ColWidths(G->DisplColIndex(s))
                                                 : G->ColWidths(s);
            Integer W = RoundInt((Px - Offset.X) * ColMult);
            X.SetColumnWidth(Xc, W < 0 ? 0 : W);
            if (IsHidden)
                X.SetColumnHidden(Xc, true);
            ++Xc;
        }
    }

    TRowBorderArray Borders(static_cast<size_t>(G->GetColCountEx() + 2));
    for (Integer q = FGridStartRow; q < G->GetRowCountEx(); ++q) {
        G->ExportNotification(esExportNewRow, q);
        Integer Y = q + FXlsStartRow - FGridStartRow;
        for (Integer s = FGridStartCol; s <= LastCol; ++s) {
            Integer Xc = s + FXlsStartCol - FGridStartCol;
            Integer g = O.ExportHiddenColumns ? s : G->RealColIndex(s);
            // A covered cell is written with its block, from the cell that stands for the block in
            // view (its base cell, or the first shown cell of a block whose base row is hidden).
            if (!G->IsBaseCell(g, q))
                continue;
            ExportCell(X, g, q, Xc, Y, Borders, Used);
            if (OnProgress)
                OnProgress(this, FProgressSheet, FProgressTotal, q - FGridStartRow,
                           G->GetRowCountEx() - FGridStartRow - 1);
        }
        // A node's rows below it are its outline group, at the node's level; nested nodes come
        // later and set their own rows deeper.
        if (O.ExportCellProperties) {
            const Integer Level = G->GetNodeLevel(q);
            const Integer Span = Level >= 0 ? G->GetNodeSpan(q) : 0;
            if (Level >= 0 && Level <= 7 && Span > 1)
                X.SetRowOutlineLevel(Y + 1, Y + Span - 1, Level);
        }
    }
    for (Integer Real : Contracted) {
        const Integer q = G->DisplRowIndex(Real);
        const Integer Y = q + FXlsStartRow - FGridStartRow;
        for (Integer R = 1; R < G->GetNodeSpan(q); ++R)
            X.SetRowHidden(Y + R, true);
    }
    for (Integer Real : HandHidden) {
        const Integer q = G->DisplRowIndex(Real);
        if (q >= FGridStartRow)
            X.SetRowHidden(q + FXlsStartRow - FGridStartRow, true);
    }
    G->ExportNotification(esExportDone, -1);
}

void TDozAzevIzaroIO::ExportCell(TExcelFile& X, Integer g, Integer q, Integer Xc, Integer Y,
                                 TRowBorderArray& Borders, BooleanArray& Used)
{
    TDidAririzEvar* G = FGrid;
    const TDAEIOOptions& O = *FOptions;
    // The block the cell stands for (see ExportData): its columns from here, and its real rows.
    const TDidAririzEvar::TBlockBase Block = G->BlockBase(g, q);
    Integer SpanX = Block.Record ? std::max<Integer>(0, Block.Col + Block.SpanX - g) : 0;
    Integer SpanY = Block.Record ? std::max<Integer>(0, Block.RealRow + Block.SpanY - G->RealRowIndex(q)) : 0;
    // Without the hidden columns a sheet column is a shown one: the block spans the shown columns
    // it holds, and none beyond it.
    if (!O.ExportHiddenColumns && SpanX > 0) {
        Integer Shown = 0;
        for (Integer c = g + 1; c <= g + SpanX; ++c)
            if (!G->IsHiddenColumn(c))
                ++Shown;
        SpanX = Shown;
    }
    // A sheet row is a row the walk shows (see TSheetRows): the block spans the rows of it the sheet
    // holds, and takes in no row after it that a filter left out of the block.
    if (SpanY > 0) {
        const Integer Real = G->RealRowIndex(q);
        Integer Shown = 0;
        for (Integer r = Real + 1; r <= Real + SpanY; ++r)
            if (!G->IsHiddenRow(r))
                ++Shown;
        SpanY = Shown;
    }
    bool Merged = SpanX > 0 || SpanY > 0;
    if (Merged)
        X.MergeCells(Y, Xc, Y + SpanY, Xc + SpanX);

    TVovFormat F = X.GetFormatList(CellFormatDef(X, Y, Xc));

    std::unique_ptr<TFont> Font(new TFont);
    std::unique_ptr<TBrush> Brush(new TBrush);
    Brush->SetColor(G->Color());
    TGridDrawState State;
    TColor ColorTo = clNone, Mirror = clNone, MirrorTo = clNone;
    TAlignment HAlign = taLeftJustify;
    TVAlignment VAlign = vtaTop;
    bool WordWrap = false;
    TCellGradientDirection Gradient{};
    G->GetVisualProperties(g, q, State, false, false, false, Brush.get(), ColorTo, Mirror, MirrorTo,
                           Font.get(), HAlign, VAlign, WordWrap, Gradient);

    F.FontInfo.PaletteIndex = NearestColorIndex(X, Font->Color(), Used);
    // A positive height is a cell height rather than a character height; both give the size.
    // Whole points as the grid sets them: the pixel height has lost the fraction (16 pt is 21
    // pixels at 96 pixels per inch, which would come back as 15.75 pt).
    Integer Twips = std::abs(Font->Size()) * 20;
    F.FontInfo.HeightTwips = static_cast<Word>(std::min(Twips, 409 * 20));
    F.FontInfo.FontName = AnsiToWide(Font->Name());
    auto SetStyle = [&](TVovFontStyle Bit, bool On) {
        if (On)
            F.FontInfo.StyleSet |= static_cast<Byte>(1u << Bit);
        else
            F.FontInfo.StyleSet &= static_cast<Byte>(~(1u << Bit));
    };
    SetStyle(flsBold, Font->Style().Contains(fsBold));
    SetStyle(flsItalic, Font->Style().Contains(fsItalic));
    SetStyle(flsStrikeOut, Font->Style().Contains(fsStrikeOut));
    F.FontInfo.UnderlineKind = Font->Style().Contains(fsUnderline) ? fu_Single : fu_None;

    SetBorders(X, g, q, F, SpanX, Borders, Used);

    if ((ColorToRGB(Brush->Color()) & 0xFFFFFF) == 0xFFFFFF) {
        F.Fill.PatternKind = 1;
    } else {
        F.Fill.PatternKind = 2;
        F.Fill.ForeColor = NearestColorIndex(X, Brush->Color(), Used);
    }

    // A wide-text cell holds its text encoded; the saved text is read back the same way.
    AnsiString Saved = G->SaveCell(g, q);
    WideString T = SupressCR(UseUnicode ? DecodeWideStr(Saved) : AnsiToWide(Saved));
    WideString V = T;
    if (OnGetCellFormula)
        OnGetCellFormula(G, g, q, V, T);

    if (O.ExportReadonlyCellsAsLocked)
        F.IsLocked = G->GetReadOnly(g, q);
    if (V.find(u'\n') != WideString::npos || (G->GetWordWrapEx() && O.ExportWordWrapped))
        F.Wrap = true;
    if (V.find(u"</") != WideString::npos && !O.ExportHTMLTags) {
        V = AnsiToWide(HTMLStrip(WideToAnsi(V)));
        V = ReplaceNoCase(V, u"&nbsp;", u" ");
        V = ReplaceNoCase(V, u"&amp;", u"&");
        V = ReplaceNoCase(V, u"&quot;", u"\"");
    }
    switch (HAlign) {
    case taLeftJustify:
        F.HorizontalAlign = fha_left;
        break;
    case taRightJustify:
        F.HorizontalAlign = fha_right;
        break;
    case taCenter:
        F.HorizontalAlign = fha_center;
        break;
    default:
        F.HorizontalAlign = fha_general;
        break;
    }
    F.VerticalAlign = VAlign == vtaTop ? fva_top : (VAlign == vtaCenter ? fva_center : fva_bottom);
    if (OnCellFormat)
        OnCellFormat(G, g, q, Xc, Y, V, F);

    bool AsString = !O.ExportCellFormats;
    if (OnExportColumnFormat)
        OnExportColumnFormat(G, g, q, Xc, Y, V, AsString);

    bool IsFormula = StartsWithEquals(T) && O.ExportFormulas;
    // A text that only looks like a formula (the engine cannot read it) is kept as text.
    auto PutFormula = [&]() {
        try {
            X.SetCellFormula(Y, Xc, T);
            return true;
        } catch (const EExcelException&) {
            X.SetCellValue(Y, Xc, TXlsVariant::FromString(V));
            return false;
        }
    };
    auto CopyFmToMerged = [&](Integer XF) {
        if (!Merged)
            return;
        for (Integer r = Y; r <= Y + SpanY; ++r)
            for (Integer c = Xc; c <= Xc + SpanX; ++c)
                X.SetCellFormat(r, c, XF);
    };

    if (AsString) {
        if (IsFormula)
            PutFormula();
        else
            X.SetCellValue(Y, Xc, TXlsVariant::FromString(V));
        if (O.ExportCellProperties) {
            Integer XF = X.AddFormat(F);
            X.SetCellFormat(Y, Xc, XF);
            CopyFmToMerged(XF);
        }
    } else {
        WideString DateFmt = DateFormat, TimeFmt = TimeFormat;
        if (OnDateTimeFormat)
            OnDateTimeFormat(G, g, q, Xc, Y, V, DateFmt, TimeFmt);
        if (IsFormula && PutFormula()) {
            if (O.ExportCellProperties)
                X.SetCellFormat(Y, Xc, X.AddFormat(F));
        } else if (O.ExportCellProperties) {
            X.SetCellString(Y, Xc, V, F, DateFmt, TimeFmt);
        } else {
            F = X.GetFormatList(CellFormatDef(X, Y, Xc));
            X.SetCellString(Y, Xc, V, F, DateFmt, TimeFmt);
        }
        if (Merged)
            CopyFmToMerged(X.GetCellFormat(Y, Xc));
    }
    ExportCellGraphic(X, g, q, Xc, Y);
    ExportCellComment(X, g, q, Xc, Y, SpanX);
}

void TDozAzevIzaroIO::SetBorders(TExcelFile& X, Integer g, Integer q, TVovFormat& F, Integer SpanX,
                                 TRowBorderArray& M, BooleanArray& Used)
{
    TDidAririzEvar* G = FGrid;
    const Integer Size = static_cast<Integer>(M.size());
    if (SpanX < 0)
        SpanX = 0;
    if (g < 0 || g + 1 >= Size)
        return;
    if (g + SpanX + 1 >= Size)
        SpanX = Size - g - 2;

    std::unique_ptr<TPen> Pen(new TPen);
    TCellBorders Set;
    G->GetCellBorder(g, q, Pen.get(), Set);
    std::unique_ptr<TPen> Left(new TPen), Top(new TPen), Right(new TPen), Bottom(new TPen);
    for (TPen* P : {Left.get(), Top.get(), Right.get(), Bottom.get()})
        P->Assign(Pen.get());
    if (G->OnGetCellBorderProp)
        G->OnGetCellBorderProp(G, q, g, Left.get(), Top.get(), Right.get(), Bottom.get());
    if (FOptions->ExportHardBorders && G->GetGridLineWidth() > 0) {
        auto Add = [&](TCellBorder Edge, TPen* P) {
            if (!Set.Contains(Edge)) {
                Set.Include(Edge);
                P->SetColor(G->GridLineColor());
            }
        };
        if (G->Options().Contains(goVertLine)) {
            Add(cbTop, Top.get());
            Add(cbBottom, Bottom.get());
        }
        if (G->Options().Contains(goHorzLine)) {
            Add(cbLeft, Left.get());
            Add(cbRight, Right.get());
        }
    }
    auto Thin = [&](TVovOneBorder& B, Integer Color) {
        B.LineStyle = fbs_Thin;
        B.LineColor = Color;
    };
    if (Set.Contains(cbTop))
        Thin(F.BorderSet.TopEdge, NearestColorIndex(X, Top->Color(), Used));
    else if (M[g].HasBottom)
        Thin(F.BorderSet.TopEdge, M[g].BottomColor);
    if (Set.Contains(cbLeft))
        Thin(F.BorderSet.LeftEdge, NearestColorIndex(X, Left->Color(), Used));
    else if (M[g].HasRight) // where the cell to the left recorded its right edge
        Thin(F.BorderSet.LeftEdge, M[g].RightColor);
    if (Set.Contains(cbBottom)) {
        Integer C = NearestColorIndex(X, Bottom->Color(), Used);
        Thin(F.BorderSet.BottomEdge, C);
        for (Integer i = g; i <= g + SpanX; ++i)
            M[i] = {true, M[i].HasRight, C, M[i].RightColor};
    } else {
        for (Integer i = g; i <= g + SpanX; ++i)
            M[i].HasBottom = false;
    }
    if (Set.Contains(cbRight)) {
        Integer C = NearestColorIndex(X, Right->Color(), Used);
        Thin(F.BorderSet.RightEdge, C);
        M[g + SpanX + 1].HasRight = true;
        M[g + SpanX + 1].RightColor = C;
    } else {
        M[g + SpanX + 1].HasRight = false;
    }
}
