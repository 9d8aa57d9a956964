// Files dropped on the grid by another program (a CSV file, an xls file read through the
// spreadsheet server), generated over grids with hidden rows and columns, read-only cells, cells
// OnCanEditCell refuses, row labels, colours and pictures (the grid's own and one added with
// AddBitmap), with and without IncludeFixedCells, and files that keep or change the protected
// texts.
//
// A twin grid built the same way reads the same file with the plain load; the drop must leave the
// grid as that load does, or be refused with the grid unchanged exactly when the load changes the
// text of a protected cell (a read-only one, one OnCanEditCell refuses, a fixed one the file does
// not cover; in hidden rows too, where the row may be taken away). Undo then gives back the grid
// as it was before the drop (texts of shown and hidden rows, size, hidden rows and columns, the
// cells' looks and pictures), redo the grid as the drop left it.
//
// GRID_FILE_DROP_CASES sets the number of generated cases (default 150).

#include "RudUvud/tests/ConservationTestSupport.h"
#include "RudUvud/tests/DragTestSupport.h"
#include "RudUvud/tests/FakeSpreadsheet.h"

#include "RudUvud/core/CellGraphic.h"
#include "RudUvud/core/UndoRedo.h"
#include "platform/forms/Clipbrd.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace filedroptest {

struct TCase {
    unsigned Seed = 0;
    bool Xls = false, IncludeFixed = false;
    Integer Cols = 0, Rows = 0;
    std::vector<Integer> HiddenRows; // display rows, hidden from the bottom
    Integer HiddenCol = -1;
    std::vector<TPoint> ReadOnly; // (column, row) before hiding
    std::vector<std::vector<std::string>> File;
    Integer NodeRow = -1, NodeSpan = 0; // a contracted node over rows NodeRow .. NodeRow + NodeSpan - 1
    bool PathAsText = false;            // the drag offers the file's path as text too
    Integer Offer = 0;                  // 0: the file; 1: it twice; 2: a file of another kind (no drop lands)

    std::string Describe() const
    {
        std::ostringstream S;
        S << "seed " << Seed << ": " << (Xls ? "xls" : "csv") << " file of " << File.size() << " lines on "
          << Cols << " x " << Rows << (IncludeFixed ? ", fixed cells included" : "");
        for (Integer R : HiddenRows)
            S << ", row " << R << " hidden";
        if (HiddenCol >= 0)
            S << ", column " << HiddenCol << " hidden";
        for (const TPoint& P : ReadOnly)
            S << ", read-only " << P.X << "," << P.Y;
        if (NodeRow >= 0)
            S << ", node of " << NodeSpan << " rows at row " << NodeRow << " contracted";
        if (PathAsText)
            S << ", its path offered as text";
        if (Offer != 0)
            S << (Offer == 1 ? ", offered twice" : ", offered as a .txt file");
        return S.str();
    }
};

class FileDrop : public dragtest::TDragTest {
protected:
    void SetUp() override
    {
        TDragTest::SetUp();
        Added.reset(New<TBitmap>());
        Added->SetSize(3, 3);
        Log = std::make_shared<fakesheet::TSheetLog>();
        RegisterOleServer("Excel.Application",
                          [L = Log] { return std::make_shared<fakesheet::TFakeObject>(L, "App"); });
    }
    void TearDown() override
    {
        UnregisterOleServer("Excel.Application");
        TDragTest::TearDown();
    }

    TCase Generate(unsigned Seed)
    {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) {
            return N <= 0 ? 0 : static_cast<Integer>(Rng() % static_cast<unsigned>(N));
        };
        TCase K;
        K.Seed = Seed;
        K.Xls = Pick(2) == 0;
        K.IncludeFixed = Pick(3) == 0;
        K.Cols = 3 + Pick(4);
        K.Rows = 3 + Pick(7);
        for (Integer N = Pick(3); N > 0; --N)
            K.HiddenRows.push_back(1 + Pick(K.Rows - 1));
        if (Pick(3) == 0)
            K.HiddenCol = 1 + Pick(K.Cols - 1);
        for (Integer N = Pick(3); N > 0; --N)
            K.ReadOnly.push_back(TPoint{Pick(K.Cols), Pick(K.Rows)});
        if (K.Rows >= 4 && Pick(3) == 0) {
            K.NodeRow = 1 + Pick(K.Rows - 3);
            K.NodeSpan = 2 + Pick(std::min<Integer>(3, K.Rows - K.NodeRow - 1));
        }
        K.PathAsText = Pick(2) == 0;
        K.Offer = Pick(6) == 0 ? 1 + Pick(2) : 0;
        // The file: lines and fields, each the text of the cell it would go to (so that protected
        // cells often keep theirs) or a new one.
        const Integer Lines = 1 + Pick(K.Rows + 2), Fields = 1 + Pick(K.Cols + 1);
        for (Integer L = 0; L < Lines; ++L) {
            K.File.emplace_back();
            for (Integer F = 0; F < Fields; ++F)
                K.File.back().push_back(Pick(3) == 0 ? "f" + std::to_string(L) + "." + std::to_string(F)
                                                     : "");
        }
        return K;
    }

    // The case's grid: texts (some locked, starting with 'L'), row labels, read-only cells,
    // colours, a picture of its own and one added, hidden rows and column.
    dragtest::TMoveGrid* Build(const TCase& K)
    {
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, K.Cols, K.Rows, "t");
        std::mt19937 Rng(K.Seed * 31u + 5);
        for (Integer R = 0; R < K.Rows; ++R) {
            G->SetCells(0, R, "row" + std::to_string(R));
            for (Integer C = 1; C < K.Cols; ++C) {
                const unsigned D = Rng() % 12;
                if (D == 0)
                    G->SetCells(C, R, "L" + std::to_string(C) + "." + std::to_string(R));
                else if (D == 1)
                    G->SetColors(C, R, TColor(0x0000F0 + C * 16 + R));
                else if (D == 2)
                    G->CreateBitmap(C, R, false, haLeft, vaTop)->SetSize(2 + C, 2 + R);
                else if (D == 3)
                    G->AddBitmap(C, R, Added.get(), false, haLeft, vaTop);
            }
        }
        for (const TPoint& P : K.ReadOnly)
            G->SetReadOnly(P.X, P.Y, true);
        G->OnCanEditCell = [G](TObject*, Integer ARow, Integer ACol, bool& Can) {
            const std::string T = G->Cells(ACol, ARow);
            if (!T.empty() && T[0] == 'L')
                Can = false;
        };
        G->SetIncludeFixedCells(K.IncludeFixed);
        if (K.NodeRow >= 0) {
            G->AddNode(K.NodeRow, K.NodeSpan);
            G->ContractNode(K.NodeRow);
        }
        std::vector<Integer> Hide = K.HiddenRows;
        std::sort(Hide.rbegin(), Hide.rend());
        Hide.erase(std::unique(Hide.begin(), Hide.end()), Hide.end());
        for (Integer R : Hide)
            G->HideRow(R);
        if (K.HiddenCol >= 0)
            G->HideColumn(K.HiddenCol);
        uitest::PumpUntilIdle();
        return G;
    }

    // Fills the empty fields of the file with the texts of the cells they go to in G, and writes
    // it where the drop finds it.
    std::string WriteFile(TCase& K, TDidAririzEvar* G)
    {
        const Integer FC = K.IncludeFixed ? 0 : G->FixedCols(), FR = K.IncludeFixed ? 0 : G->FixedRows();
        for (std::size_t L = 0; L < K.File.size(); ++L)
            for (std::size_t F = 0; F < K.File[L].size(); ++F)
                if (K.File[L][F].empty()) {
                    const Integer C = FC + static_cast<Integer>(F), R = FR + static_cast<Integer>(L);
                    K.File[L][F] = C < G->ColCount() && R < G->RowCount() ? std::string(G->Cells(C, R)) : "";
                }
        const std::string Name = Folder.File("drop" + std::to_string(K.Seed) + (K.Xls ? ".xls" : ".csv"));
        std::ofstream Out(Name);
        for (const auto& Line : K.File) {
            for (std::size_t F = 0; F < Line.size(); ++F)
                Out << (F ? "," : "") << '"' << Line[F] << '"';
            Out << "\n";
        }
        const Integer Lines = static_cast<Integer>(K.File.size()),
                      Fields = static_cast<Integer>(K.File[0].size());
        Log->Used = VarArrayCreate({1, Lines, 1, Fields}, varVariant);
        for (Integer L = 0; L < Lines; ++L)
            for (Integer F = 0; F < Fields; ++F)
                if (!K.File[L][F].empty())
                    Log->Used.PutElement({L + 1, F + 1}, Variant(K.File[L][F]));
        Log->UsedRange = "$A$1:$" + std::string(1, char('A' + Fields - 1)) + "$" + std::to_string(Lines);
        return Name;
    }

    // The grid as its user has it: size, fixed cells, hidden columns, and every real row (hidden
    // ones marked with their hide level) with the texts of every real column.
    static std::string Contents(TDidAririzEvar* G)
    {
        std::ostringstream S;
        S << G->ColCount() << " x " << G->RowCount() << ", fixed " << G->FixedCols() << "," << G->FixedRows()
          << ", real columns shown:";
        const Integer Total = G->TotalColCount();
        for (Integer D = 0; D < G->ColCount(); ++D)
            S << " " << G->RealColIndex(D);
        S << "\n";
        for (Integer R = 0; R < G->TotalRowCount(); ++R) {
            if (const TGridItem* H = G->HiddenRow(R))
                S << "hidden at " << H->Level << ":";
            else
                S << "shown:";
            for (Integer C = 0; C < Total; ++C)
                S << " " << std::string(G->GetRealRowCell(C, R));
            S << "\n";
        }
        return S.str();
    }

    // The looks of every cell, with every row shown (the rows are shown for it).
    std::string Looks(TDidAririzEvar* G)
    {
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        std::ostringstream S;
        for (Integer R = 0; R < G->RowCount(); ++R) {
            for (Integer C = 0; C < G->ColCount(); ++C) {
                TCellGraphic* Gr = G->GetCellGraphic(C, R);
                S << G->GetColors(C, R) << "/" << G->GetReadOnly(C, R) << "/" << (Gr ? int(Gr->CellType) : -1)
                  << "/" << (Gr && Gr->Bitmap() == Added.get()) << "/"
                  << (Gr && Gr->Bitmap() ? Gr->Bitmap()->Width() : 0) << " ";
            }
            S << "\n";
        }
        return S.str();
    }

    // Whether the plain load of the file changes the text of a cell the drop must keep: G before
    // the load, found again by the keys undo keeps.
    static bool ChangesProtected(TDidAririzEvar* G, const TCase& K, const std::function<void()>& Load)
    {
        struct TKept {
            Integer RowKey, ColKey;
            std::string Text;
        };
        std::vector<TKept> Kept;
        std::set<std::pair<Integer, Integer>> ReadOnly;
        for (const TPoint& P : K.ReadOnly)
            ReadOnly.insert({P.X, P.Y});
        // Real rows before hiding: the shown rows and the hidden ones in their first order.
        for (Integer R = 0; R < G->TotalRowCount(); ++R) {
            const bool Hidden = G->HiddenRow(R) != nullptr;
            const Integer Shown = G->ShownRowOf(R);
            for (Integer C = 0; C < G->TotalColCount(); ++C) {
                const std::string T = G->GetRealRowCell(C, R);
                const Integer D = G->DisplColIndex(C);
                bool Guard = ReadOnly.count({C, R}) != 0;
                if (!Hidden && !T.empty() && T[0] == 'L')
                    Guard = true;
                if (!K.IncludeFixed && (D < G->FixedCols() || (!Hidden && Shown < G->FixedRows())))
                    Guard = true;
                if (Guard)
                    Kept.push_back({G->UndoRealRowKey(R), G->UndoColKey(C), T});
            }
        }
        Load();
        for (const TKept& P : Kept) {
            const Integer R = G->UndoKeyRow(P.RowKey), C = G->UndoKeyCol(P.ColKey);
            const std::string Now = R < 0 || C < 0 ? std::string() : std::string(G->GetRealRowCell(C, R));
            if (Now != P.Text)
                return true;
        }
        return false;
    }

    std::string Run(TCase K)
    {
        std::ostringstream Out;
        dragtest::TMoveGrid* Before = Build(K);
        const std::string Name = WriteFile(K, Before);
        dragtest::TMoveGrid* Twin = Build(K);
        dragtest::TMoveGrid* G = Build(K);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        TScopeExit Free([&] {
            for (TDidAririzEvar* X : {static_cast<TDidAririzEvar*>(Before),
                                      static_cast<TDidAririzEvar*>(Twin), static_cast<TDidAririzEvar*>(G)})
                X->Free();
            U->Free();
        });
        // The read-only flags are set before hiding: the rows they name are real rows there.
        const bool Protected = ChangesProtected(Twin, K, [&] {
            if (K.Xls)
                Twin->LoadFromXLS(Name);
            else
                Twin->LoadFromCSV(Name, -1);
        });
        const std::string Was = Contents(Before), Loaded = Contents(Twin);
        // The load keeps every hidden row and column within the grid.
        Integer Seen = 0;
        for (Integer R = 0; R < Twin->TotalRowCount(); ++R)
            Seen += Twin->HiddenRow(R) != nullptr;
        if (Seen != Twin->NumHiddenRows())
            Out << "the load leaves " << Twin->NumHiddenRows() - Seen << " hidden rows past the grid's end\n";
        for (Integer D = 0; D < Twin->ColCount(); ++D)
            if (Twin->RealColIndex(D) >= Twin->TotalColCount())
                Out << "the load shows real column " << Twin->RealColIndex(D) << " past the grid's end\n";

        OlePtr<IDataObject> D(CreateDataObject());
        std::string Offered = Name;
        if (K.Offer == 2) {
            Offered = Name + ".txt";
            std::ofstream(Offered) << "a,b\n";
        }
        const auto Block = dragtest::FileList(K.Offer == 1 ? std::vector<std::string>{Name, Name}
                                                           : std::vector<std::string>{Offered});
        SetDataBytes(D.get(), CF_HDROP, Block.data(), Block.size());
        // A file manager offers the path as text besides: it lands nowhere.
        if (K.PathAsText)
            SetDataBytes(D.get(), CF_TEXT, Offered.c_str(), Offered.size() + 1);
        // Files the grid does not load are no drop: it leaves the grid as it was.
        const bool Refused = Protected || K.Offer != 0;
        const TPoint P = dragtest::CellPoint(G, G->ColCount() - 1, G->RowCount() - 1);
        // The drag-over shows what the drop answers: a file is taken as a copy.
        {
            IDropTarget* T = FindDropTarget(G->Handle());
            DWORD Ef = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            T->DragEnter(D.get(), MK_LBUTTON, POINTL{P.X, P.Y}, &Ef);
            Ef = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            T->DragOver(MK_LBUTTON, POINTL{P.X, P.Y}, &Ef);
            if (Ef != (K.Offer != 0 ? DWORD(DROPEFFECT_NONE) : DWORD(DROPEFFECT_COPY)))
                Out << "the drag-over of the files shows " << Ef << "\n";
            T->DragLeave();
        }
        const DWORD Effect = dragtest::DropFromOutside(G, D.get(), P, MK_LBUTTON);
        uitest::PumpUntilIdle();
        const std::string Dropped = Contents(G);
        if (Effect != (Refused ? DWORD(DROPEFFECT_NONE) : DWORD(DROPEFFECT_COPY)))
            Out << "the drop answered " << Effect << "\n";
        if (Dropped != (Refused ? Was : Loaded))
            Out << "after the drop:\n" << Dropped << "expected:\n" << (Refused ? Was : Loaded);
        if (!Refused) {
            U->Undo();
            if (Contents(G) != Was)
                Out << "after undo:\n" << Contents(G) << "expected:\n" << Was;
            U->Redo();
            if (Contents(G) != Dropped)
                Out << "after redo:\n" << Contents(G) << "expected:\n" << Dropped;
            U->Undo();
        }
        if (Looks(G) != Looks(Before))
            Out << "the looks after " << (Refused ? "the refused drop" : "undo") << ":\n"
                << Looks(G) << "expected:\n"
                << Looks(Before);
        if (!Errors.empty()) {
            Out << "error: " << Errors.front() << "\n";
            Errors.clear();
        }
        Refusals += Protected;
        const std::string Found = Out.str();
        return Found.empty() ? Found
                             : K.Describe() + (Refused ? " (must be refused)\n" : " (must land)\n") + Found;
    }

    // The grid's texts and looks by (row key, column key), hidden rows and columns too.
    using TByKey = std::map<std::pair<Integer, Integer>, std::string>;
    static TByKey ByKey(TDidAririzEvar* G)
    {
        const auto I = G->TakeGridImage();
        TByKey M;
        for (std::size_t R = 0; R < I->Texts.size(); ++R)
            for (std::size_t C = 0; C < I->Texts[R].size(); ++C)
                M[{I->RowKeys[R], I->ColKeys[C]}] =
                    std::string(I->Texts[R][C]) + "|" + std::string(I->Looks[R][C]);
        return M;
    }
    // What Got lacks, holds otherwise or holds besides against Want; empty when they agree.
    static std::string Differ(const TByKey& Got, const TByKey& Want)
    {
        std::ostringstream S;
        for (const auto& [K, V] : Want) {
            const auto It = Got.find(K);
            if (It == Got.end())
                S << "  row key " << K.first << ", column key " << K.second << " is gone (held \"" << V
                  << "\")\n";
            else if (It->second != V)
                S << "  row key " << K.first << ", column key " << K.second << ": \"" << It->second
                  << "\", expected \"" << V << "\"\n";
        }
        for (const auto& [K, V] : Got)
            if (!Want.count(K))
                S << "  row key " << K.first << ", column key " << K.second << " is new (\"" << V << "\")\n";
        return S.str();
    }

    // The generated chain of steps below, for the seeds First .. First + Cases - 1.
    void RunUndoChain(unsigned First, unsigned Cases);

    const uitest::TempFolder Folder{"grid-file-drop"};
    std::unique_ptr<TBitmap> Added;
    std::shared_ptr<fakesheet::TSheetLog> Log;
    unsigned Refusals = 0;
};

TEST_F(FileDrop, LandsAsTheLoadOrIsRefusedAndUndoGivesTheGridBack)
{
    const unsigned Cases = conservationtest::EnvNumber("GRID_FILE_DROP_CASES", 150);
    unsigned Failed = 0;
    for (unsigned Seed = 1; Seed <= Cases && Failed < 5; ++Seed) {
        const std::string Found = Run(Generate(Seed));
        if (!Found.empty()) {
            ADD_FAILURE() << Found;
            ++Failed;
        }
    }
    // Both ends are reached: many drops land, many are refused.
    if (Failed == 0) {
        EXPECT_GT(Refusals, Cases / 10);
        EXPECT_LT(Refusals, Cases - Cases / 4);
    }
}

} // namespace filedroptest

namespace filedroptest {

// A file dropped on a grid with a contracted outline node, and undone: the grid is as it was, so
// expanding or contracting the node afterwards shows and hides the same rows as in a twin grid
// the file never touched.
TEST_F(FileDrop, UndoKeepsAContractedNodeWorking)
{
    const std::string Name = Folder.File("nodes.csv");
    std::ofstream(Name) << "a,b\nc,d\ne,f\n";
    struct TCase {
        const char* Name;
        Integer HiddenRow; // -1: none
        bool ExpandAll;
    };
    const TCase Cases[] = {
        {"the node expanded", -1, false},
        {"every node expanded", -1, true},
        {"the node expanded, a row hidden below it", 5, false},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        dragtest::TMoveGrid* Grids[2] = {};
        auto* U = New<TRudUvudUndoRedo>(Form);
        for (auto*& G : Grids) {
            G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 8, "t");
            G->AddNode(1, 3);
            G->ContractNode(1);
            if (K.HiddenRow >= 0)
                G->HideRow(K.HiddenRow);
        }
        dragtest::TMoveGrid* G = Grids[0];
        G->SetUndoRedo(U);
        uitest::PumpUntilIdle();
        OlePtr<IDataObject> D(CreateDataObject());
        const auto Block = dragtest::FileList({Name});
        SetDataBytes(D.get(), CF_HDROP, Block.data(), Block.size());
        ASSERT_EQ(dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 1, 1), MK_LBUTTON),
                  DWORD(DROPEFFECT_COPY));
        U->Undo();
        EXPECT_EQ(Contents(G), Contents(Grids[1])) << "after undo";
        for (auto* X : Grids) {
            if (K.ExpandAll)
                X->ExpandAll();
            else
                X->ExpandNode(1);
        }
        EXPECT_EQ(Contents(G), Contents(Grids[1])) << "expanded";
        for (auto* X : Grids)
            X->Free();
        U->Free();
    }
}

} // namespace filedroptest

namespace filedroptest {

// Undo goes back past a file drop to the steps before it: a paste into a row or column the file
// leaves out (taken away by the load, given back by undoing the drop) is undone too, so two undos
// give back the grid as it was before the paste. The grid has a hidden row (CSV) or a hidden column
// (xls), so the load takes the rows or columns it leaves out away.
TEST_F(FileDrop, UndoPastAFileDropReachesTheStepsBeforeIt)
{
    struct TCase {
        const char* Name;
        bool Xls;
        TPoint Paste; // display cell
    };
    const TCase Cases[] = {
        {"csv file, paste in a row the file leaves out", false, {2, 4}},
        {"xls file, paste in a column the sheet leaves out", true, {3, 2}},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 5, 6, "t");
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        if (K.Xls)
            G->HideColumn(1);
        else
            G->HideRow(1);
        uitest::PumpUntilIdle();
        const std::string Was = Contents(G);
        Clipboard()->SetAsText("pasted");
        G->SetSelection(TGridRect{K.Paste.X, K.Paste.Y, K.Paste.X, K.Paste.Y});
        G->PasteSelectionFromClipboard();
        ASSERT_NE(Contents(G), Was) << "the paste landed";
        // Two lines of two fields.
        const std::string Name = Folder.File(K.Xls ? "narrow.xls" : "short.csv");
        std::ofstream(Name) << "a,b\nc,d\n";
        Log->Used = VarArrayCreate({1, 2, 1, 2}, varVariant);
        for (Integer L = 0; L < 2; ++L)
            for (Integer F = 0; F < 2; ++F)
                Log->Used.PutElement({L + 1, F + 1}, Variant(AnsiString(1, char('a' + L * 2 + F))));
        Log->UsedRange = "$A$1:$B$2";
        OlePtr<IDataObject> D(CreateDataObject());
        const auto Block = dragtest::FileList({Name});
        SetDataBytes(D.get(), CF_HDROP, Block.data(), Block.size());
        ASSERT_EQ(dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 1, 1), MK_LBUTTON),
                  DWORD(DROPEFFECT_COPY));
        U->Undo();
        U->Undo();
        EXPECT_EQ(Contents(G), Was);
        G->Free();
        U->Free();
    }
}

} // namespace filedroptest
namespace filedroptest {

// Every step that takes rows or columns away or opens them gives them back, on undo and redo, with
// their own keys, so that every older and newer step still finds its cells: random chains of
// pastes (over the cells or inserting rows), text drops (rows inserted or not), file drops, hidden
// and shown rows and columns and move drags of rows within the grid (inserting rows at the drop,
// removing the dragged rows or neither), on grids of zero to two fixed columns and one or two
// fixed rows, with the program inserting, removing and moving rows, moving columns and writing
// cells between the steps. Undone and redone back and forth, then one step at a time to the first
// step and redone to the last, the grid holds after each undo and redo every text and look it held
// when that step was done, under each row's and column's key, and the fixed columns and rows it had
// then. The program's own changes, anywhere in the chain (after file drops too), are not undone: a
// row it inserted stays with the texts it wrote there itself (emptied of what the steps wrote), a
// row or column it removed is left out, and what it moved keeps its key. A step the grid did not
// record (a drop it refused) changes no text, no look and no fixed count.
//
// GRID_UNDO_CHAIN_CASES sets the number of generated chains (default 60), GRID_UNDO_CHAIN_FIRST the
// seed of the first (default 1), to run again the chain a failure names.
TEST_F(FileDrop, UndoAndRedoOfAChainFindEveryRowAndColumnByItsKey)
{
    RunUndoChain(conservationtest::EnvNumber("GRID_UNDO_CHAIN_FIRST", 1),
                 conservationtest::EnvNumber("GRID_UNDO_CHAIN_CASES", 60));
}

// Chains the generated run above found at larger sizes: a file drop, a column hidden and later
// drops and pastes, undone to the first step and redone to the last; the redo once lost the texts
// of the grid's last column.
TEST_F(FileDrop, RedoOfAChainAfterAFileDropAndAHiddenColumnKeepsTheLastColumn)
{
    for (unsigned Seed : {514u, 658u}) {
        SCOPED_TRACE("chain of seed " + std::to_string(Seed));
        RunUndoChain(Seed, 1);
    }
}

// A chain the generated run above found at larger sizes: drops and pastes inserting rows, an xls
// file drop of a single column, row moves and the program moving a column; undone step by step,
// the grid once held a column (empty) at a step where it had none.
TEST_F(FileDrop, UndoOfAChainWithAOneColumnXlsDropGivesBackEachStep)
{
    RunUndoChain(1441, 1);
}

// Chains the generated run above found at larger sizes once its fixed columns and rows were
// checked: a drop refused after it had opened rows (a move inserting rows into a grid that had too
// few for the fixed rows the program asked for) left the fixed rows their opening brought back.
TEST_F(FileDrop, ARefusedDropLeavesTheFixedRowsItFound)
{
    for (unsigned Seed : {99u, 447u}) {
        SCOPED_TRACE("chain of seed " + std::to_string(Seed));
        RunUndoChain(Seed, 1);
    }
}

void FileDrop::RunUndoChain(unsigned First, unsigned Cases)
{
    // The grid by key, and its fixed columns and rows and its shown ones under keys no row or
    // column has: until the program's own change of rows or columns changes the fixed ones
    // (inserting a row into a grid that had too few for the fixed rows it asked for brings them
    // back), which no step's undo takes back.
    bool WithFixed = true;
    auto ByKey = [&WithFixed](TDidAririzEvar* G) {
        TByKey M = FileDrop::ByKey(G);
        if (WithFixed) {
            M[{-2, -2}] = "fixed columns " + std::to_string(G->FixedCols()) + ", rows " +
                          std::to_string(G->FixedRows());
            M[{-2, -3}] = "shown " + std::to_string(G->ColCount()) + " x " + std::to_string(G->RowCount());
        }
        return M;
    };
    auto Keys = [](const TByKey& M, bool Rows) {
        std::set<Integer> K;
        for (const auto& [P, V] : M)
            if (P.first >= -1)
                K.insert(Rows ? P.first : P.second);
        return K;
    };
    unsigned Failed = 0;
    for (unsigned Seed = First; Seed < First + Cases && Failed < 3; ++Seed) {
        std::mt19937 Rng(Seed);
        auto Pick = [&](Integer N) {
            return N <= 0 ? 0 : static_cast<Integer>(Rng() % static_cast<unsigned>(N));
        };
        WithFixed = true;
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4 + Pick(3), 5 + Pick(4), "t");
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        std::ostringstream Steps;
        if (const Integer F = Pick(4); F != 1) {
            G->SetFixedCols(F == 0 ? 0 : 2);
            Steps << "fixed columns " << G->FixedCols() << "; ";
        }
        if (Pick(4) == 0) {
            G->SetFixedRows(2);
            Steps << "fixed rows 2; ";
        }
        for (Integer N = Pick(4); N > 0; --N)
            G->SetColors(1 + Pick(G->ColCount() - 1), 1 + Pick(G->RowCount() - 1), TColor(0x0000F0 + N));
        uitest::PumpUntilIdle();
        // The grid after each recorded step, by the undo level it ended at.
        std::map<Integer, TByKey> AtLevel{{U->Level(), ByKey(G)}};
        // The rows the program may remove: its own and those of the first grid (not one a step
        // opened, which redo opens again).
        std::set<Integer> Removable = Keys(AtLevel[0], true);
        // The rows the program inserted that no step wrote to since: what the program writes there
        // itself is what every step's undo and redo leaves there.
        std::set<Integer> Own;
        // The columns of the first grid: a column a step opened goes with the step's undo, and
        // what the program wrote there with it.
        const std::set<Integer> FirstCols = Keys(AtLevel[0], false);
        // The program's change of the grid's structure: every grid written down follows it.
        auto ProgramChanged = [&](const TByKey& Was) {
            const TByKey Now = ByKey(G);
            if (const auto F = Was.find({-2, -2}); F != Was.end() && Now.at({-2, -2}) != F->second) {
                WithFixed = false;
                for (auto& [L, M] : AtLevel) {
                    M.erase({-2, -2});
                    M.erase({-2, -3});
                }
            }
            const std::set<Integer> RowsWere = Keys(Was, true), RowsNow = Keys(Now, true),
                                    ColsWere = Keys(Was, false), ColsNow = Keys(Now, false);
            auto Gone = [&](const std::pair<Integer, Integer>& K) {
                return (RowsWere.count(K.first) && !RowsNow.count(K.first)) ||
                       (ColsWere.count(K.second) && !ColsNow.count(K.second));
            };
            for (auto& [L, M] : AtLevel) {
                const std::set<Integer> Cols = Keys(M, false);
                for (auto It = M.begin(); It != M.end();)
                    It = Gone(It->first) ? M.erase(It) : std::next(It);
                for (Integer R : RowsNow)
                    if (!RowsWere.count(R)) {
                        Removable.insert(R);
                        Own.insert(R);
                        // A column that is not in the grid now and comes back with undo or
                        // redo brings an empty cell into the row.
                        for (Integer C : Cols)
                            if (const auto It = Now.find({R, C}); It != Now.end())
                                M[{R, C}] = It->second;
                            else
                                M[{R, C}] = "|";
                    }
            }
        };
        auto Block = [&](Integer H, Integer W, char Sep) {
            std::string T;
            for (Integer R = 0; R < H; ++R) {
                for (Integer C = 0; C < W; ++C)
                    T += (C ? std::string(1, Sep) : "") + "s" + std::to_string(Seed) + "." +
                         std::to_string(Pick(1000));
                T += R + 1 < H ? "\n" : "";
            }
            return T;
        };
        Integer Done = 0;
        for (Integer N = 3 + Pick(6); N > 0; --N) {
            const Integer FC = G->FixedCols(), FR = G->FixedRows();
            const Integer Col = FC + Pick(G->ColCount() - FC), Row = FR + Pick(G->RowCount() - FR);
            const Integer Before = U->Level();
            const TByKey Was = ByKey(G);
            bool Structure = false; // the step changes rows or columns, not texts
            switch (Pick(7)) {
            case 0: { // a paste, growing the grid when it passes its end, or inserting its rows
                const bool Insert = Pick(3) == 0;
                G->Navigation()->ClipboardPasteAction = Insert ? paInsert : paReplace;
                Clipboard()->SetAsText(Block(1 + Pick(3), 1 + Pick(3), '\t'));
                G->SetSelection(TGridRect{Col, Row, Col, Row});
                G->PasteSelectionFromClipboard();
                G->Navigation()->ClipboardPasteAction = paReplace;
                Steps << "paste" << (Insert ? " inserting rows" : "") << " at " << Col << "," << Row << "; ";
                break;
            }
            case 1: { // a text drop, inserting rows or not
                G->DragDropSettings()->OleInsertRows = Pick(2) == 0;
                const std::string T = Block(1 + Pick(3), 1 + Pick(2), '\t');
                OlePtr<IDataObject> D(CreateDataObject());
                SetDataBytes(D.get(), CF_TEXT, T.c_str(), T.size() + 1);
                dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, Col, Row),
                                          MK_LBUTTON | MK_CONTROL);
                Steps << "text drop" << (G->DragDropSettings()->OleInsertRows ? " inserting rows" : "")
                      << " at " << Col << "," << Row << "; ";
                G->DragDropSettings()->OleInsertRows = false;
                break;
            }
            case 2: { // a file drop
                const bool Xls = Pick(2) == 0;
                const Integer Lines = 1 + Pick(G->RowCount() + 1), Fields = 1 + Pick(G->ColCount());
                const std::string Name = Folder.File("chain" + std::to_string(Seed) + "." +
                                                     std::to_string(N) + (Xls ? ".xls" : ".csv"));
                std::ofstream Out(Name);
                Log->Used = VarArrayCreate({1, Lines, 1, Fields}, varVariant);
                for (Integer L = 0; L < Lines; ++L) {
                    for (Integer F = 0; F < Fields; ++F) {
                        const std::string T = "f" + std::to_string(Pick(1000));
                        Out << (F ? "," : "") << T;
                        Log->Used.PutElement({L + 1, F + 1}, Variant(AnsiString(T)));
                    }
                    Out << "\n";
                }
                Out.close();
                Log->UsedRange =
                    "$A$1:$" + std::string(1, char('A' + Fields - 1)) + "$" + std::to_string(Lines);
                OlePtr<IDataObject> D(CreateDataObject());
                const auto List = dragtest::FileList({Name});
                SetDataBytes(D.get(), CF_HDROP, List.data(), List.size());
                dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, Col, Row), MK_LBUTTON);
                Steps << (Xls ? "xls" : "csv") << " file drop of " << Lines << " x " << Fields << "; ";
                break;
            }
            case 3: // a row or a column hidden, or the hidden columns shown
                Structure = true;
                if (const Integer K = Pick(3); K == 0 && G->RowCount() > FR + 2) {
                    G->HideRow(Row);
                    Steps << "row " << Row << " hidden; ";
                } else if (K == 1 && G->ColCount() > FC + 2) {
                    G->HideColumn(G->RealColIndex(Col));
                    Steps << "column " << Col << " hidden; ";
                } else if (G->NumHiddenColumns() > 0) {
                    G->UnHideColumnsAll();
                    Steps << "hidden columns shown; ";
                }
                break;
            case 4: { // the program inserts, removes or moves a row, moves a column or writes a cell
                Structure = true;
                const Integer To = FR + Pick(G->RowCount() - FR);
                switch (Pick(5)) {
                case 2:
                    G->InsertRows(Row, 1);
                    Steps << "the program inserts row " << Row << "; ";
                    break;
                case 3:
                    if (G->RowCount() > FR + 2 && Removable.count(G->UndoRowKey(Row))) {
                        G->RemoveRows(Row, 1);
                        Steps << "the program removes row " << Row << "; ";
                    }
                    break;
                case 0:
                    G->MoveRow(Row, To);
                    Steps << "the program moves row " << Row << " to " << To << "; ";
                    break;
                case 1: {
                    const Integer ToCol = FC + Pick(G->ColCount() - FC);
                    G->MoveColumn(Col, ToCol);
                    Steps << "the program moves column " << Col << " to " << ToCol << "; ";
                    break;
                }
                case 4: {
                    // A cell of a shown row the program inserted, in a column of the first grid:
                    // what it writes there stays through the undo and redo of every step done so
                    // far.
                    std::vector<Integer> Mine;
                    for (Integer R = FR; R < G->RowCount(); ++R)
                        if (Own.count(G->UndoRowKey(R)))
                            Mine.push_back(R);
                    if (Mine.empty())
                        break;
                    const Integer R = Mine[static_cast<std::size_t>(Pick(static_cast<Integer>(Mine.size())))];
                    const Integer Real = G->RealColIndex(Col);
                    if (!FirstCols.count(G->UndoColKey(Real)))
                        break;
                    const std::string T = "p" + std::to_string(Seed) + "." + std::to_string(Pick(1000));
                    G->SetCells(Real, R, T);
                    const std::pair<Integer, Integer> Key{G->UndoRowKey(R), G->UndoColKey(Real)};
                    const std::string Now = ByKey(G)[Key];
                    for (auto& [L, M] : AtLevel)
                        if (M.count(Key))
                            M[Key] = Now;
                    Steps << "the program writes " << T << " at " << Col << "," << R << "; ";
                    break;
                }
                }
                break;
            }
            default: { // a move of rows within the grid
                const Integer Last = std::min(G->RowCount() - 1, Row + Pick(2)),
                              To = FR + Pick(G->RowCount() - FR);
                const bool Remove = Pick(3) != 0, Insert = Pick(2) == 0;
                G->SetOptions(G->Options() + TGridOptions{goRowSelect});
                G->DragDropSettings()->OleRemoveRows = Remove;
                G->DragDropSettings()->OleInsertRows = Insert;
                dragtest::Drag(G, TGridRect{FC, Row, G->ColCount() - 1, Last}, G, std::max<Integer>(FC, 1),
                               To);
                G->SetOptions(G->Options() - TGridOptions{goRowSelect} + TGridOptions{goEditing});
                G->DragDropSettings()->OleRemoveRows = false;
                G->DragDropSettings()->OleInsertRows = false;
                Steps << "rows " << Row << "-" << Last << " moved to " << To
                      << (Remove ? " removing them" : "") << (Insert ? " inserting rows" : "") << "; ";
                break;
            }
            }
            uitest::PumpUntilIdle();
            if (U->Level() != Before) {
                ++Done;
                AtLevel[U->Level()] = ByKey(G);
                // A row the step opened (a row cut at the grid's end comes back with its key when
                // the grid grows again) is the step's: redo opens it again. A row of the
                // program's whose cells a step wrote takes the step's texts back on undo and redo:
                // the program writes no more there.
                const TByKey& Now = AtLevel[U->Level()];
                const std::set<Integer> RowsWere = Keys(Was, true);
                for (const Integer R : Keys(Now, true))
                    if (!RowsWere.count(R)) {
                        Removable.erase(R);
                        Own.erase(R);
                    }
                for (const auto& [K, V] : Now)
                    if (const auto It = Was.find(K); It != Was.end() && It->second != V)
                        Own.erase(K.first);
            } else if (Structure) {
                ProgramChanged(Was);
            } else if (const std::string D = Differ(ByKey(G), Was); !D.empty()) {
                ADD_FAILURE() << "seed " << Seed << ": " << Steps.str()
                              << "\nthe last step recorded nothing:\n"
                              << D;
                ++Failed;
                AtLevel[U->Level()] = ByKey(G);
            }
        }
        // Undo, with the hidden rows kept hidden or shown first (the rows the steps opened may be
        // all the grid shows).
        if (Pick(2) == 0) {
            const TByKey Was = ByKey(G);
            G->UnHideRowsAll();
            ProgramChanged(Was);
            Steps << "hidden rows shown";
        }
        const Integer Top = U->Level();
        std::string Found;
        // The program's rows and columns shown, inserted or removed since stay through undo and
        // redo: where a step's grid then has other counts of shown rows or columns than it had, the
        // fixed ones are those the program asked for as far as the counts allow, no more the step's.
        auto Reachable = [&](TByKey M) {
            const TByKey Now = ByKey(G);
            if (const auto S = M.find({-2, -3}); S != M.end() && S->second != Now.at({-2, -3})) {
                S->second = Now.at({-2, -3});
                M[{-2, -2}] = Now.at({-2, -2});
            }
            return M;
        };
        auto Check = [&](const char* Way) {
            const auto It = AtLevel.find(U->Level());
            if (It == AtLevel.end())
                Found += std::string(Way) + " stopped at level " + std::to_string(U->Level()) +
                         ", where no step ended\n";
            else if (const std::string D = Differ(ByKey(G), Reachable(It->second)); !D.empty())
                Found += std::string(Way) + " to level " + std::to_string(U->Level()) + ":\n" + D;
        };
        // First back and forth in any order undo allows (a step undone and redone again, several
        // undone before some are redone), then all the way down and up.
        std::ostringstream Walk;
        for (Integer Moves = Pick(2 * Done + 1); Moves > 0 && Found.empty(); --Moves) {
            if (Pick(4) == 0 && G->RowCount() > G->FixedRows()) {
                // The program inserts a row between the undos and redos too.
                const Integer Row = G->FixedRows() + Pick(G->RowCount() - G->FixedRows());
                const TByKey Was = ByKey(G);
                G->InsertRows(Row, 1);
                ProgramChanged(Was);
                Walk << "i" << Row;
            }
            const bool Back = U->CanUndo() && (!U->CanRedo() || Pick(2) == 0);
            if (Back)
                U->Undo();
            else
                U->Redo();
            Walk << (Back ? "u" : "r");
            Check(Back ? "after undo" : "after redo");
        }
        if (!Walk.str().empty())
            Steps << "; undone and redone " << Walk.str();
        while (U->CanUndo() && Found.empty()) {
            U->Undo();
            Check("after undo");
        }
        while (U->CanRedo() && Found.empty()) {
            U->Redo();
            Check("after redo");
        }
        if (Found.empty() && U->Level() != Top)
            Found =
                "redo ended at level " + std::to_string(U->Level()) + ", not " + std::to_string(Top) + "\n";
        if (!Errors.empty()) {
            Found += "error: " + Errors.front() + "\n";
            Errors.clear();
        }
        if (!Found.empty()) {
            ADD_FAILURE() << "seed " << Seed << " (" << Done << " steps recorded): " << Steps.str() << "\n"
                          << Found;
            ++Failed;
        }
        G->Free();
        U->Free();
    }
}

} // namespace filedroptest

namespace filedroptest {

// A move that removes the rows it dragged, undone, gives the rows back under their own keys with
// every text in the column that held it, whichever columns are hidden or were moved since; redo
// removes them again.
TEST_F(FileDrop, UndoOfAMoveThatRemovedRowsGivesThemBackUnderTheirKeys)
{
    struct TCase {
        const char* Name;
        Integer Hidden;  // real column hidden before the move, -1: none
        bool MovedSince; // the program moves a column between the move and undo
    };
    const TCase Cases[] = {
        {"no column hidden", -1, false},
        {"column 1 hidden", 1, false},
        {"column 3 hidden, a column moved since", 3, true},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 5, 7, "t");
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->SetColors(2, 3, TColor(0x0000F0));
        if (K.Hidden >= 0) {
            // A hidden column's texts do not travel: empty, the rows can go.
            for (Integer R = 2; R <= 3; ++R)
                G->SetCells(K.Hidden, R, "");
            G->HideColumn(K.Hidden);
        }
        uitest::PumpUntilIdle();
        const Integer Keys[] = {G->UndoRowKey(2), G->UndoRowKey(3)};
        const TByKey Before = ByKey(G);
        G->SetOptions(G->Options() + TGridOptions{goRowSelect});
        G->DragDropSettings()->OleRemoveRows = true;
        dragtest::Drag(G, TGridRect{1, 2, G->ColCount() - 1, 3}, G, 1, 6);
        for (const Integer Key : Keys)
            ASSERT_LT(G->UndoKeyRow(Key), 0) << "the move removed the row of key " << Key;
        if (K.MovedSince)
            G->MoveColumn(2, 3);
        const TByKey After = ByKey(G);
        U->Undo();
        EXPECT_EQ(Differ(ByKey(G), Before), "") << "after undo";
        U->Redo();
        EXPECT_EQ(Differ(ByKey(G), After), "") << "after redo";
        U->Undo();
        EXPECT_EQ(Differ(ByKey(G), Before), "") << "after undo again";
        EXPECT_TRUE(Errors.empty());
        G->Free();
        U->Free();
    }
}

// A grid told to take no files (OleAcceptFiles off) loads none, whatever else the drag offers
// with it: a file manager offers the file's path as text besides, and a grid that takes text may
// take that text, but the file's contents never reach the grid.
TEST_F(FileDrop, AGridThatTakesNoFilesLoadsNone)
{
    struct TOffer {
        const char* Name;
        bool Text, AcceptText;
    };
    const TOffer Offers[] = {
        {"the file alone", false, true},
        {"the file and its path as text", true, true},
        {"the file and its path as text, text refused too", true, false},
    };
    const std::string Name = Folder.File("refused.csv");
    std::ofstream(Name) << "from,the\nfile,itself\nand,more\n";
    for (const TOffer& K : Offers) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 5, "g");
        G->DragDropSettings()->OleAcceptFiles = false;
        G->DragDropSettings()->OleAcceptText = K.AcceptText;
        uitest::PumpUntilIdle();
        OlePtr<IDataObject> D(CreateDataObject());
        const auto List = dragtest::FileList({Name});
        SetDataBytes(D.get(), CF_HDROP, List.data(), List.size());
        if (K.Text)
            SetDataBytes(D.get(), CF_TEXT, Name.c_str(), Name.size() + 1);
        dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 2, 3), MK_LBUTTON);
        uitest::PumpUntilIdle();
        std::vector<std::string> FromFile;
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount() + G->NumHiddenColumns(); ++C)
                for (const char* T : {"from", "the", "file", "itself", "and", "more"})
                    if (G->Cells(C, R) == T)
                        FromFile.push_back(std::to_string(C) + "," + std::to_string(R) + " \"" + T + "\"");
        EXPECT_EQ(FromFile, std::vector<std::string>{}) << "the file's texts landed in the grid";
        EXPECT_EQ(G->Cells(1, 1), "g1r1") << "the grid's own text is gone";
        G->Free();
    }
}

} // namespace filedroptest

namespace filedroptest {

// Every mix of what another program offers (a file list, text, a link) over every mix of what
// the grid accepts (OleAcceptText, OleAcceptFiles, OleAcceptURLs): a payload whose kind the grid
// refuses never lands, riding along with a kind it takes or not, and a drop of nothing accepted
// leaves the grid as it was.
TEST_F(FileDrop, EachOfferedKindLandsOnlyWhereTheGridAcceptsIt)
{
    const std::string Name = Folder.File("offered.csv");
    std::ofstream(Name) << "fromfile,x\n";
    const std::string Text = "dropped-text";
    for (int Accept = 0; Accept < 8; ++Accept)
        for (int Offer = 1; Offer < 8; ++Offer) {
            const bool AText = Accept & 1, AFiles = Accept & 2, AURLs = Accept & 4;
            // A link's text is read from the plain text offered with it: a link comes with text.
            const bool OFile = Offer & 1, OURL = Offer & 4, OText = (Offer & 2) || OURL;
            SCOPED_TRACE("accepts text " + std::to_string(AText) + " files " + std::to_string(AFiles) +
                         " links " + std::to_string(AURLs) + "; offers file " + std::to_string(OFile) +
                         " text " + std::to_string(OText) + " link " + std::to_string(OURL));
            auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 5, "g");
            G->DragDropSettings()->OleAcceptText = AText;
            G->DragDropSettings()->OleAcceptFiles = AFiles;
            G->DragDropSettings()->OleAcceptURLs = AURLs;
            uitest::PumpUntilIdle();
            std::vector<std::string> Before;
            for (Integer R = 0; R < G->RowCount(); ++R)
                for (Integer C = 0; C < G->ColCount(); ++C)
                    Before.push_back(G->Cells(C, R));
            OlePtr<IDataObject> D(CreateDataObject());
            if (OFile) {
                const auto List = dragtest::FileList({Name});
                SetDataBytes(D.get(), CF_HDROP, List.data(), List.size());
            }
            if (OText)
                SetDataBytes(D.get(), CF_TEXT, Text.c_str(), Text.size() + 1);
            if (OURL)
                SetDataBytes(D.get(), CF_URLFormat(), Text.c_str(), Text.size() + 1);
            dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 2, 3), MK_LBUTTON);
            uitest::PumpUntilIdle();
            bool FileLanded = false, TextLanded = false;
            std::vector<std::string> After;
            for (Integer R = 0; R < G->RowCount(); ++R)
                for (Integer C = 0; C < G->ColCount(); ++C) {
                    After.push_back(G->Cells(C, R));
                    FileLanded |= After.back() == "fromfile";
                    TextLanded |= After.back() == Text;
                }
            if (!AFiles)
                EXPECT_FALSE(FileLanded) << "the file was loaded";
            if (!(AText && OText) && !(AURLs && OURL))
                EXPECT_FALSE(TextLanded) << "refused text landed";
            if (!(AFiles && OFile) && !(AText && OText) && !(AURLs && OURL))
                EXPECT_EQ(After, Before) << "a refused drop changed the grid";
            G->Free();
        }
}

} // namespace filedroptest

namespace filedroptest {

// Undo of a file drop takes back what the drop did and nothing the program did after it: a row the
// program inserts after the drop keeps its place and the text the program wrote there, a row it
// removes stays removed, and every other cell is again what it was before the drop (a row the
// file left out comes back with its texts). Redo writes the file's cells again around the
// program's rows.
TEST_F(FileDrop, UndoOfAFileDropKeepsWhatTheProgramDidAfterIt)
{
    struct TCase {
        const char* Name;
        bool Xls;
        std::function<void(TDidAririzEvar*)> Program;
    };
    const TCase Cases[] = {
        {"csv file, a row inserted and written", false,
         [](TDidAririzEvar* G) {
             G->InsertRows(2, 1);
             G->SetCells(1, 2, "mine");
         }},
        {"xls file, a row inserted at the end and written", true,
         [](TDidAririzEvar* G) {
             G->InsertRows(G->RowCount(), 1);
             G->SetCells(2, G->RowCount() - 1, "mine");
         }},
        {"csv file, a row removed", false, [](TDidAririzEvar* G) { G->RemoveRows(1, 1); }},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* G = PlaceGrid<dragtest::TMoveGrid>(0, 4, 6, "t");
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        for (Integer R = 0; R < 6; ++R)
            for (Integer C = 0; C < 4; ++C)
                G->SetCells(C, R, "g" + std::to_string(C) + "." + std::to_string(R));
        uitest::PumpUntilIdle();
        const TByKey Before = ByKey(G);
        // Three lines of two fields: the grid keeps its columns and loses rows.
        const std::string Name = Folder.File(K.Xls ? "after.xls" : "after.csv");
        std::ofstream(Name) << "a,b\nc,d\ne,f\n";
        Log->Used = VarArrayCreate({1, 3, 1, 2}, varVariant);
        for (Integer L = 0; L < 3; ++L)
            for (Integer F = 0; F < 2; ++F)
                Log->Used.PutElement({L + 1, F + 1}, Variant(AnsiString(1, char('a' + L * 2 + F))));
        Log->UsedRange = "$A$1:$B$3";
        OlePtr<IDataObject> D(CreateDataObject());
        const auto Block = dragtest::FileList({Name});
        SetDataBytes(D.get(), CF_HDROP, Block.data(), Block.size());
        ASSERT_EQ(dragtest::DropFromOutside(G, D.get(), dragtest::CellPoint(G, 1, 1), MK_LBUTTON),
                  DWORD(DROPEFFECT_COPY));
        const TByKey Dropped = ByKey(G);
        ASSERT_LT(Dropped.size(), Before.size()) << "the file left rows out";
        K.Program(G);
        const TByKey Changed = ByKey(G);
        // The grid before the drop as the program's change leaves it: without the row it removed,
        // with the row it inserted (empty in the columns the file left out, which come back).
        auto Follow = [&](TByKey Want) {
            std::set<Integer> RowsDropped, RowsChanged, Cols;
            for (const auto& [P, V] : Dropped)
                RowsDropped.insert(P.first);
            for (const auto& [P, V] : Changed)
                RowsChanged.insert(P.first);
            for (auto It = Want.begin(); It != Want.end();) {
                Cols.insert(It->first.second);
                const bool Gone = RowsDropped.count(It->first.first) && !RowsChanged.count(It->first.first);
                It = Gone ? Want.erase(It) : std::next(It);
            }
            for (const Integer R : RowsChanged)
                if (!RowsDropped.count(R))
                    for (const Integer C : Cols)
                        Want[{R, C}] = Changed.count({R, C}) ? Changed.at({R, C}) : "|";
            return Want;
        };
        U->Undo();
        EXPECT_EQ(Differ(ByKey(G), Follow(Before)), "") << "after undo";
        U->Redo();
        EXPECT_EQ(Differ(ByKey(G), Changed), "") << "after redo";
        EXPECT_TRUE(Errors.empty());
        G->Free();
        U->Free();
    }
}

} // namespace filedroptest
