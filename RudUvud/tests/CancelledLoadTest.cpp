// A file read the program cancels from its progress handler (Abort) leaves the grid as it was:
// its cells, its size and, on a grouped grid, its grouping.

#include "RudUvud/tests/GraphicTestSupport.h"
#include "RudUvud/tests/GroupedGridFixture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringLists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class CancelledLoadTest : public gridtest::GroupedGridFixture {
protected:
    // The grid whole as an image writes it down: fixed cells, shown columns, undo keys, every
    // real row's hidden state, texts, looks and lent graphics, the merged blocks and the rows and
    // columns a smaller count set aside; with the grouping and the counts.
    static std::string Described(TDidAririzEvar* G)
    {
        const auto I = G->TakeGridImage();
        std::ostringstream S;
        S << G->ColCount() << "x" << G->RowCount() << " fixed " << I->FixedC << "," << I->FixedR << " group "
          << G->GroupColumn() << "\nshown";
        for (const Integer C : I->Shown)
            S << ' ' << C;
        S << "\ncolumn keys";
        for (const Integer K : I->ColKeys)
            S << ' ' << K;
        for (std::size_t R = 0; R < I->Texts.size(); ++R) {
            S << "\nrow " << I->RowKeys[R]
              << (I->Hidden[R] ? " hidden at " + std::to_string(I->HideLevels[R]) : "") << ":";
            for (std::size_t C = 0; C < I->Texts[R].size(); ++C) {
                S << " [" << I->Texts[R][C] << "|" << I->Looks[R][C];
                if (const auto& L = I->Lent[R][C])
                    S << "|lent " << L->CellType << " " << static_cast<const void*>(L->Graphic());
                S << "]";
            }
        }
        for (const auto& B : I->Blocks)
            S << "\nblock at " << B.ColKey << "," << B.RowKey << " " << B.Cols << "x" << B.Rows;
        for (const auto* Lines : {&I->CutRows, &I->CutCols})
            for (const auto& L : *Lines) {
                S << "\n"
                  << (Lines == &I->CutRows ? "cut row " : "cut column ") << L.Key << " size " << L.Size
                  << " after " << L.HiddenBefore << " before " << L.NextKey << ":";
                for (const auto& C : L.Cells)
                    S << " [" << C.Key << " " << C.Text << "|" << C.Look << "]";
            }
        return S.str();
    }
};

} // namespace

TEST_F(CancelledLoadTest, AReadCancelledHalfWayLeavesTheGridAsItWas)
{
    // 300 lines of three fields, written as CSV and in the grid's own line format.
    std::string CsvText, NativeText = "3,300\r\n";
    for (int R = 0; R < 300; ++R) {
        CsvText += "p" + std::to_string(R) + ",q,r\r\n";
        NativeText += "0," + std::to_string(R) + ",p" + std::to_string(R) + "\r\n";
    }
    auto Write = [](const std::string& Name, const std::string& Text) {
        const std::string Path = ::testing::TempDir() + Name;
        FILE* F = std::fopen(Path.c_str(), "wb");
        EXPECT_NE(F, nullptr);
        if (F) {
            std::fwrite(Text.data(), 1, Text.size(), F);
            std::fclose(F);
        }
        return Path;
    };
    const std::string Csv = Write("cancelled-load.csv", CsvText);
    const std::string Native = Write("cancelled-load.grid", NativeText);
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Read;
    };
    const Case Cases[] = {
        {"LoadFromCSV", [&](TDidAririzEvar* G) { G->LoadFromCSV(Csv); }},
        {"InsertFromCSV", [&](TDidAririzEvar* G) { G->InsertFromCSV(Csv); }},
        {"LoadFromFile", [&](TDidAririzEvar* G) { G->LoadFromFile(Native); }},
    };
    for (const Case& K : Cases)
        for (const bool Grouped : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (Grouped ? ", grouped" : ", ungrouped"));
            TDidAririzEvar* G = MakeGrid();
            if (Grouped)
                G->Group(2);
            const std::string Was = AllCells(G);
            const Integer Rows = G->RowCount(), Group = G->GroupColumn();
            int Calls = 0;
            // The user presses Cancel once a few percent are read.
            G->OnFileProgress = [&Calls](TObject*, Integer) {
                if (++Calls == 5)
                    Abort();
            };
            EXPECT_THROW(K.Read(G), EAbort);
            G->OnFileProgress = nullptr;
            EXPECT_EQ(G->GroupColumn(), Group);
            EXPECT_EQ(G->RowCount(), Rows);
            EXPECT_EQ(AllCells(G), Was);
            G->Free();
        }
}

// Every reader of the grid hands each cell to the program's OnLoadCell before storing it: a
// cancel from there, half-way, leaves the grid as it was too.
TEST_F(CancelledLoadTest, AReadCancelledFromTheCellHandlerLeavesTheGridAsItWas)
{
    // The files are written by a grid of 30 rows whose cells all differ from MakeGrid's.
    TDidAririzEvar* Source = gridtest::TitledGrid(
        Form, 5, 30, [](Integer C, Integer R) { return "s" + std::to_string(C) + "." + std::to_string(R); });
    const std::string Dir = ::testing::TempDir();
    Source->SaveToCSV(Dir + "cancelled-cell.csv");
    Source->SaveToFile(Dir + "cancelled-cell.grid");
    std::vector<Integer> Widths{8, 8, 8, 8, 8};
    Source->SaveToFixed(Dir + "cancelled-cell.txt", Widths);
    auto Names = std::make_unique<TStringList>();
    for (const char* N : {"a", "b", "c", "d", "e"})
        Names->Add(N);
    Source->SaveToXML(Dir + "cancelled-cell.xml", "list", "record", Names.get());
    TStringStream Native;
    Source->SaveToStream(&Native);
    Source->Free();
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Read;
    };
    const Case Cases[] = {
        {"LoadFromCSV", [&](TDidAririzEvar* G) { G->LoadFromCSV(Dir + "cancelled-cell.csv"); }},
        {"InsertFromCSV", [&](TDidAririzEvar* G) { G->InsertFromCSV(Dir + "cancelled-cell.csv"); }},
        {"LoadFromFixed",
         [&](TDidAririzEvar* G) {
             std::vector<Integer> Positions{1, 9, 17, 25, 33, 41};
             G->LoadFromFixed(Dir + "cancelled-cell.txt", Positions);
         }},
        {"LoadFromFile", [&](TDidAririzEvar* G) { G->LoadFromFile(Dir + "cancelled-cell.grid"); }},
        {"LoadFromStream",
         [&](TDidAririzEvar* G) {
             Native.SetPosition(0);
             G->LoadFromStream(&Native);
         }},
        {"LoadFromXML", [&](TDidAririzEvar* G) { G->LoadFromXML(Dir + "cancelled-cell.xml"); }},
    };
    for (const Case& K : Cases)
        for (const bool Grouped : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (Grouped ? ", grouped" : ", ungrouped"));
            TDidAririzEvar* G = MakeGrid();
            if (Grouped)
                G->Group(2);
            const std::string Was = AllCells(G);
            const Integer Rows = G->RowCount(), Cols = G->ColCount(), Group = G->GroupColumn();
            int Calls = 0;
            G->OnLoadCell = [&Calls](TObject*, Integer, Integer, AnsiString&) {
                if (++Calls == 40)
                    Abort();
            };
            EXPECT_THROW(K.Read(G), EAbort);
            EXPECT_EQ(Calls, 40) << "the read stopped before the cancel";
            G->OnLoadCell = nullptr;
            EXPECT_EQ(G->GroupColumn(), Group);
            EXPECT_EQ(G->RowCount(), Rows);
            EXPECT_EQ(G->ColCount(), Cols);
            EXPECT_EQ(AllCells(G), Was);
            // What the cancel left is the grid's: the same read, not cancelled, loads.
            K.Read(G);
            EXPECT_NE(AllCells(G), Was);
            G->Free();
        }
}

// A read writes over the cells of a grid holding more than texts: looks, a lent graphic, a check
// box, a merged block, a contracted node, a row and a column hidden by hand and a row a smaller
// count set aside (and cuts a column). Cancelled from the cell handler at its first cell, half-way or at its
// last one, it gives all of it back; the same read then holds, and a read cancelled after it gives back what
// that one made, not what was there before it.
TEST_F(CancelledLoadTest, AReadCancelledAnywhereGivesBackEverythingTheGridHeld)
{
    // Files one column narrower than the grid shows: the native file cuts its last column, which
    // holds a lent graphic and half a merged block.
    TDidAririzEvar* Source = gridtest::TitledGrid(
        Form, 3, 12, [](Integer C, Integer R) { return "s" + std::to_string(C) + "." + std::to_string(R); });
    const std::string Dir = ::testing::TempDir();
    Source->SaveToCSV(Dir + "cancelled-rich.csv");
    Source->SaveToFile(Dir + "cancelled-rich.grid");
    std::vector<Integer> Widths{8, 8, 8};
    Source->SaveToFixed(Dir + "cancelled-rich.txt", Widths);
    auto Names = std::make_unique<TStringList>();
    for (const char* N : {"a", "b", "c"})
        Names->Add(N);
    Source->SaveToXML(Dir + "cancelled-rich.xml", "list", "record", Names.get());
    TStringStream Native;
    Source->SaveToStream(&Native);
    Source->Free();
    std::unique_ptr<TBitmap> Lent(graphictest::SolidBitmap(4, 4, clRed));
    auto Rich = [&](bool Grouped) {
        TDidAririzEvar* G = MakeGrid();
        G->SetRowCount(G->RowCount() + 1);
        G->SetCells(1, G->RowCount() - 1, "set aside");
        G->SetColors(1, G->RowCount() - 1, clYellow);
        G->SetRowCount(G->RowCount() - 1);
        G->SetColors(0, 1, clYellow);
        G->SetColors(3, 6, clRed);
        G->AddBitmap(4, 2, Lent.get(), true, haLeft, vaTop);
        G->AddCheckBox(0, 3, true, false);
        G->HideColumn(3);
        if (Grouped) {
            G->Group(2);
            G->HideRow(4);
            return G;
        }
        G->MergeCells(3, 4, 2, 2);
        G->AddNode(6, 3);
        G->ContractNode(6);
        G->HideRow(2);
        return G;
    };
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Read;
    };
    const Case Cases[] = {
        {"LoadFromCSV", [&](TDidAririzEvar* G) { G->LoadFromCSV(Dir + "cancelled-rich.csv"); }},
        {"InsertFromCSV", [&](TDidAririzEvar* G) { G->InsertFromCSV(Dir + "cancelled-rich.csv"); }},
        {"LoadFromFixed",
         [&](TDidAririzEvar* G) {
             std::vector<Integer> Positions{1, 9, 17, 25};
             G->LoadFromFixed(Dir + "cancelled-rich.txt", Positions);
         }},
        {"LoadFromFile", [&](TDidAririzEvar* G) { G->LoadFromFile(Dir + "cancelled-rich.grid"); }},
        {"LoadFromStream",
         [&](TDidAririzEvar* G) {
             Native.SetPosition(0);
             G->LoadFromStream(&Native);
         }},
        {"LoadFromXML", [&](TDidAririzEvar* G) { G->LoadFromXML(Dir + "cancelled-rich.xml"); }},
    };
    // Reads G, cancelling at its At-th cell.
    auto Cancelled = [](const Case& K, TDidAririzEvar* G, int At) {
        int Calls = 0;
        G->OnLoadCell = [&Calls, At](TObject*, Integer, Integer, AnsiString&) {
            if (++Calls == At)
                Abort();
        };
        EXPECT_THROW(K.Read(G), EAbort);
        G->OnLoadCell = nullptr;
        EXPECT_EQ(Calls, At) << "the read stopped before the cancel";
    };
    for (const Case& K : Cases)
        for (const bool Grouped : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (Grouped ? ", grouped" : ", ungrouped"));
            int Cells = 0;
            {
                TDidAririzEvar* G = Rich(Grouped);
                G->OnLoadCell = [&Cells](TObject*, Integer, Integer, AnsiString&) { ++Cells; };
                K.Read(G);
                G->Free();
            }
            ASSERT_GE(Cells, 3);
            for (const int At : {1, Cells / 2, Cells}) {
                SCOPED_TRACE("cancelled at cell " + std::to_string(At) + " of " + std::to_string(Cells));
                TDidAririzEvar* G = Rich(Grouped);
                const std::string Was = Described(G);
                Cancelled(K, G, At);
                EXPECT_EQ(Described(G), Was);
                K.Read(G);
                const std::string Read = Described(G);
                EXPECT_NE(Read, Was);
                Cancelled(K, G, At);
                EXPECT_EQ(Described(G), Read);
                G->Free();
            }
        }
}
