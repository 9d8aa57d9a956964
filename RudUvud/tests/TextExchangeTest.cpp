// Fixed-width files, the padded text table, the HTML export and the grid's own text format:
// every writer's file read back by an independent reader (a Python script per format, in
// tests/data/readers) over one fixture grid, round trips through the grid's readers, and files
// that do not parse leaving the grid as it was.

#include "RudUvud/exchange/TextFormats.h"
#include "RudUvud/support/DerOdoz.h"
#include "RudUvud/tests/ExchangeTestGrid.h"
#include "RudUvud/tests/GridTestSupport.h"

#include "platform/forms/Clipbrd.h"
#include "platform/forms/Graphics.h"
#include "platform/rtl/Streams.h"
#include "platform/testing/Commands.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using Table = std::vector<std::vector<std::string>>;

const std::string Chinese = "\xe4\xb8\xad\xe6\x96\x87\xe7\x8d\x8e\xe5\x93\x81"; // four characters
const std::string NBSP = "\xc2\xa0";

using uitest::ReadWholeFile;
using uitest::WriteWholeFile;

std::vector<std::string> Split(const std::string& S, char Sep)
{
    std::vector<std::string> Out(1);
    for (char C : S) {
        if (C == Sep)
            Out.emplace_back();
        else
            Out.back() += C;
    }
    return Out;
}

// One of the reader scripts of the test data, as a word of a shell command.
std::string Reader(const std::string& Script)
{
    return uitest::ShellQuote(std::string(DRAWMERE_TEST_DATA) + "/readers/" + Script);
}

// Runs one of the reader scripts on File; its output is rows (0x1e) of cells (0x1f).
Table RunReader(const std::string& Script, const std::string& File, const std::string& Args = "")
{
    const std::string Out = File + ".reader.txt";
    const std::string Cmd = "/usr/bin/python3 " + Reader(Script) + " " + uitest::ShellQuote(File) + " " +
                            uitest::ShellQuote(Out) + " " + Args;
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
    const std::string All = ReadWholeFile(Out);
    std::remove(Out.c_str());
    Table T;
    for (const std::string& Row : Split(All, '\x1e'))
        T.push_back(Split(Row, '\x1f'));
    return T;
}

class TextExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 6, 5);
        Path = Dir + "grid";
    }
    void TearDown() override { Form->Free(); }
    // The fixture: commas, quotes, markup characters, a line break, Chinese text, empty cells, a
    // block merged over two columns and two rows, and a hidden column (real column 4).
    void FillFixture()
    {
        const char* T[5][6] = {
            {"No", "Name", "Prize", "Note", "Secret", "Code"},
            {"1", "Smith, J.", "say \"hi\"", "see http://example.com/a?b=1&c=2 now", "s1", Chinese.c_str()},
            {"2", "one\r\ntwo", "a < b & c", "x", "s2", "42"},
            {"3", "", "merged", "", "s3", "z"},
            {"4", "last", "", "", "s4", "end"},
        };
        for (Integer R = 0; R < 5; ++R)
            for (Integer C = 0; C < 6; ++C)
                G->SetCells(C, R, T[R][C]);
        G->SetMultilinecells(true);
        G->MergeCells(2, 3, 2, 2);
        G->HideColumn(4);
    }
    // What the grid hands to files: display positions read at their real columns.
    Table Saved(TDidAririzEvar* X)
    {
        Table V(X->RowCount());
        for (Integer R = 0; R < X->RowCount(); ++R)
            for (Integer C = 0; C < X->ColCount(); ++C)
                V[R].push_back(X->SaveCell(X->RemapCol(C), R));
        return V;
    }
    Table Cells(TDidAririzEvar* X)
    {
        Table V(X->RowCount());
        for (Integer R = 0; R < X->RowCount(); ++R)
            for (Integer C = 0; C < X->ColCount(); ++C)
                V[R].push_back(X->Cells(C, R));
        return V;
    }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
    uitest::TempFolder Temp{"textexchange"};
    std::string Dir = Temp.Path().string() + "/", Path;
};

std::string Flat(std::string S)
{
    std::string Out;
    for (std::size_t I = 0; I < S.size(); ++I) {
        if (S[I] == '\r' && I + 1 < S.size() && S[I + 1] == '\n')
            continue;
        Out += S[I] == '\r' || S[I] == '\n' ? ' ' : S[I];
    }
    return Out;
}

TEST(TextFormats, CharactersAreNeverCut)
{
    EXPECT_EQ(textformats::CharLength(Chinese), 4u);
    EXPECT_EQ(textformats::FitToWidth(Chinese, 2), "\xe4\xb8\xad\xe6\x96\x87");
    EXPECT_EQ(textformats::FitToWidth("ab", 4), "ab  ");
    const auto F = textformats::SplitFixedLine("ab" + Chinese + "xyz", {1, 3, 5, 20}, false);
    EXPECT_EQ(F, (std::vector<std::string>{"ab", "\xe4\xb8\xad\xe6\x96\x87", "\xe7\x8d\x8e\xe5\x93\x81xyz"}));
    // Positions 1, 5, 9 give two fields of four characters; positions past the line give empty
    // fields.
    EXPECT_EQ(textformats::SplitFixedLine(" abc defgh", {1, 5, 9}, true),
              (std::vector<std::string>{"abc", "def"}));
    EXPECT_EQ(textformats::SplitFixedLine("ab", {3, 6, 9}, true), (std::vector<std::string>{"", ""}));
    // Positions out of order give an empty field where they fall, and the next ones are found
    // again from the line's start.
    EXPECT_EQ(textformats::SplitFixedLine(Chinese + "abcdef", {5, 2, 3, 7}, false),
              (std::vector<std::string>{"", "\xe6\x96\x87",
                                        "\xe7\x8d\x8e\xe5\x93\x81"
                                        "ab"}));
}

TEST(TextFormats, TextTablePieces)
{
    using textformats::AlignPiece;
    EXPECT_EQ(AlignPiece("42", 5, textformats::paRight), "   42 ");
    EXPECT_EQ(AlignPiece("ab", 6, textformats::paCenter), "  ab   "); // even deficit: equal blanks
    EXPECT_EQ(AlignPiece("ab", 5, textformats::paCenter), "  ab  ");  // grows past W, no padding
    EXPECT_EQ(AlignPiece("ab", 4, textformats::paLeft), "ab   ");
}

TEST(TextFormats, CellTextEncoding)
{
    using textformats::EncodeCellText;
    EXPECT_EQ(EncodeCellText("a\r\nb"), "a\x09\x08"
                                        "b");
    EXPECT_EQ(EncodeCellText("a\nb"), "a\x08"
                                      "b"); // a bare LF would end the record
    EXPECT_EQ(EncodeCellText("a\tb"), "a\tb");
    EXPECT_EQ(textformats::DecodeCellText(EncodeCellText("one\r\ntwo"), false), "one");
    // Every text comes back as it was: line breaks of every kind beside the characters the
    // encoding uses for them.
    const char* const Texts[] = {"a\tb\r\nc", "a\rb",         "\r",         "x\x08y\tz",           "\x08",
                                 "a\nb\001c", "\x02\x09\r\n", "\x02\x08\r", "tab\tonly",           "plain",
                                 "",          "\x02",         "\n\n\t\t",   "\x01\x02\x03\x08\x09"};
    for (const char* T : Texts) {
        const std::string S = T;
        const AnsiString E = EncodeCellText(S);
        EXPECT_EQ(E.find_first_of("\r\n"), AnsiString::npos) << "on one line";
        EXPECT_EQ(textformats::DecodeCellText(AnsiString(E), true), S) << "encoded as \"" << E << "\"";
    }
    // A text with a NUL too.
    const AnsiString Nul("a\0b\r\n\t", 6);
    EXPECT_EQ(textformats::DecodeCellText(EncodeCellText(Nul), true), Nul);
    // Files of texts that were never escaped read as they did.
    EXPECT_EQ(textformats::DecodeCellText(AnsiString("a\x09\x08"
                                                     "b\x01"),
                                          true),
              AnsiString("a\r\nb\0", 5));
    EXPECT_EQ(textformats::DecodeCellText(AnsiString("a\tb"), true), "a\tb");
}

TEST(TextFormats, NativeStreamStopsAtAForeignLine)
{
    const std::string S = "2,2\r\ncw 0,64\r\n0,1,x,y\r\n3,4\r\ncw 0,10\r\n";
    textformats::TNativeData D;
    textformats::ParseNativeStream(S.data(), S.size(), D);
    EXPECT_TRUE(D.HasHeader);
    ASSERT_EQ(D.Cells.size(), 1u);
    EXPECT_EQ(D.Cells[0].Text, "x,y");
    EXPECT_EQ(S.substr(D.Consumed), "3,4\r\ncw 0,10\r\n");
    const std::string Bad = "2,2\r\nq,1,x\r\n";
    EXPECT_THROW(textformats::ParseNativeStream(Bad.data(), Bad.size(), D), EConvertError);
}

TEST_F(TextExchange, FixedWidthFileReadsBackInPythonAndInTheGrid)
{
    FillFixture();
    std::vector<Integer> Widths{4}; // the first column's width given, the others measured
    G->SaveToFixed(Path, Widths);
    ASSERT_EQ(Widths.size(), 5u);
    // One more than the longest text as written ("one two" for the line-break cell).
    EXPECT_EQ(Widths, (std::vector<Integer>{4, 10, 10, 37, 5}));
    std::string Args;
    for (Integer W : Widths)
        Args += (Args.empty() ? "" : ",") + std::to_string(W);
    Table Expected = Saved(G);
    for (auto& Row : Expected)
        for (auto& Cell : Row)
            Cell = Flat(Cell);
    EXPECT_EQ(RunReader("read_fixed.py", Path, Args), Expected);

    // Round trip: positions from the widths; fields come back trimmed.
    std::vector<Integer> Pos{1};
    for (Integer W : Widths)
        Pos.push_back(Pos.back() + W);
    std::reverse(Pos.begin(), Pos.end()); // the reader sorts them
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 1, 1);
    B->SetFixedCols(0);
    B->SetFixedRows(0);
    B->LoadFromFixed(Path, Pos);
    EXPECT_EQ(Pos.front(), 1);
    EXPECT_EQ(Cells(B), Expected);

    // A maximum of 0 lines still reads one; 2 reads two; rows below keep their texts.
    TDidAririzEvar* C = gridtest::NewShownGrid(Form, 5, 3);
    C->SetCells(0, 2, "kept");
    C->LoadFromFixed(Path, Pos, true, 0);
    EXPECT_EQ(C->Cells(1, 0), "Name");
    EXPECT_EQ(C->Cells(1, 1), "");
    C->LoadFromFixed(Path, Pos, true, 2);
    EXPECT_EQ(C->Cells(1, 1), "Smith, J.");
    EXPECT_EQ(C->Cells(0, 2), "kept");
    EXPECT_EQ(C->RowCount(), 3);
}

TEST_F(TextExchange, FixedWidthErrorsLeaveTheGridAsItWas)
{
    FillFixture();
    const Table Before = Cells(G);
    std::vector<Integer> Pos{1, 5};
    try {
        G->LoadFromFixed(Path + ".missing", Pos);
        FAIL() << "a missing file loaded";
    } catch (const ERudUvudError& E) {
        EXPECT_EQ(E.Message(), "File " + Path + ".missing not found");
    }
    std::vector<Integer> One{1};
    WriteWholeFile(Path, "abc\r\n");
    EXPECT_THROW(G->LoadFromFixed(Path, One), ERudUvudError);
    EXPECT_EQ(Cells(G), Before);
    // More fields than a grid may have columns, and more lines than it may have rows.
    std::vector<Integer> Many;
    for (Integer I = 1; I <= 16386; ++I)
        Many.push_back(I);
    try {
        G->LoadFromFixed(Path, Many);
        FAIL() << "16,385 fields loaded";
    } catch (const ERudUvudError& E) {
        EXPECT_EQ(E.Message(), "File " + Path + " has too many columns (more than 16384)");
    }
    WriteWholeFile(Path, std::string(1048577, '\n'));
    try {
        G->LoadFromFixed(Path, Pos);
        FAIL() << "1,048,577 lines loaded";
    } catch (const ERudUvudError& E) {
        EXPECT_EQ(E.Message(), "File " + Path + " has too many rows (more than 1048576)");
    }
    EXPECT_EQ(Cells(G), Before);
    std::vector<Integer> W;
    try {
        G->SaveToFixed("/nonexistent-dir/x.txt", W);
        FAIL() << "wrote into a missing folder";
    } catch (const ERudUvudError& E) {
        EXPECT_EQ(E.Message(), "Cannot Create file /nonexistent-dir/x.txt");
    }
}

TEST_F(TextExchange, TextTableColumnsAndAlignment)
{
    FillFixture();
    G->SetMultilinecells(true);
    for (Integer R = 0; R < G->RowCount(); ++R) {
        G->SetAlignments(0, R, taRightJustify);
        G->SetAlignments(5, R, taCenter);
    }
    G->SaveToASCII(Path);
    // Widths: the longest line of each written column.
    std::vector<Integer> W;
    std::string Args;
    for (Integer C = 0; C < G->ColCount(); ++C) {
        W.push_back(G->MaxCharsInCol(G->RemapCol(C)));
        Args += (Args.empty() ? "" : ",") + std::to_string(W.back());
    }
    EXPECT_EQ(W, (std::vector<Integer>{2, 9, 9, 36, 4}));
    const Table Got = RunReader("read_table.py", Path, Args + " rlllc");
    // The line-break cell puts "two" on a continuation line under its own column.
    ASSERT_EQ(Got.size(), 6u);
    EXPECT_EQ(Got[0], (std::vector<std::string>{"No", "Name", "Prize", "Note", "Code"}));
    EXPECT_EQ(Got[1][4], Chinese);
    EXPECT_EQ(Got[2], (std::vector<std::string>{"2", "one", "a < b & c", "x", "42"}));
    EXPECT_EQ(Got[3], (std::vector<std::string>{"", "two", "", "", ""}));
    EXPECT_EQ(Got[4][2], "merged");
    const std::string Text = ReadWholeFile(Path);
    EXPECT_NE(Text.find("\r\n 1 Smith, J."), std::string::npos); // right-aligned in 2 + 1
    EXPECT_NE(Text.find(" 42  \r\n"), std::string::npos);        // centred in 4 + 1
    // Appending adds the table again; a missing file is simply started.
    G->AppendToASCII(Path);
    EXPECT_EQ(RunReader("read_table.py", Path, Args + " rlllc").size(), 12u);
    G->AppendToASCII(Path + ".new");
    EXPECT_EQ(RunReader("read_table.py", Path + ".new", Args + " rlllc").size(), 6u);
}

TEST_F(TextExchange, HtmlTableReadsBackCellByCell)
{
    FillFixture();
    G->SetURLShow(true);
    G->HTMLSettings()->HTMLColWidths = {50, 80};
    G->SetFontStyles(1, 1, TFontStyles{fsBold});
    G->SetFontStyles(1, 2, TFontStyles{fsBold});
    G->SaveToHTML(Path + ".htm");
    const std::string Html = ReadWholeFile(Path + ".htm");
    const Table Got = RunReader("read_html.py", Path + ".htm");
    ASSERT_EQ(Got.size(), 5u);
    ASSERT_EQ(Got[0].size(), 5u); // the hidden column is not written
    Table Expected = Saved(G);
    Expected[1][3] = "see example.com/a?b=1&c=2 now"; // the link's label goes without the scheme
    for (Integer R = 0; R < 5; ++R) {
        for (Integer C = 0; C < 5; ++C) {
            const std::string& Cell = Got[R][C];
            if (!G->IsBaseCell(G->RemapCol(C), R)) {
                EXPECT_EQ(Cell, "#covered") << R << "," << C;
                continue;
            }
            const auto Parts = Split(Cell, '\x1d');
            ASSERT_EQ(Parts.size(), 3u) << Cell;
            std::string Want = Expected[R][C];
            if (Want.empty())
                Want = NBSP;
            EXPECT_EQ(Parts[0], Want) << R << "," << C;
            EXPECT_NE(Parts[2], "?") << "class " << Parts[1] << " has no declaration";
            if (R == 0) {
                EXPECT_NE(Parts[2].find("background-color: #" + HTMLColor(ColorToRGB(G->FixedColor()))),
                          std::string::npos);
            }
        }
    }
    // The link has its address quoted and only the URL made a link.
    EXPECT_NE(Html.find("see <a href=\"http://example.com/a?b=1&amp;c=2\">example.com/a?b=1&amp;c=2</a> now"),
              std::string::npos);
    // Markup characters of plain text are escaped.
    EXPECT_NE(Html.find(">a &lt; b &amp; c</td>"), std::string::npos);
    // The same look shares a class; bold adds one.
    const auto ClassAt = [&](Integer R, Integer C) { return Split(Got[R][C], '\x1d')[1]; };
    EXPECT_EQ(ClassAt(1, 1), ClassAt(2, 1));
    EXPECT_NE(ClassAt(1, 1), ClassAt(1, 2));
    EXPECT_EQ(ClassAt(1, 2), ClassAt(2, 2));
    EXPECT_NE(Split(Got[1][1], '\x1d')[2].find("font-weight: bold"), std::string::npos);
    // Widths stand in the header only.
    EXPECT_NE(Html.find("<TD class=\"c0\" nowrap WIDTH=\"50\">No</td>"), std::string::npos) << Html;
    EXPECT_EQ(Html.find(" width="), std::string::npos);
    EXPECT_NE(Html.find("COLSPAN=\"2\" ROWSPAN=\"2\""), std::string::npos);
    EXPECT_EQ(
        std::system(("xmllint --html --noout " + uitest::ShellQuote(Path + ".htm") + " 2>/dev/null").c_str()),
        0);

    // Opening afterwards: once, whether asked for or set in the settings.
    const std::size_t Opens = uitest::ShellOpens().size();
    G->SaveToHTML(Path + ".htm", true);
    G->HTMLSettings()->AutoPreview = true;
    G->SaveToHTML(Path + ".htm", true);
    ASSERT_EQ(uitest::ShellOpens().size(), Opens + 2);
    EXPECT_EQ(uitest::ShellOpens().back().Target, Path + ".htm");
    EXPECT_EQ(uitest::ShellOpens().back().Verb, "open");
}

TEST_F(TextExchange, HtmlHeaderAndFooterFilesAndErrors)
{
    G->SetCells(1, 1, "<b>bold</b><script>alert(1)</script>");
    G->SetCells(2, 1, "<i>x</i><img src=x onerror=alert(2)>");
    G->SetCells(3, 1, "x <y> & z");
    WriteWholeFile(Dir + "head.txt", "<html><body>\r\n<h1>Prizes</h1>\n");
    WriteWholeFile(Dir + "foot.txt", "</body></html>");
    G->HTMLSettings()->HeaderFile = Dir + "head.txt";
    G->HTMLSettings()->FooterFile = Dir + "foot.txt";
    G->SaveToHTML(Path + ".htm");
    std::string Html = ReadWholeFile(Path + ".htm");
    EXPECT_EQ(Html.rfind("<html><body>\r\n<h1>Prizes</h1>\r\n", 0), 0u);
    EXPECT_EQ(Html.substr(Html.size() - 16), "</body></html>\r\n");
    // Cell text never becomes markup of the page: mini-HTML keeps only its own tags without
    // handlers, plain text is escaped.
    EXPECT_NE(Html.find("><b>bold</b>&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos) << Html;
    EXPECT_NE(Html.find("><i>x</i>&lt;img src=x onerror=alert(2)&gt;</td>"), std::string::npos);
    EXPECT_NE(Html.find(">x &lt;y&gt; &amp; z</td>"), std::string::npos);
    // A header file that cannot be read is left out; appending keeps the first table.
    G->HTMLSettings()->HeaderFile = Dir + "missing.txt";
    G->HTMLSettings()->FooterFile.clear();
    G->AppendToHTML(Path + ".htm");
    Html = ReadWholeFile(Path + ".htm");
    EXPECT_EQ(Html.rfind("<html><body>", 0), 0u);
    EXPECT_NE(Html.find("</TABLE>"), Html.rfind("</TABLE>"));
    try {
        G->SaveToHTML("/nonexistent-dir/x.htm");
        FAIL() << "wrote into a missing folder";
    } catch (const ERudUvudError& E) {
        EXPECT_EQ(E.Message(), "Cannot Create file /nonexistent-dir/x.htm");
    }
}

TEST_F(TextExchange, XhtmlIsWellFormedXml)
{
    FillFixture();
    G->HTMLSettings()->XHTML = true;
    G->HTMLSettings()->Summary = "Prizes & \"gifts\"";
    G->SaveToHTML(Path + ".xhtml");
    const std::string Html = ReadWholeFile(Path + ".xhtml");
    EXPECT_EQ(Html.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
    EXPECT_EQ(std::system(("xmllint --noout " + uitest::ShellQuote(Path + ".xhtml")).c_str()), 0);
    const Table Got = RunReader("read_html.py", Path + ".xhtml");
    ASSERT_EQ(Got.size(), 5u);
    EXPECT_EQ(Split(Got[2][1], '\x1d')[0], "one\r\ntwo");
    EXPECT_EQ(Split(Got[1][4], '\x1d')[0], Chinese);
}

// A grid whose cells (2, 1) and (3, 2) show pictures and (1, 3) is a node.
class PictureGrid : public TDidAririzEvar {
public:
    using TDidAririzEvar::TDidAririzEvar;
    TCellType GetCellType(Integer ACol, Integer ARow) override
    {
        if ((ACol == 2 && ARow == 1) || (ACol == 3 && ARow == 2))
            return ctBitmap;
        return ACol == 1 && ARow == 3 ? ctNode : ctEmpty;
    }
};

TEST_F(TextExchange, XhtmlCharacterSetIsReadByHtmlParsers)
{
    FillFixture();
    G->HTMLSettings()->XHTML = true;
    G->SaveToHTML(Path + ".xhtml");
    // html5lib finds the character set as browsers do; without a declaration it can read it in
    // it would guess a single-byte code page and the Chinese text would come out garbled.
    const Table Got = RunReader("read_html5.py", Path + ".xhtml");
    ASSERT_EQ(Got.size(), 5u);
    EXPECT_EQ(Got[1][4], Chinese);
    EXPECT_EQ(std::system(("xmllint --noout " + uitest::ShellQuote(Path + ".xhtml")).c_str()), 0);
}

TEST_F(TextExchange, HtmlAddressesPassOnlyWithSafeSchemes)
{
    struct Case {
        const char* Cell;
        bool Passes;
    };
    const Case Cases[] = {
        {"<a href=\"java&#115;cript:alert(1)\">x</a>", false},
        {"<a href=\"&#106;&#x61;vascript:alert(1)\">x</a>", false},
        {"<a href=\"jav&#x09;ascript:alert(1)\">x</a>", false},
        {"<a href=\"javascript&colon;alert(1)\">x</a>", false},
        {"<a href=\" &#14; JaVaScRiPt:alert(1)\">x</a>", false},
        {"<a href='vbscript:msgbox(1)'>x</a>", false},
        {"<a href=data:text/html;base64,PHNjcmlwdD4=>x</a>", false},
        {"<img src=\"data:image/svg+xml,&lt;svg onload=alert(1)&gt;\"><b>x</b>", false},
        {"<a href=\"http://example.com/a?b=c:d\">x</a>", true},
        {"<a href=\"HTTPS://example.com\">x</a>", true},
        {"<a href=\"prizes.htm#top\">x</a>", true},
        {"<a href=\"mailto:draw@example.com\">x</a>", true},
        {"<img src=\"idx:1\"><b>x</b>", true}, // a closing tag makes a cell mini-HTML
    };
    for (const Case& C : Cases) {
        G->SetCells(1, 1, C.Cell);
        AnsiString Html;
        G->SaveToHTMLString("", Html);
        const std::string Tag = std::string(C.Cell).substr(0, std::string(C.Cell).find('>') + 1);
        EXPECT_EQ(Html.find(Tag) != std::string::npos, C.Passes) << C.Cell << "\n" << Html;
    }
    // Plain text becomes a link only when its scheme names a place.
    G->SetURLShow(true);
    G->SetCells(1, 1, "javascript://%0aalert(1)");
    G->SetCells(2, 1, "see https://example.com/x");
    AnsiString Html;
    G->SaveToHTMLString("", Html);
    EXPECT_EQ(Html.find("href=\"javascript"), std::string::npos) << Html;
    EXPECT_NE(Html.find("<a href=\"https://example.com/x\">"), std::string::npos) << Html;
}

// Cell texts written to get active content into an exported page: html5lib, reading the page as
// a browser does, finds no handler, no script-bearing address and no active element in any cell,
// in HTML and in XHTML.
TEST_F(TextExchange, HtmlExportWritesNoActiveContentFromHostileCells)
{
    const char* const Hostile[] = {
        // A tag name followed by '/' instead of a blank.
        "<a/href=\"javascript:alert(1)\">x</a>",
        "<img/src=x/onerror=alert(1)><b>x</b>",
        "<b/onmouseover=alert(1)>x</b>",
        "<a/onclick=alert(1)/href=\"http://example.com\">x</a>",
        // A '>' inside a quoted attribute value.
        "<a title=\"x>\" onclick=\"alert(1)\">x</a>",
        "<img src=\"idx:1\" alt=\">\" onerror=\"alert(1)\"><b>x</b>",
        "<font face=\"a>b\" onmouseover=alert(1)>x</font>",
        // An event handler without a blank before it.
        "<a href=\"http://example.com\"onclick=\"alert(1)\">x</a>",
        "<font color=\"#FF0000\"onmouseover=\"alert(1)\">x</font>",
        "<p align=\"left\"\tonclick=alert(1)>x</p>",
        "<b\nonclick=alert(1)>x</b>",
        // Schemes spelled with character references.
        "<a href=\"&#106;avascript:alert(1)\">x</a>",
        "<a href=\"java&#x73;cript:alert(1)\">x</a>",
        "<a href=\"javascript&colon;alert(1)\">x</a>",
        "<a href=\"java&NewLine;script:alert(1)\">x</a>",
        "<a href=\"java&Tab;script:alert(1)\">x</a>",
        "<a href=\"&#0000106&#0000097vascript:alert(1)\">x</a>",
        "<a href=\"&amp;#106;avascript:alert(1)\">x</a>",
        "<img src=\"jav&#x09;ascript:alert(1)\"><b>x</b>",
        "<a href=\" JaVaScRiPt:alert(1)\">x</a>",
        "<a href=\"vbscript:msgbox(1)\">x</a>",
        "<a href=\"data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;\">x</a>",
        // Elements the language does not have, and markup around them.
        "<script>alert(1)</script><b>x</b>",
        "<<script>alert(1)//<</script><b>x</b>",
        "<iframe src=javascript:alert(1)></iframe><b>x</b>",
        "<svg onload=alert(1)><b>x</b>",
        "<!--><img src=x onerror=alert(1)>--><b>x</b>",
        "<a href=\"http://example.com\" <img src=x onerror=alert(1)>>x</a>",
        "<b>x</b><a href=\"http://example.com\"",
        "<a href=\"x\" title=\"&quot; onclick=&quot;alert(1)\">x</a>",
        "<a title=\"&quot;&gt;&lt;img src=x onerror=alert(1)&gt;\">x</a>",
        "<#x><a href=\"javascript:alert(1)\">x</a>",
        "<i>x</i><style>*{}</style><form action=javascript:alert(1)><button>y</button></form>",
        "<b>x</b></td><td onclick=alert(1)>y",
        "<u>x</u></table><img src=x onerror=alert(1)>",
        "<z>x</z><control type=\"edit\" id=\"e\" value=\"&quot;&gt;&lt;script&gt;\">",
    };
    const Integer N = static_cast<Integer>(std::size(Hostile));
    G->SetColCount(2);
    G->SetRowCount(N + 1);
    for (Integer I = 0; I < N; ++I)
        G->SetCells(1, I + 1, Hostile[I]);
    for (const bool X : {false, true}) {
        G->HTMLSettings()->XHTML = X;
        const std::string File = Path + (X ? ".xhtml" : ".htm");
        G->SaveToHTML(File);
        const std::string Out = File + ".active.txt";
        const std::string Cmd = "/usr/bin/python3 " + Reader("html5_active.py") + " " +
                                uitest::ShellQuote(File) + " " + uitest::ShellQuote(Out);
        ASSERT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
        EXPECT_EQ(ReadWholeFile(Out), "") << ReadWholeFile(File);
        std::remove(Out.c_str());
        // Every hostile cell stays in its own cell: the table keeps its rows and columns.
        const Table Got = RunReader("read_html5.py", File);
        EXPECT_EQ(Got.size(), static_cast<std::size_t>(N + 1));
        for (const auto& Row : Got)
            EXPECT_EQ(Row.size(), 2u);
        if (X)
            EXPECT_EQ(std::system(("xmllint --noout '" + File + "'").c_str()), 0);
    }
    // The markup of the language still comes through, its addresses checked and escaped.
    G->HTMLSettings()->XHTML = false;
    G->SetRowCount(2);
    G->SetCells(1, 1,
                "<B>bold</B> <a href=\"http://example.com/?a=1&b=2\" title=\"t\">link</a> <font "
                "color=\"clRed\" face=\"Arial\">red</font><br>x &amp; y &lt;z&gt;");
    AnsiString Html;
    G->SaveToHTMLString("", Html);
    EXPECT_NE(Html.find("<b>bold</b> <a href=\"http://example.com/?a=1&amp;b=2\" title=\"t\">link</a> "
                        "<font face=\"Arial\" color=\"#FF0000\">red</font><br>x &amp; y &lt;z&gt;</td>"),
              std::string::npos)
        << Html;
}

// Every export of hostile cell texts and font names, under every setting that changes the
// markup (XHTML, URLShow, URLFull, named entities, non-breaking blanks, pictures), as a file and
// as the clipboard's fragment: html5lib finds no active content anywhere in any page, every cell
// stays in its own cell, and xmllint finds every XHTML page well-formed.
TEST_F(TextExchange, EveryExportOfHostileTextIsInertAndWellFormed)
{
    const std::string Hostile[] = {
        // Addresses around markup the exporter writes.
        "<IMG SRC=\"http://x/onerror=alert(1)//\">",
        "<img src=\"http://example.com/a.png\" alt=\"a picture\">",
        "<b>see http://x/<img src=x onerror=alert(1)></b>",
        "<b>http://x/\" onmouseover=\"alert(1)</b>",
        "<a href=\"http://x/\">http://y/\" onclick=\"alert(1)</a>",
        "http://x/\" onmouseover=\"alert(1)",
        "see http://x/'onfocus='alert(1)' autofocus='",
        "mailto:a@b.c\"onclick=\"alert(1)",
        "http://x/&lt;script&gt;alert(1)&lt;/script&gt;",
        "http://x/<script>alert(1)</script>",
        "javascript://%0aalert(1)",
        "<b>javascript://%0aalert(1)</b>",
        "<i>x</i> JaVaScRiPt://%0Aalert(1)",
        "data://text/html,<script>alert(1)</script>",
        "\"><script>alert(1)</script>",
        "</td></tr></table><script>alert(1)</script>",
        "<font face=\"x}</style><script>alert(1)</script>\">y</font>",
        "<p align=\"left\" title=\"a\r\nb\">two\r\nlines</p>",
        "<a title=\"a\rb\" href=\"http://x\">t</a> http://y/",
        // Bytes no page may hold as they are.
        std::string("nul\0<script>alert(1)</script>", 30),
        std::string("<b>nul\0</b>", 11),
        "ctl \x01\x02\x07\x08\x0b\x0c\x0e\x1b\x1f\x7f end",
        "bad \xff\xfe \xc0\xbc \xed\xa0\x80 \xe4\xb8 \xf4\x90\x80\x80 \xef\xbf\xbe end",
        "<b>\xc0\xbcscript\xc0\xbe \x01</b>",
        "]]> <![CDATA[ <?xml version=\"1.0\"?> &#0; &#xD800; &#1114112;",
        "<b>&#0; &#xD800; &#1114112; &#x1; &bogus;</b>",
        "caf\xc3\xa9 & \"quoted\" 'single' <angle> \t tab",
        "http://example.com/?a=1&b=2 and more",
    };
    const std::string Fonts[] = {
        "x}</style><script>alert(1)</script><style>",
        "a\";background:url(javascript:alert(1));\"",
        "a\nb\\",
        std::string("nul\0</style>", 12),
        "font\xff",
        "Arial",
    };
    const Integer N = static_cast<Integer>(std::size(Hostile));
    PictureGrid* P = New<PictureGrid>(Form);
    P->SetParent(Form);
    P->SetColCount(4);
    P->SetRowCount(N + 1);
    for (Integer I = 0; I < N; ++I) {
        P->SetCells(1, I + 1, Hostile[I]);
        P->SetCells(3, I + 1, Hostile[(I + 1) % N]);
        P->SetFontNames(1, I + 1, Fonts[static_cast<std::size_t>(I) % std::size(Fonts)]);
    }
    TBitmap Pic;
    Pic.SetSize(8, 6);
    P->SetGraphicObjectEx(2, 1, &Pic);
    P->SetCells(2, 1, "http://x/\"onerror=\"alert(1)");
    THTMLSettings* HS = P->HTMLSettings();
    std::vector<std::string> Pages, XPages;
    for (int Mask = 0; Mask < 32; ++Mask) {
        HS->XHTML = Mask & 1;
        P->SetURLShow(Mask & 2);
        P->SetURLFull(Mask & 4);
        HS->ConvertSpecialChars = Mask & 8;
        HS->NonBreakingText = Mask & 16;
        HS->ExportImages = true;
        const std::string File = Dir + "hostile" + std::to_string(Mask) + (HS->XHTML ? ".xhtml" : ".htm");
        P->SaveToHTML(File);
        Pages.push_back(File);
        if (HS->XHTML)
            XPages.push_back(File);
        P->CopyToClipBoardAsHTML();
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE H = GetClipboardData(RegisterClipboardFormat("HTML Format"));
        ASSERT_NE(H, nullptr);
        const char* Block = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(H)));
        const std::size_t Size = GlobalSize(static_cast<HGLOBAL>(H));
        const std::string Env(Block, Size);
        GlobalUnlock(static_cast<HGLOBAL>(H));
        CloseClipboard();
        // One NUL: the block's end.
        EXPECT_EQ(Env.find('\0'), Env.size() - 1) << Mask;
        const std::string Frag = Dir + "hostile" + std::to_string(Mask) + ".fragment.htm";
        WriteWholeFile(Frag, Env.substr(0, Env.find('\0')));
        Pages.push_back(Frag);
    }
    ResetClipboardState();
    P->SetGraphicObjectEx(2, 1, nullptr);
    // A picture of the grid's markup comes out whole with links on (mask 2: URLShow, HTML): its
    // address is no link and opens no attribute of its own.
    EXPECT_NE(ReadWholeFile(Pages[2 * 2]).find("<img src=\"http://x/onerror=alert(1)//\">"),
              std::string::npos);
    std::string Cmd = "/usr/bin/python3 " + Reader("html5_active.py") + " " + uitest::ShellQuote(Pages[0]) +
                      " " + uitest::ShellQuote(Path + ".active.txt");
    for (std::size_t I = 1; I < Pages.size(); ++I)
        Cmd += " " + uitest::ShellQuote(Pages[I]);
    ASSERT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
    EXPECT_EQ(ReadWholeFile(Path + ".active.txt"), "");
    std::string Lint = "xmllint --noout";
    for (const std::string& X : XPages)
        Lint += " " + uitest::ShellQuote(X);
    EXPECT_EQ(std::system(Lint.c_str()), 0);
    // Every hostile cell stays in its own cell, with every option on.
    for (const std::string& File : {Pages[Pages.size() - 2], Pages[Pages.size() - 4]}) {
        const Table Got = RunReader("read_html5.py", File);
        EXPECT_EQ(Got.size(), static_cast<std::size_t>(N + 1)) << File;
        for (const auto& Row : Got)
            EXPECT_EQ(Row.size(), 4u) << File;
    }
}

TEST_F(TextExchange, PicturesAreNumberedAcrossAppends)
{
    PictureGrid* P = New<PictureGrid>(Form);
    P->SetParent(Form);
    P->SetColCount(4);
    P->SetRowCount(4);
    P->SetCells(1, 3, "child");
    // The pictures are the test's; the grid only points to them.
    TBitmap Pics[2];
    for (TBitmap& B : Pics)
        B.SetSize(8, 6);
    P->SetGraphicObjectEx(2, 1, &Pics[0]);
    P->SetGraphicObjectEx(3, 2, &Pics[1]);
    const std::string File = Dir + "pics.htm";
    P->SaveToHTML(File);
    P->AppendToHTML(File);
    for (int N = 1; N <= 4; ++N)
        EXPECT_TRUE(std::filesystem::exists(Dir + "images/img" + std::to_string(N) + ".jpg")) << N;
    const Table Got = RunReader("read_html.py", File); // the first table
    EXPECT_EQ(Split(Got[1][2], '\x1d')[0], NBSP + "[img:images/img1.jpg]");
    EXPECT_EQ(Split(Got[2][3], '\x1d')[0], NBSP + "[img:images/img2.jpg]");
    EXPECT_EQ(Split(Got[3][1], '\x1d')[0], "+child");
    EXPECT_NE(ReadWholeFile(File).find("images/img4.jpg"), std::string::npos);
    P->SetGraphicObjectEx(2, 1, nullptr);
    P->SetGraphicObjectEx(3, 2, nullptr);
}

TEST_F(TextExchange, ClipboardHoldsTheFragmentAndPlainText)
{
    FillFixture();
    G->CopyToClipBoardAsHTML();
    std::string Frag;
    G->SaveToHTMLString("", Frag);
    const UINT Format = RegisterClipboardFormat("HTML Format");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE H = GetClipboardData(Format);
    ASSERT_NE(H, nullptr);
    const char* P = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(H)));
    const std::string Env(P);
    GlobalUnlock(static_cast<HGLOBAL>(H));
    CloseClipboard();
    auto Offset = [&](const char* Name) {
        const std::size_t I = Env.find(Name);
        return std::stoul(Env.substr(I + std::strlen(Name), 8));
    };
    const std::size_t SF = Offset("StartFragment:"), EF = Offset("EndFragment:");
    EXPECT_EQ(Env.substr(SF, EF - SF), Frag);
    EXPECT_EQ(Env.substr(Offset("StartHTML:"), 9), "<!DOCTYPE");
    EXPECT_EQ(Offset("EndHTML:"), Env.size());
    const std::string Text = Clipboard()->AsText();
    EXPECT_EQ(Text.rfind("No\tName\tPrize\tNote\tCode\r\n1\tSmith, J.", 0), 0u) << Text;
    ResetClipboardState();
}

// Files of a few bytes that ask for more cells than any grid may take from one import (every
// row by every column, or wide lines over many rows) are refused with a clear error before the
// grid changes.
TEST_F(TextExchange, ImportsRefuseGridsPastTheCellLimit)
{
    FillFixture();
    std::string Wide = std::string(16000, ',') + "\r\n";
    std::string ManyRows;
    for (int I = 0; I < 1100; ++I)
        ManyRows += "x\r\n";
    std::string Xml = "<?xml version=\"1.0\"?>\n<LIST><REC>";
    for (int I = 0; I < 16000; ++I)
        Xml += "<F/>";
    Xml += "</REC>";
    for (int I = 0; I < 1100; ++I)
        Xml += "<REC><F/></REC>";
    Xml += "</LIST>\n";
    struct Case {
        const char* What;
        std::string Content;
        std::function<void(const std::string&)> Load;
    } Cases[] = {
        {"native", "16000,1048000\r\n", [&](const std::string& F) { G->LoadFromFile(F); }},
        {"csv", Wide + ManyRows, [&](const std::string& F) { G->LoadFromCSV(F); }},
        {"xml", Xml, [&](const std::string& F) { G->LoadFromXML(F); }},
    };
    for (const Case& C : Cases) {
        const std::string File = Dir + "cells." + C.What;
        WriteWholeFile(File, C.Content);
        const Integer Cols = G->ColCount(), Rows = G->RowCount();
        const std::string Before = G->Cells(1, 1);
        try {
            C.Load(File);
            ADD_FAILURE() << C.What << " loaded a grid of " << G->ColCount() << " by " << G->RowCount();
        } catch (const ERudUvudError& E) {
            EXPECT_EQ(E.Message(), "File " + File + " has too many cells (more than 16777216)") << C.What;
        }
        EXPECT_EQ(G->ColCount(), Cols) << C.What;
        EXPECT_EQ(G->RowCount(), Rows) << C.What;
        EXPECT_EQ(G->Cells(1, 1), Before) << C.What;
    }
}

TEST_F(TextExchange, NativeFileReadsBackInPythonAndInTheGrid)
{
    FillFixture();
    G->SetColWidths(1, 77);
    std::vector<Integer> Progress;
    G->OnFileProgress = [&](TObject*, Integer P) { Progress.push_back(P); };
    G->SaveToFile(Path);
    EXPECT_EQ(Progress, (std::vector<Integer>{0, 25, 50, 75, 100}));
    const Table Got = RunReader("read_native.py", Path);
    // The last row carries the widths after 0x1c.
    Table Cells5 = Got;
    const auto Tail = Split(Cells5.back().back(), '\x1c');
    Cells5.back().back() = Tail[0];
    EXPECT_EQ(Cells5, Saved(G));
    EXPECT_NE(Tail[1].find("1=77"), std::string::npos);

    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 2, 2);
    B->SetMultilinecells(true);
    B->LoadFromFile(Path);
    EXPECT_EQ(B->ColCount(), 5);
    EXPECT_EQ(Cells(B), Saved(G));
    EXPECT_EQ(B->ColWidths(1), 77);
    B->SetMultilinecells(false);
    B->LoadFromFile(Path);
    EXPECT_EQ(B->Cells(1, 2), "one");
}

// Saved and loaded, through a file or a stream, every cell text comes back as it was, a multi-line
// one holding a TAB or the characters the file uses for line breaks too.
TEST_F(TextExchange, NativeFileAndStreamKeepEveryCellText)
{
    const char* const Texts[] = {"one\r\ntwo\tthree", "a\rb\tc", "x\x08y\tz", "\tlead\nbare",
                                 "a\x02\x09\r\nb"};
    TDidAririzEvar* A = gridtest::NewShownGrid(Form, 3, 3);
    for (std::size_t I = 0; I < std::size(Texts); ++I)
        A->SetCells(static_cast<Integer>(I % 3), static_cast<Integer>(I / 3), Texts[I]);
    for (const bool ByFile : {true, false}) {
        SCOPED_TRACE(ByFile ? "file" : "stream");
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 1, 1);
        B->SetMultilinecells(true);
        if (ByFile) {
            A->SaveToFile(Path);
            B->LoadFromFile(Path);
        } else {
            TMemoryStream MS;
            A->SaveToStream(&MS);
            MS.SetPosition(0);
            B->LoadFromStream(&MS);
        }
        EXPECT_EQ(Cells(B), Cells(A));
    }
}

TEST_F(TextExchange, CorruptNativeFilesLeaveTheGridAsItWas)
{
    FillFixture();
    const Table Before = Cells(G);
    const Integer Cols = G->ColCount();
    const char* Bad[] = {"",
                         "0,0\r\n",
                         "5,5\r\n1,x,text\r\n",
                         "5,5\r\nno separators\r\n",
                         "99999999,5\r\n",
                         "5,5\r\ncw x,10\r\n"};
    for (const char* B : Bad) {
        WriteWholeFile(Path, B);
        try {
            G->LoadFromFile(Path);
            FAIL() << "loaded: " << B;
        } catch (const ERudUvudError& E) {
            EXPECT_EQ(E.Message(), "File contains no data or corrupt file " + Path) << B;
        }
        EXPECT_EQ(Cells(G), Before) << B;
        EXPECT_EQ(G->ColCount(), Cols) << B;
    }
    // Cells and widths outside the grid are skipped.
    WriteWholeFile(Path, "2,2\r\ncw 9,10\r\n1,1,in\r\n5,0,out\r\n-1,0,neg\r\n");
    TDidAririzEvar* S = gridtest::NewShownGrid(Form, 1, 1);
    S->LoadFromFile(Path);
    EXPECT_EQ(Cells(S), (Table{{"", ""}, {"", "in"}}));
}

// A native-text header asking for a grid beyond the import limits is refused before the grid
// changes, from a file and from a stream (which is left where it was).
TEST_F(TextExchange, NativeHeadersBeyondTheImportLimitsAreRefused)
{
    FillFixture();
    const Table Before = Cells(G);
    const Integer Cols = G->ColCount(), Rows = G->RowCount();
    for (const char* Header : {"100000,10\r\n1,1,x\r\n", "10,10000000\r\n1,1,x\r\n"}) {
        WriteWholeFile(Path, Header);
        EXPECT_THROW(G->LoadFromFile(Path), ERudUvudError) << Header;
        TMemoryStream MS;
        MS.WriteString(Header);
        MS.SetPosition(0);
        EXPECT_THROW(G->LoadFromStream(&MS), ERudUvudError) << Header;
        EXPECT_EQ(MS.Position(), 0);
        EXPECT_EQ(G->ColCount(), Cols);
        EXPECT_EQ(G->RowCount(), Rows);
        EXPECT_EQ(Cells(G), Before);
    }
}

TEST_F(TextExchange, TwoGridsInOneStream)
{
    FillFixture();
    TDidAririzEvar* Second = gridtest::NewShownGrid(Form, 2, 3);
    Second->SetCells(1, 2, "second\r\ngrid");
    TMemoryStream MS;
    G->SaveToStream(&MS);
    Second->SaveToStream(&MS);
    MS.WriteString("tail");
    MS.SetPosition(0);
    TDidAririzEvar* A = gridtest::NewShownGrid(Form, 1, 1);
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 1, 1);
    A->SetMultilinecells(true);
    B->SetMultilinecells(true);
    A->LoadFromStream(&MS);
    B->LoadFromStream(&MS);
    EXPECT_EQ(Cells(A), Saved(G));
    EXPECT_EQ(Cells(B), Cells(Second));
    EXPECT_EQ(MS.ReadString(4), "tail");

    // Malformed numbers raise and leave grid and stream as they were; coordinates outside the
    // grid are skipped.
    const Table Before = Cells(A);
    TMemoryStream Bad;
    Bad.WriteString("2,2\r\n0,0,ok\r\nx,1,bad\r\n");
    Bad.SetPosition(0);
    EXPECT_THROW(A->LoadFromStream(&Bad), EConvertError);
    EXPECT_EQ(Bad.Position(), 0);
    EXPECT_EQ(Cells(A), Before);
    TMemoryStream Wide;
    Wide.WriteString("2,2\r\ncw 5,10\r\n");
    Wide.SetPosition(0);
    EXPECT_THROW(A->LoadFromStream(&Wide), EInvalidGridOperation);
    EXPECT_EQ(Wide.Position(), 0);
    EXPECT_EQ(Cells(A), Before);
    TMemoryStream Out;
    Out.WriteString("2,2\r\n-1,0,neg\r\n7,7,far\r\n1,1,in\r\n");
    Out.SetPosition(0);
    TDidAririzEvar* C = gridtest::NewShownGrid(Form, 1, 1);
    C->LoadFromStream(&Out);
    EXPECT_EQ(Cells(C), (Table{{"", ""}, {"", "in"}}));
}

} // namespace

namespace {

// Written without the hidden columns, the grid's own text file and stream, a fixed-width file and
// an XML file read back into a grid with the same hidden column put each field in the shown column it came
// from and leave the hidden column alone.
TEST_F(TextExchange, FilesWithoutHiddenColumnsLoadIntoTheShownColumns)
{
    using TSaveLoad = std::function<void(TDidAririzEvar*, TDidAririzEvar*)>;
    const std::string File = Path;
    struct Case {
        const char* Name;
        TSaveLoad Run;
    };
    const Case Cases[] = {
        {"native file",
         [&](TDidAririzEvar* A, TDidAririzEvar* B) {
             A->SaveToFile(File);
             B->LoadFromFile(File);
         }},
        {"native stream",
         [](TDidAririzEvar* A, TDidAririzEvar* B) {
             TMemoryStream MS;
             A->SaveToStream(&MS);
             MS.SetPosition(0);
             B->LoadFromStream(&MS);
         }},
        {"fixed width",
         [&](TDidAririzEvar* A, TDidAririzEvar* B) {
             std::vector<Integer> Widths(4, 8);
             A->SaveToFixed(File, Widths);
             std::vector<Integer> Positions{1, 9, 17, 25, 33};
             B->LoadFromFixed(File, Positions);
         }},
        {"XML",
         [&](TDidAririzEvar* A, TDidAririzEvar* B) {
             A->SaveToXML(File, "LIST", "REC", nullptr, true);
             B->LoadFromXML(File);
         }},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* A = gridtest::NewShownGrid(Form, 5, 3);
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 5, 3);
        for (Integer C = 0; C < 5; ++C)
            for (Integer R = 0; R < 3; ++R) {
                A->SetCells(C, R, "c" + std::to_string(C) + "r" + std::to_string(R));
                B->SetCells(C, R, "keep");
            }
        for (TDidAririzEvar* X : {A, B}) {
            X->SetFixedRows(0);
            X->SetFixedCols(0);
            X->HideColumn(1);
        }
        K.Run(A, B);
        ASSERT_GE(B->ColCount(), 4);
        for (Integer D = 0; D < 4; ++D) {
            const Integer C = A->RealCol(TDisplCol(D)).Value();
            for (Integer R = 0; R < 3; ++R)
                EXPECT_EQ(B->Cells(C, R), A->Cells(C, R)) << "display column " << D << ", row " << R;
        }
        for (Integer R = 0; R < 3; ++R)
            EXPECT_EQ(B->Cells(1, R), "keep") << "hidden column, row " << R;
    }
}

} // namespace

namespace {

// The save and load pairs of the exchange tests with these names, in this order.
std::vector<exchangetest::TSaveLoadFormat> FormatsNamed(std::initializer_list<std::string_view> Names)
{
    std::vector<exchangetest::TSaveLoadFormat> Found;
    for (std::string_view N : Names)
        for (const exchangetest::TSaveLoadFormat& F : exchangetest::SaveLoadFormats())
            if (N == F.Name)
                Found.push_back(F);
    return Found;
}

// The cells a grid B that read A's file holds wrongly: each real cell the file holds must hold A's
// text, each other cell "keep"; "(col,row) found for wanted;" per cell. Text reads a cell.
template <class TText>
std::string WrongCells(TDidAririzEvar* A, TDidAririzEvar* B, Integer Cols, Integer Rows, bool WithHidden,
                       TText Text)
{
    // Which real columns and rows the file holds.
    const Integer R0 = A->GetSaveStartRow(), R1 = A->GetSaveEndRow();
    std::vector<bool> Written(Cols, false);
    const Integer H = WithHidden ? A->NumHiddenColumns() : 0;
    for (Integer K = A->GetSaveStartCol(); K <= A->GetSaveEndCol() + H; ++K)
        Written[WithHidden ? K : A->RemapCol(K)] = true;
    std::string Wrong;
    for (Integer C = 0; C < Cols; ++C)
        for (Integer R = 0; R < Rows; ++R) {
            const bool In = Written[C] && R >= R0 && R <= R1;
            const std::string Want = In ? Text(A, C, R) : "keep";
            if (Text(B, C, R) != Want)
                Wrong += " (" + std::to_string(C) + "," + std::to_string(R) + ") " + Text(B, C, R) + " for " +
                         Want + ";";
        }
    return Wrong;
}

// A fixed-width file and an XML file read back into a grid laid out like the one that wrote
// them put every text in the cell it came from: with the fixed cells written or not, with the
// hidden columns written or not, beside a hidden column or none, with fixed columns and rows on
// the right and bottom too. The cells the file leaves out keep their texts, and the grid keeps
// its size.
TEST_F(TextExchange, FixedWidthAndXmlRoundTripEveryTextToItsCell)
{
    const auto Formats = FormatsNamed({"fixed width", "XML"});
    const Integer Cols = 6, Rows = 5;
    for (const auto& [Format, Run, WritesHidden, WholeRealColumns] : Formats)
        for (const bool Fixed : {true, false})
            for (const bool WithHidden : {true, false})
                for (const Integer Hidden : {-1, 0, 2})
                    for (const bool Far : {false, true}) {
                        SCOPED_TRACE(std::string(Format) + (Fixed ? ", fixed cells" : ", no fixed cells") +
                                     (WithHidden ? ", hidden columns written" : ", shown columns") +
                                     ", hidden column " + std::to_string(Hidden) +
                                     (Far ? ", right column and footer fixed" : ""));
                        TDidAririzEvar* A = gridtest::NewShownGrid(Form, Cols, Rows);
                        TDidAririzEvar* B = gridtest::NewShownGrid(Form, Cols, Rows);
                        for (TDidAririzEvar* X : {A, B}) {
                            X->SetFixedCols(1);
                            X->SetFixedRows(1);
                            if (Far) {
                                X->SetFixedRightCols(1);
                                X->SetFixedFooters(1);
                            }
                            X->SetIncludeFixedCells(Fixed);
                            X->SetIncludeHiddenColumns(WithHidden);
                            for (Integer C = 0; C < Cols; ++C)
                                for (Integer R = 0; R < Rows; ++R)
                                    X->SetCells(C, R,
                                                X == A ? "c" + std::to_string(C) + "r" + std::to_string(R)
                                                       : "keep");
                            if (Hidden >= 0)
                                X->HideColumn(Hidden);
                        }
                        Run(A, B);
                        EXPECT_EQ(B->ColCount(), A->ColCount());
                        EXPECT_EQ(B->RowCount(), A->RowCount());
                        EXPECT_EQ(WrongCells(A, B, Cols, Rows, WithHidden,
                                             [](TDidAririzEvar* X, Integer C, Integer R) {
                                                 return std::string(X->Cells(C, R));
                                             }),
                                  "")
                            << "real column, row: text found for text wanted";
                        A->Free();
                        B->Free();
                    }
}

} // namespace

namespace {

// The grid's own text file written with its hidden columns lists the widths by real column: read
// back into a grid with the same hidden column, each shown column gets its own width again.
TEST_F(TextExchange, NativeFileWithHiddenColumnsGivesEachShownColumnItsWidth)
{
    TDidAririzEvar* A = gridtest::NewShownGrid(Form, 5, 3);
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 5, 3);
    for (TDidAririzEvar* X : {A, B}) {
        X->SetIncludeHiddenColumns(true);
        X->HideColumn(1);
    }
    for (Integer D = 0; D < A->ColCount(); ++D)
        A->SetColWidths(D, 30 + 10 * D);
    A->SaveToFile(Path);
    B->LoadFromFile(Path);
    ASSERT_EQ(B->ColCount(), A->ColCount());
    for (Integer D = 0; D < A->ColCount(); ++D)
        EXPECT_EQ(B->ColWidths(D), A->ColWidths(D)) << "display column " << D;
}

} // namespace

namespace {

// An XML file written without the fixed cells whose records hold one field each (a grid with one
// shown normal column, or one left among hidden ones) reads back with each text as written.
TEST_F(TextExchange, XmlRecordsOfOneFieldReadBackAsWritten)
{
    struct Case {
        const char* Name;
        Integer Cols;
        std::vector<Integer> Hidden; // real columns, hidden from the last
    };
    const Case Cases[] = {
        {"one normal column", 2, {}},
        {"two normal columns", 3, {}},
        {"one normal column left among hidden ones", 6, {4, 3, 2, 1}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TDidAririzEvar* A = gridtest::NewShownGrid(Form, K.Cols, 3);
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, K.Cols, 3);
        for (TDidAririzEvar* X : {A, B}) {
            for (Integer C = 0; C < K.Cols; ++C)
                for (Integer R = 0; R < 3; ++R)
                    X->SetCells(C, R, X == A ? "c" + std::to_string(C) + "r" + std::to_string(R) : "keep");
            for (const Integer H : K.Hidden)
                X->HideColumn(H);
            X->SetFixedCols(1);
            X->SetFixedRows(1);
            X->SetIncludeFixedCells(false);
        }
        A->SaveToXML(Path, "LIST", "REC", nullptr, true);
        B->LoadFromXML(Path);
        EXPECT_EQ(B->ColCount(), A->ColCount());
        for (Integer D = 1; D < A->ColCount(); ++D)
            for (Integer R = 1; R < 3; ++R)
                EXPECT_EQ(B->Cells(B->RealColIndex(D), R), A->Cells(A->RealColIndex(D), R))
                    << "shown column " << D << ", row " << R;
        A->Free();
        B->Free();
    }
}

} // namespace

namespace {

// The same round trip with hidden columns at the other places: the last real column (after the
// fixed column on the right), the first one (among the fixed ones), several apart, and all normal
// columns but one. Every text written comes back to its own cell, the rest keep theirs, and the
// grid keeps its size.
TEST_F(TextExchange, RoundTripsPutEveryTextBackWithHiddenColumnsAnywhere)
{
    const auto Formats = FormatsNamed({"fixed width", "XML", "CSV"});
    const std::vector<Integer> HiddenSets[] = {{5}, {0}, {4, 5}, {1, 3}, {1, 2, 3, 4}};
    const Integer Cols = 6, Rows = 5;
    for (const auto& [Format, Run, WritesHidden, WholeRealColumns] : Formats)
        for (const bool Fixed : {true, false})
            for (const bool WithHidden : {true, false})
                for (const std::vector<Integer>& Hidden : HiddenSets)
                    for (const bool Far : {false, true}) {
                        std::string Name = std::string(Format) + (Fixed ? ", fixed cells" : "") +
                                           (WithHidden ? ", hidden columns written" : "") +
                                           (Far ? ", right column and footer fixed" : "") + ", hidden";
                        for (const Integer H : Hidden)
                            Name += " " + std::to_string(H);
                        SCOPED_TRACE(Name);
                        TDidAririzEvar* A = gridtest::NewShownGrid(Form, Cols, Rows);
                        TDidAririzEvar* B = gridtest::NewShownGrid(Form, Cols, Rows);
                        for (TDidAririzEvar* X : {A, B}) {
                            for (Integer C = 0; C < Cols; ++C)
                                for (Integer R = 0; R < Rows; ++R)
                                    X->SetCells(C, R,
                                                X == A ? "c" + std::to_string(C) + "r" + std::to_string(R)
                                                       : "keep");
                            for (auto It = Hidden.rbegin(); It != Hidden.rend(); ++It)
                                X->HideColumn(*It);
                            X->SetFixedCols(1);
                            X->SetFixedRows(1);
                            if (Far) {
                                X->SetFixedRightCols(1);
                                X->SetFixedFooters(1);
                            }
                            X->SetIncludeFixedCells(Fixed);
                            X->SetIncludeHiddenColumns(WithHidden);
                        }
                        Run(A, B);
                        EXPECT_EQ(B->ColCount(), A->ColCount());
                        EXPECT_EQ(B->RowCount(), A->RowCount());
                        EXPECT_EQ(WrongCells(A, B, Cols, Rows, WithHidden,
                                             [](TDidAririzEvar* X, Integer C, Integer R) {
                                                 return std::string(X->GetCellsEx(C, R));
                                             }),
                                  "")
                            << "real column, row: text found for text wanted";
                        A->Free();
                        B->Free();
                    }
}

} // namespace

namespace {

// A text stream from elsewhere names cells by any numbers: cells far outside the grid, at the
// largest numbers too, are skipped like any other outside the grid.
TEST_F(TextExchange, StreamCellsAtTheLargestNumbersAreSkipped)
{
    struct TCase {
        const char* Name;
        const char* Stream;
    };
    const TCase Cases[] = {
        {"a cell in the last column a number holds", "2,2\r\n0,0,ok\r\n2147483647,0,far\r\n"},
        {"a cell in the last row a number holds", "2,2\r\n0,0,ok\r\n0,2147483647,far\r\n"},
    };
    // Written without the fixed cells: the stream's cells start after the fixed row and column.
    G->SetFixedCols(1);
    G->SetFixedRows(1);
    G->SetIncludeFixedCells(false);
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        EXPECT_EXIT(
            {
                TMemoryStream S;
                S.WriteString(K.Stream);
                S.SetPosition(0);
                G->LoadFromStream(&S);
                std::_Exit(G->Cells(1, 1) == "ok" ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
