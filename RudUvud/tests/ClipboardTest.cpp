// Copy, cut and paste through the clipboard: the text's shape, the cell format and RTF between
// grids, growth, inserting, the paste events, the smart selection paste, the clipboard keys, and
// data from other programs that must be refused without changing the grid.

#include "RudUvud/tests/ExchangeTestGrid.h"
#include "RudUvud/tests/GraphicTestSupport.h"

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/support/DerOdoz.h"
#include "RudUvud/support/VadDD.h"
#include "platform/forms/Clipbrd.h"
#include "platform/forms/ImgList.h"
#include "platform/rtl/Guards.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Ole.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>

namespace {

// Records what the grid tells of each paste.
class TRecordingGrid : public TDidAririzEvar {
public:
    using TDidAririzEvar::TDidAririzEvar;
    struct Notice {
        TPoint Origin;
        TGridRect Area;
        TClipOperation Operation;
    };
    std::vector<Notice> Notices;

protected:
    void PasteNotify(TPoint Origin, TGridRect Area, TClipOperation Operation) override
    {
        Notices.push_back({Origin, Area, Operation});
        TDidAririzEvar::PasteNotify(Origin, Area, Operation);
    }
};

// Puts raw bytes under a format, as another program could.
void PutOnClipboard(UINT Format, const std::string& Bytes)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE, Bytes.size());
    if (!Bytes.empty())
        std::memcpy(GlobalLock(H), Bytes.data(), Bytes.size());
    GlobalUnlock(H);
    EXPECT_NE(SetClipboardData(Format, H), nullptr);
    CloseClipboard();
}

std::string ClipboardBytes(UINT Format)
{
    auto* H = static_cast<HGLOBAL>(Clipboard()->GetAsHandle(Format));
    if (!H)
        return {};
    std::string S(static_cast<const char*>(GlobalLock(H)), GlobalSize(H));
    GlobalUnlock(H);
    return S;
}

exchangetest::Table Texts(TDidAririzEvar* X)
{
    exchangetest::Table T(static_cast<std::size_t>(X->RowCount()));
    for (Integer R = 0; R < X->RowCount(); ++R)
        for (Integer C = 0; C < X->ColCount(); ++C)
            T[static_cast<std::size_t>(R)].push_back(X->Cells(C, R));
    return T;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = NewGrid(0);
        exchangetest::Fill(G);
        H = NewGrid(420);
        H->SetColCount(6);
        H->SetRowCount(8);
    }
    void TearDown() override { Form->Free(); }

    TRecordingGrid* NewGrid(Integer Left)
    {
        auto* X = New<TRecordingGrid>(Form);
        X->SetParent(Form);
        X->SetBounds(Left, 0, 380, 300);
        X->SetOptions(X->Options() + TGridOptions{goEditing, goRangeSelect});
        uitest::PumpUntilIdle();
        return X;
    }

    TForm* Form = nullptr;
    TRecordingGrid* G = nullptr;
    TRecordingGrid* H = nullptr;
};

TEST_F(ClipboardTest, CopiedTextHasTheShapeOtherProgramsRead)
{
    G->SetSelection(TGridRect{1, 1, 2, 2});
    G->CopySelectionToClipboard();
    // TAB between cells, CR LF after every row; a multi-line cell in quotes with LF, its quotes
    // doubled.
    EXPECT_EQ(Clipboard()->AsText(), "Smith, J.\tsay \"hi\"\r\n\"one\ntwo\"\ta & b <c>\r\n");
    EXPECT_EQ(G->CopyOrigin().X, 1);
    EXPECT_EQ(G->LastClipOperation(), coCopy);

    G->SetSelection(TGridRect{1, 4, 3, 4});
    G->CopySelectionToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), "\xe7\x8d\x8e\xe5\x93\x81 prize\t\tlast") << "one row, no line end";
    // Other programs may ask for UTF-16 text: nothing is lost to a code page.
    std::string Wide = ClipboardBytes(CF_UNICODETEXT);
    EXPECT_EQ(Wide.substr(0, 4), std::string("\x4e\x73\xc1\x54", 4));

    G->SetCells(1, 2, "say \"x\"\r\nnext");
    G->SetWideCells(2, 2, u"\u5BEC");
    G->SetCopyMultiLineAsCSV(true);
    G->SetSelection(TGridRect{1, 2, 2, 2});
    G->CopySelectionToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), "\"say \"\"x\"\"\x0Bnext\"\t\xe5\xaf\xac");
}

// A copy pasted into another grid gives back every text exactly, line breaks, TABs and quotes
// included, whichever form the copy took.
TEST_F(ClipboardTest, TextRoundTripsBetweenGrids)
{
    G->SetCells(3, 1, "\"quoted\"");
    G->SetCells(3, 2, "a \"b\"\r\nc\r\n");
    G->SetCells(1, 3, "tab\tinside");
    G->SetCells(2, 3, "\"leading quote");
    G->SetCells(3, 3, "\"tab\tand quotes\"");
    for (bool Csv : {false, true}) {
        G->SetCopyMultiLineAsCSV(Csv);
        G->SetSelection(TGridRect{1, 1, 3, 3});
        G->CopySelectionToClipboard();
        H->SetSelection(TGridRect{2, 3, 2, 3});
        H->PasteSelectionFromClipboard();
        for (Integer R = 1; R <= 3; ++R)
            for (Integer C = 1; C <= 3; ++C)
                EXPECT_EQ(H->Cells(C + 1, R + 2), G->Cells(C, R)) << C << "," << R << " csv " << Csv;
    }
    // Lines ending in LF alone, as programs on this desktop write them.
    Clipboard()->SetAsText("x\ty\nz\tw\n");
    H->SetSelection(TGridRect{1, 1, 1, 1});
    H->PasteSelectionFromClipboard();
    EXPECT_EQ(H->Cells(1, 1) + H->Cells(2, 1) + H->Cells(1, 2) + H->Cells(2, 2), "xyzw");
    EXPECT_EQ(H->PasteSize("a\tb\r\nc\td\te\tf\r\ng\th\ti\r\n").X, 4);
    EXPECT_EQ(H->PasteSize("a\tb\r\nc\td\te\tf\r\ng\th\ti\r\n").Y, 2);
}

TEST_F(ClipboardTest, PastedTextGrowsTheGridOnlyAsAllowed)
{
    struct Case {
        bool RowGrow, ColGrow;
        Integer Cols, Rows;
    } Cases[] = {{true, true, 8, 10}, {false, false, 6, 8}, {true, false, 6, 10}, {false, true, 8, 8}};
    for (const Case& K : Cases) {
        H->Clear();
        H->SetColCount(6);
        H->SetRowCount(8);
        H->Navigation()->AllowClipboardRowGrow = K.RowGrow;
        H->Navigation()->AllowClipboardColGrow = K.ColGrow;
        Integer Cols = 0, Rows = 0;
        EXPECT_EQ(H->PasteText(5, 7, "a\tb\tc\r\nd\te\tf\r\ng\th\ti", Cols, Rows), 9);
        EXPECT_EQ(H->ColCount(), K.Cols) << K.RowGrow << K.ColGrow;
        EXPECT_EQ(H->RowCount(), K.Rows) << K.RowGrow << K.ColGrow;
        EXPECT_EQ(H->Cells(5, 7), "a");
        // Nothing went where no cell shows it: raising the counts brings no pasted text back.
        H->SetColCount(8);
        H->SetRowCount(10);
        EXPECT_EQ(H->Cells(7, 9), K.RowGrow && K.ColGrow ? "i" : "");
        EXPECT_EQ(H->Cells(6, 7), K.ColGrow ? "b" : "");
        EXPECT_EQ(H->Cells(5, 8), K.RowGrow ? "d" : "");
    }
    // With paInsert each non-empty line first opens a row at the target.
    H->Clear();
    H->SetRowCount(8);
    H->SetCells(1, 2, "below");
    H->Navigation()->ClipboardPasteAction = paInsert;
    Integer Cols = 0, Rows = 0;
    H->PasteText(1, 2, "p\r\n\r\nq\r\n", Cols, Rows);
    EXPECT_EQ(H->RowCount(), 10);
    // An empty line opens no row and empties no cell of the row it lands on.
    EXPECT_EQ(H->Cells(1, 2) + "|" + H->Cells(1, 3) + "|" + H->Cells(1, 4), "p|below|q");
}

TEST_F(ClipboardTest, PasteEventsCheckBoxesAndUndo)
{
    auto* U = New<TRudUvudUndoRedo>(Form);
    H->SetUndoRedo(U);
    H->SetCells(1, 1, "old");
    H->SetCells(2, 1, "old2");
    std::vector<std::string> After;
    H->OnClipboardBeforePasteCell = [](TObject*, Integer ACol, Integer, AnsiString& V, bool& Allow) {
        Allow = ACol != 2;
        V += "!";
    };
    H->OnClipboardAfterPasteCell = [&](TObject*, Integer ACol, Integer, const AnsiString& V) {
        After.push_back(std::to_string(ACol) + V);
    };
    WideString WideSeen;
    H->OnClipboardBeforePasteWideCell = [&](TObject*, Integer, Integer, WideString& V, bool&) {
        WideSeen = V;
    };
    H->AddCheckBox(4, 1, false, false);
    Integer Cols = 0, Rows = 0;
    const AnsiString Wide = EncodeWideStr(u"\u5BEC");
    const AnsiString Text = "a\tb\t" + Wide + "\tY";
    H->PasteText(1, 1, Text.c_str(), Cols, Rows);
    EXPECT_EQ(H->Cells(1, 1), "a!");
    EXPECT_EQ(H->Cells(2, 1), "old2") << "refused by the handler";
    EXPECT_EQ(After, (std::vector<std::string>{"1a!", "4Y!"}));
    EXPECT_EQ(WideSeen, u"\u5BEC");
    EXPECT_EQ(H->GetWideCells(3, 1), u"\u5BEC");
    bool State = false;
    EXPECT_TRUE(H->GetCheckBoxState(4, 1, State));
    EXPECT_FALSE(State) << "\"Y!\" is not the check-true text";
    H->OnClipboardBeforePasteCell = nullptr;
    H->PasteText(4, 1, "Y", Cols, Rows);
    EXPECT_TRUE(H->GetCheckBoxState(4, 1, State));
    EXPECT_TRUE(State);
    // One paste is one undo step.
    U->Undo();
    U->Undo();
    EXPECT_EQ(H->Cells(1, 1), "old");
}

TEST_F(ClipboardTest, CellFormatCarriesColoursAndMergesBetweenGrids)
{
    G->Navigation()->AllowFmtClipboard = true;
    H->Navigation()->AllowFmtClipboard = true;
    G->SetColors(1, 1, clRed);
    G->MergeCells(2, 3, 2, 1);
    G->SetSelection(TGridRect{1, 1, 3, 3});
    G->CopySelectionToClipboard();
    EXPECT_FALSE(ClipboardBytes(GridCellsClipboardFormat()).empty());
    EXPECT_EQ(Clipboard()->AsText().substr(0, 10), "Smith, J.\t") << "text beside the cells";

    H->SetSelection(TGridRect{2, 2, 2, 2});
    H->PasteSelectionFromClipboard();
    EXPECT_EQ(H->Cells(2, 2), "Smith, J.");
    EXPECT_EQ(H->Cells(2, 3), "one\r\ntwo");
    EXPECT_EQ(H->GetColors(2, 2), clRed);
    EXPECT_EQ(H->CellSpan(3, 4).X, 1) << "the merged block came along";
    ASSERT_FALSE(H->Notices.empty());
    EXPECT_EQ(H->Notices.back().Origin.X, -1) << "copied in another grid";
    EXPECT_EQ(H->Notices.back().Area.Right, 4);

    // Within one grid the copy's origin is told; without the setting the text is pasted instead.
    G->SetSelection(TGridRect{3, 1, 3, 1});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(G->Notices.back().Origin.X, 1);
    EXPECT_EQ(G->Notices.back().Origin.Y, 1);
    H->Navigation()->AllowFmtClipboard = false;
    H->SetSelection(TGridRect{1, 6, 1, 6});
    H->PasteSelectionFromClipboard();
    EXPECT_EQ(H->Cells(1, 6), "Smith, J.");
    EXPECT_NE(H->GetColors(1, 6), clRed);
}

// A paste of the cell format that brings merged blocks is one undo step with them: undo gives the
// target back its texts, those under the blocks too, and no block; redo merges them again. Also
// where the block lands over a hidden column or row of the target (which join it), and within
// the grid the cells came from.
TEST_F(ClipboardTest, UndoOfAPastedCellBlockTakesItsMergedBlocksBack)
{
    // Every cell of a grid, hidden rows' and columns' too: its text and the base of its block.
    auto State = [](TDidAririzEvar* X) {
        X->UnHideRowsAll();
        X->UnHideColumnsAll();
        std::string S;
        for (Integer R = 0; R < X->RowCount(); ++R) {
            for (Integer C = 0; C < X->ColCount(); ++C) {
                const TPoint B = X->BaseCell(C, R);
                S +=
                    std::string(X->Cells(C, R)) + "@" + std::to_string(B.X) + "," + std::to_string(B.Y) + " ";
            }
            S += "\n";
        }
        return S;
    };
    struct Case {
        const char* Name;
        bool Same;
        Integer HideCol, HideRow; // of the target, -1: none
        TPoint At;
    } const Cases[] = {
        {"to another grid", false, -1, -1, {2, 2}},
        {"over a hidden column", false, 3, -1, {2, 2}},
        {"over a hidden row", false, -1, 3, {2, 2}},
        {"within the grid", true, -1, -1, {1, 4}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TRecordingGrid* A = NewGrid(0);
        TRecordingGrid* T = K.Same ? A : NewGrid(420);
        auto* U = New<TRudUvudUndoRedo>(Form);
        T->SetUndoRedo(U);
        for (TRecordingGrid* X : {A, T}) {
            X->SetColCount(7);
            X->SetRowCount(8);
            X->Navigation()->AllowFmtClipboard = true;
            for (Integer R = 0; R < 8; ++R)
                for (Integer C = 0; C < 7; ++C)
                    X->SetCells(C, R, (X == A ? "a" : "t") + std::to_string(C) + "." + std::to_string(R));
        }
        A->MergeCells(1, 1, 2, 2);
        A->MergeCells(3, 3, 2, 1);
        A->SetSelection(TGridRect{1, 1, 4, 3});
        A->CopySelectionToClipboard();
        const std::string Before = State(T);
        if (K.HideCol >= 0)
            T->HideColumn(K.HideCol);
        if (K.HideRow >= 0)
            T->HideRow(K.HideRow);
        T->SetSelection(TGridRect{K.At.X, K.At.Y, K.At.X, K.At.Y});
        T->PasteSelectionFromClipboard();
        ASSERT_TRUE(T->IsMergedCell(T->RealColIndex(K.At.X + 1), K.At.Y + 1)) << "the block landed";
        U->Undo();
        const std::string AfterUndo = State(T);
        EXPECT_EQ(AfterUndo, Before);
        if (K.HideCol >= 0)
            T->HideColumn(K.HideCol);
        if (K.HideRow >= 0)
            T->HideRow(K.HideRow);
        U->Redo();
        EXPECT_TRUE(T->IsMergedCell(T->RealColIndex(K.At.X + 1), K.At.Y + 1)) << "redo merges again";
        EXPECT_TRUE(T->IsMergedCell(T->RealColIndex(K.At.X + 3), K.At.Y + 2));
        if (T != A)
            T->Free();
        A->Free();
        U->Free();
    }
    ResetClipboardState();
}

TEST_F(ClipboardTest, RtfOfTheFirstCellTravelsBesideTheText)
{
    const AnsiString Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 bold {\\b text}\\par}";
    G->SetCells(1, 1, Rtf);
    G->Navigation()->AllowRTFClipboard = true;
    H->Navigation()->AllowRTFClipboard = true;
    G->SetSelection(TGridRect{1, 1, 2, 1});
    G->CopySelectionToClipboard();
    const UINT RtfFormat = RegisterClipboardFormat("Rich Text Format");
    EXPECT_EQ(ClipboardBytes(RtfFormat), Rtf + '\0');
    EXPECT_EQ(Clipboard()->AsText().substr(0, 10), "bold text\t") << "plain text of the RTF";
    H->SetSelection(TGridRect{2, 2, 2, 2});
    H->PasteSelectionFromClipboard();
    EXPECT_EQ(H->Cells(2, 2), Rtf);
    // RTF another program put there that is no RTF stays out of the cell.
    PutOnClipboard(RtfFormat, std::string("not rtf at all\0", 15));
    H->SetSelection(TGridRect{3, 2, 3, 2});
    H->PasteSelectionFromClipboard();
    EXPECT_EQ(H->Cells(3, 2), "");
}

TEST_F(ClipboardTest, SmartPasteFillsContinuesAndRepeats)
{
    H->Navigation()->AllowSmartClipboard = true;
    struct Case {
        const char* Name;
        std::vector<const char*> Copied; // a column of cells, or a row when Row is set
        bool Row;
        Integer Length;
        std::vector<std::string> Want;
    } Cases[] = {
        {"one value fills", {"5"}, true, 4, {"5", "5", "5", "5"}},
        {"whole numbers", {"1", "3"}, false, 6, {"1", "3", "5", "7", "9", "11"}},
        {"falling numbers", {"10", "7"}, true, 4, {"10", "7", "4", "1"}},
        {"decimals", {"1.5", "2"}, false, 4, {"1.50", "2.00", "2.50", "3.00"}},
        {"months", {"1/15/2026", "2/15/2026"}, false, 3, {"1/15/2026", "2/15/2026", "3/15/2026"}},
        {"mixed steps", {"1/31/2026", "2/28/2026"}, false, 3, {"1/31/2026", "2/28/2026", "3/28/2026"}},
        {"days", {"12/30/2026", "12/31/2026"}, false, 3, {"12/30/2026", "12/31/2026", "1/1/2027"}},
        {"pattern", {"a", "b"}, true, 5, {"a", "b", "a", "b", "a"}},
        {"column pattern", {"x", "y", "z"}, false, 5, {"x", "y", "z", "x", "y"}},
    };
    for (const Case& K : Cases) {
        G->Clear();
        for (std::size_t I = 0; I < K.Copied.size(); ++I)
            G->SetCells(1 + (K.Row ? Integer(I) : 0), 1 + (K.Row ? 0 : Integer(I)), K.Copied[I]);
        const Integer N = Integer(K.Copied.size()) - 1;
        G->SetSelection(K.Row ? TGridRect{1, 1, 1 + N, 1} : TGridRect{1, 1, 1, 1 + N});
        G->CopySelectionToClipboard();
        H->Clear();
        H->SetRowCount(8);
        H->SetSelection(K.Row ? TGridRect{1, 2, K.Length, 2} : TGridRect{2, 1, 2, K.Length});
        H->PasteSelectionFromClipboard();
        std::vector<std::string> Got;
        for (Integer I = 0; I < K.Length; ++I)
            Got.push_back(K.Row ? H->Cells(1 + I, 2) : H->Cells(2, 1 + I));
        EXPECT_EQ(Got, K.Want) << K.Name;
    }
    // A row copied into a block repeats down its rows.
    G->SetCells(1, 1, "p");
    G->SetCells(2, 1, "q");
    G->SetSelection(TGridRect{1, 1, 2, 1});
    G->CopySelectionToClipboard();
    H->Clear();
    H->SetSelection(TGridRect{1, 1, 2, 3});
    H->PasteSelectionFromClipboard();
    EXPECT_EQ(H->Cells(1, 3) + H->Cells(2, 3), "pq");
}

// A selection that starts inside a merged block is widened over it; with disjunct rows only the
// marked rows are copied, and a cut clears them.
TEST_F(ClipboardTest, SelectionCopiesFollowMergedBlocksAndDisjunctRows)
{
    G->MergeCells(2, 3, 2, 1);
    G->SetSelection(TGridRect{3, 3, 3, 4});
    G->CopySelectionToClipboard();
    EXPECT_EQ(G->Selection().Left, 2);
    EXPECT_EQ(G->CopyOrigin().X, 2);
    EXPECT_EQ(Clipboard()->AsText(), "merged\tmerged\r\n\tlast\r\n") << "a covered cell copies as its block";

    G->MouseActions()->SetDisjunctRowSelect(true);
    G->SetRowSelect(1, true);
    G->SetRowSelect(4, true);
    G->CopySelectionToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), "1\tSmith, J.\tsay \"hi\"\t\t\xe4\xb8\xad\xe6\x96\x87\r\n"
                                     "4\t\xe7\x8d\x8e\xe5\x93\x81 prize\t\tlast\t\r\n")
        << "the marked rows of the save range";
    G->CutSelectionToClipboard();
    EXPECT_EQ(G->Cells(1, 1) + G->Cells(1, 4), "");
    EXPECT_EQ(G->Cells(1, 2), "one\r\ntwo");
}

TEST_F(ClipboardTest, CutEmptiesEditableCellsAsOneUndoStep)
{
    auto* U = New<TRudUvudUndoRedo>(Form);
    G->SetUndoRedo(U);
    G->SetReadOnly(2, 1, true);
    G->SetSelection(TGridRect{1, 1, 2, 1});
    G->CutSelectionToClipboard();
    EXPECT_EQ(Clipboard()->AsText(), "Smith, J.\tsay \"hi\"");
    EXPECT_EQ(G->Cells(1, 1), "");
    EXPECT_EQ(G->Cells(2, 1), "say \"hi\"") << "read-only cells stay";
    EXPECT_EQ(G->LastClipOperation(), coCut);
    U->Undo();
    EXPECT_EQ(G->Cells(1, 1), "Smith, J.");
    // Cutting the save range, then pasting it back whole.
    G->ShowModified()->Enabled = true;
    G->CutToClipboard();
    EXPECT_EQ(G->Cells(1, 4), "");
    EXPECT_TRUE(G->RowModified(4));
    G->PasteFromClipboard();
    EXPECT_EQ(G->Cells(1, 4), "\xe7\x8d\x8e\xe5\x93\x81 prize");
}

// Right of a hidden column, a cut with the formats on the clipboard empties exactly the cells it
// carried, texts and properties: the hidden column and a read-only cell keep theirs, whether the
// cut takes the selection or marked columns.
TEST_F(ClipboardTest, CutWithFormatsRightOfAHiddenColumnEmptiesOnlyTheCutCells)
{
    G->Navigation()->AllowFmtClipboard = true;
    const TColor Plain = G->GetColors(4, 2);
    G->SetCells(3, 1, "kept");
    for (Integer C = 1; C <= 3; ++C)
        for (Integer R = 1; R <= 2; ++R)
            G->SetColors(C, R, clRed);
    G->SetReadOnly(3, 1, true);
    G->HideColumn(1); // display column 1 is real column 2
    G->SetSelection(TGridRect{1, 1, 2, 2});
    G->CutSelectionToClipboard();
    struct Cell {
        Integer Col, Row;
        const char* Text;
        TColor Color;
    };
    // Real column 1 is hidden and not selected, 2 is cut, 3 is cut but for its read-only cell,
    // which keeps its flag and colour, and 4 lies right of the selection.
    const Cell Expected[] = {
        {1, 1, "Smith, J.", clRed}, {1, 2, "one\r\ntwo", clRed}, {2, 1, "", Plain},   {2, 2, "", Plain},
        {3, 1, "kept", clRed},      {3, 2, "", Plain},           {4, 2, "h2", Plain},
    };
    for (const Cell& E : Expected) {
        SCOPED_TRACE(testing::Message() << "real column " << E.Col << ", row " << E.Row);
        EXPECT_EQ(G->Cells(E.Col, E.Row), E.Text);
        EXPECT_EQ(G->GetColors(E.Col, E.Row), E.Color);
    }
    EXPECT_TRUE(G->GetReadOnly(3, 1));

    // Marked columns: the cut carries the marked column (display column 1, real column 2) as text,
    // whatever cell is current, and empties it; the hidden real column 1 keeps its texts.
    G->SetCells(2, 3, "x");
    G->SetCells(2, 4, "y");
    G->MouseActions()->SetDisjunctColSelect(true);
    G->SetColSelect(1, true);
    G->SetSelection(TGridRect{1, 3, 1, 3});
    G->CutSelectionToClipboard();
    EXPECT_EQ(G->Cells(2, 3), "");
    EXPECT_EQ(G->Cells(2, 4), "");
    EXPECT_NE(Clipboard()->AsText().find("y"), std::string::npos) << Clipboard()->AsText();
    EXPECT_EQ(G->Cells(1, 1), "Smith, J.");
    EXPECT_EQ(G->Cells(1, 3), "");
    EXPECT_EQ(G->Cells(1, 4), "\xe7\x8d\x8e\xe5\x93\x81 prize");
}

TEST_F(ClipboardTest, ClipboardKeys)
{
    H->Navigation()->AllowClipboardShortCuts = true;
    H->SetCells(1, 1, "k");
    H->SetFocus();
    H->FocusCell(1, 1);
    uitest::PumpUntilIdle();
    uitest::PressKey('C', uitest::ksCtrl);
    EXPECT_EQ(Clipboard()->AsText(), "k");
    H->FocusCell(2, 2);
    uitest::PressKey(VK_INSERT, uitest::ksShift);
    EXPECT_EQ(H->Cells(2, 2), "k");
    bool Asked = false;
    H->OnClipboardCut = [&](TObject*, bool& Allow) {
        Asked = true;
        Allow = false;
    };
    uitest::PressKey(VK_DELETE, uitest::ksShift);
    EXPECT_TRUE(Asked);
    EXPECT_EQ(H->Cells(2, 2), "k") << "the handler refused the cut";
    H->OnClipboardCut = nullptr;
    uitest::PressKey('X', uitest::ksCtrl);
    EXPECT_EQ(H->Cells(2, 2), "");
    H->FocusCell(3, 3);
    uitest::PressKey('V', uitest::ksCtrl);
    EXPECT_EQ(H->Cells(3, 3), "k");
}

// Data another program put on the clipboard is checked before the grid changes.
TEST_F(ClipboardTest, BadOrOversizedClipboardDataChangesNothing)
{
    H->Navigation()->AllowFmtClipboard = true;
    H->Navigation()->AllowClipboardRowGrow = true;
    H->Navigation()->AllowClipboardColGrow = true;
    H->SetCells(1, 1, "keep");
    const exchangetest::Table Before = Texts(H);
    const Integer Cols = H->ColCount(), Rows = H->RowCount();

    // A real stream cut short, one claiming more columns than a grid may have, and noise.
    TStringStream Real;
    G->SaveRectToBinStream(TRect{1, 1, 3, 3}, &Real);
    std::string Huge = Real.DataString();
    const std::string Noise = "TPF0\x0bTGridPropIO\x00\xff\xff\xff garbage";
    struct Case {
        const char* Name;
        UINT Format;
        std::string Bytes;
    } Cases[] = {
        {"cut short", GridCellsClipboardFormat(), Real.DataString().substr(0, Real.DataString().size() / 2)},
        {"noise", GridCellsClipboardFormat(), Noise},
        {"empty block", GridCellsClipboardFormat(), std::string()},
        {"text too large", CF_TEXT, std::string(std::size_t(33) << 20, 'x')},
        {"too many columns", CF_TEXT, std::string(20000, '\t') + "x"},
        {"too many rows", CF_TEXT,
         [] {
             std::string S;
             for (int I = 0; I < 1100000; ++I)
                 S += "a\n";
             return S;
         }()},
    };
    for (const Case& K : Cases) {
        PutOnClipboard(K.Format, K.Bytes);
        H->SetSelection(TGridRect{1, 1, 1, 1});
        try {
            H->PasteSelectionFromClipboard();
        } catch (const Exception&) {
            // Refusing with an error is fine; changing the grid is not.
        }
        EXPECT_EQ(H->ColCount(), Cols) << K.Name;
        EXPECT_EQ(H->RowCount(), Rows) << K.Name;
        EXPECT_EQ(Texts(H), Before) << K.Name;
    }
}

} // namespace

namespace {

// Numbers pasted from another program into cells that show their number as a bar, a gauge, a
// range, stars or a picture of a list: the texts land as they are, and the cells paint them (the
// bar full or empty) whatever their size, without a conversion out of range.
TEST_F(ClipboardTest, PastedNumbersOfAnySizePaintInBarCells)
{
    TImageList Images(nullptr);
    Images.SetWidth(12);
    Images.SetHeight(12);
    H->SetGridImages(&Images);
    H->SetColCount(7);
    H->SetRowCount(4);
    H->AddProgress(1, 1, clBlue, clWhite);
    H->AddVadProgress(2, 1, 0, 100);
    H->AddRangeIndicator(3, 1, 100, clRed, clGreen, true);
    H->AddRating(4, 1, 5, clRed, clGray);
    H->AddDataImage(5, 1, 1, haLeft, vaTop);
    H->AddProgressFormatted(6, 1, clBlue, clBlack, clWhite, clBlack, "%.0f units", 0, 10);
    constexpr Integer Kinds = 6;
    for (const char* Number : {"1e308", "-1e308", "3000000000", "-3000000000", "2147483647", "-2147483648",
                               "nan", "inf", "-inf", "0", "-1"}) {
        SCOPED_TRACE(Number);
        std::string Line = Number;
        for (Integer K = 1; K < Kinds; ++K)
            Line += std::string("\t") + Number;
        EXPECT_EXIT(
            {
                ::alarm(300); // a hang guard only, far above any machine's load
                Clipboard()->SetAsText(Line);
                H->SetSelection(TGridRect{1, 1, 1, 1});
                H->PasteSelectionFromClipboard();
                bool Landed = true;
                for (Integer K = 1; K <= Kinds; ++K)
                    Landed = Landed && H->Cells(K, 1) == Number;
                H->Repaint();
                uitest::PumpUntilIdle();
                H->AutoSizeColumns(false, 2);
                std::_Exit(Landed ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
    }
    H->SetGridImages(nullptr);
}

} // namespace

namespace {

// Text another program puts on the clipboard, or a cell stream from outside, is data, also where
// it reads as the grid's own markup: a picture it names by a file address is not opened on its
// behalf when the cell is painted or measured. The cell is taken without that picture (the text
// carries no mark of where it came from once it is in the grid, and would name the file to every
// later paint); any other text lands as it is.
TEST_F(ClipboardTest, PastedMarkupNamesNoFileTheGridOpens)
{
    const std::string Picture = exchangetest::TempPath("pasted_markup", ".bmp");
    {
        std::unique_ptr<TBitmap> B(graphictest::SolidBitmap(20, 10, clRed));
        B->SaveToFile(Picture);
    }
    const int Watch = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(Watch, 0);
    TScopeExit Close([Watch] { ::close(Watch); });
    ASSERT_GE(::inotify_add_watch(Watch, Picture.c_str(), IN_OPEN | IN_ACCESS), 0);
    const std::string F = "file://" + Picture;
    struct TCase {
        std::string Text, Lands;
    };
    const TCase Cases[] = {
        {"<B>prize</B><IMG src=\"" + F + "\">", "<B>prize</B>"},
        {"<img SRC=\"FILE://" + Picture + "\" width=\"4\" height=\"4\">won", "won"},
        {"<BODY background=\"" + F + "\">won", "won"},
        {"<IMG src=\"x\" alt=\"" + F + "\">won", "won"},
        {"a<IMG src=\"" + F + "\"", "a"},
        {"<IMG src=\"res://NoSuchPicture\">won", "<IMG src=\"res://NoSuchPicture\">won"},
        {"<B>see " + F + "</B>", "<B>see " + F + "</B>"},
    };
    for (const bool Stream : {false, true})
        for (const TCase& K : Cases) {
            SCOPED_TRACE(testing::Message() << (Stream ? "cell stream: " : "paste: ") << K.Text);
            if (Stream) {
                H->SetCells(1, 1, K.Text);
                TStringStream S("");
                H->SaveToBinStream(&S);
                H->Clear();
                S.SetPosition(0);
                H->LoadFromBinStream(&S);
            } else {
                Clipboard()->SetAsText(K.Text);
                H->SetSelection(TGridRect{1, 1, 1, 1});
                H->PasteSelectionFromClipboard();
            }
            EXPECT_EQ(H->Cells(1, 1), K.Lands);
            H->Repaint();
            uitest::PumpUntilIdle();
            H->AutoSizeColumns(false, 2);
            H->AutoSizeRows(false, 2);
            char Events[4096];
            EXPECT_LT(::read(Watch, Events, sizeof Events), 1) << "the picture file was opened";
        }
    // The same markup of the program's own is drawn with its picture.
    H->SetCells(1, 1, Cases[0].Text);
    H->Repaint();
    uitest::PumpUntilIdle();
    H->AutoSizeColumns(false, 2);
    char Events[4096];
    EXPECT_GE(::read(Watch, Events, sizeof Events), 1) << "the program's own picture was not read";
    std::remove(Picture.c_str());
}

} // namespace

namespace {

// Markup from another program that names a picture file only once the cell's text is prepared
// for painting (a field mark "<#" before the tag is taken out, and the '>' after it with it) is
// no more a file the grid opens than markup that names it outright.
TEST_F(ClipboardTest, PastedMarkupNamesNoFileBehindAFieldMark)
{
    const std::string Picture = exchangetest::TempPath("field_marked_markup", ".bmp");
    {
        std::unique_ptr<TBitmap> B(graphictest::SolidBitmap(20, 10, clRed));
        B->SaveToFile(Picture);
    }
    const int Watch = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(Watch, 0);
    TScopeExit Close([Watch] { ::close(Watch); });
    ASSERT_GE(::inotify_add_watch(Watch, Picture.c_str(), IN_OPEN | IN_ACCESS), 0);
    // Each text names the file its own way, so that no picture read before stands in for it.
    auto Texts = [&](bool Stream) {
        const std::string P = (Stream ? "/./." : "") + Picture;
        return std::vector<std::string>{
            "<#<IMG src=\"file://" + P + "\">won",
            "<B>a</B><#<img SRC=\"file:///" + P + "\" width=\"4\" height=\"4\">",
            "<<#<IMG src=\"file:////" + P + "\">won",
            "<#<BODY background=\"file:///." + P + "\">won",
        };
    };
    for (const bool Stream : {false, true})
        for (const std::string& Text : Texts(Stream)) {
            SCOPED_TRACE(testing::Message() << (Stream ? "cell stream: " : "paste: ") << Text);
            if (Stream) {
                H->SetCells(1, 1, Text);
                TStringStream S("");
                H->SaveToBinStream(&S);
                H->Clear();
                S.SetPosition(0);
                H->LoadFromBinStream(&S);
            } else {
                Clipboard()->SetAsText(Text);
                H->SetSelection(TGridRect{1, 1, 1, 1});
                H->PasteSelectionFromClipboard();
            }
            H->Repaint();
            uitest::PumpUntilIdle();
            H->AutoSizeColumns(false, 2);
            H->AutoSizeRows(false, 2);
            char Events[4096];
            EXPECT_LT(::read(Watch, Events, sizeof Events), 1) << "the picture file was opened";
            H->Clear();
        }
    std::remove(Picture.c_str());
}

} // namespace

namespace {

// Undo after a paste or a drop gives back the grid as it was, cell properties and graphics too,
// its size and rows, and redo the grid as the paste or drop left it. Generated: grids with
// colours, font colours and styles, check boxes and bitmaps on random cells on both sides; a
// random block copied (as text and cell stream) and pasted at a random place as cell stream or as
// text, or dropped there as cell stream by another program, with the grid growing its rows and
// columns or opening rows for it or not. GRID_PASTE_UNDO_CASES sets the number of cases.
TEST_F(ClipboardTest, UndoAfterAPasteGivesBackCellPropertiesAndGraphics)
{
    const char* Env = std::getenv("GRID_PASTE_UNDO_CASES");
    const unsigned Cases = Env && *Env ? static_cast<unsigned>(std::strtoul(Env, nullptr, 10)) : 60;
    constexpr Integer Size = 6;
    // Each cell as it shows: text, colours, font, check box and graphic kind.
    auto State = [&](TDidAririzEvar* X) {
        std::ostringstream S;
        S << X->ColCount() << " x " << X->RowCount() << "\n";
        for (Integer R = 0; R < X->RowCount(); ++R) {
            for (Integer C = 0; C < X->ColCount(); ++C) {
                bool Checked = false;
                const bool Box = X->GetCheckBoxState(C, R, Checked);
                S << X->Cells(C, R) << "|" << X->GetColors(C, R) << "|" << X->GetFontColors(C, R) << "|"
                  << X->GetFontStyles(C, R).Contains(fsBold) << "|" << int(X->GetCellType(C, R)) << "|" << Box
                  << Checked << " ";
            }
            S << "\n";
        }
        return S.str();
    };
    unsigned Failed = 0;
    unsigned Landed[3] = {};
    for (unsigned Seed = 1; Seed <= Cases && Failed < 5; ++Seed) {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        TRecordingGrid* A = NewGrid(0);
        TRecordingGrid* T = NewGrid(420);
        auto* U = New<TRudUvudUndoRedo>(Form);
        T->SetUndoRedo(U);
        for (TRecordingGrid* X : {A, T}) {
            X->SetColCount(Size);
            X->SetRowCount(Size);
            for (Integer R = 0; R < Size; ++R)
                for (Integer C = 0; C < Size; ++C) {
                    X->SetCells(C, R, (X == A ? "a" : "t") + std::to_string(C) + "." + std::to_string(R));
                    switch (Pick(7)) {
                    case 0:
                        X->SetColors(C, R, TColor(0x0000FF + Pick(200)));
                        break;
                    case 1:
                        X->SetFontColors(C, R, TColor(0x00FF00 + Pick(200)));
                        X->SetFontStyles(C, R, TFontStyles{fsBold});
                        break;
                    case 2:
                        X->AddCheckBox(C, R, Pick(2) == 0, false);
                        break;
                    case 3:
                        X->CreateBitmap(C, R, false, haLeft, vaTop)->SetSize(4, 4);
                        break;
                    default:
                        break;
                    }
                }
        }
        // 0: text pasted, 1: cell stream pasted, 2: cell stream dropped by another program.
        const Integer Way = Pick(3);
        const bool Stream = Way != 0;
        A->Navigation()->AllowFmtClipboard = true;
        T->Navigation()->AllowFmtClipboard = Way == 1;
        // The grid may grow its rows and columns for the block, or open rows for it.
        T->Navigation()->AllowClipboardRowGrow = Pick(2) == 0;
        T->Navigation()->AllowClipboardColGrow = Pick(2) == 0;
        const bool Opens = Pick(4) == 0;
        if (Opens)
            T->Navigation()->ClipboardPasteAction = paInsert;
        T->DragDropSettings()->OleInsertRows = Opens;
        const Integer L = Pick(Size - 1), Tp = Pick(Size - 1);
        const TGridRect From{L, Tp, L + Pick(Size - L), Tp + Pick(Size - Tp)};
        A->SetSelection(From);
        A->CopySelectionToClipboard();
        const std::string Before = State(T);
        const Integer X0 = Pick(Size), Y0 = Pick(Size);
        if (Way == 2) {
            TMemoryStream Cells;
            A->SaveRectToBinStream(TRect{From.Left, From.Top, From.Right, From.Bottom}, &Cells);
            std::vector<std::uint8_t> Block(4 + static_cast<std::size_t>(Cells.Size()));
            const std::uint32_t N = static_cast<std::uint32_t>(Cells.Size());
            std::memcpy(Block.data(), &N, 4);
            std::memcpy(Block.data() + 4, Cells.Memory(), N);
            OlePtr<IDataObject> D(CreateDataObject());
            SetDataBytes(D.get(), CF_GridCells(), Block.data(), Block.size());
            T->DragDropSettings()->SetOleDropTarget(true);
            uitest::PumpUntilIdle();
            const TRect Rc = T->CellRect(X0, Y0);
            const TPoint P = T->ClientToScreen(TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2});
            IDropTarget* Target = FindDropTarget(T->Handle());
            DWORD E = DROPEFFECT_COPY;
            Target->DragEnter(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &E);
            E = DROPEFFECT_COPY;
            Target->DragOver(MK_LBUTTON, POINTL{P.X, P.Y}, &E);
            E = DROPEFFECT_COPY;
            Target->Drop(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &E);
        } else {
            T->SetSelection(TGridRect{X0, Y0, X0, Y0});
            T->PasteSelectionFromClipboard();
        }
        const std::string Pasted = State(T);
        Landed[static_cast<std::size_t>(Way)] += Pasted != Before;
        std::ostringstream Out;
        U->Undo();
        if (State(T) != Before)
            Out << "after undo:\n" << State(T) << "expected:\n" << Before;
        U->Redo();
        if (State(T) != Pasted)
            Out << "after redo:\n" << State(T) << "expected:\n" << Pasted;
        U->Undo();
        if (State(T) != Before)
            Out << "after a second undo:\n" << State(T) << "expected:\n" << Before;
        if (!Out.str().empty()) {
            ADD_FAILURE() << "seed " << Seed
                          << (Way == 2 ? ", dropped"
                              : Stream ? ", cell stream"
                                       : ", text")
                          << ", block " << From.Left << "," << From.Top << "-" << From.Right << ","
                          << From.Bottom << " pasted at " << X0 << "," << Y0
                          << (T->Navigation()->AllowClipboardRowGrow ? ", rows grow" : "")
                          << (T->Navigation()->AllowClipboardColGrow ? ", columns grow" : "")
                          << (Opens ? ", rows opened" : "") << "\n"
                          << Out.str();
            ++Failed;
        }
        T->Free();
        A->Free();
        U->Free();
    }
    // Every way changed the grid in some of the cases.
    for (unsigned N : Landed)
        EXPECT_GT(N, Cases / 10);
    ResetClipboardState();
}

} // namespace

// Undo of a paste that grew the grid's columns takes away the columns it grew, wherever they went
// since: a user's column that stands last by then keeps its texts. Each case pastes two fields
// past the last column of a 4 x 4 grid (growing it to 5 columns), changes the columns' order or
// number, and undoes the paste: every text the grid held before the paste is still in it, and the
// pasted texts are gone.
TEST_F(ClipboardTest, UndoOfGrownColumnsKeepsTheUsersColumns)
{
    struct TCase {
        const char* Name;
        std::function<void(TRecordingGrid*)> Change;
    };
    const TCase Cases[] = {
        {"the grown column moved to the front", [](TRecordingGrid* X) { X->MoveColumn(4, 1); }},
        {"a column moved behind the grown one", [](TRecordingGrid* X) { X->MoveColumn(1, 4); }},
        {"a column inserted before the grown one", [](TRecordingGrid* X) { X->InsertCols(1, 1); }},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TRecordingGrid* X = NewGrid(420);
        auto* U = New<TRudUvudUndoRedo>(Form);
        X->SetUndoRedo(U);
        X->SetColCount(4);
        X->SetRowCount(4);
        std::multiset<std::string> Before;
        for (Integer R = 0; R < 4; ++R)
            for (Integer C = 0; C < 4; ++C) {
                const std::string T = "h" + std::to_string(C) + "." + std::to_string(R);
                X->SetCells(C, R, T);
                Before.insert(T);
            }
        X->Navigation()->AllowClipboardColGrow = true;
        Clipboard()->SetAsText("pa\tpb");
        X->SetSelection(TGridRect{3, 1, 3, 1});
        X->PasteSelectionFromClipboard();
        ASSERT_EQ(X->ColCount(), 5);
        ASSERT_EQ(X->Cells(4, 1), "pb");
        K.Change(X);
        const auto Texts = [X] {
            std::multiset<std::string> T;
            for (Integer R = 0; R < X->RowCount(); ++R)
                for (Integer C = 0; C < X->ColCount(); ++C)
                    if (!X->Cells(C, R).empty())
                        T.insert(X->Cells(C, R));
            return T;
        };
        const Integer Cols = X->ColCount();
        U->Undo();
        EXPECT_EQ(Texts(), Before);
        // Redo opens the column again with the pasted texts; undo takes it away again.
        U->Redo();
        std::multiset<std::string> Pasted = Before;
        Pasted.insert({"pa", "pb"});
        Pasted.erase(Pasted.find("h3.1"));
        EXPECT_EQ(Texts(), Pasted);
        EXPECT_EQ(X->ColCount(), Cols);
        U->Undo();
        EXPECT_EQ(Texts(), Before);
        X->Free();
        U->Free();
    }
}

// A paste that grows the grid past its footer row or its right fixed column keeps them the grid's
// last row and column: the footer's and the fixed column's texts stay in them, and no row or
// column of the user's data becomes the footer or the fixed column.
TEST_F(ClipboardTest, AGrowingPasteKeepsTheFooterAndTheRightFixedColumnLast)
{
    struct TCase {
        const char* Name;
        bool Footer; // else a right fixed column
        const char* Text;
    };
    const TCase Cases[] = {
        {"a footer row, the paste growing the rows", true, "a\r\nb\r\nc\r\nd"},
        {"a right fixed column, the paste growing the columns", false, "a\tb\tc\td"},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TRecordingGrid* X = NewGrid(420);
        X->SetColCount(5);
        X->SetRowCount(5);
        for (Integer R = 0; R < 5; ++R)
            for (Integer C = 0; C < 5; ++C)
                X->SetCells(C, R, "h" + std::to_string(C) + "." + std::to_string(R));
        if (K.Footer)
            X->SetFixedFooters(1);
        else
            X->SetFixedRightCols(1);
        X->Navigation()->AllowClipboardColGrow = true;
        X->Navigation()->AllowClipboardRowGrow = true;
        Clipboard()->SetAsText(K.Text);
        X->SetSelection(TGridRect{2, 2, 2, 2});
        X->PasteSelectionFromClipboard();
        std::vector<std::string> Got, Want;
        for (Integer I = 0; I < 5; ++I) {
            Want.push_back(K.Footer ? "h" + std::to_string(I) + ".4" : "h4." + std::to_string(I));
            Got.push_back(K.Footer ? X->Cells(I, X->RowCount() - 1) : X->Cells(X->ColCount() - 1, I));
        }
        EXPECT_EQ(Got, Want) << "the fixed texts left the last " << (K.Footer ? "row" : "column") << " of "
                             << X->ColCount() << " x " << X->RowCount();
        X->Free();
    }
}

// The same for a paste of the cell format (cells copied in another grid): the block lands whole
// in rows and columns opened before the footer row or the right fixed column, which keep their
// texts and stay last, and no footer or fixed cell is written.
TEST_F(ClipboardTest, AGrowingCellFormatPasteKeepsTheFooterAndTheRightFixedColumnLast)
{
    struct TCase {
        const char* Name;
        bool Footer; // else a right fixed column
        TGridRect Copied;
        Integer PasteCol, PasteRow;
    };
    const TCase Cases[] = {
        {"a footer row, three rows pasted on the last data row", true, {1, 1, 1, 3}, 2, 3},
        {"a footer row, two rows pasted on the last data row", true, {1, 1, 1, 2}, 2, 3},
        {"a right fixed column, three columns pasted on the last data column", false, {1, 1, 3, 1}, 3, 2},
        {"a right fixed column, two columns pasted on the last data column", false, {1, 1, 2, 1}, 3, 2},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TRecordingGrid* X = NewGrid(420);
        X->SetColCount(5);
        X->SetRowCount(5);
        for (Integer R = 0; R < 5; ++R)
            for (Integer C = 0; C < 5; ++C)
                X->SetCells(C, R, "h" + std::to_string(C) + "." + std::to_string(R));
        if (K.Footer)
            X->SetFixedFooters(1);
        else
            X->SetFixedRightCols(1);
        X->Navigation()->AllowClipboardColGrow = true;
        X->Navigation()->AllowClipboardRowGrow = true;
        for (TDidAririzEvar* Y : {static_cast<TDidAririzEvar*>(G), static_cast<TDidAririzEvar*>(X)})
            Y->Navigation()->AllowFmtClipboard = true;
        G->SetSelection(K.Copied);
        G->CopySelectionToClipboard();
        ASSERT_FALSE(ClipboardBytes(GridCellsClipboardFormat()).empty());
        X->SetSelection(TGridRect{K.PasteCol, K.PasteRow, K.PasteCol, K.PasteRow});
        X->PasteSelectionFromClipboard();
        std::vector<std::string> Got, Want;
        for (Integer I = 0; I < 5; ++I) {
            Want.push_back(K.Footer ? "h" + std::to_string(I) + ".4" : "h4." + std::to_string(I));
            Got.push_back(K.Footer ? X->Cells(I, X->RowCount() - 1) : X->Cells(X->ColCount() - 1, I));
        }
        EXPECT_EQ(Got, Want) << "the fixed texts left the last " << (K.Footer ? "row" : "column") << " of "
                             << X->ColCount() << " x " << X->RowCount();
        // Every copied text landed, each where the block puts it.
        for (Integer R = K.Copied.Top; R <= K.Copied.Bottom; ++R)
            for (Integer C = K.Copied.Left; C <= K.Copied.Right; ++C)
                EXPECT_EQ(X->Cells(K.PasteCol + C - K.Copied.Left, K.PasteRow + R - K.Copied.Top),
                          G->Cells(C, R))
                    << "copied cell " << C << "," << R;
        X->Free();
    }
}

namespace {

// Redo of a paste or drop that grew the columns of a grid whose last column is hidden opens the
// column where the paste opened it: each real column holds again the texts it held after the
// paste, and the hidden column stays the one that holds the hidden texts.
TEST_F(ClipboardTest, RedoOfAGrowingPasteOpensTheColumnWhereThePasteDid)
{
    const auto State = [](TDidAririzEvar* X) {
        std::ostringstream S;
        S << "shown real columns:";
        for (Integer D = 0; D < X->ColCount(); ++D)
            S << " " << X->RealColIndex(D);
        S << "\n";
        for (Integer R = 0; R < X->RowCount(); ++R) {
            for (Integer C = 0; C < X->ColCount() + X->NumHiddenColumns(); ++C)
                S << "[" << std::string(X->Cells(C, R)) << "]";
            S << "\n";
        }
        return S.str();
    };
    for (bool Drop : {false, true}) {
        SCOPED_TRACE(Drop ? "text dropped by another program" : "text pasted");
        TRecordingGrid* X = NewGrid(420);
        auto* U = New<TRudUvudUndoRedo>(Form);
        X->SetUndoRedo(U);
        X->SetColCount(5);
        X->SetRowCount(4);
        for (Integer R = 0; R < 4; ++R)
            for (Integer C = 0; C < 5; ++C)
                X->SetCells(C, R, "h" + std::to_string(C) + "." + std::to_string(R));
        X->Navigation()->AllowClipboardColGrow = true;
        X->HideColumn(4);
        X->DragDropSettings()->SetOleDropTarget(true);
        uitest::PumpUntilIdle();
        const std::string Before = State(X);
        if (Drop) {
            const std::string Text = "pa\tpb";
            OlePtr<IDataObject> D(CreateDataObject());
            SetDataBytes(D.get(), CF_TEXT, Text.c_str(), Text.size() + 1);
            const TRect Rc = X->CellRect(3, 1);
            const TPoint P = X->ClientToScreen(TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2});
            IDropTarget* Target = FindDropTarget(X->Handle());
            DWORD E = DROPEFFECT_COPY;
            Target->DragEnter(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &E);
            E = DROPEFFECT_COPY;
            Target->DragOver(MK_LBUTTON, POINTL{P.X, P.Y}, &E);
            E = DROPEFFECT_COPY;
            Target->Drop(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &E);
        } else {
            Clipboard()->SetAsText("pa\tpb");
            X->SetSelection(TGridRect{3, 1, 3, 1});
            X->PasteSelectionFromClipboard();
        }
        const std::string Pasted = State(X);
        ASSERT_NE(Pasted, Before);
        U->Undo();
        EXPECT_EQ(State(X), Before) << "after undo";
        U->Redo();
        EXPECT_EQ(State(X), Pasted) << "after redo";
        X->Free();
        U->Free();
    }
}

} // namespace

namespace {

// Text on the clipboard with a zero inside (another program's text block holds it before further
// text) is not whole: a paste refuses it and changes nothing, as a drop of the same text does,
// rather than taking the text cut at the zero.
TEST_F(ClipboardTest, PastedTextWithAZeroInsideChangesNothing)
{
    struct Case {
        const char* Name;
        UINT Format;
        std::string Bytes;
    } Cases[] = {
        {"UTF-8 text, the zero in the first field", CF_TEXT, std::string("a\0b\tc\0", 6)},
        {"UTF-8 text, the zero in the second line", CF_TEXT, std::string("x\ty\r\na\0b\0", 10)},
        {"UTF-16 text, the zero in the first field", CF_UNICODETEXT,
         std::string("a\0\0\0b\0\t\0c\0\0\0", 12)},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        H->SetCells(1, 1, "keep");
        H->SetCells(2, 1, "keep2");
        H->SetCells(1, 2, "keep3");
        const exchangetest::Table Before = Texts(H);
        PutOnClipboard(K.Format, K.Bytes);
        H->SetSelection(TGridRect{1, 1, 1, 1});
        try {
            H->PasteSelectionFromClipboard();
        } catch (const Exception&) {
            // Refusing with an error is fine; changing the grid is not.
        }
        EXPECT_EQ(Texts(H), Before) << "the text was taken cut at its zero: \"" << std::string(H->Cells(1, 1))
                                    << "\"";
    }
}

} // namespace

namespace {

// Every way a block arrives (a text or cell-format paste, each also in insert mode, a text or
// cell-stream drop) treats the footer rows and the right fixed columns alike: they stay the grid's
// last with their texts, and take none of the block. A paste that may grow and starts among the
// data lands the block whole, before them; any other arrival lands it whole or changes nothing.
TEST_F(ClipboardTest, EveryArrivalKeepsTheFooterAndTheRightFixedColumnsLast)
{
    enum TKind { kText, kTextInsert, kCells, kCellsInsert, kTextDrop, kStreamDrop };
    const char* const KindNames[] = {"text paste",        "text paste, insert mode",
                                     "cell-format paste", "cell-format paste, insert mode",
                                     "text drop",         "cell-stream drop"};
    struct TShape {
        bool Footer;    // else two right fixed columns
        Integer Length; // the block's rows (columns) across the footer (fixed columns)
        Integer Start;  // the row (column) it starts at; 3 is the last data one
        bool Fixed2;    // two footer rows (fixed columns) rather than one
    };
    const TShape Shapes[] = {
        {true, 2, 3, false},  {true, 3, 3, false},  {true, 3, 2, true},   {true, 1, 3, false},
        {true, 2, 4, false},  {false, 2, 3, false}, {false, 3, 3, false}, {false, 3, 2, true},
        {false, 1, 3, false}, {false, 2, 4, false},
    };
    for (int Kind = kText; Kind <= kStreamDrop; ++Kind)
        for (const TShape& S : Shapes) {
            const Integer Fixed = S.Fixed2 ? 2 : 1, Size = 4 + Fixed;
            SCOPED_TRACE(std::string(KindNames[Kind]) +
                         (S.Footer ? ", footer rows " : ", right fixed columns ") + std::to_string(Fixed) +
                         ", block of " + std::to_string(S.Length) + " from " + std::to_string(S.Start));
            TRecordingGrid* X = NewGrid(420);
            X->SetColCount(Size);
            X->SetRowCount(Size);
            for (Integer R = 0; R < Size; ++R)
                for (Integer C = 0; C < Size; ++C)
                    X->SetCells(C, R, "h" + std::to_string(C) + "." + std::to_string(R));
            if (S.Footer)
                X->SetFixedFooters(Fixed);
            else
                X->SetFixedRightCols(Fixed);
            X->Navigation()->AllowClipboardColGrow = true;
            X->Navigation()->AllowClipboardRowGrow = true;
            X->Navigation()->AllowFmtClipboard = true;
            G->Navigation()->AllowFmtClipboard = true;
            const bool Insert = Kind == kTextInsert || Kind == kCellsInsert;
            if (Insert)
                X->Navigation()->ClipboardPasteAction = paInsert;
            X->DragDropSettings()->SetOleDropTarget(true);
            uitest::PumpUntilIdle();
            // The block: S.Length texts down (footer) or across (fixed columns), from the source grid.
            const TGridRect Copied = S.Footer ? TGridRect{1, 1, 1, S.Length} : TGridRect{1, 1, S.Length, 1};
            std::vector<std::string> Block;
            std::string Text;
            for (Integer I = 0; I < S.Length; ++I) {
                Block.push_back("b" + std::to_string(I));
                G->SetCells(S.Footer ? 1 : 1 + I, S.Footer ? 1 + I : 1, Block.back());
                Text += (I ? (S.Footer ? "\r\n" : "\t") : "") + Block.back();
            }
            const Integer PC = S.Footer ? 2 : S.Start, PR = S.Footer ? S.Start : 2;
            const auto Drop = [&](UINT Format, const void* Bytes, std::size_t N) {
                OlePtr<IDataObject> D(CreateDataObject());
                SetDataBytes(D.get(), Format, Bytes, N);
                const TRect Rc = X->CellRect(PC, PR);
                const TPoint P =
                    X->ClientToScreen(TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2});
                IDropTarget* Target = FindDropTarget(X->Handle());
                DWORD E = DROPEFFECT_COPY;
                Target->DragEnter(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &E);
                E = DROPEFFECT_COPY;
                Target->DragOver(MK_LBUTTON, POINTL{P.X, P.Y}, &E);
                E = DROPEFFECT_COPY;
                Target->Drop(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &E);
            };
            if (Kind == kText || Kind == kTextInsert) {
                Clipboard()->SetAsText(Text.c_str());
            } else if (Kind == kCells || Kind == kCellsInsert) {
                G->SetSelection(Copied);
                G->CopySelectionToClipboard();
                ASSERT_FALSE(ClipboardBytes(GridCellsClipboardFormat()).empty());
            }
            if (Kind == kTextDrop) {
                Drop(CF_TEXT, Text.c_str(), Text.size() + 1);
            } else if (Kind == kStreamDrop) {
                TMemoryStream Cells;
                G->SaveRectToBinStream(TRect{Copied.Left, Copied.Top, Copied.Right, Copied.Bottom}, &Cells);
                std::vector<std::uint8_t> Bytes(4 + static_cast<std::size_t>(Cells.Size()));
                const std::uint32_t N = static_cast<std::uint32_t>(Cells.Size());
                std::memcpy(Bytes.data(), &N, 4);
                std::memcpy(Bytes.data() + 4, Cells.Memory(), N);
                Drop(CF_GridCells(), Bytes.data(), Bytes.size());
            } else {
                X->SetSelection(TGridRect{PC, PR, PC, PR});
                X->PasteSelectionFromClipboard();
            }
            // The fixed texts are still the last rows (columns), each once, in their order (an
            // inserted row passes a fixed column as an empty cell).
            for (Integer F = 0; F < Fixed; ++F) {
                std::vector<std::string> Got, Want;
                const Integer Was = 4 + F;
                for (Integer I = 0; I < 4 + Fixed; ++I)
                    Want.push_back(S.Footer ? "h" + std::to_string(I) + "." + std::to_string(Was)
                                            : "h" + std::to_string(Was) + "." + std::to_string(I));
                for (Integer I = 0; I < (S.Footer ? X->ColCount() : X->RowCount()); ++I) {
                    const std::string T = S.Footer ? X->Cells(I, X->RowCount() - Fixed + F)
                                                   : X->Cells(X->ColCount() - Fixed + F, I);
                    if (!T.empty())
                        Got.push_back(T);
                }
                EXPECT_EQ(Got, Want) << "fixed " << F << " of " << X->ColCount() << " x " << X->RowCount();
            }
            std::multiset<std::string> All;
            for (const auto& Row : Texts(X))
                All.insert(Row.begin(), Row.end());
            for (Integer F = 4; F < 4 + Fixed; ++F)
                for (Integer I = 0; I < 4 + Fixed; ++I)
                    EXPECT_EQ(All.count(S.Footer ? "h" + std::to_string(I) + "." + std::to_string(F)
                                                 : "h" + std::to_string(F) + "." + std::to_string(I)),
                              1u);
            // The block landed whole at its place, or (where the grid may refuse it) not at all.
            std::vector<std::string> Landed;
            for (Integer I = 0; I < S.Length; ++I) {
                const Integer C = S.Footer ? PC : PC + I, R = S.Footer ? PR + I : PR;
                Landed.push_back(C < X->ColCount() && R < X->RowCount() ? std::string(X->Cells(C, R)) : "");
            }
            const bool MustLand = Kind <= kCellsInsert && (S.Start < 4 || (Insert && S.Footer));
            bool Any = false;
            for (const std::string& B : Block)
                Any = Any || All.count(B) > 0;
            if (MustLand || Any)
                EXPECT_EQ(Landed, Block) << "in " << X->ColCount() << " x " << X->RowCount();
            X->Free();
        }
}

// A selection paste of one value fills the selection with the value the clipboard holds. When
// the selection's first cell may not take it (read-only, refused by OnCanEditCell or by the
// paste handler), that cell keeps its text, and the other cells take the clipboard's value or keep
// their own, never the first cell's own text, which nobody pasted.
TEST_F(ClipboardTest, SmartFillSpreadsTheClipboardsValueNotTheFirstCellsText)
{
    enum TGuard { gReadOnly, gCanEdit, gPasteHandler };
    struct TCase {
        const char* Name;
        TGuard Guard;
    };
    for (const TCase& K : {TCase{"read-only first cell", gReadOnly}, TCase{"OnCanEditCell", gCanEdit},
                           TCase{"paste handler", gPasteHandler}}) {
        SCOPED_TRACE(K.Name);
        TRecordingGrid* X = NewGrid(0);
        X->SetColCount(4);
        X->SetRowCount(6);
        for (Integer R = 1; R < 6; ++R)
            X->SetCells(1, R, "own" + std::to_string(R));
        X->Navigation()->AllowSmartClipboard = true;
        if (K.Guard == gReadOnly)
            X->SetReadOnly(1, 1, true);
        else if (K.Guard == gCanEdit)
            X->OnCanEditCell = [](TObject*, Integer ARow, Integer ACol, bool& CanEdit) {
                CanEdit = !(ACol == 1 && ARow == 1);
            };
        else
            X->OnClipboardBeforePasteCell = [](TObject*, Integer ACol, Integer ARow, AnsiString&,
                                               bool& Allow) { Allow = !(ACol == 1 && ARow == 1); };
        Clipboard()->SetAsText("pasted");
        X->SetSelection(TGridRect{1, 1, 1, 4});
        X->PasteSelectionFromClipboard();
        // Each cell holds its own text or the clipboard's value (whether the rest of a paste
        // whose first cell refuses lands or not); the first cell's text is nowhere else.
        EXPECT_EQ(X->Cells(1, 1), "own1");
        for (Integer R = 2; R < 6; ++R) {
            const std::string T = X->Cells(1, R);
            EXPECT_TRUE(T == "own" + std::to_string(R) || (R < 5 && T == "pasted"))
                << "row " << R << " holds \"" << T << "\"";
        }
        X->Free();
    }
}

// A selection paste is one step of the undo however it fills the selection (one value over many
// cells, a number series, a pattern, a row or a column repeated over the selection): one undo
// gives every cell it wrote its text back, and one redo writes them again.
TEST_F(ClipboardTest, OneUndoTakesBackAWholeSmartPaste)
{
    struct TCase {
        const char* Name;
        const char* Clip;
        TGridRect Sel;
    };
    const TCase Cases[] = {{"one value over a column", "v", {1, 1, 1, 4}},
                           {"one value over a block", "v", {1, 1, 3, 3}},
                           {"a number series", "10\r\n20", {1, 1, 1, 5}},
                           {"a pattern", "pa\r\npb", {1, 1, 1, 5}},
                           {"a row repeated", "x\ty\tz", {1, 1, 3, 4}}};
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TRecordingGrid* X = NewGrid(0);
        X->SetColCount(5);
        X->SetRowCount(7);
        auto* U = New<TRudUvudUndoRedo>(Form);
        X->SetUndoRedo(U);
        X->Navigation()->AllowSmartClipboard = true;
        auto Texts = [X] {
            std::vector<std::string> V;
            for (Integer R = 0; R < X->RowCount(); ++R)
                for (Integer C = 0; C < X->ColCount(); ++C)
                    V.push_back(X->Cells(C, R));
            return V;
        };
        for (Integer R = 0; R < 7; ++R)
            for (Integer C = 0; C < 5; ++C)
                X->SetCells(C, R, "o" + std::to_string(C) + std::to_string(R));
        const auto Before = Texts();
        Clipboard()->SetAsText(K.Clip);
        X->SetSelection(K.Sel);
        X->PasteSelectionFromClipboard();
        const auto Pasted = Texts();
        ASSERT_NE(Pasted, Before);
        U->Undo();
        EXPECT_EQ(Texts(), Before) << "after one undo";
        U->Redo();
        EXPECT_EQ(Texts(), Pasted) << "after one redo";
        X->SetUndoRedo(nullptr);
        X->Free();
        U->Free();
    }
}

// A selection paste of a few texts over a longer column or row repeats them as a pattern, each
// pasted text once in every period: none of them is overwritten by the repetition.
TEST_F(ClipboardTest, SmartPastePatternRepeatsEveryPastedText)
{
    struct TCase {
        const char* Name;
        const char* Clip;
        bool Row;
        std::vector<std::string> Want; // the six cells of the selection
    };
    const TCase Cases[] = {
        {"two texts down a column", "pa\r\npb", false, {"pa", "pb", "pa", "pb", "pa", "pb"}},
        {"three texts down a column", "pa\r\npb\r\npc", false, {"pa", "pb", "pc", "pa", "pb", "pc"}},
        {"a text, an empty one and a text down a column", "x\r\n\r\ny", false, {"x", "", "y", "x", "", "y"}},
        {"two texts along a row", "pa\tpb", true, {"pa", "pb", "pa", "pb", "pa", "pb"}},
        {"three texts along a row", "pa\tpb\tpc", true, {"pa", "pb", "pc", "pa", "pb", "pc"}},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TRecordingGrid* X = NewGrid(0);
        X->SetColCount(8);
        X->SetRowCount(8);
        X->Navigation()->AllowSmartClipboard = true;
        for (Integer R = 0; R < 8; ++R)
            for (Integer C = 0; C < 8; ++C)
                X->SetCells(C, R, "o" + std::to_string(C) + std::to_string(R));
        Clipboard()->SetAsText(K.Clip);
        X->SetSelection(K.Row ? TGridRect{1, 1, 6, 1} : TGridRect{1, 1, 1, 6});
        X->PasteSelectionFromClipboard();
        std::vector<std::string> Got;
        for (Integer I = 1; I <= 6; ++I)
            Got.push_back(K.Row ? X->Cells(I, 1) : X->Cells(1, I));
        EXPECT_EQ(Got, K.Want);
        X->Free();
    }
}

} // namespace
