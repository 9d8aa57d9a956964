// What a grouping call pays for being one change a handler can take back, at 100,000 rows x 20
// columns (a cell record with a font colour in every tenth row, 1,000 groups of 100 rows):
//
// - BM_GroupCall and BM_UnGroupCall: Group and UnGroup through the public calls, timed alone (the
//   other one runs untimed between iterations).
// - BM_GroupChangeImage: the anchor, the image of the grid a grouping call writes down before it
//   changes anything and lets go once it holds, made and let go on its own, on the grid ungrouped
//   (the image Group takes) and grouped (the image UnGroup takes).
//
// At the end the run prints the image's share of each call, from the medians of this run (CPU
// time of the process).

#include "RudUvud/core/GroupingChange.h"
#include "RudUvud/core/RudUvud.h"
#include "platform/forms/Forms.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/Harness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr Integer Rows = 100000, Cols = 20, RowsPerGroup = 100;

TForm* BenchForm()
{
    return uitest::BenchForm(1000, 700);
}

TDidAririzEvar* MakeGrid()
{
    auto* G = New<TDidAririzEvar>(BenchForm());
    G->SetBounds(0, 0, 960, 640);
    G->SetParent(BenchForm());
    G->SetColCount(Cols);
    G->SetRowCount(Rows + 1);
    G->SetFixedRows(1);
    char Text[32];
    for (Integer R = 1; R <= Rows; ++R) {
        for (Integer C = 0; C < Cols; ++C) {
            if (C == 1)
                std::snprintf(Text, sizeof Text, "K%05d", static_cast<int>((R - 1) / RowsPerGroup));
            else
                std::snprintf(Text, sizeof Text, "R%dC%d", static_cast<int>(R), static_cast<int>(C));
            G->SetCells(C, R, Text);
        }
        if (R % 10 == 0)
            G->GetCellProperties(3, R)->SetFontColor(0xFF);
    }
    uitest::PumpUntilIdle();
    return G;
}

// Seconds of each timed iteration, for the medians printed at the end.
struct TFigures {
    std::vector<double> Seconds;
    double Median() const
    {
        if (Seconds.empty())
            return 0;
        std::vector<double> S = Seconds;
        std::sort(S.begin(), S.end());
        return S[S.size() / 2];
    }
};
TFigures GroupFigures, UnGroupFigures, ImageFigures[2];

// CPU seconds of the process: the machine is shared, and the calls run on one thread.
double Now()
{
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

void BM_GroupCall(benchmark::State& State)
{
    auto* G = MakeGrid();
    for (auto _ : State) {
        const double Start = Now();
        G->Group(1);
        GroupFigures.Seconds.push_back(Now() - Start);
        State.PauseTiming();
        if (G->RowCount() != Rows + 1 + Rows / RowsPerGroup || !G->IsNode(1))
            State.SkipWithError("groups not made");
        G->UnGroup();
        State.ResumeTiming();
    }
    G->Free();
}
BENCHMARK(BM_GroupCall)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UnGroupCall(benchmark::State& State)
{
    auto* G = MakeGrid();
    for (auto _ : State) {
        State.PauseTiming();
        G->Group(1);
        State.ResumeTiming();
        const double Start = Now();
        G->UnGroup();
        UnGroupFigures.Seconds.push_back(Now() - Start);
        State.PauseTiming();
        if (G->RowCount() != Rows + 1 || G->Cells(1, Rows) != "K00999")
            State.SkipWithError("rows not given back");
        State.ResumeTiming();
    }
    G->Free();
}
BENCHMARK(BM_UnGroupCall)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GroupChangeImage(benchmark::State& State)
{
    auto* G = MakeGrid();
    const bool Grouped = State.range(0) != 0;
    if (Grouped)
        G->Group(1);
    for (auto _ : State) {
        const double Start = Now();
        {
            const TGroupingChange Change(G);
        }
        ImageFigures[Grouped ? 1 : 0].Seconds.push_back(Now() - Start);
    }
    G->Free();
}
BENCHMARK(BM_GroupChangeImage)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("grouped")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void PrintShares()
{
    const double Group = GroupFigures.Median(), UnGroup = UnGroupFigures.Median();
    const double Image = ImageFigures[0].Median(), GroupedImage = ImageFigures[1].Median();
    if (Group > 0 && Image > 0)
        std::printf("\nGroup %.1f ms, of which the image of the grid ungrouped %.1f ms (%.0f %%).\n",
                    Group * 1e3, Image * 1e3, 100 * Image / Group);
    if (UnGroup > 0 && GroupedImage > 0)
        std::printf("UnGroup %.1f ms, of which the image of the grid grouped %.1f ms (%.0f %%).\n",
                    UnGroup * 1e3, GroupedImage * 1e3, 100 * GroupedImage / UnGroup);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintShares();
    return 0;
}
