// The binary cell stream: its images, placing a block at a point, restoring a whole grid with its
// properties and merged blocks, and streams that do not parse leaving the grid as it was.

#include "RudUvud/exchange/CellStream.h"
#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/exchange/ImportLimits.h"
#include "RudUvud/tests/ExchangeTestGrid.h"
#include "platform/forms/Clipbrd.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Clipboard.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

using exchangetest::Table;

Table Texts(TDidAririzEvar* X)
{
    Table T(static_cast<std::size_t>(X->RowCount()));
    for (Integer R = 0; R < X->RowCount(); ++R)
        for (Integer C = 0; C < X->ColCount(); ++C)
            T[static_cast<std::size_t>(R)].push_back(X->Cells(C, R));
    return T;
}

std::size_t Count(const std::string& S, const std::string& What)
{
    std::size_t N = 0;
    for (std::size_t At = 0; (At = S.find(What, At)) != std::string::npos; ++At)
        ++N;
    return N;
}

class CellStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 5);
        exchangetest::Fill(G);
    }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

TEST_F(CellStreamTest, ImagesOfARectangle)
{
    TStringStream S;
    G->SaveRectToBinStream(TRect{1, 1, 2, 3}, &S);
    const std::string Data = S.DataString();
    EXPECT_EQ(Count(Data, "TPF0"), 7u); // one TGridPropIO and six cells
    EXPECT_EQ(Count(Data, "TGridPropIO"), 1u);
    EXPECT_EQ(Count(Data, "TGridCellIO"), 6u);
    EXPECT_EQ(Count(Data, "TGridCellPropIO"), 0u);

    S.SetPosition(0);
    const TParsedCellStream P = ParseCellStream(&S);
    EXPECT_EQ(P.ColCount, 2);
    EXPECT_EQ(P.RowCount, 3);
    EXPECT_FALSE(P.FullGrid);
    EXPECT_EQ(P.ColWidths, (std::vector<Integer>{G->ColWidths(1), G->ColWidths(2)}));
    ASSERT_EQ(P.Cells.size(), 6u);
    EXPECT_EQ(P.Cells[1].Text, "say \"hi\"");
    EXPECT_EQ(P.Cells[2].Text, "one\r\ntwo");
    EXPECT_EQ(P.OriginCol, 1);
    EXPECT_EQ(P.OriginRow, 1);
}

TEST_F(CellStreamTest, BlockLoadsAtAPointKeepingItsShape)
{
    G->SetColCount(8);
    G->SetRowCount(8);
    G->SetCells(5, 5, "a");
    G->SetCells(6, 5, "b");
    G->SetCells(5, 6, "c");
    G->SetColors(6, 6, clRed);
    TStringStream S;
    G->SaveRectToBinStream(TRect{5, 5, 6, 6}, &S);
    S.SetPosition(0);
    G->LoadAtPointFromBinStream(TPoint{1, 2}, &S);
    EXPECT_EQ(G->Cells(1, 2), "a");
    EXPECT_EQ(G->Cells(2, 2), "b");
    EXPECT_EQ(G->Cells(1, 3), "c");
    EXPECT_EQ(G->Cells(2, 3), "");
    EXPECT_EQ(G->GetColors(2, 3), clRed);
    // The grid was not cleared.
    EXPECT_EQ(G->Cells(1, 0), "Name");
    EXPECT_EQ(G->Cells(5, 5), "a");
    // A block placed near the edge keeps what fits.
    S.SetPosition(0);
    G->LoadAtPointFromBinStream(TPoint{7, 7}, &S);
    EXPECT_EQ(G->Cells(7, 7), "a");
}

TEST_F(CellStreamTest, WholeGridRoundTripsWithPropertiesAndMergedBlocks)
{
    G->MergeCells(2, 3, 2, 1);
    G->SetColors(1, 1, clYellow);
    G->SetColorsTo(1, 1, clBlue);
    G->SetFontColors(2, 1, clRed);
    G->SetFontStyles(2, 1, TFontStyles{fsBold, fsItalic});
    G->SetFontNames(2, 1, "Noto Sans");
    G->SetFontSizes(2, 1, 14);
    G->SetAlignments(3, 2, taRightJustify);
    G->SetReadOnly(1, 4, true);
    G->SetColWidths(2, 120);
    G->SetRowHeights(3, 40);
    G->GetCellProperties(4, 4)->SetBrushColor(clLime); // a record holding defaults elsewhere
    WideString W = u"\u5BEC";
    W += char16_t(0);
    W += u'x';
    G->SetWideCells(4, 3, W); // raw bytes with a NUL travel unchanged

    TStringStream S;
    G->SaveToBinStream(&S);
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 2, 2);
    // Old values in the target must not survive where the source had defaults.
    B->SetColCount(5);
    B->SetRowCount(5);
    B->SetFontNames(4, 4, "Old");
    B->SetCells(0, 0, "old");
    S.SetPosition(0);
    B->LoadFromBinStream(&S);

    EXPECT_EQ(B->ColCount(), 5);
    EXPECT_EQ(B->RowCount(), 5);
    EXPECT_EQ(Texts(B)[1], Texts(G)[1]);
    for (Integer R = 0; R < 5; ++R)
        for (Integer C = 0; C < 5; ++C) {
            if (!G->IsMergedNonBaseCell(C, R)) {
                EXPECT_EQ(B->Cells(C, R), G->Cells(C, R)) << C << "," << R;
            }
        }
    EXPECT_EQ(B->Cells(0, 0), "");
    EXPECT_EQ(B->GetWideCells(4, 3), W);
    EXPECT_TRUE(B->IsBaseCell(2, 3));
    EXPECT_TRUE(B->IsMergedNonBaseCell(3, 3));
    EXPECT_EQ(B->CellSpan(2, 3).X, 1);
    EXPECT_EQ(B->GetCellEx(3, 3), "merged");
    EXPECT_EQ(B->GetColors(1, 1), clYellow);
    EXPECT_EQ(B->GetColorsTo(1, 1), clBlue);
    EXPECT_EQ(B->GetFontColors(2, 1), clRed);
    EXPECT_TRUE(B->GetFontStyles(2, 1).Contains(fsItalic));
    EXPECT_EQ(B->GetFontNames(2, 1), "Noto Sans");
    EXPECT_EQ(B->GetFontSizes(2, 1), 14);
    EXPECT_EQ(B->GetAlignments(3, 2), taRightJustify);
    EXPECT_TRUE(B->GetReadOnly(1, 4));
    EXPECT_EQ(B->GetFontNames(4, 4), G->GetFontNames(4, 4));
    EXPECT_EQ(B->ColWidths(2), 120);
    EXPECT_EQ(B->RowHeights(3), 40);

    // Without the fixed cells the normal part comes back after the fixed ones.
    G->SetIncludeFixedCells(false);
    TStringStream S2;
    G->SaveToBinStream(&S2);
    TDidAririzEvar* C2 = gridtest::NewShownGrid(Form, 2, 2);
    S2.SetPosition(0);
    C2->LoadFromBinStream(&S2);
    EXPECT_EQ(C2->ColCount(), 5);
    EXPECT_EQ(C2->RowCount(), 5);
    EXPECT_EQ(C2->Cells(1, 1), "Smith, J.");
    EXPECT_EQ(C2->Cells(0, 0), "");
    EXPECT_EQ(C2->ColWidths(2), 120);

    // The file forms.
    const std::string Path = exchangetest::TempPath("grid_bin", ".bin");
    G->SetIncludeFixedCells(true);
    G->SaveToBinFile(Path);
    TDidAririzEvar* D = gridtest::NewShownGrid(Form, 1, 1);
    D->LoadFromBinFile(Path);
    EXPECT_EQ(D->Cells(4, 1), "\xe4\xb8\xad\xe6\x96\x87");
    std::remove(Path.c_str());
}

// A grid written whole holds its hidden columns: read into another grid they come back shown,
// each block whole; read into itself they stay hidden, and a block with one inside stays whole.
TEST_F(CellStreamTest, WholeGridStreamHoldsHiddenColumnsAndWholeBlocks)
{
    G->MergeCells(1, 2, 3, 1);
    G->SetCells(3, 1, "behind");
    G->SetColWidths(3, 77);
    G->HideColumn(2);
    TStringStream S;
    G->SaveToBinStream(&S);

    // Another grid hides the column the writer hid.
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 2, 2);
    S.SetPosition(0);
    B->LoadFromBinStream(&S);
    EXPECT_EQ(B->TotalColCount(), 5);
    EXPECT_TRUE(B->IsHiddenColumn(2));
    EXPECT_EQ(B->Cells(3, 1), "behind");
    EXPECT_EQ(B->ColWidths(2), 77); // shown in the place of the hidden one
    EXPECT_TRUE(B->IsBaseCell(1, 2));
    EXPECT_EQ(B->CellSpan(1, 2).X, 2);

    G->SetCells(3, 1, "changed");
    S.SetPosition(0);
    G->LoadFromBinStream(&S);
    EXPECT_EQ(G->ColCount(), 4);
    EXPECT_TRUE(G->IsHiddenColumn(2));
    EXPECT_EQ(G->Cells(3, 1), "behind");
    EXPECT_TRUE(G->IsBaseCell(1, 2));
    EXPECT_EQ(G->CellSpan(1, 2).X, 2);
}

// A whole grid's stream brings what its writer hides: read into another grid, the same columns are
// hidden, and the same rows, by hand and under a contracted node (which comes back contracted),
// besides what that grid hid; a fresh grid shows what the writer shows.
TEST_F(CellStreamTest, WholeGridStreamBringsTheColumnsAndRowsItsWriterHides)
{
    G->SetRowCount(8);
    for (Integer R = 5; R < 8; ++R)
        for (Integer C = 0; C < 5; ++C)
            G->SetCells(C, R, "r" + std::to_string(R) + "c" + std::to_string(C));
    G->AddNode(4, 3);
    G->SetNodeState(4, true);
    G->HideRow(2);
    G->HideColumn(3);
    TStringStream S;
    G->SaveToBinStream(&S);

    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 6, 9);
    S.SetPosition(0);
    B->LoadFromBinStream(&S);
    EXPECT_EQ(B->TotalColCount(), 5);
    EXPECT_EQ(B->TotalRowCount(), 8);
    for (Integer C = 0; C < 5; ++C)
        EXPECT_EQ(B->IsHiddenColumn(C), C == 3) << C;
    for (Integer R = 0; R < 8; ++R) {
        const TGridItem* H = B->HiddenRow(R);
        EXPECT_EQ(H ? H->Level : 0, R == 2 ? HandHideLevel : R == 5 || R == 6 ? NodeHideLevel : 0) << R;
    }
    EXPECT_TRUE(B->GetNodeState(B->DisplRowIndex(4)));
    EXPECT_EQ(Texts(B), Texts(G));

    // A grid that hides columns and rows of its own keeps them hidden.
    TDidAririzEvar* H = gridtest::NewShownGrid(Form, 6, 9);
    H->HideColumn(1);
    H->HideRow(3);
    H->HideRow(1);
    S.SetPosition(0);
    H->LoadFromBinStream(&S);
    for (Integer C = 0; C < 5; ++C)
        EXPECT_EQ(H->IsHiddenColumn(C), C == 1 || C == 3) << C;
    for (Integer R = 0; R < 8; ++R)
        EXPECT_EQ(H->IsHiddenRow(R), R == 1 || R == 2 || R == 3 || R == 5 || R == 6) << R;
    B->ExpandAll();
    B->UnHideRowsAll();
    B->UnHideColumnsAll();
    EXPECT_EQ(B->Cells(3, 2), "&gt; $5");
    EXPECT_EQ(B->Cells(1, 6), "r6c1");
}

// A full grid's stream of the earlier version holds the writer's shown columns: it is read into
// the reader's shown columns as it always was, the reader's hidden column keeping its text.
TEST_F(CellStreamTest, EarlierFullGridStreamsFillTheShownColumns)
{
    G->SetIncludeFixedCells(true);
    G->HideColumn(2);
    TStringStream S;
    G->SaveRectToBinStream(TRect{0, 0, G->ColCount() - 1, G->RowCount() - 1}, &S);
    S.SetPosition(0);
    const TParsedCellStream P = ParseCellStream(&S);
    ASSERT_TRUE(P.FullGrid);
    EXPECT_EQ(P.Version, ShownColumnsStreamVersion);

    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 5, 5);
    B->SetIncludeFixedCells(true);
    B->SetCells(2, 1, "own");
    B->HideColumn(2);
    S.SetPosition(0);
    B->LoadFromBinStream(&S);
    EXPECT_EQ(B->TotalColCount(), 5);
    EXPECT_TRUE(B->IsHiddenColumn(2));
    EXPECT_EQ(B->Cells(2, 1), "own");
    for (const Integer C : {0, 1, 3, 4})
        EXPECT_EQ(B->Cells(C, 1), G->Cells(C, 1)) << C;
}

TEST_F(CellStreamTest, CellEditorsTravelByTheirStoredNames)
{
    // Streams written earlier name a cell's editor type; the names stay what they were.
    const struct {
        TEditorType Type;
        const char* Name;
    } Editors[] = {{edSpinEdit, "edSpinEdit"},     {edDataCheckBox, "edDataCheckBox"},
                   {edPassword, "edPassword"},     {edUniMemo, "edUniMemo"},
                   {edValidChars, "edValidChars"}, {edImagePickerDropDown, "edImagePickerDropDown"}};
    Integer At = 0; // down columns 1 and 2 of the 5 by 5 grid
    for (const auto& E : Editors) {
        G->GetCellProperties(1 + At / 4, 1 + At % 4)->SetEditor(E.Type);
        ++At;
    }
    TStringStream S;
    G->SaveToBinStream(&S);
    const std::string Data = S.DataString();
    for (const auto& E : Editors)
        EXPECT_EQ(Count(Data, std::string(1, char(std::strlen(E.Name))) + E.Name), 1u) << E.Name;

    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 2, 2);
    S.SetPosition(0);
    B->LoadFromBinStream(&S);
    At = 0;
    for (const auto& E : Editors) {
        const Integer C = 1 + At / 4, R = 1 + At % 4;
        ++At;
        ASSERT_NE(B->GetCellProperties(C, R), nullptr) << E.Name;
        EXPECT_EQ(B->GetCellProperties(C, R)->Editor(), E.Type) << E.Name;
    }
}

TEST_F(CellStreamTest, StreamsThatDoNotParseLeaveTheGridAsItWas)
{
    G->MergeCells(2, 3, 2, 1);
    G->SetColors(1, 1, clYellow);
    TStringStream S;
    G->SaveToBinStream(&S);
    const std::string Data = S.DataString();

    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 3, 3);
    B->SetCells(1, 1, "keep");
    const Table Before = Texts(B);
    // Every cut of the stream is refused; a trailing byte after the last image is not.
    for (std::size_t Cut = 0; Cut < Data.size(); Cut += 7) {
        TStringStream T(Data.substr(0, Cut));
        EXPECT_THROW(B->LoadFromBinStream(&T), Exception) << Cut;
        ASSERT_EQ(Texts(B), Before) << Cut;
    }
    TStringStream Padded(Data + "x");
    B->LoadFromBinStream(&Padded);
    EXPECT_EQ(B->Cells(1, 1), "Smith, J.");

    // Foreign images and counts that the stream does not hold.
    std::string Bad = Data;
    Bad.replace(Bad.find("TGridCellIO"), 11, "TGridXellIO");
    TStringStream T1(Bad);
    EXPECT_THROW(G->LoadFromBinStream(&T1), Exception);
    EXPECT_EQ(G->Cells(1, 1), "Smith, J.");

    // The columns and rows a whole grid's stream names as hidden are its own, each once and in
    // order.
    struct Names {
        const char *Cols, *Rows, *Contracted;
    };
    for (const Names& N :
         {Names{"2", "", ""}, Names{"", "1,0", ""}, Names{"1,1", "", ""}, Names{"", "", "-1"}}) {
        TGridPropIO P(nullptr);
        P.ColCount = P.RowCount = 2;
        P.ColWidths = P.RowHeights = "10,10";
        P.FullGrid = true;
        P.Version = CellStreamVersion;
        P.HiddenCols = N.Cols;
        P.HiddenRows = N.Rows;
        P.ContractedRows = N.Contracted;
        TStringStream Named;
        Named.WriteComponent(&P);
        TGridCellIO C(nullptr);
        C.Cell = "named";
        for (int I = 0; I < 4; ++I)
            Named.WriteComponent(&C);
        Named.SetPosition(0);
        EXPECT_THROW(B->LoadFromBinStream(&Named), Exception)
            << N.Cols << "/" << N.Rows << "/" << N.Contracted;
        EXPECT_EQ(B->Cells(1, 1), "Smith, J.");
    }
}

// A cell stream file that cannot be read or does not parse is refused with the grid's or the
// platform's exception (what a program catches), and the grid keeps its texts.
TEST_F(CellStreamTest, CellStreamFilesThatCannotBeLoadedLeaveTheGridAsItWas)
{
    TStringStream S;
    G->SaveToBinStream(&S);
    const std::string Data = S.DataString();
    const std::string Dir = exchangetest::TempPath("cell-stream-dir", "");
    std::filesystem::create_directories(Dir);
    const std::string File = exchangetest::TempPath("cell-stream-file", ".bin");
    struct Case {
        const char* Name;
        std::optional<std::string> Content; // none: the path is not written
        std::string Path;
    };
    const Case Cases[] = {
        {"missing file", std::nullopt, exchangetest::TempPath("no-such-cell-stream", ".bin")},
        {"directory", std::nullopt, Dir},
        {"empty file", std::string(), File},
        {"cut after its header", Data.substr(0, 40), File},
        {"cut inside the last cell", Data.substr(0, Data.size() - 3), File},
        {"text", std::string("Name\tPrize\r\nSmith\t1\r\n"), File},
        {"bytes", std::string("\xff\x0aTPF0\x00\x80\x80\x80\x80\x80\x80", 13), File},
    };
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 3, 3);
    B->SetCells(1, 1, "keep");
    const Table Before = Texts(B);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (C.Content)
            std::ofstream(C.Path, std::ios::binary) << *C.Content;
        EXPECT_THROW(B->LoadFromBinFile(C.Path), Exception);
        EXPECT_EQ(Texts(B), Before);
    }
    std::remove(File.c_str());
    std::remove(Dir.c_str());
}

// A stream of a few dozen bytes claiming 10,000,000 columns and no rows is refused before the
// grid changes; an empty rectangle whose counts its width and height lists back still loads.
TEST_F(CellStreamTest, CountsWithoutBytesBehindThemAreRefused)
{
    DeclareCellStreamClasses();
    const Table Before = Texts(G);
    struct Case {
        Integer Cols, Rows;
        const char* Widths;
        bool Loads;
    } Cases[] = {
        {10000000, 0, "", false},
        {0, 10000000, "", false},
        {3, 0, "64,64", false},
        {2, 0, "70,80", true},
    };
    for (const Case& K : Cases) {
        TGridPropIO P(nullptr);
        P.ColCount = K.Cols;
        P.RowCount = K.Rows;
        P.ColWidths = K.Widths;
        P.FullGrid = true;
        TStringStream S;
        S.WriteComponent(&P);
        if (K.Cols == 10000000) {
            EXPECT_LT(S.DataString().size(), 100u);
        }
        S.SetPosition(0);
        if (!K.Loads) {
            EXPECT_THROW(G->LoadFromBinStream(&S), Exception) << K.Cols;
            EXPECT_EQ(G->ColCount(), 5);
            EXPECT_EQ(Texts(G), Before);
            continue;
        }
        G->LoadFromBinStream(&S);
        EXPECT_EQ(G->ColCount(), 2);
        EXPECT_EQ(G->ColWidths(0), 70);
    }
}

// Every reader of a stream holds it to the limits of an import before the grid changes: a full
// grid of a million listed column widths, or a block that would reach past the largest grid,
// is refused whole by the stream, file and point loaders alike.
TEST_F(CellStreamTest, StreamsBeyondTheImportLimitsAreRefusedWhole)
{
    DeclareCellStreamClasses();
    const Table Before = Texts(G);
    auto Stream = [](Integer Cols, Integer Rows, bool Full) {
        TGridPropIO P(nullptr);
        P.ColCount = Cols;
        P.RowCount = Rows;
        P.FullGrid = Full;
        AnsiString W;
        W.reserve(std::size_t(Cols) * 3);
        for (Integer I = 0; I < Cols && Rows == 0; ++I)
            W += I ? ",64" : "64";
        P.ColWidths = W;
        auto S = std::make_unique<TStringStream>();
        S->WriteComponent(&P);
        for (Integer R = 0; R < Rows; ++R)
            for (Integer C = 0; C < Cols; ++C) {
                TGridCellIO Cell(nullptr);
                Cell.Col = static_cast<Word>(C);
                Cell.Row = static_cast<Word>(R);
                Cell.Cell = "x";
                S->WriteComponent(&Cell);
            }
        S->SetPosition(0);
        return S;
    };
    const std::string File = exchangetest::TempPath("wide", ".bin");
    {
        auto Wide = Stream(1000000, 0, true);
        EXPECT_THROW(G->LoadFromBinStream(Wide.get()), ERudUvudError);
        std::ofstream(File, std::ios::binary) << Wide->DataString();
    }
    EXPECT_THROW(G->LoadFromBinFile(File), ERudUvudError);
    std::remove(File.c_str());
    auto Wide = Stream(1000000, 0, true);
    EXPECT_THROW(G->LoadAtPointFromBinStream(TPoint{1, 1}, Wide.get()), ERudUvudError);
    // A block of two rows placed at the last row a grid may have.
    auto Block = Stream(2, 2, false);
    EXPECT_THROW(G->LoadAtPointFromBinStream(TPoint{1, importlimits::MaxRows - 1}, Block.get()),
                 ERudUvudError);
    EXPECT_EQ(G->ColCount(), 5);
    EXPECT_EQ(G->RowCount(), 5);
    EXPECT_EQ(Texts(G), Before);
    // Within the limits it loads.
    Block->SetPosition(0);
    G->LoadAtPointFromBinStream(TPoint{1, 1}, Block.get());
    EXPECT_EQ(G->Cells(2, 2), "x");
}

TEST_F(CellStreamTest, SpansPointingOutsideTheRectangleAreUndone)
{
    // A rectangle cut through a merged block: the covered cells whose base is outside become
    // plain cells, the base cell's block is clipped.
    G->MergeCells(1, 1, 3, 2);
    TStringStream S;
    G->SaveRectToBinStream(TRect{2, 1, 4, 3}, &S);
    S.SetPosition(0);
    const TParsedCellStream P = ParseCellStream(&S);
    for (const TStreamCell& C : P.Cells) {
        if (C.Props) {
            EXPECT_TRUE(C.Props->IsBaseCell());
            EXPECT_EQ(C.Props->CellSpanX(), -1);
        }
    }
    TStringStream S2;
    G->SaveRectToBinStream(TRect{1, 1, 2, 1}, &S2);
    S2.SetPosition(0);
    const TParsedCellStream P2 = ParseCellStream(&S2);
    ASSERT_TRUE(P2.Cells[0].Props);
    EXPECT_EQ(P2.Cells[0].Props->CellSpanX(), 1);
    EXPECT_EQ(P2.Cells[0].Props->CellSpanY(), 0);
}

} // namespace

// data/cellstream/unversioned.bin was written by SaveToBinFile before streams had a version, from
// the grid of exchangetest::Fill with cells (2, 3)-(3, 3) merged, (1, 1) yellow, (2, 1) bold in
// "Noto Sans", (3, 2) right-aligned, column 2 120 wide and row 3 40 high. It still reads (as
// version 0); streams written now say version 1; a later version is refused before the grid
// changes.
TEST_F(CellStreamTest, StreamsWithoutAVersionStillReadAndLaterVersionsAreRefused)
{
    const std::string Old = DRAWMERE_TEST_DATA "/cellstream/unversioned.bin";
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 2, 2);
    B->LoadFromBinFile(Old);
    EXPECT_EQ(Texts(B), Texts(G));
    EXPECT_TRUE(B->IsBaseCell(2, 3));
    EXPECT_TRUE(B->IsMergedNonBaseCell(3, 3));
    EXPECT_EQ(B->GetColors(1, 1), clYellow);
    EXPECT_TRUE(B->GetFontStyles(2, 1).Contains(fsBold));
    EXPECT_EQ(B->GetFontNames(2, 1), "Noto Sans");
    EXPECT_EQ(B->GetAlignments(3, 2), taRightJustify);
    EXPECT_EQ(B->ColWidths(2), 120);
    EXPECT_EQ(B->RowHeights(3), 40);

    TFileStream F(Old, fmOpenRead);
    EXPECT_EQ(ParseCellStream(&F).Version, 0);
    TStringStream S;
    G->SaveRectToBinStream(TRect{0, 0, 1, 1}, &S);
    S.SetPosition(0);
    EXPECT_EQ(ParseCellStream(&S).Version, ShownColumnsStreamVersion);
    TStringStream Whole;
    G->SaveToBinStream(&Whole);
    Whole.SetPosition(0);
    EXPECT_EQ(ParseCellStream(&Whole).Version, CellStreamVersion);

    TGridPropIO P(nullptr);
    P.ColCount = P.RowCount = 1;
    P.ColWidths = P.RowHeights = "10";
    P.FullGrid = true;
    P.Version = CellStreamVersion + 1;
    TStringStream Later;
    Later.WriteComponent(&P);
    TGridCellIO C(nullptr);
    C.Cell = "later";
    Later.WriteComponent(&C);
    Later.SetPosition(0);
    const Table Before = Texts(G);
    EXPECT_THROW(G->LoadFromBinStream(&Later), EReadError);
    EXPECT_EQ(Texts(G), Before);
}

// The carriers of a cell graphic's bitmap, icon, picture and string list bring their object back
// through a component image.
TEST_F(CellStreamTest, GraphicCarriersRoundTripTheirObjects)
{
    DeclareCellStreamClasses();
    auto RoundTrip = [](TComponent* From, TComponent* To) {
        TStringStream S;
        S.WriteComponent(From);
        S.SetPosition(0);
        S.ReadComponent(To);
    };
    TGridBMPIO BA(nullptr), BB(nullptr);
    BA.Bitmap()->SetSize(3, 2);
    BA.Bitmap()->Canvas()->SetPixels(2, 1, clRed);
    RoundTrip(&BA, &BB);
    EXPECT_EQ(BB.Bitmap()->Width(), 3);
    EXPECT_EQ(BB.Bitmap()->Height(), 2);
    EXPECT_EQ(BB.Bitmap()->Canvas()->Pixels(2, 1), clRed);

    TGridPicIO PA(nullptr), PB(nullptr);
    PA.Picture()->SetBitmap(BA.Bitmap());
    RoundTrip(&PA, &PB);
    ASSERT_NE(PB.Picture()->Graphic(), nullptr);
    EXPECT_EQ(PB.Picture()->Width(), 3);
    EXPECT_EQ(PB.Picture()->Bitmap()->Canvas()->Pixels(2, 1), clRed);

    TGridSLIO SA(nullptr), SB(nullptr);
    SA.Strings()->Add("Yes");
    SA.Strings()->Add("No, \"never\"");
    RoundTrip(&SA, &SB);
    EXPECT_EQ(SB.Strings()->CommaText(), SA.Strings()->CommaText());

    TGridIconIO IA(nullptr), IB(nullptr);
    RoundTrip(&IA, &IB); // an empty icon stays empty
    EXPECT_TRUE(IB.Icon()->Empty());
}

namespace {

// A cell of a stream written by hand: its text and, with a record, whether it is a block's base
// and its spans (a base's extent, a covered cell's distance from its base).
struct TCraftedCell {
    std::string Text;
    bool HasProp = false, Base = true;
    Integer SpanX = -1, SpanY = -1;
};

// A stream of W by H cells, as another program could write one; cells not listed are plain.
std::string Crafted(Integer W, Integer H, const std::map<std::pair<Integer, Integer>, TCraftedCell>& Cells)
{
    DeclareCellStreamClasses();
    TStringStream S;
    TGridPropIO P(nullptr);
    P.ColCount = W;
    P.RowCount = H;
    S.WriteComponent(&P);
    for (Integer Y = 0; Y < H; ++Y)
        for (Integer X = 0; X < W; ++X) {
            TCraftedCell C{"s" + std::to_string(X) + std::to_string(Y)};
            if (auto It = Cells.find({X, Y}); It != Cells.end())
                C = It->second;
            TGridCellIO Io(nullptr);
            Io.Col = static_cast<Word>(X);
            Io.Row = static_cast<Word>(Y);
            Io.Cell = C.Text;
            Io.HasProp = C.HasProp;
            S.WriteComponent(&Io);
            if (C.HasProp) {
                TGridCellPropIO Pr(nullptr);
                Pr.CellProperties()->SetIsBaseCell(C.Base);
                Pr.CellProperties()->SetCellSpanX(C.SpanX);
                Pr.CellProperties()->SetCellSpanY(C.SpanY);
                S.WriteComponent(&Pr);
            }
        }
    return S.DataString();
}

// A block of W by H cells with its base at (X, Y), as its writer would put it.
void AddBlock(std::map<std::pair<Integer, Integer>, TCraftedCell>& Cells, Integer X, Integer Y, Integer W,
              Integer H)
{
    for (Integer J = 0; J < H; ++J)
        for (Integer I = 0; I < W; ++I)
            Cells[{X + I, Y + J}] = I == 0 && J == 0 ? TCraftedCell{"base", true, true, W - 1, H - 1}
                                                     : TCraftedCell{"", true, false, I, J};
}

// Every shown cell's block lies inside the grid, holds the cell, and is the block of each of its
// cells: no block reaches past the edge or into another.
std::string BlockFaults(TDidAririzEvar* G)
{
    std::string Out;
    for (Integer R = 0; R < G->RowCount(); ++R)
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const TGridRect B = G->ShownBlock(C, R);
            const std::string At = std::to_string(C) + "," + std::to_string(R);
            if (B.Left < 0 || B.Top < 0 || B.Right >= G->ColCount() || B.Bottom >= G->RowCount()) {
                Out += "the block of " + At + " reaches past the grid; ";
                continue;
            }
            if (C < B.Left || C > B.Right || R < B.Top || R > B.Bottom)
                Out += At + " lies outside its block; ";
            for (Integer Y = B.Top; Y <= B.Bottom; ++Y)
                for (Integer X = B.Left; X <= B.Right; ++X)
                    if (!(G->ShownBlock(X, Y) == B))
                        Out += At + " and " + std::to_string(X) + "," + std::to_string(Y) + " differ; ";
        }
    return Out;
}

} // namespace

// Streams from a bigger grid, or crafted, whose blocks reach past the edge of the grid they land
// in, past their own rectangle or into each other: each loader (at a point, from a file, a paste
// of the clipboard's cell format) clips the block to the grid or leaves its cells plain, and the
// grid paints.
TEST_F(CellStreamTest, BlocksPastTheGridOrIntoEachOtherAreClippedOrLeftPlain)
{
    using TCells = std::map<std::pair<Integer, Integer>, TCraftedCell>;
    struct Case {
        const char* Name;
        Integer W, H;
        TCells Cells;
        TPoint At;        // where it is loaded or pasted
        TGridRect Expect; // the block that lands there, in shown cells; none when Left < 0
    };
    std::vector<Case> Cases;
    {
        TCells C;
        AddBlock(C, 0, 0, 3, 3);
        Cases.push_back({"a block of a bigger grid at the corner", 3, 3, C, {3, 3}, {3, 3, 4, 4}});
    }
    {
        TCells C;
        AddBlock(C, 3, 3, 4, 4);
        Cases.push_back({"a stream bigger than the grid", 7, 7, C, {0, 0}, {3, 3, 4, 4}});
    }
    {
        TCells C;
        AddBlock(C, 0, 0, 2, 2);
        C[{0, 0}].SpanX = 5000;
        C[{0, 0}].SpanY = 70000;
        Cases.push_back({"a base claiming more than the stream", 2, 2, C, {1, 1}, {1, 1, 2, 2}});
    }
    {
        TCells C;
        AddBlock(C, 0, 0, 3, 3);
        AddBlock(C, 1, 1, 2, 2);
        // The outer block is no block: the inner one is whole and lands.
        Cases.push_back({"a block inside another", 3, 3, C, {1, 1}, {2, 2, 3, 3}});
    }
    {
        TCells C;
        AddBlock(C, 0, 0, 2, 2);
        C[{1, 1}] = TCraftedCell{"plain", true, true, -1, -1};
        Cases.push_back({"a plain cell inside a block", 2, 2, C, {1, 1}, {-1, -1, -1, -1}});
    }
    enum class Way { Point, File, Paste };
    const std::string File = exchangetest::TempPath("crafted_blocks", ".bin");
    for (const Case& K : Cases)
        for (const Way W : {Way::Point, Way::File, Way::Paste}) {
            if (W == Way::File && (K.At.X != 0 || K.At.Y != 0))
                continue;
            SCOPED_TRACE(std::string(K.Name) + (W == Way::Point  ? ", at a point"
                                                : W == Way::File ? ", from a file"
                                                                 : ", pasted"));
            TDidAririzEvar* H = gridtest::NewShownGrid(Form, 5, 5);
            H->SetOptions(H->Options() + TGridOptions{goEditing});
            H->SetFixedCols(0);
            H->SetFixedRows(0);
            const std::string Data = Crafted(K.W, K.H, K.Cells);
            if (W == Way::Point) {
                TStringStream S(Data);
                H->LoadAtPointFromBinStream(K.At, &S);
            } else if (W == Way::File) {
                std::ofstream(File, std::ios::binary) << Data;
                H->LoadFromBinFile(File);
            } else {
                // The paste may not grow the grid: what reaches past it stays outside.
                H->Navigation()->AllowFmtClipboard = true;
                H->Navigation()->AllowClipboardRowGrow = false;
                H->Navigation()->AllowClipboardColGrow = false;
                Clipboard()->Open();
                Clipboard()->Clear();
                THandleOwner<GlobalBlock, GlobalFree> M(GlobalAlloc(GMEM_MOVEABLE, Data.size()));
                std::memcpy(GlobalLock(M.get()), Data.data(), Data.size());
                GlobalUnlock(M.get());
                Clipboard()->SetAsHandle(GridCellsClipboardFormat(), M.get());
                M.release();
                Clipboard()->Close();
                H->SetSelection(TGridRect{K.At.X, K.At.Y, K.At.X, K.At.Y});
                H->PasteSelectionFromClipboard();
            }
            EXPECT_EQ(H->ColCount(), 5);
            EXPECT_EQ(H->RowCount(), 5);
            EXPECT_EQ(BlockFaults(H), "");
            const TGridRect B = H->ShownBlock(K.At.X + (K.Expect.Left < 0 ? 0 : K.Expect.Left - K.At.X),
                                              K.At.Y + (K.Expect.Top < 0 ? 0 : K.Expect.Top - K.At.Y));
            if (K.Expect.Left >= 0) {
                EXPECT_EQ(
                    (std::vector<Integer>{B.Left, B.Top, B.Right, B.Bottom}),
                    (std::vector<Integer>{K.Expect.Left, K.Expect.Top, K.Expect.Right, K.Expect.Bottom}));
                EXPECT_EQ(H->Cells(B.Left, B.Top), "base");
            } else {
                for (Integer R = 0; R < 5; ++R)
                    for (Integer C = 0; C < 5; ++C)
                        EXPECT_FALSE(H->IsMergedCell(C, R)) << C << "," << R;
            }
            H->Invalidate();
            H->Update();
            H->Free();
        }
    ResetClipboardState();
}

// A block that arrived in a stream is a block like one merged by the program: sorts and row
// changes keep it whole on its rows, as they keep the same block merged in place.
TEST_F(CellStreamTest, BlockLoadedFromAStreamStaysWholeThroughRowChanges)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Change;
    };
    const Case Cases[] = {
        {"sort", [](TDidAririzEvar* X) { X->Sort(0, sdDescending); }},
        {"row moved", [](TDidAririzEvar* X) { X->MoveRow(1, 4); }},
        {"row hidden and shown",
         [](TDidAririzEvar* X) {
             X->HideRow(1);
             X->UnHideRowsAll();
         }},
        {"rows swapped", [](TDidAririzEvar* X) { X->SwapRows(2, 4); }},
    };
    // Display shape: each cell's base cell.
    const auto Shape = [](TDidAririzEvar* X) {
        std::string S;
        for (Integer R = 0; R < X->RowCount(); ++R) {
            for (Integer C = 0; C < X->ColCount(); ++C) {
                const TPoint B = X->BaseCell(C, R);
                S += " " + std::to_string(B.X) + "," + std::to_string(B.Y);
            }
            S += "\n";
        }
        return S;
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* Merged = gridtest::NewShownGrid(Form, 5, 5);
        exchangetest::Fill(Merged);
        Merged->MergeCells(2, 2, 2, 2);
        TStringStream S;
        Merged->SaveToBinStream(&S);
        TDidAririzEvar* Loaded = gridtest::NewShownGrid(Form, 5, 5);
        S.SetPosition(0);
        Loaded->LoadFromBinStream(&S);
        ASSERT_EQ(Shape(Loaded), Shape(Merged));
        K.Change(Merged);
        K.Change(Loaded);
        EXPECT_EQ(Shape(Loaded), Shape(Merged));
        Merged->Free();
        Loaded->Free();
    }
}
