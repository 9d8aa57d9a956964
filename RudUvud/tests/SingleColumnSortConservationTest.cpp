// Single-column sorts among the grid's other row and column changes: whatever comes between them,
// QUnSort gives every cell back to the row it belongs to, no cell stands twice and no cell of a
// removed row comes back. Each cell's text names its row ("<letter><col>:<row id>"), so a cell in
// another row shows at once. A bounded number of seeds runs by default; SINGLE_SORT_SEEDS=<n> runs
// more.

#include "RudUvud/tests/GroupedGridFixture.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>

namespace {

// Each seed builds a five-column grid under one fixed row, where column 0 holds the row id "id<k>"
// and columns 1-4 hold texts ending in ":<k>". k comes from a counter, so no two rows ever share
// an id. After InitSortXRef, 25 random steps mix single-column and whole-row sorts, unsorts, row
// and column moves and swaps, inserts, removals, hiding and grouping, and each step is appended to
// a log. A last QUnSort and the unhiding of all rows and columns come before the check, and a
// failing seed reports its seed and log. The loop stops after five failing seeds.
class SingleColumnSortConservationTest : public gridtest::GroupedGridFixture {};

unsigned SeedCount()
{
    const char* Env = std::getenv("SINGLE_SORT_SEEDS");
    // Unset gives 150 seeds. Text that strtoul cannot read gives 0, so no seed runs.
    return Env ? static_cast<unsigned>(std::strtoul(Env, nullptr, 10)) : 150u;
}

} // namespace

TEST_F(SingleColumnSortConservationTest, QUnSortGivesEveryCellBackToItsRow)
{
    SetDefaultFormatSettings();
    int Failures = 0;
    // SeedCount is read again on each pass, so the environment is consulted per seed.
    for (unsigned Seed = 1; Seed <= SeedCount() && Failures < 5; ++Seed) {
        std::mt19937 Rng(Seed);
        // Gives 0 to N-1. N must be positive, because a zero modulus is undefined.
        auto Rnd = [&](int N) { return static_cast<Integer>(Rng() % static_cast<unsigned>(N)); };
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 5, 9);
        G->SetFixedRows(1);
        int NextId = 1;
        auto Fill = [&](Integer R) {
            const int K = NextId++;
            // K is taken before the other cells are written, so each cell's ":K" suffix names this
            // row's own id, as in "q3:7" beside "id7".
            G->SetCells(0, R, "id" + std::to_string(K));
            for (Integer C = 1; C < 5; ++C)
                G->SetCells(C, R,
                            std::string(1, static_cast<char>('a' + Rnd(26))) + std::to_string(C) + ":" +
                                std::to_string(K));
        };
        for (Integer R = 1; R < 9; ++R)
            Fill(R);
        // Set up once after the first fill, so the later QUnSort calls have a reference to return
        // rows to.
        G->InitSortXRef();
        std::set<std::string> Removed;
        std::string Log;
        for (int Step = 0; Step < 25; ++Step) {
            // Counts the data rows under the fixed row. The max with 1 below keeps Rnd's modulus
            // positive when every data row is gone, so A and B then fall to row 1.
            const Integer Rows = G->RowCount() - 1;
            const Integer A = 1 + Rnd(std::max<Integer>(Rows, 1)), B = 1 + Rnd(std::max<Integer>(Rows, 1));
            const Integer CA = 1 + Rnd(4), CB = 1 + Rnd(4);
            try {
                // Cases 0-2 give single sorts 3 chances in 16, while only case 15 reaches the
                // default unsort.
                switch (Rnd(16)) {
                case 0:
                case 1:
                case 2:
                    G->SortSettings()->SingleColumn = true;
                    G->Sort(CA, Rnd(2) ? sdAscending : sdDescending);
                    Log += "single " + std::to_string(CA) + "; ";
                    break;
                case 3:
                    G->SortSettings()->SingleColumn = false;
                    G->Sort(CA, sdAscending);
                    Log += "whole-row sort " + std::to_string(CA) + "; ";
                    break;
                case 4:
                    if (Rows > 2) {
                        for (Integer C = 0; C < 5; ++C)
                            Removed.insert(G->Cells(C, A));
                        G->RemoveRows(A, 1);
                        Log += "remove " + std::to_string(A) + "; ";
                    }
                    break;
                case 5:
                    G->InsertRows(A, 1);
                    // The inserted row gets a fresh id, so its texts never clash with a removed
                    // row's.
                    Fill(A);
                    Log += "insert " + std::to_string(A) + "; ";
                    break;
                case 6:
                    G->MoveRow(A, B);
                    Log += "move row " + std::to_string(A) + ">" + std::to_string(B) + "; ";
                    break;
                case 7:
                    G->SwapRows(A, B);
                    Log += "swap rows " + std::to_string(A) + "," + std::to_string(B) + "; ";
                    break;
                case 8:
                    if (Rows > 2) {
                        G->HideRow(A);
                        Log += "hide " + std::to_string(A) + "; ";
                    }
                    break;
                case 9:
                    G->UnHideRowsAll();
                    Log += "unhide rows; ";
                    break;
                case 10:
                    if (Rows > 3 && Rnd(2)) {
                        // Rows dropped this way are not added to Removed. Their cells are then
                        // only caught by the duplicate and home-row checks.
                        G->SetRowCount(G->RowCount() - 1);
                        Log += "row count -1; ";
                    } else {
                        G->SetRowCount(G->RowCount() + 1);
                        Log += "row count +1; ";
                    }
                    break;
                case 11:
                    G->MoveColumn(CA, CB);
                    Log += "move column " + std::to_string(CA) + ">" + std::to_string(CB) + "; ";
                    break;
                case 12:
                    G->SwapColumns(CA, CB);
                    Log += "swap columns " + std::to_string(CA) + "," + std::to_string(CB) + "; ";
                    break;
                case 13:
                    if (G->NumHiddenColumns() == 0) {
                        G->HideColumn(1 + Rnd(3));
                        Log += "hide a column; ";
                    } else {
                        G->UnHideColumnsAll();
                        Log += "unhide columns; ";
                    }
                    break;
                case 14:
                    // Grouping is only tried with no hidden columns. The group is always undone
                    // within the same step, so later steps start ungrouped.
                    if (G->NumHiddenColumns() == 0) {
                        G->Group(CA);
                        Log += "group " + std::to_string(CA);
                        if (Rnd(2)) {
                            G->SortSettings()->SingleColumn = true;
                            G->Sort(1 + Rnd(3), sdAscending);
                            Log += ", single sort";
                        }
                        if (Rnd(2)) {
                            G->QUnSort();
                            Log += ", unsort";
                        }
                        G->UnGroup();
                        Log += ", ungroup; ";
                    }
                    break;
                default:
                    G->QUnSort();
                    Log += "unsort; ";
                    break;
                }
            } catch (const std::exception& E) {
                Log += std::string("(raised ") + E.what() + ") ";
            }
        }
        // QUnSort comes before the unhiding, so every row is visible when the cells are read.
        G->QUnSort();
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        // Every cell in its own row (or its row gone), none twice, none of a removed row.
        std::string Why;
        std::set<std::string> Seen, Present;
        for (Integer R = 1; R < G->RowCount(); ++R)
            Present.insert(G->Cells(0, R));
        for (Integer R = 1; R < G->RowCount(); ++R) {
            const std::string Id = G->Cells(0, R);
            // Rows added by "row count +1" have no id and no texts, so they are skipped.
            if (Id.empty())
                continue;
            for (Integer C = 1; C < 5; ++C) {
                const std::string T = G->Cells(C, R);
                if (T.empty())
                    continue;
                if (!Seen.insert(T).second)
                    Why += T + " twice; ";
                const auto P = T.find(':');
                // The home row is rebuilt from the suffix, for example "b3:7" gives "id7". A text
                // without ':' gets an empty home.
                const std::string Home = P == std::string::npos ? std::string() : "id" + T.substr(P + 1);
                // A cell whose home row no longer exists is not called misplaced. Only a cell
                // standing in a different row that still exists is.
                if (Home != Id && Present.count(Home))
                    Why += "row " + Id + " column " + std::to_string(C) + " holds " + T + "; ";
                if (Removed.count(T))
                    Why += T + " of a removed row came back; ";
            }
        }
        if (!Why.empty()) {
            // Each failing seed counts once, however many faults Why lists.
            ++Failures;
            ADD_FAILURE() << "seed " << Seed << ": " << Why << "\n  steps: " << Log << "\n" << AllCells(G);
        }
        G->Free();
    }
}
