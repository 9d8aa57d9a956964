// A program on the spreadsheet engine and the runtime alone: it writes a workbook of two sheets
// through the file interface, reads it back from the disk and checks what it wrote. It links no
// window layer and no grid (CMakeLists.txt beside it refuses a link that would), so it shows the
// engine usable where there is no display.

#include "RudUvud/xlsadapter/XlsFile.h"
#include "RudUvud/xlsadapter/XlsMessages.h"
#include "platform/rtl/Strings.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <unistd.h>

namespace {

// Counts failed checks across Write, ReadBack and main. main returns 1 whenever it is nonzero, so
// a failing check never stops the ones after it.
int Failures = 0;

// Reports each failing check by its label on stderr and carries on, so one run lists every
// mismatch instead of only the first.
void Check(bool Ok, const char* What)
{
    if (!Ok) {
        std::fprintf(stderr, "xls_standalone: %s\n", What);
        ++Failures;
    }
}

// Makes a fresh folder under TMPDIR, or under /tmp when TMPDIR is unset or empty. mkdtemp rewrites
// the six X characters in place, which is why the pattern is a mutable string passed through
// data(). If it fails, the program exits with status 2, which keeps it apart from the 1 that check
// failures give.
std::string TempFolder()
{
    const char* Base = std::getenv("TMPDIR");
    std::string Pattern = std::string(Base && *Base ? Base : "/tmp") + "/xls-standalone-XXXXXX";
    if (!::mkdtemp(Pattern.data())) {
        std::perror("xls_standalone: mkdtemp");
        std::exit(2);
    }
    return Pattern;
}

// B5 stores this serial as a date, and ReadBack compares the number it reads with == against it,
// so the round trip must keep it exactly.
const double Christmas = 46016; // 25 December 2025

// Cells are addressed as (row, column) from 1, and sheets are numbered from 1. Each format is
// registered with AddFormat, and the index it returns is what SetCellFormat puts on a cell.
void Write(const std::string& Path)
{
    TXLSFile F(nullptr);
    F.Connect();
    F.NewFile(2);
    F.SetActiveSheet(1);
    F.SetActiveSheetName(u"Prizes");
    F.SetCellValue(1, 1, TXlsVariant::FromString(u"Prize"));
    F.SetCellValue(1, 2, TXlsVariant::FromString(u"Value"));
    F.SetCellValue(2, 1, TXlsVariant::FromString(u"Bicycle \u00e9t\u00e9"));
    F.SetCellValue(2, 2, TXlsVariant::FromNumber(249.5));
    F.SetCellValue(3, 1, TXlsVariant::FromString(u"Drawn"));
    F.SetCellValue(3, 2, TXlsVariant::FromBoolean(true));
    F.SetCellFormula(4, 2, u"=B2*2");

    // Copies the format-list entry at index 15 as a base, then changes only the number format and
    // the bold bit before registering it.
    TVovFormat Money = F.GetFormatList(15);
    Money.NumberFormat = u"0.00";
    Money.FontInfo.StyleSet = 1 << flsBold;
    F.SetCellFormat(2, 2, F.AddFormat(Money));
    TVovFormat Day = F.GetFormatList(15);
    Day.NumberFormat = u"yyyy-mm-dd";
    F.SetCellValue(5, 2, TXlsVariant::FromDate(Christmas));
    F.SetCellFormat(5, 2, F.AddFormat(Day));
    F.SetColumnWidth(1, 20 * 256);
    // Merges row 6 across columns 1 to 3. ReadBack asks for the bounds from column 2, so the merge
    // must be found from a cell other than its first.
    F.MergeCells(6, 1, 6, 3);

    F.SetActiveSheet(2);
    F.SetActiveSheetName(u"Draws");
    // Rows 1 to 100 hold 3, 6, …, 300, whose sum 3 × 5050 = 15150 is what ReadBack expects.
    for (Integer Row = 1; Row <= 100; ++Row)
        F.SetCellValue(Row, 1, TXlsVariant::FromNumber(Row * 3));
    F.Save(false, Path, nullptr);
    F.Disconnect();
}

// Uses a second TXLSFile opened on the saved path, so every value checked here came through the
// file on disk.
void ReadBack(const std::string& Path)
{
    TXLSFile F(nullptr);
    F.Connect();
    F.OpenFile(Path);
    Check(F.SheetCount() == 2, "two sheets");
    F.SetActiveSheet(1);
    Check(F.GetActiveSheetName() == u"Prizes", "the first sheet's name");
    Check(F.GetCellValue(1, 1) == TXlsVariant::FromString(u"Prize"), "A1 text");
    Check(F.GetCellValue(2, 1) == TXlsVariant::FromString(u"Bicycle \u00e9t\u00e9"), "A2 text beyond ASCII");
    Check(F.GetCellValue(2, 2) == TXlsVariant::FromNumber(249.5), "B2 number");
    Check(F.GetCellValue(3, 2) == TXlsVariant::FromBoolean(true), "B3 boolean");
    Check(F.GetCellFormula(4, 2) == u"=B2*2", "B4 formula");
    // F6 was never written, so it must come back empty.
    Check(F.GetCellValue(6, 6).IsEmpty(), "F6 empty");

    // Looks up the format through the index the cell now holds, because the saved file may number
    // its formats differently from the writer.
    const TVovFormat Money = F.GetFormatList(F.GetCellFormat(2, 2));
    Check(Money.NumberFormat == u"0.00", "B2 number format");
    Check((Money.FontInfo.StyleSet & (1 << flsBold)) != 0, "B2 bold");
    const TXlsVariant Day = F.GetCellValue(5, 2);
    Check(Day.Number == Christmas, "B5 date serial");
    Check(F.GetFormatList(F.GetCellFormat(5, 2)).NumberFormat == u"yyyy-mm-dd", "B5 date format");
    Check(F.GetColumnWidth(1) == 20 * 256, "column A width");
    const TXlsCellRange Merged = F.GetCellMergedBounds(6, 2);
    Check(Merged.FirstCol == 1 && Merged.LastCol == 3 && Merged.FirstRow == 6 && Merged.LastRow == 6,
          "A6:C6 merged");

    F.SetActiveSheet(2);
    Check(F.GetActiveSheetName() == u"Draws", "the second sheet's name");
    // MaxRow must be exactly 100, and it also bounds the summing loop below.
    Check(F.MaxRow() == 100, "the second sheet's rows");
    double Sum = 0;
    for (Integer Row = 1; Row <= F.MaxRow(); ++Row)
        Sum += F.GetCellValue(Row, 1).Number;
    Check(Sum == 3 * 5050, "the second sheet's values");
    F.Disconnect();
}

} // namespace

int main()
{
    const std::string Folder = TempFolder();
    const std::string Path = Folder + "/standalone.xls";
    // Any std::exception from either phase counts as one failure, and the cleanup after the block
    // still runs.
    try {
        Write(Path);
        ReadBack(Path);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "xls_standalone: %s\n", E.what());
        ++Failures;
    }
    ::unlink(Path.c_str());
    ::rmdir(Folder.c_str());
    if (Failures == 0)
        std::puts("xls_standalone: the workbook written reads back");
    return Failures == 0 ? 0 : 1;
}
