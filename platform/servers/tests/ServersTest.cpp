/*
 * Checks the platform's OLE-style servers (a DOM for XML files, a word processor that writes RTF,
 * and ADO-like record sets over SQLite files) through the same CreateOleObject, OleGet, OleSet and
 * OleCall calls the programs use. Each test registers the servers first, writes its inputs into
 * one scratch folder shared by the whole run, and checks what comes back through the dispatch
 * interface. The word processor's files are also read back as bytes or handed to an independent
 * converter, and the SQLite files are checked afterwards with the sqlite3 library directly. The
 * tests share no objects; the only shared state is the scratch folder.
 */
#include "platform/servers/Servers.h"
#include "platform/rtl/Strings.h"
#include "platform/testing/Commands.h"
#include "platform/testing/FileContents.h"
#include "platform/testing/Office.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// A folder of this run's own, removed with all it holds when the run ends.
const uitest::TempFolder& Scratch()
{
    // A function-local static, so the folder is made on the first call and every later call
    // returns the same one.
    static const uitest::TempFolder folder("servers");
    return folder;
}

std::string TempPath(const std::string& name)
{
    // Only builds a name inside the scratch folder; the tests create, overwrite and remove the
    // files themselves.
    return Scratch().File(name);
}

using uitest::CommandOutput;
using uitest::HaveCommand;
using uitest::ReadWholeFile;
using uitest::WriteWholeFile;

// Flattens unrtf's HTML for the order check: each tag becomes one blank, a numeric reference
// "&#N;" becomes the UTF-8 of N taken as one UTF-16 unit, "&amp;" becomes '&', and all other text
// is copied. For example "<b>x</b>&amp;y" gives " x &y".
std::string HtmlToText(const std::string& html)
{
    std::string out;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            std::size_t end = html.find('>', i);
            // An unclosed '<' swallows the rest of the text rather than reading past the end.
            i = end == std::string::npos ? html.size() : end + 1;
            out += ' ';
        } else if (html.compare(i, 2, "&#") == 0 && html.find(';', i) != std::string::npos) {
            // Checked above that a ';' follows, so end is a real position and the digits lie
            // between "&#" and it.
            std::size_t end = html.find(';', i);
            unsigned long cp = std::stoul(html.substr(i + 2, end - i - 2));
            std::u16string u(1, char16_t(cp));
            out += UTF8Encode(u);
            i = end + 1;
        } else if (html.compare(i, 5, "&amp;") == 0) {
            out += '&', i += 5;
        } else {
            out += html[i++];
        }
    }
    return out;
}

// Registration runs before every test, so each one can create objects by ProgID no matter which
// test runs first or alone.
class Servers : public ::testing::Test {
protected:
    void SetUp() override { RegisterPlatformOleServers(); }
};

} // namespace

TEST_F(Servers, ObjectsAreFoundByProgIdOrRaiseAsThePlatformDoes)
{
    // ProgIDs match regardless of letter case: this lower-case name is written "Microsoft.XMLDOM"
    // elsewhere in this file.
    EXPECT_NO_THROW(CreateOleObject("microsoft.xmldom"));
    try {
        // An unknown ProgID must raise EOleSysError with the system's own message and code, so
        // callers that compare either one behave as on Windows.
        CreateOleObject("No.Such.Server");
        FAIL();
    } catch (const EOleSysError& E) {
        EXPECT_STREQ(E.what(), "Invalid class string");
        EXPECT_EQ(E.ErrorCode(), CO_E_CLASSSTRING);
    }
    // No object is in the running-object table until one is registered under the name.
    EXPECT_THROW(GetActiveOleObject("Word.Application"), EOleSysError);
    Variant Word = CreateOleObject("Word.Application");
    RegisterActiveObject("Word.Application", Word);
    // The lookup ignores case and must hand back the very dispatch interface that was registered,
    // not a new server.
    Variant Same = GetActiveOleObject("WORD.APPLICATION");
    EXPECT_EQ(Same.AsDispatch(), Word.AsDispatch());
    RevokeActiveObject("Word.Application");
    EXPECT_THROW(GetActiveOleObject("Word.Application"), EOleSysError);
    try {
        // An unknown member name is reported through the error code DISP_E_UNKNOWNNAME.
        OleCall(Word, "NoSuchMember");
        FAIL();
    } catch (const EOleSysError& E) {
        EXPECT_EQ(E.ErrorCode(), DISP_E_UNKNOWNNAME);
    }
    // A variant holding a plain integer has no dispatch interface to call, and the call raises
    // EOleError.
    EXPECT_THROW(OleCall(Variant(3), "Quit"), EOleError);
}

TEST_F(Servers, XmlDocumentsAreWalkedAsTheDomShowsThem)
{
    std::string path = TempPath("list.xml");
    // The file declares ISO-8859-1 and holds the single byte \xe9; "$amp;" is not an entity and
    // must stay literal, while &lt;b&gt; must decode to "<b>".
    WriteWholeFile(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<LIST>\r\n"
                         "<ROW id=\"7\" kind=\"a\">\r\n<FIELD0>Caf\xe9 $amp; "
                         "tea</FIELD0>\r\n<FIELD1>&lt;b&gt;</FIELD1>\r\n</ROW>\r\n"
                         "<ROW>\r\n<FIELD0>  spaced  </FIELD0>\r\n</ROW>\r\n</LIST>\r\n");
    Variant Doc = CreateOleObject("Microsoft.XMLDOM");
    EXPECT_TRUE(OleCall(Doc, "load", {path}).AsBoolean());
    EXPECT_EQ(OleGet(OleGet(Doc, "parseError"), "errorCode").AsInteger(), 0);
    Variant Rows = OleGet(OleGet(Doc, "documentElement"), "childNodes");
    // Only the two ROW elements count: the CR-LF runs between tags must not appear as text nodes.
    ASSERT_EQ(OleGet(Rows, "length").AsInteger(), 2) << "whitespace between elements is no node";
    Variant Row = OleCall(Rows, "item", {0});
    EXPECT_EQ(OleGet(Row, "nodeName").AsString(), "ROW");
    Variant Fields = OleGet(Row, "childNodes");
    ASSERT_EQ(OleGet(Fields, "length").AsInteger(), 2);
    Variant F0 = OleCall(Fields, "item", {0});
    EXPECT_EQ(OleGet(F0, "text").AsString(), "Café $amp; tea") << "Latin-1 arrives as UTF-8";
    // Property names ignore case, so "Text" reads the same as "text", and "Length" the same as
    // "length" below.
    EXPECT_EQ(OleGet(OleCall(Fields, "item", {1}), "Text").AsString(), "<b>");
    EXPECT_EQ(OleGet(OleGet(F0, "childNodes"), "length").AsInteger(), 1);
    EXPECT_TRUE(OleGet(OleCall(OleGet(F0, "childNodes"), "item", {0}), "attributes").IsNull())
        << "text nodes have no attributes";
    Variant Attrs = OleGet(Row, "attributes");
    ASSERT_EQ(OleGet(Attrs, "Length").AsInteger(), 2);
    // Attributes keep document order: item 0 is id and item 1 is kind.
    EXPECT_EQ(OleGet(OleCall(Attrs, "item", {1}), "nodeName").AsString(), "kind");
    EXPECT_EQ(OleGet(OleCall(Attrs, "item", {0}), "Text").AsString(), "7");
    EXPECT_EQ(
        OleGet(OleCall(OleGet(OleCall(Rows, "item", {1}), "childNodes"), "item", {0}), "text").AsString(),
        "  spaced  ")
        << "texts are given verbatim";
    // An index past the end gives a null variant rather than an exception.
    EXPECT_TRUE(OleCall(Rows, "item", {5}).IsNull());
    std::remove(path.c_str());
}

TEST_F(Servers, XmlParseErrorsGiveACodeAndTheLine)
{
    // Line is the expected error line; a negative Line marks a document that must load without
    // error.
    struct Case {
        const char* What;
        std::string Text;
        int Line;
    };
    const Case cases[] = {
        {"unclosed element on line 3", "<?xml version=\"1.0\"?>\n<LIST>\n<ROW><F>x</ROW>\n</LIST>\n", 3},
        {"empty file", "", 1},
        // An external entity is never fetched: the document loads with the reference left empty.
        {"external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE L [<!ENTITY e SYSTEM \"/etc/passwd\">]>\n<L>&e;</L>\n", -1},
    };
    for (const Case& c : cases) {
        std::string path = TempPath("bad.xml");
        WriteWholeFile(path, c.Text);
        Variant Doc = CreateOleObject("Microsoft.XMLDOM");
        bool loaded = OleCall(Doc, "load", {path}).AsBoolean();
        Variant Err = OleGet(Doc, "parseError");
        // The external-entity case: the load succeeds, the code is 0, and the root's text is empty
        // because the reference stays unresolved.
        if (c.Line < 0) {
            EXPECT_TRUE(loaded) << c.What;
            EXPECT_EQ(OleGet(Err, "errorCode").AsInteger(), 0) << c.What;
            EXPECT_EQ(OleGet(OleGet(Doc, "documentElement"), "text").AsString(), "") << c.What;
            std::remove(path.c_str());
            continue;
        }
        EXPECT_FALSE(loaded) << c.What;
        EXPECT_NE(OleGet(Err, "errorCode").AsInteger(), 0) << c.What;
        EXPECT_EQ(OleGet(Err, "line").AsInteger(), c.Line) << c.What;
        // A failed load leaves no document element behind.
        EXPECT_TRUE(OleGet(Doc, "documentElement").IsNull()) << c.What;
        std::remove(path.c_str());
    }
    Variant Doc = CreateOleObject("Microsoft.XMLDOM");
    // A file that does not exist also fails, with a nonzero error code.
    EXPECT_FALSE(OleCall(Doc, "load", {TempPath("missing.xml")}).AsBoolean());
    EXPECT_NE(OleGet(OleGet(Doc, "parseError"), "errorCode").AsInteger(), 0);
}

// A 110 KB file whose one 50,000-character entity is used 20,000 times would expand to 1 GB of
// text; modest use of entities still reads as the expanded text.
TEST_F(Servers, XmlEntityExpansionIsBounded)
{
    Variant Doc = CreateOleObject("Microsoft.XMLDOM");
    EXPECT_FALSE(
        OleCall(Doc, "load", {std::string(DRAWMERE_TEST_DATA) + "/entity-expansion.xml"}).AsBoolean());
    Variant Err = OleGet(Doc, "parseError");
    EXPECT_NE(OleGet(Err, "errorCode").AsInteger(), 0);
    EXPECT_EQ(OleGet(Err, "line").AsInteger(), 3);
    EXPECT_NE(OleGet(Err, "reason").AsString().find("entity"), std::string::npos);
    EXPECT_TRUE(OleGet(Doc, "documentElement").IsNull());

    // Entities made of entities, each level ten times the one below: refused as well.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE L [<!ENTITY a0 \"laugh\">\n";
    // Entity ai is ten references to entity a(i-1), so a8 stands for 10^8 copies of "laugh"
    // (5×10^8 characters), and it is used twice below, in an attribute and in the content.
    for (int i = 1; i <= 8; ++i) {
        laughs += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&a" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<L a=\"&a8;\">&a8;</L>\n";
    std::string path = TempPath("laughs.xml");
    WriteWholeFile(path, laughs);
    // The same Doc object, reused after its failed load, refuses this document as well.
    EXPECT_FALSE(OleCall(Doc, "load", {path}).AsBoolean());
    EXPECT_NE(OleGet(OleGet(Doc, "parseError"), "errorCode").AsInteger(), 0);

    WriteWholeFile(path, "<?xml version=\"1.0\"?>\n<!DOCTYPE L [<!ENTITY co \"Drawmere &amp; Co\">]>\n"
                         "<L><R who=\"&co;\">&co; and &co;</R></L>\n");
    // After two refused loads, the same object still loads a small document; the &amp; inside the
    // entity's value must come out as a single '&'.
    ASSERT_TRUE(OleCall(Doc, "load", {path}).AsBoolean());
    Variant R = OleCall(OleGet(OleGet(Doc, "documentElement"), "childNodes"), "item", {0});
    EXPECT_EQ(OleGet(R, "text").AsString(), "Drawmere & Co and Drawmere & Co");
    EXPECT_EQ(OleGet(OleCall(OleGet(R, "attributes"), "item", {0}), "text").AsString(), "Drawmere & Co");
    std::remove(path.c_str());
}

// The calls of a grid's table export into a new document, then the file as others read it.
TEST_F(Servers, TheWordProcessorWritesTablesAsRtfThatOthersRead)
{
    // The braces in "Car {red}" must be escaped in the RTF, and the third row checks text outside
    // ASCII.
    const char* cells[3][2] = {{"Prize", "Count"}, {"Car {red}", "1"}, {"獎品", "20"}};
    std::string path = TempPath("prizes.doc");
    Variant Word = CreateOleObject("word.application");
    Variant Doc = OleCall(OleGet(Word, "Documents"), "Add");
    OleSet(Doc, "ShowSpellingErrors", false);
    Variant Sel = OleGet(Word, "Selection");
    OleCall(Sel, "TypeText", {"Prize list"});
    OleCall(Sel, "TypeParaGraph");
    // An empty range at position 0, so the table goes before the paragraph typed above it.
    Variant R = OleCall(Doc, "Range", {}, {{"start", 0}, {"end", 0}});
    Variant T = OleCall(OleGet(Doc, "Tables"), "Add", {R}, {{"numRows", 3}, {"numColumns", 2}});
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 2; ++c) {
            Variant Cell = OleCall(T, "Cell", {}, {{"Row", r}, {"Column", c}});
            OleCall(OleGet(Cell, "Range"), "InsertAfter", {cells[r - 1][c - 1]});
            // Alignment 2 must come out as \qr, the RTF code for right alignment, which the check
            // of "\qr 20\cell" relies on.
            if (c == 2)
                OleSet(OleGet(OleGet(Cell, "Range"), "ParagraphFormat"), "Alignment", 2);
        }
    // The table has three rows, so asking for row 4 raises EOleException.
    EXPECT_THROW(OleCall(T, "Cell", {}, {{"Row", 4}, {"Column", 1}}), EOleException);
    OleCall(Doc, "SaveAs", {path});
    OleCall(Word, "Quit");

    std::string rtf = ReadWholeFile(path);
    // rfind with start position 0 can only match at position 0, which makes this a starts-with
    // test.
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("\\qr 20\\cell"), std::string::npos) << "right-aligned cells";
    EXPECT_NE(rtf.find("Car \\{red\\}"), std::string::npos);
    // The first cell's text precedes the typed line in the file, confirming that the range of 0..0
    // put the table at the start.
    EXPECT_LT(rtf.find("Prize\\cell"), rtf.find("Prize list")) << "the table went to the document's start";

    // An independent reader: the cells in order, then the typed paragraph.
    std::string text;
    if (HaveCommand("soffice")) {
        // The office suite writes a .txt beside the .doc; the name below strips the four
        // characters ".doc" from the path.
        uitest::OfficeConvert({path}, "txt:Text", path.substr(0, path.rfind('/')));
        text = ReadWholeFile(path.substr(0, path.size() - 4) + ".txt");
    } else if (HaveCommand("unrtf")) {
        // Its HTML keeps characters beyond Latin-1 (as numeric references); its plain text does not.
        text = HtmlToText(CommandOutput("unrtf --html '" + path + "' 2>/dev/null"));
    } else {
        std::remove(path.c_str());
        return uitest::SkipMissing("neither soffice nor unrtf is installed");
    }
    // The search starts just past the previous cell's start, so every cell must appear after the
    // one before it, in row-major order.
    std::size_t at = 0;
    for (auto& row : cells)
        for (const char* cell : row) {
            std::size_t found = text.find(cell, at);
            EXPECT_NE(found, std::string::npos) << cell << " in order, in:\n" << text;
            if (found != std::string::npos)
                at = found + 1;
        }
    // The typed paragraph must come after the last table cell.
    EXPECT_NE(text.find("Prize list", at), std::string::npos);
    std::remove(path.c_str());
}

// Counts matches by stepping one character past each one, so overlapping matches count:
// Count("aaa", "aa") is 2.
std::size_t Count(const std::string& s, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = 0; (at = s.find(what, at)) != std::string::npos; ++at)
        ++n;
    return n;
}

// A document it wrote is opened again, keeps its tables and paragraphs, and takes another table
// at its end as a grid's append asks for it; files that are no RTF, or are cut short, are refused.
TEST_F(Servers, TheWordProcessorOpensDocumentsAndAppends)
{
    std::string path = TempPath("append.doc");
    Variant Word = CreateOleObject("word.application");
    Variant Docs = OleGet(Word, "Documents");
    // Fills a 2×2 table: i/2 gives the row and i%2 the column, so i from 0 to 3 gives (1,1),
    // (1,2), (2,1), (2,2), and the cell (2,2) is centred.
    auto addTable = [&](const Variant& Doc, const Variant& Where, const char* first) {
        Variant T = OleCall(OleGet(Doc, "Tables"), "Add", {Where}, {{"numRows", 2}, {"numColumns", 2}});
        // Each table holds a tab, a CR-LF and braces, which the checks below expect as \tab, \line
        // and escaped braces.
        const char* texts[] = {first, "a\tb", "line 1\r\nline 2", "\xe7\x8d\x8e {x}"};
        for (int i = 0; i < 4; ++i) {
            Variant Cell = OleCall(T, "Cell", {}, {{"Row", 1 + i / 2}, {"Column", 1 + i % 2}});
            OleCall(OleGet(Cell, "Range"), "InsertAfter", {texts[i]});
            if (i == 3)
                OleSet(OleGet(OleGet(Cell, "Range"), "ParagraphFormat"), "Alignment", 1);
        }
    };
    Variant Doc = OleCall(Docs, "Add");
    OleCall(OleGet(Word, "Selection"), "TypeText", {"Title"});
    OleCall(OleGet(Word, "Selection"), "TypeParaGraph");
    addTable(Doc, OleCall(Doc, "Range", {}, {{"start", 0}, {"end", 0}}), "first");
    OleCall(Doc, "SaveAs", {path});
    // Kept so that a valid file cut in half can be tested further down.
    const std::string written = ReadWholeFile(path);

    // The grid's append: open, type at the start, a paragraph at the end, the table there.
    Variant Opened = OleCall(Docs, "Open", {path});
    // Opening the saved file restores its one table.
    EXPECT_EQ(OleGet(OleGet(Opened, "Tables"), "Count").AsInteger(), 1);
    OleCall(OleGet(Word, "Selection"), "TypeText", {"Top"});
    OleCall(OleGet(Word, "Selection"), "TypeParaGraph");
    OleCall(OleGet(Opened, "Paragraphs"), "Add");
    // The selection's End after this Goto gives the position where the second table is inserted.
    OleCall(OleGet(Word, "Selection"), "Goto", {}, {{"what", 3}, {"which", -1}});
    Variant End = OleGet(OleGet(Word, "Selection"), "End");
    addTable(Opened, OleCall(Opened, "Range", {}, {{"start", End}, {"end", End}}), "second");
    OleCall(Opened, "SaveAs", {path});
    const std::string rtf = ReadWholeFile(path);
    // Two tables of two rows each give exactly four \row marks.
    EXPECT_EQ(Count(rtf, "\\row"), 4u);
    EXPECT_NE(rtf.find("\\qc \\u29518?"), std::string::npos) << "alignment and text of the first table kept";
    EXPECT_NE(rtf.find("a\\tab b\\cell"), std::string::npos);
    EXPECT_NE(rtf.find("line 1\\line line 2"), std::string::npos);
    // The expected order in the file: Top, the first table, Title, then the appended table.
    const std::size_t top = rtf.find("Top"), title = rtf.find("Title"), first = rtf.find("first"),
                      second = rtf.find("second");
    EXPECT_LT(top, first);
    EXPECT_LT(first, title) << "the first table stood before the typed title";
    EXPECT_LT(title, second) << "the new table goes at the end";

    // Opened again, written again: the same bytes.
    Variant Again = OleCall(Docs, "Open", {path});
    EXPECT_EQ(OleGet(OleGet(Again, "Tables"), "Count").AsInteger(), 2);
    OleCall(Again, "SaveAs", {path});
    // A second open and save must reproduce the file byte for byte, so nothing is gained or lost
    // in a round trip.
    EXPECT_EQ(ReadWholeFile(path), rtf);

    // Plain text, a valid file cut at its middle, and 2000 unclosed braces are each refused with
    // EOleException rather than read in part.
    for (const std::string& bad :
         {std::string("plain text"), written.substr(0, written.size() / 2), std::string(2000, '{')}) {
        WriteWholeFile(path, bad);
        EXPECT_THROW(OleCall(Docs, "Open", {path}), EOleException) << bad.substr(0, 20);
    }
    // A missing file also raises EOleException.
    EXPECT_THROW(OleCall(Docs, "Open", {TempPath("missing.doc")}), EOleException);
    OleCall(Word, "Quit");
    std::remove(path.c_str());
}

// A document with a table inside a table's cell, written by the office suite: the inner
// table's cells stay apart in the outer cell's text (a tab between them, a line per row), and
// what is saved reads back to the same document.
TEST_F(Servers, TheWordProcessorKeepsNestedTableCellsApart)
{
    std::string path = TempPath("nested.doc");
    // The data file is copied into the scratch folder so that SaveAs overwrites the copy, not the
    // source tree.
    WriteWholeFile(
        path, ReadWholeFile(std::string(DRAWMERE_SOURCE_DIR) + "/platform/win/tests/data/nested-table.rtf"));
    Variant Word = CreateOleObject("word.application");
    Variant Docs = OleGet(Word, "Documents");
    Variant Doc = OleCall(Docs, "Open", {path});
    // Saving in place rewrites the copy as this word processor writes it; the checks below read
    // that output.
    OleCall(Doc, "SaveAs", {path});
    const std::string rtf = ReadWholeFile(path);
    EXPECT_NE(rtf.find("n1\\tab n2"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("n3\\tab n4"), std::string::npos) << rtf;
    // The inner cells must be separated by a tab and not run together.
    EXPECT_EQ(rtf.find("n1n2"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("o4\\cell"), std::string::npos) << rtf;
    Variant Again = OleCall(Docs, "Open", {path});
    OleCall(Again, "SaveAs", {path});
    // As with flat tables, a second load and save gives the same bytes.
    EXPECT_EQ(ReadWholeFile(path), rtf);
    OleCall(Word, "Quit");
    std::remove(path.c_str());
}

// The same for a file without the {\nonesttables} text a writer may leave out, and with an
// empty cell in the inner table: each inner row ends its line, the empty cell keeps its tab, and
// text meant for readers that know nothing of nested tables is not read.
TEST_F(Servers, TheWordProcessorEndsNestedRowsAndKeepsEmptyCells)
{
    std::string path = TempPath("nested-bare.doc");
    // Closes one inner row: the \nestrow group ends a line in the outer cell's text.
    const std::string props = "{\\*\\nesttableprops\\trowd\\cellx500\\cellx1000\\cellx1500\\nestrow}";
    // The inner table has two rows, "a", an empty cell and "c", then "d", "e" and "f", at nesting
    // level 2 inside the outer cell; text in the \nonesttables group is meant for readers without
    // nested tables.
    WriteWholeFile(path,
                   "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\intbl o1\\cell\\pard\\intbl\\itap2 "
                   "a\\nestcell \\nestcell c\\nestcell " +
                       props + "d\\nestcell e\\nestcell f\\nestcell " + props +
                       "\\pard\\intbl\\cell\\row\\pard{\\nonesttables hidden\\par}after\\par}");
    Variant Word = CreateOleObject("word.application");
    Variant Doc = OleCall(OleGet(Word, "Documents"), "Open", {path});
    OleCall(Doc, "SaveAs", {path});
    const std::string rtf = ReadWholeFile(path);
    // The empty middle cell still gets its tab, so its row has two tabs like the one with text,
    // and each inner row ends with \line.
    EXPECT_NE(rtf.find("a\\tab \\tab c\\line d\\tab e\\tab f\\line \\cell"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("hidden"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("after"), std::string::npos) << rtf;
    OleCall(Word, "Quit");
    std::remove(path.c_str());
}

TEST_F(Servers, RecordSetsReadSqliteFilesReadOnly)
{
    std::string path = TempPath("prizes.db");
    // Removed first, so the file holds only the rows created below.
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE prizes(name TEXT, qty INTEGER, price REAL, note TEXT);"
                           "INSERT INTO prizes VALUES('Car', 1, 1.5, NULL), ('獎品', 20, 0.25, '');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    Variant K = CreateOleObject("ADODB.Connection");
    // The Access-style connection string only has to carry the file through DBQ; a string without
    // DBQ is refused further down.
    OleCall(K, "Open", {"Driver={Microsoft Access Driver (*.mdb)};DBQ=" + path});
    Variant Q = CreateOleObject("ADODB.RecordSet");
    OleSet(Q, "ActiveConnection", K);
    OleCall(Q, "Open", {"SELECT * FROM [prizes]"});
    Variant F = OleGet(Q, "Fields");
    ASSERT_EQ(OleGet(F, "Count").AsInteger(), 4);
    // Fields keep the table's column order, so index 1 is qty.
    EXPECT_EQ(OleGet(OleGet(Q, "Fields", {1}), "Name").AsString(), "qty");
    // The record set does not count rows ahead and reports -1.
    EXPECT_EQ(OleGet(Q, "RecordCount").AsInteger(), -1) << "forward-only: count unknown";
    std::vector<std::vector<std::string>> rows;
    std::vector<int> sizes;
    // Reads one row at a time until Eof, storing each value as text and each ActualSize.
    while (!OleGet(Q, "Eof").AsBoolean()) {
        rows.emplace_back();
        for (int k = 0; k < 4; ++k) {
            Variant Fk = OleGet(Q, "Fields", {k});
            sizes.push_back(OleGet(Fk, "ActualSize").AsInteger());
            rows.back().push_back(VarToStr(OleGet(Fk, "Value")));
        }
        OleCall(Q, "MoveNext");
    }
    ASSERT_EQ(rows.size(), 2u);
    // A NULL value reads as an empty string, like the empty note of the second row; the two are
    // told apart only by the size below.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Car", "1", "1.5", ""}));
    EXPECT_EQ(rows[1][0], "獎品");
    EXPECT_EQ(sizes[3], 0) << "NULL has no size";
    // Moving past the last row raises EOleException rather than staying at Eof.
    EXPECT_THROW(OleCall(Q, "MoveNext"), EOleException);
    OleCall(Q, "Close");
    OleCall(K, "Close");

    struct Bad {
        const char* What;
        std::string Conn;
    };
    std::string notDb = TempPath("not.db");
    WriteWholeFile(notDb, "this is no database file at all, just text of some length....");
    // Opening each of these connection strings must raise EOleException.
    const Bad bad[] = {{"missing file", "DBQ=" + TempPath("missing.db")},
                       {"no DBQ", "Driver={x}"},
                       {"not a database", "DBQ=" + notDb}};
    for (const Bad& b : bad)
        EXPECT_THROW(OleCall(CreateOleObject("ADODB.Connection"), "Open", {b.Conn}), EOleException) << b.What;
    // Opening a missing file must not create it, so the database is opened for reading only.
    EXPECT_NE(access(TempPath("missing.db").c_str(), F_OK), 0) << "no file is created";
    Variant K2 = CreateOleObject("ADODB.Connection");
    OleCall(K2, "Open", {"DBQ=" + path});
    Variant Q2 = CreateOleObject("ADODB.RecordSet");
    OleSet(Q2, "ActiveConnection", K2);
    // A syntax error and a write statement must each be refused with EOleException.
    EXPECT_THROW(OleCall(Q2, "Open", {"SELEKT nothing"}), EOleException);
    EXPECT_THROW(OleCall(Q2, "Open", {"DELETE FROM prizes"}), EOleException) << "read-only";
    std::remove(path.c_str());
    std::remove(notDb.c_str());
}

// Nothing but reading: no copy written elsewhere, no second statement, no files left beside a
// database in write-ahead-log mode.
TEST_F(Servers, RecordSetsNeitherWriteNorRunMoreThanOneStatement)
{
    // The name holds a blank and a percent sequence, so the connection must open exactly this file
    // name.
    std::string path = TempPath("wal prizes%3F.db");
    std::string copy = TempPath("copy.db");
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; CREATE TABLE prizes(name TEXT);"
                           "INSERT INTO prizes VALUES('Car'), ('Bike');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Closing the only connection checkpoints the write-ahead log and removes it, so a -wal file
    // found later was left by the record sets.
    ASSERT_NE(access((path + "-wal").c_str(), F_OK), 0);

    Variant K = CreateOleObject("ADODB.Connection");
    OleCall(K, "Open", {"DBQ=" + path});
    auto open = [&](const std::string& sql) {
        Variant Q = CreateOleObject("ADODB.RecordSet");
        OleSet(Q, "ActiveConnection", K);
        OleCall(Q, "Open", {sql});
        return Q;
    };
    // One statement followed by a comment and blanks still counts as a single statement.
    Variant Q = open("SELECT name FROM prizes ORDER BY name; -- the prizes\n ");
    EXPECT_EQ(VarToStr(OleGet(OleGet(Q, "Fields", {0}), "Value")), "Bike");
    OleCall(Q, "Close");
    // Each of these writes a file, changes the database, or holds a second statement, and each
    // must be refused.
    const char* refused[] = {
        "VACUUM INTO '/tmp/never.db'",
        "ATTACH DATABASE '/tmp/never.db' AS other",
        "SELECT name FROM prizes; DELETE FROM prizes",
        "SELECT 1; SELECT 2",
        "PRAGMA journal_mode=DELETE",
        "CREATE TEMP TABLE t(x)",
    };
    for (const char* sql : refused) {
        std::string statement = std::string(sql);
        std::size_t at = statement.find("/tmp/never.db");
        // The 13 characters "/tmp/never.db" are replaced with a path in the scratch folder, so any
        // file written would be found there.
        if (at != std::string::npos)
            statement.replace(at, 13, copy);
        EXPECT_THROW(open(statement), EOleException) << sql;
    }
    // No file may exist at the path VACUUM INTO or ATTACH would have written to.
    EXPECT_NE(access(copy.c_str(), F_OK), 0) << "no copy of the database was written";
    OleCall(K, "Close");
    // Releasing the variant drops the last reference to the connection, after which no -wal or
    // -shm file may remain.
    K = Variant();
    EXPECT_NE(access((path + "-wal").c_str(), F_OK), 0);
    EXPECT_NE(access((path + "-shm").c_str(), F_OK), 0);

    // A direct count through sqlite3 shows that no refused statement deleted anything.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prizes", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2) << "nothing deleted";
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::remove(path.c_str());
}
