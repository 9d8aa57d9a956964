// Hiding and showing one row of the string grid at 10,000 and at 100,000 rows (the figures are
// to be equal within noise: a single row's cost does not depend on the row count), 50,000
// single hides in a grid of 100,000 rows (budget 1 s), and the resident bytes a cell with
// properties costs (budget 100 bytes); one row hidden and shown among rows that all carry marks or
// modified flags, walking every marked row, one row inserted and removed among many hidden ones,
// the count of a large selected range and unselecting many disjunct cells. Each case of the grid
// reports its budget as the counter budget_us or budget_ms.

#include "RudUvud/core/RudUvud.h"
#include "platform/forms/Forms.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/Harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr Integer Cols = 10;

TForm* BenchForm()
{
    return uitest::BenchForm(1000, 700);
}

TDidAririzEvar* MakeGrid(Integer Rows)
{
    auto* G = New<TDidAririzEvar>(BenchForm());
    G->SetBounds(0, 0, 960, 640);
    G->SetParent(BenchForm());
    G->SetColCount(Cols);
    G->SetRowCount(Rows);
    char Text[32];
    for (Integer R = 0; R < Rows; ++R)
        for (Integer C = 0; C < Cols; ++C) {
            std::snprintf(Text, sizeof Text, "R%dC%d", static_cast<int>(R), static_cast<int>(C));
            G->SetCells(C, R, Text);
        }
    uitest::PumpUntilIdle();
    return G;
}

// One row in the middle hidden and shown again, per iteration.
void BM_GridHideShowOneRow(benchmark::State& State)
{
    const Integer Rows = static_cast<Integer>(State.range(0));
    auto* G = MakeGrid(Rows);
    const Integer R = Rows / 3;
    for (auto _ : State) {
        G->HideRow(R);
        G->UnHideRow(R);
    }
    if (G->RowCount() != Rows || G->Cells(0, R) != "R" + std::to_string(R) + "C0")
        State.SkipWithError("rows lost");
    State.counters["budget_us"] = 20;
    G->Free();
}
BENCHMARK(BM_GridHideShowOneRow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One row hidden and shown again at 100,000 rows while every row carries a disjunct mark
// (argument 1), a modified flag (2), or both (3): the other rows' flags do not add to the cost
// (budget 50 us).
void BM_GridHideShowOneRowAmongFlaggedRows(benchmark::State& State)
{
    constexpr Integer Rows = 100000;
    auto* G = MakeGrid(Rows);
    G->MouseActions()->SetDisjunctRowSelect(true);
    const int64_t Kind = State.range(0);
    for (Integer R = 0; R < Rows; ++R) {
        if (Kind & 1)
            G->SetRowSelect(R, true);
        if (Kind & 2)
            G->SetRowModified(R, true);
    }
    const Integer R = Rows / 3;
    for (auto _ : State) {
        G->HideRow(R);
        G->UnHideRow(R);
    }
    if (G->RowCount() != Rows || ((Kind & 1) && !G->GetRowSelect(R)) || ((Kind & 2) && !G->GetRowModified(R)))
        State.SkipWithError("flags lost");
    State.counters["budget_us"] = 50;
    G->Free();
}
BENCHMARK(BM_GridHideShowOneRowAmongFlaggedRows)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// Every one of 100,000 marked rows read through GetSelectedRow: linear in total (budget 50 ms).
void BM_GridWalkMarkedRows(benchmark::State& State)
{
    constexpr Integer Rows = 100000;
    auto* G = MakeGrid(Rows);
    G->MouseActions()->SetDisjunctRowSelect(true);
    for (Integer R = Rows - 1; R >= 0; --R)
        G->SetRowSelect(R, true);
    for (auto _ : State) {
        Int64 Sum = 0;
        const Integer N = G->GetSelectedRowCount();
        for (Integer I = 0; I < N; ++I)
            Sum += G->GetSelectedRow(I);
        benchmark::DoNotOptimize(Sum);
    }
    State.counters["budget_ms"] = 50;
    G->Free();
}
BENCHMARK(BM_GridWalkMarkedRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// One row inserted and removed again in the middle of 100,000 rows with none (argument 0) or a
// third of them hidden (1): the hidden rows are not to add to the cost.
void BM_GridInsertRemoveRowWithHiddenRows(benchmark::State& State)
{
    constexpr Integer Rows = 100000;
    auto* G = MakeGrid(Rows);
    if (State.range(0)) {
        std::vector<Integer> List;
        for (Integer R = 1; R < Rows; R += 3)
            List.push_back(R);
        G->HideRowList(List);
    }
    const Integer At = G->RowCount() / 2;
    for (auto _ : State) {
        G->InsertRows(At, 1);
        G->RemoveRows(At, 1);
    }
    State.counters["budget_us"] = 20;
    G->Free();
}
BENCHMARK(BM_GridInsertRemoveRowWithHiddenRows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The count of a selected range of 100,000 x 19 cells (budget 1 ms), and 10,000 and 40,000
// disjunct cells unselected one by one (each repainted).
void BM_GridSelectedCellsCountOfARange(benchmark::State& State)
{
    constexpr Integer Rows = 100000;
    auto* G = MakeGrid(Rows);
    G->SetColCount(20);
    G->SelectCells(1, 1, 19, Rows - 1);
    for (auto _ : State)
        benchmark::DoNotOptimize(G->GetSelectedCellsCount());
    if (G->GetSelectedCellsCount() != 19 * (Rows - 1))
        State.SkipWithError("wrong count");
    State.counters["budget_ms"] = 1;
    G->Free();
}
BENCHMARK(BM_GridSelectedCellsCountOfARange)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridUnselectDisjunctCells(benchmark::State& State)
{
    constexpr Integer Rows = 100000;
    const Integer N = static_cast<Integer>(State.range(0));
    auto* G = MakeGrid(Rows);
    G->MouseActions()->SetDisjunctCellSelect(true);
    for (auto _ : State) {
        State.PauseTiming();
        for (Integer I = 0; I < N; ++I)
            G->SetSelectedCells(1 + I % 9, I, true);
        State.ResumeTiming();
        for (Integer I = 0; I < N; ++I)
            G->SetSelectedCells(1 + I % 9, I, false);
    }
    // Linear: four times the cells in four times the time (budget 1 us a cell).
    State.counters["budget_ms"] = N / 1000.0;
    G->Free();
}
BENCHMARK(BM_GridUnselectDisjunctCells)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 50,000 rows of 100,000 hidden one call each, spread over the grid.
void BM_GridFiftyThousandSingleHides(benchmark::State& State)
{
    for (auto _ : State) {
        State.PauseTiming();
        auto* G = MakeGrid(100000);
        State.ResumeTiming();
        for (Integer I = 0; I < 50000; ++I)
            G->HideRow(1 + static_cast<Integer>((static_cast<Int64>(I) * 7919) % 99999));
        State.PauseTiming();
        if (G->NumHiddenRows() < 40000)
            State.SkipWithError("rows not hidden");
        G->Free();
        State.ResumeTiming();
    }
    State.counters["budget_ms"] = 1000;
}
BENCHMARK(BM_GridFiftyThousandSingleHides)->Unit(benchmark::kMillisecond)->Iterations(1);

// Bytes per cell of 100,000 x 20 cells with a text and a font colour (a property record each):
// the growth of the process's resident size (resident_bytes_per_cell, budget 100 bytes), and
// the allocator's bytes in use beside it (bytes_per_cell).
size_t ResidentBytes()
{
    long Pages = 0, Resident = 0;
    if (FILE* F = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(F, "%ld %ld", &Pages, &Resident) != 2)
            Resident = 0;
        std::fclose(F);
    }
    return static_cast<size_t>(Resident) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

void BM_GridBytesPerCellWithProperties(benchmark::State& State)
{
    constexpr Integer N = 100000, C = 20;
    for (auto _ : State) {
        auto* G = New<TDidAririzEvar>(BenchForm());
        G->SetColCount(C);
        G->SetRowCount(N);
        // Memory earlier cases freed goes back first, so that the cells cannot reuse it.
        malloc_trim(0);
        const size_t Before = mallinfo2().uordblks;
        const size_t ResidentBefore = ResidentBytes();
        for (Integer R = 0; R < N; ++R)
            for (Integer K = 0; K < C; ++K) {
                G->SetCells(K, R, "x");
                G->GetCellProperties(K, R)->SetFontColor(0xFF);
            }
        const size_t After = mallinfo2().uordblks;
        const size_t ResidentAfter = ResidentBytes();
        State.counters["bytes_per_cell"] = static_cast<double>(After - Before) / (double(N) * C);
        State.counters["resident_bytes_per_cell"] =
            static_cast<double>(ResidentAfter - ResidentBefore) / (double(N) * C);
        State.PauseTiming();
        G->Free();
        State.ResumeTiming();
    }
    State.counters["budget_bytes"] = 100;
}
BENCHMARK(BM_GridBytesPerCellWithProperties)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
