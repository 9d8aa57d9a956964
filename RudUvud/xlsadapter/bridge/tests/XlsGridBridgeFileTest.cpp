// The grid bridge with its default engine, the xls file: a string grid exported to a real .xls
// that xlrd reads cell for cell, and .xls files written by python3-xlwt and LibreOffice imported
// into a grid with their Chinese texts intact.

#include "RudUvud/tests/GridTestSupport.h"
#include "RudUvud/tests/ValidateTestSupport.h"
#include "RudUvud/xlsadapter/bridge/XlsGridBridge.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"

#include "RudUvud/xlsadapter/tests/XlsTestSupport.h"
#include "platform/testing/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace xlstest;

namespace {

class XlsGridBridgeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        Grid = gridtest::NewShownGrid(Form, 2, 4);
        Grid->SetFixedRows(0);
        Grid->SetFixedCols(0);
        IO = New<TDozAzevIzaroIO>(Form);
        IO->SetDidAririzEvar(Grid);
        // The program's settings: wide cells, no sizes (its import switches to 8-bit cells).
        IO->Options()->ImportCellSizes = false;
        IO->UseUnicode = true;
        IO->SetGridStartRow(0);
        IO->SetGridStartCol(0);
    }
    void TearDown() override { Form->Free(); }

    TForm* Form = nullptr;
    TDidAririzEvar* Grid = nullptr;
    TDozAzevIzaroIO* IO = nullptr;
    TempDir Dir;
};

// The number of sheets, then every cell xlrd reads of the first: "row col type value".
const char* const XlrdFirstSheet = R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
print('sheets', b.nsheets)
s = b.sheet_by_index(0)
for r in range(s.nrows):
    for c in range(s.ncols):
        cell = s.cell(r, c)
        if cell.ctype != xlrd.XL_CELL_EMPTY:
            print(r, c, cell.ctype, repr(cell.value))
)PY";

} // namespace

TEST_F(XlsGridBridgeFile, ExportsAGridThatXlrdReadsCellForCell)
{
    const char16_t* Rows[][2] = {
        {u"Prize", u"Quantity"}, {u"\u8336\u676f", u"3"},    {u"Lamp", u"12"},
        {u"=x", u"12%"},         {u"two\r\nlines", u"TRUE"},
    };
    Grid->SetRowCount(5);
    for (Integer R = 0; R < 5; ++R)
        for (Integer C = 0; C < 2; ++C)
            Grid->SetWideCells(C, R, Rows[R][C]);
    const std::string Path = Dir.File("prizes.xls");
    IO->XLSExport(Path, u"", -1, 1, InsertInSheet_Clear);

    if (!HavePython("xlrd"))
        return uitest::SkipMissing("python3-xlrd is not installed");
    std::string Out;
    ASSERT_EQ(RunPython(XlrdFirstSheet, Path, Out), 0) << Out;
    EXPECT_EQ(Out, "sheets 1\n"
                   "0 0 1 'Prize'\n0 1 1 'Quantity'\n"
                   "1 0 1 '\u8336\u676f'\n1 1 2 3.0\n"
                   "2 0 1 'Lamp'\n2 1 2 12.0\n"
                   "3 0 1 '=x'\n3 1 2 0.12\n"
                   "4 0 1 'two\\nlines'\n4 1 4 1\n");
}

TEST_F(XlsGridBridgeFile, ImportsFilesOfOtherWritersWithChineseTextIntact)
{
    struct Case {
        const char* File;
        bool Unicode;
        Integer Row; // of the Chinese name and its quantity
        const char16_t* Name;
        const char16_t* Quantity;
        Integer Rows;
    };
    const Case Cases[] = {
        {"xlwt-small.xls", false, 3, u"\u96fb\u8996\u6a5f", u"3", 5},
        {"xlwt-small.xls", true, 3, u"\u96fb\u8996\u6a5f", u"3", 5},
        {"lo-small.xls", false, 2, u"\u982d\u734e \u96fb\u8996\u6a5f", u"1", 3},
        {"lo-small.xls", true, 2, u"\u982d\u734e \u96fb\u8996\u6a5f", u"1", 3},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.File) + (C.Unicode ? " wide" : " 8-bit"));
        IO->UseUnicode = C.Unicode;
        Grid->SetColCount(12);
        IO->XLSImport(std::string(DRAWMERE_TEST_DATA) + "/" + C.File);
        EXPECT_EQ(Grid->RowCount(), C.Rows);
        EXPECT_EQ(Grid->ColCount(), 2);
        EXPECT_EQ(Grid->GetWideCells(0, 0), u"Prize");
        EXPECT_EQ(Grid->GetWideCells(1, 0), u"Quantity");
        EXPECT_EQ(Grid->GetWideCells(0, C.Row), C.Name);
        EXPECT_EQ(Grid->GetWideCells(1, C.Row), C.Quantity);
    }
}

TEST_F(XlsGridBridgeFile, AnExportReadsBackThroughTheImport)
{
    Grid->SetRowCount(2);
    Grid->SetWideCells(0, 0, u"\u734e\u54c1");
    Grid->SetWideCells(1, 0, u"7");
    Grid->SetWideCells(0, 1, u"Lamp");
    Grid->SetWideCells(1, 1, u"1.5");
    const std::string Path = Dir.File("round.xls");
    IO->XLSExport(Path);
    Grid->SetRowCount(1);
    Grid->SetWideCells(0, 0, u"");
    IO->UseUnicode = false;
    IO->XLSImport(Path);
    EXPECT_EQ(Grid->GetWideCells(0, 0), u"\u734e\u54c1");
    EXPECT_EQ(Grid->GetWideCells(1, 0), u"7");
    EXPECT_EQ(Grid->GetWideCells(1, 1), u"1.5");
}

// An edit open on a cell the import writes ends without writing: ended later, its text would land
// over the value just read. A file that cannot be read leaves the edit open.
TEST_F(XlsGridBridgeFile, AnEditOpenAtTheImportWritesNothingOverWhatWasRead)
{
    Grid->SetWideCells(0, 0, u"a");
    Grid->SetWideCells(1, 1, u"b");
    const std::string Path = Dir.File("edit.xls");
    IO->XLSExport(Path);
    Grid->SetWideCells(1, 1, u"old");
    gridtest::EditableBy(Grid, false);
    Grid->SetFocus();
    gridtest::TypeIntoCell(Grid, 1, 1, "typed", [] {});
    ASSERT_TRUE(Grid->EditorMode());
    const std::string Bad = Dir.File("bad.xls");
    FILE* F = std::fopen(Bad.c_str(), "wb");
    ASSERT_NE(F, nullptr);
    std::fputs("no workbook", F);
    std::fclose(F);
    EXPECT_ANY_THROW(IO->XLSImport(Bad));
    EXPECT_TRUE(Grid->EditorMode()) << "a file refused ended the edit";
    IO->XLSImport(Path);
    EXPECT_FALSE(Grid->EditorMode()) << "the edit stays open over the cells read";
    uitest::PressKey(VK_RETURN);
    uitest::PumpUntilIdle();
    EXPECT_EQ(Grid->GetWideCells(1, 1), u"b") << "the edit's text landed over the cell read";
    EXPECT_EQ(Grid->GetWideCells(0, 0), u"a");
}

// Nodes on grid rows 2-6, 3-4 and 8-10 leave as the sheet's row outline (the rows under each
// node at its level) that xlrd and LibreOffice read, and come back as the same nodes.
TEST_F(XlsGridBridgeFile, NodesTravelAsTheRowOutline)
{
    Grid->SetColCount(2);
    Grid->SetRowCount(12);
    for (Integer R = 0; R < 12; ++R)
        Grid->SetCells(1, R, "r" + std::to_string(R));
    Grid->AddNode(2, 5);
    Grid->AddNode(8, 3);
    Grid->AddNode(3, 2);
    const std::string Path = Dir.File("nodes.xls");
    IO->XLSExport(Path);

    // xlrd: the outline level of every sheet row that has one ("row level"), rows from 0.
    std::string Out;
    ASSERT_EQ(RunPython("import sys, xlrd\n"
                        "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
                        "for r in sorted(s.rowinfo_map):\n"
                        "    if s.rowinfo_map[r].outline_level:\n"
                        "        print(r, s.rowinfo_map[r].outline_level)\n",
                        Path, Out),
              0)
        << Out;
    const std::string Outline = "3 1\n4 2\n5 1\n6 1\n9 1\n10 1\n";
    EXPECT_EQ(Out, Outline);

    // LibreOffice: the same file as flat OpenDocument, its row groups nested as the nodes are.
    ASSERT_TRUE(ConvertInOffice(Dir, Path, "fods"));
    Out.clear();
    ASSERT_EQ(RunPython("import sys, xml.etree.ElementTree as ET\n"
                        "T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'\n"
                        "table = next(ET.parse(sys.argv[1]).getroot().iter(T + 'table'))\n"
                        "row = 0\n"
                        "def walk(e, depth):\n"
                        "    global row\n"
                        "    for c in e:\n"
                        "        if c.tag == T + 'table-row-group':\n"
                        "            walk(c, depth + 1)\n"
                        "        elif c.tag in (T + 'table-rows', T + 'table-header-rows'):\n"
                        "            walk(c, depth)\n"
                        "        elif c.tag == T + 'table-row':\n"
                        "            n = int(c.get(T + 'number-rows-repeated', '1'))\n"
                        "            for i in range(min(n, 100)):\n"
                        "                if depth:\n"
                        "                    print(row + i, depth)\n"
                        "            row += n\n"
                        "walk(table, 0)\n",
                        Dir.File("nodes.fods"), Out),
              0)
        << Out;
    EXPECT_EQ(Out, Outline);

    // Back through the import: the same three nodes.
    TDidAririzEvar* Back = gridtest::NewShownGrid(Form, 2, 12);
    Back->SetFixedRows(0);
    Back->SetFixedCols(0);
    IO->SetDidAririzEvar(Back);
    IO->Options()->ImportCellProperties = true;
    IO->XLSImport(Path);
    std::vector<std::string> Nodes;
    for (Integer R = 0; R < Back->RowCount(); ++R)
        if (Back->IsNode(R))
            Nodes.push_back(std::to_string(R) + " span " + std::to_string(Back->GetNodeSpan(R)) + " level " +
                            std::to_string(Back->GetNodeLevel(R)));
    EXPECT_EQ(Nodes, (std::vector<std::string>{"2 span 5 level 1", "3 span 2 level 2", "8 span 3 level 1"}));
    EXPECT_EQ(Back->GetWideCells(1, 10), u"r10");
}

// A row hidden by HideRow leaves as a hidden row of the sheet at its own place, with every row
// after it and the outline levels of the nodes on their own rows; the grid keeps it hidden.
TEST_F(XlsGridBridgeFile, HiddenRowsTravelHiddenInTheirPlaces)
{
    Grid->SetColCount(2);
    Grid->SetRowCount(12);
    for (Integer R = 0; R < 12; ++R)
        Grid->SetCells(1, R, "r" + std::to_string(R));
    Grid->AddNode(2, 5);
    Grid->AddNode(8, 3);
    Grid->HideRow(4);  // inside the first node
    Grid->HideRow(11); // the last row
    const Integer Shown = Grid->RowCount();
    const std::string Path = Dir.File("hidden.xls");
    IO->XLSExport(Path);
    EXPECT_TRUE(Grid->IsHiddenRow(4));
    EXPECT_TRUE(Grid->IsHiddenRow(11));
    EXPECT_EQ(Grid->RowCount(), Shown);
    EXPECT_EQ(Grid->Cells(1, 4), "r5") << "display row 4 is real row 5 again";

    // xlrd: every row with its text, outline level and hidden flag ("row text level hidden").
    std::string Out;
    ASSERT_EQ(
        RunPython(
            "import sys, xlrd\n"
            "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
            "for r in range(s.nrows):\n"
            "    i = s.rowinfo_map.get(r)\n"
            "    print(r, s.cell_value(r, 1), i.outline_level if i else 0, int(i.hidden) if i else 0)\n",
            Path, Out),
        0)
        << Out;
    EXPECT_EQ(Out, "0 r0 0 0\n1 r1 0 0\n2 r2 0 0\n3 r3 1 0\n4 r4 1 1\n5 r5 1 0\n6 r6 1 0\n7 r7 0 0\n"
                   "8 r8 0 0\n9 r9 1 0\n10 r10 1 0\n11 r11 0 1\n");
}

// A filter keeps its rows out of the sheet whether a node over them is open or contracted: the
// contracted node's export holds exactly the rows of the open node's (the rows under the node
// hidden in the sheet).
TEST_F(XlsGridBridgeFile, FilteredRowsStayOutUnderAContractedNode)
{
    auto Export = [&](int Contract, const char* Name) {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 2, 10);
        G->SetFixedRows(1);
        G->SetFixedCols(0);
        for (Integer R = 0; R < 10; ++R)
            G->SetCells(1, R, (R % 3 == 1 ? "out" : "in") + std::to_string(R));
        G->AddNode(2, 5);
        if (Contract == 2)
            G->ContractNode(2); // before the filter
        TFilterData* F = G->Filter()->Add();
        F->Column = 1;
        F->Condition = "in*";
        G->SetFilterActive(true);
        if (Contract == 1)
            G->ContractNode(2); // after it
        IO->SetDidAririzEvar(G);
        const std::string Path = Dir.File(Name);
        IO->XLSExport(Path);
        std::string Out;
        EXPECT_EQ(RunPython("import sys, xlrd\n"
                            "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                            "print(' '.join(str(s.cell_value(r, 1)) for r in range(s.nrows)))\n",
                            Path, Out),
                  0)
            << Out;
        return Out;
    };
    const std::string Open = Export(0, "open.xls");
    EXPECT_EQ(Open.find("out"), std::string::npos) << Open;
    EXPECT_EQ(Export(1, "contracted.xls"), Open) << "contracted after the filter";
    EXPECT_EQ(Export(2, "contracted-first.xls"), Open) << "contracted before the filter";
}

// A grid with hidden columns saved to a file and read back into a grid hidden the same way: with
// the hidden columns written, every stored text comes back to its own real column, the hidden
// columns' texts too; without them, the shown columns' texts come back to their own columns and
// the hidden columns keep what the reading grid held. Over generated sets of hidden columns
// (XLS_HIDDEN_COLUMN_SETS sets how many, default 12).
TEST_F(XlsGridBridgeFile, HiddenColumnsRoundTripKeepsEveryStoredText)
{
    const Integer Cols = 6, Rows = 3;
    const char* Env = std::getenv("XLS_HIDDEN_COLUMN_SETS");
    const unsigned Sets = Env && *Env ? static_cast<unsigned>(std::strtoul(Env, nullptr, 10)) : 12;
    const std::string Path = Dir.File("hidden-columns.xls");
    unsigned Failed = 0;
    for (unsigned Seed = 1; Seed <= Sets && Failed < 5; ++Seed) {
        std::mt19937 Rng(Seed);
        // The first sets hide one column at each place in turn; later ones any set but the whole.
        std::vector<bool> Hide(Cols, false);
        if (Seed <= static_cast<unsigned>(Cols))
            Hide[Seed - 1] = true;
        else
            for (Integer C = 0; C < Cols; ++C)
                Hide[C] = Rng() % 5 < 2;
        if (std::count(Hide.begin(), Hide.end(), true) == Cols)
            Hide[Rng() % Cols] = false;
        for (const bool WithHidden : {true, false}) {
            std::string Case =
                std::string(WithHidden ? "hidden columns written" : "shown columns only") + ", hidden";
            auto Make = [&](bool Texts) {
                TDidAririzEvar* G = gridtest::NewShownGrid(Form, Cols, Rows);
                G->SetFixedRows(0);
                G->SetFixedCols(0);
                for (Integer C = 0; C < Cols; ++C)
                    for (Integer R = 0; R < Rows; ++R)
                        G->SetCells(C, R, Texts ? "c" + std::to_string(C) + "r" + std::to_string(R) : "keep");
                for (Integer C = Cols - 1; C >= 0; --C)
                    if (Hide[C])
                        G->HideColumn(C);
                return G;
            };
            for (Integer C = 0; C < Cols; ++C)
                if (Hide[C])
                    Case += " " + std::to_string(C);
            TDidAririzEvar* A = Make(true);
            TDidAririzEvar* B = Make(false);
            IO->Options()->ExportHiddenColumns = WithHidden;
            IO->Options()->ExportOverwrite = omAlways;
            IO->SetDidAririzEvar(A);
            IO->XLSExport(Path);
            IO->SetDidAririzEvar(B);
            IO->XLSImport(Path);
            std::string Wrong;
            for (Integer C = 0; C < Cols; ++C)
                for (Integer R = 0; R < Rows; ++R) {
                    // The import replaces the grid's texts: a hidden column the sheet does not hold
                    // is emptied or keeps its text.
                    const std::string Got = WideToAnsi(B->GetWideCells(C, R));
                    const std::string Want = WideToAnsi(A->GetWideCells(C, R));
                    if (WithHidden || !Hide[C] ? Got != Want : Got != "" && Got != "keep")
                        Wrong += " (" + std::to_string(C) + "," + std::to_string(R) + ") \"" + Got +
                                 "\" for \"" + Want + "\";";
                }
            if (B->ColCount() != A->ColCount() || B->NumHiddenColumns() != A->NumHiddenColumns())
                Wrong += " the grid has " + std::to_string(B->ColCount()) + " shown and " +
                         std::to_string(B->NumHiddenColumns()) + " hidden columns;";
            if (!Wrong.empty()) {
                ADD_FAILURE() << Case << ": real column, row:" << Wrong;
                ++Failed;
            }
            IO->SetDidAririzEvar(Grid);
            A->Free();
            B->Free();
        }
    }
}

// A merged block that holds a hidden column, exported with the shown columns only: the block in
// the sheet covers the shown columns of the block and no more, so the text of the shown column
// right of the block stays visible in the sheet, outside any merged range.
TEST_F(XlsGridBridgeFile, AMergedBlockOverAHiddenColumnCoversNoShownTextInTheSheet)
{
    const Integer Cols = 6, Rows = 3;
    TDidAririzEvar* A = gridtest::NewShownGrid(Form, Cols, Rows);
    A->SetFixedRows(0);
    A->SetFixedCols(0);
    for (Integer C = 0; C < Cols; ++C)
        for (Integer R = 0; R < Rows; ++R)
            A->SetCells(C, R, "c" + std::to_string(C) + "r" + std::to_string(R));
    A->MergeCells(1, 0, 2, 1); // real columns 1 and 2 of row 0
    A->HideColumn(2);
    IO->Options()->ExportHiddenColumns = false;
    IO->Options()->ExportOverwrite = omAlways;
    IO->SetDidAririzEvar(A);
    const std::string Path = Dir.File("merged-hidden.xls");
    IO->XLSExport(Path);
    IO->SetDidAririzEvar(Grid);
    A->Free();

    if (!HavePython("xlrd"))
        return uitest::SkipMissing("python3-xlrd is not installed");
    const char* const Script = R"PY(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
for (r0, r1, c0, c1) in s.merged_cells:
    for r in range(r0, r1):
        for c in range(c0, c1):
            if (r, c) != (r0, c0) and s.cell(r, c).ctype != xlrd.XL_CELL_EMPTY:
                print('covered', r, c, repr(s.cell(r, c).value))
print('row0', [s.cell(0, c).value for c in range(s.ncols)])
)PY";
    std::string Out;
    ASSERT_EQ(RunPython(Script, Path, Out), 0) << Out;
    EXPECT_EQ(Out.find("covered"), std::string::npos) << Out;
}

// The other way: a sheet's merged range read into a grid with a hidden column, the shown columns
// only. Sheet columns are shown columns then, so a range over sheet columns 1 and 2 covers the
// shown columns 1 and 2 (real 1 and 3), and not the hidden real column 2 alone.
TEST_F(XlsGridBridgeFile, ASheetMergedRangeCoversTheShownColumnsItSpans)
{
    const Integer Cols = 6, Rows = 3;
    TDidAririzEvar* A = gridtest::NewShownGrid(Form, Cols, Rows);
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, Cols, Rows);
    for (TDidAririzEvar* G : {A, B}) {
        G->SetFixedRows(0);
        G->SetFixedCols(0);
    }
    for (Integer C = 0; C < Cols; ++C)
        A->SetCells(C, 0, "c" + std::to_string(C));
    A->MergeCells(1, 0, 2, 1);
    B->HideColumn(2);
    IO->Options()->ExportHiddenColumns = false;
    IO->Options()->ExportOverwrite = omAlways;
    const std::string Path = Dir.File("merged-import.xls");
    IO->SetDidAririzEvar(A);
    IO->XLSExport(Path);
    IO->SetDidAririzEvar(B);
    IO->XLSImport(Path);
    IO->SetDidAririzEvar(Grid);
    ASSERT_TRUE(A->IsMergedCell(2, 0));
    // Shown column 2 of the reading grid is real column 3: it lies under the block (the block
    // now ends at the hidden real column 2, so the shown one beside the base is left out).
    EXPECT_TRUE(B->IsMergedCell(3, 0)) << "hidden real column 2 in the block: " << B->IsMergedCell(2, 0);
    // Sheet column 3 is shown column 3, real column 4.
    EXPECT_EQ(WideToAnsi(B->GetWideCells(4, 0)), "c3");
    A->Free();
    B->Free();
}

namespace {

// For every shown cell, its text when it is not covered by a block, and the shown cells of its
// block (itself alone when unmerged), by display column and row.
std::string ShownLayout(TDidAririzEvar* G)
{
    const Integer Cols = G->ColCount(), Rows = G->RowCount();
    auto Base = [&](Integer D, Integer R) {
        const Integer C = G->RealColIndex(D);
        return G->IsMergedCell(C, R) ? G->BaseCell(C, R) : TPoint{C, R};
    };
    std::string S;
    for (Integer R = 0; R < Rows; ++R)
        for (Integer D = 0; D < Cols; ++D) {
            const Integer C = G->RealColIndex(D);
            S += "(" + std::to_string(D) + "," + std::to_string(R) + ")";
            if (!G->IsMergedNonBaseCell(C, R))
                S += " \"" + WideToAnsi(G->GetWideCells(C, R)) + "\"";
            const TPoint B = Base(D, R);
            std::string Block;
            for (Integer R2 = 0; R2 < Rows; ++R2)
                for (Integer D2 = 0; D2 < Cols; ++D2)
                    if (TPoint P = Base(D2, R2); P.X == B.X && P.Y == B.Y && (D2 != D || R2 != R))
                        Block += " " + std::to_string(D2) + "," + std::to_string(R2);
            if (!Block.empty())
                S += " with" + Block;
            S += "\n";
        }
    return S;
}

// Every merged range and every non-empty cell of a sheet, sorted, for two files side by side.
const char* const XlrdTwoSheets = R"PY(
import sys, xlrd
def sheet(p):
    s = xlrd.open_workbook(p, formatting_info=True).sheet_by_index(0)
    out = sorted('merged %d %d %d %d' % m for m in s.merged_cells)
    for r in range(s.nrows):
        for c in range(s.ncols):
            if s.cell(r, c).ctype != xlrd.XL_CELL_EMPTY:
                out.append('%d %d %r' % (r, c, s.cell(r, c).value))
    return out
a, b = sheet(sys.argv[1]), sheet(sys.argv[2])
print('same' if a == b else 'first:\n' + '\n'.join(a) + '\nsecond:\n' + '\n'.join(b))
)PY";

} // namespace

// Random sets of hidden columns and random merged blocks, the shown columns only. A grid written
// to a sheet and read back into a grid with the same columns hidden shows every text that is not
// covered in the same shown cell, and every block over the same shown cells; that grid written
// again gives the same sheet. Blocks start in a shown column (one whose first column is hidden
// does not travel). XLS_MERGED_HIDDEN_CASES sets how many cases (default 8).
TEST_F(XlsGridBridgeFile, MergedBlocksOverHiddenColumnsKeepTheirShownCellsBothWays)
{
    const Integer Cols = 7, Rows = 4;
    const char* Env = std::getenv("XLS_MERGED_HIDDEN_CASES");
    const unsigned Cases = Env && *Env ? static_cast<unsigned>(std::strtoul(Env, nullptr, 10)) : 8;
    const bool Xlrd = HavePython("xlrd");
    const std::string First = Dir.File("merged-first.xls"), Second = Dir.File("merged-second.xls");
    IO->Options()->ExportHiddenColumns = false;
    IO->Options()->ExportOverwrite = omAlways;
    unsigned Failed = 0;
    for (unsigned Seed = 1; Seed <= Cases && Failed < 5; ++Seed) {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        // Up to three blocks of 2 or 3 columns and 1 or 2 rows, apart from each other.
        std::vector<std::vector<bool>> Used(Cols, std::vector<bool>(Rows, false));
        std::vector<TRect> Blocks;
        for (Integer K = 1 + Pick(3); K > 0; --K) {
            const Integer W = 2 + Pick(2), H = 1 + Pick(2), C = Pick(Cols - W + 1), R = Pick(Rows - H + 1);
            bool Free = true;
            for (Integer X = C; X < C + W; ++X)
                for (Integer Y = R; Y < R + H; ++Y)
                    Free = Free && !Used[X][Y];
            if (!Free)
                continue;
            for (Integer X = C; X < C + W; ++X)
                for (Integer Y = R; Y < R + H; ++Y)
                    Used[X][Y] = true;
            Blocks.push_back(TRect{C, R, C + W - 1, R + H - 1});
        }
        std::vector<bool> Hide(Cols, false);
        for (Integer C = 0; C < Cols; ++C)
            Hide[C] = Pick(3) == 0;
        for (const TRect& B : Blocks)
            Hide[B.Left] = false;
        std::string Case = "seed " + std::to_string(Seed) + ", hidden";
        for (Integer C = 0; C < Cols; ++C)
            if (Hide[C])
                Case += " " + std::to_string(C);
        Case += ", blocks";
        for (const TRect& B : Blocks)
            Case += " " + std::to_string(B.Left) + "," + std::to_string(B.Top) + "-" +
                    std::to_string(B.Right) + "," + std::to_string(B.Bottom);
        auto Make = [&](bool Filled) {
            TDidAririzEvar* G = gridtest::NewShownGrid(Form, Cols, Rows);
            G->SetFixedRows(0);
            G->SetFixedCols(0);
            for (Integer C = 0; C < Cols; ++C)
                for (Integer R = 0; R < Rows; ++R)
                    G->SetCells(C, R, Filled ? "c" + std::to_string(C) + "r" + std::to_string(R) : "keep");
            if (Filled)
                for (const TRect& B : Blocks)
                    G->MergeCells(B.Left, B.Top, B.Right - B.Left + 1, B.Bottom - B.Top + 1);
            for (Integer C = Cols - 1; C >= 0; --C)
                if (Hide[C])
                    G->HideColumn(C);
            return G;
        };
        TDidAririzEvar* A = Make(true);
        TDidAririzEvar* B = Make(false);
        TScopeExit Free([&] {
            IO->SetDidAririzEvar(Grid);
            A->Free();
            B->Free();
        });
        IO->SetDidAririzEvar(A);
        IO->XLSExport(First);
        IO->SetDidAririzEvar(B);
        IO->XLSImport(First);
        const std::string Want = ShownLayout(A), Got = ShownLayout(B);
        if (Got != Want) {
            ADD_FAILURE() << Case << ": the grid read back shows\n" << Got << "for\n" << Want;
            ++Failed;
            continue;
        }
        if (!Xlrd)
            continue;
        IO->XLSExport(Second);
        std::string Out;
        ASSERT_EQ(RunPython(XlrdTwoSheets, {First, Second}, Out), 0) << Out;
        if (Out != "same\n") {
            ADD_FAILURE() << Case << ": the sheet written again differs\n" << Out;
            ++Failed;
        }
    }
    if (!Xlrd)
        uitest::SkipMissing("python3-xlrd is not installed");
}
