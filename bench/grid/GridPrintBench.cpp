// Printing 10,000 rows by 12 columns of the string grid to a PDF file printer (A4 at 300 dpi,
// 5 mm unprintable margins) with merged cells, cell graphics (check boxes and progress bars),
// two fixed rows, a fixed column, a header and a footer with page numbers, and the columns
// fitted to the page: the path a program's Print takes, counting pass and drawing pass.
// BM_LibreOfficeCsvToPdf is the figure to compare with, in the same run: LibreOffice headless
// converting the same cells, written as CSV, to PDF (its start-up included, with a profile of its
// own made before the timing). BM_LibreOfficeStartUp is LibreOffice converting a CSV file of one
// row the same way: its start-up and shut-down, which the whole conversion pays once whatever
// the data. All figures are CPU seconds (the grid's own process; LibreOffice's child processes),
// so a busy machine does not change them much. At the end the run prints both ratios: the grid
// against LibreOffice's whole conversion, and the grid against LibreOffice's work on the data
// alone (the whole conversion less the start-up), with the pages each printed.
#include "RudUvud/core/RudUvud.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Printers.h"
#include "platform/testing/BenchStart.h"
#include "platform/testing/Harness.h"
#include "platform/win/Printing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr Integer Rows = 10000, Cols = 12, FixedRows = 2;

// Each benchmark's CPU seconds per iteration and pages, for the ratios printed at the end.
struct TFigures {
    std::vector<double> Seconds;
    double Pages = 0;
    double Median() const
    {
        if (Seconds.empty())
            return 0;
        std::vector<double> S = Seconds;
        std::sort(S.begin(), S.end());
        return S[S.size() / 2];
    }
};
TFigures GridFigures, LibreFigures, StartUpFigures;

// The pages of a PDF file: its page objects, counted as "/Type /Page" not followed by 's'.
double PdfPages(const std::string& File)
{
    std::ifstream In(File, std::ios::binary);
    const std::string All((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    static const std::regex Page("/Type\\s*/Page(?![s])");
    return double(std::distance(std::sregex_iterator(All.begin(), All.end(), Page), std::sregex_iterator()));
}

std::string Folder()
{
    static const std::string F = [] {
        std::string P = "/tmp/grid_print_bench_" + std::to_string(::getpid());
        std::filesystem::create_directories(P + "/pdf");
        std::filesystem::create_directories(P + "/lo");
        return P;
    }();
    return F;
}

std::string CellText(Integer C, Integer R)
{
    if (R < FixedRows)
        return R == 0 ? "HEAD" + std::string(1, char('A' + C)) + "0" : "Sub " + std::to_string(C);
    const Integer N = R - FixedRows + 1;
    switch (C) {
    case 0:
        return "Row" + std::to_string(N);
    case 1:
        return "Prize number " + std::to_string(N);
    case 2:
        return "Winner " + std::to_string(N * 7 % 9973);
    default:
        return std::to_string(N * Cols + C);
    }
}

// The grid, filled once, and the same cells as a CSV file for LibreOffice.
TDidAririzEvar* PrintedGrid()
{
    static TDidAririzEvar* G = nullptr;
    if (G)
        return G;
    TForm* F = uitest::BenchForm(1000, 700);
    G = New<TDidAririzEvar>(F);
    G->SetParent(F);
    G->SetBounds(0, 0, 1000, 700);
    G->SetColCount(Cols);
    G->SetRowCount(Rows + FixedRows);
    G->SetFixedRows(FixedRows);
    G->SetFixedCols(1);
    std::ofstream Csv(Folder() + "/cells.csv", std::ios::binary);
    for (Integer R = 0; R < Rows + FixedRows; ++R) {
        for (Integer C = 0; C < Cols; ++C) {
            const std::string T = CellText(C, R);
            G->SetCells(C, R, T);
            Csv << (C ? "," : "") << T;
        }
        Csv << "\n";
        if (R >= FixedRows) {
            G->AddCheckBox(Cols - 2, R, R % 2 == 0, false);
            G->AddProgress(Cols - 1, R, clBlue, clWhite);
            G->SetCells(Cols - 1, R, std::to_string(R % 101));
            if (R % 10 == 0)
                G->MergeCells(3, R, 2, 1);
        }
    }
    TPrintSettings* PS = G->PrintSettings();
    PS->RepeatFixedRows = true;
    PS->RepeatFixedCols = true;
    PS->FitToPage = fpAlways;
    PS->PrintGraphics = true;
    PS->Title = ppTopCenter;
    PS->TitleText = "Prize list";
    PS->Date = ppTopLeft;
    PS->PageNr = ppBottomRight;
    PS->PagePrefix = "Page";
    PS->Borders = pbSingle;
    PS->JobName = "grid print bench";
    uitest::UsePrinters("[Bench PDF]\nFolder=" + Folder() +
                        "/pdf\nResolution=300\nPaper=A4\nMargins=5,5,5,5\n");
    delete SetPrinter(new TPrinter);
    return G;
}

double ProcessCpu()
{
    timespec T{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return T.tv_sec + T.tv_nsec / 1e9;
}

double ChildrenCpu()
{
    rusage U{};
    ::getrusage(RUSAGE_CHILDREN, &U);
    return U.ru_utime.tv_sec + U.ru_utime.tv_usec / 1e6 + U.ru_stime.tv_sec + U.ru_stime.tv_usec / 1e6;
}

void BM_GridPrintToPdf(benchmark::State& State)
{
    TDidAririzEvar* G = PrintedGrid();
    for (auto _ : State) {
        const double Start = ProcessCpu();
        G->Print();
        const double Used = ProcessCpu() - Start;
        State.SetIterationTime(Used);
        GridFigures.Seconds.push_back(Used);
        State.PauseTiming();
        const PrintJobRecord& Job = PrintJobLog().back();
        if (Job.State != PrintJobState::Printed) {
            State.SkipWithError(("the print failed: " + Job.Error).c_str());
            break;
        }
        State.counters["pages"] = GridFigures.Pages = double(Job.Pages.size());
        std::filesystem::remove(Job.File);
        ClearPrintJobLog();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_GridPrintToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// LibreOffice converting a CSV file to PDF, in CPU seconds of its processes.
void LibreOfficeToPdf(benchmark::State& State, const std::string& Csv, TFigures& Figures)
{
    const std::string Profile = "-env:UserInstallation=file://" + Folder() + "/lo-profile";
    const std::string Cmd = "soffice " + Profile + " --headless --convert-to pdf --outdir '" + Folder() +
                            "/lo' '" + Folder() + "/" + Csv + ".csv' >/dev/null 2>&1";
    const std::string Pdf = Folder() + "/lo/" + Csv + ".pdf";
    // The profile is made once, outside the timing, as a user's is.
    if (std::system(Cmd.c_str()) != 0) {
        State.SkipWithError("soffice failed (LibreOffice is installed by scripts/install-deps)");
        return;
    }
    for (auto _ : State) {
        const double Start = ChildrenCpu();
        const bool Ok = std::system(Cmd.c_str()) == 0;
        const double Used = ChildrenCpu() - Start;
        State.SetIterationTime(Used);
        Figures.Seconds.push_back(Used);
        if (!Ok || !std::filesystem::exists(Pdf)) {
            State.SkipWithError("soffice failed");
            break;
        }
    }
    State.counters["pages"] = Figures.Pages = PdfPages(Pdf);
}

void BM_LibreOfficeCsvToPdf(benchmark::State& State)
{
    PrintedGrid();
    LibreOfficeToPdf(State, "cells", LibreFigures);
}
BENCHMARK(BM_LibreOfficeCsvToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The same conversion of the first data row alone (under the same header): what LibreOffice
// spends whatever the data.
void BM_LibreOfficeStartUp(benchmark::State& State)
{
    PrintedGrid();
    {
        std::ofstream Csv(Folder() + "/one.csv", std::ios::binary);
        for (Integer R = 0; R <= FixedRows; ++R) {
            for (Integer C = 0; C < Cols; ++C)
                Csv << (C ? "," : "") << CellText(C, R);
            Csv << "\n";
        }
    }
    LibreOfficeToPdf(State, "one", StartUpFigures);
}
BENCHMARK(BM_LibreOfficeStartUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The ratios of the medians of this run.
void PrintRatios()
{
    const double Grid = GridFigures.Median(), Libre = LibreFigures.Median(),
                 StartUp = StartUpFigures.Median();
    if (Grid <= 0 || Libre <= 0 || StartUp <= 0)
        return;
    std::printf("\nMedians: the grid %.2f s (%.0f pages); LibreOffice %.2f s (%.0f pages), of which "
                "%.2f s start-up (a one-row file), %.2f s the data's own work.\n",
                Grid, GridFigures.Pages, Libre, LibreFigures.Pages, StartUp, Libre - StartUp);
    std::printf("The grid against LibreOffice's whole conversion: %.2f of its time.\n", Grid / Libre);
    if (Libre > StartUp)
        std::printf("The grid against LibreOffice's work on the data alone: %.2f times its time.\n",
                    Grid / (Libre - StartUp));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
