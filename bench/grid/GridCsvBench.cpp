// Comma-separated files of 100,000 rows by 10 and by 20 columns (the benchmark's argument): the
// string grid writing and reading them through its public load and save paths, beside Python's
// csv module writing and reading the same file in the same run (BM_Python*,
// the figures to compare with: the time of Python's own reading or writing, measured inside the
// interpreter, so neither its start-up nor the reading before a write is counted). Figures are
// wall-clock times.
//
// The grid's reading of ordinary CSV (BM_GridCsvRead: bytes_per_second, and items_per_second in
// cells) is in turn the anchor for files of other shapes and formats, read in the same run: one
// field of 32 MB and 2,000,000 fields of one character each, as CSV, as the grid's own text
// format, as fixed-width text and as XML. A file with one large field is compared by bytes per
// second, one of many tiny fields by cells per second.

#include "RudUvud/core/RudUvud.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Exceptions.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/Harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr Integer Rows = 100000;

TForm* BenchForm()
{
    return uitest::BenchForm(1000, 700);
}

std::string FilePath(Integer Cols)
{
    return "/tmp/grid_csv_bench_" + std::to_string(::getpid()) + "_" + std::to_string(Cols) + ".csv";
}

// The grid of Cols columns the file was written from (made and written once per width).
TDidAririzEvar* FilledGrid(Integer Cols)
{
    static std::map<Integer, TDidAririzEvar*> Grids;
    TDidAririzEvar*& G = Grids[Cols];
    if (!G) {
        TDidAririzEvar* X = New<TDidAririzEvar>(BenchForm());
        X->SetParent(BenchForm());
        X->SetColCount(Cols);
        X->SetRowCount(Rows);
        for (Integer R = 0; R < Rows; ++R)
            for (Integer C = 0; C < Cols; ++C)
                X->SetCells(C, R, (C % 5 == 0) ? "name, " + std::to_string(R) : std::to_string(R * Cols + C));
        X->SaveToCSV(FilePath(Cols));
        G = X;
    }
    return G;
}

void BM_GridCsvWrite(benchmark::State& State)
{
    const Integer Cols = static_cast<Integer>(State.range(0));
    TDidAririzEvar* G = FilledGrid(Cols);
    for (auto _ : State)
        G->SaveToCSV(FilePath(Cols));
}
BENCHMARK(BM_GridCsvWrite)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_GridCsvRead(benchmark::State& State)
{
    // Each iteration reads into a new grid, as a program opening a file does.
    const Integer Cols = static_cast<Integer>(State.range(0));
    FilledGrid(Cols);
    for (auto _ : State) {
        State.PauseTiming();
        TDidAririzEvar* G = New<TDidAririzEvar>(BenchForm());
        G->SetParent(BenchForm());
        State.ResumeTiming();
        G->LoadFromCSV(FilePath(Cols));
        State.PauseTiming();
        // The figure only counts when the whole file arrived.
        if (G->RowCount() != Rows || G->ColCount() != Cols ||
            G->Cells(Cols - 1, Rows - 1) != std::to_string(Rows * Cols - 1) ||
            G->Cells(0, Rows - 1) != "name, " + std::to_string(Rows - 1))
            State.SkipWithError("the file did not load whole");
        G->Free();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(FilePath(Cols))));
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * Rows * Cols);
}
BENCHMARK(BM_GridCsvRead)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_GridCsvReload(benchmark::State& State)
{
    // The file read again into a grid that holds it already, as a program reloading its data
    // does: the grid the read replaces is as large as the file.
    const Integer Cols = static_cast<Integer>(State.range(0));
    FilledGrid(Cols);
    TDidAririzEvar* G = New<TDidAririzEvar>(BenchForm());
    G->SetParent(BenchForm());
    G->LoadFromCSV(FilePath(Cols));
    for (auto _ : State)
        G->LoadFromCSV(FilePath(Cols));
    if (G->RowCount() != Rows || G->ColCount() != Cols ||
        G->Cells(Cols - 1, Rows - 1) != std::to_string(Rows * Cols - 1))
        State.SkipWithError("the file did not load whole");
    G->Free();
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * Rows * Cols);
}
BENCHMARK(BM_GridCsvReload)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Files an import must refuse (or take) quickly, whatever they ask for. A refusal is compared
// with its target of one second (the counter target_ms); the large field with the reading speed
// of BM_GridCsvRead (bytes_per_second of both).
std::string WriteHostile(const std::string& Name, const std::string& Text)
{
    const std::string Path = "/tmp/grid_csv_bench_" + std::to_string(::getpid()) + "_" + Name;
    FILE* F = std::fopen(Path.c_str(), "wb");
    if (F) {
        std::fwrite(Text.data(), 1, Text.size(), F);
        std::fclose(F);
    }
    return Path;
}

template <class Load> void TimeRefusal(benchmark::State& State, Load&& L)
{
    TDidAririzEvar* G = New<TDidAririzEvar>(BenchForm());
    G->SetParent(BenchForm());
    for (auto _ : State) {
        bool Refused = false;
        try {
            L(G);
        } catch (const Exception&) {
            Refused = true;
        }
        if (!Refused)
            State.SkipWithError("the file was not refused");
    }
    State.counters["target_ms"] = 1000;
    G->Free();
}

void BM_CsvRefusesTenMillionEmptyLines(benchmark::State& State)
{
    std::string Text;
    for (int I = 0; I < 10000000; ++I)
        Text += "\r\n";
    const std::string Path = WriteHostile("lines.csv", Text);
    TimeRefusal(State, [&](TDidAririzEvar* G) { G->LoadFromCSV(Path); });
    std::remove(Path.c_str());
}
BENCHMARK(BM_CsvRefusesTenMillionEmptyLines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_FixedRefusesTenMillionPositions(benchmark::State& State)
{
    const std::string Path = WriteHostile("small.txt", "abcdefghij\r\nklmnopqrst\r\n");
    std::vector<Integer> Positions(10000000);
    for (std::size_t I = 0; I < Positions.size(); ++I)
        Positions[I] = static_cast<Integer>(Positions.size() - I);
    // The caller's list of 40 MB is copied outside the timing: that copy is the benchmark's
    // own (a refused list comes back unchanged), and first touching its memory costs more on a
    // virtual machine than the refusal itself.
    std::vector<Integer> P;
    TimeRefusal(State, [&](TDidAririzEvar* G) {
        State.PauseTiming();
        P = Positions;
        State.ResumeTiming();
        G->LoadFromFixed(Path, P, true, -1);
    });
    std::remove(Path.c_str());
}
BENCHMARK(BM_FixedRefusesTenMillionPositions)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Reads the file at Path into a new grid each iteration, as a program opening a file does, and
// counts the figure only when Arrived finds the file loaded whole. Cells: the fields the file
// holds.
template <class Load, class Arrived>
void TimeLoad(benchmark::State& State, const std::string& Path, int64_t Cells, Load&& L, Arrived&& A)
{
    for (auto _ : State) {
        State.PauseTiming();
        TDidAririzEvar* G = New<TDidAririzEvar>(BenchForm());
        G->SetParent(BenchForm());
        State.ResumeTiming();
        L(G);
        State.PauseTiming();
        if (!A(G))
            State.SkipWithError("the file did not load whole");
        G->Free();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(Path)));
    State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * Cells);
    std::remove(Path.c_str());
}

constexpr std::size_t BigField = std::size_t(32) << 20;
constexpr Integer TinyRows = 100000, TinyCols = 20;

// The one large field's text and whether a grid's cell holds it.
const std::string& BigText()
{
    static const std::string Text(BigField, 'x');
    return Text;
}

bool HoldsBig(TDidAririzEvar* G, Integer Col, Integer Row)
{
    const TGridCell* C = G->CellStore().Find(Col, Row);
    return C && C->Text.size() == BigField && C->Text.front() == 'x' && C->Text.back() == 'x';
}

// Whether the grid holds the TinyRows x TinyCols fields "a" from (Col, Row) on (corners checked).
bool HoldsTiny(TDidAririzEvar* G, Integer Col, Integer Row)
{
    return G->Cells(Col, Row) == "a" && G->Cells(Col + TinyCols - 1, Row) == "a" &&
           G->Cells(Col, Row + TinyRows - 1) == "a" &&
           G->Cells(Col + TinyCols - 1, Row + TinyRows - 1) == "a" &&
           G->Cells(Col + TinyCols, Row + TinyRows - 1).empty();
}

// The TinyRows x TinyCols fields "a" in lines of Line(row) each.
template <class TLine> std::string TinyText(std::string Head, TLine&& Line, std::string Tail = std::string())
{
    std::string Text = std::move(Head);
    for (Integer R = 0; R < TinyRows; ++R)
        Text += Line(R);
    return Text + Tail;
}

void BM_CsvOneFieldOf32MB(benchmark::State& State)
{
    const std::string Path = WriteHostile("field.csv", BigText() + "\r\n");
    TimeLoad(
        State, Path, 1, [&](TDidAririzEvar* G) { G->LoadFromCSV(Path); },
        [](TDidAririzEvar* G) { return HoldsBig(G, 0, 0); });
}
BENCHMARK(BM_CsvOneFieldOf32MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_CsvManyTinyFields(benchmark::State& State)
{
    std::string Line(TinyCols * 2 - 1, ',');
    for (Integer C = 0; C < TinyCols; ++C)
        Line[static_cast<std::size_t>(C) * 2] = 'a';
    const std::string Path = WriteHostile("tiny.csv", TinyText("", [&](Integer) { return Line + "\r\n"; }));
    TimeLoad(
        State, Path, TinyRows * TinyCols, [&](TDidAririzEvar* G) { G->LoadFromCSV(Path); },
        [](TDidAririzEvar* G) { return HoldsTiny(G, 0, 0); });
}
BENCHMARK(BM_CsvManyTinyFields)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The grid's own text format: the size line, then a line "column,row,text" per cell.
void BM_NativeOneFieldOf32MB(benchmark::State& State)
{
    const std::string Path = WriteHostile("field.txt", "1,1\r\n0,0," + BigText() + "\r\n");
    TimeLoad(
        State, Path, 1, [&](TDidAririzEvar* G) { G->LoadFromFile(Path); },
        [](TDidAririzEvar* G) { return HoldsBig(G, 0, 0); });
}
BENCHMARK(BM_NativeOneFieldOf32MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_NativeManyTinyFields(benchmark::State& State)
{
    const std::string Path =
        WriteHostile("tiny.txt", TinyText(std::to_string(TinyCols) + "," + std::to_string(TinyRows) + "\r\n",
                                          [](Integer R) {
                                              std::string L;
                                              for (Integer C = 0; C < TinyCols; ++C)
                                                  L += std::to_string(C) + "," + std::to_string(R) + ",a\r\n";
                                              return L;
                                          }));
    TimeLoad(
        State, Path, TinyRows * TinyCols, [&](TDidAririzEvar* G) { G->LoadFromFile(Path); },
        [](TDidAririzEvar* G) { return HoldsTiny(G, 0, 0); });
}
BENCHMARK(BM_NativeManyTinyFields)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Fixed-width text cut at caller-given positions (trimmed), stored from the save start on.
void BM_FixedOneFieldOf32MB(benchmark::State& State)
{
    const std::string Path = WriteHostile("field.fixed", BigText() + "\r\n");
    const std::vector<Integer> Positions{1, static_cast<Integer>(BigField) + 1};
    TimeLoad(
        State, Path, 1,
        [&](TDidAririzEvar* G) {
            std::vector<Integer> P = Positions;
            G->LoadFromFixed(Path, P, true, -1);
        },
        [](TDidAririzEvar* G) { return HoldsBig(G, G->GetSaveStartCol(), G->GetSaveStartRow()); });
}
BENCHMARK(BM_FixedOneFieldOf32MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_FixedManyTinyFields(benchmark::State& State)
{
    const std::string Path =
        WriteHostile("tiny.fixed", TinyText("", [](Integer) { return std::string(TinyCols, 'a') + "\r\n"; }));
    std::vector<Integer> Positions;
    for (Integer K = 1; K <= TinyCols + 1; ++K)
        Positions.push_back(K);
    TimeLoad(
        State, Path, TinyRows * TinyCols,
        [&](TDidAririzEvar* G) {
            std::vector<Integer> P = Positions;
            G->LoadFromFixed(Path, P, true, -1);
        },
        [](TDidAririzEvar* G) { return HoldsTiny(G, G->GetSaveStartCol(), G->GetSaveStartRow()); });
}
BENCHMARK(BM_FixedManyTinyFields)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// XML: a list element of record elements of field elements. The streaming reader takes text
// nodes of up to 10,000,000 bytes, so the large field is split into four elements of 8 MB.
void BM_XmlFourFieldsOf8MB(benchmark::State& State)
{
    const std::string Part(BigField / 4, 'x');
    const std::string Path = WriteHostile("field.xml", "<list><r><f>" + Part + "</f><f>" + Part + "</f><f>" +
                                                           Part + "</f><f>" + Part + "</f></r></list>");
    TimeLoad(
        State, Path, 4, [&](TDidAririzEvar* G) { G->LoadFromXML(Path); },
        [](TDidAririzEvar* G) {
            const Integer C = G->IncludeFixedCells() ? 0 : G->FixedCols(), R = G->FixedRows();
            return G->Cells(C, R).size() == BigField / 4 && G->Cells(C + 3, R).size() == BigField / 4;
        });
}
BENCHMARK(BM_XmlFourFieldsOf8MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_XmlManyTinyFields(benchmark::State& State)
{
    std::string Record = "<r>";
    for (Integer C = 0; C < TinyCols; ++C)
        Record += "<f>a</f>";
    Record += "</r>\n";
    const std::string Path =
        WriteHostile("tiny.xml", TinyText(
                                     "<list>\n", [&](Integer) { return Record; }, "</list>\n"));
    TimeLoad(
        State, Path, TinyRows * TinyCols, [&](TDidAririzEvar* G) { G->LoadFromXML(Path); },
        [](TDidAririzEvar* G) {
            return HoldsTiny(G, G->IncludeFixedCells() ? 0 : G->FixedCols(), G->FixedRows());
        });
}
BENCHMARK(BM_XmlManyTinyFields)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Runs a Python script that times its own work with perf_counter and prints the seconds, so
// that the interpreter's start-up and the file it reads first are not counted.
void RunPython(benchmark::State& State, const char* Script)
{
    const Integer Cols = static_cast<Integer>(State.range(0));
    FilledGrid(Cols);
    const std::string Cmd = std::string("/usr/bin/python3 -c \"") + Script + "\" " + FilePath(Cols);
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

void BM_PythonCsvRead(benchmark::State& State)
{
    RunPython(State, "import csv,sys,time\nt=time.perf_counter()\n"
                     "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                     "print(time.perf_counter()-t)");
}
BENCHMARK(BM_PythonCsvRead)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_PythonCsvWrite(benchmark::State& State)
{
    RunPython(State, "import csv,sys,time\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                     "t=time.perf_counter()\n"
                     "f=open(sys.argv[1]+'.py','w',newline='')\ncsv.writer(f).writerows(rows)\nf.close()\n"
                     "print(time.perf_counter()-t)");
}
BENCHMARK(BM_PythonCsvWrite)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
