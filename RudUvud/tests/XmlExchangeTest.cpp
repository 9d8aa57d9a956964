// XML documents: the written file checked by xmllint and read by Python's xml.etree, the round
// trip through the grid's reader, the reader's placement rules and its errors.

#include "RudUvud/exchange/XmlExchange.h"
#include "RudUvud/exchange/ImportLimits.h"
#include "RudUvud/tests/ExchangeTestGrid.h"

#include "platform/rtl/StringLists.h"
#include "platform/servers/Servers.h"
#include "platform/testing/Commands.h"

namespace {

using exchangetest::Table;

class XmlExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPlatformOleServers();
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 5);
        exchangetest::Fill(G);
        Path = exchangetest::TempPath("grid_xml", ".xml");
    }
    void TearDown() override
    {
        std::remove(Path.c_str());
        Form->Free();
    }
    void WriteFile(const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }
    // What the writer gives for the save range, position by position (a covered cell has an
    // empty place of its own).
    Table Expected(TDidAririzEvar* X)
    {
        Table T;
        const Integer H = X->IncludeHiddenColumns() ? X->NumHiddenColumns() : 0;
        for (Integer R = X->GetSaveStartRow(); R <= X->GetSaveEndRow(); ++R) {
            T.emplace_back();
            for (Integer K = X->GetSaveStartCol(); K <= X->GetSaveEndCol() + H; ++K) {
                const Integer C = X->IncludeHiddenColumns() ? K : X->RemapCol(K);
                T.back().push_back(!X->IsBaseCell(C, R) ? "" : X->SaveCell(C, R));
            }
        }
        return T;
    }
    Table Normal(TDidAririzEvar* X)
    {
        Table T;
        for (Integer R = X->FixedRows(); R < X->RowCount(); ++R) {
            T.emplace_back();
            for (Integer C = X->FixedCols(); C < X->ColCount(); ++C)
                T.back().push_back(X->Cells(C, R));
        }
        return T;
    }
    // Python's xml.etree: per record the field texts; the first line holds the first record's tags.
    Table PythonRead()
    {
        return exchangetest::RunPython(
            "import sys, xml.etree.ElementTree as ET\n"
            "root = ET.parse(sys.argv[1]).getroot()\n"
            "rows = [[f.tag for f in root[0]]] + [[f.text or '' for f in rec] for rec in root]\n"
            "sys.stdout.buffer.write('\\x1e'.join('\\x1f'.join(r) for r in rows).encode('utf-8'))\n",
            Path);
    }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
    std::string Path;
};

TEST_F(XmlExchangeTest, WrittenDocumentIsWellFormedAndReadsBackInPython)
{
    G->HideColumn(4);
    G->MergeCells(2, 3, 2, 1);
    G->SetIncludeFixedCells(false);
    for (const char* Encoding : {"ISO-8859-1", "UTF-8"}) {
        G->SetXMLEncodingName(Encoding);
        G->SaveToXML(Path, "LIST", "REC", nullptr, true);
        EXPECT_EQ(std::system(("xmllint --noout " + uitest::ShellQuote(Path)).c_str()), 0) << Encoding;
        const std::string Text = uitest::ReadWholeFile(Path);
        EXPECT_EQ(Text.rfind(
                      std::string("<?xml version=\"1.0\" encoding=\"") + Encoding + "\" ?>\r\n<LIST>\r\n", 0),
                  0u);
        // Under a Latin declaration the bytes stay ASCII: other characters are references.
        if (std::string(Encoding) == "ISO-8859-1") {
            for (unsigned char Ch : Text) {
                ASSERT_LT(Ch, 0x80);
            }
        }

        Table Rows = PythonRead();
        ASSERT_EQ(Rows.size(), 5u) << Encoding;
        EXPECT_EQ(Rows[0], (std::vector<std::string>{"FIELD0", "FIELD1", "FIELD2"}));
        Rows.erase(Rows.begin());
        Table Want = Expected(G);
        for (auto& R : Want)
            for (auto& F : R)
                if (F.empty() && &F != &Want[2][2])
                    F = "\"\""; // EmptyCellsAsQuotes; the covered cell is an empty element
        EXPECT_EQ(Rows, Want) << Encoding;
    }
    // The ampersand travels as the standard entity, the others as their entities.
    const std::string Text = uitest::ReadWholeFile(Path);
    EXPECT_NE(Text.find("<FIELD1>a &amp; b &lt;c&gt;</FIELD1>"), std::string::npos);
    EXPECT_NE(Text.find("<FIELD0>one&#13;\ntwo</FIELD0>"), std::string::npos);
}

// A merged block whose first row is hidden is written with its text at its first shown cell.
TEST_F(XmlExchangeTest, ABlockWithItsBaseRowHiddenIsWrittenWithItsText)
{
    G->SetCells(2, 1, "blocktext");
    G->SetCells(2, 2, "coveredown");
    G->MergeCells(2, 1, 2, 3);
    G->HideRow(1);
    G->SetIncludeFixedCells(false);
    G->SaveToXML(Path, "LIST", "REC", nullptr, true);
    const std::string Text = uitest::ReadWholeFile(Path);
    EXPECT_NE(Text.find("<FIELD1>blocktext</FIELD1>"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("coveredown"), std::string::npos) << Text;
}

TEST_F(XmlExchangeTest, RoundTripGivesTheSameGrid)
{
    G->HideColumn(4);
    G->MergeCells(2, 3, 2, 1);
    G->SetIncludeFixedCells(false);
    for (bool Hidden : {false, true})
        for (bool Quotes : {true, false}) {
            G->SetIncludeHiddenColumns(Hidden);
            G->SetEmptyCellsAsQuotes(Quotes);
            G->SaveToXML(Path, "LIST", "REC", nullptr, true);
            TDidAririzEvar* B = gridtest::NewShownGrid(Form, 1, 1);
            B->SetIncludeFixedCells(false);
            B->SetEmptyCellsAsQuotes(Quotes);
            B->SetFixedRows(0);
            B->SetFixedCols(0);
            B->LoadFromXML(Path);
            Table Want = Expected(G);
            EXPECT_EQ(Normal(B), Want) << Hidden << Quotes;
            B->Free();
        }
}

// A cell whose text is two quote characters is a text like any other: with empty cells written as
// quotes, the round trip must still tell it from the empty cell beside it.
TEST_F(XmlExchangeTest, ATextOfTwoQuotesIsNotReadBackAsAnEmptyCell)
{
    G->SetIncludeFixedCells(false);
    G->SetEmptyCellsAsQuotes(true);
    G->SetCells(1, 1, "\"\"");
    G->SetCells(2, 1, "");
    G->SetCells(3, 1, "\"\"\"\"");
    G->SaveToXML(Path, "LIST", "REC", nullptr, true);
    // Another reader takes the text as the two quote characters it is.
    if (std::system("xmllint --version >/dev/null 2>&1") == 0)
        EXPECT_EQ(std::system(("xmllint --xpath 'string(/LIST/REC[1]/FIELD0)' " + uitest::ShellQuote(Path) +
                               " 2>/dev/null | grep -qx '\"\"'")
                                  .c_str()),
                  0);
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 5, 5);
    B->SetIncludeFixedCells(false);
    B->SetEmptyCellsAsQuotes(true);
    B->LoadFromXML(Path);
    EXPECT_EQ(std::string(B->Cells(1, 1)), "\"\"") << "the text of two quotes";
    EXPECT_EQ(std::string(B->Cells(2, 1)), "") << "the empty cell";
    EXPECT_EQ(std::string(B->Cells(3, 1)), "\"\"\"\"");
    B->Free();
}

// Saved as the grid saves by default (empty cells left out), a record whose middle cell is empty
// names the fields after it: read back, each text must come back to its own column, not slide
// into the empty one, with the writer's own field names and with names the program gave.
TEST_F(XmlExchangeTest, FieldsAfterALeftOutEmptyCellComeBackToTheirOwnColumns)
{
    G->SetIncludeFixedCells(false);
    G->SetCells(2, 2, "");
    TStringList Names;
    for (const char* N : {"Name", "Prize", "Note", "Hidden"})
        Names.Add(N);
    for (TStrings* FieldNames : {static_cast<TStrings*>(nullptr), static_cast<TStrings*>(&Names)}) {
        SCOPED_TRACE(FieldNames ? "names given" : "the writer's own names");
        G->SaveToXML(Path, "LIST", "REC", FieldNames);
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 5, 5);
        B->SetIncludeFixedCells(false);
        B->LoadFromXML(Path);
        for (Integer C = 1; C < 4; ++C)
            EXPECT_EQ(std::string(B->Cells(C, 2)), std::string(G->Cells(C, 2))) << "column " << C;
        B->Free();
    }
}

TEST_F(XmlExchangeTest, FieldNamesAndTheHeaderRow)
{
    G->SetIncludeFixedCells(false);
    std::unique_ptr<TStringList> Names(New<TStringList>());
    Names->Add("name");
    Names->Add("prize");
    G->SaveToXML(Path, "prizes", "prize", Names.get(), false);
    const std::string Text = uitest::ReadWholeFile(Path);
    // The first record names every field, its empty cell too, so that each name has its place.
    EXPECT_NE(Text.find("<prize>\r\n<name>Smith, J.</name>\r\n<prize>say &quot;hi&quot;</prize>\r\n"
                        "<FIELD2></FIELD2>\r\n<FIELD3>&#x4E2D;&#x6587;</FIELD3>"),
              std::string::npos)
        << Text;
    EXPECT_EQ(std::system(("xmllint --noout " + uitest::ShellQuote(Path)).c_str()), 0);

    // Names that are no XML names are refused before anything is written.
    std::remove(Path.c_str());
    Names->Add("not a name");
    EXPECT_THROW(G->SaveToXML(Path, "LIST", "REC", Names.get(), false), ERudUvudError);
    EXPECT_THROW(G->SaveToXML(Path, "a<b", "REC", nullptr, false), ERudUvudError);
    EXPECT_FALSE(std::ifstream(Path).good());

    // Every name is either refused with nothing written or gives a file xmllint reads: names
    // outside XML's name characters, a colon, bad UTF-8, and non-ASCII under another encoding.
    struct NameCase {
        const char* Name;
        const char* Encoding;
        bool Accepted;
    };
    const NameCase NameCases[] = {
        {"a\xC3\x97", "UTF-8", false},
        {"a\xE2\x80\xA8", "UTF-8", false},
        {"a\xCD\xBE", "UTF-8", false},
        {"a\xEF\xBF\xBE", "UTF-8", false},
        {"1a", "UTF-8", false},
        {":x", "UTF-8", false},
        {"a:b", "UTF-8", false},
        {"a\xFF", "UTF-8", false},
        {"\xC3\xA9t\xC3\xA9", "UTF-8", true},
        {"\xE7\x8D\x8E", "UTF-8", true},
        {"a-1.b\xC2\xB7", "UTF-8", true},
        {"\xC3\xA9t\xC3\xA9", "ISO-8859-1", false},
        {"_x.1", "ISO-8859-1", true},
    };
    for (const NameCase& K : NameCases) {
        std::remove(Path.c_str());
        G->SetXMLEncodingName(K.Encoding);
        std::unique_ptr<TStringList> One(New<TStringList>());
        One->Add(K.Name);
        if (!K.Accepted) {
            EXPECT_THROW(G->SaveToXML(Path, "LIST", "REC", One.get(), false), ERudUvudError) << K.Name;
            EXPECT_THROW(G->SaveToXML(Path, K.Name, "REC", nullptr, false), ERudUvudError) << K.Name;
            EXPECT_FALSE(std::ifstream(Path).good()) << K.Name;
            continue;
        }
        G->SaveToXML(Path, "LIST", "REC", One.get(), false);
        EXPECT_EQ(std::system(("xmllint --noout " + uitest::ShellQuote(Path)).c_str()), 0) << K.Name;
        G->SaveToXML(Path, K.Name, "REC", nullptr, false);
        EXPECT_EQ(std::system(("xmllint --noout " + uitest::ShellQuote(Path)).c_str()), 0) << K.Name;
    }
    std::remove(Path.c_str());

    // With the fixed cells included the records go to the rows they were written from, the first
    // one into the fixed row, and a field name fills the fixed row only where no record does.
    WriteFile("<?xml version=\"1.0\"?><LIST><R><A>1</A></R><R><A>3</A><B>4</B></R></LIST>");
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 3, 3);
    B->SetFixedCols(0);
    B->SetFixedRows(1);
    B->SetIncludeFixedCells(true);
    B->LoadFromXML(Path);
    EXPECT_EQ(B->RowCount(), 2);
    EXPECT_EQ(B->ColCount(), 2);
    EXPECT_EQ(B->Cells(0, 0), "1");
    EXPECT_EQ(B->Cells(1, 0), "B");
    EXPECT_EQ(B->Cells(0, 1), "3");
    EXPECT_EQ(B->Cells(1, 1), "4");
}

TEST_F(XmlExchangeTest, ReaderPlacesFieldsOfOtherWriters)
{
    struct Case {
        const char* Name;
        const char* Doc;
        bool Attributes;
        Table Want;
    } Cases[] = {
        {"an empty element keeps its place",
         "<L><R><A>1</A><B/><C>3</C></R><R><A>  </A><B>x</B><C></C></R></L>",
         false,
         {{"1", "", "3"}, {"  ", "x", ""}}},
        {"the ampersand of earlier writers",
         "<L><R><A>a $amp; b</A><B>&amp;gt;</B></R></L>",
         false,
         {{"a & b", "&gt;"}}},
        // The grid writes the dollar of a text's own "$amp;" as a reference, which the earlier
        // writer never wrote: wherever one stands, "$amp;" is the text itself.
        {"a dollar written as a reference",
         "<L><R><A>&#36;amp;</A><B>$amp; &amp; $amp;</B></R><R><A>&#x24;</A><B>$amp;</B></R></L>",
         false,
         {{"$amp;", "$amp; & $amp;"}, {"$", "$amp;"}}},
        {"rows from attributes",
         "<L><R a=\"1\" b=\"2\"/><R a=\"3\" b=\"4\"/></L>",
         true,
         {{"1", "2"}, {"3", "4"}}},
        {"attributes in one row", "<L><R a=\"1\" b=\"2\"/><R a=\"3\"/></L>", false, {{"1", "2"}, {"3", ""}}},
        // Names the grid writes place a record's fields; other documents keep the order read.
        {"the grid's field names, one left out",
         "<L><R><FIELD0>1</FIELD0><FIELD2>3</FIELD2></R></L>",
         false,
         {{"1", "", "3"}}},
        {"a record with one field of the grid's",
         "<L><R><FIELD1>2</FIELD1></R><R></R></L>",
         false,
         {{"", "2"}, {"", ""}}},
        {"names a record holds all of, one left out",
         "<L><R><A>1</A><B>2</B><C>3</C></R><R><A>4</A><C>6</C></R></L>",
         false,
         {{"1", "2", "3"}, {"4", "", "6"}}},
        {"a name twice in a record",
         "<L><R><V>1</V><V>2</V></R><R><V>3</V></R></L>",
         false,
         {{"1", "2"}, {"3", ""}}},
        {"records that leave out different names",
         "<L><R><A>1</A><B>2</B></R><R><A>3</A><C>4</C></R></L>",
         false,
         {{"1", "2", ""}, {"3", "", "4"}}},
        {"names in another order",
         "<L><R><A>1</A><B>2</B></R><R><B>3</B><A>4</A></R></L>",
         false,
         {{"1", "2"}, {"3", "4"}}},
    };
    for (const Case& C : Cases) {
        WriteFile(C.Doc);
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 1, 1);
        B->SetFixedCols(0);
        B->SetFixedRows(0);
        B->SetIncludeFixedCells(false);
        B->LoadFromXML(Path, C.Attributes);
        EXPECT_EQ(Normal(B), C.Want) << C.Name;
        B->Free();
    }
}

TEST_F(XmlExchangeTest, WideTextAndProgress)
{
    // A cell in the wide-text form is written as the text it stands for (its raw form holds NUL
    // bytes, which no XML may carry).
    G->SetIncludeFixedCells(false);
    WideString W = u"\u5BEC";
    W += char16_t(0);
    W += u'x';
    G->SetWideCells(1, 1, W);
    G->SetXMLEncodingName("UTF-8");
    G->SaveToXML(Path, "LIST", "REC", nullptr, false);
    EXPECT_EQ(std::system(("xmllint --noout " + uitest::ShellQuote(Path)).c_str()), 0);
    EXPECT_EQ(PythonRead()[1][0], "\xe5\xaf\xacx");
    // Text that is no valid Unicode is written as the runtime reads it: U+FFFD for a lone
    // surrogate and for each bad byte, the characters around it kept.
    WideString Lone = u"a";
    Lone += char16_t(0xD800);
    Lone += u'b';
    G->SetWideCells(1, 1, Lone);
    G->SetCells(2, 1,
                "c\xE9"
                "d\xFF");
    G->SaveToXML(Path, "LIST", "REC", nullptr, false);
    EXPECT_EQ(std::system(("xmllint --noout " + uitest::ShellQuote(Path)).c_str()), 0);
    EXPECT_EQ(PythonRead()[1][0], "a\xEF\xBF\xBD"
                                  "b");
    EXPECT_EQ(PythonRead()[1][1], "c\xEF\xBF\xBD"
                                  "d\xEF\xBF\xBD");

    // Progress over 101 rows runs from 0 to 100 once each; a single row divides by nothing.
    G->SetRowCount(102);
    std::vector<Integer> Seen;
    G->OnFileProgress = [&](TObject*, Integer P) { Seen.push_back(P); };
    G->SaveToXML(Path, "LIST", "REC", nullptr, false);
    ASSERT_EQ(Seen.size(), 101u);
    EXPECT_EQ(Seen.front(), 0);
    EXPECT_EQ(Seen.back(), 100);
    Seen.clear();
    G->SetRowCount(2);
    G->SaveToXML(Path, "LIST", "REC", nullptr, false);
    EXPECT_EQ(Seen, (std::vector<Integer>{0}));
}

TEST_F(XmlExchangeTest, FilesThatDoNotParseLeaveTheGridAsItWas)
{
    const Table Before = Normal(G);
    WriteFile("<?xml version=\"1.0\"?>\n<LIST>\n<REC><A>1</B></REC>\n</LIST>\n");
    try {
        G->LoadFromXML(Path);
        FAIL() << "a malformed document loaded";
    } catch (const Exception& E) {
        const std::string M = E.Message();
        EXPECT_EQ(M.rfind("XMLDOM Parsing error ", 0), 0u) << M;
        EXPECT_NE(M.find(" on line 3"), std::string::npos) << M;
    }
    try {
        G->LoadFromXML(Path + ".missing");
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "XML file not found");
    }
    EXPECT_EQ(Normal(G), Before);
    // A target that cannot be written raises and leaves nothing behind.
    try {
        G->SaveToXML("/nonexistent-dir/x.xml", "LIST", "REC", nullptr, false);
        FAIL();
    } catch (const ERudUvudError& E) {
        EXPECT_EQ(E.Message(), "Cannot Create file /nonexistent-dir/x.xml");
    }
}

TEST_F(XmlExchangeTest, DocumentsBeyondTheLimitsAreRefusedBeforeTheGridChanges)
{
    const Table Before = Normal(G);
    const Integer Cols = G->ColCount(), Rows = G->RowCount();
    std::string Wide = "<?xml version=\"1.0\"?>\n<LIST><REC>";
    for (Integer I = 0; I < 16385; ++I)
        Wide += "<F>x</F>";
    Wide += "</REC></LIST>\n";
    WriteFile(Wide);
    try {
        G->LoadFromXML(Path);
        FAIL() << "a document of 16,385 fields loaded";
    } catch (const ERudUvudError& E) {
        EXPECT_EQ(E.Message(), "File " + Path + " has too many columns (more than 16384)");
    }
    EXPECT_EQ(G->ColCount(), Cols);
    EXPECT_EQ(G->RowCount(), Rows);
    EXPECT_EQ(Normal(G), Before);
}

// The document is read front to back and the reading stops at the first field past the limits:
// a document whose end is not even well-formed is refused for its size, and the fields before
// the limit are all that was handed on.
TEST_F(XmlExchangeTest, ReadingStopsAtTheLimit)
{
    std::string Doc = "<?xml version=\"1.0\"?>\n<LIST><REC>";
    for (Integer I = 0; I < 20000; ++I)
        Doc += "<F>x</F>";
    Doc += "</REC><REC><broken></LIST>\n";
    WriteFile(Doc);
    const Table Before = Normal(G);
    try {
        G->LoadFromXML(Path);
        FAIL() << "a document of 20,000 fields loaded";
    } catch (const ERudUvudError& E) {
        EXPECT_EQ(E.Message(), "File " + Path + " has too many columns (more than 16384)");
    }
    EXPECT_EQ(Normal(G), Before);
    Integer Fields = 0;
    EXPECT_THROW(
        xmlexchange::ReadDocument(Path, false, 0, 0, false,
                                  [&](Integer Col, Integer, const AnsiString&, const AnsiString&, bool) {
                                      ++Fields;
                                      if (Col >= 100)
                                          throw ERudUvudError("enough");
                                  }),
        ERudUvudError);
    EXPECT_EQ(Fields, 101);
}

// Records that take no row of their own (rows from attributes, records without attributes) put
// their fields in the same cell again: the last text wins, and a document that does so more
// than a million times is refused before the grid changes, without holding every field.
TEST_F(XmlExchangeTest, FieldsThatRepeatACellReplaceItsTextAndAreBounded)
{
    WriteFile("<?xml version=\"1.0\"?>\n<LIST><REC a=\"1\" b=\"2\"/><c>x</c><c>y</c><REC a=\"3\"/></LIST>\n");
    G->LoadFromXML(Path, true);
    // The first record's attributes in the first row (the fixed cells are included); the row
    // then advances, and the fields of the records without attributes and the attributes of the
    // last record all land in the first cell of the next row, the last text winning.
    EXPECT_EQ(G->Cells(0, 0), "1");
    EXPECT_EQ(G->Cells(1, 0), "2");
    EXPECT_EQ(G->Cells(0, 1), "3");
    EXPECT_EQ(G->RowCount(), 2);

    std::string Doc = "<?xml version=\"1.0\"?>\n<LIST><REC a=\"1\"/>";
    Doc.reserve(5000000);
    for (Integer I = 0; I <= importlimits::MaxRows + 1; ++I)
        Doc += "<c/>";
    Doc += "</LIST>\n";
    WriteFile(Doc);
    const Table Before = Normal(G);
    try {
        G->LoadFromXML(Path, true);
        FAIL() << "a document repeating one cell a million times loaded";
    } catch (const ERudUvudError& E) {
        EXPECT_EQ(E.Message(),
                  "File " + Path + " has too many fields that repeat a cell (more than 1048576)");
    }
    EXPECT_EQ(Normal(G), Before);
}

// Entity references are expanded in field texts and attribute values; references that would
// expand beyond what a document may hold make it a document that does not parse.
TEST_F(XmlExchangeTest, EntityReferencesExpandWithinTheAllowance)
{
    WriteFile("<?xml version=\"1.0\"?>\n<!DOCTYPE L [<!ENTITY e \"ee\"><!ENTITY f \"&e;&e;\">]>\n"
              "<L><R a=\"1&f;\"><A>&f;</A><B>&amp;&lt;</B><C><![CDATA[<c>]]></C></R></L>\n");
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 1, 1);
    B->SetFixedCols(0);
    B->SetFixedRows(0);
    B->SetIncludeFixedCells(false);
    B->LoadFromXML(Path);
    EXPECT_EQ(Normal(B), (Table{{"1eeee", "eeee", "&<", "<c>"}}));
    std::string Laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE L [<!ENTITY a \"aaaaaaaaaa\">";
    for (char C = 'b'; C <= 'j'; ++C) {
        Laughs += std::string("<!ENTITY ") + C + " \"";
        for (int I = 0; I < 10; ++I)
            Laughs += std::string("&") + char(C - 1) + ";";
        Laughs += "\">";
    }
    Laughs += "]>\n<L><R><A>&j;</A></R></L>\n";
    WriteFile(Laughs);
    const Table Before = Normal(B);
    try {
        B->LoadFromXML(Path);
        FAIL() << "ten thousand million letters loaded";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message().rfind("XMLDOM Parsing error ", 0), 0u) << E.Message();
    }
    EXPECT_EQ(Normal(B), Before);
}

// Past a limit the reading stops at the first element or attribute beyond it, whatever follows:
// a start tag of more attributes than a row has columns (before the parser takes the tag, in
// UTF-8 and UTF-16), fields held aside inside an element that turns out to be one field, and
// fields that have no place in the grid. Each document is several times what the limit allows;
// the reader must have read little more than the limit's worth of it.
TEST_F(XmlExchangeTest, RefusalsStopTheReadingAtTheLimit)
{
    auto Many = [](const std::string& Head, const std::string& Item, Integer N, const std::string& Tail) {
        std::string D = "<?xml version=\"1.0\"?>\n" + Head;
        for (Integer I = 0; I < N; ++I)
            D += Item;
        return D + Tail + "\n";
    };
    std::string Attributes = "<?xml version=\"1.0\"?>\n<L><R";
    for (Integer I = 0; I < 100000; ++I)
        Attributes += " a" + std::to_string(I) + "=\"\"";
    Attributes += "/></L>\n";
    // The same in UTF-16 (little-endian, with a byte order mark).
    std::string Declared = Attributes;
    Declared.replace(19, 0, " encoding=\"UTF-16\"");
    std::string Wide = "\xff\xfe";
    for (char C : Declared) {
        Wide += C;
        Wide += '\0';
    }
    // A tag spelled with character references in an entity's value, parsed where it is used.
    std::string Spelled = "<?xml version=\"1.0\"?>\n<!DOCTYPE L [<!ENTITY e \"&#60;&#x78;";
    for (Integer I = 0; I < 100000; ++I)
        Spelled += " a" + std::to_string(I) + "=''";
    Spelled += "/>\">]>\n<L><R>&e;</R></L>\n";
    const std::string Columns = " has too many columns (more than 16384)";
    const std::string Repeats = " has too many fields that repeat a cell (more than 1048576)";
    struct TCase {
        const char* Name;
        std::string Doc;
        bool RowsFromAttributes;
        Integer FR;
        std::string Message;
        std::size_t MostBytes; // the limit's worth of the document, with room for a read ahead
    };
    const std::vector<TCase> Cases = {
        {"attributes", Attributes, false, 1, Columns, 16385 * 12 + 65536},
        {"attributes, rows from attributes", Attributes, true, 1, Columns, 16385 * 12 + 65536},
        {"attributes in UTF-16", Wide, false, 1, Columns, 2 * 16385 * 12 + 65536},
        {"attributes in an entity", Spelled, false, 1, Columns, 16385 * 12 + 65536},
        {"fields inside one field", Many("<L><R><F>", "<c/>", 100000, "</F></R></L>"), false, 1, Columns,
         16385 * 4 + 65536},
        {"fields before the first row", Many("<L>", "<c/>", 3 * importlimits::MaxRows, "</L>"), true, 0,
         Repeats, (importlimits::MaxRows + 1) * 4 + 65536},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(C.Doc);
        std::size_t Read = 0;
        try {
            xmlexchange::ReadDocument(
                Path, C.RowsFromAttributes, 0, C.FR, false,
                [](Integer, Integer, const AnsiString&, const AnsiString&, bool) {}, &Read);
            ADD_FAILURE() << "the document was read";
        } catch (const ERudUvudError& E) {
            EXPECT_EQ(E.Message(), "File " + Path + C.Message);
        }
        EXPECT_LE(Read, C.MostBytes) << "of " << C.Doc.size();
        EXPECT_LT(Read, C.Doc.size() / 2);
    }
    // Through the grid: the same message, the grid unchanged.
    const Table Before = Normal(G);
    for (const bool RowsFromAttributes : {false, true}) {
        WriteFile(Attributes);
        try {
            G->LoadFromXML(Path, RowsFromAttributes);
            FAIL() << "a record of 100,000 attributes loaded";
        } catch (const ERudUvudError& E) {
            EXPECT_EQ(E.Message(), "File " + Path + Columns);
        }
        EXPECT_EQ(Normal(G), Before);
    }
}

} // namespace
