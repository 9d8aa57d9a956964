// What a change costs on a grouped grid, at 10,000 and at 100,000 data rows x 20 columns, grouped
// by column 1 into one group of every row and into groups of 100 rows, with the grid never
// grouped as the anchor of the same run:
//
// - BM_ChangeUndo: a change of a cell registered (RegisterChange, then the cell written with
//   SetCells) and undone, in a data row in the middle of the grid.
// - BM_GroupedColumnWrite: a write into the grouped column while it is out of the grid: the undo
//   and the redo, in turn, of a change of a row's value of that column recorded before Group
//   (RegisterKeptChange on the anchor, whose column is in the grid).
//
// Neither touches more than one row, so neither figure may follow the rows: at the end the run
// prints each figure at both sizes side by side with their ratio (CPU time of the process,
// medians of this run), which should stay near 1.

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/core/UndoRedo.h"
#include "platform/forms/Forms.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/Harness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr Integer Cols = 20;

TForm* BenchForm()
{
    return uitest::BenchForm(1000, 700);
}

enum TLayout { lyPlain, lyOneGroup, lySmallGroups, lyLayouts };
const char* const LayoutNames[] = {"never grouped", "one group", "groups of 100"};

// A fixed row, then Rows data rows: column 1 holds "one" in every row (lyOneGroup) or a key per
// 100 rows, the others "R<r>C<c>".
TDidAririzEvar* MakeGrid(Integer Rows, TLayout L, TRudUvudUndoRedo* U)
{
    auto* G = New<TDidAririzEvar>(BenchForm());
    G->SetBounds(0, 0, 960, 640);
    G->SetParent(BenchForm());
    G->SetColCount(Cols);
    G->SetRowCount(Rows + 1);
    G->SetFixedRows(1);
    G->SortSettings()->AutoSortForGrouping = false;
    char Text[32];
    for (Integer R = 1; R <= Rows; ++R)
        for (Integer C = 0; C < Cols; ++C) {
            if (C == 1 && L == lyOneGroup)
                std::snprintf(Text, sizeof Text, "one");
            else if (C == 1)
                std::snprintf(Text, sizeof Text, "K%05d", static_cast<int>((R - 1) / 100));
            else
                std::snprintf(Text, sizeof Text, "R%dC%d", static_cast<int>(R), static_cast<int>(C));
            G->SetCells(C, R, Text);
        }
    G->SetUndoRedo(U);
    uitest::PumpUntilIdle();
    return G;
}

double Now()
{
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

// Seconds of each timed call, by (what, layout, rows).
std::map<std::tuple<int, int, Integer>, std::vector<double>> Figures;

double Median(std::vector<double> S)
{
    if (S.empty())
        return 0;
    std::sort(S.begin(), S.end());
    return S[S.size() / 2];
}

// A data row in the middle of the grid (no group header).
Integer MiddleDataRow(TDidAririzEvar* G)
{
    for (Integer R = G->RowCount() / 2; R < G->RowCount(); ++R)
        if (!G->IsNode(R))
            return R;
    return -1;
}

void BM_ChangeUndo(benchmark::State& State)
{
    const Integer Rows = static_cast<Integer>(State.range(0));
    const auto L = static_cast<TLayout>(State.range(1));
    auto* U = New<TRudUvudUndoRedo>(BenchForm());
    auto* G = MakeGrid(Rows, L, U);
    if (L != lyPlain)
        G->Group(1);
    const Integer R = MiddleDataRow(G);
    const AnsiString Before = G->Cells(2, R);
    auto& Seconds = Figures[{0, L, Rows}];
    Integer N = 0;
    for (auto _ : State) {
        const AnsiString Text = "v" + std::to_string(N++);
        const double Start = Now();
        U->RegisterChange(2, R, G->Cells(2, R), Text);
        G->SetCells(2, R, Text);
        U->Undo();
        Seconds.push_back(Now() - Start);
    }
    if (G->Cells(2, R) != Before)
        State.SkipWithError("the change was not undone");
    State.SetLabel(LayoutNames[L]);
    G->SetUndoRedo(nullptr);
    G->Free();
    U->Free();
}

void BM_GroupedColumnWrite(benchmark::State& State)
{
    const Integer Rows = static_cast<Integer>(State.range(0));
    const auto L = static_cast<TLayout>(State.range(1));
    auto* U = New<TRudUvudUndoRedo>(BenchForm());
    auto* G = MakeGrid(Rows, L, U);
    const Integer Real = Rows / 2;
    const AnsiString Own = G->Cells(1, Real);
    U->RegisterKeptChange(G, G->UndoColKey(1), Real, Own, "changed");
    G->SetCells(1, Real, "changed");
    U->Undo(); // the row holds its own value again: the timed writes keep the groups as they are
    if (L != lyPlain)
        G->Group(1);
    auto& Seconds = Figures[{1, L, Rows}];
    bool Undone = true;
    for (auto _ : State) {
        const double Start = Now();
        if (Undone)
            U->Redo();
        else
            U->Undo();
        Seconds.push_back(Now() - Start);
        Undone = !Undone;
    }
    if (!Undone)
        U->Undo();
    if (L != lyPlain)
        G->UnGroup();
    if (G->Cells(1, Real) != Own)
        State.SkipWithError("the row's value was not given back");
    State.SetLabel(LayoutNames[L]);
    G->SetUndoRedo(nullptr);
    G->Free();
    U->Free();
}

void Args(benchmark::internal::Benchmark* B)
{
    B->ArgNames({"rows", "layout"});
    for (Integer L = 0; L < lyLayouts; ++L)
        for (Integer Rows : {10000, 100000})
            B->Args({Rows, L});
}
BENCHMARK(BM_ChangeUndo)->Apply(Args)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_GroupedColumnWrite)->Apply(Args)->Unit(benchmark::kMicrosecond)->Iterations(200);

void PrintFigures()
{
    const char* const What[] = {"cell change + undo", "grouped column write"};
    std::printf("\nmedian us            layout          10,000 rows  100,000 rows  ratio\n");
    for (int W = 0; W < 2; ++W)
        for (int L = 0; L < lyLayouts; ++L) {
            const double Small = Median(Figures[{W, L, 10000}]) * 1e6;
            const double Large = Median(Figures[{W, L, 100000}]) * 1e6;
            if (Small <= 0 || Large <= 0)
                continue;
            std::printf("%-20s %-15s %11.1f  %12.1f  %5.2f\n", What[W], LayoutNames[L], Small, Large,
                        Large / Small);
        }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintFigures();
    return 0;
}
