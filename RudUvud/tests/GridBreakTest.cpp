// Orders and combinations of grid operations the other tests leave out: grouped grids whose rows
// and columns a smaller count sets aside, and undo reaching such cells.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "platform/win/StdControls.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace gridbreak {

constexpr Integer Rows = 8;
constexpr Integer Cols = 6;

// Column 2 runs A A B B B C C C down the rows; every other cell of row N and column C "cCrN".
std::string Initial(Integer C, Integer Id)
{
    if (C == 2)
        return Id <= 2 ? "A" : Id <= 5 ? "B" : "C";
    return "c" + std::to_string(C) + "r" + std::to_string(Id);
}

class GridBreakTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    // A fixed title row "h0".."h5" over eight rows; column 0 holds each row's id "rN".
    TDidAririzEvar* MakeGrid()
    {
        return gridtest::TitledGrid(Form, Cols, Rows, [](Integer C, Integer R) {
            return C == 0 ? "r" + std::to_string(R) : Initial(C, R);
        });
    }
    // Each row below the titles by its id, with its texts by column title; hidden rows and
    // columns included.
    static std::map<std::string, std::string> UserRows(TDidAririzEvar* G)
    {
        std::map<std::string, std::string> M;
        for (Integer R = 1; R < G->TotalRowCount(); ++R) {
            std::string Line;
            for (Integer C = 1; C < G->TotalColCount(); ++C)
                Line += G->GetCellsEx(C, 0) + "=" + G->GetCellsEx(C, R) + " ";
            M[G->GetCellsEx(0, R)] += Line;
        }
        return M;
    }
    // The colour of each shown row's cells below the titles by its id, by column title.
    static std::map<std::string, std::string> UserColours(TDidAririzEvar* G)
    {
        std::map<std::string, std::string> M;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            if (std::string(G->Cells(0, R)).empty())
                continue;
            std::string Line;
            for (Integer C = 1; C < G->ColCount(); ++C)
                if (const std::string Title = G->Cells(C, 0); !Title.empty())
                    Line += Title + "=" + std::to_string(G->GetColors(C, R)) + " ";
            M[G->Cells(0, R)] += Line;
        }
        return M;
    }
    // The user types T into display cell (C, R) and presses Enter.
    static void Type(TDidAririzEvar* G, Integer C, Integer R, const std::string& T)
    {
        G->SetFocus();
        uitest::PumpUntilIdle();
        G->GotoCell(C, R);
        uitest::PressKey(VK_F2);
        SendMessage(GetFocus(), EM_SETSEL, 0, -1);
        uitest::TypeText(T);
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
    }
    TForm* Form = nullptr;
};

// Rows a smaller row count sets aside while the grid is grouped come back, once it is ungrouped,
// with their own values of the grouped column; a group's header or summary set aside with them
// never comes back as a row of the user's.
TEST_F(GridBreakTest, RowsSetAsideWhileGroupedComeBackWithTheirGroupedValues)
{
    for (const bool Summary : {false, true}) {
        SCOPED_TRACE(Summary ? "with summaries" : "headers only");
        TDidAririzEvar* G = MakeGrid();
        G->Grouping()->Summary = Summary;
        const auto Before = UserRows(G);
        G->Group(2);
        // The last five rows go aside: rows r6..r8 and group C's header (and summary) among them.
        G->SetRowCount(G->RowCount() - 5);
        G->UnGroup();
        G->SetRowCount(Rows + 1);
        EXPECT_EQ(G->TotalRowCount(), Rows + 1);
        EXPECT_EQ(UserRows(G), Before);
        G->Free();
    }
}

// Undo and redo reach a cell whose row or column a smaller count set aside since the change: once
// the row or column comes back, the cell holds what the undo or redo gave it.
TEST_F(GridBreakTest, UndoReachesACellASmallerCountSetAside)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> SetAside;
    };
    const Case Cases[] = {
        {"its row set aside", [](TDidAririzEvar* G) { G->SetRowCount(Rows); }},
        {"its column set aside", [](TDidAririzEvar* G) { G->SetColCount(3); }},
        // The row's line holds the cell: the column's must not take a second one.
        {"its row, then its column set aside",
         [](TDidAririzEvar* G) {
             G->SetRowCount(Rows);
             G->SetColCount(3);
         }},
        {"its column, then its row set aside",
         [](TDidAririzEvar* G) {
             G->SetColCount(3);
             G->SetRowCount(Rows);
         }},
    };
    for (const Case& K : Cases)
        for (const bool RowFirst : {true, false}) {
            SCOPED_TRACE(std::string(K.Name) +
                         (RowFirst ? ", the row back first" : ", the column back first"));
            TDidAririzEvar* G = MakeGrid();
            auto* U = New<TRudUvudUndoRedo>(Form);
            G->SetUndoRedo(U);
            G->SetOptions(G->Options() + TGridOptions{goEditing});
            auto BringBack = [&] {
                if (!RowFirst)
                    G->SetColCount(Cols);
                G->SetRowCount(Rows + 1);
                G->SetColCount(Cols);
            };
            Type(G, 3, 8, "x");
            ASSERT_EQ(G->Cells(3, 8), "x");
            K.SetAside(G);
            U->Undo();
            BringBack();
            EXPECT_EQ(G->Cells(3, 8), "c3r8");
            K.SetAside(G);
            U->Redo();
            BringBack();
            EXPECT_EQ(G->Cells(3, 8), "x");
            G->Free();
            U->Free();
        }
}

// Rows a smaller row count set aside before Group, brought back while the grid is grouped, keep
// their own values of the grouped column through UnGroup: they do not take the value of the
// group they land in.
TEST_F(GridBreakTest, RowsSetAsideBeforeGroupKeepTheirValuesWhenBroughtBackWhileGrouped)
{
    for (const bool Summary : {false, true}) {
        SCOPED_TRACE(Summary ? "with summaries" : "headers only");
        TDidAririzEvar* G = MakeGrid();
        G->Grouping()->Summary = Summary;
        const auto Before = UserRows(G);
        G->SetRowCount(6); // r6, r7 and r8, the rows of value C, go aside
        G->Group(2);
        G->SetRowCount(G->RowCount() + 3);
        G->UnGroup();
        EXPECT_EQ(G->TotalRowCount(), Rows + 1);
        EXPECT_EQ(UserRows(G), Before);
        G->Free();
    }
}

// A hidden row (column) stays when a smaller count sets the shown ones around it aside; whether it
// is shown again before or after they come back, every row (column) stands in its own order again.
TEST_F(GridBreakTest, RowsAndColumnsSetAsideAroundAHiddenOneComeBackInTheirOrder)
{
    for (const bool ByCols : {false, true})
        for (const bool ShownFirst : {true, false}) {
            SCOPED_TRACE(std::string(ByCols ? "columns" : "rows") +
                         (ShownFirst ? ", shown before the count grows" : ", shown after the count grows"));
            TDidAririzEvar* G = MakeGrid();
            auto ShowAll = [&] { ByCols ? G->UnHideColumnsAll() : G->UnHideRowsAll(); };
            auto Count = [&](Integer N) { ByCols ? G->SetColCount(N) : G->SetRowCount(N); };
            // r7 (h4) hidden; r6 and r8 (h3 and h5) go aside, r7 (h4) stays.
            if (ByCols)
                G->HideColumn(4);
            else
                G->HideRow(7);
            Count(ByCols ? 3 : 6);
            if (ShownFirst)
                ShowAll();
            Count((ByCols ? Cols : Rows + 1) - (ShownFirst ? 0 : 1));
            ShowAll();
            std::string Order;
            for (Integer I = 1; I < (ByCols ? G->ColCount() : G->RowCount()); ++I)
                Order += (ByCols ? G->Cells(I, 0) : G->Cells(0, I)) + " ";
            EXPECT_EQ(Order, ByCols ? "h1 h2 h3 h4 h5 " : "r1 r2 r3 r4 r5 r6 r7 r8 ");
            G->Free();
        }
}

// Columns a smaller column count sets aside while grouped, the one before the grouped column
// among them, come back in their order: UnGroup puts the grouped column back after the column
// that stood before it, not before that column.
TEST_F(GridBreakTest, ColumnsSetAsideWhileGroupedComeBackInTheirOrder)
{
    for (const bool Hidden : {false, true}) {
        // Hidden: h4 is hidden before and stays, and is shown again before the columns come back.
        SCOPED_TRACE(Hidden ? "h4 hidden" : "none hidden");
        TDidAririzEvar* G = MakeGrid();
        G->Group(2);
        if (Hidden)
            G->HideColumn(3); // h4, the grouped column out of the grid
        G->SetColCount(1);    // h1, h3, h4 and h5 go aside (h4 stays when hidden)
        G->UnGroup();
        G->UnHideColumnsAll();
        G->SetColCount(Cols);
        std::string Titles;
        for (Integer C = 0; C < G->ColCount(); ++C)
            Titles += G->Cells(C, 0) + " ";
        EXPECT_EQ(Titles, "h0 h1 h2 h3 h4 h5 ");
        EXPECT_EQ(G->Cells(1, 4), "c1r4");
        EXPECT_EQ(G->Cells(2, 4), "B");
        G->Free();
    }
}

// A sub-grouped column that a smaller column count sets aside keeps the values the sub-group took
// out of its cells: once ungrouped and brought back, every row holds its own value again.
TEST_F(GridBreakTest, SubGroupedColumnSetAsideComesBackWithItsValues)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> TakeBack;
    };
    const Case Cases[] = {
        {"UnGroup", [](TDidAririzEvar* G) { G->UnGroup(); }},
        {"SubUnGroup, then UnGroup",
         [](TDidAririzEvar* G) {
             G->SubUnGroup(2);
             G->UnGroup();
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid();
        // Column 3 holds runs of its own inside the groups: s0, s1, s1, s2, s2, s3, s3, s4.
        for (Integer R = 1; R <= Rows; ++R)
            G->SetCells(3, R, "s" + std::to_string(R / 2));
        const auto Before = UserRows(G);
        G->Group(2);
        G->SubGroup(2);    // h3, shown second now
        G->SetColCount(2); // h3, h4 and h5 go aside
        K.TakeBack(G);
        G->SetColCount(Cols);
        EXPECT_EQ(UserRows(G), Before);
        G->Free();
    }
}

// Grouped grids whose rows and columns smaller counts set aside and larger ones bring back, at
// random points of a session of Group, SubGroup, summaries, hidden rows, SubUnGroup and UnGroup,
// with pastes of coloured cells and their undo and redo in between: once the grid is ungrouped,
// every paste undone, and the grid shown and brought back whole, every row holds its own texts
// and colours (by its id in column 0) and no row grouping made is left. SET_ASIDE_SEEDS sets the
// number of seeds.
TEST_F(GridBreakTest, SetAsideRowsAndColumnsKeepTheirTextsThroughGrouping)
{
    const char* E = std::getenv("SET_ASIDE_SEEDS");
    const int Seeds = E ? std::atoi(E) : 40;
    for (int Seed = 1; Seed <= Seeds; ++Seed) {
        std::mt19937 Rng(static_cast<unsigned>(Seed));
        auto Pick = [&Rng](Integer N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        const Integer N = 4 + Pick(7);
        // Column 2 and 3 of few values (the grouped and sub-grouped ones), the others unique.
        std::vector<std::vector<std::string>> Texts(static_cast<size_t>(N + 1));
        for (Integer R = 1; R <= N; ++R)
            for (Integer C = 0; C < Cols; ++C)
                Texts[static_cast<size_t>(R)].push_back(
                    C == 0   ? "r" + std::to_string(R)
                    : C == 2 ? std::string(1, static_cast<char>('A' + Pick(3)))
                    : C == 3 ? "s" + std::to_string(Pick(3))
                             : "c" + std::to_string(C) + "r" + std::to_string(R));
        TDidAririzEvar* G = gridtest::TitledGrid(Form, Cols, N, [&](Integer C, Integer R) {
            return Texts[static_cast<size_t>(R)][static_cast<size_t>(C)];
        });
        G->Grouping()->Summary = Pick(2) == 1;
        // Pastes come from a grid of one coloured cell, with its colour, and are undo steps.
        G->SetOptions(G->Options() + TGridOptions{goEditing});
        G->Navigation()->AllowFmtClipboard = true;
        G->Navigation()->AllowClipboardRowGrow = false;
        G->Navigation()->AllowClipboardColGrow = false;
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        TDidAririzEvar* Source = gridtest::NewShownGrid(Form, 3, 3);
        Source->Navigation()->AllowFmtClipboard = true;
        const auto Before = UserRows(G);
        const auto BeforeColours = UserColours(G);
        std::string Log;
        bool SubGrouped = false;
        for (int Step = 0; Step < 14; ++Step) {
            const bool Grouped = G->GroupColumn() != -1;
            switch (Pick(12)) {
            case 0:
                if (!Grouped) {
                    Log += "Group ";
                    G->Group(2);
                }
                break;
            case 1:
                if (Grouped && !SubGrouped && G->ColCount() > 2) {
                    Log += "SubGroup ";
                    G->SubGroup(2);
                    SubGrouped = true;
                }
                break;
            case 2:
                if (Grouped) {
                    Log += "UnGroup ";
                    G->UnGroup();
                    SubGrouped = false;
                }
                break;
            case 3:
                if (SubGrouped) {
                    Log += "SubUnGroup ";
                    G->SubUnGroup(2);
                    SubGrouped = false;
                }
                break;
            case 4:
            case 5:
                if (G->RowCount() > 2) {
                    const Integer K = 1 + Pick(std::min<Integer>(4, G->RowCount() - 2));
                    Log += "Rows-" + std::to_string(K) + " ";
                    G->SetRowCount(G->RowCount() - K);
                }
                break;
            case 6: {
                const Integer K = 1 + Pick(3);
                Log += "Rows+" + std::to_string(K) + " ";
                G->SetRowCount(G->RowCount() + K);
                break;
            }
            case 7:
                if (Pick(2) && G->ColCount() > 1) {
                    const Integer K = 1 + Pick(G->ColCount() - 1);
                    Log += "Cols-" + std::to_string(K) + " ";
                    G->SetColCount(G->ColCount() - K);
                } else {
                    const Integer K = 1 + Pick(3);
                    Log += "Cols+" + std::to_string(K) + " ";
                    G->SetColCount(G->ColCount() + K);
                }
                break;
            case 8:
                if (Pick(3) == 0) {
                    Log += "ShowAll ";
                    G->UnHideRowsAll();
                } else if (G->RowCount() > 2) {
                    const Integer R = 1 + Pick(G->RowCount() - 1);
                    Log += "Hide" + std::to_string(R) + " ";
                    G->HideRow(R);
                }
                break;
            case 9:
                if (G->RowCount() > 1 && G->ColCount() > 1) {
                    const Integer C = 1 + Pick(G->ColCount() - 1), R = 1 + Pick(G->RowCount() - 1);
                    Log += "Paste" + std::to_string(C) + "," + std::to_string(R) + " ";
                    Source->SetCells(1, 1, "p" + std::to_string(Step));
                    Source->SetColors(1, 1, TColor(0x000080 + 0x100 * Step));
                    Source->SetSelection(TGridRect{1, 1, 1, 1});
                    Source->CopySelectionToClipboard();
                    G->SetSelection(TGridRect{C, R, C, R});
                    G->PasteSelectionFromClipboard();
                }
                break;
            case 10:
                if (U->CanUndo()) {
                    Log += "Undo ";
                    U->Undo();
                }
                break;
            case 11:
                if (U->CanRedo()) {
                    Log += "Redo ";
                    U->Redo();
                }
                break;
            }
        }
        if (G->GroupColumn() != -1)
            G->UnGroup();
        while (U->CanUndo())
            U->Undo();
        G->UnHideRowsAll();
        G->SetRowCount(G->RowCount() + 4 * N);
        G->SetColCount(std::max<Integer>(G->ColCount(), Cols + 4));
        // Rows and columns the counts added hold nothing: only the user's rows count, and a row
        // or column of no id or title holding a text came from no one.
        std::map<std::string, std::string> After;
        bool Stray = false;
        for (Integer R = 1; R < G->TotalRowCount(); ++R) {
            const std::string Id = G->GetCellsEx(0, R);
            std::string Line;
            for (Integer C = 1; C < G->TotalColCount(); ++C) {
                const std::string Title = G->GetCellsEx(C, 0), Text = G->GetCellsEx(C, R);
                if (!Title.empty())
                    Line += Title + "=" + Text + " ";
                // A row added while grouped (sub-grouped) takes the value of the group (sub-group)
                // it stood in.
                Stray = Stray ||
                        ((Title.empty() || (Id.empty() && Title != "h2" && Title != "h3")) && !Text.empty());
            }
            if (!Id.empty())
                After[Id] += Line;
        }
        ASSERT_EQ(After, Before) << "seed " << Seed << ": " << Log;
        ASSERT_FALSE(Stray) << "seed " << Seed << ": a row or column of no one's texts came back: " << Log;
        ASSERT_EQ(UserColours(G), BeforeColours) << "seed " << Seed << ": " << Log;
        G->Free();
        Source->Free();
        U->Free();
    }
}

} // namespace gridbreak
