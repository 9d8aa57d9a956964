// Sorting 100,000 rows of the string grid by a text, a number and a date column (each sort and
// the return to the first order), and inserting and removing 10,000 rows in the middle. Each case
// reports its budget in milliseconds as the counter budget_ms. Beside them, Python's sorted() on
// the same texts, numbers and (parsed before the timing) dates in the same run
// (BM_PythonSorted*, timed inside the interpreter): the figures to compare the sorts with. Then a
// number sort across 20 columns whose columns to the right tie throughout, the date sort with a
// text column to its right (BM_GridSortDateTextRight, against BM_PythonSortedDate), and every row
// read in the first order after a sort through GetUnSortedCell (BM_GridUnSortedCellEveryRow,
// against BM_PythonReadFirstOrder: the same reads through an inverse permutation in Python).
// Last, three layouts of 100,000 rows by three columns that order (BM_GridSortLayout, the layout
// and whether the following columns break the ties), each beside Python's sorted() on the same
// rows (BM_PythonSortedLayout): tuples of the same three columns when they break the ties, the
// first column alone when not. Layout 0: numbers 0 to 4 in the first two columns; 1: texts of 52
// bytes sharing their first 40 in the first two; 2: one text in every row of the first two. The
// third column holds the row's number.

#include "RudUvud/core/RudUvud.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/Harness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr Integer Rows = 100000;
constexpr Integer Cols = 6;

TForm* BenchForm()
{
    static TForm* Form = [] {
        TForm* F = uitest::BenchForm(1000, 700);
        FormatSettings.DateSeparator = '/';
        FormatSettings.ShortDateFormat = "dd/mm/yyyy";
        return F;
    }();
    return Form;
}

// Column 1 names, 2 amounts, 3 dates, 4 a row number (with TextRight a text instead); random but
// the same every run.
TDidAririzEvar* MakeFilledGrid(bool TextRight = false)
{
    auto* G = New<TDidAririzEvar>(BenchForm());
    G->SetBounds(0, 0, 960, 640);
    G->SetParent(BenchForm());
    G->SetColCount(Cols);
    G->SetRowCount(Rows + 1);
    std::mt19937 Rng(42);
    char Text[64];
    for (Integer R = 1; R <= Rows; ++R) {
        std::snprintf(Text, sizeof Text, "Name %c%c%c %u", int('A' + Rng() % 26), int('a' + Rng() % 26),
                      int('a' + Rng() % 26), static_cast<unsigned>(Rng() % 1000));
        G->SetCells(1, R, Text);
        std::snprintf(Text, sizeof Text, "%u.%02u", static_cast<unsigned>(Rng() % 100000),
                      static_cast<unsigned>(Rng() % 100));
        G->SetCells(2, R, Text);
        std::snprintf(Text, sizeof Text, "%02u/%02u/%04u", static_cast<unsigned>(1 + Rng() % 28),
                      static_cast<unsigned>(1 + Rng() % 12), static_cast<unsigned>(1990 + Rng() % 40));
        G->SetCells(3, R, Text);
        if (TextRight)
            std::snprintf(Text, sizeof Text, "Row %c%c %d", int('A' + Rng() % 26), int('a' + Rng() % 26),
                          static_cast<int>(R));
        else
            std::snprintf(Text, sizeof Text, "%d", static_cast<int>(R));
        G->SetCells(4, R, Text);
    }
    uitest::PumpUntilIdle();
    return G;
}

// The texts, amounts and dates of the grid's columns 1 to 3, one row a line, tab-separated.
std::string DataFile()
{
    static const std::string Path = [] {
        const std::string P = "/tmp/grid_sort_bench_" + std::to_string(::getpid()) + ".txt";
        auto* G = MakeFilledGrid();
        if (FILE* F = std::fopen(P.c_str(), "w")) {
            for (Integer R = 1; R <= Rows; ++R)
                std::fprintf(F, "%s\t%s\t%s\n", G->Cells(1, R).c_str(), G->Cells(2, R).c_str(),
                             G->Cells(3, R).c_str());
            std::fclose(F);
        }
        G->Free();
        return P;
    }();
    return Path;
}

void RunPython(benchmark::State& State, const char* Script)
{
    const std::string Cmd = std::string("/usr/bin/python3 -c \"") + Script + "\" " + DataFile();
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

void BM_PythonSortedText(benchmark::State& State)
{
    RunPython(State,
              "import sys,time\nrows=[l.rstrip('\\n').split('\\t') for l in open(sys.argv[1])]\n"
              "v=[r[0] for r in rows]\nt=time.perf_counter()\nsorted(v)\nprint(time.perf_counter()-t)");
}
BENCHMARK(BM_PythonSortedText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PythonSortedNumber(benchmark::State& State)
{
    RunPython(
        State,
        "import sys,time\nrows=[l.rstrip('\\n').split('\\t') for l in open(sys.argv[1])]\n"
        "v=[float(r[1]) for r in rows]\nt=time.perf_counter()\nsorted(v)\nprint(time.perf_counter()-t)");
}
BENCHMARK(BM_PythonSortedNumber)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PythonSortedDate(benchmark::State& State)
{
    RunPython(State,
              "import sys,time,datetime\nrows=[l.rstrip('\\n').split('\\t') for l in open(sys.argv[1])]\n"
              "v=[datetime.date(int(r[2][6:]),int(r[2][3:5]),int(r[2][:2])) for r in rows]\n"
              "t=time.perf_counter()\nsorted(v)\nprint(time.perf_counter()-t)");
}
BENCHMARK(BM_PythonSortedDate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Every text read in the first order after a sort by the amounts: the sorted texts and the
// order made before the timing, the inverse permutation and the reads timed.
void BM_PythonReadFirstOrder(benchmark::State& State)
{
    RunPython(State, "import sys,time\nrows=[l.rstrip('\\n').split('\\t') for l in open(sys.argv[1])]\n"
                     "n=len(rows)\norder=sorted(range(n),key=lambda i:float(rows[i][1]))\n"
                     "s=[rows[i][0] for i in order]\nt=time.perf_counter()\ninv=[0]*n\n"
                     "for p,i in enumerate(order): inv[i]=p\n"
                     "out=[s[inv[i]] for i in range(n)]\nprint(time.perf_counter()-t)");
}
BENCHMARK(BM_PythonReadFirstOrder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// What the sorts' thread gave away besides its CPU time, per sort: page faults (minor ones are CPU
// time of the thread, major ones wait for the disk), voluntary switches (waits: a lock, a page,
// the display server) and involuntary ones (other work took the processor, the machine's load).
struct TThreadWaits {
    rusage Start{}, Sum{};
    void Begin() { ::getrusage(RUSAGE_THREAD, &Start); }
    void End()
    {
        rusage Now{};
        ::getrusage(RUSAGE_THREAD, &Now);
        Sum.ru_minflt += Now.ru_minflt - Start.ru_minflt;
        Sum.ru_majflt += Now.ru_majflt - Start.ru_majflt;
        Sum.ru_nvcsw += Now.ru_nvcsw - Start.ru_nvcsw;
        Sum.ru_nivcsw += Now.ru_nivcsw - Start.ru_nivcsw;
    }
    void Report(benchmark::State& State) const
    {
        const double N = static_cast<double>(std::max<benchmark::IterationCount>(State.iterations(), 1));
        State.counters["minflt"] = static_cast<double>(Sum.ru_minflt) / N;
        State.counters["majflt"] = static_cast<double>(Sum.ru_majflt) / N;
        State.counters["vcsw"] = static_cast<double>(Sum.ru_nvcsw) / N;
        State.counters["ivcsw"] = static_cast<double>(Sum.ru_nivcsw) / N;
    }
};

void SortBy(benchmark::State& State, Integer ACol, Integer BudgetMs)
{
    auto* G = MakeFilledGrid();
    G->InitSortXRef();
    TThreadWaits Waits;
    for (auto _ : State) {
        Waits.Begin();
        G->Sort(ACol, sdAscending);
        Waits.End();
        State.PauseTiming();
        G->QUnSort();
        State.ResumeTiming();
    }
    if (G->Cells(4, 1) != "1" || G->Cells(4, Rows) != std::to_string(Rows))
        State.SkipWithError("first order not restored");
    State.counters["budget_ms"] = static_cast<double>(BudgetMs);
    Waits.Report(State);
    G->Free();
}

void BM_GridSortText(benchmark::State& State)
{
    SortBy(State, 1, 3000);
}
BENCHMARK(BM_GridSortText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridSortNumber(benchmark::State& State)
{
    SortBy(State, 2, 3000);
}
BENCHMARK(BM_GridSortNumber)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridSortDate(benchmark::State& State)
{
    SortBy(State, 3, 8000);
}
BENCHMARK(BM_GridSortDate)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridUnSort(benchmark::State& State)
{
    auto* G = MakeFilledGrid();
    G->InitSortXRef();
    for (auto _ : State) {
        State.PauseTiming();
        G->Sort(2, sdDescending);
        State.ResumeTiming();
        G->QUnSort();
    }
    State.counters["budget_ms"] = 1000;
    G->Free();
}
BENCHMARK(BM_GridUnSort)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GridInsertRemoveMiddle(benchmark::State& State)
{
    auto* G = MakeFilledGrid();
    G->MouseActions()->SetDisjunctRowSelect(true);
    for (Integer R = 1; R <= Rows; R += 100)
        G->SetRowSelect(R, true);
    for (auto _ : State) {
        G->InsertRows(Rows / 2, 10000);
        G->RemoveRows(Rows / 2, 10000);
    }
    if (G->RowCount() != Rows + 1 || G->Cells(4, Rows / 2) != std::to_string(Rows / 2))
        State.SkipWithError("rows lost");
    State.counters["budget_ms"] = 100;
    G->Free();
}
BENCHMARK(BM_GridInsertRemoveMiddle)->Unit(benchmark::kMillisecond)->Iterations(5);

// A number sort of 100,000 rows x 20 columns whose columns to the right of the amounts hold
// equal texts (SortSettings.Full on: each of the about 500 ties among the amounts is compared
// across all of them), from the first order (argument 0) and right after a text sort (1);
// compare with BM_PythonSortedNumber.
void BM_GridSortNumberWideTies(benchmark::State& State)
{
    auto* G = MakeFilledGrid();
    G->SetColCount(20);
    for (Integer R = 1; R <= Rows; ++R)
        for (Integer C = 3; C < 20; ++C)
            G->SetCells(C, R, "same");
    const AnsiString First = G->Cells(2, 1), Last = G->Cells(2, Rows);
    G->InitSortXRef();
    TThreadWaits Waits;
    for (auto _ : State) {
        State.PauseTiming();
        if (State.range(0))
            G->Sort(1, sdAscending);
        State.ResumeTiming();
        Waits.Begin();
        G->Sort(2, sdAscending);
        Waits.End();
        State.PauseTiming();
        G->QUnSort();
        State.ResumeTiming();
    }
    if (G->Cells(2, 1) != First || G->Cells(2, Rows) != Last)
        State.SkipWithError("first order not restored");
    Waits.Report(State);
    G->Free();
}
BENCHMARK(BM_GridSortNumberWideTies)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The date sort with a text column to the right of the dates (SortSettings.Full on: the texts
// break the ties among the dates, about seven rows a date); compare with BM_PythonSortedDate and
// BM_GridSortDate (a number column there).
void BM_GridSortDateTextRight(benchmark::State& State)
{
    auto* G = MakeFilledGrid(true);
    G->InitSortXRef();
    TThreadWaits Waits;
    for (auto _ : State) {
        Waits.Begin();
        G->Sort(3, sdAscending);
        Waits.End();
        State.PauseTiming();
        G->QUnSort();
        State.ResumeTiming();
    }
    Waits.Report(State);
    G->Free();
}
BENCHMARK(BM_GridSortDateTextRight)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every row's text read in the first order through GetUnSortedCell after a sort by the amounts;
// compare with BM_PythonReadFirstOrder.
void BM_GridUnSortedCellEveryRow(benchmark::State& State)
{
    auto* G = MakeFilledGrid();
    G->InitSortXRef();
    const AnsiString First = G->Cells(1, 1);
    G->Sort(2, sdAscending);
    size_t Bytes = 0;
    for (auto _ : State)
        for (Integer R = 1; R <= Rows; ++R)
            Bytes += G->GetUnSortedCell(1, R).size();
    benchmark::DoNotOptimize(Bytes);
    if (G->GetUnSortedCell(1, 1) != First)
        State.SkipWithError("not the first order");
    G->Free();
}
BENCHMARK(BM_GridUnSortedCellEveryRow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The three layouts: column 1 the key, 2 the next, 3 the row's number.
std::string LayoutText(int Layout, std::mt19937& Rng)
{
    switch (Layout) {
    case 0:
        return std::to_string(Rng() % 5);
    case 1: {
        std::string S(40, 'q');
        for (int I = 0; I < 12; ++I)
            S += static_cast<char>('a' + Rng() % 26);
        return S;
    }
    default:
        return "same";
    }
}

TDidAririzEvar* MakeLayoutGrid(int Layout, const std::string& File = {})
{
    auto* G = New<TDidAririzEvar>(BenchForm());
    G->SetBounds(0, 0, 960, 640);
    G->SetParent(BenchForm());
    G->SetColCount(4);
    G->SetRowCount(Rows + 1);
    std::mt19937 Rng(42);
    FILE* F = File.empty() ? nullptr : std::fopen(File.c_str(), "w");
    for (Integer R = 1; R <= Rows; ++R) {
        const std::string A = LayoutText(Layout, Rng), B = LayoutText(Layout, Rng);
        G->SetCells(1, R, A);
        G->SetCells(2, R, B);
        G->SetCells(3, R, std::to_string(R));
        if (F)
            std::fprintf(F, "%s\t%s\t%d\n", A.c_str(), B.c_str(), static_cast<int>(R));
    }
    if (F)
        std::fclose(F);
    uitest::PumpUntilIdle();
    return G;
}

// Python's sorted() on the rows of a layout: tuples of the three columns as the grid compares them
// (numbers as numbers, texts as texts) when the following columns break the ties (argument 1),
// the first column alone when not (0).
void BM_PythonSortedLayout(benchmark::State& State)
{
    const int Layout = static_cast<int>(State.range(0));
    const std::string File =
        "/tmp/grid_sort_layout_" + std::to_string(::getpid()) + "_" + std::to_string(Layout) + ".txt";
    MakeLayoutGrid(Layout, File)->Free();
    const char* Key = Layout == 0 ? (State.range(1) ? "(float(r[0]),float(r[1]),float(r[2]))" : "float(r[0])")
                                  : (State.range(1) ? "(r[0],r[1],float(r[2]))" : "r[0]");
    const std::string Cmd =
        std::string("/usr/bin/python3 -c \"import sys,time\n"
                    "rows=[l.rstrip('\\n').split('\\t') for l in open(sys.argv[1])]\n"
                    "v=[") +
        Key + " for r in rows]\nt=time.perf_counter()\nsorted(v)\nprint(time.perf_counter()-t)\" " + File;
    for (auto _ : State) {
        FILE* P = ::popen(Cmd.c_str(), "r");
        double Seconds = -1;
        if (!P || std::fscanf(P, "%lf", &Seconds) != 1 || ::pclose(P) != 0 || Seconds < 0) {
            State.SkipWithError("python3 failed");
            break;
        }
        State.SetIterationTime(Seconds);
    }
    std::remove(File.c_str());
}
BENCHMARK(BM_PythonSortedLayout)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The grid's sort by column 1 of a layout, with the following columns breaking the ties
// (argument 1, SortSettings.Full) or not (0); compare with BM_PythonSortedLayout of the same
// arguments.
void BM_GridSortLayout(benchmark::State& State)
{
    auto* G = MakeLayoutGrid(static_cast<int>(State.range(0)));
    G->InitSortXRef();
    G->SortSettings()->Full = State.range(1) != 0;
    TThreadWaits Waits;
    for (auto _ : State) {
        Waits.Begin();
        G->Sort(1, sdAscending);
        Waits.End();
        State.PauseTiming();
        G->QUnSort();
        State.ResumeTiming();
    }
    if (G->Cells(3, 1) != "1" || G->Cells(3, Rows) != std::to_string(Rows))
        State.SkipWithError("first order not restored");
    Waits.Report(State);
    G->Free();
}
BENCHMARK(BM_GridSortLayout)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
