#pragma once

// The fixture grid of the exchange tests (commas, quotes, line breaks, Chinese text, empty
// cells, a merged block, a hidden column) and helpers to run an independent reader over a file.

#include "RudUvud/tests/GridTestSupport.h"
#include "platform/rtl/Streams.h"
#include "platform/testing/Commands.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace exchangetest {

using Table = std::vector<std::vector<std::string>>;

// 5 columns by 5 rows, one fixed row and column. Column 4 is hidden by HideHiddenColumn; the
// block (2, 3)-(3, 3) is merged by Merge.
inline void Fill(TDidAririzEvar* G)
{
    G->SetColCount(5);
    G->SetRowCount(5);
    const char* T[5][5] = {
        {"", "Name", "Prize", "Note", "Hidden"},
        {"1", "Smith, J.", "say \"hi\"", "", "\xe4\xb8\xad\xe6\x96\x87"},
        {"2", "one\r\ntwo", "a & b <c>", "&gt; $5", "h2"},
        {"3", "", "merged", "", "h3"},
        {"4", "\xe7\x8d\x8e\xe5\x93\x81 prize", "", "last", ""},
    };
    for (Integer R = 0; R < 5; ++R)
        for (Integer C = 0; C < 5; ++C)
            G->SetCells(C, R, T[R][C]);
}

// A name in a folder of this run's own, removed with all it holds when the run ends.
inline std::string TempPath(const char* Stem, const char* Ext)
{
    static const uitest::TempFolder Folder("grid-exchange");
    return Folder.File(std::string(Stem) + Ext);
}

// Runs a Python script (/usr/bin/python3) with one argument; its output, records separated by
// 0x1e and fields by 0x1f, comes back as a table.
inline Table RunPython(const std::string& Script, const std::string& Arg)
{
    const std::string Py = TempPath("exchange_py", ".py"), Out = TempPath("exchange_py", ".out");
    {
        std::ofstream(Py, std::ios::binary) << Script;
    }
    const std::string Cmd = "/usr/bin/python3 " + uitest::ShellQuote(Py) + " " + uitest::ShellQuote(Arg) +
                            " > " + uitest::ShellQuote(Out);
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
    const std::string All = uitest::ReadWholeFile(Out);
    std::remove(Py.c_str());
    std::remove(Out.c_str());
    Table Rows;
    if (All.empty())
        return Rows;
    std::string Cell;
    Rows.emplace_back();
    for (char Ch : All) {
        if (Ch == '\x1e') {
            Rows.back().push_back(Cell);
            Cell.clear();
            Rows.emplace_back();
        } else if (Ch == '\x1f') {
            Rows.back().push_back(Cell);
            Cell.clear();
        } else {
            Cell += Ch;
        }
    }
    Rows.back().push_back(Cell);
    return Rows;
}

inline std::string Replace(std::string S, const std::string& From, const std::string& To)
{
    for (std::size_t At = 0; (At = S.find(From, At)) != std::string::npos; At += To.size())
        S.replace(At, From.size(), To);
    return S;
}

// Each pair of a grid's writer and its own reader: From writes, To reads what it wrote, through a
// file of this run or a stream.
struct TSaveLoadFormat {
    const char* Name;
    std::function<void(TDidAririzEvar* From, TDidAririzEvar* To)> Run;
    bool WritesHidden = true; // writes the hidden columns when asked to
    // Carries every real column from the first one written to the last, the hidden ones and the
    // fixed ones on the right included, and is read back at the writer's own first cell, each
    // column into the reader's real column of that index (its hidden columns hidden again after).
    bool WholeRealColumns = false;
};

inline std::vector<TSaveLoadFormat> SaveLoadFormats()
{
    static const std::string File = TempPath("save_load", ".dat");
    return {
        {"native file",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             A->SaveToFile(File);
             B->LoadFromFile(File);
         }},
        {"native stream",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             TMemoryStream S;
             A->SaveToStream(&S);
             S.SetPosition(0);
             B->LoadFromStream(&S);
         },
         false},
        {"cell stream file",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             A->SaveToBinFile(File);
             B->LoadFromBinFile(File);
         },
         true, true},
        {"cell stream",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             TMemoryStream S;
             A->SaveToBinStream(&S);
             S.SetPosition(0);
             B->LoadFromOwnBinStream(&S);
         },
         true, true},
        {"fixed width",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             std::vector<Integer> Widths;
             A->SaveToFixed(File, Widths);
             if (Widths.empty()) // no column written: nothing to read back
                 return;
             std::vector<Integer> Positions{1};
             for (Integer W : Widths)
                 Positions.push_back(Positions.back() + W);
             B->LoadFromFixed(File, Positions);
         }},
        {"XML",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             A->SaveToXML(File, "LIST", "REC", nullptr, true);
             B->LoadFromXML(File);
         }},
        {"CSV",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             A->SaveToCSV(File);
             B->SetCSVReadFirstLine(true);
             B->LoadFromCSV(File);
         }},
    };
}

// The text the exchange tests' grids hold in each cell: its real column and its row.
inline std::string Text(Integer C, Integer R)
{
    return "c" + std::to_string(C) + "r" + std::to_string(R);
}

} // namespace exchangetest
