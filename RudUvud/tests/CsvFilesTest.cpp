// Comma-separated files: the field rules, separator detection, the grid's write/read round trip,
// an independent reader (Python's csv module) over the written file, append and insert modes,
// and a file that cannot be read leaving the grid as it was.

#include "RudUvud/exchange/CsvCodec.h"
#include "RudUvud/support/DerOdoz.h"
#include "RudUvud/tests/GridTestSupport.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Strings.h"
#include "platform/testing/Commands.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using csvcodec::TCsvWriteOptions;

struct EncodeCase {
    const char* Name;
    std::string Text;
    TCsvWriteOptions Opt;
    std::string Expected;
};

TCsvWriteOptions Opts(bool Tilde, bool QuoteAll, bool EmptyQuotes, bool Multi)
{
    TCsvWriteOptions O;
    O.TildeLineBreaks = Tilde;
    O.QuoteAll = QuoteAll;
    O.EmptyCellsAsQuotes = EmptyQuotes;
    O.Multilinecells = Multi;
    return O;
}

TEST(CsvCodec, FieldEncodingAndDecodingAgree)
{
    const EncodeCase Cases[] = {
        {"plain", "abc", Opts(false, false, true, false), "abc"},
        {"empty as quotes", "", Opts(false, false, true, false), "\"\""},
        {"empty as caret", "", Opts(true, false, true, false), "^"},
        {"empty as nothing", "", Opts(false, false, false, false), ""},
        {"empty quote-all", "", Opts(true, true, false, false), "\"\""},
        {"separator inside", "a,b", Opts(false, false, true, false), "\"a,b\""},
        {"quotes inside", "say \"hi\"", Opts(false, false, true, false), "\"say \"\"hi\"\"\""},
        {"quotes and separator", "a,\"b\"", Opts(false, false, true, false), "\"a,\"\"b\"\"\""},
        {"two lines", "one\r\ntwo", Opts(false, false, true, true), "\"one\x0btwo\""},
        {"two lines quote-all", "one\r\ntwo", Opts(false, true, true, true), "\"one\x0btwo\""},
        {"two lines tilde", "one\r\ntwo", Opts(true, false, true, true), "one~two"},
        {"tilde with separator", "a,b\r\nc", Opts(true, false, true, true), "\"a,b~c\""},
        {"two lines, single-line grid", "one\r\ntwo", Opts(false, false, true, false), "\"one\x0btwo\""},
        {"chinese", "\xe4\xb8\xad\xe6\x96\x87", Opts(false, false, true, false), "\xe4\xb8\xad\xe6\x96\x87"},
    };
    for (const EncodeCase& C : Cases) {
        const std::string Field = csvcodec::EncodeField(C.Text, C.Opt);
        EXPECT_EQ(Field, C.Expected) << C.Name;
        // The field read back in a line between two others gives the text again.
        const auto F = csvcodec::SplitLine("x," + Field + ",y", ',', C.Opt.TildeLineBreaks);
        ASSERT_EQ(F.size(), 3u) << C.Name;
        EXPECT_EQ(F[1], C.Text) << C.Name;
        EXPECT_EQ(F[2], "y") << C.Name;
    }
}

TEST(CsvCodec, SeparatorDetection)
{
    struct Case {
        const char* L1;
        const char* L2;
        char Sep;
    } Cases[] = {
        {"a;b;c", "d;e;f", ';'},      {"a,b;c", "d,e;f", ','}, // tie: the earlier candidate
        {"a\tb\tc", "1\t2\t3", '\t'}, {"a|b|c|d", "", '|'},    // one line: the most frequent candidate
        {"a,,b;c", "d,,e;f", ';'}, // doubled commas count nothing in the first pass
        {"abc", "def", '\0'},         {"\"x,y\";z", "1;2", ';'},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(csvcodec::DetectSeparator(C.L1, C.L2), C.Sep) << C.L1 << " / " << C.L2;
}

TEST(CsvCodec, MalformedLinesDoNotCrash)
{
    EXPECT_EQ(csvcodec::SplitLine("\"open,b", ',', false), std::vector<std::string>{"open,b"});
    EXPECT_EQ(csvcodec::SplitLine("\"q\"tail,b", ',', false), (std::vector<std::string>{"q", "b"}));
    EXPECT_EQ(csvcodec::SplitLine("a,", ',', false), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(csvcodec::SplitLine("\"q\",", ',', false), (std::vector<std::string>{"q", ""}));
    EXPECT_EQ(csvcodec::SplitLine(",", ',', false), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(csvcodec::SplitFileLines("a\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// The fields are counted (to size the grid) by a walk that takes nothing out of the line; it finds
// as many as the split that stores them, also for malformed lines and past the cap.
TEST(CsvCodec, CountingAgreesWithSplitting)
{
    const char* Lines[] = {"",
                           "a",
                           ",",
                           "a,b,c",
                           "a,",
                           "\"q\",",
                           "\"open,b",
                           "\"q\"tail,b",
                           "\"a,\"\"b\",c",
                           "\"\"",
                           "\"x\"\"",
                           ",,,,",
                           "a,\"b,c",
                           "\"",
                           "\"a\",\"b\"",
                           "x;y,z",
                           "\"a\"\"\",b,",
                           "a,b,c,d,e"};
    std::vector<AnsiString> Fields;
    for (const char* L : Lines)
        for (char Sep : {',', ';', '\0'})
            for (std::size_t Max : {std::size_t(1), std::size_t(2), SIZE_MAX}) {
                const std::size_t N = csvcodec::SplitLineInto(L, Sep, false, Fields, Max);
                EXPECT_EQ(csvcodec::CountFields(L, Sep, Max), N)
                    << L << " sep " << int(Sep) << " max " << Max;
                EXPECT_EQ(Fields.size(), N);
            }
}

// Lines end at CR LF, LF or a lone CR wherever they fall, also in long lines read eight bytes at
// a time, and bytes near CR and LF in value (high bit set, neighbours) are text.
TEST(CsvCodec, LinesEndWhereverTheirEndFalls)
{
    const std::string Ends[] = {"\r\n", "\n", "\r"};
    const std::string Fill = "a\x8d\x8a\x0c\x0e\x0b\xff";
    for (std::size_t Len = 0; Len <= 40; ++Len)
        for (const std::string& End : Ends) {
            std::string First;
            for (std::size_t I = 0; I < Len; ++I)
                First += Fill[I % Fill.size()];
            const std::string Text = First + End + "second";
            std::size_t Pos = 0;
            std::string_view Line;
            ASSERT_TRUE(csvcodec::NextLine(Text, Pos, Line));
            EXPECT_EQ(Line, First) << Len;
            ASSERT_TRUE(csvcodec::NextLine(Text, Pos, Line));
            EXPECT_EQ(Line, "second") << Len;
            EXPECT_FALSE(csvcodec::NextLine(Text, Pos, Line));
            EXPECT_EQ(csvcodec::SplitFileLines(Text), (std::vector<std::string>{First, "second"}));
        }
}

class CsvFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 4, 4);
        Path = Temp.File("grid.csv");
    }
    void TearDown() override
    {
        std::remove(Path.c_str());
        Form->Free();
    }
    // The fixture grid: commas, quotes, line breaks, Chinese text, empty cells, a merged block.
    void FillFixture()
    {
        const char* T[4][4] = {
            {"Name", "Prize", "Note", "Code"},
            {"Smith, J.", "say \"hi\"", "", "\xe4\xb8\xad\xe6\x96\x87"},
            {"one\r\ntwo", "x", "y", "42"},
            {"", "", "last", "z"},
        };
        for (Integer R = 0; R < 4; ++R)
            for (Integer C = 0; C < 4; ++C)
                G->SetCells(C, R, T[R][C]);
    }
    std::vector<std::vector<std::string>> Grid(TDidAririzEvar* X)
    {
        std::vector<std::vector<std::string>> V(X->RowCount());
        for (Integer R = 0; R < X->RowCount(); ++R)
            for (Integer C = 0; C < X->ColCount(); ++C)
                V[R].push_back(X->Cells(C, R));
        return V;
    }
    // Python's csv module reads the file; VT inside a field stands for a line break.
    std::vector<std::vector<std::string>> PythonRead(char Sep = ',')
    {
        const std::string Out = Path + ".py.txt";
        const std::string Cmd =
            std::string(
                "/usr/bin/python3 -c \"import csv,sys\n"
                "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),delimiter=sys.argv[3]))\n"
                "open(sys.argv[2],'w',encoding='utf-8',newline='').write("
                "'\\x1e'.join('\\x1f'.join(f.replace('\\x0b','\\r\\n') for f in r) for r in rows))\" ") +
            uitest::ShellQuote(Path) + " " + uitest::ShellQuote(Out) + " " +
            uitest::ShellQuote(std::string(1, Sep));
        EXPECT_EQ(std::system(Cmd.c_str()), 0);
        std::ifstream F(Out, std::ios::binary);
        std::stringstream SS;
        SS << F.rdbuf();
        std::remove(Out.c_str());
        std::vector<std::vector<std::string>> Rows;
        std::string All = SS.str(), Cell;
        Rows.emplace_back();
        for (char Ch : All) {
            if (Ch == '\x1e') {
                Rows.back().push_back(Cell);
                Cell.clear();
                Rows.emplace_back();
            } else if (Ch == '\x1f') {
                Rows.back().push_back(Cell);
                Cell.clear();
            } else {
                Cell += Ch;
            }
        }
        Rows.back().push_back(Cell);
        return Rows;
    }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
    uitest::TempFolder Temp{"csvfiles"};
    std::string Path;
};

TEST_F(CsvFilesTest, WrittenFileReadsBackInPythonAndInTheGrid)
{
    FillFixture();
    G->SetMultilinecells(true);
    G->MergeCells(2, 2, 2, 1); // each position is written as it stands
    for (char Sep : {'\0', ';', '\t'}) {
        G->SetCSVSeparator(Sep);
        G->SaveToCSV(Path);
        // What the grid gives to files, position by position.
        std::vector<std::vector<std::string>> Expected(4);
        for (Integer R = 0; R < 4; ++R)
            for (Integer C = 0; C < 4; ++C)
                Expected[R].push_back(G->SaveCell(C, R));
        EXPECT_EQ(Expected[2][3], "y");
        EXPECT_EQ(PythonRead(Sep ? Sep : ','), Expected) << int(Sep);

        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 1, 1);
        B->SetMultilinecells(true);
        B->LoadFromCSV(Path); // separator detected
        EXPECT_EQ(Grid(B), Expected) << int(Sep);
        EXPECT_EQ(B->CSVSeparator(), '\0');
    }
}

TEST_F(CsvFilesTest, HiddenColumnsFollowTheSetting)
{
    FillFixture();
    G->HideColumn(1);
    G->SaveToCSV(Path);
    auto Rows = PythonRead();
    ASSERT_EQ(Rows.size(), 4u);
    EXPECT_EQ(Rows[0], (std::vector<std::string>{"Name", "Note", "Code"}));
    G->SetIncludeHiddenColumns(true);
    G->SaveToCSV(Path);
    Rows = PythonRead();
    EXPECT_EQ(Rows[0], (std::vector<std::string>{"Name", "Prize", "Note", "Code"}));
}

TEST_F(CsvFilesTest, AppendAndInsertAddRows)
{
    FillFixture();
    G->SaveToCSV(Path);
    G->AppendToCSV(Path);
    EXPECT_EQ(PythonRead().size(), 8u);
    // Progress: every row's share of the file, each value once.
    std::vector<Integer> Progress;
    G->OnFileProgress = [&](TObject*, Integer P) { Progress.push_back(P); };
    G->SaveToCSV(Path);
    EXPECT_EQ(Progress, (std::vector<Integer>{0, 33, 67, 100}));
    Progress.clear();
    G->LoadFromCSV(Path);
    EXPECT_EQ(Progress, (std::vector<Integer>{25, 50, 75, 100}));
    G->OnFileProgress = nullptr;
    G->AppendToCSV(Path);
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 4, 10);
    B->InsertFromCSV(Path, 3);
    EXPECT_EQ(B->RowCount(), 13);
    EXPECT_EQ(B->Cells(0, 10), "Name");
    EXPECT_EQ(B->Cells(0, 11), "Smith, J.");
    // Skipping the first line, and a maximum number of lines.
    B->SetCSVReadFirstLine(false);
    B->LoadFromCSV(Path, 2);
    EXPECT_EQ(B->Cells(0, 0), "Smith, J.");
    EXPECT_EQ(B->RowCount(), 2);
}

TEST_F(CsvFilesTest, RowsInsertedFromAFileGoBeforeTheFooterRows)
{
    std::ofstream(Path) << "x1,y1\nx2,y2\n";
    for (const Integer Footers : {0, 1, 2}) {
        SCOPED_TRACE(Footers);
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 2, 4);
        for (Integer R = 0; R < 4; ++R)
            B->SetCells(0, R, "row" + std::to_string(R));
        B->SetFixedFooters(Footers);
        B->InsertFromCSV(Path);
        ASSERT_EQ(B->RowCount(), 6);
        EXPECT_EQ(B->FixedFooters(), Footers);
        std::vector<std::string> Column;
        for (Integer R = 0; R < 6; ++R)
            Column.push_back(B->Cells(0, R));
        // The grid's own rows in their order, the file's rows before the footer rows.
        std::vector<std::string> Expected;
        for (Integer R = 0; R < 4 - Footers; ++R)
            Expected.push_back("row" + std::to_string(R));
        Expected.insert(Expected.end(), {"x1", "x2"});
        for (Integer R = 4 - Footers; R < 4; ++R)
            Expected.push_back("row" + std::to_string(R));
        EXPECT_EQ(Column, Expected);
        EXPECT_EQ(B->Cells(1, 4 - Footers), "y1");
        B->Free();
    }
}

// A file far larger than any import may bring (a sparse file of two terabytes, which costs the
// disk nothing) is refused by its size with the grid's error before it is read, by every loader
// that reads a named file. Each load runs in a child process, so that a loader that tries to
// hold the whole file in memory fails alone.
TEST_F(CsvFilesTest, FilesFarBeyondTheImportLimitAreRefusedBeforeTheyAreRead)
{
    const std::string Huge = Temp.File("huge.bin");
    std::ofstream(Huge) << "a,b\n";
    std::error_code Ec;
    std::filesystem::resize_file(Huge, std::uintmax_t(2) << 40, Ec);
    if (Ec)
        GTEST_SKIP() << "no sparse file: " << Ec.message();
    struct Case {
        const char* Name;
        std::function<void(TDidAririzEvar*)> Load;
    };
    const Case Cases[] = {
        {"LoadFromCSV", [&](TDidAririzEvar* B) { B->LoadFromCSV(Huge); }},
        {"InsertFromCSV", [&](TDidAririzEvar* B) { B->InsertFromCSV(Huge); }},
        {"LoadFromBinFile", [&](TDidAririzEvar* B) { B->LoadFromBinFile(Huge); }},
        {"LoadFromFile", [&](TDidAririzEvar* B) { B->LoadFromFile(Huge); }},
        {"LoadFromFixed",
         [&](TDidAririzEvar* B) {
             std::vector<Integer> Positions{0, 2, 4};
             B->LoadFromFixed(Huge, Positions, true, 0);
         }},
    };
    G->SetCells(1, 1, "keep");
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        EXPECT_EXIT(
            {
                int Code = 3;
                try {
                    K.Load(G);
                } catch (const ERudUvudError&) {
                    Code = G->Cells(1, 1) == "keep" && G->RowCount() == 4 ? 0 : 4;
                } catch (...) {
                    Code = 2;
                }
                std::_Exit(Code);
            },
            ::testing::ExitedWithCode(0), "");
    }
    std::filesystem::remove(Huge, Ec);
}

TEST_F(CsvFilesTest, FilesFromOtherWritersLoadWithTheirSeparator)
{
    // Python's csv writer with ';' and with tabs, and a file ending without a line end.
    for (const char* Sep : {";", "\\t", ","}) {
        const std::string Cmd =
            std::string("/usr/bin/python3 -c \"import csv,sys\n"
                        "w=csv.writer(open(sys.argv[1],'w',newline='',encoding='utf-8'),delimiter='") +
            Sep + "')\nw.writerow(['a','b c','d'])\nw.writerow(['1','2','x\\\"y'])\" " +
            uitest::ShellQuote(Path);
        ASSERT_EQ(std::system(Cmd.c_str()), 0);
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 1, 1);
        B->LoadFromCSV(Path);
        EXPECT_EQ(B->ColCount(), 3) << Sep;
        EXPECT_EQ(B->Cells(1, 0), "b c") << Sep;
        EXPECT_EQ(B->Cells(2, 1), "x\"y") << Sep;
    }
}

TEST_F(CsvFilesTest, SpreadsheetProgramFilesLoadWithTheirSeparator)
{
    // Written by LibreOffice from one table with "," and with ";" (tests/data/libreoffice/
    // make-fixtures.sh): LF line ends, quotes only where needed, an empty last field.
    const std::vector<std::vector<std::string>> Expected = {
        {"No", "Name", "Prize", "Note"},
        {"1", "Smith, J.", "say \"hi\"", ""},
        {"2", "\xe4\xb8\xad\xe6\x96\x87\xe7\x8d\x8e\xe5\x93\x81", "a; b", "x"},
        {"3", "", "last", "\"quoted\", too"},
    };
    for (const char* Name : {"prizes-comma.csv", "prizes-semicolon.csv"}) {
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 1, 1);
        B->LoadFromCSV(std::string(DRAWMERE_TEST_DATA "/libreoffice/") + Name);
        EXPECT_EQ(Grid(B), Expected) << Name;
        // Loaded over a filled grid, the empty last field empties its cell too.
        B->SetCells(3, 1, "old");
        B->LoadFromCSV(std::string(DRAWMERE_TEST_DATA "/libreoffice/") + Name);
        EXPECT_EQ(Grid(B), Expected) << Name;
    }
}

TEST_F(CsvFilesTest, UnreadableOrEmptyFilesLeaveTheGridAsItWas)
{
    FillFixture();
    const auto Before = Grid(G);
    {
        std::ofstream(Path, std::ios::trunc);
    }
    try {
        G->LoadFromCSV(Path);
        FAIL() << "an empty file loaded";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "File is empty");
    }
    EXPECT_THROW(G->LoadFromCSV(Path + ".missing"), Exception);
    EXPECT_THROW(G->AppendToCSV(Path + ".missing"), Exception);
    EXPECT_EQ(Grid(G), Before);
    // A target that cannot be written leaves no file behind.
    EXPECT_THROW(G->SaveToCSV("/nonexistent-dir/x.csv"), Exception);
}

TEST_F(CsvFilesTest, UnterminatedQuoteKeepsTheRestOfTheLineAsPythonDoes)
{
    // Each line is the last of its file (no line end after it), where Python's reader ends an
    // open quoted field at the end of the input.
    const char* Lines[] = {
        "a,\"open,b", "\"open", "x,\"say \"\"hi\"\", more", "1,2,\"", "\"q\",\"r,s",
    };
    for (const char* L : Lines) {
        {
            std::ofstream(Path, std::ios::binary) << "h1\r\n" << L;
        }
        auto Rows = PythonRead();
        ASSERT_EQ(Rows.size(), 2u) << L;
        EXPECT_EQ(csvcodec::SplitLine(L, ',', false), Rows[1]) << L;
        // The grid keeps the same fields.
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 1, 1);
        B->SetCSVSeparator(',');
        B->LoadFromCSV(Path);
        for (size_t K = 0; K < Rows[1].size(); ++K)
            EXPECT_EQ(B->Cells(static_cast<Integer>(K), 1), Rows[1][K]) << L;
    }
}

TEST_F(CsvFilesTest, HiddenColumnsStayInPlaceThroughARoundTrip)
{
    for (bool WithHidden : {false, true}) {
        TDidAririzEvar* A = gridtest::NewShownGrid(Form, 4, 4);
        G = A;
        FillFixture();
        const auto Before = Grid(A);
        A->SetIncludeHiddenColumns(WithHidden);
        A->HideColumn(1);
        A->SaveToCSV(Path);
        // Read back into the same grid with its column still hidden, over emptied cells.
        for (Integer R = 0; R < 4; ++R)
            for (Integer C : {0, 2, 3})
                A->SetCells(C, R, "");
        if (WithHidden)
            for (Integer R = 0; R < 4; ++R)
                A->SetCells(1, R, "");
        A->LoadFromCSV(Path);
        A->UnHideColumn(1);
        EXPECT_EQ(A->ColCount(), 4) << WithHidden;
        EXPECT_EQ(Grid(A), Before) << WithHidden;
    }
}

TEST_F(CsvFilesTest, FilesBeyondTheLimitsAreRefusedBeforeTheGridChanges)
{
    FillFixture();
    const auto Before = Grid(G);
    G->SetCSVSeparator(',');
    struct Case {
        const char* Name;
        std::string Text;
        const char* Message;
    };
    const Case Cases[] = {
        {"one line of separators", "a" + std::string(20000, ',') + "\r\n",
         "has too many columns (more than 16384)"},
        {"a wide line after short ones", "a,b\r\nc,d\r\n" + std::string(16384, ',') + "\r\n",
         "has too many columns (more than 16384)"},
        {"empty lines", "a,b\r\n" + std::string(1048576, '\n'), "has too many rows (more than 1048576)"},
    };
    for (const Case& C : Cases) {
        {
            std::ofstream(Path, std::ios::binary) << C.Text;
        }
        try {
            G->LoadFromCSV(Path);
            ADD_FAILURE() << C.Name << ": loaded";
        } catch (const ERudUvudError& E) {
            EXPECT_NE(E.Message().find(C.Message), std::string::npos) << C.Name << ": " << E.Message();
        }
        EXPECT_EQ(G->ColCount(), 4) << C.Name;
        EXPECT_EQ(Grid(G), Before) << C.Name;
    }
    // The widest file that fits loads, its columns sized in one step.
    {
        std::ofstream(Path, std::ios::binary) << "first" << std::string(16383, ',') << "last\r\n";
    }
    G->LoadFromCSV(Path);
    EXPECT_EQ(G->ColCount(), 16384);
    EXPECT_EQ(G->Cells(16383, 0), "last");
}

} // namespace

namespace loadfooter {

class LoadedFooterRows : public ::testing::Test {
protected:
    void SetUp() override { Form = gridtest::NewForm(); }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

// A file without the fixed cells, loaded into a grid with a footer row: the file holds no footer,
// so the footer row keeps its texts and stays last, whether the file has more records than the
// grid has normal rows or fewer, and whichever text format it is in.
TEST_F(LoadedFooterRows, ALoadedFileWithoutFixedCellsKeepsTheFooterRowsTexts)
{
    struct TFormat {
        const char* Name;
        std::function<void(TDidAririzEvar*, const std::string&)> Save, Load;
    };
    const TFormat Formats[] = {
        {"csv", [](TDidAririzEvar* G, const std::string& F) { G->SaveToCSV(F); },
         [](TDidAririzEvar* G, const std::string& F) {
             G->SetCSVReadFirstLine(true);
             G->LoadFromCSV(F);
         }},
        {"native text", [](TDidAririzEvar* G, const std::string& F) { G->SaveToFile(F); },
         [](TDidAririzEvar* G, const std::string& F) { G->LoadFromFile(F); }},
        {"xml", [](TDidAririzEvar* G, const std::string& F) { G->SaveToXML(F, "list", "rec", nullptr); },
         [](TDidAririzEvar* G, const std::string& F) { G->LoadFromXML(F); }},
    };
    auto Filled = [&](Integer Rows, const char* P) {
        TDidAririzEvar* G = gridtest::NewShownGrid(Form, 4, Rows);
        G->SetFixedRows(1);
        G->SetFixedFooters(1);
        G->SetIncludeFixedCells(false);
        for (Integer R = 0; R < Rows; ++R)
            for (Integer C = 0; C < 4; ++C)
                G->SetCells(C, R, P + std::to_string(C) + "r" + std::to_string(R));
        return G;
    };
    const std::string F = "/tmp/grid-load-footer-" + std::to_string(::getpid());
    TScopeExit Remove([&] { std::remove(F.c_str()); });
    for (const TFormat& K : Formats)
        for (const Integer Records : {5, 1}) {
            SCOPED_TRACE(std::string(K.Name) + ", " + std::to_string(Records) + " records");
            TDidAririzEvar* S = Filled(1 + Records + 1, "s");
            TDidAririzEvar* G = Filled(5, "g");
            TScopeExit Free([&] {
                G->Free();
                S->Free();
            });
            K.Save(S, F);
            K.Load(G, F);
            ASSERT_EQ(G->RowCount(), 1 + Records + 1);
            for (Integer C = 1; C < 4; ++C) {
                EXPECT_EQ(std::string(G->Cells(C, G->RowCount() - 1)), "g" + std::to_string(C) + "r4")
                    << "footer column " << C;
                EXPECT_EQ(std::string(G->Cells(C, Records)),
                          "s" + std::to_string(C) + "r" + std::to_string(Records))
                    << "last record, column " << C;
            }
        }
}

} // namespace loadfooter

// A file the grid loads is data from outside, whoever wrote it: a picture tag in it that names a
// file is left out of the cell, in every format the grid reads (as written or only once the text
// is prepared, plain or wide), and the rest of the cell's text lands. The program's own handler
// may still give a cell such a picture.
TEST_F(CsvFilesTest, LoadedFilesNameNoPictureFileTheGridOpens)
{
    const std::string F = "file://" + Temp.File("picture.bmp");
    const struct {
        std::string Text, Lands;
    } Texts[] = {
        {"<IMG src=\"" + F + "\">won", "won"},
        {"<B>a</B><body BACKGROUND=\"" + F + "\">", "<B>a</B>"},
        {"<#<IMG src=\"" + F + "\">won", "#"},
        {"<I>no picture</I>", "<I>no picture</I>"},
    };
    std::vector<Integer> Widths{200, 200};
    const struct {
        const char* Name;
        std::function<void(TDidAririzEvar*, const std::string&)> Save, Load;
    } Formats[] = {
        {"CSV", [](TDidAririzEvar* X, const std::string& P) { X->SaveToCSV(P); },
         [](TDidAririzEvar* X, const std::string& P) { X->LoadFromCSV(P); }},
        {"native text", [](TDidAririzEvar* X, const std::string& P) { X->SaveToFile(P); },
         [](TDidAririzEvar* X, const std::string& P) { X->LoadFromFile(P); }},
        {"fixed width", [&](TDidAririzEvar* X, const std::string& P) { X->SaveToFixed(P, Widths); },
         [&](TDidAririzEvar* X, const std::string& P) {
             std::vector<Integer> Positions{1, 201, 401};
             X->LoadFromFixed(P, Positions);
         }},
    };
    for (const auto& Format : Formats)
        for (const bool Wide : {false, true})
            for (const auto& K : Texts) {
                SCOPED_TRACE(testing::Message() << Format.Name << (Wide ? ", wide: " : ": ") << K.Text);
                G->Clear();
                G->SetCells(1, 1, Wide ? EncodeWideStr(AnsiToWide(K.Text)) : AnsiString(K.Text));
                Format.Save(G, Path);
                G->Clear();
                Format.Load(G, Path);
                const AnsiString Cell = G->Cells(1, 1);
                EXPECT_EQ(
                    std::string(Cell.size() >= 2 && Cell[0] == '|' ? WideToAnsi(DecodeWideStr(Cell)) : Cell),
                    K.Lands);
            }
    // A handler of the program's own may set what it likes.
    G->OnLoadCell = [&](TObject*, Integer, Integer, AnsiString& Value) {
        if (Value == "won")
            Value = "<IMG src=\"" + F + "\">won";
    };
    G->SetCells(1, 1, Texts[0].Text);
    G->SaveToCSV(Path);
    G->Clear();
    G->LoadFromCSV(Path);
    EXPECT_EQ(G->Cells(1, 1), Texts[0].Text);
}

// A grid written with the default settings reads back as it was with the default settings, also
// when its texts hold characters the reader may take for a separator: a column of dates, names
// joined by '&', codes holding ';' or '|'. With the separator detected, the written file must
// still tell its own separator.
TEST_F(CsvFilesTest, DefaultSettingsReadBackWhatTheyWrote)
{
    struct TCase {
        const char* Name;
        Integer FixedRows;
        std::vector<std::vector<std::string>> Cells;
    };
    const TCase Cases[] = {
        {"one column of dates under a title", 1, {{"Drawn"}, {"2024-01-05"}, {"2024-02-11"}}},
        {"dates and names without a title", 0, {{"2024-01-05", "Smith"}, {"2024-02-11", "Jones"}}},
        {"codes holding semicolons", 0, {{"a;b;c", "x"}, {"d;e;f", "y"}}},
        {"names joined by ampersands", 1, {{"Team"}, {"Tom & Jerry & Co"}, {"Bill & Ben & Co"}}},
        {"codes holding bars", 0, {{"7|8|9", "p"}, {"1|2|3", "q"}}},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        const Integer Rows = static_cast<Integer>(K.Cells.size());
        const Integer Cols = static_cast<Integer>(K.Cells[0].size());
        TDidAririzEvar* A = gridtest::NewShownGrid(Form, Cols, Rows);
        A->SetFixedCols(0);
        A->SetFixedRows(K.FixedRows);
        for (Integer R = 0; R < Rows; ++R)
            for (Integer C = 0; C < Cols; ++C)
                A->SetCells(C, R, K.Cells[R][C]);
        A->SaveToCSV(Path);
        std::ifstream F(Path, std::ios::binary);
        std::stringstream Written;
        Written << F.rdbuf();

        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 1, 2);
        B->SetFixedCols(0);
        B->SetFixedRows(K.FixedRows);
        B->LoadFromCSV(Path);
        EXPECT_EQ(Grid(B), K.Cells) << "file written:\n" << Written.str();
    }
}

// A save writes the file its name stands for and no other, and leaves the file as private as it
// was: a file (or a link planted by another user) under the name the writer uses for its work in
// progress is not written through, a name that is a link updates the file it links to, and a file
// only its owner could read stays so.
TEST_F(CsvFilesTest, SaveWritesOnlyTheNamedFileAndKeepsItsPermissions)
{
    namespace fs = std::filesystem;
    const std::string Victim = Temp.File("victim.txt"), Real = Temp.File("real.csv");
    auto Read = [](const std::string& P) {
        std::ifstream F(P, std::ios::binary);
        std::stringstream S;
        S << F.rdbuf();
        return S.str();
    };
    struct TCase {
        const char* Name;
        std::function<void()> Prepare;
        std::function<std::string()> Check;
    };
    const TCase Cases[] = {
        {"a link planted under the work file's name",
         [&] {
             std::ofstream(Victim) << "precious";
             fs::create_symlink(Victim, Path + ".tmp" + std::to_string(::getpid()));
         },
         [&] { return Read(Victim) == "precious" ? "" : "the linked file was written: " + Read(Victim); }},
        {"the name is a link to the real file",
         [&] {
             std::ofstream(Real) << "old\r\n";
             fs::create_symlink(Real, Path);
         },
         [&] {
             std::string Out;
             if (!fs::is_symlink(Path))
                 Out += "the link was replaced by a file; ";
             if (Read(Real).find("Name") == std::string::npos)
                 Out += "the linked file still holds: " + Read(Real);
             return Out;
         }},
        {"a file only its owner may read",
         [&] {
             std::ofstream(Path) << "old\r\n";
             fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_write);
         },
         [&] {
             const fs::perms P = fs::status(Path).permissions();
             return (P & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none
                        ? std::string()
                        : "the saved file may be read by others";
         }},
    };
    FillFixture();
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        std::error_code Ec;
        for (const std::string& P : {Path, Victim, Real, Path + ".tmp" + std::to_string(::getpid())})
            fs::remove(P, Ec);
        K.Prepare();
        try {
            G->SaveToCSV(Path);
        } catch (const Exception& E) {
            // Refusing to save is a sound answer too; what may not happen is checked below.
            std::printf("save refused: %s\n", E.Message().c_str());
        }
        EXPECT_EQ(K.Check(), "");
    }
}

// Every save of the grid that writes a file, over every shape the named file may have: a link
// planted under the name the writer's work file once had, a name that is a link, a file with a
// second (hard) name, an owner-only file and a new file. The save writes the named file and no
// other, keeps a link a link and both hard names one file, keeps the old mode, gives a new file
// the mode the umask gives, and leaves nothing else in the folder.
TEST_F(CsvFilesTest, EverySaveWritesTheNamedFileInPlaceOfTheOldOne)
{
    namespace fs = std::filesystem;
    auto Read = [](const std::string& P) {
        std::ifstream F(P, std::ios::binary);
        std::stringstream S;
        S << F.rdbuf();
        return S.str();
    };
    struct TSave {
        const char* Name;
        std::function<void(TDidAririzEvar*, const std::string&)> Save;
    };
    const TSave Saves[] = {
        {"CSV", [](TDidAririzEvar* X, const std::string& P) { X->SaveToCSV(P); }},
        {"ASCII", [](TDidAririzEvar* X, const std::string& P) { X->SaveToASCII(P); }},
        {"fixed",
         [](TDidAririzEvar* X, const std::string& P) {
             std::vector<Integer> W;
             X->SaveToFixed(P, W);
         }},
        {"HTML", [](TDidAririzEvar* X, const std::string& P) { X->SaveToHTML(P); }},
        {"native text", [](TDidAririzEvar* X, const std::string& P) { X->SaveToFile(P); }},
        {"cell stream", [](TDidAririzEvar* X, const std::string& P) { X->SaveToBinFile(P); }},
        {"XML",
         [](TDidAririzEvar* X, const std::string& P) {
             TStringList Names;
             for (const char* N : {"a", "b", "c", "d"})
                 Names.Add(N);
             X->SaveToXML(P, "list", "rec", &Names);
         }},
    };
    enum TShape { Planted, SymLink, HardLink, OwnerOnly, NewFile };
    const char* ShapeNames[] = {"planted link", "symbolic link", "hard link", "owner-only", "new file"};
    const fs::path Dir = fs::path(Temp.File("saves"));
    const std::string Name = (Dir / "out.dat").string(), Other = (Dir / "other.dat").string();
    const std::string Old = "old contents\r\n";
    const mode_t Mask = ::umask(027);
    TScopeExit RestoreMask([&] { ::umask(Mask); });
    FillFixture();
    for (const TSave& S : Saves)
        for (TShape Shape : {Planted, SymLink, HardLink, OwnerOnly, NewFile}) {
            SCOPED_TRACE(std::string(S.Name) + ", " + ShapeNames[Shape]);
            std::error_code Ec;
            fs::remove_all(Dir, Ec);
            fs::create_directories(Dir);
            std::set<std::string> Expected{Name};
            const std::string Planted1 = Name + ".tmp" + std::to_string(::getpid());
            switch (Shape) {
            case Planted:
                std::ofstream(Other) << Old;
                fs::create_symlink(Other, Planted1);
                Expected.insert({Other, Planted1});
                break;
            case SymLink:
                std::ofstream(Other) << Old;
                fs::create_symlink(Other, Name);
                Expected.insert(Other);
                break;
            case HardLink:
                std::ofstream(Other) << Old;
                fs::create_hard_link(Other, Name);
                Expected.insert(Other);
                break;
            case OwnerOnly:
                std::ofstream(Name) << Old;
                fs::permissions(Name, fs::perms::owner_read | fs::perms::owner_write);
                break;
            case NewFile:
                break;
            }
            S.Save(G, Name);
            const std::string Written = Read(Name);
            EXPECT_NE(Written, Old);
            EXPECT_FALSE(Written.empty());
            std::set<std::string> Found;
            for (const fs::directory_entry& E : fs::directory_iterator(Dir))
                Found.insert(E.path().string());
            EXPECT_EQ(Found, Expected);
            const fs::perms Mode = fs::status(Name).permissions() & fs::perms::all;
            switch (Shape) {
            case Planted:
                EXPECT_EQ(Read(Other), Old);
                break;
            case SymLink:
                EXPECT_TRUE(fs::is_symlink(Name));
                EXPECT_EQ(Read(Other), Written);
                break;
            case HardLink:
                EXPECT_EQ(fs::hard_link_count(Name), 2u);
                EXPECT_EQ(Read(Other), Written);
                break;
            case OwnerOnly:
                EXPECT_EQ(Mode, fs::perms::owner_read | fs::perms::owner_write);
                break;
            case NewFile:
                EXPECT_EQ(Mode, static_cast<fs::perms>(0640));
                break;
            }
        }
}
