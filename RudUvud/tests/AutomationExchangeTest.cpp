// Exchange through automation servers: the word-processor table read back by LibreOffice, the
// spreadsheet paths against a recording server and without one, the record-set import over
// SQLite files, and scaling.

#include "RudUvud/tests/ExchangeTestGrid.h"
#include "RudUvud/tests/FakeSpreadsheet.h"
#include "RudUvud/tests/ValidateTestSupport.h"

#include "platform/rtl/StringLists.h"
#include "platform/servers/Servers.h"
#include "platform/testing/Commands.h"
#include "platform/testing/Office.h"
#include "platform/testing/TempFolder.h"

#include <functional>
#include <map>

namespace {

using exchangetest::Table;

std::size_t Count(const std::string& S, const std::string& What)
{
    std::size_t N = 0;
    for (std::size_t At = 0; (At = S.find(What, At)) != std::string::npos; ++At)
        ++N;
    return N;
}

class AutomationExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPlatformOleServers();
        Form = gridtest::NewForm();
        G = gridtest::NewShownGrid(Form, 5, 5);
        exchangetest::Fill(G);
    }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
    TDidAririzEvar* G = nullptr;
};

TEST_F(AutomationExchangeTest, DocumentTableReadsBackInLibreOffice)
{
    if (!uitest::HaveCommand("soffice"))
        return uitest::SkipMissing(
            "soffice (LibreOffice headless) is not installed: the document cannot be read back");
    G->HideColumn(4);
    G->MergeCells(2, 3, 2, 1);
    G->SetAlignments(1, 1, taRightJustify);
    G->SetAlignments(2, 1, taCenter);
    const uitest::TempFolder Temp{"grid-doc"};
    const std::string Dir = Temp.Path().string();
    const std::string Doc = Dir + "/prizes.doc";
    G->SaveToDOC(Doc, true);

    // LibreOffice turns the document into HTML; Python's html.parser gives each table cell's text
    // and paragraph alignment.
    ASSERT_TRUE(uitest::OfficeConvert({Doc}, "html", Dir));
    Table Cells = exchangetest::RunPython(
        "import sys, re, html.parser\n"
        "class P(html.parser.HTMLParser):\n"
        "    def __init__(s):\n"
        "        super().__init__(); s.rows=[]; s.cell=None; s.align=''\n"
        "    def handle_starttag(s, tag, attrs):\n"
        "        a=dict(attrs)\n"
        "        if tag=='tr': s.rows.append([])\n"
        "        elif tag=='td': s.cell=''; s.align=''\n"
        "        elif tag=='p' and s.cell is not None:\n"
        "            if s.cell: s.cell+='\\n'\n"
        "            if a.get('align'): s.align=a['align']\n"
        "        elif tag=='br' and s.cell is not None: s.cell+='\\n'\n"
        "    def handle_endtag(s, tag):\n"
        "        if tag=='td':\n"
        "            a='' if s.align=='left' else s.align\n"
        "            s.rows[-1].append(a+'|'+s.cell.rstrip('\\n')); s.cell=None\n"
        "    def handle_data(s, d):\n"
        "        if s.cell is None or not d.strip(): return\n"
        "        d=re.sub(r'\\n\\s*',' ',d)\n"
        "        s.cell+=d.lstrip() if s.cell.endswith('\\n') else d\n"
        "p=P(); p.feed(open(sys.argv[1],encoding='utf-8').read())\n"
        "sys.stdout.buffer.write('\\x1e'.join('\\x1f'.join(r) for r in p.rows).encode('utf-8'))\n",
        Dir + "/prizes.html");

    // Every row and visible column, fixed ones included; the covered cell is written as it stands.
    Table Want;
    for (Integer R = 0; R < G->RowCount(); ++R) {
        Want.emplace_back();
        for (Integer C = 0; C < G->ColCount(); ++C) {
            TAlignment HA = taLeftJustify;
            TVAlignment VA = vtaTop;
            G->GetCellAlignment(C, R, HA, VA);
            const std::string Align = HA == taRightJustify ? "right" : HA == taCenter ? "center" : "";
            Want.back().push_back(Align + "|" +
                                  exchangetest::Replace(G->SaveCell(G->RemapCol(C), R), "\r\n", "\n"));
        }
    }
    EXPECT_EQ(Cells, Want);
}

TEST_F(AutomationExchangeTest, DocumentPathsWithoutLibreOffice)
{
    // The table is written into a new document even when no new document is asked for (the
    // server was started for this call, so it has none open); the file is RTF whatever its name.
    const std::string Doc = exchangetest::TempPath("grid_doc_plain", ".doc");
    G->SetWideCells(3, 4, u"\u5BEC"); // the wide-text form goes as the text it stands for
    G->SaveToDOC(Doc, false);
    const std::string Rtf = uitest::ReadWholeFile(Doc);
    EXPECT_EQ(Rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(Count(Rtf, "\\cell\n"), 25u);
    EXPECT_EQ(Count(Rtf, "\\row"), 5u);
    EXPECT_NE(Rtf.find("Smith, J."), std::string::npos);
    EXPECT_NE(Rtf.find("\\u20013?\\u25991?"), std::string::npos); // Chinese as Unicode escapes
    EXPECT_NE(Rtf.find("\\u23532?\\cell"), std::string::npos);
    EXPECT_EQ(Rtf.find("|\\"), std::string::npos);
    // Appending opens the document written before and adds the table after what it holds.
    G->SetCells(1, 1, "appended");
    G->AppendToDoc(Doc, "mark");
    const std::string Both = uitest::ReadWholeFile(Doc);
    EXPECT_EQ(Count(Both, "\\cell\n"), 50u);
    EXPECT_EQ(Count(Both, "\\row"), 10u);
    EXPECT_LT(Both.find("Smith, J."), Both.find("appended"));
    EXPECT_NE(Both.find("\\u20013?\\u25991?"), std::string::npos) << "the first table's text kept";
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // A file that is no document is refused and left as it was; the cursor comes back.
    uitest::WriteWholeFile(Doc, "plain text, no document");
    try {
        G->AppendToDoc(Doc, "mark");
        ADD_FAILURE() << "appending to a text file worked";
    } catch (const EOleException& E) {
        EXPECT_NE(E.Message().find("is not a document"), std::string::npos);
    }
    EXPECT_EQ(uitest::ReadWholeFile(Doc), "plain text, no document");
    EXPECT_EQ(Screen->Cursor(), crDefault);
    std::remove(Doc.c_str());
    // A target that cannot be written leaves nothing behind.
    EXPECT_THROW(G->SaveToDOC("/nonexistent-dir/x.doc", true), EOleException);
}

TEST_F(AutomationExchangeTest, MissingServersRaiseTheirErrors)
{
    // The spreadsheet server comes with the xls file interface, which is not registered here.
    const Table Before = [&] {
        Table T;
        for (Integer R = 0; R < G->RowCount(); ++R) {
            T.emplace_back();
            for (Integer C = 0; C < G->ColCount(); ++C)
                T.back().push_back(G->Cells(C, R));
        }
        return T;
    }();
    struct Case {
        const char* Name;
        std::function<void()> Run;
        const char* Message;
    } Cases[] = {
        {"SaveToXLS", [&] { G->SaveToXLS("/tmp/x.xls", true); }, "Excel OLE server not found"},
        {"SaveToXLSSheet", [&] { G->SaveToXLSSheet("/tmp/x.xls", "S"); }, "Excel OLE server not found"},
        {"LoadFromXLS", [&] { G->LoadFromXLS("/tmp/x.xls"); }, "Excel OLE server not found"},
        {"GetXLSSheets", [&] { delete G->GetXLSSheets("/tmp/x.xls"); }, "Excel OLE server not found"},
        {"SaveToDOC", [&] { G->SaveToDOC("/tmp/x.doc", true); }, "Word OLE server not found"},
    };
    UnregisterOleServer("Excel.Application");
    UnregisterOleServer("Word.Application");
    for (const Case& C : Cases) {
        try {
            C.Run();
            ADD_FAILURE() << C.Name << " did not raise";
        } catch (const ERudUvudError& E) {
            EXPECT_EQ(E.Message(), C.Message) << C.Name;
        }
        EXPECT_EQ(Screen->Cursor(), crDefault) << C.Name;
    }
    RegisterPlatformOleServers();
    Table After;
    for (Integer R = 0; R < G->RowCount(); ++R) {
        After.emplace_back();
        for (Integer C = 0; C < G->ColCount(); ++C)
            After.back().push_back(G->Cells(C, R));
    }
    EXPECT_EQ(After, Before);
}

using fakesheet::TFakeObject;
using fakesheet::TSheetLog;

TEST_F(AutomationExchangeTest, SpreadsheetPathsSendTheirMembers)
{
    auto Log = std::make_shared<TSheetLog>();
    RegisterOleServer("Excel.Application", [Log] { return std::make_shared<TFakeObject>(Log, "App"); });
    G->HideColumn(4);
    G->SetIncludeFixedCells(false);
    G->SaveToXLS("/tmp/out.xls", true);
    ASSERT_EQ(Log->Values.count("A1:C4"), 1u);
    const Variant& A = Log->Values["A1:C4"];
    EXPECT_EQ(A.ArrayHighBound(1), 3);
    EXPECT_EQ(A.ArrayHighBound(2), 2);
    EXPECT_EQ(A.GetElement({1, 0}).AsString(), "one\ntwo"); // CR removed
    EXPECT_EQ(A.GetElement({0, 0}).AsString(), "Smith, J.");
    EXPECT_EQ(Log->Calls.back(), "App.Quit");
    EXPECT_NE(std::find(Log->Calls.begin(), Log->Calls.end(), "Book.SaveAs /tmp/out.xls"), Log->Calls.end());

    // The sheet names.
    std::unique_ptr<TStringList> Names(G->GetXLSSheets("/tmp/in.xls"));
    ASSERT_EQ(Names->Count(), 2);
    EXPECT_EQ(Names->Strings(1), "Second");

    // Import: the used range's values, objects and errors skipped, a missing sheet named.
    Log->Used = VarArrayCreate({1, 2, 1, 2}, varVariant);
    Log->Used.PutElement({1, 1}, Variant("x"));
    Log->Used.PutElement({1, 2}, Variant(42));
    Log->Used.PutElement({2, 1}, Variant::FromError(7));
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 5, 5);
    B->SetIncludeFixedCells(false);
    B->LoadFromXLSSheet("/tmp/in.xls", "Second");
    EXPECT_EQ(B->ColCount(), 3);
    EXPECT_EQ(B->RowCount(), 3);
    EXPECT_EQ(B->Cells(1, 1), "x");
    EXPECT_EQ(B->Cells(2, 1), "42");
    EXPECT_EQ(B->Cells(1, 2), "");
    EXPECT_EQ(Log->Calls.back(), "App.Quit");
    try {
        B->LoadFromXLSSheet("/tmp/in.xls", "Third");
        FAIL();
    } catch (const ERudUvudError& E) {
        EXPECT_EQ(E.Message(), "Excel worksheet Third not found");
    }
    EXPECT_EQ(B->Cells(1, 1), "x");
    // Whole rows load 256 columns.
    Log->UsedRange = "$1:$2";
    B->LoadFromXLS("/tmp/in.xls");
    EXPECT_EQ(B->ColCount(), 257);
    EXPECT_EQ(B->RowCount(), 3);

    // A grid wider than a worksheet is refused before anything is sent.
    G->SetColCount(300);
    Log->Values.clear();
    EXPECT_THROW(G->SaveToXLS("/tmp/out.xls", true), ERudUvudError);
    EXPECT_TRUE(Log->Values.empty());
    UnregisterOleServer("Excel.Application");
}

TEST_F(AutomationExchangeTest, RecordSetsOfADatabaseFile)
{
    const std::string Db = exchangetest::TempPath("grid_db", ".sqlite");
    std::remove(Db.c_str());
    const std::string Make =
        "/usr/bin/python3 -c \"import sqlite3,sys\n"
        "c=sqlite3.connect(sys.argv[1])\n"
        "c.execute('create table [prize list] (name text, qty integer, note text)')\n"
        "c.executemany('insert into [prize list] values (?,?,?)', [('TV',3,None),('\xe4\xb8\xad',1,'a,b')])\n"
        "c.commit()\" " +
        uitest::ShellQuote(Db);
    ASSERT_EQ(std::system(Make.c_str()), 0);
    G->LoadFromMDBTable(Db, "prize list");
    EXPECT_EQ(G->ColCount(), 4);
    EXPECT_EQ(G->RowCount(), 3);
    EXPECT_EQ(G->Cells(1, 0), "name");
    EXPECT_EQ(G->Cells(3, 0), "note");
    EXPECT_EQ(G->Cells(1, 1), "TV");
    EXPECT_EQ(G->Cells(2, 1), "3");
    EXPECT_EQ(G->Cells(3, 1), "");
    EXPECT_EQ(G->Cells(1, 2), "\xe4\xb8\xad");
    EXPECT_EQ(G->Cells(3, 2), "a,b");

    // A query that fails leaves the grid as it was; so does a table name carrying more SQL.
    EXPECT_THROW(G->LoadFromMDBSQL(Db, "SELECT nothing FROM nowhere"), Exception);
    EXPECT_THROW(G->LoadFromMDBTable(Db, "prize list]; DROP TABLE [prize list"), Exception);
    EXPECT_EQ(G->Cells(1, 1), "TV");
    G->LoadFromMDBSQL(Db, "SELECT qty FROM [prize list] ORDER BY qty");
    EXPECT_EQ(G->Cells(1, 1), "1");
    std::remove(Db.c_str());
}

// Beside a hidden column the spreadsheet and record-set imports fill the shown columns they make
// room for, and the hidden column keeps its texts.
TEST_F(AutomationExchangeTest, ImportsBesideAHiddenColumnFillTheShownColumns)
{
    auto Log = std::make_shared<TSheetLog>();
    RegisterOleServer("Excel.Application", [Log] { return std::make_shared<TFakeObject>(Log, "App"); });
    Log->Used = VarArrayCreate({1, 2, 1, 3}, varVariant);
    for (Integer I = 1; I <= 2; ++I)
        for (Integer J = 1; J <= 3; ++J)
            Log->Used.PutElement({I, J}, Variant("v" + std::to_string(I) + std::to_string(J)));
    Log->UsedRange = "$A$1:$C$2";
    TDidAririzEvar* B = gridtest::NewShownGrid(Form, 6, 3);
    for (Integer R = 0; R < 3; ++R)
        B->SetCells(2, R, "hidden");
    B->HideColumn(2);
    B->SetIncludeFixedCells(false);
    B->LoadFromXLS("/tmp/in.xls");
    EXPECT_EQ(B->ColCount(), 4);
    // Shown columns 1, 2, 3 are real columns 1, 3, 4.
    EXPECT_EQ(B->Cells(1, 1), "v11");
    EXPECT_EQ(B->Cells(3, 1), "v12");
    EXPECT_EQ(B->Cells(4, 2), "v23");
    for (Integer R = 0; R < 3; ++R)
        EXPECT_EQ(B->Cells(2, R), "hidden") << "row " << R;
    UnregisterOleServer("Excel.Application");

    const std::string Db = exchangetest::TempPath("grid_db_hidden", ".sqlite");
    std::remove(Db.c_str());
    const std::string Make = "/usr/bin/python3 -c \"import sqlite3,sys\n"
                             "c=sqlite3.connect(sys.argv[1])\n"
                             "c.execute('create table t (a text, b text, c text)')\n"
                             "c.execute('insert into t values (1,2,3)')\n"
                             "c.commit()\" " +
                             uitest::ShellQuote(Db);
    ASSERT_EQ(std::system(Make.c_str()), 0);
    TDidAririzEvar* D = gridtest::NewShownGrid(Form, 6, 3);
    for (Integer R = 0; R < 3; ++R)
        D->SetCells(2, R, "hidden");
    D->HideColumn(2);
    D->LoadFromMDBTable(Db, "t");
    EXPECT_EQ(D->ColCount(), 4);
    EXPECT_EQ(D->Cells(1, 0), "a");
    EXPECT_EQ(D->Cells(3, 0), "b");
    EXPECT_EQ(D->Cells(4, 0), "c");
    EXPECT_EQ(D->Cells(1, 1), "1");
    EXPECT_EQ(D->Cells(3, 1), "2");
    EXPECT_EQ(D->Cells(4, 1), "3");
    for (Integer R = 0; R < 2; ++R)
        EXPECT_EQ(D->Cells(2, R), "hidden") << "row " << R;
    std::remove(Db.c_str());
}

// A sheet loaded beside a hidden column, wherever it stands and whether the grid grows or shrinks,
// keeps the hidden column among the grid's columns: shown again, it stands between the sheet's
// fields with its text.
TEST_F(AutomationExchangeTest, SheetLoadedBesideAHiddenColumnKeepsItInTheGrid)
{
    auto Log = std::make_shared<TSheetLog>();
    RegisterOleServer("Excel.Application", [Log] { return std::make_shared<TFakeObject>(Log, "App"); });
    const struct {
        Integer Hidden, Fields;
    } Cases[] = {{1, 1}, {2, 1}, {3, 1}, {1, 6}, {2, 6}, {3, 6}, {3, 2}};
    for (const auto& K : Cases) {
        SCOPED_TRACE("column " + std::to_string(K.Hidden) + " hidden, " + std::to_string(K.Fields) +
                     " fields");
        Log->Used = VarArrayCreate({1, 1, 1, K.Fields}, varVariant);
        for (Integer J = 1; J <= K.Fields; ++J)
            Log->Used.PutElement({1, J}, Variant("v" + std::to_string(J)));
        Log->UsedRange = "$A$1:$" + std::string(1, char('A' + K.Fields - 1)) + "$1";
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 4, 7);
        for (Integer R = 0; R < 7; ++R)
            B->SetCells(K.Hidden, R, "hidden");
        B->HideColumn(K.Hidden);
        B->SetIncludeFixedCells(false);
        B->LoadFromXLS("/tmp/in.xls");
        EXPECT_EQ(B->ColCount(), 1 + K.Fields);
        EXPECT_EQ(B->TotalColCount(), 2 + K.Fields);
        ASSERT_NO_THROW(B->UnHideColumnsAll());
        ASSERT_EQ(B->ColCount(), 2 + K.Fields);
        // Row 1 read left to right, the hidden column's text aside: the sheet's fields in order.
        std::string Fields, Hidden;
        for (Integer C = 1; C < B->ColCount(); ++C) {
            const std::string T = B->Cells(C, 1);
            (T == "hidden" ? Hidden : Fields) += T + " ";
        }
        std::string Want;
        for (Integer J = 1; J <= K.Fields; ++J)
            Want += "v" + std::to_string(J) + " ";
        EXPECT_EQ(Fields, Want);
        EXPECT_EQ(Hidden, "hidden ");
        EXPECT_EQ(B->RowCount(), 2);
        B->Free();
    }
    UnregisterOleServer("Excel.Application");
}

// An edit open on a cell the spreadsheet or record-set import writes ends without writing: ended
// later, its text would land over the value just read.
TEST_F(AutomationExchangeTest, AnEditOpenAtAnImportWritesNothingOverWhatWasRead)
{
    auto Log = std::make_shared<TSheetLog>();
    RegisterOleServer("Excel.Application", [Log] { return std::make_shared<TFakeObject>(Log, "App"); });
    Log->Used = VarArrayCreate({1, 2, 1, 2}, varVariant);
    for (Integer I = 1; I <= 2; ++I)
        for (Integer J = 1; J <= 2; ++J)
            Log->Used.PutElement({I, J}, Variant("v" + std::to_string(I) + std::to_string(J)));
    Log->UsedRange = "$A$1:$B$2";
    const std::string Db = exchangetest::TempPath("grid_db_edit", ".sqlite");
    std::remove(Db.c_str());
    const std::string Make = "/usr/bin/python3 -c \"import sqlite3,sys\n"
                             "c=sqlite3.connect(sys.argv[1])\n"
                             "c.execute('create table t (a text, b text)')\n"
                             "c.execute(\\\"insert into t values ('v11','v12')\\\")\n"
                             "c.commit()\" " +
                             uitest::ShellQuote(Db);
    ASSERT_EQ(std::system(Make.c_str()), 0);
    const struct {
        const char* Name;
        Integer Rows;
        std::function<void(TDidAririzEvar*)> Run;
    } Imports[] = {
        {"LoadFromXLS", 3, [](TDidAririzEvar* B) { B->LoadFromXLS("/tmp/in.xls"); }},
        {"LoadFromMDBTable", 2, [&Db](TDidAririzEvar* B) { B->LoadFromMDBTable(Db, "t"); }},
    };
    for (const auto& Import : Imports) {
        SCOPED_TRACE(Import.Name);
        // The grid is of the size read: nothing but the read ends the edit.
        TDidAririzEvar* B = gridtest::NewShownGrid(Form, 3, Import.Rows);
        B->SetIncludeFixedCells(false);
        gridtest::EditableBy(B, false);
        B->SetFocus();
        // The first field of the first row read: cell (1,1) either way.
        gridtest::TypeIntoCell(B, 1, 1, "typed", [] {});
        ASSERT_TRUE(B->EditorMode());
        Import.Run(B);
        EXPECT_FALSE(B->EditorMode()) << "the edit stays open over the cells read";
        uitest::PressKey(VK_RETURN);
        uitest::PumpUntilIdle();
        EXPECT_EQ(B->Cells(1, 1), "v11") << "the edit's text landed over the cell read";
        EXPECT_EQ(B->Cells(2, 1), "v12");
        B->Free();
    }
    std::remove(Db.c_str());
    UnregisterOleServer("Excel.Application");
}

TEST_F(AutomationExchangeTest, ScalingScalesTheGridsOwnFonts)
{
    G->FixedFont()->SetSize(10);
    G->ActiveCellFont()->SetSize(8);
    G->ScaleBy(3, 2);
    EXPECT_EQ(G->FixedFont()->Size(), 15);
    EXPECT_EQ(G->ActiveCellFont()->Size(), 12);
    G->ScaleBy(2, 2);
    EXPECT_EQ(G->FixedFont()->Size(), 15);
}

} // namespace
