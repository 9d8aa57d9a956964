// A file read the program cancels from its progress handler (Abort) leaves the grid as it was:
// its cells, its size and, on a grouped grid, its grouping.

#include "RudUvud/tests/GroupedGridFixture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringLists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class CancelledLoadTest : public gridtest::GroupedGridFixture {};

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
