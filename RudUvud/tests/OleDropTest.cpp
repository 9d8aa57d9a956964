// Cells, rows, columns, text and files dropped on the grid through the platform's OLE drag and
// drop: the drop target's hooks, the arrow feedback, automatic scrolling and the drop source.

#include "RudUvud/tests/DragTestSupport.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/exchange/GridSettings.h"
#include "RudUvud/exchange/ImportLimits.h"
#include "platform/forms/Clipbrd.h"
#include "platform/rtl/Guards.h"
#include "platform/testing/DragScript.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/Automation.h"
#include "platform/win/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace oledroptest {

using uitest::DragAction;
using uitest::DragStep;

// The grid with the drag state a drag start keeps.
class TDropGrid : public TDidAririzEvar {
public:
    using TDidAririzEvar::ApplyCellMove;
    using TDidAririzEvar::BeginCellDrag;
    using TDidAririzEvar::EndCellDrag;
    using TDidAririzEvar::FCellDrag;
    using TDidAririzEvar::FDragImageForm;
    using TDidAririzEvar::FDragSourceRect;
    using TDidAririzEvar::OleDragStart;
    using TDidAririzEvar::TDidAririzEvar;
};

std::vector<std::uint8_t> Bytes(const std::string& S)
{
    std::vector<std::uint8_t> B(S.begin(), S.end());
    B.push_back(0);
    return B;
}

OlePtr<IDataObject> Object(const std::vector<std::pair<UINT, std::vector<std::uint8_t>>>& Blocks)
{
    OlePtr<IDataObject> D(CreateDataObject());
    for (const auto& [Format, Data] : Blocks)
        SetDataBytes(D.get(), Format, Data.data(), Data.size());
    return D;
}

using dragtest::FileList;

OlePtr<IDataObject> TextObject(const std::string& S)
{
    return Object({{CF_TEXT, Bytes(S)}});
}

class OleDrop : public dragtest::TDragTest {
protected:
    void SetUp() override
    {
        TDragTest::SetUp();
        A = NewGrid(0);
        B = NewGrid(400);
    }
    TDropGrid* NewGrid(Integer Left)
    {
        auto* G = New<TDropGrid>(Form);
        G->SetParent(Form);
        G->SetBounds(Left, 0, 380, 300);
        G->SetColCount(6);
        G->SetRowCount(12);
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->DragDropSettings()->SetOleDropTarget(true);
        uitest::PumpUntilIdle();
        return G;
    }
    static TPoint CellPoint(TDidAririzEvar* G, Integer C, Integer R)
    {
        const TRect Rc = G->CellRect(C, R);
        return G->ClientToScreen(TPoint{(Rc.Left + Rc.Right) / 2, (Rc.Top + Rc.Bottom) / 2});
    }
    static IDropTarget* TargetOf(TDidAririzEvar* G) { return FindDropTarget(G->Handle()); }
    // Drag-over at the cell; the effect the target answers.
    static DWORD Over(TDidAririzEvar* G, IDataObject* D, TPoint P, DWORD Keys = MK_LBUTTON)
    {
        IDropTarget* T = TargetOf(G);
        DWORD E = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        T->DragEnter(D, Keys, POINTL{P.X, P.Y}, &E);
        E = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        T->DragOver(Keys, POINTL{P.X, P.Y}, &E);
        return E;
    }
    // Enter, move and drop at the point whatever the drag-over answered, as a drag of another
    // program may; the drop's effect.
    static DWORD DropAt(TDidAririzEvar* G, IDataObject* D, TPoint P, DWORD Keys = MK_LBUTTON)
    {
        Over(G, D, P, Keys);
        DWORD E = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        TargetOf(G)->Drop(D, Keys, POINTL{P.X, P.Y}, &E);
        return E;
    }
    static std::vector<std::string> Column(TDidAririzEvar* G, Integer C)
    {
        std::vector<std::string> V;
        for (Integer R = 0; R < G->RowCount(); ++R)
            V.push_back(G->Cells(C, R));
        return V;
    }
    static std::vector<std::vector<std::string>> AllCells(TDidAririzEvar* G)
    {
        std::vector<std::vector<std::string>> V;
        for (Integer C = 0; C < G->ColCount(); ++C)
            V.push_back(Column(G, C));
        return V;
    }
    static void FillRows(TDidAririzEvar* G)
    {
        for (Integer R = 0; R < G->RowCount(); ++R)
            G->SetCells(1, R, "r" + std::to_string(R));
    }

    TDropGrid* A = nullptr;
    TDropGrid* B = nullptr;
};

TEST_F(OleDrop, RegistrationFollowsTheSwitchAndTheWindow)
{
    ASSERT_TRUE(A->OleDropTargetRegistered());
    IDropTarget* T = TargetOf(A);
    ASSERT_NE(T, nullptr);
    A->DragDropSettings()->SetOleDropTarget(false);
    EXPECT_FALSE(A->OleDropTargetRegistered());
    EXPECT_EQ(TargetOf(A), nullptr);
    // Switched on again: the same target, registered once.
    A->DragDropSettings()->SetOleDropTarget(true);
    A->DragDropSettings()->SetOleDropTarget(true);
    EXPECT_EQ(TargetOf(A), T);
    // A new window of the grid is registered again; the old one was revoked when it went.
    const HWND Old = A->Handle();
    A->RecreateWnd();
    uitest::PumpUntilIdle();
    EXPECT_NE(A->Handle(), Old);
    EXPECT_EQ(FindDropTarget(Old), nullptr);
    EXPECT_EQ(TargetOf(A), T);

    // Assign copies the switches without registering anything.
    auto* C = New<TDropGrid>(Form);
    C->SetParent(Form);
    uitest::PumpUntilIdle();
    A->DragDropSettings()->OleInsertRows = true;
    A->DragDropSettings()->SetShowCells(false);
    A->DragScrollOptions()->Active = true;
    A->DragScrollOptions()->Margins.LeftMargin = 7;
    A->DragScrollOptions()->Delays.RepeatDelay = 99;
    C->Assign(A);
    EXPECT_TRUE(C->DragDropSettings()->OleDropTarget());
    EXPECT_TRUE(C->DragDropSettings()->OleInsertRows);
    EXPECT_FALSE(C->DragDropSettings()->ShowCells());
    EXPECT_FALSE(C->OleDropTargetRegistered());
    EXPECT_EQ(TargetOf(C), nullptr);
    EXPECT_TRUE(C->DragScrollOptions()->Active);
    EXPECT_EQ(C->DragScrollOptions()->Margins.LeftMargin, 7);
    EXPECT_EQ(C->DragScrollOptions()->Delays.RepeatDelay, 99);
}

TEST_F(OleDrop, TextLandsAsABlockAndIsSelected)
{
    FillRows(B);
    std::vector<TGridRect> Dropped;
    B->OnOleDropped = [&](TObject*, const TGridRect& R) { Dropped.push_back(R); };
    auto D = TextObject("a\tb\tc\r\nd\te\tf\r\n");
    EXPECT_EQ(DropAt(B, D.get(), CellPoint(B, 2, 3)), DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(B->Cells(2, 3), "a");
    EXPECT_EQ(B->Cells(4, 3), "c");
    EXPECT_EQ(B->Cells(2, 4), "d");
    EXPECT_EQ(B->Cells(4, 4), "f");
    EXPECT_EQ(B->Cells(1, 3), "r3"); // beside the block nothing changed
    EXPECT_EQ(B->Cells(2, 5), "");
    const TGridRect Block{2, 3, 4, 4};
    EXPECT_EQ(B->Selection(), Block);
    ASSERT_EQ(Dropped.size(), 1u);
    EXPECT_EQ(Dropped[0], Block);
    EXPECT_EQ(B->RowCount(), 12);

    // With OleInsertRows two rows open at the drop row first.
    B->DragDropSettings()->OleInsertRows = true;
    EXPECT_EQ(DropAt(B, D.get(), CellPoint(B, 1, 2), MK_LBUTTON | MK_CONTROL), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(B->RowCount(), 14);
    EXPECT_EQ(Column(B, 1)[1], "r1");
    EXPECT_EQ(Column(B, 1)[2], "a");
    EXPECT_EQ(Column(B, 1)[3], "d");
    EXPECT_EQ(Column(B, 1)[4], "r2");
    EXPECT_EQ(B->Cells(3, 3), "f");
    EXPECT_EQ(B->Selection(), (TGridRect{1, 2, 3, 3}));
}

TEST_F(OleDrop, RefusedTextChangesNothing)
{
    FillRows(B);
    auto D = TextObject("x\ty\r\nz\tw");
    bool DroppedFired = false;
    B->OnOleDropped = [&](TObject*, const TGridRect&) { DroppedFired = true; };
    B->DragDropSettings()->OleInsertRows = true;
    const auto Before = AllCells(B);
    struct Case {
        const char* What;
        std::function<void()> Set;
        Integer Col, Row;
    } Cases[] = {
        {"over the header row", [] {}, 2, 0},
        {"refused by OnOleDrop",
         [&] {
             B->OnOleDrop = [](TObject*, Integer, Integer, const AnsiString&, bool& Allow) { Allow = false; };
         },
         2, 3},
        {"a grid that cannot be edited",
         [&] {
             B->OnOleDrop = nullptr;
             B->SetOptions(B->Options() - TGridOptions{goEditing});
         },
         2, 3},
    };
    for (const Case& C : Cases) {
        C.Set();
        if (C.Row == 0)
            EXPECT_EQ(Over(B, D.get(), CellPoint(B, C.Col, C.Row)), DWORD(DROPEFFECT_NONE)) << C.What;
        EXPECT_EQ(DropAt(B, D.get(), CellPoint(B, C.Col, C.Row)), DWORD(DROPEFFECT_NONE)) << C.What;
        EXPECT_EQ(AllCells(B), Before) << C.What;
        EXPECT_FALSE(DroppedFired) << C.What;
    }
    // Text beyond the import limit is refused before a row opens.
    B->SetOptions(B->Options() + TGridOptions{goEditing});
    auto Huge = TextObject(std::string(importlimits::MaxTextBytes + 1, 'x'));
    EXPECT_EQ(DropAt(B, Huge.get(), CellPoint(B, 2, 3)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(AllCells(B), Before);
    // Text with a NUL inside is not taken cut at it: a moving source would lose what follows.
    auto Nul = TextObject(std::string("a\tb\0c\td", 7));
    EXPECT_EQ(DropAt(B, Nul.get(), CellPoint(B, 2, 3)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(AllCells(B), Before);
    // NULs after the text only fill the block: the text lands.
    auto Padded = TextObject(std::string("a\tb\0\0\0", 6));
    EXPECT_EQ(DropAt(B, Padded.get(), CellPoint(B, 2, 3)), DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(B->Cells(3, 3), "b");
    // A link (URL format) with a NUL inside is not taken cut at it either, whichever of its
    // blocks holds the NUL; one padded after its end lands.
    const auto Landed = AllCells(B);
    const std::string Cut("http://a\0b", 10), Whole("http://a");
    const struct {
        const char* What;
        std::vector<std::pair<UINT, std::vector<std::uint8_t>>> Blocks;
        bool Lands;
    } Links[] = {
        {"the link and its text", {{CF_URLFormat(), Bytes(Cut)}, {CF_TEXT, Bytes(Cut)}}, false},
        {"the link only", {{CF_URLFormat(), Bytes(Cut)}, {CF_TEXT, Bytes(Whole)}}, false},
        {"the text only", {{CF_URLFormat(), Bytes(Whole)}, {CF_TEXT, Bytes(Cut)}}, false},
        {"a link without text", {{CF_URLFormat(), Bytes(Cut)}}, false},
        {"padded", {{CF_URLFormat(), Bytes(Whole + std::string(3, '\0'))}, {CF_TEXT, Bytes(Whole)}}, true},
    };
    for (const auto& K : Links) {
        auto Link = Object(K.Blocks);
        const DWORD Effect = DropAt(B, Link.get(), CellPoint(B, 2, 4));
        if (K.Lands) {
            EXPECT_EQ(Effect, DWORD(DROPEFFECT_COPY)) << K.What;
            EXPECT_EQ(B->Cells(2, 4), Whole) << K.What;
        } else {
            EXPECT_EQ(Effect, DWORD(DROPEFFECT_NONE)) << K.What;
            EXPECT_EQ(AllCells(B), Landed) << K.What;
        }
    }
}

// Right of a hidden column a cell's read-only flag is found under its real column: a drop, a
// paste and a cut leave the read-only cell alone, and the editable cell beside it takes and gives.
TEST_F(OleDrop, ReadOnlyCellsRightOfAHiddenColumnAreFoundByTheirRealColumn)
{
    auto Fill = [&] {
        for (Integer C = 1; C < 6; ++C)
            B->SetCells(C, 4, "c" + std::to_string(C));
    };
    Fill();
    B->SetReadOnly(3, 4, true);
    B->HideColumn(1); // real column 3 shows as display column 2
    auto D = TextObject("x");
    EXPECT_EQ(DropAt(B, D.get(), CellPoint(B, 2, 4)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(B->Cells(3, 4), "c3");
    EXPECT_EQ(DropAt(B, D.get(), CellPoint(B, 3, 4)), DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(B->Cells(4, 4), "x");

    Fill();
    Clipboard()->SetAsText("p\tq");
    B->SetSelection(TGridRect{2, 4, 2, 4});
    B->PasteSelectionFromClipboard();
    EXPECT_EQ(B->Cells(3, 4), "c3");
    EXPECT_EQ(B->Cells(4, 4), "q");

    for (const bool WholeGrid : {false, true}) {
        Fill();
        B->SetSelection(TGridRect{2, 4, 3, 4});
        if (WholeGrid)
            B->CutToClipboard();
        else
            B->CutSelectionToClipboard();
        EXPECT_EQ(B->Cells(3, 4), "c3") << WholeGrid;
        EXPECT_EQ(B->Cells(4, 4), "") << WholeGrid;
        EXPECT_EQ(B->Cells(1, 4), "c1") << "the hidden column is not cut";
    }
    ResetClipboardState();
}

TEST_F(OleDrop, FixedRowAlwaysGridOfOneRowTakesTextBelowItsHeader)
{
    B->SetFixedRows(0);
    B->SetFixedRowAlways(true);
    B->SetRowCount(1);
    B->SetCells(1, 0, "Name");
    auto D = TextObject("Ann\r\nBob");
    // Without new rows there is no row 1 to land in.
    EXPECT_EQ(DropAt(B, D.get(), CellPoint(B, 1, 0)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(B->RowCount(), 1);
    B->DragDropSettings()->OleInsertRows = true;
    EXPECT_NE(Over(B, D.get(), CellPoint(B, 1, 0)), DWORD(DROPEFFECT_NONE));
    // The arrow marks row 1, under the header.
    const TRect H = B->CellRect(1, 0);
    EXPECT_EQ(B->ArrowWindow(arrLeft)->Top(), B->ClientToScreen(TPoint{0, H.Bottom}).Y);
    EXPECT_EQ(DropAt(B, D.get(), CellPoint(B, 1, 0)), DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(Column(B, 1), (std::vector<std::string>{"Name", "Ann", "Bob"}));
}

TEST_F(OleDrop, ArrowsMarkWhereTextAndColumnsLand)
{
    TArrowWindow* Left = B->ArrowWindow(arrLeft);
    TArrowWindow* Down = B->ArrowWindow(arrDown);
    TArrowWindow* Up = B->ArrowWindow(arrUp);
    ASSERT_TRUE(Left && Down && Up);
    auto Text = TextObject("t");
    Over(B, Text.get(), CellPoint(B, 3, 4));
    TRect R = B->CellRect(3, 4);
    TPoint S = B->ClientToScreen(TPoint{R.Left, R.Top});
    EXPECT_TRUE(Left->Visible());
    EXPECT_EQ((TPoint{Left->Left(), Left->Top()}), (TPoint{S.X - 10, S.Y}));
    EXPECT_FALSE(Down->Visible());

    // A row-select grid with OleEntireRows marks the first non-fixed column.
    B->SetOptions(B->Options() + TGridOptions{goRowSelect});
    B->DragDropSettings()->OleEntireRows = true;
    Over(B, Text.get(), CellPoint(B, 3, 4));
    R = B->CellRect(B->FixedCols(), 4);
    S = B->ClientToScreen(TPoint{R.Left, R.Top});
    EXPECT_EQ((TPoint{Left->Left(), Left->Top()}), (TPoint{S.X - 10, S.Y}));
    TargetOf(B)->DragLeave();
    EXPECT_FALSE(Left->Visible());

    // A column over the header of a column: above and below it.
    auto Col = Object({{CF_TEXT, Bytes("")}, {CF_GridColumn(), {2, 0, 0, 0}}});
    EXPECT_NE(Over(B, Col.get(), CellPoint(B, 3, 0)), DWORD(DROPEFFECT_NONE));
    R = B->CellRect(3, 0);
    S = B->ClientToScreen(TPoint{R.Left, R.Top});
    EXPECT_TRUE(Down->Visible());
    EXPECT_TRUE(Up->Visible());
    EXPECT_FALSE(Left->Visible());
    EXPECT_EQ((TPoint{Down->Left(), Down->Top()}), (TPoint{S.X, S.Y - 8}));
    EXPECT_EQ((TPoint{Up->Left(), Up->Top()}), (TPoint{S.X, S.Y + R.Bottom - R.Top}));
    // Over a data cell: refused and no arrows.
    EXPECT_EQ(Over(B, Col.get(), CellPoint(B, 3, 4)), DWORD(DROPEFFECT_NONE));
    EXPECT_FALSE(Down->Visible());
    EXPECT_FALSE(Up->Visible());
}

TEST_F(OleDrop, DragOverScrollsRowsAndAtMostOneColumnPerTick)
{
    B->SetColCount(30);
    B->SetRowCount(60);
    auto Text = TextObject("t");
    const Integer Top = B->TopRow();
    // The row after the last visible one scrolls one row per move.
    const Integer Below = Top + B->VisibleRowCount();
    const TRect RB = B->CellRect(2, Below - 1);
    const TPoint PB = B->ClientToScreen(TPoint{(RB.Left + RB.Right) / 2, RB.Bottom + 3});
    Over(B, Text.get(), PB);
    EXPECT_EQ(B->TopRow(), Top + 1);
    // Columns: the first move of a tick scrolls, the next of the same tick does not.
    const Integer Left = B->LeftCol();
    const Integer Right = Left + B->VisibleColCount();
    const TRect RC = B->CellRect(Right - 1, 3);
    const TPoint PC = B->ClientToScreen(TPoint{RC.Right + 3, (RC.Top + RC.Bottom) / 2});
    if (B->TimerTicks() % 2 != 0)
        uitest::AdvanceTime(500);
    Over(B, Text.get(), PC);
    EXPECT_EQ(B->LeftCol(), Left + 1);
    const Integer Now = B->LeftCol();
    Over(B, Text.get(),
         B->ClientToScreen(
             TPoint{B->CellRect(Now + B->VisibleColCount() - 1, 3).Right + 3, (RC.Top + RC.Bottom) / 2}));
    EXPECT_EQ(B->LeftCol(), Now);
    uitest::AdvanceTime(500);
    Over(B, Text.get(),
         B->ClientToScreen(
             TPoint{B->CellRect(Now + B->VisibleColCount() - 1, 3).Right + 3, (RC.Top + RC.Bottom) / 2}));
    EXPECT_EQ(B->LeftCol(), Now + 1);
}

TEST_F(OleDrop, PlatformDragsScrollOnlyWhenDragScrollIsActive)
{
    B->SetRowCount(60);
    const Integer Top = B->TopRow() + 5;
    B->SetTopRow(Top);
    bool Accept = false;
    B->DragScrollOptions()->Active = false;
    B->DragOver(nullptr, 100, 5, dsDragEnter, Accept);
    uitest::AdvanceTime(3000);
    EXPECT_EQ(B->TopRow(), Top);
    B->DragOver(nullptr, 100, 5, dsDragLeave, Accept);
    B->DragScrollOptions()->Active = true;
    B->DragOver(nullptr, 100, 5, dsDragEnter, Accept);
    uitest::AdvanceTime(1000);
    EXPECT_EQ(B->TopRow(), Top - 1);
    B->DragOver(nullptr, 100, 5, dsDragLeave, Accept);
}

TEST_F(OleDrop, FilesOneCsvOrXlsLoadsSeveralAreIgnored)
{
    static const uitest::TempFolder Folder("ole-drop");
    const std::string Csv = Folder.File("prizes.csv"), Bak = Folder.File("prizes.csv.bak");
    std::ofstream(Csv) << "Name,Prize\nAnn,Kettle\n";
    std::ofstream(Bak) << "Not,This\n";
    std::vector<std::string> Asked;
    B->OnOleDropFile = [&](TObject*, Integer ARow, Integer ACol, const AnsiString& Name, bool&) {
        Asked.push_back(std::to_string(ACol) + "," + std::to_string(ARow) + " " + Name);
    };
    B->SetCells(1, 1, "kept");
    const auto Before = AllCells(B);
    const TPoint P = CellPoint(B, 2, 3);

    // Two files: ignored, nothing asked.
    auto Two = Object({{CF_HDROP, FileList({Csv, Csv})}});
    EXPECT_EQ(DropAt(B, Two.get(), P), DWORD(DROPEFFECT_NONE));
    EXPECT_TRUE(Asked.empty());
    // Only the extension counts.
    auto NotCsv = Object({{CF_HDROP, FileList({Bak})}});
    EXPECT_EQ(DropAt(B, NotCsv.get(), P), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(AllCells(B), Before);
    // Refused by OnOleDropFile, then by OnOleDrop.
    auto One = Object({{CF_HDROP, FileList({Csv})}});
    B->OnOleDropFile = [&](TObject*, Integer, Integer, const AnsiString&, bool& Allow) { Allow = false; };
    EXPECT_EQ(DropAt(B, One.get(), P), DWORD(DROPEFFECT_NONE));
    std::vector<std::string> DropAsked;
    B->OnOleDropFile = nullptr;
    B->OnOleDrop = [&](TObject*, Integer ARow, Integer ACol, const AnsiString& Name, bool& Allow) {
        DropAsked.push_back(std::to_string(ACol) + "," + std::to_string(ARow) + " " + Name);
        Allow = false;
    };
    EXPECT_EQ(DropAt(B, One.get(), P), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(DropAsked, (std::vector<std::string>{"-1,-1 " + Csv}));
    EXPECT_EQ(AllCells(B), Before);
    // Loaded, as a copy: the file stays the offering program's.
    B->OnOleDrop = nullptr;
    EXPECT_EQ(DropAt(B, One.get(), P), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(B->Cells(0, 0), "Name");
    EXPECT_EQ(B->Cells(1, 1), "Kettle");
    // An xls file that cannot be loaded (here: no spreadsheet server): the error is shown, the
    // grid stays.
    UnregisterOleServer("Excel.Application");
    const std::string Bad = Folder.File("broken.xls");
    std::ofstream(Bad) << "no workbook";
    const auto Loaded = AllCells(B);
    auto Xls = Object({{CF_HDROP, FileList({Bad})}});
    EXPECT_EQ(DropAt(B, Xls.get(), P), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(Errors, (std::vector<std::string>{"Excel OLE server not found"}));
    EXPECT_EQ(AllCells(B), Loaded);
}

// The drag-over of files shows what their drop answers: copy over a grid that loads the file,
// no effect for files the grid never loads (more than one, or one of another kind), so that the
// pointer does not promise a drop that then does nothing.
TEST_F(OleDrop, TheDragOverOfFilesShowsWhatTheirDropAnswers)
{
    static const uitest::TempFolder Folder("ole-drop-over");
    const std::string Csv = Folder.File("guests.csv"), Txt = Folder.File("notes.txt");
    std::ofstream(Csv) << "Name,Prize\nAnn,Kettle\n";
    std::ofstream(Txt) << "notes\n";
    struct TCase {
        const char* Name;
        std::vector<std::string> Files;
    };
    const TCase Cases[] = {
        {"one CSV file", {Csv}},
        {"two CSV files", {Csv, Csv}},
        {"a text file", {Txt}},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto D = Object({{CF_HDROP, FileList(K.Files)}});
        const TPoint P = CellPoint(B, 2, 3);
        const DWORD Shown = Over(B, D.get(), P);
        TargetOf(B)->DragLeave();
        EXPECT_EQ(Shown, DropAt(B, D.get(), P));
    }
}

// A file dropped by another program (a file manager offering copy and move) is only read: the
// grid loads its rows and the file stays the other program's. The drop answers copy, so that the
// program that offered it never deletes the file it let go as moved.
TEST_F(OleDrop, ALoadedFileIsTakenAsACopy)
{
    static const uitest::TempFolder Folder("ole-drop-file");
    const std::string Csv = Folder.File("guests.csv");
    std::ofstream(Csv) << "Name,Prize\nAnn,Kettle\n";
    struct TCase {
        const char* Name;
        DWORD Keys;
    };
    const TCase Cases[] = {{"plain drop", MK_LBUTTON}, {"drop with Shift", MK_LBUTTON | MK_SHIFT}};
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        B->SetRowCount(12);
        B->SetCells(1, 1, "kept");
        auto One = Object({{CF_HDROP, FileList({Csv})}});
        const DWORD Effect = DropAt(B, One.get(), CellPoint(B, 2, 3), K.Keys);
        ASSERT_EQ(B->Cells(1, 1), "Kettle") << "the file was loaded";
        EXPECT_EQ(Effect, DWORD(DROPEFFECT_COPY));
    }
}

// A file manager on this desktop offers a dragged file as a file and as its path in plain text.
// Such a drop never answers move (the file manager would delete the file it was told was moved),
// whether the file lands, its load is refused, or it is no file the grid loads. A CSV file is the
// drop's one payload: its path is not written into a cell besides, a refused load leaves the grid
// as it was, and undo after a load that landed gives back the grid as it was in one step.
TEST_F(OleDrop, AFileOfferedWithItsPathAsTextIsTakenOnlyAsAFile)
{
    static const uitest::TempFolder Folder("ole-drop-path");
    const std::string Csv = Folder.File("guests.csv"), Txt = Folder.File("notes.txt");
    std::ofstream(Csv) << "Name,Prize\nAnn,Kettle\n";
    std::ofstream(Txt) << "some notes\n";
    struct TCase {
        const char* Name;
        std::string File;
        bool ReadOnly; // a read-only cell the load would write over: the load is refused
        bool Lands;
        bool Loads; // a file the grid loads
    };
    const TCase Cases[] = {
        {"a CSV file that lands", Csv, false, true, true},
        {"a CSV file whose load is refused", Csv, true, false, true},
        {"a file the grid does not load", Txt, false, false, false},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDropGrid* G = NewGrid(400);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C)
                G->SetCells(C, R, "g" + std::to_string(C) + "_" + std::to_string(R));
        G->SetReadOnly(1, 1, K.ReadOnly);
        const auto Before = AllCells(G);
        auto D = Object({{CF_TEXT, Bytes(K.File)}, {CF_HDROP, FileList({K.File})}});
        const DWORD Effect = DropAt(G, D.get(), CellPoint(G, 2, 3));
        EXPECT_NE(Effect & DROPEFFECT_MOVE, DWORD(DROPEFFECT_MOVE)) << "answered " << Effect;
        if (!K.Loads) {
            G->Free();
            U->Free();
            continue;
        }
        for (const auto& Col : AllCells(G))
            for (const std::string& T : Col)
                EXPECT_EQ(T.find(K.File), std::string::npos) << "the file's path is in a cell";
        if (K.Lands) {
            EXPECT_EQ(G->Cells(1, 1), "Kettle");
            U->Undo();
        }
        EXPECT_EQ(AllCells(G), Before);
        G->Free();
        U->Free();
    }
}

// A CSV file dropped on a grid that holds more rows than the file, a protected cell among them,
// takes the checks of every other drop: the load would write over the cell or take its row away,
// so the drop is refused whole, answers no effect and leaves every cell and row as it was.
TEST_F(OleDrop, ADroppedFileNeitherWipesRowsNorWritesReadOnlyCells)
{
    static const uitest::TempFolder Folder("ole-drop-wipe");
    const std::string Csv = Folder.File("guests.csv");
    std::ofstream(Csv) << "Name,Prize\nAnn,Kettle\n";
    enum TGuard { gReadOnly, gCanEdit, gLabels };
    struct TCase {
        const char* Name;
        TGuard Guard;
        Integer HiddenCol; // -1: none
    };
    const TCase Cases[] = {
        {"a read-only cell", gReadOnly, -1},
        {"a read-only cell right of a hidden column", gReadOnly, 1},
        {"a cell OnCanEditCell refuses", gCanEdit, -1},
        {"row labels of the fixed column, the file without fixed cells", gLabels, -1},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        B->SetColCount(6);
        B->SetRowCount(12);
        for (Integer R = 0; R < 12; ++R)
            for (Integer C = 0; C < 6; ++C)
                B->SetCells(C, R, "b" + std::to_string(C) + "_" + std::to_string(R));
        const auto Before = AllCells(B);
        B->SetReadOnly(3, 5, K.Guard == gReadOnly);
        B->OnCanEditCell = nullptr;
        if (K.Guard == gCanEdit)
            B->OnCanEditCell = [](TObject*, Integer ARow, Integer ACol, bool& Can) {
                Can = !(ACol == 3 && ARow == 5);
            };
        B->SetIncludeFixedCells(K.Guard != gLabels);
        if (K.HiddenCol >= 0)
            B->HideColumn(K.HiddenCol);
        auto One = Object({{CF_HDROP, FileList({Csv})}});
        EXPECT_EQ(DropAt(B, One.get(), CellPoint(B, 2, 3)), DWORD(DROPEFFECT_NONE));
        B->UnHideColumnsAll();
        B->OnCanEditCell = nullptr;
        B->SetReadOnly(3, 5, false);
        B->SetIncludeFixedCells(true);
        EXPECT_EQ(B->RowCount(), 12) << "rows of the grid are gone";
        EXPECT_EQ(AllCells(B), Before);
    }
}

// A CSV file dropped on a grouped grid is read as a file read by the program is: the grouping
// ends first, and the grid then holds what the same drop leaves in the grid never grouped (the
// header rows grouping made are not the user's cells, so they do not refuse the drop).
TEST_F(OleDrop, ADroppedFileOnAGroupedGridLandsAsOnTheGridUngrouped)
{
    static const uitest::TempFolder Folder("ole-drop-grouped");
    const std::string Csv = Folder.File("guests.csv");
    std::ofstream(Csv) << "Name,Prize\nAnn,Kettle\n";
    std::vector<std::vector<std::string>> Landed[2];
    for (int Grouped = 0; Grouped < 2; ++Grouped) {
        SCOPED_TRACE(Grouped ? "grouped" : "never grouped");
        B->SetColCount(6);
        B->SetRowCount(12);
        for (Integer R = 0; R < 12; ++R)
            for (Integer C = 0; C < 6; ++C)
                B->SetCells(C, R, "b" + std::to_string(C) + "_" + std::to_string(R % 3));
        B->SortSettings()->AutoSortForGrouping = false;
        if (Grouped)
            B->Group(2);
        auto One = Object({{CF_HDROP, FileList({Csv})}});
        EXPECT_EQ(DropAt(B, One.get(), CellPoint(B, 2, 3)), DWORD(DROPEFFECT_COPY));
        EXPECT_EQ(B->GroupColumn(), -1) << "the grid is still grouped";
        Landed[Grouped] = AllCells(B);
    }
    EXPECT_EQ(Landed[1], Landed[0]);
    EXPECT_EQ(B->Cells(1, 1), "Kettle") << "the file was loaded";
}

// A CSV file dropped on a grouped grid whose load is refused (it would write over a read-only
// cell) leaves the grid as it was, grouped; one that lands is one undo step, after which the grid
// is again as it was, grouped, with every row grouping made.
TEST_F(OleDrop, AFileDropOnAGroupedGridThatIsRefusedOrUndoneLeavesItGrouped)
{
    static const uitest::TempFolder Folder("ole-drop-grouped-back");
    const std::string Csv = Folder.File("guests.csv");
    std::ofstream(Csv) << "Name,Prize\nAnn,Kettle\n";
    struct TCase {
        const char* Name;
        bool ReadOnly; // refused
    };
    for (const TCase& K : {TCase{"refused", true}, TCase{"landed and undone", false}}) {
        SCOPED_TRACE(K.Name);
        TDropGrid* G = NewGrid(400);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        for (Integer R = 0; R < 12; ++R)
            for (Integer C = 0; C < 6; ++C)
                G->SetCells(C, R, "g" + std::to_string(C) + "_" + std::to_string(R % 3));
        G->SetReadOnly(1, 5, K.ReadOnly);
        G->SortSettings()->AutoSortForGrouping = false;
        G->Group(2);
        const Integer Rows = G->RowCount();
        const auto Before = AllCells(G);
        auto One = Object({{CF_HDROP, FileList({Csv})}});
        const DWORD Effect = DropAt(G, One.get(), CellPoint(G, 2, 3));
        if (K.ReadOnly) {
            EXPECT_EQ(Effect, DWORD(DROPEFFECT_NONE));
        } else {
            ASSERT_EQ(G->Cells(1, 1), "Kettle") << "the file was loaded";
            U->Undo();
        }
        EXPECT_EQ(G->GroupColumn(), 2) << "the grid is no longer grouped";
        EXPECT_EQ(G->RowCount(), Rows);
        EXPECT_EQ(AllCells(G), Before);
        G->Free();
        U->Free();
    }
}

TEST_F(OleDrop, CellStreamTravelsBetweenGrids)
{
    A->SetCells(1, 1, "prize");
    A->SetCells(2, 1, "\xe7\x8d\x8e");
    A->SetCells(1, 2, "two");
    A->SetColors(2, 1, clYellow);
    TMemoryStream Cells;
    A->SaveRectToBinStream(TRect{1, 1, 2, 2}, &Cells);
    TGridDropSource Source(A);
    Source.AddRef();
    uitest::ScriptDrag({{A->Handle(), 60, 60},
                        {B->Handle(), 80, 80},
                        {B->Handle(), CellPoint(B, 3, 4).X - B->ClientToScreen(TPoint{0, 0}).X,
                         CellPoint(B, 3, 4).Y - B->ClientToScreen(TPoint{0, 0}).Y, 0, DragAction::Release}});
    uitest::MouseDown(A->Handle(), 60, 60);
    DWORD Effect = 0;
    const HRESULT R = StartTextDoDragDrop(&Source, "prize\t\xe7\x8d\x8e\r\ntwo\t", "prize", &Cells,
                                          DROPEFFECT_COPY | DROPEFFECT_MOVE, Effect);
    EXPECT_EQ(R, DRAGDROP_S_DROP);
    EXPECT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(Source.LastEffect(), DROPEFFECT_MOVE);
    EXPECT_EQ(B->Cells(3, 4), "prize");
    EXPECT_EQ(B->Cells(4, 4), "\xe7\x8d\x8e");
    EXPECT_EQ(B->Cells(3, 5), "two");
    EXPECT_EQ(B->GetColors(4, 4), clYellow);
    Source.Release();
}

// A block of cells taller than what is left of the target below the drop row: the target grows
// to take it whole and selects it, and the handler hears where it landed; a target that may not
// grow refuses the drop whole, so a moving source keeps its cells.
TEST_F(OleDrop, CellStreamLandsWholeOrNotAtAll)
{
    for (Integer R = 1; R <= 10; ++R) {
        A->SetCells(1, R, "a" + std::to_string(R));
        A->SetCells(2, R, "b" + std::to_string(R));
    }
    FillRows(B);
    B->SetSelection(TGridRect{1, 1, 1, 1});
    std::vector<TGridRect> Dropped;
    B->OnOleDropped = [&](TObject*, const TGridRect& R) { Dropped.push_back(R); };
    auto Drag = [&](TPoint At) {
        TMemoryStream Cells;
        A->SaveRectToBinStream(TRect{1, 1, 2, 10}, &Cells);
        TGridDropSource Source(A);
        Source.AddRef();
        const TPoint O = B->ClientToScreen(TPoint{0, 0});
        uitest::ScriptDrag({{A->Handle(), 60, 60},
                            {B->Handle(), 80, 80},
                            {B->Handle(), At.X - O.X, At.Y - O.Y, 0, DragAction::Release}});
        uitest::MouseDown(A->Handle(), 60, 60);
        DWORD Effect = 0;
        EXPECT_EQ(StartTextDoDragDrop(&Source, "x", "x", &Cells, DROPEFFECT_COPY | DROPEFFECT_MOVE, Effect),
                  DRAGDROP_S_DROP);
        Source.Release();
        return Effect;
    };

    // Not allowed to grow: nothing lands and the drag ends without an effect.
    B->Navigation()->AllowClipboardRowGrow = false;
    const auto Before = AllCells(B);
    EXPECT_EQ(Drag(CellPoint(B, 3, 8)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(AllCells(B), Before);
    EXPECT_EQ(B->RowCount(), 12);
    EXPECT_TRUE(Dropped.empty());

    // Allowed to grow (the default): rows 8 to 17 hold the block, all of it.
    B->Navigation()->AllowClipboardRowGrow = true;
    EXPECT_EQ(Drag(CellPoint(B, 3, 8)), DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(B->RowCount(), 18);
    for (Integer R = 1; R <= 10; ++R) {
        EXPECT_EQ(B->Cells(3, 7 + R), "a" + std::to_string(R));
        EXPECT_EQ(B->Cells(4, 7 + R), "b" + std::to_string(R));
    }
    const TGridRect Landed{3, 8, 4, 17};
    ASSERT_EQ(Dropped.size(), 1u);
    EXPECT_EQ(Dropped[0], Landed);
    EXPECT_EQ(B->Selection(), Landed);
    EXPECT_TRUE(Errors.empty());
}

// Text runs by the same rule: too many lines or fields for a grid that may not grow there is
// refused whole.
TEST_F(OleDrop, TextPastTheGridsEdgeLandsWholeOrNotAtAll)
{
    FillRows(B);
    const auto Before = AllCells(B);
    auto Tall = TextObject("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
    auto Wide = TextObject("1\t2\t3\t4\r\n");
    B->Navigation()->AllowClipboardRowGrow = false;
    B->Navigation()->AllowClipboardColGrow = false;
    EXPECT_EQ(DropAt(B, Tall.get(), CellPoint(B, 1, 8)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(DropAt(B, Wide.get(), CellPoint(B, 3, 2)), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(AllCells(B), Before);
    // Where it fits it lands.
    EXPECT_EQ(DropAt(B, Tall.get(), CellPoint(B, 1, 6)), DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(Column(B, 1)[11], "6");
    EXPECT_EQ(DropAt(B, Wide.get(), CellPoint(B, 2, 2)), DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(B->Cells(5, 2), "4");
    // A grid that may grow takes it whole.
    B->Navigation()->AllowClipboardRowGrow = true;
    EXPECT_EQ(DropAt(B, Tall.get(), CellPoint(B, 2, 9)), DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(B->RowCount(), 15);
    EXPECT_EQ(B->Cells(2, 14), "6");
}

TEST_F(OleDrop, ColumnHeaderOnAHeaderOnlyAsksTheHandler)
{
    B->DragDropSettings()->OleColumnDragDrop = true;
    FillRows(B);
    const auto Before = AllCells(B);
    std::vector<std::vector<Integer>> Calls;
    B->OnOleDropCol = [&](TObject*, Integer ARow, Integer ACol, Integer DropCol) {
        Calls.push_back({ARow, ACol, DropCol});
    };
    auto DragColumnTo = [&](Integer C, Integer R) {
        TGridDropSource Source(A);
        Source.AddRef();
        const TPoint P = CellPoint(B, C, R), O = B->ClientToScreen(TPoint{0, 0});
        uitest::ScriptDrag({{B->Handle(), P.X - O.X, P.Y - O.Y},
                            {B->Handle(), P.X - O.X, P.Y - O.Y, 0, DragAction::Release}});
        uitest::MouseDown(A->Handle(), 60, 10);
        DWORD Effect = 0;
        const HRESULT H = StartColDoDragDrop(&Source, 4, DROPEFFECT_COPY | DROPEFFECT_MOVE, Effect);
        Source.Release();
        return H;
    };
    EXPECT_EQ(DragColumnTo(2, 0), DRAGDROP_S_DROP);
    EXPECT_EQ(Calls, (std::vector<std::vector<Integer>>{{0, 2, 4}}));
    // Over data cells and over the fixed column: refused.
    EXPECT_EQ(DragColumnTo(2, 5), DRAGDROP_S_CANCEL);
    EXPECT_EQ(DragColumnTo(0, 0), DRAGDROP_S_CANCEL);
    // A target that accepts no text takes no column.
    B->DragDropSettings()->OleAcceptText = false;
    EXPECT_EQ(DragColumnTo(3, 0), DRAGDROP_S_CANCEL);
    EXPECT_EQ(Calls.size(), 1u);
    EXPECT_EQ(AllCells(B), Before);
}

TEST_F(OleDrop, RowsMovedUpInsideOneGridWithInsertAndRemove)
{
    A->SetOptions(A->Options() + TGridOptions{goRowSelect});
    FillRows(A);
    TDragDropSettings& DD = *A->DragDropSettings();
    DD.OleInsertRows = true;
    DD.OleRemoveRows = true;
    A->SetSelection(TGridRect{1, 5, 5, 6});
    // The source side as a drag start does it: rows 5 and 6 leave as text.
    A->FDragSourceRect = A->Selection();
    A->BeginCellDrag(TStoredCell{TRealCol(1), TDisplRow(5)});
    TGridDropSource Source(A);
    Source.AddRef();
    const TPoint P = CellPoint(A, 2, 2), O = A->ClientToScreen(TPoint{0, 0});
    uitest::ScriptDrag(
        {{A->Handle(), P.X - O.X, P.Y - O.Y}, {A->Handle(), P.X - O.X, P.Y - O.Y, 0, DragAction::Release}});
    uitest::MouseDown(A->Handle(), 30, CellPoint(A, 2, 5).Y - O.Y);
    DWORD Effect = 0;
    const HRESULT R =
        StartTextDoDragDrop(&Source, "r5\r\nr6", "r5", nullptr, DROPEFFECT_COPY | DROPEFFECT_MOVE, Effect);
    Source.Release();
    ASSERT_EQ(R, DRAGDROP_S_DROP);
    ASSERT_EQ(Effect, DWORD(DROPEFFECT_MOVE));
    // Two rows opened at 2 and hold the text; the dragged rows moved down to 7 and 8.
    EXPECT_EQ(A->FDragSourceRect, (TGridRect{1, 7, 5, 8}));
    EXPECT_EQ(Column(A, 1)[7], "r5");
    EXPECT_EQ(Column(A, 1)[8], "r6");
    A->ApplyCellMove();
    A->EndCellDrag();
    EXPECT_EQ(Column(A, 1), (std::vector<std::string>{"r0", "r1", "r5", "r6", "r2", "r3", "r4", "r7", "r8",
                                                      "r9", "r10", "r11"}));
}

TEST_F(OleDrop, DropSourceFollowsTheCursorAndDropsThePicture)
{
    TGridDropSource Source(A);
    Source.AddRef();
    Source.CurrentEffect(DROPEFFECT_MOVE);
    Source.CurrentEffect(DROPEFFECT_NONE);
    Source.CurrentEffect(DROPEFFECT_LINK);
    EXPECT_EQ(Source.LastEffect(), DROPEFFECT_MOVE);

    ::SetCursorPos(200, 150);
    TPopupButton* Button = A->MoveButton();
    ASSERT_NE(Button, nullptr);
    Button->SetBounds(0, 0, 60, 20);
    A->DragDropSettings()->SetShowCells(false);
    Source.QueryDrag();
    EXPECT_EQ((TPoint{Button->Left(), Button->Top()}), (TPoint{200, 130}));

    A->DragDropSettings()->SetShowCells(true);
    auto* Picture = New<TForm>(A);
    Picture->SetBounds(0, 0, 40, 30);
    A->FDragImageForm = Picture;
    Source.QueryDrag();
    EXPECT_EQ((TPoint{Picture->Left(), Picture->Top()}), (TPoint{204, 154}));
    Source.DragDropStop();
    EXPECT_EQ(A->FDragImageForm, nullptr);
    Source.Release();
}

TEST_F(OleDrop, MoveInsideOneGridKeepsWhatItsDropWrote)
{
    // Cells (1..3, 2..4) moved one row down and one column right by their own drag: the source
    // is emptied only where the drop wrote nothing.
    for (Integer R = 2; R <= 4; ++R)
        for (Integer C = 1; C <= 3; ++C)
            A->SetCells(C, R, std::to_string(C) + std::to_string(R));
    A->SetSelection(TGridRect{1, 2, 3, 4});
    A->BeginCellDrag(TStoredCell{TRealCol(1), TDisplRow(2)});
    TGridDropSource Source(A);
    Source.AddRef();
    const TPoint P = CellPoint(A, 2, 3), O = A->ClientToScreen(TPoint{0, 0});
    uitest::ScriptDrag(
        {{A->Handle(), P.X - O.X, P.Y - O.Y}, {A->Handle(), P.X - O.X, P.Y - O.Y, 0, DragAction::Release}});
    uitest::MouseDown(A->Handle(), 30, 30);
    DWORD Effect = 0;
    ASSERT_EQ(StartTextDoDragDrop(&Source, "12\t22\t32\r\n13\t23\t33\r\n14\t24\t34", "12", nullptr,
                                  DROPEFFECT_COPY | DROPEFFECT_MOVE, Effect),
              DRAGDROP_S_DROP);
    Source.Release();
    EXPECT_EQ(A->Selection(), (TGridRect{2, 3, 4, 5}));
    A->ApplyCellMove();
    A->EndCellDrag();
    std::vector<std::string> Rows;
    for (Integer R = 2; R <= 5; ++R) {
        std::string Line;
        for (Integer C = 1; C <= 4; ++C)
            Line += (A->Cells(C, R).empty() ? std::string("..") : A->Cells(C, R)) + " ";
        Rows.push_back(Line);
    }
    EXPECT_EQ(Rows,
              (std::vector<std::string>{".. .. .. .. ", ".. 12 22 32 ", ".. 13 23 33 ", ".. 14 24 34 "}));
}

// A cell stream marked as a whole grid, as another program or a grid without fixed cells writes
// it: dropped on a cell, it lands there as a block; the target is neither cleared nor resized
// past the block, and keeps every text beside it.
TEST_F(OleDrop, WholeGridStreamLandsAsABlockAtTheDropPoint)
{
    auto* Small = New<TDropGrid>(Form);
    Small->SetFixedRows(0);
    Small->SetFixedCols(0);
    Small->SetColCount(3);
    Small->SetRowCount(3);
    for (Integer R = 0; R < 3; ++R)
        for (Integer C = 0; C < 3; ++C)
            Small->SetCells(C, R, "s" + std::to_string(C) + std::to_string(R));
    TMemoryStream Cells;
    Small->SaveToBinStream(&Cells);
    std::vector<std::uint8_t> Block(4 + static_cast<std::size_t>(Cells.Size()));
    const std::uint32_t N = static_cast<std::uint32_t>(Cells.Size());
    std::memcpy(Block.data(), &N, 4);
    std::memcpy(Block.data() + 4, Cells.Memory(), N);
    B->SetRowCount(400);
    FillRows(B);
    for (Integer R = 1; R < 400; ++R)
        B->SetCells(4, R, "q" + std::to_string(R));
    auto D = Object({{CF_TEXT, Bytes("x")}, {CF_GridCells(), Block}});
    auto Expected = AllCells(B);
    for (Integer R = 0; R < 3; ++R)
        for (Integer C = 0; C < 3; ++C)
            Expected[static_cast<std::size_t>(3 + C)][static_cast<std::size_t>(3 + R)] =
                "s" + std::to_string(C) + std::to_string(R);
    EXPECT_EQ(DropAt(B, D.get(), CellPoint(B, 3, 3)), DWORD(DROPEFFECT_MOVE));
    EXPECT_EQ(B->RowCount(), 400);
    EXPECT_EQ(B->ColCount(), 6);
    EXPECT_EQ(AllCells(B), Expected);
    EXPECT_TRUE(Errors.empty());

    // The same stream pasted: at the paste point, over what the cells allow.
    B->Navigation()->AllowFmtClipboard = true;
    B->SetReadOnly(2, 11, true);
    B->SetCells(2, 11, "locked");
    B->Navigation()->AllowClipboardAlways = false;
    Clipboard()->Open();
    Clipboard()->Clear();
    {
        THandleOwner<GlobalBlock, GlobalFree> H(GlobalAlloc(GMEM_MOVEABLE, N));
        std::memcpy(GlobalLock(H.get()), Cells.Memory(), N);
        GlobalUnlock(H.get());
        Clipboard()->SetAsHandle(GridCellsClipboardFormat(), H.get());
        H.release();
    }
    Clipboard()->Close();
    Expected = AllCells(B);
    for (Integer R = 0; R < 3; ++R)
        for (Integer C = 0; C < 3; ++C)
            if (!(C == 1 && R == 1))
                Expected[static_cast<std::size_t>(1 + C)][static_cast<std::size_t>(10 + R)] =
                    "s" + std::to_string(C) + std::to_string(R);
    B->SetSelection(TGridRect{1, 10, 1, 10});
    B->PasteSelectionFromClipboard();
    EXPECT_EQ(B->RowCount(), 400);
    EXPECT_EQ(B->ColCount(), 6);
    EXPECT_EQ(AllCells(B), Expected);
    ResetClipboardState();
}

// Cells dragged from one grid to another by the grid's own drag, for every source shape, target
// shape, move and copy, and text alone or text with the cell stream: either nothing changes, or
// the whole block lands at the drop point and a move empties exactly its source. No text is ever
// lost.
TEST_F(OleDrop, DropsConserveEveryText)
{
    struct Source {
        const char* What;
        TGridRect Rect;
    } Sources[] = {
        {"a 2x2 block", {2, 2, 3, 3}},
        {"a column of three", {4, 5, 4, 7}},
        {"a row of three", {1, 9, 3, 9}},
        {"every normal cell", {1, 1, 5, 11}},
    };
    struct Target {
        const char* What;
        Integer Col, Row;
        std::function<void(TDropGrid*)> Set;
        bool MustLand; // for a source that fits
    } Targets[] = {
        {"plain cells", 2, 4, [](TDropGrid*) {}, true},
        {"short, may not grow", 2, 10,
         [](TDropGrid* G) {
             G->Navigation()->AllowClipboardRowGrow = false;
             G->Navigation()->AllowClipboardColGrow = false;
         },
         false},
        {"a merged block", 3, 5, [](TDropGrid* G) { G->MergeCells(3, 5, 2, 2); }, false},
        {"a read-only cell", 3, 5, [](TDropGrid* G) { G->SetReadOnly(3, 5, true); }, false},
        {"a cell OnCanEditCell refuses", 3, 5,
         [](TDropGrid* G) {
             G->OnCanEditCell = [](TObject*, Integer ARow, Integer ACol, bool& Can) {
                 if (ACol == 3 && ARow == 5)
                     Can = false;
             };
         },
         false},
        {"the fixed column", 0, 5, [](TDropGrid*) {}, false},
        {"the header row", 3, 0, [](TDropGrid*) {}, false},
    };
    auto Fill = [](TDropGrid* G, const char* P) {
        G->SetColCount(6);
        G->SetRowCount(12);
        for (Integer R = 0; R < 12; ++R)
            for (Integer C = 0; C < 6; ++C)
                G->SetCells(C, R, P + std::to_string(C) + "." + std::to_string(R));
    };
    int Landed = 0, Refused = 0;
    for (const Target& T : Targets) {
        // Fresh grids for every target, their texts filled again for every drag.
        A->Free();
        B->Free();
        A = NewGrid(0);
        B = NewGrid(400);
        A->SetOptions(A->Options() - TGridOptions{goEditing});
        A->DragDropSettings()->OleDropSource = true;
        A->DragDropSettings()->SetShowCells(false); // no picture of the cells to paint
        Fill(B, "b");
        T.Set(B);
        for (const Source& S : Sources)
            for (const bool Move : {true, false})
                for (const bool Stream : {false, true}) {
                    const std::string Case = std::string(S.What) + " onto " + T.What +
                                             (Move ? ", move" : ", copy") +
                                             (Stream ? ", with the cell stream" : ", text");
                    A->Navigation()->AllowFmtClipboard = Stream;
                    Fill(A, "a");
                    Fill(B, "b");
                    const auto BeforeA = AllCells(A), BeforeB = AllCells(B);
                    A->SetSelection(S.Rect);
                    const TPoint At = CellPoint(B, T.Col, T.Row), O = B->ClientToScreen(TPoint{0, 0});
                    const TPoint From = CellPoint(A, S.Rect.Left, S.Rect.Top),
                                 AO = A->ClientToScreen(TPoint{0, 0});
                    const unsigned Keys = Move ? 0u : unsigned(uitest::ksCtrl);
                    uitest::ScriptDrag({{A->Handle(), From.X - AO.X + 5, From.Y - AO.Y, Keys},
                                        {B->Handle(), At.X - O.X, At.Y - O.Y, Keys},
                                        {B->Handle(), At.X - O.X, At.Y - O.Y, Keys, DragAction::Release}});
                    uitest::MouseDown(A->Handle(), From.X - AO.X, From.Y - AO.Y);
                    A->OleDragStart(S.Rect.Left, S.Rect.Top, From.X - AO.X, From.Y - AO.Y);
                    uitest::EndDragScript();
                    uitest::PumpUntilIdle();
                    const auto AfterA = AllCells(A), AfterB = AllCells(B);
                    if (AfterB == BeforeB && static_cast<Integer>(AfterB.size()) == 6) {
                        // Refused: the source keeps everything.
                        EXPECT_EQ(AfterA, BeforeA) << Case;
                        EXPECT_FALSE(T.MustLand && S.Rect.Bottom - S.Rect.Top < 6) << Case;
                        ++Refused;
                        continue;
                    }
                    ++Landed;
                    // Landed: the whole block at the drop point, the rest of the target as it was.
                    const Integer W = S.Rect.Right - S.Rect.Left + 1, H = S.Rect.Bottom - S.Rect.Top + 1;
                    auto Expected = BeforeB;
                    Expected.resize(AfterB.size());
                    for (auto& Col : Expected)
                        Col.resize(AfterB[0].size());
                    for (Integer R = 0; R < H; ++R)
                        for (Integer C = 0; C < W; ++C)
                            Expected[static_cast<std::size_t>(T.Col + C)]
                                    [static_cast<std::size_t>(T.Row + R)] =
                                        BeforeA[static_cast<std::size_t>(S.Rect.Left + C)]
                                               [static_cast<std::size_t>(S.Rect.Top + R)];
                    EXPECT_EQ(AfterB, Expected) << Case;
                    // The source: emptied exactly where it was dragged from on a move, untouched on a copy.
                    auto ExpectedA = BeforeA;
                    if (Move)
                        for (Integer R = S.Rect.Top; R <= S.Rect.Bottom; ++R)
                            for (Integer C = S.Rect.Left; C <= S.Rect.Right; ++C)
                                ExpectedA[static_cast<std::size_t>(C)][static_cast<std::size_t>(R)] = "";
                    EXPECT_EQ(AfterA, ExpectedA) << Case;
                }
    }
    EXPECT_GT(Landed, 0);
    EXPECT_GT(Refused, 0);
    EXPECT_TRUE(Errors.empty());
}

} // namespace oledroptest
