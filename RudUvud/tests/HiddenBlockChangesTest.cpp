// Merged blocks with hidden rows or columns in them, their first ones too, through row and column
// changes and grouping: hiding is only a view, so a change made while rows or columns are hidden
// and shown again after leaves the same grid as the change made with everything shown.

#include "RudUvud/core/UndoRedo.h"
#include "RudUvud/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace hiddenblock {

constexpr Integer Cols = 7;
constexpr Integer DataRows = 10;

std::string Text(Integer C, Integer R)
{
    if (C == 0)
        return "id" + std::to_string(R);
    if (C == 1) // runs of equal values for grouping
        return "g" + std::to_string((R - 1) / 3);
    return "r" + std::to_string(R) + "c" + std::to_string(C);
}

TDidAririzEvar* MakeGrid(TForm* Form)
{
    return gridtest::TitledGrid(Form, Cols, DataRows, Text);
}

// A change whose row or column is hidden is left out.
struct NotShown {};

// Display row of the row whose id is Id.
Integer RowOf(TDidAririzEvar* G, const std::string& Id)
{
    for (Integer R = 0; R < G->RowCount(); ++R)
        if (G->GetCellsEx(0, G->RealRowIndex(R)) == Id)
            return R;
    throw NotShown{};
}

// Display column whose title is Title.
Integer ColOf(TDidAririzEvar* G, const std::string& Title)
{
    for (Integer C = 0; C < G->ColCount(); ++C)
        if (G->GetCellsEx(G->RealColIndex(C), 0) == Title)
            return C;
    throw NotShown{};
}

// Everything shown: per row each cell's own text and the row and column title of its base cell.
std::string Picture(TDidAririzEvar* G)
{
    G->UnHideRowsAll();
    G->UnHideColumnsAll();
    std::string S = "rows " + std::to_string(G->RowCount()) + " cols " + std::to_string(G->ColCount()) +
                    " group " + std::to_string(G->GroupColumn());
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S += "\n" + G->Cells(0, R) + ":";
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const TPoint B = G->BaseCell(C, R);
            S += " " + G->GetCellsEx(G->RealColIndex(C), G->RealRowIndex(R));
            if (B.X != C || B.Y != R)
                S += "<" + G->Cells(0, B.Y) + "/" + G->Cells(B.X, 0) + ">";
        }
    }
    // Split, every cell shows its own text.
    for (Integer R = 0; R < G->RowCount(); ++R)
        for (Integer C = 0; C < G->ColCount(); ++C)
            if (G->IsMergedCell(C, R) && G->IsBaseCell(C, R))
                G->SplitCells(C, R);
    S += "\nsplit";
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S += "\n";
        for (Integer C = 0; C < G->ColCount(); ++C)
            S += " " + G->Cells(C, R);
    }
    return S;
}

struct Hide {
    std::vector<std::string> Rows, Titles;
};

void Apply(TDidAririzEvar* G, const Hide& H)
{
    for (const std::string& Id : H.Rows)
        G->HideRow(RowOf(G, Id));
    for (const std::string& T : H.Titles)
        G->HideColumn(ColOf(G, T));
}

using Change = std::function<void(TDidAririzEvar*)>;

struct Named {
    const char* Name;
    Change Do;
};

// Changes addressed by row id and column title so they mean the same with rows hidden.
const std::vector<Named>& Changes()
{
    static const std::vector<Named> V = {
        {"remove a column of the block", [](TDidAririzEvar* G) { G->RemoveCols(ColOf(G, "h4"), 1); }},
        {"remove the column after the block", [](TDidAririzEvar* G) { G->RemoveCols(ColOf(G, "h5"), 1); }},
        {"insert a column inside the block", [](TDidAririzEvar* G) { G->InsertCols(ColOf(G, "h4"), 1); }},
        {"move a column of the block out",
         [](TDidAririzEvar* G) { G->MoveColumn(ColOf(G, "h4"), ColOf(G, "h6")); }},
        {"move a column into the block",
         [](TDidAririzEvar* G) { G->MoveColumn(ColOf(G, "h6"), ColOf(G, "h4")); }},
        {"swap a block column with an outside one",
         [](TDidAririzEvar* G) {
             G->SwapColumns(G->RealColIndex(ColOf(G, "h4")), G->RealColIndex(ColOf(G, "h6")));
         }},
        {"remove a row of the block", [](TDidAririzEvar* G) { G->RemoveRows(RowOf(G, "id4"), 1); }},
        {"remove the row below the block", [](TDidAririzEvar* G) { G->RemoveRows(RowOf(G, "id6"), 1); }},
        {"insert a row inside the block", [](TDidAririzEvar* G) { G->InsertRows(RowOf(G, "id4"), 1); }},
        {"insert a row at the block's last row",
         [](TDidAririzEvar* G) { G->InsertRows(RowOf(G, "id5"), 1); }},
        {"move a row of the block down out",
         [](TDidAririzEvar* G) { G->MoveRow(RowOf(G, "id4"), RowOf(G, "id8")); }},
        {"move a row into the block",
         [](TDidAririzEvar* G) { G->MoveRow(RowOf(G, "id8"), RowOf(G, "id4")); }},
        {"move the block's last row up",
         [](TDidAririzEvar* G) { G->MoveRow(RowOf(G, "id5"), RowOf(G, "id1")); }},
        {"swap a block row with an outside one",
         [](TDidAririzEvar* G) { G->SwapRows(RowOf(G, "id4"), RowOf(G, "id8")); }},
        {"group and ungroup",
         [](TDidAririzEvar* G) {
             G->Group(1);
             G->UnGroup();
         }},
        {"group, subgroup, subungroup, ungroup",
         [](TDidAririzEvar* G) {
             G->Group(1);
             G->SubGroup(ColOf(G, "h6"));
             G->SubUnGroup(G->SubGroupColumns().front());
             G->UnGroup();
         }},
    };
    return V;
}

// What a change gives with nothing hidden, to compare with the same change made while H is
// hidden. A column inserted at a shown column's place right after a hidden column opens right
// after the shown column before it, ahead of the hidden one (it follows what the user sees): with
// h3 hidden, inserting at h4 opens the column between h2 and h3, which with nothing hidden is
// the insert at h3's place. Both lie inside the block over h2-h4.
Change Unhidden(const Named& K, const Hide& H)
{
    if (std::string(K.Name) == "insert a column inside the block" &&
        std::find(H.Titles.begin(), H.Titles.end(), "h3") != H.Titles.end())
        return [](TDidAririzEvar* G) { G->InsertCols(ColOf(G, "h3"), 1); };
    return K.Do;
}

class HiddenBlockChangesTest : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

} // namespace hiddenblock

namespace hiddenblock {

// Everything shown: per row the row and column title of each cell's base cell.
std::string Shape(TDidAririzEvar* G)
{
    G->UnHideRowsAll();
    G->UnHideColumnsAll();
    std::string S;
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S += "\n" + G->Cells(0, R) + ":";
        for (Integer C = 0; C < G->ColCount(); ++C) {
            const TPoint B = G->BaseCell(C, R);
            S += " " + G->Cells(0, B.Y) + "/" + G->Cells(B.X, 0);
        }
    }
    return S;
}

// A column inserted inside a merged block (h2-h4 over id3-id5) next to a column of the block
// that is hidden: once shown again every cell of the block, the new column's too, lies in the
// one block.
TEST_F(HiddenBlockChangesTest, ColumnInsertedBesideAHiddenColumnOfABlockStaysInTheBlock)
{
    struct Case {
        const char* Name;
        const char* Hidden;
        const char* At; // the new column opens at this column's place
    };
    const Case Cases[] = {
        {"a middle column hidden, inserted at the next one", "h3", "h4"},
        {"the last column hidden, inserted at the middle one", "h4", "h3"},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid(Form);
        G->MergeCells(2, 3, 3, 3);
        G->HideColumn(ColOf(G, K.Hidden));
        G->InsertCols(ColOf(G, K.At), 1);
        const std::string S = Shape(G);
        ASSERT_EQ(G->ColCount(), Cols + 1);
        std::string Bad;
        for (Integer R = RowOf(G, "id3"); R <= RowOf(G, "id5"); ++R)
            for (Integer C = 2; C <= 5; ++C)
                if (G->BaseCell(C, R).X != 2 || G->BaseCell(C, R).Y != RowOf(G, "id3"))
                    Bad += " " + std::to_string(C) + "," + G->Cells(0, R);
        EXPECT_EQ(Bad, "") << "cells out of the block; base cells by row and column title:" << S;
        G->Free();
    }
}

// A block merged over hidden rows and split again leaves the cells of those rows looking as the
// cells of its shown rows do (the grid's font and colour), as if every row had been shown.
TEST_F(HiddenBlockChangesTest, BlockSplitOverHiddenRowsLeavesThemTheGridsLook)
{
    const struct {
        const char* Name;
        std::vector<std::string> Rows;
    } Cases[] = {
        {"one row hidden in the block", {"id3"}},
        {"two rows hidden in the block", {"id3", "id4"}},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Name);
        std::vector<std::string> Looks;
        for (const bool Hidden : {false, true}) {
            TDidAririzEvar* G = MakeGrid(Form);
            G->Font()->SetColor(TColor(0x102030));
            G->SetColor(TColor(0xE0F0D0));
            if (Hidden)
                Apply(G, Hide{K.Rows, {}});
            const Integer Top = RowOf(G, "id2"), Bottom = RowOf(G, "id5");
            G->MergeCells(2, Top, 2, Bottom - Top + 1);
            G->SplitCells(2, Top);
            G->UnHideRowsAll();
            const auto Image = G->TakeGridImage();
            std::string L;
            for (Integer R = 2; R <= 5; ++R)
                for (Integer C = 2; C <= 3; ++C)
                    L += Image->Looks[static_cast<size_t>(R)][static_cast<size_t>(C)] + "|";
            Looks.push_back(L);
            G->Free();
        }
        EXPECT_EQ(Looks[1], Looks[0]);
    }
}

} // namespace hiddenblock

namespace hiddenblock {

// A merged block, rows or columns hidden in it or not, through Group by h1 and UnGroup: once all
// is shown again every block holds exactly the cells it held.
TEST_F(HiddenBlockChangesTest, GroupAndUnGroupKeepAMergedBlocksCells)
{
    struct Case {
        const char* Name;
        const char* Top; // the block's first row, three columns wide from h2
        Integer Rows;
        Hide H;             // hidden before Group
        bool Later = false; // hidden once grouped instead
    };
    const Case Cases[] = {
        {"inside one group", "id4", 2, {}},
        {"over two groups", "id3", 2, {}},
        {"over two groups, three rows", "id3", 3, {}},
        {"inside one group, its first row hidden", "id4", 2, {{"id4"}, {}}},
        {"inside one group, its last row hidden", "id4", 2, {{"id5"}, {}}},
        {"inside one group, its first column hidden", "id4", 2, {{}, {"h2"}}},
        {"inside one group, its middle column hidden", "id4", 2, {{}, {"h3"}}},
        {"inside one group, a column after it hidden", "id4", 2, {{}, {"h5"}}},
        {"inside one group, its first column hidden once grouped", "id4", 2, {{}, {"h2"}}, true},
        {"inside one group, its first row hidden once grouped", "id4", 2, {{"id4"}, {}}, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid(Form);
        G->MergeCells(2, RowOf(G, K.Top), 3, K.Rows);
        const std::string Before = Shape(G);
        if (!K.Later)
            Apply(G, K.H);
        G->Group(ColOf(G, "h1"));
        if (K.Later)
            Apply(G, K.H);
        G->UnGroup();
        EXPECT_EQ(Shape(G), Before);
        G->Free();
    }
}

} // namespace hiddenblock

namespace hiddenblock {

// A merged block over two data rows of one group: while grouped by h1 it covers both rows, and
// after a SubGroup and SubUnGroup (nothing else between) it covers both still.
TEST_F(HiddenBlockChangesTest, GroupedGridKeepsAMergedBlocksRows)
{
    struct Case {
        const char* Name;
        const char* First; // the block's first column, three columns wide over id4 and id5
        const char* Sub;   // column sub-grouped and sub-ungrouped, "" none
        Hide H;            // hidden before
    };
    const Case Cases[] = {
        {"over the column that takes the header texts", "h2", "", {}},
        {"beside that column", "h3", "", {}},
        {"its first column hidden", "h3", "", {{}, {"h3"}}},
        {"sub-grouped by a column after it", "h3", "h6", {}},
        {"sub-grouped by a column of it", "h2", "h3", {}},
        {"its first column hidden, sub-grouped", "h3", "h6", {{}, {"h3"}}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid(Form);
        G->MergeCells(ColOf(G, K.First), RowOf(G, "id4"), 3, 2);
        Apply(G, K.H);
        G->Group(ColOf(G, "h1"));
        if (*K.Sub) {
            G->SubGroup(ColOf(G, K.Sub));
            G->SubUnGroup(G->SubGroupColumns().front());
        }
        const std::string S = Shape(G);
        const Integer Top = RowOf(G, "id4"), Left = ColOf(G, K.First);
        std::string Bad;
        for (Integer R = Top; R <= RowOf(G, "id5"); ++R)
            for (Integer C = Left; C < Left + 3; ++C)
                if (G->BaseCell(C, R).X != Left || G->BaseCell(C, R).Y != Top)
                    Bad += " " + G->Cells(C, 0) + "," + G->Cells(0, R);
        EXPECT_EQ(Bad, "") << "cells out of the block; base cells by row and column title:" << S;
        G->Free();
    }
}

} // namespace hiddenblock

namespace hiddenblock {

// What a cancelled call must leave as it found, hidden rows and columns kept hidden: counts,
// grouping, every real cell's text, what is hidden, per shown row its node span and each shown
// cell's base cell.
std::string State(TDidAririzEvar* G)
{
    std::string S = "rows " + std::to_string(G->RowCount()) + "/" + std::to_string(G->TotalRowCount()) +
                    " cols " + std::to_string(G->ColCount()) + "/" + std::to_string(G->TotalColCount()) +
                    " group " + std::to_string(G->GroupColumn()) + " subs";
    for (Integer C : G->SubGroupColumns())
        S += " " + std::to_string(C);
    for (Integer R = 0; R < G->TotalRowCount(); ++R) {
        S += "\n" + std::string(G->IsHiddenRow(R) ? "h" : "-");
        for (Integer C = 0; C < G->TotalColCount(); ++C)
            S += "|" + G->GetCellsEx(C, R);
    }
    S += "\nhidden cols ";
    for (Integer C = 0; C < G->TotalColCount(); ++C)
        S += G->IsHiddenColumn(C) ? "h" : "-";
    for (Integer R = 0; R < G->RowCount(); ++R) {
        S += "\n" + (G->IsNode(R) ? "N" + std::to_string(G->GetNodeSpan(R)) : std::string("-"));
        for (Integer C = 0; C < G->ColCount(); ++C)
            S += " " + std::to_string(G->BaseCell(C, R).X) + "," + std::to_string(G->BaseCell(C, R).Y);
    }
    return S;
}

// Grouped grids with merged blocks whose first row or column is hidden, or with columns hidden
// around the grouped one: a grouping call the listener cancels at its first or second notice
// leaves the grid as it was, and once everything is shown it is the grid the call never touched.
TEST_F(HiddenBlockChangesTest, CancelledGroupingCallOverHiddenRowsAndColumnsChangesNothing)
{
    struct Setup {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Setup Setups[] = {
        {"a block's first row hidden",
         [](TDidAririzEvar* G) {
             G->MergeCells(3, 4, 3, 2); // h3-h5 over id4, id5
             G->Group(1);
             G->HideRow(RowOf(G, "id4"));
         }},
        {"a block's first column hidden",
         [](TDidAririzEvar* G) {
             G->MergeCells(3, 4, 3, 2);
             G->Group(1);
             G->HideColumn(ColOf(G, "h3"));
         }},
        {"columns hidden before and after the grouped one",
         [](TDidAririzEvar* G) {
             G->HideColumn(2);
             G->HideColumn(ColOf(G, "h5"));
             G->Group(ColOf(G, "h3"));
         }},
        {"a middle column hidden after grouping",
         [](TDidAririzEvar* G) {
             G->Group(1);
             G->HideColumn(ColOf(G, "h4"));
         }},
        {"sub-grouped, a block's first row hidden",
         [](TDidAririzEvar* G) {
             G->MergeCells(3, 4, 3, 2);
             G->Group(1);
             G->SubGroup(ColOf(G, "h6"));
             G->HideRow(RowOf(G, "id4"));
         }},
    };
    struct Call {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Call Calls[] = {
        {"UnGroup", [](TDidAririzEvar* G) { G->UnGroup(); }},
        {"SubGroup", [](TDidAririzEvar* G) { G->SubGroup(2); }},
        {"Group by another column", [](TDidAririzEvar* G) { G->Group(2); }},
        {"SubUnGroup",
         [](TDidAririzEvar* G) {
             if (!G->SubGroupColumns().empty())
                 G->SubUnGroup(G->SubGroupColumns().front());
         }},
    };
    for (const Setup& S : Setups)
        for (const Call& K : Calls)
            for (int At = 1; At <= 2; ++At) {
                SCOPED_TRACE(std::string(S.Name) + ", " + K.Name + " cancelled at notice " +
                             std::to_string(At));
                TDidAririzEvar* Twin = MakeGrid(Form);
                S.Do(Twin);
                TDidAririzEvar* G = MakeGrid(Form);
                S.Do(G);
                const std::string Before = State(G);
                int Seen = 0;
                G->OnCellsChanged = [&Seen, At](TObject*, const TRect&) {
                    if (++Seen == At)
                        Abort();
                };
                bool Aborted = false;
                try {
                    K.Do(G);
                } catch (const EAbort&) {
                    Aborted = true;
                }
                G->OnCellsChanged = nullptr;
                if (Aborted) {
                    EXPECT_EQ(State(G), Before);
                    EXPECT_EQ(Shape(G), Shape(Twin));
                }
                G->Free();
                Twin->Free();
            }
}

} // namespace hiddenblock

namespace hiddenblock {

// Seeded sequences of registered cell changes among grouping calls, row and column hides and
// column moves, then every change undone and redone: undo gives every cell its first text back,
// redo every cell its last one (checked ungrouped with everything shown).
TEST_F(HiddenBlockChangesTest, UndoAndRedoAcrossGroupingAreExactInverses)
{
    const int Seeds = 40, Steps = 24;
    for (int Seed = 1; Seed <= Seeds; ++Seed) {
        std::mt19937 Rnd(static_cast<unsigned>(Seed));
        auto Any = [&Rnd](Integer From, Integer To) {
            return To <= From ? From : std::uniform_int_distribution<Integer>(From, To - 1)(Rnd);
        };
        TDidAririzEvar* G = MakeGrid(Form);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        std::map<std::string, std::map<std::string, std::string>> Want;
        std::string Trail;
        int Edits = 0;
        for (int Step = 0; Step < Steps; ++Step) {
            const Integer R = Any(1, G->RowCount()), C = Any(1, G->ColCount()), C2 = Any(1, G->ColCount());
            const std::string Id = G->GetCellsEx(0, G->RealRowIndex(R)), Title = G->Cells(C, 0);
            switch (Any(0, 9)) {
            case 0:
            case 1:
            case 2:
                if (Id.rfind("id", 0) == 0 && !G->IsMergedCell(C, R) && !Title.empty()) {
                    const std::string T = "e" + std::to_string(++Edits);
                    Trail += "edit(" + Id + "," + Title + ")=" + T + " ";
                    U->RegisterChange(C, R, G->Cells(C, R), T.c_str());
                    G->SetCells(C, R, T);
                    Want[Id][Title] = T;
                }
                break;
            case 3:
                Trail += "HideRow(" + std::to_string(R) + ") ";
                G->HideRow(R);
                break;
            case 4:
                Trail += "UnHideRowsAll ";
                G->UnHideRowsAll();
                break;
            case 5:
                if (G->ColCount() > 4) {
                    Trail += "HideColumn(" + std::to_string(C) + ") ";
                    G->HideColumn(C);
                } else {
                    Trail += "UnHideColumnsAll ";
                    G->UnHideColumnsAll();
                }
                break;
            case 6:
                Trail += "MoveColumn(" + std::to_string(C) + "," + std::to_string(C2) + ") ";
                G->MoveColumn(C, C2);
                break;
            case 7:
                if (G->GroupColumn() == -1) {
                    Trail += "Group(" + std::to_string(C) + ") ";
                    G->Group(C);
                } else {
                    Trail += "UnGroup ";
                    G->UnGroup();
                }
                break;
            case 8:
                if (G->GroupColumn() != -1 && G->SubGroupColumns().empty()) {
                    Trail += "SubGroup(" + std::to_string(C) + ") ";
                    G->SubGroup(C);
                } else if (!G->SubGroupColumns().empty()) {
                    Trail += "SubUnGroup ";
                    G->SubUnGroup(G->SubGroupColumns().front());
                }
                break;
            }
        }
        auto Check = [&](const char* When, bool Last) {
            G->UnGroup();
            G->UnHideRowsAll();
            G->UnHideColumnsAll();
            std::string Bad;
            for (Integer R = 1; R < G->RowCount(); ++R)
                for (Integer C = 1; C < G->ColCount(); ++C) {
                    const std::string Id = G->Cells(0, R), Title = G->Cells(C, 0);
                    const Integer N = std::stoi(Id.substr(2)), K = std::stoi(Title.substr(1));
                    std::string W = Text(K, N);
                    if (Last && Want[Id].count(Title))
                        W = Want[Id][Title];
                    if (G->Cells(C, R) != W)
                        Bad += " " + Id + "/" + Title + "='" + G->Cells(C, R) + "' not '" + W + "'";
                }
            return Bad.empty() ? std::string() : std::string(When) + ":" + Bad;
        };
        const bool UnGroupFirst = Any(0, 2) == 1;
        if (UnGroupFirst) {
            Trail += "UnGroup ";
            G->UnGroup();
        }
        Integer Undone = 0;
        while (U->CanUndo() && Undone < 1000) {
            U->Undo();
            ++Undone;
        }
        std::string Fault = Check("undone", false);
        if (Fault.empty()) {
            while (U->CanRedo() && Undone-- > 0)
                U->Redo();
            Fault = Check("redone", true);
        }
        G->Free();
        if (!Fault.empty()) {
            ADD_FAILURE() << "seed " << Seed << ": " << Fault << "\nafter: " << Trail;
            return;
        }
    }
}

} // namespace hiddenblock

namespace hiddenblock {

// A cell of a sub-grouped column changed while sub-grouped (the change registered with the text
// the cell shows, as the grid's editor does) and undone, before or after SubUnGroup or UnGroup:
// the row gets its own value back, not the empty text the sub-grouped column shows.
TEST_F(HiddenBlockChangesTest, UndoOfAChangeInASubGroupedColumnGivesTheRowsValueBack)
{
    struct Case {
        const char* Name;
        int UndoAfter; // 0 while sub-grouped, 1 after SubUnGroup, 2 after UnGroup
    };
    const Case Cases[] = {
        {"undone while sub-grouped", 0},
        {"undone after SubUnGroup", 1},
        {"undone after UnGroup", 2},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid(Form);
        auto* U = New<TRudUvudUndoRedo>(Form);
        G->SetUndoRedo(U);
        G->Group(ColOf(G, "h1"));
        G->SubGroup(ColOf(G, "h5"));
        const Integer R = RowOf(G, "id7"), C = ColOf(G, "h5");
        U->RegisterChange(C, R, G->Cells(C, R), "x");
        G->SetCells(C, R, "x");
        if (K.UndoAfter == 0)
            U->Undo();
        G->SubUnGroup(G->SubGroupColumns().front());
        if (K.UndoAfter == 1)
            U->Undo();
        G->UnGroup();
        if (K.UndoAfter == 2)
            U->Undo();
        EXPECT_EQ(G->Cells(ColOf(G, "h5"), RowOf(G, "id7")), "r7c5");
        G->Free();
    }
}

} // namespace hiddenblock

namespace hiddenblock {

// Header rows merged (MergeHeader) while columns are hidden before, around or after the grouped
// column, or hidden once grouped: with every column shown again each header's block reaches
// from column 1 to the last column, and UnGroup leaves no block behind.
TEST_F(HiddenBlockChangesTest, MergedHeaderSpansEveryColumnWhateverIsHidden)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Before; // hidden before Group
        std::vector<std::string> After;  // hidden once grouped
        const char* Grouped;
        bool Sub; // SubGroup by h6 too (its headers are checked the same way from their column)
    };
    const Case Cases[] = {
        {"nothing hidden", {}, {}, "h3", false},
        {"a column before the grouped one", {"h2"}, {}, "h3", false},
        {"the column after the grouped one", {"h4"}, {}, "h3", false},
        {"the last column", {"h6"}, {}, "h3", false},
        {"the first and the last column", {"h1", "h6"}, {}, "h3", false},
        {"a middle column hidden once grouped", {}, {"h5"}, "h3", false},
        {"the last column hidden once grouped", {}, {"h6"}, "h3", false},
        {"the first column hidden once grouped", {}, {"h1"}, "h3", false},
        {"a middle column, sub-grouped", {"h4"}, {}, "h3", true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid(Form);
        G->Grouping()->MergeHeader = true;
        Apply(G, {{}, K.Before});
        G->Group(ColOf(G, K.Grouped));
        Apply(G, {{}, K.After});
        if (K.Sub)
            G->SubGroup(ColOf(G, "h1"));
        const std::string S = Shape(G);
        std::string Bad;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            if (!G->IsNode(R) || G->Cells(0, R).rfind("id", 0) == 0)
                continue;
            const Integer From = G->BaseCell(G->ColCount() - 1, R).X;
            if (From > 2 || G->BaseCell(G->ColCount() - 1, R).Y != R)
                Bad += " row " + std::to_string(R) + " last column's base " +
                       std::to_string(G->BaseCell(G->ColCount() - 1, R).X);
            for (Integer C = From; C < G->ColCount(); ++C)
                if (G->BaseCell(C, R).X != From || G->BaseCell(C, R).Y != R)
                    Bad += " row " + std::to_string(R) + " col " + std::to_string(C);
        }
        EXPECT_EQ(Bad, "") << S;
        if (K.Sub)
            G->SubUnGroup(G->SubGroupColumns().front());
        G->UnGroup();
        G->UnHideColumnsAll();
        std::string Left;
        for (Integer R = 0; R < G->RowCount(); ++R)
            for (Integer C = 0; C < G->ColCount(); ++C)
                if (G->IsMergedCell(C, R))
                    Left += " " + std::to_string(C) + "," + std::to_string(R);
        EXPECT_EQ(Left, "") << "merged cells left after UnGroup";
        G->Free();
    }
}

} // namespace hiddenblock

namespace hiddenblock {

// A block over h2-h4 of id4 and id5 on a grid grouped by a column after it, a column inserted
// inside the block while grouped: the block takes the new column in, while grouped and after
// UnGroup.
TEST_F(HiddenBlockChangesTest, ColumnInsertedInsideABlockWhileGroupedStaysInTheBlock)
{
    struct Case {
        const char* Name;
        const char* Grouped;
        const char* At; // the new column opens at this column's place
    };
    const Case Cases[] = {
        {"grouped by a column after it, inserted at its second column", "h6", "h3"},
        {"grouped by a column after it, inserted at its third column", "h6", "h4"},
        {"grouped by a column before it, inserted at its third column", "h1", "h4"},
    };
    for (const Case& K : Cases)
        for (const bool Ungrouped : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (Ungrouped ? ", after UnGroup" : ", while grouped"));
            TDidAririzEvar* G = MakeGrid(Form);
            G->MergeCells(2, 4, 3, 2);
            G->Group(ColOf(G, K.Grouped));
            G->InsertCols(ColOf(G, K.At), 1);
            if (Ungrouped)
                G->UnGroup();
            const Integer Top = RowOf(G, "id4"), Left = ColOf(G, "h2");
            std::string Bad;
            for (Integer R = Top; R <= RowOf(G, "id5"); ++R)
                for (Integer C = Left; C <= ColOf(G, "h4"); ++C)
                    if (G->BaseCell(C, R).X != Left || G->BaseCell(C, R).Y != Top)
                        Bad += " " + G->Cells(C, 0) + "," + G->Cells(0, R);
            EXPECT_EQ(Bad, "") << "cells out of the block; base cells by row and column title:" << Shape(G);
            G->Free();
        }
}

} // namespace hiddenblock

namespace hiddenblock {

// Rows swapped or sorted across a merged block over h2-h4 of id3-id5: the block stays one
// rectangle, no row inside it left out while a row below it is still in it.
TEST_F(HiddenBlockChangesTest, RowsSwappedOrSortedAcrossABlockLeaveNoHoleInIt)
{
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Do;
    };
    const Case Cases[] = {
        {"a middle row swapped with one below", [](TDidAririzEvar* G) { G->SwapRows(4, 8); }},
        {"a middle row swapped with one above", [](TDidAririzEvar* G) { G->SwapRows(4, 1); }},
        {"the first row swapped with one below", [](TDidAririzEvar* G) { G->SwapRows(3, 8); }},
        {"sorted descending by a column beside it", [](TDidAririzEvar* G) { G->Sort(6, sdDescending); }},
        {"sorted descending, its first row hidden",
         [](TDidAririzEvar* G) {
             G->HideRow(3);
             G->Sort(6, sdDescending);
             G->UnHideRowsAll();
         }},
        // Splitting a cell that is in no block leaves the other blocks to be kept as before.
        {"a middle row swapped after a plain cell was split",
         [](TDidAririzEvar* G) {
             G->SplitCells(6, 9);
             G->SwapRows(4, 8);
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid(Form);
        G->MergeCells(2, 3, 3, 3);
        K.Do(G);
        // Per row, the cells of h2-h4 that lie in a merged block of more than one row.
        std::string Rows;
        for (Integer R = 1; R < G->RowCount(); ++R) {
            Integer In = 0;
            for (Integer C = 2; C <= 4; ++C) {
                const TPoint B = G->BaseCell(C, R);
                if (B.Y != R || G->CellSpan(B.X, B.Y).Y > 0)
                    ++In;
            }
            Rows += std::to_string(In);
        }
        // One run of rows fully in the block, the rest out of it.
        const size_t First = Rows.find('3'), Last = Rows.rfind('3');
        const bool Rect = First == std::string::npos
                              ? Rows.find_first_not_of('0') == std::string::npos
                              : Rows.find_first_not_of('3', First) > Last &&
                                    Rows.find_first_not_of('0') == First &&
                                    Rows.find_first_not_of('0', Last + 1) == std::string::npos;
        EXPECT_TRUE(Rect) << "cells of h2-h4 in a block, per row from id1: " << Rows << Shape(G);
        G->Free();
    }
}

} // namespace hiddenblock

namespace hiddenblock {

// The text of the group header nearest above display row R (column 1 takes the header texts
// while grouped by h1), "" when there is none.
std::string GroupOf(TDidAririzEvar* G, Integer R)
{
    for (Integer J = R - 1; J >= G->FixedRows(); --J)
        if (G->IsNode(J))
            return G->Cells(1, J);
    return "";
}

// Rows hidden when Group runs and shown again while grouped stand in their own group, under the
// header of their own value (a group hidden whole comes back with its header).
TEST_F(HiddenBlockChangesTest, RowHiddenAtGroupStandsInItsOwnGroupOnceShown)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Hidden;
    };
    const Case Cases[] = {
        {"the first row of a group", {"id4"}},    {"the first two rows of a group", {"id7", "id8"}},
        {"the last row of a group", {"id6"}},     {"the only row of the last group", {"id10"}},
        {"a whole group", {"id4", "id5", "id6"}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid(Form);
        Apply(G, {K.Hidden, {}});
        G->Group(ColOf(G, "h1"));
        G->UnHideRowsAll();
        for (Integer R = 1; R <= DataRows; ++R) {
            const std::string Id = "id" + std::to_string(R);
            EXPECT_EQ(GroupOf(G, RowOf(G, Id)), Text(1, R)) << Id;
        }
        G->UnGroup();
        for (Integer R = 1; R <= DataRows; ++R)
            EXPECT_EQ(G->Cells(1, RowOf(G, "id" + std::to_string(R))), Text(1, R)) << "id" << R;
        G->Free();
    }
}

} // namespace hiddenblock

namespace hiddenblock {

// A grid grouped by h6 with a block over h2-h4 of id4 and id5: a row or column change made
// while a row or column of the block is hidden, then UnGroup, leaves what the same change leaves
// with nothing hidden.
TEST_F(HiddenBlockChangesTest, ChangesWhileGroupedAreTheSameWithRowsOrColumnsOfABlockHidden)
{
    const Hide Hides[] = {{{"id4"}, {}}, {{"id5"}, {}}, {{}, {"h2"}}, {{}, {"h3"}}, {{"id4"}, {"h2"}}};
    int Failures = 0, Cases = 0;
    for (const Named& K : Changes()) {
        if (std::string(K.Name).find("group") != std::string::npos)
            continue;
        for (const Hide& H : Hides) {
            auto Run = [&](bool Hidden) {
                TDidAririzEvar* G = MakeGrid(Form);
                G->MergeCells(2, 4, 3, 2);
                G->Group(ColOf(G, "h6"));
                std::string P;
                try {
                    if (Hidden) {
                        Apply(G, H);
                        K.Do(G);
                    } else {
                        Unhidden(K, H)(G);
                    }
                    G->UnGroup();
                    P = Picture(G);
                } catch (const NotShown&) {
                    P = "skip";
                } catch (const std::exception& E) {
                    P = std::string("threw ") + E.what();
                }
                G->Free();
                return P;
            };
            const std::string Want = Run(false), Got = Run(true);
            if (Got == "skip")
                continue;
            ++Cases;
            if (Got != Want && ++Failures <= 3)
                ADD_FAILURE() << K.Name << ", hidden " << (H.Rows.empty() ? "" : H.Rows[0]) << " "
                              << (H.Titles.empty() ? "" : H.Titles[0]) << "\nwith nothing hidden:\n"
                              << Want << "\nwith it hidden:\n"
                              << Got;
        }
    }
    EXPECT_EQ(Failures, 0) << "of " << Cases;
}

} // namespace hiddenblock

namespace hiddenblock {

// A block over columns h2-h4 and rows id3-id5, rows or columns hidden inside it, at its first row
// or column, or beside it: each change gives what it gives with nothing hidden.
TEST_F(HiddenBlockChangesTest, HidingLeavesEveryChangeAsWithNothingHidden)
{
    struct HideCase {
        const char* Name;
        Hide H;
    };
    const HideCase Hides[] = {
        {"its first row", {{"id3"}, {}}},    {"a middle row", {{"id4"}, {}}},
        {"its last row", {{"id5"}, {}}},     {"its first column", {{}, {"h2"}}},
        {"a middle column", {{}, {"h3"}}},   {"its first row and first column", {{"id3"}, {"h2"}}},
        {"the row above it", {{"id2"}, {}}}, {"the column before it", {{}, {"h1"}}},
    };
    int Failures = 0, Cases = 0;
    for (const Named& K : Changes())
        for (const HideCase& H : Hides) {
            if (std::string(K.Name).find("group") != std::string::npos)
                continue;
            TDidAririzEvar* Plain = MakeGrid(Form);
            Plain->MergeCells(2, 3, 3, 3);
            std::string Want;
            try {
                Unhidden(K, H.H)(Plain);
                Want = Picture(Plain);
            } catch (const std::exception& E) {
                Want = std::string("threw ") + E.what();
            }
            Plain->Free();
            TDidAririzEvar* G = MakeGrid(Form);
            G->MergeCells(2, 3, 3, 3);
            std::string Got;
            try {
                Apply(G, H.H);
                K.Do(G);
                Got = Picture(G);
            } catch (const NotShown&) {
                Got = Want;
            } catch (const std::exception& E) {
                Got = std::string("threw ") + E.what();
            }
            G->Free();
            ++Cases;
            if (Got != Want && ++Failures <= 3)
                ADD_FAILURE() << K.Name << ", hidden " << H.Name << "\nwith nothing hidden:\n"
                              << Want << "\nwith it hidden:\n"
                              << Got;
        }
    EXPECT_EQ(Failures, 0) << "of " << Cases;
}

} // namespace hiddenblock

namespace hiddenblock {

// With MergeHeader, a group or sub-group header opened between two rows of a merged data block
// (Group by h1 over a block across the g0/g1 edge; SubGroup by h2, whose headers merge from h3
// on, over a block inside g1): the block keeps every cell and its text while grouped, no header
// reaches over its columns, and UnGroup leaves the block over exactly the cells it had.
TEST_F(HiddenBlockChangesTest, MergedHeaderOpenedInsideADataBlockLeavesTheBlocksCells)
{
    struct Case {
        const char* Name;
        Integer Top; // the block's first row (id); it covers h3-h4 of this row and the next two
        bool Sub;
    };
    const Case Cases[] = {
        {"a group header", 2, false},
        {"a sub-group header", 4, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* G = MakeGrid(Form);
        G->Grouping()->MergeHeader = true;
        const std::string TopId = "id" + std::to_string(K.Top);
        G->MergeCells(ColOf(G, "h3"), RowOf(G, TopId), 2, 3);
        const std::string Want = Picture(G); // which splits the block again
        G->MergeCells(ColOf(G, "h3"), RowOf(G, TopId), 2, 3);
        G->Group(ColOf(G, "h1"));
        if (K.Sub)
            G->SubGroup(ColOf(G, "h2"));
        const Integer C3 = ColOf(G, "h3"), C4 = ColOf(G, "h4");
        std::string Bad;
        for (Integer Id = K.Top; Id < K.Top + 3; ++Id)
            for (const Integer C : {C3, C4}) {
                const Integer R = RowOf(G, "id" + std::to_string(Id));
                const TPoint B = G->BaseCell(C, R);
                if (B.Y != RowOf(G, TopId) || B.X != C3)
                    Bad += " id" + std::to_string(Id) + "/" + G->Cells(C, 0);
            }
        EXPECT_EQ(Bad, "") << "cells out of the block while grouped";
        EXPECT_EQ(G->Cells(C3, RowOf(G, TopId)), Text(3, K.Top));
        // The header rows between the block's rows.
        const Integer Last = RowOf(G, "id" + std::to_string(K.Top + 2));
        for (Integer R = RowOf(G, TopId); R < Last; ++R)
            if (G->GetCellsEx(0, G->RealRowIndex(R)).empty())
                for (Integer C = 1; C < G->ColCount(); ++C) {
                    const TPoint B = G->BaseCell(C, R);
                    const Integer Span = G->CellSpan(B.X, B.Y).X;
                    EXPECT_FALSE(B.Y == R && B.X == C && Span > 0 && C <= C4 && C + Span >= C3)
                        << "the header of row " << R << " reaches over the block's columns";
                }
        if (K.Sub)
            G->SubUnGroup(G->SubGroupColumns().front());
        G->UnGroup();
        EXPECT_EQ(Picture(G), Want);
        G->Free();
    }
}

} // namespace hiddenblock
