// Filtering the string grid at 100,000 rows x 20 columns: applying a one-condition filter
// (budget 300 ms), taking it away (budget 100 ms) and one narrowing keystroke of the incremental
// filter (budget 200 ms). The anchor is the condition matcher alone over the same 100,000 texts:
// a filter pays that once and then moves the failing rows in one pass. Then filters that hide
// 59 %, 90 %, 99 % and every row (argument 0 .. 3): applying one (budget 100 ms) and taking it
// away (budget 50 ms), beside a Python list filter of the same rows in the same run
// (BM_PythonListFilter, timed inside the interpreter).

#include "RudUvud/core/RudUvud.h"
#include "RudUvud/support/DerOdoz.h"
#include "platform/forms/Forms.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/Harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr Integer Cols = 20;
constexpr Integer Rows = 100000;

TForm* BenchForm()
{
    return uitest::BenchForm(1000, 700);
}

// Row r holds "R<r>C<c>"; column 1 also holds r's last digit twice, so "*5*" keeps a tenth
// and more of the rows.
TDidAririzEvar* MakeGrid()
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

void SetCondition(TDidAririzEvar* G, const char* Condition)
{
    G->Filter()->Clear();
    TFilterData* F = G->Filter()->Add();
    F->Column = 1;
    F->Condition = Condition;
    F->Data = fcNormal;
}

void BM_GridFilterMatcherAnchor(benchmark::State& State)
{
    auto* G = MakeGrid();
    for (auto _ : State) {
        Integer Kept = 0;
        for (Integer R = 1; R < Rows; ++R)
            Kept += MatchStrEx("*5*", G->Cells(1, R), true) ? 1 : 0;
        benchmark::DoNotOptimize(Kept);
    }
    G->Free();
}
BENCHMARK(BM_GridFilterMatcherAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridFilterApply(benchmark::State& State)
{
    auto* G = MakeGrid();
    SetCondition(G, "*5*");
    for (auto _ : State) {
        G->SetFilterActive(true);
        State.PauseTiming();
        if (G->NumHiddenRows() == 0 || G->RowCount() == Rows)
            State.SkipWithError("no row filtered");
        G->SetFilterActive(false);
        State.ResumeTiming();
    }
    State.counters["budget_ms"] = 300;
    G->Free();
}
BENCHMARK(BM_GridFilterApply)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridFilterRemove(benchmark::State& State)
{
    auto* G = MakeGrid();
    SetCondition(G, "*5*");
    for (auto _ : State) {
        State.PauseTiming();
        G->SetFilterActive(true);
        State.ResumeTiming();
        G->SetFilterActive(false);
        State.PauseTiming();
        if (G->RowCount() != Rows || G->Cells(0, Rows - 1) != "R99999C0")
            State.SkipWithError("rows lost");
        State.ResumeTiming();
    }
    State.counters["budget_ms"] = 100;
    G->Free();
}
BENCHMARK(BM_GridFilterRemove)->Unit(benchmark::kMillisecond)->Iterations(3);

// "R1" shown (about 11,000 rows), then "R12" typed: only the rows still shown are tested.
void BM_GridNarrowDownKeystroke(benchmark::State& State)
{
    auto* G = MakeGrid();
    for (auto _ : State) {
        State.PauseTiming();
        G->NarrowDown("", 1);
        G->NarrowDown("R1", 1);
        State.ResumeTiming();
        G->NarrowDown("R12", 1);
        State.PauseTiming();
        if (G->HideLevel() != 2)
            State.SkipWithError("no level added");
        State.ResumeTiming();
    }
    State.counters["budget_ms"] = 200;
    G->Free();
}
BENCHMARK(BM_GridNarrowDownKeystroke)->Unit(benchmark::kMillisecond)->Iterations(3);

// Conditions on column 1 ("R<r>C1") and the text a Python list filter looks for instead.
struct TShare {
    const char* Condition;
    const char* Python;
};
constexpr TShare Shares[] = {{"*5*", "5"}, {"*9C*", "9C"}, {"*99C*", "99C"}, {"*Q*", "Q"}};

// Every row's 20 texts, tab-separated, one row a line.
std::string DataFile()
{
    static const std::string Path = [] {
        const std::string P = "/tmp/grid_filter_bench_" + std::to_string(::getpid()) + ".txt";
        if (FILE* F = std::fopen(P.c_str(), "w")) {
            for (Integer R = 0; R < Rows; ++R)
                for (Integer C = 0; C < Cols; ++C)
                    std::fprintf(F, "R%dC%d%c", static_cast<int>(R), static_cast<int>(C),
                                 C + 1 < Cols ? '\t' : '\n');
            std::fclose(F);
        }
        return P;
    }();
    return Path;
}

void BM_PythonListFilter(benchmark::State& State)
{
    const std::string Cmd =
        std::string("/usr/bin/python3 -c \"import sys,time\n"
                    "rows=[l.rstrip('\\n').split('\\t') for l in open(sys.argv[1])]\n"
                    "t=time.perf_counter()\nkept=[r for r in rows if sys.argv[2] in r[1]]\n"
                    "print(time.perf_counter()-t)\" ") +
        DataFile() + " " + Shares[State.range(0)].Python;
    for (auto _ : State) {
        FILE* P = ::popen(Cmd.c_str(), "r");
        double Seconds = -1;
        if (!P || std::fscanf(P, "%lf", &Seconds) != 1 || ::pclose(P) != 0 || Seconds < 0) {
            State.SkipWithError("python3 failed");
            break;
        }
        State.SetIterationTime(Seconds);
    }
}
BENCHMARK(BM_PythonListFilter)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_GridFilterApplyHidingMost(benchmark::State& State)
{
    auto* G = MakeGrid();
    SetCondition(G, Shares[State.range(0)].Condition);
    Integer Shown = 0;
    for (auto _ : State) {
        G->SetFilterActive(true);
        State.PauseTiming();
        Shown = G->RowCount();
        G->SetFilterActive(false);
        State.ResumeTiming();
    }
    State.counters["hidden_pct"] = 100.0 * (Rows - Shown) / Rows;
    State.counters["budget_ms"] = 100;
    G->Free();
}
BENCHMARK(BM_GridFilterApplyHidingMost)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridFilterRemoveHidingMost(benchmark::State& State)
{
    auto* G = MakeGrid();
    SetCondition(G, Shares[State.range(0)].Condition);
    for (auto _ : State) {
        State.PauseTiming();
        G->SetFilterActive(true);
        State.ResumeTiming();
        G->SetFilterActive(false);
        State.PauseTiming();
        if (G->RowCount() != Rows || G->Cells(0, Rows - 1) != "R99999C0")
            State.SkipWithError("rows lost");
        State.ResumeTiming();
    }
    State.counters["budget_ms"] = 50;
    G->Free();
}
BENCHMARK(BM_GridFilterRemoveHidingMost)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
